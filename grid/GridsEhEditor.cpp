// The in-place editor and the grid's side of its life: when it is made, loaded, placed, its
// text stored back and hidden.

#include "grid/GridsEh.h"

#include "platform/ui/Forms.h"
#include "platform/win/Edit.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/Windows.h"

namespace {

// Control characters that are no edit of the text: they pass even when the text may not
// be changed (Backspace 8, Ctrl+V 22 and Ctrl+X 24 are edits; 9, 13 and 27 never get here).
bool IsHarmlessControlChar(Char Key) {
    return (Key <= 7) || (Key >= 10 && Key <= 12) || (Key >= 14 && Key <= 21) || Key == 23 || Key == 25 ||
           Key == 26 || (Key >= 28 && Key <= 31);
}

}  // namespace

// ---- The editor

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
    // Tab order passes the editor by: the grid is the form's control, and the editor gets the
    // keyboard through it.
    SetTabStop(false);
    SetBorderStyle(bsNone);
    SetDoubleBuffered(false);
}

void TInplaceEdit::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    // EM_SETRECTNP, which AdjustTextRect sends, works only on a multiline edit control. Such a
    // control also sends no EN_CHANGE when its text is set with WM_SETTEXT.
    Params.Style |= ES_MULTILINE;
}

bool TInplaceEdit::EditCanModify() { return FGrid && FGrid->EditorCanModify(); }

// Both ends lie beyond the text, so the control cuts them back to its length: nothing stays
// selected and the caret stands after the last character.
void TInplaceEdit::Deselect() { SendMessage(Handle(), EM_SETSEL, 0x7FFFFFFF, static_cast<LPARAM>(-1)); }

bool TInplaceEdit::Visible() { return HandleAllocated() && IsWindowVisible(Handle()); }

void TInplaceEdit::SetFocus() {
    if (Visible()) ::SetFocus(Handle());
}

void TInplaceEdit::Invalidate() {
    if (!HandleAllocated()) return;
    InvalidateRect(Handle(), nullptr, TRUE);
    // The grid's area under the editor is marked too, so that the cell is repainted when the
    // window moves away. The count of 2 makes MapWindowPoints convert both corners of the
    // rectangle.
    if (!FGrid || !FGrid->HandleAllocated()) return;
    TRect cur;
    GetWindowRect(Handle(), &cur);
    MapWindowPoints(nullptr, FGrid->Handle(), reinterpret_cast<TPoint*>(&cur), 2);
    InvalidateRect(FGrid->Handle(), &cur, FALSE);
}

void TInplaceEdit::Hide() {
    if (!HandleAllocated() || !IsWindowVisible(Handle())) return;
    // Marked before hiding, because SWP_NOREDRAW keeps SetWindowPos from repainting what it
    // uncovers.
    Invalidate();
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (Focused() && FGrid && FGrid->HandleAllocated()) ::SetFocus(FGrid->Handle());
}

void TInplaceEdit::Move(const TRect& Loc) { PlaceEditor(Loc, true); }
void TInplaceEdit::UpdateLoc(const TRect& Loc) { PlaceEditor(Loc, false); }

bool TInplaceEdit::PosEqual(const TRect& Rect) {
    if (!HandleAllocated() || !FGrid || !FGrid->HandleAllocated()) return false;
    TRect cur;
    GetWindowRect(Handle(), &cur);
    MapWindowPoints(nullptr, FGrid->Handle(), reinterpret_cast<TPoint*>(&cur), 2);
    return cur == Rect;
}

void TInplaceEdit::PlaceEditor(const TRect& Loc, bool Redraw) {
    // An empty rectangle means there is nothing to place the editor on, so it is hidden and no
    // handle is made for it.
    if (Loc.Right <= Loc.Left || Loc.Bottom <= Loc.Top) {
        Hide();
        return;
    }
    CreateHandle();
    // This must be read before SetWindowPos shows the window. The first Invalidate marks the old
    // place, the second one the new place, which an UpdateLoc of a visible editor leaves out.
    Redraw = Redraw || !IsWindowVisible(Handle());
    Invalidate();
    SetWindowPos(Handle(), nullptr, Loc.Left, Loc.Top, Loc.Width(), Loc.Height(),
                 SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOACTIVATE);
    AdjustTextRect();
    if (Redraw) Invalidate();
    // The editor takes the keyboard only from the grid itself, so placing it does not pull the
    // focus out of another control.
    if (FGrid && FGrid->Focused()) ::SetFocus(Handle());
}

void TInplaceEdit::AdjustTextRect() {
    // Leaves 2 pixels free at the left, top and right: an editor 100 wide and 20 high gets the
    // text rectangle {2, 2, 98, 20}.
    TRect r{2, 2, Width() - 2, Height()};
    SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
}

