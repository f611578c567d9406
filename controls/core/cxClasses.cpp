/*
 * Provides base classes and helpers for controls: pointer lists, sorting, sorted collections,
 * class registries, links that outlive their target, and components that rescale to the screen.
 * TdxFastList sorts through SortList, which uses an installed multithreaded procedure or its own
 * single-threaded sort. Owning lists empty an object's slot before freeing it, so its destructor
 * does not find it there. Object links share one controller, created by the first AddObjectLink
 * and freed with the last RemoveObjectLink; a TcxComponent clears the links to itself when
 * destroyed.
 */
#include "controls/core/cxClasses.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cmath>

// ---- TcxIUnknownObject

HRESULT TcxIUnknownObject::QueryInterface(const TGUID& IID, void** Obj) { return QueryInterfaceOf(this, IID, Obj); }

// ---- TcxOwnedPersistent

void TcxOwnedPersistent::Assign(TPersistent* Source) {
    // Only a source of this object's own class or a descendant reaches DoAssign, so an override
    // may cast Source without checking it. Null and unrelated classes go to the inherited Assign.
    if (Source && Source->InheritsFrom(ClassType()))
        DoAssign(Source);
    else
        TPersistent::Assign(Source);
}

// ---- TcxFreeNotificator

void TcxFreeNotificator::AddSender(TComponent* ASender) {
    if (ASender) ASender->FreeNotification(this);
}

void TcxFreeNotificator::RemoveSender(TComponent* ASender) {
    if (ASender) ASender->RemoveFreeNotification(this);
}

// The base handles the notice first, then each removal this component hears of goes to the
// callback, whichever component it names. A callback tracking one sender has to compare AComponent
// itself.
void TcxFreeNotificator::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && onFreeNotification_) onFreeNotification_(AComponent);
}

// ---- TcxDoublyLinkedObjectList

TcxDoublyLinkedObjectList::~TcxDoublyLinkedObjectList() { Clear(); }

TcxDoublyLinkedObject* TcxDoublyLinkedObjectList::CreateItem() {
    return GetItemClass()->Create<TcxDoublyLinkedObject>();
}

TcxDoublyLinkedObject* TcxDoublyLinkedObjectList::Add() {
    TcxDoublyLinkedObject* item = CreateItem();
    if (last_) {
        last_->SetNext(item);
        item->SetPrev(last_);
    }
    last_ = item;
    return item;
}

// Unlinks the item without freeing it, leaving it to the caller; Remove is the freeing form. The
// neighbours are joined first, last_ steps back if the item was the tail, and the item's own links
// are cleared last because the earlier steps read them.
void TcxDoublyLinkedObjectList::Delete(TcxDoublyLinkedObject* AItem) {
    if (!AItem) return;
    if (AItem->Next())
        AItem->Next()->SetPrev(AItem->Prev());
    if (AItem->Prev()) AItem->Prev()->SetNext(AItem->Next());
    if (last_ == AItem) last_ = AItem->Prev();
    AItem->SetPrev(nullptr);
    AItem->SetNext(nullptr);
}

void TcxDoublyLinkedObjectList::Remove(TcxDoublyLinkedObject*& AItem) {
    TcxDoublyLinkedObject* item = AItem;
    AItem = nullptr;
    if (!item) return;
    Delete(item);
    item->Free();
}

// ASource must be detached already: its old neighbours are not touched and would keep pointing at
// it. last_ needs no update, since the new item has ADestination after it.
void TcxDoublyLinkedObjectList::InsertBefore(TcxDoublyLinkedObject* ADestination, TcxDoublyLinkedObject* ASource) {
    if (!ADestination || !ASource || ADestination == ASource) return;
    ASource->SetPrev(ADestination->Prev());
    ASource->SetNext(ADestination);
    if (ADestination->Prev()) ADestination->Prev()->SetNext(ASource);
    ADestination->SetPrev(ASource);
}

void TcxDoublyLinkedObjectList::InsertAfter(TcxDoublyLinkedObject* ADestination, TcxDoublyLinkedObject* ASource) {
    if (!ADestination || !ASource || ADestination == ASource) return;
    ASource->SetNext(ADestination->Next());
    ASource->SetPrev(ADestination);
    if (ADestination->Next()) ADestination->Next()->SetPrev(ASource);
    ADestination->SetNext(ASource);
    if (last_ == ADestination) last_ = ASource;
}

// Frees from the tail backwards. last_ moves to the previous item and the link to the freed one is
// cut first, so the list is whole whenever an item's destructor runs.
void TcxDoublyLinkedObjectList::Clear() {
    while (last_) {
        TcxDoublyLinkedObject* item = last_;
        last_ = item->Prev();
        if (last_) last_->SetNext(nullptr);
        item->Free();
    }
}

