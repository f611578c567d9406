#include "platform/rtl/Collection.h"

#include "platform/rtl/Strings.h"

#include "platform/rtl/TypeInfo.h"

#include <algorithm>
#include <string>

namespace {

[[noreturn]] void RaiseIndexError(Integer index) {
    throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
}

}  // namespace

// --- TCollectionItem ---

// While the base is being built the item's class is not yet known, so the item class is
// checked only when a finished item changes collection.
TCollectionItem::TCollectionItem(TCollection* Collection) {
    if (Collection) Collection->InsertItem(this);
}

TCollectionItem::~TCollectionItem() {
    if (collection_) collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
    if (collection_ == Value) return;
    if (Value && !InheritsFrom(Value->itemClass_)) throw EListError(u"Invalid property value");
    if (collection_) collection_->RemoveItem(this);
    if (Value) Value->InsertItem(this);
}

Integer TCollectionItem::Index() const {
    if (!collection_) return -1;
    auto& items = collection_->items_;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<Integer>(it - items.begin());
}

void TCollectionItem::SetIndex(Integer Value) {
    Integer current = Index();
    if (current >= 0 && current != Value) {
        collection_->MoveItem(current, Value);
        Changed(true);
    }
}

void TCollectionItem::SetDisplayName(const String&) { Changed(false); }

String TCollectionItem::GetDisplayName() { return ClassName(); }

void TCollectionItem::Changed(bool AllItems) {
    if (collection_ && collection_->updateCount_ == 0) collection_->Update(AllItems ? nullptr : this);
}

String TCollectionItem::GetNamePath() {
    if (!collection_) return ClassName();
    return collection_->GetNamePath() + u"[" + IntToStr(Index()) + u"]";
}

TPersistent* TCollectionItem::GetOwner() { return collection_; }

// --- TCollection ---

TCollection::TCollection(TClass ItemClass) : itemClass_(ItemClass) {
    if (!itemClass_ || !itemClass_->InheritsFrom(TCollectionItem::StaticClass())) RaiseInvalidCast();
}

TCollection::~TCollection() {
    // No Update during destruction; the items still leave one by one.
    updateCount_ = 1;
    Clear();
}

void TCollection::BeforeDestruction() {
    // Freed through Free(), the items go while the whole collection, overrides included,
    // is still alive to hear of it.
    updateCount_ = 1;
    Clear();
}

void TCollection::SetCapacity(Integer Value) {
    if (Value > Count()) items_.reserve(static_cast<std::size_t>(Value));
}

void TCollection::IndexOutOfBounds(Integer Index) { RaiseIndexError(Index); }

void TCollection::SetItems(Integer Index, TCollectionItem* Value) { Items(Index)->Assign(Value); }

// The item is listed while its base is built, but announced (Notify, Update) only once the whole
// item is: a handler that asks the item about itself gets the finished item's answers.
TCollectionItem* TCollection::Add() {
    const bool outerBuilding = building_;
    TCollectionItem* const outerPending = pendingItem_;
    building_ = true;
    pendingItem_ = nullptr;
    TCollectionItem* item = nullptr;
    bool updatedWhileBuilt = false;
    {
        auto done = Finally([&] {
            building_ = outerBuilding;
            pendingItem_ = outerPending;
        });
        item = itemClass_->Create<TCollectionItem>(this);
        updatedWhileBuilt = !building_;
    }
    Notify(item, cnAdded);
    // An item that brackets its own building with an update has had the collection updated.
    if (!updatedWhileBuilt) Changed();
    return item;
}

TCollectionItem* TCollection::Insert(Integer Index) {
    // Checked first, so a bad position leaves no new item behind.
    if (Index < 0 || Index > Count()) RaiseIndexError(Index);
    TCollectionItem* item = Add();
    item->SetIndex(Index);
    return item;
}

// The change is told once the item is gone, from here rather than from its destructor: an
// owner that raises when told (a layout that fails) reaches the caller.
void TCollection::Delete(Integer Index) {
    TCollectionItem* item = Items(Index);
    Notify(item, cnDeleting);
    BeginUpdate();
    ThenClosing([item] { item->Free(); }, [this] { EndUpdate(); });
}

void TCollection::Clear() {
    if (items_.empty()) return;
    // Ending the update tells the owner, which may raise: not from a destructor.
    BeginUpdate();
    ThenClosing([this] { while (!items_.empty()) items_.back()->Free(); }, [this] { EndUpdate(); });
}

TCollectionItem* TCollection::FindItemID(Integer ID) const {
    for (TCollectionItem* item : items_)
        if (item->id_ == ID) return item;
    return nullptr;
}

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
    Changed();
}

void TCollection::Changed() {
    if (updateCount_ != 0) return;
    if (building_ && pendingItem_) building_ = false;  // Add's own update is done
    Update(nullptr);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::InsertItem(TCollectionItem* Item) {
    items_.push_back(Item);
    Item->collection_ = this;
    Item->id_ = nextID_++;
    if (building_ && !pendingItem_) {
        pendingItem_ = Item;
        return;
    }
    Notify(Item, cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    if (Item == pendingItem_) {
        // A build that failed: the item was never announced, so it leaves quietly.
        pendingItem_ = nullptr;
        std::erase(items_, Item);
        Item->collection_ = nullptr;
        return;
    }
    Notify(Item, cnExtracting);
    auto it = std::find(items_.begin(), items_.end(), Item);
    if (it != items_.end()) items_.erase(it);
    Item->collection_ = nullptr;
    Changed();
}

void TCollection::MoveItem(Integer CurIndex, Integer NewIndex) {
    if (NewIndex < 0 || NewIndex >= Count()) RaiseIndexError(NewIndex);
    TCollectionItem* item = items_[static_cast<std::size_t>(CurIndex)];
    items_.erase(items_.begin() + CurIndex);
    items_.insert(items_.begin() + NewIndex, item);
}

void TCollection::Assign(TPersistent* Source) {
    if (auto* source = dynamic_cast<TCollection*>(Source)) {
        if (source == this) return;
        BeginUpdate();
        ThenClosing(
            [&] {
                Clear();
                for (TCollectionItem* item : source->items_) Add()->Assign(item);
            },
            [this] { EndUpdate(); });
        return;
    }
    TPersistent::Assign(Source);
}

String TCollection::GetNamePath() {
    TPersistent* owner = GetOwner();
    if (!owner) return ClassName();
    String ownerPath = owner->GetNamePath();
    String propName = propName_;
    // Unless told, the name is that of the owner's published property holding this one.
    if (propName.empty())
        for (const TPropInfo* prop : GetPropList(owner))
            if (prop->GetObj && prop->GetObj(owner) == this) {
                propName = prop->Name;
                break;
            }
    if (ownerPath.empty() || propName.empty()) return ClassName();
    return ownerPath + u"." + propName;
}
