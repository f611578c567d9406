// The SQLite test driver: server switches, connection, transaction, command, record set,
// metadata and pool.
#include "tests/support/SQLiteDriver.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Windows.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The bytes are copied by length, so a zero character inside the text survives in the result.
// Callers that pass on c_str() without a size still stop at the first zero.
std::string ToUtf8(const String& Text) {
    const UTF8String utf8 = StringToUtf8(Text);
    return std::string(utf8.begin(), utf8.end());
}

// SQLite hands back a null pointer for a NULL column, an expression without a declared type or an
// unresolved table name. All of these become an empty string, so a caller that must tell NULL from
// empty text has to check the column type first.
String FromUtf8(const char* Text) { return Text ? Utf8ToString(Text) : String(); }

std::mutex& ServersLock() {
    static std::mutex lock;
    return lock;
}

// The states are held by pointer, so their addresses stay the same while the map grows.
// Connections keep such an address in FState and the background worker keeps a reference to the
// gate inside it; erasing an entry would leave both dangling.
std::map<String, std::unique_ptr<TSQLiteServerState>>& Servers() {
    static std::map<String, std::unique_ptr<TSQLiteServerState>> servers;
    return servers;
}

// A statement that is finalized however its scope ends.
struct TStmtGuard {
    sqlite3_stmt* Stmt = nullptr;
    ~TStmtGuard() {
        if (Stmt) sqlite3_finalize(Stmt);
    }
};

}  // namespace

// --- Server switches ---------------------------------------------------------------------------

TSQLiteServerState& TSQLiteServer::State(const String& Path) {
    // The lock covers only the lookup and the creation on first use; the returned reference is
    // used without it.
    std::lock_guard<std::mutex> lock(ServersLock());
    auto& slot = Servers()[Path];
    if (!slot) slot = std::make_unique<TSQLiteServerState>();
    return *slot;
}

// Generation is deliberately not among the values put back: after Stop and Reset new connections
// are accepted again, but sessions opened before the Stop still count as lost.
void TSQLiteServer::Reset(const String& Path) {
    // State locks the same mutex, which is not recursive, so it has to return before the lock
    // below is taken. Swapping the two lines would make the thread wait for itself.
    TSQLiteServerState& state = State(Path);
    std::lock_guard<std::mutex> lock(ServersLock());
    state.RefuseConnects = 0;
    state.RejectedPassword.clear();
    state.ConnectAttempts = 0;
    state.Connects = 0;
    state.Closes = 0;
    state.Statements = 0;
    state.Fetches = 0;
    state.ReportExecuting = false;
    state.NonBlocking = false;
    state.NoSavepoints = false;
}

void TSQLiteServer::RejectPassword(const String& Path, const String& Password) {
    TSQLiteServerState& state = State(Path);
    std::lock_guard<std::mutex> lock(ServersLock());
    state.RejectedPassword = Password;
}

// The value -1 refuses without counting down, because Connect lowers only positive values; it
// holds until the switch is set again. The new generation number makes every session opened
// earlier fail its next CheckSession, although its SQLite handle still works.
void TSQLiteServer::Stop(const String& Path) {
    TSQLiteServerState& state = State(Path);
    state.RefuseConnects = -1;
    ++state.Generation;
}

// --- TSQLiteConnection -------------------------------------------------------------------------

TSQLiteConnection::~TSQLiteConnection() { Close(); }

TClass TSQLiteConnection::GetTransactionClass() { return TSQLiteTransaction::StaticClass(); }

// Control must not return to the caller: Connect, for one, goes straight on to open the database
// after a refused logon check. The error is first offered to HandleError, which can clear the
// flag; then the call ends in Abort instead of the throw.
void TSQLiteConnection::RaiseError(Integer Code, const String& Msg, bool Fatal) {
    ESQLiteError error(Code, Msg, Fatal);
    error.SetComponent(dynamic_cast<TComponent*>(FComponent));
    bool fail = true;
    HandleError(error, fail);
    if (fail) throw error;
    // A handler that suppresses the error leaves the call without a result.
    Abort();
}

// The text is that of the latest call on the handle, so this has to run before another SQLite call
// replaces it. Without a handle only the general text for the result code is available.
void TSQLiteConnection::RaiseHandleError(int ResultCode) {
    const String message = FHandle ? FromUtf8(sqlite3_errmsg(FHandle)) : FromUtf8(sqlite3_errstr(ResultCode));
    RaiseError(ResultCode, message, false);
}

