// Driver connection and transactions: property codes, the error loop that reconnects a lost
// session, and distributed transactions over the coordinator.
#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/framework/MTSCall.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"

#include <algorithm>

namespace {

constexpr const Char* SNoDTC = u"MS DTC transactions not supported";

// A Boolean property value: the host reads anything Boolean-convertible.
bool AsFlag(const Variant& Value) { return Value.AsBoolean(); }

// An enumeration ordinal that must name one of Count values; anything else is a broken
// caller, not a value to store.
Integer CheckedOrdinal(const Variant& Value, Integer Count, const Char* What) {
    const Integer v = Value.AsInteger();
    Assert(v >= 0 && v < Count, [&] { return String(u"Invalid ") + What + u" " + IntToStr(v); });
    return v;
}

}  // namespace

void RaiseUnknownProp(Integer Prop) {
    Assert(false, IntToStr(Prop));
    throw EAssertionFailed(IntToStr(Prop));  // not reached: Assert(false) always raises
}

// --- TCRConnection ----------------------------------------------------------------------------

TCRConnection::TCRConnection() : FHttpOptions(std::make_unique<THttpOptions>()) {}

// Lock holders may outlive the connection; marking the locks ended tells them that no savepoint is
// left to release.
TCRConnection::~TCRConnection() { NoteTransactionEnd(); }

void TCRConnection::NoteTransactionEnd() {
    std::lock_guard guard(FSavepointLocksGuard);
    for (const TSavepointLockPtr& lock : FSavepointLocks) lock->Ended = true;
    FSavepointLocks.clear();
}

// Locks must be added in the order their savepoints were set, because ReleaseSavepointLocks treats
// the back of the list as the newest.
void TCRConnection::AddSavepointLock(const TSavepointLockPtr& Lock) {
    std::lock_guard guard(FSavepointLocksGuard);
    FSavepointLocks.push_back(Lock);
}

bool TCRConnection::HasSavepointLock(const String& Savepoint) const {
    std::lock_guard guard(FSavepointLocksGuard);
    return std::any_of(FSavepointLocks.begin(), FSavepointLocks.end(),
                       [&](const TSavepointLockPtr& Lock) { return AnsiSameText(Lock->Savepoint, Savepoint); });
}

// Returns the savepoint the caller has to roll back to, or an empty string when nothing can be
// undone yet. Take locks A, B and C, all with WorkBefore 5, while FWorkDone is 5. Releasing B
// alone returns nothing, as C behind it is still held. Releasing C then walks back over C and B,
// stops at A, and returns B's savepoint, which covers C too. Had FWorkDone moved on to 6, nothing
// would be returned, since a rollback would also undo that later work.
String TCRConnection::ReleaseSavepointLocks(const std::vector<TSavepointLockPtr>& Locks) {
    std::lock_guard guard(FSavepointLocksGuard);
    // A lock no longer in the list has already ended with its transaction or an earlier rollback,
    // so it is passed over.
    for (const TSavepointLockPtr& lock : Locks)
        if (std::find(FSavepointLocks.begin(), FSavepointLocks.end(), lock) != FSavepointLocks.end())
            lock->Released = true;
    // Read once, so that every lock in the walk is compared with the same count even if other
    // threads add work meanwhile.
    const std::uint64_t work = FWorkDone.load();
    std::size_t first = FSavepointLocks.size();
    while (first > 0 && FSavepointLocks[first - 1]->Released && FSavepointLocks[first - 1]->WorkBefore == work) --first;
    if (first == FSavepointLocks.size()) return String();
    // Ended however the rollback goes: a session that fails it is lost, and its locks with it.
    for (std::size_t k = first; k < FSavepointLocks.size(); ++k) FSavepointLocks[k]->Ended = true;
    // Copied before the erase, which may destroy the lock that holds the name.
    String savepoint = FSavepointLocks[first]->Savepoint;
    FSavepointLocks.erase(FSavepointLocks.begin() + std::ptrdiff_t(first), FSavepointLocks.end());
    return savepoint;
}

void TCRConnection::BeforeDestruction() {
    // Disconnecting here, before the destructors run, lets a derived driver close its session
    // while its own members still exist.
    Disconnect();
    TObject::BeforeDestruction();
}

// Created on first use with this connection as a member. TMTSTransaction also sends its savepoint
// calls here.
TCRTransaction* TCRConnection::GetInternalTransaction() {
    if (!FInternalTransaction) {
        FInternalTransaction.reset(GetTransactionClass()->Create<TCRTransaction>());
        FInternalTransaction->AddConnection(this);
    }
    return FInternalTransaction.get();
}

