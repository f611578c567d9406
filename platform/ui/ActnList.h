#pragma once
// Actions: a command object (what to do, and whether it is enabled, visible, checked, its
// hint and shortcut) shared by the controls that show it. A control reaches its action
// through a link; the action tells every link of a change, and the link passes on only what
// the control still shares with the action.
//
// Executing or updating a contained action is routed: its list's OnExecute/OnUpdate, then the
// application's OnActionExecute/OnActionUpdate, then the action's own handler, and last the
// active form, which offers the action to its active control, itself and its visible
// controls (ExecuteAction/UpdateAction), so an action without a handler of its own runs on
// the control it fits.

#include "platform/rtl/BasicActions.h"

#include <vector>

// A key with its modifiers: the virtual key in the low byte, 0x2000 Shift, 0x4000 Ctrl,
// 0x8000 Alt.
using TShortCut = Word;

class TActionList;
class TActionLink;
struct TMessage;

// An action that belongs to an action list, under a category; the list's OnExecute and
// OnUpdate may handle it first.
class TContainedAction : public TBasicAction {
    QV_CLASS(TContainedAction, TBasicAction)
    explicit TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}
    ~TContainedAction() override;

    TActionList* ActionList() const { return actionList_; }
    void SetActionList(TActionList* Value);
    const String& Category() const { return category_; }
    void SetCategory(const String& Value) { category_ = Value; }
    bool Execute() override;
    bool Update() override;

private:
    TActionList* actionList_ = nullptr;
    String category_;
};

// Checking an action of a group (GroupIndex > 0) clears the others of its list in that group.
class TCustomAction : public TContainedAction {
    QV_CLASS(TCustomAction, TContainedAction)
    explicit TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

    String Caption() const { return caption_; }
    void SetCaption(const String& Value);
    bool Checked() const { return checked_; }
    void SetChecked(bool Value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value);
    Integer GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(Integer Value);
    Integer HelpContext() const { return helpContext_; }
    void SetHelpContext(Integer Value);
    String Hint() const { return hint_; }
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
    // An update no control takes disables the action when it has no OnExecute either.
    bool DisableIfNoHandler() const { return disableIfNoHandler_; }
    void SetDisableIfNoHandler(bool Value) { disableIfNoHandler_ = Value; }

    // Updates first; runs only while enabled.
    bool Execute() override;

private:
    // Each link hears the new value while the action still holds the old one, so a link can
    // tell whether its client still follows the action.
    template <typename F>
    void ForEachLink(F f) {
        ForEachLinkOf<TActionLink>(f);
    }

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
    bool disableIfNoHandler_ = true;
};

class TAction : public TCustomAction {
    QV_CLASS(TAction, TCustomAction)
    explicit TAction(TComponent* AOwner) : TCustomAction(AOwner) {}
};

// The standard edit actions. Each runs on the focused edit control it is offered (or only on
// its Control when one is set) and, offered for an update, enables itself by what that edit
// allows: a selection to cut, copy or delete, text on the clipboard to paste, text to select,
// a change to undo.
class TCustomEdit;

class TEditAction : public TAction {
    QV_CLASS(TEditAction, TAction)
    explicit TEditAction(TComponent* AOwner) : TAction(AOwner) {}
    ~TEditAction() override;

    bool HandlesTarget(TObject* Target) override;
    void UpdateTarget(TObject* Target) override;
    void ExecuteTarget(TObject* Target) override;
    // The edit the action serves alone (null: whichever focused edit it is offered).
    TCustomEdit* Control() const { return control_; }
    void SetControl(TCustomEdit* Value);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The command on the edit and whether it is possible now.
    virtual void RunOn(TCustomEdit* Edit) = 0;
    virtual bool PossibleOn(TCustomEdit* Edit) = 0;

private:
    TCustomEdit* control_ = nullptr;
};

