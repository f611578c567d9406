// A control's action: the link that carries the action's properties to the control, a click
// that runs the action and the update that lets the action refresh itself.
#include "platform/ui/Controls.h"

// Null has two meanings here: there is no link, or the link is there but no longer has an action.
// Notification tells them apart by testing actionLink_ as well.
TBasicAction* TControl::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

TClass TControl::GetActionLinkClass() { return TControlActionLink::StaticClass(); }

void TControl::SetAction(TBasicAction* Value) {
    if (!Value) {
        // Also when the action is going and has already cut the link loose.
        if (TBasicAction* old = Action()) RemoveFreeNotification(old);
        actionLink_.reset();
        controlStyle_.Exclude(csActionClient);
        return;
    }
    // Setting the same action again must not reach ActionChange below, which would overwrite
    // properties that were changed on the control since.
    if (Action() == Value) return;
    if (TBasicAction* old = Action()) RemoveFreeNotification(old);
    if (!actionLink_) {
        // The link is made once, of the class GetActionLinkClass names, and is kept when one
        // action replaces another; only a null Value drops it.
        actionLink_.reset(GetActionLinkClass()->Create<TControlActionLink>(this));
        actionLink_->SetOnChange([this](TObject* Sender) {
            if (Sender && Sender == Action()) ActionChange(Sender, false);
        });
    }
    actionLink_->SetAction(Value);
    // An action still being loaded may not have its final values, so it only fills in what the
    // control has at its defaults.
    ActionChange(Value, Value->ComponentState().Contains(csLoading));
    FreeNotification(Value);
    controlStyle_.Include(csActionClient);
}

void TControl::ActionChange(TObject* Sender, bool CheckDefaults) {
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    if (!action) return;
    // A caption equal to the control's name counts as unset, so with CheckDefaults a control
    // "Button1" captioned "Button1" still takes the action's caption.
    if (TakesActionCaption() && (!CheckDefaults || Caption().empty() || Caption() == Name()))
        SetCaption(action->Caption());
    // True is the default, so with CheckDefaults a control that was disabled on its own stays
    // disabled even if the action is enabled. Visible follows the same rule.
    if (!CheckDefaults || Enabled()) SetEnabled(action->Enabled());
    if (!CheckDefaults || Hint().empty()) SetHint(action->Hint());
    if (!CheckDefaults || Visible()) SetVisible(action->Visible());
}

void TControl::InitiateAction() {
    if (actionLink_) actionLink_->Update();
}

void TControl::Loaded() {
    inherited::Loaded();
    // Size limits read from the stream were not applied while loading (the bounds and the
    // alignment may have been read before them).
    if (constraints_->MinWidth() || constraints_->MinHeight() || constraints_->MaxWidth() || constraints_->MaxHeight())
        SetBounds(left_, top_, width_, height_);
    // The stream may have named the action before the action itself was read.
    if (TBasicAction* action = Action()) ActionChange(action, true);
}

void TControl::ReadState(TReader* Reader) {
    inherited::ReadState(Reader);
    if (!parent_) return;
    // The ParentColor, ParentShowHint and ParentBiDiMode setters hold their messages back while
    // csReading is set. They are sent here, after the inherited read, so that each handler sees
    // the flags as they were read.
    Perform(CM_PARENTCOLORCHANGED);
    Perform(CM_PARENTFONTCHANGED);
    Perform(CM_PARENTSHOWHINTCHANGED);
    Perform(CM_PARENTBIDIMODECHANGED);
}

// A linked value comes from the action again on loading, so only a value that differs from the
// action's, or has no link, is stored.
bool TControl::IsCaptionStored() const { return !actionLink_ || !actionLink_->IsCaptionLinked(); }
bool TControl::IsEnabledStored() const { return !actionLink_ || !actionLink_->IsEnabledLinked(); }
bool TControl::IsHintStored() const { return !actionLink_ || !actionLink_->IsHintLinked(); }
bool TControl::IsVisibleStored() const { return !actionLink_ || !actionLink_->IsVisibleLinked(); }

TClass TWinControl::GetActionLinkClass() { return TWinControlActionLink::StaticClass(); }

void TWinControl::ActionChange(TObject* Sender, bool CheckDefaults) {
    inherited::ActionChange(Sender, CheckDefaults);
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    // 0 stands for no help context, so with CheckDefaults only a control without one takes the
    // action's.
    if (action && (!CheckDefaults || HelpContext() == 0)) SetHelpContext(action->HelpContext());
}

// ---- links: a property is linked while the control still shows the action's value

TControlActionLink::TControlActionLink(TObject* AClient)
    : TActionLink(AClient), FClient(dynamic_cast<TControl*>(AClient)) {}

bool TControlActionLink::IsCaptionLinked() {
    return TActionLink::IsCaptionLinked() && FClient && FClient->TakesActionCaption() &&
           FClient->Caption() == CustomAction()->Caption();
}
bool TControlActionLink::IsEnabledLinked() {
    return TActionLink::IsEnabledLinked() && FClient && FClient->Enabled() == CustomAction()->Enabled();
}
bool TControlActionLink::IsHintLinked() {
    return TActionLink::IsHintLinked() && FClient && FClient->Hint() == CustomAction()->Hint();
}
bool TControlActionLink::IsVisibleLinked() {
    return TActionLink::IsVisibleLinked() && FClient && FClient->Visible() == CustomAction()->Visible();
}
void TControlActionLink::SetCaption(const String& Value) {
    // The test compares with the caption the action reports now, so the link must be called before
    // the action takes the new one. With control and action both at "Open", a Value of "Close"
    // passes; with the action already at "Close" the control would look unlinked and keep "Open".
    // The other setters work alike.
    if (IsCaptionLinked()) FClient->SetCaption(Value);
}
void TControlActionLink::SetEnabled(bool Value) {
    if (IsEnabledLinked()) FClient->SetEnabled(Value);
}
void TControlActionLink::SetHint(const String& Value) {
    if (IsHintLinked()) FClient->SetHint(Value);
}
void TControlActionLink::SetVisible(bool Value) {
    if (IsVisibleLinked()) FClient->SetVisible(Value);
}

TWinControlActionLink::TWinControlActionLink(TObject* AClient)
    : TControlActionLink(AClient), FClient(dynamic_cast<TWinControl*>(AClient)) {}

bool TWinControlActionLink::IsHelpContextLinked() {
    return TActionLink::IsHelpContextLinked() && FClient && FClient->HelpContext() == CustomAction()->HelpContext();
}
void TWinControlActionLink::SetHelpContext(Integer Value) {
    if (IsHelpContextLinked()) FClient->SetHelpContext(Value);
}