void TCRConnection::Enlist(TMTSTransaction*) { throw Exception(SNoDTC); }

void TCRConnection::UnEnlist(TMTSTransaction*) { throw Exception(SNoDTC); }

void TCRConnection::Connect(const String&) {
    // A new session holds none of the old one's savepoints.
    NoteTransactionEnd();
    FConnectionTime = GetTickCount();
    FIsValid = true;
}

void TCRConnection::SetConnected(bool Value) {
    if (Value)
        Connect(String());
    else
        Disconnect();
}

// Copies login data, numeric options, the error callback and the IO handler. Session state such as
// FIsValid, the savepoint locks and the internal transaction stays the target's own, so this does
// not connect anything.
void TCRConnection::Assign(TCRConnection* Source) {
    FServer = Source->FServer;
    FUsername = Source->FUsername;
    FPassword = Source->FPassword;
    FEnableBCD = Source->FEnableBCD;
    FEnableFMTBCD = Source->FEnableFMTBCD;
    FOnError = Source->FOnError;
    FIOHandler = Source->FIOHandler;
}

void TCRConnection::ReturnToPool() {
    Assert(FPool != nullptr, u"Connection has no pool");
    // Detached before pooling, so that an error in the idle session is not reported to the
    // component that gave it up.
    FOnError = nullptr;
    FComponent = nullptr;
    // The next component takes the session with none of this one's locks.
    NoteTransactionEnd();
    Assert(static_cast<bool>(PutToPool), u"Pool has no put operation");
    // Keep this the last step: once the pool has the session, it may pass to another component.
    PutToPool(this);
}

bool TCRConnection::SetProp(Integer Prop, const Variant& Value) {
    switch (Prop) {
        case prAutoCommit: FAutoCommit = AsFlag(Value); break;
        case prConvertEOL: FConvertEOL = AsFlag(Value); break;
        case prDisconnectedMode: FDisconnectedMode = AsFlag(Value); break;
        case prEnableBCD: FEnableBCD = AsFlag(Value); break;
        case prEnableFMTBCD: FEnableFMTBCD = AsFlag(Value); break;
        case prDefaultSortType:
            // Count 3 admits the ordinals 0, 1 and 2; the check comes before the cast, which would
            // accept any integer.
            FDefaultSortType = static_cast<TSortType>(CheckedOrdinal(Value, 3, u"sort type"));
            break;
        case 38:
        case 39:
            break;
        default: RaiseUnknownProp(Prop);
    }
    return true;
}

bool TCRConnection::GetProp(Integer Prop, Variant& Value) {
    switch (Prop) {
        case prUsername: Value = FUsername; break;
        case prMaxStringSize: Value = 0; break;
        case prLastInsertId: Value = Int64(0); break;
        default: RaiseUnknownProp(Prop);
    }
    return true;
}

// The driver calls this with the error it is about to raise. The error callback decides
// whether to reconnect (and whether the interrupted operation is to be repeated); every
// reconnect attempt that fails asks the callback again, now with Reconnect preset to true.
// FInProcessError keeps an error raised inside this processing from starting it again.
void TCRConnection::HandleError(Exception& E, bool& Fail) {
    Integer attempt = 0;
    TConnLostCause cause = clUnknown;
    for (;;) {
        // A nested error returns with Fail as it was; the outer round still decides about
        // reconnecting.
        if (FInProcessError) return;
        // The first round starts with false, so without a callback no reconnect is tried. From the
        // second round on, the callback has to clear the flag itself to stop the loop.
        bool reconnect = attempt > 0;
        bool reexecute = false;

        if (FOnError) {
            FInProcessError = true;
            // The flag is reset even when the callback throws; left set, it would make every later
            // error skip this processing.
            auto done = Finally([this] { FInProcessError = false; });
            FOnError(E, Fail, reconnect, reexecute, attempt, cause);
        }

        if (reconnect) {
            // Cleared first, so that the success of an earlier reconnect is not taken for this
            // one.
            FReconnected = false;
            {
                FInProcessError = true;
                auto done = Finally([this] { FInProcessError = false; });
                // The old session is closed once, before the first attempt; later rounds go
                // straight to Connect.
                if (attempt == 0) {
                    try {
                        Disconnect();
                    } catch (...) {
                        // The session is lost already; closing it may fail as well.
                    }
                }
                try {
                    Connect(String());
                    // An attempt counts as successful only when both Connect and the after-connect
                    // callback, if one is set, finish without an exception.
                    if (!FOnReconnectSuccess) {
                        FReconnected = true;
                    } else {
                        try {
                            FOnReconnectSuccess();
                            FReconnected = true;
                        } catch (...) {
                            // A failing after-connect step leaves the attempt unsuccessful.
                        }
                    }
                } catch (...) {
                    // The next round of the callback decides whether to try again.
                }
            }
            // Thrown outside the try blocks above, whose catch-all handlers would swallow it, and
            // after FInProcessError has been reset, so the repeated operation can have its own
            // errors handled.
            if (FReconnected && reexecute) throw EFailOver(cause);
            ++attempt;
        }

        // Reached when the callback gives up after at least one failed attempt. For example, round
        // 0 asks for a reconnect, Connect fails and attempt becomes 1; in round 1 the callback
        // clears the flag, and this handler runs once before the return.
        if (!reconnect && attempt > 0 && !FReconnected && FOnReconnectError) {
            FInProcessError = true;
            // The connection reads as connected only while the callback runs; the session is still
            // lost, so the flag goes back to false even if the callback throws.
            FConnected = true;
            auto done = Finally([this] {
                FConnected = false;
                FInProcessError = false;
            });
            try {
                FOnReconnectError();
            } catch (...) {
                // The original error is what the caller reports.
            }
        }

        // Only a reconnect that was tried and failed leads to another round.
        if (!reconnect || FReconnected) return;
    }
}

