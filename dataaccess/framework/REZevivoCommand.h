#pragma once
// Command component: the SQL text with its parameters and macros, run on a connection on its
// own or as the statement of a dataset.

#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/framework/REZevivoMacros.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/StringList.h"

#include <functional>
#include <memory>

class TCustomDAConnection;
class TCustomDADataSet;
class TDATransaction;

using TAfterExecuteEvent = std::function<void(TObject* Sender, bool Result)>;

// The command component as far as the dataset runs on it: the SQL text with its parameters and
// macros, the final text handed to the driver, and the copy of parameter values into the
// driver's descriptors. Stored procedures, output parameters and executing a command on its
// own belong to the full command component, which extends this class; the two marked hooks
// below are where it plugs in.
class TCustomDASQL : public TComponent, public IMacrosOwner {
    QV_CLASS(TCustomDASQL, TComponent)

    explicit TCustomDASQL(TComponent* Owner);
    ~TCustomDASQL() override;

    // --- running a statement on its own ---
    TCustomDAConnection* Connection() const { return FConnection; }
    void SetConnection(TCustomDAConnection* Value);
    TDATransaction* Transaction() const { return FTransaction; }
    void SetTransaction(TDATransaction* Value);
    // Own connection, else the owning dataset's.
    virtual TCustomDAConnection* UsedConnection();
    // With several transactions its own (or the dataset's), else the connection's default.
    virtual TDATransaction* UsedTransaction();
    // EDatabaseError "Connection is not defined", "Transaction not assigned".
    virtual void BeginConnection(bool Internal);
    virtual void EndConnection();
    void Prepare();
    void UnPrepare();
    bool Prepared();
    void SetPrepared(bool Value);
    // Nothing while a non-blocking execution runs.
    void Execute() { Execute(1); }
    virtual void Execute(Integer Iters);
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
    // Builds the call of a stored procedure as the SQL text. EDatabaseError "StoredProcName
    // must be defined" for an empty name.
    void CreateProcCall(const String& Name, bool NeedDescribe = true, bool IsQuery = false);
    const String& StoredProcName() const { return FStoredProcName; }
    bool StoredProcIsQuery() const { return FStoredProcIsQuery; }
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
    // The text with macros expanded.
    String FinalSQL();
    TCRCommand* ICommand() const { return FICommand; }
    void SetICommand(TCRCommand* Value) { FICommand = Value; }
    TCustomDADataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TCustomDADataSet* Value) { FDataSet = Value; }
    // The session the command worked on is gone: a dataset's command hands this to its
    // dataset, which lets go of its record set's statement; a stand-alone command unprepares
    // and lets go of its parameters' server objects.
    virtual void Disconnected();
    // The connection's callback for its clients: a disconnect runs Disconnected.
    virtual void ConnectionChanged(TObject* Sender, bool Connecting);

    // Parameters (re)built from the ":name" markers of the text; values of names still used
    // are kept.
    void ScanParams();
    // Copies the parameters into the driver command's descriptors by name: type, direction
    // and, with WriteValue, the value (blob parameters their text).
    virtual void WriteParams(bool WriteValue);
    // Output, input-output, result and unknown-direction parameters take the driver's values
    // after an execution that reported them ready.
    virtual void ReadOutParams();
    // Hook of the full command component: the stored-procedure call text is checked.
    virtual void CheckSQL() {}
    // The parameter that carries a function's result: the first of direction ptResult; a
    // driver may mark it otherwise.
    virtual TDAParam* FindResultParam();
    // What a described stored-procedure argument tells of a parameter made for it beyond its
    // name and direction (nothing here; drivers add their kinds and flags).
    virtual void ReadParamDesc(TDAParam* /*Param*/, TParamDesc* /*Desc*/) {}
    // The driver command receives the text again before its next use.
    void ResetSQLState() { FSQLSent.clear(); }
    // ParamCheck switched without rescanning (an update command run with the user's values).
    void SetParamCheckQuietly(bool Value) { FParamCheck = Value; }
    // Parses SQL into fresh parameters (renamed with RenamePrefix when given) through the
    // driver command; NewSQL is the text with the renamed markers.
    void ParseSQLParams(const String& SQL, TDAParams* Params, String& NewSQL, const String& RenamePrefix);
    // While set, a text change does not rescan macros, or parameters.
    bool LockMacros() const { return FLockMacros; }
    void SetLockMacros(bool Value) { FLockMacros = Value; }
    bool LockScanParams() const { return FLockScanParams; }
    void SetLockScanParams(bool Value) { FLockScanParams = Value; }
    // Hands the final text to the driver command when it changed since it was last sent.
    void SendSQL();

    void Loaded() override;

    // IMacrosOwner
    bool MacrosOwnerIsOpenDataSet() override;
    String MacrosOwnerSQLText() override;
    void MacrosChanged() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Another command receives connection, ParamCheck, text, macros, parameters, Debug,
    // AutoCommit and the stored procedure; anything else is the host's assignment error.
    void AssignTo(TPersistent* Dest) override;
    // A driver's command puts its own parameter collection in place (from its constructor).
    void ReplaceParams(std::unique_ptr<TDAParams> Value) { FParams = std::move(Value); }
    // The driver command of the connection's class for a command of its own.
    void CheckICommand();
    void ExecuteWithRetry(Integer Iters);
    void DoAfterExecute(bool Result);
    void Trace(bool Prepare, bool BeforeEvent, Integer& MessageID);
    bool CanTrace();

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
    bool FRegistered = false;
    bool FConnectionHeld = false;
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
    // Dropped on a designer rather than read from a form; reading the form clears it.
    bool FDesignCreate = false;
};

// =================================================================================================
// Dataset updater: carries a dataset's changes to the server. For each posted insert, update or
// delete, each record lock and each record refresh it picks the statement (the update object's,
// the user's, or the generator's), binds the record's values, runs it on an internal update
// command, checks the rows it touched and copies what the server returned into the record.
// =================================================================================================
