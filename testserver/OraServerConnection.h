#pragma once
// One client connection of the stand-in server: the TNS connect exchange (ACCEPT, REFUSE,
// REDIRECT, RESEND), the two-task negotiation, the two-step logon, and the calls the direct
// client makes (open and close cursor, parse/bind/execute/fetch, describe, commit,
// rollback, logoff), with break handling and the fault hooks tests arm.
//
// Whatever the client sends, the connection ends in a status or a close: a stream that
// cannot be parsed gets ORA-03106 and then the connection is closed.

#include "testserver/OraEngine.h"
#include "testserver/OraWire.h"

#include "tests/support/HangLimit.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

struct OraSqlWord;

struct OraRedirect {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string serviceName;
};

struct OraServerOptions {
    std::string sid = "ORCL";
    std::string versionText = "9.2.0.1.0";
    int ttcVersion = 6;      // 6, 5 or 4 (server versions 8100, 8030, 7230)
    int charsetId = 178;     // WE8MSWIN1252; 873 is AL32UTF8
    int ncharsetId = 2000;   // AL16UTF16
    int sdu = 2048;          // the largest packet the server sends
    // Users whose password is about to expire: their logon ends with warning ORA-28002.
    std::set<std::string> expiringUsers;
    // When 8 bytes, the session key of every logon, so tests can compare bytes exactly.
    std::vector<Byte> fixedSessionKey;
    // Connects to these SIDs (upper case) are sent elsewhere.
    std::map<std::string, OraRedirect> redirects;
    // How many times a connection's CONNECT is answered with RESEND before it is served.
    int resends = 0;
    // LOBs of at most this many bytes (1 to 65,535) travel inside their locators in rows and
    // out-binds; 0 sends locators only.
    int inlineLobLimit = 0;
    // When set, the version query fails with this code's standard text, as it does for a user
    // the product view is not open to.
    int versionQueryError = 0;
    // Whether each session's record keeps the text of every statement it parsed and executed:
    // tests read them; a listener that serves for hours would only grow with them.
    bool recordStatements = true;
    // Cursors one session may hold open at once; one more is refused with ORA-01000, as a
    // server refuses it past its open_cursors setting (300 by default).
    int maxOpenCursors = 300;
};

// Faults a test arms on the listener. The one-shot ones are taken by the first connection
// that reaches their point; the others stay until cleared. The listener tells whether any is
// armed from every field: a new fault is added there too.
struct OraFaults {
    // After sending this many rows in all, the connection is closed (or reset).
    int closeAfterRows = -1;
    bool resetOnClose = false;
    // Every reply waits this long first; a break arriving meanwhile is served. A call that
    // fetches no rows waits before it does its work, so that the break finds nothing done.
    int replyDelayMs = 0;
    // Every connection accepted while it is set is held silent: whatever the client sends is
    // taken and nothing is ever answered, until the client leaves or the listener stops.
    bool silent = false;
    // One-shot faults.
    bool silenceAfterConnect = false;   // the CONNECT is never answered
    bool oversizedPacket = false;       // the next reply goes out in one packet over the SDU
    bool truncatedPacket = false;       // the next reply's header promises bytes that never come
    bool packetType20 = false;          // the next reply's packet has type 20
    bool unknownMessage = false;        // the next reply is a message byte the client does not know
    bool shortNCharsetBlock = false;    // the protocol reply's block ends before the national charset
    // Replies are counted from SetFaults on, over every connection (OraListener::Replies). The
    // connection about to send reply number closeAtReply closes instead; the one about to send
    // reply number silentAtReply sends nothing more, taking whatever the client sends, a break
    // included, until the client leaves; the one about to send reply number stallAtReply holds
    // it until the client breaks the call (a call that fetches no rows before its work), and
    // serves the break as a sound server does: the call is answered as cancelled, a fetch as
    // the end of its rows. Each
    // strikes once; 0 strikes nowhere.
    int closeAtReply = 0;
    int silentAtReply = 0;
    int stallAtReply = 0;
    // The connection about to send reply number crossAtReply holds it until the client sends
    // something more (a break from another thread) and then sends it, reading what came only
    // afterwards: the break reaches the server once the call it was meant for has been
    // answered, as when the two cross on the wire. Strikes once; 0 strikes nowhere.
    int crossAtReply = 0;
    // How long a stallAtReply or crossAtReply hold waits for the client's next bytes: a break
    // that never comes then ends the held call with ORA-00600 and a text that says so, and the
    // connection closes, so that a test whose break is never sent fails with that message
    // instead of hanging until the test runner's time-out. The suite's hang limit unless a
    // test that is about the bound sets less.
    std::chrono::milliseconds holdLimit = qv::test::HangLimit();
    // May rewrite the bytes of the next reply before they are cut into packets.
    std::function<void(std::vector<Byte>&)> rewriteReply;
};

