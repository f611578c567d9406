// Opening and closing the combo box's list, its keys and the mouse. While the list is open
// it holds the capture: moving over it highlights the item under the pointer, a click or
// Enter takes the highlighted item, and Escape, a press outside or the focus leaving cancel.
// Closed, the arrows select the neighbouring items and, in the list style, typing selects by
// prefix.

#include "platform/win/ComboBoxInternal.h"

#include "platform/win/Cursors.h"
#include "platform/win/Edit.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/ListBox.h"
#include "platform/win/Paint.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>

namespace ComboBoxInternal {

namespace {

bool DropDownOpen(const TComboState& s) { return s.dropped && s.list; }

// Gives the list's outer height for the rows it will show. With 50 items of 16 pixels and
// minVisible 30 that is 30 * 16 = 480 plus the frame; an empty list still gets one row.
int ListHeight(const TComboState& s) {
    int count = static_cast<int>(ListSend(s, LB_GETCOUNT));
    // std::clamp needs its upper bound no lower than its lower one, hence the floor of 1 under
    // minVisible.
    int rows = std::clamp(count, 1, std::max(s.minVisible, 1));
    int height = 0;
    // Rows may differ in height here, so the first ones are summed. An error answer of -1, as for
    // item 0 of an empty list, counts as one pixel.
    if (s.style & CBS_OWNERDRAWVARIABLE) {
        for (int i = 0; i < rows; ++i)
            height += std::max(static_cast<int>(ListSend(s, LB_GETITEMHEIGHT, static_cast<WPARAM>(i))), 1);
    } else {
        height = rows * std::max(static_cast<int>(ListSend(s, LB_GETITEMHEIGHT, 0)), 1);
    }
    TRect window, client;
    GetWindowRect(s.list, &window);
    GetClientRect(s.list, &client);
    // The frame is whatever the window has beyond its client area; when the two measure the same,
    // two border heights stand in for it.
    int frame = window.Height() - client.Height();
    return height + (frame > 0 ? frame : 2 * GetSystemMetrics(SM_CYBORDER));
}

// Highlights the item under a point of the list's client area; answers the item or -1.
int TrackTo(TComboState& s, TPoint p) {
    // LB_ITEMFROMPOINT answers the nearest item in the low word and sets the high word when the
    // point lies outside the client area, so both have to be looked at.
    LRESULT at = ListSend(s, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.X, p.Y));
    if (at < 0 || HIWORD(static_cast<NativeUInt>(at)) || ListSend(s, LB_GETCOUNT) <= 0) return -1;
    int item = LOWORD(static_cast<NativeUInt>(at));
    // LB_SETCURSEL sends no notification of its own; callers that must report the change do so
    // themselves.
    if (item != CurSel(s)) ListSend(s, LB_SETCURSEL, static_cast<WPARAM>(item));
    return item;
}

void SendKeyToList(TComboState& s, WORD key) { ListSend(s, WM_KEYDOWN, key, 0); }

}  // namespace

// Places the list under the box, or above it when it does not fit below. With a work area from 0
// to 768, a box from 700 to 724 and a height of 480, below is 44 and above is 700, so the list
// runs from 220 to 700.
TRect DroppedRect(const TComboState& s) {
    TRect box;
    GetWindowRect(s.hwnd, &box);
    if (!s.list) return box;
    int width = std::max(s.droppedWidth, box.Width());
    int height = ListHeight(s);
    TRect work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    int below = work.Bottom - box.Bottom, above = box.Top - work.Top;
    int top = box.Bottom;
    if (height > below) {
        // Above when there is room there, else on the roomier side, shortened to fit.
        if (height <= above || above > below) {
            height = std::min(height, above);
            top = box.Top - height;
        } else {
            height = std::max(below, 0);
        }
    }
    int left = box.Left;
    // Slides a list that would cross the right edge back to the left, but not past the work area's
    // left edge: at left 900, width 200 and a right edge of 1024 it starts at 824.
    if (left + width > work.Right) left = std::max(work.Right - width, work.Left);
    return Rect(left, top, left + width, top + height);
}

