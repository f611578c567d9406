#pragma once
// The inside of the tree view, shared by its units (items and messages, input, painting).

#include "platform/win/Font.h"
#include "platform/win/TreeView.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace TreeViewInternal {

using TItemId = NativeInt;  // the handle's value; 0 is none

struct TTreeItem {
    TItemId id = 0, parent = 0;
    std::vector<TItemId> children;
    String text;
    bool textCallback = false;
    int image = 0, selectedImage = 0;
    int children_ = 0;  // cChildren as set: 0, 1 or I_CHILDRENCALLBACK
    UINT state = 0;
    LPARAM lParam = 0;
};

struct TTreeState {
    HWND hwnd = nullptr;
    std::unordered_map<TItemId, TTreeItem> items;
    std::vector<TItemId> roots;
    TItemId nextId = 0x100;
    TItemId selected = 0, dropHilite = 0;
    TItemId hot = 0;  // the row under the pointer, with TVS_TRACKSELECT
    int top = 0;  // index of the first row shown
    int left = 0;  // pixels scrolled sideways
    int widest = 0;  // right edge of the widest row the last paint drew, unscrolled
    int indent = 19;
    HFONT font = nullptr;
    // Set colours, CLR_NONE for the system's window and window-text colours.
    COLORREF background = 0xFFFFFFFF, text = 0xFFFFFFFF;
    HIMAGELIST images = nullptr, stateImages = nullptr;
    bool focused = false;
    // Label editing.
    HWND edit = nullptr;
    TItemId editing = 0;
    WNDPROC editProc = nullptr;
    bool ending = false;
    // A press that may become a drag.
    TItemId pressed = 0;
    TPoint pressPoint;
    bool rightPress = false;
    // Typed letters: the text typed so far and when its last character came.
    String search;
    Cardinal searchTime = 0;

    TTreeItem* Find(HTREEITEM h) {
        auto it = items.find(reinterpret_cast<TItemId>(h));
        return it == items.end() ? nullptr : &it->second;
    }
    TTreeItem* Find(TItemId id) {
        auto it = items.find(id);
        return it == items.end() ? nullptr : &it->second;
    }
    std::vector<TItemId>& Siblings(const TTreeItem& item) { return item.parent ? items[item.parent].children : roots; }
};
using PTreeState = std::shared_ptr<TTreeState>;

inline HTREEITEM Handle(TItemId id) { return reinterpret_cast<HTREEITEM>(id); }

// Rows shown, top to bottom (expanded parents' children follow them).
std::vector<TItemId> VisibleRows(TTreeState& t);
int RowHeight(TTreeState& t);
int Level(TTreeState& t, const TTreeItem& item);
// Where the item's row, its button cell, its image and its label lie in client coordinates.
struct TItemGeometry {
    TRect row, button, image, label;
};
bool Geometry(TTreeState& t, TItemId id, TItemGeometry& out);
// The item's children count as the parent sees it (asking for a callback's answer).
bool HasChildren(TTreeState& t, TTreeItem& item);
String DisplayText(TTreeState& t, TTreeItem& item);
int DisplayImage(TTreeState& t, TTreeItem& item, bool selected);

LRESULT Notify(TTreeState& t, UINT code, NMHDR& header);
void UpdateScrollBar(TTreeState& t);
// Brings the top row back into the range the window's height allows.
void ClampTop(TTreeState& t);
// Scrolls sideways to a position in pixels, kept within the widest row the last paint drew.
void ScrollSideways(TTreeState& t, int left);
void UpdateSidewaysScrollBar(TTreeState& t);
void Paint(TTreeState& t, HDC dc);
COLORREF BackgroundColour(const TTreeState& t);
COLORREF TextColour(const TTreeState& t);

}  // namespace TreeViewInternal
