// The button's window procedure: the press (mouse, Space, BM_CLICK), the check cycles, the
// radio group and the classic look. The state of each button lives in a table keyed by its
// handle from WM_NCCREATE to WM_NCDESTROY.

#include "platform/win/Button.h"

#include "platform/win/ControlsInternal.h"
#include "platform/win/Cursors.h"
#include "platform/win/DrawControls.h"
#include "platform/win/DrawText.h"
#include "platform/win/Focus.h"
#include "platform/win/Font.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/SysColors.h"
#include "platform/win/SystemBitmaps.h"
#include "platform/win/Text.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

// Holds only what the window does not: style, caption and enabled state are read from the handle
// whenever they are needed, so no copy of them here can go stale.
struct TButtonState {
    HWND hwnd = nullptr;
    UINT check = BST_UNCHECKED;
    bool pushed = false;    // drawn pressed
    bool tracking = false;  // the left button went down on it
    // Space is held down on it. WM_KEYUP clicks only when this is set, so a Space pressed
    // elsewhere and released here does nothing.
    bool spaceDown = false;
    bool focused = false;
    // Borrowed from whoever sent WM_SETFONT and not deleted here; null paints with the system
    // font.
    HFONT font = nullptr;
    // Image handles are kept as given, neither copied nor freed: BM_SETIMAGE hands the previous
    // one back, and releasing it is up to the sender.
    LPARAM bitmap = 0;
    LPARAM icon = 0;
    String note;  // a command link's
};
using PButtonState = std::shared_ptr<TButtonState>;

std::unordered_map<HWND, PButtonState>& ButtonStates() {
    static auto& states = *new std::unordered_map<HWND, PButtonState>;  // never destroyed: exit handlers may still use it
    return states;
}

// Null before WM_NCCREATE and after WM_NCDESTROY. The caller gets its own share of the state,
// which outlives the table entry.
PButtonState ButtonStateOf(HWND hwnd) {
    auto it = ButtonStates().find(hwnd);
    return it == ButtonStates().end() ? nullptr : it->second;
}

using ControlsInternal::StyleOf;
using ControlsInternal::TextOf;
DWORD KindOf(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

// The last comparison takes in 0x0C to 0x0F, the split buttons and command links, because a masked
// kind cannot exceed 0x0F. BS_OWNERDRAW (0x0B) stays out.
bool IsPush(DWORD kind) {
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_PUSHBOX || kind == BS_USERBUTTON ||
           kind >= BS_SPLITBUTTON;
}
bool IsDefault(DWORD kind) { return kind == BS_DEFPUSHBUTTON || kind == BS_DEFSPLITBUTTON || kind == BS_DEFCOMMANDLINK; }
bool IsCheck(DWORD kind) { return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE; }
bool IsRadio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

// The parent's handler runs before this returns and may change or destroy the button, so callers
// send as their last step or check the window afterwards. A button without WS_CHILD tells nobody.
void NotifyButtonParent(TButtonState& b, WORD code) {
    if (!(StyleOf(b.hwnd) & WS_CHILD)) return;
    if (HWND parent = GetParent(b.hwnd))
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b.hwnd), code), reinterpret_cast<LPARAM>(b.hwnd));
}

void RedrawButton(TButtonState& b) { InvalidateRect(b.hwnd, nullptr, FALSE); }

// The early return makes BN_HILITE and BN_UNHILITE mark changes only: repeated mouse moves or key
// repeats neither redraw nor notify.
void SetPushed(TButtonState& b, bool pushed) {
    if (b.pushed == pushed) return;
    b.pushed = pushed;
    RedrawButton(b);
    if (StyleOf(b.hwnd) & BS_NOTIFY) NotifyButtonParent(b, pushed ? BN_HILITE : BN_UNHILITE);
}