TcxDoublyLinkedObject* TcxDoublyLinkedObjectList::First() const {
    TcxDoublyLinkedObject* item = last_;
    while (item && item->Prev()) item = item->Prev();
    return item;
}

Integer TcxDoublyLinkedObjectList::Count() const {
    Integer n = 0;
    for (TcxDoublyLinkedObject* item = last_; item; item = item->Prev()) ++n;
    return n;
}

// ---- Sorting

namespace {

TdxMultiThreadedSortProc multiThreadedSort = nullptr;

// Partitions of at most this many items are left to the insertion pass.
constexpr Integer InsertionSortThreshold = 35;

// Quicksort that stops at partitions of 35 items or fewer, leaving the array only roughly ordered:
// each item is in its final partition but perhaps not in its final place. SortListSingleThreaded
// must run its insertion pass afterwards.
void QuickSortPartitions(Pointer* a, Integer L, Integer R, const TdxListSortCompare& compare) {
    while (R - L + 1 > InsertionSortThreshold) {
        const Integer M = L + (R - L) / 2;
        // Median of three: after these swaps a[L] <= a[M] <= a[R]. For 9, 5, 1 at L, M, R the
        // first swap gives 1, 5, 9 and no other is needed, so the pivot is 5.
        if (compare(a[R], a[L]) < 0) std::swap(a[L], a[R]);
        if (compare(a[M], a[L]) < 0)
            std::swap(a[M], a[L]);
        else if (compare(a[R], a[M]) < 0)
            std::swap(a[R], a[M]);
        const Pointer pivot = a[M];
        // i and j start on the end items, which are already on their proper sides, so both scans
        // step before they compare. They also stop at items equal to the pivot, which keeps the
        // two parts balanced when many items are equal.
        Integer i = L;
        Integer j = R;
        // The first and last items bound the scans for a consistent comparison; the explicit
        // bounds keep an inconsistent one inside the array.
        do ++i;
        while (i < R && compare(a[i], pivot) < 0);
        do --j;
        while (j > L && compare(pivot, a[j]) < 0);
        while (i < j) {
            std::swap(a[i], a[j]);
            do ++i;
            while (i < R && compare(a[i], pivot) < 0);
            do --j;
            while (j > L && compare(pivot, a[j]) < 0);
        }
        // Left part L..i-1, right part j+1..R; recurse into the smaller, loop on the larger.
        const Integer leftR = i - 1;
        const Integer rightL = j + 1;
        // Recursing only into the smaller part keeps the depth near log2 of the count even when
        // the splits are lopsided.
        if (leftR - L < R - rightL) {
            if (leftR - L + 1 > InsertionSortThreshold) QuickSortPartitions(a, L, leftR, compare);
            L = rightL;
        } else {
            if (R - rightL + 1 > InsertionSortThreshold) QuickSortPartitions(a, rightL, R, compare);
            R = leftR;
        }
    }
}

}  // namespace

void SetMultiThreadedSortProc(TdxMultiThreadedSortProc AProc) { multiThreadedSort = AProc; }
TdxMultiThreadedSortProc MultiThreadedSortProc() { return multiThreadedSort; }

void SortListSingleThreaded(Pointer* AList, Integer ACount, const TdxListSortCompare& ACompare) {
    if (!AList || ACount < 2) return;
    const Integer last = ACount - 1;
    QuickSortPartitions(AList, 0, last, ACompare);
    // The smallest item of the first partition is the smallest of all: it becomes the
    // sentinel that ends every inner loop.
    Integer minIndex = 0;
    const Integer scanEnd = std::min(last, InsertionSortThreshold - 1);
    for (Integer i = 1; i <= scanEnd; ++i)
        if (ACompare(AList[i], AList[minIndex]) < 0) minIndex = i;
    std::swap(AList[0], AList[minIndex]);
    for (Integer i = 1; i <= last; ++i) {
        const Pointer v = AList[i];
        Integer j = i;
        while (j > 0 && ACompare(v, AList[j - 1]) < 0) {
            AList[j] = AList[j - 1];
            --j;
        }
        AList[j] = v;
    }
}

// The multithreaded sort runs only when it is asked for, installed through
// SetMultiThreadedSortProc and given at least 33 items; otherwise the call falls back to the
// single thread.
void SortList(Pointer* AList, Integer ACount, const TdxListSortCompare& ACompare, bool AMultiThreaded) {
    if (!AList || ACount < 2) return;
    if (AMultiThreaded && multiThreadedSort && ACount > 32)
        multiThreadedSort(AList, ACount, ACompare);
    else
        SortListSingleThreaded(AList, ACount, ACompare);
}

