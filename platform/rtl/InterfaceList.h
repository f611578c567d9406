#pragma once
// TInterfaceList: a list of interfaces that holds a reference on each, guarded by a lock so
// that threads may share it (LockList and UnlockList bracket a walk over the items).

#include "platform/rtl/Interfaces.h"

#include <mutex>
#include <vector>

class TInterfaceList : public TObject {
    QV_CLASS(TInterfaceList, TObject)
    TInterfaceList() = default;
    ~TInterfaceList() override;

    // Appends (a null item too) and answers its index.
    Integer Add(IInterface* Item);
    // Index errors raise EListError "List index out of bounds (%d)".
    void Insert(Integer Index, IInterface* Item);
    void Delete(Integer Index);
    // The index the item had, -1 when it was not listed.
    Integer Remove(IInterface* Item);
    Integer IndexOf(IInterface* Item) const;
    void Exchange(Integer Index1, Integer Index2);
    void Clear();

    Integer Count() const;
    IInterface* Items(Integer Index) const;
    void SetItems(Integer Index, IInterface* Item);
    IInterface* First() const { return Items(0); }
    IInterface* Last() const { return Items(Count() - 1); }

    void LockList() { lock_.lock(); }
    void UnlockList() { lock_.unlock(); }

private:
    void CheckIndex(Integer Index, bool AllowCount = false) const;

    std::vector<TInterfacePtr<IInterface>> items_;
    mutable std::recursive_mutex lock_;
};
