/*
 * Keeps counted interface pointers in a vector, and the public methods here take the same
 * recursive lock around their work on it. Items leaving through Delete, SetItems or Clear are
 * first moved to a local, so the vector is already consistent when the release runs. An index or
 * count stays valid between two calls only while the caller holds the lock through LockList.
 */
#include "platform/rtl/InterfaceList.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Lists.h"

#include <algorithm>
#include <string>

TInterfaceList::~TInterfaceList() { Clear(); }

// Callers hold the lock already. With 3 items, 0 to 2 pass, and AllowCount also admits 3, the
// append position Insert accepts.
void TInterfaceList::CheckIndex(Integer Index, bool AllowCount) const {
    const Integer count = Integer(items_.size());
    if (Index < 0 || Index > count || (Index == count && !AllowCount))
        throw EListError(u"List index out of bounds (" + Utf8ToString(std::to_string(Index)) + u")");
}

Integer TInterfaceList::Add(IInterface* Item) {
    std::lock_guard guard(lock_);
    items_.emplace_back(Item);
    return Integer(items_.size()) - 1;
}

void TInterfaceList::Insert(Integer Index, IInterface* Item) {
    std::lock_guard guard(lock_);
    CheckIndex(Index, true);
    items_.emplace(items_.begin() + Index, Item);
}

void TInterfaceList::Delete(Integer Index) {
    TInterfacePtr<IInterface> released;
    {
        std::lock_guard guard(lock_);
        CheckIndex(Index);
        released = std::move(items_[std::size_t(Index)]);
        items_.erase(items_.begin() + Index);
    }
    // The last reference may free an object that removes itself from this list.
}

Integer TInterfaceList::Remove(IInterface* Item) {
    std::lock_guard guard(lock_);
    // Holding the lock across both calls keeps the index valid; they lock again, which the
    // recursive mutex permits.
    const Integer index = IndexOf(Item);
    if (index >= 0) Delete(index);
    return index;
}

Integer TInterfaceList::IndexOf(IInterface* Item) const {
    std::lock_guard guard(lock_);
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Get() == Item) return Integer(i);
    return -1;
}

void TInterfaceList::Exchange(Integer Index1, Integer Index2) {
    std::lock_guard guard(lock_);
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(items_[std::size_t(Index1)], items_[std::size_t(Index2)]);
}

void TInterfaceList::Clear() {
    std::vector<TInterfacePtr<IInterface>> released;
    {
        std::lock_guard guard(lock_);
        released.swap(items_);
    }
}

Integer TInterfaceList::Count() const {
    std::lock_guard guard(lock_);
    return Integer(items_.size());
}

// Answers a borrowed pointer: no reference is added for the caller.
IInterface* TInterfaceList::Items(Integer Index) const {
    std::lock_guard guard(lock_);
    CheckIndex(Index);
    return items_[std::size_t(Index)].Get();
}

void TInterfaceList::SetItems(Integer Index, IInterface* Item) {
    // Outlives the guard's block, so the old item is released last. Storing the same item again
    // adds its new reference before dropping the old one.
    TInterfacePtr<IInterface> released;
    {
        std::lock_guard guard(lock_);
        CheckIndex(Index);
        released = std::move(items_[std::size_t(Index)]);
        items_[std::size_t(Index)] = TInterfacePtr<IInterface>(Item);
    }
}
