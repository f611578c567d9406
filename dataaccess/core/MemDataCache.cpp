// TMemData: cached updates. Changes are kept in a list of entries in the order of their first
// change; updated records keep a rollback copy of their values from before that change.
// Applying hands every entry to OnApplyRecord; committing settles the applied ones; cancelling
// and reverting put the old state back.
#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/core/MemData.h"
#include "dataaccess/core/MemDataInternal.h"

#include "platform/rtl/Format.h"

#include <cstring>
#include <exception>

namespace {

using MemDataInternal::Load;
using MemDataInternal::Store;


}  // namespace

// --- The list of changes ------------------------------------------------------------------------

void TMemData::AddCacheItem(PItemHeader item) {
    auto* entry = new TCacheItem;
    entry->Item = item;
    if (FLastCacheItem)
        FLastCacheItem->Next = entry;
    else
        FCache = entry;
    FLastCacheItem = entry;
}

bool TMemData::RemoveCacheItem(PItemHeader item) {
    TCacheItem* prev = nullptr;
    for (TCacheItem* entry = FCache; entry; prev = entry, entry = entry->Next) {
        if (entry->Item != item) continue;
        if (prev)
            prev->Next = entry->Next;
        else
            FCache = entry->Next;
        if (FLastCacheItem == entry) FLastCacheItem = prev;
        delete entry;
        ++FCacheRemovals;
        return true;
    }
    return false;
}

bool TMemData::CacheContains(const TCacheItem* wanted) const {
    for (const TCacheItem* entry = FCache; entry; entry = entry->Next)
        if (entry == wanted) return true;
    return false;
}

void TMemData::FreeCache() {
    while (FCache) {
        TCacheItem* next = FCache->Next;
        delete FCache;
        FCache = next;
    }
    FLastCacheItem = nullptr;
    ++FCacheRemovals;
}

// --- Rollback copies ----------------------------------------------------------------------------

void TMemData::MakeRollback(PItemHeader item) {
    CheckItemsTurn("hand out");
    PItemHeader rollback = nullptr;
    FBlockMan.AllocItem(rollback);
    FBlockMan.CopyRecord(item, rollback);
    FBlockMan.SetRollback(item, rollback);
    void* old = TBlockManager::GetRecordPtr(rollback);
    if (!FHasComplexFields) return;
    AddRefComplexFields(old);
    // A blob keeps the content before the edit as its own rollback copy. The rollback record
    // takes that copy in a blob of its own, so that the shared blob can commit.
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        if (field->HasParent() || field->FieldDescKind() == fdkCalculated || !IsBlobFieldType(field->DataType()))
            continue;
        auto* shared = Load<TBlob*>(FieldPtr(old, field));
        if (!shared || shared != Load<TBlob*>(FieldPtr(TBlockManager::GetRecordPtr(item), field)) ||
            !shared->CanRollback())
            continue;
        auto* own = new TBlob(shared->IsUnicode());
        own->SetData(shared->RollbackData());
        shared->Commit();
        Store<TBlob*>(FieldPtr(old, field), own);
        shared->Release();
    }
}

void TMemData::FreeRollback(PItemHeader item) {
    CheckItemsTurn("give back");
    PItemHeader rollback = FBlockMan.RollbackOf(item);
    if (!rollback) return;
    FBlockMan.SetRollback(item, nullptr);
    if (FHasComplexFields) FreeComplexFields(TBlockManager::GetRecordPtr(rollback), true);
    FBlockMan.FreeItem(rollback);
}