void TSQLiteConnection::Connect(const String& ConnectString) {
    if (FConnected) return;
    FState = &TSQLiteServer::State(FServer);
    ++FState->ConnectAttempts;
    Integer refuse = FState->RefuseConnects;
    // Each refused attempt uses up one count. With RefuseConnects at 2, the first call stores 1
    // and is refused, the second stores 0 and is refused, and the third reads 0 and goes on. A
    // failed exchange reloads the value, so two threads cannot spend the same count.
    while (refuse > 0 && !FState->RefuseConnects.compare_exchange_weak(refuse, refuse - 1)) {
    }
    if (refuse != 0) RaiseError(sqeConnectRefused, u"Server refused the connection", false);
    // The answer is carried out of the locked block because RaiseError runs the error handler, and
    // a handler that used the server switches would need the same mutex.
    bool rejected;
    {
        std::lock_guard<std::mutex> lock(ServersLock());
        // The first test keeps a connection without a password from being turned away when no
        // password has been marked as rejected.
        rejected = !FState->RejectedPassword.empty() && FState->RejectedPassword == FPassword;
    }
    if (rejected) RaiseError(sqeInvalidLogon, u"Invalid user name or password", false);
    sqlite3* handle = nullptr;
    // A missing database file is created. The full mutex mode lets the background worker step a
    // statement on this handle while the thread that owns the connection also calls SQLite.
    const int rc = sqlite3_open_v2(ToUtf8(FServer).c_str(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // SQLite usually returns a handle even when opening fails. It holds the detailed message, so
    // the text is read first, and it still has to be closed; closing a null handle does nothing.
    if (rc != SQLITE_OK) {
        const String message = handle ? FromUtf8(sqlite3_errmsg(handle)) : FromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        RaiseError(rc, message, false);
    }
    // With no waiting time a locked database is reported as busy at once, so a test on lock
    // conflicts does not hang.
    sqlite3_busy_timeout(handle, 0);
    // A test server need not survive a power cut: commits skip the disk flush.
    sqlite3_exec(handle, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // From here on result codes carry their detail: a broken unique constraint arrives as 2067
    // rather than 19. The basic code is the low byte, as 2067 is 8 * 256 + 19.
    sqlite3_extended_result_codes(handle, 1);
    FHandle = handle;
    FOwnsHandle = true;
    // The session belongs to the generation current at this moment; CheckSession and CheckIsValid
    // compare the two numbers later.
    FGeneration = FState->Generation;
    ++FState->Connects;
    FConnected = true;
    TCRConnection::Connect(ConnectString);
}

// A handle borrowed through AssignConnect is only forgotten, neither closed nor counted.
// sqlite3_close_v2 accepts statements that are still open and keeps the handle's memory until the
// last is finalized, so a command may release its statement after its connection has closed.
void TSQLiteConnection::Close() {
    if (FHandle && FOwnsHandle) {
        sqlite3_close_v2(FHandle);
        if (FState) ++FState->Closes;
    }
    FHandle = nullptr;
    // Ownership goes back to the default, so that a later Connect or Close does not treat the
    // handle as borrowed.
    FOwnsHandle = true;
}

void TSQLiteConnection::Disconnect() {
    Close();
    FConnected = false;
    // The server ends the session's transaction with it.
    if (FInternalTransaction) FInternalTransaction->Reset();
}

// Both connections then work on one SQLite handle and so in one server transaction. The source
// must stay connected while the handle is borrowed. If the source is of another kind, this
// connection is simply left disconnected, since its old session has already been dropped.
void TSQLiteConnection::AssignConnect(TCRConnection* Source) {
    Disconnect();
    auto* source = dynamic_cast<TSQLiteConnection*>(Source);
    if (!source) return;
    FHandle = source->FHandle;
    FOwnsHandle = false;
    FState = source->FState;
    // Copying the generation, rather than reading the current one, keeps a session that was
    // already lost at the source lost here too.
    FGeneration = source->FGeneration;
    FConnected = source->FConnected;
    FNativeConnection = false;
    GetInternalTransaction()->AssignConnect(source->GetInternalTransaction());
}

// This answers instead of raising. The generation has to be compared as well as running a
// statement, because after Stop the handle would still answer the SELECT.
bool TSQLiteConnection::CheckIsValid() {
    if (!FConnected || !FHandle || !FState || FGeneration != FState->Generation) return false;
    return sqlite3_exec(FHandle, "SELECT 1", nullptr, nullptr, nullptr) == SQLITE_OK;
}

String TSQLiteConnection::GetServerVersion() { return FromUtf8(sqlite3_libversion()); }

String TSQLiteConnection::GetServerVersionFull() { return u"SQLite " + GetServerVersion(); }

String TSQLiteConnection::GetClientVersion() { return GetServerVersion(); }

bool TSQLiteConnection::SetProp(Integer Prop, const Variant& Value) { return TCRConnection::SetProp(Prop, Value); }

bool TSQLiteConnection::GetProp(Integer Prop, Variant& Value) {
    if (Prop == prLastInsertId) {
        Value = FHandle ? Int64(sqlite3_last_insert_rowid(FHandle)) : Int64(0);
        return true;
    }
    if (Prop == prMaxStringSize) {
        Value = SQLiteMaxStringSize;
        return true;
    }
    return TCRConnection::GetProp(Prop, Value);
}

// Every path that talks to the database comes through here first. A missing connection is an
// ordinary error, while a session from an older generation is raised as fatal.
void TSQLiteConnection::CheckSession() {
    if (!FConnected || !FHandle) RaiseError(sqeNotConnected, u"Not connected", false);
    if (FState && FGeneration != FState->Generation)
        RaiseError(sqeSessionLost, u"Connection to the server was lost", true);
}

void TSQLiteConnection::CountStatement() {
    if (FState) ++FState->Statements;
}

void TSQLiteConnection::CountFetch() {
    if (FState) ++FState->Fetches;
}

// The statement is counted before it runs, so failed ones count too. sqlite3_exec runs all
// statements in the text and their rows are dropped, which makes this fit for commands but not for
// queries.
void TSQLiteConnection::ExecSQL(const String& SQL) {
    CheckSession();
    CountStatement();
    const int rc = sqlite3_exec(FHandle, ToUtf8(SQL).c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) RaiseHandleError(rc);
}

// SQLite itself is asked rather than a flag, so a transaction that it rolled back on its own after
// an error is seen as ended.
bool TSQLiteConnection::InServerTransaction() const { return FHandle && sqlite3_get_autocommit(FHandle) == 0; }

// With AutoCommit off the first statement opens the transaction and later ones join it. The second
// test is needed because SQLite refuses a BEGIN inside a transaction.
void TSQLiteConnection::BeginIfNeeded() {
    if (!FAutoCommit && !InServerTransaction()) ExecSQL(u"BEGIN");
}

// --- TSQLiteTransaction ------------------------------------------------------------------------

TSQLiteConnection* TSQLiteTransaction::Connection(Integer Index) const {
    // The cast is unchecked, so only SQLite connections may be added to this transaction.
    return static_cast<TSQLiteConnection*>(FConnections.Items(Index));
}

// With OnlyInTransaction set, a connection without an open transaction is passed over, since
// SQLite reports an error for a COMMIT or ROLLBACK there; a lost session is still raised. An error
// leaves the loop at once, so the connections after it have not run the statement.
void TSQLiteTransaction::ExecOnAll(const String& SQL, bool OnlyInTransaction) {
    for (Integer i = 0; i < FConnections.Count(); ++i) {
        TSQLiteConnection* connection = Connection(i);
        if (OnlyInTransaction && !connection->InServerTransaction()) {
            connection->CheckSession();
            continue;
        }
        connection->ExecSQL(SQL);
    }
}

// An implicit transaction opened by a statement with AutoCommit off exists only at the server, so
// the connections are asked before the object's own flag.
bool TSQLiteTransaction::DetectInTransaction(bool) {
    for (Integer i = 0; i < FConnections.Count(); ++i)
        if (Connection(i)->InServerTransaction()) return true;
    return GetInTransaction();
}

void TSQLiteTransaction::StartTransaction() {
    CheckInactive();
    // The counter lives outside the try block so that the handler knows how far the loop came. If
    // the third of three connections fails, it stands at 2 and connections 0 and 1 are rolled
    // back.
    Integer started = 0;
    try {
        for (; started < FConnections.Count(); ++started) {
            TSQLiteConnection* connection = Connection(started);
            // A statement with AutoCommit off may have opened the server transaction already.
            if (connection->InServerTransaction())
                connection->CheckSession();
            else
                connection->ExecSQL(u"BEGIN");
        }
    } catch (...) {
        // All or none: what began on the other connections is undone.
        for (Integer i = 0; i < started; ++i) {
            // The rollback goes straight to SQLite instead of through ExecSQL: an error raised
            // here would replace the one being handled, and the statement counter should not see
            // it.
            TSQLiteConnection* connection = Connection(i);
            if (connection->InServerTransaction())
                sqlite3_exec(connection->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw;
    }
    FActive = true;
}

// FActive falls only after all connections have answered. When one of them raises, the transaction
// still counts as active and the caller can roll it back.
void TSQLiteTransaction::Commit() {
    CheckActive();
    ExecOnAll(u"COMMIT", true);
    FActive = false;
}

void TSQLiteTransaction::Rollback() {
    CheckActive();
    ExecOnAll(u"ROLLBACK", true);
    FActive = false;
}

void TSQLiteTransaction::CommitRetaining() {
    CheckActive();
    ExecOnAll(u"COMMIT", true);
    // The new BEGIN goes to all connections, including those the COMMIT passed over, so they are
    // together in a transaction again. FActive stays true throughout.
    ExecOnAll(u"BEGIN", false);
}

void TSQLiteTransaction::RollbackRetaining() {
    CheckActive();
    ExecOnAll(u"ROLLBACK", true);
    ExecOnAll(u"BEGIN", false);
}

// The name is quoted so that keywords and names with blanks work. Outside a transaction SQLite
// opens one for the savepoint itself, so no connection is passed over.
void TSQLiteTransaction::Savepoint(const String& Name) { ExecOnAll(u"SAVEPOINT \"" + Name + u"\"", false); }

void TSQLiteTransaction::ReleaseSavepoint(const String& Name) {
    ExecOnAll(u"RELEASE SAVEPOINT \"" + Name + u"\"", false);
}

// SQLite keeps the savepoint after rolling back to it, so the same name can be rolled back to
// again or released.
void TSQLiteTransaction::RollbackToSavepoint(const String& Name) {
    ExecOnAll(u"ROLLBACK TO SAVEPOINT \"" + Name + u"\"", false);
}

// --- TSQLiteCommand ----------------------------------------------------------------------------

namespace {

// Worker ends are posted to one hidden window of the executing thread; a command is looked up
// by address and serial so that a message outliving its command (or an older execution of
// the same command) is dropped.
constexpr UINT WM_SQLITE_EXECUTED = WM_APP + 0x51;

// Each command maps to the serial of its latest background execution; starting another overwrites
// the older serial.
std::unordered_map<TSQLiteCommand*, WPARAM>& PendingExecutions() {
    static std::unordered_map<TSQLiteCommand*, WPARAM> pending;
    return pending;
}

LRESULT ExecutedWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_SQLITE_EXECUTED) return DefWindowProc(hwnd, message, wParam, lParam);
    // The pointer may belong to a command that has already been destroyed, so it serves only as a
    // key until the entry is found. If a command ran as 7 and again as 8, the message for 7 finds
    // 8 stored and is dropped.
    auto* command = reinterpret_cast<TSQLiteCommand*>(lParam);
    auto& pending = PendingExecutions();
    const auto found = pending.find(command);
    if (found == pending.end() || found->second != wParam) return 0;
    // The entry goes before the end is reported, because the handler called from FinishBackground
    // may execute the command again. Erasing afterwards would remove the entry of that new
    // execution and its end would be lost.
    pending.erase(found);
    command->FinishBackground();
    return 0;
}

// A posted message goes to the thread that created the window, so each executing thread gets its
// own and must run a message loop to learn that an execution has ended. The window class is
// registered once for the process.
HWND ExecutedWindow() {
    thread_local HWND window = nullptr;
    if (window && IsWindow(window)) return window;
    static const ATOM atom = [] {
        WNDCLASSEX wc;
        wc.lpfnWndProc = ExecutedWndProc;
        wc.lpszClassName = u"QvSQLiteExecuted";
        return RegisterClassEx(&wc);
    }();
    window = CreateWindowEx(0, MAKEINTATOM(atom), u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    Assert(window != nullptr, u"No window for background executions");
    return window;
}

}  // namespace

TSQLiteCommand::~TSQLiteCommand() {
    // The order matters: the worker uses both this object and the statement, so it has to end
    // first. Removing the entry then makes a message already in the queue harmless, and only after
    // that may the statement be released.
    JoinWorker();
    PendingExecutions().erase(this);
    Finalize();
}

void TSQLiteCommand::JoinWorker() {
    if (FWorker.joinable()) FWorker.join();
}

void TSQLiteCommand::ExecuteInBackground() {
    static WPARAM serial = 0;
    const WPARAM id = ++serial;
    PendingExecutions()[this] = id;
    // The window must be obtained here and not in the worker, or the message would go to the
    // worker's own queue, which nobody reads.
    HWND window = ExecutedWindow();
    std::mutex& gate = SQLiteConnection()->ServerState()->ExecutionGate;
    sqlite3* handle = SQLiteConnection()->Handle();
    // The worker owns the statement until its end is handled: the executing flag keeps the
    // components from touching it meanwhile.
    FWorker = std::thread([this, window, id, &gate, handle] {
        {
            // Whoever holds ExecutionGate keeps the step from starting, so an execution can be
            // held in its running state for as long as a test needs.
            std::lock_guard hold(gate);
            FWorkerResult = sqlite3_step(FStmt);
            // The number of changes belongs to the handle, not to the statement, so it is read
            // while the gate is still held, before another background execution can replace it.
            FWorkerChanges = FWorkerResult == SQLITE_DONE ? sqlite3_changes(handle) : 0;
        }
        PostMessage(window, WM_SQLITE_EXECUTED, id, reinterpret_cast<LPARAM>(this));
    });
}

// This runs on the thread that started the execution. The join guarantees that the worker's result
// and change count are completely written before they are read.
void TSQLiteCommand::FinishBackground() {
    JoinWorker();
    FExecuting = false;
    FHasRow = FWorkerResult == SQLITE_ROW;
    bool succeeded = FHasRow || FWorkerResult == SQLITE_DONE;
    if (FWorkerResult == SQLITE_DONE) {
        FRowsAffected = FWorkerChanges;
        // FBindIndex was emptied when Execute returned, so BindParams builds it again from the
        // current parameters for the remaining statements.
        if (!FRest.empty()) {
            try {
                ExecuteRest();
            } catch (const Exception&) {
                // No caller is left to take the error: the failed end is reported instead.
                succeeded = false;
            }
        }
    }
    // A failed statement is reset so that it gives up its locks and can be executed again, which
    // matches the prepared state set next.
    if (!succeeded) sqlite3_reset(FStmt);
    FState = FHasRow ? csExecuted : succeeded ? csFetched : csPrepared;
    // The handler comes last: no member of the command is used after it.
    if (FAfterExecute) FAfterExecute(succeeded);
}

TSQLiteConnection* TSQLiteCommand::SQLiteConnection() const {
    auto* connection = dynamic_cast<TSQLiteConnection*>(FConnection);
    Assert(connection != nullptr, u"Command has no SQLite connection");
    return connection;
}

void TSQLiteCommand::TranslateParamMarker(TSQLTextBuilder& Builder, TSQLParser* Parser, TParamDescs* Params,
                                          Char LeftQuote, Char RightQuote, const String& RenamePrefix) {
    // The base class puts a '?' into the text for a parameter. A grown count shows that it added
    // one, and the old count is the index of the new entry. For a parameter ID the trailing '?'
    // becomes ":ID".
    const Integer before = Params ? Params->Count() : 0;
    TCRCommand::TranslateParamMarker(Builder, Parser, Params, LeftQuote, RightQuote, RenamePrefix);
    // SQLite binds ":name" itself: the marker stays in the text under its name.
    if (Params && Params->Count() > before && !Builder.Text.empty() && Builder.Text.back() == u'?') {
        Builder.Text.pop_back();
        Builder.Text += u":" + Params->Items(before)->GetName();
    }
}

// May be called repeatedly. FStmtHandle is cleared together with the statement, so Execute cannot
// take the two for a matching pair.
void TSQLiteCommand::Finalize() {
    if (FStmt) sqlite3_finalize(FStmt);
    FStmt = nullptr;
    FStmtHandle = nullptr;
    FHasRow = false;
}

namespace {

// Strips a trailing FOR UPDATE [NOWAIT] (any case, blanks and a ';' around); true when found.
bool StripLockClause(std::string& Sql) {
    // The search uses an upper-case copy of the same length, so a position found in it is valid in
    // the original text, whose case stays as written.
    std::string upper = Sql;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto trimEnd = [](const std::string& Text) {
        std::size_t end = Text.size();
        while (end > 0 && (std::isspace(static_cast<unsigned char>(Text[end - 1])) || Text[end - 1] == ';')) --end;
        return end;
    };
    std::size_t end = trimEnd(upper);
    upper.resize(end);
    for (const char* clause : {"FOR UPDATE NOWAIT", "FOR UPDATE"}) {
        const std::size_t length = std::strlen(clause);
        if (upper.size() < length || upper.compare(upper.size() - length, length, clause) != 0) continue;
        const std::size_t at = upper.size() - length;
        // The clause must be a word of its own, so a name that merely ends in these letters is not
        // cut.
        if (at > 0 && !std::isspace(static_cast<unsigned char>(upper[at - 1]))) continue;
        // For "SELECT ID FROM T FOR UPDATE;" the trimmed length is 27, the clause takes 10, and
        // the first 17 characters remain. Whatever followed the clause goes with it.
        Sql.resize(at);
        return true;
    }
    return false;
}

}  // namespace

// Something must follow the blank after CALL. ExecuteProcedure relies on this and takes the name
// from offset 5 of the trimmed text.
bool TSQLiteCommand::IsProcedureCall() const {
    const String text = TrimLeft(FSQL);
    return text.size() > 5 && AnsiSameText(text.substr(0, 5), u"CALL ");
}

void TSQLiteCommand::Prepare() {
    TSQLiteConnection* connection = SQLiteConnection();
    connection->CheckSession();
    Finalize();
    // A procedure call is never compiled as it stands, since SQLite has no CALL. FStmt stays null
    // and the body is looked up at each execution.
    if (IsProcedureCall()) {
        FState = csPrepared;
        return;
    }
    std::string sql = ToUtf8(FSQL);
    // SQLite's grammar has no FOR UPDATE, so the clause has to go before compiling. FLockRequest
    // remembers it, and Execute takes a write lock in its place.
    FLockRequest = StripLockClause(sql);
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(connection->Handle(), sql.c_str(), static_cast<int>(sql.size()), &FStmt, &tail);
    if (rc != SQLITE_OK) {
        Finalize();
        connection->RaiseHandleError(rc);
    }
    // For blank text or a lone comment SQLite reports success but returns no statement, so this
    // needs a check of its own.
    if (!FStmt) connection->RaiseError(SQLITE_MISUSE, u"Statement is empty", false);
    // Only the first statement is compiled here. The tail points into the local text and must be
    // copied. "INSERT ...; UPDATE ..." leaves the UPDATE for ExecuteRest, while a remaining
    // semicolon or blanks count as nothing.
    FRest = tail ? std::string(tail) : std::string();
    if (FRest.find_first_not_of(" \t\r\n;") == std::string::npos) FRest.clear();
    FStmtHandle = connection->Handle();
    FState = csPrepared;
    DescribeParams();
}

void TSQLiteCommand::DescribeParams() {
    FParamsDescribed = false;
    // A text of several statements is described one statement at a time: its descriptors stay.
    if (!FRest.empty()) return;
    std::vector<String> names;
    const int count = sqlite3_bind_parameter_count(FStmt);
    for (int index = 1; index <= count; ++index) {
        const char* marker = sqlite3_bind_parameter_name(FStmt, index);
        // Only ":name" markers are described; a plain '?' has no name. SQLite gives a repeated
        // name a single index, so it appears once in the list.
        if (!marker || marker[0] != ':') continue;
        names.push_back(FromUtf8(marker + 1));
    }
    // When names and order already agree, the descriptors are left alone and FParamsDescribed
    // stays false, which tells a reader of prParamsDescribed that nothing was rebuilt.
    bool same = Integer(names.size()) == FParams.Count();
    for (Integer i = 0; same && i < FParams.Count(); ++i) same = AnsiSameText(FParams.Items(i)->GetName(), names[i]);
    if (same) return;
    // Descriptors of names still marked keep what they were given; the others go.
    std::vector<TParamDesc*> kept;
    for (const String& name : names) {
        TParamDesc* desc = nullptr;
        for (Integer i = 0; i < FParams.Count(); ++i)
            if (AnsiSameText(FParams.Items(i)->GetName(), name)) {
                desc = FParams.Items(i);
                // A descriptor to keep leaves the list before Clear runs. With A and B described
                // and a statement using :B and :C, B is kept with its value, C is created, and
                // Clear removes only A.
                FParams.Delete(i);
                break;
            }
        if (!desc) {
            desc = GetParamDescType()->Create<TParamDesc>();
            desc->SetName(name);
        }
        kept.push_back(desc);
    }
    FParams.Clear();
    for (TParamDesc* desc : kept) FParams.Add(desc);
    FParamsDescribed = true;
}

void TSQLiteCommand::Unprepare() {
    Finalize();
    FState = csInactive;
}

void TSQLiteCommand::BindParams(sqlite3_stmt* Stmt) {
    // Resetting a statement keeps its old bindings. After clearing them, a marker for which no
    // descriptor is found is NULL instead of holding the value of the previous execution.
    sqlite3_clear_bindings(Stmt);
    // A batch binds many statements from one long list: each marker finds its value by name.
    if (FBindIndex.empty())
        for (Integer i = 0; i < FParams.Count(); ++i)
            FBindIndex.emplace(ToUtf8(u":" + FParams.Items(i)->GetName()), FParams.Items(i));
    const int count = sqlite3_bind_parameter_count(Stmt);
    for (int index = 1; index <= count; ++index) {
        const char* marker = sqlite3_bind_parameter_name(Stmt, index);
        if (!marker) continue;
        const auto found = FBindIndex.find(marker);
        if (found == FBindIndex.end()) continue;
        TParamDesc* param = found->second;
        const Variant value = param->GetValue();
        int rc;
        if (param->GetNull() || VarIsNullOrEmpty(value)) {
            rc = sqlite3_bind_null(Stmt, index);
        } else if (auto* blob = value.VType() == varByRef ? dynamic_cast<TBlob*>(param->GetObject()) : nullptr) {
            if (param->GetDataType() == dcBlob) {
                const TBytes bytes = blob->AsBytes();
                // SQLITE_TRANSIENT makes SQLite copy the data during the call. It is needed
                // because the local buffer is gone before the statement is stepped.
                rc = sqlite3_bind_blob(Stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            } else {
                const std::string text = ToUtf8(blob->AsString());
                rc = sqlite3_bind_text(Stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
        } else {
            switch (value.VType()) {
                case varSmallint:
                case varInteger:
                case varShortInt:
                case varByte:
                case varWord:
                case varLongWord:
                case varInt64:
                case varBoolean: rc = sqlite3_bind_int64(Stmt, index, value.AsInt64()); break;
                case varSingle:
                case varDouble:
                case varCurrency: rc = sqlite3_bind_double(Stmt, index, value.AsDouble()); break;
                // Values of the remaining types, dates among them, are stored as the text their
                // variant converts to.
                default: {
                    const std::string text = ToUtf8(value.AsString());
                    rc = sqlite3_bind_text(Stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                }
            }
        }
        if (rc != SQLITE_OK) SQLiteConnection()->RaiseHandleError(rc);
    }
}

void TSQLiteCommand::Execute(Integer) {
    TSQLiteConnection* connection = SQLiteConnection();
    connection->CheckSession();
    // A reconnect gave the connection a new handle: the statement is prepared again on it.
    if (IsProcedureCall()) {
        ExecuteProcedure();
        return;
    }
    // The handle comparison catches a reconnect, after which the old statement still belongs to
    // the closed session.
    if (!FStmt || FStmtHandle != connection->Handle()) Prepare();
    connection->BeginIfNeeded();
    FBindIndex.clear();
    auto forget = Finally([this] { FBindIndex.clear(); });
    // SQLite refuses to bind to a statement that has been stepped and not reset, so this has to
    // come before BindParams.
    sqlite3_reset(FStmt);
    BindParams(FStmt);
    connection->CountStatement();
    FRowsAffected = 0;
    FHasRow = false;
    // The lock is taken before the first row is read. If another connection holds it, the
    // execution fails here at once, as no busy timeout is set.
    if (FLockRequest) TakeWriteLock();
    if (connection->ServerState() && connection->ServerState()->NonBlocking) {
        // Assigning a new thread to one that is still joinable would terminate the program, so an
        // earlier worker is joined first.
        JoinWorker();
        FExecuting = true;
        ExecuteInBackground();
        // No end is reported here and FExecuting stays set; FinishBackground does the rest when
        // the message arrives.
        return;
    }
    FExecuting = true;
    auto done = Finally([this] { FExecuting = false; });
    // A false result means the statement ended without a row, and only then is the change count
    // taken and the rest of the text run. With a first row waiting, the statement stays open for
    // FetchRows.
    if (!Step()) {
        FRowsAffected = sqlite3_changes(connection->Handle());
        if (!FRest.empty()) ExecuteRest();
    }
    FState = FHasRow ? csExecuted : csFetched;
    if (FAfterExecute) FAfterExecute(true);
}

void TSQLiteCommand::TakeWriteLock() {
    TSQLiteConnection* connection = SQLiteConnection();
    // The table is taken from the first result column. If that is an expression there is no table,
    // and the query runs without a lock. The extra DELETE adds one to the statement counter.
    const char* table = sqlite3_column_table_name(FStmt, 0);
    if (!table) return;
    // A write that changes nothing still takes the write lock until the transaction ends.
    connection->ExecSQL(u"DELETE FROM \"" + FromUtf8(table) + u"\" WHERE 0");
}

void TSQLiteCommand::ExecuteRest() {
    TSQLiteConnection* connection = SQLiteConnection();
    // The pointer moves through FRest itself, so FRest must not change until the loop ends.
    const char* next = FRest.c_str();
    while (next && *next) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(connection->Handle(), next, -1, &stmt, &tail);
        if (rc != SQLITE_OK) connection->RaiseHandleError(rc);
        next = tail;
        if (!stmt) continue;  // blanks or a lone ';'
        auto finalize = Finally([&] { sqlite3_finalize(stmt); });
        BindParams(stmt);
        // Rows from these statements are read and dropped, since only the first statement can
        // serve as a cursor.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) connection->RaiseHandleError(rc);
        // The counts add up: an INSERT of 1 row followed by an UPDATE of 3 reports 4.
        FRowsAffected += sqlite3_changes(connection->Handle());
    }
}

bool TSQLiteCommand::Step() {
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) {
        FHasRow = true;
        return true;
    }
    FHasRow = false;
    if (rc != SQLITE_DONE) {
        // Resetting ends the failed statement and its locks. SQLite keeps the error on the handle
        // through the reset, so the message can still be read afterwards.
        sqlite3_reset(FStmt);
        SQLiteConnection()->RaiseHandleError(rc);
    }
    return false;
}

namespace {

TParamDirection DirectionOf(const String& Text) {
    if (AnsiSameText(Text, u"OUT")) return pdOutput;
    if (AnsiSameText(Text, u"IN/OUT")) return pdInputOutput;
    if (AnsiSameText(Text, u"RESULT")) return pdResult;
    // An unknown or empty direction counts as input, so ExecuteProcedure will not write to such a
    // parameter.
    return pdInput;
}

String ColumnString(sqlite3_stmt* Stmt, int Column) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, Column));
    return text ? FromUtf8(text) : String();
}

}  // namespace

String TSQLiteCommand::CreateProcCall(const String& Name, bool NeedDescribe, bool) {
    TSQLiteConnection* connection = SQLiteConnection();
    connection->CheckSession();
    if (NeedDescribe) {
        // The described parameters replace the present ones completely; without NeedDescribe the
        // call is built from those already there.
        FParams.Clear();
        sqlite3_stmt* stmt = nullptr;
        const char* sql =
            "SELECT PARAM_NAME, DIRECTION FROM QV_PROC_PARAMS WHERE UPPER(PROC_NAME) = UPPER(?1) ORDER BY POSITION";
        int rc = sqlite3_prepare_v2(connection->Handle(), sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) connection->RaiseHandleError(rc);
        auto finalize = Finally([&] { sqlite3_finalize(stmt); });
        const std::string name = ToUtf8(Name);
        sqlite3_bind_text(stmt, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            TParamDesc* param = AddParam();
            param->SetName(ColumnString(stmt, 0));
            param->SetParamType(DirectionOf(ColumnString(stmt, 1)));
        }
        if (rc != SQLITE_DONE) connection->RaiseHandleError(rc);
    }
    String call = u"CALL " + Name + u"(";
    bool first = true;
    for (Integer i = 0; i < FParams.Count(); ++i) {
        TParamDesc* param = FParams.Items(i);
        // A result parameter has no place between the parentheses. With RESULT, A and B described
        // for P, the text is "CALL P(:A, :B)", and the result is filled later from the column
        // bearing its name.
        if (param->GetParamType() == pdResult) continue;
        call += (first ? u":" : u", :") + param->GetName();
        first = false;
    }
    return call + u")";
}

void TSQLiteCommand::ExecuteProcedure() {
    TSQLiteConnection* connection = SQLiteConnection();
    const String text = Trim(FSQL);
    const auto open = text.find(u'(');
    // In "CALL ADD_ONE(:A)" the parenthesis is at 12, so 7 characters from offset 5 give ADD_ONE.
    // Without a parenthesis the whole rest is the name. The argument list itself is not read;
    // values are bound by name.
    const String name = Trim(text.substr(5, open == String::npos ? String::npos : open - 5));
    sqlite3_stmt* lookup = nullptr;
    int rc = sqlite3_prepare_v2(connection->Handle(), "SELECT BODY FROM QV_PROCS WHERE UPPER(PROC_NAME) = UPPER(?1)", -1,
                                &lookup, nullptr);
    if (rc != SQLITE_OK) connection->RaiseHandleError(rc);
    String body;
    {
        // The lookup is finalized at the end of this block, so its read of QV_PROCS is over before
        // the body runs. The body is copied out first because SQLite's text dies with the
        // statement.
        auto finalize = Finally([&] { sqlite3_finalize(lookup); });
        const std::string utf8 = ToUtf8(name);
        sqlite3_bind_text(lookup, 1, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(lookup) != SQLITE_ROW)
            connection->RaiseError(SQLITE_ERROR, u"no such procedure: " + name, false);
        body = ColumnString(lookup, 0);
    }
    connection->BeginIfNeeded();
    connection->CountStatement();
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = ToUtf8(body);
    rc = sqlite3_prepare_v2(connection->Handle(), sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) connection->RaiseHandleError(rc);
    auto finalize = Finally([&] { sqlite3_finalize(stmt); });
    FBindIndex.clear();
    BindParams(stmt);
    FBindIndex.clear();
    // One step is enough: the first row carries the output values, and each column goes to the
    // parameter of the same name. Columns without a parameter, or with an input one, are ignored.
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(stmt); ++column) {
            TParamDesc* param = FParams.FindParam(FromUtf8(sqlite3_column_name(stmt, column)));
            if (!param || param->GetParamType() == pdInput) continue;
            // A parameter that already refers to a blob object gets the text written into that
            // object, so others holding the object see the new value.
            if (auto* blob = param->GetValue().VType() == varByRef ? dynamic_cast<TBlob*>(param->GetObject()) : nullptr) {
                const bool isNull = sqlite3_column_type(stmt, column) == SQLITE_NULL;
                blob->Clear();
                if (!isNull) blob->SetAsString(ColumnString(stmt, column));
                param->SetNull(isNull);
                continue;
            }
            switch (sqlite3_column_type(stmt, column)) {
                case SQLITE_NULL: param->SetNull(true); break;
                case SQLITE_INTEGER: param->SetValue(Int64(sqlite3_column_int64(stmt, column))); break;
                case SQLITE_FLOAT: param->SetValue(sqlite3_column_double(stmt, column)); break;
                default: param->SetValue(ColumnString(stmt, column));
            }
        }
    } else if (rc != SQLITE_DONE) {
        connection->RaiseHandleError(rc);
    }
    FRowsAffected = 0;
    FHasRow = false;
    FState = csFetched;
    FOutParamsReady = true;
    if (FAfterExecute) FAfterExecute(true);
}

bool TSQLiteCommand::SetProp(Integer Prop, const Variant& Value) {
    if (Prop == prOutParamsReady) {
        FOutParamsReady = Value.AsBoolean();
        return true;
    }
    return TCRCommand::SetProp(Prop, Value);
}

bool TSQLiteCommand::GetProp(Integer Prop, Variant& Value) {
    switch (Prop) {
        case prRowsProcessed: Value = FRowsAffected; return true;
        case prHasRowsAffected: Value = true; return true;
        case prOutParamsReady: Value = FOutParamsReady; return true;
        case prParamsDescribed: Value = FParamsDescribed; return true;
        case prExecuting: {
            auto* connection = dynamic_cast<TSQLiteConnection*>(FConnection);
            // ReportExecuting makes the command look busy without a running statement, so the
            // handling of that state can be tested without a worker.
            Value = FExecuting || (connection && connection->ServerState() && connection->ServerState()->ReportExecuting);
            return true;
        }
        default: return TCRCommand::GetProp(Prop, Value);
    }
}

// --- TSQLiteRecordSet --------------------------------------------------------------------------

namespace {

// The declared length of a text column ("VARCHAR(30)" gives 30), else 255.
Integer DeclaredLength(const char* DeclType) {
    if (!DeclType) return 255;
    const std::string decl = DeclType;
    const auto open = decl.find('(');
    if (open == std::string::npos) return 255;
    // atoi stops at the first character that is not a digit, so "NAME(MAX)" gives 0 and falls back
    // to 255. The upper limit is exclusive: 3999 is accepted and 4000 becomes 255.
    const Integer length = std::atoi(decl.c_str() + open + 1);
    return length > 0 && length < 4000 ? length : 255;
}

// Declared BLOB, MEMO (8-bit text) and CLOB (UTF-16 text) columns hold their values in blob
// objects, as large values of a server do; a VARIANT column holds whatever it stores in a
// variant holder.
Word ColumnDataType(const char* DeclType) {
    // An expression has no declared type and ends as a wide string. Whole names are compared
    // before the partial ones, and "INT" is looked for anywhere in the name, so BIGINT and INTEGER
    // both become 64-bit integers.
    const String decl = AnsiUpperCase(FromUtf8(DeclType));
    if (decl == u"VARIANT") return dcVariant;
    if (decl == u"BLOB") return dcBlob;
    if (decl == u"MEMO") return dcMemo;
    if (decl == u"CLOB") return dcWideMemo;
    if (decl.find(u"INT") != String::npos) return dcInt64;
    if (decl.find(u"REAL") != String::npos || decl.find(u"FLOA") != String::npos ||
        decl.find(u"DOUB") != String::npos || decl.find(u"NUMERIC") != String::npos)
        return dcFloat;
    return dcWideString;
}

}  // namespace

TSQLiteRecordSet::~TSQLiteRecordSet() { Close(); }

void TSQLiteRecordSet::CreateCommand() { AttachCommand(new TSQLiteCommand); }

void TSQLiteRecordSet::InternalPrepare() {
    TCRRecordSet::InternalPrepare();
    FCommandType = sqlite3_column_count(SQLiteCommand()->Stmt()) > 0 ? ctCursor : ctStatement;
}

void TSQLiteRecordSet::ReadCommandType() {
    FCommandType = sqlite3_column_count(SQLiteCommand()->Stmt()) > 0 ? ctCursor : ctStatement;
}

void TSQLiteRecordSet::ExecCommand() {
    // Whether rows come back is known before the execution reports its end to the component.
    TSQLiteCommand* command = SQLiteCommand();
    // The column count needs a compiled statement. A procedure call still has none after Prepare;
    // SQLite then reports 0 columns, and the command counts as one without rows.
    if (!command->Stmt()) command->Prepare();
    ReadCommandType();
    FRowsFetched = 0;
    TCRRecordSet::ExecCommand();
    // Execute may have compiled the statement again on a new handle, so the type is read once
    // more.
    ReadCommandType();
}

bool TSQLiteRecordSet::GetProp(Integer Prop, Variant& Value) {
    if (Prop == prRowsFetched) {
        Value = FRowsFetched;
        return true;
    }
    return TCRRecordSet::GetProp(Prop, Value);
}

void TSQLiteRecordSet::InternalInitFields() {
    sqlite3_stmt* stmt = SQLiteCommand()->Stmt();
    if (!stmt) return;
    // The statement's tables, and each column's table and column as SQLite resolved them.
    TCRTablesInfo* tables = TablesInfo();
    if (tables->Count() == 0) GetCommand()->SQLInfo()->ParseTablesInfo(GetCommand()->SQL(), tables);
    const int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i) {
        auto* field = new TCRFieldDesc;
        const String name = FromUtf8(sqlite3_column_name(stmt, i));
        field->SetName(name);
        field->SetActualName(name);
        const char* decl = sqlite3_column_decltype(stmt, i);
        const Word type = ColumnDataType(decl);
        field->SetDataType(type);
        if (type == dcWideString) {
            const Integer length = DeclaredLength(decl);
            field->SetLength(static_cast<Word>(length));
            // The size is in bytes, with room for the terminator and two bytes per character: a
            // length of 30 takes 62.
            field->SetSize(static_cast<Cardinal>((length + 1) * 2));
        } else if (IsBlobFieldType(type) || type == dcVariant) {
            // The record holds only a pointer to the blob or variant object, not the value.
            field->SetSize(sizeof(Pointer));
        } else {
            field->SetSize(8);
        }
        field->SetFieldNo(static_cast<Word>(i + 1));
        // For "SELECT ID AS X" the field is named X and its actual name becomes ID. An expression
        // has no origin and keeps the result name for both.
        if (const char* origin = sqlite3_column_origin_name(stmt, i)) field->SetActualName(FromUtf8(origin));
        if (const char* table = sqlite3_column_table_name(stmt, i)) {
            const String tableName = FromUtf8(table);
            for (Integer t = 0; t < tables->Count(); ++t)
                if (AnsiSameText(tables->Items(t)->TableName(), tableName)) {
                    field->SetTableInfo(tables->Items(t));
                    break;
                }
        }
        FFields.Add(field);
    }
}

