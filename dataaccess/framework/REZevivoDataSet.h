#pragma once
// Dataset component: an SQL dataset over a driver record set. It owns a command component that
// holds the SQL text, the parameters and the macros, counts its uses of the connection (so a
// connection in disconnected mode is open only while a statement or an unfinished fetch needs
// it), repeats an open or an execute after a reconnect, and follows a master dataset either
// through parameters named after master fields or through MasterFields/DetailFields.

#include "dataaccess/core/MemDS.h"
#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoMacros.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoService.h"
#include "platform/db/DB.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class TCustomDAConnection;
class TCustomDAUpdateSQL;
class TDATransaction;
class TWin32Timer;

enum TLockMode { lmNone, lmPessimistic, lmOptimistic };
// What a statement trace reports: a prepare, an unprepare or an execution.
enum TDATraceKind { tkPrepare, tkUnprepare, tkExecute };
enum TRefreshOption { roAfterInsert, roAfterUpdate, roBeforeEdit };
using TRefreshOptions = TSet<TRefreshOption, 8>;

using TBeforeFetchEvent = std::function<void(TCustomDADataSet* DataSet, bool& Cancel)>;
using TAfterFetchEvent = std::function<void(TCustomDADataSet* DataSet)>;
using TUpdateExecuteEvent = std::function<void(TDataSet* Sender, TStatementTypes StatementTypes, TParams* Params)>;

class TDADataSetOptions : public TPersistent {
    QV_CLASS(TDADataSetOptions, TPersistent)

    explicit TDADataSetOptions(TCustomDADataSet* Owner) : FOwner(Owner) {}

    bool SetFieldsReadOnly() const { return FSetFieldsReadOnly; }
    void SetSetFieldsReadOnly(bool Value) { FSetFieldsReadOnly = Value; }
    bool RequiredFields() const { return FRequiredFields; }
    void SetRequiredFields(bool Value);
    bool StrictUpdate() const { return FStrictUpdate; }
    void SetStrictUpdate(bool Value) { FStrictUpdate = Value; }
    bool NumberRange() const { return FNumberRange; }
    void SetNumberRange(bool Value);
    bool QueryRecCount() const { return FQueryRecCount; }
    void SetQueryRecCount(bool Value) { FQueryRecCount = Value; }
    bool AutoPrepare() const { return FAutoPrepare; }
    void SetAutoPrepare(bool Value);
    bool ReturnParams() const { return FReturnParams; }
    void SetReturnParams(bool Value) { FReturnParams = Value; }
    bool TrimFixedChar() const { return FTrimFixedChar; }
    void SetTrimFixedChar(bool Value);
    bool TrimVarChar() const { return FTrimVarChar; }
    void SetTrimVarChar(bool Value);
    bool LongStrings() const { return FLongStrings; }
    void SetLongStrings(bool Value);
    bool RemoveOnRefresh() const { return FRemoveOnRefresh; }
    void SetRemoveOnRefresh(bool Value) { FRemoveOnRefresh = Value; }
    bool FlatBuffers() const { return FFlatBuffers; }
    void SetFlatBuffers(bool Value);
    bool QuoteNames() const { return FQuoteNames; }
    void SetQuoteNames(bool Value);
    // Milliseconds between the last master move and the detail refresh; 0: at once.
    Integer DetailDelay() const { return FDetailDelay; }
    void SetDetailDelay(Integer Value);
    TCompressBlobMode CompressBlobMode() const { return FCompressBlobMode; }
    void SetCompressBlobMode(TCompressBlobMode Value);
    bool FullRefresh() const { return FFullRefresh; }
    void SetFullRefresh(bool Value) { FFullRefresh = Value; }
    // Master/detail by field lists filtered locally instead of by a WHERE condition.
    bool LocalMasterDetail() const { return FLocalMasterDetail; }
    void SetLocalMasterDetail(bool Value);
    bool FieldsOrigin() const { return FFieldsOrigin; }
    void SetFieldsOrigin(bool Value);
    bool DefaultValues() const { return FDefaultValues; }
    void SetDefaultValues(bool Value);
    bool ExtendedFieldsInfo() const { return FExtendedFieldsInfo; }
    void SetExtendedFieldsInfo(bool Value);
    Integer UpdateBatchSize() const { return FUpdateBatchSize; }
    void SetUpdateBatchSize(Integer Value) { FUpdateBatchSize = Value; }
    bool UpdateAllFields() const { return FUpdateAllFields; }
    void SetUpdateAllFields(bool Value) { FUpdateAllFields = Value; }
    bool PrepareUpdateSQL() const { return FPrepareUpdateSQL; }
    void SetPrepareUpdateSQL(bool Value) { FPrepareUpdateSQL = Value; }
    bool EnableBCD() const { return FEnableBCD; }
    void SetEnableBCD(bool Value);
    bool EnableFMTBCD() const { return FEnableFMTBCD; }
    void SetEnableFMTBCD(bool Value);
    // Calculated and lookup fields worked out once per row and kept with it: the dataset's own
    // flag (kept here only while the options have no dataset).
    bool CacheCalcFields() const;
    void SetCacheCalcFields(bool Value);
    TCustomDADataSet* Owner() const { return FOwner; }

