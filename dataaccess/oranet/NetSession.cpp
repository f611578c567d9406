#include "dataaccess/oranet/NetSession.h"

#include "dataaccess/oranet/NetCharset.h"
#include "dataaccess/oranet/NetSocketTransport.h"
#include "dataaccess/oranet/NetStatement.h"
#include "dataaccess/oranet/OraCrypt.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraError.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"
#include "platform/win/TimeZone.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const Byte TypeRepresentation[] = {
    0x01, 0x01, 0x01, 0x00, 0x02, 0x02, 0x0A, 0x00, 0x08, 0x08, 0x01, 0x00, 0x0C, 0x0C, 0x0A, 0x00,
    0x17, 0x17, 0x01, 0x00, 0x18, 0x18, 0x01, 0x00, 0x19, 0x19, 0x01, 0x00, 0x1A, 0x1A, 0x01, 0x00,
    0x1B, 0x1B, 0x01, 0x00, 0x1C, 0x1C, 0x01, 0x00, 0x1D, 0x1D, 0x01, 0x00, 0x1E, 0x1E, 0x01, 0x00,
    0x1F, 0x1F, 0x01, 0x00, 0x20, 0x20, 0x01, 0x00, 0x21, 0x21, 0x01, 0x00, 0x0A, 0x0A, 0x01, 0x00,
    0x0B, 0x0B, 0x01, 0x00, 0x22, 0x22, 0x01, 0x00, 0x23, 0x23, 0x01, 0x00, 0x24, 0x24, 0x01, 0x00,
    0x25, 0x25, 0x01, 0x00, 0x26, 0x26, 0x01, 0x00, 0x28, 0x28, 0x01, 0x00, 0x29, 0x29, 0x01, 0x00,
    0x2A, 0x2A, 0x01, 0x00, 0x2B, 0x2B, 0x01, 0x00, 0x2C, 0x2C, 0x01, 0x00, 0x2D, 0x2D, 0x01, 0x00,
    0x2E, 0x2E, 0x01, 0x00, 0x2F, 0x2F, 0x01, 0x00, 0x30, 0x30, 0x01, 0x00, 0x31, 0x31, 0x01, 0x00,
    0x32, 0x32, 0x01, 0x00, 0x33, 0x33, 0x01, 0x00, 0x34, 0x34, 0x01, 0x00, 0x35, 0x35, 0x01, 0x00,
    0x36, 0x36, 0x01, 0x00, 0x37, 0x37, 0x01, 0x00, 0x38, 0x38, 0x01, 0x00, 0x39, 0x39, 0x01, 0x00,
    0x3A, 0x3A, 0x01, 0x00, 0x3B, 0x3B, 0x01, 0x00, 0x3C, 0x3C, 0x01, 0x00, 0x3D, 0x3D, 0x01, 0x00,
    0x3E, 0x3E, 0x01, 0x00, 0x3F, 0x3F, 0x01, 0x00, 0x40, 0x40, 0x01, 0x00, 0x41, 0x41, 0x01, 0x00,
    0x42, 0x42, 0x01, 0x00, 0x43, 0x43, 0x01, 0x00, 0x47, 0x47, 0x01, 0x00, 0x48, 0x48, 0x01, 0x00,
    0x49, 0x49, 0x01, 0x00, 0x4B, 0x4B, 0x01, 0x00, 0x4D, 0x4D, 0x01, 0x00, 0x4E, 0x4E, 0x01, 0x00,
    0x4F, 0x4F, 0x01, 0x00, 0x50, 0x50, 0x01, 0x00, 0x51, 0x51, 0x01, 0x00, 0x52, 0x52, 0x01, 0x00,
    0x53, 0x53, 0x01, 0x00, 0x54, 0x54, 0x01, 0x00, 0x55, 0x55, 0x01, 0x00, 0x56, 0x56, 0x01, 0x00,
    0x57, 0x57, 0x01, 0x00, 0x59, 0x59, 0x01, 0x00, 0x5A, 0x5A, 0x01, 0x00, 0x5C, 0x5C, 0x01, 0x00,
    0x5D, 0x5D, 0x01, 0x00, 0x62, 0x62, 0x01, 0x00, 0x63, 0x63, 0x01, 0x00, 0x67, 0x67, 0x01, 0x00,
    0x6B, 0x6B, 0x01, 0x00, 0x75, 0x75, 0x01, 0x00, 0x78, 0x78, 0x01, 0x00, 0x7C, 0x7C, 0x01, 0x00,
    0x7D, 0x7D, 0x01, 0x00, 0x7E, 0x7E, 0x01, 0x00, 0x7F, 0x7F, 0x01, 0x00, 0x80, 0x80, 0x01, 0x00,
    0x81, 0x81, 0x01, 0x00, 0x82, 0x82, 0x01, 0x00, 0x83, 0x83, 0x01, 0x00, 0x84, 0x84, 0x01, 0x00,
    0x85, 0x85, 0x01, 0x00, 0x86, 0x86, 0x01, 0x00, 0x87, 0x87, 0x01, 0x00, 0x88, 0x88, 0x01, 0x00,
    0x89, 0x89, 0x01, 0x00, 0x8A, 0x8A, 0x01, 0x00, 0x8B, 0x8B, 0x01, 0x00, 0x8C, 0x8C, 0x01, 0x00,
    0x8D, 0x8D, 0x01, 0x00, 0x8E, 0x8E, 0x01, 0x00, 0x8F, 0x8F, 0x01, 0x00, 0x90, 0x90, 0x01, 0x00,
    0x91, 0x91, 0x01, 0x00, 0x94, 0x94, 0x01, 0x00, 0x95, 0x95, 0x01, 0x00, 0x96, 0x96, 0x01, 0x00,
    0x97, 0x97, 0x01, 0x00, 0x9D, 0x9D, 0x01, 0x00, 0x9E, 0x9E, 0x01, 0x00, 0x9F, 0x9F, 0x01, 0x00,
    0xA0, 0xA0, 0x01, 0x00, 0xA1, 0xA1, 0x01, 0x00, 0xA2, 0xA2, 0x01, 0x00, 0xA3, 0xA3, 0x01, 0x00,
    0xA4, 0xA4, 0x01, 0x00, 0xA5, 0xA5, 0x01, 0x00, 0xA6, 0xA6, 0x01, 0x00, 0xA7, 0xA7, 0x01, 0x00,
    0xA8, 0xA8, 0x01, 0x00, 0xA9, 0xA9, 0x01, 0x00, 0xAA, 0xAA, 0x01, 0x00, 0xAB, 0xAB, 0x01, 0x00,
    0xAD, 0xAD, 0x01, 0x00, 0xAE, 0xAE, 0x01, 0x00, 0xAF, 0xAF, 0x01, 0x00, 0xB0, 0xB0, 0x01, 0x00,
    0xB1, 0xB1, 0x01, 0x00, 0xB4, 0xB4, 0x01, 0x00, 0xB5, 0xB5, 0x01, 0x00, 0xB6, 0xB6, 0x01, 0x00,
    0xB7, 0xB7, 0x01, 0x00, 0xE7, 0xE7, 0x01, 0x00, 0x03, 0x02, 0x0A, 0x00, 0x04, 0x02, 0x0A, 0x00,
    0x05, 0x01, 0x01, 0x00, 0x06, 0x02, 0x0A, 0x00, 0x07, 0x02, 0x0A, 0x00, 0x09, 0x01, 0x01, 0x00,
    0x0D, 0x00, 0x0E, 0x00, 0x0F, 0x17, 0x01, 0x00, 0x10, 0x00, 0x11, 0x00, 0x12, 0x00, 0x13, 0x00,
    0x14, 0x00, 0x15, 0x00, 0x16, 0x00, 0x27, 0x78, 0x01, 0x5D, 0x01, 0x26, 0x01, 0x00, 0x3A, 0x00,
    0x44, 0x02, 0x0A, 0x00, 0x45, 0x00, 0x46, 0x00, 0x4A, 0x00, 0x4C, 0x00, 0x58, 0x00, 0x5B, 0x02,
    0x0A, 0x00, 0x5E, 0x01, 0x01, 0x00, 0x5F, 0x17, 0x01, 0x00, 0x60, 0x60, 0x01, 0x00, 0x61, 0x60,
    0x01, 0x00, 0x64, 0x00, 0x65, 0x00, 0x66, 0x66, 0x01, 0x00, 0x68, 0x00, 0x69, 0x00, 0x6A, 0x6A,
    0x01, 0x00, 0x6B, 0x00, 0x6C, 0x6D, 0x01, 0x00, 0x6D, 0x6D, 0x01, 0x00, 0x6E, 0x6F, 0x01, 0x00,
    0x6F, 0x6F, 0x01, 0x00, 0x70, 0x70, 0x01, 0x00, 0x71, 0x71, 0x01, 0x00, 0x72, 0x72, 0x01, 0x00,
    0x73, 0x73, 0x01, 0x00, 0x74, 0x66, 0x01, 0x00, 0x76, 0x00, 0x77, 0x00, 0x79, 0x00, 0x7A, 0x00,
    0x7B, 0x00, 0x88, 0x00, 0x92, 0x92, 0x01, 0x00, 0x93, 0x00, 0x98, 0x02, 0x0A, 0x00, 0x99, 0x02,
    0x0A, 0x00, 0x9A, 0x02, 0x0A, 0x00, 0x9B, 0x01, 0x01, 0x00, 0x9C, 0x0C, 0x0A, 0x00, 0xAC, 0x02,
    0x0A, 0x00, 0xAE, 0x00, 0x00,
};
static_assert(sizeof TypeRepresentation == 693);

