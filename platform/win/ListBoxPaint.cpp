// The list box's layout (one column of fixed or variable rows, or columns of fixed rows),
// its scroll bars and its painting: the parent chooses the colours (WM_CTLCOLORLISTBOX) and
// draws owner-drawn items (WM_DRAWITEM).

#include "platform/win/ListBoxInternal.h"

#include "platform/win/DrawControls.h"
#include "platform/win/Font.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/SysColors.h"
#include "platform/win/Text.h"

#include <algorithm>

namespace ListBoxInternal {

namespace {

TRect ListBoxClient(const TListBoxState& s) {
    TRect r;
    GetClientRect(s.hwnd, &r);
    return r;
}

// Without a set width a column takes 16 average characters, 112 pixels at the default 7.
// UpdateItemHeight keeps the average at 1 or more, so this is a usable divisor.
int ColumnWidth(const TListBoxState& s) { return s.columnWidth > 0 ? s.columnWidth : s.aveCharWidth * 16; }

int VisibleColumns(const TListBoxState& s) { return std::max(ClientWidth(s) / ColumnWidth(s), 1); }

}  // namespace

int ClientHeight(const TListBoxState& s) { return ListBoxClient(s).Height(); }
int ClientWidth(const TListBoxState& s) { return ListBoxClient(s).Width(); }

// Variable() is false for a multi-column list, so its rows share one height. An invalid index also
// gets the shared height, which lets Paint ask for row 0 of an empty list.
int ItemHeightOf(const TListBoxState& s, int index) {
    if (s.Variable() && s.Valid(index)) return s.items[static_cast<std::size_t>(index)].height;
    return s.itemHeight;
}

// The inner maximum prevents division by zero; the outer one lets MaxTop, ItemRect and the
// scrolling code divide by the result even when the client is shorter than a row.
int RowsPerColumn(const TListBoxState& s) { return std::max(ClientHeight(s) / std::max(s.itemHeight, 1), 1); }

int PageSize(const TListBoxState& s) {
    if (s.MultiColumn()) return RowsPerColumn(s) * VisibleColumns(s);
    if (!s.Variable()) return std::max(ClientHeight(s) / std::max(s.itemHeight, 1), 1);
    int height = ClientHeight(s), n = 0;
    // Variable rows are counted from the current top until one crosses the bottom edge: heights
    // 20, 30 and 25 in a client of 60 reach 20, 50 and 75, so the page is 2. The answer therefore
    // changes as the list scrolls.
    for (int i = s.top, y = 0; i < s.Count(); ++i, ++n) {
        y += ItemHeightOf(s, i);
        if (y > height) break;
    }
    return std::max(n, 1);
}

int MaxTop(const TListBoxState& s) {
    int count = s.Count();
    if (count == 0) return 0;
    if (s.MultiColumn()) {
        int rows = RowsPerColumn(s);
        int lastColumn = (count - 1) / rows;
        // The result is a multiple of rows, so the top item starts a column. With 23 items, 5 rows
        // and 2 visible columns the last column is 4, and 4 - 2 + 1 = 3 gives top 15.
        return std::max(lastColumn - VisibleColumns(s) + 1, 0) * rows;
    }
    if (!s.Variable()) return std::max(count - std::max(ClientHeight(s) / std::max(s.itemHeight, 1), 1), 0);
    int height = ClientHeight(s), y = 0, top = count;
    while (top > 0 && y + ItemHeightOf(s, top - 1) <= height) y += ItemHeightOf(s, --top);
    // If even the last item is taller than the client, the walk back never starts and top still
    // equals count; the minimum then settles on the last item.
    return std::min(top, count - 1);
}

TRect ItemRect(const TListBoxState& s, int index) {
    int width = std::max(ClientWidth(s), s.horizontalExtent);
    if (s.MultiColumn()) {
        int rows = RowsPerColumn(s), cw = ColumnWidth(s);
        // Columns count from the one that holds the top item: with 5 rows and top 10, item 17 lies
        // in column 3 - 2 = 1, row 2. Items before the top column get negative positions.
        int column = index / rows - s.top / rows;
        int row = index % rows;
        return Rect(column * cw, row * s.itemHeight, (column + 1) * cw, (row + 1) * s.itemHeight);
    }
    int y = 0;
    if (!s.Variable()) {
        y = (index - s.top) * s.itemHeight;
    } else if (index >= s.top) {
        for (int i = s.top; i < index; ++i) y += ItemHeightOf(s, i);
    } else {
        // Items above the top lie at negative y: the heights from index up to the one before top
        // are subtracted.
        for (int i = index; i < s.top; ++i) y -= ItemHeightOf(s, i);
    }
    return Rect(-s.xOffset, y, width - s.xOffset, y + ItemHeightOf(s, index));
}

int ItemFromPoint(const TListBoxState& s, TPoint p, bool& outside) {
    TRect client = ListBoxClient(s);
    outside = !PtInRect(&client, p);
    int count = s.Count();
    if (count == 0) {
        outside = true;
        return 0;
    }
    int index;
    if (s.MultiColumn()) {
        int rows = RowsPerColumn(s);
        // A point left of the client counts as column 0, and the clamp below keeps the row inside
        // its column, so a drag above or below cannot spill into the neighbouring column.
        int column = std::max(p.X, 0) / ColumnWidth(s);
        int row = std::clamp(p.Y / std::max(s.itemHeight, 1), 0, rows - 1);
        index = s.top + column * rows + row;
    } else if (!s.Variable()) {
        // Division truncates toward zero, so points above the client need their own formula. With
        // rows of 16, y = -1 and y = -16 both give the item just before the top, and y = -17 the
        // one before that.
        index = s.top + (p.Y < 0 ? -1 - (-p.Y - 1) / s.itemHeight : p.Y / std::max(s.itemHeight, 1));
    } else {
        index = s.top;
        for (int y = 0; index < count; ++index) {
            y += ItemHeightOf(s, index);
            if (p.Y < y) break;
        }
        // However far above the client the point is, a variable list answers the item just before
        // the top, so a drag upward moves by one item per mouse move.
        if (p.Y < 0) index = s.top - 1;
    }
    // Blank space below the last item counts as outside even within the client. OnButtonDown
    // ignores such a click, while OnMouseMove disregards the flag and takes the nearest item.
    if (index >= count) outside = true;
    return std::clamp(index, 0, count - 1);
}

// Callers may pass positions beyond either end, as the clamp handles them. It does not round to a
// column, so callers with a multi-column list must pass a multiple of the rows per column.
void SetTop(TListBoxState& s, int top) {
    top = std::clamp(top, 0, MaxTop(s));
    if (top == s.top) return;
    s.top = top;
    UpdateScrollBars(s);
    Redraw(s);
}

void ScrollIntoView(TListBoxState& s, int index, bool partial) {
    if (!s.Valid(index)) return;
    if (index < s.top) {
        SetTop(s, s.MultiColumn() ? index / RowsPerColumn(s) * RowsPerColumn(s) : index);
        return;
    }
    TRect r = ItemRect(s, index);
    if (s.MultiColumn()) {
        if (r.Right <= ClientWidth(s)) return;
        int rows = RowsPerColumn(s);
        // Makes the item's column the last visible one: item 23 with 5 rows and 2 visible columns
        // is in column 4, so the top becomes 3 * 5 = 15.
        SetTop(s, std::max(index / rows - VisibleColumns(s) + 1, 0) * rows);
        return;
    }
    int height = ClientHeight(s);
    // With partial set, a clicked row cut off by the bottom edge stays where it is under the
    // pointer. An item already at the top cannot be shown any better, even if it is taller than
    // the client.
    if (r.Bottom <= height || (partial && r.Top < height) || index == s.top) return;
    if (!s.Variable()) {
        // Puts the item on the last whole row: item 9 with 6 whole rows gives top 4.
        SetTop(s, index - std::max(height / std::max(s.itemHeight, 1), 1) + 1);
        return;
    }
    // Walks back from the item while the earlier ones still fit above it; an item taller than the
    // client becomes the top itself.
    int top = index, y = ItemHeightOf(s, index);
    while (top > 0 && y + ItemHeightOf(s, top - 1) <= height) y += ItemHeightOf(s, --top);
    SetTop(s, top);
}

void UpdateScrollBars(TListBoxState& s) {
    // Showing or hiding a bar resizes the client area, which comes back here.
    if (s.updatingScrollBars) return;
    s.updatingScrollBars = true;
    // The bars the list was made with: the style loses a bar while it is hidden.
    DWORD style = s.style;
    UINT keep = (s.style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | keep;
    if (s.MultiColumn()) {
        if (style & WS_HSCROLL) {
            int rows = RowsPerColumn(s);
            // This bar counts columns, not items: 23 items in 5 rows give nMax 4. With a page of 2
            // the furthest position is 4 - 2 + 1 = 3, which matches MaxTop divided by the rows.
            si.nMax = s.Count() ? (s.Count() - 1) / rows : 0;
            si.nPage = static_cast<UINT>(VisibleColumns(s));
            si.nPos = s.top / rows;
            SetScrollInfo(s.hwnd, SB_HORZ, &si, TRUE);
        }
    } else {
        if (style & WS_VSCROLL) {
            si.nMax = std::max(s.Count() - 1, 0);
            si.nPage = static_cast<UINT>(PageSize(s));
            si.nPos = s.top;
            SetScrollInfo(s.hwnd, SB_VERT, &si, TRUE);
        }
        if (style & WS_HSCROLL) {
            // The last pixel, not the extent, is the maximum: extent 300 and client 200 let the
            // bar reach 299 - 200 + 1 = 100, the same limit SetXOffset applies.
            si.nMax = std::max(s.horizontalExtent - 1, 0);
            si.nPage = static_cast<UINT>(ClientWidth(s));
            si.nPos = s.xOffset;
            SetScrollInfo(s.hwnd, SB_HORZ, &si, TRUE);
        }
    }
    s.updatingScrollBars = false;
}

void Redraw(TListBoxState& s) {
    if (s.redraw && !(s.style & LBS_NOREDRAW)) InvalidateRect(s.hwnd, nullptr, TRUE);
}

void UpdateItemHeight(TListBoxState& s) {
    // Paint picks its font by the same rule; the two must agree, or rows would be measured for one
    // font and drawn in another.
    const TEXTMETRIC tm = MeasureFontMetrics(s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(SYSTEM_FONT));
    s.aveCharWidth = std::max(static_cast<int>(tm.tmAveCharWidth), 1);
    // Owner-drawn lists keep the height their owner measured.
    if (!s.OwnerDraw()) s.itemHeight = std::max(static_cast<int>(tm.tmHeight), 1);
}

namespace {

HBRUSH AskParentForListBoxColours(TListBoxState& s, HDC dc) {
    bool enabled = IsWindowEnabled(s.hwnd) != FALSE;
    // The default colours go into the DC before the parent is asked, so whatever its handler sets
    // there wins.
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    HBRUSH brush = nullptr;
    HWND parent = OwnerOf(s);
    // A list that is not a child window asks for colours only when an owner was named for it;
    // otherwise the system window brush is used.
    if (parent && ((GetWindowLong(s.hwnd, GWL_STYLE) & WS_CHILD) || s.owner))
        brush = reinterpret_cast<HBRUSH>(
            SendMessage(parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(s.hwnd)));
    return brush ? brush : GetSysColorBrush(COLOR_WINDOW);
}

void DrawOwnerListBoxItem(TListBoxState& s, HDC dc, int index, const TRect& r, UINT action) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(s.hwnd));
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = action;
    if (s.IsSelected(index)) dis.itemState |= ODS_SELECTED;
    // A negative index is Paint's call for an empty list, where the focus has no item to belong
    // to.
    if (s.focused && (index == s.caret || index < 0)) dis.itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(s.hwnd)) dis.itemState |= ODS_DISABLED;
    dis.hwndItem = s.hwnd;
    dis.hDC = dc;
    dis.rcItem = r;
    // An index can be valid in a no-data list although items is empty, so the lookup has to be
    // skipped there.
    if (s.Valid(index) && !s.NoData()) dis.itemData = s.items[static_cast<std::size_t>(index)].data;
    // Saving the DC keeps the owner's changes to font, colours and clipping from reaching the next
    // item.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
    if (HWND owner = OwnerOf(s)) SendMessage(owner, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    RestoreDC(dc, saved);
}

void DrawListBoxTextItem(TListBoxState& s, HDC dc, int index, const TRect& r, HBRUSH background) {
    bool selected = s.IsSelected(index);
    // These are the colours the parent may have chosen. They are put back at the end because Paint
    // asks for them once for all items, and a selected row replaces them.
    COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
    if (selected) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    } else {
        FillRect(dc, &r, background);
    }
    // Indexing items is valid here because a no-data list is owner-drawn and never comes this way.
    const String& t = s.items[static_cast<std::size_t>(index)].text;
    // The text starts 2 pixels in, and tab stops are measured from that same point.
    int x = r.Left + 2;
    if (s.style & LBS_USETABSTOPS)
        TabbedTextOut(dc, x, r.Top, t.c_str(), static_cast<int>(t.size()), static_cast<int>(s.tabStops.size()),
                      s.tabStops.empty() ? nullptr : s.tabStops.data(), x);
    else
        ExtTextOut(dc, x, r.Top, ETO_CLIPPED, &r, t.c_str(), static_cast<UINT>(t.size()), nullptr);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
}

}  // namespace

