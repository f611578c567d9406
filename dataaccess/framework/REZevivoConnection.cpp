// The connection component: driver connection, connect and disconnect steps, counted connects,
// the login prompt, transaction components, and the error handler that drives failover.
#include "dataaccess/framework/REZevivoConnection.h"

#include "dataaccess/framework/CRConnectionPool.h"
#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <utility>

namespace {

// Ties a connection component to the driver connection that does its work: it opens and closes the
// session, counts its uses, prompts for a login and reacts to a lost server. SetConnected(true)
// leads through ConnectWithPrompt to the dialog or to PerformConnect, which calls DoConnect.
// InternalConnect and InternalDisconnect put a use count around this, so that disconnected mode
// can close the session when the last use ends. Errors from the driver connection arrive in
// ProcessComponentError, which decides about reconnecting and marks a lost session invalid.
// FIConnection, FConnectCount and FTransactions are shared by these paths, so the order of their
// changes matters.
constexpr const Char* SPoolingNotAllowed = u"Operation is not allowed when Pooling is True";
constexpr const Char* SCannotConnect = u"Cannot connect to database";

bool IsFatal(const EDAError& E) { return E.IsFatalError(); }

}  // namespace

// --- Options -------------------------------------------------------------------------------------

void TDAConnectionOptions::SetDisconnectedMode(bool Value) {
    if (Value == FDisconnectedMode) return;
    // The session is closed before the mode changes. If closing raises, the old mode stays in
    // force.
    if (FOwner) FOwner->Disconnect();
    FDisconnectedMode = Value;
    if (FOwner && FOwner->IConnection()) FOwner->IConnection()->SetProp(prDisconnectedMode, Variant(Value));
}

// The value is stored here and passed on only if a driver connection exists; otherwise
// SetIConnection passes it when one arrives. The two BCD setters below work the same way.
void TDAConnectionOptions::SetDefaultSortType(TSortType Value) {
    FDefaultSortType = Value;
    if (FOwner && FOwner->IConnection())
        FOwner->IConnection()->SetProp(prDefaultSortType, Variant(static_cast<Integer>(Value)));
}

void TDAConnectionOptions::SetEnableBCD(bool Value) {
    FEnableBCD = Value;
    if (FOwner && FOwner->IConnection()) FOwner->IConnection()->SetProp(prEnableBCD, Variant(Value));
}

void TDAConnectionOptions::SetEnableFMTBCD(bool Value) {
    FEnableFMTBCD = Value;
    if (FOwner && FOwner->IConnection()) FOwner->IConnection()->SetProp(prEnableFMTBCD, Variant(Value));
}

void TDAConnectionOptions::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TDAConnectionOptions*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // Copying goes through the setters, so a different disconnected mode closes the target's
    // session and an existing driver connection receives the new values.
    SetKeepDesignConnected(source->FKeepDesignConnected);
    SetDisconnectedMode(source->FDisconnectedMode);
    SetLocalFailover(source->FLocalFailover);
    SetEnableBCD(source->FEnableBCD);
    SetEnableFMTBCD(source->FEnableFMTBCD);
}

void TPoolingOptions::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TPoolingOptions*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    MaxPoolSize = source->MaxPoolSize;
    MinPoolSize = source->MinPoolSize;
    ConnectionLifetime = source->ConnectionLifetime;
    Validate = source->Validate;
}

// --- Construction and destruction -------------------------------------------------------------

TCustomDAConnection::TCustomDAConnection(TComponent* Owner) : TCustomConnection(Owner) { SetLoginPrompt(true); }

// Covers a component deleted without a prior BeforeDestruction. At this point derived parts are
// already gone, so virtual calls made from here reach this class's versions.
TCustomDAConnection::~TCustomDAConnection() { BeforeDestructionWhenDeleted(); }

void TCustomDAConnection::BeforeDestructionWhenDeleted() noexcept {
    if (FBeforeDestructionRan) return;
    try {
        BeforeDestruction();
    } catch (...) {
        // A destructor cannot report what letting go of the server session answered.
    }
}

void TCustomDAConnection::BeforeDestruction() {
    // Set before anything can raise, so the destructor does not run the teardown a second time.
    FBeforeDestructionRan = true;
    TCustomConnection::BeforeDestruction();
    // The own command is a client of this connection: it goes while the connection is whole.
    FCommand.reset();
    try {
        Disconnect();
    } catch (...) {
        // Nothing may escape destruction; a lost server is swallowed by the disconnect step.
    }
    // Unlinks the dialog from both sides, so that it keeps no pointer to this connection.
    SetConnectDialog(nullptr);
    if (FIOHandler) {
        TCRIOHandlerUtils::UnRegisterClient(FIOHandler, this);
        FIOHandler->RemoveFreeNotification(this);
        FIOHandler = nullptr;
    }
    if (TDATransaction* internal = FInternalDefTransaction) {
        // The member is cleared before Free, so code running during the transaction's destruction
        // cannot reach it through this connection. The loop that follows ends because
        // RemoveTransaction erases the entry it is given.
        FInternalDefTransaction = nullptr;
        internal->Free();
    }
    while (!FTransactions.empty()) RemoveTransaction(FTransactions.back());
    TCustomDASQLMonitor::ObjectDestroyed(SQLMonitorClass(), this);
    // Comes last because the steps before it may still need the driver connection, for instance to
    // close the session.
    ReleaseIConnection();
}

