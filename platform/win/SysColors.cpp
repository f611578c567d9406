/*
 * Keeps the system colour table and one solid brush for each entry. GetSysColor reads the table
 * and GetSysColorBrush hands out the brush, while SetSysColors changes both and then tells all
 * top-level windows. The brushes are created together on first use and keep their handles when a
 * colour changes.
 */
#include "platform/win/SysColors.h"

#include "platform/win/GdiObjects.h"
#include "platform/win/Messages.h"

#include <array>
#include <mutex>

namespace {

// The classic desktop scheme, by index.
constexpr std::array<COLORREF, COLOR_ENDCOLORS> Classic = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(192, 192, 192),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // index 25 has no colour of its own
    RGB(0, 0, 255),      // COLOR_HOTLIGHT
    RGB(16, 132, 208),   // COLOR_GRADIENTACTIVECAPTION
    RGB(181, 181, 181),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 0, 128),      // COLOR_MENUHILIGHT
    RGB(192, 192, 192),  // COLOR_MENUBAR
};

// Guards the current colours and, in SetSysColors, the recolouring of the brushes.
std::mutex sysColorTableLock;
std::array<COLORREF, COLOR_ENDCOLORS> current = Classic;

// The stock brushes, made once; a colour change recolours its brush in place.
struct TStockBrush {
    // Kept beside the handle so that SetSysColors can reach the object and change its colour.
    std::shared_ptr<TGdiBrush> brush;
    HBRUSH handle = nullptr;
};

// Starting from Classic is right even when a colour is changed first: SetSysColors calls this at
// its first change and then recolours the brush concerned.
const std::array<TStockBrush, COLOR_ENDCOLORS>& StockBrushes() {
    static const std::array<TStockBrush, COLOR_ENDCOLORS> brushes = [] {
        std::array<TStockBrush, COLOR_ENDCOLORS> made{};
        for (int i = 0; i < COLOR_ENDCOLORS; ++i) {
            auto brush = std::make_shared<TGdiBrush>(BS_SOLID, Classic[static_cast<std::size_t>(i)]);
            brush->Stock = true;
            HBRUSH handle = GdiHandleAs<HBRUSH>(GdiAddObject(brush));
            made[static_cast<std::size_t>(i)] = TStockBrush{std::move(brush), handle};
        }
        return made;
    }();
    return brushes;
}

}  // namespace

DWORD GetSysColor(int index) {
    std::lock_guard guard(sysColorTableLock);
    // An index out of range answers 0, which is also the value of black.
    return index >= 0 && index < COLOR_ENDCOLORS ? current[static_cast<std::size_t>(index)] : 0;
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= COLOR_ENDCOLORS) return nullptr;
    return StockBrushes()[static_cast<std::size_t>(index)].handle;
}

BOOL SetSysColors(int count, const int* elements, const COLORREF* colors) {
    if (count < 0 || (count > 0 && (!elements || !colors))) return FALSE;
    // Every index is checked before anything changes, so one bad index leaves the whole table as
    // it was.
    for (int i = 0; i < count; ++i)
        if (elements[i] < 0 || elements[i] >= COLOR_ENDCOLORS) return FALSE;
    {
        std::lock_guard guard(sysColorTableLock);
        for (int i = 0; i < count; ++i) {
            const auto index = static_cast<std::size_t>(elements[i]);
            // Keeps the three colour bytes and drops the top one: 0xFF0000FF is stored as
            // 0x000000FF. If an index is listed twice, the last colour wins.
            current[index] = colors[i] & 0x00FFFFFF;
            StockBrushes()[index].brush->Color = current[index];
        }
    }
    // Sent after the lock is released, because a window handling the message may call GetSysColor,
    // which takes the same non-recursive mutex.
    SendMessage(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}