struct OraLogonRecord {
    std::string user;
    bool accepted = false;
};

// What one connection served.
struct OraSessionRecord {
    int id = 0;
    int connectPackets = 0;
    std::vector<OraLogonRecord> logons;
    std::vector<std::string> statements;
    // The text of every execution, a cursor executed again without a new parse included.
    std::vector<std::string> executions;
    // The values bound to each query executed, by placeholder name, as text: what the client
    // asked for, as the server took it.
    std::vector<std::map<std::string, std::string>> queryBinds;
    // Waits a block began (DBMS_LOCK.SLEEP): once it grows, a break reaches the running call.
    int sleeps = 0;
    // Breaks the server took, in a call or between two calls.
    int breaks = 0;
    // Cursors the session holds open now (opened by the client or by a block, not yet closed),
    // and the most it held at once.
    int openCursors = 0;
    int mostOpenCursors = 0;
    // Served to its end, its session let go: what a lost connection left open is rolled back.
    bool ended = false;
};

// What a connection needs of the process it runs in.
class OraServerHost {
public:
    virtual ~OraServerHost() = default;
    virtual const OraServerOptions& Options() const = 0;
    // Runs work with the engine, one caller at a time.
    virtual void WithEngine(const std::function<void(OraEngine&)>& work) = 0;
    // Runs wait, from inside WithEngine, with the engine let go, so other sessions go on
    // while a block waits (DBMS_LOCK.SLEEP); the engine is held again when it returns or raises.
    virtual void WithoutEngine(const std::function<void()>& wait) { wait(); }
    // Hands a one-shot fault over (true once) or reads a lasting one.
    virtual bool TakeFault(bool OraFaults::*flag) = 0;
    virtual std::function<void(std::vector<Byte>&)> TakeRewriter() = 0;
    virtual bool RewriterArmed() = 0;
    virtual int ReplyDelayMs() = 0;
    // The row limit and whether to reset; -1 when no close is armed.
    virtual int CloseAfterRows(bool& reset) = 0;
    // What happens to the reply a connection is about to send (counted here).
    enum class ReplyFault { None, Close, Silent, Stall, Cross };
    virtual ReplyFault TakeReplyFault() { return ReplyFault::None; }
    // How long a Stall or Cross hold waits for the client (OraFaults::holdLimit).
    virtual std::chrono::milliseconds HoldLimit() { return qv::test::HangLimit(); }
    virtual void Record(int session, const std::function<void(OraSessionRecord&)>& change) = 0;
};

class OraServerConnection {
public:
    OraServerConnection(OraServerHost& host, OraChannel& channel, int sessionId);
    ~OraServerConnection();
    OraServerConnection(const OraServerConnection&) = delete;
    OraServerConnection& operator=(const OraServerConnection&) = delete;

    // Serves the connection until the client leaves, the stream breaks or a fault ends it.
    // Never raises.
    void Run();
    // Set while a fault asks the socket to be reset rather than closed.
    bool WantsReset() const { return wantsReset_; }
    // What a statement's text makes of a call: a query, a session setting, a block of one of
    // the kinds served apart, or any other statement.
    enum class StatementKind { Query, AlterSession, NullBlock, VersionBlock, OtherPlsql, Other };

private:
    struct Descriptor {
        Byte wireType = 0;
        Byte flags = 0;
        Cardinal maxLength = 0;
        Cardinal maxArray = 0;
        Cardinal charsetId = 0;
        Byte form = 0;
    };
    // What the text of a statement says before it runs: its kind and its placeholders in the
    // order SQL binds them.
    struct StatementShape {
        StatementKind kind = StatementKind::Other;
        std::vector<std::string> binds;
    };
    struct Cursor {
        std::string sql;
        std::unique_ptr<OraResultCursor> rows;
        bool pending = false;    // the result cursor stands on a row not yet sent
        bool exhausted = false;
        Int64 rowCount = 0;
        // Scanned at the first use of the text and kept while the text stays: a statement
        // executed again and again is scanned once.
        std::optional<StatementShape> shape;
    };
    struct CallHeader {
        Cardinal options = 0;
        Cardinal cursor = 0;
        std::string sql;
        std::vector<Cardinal> array;  // the options array: [1] is the rows or iterations
        std::vector<Descriptor> defines, binds;
    };
    struct Status {
        int code = 0;
        std::string text;  // UTF-8, without the "ORA-nnnnn: " prefix
        Int64 rowCount = 0;
        int cursor = 0;
        int errorPosition = 0;
        int commandType = 0;
        OraRowid rowid;
        Cardinal iterations = 0;  // executions that succeeded
    };
    // The bind values of one execution; a value the server could not take is its failure.
    struct BindRow {
        std::vector<OraValue> values;
        int failureCode = 0;
        std::string failure;
    };
    class Abort {};  // a fault ended the connection

