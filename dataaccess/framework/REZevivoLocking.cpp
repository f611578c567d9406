// Dataset updater: record locks, the lock transaction with its savepoints, the cached-updates
// lock, and the refresh of one record or of the changed ones.
#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

// A 25-character dataset name after "LOCK_CU_" makes 33 characters and loses its last three. Names
// that become equal through the cut are told apart later by UniqueSavepointName.
String TDADataSetUpdater::LockSavepointName(bool ForCachedUpdates) const {
    String name = (ForCachedUpdates ? u"LOCK_CU_" : u"LOCK_") + FDataSet->Name();
    // Servers limit identifiers to 30 characters.
    if (name.size() > 30) name.resize(30);
    return name;
}

bool TDADataSetUpdater::LockSwitchedOff() { return NoLockForCachedUpdates && FDataSet->CachedUpdates(); }

// With cached updates a row whose change is still pending is not locked again; only an unmodified
// row, or one whose change was applied, qualifies.
bool TDADataSetUpdater::LockableRecord() {
    if (!FDataSet->CachedUpdates()) return true;
    return CachedChangeApplied() || FDataSet->UpdateStatus() == usUnmodified;
}

bool TDADataSetUpdater::CachedChangeApplied() {
    TData* data = FDataSet->Data();
    if (!data || FDataSet->IsEmpty()) return false;
    // The update result is read from the record the cache stands on, so the cache is first brought
    // to the active record.
    FDataSet->UpdateCursorPos();
    return data->GetUpdateResult() == urApplied;
}

namespace {

// Wanted, or, when another lock of the session stands on that savepoint, the first of
// Wanted_2, Wanted_3, ... that none does (cut to the server's 30 characters).
String UniqueSavepointName(TCRConnection* Session, const String& Wanted) {
    if (!Session || !Session->HasSavepointLock(Wanted)) return Wanted;
    // The base is shortened, never the number. For a 30-character name, "_2" leaves 28 characters
    // of it and "_10" leaves 27, so the result stays at 30 and successive tries differ.
    for (Integer n = 2;; ++n) {
        const String suffix = u"_" + IntToStr(n);
        const String name = Wanted.substr(0, std::min<std::size_t>(Wanted.size(), 30 - suffix.size())) + suffix;
        if (!Session->HasSavepointLock(name)) return name;
    }
}

}  // namespace

// Null means there is no session to ask. Callers then take the work count as 0 and register no
// savepoint.
TCRConnection* TDADataSetUpdater::LockSession() const {
    TCustomDAConnection* connection = FDataSet->UsedConnection();
    return connection ? TREZevivoUtils::GetIConnection(connection) : nullptr;
}

// A non-null pointer is not enough: the lock object is shared with the session, and its flags tell
// whether the savepoint still stands.
bool TDADataSetUpdater::HoldsLockSavepoint(bool ForCachedUpdates) const {
    const TSavepointLockPtr& lock = ForCachedUpdates ? FCachedSavepointLock : FRecordSavepointLock;
    return lock && !lock->Ended && !lock->Released;
}

// Sets a savepoint for the lock and remembers it in the member for its kind. A cached-updates lock
// that is already held is kept, and so is a record lock when updates are not cached.
void TDADataSetUpdater::SetLockSavepoint(TDATransaction* Transaction, const String& SavepointName,
                                         bool ForCachedUpdates) {
    TSavepointLockPtr& lock = ForCachedUpdates ? FCachedSavepointLock : FRecordSavepointLock;
    if (HoldsLockSavepoint(ForCachedUpdates)) {
        // With cached updates each edited record keeps its own lock until the changes are applied
        // or dropped. The earlier record lock therefore moves to the kept list, and a new
        // savepoint is set for this one.
        if (ForCachedUpdates || !FDataSet->CachedUpdates()) return;
        // Ended locks are removed first, so the list does not grow over a long series of edits.
        std::erase_if(FKeptSavepointLocks, [](const TSavepointLockPtr& Kept) { return Kept->Ended.load(); });
        FKeptSavepointLocks.push_back(std::move(lock));
    }
    TCRConnection* session = LockSession();
    auto made = std::make_shared<TSavepointLock>();
    made->Savepoint = UniqueSavepointName(session, SavepointName);
    made->WorkBefore = session ? session->WorkDone() : 0;
    {
        // Setting the savepoint is the lock's own doing and must not count as work of the session,
        // which would look like something to preserve when the lock ends.
        TUncountedWork own(session);
        Transaction->Savepoint(made->Savepoint);
    }
    // Registered and stored only after the server accepted the savepoint; if that throws, no lock
    // is recorded for a savepoint that does not exist.
    if (session) session->AddSavepointLock(made);
    lock = std::move(made);
}

