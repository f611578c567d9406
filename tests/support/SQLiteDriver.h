#pragma once
// A driver of the server contract over SQLite, for testing the database-neutral components
// against a real database without a server.
//
// Stored procedures are described by two tables the test fills: QV_PROCS(PROC_NAME, BODY) and
// QV_PROC_PARAMS(PROC_NAME, POSITION, PARAM_NAME, DIRECTION) with DIRECTION 'IN', 'OUT',
// 'IN/OUT' or 'RESULT'. The call text is "CALL NAME(:P1, ...)"; executing it runs BODY (a
// SELECT over the input parameters by name) and hands the columns of its first row to the
// output and result parameters of the same names.
//
// A SELECT ending in FOR UPDATE [NOWAIT] is a lock request: the session takes the database's
// write lock (so another session's lock fails at once) and runs the SELECT without the clause.
// A text of several statements runs them one after the other.
//
// The server text is the path of a database file: connections to one file share its data.
// Busy time-out is 0, so a lock held by another connection is a driver error at once. With
// AutoCommit off the first statement opens a transaction, as a server without autocommit
// does. ":name" parameters are bound by name. A prepared statement (not a text of several)
// describes its parameters: when its markers differ from the descriptors it was given, the
// descriptors follow the markers (same-named ones kept) and code 54 reports it until the next
// prepare. A descriptor holding a blob object binds the blob's bytes (dcBlob) or text; an
// output descriptor holding one receives a procedure's value into the blob.
//
// Columns declared BLOB, MEMO and CLOB are blob objects in the record; a column declared
// VARIANT keeps whatever SQLite stores in it in a shared variant holder.
//
// Each server path has switches that tests flip to simulate a misbehaving server: refuse the
// next n connects (or all: stopped), reject one password, break every open session (its next
// call raises a fatal error), and counters of connects and statements.

#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/framework/CRConnectionPool.h"
#include "dataaccess/framework/REZevivo.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// Error codes of the driver; SQLite's own result codes pass through unchanged.
constexpr Integer sqeSessionLost = 10001;
constexpr Integer sqeConnectRefused = 10002;
constexpr Integer sqeInvalidLogon = 10003;
constexpr Integer sqeNotConnected = 10004;
// The room a text parameter without a size or value is given (code 40 of the connection).
constexpr Integer SQLiteMaxStringSize = 4000;

class ESQLiteError : public EDAError {
public:
    ESQLiteError(Integer ErrorCode, const String& Msg, bool Fatal) : EDAError(ErrorCode, Msg), FFatal(Fatal) {}
    String ClassName() const override { return u"ESQLiteError"; }
    bool IsFatalError() const override { return FFatal; }
    // SQLite's constraint codes, primary and extended.
    bool IsKeyViolation() const override { return (FErrorCode & 0xFF) == 19; }

private:
    bool FFatal;
};

// The switches and counters of one server path.
struct TSQLiteServerState {
    // Connects still to refuse; negative: every connect (the server is stopped).
    std::atomic<Integer> RefuseConnects = 0;
    // A password refused at logon; empty: none.
    String RejectedPassword;
    // Raised by BreakSessions; a session opened under an older value is lost.
    std::atomic<Integer> Generation = 0;
    // Connects asked for, and those that opened a session.
    std::atomic<Integer> ConnectAttempts = 0;
    std::atomic<Integer> Connects = 0;
    // Sessions closed again.
    std::atomic<Integer> Closes = 0;
    std::atomic<Integer> Statements = 0;
    // Blocks of rows fetched by record sets.
    std::atomic<Integer> Fetches = 0;
    // Commands report themselves executing (code 24) while set.
    std::atomic<bool> ReportExecuting = false;
    // Statements run on a worker thread and their end is posted to the executing thread.
    std::atomic<bool> NonBlocking = false;
    // A worker steps its statement only while it can take this lock: a test holding it keeps
    // the execution running.
    std::mutex ExecutionGate;
    // The server cannot set savepoints: lock transactions do without them.
    std::atomic<bool> NoSavepoints = false;
};

class TSQLiteServer {
public:
    TSQLiteServer() = delete;