    // Connect phase; false when the connection ends there.
    bool Handshake();
    // The negotiation; a break during it is answered as a sound server answers the break of a
    // call, and ends the connection.
    void NegotiateOrServeBreak();
    void Negotiate();
    void ReadTypeTable();
    void Serve();
    void ServeCall();
    // The first byte of a call; a break that comes before it is served as one between calls.
    Byte ReadCallStart();
    void ServeBreak();
    // The server's side of a break's marker exchange, the reader's pending bytes dropped.
    void ExchangeBreakMarkers();
    // A status in the negotiation's fixed integer form, as a break of the negotiation is answered.
    void WriteNegotiationStatus(int code, const std::string& text);
    // A break that reaches the server between two calls stops nothing: the marker exchange
    // answers it and the session goes on, the next call served as sent. A request that came
    // before the client's reset is kept for it; a break that came after such a request
    // stops that call, answered as cancelled with nothing of it done.
    void ServeBreakBetweenCalls();

    void LogonFirst();
    void LogonSecond();
    void ReadLogonBody(std::string& user, std::string& passwordData);
    void OpenCursor();
    void CloseCursor();
    // Into the header kept from call to call, whose lists keep their room.
    void ReadCallHeader(CallHeader& h);
    void CallAll();
    const StatementShape& ShapeOf(Cursor& cursor);
    void Parse(Cursor& cursor, Status& status);
    void Describe();
    void DescribeRange();
    // The LOB operation call: length, read, write, create and free temporary.
    void LobOperation();
    // Logoff, commit and rollback: a done message, or the status of a failure.
    void SimpleCall(const std::function<void(OraServerSession&)>& work);

    Descriptor ReadDescriptor();
    std::vector<BindRow> ReadRowData(const std::vector<Descriptor>& binds, Cardinal iterations);
    OraValue ReadBindValue(const Descriptor& d);
    // A value the server cannot take is still read, to stay in step with the stream: NULL
    // stands for it and the row keeps its first failure.
    OraValue ReadBindValueInStep(const Descriptor& d, BindRow& row);
    // Into the session's record, when the options keep statement texts: a parse's text, or
    // the text of an execution.
    void RecordStatement(const std::string& sql, bool execution);
    // Into the session's record likewise: the values a query was executed with.
    void RecordQueryBinds(const OraBinds& binds);
    void Execute(Cursor& cursor, const std::vector<BindRow>& rows, const std::vector<Descriptor>& binds,
                 Status& status);
    // DML and the other statements that are not queries, once per bind row: the counts add
    // up, and the first failing execution ends the call with the earlier ones kept.
    void ExecuteStatement(Cursor& cursor, const std::vector<BindRow>& rows, const std::vector<std::string>& names,
                          Status& status);
    void CountBlockExecution(Status& status);
    void RunPlsql(Cursor& cursor, const std::vector<Descriptor>& binds, Status& status);
    void RunBlock(Cursor& cursor, const std::vector<Descriptor>& binds, Status& status);
    void Fetch(Cursor& cursor, const std::vector<Descriptor>& defines, Cardinal rows, Status& status);
    // Moves to the next row (the pending one first); false at the end of the data.
    bool NextRow(Cursor& cursor);
    void WriteRowHeader(size_t columns, Cardinal rows);
    bool WriteNextRow(Cursor& cursor, const std::vector<Descriptor>& defines);
    // With the engine held: the move to the next row, and its values when there is one.
    void MoveAndWriteRow(Cursor& cursor, const std::vector<Descriptor>& defines, bool& have);
    std::vector<Byte> EncodeValue(const OraValue& value, const Descriptor& d, int& returnCode);
    // A value of a row or an out-bind with its return code; a LOB locator is preceded by its
    // length from TTC 6 on (0 alone for a NULL).
    void WriteValue(OraTtcWriter& writer, const OraValue& value, const Descriptor& d);
    bool WriteFittingText(OraTtcWriter& writer, const OraValue& value, const Descriptor& d);
    bool WriteFittingNumber(OraTtcWriter& writer, const OraValue& value, const Descriptor& d);
    std::vector<Byte> LocatorOf(const OraValue& lob);
    OraValue ReadLocatorValue(const Descriptor& d);
    // The character set the client takes a CLOB's bytes to be in, as it decides from the
    // LOB's form, whether it is temporary and the server's version.
    int LobCharset(OraType kind, bool temporary) const;
    std::vector<Byte> LobBytes(const OraValue& lob);
    std::string LobText(const std::vector<Byte>& bytes, OraType kind, bool temporary) const;
    bool National(const Descriptor& d) const { return d.form == 2; }
    std::string ValueText(const OraValue& value) const;
    // The session's TIME_ZONE in minutes, which places local times.
    Integer SessionZone() const;
    std::vector<Byte> EncodeText(const std::string& utf8);
    // Text in a character set by its id (the national one for form 2 values).
    static std::vector<Byte> EncodeIn(int charset, const std::string& utf8);
    static std::string DecodeIn(int charset, const std::vector<Byte>& bytes);
    std::string DecodeText(const std::vector<Byte>& bytes);
    // SQL text as the client sent it, in UTF-8.
    std::string SqlText(const std::string& bytes) { return DecodeText(std::vector<Byte>(bytes.begin(), bytes.end())); }
    void WriteColumnDescription(const OraColumnDesc& c);

