// The inner edit of a text editor: the native single-line edit window the editor hosts, and
// the helper that answers its interfaces. The editor decides about every key before the native
// window sees it, and every change the native window would make on its own is asked for first.

#include "controls/editors/cxTextEdit.h"

#include "controls/core/cxGraphics.h"
#include "controls/core/cxWindowGeometry.h"
#include "controls/lookandfeel/cxControls.h"
#include "platform/ui/Forms.h"
#include "platform/win/Caret.h"
#include "platform/win/Edit.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"

#include <algorithm>

namespace {

// The clipboard and undo characters the native edit would act on by itself; here they become
// the messages, so that the editor decides about them as about any other change.
UINT ClipboardMessageOfChar(WPARAM AChar) {
    // Ctrl with a letter arrives as the letter's place in the alphabet: V is the 22nd, so Ctrl+V
    // comes in as 0x16 and maps to WM_PASTE. A result of 0 means an ordinary character, which the
    // WM_CHAR branch of WndProc passes on as usual.
    switch (AChar) {
        case 0x03: return WM_COPY;
        case 0x16: return WM_PASTE;
        case 0x18: return WM_CUT;
        case 0x1A: return WM_UNDO;
        default: return 0;
    }
}

// Used by WriteEditValue before it compares the new text with the old, so both sides of that
// comparison are in the case the edit shows.
String ApplyCharCase(const String& AText, TEditCharCase ACase) {
    switch (ACase) {
        case ecUpperCase: return AnsiUpperCase(AText);
        case ecLowerCase: return AnsiLowerCase(AText);
        default: return AText;
    }
}

}  // namespace

// ==== Helper

TcxCustomInnerTextEditHelper::TcxCustomInnerTextEditHelper(TcxCustomInnerTextEdit* AEdit)
    : TcxInterfacedPersistent(nullptr), FEdit(AEdit) {}

TWinControl* TcxCustomInnerTextEditHelper::GetControl() { return FEdit; }
TcxContainer* TcxCustomInnerTextEditHelper::GetControlContainer() { return FEdit->GetControlContainer(); }

// Goes straight to the native window procedure, so none of the checks in the inner edit's WndProc
// apply to a message sent this way.
LRESULT TcxCustomInnerTextEditHelper::CallDefWndProc(UINT AMsg, WPARAM WParam, LPARAM LParam) {
    return FEdit->CallDefaultProc(AMsg, WParam, LParam);
}

Variant TcxCustomInnerTextEditHelper::GetEditValue() { return Variant(FEdit->WindowText()); }
TNotifyEvent TcxCustomInnerTextEditHelper::GetOnChange() { return FEdit->OnChange(); }
bool TcxCustomInnerTextEditHelper::GetReadOnly() { return FEdit->ReadOnly(); }

// Locks nest: each call with true needs one with false, and an extra unlock is ignored rather than
// taking the count below zero. While the count is above zero SetBounds drops its calls; they are
// not replayed on unlock, so the caller has to place the window again if it still needs to move.
void TcxCustomInnerTextEditHelper::LockBounds(bool ALock) {
    if (ALock)
        ++FEdit->FLockBoundsCount;
    else if (FEdit->FLockBoundsCount > 0)
        --FEdit->FLockBoundsCount;
}

// Focuses the edit without selecting its text. AutoSelect is switched off only for the duration of
// the call, and the guard puts the earlier value back on every way out, exceptions included.
void TcxCustomInnerTextEditHelper::SafelySetFocus() {
    const bool saved = FEdit->AutoSelect();
    FEdit->SetAutoSelect(false);
    TScopeGuard restore([this, saved] { FEdit->SetAutoSelect(saved); });
    if (FEdit->CanFocus()) FEdit->SetFocus();
}

void TcxCustomInnerTextEditHelper::SetEditValue(const Variant& AValue) { FEdit->WriteEditValue(AValue); }
void TcxCustomInnerTextEditHelper::SetParent(TWinControl* AParent) { FEdit->SetParent(AParent); }
void TcxCustomInnerTextEditHelper::SetOnChange(TNotifyEvent AValue) { FEdit->SetOnChange(std::move(AValue)); }
void TcxCustomInnerTextEditHelper::SetReadOnly(bool AValue) { FEdit->SetReadOnly(AValue); }

void TcxCustomInnerTextEditHelper::ClearSelection() { FEdit->ClearSelection(); }
void TcxCustomInnerTextEditHelper::CopyToClipboard() { FEdit->CopyToClipboard(); }
TAlignment TcxCustomInnerTextEditHelper::GetAlignment() { return FEdit->FAlignment; }
bool TcxCustomInnerTextEditHelper::GetAutoSelect() { return FEdit->AutoSelect(); }
TEditCharCase TcxCustomInnerTextEditHelper::GetCharCase() { return FEdit->CharCase(); }
TcxEditEchoMode TcxCustomInnerTextEditHelper::GetEchoMode() { return FEdit->FEchoMode; }