void DropDown(TComboState& s) {
    if (s.dropped || s.Simple() || !s.list) return;
    HWND self = s.hwnd;
    Notify(s, CBN_DROPDOWN);  // the parent may fill the list now
    // The handler of CBN_DROPDOWN may have destroyed the box or opened the list itself, so the
    // conditions are tested again.
    if (!IsWindow(self) || !s.list || s.dropped) return;
    // Taken after the notification, so that a cancel returns to the state the parent left, and
    // before the prefix search below, which may move the selection.
    s.selectionBeforeDrop = CurSel(s);
    s.textBeforeDrop = EditText(s);
    if (s.edit && s.selectionBeforeDrop < 0 && !s.textBeforeDrop.empty()) {
        // Starting at -1 searches from the first item. With "Gr" typed and no selection, the list
        // opens with "Green" highlighted, while a cancel still goes back to no selection.
        LRESULT found = ListSend(s, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(s.textBeforeDrop.c_str()));
        if (found >= 0) ListSend(s, LB_SETCURSEL, static_cast<WPARAM>(found));
    }
    TRect r = DroppedRect(s);
    SetWindowPos(s.list, HWND_TOPMOST, r.Left, r.Top, r.Width(), r.Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Selecting the same item again makes the list scroll it into view at its new size.
    if (CurSel(s) >= 0) ListSend(s, LB_SETCURSEL, static_cast<WPARAM>(CurSel(s)));
    // Set before the capture is taken, since ListMouse passes on the mouse messages of a list that
    // is not marked as dropped.
    s.dropped = true;
    SetCapture(s.list);
    InvalidateRect(s.hwnd, nullptr, FALSE);
}

void CloseUp(TComboState& s, TCloseReason reason) {
    if (!s.dropped || s.closing) return;
    // Hiding the list and releasing the capture send messages back into ComboLBoxWndProc. With
    // closing set and dropped cleared first, the WM_CAPTURECHANGED that follows cannot start a
    // second, cancelling close.
    s.closing = true;
    s.dropped = false;
    s.trackingFromBox = s.listTracking = false;
    s.buttonPressed = false;
    if (s.list) {
        SetWindowPos(s.list, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        if (GetCapture() == s.list) ReleaseCapture();
    }
    // Kept aside because a notification handler may destroy the box; IsWindow is asked again
    // before the selection or the text is touched.
    HWND self = s.hwnd;
    if (reason == TCloseReason::Pick) {
        Notify(s, CBN_SELENDOK);
        int selected = CurSel(s);
        // Text typed that matches no item stays as typed.
        if (IsWindow(self) && (selected >= 0 || !s.edit)) SelectionChangedByUser(s, selected);
    } else if (reason == TCloseReason::Cancel) {
        Notify(s, CBN_SELENDCANCEL);
        if (IsWindow(self)) {
            // A selectionBeforeDrop of -1 clears the selection, which is how a box that had none
            // gets back to that state.
            ListSend(s, LB_SETCURSEL, static_cast<WPARAM>(s.selectionBeforeDrop));
            if (s.edit) SetEditText(s, s.textBeforeDrop);
        }
    }
    if (IsWindow(self)) {
        Notify(s, CBN_CLOSEUP);
        InvalidateRect(self, nullptr, FALSE);
    }
    s.closing = false;
}

bool OnKeyDown(TComboState& s, WORD key, bool alt) {
    // F4 counts without Alt alone, so Alt+F4 is not taken here and can still close the window.
    bool toggle = (alt && (key == VK_DOWN || key == VK_UP)) || (!alt && key == VK_F4 && !s.extendedUI);
    if (toggle) {
        if (s.Simple()) return false;
        // Closing by the toggle key takes the highlighted item, just as Enter does.
        if (s.dropped) CloseUp(s, TCloseReason::Pick);
        else DropDown(s);
        return true;
    }
    if (alt) return false;
    switch (key) {
    case VK_RETURN:
        // With the list closed, Enter and Escape are reported as not used, which leaves them to
        // the caller.
        if (!s.dropped) return false;
        CloseUp(s, TCloseReason::Pick);
        return true;
    case VK_ESCAPE:
        if (!s.dropped) return false;
        CloseUp(s, TCloseReason::Cancel);
        return true;
    case VK_DOWN:
        if (!s.dropped && s.extendedUI && !s.Simple()) {
            DropDown(s);
            return true;
        }
        SendKeyToList(s, key);
        return true;
    case VK_UP:
    case VK_PRIOR:
    case VK_NEXT: SendKeyToList(s, key); return true;
    case VK_HOME:
    case VK_END:
        // The edit's own keys unless the list is open or there is no edit.
        if (s.edit && !s.dropped) return false;
        SendKeyToList(s, key);
        return true;
    default: return false;
    }
}

void OnChar(TComboState& s, Char c) {
    if (s.edit) return;
    // Enter, Escape and Tab arrive as characters too, but must not enter the list's search by
    // typed prefix.
    if (c == u'\r' || c == 0x1B || c == u'\t') return;
    ListSend(s, WM_CHAR, c, 0);
}

void OnEditChanged(TComboState& s) {
    // The parent is told before the text is read, so a change it makes in its handler is the text
    // that gets matched.
    Notify(s, CBN_EDITCHANGE);
    String text = EditText(s);
    // Open, the list shows the first item that begins with the text; closed, the selection is
    // the item of exactly that text, if any.
    UINT find = s.dropped ? LB_FINDSTRING : LB_FINDSTRINGEXACT;
    // Empty text skips the search and clears the selection. Typing "Gr" over the items "Red" and
    // "Green" selects "Green" while the list is open and nothing while it is closed.
    LRESULT found = text.empty() ? -1 : ListSend(s, find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    ListSend(s, LB_SETCURSEL, static_cast<WPARAM>(found < 0 ? -1 : found));
}

void OnButtonDown(TComboState& s, TPoint p) {
    HWND target = s.edit ? s.edit : s.hwnd;
    if (GetFocus() != target) SetFocus(target);
    if (!IsWindow(s.hwnd) || s.Simple()) return;
    TRect button = ButtonRect(s);
    // With an edit, a press must hit the button to open the list; in the list style the whole box
    // opens it.
    if (s.edit && !PtInRect(&button, p)) return;
    if (s.dropped) {
        CloseUp(s, TCloseReason::Cancel);
        return;
    }
    s.buttonPressed = true;
    // Set before DropDown because the open list holds the capture: the release then arrives in
    // ListMouse, which reads this flag. If the list did not open, both flags are taken back below.
    s.trackingFromBox = true;
    DropDown(s);
    if (!s.dropped) s.buttonPressed = s.trackingFromBox = false;
    InvalidateRect(s.hwnd, nullptr, FALSE);
}

void OnButtonUp(TComboState& s, TPoint) {
    if (!s.buttonPressed && !s.trackingFromBox) return;
    s.buttonPressed = s.trackingFromBox = false;
    InvalidateRect(s.hwnd, nullptr, FALSE);
}

void FocusArrived(TComboState& s) {
    // The flag lets the focus move between the box and its edit without a second CBN_SETFOCUS.
    if (s.focused) return;
    s.focused = true;
    InvalidateRect(s.hwnd, nullptr, FALSE);
    Notify(s, CBN_SETFOCUS);
}

void FocusLeft(TComboState& s, HWND newFocus) {
    if (newFocus && (newFocus == s.hwnd || newFocus == s.edit || newFocus == s.list)) return;
    if (!s.focused) return;
    // The list closes first, so the parent hears CBN_SELENDCANCEL and CBN_CLOSEUP before
    // CBN_KILLFOCUS.
    if (s.dropped) CloseUp(s, TCloseReason::Cancel);
    s.focused = false;
    if (IsWindow(s.hwnd)) {
        InvalidateRect(s.hwnd, nullptr, FALSE);
        Notify(s, CBN_KILLFOCUS);
    }
}

namespace {

// Mouse handling for the list that is always shown: each newly selected item is reported at once,
// during a drag as well, since there is no closing step to confirm it. Clearing handled sends the
// message on to the plain list box.
LRESULT SimpleListMouse(TComboState& s, UINT msg, TPoint p, bool inside, bool& handled) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!inside) break;
        HWND target = s.edit ? s.edit : s.hwnd;
        if (GetFocus() != target) SetFocus(target);
        if (!s.list) return 0;
        s.listTracking = true;
        SetCapture(s.list);
        // The order matters: before must be read while the old selection stands, as TrackTo moves
        // it. Reversed, the two would match and no change would be reported.
        int before = CurSel(s), item = TrackTo(s, p);
        if (item >= 0 && item != before) SelectionChangedByUser(s, item);
        if (msg == WM_LBUTTONDBLCLK && item >= 0) Notify(s, CBN_DBLCLK);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!s.listTracking) break;
        int before = CurSel(s), item = TrackTo(s, p);
        if (item >= 0 && item != before) SelectionChangedByUser(s, item);
        return 0;
    }
    case WM_LBUTTONUP:
        if (!s.listTracking) break;
        s.listTracking = false;
        if (GetCapture() == s.list) ReleaseCapture();
        return 0;
    default: break;
    }
    handled = false;
    return 0;
}