    void WriteStatus(const Status& status);
    const std::vector<Byte>& StatusMessageBytes(int code, const std::string& text);
    void WriteStatusOf(const Exception& e, Status& status);
    // The reply's fault and delay, served before the work of a call that changes something: a
    // call the client breaks while the server still holds it is answered as cancelled with
    // nothing of it done, as a server rolls back the statement it cancels. A fault that drops
    // or silences the connection still strikes where the reply goes out, after the work. Once
    // per reply; SendReply serves them when the call did not.
    void HoldReply();
    void SendReply();
    void SendPacketsOf(std::span<const Byte> payload, bool lastReply);
    void StreamFullPackets();
    void PollBreak();
    void WaitReplyDelay();
    // Answers nothing more: takes what the client sends until it leaves (or the listener stops).
    [[noreturn]] void FallSilent();
    [[noreturn]] void StallUntilBreak();
    // Waits for the client's next bytes within the host's hold limit; past it, the held call
    // ends (FailHeldReply).
    void AwaitClientWithinHoldLimit(const char* hold);
    // The held call's answer when the break it waited for never came: ORA-00600 with a text
    // naming the hold and its limit; then the connection closes.
    [[noreturn]] void FailHeldReply(const char* hold, std::chrono::milliseconds limit);
    [[noreturn]] void AbortConnection(bool reset);
    bool RequireLogon(Status& status);
    Cursor* FindCursor(Cardinal id, Status& status);
    // A new cursor of the session; ORA-01000 past the options' limit.
    Cardinal AddCursor();
    void ForgetCursor(Cardinal id);
    void ForgetAllCursors();
    // Into the session's record: the cursors it holds open now, and the most so far.
    void RecordOpenCursors();

    bool NewerServer() const { return serverVersion_ >= 8000; }
    // Frees the cursors and the session (which rolls back what it left open); idempotent.
    void ReleaseSession();

    OraServerHost& host_;
    OraChannel& channel_;
    OraTnsLink link_;
    OraTtcReader reader_;
    OraTtcWriter writer_;
    int sessionId_;
    size_t sdu_ = 2048;
    int ttc_ = 6;
    int serverVersion_ = 8100;
    // The version number the client reads from the version text: 9.2.0.1.0 is 9201.
    int queriedVersion_ = 0;
    int clientCharset_ = 0;
    // The bytes of the last text or number written by WriteFittingText or WriteFittingNumber;
    // kept for its room.
    std::vector<Byte> encodedText_;
    CallHeader callHeader_;
    // The message of the last failing status, as it went out: a fetch's end of data is sent
    // again and again.
    int statusMessageCode_ = 0;
    int statusMessageCharset_ = -1;
    std::string statusMessageText_;
    std::vector<Byte> statusMessageBytes_;
    std::vector<Byte> sessionKey_;
    std::string pendingUser_;
    std::unique_ptr<OraServerSession> session_;
    std::map<Cardinal, Cursor> cursors_;
    Cardinal nextCursor_ = 1;
    bool inFetch_ = false;
    Int64 fetchRowCount_ = 0;
    // Where the last whole row of the fetch under way ends in the writer: a break sends the
    // rows up to there, so that the client, which may hold part of a row, reads whole rows
    // before the status that ends the fetch.
    size_t fetchRowsEnd_ = 0;
    Int64 rowsSent_ = 0;
    bool loggedOff_ = false;
    // Whether HoldReply served the coming reply's fault and delay, and the fault it left for
    // the reply's sending.
    bool replyHeld_ = false;
    OraServerHost::ReplyFault heldFault_ = OraServerHost::ReplyFault::None;
    std::atomic<bool> wantsReset_{false};
};

// Runs one whole connection over scripted bytes against a small engine, for fuzzing the
// server's packet and message readers; answers 0.
int OraServerFuzzInput(const uint8_t* data, size_t size);