void TSQLiteRecordSet::InternalClose() {
    if (!FCommand) return;
    // An unfinished read would keep its lock on the database.
    if (sqlite3_stmt* stmt = SQLiteCommand()->Stmt()) sqlite3_reset(stmt);
    SQLiteCommand()->SetCursorState(csInactive);
}

void TSQLiteRecordSet::AppendCurrentRow(void* Buf) {
    sqlite3_stmt* stmt = SQLiteCommand()->Stmt();
    // The same buffer serves all rows of a block. Initializing it clears the previous row, which
    // is why NULL columns can simply be skipped below.
    InitRecord(Buf);
    // Each record gets blob objects of its own; the cache's item takes them over.
    if (HasComplexFields()) CreateComplexFields(Buf, true);
    for (Integer i = 0; i < FFields.Count(); ++i) {
        const int column = static_cast<int>(i);
        const auto fieldNo = static_cast<Word>(i + 1);
        const Word type = FFields.Items(i)->DataType();
        if (IsBlobFieldType(type)) {
            if (sqlite3_column_type(stmt, column) != SQLITE_NULL) PutBlobValue(fieldNo, Buf, column);
            continue;
        }
        // Values of the declared kind go in directly; anything else through a variant.
        switch (sqlite3_column_type(stmt, column)) {
            case SQLITE_NULL: continue;
            case SQLITE_INTEGER:
                if (type == dcInt64) {
                    const Int64 value = sqlite3_column_int64(stmt, column);
                    PutField(fieldNo, Buf, &value, true);
                    continue;
                }
                PutFieldAsVariant(fieldNo, Buf, Int64(sqlite3_column_int64(stmt, column)));
                continue;
            case SQLITE_FLOAT:
                if (type == dcFloat) {
                    const Double value = sqlite3_column_double(stmt, column);
                    PutField(fieldNo, Buf, &value, true);
                    continue;
                }
                PutFieldAsVariant(fieldNo, Buf, sqlite3_column_double(stmt, column));
                continue;
            default:
                if (type == dcWideString) {
                    // SQLite's UTF-16 text is zero-terminated and in the host's byte order.
                    const void* text = sqlite3_column_text16(stmt, column);
                    if (text) {
                        PutField(fieldNo, Buf, text);
                        continue;
                    }
                }
                PutFieldAsVariant(fieldNo, Buf, FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column))));
        }
    }
    // The record enters the cache only after all its fields are filled, so a conversion error does
    // not leave a half-filled item behind.
    PItemHeader item = AppendItem();
    FBlockMan.PutRecord(item, Buf);
    ++FRecordCount;
}

