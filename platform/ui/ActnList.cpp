/*
 * Stores the values an action shares with its controls and carries out its execution and updating.
 * The property setters work alike: an equal value ends the call, otherwise the links are given the
 * new value, the field takes it and Change() follows. TCustomAction::Execute refreshes and tests
 * the state, then hands over to the routing in TContainedAction, which stops at the first taker.
 * An action and its list hold plain pointers to each other, so SetActionList changes both sides
 * and both destructors go through it. The list also turns key presses into executions through
 * IsShortCut.
 */
#include "platform/ui/ActnList.h"

#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"

#include <algorithm>

void TCustomAction::SetCaption(const String& Value) {
    if (caption_ == Value) return;
    ForEachLink([&](TActionLink* link) { link->SetCaption(Value); });
    caption_ = Value;
    // Change() comes after the store, so whatever it calls reads the new value, unlike the links
    // above.
    Change();
}

// TEditAction::UpdateTarget calls this at each update it is offered, so the equality test spares
// the links and Change() when nothing altered.
void TCustomAction::SetEnabled(bool Value) {
    if (enabled_ == Value) return;
    ForEachLink([&](TActionLink* link) { link->SetEnabled(Value); });
    enabled_ = Value;
    Change();
}

void TCustomAction::SetHint(const String& Value) {
    if (hint_ == Value) return;
    ForEachLink([&](TActionLink* link) { link->SetHint(Value); });
    hint_ = Value;
    Change();
}

// IsShortCut compares key presses with this value. Two actions of one list may hold the same one;
// the earlier in the list then gets the key.
void TCustomAction::SetShortCut(TShortCut Value) {
    if (shortCut_ == Value) return;
    ForEachLink([&](TActionLink* link) { link->SetShortCut(Value); });
    shortCut_ = Value;
    Change();
}

void TCustomAction::SetVisible(bool Value) {
    if (visible_ == Value) return;
    ForEachLink([&](TActionLink* link) { link->SetVisible(Value); });
    visible_ = Value;
    Change();
}

void TCustomAction::SetGroupIndex(Integer Value) {
    if (groupIndex_ == Value) return;
    ForEachLink([&](TActionLink* link) { link->SetGroupIndex(Value); });
    groupIndex_ = Value;
    Change();
}

void TCustomAction::SetHelpContext(Integer Value) {
    if (helpContext_ == Value) return;
    ForEachLink([&](TActionLink* link) { link->SetHelpContext(Value); });
    helpContext_ = Value;
    Change();
}

void TCustomAction::SetImageIndex(Integer Value) {
    if (imageIndex_ == Value) return;
    ForEachLink([&](TActionLink* link) { link->SetImageIndex(Value); });
    imageIndex_ = Value;
    Change();
}

// Turning this on leaves checked_ as it is; Execute reads the flag at the next run.
void TCustomAction::SetAutoCheck(bool Value) {
    if (autoCheck_ == Value) return;
    ForEachLink([&](TActionLink* link) { link->SetAutoCheck(Value); });
    autoCheck_ = Value;
    Change();
}

void TCustomAction::SetChecked(bool Value) {
    if (checked_ == Value) return;
    ForEachLink([&](TActionLink* link) { link->SetChecked(Value); });
    checked_ = Value;
    // With A checked in group 2, checking B stores B's state, then finds A here and calls
    // A->SetChecked(false). That inner call has Value false, so it skips this block and the calls
    // do not go back and forth. Unchecking touches no other action, so a group can end up with
    // none checked.
    if (Value && groupIndex_ > 0 && ActionList()) {
        for (Integer i = 0; i < ActionList()->ActionCount(); ++i) {
            auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
            if (other && other != this && other->groupIndex_ == groupIndex_) other->SetChecked(false);
        }
    }
    Change();
}

bool TCustomAction::Execute() {
    // The answer of Update() is ignored: what counts is enabled_ afterwards, which an update
    // handler may just have changed.
    Update();
    if (!enabled_) return false;
    // The state flips before the handlers run, so they see the new one. In group 0 each run
    // toggles; in group 3 an unchecked action becomes checked, and a checked one fails both tests
    // and stays so.
    if (autoCheck_ && (!checked_ || groupIndex_ == 0)) SetChecked(!checked_);
    return inherited::Execute();
}

// ---- TContainedAction

TContainedAction::~TContainedAction() { SetActionList(nullptr); }

// Leaves the old list before joining the new one, so an action is never in two lists. It is added
// at the end, and that order decides the index in Actions() and which action wins a shared
// shortcut. Null just takes it out.
void TContainedAction::SetActionList(TActionList* Value) {
    if (actionList_ == Value) return;
    if (actionList_) {
        auto& actions = actionList_->actions_;
        actions.erase(std::remove(actions.begin(), actions.end(), this), actions.end());
    }
    actionList_ = Value;
    if (actionList_) actionList_->actions_.push_back(this);
}