    void Assign(TPersistent* Source) override;

protected:
    // The owner's inactive check; false (value left alone) when it refuses.
    bool OwnerInactive();

    TCustomDADataSet* FOwner;
    bool FSetFieldsReadOnly = true;
    bool FRequiredFields = true;
    bool FStrictUpdate = true;
    bool FNumberRange = false;
    bool FQueryRecCount = false;
    bool FAutoPrepare = false;
    bool FReturnParams = false;
    bool FTrimFixedChar = true;
    bool FTrimVarChar = false;
    bool FLongStrings = true;
    bool FRemoveOnRefresh = true;
    bool FFlatBuffers = false;
    bool FQuoteNames = false;
    Integer FDetailDelay = 0;
    TCompressBlobMode FCompressBlobMode = MemData::cbNone;
    bool FFullRefresh = false;
    bool FLocalMasterDetail = false;
    bool FFieldsOrigin = false;
    bool FDefaultValues = false;
    bool FExtendedFieldsInfo = false;
    Integer FUpdateBatchSize = 1;
    bool FUpdateAllFields = false;
    bool FPrepareUpdateSQL = false;
    bool FEnableBCD = false;
    bool FEnableFMTBCD = false;
    bool FCacheCalcFields = false;
};

// One local master/detail pair: the detail field and the master's value to match.
struct TQuickOpenInfo {
    bool OldActive = false;
    bool OldDebug = false;
    bool OldFetchAll = false;
    Integer OldFetchRows = 0;
};

struct TLocalMDLink {
    Integer DetailFieldNo = 0;
    bool IsNull = true;
    Variant Value;
};

class TCustomDADataSet : public TMemDataSet, public IDADetailDataSet, public IMacrosOwner {
    QV_CLASS(TCustomDADataSet, TMemDataSet)

    explicit TCustomDADataSet(TComponent* Owner);
    ~TCustomDADataSet() override;

    // --- overridable parts ---
    virtual TCustomDASQL* CreateCommand();
    virtual TDADataSetOptions* CreateOptions();
    virtual TCustomDAConnection* UsedConnection() { return FConnection; }
    virtual TDATransaction* UsedTransaction();
    virtual TDATransaction* UsedUpdateTransaction();
    void CheckConnection() { BeginConnection(false); }
    // Takes the connection (counted with UseConnectCount) and its transaction for one use.
    // EDatabaseError "Connection is not defined", "Transaction not assigned".
    virtual void BeginConnection(bool UseConnectCount = true);
    virtual void EndConnection();
    // Ends the use like EndConnection, and raises a lost connection that the release met, unless
    // the use ends in an earlier error (AfterError), which the caller tells.
    void EndConnectionTellingLoss(bool AfterError = false);
    // Ends the use like EndConnection, and answers the lost connection the release met.
    std::exception_ptr EndConnectionFindingLoss();
    // The loss a release met, to be told now; nil while a post, cancel, delete or cached apply
    // runs, which keeps it for its end.
    std::exception_ptr LossToTellNow(std::exception_ptr Lost);
    // The counted connect a new record takes where its driver needs the session while the
    // record is entered: taken once per record, given back once as the record is posted or
    // cancelled, or dropped by the dataset's close.
    void HoldConnectionForNewRecord();
    virtual void DisconnectData(bool NeedClose);
    virtual void ConnectChange(TObject* Sender, bool Connecting);
    virtual void BeforeOpenCursor(bool InfoQuery) { (void)InfoQuery; }
    virtual void AfterOpenCursor(bool InfoQuery) { (void)InfoQuery; }
    virtual void ExecuteIRecordSet();
    virtual bool ReadIsQuery();
    TClass GetDataSetServiceClass() override { return TDADataSetService::StaticClass(); }
    TDADataSetService* DADataSetService() { return static_cast<TDADataSetService*>(DataSetService()); }

