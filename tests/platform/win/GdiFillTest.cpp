/*
 * Runs flood fills on small bitmaps drawn from rows of characters and compares the pixels read
 * back with expected rows. A local class owns the DC, bitmap and red brush of a test, so a fill
 * shows as 'r' unless the test selects another brush. The cases cover both fill modes, start
 * points that must fail, clipping, logical coordinates, patterned brushes and a very long
 * corridor. A test that selects a brush of its own has to select another one before deleting it.
 */
#include "platform/win/GdiFill.h"

#include "platform/win/GdiBrush.h"
#include "platform/win/GdiShapes.h"
#include "platform/win/Text.h"

#include "tests/platform/win/TestColors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestColors::White;
using TestColors::Black;
using TestColors::Red;
using TestColors::Blue;

// Characters without a case, '.' among them, become white, so a mistyped one in a picture goes
// unnoticed.
COLORREF ColorOf(char c) {
    switch (c) {
    case '#': return Black;
    case 'r': return Red;
    case 'b': return Blue;
    default: return White;
    }
}

// A colour outside the four becomes '?', which matches none of the expected pictures.
char CharOf(COLORREF c) { return c == White ? '.' : c == Black ? '#' : c == Red ? 'r' : c == Blue ? 'b' : '?'; }

// A memory DC whose surface is drawn from rows of characters ('.' white, '#' black, 'r' red,
// 'b' blue), with a red brush selected.
class Surface {
public:
    // Needs at least one row, as the width comes from the first. The others must be no shorter,
    // because each is read up to that width; anything beyond it is ignored.
    explicit Surface(const std::vector<std::string>& rows)
        : width_(static_cast<int>(rows.front().size())), height_(static_cast<int>(rows.size())),
          dc_(CreateCompatibleDC(nullptr)) {
        bitmap_ = CreateCompatibleBitmap(dc_, width_, height_);
        // Keeps the bitmap the DC came with, which the destructor selects again so that bitmap_
        // can be deleted.
        old_ = SelectObject(dc_, bitmap_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) SetPixel(dc_, x, y, ColorOf(rows[y][x]));
        brush_ = CreateSolidBrush(Red);
        SelectObject(dc_, brush_);
    }
    // Builds all-white rows for the constructor above, so the height must be at least 1.
    Surface(int width, int height) : Surface(std::vector<std::string>(height, std::string(width, '.'))) {}
    // Both objects leave the DC before they are deleted, since GDI objects must not be deleted
    // while selected. Selecting the stock brush also pushes out any brush that a test left in the
    // DC.
    ~Surface() {
        SelectObject(dc_, old_);
        SelectObject(dc_, GetStockObject(WHITE_BRUSH));
        DeleteObject(brush_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // Read in device pixels, whatever mapping or clip the test set.
    std::vector<std::string> Picture() const {
        // A fresh DC has neither the mapping nor the clip set on dc_, so its coordinates are plain
        // pixels of the bitmap.
        HDC reader = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(reader, bitmap_);
        std::vector<std::string> out(height_, std::string(width_, ' '));
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) out[y][x] = CharOf(GetPixel(reader, x, y));
        SelectObject(reader, old);
        DeleteDC(reader);
        return out;
    }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    HBRUSH brush_;
};

// Turns the rows into one string, so that a failed comparison prints both pictures line by line.
std::string Joined(const std::vector<std::string>& rows) {
    std::string out;
    for (auto& r : rows) out += r + "\n";
    return out;
}

TEST(FloodFillTest, FillsTheConnectedAreaAndNothingElse) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        int x, y;
        // Its meaning depends on the type: FLOODFILLBORDER stops at this colour and paints over
        // the rest, FLOODFILLSURFACE paints only pixels that have it.
        COLORREF color;
        UINT type;
        std::vector<std::string> after;
    };
    // The first two cases differ only in mode and colour, and the blue pixel is painted over in
    // one and kept in the other. In the diagonal case the wall steps from (2, 1) to (3, 2); a fill
    // that also moved diagonally would slip from (3, 1) to (2, 2), so only the four direct
    // neighbours may count. The winding corridor is a closed ring, so the fill runs into its own
    // paint.
    const Case cases[] = {
        {"inside a rectangle outline, up to the border",
         {"........",
          ".######.",
          ".#....#.",
          ".#..b.#.",
          ".######.",
          "........"},
         3, 2, Black, FLOODFILLBORDER,
         {"........",
          ".######.",
          ".#rrrr#.",
          ".#rrrr#.",
          ".######.",
          "........"}},
        {"surface mode keeps other colours out",
         {"........",
          ".######.",
          ".#....#.",
          ".#..b.#.",
          ".######.",
          "........"},
         3, 2, White, FLOODFILLSURFACE,
         {"........",
          ".######.",
          ".#rrrr#.",
          ".#rrbr#.",
          ".######.",
          "........"}},
        {"a diagonal gap does not leak",
         {"..#.....",
          "..#.....",
          "...#....",
          "...#....",
          "....####",
          "........"},
         6, 1, Black, FLOODFILLBORDER,
         {"..#rrrrr",
          "..#rrrrr",
          "...#rrrr",
          "...#rrrr",
          "....####",
          "........"}},
        {"a winding corridor turns back up and down",
         {"#########",
          "#...#...#",
          "#.#.#.#.#",
          "#.#...#.#",
          "#.#####.#",
          "#.......#",
          "#########"},
         3, 1, Black, FLOODFILLBORDER,
         {"#########",
          "#rrr#rrr#",
          "#r#r#r#r#",
          "#r#rrr#r#",
          "#r#####r#",
          "#rrrrrrr#",
          "#########"}},
        {"the border mode crosses other colours",
         {"......",
          ".b..b.",
          "..bb..",
          "......"},
         0, 0, Black, FLOODFILLBORDER,
         {"rrrrrr",
          "rrrrrr",
          "rrrrrr",
          "rrrrrr"}},
    };
    for (const auto& c : cases) {
        Surface s(c.before);
        EXPECT_TRUE(ExtFloodFill(s.dc(), c.x, c.y, c.color, c.type)) << c.name;
        EXPECT_EQ(Joined(s.Picture()), Joined(c.after)) << c.name;
    }
}