TDAConnectionOptions* TCustomDAConnection::Options() {
    // Made on first use because CreateOptions is virtual, and a call from the constructor would
    // not reach a driver's override. PoolingOptions follows the same pattern.
    if (!FOptions) FOptions.reset(CreateOptions());
    return FOptions.get();
}

TPoolingOptions* TCustomDAConnection::PoolingOptions() {
    if (!FPoolingOptions) FPoolingOptions.reset(CreatePoolingOptions());
    return FPoolingOptions.get();
}

TDAConnectionOptions* TCustomDAConnection::CreateOptions() { return new TDAConnectionOptions(this); }

TPoolingOptions* TCustomDAConnection::CreatePoolingOptions() { return new TPoolingOptions(this); }

TDATransaction* TCustomDAConnection::CreateTransaction() {
    auto* transaction = new TDATransaction(nullptr);
    transaction->SetDefaultConnection(this);
    return transaction;
}

TDATransaction* TCustomDAConnection::InternalTransaction() {
    if (!FInternalDefTransaction) {
        // Built on first use: the driver's component class comes from an override.
        TDATransaction* transaction = CreateTransaction();
        // This flag makes DetachTransactions free the driver transaction outright instead of only
        // taking the connection out of it.
        transaction->FShareTransaction = true;
        // CreateTransaction here returns a transaction without an owner, so this connection
        // becomes the owner; one that already has an owner keeps it.
        if (!transaction->Owner()) InsertComponent(transaction);
        transaction->SetSubComponent(true);
        // A connection named "Main" gets a transaction named "trMain"; an unnamed connection
        // leaves the transaction unnamed.
        if (!Name().empty()) transaction->SetName(u"tr" + Name());
        FInternalDefTransaction = transaction;
    }
    return FInternalDefTransaction;
}

TDATransaction* TCustomDAConnection::EffectiveTransaction() {
    // The result is not null even when no default was assigned, since the internal transaction is
    // then built on demand.
    return FDefaultTransaction ? FDefaultTransaction : InternalTransaction();
}