// Gives up the locks of the kind asked for and returns whether one of them had not ended yet. The
// members are emptied before the server is called, so a failing rollback leaves no stale lock
// behind.
bool TDADataSetUpdater::EndLockSavepoint(TDATransaction* Transaction, bool ForCachedUpdates) {
    std::vector<TSavepointLockPtr> ending;
    if (ForCachedUpdates) {
        // The record locks of the cached changes end with the cached-updates lock.
        ending = std::exchange(FKeptSavepointLocks, {});
        if (FRecordSavepointLock) ending.push_back(std::exchange(FRecordSavepointLock, nullptr));
        if (FCachedSavepointLock) ending.push_back(std::exchange(FCachedSavepointLock, nullptr));
    } else if (FRecordSavepointLock) {
        ending.push_back(std::exchange(FRecordSavepointLock, nullptr));
    }
    const bool held =
        std::any_of(ending.begin(), ending.end(), [](const TSavepointLockPtr& Lock) { return !Lock->Ended; });
    // Locks that have already ended need no command to the server.
    if (!held) return false;
    TCRConnection* session = LockSession();
    // Without a session the locks went with it.
    const String savepoint = session ? session->ReleaseSavepointLocks(ending) : String();
    // The session decides which savepoint to go back to. An empty name means no rollback is sent,
    // though the locks still count as ended here.
    if (!savepoint.empty()) {
        TUncountedWork own(session);
        Transaction->RollbackToSavepoint(savepoint);
    }
    return true;
}

// Prepares the update transaction for a lock. If it is already active, the lock gets a savepoint
// inside it; if not, one is started for the lock, and FLockTrStarted records which kind of lock
// did so, for EndLockTransaction.
void TDADataSetUpdater::BeginLockTransaction(const String& SavepointName, bool ForCachedUpdates) {
    TDATransaction* transaction = FDataSet->UsedUpdateTransaction();
    if (!transaction) DatabaseError(u"Transaction not assigned", FDataSet);
    const bool cached = FDataSet->CachedUpdates();
    if (transaction->Active()) {
        if (CanUseSavepoint()) SetLockSavepoint(transaction, SavepointName, ForCachedUpdates);
        // A record lock under cached updates leaves the state alone, because it may still say that
        // the cached-updates lock owns or entered this transaction.
        if (!cached)
            FLockTrStarted = ltsNone;
        else if (ForCachedUpdates)
            FLockTrStarted = ltsBeforeLockCachedUpdates;
    } else {
        transaction->StartTransaction();
        FLockTrStarted = ForCachedUpdates ? ltsOnLockCachedUpdates : ltsOnLock;
        TCRConnection* session = LockSession();
        // Read after the start, so that a later difference means work other than the lock's went
        // into this transaction.
        FWorkBeforeLockTransaction = session ? session->WorkDone() : 0;
    }
    FFixedTransaction = transaction;
}

void TDADataSetUpdater::EndLockTransaction(const String& SavepointName, bool ForCachedUpdates) {
    // The lock knows the savepoint it set.
    (void)SavepointName;
    // No fixed transaction means no lock is held, so ending twice does nothing the second time.
    if (!FFixedTransaction) return;
    TDATransaction* transaction = FFixedTransaction;
    try {
        // Only the kind of lock that started the transaction may end it. With
        // ltsOnLockCachedUpdates, unlocking one record skips this branch and goes back to a
        // savepoint at most, where savepoints can be used.
        if ((!ForCachedUpdates && FLockTrStarted == ltsOnLock) ||
            (ForCachedUpdates && FLockTrStarted == ltsOnLockCachedUpdates)) {
            EndStartedLockTransaction(transaction);
            FLockTrStarted = ltsNone;
        } else if (CanUseSavepoint()) {
            EndLockSavepoint(transaction, ForCachedUpdates);
            if (ForCachedUpdates && FLockTrStarted == ltsBeforeLockCachedUpdates) FLockTrStarted = ltsNone;
        } else {
            // Without savepoints the lock can be ended only by rolling back the transaction as a
            // whole. Where the connection supports several transactions, the rollback keeps this
            // one open.
            TCustomDAConnection* connection = FDataSet->UsedConnection();
            if (connection && TREZevivoUtils::IsMultipleTransactionsSupported(connection))
                transaction->RollbackRetaining();
            else
                transaction->Rollback();
            FLockTrStarted = ltsNone;
        }
    } catch (...) {
        // Ending a lock must not hide what made the caller end it.
        KeepLossEndingLock();
    }
    // Under cached updates the transaction stays fixed after a single record is unlocked, as long
    // as the state shows a lock of the cached updates.
    if (!(FDataSet->CachedUpdates() && FLockTrStarted != ltsNone)) FFixedTransaction = nullptr;
}

