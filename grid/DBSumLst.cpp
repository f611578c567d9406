/*
 * Keeps sums, averages and counts over a dataset's records current without rereading the dataset
 * after each change. A full recalculation clears the figures, walks the records, adds each one's
 * share to an exact total and publishes the result as currency values. Between walks, the edit and
 * insert handlers note the current record's old share, and post and delete adjust the total by it;
 * a changed filter or a scrolled master forces a new walk. The same walk can list bookmarks, from
 * which record numbers are worked out for a dataset that has none. Hooks must be in place before a
 * recalculation does anything.
 */
#include "grid/DBSumLst.h"

#include "platform/rtl/FloatFormat.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"

namespace {

// A record's share: the field's value to four decimals (halves to even), 0 for
// null. A name the dataset does not know contributes nothing, as a null would:
// a footer naming a dropped column must not stop the dataset from opening.
TField* SumFieldOf(TDataSet* DataSet, const TDBSum* Sum) {
    // Null stands for both an aggregate without a field name and a name that is not found, so
    // callers test one pointer for either case.
    return Sum->FieldName().empty() ? nullptr : DataSet->FindField(Sum->FieldName());
}

// A missing field counts as null, which keeps it out of averages and of counts that name a field.
bool SumFieldIsNull(TField* Field) { return Field == nullptr || Field->IsNull(); }

// A record's share of a sum or average (a text that is not a number adds nothing: a sum over
// a text column must not stop every post and scroll of the dataset with a conversion error),
// and of a count.
TSumTotalEh SumContribution(TField* Field) { return TSumTotalEh::Of(Field); }

// A count without a field name counts records, while one with a name counts only the records where
// that field is not null. Over five records with two nulls in the field, the first gives 5 and the
// second 3.
TSumTotalEh CountShare(const TDBSum* Sum, TField* Field) {
    return !Sum->FieldName().empty() && SumFieldIsNull(Field) ? TSumTotalEh() : TSumTotalEh::One();
}

// The kind follows the aggregate before the field: a count is an integer even over a text or float
// column. A sum or average whose field is missing falls back to float.
TSumKindEh SumKindOf(const TDBSum* Sum, TField* Field) {
    if (Sum->GroupOperation() == goCount) return skInteger;
    return Field ? SumKindOfFieldType(Field->DataType()) : skFloat;
}

// The currency values mirror the exact figures where they can hold them: a sum past the
// currency range leaves 0 and SumOverflow, never a raised error in the dataset's events.
void PublishSum(TDBSum* Sum, TField* Field) {
    // The field serves only for its type here; the figures come from the totals, so this may run
    // on whichever record is current.
    const TSumKindEh kind = SumKindOf(Sum, Field);
    if (!Sum->TotalShare.ToCurrency(kind, Sum->Value)) Sum->Value = Currency();
    if (Sum->GroupOperation() == goAvg) {
        if (!Sum->Total.ToCurrency(kind, Sum->FSumValueAsSum)) Sum->FSumValueAsSum = Currency();
        // The divisor is the number of values that are not null, not the number of records: 10,
        // null and 20 give a total of 30 over 2, so 15. FSumValueAsSum keeps the undivided 30.
        Sum->SumOverflow = !Sum->Total.Average(kind, Sum->FNotNullRecordCount, Sum->SumValue);
    } else {
        Sum->SumOverflow = !Sum->Total.ToCurrency(kind, Sum->SumValue);
    }
    if (Sum->SumOverflow) Sum->SumValue = Currency();
}

}  // namespace

// --- TDBSum ---------------------------------------------------------------------------------

TDBSum::TDBSum(TCollection* Collection) : TCollectionItem(Collection) {}

// The two setters run before the figures are copied, because a changed operation or field name can
// reach TDBSumCollection::Update and recalculate, which would clear figures copied earlier.
void TDBSum::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TDBSum*>(Source);
    if (!src) return inherited::Assign(Source);
    SetGroupOperation(src->GroupOperation());
    SetFieldName(src->FieldName());
    Value = src->Value;
    Total = src->Total;
    TotalShare = src->TotalShare;
    SumOverflow = src->SumOverflow;
    SumValue = src->SumValue;
}