class TEditCut : public TEditAction {
    QV_CLASS(TEditCut, TEditAction)
    explicit TEditCut(TComponent* AOwner) : TEditAction(AOwner) {}

protected:
    void RunOn(TCustomEdit* Edit) override;
    bool PossibleOn(TCustomEdit* Edit) override;
};

class TEditCopy : public TEditAction {
    QV_CLASS(TEditCopy, TEditAction)
    explicit TEditCopy(TComponent* AOwner) : TEditAction(AOwner) {}

protected:
    void RunOn(TCustomEdit* Edit) override;
    bool PossibleOn(TCustomEdit* Edit) override;
};

class TEditPaste : public TEditAction {
    QV_CLASS(TEditPaste, TEditAction)
    explicit TEditPaste(TComponent* AOwner) : TEditAction(AOwner) {}

protected:
    void RunOn(TCustomEdit* Edit) override;
    bool PossibleOn(TCustomEdit* Edit) override;
};

class TEditSelectAll : public TEditAction {
    QV_CLASS(TEditSelectAll, TEditAction)
    explicit TEditSelectAll(TComponent* AOwner) : TEditAction(AOwner) {}

protected:
    void RunOn(TCustomEdit* Edit) override;
    bool PossibleOn(TCustomEdit* Edit) override;
};

class TEditUndo : public TEditAction {
    QV_CLASS(TEditUndo, TEditAction)
    explicit TEditUndo(TComponent* AOwner) : TEditAction(AOwner) {}

protected:
    void RunOn(TCustomEdit* Edit) override;
    bool PossibleOn(TCustomEdit* Edit) override;
};

class TEditDelete : public TEditAction {
    QV_CLASS(TEditDelete, TEditAction)
    explicit TEditDelete(TComponent* AOwner) : TEditAction(AOwner) {}

protected:
    void RunOn(TCustomEdit* Edit) override;
    bool PossibleOn(TCustomEdit* Edit) override;
};

// A link whose client shows the common properties of a TCustomAction. Each Is...Linked
// answers whether the client follows the action's property (a plain basic action has none).
class TActionLink : public TBasicActionLink {
    QV_CLASS(TActionLink, TBasicActionLink)
    using TBasicActionLink::TBasicActionLink;

    virtual bool IsCaptionLinked() { return CustomAction() != nullptr; }
    virtual bool IsCheckedLinked() { return CustomAction() != nullptr; }
    virtual bool IsEnabledLinked() { return CustomAction() != nullptr; }
    virtual bool IsGroupIndexLinked() { return CustomAction() != nullptr; }
    virtual bool IsHelpContextLinked() { return CustomAction() != nullptr; }
    virtual bool IsHintLinked() { return CustomAction() != nullptr; }
    virtual bool IsImageIndexLinked() { return CustomAction() != nullptr; }
    virtual bool IsShortCutLinked() { return CustomAction() != nullptr; }
    virtual bool IsVisibleLinked() { return CustomAction() != nullptr; }
    virtual bool IsAutoCheckLinked() { return CustomAction() != nullptr; }

    // The action's new values, before it stores them; a client copies those it follows.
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
};

class TCustomImageList;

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
    bool ExecuteAction(TBasicAction* Action) override;
    // Runs the action whose ShortCut the key message (WParam key, LParam key data) makes with
    // the keyboard's shift state; answers whether it ran (an action that stays disabled once
    // updated, or that nothing executes, leaves the key to others).
    virtual bool IsShortCut(TMessage& Message);
    bool UpdateAction(TBasicAction* Action) override;

    const TActionEvent& OnExecute() const { return onExecute_; }
    void SetOnExecute(TActionEvent Value) { onExecute_ = std::move(Value); }
    const TActionEvent& OnUpdate() const { return onUpdate_; }
    void SetOnUpdate(TActionEvent Value) { onUpdate_ = std::move(Value); }

private:
    friend class TContainedAction;
    std::vector<TContainedAction*> actions_;
    TCustomImageList* images_ = nullptr;
    TActionEvent onExecute_;
    TActionEvent onUpdate_;
};
