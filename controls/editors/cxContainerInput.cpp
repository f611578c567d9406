// The container's input: window procedure, keys passed to the inner control, Tab, focus,
// mouse and hot tracking, and the font and colour messages that keep the normal style and
// the control in step.

#include "controls/editors/cxContainer.h"

#include "platform/ui/Forms.h"
#include "platform/win/Windows.h"
#include "platform/rtl/Updating.h"

#include <algorithm>

// ---- Shared window routines

bool ControlHasWindow(TWinControl* AControl, HWND AWnd, bool AWithChildren) {
    // A control without a window gives false, even for a null AWnd. With AWithChildren set,
    // WindowLeadsTo decides about windows other than the control's own.
    if (!AControl || !AControl->HandleAllocated()) return false;
    return AWnd == AControl->Handle() || (AWithChildren && WindowLeadsTo(AControl->Handle(), AWnd));
}

void InvalidateControlRect(TWinControl* AControl, const TRect& R, bool AErase) {
    if (AControl && AControl->HandleAllocated()) ::InvalidateRect(AControl->Handle(), &R, AErase);
}

// ---- Window procedure

namespace {

// System key messages such as WM_SYSKEYDOWN are not listed, so they stay with the container.
bool IsContainerKeyMessage(UINT AMessage) {
    switch (AMessage) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case CN_KEYDOWN:
        case CN_KEYUP:
        case CN_CHAR: return true;
        default: return false;
    }
}

}  // namespace

void TcxContainer::WndProc(TMessage& Message) { HandleWndProc(Message); }

void TcxContainer::HandleWndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_SETFOCUS:
            // Focus reaching a hidden container is dropped here, before TcxControl or the inner
            // control can react to it.
            if (!Visible()) return;
            break;
        case WM_NCCALCSIZE:
            // While refreshing is locked the proposed rectangle is left as it came. Result 0 with
            // no change makes the whole window client area until the next calculation.
            if (FRefreshLockCount > 0) {
                Message.Result = 0;
                return;
            }
            break;
        default:
            if (IsContainerKeyMessage(Message.Msg) && ForwardKeyToInnerControl(Message)) return;
            break;
    }
    TcxControl::WndProc(Message);
}

// The inner control handles the key at once and its result goes back to the sender. The inner list
// box then calls the container's KeyDown, KeyPress and KeyUp as plain methods, not as messages, so
// the key does not circle back into this procedure.
bool TcxContainer::ForwardKeyToInnerControl(TMessage& Message) {
    if (!FInnerControl) return false;
    Message.Result = FInnerControl->Perform(Message.Msg, Message.WParam, Message.LParam);
    return true;
}

void TcxContainer::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_CONTAINERREFRESH: ShortRefreshContainer(false); return;
        case CM_CONTAINERSCROLLBARS: SetScrollBarsParameters(false); return;
        default: TcxControl::Dispatch(Message);
    }
}

bool TcxContainer::InnerControlDefaultHandler(TMessage& Message) {
    // False lets the inner control go on with its own default handling.
    if (!HasInnerControlHandle() || IsDestroying()) return false;
    return DoInnerControlDefaultHandler(Message);
}

void TcxContainer::InnerControlMenuHandler(TMessage& Message) {
    if (Message.Msg != CN_KEYDOWN && Message.Msg != CN_SYSKEYDOWN) return;
    // Result 1 is the signal the inner list box's WndProc looks for to stop handling the key;
    // otherwise Result stays as the caller set it.
    if (IsShortCutKey(Message)) Message.Result = 1;
}

// ---- Keys

void TcxContainer::KeyDown(Word& Key, TShiftState Shift) {
    TcxControl::KeyDown(Key, Shift);
    // The inherited handler runs first and may change Key. Only Tab and Shift+Tab go on from here.
    if (Key != VK_TAB || !Focused() || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt) || !HandlesTabKey()) return;
    // Cleared before the focus moves, so the inner list box, which tests Key after this call, does
    // not handle the same Tab.
    Key = 0;
    if (TCustomForm* form = GetParentForm()) {
        form->SelectNext(form->ActiveControl(), !Shift.Contains(ssShift), true);
        // With no other stop on the form the selection can come back to the container's own
        // window; the focus then goes on to the inner control.
        if (HandleAllocated() && GetFocus() == Handle() && FInnerControl) FocusInnerControl();
    }
}

// ---- Focus

bool TcxContainer::Focused() {
    // The container counts as focused when either its own window or the inner control's window has
    // the focus.
    if (IsDesigning() || ControlState().Contains(csDestroyingHandle)) return false;
    if (!HandleAllocated()) return false;
    HWND focus = GetFocus();
    return focus == Handle() || (HasInnerControlHandle() && focus == FInnerControl->Handle());
}

