#pragma once
// Data source and controlled access to component internals.

#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "platform/db/DB.h"

#include <exception>
#include <vector>

class TCRCommand;
class TCRConnection;
class TCRRecordSet;
class TCRTransaction;
class TDAParam;
class TDAParams;
class TDASQLGenerator;
class TMacros;
class TSharedObject;
class TStrings;

class TDAMetaData;
class TCRCursor;
class TCRTablesInfo;
class TCRFieldDesc;
class TCustomConnectDialog;
class TDADataSetOptions;
class TSQLInfo;

// The framework's data-source component. FDesignCreate says it was dropped on a designer
// rather than read from a form, which editors use to apply first-time defaults; reading the
// form (Loaded) clears it.
class TCRDataSource : public TDataSource {
    QV_CLASS(TCRDataSource, TDataSource)

    explicit TCRDataSource(TComponent* Owner);
    void Loaded() override;

protected:
    // Another data source receives DataSet, AutoEdit and Enabled; anything else is the
    // host's assignment error.
    void AssignTo(TPersistent* Dest) override;

private:
    friend class TREZevivoUtils;
    bool FDesignCreate = false;
};

class TCustomDAConnection;
class TDATransaction;
class TDAConnectionOptions;
class TCustomDADataSet;
class TDADataSetService;
class TDADataSetUpdater;
class TCustomDAUpdateSQL;
class TCustomDASQL;

// Class-level operations that let drivers, the monitor and editors reach component internals
// without seeing them. Only the components this build has are covered.
class TREZevivoUtils {
public:
    TREZevivoUtils() = delete;

    static TClass GetParserClass(TMacros* Obj);
    static bool IsObjectDataType(TDAParam* Obj, TFieldType DataType);
    static bool GetNational(TDAParam* Obj);
    static TSharedObject* GetAsCursor(TDAParam* Obj);
    static bool GetDesignCreate(TCRDataSource* Obj);
    static void SetDesignCreate(TCRDataSource* Obj, bool Value);

    // Metadata component.
    static TCustomDAConnection* UsedConnection(TDAMetaData* Obj);
    static TDATransaction* GetTransaction(TDAMetaData* Obj);
    static void SetTransaction(TDAMetaData* Obj, TDATransaction* Value);
    // Its own transaction field, whether or not the connection would use it.
    static TDATransaction* GetFTransaction(TDAMetaData* Obj);
    static bool GetDesignCreate(TDAMetaData* Obj);
    static void SetDesignCreate(TDAMetaData* Obj, bool Value);

    // Connection component.
    static TCRConnection* GetIConnection(TCustomDAConnection* Obj);
    static void CreateIConnection(TCustomDAConnection* Obj);
    // A new driver record set of the connection's class.
    static TCRRecordSet* CreateIRecordSet(TCustomDAConnection* Obj);
    // The command ExecSQL and the procedures run on, and the commands registered as clients.
    static TCustomDASQL* GetCommand(TCustomDAConnection* Obj);
    static const std::vector<TCustomDASQL*>& GetSQLs(TCustomDAConnection* Obj);
    static bool GetStreamedConnected(TCustomDAConnection* Obj);
    static void Loaded(TCustomDAConnection* Obj);
    static TClass SQLMonitorClass(TCustomDAConnection* Obj);
    static TClass ConnectDialogClass(TCustomDAConnection* Obj);
    static void SetLockLoginPrompt(TCustomDAConnection* Obj, bool Value);
    static bool GetAutoCommit(TCustomDAConnection* Obj);
    static void RegisterClient(TCustomDAConnection* Obj, TObject* Client, TConnectChangeEvent Event = nullptr);
    static void UnRegisterClient(TCustomDAConnection* Obj, TObject* Client);
    static void InternalConnect(TCustomDAConnection* Obj);
    static void InternalDisconnect(TCustomDAConnection* Obj);
    static void InternalDisconnectAfterError(TCustomDAConnection* Obj) noexcept;
    static void DisconnectTransaction(TCustomDAConnection* Obj);
    static void SuppressAutoCommit(TCustomDAConnection* Obj);
    static void RestoreAutoCommit(TCustomDAConnection* Obj);
    static bool IsMultipleTransactionsSupported(TCustomDAConnection* Obj);
    static TDATransaction* UsedTransaction(TCustomDAConnection* Obj);
    // The default transaction, else the internal one.
    static TDATransaction* GetDefaultTransaction(TCustomDAConnection* Obj);
    static void SetDefaultTransaction(TCustomDAConnection* Obj, TDATransaction* Value);
    // The user's default transaction alone (nil when none was set).
    static TDATransaction* GetFDefaultTransaction(TCustomDAConnection* Obj);
    static TCustomDAConnection* FOwner(TDAConnectionOptions* Obj);
    static TCustomDADataSet* FOwner(TDADataSetOptions* Obj);