void SortListWithFunction(Pointer* AList, Integer ACount, TdxListSortCompareFunc ACompare, bool AMultiThreaded) {
    if (!ACompare) return;
    SortList(AList, ACount, TdxListSortCompare(ACompare), AMultiThreaded);
}

// ---- TdxFastList

void TdxFastList::Error(const char16_t* AFormat, Integer AValue) { throw EListError(Format(AFormat, {AValue})); }

// Checked against count_, not the capacity, because items_ also holds spare slots past the last
// item.
void TdxFastList::CheckIndex(Integer AIndex) const {
    if (AIndex < 0 || AIndex >= count_) Error(u"List index out of bounds (%d)", AIndex);
}

// Adds 16 slots up to a capacity of 16, 32 up to 128, and half the capacity above that. From empty
// the capacities run 16, 32, 64, 96, 128, 160, 240, so long lists reallocate rarely.
void TdxFastList::Grow() {
    const Integer cap = Capacity();
    Integer delta;
    if (cap > 128)
        delta = cap / 2;
    else if (cap > 16)
        delta = 32;
    else
        delta = 16;
    SetCapacity(std::min(cap + delta, dxMaxListSize));
}

// items_ is sized to the capacity, with null in the new slots, so later writes below the capacity
// need no resize. A capacity below count_ raises an error instead of dropping items.
void TdxFastList::SetCapacity(Integer AValue) {
    if (AValue < count_ || AValue > dxMaxListSize) Error(u"List capacity out of bounds (%d)", AValue);
    if (AValue != Capacity()) {
        items_.resize(static_cast<size_t>(AValue), nullptr);
        items_.shrink_to_fit();
    }
}

void TdxFastList::SetCount(Integer AValue) {
    if (AValue < 0 || AValue > dxMaxListSize) Error(u"List count out of bounds (%d)", AValue);
    if (AValue > Capacity()) SetCapacity(AValue);
    // SetCount can shrink the list without clearing the slots it gives up, so growing again has to
    // null them or old pointers would come back.
    if (AValue > count_) std::fill(items_.begin() + count_, items_.begin() + AValue, nullptr);
    count_ = AValue;
}

Integer TdxFastList::Add(Pointer AItem) {
    if (count_ == Capacity()) {
        if (count_ == dxMaxListSize) Error(u"List count out of bounds (%d)", count_ + 1);
        Grow();
    }
    items_[static_cast<size_t>(count_)] = AItem;
    return count_++;
}

void TdxFastList::Insert(Integer AIndex, Pointer AItem) {
    if (AIndex < 0 || AIndex > count_) Error(u"List index out of bounds (%d)", AIndex);
    if (count_ == Capacity()) {
        if (count_ == dxMaxListSize) Error(u"List count out of bounds (%d)", count_ + 1);
        Grow();
    }
    std::move_backward(items_.begin() + AIndex, items_.begin() + count_, items_.begin() + count_ + 1);
    items_[static_cast<size_t>(AIndex)] = AItem;
    ++count_;
}

void TdxFastList::Insert(Integer AIndex, TdxFastList* AList) {
    if (AIndex < 0 || AIndex > count_) Error(u"List index out of bounds (%d)", AIndex);
    if (!AList || AList->count_ == 0) return;
    // Copy first: the source may be this very list.
    const std::vector<Pointer> source(AList->items_.begin(), AList->items_.begin() + AList->count_);
    const Integer n = static_cast<Integer>(source.size());
    if (Int64(count_) + n > dxMaxListSize) Error(u"List count out of bounds (%d)", count_ + n);
    if (count_ + n > Capacity()) SetCapacity(count_ + n);
    std::move_backward(items_.begin() + AIndex, items_.begin() + count_, items_.begin() + count_ + n);
    std::copy(source.begin(), source.end(), items_.begin() + AIndex);
    count_ += n;
}

void TdxFastList::Delete(Integer AIndex) {
    CheckIndex(AIndex);
    std::move(items_.begin() + AIndex + 1, items_.begin() + count_, items_.begin() + AIndex);
    --count_;
    items_[static_cast<size_t>(count_)] = nullptr;
}

Integer TdxFastList::Remove(Pointer AItem) {
    const Integer index = IndexOf(AItem);
    if (index >= 0) Delete(index);
    return index;
}

Pointer TdxFastList::Extract(Pointer AItem) {
    const Integer index = IndexOf(AItem);
    if (index < 0) return nullptr;
    // Through the base deletion, so an owning list never frees what it hands out.
    TdxFastList::Delete(index);
    return AItem;
}

