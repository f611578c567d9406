#pragma once
// Command component: the SQL text with its parameters and macros, run on a connection on its
// own or as the statement of a dataset.

#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/framework/REZevivoMacros.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/StringList.h"

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class TCustomDAConnection;
class TCustomDADataSet;
class TDATransaction;

using TAfterExecuteEvent = std::function<void(TObject* Sender, bool Result)>;

class TCustomDASQL;
// Streams a command's "CommandStoredProcName" (when set) and "StoredProcIsQuery" (when true);
// the command and the dataset owning one call it from DefineProperties.
void DefineCommandStoredProc(TFiler* Filer, TCustomDASQL* Command);

// The command component: the SQL text with its parameters and macros, run on its own or as the
// statement of a dataset. The virtual operations below are listed in slot order; drivers
// override the ones their server needs (the Oracle command: its driver command, parameters,
// data type map, connection, retry, proc-call rebuilding, descriptor writing and result
// parameter).
class TCustomDADataSet;
class TDAMetaData;

// The release of a step's counted use of its component's connection: gives the use back and
// answers the lost connection it met (null when none). Empty when no use was taken.
using TConnectionRelease = std::function<std::exception_ptr()>;
// Takes the use (of a dataset's connection only when Take and there is a dataset: a step that
// needs the connection in some cases only) and answers its release.
TConnectionRelease TakeConnectionUse(TCustomDADataSet* DataSet, bool Take = true);
TConnectionRelease TakeConnectionUse(TCustomDASQL* Command);
TConnectionRelease TakeConnectionUse(TDAMetaData* MetaData);

// Runs Body as a step with the counted use of its component's connection (a dataset's, a
// command's, a metadata read's): taken as the step begins, given back however the step ends,
// and gives back what Body gives. That release may meet the server (in disconnected mode it
// logs off): a lost connection it meets after a step that went through is the step's error,
// raised once the use is given back, or the step would seem done on a session that is gone; a
// failing step keeps its own error, and the release's own error is let go. Whether Body
// failed is all that decides it: a step run inside a handler of the caller's own tells the same.
template <typename B>
std::invoke_result_t<B&> RunWithConnectionRelease(const TConnectionRelease& Release, B&& Body) {
    if (!Release) return Body();
    return ThenClosing(std::forward<B>(Body), [&Release] {
        if (std::exception_ptr lost = Release()) std::rethrow_exception(lost);
    });
}

template <typename B>
std::invoke_result_t<B&> WithConnectionUse(TCustomDADataSet* DataSet, bool Take, B&& Body) {
    return RunWithConnectionRelease(TakeConnectionUse(DataSet, Take), std::forward<B>(Body));
}

template <typename B>
std::invoke_result_t<B&> WithConnectionUse(TCustomDADataSet* DataSet, B&& Body) {
    return RunWithConnectionRelease(TakeConnectionUse(DataSet), std::forward<B>(Body));
}

template <typename B>
std::invoke_result_t<B&> WithConnectionUse(TCustomDASQL* Command, B&& Body) {
    return RunWithConnectionRelease(TakeConnectionUse(Command), std::forward<B>(Body));
}

template <typename B>
std::invoke_result_t<B&> WithConnectionUse(TDAMetaData* MetaData, B&& Body) {
    return RunWithConnectionRelease(TakeConnectionUse(MetaData), std::forward<B>(Body));
}

class TCustomDASQL : public TComponent, public IMacrosOwner {
    QV_CLASS(TCustomDASQL, TComponent)

    explicit TCustomDASQL(TComponent* Owner);
    ~TCustomDASQL() override;

