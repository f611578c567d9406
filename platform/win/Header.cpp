// The header control: its sections, their layout and order, hit tests, sizing by the dividers,
// clicks and painting.

#include "platform/win/Header.h"

#include "platform/win/DrawControls.h"
#include "platform/win/DrawText.h"
#include "platform/win/Focus.h"
#include "platform/win/Font.h"
#include "platform/win/Paint.h"
#include "platform/win/SysColors.h"
#include "platform/win/Text.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

struct THeaderItem {
    int width = 0;
    String text;
    int format = HDF_LEFT | HDF_STRING;
    LPARAM lParam = 0;
    int image = -1;
};

// State of one header window. An item's index in items is its identity to callers, while order
// alone decides where it is drawn. The order must stay a permutation of 0 to Count - 1, because
// layout, painting and hit tests index items through it without checking.
struct THeaderState {
    HWND hwnd = nullptr;
    std::vector<THeaderItem> items;
    std::vector<int> order;  // display position -> item index
    // Null means DEFAULT_GUI_FONT, both for measuring and for painting.
    HFONT font = nullptr;
    // Only borrowed: replacing the list hands the old one back to the sender and destroys nothing.
    HIMAGELIST images = nullptr;
    int tracking = -1;       // item whose divider is being dragged
    int trackOffset = 0;     // pointer x less the divider's x at the press
    int pressed = -1;        // item pressed as a button
    // Whether the pointer is over the pressed section now; it decides both the sunken look and
    // whether the release counts as a click.
    bool pressedInside = false;
    int hot = -1;
};
using PHeaderState = std::shared_ptr<THeaderState>;

std::unordered_map<HWND, PHeaderState>& HeaderStates() {
    static auto& states = *new std::unordered_map<HWND, PHeaderState>;  // never destroyed: exit handlers may still use it
    return states;
}

PHeaderState HeaderStateOf(HWND hwnd) {
    auto it = HeaderStates().find(hwnd);
    return it == HeaderStates().end() ? nullptr : it->second;
}

int Count(const THeaderState& h) { return static_cast<int>(h.items.size()); }
bool ValidIndex(const THeaderState& h, int i) { return i >= 0 && i < Count(h); }

// Text height plus 7 pixels, so a 13-pixel font gives a header of 20. A hidden header reports 0
// and so takes no room in HDM_LAYOUT.
int Height(const THeaderState& h) {
    if (GetWindowLong(h.hwnd, GWL_STYLE) & HDS_HIDDEN) return 0;
    return MeasureFontMetrics(h.font ? h.font : GetStockObject(DEFAULT_GUI_FONT)).tmHeight + 7;
}

// Returns the whole client rectangle, not just a height.
TRect HeaderClientHeight(const THeaderState& h) {
    TRect client{};
    GetClientRect(h.hwnd, &client);
    return client;
}

// Adds up widths in display order until it meets the item. With widths 50, 80, 30 and order 2, 0,
// 1, item 0 spans 30 to 80. An index absent from the order gives an empty rectangle.
TRect HeaderItemRect(const THeaderState& h, int index) {
    TRect client = HeaderClientHeight(h);
    int left = 0;
    for (int pos = 0; pos < Count(h); ++pos) {
        int i = h.order[static_cast<std::size_t>(pos)];
        int width = h.items[static_cast<std::size_t>(i)].width;
        if (i == index) return Rect(left, 0, left + width, client.Bottom);
        left += width;
    }
    return Rect(0, 0, 0, 0);
}

int DisplayPosition(const THeaderState& h, int index) {
    auto it = std::find(h.order.begin(), h.order.end(), index);
    return it == h.order.end() ? -1 : static_cast<int>(it - h.order.begin());
}

