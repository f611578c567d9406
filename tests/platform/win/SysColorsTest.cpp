/*
 * Checks the system colour table, the brushes that go with it, and what happens when colours are
 * changed at run time. The first test reads the table as it stands, the second looks at the shared
 * brushes, and the last changes two entries and follows the change into the table, a brush and a
 * listening window. The table outlives a single test, so the last one saves the two colours and
 * restores them; otherwise the results of the others would depend on the order they run in.
 */
#include "platform/win/SysColors.h"

#include "platform/win/Windows.h"

#include <gtest/gtest.h>

namespace {

TEST(SysColorsTest, ClassicTable) {
    struct Case { int index; COLORREF color; };
    // The last three rows are indexes outside the table, COLOR_ENDCOLORS among them. They give 0,
    // which is also black, so the result alone cannot tell a bad index from a black entry.
    const Case cases[] = {
        {COLOR_SCROLLBAR, RGB(192, 192, 192)}, {COLOR_BACKGROUND, RGB(0, 128, 128)},
        {COLOR_ACTIVECAPTION, RGB(0, 0, 128)}, {COLOR_INACTIVECAPTION, RGB(128, 128, 128)},
        {COLOR_MENU, RGB(192, 192, 192)}, {COLOR_WINDOW, RGB(255, 255, 255)}, {COLOR_WINDOWFRAME, RGB(0, 0, 0)},
        {COLOR_MENUTEXT, RGB(0, 0, 0)}, {COLOR_WINDOWTEXT, RGB(0, 0, 0)}, {COLOR_CAPTIONTEXT, RGB(255, 255, 255)},
        {COLOR_ACTIVEBORDER, RGB(192, 192, 192)}, {COLOR_INACTIVEBORDER, RGB(192, 192, 192)},
        {COLOR_APPWORKSPACE, RGB(128, 128, 128)}, {COLOR_HIGHLIGHT, RGB(0, 0, 128)},
        {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)}, {COLOR_BTNFACE, RGB(192, 192, 192)},
        {COLOR_BTNSHADOW, RGB(128, 128, 128)}, {COLOR_GRAYTEXT, RGB(128, 128, 128)}, {COLOR_BTNTEXT, RGB(0, 0, 0)},
        {COLOR_INACTIVECAPTIONTEXT, RGB(192, 192, 192)}, {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
        {COLOR_3DDKSHADOW, RGB(0, 0, 0)}, {COLOR_3DLIGHT, RGB(192, 192, 192)}, {COLOR_INFOTEXT, RGB(0, 0, 0)},
        {COLOR_INFOBK, RGB(255, 255, 225)}, {COLOR_HOTLIGHT, RGB(0, 0, 255)},
        {COLOR_GRADIENTACTIVECAPTION, RGB(16, 132, 208)}, {COLOR_GRADIENTINACTIVECAPTION, RGB(181, 181, 181)},
        {COLOR_MENUHILIGHT, RGB(0, 0, 128)}, {COLOR_MENUBAR, RGB(192, 192, 192)},
        {-1, 0}, {COLOR_ENDCOLORS, 0}, {1000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GetSysColor(c.index), c.color) << c.index;
    // Two names for the same entry.
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_BTNFACE));
}

TEST(SysColorsTest, BrushesAreSharedStockObjects) {
    for (int index : {COLOR_BTNFACE, COLOR_WINDOW, COLOR_HIGHLIGHT}) {
        HBRUSH brush = GetSysColorBrush(index);
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(GetSysColorBrush(index), brush);
        // Reports success but must leave the brush in place, because every caller asking for this
        // index gets the same handle.
        EXPECT_TRUE(DeleteObject(brush));
        LOGBRUSH info;
        ASSERT_EQ(GetObject(brush, sizeof info, &info), static_cast<int>(sizeof info));  // still alive
        EXPECT_EQ(info.lbStyle, BS_SOLID);
        EXPECT_EQ(info.lbColor, GetSysColor(index));
    }
    // Unlike the colour lookup, a bad index can be told apart here, as no brush is returned.
    EXPECT_EQ(GetSysColorBrush(-1), nullptr);
    EXPECT_EQ(GetSysColorBrush(COLOR_ENDCOLORS), nullptr);
}

TEST(SysColorsTest, SetSysColorsChangesTheTableAndTheStockBrushesAndTellsTheWindows) {
    // Static so that the lambda below can use it without a capture; a lambda that captures cannot
    // become a window procedure pointer.
    static int changes = 0;
    WNDCLASSEX wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_SYSCOLORCHANGE) ++changes;
        return DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = u"SysColorsListener";
    ASSERT_NE(RegisterClassEx(&wc), 0);
    // No WS_VISIBLE and no parent: a hidden top-level window.
    HWND hidden = CreateWindowEx(0, u"SysColorsListener", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // The counter keeps its value if the test is repeated in one process, and this also drops
    // anything counted while the window was made.
    changes = 0;
    const int indexes[] = {COLOR_BTNFACE, COLOR_HIGHLIGHT};
    const COLORREF saved[] = {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_HIGHLIGHT)};
    // The second value has its top byte set on purpose; the table must keep only 0x0000FF00 of it.
    const COLORREF colours[] = {RGB(1, 2, 3), 0xFF00FF00};
    // Two colours change in one call, yet the window is told once, not once for each colour.
    ASSERT_TRUE(SetSysColors(2, indexes, colours));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), 0x0000FF00u) << "only the colour bytes";
    LOGBRUSH lb{};
    GetObject(GetSysColorBrush(COLOR_BTNFACE), sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, RGB(1, 2, 3)) << "the same stock brush, recoloured";
    EXPECT_EQ(changes, 1) << "hidden top-level windows hear it too";
    // A bad index changes nothing and tells nobody.
    const int bad[] = {COLOR_WINDOW, COLOR_ENDCOLORS};
    const COLORREF two[] = {RGB(9, 9, 9), RGB(9, 9, 9)};
    // The valid index comes first, so the whole list has to be checked before anything is written.
    // If entries were applied one by one, COLOR_WINDOW would already be RGB(9, 9, 9) when the bad
    // one was met.
    EXPECT_FALSE(SetSysColors(2, bad, two));
    EXPECT_FALSE(SetSysColors(1, nullptr, two));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(changes, 1);
    // Comes after the last look at the counter, since restoring is itself a successful change.
    EXPECT_TRUE(SetSysColors(2, indexes, saved));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    // The window must go before its class can be unregistered.
    DestroyWindow(hidden);
    UnregisterClass(u"SysColorsListener", nullptr);
}

}  // namespace