// The TTC versions the client accepts, highest first, and its protocol banner.
const Byte AcceptedTTCVersions[] = {6, 5, 4, 3, 2, 1, 0};
const char ClientBanner[] = "NET_TTC-8.1.0";

constexpr Byte CompileTimeCapabilityCount = 21;
constexpr Byte RunTimeCapability = 2;

AnsiString Limited(const String& text, std::size_t max) {
    AnsiString s = StringToAnsi(text);
    if (s.size() > max)
        s.resize(max);
    return s;
}

// The 8-bit form the logon cipher works on: UTF-8 fields of a UTF-16 environment go back to
// the system code page first.
AnsiString LogonBytes(const AnsiString& field, bool utf16) {
    return utf16 ? StringToAnsi(Utf8ToString(field)) : field;
}

AnsiString TrimBlanks(const AnsiString& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == AnsiString::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A wait that ran out of time, at the socket or before it.
bool IsTimeOut(const std::exception& e) {
    if (auto* socket = dynamic_cast<const ESocketError*>(&e))
        return socket->ErrorCode() == WSAETIMEDOUT || SocketErrorCode(socket->Message()) == WSAETIMEDOUT;
    if (auto* net = dynamic_cast<const ENetError*>(&e))
        return net->Code() == 12170;
    return false;
}

}  // namespace