void Paint(TListBoxState& s, HDC dc) {
    HBRUSH background = AskParentForListBoxColours(s, dc);
    HGDIOBJ oldFont = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    TRect client = ListBoxClient(s);
    FillRect(dc, &client, background);
    int count = s.Count();
    for (int i = s.top; i < count; ++i) {
        TRect r = ItemRect(s, i);
        // Items are laid out in order, so the first one past the edge ends the loop; one that is
        // partly visible is still drawn.
        if (s.MultiColumn() ? r.Left >= client.Right : r.Top >= client.Bottom) break;
        if (s.OwnerDraw()) {
            DrawOwnerListBoxItem(s, dc, i, r, ODA_DRAWENTIRE);
            continue;
        }
        DrawListBoxTextItem(s, dc, i, r, background);
        if (s.focused && i == s.caret) DrawFocusRect(dc, &r);
    }
    // An empty list that has the focus shows it where its first item would be.
    if (count == 0 && s.focused) {
        TRect r = ItemRect(s, 0);
        if (s.OwnerDraw()) DrawOwnerListBoxItem(s, dc, -1, r, ODA_FOCUS);
        else DrawFocusRect(dc, &r);
    }
    SelectObject(dc, oldFont);
}

void ScrollVertically(TListBoxState& s, int request) {
    if (s.MultiColumn()) return;
    // A page scroll keeps one row of the old view: with 6 whole rows it moves by 5.
    int page = std::max(PageSize(s) - 1, 1);
    switch (request) {
    case SB_LINEUP: SetTop(s, s.top - 1); break;
    case SB_LINEDOWN: SetTop(s, s.top + 1); break;
    case SB_PAGEUP: SetTop(s, s.top - page); break;
    case SB_PAGEDOWN: SetTop(s, s.top + page); break;
    case SB_TOP: SetTop(s, 0); break;
    case SB_BOTTOM: SetTop(s, MaxTop(s)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si;
        si.fMask = SIF_TRACKPOS;
        if (GetScrollInfo(s.hwnd, SB_VERT, &si)) SetTop(s, si.nTrackPos);
        break;
    }
    default: break;
    }
}