void TDADataSetUpdater::EndStartedLockTransaction(TDATransaction* Transaction) {
    TCRConnection* session = LockSession();
    // With a count of 12 at the start and 12 now, nothing but the lock used the transaction, and
    // it is rolled back. With 13 it holds other work and must not be.
    if (!session || session->WorkDone() == FWorkBeforeLockTransaction) {
        Transaction->Rollback();
        return;
    }
    // Other work of the session went into the transaction the lock started: it is not taken
    // back. Posted to be committed, it is committed now, ending the lock; otherwise the
    // session's own commit or rollback ends it, and the lock with it.
    TCustomDAConnection* connection = FDataSet->UsedConnection();
    if (connection && connection->AutoCommit() && FDataSet->AutoCommit()) Transaction->Commit();
}

// Rethrows the exception being handled in order to examine it, so it may be called only from
// within a catch block; elsewhere the bare throw would end the program.
void TDADataSetUpdater::KeepLossEndingLock() noexcept {
    try {
        throw;
    } catch (const EDAError& E) {
        // The first fatal error is kept and later ones do not replace it.
        if (E.IsFatalError() && !FLossEndingLock) FLossEndingLock = std::current_exception();
    } catch (...) {
        // Any other error of the end is let go with it.
    }
}

bool TDADataSetUpdater::LockRecord() {
    // An empty dataset has no record to lock, which counts as success.
    if (FDataSet->Eof() && FDataSet->IsEmpty()) return true;
    FDataSet->UpdateCursorPos();
    // The transaction or savepoint must exist before the lock statement runs, as ending the lock
    // means going back to that point. A failure here is undone by the caller, LockForChange.
    BeginLockTransaction(LockSavepointName(false), false);
    TUncountedWork own(LockSession());
    PerformSQL(String(), TStatementTypes{stLock});
    return true;
}

bool TDADataSetUpdater::UnlockRecord() {
    EndLockTransaction(LockSavepointName(false), false);
    return true;
}

// Tells whether one statement can both lock and re-read the row. A custom lock text must be blank
// or begin with FOR: "FOR UPDATE" passes, a complete SELECT does not. With refresh before edit, a
// custom refresh text or FullRefresh also rules it out.
bool TDADataSetUpdater::CanRefreshByLock() {
    const String lockSQL = GetUserUpdateSQL(stLock);
    if (!Trim(lockSQL).empty() && !(lockSQL.size() >= 3 && AnsiSameText(lockSQL.substr(0, 3), u"FOR"))) return false;
    if (FDataSet->RefreshOptions().Contains(roBeforeEdit))
        return Trim(GetUserUpdateSQL(stRefresh)).empty() && !FDataSet->Options()->FullRefresh();
    return true;
}

// Collects what the edit needs, a refresh, a lock or both, and runs it as one PerformSQL call
// where possible.
void TDADataSetUpdater::PerformLockOnEdit() {
    if (LockSwitchedOff()) return;
    TStatementTypes types;
    const bool cached = FDataSet->CachedUpdates();
    // A row inserted in the cache and not yet applied does not exist on the server, so there is
    // nothing to refresh.
    if (FDataSet->RefreshOptions().Contains(roBeforeEdit) &&
        !(cached && FDataSet->UpdateStatus() == usInserted && !CachedChangeApplied())) {
        if (CanRefreshByLock())
            types.Include(stRefresh);
        else
            ExecuteRefreshRecord();
    }
    if (FDataSet->LockMode() == lmPessimistic && LockableRecord()) types.Include(stLock);
    if (types.Bits() == 0) return;
    const bool locking = types.Contains(stLock);
    if (locking) {
        // The cached-updates lock comes first, so that its savepoint or transaction encloses the
        // record's. Releasing the record then leaves the outer lock standing.
        if (cached) BeginCachedUpdatesLock();
        BeginLockTransaction(LockSavepointName(false), false);
    }
    try {
        // A refresh without a lock passes no session here, as it is not part of a lock.
        TUncountedWork own(locking ? LockSession() : nullptr);
        PerformSQL(String(), types);
    } catch (...) {
        // Undone only if a lock was begun; the original error still reaches the caller.
        if (locking) UnlockAfterFailure(cached);
        throw;
    }
}