// EM_CHARFROMPOS returns the character index in the low word. Asking for the point 0,0 gives the
// first character still in view once the text has scrolled sideways.
Integer TcxCustomInnerTextEditHelper::GetFirstVisibleCharIndex() {
    if (!FEdit->HandleAllocated()) return 0;
    return Integer(LOWORD(FEdit->CallDefaultProc(EM_CHARFROMPOS, 0, MAKELPARAM(0, 0))));
}

bool TcxCustomInnerTextEditHelper::GetHideSelection() { return FEdit->HideSelection(); }

// Characters arrive whole in the Unicode windows here: no IME character is ever pending.
Char TcxCustomInnerTextEditHelper::GetImeLastChar() { return FEdit->FImeCharCount > 1 ? FEdit->FImeLastChar : Char(0); }
TImeMode TcxCustomInnerTextEditHelper::GetImeMode() { return FEdit->FImeMode; }
TImeName TcxCustomInnerTextEditHelper::GetImeName() { return FEdit->FImeName; }
bool TcxCustomInnerTextEditHelper::GetInternalUpdating() { return FEdit->FInternalUpdating; }
Integer TcxCustomInnerTextEditHelper::GetMaxLength() { return FEdit->MaxLength(); }
bool TcxCustomInnerTextEditHelper::GetOEMConvert() { return FEdit->OEMConvert(); }
TNotifyEvent TcxCustomInnerTextEditHelper::GetOnSelChange() { return FEdit->FOnSelChange; }
Char TcxCustomInnerTextEditHelper::GetPasswordChar() { return FEdit->FPasswordChar; }

// With an IME character pending, the selection is the pair stored in this helper and not the
// window's. SetSelLength and SetSelStart write to the same pair under the same condition, so
// readers and writers stay in step.
Integer TcxCustomInnerTextEditHelper::GetSelLength() {
    if (FEdit->FImeCharCount > 0) return FSelLength;
    return FEdit->HandleAllocated() ? FEdit->SelLength() : 0;
}

Integer TcxCustomInnerTextEditHelper::GetSelStart() {
    if (FEdit->FImeCharCount > 0) return FSelStart;
    return FEdit->HandleAllocated() ? FEdit->SelStart() : 0;
}

// Both ends are clamped to the text, so a stale selection cannot run past it. With the text
// "hello", start 3 and length 10, start stays 3, length becomes min(10, 5 - 3) = 2, and the result
// is "lo".
String TcxCustomInnerTextEditHelper::GetSelText() {
    if (!FEdit->HandleAllocated()) return String();
    const String text = FEdit->WindowText();
    const auto start = std::min<std::size_t>(std::size_t(std::max(GetSelStart(), 0)), text.size());
    const auto length = std::min<std::size_t>(std::size_t(std::max(GetSelLength(), 0)), text.size() - start);
    return text.substr(start, length);
}

bool TcxCustomInnerTextEditHelper::GetUseLeftAlignmentOnEditing() { return FEdit->FUseLeftAlignmentOnEditing; }

void TcxCustomInnerTextEditHelper::SelectAll() {
    if (FEdit->HandleAllocated()) FEdit->SelectAll();
}

void TcxCustomInnerTextEditHelper::SetAlignment(TAlignment Value) { FEdit->StoreAlignment(Value); }
void TcxCustomInnerTextEditHelper::SetAutoSelect(bool Value) { FEdit->SetAutoSelect(Value); }
// The qualified call runs the base class's setter directly, with no virtual dispatch. The other
// setters here written with TCustomEdit:: work the same way.
void TcxCustomInnerTextEditHelper::SetCharCase(TEditCharCase Value) { FEdit->TCustomEdit::SetCharCase(Value); }
void TcxCustomInnerTextEditHelper::SetEchoMode(TcxEditEchoMode Value) { FEdit->StoreEchoMode(Value); }
void TcxCustomInnerTextEditHelper::SetHideSelection(bool Value) { FEdit->TCustomEdit::SetHideSelection(Value); }
void TcxCustomInnerTextEditHelper::SetInternalUpdating(bool Value) { FEdit->FInternalUpdating = Value; }
void TcxCustomInnerTextEditHelper::SetImeMode(TImeMode Value) { FEdit->FImeMode = Value; }
void TcxCustomInnerTextEditHelper::SetImeName(const TImeName& Value) { FEdit->FImeName = Value; }
void TcxCustomInnerTextEditHelper::SetMaxLength(Integer Value) { FEdit->TCustomEdit::SetMaxLength(Value); }
void TcxCustomInnerTextEditHelper::SetOEMConvert(bool Value) { FEdit->TCustomEdit::SetOEMConvert(Value); }
void TcxCustomInnerTextEditHelper::SetOnSelChange(TNotifyEvent Value) { FEdit->FOnSelChange = std::move(Value); }
void TcxCustomInnerTextEditHelper::SetPasswordChar(Char Value) { FEdit->StorePasswordChar(Value); }