bool TMemData::RestoreFromRollback(PItemHeader item) {
    PItemHeader rollback = FBlockMan.RollbackOf(item);
    if (!rollback) return false;
    void* current = TBlockManager::GetRecordPtr(item);
    void* old = TBlockManager::GetRecordPtr(rollback);
    // Its place found first: a comparison that raises (a calculated sort column) leaves the
    // record, its place and its rollback as they were.
    const TSortedPlace place = SortedPlaceFor(item, old);
    if (FHasComplexFields) {
        for (Integer i = 0; i < FFields.Count(); ++i) {
            TFieldDesc* field = FFields.Items(i);
            if (field->HasParent() || field->FieldDescKind() == fdkCalculated || !IsBlobFieldType(field->DataType()))
                continue;
            auto* cur = Load<TBlob*>(FieldPtr(current, field));
            auto* back = Load<TBlob*>(FieldPtr(old, field));
            if (cur && back && cur != back) {
                // The blob object the dataset knows stays; it takes the old content.
                cur->Commit();
                cur->SetData(back->GetData());
                back->Release();
                Store<TBlob*>(FieldPtr(old, field), cur);
            } else if (cur && cur == back) {
                cur->Release();  // the reference the rollback record held
            } else if (back && !cur) {
                Store<TBlob*>(FieldPtr(old, field), static_cast<TBlob*>(nullptr));
                back->Release();
            }
        }
    }
    if (FHasComplexFields) FreeComplexFields(current, false);
    FBlockMan.CopyRecord(rollback, item);
    FBlockMan.SetRollback(item, nullptr);
    FBlockMan.FreeItem(rollback);
    item->FilterResult = fsNotChecked;
    ClearRecNoCache();
    if (place.Way == 0) return false;
    PlaceAt(item, place);
    return true;
}

// --- Recording changes ----------------------------------------------------------------------------

void TMemData::CachedDelete() {
    PItemHeader item = FCurrentItem;
    // The position goes next to where the record stands now: its old values may take it
    // elsewhere in a sorted set.
    PItemHeader neighbour = item->Next ? item->Next : item->Prev;
    const bool wasVisible = item->FilterResult != fsOmitted;
    const Integer formerNumber = wasVisible ? NumberAtLastNumbering(item) : 0;
    bool moved = false;
    switch (item->Status) {
        case isAppended: {
            // An insert applied and not yet committed is held by the server: its delete is
            // handed over like any other, from the entry the insert already has.
            if (item->UpdateResult == urApplied) break;
            // Never seen by the server: it goes for good.
            RemoveCacheItem(item);
            if (FHasComplexFields) FreeComplexFields(TBlockManager::GetRecordPtr(item), true);
            DeleteItem(item);
            FChangeStored = true;
            if (wasVisible) {
                const bool kept = NoteNumberRemoved(formerNumber);
                AddToRecordCount(-1);
                if (!kept) ReorderItems(FCurrentItem, 1);
            } else {
                ClearRecNoCache();
            }
            DoOnCacheChanged();
            return;
        }
        case isUnmodified:
            AddCacheItem(item);
            break;
        case isUpdated:
            moved = RestoreFromRollback(item);
            break;
        case isDeleted:
            Assert(false, u"DeleteRecord on a deleted record");
    }
    item->Status = isDeleted;
    item->UpdateResult = urNone;
    item->FilterResult = fsNotChecked;
    FCurrentItem = neighbour;
    if (!FCurrentItem) {
        FBOF = true;
        FEOF = true;
    }
    FChangeStored = true;
    bool visible = false;
    try {
        visible = !OmitRecord(item);
    } catch (...) {
        // The delete stands; the record's verdict, the numbers and the count are given again
        // when next read.
        MarkNumbersAndCountStale();
        throw;
    }
    if (moved || (visible && !wasVisible)) {
        // The gap is where the record stood while edited, not where it is now.
        ReorderItems(nullptr, 2);
    } else if (wasVisible && !visible) {
        // Hidden where it stands: the numbers after it close up.
        const bool kept = NoteNumberRemoved(formerNumber);
        item->Order = 0;
        AddToRecordCount(-1);
        if (!kept) ReorderItems(item, 1);
    } else {
        ClearRecNoCache();
    }
    DoOnCacheChanged();
}

// --- Reverting ------------------------------------------------------------------------------------

