#pragma once
// The basic action and its link: a command object that clients reach through links, and
// the routing that offers an action to the components that may handle it as a target.
// Everything with a caption, an enabled state or a check builds on these in platform/ui.

#include "platform/rtl/Component.h"

#include <vector>

class TBasicActionLink;

class TBasicAction : public TComponent {
    QV_CLASS(TBasicAction, TComponent)
    explicit TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}
    ~TBasicAction() override;

    // Fires OnExecute; false when there is none.
    virtual bool Execute();
    // Executes on behalf of Target, which is remembered in ActionComponent meanwhile.
    virtual void ExecuteTarget(TObject* Target);
    // Fires OnUpdate, so the action can refresh its state; false when there is none.
    virtual bool Update();
    // Whether the action knows how to run on Target (a component offered it through
    // ExecuteAction or UpdateAction); the plain action runs on nothing.
    virtual bool HandlesTarget(TObject* /*Target*/) { return false; }
    // Refreshes the action's state from Target, one it handles.
    virtual void UpdateTarget(TObject* /*Target*/) {}
    const TNotifyEvent& OnUpdate() const { return onUpdate_; }
    void SetOnUpdate(TNotifyEvent Value) { onUpdate_ = std::move(Value); }
    TComponent* ActionComponent() const { return actionComponent_; }
    void SetActionComponent(TComponent* Value) { actionComponent_ = Value; }
    const TNotifyEvent& OnExecute() const { return onExecute_; }
    void SetOnExecute(TNotifyEvent Value) { onExecute_ = std::move(Value); }
    Integer LinkCount() const { return static_cast<Integer>(links_.size()); }

protected:
    // Tells every link that a property changed.
    void Change();

    template <typename L, typename F>
    void ForEachLinkOf(F f) {
        for (TBasicActionLink* link : std::vector<TBasicActionLink*>(links_))
            if (auto* typed = dynamic_cast<L*>(link)) f(typed);
    }

private:
    friend class TBasicActionLink;
    std::vector<TBasicActionLink*> links_;
    TComponent* actionComponent_ = nullptr;
    TNotifyEvent onExecute_;
    TNotifyEvent onUpdate_;
};

class TBasicActionLink : public TObject {
    QV_CLASS(TBasicActionLink, TObject)
    using TCreateArg = TObject;
    explicit TBasicActionLink(TObject* AClient) : client_(AClient) {}
    ~TBasicActionLink() override;

    TBasicAction* Action() const { return action_; }
    virtual void SetAction(TBasicAction* Value);
    virtual bool Execute(TComponent* AComponent);
    virtual bool Update() { return action_ && action_->Update(); }
    const TNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }
    TObject* Client() const { return client_; }

protected:
    virtual void Change();

private:
    friend class TBasicAction;
    TObject* client_;
    TBasicAction* action_ = nullptr;
    TNotifyEvent onChange_;
};