bool TContainedAction::Execute() {
    if (actionList_ && actionList_->ExecuteAction(this)) return true;
    // Application may be null; the route then goes on to the action's own handler and ends with
    // false if that declines.
    if (Application && Application->ExecuteAction(this)) return true;
    if (inherited::Execute()) return true;
    return Application && Application->DispatchAction(CM_ACTIONEXECUTE, this);
}

// True means that somebody took the update, not that the action is enabled.
bool TContainedAction::Update() {
    if (actionList_ && actionList_->UpdateAction(this)) return true;
    if (Application && Application->UpdateAction(this)) return true;
    if (inherited::Update()) return true;
    return Application && Application->DispatchAction(CM_ACTIONUPDATE, this);
}

// ---- TActionList

TActionList::~TActionList() {
    while (!actions_.empty()) actions_.back()->SetActionList(nullptr);
}

TContainedAction* TActionList::Actions(Integer Index) const {
    // The negative test has to come before the cast below, which would turn -1 into a huge index.
    if (Index < 0 || Index >= ActionCount())
        throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
    return actions_[static_cast<std::size_t>(Index)];
}

bool TActionList::ExecuteAction(TBasicAction* Action) {
    // A handler has to set this itself; left false, or with no handler assigned, the action
    // travels on along its route.
    bool handled = false;
    if (onExecute_) onExecute_(Action, handled);
    return handled;
}

bool TActionList::IsShortCut(TMessage& Message) {
    // Ctrl+S, for example, gives 0x4000 + 0x53 = 0x4053.
    const TShortCut pressed = ShortCut(static_cast<Word>(Message.WParam), KeyDataToShiftState(Message.LParam));
    // An action without a shortcut must not be matched by a key that makes none.
    if (pressed == scNone) return false;
    // The first action with the shortcut decides; a copy, since an action may free others.
    const std::vector<TContainedAction*> actions = actions_;
    for (TContainedAction* action : actions) {
        auto* custom = dynamic_cast<TCustomAction*>(action);
        // Returning here even when Execute() answers false keeps later actions with the same
        // shortcut from being tried.
        if (custom && custom->ShortCut() == pressed) return custom->Execute();
    }
    return false;
}

bool TActionList::UpdateAction(TBasicAction* Action) {
    bool handled = false;
    if (onUpdate_) onUpdate_(Action, handled);
    return handled;
}

namespace {

// What an action stores, as the host's actions do: what its clients show and how it runs.
const bool actionPublished = PublishProperties(TAction::StaticClass(), {
    PublishedPropertyOf<TAction>(u"AutoCheck", &TCustomAction::AutoCheck, &TCustomAction::SetAutoCheck).Default(false),
    PublishedPropertyOf<TAction>(u"Caption", &TCustomAction::Caption, &TCustomAction::SetCaption),
    PublishedPropertyOf<TAction>(u"Category", &TContainedAction::Category, &TContainedAction::SetCategory),
    PublishedPropertyOf<TAction>(u"Checked", &TCustomAction::Checked, &TCustomAction::SetChecked).Default(false),
    PublishedPropertyOf<TAction>(u"DisableIfNoHandler", &TCustomAction::DisableIfNoHandler,
                                 &TCustomAction::SetDisableIfNoHandler)
        .Default(true),
    PublishedPropertyOf<TAction>(u"Enabled", &TCustomAction::Enabled, &TCustomAction::SetEnabled).Default(true),
    PublishedPropertyOf<TAction>(u"GroupIndex", &TCustomAction::GroupIndex, &TCustomAction::SetGroupIndex).Default(0),
    PublishedPropertyOf<TAction>(u"HelpContext", &TCustomAction::HelpContext, &TCustomAction::SetHelpContext)
        .Default(0),
    PublishedPropertyOf<TAction>(u"Hint", &TCustomAction::Hint, &TCustomAction::SetHint),
    PublishedPropertyOf<TAction>(u"ImageIndex", &TCustomAction::ImageIndex, &TCustomAction::SetImageIndex)
        .Default(-1),
    PublishedPropertyOf<TAction>(u"ShortCut", &TCustomAction::ShortCut, &TCustomAction::SetShortCut).Default(0),
    PublishedPropertyOf<TAction>(u"Visible", &TCustomAction::Visible, &TCustomAction::SetVisible).Default(true),
    PublishedPropertyOf<TAction>(u"OnExecute", &TBasicAction::OnExecute, &TBasicAction::SetOnExecute),
    PublishedPropertyOf<TAction>(u"OnUpdate", &TBasicAction::OnUpdate, &TBasicAction::SetOnUpdate),
});

}  // namespace