// Bytes as stored for a blob; text for memos, UTF-16 for the wide kind.
void TSQLiteRecordSet::PutBlobValue(Word FieldNo, void* Buf, int Column) {
    sqlite3_stmt* stmt = SQLiteCommand()->Stmt();
    auto* blob = static_cast<TBlob*>(GetObject(FieldNo, Buf));
    // A fetched value is where editing starts from, not an edit to roll back.
    blob->SetRollbackEnabled(false);
    auto cached = Finally([blob] { blob->EnableRollback(); });
    const Word type = FFields.Items(FieldNo - 1)->DataType();
    if (type == dcBlob) {
        // The pointer is fetched before the size, as SQLite may convert the value on the first
        // call and the size must fit the result.
        const void* bytes = sqlite3_column_blob(stmt, Column);
        const int size = sqlite3_column_bytes(stmt, Column);
        if (size > 0) blob->Write(0, static_cast<Cardinal>(size), bytes);
    } else {
        blob->SetAsWideString(FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, Column))));
    }
    // The caller has already skipped NULL, so a blob of zero bytes is kept as an empty value and
    // not as a null.
    SetNull(FieldNo, Buf, false);
}

bool TSQLiteRecordSet::FetchRows(bool backwards) {
    TSQLiteCommand* command = SQLiteCommand();
    // A statement can only be stepped forward, so reading backwards yields nothing. Execute or the
    // previous block has already stepped to the next row, and HasRow tells whether one is waiting.
    if (backwards || !command->HasRow()) {
        if (!backwards) command->SetCursorState(csFetched);
        return false;
    }
    // A forward-only record set keeps only the block being read.
    if (FUniDirectional && FFirstItem) FreeData();
    bool cancel = false;
    NotifyBeforeFetch(cancel);
    command->SQLiteConnection()->CountFetch();
    // Without a set block size 25 rows are read at a time: a result of 60 rows arrives as 25, 25
    // and 10.
    const Integer block = FFetchRows > 0 ? FFetchRows : 25;
    Integer fetched = 0;
    void* buf = nullptr;
    AllocRecBuf(buf);
    auto release = Finally([&] { FreeRecBuf(buf); });
    while (command->HasRow() && fetched < block) {
        AppendCurrentRow(buf);
        ++fetched;
        ++FRowsFetched;
        // Stepping right after storing a row shows whether another follows. The last block thus
        // ends in csFetched, and the finished statement no longer holds its read lock.
        command->Step();
    }
    command->SetCursorState(command->HasRow() ? csFetching : csFetched);
    NotifyAfterFetch();
    return fetched > 0;
}