// --- TCRTransaction ------------------------------------------------------------------------------

TCRTransaction::TCRTransaction() = default;

TCRTransaction::~TCRTransaction() = default;

bool TCRTransaction::AddConnection(TCRConnection* Connection) {
    // A duplicate is refused with false; TMTSTransaction relies on that result to enlist a
    // connection just once.
    if (FConnections.IndexOf(Connection) >= 0) return false;
    FConnections.Add(Connection);
    return true;
}

bool TCRTransaction::RemoveConnection(TCRConnection* Connection) {
    return FConnections.Remove(Connection) >= 0;
}

bool TCRTransaction::SetProp(Integer Prop, const Variant& Value) {
    switch (Prop) {
        case prIsolationLevel:
            // ilCustom is the highest ordinal accepted, hence a count of ilCustom + 1.
            FIsolationLevel = static_cast<TCRIsolationLevel>(CheckedOrdinal(Value, ilCustom + 1, u"isolation level"));
            break;
        case prTransactionReadOnly: FReadOnly = AsFlag(Value); break;
        default: RaiseUnknownProp(Prop);
    }
    return true;
}

bool TCRTransaction::GetProp(Integer Prop, Variant& Value) {
    switch (Prop) {
        case prIsolationLevel: Value = Integer(FIsolationLevel); break;
        case prTransactionReadOnly: Value = FReadOnly; break;
        default: RaiseUnknownProp(Prop);
    }
    return true;
}

bool TCRTransaction::DetectInTransaction(bool) { return GetInTransaction(); }

void TCRTransaction::AssignConnect(TCRTransaction* Source) {
    FActive = Source->FActive;
    FNativeTransaction = false;
}

void TCRTransaction::StartTransaction() { Assert(false, u"TCRTransaction.StartTransaction is abstract"); }
void TCRTransaction::Commit() { Assert(false, u"TCRTransaction.Commit is abstract"); }
void TCRTransaction::Rollback() { Assert(false, u"TCRTransaction.Rollback is abstract"); }
// Unlike the three calls above, which a derived class has to supply, retaining and savepoint calls
// are optional: the base reports them as unsupported instead of failing an assertion.
void TCRTransaction::CommitRetaining() { throw Exception(SNotSupported); }
void TCRTransaction::RollbackRetaining() { throw Exception(SNotSupported); }
void TCRTransaction::Savepoint(const String&) { throw Exception(SNotSupported); }
void TCRTransaction::ReleaseSavepoint(const String&) { throw Exception(SNotSupported); }
void TCRTransaction::RollbackToSavepoint(const String&) { throw Exception(SNotSupported); }

void TCRTransaction::CheckInactive() {
    if (GetInTransaction()) throw Exception(u"Can't perform operation on active transaction");
}

void TCRTransaction::CheckActive() {
    if (!GetInTransaction()) throw Exception(u"Can't perform operation on inactive transaction");
}

// --- TMTSTransaction -----------------------------------------------------------------------------

TMTSCoordinator* MTSCoordinator = nullptr;