TEST(FloodFillTest, StartPointsOutsideTheAreaFailAndPaintNothing) {
    const std::vector<std::string> picture = {
        "......",
        ".####.",
        ".#..#.",
        ".####.",
    };
    struct Case {
        const char* name;
        int x, y;
        COLORREF color;
        UINT type;
    };
    // Pixel (1, 1) is black, which makes it border in one mode and the wrong surface in the other.
    // Pixel (2, 2) is white and enclosed, so in the last case only the type can cause the failure.
    const Case cases[] = {
        {"on the border colour", 1, 1, Black, FLOODFILLBORDER},
        {"not of the surface colour", 1, 1, White, FLOODFILLSURFACE},
        {"outside the surface", 10, 1, Black, FLOODFILLBORDER},
        {"left of the surface", -1, 0, Black, FLOODFILLBORDER},
        {"an unknown fill type", 2, 2, Black, 7},
    };
    for (const auto& c : cases) {
        Surface s(picture);
        EXPECT_FALSE(ExtFloodFill(s.dc(), c.x, c.y, c.color, c.type)) << c.name;
        EXPECT_EQ(Joined(s.Picture()), Joined(picture)) << c.name;
    }
    EXPECT_FALSE(ExtFloodFill(nullptr, 0, 0, Black, FLOODFILLBORDER));
}

TEST(FloodFillTest, TheClipBoundsTheAreaAndTheStartPoint) {
    Surface s(8, 4);
    // Right and bottom are exclusive: the clip shows columns 2 to 5 and rows 0 to 2. The surface
    // has no black pixel, so nothing but the clip stops the fill.
    HRGN clip = CreateRectRgn(2, 0, 6, 3);
    SelectClipRgn(s.dc(), clip);
    // SelectClipRgn works with a copy of the region, so the handle can go at once.
    DeleteObject(clip);
    EXPECT_FALSE(FloodFill(s.dc(), 0, 0, Black)) << "a start point outside the clip";
    EXPECT_EQ(Joined(s.Picture()), Joined(std::vector<std::string>(4, "........")));
    EXPECT_TRUE(FloodFill(s.dc(), 3, 1, Black));
    EXPECT_EQ(Joined(s.Picture()), Joined({"..rrrr..", "..rrrr..", "..rrrr..", "........"}));

    // Two clip rectangles that only touch at a corner still make one area each: the fill walks
    // through visible pixels only.
    Surface t(6, 4);
    // The rectangles meet at the point (3, 2). Pixels (2, 1) and (3, 2) are only diagonal
    // neighbours, so a fill from (0, 0) must not reach the second one.
    HRGN a = CreateRectRgn(0, 0, 3, 2), b = CreateRectRgn(3, 2, 6, 4);
    CombineRgn(a, a, b, RGN_OR);
    SelectClipRgn(t.dc(), a);
    DeleteObject(a);
    DeleteObject(b);
    EXPECT_TRUE(FloodFill(t.dc(), 0, 0, Black));
    EXPECT_EQ(Joined(t.Picture()), Joined({"rrr...", "rrr...", "......", "......"}));
}