// An unchanged name returns early, since Changed can lead to a walk of the whole dataset.
void TDBSum::SetFieldName(const String& Value) {
    if (FFieldName == Value) return;
    FFieldName = Value;
    Changed(false);
}

void TDBSum::SetGroupOperation(TGroupOperation Value) {
    if (FGroupOperation == Value) return;
    FGroupOperation = Value;
    Changed(false);
}

// --- TDBSumCollection -----------------------------------------------------------------------

TDBSumCollection::TDBSumCollection(TDBSumListProducer* Owner, TClass ItemClass) : TCollection(ItemClass), FOwner(Owner) {}

TPersistent* TDBSumCollection::GetOwner() { return FOwner; }

// The collection does not keep operation and field pairs unique; among duplicates the lowest index
// wins, and null means that none matches.
TDBSum* TDBSumCollection::GetSumByOpAndFName(TGroupOperation AGroupOperation, const String& AFieldName) const {
    for (Integer i = 0; i < Count(); ++i) {
        TDBSum* sum = Items(i);
        if (sum->GroupOperation() == AGroupOperation && AnsiSameText(sum->FieldName(), AFieldName)) return sum;
    }
    return nullptr;
}

// A change to the collection or one of its aggregates makes the old totals meaningless, so
// everything is recalculated. While the owner is loading or being destroyed this is skipped; after
// loading, AfterOwnerLoaded does the work once.
void TDBSumCollection::Update(TCollectionItem* /*Item*/) {
    if (!FOwner) return;
    if (TComponent* owner = FOwner->Owner()) {
        const auto state = owner->ComponentState();
        if (state.Contains(csLoading) || state.Contains(csDestroying)) return;
    }
    FOwner->RecalcAll();
}

// --- TSLBookmarkListEh ----------------------------------------------------------------------

TDataSet* TSLBookmarkListEh::ReadDataSet() { return FSumListProducer->DataSet(); }

// --- TDBSumListProducer ---------------------------------------------------------------------

TDBSumListProducer::TDBSumListProducer(TComponent* AOwner)
    : FOwner(AOwner),
      FSumCollection(std::make_unique<TDBSumCollection>(this, TDBSum::StaticClass())),
      FVirtualRecList(std::make_unique<TSLBookmarkListEh>(this)) {}

// Unhooks without clearing the figures, so SumListChanged is not fired from a producer that is
// going away. Deactivate reads the owner's state, so a non-null owner must still exist at this
// point.
TDBSumListProducer::~TDBSumListProducer() { Deactivate(false); }

// The active flag is taken over before the dataset, as SetDataSet looks at it to decide whether to
// hook the new one. The callbacks come last, so recalculations set off by the setters above them
// still notify this producer's previous handlers.
void TDBSumListProducer::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TDBSumListProducer*>(Source);
    if (!src) return inherited::Assign(Source);
    SetActive(src->Active());
    SetDataSet(src->DataSet());
    SetExternalRecalc(src->ExternalRecalc());
    SetSumCollection(src->SumCollection());
    FSumListChanged = src->SumListChanged();
    FVirtualRecords = src->VirtualRecords();
    FOnAfterRecalcAll = src->OnAfterRecalcAll();
    FOnRecalcAll = src->OnRecalcAll();
}

bool TDBSumListProducer::OwnerLoading() const { return FOwner && FOwner->ComponentState().Contains(csLoading); }

// A producer without an owner is never blocked. Loading blocks even when design-time work is on;
// designing blocks only when it is off.
bool TDBSumListProducer::OwnerBlocksHooks() const {
    if (!FOwner) return false;
    if (OwnerLoading()) return true;
    return !FDesignTimeWork && FOwner->ComponentState().Contains(csDesigning);
}

// FActive is set even when hooking is blocked, so that AfterOwnerLoaded can see the wish and carry
// it out later.
void TDBSumListProducer::Activate(bool ARecalcAll) {
    FActive = true;
    if (OwnerBlocksHooks()) return;
    // Hooking comes before recalculating because RecalcAll returns at once while FEventsOverloaded
    // is false.
    SetDataSetEvents();
    if (ARecalcAll) RecalcAll();
}

