// The inner list box of containers: input handed to the container, type-ahead, and the
// library scroll bars laid over the list box's system bars with the size grip between them.

#include "controls/editors/cxContainer.h"

#include "platform/win/DrawControls.h"
#include "platform/win/Focus.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"
#include "platform/win/Windows.h"

#include <algorithm>

namespace {

constexpr LRESULT innerListBoxWantsChars = 0x80;
constexpr LRESULT innerListBoxWantsArrows = 0x2;
// Either bit is enough for PlaceLibraryScrollBar to treat the system bar as hidden.
constexpr DWORD innerListBoxHiddenBarStates = STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;

// After these messages the system bars may have a new range, position or place, and the library
// bars must be read from them again. A message missing here would leave the library bars stale.
// WM_NCCALCSIZE and WM_SETREDRAW do the same in their own cases of WndProc.
bool PlacesInnerListBoxScrollBarsAfter(UINT AMessage) {
    switch (AMessage) {
        case WM_WINDOWPOSCHANGED:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_MOUSEWHEEL:
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
        case LB_DELETESTRING:
        case LB_RESETCONTENT:
        case LB_SETCURSEL:
        case LB_SETHORIZONTALEXTENT:
        case LB_SETTOPINDEX:
        case LB_SETCARETINDEX:
        case CM_WININICHANGE: return true;
        default: return false;
    }
}

}  // namespace

TcxCustomInnerListBox::TcxCustomInnerListBox(TComponent* AOwner) : TListBox(AOwner) {
    FCanvas = std::make_unique<TcxCanvas>(Canvas());
    FHScrollBar = CreateLibraryScrollBar(sbHorizontal);
    FVScrollBar = CreateLibraryScrollBar(sbVertical);
    FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
    FLookAndFeel->SetOnChanged([this](TcxLookAndFeel*, TcxLookAndFeelValues) { HandleLookAndFeelChanged(); });
    // Both bars take their look from the list's own look and feel, so one change there reaches the
    // list and its bars.
    FHScrollBar->LookAndFeel()->SetMasterLookAndFeel(FLookAndFeel.get());
    FVScrollBar->LookAndFeel()->SetMasterLookAndFeel(FLookAndFeel.get());
    SetBorderStyle(bsNone);
    TControlStyle style = ControlStyle();
    style.Exclude(csOpaque);
    style.Include(csDoubleClicks);
    SetControlStyle(style);
    SetParentColor(false);
    SetParentFont(true);
}

TcxCustomInnerListBox::~TcxCustomInnerListBox() {
    // The bars may sit in the container, which outlives neither them nor this list.
    delete FHScrollBar;
    delete FVScrollBar;
    // Released after the bars, whose look and feel has this one as master.
    FLookAndFeel.reset();
    FCanvas.reset();
}

TcxScrollBar* TcxCustomInnerListBox::CreateLibraryScrollBar(TScrollBarKind AKind) {
    auto* bar = new TcxScrollBar(this);
    // Asks for a Notification call when the bar is destroyed, even by another parent or owner.
    bar->FreeNotification(this);
    bar->SetKind(AKind);
    bar->SetSmallChange(1);
    // Stays hidden until PlaceLibraryScrollBar finds a visible system bar to cover.
    bar->SetVisible(false);
    if (AKind == sbHorizontal)
        bar->SetOnScroll([this](TObject* S, WORD C, Integer& P) { HScrollBarScroll(S, C, P); });
    else
        bar->SetOnScroll([this](TObject* S, WORD C, Integer& P) { VScrollBarScroll(S, C, P); });
    return bar;
}

void TcxCustomInnerListBox::Notification(TComponent* AComponent, TOperation Operation) {
    TListBox::Notification(AComponent, Operation);
    // A destroyed bar leaves a null pointer behind, which is why the methods below test the bars
    // before using them.
    if (Operation != opRemove) return;
    if (AComponent == FHScrollBar) FHScrollBar = nullptr;
    if (AComponent == FVScrollBar) FVScrollBar = nullptr;
}