// Changes the state without telling the parent; BN_CLICKED comes from Click alone. Kinds without a
// check mark ignore the call.
void SetCheck(TButtonState& b, UINT check) {
    DWORD kind = KindOf(b.hwnd);
    if (!IsCheck(kind) && !IsRadio(kind)) return;
    // Only three-state boxes know the third state; the others show it checked.
    if (check == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE) check = BST_CHECKED;
    // Keeps the check within the two low bits, since BM_GETSTATE puts BST_PUSHED (4) and BST_FOCUS
    // (8) beside it. A value of 5 is stored as 1.
    check &= 3;
    // This returns before the tab stop is touched, so clearing a radio button that is already
    // clear leaves its WS_TABSTOP as it was.
    if (b.check == check) return;
    b.check = check;
    // A checked radio button is the group's tab stop.
    if (IsRadio(kind)) {
        DWORD style = StyleOf(b.hwnd);
        DWORD wanted = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        if (wanted != style) SetWindowLong(b.hwnd, GWL_STYLE, static_cast<LONG>(wanted));
    }
    RedrawButton(b);
}

// The other automatic radio buttons of the button's group (the siblings from the nearest
// WS_GROUP at or before it up to the next WS_GROUP) lose their check.
void ClearGroup(TButtonState& b) {
    HWND first = b.hwnd;
    while (!(StyleOf(first) & WS_GROUP)) {
        HWND previous = GetWindow(first, GW_HWNDPREV);
        // With no WS_GROUP on any sibling before it, the group starts at the very first sibling.
        if (!previous) break;
        first = previous;
    }
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        // The first window is exempt, or its own WS_GROUP would end the walk at once. For siblings
        // A (WS_GROUP), B, C, D (WS_GROUP), a click on B starts at A, clears A and C and stops at
        // D.
        if (h != first && (StyleOf(h) & WS_GROUP)) break;
        if (h == b.hwnd) continue;
        // Sent as a message, so each sibling updates its own state and tab stop, and a subclass of
        // it gets to see the change.
        if (KindOf(h) == BS_AUTORADIOBUTTON) SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// The check changes before BN_CLICKED goes out, so a parent that asks BM_GETCHECK in its handler
// reads the new state. Kinds that are not automatic only notify and leave the check to the parent.
void Click(TButtonState& b) {
    HWND hwnd = b.hwnd;
    switch (KindOf(hwnd)) {
    case BS_AUTOCHECKBOX: SetCheck(b, b.check ? BST_UNCHECKED : BST_CHECKED); break;
    // Cycles unchecked (0), checked (1), indeterminate (2) and back to 0.
    case BS_AUTO3STATE: SetCheck(b, (b.check + 1) % 3); break;
    case BS_AUTORADIOBUTTON:
        SetCheck(b, BST_CHECKED);
        ClearGroup(b);
        break;
    default: break;
    }
    // Clearing the group has sent messages to other windows, and their handlers may have destroyed
    // this one.
    if (IsWindow(hwnd)) NotifyButtonParent(b, BN_CLICKED);
}

// Ends a press from either mouse or keyboard. The pushed look is saved first because SetPushed
// clears it, and it decides the click: a mouse let go outside the button has already lifted it, so
// nothing is clicked. Click comes last, as the parent may destroy the button in answer.
void Release(TButtonState& b, bool click) {
    bool wasPushed = b.pushed;
    b.tracking = false;
    b.spaceDown = false;
    SetPushed(b, false);
    // Giving up the capture sends WM_CAPTURECHANGED back to this button. Tracking is already false
    // by then, so that message does not start a second release.
    if (GetCapture() == b.hwnd) ReleaseCapture();
    if (click && wasPushed) Click(b);
}

// ---- Painting

HBRUSH AskParentForButtonColours(TButtonState& b, HDC dc, bool push) {
    // The system colours go in before the parent is asked, so it can override them on the same DC;
    // if it answers no brush, the button face colour fills the background.
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    HBRUSH brush = nullptr;
    HWND parent = GetParent(b.hwnd);
    if (parent && (StyleOf(b.hwnd) & WS_CHILD))
        brush = reinterpret_cast<HBRUSH>(SendMessage(parent, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC,
                                                     reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(b.hwnd)));
    return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

// The caption in r; disabled text is etched (highlight below right, shadow on top).
void DrawCaption(TButtonState& b, HDC dc, TRect r, UINT format) {
    String text = TextOf(b.hwnd);
    if (text.empty()) return;
    DWORD style = StyleOf(b.hwnd);
    if (!(style & BS_MULTILINE)) format |= DT_SINGLELINE;
    else format |= DT_WORDBREAK;
    // Without this, the shadow copy of disabled text would paint its background over the highlight
    // copy drawn one pixel away.
    SetBkMode(dc, TRANSPARENT);
    if (IsWindowEnabled(b.hwnd)) {
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
        return;
    }
    COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    TRect shifted = r;
    OffsetRect(&shifted, 1, 1);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &shifted, format);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SetTextColor(dc, old);
}

// BS_CENTER (0x0300) is BS_LEFT and BS_RIGHT together, so the two bits are compared as one value.
// Neither bit set means the style is silent, and the caller's fallback applies: centred on push
// buttons, beside the box on the others.
UINT HorizontalFormat(DWORD style, UINT fallback) {
    switch (style & BS_CENTER) {
    case BS_LEFT: return DT_LEFT;
    case BS_RIGHT: return DT_RIGHT;
    case BS_CENTER: return DT_CENTER;
    default: return fallback;
    }
}

// BS_VCENTER is likewise both BS_TOP and BS_BOTTOM; both bits or neither give the middle.
UINT VerticalFormat(DWORD style) {
    switch (style & BS_VCENTER) {
    case BS_TOP: return DT_TOP;
    case BS_BOTTOM: return DT_BOTTOM;
    default: return DT_VCENTER;
    }
}

void PaintPush(TButtonState& b, HDC dc, TRect r) {
    DWORD style = StyleOf(b.hwnd);
    HBRUSH face = AskParentForButtonColours(b, dc, true);
    FillRect(dc, &r, face);
    // A push-like check box or radio button stays sunken while it is checked, even when nobody
    // holds it down.
    bool pressed = b.pushed || ((style & BS_PUSHLIKE) && b.check);
    // The default button (and the pressed one) carries a dark outer line.
    if (IsDefault(style & BS_TYPEMASK) || b.pushed) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        // r shrinks past the dark line, so the edge, caption and focus rectangle all stay inside
        // it. With a 75 by 23 default button r becomes (1, 1, 74, 22), and the caption gets (3, 3,
        // 72, 20), or (4, 4, 73, 21) while pressed.
        InflateRect(&r, -1, -1);
    }
    TRect text = r;
    if (b.pushed) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        OffsetRect(&text, 1, 1);
    } else {
        TRect edge = r;
        DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | (style & BS_FLAT ? BF_FLAT : 0));
    }
    InflateRect(&text, -2, -2);
    DrawCaption(b, dc, text, HorizontalFormat(style, DT_CENTER) | VerticalFormat(style));
    if (b.focused) {
        TRect focus = r;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
}

