// The list view: items or an owner-data count, states with their change notifications,
// columns through the header child, the geometry of the four views computed per index (so an
// owner-data list of millions costs only its visible rows), scrolling, finding, hit tests,
// the mouse and painting.

#include "platform/win/ListView.h"

#include "platform/win/DrawControls.h"
#include "platform/win/DrawText.h"
#include "platform/win/Edit.h"
#include "platform/win/Focus.h"
#include "platform/win/Font.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/SysColors.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Text.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Holds one row of a list that stores its own items; an owner-data list leaves the vector empty
// and keeps a bare count. With textCallback set the parent is asked for the text at each display,
// and image may hold I_IMAGECALLBACK, which has the same effect for column 0.
struct TListViewItem {
    String text;
    bool textCallback = false;
    int image = 0;
    UINT state = 0;
    LPARAM lParam = 0;
    std::vector<String> subItems;  // column 1 onwards
};

// Everything one list window remembers, shared through PListState so that it outlives a window
// destroyed during a notification. The indexes focused, pressed and editing use -1 for none, and
// top, firstColumn and origin each serve particular views, so ClampListViewScroll has to run after
// any change of count, size, font or view.
struct TListState {
    HWND hwnd = nullptr, header = nullptr;
    std::vector<TListViewItem> items;
    int ownerCount = 0;
    // The map is ordered on purpose: NextListViewItem jumps along it with upper_bound, and
    // shrinking the count cuts off its tail with lower_bound.
    std::map<int, UINT> ownerStates;  // owner data: the selection and focus the control keeps
    // Maps a header position to the sub-item shown there. Its size is the column count, so each
    // insertion or deletion in the header needs the same change here.
    std::vector<int> columnSubItems;
    // Indexed directly by the LVSIL_ values. The list borrows these handles: LVM_SETIMAGELIST
    // gives the old one back to the caller, and nothing here destroys them.
    HIMAGELIST images[3] = {};
    HFONT font = nullptr;
    TPoint origin;    // icon views: the view's scroll offset; report: x only
    int top = 0;      // report: first row shown
    int firstColumn = 0;  // list: first column shown
    // The column width in list view, which also serves as the cell width in small icon view. It is
    // a divisor in several places, so LVM_SETCOLUMNWIDTH keeps it at 1 or more.
    int listColumnWidth = 120;
    DWORD exStyle = 0;
    int focused = -1;
    // The item under a button that is still down. It goes back to -1 on release, when a drag
    // starts or when another window takes the capture, and a click is reported only while it is
    // set.
    int pressed = -1;
    TPoint pressPoint;
    // Label editing: the "Edit" child, the item it edits and the edit's own procedure.
    HWND edit = nullptr;
    int editing = -1;
    WNDPROC editProc = nullptr;
    // True while EndListViewEdit runs. Destroying a focused edit sends it WM_KILLFOCUS, which
    // would otherwise end the same edit a second time.
    bool ending = false;

    // Reads the style afresh at each call rather than caching it, so a changed style takes effect
    // at once.
    bool OwnerData() const { return GetWindowLong(hwnd, GWL_STYLE) & LVS_OWNERDATA; }
    int Count() const { return OwnerData() ? ownerCount : static_cast<int>(items.size()); }
    DWORD View() const { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & LVS_TYPEMASK; }
    // Callers repeat this test after a notification, because the parent can delete items or lower
    // the count while handling it.
    bool Valid(int i) const { return i >= 0 && i < Count(); }
};
using PListState = std::shared_ptr<TListState>;

std::unordered_map<HWND, PListState>& ListViewStates() {
    static auto& states = *new std::unordered_map<HWND, PListState>;  // never destroyed: exit handlers may still use it
    return states;
}

// Returns a shared pointer, so a caller that keeps it can go on using the state after WM_NCDESTROY
// has erased the map entry. The result is null before WM_NCCREATE and after that erasure.
PListState ListViewStateOf(HWND hwnd) {
    auto it = ListViewStates().find(hwnd);
    return it == ListViewStates().end() ? nullptr : it->second;
}

// Fills in the common header and sends WM_NOTIFY. hdr is the first member of a larger notification
// structure, so the parent can cast the pointer back to the full type and write answers that the
// caller reads after this returns. Without a parent the result is 0, which callers take as no veto
// and no special request.
LRESULT NotifyListViewParent(TListState& l, UINT code, NMHDR& hdr) {
    HWND parent = GetParent(l.hwnd);
    if (!parent) return 0;
    hdr.hwndFrom = l.hwnd;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(l.hwnd));
    hdr.code = code;
    return SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

// Sends an item notification carrying the stored lParam, which is how the parent recognises its
// own data. The item therefore has to be in the vector when this runs: insertion notifies
// afterwards, deletion beforehand. Item -1 stands for the whole list and skips the lookup.
LRESULT NotifyItem(TListState& l, UINT code, int item, UINT oldState = 0, UINT newState = 0, UINT changed = 0,
                   TPoint at = {}) {
    NMLISTVIEW nm;
    nm.iItem = item;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = changed;
    nm.ptAction = at;
    if (!l.OwnerData() && l.Valid(item)) nm.lParam = l.items[static_cast<std::size_t>(item)].lParam;
    return NotifyListViewParent(l, code, nm.hdr);
}

// ---- Metrics

HGDIOBJ ListViewFontOf(TListState& l) { return l.font ? static_cast<HGDIOBJ>(l.font) : GetStockObject(DEFAULT_GUI_FONT); }

int TextHeight(TListState& l) { return MeasureFontMetrics(ListViewFontOf(l)).tmHeight; }

// Falls back to 32 or 16 pixels square when there is no image list or its size can't be read, so
// the cell geometry has usable numbers before any images are set.
TSize ImageSize(TListState& l, WPARAM which) {
    int cx = 0, cy = 0;
    if (l.images[which] && ImageList_GetIconSize(l.images[which], &cx, &cy)) return {cx, cy};
    return which == LVSIL_NORMAL ? TSize{32, 32} : TSize{16, 16};
}

// The taller of text plus 3 and small image plus 1. A 16 pixel font with 16 pixel images gives
// max(19, 17) = 19, while 32 pixel images would give 33. The result is a divisor throughout the
// geometry.
int ListViewRowHeight(TListState& l) { return std::max(TextHeight(l) + 3, static_cast<int>(ImageSize(l, LVSIL_SMALL).cy) + 1); }

// The size of the grid step for the current view. Report view returns a width of 0, because its
// row width comes from the header's columns through ReportWidth.
TSize CellSize(TListState& l) {
    switch (l.View()) {
    // Images wider than the spacing (extra-large icons, thumbnails) widen the cells.
    case LVS_ICON:
        // With a spacing of 75 and 96 pixel images the width is max(75, 112) = 112. The height
        // leaves room for two lines of text: 96 + 8 + 2 * 16 = 136 with a 16 pixel font.
        return {std::max(GetSystemMetrics(SM_CXICONSPACING), static_cast<int>(ImageSize(l, LVSIL_NORMAL).cx) + 16),
                ImageSize(l, LVSIL_NORMAL).cy + 8 + 2 * TextHeight(l)};
    case LVS_SMALLICON: case LVS_LIST: return {l.listColumnWidth, ListViewRowHeight(l)};
    default: return {0, ListViewRowHeight(l)};
    }
}

TRect ListViewClient(TListState& l) {
    TRect r{};
    GetClientRect(l.hwnd, &r);
    return r;
}

// The space the rows must leave free at the top: 0 outside report view or while the header is
// hidden, so callers can subtract it without testing the view.
int HeaderHeight(TListState& l) {
    if (l.View() != LVS_REPORT || !l.header || !IsWindowVisible(l.header)) return 0;
    TRect r{};
    GetWindowRect(l.header, &r);
    return r.Bottom - r.Top;
}

int ColumnCount(TListState& l) { return static_cast<int>(l.columnSubItems.size()); }

// Takes the largest right edge rather than the last column's, so the result doesn't depend on the
// order in which columns are shown. With no columns the loop never touches the header, which may
// be null, and the width is 0.
int ReportWidth(TListState& l) {
    int width = 0;
    for (int c = 0; c < ColumnCount(l); ++c) {
        TRect r{};
        SendMessage(l.header, HDM_GETITEMRECT, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&r));
        width = std::max(width, static_cast<int>(r.Right));
    }
    return width;
}

// Counts whole rows only: a 200 pixel client with a 20 pixel header and 17 pixel rows gives 180 /
// 17 = 10. The minimum of 1 keeps scrolling meaningful in a window too small for one row.
int PerPage(TListState& l) {
    TRect c = ListViewClient(l);
    return std::max(1, static_cast<int>(c.Bottom - HeaderHeight(l)) / ListViewRowHeight(l));
}