// Without a window the value is dropped, not kept for later; the getter answers 0 in that state.
void TcxCustomInnerTextEditHelper::SetSelLength(Integer Value) {
    if (!FEdit->HandleAllocated()) return;
    if (FEdit->FImeCharCount > 0)
        FSelLength = Value;
    else
        FEdit->SetSelLength(Value);
}

void TcxCustomInnerTextEditHelper::SetSelStart(Integer Value) {
    if (!FEdit->HandleAllocated()) return;
    if (FEdit->FImeCharCount > 0)
        FSelStart = Value;
    else
        FEdit->SetSelStart(Value);
}

void TcxCustomInnerTextEditHelper::SetSelText(const String& Value) { FEdit->SetSelText(Value); }
void TcxCustomInnerTextEditHelper::SetUseLeftAlignmentOnEditing(bool Value) {
    FEdit->StoreUseLeftAlignmentOnEditing(Value);
}
String TcxCustomInnerTextEditHelper::GetTextHint() { return FEdit->TextHint(); }
void TcxCustomInnerTextEditHelper::SetTextHint(const String& Value) { FEdit->TCustomEdit::SetTextHint(Value); }

// ==== Inner edit

TcxCustomInnerTextEdit::TcxCustomInnerTextEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
    // SetBounds returns at once while this is set, so property setters in this body that try to
    // resize the control have no effect. It is cleared as the last step.
    FIsCreating = true;
    // Null when the owner is not a text editor. The control then works as a plain edit, which is
    // why the methods below test FEdit before they forward anything.
    FEdit = dynamic_cast<TcxCustomTextEdit*>(AOwner);
    FHelper = std::make_unique<TcxCustomInnerTextEditHelper>(this);
    TControlStyle style = ControlStyle();
    // Without this style the control base reports a second quick press as another single click,
    // and DblClick would not run.
    style.Include(csDoubleClicks);
    SetControlStyle(style);
    // The editor places the window at the height of its font; the edit's own height rule
    // would fight it.
    SetAutoSize(false);
    SetBorderStyle(bsNone);
    SetParentColor(true);
    SetParentFont(false);
    FInternalUpdating = false;
    FEchoMode = eemNormal;
    FUseLeftAlignmentOnEditing = true;
    FIsCreating = false;
}

TcxCustomInnerTextEdit::~TcxCustomInnerTextEdit() {
    // Cleared first, so that code reached during the teardown finds no editor to forward to.
    FEdit = nullptr;
    FHelper.reset();
}

TcxContainer* TcxCustomInnerTextEdit::GetControlContainer() { return FEdit; }
IcxCustomInnerEdit* TcxCustomInnerTextEdit::GetInnerEditHelper() { return FHelper.get(); }

// The edit's own handling comes first; the editor's data binding is asked only when that returns
// false. UpdateAction keeps the same order.
bool TcxCustomInnerTextEdit::ExecuteAction(TBasicAction* Action) {
    return TCustomEdit::ExecuteAction(Action) || (FEdit && FEdit->DataBinding()->ExecuteAction(Action));
}

bool TcxCustomInnerTextEdit::UpdateAction(TBasicAction* Action) {
    return TCustomEdit::UpdateAction(Action) || (FEdit && FEdit->DataBinding()->UpdateAction(Action));
}

// The editor's answer replaces the edit's own, so the inner window takes focus only when the
// editor as a whole can.
bool TcxCustomInnerTextEdit::CanFocus() { return FEdit ? FEdit->CanFocus() : TCustomEdit::CanFocus(); }

// The way past WndProc: the message goes to the procedure the native window class came with, or to
// DefWindowProc if none was stored. Code in this class uses it to read text, set margins and query
// positions without setting off its own message handling. Without a window it does nothing and
// returns 0.
LRESULT TcxCustomInnerTextEdit::CallDefaultProc(UINT AMsg, WPARAM WParam, LPARAM LParam) {
    if (!HandleAllocated()) return 0;
    return CallWindowProc(defWndProc_ ? defWndProc_ : DefWindowProc, Handle(), AMsg, WParam, LParam);
}

// Asks the native procedure directly, because WndProc answers WM_GETTEXT with nothing for a
// password window and the editor still needs its value.
String TcxCustomInnerTextEdit::WindowText() {
    if (!HandleAllocated()) return TCustomEdit::GetText();
    const LRESULT length = CallDefaultProc(WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) return String();
    // WM_GETTEXT counts the terminating zero in the buffer size but not in its result. For "abc"
    // the length is 3, the buffer holds 4, the call returns 3, and the resize cuts the zero off.
    // The clamp covers a result that differs from the announced length.
    String text(std::size_t(length) + 1, u'\0');
    const LRESULT got = CallDefaultProc(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::size_t(std::clamp<LRESULT>(got, 0, length)));
    return text;
}