TMTSTransaction::~TMTSTransaction() = default;

bool TMTSTransaction::AddConnection(TCRConnection* Connection) {
    const bool added = TCRTransaction::AddConnection(Connection);
    // A connection that joins a running transaction is enlisted at once; one added earlier waits
    // for StartTransaction.
    if (added && FActive) EnlistConnection(Connection);
    return added;
}

bool TMTSTransaction::RemoveConnection(TCRConnection* Connection) {
    const bool removed = TCRTransaction::RemoveConnection(Connection);
    if (removed && FActive) UnEnlistConnection(Connection);
    return removed;
}

void TMTSTransaction::BeginDistributed() {
    // Without an installed coordinator, the system's helper library supplies one when present.
    if (!MTSCoordinator && !InstallDtcCoordinator()) throw Exception(SNoDTC);
    // The coordinator's published isolation values.
    Integer isoLevel = 0;
    switch (FIsolationLevel) {
        case ilReadCommitted: isoLevel = 4096; break;
        case ilReadUnCommitted: isoLevel = 256; break;
        case ilRepeatableRead: isoLevel = 65536; break;
        case ilIsolated: isoLevel = 1048576; break;
        // Other levels are refused before the coordinator is asked, so no transaction is left
        // open.
        default: throw Exception(u"Transaction isolation level is not supported with MTS");
    }
    FMTSTrans.reset(MTSCoordinator->BeginTransaction(isoLevel));
    Assert(FMTSTrans != nullptr, u"Coordinator began no transaction");
}

void TMTSTransaction::EndDistributed(bool Commit) {
    Assert(FMTSTrans != nullptr, u"No distributed transaction");
    // Cleared before the outcome is known: even if Commit or Abort throws, this object no longer
    // counts itself active, and the coordinator's transaction is released.
    FActive = false;
    {
        auto release = Finally([this] { FMTSTrans.reset(); });
        if (Commit)
            FMTSTrans->Commit();
        else
            FMTSTrans->Abort();
    }
    // FMTSTrans is already null here, so an UnEnlist implementation cannot rely on the distributed
    // transaction still being there.
    for (Integer i = 0; i < FConnections.Count(); ++i) UnEnlistConnection(FConnections.Items(i));
}

void TMTSTransaction::EnlistConnection(TCRConnection* Connection) { Connection->Enlist(this); }

void TMTSTransaction::UnEnlistConnection(TCRConnection* Connection) { Connection->UnEnlist(this); }

void TMTSTransaction::StartTransaction() {
    CheckInactive();
    // All connections are checked before anything begins, so a closed one fails the start with
    // nothing to undo.
    for (Integer i = 0; i < FConnections.Count(); ++i)
        if (!FConnections.Items(i)->GetConnected())
            throw Exception(u"One of the connections in the transaction is not active");
    BeginDistributed();
    // Set before enlisting because Rollback in the handler below calls CheckActive; on an inactive
    // transaction that would throw and replace the original error.
    FActive = true;
    try {
        for (Integer i = 0; i < FConnections.Count(); ++i) EnlistConnection(FConnections.Items(i));
    } catch (...) {
        // Rolls back through EndDistributed, which un-enlists the whole list. If the second of
        // three connections fails to enlist, all three get UnEnlist, so a driver must accept that
        // call for a connection that never enlisted.
        Rollback();
        throw;
    }
}

void TMTSTransaction::Commit() {
    CheckActive();
    EndDistributed(true);
}

void TMTSTransaction::Rollback() {
    CheckActive();
    EndDistributed(false);
}

void TMTSTransaction::Savepoint(const String& Name) {
    // Savepoints are set per connection, in list order, through the internal transactions and not
    // through the coordinator. An exception ends the loop, and the connections after the failing
    // one are not reached.
    for (Integer i = 0; i < FConnections.Count(); ++i) FConnections.Items(i)->GetInternalTransaction()->Savepoint(Name);
}

void TMTSTransaction::ReleaseSavepoint(const String& Name) {
    for (Integer i = 0; i < FConnections.Count(); ++i)
        FConnections.Items(i)->GetInternalTransaction()->ReleaseSavepoint(Name);
}

void TMTSTransaction::RollbackToSavepoint(const String& Name) {
    // Each connection needs a savepoint of this name, normally set by Savepoint above while it was
    // already in the list.
    for (Integer i = 0; i < FConnections.Count(); ++i)
        FConnections.Items(i)->GetInternalTransaction()->RollbackToSavepoint(Name);
}