void TcxCustomInnerListBox::HandleLookAndFeelChanged() {
    if (HandleAllocated()) Invalidate();
}

void TcxCustomInnerListBox::DefaultHandler(TMessage& Message) {
    // The container may take the message first; on false the list box handles it as usual.
    if (FContainer && FContainer->InnerControlDefaultHandler(Message)) return;
    TListBox::DefaultHandler(Message);
}

bool TcxCustomInnerListBox::ItemVisible(Integer Index) {
    const TRect item = ItemRect(Index);
    const TRect area{0, 0, Width(), Height()};
    // Right and bottom edges lie just outside a rectangle, hence the - 1: an item with Top -16 and
    // Bottom 0 has its lowest row at -1 and is not visible.
    const TPoint corners[] = {
        {item.Left, item.Top}, {item.Right - 1, item.Top}, {item.Left, item.Bottom - 1}, {item.Right - 1, item.Bottom - 1}};
    return std::any_of(std::begin(corners), std::end(corners), [&](const TPoint& P) { return PtInRect(&area, P); });
}

// ---- Input handed to the container

void TcxCustomInnerListBox::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
    if (!FContainer) {
        inherited::DragOver(Source, X, Y, State, Accept);
        return;
    }
    // The point goes from the list's coordinates to its parent's: with the list at Left 3, Top 2,
    // the point (10, 5) arrives as (13, 7).
    FContainer->DragOver(Source, X + Left(), Y + Top(), State, Accept);
}

void TcxCustomInnerListBox::DragDrop(TObject* Source, Integer X, Integer Y) {
    if (!FContainer) {
        inherited::DragDrop(Source, X, Y);
        return;
    }
    FContainer->DragDrop(Source, X + Left(), Y + Top());
}

void TcxCustomInnerListBox::Click() {
    TListBox::Click();
    // Selecting an item can scroll the list, so the bar follows the new top item before the
    // container hears of the click.
    if (FVScrollBar) FVScrollBar->SetPosition(TopIndex());
    if (FContainer) FContainer->Click();
}

void TcxCustomInnerListBox::DblClick() {
    TListBox::DblClick();
    if (FContainer) FContainer->DblClick();
}

void TcxCustomInnerListBox::KeyDown(Word& Key, TShiftState Shift) {
    // The container sees the key first and can set it to 0 to keep it from the list, as its Tab
    // handling does.
    if (FContainer) FContainer->KeyDown(Key, Shift);
    if (Key != 0) TListBox::KeyDown(Key, Shift);
}

void TcxCustomInnerListBox::KeyUp(Word& Key, TShiftState Shift) {
    if (Key == VK_TAB) Key = 0;
    if (FContainer) FContainer->KeyUp(Key, Shift);
    if (Key != 0) TListBox::KeyUp(Key, Shift);
}

// The host list's own type-ahead is passed over: ProcessAutoCompleteKey does it here.
void TcxCustomInnerListBox::KeyPress(Char& Key) {
    if (Key == VK_TAB) Key = 0;
    if (FContainer && Key != 0) FContainer->KeyPress(Key);
    // Enter is shown to the container but goes no further: neither the inherited handler nor the
    // type-ahead gets it.
    if (Key == VK_RETURN) Key = 0;
    if (Key == 0) return;
    TWinControl::KeyPress(Key);
    if (Key != 0) ProcessAutoCompleteKey(Key);
}