TDATransaction* TCustomDAConnection::Transactions(Integer Index) const {
    if (Index < 0 || Index >= TransactionCount()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    return FTransactions[static_cast<std::size_t>(Index)];
}

// --- Driver classes and the driver connection ---------------------------------------------------

TClass TCustomDAConnection::GetIConnectionClass() {
    Assert(false, u"Must be overrided");
    return nullptr;
}

TClass TCustomDAConnection::GetICommandClass() {
    Assert(false, u"Must be overrided");
    return nullptr;
}

TClass TCustomDAConnection::GetIRecordSetClass() {
    Assert(false, u"Must be overrided");
    return nullptr;
}

TClass TCustomDAConnection::GetIMetaDataClass() {
    Assert(false, u"Must be overrided");
    return nullptr;
}

TClass TCustomDAConnection::SQLMonitorClass() { return TCustomDASQLMonitor::StaticClass(); }

TClass TCustomDAConnection::ConnectDialogClass() { return TCustomConnectDialog::StaticClass(); }

// Leaves the component without a driver connection, which DoConnect rejects with its assertion; a
// driver's override has to set one.
void TCustomDAConnection::CreateIConnection() { SetIConnection(nullptr); }

// Only exchanges the pointer and sets up the new driver connection. The previous one is not freed
// here, so the caller must first keep it in a local and then free it or give it back.
void TCustomDAConnection::SetIConnection(TCRConnection* Value) {
    FIConnection = Value;
    if (!Value) return;
    Value->SetOnError([this](Exception& E, bool& Fail, bool& Reconnect, bool& Reexecute, Integer ReconnectAttempt,
                             TConnLostCause& ConnLostCause) {
        ProcessComponentError(E, Fail, Reconnect, Reexecute, ReconnectAttempt, ConnLostCause);
    });
    // A failed reconnect closes the component as a normal disconnect would. A successful one fires
    // AfterConnect without passing through PerformConnect, so the use count does not move.
    Value->SetOnReconnectError([this] { Disconnect(); });
    Value->SetOnReconnectSuccess([this] {
        if (AfterConnect()) AfterConnect()(this);
    });
    Value->SetComponent(this);
    Value->SetIOHandler(FIOHandler);
    // The settings are passed in full each time, because property setters reach only the driver
    // connection that exists when they are called.
    Value->SetProp(prAutoCommit, Variant(FAutoCommit));
    Value->SetProp(prConvertEOL, Variant(FConvertEOL));
    Value->SetProp(prDisconnectedMode, Variant(Options()->DisconnectedMode()));
    Value->SetProp(prEnableBCD, Variant(Options()->EnableBCD()));
    Value->SetProp(prEnableFMTBCD, Variant(Options()->EnableFMTBCD()));
    Value->SetProp(prDefaultSortType, Variant(static_cast<Integer>(Options()->DefaultSortType())));
}

void TCustomDAConnection::DetachTransactions() {
    // Must run while FIConnection is still set, because a transaction that is not the internal one
    // is detached by that pointer. Such a transaction keeps its driver transaction and loses only
    // this connection.
    for (TDATransaction* transaction : FTransactions) {
        if (transaction->FShareTransaction)
            transaction->FreeITransaction();
        else if (transaction->FITransaction && FIConnection)
            transaction->FITransaction->RemoveConnection(FIConnection);
    }
}

void TCustomDAConnection::GiveBackToPool(TCRConnection* Connection) {
    // The pool may hand the session to another component: nothing may call back into this one.
    Connection->SetOnReconnectError(nullptr);
    Connection->SetOnReconnectSuccess(nullptr);
    // This is the last step, since the session may belong to someone else as soon as it is back in
    // the pool.
    Connection->ReturnToPool();
}

void TCustomDAConnection::ReleaseIConnection() {
    TCRConnection* connection = FIConnection;
    if (!connection) return;
    // Transactions are detached while the member is still set, and the member is cleared before
    // the driver connection is freed or given back. Nothing can then reach the old session through
    // this component.
    DetachTransactions();
    SetIConnection(nullptr);
    // Without a pool this component owns the driver connection and frees it; with one, the pool
    // decides what becomes of it.
    if (!connection->Pool()) {
        connection->Free();
        return;
    }
    try {
        GiveBackToPool(connection);
    } catch (...) {
        // The pool closed a session that could not end its work; a connected one was given
        // back by the disconnect, which told what it met.
    }
}

bool TCustomDAConnection::GetConnected() { return FIConnection && FIConnection->GetConnected(); }

// --- Connect and disconnect --------------------------------------------------------------------

void TCustomDAConnection::DoConnect() {
    const TClass monitor = SQLMonitorClass();
    // The same messageID goes to the call before and the call after the connect, which lets the
    // monitor pair them. When connecting raises, the second call is not made.
    Integer messageID = 0;
    TCustomDASQLMonitor::DBConnect(monitor, this, messageID, true);
    CreateIConnection();
    Assert(FIConnection != nullptr, u"No driver connection");
    // Registered as a clConnect operation, so a server lost during the connect can be recognized
    // as such by FindLostOperation.
    BeginFailoverOperation(clConnect, true);
    CallStartWaitHook();
    // The closing step is nested so that the failover operation is ended even when the stop-wait
    // hook raises; otherwise its entry would stay on the stack.
    ThenClosing(
        [this] {
            InternalTransaction()->CheckITransaction();
            FIConnection->SetUsername(FUsername);
            FIConnection->SetPassword(FPassword);
            FIConnection->SetServer(GetServer());
            FIConnection->Connect(String());
        },
        [this] { ThenClosing([] { CallStopWaitHook(); }, [this] { EndFailoverOperation(); }); });
    TCustomDASQLMonitor::DBConnect(monitor, this, messageID, false);
}

void TCustomDAConnection::DoDisconnect() {
    auto closeSession = [this] {
        // Makes the closing harmless to repeat: a session that is already closed causes no work
        // and no monitor messages.
        if (!GetConnected()) return;
        const TClass monitor = SQLMonitorClass();
        Integer messageID = 0;
        TCustomDASQLMonitor::DBDisconnect(monitor, this, messageID, true);
        // Only a valid session goes back to the pool. One marked invalid is disconnected instead,
        // so that no other component receives it.
        if (FIConnection->Pool() && FIConnection->IsValid()) {
            TCRConnection* connection = FIConnection;
            DetachTransactions();
            // The pool has the connection however the giving back ends (it closes one that
            // could not end its work), so this component lets go of it in every case.
            ThenClosing([&] { GiveBackToPool(connection); }, [this] { SetIConnection(nullptr); });
        } else {
            FIConnection->Disconnect();
        }
        TCustomDASQLMonitor::DBDisconnect(monitor, this, messageID, false);
    };
    FLossAtLogoff = nullptr;
    // Read before the logoff starts, because the logoff itself may mark the session invalid. The
    // comparison below then tells a loss found now from one reported earlier.
    const bool wasValid = FIConnection && FIConnection->IsValid();
    try {
        try {
            DisconnectTransaction();
        } catch (...) {
            // The session is closed even when ending the transactions raised, and then the first
            // error goes on. If closing raises as well, its error takes the place of the first.
            closeSession();
            throw;
        }
        closeSession();
    } catch (EDAError& E) {
        // A session found lost has had its error reported: its failing logoff is no news, and
        // the disconnect completes with its notification.
        const bool lost = !FIConnection || !FIConnection->IsValid();
        // Only a fatal error can be swallowed, and only for a lost session or during destruction.
        // A missing driver connection counts as lost, because giving a session back to the pool
        // clears the pointer even when that fails.
        if (IsFatal(E) && (lost || ComponentState().Contains(csDestroying))) {
            // Unless this logoff is what found the session lost: then no one was told yet.
            if (wasValid) FLossAtLogoff = std::current_exception();
            return;
        }
        throw;
    }
}

void TCustomDAConnection::DisconnectTransaction() {
    // Works on a copy, since closing a transaction may change FTransactions and invalidate
    // iterators into it.
    const std::vector<TDATransaction*> transactions = FTransactions;
    for (TDATransaction* transaction : transactions) {
        try {
            transaction->CloseTransaction(true);
        } catch (...) {
            // A transaction that cannot close is dropped with the session.
        }
    }
}

void TCustomDAConnection::PerformConnect(bool Retry) {
    // While the form is being read the properties may not all be set yet, so the wish to connect
    // is only noted and Loaded acts on it.
    if (ComponentState().Contains(csReading)) {
        FStreamedConnected = true;
        return;
    }
    if (GetConnected()) return;
    if (!Retry && BeforeConnect()) BeforeConnect()(this);
    DoConnect();
    // Counted only after DoConnect succeeded. A caller that has already counted this use, such as
    // ConnectWithPrompt, puts its own count back afterwards.
    ++FConnectCount;
    // Clients are told before AfterConnect fires, so the handler runs with them already informed.
    SendConnectEvent(true);
    if (AfterConnect()) AfterConnect()(this);
}

void TCustomDAConnection::SetConnected(bool Value) {
    if (Value == GetConnected()) return;
    // Kept for the catch block below: when connecting raises the count from 0 to 1 and then fails,
    // it returns to 0.
    const Integer entryCount = FConnectCount;
    TNotifyEvent beforeDisconnect = BeforeDisconnect();
    try {
        if (Value) {
            // A connect requested by the streamed property is not a counted use.
            if (!FStreamedConnected) ++FConnectCount;
        } else {
            // An explicit disconnect ends all counted uses at once, whatever their number, and
            // allows the login prompt to appear again at the next connect.
            FConnectCount = 0;
            FShouldShowPrompt = true;
            if (beforeDisconnect) beforeDisconnect(this);
            // Clients are told while the session is still open, so they can finish their work on
            // the server.
            DisconnectNotifyingClients();
        }
        if (ComponentState().Contains(csReading)) {
            // At run time a streamed value is remembered only with KeepDesignConnected; at design
            // time it is remembered in any case.
            if (Options()->KeepDesignConnected() || ComponentState().Contains(csDesigning)) FStreamedConnected = Value;
            return;
        }
        if (!Value) {
            // BeforeDisconnect fired already; the host's setter must not fire it again. The handler
            // is moved back, which allocates nothing and so cannot raise in the guard.
            SetBeforeDisconnect(nullptr);
            auto restore = Finally([&] { SetBeforeDisconnect(std::move(beforeDisconnect)); });
            TCustomConnection::SetConnected(false);
            return;
        }
        ConnectWithPrompt();
    } catch (...) {
        FConnectCount = entryCount;
        throw;
    }
}

// The loop ends when a pass raises nothing, or with the first error that is not fatal. A client
// must therefore have let go of its state before it raises a fatal error, or the next pass meets
// the same error.
void TCustomDAConnection::DisconnectNotifyingClients() {
    // A client that finds the session lost while closing is told again until it is done.
    for (;;) {
        try {
            SendConnectEvent(false);
            return;
        } catch (EDAError& E) {
            if (!IsFatal(E)) throw;
        }
    }
}

void TCustomDAConnection::ConnectWithPrompt() {
    if (NeedLoginPrompt() && ConnectDialogClass()) {
        std::unique_ptr<TCustomConnectDialog, TFreeDeleter> created;
        TCustomConnectDialog* dialog = FConnectDialog;
        if (!dialog) {
            created.reset(ConnectDialogClass()->Create<TCustomConnectDialog>(nullptr));
            dialog = created.get();
        }
        dialog->SetConnection(this);
        // SetConnected has already counted this use, while connects made from the dialog may move
        // the count. A confirmed dialog restores the saved value, and a refusal or an exception
        // gives the use back: from 1 it stays 1 or becomes 0.
        const Integer saved = FConnectCount;
        bool confirmed = false;
        {
            auto restore = Finally([&] { FConnectCount = confirmed ? saved : saved - 1; });
            confirmed = dialog->Execute();
        }
        // A temporary dialog is unlinked before it is freed, so the connection keeps no free
        // notification for it.
        if (created) created->SetConnection(nullptr);
        created.reset();
        if (!confirmed) {
            // A refusal at run time ends in the silent abort exception. A streamed connect or one
            // at design time raises an error with a text instead.
            if (!FStreamedConnected && !ComponentState().Contains(csDesigning)) Abort();
            DatabaseError(SCannotConnect);
        }
        // Nothing connects here after a confirmation: the function behind the dialog has already
        // done so when NeedConnect is set.
        return;
    }
    const Integer saved = FConnectCount;
    try {
        PerformConnect(false);
    } catch (...) {
        // The session may have opened before a later step raised, for example an AfterConnect
        // handler. The use then stays counted, since the session is there.
        FConnectCount = GetConnected() ? saved : saved - 1;
        throw;
    }
    // Takes back the increment made by PerformConnect, which would count the same use twice: 1
    // became 2 and is 1 again.
    FConnectCount = saved;
}

bool TCustomDAConnection::NeedLoginPrompt() {
    if (FLockLoginPrompt) return false;
    const bool designing = ComponentState().Contains(csDesigning);
    // With LoginPrompt off there is still one case for a prompt: at design time, when neither a
    // user name nor a password is set.
    if (!LoginPrompt() && (!designing || !FUsername.empty() || !FPassword.empty())) return false;
    // Loading a form in the designer must not bring up the prompt.
    if (designing && (ComponentState().Contains(csReading) || FStreamedConnected)) return false;
    return true;
}

bool TCustomDAConnection::ShouldStoreConnected() { return GetConnected() && !Options()->DisconnectedMode(); }

void TCustomDAConnection::InternalConnect() {
    // The lock is held through the whole connect, so a second thread waits for the result instead
    // of seeing a half-finished count.
    TLockGuard counted(FConnectCountLock);
    // The count this use should leave behind. Connect may raise the count again through
    // SetConnected, so the guard below writes this value back: from 0, kept is 1 even if the count
    // passed through 2.
    Integer kept = ++FConnectCount;
    const bool loginPrompt = LoginPrompt();
    // The prompt is suppressed when an earlier use has already settled the login; the guard
    // restores the property and asks again only if no session came about.
    SetLoginPrompt(loginPrompt && FShouldShowPrompt);
    auto restore = Finally([&] {
        FConnectCount = kept;
        SetLoginPrompt(loginPrompt);
        FShouldShowPrompt = !GetConnected();
    });
    try {
        Connect();
    } catch (EFailOver&) {
        // The session was re-established while connecting.
    } catch (...) {
        // The use this connect was for never starts, so its count goes back even when the
        // session opened and only a step after it raised (the stop-wait hook); in disconnected
        // mode a session no use holds any more is closed again.
        --kept;
        // The session is closed only if this was the last use and no transaction is open. The
        // guard captured kept by reference, so it writes the lowered value after this block.
        if (kept == 0 && GetConnected() && Options()->DisconnectedMode() && !CheckInTransaction(false)) {
            try {
                Disconnect();
            } catch (...) {
                // The connect's own error is the one told.
            }
        }
        throw;
    }
}

// For callers that need to know when the logoff itself discovered the loss, an error that
// DoDisconnect only noted.
void TCustomDAConnection::InternalDisconnect() {
    if (std::exception_ptr lost = InternalDisconnectFindingLoss()) std::rethrow_exception(lost);
}

void TCustomDAConnection::InternalDisconnectAfterError() noexcept {
    try {
        (void)InternalDisconnectFindingLoss();
    } catch (...) {
        // The earlier error is the one told.
    }
}

std::exception_ptr TCustomDAConnection::InternalDisconnectFindingLoss() {
    TLockGuard counted(FConnectCountLock);
    std::exception_ptr lost;
    // The count does not go below zero, since an explicit disconnect may already have cleared it
    // while this use was still running.
    if (FConnectCount > 0) --FConnectCount;
    // With two uses the first end only lowers the count to 1; the second brings it to 0 and closes
    // the session. An open transaction keeps the session, because closing would end its work.
    if (FConnectCount == 0 && Options()->DisconnectedMode() && !CheckInTransaction(false)) {
        Disconnect();
        // Takes the noted loss and clears it in one step, so it is reported once.
        lost = std::exchange(FLossAtLogoff, nullptr);
    }
    // Has to follow the Disconnect above, because SetConnected(false) turns this flag on.
    // Reopening the session for the next use then does not ask for the login again.
    FShouldShowPrompt = false;
    return lost;
}

void TCustomDAConnection::Loaded() {
    TCustomConnection::Loaded();
    // The flag must stay set during SetConnected, which reads it to leave the count alone, and is
    // cleared however that ends.
    auto clear = Finally([this] { FStreamedConnected = false; });
    if (!FStreamedConnected) return;
    try {
        SetConnected(true);
    } catch (...) {
        // At design time the failure is only shown; the form must still load.
        if (!ComponentState().Contains(csDesigning)) throw;
    }
}

void TCustomDAConnection::AssignConnect(TCustomDAConnection* Source) {
    Disconnect();
    // Pooled connections are refused on either side, and the check comes after this side has
    // already been disconnected.
    if (FPooling || (Source && Source->FPooling)) throw Exception(SPoolingNotAllowed);
    if (!Source) {
        if (FIConnection) FIConnection->AssignConnect(nullptr);
        return;
    }
    AssignConnectParams(Source);
    // This side follows the source: it gets a driver connection if the source has one and gives up
    // its own if not.
    if (Source->FIConnection) {
        if (!FIConnection) CreateIConnection();
    } else {
        ReleaseIConnection();
    }
    if (!FIConnection) return;
    FIConnection->AssignConnect(Source->FIConnection);
    // The session taken over may already be in a transaction, so the component's transaction is
    // prepared for it right away.
    if (FIConnection->GetInternalTransaction()->GetInTransaction()) EffectiveTransaction()->PrepareTransaction(false);
}

void TCustomDAConnection::AssignConnectParams(TCustomDAConnection* Source) {
    // Writes the fields directly instead of using the setters, each of which would call
    // Disconnect; AssignConnect has already done that.
    FUsername = Source->FUsername;
    FPassword = Source->FPassword;
    FServer = Source->FServer;
}

void TCustomDAConnection::RemoveFromPool() {
    // Marking the session invalid is enough: DoDisconnect then closes it instead of giving it back
    // to the pool.
    if (FIConnection) FIConnection->SetIsValid(false);
}

void TCustomDAConnection::MonitorMessage(const String& Msg) {
    TCustomDASQLMonitor::CustomMessage(SQLMonitorClass(), this, Msg);
}

void TCustomDAConnection::RegisterClient(TObject* Client, TConnectChangeEvent Event) {
    // FCommands is a second list beside the host's client list, holding only the commands. Both
    // change under one lock so that they agree, and a command registered twice is listed once.
    TLockGuard guard(hRegisterClient);
    TCustomConnection::RegisterClient(Client, std::move(Event));
    if (auto* command = dynamic_cast<TCustomDASQL*>(Client))
        if (std::find(FCommands.begin(), FCommands.end(), command) == FCommands.end()) FCommands.push_back(command);
}

void TCustomDAConnection::UnRegisterClient(TObject* Client) {
    TLockGuard guard(hRegisterClient);
    TCustomConnection::UnRegisterClient(Client);
    FCommands.erase(std::remove(FCommands.begin(), FCommands.end(), Client), FCommands.end());
}

void TCustomDAConnection::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove) {
        if (AComponent == FConnectDialog) FConnectDialog = nullptr;
        if (AComponent == FDefaultTransaction) FDefaultTransaction = nullptr;
        if (AComponent == FIOHandler) {
            // The driver connection has its own pointer to the handler, which must be cleared
            // together with this one.
            FIOHandler = nullptr;
            if (FIConnection) FIConnection->SetIOHandler(nullptr);
        }
    }
    TCustomConnection::Notification(AComponent, Operation);
}

