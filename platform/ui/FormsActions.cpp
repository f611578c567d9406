// Action routing through the application and its forms: an action that neither its list,
// the application nor its own handler took is offered to the controls of the active form.
#include "platform/ui/Forms.h"

namespace {

// Offers the action to every visible control inside Container, depth first; answers
// whether one took it.
bool OfferToClients(TWinControl* Container, const std::function<bool(TControl*)>& Offer) {
    for (Integer i = 0; i < Container->ControlCount(); ++i) {
        TControl* control = Container->Controls(i);
        if (!control->Visible()) continue;
        if (Offer(control)) return true;
        if (auto* inner = dynamic_cast<TWinControl*>(control); inner && OfferToClients(inner, Offer)) return true;
    }
    return false;
}

bool OfferToForm(TCustomForm* Form, const std::function<bool(TControl*)>& Offer) {
    if (TWinControl* active = Form->ActiveControl(); active && Offer(active)) return true;
    if (Offer(Form)) return true;
    return OfferToClients(Form, Offer);
}

void InitiateClients(TWinControl* Container) {
    for (Integer i = 0; i < Container->ControlCount(); ++i) {
        TControl* control = Container->Controls(i);
        // Hidden ones too: an action may make its control visible again.
        if (control->ControlStyle().Contains(csActionClient)) control->InitiateAction();
        if (auto* inner = dynamic_cast<TWinControl*>(control)) InitiateClients(inner);
    }
}

}  // namespace

void TCustomForm::CMActionExecute(TMessage& Message) {
    auto* action = reinterpret_cast<TBasicAction*>(Message.LParam);
    Message.Result = OfferToForm(this, [action](TControl* c) { return c->ExecuteAction(action); }) ? 1 : 0;
}

void TCustomForm::CMActionUpdate(TMessage& Message) {
    auto* action = reinterpret_cast<TBasicAction*>(Message.LParam);
    Message.Result = OfferToForm(this, [action](TControl* c) { return c->UpdateAction(action); }) ? 1 : 0;
}

void TCustomForm::UpdateActions() {
    if (ComponentState().Contains(csDesigning) || !Visible()) return;
    InitiateAction();
    InitiateClients(this);
}

bool TApplication::ExecuteAction(TBasicAction* Action) {
    bool handled = false;
    if (onActionExecute_) onActionExecute_(Action, handled);
    return handled;
}

bool TApplication::UpdateAction(TBasicAction* Action) {
    bool handled = false;
    if (onActionUpdate_) onActionUpdate_(Action, handled);
    return handled;
}

bool TApplication::DispatchAction(UINT Msg, TBasicAction* Action) {
    const LPARAM param = reinterpret_cast<LPARAM>(Action);
    TCustomForm* form = Screen ? Screen->ActiveForm() : nullptr;
    bool handled = form && form->Perform(Msg, 0, param) == 1;
    if (!handled && mainForm_ && mainForm_ != form) handled = mainForm_->Perform(Msg, 0, param) == 1;
    if (!handled && Msg == CM_ACTIONUPDATE) {
        auto* action = dynamic_cast<TCustomAction*>(Action);
        if (action && action->Enabled() && action->DisableIfNoHandler()) action->SetEnabled(static_cast<bool>(action->OnExecute()));
    }
    return handled;
}

void TApplication::UpdateActions() {
    if (!Screen) return;
    for (Integer i = 0; i < Screen->CustomFormCount(); ++i) Screen->CustomForms(i)->UpdateActions();
}
