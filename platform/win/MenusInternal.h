#pragma once
// The items of each menu (Menus.cpp), and the open levels of the running menu loop with
// their layout and painting (MenuTrack.cpp, MenuPaint.cpp).

#include "platform/win/Menus.h"

#include <memory>
#include <vector>

namespace MenuInternal {

struct TItem {
    UINT type = MFT_STRING;
    UINT state = 0;
    UINT id = 0;
    HMENU sub = nullptr;
    HBITMAP checked = nullptr;
    HBITMAP unchecked = nullptr;
    HBITMAP bitmap = nullptr;
    ULONG_PTR data = 0;
    String text;

    bool Separator() const { return (type & MFT_SEPARATOR) != 0; }
    bool Grayed() const { return (state & MFS_GRAYED) != 0; }
    bool OwnerDraw() const { return (type & MFT_OWNERDRAW) != 0; }
};

struct TMenu {
    HMENU handle = nullptr;
    bool popup = true;
    std::vector<TItem> items;
};
using PMenu = std::shared_ptr<TMenu>;

// Null (ERROR_INVALID_MENU_HANDLE) for a handle that is no menu.
PMenu MenuOf(HMENU menu);
// The label before the tab and the shortcut text after it.
String LabelOf(const TItem& item);
String ShortcutOf(const TItem& item);
// The letter after a single '&' in lower case; 0 for none.
Char MnemonicOf(const TItem& item);

// One open menu of the loop: its window and highlighted item.
struct TLevel {
    HMENU menu = nullptr;
    HWND window = nullptr;
    int hot = -1;
    std::vector<TRect> rects;  // the items' rectangles in the window's client area
};

// ---- Layout and painting (MenuPaint.cpp)
// Measures the items (asking the owner for owner-drawn ones) and answers the window size.
TSize MeasureLevel(TLevel& level, HWND owner);
void PaintLevel(const TLevel& level, HWND owner, HDC dc);
void RegisterMenuWindowClass();
// The level shown by a window of the running loop; null for others.
const TLevel* LevelOfWindow(HWND hwnd);

}  // namespace MenuInternal