// --- Properties ----------------------------------------------------------------------------------

void TCustomDAConnection::SetUsername(const String& Value) {
    if (Value == FUsername) return;
    // A session belongs to the credentials it was opened with, so a change closes it first. If
    // that raises, the old value stays. Password and server are handled alike.
    Disconnect();
    FUsername = Value;
}

void TCustomDAConnection::SetPassword(const String& Value) {
    if (Value == FPassword) return;
    Disconnect();
    FPassword = Value;
}

void TCustomDAConnection::WriteServer(const String& Value) {
    if (Value == FServer) return;
    Disconnect();
    FServer = Value;
}

void TCustomDAConnection::SetAutoCommit(bool Value) {
    FAutoCommit = Value;
    if (FIConnection) FIConnection->SetProp(prAutoCommit, Variant(Value));
}

void TCustomDAConnection::SetConvertEOL(bool Value) {
    FConvertEOL = Value;
    if (FIConnection) FIConnection->SetProp(prConvertEOL, Variant(Value));
}

void TCustomDAConnection::SetPooling(bool Value) {
    if (Value == FPooling) return;
    SetConnected(false);
    // Whether a driver connection is freed or returned depends on its pool, so the one obtained
    // under the old setting is released before the flag changes.
    ReleaseIConnection();
    FPooling = Value;
}