void TInplaceEdit::LoadCellContents() {
    // The text is emptied first so that the old cell's text never meets the new cell's mask.
    SetText(String());
    SetEditMask(FGrid->GetCellEditMask(FGrid->Col(), FGrid->Row()));
    SetText(FGrid->GetCellEditText(FGrid->Col(), FGrid->Row()));
    SetMaxLength(FGrid->GetCellEditLimit());
}

// With 5 characters, a caret at 5 is the right edge and one at 0 the left edge; a selection from 0
// to 5 counts as both, and so does an empty text.
bool TInplaceEdit::CaretAtEdge(bool RightEdge) {
    DWORD start = 0, end = 0;
    SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const DWORD length = static_cast<DWORD>(GetWindowTextLength(Handle()));
    if (start == 0 && end == length) return true;  // all selected
    return start == end && start == (RightEdge ? length : 0);
}

void TInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
    auto sendToGrid = [&] {
        FGrid->KeyDown(Key, Shift);
        Key = 0;
    };
    // Only an always-shown editor gives the horizontal keys up to the grid, and then just with
    // Ctrl or at the text's edge; otherwise they stay in the text.
    const bool alwaysShow = FGrid->Options().Contains(goAlwaysShowEditor);
    switch (Key) {
    case VK_TAB:
        if (!Shift.Contains(ssAlt)) sendToGrid();
        break;
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: sendToGrid(); break;
    case VK_END:
    case VK_RIGHT:
        if (alwaysShow && (Shift.Contains(ssCtrl) || CaretAtEdge(true))) sendToGrid();
        break;
    case VK_HOME:
    case VK_LEFT:
        if (alwaysShow && (Shift.Contains(ssCtrl) || CaretAtEdge(false))) sendToGrid();
        break;
    // Plain Insert belongs to the grid. Shift+Insert pastes, so it is swallowed where the cell may
    // not be changed.
    case VK_INSERT:
        if (Shift.Empty())
            sendToGrid();
        else if (Shift == TShiftState{ssShift} && !FGrid->EditorCanModify())
            Key = 0;
        break;
    case VK_DELETE:
        if (Shift.Contains(ssCtrl))
            sendToGrid();
        else if (!FGrid->EditorCanModify())
            Key = 0;
        break;
    case VK_F2:
        // The handler sees F2 first and may change it. The return below keeps the common call at
        // the end from running the handler twice for one F2.
        if (FGrid->OnKeyDown()) FGrid->OnKeyDown()(FGrid, Key, Shift);
        if (Key == VK_F2) {
            Deselect();
            return;
        }
        break;
    default:
        if (FGrid->EditorForwardsKey(Key, Shift)) sendToGrid();
        break;
    }
    if (Key == 0) return;
    if (FGrid->OnKeyDown()) FGrid->OnKeyDown()(FGrid, Key, Shift);
    if (Key != 0) inherited::KeyDown(Key, Shift);
}

void TInplaceEdit::KeyPress(Char& Key) {
    // The base grid's KeyPress answers Enter by hiding the editor and zeroes the key unless
    // goAlwaysShowEditor is set, so the VK_RETURN case below serves the always-shown editor.
    FGrid->KeyPress(Key);
    if (Key >= u' ' && !FGrid->EditorAcceptsKey(Key)) {
        Key = 0;
        MessageBeep(0);
    }
    switch (Key) {
    case VK_RETURN: {
        // Enter toggles between the whole text selected and the caret at its end.
        DWORD start = 0, end = 0;
        SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        if (start == 0 && end == static_cast<DWORD>(GetWindowTextLength(Handle())))
            Deselect();
        else
            SelectAll();
        Key = 0;
        break;
    }
    case VK_TAB:
    case VK_ESCAPE: Key = 0; break;
    default:
        if (Key != 0 && !IsHarmlessControlChar(Key) && !FGrid->EditorCanModify()) Key = 0;
        break;
    }
    if (Key != 0) inherited::KeyPress(Key);
}

void TInplaceEdit::KeyUp(Word& Key, TShiftState Shift) { FGrid->KeyUp(Key, Shift); }

bool TInplaceEdit::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    return FGrid->DoMouseWheel(Shift, WheelDelta, MousePos);
}

void TInplaceEdit::DblClick() { FGrid->DblClick(); }

void TInplaceEdit::CMExit(TMessage& Message) {
    // Focus going back to the grid does not leave the cell, so the exit handling of
    // TCustomMaskEdit is skipped.
    if (FGrid && FGrid->HandleAllocated() && GetFocus() == FGrid->Handle()) return TWinControl::CMExit(Message);
    inherited::CMExit(Message);
}

void TInplaceEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SETFOCUS: {
        // The grid stays the form's focused control while its editor has the keyboard.
        TCustomForm* form = ::GetParentForm(this);
        if (form && !form->SetFocusedControl(FGrid)) return;
        DefaultHandler(Message);
        return;
    }
    case WM_LBUTTONDOWN: {
        // The stamp set by the grid's MouseDown serves one press only. Stamped at 1000, a press
        // here at 1300 becomes a double click if the double-click time is 500.
        const Integer stamp = FClickTime;
        FClickTime = 0;
        if (stamp != 0 && static_cast<UINT>(GetMessageTime() - stamp) < GetDoubleClickTime()) Message.Msg = WM_LBUTTONDBLCLK;
        inherited::Dispatch(Message);
        return;
    }
    case WM_GETDLGCODE:
        inherited::Dispatch(Message);
        if (FGrid->Options().Contains(goTabs)) Message.Result |= DLGC_WANTTAB;
        return;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
        // These messages can come without a key, from a menu for instance, so the checks in
        // KeyDown and KeyPress do not cover them.
        if (EditCanModify()) inherited::Dispatch(Message);
        return;
    case CM_SHOWINGCHANGED: return;  // only the grid's placing shows and hides the window
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    default: inherited::Dispatch(Message); return;
    }
}

// ---- The grid's side

TInplaceEdit* TCustomGridEh::CreateEditor() { return new TInplaceEdit(this); }

void TCustomGridEh::ShowEditor() {
    // The flag records the wish to edit and may be set while no window shows; UpdateEditor decides
    // by EditorShouldShow.
    FEditorMode = true;
    UpdateEditor();
}

void TCustomGridEh::HideEditor() {
    FEditorMode = false;
    HideEditorWindow();
}

void TCustomGridEh::WriteEditorMode(bool Value) {
    if (Value) {
        ShowEditor();
        if (FInplaceEdit) FInplaceEdit->Deselect();
    } else {
        HideEditor();
    }
}

void TCustomGridEh::OpenEditorWithChar(Char Ch) {
    ShowEditor();
    // Posted: it must arrive after the editor is shown and loaded.
    if (FInplaceEdit && FInplaceEdit->Visible()) PostMessage(FInplaceEdit->Handle(), WM_CHAR, static_cast<WPARAM>(Ch), 0);
}

void TCustomGridEh::InvalidateEditor() {
    // With no cell noted, UpdateEditor finds a mismatch and loads the current cell again, while
    // the HideEditorWindow it calls stores nothing: the cell's text wins over the editor's.
    FInplaceCol = -1;
    FInplaceRow = -1;
    UpdateEditor();
}

void TCustomGridEh::StoreEditorText() {
    if (FInplaceEdit && FInplaceCol >= 0 && FInplaceRow >= 0)
        SetCellEditText(FInplaceCol, FInplaceRow, FInplaceEdit->Text());
}

void TCustomGridEh::HideEditorWindow() {
    // The text must be stored before the cell is forgotten, since StoreEditorText does nothing at
    // -1. FEditorMode stays set, so a later UpdateEditor can bring the window back.
    if (FInplaceEdit) StoreEditorText();
    FInplaceCol = -1;
    FInplaceRow = -1;
    if (FInplaceEdit) FInplaceEdit->Hide();
}

void TCustomGridEh::UpdateEditor() {
    if (!EditorShouldShow()) return;
    auto load = [this] {
        FInplaceCol = FCurrent.X;
        FInplaceRow = FCurrent.Y;
        FInplaceEdit->LoadCellContents();
        // A limit of -1 from GetCellEditLimit marks a cell whose text may not be changed.
        FCanEditModify = FInplaceEdit->MaxLength() != -1;
        FInplaceEdit->SelectAll();
    };
    if (!FInplaceEdit) {
        FInplaceEdit = CreateEditor();
        FInplaceEdit->SetGrid(this);
        FInplaceEdit->SetParent(this);
        load();
    } else if (FInplaceCol != FCurrent.X || FInplaceRow != FCurrent.Y) {
        // Writes the editor's text to the cell it came from before load() replaces both the text
        // and the noted cell.
        HideEditorWindow();
        load();
    }
    // Asked again because storing and loading run the cell hooks, which can change the answer.
    if (EditorShouldShow()) FInplaceEdit->Move(CalcCellRect(FCurrent.X, FCurrent.Y));
}

void TCustomGridEh::UpdateInplaceEditLoc() {
    if (FEditorMode && FInplaceEdit) FInplaceEdit->UpdateLoc(CalcCellRect(FCurrent.X, FCurrent.Y));
}

bool TCustomGridEh::EditorShouldShow() {
    // With goAlwaysShowEditor the editor shows even without the focus; otherwise the focus must be
    // in the grid or its editor.
    return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && FEditorMode && !Designing() &&
           HandleAllocated() && (FOptions.Contains(goAlwaysShowEditor) || HasFocusWithin());
}