void PaintCheck(TButtonState& b, HDC dc, TRect r, bool radio) {
    DWORD style = StyleOf(b.hwnd);
    if (style & BS_PUSHLIKE) {
        PaintPush(b, dc, r);
        return;
    }
    HBRUSH background = AskParentForButtonColours(b, dc, false);
    FillRect(dc, &r, background);
    bool leftText = (style & BS_LEFTTEXT) != 0;
    // Centred unless exactly one of the two vertical bits is set. With both, neither test below
    // matches and the box stays in the middle, in line with VerticalFormat.
    int top = r.Top + (r.Height() - CHECKBOX_SIZE) / 2;
    if ((style & BS_VCENTER) == BS_TOP) top = r.Top;
    if ((style & BS_VCENTER) == BS_BOTTOM) top = r.Bottom - CHECKBOX_SIZE;
    int left = leftText ? r.Right - CHECKBOX_SIZE : r.Left;
    TRect box = Rect(left, top, left + CHECKBOX_SIZE, top + CHECKBOX_SIZE);
    // The indeterminate state needs both the three-state box and DFCS_CHECKED, which the next line
    // adds for any check other than zero.
    UINT state = radio ? DFCS_BUTTONRADIO : (b.check == BST_INDETERMINATE ? DFCS_BUTTON3STATE : DFCS_BUTTONCHECK);
    if (b.check) state |= DFCS_CHECKED;
    if (b.pushed) state |= DFCS_PUSHED;
    if (!IsWindowEnabled(b.hwnd)) state |= DFCS_INACTIVE;
    if (style & BS_FLAT) state |= DFCS_FLAT;
    DrawFrameControl(dc, &box, DFC_BUTTON, state);
    TRect text = leftText ? Rect(r.Left, r.Top, box.Left - 4, r.Bottom) : Rect(box.Right + 4, r.Top, r.Right, r.Bottom);
    DrawCaption(b, dc, text, HorizontalFormat(style, leftText ? DT_RIGHT : DT_LEFT) | VerticalFormat(style));
    // The focus rectangle surrounds the caption rather than the control, so a button without a
    // caption shows none.
    if (b.focused && GetWindowTextLength(b.hwnd) > 0) {
        String caption = TextOf(b.hwnd);
        TRect extent = text;
        // DT_CALCRECT only measures. It writes to a copy because the full text area is still
        // needed to place the focus rectangle.
        DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &extent,
                 DT_CALCRECT | ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE));
        int height = extent.Height();
        // Centres the measured height in the text area and adds one pixel all round. An area 20
        // high with text 16 high gives a rectangle from 1 to 19 below the area's top.
        TRect focus = Rect(text.Left - 1, text.Top + (text.Height() - height) / 2 - 1, text.Left + extent.Width() + 1,
                           text.Top + (text.Height() - height) / 2 + height + 1);
        // The extra pixel, or a caption wider than the control, would otherwise reach beyond the
        // client area.
        IntersectRect(&focus, &focus, &r);
        DrawFocusRect(dc, &focus);
    }
}