std::span<const Byte> NetTypeRepresentationTable() { return TypeRepresentation; }

void SplitConnectText(const AnsiString& text, AnsiString& host, Integer& port, AnsiString& sid) {
    host = "local";
    port = 1521;
    sid = "orcl";
    const std::size_t colon = text.find(':');
    if (colon == AnsiString::npos) {
        if (!text.empty())
            host = text;
        return;
    }
    if (colon > 0)
        host = text.substr(0, colon);
    const AnsiString rest = text.substr(colon + 1);
    const std::size_t second = rest.find(':');
    const AnsiString portText = second == AnsiString::npos ? rest : rest.substr(0, second);
    if (second != AnsiString::npos && second + 1 < rest.size())
        sid = rest.substr(second + 1);
    if (portText.empty())
        return;
    Integer value = 0;
    if (!TryStrToInt(AnsiToString(portText), value))
        RaiseNetMessage("Invalid port");
    port = value;
}

AnsiString SessionTimeZoneText(Integer offsetMinutes) {
    const Integer magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    const Integer minutes = magnitude % 60;
    return AnsiString(offsetMinutes >= 0 ? "+" : "-") + std::to_string(magnitude / 60) + ":" +
           (minutes < 10 ? "0" : "") + std::to_string(minutes);
}

bool MachineTimeZoneOffset(Integer& offsetMinutes) {
    TIME_ZONE_INFORMATION zone;
    const DWORD which = GetTimeZoneInformation(&zone);
    switch (which) {
        case TIME_ZONE_ID_UNKNOWN: offsetMinutes = -zone.Bias; return true;
        case TIME_ZONE_ID_STANDARD: offsetMinutes = -(zone.Bias + zone.StandardBias); return true;
        case TIME_ZONE_ID_DAYLIGHT: offsetMinutes = -(zone.Bias + zone.DaylightBias); return true;
        default: return false;
    }
}

AnsiString MachineName() {
    // No workstation service exists here to name a domain, so the computer name stands alone.
    return Limited(GetComputerName(), 256);
}

// --- The handle ----------------------------------------------------------------------------

TNetSvcCtxHandle::TNetSvcCtxHandle(TNetHandle* parent) : TNetHandle(parent) {
    auto connection = std::make_unique<TTNSConnection>(std::make_unique<TNetSocketTransport>());
    connection->SetUTF16(UTF16());
    connectionRef_ = TTNSConnectionRef::Create(std::move(connection));
}

TNetSvcCtxHandle::~TNetSvcCtxHandle() {
    // Statements that still hold the connection find it gone (12571).
    connectionRef_->Drop();
}

void TNetSvcCtxHandle::UseTransport(std::unique_ptr<TNetTransport> transport) {
    if (connected_)
        RaiseNetMessage("NET: the transport of a connected session cannot change");
    auto connection = std::make_unique<TTNSConnection>(std::move(transport));
    connection->SetUTF16(UTF16());
    connectionRef_->Drop();
    connectionRef_ = TTNSConnectionRef::Create(std::move(connection));
}

TTNSConnection& TNetSvcCtxHandle::Connection() {
    if (!connectionRef_->HasConnection())
        RaiseNetError(12571);
    return *connectionRef_->Connection();
}