void TcxContainer::GetTabOrderList(std::vector<TWinControl*>& List) {
    if (IgnoresInnerControl()) {
        TcxControl::GetTabOrderList(List);
        return;
    }
    TCustomForm* form = GetParentForm();
    // Only needed while the inner control is the form's active control: it then stands in the list
    // for the container, so a search for the next stop can start from it.
    if (!FInnerControl || !form || form->ActiveControl() != FInnerControl || !CanFocus()) return;
    auto self = std::find(List.begin(), List.end(), static_cast<TWinControl*>(this));
    // Taking over the container's slot keeps its place in the order and avoids two stops for one
    // editor.
    if (self != List.end())
        *self = FInnerControl;
    else
        List.push_back(FInnerControl);
}

TDragImageList* TcxContainer::GetDragImages() {
    if (InnerControl()) return InnerControl()->GetDragImages();
    return inherited::GetDragImages();
}

void TcxContainer::WriteDragKind(TDragKind Value) {
    SetDragKind(Value);
    if (InnerControl()) InnerControl()->SetDragKind(Value);
}

void TcxContainer::SetFocus() {
    if (IsDesigning() || IsAlreadyFocused()) return;
    TcxControl::SetFocus();
    // The inherited call may already have moved the focus on. Only if it rests on the container's
    // own window is it handed over, and the form told that the inner control is active, which
    // GetTabOrderList relies on.
    if (HasInnerControlHandle() && GetFocus() == Handle()) {
        FocusInnerControl();
        if (TCustomForm* form = GetParentForm()) form->FocusControl(FInnerControl);
    }
}

void TcxContainer::FocusInnerControl() {
    if (FInnerControl && FInnerControl->CanFocus()) FInnerControl->SetFocus();
}

bool TcxContainer::CanFocusOnClick() {
    const bool innerFocused = HasInnerControlHandle() && GetFocus() == FInnerControl->Handle();
    // A press passed on by the inner list box arrives with FInnerControlMouseDown set; the
    // container must not pull the focus to itself then.
    return TcxControl::CanFocusOnClick() && !innerFocused && !FInnerControlMouseDown;
}

void TcxContainer::WMSetFocus(TMessage& Message) {
    if (HasInnerControlHandle() && HandleAllocated() && !IsDestroying()) {
        // WParam is the window losing the focus. Coming from the inner control, the focus never
        // left the editor, so this is not treated as entering it.
        if (reinterpret_cast<HWND>(Message.WParam) == FInnerControl->Handle()) return;
        TcxControl::WMSetFocus(Message);
        if (FInnerControl->CanFocus()) FocusInnerControl();
        return;
    }
    TcxControl::WMSetFocus(Message);
}

void TcxContainer::WMKillFocus(TMessage& Message) {
    // Here WParam is the window gaining the focus: a move to the inner control is not a loss for
    // the editor.
    if (HasInnerControlHandle() && reinterpret_cast<HWND>(Message.WParam) == FInnerControl->Handle()) return;
    TcxControl::WMKillFocus(Message);
}

void TcxContainer::FocusChanged() {
    TcxControl::FocusChanged();
    ShortRefreshContainer(false);
}

void TcxContainer::WMWindowPosChanged(TMessage& Message) {
    TcxControl::WMWindowPosChanged(Message);
    ShortRefreshContainer(false);
}

void TcxContainer::CMEnabledChanged(TMessage& Message) {
    TcxControl::CMEnabledChanged(Message);
    // The inner list box gives its scroll bars its own parent, so they can be direct children here
    // and need the enabled state set one by one.
    for (Integer i = 0; i < ControlCount(); ++i)
        if (auto* scrollBar = dynamic_cast<TcxScrollBar*>(Controls(i))) scrollBar->SetEnabled(Enabled());
    ShortRefreshContainer(false);
}

void TcxContainer::WMSetCursor(TMessage& Message) {
    if (FInnerControl && reinterpret_cast<HWND>(Message.WParam) == Handle() && LOWORD(Message.LParam) == HTCLIENT) {
        const TPoint P = ScreenToClient(SafeGetCursorPos());
        // Inside the window's client area but outside the ClientRect of the view info, for
        // instance over a drawn border, the arrow is shown instead of the control's cursor. Result
        // 1 ends the cursor handling.
        if (!PtInRect(&FViewInfo->ClientRect, P)) {
            ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
            Message.Result = 1;
            return;
        }
    }
    TcxControl::WMSetCursor(Message);
}