String TcxCustomInnerTextEdit::GetText() { return WindowText(); }

// Reads the style the live window carries rather than FEchoMode, so the answer describes the
// window that exists now, even if the setting has changed since it was created.
bool TcxCustomInnerTextEdit::IsPasswordWindow() {
    return HandleAllocated() && (DWORD(GetWindowLong(Handle(), GWL_STYLE)) & ES_PASSWORD) != 0;
}

void TcxCustomInnerTextEdit::UpdateMargins() {
    // Left margin 0 in the low word, right margin 1 pixel in the high word. PaintAlignedText reads
    // these values back to line its text up.
    if (HandleAllocated()) CallDefaultProc(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 1));
}

void TcxCustomInnerTextEdit::HandleMouseLeaveControl(TControl*) {
    if (FEdit && !FEdit->IsDestroying()) FEdit->ShortRefreshContainer(true);
}

// ---- Settings the editor passes on

void TcxCustomInnerTextEdit::StoreAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    // Alignment is a creation style, so a change needs a new window. While the edit is kept
    // left-aligned for typing the style would come out the same, and the window is left alone.
    if (!FUseLeftAlignmentOnEditing) RecreateWnd();
}

void TcxCustomInnerTextEdit::StoreEchoMode(TcxEditEchoMode Value) {
    if (FEchoMode == Value) return;
    FEchoMode = Value;
    // ES_PASSWORD is set in CreateParams, so switching the echo mode takes a new window. Without
    // one, the stored value is enough.
    if (HandleAllocated()) RecreateWnd();
}

void TcxCustomInnerTextEdit::StorePasswordChar(Char Value) {
    if (FPasswordChar == Value) return;
    FPasswordChar = Value;
    // The character reaches the window in CreateHandle, and only in password mode; in other modes
    // storing it is sufficient.
    if (FEchoMode == eemPassword) RequestControlRecreate(this);
}

void TcxCustomInnerTextEdit::StoreUseLeftAlignmentOnEditing(bool Value) {
    if (FUseLeftAlignmentOnEditing == Value) return;
    FUseLeftAlignmentOnEditing = Value;
    // With left alignment both values of this flag give the same window style, so only other
    // alignments need a new window.
    if (FAlignment != taLeftJustify) RecreateWnd();
}

// ---- Window creation

