#pragma once
// Actions: commands kept apart from the controls and menu items that run them. A client
// (a menu item, ...) links to an action through an action link; the action's properties flow
// to its clients while the client's value still equals the action's, and running the client
// executes the action.

#include "platform/rtl/Component.h"
#include "platform/ui/Menus.h"

#include <vector>

class TBasicAction;
class TActionList;

// The link of one client to its action; clients derive their own to take the properties.
class TBasicActionLink : public TObject {
    QV_CLASS(TBasicActionLink, TObject)
    explicit TBasicActionLink(TObject* AClient) : client_(AClient) {}
    ~TBasicActionLink() override;

    TBasicAction* Action() const { return action_; }
    void SetAction(TBasicAction* Value);
    // Runs the action for the client (its ActionComponent meanwhile); answers whether it ran.
    virtual bool Execute(TComponent* AComponent = nullptr);
    virtual bool Update();
    // Heard when the action changes (any property).
    const TNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }

protected:
    friend class TBasicAction;
    virtual void Change();
    TObject* Client() const { return client_; }

private:
    TObject* client_;
    TBasicAction* action_ = nullptr;
    TNotifyEvent onChange_;
};

class TBasicAction : public TComponent {
    QV_CLASS(TBasicAction, TComponent)
    explicit TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}
    ~TBasicAction() override;

    // OnExecute runs (answering true) when assigned.
    virtual bool Execute();
    // OnUpdate runs (answering true) when assigned: the place to set Enabled and Checked.
    virtual bool Update();
    // The client that ran the action last.
    TComponent* ActionComponent() const { return actionComponent_; }
    void SetActionComponent(TComponent* Value);

    const TNotifyEvent& OnExecute() const { return onExecute_; }
    void SetOnExecute(TNotifyEvent Value);
    const TNotifyEvent& OnUpdate() const { return onUpdate_; }
    void SetOnUpdate(TNotifyEvent Value) { onUpdate_ = std::move(Value); }

protected:
    friend class TBasicActionLink;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Tells the clients that something changed.
    virtual void Change();
    const std::vector<TBasicActionLink*>& Clients() const { return clients_; }

private:
    std::vector<TBasicActionLink*> clients_;
    TComponent* actionComponent_ = nullptr;
    TNotifyEvent onExecute_;
    TNotifyEvent onUpdate_;
};

// An action that belongs to an action list, under a category.
class TContainedAction : public TBasicAction {
    QV_CLASS(TContainedAction, TBasicAction)
    explicit TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}
    ~TContainedAction() override;

    TActionList* ActionList() const { return actionList_; }
    void SetActionList(TActionList* Value);
    const String& Category() const { return category_; }
    void SetCategory(const String& Value) { category_ = Value; }
    // The list's OnExecute/OnUpdate may handle the action first.
    bool Execute() override;
    bool Update() override;

private:
    TActionList* actionList_ = nullptr;
    String category_;
};

// The properties clients show. Checking an action of a group (GroupIndex > 0) clears the
// others of its list in that group.
class TCustomAction : public TContainedAction {
    QV_CLASS(TCustomAction, TContainedAction)
    explicit TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

    const String& Caption() const { return caption_; }
    void SetCaption(const String& Value);
    bool Checked() const { return checked_; }
    void SetChecked(bool Value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value);
    Integer GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(Integer Value);
    Integer HelpContext() const { return helpContext_; }
    void SetHelpContext(Integer Value);
    const String& Hint() const { return hint_; }
    void SetHint(const String& Value);
    Integer ImageIndex() const { return imageIndex_; }
    void SetImageIndex(Integer Value);
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut Value);
    bool Visible() const { return visible_; }
    void SetVisible(bool Value);
    // Executing toggles Checked (a checked action of a group stays checked).
    bool AutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool Value);

    // Updates first; runs only while enabled.
    bool Execute() override;

private:
    String caption_;
    bool checked_ = false;
    bool enabled_ = true;
    Integer groupIndex_ = 0;
    Integer helpContext_ = 0;
    String hint_;
    Integer imageIndex_ = -1;
    TShortCut shortCut_ = 0;
    bool visible_ = true;
    bool autoCheck_ = false;
};