    TCustomDAConnection* Connection() const { return FConnection; }
    void SetConnection(TCustomDAConnection* Value);
    TDATransaction* Transaction() const { return FTransaction; }
    void SetTransaction(TDATransaction* Value);
    bool Prepared();
    void SetPrepared(bool Value);
    void Execute() { Execute(1); }
    void ExecSQL() { Execute(); }
    bool Executing();
    // Pumps the thread's messages (the quit message is kept for the caller's loop) until the
    // execution ends or TimeOut seconds passed (0: no limit); true when it ended.
    bool WaitExecuting(Integer TimeOut = 0);
    Integer RowsAffected();
    Int64 LastInsertId() const { return FLastInsertId; }
    TDAParam* FindParam(const String& Name) const { return FParams->FindParam(Name); }
    TDAParam* ParamByName(const String& Name) const { return FParams->ParamByName(Name); }
    Integer ParamCount() const { return FParams->Count(); }
    TMacro* FindMacro(const String& Name) const { return FMacros->FindMacro(Name); }
    TMacro* MacroByName(const String& Name) const { return FMacros->MacroByName(Name); }
    bool Debug() const { return FDebug; }
    void SetDebug(bool Value) { FDebug = Value; }
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool Value);
    bool LockDebug() const { return FLockDebug; }
    void SetLockDebug(bool Value) { FLockDebug = Value; }
    bool ChangeCursor() const { return FChangeCursor; }
    void SetChangeCursor(bool Value) { FChangeCursor = Value; }
    // Whether the driver runs the statement on a worker: with ChangeCursor, the execute then
    // shows the cursor slot's non-blocking cursor until the driver reports the end.
    bool NonBlocking() const { return FNonBlocking; }
    void SetNonBlocking(bool Value) { FNonBlocking = Value; }
    // Builds the call of a stored procedure as the SQL text (InternalCreateProcCall).
    // EDatabaseError "StoredProcName must be defined" for an empty name.
    void CreateProcCall(const String& Name, bool NeedDescribe = true, bool IsQuery = false) {
        InternalCreateProcCall(Name, NeedDescribe, IsQuery);
    }
    const String& StoredProcName() const { return FStoredProcName; }
    bool StoredProcIsQuery() const { return FStoredProcIsQuery; }
    // The stored settings of a call built before (form streams): the driver command learns
    // whether its text calls a procedure.
    void SetStoredProcName(const String& Value);
    void SetStoredProcIsQuery(bool Value) { FStoredProcIsQuery = Value; }
    const TNotifyEvent& BeforeExecute() const { return FBeforeExecute; }
    void SetBeforeExecute(TNotifyEvent Value) { FBeforeExecute = std::move(Value); }
    const TAfterExecuteEvent& AfterExecute() const { return FAfterExecute; }
    void SetAfterExecute(TAfterExecuteEvent Value) { FAfterExecute = std::move(Value); }

    // The text; a change rescans parameters (when ParamCheck) and macros, and closes and
    // unprepares the dataset the command belongs to.
    TStrings* SQL() const { return FSQL.get(); }
    void SetSQL(TStrings* Value);
    TDAParams* Params() const { return FParams.get(); }
    TMacros* Macros() const { return FMacros.get(); }
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool Value);
    // The text with macros expanded (ReadFinalSQL).
    String FinalSQL() { return ReadFinalSQL(); }
    TCRCommand* ICommand() const { return FICommand; }
    TCustomDADataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TCustomDADataSet* Value) { FDataSet = Value; }
    // The driver command receives the text again before its next use.
    void ResetSQLState() { FSQLSent.clear(); }
    // ParamCheck switched without rescanning (an update command run with the user's values).
    void SetParamCheckQuietly(bool Value) { FParamCheck = Value; }
    // While set, a text change does not rescan macros, or parameters.
    bool LockMacros() const { return FLockMacros; }
    void SetLockMacros(bool Value) { FLockMacros = Value; }
    bool LockScanParams() const { return FLockScanParams; }
    void SetLockScanParams(bool Value) { FLockScanParams = Value; }
    // Hands the final text to the driver command when it changed since it was last sent.
    void SendSQL();
    // After a prepare that left the driver command reporting code 54 (it described the
    // parameters), the parameters follow the descriptors: existing ones are reused by
    // position, missing ones added and surplus ones freed.
    void ApplyDescribedParams();
    // Takes a call text the driver built, whose parameters it already holds: neither this
    // command nor the driver parses the text for parameters again.
    void SetProcCallText(const String& Text);

    // --- virtual operations, in slot order ---
    // 1. A new driver command of the connection's class (none without a connection), attached.
    virtual void CreateICommand();
    // 2. Stores the driver command and sets it up: connection and transaction of a command of
    // its own, code 5, the after-execute callback, its component, code 11, code 45, the
    // read-parameters callback and the final text.
    virtual void SetICommand(TCRCommand* Value);
    // 3. The parameter collection of this command class.
    virtual TDAParams* CreateParamsObject();
    // 4. The class mapping framework field types to the driver's internal type codes.
    virtual TClass GetDataTypesMap();
    // 5. Own connection, else the owning dataset's.
    virtual TCustomDAConnection* UsedConnection();
    // 6. BeginConnection(false).
    virtual void CheckConnection() { BeginConnection(false); }
    // 7. EDatabaseError "Connection is not defined", "Transaction not assigned".
    virtual void BeginConnection(bool Internal);
    // 8. A lost connection the release meets is kept for EndConnectionFindingLoss.
    virtual void EndConnection();
    // Ends the use like EndConnection, and answers the lost connection the release met.
    std::exception_ptr EndConnectionFindingLoss();
    // 9. The connection went away: a dataset's command disconnects its dataset, a command of
    // its own unprepares and drops its parameters' server links.
    virtual void Disconnected();
    // 10. The callback the connection calls for its clients.
    virtual void ConnectionChanged(TObject* Sender, bool Connecting);
    // 11.
    virtual TDATransaction* GetTransaction() { return FTransaction; }
    // 12. With several transactions its own (or the dataset's), else the connection's default.
    virtual TDATransaction* UsedTransaction();
    // 13. WriteParams(false), then the driver command's Prepare.
    virtual void InternalPrepare();
    // 14.
    virtual void InternalUnPrepare();
    // 15. The driver's execution inside a failover operation; repeated after a reconnect.
    virtual void ExecuteWithRetry(Integer Iters);
    // 16. EDatabaseError "StoredProcName must be defined" for an empty name.
    virtual void InternalCreateProcCall(const String& Name, bool NeedDescribe, bool IsQuery);
    // 17. Fires BeforeExecute; Execute calls it first of all.
    virtual void DoBeforeExecute();
    // 18. The driver command's callback after each execution.
    virtual void DoAfterExecute(bool Result);
    // 19. Parses SQL into fresh parameters (renamed with RenamePrefix when given) through the
    // driver command; NewSQL is the text with the renamed markers.
    virtual void ParseSQLParams(const String& SQL, TDAParams* Params, String& NewSQL, const String& RenamePrefix);
    // 20. The macros of the text.
    virtual void ScanMacros();
    // 21. The text without trailing control characters and blanks, macros expanded.
    virtual String ReadFinalSQL();
    // 22. Parameters (re)built from the ":name" markers of the text; values of names still
    // used are kept.
    virtual void ScanParams();
    // 23. Whether a stored procedure call is rebuilt by the driver before each single run.
    virtual bool NeedRecreateProcCall() { return false; }
    // 24. The stored procedure call text is rebuilt when NeedRecreateProcCall; a changed text
    // is prepared again when the command was prepared.
    virtual void CheckSQL(Integer Iters);
    // 25. Parameters of unknown direction are read back like output parameters.
    virtual bool IsUnknownParamOutput() { return true; }
    // 26. Whether ConvertEOL also reduces line ends of blob (not only memo) parameters.
    virtual bool ConvertEOLForBlobParams() { return false; }
    // 27. Name, internal type, sub-type, national flag, direction, bound flag and size.
    virtual void WriteParamDesc(TParamDesc* ParamDesc, TDAParam* Param);
    // 28. The value: objects by reference (memo line ends reduced to LF under ConvertEOL),
    // plain values for input directions.
    virtual void WriteParamValue(TParamDesc* ParamDesc, TDAParam* Param);
    // 29. What a descriptor tells of its parameter: name, direction, type, size, sub-type
    // and national flag.
    virtual void ReadParamDesc(TDAParam* Param, TParamDesc* ParamDesc);
    // 30. The descriptor's value; objects get CR LF back under ConvertEOL.
    virtual void ReadParamValue(TDAParam* Param, TParamDesc* ParamDesc);
    // 31. CreateParams from the driver command's descriptors.
    virtual void ReadParamsFromCommand();
    // 32. Params cleared and rebuilt with one parameter per descriptor.
    virtual void CreateParams(TDAParams* Params, TParamDescs* Descs);
    // 33. Each parameter by position into the descriptor at that position (reused or added),
    // surplus descriptors deleted.
    virtual void WriteParams(bool WithValues);
    // 34. Output, input-output, result and (IsUnknownParamOutput) unknown-direction parameters
    // take the driver's values after an execution that reported them ready (code 43).
    virtual void ReadOutParams();
    // 35. The parameter that carries a function's result: none here.
    virtual TDAParam* FindResultParam();
    // 36.-39.
    virtual void Prepare();
    virtual void UnPrepare();
    // Nothing while a non-blocking execution runs.
    virtual void Execute(Integer Iters);

    void Loaded() override;

    // IMacrosOwner
    bool MacrosOwnerIsOpenDataSet() override;
    String MacrosOwnerSQLText() override;
    void MacrosChanged() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // "ParamData", "MacroData", "CommandStoredProcName" and "StoredProcIsQuery".
    void DefineProperties(TFiler* Filer) override;
    // Another command receives connection, ParamCheck, text, macros, parameters, Debug,
    // AutoCommit and the stored procedure; anything else is the host's assignment error.
    void AssignTo(TPersistent* Dest) override;
    // A driver's command puts its own parameter collection in place (from its constructor).
    void ReplaceParams(std::unique_ptr<TDAParams> Value) { FParams = std::move(Value); }
    // The driver command of the connection's class for a command of its own.
    void CheckICommand();
    void Trace(bool Prepare, bool BeforeEvent, Integer& MessageID);
    bool CanTrace();
    // The used connection converts line ends (ConvertEOL).
    bool ConvertsEOL();
    void ReleaseEOLCopies();

