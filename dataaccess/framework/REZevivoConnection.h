#pragma once
// Connection component: credentials, the driver connection, the transaction components working
// on it, counted connects for disconnected mode, the login prompt and the failover handling.

#include "dataaccess/core/MemData.h"
#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/framework/REZevivo.h"
#include "platform/db/DB.h"
#include "platform/rtl/Threads.h"

#include <exception>
#include <memory>
#include <vector>

class TCustomConnectDialog;
class TCustomDAConnection;
class TCustomDADataSet;
class TCustomDASQL;
class TDAMetaData;
class TDATransaction;
class TStrings;

class TDAConnectionOptions : public TPersistent {
    QV_CLASS(TDAConnectionOptions, TPersistent)

    explicit TDAConnectionOptions(TCustomDAConnection* Owner) : FOwner(Owner) {}

    bool KeepDesignConnected() const { return FKeepDesignConnected; }
    void SetKeepDesignConnected(bool Value) { FKeepDesignConnected = Value; }
    bool DisconnectedMode() const { return FDisconnectedMode; }
    // A change disconnects the owner first.
    void SetDisconnectedMode(bool Value);
    bool LocalFailover() const { return FLocalFailover; }
    void SetLocalFailover(bool Value) { FLocalFailover = Value; }
    MemData::TSortType DefaultSortType() const { return FDefaultSortType; }
    void SetDefaultSortType(MemData::TSortType Value);
    bool EnableBCD() const { return FEnableBCD; }
    void SetEnableBCD(bool Value);
    bool EnableFMTBCD() const { return FEnableFMTBCD; }
    void SetEnableFMTBCD(bool Value);
    TCustomDAConnection* Owner() const { return FOwner; }

    // Copies all but DefaultSortType, through the setters.
    void Assign(TPersistent* Source) override;

protected:
    TCustomDAConnection* FOwner;
    bool FKeepDesignConnected = true;
    bool FDisconnectedMode = false;
    bool FLocalFailover = false;
    MemData::TSortType FDefaultSortType = MemData::stCaseSensitive;
    bool FEnableBCD = false;
    bool FEnableFMTBCD = false;
};

class TPoolingOptions : public TPersistent {
    QV_CLASS(TPoolingOptions, TPersistent)

    explicit TPoolingOptions(TCustomDAConnection* Owner) : FOwner(Owner) {}

    Integer MaxPoolSize = 100;
    Integer MinPoolSize = 0;
    // Milliseconds; 0 = unlimited.
    Integer ConnectionLifetime = 0;
    bool Validate = false;

    void Assign(TPersistent* Source) override;

protected:
    TCustomDAConnection* FOwner;
};

class TCustomDAConnection : public TCustomConnection {
    QV_CLASS(TCustomDAConnection, TCustomConnection)

    explicit TCustomDAConnection(TComponent* Owner);
    ~TCustomDAConnection() override;
    // Disconnects and lets go of transactions and the driver connection while overrides
    // still run.
    void BeforeDestruction() override;

