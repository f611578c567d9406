// Actions, action lists and the links clients hold to them.

#include "platform/ui/ActnList.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"

#include <algorithm>

// ---- TBasicActionLink

TBasicActionLink::~TBasicActionLink() { SetAction(nullptr); }

void TBasicActionLink::SetAction(TBasicAction* Value) {
    if (action_ == Value) return;
    if (action_) {
        auto& clients = action_->clients_;
        clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
    }
    action_ = Value;
    if (action_) action_->clients_.push_back(this);
}

bool TBasicActionLink::Execute(TComponent* AComponent) {
    if (!action_) return false;
    TBasicAction* action = action_;
    action->SetActionComponent(AComponent);
    auto clear = Finally([action] { action->SetActionComponent(nullptr); });
    return action->Execute();
}

bool TBasicActionLink::Update() { return action_ && action_->Update(); }

void TBasicActionLink::Change() {
    if (onChange_) onChange_(action_);
}

// ---- TBasicAction

TBasicAction::~TBasicAction() {
    // The clients forget the action; they hear of its going through free notification.
    while (!clients_.empty()) clients_.back()->SetAction(nullptr);
}

void TBasicAction::SetActionComponent(TComponent* Value) {
    if (actionComponent_ == Value) return;
    if (actionComponent_) RemoveFreeNotification(actionComponent_);
    actionComponent_ = Value;
    if (Value) FreeNotification(Value);
}

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == actionComponent_) actionComponent_ = nullptr;
}

void TBasicAction::SetOnExecute(TNotifyEvent Value) {
    onExecute_ = std::move(Value);
    Change();
}

bool TBasicAction::Execute() {
    if (!onExecute_) return false;
    onExecute_(this);
    return true;
}

bool TBasicAction::Update() {
    if (!onUpdate_) return false;
    onUpdate_(this);
    return true;
}

void TBasicAction::Change() {
    // A client may unlink itself while it hears of the change.
    std::vector<TBasicActionLink*> clients = clients_;
    for (TBasicActionLink* link : clients)
        if (std::find(clients_.begin(), clients_.end(), link) != clients_.end()) link->Change();
}

// ---- TContainedAction

TContainedAction::~TContainedAction() { SetActionList(nullptr); }

void TContainedAction::SetActionList(TActionList* Value) {
    if (actionList_ == Value) return;
    if (actionList_) actionList_->RemoveAction(this);
    actionList_ = Value;
    if (actionList_) actionList_->AddAction(this);
}

bool TContainedAction::Execute() {
    if (actionList_ && actionList_->ExecuteAction(this)) return true;
    return inherited::Execute();
}

bool TContainedAction::Update() {
    if (actionList_ && actionList_->UpdateAction(this)) return true;
    return inherited::Update();
}

// ---- TCustomAction

namespace {

template <typename T, typename Setter>
void Spread(const std::vector<TBasicActionLink*>& clients, const T& value, Setter setter) {
    std::vector<TBasicActionLink*> copy = clients;
    for (TBasicActionLink* link : copy)
        if (auto* actionLink = dynamic_cast<TActionLink*>(link)) (actionLink->*setter)(value);
}

}  // namespace

void TCustomAction::SetCaption(const String& Value) {
    if (caption_ == Value) return;
    Spread(Clients(), Value, &TActionLink::SetCaption);
    caption_ = Value;
    Change();
}

void TCustomAction::SetChecked(bool Value) {
    if (checked_ == Value) return;
    Spread(Clients(), Value, &TActionLink::SetChecked);
    checked_ = Value;
    if (Value && groupIndex_ > 0 && ActionList()) {
        for (Integer i = 0; i < ActionList()->ActionCount(); ++i) {
            auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
            if (other && other != this && other->groupIndex_ == groupIndex_) other->SetChecked(false);
        }
    }
    Change();
}

void TCustomAction::SetEnabled(bool Value) {
    if (enabled_ == Value) return;
    Spread(Clients(), Value, &TActionLink::SetEnabled);
    enabled_ = Value;
    Change();
}

void TCustomAction::SetGroupIndex(Integer Value) {
    if (groupIndex_ == Value) return;
    Spread(Clients(), Value, &TActionLink::SetGroupIndex);
    groupIndex_ = Value;
    Change();
}

void TCustomAction::SetHelpContext(Integer Value) {
    if (helpContext_ == Value) return;
    Spread(Clients(), Value, &TActionLink::SetHelpContext);
    helpContext_ = Value;
    Change();
}

void TCustomAction::SetHint(const String& Value) {
    if (hint_ == Value) return;
    Spread(Clients(), Value, &TActionLink::SetHint);
    hint_ = Value;
    Change();
}

void TCustomAction::SetImageIndex(Integer Value) {
    if (imageIndex_ == Value) return;
    Spread(Clients(), Value, &TActionLink::SetImageIndex);
    imageIndex_ = Value;
    Change();
}