void TdxFastList::Exchange(Integer AIndex1, Integer AIndex2) {
    CheckIndex(AIndex1);
    CheckIndex(AIndex2);
    std::swap(items_[static_cast<size_t>(AIndex1)], items_[static_cast<size_t>(AIndex2)]);
}

// ANewIndex is the item's final position, counted after its removal: moving index 0 to 2 in A B C
// D gives B C A D. The base Delete is named so that an owning list does not free the item on the
// way.
void TdxFastList::Move(Integer ACurIndex, Integer ANewIndex) {
    if (ACurIndex == ANewIndex) return;
    CheckIndex(ACurIndex);
    CheckIndex(ANewIndex);
    const Pointer item = items_[static_cast<size_t>(ACurIndex)];
    TdxFastList::Delete(ACurIndex);
    Insert(ANewIndex, item);
}

Integer TdxFastList::IndexOf(Pointer AItem, TdxListDirection ADirection) const {
    if (ADirection == ldFromBeginning) {
        for (Integer i = 0; i < count_; ++i)
            if (items_[static_cast<size_t>(i)] == AItem) return i;
    } else {
        for (Integer i = count_ - 1; i >= 0; --i)
            if (items_[static_cast<size_t>(i)] == AItem) return i;
    }
    return -1;
}

Pointer TdxFastList::First() const { return Items(0); }
Pointer TdxFastList::Last() const { return Items(count_ - 1); }

TdxFastList* TdxFastList::Expand() {
    if (count_ == Capacity()) Grow();
    return this;
}

// Closes the gaps in one pass, keeping the order: out trails i and marks the next slot to fill.
// With null as the pattern, A, null, B, null becomes A, B, and the two slots left over are nulled.
void TdxFastList::Pack(Pointer APattern) {
    Integer out = 0;
    for (Integer i = 0; i < count_; ++i)
        if (items_[static_cast<size_t>(i)] != APattern) items_[static_cast<size_t>(out++)] = items_[static_cast<size_t>(i)];
    std::fill(items_.begin() + out, items_.begin() + count_, nullptr);
    count_ = out;
}

void TdxFastList::Reverse() { std::reverse(items_.begin(), items_.begin() + count_); }

void TdxFastList::Assign(TdxFastList* ASource) {
    if (!ASource || ASource == this) return;
    Clear();
    SetCapacity(ASource->Capacity());
    std::copy(ASource->items_.begin(), ASource->items_.begin() + ASource->count_, items_.begin());
    count_ = ASource->count_;
}

void TdxFastList::Assign(TList* ASource) {
    if (!ASource) return;
    Clear();
    SetCapacity(std::max(ASource->Capacity(), ASource->Count()));
    for (Integer i = 0; i < ASource->Count(); ++i) items_[static_cast<size_t>(i)] = ASource->Items(i);
    count_ = ASource->Count();
}

TList* TdxFastList::GetTList() const {
    auto* list = new TList();
    list->SetCapacity(count_);
    for (Integer i = 0; i < count_; ++i) list->Add(items_[static_cast<size_t>(i)]);
    return list;
}

// Drops the storage as well as the items, so the next Add starts again from capacity 0. The
// objects pointed to are left alone.
void TdxFastList::Clear() {
    count_ = 0;
    items_.clear();
    items_.shrink_to_fit();
}

void TdxFastList::Sort(const TdxListSortCompare& ACompare, bool AMultiThreaded) {
    if (ACompare) SortList(items_.data(), count_, ACompare, AMultiThreaded);
}

void TdxFastList::Sort(TdxListSortCompareFunc ACompare, bool AMultiThreaded) {
    SortListWithFunction(items_.data(), count_, ACompare, AMultiThreaded);
}

Pointer TdxFastList::Items(Integer AIndex) const {
    CheckIndex(AIndex);
    return items_[static_cast<size_t>(AIndex)];
}

void TdxFastList::SetItems(Integer AIndex, Pointer AItem) {
    CheckIndex(AIndex);
    items_[static_cast<size_t>(AIndex)] = AItem;
}

// ---- TdxFastObjectList

TdxFastObjectList::TdxFastObjectList(bool AOwnsObjects, Integer ACapacity) : ownsObjects_(AOwnsObjects) {
    SetCapacity(ACapacity);
}

TdxFastObjectList::~TdxFastObjectList() { Clear(); }

void TdxFastObjectList::Clear() {
    if (ownsObjects_) {
        // Detach each object before freeing it, so a destructor that looks at the list sees
        // only live objects.
        while (Count() > 0) {
            auto* obj = static_cast<TObject*>(TdxFastList::Items(Count() - 1));
            TdxFastList::Delete(Count() - 1);
            if (obj) obj->Free();
        }
    }
    TdxFastList::Clear();
}

