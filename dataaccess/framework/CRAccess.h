#pragma once
// The server contract of the data-access framework: what a driver implements so that the
// database-neutral components can talk to a server without knowing which one.
//
// - TCRConnection: one server session, with the error loop that may reconnect it;
// - TCRCommand: one statement, its parameter descriptors and the scan of ":name" markers;
// - TCRRecordSet: the record cache filled by executing a command and fetching its rows;
// - TParamDesc(s): the driver-side parameters;
// - TCRTransaction and TMTSTransaction: local and distributed transactions;
// - TCRMetaData: catalogue answers as record caches;
// - TSQLInfo, TCRTablesInfo, TColumnsInfo: quoting rules and a light parse of SELECT.
//
// Components pass options down as Variants under numbered codes (SetProp/GetProp). Each class
// answers its own codes and hands the others to its ancestor; a code nobody knows is a
// programming error and fails an assertion whose text is the code's number.
//
// Construction and overrides: a C++ constructor cannot reach a descendant's override, so the
// objects a base builds from a driver's class-returning operation (the connection's internal
// transaction, the command's SQL info, the record set's command and tables) are built on
// first use through their getters. Connections and record sets are freed with Free(), which
// lets them close their sessions through the driver's overrides while they are whole.

#include "dataaccess/core/CRParser.h"
#include "dataaccess/core/CRVio.h"
#include "dataaccess/core/MemData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TCRConnection;
class TCRCommand;

// Frees an owned object the host's way (Free), so its BeforeDestruction runs.
struct TFreeDeleter {
    void operator()(TObject* Obj) const {
        if (Obj) Obj->Free();
    }
};
class TCRTransaction;
class TMTSTransaction;
class TCRRecordSet;
class TSQLInfo;
class TCRTablesInfo;

// --- Property codes ---------------------------------------------------------------------------
// Holders: C connection, M command, R record set, T transaction. Codes from 100 up belong to
// the dataset service, the server enumerator and the drivers.

constexpr Integer prUsername = 1;              // C: string, read only
constexpr Integer prAutoCommit = 5;            // C, M: Boolean
constexpr Integer prParamCheck = 11;           // M: Boolean
constexpr Integer prSQLType = 12;              // M: driver only
constexpr Integer prRowsProcessed = 13;        // M: driver only
constexpr Integer prUniDirectional = 20;       // R: Boolean
constexpr Integer prFetchRows = 21;            // R: Integer
constexpr Integer prFetchAll = 22;             // R: Boolean
constexpr Integer prRowsFetched = 23;          // R: driver only
constexpr Integer prExecuting = 24;            // M: Boolean, read only
constexpr Integer prLongStrings = 25;          // R: Boolean
constexpr Integer prEnableEmptyStrings = 26;   // R: Boolean
constexpr Integer prFlatBuffers = 27;          // R: Boolean
constexpr Integer prConvertEOL = 28;           // C: Boolean
constexpr Integer prIndexFieldNames = 29;      // R: string
constexpr Integer prCompressBlobMode = 30;     // M, R: ordinal of TCompressBlobMode
constexpr Integer prDisconnectedMode = 31;     // C: Boolean
constexpr Integer prDisableParamScan = 32;     // M: Boolean
constexpr Integer prQuoteNames = 34;           // M: Boolean
constexpr Integer prIsolationLevel = 35;       // T: ordinal of TCRIsolationLevel
constexpr Integer prTransactionReadOnly = 37;  // T: Boolean
constexpr Integer prMaxStringSize = 40;        // C: Integer, read only
constexpr Integer prEnableBCD = 41;            // C, M: Boolean
constexpr Integer prEnableFMTBCD = 42;         // C, M: Boolean
constexpr Integer prOutParamsReady = 43;       // M: Boolean
constexpr Integer prReadOnly = 44;             // R: Boolean
constexpr Integer prIsStoredProc = 45;         // M: Boolean
constexpr Integer prHasRowsAffected = 46;      // M: Boolean, read only
constexpr Integer prLockFetchAll = 47;         // R: Boolean
constexpr Integer prDefaultSortType = 48;      // C: ordinal of TSortType
constexpr Integer prLastInsertId = 49;         // C: 64-bit integer, read only
constexpr Integer prFieldsAsString = 50;       // M, R: driver only
constexpr Integer prExtendedFieldsInfo = 51;   // R: Boolean
constexpr Integer prDefaultValues = 52;        // R: Boolean
constexpr Integer prFieldsOrigin = 53;         // R: Boolean
constexpr Integer prParamsDescribed = 54;      // M: Boolean, read only

// Fails the assertion of a property code that no class in the chain knows.
[[noreturn]] void RaiseUnknownProp(Integer Prop);

// --- Errors and failover ------------------------------------------------------------------------

// What was running when a session was lost; the order is a priority (later wins).
enum TConnLostCause : Byte {
    clUnknown,
    clExecute,
    clOpen,
    clRefresh,
    clApply,
    clServiceQuery,
    clTransStart,
    clConnectionApply,
    clConnect
};

// Raised by a connection that has reconnected and wants the interrupted operation repeated.
// Its message is empty: it never reaches the user.
class EFailOver : public Exception {
public:
    explicit EFailOver(TConnLostCause ConnLostCause) : Exception(String()), FConnLostCause(ConnLostCause) {}
    String ClassName() const override { return u"EFailOver"; }
    TConnLostCause ConnLostCause() const { return FConnLostCause; }

private:
    TConnLostCause FConnLostCause;
};