    // --- preparing, opening and executing ---
    void Prepare() override;
    void UnPrepare() override;
    virtual void Execute();
    void ExecSQL() { Execute(); }
    bool Executing();
    bool Fetching();
    bool FetchingAll();
    virtual bool Fetched();
    void SetActive(bool Value) override;
    void Loaded() override;
    // The command's "ParamData", "MacroData", "CommandStoredProcName" and "StoredProcIsQuery".
    void DefineProperties(TFiler* Filer) override;
    Integer RecordCount() override;
    void Resync(TResyncMode Mode) override;

    // Opens the dataset cheaply (one row, no trace) to learn its fields; a failure puts the
    // settings back and is swallowed. Restore puts them back, with RestoreActive also the
    // open state.
    void QuickOpen(TQuickOpenInfo& Info, bool Refresh = false);
    void Restore(const TQuickOpenInfo& Info, bool RestoreActive = true);
    // The driver command's cursor; setting another one reopens the dataset over it.
    TCRCursor* GetCursor() { return FICommand ? FICommand->GetCursor() : nullptr; }
    void SetCursor(TCRCursor* Value);

    // --- provider support ---
    // The statement's '?' placeholders (not those in literals or comments) become :1, :2, ...
    // and take AParams in order; with ResultSet a new dataset of this class is handed back.
    // Answers RowsAffected.
    Integer ProviderExecuteStatement(const String& ASQL, TParams* AParams, TDataSet** ResultSet = nullptr) override;
    bool ProviderInTransaction() override;
    void ProviderStartTransaction() override;
    void ProviderEndTransaction(bool Commit) override;
    void ProviderExecute() override { Execute(); }
    TParams* ProviderGetParams() override { return Params(); }
    void ProviderSetParams(TParams* AParams) override;
    void ProviderSetCommandText(const String& CommandText) override;
    String ProviderGetQuoteChar() override { return u"\""; }
    bool ProviderIsSQLBased() override { return true; }
    bool ProviderIsSQLSupported() override { return true; }
    void ProviderReset() override;

    // Switching the filter on an open dataset stays on the record with the same key.
    void SetFiltered(bool Value) override;

    // Cached updates applied inside the update transaction, repeated after a reconnect. A loss
    // met by the logoff after a record's statement is told once every record was applied: the
    // record the server stored counts as applied, and an apply repeated stores nothing twice.
    using TMemDataSet::ApplyUpdates;
    void ApplyUpdates(TUpdateRecKinds UpdateRecKinds) override;