void TcxCustomInnerTextEdit::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    TAlignment alignment = taLeftJustify;
    if (FEdit) alignment = FEdit->ActiveProperties()->Alignment()->Horz();
    // At run time the flag forces left alignment in the window, and PaintAlignedText shows the
    // real alignment while the edit is unfocused. In the designer the real alignment goes into the
    // window itself.
    if (FUseLeftAlignmentOnEditing && !ComponentState().Contains(csDesigning)) alignment = taLeftJustify;
    // Indexed by the TAlignment value, so the entries must keep the order of that enumeration:
    // left, right, center.
    static constexpr DWORD alignments[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    Params.Style &= ~(ES_LEFT | ES_RIGHT | ES_CENTER);
    // ES_AUTOHSCROLL lets the text scroll sideways; without it typing would stop at the right edge
    // of the window.
    Params.Style |= alignments[alignment] | ES_AUTOHSCROLL;
    Params.Style &= ~(WS_BORDER | WS_DLGFRAME | WS_THICKFRAME);
    if (FEdit && FEdit->ActiveProperties()->EchoMode() == eemPassword) Params.Style |= ES_PASSWORD;
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

// Created without a caption: the text is handed to the native window's own procedure, so
// creation raises no change notification.
void TcxCustomInnerTextEdit::CreateWindowHandle(const TCreateParams& Params) {
    TCreateParams params = Params;
    const String text = Params.Caption;
    params.Caption.clear();
    TCustomEdit::CreateWindowHandle(params);
    // The text goes in after creation, past WndProc. An empty caption needs no call, as a new
    // window starts empty.
    if (HandleAllocated() && !text.empty()) CallDefaultProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TcxCustomInnerTextEdit::CreateHandle() {
    if (FEdit) FEdit->ClearSavedChildControlRegions();
    TCustomEdit::CreateHandle();
    if (!HandleAllocated() || !FEdit) return;
    TcxCustomTextEditProperties* properties = FEdit->ActiveProperties();
    if (properties->EchoMode() != eemPassword) return;
    // Zero means that no character was chosen. The platform's own mask is then kept only with
    // theming active and where the native edit does all the drawing. When PaintAlignedText draws
    // the unfocused text it falls back to '*', so the native edit is given '*' too, and the mask
    // does not change as focus comes and goes.
    Char passwordChar = properties->PasswordChar();
    if (passwordChar == 0) {
        const bool platformChar = IsThemingActive() && FEdit->AreVisualStylesUsed() &&
                                  (properties->Alignment()->Horz() == taLeftJustify || !FUseLeftAlignmentOnEditing);
        if (!platformChar) passwordChar = u'*';
    }
    if (passwordChar != 0) CallDefaultProc(EM_SETPASSWORDCHAR, passwordChar, 0);
}

// Margins belong to the window and are lost when it is recreated, so they are set again for each
// new one.
void TcxCustomInnerTextEdit::CreateWnd() {
    TCustomEdit::CreateWnd();
    UpdateMargins();
}

// ---- The value

void TcxCustomInnerTextEdit::WriteEditValue(const Variant& AValue) {
    const bool designing = ComponentState().Contains(csDesigning);
    // Null and empty variants both become the empty string, and the edit's letter case is applied
    // before any comparison with the old text.
    const String text = ApplyCharCase(VarIsNull(AValue) || VarIsEmpty(AValue) ? String() : VarToStr(AValue), CharCase());
    const String was = WindowText();
    // While a validation rewrites the letter case of a found lookup item, the highlighted
    // completion stays.
    const bool keepSelection = !designing && HandleAllocated() && FEdit && FEdit->IsEditValidating() &&
                               FEdit->HasLookupData() && FEdit->FindSelection() && AnsiSameText(text, was) && text != was;
    Integer selStart = 0, selLength = 0;
    if (keepSelection) {
        // Read before SetText, because replacing the text resets the selection. For example, a
        // found item turning "apple" into "Apple" is equal without regard to case but differs as
        // text, so the highlighted part is put back at the same place.
        selStart = SelStart();
        selLength = SelLength();
    }
    SetText(text);
    if (keepSelection) {
        SetSelStart(selStart);
        SetSelLength(selLength);
    }
    // In the designer the change is announced here by hand, and only if the text really differs.
    if (designing && text != was) Change();
}

// Pairs with StateChanged: WndProc saves before a key is handled and compares afterwards to learn
// whether the key did anything.
void TcxCustomInnerTextEdit::SaveState(TcxCustomInnerTextEditPrevState& AState) {
    AState.IsPrevTextSaved = true;
    AState.PrevText = WindowText();
    AState.PrevSelStart = HandleAllocated() ? SelStart() : 0;
    AState.PrevSelLength = HandleAllocated() ? SelLength() : 0;
}

// A moved caret or a changed selection counts as a change even when the text is the same. The text
// comparison ignores letter case, so "abc" turning into "ABC" with the same selection counts as no
// change.
bool TcxCustomInnerTextEdit::StateChanged(const TcxCustomInnerTextEditPrevState& AState) {
    if (!HandleAllocated()) return false;
    return SelStart() != AState.PrevSelStart || SelLength() != AState.PrevSelLength ||
           !AnsiSameText(WindowText(), AState.PrevText);
}

// ---- Keys

void TcxCustomInnerTextEdit::KeyDown(Word& Key, TShiftState Shift) {
    // FInternalUpdating tells WndProc that a key was consumed. It is cleared for each key and set
    // when the editor zeroes Key; the guard sets it even if the editor's handler throws. A
    // consumed key does not reach the base class either.
    FInternalUpdating = false;
    if (FEdit) {
        TScopeGuard consumed([this, &Key] {
            if (Key == 0) FInternalUpdating = true;
        });
        FEdit->KeyDown(Key, Shift);
    }
    if (Key != 0) TCustomEdit::KeyDown(Key, Shift);
}

void TcxCustomInnerTextEdit::KeyPress(Char& Key) {
    FInternalUpdating = false;
    // The VK_ constants can be compared with characters here because Tab, Enter and Escape have
    // the same value as key codes and as characters: 9, 13 and 27.
    if (Key == VK_TAB) Key = 0;
    if (FEdit && Key != 0) FEdit->KeyPress(Key);
    // Swallowed here, the key never reaches the native edit, which would beep.
    if (FEdit && (Key == VK_RETURN || Key == VK_ESCAPE) &&
        (FEdit->IsInplace() || FEdit->FIsPopupWindowJustClosed || (Key == VK_RETURN && !FEdit->BeepOnEnter()))) {
        Key = 0;
        // The flag serves for one key: the Enter or Escape that follows the closing of the popup
        // is swallowed, and the next one is judged afresh.
        FEdit->FIsPopupWindowJustClosed = false;
    }
    if (Key == 0)
        FInternalUpdating = true;
    else
        TCustomEdit::KeyPress(Key);
}

void TcxCustomInnerTextEdit::KeyUp(Word& Key, TShiftState Shift) {
    FInternalUpdating = false;
    // Tab is dropped before the editor sees it, and FInternalUpdating stays false for it, unlike
    // for a key the editor consumes.
    if (Key == VK_TAB) Key = 0;
    if (FEdit && Key != 0) {
        TScopeGuard consumed([this, &Key] {
            if (Key == 0) FInternalUpdating = true;
        });
        FEdit->KeyUp(Key, Shift);
    }
    if (Key != 0) TCustomEdit::KeyUp(Key, Shift);
}

// ---- Mouse, drag and drop

void TcxCustomInnerTextEdit::Click() {
    TCustomEdit::Click();
    if (FEdit) FEdit->Click();
}

void TcxCustomInnerTextEdit::DblClick() {
    TCustomEdit::DblClick();
    if (FEdit) FEdit->DblClick();
}

void TcxCustomInnerTextEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomEdit::MouseDown(Button, Shift, X, Y);
    if (!FEdit) return;
    // Set only while the editor handles this press, so it can tell a press on the inner edit from
    // one on its own area. The guard clears it even if the handler throws.
    FEdit->SetInnerControlMouseDown(true);
    TScopeGuard done([this] {
        if (FEdit) FEdit->SetInnerControlMouseDown(false);
    });
    // The editor expects its own coordinates, so the edit's position is added: with Left at 3, a
    // press at X 10 is reported as 13. The other mouse and drag handlers convert the same way.
    FEdit->MouseDown(Button, Shift, X + Left(), Y + Top());
}

void TcxCustomInnerTextEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TCustomEdit::MouseMove(Shift, X, Y);
    if (FEdit) FEdit->MouseMove(Shift, X + Left(), Y + Top());
}

void TcxCustomInnerTextEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomEdit::MouseUp(Button, Shift, X, Y);
    if (FEdit) FEdit->MouseUp(Button, Shift, X + Left(), Y + Top());
}

// With an editor present it alone decides whether the drop is accepted; the base class is not
// asked. DragDrop follows the same rule.
void TcxCustomInnerTextEdit::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
    if (FEdit)
        FEdit->DragOver(Source, X + Left(), Y + Top(), State, Accept);
    else
        TCustomEdit::DragOver(Source, X, Y, State, Accept);
}

void TcxCustomInnerTextEdit::DragDrop(TObject* Source, Integer X, Integer Y) {
    if (FEdit)
        FEdit->DragDrop(Source, X + Left(), Y + Top());
    else
        TCustomEdit::DragDrop(Source, X, Y);
}

// ---- Bounds and caret

void TcxCustomInnerTextEdit::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    // Calls made during construction or under LockBounds are discarded, not queued.
    if (FIsCreating || FLockBoundsCount > 0) return;
    if (!FEdit) {
        TCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
        return;
    }
    // Keeps the editor from aligning its child controls in response to this move. The guard
    // releases the lock on every way out.
    FEdit->LockAlignControls(true);
    TScopeGuard unlock([this] {
        if (FEdit) FEdit->LockAlignControls(false);
    });
    TCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// The character whose left edge is at the caret, found by halving over the characters' positions.
Integer TcxCustomInnerTextEdit::CursorPos() {
    if (!HandleAllocated()) return 0;
    const Integer length = Integer(CallDefaultProc(WM_GETTEXTLENGTH, 0, 0));
    if (length <= 0) return 0;
    TPoint caret{};
    GetCaretPos(&caret);
    // The position is read as a signed 16-bit value because characters scrolled off to the left
    // have negative coordinates; unsigned, they would appear far to the right and mislead the
    // search.
    auto xOf = [this](Integer AIndex) {
        return Integer(SHORT(LOWORD(CallDefaultProc(EM_POSFROMCHAR, WPARAM(AIndex), 0))));
    };
    // The search covers existing characters only, since the native edit gives no position past the
    // last one. With five characters 10 pixels wide and the caret at 20, middle 2 becomes high,
    // middle 1 becomes low, and the result is 2. With the caret at 50, low and high end at 3 and
    // 4, neither matches, and high + 1 gives 5, the end of the text.
    Integer low = 0, high = length - 1;
    while (high - low > 1) {
        const Integer middle = (low + high) / 2;
        if (xOf(middle) < caret.X)
            low = middle;
        else
            high = middle;
    }
    if (xOf(low) == caret.X) return low;
    if (xOf(high) != caret.X) return high + 1;
    return high;
}

// ---- Painting

