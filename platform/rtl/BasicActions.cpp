/*
 * Connects command objects to the links that clients hold on them: an action keeps a list of its
 * links and each link points back at its action, with SetAction changing both sides together.
 * Executing through a link or on a target records the component concerned in the action while the
 * handler runs. The list of links is copied before it is walked, because a callback may attach or
 * detach links.
 */
#include "platform/rtl/BasicActions.h"

#include "platform/rtl/Types.h"

#include <algorithm>

TBasicAction::~TBasicAction() {
    // Links outlive their action: each is cut loose so it never reaches a freed one.
    for (TBasicActionLink* link : std::vector<TBasicActionLink*>(links_)) link->SetAction(nullptr);
}

bool TBasicAction::Execute() {
    if (!onExecute_) return false;
    onExecute_(this);
    return true;
}

void TBasicAction::ExecuteTarget(TObject* Target) {
    TComponent* previous = actionComponent_;
    actionComponent_ = dynamic_cast<TComponent*>(Target);
    TScopeGuard restore([this, previous] { actionComponent_ = previous; });
    Execute();
}

bool TBasicAction::Update() {
    if (!onUpdate_) return false;
    onUpdate_(this);
    return true;
}

void TBasicAction::Change() {
    for (TBasicActionLink* link : std::vector<TBasicActionLink*>(links_)) link->Change();
}

TBasicActionLink::~TBasicActionLink() { SetAction(nullptr); }

void TBasicActionLink::SetAction(TBasicAction* Value) {
    if (action_ == Value) return;
    if (action_) {
        auto& links = action_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    action_ = Value;
    if (action_) action_->links_.push_back(this);
}

bool TBasicActionLink::Execute(TComponent* AComponent) {
    if (!action_) return false;
    TBasicAction* action = action_;
    TComponent* previous = action->ActionComponent();
    action->SetActionComponent(AComponent);
    // The previous component is put back rather than null, so an execution nested inside another
    // handler leaves the outer one's component in place.
    TScopeGuard restore([action, previous] { action->SetActionComponent(previous); });
    return action->Execute();
}

void TBasicActionLink::Change() {
    if (onChange_) onChange_(action_);
}

// ---- routing: a component is a target of the actions that say they handle it

bool TComponent::ExecuteAction(TBasicAction* Action) {
    if (!Action || !Action->HandlesTarget(this)) return false;
    Action->ExecuteTarget(this);
    return true;
}

bool TComponent::UpdateAction(TBasicAction* Action) {
    if (!Action || !Action->HandlesTarget(this)) return false;
    Action->UpdateTarget(this);
    return true;
}
