// The static control's window procedure. It keeps only its font and image; the text is the
// window's own.

#include "platform/win/Static.h"

#include "platform/win/Button.h"
#include "platform/win/ControlsInternal.h"
#include "platform/win/Cursors.h"
#include "platform/win/DrawControls.h"
#include "platform/win/DrawText.h"
#include "platform/win/Font.h"
#include "platform/win/Paint.h"
#include "platform/win/SysColors.h"
#include "platform/win/Text.h"

#include <unordered_map>

namespace {

// One control's state, created at WM_NCCREATE and erased at WM_NCDESTROY. Both handles are
// borrowed: nothing here deletes them, so the sender of WM_SETFONT or STM_SETIMAGE has to keep
// them alive while the control uses them.
struct TStaticState {
    HFONT font = nullptr;
    // Holds a bitmap or an icon handle as a plain number. The control's style, not the message
    // that set it, decides in PaintStatic which of the two it is read as.
    LPARAM image = 0;  // STM_SETIMAGE / STM_SETICON
};

std::unordered_map<HWND, TStaticState>& StaticStates() {
    static auto& states = *new std::unordered_map<HWND, TStaticState>;  // never destroyed: exit handlers may still use it
    return states;
}

using ControlsInternal::StyleOf;
using ControlsInternal::TextOf;

// Sends only when the control has SS_NOTIFY and is a real child, because GetParent can also answer
// the owner of a popup window. The wParam packs the id low and the code high: id 5 with code 1
// gives 0x00010005.
void NotifyStaticParent(HWND hwnd, WORD code) {
    if (!(StyleOf(hwnd) & SS_NOTIFY) || !(StyleOf(hwnd) & WS_CHILD)) return;
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

// The default colours go into the DC before the parent is asked, so a parent that sets its own
// while handling WM_CTLCOLORSTATIC overrides them. A null answer falls back to the button-face
// brush. The caller must not delete the result, which belongs to the parent or to the system
// colours.
HBRUSH AskParentForStaticColours(HWND hwnd, HDC dc) {
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    HBRUSH brush = nullptr;
    HWND parent = GetParent(hwnd);
    if (parent && (StyleOf(hwnd) & WS_CHILD))
        brush = reinterpret_cast<HBRUSH>(
            SendMessage(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

// Turns the style into DrawText flags. Left, centred and right text wraps at words; the other
// kinds that reach this function stay on one line.
void PaintText(HWND hwnd, HDC dc, TRect r, DWORD style) {
    DWORD kind = style & SS_TYPEMASK;
    UINT format = DT_EXPANDTABS;
    if (kind == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
    else if (kind == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
    else if (kind == SS_LEFT) format |= DT_WORDBREAK;
    else format |= DT_SINGLELINE;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // DT_VCENTER works only together with DT_SINGLELINE, so vertical centring has to give up word
    // wrapping.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: format |= DT_END_ELLIPSIS; break;
    case SS_PATHELLIPSIS: format |= DT_PATH_ELLIPSIS; break;
    case SS_WORDELLIPSIS: format |= DT_WORD_ELLIPSIS; break;
    default: break;
    }
    String text = TextOf(hwnd);
    // PaintStatic has already filled the background, so the text must not paint boxes of the DC's
    // background colour over it.
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

void PaintBitmap(HDC dc, TRect r, HBITMAP bitmap, bool centre) {
    BITMAP info;
    // GetObject answers the number of bytes it wrote; another value means the handle is not a
    // usable bitmap, and nothing is drawn.
    if (!bitmap || GetObject(bitmap, sizeof info, &info) != static_cast<int>(sizeof info)) return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    // A bitmap 40 wide in a rectangle 100 wide starts 30 in. One 140 wide starts at -20, so both
    // sides are cut equally.
    int x = centre ? r.Left + (r.Width() - info.bmWidth) / 2 : r.Left;
    int y = centre ? r.Top + (r.Height() - info.bmHeight) / 2 : r.Top;
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before that DC is deleted, since a bitmap can be
    // selected into only one DC at a time.
    SelectObject(source, old);
    DeleteDC(source);
}

// The mask keeps the background where it is white; the colours go where it is black. A
// colourless icon's mask is twice as high: the keep mask above, the inverting mask below.
void PaintIcon(HDC dc, TRect r, HICON icon, bool centre) {
    ICONINFO info;
    if (!icon || !GetIconInfo(icon, &info)) return;
    BITMAP size;
    if (GetObject(info.hbmMask, sizeof size, &size) == static_cast<int>(sizeof size)) {
        // A colourless icon with a 32 by 64 mask is drawn 32 by 32, because the two masks are
        // stacked in one bitmap.
        int width = size.bmWidth, height = info.hbmColor ? size.bmHeight : size.bmHeight / 2;
        int x = centre ? r.Left + (r.Width() - width) / 2 : r.Left;
        int y = centre ? r.Top + (r.Height() - height) / 2 : r.Top;
        HDC mask = CreateCompatibleDC(dc);
        HGDIOBJ oldMask = SelectObject(mask, info.hbmMask);
        // First pass: AND leaves the destination alone under white and clears it to black under
        // the icon's shape, ready for the colours to be combined in.
        BitBlt(dc, x, y, width, height, mask, 0, 0, SRCAND);
        if (info.hbmColor) {
            HDC colour = CreateCompatibleDC(dc);
            HGDIOBJ oldColour = SelectObject(colour, info.hbmColor);
            // Colours under the white of the mask are dropped, so only the icon's own pixels land.
            constexpr DWORD keepOutsideSource = 0x00220326;  // destination AND NOT source
            // This overwrites the colour bitmap itself, which is harmless to the icon because
            // GetIconInfo hands out copies.
            BitBlt(colour, 0, 0, width, height, mask, 0, 0, keepOutsideSource);
            BitBlt(dc, x, y, width, height, colour, 0, 0, SRCPAINT);
            SelectObject(colour, oldColour);
            DeleteDC(colour);
        } else {
            // Starting at source row height reads the lower mask. XOR inverts the destination
            // where that mask is white and leaves it where it is black.
            BitBlt(dc, x, y, width, height, mask, 0, height, SRCINVERT);
        }
        SelectObject(mask, oldMask);
        DeleteDC(mask);
    }
    // GetIconInfo creates both bitmaps for its caller, so they are deleted on every path after it
    // succeeds, even when the mask's size could not be read.
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
}

// Paints the whole control for WM_PAINT. The font and the parent's colours are put into the DC
// before the kind is looked at, so text drawing finds them ready.
void PaintStatic(HWND hwnd, HDC dc) {
    TStaticState& s = StaticStates()[hwnd];
    TRect r;
    GetClientRect(hwnd, &r);
    DWORD style = StyleOf(hwnd);
    DWORD kind = style & SS_TYPEMASK;
    HGDIOBJ oldFont = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(SYSTEM_FONT));
    HBRUSH background = AskParentForStaticColours(hwnd, dc);
    // A sunken static carries a half-sunken border around whatever it shows.
    if (style & SS_SUNKEN) {
        // BF_ADJUST shrinks r by the border just drawn, so everything below stays inside it: a 100
        // by 20 client area leaves 98 by 18.
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    }
    switch (kind) {
    case SS_BLACKRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); break;
    case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); break;
    // The etched kinds and the frames above draw only their lines and leave the inside as it was.
    case SS_ETCHEDHORZ: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); break;
    case SS_ETCHEDVERT: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); break;
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); break;
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_STATIC;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis.itemAction = ODA_DRAWENTIRE;
        if (!IsWindowEnabled(hwnd)) dis.itemState |= ODS_DISABLED;
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = r;
        // The parent draws during this call; dis lives on the stack, so its address is valid only
        // until SendMessage returns.
        if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        break;
    }
    case SS_BITMAP:
    case SS_ICON:
        // The fill comes first because the picture may be smaller than the control, or not set at
        // all.
        FillRect(dc, &r, background);
        if (kind == SS_BITMAP) PaintBitmap(dc, r, reinterpret_cast<HBITMAP>(s.image), (style & SS_CENTERIMAGE) != 0);
        else PaintIcon(dc, r, reinterpret_cast<HICON>(s.image), (style & SS_CENTERIMAGE) != 0);
        break;
    default:
        FillRect(dc, &r, background);
        PaintText(hwnd, dc, r, style);
        break;
    }
    // The DC may belong to the sender of WM_PAINT, so it gets its own font back.
    SelectObject(dc, oldFont);
}