class TAction : public TCustomAction {
    QV_CLASS(TAction, TCustomAction)
    explicit TAction(TComponent* AOwner) : TCustomAction(AOwner) {}
};

// The link of a client to a TCustomAction: each property is linked while the client's value
// equals the action's, and a linked property follows the action's changes.
class TActionLink : public TBasicActionLink {
    QV_CLASS(TActionLink, TBasicActionLink)
    explicit TActionLink(TObject* AClient) : TBasicActionLink(AClient) {}

    virtual bool IsCaptionLinked() { return Custom(); }
    virtual bool IsCheckedLinked() { return Custom(); }
    virtual bool IsEnabledLinked() { return Custom(); }
    virtual bool IsGroupIndexLinked() { return Custom(); }
    virtual bool IsHelpContextLinked() { return Custom(); }
    virtual bool IsHintLinked() { return Custom(); }
    virtual bool IsImageIndexLinked() { return Custom(); }
    virtual bool IsShortCutLinked() { return Custom(); }
    virtual bool IsVisibleLinked() { return Custom(); }
    virtual bool IsAutoCheckLinked() { return Custom(); }

    // Called with the new value before the action takes it; the client takes it when linked.
    virtual void SetCaption(const String&) {}
    virtual void SetChecked(bool) {}
    virtual void SetEnabled(bool) {}
    virtual void SetGroupIndex(Integer) {}
    virtual void SetHelpContext(Integer) {}
    virtual void SetHint(const String&) {}
    virtual void SetImageIndex(Integer) {}
    virtual void SetShortCut(TShortCut) {}
    virtual void SetVisible(bool) {}
    virtual void SetAutoCheck(bool) {}

protected:
    TCustomAction* CustomAction() const { return dynamic_cast<TCustomAction*>(Action()); }

private:
    bool Custom() const { return CustomAction() != nullptr; }
};

using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;

class TActionList : public TComponent {
    QV_CLASS(TActionList, TComponent)
    explicit TActionList(TComponent* AOwner) : TComponent(AOwner) {}
    ~TActionList() override;

    Integer ActionCount() const { return static_cast<Integer>(actions_.size()); }
    // EListError "List index out of bounds (%d)" for a bad index.
    TContainedAction* Actions(Integer Index) const;
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* Value) { images_ = Value; }
    // OnExecute/OnUpdate of the list; answers whether they handled the action.
    virtual bool ExecuteAction(TBasicAction* Action);
    virtual bool UpdateAction(TBasicAction* Action);

    const TActionEvent& OnExecute() const { return onExecute_; }
    void SetOnExecute(TActionEvent Value) { onExecute_ = std::move(Value); }
    const TActionEvent& OnUpdate() const { return onUpdate_; }
    void SetOnUpdate(TActionEvent Value) { onUpdate_ = std::move(Value); }

protected:
    friend class TContainedAction;
    void AddAction(TContainedAction* Action);
    void RemoveAction(TContainedAction* Action);

private:
    std::vector<TContainedAction*> actions_;
    TCustomImageList* images_ = nullptr;
    TActionEvent onExecute_;
    TActionEvent onUpdate_;
};

// A menu item's link: linked properties go to the item.
class TMenuActionLink : public TActionLink {
    QV_CLASS(TMenuActionLink, TActionLink)
    explicit TMenuActionLink(TMenuItem* AClient) : TActionLink(AClient), item_(AClient) {}

    bool IsCaptionLinked() override;
    bool IsCheckedLinked() override;
    bool IsEnabledLinked() override;
    bool IsGroupIndexLinked() override;
    bool IsHelpContextLinked() override;
    bool IsHintLinked() override;
    bool IsImageIndexLinked() override;
    bool IsShortCutLinked() override;
    bool IsVisibleLinked() override;
    bool IsAutoCheckLinked() override;
    void SetCaption(const String& Value) override;
    void SetChecked(bool Value) override;
    void SetEnabled(bool Value) override;
    void SetGroupIndex(Integer Value) override;
    void SetHelpContext(Integer Value) override;
    void SetHint(const String& Value) override;
    void SetImageIndex(Integer Value) override;
    void SetShortCut(TShortCut Value) override;
    void SetVisible(bool Value) override;
    void SetAutoCheck(bool Value) override;

private:
    TMenuItem* item_;
};