// --- TSQLiteMetaData ---------------------------------------------------------------------------

namespace {

String Restriction(TStrings* Restrictions, const Char* Name) {
    // A missing list and a missing name both give an empty string, which the callers take as no
    // filter.
    return Restrictions ? Trim(Restrictions->Values(Name)) : String();
}

// Runs a catalogue query and hands each row's text columns to Row.
void ForEachRow(TSQLiteConnection* Connection, const String& SQL, const std::function<void(sqlite3_stmt*)>& Row) {
    // The statement passed to Row stands on the current row, and its pointers are valid only until
    // the next step, so Row must copy what it keeps. The guard finalizes the statement even when
    // Row raises.
    Connection->CheckSession();
    TStmtGuard stmt;
    const std::string sql = ToUtf8(SQL);
    int rc = sqlite3_prepare_v2(Connection->Handle(), sql.c_str(), -1, &stmt.Stmt, nullptr);
    if (rc != SQLITE_OK) Connection->RaiseHandleError(rc);
    Connection->CountStatement();
    while ((rc = sqlite3_step(stmt.Stmt)) == SQLITE_ROW) Row(stmt.Stmt);
    if (rc != SQLITE_DONE) Connection->RaiseHandleError(rc);
}

String ColumnText(sqlite3_stmt* Stmt, int Column) {
    return FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(Stmt, Column)));
}