Integer TNetSvcCtxHandle::GetAttrBuffer(void* buffer, Cardinal* size, TNetErrorHandle* error, Integer attribute) {
    if (attribute != 5)
        return TNetHandle::GetAttrBuffer(buffer, size, error, attribute);
    void* env = Parent();
    if (buffer)
        std::memcpy(buffer, &env, sizeof env);
    if (size)
        *size = sizeof env;
    return 0;
}

Integer TNetSvcCtxHandle::GetAttr(Cardinal& value, Cardinal* size, TNetErrorHandle* error, Integer attribute) {
    // The waits set on the context read back as they were set.
    switch (attribute) {
        case 10001: value = Cardinal(connectTimeout_); break;
        case 531: value = Cardinal(callTimeout_); break;
        default: return TNetHandle::GetAttr(value, size, error, attribute);
    }
    if (size)
        *size = sizeof value;
    return 0;
}

Integer TNetSvcCtxHandle::SetAttrBuffer(void* buffer, Cardinal size, TNetErrorHandle* error, Integer attribute) {
    switch (attribute) {
        case 6:
        case 7: {
            // The handle itself is what the caller passes.
            if (attribute == 6) {
                auto* server = NetHandleAs<TNetServerHandle>(buffer);
                if (!server)
                    return -2;
                server_ = server;
            } else {
                auto* session = NetHandleAs<TNetSessionHandle>(buffer);
                if (!session)
                    return -2;
                session_ = session;
            }
            return 0;
        }
        case 20: {
            const AnsiString name = buffer ? AnsiString(static_cast<const char*>(buffer)) : AnsiString();
            const Integer id = CharsetIdOfName(TrimBlanks(name));
            clientCharsetId_ = Word(id);
            secondCharsetId_ = Word(id);
            return 0;
        }
        case 10001:
            if (!buffer)
                return -2;
            std::memcpy(&connectTimeout_, buffer, sizeof connectTimeout_);
            return 0;
        case 531:
            if (!buffer)
                return -2;
            std::memcpy(&callTimeout_, buffer, sizeof callTimeout_);
            if (callTimeout_ < 0)
                callTimeout_ = 0;
            return 0;
        default: return TNetHandle::SetAttrBuffer(buffer, size, error, attribute);
    }
}

Integer TNetSvcCtxHandle::SetAttr(Cardinal value, Cardinal size, TNetErrorHandle* error, Integer attribute) {
    switch (attribute) {
        case 10001: connectTimeout_ = Integer(value); return 0;
        case 531: callTimeout_ = Integer(std::min<Cardinal>(value, 0x7FFFFFFF)); return 0;
        case 31:
            secondCharsetId_ = Word(value);
            clientCharsetId_ = value == NetCharsetUTF16 ? Word(NetCharsetUTF8) : Word(value);
            return 0;
        default: return TNetHandle::SetAttr(value, size, error, attribute);
    }
}

// --- Calls ---------------------------------------------------------------------------------

void CloseOwedCursors(TTNSConnection& n, Integer clientCharsetId) {
    Integer cursor = 0;
    while (n.TakeOwedCursorClose(cursor)) {
        n.WriteUB1(3);
        n.WriteUB1(TTC_CLOSE_CURSOR);
        n.WriteUB1(0);
        n.WriteUB4(Cardinal(cursor));
        switch (n.ReadUB1()) {
            case 4: {
                // The status is the closed cursor's, not the coming call's.
                TNetCallStatus closed;
                closed.Cursor = cursor;
                TNetErrorHandle closedError;
                ReadNetStatus(n, clientCharsetId, &closedError, &closed);
                break;
            }
            case 9: n.EndCall(); break;
            default: n.RefuseReply(1);
        }
    }
}

void TNetSvcCtxHandle::SendCall(Byte code) {
    TTNSConnection& n = Connection();
    if (code != TTC_LOGOFF)
        CloseOwedCursors(n, clientCharsetId_);
    n.WriteUB1(3);
    n.WriteUB1(code);
    n.WriteUB1(0);
}

Integer TNetSvcCtxHandle::ReadCallReply(TNetErrorHandle* error) {
    TTNSConnection& n = Connection();
    switch (n.ReadUB1()) {
        case 4: return ReadNetStatus(n, clientCharsetId_, error, nullptr);
        case 9: n.EndCall(); return 0;
        default: n.RefuseReply(1);
    }
}

namespace {

// Codes that tell the session lost already, which the components close the session on.
bool ToldAsLost(Integer code) {
    switch (code < 0 ? -code : code) {
        case 28:
        case 1012:
        case 3113:
        case 3114:
        case 12571: return true;
        default: return false;
    }
}

}  // namespace

