#include "platform/win/SysColors.h"

#include <gtest/gtest.h>

namespace {

TEST(SysColorsTest, ClassicTable) {
    struct Case { int index; COLORREF color; };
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
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_BTNFACE));
}

TEST(SysColorsTest, BrushesAreSharedStockObjects) {
    for (int index : {COLOR_BTNFACE, COLOR_WINDOW, COLOR_HIGHLIGHT}) {
        HBRUSH brush = GetSysColorBrush(index);
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(GetSysColorBrush(index), brush);
        EXPECT_TRUE(DeleteObject(brush));
        LOGBRUSH info;
        ASSERT_EQ(GetObject(brush, sizeof info, &info), static_cast<int>(sizeof info));  // still alive
        EXPECT_EQ(info.lbStyle, BS_SOLID);
        EXPECT_EQ(info.lbColor, GetSysColor(index));
    }
    EXPECT_EQ(GetSysColorBrush(-1), nullptr);
    EXPECT_EQ(GetSysColorBrush(COLOR_ENDCOLORS), nullptr);
}

}  // namespace