void TCustomDAConnection::SetConnectDialog(TCustomConnectDialog* Value) {
    if (Value == FConnectDialog) return;
    if (TCustomConnectDialog* old = FConnectDialog) {
        FConnectDialog = nullptr;
        // The dialog may have been linked to another connection in the meantime; that link must
        // not be cut here.
        if (old->Connection() == this) old->SetConnection(nullptr);
        old->RemoveFreeNotification(this);
    }
    FConnectDialog = Value;
    if (Value) {
        Value->SetConnection(this);
        Value->FreeNotification(this);
    }
}

void TCustomDAConnection::SetIOHandler(TCRIOHandler* Value) {
    if (Value == FIOHandler) return;
    if (FIOHandler) {
        TCRIOHandlerUtils::UnRegisterClient(FIOHandler, this);
        FIOHandler->RemoveFreeNotification(this);
    }
    // The open session works through the old handler, so it is closed before the handler is
    // exchanged.
    Disconnect();
    FIOHandler = Value;
    if (Value) {
        TCRIOHandlerUtils::RegisterClient(Value, this);
        Value->FreeNotification(this);
    }
    if (FIConnection) FIConnection->SetIOHandler(Value);
}

void TCustomDAConnection::SetDefaultTransaction(TDATransaction* Value) {
    // The internal transaction is the fallback anyway, so assigning it means having no default.
    // Storing it as the default would subject it to the removal below at the next change.
    if (Value == FInternalDefTransaction) Value = nullptr;
    if (Value == FDefaultTransaction) return;
    if (TDATransaction* old = FDefaultTransaction) {
        old->RemoveFreeNotification(this);
        RemoveTransaction(old);
    }
    FDefaultTransaction = Value;
    if (Value) {
        AddTransaction(Value);
        Value->FreeNotification(this);
    }
}