using TErrorProc = std::function<void(Exception& E, bool& Fail, bool& Reconnect, bool& Reexecute,
                                      Integer ReconnectAttempt, TConnLostCause& ConnLostCause)>;
using TReconnectProc = std::function<void()>;
using TCRErrorProc = std::function<void(Exception& E, bool& Fail)>;
using TBoolProc = std::function<void(bool Value)>;
using TReadParamsProc = std::function<void()>;
using TBeforeFetchProc = std::function<void(bool& Cancel)>;
using TAfterFetchProc = std::function<void()>;
using TDataChangeProc = std::function<void()>;

// --- Connection -------------------------------------------------------------------------------

// The connections a transaction spans; holds no ownership.
class TCRConnections : public TList {
    QV_CLASS(TCRConnections, TList)

    TCRConnections() = default;
    TCRConnection* Items(Integer Index) const { return static_cast<TCRConnection*>(TList::Items(Index)); }
};

// A lock taken by a savepoint on a session: rolling back to the savepoint ends it, and takes
// back all the session did after it. Its owner releases it; the rollback waits until nothing
// but released locks lies after the savepoint, and never comes when the session did work
// there: the rows then stay locked until the transaction ends, which ends the lock too.
struct TSavepointLock {
    String Savepoint;
    // The session's work count as the savepoint was set.
    std::uint64_t WorkBefore = 0;
    // Its owner is done with it.
    std::atomic<bool> Released{false};
    // Rolled back, or its transaction or session ended.
    std::atomic<bool> Ended{false};
};
using TSavepointLockPtr = std::shared_ptr<TSavepointLock>;

// What a server does not offer: the text of the plain Exception the base classes raise.
inline constexpr const Char* SNotSupported = u"Operation is not supported by the database";

class TCRConnection : public TObject {
    QV_CLASS(TCRConnection, TObject)

    TCRConnection();
    ~TCRConnection() override;
    // Closes the session through the driver's Disconnect while the object is whole.
    void BeforeDestruction() override;

    // Distributed transactions: "MS DTC transactions not supported" here.
    virtual void Enlist(TMTSTransaction* Transaction);
    virtual void UnEnlist(TMTSTransaction* Transaction);
    // The error loop a driver runs before raising E; it may reconnect and raise EFailOver.
    virtual void HandleError(Exception& E, bool& Fail);
    virtual TClass GetTransactionClass() = 0;
    // The driver opens its session, then calls this, which stamps the connect time.
    virtual void Connect(const String& ConnectString);
    virtual void Disconnect() = 0;
    virtual void Assign(TCRConnection* Source);
    virtual void AssignConnect(TCRConnection* Source) = 0;
    virtual void SetUsername(const String& Value) { FUsername = Value; }
    virtual void SetPassword(const String& Value) { FPassword = Value; }
    virtual bool CheckIsValid() = 0;
    // Hands the connection back to its pool (it must have one).
    virtual void ReturnToPool();
    virtual String GetServerVersion() = 0;
    virtual String GetServerVersionFull() = 0;
    virtual String GetClientVersion() = 0;
    virtual bool CanChangeDatabase() { return true; }
    virtual bool SetProp(Integer Prop, const Variant& Value);
    virtual bool GetProp(Integer Prop, Variant& Value);

    bool GetConnected() const { return FConnected; }
    void SetConnected(bool Value);
    // The connection's own transaction, of the driver's class, created on first use.
    TCRTransaction* GetInternalTransaction();
    void SetServer(const String& Value) { FServer = Value; }
    const String& GetUsername() const { return FUsername; }
    const String& GetPassword() const { return FPassword; }
    const String& GetServer() const { return FServer; }

    const TErrorProc& OnError() const { return FOnError; }
    void SetOnError(TErrorProc Value) { FOnError = std::move(Value); }
    const TReconnectProc& OnReconnectError() const { return FOnReconnectError; }
    void SetOnReconnectError(TReconnectProc Value) { FOnReconnectError = std::move(Value); }
    const TReconnectProc& OnReconnectSuccess() const { return FOnReconnectSuccess; }
    void SetOnReconnectSuccess(TReconnectProc Value) { FOnReconnectSuccess = std::move(Value); }
    Cardinal ConnectionTime() const { return FConnectionTime; }
    bool NativeConnection() const { return FNativeConnection; }
    bool ConvertEOL() const { return FConvertEOL; }
    bool AutoCommit() const { return FAutoCommit; }
    bool IsValid() const { return FIsValid; }
    void SetIsValid(bool Value) { FIsValid = Value; }
    // The owning pool; its put operation takes the connection back.
    TObject* Pool() const { return FPool; }
    void SetPool(TObject* Value) { FPool = Value; }
    Integer PoolVersion() const { return FPoolVersion; }
    void SetPoolVersion(Integer Value) { FPoolVersion = Value; }
    TObject* Component() const { return FComponent; }
    void SetComponent(TObject* Value) { FComponent = Value; }
    bool DisconnectedMode() const { return FDisconnectedMode; }
    bool EnableBCD() const { return FEnableBCD; }
    bool EnableFMTBCD() const { return FEnableFMTBCD; }
    MemData::TSortType DefaultSortType() const { return FDefaultSortType; }
    TCRIOHandler* IOHandler() const { return FIOHandler; }
    void SetIOHandler(TCRIOHandler* Value) { FIOHandler = Value; }
    THttpOptions* HttpOptions() const { return FHttpOptions.get(); }
    void SetHttpOptions(THttpOptions* Value) { FHttpOptions->Assign(Value); }
    bool InProcessError() const { return FInProcessError; }
    bool Reconnected() const { return FReconnected; }