void TDBSumListProducer::Deactivate(bool AClearSumValues) {
    FActive = false;
    if (OwnerBlocksHooks()) return;
    RestoreDataSetEvents();
    if (AClearSumValues) ClearSumValues();
}

// During loading SetDataSet only stores the pointer and Activate only sets the flag; this is where
// both take effect.
void TDBSumListProducer::AfterOwnerLoaded() {
    if (FDataSet && FActive) Activate(true);
}

void TDBSumListProducer::SetActive(bool Value) {
    if (Value)
        Activate(true);
    else
        Deactivate(true);
}

// Swaps the dataset between a Deactivate and an Activate, so the old dataset's listeners are
// dropped while FDataSet still points to it, and the new one is hooked and summed from zero.
void TDBSumListProducer::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) {
        // The dataset is going away: the notice may come when its own parts are gone
        // already, so the hooks are forgotten rather than written back into it.
        if (Value && Value->ComponentState().Contains(csDestroying)) ForgetDataSet();
        return;
    }
    if (OwnerBlocksHooks()) {
        FDataSet = Value;
        return;
    }
    // The flag is saved because Deactivate resets FActive.
    const bool wasActive = FActive;
    if (wasActive) Deactivate(true);
    FDataSet = Value;
    if (wasActive) Activate(true);
}

void TDBSumListProducer::SetExternalRecalc(bool Value) {
    if (FExternalRecalc == Value) return;
    FExternalRecalc = Value;
    RecalcAll();
}

// Turning the option on needs a walk to fill the bookmark list. Turning it off needs none:
// UsesVirtualList then answers false and the list is no longer consulted for record numbers.
void TDBSumListProducer::SetVirtualRecords(bool Value) {
    if (FVirtualRecords == Value) return;
    FVirtualRecords = Value;
    if (Value) RecalcAll();
}

void TDBSumListProducer::DoSumListChanged() {
    if (FSumListChanged) FSumListChanged(this);
}

// --- hooking ---

void TDBSumListProducer::SetDataSetEvents() {
    // The flag makes repeated activation harmless: with two sets of listeners a post would run
    // twice and a deleted record's value would be taken off twice.
    if (!FDataSet || FEventsOverloaded) return;
    // The master is looked up through the property's type information, so this works for dataset
    // classes that publish MasterSource and leaves FMasterDataset null for the others.
    if (const TPropInfo* prop = GetPropInfo(FDataSet, u"MasterSource"); prop && prop->GetObj)
        if (auto* source = dynamic_cast<TDataSource*>(GetObjectProp(FDataSet, prop))) FMasterDataset = source->DataSet();

    // The producer's work comes before the application's handler for edit, insert, open,
    // post and close, and after it for scroll, delete and cancel.
    const auto listen = [this](TDataSet* DataSet, TDataSetListenedEvent Event, TDataSetListenerOrder Order,
                               void (TDBSumListProducer::*Handler)(TDataSet*)) {
        // The subscription is kept in FSubscriptions, and dropping it there ends the listening.
        // The callback holds this producer's pointer, and calling through the member pointer still
        // reaches an overridden handler.
        FSubscriptions.push_back(
            DataSet->ListenEvent(Event, Order, [this, Handler](TDataSet* d) { (this->*Handler)(d); }));
    };
    listen(FDataSet, dleAfterEdit, dloBeforeHandler, &TDBSumListProducer::HandleAfterEdit);
    listen(FDataSet, dleAfterInsert, dloBeforeHandler, &TDBSumListProducer::HandleAfterInsert);
    listen(FDataSet, dleAfterOpen, dloBeforeHandler, &TDBSumListProducer::HandleAfterOpen);
    listen(FDataSet, dleAfterPost, dloBeforeHandler, &TDBSumListProducer::HandleAfterPost);
    listen(FDataSet, dleAfterScroll, dloAfterHandler, &TDBSumListProducer::HandleAfterScroll);
    listen(FDataSet, dleBeforeDelete, dloAfterHandler, &TDBSumListProducer::HandleBeforeDelete);
    listen(FDataSet, dleAfterClose, dloBeforeHandler, &TDBSumListProducer::HandleAfterClose);
    listen(FDataSet, dleAfterCancel, dloAfterHandler, &TDBSumListProducer::HandleAfterCancel);
    if (FMasterDataset)
        listen(FMasterDataset, dleAfterScroll, dloAfterHandler, &TDBSumListProducer::HandleMasterAfterScroll);
    FEventsOverloaded = true;
}