// The object leaves the list before it is freed, and a bad index raises the error in Items before
// anything changes. Without ownership only the entry goes.
void TdxFastObjectList::Delete(Integer AIndex) {
    auto* obj = static_cast<TObject*>(TdxFastList::Items(AIndex));
    TdxFastList::Delete(AIndex);
    if (ownsObjects_ && obj) obj->Free();
}

Integer TdxFastObjectList::Remove(Pointer AItem) {
    const Integer index = IndexOf(AItem);
    if (index >= 0) Delete(index);
    return index;
}

// ---- TcxObjectList

TcxObjectList::~TcxObjectList() { Clear(); }

void TcxObjectList::Clear() {
    if (ownObjects_) {
        for (Integer i = Count() - 1; i >= 0; --i) {
            auto* obj = static_cast<TObject*>(Items(i));
            TList::SetItems(i, nullptr);
            if (obj) obj->Free();
        }
    }
    TList::Clear();
}

// Frees the object whatever ownObjects_ says; the entry goes first, so the list has already closed
// up when the destructor runs.
void TcxObjectList::FreeAndDelete(Integer AIndex) {
    auto* obj = static_cast<TObject*>(Items(AIndex));
    Delete(AIndex);
    if (obj) obj->Free();
}

Integer TcxObjectList::FreeAndRemove(TObject* AObject) {
    const Integer index = IndexOf(AObject);
    if (index >= 0) FreeAndDelete(index);
    return index;
}

// ---- TcxStringList

void TcxStringList::Sort() {
    if (onCompare_)
        CustomSort(onCompare_);
    else
        TStringList::Sort();
}

// ---- TcxOwnedInterfacedCollection

TcxOwnedInterfacedCollection::~TcxOwnedInterfacedCollection() {
    // Set before Clear so that Update, which clearing can trigger, does not call onChange_ on a
    // half-destroyed collection.
    state_.Include(cisDestroying);
    Clear();
}

void TcxOwnedInterfacedCollection::BeforeDestruction() {
    state_.Include(cisDestroying);
    TOwnedCollection::BeforeDestruction();
}

Integer TcxOwnedInterfacedCollection::CompareItemsByIndex(TCollectionItem* AItem1, TCollectionItem* AItem2) {
    return AItem1->Index() - AItem2->Index();
}

Integer TcxOwnedInterfacedCollection::CompareItems(TCollectionItem* AItem1, TCollectionItem* AItem2) {
    if (onCompare_) return onCompare_(this, AItem1, AItem2);
    return CompareItemsByIndex(AItem1, AItem2);
}

// Sorts in a side list first, because SetIndex shifts the collection's own items while it runs.
// Does nothing inside an update, and cisSorting stops the EndUpdate below from starting the sort
// again through Update.
void TcxOwnedInterfacedCollection::SortCollectionItems() {
    if (UpdateCount() != 0 || state_.Contains(cisSorting)) return;
    state_.Include(cisSorting);
    auto sortingDone = Finally([this] { state_.Exclude(cisSorting); });
    TcxStringList list;
    for (Integer i = 0; i < Count(); ++i) list.AddObject(IntToStr(i), Items(i));
    list.SetOnCompare([this](TStringList* AList, Integer AIndex1, Integer AIndex2) {
        return CompareItems(static_cast<TCollectionItem*>(AList->Objects(AIndex1)),
                            static_cast<TCollectionItem*>(AList->Objects(AIndex2)));
    });
    list.Sort();
    BeginUpdate();
    ThenClosing(
        [&] {
            // Placing the items in ascending order leaves the positions below i settled. For C A
            // B, moving A to 0 gives A C B, and moving B to 1 gives A B C.
            for (Integer i = 0; i < list.Count(); ++i) static_cast<TCollectionItem*>(list.Objects(i))->SetIndex(i);
        },
        [this] { EndUpdate(); });
}

void TcxOwnedInterfacedCollection::SetSorted(bool AValue) {
    if (sorted_ == AValue) return;
    sorted_ = AValue;
    if (sorted_) SortCollectionItems();
}

// Guarded against re-entry, since sorting ends in EndUpdate, which may call back here; the nested
// call returns at once and the handler runs for the outer change. A null Item means the whole
// collection changed, and only then is the order rebuilt.
void TcxOwnedInterfacedCollection::Update(TCollectionItem* Item) {
    if (state_.Contains(cisUpdating)) return;
    state_.Include(cisUpdating);
    auto done = Finally([this] { state_.Exclude(cisUpdating); });
    if (sorted_ && !Item) SortCollectionItems();
    TOwnedCollection::Update(Item);
    if (!state_.Contains(cisDestroying) && onChange_) onChange_(this, Item);
}

