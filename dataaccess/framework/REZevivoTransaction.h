#pragma once
// Transaction component: one driver transaction over one or more connection components, with
// explicit start, commit and rollback, savepoints, and the counted gain and release through
// which datasets and commands borrow a transaction for one statement.

#include "dataaccess/framework/CRAccess.h"
#include "platform/rtl/Component.h"

#include <exception>
#include <functional>
#include <vector>

class EDAError;
class TCustomDAConnection;

enum TTransactionType { ttNative, ttMTS };

using TDATransactionErrorEvent = std::function<void(TObject* Sender, EDAError& E, bool& Fail)>;
using TDAConnections = std::vector<TCustomDAConnection*>;

class TDATransaction : public TComponent {
    QV_CLASS(TDATransaction, TComponent)

    explicit TDATransaction(TComponent* Owner);
    ~TDATransaction() override;
    // Closes the transaction and lets go of the connections while overrides still run.
    void BeforeDestruction() override;
    void Loaded() override;

    // TMTSTransaction for ttMTS; a driver's component answers its class for ttNative.
    virtual TClass GetITransactionClass();
    // Frees the old driver transaction (unless shared) and sets up the new one.
    virtual void SetITransaction(TCRTransaction* Value);
    virtual bool GetInTransaction(bool CanActivate);
    // Applies DefaultCloseAction when active; Force swallows the errors.
    virtual void CloseTransaction(bool Force);
    virtual void GainTransaction();
    virtual void AutoCommitTransaction(bool NeedCommit);
    virtual void ReleaseTransaction();
    virtual bool CanAutoCommitExplicit() { return true; }
    virtual TClass SQLMonitorClass();
    virtual TCustomDAConnection* UsedConnection();
    virtual void CommitRetaining();
    virtual void RollbackRetaining();
    virtual void Savepoint(const String& Name);
    virtual void ReleaseSavepoint(const String& Name);
    virtual void RollbackToSavepoint(const String& Name);
    virtual void DoAddConnection(TCustomDAConnection* Connection);
    virtual void DoRemoveConnection(TCustomDAConnection* Connection);
    virtual void StartTransaction();
    virtual void Commit();
    virtual void Rollback();

    bool Active() { return GetInTransaction(false); }
    TCustomDAConnection* DefaultConnection() const { return FDefaultConnection; }
    void SetDefaultConnection(TCustomDAConnection* Value) { ChangeDefaultConnection(Value); }
    TCRTransactionAction DefaultCloseAction() const { return FDefaultCloseAction; }
    void SetDefaultCloseAction(TCRTransactionAction Value) { FDefaultCloseAction = Value; }
    TCRIsolationLevel IsolationLevel() const { return FIsolationLevel; }
    bool ReadOnly() const { return FReadOnly; }
    TTransactionType TransactionType() const { return FTransactionType; }
    void ChangeIsolationLevel(TCRIsolationLevel Value);
    void ChangeReadOnly(bool Value);
    void ChangeTransactionType(TTransactionType Value);

    const TDATransactionErrorEvent& OnError() const { return FOnError; }
    void SetOnError(TDATransactionErrorEvent Value) { FOnError = std::move(Value); }
    const TNotifyEvent& OnStart() const { return FOnStart; }
    void SetOnStart(TNotifyEvent Value) { FOnStart = std::move(Value); }
    const TNotifyEvent& OnCommit() const { return FOnCommit; }
    void SetOnCommit(TNotifyEvent Value) { FOnCommit = std::move(Value); }
    const TNotifyEvent& OnRollback() const { return FOnRollback; }
    void SetOnRollback(TNotifyEvent Value) { FOnRollback = std::move(Value); }

    Integer GetConnectionCount() const { return static_cast<Integer>(FConnections.size()); }
    // EListError "List index out of bounds (%d)" outside 0..Count-1.
    TCustomDAConnection* GetConnection(Integer Index) const;
    void RemoveAllConnections();

    // "Can't perform operation on inactive transaction" / "... on active transaction".
    void CheckActive();
    void CheckInactive();

    TCRTransaction* ITransaction() const { return FITransaction; }
    Integer TrStartCount() const { return FTrStartCount; }
    Integer UnCommitedStatementCount() const { return FUnCommitedStatementCount; }
    bool ExplicitlyStarted() const { return FExplicitlyStarted; }
    bool Prepared() const { return FPrepared; }
    bool ShareTransaction() const { return FShareTransaction; }
    Integer FailOverStatus() const { return FFailOverSatus; }

    // Connects what must be connected (counted for connections in disconnected mode) and
    // binds every driver connection to the driver transaction; CheckOnly only checks.
    void PrepareTransaction(bool CheckOnly);
    // Makes sure the driver transaction is of GetITransactionClass.
    void CheckITransaction();
    void FreeITransaction();
    // After the driver transaction ended: counts cleared, counted connects released. AfterError:
    // the end follows an error the caller tells (see TCustomDAConnection::InternalDisconnectAfterError).
    void ResetAfterEnd(bool AfterError = false);
    // A lost session: remember what to restart, close what was open.
    void ResetOnLoss();
    void RestoreAfterReconnect();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The driver transaction's error handler.
    void DoError(Exception& E, bool& Fail);
    void CreateITransaction();
    void ChangeDefaultConnection(TCustomDAConnection* Value);

private:
    friend class TCustomDAConnection;
    friend class TREZevivoUtils;
    // Ends the driver transaction with Commit or Rollback, tracing and firing the event.
    void EndTransaction(TCRTransactionAction Action);
    // The same, answering instead of raising the error that giving back the connects met once
    // the server had ended the transaction (null when none): a step that ends with the commit
    // finishes its own work on the committed data first, then tells it.
    std::exception_ptr EndTransactionAnsweringRelease(TCRTransactionAction Action);
    // Before the end: where connections run several transactions, the datasets, metadata
    // components and commands that use this one hear of it as of a disconnect.
    void NotifyClients();
    // A lost session: the datasets that use this transaction let go of their record sets'
    // statements and the commands run their Disconnected step; their errors are ignored.
    void DisconnectClients();

    bool FDesignCreate = false;
    TCustomDAConnection* FDefaultConnection = nullptr;
    Integer FTrStartCount = 0;
    Integer FUnCommitedStatementCount = 0;
    bool FExplicitlyStarted = false;
    bool FDisconnectedMode = false;
    Integer FFailOverSatus = 0;
    bool FPrepared = false;
    TTransactionType FTransactionType = ttNative;
    TCRTransactionAction FDefaultCloseAction = taRollback;
    TCRIsolationLevel FIsolationLevel = ilReadCommitted;
    bool FReadOnly = false;
    bool FInProcessError = false;
    TDATransactionErrorEvent FOnError;
    TCRTransaction* FITransaction = nullptr;
    bool FShareTransaction = false;
    TDAConnections FConnections;
    TNotifyEvent FOnStart, FOnCommit, FOnRollback;
};