// Changes only the driver's property and leaves FAutoCommit alone, so RestoreAutoCommit can put
// the component's setting back.
void TCustomDAConnection::SuppressAutoCommit() {
    if (FIConnection) FIConnection->SetProp(prAutoCommit, Variant(false));
}

void TCustomDAConnection::RestoreAutoCommit() {
    if (FIConnection) FIConnection->SetProp(prAutoCommit, Variant(FAutoCommit));
}

// --- Transactions ----------------------------------------------------------------------------------

void TCustomDAConnection::AddTransaction(TDATransaction* Transaction) {
    if (std::find(FTransactions.begin(), FTransactions.end(), Transaction) != FTransactions.end()) return;
    // The entry is stored before the transaction is told, so a call back into this method ends at
    // the duplicate test above.
    FTransactions.push_back(Transaction);
    Transaction->DoAddConnection(this);
}

void TCustomDAConnection::RemoveTransaction(TDATransaction* Transaction) {
    auto it = std::find(FTransactions.begin(), FTransactions.end(), Transaction);
    if (it == FTransactions.end()) return;
    // Erased before the transaction is told, so a repeated call finds nothing to do. A transaction
    // that was the default also loses that role.
    FTransactions.erase(it);
    if (FDefaultTransaction == Transaction) FDefaultTransaction = nullptr;
    Transaction->DoRemoveConnection(this);
}