// Only the producer's own state is touched, nothing is called on the dataset, which may be partly
// destroyed when this runs.
void TDBSumListProducer::ForgetDataSet() {
    FSubscriptions.clear();
    FMasterDataset = nullptr;
    FEventsOverloaded = false;
    FVirtualRecList->Clear();
    FDataSet = nullptr;
}

void TDBSumListProducer::RestoreDataSetEvents() {
    if (!FEventsOverloaded) return;
    // ForgetDataSet also clears the pointer, but here only the hooks should go, so a later
    // Activate finds the same dataset again.
    TDataSet* kept = FDataSet;
    ForgetDataSet();
    FDataSet = kept;
}

// --- recalculation ---

void TDBSumListProducer::ClearSumValues() {
    // The exact totals must be zeroed together with their currency mirrors, because a walk adds to
    // Total instead of replacing it.
    for (Integer i = 0; i < FSumCollection->Count(); ++i) {
        TDBSum* sum = FSumCollection->Items(i);
        sum->SumValue = sum->Value = sum->FSumValueAsSum = Currency();
        sum->Total = sum->TotalShare = TSumTotalEh();
        sum->SumOverflow = false;
        sum->FNotNullRecordCount = 0;
    }
    DoSumListChanged();
}

// A dataset that numbers its own records never uses the list, even with FVirtualRecords on.
bool TDBSumListProducer::UsesVirtualList() { return FDataSet && !FDataSet->IsSequenced() && FVirtualRecords; }

void TDBSumListProducer::TakeRecord(TDBSum* Sum) {
    TField* field = SumFieldOf(FDataSet, Sum);
    switch (Sum->GroupOperation()) {
        case goSum:
            Sum->Total += SumContribution(field);
            break;
        case goAvg:
            // Nulls are left out of the divisor as well as the sum; a stored zero is not null and
            // does lower the average.
            if (!SumFieldIsNull(field)) {
                ++Sum->FNotNullRecordCount;
                Sum->Total += SumContribution(field);
            }
            break;
        case goCount:
            Sum->Total += CountShare(Sum, field);
            break;
    }
}

void TDBSumListProducer::WalkDataSet() {
    // The position is taken before the walk moves the cursor. Without a usable bookmark the
    // dataset ends on its first record.
    const TBookmark kept = FDataSet->BookmarkAvailable() ? FDataSet->Bookmark() : TBookmark();
    WithControlsDisabledEh(FDataSet, [&] {
        FVirtualRecList->Clear();
        // Raised before the first move, because First and Next fire scroll events whose handlers
        // would otherwise start another recalculation. It stays raised through the return to the
        // old position, and RecalcAll lowers it.
        Changing = true;
        const bool listRecords = UsesVirtualList();
        for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next()) {
            for (Integer i = 0; i < FSumCollection->Count(); ++i) {
                TDBSum* sum = FSumCollection->Items(i);
                // Sums and averages without a field name have nothing to add; a count without one
                // still counts records.
                if (sum->GroupOperation() == goCount || !sum->FieldName().empty()) TakeRecord(sum);
            }
            if (listRecords) FVirtualRecList->AppendItem(FDataSet->Bookmark());
        }
        if (!kept.empty())
            FDataSet->GotoBookmark(kept);
        else
            FDataSet->First();
        // Publishing once after the loop is enough, since Total alone accumulates during it.
        ForEachSum([](TDBSum* sum, TField* field) { PublishSum(sum, field); });
    });
}

