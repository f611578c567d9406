// The controls over the system's "Button": TButton (clicked when the window reports
// BN_CLICKED; Enter clicks the active default button and Escape a cancel button), TCheckBox
// and TRadioButton, whose check state the control keeps and shows through BM_SETCHECK; and
// TGroupBox, drawn by the control.

#include "platform/ui/StdCtrls.h"
#include "platform/ui/Forms.h"

#include "platform/win/DrawControls.h"
#include "platform/win/Font.h"

// ---- TButtonControl

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {
    // Replaces the whole set, so style flags from the base constructor survive only if listed
    // here.
    controlStyle_ = {csSetCaption, csDoubleClicks};
}

void TButtonControl::Dispatch(TMessage& Message) {
    if (Message.Msg == CN_COMMAND) {
        CNCommand(Message);
        return;
    }
    inherited::Dispatch(Message);
}

// ---- TCustomButton

TCustomButton::TCustomButton(TComponent* AOwner) : TButtonControl(AOwner) {
    SetBounds(Left(), Top(), 75, 25);
    SetTabStop(true);
    color_ = clBtnFace;
    // Keeps the button face colour from being replaced by the parent's colour.
    parentColor_ = false;
}

void TCustomButton::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    CreateSubClass(Params, u"BUTTON");
    // Uses active_, not default_, because a default button loses the thick border while another
    // button has the focus.
    Params.Style |= active_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TCustomButton::CreateWnd() {
    inherited::CreateWnd();
    SetButtonStyle(active_);
}

void TCustomButton::SetButtonStyle(bool ADefault) {
    if (!HandleAllocated()) return;
    DWORD kind = ADefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    // Compares with the style the window really has, so focus changes that alter nothing cause no
    // redraw.
    if ((static_cast<DWORD>(GetWindowLong(handle_, GWL_STYLE)) & BS_TYPEMASK) != kind)
        SendMessage(handle_, BM_SETSTYLE, kind, TRUE);
}

void TCustomButton::SetDefault(bool Value) {
    if (default_ == Value) return;
    default_ = Value;
    // Without a focused button the default one is the one Enter clicks.
    TCustomForm* form = GetParentForm();
    TWinControl* focused = form ? form->ActiveControl() : nullptr;
    // With another button focused, a new default button stays inactive; with an edit or nothing
    // focused, it takes Value at once. CMFocusChanged applies the same rule later.
    active_ = dynamic_cast<TCustomButton*>(focused) ? focused == this : Value;
    SetButtonStyle(active_);
}

void TCustomButton::Click() {
    TCustomForm* form = GetParentForm();
    // Set before the inherited click, so an OnClick handler can still change the form's result,
    // for instance to keep a dialog open.
    if (form) form->SetModalResult(modalResult_);
    inherited::Click();
}

void TCustomButton::SetCommandLinkHint(const String& Value) {
    if (commandLinkHint_ == Value) return;
    commandLinkHint_ = Value;
    if (HandleAllocated()) SendMessage(handle_, BCM_SETNOTE, 0, reinterpret_cast<LPARAM>(commandLinkHint_.c_str()));
}

TClass TCustomButton::GetActionLinkClass() { return TButtonActionLink::StaticClass(); }

// ---- TButtonActionLink

TButtonActionLink::TButtonActionLink(TObject* AClient)
    : TWinControlActionLink(AClient), FClient(dynamic_cast<TCustomButton*>(AClient)) {}

void TCustomButton::CNCommand(TMessage& Message) {
    if (HIWORD(Message.WParam) == BN_CLICKED) Click();
}

void TCustomButton::CMDialogChar(TMessage& Message) {
    // The accelerator clicks without moving the focus, unlike the check box and radio button.
    // Result 1 marks the key as handled.
    if (IsAccel(static_cast<Word>(Message.WParam), Caption()) && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    inherited::CMDialogChar(Message);
}

void TCustomButton::CMDialogKey(TMessage& Message) {
    bool enter = Message.WParam == VK_RETURN && active_;
    bool escape = Message.WParam == VK_ESCAPE && cancel_;
    // Any shift state, such as Ctrl with Enter, leaves the key to the inherited handling.
    if ((enter || escape) && KeyDataToShiftState(Message.LParam).Empty() && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    inherited::CMDialogKey(Message);
}

void TCustomButton::CMFocusChanged(TMessage& Message) {
    auto* focused = reinterpret_cast<TWinControl*>(Message.LParam);
    // Tabbing from a default OK to Cancel makes Cancel active and OK inactive; moving on to an
    // edit makes OK active again, since each button falls back to its own default_.
    active_ = dynamic_cast<TCustomButton*>(focused) ? focused == this : default_;
    SetButtonStyle(active_);
    inherited::CMFocusChanged(Message);
}

// ---- TCustomCheckBox

namespace {

// Left justification puts the caption left of the box; other alignments keep the system's usual
// place.
DWORD TextSide(TAlignment alignment) { return alignment == taLeftJustify ? BS_LEFTTEXT : 0; }

}  // namespace

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
    SetBounds(Left(), Top(), 97, 17);
    SetTabStop(true);
}

void TCustomCheckBox::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    CreateSubClass(Params, u"BUTTON");
    // The control steps the state itself, so the window is not an automatic box.
    Params.Style |= BS_3STATE | TextSide(alignment_);
}

void TCustomCheckBox::CreateWnd() {
    inherited::CreateWnd();
    // A new window starts unchecked, so the kept state is sent again, also after RecreateWnd. The
    // cast relies on the enum order matching BST_UNCHECKED, BST_CHECKED and BST_INDETERMINATE.
    SendMessage(handle_, BM_SETCHECK, static_cast<WPARAM>(state_), 0);
}