void TcxCustomInnerListBox::ProcessAutoCompleteKey(Char& Key) {
    if (!AutoComplete()) return;
    const Cardinal now = GetTickCount();
    // A pause of at least AutoCompleteDelay starts a new search text. The unsigned subtraction
    // stays right when the tick count wraps: 5 minus 4294967291 gives 10.
    if (now - FPrevKeyPressTime >= AutoCompleteDelay()) FAutoCompleteFilter.clear();
    FPrevKeyPressTime = now;
    // Characters arrive whole (the windows are Unicode): no lead byte waits for its partner.
    if (Key == VK_BACK) {
        if (!FAutoCompleteFilter.empty()) FAutoCompleteFilter.pop_back();
    } else {
        FAutoCompleteFilter.push_back(Key);
    }
    // Backspace has removed the last character: the list goes back to its first item. With "ab"
    // typed, the first Backspace searches for "a" and the second ends here.
    if (FAutoCompleteFilter.empty()) {
        SetItemIndex(0);
        Click();
        return;
    }
    // The start index -1 makes the list box search from its first item for a text beginning with
    // the filter. A virtual list is asked through DoFindData. A failed search gives a negative
    // index and leaves the selection as it is.
    const Integer found =
        IsVirtual() ? DoFindData(FAutoCompleteFilter)
                    : Integer(Send(LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(FAutoCompleteFilter.c_str())));
    if (found >= 0 && found < Count()) {
        if (MultiSelect()) {
            ClearSelection();
            SetSelected(found, true);
        }
        SetItemIndex(found);
        // Setting the index from code sends no selection notice, so Click is called to tell the
        // container.
        Click();
    }
    // A character used for the search is cleared for the caller, whether or not an item was found.
    if (Key != VK_BACK && Key != VK_RETURN && Key != VK_ESCAPE) Key = 0;
}

void TcxCustomInnerListBox::ForwardMouse(TPoint P, const std::function<void(TPoint)>& AHandler) {
    if (!FContainer) return;
    // Going through screen coordinates works wherever the list sits in the container. Without a
    // container AHandler is not called, so the handlers passed in may use FContainer directly.
    AHandler(FContainer->ScreenToClient(ClientToScreen(P)));
}

void TcxCustomInnerListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TListBox::MouseDown(Button, Shift, X, Y);
    ForwardMouse({X, Y}, [&](TPoint P) {
        // Set only for the length of the forwarded press, so that the container's CanFocusOnClick
        // refuses the focus. The guard resets it on every way out and tests FContainer again, as a
        // handler may have detached it.
        FContainer->SetInnerControlMouseDown(true);
        TScopeGuard done([this] {
            if (FContainer) FContainer->SetInnerControlMouseDown(false);
        });
        FContainer->MouseDown(Button, Shift, P.X, P.Y);
    });
}

void TcxCustomInnerListBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TListBox::MouseMove(Shift, X, Y);
    ForwardMouse({X, Y}, [&](TPoint P) { FContainer->MouseMove(Shift, P.X, P.Y); });
}

void TcxCustomInnerListBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TListBox::MouseUp(Button, Shift, X, Y);
    ForwardMouse({X, Y}, [&](TPoint P) { FContainer->MouseUp(Button, Shift, P.X, P.Y); });
}

void TcxCustomInnerListBox::MouseLeave() {
    TListBox::MouseLeave();
    if (FContainer && !FContainer->IsDestroying()) FContainer->ShortRefreshContainer(true);
}

bool TcxCustomInnerListBox::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    // The list scrolls only if the container did not use the wheel.
    if (FContainer && FContainer->DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    return TListBox::DoMouseWheel(Shift, WheelDelta, MousePos);
}