// Does nothing until the producer is active, hooked and on an open dataset, so setters may call it
// freely at any stage of set-up.
void TDBSumListProducer::RecalcAll() {
    if (FOwner && FOwner->ComponentState().Contains(csDesigning) && !FDesignTimeWork) return;
    if (OwnerLoading() || !FActive || !FDataSet || !FDataSet->Active() || !FEventsOverloaded) return;
    ClearSumValues();
    // The remembered list position belongs to the old list; -1 makes the next search start at
    // index 0.
    FOldRecNo = -1;
    if (FOnRecalcAll) FOnRecalcAll(this);
    ThenClosing(
        [this] {
            // With external recalculation the figures stay at zero unless a handler fills them in,
            // and the bookmark list is not rebuilt either.
            if (!FExternalRecalc) {
                // The bookmark list alone is reason enough to walk, even when no aggregate needs
                // one.
                bool walk = UsesVirtualList();
                for (Integer i = 0; i < FSumCollection->Count() && !walk; ++i) {
                    TDBSum* sum = FSumCollection->Items(i);
                    walk = sum->GroupOperation() == goCount || !sum->FieldName().empty();
                }
                if (walk) WalkDataSet();
            }
            if (FOnAfterRecalcAll) FOnAfterRecalcAll(this);
        },
        [this] {
            // The filter is remembered as it was for these figures, and HandleAfterScroll compares
            // against it to notice a change.
            Filtered = FDataSet->Filtered();
            Filter = FDataSet->Filter();
            Changing = false;
            DoSumListChanged();
        });
}

// --- incremental updates ---

template <typename F>
void TDBSumListProducer::ForEachSum(F Action) {
    for (Integer i = 0; i < FSumCollection->Count(); ++i) {
        TDBSum* sum = FSumCollection->Items(i);
        Action(sum, SumFieldOf(FDataSet, sum));
    }
}

// Total is left alone here: only the record's stored share is noted, for HandleAfterPost to
// exchange or HandleBeforeDelete to take off.
void TDBSumListProducer::HandleAfterEdit(TDataSet* /*DataSet*/) {
    if (FActive) {
        ForEachSum([&](TDBSum* sum, TField* field) {
            if (sum->GroupOperation() == goCount) {
                sum->TotalShare = CountShare(sum, field);
            } else {
                sum->TotalShare = SumContribution(field);
                // The raw value is kept beside the share because null and 0 both give a share of
                // zero, yet only 0 belongs in an average's divisor.
                sum->VarValue = field ? field->AsVariant() : Null();
            }
            PublishSum(sum, field);
        });
    }
}

void TDBSumListProducer::HandleAfterInsert(TDataSet* /*DataSet*/) {
    if (FActive) {
        for (Integer i = 0; i < FSumCollection->Count(); ++i) {
            TDBSum* sum = FSumCollection->Items(i);
            if (sum->GroupOperation() == goCount) {
                const bool counted = !sum->FieldName().empty() && !SumFieldIsNull(SumFieldOf(FDataSet, sum));
                sum->TotalShare = counted ? TSumTotalEh::One() : TSumTotalEh();
            } else {
                // A new record has added nothing to the total yet, so the post subtracts zero and
                // adds the full value.
                sum->TotalShare = TSumTotalEh();
                sum->VarValue = Null();
            }
            PublishSum(sum, SumFieldOf(FDataSet, sum));
        }
        if (UsesVirtualList()) {
            if (FDataSet->BookmarkAvailable()) {
                // The new record is listed at the end at once so that it has a record number while
                // being edited. If no bookmark is available, FTryedInsert leaves the listing to
                // the post.
                FListedInsert = FDataSet->Bookmark();
                FVirtualRecList->AppendItem(FListedInsert);
                FInsertListed = true;
            } else
                FTryedInsert = true;
        }
    }
}