Integer TNetSvcCtxHandle::ReportError(const std::exception& failure, TNetErrorHandle* error, TNetCallStatus* status) {
    // A call that failed while building its request sends no more of it: the next call's
    // request would go out behind its bytes. What the server has of it, a break ends, and the
    // session goes on; the call fails with its own error.
    if (connectionRef_->HasConnection() && connectionRef_->Connection()->AbandonRequest())
        ReadAbandonedRequestAnswer(*connectionRef_->Connection());
    const Integer result = ReportFailureTold(failure, error, status);
    if (connectionRef_->HasConnection())
        connectionRef_->Connection()->EndCall();
    return result;
}

void TNetSvcCtxHandle::ReadAbandonedRequestAnswer(TTNSConnection& n) {
    const Integer answerWait = connectTimeout_ > 0 ? connectTimeout_ : TNSBreakAnswerWait;
    TNetErrorHandle cancelled;
    try {
        n.Transport().SetDeadline(answerWait);
        try {
            if (n.ReadUB1() != 4)
                n.RefuseReply(1);
            ReadNetStatus(n, clientCharsetId_, &cancelled, nullptr);
        } catch (const EInternalError&) {
            // The status that follows the marker exchange.
            ReadNetStatus(n, clientCharsetId_, &cancelled, nullptr);
        }
        n.ClearTimeouts();
    } catch (const std::exception&) {
        // No answer in time, or none a sound server gives: the session is lost.
        n.Transport().Close();
    }
}

Integer TNetSvcCtxHandle::ReportFailureTold(const std::exception& failure, TNetErrorHandle* error,
                                            TNetCallStatus* status) {
    const Integer result = ReportFailure(failure, error, status);
    // A failure that closed the connection of a connected session (a reply refused half-read,
    // a stream out of step) leaves no session: told as what it was alone, the session would
    // read as connected until its next call failed as lost.
    if (result == -1 && error && connected_ && connectionRef_->HasConnection() &&
        !connectionRef_->Connection()->Connected() && !ToldAsLost(error->Code)) {
        error->Code = -12571;
        error->Text = u"ORA-12571: connection lost after " + error->Text;
    }
    return result;
}

Integer TNetSvcCtxHandle::ReportFailure(const std::exception& failure, TNetErrorHandle* error, TNetCallStatus* status) {
    if (error)
        error->Code = -1;
    if (dynamic_cast<const EInternalError*>(&failure)) {
        // The server's answer to a break waits at the start of its status message. Reading it
        // may meet the server's next break; a few are a server catching up, more a server
        // that never lets the status be read.
        for (Integer breaks = 1;; ++breaks) {
            try {
                const Integer result = ReadNetStatus(Connection(), clientCharsetId_, error, status);
                if (result == -1 && error && error->Code == 1403) {
                    // The data ended only when no stop of ours ended the call: a fetch we
                    // stopped is cancelled, and the rows it brought are not all there are.
                    if (!Connection().StoppedThisCall())
                        return 100;
                    error->Code = 1013;
                    error->Text = u"ORA-01013: user requested cancel of current operation";
                }
                return -1;
            } catch (const EInternalError&) {
                if (breaks < NetMaxNestedBreaks)
                    continue;
                // The status never comes: what follows is out of step with the calls.
                try {
                    Connection().FailProtocol();
                } catch (const std::exception& lost) {
                    if (error)
                        NetFailureText(lost, error->Code, error->Text);
                }
                return -1;
            } catch (const std::exception& again) {
                if (error)
                    NetFailureText(again, error->Code, error->Text);
                return -1;
            }
        }
    }
    if (error)
        NetFailureText(failure, error->Code, error->Text);
    return -1;
}

Integer TNetSvcCtxHandle::TransactionCall(Byte code, TNetErrorHandle* error) {
    const bool bounded = callTimeout_ > 0 && connectionRef_->HasConnection();
    try {
        if (bounded)
            Connection().Transport().SetDeadline(callTimeout_);
        SendCall(code);
        const Integer status = ReadCallReply(error);
        if (bounded && connectionRef_->HasConnection())
            Connection().ClearTimeouts();
        return status;
    } catch (const std::exception& e) {
        // The time-out closed the socket: the session is lost, whatever the call had done.
        if (bounded && IsTimeOut(e))
            return ReportError(ENetError(0), error);
        if (bounded && connectionRef_->HasConnection() && Connection().Transport().Connected())
            Connection().ClearTimeouts();
        return ReportError(e, error);
    }
}

Integer TNetSvcCtxHandle::Commit(TNetErrorHandle* error) { return TransactionCall(TTC_COMMIT, error); }

Integer TNetSvcCtxHandle::Rollback(TNetErrorHandle* error) { return TransactionCall(TTC_ROLLBACK, error); }

