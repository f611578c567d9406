#pragma once
// A scripted client over the direct client's TTNSConnection: it writes the messages the
// direct client writes, byte for byte, and reads the server's replies with the client's own
// readers, so the listener is exercised over loopback TCP before the full client exists.

#include "dataaccess/oranet/NetValues.h"
#include "dataaccess/oranet/TNSConnection.h"

#include <memory>
#include <string>
#include <vector>

struct TtcStatus {
    int message = 0;   // 4 status, 15 warning
    int code = 0;
    std::string text;
    Int64 rowCount = 0;
    int cursor = 0;
    int errorPosition = 0;
    int commandType = 0;
    // The ROWID fields and the executions that succeeded.
    Cardinal rowidObject = 0;
    int rowidFile = 0;
    Cardinal rowidBlock = 0;
    int rowidRow = 0;
    Cardinal iterations = 0;
};

struct TtcBind {
    Byte wireType = 1;      // 1 text, 2 NUMBER
    std::vector<Byte> bytes;  // empty: NULL
    Cardinal maxLength = 0;  // 0: the value's length (at least 1)

    static TtcBind Text(const std::string& text);
    static TtcBind Number(Int64 value);
    static TtcBind NumberText(const std::string& decimal);
    static TtcBind Null() { return TtcBind{}; }
};

struct TtcDefine {
    Byte wireType = 1;
    Cardinal maxLength = 4000;
};

struct TtcValue {
    std::vector<Byte> bytes;
    int returnCode = 0;
    std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
};
using TtcRow = std::vector<TtcValue>;

struct TtcColumn {
    int dataType = 0;
    int precision = 0;
    int scale = 0;
    int dataSize = 0;
    int form = 0;
    std::string name;
};

class TtcScriptClient {
public:
    TtcScriptClient();
    ~TtcScriptClient();

    TTNSConnection& Connection() { return *connection_; }
    // The TNS connect (raises what TTNSConnection raises).
    void Connect(int port, const std::string& sid = "ORCL", Integer timeoutMs = 0);
    // Protocol and data-type messages; answers the server's TTC version. offered are the TTC
    // versions sent, highest first.
    int Negotiate(std::vector<Byte> offered = {6, 5, 4});
    // Both logon steps; a first step without a session key answers its status.
    TtcStatus Logon(const std::string& user, const std::string& password);
    // Connect, negotiate and log on in one go; the logon status must be 0.
    void Open(int port, const std::string& user, const std::string& password);

    Cardinal OpenCursor();
    TtcStatus CloseCursor(Cardinal cursor);
    // Function 71: parse and execute (0x21) with binds, or execute again (0x20).
    TtcStatus Execute(Cardinal cursor, const std::string& sql, const std::vector<TtcBind>& binds = {},
                      Cardinal options = 0x21);
    // Function 71 parse and execute once per bind row, all rows in one call.
    TtcStatus ExecuteRows(Cardinal cursor, const std::string& sql, const std::vector<std::vector<TtcBind>>& rows);
    // Function 71 with the fetch bit: at most rows rows land in out.
    TtcStatus Fetch(Cardinal cursor, const std::vector<TtcDefine>& defines, Cardinal rows, std::vector<TtcRow>& out);
    // The two halves of Execute and Fetch, for tests that act between them.
    void SendExecute(Cardinal cursor, const std::string& sql, const std::vector<TtcBind>& binds = {},
                     Cardinal options = 0x21);
    void SendFetch(Cardinal cursor, const std::vector<TtcDefine>& defines, Cardinal rows);
    TtcStatus ReadFetchReply(size_t defines, std::vector<TtcRow>& out);
    // Function 98 by cursor (sql empty) or by text.
    TtcStatus Describe(Cardinal cursor, const std::string& sql, std::vector<TtcColumn>& columns);
    // Function 43 from position 1 on (TTC 4 servers), as many calls as the server's pages
    // need; calls receives their number.
    TtcStatus DescribeRange(Cardinal cursor, std::vector<TtcColumn>& columns, int* calls = nullptr);
    // A PL/SQL block whose binds are all out-binds of text; their values land in out.
    TtcStatus RunOutBlock(Cardinal cursor, const std::string& sql, int binds, std::vector<TtcValue>& out);
    // Any PL/SQL block: the in-values the server asks for are sent, the values it returns
    // land in out by bind position (untouched for binds it returns nothing for); the I/O
    // vector's direction bytes land in directions.
    TtcStatus RunBlock(Cardinal cursor, const std::string& sql, const std::vector<TtcBind>& binds,
                       std::vector<TtcValue>& out, std::vector<Byte>* directions = nullptr);
    TtcStatus SimpleCall(Byte function);  // commit 14, rollback 15, logoff 9

    // The same calls with the direct client's own bind and define handles: descriptors, bind
    // values and rows go through its value layer into the handles' buffers.
    TNetValueContext ValueContext();
    TtcStatus ExecuteHandles(Cardinal cursor, const std::string& sql, std::vector<TNetValueHandle*> binds);
    TtcStatus FetchHandles(Cardinal cursor, std::vector<TNetValueHandle*> defines, Cardinal rows,
                           TNetValueContext& context);
    void Disconnect();

    // Reads the next message byte and the status or warning that follows it.
    TtcStatus ReadStatusMessage();
    TtcStatus ReadStatusBody();

    // Writes a call header (3, function, 0).
    void SendCall(Byte function);

    int ServerTTC() const { return ttc_; }
    int ServerCharset() const { return serverCharset_; }
    int ServerNCharset() const { return serverNCharset_; }
    std::string Banner() const { return banner_; }

private:
    bool Newer() const { return ttc_ > 4; }
    void WriteDescriptor(Byte wireType, Cardinal maxLength);
    void WriteLogon(const std::string& user, const std::string& passwordData, bool first);
    void SendAllHeader(Cardinal options, Cardinal cursor, const std::string& sql, Cardinal defines, Cardinal binds,
                       Cardinal arrayValue);
    TtcColumn ReadColumnDescription();

    std::unique_ptr<TTNSConnection> connection_;
    int ttc_ = 6;
    int serverCharset_ = 0;
    int serverNCharset_ = 0;
    std::string banner_;
};

// The 693-byte type representation table the direct client sends.
const std::vector<Byte>& ClientTypeTable();