    // The pool's put operation, set by the pool that owns the connection.
    std::function<void(TCRConnection* Connection)> PutToPool;

    // The session's work: the driver notes each statement that went through and may have
    // changed rows or taken row locks, except while a TUncountedWork lives (a lock's own
    // statements, the layer's questions about the transaction), and each end of the
    // server's transaction (commit, rollback, logon, logoff), which ends every savepoint lock.
    // A worker thread's statement notes its work too.
    std::uint64_t WorkDone() const { return FWorkDone.load(); }
    void NoteWork() {
        if (FUncountedWork.load() == 0) ++FWorkDone;
    }
    void NoteTransactionEnd();
    // A lock by a savepoint just set on this session, after every lock set before it.
    void AddSavepointLock(const TSavepointLockPtr& Lock);
    // Whether a lock of the session stands on a savepoint of that name (unquoted names are
    // the same in any case).
    bool HasSavepointLock(const String& Savepoint) const;
    // Releases those of Locks the session holds and answers the savepoint to roll back to now:
    // the oldest after which the session holds only released locks and did no work, whose
    // locks end here. Empty when the newest lock stands or work follows it.
    String ReleaseSavepointLocks(const std::vector<TSavepointLockPtr>& Locks);

protected:
    TErrorProc FOnError;
    TReconnectProc FOnReconnectError;
    TReconnectProc FOnReconnectSuccess;
    Cardinal FConnectionTime = 0;
    std::unique_ptr<TCRTransaction, TFreeDeleter> FInternalTransaction;
    bool FConnected = false;
    bool FNativeConnection = true;
    String FUsername;
    String FPassword;
    String FServer;
    bool FAutoCommit = false;
    bool FConvertEOL = false;
    bool FIsValid = true;
    TObject* FPool = nullptr;
    Integer FPoolVersion = 0;
    TObject* FComponent = nullptr;
    bool FDisconnectedMode = false;
    bool FEnableBCD = false;
    bool FEnableFMTBCD = false;
    bool FInProcessError = false;
    bool FReconnected = false;
    MemData::TSortType FDefaultSortType = MemData::stCaseSensitive;
    TCRIOHandler* FIOHandler = nullptr;
    std::unique_ptr<THttpOptions> FHttpOptions;

private:
    friend class TUncountedWork;
    std::atomic<std::uint64_t> FWorkDone{0};
    std::atomic<Integer> FUncountedWork{0};
    // The savepoint locks of the session's transaction, oldest first.
    mutable std::mutex FSavepointLocksGuard;
    std::vector<TSavepointLockPtr> FSavepointLocks;
};

// While one lives, the statements the connection runs are not its work (see WorkDone).
class TUncountedWork {
public:
    explicit TUncountedWork(TCRConnection* Connection) : FConnection(Connection) {
        if (FConnection) ++FConnection->FUncountedWork;
    }
    ~TUncountedWork() {
        if (FConnection) --FConnection->FUncountedWork;
    }
    TUncountedWork(const TUncountedWork&) = delete;
    TUncountedWork& operator=(const TUncountedWork&) = delete;

private:
    TCRConnection* FConnection;
};

// --- Transactions -------------------------------------------------------------------------------

enum TCRIsolationLevel { ilReadCommitted, ilReadUnCommitted, ilRepeatableRead, ilIsolated, ilSnapshot, ilCustom };
enum TCRTransactionAction { taCommit, taRollback };

class TCRTransaction : public TObject {
    QV_CLASS(TCRTransaction, TObject)

    TCRTransaction();
    ~TCRTransaction() override;

    // False when the connection is listed already.
    virtual bool AddConnection(TCRConnection* Connection);
    // False when it is not listed.
    virtual bool RemoveConnection(TCRConnection* Connection);
    virtual bool SetProp(Integer Prop, const Variant& Value);
    virtual bool GetProp(Integer Prop, Variant& Value);
    virtual bool GetInTransaction() { return FActive; }
    virtual bool DetectInTransaction(bool CanActivate);
    virtual void AssignConnect(TCRTransaction* Source);
    // A driver must supply these three.
    virtual void StartTransaction();
    virtual void Commit();
    virtual void Rollback();
    // "Operation is not supported by the database" here.
    virtual void CommitRetaining();
    virtual void RollbackRetaining();
    virtual void Savepoint(const String& Name);
    virtual void ReleaseSavepoint(const String& Name);
    virtual void RollbackToSavepoint(const String& Name);
    // After a lost session: the server's transaction is gone.
    virtual void Reset() { FActive = false; }
    virtual bool CanRestoreAfterFailover() { return false; }