void TCustomCheckBox::SetState(TCheckBoxState Value) {
    if (state_ == Value) return;
    state_ = Value;
    if (HandleAllocated()) SendMessage(handle_, BM_SETCHECK, static_cast<WPARAM>(state_), 0);
    // Setting the state from code also raises a click unless clicks are disabled; setting the same
    // state returns earlier and raises none.
    if (!ClicksDisabled()) Click();
}

void TCustomCheckBox::SetAlignment(TAlignment Value) {
    if (alignment_ == Value) return;
    alignment_ = Value;
    // The text side is a creation style taken in CreateParams, so the window is made anew.
    RecreateWnd();
}

// With AllowGrayed the cycle is unchecked, grayed, checked, unchecked. A box grayed from code
// still leaves that state for checked when AllowGrayed is off.
void TCustomCheckBox::Toggle() {
    switch (state_) {
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

void TCustomCheckBox::CMDialogChar(TMessage& Message) {
    if (IsAccel(static_cast<Word>(Message.WParam), Caption()) && CanFocus()) {
        SetFocus();
        // Taking the focus can fail, for instance when an exit handler moves it elsewhere; the
        // state then stays, though the key counts as handled.
        if (Focused()) Toggle();
        Message.Result = 1;
        return;
    }
    inherited::CMDialogChar(Message);
}

void TCustomCheckBox::CNCommand(TMessage& Message) {
    if (HIWORD(Message.WParam) == BN_CLICKED) Toggle();
}

// ---- TRadioButton

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
    SetBounds(Left(), Top(), 113, 17);
}

void TRadioButton::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    CreateSubClass(Params, u"BUTTON");
    Params.Style |= BS_RADIOBUTTON | TextSide(alignment_);
}

void TRadioButton::CreateWnd() {
    inherited::CreateWnd();
    SendMessage(handle_, BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetCheckedValue(bool Value) {
    // Ends a click on an already checked button here, so it raises no second Click.
    if (checked_ == Value) return;
    checked_ = Value;
    // Makes the checked button the tab stop, so Tab enters the group there.
    SetTabStop(Value);
    if (HandleAllocated()) SendMessage(handle_, BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
    // Unchecking stops here: no click, and no pass over the siblings, which keeps the loop below
    // from recursing further.
    if (!Value) return;
    // The radio buttons of one parent are one group.
    if (TWinControl* parent = Parent())
        for (Integer i = 0; i < parent->ControlCount(); ++i) {
            auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i));
            if (sibling && sibling != this) sibling->SetChecked(false);
        }
    // Runs after the siblings are cleared: checking B while A is checked clears A silently, then
    // B's handler sees just B checked.
    if (!ClicksDisabled()) Click();
}

void TRadioButton::SetAlignment(TAlignment Value) {
    if (alignment_ == Value) return;
    alignment_ = Value;
    RecreateWnd();
}

void TRadioButton::CMDialogChar(TMessage& Message) {
    if (IsAccel(static_cast<Word>(Message.WParam), Caption()) && CanFocus()) {
        SetFocus();
        if (Focused()) SetChecked(true);
        Message.Result = 1;
        return;
    }
    inherited::CMDialogChar(Message);
}

void TRadioButton::CNCommand(TMessage& Message) {
    switch (HIWORD(Message.WParam)) {
    case BN_CLICKED: SetChecked(true); break;
    case BN_DOUBLECLICKED: DblClick(); break;
    default: break;
    }
}

// ---- TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    // csAcceptsControls lets the box be a parent for other controls; csSetCaption lets its caption
    // follow its name.
    controlStyle_ = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    SetBounds(Left(), Top(), 185, 105);
}

namespace {

// Measured without the control's window, which alignment may run before.
Integer FontHeight(TFont* font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font->Handle());
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // The font belongs to the TFont, so it is taken out of the DC before the DC is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    return tm.tmHeight;
}

}  // namespace

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
    inherited::AdjustClientRect(Rect);
    // Keeps aligned children below the caption and inside the frame: 0,0,185,105 with a font
    // height of 13 becomes 1,14,184,104.
    Rect.Top += FontHeight(Font());
    InflateRect(&Rect, -1, -1);
}

void TCustomGroupBox::Paint() {
    TCanvas* c = Canvas();
    // Copied on each paint, so the gray set below for a disabled box does not last into the next
    // one.
    c->Font()->Assign(Font());
    Integer height = FontHeight(Font());
    TRect r = ClientRect();
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    // Starts half a text height down, so the top line runs through the middle of the caption:
    // height 13 puts it at 6.
    TRect frame = Rect(r.Left, r.Top + height / 2, r.Right, r.Bottom);
    DrawEdge(c->Handle(), &frame, EDGE_ETCHED, BF_RECT);
    String caption = Caption();
    if (caption.empty()) return;
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    // The caption stands on the face colour, cutting the frame's top line.
    c->Brush()->SetStyle(bsSolid);
    c->TextOut(8, 0, caption);
}

void TCustomGroupBox::CMTextChanged(TMessage& Message) {
    inherited::CMTextChanged(Message);
    // The control paints the caption itself, so a new text shows only after a repaint.
    Invalidate();
}

void TCustomGroupBox::CMFontChanged(TMessage& Message) {
    inherited::CMFontChanged(Message);
    // The font height sets the top of the client area in AdjustClientRect, so aligned children
    // must be placed again.
    Realign();
}