// Unfocused, an edit kept left-aligned while typing shows its text with the editor's alignment.
void TcxCustomInnerTextEdit::PaintAlignedText(TMessage& Message) {
    PAINTSTRUCT ps{};
    // A device context passed in WParam belongs to the sender and is drawn on as it is. Only when
    // there is none does BeginPaint supply one, which EndPaint must then release.
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    const bool ownDC = dc == nullptr;
    if (ownDC) dc = BeginPaint(Handle(), &ps);
    TScopeGuard end([&] {
        if (ownDC) EndPaint(Handle(), &ps);
    });
    TCanvas canvas;
    canvas.SetHandle(dc);
    // Declared after the EndPaint guard and so run before it: the canvas lets go of the context
    // while it is still valid.
    TScopeGuard release([&canvas] { canvas.SetHandle(nullptr); });
    canvas.Font()->Assign(Font());
    canvas.Brush()->SetColor(Color());
    String text = WindowText();
    const bool password = FEchoMode == eemPassword || FPasswordChar != 0;
    // One mask character for each real one, so the password itself is not drawn.
    if (password) text = String(text.size(), FPasswordChar != 0 ? FPasswordChar : u'*');
    const LRESULT margins = CallDefaultProc(EM_GETMARGINS, 0, 0);
    const Integer left = LOWORD(margins), right = HIWORD(margins);
    const TRect client = ClientRect();
    const Integer clientWidth = client.Width();
    const Integer textWidth = canvas.TextWidth(text);
    // With a client width of 100, margins 0 and 1 and text 40 wide, right alignment gives 0 + 100
    // - 40 - 1 = 59, and centering gives 0 + (100 - 1 - 0 - 40) / 2 = 29. Text wider than the
    // window gives a negative x, and its beginning is cut off.
    Integer x = 0;
    if (FEdit && FEdit->ActiveProperties()->Alignment()->Horz() == taRightJustify)
        x = left + clientWidth - textWidth - right;
    else
        x = left + (clientWidth - right - left - textWidth) / 2;
    canvas.TextRect(client, x, 0, text);
    Message.Result = 0;
}

// ---- Messages