    // "Can't perform operation on active transaction" when in a transaction.
    void CheckInactive();
    // "Can't perform operation on inactive transaction" when not.
    void CheckActive();

    TObject* Component() const { return FComponent; }
    void SetComponent(TObject* Value) { FComponent = Value; }
    const TCRErrorProc& OnError() const { return FOnError; }
    void SetOnError(TCRErrorProc Value) { FOnError = std::move(Value); }
    TCRConnections& Connections() { return FConnections; }
    TCRIsolationLevel IsolationLevel() const { return FIsolationLevel; }
    bool ReadOnly() const { return FReadOnly; }
    bool NativeTransaction() const { return FNativeTransaction; }

protected:
    bool FActive = false;
    TObject* FComponent = nullptr;
    TCRErrorProc FOnError;
    TCRConnections FConnections;
    TCRIsolationLevel FIsolationLevel = ilReadCommitted;
    bool FReadOnly = false;
    bool FNativeTransaction = true;
};

// The operating system's distributed-transaction coordinator, as the loader of its library
// presents it. Without one installed (MTSCoordinator nil) distributed transactions are
// reported as unsupported.
class TMTSCoordinatorTransaction {
public:
    virtual ~TMTSCoordinatorTransaction() = default;
    virtual void Commit() = 0;
    virtual void Abort() = 0;
};

class TMTSCoordinator {
public:
    virtual ~TMTSCoordinator() = default;
    // Begins a transaction with the coordinator's isolation value; the caller owns it.
    virtual TMTSCoordinatorTransaction* BeginTransaction(Integer IsoLevel) = 0;
};

extern TMTSCoordinator* MTSCoordinator;

class TMTSTransaction : public TCRTransaction {
    QV_CLASS(TMTSTransaction, TCRTransaction)

    TMTSTransaction() = default;
    ~TMTSTransaction() override;

    bool AddConnection(TCRConnection* Connection) override;
    bool RemoveConnection(TCRConnection* Connection) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    void Savepoint(const String& Name) override;
    void ReleaseSavepoint(const String& Name) override;
    void RollbackToSavepoint(const String& Name) override;
    virtual void BeginDistributed();
    virtual void EndDistributed(bool Commit);
    virtual void EnlistConnection(TCRConnection* Connection);
    virtual void UnEnlistConnection(TCRConnection* Connection);

    TMTSCoordinatorTransaction* MTSTransaction() const { return FMTSTrans.get(); }

protected:
    std::unique_ptr<TMTSCoordinatorTransaction> FMTSTrans;
};

// --- Parameter descriptors ----------------------------------------------------------------------

enum TParamDirection { pdUnknown, pdInput, pdOutput, pdInputOutput, pdResult };

class TParamDesc : public TObject {
    QV_CLASS(TParamDesc, TObject)

    TParamDesc() = default;

    virtual void SetDataType(Word Value) { FDataType = Value; }
    virtual void SetSubDataType(Word Value) { FSubDataType = Value; }
    virtual void SetParamType(TParamDirection Value) { FParamType = Value; }
    virtual void SetSize(Integer Value) { FSize = Value; }
    virtual Variant GetValue() { return FData; }
    virtual void SetValue(const Variant& Value);
    // Nil for Empty or Null; otherwise the value must be an object value.
    virtual TSharedObject* GetObject();
    // The descriptor refers to the object and does not own it.
    virtual void SetObject(TSharedObject* Value);
    virtual bool GetNull() { return FIsNull; }
    virtual void SetNull(bool Value);
    virtual void SetIsBound(bool Value) { FIsBound = Value; }
    virtual bool GetNational() { return FNational; }
    virtual void SetNational(bool Value) { FNational = Value; }

    void Clear() { FDataType = dcUnknown; }
    const String& GetName() const { return FName; }
    void SetName(const String& Value) { FName = Value; }
    Word GetDataType() const { return FDataType; }
    Word GetSubDataType() const { return FSubDataType; }
    TParamDirection GetParamType() const { return FParamType; }
    Integer GetSize() const { return FSize; }
    bool GetIsBound() const { return FIsBound; }
    bool GetConvertEOL() const { return FConvertEOL; }
    void SetConvertEOL(bool Value) { FConvertEOL = Value; }
    Variant Value() { return GetValue(); }

protected:
    // Whether FData holds an object value.
    bool HoldsObject() const { return FData.VType() == varByRef; }

    String FName;
    Word FDataType = dcUnknown;
    Word FSubDataType = dcUnknown;
    TParamDirection FParamType = pdUnknown;
    Integer FSize = 0;
    Variant FData;
    bool FIsNull = false;
    bool FIsBound = true;
    bool FConvertEOL = false;
    bool FNational = false;
};

// A command's descriptors; owns them.
class TParamDescs : public TList {
    QV_CLASS(TParamDescs, TList)

    TParamDescs() = default;
    ~TParamDescs() override;

    TParamDesc* Items(Integer Index) const { return static_cast<TParamDesc*>(TList::Items(Index)); }
    void Clear() override;
    // The first descriptor of that name, case-insensitive in the user's locale; nil when none.
    TParamDesc* FindParam(const String& Name) const;
    // FindParam, which must succeed.
    TParamDesc* ParamByName(const String& Name) const;
};

// --- Command ------------------------------------------------------------------------------------