void TDADataSetUpdater::LockForChange(bool CachedLock) {
    try {
        // Both steps lie inside the try, so a record lock that fails also gives up the
        // cached-updates lock taken just before it.
        if (CachedLock) BeginCachedUpdatesLock();
        LockRecord();
    } catch (...) {
        UnlockAfterFailure(CachedLock);
        throw;
    }
}

void TDADataSetUpdater::PerformLockOnDelete() {
    if (LockSwitchedOff() || FDataSet->LockMode() != lmPessimistic || !LockableRecord()) return;
    const bool cached = FDataSet->CachedUpdates();
    LockForChange(cached);
}

// Cancelling an insert has no server row to unlock, so that state is skipped like the cases in
// which editing took no lock.
void TDADataSetUpdater::PerformUnLockOnCancel() {
    if (LockSwitchedOff() || FDataSet->LockMode() != lmPessimistic || FDataSet->State() == dsInsert ||
        !LockableRecord())
        return;
    // Inner lock before outer: the record is released first, and EndCachedUpdatesLock then acts
    // only if no other updated or deleted record remains.
    UnlockRecord();
    if (FDataSet->CachedUpdates()) EndCachedUpdatesLock();
}

namespace {

// Whether the record set holds an updated or deleted record.
bool HasUpdatedOrDeleted(TCustomDADataSet* DataSet) {
    TData* data = DataSet->Data();
    return data && data->HasUpdatedOrDeletedRecords();
}

}  // namespace

// Must run before the change reaches the cache. An updated or deleted record already there means
// that an earlier change took this lock.
void TDADataSetUpdater::BeginCachedUpdatesLock() {
    if (!FDataSet->CachedUpdates() || NoLockForCachedUpdates || FDataSet->LockMode() != lmPessimistic) return;
    if (!HasUpdatedOrDeleted(FDataSet)) BeginLockTransaction(LockSavepointName(true), true);
}

void TDADataSetUpdater::ResetCachedUpdatesLock() {
    if (!FDataSet->CachedUpdates() || NoLockForCachedUpdates || FDataSet->LockMode() != lmPessimistic) return;
    if (HasUpdatedOrDeleted(FDataSet)) return;
    // Only the bookkeeping is dropped and no rollback is sent, since that would take back the
    // changes just applied.
    FFixedTransaction = nullptr;
    FLockTrStarted = ltsNone;
    // The applied changes hold their rows now, until the transaction ends.
    FCachedSavepointLock.reset();
    FKeptSavepointLocks.clear();
}

// Ends the lock once the last updated or deleted record is gone; while one remains, the lock must
// stay.
void TDADataSetUpdater::EndCachedUpdatesLock() {
    if (!FDataSet->CachedUpdates() || NoLockForCachedUpdates || FDataSet->LockMode() != lmPessimistic) return;
    if (!HasUpdatedOrDeleted(FDataSet)) EndLockTransaction(LockSavepointName(true), true);
}

// The reverse test of EndCachedUpdatesLock: this one acts while changed records are still in the
// cache.
void TDADataSetUpdater::EndCachedUpdatesLockIfChanged() {
    if (!FDataSet->CachedUpdates() || NoLockForCachedUpdates || FDataSet->LockMode() != lmPessimistic) return;
    if (HasUpdatedOrDeleted(FDataSet)) EndLockTransaction(LockSavepointName(true), true);
}

bool TDADataSetUpdater::HoldsCachedUpdatesLock() const {
    return FFixedTransaction && (FLockTrStarted == ltsOnLockCachedUpdates || FLockTrStarted == ltsBeforeLockCachedUpdates);
}