// Doubling the quotes keeps the text one literal: O'Brien becomes 'O''Brien'.
String Quoted(const String& Text) { return u"'" + StringReplace(Text, u"'", u"''", {rfReplaceAll}) + u"'"; }

}  // namespace

TData* TSQLiteMetaData::GetMetaData(TCRConnection* Connection, TCRTransaction* Transaction,
                                    const String& MetaDataKind, TStrings* Restrictions) {
    // The connection is stored before the base class is called because the methods that build the
    // answers read FConnection.
    FConnection = dynamic_cast<TSQLiteConnection*>(Connection);
    Assert(FConnection != nullptr, u"Metadata needs an SQLite connection");
    return TCRMetaData::GetMetaData(Connection, Transaction, MetaDataKind, Restrictions);
}

TData* TSQLiteMetaData::GetTables(TStrings* Restrictions) {
    CreateTablesFields();
    OpenAnswer();
    const String name = Restriction(Restrictions, u"TABLE_NAME");
    const String type = AnsiUpperCase(Restriction(Restrictions, u"TABLE_TYPE"));
    String sql = u"SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%'";
    if (!name.empty()) sql += u" AND name = " + Quoted(name);
    sql += u" ORDER BY name";
    ForEachRow(FConnection, sql, [&](sqlite3_stmt* stmt) {
        const String tableType = AnsiUpperCase(ColumnText(stmt, 1));
        // The type is compared here in upper case, since SQLite stores "table" and "view" in lower
        // case.
        if (!type.empty() && tableType != type) return;
        FMemDataHelper->InitRecord();
        FMemDataHelper->SetFieldValue(1, String(u"main"));
        FMemDataHelper->SetFieldValue(3, ColumnText(stmt, 0));
        FMemDataHelper->SetFieldValue(4, tableType);
        FMemDataHelper->AppendRecord();
    });
    FMemData->SetToBegin();
    // The answer remains the property of FMemData; the caller must not delete it.
    return FMemData.get();
}