bool TCustomDAConnection::CheckInTransaction(bool) {
    // Asks the driver's transactions, so a component transaction that has none counts as idle.
    return std::any_of(FTransactions.begin(), FTransactions.end(), [](TDATransaction* transaction) {
        return transaction->FITransaction && transaction->FITransaction->GetInTransaction();
    });
}

TDATransaction* TCustomDAConnection::UsedTransaction() {
    // When the server allows one transaction at a time, the active one is the one statements run
    // in, even if another is set as default. Without an active one the default or internal
    // transaction is used.
    if (!IsMultipleTransactionsSupported())
        for (TDATransaction* transaction : FTransactions)
            if (transaction->Active()) return transaction;
    return EffectiveTransaction();
}

void TCustomDAConnection::StartTransaction() { EffectiveTransaction()->StartTransaction(); }

void TCustomDAConnection::Commit() { EffectiveTransaction()->Commit(); }

void TCustomDAConnection::Rollback() { EffectiveTransaction()->Rollback(); }

void TCustomDAConnection::CommitRetaining() { EffectiveTransaction()->CommitRetaining(); }

void TCustomDAConnection::RollbackRetaining() { EffectiveTransaction()->RollbackRetaining(); }

void TCustomDAConnection::Savepoint(const String& Name) { EffectiveTransaction()->Savepoint(Name); }

void TCustomDAConnection::RollbackToSavepoint(const String& Name) { EffectiveTransaction()->RollbackToSavepoint(Name); }

void TCustomDAConnection::ReleaseSavepoint(const String& Name) { EffectiveTransaction()->ReleaseSavepoint(Name); }

// --- Failover ------------------------------------------------------------------------------------

Integer TCustomDAConnection::BeginFailoverOperation(TConnLostCause Operation, bool AllowFailOver) {
    // Without local failover nothing is put on the stack, and EndFailoverOperation tests the same
    // option before taking anything off.
    if (!Options()->LocalFailover()) return 0;
    return FOperationsStack.BeginFailoverOperation(Operation, AllowFailOver);
}

void TCustomDAConnection::EndFailoverOperation() noexcept {
    // The begin made the options; nothing is made here.
    if (FOptions && FOptions->LocalFailover()) FOperationsStack.EndFailoverOperation();
}

