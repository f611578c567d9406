/*
 * Keeps a list of bookmarks that is searched by bisection in the dataset's bookmark order.
 * Selecting, deselecting and looking up a row all go through Find, whose one-entry cache is
 * dropped whenever an insertion, removal or sort shifts positions. The current row can be read
 * only after LinkActive has switched the link on, and that call also empties the list. The
 * operations that walk the dataset do so with its controls disabled.
 */
#include "grid/DataSetRoutinesEh.h"

#include "grid/PlatformEh.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

TBMListEh::~TBMListEh() {
    Clear();
    UpdateState();
}

bool TBMListEh::Find(const TBookmark& Item, Integer& Index) {
    // -1 means that nothing is cached. A failed search is cached as well, together with its
    // insertion point.
    if (FCacheIndex != -1 && FCache == Item) {
        Index = FCacheIndex;
        return FCacheFind;
    }
    // An empty list needs no comparison, so it can be searched without a dataset.
    TDataSet* dataSet = Count() > 0 ? RequireDataSet() : nullptr;
    bool found = false;
    Integer lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        const Integer mid = lo + (hi - lo) / 2;
        const Integer order = DataSetCompareBookmarks(dataSet, FList[static_cast<size_t>(mid)], Item);
        if (order < 0) {
            lo = mid + 1;
        } else {
            // A match also moves hi below mid, and lo = mid then ends the loop with Index on it.
            // With three entries and the match at 1: mid is 1, hi becomes 0, lo becomes 1.
            hi = mid - 1;
            if (order == 0) {
                found = true;
                lo = mid;
            }
        }
    }
    Index = lo;
    FCache = Item;
    FCacheIndex = Index;
    FCacheFind = found;
    return found;
}

Integer TBMListEh::IndexOf(const TBookmark& Item) {
    Integer index = -1;
    return Find(Item, index) ? index : -1;
}

void TBMListEh::RaiseError(const String& Msg) { throw Exception(Msg); }

TBookmark TBMListEh::CurrentRow() {
    if (!FLinkActive) RaiseError(u"Cannot perform this operation on a closed dataset");
    return RequireDataSet()->Bookmark();
}

TDataSet* TBMListEh::RequireDataSet() {
    TDataSet* dataSet = DataSet();
    if (!dataSet) RaiseError(u"Cannot perform this operation on a closed dataset");
    return dataSet;
}

bool TBMListEh::CurrentRowSelected() {
    Integer index = 0;
    return Find(CurrentRow(), index);
}

void TBMListEh::WriteCurrentRowSelected(bool Value) {
    const TBookmark current = CurrentRow();
    Integer index = 0;
    // The index serves both branches: for an unlisted row it is the insertion point that keeps the
    // order, for a listed one its position.
    if (Find(current, index) == Value) return;
    if (Value)
        InsertItem(index, current);
    else
        DeleteItem(index);
}

void TBMListEh::ClearCache() {
    FCache.clear();
    FCacheIndex = -1;
    FCacheFind = false;
}

void TBMListEh::CheckIndex(Integer Index, Integer Last) const {
    if (Index < 0 || Index > Last) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
}

void TBMListEh::InsertItem(Integer Index, const TBookmark& Item) {
    CheckIndex(Index, Count());
    FList.insert(FList.begin() + Index, Item);
    ClearCache();
}

void TBMListEh::AppendItem(const TBookmark& Item) { InsertItem(Count(), Item); }

void TBMListEh::DeleteItem(Integer Index) {
    CheckIndex(Index, Count() - 1);
    FList.erase(FList.begin() + Index);
    ClearCache();
}

const TBookmark& TBMListEh::GetItem(Integer Index) const {
    CheckIndex(Index, Count() - 1);
    return FList[static_cast<size_t>(Index)];
}

void TBMListEh::Clear() {
    if (FList.empty()) return;
    FList.clear();
    ClearCache();
    UpdateState();
    ListChanged();
}

