#pragma once
// The exceptions of the direct client. Packet and connection failures carry an ENetError
// code, protocol content the client does not expect an ENetUnknownError code; the status
// layer turns both into client-library statuses and texts.

#include "dataaccess/oranet/NetHandles.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <exception>
#include <string_view>

// "Net error <code>": a packet or connection failure.
class ENetError : public Exception {
public:
    explicit ENetError(Integer code);
    Integer Code() const { return code_; }
    String ClassName() const override { return u"ENetError"; }

private:
    Integer code_;
};

// "Unknown error <code>": a message, byte or length form the client does not expect.
class ENetUnknownError : public Exception {
public:
    explicit ENetUnknownError(Integer code);
    Integer Code() const { return code_; }
    String ClassName() const override { return u"ENetUnknownError"; }

private:
    Integer code_;
};

// The longest text (error message, name) the client takes from the server; a longer one is
// a protocol error, not something to hold in memory.
constexpr Integer NetMaxServerText = 65536;
// The longest name (a column's, its schema's, its type's) a server gives: a longer one is a
// protocol error, and a select list of such names no longer grows the client without bound.
constexpr Integer NetMaxNameBytes = 128;
// The longest LONG value the client gathers for a caller that takes it in pieces; a plain
// define is bounded by its own buffer instead.
constexpr Integer NetMaxPiecewiseValue = 16 << 20;
// How often the server may answer a break again while its status to the last one is read.
constexpr Integer NetMaxNestedBreaks = 3;

// Empty message: the server answered a break or reset with an error status, which waits
// for the caller at read position 11 of the current packet.
class EInternalError : public Exception {
public:
    EInternalError() : Exception(String()) {}
    String ClassName() const override { return u"EInternalError"; }
};

[[noreturn]] void RaiseNetError(Integer code);
[[noreturn]] void RaiseNetUnknownError(Integer code);
// A plain Exception with an 8-bit text of the system code page.
[[noreturn]] void RaiseNetMessage(std::string_view text);
// A plain Exception with the server's own text for a value the client checks itself. Inline:
// the value types use it without the rest of the client.
[[noreturn]] inline void RaiseOra(const char16_t* text) { throw Exception(text); }
inline constexpr const char16_t* Ora01870 = u"ORA-01870 the intervals or datetimes are not mutually comparable";

// --- The error handle, status replies and the texts the user sees -----------------------

class TTNSConnection;

// The last error of the calls made with this handle: a code (negative for the client's own
// failures) and its text. The text is kept as the host's text so that nothing is lost between
// the server's character set and the caller's.
class TNetErrorHandle : public TNetHandle {
public:
    using TNetHandle::TNetHandle;
    Integer Code = 0;
    String Text;
};

// What a status message tells the statement it ends.
struct TNetCallStatus {
    Integer RowCount = 0;
    Integer Cursor = 0;
    Integer ParseErrorOffset = 0;
    Word SqlCommandType = 0;
    Cardinal RowidObject = 0;
    Word RowidFile = 0;
    Byte RowidKind = 0;
    Cardinal RowidBlock = 0;
    Word RowidRow = 0;
};

// Message 4, read after its message byte: 0, or -1 with the error handle's code and text set
// from the server's. The call's fields go to status when one is given (the cursor only when
// it has none yet). clientCharsetId 871 decodes the text as UTF-8, else the system code page.
Integer ReadNetStatus(TTNSConnection& connection, Integer clientCharsetId, TNetErrorHandle* error,
                      TNetCallStatus* status);
// Message 15, read after its message byte: 1 with the warning in the error handle, or 0; the
// rest of the packet is dropped.
Integer ReadNetWarning(TTNSConnection& connection, Integer clientCharsetId, TNetErrorHandle* error);

// The Windows socket code written between the first "(1" and the next ")" of a socket error's
// message; 0 when there is none or it is no integer.
Integer SocketErrorCode(std::string_view message);
Integer SocketErrorCode(const String& message);

// The error handle's code and text for a failure of the client (every kind but the internal
// error of a break, which the caller reads from the connection).
void NetFailureText(const std::exception& failure, Integer& code, String& text);