// Whole rows in one column of list view. The minimum of 1 matters because callers divide item
// indexes by it.
int ListViewRowsPerColumn(TListState& l) { return std::max(1, static_cast<int>(ListViewClient(l).Bottom) / ListViewRowHeight(l)); }

// Cells that fit side by side in the icon views, at least 1 since indexes are divided by it. A 500
// pixel client with 75 pixel cells gives 6.
int PerRow(TListState& l) { return std::max(1, static_cast<int>(ListViewClient(l).Right) / std::max(1, static_cast<int>(CellSize(l).cx))); }

// Works out an item's cell in client coordinates with the scroll position already applied, so the
// result may lie partly or wholly outside the window. IndexAt does the reverse arithmetic, and the
// two have to change together.
TRect ListViewItemBounds(TListState& l, int i) {
    TSize cell = CellSize(l);
    switch (l.View()) {
    case LVS_REPORT: {
        // With a 20 pixel header, top at 5 and 17 pixel rows, item 7 starts at 20 + 2 * 17 = 54.
        // Rows above top get a y above the header's lower edge.
        int y = HeaderHeight(l) + (i - l.top) * cell.cy;
        return Rect(-l.origin.X, y, std::max(ReportWidth(l), 1) - l.origin.X, y + cell.cy);
    }
    case LVS_LIST: {
        int per = ListViewRowsPerColumn(l);
        // Items run down each column first. With 10 rows per column, firstColumn 1 and cells of
        // 120 by 17, item 23 is in column 2, row 3, at x = 120 and y = 51.
        int x = (i / per - l.firstColumn) * cell.cx, y = (i % per) * cell.cy;
        return Rect(x, y, x + cell.cx, y + cell.cy);
    }
    default: {
        int per = PerRow(l);
        // Items run across each row first. With 6 per row and cells of 75 by 80, item 8 is in row
        // 1, column 2, at x = 150 and y = 80 before the scroll offset comes off.
        int x = (i % per) * cell.cx - l.origin.X, y = (i / per) * cell.cy - l.origin.Y;
        return Rect(x, y, x + cell.cx, y + cell.cy);
    }
    }
}

TRect IconRect(TListState& l, int i) {
    TRect b = ListViewItemBounds(l, i);
    if (l.View() == LVS_ICON) {
        TSize s = ImageSize(l, LVSIL_NORMAL);
        int x = b.Left + (b.Right - b.Left - s.cx) / 2;
        return Rect(x, b.Top + 2, x + s.cx, b.Top + 2 + s.cy);
    }
    TSize s = ImageSize(l, LVSIL_SMALL);
    // Without small images the icon has zero width, so it can't be hit and the label moves left
    // into its place.
    if (!l.images[LVSIL_SMALL]) return Rect(b.Left + 2, b.Top, b.Left + 2, b.Bottom);
    return Rect(b.Left + 2, b.Top, b.Left + 2 + s.cx, b.Bottom);
}