Integer TNetSvcCtxHandle::Break(TNetErrorHandle* error) {
    try {
        // A connection already given up (by another break, or lost) holds no call to break:
        // the call that waited on it ends, or has ended, as a lost connection.
        if (!connectionRef_->HasConnection() || !Connection().Transport().Connected())
            return 0;
        // The call gives the server as long to answer the break as the connect may take,
        // whether the user stops it from its own thread's blocking hook or from another.
        const Integer answerWait = connectTimeout_ > 0 ? connectTimeout_ : TNSBreakAnswerWait;
        if (Connection().BreakWaitHere(answerWait))
            return 0;
        Connection().SendBreakAndWait(answerWait);
        return 0;
    } catch (const std::exception& e) {
        return ReportFailureTold(e, error, nullptr);
    }
}

Integer TNetSvcCtxHandle::Logoff(TNetErrorHandle* error) {
    if (!connected_)
        return -1;
    Integer status = 0;
    try {
        // A server that no longer answers holds the logoff no longer than it may hold a
        // connect: the connection is then given up, as lost.
        if (connectTimeout_ > 0)
            Connection().Transport().SetDeadline(connectTimeout_);
        SendCall(TTC_LOGOFF);
        status = ReadCallReply(error);
    } catch (const std::exception& e) {
        // The session ends whatever the logoff met: its failure is told as the logoff's own,
        // not as the loss of a session still counted as connected.
        connected_ = false;
        // Whatever ended the wait on the socket (the time-out, or the waiting thread's own
        // cancel of its call), the socket goes with the logoff: the session is lost. A break's
        // answer is read here, from the connection still open, before the socket goes.
        status = IsTimeOut(e) || dynamic_cast<const ESocketError*>(&e) ? ReportError(ENetError(0), error)
                                                                       : ReportError(e, error);
    }
    connected_ = false;
    if (connectionRef_->HasConnection()) {
        try {
            Connection().Disconnect();
        } catch (const std::exception&) {
            // The socket is closed either way; the call's own answer is what counts.
        }
    }
    return status;
}

Integer TNetSvcCtxHandle::ServerVersionText(TNetErrorHandle*, void* buffer, Cardinal bufferSize) {
    const char* text = serverVersionNumber_ < 8001 ? "Oracle7" : "Oracle8";
    if (!buffer || bufferSize == 0)
        return 0;
    const std::size_t n = std::min<std::size_t>(std::strlen(text), bufferSize - 1);
    std::memcpy(buffer, text, n);
    static_cast<char*>(buffer)[n] = '\0';
    return 0;
}

Integer TNetSvcCtxHandle::ServerVersion() {
    if (queriedServerVersion_ != 0)
        return queriedServerVersion_;
    char product[4000];
    char version[4000];
    Word productLength = 0, versionLength = 0;
    // The query's error goes to a handle of this call: connections asking at once on several
    // threads would otherwise read each other's failures from one shared handle.
    const TOCICallErrorHandle callError;
    auto* error = NetHandleAs<TNetErrorHandle>(callError);
    TNetStmtHandle statement(Parent());
    statement.SetServiceContext(this);
    Integer status = statement.Prepare(
        error,
        "begin SELECT Product, Version INTO :Product, :Version FROM SYS.PRODUCT_COMPONENT_VERSION WHERE "
        "Upper(Product) LIKE '%ORACLE%'; end;");
    TNetBindHandle* bind = nullptr;
    if (status == 0)
        status = statement.BindByPos(bind, error, 1, product, sizeof product, 9, nullptr, &productLength, 0, nullptr);
    if (status == 0)
        status = statement.BindByPos(bind, error, 2, version, sizeof version, 9, nullptr, &versionLength, 0, nullptr);
    if (status == 0)
        status = statement.Execute(error, 1, 0);
    CheckOCIStatus(status, callError);
    // Every part a "." ends counts; what follows the last "." does not.
    const AnsiString text(version, std::min<std::size_t>(versionLength, sizeof version));
    Integer number = 0, part = 0;
    for (char c : text) {
        if (c == '.') {
            number = number * 10 + part;
            part = 0;
        } else if (c >= '0' && c <= '9')
            part = part * 10 + (c - '0');
    }
    queriedServerVersion_ = number;
    return number;
}

// --- Connect -------------------------------------------------------------------------------