void TDBSumListProducer::HandleAfterPost(TDataSet* /*DataSet*/) {
    // The walk of a recalculation posts the record being edited as it leaves it, and then counts
    // every record as stored, that one too: added here as well, its value would count twice.
    if (FActive && Changing) {
        FTryedInsert = false;
        FInsertListed = false;
        return;
    }
    if (FActive) {
        ForEachSum([&](TDBSum* sum, TField* field) {
            const bool isNull = SumFieldIsNull(field);
            switch (sum->GroupOperation()) {
                case goSum:
                    // Replaces the old share by the new one: with a total of 100 and a value
                    // edited from 30 to 45, 100 - 30 + 45 gives 115 without a walk.
                    sum->Total = sum->Total - sum->TotalShare + SumContribution(field);
                    break;
                case goAvg: {
                    const bool wasNull = VarIsNullOrEmpty(sum->VarValue);
                    // The divisor moves only when the value crosses between null and not null;
                    // changing one number to another leaves it alone.
                    if (isNull && !wasNull) --sum->FNotNullRecordCount;
                    if (!isNull && wasNull) ++sum->FNotNullRecordCount;
                    sum->Total = sum->Total - sum->TotalShare + SumContribution(field);
                    break;
                }
                case goCount:
                    sum->Total = sum->Total - sum->TotalShare + CountShare(sum, field);
                    break;
            }
            PublishSum(sum, field);
        });
        if (UsesVirtualList() && (FTryedInsert || FInsertListed)) {
            // The provisional entry goes first, or the record would stand in the list twice. A
            // plain edit skips this block and keeps its place.
            ForgetListedInsert();
            InsertVirtualRecord(FDataSet->Bookmark());
            FTryedInsert = false;
        }
        DoSumListChanged();
    }
}

// Relies on the list being in CompareBookmarks order, and searches from the last found position in
// whichever direction is needed. For entries 10, 20, 30 and a new 25, starting at 0, it stops at
// index 2 and inserts before 30.
void TDBSumListProducer::InsertVirtualRecord(const TBookmark& Bookmark) {
    const Integer count = FVirtualRecList->Count();
    Integer i = FOldRecNo < 0 || FOldRecNo >= count ? 0 : FOldRecNo;
    if (count == 0) return FVirtualRecList->InsertItem(0, Bookmark);
    if (FDataSet->CompareBookmarks(FVirtualRecList->GetItem(i), Bookmark) < 0) {
        while (i < count && FDataSet->CompareBookmarks(FVirtualRecList->GetItem(i), Bookmark) < 0) ++i;
        return FVirtualRecList->InsertItem(i, Bookmark);
    }
    while (i >= 0 && FDataSet->CompareBookmarks(FVirtualRecList->GetItem(i), Bookmark) > 0) --i;
    // The backward scan stops on the last entry not greater than the new one, or at -1, so the
    // place is one further: a new 15 among 10, 20, 30 stops at 0 and goes in at 1.
    FVirtualRecList->InsertItem(i + 1, Bookmark);
}

void TDBSumListProducer::HandleBeforeDelete(TDataSet* /*DataSet*/) {
    if (!FActive) return;
    // A record deleted in the middle of an edit takes off what it holds stored, which the edit
    // kept as it began, not the values put into it since and never stored.
    const bool edited = FDataSet->State() == dsEdit;
    // Runs before the deletion because the field values and the bookmark are still those of the
    // record to be removed. With 30 stored, 45 typed and a total of 100, an edited record takes
    // off 30 and leaves 70.
    ForEachSum([&](TDBSum* sum, TField* field) {
        const bool isCount = sum->GroupOperation() == goCount;
        if (edited)
            sum->Total -= sum->TotalShare;
        else
            sum->Total -= isCount ? CountShare(sum, field) : SumContribution(field);
        if (sum->GroupOperation() == goAvg) {
            const bool isNull = edited ? VarIsNullOrEmpty(sum->VarValue) : SumFieldIsNull(field);
            if (!isNull) --sum->FNotNullRecordCount;
        }
        PublishSum(sum, field);
    });
    if (UsesVirtualList()) {
        const Integer index = FindVirtualRecord(FDataSet->Bookmark());
        if (index >= 0) FVirtualRecList->DeleteItem(index);
    }
    DoSumListChanged();
}

// No sums need undoing, as edit and insert change only the noted share and not Total; only a
// provisional list entry has to go.
void TDBSumListProducer::HandleAfterCancel(TDataSet* /*DataSet*/) {
    FTryedInsert = false;
    ForgetListedInsert();
}

