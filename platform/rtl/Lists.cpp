/*
 * Implements the pointer lists and the bit array. TList changes its vector first and then calls
 * the virtual Notify, through which TObjectList frees deleted objects; clearing and shrinking go
 * through Delete, so they notify too. TThreadList wraps a TList in a recursive lock. TBits packs
 * its bits into 64-bit words and keeps the unused bits of the last word zero.
 */
#include "platform/rtl/Lists.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <bit>
#include <limits>

// ---------------------------------------------------------------------------------------
// TList

TList::~TList() {
    // A descendant that reacts to deletions clears itself in its own destructor: by now its
    // Notify override is gone and only the base one would run.
    Clear();
}

// The format must contain %d, since the position found is used unchecked.
void TList::Error(const char16_t* format, Integer value) {
    String text(format);
    auto at = text.find(u"%d");
    text.replace(at, 2, Utf8ToString(std::to_string(value)));
    throw EListError(text);
}

void TList::Grow() {
    // From empty the capacity runs 4, 8, 12, 28, 44, 60, 76, then grows by a quarter: 76 + 19 =
    // 95.
    Integer delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
    SetCapacity(capacity_ + delta);
}

Integer TList::Add(Pointer item) {
    // Taken before the item goes in, so the answer is the position it was added at, whatever a
    // Notify handler does afterwards.
    Integer index = Count();
    if (index == capacity_) Grow();
    items_.push_back(item);
    if (item) Notify(item, lnAdded);
    return index;
}

void TList::Insert(Integer index, Pointer item) {
    if (index < 0 || index > Count()) Error(u"List index out of bounds (%d)", index);
    if (Count() == capacity_) Grow();
    items_.insert(items_.begin() + index, item);
    if (item) Notify(item, lnAdded);
}

void TList::Delete(Integer index) {
    if (index < 0 || index >= Count()) Error(u"List index out of bounds (%d)", index);
    // Read before the erase, because Notify needs the pointer once the slot is gone.
    Pointer item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    if (item) Notify(item, lnDeleted);
}