// The states before csFetched are tested by comparison, so the order stays.
enum TCursorState {
    csInactive,
    csOpen,
    csParsed,
    csPrepared,
    csBound,
    csExecuteFetchAll,
    csExecuting,
    csExecuted,
    csFetching,
    csFetchingAll,
    csFetched
};

// A server cursor handed between commands and parameters.
class TCRCursor : public TSharedObject {
    QV_CLASS(TCRCursor, TSharedObject)

    TCRCursor() = default;
    virtual bool CanFetch() = 0;
};

// The text a parameter scan writes, next to the text it reads.
struct TSQLTextBuilder {
    const String& Source;
    String Text;
};

class TCRTableInfo;

class TCRCommand : public TObject {
    QV_CLASS(TCRCommand, TObject)

    TCRCommand();
    ~TCRCommand() override;

    // Handles one ":" marker of ParseSQL; the lexer stands just after the colon.
    virtual void TranslateParamMarker(TSQLTextBuilder& Builder, TSQLParser* Parser, TParamDescs* Params,
                                      Char LeftQuote, Char RightQuote, const String& RenamePrefix);
    virtual void Prepare() { SetCursorState(csPrepared); }
    virtual void Unprepare() { SetCursorState(csInactive); }
    virtual bool GetPrepared() = 0;
    // Iters: array-bind iterations (record sets pass 1).
    virtual void Execute(Integer Iters) = 0;
    virtual void SetConnection(TCRConnection* Value) { FConnection = Value; }
    virtual void SetTransaction(TCRTransaction* Value) { FTransaction = Value; }
    virtual TCursorState GetCursorState() = 0;
    virtual void SetCursorState(TCursorState Value) = 0;
    virtual TClass GetTableInfoClass();
    virtual TClass GetSQLInfoClass();
    // The driver's lexer class; a driver must supply it (a TSQLParser descendant).
    virtual TClass GetParserClass();
    virtual void SetSQL(const String& Value);
    virtual String ParseSQL(const String& SQL, TParamDescs* Params, bool ReplaceAll, const String& RenamePrefix);
    virtual String CreateProcCall(const String& Name, bool NeedDescribe, bool IsQuery) = 0;
    virtual TClass GetParamDescType();
    virtual TParamDesc* AddParam();
    virtual TCRCursor* GetCursor() { return nullptr; }
    // "Operation is not supported by the database" here.
    virtual void SetCursor(TCRCursor* Value);
    virtual bool SetProp(Integer Prop, const Variant& Value);
    virtual bool GetProp(Integer Prop, Variant& Value);
    virtual void BreakExec() {}

    TCRConnection* GetConnection() const { return FConnection; }
    TCRTransaction* GetTransaction() const { return FTransaction; }
    // FSQL from the given text (ParseSQL over FUserSQL into FParams).
    void ParseSQL(bool ReplaceAll);
    void ClearParams() { FParams.Clear(); }
    void DeleteParam(Integer Index);
    Integer GetParamCount() const { return FParams.Count(); }
    TParamDesc* GetParam(Integer Index) const { return FParams.Items(Index); }
    TParamDesc* FindParam(const String& Name) const { return FParams.FindParam(Name); }

    // The text as sent to the server; SetSQL takes the text as given.
    const String& SQL() const { return FSQL; }
    const String& UserSQL() const { return FUserSQL; }
    TParamDescs& Params() { return FParams; }
    TObject* Component() const { return FComponent; }
    void SetComponent(TObject* Value) { FComponent = Value; }
    // The dialect helper of the driver's class, bound to this command; built on first use.
    TSQLInfo* SQLInfo();
    const TBoolProc& AfterExecute() const { return FAfterExecute; }
    void SetAfterExecute(TBoolProc Value) { FAfterExecute = std::move(Value); }
    const TReadParamsProc& ReadParams() const { return FReadParams; }
    void SetReadParams(TReadParamsProc Value) { FReadParams = std::move(Value); }
    bool Executing() const { return FExecuting; }
    bool ScanParams() const { return FScanParams; }
    bool DisableParamScan() const { return FDisableParamScan; }
    bool QuoteNames() const { return FQuoteNames; }
    bool AutoCommit() const { return FAutoCommit; }
    TCompressBlobMode CompressBlob() const { return FCompressBlob; }
    void SetCompressBlob(TCompressBlobMode Value) { FCompressBlob = Value; }
    bool EnableBCD() const { return FEnableBCD; }
    bool EnableFMTBCD() const { return FEnableFMTBCD; }
    // A new lexer of the driver's class over Text.
    std::unique_ptr<TSQLParser> CreateParser(const String& Text);

protected:
    TObject* FComponent = nullptr;
    TCRConnection* FConnection = nullptr;
    TCRTransaction* FTransaction = nullptr;
    String FSQL;
    String FUserSQL;
    TParamDescs FParams;
    bool FAutoCommit = false;
    TBoolProc FAfterExecute;
    bool FExecuting = false;
    bool FScanParams = true;
    bool FDisableParamScan = false;
    bool FQuoteNames = false;
    TCompressBlobMode FCompressBlob = MemData::cbNone;
    bool FEnableBCD = false;
    bool FEnableFMTBCD = false;
    TReadParamsProc FReadParams;
    std::unique_ptr<TSQLInfo> FSQLInfo;
};

