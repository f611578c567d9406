// The tree view's rows and their geometry, the display callbacks, the scroll bar and painting
// (lines, buttons, images with cut and overlay states, labels and the selection).

#include "platform/win/TreeViewInternal.h"

#include "platform/win/DrawControls.h"
#include "platform/win/DrawText.h"
#include "platform/win/GdiBrush.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/SysColors.h"
#include "platform/win/Text.h"
#include "platform/win/Windows.h"

#include <algorithm>

namespace TreeViewInternal {

namespace {

// Walks depth first, each item ahead of its children. With roots A and D, where A is expanded and
// holds B and C, the rows are A, B, C, D. A collapsed item hides its whole subtree, even
// descendants that are still marked expanded.
void AddRows(TTreeState& t, const std::vector<TItemId>& level, std::vector<TItemId>& rows) {
    for (TItemId id : level) {
        rows.push_back(id);
        TTreeItem* item = t.Find(id);
        if (item && (item->state & TVIS_EXPANDED)) AddRows(t, item->children, rows);
    }
}

// Measuring and painting both take the font from here, so that label widths match the text drawn.
// The stock font is the fallback and must not be deleted.
HGDIOBJ TreeFontOf(TTreeState& t) { return t.font ? static_cast<HGDIOBJ>(t.font) : GetStockObject(DEFAULT_GUI_FONT); }

int TextWidth(TTreeState& t, const String& text) {
    return MeasureTextExtent(TreeFontOf(t), text.c_str(), static_cast<int>(text.size())).cx;
}

// Asks the parent for what the item left to callbacks; the answer is kept when it says so.
void AskDisplayInfo(TTreeState& t, TTreeItem& item, UINT mask, NMTVDISPINFOW& nm, Char* buffer, int size) {
    // The handle, state and lParam go along as input, so that the handler can tell which item is
    // meant.
    nm.item.mask = mask | TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    nm.item.hItem = Handle(item.id);
    nm.item.state = item.state;
    nm.item.lParam = item.lParam;
    nm.item.pszText = buffer;
    nm.item.cchTextMax = size;
    // The present values are filled in first, so a field the handler leaves alone comes back
    // unchanged.
    nm.item.iImage = item.image;
    nm.item.iSelectedImage = item.selectedImage;
    nm.item.cChildren = item.children_;
    buffer[0] = 0;
    // The handler runs arbitrary parent code and may delete the item, so the reference is not used
    // after Notify; the item is looked up again by its number.
    TItemId id = item.id;
    Notify(t, TVN_GETDISPINFOW, nm.hdr);
    buffer[size - 1] = 0;  // a handler that filled the whole buffer leaves no terminator
    TTreeItem* again = t.Find(id);
    // Without TVIF_DI_SETITEM the answer serves this one request, and the item asks again next
    // time.
    if (!again || !(nm.item.mask & TVIF_DI_SETITEM)) return;
    if (mask & TVIF_TEXT) {
        again->text = nm.item.pszText && nm.item.pszText == buffer ? String(buffer) : again->text;
        again->textCallback = false;
    }
    if ((mask & TVIF_CHILDREN)) again->children_ = nm.item.cChildren;
    if ((mask & TVIF_IMAGE)) again->image = nm.item.iImage;
    if ((mask & TVIF_SELECTEDIMAGE)) again->selectedImage = nm.item.iSelectedImage;
}

}  // namespace

// A row's index in this list is the unit that t.top counts in. The list is built anew on every
// call, so it follows each expand or collapse without any bookkeeping.
std::vector<TItemId> VisibleRows(TTreeState& t) {
    std::vector<TItemId> rows;
    AddRows(t, t.roots, rows);
    return rows;
}

// The taller of text and image decides. A font 13 pixels high gives 16, and images 16 pixels high
// raise that to 17. The minimum of 1 keeps the division in UpdateScrollBar from dividing by zero.
int RowHeight(TTreeState& t) {
    int height = MeasureFontMetrics(TreeFontOf(t)).tmHeight + 3;
    int cx = 0, cy = 0;
    if (t.images && ImageList_GetIconSize(t.images, &cx, &cy)) height = std::max(height, cy + 1);
    return std::max(height, 1);
}

int Level(TTreeState& t, const TTreeItem& item) {
    int level = 0;
    // Climbs until no parent is found. A root's parent is 0, which is no item's number, so a root
    // is at level 0 and its children at level 1.
    for (TTreeItem* p = t.Find(item.parent); p; p = t.Find(p->parent)) ++level;
    return level;
}

bool HasChildren(TTreeState& t, TTreeItem& item) {
    // Children really inserted outweigh whatever cChildren was set to.
    if (!item.children.empty()) return true;
    if (item.children_ != I_CHILDRENCALLBACK) return item.children_ > 0;
    NMTVDISPINFOW nm;
    // No text is wanted, but AskDisplayInfo writes a terminator at both ends of the buffer, so it
    // needs room for at least one character.
    Char buffer[1];
    AskDisplayInfo(t, item, TVIF_CHILDREN, nm, buffer, 1);
    // A parent that does not answer leaves I_CHILDRENCALLBACK here, which is not 0 and so counts
    // as having children.
    return nm.item.cChildren != 0;
}

String DisplayText(TTreeState& t, TTreeItem& item) {
    if (!item.textCallback) return item.text;
    NMTVDISPINFOW nm;
    // Room for 259 characters and the terminator.
    Char buffer[260];
    AskDisplayInfo(t, item, TVIF_TEXT, nm, buffer, 260);
    // A handler may point at text of its own instead of filling the buffer.
    if (nm.item.pszText && nm.item.pszText != buffer) return String(nm.item.pszText);
    return String(buffer);
}

int DisplayImage(TTreeState& t, TTreeItem& item, bool selected) {
    int image = selected ? item.selectedImage : item.image;
    // Only this special index leads to a request; other values are returned as stored. The answer
    // is read from nm and not from item, which the handler may have deleted.
    if (image != I_IMAGECALLBACK) return image;
    NMTVDISPINFOW nm;
    Char buffer[1];
    AskDisplayInfo(t, item, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, nm, buffer, 1);
    return selected ? nm.item.iSelectedImage : nm.item.iImage;
}

// Answers false, leaving out untouched, for an unknown item and for one hidden under a collapsed
// parent. Rows scrolled off still get a geometry; those above the top row have a negative y.
bool Geometry(TTreeState& t, TItemId id, TItemGeometry& out) {
    TTreeItem* item = t.Find(id);
    if (!item) return false;
    auto rows = VisibleRows(t);
    auto it = std::find(rows.begin(), rows.end(), id);
    if (it == rows.end()) return false;
    int height = RowHeight(t);
    int y = (static_cast<int>(it - rows.begin()) - t.top) * height;
    TRect client{};
    GetClientRect(t.hwnd, &client);
    DWORD style = GetWindowLong(t.hwnd, GWL_STYLE);
    // One indent per level, plus one for the roots' own buttons with TVS_LINESATROOT. With that
    // style, an item at level 2 and an indent of 19 has 3 columns: x is 57 and its button cell
    // spans 38 to 57, when not scrolled sideways.
    int columns = Level(t, *item) + ((style & TVS_LINESATROOT) ? 1 : 0);
    int x = columns * t.indent - t.left;
    out.row = Rect(0, y, client.Right, y + height);
    // A root without TVS_LINESATROOT gets a cell of no width, which PaintLinesAndButton takes as a
    // sign to draw neither lines nor button.
    out.button = columns > 0 ? Rect(x - t.indent, y, x, y + height) : Rect(x, y, x, y + height);
    int cx = 0, cy = 0;
    // The 3 extra pixels separate the image from the label; without an image list the label starts
    // right at x.
    int imageWidth = t.images && ImageList_GetIconSize(t.images, &cx, &cy) ? cx + 3 : 0;
    out.image = Rect(x, y, x + imageWidth, y + height);
    int textWidth = TextWidth(t, DisplayText(t, *item));
    out.label = Rect(x + imageWidth, y, x + imageWidth + textWidth + 4, y + height);
    return true;
}

void UpdateScrollBar(TTreeState& t) {
    // Has to come first, so that the position given to the bar below is already within range.
    ClampTop(t);
    TRect client{};
    GetClientRect(t.hwnd, &client);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    si.nMax = static_cast<int>(VisibleRows(t).size()) - 1;
    // Counts whole rows only: a window 100 pixels high with rows of 17 has a page of 5.
    si.nPage = static_cast<UINT>(std::max(1, static_cast<int>(client.Bottom) / RowHeight(t)));
    si.nPos = t.top;
    SetScrollInfo(t.hwnd, SB_VERT, &si, TRUE);
}

void ScrollSideways(TTreeState& t, int left) {
    TRect client{};
    GetClientRect(t.hwnd, &client);
    const bool allowed = !(GetWindowLong(t.hwnd, GWL_STYLE) & TVS_NOHSCROLL);
    // A widest row of 300 in a window 200 wide allows offsets 0 to 100. With TVS_NOHSCROLL the
    // range is 0, so any offset left over returns to 0.
    const int range = allowed ? std::max(0, t.widest - static_cast<int>(client.Right)) : 0;
    left = std::clamp(left, 0, range);
    // Paint can arrive here through UpdateSidewaysScrollBar, so an unchanged offset must not ask
    // for another repaint.
    if (left == t.left) return;
    t.left = left;
    InvalidateRect(t.hwnd, nullptr, TRUE);
}

// The range comes from the widths the last paint measured anyway, so keeping the bar right costs
// no measuring of its own however many items change.
void UpdateSidewaysScrollBar(TTreeState& t) {
    // Fits the present offset into the new range before it is reported as nPos.
    ScrollSideways(t, t.left);
    if (GetWindowLong(t.hwnd, GWL_STYLE) & TVS_NOHSCROLL) return;
    TRect client{};
    GetClientRect(t.hwnd, &client);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    // The range includes its last value, so a width of 300 runs 0 to 299. With a page of 200 the
    // bar then stops at 100, the same limit ScrollSideways sets.
    si.nMax = std::max(0, t.widest - 1);
    si.nPage = static_cast<UINT>(std::max(1, static_cast<int>(client.Right)));
    si.nPos = t.left;
    SetScrollInfo(t.hwnd, SB_HORZ, &si, TRUE);
}

namespace {

// Lines are dotted: every other pixel, in the grey the classic look uses.
void DottedLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
    // Whether a pixel is set depends on the sum of its client coordinates, not on its distance
    // from the line's start, so pieces drawn row by row join into one even pattern. Both ends
    // belong to the line.
    if (x0 == x1)
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
            if ((x0 + y) % 2 == 0) SetPixel(dc, x0, y, c);
        }
    else
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            if ((x + y0) % 2 == 0) SetPixel(dc, x, y0, c);
}