Integer TList::Remove(Pointer item) {
    Integer index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

Pointer TList::Extract(Pointer item) {
    Integer index = IndexOf(item);
    if (index < 0) return nullptr;
    Pointer result = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    // The different action is what keeps TObjectList from freeing the object: it reacts to
    // lnDeleted alone.
    if (result) Notify(result, lnExtracted);
    return result;
}

Integer TList::IndexOf(Pointer item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<Integer>(it - items_.begin());
}

void TList::Exchange(Integer index1, Integer index2) {
    if (index1 < 0 || index1 >= Count()) Error(u"List index out of bounds (%d)", index1);
    if (index2 < 0 || index2 >= Count()) Error(u"List index out of bounds (%d)", index2);
    std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

void TList::Move(Integer curIndex, Integer newIndex) {
    if (curIndex == newIndex) return;
    if (curIndex < 0 || curIndex >= Count()) Error(u"List index out of bounds (%d)", curIndex);
    if (newIndex < 0 || newIndex >= Count()) Error(u"List index out of bounds (%d)", newIndex);
    Pointer item = items_[static_cast<std::size_t>(curIndex)];
    items_.erase(items_.begin() + curIndex);
    // newIndex is the position in the finished list. Moving 0 to 2 in A B C D first leaves B C D,
    // then gives B C A D. No notification is sent, as the item never leaves the list for its
    // owner.
    items_.insert(items_.begin() + newIndex, item);
}

// Only the order changes, so nothing is notified. An empty compare function leaves the list as it
// is.
void TList::Sort(const TListSortCompare& compare) {
    if (!compare || items_.size() < 2) return;
    // A merge sort stays inside the array even when the comparison is inconsistent.
    std::stable_sort(items_.begin(), items_.end(), [&](Pointer a, Pointer b) { return compare(a, b) < 0; });
}

void TList::Pack() { std::erase(items_, nullptr); }

void TList::Clear() {
    // The count must drop first: SetCapacity refuses a value below the current count.
    SetCount(0);
    SetCapacity(0);
}

void TList::SetCount(Integer newCount) {
    if (newCount < 0) Error(u"List count out of bounds (%d)", newCount);
    if (newCount > capacity_) SetCapacity(newCount);
    if (newCount > Count()) {
        // The new slots are nil and therefore not notified.
        items_.resize(static_cast<std::size_t>(newCount), nullptr);
        return;
    }
    // One at a time from the end, re-reading the count: a notification may free an object
    // that takes other items out of this list.
    while (Count() > newCount) Delete(Count() - 1);
}

void TList::SetCapacity(Integer newCapacity) {
    // Keeps capacity_ from falling below the count, which Add and Insert rely on when they test
    // for equality to decide whether to grow.
    if (newCapacity < Count()) Error(u"List capacity out of bounds (%d)", newCapacity);
    if (newCapacity == capacity_) return;
    if (newCapacity == 0) {
        items_.shrink_to_fit();
    } else {
        // reserve never gives storage back, so a lower nonzero capacity changes only the recorded
        // number and thus when Grow next runs.
        items_.reserve(static_cast<std::size_t>(newCapacity));
    }
    capacity_ = newCapacity;
}

void TList::SetItems(Integer index, Pointer item) {
    if (index < 0 || index >= Count()) Error(u"List index out of bounds (%d)", index);
    Pointer old = items_[static_cast<std::size_t>(index)];
    // Without this early return, an owning list given the same object again would free it while
    // the slot still pointed to it.
    if (old == item) return;
    items_[static_cast<std::size_t>(index)] = item;
    if (old) Notify(old, lnDeleted);
    if (item) Notify(item, lnAdded);
}

void TList::Notify(Pointer, TListNotification) {}

// ---------------------------------------------------------------------------------------
// TThreadList

void TThreadList::Add(Pointer item) {
    std::lock_guard guard(lock_);
    // The search and the addition share one hold of the lock, so no other thread can add the same
    // item through this class in between. The search is linear and is skipped for dupAccept.
    if (duplicates_ != dupAccept && list_.IndexOf(item) >= 0) {
        if (duplicates_ == dupError) throw EListError(u"Duplicates not allowed");
        return;
    }
    list_.Add(item);
}

void TThreadList::Remove(Pointer item) {
    std::lock_guard guard(lock_);
    list_.Remove(item);
}

void TThreadList::Clear() {
    std::lock_guard guard(lock_);
    list_.Clear();
}

// The same thread must call UnlockList once for each LockList. Until then it may still call Add,
// Remove or Clear here, because the lock is recursive.
TList* TThreadList::LockList() {
    lock_.lock();
    return &list_;
}

void TThreadList::UnlockList() { lock_.unlock(); }

// ---------------------------------------------------------------------------------------
// TObjectList

TObjectList::~TObjectList() { Clear(); }

void TObjectList::Notify(Pointer item, TListNotification action) {
    // Extracted items pass through unfreed, as do deleted ones when the list does not own its
    // objects.
    if (ownsObjects_ && action == lnDeleted) static_cast<TObject*>(item)->Free();
    TList::Notify(item, action);
}

// ---------------------------------------------------------------------------------------
// TBits

void TBits::Error() { throw EBitsError(u"Bits index out of range"); }

// Size 70 needs (70 + 63) / 64 = 2 words, and 70 % 64 = 6 leaves the mask 0x3F for the last one.
// Sizes that are multiples of 64 skip the mask; for 0 there is no last word to touch.
void TBits::SetSize(Integer value) {
    if (value < 0) Error();
    if (value == size_) return;
    std::size_t words = (static_cast<std::size_t>(value) + 63) / 64;
    words_.resize(words, 0);
    // Clear the bits beyond the new end so that growing later shows zeros.
    if (value % 64 != 0) words_.back() &= (UInt64(1) << (value % 64)) - 1;
    size_ = value;
}

bool TBits::Bits(Integer index) const {
    if (index < 0 || index >= size_) Error();
    return (words_[static_cast<std::size_t>(index) / 64] >> (index % 64)) & 1;
}

void TBits::SetBits(Integer index, bool value) {
    // The largest Integer is refused because index + 1 would overflow below. Any other index past
    // the end grows the array, even when the bit is set to false.
    if (index < 0 || index == std::numeric_limits<Integer>::max()) Error();
    if (index >= size_) SetSize(index + 1);
    UInt64 mask = UInt64(1) << (index % 64);
    auto& word = words_[static_cast<std::size_t>(index) / 64];
    word = value ? word | mask : word & ~mask;
}

Integer TBits::OpenBit() const {
    for (std::size_t w = 0; w < words_.size(); ++w) {
        if (words_[w] != ~UInt64(0)) {
            // The count of trailing ones is the position of the first clear bit. With 70 bits all
            // set, word 0 is full and word 1 holds six ones, giving 64 + 6 = 70, the size.
            auto bit = static_cast<Integer>(w * 64) + std::countr_one(words_[w]);
            return std::min(bit, size_);
        }
    }
    // Reached when each word is full, as with 64 set bits in a size of 64, or when there are no
    // words.
    return size_;
}

void RaiseListIndexError(Integer Index) { throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")"); }