private:
    friend class TREZevivoUtils;
    void SQLChanged();

    TCustomDAConnection* FConnection = nullptr;
    TDATransaction* FTransaction = nullptr;
    std::unique_ptr<TCRCommand, TFreeDeleter> FOwnICommand;
    bool FDebug = false;
    bool FAutoCommit = false;
    bool FLockDebug = false;
    bool FChangeCursor = true;
    bool FNonBlocking = false;
    bool FRegistered = false;
    bool FConnectionHeld = false;
    // The lost connection the last release let go.
    std::exception_ptr FLostInRelease;
    // Up while Execute runs: the end of a run it waits for is told by Execute itself.
    bool FRunningExecute = false;
    std::exception_ptr FLostAtExecuteEnd;
    String FStoredProcName;
    bool FStoredProcIsQuery = false;
    Int64 FLastInsertId = 0;
    TNotifyEvent FBeforeExecute;
    TAfterExecuteEvent FAfterExecute;
    std::unique_ptr<TStringList> FSQL;
    std::unique_ptr<TDAParams> FParams;
    std::unique_ptr<TMacros> FMacros;
    bool FParamCheck = true;
    bool FLockMacros = false;
    bool FLockScanParams = false;
    TCRCommand* FICommand = nullptr;
    TCustomDADataSet* FDataSet = nullptr;
    String FSQLSent;
    // Input memo values with their line ends reduced, bound until the next write of values.
    std::vector<TBlob*> FEOLCopies;
    // Dropped on a designer rather than read from a form; reading the form clears it.
    bool FDesignCreate = false;
};

// =================================================================================================
// Dataset updater: carries a dataset's changes to the server. For each posted insert, update or
// delete, each record lock and each record refresh it picks the statement (the update object's,
// the user's, or the generator's), binds the record's values, runs it on an internal update
// command, checks the rows it touched and copies what the server returned into the record.
// =================================================================================================