bool IsLastSibling(TTreeState& t, const TTreeItem& item) {
    auto& siblings = t.Siblings(item);
    return !siblings.empty() && siblings.back() == item.id;
}

void PaintLinesAndButton(TTreeState& t, HDC dc, TTreeItem& item, const TItemGeometry& g, DWORD style) {
    COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    int height = g.row.Bottom - g.row.Top;
    int midY = g.row.Top + height / 2;
    bool atRoot = style & TVS_LINESATROOT;
    if ((style & TVS_HASLINES) && g.button.Right > g.button.Left) {
        int midX = g.button.Left + t.indent / 2;
        DottedLine(dc, midX, midY, g.button.Right - 1, midY, grey);
        // The first root has nothing above it, so its vertical line starts at the middle of the
        // row; a last sibling's line ends there.
        bool firstRoot = !item.parent && t.roots.front() == item.id;
        DottedLine(dc, midX, firstRoot ? midY : g.row.Top, midX, IsLastSibling(t, item) ? midY : g.row.Bottom - 1, grey);
        // The lines of the ancestors that still have siblings below pass through this row.
        int column = ((g.button.Left + t.left) / t.indent) - 1;
        // Adding t.left above undoes the sideways scroll, giving the item's own column; one less
        // is its parent's. A button cell starting at 38 with an indent of 19 is column 2, so the
        // parent's line is in column 1 and the grandparent's in column 0.
        for (TTreeItem* p = t.Find(item.parent); p && column >= 0; p = t.Find(p->parent), --column) {
            if (!p->parent && !atRoot) break;
            if (!IsLastSibling(t, *p)) {
                int x = column * t.indent + t.indent / 2 - t.left;
                DottedLine(dc, x, g.row.Top, x, g.row.Bottom - 1, grey);
            }
        }
    }
    if ((style & TVS_HASBUTTONS) && g.button.Right > g.button.Left && HasChildren(t, item)) {
        int midX = g.button.Left + t.indent / 2;
        // Nine pixels square, as right and bottom are exclusive. It is filled after the lines are
        // drawn, so they do not show through the sign.
        TRect box = Rect(midX - 4, midY - 4, midX + 5, midY + 5);
        HBRUSH fill = CreateSolidBrush(BackgroundColour(t));
        FillRect(dc, &box, fill);
        DeleteObject(fill);
        HBRUSH frame = CreateSolidBrush(grey);
        FrameRect(dc, &box, frame);
        DeleteObject(frame);
        COLORREF sign = TextColour(t);
        for (int x = midX - 2; x <= midX + 2; ++x) SetPixel(dc, x, midY, sign);
        // The horizontal stroke alone is a minus; a collapsed item gets the vertical one too,
        // making a plus.
        if (!(item.state & TVIS_EXPANDED))
            for (int y = midY - 2; y <= midY + 2; ++y) SetPixel(dc, midX, y, sign);
    }
}