// ---- TcxRegisteredClassList

TcxRegisteredClassList::~TcxRegisteredClassList() { Clear(); }

// Searches from the end and returns true with the last entry that AClass is or descends from. On
// false, AIndex is the lowest entry that descends from AClass, or -1 if there is none; Register
// uses that to find its place.
bool TcxRegisteredClassList::FindIndex(TClass AClass, Integer& AIndex) const {
    AIndex = -1;
    if (!AClass) return false;
    for (Integer i = Count() - 1; i >= 0; --i) {
        TcxRegisteredClassListItemData* item = Items(i);
        if (AClass->InheritsFrom(item->ItemClass)) {
            AIndex = i;
            return true;
        }
        if (item->ItemClass->InheritsFrom(AClass)) AIndex = i;
    }
    return false;
}

// Keeps ancestors ahead of their descendants, which is what lets the backward search meet the
// closest class first. With TWinControl registered, TControl goes in before it, while a second
// TWinControl entry goes after the first and takes precedence.
void TcxRegisteredClassList::Register(TClass AItemClass, TClass ARegisteredClass) {
    if (!AItemClass) return;
    auto* item = new TcxRegisteredClassListItemData(AItemClass, ARegisteredClass);
    Integer index;
    if (FindIndex(AItemClass, index))
        items_.Insert(index + 1, item);
    else if (index >= 0)
        items_.Insert(index, item);
    else
        items_.Add(item);
}

// Removes every entry with exactly this pair. Scanning down keeps the indexes still to visit
// valid, and an older registration of the same item class under another registered class comes
// back into effect.
void TcxRegisteredClassList::Unregister(TClass AItemClass, TClass ARegisteredClass) {
    for (Integer i = Count() - 1; i >= 0; --i) {
        TcxRegisteredClassListItemData* item = Items(i);
        if (item->ItemClass == AItemClass && item->RegisteredClass == ARegisteredClass) {
            items_.Delete(i);
            delete item;
        }
    }
}

TClass TcxRegisteredClassList::FindClass(TClass AItemClass) const {
    Integer index;
    return FindIndex(AItemClass, index) ? Items(index)->RegisteredClass : nullptr;
}

void TcxRegisteredClassList::Clear() {
    for (Integer i = Count() - 1; i >= 0; --i) delete Items(i);
    items_.Clear();
}

// ---- TcxRegisteredClasses

namespace {

// The registry's string list sorts through its owner's description comparison.
class TcxRegisteredClassesStringList : public TStringList {
public:
    explicit TcxRegisteredClassesStringList(TcxRegisteredClasses* AOwner) : owner_(AOwner) {}
    void Sort() override {
        CustomSort([this](TStringList* AList, Integer AIndex1, Integer AIndex2) {
            return owner_->CompareDescriptions(AList->Strings(AIndex1), AList->Strings(AIndex2));
        });
    }

private:
    TcxRegisteredClasses* owner_;
};

// Lets a class reference sit in the string list's object slot. The pointer is no real object, so
// it must go back through ObjectAsClass before any use.
TObject* ClassAsObject(TClass AClass) { return reinterpret_cast<TObject*>(const_cast<TClassInfo*>(AClass)); }
TClass ObjectAsClass(TObject* AObject) { return reinterpret_cast<TClass>(AObject); }

}  // namespace

// An entry reads description|hint, split at the first bar: Edit|One line gives Edit here and One
// line as the hint. Text without a bar serves as both.
String GetRegisteredClassDescription(const String& AText) {
    const auto bar = AText.find(u'|');
    return bar == String::npos ? AText : AText.substr(0, bar);
}

String GetRegisteredClassHint(const String& AText) {
    const auto bar = AText.find(u'|');
    return bar == String::npos ? AText : AText.substr(bar + 1);
}

TcxRegisteredClasses::TcxRegisteredClasses(bool ARegisterClasses)
    : items_(std::make_unique<TcxRegisteredClassesStringList>(this)), registerClasses_(ARegisterClasses) {}

TcxRegisteredClasses::~TcxRegisteredClasses() = default;

// A class already present keeps its first description. A new one is appended, and the whole list
// is sorted again when sorted_ is set, so indexes from before the call may no longer match.
void TcxRegisteredClasses::Register(TClass AClass, const String& ADescription) {
    if (!AClass || GetIndexByClass(AClass) >= 0) return;
    items_->AddObject(ADescription, ClassAsObject(AClass));
    if (sorted_) SortItems();
    if (registerClasses_) ::RegisterClass(AClass);
}