// Dividers are looked at right to left, so the divider of a section dragged down to nothing
// is found before the one under it ("open" divider: the hidden section to the right).
void HitTestHeader(const THeaderState& h, HDHITTESTINFO& info) {
    TRect client = HeaderClientHeight(h);
    info.flags = 0;
    info.iItem = -1;
    TPoint p = info.pt;
    if (p.Y < client.Top) info.flags |= HHT_ABOVE;
    if (p.Y >= client.Bottom) info.flags |= HHT_BELOW;
    if (p.X < client.Left) info.flags |= HHT_TOLEFT;
    if (p.X >= client.Right) info.flags |= HHT_TORIGHT;
    // Outside the client area the direction bits may combine, such as above and to the left, and
    // no item is reported.
    if (info.flags) return;
    for (int pos = Count(h) - 1; pos >= 0; --pos) {
        int i = h.order[static_cast<std::size_t>(pos)];
        TRect r = HeaderItemRect(h, i);
        // Both ends are inclusive: a divider at 100 answers from 96 to 104. Dividers are tested
        // before section bodies, so these points count as the divider although they also lie
        // inside a section.
        if (p.X < r.Right - HeaderDividerReach || p.X > r.Right + HeaderDividerReach) continue;
        // Take a section ending at 100 followed by a hidden one, whose divider is also at 100. A
        // point at 102 finds the hidden section and reports HHT_ONDIVOPEN; a point at 98 passes it
        // over and reports HHT_ONDIVIDER for the visible one.
        bool hidden = h.items[static_cast<std::size_t>(i)].width == 0;
        // A hidden section's divider belongs to the section before it on its left side.
        if (hidden && p.X <= r.Right) continue;
        info.flags = hidden ? HHT_ONDIVOPEN : HHT_ONDIVIDER;
        info.iItem = i;
        return;
    }
    for (int i = 0; i < Count(h); ++i) {
        TRect r = HeaderItemRect(h, i);
        if (PtInRect(&r, p)) {
            info.flags = HHT_ONHEADER;
            info.iItem = i;
            return;
        }
    }
    info.flags = HHT_NOWHERE;
}

// Sends WM_NOTIFY synchronously and returns the parent's answer, which some callers treat as a
// veto when it is not zero. Without a parent the answer is 0, so nothing is vetoed. The parent
// gets a pointer to the caller's data, so its edits are seen when the call returns.
LRESULT NotifyHeaderParent(const THeaderState& h, UINT code, int item, HDITEMW* data = nullptr, int button = 0) {
    HWND parent = GetParent(h.hwnd);
    if (!parent) return 0;
    NMHEADERW nm;
    nm.hdr.hwndFrom = h.hwnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h.hwnd));
    nm.hdr.code = code;
    nm.iItem = item;
    nm.iButton = button;
    nm.pitem = data;
    return SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Writes only the fields the mask asks for; order is the display position, which the item itself
// does not store.
void FillItem(const THeaderItem& item, int order, HDITEMW& out) {
    if (out.mask & HDI_WIDTH) out.cxy = item.width;
    if (out.mask & HDI_FORMAT) out.fmt = item.format;
    if (out.mask & HDI_LPARAM) out.lParam = item.lParam;
    if (out.mask & HDI_IMAGE) out.iImage = item.image;
    if (out.mask & HDI_ORDER) out.iOrder = order;
    if ((out.mask & HDI_TEXT) && out.pszText && out.cchTextMax > 0) {
        // One character is kept for the terminator: a buffer of 4 receives "Nam" from "Name".
        std::size_t n = std::min<std::size_t>(item.text.size(), static_cast<std::size_t>(out.cchTextMax) - 1);
        std::copy_n(item.text.data(), n, out.pszText);
        out.pszText[n] = 0;
    }
}

// Copies only the masked fields, so the others keep their values. HDI_ORDER is left to the
// callers, since the order belongs to the whole header. A negative width becomes 0, and a null
// text clears the text.
void ApplyHeaderItem(THeaderItem& item, const HDITEMW& in) {
    if (in.mask & HDI_WIDTH) item.width = std::max(in.cxy, 0);
    if (in.mask & HDI_FORMAT) item.format = in.fmt;
    if (in.mask & HDI_LPARAM) item.lParam = in.lParam;
    if (in.mask & HDI_IMAGE) item.image = in.iImage;
    if (in.mask & HDI_TEXT) item.text = in.pszText ? String(in.pszText) : String();
}