void TDBSumListProducer::ForgetListedInsert() {
    if (!FInsertListed) return;
    FInsertListed = false;
    // Scans from the end, where HandleAfterInsert appended the entry, so it is normally found at
    // once.
    for (Integer i = FVirtualRecList->Count() - 1; i >= 0; --i)
        if (FVirtualRecList->GetItem(i) == FListedInsert) {
            FVirtualRecList->DeleteItem(i);
            break;
        }
    FListedInsert.clear();
}

void TDBSumListProducer::HandleAfterClose(TDataSet* /*DataSet*/) {
    if (FActive) {
        ClearSumValues();
        Changing = false;
    }
    // The list goes with the closed dataset, so there is no provisional entry left to remove
    // later. This holds for an inactive producer too.
    FInsertListed = false;
    FVirtualRecList->Clear();
}

void TDBSumListProducer::HandleAfterOpen(TDataSet* /*DataSet*/) {
    if (FActive) RecalcAll();
}

void TDBSumListProducer::HandleAfterScroll(TDataSet* /*DataSet*/) {
    if (!FActive || Changing) return;
    // A different filter text matters only while filtering is on; switching filtering on or off is
    // caught by the second test. An ordinary scroll therefore costs two comparisons and no walk.
    const bool filterChanged = FDataSet->Filtered() && FDataSet->Filter() != Filter;
    if (filterChanged || FDataSet->Filtered() != Filtered) RecalcAll();
}

// Moving the master selects another set of detail records, so the old totals cannot be adjusted
// and are built anew.
void TDBSumListProducer::HandleMasterAfterScroll(TDataSet* /*DataSet*/) {
    if (FActive && !Changing) RecalcAll();
}

// --- virtual record numbers ---

Integer TDBSumListProducer::FindVirtualRecord(const TBookmark& Bookmark) {
    const Integer count = FVirtualRecList->Count();
    if (count == 0) return -1;
    // Starts at the last hit, as scrolling usually moves to a neighbour: from index 500 to 501
    // takes one step. A stale index outside the list falls back to 0.
    Integer i = FOldRecNo < 0 || FOldRecNo >= count ? 0 : FOldRecNo;
    const Integer first = FDataSet->CompareBookmarks(FVirtualRecList->GetItem(i), Bookmark);
    // One comparison gives the direction, which is right only while the list is in bookmark order.
    // An absent bookmark runs to the end of the list and leaves FOldRecNo as it was.
    const Integer step = first > 0 ? -1 : 1;
    for (; i >= 0 && i < count; i += step) {
        if (FDataSet->CompareBookmarks(FVirtualRecList->GetItem(i), Bookmark) == 0) {
            FOldRecNo = i;
            return i;
        }
    }
    return -1;
}

Integer TDBSumListProducer::ReadRecNo() {
    if (!FDataSet) return -1;
    if (!UsesVirtualList() || !FActive) return FDataSet->RecNo();
    // List positions start at 0 and record numbers at 1, so a record that is not listed answers 0;
    // -1 is kept for having no dataset.
    return FindVirtualRecord(FDataSet->Bookmark()) + 1;
}

void TDBSumListProducer::WriteRecNo(Integer Value) {
    if (!FDataSet) return;
    if (!UsesVirtualList() || !FActive) return FDataSet->SetRecNo(Value);
    // An index from outside: a number beyond the list leaves the dataset where it is.
    if (Value < 1 || Value > FVirtualRecList->Count()) return;
    FDataSet->GotoBookmark(FVirtualRecList->GetItem(Value - 1));
}

Integer TDBSumListProducer::RecordCount() {
    if (!FDataSet) return 0;
    if (!UsesVirtualList() || !FActive) return FDataSet->RecordCount();
    return FVirtualRecList->Count();
}

bool TDBSumListProducer::IsSequenced() {
    if (!FDataSet) return false;
    if (FDataSet->IsSequenced()) return true;
    if (!FVirtualRecords || !FActive) return false;
    // An empty list is accepted only when the dataset itself is empty. With records present but
    // none listed, as when the walk was skipped, there are no numbers to offer.
    return FVirtualRecList->Count() > 0 || (FDataSet->Bof() && FDataSet->Eof());
}
