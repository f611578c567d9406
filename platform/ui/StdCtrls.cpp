// TButton: a push button drawn in the classic raised look, clicked by the mouse, by Space
// while focused, by Enter as the active default button and by Escape as a cancel button.

#include "platform/ui/StdCtrls.h"
#include "platform/ui/Forms.h"

TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner) {
    controlStyle_ = {csSetCaption, csClickEvents, csCaptureMouse, csDoubleClicks};
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
    SetBounds(Left(), Top(), 75, 25);
    SetTabStop(true);
    color_ = clBtnFace;
    parentColor_ = false;
}

void TButton::SetDefault(bool Value) {
    if (default_ == Value) return;
    default_ = Value;
    // Without a focused button the default one is the one Enter clicks.
    TCustomForm* form = GetParentForm();
    TWinControl* focused = form ? form->ActiveControl() : nullptr;
    active_ = dynamic_cast<TButton*>(focused) ? focused == this : Value;
    Invalidate();
}

void TButton::Click() {
    TCustomForm* form = GetParentForm();
    if (form) form->SetModalResult(modalResult_);
    inherited::Click();
}

void TButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE: Message.Result = DLGC_BUTTON | (active_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON); return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        inherited::Dispatch(Message);
        Invalidate();
        return;
    default: inherited::Dispatch(Message); return;
    }
}

void TButton::CMDialogKey(TMessage& Message) {
    bool enter = Message.WParam == VK_RETURN && active_;
    bool escape = Message.WParam == VK_ESCAPE && cancel_;
    if ((enter || escape) && KeyDataToShiftState(Message.LParam).Empty() && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    inherited::CMDialogKey(Message);
}

void TButton::CMFocusChanged(TMessage& Message) {
    auto* focused = reinterpret_cast<TWinControl*>(Message.LParam);
    bool wasActive = active_;
    active_ = dynamic_cast<TButton*>(focused) ? focused == this : default_;
    if (wasActive != active_) Invalidate();
    inherited::CMFocusChanged(Message);
}

void TButton::WMLButtonDown(TMessage& Message) {
    if (CanFocus() && !Focused()) SetFocus();
    inherited::WMLButtonDown(Message);
}

void TButton::KeyDown(Word& Key, TShiftState Shift) {
    inherited::KeyDown(Key, Shift);
    if (Key == VK_SPACE) spaceDown_ = true;
}

void TButton::KeyUp(Word& Key, TShiftState Shift) {
    inherited::KeyUp(Key, Shift);
    if (Key == VK_SPACE && spaceDown_) {
        spaceDown_ = false;
        Click();
    }
}

void TButton::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    // The active button carries a dark outer line; the frame is raised with a highlight on
    // the top-left edges and shadows on the bottom-right ones.
    if (active_) {
        c->Brush()->SetColor(clWindowFrame);
        c->FrameRect(r);
        InflateRect(&r, -1, -1);
    }
    auto line = [&](TColor color, TPoint a, TPoint b, TPoint d) {
        c->Pen()->SetColor(color);
        c->MoveTo(a.X, a.Y);
        c->LineTo(b.X, b.Y);
        c->LineTo(d.X, d.Y);
    };
    line(clBtnHighlight, {r.Left, r.Bottom - 1}, {r.Left, r.Top}, {r.Right - 1, r.Top});
    line(cl3DDkShadow, {r.Left, r.Bottom - 1}, {r.Right - 1, r.Bottom - 1}, {r.Right - 1, r.Top - 1});
    line(clBtnShadow, {r.Left + 1, r.Bottom - 2}, {r.Right - 2, r.Bottom - 2}, {r.Right - 2, r.Top});
    c->Font()->Assign(Font());
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    c->Brush()->SetStyle(bsClear);
    String caption = Caption();
    TSize extent = c->TextExtent(caption);
    c->TextOut(r.Left + (r.Width() - extent.cx) / 2, r.Top + (r.Height() - extent.cy) / 2, caption);
    if (Focused()) {
        TRect focus = r;
        InflateRect(&focus, -4, -4);
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clBtnText);
        c->FrameRect(focus);
    }
}