// Tells nobody: the caller tells the handler of changes once the revert stands whole.
void TMemData::RevertItem(PItemHeader item) {
    switch (item->Status) {
        case isUnmodified:
            break;
        case isUpdated:
            RestoreFromRollback(item);
            break;
        case isAppended: {
            if (FHasComplexFields) FreeComplexFields(TBlockManager::GetRecordPtr(item), true);
            FreeRollback(item);
            const bool visible = item->FilterResult != fsOmitted;
            DeleteItem(item);
            if (visible) AddToRecordCount(-1);
            return;
        }
        case isDeleted:
            FreeRollback(item);
            AddToRecordCount(1);
            break;
    }
    item->Status = isUnmodified;
    item->UpdateResult = urNone;
    item->FilterResult = fsNotChecked;
}

// The handler of changes hears of a revert that stands whole; an error met renumbering it
// (a filter that raised) is told before the handler's own.
void TMemData::TellCacheChanged(std::exception_ptr earlier) {
    try {
        DoOnCacheChanged();
    } catch (...) {
        if (!earlier) throw;
    }
    if (earlier) std::rethrow_exception(earlier);
}

// Reverting and settling free items and rollbacks: they take their turn with a fetch worker
// that hands out items meanwhile.
void TMemData::RevertRecord() {
    PItemHeader item = FCurrentItem;
    if (!item || item->Status == isUnmodified) return;
    TellCacheChanged(RevertUntold(item));
}

// The entry goes once the old values are back: a revert that raised before (a calculated sort
// column) keeps the change, to be applied or reverted later. A renumbering that raised after is
// handed back, to be told once the caller's step stands whole.
std::exception_ptr TMemData::RevertUntold(PItemHeader item) {
    std::exception_ptr renumbering;
    StepOverSharedItems([&] {
        RevertItem(item);
        RemoveCacheItem(item);  // an appended item is gone: its entry is found by the pointer alone
        try {
            ReorderItems(nullptr, 2);
        } catch (...) {
            renumbering = std::current_exception();
        }
    });
    return renumbering;
}

void TMemData::CancelUpdates() {
    if (!FCache) return;
    DoOnCacheCanceled();
    StepOverSharedItems([this] { RevertCachedItems(); });
}

void TMemData::RevertCachedItems() {
    // Entries are taken off the list one by one, so a handler of OnCacheChanged that looks at
    // the list never sees an entry whose item is gone. An entry goes once its item is reverted:
    // a revert that raised (a calculated sort column) ends the cancel there, that change and
    // those after it still pending. A handler that raised is told no more; the cancel goes on
    // to its end, and then its error is told.
    std::exception_ptr handlerError;
    try {
        while (FCache) {
            TCacheItem* entry = FCache;
            RevertItem(entry->Item);
            FCache = entry->Next;
            if (!FCache) FLastCacheItem = nullptr;
            delete entry;
            ++FCacheRemovals;
            if (handlerError) continue;
            try {
                DoOnCacheChanged();
            } catch (...) {
                handlerError = std::current_exception();
            }
        }
    } catch (...) {
        MarkNumbersAndCountStale();
        throw;
    }
    if (!FFirstItem) FRecordCount = 0;
    // A failed renumbering is told before the handler's error.
    ReorderItems(nullptr, 2);
    if (handlerError) std::rethrow_exception(handlerError);
}

void TMemData::RestoreUpdates() {
    if (!FCachedUpdates) return;
    for (TCacheItem* entry = FCache; entry; entry = entry->Next) entry->Item->UpdateResult = urNone;
}

// --- State ---------------------------------------------------------------------------------------

bool TMemData::ReadUpdatesPending() {
    for (TCacheItem* entry = FCache; entry; entry = entry->Next)
        if (entry->Item->UpdateResult != urApplied) return true;
    return false;
}

bool TMemData::HasUpdatedOrDeletedRecords() {
    for (TCacheItem* entry = FCache; entry; entry = entry->Next) {
        const PItemHeader item = entry->Item;
        if ((item->Status == isUpdated || item->Status == isDeleted) && item->UpdateResult != urApplied) return true;
    }
    return false;
}