// A press on the open list's scroll bar scrolls it; the capture comes back when that ends.
bool PressOnScrollBar(TComboState& s, TPoint p) {
    // Under the capture, a press on the scroll bar comes as a client message with a point outside
    // the client area, so it is converted to screen coordinates and hit-tested again.
    TPoint screen = p;
    ClientToScreen(s.list, &screen);
    TRect window;
    GetWindowRect(s.list, &window);
    if (!PtInRect(&window, screen)) return false;
    LRESULT hit = SendMessage(s.list, WM_NCHITTEST, 0, MAKELPARAM(screen.X, screen.Y));
    if (hit != HTVSCROLL && hit != HTHSCROLL) return false;
    // Must be set before DefWindowProc starts scrolling: the capture is lost when that ends, and
    // WM_CAPTURECHANGED would otherwise cancel the list.
    s.scrolling = true;
    DefWindowProc(s.list, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(screen.X, screen.Y));
    return true;
}

}  // namespace

LRESULT ListMouse(TComboState& s, UINT msg, WPARAM, LPARAM lParam, bool& handled) {
    TPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    TRect client;
    GetClientRect(s.list, &client);
    bool inside = PtInRect(&client, p) != FALSE;
    if (s.Simple()) return SimpleListMouse(s, msg, p, inside, handled);
    if (!DropDownOpen(s)) {
        handled = false;
        return 0;
    }
    switch (msg) {
    case WM_MOUSEMOVE:
        // Outside the list the last highlight stays, so Enter can still take it.
        if (inside) TrackTo(s, p);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (inside) {
            s.listTracking = true;
            TrackTo(s, p);
        } else if (!PressOnScrollBar(s, p)) {
            CloseUp(s, TCloseReason::Cancel);
        }
        return 0;
    case WM_LBUTTONUP: {
        // Read before the flags are cleared. Pressing the button, dragging to the third item and
        // releasing gives held true and item 2, which is picked; a release without a tracked press
        // picks nothing.
        bool held = s.trackingFromBox || s.listTracking;
        if (s.trackingFromBox) {
            s.trackingFromBox = s.buttonPressed = false;
            InvalidateRect(s.hwnd, nullptr, FALSE);
        }
        s.listTracking = false;
        // The release of the press that opened the list keeps it open unless it ends on an item.
        if (held && inside && TrackTo(s, p) >= 0) CloseUp(s, TCloseReason::Pick);
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (!inside) CloseUp(s, TCloseReason::Cancel);
        return 0;
    default: break;
    }
    handled = false;
    return 0;
}

}  // namespace ComboBoxInternal