    // Transaction component.
    static TCRTransaction* GetITransaction(TDATransaction* Obj);
    static Integer GetConnectionCount(TDATransaction* Obj);
    static TCustomDAConnection* GetConnection(TDATransaction* Obj, Integer Index);
    static void Savepoint(TDATransaction* Obj, const String& Name);
    static void RollbackToSavepoint(TDATransaction* Obj, const String& Name);
    static void ReleaseSavepoint(TDATransaction* Obj, const String& Name);
    static void CommitRetaining(TDATransaction* Obj);
    static void RollbackRetaining(TDATransaction* Obj);
    static void GainTransaction(TDATransaction* Obj);
    static void ReleaseTransaction(TDATransaction* Obj);
    // What a dataset or command does with its transaction when it starts using its
    // connection: a counted use gains the transaction, an uncounted one starts it if needed.
    static void UseTransaction(TCustomDAConnection* Connection, TDATransaction* Transaction, bool Counted);
    // Gives back what a counted use took: the transaction (where several are supported) and
    // the connect. Answers the lost connection the disconnect's logoff met, if that is what
    // it ended in, or that the release met on a session no longer connected (which has nothing
    // left to release); raises other errors.
    static std::exception_ptr EndCountedUse(TCustomDAConnection* Connection, TDATransaction* Transaction);
    static void AutoCommitTransaction(TDATransaction* Obj, bool NeedCommit);
    // A lock statement that changed nothing does not count as uncommitted work.
    static void ForgetUncommittedStatement(TDATransaction* Obj);
    static bool GetDesignCreate(TDATransaction* Obj);
    static void SetDesignCreate(TDATransaction* Obj, bool Value);

    // Command or dataset component (anything else is a programming error).
    static void SetSQLText(TComponent* Obj, const String& SQLText, bool LockMacros, bool LockScanParams);
    static void Execute(TComponent* Obj);
    static bool GetLockDebug(TComponent* Obj);
    static void SetLockDebug(TComponent* Obj, bool Value);
    static TStrings* GetSQL(TComponent* Obj);
    static TDAParams* GetParams(TComponent* Obj);
    static Integer GetRowsAffected(TComponent* Obj);
    // Through the SQL setter, which takes only a different text.
    static void SetSQL(TComponent* Obj, TStrings* Value);
    static void SetAutoCommit(TComponent* Obj, bool Value);
    // The host's designing state of the component (and, with SetChildren, of its children).
    static void SetDesigning(TComponent* Obj, bool Value, bool SetChildren = true);
    // Opens a dataset; anything else is a programming error.
    static void Open(TComponent* Obj);

    // Command component.
    static TCustomDAConnection* UsedConnection(TCustomDASQL* Obj);
    // Connects the used connection (uncounted) and takes its transaction.
    static void CheckConnection(TCustomDASQL* Obj);
    static bool GetAutoCommit(TCustomDASQL* Obj);
    static TDATransaction* UsedTransaction(TCustomDASQL* Obj);
    static TDATransaction* GetTransaction(TCustomDASQL* Obj);
    static void SetTransaction(TCustomDASQL* Obj, TDATransaction* Value);
    static TDATransaction* GetFTransaction(TCustomDASQL* Obj);
    static TCRCommand* GetICommand(TCustomDASQL* Obj);
    // The command's Disconnected step.
    static void Disconnect(TCustomDASQL* Obj);
    // A new, empty parameter list of the command's class; the caller owns it.
    static TDAParams* CreateParamsObject(TCustomDASQL* Obj);
    // Parses SQL into Params through the driver command; Result is the text with the
    // markers renamed by RenamePrefix.
    static void ParseSQL(TCustomDASQL* Obj, const String& SQL, String& Result, const String& RenamePrefix,
                         TDAParams* Params);
    static void CreateProcCall(TCustomDASQL* Obj, const String& Name, bool NeedDescribe, bool IsQuery);
    static bool GetDesignCreate(TCustomDASQL* Obj);
    static void SetDesignCreate(TCustomDASQL* Obj, bool Value);