// Setting handled to false asks StaticWndProc to pass the message to DefWindowProc; the result
// returned with it is then ignored.
LRESULT HandleStaticMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    TStaticState& s = StaticStates()[hwnd];
    switch (msg) {
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_SETTEXT: {
        // DefWindowProc stores the text first, so the repaint requested afterwards shows the new
        // one.
        LRESULT result = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    case WM_ENABLE:
        // The text colour depends on the enabled state, so the control has to be repainted.
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyStaticParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
        return 0;
    case WM_NCHITTEST:
        // Without SS_NOTIFY the control lets the mouse through to the window beneath it, so clicks
        // do not reach the button cases below.
        if (!(StyleOf(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
        break;
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Claims the erasing is done, since PaintStatic fills the background where its kind needs it;
    // erasing here as well would flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // A DC in wParam means the sender wants the control drawn there. BeginPaint and EndPaint
        // are then both skipped, as they must stay paired.
        HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(hwnd, &ps);
        PaintStatic(hwnd, dc);
        if (!wParam) EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: NotifyStaticParent(hwnd, STN_CLICKED); return 0;
    case WM_LBUTTONDBLCLK: NotifyStaticParent(hwnd, STN_DBLCLK); return 0;
    case STM_SETICON:
    case STM_SETIMAGE: {
        LPARAM previous = s.image;
        // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam. The previous handle is
        // answered so that the sender can release it.
        s.image = msg == STM_SETICON ? static_cast<LPARAM>(wParam) : lParam;
        InvalidateRect(hwnd, nullptr, TRUE);
        return previous;
    }
    case STM_GETICON:
    case STM_GETIMAGE: return s.image;
    default: break;
    }
    handled = false;
    return 0;
}

}  // namespace

void RegisterStaticClass() {
    WNDCLASSEX wc;
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and STN_DBLCLK would never be
    // sent.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS | CS_PARENTDC;
    wc.lpfnWndProc = StaticWndProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = u"Static";
    RegisterClassEx(&wc);
}

// Ties the state to the window's life: the entry is made on WM_NCCREATE, replacing one left under
// the same handle, and removed on WM_NCDESTROY.
LRESULT StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        StaticStates()[hwnd] = TStaticState{};
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_NCDESTROY) {
        StaticStates().erase(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // Messages can arrive before WM_NCCREATE or after WM_NCDESTROY. They must not reach
    // HandleStaticMessage, whose map lookup would insert an entry for the window.
    if (!StaticStates().count(hwnd)) return DefWindowProc(hwnd, msg, wParam, lParam);
    bool handled = true;
    LRESULT result = HandleStaticMessage(hwnd, msg, wParam, lParam, handled);
    return handled ? result : DefWindowProc(hwnd, msg, wParam, lParam);
}