// Paints one row and answers the right edge of its label, unscrolled (0 when nothing was drawn).
int PaintTreeItem(TTreeState& t, HDC dc, TItemId id, DWORD style) {
    TItemGeometry g;
    TTreeItem* item = t.Find(id);
    if (!item || !Geometry(t, id, g)) return 0;
    const int right = static_cast<int>(g.label.Right) + t.left;
    PaintLinesAndButton(t, dc, *item, g, style);
    // HasChildren may have sent a notification while the button was painted, and its handler may
    // have deleted the item, so the pointer is fetched again. The same holds after DisplayImage
    // below.
    item = t.Find(id);
    if (!item) return right;
    bool selected = item->state & TVIS_SELECTED;
    // While a drop target is marked, it alone carries the highlight and the selected item loses
    // its own. Without the focus the selection is not highlighted either.
    bool hilited = (item->state & TVIS_DROPHILITED) || (selected && !t.dropHilite && t.focused);
    int cx = 0, cy = 0;
    if (t.images && ImageList_GetIconSize(t.images, &cx, &cy)) {
        int image = DisplayImage(t, *item, selected);
        if ((item = t.Find(id)) == nullptr) return right;
        UINT draw = ILD_TRANSPARENT | (item->state & TVIS_OVERLAYMASK);
        // Cut items look faded; highlighted ones take the selection tint.
        if (item->state & TVIS_CUT) draw |= ILD_SELECTED;
        else if (hilited) draw |= ILD_SELECTED;
        // ILD_SELECTED blends the image with this colour: the background makes a cut item fade,
        // while CLR_DEFAULT stands for the system's highlight colour.
        COLORREF fg = (item->state & TVIS_CUT) ? BackgroundColour(t) : CLR_DEFAULT;
        ImageList_DrawEx(t.images, image, dc, g.image.Left, g.image.Top + (g.image.Bottom - g.image.Top - cy) / 2, 0, 0,
                         CLR_NONE, fg, draw);
    }
    String text = DisplayText(t, *item);
    TRect label = g.label;
    COLORREF textColour = TextColour(t);
    if (hilited) {
        FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
        textColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (selected && (style & TVS_SHOWSELALWAYS)) {
        // A selection that is not highlighted stays visible in the button-face colour, only if the
        // style asks for it.
        FillRect(dc, &label, GetSysColorBrush(COLOR_BTNFACE));
    }
    // The hot label takes the hot-light colour and an underline, as links do.
    const bool hot = id == t.hot && !hilited && (style & TVS_TRACKSELECT);
    if (hot) textColour = GetSysColor(COLOR_HOTLIGHT);
    SetTextColor(dc, textColour);
    SetBkMode(dc, TRANSPARENT);
    // Uses up the 4 pixels Geometry added to the text's width, 2 on each side.
    TRect textRect = Rect(label.Left + 2, label.Top, label.Right - 2, label.Bottom);
    DrawText(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    if (hot) {
        HBRUSH underline = CreateSolidBrush(textColour);
        const TRect line = Rect(textRect.Left, label.Bottom - 2, textRect.Right, label.Bottom - 1);
        FillRect(dc, &line, underline);
        DeleteObject(underline);
    }
    if (selected && t.focused && !t.dropHilite) DrawFocusRect(dc, &label);
    return right;
}

}  // namespace

// The system colour is looked up at each call, so a change of scheme shows at the next paint.
COLORREF BackgroundColour(const TTreeState& t) {
    return t.background == CLR_NONE ? GetSysColor(COLOR_WINDOW) : t.background;
}

COLORREF TextColour(const TTreeState& t) { return t.text == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : t.text; }

void Paint(TTreeState& t, HDC dc) {
    // Rows may have gone or the window grown since the last paint, so the top row is checked
    // before it is used as an index.
    ClampTop(t);
    TRect client{};
    GetClientRect(t.hwnd, &client);
    HBRUSH background = CreateSolidBrush(BackgroundColour(t));
    FillRect(dc, &client, background);
    DeleteObject(background);
    HGDIOBJ old = SelectObject(dc, TreeFontOf(t));
    DWORD style = GetWindowLong(t.hwnd, GWL_STYLE);
    auto rows = VisibleRows(t);
    int height = RowHeight(t);
    int widest = 0;
    // Stops at the first row that starts below the window, so a row cut off by the bottom edge is
    // still drawn.
    for (int row = t.top; row < static_cast<int>(rows.size()) && (row - t.top) * height < client.Bottom; ++row)
        widest = std::max(widest, PaintTreeItem(t, dc, rows[static_cast<std::size_t>(row)], style));
    SelectObject(dc, old);
    // The sideways range follows the rows just drawn; a change repaints with the new bar and offset.
    if (widest != t.widest) {
        // Must be stored first, because the range set below is computed from it. Painting the same
        // rows again finds the same width and ends here.
        t.widest = widest;
        UpdateSidewaysScrollBar(t);
    }
}

}  // namespace TreeViewInternal