void MoveToPosition(THeaderState& h, int index, int position) {
    auto it = std::find(h.order.begin(), h.order.end(), index);
    if (it != h.order.end()) h.order.erase(it);
    // Clamped after the item has been taken out, so the position counts among the remaining ones.
    // Moving item 0 to position 2 in 0, 1, 2 leaves 1, 2 and then gives 1, 2, 0.
    position = std::clamp(position, 0, static_cast<int>(h.order.size()));
    h.order.insert(h.order.begin() + position, index);
}

LRESULT InsertHeaderItem(THeaderState& h, int index, const HDITEMW* in) {
    if (!in) return -1;
    index = std::clamp(index, 0, Count(h));
    THeaderItem item;
    ApplyHeaderItem(item, *in);
    h.items.insert(h.items.begin() + index, item);
    // Items at or after the new index have moved up by one, so the order must follow. Inserting at
    // 1 into order 2, 0, 1 gives 3, 0, 2; the new item then goes to position 1, for 3, 1, 0, 2,
    // unless HDI_ORDER names another.
    for (int& i : h.order)
        if (i >= index) ++i;
    h.order.push_back(index);
    MoveToPosition(h, index, (in->mask & HDI_ORDER) ? in->iOrder : index);
    InvalidateRect(h.hwnd, nullptr, TRUE);
    return index;
}

BOOL DeleteHeaderItem(THeaderState& h, int index) {
    if (!ValidIndex(h, index)) return FALSE;
    h.items.erase(h.items.begin() + index);
    h.order.erase(std::find(h.order.begin(), h.order.end(), index));
    // Closes the gap in the numbering: deleting item 0 from order 2, 0, 1 leaves 2, 1, which
    // becomes 1, 0.
    for (int& i : h.order)
        if (i > index) --i;
    // These hold item indexes, which may name another section after the deletion, so any press or
    // drag is dropped.
    h.hot = h.pressed = h.tracking = -1;
    InvalidateRect(h.hwnd, nullptr, TRUE);
    return TRUE;
}

// Sets an item through the changing (vetoable) and changed notifications.
BOOL SetHeaderItem(THeaderState& h, int index, HDITEMW in) {
    if (!ValidIndex(h, index)) return FALSE;
    // The item is changed only after the parent agrees. As in is a local copy handed over by
    // pointer, a width or text the parent adjusts here is what gets applied.
    if (NotifyHeaderParent(h, HDN_ITEMCHANGINGW, index, &in)) return FALSE;
    ApplyHeaderItem(h.items[static_cast<std::size_t>(index)], in);
    if (in.mask & HDI_ORDER) MoveToPosition(h, index, in.iOrder);
    NotifyHeaderParent(h, HDN_ITEMCHANGEDW, index, &in);
    InvalidateRect(h.hwnd, nullptr, TRUE);
    return TRUE;
}