// ---- Mouse

TcxMouseButton cxMouseButtonOf(TMouseButton AButton) {
    switch (AButton) {
        case mbLeft: return cxmbLeft;
        case mbRight: return cxmbRight;
        case mbMiddle: return cxmbMiddle;
    }
    return cxmbNone;
}

void TcxContainer::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TcxControl::MouseDown(Button, Shift, X, Y);
    // A press changes the look only while the mouse is tracked, which MouseMove and DoMouseEnter
    // start and DoMouseLeave ends.
    if (IsMouseTracking(this)) RefreshContainer({X, Y}, cxMouseButtonOf(Button), true, Shift);
}

void TcxContainer::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TcxControl::MouseUp(Button, Shift, X, Y);
    RefreshContainer({X, Y}, cxMouseButtonOf(Button), true, Shift);
}

void TcxContainer::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TcxControl::MouseMove(Shift, X, Y);
    RefreshContainer({X, Y}, cxmbNone, true, Shift);
    BeginMouseTracking(this, FViewInfo->Bounds, this);
}

void TcxContainer::DoMouseEnter(TControl* AControl) {
    TcxControl::DoMouseEnter(AControl);
    ShortRefreshContainer(true);
    BeginMouseTracking(this, FViewInfo->Bounds, this);
}

void TcxContainer::DoMouseLeave(TControl* AControl) {
    TcxControl::DoMouseLeave(AControl);
    ShortRefreshContainer(true);
    EndMouseTracking(this);
}

// ---- Font, colour and cursor

void TcxContainer::CursorChanged() {
    TcxControl::CursorChanged();
    if (FInnerControl) FInnerControl->SetCursor(Cursor());
}

void TcxContainer::CMColorChanged(TMessage& Message) {
    // During creation the style is not written, so a colour set then does not become an assigned
    // style value.
    if (FIsCreating) {
        TcxControl::CMColorChanged(Message);
        return;
    }
    // A change made under FInternalSetting only needs redrawing. Writing it back to the style
    // would let style and control answer each other without end.
    if (FInternalSetting)
        ShortRefreshContainer(false);
    else
        FStyles->Style()->SetColor(Color());
    TcxControl::CMColorChanged(Message);
}

void TcxContainer::CMFontChanged(TMessage& Message) {
    if (FIsCreating) {
        TcxControl::CMFontChanged(Message);
        return;
    }
    // The style is left alone here too, but a new font can change sizes, so the inner control and
    // the scroll bars are laid out again before the redraw.
    if (FInternalSetting) {
        TcxControl::CMFontChanged(Message);
        AlignInnerControl();
        SetScrollBarsParameters(false);
        ShortRefreshContainer(false);
        return;
    }
    TcxContainerStyle* normal = FStyles->Style();
    // Read before SetFont, which marks the font as assigned.
    const bool wasAssigned = normal->HasOwnAssignedValue(svFont);
    // One change for the style: a font taken from the parent must not look assigned while
    // the style applies it, or the control would stop following its parent's font.
    WhileUpdating(normal, [this, normal, wasAssigned] {
        normal->SetFont(Font());
        if (!wasAssigned) normal->ExcludeOwnAssignedValue(svFont);
    });
    TcxControl::CMFontChanged(Message);
}

void TcxContainer::CMParentColorChanged(TMessage& Message) {
    TcxContainerStyle* normal = FStyles->Style();
    const bool wasAssigned = normal->HasOwnAssignedValue(svColor);
    TcxControl::CMParentColorChanged(Message);
    // The inherited call can end in CMColorChanged, which writes the colour to the style and marks
    // it assigned. The mark is taken off if it was not there before or if the control follows its
    // parent.
    if (!wasAssigned || ParentColor()) normal->ExcludeOwnAssignedValue(svColor);
    // Applied only on a real difference, such as a style that keeps its own colour while the
    // control took the parent's.
    if (normal->Color() != Color()) ApplyContainerStyle(normal);
    if (ParentBackground() && !ParentColor()) Invalidate();
}

void TcxContainer::CMParentFontChanged(TMessage& Message) {
    TcxContainerStyle* normal = FStyles->Style();
    const bool wasAssigned = normal->HasOwnAssignedValue(svFont);
    TcxControl::CMParentFontChanged(Message);
    if (!ParentFont()) normal->RefreshFont();
    // A font assigned before the message stays assigned only if the control does not follow its
    // parent's font.
    if (!wasAssigned || ParentFont()) normal->ExcludeOwnAssignedValue(svFont);
}