TItemStatus TMemData::GetUpdateStatus() { return FCurrentItem ? FCurrentItem->Status : isUnmodified; }

TUpdateRecAction TMemData::GetUpdateResult() { return FCurrentItem ? FCurrentItem->UpdateResult : urNone; }

// The old values of the record being changed are its own, whatever a filter would say of it
// now: moving on to the next shown record would hand the updater another record's key.
void TMemData::GetOldRecord(void* recBuf) {
    if (ReadBof() || ReadEof() || !FCurrentItem) return;
    PItemHeader rollback = FBlockMan.RollbackOf(FCurrentItem);
    PItemHeader source = rollback ? rollback : FCurrentItem;
    FBlockMan.GetRecord(source, recBuf);
}

// --- Applying and settling ---------------------------------------------------------------------------

void TMemData::RecordApplyResult(TCacheItem* entry, TCacheItem* suspendedStart, TUpdateRecAction action) {
    if (action != urSuspended && suspendedStart)
        for (TCacheItem* e = suspendedStart; e && e != entry; e = e->Next) e->Item->UpdateResult = action;
    entry->Item->UpdateResult = action;
}

void TMemData::ApplyUpdates(TUpdateRecKinds updateRecKinds) {
    if (!FCachedUpdates) return;
    const Integer iteration = FRefreshIteration;
    PItemHeader savedItem = FCurrentItem;
    const Cardinal savedSerial = savedItem ? savedItem->Serial : 0;
    const bool savedBof = FBOF, savedEof = FEOF;
    bool renumber = false;
    TCacheItem* suspendedStart = nullptr;

    // A handler that closes or reopens the record set frees every item and entry the walk
    // holds; nothing of them may be touched afterwards.
    auto checkStillOpen = [&] {
        if (!FActive || FRefreshIteration != iteration)
            throw Exception(u"Record set was closed while cached updates were applied");
    };

    TCacheItem* entry = FCache;
    while (entry) {
        PItemHeader item = entry->Item;
        if (item->UpdateResult == urApplied) {
            entry = entry->Next;
            continue;
        }
        TCacheItem* next = entry->Next;
        const bool lastItem = next == nullptr;
        FCurrentItem = item;
        FBOF = FEOF = false;
        TUpdateRecAction action = urFail;
        Assert(item->Status != isUnmodified, u"Unmodified record in the list of changes");

        TUpdateRecKind kind = ukUpdate;
        bool handed = false;
        switch (item->Status) {
            case isUpdated: kind = ukUpdate; handed = updateRecKinds.Contains(ukUpdate); break;
            case isAppended: kind = ukInsert; handed = updateRecKinds.Contains(ukInsert); break;
            case isDeleted: kind = ukDelete; handed = updateRecKinds.Contains(ukDelete); break;
            default: break;
        }
        const Cardinal removals = FCacheRemovals;
        if (handed) {
            void* record = TBlockManager::GetRecordPtr(item);
            if (FNewCacheRecBuf) std::memcpy(FNewCacheRecBuf, record, static_cast<std::size_t>(FRecordSize));
            if (FOldCacheRecBuf)
                std::memcpy(FOldCacheRecBuf,
                            kind == ukUpdate && FBlockMan.RollbackOf(item) ? TBlockManager::GetRecordPtr(FBlockMan.RollbackOf(item)) : record,
                            static_cast<std::size_t>(FRecordSize));
            try {
                ApplyRecord(kind, action, lastItem);
            } catch (...) {
                if (!FActive || FRefreshIteration != iteration) throw;
                if (FCacheRemovals == removals || CacheContains(entry)) {
                    RecordApplyResult(entry, suspendedStart, action);
                    if (FBlockMan.IsItemInUse(item)) FCurrentItem = item;
                }
                // Records the changes before moved, shown or hidden: their numbers and the count
                // are given again when next read.
                if (renumber) MarkNumbersAndCountStale();
                throw;
            }
            checkStillOpen();
        }

        if (FCacheRemovals != removals) {
            // The handler changed the list: the entry may be gone, and so may its successor.
            if (!CacheContains(entry)) {
                if (next && !CacheContains(next)) break;
                entry = next;
                continue;
            }
            next = entry->Next;
        }

        // The result is recorded before anything else can raise (the verdict on the values
        // written back): a change the handler passed on is never handed over again.
        RecordApplyResult(entry, suspendedStart, action);
        if (handed && kind != ukDelete && FNewCacheRecBuf && FBlockMan.IsItemInUse(item))
            StepOverSharedItems([&] { renumber = WriteBackApplied(item) || renumber; });
        if (action == urRetry) {
            entry = suspendedStart ? suspendedStart : entry;
            suspendedStart = nullptr;
            continue;
        }
        if (action == urSuspended) {
            if (!suspendedStart) suspendedStart = entry;
        } else {
            suspendedStart = nullptr;
        }
        entry = next;
    }

    // The handler may have removed the record that was current.
    const bool savedAlive = savedItem && FBlockMan.IsItemInUse(savedItem) && savedItem->Serial == savedSerial;
    FCurrentItem = savedAlive ? savedItem : nullptr;
    FBOF = savedBof;
    FEOF = savedEof;
    if (renumber) StepOverSharedItems([this] { ReorderItems(nullptr, 2); });
    DoOnCacheApplied();
}

