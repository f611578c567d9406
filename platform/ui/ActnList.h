#pragma once
// Actions: a command object (what to do, and whether it is enabled, visible, its hint and
// shortcut) shared by the controls that show it. A control reaches its action through a link;
// the action tells every link of a change, and the link passes on only what the control
// still shares with the action.

#include "platform/rtl/Component.h"

#include <vector>

// A key with its modifiers: the virtual key in the low byte, 0x2000 Shift, 0x4000 Ctrl,
// 0x8000 Alt.
using TShortCut = Word;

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

private:
    friend class TBasicActionLink;
    friend class TCustomAction;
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

class TCustomAction : public TBasicAction {
    QV_CLASS(TCustomAction, TBasicAction)
    explicit TCustomAction(TComponent* AOwner) : TBasicAction(AOwner) {}

    String Caption() const { return caption_; }
    void SetCaption(const String& Value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value);
    String Hint() const { return hint_; }
    void SetHint(const String& Value);
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut Value);
    bool Visible() const { return visible_; }
    void SetVisible(bool Value);

private:
    // Each link hears the new value while the action still holds the old one, so a link can
    // tell whether its client still follows the action.
    template <typename F>
    void ForEachLink(F f);

    String caption_;
    bool enabled_ = true;
    String hint_;
    TShortCut shortCut_ = 0;
    bool visible_ = true;
};

class TAction : public TCustomAction {
    QV_CLASS(TAction, TCustomAction)
    explicit TAction(TComponent* AOwner) : TCustomAction(AOwner) {}
};

// A link whose client shows the common properties of a TCustomAction. Each Is...Linked
// answers whether the client follows the action's property (a plain basic action has none).
class TActionLink : public TBasicActionLink {
    QV_CLASS(TActionLink, TBasicActionLink)
    using TBasicActionLink::TBasicActionLink;

    virtual bool IsCaptionLinked() { return CustomAction() != nullptr; }
    virtual bool IsEnabledLinked() { return CustomAction() != nullptr; }
    virtual bool IsHintLinked() { return CustomAction() != nullptr; }
    virtual bool IsShortCutLinked() { return CustomAction() != nullptr; }
    virtual bool IsVisibleLinked() { return CustomAction() != nullptr; }

    // The action's new values, before it stores them; a client copies those it follows.
    virtual void SetCaption(const String&) {}
    virtual void SetEnabled(bool) {}
    virtual void SetHint(const String&) {}
    virtual void SetShortCut(TShortCut) {}
    virtual void SetVisible(bool) {}

protected:
    TCustomAction* CustomAction() const { return dynamic_cast<TCustomAction*>(Action()); }
};