    static TSQLiteServerState& State(const String& Path);
    // Clears the switches and counters of Path.
    static void Reset(const String& Path);
    static void RefuseConnects(const String& Path, Integer Count) { State(Path).RefuseConnects = Count; }
    static void RejectPassword(const String& Path, const String& Password);
    static void BreakSessions(const String& Path) { ++State(Path).Generation; }
    // Breaks the open sessions and refuses connects until Start.
    static void Stop(const String& Path);
    static void Start(const String& Path) { State(Path).RefuseConnects = 0; }
    static Integer ConnectAttemptCount(const String& Path) { return State(Path).ConnectAttempts; }
    static Integer ConnectCount(const String& Path) { return State(Path).Connects; }
    static Integer StatementCount(const String& Path) { return State(Path).Statements; }
    static Integer FetchCount(const String& Path) { return State(Path).Fetches; }
    static void SetReportExecuting(const String& Path, bool Value) { State(Path).ReportExecuting = Value; }
    static void SetNonBlocking(const String& Path, bool Value) { State(Path).NonBlocking = Value; }
    static void SetNoSavepoints(const String& Path, bool Value) { State(Path).NoSavepoints = Value; }
    static std::mutex& ExecutionGate(const String& Path) { return State(Path).ExecutionGate; }
    static Integer OpenSessionCount(const String& Path) { return State(Path).Connects - State(Path).Closes; }
};

class TSQLiteConnection : public TCRConnection {
    QV_CLASS(TSQLiteConnection, TCRConnection)

    TSQLiteConnection() = default;
    ~TSQLiteConnection() override;

    TClass GetTransactionClass() override;
    void Connect(const String& ConnectString) override;
    void Disconnect() override;
    void AssignConnect(TCRConnection* Source) override;
    bool CheckIsValid() override;
    String GetServerVersion() override;
    String GetServerVersionFull() override;
    String GetClientVersion() override;
    bool SetProp(Integer Prop, const Variant& Value) override;
    bool GetProp(Integer Prop, Variant& Value) override;

    // Fails with the fatal session-lost error when the server broke the session, or with
    // "not connected" without one.
    void CheckSession();
    // Runs a statement without results (transaction control) through the error routine.
    void ExecSQL(const String& SQL);
    // Opens the server transaction a statement needs when AutoCommit is off.
    void BeginIfNeeded();
    // Whether the session is inside a server transaction.
    bool InServerTransaction() const;
    // Raises the driver error through the error routine (which may reconnect and ask for a
    // repeat with EFailOver); raised unless the routine clears Fail.
    [[noreturn]] void RaiseError(Integer Code, const String& Msg, bool Fatal);
    // The SQLite error of the last call on the handle.
    [[noreturn]] void RaiseHandleError(int ResultCode);
    void CountStatement();
    void CountFetch();
    TSQLiteServerState* ServerState() const { return FState; }

    sqlite3* Handle() const { return FHandle; }

private:
    void Close();

    sqlite3* FHandle = nullptr;
    bool FOwnsHandle = true;
    Integer FGeneration = 0;
    TSQLiteServerState* FState = nullptr;
};

class TSQLiteTransaction : public TCRTransaction {
    QV_CLASS(TSQLiteTransaction, TCRTransaction)

    TSQLiteTransaction() = default;

    bool DetectInTransaction(bool CanActivate) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    void CommitRetaining() override;
    void RollbackRetaining() override;
    void Savepoint(const String& Name) override;
    void ReleaseSavepoint(const String& Name) override;
    void RollbackToSavepoint(const String& Name) override;

private:
    TSQLiteConnection* Connection(Integer Index) const;
    // Runs SQL on every connection that is inside a server transaction (or on all).
    void ExecOnAll(const String& SQL, bool OnlyInTransaction);
};

class TSQLiteCommand : public TCRCommand {
    QV_CLASS(TSQLiteCommand, TCRCommand)

    TSQLiteCommand() = default;
    ~TSQLiteCommand() override;

    TClass GetParserClass() override { return TSQLParser::StaticClass(); }
    void TranslateParamMarker(TSQLTextBuilder& Builder, TSQLParser* Parser, TParamDescs* Params, Char LeftQuote,
                              Char RightQuote, const String& RenamePrefix) override;
    void Prepare() override;
    void Unprepare() override;
    bool GetPrepared() override { return FStmt != nullptr; }
    // Binds the parameters and runs the statement to its first row (or its end).
    void Execute(Integer Iters) override;
    TCursorState GetCursorState() override { return FState; }
    void SetCursorState(TCursorState Value) override { FState = Value; }
    String CreateProcCall(const String& Name, bool NeedDescribe, bool IsQuery) override;
    bool GetProp(Integer Prop, Variant& Value) override;
    bool SetProp(Integer Prop, const Variant& Value) override;

    // Steps to the next row; false at the end.
    bool Step();
    // Whether the statement stands on a row not yet read.
    bool HasRow() const { return FHasRow; }
    sqlite3_stmt* Stmt() const { return FStmt; }
    TSQLiteConnection* SQLiteConnection() const;
    Integer RowsAffected() const { return FRowsAffected; }
    // The end of a worker's execution, on the thread that started it.
    void FinishBackground();

private:
    void Finalize();
    // The statement's first step, on a worker thread; its end is posted back.
    void ExecuteInBackground();
    void JoinWorker();
    void BindParams(sqlite3_stmt* Stmt);
    // The statements after the first of a batch text, one after the other.
    void ExecuteRest();
    // A lock request takes the database's write lock for the session's transaction.
    void TakeWriteLock();

