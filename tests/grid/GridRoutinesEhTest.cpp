// Shared routines of the grid library: glyph placement, tree glyphs, blending, double clicks.

#include "grid/GridRoutinesEh.h"

#include "platform/ui/Graphics.h"

#include <gtest/gtest.h>

namespace {

// Calls the grid library's shared drawing and click routines directly, with no grid or window, and
// compares the results with rectangles, colours and pixels worked out by hand. The three tests
// share no state. The pixel test clears its 20 by 20 bitmap to white first, so that untouched
// pixels can be told from drawn ones.
TEST(GridRoutines, CheckBoxPlacement) {
    ASSERT_EQ(CheckBoxWidth, 13);
    ASSERT_EQ(CheckBoxHeight, 13);
    // The 13-pixel glyph cannot be centred exactly: in the 40-wide cell (40 - 13) / 2 is 13.5, and
    // the expected left edge is 14.
    struct Case { TRect cell; TAlignment h; TTextLayout v; TRect glyph; } cases[] = {
        {Rect(0, 0, 40, 20), taCenter, tlCenter, Rect(14, 4, 27, 17)},
        {Rect(10, 10, 50, 30), taRightJustify, tlBottom, Rect(37, 17, 50, 30)},
        {Rect(10, 10, 50, 30), taLeftJustify, tlTop, Rect(10, 10, 23, 23)},
        {Rect(0, 0, 8, 20), taCenter, tlCenter, Rect(0, 4, 8, 17)},  // cut to a narrow cell
    };
    for (auto& c : cases) {
        TRect r;
        PlaceCheckBoxRect(c.cell, c.h, c.v, r);
        EXPECT_EQ(r, c.glyph) << c.cell.Left << "," << c.cell.Right;
    }
}

TEST(GridRoutines, BlendAndDoubleClick) {
    EXPECT_EQ(BlendColors(clBlack, clWhite, 50), TColor(0x808080));
    EXPECT_EQ(BlendColors(clBlack, clWhite, 150), clWhite);
    EXPECT_EQ(BlendColors(clRed, clBlue, 0), clRed);
    EXPECT_TRUE(IsDoubleClickPair({100, 100}, {103, 102}, 200));
    // Five pixels apart is too far; the line below fails on time alone, at the same point.
    EXPECT_FALSE(IsDoubleClickPair({100, 100}, {105, 100}, 200));
    EXPECT_FALSE(IsDoubleClickPair({100, 100}, {100, 100}, 501));
    EXPECT_FALSE(ThemesEnabledEh());
}

TEST(GridRoutines, TreeGlyphAndGradientPixels) {
    TBitmap bmp(20, 20);
    TCanvas* c = bmp.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 20, 20));
    // Kind 1: the last expanded node: box, minus, line right and line up, nothing below.
    DrawTreeLineAndButton(c, Rect(0, 0, 20, 20), 1, false, 1.0, 1.0, false);
    Integer shadow = ColorToRGB(clBtnShadow);
    EXPECT_EQ(ColorToRGB(c->Pixels(6, 6)), shadow) << "box corner";
    EXPECT_EQ(ColorToRGB(c->Pixels(10, 10)), ColorToRGB(clWindowText)) << "minus";
    EXPECT_EQ(ColorToRGB(c->Pixels(10, 8)), ColorToRGB(clWindow)) << "no plus bar";
    // The box corner is at 6, so y 0 to 5 lies above the box and 15 to 19 below it. One shadow
    // pixel proves the upper line; a single non-white pixel below fails.
    bool up = false, down = false;
    for (Integer y = 0; y < 6; ++y) up |= ColorToRGB(c->Pixels(10, y)) == shadow;
    for (Integer y = 15; y < 20; ++y) down |= ColorToRGB(c->Pixels(10, y)) != ColorToRGB(clWhite);
    EXPECT_TRUE(up);
    EXPECT_FALSE(down);

    FillGradientVertical(c, Rect(0, 0, 4, 3), clBlack, clWhite);
    EXPECT_EQ(c->Pixels(1, 0), clBlack);
    EXPECT_EQ(c->Pixels(1, 1), TColor(0x808080));
    EXPECT_EQ(c->Pixels(3, 2), clWhite);
}

}  // namespace
