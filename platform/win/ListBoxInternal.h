#pragma once
// The state of one list box and the steps its message handlers share: items and selection
// (ListBox.cpp), keys and the mouse (ListBoxInput.cpp), layout, scrolling and painting
// (ListBoxPaint.cpp).

#include "platform/win/ListBox.h"

#include <memory>
#include <vector>

namespace ListBoxInternal {

struct TListItem {
    String text;
    ULONG_PTR data = 0;
    int height = 0;  // LBS_OWNERDRAWVARIABLE only
};

struct TListBoxState {
    HWND hwnd = nullptr;
    // Who hears of the list: its parent, or the box a combo box's list (LBS_COMBOBOX) names
    // in its creation parameter, as a popup list's parent is the box's form.
    HWND owner = nullptr;
    // The parent it was made under: a list lifted out to the top level (a drop-down) still
    // draws its owner-drawn items through that window.
    HWND createdUnder = nullptr;
    DWORD style = 0;
    std::vector<TListItem> items;  // empty in a no-data list
    int dataCount = 0;             // the count of a no-data list
    std::vector<bool> selected;    // multiple and extended selection, one per item
    int curSel = -1;               // single selection
    int caret = 0;                 // the focus item
    int anchor = 0;
    int top = 0;
    int itemHeight = 16;
    int aveCharWidth = 7;
    int columnWidth = 0;  // LBS_MULTICOLUMN
    int horizontalExtent = 0;
    int xOffset = 0;  // pixels; columns in a multi-column list
    std::vector<int> tabStops;  // pixels
    DWORD locale = 0x0409;
    HFONT font = nullptr;
    bool focused = false;
    bool tracking = false;  // a mouse button is held on the list
    bool redraw = true;
    bool updatingScrollBars = false;
    String typed;  // type-ahead prefix
    UInt64 typedAt = 0;

    int Count() const { return NoData() ? dataCount : static_cast<int>(items.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    bool OwnerDraw() const { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
    bool Variable() const { return (style & LBS_OWNERDRAWVARIABLE) && !(style & LBS_MULTICOLUMN); }
    bool HasStrings() const { return !OwnerDraw() || (style & LBS_HASSTRINGS); }
    // Only a fixed owner-drawn list without strings and unsorted can do without items.
    bool NoData() const {
        return (style & LBS_NODATA) && (style & LBS_OWNERDRAWFIXED) && !(style & (LBS_HASSTRINGS | LBS_SORT));
    }
    bool Multi() const { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
    bool Extended() const { return (style & LBS_EXTENDEDSEL) != 0; }
    bool MultiColumn() const { return (style & LBS_MULTICOLUMN) != 0; }
    bool IsSelected(int index) const {
        if (!Valid(index)) return false;
        return Multi() ? selected[static_cast<std::size_t>(index)] : curSel == index;
    }
};
using PListBoxState = std::shared_ptr<TListBoxState>;

PListBoxState ListBoxStateOf(HWND hwnd);
inline HWND OwnerOf(const TListBoxState& s) {
    if (s.owner) return s.owner;
    if (HWND parent = GetParent(s.hwnd)) return parent;
    return s.createdUnder && IsWindow(s.createdUnder) ? s.createdUnder : nullptr;
}

// ---- Items and selection (ListBox.cpp)
void NotifyParent(TListBoxState& s, WORD code);
// Selection moved by the user: LBN_SELCHANGE with LBS_NOTIFY.
void NotifySelChange(TListBoxState& s);
void SetSelected(TListBoxState& s, int index, bool on);
void SelectRange(TListBoxState& s, int from, int to, bool on);
void ClearSelection(TListBoxState& s);
int FindPrefix(const TListBoxState& s, int after, const String& prefix, bool exact);

// ---- Layout, scrolling and painting (ListBoxPaint.cpp)
int ClientHeight(const TListBoxState& s);
int ClientWidth(const TListBoxState& s);
int ItemHeightOf(const TListBoxState& s, int index);
// Rows per column of a multi-column list.
int RowsPerColumn(const TListBoxState& s);
// Items wholly visible from the top one (at least 1).
int PageSize(const TListBoxState& s);
int MaxTop(const TListBoxState& s);
TRect ItemRect(const TListBoxState& s, int index);
// The item at a client point (the nearest one) and whether the point lies outside the items.
int ItemFromPoint(const TListBoxState& s, TPoint p, bool& outside);
void SetTop(TListBoxState& s, int top);
// Brings the item into view (wholly, or at least partly when partial is set).
void ScrollIntoView(TListBoxState& s, int index, bool partial = false);
void UpdateScrollBars(TListBoxState& s);
void Redraw(TListBoxState& s);
void UpdateItemHeight(TListBoxState& s);
void Paint(TListBoxState& s, HDC dc);
void ScrollVertically(TListBoxState& s, int request);
void ScrollHorizontally(TListBoxState& s, int request);
void SetXOffset(TListBoxState& s, int x);

// ---- Keys and the mouse (ListBoxInput.cpp)
void OnKeyDown(TListBoxState& s, WORD key);
void OnChar(TListBoxState& s, Char c);
void OnButtonDown(TListBoxState& s, TPoint p, WPARAM keys, bool doubleClick);
void OnMouseMove(TListBoxState& s, TPoint p);
void OnButtonUp(TListBoxState& s);

}  // namespace ListBoxInternal
