#pragma once
// TCollection and TCollectionItem: an owned, ordered list of items of one class, each with a
// stable ID, whose changes are reported through Update and batched by BeginUpdate/EndUpdate.
//
// The collection owns its items: Delete, Clear and the collection's destruction free them;
// freeing an item ("item->Free()" or "delete item") takes it out of its collection.

#include "platform/rtl/Component.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

#include <vector>

class TCollection;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
    QV_CLASS(TCollectionItem, TPersistent)
    using TCreateArg = TCollection;

    explicit TCollectionItem(TCollection* Collection);
    ~TCollectionItem() override;

    TCollection* Collection() const { return collection_; }
    // Moves the item to another collection (or out of any, with null).
    virtual void SetCollection(TCollection* Value);
    Integer ID() const { return id_; }
    // The position in the collection (-1 when in none).
    Integer Index() const;
    // Moves the item; EListError "List index out of bounds (%d)" for a bad position.
    virtual void SetIndex(Integer Value);
    String DisplayName() { return GetDisplayName(); }
    virtual void SetDisplayName(const String& Value);

    String GetNamePath() override;
    TPersistent* GetOwner() override;

protected:
    // Reports a change of this item (or of all items) to the collection unless it is
    // updating.
    void Changed(bool AllItems);
    virtual String GetDisplayName();

private:
    friend class TCollection;
    TCollection* collection_ = nullptr;
    Integer id_ = 0;
};

class TCollection : public TPersistent {
    QV_CLASS(TCollection, TPersistent)

    // ItemClass must descend from TCollectionItem (EInvalidCast otherwise).
    explicit TCollection(TClass ItemClass);
    ~TCollection() override;
    void BeforeDestruction() override;

    TClass ItemClass() const { return itemClass_; }
    Integer Count() const { return static_cast<Integer>(items_.size()); }
    Integer Capacity() const { return static_cast<Integer>(items_.capacity()); }
    void SetCapacity(Integer Value);
    // EListError "List index out of bounds (%d)" for a bad index.
    // Inline: each open of a dataset walks its field definitions several times.
    TCollectionItem* Items(Integer Index) const {
        if (Index < 0 || Index >= Count()) [[unlikely]]
            IndexOutOfBounds(Index);
        return items_[static_cast<std::size_t>(Index)];
    }
    // Assigns Value to the item at Index.
    void SetItems(Integer Index, TCollectionItem* Value);

    // Virtual, so that a reader filling the collection adds through a descendant's checks.
    virtual TCollectionItem* Add();
    TCollectionItem* Insert(Integer Index);
    void Delete(Integer Index);
    void Clear();
    TCollectionItem* FindItemID(Integer ID) const;

    virtual void BeginUpdate();
    virtual void EndUpdate();
    Integer UpdateCount() const { return updateCount_; }

    // Copies the items of another collection (cleared first, one Update at the end).
    void Assign(TPersistent* Source) override;
    String GetNamePath() override;
    // The owner's property name that holds this collection, part of the name path.
    const String& PropName() const { return propName_; }
    void SetPropName(const String& Value) { propName_ = Value; }
    TPersistent* Owner() { return GetOwner(); }

protected:
    // Reports a change of the whole collection unless updating.
    void Changed();
    // Told of each change: the item that changed, or null when all may have.
    virtual void Update(TCollectionItem* Item);
    virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);
    void MoveItem(Integer CurIndex, Integer NewIndex);

    // EListError "List index out of bounds (%d)".
    [[noreturn]] static void IndexOutOfBounds(Integer Index);

    TClass itemClass_;
    std::vector<TCollectionItem*> items_;
    Integer updateCount_ = 0;
    Integer nextID_ = 0;
    // The item Add is building: listed at once, announced once it is complete.
    TCollectionItem* pendingItem_ = nullptr;
    bool building_ = false;
    String propName_;
};

// A collection that knows the object holding it, so its name path and GetOwner lead there.
class TOwnedCollection : public TCollection {
    QV_CLASS(TOwnedCollection, TCollection)

    TOwnedCollection(TPersistent* AOwner, TClass ItemClass) : TCollection(ItemClass), owner_(AOwner) {}
    TPersistent* GetOwner() override { return owner_; }

private:
    TPersistent* owner_;
};
