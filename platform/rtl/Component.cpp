#include "platform/rtl/Component.h"

#include "platform/rtl/Strings.h"
#include <unicode/uchar.h>

#include <algorithm>
#include <string>

namespace {


bool IsIdentStart(Char c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    return !(c >= 0xD800 && c <= 0xDFFF) && u_isalpha(c);
}

bool IsIdentPart(Char c) { return IsIdentStart(c) || (c >= u'0' && c <= u'9'); }

bool IsValidComponentName(const String& name) {
    if (name.empty() || !IsIdentStart(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(), IsIdentPart);
}

// Each item is in a list once. Searched from the end: a list is mostly emptied from its end
// (an owner frees its fields and other components last made first).
void EraseOne(std::vector<TComponent*>& list, TComponent* item) {
    auto it = std::find(list.rbegin(), list.rend(), item);
    if (it != list.rend()) list.erase(std::next(it).base());
}

}  // namespace

// --- TPersistent ---

void TPersistent::Assign(TPersistent* Source) {
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
    String sourceName = Source ? Source->ClassName() : String(u"nil");
    throw EConvertError(u"Cannot assign a " + sourceName + u" to a " + ClassName());
}

String TPersistent::GetNamePath() {
    String result = ClassName();
    if (TPersistent* owner = GetOwner()) {
        String ownerPath = owner->GetNamePath();
        if (!ownerPath.empty()) result = ownerPath + u"." + result;
    }
    return result;
}

void TPersistent::DefineProperties(TFiler*) {}

// --- TInterfacedPersistent ---

Integer TInterfacedPersistent::_AddRef() { return ownerInterface_ ? ownerInterface_->_AddRef() : -1; }

Integer TInterfacedPersistent::_Release() { return ownerInterface_ ? ownerInterface_->_Release() : -1; }

// --- TComponent ---

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::TComponent(TComponent* AOwner, bool NoticesOnlyThroughBase)
    : noticesOnlyThroughBase_(NoticesOnlyThroughBase) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    NotifyFreeNotifiers();
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(Integer Index) const {
    if (Index < 0 || Index >= ComponentCount()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
    return components_[static_cast<std::size_t>(Index)];
}

Integer TComponent::ComponentIndex() const {
    if (!owner_) return -1;
    auto& list = owner_->components_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

void TComponent::SetComponentIndex(Integer Value) {
    Integer current = ComponentIndex();
    if (current < 0) return;
    auto& list = owner_->components_;
    Integer last = static_cast<Integer>(list.size()) - 1;
    Value = std::clamp(Value, 0, last);
    if (Value == current) return;
    list.erase(list.begin() + current);
    list.insert(list.begin() + Value, this);
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->owner_ == this) return;
    // An ownership cycle would make each component free the other.
    for (TComponent* c = this; c; c = c->owner_)
        if (c == AComponent) throw EComponentError(u"A component cannot own itself or its owner");
    AComponent->ValidateContainer(this);
    ValidateRename(AComponent, u"", AComponent->name_);
    // A component has one owner: moving it leaves no stale entry behind in the old list.
    if (AComponent->owner_) AComponent->owner_->RemoveComponent(AComponent);
    Insert(AComponent);
    if (state_.Contains(csDesigning)) AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->owner_ != this) return;
    ValidateRename(AComponent, AComponent->name_, u"");
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
    components_.push_back(AComponent);
    AComponent->owner_ = this;
    AComponent->RecountLoud();
    RecountLoud();
}

void TComponent::Remove(TComponent* AComponent) {
    EraseOne(components_, AComponent);
    if (AComponent->countedLoud_) {
        --loudComponents_;
        AComponent->countedLoud_ = false;
    }
    AComponent->owner_ = nullptr;
    RecountLoud();
}

void TComponent::RecountLoud() {
    const bool loud = owner_ && !Quiet();
    if (loud == countedLoud_) return;
    countedLoud_ = loud;
    // Counted only while owned: Remove takes the count back before it forgets the owner.
    owner_->loudComponents_ += loud ? 1 : -1;
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* instance = components_.back();
        // Components that others watch are removed with notification, so siblings that
        // refer to them hear of it before they go.
        if (instance->state_.Contains(csFreeNotification) ||
            (state_.Contains(csDesigning) && state_.Contains(csInline)))
            RemoveComponent(instance);
        else
            Remove(instance);
        instance->Free();
    }
}