Integer TNetSvcCtxHandle::Connect(TNetErrorHandle* error, Cardinal, Cardinal mode) {
    if (connected_)
        return -1;
    Integer status = -1;
    try {
        AnsiString host, sid;
        Integer port = 1521;
        SplitConnectText(server_ ? server_->ConnectText : AnsiString(), host, port, sid);
        TTNSConnection& n = Connection();
        n.ResetRepresentationFlags();
        n.Connect(host, port, connectTimeout_, sid);
        SendProtocol();
        ReadProtocol();
        if (clientCharsetId_ == 0)
            clientCharsetId_ = Word(CodePageToCharset(GetACP(), serverCharsetId_));
        n.SetRepresentationFlag(TTNSConnection::FlagChunkRule, serverCharsetId_ == 830 ? 1 : 0);
        maxStringSize_ = serverVersionNumber_ > 7999 ? 4000 : 2000;
        SendDataTypes();
        ReadDataTypes();
        sessionKey_.clear();
        SendLogon(mode, true);
        status = ReadLogonReply(error, true);
        if (status == 0 || status == 1) {
            if (sessionKey_.empty())
                RaiseNetUnknownError(210);
            SendLogon(mode, false);
            status = ReadLogonReply(error, false);
            if (status == 0 || status == 1) {
                const Integer logonStatus = status;
                status = SetSessionTimeZone(error);
                // The statement's cursor is closed before the session counts as connected, under
                // the connect's deadline, so that the session's first call carries no close of
                // the connect's: a session whose connection is gone is not connected.
                if (status == 0)
                    CloseOwedCursors(n, clientCharsetId_);
                if (status == 0 && !n.Transport().Connected())
                    RaiseNetError(0);
                if (status == 0) {
                    // The connect was bounded; the session's calls are not.
                    n.ClearTimeouts();
                    connected_ = true;
                    status = logonStatus;
                }
            }
        }
    } catch (const std::exception& e) {
        // The connect time-out bounds the connect and the logon as a whole.
        status = connectTimeout_ > 0 && IsTimeOut(e) ? ReportError(ENetError(12170), error) : ReportError(e, error);
    }
    // Only after the failure was reported: a break's status is read from the connection.
    if (!connected_ && connectionRef_->HasConnection())
        Connection().Transport().Close();
    return status;
}

void TNetSvcCtxHandle::SendProtocol() {
    TTNSConnection& n = Connection();
    n.WriteUB1(1);
    n.WriteRaw(AcceptedTTCVersions);
    n.WriteRaw(std::span<const Byte>(reinterpret_cast<const Byte*>(ClientBanner), sizeof ClientBanner));
}

void TNetSvcCtxHandle::ReadNegotiationMessage(Byte expected) {
    const Byte message = Connection().ReadUB1();
    // The server answers a break of the negotiation with a status in place of the reply (its
    // marker exchange taken by the thread that broke); the status waits just after its message
    // code, where the connect's failure reads it: the user's cancel is told as such.
    if (message == 4)
        throw EInternalError();
    if (message != expected)
        RaiseNetUnknownError(1);
}

void TNetSvcCtxHandle::ReadProtocol() {
    TTNSConnection& n = Connection();
    ReadNegotiationMessage(1);
    serverTTCVersion_ = n.ReadUB1();
    n.ReadUB1();
    n.ReadNulText(50);
    switch (serverTTCVersion_) {
        case 4: serverVersionNumber_ = 7230; break;
        case 5: serverVersionNumber_ = 8030; break;
        case 6: serverVersionNumber_ = 8100; break;
        default: RaiseNetUnknownError(444);
    }
    serverCharsetId_ = n.ReadUB2();
    n.ReadUB1();
    const Integer elements = n.ReadUB2();
    if (elements != 0)
        n.ReadRaw(5 * elements);
    if (serverTTCVersion_ > 4) {
        const Byte integers = n.RepresentationFlag(TTNSConnection::FlagIntegers);
        n.SetRepresentationFlag(TTNSConnection::FlagIntegers, 0);
        Integer length = 0;
        {
            auto restore = Finally([&] { n.SetRepresentationFlag(TTNSConnection::FlagIntegers, integers); });
            length = n.ReadUB2();
        }
        const TBytes block = n.ReadRaw(length);
        // The block says itself where the national character set sits: check before reading.
        if (block.size() < 7)
            RaiseNetUnknownError(1);
        const std::size_t p = std::size_t(block[5]) + block[6] + 9;
        if (p + 1 >= block.size())
            RaiseNetUnknownError(1);
        serverNCharsetId_ = Word(block[p] * 256 + block[p + 1]);
    }
    if (serverTTCVersion_ > 5) {
        for (int k = 0; k < 2; ++k)
            n.ReadRaw(n.ReadUB1());
    }
}

void TNetSvcCtxHandle::SendDataTypes() {
    TTNSConnection& n = Connection();
    n.WriteUB1(2);
    n.WriteUB2(clientCharsetId_);
    n.WriteUB2(clientCharsetId_);
    n.SetRepresentationFlag(TTNSConnection::FlagCounted, 2);
    n.WriteUB1(2);
    if (serverTTCVersion_ > 5) {
        Byte compileTime[CompileTimeCapabilityCount] = {};
        compileTime[17] = 3;
        n.WriteUB1(CompileTimeCapabilityCount);
        n.WriteRaw(compileTime);
        n.WriteUB1(1);
        n.WriteUB1(RunTimeCapability);
    }
    n.WriteRaw(NetTypeRepresentationTable());
}

