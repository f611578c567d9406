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

String TDADataSetUpdater::LockSavepointName(bool ForCachedUpdates) const {
    String name = (ForCachedUpdates ? u"LOCK_CU_" : u"LOCK_") + FDataSet->Name();
    // Servers limit identifiers to 30 characters.
    if (name.size() > 30) name.resize(30);
    return name;
}

bool TDADataSetUpdater::LockSwitchedOff() { return NoLockForCachedUpdates && FDataSet->CachedUpdates(); }

bool TDADataSetUpdater::LockableRecord() {
    if (!FDataSet->CachedUpdates()) return true;
    return CachedChangeApplied() || FDataSet->UpdateStatus() == usUnmodified;
}

bool TDADataSetUpdater::CachedChangeApplied() {
    TData* data = FDataSet->Data();
    if (!data || FDataSet->IsEmpty()) return false;
    FDataSet->UpdateCursorPos();
    return data->GetUpdateResult() == urApplied;
}

void TDADataSetUpdater::BeginLockTransaction(const String& SavepointName, bool ForCachedUpdates) {
    TDATransaction* transaction = FDataSet->UsedUpdateTransaction();
    if (!transaction) DatabaseError(u"Transaction not assigned", FDataSet);
    const bool cached = FDataSet->CachedUpdates();
    if (transaction->Active()) {
        if (CanUseSavepoint()) transaction->Savepoint(SavepointName);
        if (!cached)
            FLockTrStarted = ltsNone;
        else if (ForCachedUpdates)
            FLockTrStarted = ltsBeforeLockCachedUpdates;
    } else {
        transaction->StartTransaction();
        FLockTrStarted = ForCachedUpdates ? ltsOnLockCachedUpdates : ltsOnLock;
    }
    FFixedTransaction = transaction;
}

void TDADataSetUpdater::EndLockTransaction(const String& SavepointName, bool ForCachedUpdates) {
    if (!FFixedTransaction) return;
    TDATransaction* transaction = FFixedTransaction;
    try {
        if ((!ForCachedUpdates && FLockTrStarted == ltsOnLock) ||
            (ForCachedUpdates && FLockTrStarted == ltsOnLockCachedUpdates)) {
            transaction->Rollback();
            FLockTrStarted = ltsNone;
        } else if (CanUseSavepoint()) {
            transaction->RollbackToSavepoint(SavepointName);
            if (ForCachedUpdates && FLockTrStarted == ltsBeforeLockCachedUpdates) FLockTrStarted = ltsNone;
        } else {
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
    if (!(FDataSet->CachedUpdates() && FLockTrStarted != ltsNone)) FFixedTransaction = nullptr;
}

void TDADataSetUpdater::KeepLossEndingLock() noexcept {
    try {
        throw;
    } catch (const EDAError& E) {
        if (E.IsFatalError() && !FLossEndingLock) FLossEndingLock = std::current_exception();
    } catch (...) {
        // Any other error of the end is let go with it.
    }
}

bool TDADataSetUpdater::LockRecord() {
    if (FDataSet->Eof() && FDataSet->IsEmpty()) return true;
    FDataSet->UpdateCursorPos();
    BeginLockTransaction(LockSavepointName(false), false);
    PerformSQL(String(), TStatementTypes{stLock});
    return true;
}

bool TDADataSetUpdater::UnlockRecord() {
    EndLockTransaction(LockSavepointName(false), false);
    return true;
}

bool TDADataSetUpdater::CanRefreshByLock() {
    const String lockSQL = GetUserUpdateSQL(stLock);
    if (!Trim(lockSQL).empty() && !(lockSQL.size() >= 3 && AnsiSameText(lockSQL.substr(0, 3), u"FOR"))) return false;
    if (FDataSet->RefreshOptions().Contains(roBeforeEdit))
        return Trim(GetUserUpdateSQL(stRefresh)).empty() && !FDataSet->Options()->FullRefresh();
    return true;
}

void TDADataSetUpdater::PerformLockOnEdit() {
    if (LockSwitchedOff()) return;
    TStatementTypes types;
    const bool cached = FDataSet->CachedUpdates();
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
        if (cached) BeginCachedUpdatesLock();
        BeginLockTransaction(LockSavepointName(false), false);
    }
    try {
        PerformSQL(String(), types);
    } catch (...) {
        if (locking) UnlockAfterFailure(cached);
        throw;
    }
}

void TDADataSetUpdater::LockForChange(bool CachedLock) {
    try {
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

void TDADataSetUpdater::PerformUnLockOnCancel() {
    if (LockSwitchedOff() || FDataSet->LockMode() != lmPessimistic || FDataSet->State() == dsInsert ||
        !LockableRecord())
        return;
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

void TDADataSetUpdater::BeginCachedUpdatesLock() {
    if (!FDataSet->CachedUpdates() || NoLockForCachedUpdates || FDataSet->LockMode() != lmPessimistic) return;
    if (!HasUpdatedOrDeleted(FDataSet)) BeginLockTransaction(LockSavepointName(true), true);
}

void TDADataSetUpdater::ResetCachedUpdatesLock() {
    if (!FDataSet->CachedUpdates() || NoLockForCachedUpdates || FDataSet->LockMode() != lmPessimistic) return;
    if (HasUpdatedOrDeleted(FDataSet)) return;
    FFixedTransaction = nullptr;
    FLockTrStarted = ltsNone;
}

void TDADataSetUpdater::EndCachedUpdatesLock() {
    if (!FDataSet->CachedUpdates() || NoLockForCachedUpdates || FDataSet->LockMode() != lmPessimistic) return;
    if (!HasUpdatedOrDeleted(FDataSet)) EndLockTransaction(LockSavepointName(true), true);
}

void TDADataSetUpdater::EndCachedUpdatesLockIfChanged() {
    if (!FDataSet->CachedUpdates() || NoLockForCachedUpdates || FDataSet->LockMode() != lmPessimistic) return;
    if (HasUpdatedOrDeleted(FDataSet)) EndLockTransaction(LockSavepointName(true), true);
}

bool TDADataSetUpdater::ExecuteRefreshRecord() {
    if (FDataSet->CachedUpdates() && FDataSet->UpdateStatus() == usModified && !FDataSet->InCacheProcessing())
        FDataSet->RevertRecord();
    if (FDataSet->State() == dsBrowse && !FDataSet->IsEmpty()) FDataSet->ReleaseBufferRefs(FDataSet->ActiveBuffer());
    return PerformSQL(String(), TStatementTypes{stRefresh});
}

bool TDADataSetUpdater::RefreshRecordInUpdate() {
    FRefreshInUpdate = true;
    auto clear = Finally([this] { FRefreshInUpdate = false; });
    return ExecuteRefreshRecord();
}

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
        FDataSet->DisableControls();
        std::vector<TFieldDesc*> keyDescs;
        Variant keyValues;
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
                if (fields.size() == keyDescs.size()) found = FDataSet->Locate(fields, keyValues, TLocateOptions{});
            }
            if (!found) FDataSet->First();
        };
        return ThenClosing(
            [&] {
                if (oldFiltered) {
                    FDataSet->TMemDataSet::SetFiltered(false);
                    backToCurrent();
                }
                options->SetStrictUpdate(false);
                if (CheckDeleted && !FDataSet->IsEmpty()) PerformSQL(String(), TStatementTypes{stRefreshCheckDeleted});
                PerformSQL(String(), TStatementTypes{stRefreshQuick});
                backToCurrent();
                return true;
            },
            [&] {
                ThenClosing(
                    [&] {
                        options->SetStrictUpdate(oldStrict);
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