TComponent* TComponent::FindComponent(const String& AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, AName)) return c;
    return nullptr;
}

void TComponent::SetName(const String& NewName) {
    if (name_ == NewName) return;
    if (!NewName.empty() && !IsValidComponentName(NewName))
        throw EComponentError(u"'" + NewName + u"' is not a valid component name");
    if (owner_)
        owner_->ValidateRename(this, name_, NewName);
    else
        ValidateRename(nullptr, name_, NewName);
    ChangeName(NewName);
}

void TComponent::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
    // Most components are unnamed and join and leave their owner so: nothing to compare.
    if (!AComponent || (CurName.empty() && NewName.empty())) return;
    // Checked for components joining this owner too, so names stay unique in every owner.
    if (!SameText(CurName, NewName)) {
        TComponent* other = FindComponent(NewName);
        if (other && other != AComponent) throw EComponentError(u"A component named " + NewName + u" already exists");
    }
}

void TComponent::ValidateContainer(TComponent* AComponent) { AComponent->ValidateInsert(this); }

void TComponent::SetSubComponent(bool IsSubComponent) {
    if (IsSubComponent)
        style_.Include(csSubComponent);
    else
        style_.Exclude(csSubComponent);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    SetComponentStateFlag(csDesigning, Value);
    if (SetChildren)
        for (TComponent* c : components_) c->SetDesigning(Value, true);
}

void TComponent::SetComponentStateFlag(TComponentStateItem Flag, bool On) {
    if (On)
        state_.Include(Flag);
    else
        state_.Exclude(Flag);
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (!owner_ || AComponent->owner_ != owner_) {
        if (std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent) == freeNotifies_.end()) {
            freeNotifies_.push_back(AComponent);
            RecountLoud();
            AComponent->FreeNotification(this);
        }
    }
    state_.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    // Every owner tells each of its components of each sibling that comes and goes; most are
    // linked to nothing.
    if (!AComponent || (freeNotifies_.empty() && AComponent->freeNotifies_.empty())) return;
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
    EraseOne(freeNotifies_, AComponent);
    RecountLoud();
}

void TComponent::NotifyFreeNotifiers() {
    // Both sides forget each other before the notice goes out, so a component whose
    // Notification does not call the base still drops its link to this one.
    while (!freeNotifies_.empty()) {
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        RecountLoud();
        other->RemoveNotification(this);
        other->Notification(this, opRemove);
    }
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // Every owner tells each of its components of each sibling that comes and goes, and most
    // of them own nothing and are linked to nothing: they have nothing to do.
    if (IgnoresNotice(AComponent, Operation)) return;
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    // Every owned component quiet, and the notice not of one that others watch: the walk
    // below would call none of them.
    if (loudComponents_ == 0 && (Operation != opRemove || !AComponent || AComponent->freeNotifies_.empty()))
        return;
    // A handler may free or move components; walk down and stay inside the list. A component
    // that hears only through the base and has nothing to do by its rule is not called.
    std::size_t i = components_.size();
    while (i > 0) {
        --i;
        TComponent* component = components_[i];
        if (component->noticesOnlyThroughBase_ && component->IgnoresNotice(AComponent, Operation)) continue;
        component->Notification(AComponent, Operation);
        if (i > components_.size()) i = components_.size();
    }
}

void TComponent::Destroying() {
    if (state_.Contains(csDestroying)) return;
    state_.Include(csDestroying);
    for (TComponent* c : components_) c->Destroying();
}

void TComponent::BeforeDestruction() { Destroying(); }

void TComponent::Loaded() { state_.Exclude(csLoading); }

void TComponent::GetChildren(TGetChildProc Proc, TComponent* Root) {
    if (Root != this) return;
    for (TComponent* c : components_)
        if (!c->style_.Contains(csSubComponent)) Proc(c);
}