bool TBMListEh::Refresh() {
    // Settles a pending edit first; an error raised by that leaves the list untouched.
    RequireDataSet()->CheckBrowseMode();
    return DropVanished();
}

bool TBMListEh::DropVanished() {
    // A dataset may move its cursor to answer BookmarkValid; that needs no bringing back
    // here: every dataset operation that works at the cursor (moves, edits, posts,
    // deletes) first puts it on the current record.
    TDataSet* dataSet = RequireDataSet();
    bool deleted = false;
    try {
        // Runs backwards, so that erasing entry i does not shift the entries still to be checked.
        for (Integer i = Count() - 1; i >= 0; --i) {
            if (!DataSetBookmarkValid(dataSet, FList[static_cast<size_t>(i)])) {
                DeleteItem(i);
                deleted = true;
            }
        }
    } catch (...) {
        // Entries dropped before the error stay dropped, so the owner is told of them before the
        // error goes on.
        UpdateState();
        if (deleted) ListChanged();
        throw;
    }
    UpdateState();
    if (deleted) ListChanged();
    return deleted;
}

void TBMListEh::Delete() {
    TDataSet* dataSet = RequireDataSet();
    WithControlsDisabledEh(dataSet, [&] {
        // Each bookmark leaves the list right after its record is deleted. An error midway
        // therefore leaves the bookmarks of the records not yet deleted.
        for (Integer i = Count() - 1; i >= 0; --i) {
            dataSet->GotoBookmark(FList[static_cast<size_t>(i)]);
            dataSet->Delete();
            DeleteItem(i);
        }
    });
    UpdateState();
}

void TBMListEh::SelectAll() {
    if (!FLinkActive) return;
    TDataSet* dataSet = RequireDataSet();
    WithControlsDisabledEh(dataSet, [&] {
        // The row to return to, restored on the normal and the error path alike while the controls
        // are still disabled.
        const TBookmark kept = dataSet->Bookmark();
        try {
            dataSet->First();
            while (!dataSet->Eof()) {
                // Rows already listed are left alone, because the write returns when Find agrees
                // with the value.
                SetCurrentRowSelected(true);
                dataSet->Next();
            }
        } catch (...) {
            dataSet->GotoBookmark(kept);
            throw;
        }
        dataSet->GotoBookmark(kept);
    });
}

// Recurses into the left part and loops on the right one. Compare is given list positions, not
// bookmarks, so the pivot is tracked by its index.
void TBMListEh::QuickSort(TDataSet* DataSet, const TBMListSortCompare& Compare, Integer Low, Integer High) {
    while (Low < High) {
        Integer i = Low, j = High, pivot = Low + (High - Low) / 2;
        while (i <= j) {
            while (Compare(this, DataSet, i, pivot) < 0) ++i;
            while (Compare(this, DataSet, j, pivot) > 0) --j;
            if (i <= j) {
                if (i != j) {
                    std::swap(FList[static_cast<size_t>(i)], FList[static_cast<size_t>(j)]);
                    // The pivot's bookmark moved with the swap: keep comparing against
                    // it.
                    if (pivot == i)
                        pivot = j;
                    else if (pivot == j)
                        pivot = i;
                }
                ++i;
                --j;
            }
        }
        if (Low < j) QuickSort(DataSet, Compare, Low, j);
        Low = i;
    }
}

void TBMListEh::CustomSort(TDataSet* DataSet, const TBMListSortCompare& Compare) {
    if (Count() < 2 || !Compare) return;
    QuickSort(DataSet, Compare, 0, Count() - 1);
    // The cached position belongs to the order before the sort.
    ClearCache();
}

void TBMListEh::LinkActive(bool Value) {
    // Opening and closing both start from an empty list, so no bookmark is carried from one to the
    // other.
    Clear();
    UpdateState();
    FLinkActive = Value;
}