// A press with a container and automatic dragging: in a multiple-selection list a press on a
// selected item starts the container's drag and leaves the selection as it is. Answers
// whether the press is handled.
bool TcxCustomInnerListBox::HandleLeftButtonDown(TMessage& Message) {
    if (!FContainer || DragMode() != dmAutomatic || ComponentState().Contains(csDesigning)) return false;
    // Manual mode during the press keeps the list box from starting an automatic drag of its own;
    // the container starts the drag instead. The guard puts the mode back on each return.
    SetDragMode(dmManual);
    TScopeGuard restore([this] { SetDragMode(dmAutomatic); });
    const TShiftState shift = KeysToShiftState(Message.WParam);
    const TPoint point{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    // Shift without Ctrl extends a range, so such a press goes to the list box even on a selected
    // item.
    const bool shiftAlone = shift.Contains(ssShift) && !shift.Contains(ssCtrl);
    if (MultiSelect() && !shiftAlone) {
        // Passing the press on would reduce several selected items to the one under the mouse
        // before the drag begins.
        const Integer index = ItemAtPos(point, true);
        if (index >= 0 && Selected(index)) {
            FContainer->SetDragAndDropState(ddsStarting);
            return true;
        }
    }
    TListBox::WndProc(Message);
    // With Ctrl or Shift in a multiple-selection list the press only changes the selection. A
    // plain press, or one in a single-selection list, also prepares the container's drag.
    if (!(MultiSelect() && (shift.Contains(ssCtrl) || shift.Contains(ssShift)))) FContainer->SetDragAndDropState(ddsStarting);
    return true;
}

void TcxCustomInnerListBox::WndProc(TMessage& Message) {
    if (FContainer && (Message.Msg == CN_KEYDOWN || Message.Msg == CN_SYSKEYDOWN)) {
        // Cleared first, so that a 1 afterwards can only come from the container having recognised
        // a shortcut.
        Message.Result = 0;
        FContainer->InnerControlMenuHandler(Message);
        if (Message.Result == 1) return;
    }
    switch (Message.Msg) {
        case WM_LBUTTONDOWN:
            if (HandleLeftButtonDown(Message)) return;
            break;
        case WM_KILLFOCUS:
        case WM_SETFOCUS: {
            // When the container itself passes the focus on, the editor was already focused, so
            // FocusChanged is not called again. WParam of WM_SETFOCUS is the window that lost the
            // focus.
            const bool fromContainer = Message.Msg == WM_SETFOCUS && FContainer && FContainer->HandleAllocated() &&
                                       reinterpret_cast<HWND>(Message.WParam) == FContainer->Handle();
            TListBox::WndProc(Message);
            if (FContainer && !fromContainer && !FContainer->IsDestroying()) FContainer->FocusChanged();
            return;
        }
        case WM_GETDLGCODE:
            TListBox::WndProc(Message);
            if (FContainer) {
                Message.Result |= innerListBoxWantsChars;
                // GetKeyState is negative while the key is down, so this bit is left out as long
                // as Ctrl is held.
                if (GetKeyState(VK_CONTROL) >= 0) Message.Result |= innerListBoxWantsArrows;
            }
            return;
        case WM_NCCALCSIZE:
            TListBox::WndProc(Message);
            // Placing the bars can itself bring this message; the flag keeps that from starting a
            // second placement.
            if (!FScrollBarsCalculating) SetExternalScrollBarsParameters();
            return;
        case WM_SETREDRAW:
            TListBox::WndProc(Message);
            // WParam 0 turns redrawing off. Until it is on again the bars are not placed, so
            // adding many items between the two messages costs one placement at the end.
            FIsRedrawLocked = Message.WParam == 0;
            if (!FIsRedrawLocked) SetExternalScrollBarsParameters();
            return;
        case WM_NCPAINT:
            TListBox::WndProc(Message);
            PaintSizeGrip();
            return;
        case WM_PRINT:
            if (Message.LParam & PRF_NONCLIENT) {
                PaintSizeGrip();
                // With the grip painted here, the flag is taken away so that the inherited
                // handling does not print the non-client area.
                Message.LParam &= ~LPARAM(PRF_NONCLIENT);
            }
            break;
        default: break;
    }
    TListBox::WndProc(Message);
    if (!PlacesInnerListBoxScrollBarsAfter(Message.Msg)) return;
    SetExternalScrollBarsParameters();
    // A move or resize shifts the corner between the bars. WM_NCPAINT takes its region in screen
    // coordinates, so the window-relative grip is moved by the window's origin. The message comes
    // back to this procedure, which paints the grip.
    if (Message.Msg == WM_WINDOWPOSCHANGED && BothScrollBarsVisible()) {
        TRect grip = SizeGripRect();
        TRect window;
        GetWindowRect(Handle(), &window);
        OffsetRect(&grip, window.Left, window.Top);
        HRGN region = CreateRectRgnIndirect(&grip);
        SendMessage(Handle(), WM_NCPAINT, reinterpret_cast<WPARAM>(region), 0);
        // SendMessage returns only after the painting, so the region is no longer in use.
        DeleteObject(region);
    }
}

void TcxCustomInnerListBox::DestroyWnd() {
    // A new window starts with redrawing on; a lock left over from the old one would keep the bars
    // from being placed.
    FIsRedrawLocked = false;
    TListBox::DestroyWnd();
}

void TcxCustomInnerListBox::CNDrawItem(TMessage& Message) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    TOwnerDrawState state;
    if (dis->itemState & ODS_SELECTED) state.Include(odSelected);
    if (dis->itemState & ODS_GRAYED) state.Include(odGrayed);
    if (dis->itemState & ODS_DISABLED) state.Include(odDisabled);
    if (dis->itemState & ODS_CHECKED) state.Include(odChecked);
    if (dis->itemState & ODS_FOCUS) state.Include(odFocused);
    // An empty list box can ask for its focus to be drawn with itemID -1. The cast keeps it
    // negative, and the area is filled without calling DrawItem.
    const auto index = static_cast<Integer>(dis->itemID);
    Canvas()->SetHandle(dis->hDC);
    // The device context belongs to this message only, so the canvas must let go of it on every
    // way out.
    TScopeGuard release([this] { Canvas()->SetHandle(nullptr); });
    Canvas()->Font()->Assign(Font());
    Canvas()->Brush()->Assign(Brush());
    if (index >= 0 && state.Contains(odSelected)) {
        Canvas()->Brush()->SetColor(clHighlight);
        Canvas()->Font()->SetColor(clHighlightText);
    }
    if (index >= 0)
        DrawItem(index, dis->rcItem, state);
    else
        Canvas()->FillRect(dis->rcItem);
    if (state.Contains(odFocused) && DrawsFocusRect()) DrawFocusRect(dis->hDC, &dis->rcItem);
    Message.Result = TRUE;
}