void TcxRegisteredClasses::Unregister(TClass AClass) {
    const Integer index = GetIndexByClass(AClass);
    if (index >= 0) items_->Delete(index);
}

void TcxRegisteredClasses::Clear() { items_->Clear(); }

TClass TcxRegisteredClasses::FindByClassName(const String& AClassName) const {
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i)->ClassName() == AClassName) return Items(i);
    return nullptr;
}

// Compares only the part before the bar, and case matters here though the sort order ignores it.
// An empty description finds nothing, even if a class was registered with one.
TClass TcxRegisteredClasses::FindByDescription(const String& ADescription) const {
    if (ADescription.empty()) return nullptr;
    for (Integer i = 0; i < Count(); ++i)
        if (Descriptions(i) == ADescription) return Items(i);
    return nullptr;
}

String TcxRegisteredClasses::GetDescriptionByClass(TClass AClass) const {
    const Integer index = GetIndexByClass(AClass);
    return index >= 0 ? Descriptions(index) : String();
}

String TcxRegisteredClasses::GetHintByClass(TClass AClass) const {
    const Integer index = GetIndexByClass(AClass);
    return index >= 0 ? Hints(index) : String();
}

Integer TcxRegisteredClasses::GetIndexByClass(TClass AClass) const {
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i) == AClass) return i;
    return -1;
}

Integer TcxRegisteredClasses::Count() const { return items_->Count(); }
TClass TcxRegisteredClasses::Items(Integer AIndex) const { return ObjectAsClass(items_->Objects(AIndex)); }
String TcxRegisteredClasses::Descriptions(Integer AIndex) const {
    return GetRegisteredClassDescription(items_->Strings(AIndex));
}
String TcxRegisteredClasses::Hints(Integer AIndex) const { return GetRegisteredClassHint(items_->Strings(AIndex)); }

void TcxRegisteredClasses::SetSorted(bool AValue) {
    if (sorted_ == AValue) return;
    sorted_ = AValue;
    if (sorted_) SortItems();
}

Integer TcxRegisteredClasses::CompareDescriptions(const String& AText1, const String& AText2) const {
    return AnsiCompareText(GetRegisteredClassDescription(AText1), GetRegisteredClassDescription(AText2));
}

void TcxRegisteredClasses::SortItems() { items_->Sort(); }

// ---- Object links

namespace {
TcxObjectLinkController* linkController = nullptr;
}

// refCount_ counts the links handed out, while links_ holds only those not yet cleared. With two
// links to one object, ClearLinks empties links_ but leaves refCount_ at 2 until both holders give
// theirs back.
TcxObjectLink* TcxObjectLinkController::AddLink(TObject* AObject) {
    auto* link = new TcxObjectLink();
    link->ref_ = AObject;
    links_.Add(link);
    ++refCount_;
    return link;
}

void TcxObjectLinkController::RemoveLink(TcxObjectLink* ALink) {
    if (ALink->ref_) links_.Remove(ALink);
    --refCount_;
    delete ALink;
}

// Nulls the reference but keeps the link itself, which its holder still points to and must return
// through RemoveObjectLink. The loop runs down because entries are deleted on the way.
void TcxObjectLinkController::ClearLinks(TObject* AObject) {
    for (Integer i = links_.Count() - 1; i >= 0; --i) {
        auto* link = static_cast<TcxObjectLink*>(links_.Items(i));
        if (link->ref_ == AObject) {
            link->ref_ = nullptr;
            links_.Delete(i);
        }
    }
}

TcxObjectLink* AddObjectLink(TObject* AObject) {
    if (!AObject) return nullptr;
    if (!linkController) linkController = new TcxObjectLinkController();
    return linkController->AddLink(AObject);
}

void RemoveObjectLink(TcxObjectLink* ALink) {
    if (!ALink || !linkController) return;
    linkController->RemoveLink(ALink);
    if (linkController->RefCount() == 0) FreeAndNil(linkController);
}

void ClearObjectLinks(TObject* AObject) {
    if (linkController && AObject) linkController->ClearLinks(AObject);
}

TcxObjectLinkController* ObjectLinkController() { return linkController; }

// ---- TcxComponent

TcxComponent::~TcxComponent() { ClearObjectLinks(this); }

void TcxComponent::BeforeDestruction() {
    if (!IsDestroying()) Destroying();
    TComponent::BeforeDestruction();
}

