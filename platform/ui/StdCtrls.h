#pragma once
// Standard controls: the push button, with the default and cancel roles a dialog gives it
// and the modal result it hands to its form.

#include "platform/ui/Controls.h"

class TButtonControl : public TCustomControl {
    QV_CLASS(TButtonControl, TCustomControl)
    explicit TButtonControl(TComponent* AOwner);
};

class TButton : public TButtonControl {
    QV_CLASS(TButton, TButtonControl)
    explicit TButton(TComponent* AOwner);

    // Enter clicks the default button unless another button has the focus.
    bool Default() const { return default_; }
    void SetDefault(bool Value);
    // Escape clicks a cancel button.
    bool Cancel() const { return cancel_; }
    void SetCancel(bool Value) { cancel_ = Value; }
    // Given to the button's form when the button is clicked (ending a modal loop).
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult Value) { modalResult_ = Value; }
    // Whether Enter clicks this button now.
    bool Active() const { return active_; }

    void Click() override;

protected:
    void Dispatch(TMessage& Message) override;
    void Paint() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    virtual void CMDialogKey(TMessage& Message) override;
    void CMFocusChanged(TMessage& Message) override;
    void WMLButtonDown(TMessage& Message) override;

private:
    bool default_ = false;
    bool cancel_ = false;
    bool active_ = false;
    bool spaceDown_ = false;
    TModalResult modalResult_ = mrNone;
};