    // --- editing, refresh and locking ---
    // Re-reads the current record; one the server no longer has is removed (RemoveOnRefresh).
    void RefreshRecord();
    // Locks the current record on the server, or releases the lock.
    void Lock();
    void UnLock();
    // Re-reads the records changed on the server since they were fetched (and, with
    // CheckDeleted, drops those deleted there).
    void RefreshChangedRecords(bool CheckDeleted = false);
    bool ProviderUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta) override;
    TLockMode LockMode() const { return FLockMode; }
    void SetLockMode(TLockMode Value) { FLockMode = Value; }
    bool DMLRefresh() const { return FDMLRefresh; }
    void SetDMLRefresh(bool Value) { FDMLRefresh = Value; }
    const String& UpdatingTable() const { return FUpdatingTable; }
    void SetUpdatingTable(const String& Value);
    TCustomDAUpdateSQL* UpdateObject() const { return FUpdateObject; }
    // Takes the update-SQL component from any other dataset that used it.
    void SetUpdateObject(TCustomDAUpdateSQL* Value);
    // The user's statement text of a kind (insert, update, delete, lock, refresh).
    TStrings* UpdateSQL(TStatementType StatementType) const;
    void SetUpdateSQL(TStatementType StatementType, TStrings* Value);
    TStrings* SQLInsert() const { return UpdateSQL(stInsert); }
    TStrings* SQLUpdate() const { return UpdateSQL(stUpdate); }
    TStrings* SQLDelete() const { return UpdateSQL(stDelete); }
    TStrings* SQLLock() const { return UpdateSQL(stLock); }
    TStrings* SQLRefresh() const { return UpdateSQL(stRefresh); }
    void SetSQLInsert(TStrings* Value) { SetUpdateSQL(stInsert, Value); }
    void SetSQLUpdate(TStrings* Value) { SetUpdateSQL(stUpdate, Value); }
    void SetSQLDelete(TStrings* Value) { SetUpdateSQL(stDelete, Value); }
    void SetSQLLock(TStrings* Value) { SetUpdateSQL(stLock, Value); }
    void SetSQLRefresh(TStrings* Value) { SetUpdateSQL(stRefresh, Value); }
    const TUpdateExecuteEvent& BeforeUpdateExecute() const { return FBeforeUpdateExecute; }
    void SetBeforeUpdateExecute(TUpdateExecuteEvent Value) { FBeforeUpdateExecute = std::move(Value); }
    const TUpdateExecuteEvent& AfterUpdateExecute() const { return FAfterUpdateExecute; }
    void SetAfterUpdateExecute(TUpdateExecuteEvent Value) { FAfterUpdateExecute = std::move(Value); }
    // A field's value (old or new) into an update parameter.
    virtual void AssignFieldValueToParam(TField* Field, TDAParam* Param, bool Old);
    // Whether a statement runs without SQL of its own (a stored-procedure dataset).
    virtual bool ProvidesStatementWithoutSQL() { return false; }
    TDADataSetUpdater* Updater() { return DADataSetService()->Updater(); }
    // The record buffers the updater reads: old values and new values of the record at work.
    TRecordBuffer OldValuesBuffer();
    TRecordBuffer NewValuesBuffer();
    bool InDeferredPost() const { return FInDeferredPost; }
    // A loss met by a logoff inside the post, cancel or delete (the new record's, or the
    // update statement's) is told once the step has finished: told from inside, it would leave
    // a record that was stored still entered, or one the server deleted still shown, and the
    // step repeated would store it again or find nothing to delete.
    void Post() override;
    void Cancel() override;
    void Delete() override;
    String OldTableName() const { return FOldTableName; }
    const String& OldKeyFields() const { return FOldKeyFields; }
    void SetOldKeyFields(const String& Value) { FOldKeyFields = Value; }
    String ProviderGetTableName() override;
    String ProviderGetKeyFields() override;
    // The shared object of an object-type field in the current record; nil without a record.
    // "Field %s not found" without a record set, EDatabaseError "Field is not BLOB" for a field
    // whose values are not objects.
    TSharedObject* GetFieldObject(const String& FieldName);
    // Text of memo fields is held with the server's line feeds; on a connection with ConvertEOL
    // a stream that reads it sees CR LF line ends.
    TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
    // Another framework dataset receives the connection, transactions, master link, SQL and
    // update statements, filter, macros, parameters and settings.
    void Assign(TPersistent* Source) override;
    bool LockDebug() const { return FLockDebug; }
    void SetLockDebug(bool Value) { FLockDebug = Value; }

    // --- keys ---
    const String& KeyFields() const { return FKeyFields; }
    void SetKeyFields(const String& Value);
    // Locates the record with these key values (fewer values than keys: the rest Unassigned).
    // EDatabaseError "Key fields required to call FindKey or FindNearest" without key fields,
    // "Invalid value for field '%s'" (the constant's index) for a value of another kind.
    bool FindKey(std::span<const TVarRec> KeyValues);
    void FindNearest(std::span<const TVarRec> KeyValues);
    // Moves to the record DataSet stands on, found by its key fields; First when not found.
    void GotoCurrent(TCustomDADataSet* DataSet);
    // The key fields of the current record and their values (Unassigned without a record):
    // the key, else every data field a condition can compare.
    void GetCurrentKeys(std::vector<TFieldDesc*>& KeyFieldDescs, Variant& Values);

    // --- properties ---
    TCustomDAConnection* Connection() const { return FConnection; }
    void SetConnection(TCustomDAConnection* Value);
    TDATransaction* Transaction() const { return FTransaction; }
    void SetTransaction(TDATransaction* Value);
    TDATransaction* UpdateTransaction() const { return FUpdateTransaction; }
    void SetUpdateTransaction(TDATransaction* Value);
    TStrings* SQL() const { return FCommand->SQL(); }
    void SetSQL(TStrings* Value) { FCommand->SetSQL(Value); }
    TDAParams* Params() const { return FCommand->Params(); }
    void SetParams(TDAParams* Value);
    Integer ParamCount() const { return Params()->Count(); }
    bool ParamCheck() const { return FCommand->ParamCheck(); }
    void SetParamCheck(bool Value) { FCommand->SetParamCheck(Value); }
    TMacros* Macros() const { return FCommand->Macros(); }
    Integer MacroCount() const { return Macros()->Count(); }
    TDAParam* FindParam(const String& Name) const { return Params()->FindParam(Name); }
    TDAParam* ParamByName(const String& Name) const { return Params()->ParamByName(Name); }
    TMacro* FindMacro(const String& Name) const { return Macros()->FindMacro(Name); }
    TMacro* MacroByName(const String& Name) const { return Macros()->MacroByName(Name); }
    Integer FetchRows() const { return FFetchRows; }
    // EDatabaseError "FetchRows must be 1..10000"; the dataset must be inactive.
    void SetFetchRows(Integer Value);
    bool FetchAll() const { return FFetchAll; }
    void SetFetchAll(bool Value);
    bool UniDirectional() const { return FUniDirectional; }
    void SetUniDirectional(bool Value);
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool Debug() const { return FDebug; }
    void SetDebug(bool Value) { FDebug = Value; }
    bool Disconnected() const { return FDisconnected; }
    void SetDisconnected(bool Value) { FDisconnected = Value; }
    bool NonBlocking() const { return FNonBlocking; }
    // Whether the driver runs the statement and its fetches on a worker: the open and the
    // execute then show the cursor slot's non-blocking cursor instead of the start-wait hook.
    void SetNonBlocking(bool Value) { FNonBlocking = Value; }
    TDADataSetOptions* Options() const { return FOptions.get(); }
    void SetOptions(TDADataSetOptions* Value) { FOptions->Assign(Value); }
    TRefreshOptions RefreshOptions() const { return FRefreshOptions; }
    void SetRefreshOptions(TRefreshOptions Value) { FRefreshOptions = Value; }
    const String& FilterSQL() const { return FFilterSQL; }
    // A condition added to the final SQL's WHERE; a change reopens an open dataset, and a
    // condition the server rejects is taken back before the error propagates.
    void SetFilterSQL(const String& Value);
    Integer RowsAffected() const { return FRowsAffected; }
    Int64 LastInsertId() const { return FLastInsertId; }
    bool IsQuery() { return ReadIsQuery(); }
    String BaseSQL();
    String FinalSQL() { return ReadFinalSQL(); }
    // The call of a stored procedure as the SQL text, through the command component.
    void BuildProcCall(const String& Name, bool NeedDescribe = true, bool IsQuery = false) {
        FCommand->InternalCreateProcCall(Name, NeedDescribe, IsQuery);
    }
    TCustomDASQL* Command() const { return FCommand.get(); }
    TCRRecordSet* IRecordSet() const { return FIRecordSet; }
    TCRCommand* ICommand() const { return FICommand; }

    // Data type and descriptor of a column by name; "Field %s not found" without a record set.
    Word GetDataType(const String& FieldName);
    TFieldDesc* GetFieldDesc(const String& FieldName);
    // Descriptor n-1 of the record set; nil below 1, beyond the fields or without a record set.
    TFieldDesc* GetFieldDesc(Integer FieldNo);
    TFieldDesc* GetFieldDesc(TField* Field) override { return TMemDataSet::GetFieldDesc(Field); }
    // The field whose number is the descriptor's; nil when none.
    TField* GetField(TFieldDesc* FieldDesc);
    Integer GetFieldPrecision(const String& FieldName);
    Integer GetFieldScale(const String& FieldName);

    // --- events ---
    const TDataSetNotifyEvent& BeforeExecute() const { return FBeforeExecute; }
    void SetBeforeExecute(TDataSetNotifyEvent Value) { FBeforeExecute = std::move(Value); }
    const TAfterExecuteEvent& AfterExecute() const { return FAfterExecute; }
    void SetAfterExecute(TAfterExecuteEvent Value) { FAfterExecute = std::move(Value); }
    const TBeforeFetchEvent& BeforeFetch() const { return FBeforeFetch; }
    void SetBeforeFetch(TBeforeFetchEvent Value) { FBeforeFetch = std::move(Value); }
    const TAfterFetchEvent& AfterFetch() const { return FAfterFetch; }
    void SetAfterFetch(TAfterFetchEvent Value) { FAfterFetch = std::move(Value); }

    // --- master/detail ---
    TDataSource* MasterSource() const;
    // EDatabaseError "Circular datalinks are not allowed" for a source that leads back here.
    void SetMasterSource(TDataSource* Value);
    const String& MasterFields() const { return FMasterFields; }
    void SetMasterFields(const String& Value);
    const String& DetailFields() const { return FDetailFields; }
    void SetDetailFields(const String& Value);
    TDataSource* DataSource() override { return MasterSource(); }
    void GetDetailLinkFields(std::vector<TField*>& MasterFields, std::vector<TField*>& DetailFields) override;
    // The master's values go to the parameters (or, locally, to the links); true when one changed.
    virtual bool SetMasterParams(TDAParams* Params);
    void MasterChanged() override;
    // Re-reads the detail for the present master record (the delay timer's handler too).
    void RefreshDetail(TObject* Sender = nullptr);
    TWin32Timer* DetailRefreshTimer() const { return FDetailRefreshTimer; }
    // Called by the options when DetailDelay changes.
    void SetDetailDelay(Integer Value);
    const std::vector<TLocalMDLink>& LocalMDLinks() const { return FLocalMDLinks; }

    // IMacrosOwner: the dataset's text and its reaction to a changed macro.
    bool MacrosOwnerIsOpenDataSet() override { return Active(); }
    String MacrosOwnerSQLText() override;
    void MacrosChanged() override;

    // Called by the command when its text changes.
    void SQLChanged();
    // Called by the options.
    void SetLocalMasterDetailFilter(bool Value);
    void DriverProp(Integer Prop, const Variant& Value);
    void CommandProp(Integer Prop, const Variant& Value);

    // Clause builders; empty here, a driver's dataset writes them.
    virtual String ExtractFromClause(const String& SQL) { return EmptyClause(SQL); }
    virtual String BuildSQLWithWhere(const String& SQL, const String& Condition) { return EmptyClause(SQL, Condition); }
    virtual String BuildSQLWithoutWhere(const String& SQL) { return EmptyClause(SQL); }
    virtual String ExtractWhereClause(const String& SQL) { return EmptyClause(SQL); }
    virtual String BuildSQLWithOrderBy(const String& SQL, const String& Fields) { return EmptyClause(SQL, Fields); }
    virtual String ExtractOrderByClause(const String& SQL) { return EmptyClause(SQL); }
    // Whether the statement's rows are those its FROM list and WHERE condition give; read with
    // the plain SQL lexer here, with the driver's lexer in a driver's dataset.
    virtual bool RowsComeFromFromAndWhere(const String& SQL);
    // Called before each clause operation.
    virtual void PrepareSQLEdit() {}

    // --- clause operations on SQL; the text before the first change is kept as BaseSQL ---
    void AddWhere(const String& Condition);
    void DeleteWhere();
    // ";" in Fields stands for ",".
    void SetOrderBy(const String& Fields);
    String GetOrderBy();
    void SaveSQL() { FBaseSQL = SQL()->Text(); }
    void RestoreSQL();
    bool SQLSaved() const { return !FBaseSQL.empty(); }

    // The ORDER BY as an index: the items that name fields or give 1-based column numbers,
    // joined with ";", and those followed by DESC; nothing without an ORDER BY.
    struct TOrderIndex {
        String Fields;
        String DescFields;
    };
    bool GetDefaultOrderIndex(TOrderIndex& Index);