void TcxComponent::Loaded() {
    TComponent::Loaded();
    // Design time only. The first three links are stored and unused places are nulled; further
    // ones are ignored.
    if (IsDesigning() && !IsDestroying() && Owner()) {
        TList links;
        GetFakeComponentLinks(&links);
        for (Integer i = 0; i < 3; ++i)
            fakeLinks_[i] = i < links.Count() ? static_cast<TComponent*>(links.Items(i)) : nullptr;
    }
}

// ---- TcxScalableComponent

Integer cxGetCurrentDPI() { return Screen ? Screen->PixelsPerInch() : 96; }

TcxScalableComponent::TcxScalableComponent(TComponent* AOwner) : TcxComponent(AOwner), pixelsPerInch_(cxGetCurrentDPI()) {}

void TcxScalableComponent::DefineProperties(TFiler* Filer) {
    TcxComponent::DefineProperties(Filer);
    // Reading replaces the screen DPI set by the constructor with the one the component was saved
    // at, which Loaded then scales from. A stream without the value leaves the constructor's DPI.
    Filer->DefineProperty(
        u"PixelsPerInch", [this](TReader* Reader) { pixelsPerInch_ = Reader->ReadInteger(); },
        [this](TWriter* Writer) { Writer->WriteInteger(pixelsPerInch_); }, true);
}

void TcxScalableComponent::Loaded() {
    TcxComponent::Loaded();
    const Integer current = cxGetCurrentDPI();
    // A component saved at 96 and loaded at 144 calls ChangeScale(144, 96). pixelsPerInch_ changes
    // only afterwards, because the old value is needed here, and it changes even when scaling is
    // off.
    if (scalable_ && pixelsPerInch_ != current) ChangeScale(current, pixelsPerInch_);
    pixelsPerInch_ = current;
}

// ---- Small routines

TSize MakeSize(Integer ACX, Integer ACY) { return TSize{ACX, ACY}; }

Integer GetRangeCenter(Integer AMin, Integer AMax) {
    // The 64-bit sum cannot overflow, and the negative branch rounds down as the positive one
    // does: 1 and 4 give 2, while -3 and 0 give -2, not -1.
    const Int64 sum = Int64(AMin) + AMax;
    return static_cast<Integer>(sum >= 0 ? sum / 2 : -((-sum + 1) / 2));
}

void CallNotifyEventIfAssigned(const TNotifyEvent& AEvent, TObject* ASender) {
    if (AEvent) AEvent(ASender);
}

TPersistent* GetPersistentOwner(TPersistent* APersistent) { return APersistent ? APersistent->GetOwner() : nullptr; }

String cxGetClassName(HWND AHandle) {
    Char buffer[257] = {};
    const int len = GetClassName(AHandle, buffer, 256);
    return len > 0 ? String(buffer, static_cast<size_t>(len)) : String();
}

namespace {
bool IsCombiningMark(Char c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
}
}  // namespace

// Returns a length in UTF-16 units: a surrogate pair counts 2, a lone surrogate 1, and each mark
// that follows adds 1. For e, U+0301, x the length at index 0 is 2. A valid index gives at least
// 1, so a loop stepping by the result moves on; an index outside the text gives 0.
Integer cxGetTextElementLength(const String& AText, Integer AIndex) {
    const Integer n = static_cast<Integer>(AText.size());
    if (AIndex < 0 || AIndex >= n) return 0;
    Integer i = AIndex;
    const Char c = AText[static_cast<size_t>(i)];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && AText[static_cast<size_t>(i + 1)] >= 0xDC00 &&
        AText[static_cast<size_t>(i + 1)] <= 0xDFFF)
        i += 2;
    else
        i += 1;
    while (i < n && IsCombiningMark(AText[static_cast<size_t>(i)])) ++i;
    return i - AIndex;
}

LRESULT SendMessageWithStruct(HWND AHandle, UINT AMessage, WPARAM AWParam, const void* AStruct) {
    return SendMessage(AHandle, AMessage, AWParam, reinterpret_cast<LPARAM>(AStruct));
}

LRESULT SendMessageWithStruct(HWND AHandle, UINT AMessage, const void* AStruct, LPARAM ALParam, bool AStructInWParam) {
    if (AStructInWParam) return SendMessage(AHandle, AMessage, reinterpret_cast<WPARAM>(AStruct), ALParam);
    // With the structure in lParam, ALParam travels as the wParam despite its name.
    return SendMessage(AHandle, AMessage, static_cast<WPARAM>(ALParam), reinterpret_cast<LPARAM>(AStruct));
}

// Zero counts as positive, so the result is never 0; a NaN fails the comparison and gives -1.
Integer Sign(Double AValue) { return AValue >= 0 ? 1 : -1; }
