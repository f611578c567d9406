/*
 * Brings failures of the server and of the client to one form, a code with a text. ReadNetStatus
 * and ReadNetWarning take a server reply off the connection field by field, store its code as it
 * comes and end the call. NetFailureText does the same for a local exception, sorting it by type
 * and using negative codes. Socket errors are read through their message text, from which
 * SocketErrorCode recovers the Windows code.
 */
#include "dataaccess/oranet/NetErrors.h"

#include "dataaccess/oranet/TNSConnection.h"

#include "platform/net/WinSocket.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <string>

namespace {

// The digits are plain ASCII, so each can be widened on its own: 206 after "Net error " gives "Net
// error 206".
String WithCode(std::u16string_view prefix, Integer code) {
    String text(prefix);
    for (char c : std::to_string(code))
        text.push_back(static_cast<Char>(c));
    return text;
}

}  // namespace

ENetError::ENetError(Integer code) : Exception(WithCode(u"Net error ", code)), code_(code) {}

ENetUnknownError::ENetUnknownError(Integer code) : Exception(WithCode(u"Unknown error ", code)), code_(code) {}

void RaiseNetError(Integer code) { throw ENetError(code); }

void RaiseNetUnknownError(Integer code) { throw ENetUnknownError(code); }

void RaiseNetMessage(std::string_view text) { throw Exception(AnsiToString(text)); }

// --- Status replies ------------------------------------------------------------------------

namespace {

String ServerText(const TBytes& bytes, Integer clientCharsetId) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return clientCharsetId == 871 ? Utf8ToString(raw) : AnsiToString(raw);
}

}  // namespace

// Fields are read in the order and width in which they arrive. Those whose result is dropped must
// still be read, or every later field would be taken from the wrong place.
Integer ReadNetStatus(TTNSConnection& n, Integer clientCharsetId, TNetErrorHandle* error, TNetCallStatus* status) {
    TNetCallStatus s;
    s.RowCount = n.ReadUB4();
    const Word code = n.ReadUB2();
    n.ReadUB2();
    n.ReadUB2();
    s.Cursor = n.ReadUB2();
    s.ParseErrorOffset = n.ReadUB2();
    s.SqlCommandType = n.ReadUB1();
    n.ReadUB1();
    n.ReadUB2();
    n.ReadUB2();
    n.ReadUB1();
    n.ReadUB1();
    s.RowidObject = Cardinal(n.ReadUB4());
    s.RowidFile = n.ReadUB2();
    s.RowidKind = n.ReadUB1();
    s.RowidBlock = Cardinal(n.ReadUB4());
    s.RowidRow = n.ReadUB2();
    n.ReadUB4();
    n.ReadUB1();
    n.ReadUB1();
    n.ReadUB2();
    n.ReadUB4();
    String text;
    // The text is read only when the code is not zero.
    if (code != 0)
        text = ServerText(n.ReadCLR(), clientCharsetId);
    if (status) {
        // A cursor already known survives the copy: with 5 in status and 7 in the message it stays
        // 5, while 0 would become 7.
        const Integer cursor = status->Cursor;
        *status = s;
        if (cursor != 0)
            status->Cursor = cursor;
    }
    if (error) {
        // Also set on success, so code 0 and an empty text replace what an earlier call left in
        // the handle.
        error->Code = code;
        error->Text = std::move(text);
    }
    // The status ends the call's answer.
    n.EndCall();
    // Any non-zero code gives -1, even one such as 1403 (no data found); the caller tells them
    // apart by the error handle.
    return code == 0 ? 0 : -1;
}

Integer ReadNetWarning(TTNSConnection& n, Integer clientCharsetId, TNetErrorHandle* error) {
    const Word code = n.ReadUB2();
    n.ReadUB2();
    n.ReadUB2();
    String text;
    if (code != 0)
        text = ServerText(n.ReadCLR(), clientCharsetId);
    if (error) {
        error->Code = code;
        error->Text = text;
    }
    n.SkipRestOfPacket();
    n.EndCall();
    // 1 is the client library's "success with info", so a warning does not count as a failure.
    return code == 0 ? 0 : 1;
}

Integer SocketErrorCode(std::string_view message) {
    // Windows socket codes lie in the 10000s, so the search includes their leading 1 and passes
    // over other brackets. A message with "(10054)" gives 10054.
    const std::size_t open = message.find("(1");
    if (open == std::string_view::npos)
        return 0;
    const std::size_t close = message.find(')', open);
    if (close == std::string_view::npos)
        return 0;
    const std::string_view digits = message.substr(open + 1, close - open - 1);
    // Nine digits at most keep the value within an Integer.
    if (digits.empty() || digits.size() > 9)
        return 0;
    Integer value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

Integer SocketErrorCode(const String& message) { return SocketErrorCode(std::string_view(StringToAnsi(message))); }

namespace {

// Several of the client's own failures already carry the prefix in their text.
String WithNetPrefix(const String& message) {
    const String prefix = u"NET: ";
    // A message shorter than the prefix compares as different and so gets the prefix.
    return message.compare(0, prefix.size(), prefix) == 0 ? message : prefix + message;
}

} // namespace

// Specific types are tested before the general Exception, which would otherwise take them all.
// ENetUnknownError has no branch of its own and ends there, as "NET: Unknown error 5" for code 5.
// The code stays -1 unless a case has an Oracle number to give.
void NetFailureText(const std::exception& failure, Integer& code, String& text) {
    code = -1;
    if (auto* socket = dynamic_cast<const ESocketError*>(&failure)) {
        const Integer c = SocketErrorCode(socket->Message());
        switch (c) {
            // 0 means the message held no code, so the whole message is shown instead.
            case 0: text = u"NET: Network error (" + socket->Message() + u")"; break;
            case WSAEADDRNOTAVAIL: text = u"NET: Invalid host"; break;
            case WSAECONNRESET:
                code = -3113;
                text = u"ORA-03113";
                break;
            case WSAETIMEDOUT: text = u"NET: Connection timed out"; break;
            case WSAECONNREFUSED: text = u"NET: Service unavailable"; break;
            // Shown without the 10000 base of Windows socket codes: 10065 appears as 65.
            default: text = u"NET: Network error (" + IntToStr(c - 10000) + u")"; break;
        }
        return;
    }
    if (auto* net = dynamic_cast<const ENetError*>(&failure)) {
        switch (net->Code()) {
            case 0:
                code = -12571;
                text = u"ORA-12571";
                break;
            case 206: text = u"NET: Invalid SID"; break;
            case 1013:
                code = -1013;
                text = u"ORA-01013: user requested cancel of current operation";
                break;
            case 3106:
                code = -3106;
                text = u"ORA-03106: fatal two-task communication protocol error";
                break;
            case 12170:
                code = -12170;
                text = u"ORA-12170: TNS:Connect timeout occurred";
                break;
            case 1455: text = u"ORA-01455: converting column overflows integer datatype"; break;
            default: text = WithNetPrefix(net->Message()); break;
        }
        return;
    }
    if (auto* e = dynamic_cast<const Exception*>(&failure)) {
        text = WithNetPrefix(e->Message());
        return;
    }
    text = WithNetPrefix(AnsiToString(failure.what()));
}