// The area for column 0's text, used for painting, hit tests and placing the edit box. It starts
// from IconRect, so the label follows any change in image size.
TRect LabelRect(TListState& l, int i) {
    TRect b = ListViewItemBounds(l, i);
    TRect icon = IconRect(l, i);
    if (l.View() == LVS_ICON) return Rect(b.Left + 1, icon.Bottom + 2, b.Right - 1, b.Bottom - 2);
    int right = b.Right;
    if (l.View() == LVS_REPORT && ColumnCount(l) > 0) {
        TRect first{};
        SendMessage(l.header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
        // The header reports the rectangle in its own coordinates, which don't know about
        // horizontal scrolling, so the offset is taken off here to reach client coordinates.
        right = first.Right - l.origin.X;
    }
    // A first column narrower than the icon would put the right edge before the left; the maximum
    // turns that into an empty rectangle instead of an inverted one.
    return Rect(icon.Right + 2, b.Top, std::max(right, static_cast<int>(icon.Right) + 2), b.Bottom);
}

// The first and last index whose cells meet the client area, from the geometry alone.
void VisibleRange(TListState& l, int& first, int& last) {
    int count = l.Count();
    TRect c = ListViewClient(l);
    TSize cell = CellSize(l);
    switch (l.View()) {
    case LVS_REPORT:
        first = l.top;
        // Adds the partly visible row at the bottom. With 180 pixels for 17 pixel rows, PerPage is
        // 10 with 10 pixels over, so last is top + 10, the eleventh row. With 187 pixels 11 rows
        // fit exactly, and last is again top + 10.
        last = l.top + PerPage(l) + ((c.Bottom - HeaderHeight(l)) % cell.cy ? 0 : -1);
        break;
    case LVS_LIST: {
        int per = ListViewRowsPerColumn(l);
        // Rounds up so that a column cut off at the right edge is still painted: 300 pixels with
        // 120 pixel columns gives 419 / 120 = 3.
        int columns = (c.Right + cell.cx - 1) / std::max(1, static_cast<int>(cell.cx));
        first = l.firstColumn * per;
        last = (l.firstColumn + columns) * per - 1;
        break;
    }
    default: {
        int per = PerRow(l);
        first = std::max(0, static_cast<int>(l.origin.Y / cell.cy)) * per;
        // Rounds the lower edge up to a full row. With origin 100, client height 300, 80 pixel
        // cells and 6 per row, first is 1 * 6 = 6 and last is (479 / 80) * 6 - 1 = 29, which are
        // rows 1 to 4.
        last = ((l.origin.Y + c.Bottom + cell.cy - 1) / cell.cy) * per - 1;
        break;
    }
    }
    // Brings the range within the items that exist. An empty list ends with first 0 and last -1,
    // so the paint loop doesn't run and no cache hint is sent.
    first = std::clamp(first, 0, count);
    last = std::min(last, count - 1);
}

// ---- Items, states, display information

UINT GetState(TListState& l, int i) {
    if (!l.Valid(i)) return 0;
    if (!l.OwnerData()) return l.items[static_cast<std::size_t>(i)].state;
    // An index missing from the map has no state bits, which is what keeps the map as small as the
    // selection however long the list is.
    auto it = l.ownerStates.find(i);
    return it == l.ownerStates.end() ? 0 : it->second;
}

// Writes the bits without notifying; SetState is the way in when the parent should hear of it. For
// stored items the index must be valid. For owner data only selection and focus are kept, and an
// entry left with neither is erased.
void StoreState(TListState& l, int i, UINT state) {
    if (!l.OwnerData()) {
        l.items[static_cast<std::size_t>(i)].state = state;
    } else if (state & (LVIS_SELECTED | LVIS_FOCUSED)) {
        l.ownerStates[i] = state & (LVIS_SELECTED | LVIS_FOCUSED);
    } else {
        l.ownerStates.erase(i);
    }
}

// Changes the bits of mask to state on item i, with the vetoable and the reporting
// notification; the focus moves off any other item.
bool SetState(TListState& l, int i, UINT state, UINT mask, TPoint at = {}) {
    UINT old = GetState(l, i);
    // Bits outside the mask survive. A selected item (2) given state 1 with mask 1 becomes 3,
    // focused and still selected.
    UINT updated = (old & ~mask) | (state & mask);
    // An unchanged state counts as success and sends nothing, so clicking an item that is already
    // selected and focused causes no notifications.
    if (updated == old) return true;
    // A nonzero answer is the parent's veto. It comes before anything is stored or the focus
    // moves, so a refused change leaves the list as it was.
    if (NotifyItem(l, LVN_ITEMCHANGING, i, old, updated, LVIF_STATE, at)) return false;
    if ((updated & LVIS_FOCUSED) && l.focused != i) {
        int previous = l.focused;
        // The new index is set before the recursive call that takes the focus bit from the
        // previous item. That call then finds l.focused different from its own item and doesn't
        // reset it to -1.
        l.focused = i;
        if (l.Valid(previous)) SetState(l, previous, 0, LVIS_FOCUSED);
    }
    if (!(updated & LVIS_FOCUSED) && l.focused == i) l.focused = -1;
    StoreState(l, i, updated);
    NotifyItem(l, LVN_ITEMCHANGED, i, old, updated, LVIF_STATE, at);
    InvalidateRect(l.hwnd, nullptr, TRUE);
    return true;
}

// Deselects every item but one, or all of them when except is -1. The indexes are gathered first
// because SetState can erase entries from ownerStates, which would invalidate an iterator still
// walking the map.
void ClearListViewSelection(TListState& l, int except) {
    std::vector<int> selected;
    if (l.OwnerData()) {
        for (auto& [i, s] : l.ownerStates)
            if ((s & LVIS_SELECTED) && i != except) selected.push_back(i);
    } else {
        for (int i = 0; i < l.Count(); ++i)
            if ((l.items[static_cast<std::size_t>(i)].state & LVIS_SELECTED) && i != except) selected.push_back(i);
    }
    for (int i : selected) SetState(l, i, 0, LVIS_SELECTED);
}

struct TDisplay {
    String text;
    int image = 0;
    UINT state = 0;
};

// What item i shows in a column: asked of the parent for owner data and callbacks.
TDisplay Display(TListState& l, int i, int subItem) {
    TDisplay d;
    d.state = GetState(l, i);
    bool ask = l.OwnerData();
    if (!ask) {
        const TListViewItem& item = l.items[static_cast<std::size_t>(i)];
        d.image = item.image;
        if (subItem == 0) {
            d.text = item.text;
            // A callback for either text or image is enough to ask. The stored values go into the
            // request below, so a parent that fills in one of them leaves the other as it was.
            ask = item.textCallback || item.image == I_IMAGECALLBACK;
        } else if (static_cast<std::size_t>(subItem - 1) < item.subItems.size()) {
            d.text = item.subItems[static_cast<std::size_t>(subItem - 1)];
        } else {
            // An item whose text comes from the parent has its columns' texts asked for too.
            ask = item.textCallback;
        }
    }
    if (!ask) return d;
    Char buffer[260] = {};
    NMLVDISPINFOW nm;
    // Image and state belong to the whole item, so they are requested with column 0 alone; other
    // columns ask just for text.
    nm.item.mask = LVIF_TEXT | (subItem == 0 ? LVIF_IMAGE | LVIF_STATE : 0);
    nm.item.iItem = i;
    nm.item.iSubItem = subItem;
    nm.item.stateMask = LVIS_OVERLAYMASK | LVIS_CUT | LVIS_STATEIMAGEMASK;
    nm.item.state = d.state;
    nm.item.pszText = buffer;
    nm.item.cchTextMax = 260;
    nm.item.iImage = d.image;
    NotifyListViewParent(l, LVN_GETDISPINFOW, nm.hdr);
    // Terminates the buffer in case the parent filled all 260 characters.
    buffer[259] = 0;
    // The parent may write into the buffer or point pszText at a string of its own. Either way the
    // text is copied here, so the result doesn't depend on how long that string lives.
    d.text = nm.item.pszText && nm.item.pszText != buffer ? String(nm.item.pszText) : String(buffer);
    if (subItem == 0) {
        d.image = nm.item.iImage;
        // Selection and focus stay the list's own decision; the parent's answer supplies only the
        // overlay, cut and state image bits named in stateMask.
        d.state = (d.state & (LVIS_SELECTED | LVIS_FOCUSED)) | (nm.item.state & nm.item.stateMask);
    }
    return d;
}

// Compares from the start of the text, ignoring case for A to Z only. With either partial flag
// "re" matches "Report"; without one the lengths must be equal too. A null search string matches
// nothing.
bool MatchesFindInfo(const String& text, const LVFINDINFOW& find) {
    if (!find.psz) return false;
    String wanted(find.psz);
    if (wanted.size() > text.size()) return false;
    auto lower = [](Char c) { return c >= u'A' && c <= u'Z' ? static_cast<Char>(c + 32) : c; };
    std::size_t n = (find.flags & (LVFI_PARTIAL | LVFI_SUBSTRING)) ? wanted.size() : std::max(wanted.size(), text.size());
    if (!(find.flags & (LVFI_PARTIAL | LVFI_SUBSTRING)) && wanted.size() != text.size()) return false;
    for (std::size_t k = 0; k < n; ++k)
        if (lower(text[k]) != lower(wanted[k])) return false;
    return true;
}

// Searches from the item after start, so -1 begins at the top. Stored items are compared by lParam
// or by displayed text, which may ask the parent for callback items.
int FindListViewItem(TListState& l, int start, const LVFINDINFOW* find) {
    if (!find) return -1;
    if (l.OwnerData()) {
        NMLVFINDITEMW nm;
        nm.iStart = start + 1;
        nm.lvfi = *find;
        // The list holds no text for owner data, so the parent does the search. Its answer is
        // checked against the count, and an index out of range becomes -1.
        LRESULT found = NotifyListViewParent(l, LVN_ODFINDITEMW, nm.hdr);
        return l.Valid(static_cast<int>(found)) ? static_cast<int>(found) : -1;
    }
    int count = l.Count();
    for (int k = 0; k < count; ++k) {
        int i = start + 1 + k;
        // Wrapping makes the starting item the last one tried: with 5 items and start 3 the order
        // is 4, 0, 1, 2, 3. Without LVFI_WRAP the search stops at the end.
        if (i >= count) {
            if (!(find->flags & LVFI_WRAP)) break;
            i -= count;
        }
        const TListViewItem& item = l.items[static_cast<std::size_t>(i)];
        if ((find->flags & LVFI_PARAM) ? item.lParam == find->lParam : MatchesFindInfo(Display(l, i, 0).text, *find)) return i;
    }
    return -1;
}

// ---- Scrolling

int ContentHeight(TListState& l) {
    int per = PerRow(l);
    return ((l.Count() + per - 1) / per) * static_cast<int>(CellSize(l).cy);
}

// Brings the scroll position back into range for the current view. It stops where the last page is
// full: 100 items with 10 to a page allow top to reach 90, and a list shorter than a page stays at
// 0.
void ClampListViewScroll(TListState& l) {
    TRect c = ListViewClient(l);
    switch (l.View()) {
    case LVS_REPORT:
        l.top = std::clamp(l.top, 0, std::max(0, l.Count() - PerPage(l)));
        l.origin.X = std::clamp<LONG>(l.origin.X, 0, std::max(0, ReportWidth(l) - static_cast<int>(c.Right)));
        l.origin.Y = 0;
        break;
    case LVS_LIST: {
        int per = ListViewRowsPerColumn(l);
        int columns = (l.Count() + per - 1) / per;
        int shown = std::max(1, static_cast<int>(c.Right) / std::max(1, l.listColumnWidth));
        l.firstColumn = std::clamp(l.firstColumn, 0, std::max(0, columns - shown));
        break;
    }
    default:
        l.origin.Y = std::clamp<LONG>(l.origin.Y, 0, std::max(0, ContentHeight(l) - static_cast<int>(c.Bottom)));
        l.origin.X = 0;
        break;
    }
}

// Gives the bars positions in each view's own unit: rows for report, columns for list, pixels for
// the icon views. The thumb handling of WM_VSCROLL and WM_HSCROLL reads positions back in the same
// units, so the two must agree.
void UpdateListViewScrollBars(TListState& l) {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    TRect c = ListViewClient(l);
    switch (l.View()) {
    case LVS_REPORT:
        si.nMax = l.Count() - 1;
        si.nPage = static_cast<UINT>(PerPage(l));
        si.nPos = l.top;
        SetScrollInfo(l.hwnd, SB_VERT, &si, TRUE);
        break;
    case LVS_LIST: {
        int per = ListViewRowsPerColumn(l);
        si.nMax = (l.Count() + per - 1) / per - 1;
        si.nPage = static_cast<UINT>(std::max(1, static_cast<int>(c.Right) / std::max(1, l.listColumnWidth)));
        si.nPos = l.firstColumn;
        SetScrollInfo(l.hwnd, SB_HORZ, &si, TRUE);
        break;
    }
    default:
        si.nMax = ContentHeight(l) - 1;
        si.nPage = static_cast<UINT>(c.Bottom);
        si.nPos = l.origin.Y;
        SetScrollInfo(l.hwnd, SB_VERT, &si, TRUE);
        break;
    }
}

// The common last step after a change of items, size, metrics or scrolling. Clamping comes first
// because the scroll bars are set from the clamped position.
void Changed(TListState& l) {
    ClampListViewScroll(l);
    UpdateListViewScrollBars(l);
    InvalidateRect(l.hwnd, nullptr, TRUE);
}

// dx and dy in pixels; the report scrolls by whole rows, the list by whole columns.
BOOL Scroll(TListState& l, int dx, int dy) {
    switch (l.View()) {
    // Division drops what is less than a row: 40 pixels with 17 pixel rows moves 2 rows.
    // Overshooting is harmless, as Changed clamps the result.
    case LVS_REPORT: l.top += dy / ListViewRowHeight(l); l.origin.X += dx; break;
    case LVS_LIST: l.firstColumn += dx / std::max(1, l.listColumnWidth); break;
    default: l.origin.X += dx; l.origin.Y += dy; break;
    }
    Changed(l);
    return TRUE;
}

// Scrolls by the least that brings the item into view. In report view with 10 rows a page and top
// at 5, item 20 sets top to 11, so it becomes the last whole row.
void EnsureListViewItemVisible(TListState& l, int i) {
    if (!l.Valid(i)) return;
    TRect c = ListViewClient(l);
    switch (l.View()) {
    case LVS_REPORT:
        if (i < l.top) l.top = i;
        else if (i >= l.top + PerPage(l)) l.top = i - PerPage(l) + 1;
        break;
    case LVS_LIST: {
        int column = i / ListViewRowsPerColumn(l);
        int shown = std::max(1, static_cast<int>(c.Right) / std::max(1, l.listColumnWidth));
        if (column < l.firstColumn) l.firstColumn = column;
        else if (column >= l.firstColumn + shown) l.firstColumn = column - shown + 1;
        break;
    }
    default: {
        // The bounds already include the current scroll offset, so the overhang at the top or
        // bottom can be added straight to the origin.
        TRect b = ListViewItemBounds(l, i);
        if (b.Top < 0) l.origin.Y += b.Top;
        else if (b.Bottom > c.Bottom) l.origin.Y += b.Bottom - c.Bottom;
        break;
    }
    }
    Changed(l);
}

// ---- Columns and the header

void LayoutHeader(TListState& l) {
    if (!l.header) return;
    bool show = l.View() == LVS_REPORT && !(GetWindowLong(l.hwnd, GWL_STYLE) & LVS_NOCOLUMNHEADER);
    TRect area = ListViewClient(l);
    WINDOWPOS pos;
    HDLAYOUT layout{&area, &pos};
    // The header works out its own place within the client area and writes it into pos.
    SendMessage(l.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    // The window is moved left by the scroll offset and widened by the same amount, so it still
    // covers the right side of the client area when scrolled.
    SetWindowPos(l.header, nullptr, pos.x - l.origin.X, pos.y, std::max(pos.cx + l.origin.X, ReportWidth(l) + 100),
                 pos.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // Outside report view the header is hidden rather than destroyed, so the columns are still
    // there when the view changes back.
    ShowWindow(l.header, show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

// Creates the header on first need and does nothing after that. A font set before the header
// existed is passed on here, since WM_SETFONT reaches only a header that is already there.
void EnsureHeader(TListState& l) {
    if (l.header) return;
    // Made as a child after the list's own window, so the list hears of it (WM_PARENTNOTIFY).
    l.header = CreateWindowEx(0, WC_HEADERW, u"", WS_CHILD | HDS_BUTTONS | HDS_HORZ, 0, 0, 0, 0, l.hwnd, nullptr,
                              nullptr, nullptr);
    if (l.font) SendMessage(l.header, WM_SETFONT, reinterpret_cast<WPARAM>(l.font), 0);
    LayoutHeader(l);
}

// Adds a column in any view, creating the header if necessary. An index past the end appends, and
// the position actually used is returned, or -1 on failure.
LRESULT InsertColumn(TListState& l, int index, const LVCOLUMNW* in) {
    if (!in) return -1;
    EnsureHeader(l);
    index = std::clamp(index, 0, ColumnCount(l));
    HDITEMW h;
    h.mask = HDI_FORMAT;
    h.fmt = HDF_STRING | ((in->mask & LVCF_FMT) ? (in->fmt & LVCFMT_CENTER ? HDF_CENTER : in->fmt & LVCFMT_RIGHT ? HDF_RIGHT : HDF_LEFT) : HDF_LEFT);
    if (in->mask & LVCF_WIDTH) {
        h.mask |= HDI_WIDTH;
        h.cxy = in->cx;
    }
    if (in->mask & LVCF_TEXT) {
        h.mask |= HDI_TEXT;
        h.pszText = in->pszText;
    }
    // The header goes first. If it refuses, columnSubItems is left alone and the two still agree
    // on the number of columns.
    if (SendMessage(l.header, HDM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&h)) < 0) return -1;
    // A column that names no sub-item shows the one with the same number as its position at
    // insertion.
    l.columnSubItems.insert(l.columnSubItems.begin() + index, (in->mask & LVCF_SUBITEM) ? in->iSubItem : index);
    LayoutHeader(l);
    Changed(l);
    return index;
}

// ---- Painting

void PaintListViewItem(TListState& l, HDC dc, int i) {
    TDisplay d = Display(l, i, 0);
    bool selected = d.state & LVIS_SELECTED;
    bool focusedWindow = GetFocus() == l.hwnd;
    WPARAM which = l.View() == LVS_ICON ? LVSIL_NORMAL : LVSIL_SMALL;
    TRect icon = IconRect(l, i), label = LabelRect(l, i);
    if (l.images[which]) {
        UINT style = ILD_TRANSPARENT | (d.state & LVIS_OVERLAYMASK);
        // Cut items and selected items in a focused list are both drawn blended; the colour passed
        // below differs, a cut item fading towards the window background.
        if ((d.state & LVIS_CUT) || (selected && focusedWindow)) style |= ILD_SELECTED;
        ImageList_DrawEx(l.images[which], d.image, dc, icon.Left, icon.Top + (icon.Bottom - icon.Top - ImageSize(l, which).cy) / 2,
                         0, 0, CLR_NONE, (d.state & LVIS_CUT) ? GetSysColor(COLOR_WINDOW) : CLR_DEFAULT, style);
    }
    UINT format = DT_NOPREFIX | DT_END_ELLIPSIS | (l.View() == LVS_ICON ? DT_CENTER | DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
    TRect text = Rect(label.Left + 2, label.Top, label.Right - 2, label.Bottom);
    COLORREF colour = GetSysColor(COLOR_WINDOWTEXT);
    if (l.View() == LVS_ICON) {
        // The highlight hugs the text under the icon rather than the whole cell.
        TSize extent{};
        GetTextExtentPoint32(dc, d.text.c_str(), static_cast<int>(d.text.size()), &extent);
        int width = std::min(static_cast<int>(label.Right - label.Left), static_cast<int>(extent.cx) + 4);
        int left = label.Left + (label.Right - label.Left - width) / 2;
        label = Rect(left, label.Top, left + width, std::min(static_cast<int>(label.Bottom), static_cast<int>(label.Top + extent.cy + 2)));
    }
    // Without the focus a selection shows only under LVS_SHOWSELALWAYS, and then in the button
    // face colour with normal text, so it can be told apart from the active one.
    if (selected && (focusedWindow || (GetWindowLong(l.hwnd, GWL_STYLE) & LVS_SHOWSELALWAYS))) {
        FillRect(dc, &label, GetSysColorBrush(focusedWindow ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        if (focusedWindow) colour = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    SetTextColor(dc, colour);
    DrawText(dc, d.text.c_str(), -1, &text, format);
    if (l.View() == LVS_REPORT) {
        // The highlight covers column 0 alone, so the other columns return to the normal text
        // colour.
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        for (int c = 1; c < ColumnCount(l); ++c) {
            TRect cell{};
            SendMessage(l.header, HDM_GETITEMRECT, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&cell));
            TRect r = Rect(cell.Left - l.origin.X + 6, label.Top, cell.Right - l.origin.X - 6, label.Bottom);
            // c is a position in the header; columnSubItems turns it into the sub-item whose text
            // belongs there.
            String sub = Display(l, i, l.columnSubItems[static_cast<std::size_t>(c)]).text;
            // The column's alignment, which its header item keeps.
            HDITEMW column;
            column.mask = HDI_FORMAT;
            SendMessage(l.header, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
            const UINT align = (column.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                               : (column.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                                              : DT_LEFT;
            DrawText(dc, sub.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | align);
        }
    }
    if ((d.state & LVIS_FOCUSED) && focusedWindow) DrawFocusRect(dc, &label);
}

// Paints the background, then the items VisibleRange finds, so the cost depends on the window and
// not on the length of the list. It serves both WM_PAINT and WM_PRINTCLIENT.
void PaintListView(TListState& l, HDC dc) {
    TRect c = ListViewClient(l);
    FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
    int first = 0, last = -1;
    VisibleRange(l, first, last);
    if (l.OwnerData() && first <= last) {
        NMLVCACHEHINT hint;
        hint.iFrom = first;
        hint.iTo = last;
        // Tells the owner which rows are coming before any of them is asked for, so it can fetch
        // them in one go.
        NotifyListViewParent(l, LVN_ODCACHEHINT, hint.hdr);
    }
    HGDIOBJ old = SelectObject(dc, ListViewFontOf(l));
    SetBkMode(dc, TRANSPARENT);
    NMLVCUSTOMDRAW draw;
    draw.nmcd.dwDrawStage = CDDS_PREPAINT;
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = c;
    // The answer to the first custom draw stage decides whether the parent is also asked about
    // each item; without that flag the loop sends no item stages.
    const bool perItem = NotifyListViewParent(l, NM_CUSTOMDRAW, draw.nmcd.hdr) & CDRF_NOTIFYITEMDRAW;
    int headerBottom = HeaderHeight(l);
    // The count is read again on each pass because the parent can remove items while answering a
    // notification from inside the loop.
    for (int i = first; i <= last && i < l.Count(); ++i) {
        TRect b = ListViewItemBounds(l, i);
        if (b.Bottom <= headerBottom || b.Top >= c.Bottom || b.Right <= 0 || b.Left >= c.Right) continue;
        if (perItem) {
            UINT state = GetState(l, i);
            draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            draw.nmcd.rc = b;
            draw.nmcd.dwItemSpec = static_cast<NativeUInt>(i);
            draw.nmcd.uItemState = ((state & LVIS_SELECTED) ? CDIS_SELECTED : 0) | ((state & LVIS_FOCUSED) ? CDIS_FOCUS : 0);
            draw.nmcd.lItemlParam = l.OwnerData() ? 0 : l.items[static_cast<std::size_t>(i)].lParam;
            // The parent has drawn the item itself, so the list adds nothing to it.
            if (NotifyListViewParent(l, NM_CUSTOMDRAW, draw.nmcd.hdr) & CDRF_SKIPDEFAULT) continue;
            // The parent may have changed the device context's font while drawing.
            SelectObject(dc, ListViewFontOf(l));
            SetBkMode(dc, TRANSPARENT);
        }
        PaintListViewItem(l, dc, i);
    }
    // Puts the original font back, so the list's font isn't left selected in a device context that
    // belongs to the caller.
    SelectObject(dc, old);
}

// ---- Hit tests and input

int IndexAt(TListState& l, TPoint p) {
    TSize cell = CellSize(l);
    int i = -1;
    switch (l.View()) {
    case LVS_REPORT:
        if (p.Y < HeaderHeight(l)) return -1;
        i = l.top + (p.Y - HeaderHeight(l)) / cell.cy;
        break;
    case LVS_LIST: {
        int row = p.Y / cell.cy;
        // Rejects the strip below the last whole row. With a height of 180 and 17 pixel rows there
        // are 10 per column, and y = 175 gives row 10, which would otherwise land on the next
        // column's first item.
        if (row >= ListViewRowsPerColumn(l)) return -1;
        i = (l.firstColumn + p.X / std::max(1, static_cast<int>(cell.cx))) * ListViewRowsPerColumn(l) + row;
        break;
    }
    default: {
        int column = p.X / std::max(1, static_cast<int>(cell.cx));
        // The strip to the right of the last whole cell belongs to no item; without this test it
        // would count as the first item of the next row.
        if (column >= PerRow(l)) return -1;
        i = ((p.Y + l.origin.Y) / cell.cy) * PerRow(l) + column;
        break;
    }
    }
    return l.Valid(i) ? i : -1;
}

// Sorts a point into outside, icon, label or nowhere. The outside flags can combine, such as above
// and to the left. Inside a cell only the icon and label count, so in report view a point over a
// later column is LVHT_NOWHERE.
int HitTestListView(TListState& l, LVHITTESTINFO& info) {
    info.flags = 0;
    info.iItem = -1;
    TRect c = ListViewClient(l);
    TPoint p = info.pt;
    if (p.Y < 0) info.flags |= LVHT_ABOVE;
    if (p.Y >= c.Bottom) info.flags |= LVHT_BELOW;
    if (p.X < 0) info.flags |= LVHT_TOLEFT;
    if (p.X >= c.Right) info.flags |= LVHT_TORIGHT;
    if (info.flags) return -1;
    int i = IndexAt(l, p);
    TRect icon = l.Valid(i) ? IconRect(l, i) : TRect{}, label = l.Valid(i) ? LabelRect(l, i) : TRect{};
    if (l.Valid(i) && PtInRect(&icon, p)) info.flags = LVHT_ONITEMICON;
    else if (l.Valid(i) && PtInRect(&label, p)) info.flags = LVHT_ONITEMLABEL;
    else {
        info.flags = LVHT_NOWHERE;
        return -1;
    }
    info.iItem = i;
    return i;
}

void OnListViewButtonDown(TListState& l, TPoint p, bool right) {
    if (GetFocus() != l.hwnd) SetFocus(l.hwnd);
    LVHITTESTINFO hit;
    hit.pt = p;
    int i = HitTestListView(l, hit);
    if (i < 0) {
        // A press on empty space clears the selection and leaves pressed at -1, so releasing the
        // button sends no click.
        ClearListViewSelection(l, -1);
        return;
    }
    // The pressed item is spared so that it isn't deselected and selected again, with the
    // notifications that would bring.
    ClearListViewSelection(l, i);
    SetState(l, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, p);
    l.pressed = i;
    l.pressPoint = p;
    (void)right;
    // With the capture the list still gets the moves and the release when the pointer leaves the
    // window, which starting a drag depends on.
    SetCapture(l.hwnd);
}

void OnListViewMouseMove(TListState& l, TPoint p, bool right) {
    if (l.pressed < 0 || GetCapture() != l.hwnd) return;
    // Movement within the system drag distance on both axes is still a click; going past it on
    // either axis starts a drag.
    if (std::abs(static_cast<int>(p.X - l.pressPoint.X)) <= GetSystemMetrics(SM_CXDRAG) &&
        std::abs(static_cast<int>(p.Y - l.pressPoint.Y)) <= GetSystemMetrics(SM_CYDRAG))
        return;
    int i = l.pressed;
    // Cleared before the parent is told, so the press is already finished while it handles the
    // drag, and a later button release isn't reported as a click.
    l.pressed = -1;
    ReleaseCapture();
    // Reports the point where the button went down rather than the current one, so the parent can
    // place the drag relative to the item that was grabbed.
    NotifyItem(l, right ? LVN_BEGINRDRAG : LVN_BEGINDRAG, i, 0, 0, 0, l.pressPoint);
}

// Selects the next item whose text starts with the typed character. The search begins after the
// focused item and wraps, so repeating a key steps through all the matches.
void OnListViewChar(TListState& l, Char c) {
    Char text[2] = {c, 0};
    LVFINDINFOW find;
    find.flags = LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP;
    find.psz = text;
    int i = FindListViewItem(l, l.focused, &find);
    if (i < 0) return;
    ClearListViewSelection(l, i);
    SetState(l, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureListViewItemVisible(l, i);
}

// ---- Label editing

void EndListViewEdit(TListState& l, bool cancel);

// Enter commits, Escape cancels, and the focus going elsewhere commits.
LRESULT ListViewEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    PListState l = ListViewStateOf(GetParent(hwnd));
    if (!l || !l->editProc) return DefWindowProc(hwnd, msg, wParam, lParam);
    WNDPROC original = l->editProc;
    if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        EndListViewEdit(*l, wParam == VK_ESCAPE);
        return 0;
    }
    // Asks for every key, since a dialog would otherwise use Enter and Escape for its own default
    // and cancel buttons.
    if (msg == WM_GETDLGCODE) return CallWindowProc(original, hwnd, msg, wParam, lParam) | DLGC_WANTALLKEYS;
    if (msg == WM_KILLFOCUS) {
        // The edit handles the loss of focus first, because EndListViewEdit destroys its window.
        LRESULT r = CallWindowProc(original, hwnd, msg, wParam, lParam);
        if (!l->ending) EndListViewEdit(*l, false);
        return r;
    }
    return CallWindowProc(original, hwnd, msg, wParam, lParam);
}

// The item as the edit notifications describe it: its text, state and data.
NMLVDISPINFOW EditInfo(TListState& l, int i, String& text) {
    NMLVDISPINFOW nm;
    nm.item.mask = LVIF_TEXT | LVIF_STATE | LVIF_PARAM;
    nm.item.iItem = i;
    nm.item.state = GetState(l, i);
    nm.item.stateMask = static_cast<UINT>(-1);
    if (!l.OwnerData()) nm.item.lParam = l.items[static_cast<std::size_t>(i)].lParam;
    nm.item.pszText = text.data();
    nm.item.cchTextMax = static_cast<int>(text.size()) + 1;
    return nm;
}

// Opens an edit box over an item's label and returns it, or null if the index is invalid, the
// parent refuses or the window can't be created.
HWND BeginListViewEdit(TListState& l, int i) {
    // There is one edit at a time, and an open one is committed. This comes before the index is
    // checked, since the commit notifies the parent, which may change the items.
    if (l.edit) EndListViewEdit(l, false);
    if (!l.Valid(i)) return nullptr;
    // Scrolling comes before LabelRect is read, so the box is placed where the item ends up.
    EnsureListViewItemVisible(l, i);
    String text = Display(l, i, 0).text;
    NMLVDISPINFOW nm = EditInfo(l, i, text);
    // A nonzero answer forbids the edit. The index is tested again because the parent may have
    // removed the item while answering.
    if (NotifyListViewParent(l, LVN_BEGINLABELEDITW, nm.hdr) || !l.Valid(i)) return nullptr;
    TRect r = LabelRect(l, i);
    int height = TextHeight(l) + 4;
    l.edit = CreateWindowEx(0, u"Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.Left,
                            r.Top, std::max<LONG>(r.Right - r.Left, 60), height, l.hwnd, nullptr, nullptr, nullptr);
    if (!l.edit) return nullptr;
    l.editing = i;
    SendMessage(l.edit, WM_SETFONT, reinterpret_cast<WPARAM>(ListViewFontOf(l)), 0);
    // Puts ListViewEditProc in front of the edit's own procedure, which is kept to receive the
    // messages not handled there. The focus moves only after this, so losing it again is noticed.
    l.editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(l.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListViewEditProc)));
    SendMessage(l.edit, EM_SETSEL, 0, -1);
    SetFocus(l.edit);
    return l.edit;
}

// The parent answers the end notification TRUE to keep the new text; a cancelled edit comes
// with no text at all.
void EndListViewEdit(TListState& l, bool cancel) {
    if (!l.edit || l.ending) return;
    l.ending = true;
    HWND edit = l.edit;
    int i = l.editing;
    int length = GetWindowTextLength(edit);
    // The string is sized without the terminator, which GetWindowText writes in the place just
    // past the last character; hence length + 1 as the limit.
    String text(static_cast<std::size_t>(length), u'\0');
    GetWindowText(edit, text.data(), length + 1);
    // An owner-data list's rows are its owner's, whose data may have changed under the edit
    // (fewer rows now): the owner is told all the same and finds the edited item itself.
    if (l.Valid(i) || l.OwnerData()) {
        NMLVDISPINFOW nm = EditInfo(l, i, text);
        if (cancel) nm.item.pszText = nullptr;
        LRESULT accepted = NotifyListViewParent(l, LVN_ENDLABELEDITW, nm.hdr);
        // The text is stored only if the edit wasn't cancelled, the parent agreed and the item
        // still exists. An item with a text callback keeps no text, so its new name is left to the
        // parent.
        if (!cancel && accepted && l.Valid(i) && !l.OwnerData()) {
            TListViewItem& item = l.items[static_cast<std::size_t>(i)];
            if (!item.textCallback) item.text = text;
        }
    }
    // The edit stays available through LVM_GETEDITCONTROL during the end notification, and is
    // forgotten just before its window goes.
    l.edit = nullptr;
    l.editing = -1;
    // Asked before the window is destroyed, as the answer is lost afterwards. The list takes the
    // focus back only if the edit had it, so a focus the user moved elsewhere stays there.
    bool hadFocus = GetFocus() == edit;
    DestroyWindow(edit);
    if (hadFocus) SetFocus(l.hwnd);
    l.ending = false;
    InvalidateRect(l.hwnd, nullptr, TRUE);
}

// ---- Sorting

// Orders the items by the callback, given each item's lParam or its index before the sort.
BOOL SortItems(TListState& l, PFNLVCOMPARE compare, LPARAM sortData, bool byIndex) {
    if (!compare || l.OwnerData()) return FALSE;
    // The edit remembers its item by index, which the sort would make point at another row.
    if (l.edit) EndListViewEdit(l, true);
    std::size_t count = l.items.size();
    // Sorts a list of indexes instead of the items, so the items stay in place while the callback
    // runs and may query the list. The lParam values are copied for the same reason.
    std::vector<int> order(count);
    for (std::size_t k = 0; k < count; ++k) order[k] = static_cast<int>(k);
    std::vector<LPARAM> data(count);
    for (std::size_t k = 0; k < count; ++k) data[k] = l.items[k].lParam;
    // A stable sort leaves items the callback calls equal in their previous order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return byIndex ? compare(a, b, sortData) < 0
                       : compare(data[static_cast<std::size_t>(a)], data[static_cast<std::size_t>(b)], sortData) < 0;
    });
    // The callback may have changed the list; the order found no longer fits it then.
    if (l.items.size() != count) return FALSE;
    std::vector<TListViewItem> sorted;
    sorted.reserve(count);
    int focused = -1;
    for (std::size_t k = 0; k < count; ++k) {
        // The focus follows its item: if the order becomes 2, 0, 1 and item 0 had the focus, the
        // focused index is now 1. Selection needs no such step, since it moves along inside each
        // item.
        if (order[k] == l.focused) focused = static_cast<int>(k);
        sorted.push_back(std::move(l.items[static_cast<std::size_t>(order[k])]));
    }
    l.items = std::move(sorted);
    l.focused = focused;
    InvalidateRect(l.hwnd, nullptr, TRUE);
    return TRUE;
}

// ---- Messages

LRESULT InsertListViewItem(TListState& l, const LVITEMW* in) {
    if (!in || l.OwnerData() || in->iSubItem != 0) return -1;
    // An index past the end appends, so callers can pass a very large number to add at the bottom.
    // The index actually used is returned.
    int index = std::clamp(in->iItem, 0, l.Count());
    TListViewItem item;
    if (in->mask & LVIF_TEXT) {
        // LPSTR_TEXTCALLBACKW is a marker compared by pointer and must not be read as a string.
        item.textCallback = in->pszText == LPSTR_TEXTCALLBACKW;
        if (!item.textCallback && in->pszText) item.text = in->pszText;
    }
    if (in->mask & LVIF_IMAGE) item.image = in->iImage;
    if (in->mask & LVIF_PARAM) item.lParam = in->lParam;
    // A new item can't bring the focus with it; that would give two items the focus bit, as
    // l.focused isn't changed to match here.
    if (in->mask & LVIF_STATE) item.state = in->state & in->stateMask & ~LVIS_FOCUSED;
    l.items.insert(l.items.begin() + index, item);
    // Items at or after the new one move down, so a focus on item 3 becomes 4 after an insertion
    // at 3.
    if (l.focused >= index) ++l.focused;
    NotifyItem(l, LVN_INSERTITEM, index);
    Changed(l);
    return index;
}

BOOL DeleteListViewItem(TListState& l, int i) {
    if (!l.Valid(i) || l.OwnerData()) return FALSE;
    if (l.edit && l.editing == i) EndListViewEdit(l, true);
    // Sent while the item still exists, so the notification carries its lParam and the parent can
    // release what it refers to.
    NotifyItem(l, LVN_DELETEITEM, i);
    // The parent may have deleted items itself while handling the notification, so the index is
    // checked again before erasing.
    if (!l.Valid(i)) return FALSE;
    l.items.erase(l.items.begin() + i);
    // Indexes above the erased one drop by 1, for the focus here and for an open edit below.
    if (l.focused == i) l.focused = -1;
    else if (l.focused > i) --l.focused;
    if (l.editing > i) --l.editing;
    Changed(l);
    return TRUE;
}

BOOL DeleteAll(TListState& l) {
    if (l.edit) EndListViewEdit(l, true);
    if (l.OwnerData()) {
        l.ownerCount = 0;
        l.ownerStates.clear();
    } else if (!l.items.empty()) {
        // A nonzero answer means the parent doesn't want a separate LVN_DELETEITEM for each item,
        // which saves many messages on a long list.
        bool quiet = NotifyItem(l, LVN_DELETEALLITEMS, -1) != 0;
        if (!quiet)
            for (int i = 0; i < l.Count(); ++i) NotifyItem(l, LVN_DELETEITEM, i);
        l.items.clear();
    }
    l.focused = -1;
    l.top = l.firstColumn = 0;
    l.origin = {};
    Changed(l);
    return TRUE;
}

BOOL GetListViewItem(TListState& l, LVITEMW* out) {
    if (!out || !l.Valid(out->iItem)) return FALSE;
    // Goes through Display, so callback and owner-data items return what the parent supplies at
    // this moment.
    TDisplay d = Display(l, out->iItem, out->iSubItem);
    if ((out->mask & LVIF_TEXT) && out->pszText && out->cchTextMax > 0) {
        // Leaves room for the terminator: a buffer of 4 receives "Rep" from "Report".
        std::size_t n = std::min<std::size_t>(d.text.size(), static_cast<std::size_t>(out->cchTextMax) - 1);
        std::copy_n(d.text.data(), n, out->pszText);
        out->pszText[n] = 0;
    }
    if (out->mask & LVIF_IMAGE) out->iImage = d.image;
    if (out->mask & LVIF_STATE) out->state = d.state & out->stateMask;
    if ((out->mask & LVIF_PARAM) && !l.OwnerData()) out->lParam = l.items[static_cast<std::size_t>(out->iItem)].lParam;
    return TRUE;
}

BOOL SetListViewItem(TListState& l, const LVITEMW* in) {
    if (!in || !l.Valid(in->iItem)) return FALSE;
    if (in->mask & LVIF_STATE) SetState(l, in->iItem, in->state, in->stateMask);
    // Owner-data lists keep nothing but states, so the remaining fields are ignored and the call
    // still succeeds.
    if (l.OwnerData()) return TRUE;
    TListViewItem& item = l.items[static_cast<std::size_t>(in->iItem)];
    if (in->mask & LVIF_TEXT) {
        String text = in->pszText && in->pszText != LPSTR_TEXTCALLBACKW ? String(in->pszText) : String();
        if (in->iSubItem == 0) {
            item.textCallback = in->pszText == LPSTR_TEXTCALLBACKW;
            item.text = text;
        } else if (in->iSubItem > 0 && in->iSubItem < 1000) {
            // Texts are stored from column 1, so sub-item 3 needs a size of 3 and goes into slot
            // 2; columns skipped on the way are left empty. The limit of 1000 keeps a stray number
            // from growing the vector without bound.
            if (item.subItems.size() < static_cast<std::size_t>(in->iSubItem)) item.subItems.resize(static_cast<std::size_t>(in->iSubItem));
            item.subItems[static_cast<std::size_t>(in->iSubItem - 1)] = text;
        }
    }
    if ((in->mask & LVIF_IMAGE) && in->iSubItem == 0) item.image = in->iImage;
    if (in->mask & LVIF_PARAM) item.lParam = in->lParam;
    InvalidateRect(l.hwnd, nullptr, TRUE);
    return TRUE;
}

// Finds the next item after start, with -1 for the beginning, that has all the requested state
// bits. Direction flags drop out at the mask, so the search runs in index order. With owner data
// it visits only the items that have a stored state.
int NextListViewItem(TListState& l, int start, UINT flags) {
    UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    if (l.OwnerData()) {
        for (auto it = l.ownerStates.upper_bound(start); it != l.ownerStates.end(); ++it)
            if ((it->second & wanted) == wanted) return it->first;
        return wanted ? -1 : (l.Valid(start + 1) ? start + 1 : -1);
    }
    for (int i = std::max(start + 1, 0); i < l.Count(); ++i)
        if ((l.items[static_cast<std::size_t>(i)].state & wanted) == wanted) return i;
    return -1;
}

// Carries out the messages the control understands. handled arrives true; setting it to false
// makes ListViewWndProc discard the result and call DefWindowProc instead.
LRESULT HandleListViewMessage(TListState& l, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    TPoint mouse{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (msg) {
    case WM_CREATE:
        if (l.View() == LVS_REPORT) EnsureHeader(l);
        return 0;
    case LVM_GETIMAGELIST: return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(l.images[wParam]) : 0;
    case LVM_SETIMAGELIST: {
        if (wParam > LVSIL_STATE) return 0;
        HIMAGELIST old = l.images[wParam];
        l.images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
        Changed(l);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT: return l.Count();
    case LVM_INSERTITEMW: return InsertListViewItem(l, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_DELETEITEM: return DeleteListViewItem(l, static_cast<int>(wParam));
    case LVM_DELETEALLITEMS: return DeleteAll(l);
    case LVM_GETITEMW: return GetListViewItem(l, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMW: return SetListViewItem(l, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_SETITEMTEXTW: case LVM_SETITEMSTATE: {
        auto* in = reinterpret_cast<LVITEMW*>(lParam);
        if (!in) return FALSE;
        if (msg == LVM_SETITEMSTATE) {
            // Passing through the signed type keeps an index of -1 intact, which here means every
            // item.
            int i = static_cast<int>(static_cast<NativeInt>(wParam));
            if (i == -1) {
                // Every item: the selection of all of them at once; owner data only clears.
                if (!(in->state & LVIS_SELECTED) || !l.OwnerData())
                    for (int k = 0; k < l.Count(); ++k) SetState(l, k, in->state, in->stateMask);
                if (l.OwnerData() && !(in->state & LVIS_SELECTED)) ClearListViewSelection(l, -1);
                return TRUE;
            }
            return l.Valid(i) && SetState(l, i, in->state, in->stateMask) ? TRUE : FALSE;
        }
        LVITEMW copy = *in;
        // The item index arrives in wParam, so a copy is adjusted and the caller's structure keeps
        // its own index and mask.
        copy.iItem = static_cast<int>(wParam);
        copy.mask = LVIF_TEXT;
        return SetListViewItem(l, &copy);
    }
    case LVM_GETITEMSTATE: return static_cast<LRESULT>(GetState(l, static_cast<int>(wParam)) & static_cast<UINT>(lParam));
    case LVM_GETITEMTEXTW: {
        auto* out = reinterpret_cast<LVITEMW*>(lParam);
        if (!out) return 0;
        LVITEMW copy = *out;
        copy.iItem = static_cast<int>(wParam);
        copy.mask = LVIF_TEXT;
        if (!GetListViewItem(l, &copy)) return 0;
        return static_cast<LRESULT>(std::char_traits<Char>::length(copy.pszText ? copy.pszText : u""));
    }
    case LVM_SETITEMCOUNT:
        if (l.OwnerData()) {
            // The limit is applied while the value is still unsigned, so a huge count can't turn
            // negative in the conversion to int.
            l.ownerCount = std::clamp(static_cast<int>(std::min<WPARAM>(wParam, ListViewMaxItems)), 0, ListViewMaxItems);
            // Forgets the states of rows that no longer exist; otherwise they would still be found
            // as selected.
            l.ownerStates.erase(l.ownerStates.lower_bound(l.ownerCount), l.ownerStates.end());
            if (l.focused >= l.ownerCount) l.focused = -1;
            Changed(l);
        }
        return TRUE;
    case LVM_GETNEXTITEM: return NextListViewItem(l, static_cast<int>(static_cast<NativeInt>(wParam)), static_cast<UINT>(lParam));
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = l.exStyle;
        // A mask of 0 means all bits: with old style 1 and new value 0x20 the result is 0x20,
        // while a mask of 0x20 would give 0x21.
        DWORD mask = wParam ? static_cast<DWORD>(wParam) : ~DWORD{0};
        l.exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return l.exStyle;
    case LVM_GETSELECTEDCOUNT: {
        int n = 0;
        for (int i = NextListViewItem(l, -1, LVNI_SELECTED); i >= 0; i = NextListViewItem(l, i, LVNI_SELECTED)) ++n;
        return n;
    }
    case LVM_GETITEMRECT: {
        auto* r = reinterpret_cast<TRect*>(lParam);
        int i = static_cast<int>(wParam);
        if (!r || !l.Valid(i)) return FALSE;
        // The caller passes the wanted part in Left of the same rectangle that receives the
        // answer, so it has to be read before the rectangle is overwritten.
        int code = r->Left;
        *r = code == LVIR_ICON ? IconRect(l, i) : code == LVIR_LABEL ? LabelRect(l, i) : ListViewItemBounds(l, i);
        return TRUE;
    }
    case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        return info ? HitTestListView(l, *info) : -1;
    }
    case LVM_ENSUREVISIBLE: EnsureListViewItemVisible(l, static_cast<int>(wParam)); return TRUE;
    case LVM_SCROLL: return Scroll(l, static_cast<int>(static_cast<NativeInt>(wParam)), static_cast<int>(lParam));
    case LVM_GETORIGIN: {
        auto* p = reinterpret_cast<TPoint*>(lParam);
        if (!p) return FALSE;
        bool iconView = l.View() == LVS_ICON || l.View() == LVS_SMALLICON;
        *p = iconView ? l.origin : TPoint{0, 0};
        return iconView ? TRUE : FALSE;
    }
    case LVM_GETTOPINDEX: {
        if (l.View() == LVS_REPORT) return l.top;
        if (l.View() == LVS_LIST) return l.firstColumn * ListViewRowsPerColumn(l);
        return 0;
    }
    case LVM_GETCOUNTPERPAGE: {
        if (l.View() == LVS_REPORT) return PerPage(l);
        if (l.View() == LVS_LIST) return ListViewRowsPerColumn(l) * std::max(1, static_cast<int>(ListViewClient(l).Right) / std::max(1, l.listColumnWidth));
        return l.Count();
    }
    case LVM_GETCOLUMNWIDTH: {
        int column = static_cast<int>(wParam);
        if (l.View() == LVS_LIST) return l.listColumnWidth;
        if (l.View() != LVS_REPORT || column < 0 || column >= ColumnCount(l)) return 0;
        HDITEMW h;
        h.mask = HDI_WIDTH;
        SendMessage(l.header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&h));
        return h.cxy;
    }
    case LVM_SETCOLUMNWIDTH: {
        int column = static_cast<int>(wParam), width = std::max(0, static_cast<int>(static_cast<SHORT>(LOWORD(lParam))));
        if (l.View() == LVS_LIST || (l.View() == LVS_SMALLICON && column == 0)) {
            if (column != 0) return FALSE;
            l.listColumnWidth = std::max(width, 1);
            Changed(l);
            return TRUE;
        }
        if (column < 0 || column >= ColumnCount(l)) return FALSE;
        HDITEMW h;
        h.mask = HDI_WIDTH;
        h.cxy = width;
        SendMessage(l.header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&h));
        Changed(l);
        return TRUE;
    }
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(l.header);
    case LVM_INSERTCOLUMNW: return InsertColumn(l, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_DELETECOLUMN: {
        int column = static_cast<int>(wParam);
        if (column < 0 || column >= ColumnCount(l)) return FALSE;
        SendMessage(l.header, HDM_DELETEITEM, wParam, 0);
        // Goes together with the deletion in the header, so that positions in both still match.
        l.columnSubItems.erase(l.columnSubItems.begin() + column);
        Changed(l);
        return TRUE;
    }
    case LVM_GETCOLUMNW: case LVM_SETCOLUMNW: {
        auto* c = reinterpret_cast<LVCOLUMNW*>(lParam);
        int column = static_cast<int>(wParam);
        if (!c || column < 0 || column >= ColumnCount(l)) return FALSE;
        HDITEMW h;
        h.mask = ((c->mask & LVCF_WIDTH) ? HDI_WIDTH : 0) | ((c->mask & LVCF_TEXT) ? HDI_TEXT : 0);
        h.cxy = c->cx;
        h.pszText = c->pszText;
        h.cchTextMax = c->cchTextMax;
        if (msg == LVM_SETCOLUMNW) {
            SendMessage(l.header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&h));
            Changed(l);
            return TRUE;
        }
        SendMessage(l.header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&h));
        c->cx = h.cxy;
        if (c->mask & LVCF_SUBITEM) c->iSubItem = l.columnSubItems[static_cast<std::size_t>(column)];
        return TRUE;
    }
    case LVM_EDITLABELW:
        // A negative index is a request to cancel the edit in progress, not to start one.
        if (static_cast<int>(static_cast<NativeInt>(wParam)) < 0) {
            EndListViewEdit(l, true);
            return 0;
        }
        return reinterpret_cast<LRESULT>(BeginListViewEdit(l, static_cast<int>(wParam)));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(l.edit);
    case LVM_CANCELEDITLABEL: EndListViewEdit(l, true); return 0;
    case LVM_SORTITEMS: return SortItems(l, reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam), false);
    case LVM_SORTITEMSEX: return SortItems(l, reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam), true);
    case LVM_FINDITEMW:
        return FindListViewItem(l, static_cast<int>(static_cast<NativeInt>(wParam)), reinterpret_cast<const LVFINDINFOW*>(lParam));
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr && hdr->hwndFrom == l.header) {
            if (hdr->code == HDN_ITEMCLICKW && !(GetWindowLong(l.hwnd, GWL_STYLE) & LVS_NOSORTHEADER)) {
                auto* nm = reinterpret_cast<NMHEADERW*>(lParam);
                NMLISTVIEW click;
                // A click on a header concerns no item, so the item is -1 and the column goes in
                // iSubItem.
                click.iItem = -1;
                click.iSubItem = nm->iItem;
                NotifyListViewParent(l, LVN_COLUMNCLICK, click.hdr);
            } else if (hdr->code == HDN_ITEMCHANGEDW) {
                // A changed header item can mean a new column width, which moves the text of every
                // row.
                InvalidateRect(l.hwnd, nullptr, TRUE);
            }
        }
        return 0;
    }
    case WM_STYLECHANGED:
        // The view may just have become report for the first time, in which case the header
        // doesn't exist yet and has to be made before it is laid out.
        if (l.View() == LVS_REPORT) EnsureHeader(l);
        LayoutHeader(l);
        Changed(l);
        return 0;
    case WM_SIZE: LayoutHeader(l); Changed(l); return 0;
    case WM_SETFONT:
        l.font = reinterpret_cast<HFONT>(wParam);
        if (l.header) SendMessage(l.header, WM_SETFONT, wParam, lParam);
        LayoutHeader(l);
        Changed(l);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(l.font);
    case WM_VSCROLL: case WM_HSCROLL: {
        bool vertical = msg == WM_VSCROLL;
        // Every scroll request is turned into pixels, because that is what Scroll takes, whichever
        // unit the view itself uses.
        int line = l.View() == LVS_LIST ? l.listColumnWidth : vertical ? ListViewRowHeight(l) : 8;
        int page = vertical ? static_cast<int>(ListViewClient(l).Bottom) : static_cast<int>(ListViewClient(l).Right);
        int delta = 0;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: delta = -line; break;
        case SB_LINEDOWN: delta = line; break;
        case SB_PAGEUP: delta = -page; break;
        case SB_PAGEDOWN: delta = page; break;
        case SB_THUMBTRACK: case SB_THUMBPOSITION: {
            int pos = HIWORD(wParam);
            int current = l.View() == LVS_REPORT ? (vertical ? l.top : l.origin.X)
                          : l.View() == LVS_LIST ? l.firstColumn
                                                 : (vertical ? l.origin.Y : l.origin.X);
            int unit = l.View() == LVS_REPORT && vertical ? ListViewRowHeight(l) : l.View() == LVS_LIST ? l.listColumnWidth : 1;
            // The thumb position comes in the bar's unit. In report view with top at 10, a thumb
            // at 30 and 17 pixel rows, delta is 340, which Scroll divides back to exactly 20 rows.
            delta = (pos - current) * unit;
            break;
        }
        default: break;
        }
        Scroll(l, vertical ? 0 : delta, vertical ? delta : 0);
        return 0;
    }
    // Claims the background as erased, since PaintListView fills the whole client area itself;
    // erasing here as well would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(l.hwnd, &ps);
        PaintListView(l, dc);
        EndPaint(l.hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: PaintListView(l, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SETFOCUS: case WM_KILLFOCUS: {
        NMHDR nm;
        NotifyListViewParent(l, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, nm);
        InvalidateRect(l.hwnd, nullptr, TRUE);
        return 0;
    }
    // Keeps a dialog from using arrows and characters for its own navigation, so that
    // OnListViewChar gets to see typed letters.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: OnListViewButtonDown(l, mouse, false); return 0;
    case WM_RBUTTONDOWN: OnListViewButtonDown(l, mouse, true); return 0;
    case WM_MOUSEMOVE: OnListViewMouseMove(l, mouse, (wParam & MK_RBUTTON) != 0); return 0;
    case WM_LBUTTONUP: case WM_RBUTTONUP:
        // pressed is -1 after a press on empty space or once a drag has begun, and then no click
        // is reported.
        if (l.pressed >= 0) {
            l.pressed = -1;
            ReleaseCapture();
            NMHDR nm;
            NotifyListViewParent(l, msg == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, nm);
        }
        return 0;
    // The second press of a double click arrives as this message instead of a button down, so
    // pressed stays -1 and the release that follows sends no further click.
    case WM_LBUTTONDBLCLK: {
        NMHDR nm;
        NotifyListViewParent(l, NM_DBLCLK, nm);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture, so the release may never arrive here and the press is
        // given up.
        if (reinterpret_cast<HWND>(lParam) != l.hwnd) l.pressed = -1;
        return 0;
    case WM_CHAR:
        // Characters below 0x20 are control codes such as Backspace and Enter, not the start of an
        // item's text.
        if (wParam >= 0x20) OnListViewChar(l, static_cast<Char>(wParam));
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_F2 && (GetWindowLong(l.hwnd, GWL_STYLE) & LVS_EDITLABELS) && l.Valid(l.focused)) {
            BeginListViewEdit(l, l.focused);
            return 0;
        }
        handled = false;
        return 0;
    default: handled = false; return 0;
    }
}

// Ties the state to the window's life: created at WM_NCCREATE so that it is there for WM_CREATE,
// and erased at WM_NCDESTROY, the last message. Messages outside that span find no state and go to
// DefWindowProc.
LRESULT ListViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto state = std::make_shared<TListState>();
        state->hwnd = hwnd;
        ListViewStates()[hwnd] = state;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_DESTROY) {
        if (PListState l = ListViewStateOf(hwnd)) {
            l->header = nullptr;  // destroyed with its parent, as the edit is
            l->edit = nullptr;
            // Runs while the state is still in the map, so the parent gets its deletion
            // notifications and can free what the lParam values refer to. The edit was forgotten
            // just above, so DeleteAll doesn't try to end it.
            if (!l->OwnerData() && !l->items.empty()) DeleteAll(*l);
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_NCDESTROY) {
        ListViewStates().erase(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    PListState l = ListViewStateOf(hwnd);  // kept alive while a notification runs
    if (!l) return DefWindowProc(hwnd, msg, wParam, lParam);
    bool handled = true;
    LRESULT result = HandleListViewMessage(*l, msg, wParam, lParam, handled);
    return handled ? result : DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterListViewClass() {
    WNDCLASSEX wc;
    // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK at all; without it a double click
    // would be two ordinary presses. CS_GLOBALCLASS lets other modules in the process create the
    // control by its class name.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = ListViewWndProc;
    wc.lpszClassName = WC_LISTVIEWW;
    RegisterClassEx(&wc);
}