bool TCustomDAConnection::CanFailover() {
    // One open transaction that cannot be restored is enough to forbid a failover. With no open
    // transaction the answer is true.
    return std::none_of(FTransactions.begin(), FTransactions.end(), [](TDATransaction* transaction) {
        TCRTransaction* driver = transaction->FITransaction;
        return driver && driver->GetInTransaction() && !driver->CanRestoreAfterFailover();
    });
}

void TCustomDAConnection::ResetTransactionsOnLoss() {
    // A copy is walked because resetting a transaction may change FTransactions; the restore after
    // a reconnect does the same.
    const std::vector<TDATransaction*> transactions = FTransactions;
    for (TDATransaction* transaction : transactions) transaction->ResetOnLoss();
}

void TCustomDAConnection::RestoreTransactionsAfterReconnect() {
    const std::vector<TDATransaction*> transactions = FTransactions;
    for (TDATransaction* transaction : transactions) transaction->RestoreAfterReconnect();
}

bool TCustomDAConnection::CountsConnectsOnLoss(TComponent* Component) { return ComponentCountsConnects(Component); }

TConnLostCause TCustomDAConnection::FindLostOperation(TComponent* Component) {
    // A lost connect is not repeated when it would show the login prompt again.
    const bool wouldPrompt = FShouldShowPrompt && NeedLoginPrompt() && ConnectDialogClass() != nullptr;
    return FOperationsStack.FindLostOperation(CountsConnectsOnLoss(Component), FConnectCount, wouldPrompt,
                                              CanFailover());
}

// The driver connection calls this for its errors and reads the decision from the reference
// parameters. A fatal error passes through finding the lost operation, the retry decision, the
// error event and cleanup; other errors stop after the event.
void TCustomDAConnection::ProcessComponentError(Exception& E, bool& Fail, bool& Reconnect, bool& Reexecute,
                                                Integer ReconnectAttempt, TConnLostCause& ConnLostCause) {
    ConnLostCause = clUnknown;
    // An exception of another type gives null here, so it is neither monitored, nor treated as
    // fatal, nor passed to FOnError.
    auto* error = dynamic_cast<EDAError*>(&E);
    if (error) TCustomDASQLMonitor::DBError(SQLMonitorClass(), *error);
    const bool fatal = error && error->IsFatalError();
    const bool localFailover = Options()->LocalFailover();
    TComponent* component = error ? error->Component() : nullptr;

    // Reconnecting needs local failover, transactions that can be restored, and one of three
    // situations: an open session, a repeated attempt, or a lost connect in disconnected mode. A
    // clConnectionApply loss is exempt from the transaction condition.
    if (fatal) {
        ConnLostCause = FindLostOperation(component);
        // Without local failover a lost session is closed and its error raised.
        Reconnect = localFailover &&
                    (GetConnected() || ReconnectAttempt > 0 ||
                     (ConnLostCause == clConnect && Options()->DisconnectedMode())) &&
                    (CanFailover() || ConnLostCause == clConnectionApply);
        // Rows still to fetch, or a prepared statement, would be lost with the old session.
        if (Reconnect && DataSetsBlockReconnect(this, ConnLostCause, component)) Reconnect = false;
    }

    if (Reconnect && localFailover) {
        // The default depends on the lost operation. A handler receives it by reference and may
        // replace it before it is turned into the flags.
        TRetryMode retryMode = DefaultRetryMode(ConnLostCause);
        if (FOnConnectionLost)
            FOnConnectionLost(this, component, ConnLostCause, retryMode);
        else if (ReconnectAttempt > 0)
            // Without a handler the default answers the first attempt only: a server that
            // stays away must end in its error, not in endless attempts.
            retryMode = rmRaise;
        ApplyRetryMode(retryMode, ConnLostCause, Reconnect, Reexecute, Fail);
    }

    // An error whose operation will be repeated is not shown to the handler, since the repetition
    // may succeed.
    if (!Reexecute && FOnError && error) FOnError(this, *error, Fail);

    if (!fatal) return;
    if (FIConnection) {
        // The invalid mark keeps this session from returning to the pool, and the pool is told as
        // well because its other sessions may have lost the same server.
        FIConnection->SetIsValid(false);
        if (auto* pool = dynamic_cast<TCRConnectionPool*>(FIConnection->Pool())) pool->Invalidate();
    }
    // Transactions are reset on the first report of a loss only; errors of later attempts belong
    // to the same loss.
    if (ReconnectAttempt != 0) return;
    ResetTransactionsOnLoss();
    // When a reconnect follows, the component must stay as it is for it. The flag stops recursion,
    // because the Disconnect below can raise a fatal error that leads back into this method.
    if (Reconnect || FInProcessError) return;
    FInProcessError = true;
    auto done = Finally([this] { FInProcessError = false; });
    try {
        Disconnect();
    } catch (...) {
        // The error that caused the disconnect is the one the user sees.
    }
}