// --- SQL info and statement tables --------------------------------------------------------------

enum TIdentCase { icUpper, icLower, icMixed, icMixedCaseSensitive };

struct TExtTableInfo {
    String Table;
    String Schema;
    String Catalog;
    String DBLink;
    String Synonym;
    String Flag;
};
using TExtTablesInfo = std::vector<TExtTableInfo>;

class TCRTableInfo : public TObject {
    QV_CLASS(TCRTableInfo, TObject)
    using TCreateArg = TCRTablesInfo;

    explicit TCRTableInfo(TCRTablesInfo* Owner);

    virtual String GetTableNameFull() { return FTableName; }
    virtual void SetTableNameFull(const String& Value) { (void)Value; }

    const String& TableName() const { return FTableName; }
    void SetTableName(const String& Value);
    const String& TableAlias() const { return FTableAlias; }
    void SetTableAlias(const String& Value);
    String TableNameFull() { return GetTableNameFull(); }
    bool IsView() const { return FIsView; }
    void SetIsView(bool Value) { FIsView = Value; }
    Integer Index() const { return FIndex; }

protected:
    friend class TCRTablesInfo;
    TCRTablesInfo* FOwner;
    Integer FIndex = -1;
    String FTableName;
    String FTableAlias;
    bool FIsView = false;
};

class TCRTablesInfo : public TObject {
    QV_CLASS(TCRTablesInfo, TObject)

    explicit TCRTablesInfo(TClass TableInfoClass = TCRTableInfo::StaticClass());
    ~TCRTablesInfo() override;

    virtual void BeginUpdate() { ++FUpdateCount; }
    virtual void EndUpdate();

    // A new entry of TableInfoClass at the end.
    TCRTableInfo* Add();
    void Clear();
    Integer Count() const { return static_cast<Integer>(FList.size()); }
    // Exception "List index out of bounds (%d)" outside 0..Count-1.
    TCRTableInfo* Items(Integer Index) const;
    TCRTableInfo* FindByName(const String& TableName) const;
    TCRTableInfo* FindByAlias(const String& TableAlias) const;
    Integer IndexOf(TCRTableInfo* TableInfo) const;

    TClass TableInfoClass() const { return FTableInfoClass; }
    void SetTableInfoClass(TClass Value);
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    Integer UpdateCount() const { return FUpdateCount; }

    // Rebuilds the name and alias indexes (unless inside an update).
    void TableNameChanged() { RebuildIndexes(); }
    void TableAliasChanged() { RebuildIndexes(); }

private:
    using TIndex = std::vector<std::pair<String, TCRTableInfo*>>;
    void RebuildIndexes();
    Integer CompareNames(const String& a, const String& b) const;
    // The first entry of that name in a sorted index, or nil.
    TCRTableInfo* FindInIndex(const TIndex& List, const String& Value) const;
    TCRTableInfo* ScanBy(const String& Value, bool ByAlias) const;

    bool FCaseSensitive = false;
    std::vector<TCRTableInfo*> FList;
    Integer FUpdateCount = 0;
    TClass FTableInfoClass;
    // Names and aliases sorted, each with its entry; valid while FUpdateCount is 0.
    TIndex FTableNameList;
    TIndex FTableAliasList;
};

class TColumnInfo : public TObject {
    QV_CLASS(TColumnInfo, TObject)

    TColumnInfo() = default;

    String Name;
    String Table;
    Integer TableIndex = -1;
    String Expr;
    String Alias;
    bool Used = false;
    bool Described = false;
    bool Required = false;
};

// Owns its items.
class TColumnsInfo : public TList {
    QV_CLASS(TColumnsInfo, TList)

    TColumnsInfo() = default;
    ~TColumnsInfo() override;

    TColumnInfo* Items(Integer Index) const { return static_cast<TColumnInfo*>(TList::Items(Index)); }
    void Clear() override;
};

class TSQLInfo : public TObject {
    QV_CLASS(TSQLInfo, TObject)

    TSQLInfo() = default;

    // Hook after a column reference of the select list is read; nothing here.
    virtual void ParseExtColumnName(TSQLParser* Parser, Integer& Code, String& Text);
    virtual Char LeftQuote() { return u'"'; }
    virtual Char RightQuote() { return u'"'; }
    virtual TIdentCase IdentCase() { return icMixed; }
    virtual String Quote(const String& Value, Char LeftQ, Char RightQ);
    virtual String UnQuote(const String& Value);
    virtual bool IsQuoted(const String& Value);
    virtual bool QuotesNeeded(const String& Value);
    virtual String NormalizeName(const String& Value, bool QuoteNames = false, bool UnQuoteNames = false);
    virtual String NormalizeName(const String& Value, Char LeftQ, Char RightQ, bool QuoteNames,
                                 bool UnQuoteNames);
    virtual void SplitObjectName(const String& Name, TExtTableInfo& Info);
    virtual void ParseTablesInfo(const String& SQL, TCRTablesInfo* TablesInfo);
    virtual void ParseColumnsInfo(const String& SQL, TColumnsInfo* ColumnsInfo);

    String Quote(const String& Value) { return Quote(Value, LeftQuote(), RightQuote()); }
    String QuoteIfNeed(const String& Value) { return QuotesNeeded(Value) ? Quote(Value) : Value; }