void TNetSvcCtxHandle::ReadDataTypes() {
    TTNSConnection& n = Connection();
    ReadNegotiationMessage(2);
    Byte previous = 1;
    for (;;) {
        const Byte b = n.ReadUB1();
        if (b == 0 && previous == 0)
            break;
        previous = b;
    }
    n.SetRepresentationFlag(0, 0);
    n.SetRepresentationFlag(1, 1);
    n.SetRepresentationFlag(2, 1);
    n.SetRepresentationFlag(3, 1);
}

AnsiString TNetSvcCtxHandle::PasswordData() const {
    if (sessionKey_.size() != 16)
        RaiseNetUnknownError(106);
    const bool utf16 = UTF16();
    const AnsiString user = TrimBlanks(LogonBytes(session_ ? session_->UserName : AnsiString(), utf16));
    const AnsiString password = TrimBlanks(LogonBytes(session_ ? session_->Password : AnsiString(), utf16));
    const TBytes hash = OraPasswordHash(user, password);
    const TBytes key = OraDecrypt(hash, AnsiString(sessionKey_.begin(), sessionKey_.end()));
    TBytes padded(password.begin(), password.end());
    const std::size_t pad = (8 - padded.size() % 8) % 8;
    padded.resize(padded.size() + pad, 0);
    const TBytes cipher = padded.empty() ? TBytes() : OraEncrypt(key, padded);
    return HexEncode(cipher) + char('0' + pad);
}

void TNetSvcCtxHandle::SendLogon(Cardinal mode, bool first) {
    TTNSConnection& n = Connection();
    const AnsiString user = session_ ? session_->UserName : AnsiString();
    const AnsiString password = first ? AnsiString() : PasswordData();
    const AnsiString terminal = Limited(GetComputerName(), 256);
    const AnsiString machine = MachineName();
    const AnsiString osUser = Limited(GetUserName(), 256);
    const AnsiString process = std::to_string(GetCurrentProcessId()) + ":" + std::to_string(GetCurrentThreadId());
    const AnsiString program = StringToAnsi(ExtractFileName(ParamStr(0)));
    const Cardinal modeCode = mode == 2 ? 8 : mode == 4 ? 16 : 0;

    n.WriteUB1(3);
    n.WriteUB1(first ? TTC_LOGON_FIRST : TTC_LOGON_SECOND);
    n.WriteUB1(0);
    auto announce = [&](const AnsiString& text) {
        n.WritePointer(!text.empty());
        n.WriteUB4(Cardinal(text.size()));
    };
    announce(user);
    announce(password);
    n.WriteUB4(0);
    n.WriteUB4(modeCode);
    n.WriteUB4(0);
    n.WriteBool(false);
    announce(terminal);
    announce(machine);
    announce(osUser);
    n.WriteUB4(4096);
    announce(process);
    announce(program);
    n.WriteUB2(0);
    n.WriteUB4(0);
    n.WriteBool(false);
    n.WriteUB4(0);
    n.WriteBool(first);
    n.WriteUB4(16);
    n.WriteBool(first);
    n.WriteText(user);
    n.WriteText(password);
    n.WriteText(terminal);
    n.WriteText(machine);
    n.WriteText(osUser);
    n.WriteText(process);
    n.WriteText(program);
}

Integer TNetSvcCtxHandle::ReadLogonReply(TNetErrorHandle* error, bool first) {
    TTNSConnection& n = Connection();
    bool keySeen = false;
    for (;;) {
        switch (n.ReadUB1()) {
            case 4: return ReadNetStatus(n, clientCharsetId_, error, nullptr);
            case 15: return ReadNetWarning(n, clientCharsetId_, error);
            case 8:
                if (!first || keySeen)
                    RaiseNetUnknownError(1);
                keySeen = true;
                n.ReadUB2();
                sessionKey_ = n.ReadShortText(16);
                if (sessionKey_.empty())
                    RaiseNetUnknownError(210);
                if (sessionKey_.size() > 16)
                    RaiseNetUnknownError(106);
                break;
            default: RaiseNetUnknownError(1);
        }
    }
}

Integer TNetSvcCtxHandle::SetSessionTimeZone(TNetErrorHandle* error) {
    Integer offset = 0;
    const AnsiString text = MachineTimeZoneOffset(offset) ? SessionTimeZoneText(offset) : AnsiString("+0:00");
    // A handle of its own, so that a logon warning stays in the caller's.
    TNetErrorHandle own(error ? error->Parent() : nullptr);
    TNetStmtHandle statement(Parent());
    statement.SetServiceContext(this);
    Integer status = statement.Prepare(&own, "alter session set time_zone = '" + text + "'");
    if (status == 0)
        status = statement.Execute(&own, 1, 0);
    if (status == 0 || status == 1)
        return 0;
    // The statement's failure is the connect's, told with its own code: a connection lost
    // here is lost, not a failure of the network layer.
    if (error) {
        error->Code = own.Code;
        error->Text = own.Text;
    }
    return -1;
}