bool TMemData::WriteBackApplied(PItemHeader item) {
    // The place the server's values take is found before anything changes. A comparison that
    // raises (a calculated sort column) meets values the server holds: they are stored all the
    // same, where the record stands, and the error is told after.
    TSortedPlace place;
    std::exception_ptr placeError;
    try {
        place = SortedPlaceFor(item, FNewCacheRecBuf);
    } catch (...) {
        placeError = std::current_exception();
    }
    const bool wasVisible = item->FilterResult != fsOmitted;
    FBlockMan.PutRecord(item, FNewCacheRecBuf);
    item->FilterResult = fsNotChecked;
    ClearRecNoCache();
    const bool moved = place.Beside && place.Beside != item;
    PlaceAt(item, place);
    bool renumber = moved;
    try {
        if (placeError) std::rethrow_exception(placeError);
        // New values may hide the record or show it: its place among the numbered ones
        // changes as surely as when it moves.
        if (OmitRecord(item) == wasVisible) renumber = true;
    } catch (...) {
        // The record stands whole at its place; its verdict, the numbers and the count are
        // given again when next read. The failing record is the current one, as when the
        // handler raises.
        MarkNumbersAndCountStale();
        FCurrentItem = item;
        throw;
    }
    return renumber;
}

void TMemData::CommitUpdates() {
    if (ReadUpdatesPending()) ApplyUpdates(TUpdateRecKinds{ukUpdate, ukInsert, ukDelete});
    StepOverSharedItems([this] { SettleAppliedItems(); });
}

void TMemData::SettleAppliedItems() {
    bool settled = false;
    TCacheItem* prev = nullptr;
    TCacheItem* entry = FCache;
    while (entry) {
        TCacheItem* next = entry->Next;
        PItemHeader item = entry->Item;
        if (item->UpdateResult != urApplied) {
            prev = entry;
            entry = next;
            continue;
        }
        if (prev)
            prev->Next = next;
        else
            FCache = next;
        if (FLastCacheItem == entry) FLastCacheItem = prev;
        delete entry;
        ++FCacheRemovals;
        FreeRollback(item);
        settled = true;
        if (item->Status == isDeleted) {
            if (FHasComplexFields) FreeComplexFields(TBlockManager::GetRecordPtr(item), true);
            DeleteItem(item);
        } else {
            item->Status = isUnmodified;
            item->UpdateResult = urNone;
            item->FilterResult = fsNotChecked;
        }
        entry = next;
    }
    // A settled record changes its status, and the statuses shown decide what is visible: the
    // records are judged when every one is settled, so that a filter that raises meets no
    // record half settled (the numbering then waits for the next read).
    if (settled)
        ReorderItems(nullptr, 2);
    else
        ClearRecNoCache();
}