void PaintGroup(TButtonState& b, HDC dc, TRect r) {
    HBRUSH background = AskParentForButtonColours(b, dc, false);
    String caption = TextOf(b.hwnd);
    TSize extent{0, 0};
    // An empty caption is measured as one letter, so the frame's top line sits as low as it would
    // with text.
    GetTextExtentPoint32(dc, caption.empty() ? u"X" : caption.c_str(), caption.empty() ? 1 : static_cast<int>(caption.size()),
                         &extent);
    TRect frame = r;
    // Moves the top line to half the caption's height, 8 pixels down for text 16 high, so that it
    // meets the caption in the middle.
    frame.Top += extent.cy / 2;
    FillRect(dc, &r, background);
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (caption.empty()) return;
    TRect text = Rect(r.Left + 8, r.Top, r.Left + 8, r.Top + extent.cy);
    DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_CALCRECT | DT_SINGLELINE);
    text.Right += 2;
    text.Left -= 2;
    // Interrupts the frame behind the caption, two pixels wider than the text at either side. A
    // caption 40 wide spans 8 to 48 and clears 6 to 50; the left side then moves back to 8 for the
    // text.
    FillRect(dc, &text, background);
    text.Left += 2;
    DrawCaption(b, dc, text, DT_LEFT | DT_TOP);
}