void PaintHeader(THeaderState& h, HDC dc) {
    TRect client = HeaderClientHeight(h);
    HGDIOBJ oldFont = SelectObject(dc, h.font ? h.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int right = 0;
    for (int pos = 0; pos < Count(h); ++pos) {
        int i = h.order[static_cast<std::size_t>(pos)];
        const THeaderItem& item = h.items[static_cast<std::size_t>(i)];
        TRect r = HeaderItemRect(h, i);
        // Taken before the zero-width check, so right ends at the edge of the last section even
        // when that one is hidden.
        right = r.Right;
        if (r.Right <= r.Left) continue;
        bool down = i == h.pressed && h.pressedInside;
        TRect edge = r;
        FillRect(dc, &edge, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &edge, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
        TRect text = Rect(r.Left + 6, r.Top, r.Right - 6, r.Bottom);
        // Shifts the contents by one pixel along with the sunken edge, so the section looks pushed
        // in.
        if (down) OffsetRect(&text, 1, 1);
        int cx = 0, cy = 0;
        if ((item.format & HDF_IMAGE) && h.images && item.image >= 0 && ImageList_GetIconSize(h.images, &cx, &cy)) {
            // Centres the image vertically: 16 pixels in a height of 20 start 2 below the top. The
            // text rectangle then loses the image's width plus 2 on the image's side, so the text
            // cannot run over it.
            int y = text.Top + (text.Bottom - text.Top - cy) / 2;
            if (item.format & HDF_BITMAP_ON_RIGHT) {
                ImageList_Draw(h.images, item.image, dc, text.Right - cx, y, ILD_TRANSPARENT);
                text.Right -= cx + 2;
            } else {
                ImageList_Draw(h.images, item.image, dc, text.Left, y, ILD_TRANSPARENT);
                text.Left += cx + 2;
            }
        }
        if ((item.format & HDF_STRING) && !item.text.empty()) {
            UINT align = (item.format & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                         : (item.format & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                                          : DT_LEFT;
            DrawText(dc, item.text.c_str(), -1, &text, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
    }
    // The area after the last section is one empty section.
    if (right < client.Right) {
        TRect rest = Rect(right, 0, client.Right, client.Bottom);
        FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT | BF_SOFT);
    }
    // The caller's font goes back before the DC does; WM_PRINTCLIENT paints on a DC the sender
    // owns.
    SelectObject(dc, oldFont);
}

// Asks the parent before touching any state, so a veto leaves nothing to undo. The capture keeps
// mouse moves coming when the pointer leaves the header.
void BeginTrack(THeaderState& h, int item, int x) {
    HDITEMW data;
    data.mask = HDI_WIDTH;
    data.cxy = h.items[static_cast<std::size_t>(item)].width;
    if (NotifyHeaderParent(h, HDN_BEGINTRACKW, item, &data)) return;  // vetoed
    h.tracking = item;
    // Keeps the divider from jumping to the pointer. Pressed at 103 on a divider at 100, the
    // offset is 3; with the section starting at 40, moving to 120 gives 120 - 3 - 40 = 77.
    h.trackOffset = x - HeaderItemRect(h, item).Right;
    SetCapture(h.hwnd);
}

// Needs h.tracking to be a valid item. It measures from the section's left edge, which does not
// depend on its own width, so the result stays right while a full drag resizes the section.
// Dragging past the left edge gives 0.
int TrackedWidth(const THeaderState& h, int x) {
    return std::max(0, x - h.trackOffset - static_cast<int>(HeaderItemRect(h, h.tracking).Left));
}

void TrackHeaderDivider(THeaderState& h, int x) {
    HDITEMW data;
    data.mask = HDI_WIDTH;
    data.cxy = TrackedWidth(h, x);
    if (NotifyHeaderParent(h, HDN_TRACKW, h.tracking, &data)) {
        // A veto of tracking ends it, as an end of tracking would.
        h.tracking = -1;
        ReleaseCapture();
        return;
    }
    // Without HDS_FULLDRAG the section keeps its width during the drag and changes only in
    // EndTrack.
    if (GetWindowLong(h.hwnd, GWL_STYLE) & HDS_FULLDRAG) SetHeaderItem(h, h.tracking, data);
}

void EndTrack(THeaderState& h, int x) {
    int item = h.tracking;
    HDITEMW data;
    data.mask = HDI_WIDTH;
    // Computed before tracking is cleared, because TrackedWidth looks the item up through it.
    data.cxy = TrackedWidth(h, x);
    h.tracking = -1;
    ReleaseCapture();
    // The answer is ignored; the parent can still refuse the new width through HDN_ITEMCHANGINGW
    // in SetHeaderItem.
    NotifyHeaderParent(h, HDN_ENDTRACKW, item, &data);
    SetHeaderItem(h, item, data);
}

void OnHeaderButtonDown(THeaderState& h, TPoint p) {
    HDHITTESTINFO hit;
    hit.pt = p;
    HitTestHeader(h, hit);
    if (hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
        BeginTrack(h, hit.iItem, p.X);
    } else if ((hit.flags & HHT_ONHEADER) && (GetWindowLong(h.hwnd, GWL_STYLE) & HDS_BUTTONS)) {
        h.pressed = hit.iItem;
        h.pressedInside = true;
        SetCapture(h.hwnd);
        InvalidateRect(h.hwnd, nullptr, TRUE);
    }
}

void OnHeaderMouseMove(THeaderState& h, TPoint p) {
    if (h.tracking >= 0) {
        TrackHeaderDivider(h, p.X);
        return;
    }
    HDHITTESTINFO hit;
    hit.pt = p;
    HitTestHeader(h, hit);
    int under = (hit.flags & HHT_ONHEADER) ? hit.iItem : -1;
    if (h.pressed >= 0) {
        // Sliding off the pressed section raises it and sliding back sinks it again. The press
        // itself lasts until the button is released or the capture is lost.
        bool inside = under == h.pressed;
        if (inside != h.pressedInside) InvalidateRect(h.hwnd, nullptr, TRUE);
        h.pressedInside = inside;
    } else if ((GetWindowLong(h.hwnd, GWL_STYLE) & HDS_HOTTRACK) && under != h.hot) {
        h.hot = under;
        InvalidateRect(h.hwnd, nullptr, TRUE);
    }
}

void OnHeaderButtonUp(THeaderState& h, TPoint p) {
    if (h.tracking >= 0) {
        EndTrack(h, p.X);
        return;
    }
    if (h.pressed < 0) return;
    // Item and inside are saved first because the press is ended before the parent hears of the
    // click. Its handler may send messages back to this header and should find no press in
    // progress.
    int item = h.pressed;
    bool inside = h.pressedInside;
    h.pressed = -1;
    ReleaseCapture();
    InvalidateRect(h.hwnd, nullptr, TRUE);
    if (inside) NotifyHeaderParent(h, HDN_ITEMCLICKW, item);
}

// Answers the messages the header knows and clears handled for the rest, which HeaderWndProc then
// passes to DefWindowProc.
LRESULT HandleHeaderMessage(THeaderState& h, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    TPoint mouse{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (msg) {
    case HDM_GETITEMCOUNT: return Count(h);
    case HDM_INSERTITEMW: return InsertHeaderItem(h, static_cast<int>(wParam), reinterpret_cast<const HDITEMW*>(lParam));
    case HDM_DELETEITEM: return DeleteHeaderItem(h, static_cast<int>(wParam));
    case HDM_GETITEMW: {
        auto* out = reinterpret_cast<HDITEMW*>(lParam);
        int i = static_cast<int>(wParam);
        if (!out || !ValidIndex(h, i)) return FALSE;
        FillItem(h.items[static_cast<std::size_t>(i)], DisplayPosition(h, i), *out);
        return TRUE;
    }
    case HDM_SETITEMW: {
        auto* in = reinterpret_cast<const HDITEMW*>(lParam);
        return in ? SetHeaderItem(h, static_cast<int>(wParam), *in) : FALSE;
    }
    case HDM_LAYOUT: {
        auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        if (!layout || !layout->prc || !layout->pwpos) return FALSE;
        // Proposes a strip along the top of the given rectangle and moves that rectangle's top
        // below it. With a height of 20, a rectangle starting at 0 yields a header at y 0 and
        // leaves the caller the area from 20 down.
        int height = Height(h);
        TRect& r = *layout->prc;
        *layout->pwpos = WINDOWPOS{};
        layout->pwpos->hwnd = h.hwnd;
        layout->pwpos->x = r.Left;
        layout->pwpos->y = r.Top;
        layout->pwpos->cx = r.Right - r.Left;
        layout->pwpos->cy = height;
        r.Top += height;
        return TRUE;
    }
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!info) return -1;
        HitTestHeader(h, *info);
        return info->iItem;
    }
    case HDM_GETITEMRECT: {
        auto* r = reinterpret_cast<TRect*>(lParam);
        int i = static_cast<int>(wParam);
        if (!r || !ValidIndex(h, i)) return FALSE;
        *r = HeaderItemRect(h, i);
        return TRUE;
    }
    case HDM_ORDERTOINDEX: {
        int pos = static_cast<int>(wParam);
        return pos >= 0 && pos < Count(h) ? h.order[static_cast<std::size_t>(pos)] : -1;
    }
    case HDM_GETORDERARRAY: case HDM_SETORDERARRAY: {
        auto* array = reinterpret_cast<int*>(lParam);
        if (!array || static_cast<int>(wParam) != Count(h)) return FALSE;
        if (msg == HDM_GETORDERARRAY) {
            std::copy(h.order.begin(), h.order.end(), array);
            return TRUE;
        }
        std::vector<int> order(array, array + wParam), sorted = order;
        // Sorting a copy proves that each index occurs once: 2, 0, 1 sorts to 0, 1, 2 and is
        // accepted, while 0, 0, 2 fails at the second place and leaves the current order
        // unchanged.
        std::sort(sorted.begin(), sorted.end());
        for (int k = 0; k < Count(h); ++k)
            if (sorted[static_cast<std::size_t>(k)] != k) return FALSE;  // not a permutation
        h.order = std::move(order);
        InvalidateRect(h.hwnd, nullptr, TRUE);
        return TRUE;
    }
    case HDM_SETIMAGELIST: {
        HIMAGELIST old = h.images;
        h.images = reinterpret_cast<HIMAGELIST>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(h.images);
    case WM_SETFONT:
        h.font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(static_cast<NativeUInt>(lParam))) InvalidateRect(h.hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(h.font);
    // Reports the background as erased, since PaintHeader fills the sections and the area after
    // them; erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h.hwnd, &ps);
        PaintHeader(h, dc);
        EndPaint(h.hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: PaintHeader(h, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_LBUTTONDOWN: OnHeaderButtonDown(h, mouse); return 0;
    case WM_MOUSEMOVE: OnHeaderMouseMove(h, mouse); return 0;
    case WM_LBUTTONUP: OnHeaderButtonUp(h, mouse); return 0;
    // Arrives in place of the second button press, so a double click starts no new press or drag
    // here.
    case WM_LBUTTONDBLCLK: {
        HDHITTESTINFO hit;
        hit.pt = mouse;
        HitTestHeader(h, hit);
        if (hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) NotifyHeaderParent(h, HDN_DIVIDERDBLCLICKW, hit.iItem);
        else if (hit.flags & HHT_ONHEADER) NotifyHeaderParent(h, HDN_ITEMDBLCLICKW, hit.iItem);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing the capture to another window cancels a drag or press without a click or a final
        // width. Gaining it again for this same window must not.
        if (reinterpret_cast<HWND>(lParam) != h.hwnd) {
            h.tracking = -1;
            if (h.pressed >= 0) InvalidateRect(h.hwnd, nullptr, TRUE);
            h.pressed = -1;
        }
        return 0;
    default: handled = false; return 0;
    }
}

LRESULT HeaderWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto state = std::make_shared<THeaderState>();
        state->hwnd = hwnd;
        // State exists from WM_NCCREATE to WM_NCDESTROY; messages outside that span find none and
        // get default handling.
        HeaderStates()[hwnd] = state;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_NCDESTROY) {
        HeaderStates().erase(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    PHeaderState h = HeaderStateOf(hwnd);  // kept alive while a notification runs
    if (!h) return DefWindowProc(hwnd, msg, wParam, lParam);
    bool handled = true;
    LRESULT result = HandleHeaderMessage(*h, msg, wParam, lParam, handled);
    return handled ? result : DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterHeaderClass() {
    WNDCLASSEX wc;
    // CS_DBLCLKS is what makes the window receive WM_LBUTTONDBLCLK, on which both double-click
    // notifications depend.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = HeaderWndProc;
    wc.lpszClassName = WC_HEADERW;
    RegisterClassEx(&wc);
}