TData* TSQLiteMetaData::GetColumns(TStrings* Restrictions) {
    CreateColumnsFields();
    OpenAnswer();
    const String table = Restriction(Restrictions, u"TABLE_NAME");
    const String column = Restriction(Restrictions, u"COLUMN_NAME");
    std::vector<String> tables;
    ForEachRow(FConnection,
               u"SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%'" +
                   (table.empty() ? String() : u" AND name = " + Quoted(table)) + u" ORDER BY name",
               [&](sqlite3_stmt* stmt) { tables.push_back(ColumnText(stmt, 0)); });
    for (const String& t : tables) {
        ForEachRow(FConnection, u"PRAGMA table_info(" + Quoted(t) + u")", [&](sqlite3_stmt* stmt) {
            const String name = ColumnText(stmt, 1);
            if (!column.empty() && !AnsiSameText(name, column)) return;
            FMemDataHelper->InitRecord();
            FMemDataHelper->SetFieldValue(1, String(u"main"));
            FMemDataHelper->SetFieldValue(3, t);
            FMemDataHelper->SetFieldValue(4, name);
            // SQLite numbers columns from 0 and the answer from 1. Two lines on, its not-null mark
            // is turned round: 1 there becomes 0 for nullable here.
            FMemDataHelper->SetFieldValue(5, sqlite3_column_int(stmt, 0) + 1);
            FMemDataHelper->SetFieldValue(6, ColumnText(stmt, 2));
            FMemDataHelper->SetFieldValue(10, sqlite3_column_int(stmt, 3) ? 0 : 1);
            // A column without a default leaves the field unset, which keeps it apart from one
            // whose default is given.
            if (sqlite3_column_type(stmt, 4) != SQLITE_NULL) FMemDataHelper->SetFieldValue(11, ColumnText(stmt, 4));
            FMemDataHelper->AppendRecord();
        });
    }
    FMemData->SetToBegin();
    return FMemData.get();
}