void PaintOwnerDrawn(TButtonState& b, HDC dc, TRect r) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(b.hwnd));
    dis.itemAction = ODA_DRAWENTIRE;
    if (b.pushed) dis.itemState |= ODS_SELECTED;
    if (b.focused) dis.itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(b.hwnd)) dis.itemState |= ODS_DISABLED;
    dis.hwndItem = b.hwnd;
    dis.hDC = dc;
    dis.rcItem = r;
    // Asked for the colours the parent sets on the DC before it draws; the brush it answers is not
    // used here.
    AskParentForButtonColours(b, dc, true);
    if (HWND parent = GetParent(b.hwnd)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void PaintButton(TButtonState& b, HDC dc) {
    TRect r;
    GetClientRect(b.hwnd, &r);
    // The old font goes back at the end, because the DC may belong to the sender of WM_PAINT.
    HGDIOBJ oldFont = SelectObject(dc, b.font ? static_cast<HGDIOBJ>(b.font) : GetStockObject(SYSTEM_FONT));
    DWORD kind = KindOf(b.hwnd);
    if (kind == BS_OWNERDRAW) PaintOwnerDrawn(b, dc, r);
    else if (kind == BS_GROUPBOX) PaintGroup(b, dc, r);
    else if (IsCheck(kind)) PaintCheck(b, dc, r, false);
    else if (IsRadio(kind)) PaintCheck(b, dc, r, true);
    else PaintPush(b, dc, r);
    SelectObject(dc, oldFont);
}

// ---- Messages

LRESULT DialogCode(HWND hwnd) {
    // A dialog manager reads these codes: group boxes are passed over like static text, and the
    // default and non-default codes let it move the default look between push buttons as the focus
    // moves.
    DWORD kind = KindOf(hwnd);
    if (kind == BS_GROUPBOX) return DLGC_STATIC;
    if (IsRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (IsPush(kind)) return DLGC_BUTTON | (IsDefault(kind) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    return DLGC_BUTTON;
}

bool Clickable(HWND hwnd) { return KindOf(hwnd) != BS_GROUPBOX; }

void OnButtonMouseDown(TButtonState& b) {
    if (!Clickable(b.hwnd)) return;
    // Taking the focus sends messages whose handlers may destroy this window, hence the check
    // after it. Reading b is still possible then, as ButtonWndProc holds a share of it.
    if (GetFocus() != b.hwnd) SetFocus(b.hwnd);
    if (!IsWindow(b.hwnd)) return;
    b.tracking = true;
    // With the capture, moves and the button's release arrive even when the pointer has left the
    // window.
    SetCapture(b.hwnd);
    SetPushed(b, true);
}

// A case that returns has dealt with the message; one that breaks reaches the end, where handled
// turns false and ButtonWndProc passes the message to DefWindowProc.
LRESULT HandleButtonMessage(TButtonState& b, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    switch (msg) {
    case WM_SETFONT:
        b.font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) RedrawButton(b);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(b.font);
    case WM_SETTEXT: {
        // The default procedure stores the new text, so it has to run before the redraw is
        // requested.
        LRESULT result = DefWindowProc(b.hwnd, msg, wParam, lParam);
        RedrawButton(b);
        return result;
    }
    case WM_ENABLE: RedrawButton(b); return 0;
    case WM_GETDLGCODE: return DialogCode(b.hwnd);
    case WM_SETFOCUS:
        b.focused = true;
        RedrawButton(b);
        if (StyleOf(b.hwnd) & BS_NOTIFY) NotifyButtonParent(b, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        b.focused = false;
        // Losing the focus in the middle of a press cancels it without a click.
        if (b.spaceDown || b.tracking) Release(b, false);
        RedrawButton(b);
        if (StyleOf(b.hwnd) & BS_NOTIFY) NotifyButtonParent(b, BN_KILLFOCUS);
        return 0;
    // Claims the background as erased: the push, check and group painters fill the whole client
    // area themselves, and erasing first would flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // A DC in wParam is painted on directly, without BeginPaint and EndPaint.
        HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(b.hwnd, &ps);
        PaintButton(b, dc);
        if (!wParam) EndPaint(b.hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        DWORD kind = KindOf(b.hwnd);
        // Radio and owner-drawn buttons (and any with BS_NOTIFY) tell of the second click.
        if (IsRadio(kind) || kind == BS_OWNERDRAW || (StyleOf(b.hwnd) & BS_NOTIFY)) {
            NotifyButtonParent(b, BN_DOUBLECLICKED);
            return 0;
        }
        // The second press of a quick pair arrives as a double click instead of WM_LBUTTONDOWN.
        // Treating it as a press makes two fast clicks on a check box count as two.
        OnButtonMouseDown(b);
        return 0;
    }
    case WM_LBUTTONDOWN: OnButtonMouseDown(b); return 0;
    case WM_MOUSEMOVE:
        if (b.tracking) {
            TRect r;
            GetClientRect(b.hwnd, &r);
            // Dragging off the button lifts it and dragging back presses it again; the press
            // itself goes on until the mouse button is released.
            SetPushed(b, PtInRect(&r, TPoint{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (b.tracking) Release(b, true);
        return 0;
    case WM_CAPTURECHANGED:
        if (b.tracking && reinterpret_cast<HWND>(lParam) != b.hwnd) Release(b, false);
        return 0;
    case WM_KEYDOWN:
        // Space cannot begin a press while the mouse holds one. Key repeats come through here too,
        // but SetPushed ignores them.
        if (wParam == VK_SPACE && Clickable(b.hwnd) && !b.tracking) {
            b.spaceDown = true;
            SetPushed(b, true);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_SPACE && b.spaceDown) {
            Release(b, true);
            return 0;
        }
        break;
    case WM_SYSKEYUP:
        // A key released together with Alt gives up the press without a click, and the message
        // still goes on to the default procedure.
        if (b.spaceDown) Release(b, false);
        break;
    case BM_GETCHECK: return b.check;
    case BM_SETCHECK: SetCheck(b, static_cast<UINT>(wParam)); return 0;
    case BM_GETSTATE: return b.check | (b.pushed ? BST_PUSHED : 0) | (b.focused ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(b, wParam != 0); return 0;
    case BM_SETSTYLE: {
        // Replaces the low 16 bits, which hold the button styles, and keeps the window styles
        // above them: 0x50010000 with wParam 1 becomes 0x50010001.
        DWORD style = (StyleOf(b.hwnd) & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
        SetWindowLong(b.hwnd, GWL_STYLE, static_cast<LONG>(style));
        if (LOWORD(lParam)) RedrawButton(b);
        return 0;
    }
    case BM_CLICK:
        if (Clickable(b.hwnd) && IsWindowEnabled(b.hwnd)) {
            // Goes through the real mouse messages, so focus, highlight and click notifications
            // come as from a user. The handle is tested in between because a handler of the first
            // message may destroy the button.
            HWND hwnd = b.hwnd;
            SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            if (IsWindow(hwnd)) SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
        }
        return 0;
    case BCM_SETNOTE:
        b.note = lParam ? String(reinterpret_cast<LPCWSTR>(lParam)) : String();
        RedrawButton(b);
        return TRUE;
    case BCM_GETNOTELENGTH: return static_cast<LRESULT>(b.note.size());
    case BCM_GETNOTE: {
        auto* size = reinterpret_cast<DWORD*>(wParam);
        auto* buffer = reinterpret_cast<Char*>(lParam);
        // The size must leave room for the terminator. A note of 5 characters needs at least 6;
        // given 5, the call writes 6 back and fails without touching the buffer.
        if (!size || !buffer || *size <= b.note.size()) {
            if (size) *size = static_cast<DWORD>(b.note.size() + 1);
            return FALSE;
        }
        std::copy(b.note.begin(), b.note.end(), buffer);
        buffer[b.note.size()] = 0;
        return TRUE;
    }
    case BM_GETIMAGE: return wParam == IMAGE_ICON ? b.icon : b.bitmap;
    case BM_SETIMAGE: {
        LPARAM& slot = wParam == IMAGE_ICON ? b.icon : b.bitmap;
        LPARAM previous = slot;
        slot = lParam;
        RedrawButton(b);
        return previous;
    }
    default: break;
    }
    handled = false;
    return 0;
}

}  // namespace

void RegisterButtonClass() {
    WNDCLASSEX wc;
    // CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK, on which BN_DOUBLECLICKED
    // depends.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS | CS_PARENTDC;
    wc.lpfnWndProc = ButtonWndProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = u"Button";
    RegisterClassEx(&wc);
}

LRESULT ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto b = std::make_shared<TButtonState>();
        b->hwnd = hwnd;
        // Entered before the default procedure runs, so that any message sent during the rest of
        // the creation finds its state.
        ButtonStates()[hwnd] = b;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_NCDESTROY) {
        // Drops only the table's share; a handler further up the stack keeps the state until it
        // returns.
        ButtonStates().erase(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    PButtonState b = ButtonStateOf(hwnd);  // kept alive while a notification runs
    if (!b) return DefWindowProc(hwnd, msg, wParam, lParam);
    bool handled = true;
    LRESULT result = HandleButtonMessage(*b, msg, wParam, lParam, handled);
    return handled ? result : DefWindowProc(hwnd, msg, wParam, lParam);
}