    // Driver classes; "Must be overrided" here.
    virtual TClass GetIConnectionClass();
    virtual TClass GetICommandClass();
    virtual TClass GetIRecordSetClass();
    virtual TClass GetIMetaDataClass();
    virtual bool IsMultipleTransactionsSupported() { return false; }
    // Makes and attaches the driver connection; nothing here.
    virtual void CreateIConnection();
    virtual void SetIConnection(TCRConnection* Value);
    virtual TClass SQLMonitorClass();
    virtual TClass ConnectDialogClass();
    virtual void DisconnectTransaction();
    // The counted connect and disconnect that datasets and commands run around each operation.
    // A lost connection the disconnect's logoff meets is raised once the disconnect is complete
    // (the use it ends did not end well), wherever the call is made.
    virtual void InternalConnect();
    virtual void InternalDisconnect();
    // The counted disconnect of a use that ends in an earlier error, which its caller raises:
    // what the disconnect meets (a lost connection at the logoff, a disconnect event's error)
    // is let go, as a closing step's error is after a failed step.
    void InternalDisconnectAfterError() noexcept;
    // The counted disconnect, answering the lost connection its logoff met: the disconnect
    // completes all the same, and the use it ends is told.
    std::exception_ptr InternalDisconnectFindingLoss();
    virtual String GetServer() { return FServer; }
    virtual bool ShouldStoreConnected();
    virtual bool NeedLoginPrompt();
    // Failover: a no-op without Options.LocalFailover. The end runs in the guards that close a
    // failover bracket however the step ended, so it cannot raise.
    virtual Integer BeginFailoverOperation(TConnLostCause Operation, bool AllowFailOver);
    virtual void EndFailoverOperation() noexcept;
    virtual void ResetTransactionsOnLoss();
    virtual void RestoreTransactionsAfterReconnect();
    virtual bool CanFailover();
    virtual TConnLostCause FindLostOperation(TComponent* Component);
    // The driver connection's error handler: decides whether a lost session is reconnected
    // and whether the interrupted operation is repeated.
    virtual void ProcessComponentError(Exception& E, bool& Fail, bool& Reconnect, bool& Reexecute,
                                       Integer ReconnectAttempt, TConnLostCause& ConnLostCause);
    // Empty and ignored here.
    virtual String ReadConnectString() { return String(); }
    virtual void WriteConnectString(const String& Value) { (void)Value; }
    virtual void WriteServer(const String& Value);
    virtual bool CheckInTransaction(bool CanActivate);
    virtual bool ReadInTransaction() { return CheckInTransaction(false); }
    virtual TDATransaction* UsedTransaction();
    virtual void AssignConnectParams(TCustomDAConnection* Source);
    virtual TDAConnectionOptions* CreateOptions();
    virtual TPoolingOptions* CreatePoolingOptions();
    virtual void AddTransaction(TDATransaction* Transaction);
    virtual void RemoveTransaction(TDATransaction* Transaction);
    virtual void CommitRetaining();
    virtual void RollbackRetaining();
    virtual void Savepoint(const String& Name);
    virtual void RollbackToSavepoint(const String& Name);
    virtual void ReleaseSavepoint(const String& Name);
    virtual void StartTransaction();
    virtual void Commit();
    virtual void Rollback();
    // A new transaction component bound to this connection, of the driver's class.
    virtual TDATransaction* CreateTransaction();
    // Applies the cached updates of the given datasets (all client datasets without an
    // argument) in their transactions: all of them or, after a failure, none - what was
    // started here is rolled back and the caches stay for a retry. EDatabaseError "Cannot
    // update, %s is not owned by %s" for a dataset of another connection, before anything runs.
    void ApplyUpdates(const std::vector<TCustomDADataSet*>& DataSets);
    void ApplyUpdates();
    // A new metadata component of the framework's class bound to this connection (the
    // caller frees it); a driver's connection answers its own class.
    virtual TDAMetaData* CreateMetaData();
    // New command and dataset components bound to this connection (the caller frees them).
    virtual TCustomDASQL* CreateSQL();
    virtual TCustomDADataSet* CreateDataSet();

    // Runs Text on the connection's own command; Params go to its parameters in order (more
    // values than parameters: EListError). Answers the result parameter's value, or Null.
    Variant ExecSQL(const String& Text, const std::vector<Variant>& Params = {});
    // Params are name, value pairs. EDatabaseError "Invalid Params array. Valid format:
    // <Name1>,<Value1>[,<Name2>,<Value2>[...]]" for an odd count (other than one Null) or a name
    // that is not text. Answers the result parameter's value, or Unassigned.
    Variant ExecSQLEx(const String& Text, const std::vector<Variant>& Params);
    // Calls a stored procedure described by the server: values in order (the result parameter
    // skipped), or name, value pairs. Answers the result parameter's value, or Unassigned.
    Variant ExecProc(const String& Name, const std::vector<Variant>& Params = {});
    Variant ExecProcEx(const String& Name, const std::vector<Variant>& Params);
    // The command ExecSQL and the procedures run on (created on first use).
    TCustomDASQL* InternalCommand();
    // The command components registered as clients.
    const std::vector<TCustomDASQL*>& Commands() const { return FCommands; }

    // Names read through a metadata component; List is cleared first. Without AllTables
    // (AllProcs) only the user's own objects ("SCOPE=LOCAL") and bare names; with it the
    // names are prefixed by schema and catalog when those are known.
    void GetTableNames(TStrings* List, bool AllTables = false);
    void GetDatabaseNames(TStrings* List);
    void GetStoredProcNames(TStrings* List, bool AllProcs = false);

    void Connect() { SetConnected(true); }
    void Disconnect() { SetConnected(false); }
    // The connect step of the setter and of connect dialogs; Retry skips BeforeConnect.
    void PerformConnect(bool Retry);
    // Shares the driver connection of Source (nil: drops the share). "Operation is not
    // allowed when Pooling is True" when either side pools.
    void AssignConnect(TCustomDAConnection* Source);
    // Flags the driver connection invalid, so that it is closed instead of pooled.
    void RemoveFromPool();
    void MonitorMessage(const String& Msg);

    // The setter of Connected: counts, the login prompt, the disconnect notification.
    void SetConnected(bool Value) override;
    void RegisterClient(TObject* Client, TConnectChangeEvent Event = nullptr) override;
    void UnRegisterClient(TObject* Client) override;
    void Loaded() override;