// ---- Library scroll bars

bool TcxCustomInnerListBox::BothScrollBarsVisible() const {
    return FHScrollBar && FVScrollBar && FHScrollBar->Visible() && FVScrollBar->Visible();
}

void TcxCustomInnerListBox::SetExternalScrollBarsParameters() {
    // The lock count is above 0 while a bar is given its parent, and with redrawing off the system
    // bars are not up to date. Both cases wait for a later call.
    if (ComponentState().Contains(csDestroying) || FScrollBarsLockCount > 0 || !AreLibraryScrollBarsUsed() || FIsRedrawLocked) return;
    if (FScrollBarsCalculating) return;
    // Moving a bar can send messages that lead back here; the flag turns such nested calls away.
    FScrollBarsCalculating = true;
    TScopeGuard done([this] { FScrollBarsCalculating = false; });
    if (FHScrollBar) PlaceLibraryScrollBar(FHScrollBar, OBJID_HSCROLL, SB_HORZ);
    if (FVScrollBar) PlaceLibraryScrollBar(FVScrollBar, OBJID_VSCROLL, SB_VERT);
}

void TcxCustomInnerListBox::PlaceLibraryScrollBar(TcxScrollBar* ABar, LONG AObject, int ASystemBar) {
    SCROLLBARINFO info;
    bool visible = Parent() && HandleAllocated() && cxGetScrollBarInfo(Handle(), AObject, info) &&
                   !(info.rgstate[0] & innerListBoxHiddenBarStates);
    TRect bounds;
    if (visible) {
        ABar->SetEnabled(!(info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) && Parent()->Enabled());
        // The system gives the bar's rectangle in screen coordinates, while the library bar is
        // placed in the list's parent.
        const TPoint topLeft = Parent()->ScreenToClient(info.rcScrollBar.TopLeft());
        bounds = ::Bounds(topLeft.X, topLeft.Y, info.rcScrollBar.Width(), info.rcScrollBar.Height());
        // A bar starting left of or above the parent's client area, or larger than the list, is
        // not shown: one at X -5 stays hidden although the system bar is visible.
        visible = topLeft.X >= 0 && topLeft.Y >= 0 && bounds.Width() <= Width() && bounds.Height() <= Height();
    }
    if (visible) {
        ABar->SetBoundsRect(bounds);
        // Setting the parent can make the list receive messages that ask for a new placement; the
        // count holds these off until the bar is in front.
        ++FScrollBarsLockCount;
        TScopeGuard unlock([this] { --FScrollBarsLockCount; });
        ABar->SetParent(Parent());
        ABar->SetCtl3D(false);
        ABar->BringToFront();
    } else {
        ABar->SetBoundsRect(TRect{0, 0, 0, 0});
    }
    ABar->SetVisible(visible);
    if (!visible) return;
    SCROLLINFO scroll;
    scroll.fMask = SIF_ALL;
    if (!GetScrollInfo(Handle(), ASystemBar, &scroll)) return;
    // The page is held to the largest position: three rows with range 0 to 2 and a page of 10 are
    // passed on with a page of 2.
    ABar->SetScrollParams(scroll.nMin, scroll.nMax, scroll.nPos, std::min<Integer>(Integer(scroll.nPage), scroll.nMax),
                          true);
}

