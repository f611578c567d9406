#include "platform/ui/ActnList.h"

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
    struct Restore {
        TBasicAction* self;
        TComponent* previous;
        ~Restore() { self->actionComponent_ = previous; }
    } restore{this, previous};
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
    action_->SetActionComponent(AComponent);
    struct Restore {
        TBasicAction* action;
        ~Restore() { action->SetActionComponent(nullptr); }
    } restore{action_};
    return action_->Execute();
}

void TBasicActionLink::Change() {
    if (onChange_) onChange_(action_);
}

template <typename F>
void TCustomAction::ForEachLink(F f) {
    for (TBasicActionLink* link : std::vector<TBasicActionLink*>(links_))
        if (auto* actionLink = dynamic_cast<TActionLink*>(link)) f(actionLink);
}

void TCustomAction::SetCaption(const String& Value) {
    if (caption_ == Value) return;
    ForEachLink([&](TActionLink* link) { link->SetCaption(Value); });
    caption_ = Value;
    Change();
}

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
