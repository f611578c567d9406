#pragma once
// Pointer lists with change notification (TList), a lock-guarded list (TThreadList), a list
// that may own the objects it holds (TObjectList) and a growable bit array (TBits).

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

#include <functional>
#include <mutex>
#include <vector>

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// How a sorted or guarded list treats an item it already holds; shared with the string lists.
enum TDuplicates { dupIgnore, dupAccept, dupError };

// Negative when item1 sorts before item2, 0 when equal, positive after.
using TListSortCompare = std::function<Integer(Pointer item1, Pointer item2)>;

// Raises EListError "List index out of bounds (Index)": for list-like controls that keep
// their items elsewhere but must fail as lists do.
[[noreturn]] void RaiseListIndexError(Integer Index);

// Index errors raise EListError "List index out of bounds (%d)", capacity errors
// "List capacity out of bounds (%d)" and count errors "List count out of bounds (%d)".
// Notify runs after the list has changed, so a handler that frees the item (or touches the
// list again) sees a consistent list. Nil items are stored but never notified.
class TList : public TObject {
    QV_CLASS(TList, TObject)

    TList() = default;
    ~TList() override;

    Integer Add(Pointer item);
    void Insert(Integer index, Pointer item);
    void Delete(Integer index);
    // Deletes the first occurrence and answers its index, -1 when absent.
    Integer Remove(Pointer item);
    // Takes the first occurrence out without deleting it (lnExtracted); nil when absent.
    Pointer Extract(Pointer item);
    Integer IndexOf(Pointer item) const;
    void Exchange(Integer index1, Integer index2);
    void Move(Integer curIndex, Integer newIndex);
    // Orders the items with compare; equal items keep their order.
    void Sort(const TListSortCompare& compare);
    // Removes the nil items.
    void Pack();
    virtual void Clear();

    Pointer First() const { return Items(0); }
    Pointer Last() const { return Items(Count() - 1); }

    Integer Count() const { return static_cast<Integer>(items_.size()); }
    // Growing adds nil items; shrinking deletes the items from the end, one by one.
    void SetCount(Integer newCount);
    Integer Capacity() const { return capacity_; }
    void SetCapacity(Integer newCapacity);
    // Inline: every list read in the program goes through here. A negative index turns
    // into a huge unsigned one, so one compare catches both ends.
    Pointer Items(Integer index) const {
        if (static_cast<std::size_t>(index) >= items_.size()) Error(u"List index out of bounds (%d)", index);
        return items_[static_cast<std::size_t>(index)];
    }
    // Replacing an item notifies lnDeleted for the old and lnAdded for the new one.
    void SetItems(Integer index, Pointer item);
    // The items as an array (valid until the list changes).
    Pointer* List() { return items_.data(); }

protected:
    virtual void Notify(Pointer item, TListNotification action);
    [[noreturn]] static void Error(const char16_t* format, Integer value);

private:
    void Grow();
    std::vector<Pointer> items_;
    Integer capacity_ = 0;
};

// A list guarded by its own lock. LockList hands out the inner list with the lock held
// until UnlockList; the lock is re-entrant.
class TThreadList : public TObject {
    QV_CLASS(TThreadList, TObject)

    TThreadList() = default;

    // Adds an item unless it is there already: dupIgnore skips it, dupError raises
    // EListError "Duplicates not allowed", dupAccept adds it again.
    void Add(Pointer item);
    void Remove(Pointer item);
    void Clear();
    TList* LockList();
    void UnlockList();

    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates value) { duplicates_ = value; }

private:
    std::recursive_mutex lock_;
    TList list_;
    TDuplicates duplicates_ = dupIgnore;
};

// A list of objects that frees the ones it deletes while OwnsObjects is set (the default).
// Extract hands an object out without freeing it.
class TObjectList : public TList {
    QV_CLASS(TObjectList, TList)

    TObjectList() = default;
    explicit TObjectList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
    ~TObjectList() override;

    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool value) { ownsObjects_ = value; }

    Integer Add(TObject* item) { return TList::Add(item); }
    void Insert(Integer index, TObject* item) { TList::Insert(index, item); }
    Integer Remove(TObject* item) { return TList::Remove(item); }
    TObject* Extract(TObject* item) { return static_cast<TObject*>(TList::Extract(item)); }
    Integer IndexOf(TObject* item) const { return TList::IndexOf(item); }
    TObject* First() const { return static_cast<TObject*>(TList::First()); }
    TObject* Last() const { return static_cast<TObject*>(TList::Last()); }
    TObject* Items(Integer index) const { return static_cast<TObject*>(TList::Items(index)); }
    void SetItems(Integer index, TObject* item) { TList::SetItems(index, item); }

protected:
    void Notify(Pointer item, TListNotification action) override;

private:
    bool ownsObjects_ = true;
};

// A growable array of bits. Reading outside 0..Size-1 or setting a negative index or size
// raises EBitsError "Bits index out of range"; setting a bit past the end grows the array.
class TBits : public TObject {
    QV_CLASS(TBits, TObject)

    Integer Size() const { return size_; }
    void SetSize(Integer value);
    bool Bits(Integer index) const;
    void SetBits(Integer index, bool value);
    // The index of the first clear bit, Size when every bit is set.
    Integer OpenBit() const;

private:
    [[noreturn]] static void Error();
    std::vector<UInt64> words_;
    Integer size_ = 0;
};