protected:
    // --- steps of the dataset base and the host ---
    void InternalEdit() override;
    void InternalInsert() override;
    void InternalDelete() override;
    void InternalCancel() override;
    void InternalPost() override;
    bool GetCanModify() override;
    // The first scroll after a fetch that BeforeFetch cancelled resynchronises once.
    void DoAfterScroll() override;
    // A 64-bit integer data field takes an old or new value as a 64-bit integer, never through
    // a floating-point conversion; other kinds of such fields are left alone.
    void SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value) override;
    void DoAfterOpen() override;
    void OpenCursor(bool InfoQuery = false) override;
    void InternalOpen() override;
    // Re-executes inside a failover bracket and stays on the record with the same key.
    void InternalRefresh() override;
    void CloseCursor() override;
    void DoOnNewRecord() override;
    // A new detail record takes its master's values into its linked fields.
    void CopyMasterValuesToNewRecord();
    // Literal defaults set directly; the other expressions fetched with one server query.
    void ApplyDefaultExpressions() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    virtual String ReadFinalSQL();
    virtual void DoBeforeExecute();
    virtual void DoAfterExecute(bool Result);
    virtual void DoBeforeFetch(bool& Cancel);
    virtual void DoAfterFetch();
    // Rows a worker brought, or values its end step filled in, reach the data-aware controls
    // only when they read the window again: the record set's callbacks show them at once.
    virtual void DoAfterWorkerFetch(bool Result);
    // The end of a non-blocking execute-and-fetch, on the user-interface thread: the wait the
    // open showed ends, the controls it disabled come back, and a failed one closes the
    // dataset; AfterExecute tells how it went.
    virtual void DoAfterExecuteFetch(bool Result);
    virtual void DoDataChanged();
    // The record set of the connection's class, or nil without a connection.
    virtual TCRRecordSet* CreateIRecordSet();
    virtual void SetIRecordSet(TCRRecordSet* Value);
    void CheckIRecordSet();
    void FreeIRecordSet();
    // A driver's dataset puts its own command and options in place from its constructor, where
    // the base constructor could not reach the driver's factories.
    void RecreateCommandAndOptions();
    // The final text goes to the driver command before prepare and execute.
    void SendSQLToDriver();
    // Trace of the statement to the connection's monitor (nothing while FLockDebug).
    void TraceSQL(TDATraceKind Kind, bool BeforeEvent, Integer& MessageID, const String& Caption = String());
    bool CanTrace();
    void ChangeConnection(TCustomDAConnection* Value);