void TCustomAction::SetShortCut(TShortCut Value) {
    if (shortCut_ == Value) return;
    Spread(Clients(), Value, &TActionLink::SetShortCut);
    shortCut_ = Value;
    Change();
}

void TCustomAction::SetVisible(bool Value) {
    if (visible_ == Value) return;
    Spread(Clients(), Value, &TActionLink::SetVisible);
    visible_ = Value;
    Change();
}

void TCustomAction::SetAutoCheck(bool Value) {
    if (autoCheck_ == Value) return;
    Spread(Clients(), Value, &TActionLink::SetAutoCheck);
    autoCheck_ = Value;
    Change();
}

bool TCustomAction::Execute() {
    Update();
    if (!enabled_) return false;
    if (autoCheck_ && (!checked_ || groupIndex_ == 0)) SetChecked(!checked_);
    return inherited::Execute();
}

// ---- TActionList

TActionList::~TActionList() {
    while (!actions_.empty()) actions_.back()->SetActionList(nullptr);
}

TContainedAction* TActionList::Actions(Integer Index) const {
    if (Index < 0 || Index >= ActionCount())
        throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
    return actions_[static_cast<std::size_t>(Index)];
}

void TActionList::AddAction(TContainedAction* Action) { actions_.push_back(Action); }

void TActionList::RemoveAction(TContainedAction* Action) {
    actions_.erase(std::remove(actions_.begin(), actions_.end(), Action), actions_.end());
}

bool TActionList::ExecuteAction(TBasicAction* Action) {
    bool handled = false;
    if (onExecute_) onExecute_(Action, handled);
    return handled;
}

bool TActionList::UpdateAction(TBasicAction* Action) {
    bool handled = false;
    if (onUpdate_) onUpdate_(Action, handled);
    return handled;
}

// ---- TMenuActionLink: a property is linked while the item still shows the action's value.

bool TMenuActionLink::IsCaptionLinked() {
    return TActionLink::IsCaptionLinked() && item_->Caption() == CustomAction()->Caption();
}
bool TMenuActionLink::IsCheckedLinked() {
    return TActionLink::IsCheckedLinked() && item_->Checked() == CustomAction()->Checked();
}
bool TMenuActionLink::IsEnabledLinked() {
    return TActionLink::IsEnabledLinked() && item_->Enabled() == CustomAction()->Enabled();
}
bool TMenuActionLink::IsGroupIndexLinked() {
    return TActionLink::IsGroupIndexLinked() && item_->GroupIndex() == CustomAction()->GroupIndex();
}
bool TMenuActionLink::IsHelpContextLinked() {
    return TActionLink::IsHelpContextLinked() && item_->HelpContext() == CustomAction()->HelpContext();
}
bool TMenuActionLink::IsHintLinked() {
    return TActionLink::IsHintLinked() && item_->Hint() == CustomAction()->Hint();
}
bool TMenuActionLink::IsImageIndexLinked() {
    return TActionLink::IsImageIndexLinked() && item_->ImageIndex() == CustomAction()->ImageIndex();
}
bool TMenuActionLink::IsShortCutLinked() {
    return TActionLink::IsShortCutLinked() && item_->ShortCut() == CustomAction()->ShortCut();
}
bool TMenuActionLink::IsVisibleLinked() {
    return TActionLink::IsVisibleLinked() && item_->Visible() == CustomAction()->Visible();
}
bool TMenuActionLink::IsAutoCheckLinked() {
    return TActionLink::IsAutoCheckLinked() && item_->AutoCheck() == CustomAction()->AutoCheck();
}

void TMenuActionLink::SetCaption(const String& Value) {
    if (IsCaptionLinked()) item_->SetCaption(Value);
}
void TMenuActionLink::SetChecked(bool Value) {
    if (IsCheckedLinked()) item_->SetChecked(Value);
}
void TMenuActionLink::SetEnabled(bool Value) {
    if (IsEnabledLinked()) item_->SetEnabled(Value);
}
void TMenuActionLink::SetGroupIndex(Integer Value) {
    if (IsGroupIndexLinked()) item_->SetGroupIndex(static_cast<Byte>(Value));
}
void TMenuActionLink::SetHelpContext(Integer Value) {
    if (IsHelpContextLinked()) item_->SetHelpContext(Value);
}
void TMenuActionLink::SetHint(const String& Value) {
    if (IsHintLinked()) item_->SetHint(Value);
}
void TMenuActionLink::SetImageIndex(Integer Value) {
    if (IsImageIndexLinked()) item_->SetImageIndex(Value);
}
void TMenuActionLink::SetShortCut(TShortCut Value) {
    if (IsShortCutLinked()) item_->SetShortCut(Value);
}
void TMenuActionLink::SetVisible(bool Value) {
    if (IsVisibleLinked()) item_->SetVisible(Value);
}
void TMenuActionLink::SetAutoCheck(bool Value) {
    if (IsAutoCheckLinked()) item_->SetAutoCheck(Value);
}