    // Dataset component.
    static TCustomDAConnection* UsedConnection(TCustomDADataSet* Obj);
    // Connects the used connection (uncounted) and takes its transaction and record set.
    static void CheckConnection(TCustomDADataSet* Obj);
    static bool GetAutoCommit(TCustomDADataSet* Obj);
    static TDATransaction* UsedTransaction(TCustomDADataSet* Obj);
    static TDATransaction* GetTransaction(TCustomDADataSet* Obj);
    static void SetTransaction(TCustomDADataSet* Obj, TDATransaction* Value);
    static TDATransaction* GetFTransaction(TCustomDADataSet* Obj);
    // A record set of the connection's class, re-created when the class differs.
    static void CheckIRecordSet(TCustomDADataSet* Obj);
    // The tables of the record set's statement, and the dialect helper of its command; nil
    // without them.
    static TCRTablesInfo* GetTablesInfo(TCustomDADataSet* Obj);
    static TSQLInfo* GetSQLInfo(TCustomDADataSet* Obj);
    static String GetUpdatingTable(TCustomDADataSet* Obj);
    static void SetUpdatingTable(TCustomDADataSet* Obj, const String& Value);
    static String GetKeyFields(TCustomDADataSet* Obj);
    static void SetKeyFields(TCustomDADataSet* Obj, const String& Value);
    static bool GetFetchAll(TCustomDADataSet* Obj);
    static void SetFetchAll(TCustomDADataSet* Obj, bool Value);
    static TLockMode GetLockMode(TCustomDADataSet* Obj);
    static void SetLockMode(TCustomDADataSet* Obj, TLockMode Value);
    static TCRCursor* GetCursor(TCustomDADataSet* Obj);
    static void SetCursor(TCustomDADataSet* Obj, TCRCursor* Value);
    static void QuickOpen(TCustomDADataSet* Obj, TQuickOpenInfo& Info, bool Refresh = false);
    static void Restore(TCustomDADataSet* Obj, const TQuickOpenInfo& Info, bool RestoreActive = true);
    // The statement kinds that have an update statement list.
    static TStatementTypes GetUpdateSQLStatementTypes(TCustomDADataSet* Obj);
    // Through the dataset's command.
    static void CreateProcCall(TCustomDADataSet* Obj, const String& Name, bool NeedDescribe, bool IsQuery);
    static bool GetDesignCreate(TCustomDADataSet* Obj);
    static void SetDesignCreate(TCustomDADataSet* Obj, bool Value);
    static TDADataSetService* GetDataSetService(TCustomDADataSet* Obj);
    static TDADataSetUpdater* GetUpdater(TCustomDADataSet* Obj);
    static TDASQLGenerator* SQLGenerator(TCustomDADataSet* Obj);
    static TComponent* GetUpdateQuery(TCustomDADataSet* Obj);
    static TCRRecordSet* GetIRecordSet(TCustomDADataSet* Obj);
    static TCRCommand* GetICommand(TCustomDADataSet* Obj);
    static Int64 GetLastInsertId(TCustomDADataSet* Obj);
    static Integer GetUpdatingTableIdx(TCustomDADataSet* Obj);
    static TCRFieldDesc* GetIdentityField(TCustomDADataSet* Obj);
    static void GetKeyAndDataFields(TCustomDADataSet* Obj, TKeyAndDataFields& KeyAndDataFields,
                                    bool ForceUseAllKeyFields);
    static String QuoteName(TCustomDADataSet* Obj, const String& Name);
    // The statement list of a kind: none when the update object has a component for it, else
    // the update object's list, else the dataset's own.
    static TStrings* GetUpdateSQLIndex(TCustomDADataSet* Obj, TStatementType StatementType);
    // Update-SQL component.
    static TClass GetDataSetClass(TCustomDAUpdateSQL* Obj);
    static TClass GetSQLClass(TCustomDAUpdateSQL* Obj);
    static bool GetDesignCreate(TCustomDAUpdateSQL* Obj);
    static void SetDesignCreate(TCustomDAUpdateSQL* Obj, bool Value);

    // Connect dialog.
    // Sets the dialog's connection field alone, without the connection's own link to it.
    static void SetConnection(TCustomConnectDialog* Obj, TCustomDAConnection* Value);
    static void SetUseServerHistory(TCustomConnectDialog* Obj, bool Value);
    static bool GetNeedConnect(TCustomConnectDialog* Obj);
    static void SetNeedConnect(TCustomConnectDialog* Obj, bool Value);
    static void SaveServerListToRegistry(TCustomConnectDialog* Obj);
};