void SetXOffset(TListBoxState& s, int x) {
    x = std::clamp(x, 0, std::max(s.horizontalExtent - ClientWidth(s), 0));
    if (x == s.xOffset) return;
    s.xOffset = x;
    UpdateScrollBars(s);
    Redraw(s);
}

void ScrollHorizontally(TListBoxState& s, int request) {
    SCROLLINFO si;
    si.fMask = SIF_TRACKPOS;
    // The thumb position is read from the bar itself, in columns for a multi-column list and in
    // pixels otherwise.
    int track = GetScrollInfo(s.hwnd, SB_HORZ, &si) ? si.nTrackPos : 0;
    if (s.MultiColumn()) {
        int rows = RowsPerColumn(s), columns = VisibleColumns(s);
        int column = s.top / rows;
        switch (request) {
        case SB_LINEUP: --column; break;
        case SB_LINEDOWN: ++column; break;
        case SB_PAGEUP: column -= columns; break;
        case SB_PAGEDOWN: column += columns; break;
        case SB_TOP: column = 0; break;
        case SB_BOTTOM: column = MaxTop(s) / rows; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: column = track; break;
        default: return;
        }
        // Multiplying by rows keeps the top at the start of a column. A column past the end is cut
        // back by SetTop to MaxTop, which is itself a column start.
        SetTop(s, std::max(column, 0) * rows);
        return;
    }
    int width = ClientWidth(s);
    switch (request) {
    case SB_LINEUP: SetXOffset(s, s.xOffset - s.aveCharWidth); break;
    case SB_LINEDOWN: SetXOffset(s, s.xOffset + s.aveCharWidth); break;
    case SB_PAGEUP: SetXOffset(s, s.xOffset - width); break;
    case SB_PAGEDOWN: SetXOffset(s, s.xOffset + width); break;
    case SB_TOP: SetXOffset(s, 0); break;
    // Passing the whole extent is enough, as SetXOffset reduces it by the client width.
    case SB_BOTTOM: SetXOffset(s, s.horizontalExtent); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: SetXOffset(s, track); break;
    default: break;
    }
}

}  // namespace ListBoxInternal