    const String& Username() const { return FUsername; }
    void SetUsername(const String& Value);
    const String& Password() const { return FPassword; }
    void SetPassword(const String& Value);
    const String& Server() const { return FServer; }
    void SetServer(const String& Value) { WriteServer(Value); }
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool Value);
    bool ConvertEOL() const { return FConvertEOL; }
    void SetConvertEOL(bool Value);
    bool Debug() const { return FDebug; }
    void SetDebug(bool Value) { FDebug = Value; }
    bool Pooling() const { return FPooling; }
    void SetPooling(bool Value);
    TCustomConnectDialog* ConnectDialog() const { return FConnectDialog; }
    void SetConnectDialog(TCustomConnectDialog* Value);
    // The transport of the driver connection; changing it disconnects.
    TCRIOHandler* IOHandler() const { return FIOHandler; }
    void SetIOHandler(TCRIOHandler* Value);
    TDAConnectionOptions* Options();
    void SetOptions(TDAConnectionOptions* Value) { Options()->Assign(Value); }
    TPoolingOptions* PoolingOptions();
    void SetPoolingOptions(TPoolingOptions* Value) { PoolingOptions()->Assign(Value); }
    bool InTransaction() { return ReadInTransaction(); }
    TDATransaction* DefaultTransaction() const { return FDefaultTransaction; }
    void SetDefaultTransaction(TDATransaction* Value);
    const TDAConnectionErrorEvent& OnError() const { return FOnError; }
    void SetOnError(TDAConnectionErrorEvent Value) { FOnError = std::move(Value); }
    const TConnectionLostEvent& OnConnectionLost() const { return FOnConnectionLost; }
    void SetOnConnectionLost(TConnectionLostEvent Value) { FOnConnectionLost = std::move(Value); }

    // The default transaction, else the internal one.
    TDATransaction* EffectiveTransaction();
    TDATransaction* InternalTransaction();
    Integer TransactionCount() const { return static_cast<Integer>(FTransactions.size()); }
    TDATransaction* Transactions(Integer Index) const;
    // AutoCommit (code 5) off for an explicit transaction, and back.
    void SuppressAutoCommit();
    void RestoreAutoCommit();
    TCRConnection* IConnection() const { return FIConnection; }
    Integer ConnectCount() const { return FConnectCount; }
    const TFailOverStack& OperationsStack() const { return FOperationsStack; }
    bool ShouldShowPrompt() const { return FShouldShowPrompt; }

protected:
    // The host's connect and disconnect steps.
    void DoConnect() override;
    void DoDisconnect() override;
    bool GetConnected() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Runs BeforeDestruction from a destructor when the connection was deleted instead of
    // freed: the steps that need the whole connection run while the caller's class is whole.
    void BeforeDestructionWhenDeleted() noexcept;
    // Frees the driver connection, or gives it back to its pool.
    void ReleaseIConnection();
    void GiveBackToPool(TCRConnection* Connection);
    // Every transaction component lets go of the driver connection.
    void DetachTransactions();
    // Whether the failing component's counted disconnects must leave a restored session
    // open (a command, or a dataset that is not a query).
    virtual bool CountsConnectsOnLoss(TComponent* Component);

    TCRConnection* FIConnection = nullptr;
    // The counted connects and disconnects of datasets and commands used on several threads
    // at once run one at a time, each whole: the count, the prompt switch and the connect or
    // disconnect they decide on.
    TCriticalSection FConnectCountLock;
    Integer FConnectCount = 0;
    bool FShouldShowPrompt = true;
    bool FLockLoginPrompt = false;

private:
    friend class TDATransaction;
    friend class TREZevivoUtils;
    // Steps of the setter.
    void ConnectWithPrompt();
    void DisconnectNotifyingClients();

    std::vector<TDATransaction*> FTransactions;
    // The lost connection the last disconnect's logoff met on a session thought valid, and let
    // go (see InternalDisconnectFindingLoss).
    std::exception_ptr FLossAtLogoff;
    String FUsername;
    bool FAutoCommit = true;
    bool FInProcessError = false;
    bool FBeforeDestructionRan = false;
    TCustomConnectDialog* FConnectDialog = nullptr;
    bool FDebug = false;
    TDAConnectionErrorEvent FOnError;
    bool FConvertEOL = false;
    std::unique_ptr<TDAConnectionOptions> FOptions;
    std::unique_ptr<TPoolingOptions> FPoolingOptions;
    bool FPooling = false;
    TConnectionLostEvent FOnConnectionLost;
    TCriticalSection hRegisterClient;
    TDATransaction* FDefaultTransaction = nullptr;
    TDATransaction* FInternalDefTransaction = nullptr;
    bool FStreamedConnected = false;
    String FServer;
    String FPassword;
    TFailOverStack FOperationsStack;
    TCRIOHandler* FIOHandler = nullptr;
    std::unique_ptr<TCustomDASQL> FCommand;
    std::vector<TCustomDASQL*> FCommands;
};