void TcxCustomInnerTextEdit::WndProc(TMessage& Message) {
    // The editor's menu handling sees a key before anything else does; a nonzero result means it
    // took the key, and processing stops there.
    if (FEdit && (Message.Msg == CN_KEYDOWN || Message.Msg == CN_SYSKEYDOWN)) {
        FEdit->InnerControlMenuHandler(Message);
        if (Message.Result != 0) return;
    }
    // A password is never dragged: whatever takes the drop could read the text it carries.
    if (FEdit && (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) &&
        FEdit->DragMode() == dmAutomatic && !FEdit->ComponentState().Contains(csDesigning) && !IsPasswordWindow()) {
        // The press ends here, so the native edit does not start selecting text with the mouse
        // while a drag may be beginning.
        FEdit->BeginDrag(false);
        return;
    }
    switch (Message.Msg) {
        case WM_GETTEXT:
            // A password answers no window that asks for its text.
            if (IsPasswordWindow()) {
                // The caller's buffer is made an empty string, provided there is one with room for
                // the terminator, so the caller does not go on to read whatever was in it before.
                if (Message.LParam && Message.WParam > 0) reinterpret_cast<Char*>(Message.LParam)[0] = 0;
                Message.Result = 0;
                return;
            }
            break;
        case WM_GETTEXTLENGTH:
        case EM_GETLINE:
            if (IsPasswordWindow()) {
                Message.Result = 0;
                return;
            }
            break;
        case WM_KEYDOWN: {
            // While the popup is open, keys meant for its list go to the list's active control,
            // and the edit does not process them. If the list has no active control, the key takes
            // the normal path.
            if (FEdit && FEdit->HasPopupOpen() && FEdit->ILookupData() &&
                FEdit->ActiveProperties()->IsKeyForLookupList(Word(Message.WParam), KeyDataToShiftState(Message.LParam))) {
                if (TWinControl* list = FEdit->ILookupData()->GetActiveControl()) {
                    Message.Result = list->Perform(Message.Msg, Message.WParam, Message.LParam);
                    return;
                }
            }
            TcxCustomInnerTextEditPrevState state;
            SaveState(state);
            FInternalUpdating = false;
            TCustomEdit::WndProc(Message);
            Word key = Word(Message.WParam);
            // The after-key event fires only for a key that nobody consumed and that moved or
            // changed nothing, such as Left with the caret already at the start.
            if (FEdit && key != 0 && !FInternalUpdating && !StateChanged(state)) {
                FEdit->FireAfterKeyDown(key, KeyDataToShiftState(Message.LParam));
                Message.WParam = key;
            }
            return;
        }
        case WM_CHAR: {
            TcxCustomInnerTextEditPrevState state;
            SaveState(state);
            // Cleared here because KeyPress sets it again when the character is consumed, and the
            // test at the end of this branch depends on it.
            FInternalUpdating = false;
            if (const UINT command = ClipboardMessageOfChar(Message.WParam)) {
                // The editor's key handling first, then the change as the native edit makes it.
                // Ctrl+Z changes the text, which a read-only edit keeps, as the native edit's own
                // Ctrl+Z does; the undo message itself would undo on the screen regardless.
                TMessage keyMessage = Message;
                if (!DoKeyPress(keyMessage) && !(command == WM_UNDO && ReadOnly())) Perform(command, 0, 0);
            } else {
                TCustomEdit::WndProc(Message);
            }
            if (!FEdit) return;
            FEdit->FLookupDataTextChangedLocked = false;
            // Once a typed character has changed the text or selection, what is highlighted no
            // longer counts as a found lookup item.
            if (!FInternalUpdating && StateChanged(state)) FEdit->SetFindSelection(false);
            return;
        }
        case WM_GETDLGCODE: {
            TCustomEdit::WndProc(Message);
            Message.Result |= DLGC_WANTCHARS;
            if (!FEdit) return;
            // An in-place editor takes Tab for itself, but with Ctrl held the key is left to the
            // dialog's own navigation.
            if (FEdit->IsInplace() && !(GetKeyState(VK_CONTROL) & 0x8000)) Message.Result |= DLGC_WANTTAB;
            if (FEdit->IsInplace() || FEdit->HasPopupOpen()) Message.Result |= DLGC_WANTALLKEYS;
            return;
        }
        case WM_IME_COMPOSITION:
            // Composed text changes the text only when the editor allows editing.
            if (FEdit && !FEdit->DoEditing()) return;
            break;
        case EM_REPLACESEL:
            // The editor is asked only while it has focus; a replacement made from code on an
            // unfocused editor goes through without the question.
            if (FEdit && FEdit->Focused() && !FEdit->DoEditing()) return;
            break;
        case WM_CLEAR:
            // Clearing goes through the editor as a user action and does not reach the native
            // edit's own handling. A read-only edit ignores it.
            if (FEdit && !ReadOnly()) FEdit->AsUserAction(true, [this] { FEdit->ClearSelection(); });
            return;
        case WM_UNDO:
            TCustomEdit::WndProc(Message);
            // Called after the native edit has undone its change, so the editor works from the
            // restored text.
            if (FEdit) FEdit->HandleInnerEditUndo();
            return;
        case EM_SETSEL:
            // The selection is applied first, so the handler reads the new one.
            TCustomEdit::WndProc(Message);
            if (FOnSelChange) FOnSelChange(this);
            return;
        // Reporting the background as erased leaves the drawing to WM_PAINT and avoids a flash of
        // empty background in between.
        case WM_ERASEBKGND: Message.Result = 1; return;
        case WM_NCPAINT: Message.Result = 0; return;
        case WM_PAINT:
            // Once focused, the edit paints itself left-aligned as the native window does; the
            // aligned drawing is only for the time in between.
            if (FEdit && FUseLeftAlignmentOnEditing && FEdit->ActiveProperties()->Alignment()->Horz() != taLeftJustify &&
                !Focused()) {
                PaintAlignedText(Message);
                return;
            }
            break;
        case WM_SETFOCUS:
            TCustomEdit::WndProc(Message);
            if (HandleAllocated()) ::SetImeMode(Handle(), FImeMode);
            // WParam holds the window that lost focus. When that is the editor itself, focus has
            // only moved inwards and the editor's focus state has not changed, so no notification
            // is sent.
            if (FEdit && !FEdit->IsLoading() &&
                (!FEdit->HandleAllocated() || HWND(Message.WParam) != FEdit->Handle()))
                FEdit->FocusChanged();
            return;
        case WM_KILLFOCUS:
            TCustomEdit::WndProc(Message);
            if (HandleAllocated()) ResetImeMode(Handle());
            if (FEdit && !FEdit->IsLoading()) FEdit->FocusChanged();
            return;
        case WM_SIZE:
        case WM_SETFONT:
            TCustomEdit::WndProc(Message);
            // Set again after the base class has handled the new size or font, so the margins hold
            // whatever that handling did to them.
            UpdateMargins();
            return;
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE: {
            TCustomEdit::WndProc(Message);
            auto* control = reinterpret_cast<TControl*>(Message.LParam);
            // A null LParam means that the mouse entered or left this control itself rather than
            // one of its children.
            if (!control) control = this;
            if (Message.Msg == CM_MOUSEENTER)
                HandleMouseEnterControl(control);
            else
                HandleMouseLeaveControl(control);
            return;
        }
        default: break;
    }
    // The native edit selects with the mouse itself (in the control base); the control's own
    // mouse steps follow.
    TCustomEdit::WndProc(Message);
}

void TcxCustomInnerTextEdit::DefaultHandler(TMessage& Message) {
    // The editor gets the last word before the default handling; when it returns true the message
    // is finished.
    if (FEdit && FEdit->InnerControlDefaultHandler(Message)) return;
    TCustomEdit::DefaultHandler(Message);
}