using namespace ComboBoxInternal;

void RegisterComboLBoxClass() {
    WNDCLASSEX wc;
    // CS_SAVEBITS keeps the pixels the popup covers, so closing it need not repaint the windows
    // beneath.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS | CS_SAVEBITS;
    wc.lpfnWndProc = ComboLBoxWndProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = u"ComboLBox";
    RegisterClassEx(&wc);
}

LRESULT ComboLBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The shared pointer keeps the state alive until this message is done, even if a handler
    // destroys the box meanwhile.
    PComboState s = ComboOfChild(hwnd);
    if (!s || s->list != hwnd) return ListBoxWndProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCDESTROY:
        s->list = nullptr;
        s->dropped = false;
        break;
    // A click on the list must not activate it, or the box would lose the focus and cancel.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        bool handled = true;
        LRESULT result = ListMouse(*s, msg, wParam, lParam, handled);
        if (handled) return result;
        break;
    }
    case WM_CAPTURECHANGED:
        // Losing the capture to another window cancels, but after a scroll bar press the list
        // takes it back. A change that names the list itself is ignored.
        if (s->dropped && !s->closing && reinterpret_cast<HWND>(lParam) != hwnd) {
            if (s->scrolling) {
                s->scrolling = false;
                SetCapture(hwnd);
            } else {
                CloseUp(*s, TCloseReason::Cancel);
            }
        }
        break;
    default: break;
    }
    return ListBoxWndProc(hwnd, msg, wParam, lParam);
}