    TCRCommand* GetCommand() const { return FCommand; }
    void SetCommand(TCRCommand* Value) { FCommand = Value; }

protected:
    // A lexer of the command's class (assertion without a command).
    std::unique_ptr<TSQLParser> CommandParser(const String& SQL);

    TCRCommand* FCommand = nullptr;
};

// --- Record set -----------------------------------------------------------------------------------

enum TCommandType { ctUnknown, ctStatement, ctCursor };

class TCRFieldDesc : public TFieldDesc {
    QV_CLASS(TCRFieldDesc, TFieldDesc)

    TCRFieldDesc() = default;

    virtual String ActualNameQuoted(TSQLInfo* SQLInfo, bool QuoteNames);
    virtual bool IsNational() { return false; }

    TCRTableInfo* TableInfo() const { return FTableInfo; }
    void SetTableInfo(TCRTableInfo* Value) { FTableInfo = Value; }
    const String& DefaultExpr() const { return FDefaultExpr; }
    void SetDefaultExpr(const String& Value) { FDefaultExpr = Value; }
    bool IsAutoIncrement() const { return FIsAutoIncrement; }
    void SetIsAutoIncrement(bool Value) { FIsAutoIncrement = Value; }
    // Forgets the cached quoted names (after a rename).
    void ClearQuotedNames() {
        FActualNameQuoted[0].clear();
        FActualNameQuoted[1].clear();
    }

protected:
    TCRTableInfo* FTableInfo = nullptr;
    String FActualNameQuoted[2];
    String FDefaultExpr;
    bool FIsAutoIncrement = false;
};

class TCRRecordSet : public TMemData {
    QV_CLASS(TCRRecordSet, TMemData)

    TCRRecordSet();
    ~TCRRecordSet() override;

    // The driver creates its command and passes it to AttachCommand.
    virtual void CreateCommand() = 0;
    virtual void AttachCommand(TCRCommand* Command);
    virtual bool CanFetchBack() { return false; }
    virtual bool NeedInitFieldsOnFetch() { return false; }
    virtual void ExecuteAndFetch(bool DisableInitFields);
    virtual void NotifyBeforeFetch(bool& Cancel);
    virtual void NotifyAfterFetch();
    // Closes the server cursor; fetched rows stay.
    virtual void Disconnect();
    virtual void ExecCommand();
    virtual void FetchAll();
    virtual void BreakFetch() { FWaitForFetchBreak = true; }
    virtual bool CanDisconnect();
    virtual bool RowsReturn() { return FCommandType == ctCursor; }
    // Null lets go of the connection (a pooled one given back, which the pool may free): the
    // rows kept read on with its line-end setting.
    virtual void SetConnection(TCRConnection* Value) {
        if (Value) FConvertEOLOfConnection = Value->ConvertEOL();
        GetCommand()->SetConnection(Value);
    }
    virtual void SetTransaction(TCRTransaction* Value) { GetCommand()->SetTransaction(Value); }
    virtual void SetSQL(const String& Value) { GetCommand()->SetSQL(Value); }
    virtual bool SetProp(Integer Prop, const Variant& Value);
    virtual bool GetProp(Integer Prop, Variant& Value);
    virtual bool IsCaseSensitive() { return true; }

    void Prepare() override;
    void UnPrepare() override;
    TClass GetFieldDescType() override { return TCRFieldDesc::StaticClass(); }
    void GetNextRecord(void* recBuf) override;
    void GetPriorRecord(void* recBuf) override;
    // The end of a result still being fetched is its last row: the rest is fetched first.
    void SetToEnd() override;
    void FilterUpdated() override;
    void InitSortColumn(TSortColumn* column) override;
    void SortItems() override;

    // Drops the current record from the record set without telling the server (a record the
    // server no longer has, or one that left the current master).
    using TMemData::RemoveRecord;
    // The driver's command, created on first use.
    TCRCommand* GetCommand();
    TCommandType CommandType() const { return FCommandType; }
    void SetCommandType(TCommandType Value) { FCommandType = Value; }
    TCRTablesInfo* TablesInfo();
    TObject* Component() { return GetCommand()->Component(); }
    void SetComponent(TObject* Value) { GetCommand()->SetComponent(Value); }
    bool UniDirectional() const { return FUniDirectional; }
    Integer FetchRowsCount() const { return FFetchRows; }
    bool FetchAllRows() const { return FFetchAll; }
    bool LongStrings() const { return FLongStrings; }
    bool FlatBuffers() const { return FFlatBuffers; }
    bool WaitForFetchBreak() const { return FWaitForFetchBreak; }

    TBoolProc AfterExecFetch;
    TBoolProc AfterFetchAll;
    TBeforeFetchProc OnBeforeFetch;
    TAfterFetchProc OnAfterFetch;
    TDataChangeProc OnDataChanged;

protected:
    void InternalPrepare() override;
    void InternalUnPrepare() override;
    void InternalOpen(bool disableInitFields = false) override;
    bool GetConvertEOL() override;
    // Whether the command may still deliver rows.
    bool CommandStillFetching();