// Goes by the recorded lock state instead of the records, so it works whether or not the cache
// still holds changes.
void TDADataSetUpdater::EndCachedUpdatesLockDiscarding() {
    if (!FDataSet->CachedUpdates() || NoLockForCachedUpdates || FDataSet->LockMode() != lmPessimistic) return;
    if (HoldsCachedUpdatesLock()) EndLockTransaction(LockSavepointName(true), true);
}

bool TDADataSetUpdater::ExecuteRefreshRecord() {
    // A pending cached modification is reverted before the row is read again, except while the
    // cache itself is being processed.
    if (FDataSet->CachedUpdates() && FDataSet->UpdateStatus() == usModified && !FDataSet->InCacheProcessing())
        FDataSet->RevertRecord();
    if (FDataSet->State() == dsBrowse && !FDataSet->IsEmpty()) FDataSet->ReleaseBufferRefs(FDataSet->ActiveBuffer());
    return PerformSQL(String(), TStatementTypes{stRefresh});
}

bool TDADataSetUpdater::RefreshRecordInUpdate() {
    FRefreshInUpdate = true;
    // The flag covers just this one refresh and is cleared on an exception too.
    auto clear = Finally([this] { FRefreshInUpdate = false; });
    return ExecuteRefreshRecord();
}

// Brings in changed rows, and with CheckDeleted first handles deleted ones, then returns to the
// record that was current. Key fields are required; without an updating table it reports success
// and does nothing.
bool TDADataSetUpdater::PerformRefreshQuick(bool CheckDeleted) {
    FDataSet->DoBeforeScroll();
    return WithConnectionUse(FDataSet, [&] {
        std::vector<TCRFieldDesc*> keys;
        FDataSetService->GetKeyFieldDescs(keys);
        if (keys.empty()) DatabaseError(u"Unique keyfields required", FDataSet);
        FDataSet->CheckBrowseMode();
        if (FDataSetService->UpdatingTableInfoIdx() < 0) return true;
        TDADataSetOptions* options = FDataSet->Options();
        const bool oldStrict = options->StrictUpdate();
        const bool oldFiltered = FDataSet->Filtered();
        // Bound controls are held still, because the steps below move the cursor several times.
        FDataSet->DisableControls();
        std::vector<TFieldDesc*> keyDescs;
        Variant keyValues;
        // Taken while the filter and position are still the user's own; backToCurrent uses this
        // key after each step that can move the cursor.
        FDataSet->GetCurrentKeys(keyDescs, keyValues);
        const bool hadRecord = !FDataSet->IsEmpty();
        // Back to the record that was current. Switching the filter moves to the first record, and
        // the quick refresh's condition is read from the current record.
        auto backToCurrent = [&] {
            bool found = false;
            if (hadRecord && !keyDescs.empty()) {
                std::vector<TField*> fields;
                for (TFieldDesc* desc : keyDescs)
                    if (TField* field = FDataSet->GetField(desc)) fields.push_back(field);
                // Located only when each key descriptor yields a field, since the values must
                // match the fields one for one. Failing that, the first record becomes current.
                if (fields.size() == keyDescs.size()) found = FDataSet->Locate(fields, keyValues, TLocateOptions{});
            }
            if (!found) FDataSet->First();
        };
        return ThenClosing(
            [&] {
                if (oldFiltered) {
                    // The base class method is named outright to pass by this dataset's own
                    // SetFiltered, which would do a search of its own.
                    FDataSet->TMemDataSet::SetFiltered(false);
                    backToCurrent();
                }
                // A quick refresh is not tied to exactly one row, so strict checking is off while
                // it runs.
                options->SetStrictUpdate(false);
                if (CheckDeleted && !FDataSet->IsEmpty()) PerformSQL(String(), TStatementTypes{stRefreshCheckDeleted});
                PerformSQL(String(), TStatementTypes{stRefreshQuick});
                backToCurrent();
                return true;
            },
            [&] {
                // Restoring the settings is itself paired with EnableControls, so that the
                // controls are not left disabled when putting the filter back fails.
                ThenClosing(
                    [&] {
                        options->SetStrictUpdate(oldStrict);
                        // Differs only if the filter was switched off above; then it is put back
                        // and the record is searched once more.
                        if (FDataSet->Filtered() != oldFiltered) {
                            FDataSet->TMemDataSet::SetFiltered(oldFiltered);
                            backToCurrent();
                        }
                    },
                    [this] { FDataSet->EnableControls(); });
                FDataSet->DoAfterScroll();
            });
    });
}