    // Runs a "CALL NAME(...)" text through the procedure's body.
    void ExecuteProcedure();
    bool IsProcedureCall() const;

    // After prepare: the descriptors follow the statement's markers.
    void DescribeParams();

    bool FOutParamsReady = false;
    bool FParamsDescribed = false;
    // The parameters by marker (":NAME") while one execution binds.
    std::unordered_map<std::string, TParamDesc*> FBindIndex;
    // The text after the first statement (a batch of several).
    std::string FRest;
    // The text ended in FOR UPDATE [NOWAIT]: the row is to be locked.
    bool FLockRequest = false;
    sqlite3_stmt* FStmt = nullptr;
    sqlite3* FStmtHandle = nullptr;
    TCursorState FState = csInactive;
    bool FHasRow = false;
    Integer FRowsAffected = 0;
    std::thread FWorker;
    // The worker's step result and the changes it made, read once its end was posted.
    int FWorkerResult = 0;
    Integer FWorkerChanges = 0;
};

// Fetches a statement's rows into the record cache: integers as 64-bit, reals as doubles,
// text and anything else as wide strings of the declared length (255 when not declared).
class TSQLiteRecordSet : public TCRRecordSet {
    QV_CLASS(TSQLiteRecordSet, TCRRecordSet)

    TSQLiteRecordSet() = default;
    ~TSQLiteRecordSet() override;

    void CreateCommand() override;
    TSQLiteCommand* SQLiteCommand() { return static_cast<TSQLiteCommand*>(GetCommand()); }
    void ExecCommand() override;
    bool FetchRows(bool backwards) override;
    // Code 23: rows fetched from the server since the execution.
    bool GetProp(Integer Prop, Variant& Value) override;

protected:
    void InternalPrepare() override;
    void InternalInitFields() override;
    void InternalClose() override;

private:
    void AppendCurrentRow(void* Buf);
    void PutBlobValue(Word FieldNo, void* Buf, int Column);
    void ReadCommandType();

    Integer FRowsFetched = 0;
};

class TSQLiteSQLInfo : public TSQLInfo {
    QV_CLASS(TSQLiteSQLInfo, TSQLInfo)

    TSQLiteSQLInfo() = default;
    TIdentCase IdentCase() override { return icMixed; }
};

// Catalogue answers from sqlite_master and the table pragmas: "tables", "columns",
// "indexcolumns", "procedures" (always empty) and "databases" (the attached databases).
class TSQLiteMetaData : public TCRMetaData {
    QV_CLASS(TSQLiteMetaData, TCRMetaData)

    TSQLiteMetaData() = default;

    TCRRecordSet* CreateRecordSet() override { return new TSQLiteRecordSet; }
    TData* GetTables(TStrings* Restrictions) override;
    TData* GetColumns(TStrings* Restrictions) override;
    TData* GetProcedures(TStrings* Restrictions) override;
    TData* GetProcedureParameters(TStrings* Restrictions) override;
    TData* GetIndexes(TStrings* Restrictions) override;
    TData* GetIndexColumns(TStrings* Restrictions) override;
    TData* GetConstraints(TStrings* Restrictions) override;
    TData* GetDatabases(TStrings* Restrictions) override;

    // The connection the catalogue is read from (set by GetMetaData).
    TSQLiteConnection* Connection() const { return FConnection; }
    TData* GetMetaData(TCRConnection* Connection, TCRTransaction* Transaction, const String& MetaDataKind,
                       TStrings* Restrictions) override;

private:
    TSQLiteConnection* FConnection = nullptr;
};

// --- Pooling ----------------------------------------------------------------------------------

class TSQLiteConnectionPool : public TCRLocalConnectionPool {
    QV_CLASS(TSQLiteConnectionPool, TCRLocalConnectionPool)

    TSQLiteConnectionPool(TCRConnectionPoolManager* Manager, TCRConnectionParameters* ConnectionParameters)
        : TCRLocalConnectionPool(Manager, ConnectionParameters) {}

    TCRConnection* CreateNewConnector() override;
};

class TSQLiteConnectionPoolManager : public TCRConnectionPoolManager {
    QV_CLASS(TSQLiteConnectionPoolManager, TCRConnectionPoolManager)

    explicit TSQLiteConnectionPoolManager(Cardinal ValidatePeriod = 30000) : TCRConnectionPoolManager(ValidatePeriod) {}

    TCRConnectionPool* CreateConnectionPool(TCRConnectionParameters* ConnectionParameters) override;
    // A connection from the process-wide manager.
    static TCRConnection* GetConnection(TCRConnectionParameters* ConnectionParameters, TClass SQLMonitorClass);
    static TSQLiteConnectionPoolManager* Instance();
};