TData* TSQLiteMetaData::GetProcedures(TStrings*) {
    // SQLite has no stored procedures: the answer has its columns and no rows.
    CreateProceduresFields();
    OpenAnswer();
    FMemData->SetToBegin();
    return FMemData.get();
}

TData* TSQLiteMetaData::GetProcedureParameters(TStrings*) { throw Exception(u"Unsupported metadata kind"); }

TData* TSQLiteMetaData::GetIndexes(TStrings*) { throw Exception(u"Unsupported metadata kind"); }

TData* TSQLiteMetaData::GetConstraints(TStrings*) { throw Exception(u"Unsupported metadata kind"); }

TData* TSQLiteMetaData::GetIndexColumns(TStrings* Restrictions) {
    CreateIndexColumnsFields();
    OpenAnswer();
    const String table = Restriction(Restrictions, u"TABLE_NAME");
    const String index = Restriction(Restrictions, u"INDEX_NAME");
    const bool uniqueOnly = Restriction(Restrictions, u"UNIQUE") == u"1";
    std::vector<std::pair<String, String>> indexes;  // table, index
    String sql = u"SELECT m.tbl_name, m.name FROM sqlite_master m WHERE m.type = 'index'";
    // sqlite_master does not say whether an index is unique, so the flag is looked up in the index
    // list of the index's table.
    if (uniqueOnly)
        sql += u" AND (SELECT l.\"unique\" FROM pragma_index_list(m.tbl_name) l WHERE l.name = m.name) = 1";
    if (!table.empty()) sql += u" AND m.tbl_name = " + Quoted(table);
    if (!index.empty()) sql += u" AND m.name = " + Quoted(index);
    ForEachRow(FConnection, sql + u" ORDER BY m.tbl_name, m.name",
               [&](sqlite3_stmt* stmt) { indexes.emplace_back(ColumnText(stmt, 0), ColumnText(stmt, 1)); });
    for (const auto& entry : indexes) {
        const String& t = entry.first;
        const String& i = entry.second;
        // index_xinfo is used because, unlike index_info, it also reports the sort direction. An
        // indexed expression has no column name and yields an empty one.
        ForEachRow(FConnection, u"PRAGMA index_xinfo(" + Quoted(i) + u")", [&](sqlite3_stmt* stmt) {
            if (sqlite3_column_int(stmt, 5) == 0) return;  // the row id, not a key column
            FMemDataHelper->InitRecord();
            FMemDataHelper->SetFieldValue(1, String(u"main"));
            FMemDataHelper->SetFieldValue(3, t);
            FMemDataHelper->SetFieldValue(4, String(u"main"));
            FMemDataHelper->SetFieldValue(6, i);
            FMemDataHelper->SetFieldValue(7, ColumnText(stmt, 2));
            FMemDataHelper->SetFieldValue(8, sqlite3_column_int(stmt, 0) + 1);
            FMemDataHelper->SetFieldValue(9, String(sqlite3_column_int(stmt, 3) ? u"DESC" : u"ASC"));
            FMemDataHelper->AppendRecord();
        });
    }
    FMemData->SetToBegin();
    return FMemData.get();
}

TData* TSQLiteMetaData::GetDatabases(TStrings*) {
    CreateDatabasesFields();
    OpenAnswer();
    ForEachRow(FConnection, u"PRAGMA database_list", [&](sqlite3_stmt* stmt) {
        FMemDataHelper->InitRecord();
        FMemDataHelper->SetFieldValue(1, ColumnText(stmt, 1));
        FMemDataHelper->AppendRecord();
    });
    FMemData->SetToBegin();
    return FMemData.get();
}

// --- Pooling ----------------------------------------------------------------------------------

TCRConnection* TSQLiteConnectionPool::CreateNewConnector() {
    // If Connect raises, the pointer frees the half-made connection; only a connected one is
    // released to the caller, who then owns it.
    std::unique_ptr<TSQLiteConnection, TFreeDeleter> connection(new TSQLiteConnection);
    TCRConnectionParameters* parameters = ConnectionParameters();
    connection->SetUsername(parameters->Username);
    connection->SetPassword(parameters->Password);
    connection->SetServer(parameters->Server);
    connection->SetIOHandler(parameters->IOHandler);
    connection->SetHttpOptions(parameters->HttpOptions());
    connection->SetOnError(parameters->OnError);
    // Everything is set before this call: Connect uses the server and password, and a refusal
    // already has to reach the error handler.
    connection->Connect(String());
    return connection.release();
}

TCRConnectionPool* TSQLiteConnectionPoolManager::CreateConnectionPool(TCRConnectionParameters* ConnectionParameters) {
    return new TSQLiteConnectionPool(this, ConnectionParameters);
}

TSQLiteConnectionPoolManager* TSQLiteConnectionPoolManager::Instance() {
    static std::unique_ptr<TSQLiteConnectionPoolManager, TFreeDeleter> instance(new TSQLiteConnectionPoolManager);
    return instance.get();
}

TCRConnection* TSQLiteConnectionPoolManager::GetConnection(TCRConnectionParameters* ConnectionParameters,
                                                           TClass SQLMonitorClass) {
    TSQLiteConnectionPoolManager* manager = Instance();
    // The manager is shared by the whole process, so the monitor class set here replaces the one
    // given by the previous caller.
    manager->SetSQLMonitorClass(SQLMonitorClass);
    return manager->TakeFromMatchingPool(ConnectionParameters);
}