private:
    friend class TDADataSetOptions;
    friend class TDADataSetUpdater;
    friend class TDADataSetService;
    friend class TREZevivoUtils;
    void CheckUpdateLists();
    // Removes a posted detail record that no longer belongs to the current master.
    void DropDetailOfOtherMaster();
    void OpenCursorWithRetry(bool InfoQuery);
    void ExecuteOnce();
    void TakeMasterParams();
    void LocalFilterUpdated();
    bool LocalMDFilter(void* RecBuf);
    // A local master/detail link judges each row against the master and the link values its
    // moves set.
    bool VerdictsReadOtherDataSets() override;
    // Whether a field-list master/detail link is in force (source and both lists set).
    bool HasFieldListLink() const;
    void ApplyMasterDetailChange(const std::function<void()>& Change);
    static String EmptyClause(const String& SQL, const String& Arg = String()) {
        (void)SQL;
        (void)Arg;
        return String();
    }
    // Puts a rewritten text into SQL when it differs, saving the first text as BaseSQL.
    void ReplaceSQL(const String& Text);
    // AfterError: as EndConnectionTellingLoss.
    void ReleaseFetchConnection(bool AfterError = false);
    // Gives back the new record's counted connect, answering the lost connection its logoff met.
    std::exception_ptr ReleaseNewRecordConnection();
    // Gives it back for a record that ends in an error, which is the one told.
    void DropNewRecordConnection();
    // A lock holds a counted connect from the step that takes it until the lock ends: in
    // disconnected mode the session would otherwise log off under the lock, which ends it, and
    // a pooled one would go back to its pool holding it. Lock takes one that lasts until
    // UnLock, the post or cancel of the record's edit, a delete or the close; an edit (a
    // pessimistic one locks) holds the one its updater asked for until the record leaves the
    // edit; a pessimistic delete runs its lock and its statement inside one.
    void HoldConnectionForLock();
    // Each gives its connect back once, answering the lost connection its logoff met.
    std::exception_ptr ReleaseLockConnection();
    std::exception_ptr ReleaseRecordConnection();
    // The close ends a lock, and the lock of an edit, still holding their connects.
    std::exception_ptr EndLocksWithRows();
    static void TellLoss(const std::exception_ptr& Lost) {
        if (Lost) std::rethrow_exception(Lost);
    }
    // Runs a host step that ends the record being edited or entered, deletes one or applies
    // the cached updates, then tells the loss a logoff inside it met.
    void EndRecordTellingLoss(const std::function<void()>& Step);
    // ApplyUpdates inside the update transaction, repeated after a reconnect.
    void ApplyUpdatesInTransaction(TUpdateRecKinds UpdateRecKinds);
    // The wait a non-blocking open shows: the controls disabled until its worker's end, then
    // the stop-wait hook and the controls back.
    void DisableControlsForWorker();
    void EndWorkerWait();
    void ReleaseExecuteConnection(bool AfterError = false);
    // Re-executes and refetches, holding the connection while rows remain to fetch.
    void Refetch();
    void StopDetailTimer();

    TCustomDAConnection* FConnection = nullptr;
    TDATransaction* FTransaction = nullptr;
    TDATransaction* FUpdateTransaction = nullptr;
    Integer FFetchRows = 25;
    std::unique_ptr<TDADetailDataLink> FDataLink;
    bool FDebug = false;
    bool FReadOnly = false;
    bool FUniDirectional = false;
    bool FAutoCommit = true;
    TRefreshOptions FRefreshOptions;
    std::unique_ptr<TDADataSetOptions> FOptions;
    String FBaseSQL;
    TWin32Timer* FDetailRefreshTimer = nullptr;
    std::vector<TLocalMDLink> FLocalMDLinks;
    bool FDisconnected = false;
    TDataSetNotifyEvent FBeforeExecute;
    TAfterExecuteEvent FAfterExecute;
    TBeforeFetchEvent FBeforeFetch;
    TAfterFetchEvent FAfterFetch;
    Integer FRowsAffected = -1;
    TCRRecordSet* FIRecordSet = nullptr;
    TCRCommand* FICommand = nullptr;
    std::unique_ptr<TCustomDASQL> FCommand;
    String FFilterSQL;
    String FKeyFields;
    TLocateExOptions FFindKeyOptions;
    String FMasterFields;
    String FDetailFields;
    bool FDesignCreate = false;
    bool FNonBlocking = false;
    bool FLockDebug = false;
    Integer FRecordCount = 0;
    Int64 FLastInsertId = 0;
    bool FFetchAll = false;
    // Set by the before-fetch step, which a non-blocking fetch runs on its worker, and taken
    // by the next scroll on the user-interface thread.
    std::atomic<bool> FFetchCanceled{false};
    bool FStreamedOpen = false;
    // The counted connect an open holds until its rows are all fetched or it closes.
    bool FFetchConnectionHeld = false;
    // The counted connect the record being entered holds (see HoldConnectionForNewRecord).
    bool FNewRecordConnectionHeld = false;
    // The counted connects of a lock and of the record being edited or entered (see
    // HoldConnectionForLock).
    bool FLockConnectionHeld = false;
    bool FRecordConnectionHeld = false;
    // Up while a post, cancel, delete or cached apply runs: a loss met by a logoff inside it
    // is kept for its end.
    bool FEndingRecord = false;
    std::exception_ptr FLostEndingRecord;
    // The lost connection the last release let go.
    std::exception_ptr FLostInRelease;
    // A non-blocking open disabled the controls until its worker's end.
    bool FControlsDisabledForWorker = false;
    // Up while the cursor closes: a worker stopped by the close ends inside it.
    bool FClosingCursor = false;
    // The refresh reads its window itself once the rows are in again.
    bool FRefetching = false;
    // The counted connect an execution holds until the driver reports it done.
    bool FExecuteConnectionHeld = false;
    // The connection counted this dataset among its clients.
    bool FRegistered = false;
    // An open sent its final text a moment ago: the steps of the same open (prepare, the data's
    // open) find it there without working it out again.
    bool FSQLSentForOpen = false;
    // A connection the dataset found rather than was given (a driver's default session) and
    // registered with: it is told when the dataset goes, and tells the dataset when it goes.
    TCustomDAConnection* FFoundConnection = nullptr;
    void ForgetFoundConnection();
    TLockMode FLockMode = lmNone;
    bool FDMLRefresh = false;
    String FUpdatingTable;
    String FOldTableName;
    String FOldKeyFields;
    TCustomDAUpdateSQL* FUpdateObject = nullptr;
    std::unique_ptr<TStringList> FUpdateSQL[10];
    TUpdateExecuteEvent FBeforeUpdateExecute;
    TUpdateExecuteEvent FAfterUpdateExecute;
};

// Whether a client dataset of the connection withdraws a reconnect after a lost session: one
// that is prepared or open with rows still to fetch (unless the lost operation is a refresh of
// Component itself).
bool DataSetsBlockReconnect(TCustomDAConnection* Connection, TConnLostCause ConnLostCause, TComponent* Component);
// Whether Component's counted disconnects must leave a re-established session open: a command
// component, or a dataset that returns no rows.
bool ComponentCountsConnects(TComponent* Component);
