// The transaction component: a driver transaction over connection components, explicit and
// counted (gained and released) transactions, and its part in failover.
#include "dataaccess/framework/REZevivoTransaction.h"

#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMetaData.h"
#include "dataaccess/framework/REZevivoMonitor.h"
#include "platform/rtl/Format.h"

#include <algorithm>

namespace {

// Raised by CheckActive, which guards the retaining commit and rollback.
constexpr const Char* SInactiveTransaction = u"Can't perform operation on inactive transaction";
// Raised by CheckInactive, which guards a new start and the changes of isolation level, read-only
// mode and transaction type.
constexpr const Char* SActiveTransaction = u"Can't perform operation on active transaction";
// Raised by PrepareTransaction before it has connected or bound anything.
constexpr const Char* SConnectionNotActive = u"One of the connections in the transaction is not active";
constexpr const Char* SMultipleTransactions = u"Multiple transactions are not supported by the database";

// Compares pointers, so it keeps one connection component from being listed twice.
bool Contains(const TDAConnections& List, TCustomDAConnection* Connection) {
    return std::find(List.begin(), List.end(), Connection) != List.end();
}

// The clients of a connection that use a transaction, taken before any of them is told, since
// what they do on hearing of it may change the connection's lists. A dataset's own command is
// reached through its dataset.
struct TTransactionClients {
    std::vector<TCustomDADataSet*> DataSets;
    std::vector<TDAMetaData*> MetaData;
    std::vector<TCustomDASQL*> Commands;
};

// Walks the connection's dataset list and then its command list. Datasets and metadata components
// share the first list, hence the casts; an entry of another kind is passed over. Only clients
// whose UsedTransaction is exactly this transaction are taken.
TTransactionClients ClientsUsing(TCustomDAConnection* Connection, TDATransaction* Transaction) {
    TTransactionClients clients;
    for (Integer i = 0; i < Connection->DataSetCount(); ++i) {
        TDataSet* dataSet = Connection->DataSets(i);
        if (auto* daDataSet = dynamic_cast<TCustomDADataSet*>(dataSet)) {
            if (daDataSet->UsedTransaction() == Transaction) clients.DataSets.push_back(daDataSet);
        } else if (auto* metaData = dynamic_cast<TDAMetaData*>(dataSet)) {
            if (metaData->UsedTransaction() == Transaction) clients.MetaData.push_back(metaData);
        }
    }
    for (TCustomDASQL* command : Connection->Commands())
        if (!command->DataSet() && command->UsedTransaction() == Transaction) clients.Commands.push_back(command);
    return clients;
}

// Gives back the counted connect of every connection, the ones after a connection whose
// disconnect raised too (each would otherwise stay connected for good); the first error is
// raised once all of them are given back. AfterError: an earlier error, which the caller tells,
// ends the use, and what the disconnects meet is let go.
void InternalDisconnectEach(const TDAConnections& Connections, bool AfterError = false) {
    // Works on a copy, because callers pass FConnections itself and a disconnect may run code that
    // changes that list while the loop is going.
    const TDAConnections connections = Connections;
    std::exception_ptr first;
    for (TCustomDAConnection* connection : connections) {
        try {
            if (AfterError)
                connection->InternalDisconnectAfterError();
            else
                connection->InternalDisconnect();
        } catch (...) {
            // Later errors are dropped so that the loop still reaches the remaining connections.
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace

TDATransaction::TDATransaction(TComponent* Owner) : TComponent(Owner) {
    FDesignCreate = ComponentState().Contains(csDesigning);
}

// After BeforeDestruction the pointer is already null, so this second call then does nothing.
TDATransaction::~TDATransaction() { FreeITransaction(); }

void TDATransaction::BeforeDestruction() {
    TComponent::BeforeDestruction();
    // Forced, so an error from the server does not stop the destruction. It also comes before the
    // connections are let go: DoRemoveConnection would close a still active native transaction
    // without force and could raise.
    CloseTransaction(true);
    // Every connection lets go of this transaction, the last first.
    while (!FConnections.empty()) DoRemoveConnection(FConnections.back());
    FreeITransaction();
    // A transaction object shared with its connection is not reported to the monitor as destroyed.
    if (!FShareTransaction) {
        try {
            TCustomDASQLMonitor::ObjectDestroyed(SQLMonitorClass(), this);
        } catch (...) {
            // A class without a monitor of its own must still be freed.
        }
    }
}

void TDATransaction::Loaded() {
    TComponent::Loaded();
    FDesignCreate = false;
}

void TDATransaction::Notification(TComponent* AComponent, TOperation Operation) {
    // Owners tell their whole tree of a removal; only a connection that is going away is let go.
    if (Operation == opRemove && AComponent == FDefaultConnection &&
        AComponent->ComponentState().Contains(csDestroying)) {
        // The open work has to end while the connection is still bound. Letting go of the
        // connection first would make DoRemoveConnection close the transaction unforced, and its
        // error would come out of the notification.
        CloseTransaction(true);
        SetDefaultConnection(nullptr);
    }
    TComponent::Notification(AComponent, Operation);
}

TClass TDATransaction::GetITransactionClass() {
    if (FTransactionType == ttMTS) return TMTSTransaction::StaticClass();
    Assert(false, u"Must be overrided");
    return nullptr;
}

TClass TDATransaction::SQLMonitorClass() {
    Assert(false, u"Must be overrided");
    return nullptr;
}

// Keeps the current driver transaction only when its class is exactly the one wanted. Otherwise it
// is dropped, and a shared transaction takes the one held by the default connection's driver
// connection, while an unshared one creates its own. Callers must not keep an older ITransaction
// pointer across this call.
void TDATransaction::CheckITransaction() {
    const TClass cls = GetITransactionClass();
    if (FITransaction && FITransaction->ClassType() == cls) return;
    FreeITransaction();
    if (FShareTransaction) {
        Assert(FDefaultConnection != nullptr, u"Shared transaction without a connection");
        Assert(FDefaultConnection->IConnection() != nullptr, u"Shared transaction without a driver connection");
        SetITransaction(FDefaultConnection->IConnection()->GetInternalTransaction());
    } else {
        CreateITransaction();
    }
}

void TDATransaction::CreateITransaction() { SetITransaction(GetITransactionClass()->Create<TCRTransaction>()); }

// The old object is freed before the new one is stored, so an unshared transaction must not be
// handed the object it already holds. Null just leaves the component without a driver transaction.
void TDATransaction::SetITransaction(TCRTransaction* Value) {
    FreeITransaction();
    FITransaction = Value;
    if (!FITransaction) return;
    // The settings live in the component and are copied to each new driver object, so a level
    // chosen before the object exists, or before it is replaced, still takes effect.
    FITransaction->SetProp(prIsolationLevel, Variant(static_cast<Integer>(FIsolationLevel)));
    FITransaction->SetProp(prTransactionReadOnly, Variant(FReadOnly));
    // The handler captures this component, and through it driver errors reach DoError.
    FITransaction->SetOnError([this](Exception& E, bool& Fail) { DoError(E, Fail); });
    FITransaction->SetComponent(this);
}

// The field is cleared before the object is freed, so code that runs during the free and looks at
// FITransaction sees null. A shared object is only forgotten, as it was obtained from the driver
// connection and not created here.
void TDATransaction::FreeITransaction() {
    TCRTransaction* transaction = FITransaction;
    FITransaction = nullptr;
    if (transaction && !FShareTransaction) transaction->Free();
}

// The driver is told first and the field is stored last, so a level the driver refuses with an
// error leaves the component's value unchanged.
void TDATransaction::ChangeIsolationLevel(TCRIsolationLevel Value) {
    CheckInactive();
    if (FITransaction) FITransaction->SetProp(prIsolationLevel, Variant(static_cast<Integer>(Value)));
    FIsolationLevel = Value;
}

void TDATransaction::ChangeReadOnly(bool Value) {
    CheckInactive();
    if (FITransaction) FITransaction->SetProp(prTransactionReadOnly, Variant(Value));
    FReadOnly = Value;
}

// The driver object is dropped because its class depends on the type; CheckITransaction makes one
// of the new class at the next prepare. Setting the same type keeps the object, but still raises
// while a transaction is active.
void TDATransaction::ChangeTransactionType(TTransactionType Value) {
    CheckInactive();
    if (Value == FTransactionType) return;
    FreeITransaction();
    FTransactionType = Value;
}

// The state is asked of the driver object and not kept here. Before that object exists the answer
// is false, which is why Active can be called at any time. This base version ignores its argument.
bool TDATransaction::GetInTransaction(bool) { return FITransaction ? FITransaction->GetInTransaction() : false; }

void TDATransaction::CheckActive() {
    if (!GetInTransaction(false)) throw Exception(SInactiveTransaction);
}

void TDATransaction::CheckInactive() {
    if (GetInTransaction(false)) throw Exception(SActiveTransaction);
}

TCustomDAConnection* TDATransaction::GetConnection(Integer Index) const {
    if (Index < 0 || Index >= GetConnectionCount())
        throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    return FConnections[static_cast<std::size_t>(Index)];
}

// The default connection wins, then the first one in the list; null when there are none, so
// callers must check.
TCustomDAConnection* TDATransaction::UsedConnection() {
    if (FDefaultConnection) return FDefaultConnection;
    return FConnections.empty() ? nullptr : FConnections.front();
}

// Replacing the default connection also takes the old one out of the list, and for a native
// transaction that ends the open work by the default close action. Null only lets go of the old
// one.
void TDATransaction::ChangeDefaultConnection(TCustomDAConnection* Value) {
    if (Value == FDefaultConnection) return;
    if (TCustomDAConnection* old = FDefaultConnection) {
        old->RemoveFreeNotification(this);
        DoRemoveConnection(old);
    }
    if (Value) {
        DoAddConnection(Value);
        Value->FreeNotification(this);
    }
    FDefaultConnection = Value;
}

void TDATransaction::DoAddConnection(TCustomDAConnection* Connection) {
    // A distributed transaction can take in a further connection while it runs. A native one is
    // ended first, and since that close is not forced, its error leaves the list as it was.
    if (Active()) {
        if (FTransactionType == ttMTS) {
            if (Connection->IConnection()) FITransaction->AddConnection(Connection->IConnection());
        } else {
            CloseTransaction(false);
        }
    }
    if (!Contains(FConnections, Connection)) FConnections.push_back(Connection);
    // The link is kept on both sides: the connection also records this transaction, and
    // DoRemoveConnection undoes both.
    Connection->AddTransaction(this);
}

// Ends active native work, then clears the default connection, the list entry, the driver binding
// and the connection's own record of this transaction. Loops that empty FConnections rely on the
// entry being erased here on each call.
void TDATransaction::DoRemoveConnection(TCustomDAConnection* Connection) {
    if (FTransactionType != ttMTS && Active()) CloseTransaction(false);
    if (FDefaultConnection == Connection) {
        Connection->RemoveFreeNotification(this);
        FDefaultConnection = nullptr;
    }
    std::erase(FConnections, Connection);
    if (!FShareTransaction && FITransaction && Connection->IConnection())
        FITransaction->RemoveConnection(Connection->IConnection());
    Connection->RemoveTransaction(this);
}

void TDATransaction::RemoveAllConnections() {
    while (!FConnections.empty()) DoRemoveConnection(FConnections.front());
}

// Checks, connects, then binds. With CheckOnly every connection must already be connected and none
// is connected here. Without it, connections in disconnected mode are exempt from the check and
// get a counted connect, which ResetAfterEnd later gives back.
void TDATransaction::PrepareTransaction(bool CheckOnly) {
    for (TCustomDAConnection* connection : FConnections)
        if ((CheckOnly || !connection->Options()->DisconnectedMode()) && !connection->Connected())
            throw Exception(SConnectionNotActive);

    if (!CheckOnly) {
        // Goes by index so that the handler below knows how far the connects have come: if the
        // third connection fails, i is 2 and entries 0 to 2 are looked at.
        for (std::size_t i = 0; i < FConnections.size(); ++i) {
            TCustomDAConnection* connection = FConnections[i];
            if (!connection->Options()->DisconnectedMode()) continue;
            try {
                connection->InternalConnect();
            } catch (...) {
                // Give back the counted connects made so far, the failing one's if it holds one.
                for (std::size_t j = 0; j <= i; ++j) {
                    TCustomDAConnection* made = FConnections[j];
                    if (made->Options()->DisconnectedMode() && made->Connected()) made->InternalDisconnectAfterError();
                }
                throw;
            }
        }
    }

    // Must come before the binding below, since it may replace the driver object and the
    // connections would then be bound to the freed one.
    CheckITransaction();
    // Stays true only if all connections are in disconnected mode; one that is not turns it off.
    // ReleaseTransaction closes a borrowed transaction at its last release only when this is set.
    FDisconnectedMode = true;
    for (TCustomDAConnection* connection : FConnections) {
        if (connection->IConnection()) FITransaction->AddConnection(connection->IConnection());
        if (!connection->Options()->DisconnectedMode()) FDisconnectedMode = false;
    }
    // True means counted connects may be held and have to be given back. A check-only pass leaves
    // it false, so a later commit or rollback still does the full prepare.
    FPrepared = !CheckOnly;
}

// Refuses when already active, prepares, starts the driver transaction with failover handling, and
// only then sets the counts. OnStart fires last, when the component already shows the started
// state.
void TDATransaction::StartTransaction() {
    CheckInactive();
    // Checked before anything is connected, so a refusal here leaves nothing to give back.
    for (TCustomDAConnection* connection : FConnections)
        if (!connection->IsMultipleTransactionsSupported() && connection->CheckInTransaction(false))
            throw Exception(SMultipleTransactions);

    PrepareTransaction(false);
    Integer messageID = 0;
    TCustomDASQLMonitor::TRStart(SQLMonitorClass(), this, messageID, true);

    // The failover bracket is opened only for a transaction over exactly one connection; with
    // several, both callbacks below do nothing.
    TCustomDAConnection* single = FConnections.size() == 1 ? FConnections.front() : nullptr;
    ThenClosing(
        [&] {
            RunFailoverOperation(
                [single] {
                    if (single) single->BeginFailoverOperation(clTransStart, single->CanFailover());
                },
                [single] {
                    if (single) single->EndFailoverOperation();
                },
                RepeatOnCause(clTransStart),
                [this] {
                    for (TCustomDAConnection* connection : FConnections)
                        connection->RestoreTransactionsAfterReconnect();
                },
                [this] { FITransaction->StartTransaction(); });
        },
        [this] {
            // A transaction that did start keeps its connects. Otherwise the prepare is undone
            // here, because ResetAfterEnd will not run for a transaction that never began.
            if (FITransaction && FITransaction->GetInTransaction()) return;
            FPrepared = false;
            InternalDisconnectEach(FConnections);
        });

    // A connection with a single transaction must stop committing each statement by itself while
    // this one is open. ResetAfterEnd restores it.
    for (TCustomDAConnection* connection : FConnections)
        if (!connection->IsMultipleTransactionsSupported()) connection->SuppressAutoCommit();
    FTrStartCount = 1;
    FExplicitlyStarted = true;
    TCustomDASQLMonitor::TRStart(SQLMonitorClass(), this, messageID, false);
    if (FOnStart) FOnStart(this);
}

namespace {

// The server's transaction ended on each session of the driver transaction, and the locks of
// its savepoints with it (see TCRConnection::WorkDone).
void NoteEndOnSessions(TCRTransaction* Transaction) {
    // The driver object may be gone by the time the end is noted, so null is accepted.
    if (!Transaction) return;
    for (Integer i = 0; i < Transaction->Connections().Count(); ++i)
        if (TCRConnection* session = Transaction->Connections().Items(i)) session->NoteTransactionEnd();
}

}  // namespace

void TDATransaction::EndTransaction(TCRTransactionAction Action) {
    // Raised only after the trace and the OnCommit or OnRollback event, so a caller that gets this
    // error still finds the transaction ended.
    if (std::exception_ptr released = EndTransactionAnsweringRelease(Action)) std::rethrow_exception(released);
}

// Prepares if needed, traces, tells the clients, ends the driver transaction, clears the counts
// and fires the event. An error from the commit or rollback itself is not part of the answer; only
// one from ResetAfterEnd is returned.
std::exception_ptr TDATransaction::EndTransactionAnsweringRelease(TCRTransactionAction Action) {
    // Needed, for example, after RestoreAfterReconnect, which restarts the driver transaction but
    // leaves FPrepared false.
    if (!FPrepared) PrepareTransaction(false);
    Integer messageID = 0;
    const TClass monitor = SQLMonitorClass();
    if (Action == taCommit)
        TCustomDASQLMonitor::TRCommit(monitor, this, messageID, true);
    else
        TCustomDASQLMonitor::TRRollback(monitor, this, messageID, true);
    // Clients are told before the server ends the transaction, while their statements still have
    // it to work in.
    NotifyClients();
    // Giving back the connects once the server ended the transaction may raise (a disconnect
    // event, a logoff): the transaction is ended all the same, so the step finishes, traced and
    // told to OnCommit or OnRollback, before that error is raised.
    std::exception_ptr released;
    ThenClosing(
        [&] {
            if (Action == taCommit)
                FITransaction->Commit();
            else
                FITransaction->Rollback();
            NoteEndOnSessions(FITransaction);
        },
        [&] {
            // If the driver still reports a transaction after a failed end, the counts and
            // connects are kept, so the caller can try again or force the close.
            if (FITransaction && FITransaction->GetInTransaction()) return;
            try {
                ResetAfterEnd();
            } catch (...) {
                released = std::current_exception();
            }
        });
    if (Action == taCommit) {
        TCustomDASQLMonitor::TRCommit(monitor, this, messageID, false);
        if (FOnCommit) FOnCommit(this);
    } else {
        TCustomDASQLMonitor::TRRollback(monitor, this, messageID, false);
        if (FOnRollback) FOnRollback(this);
    }
    return released;
}

// Connections limited to one transaction are passed over. The list is copied, as a client may
// change it when told.
void TDATransaction::NotifyClients() {
    const TDAConnections connections = FConnections;
    for (TCustomDAConnection* connection : connections) {
        if (!connection->IsMultipleTransactionsSupported()) continue;
        const TTransactionClients clients = ClientsUsing(connection, this);
        for (TCustomDADataSet* dataSet : clients.DataSets) dataSet->ConnectChange(connection, false);
        for (TDAMetaData* metaData : clients.MetaData) metaData->ConnectChange(connection, false);
        for (TCustomDASQL* command : clients.Commands) command->ConnectionChanged(connection, false);
    }
}

// Unlike NotifyClients it covers all connections, because a lost session takes the statements with
// it whether or not several transactions are supported. One client's error does not keep the next
// from being reached.
void TDATransaction::DisconnectClients() {
    const TDAConnections connections = FConnections;
    for (TCustomDAConnection* connection : connections) {
        const TTransactionClients clients = ClientsUsing(connection, this);
        for (TCustomDADataSet* dataSet : clients.DataSets) {
            if (!dataSet->IRecordSet()) continue;
            try {
                dataSet->IRecordSet()->Disconnect();
            } catch (...) {
                // The session is gone already; its statement goes with it.
            }
        }
        for (TCustomDASQL* command : clients.Commands) {
            try {
                command->Disconnected();
            } catch (...) {
                // As above.
            }
        }
    }
}

void TDATransaction::Commit() { EndTransaction(taCommit); }

void TDATransaction::Rollback() { EndTransaction(taRollback); }

// FPrepared serves as the guard: it is cleared before the disconnects, so a second or nested call
// returns at once and the counted connects are given back only once. The counts are cleared before
// the disconnects too, so an error there cannot leave them stale.
void TDATransaction::ResetAfterEnd(bool AfterError) {
    if (!FPrepared) return;
    FPrepared = false;
    FTrStartCount = 0;
    FExplicitlyStarted = false;
    FUnCommitedStatementCount = 0;
    for (TCustomDAConnection* connection : FConnections)
        if (!connection->IsMultipleTransactionsSupported()) connection->RestoreAutoCommit();
    InternalDisconnectEach(FConnections, AfterError);
}

// Commits the work but leaves FTrStartCount, FPrepared and the connects as they are, so those who
// borrowed the transaction can go on using it. Only the count of uncommitted statements starts
// again from 0.
void TDATransaction::CommitRetaining() {
    CheckActive();
    Integer messageID = 0;
    TCustomDASQLMonitor::TRCommitRetaining(SQLMonitorClass(), this, messageID, true);
    FITransaction->CommitRetaining();
    NoteEndOnSessions(FITransaction);
    FUnCommitedStatementCount = 0;
    TCustomDASQLMonitor::TRCommitRetaining(SQLMonitorClass(), this, messageID, false);
}

// The counterpart of CommitRetaining: the work is undone, while the start count and the connects
// stay.
void TDATransaction::RollbackRetaining() {
    CheckActive();
    Integer messageID = 0;
    TCustomDASQLMonitor::TRRollbackRetaining(SQLMonitorClass(), this, messageID, true);
    FITransaction->RollbackRetaining();
    NoteEndOnSessions(FITransaction);
    FUnCommitedStatementCount = 0;
    TCustomDASQLMonitor::TRRollbackRetaining(SQLMonitorClass(), this, messageID, false);
}

void TDATransaction::Savepoint(const String& Name) {
    // Only checks and binds: a savepoint makes no counted connect, and a connection that is not
    // connected raises before anything is traced.
    if (!FPrepared) PrepareTransaction(true);
    Integer messageID = 0;
    TCustomDASQLMonitor::TRSavepoint(SQLMonitorClass(), this, Name, true, messageID);
    FITransaction->Savepoint(Name);
    TCustomDASQLMonitor::TRSavepoint(SQLMonitorClass(), this, Name, false, messageID);
}

void TDATransaction::ReleaseSavepoint(const String& Name) {
    if (!FPrepared) PrepareTransaction(true);
    Integer messageID = 0;
    TCustomDASQLMonitor::TRReleaseSavepoint(SQLMonitorClass(), this, Name, true, messageID);
    FITransaction->ReleaseSavepoint(Name);
    TCustomDASQLMonitor::TRReleaseSavepoint(SQLMonitorClass(), this, Name, false, messageID);
}

void TDATransaction::RollbackToSavepoint(const String& Name) {
    if (!FPrepared) PrepareTransaction(true);
    Integer messageID = 0;
    TCustomDASQLMonitor::TRRollbackToSavepoint(SQLMonitorClass(), this, Name, true, messageID);
    FITransaction->RollbackToSavepoint(Name);
    TCustomDASQLMonitor::TRRollbackToSavepoint(SQLMonitorClass(), this, Name, false, messageID);
}

// The first borrower starts the transaction and sets the count to 1; later ones only add to it. If
// the driver transaction is active while the count is 0, as ReleaseTransaction can leave it, the
// count goes to 1 without a new start.
void TDATransaction::GainTransaction() {
    if (FTrStartCount == 0 && !Active()) {
        StartTransaction();
        // StartTransaction marks each start as explicit; a borrowed one must not count as such, or
        // AutoCommitTransaction could hold back its commit.
        FExplicitlyStarted = false;
        return;
    }
    ++FTrStartCount;
}

// Commits after a statement, or only counts it as uncommitted. With one holder the transaction
// ends. With more it is committed and kept: after an explicit start (1) and a statement's gain
// (2), the commit is a retaining one and the user's transaction stays open.
void TDATransaction::AutoCommitTransaction(bool NeedCommit) {
    if (!NeedCommit || (FExplicitlyStarted && !CanAutoCommitExplicit())) {
        ++FUnCommitedStatementCount;
    } else if (FTrStartCount == 1) {
        Commit();
    } else if (FTrStartCount > 1) {
        CommitRetaining();
    }
}

// Gives back one gain. With a count of 3 it goes to 2 and nothing else happens. The last holder
// ends the transaction only in disconnected mode; otherwise it stays open with its count at 1.
void TDATransaction::ReleaseTransaction() {
    if (FTrStartCount > 1) {
        --FTrStartCount;
    } else if (FTrStartCount == 1 && FDisconnectedMode) {
        // Uncommitted statements must not be lost to the default close action, so the driver
        // transaction is left active with no holder, and the next GainTransaction picks it up
        // again.
        if (FUnCommitedStatementCount > 0)
            FTrStartCount = 0;
        else
            CloseTransaction(false);
    }
}

// Does nothing when inactive, so it can be called more than once. When active it goes through
// Commit or Rollback, so the clients, the monitor and the events hear of it as of any other end.
void TDATransaction::CloseTransaction(bool Force) {
    if (!Active()) return;
    // The end forced after a failed commit or rollback lets go of that error, and so of a
    // loss its logoff meets.
    auto forceEnd = [this] {
        // Reset comes first to clear the driver's own state; ResetAfterEnd then clears the counts
        // and gives back the connects if the transaction was prepared.
        if (FITransaction) FITransaction->Reset();
        ResetAfterEnd(true);
    };
    try {
        if (FDefaultCloseAction == taCommit)
            Commit();
        else
            Rollback();
    } catch (EDAError& E) {
        // While the component is being destroyed, a fatal error is dropped even without Force, and
        // the forced end is skipped.
        if (ComponentState().Contains(csDestroying) && E.IsFatalError()) return;
        if (!Force) throw;
        forceEnd();
    } catch (...) {
        if (!Force) throw;
        forceEnd();
    }
}

// Errors other than EDAError are left alone. The monitor and OnError hear of each EDAError; a
// fatal one also closes the transaction by force.
void TDATransaction::DoError(Exception& E, bool& Fail) {
    auto* error = dynamic_cast<EDAError*>(&E);
    if (!error) return;
    TCustomDASQLMonitor::DBError(SQLMonitorClass(), *error);
    if (FOnError) FOnError(this, *error, Fail);
    // The close below may raise further driver errors that come back to this handler. The flag
    // lets them be reported but keeps them from starting another close.
    if (FInProcessError || !error->IsFatalError()) return;
    FInProcessError = true;
    auto done = Finally([this] { FInProcessError = false; });
    try {
        CloseTransaction(true);
    } catch (...) {
        // The fatal error is the one the caller reports.
    }
}

void TDATransaction::ResetOnLoss() {
    // The transaction's own counted connects go once it is reset, each connection's even when
    // one before it raises.
    const bool active = Active();
    // Taken now because the count is set to 0 further down, before the connects are given back.
    const bool counted = active && FTrStartCount == 1;
    if (active) {
        // Remembers the count for RestoreAfterReconnect, or 0 when the driver says the transaction
        // cannot be restored. It has to be read before the transaction is ended.
        FFailOverSatus = FITransaction->CanRestoreAfterFailover() ? FTrStartCount : 0;
        DisconnectClients();
        // Calls the driver object directly and not Commit or Rollback, so no event fires and no
        // trace is written for an end forced by the loss. If the driver cannot end it, its state
        // is reset instead.
        try {
            if (FDefaultCloseAction == taCommit)
                FITransaction->Commit();
            else
                FITransaction->Rollback();
        } catch (...) {
            FITransaction->Reset();
        }
    } else {
        FFailOverSatus = 0;
    }
    FTrStartCount = 0;
    FUnCommitedStatementCount = 0;
    FExplicitlyStarted = false;
    FPrepared = false;
    // The loss being handled is the error told.
    if (counted) InternalDisconnectEach(FConnections, true);
}

void TDATransaction::RestoreAfterReconnect() {
    // Zero means nothing was open at the loss or it could not be restored, so no transaction is
    // started.
    if (FFailOverSatus <= 0 || !FITransaction) return;
    if (!FITransaction->GetInTransaction()) FITransaction->StartTransaction();
    // Gives the borrowers their holds back: with a count of 2 at the loss, two releases are again
    // expected.
    FTrStartCount = FFailOverSatus;
}