    std::unique_ptr<TCRCommand, TFreeDeleter> FCommand;
    bool FUniDirectional = false;
    Integer FFetchRows = 0;
    bool FFetchAll = false;
    bool FLockFetchAll = false;
    bool FLongStrings = true;
    bool FFlatBuffers = true;
    bool FExtendedFieldsInfo = false;
    bool FDefaultValues = false;
    bool FFieldsOrigin = false;
    bool FWaitForFetchBreak = false;
    TCommandType FCommandType = ctUnknown;
    std::unique_ptr<TCRTablesInfo> FTablesInfo;
    // The line-end setting of the last connection given, for the rows read without one.
    bool FConvertEOLOfConnection = false;

private:
    // Cuts the links of a freshly fetched block from the items before and after it.
    void IsolateBlock(PItemHeader first, PItemHeader last);
    // The item next to (or before) one held before a fetch, when that one is still held.
    PItemHeader KeptNeighbour(PItemHeader item, Cardinal serial, bool before);
};

// --- Metadata -----------------------------------------------------------------------------------

// Appends rows to a record cache through one record buffer.
class TDataHelper : public TObject {
    QV_CLASS(TDataHelper, TObject)

    explicit TDataHelper(TData* Data) : FData(Data) {}
    ~TDataHelper() override;

    void AllocBuffer();
    void InitRecord();
    void SetFieldValue(Integer FieldNo, const Variant& Value);
    Variant GetFieldValue(Integer FieldNo);
    void AppendRecord();
    bool NextRecord();
    // Gives the buffer and the values it owns back; done before the cache's layout changes.
    void FreeBuffer();
    void* RecBuf() const { return FRecBuf; }

private:
    void FreeOwnedValues();
    TData* FData;
    void* FRecBuf = nullptr;
    bool FOwnsValues = false;
};

class TCRMetaData : public TObject {
    QV_CLASS(TCRMetaData, TObject)

    TCRMetaData();
    ~TCRMetaData() override;

    virtual TCRRecordSet* CreateRecordSet() = 0;
    virtual TData* GetMetaDataByKind(const String& MetaDataKind, TStrings* Restrictions);
    virtual void CreateMetaDataKindsFields();
    virtual void FillMetaDataKindNames(TStrings* List);
    virtual TData* GetMetaDataKinds();
    virtual void CreateRestrictionsFields();
    virtual void FillRestrictionNames(TStrings* List, const String& MetaDataKind);
    virtual TData* GetRestrictions(TStrings* Restrictions);
    virtual void CreateTablesFields();
    virtual TData* GetTables(TStrings* Restrictions) = 0;
    virtual void CreateColumnsFields();
    virtual TData* GetColumns(TStrings* Restrictions) = 0;
    virtual void CreateProceduresFields();
    virtual TData* GetProcedures(TStrings* Restrictions) = 0;
    virtual void CreateProcedureParametersFields();
    virtual TData* GetProcedureParameters(TStrings* Restrictions) = 0;
    virtual void CreateIndexesFields();
    virtual TData* GetIndexes(TStrings* Restrictions) = 0;
    virtual void CreateIndexColumnsFields();
    virtual TData* GetIndexColumns(TStrings* Restrictions) = 0;
    virtual void CreateConstraintsFields();
    virtual TData* GetConstraints(TStrings* Restrictions) = 0;
    // "Unsupported metadata kind" here.
    virtual TData* GetDatabases(TStrings* Restrictions);
    virtual void CreateDatabasesFields();
    virtual TData* GetDataTypes(TStrings* Restrictions);
    virtual TData* GetUsers(TStrings* Restrictions);
    virtual TData* GetRoles(TStrings* Restrictions);
    virtual TData* GetUserDefinedTypes(TStrings* Restrictions);
    virtual TData* GetPackages(TStrings* Restrictions);
    virtual TData* GetMetaData(TCRConnection* Connection, TCRTransaction* Transaction,
                               const String& MetaDataKind, TStrings* Restrictions);

    void GetMetaDataKindsList(TStrings* List);
    void GetRestrictionsList(TStrings* List, const String& MetaDataKind);

    // Flags[i] is true when Names[i] is named in the comma-separated Value (all when empty).
    static void MatchNamesList(const String& Value, const std::vector<String>& Names, std::vector<bool>& Flags);
    // Appends "Column = 'value'" (or "Column IS NULL") to Where, joined by " AND ".
    void AppendRestrictionCondition(String& Where, const String& ColumnName, bool AddIfEmpty,
                                    const String& Value);

    TMemData* MemData() const { return FMemData.get(); }
    // The catalogue record set of the driver, created on first use.
    TCRRecordSet* RecordSet();
    const String& Operator() const { return FOperator; }
    void SetOperator(const String& Value) { FOperator = Value; }

protected:
    // A plain descriptor for an answer column; sizes follow the record layout of the type.
    void AddField(const String& Name, Word DataType, Integer Length = 0);
    // Closes the answer and empties its descriptors before a kind's columns are added.
    void ResetFields();
    // Opens the answer after its columns are laid out.
    void OpenAnswer();

    std::unique_ptr<TMemData> FMemData;
    std::unique_ptr<TDataHelper> FMemDataHelper;
    std::unique_ptr<TCRRecordSet, TFreeDeleter> FRecordSet;
    std::unique_ptr<TDataHelper> FRecordSetHelper;
    String FOperator = u"=";
};