TEST(FloodFillTest, TheStartPointIsLogical) {
    const std::vector<std::string> picture = {
        "....#...",
        "....#...",
        "....#...",
    };
    Surface s(picture);
    // Logical (0, 0) is device (5, 1); device (1, 1) is logical (-4, 0).
    SetWindowOrgEx(s.dc(), -5, -1, nullptr);
    // Taken as a device point, (0, 0) would fill the left side of the wall instead of the right.
    EXPECT_TRUE(FloodFill(s.dc(), 0, 0, Black));
    EXPECT_EQ(Joined(s.Picture()), Joined({"....#rrr", "....#rrr", "....#rrr"}));

    Surface scaled(picture);
    // The mode comes first because the extents are ignored in the default MM_TEXT mode. Two window
    // units then make one device pixel, so coordinates are halved; taken unscaled, (2, 4) would
    // lie below the three rows.
    SetMapMode(scaled.dc(), MM_ANISOTROPIC);
    SetWindowExtEx(scaled.dc(), 2, 2, nullptr);
    SetViewportExtEx(scaled.dc(), 1, 1, nullptr);
    // Logical (2, 4) lands on device (1, 2).
    EXPECT_TRUE(ExtFloodFill(scaled.dc(), 2, 4, White, FLOODFILLSURFACE));
    EXPECT_EQ(Joined(scaled.Picture()), Joined({"rrrr#...", "rrrr#...", "rrrr#..."}));
}

TEST(FloodFillTest, PatternsStayAlignedToTheBrushOrigin) {
    // The filled area shows the same pixels a FillRect with the brush gives there.
    const std::vector<std::string> outline = {
        "############",
        "#..........#",
        "#..........#",
        "#..........#",
        "#..........#",
        "#..........#",
        "############",
    };
    for (TPoint origin : {TPoint{0, 0}, TPoint{3, 5}}) {
        Surface filled(outline), reference(outline);
        HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, Blue);
        // Both DCs need the same origin and background colour, as the hatch paints its gaps with
        // the latter. With every inner pixel painted, a pattern that is out of step shows at once.
        for (HDC dc : {filled.dc(), reference.dc()}) {
            SetBrushOrgEx(dc, origin.X, origin.Y, nullptr);
            SetBkColor(dc, Red);
            SelectObject(dc, hatch);
        }
        EXPECT_TRUE(FloodFill(filled.dc(), 4, 3, Black));
        // Exactly the white interior of the outline, columns 1 to 10 and rows 1 to 5, so FillRect
        // leaves the black frame as it is.
        TRect inside = Rect(1, 1, 11, 6);
        FillRect(reference.dc(), &inside, hatch);
        EXPECT_EQ(Joined(filled.Picture()), Joined(reference.Picture())) << origin.X << "," << origin.Y;
        // The hatch is still selected in both DCs and has to leave them before it is deleted.
        for (HDC dc : {filled.dc(), reference.dc()}) SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(hatch);
    }
}

TEST(FloodFillTest, ABrushOfTheSearchedColourStillEnds) {
    // The surface colour is painted over with itself: the search must not keep finding it.
    Surface s({"....", ".##.", "...."});
    HBRUSH white = CreateSolidBrush(White);
    SelectObject(s.dc(), white);
    // Painted pixels still have the searched colour here, so colour alone cannot tell the fill
    // where it has been. Success means that an area was found, not that a pixel changed.
    EXPECT_TRUE(ExtFloodFill(s.dc(), 0, 0, White, FLOODFILLSURFACE));
    EXPECT_EQ(Joined(s.Picture()), Joined({"....", ".##.", "...."}));
    SelectObject(s.dc(), GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(FloodFill(s.dc(), 0, 0, Black)) << "a null brush finds the area and paints nothing";
    EXPECT_EQ(Joined(s.Picture()), Joined({"....", ".##.", "...."}));
    SelectObject(s.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(white);
}

TEST(FloodFillTest, ALongSerpentineNeedsNoRecursion) {
    // Walls every other column, open alternately at the top and the bottom, make one corridor
    // tens of thousands of pixels long.
    const int width = 401, height = 300;
    Surface s(width, height);
    HPEN pen = GdiHandleAs<HPEN>(GetStockObject(BLACK_PEN));
    SelectObject(s.dc(), pen);
    // LineTo leaves out its end point, so each wall is 299 pixels tall. The wall at x = 1 covers
    // rows 0 to 298 and is open at the bottom, the one at x = 3 covers rows 1 to 299 and is open
    // at the top, and so on in turn. The last, at 399, is open at the top, which puts the end of
    // the corridor at the bottom of column 400.
    for (int x = 1; x < width; x += 2) {
        int top = (x / 2) % 2 ? 1 : 0;
        MoveToEx(s.dc(), x, top, nullptr);
        LineTo(s.dc(), x, top + height - 1);
    }
    EXPECT_TRUE(FloodFill(s.dc(), 0, 0, Black));
    auto after = s.Picture();
    EXPECT_EQ(after[height - 1][width - 1], 'r') << "the far end of the corridor";
    EXPECT_EQ(after[0][0], 'r');
    EXPECT_EQ(after[0][1], '#');
    int red = 0;
    for (auto& row : after)
        for (char c : row) red += c == 'r';
    // The 200 walls of 299 pixels take 59,800 of the 120,300, which leaves 60,500 red. A fill that
    // called itself for each pixel could nest about that deep.
    EXPECT_EQ(red, width * height - (width / 2) * (height - 1));
}

}  // namespace