void TcxCustomInnerListBox::PassScrollToListBox(UINT AMessage, WORD ScrollCode, Integer ScrollPos,
                                                TcxScrollBar* ABar) {
    // The message goes straight to the inherited default handler, past this class's WndProc, so it
    // does not trigger another placement of the bars.
    TMessage message{AMessage, MAKEWPARAM(ScrollCode, WORD(ScrollPos)), reinterpret_cast<LPARAM>(ABar->Handle()), 0};
    TListBox::DefaultHandler(message);
}

void TcxCustomInnerListBox::HScrollBarScroll(TObject*, WORD ScrollCode, Integer& ScrollPos) {
    if (!FHScrollBar || !FHScrollBar->HandleAllocated() || !HandleAllocated()) return;
    PassScrollToListBox(WM_HSCROLL, ScrollCode, ScrollPos, FHScrollBar);
    // The list box may stop short of the requested position, so the bar gets back the one really
    // reached.
    ScrollPos = GetScrollPos(Handle(), SB_HORZ);
}

void TcxCustomInnerListBox::VScrollBarScroll(TObject*, WORD ScrollCode, Integer& ScrollPos) {
    if (!FVScrollBar || !FVScrollBar->HandleAllocated() || !HandleAllocated()) return;
    // Line steps and thumb moves set the top item directly, as a scroll message carries only 16
    // bits of position: 70000 would arrive as 4464. Page and end codes go through the list box,
    // which works out the target itself.
    switch (ScrollCode) {
        case SB_LINEUP:
        case SB_LINEDOWN:
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: SetTopIndex(ScrollPos); break;
        default: PassScrollToListBox(WM_VSCROLL, ScrollCode, ScrollPos, FVScrollBar); break;
    }
    // After a line step the position given by the bar already is the new top item; otherwise the
    // real one is read back.
    if (ScrollCode != SB_LINEUP && ScrollCode != SB_LINEDOWN) ScrollPos = GetScrollPos(Handle(), SB_VERT);
}

TRect TcxCustomInnerListBox::SizeGripRect() {
    if (!FContainer || !AreLibraryScrollBarsUsed() || !BothScrollBarsVisible() || !Parent() || !HandleAllocated())
        return TRect{};
    // The grip fills the corner below the vertical bar and right of the horizontal one. With the
    // list at the parent's origin, a vertical bar at Left 183 and a horizontal one at Top 83, both
    // 17 thick, it runs from (183, 83) to (200, 100), relative to the list's window.
    const TPoint corner = Parent()->ClientToScreen(TPoint{FVScrollBar->Left(), FHScrollBar->Top()});
    TRect window;
    GetWindowRect(Handle(), &window);
    return ::Bounds(corner.X - window.Left, corner.Y - window.Top, FVScrollBar->Width(), FHScrollBar->Height());
}

void TcxCustomInnerListBox::PaintSizeGrip() {
    const TRect grip = SizeGripRect();
    // SizeGripRect is empty without a container, so this test also guards the use of FContainer.
    if (!IsRectEmpty(&grip)) FContainer->PaintSizeGripArea(grip);
}
