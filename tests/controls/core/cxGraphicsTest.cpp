/*
 * Checks the library's regions and canvases by drawing on a small bitmap and reading its pixels
 * back. Many tests build a Surface, draw through its canvas member, then count the pixels of a
 * colour inside a rectangle and look for paper outside it, so a missed pixel and a spilt one both
 * fail. Pixels are read by device position, which shows where paint really lands once a test has
 * moved the canvas origin or set a clip. Table tests make a new region, surface or bitmap for each
 * row, so nothing carries over from one case to the next.
 */
#include "controls/core/cxGraphics.h"

#include "platform/win/GdiBrush.h"
#include "platform/win/GdiShapes.h"
#include "platform/win/SysColors.h"

#include "tests/controls/core/CoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A TColor keeps red in its low byte, so this is red 0x30, green 0x20 and blue 0x10. Three
// different values make swapped channels show up.
constexpr TColor Paper = 0x102030;

// A 64 x 48 surface filled with a known colour, and the library canvas over it.
struct Surface {
    // Must stay declared before the canvas that wraps it: members are destroyed in reverse order,
    // so the bitmap outlives its wrapper.
    TBitmap bitmap{64, 48};
    TcxCanvas canvas{bitmap.Canvas()};
    Surface() {
        bitmap.Canvas()->Brush()->SetColor(Paper);
        bitmap.Canvas()->FillRect({0, 0, 64, 48});
    }
    // Surface pixels by device position, whatever the canvas's clip and origin are.
    TColor At(Integer x, Integer y) {
        // The row is read as 32-bit pixels with blue in the low byte, the reverse of a TColor, so
        // red and blue change places: Paper is stored as 0x302010 and returned as 0x102030. The
        // mask drops the top byte. Nothing checks x and y, which must lie inside 64 x 48.
        Cardinal p = static_cast<const Cardinal*>(bitmap.ScanLine(y))[x] & 0xFFFFFF;
        return TColor(RGB(Byte(p >> 16), Byte(p >> 8), Byte(p)));
    }
    // Device pixels of a colour inside the rectangle, and whether every pixel outside it is paper.
    Integer Count(const TRect& r, TColor c) {
        Integer n = 0;
        for (Integer y = r.Top; y < r.Bottom; ++y)
            for (Integer x = r.Left; x < r.Right; ++x) n += At(x, y) == c;
        return n;
    }
    bool PaperOutside(const TRect& r) {
        // PtInRect leaves out the right and bottom edges, as the loops in Count do. An empty
        // rectangle holds no point, so passing {} asks that nothing at all was drawn.
        for (Integer y = 0; y < 48; ++y)
            for (Integer x = 0; x < 64; ++x)
                if (!PtInRect(&r, {x, y}) && At(x, y) != Paper) return false;
        return true;
    }
};

// System colours such as clBtnShadow are markers and not RGB values, so they must be resolved
// before they can equal a pixel.
TColor Sys(TColor c) { return ColorToRGB(c); }

// ---- Regions

TEST(cxRegion, CombineOperationsTable) {
    struct Case {
        TcxRegionOperation op;
        TRect bounds;
        TPoint inside, outside;
    } cases[] = {
        {roSet, {5, 5, 15, 15}, {5, 5}, {0, 0}},
        {roAdd, {0, 0, 15, 15}, {12, 12}, {12, 2}},
        {roSubtract, {0, 0, 10, 10}, {2, 2}, {7, 7}},
        {roIntersect, {5, 5, 10, 10}, {5, 5}, {2, 2}},
    };
    // Each row combines the square 0 to 10 with the square 5 to 15. Adding gives bounds of 0 to 15
    // although (12, 2) lies in neither square, and subtracting removes just the corner from 5 to
    // 10, which leaves the bounds unchanged. Bounds alone would not tell these shapes from full
    // rectangles, hence the two points.
    for (const auto& c : cases) {
        TcxRegion r(0, 0, 10, 10);
        r.Combine(new TcxRegion(5, 5, 15, 15), c.op);  // freed by Combine
        EXPECT_EQ(r.BoundsRect(), c.bounds) << int(c.op);
        EXPECT_TRUE(r.PtInRegion(c.inside)) << int(c.op);
        EXPECT_FALSE(r.PtInRegion(c.outside)) << int(c.op);
    }
    TcxRegion kept(5, 5, 15, 15);
    TcxRegion r(0, 0, 10, 10);
    // The region lives on the stack, so false is needed to keep Combine from freeing it.
    r.Combine(&kept, roSubtract, false);
    EXPECT_EQ(kept.BoundsRect(), (TRect{5, 5, 15, 15}));
    // The subtraction above left an L: full width down to y = 5, then only as far as x = 5. Taking
    // off the upper rows leaves {0, 5, 5, 10}.
    r.Combine({0, 0, 10, 5}, roSubtract);
    EXPECT_EQ(r.BoundsRect(), (TRect{0, 5, 5, 10}));
    r.Combine(&r, roAdd, true);  // itself: never freed
    EXPECT_EQ(r.BoundsRect(), (TRect{0, 5, 5, 10}));
}

TEST(cxRegion, EmptinessEqualityAndQueries) {
    // The second region is empty because it has no width (3 to 3). Empty regions count as equal
    // whatever coordinates they were made from.
    TcxRegion empty, otherEmpty(3, 3, 3, 9), a(0, 0, 10, 10), b(TRect{0, 0, 10, 10});
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.BoundsRect(), cxEmptyRect);
    EXPECT_TRUE(empty.IsEqual(&otherEmpty));
    EXPECT_FALSE(a.IsEqual(static_cast<const TcxRegion*>(nullptr)));
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_FALSE(a.IsEqual(&empty));
    b.Offset({1, 0});
    EXPECT_FALSE(a.IsEqual(b.Handle()));
    EXPECT_EQ(b.BoundsRect(), (TRect{1, 0, 11, 10}));
    // After the shift b spans x from 1 to 11. This rectangle shares only the pixel (10, 9) with
    // it, while the next one starts at 11, the exclusive right edge.
    EXPECT_TRUE(b.RectInRegion(10, 9, 20, 20));
    EXPECT_FALSE(b.RectInRegion({11, 0, 20, 20}));
    EXPECT_TRUE(TcxRegion::PointInRegionHandle(a.Handle(), {9, 9}));
    EXPECT_FALSE(TcxRegion::PointInRegionHandle(a.Handle(), {10, 9}));

    // Left and top move in by one; the corners are cut by the ellipse.
    auto round = TcxRegion::CreateRoundCorners({0, 0, 20, 10}, 6, 6);
    EXPECT_EQ(round->BoundsRect(), (TRect{1, 1, 20, 10}));
    EXPECT_FALSE(round->PtInRegion(1, 1));
    EXPECT_TRUE(round->PtInRegion(10, 1));
}

TEST(cxRegion, FromWindowUsesItsRegionOrItsWholeRectangle) {
    WNDCLASSEX wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"cxRegionTestWindow";
    ASSERT_NE(RegisterClassEx(&wc), 0);
    HWND h = CreateWindowEx(0, u"cxRegionTestWindow", nullptr, WS_POPUP, 30, 40, 50, 20, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(h, nullptr);
    auto whole = TcxRegion::CreateFromWindow(h);
    EXPECT_EQ(whole->BoundsRect(), (TRect{0, 0, 50, 20}));
    // The system owns the region after a successful SetWindowRgn, so the test must not delete it.
    SetWindowRgn(h, CreateRectRgn(5, 5, 10, 10), FALSE);
    auto own = TcxRegion::CreateFromWindow(h);
    EXPECT_EQ(own->BoundsRect(), (TRect{5, 5, 10, 10}));
    DestroyWindow(h);
    UnregisterClass(u"cxRegionTestWindow", nullptr);
}

// ---- Fills

TEST(cxCanvas, FillRectColourMarkers) {
    Surface s;
    s.canvas.Brush()->SetColor(clRed);
    // clNone must not reach the brush, which has to stay red for the clDefault fill below. An
    // ordinary colour such as clBlue does stay in the brush.
    s.canvas.FillRect({0, 0, 10, 10}, clNone);
    EXPECT_EQ(s.canvas.Brush()->Color(), clRed);
    EXPECT_EQ(s.At(5, 5), Paper);
    s.canvas.FillRect({0, 0, 10, 10}, clDefault);
    EXPECT_EQ(s.Count({0, 0, 10, 10}, clRed), 100);
    s.canvas.FillRect({10, 0, 20, 10}, clBlue);
    EXPECT_EQ(s.canvas.Brush()->Color(), clBlue);
    EXPECT_EQ(s.Count({10, 0, 20, 10}, clBlue), 100);
    EXPECT_TRUE(s.PaperOutside({0, 0, 20, 10}));
}

// A 16 x 16 tile whose every pixel tells its position.
std::unique_ptr<TBitmap> Tile() {
    auto tile = std::make_unique<TBitmap>(16, 16);
    // The largest value, 15 * 16 = 240, still fits a byte. Pixel (3, 5) becomes RGB(48, 80, 7), so
    // a tile shifted by a single pixel gives wrong colours.
    for (Integer y = 0; y < 16; ++y)
        for (Integer x = 0; x < 16; ++x) tile->Canvas()->SetPixels(x, y, TColor(RGB(Byte(x * 16), Byte(y * 16), 7)));
    return tile;
}

TEST(cxCanvas, BitmapTilesAlignWithMultiplesOfItsSize) {
    auto tile = Tile();
    struct Case {
        TPoint windowOrg;  // canvas coordinates shifted against the surface
        TRect r;           // canvas coordinates
    } cases[] = {
        {{0, 0}, {10, 10, 40, 20}},
        {{0, 0}, {0, 0, 32, 32}},
        // Left of and above the origin the tiles still start at multiples of 16.
        {{-20, -20}, {-13, -5, 7, 21}},
    };
    for (const auto& c : cases) {
        Surface s;
        s.canvas.SetWindowOrg(c.windowOrg);
        s.canvas.FillRect(c.r, tile.get());
        // Device position is canvas position less the window origin. In the last row {-13, -5, 7,
        // 21} with origin -20, -20 lands on {7, 15, 27, 41}, inside the surface.
        TRect device = OffsetRectBy(c.r, -c.windowOrg.X, -c.windowOrg.Y);
        for (Integer y = device.Top; y < device.Bottom; ++y)
            for (Integer x = device.Left; x < device.Right; ++x) {
                Integer cx = x + c.windowOrg.X, cy = y + c.windowOrg.Y;
                // In C++ a remainder takes the sign of the dividend, so -13 % 16 is -13. Adding 16
                // and taking the remainder again gives 3, the tile column expected at x = -13.
                Integer tx = ((cx % 16) + 16) % 16, ty = ((cy % 16) + 16) % 16;
                ASSERT_EQ(s.At(x, y), TColor(RGB(Byte(tx * 16), Byte(ty * 16), 7))) << x << "," << y;
            }
        EXPECT_TRUE(s.PaperOutside(device));
    }
}

TEST(cxCanvas, FillWithExclusionProtectsTheArea) {
    Surface s;
    // The last argument takes the rectangle out of the clip, so the larger green fill misses these
    // 100 pixels.
    s.canvas.FillRect({10, 10, 20, 20}, nullptr, true);
    s.canvas.FillRect({0, 0, 30, 30}, clGreen);
    EXPECT_EQ(s.Count({10, 10, 20, 20}, clGreen), 0);
    EXPECT_EQ(s.Count({0, 0, 30, 30}, clGreen), 900 - 100);
    // View params of colour clNone paint nothing but still take the area out.
    Surface t;
    TcxViewParams params;
    params.Color = clNone;
    t.canvas.FillRect({0, 0, 5, 5}, params, true);
    EXPECT_EQ(t.Count({0, 0, 5, 5}, Paper), 25);
    t.canvas.FillRect({0, 0, 10, 10}, clRed);
    EXPECT_EQ(t.Count({0, 0, 10, 10}, clRed), 75);
}

TEST(cxCanvas, FrameRectStripsTable) {
    struct Case {
        TcxBorders borders;
        Integer width;
        TPoint framed, plain;
        Integer count;
    } cases[] = {
        {cxBordersAll, 1, {19, 5}, {18, 5}, 2 * 20 + 2 * 8},
        {{bLeft, bTop}, 2, {1, 9}, {19, 9}, 2 * 10 + 2 * 18},
        {{bBottom}, 3, {0, 7}, {0, 6}, 3 * 20},
        {{bRight}, 50, {0, 0}, {0, 0}, 200},  // wider than the rectangle: clamped to it
    };
    // The counts give a shared corner to one side only: a full frame 1 wide has 2 * 20 + 2 * 8 =
    // 56 pixels, and left and top strips 2 wide have 2 * 10 + 2 * 18 = 56. A bottom strip 3 high
    // starts at row 7, so (0, 6) is still plain.
    for (const auto& c : cases) {
        Surface s;
        s.canvas.FrameRect({0, 0, 20, 10}, clYellow, c.width, c.borders);
        EXPECT_EQ(s.Count({0, 0, 20, 10}, clYellow), c.count);
        EXPECT_EQ(s.At(c.framed.X, c.framed.Y), clYellow);
        // 200 is the whole 20 x 10 rectangle, so the clamped row has no plain pixel to look at.
        if (c.count < 200) {
            EXPECT_EQ(s.At(c.plain.X, c.plain.Y), Paper);
        }
        EXPECT_TRUE(s.PaperOutside({0, 0, 20, 10}));
    }
    Surface s;
    s.canvas.Brush()->SetColor(clRed);
    s.canvas.FrameRect({0, 0, 20, 10}, clNone);
    EXPECT_EQ(s.canvas.Brush()->Color(), clRed);
    EXPECT_TRUE(s.PaperOutside({}));
    // Excluded frame: a later fill leaves it.
    s.canvas.FrameRect({0, 0, 20, 10}, clBlue, 2, cxBordersAll, true);
    s.canvas.FillRect({0, 0, 20, 10}, clLime);
    EXPECT_EQ(s.Count({0, 0, 20, 10}, clLime), 16 * 6);
    EXPECT_EQ(s.Count({0, 0, 20, 10}, clBlue), 200 - 16 * 6);
}

TEST(cxCanvas, DrawEdgeColoursAndCorners) {
    struct Case {
        bool sunken, outer;
        TColor leftTop, rightBottom;
    } cases[] = {
        {true, true, clBtnShadow, clBtnHighlight},
        {true, false, cl3DDkShadow, cl3DLight},
        {false, true, cl3DLight, cl3DDkShadow},
        {false, false, clBtnHighlight, clBtnShadow},
    };
    for (const auto& c : cases) {
        Surface s;
        // The last column of this rectangle is 11 and the last row is 7. Left and top share one
        // colour, right and bottom the other, so the corners where the colours meet show which
        // line owns them.
        s.canvas.DrawEdge({2, 2, 12, 8}, c.sunken, c.outer);
        EXPECT_EQ(s.At(2, 5), Sys(c.leftTop));
        EXPECT_EQ(s.At(5, 2), Sys(c.leftTop));
        EXPECT_EQ(s.At(2, 2), Sys(c.leftTop));
        EXPECT_EQ(s.At(11, 2), Sys(c.rightBottom));  // top-right corner: the right line
        EXPECT_EQ(s.At(2, 7), Sys(c.rightBottom));   // bottom-left corner: the bottom line
        EXPECT_EQ(s.At(11, 5), Sys(c.rightBottom));
        EXPECT_EQ(s.At(5, 5), Paper);
    }
    Surface s;
    s.canvas.DrawComplexFrame({0, 0, 10, 10}, clRed, clBlue, {bTop, bRight}, 2);
    // The right side takes its full height of 10 and the top stops at 8, so the corner they share
    // is blue.
    EXPECT_EQ(s.Count({0, 0, 10, 10}, clRed), 2 * 8);
    EXPECT_EQ(s.Count({0, 0, 10, 10}, clBlue), 2 * 10);
    EXPECT_EQ(s.At(0, 5), Paper);
}

TEST(cxCanvas, RectangleWithViewParamsFramesThenFillsTheInside) {
    Surface s;
    TcxViewParams params;
    params.Color = clGreen;
    s.canvas.Rectangle({0, 0, 10, 10}, params, {bLeft, bBottom}, clRed, 2);
    // The left strip has 2 * 10 pixels and the bottom one 2 * 8. With the 64 green pixels they
    // make up the whole 100, and as there is no top border the fill starts at row 0.
    EXPECT_EQ(s.Count({0, 0, 10, 10}, clRed), 2 * 10 + 2 * 8);
    EXPECT_EQ(s.Count({0, 0, 10, 10}, clGreen), 8 * 8);
    EXPECT_EQ(s.At(2, 0), clGreen);
}

TEST(cxCanvas, InversionKeepsCopyModeAndFramesOnce) {
    Surface s;
    s.canvas.SetCopyMode(cmSrcPaint);
    s.canvas.InvertRect({0, 0, 4, 4});
    EXPECT_EQ(s.canvas.CopyMode(), cmSrcPaint);
    // Each channel is turned over, so 0x102030 becomes 0xEFDFCF.
    const TColor inverted = TColor(~Cardinal(Paper) & 0xFFFFFF);
    EXPECT_EQ(s.Count({0, 0, 4, 4}, inverted), 16);
    Surface t;
    t.canvas.InvertFrame({0, 0, 10, 10}, 2);
    // A frame 2 wide leaves a 6 x 6 middle, so 64 pixels change. A corner covered by two strips
    // would be inverted twice, back to paper, and the count would fall short.
    EXPECT_EQ(t.Count({0, 0, 10, 10}, inverted), 100 - 36);
    EXPECT_EQ(t.Count({2, 2, 8, 8}, Paper), 36);
}

TEST(cxCanvas, FocusRectanglesAndBorderSubsets) {
    Surface s;
    s.canvas.DrawFocusRect({0, 0, 10, 10});
    EXPECT_GT(48 * 64 - s.Count({0, 0, 64, 48}, Paper), 0);
    // A focus rectangle is drawn with XOR, so the same call again erases it.
    s.canvas.DrawFocusRect({0, 0, 10, 10});
    EXPECT_TRUE(s.PaperOutside({}));

    // Only the top border shows; afterwards it is excluded while the rest is not.
    Surface t;
    t.canvas.DrawFocusRectEx({0, 0, 10, 10}, {bTop}, true);
    Integer changed = 100 - t.Count({0, 0, 10, 10}, Paper);
    EXPECT_GT(changed, 0);
    EXPECT_EQ(t.Count({0, 1, 10, 10}, Paper), 90);
    t.canvas.FillRect({0, 0, 10, 10}, clRed);
    EXPECT_EQ(t.Count({0, 0, 10, 10}, clRed), 90);

    Surface u;
    u.canvas.DrawFocusRectEx({0, 0, 10, 10}, {});
    EXPECT_TRUE(u.PaperOutside({}));
}

// ---- Regions on the canvas

TEST(cxCanvas, RegionFillsFramesAndColourMarkers) {
    Surface s;
    TcxRegion region(2, 2, 12, 12);
    s.canvas.Brush()->SetColor(clRed);
    s.canvas.FillRegion(&region, clNone);
    EXPECT_TRUE(s.PaperOutside({}));
    // clDefault keeps the current brush colour rather than becoming a colour of its own.
    s.canvas.FillRegion(&region, clDefault);
    EXPECT_EQ(s.Count({2, 2, 12, 12}, clRed), 100);
    s.canvas.DrawRegion(&region, clBlue, clLime, 2, 1);
    // The frame is 2 wide at the sides and 1 high at top and bottom: 2 * 2 * 10 = 40 pixels for
    // the sides and 2 * 1 * 6 = 12 for the strips between them, which leaves 6 * 8 = 48 for the
    // fill.
    EXPECT_EQ(s.Count({2, 2, 12, 12}, clLime), 2 * 2 * 10 + 2 * 1 * 6);
    EXPECT_EQ(s.Count({2, 2, 12, 12}, clBlue), 6 * 8);
    EXPECT_TRUE(s.PaperOutside({2, 2, 12, 12}));
}

// ---- Clip regions

TEST(cxCanvas, ClipRegionWithoutClipAndIntersection) {
    Surface s;
    auto none = s.canvas.GetClipRegion(false);
    EXPECT_EQ(none->BoundsRect(), cxMaxClipRect);
    s.canvas.SetClipRegion(new TcxRegion(5, 6, 20, 30), roIntersect);
    auto clip = s.canvas.GetClipRegion(false);
    TcxRegion expected(5, 6, 20, 30);
    EXPECT_TRUE(clip->IsEqual(&expected));
    s.canvas.FillRect({0, 0, 64, 48}, clRed);
    EXPECT_EQ(s.Count({0, 0, 64, 48}, clRed), 15 * 24);
    EXPECT_TRUE(s.canvas.RectFullyVisible({5, 6, 20, 30}));
    EXPECT_FALSE(s.canvas.RectFullyVisible({4, 6, 20, 30}));
}

TEST(cxCanvas, SavedClipRegionsComeBack) {
    Surface s;
    s.canvas.SaveClipRegion();
    s.canvas.ExcludeClipRect({0, 0, 10, 10});
    s.canvas.RestoreClipRegion();
    // No clip before: the large rectangle comes back in its place.
    EXPECT_EQ(s.canvas.GetClipRegion(false)->BoundsRect(), cxMaxClipRect);

    s.canvas.IntersectClipRect({0, 0, 30, 30});
    // The same clip is saved twice: the first restore undoes the roSet, the second undoes the
    // exclusion, and the third finds nothing left.
    s.canvas.SaveClipRegion();
    s.canvas.SaveClipRegion();
    s.canvas.SetClipRegion(new TcxRegion(1, 1, 2, 2), roSet);
    s.canvas.RestoreClipRegion();
    s.canvas.ExcludeClipRect({0, 0, 10, 10});
    s.canvas.RestoreClipRegion();
    s.canvas.RestoreClipRegion();  // empty stack: nothing
    EXPECT_EQ(s.canvas.GetClipRegion(false)->BoundsRect(), (TRect{0, 0, 30, 30}));
    // Cutting {0, 0, 10, 10} out of {0, 0, 30, 30} leaves the bounds as they were, so only a point
    // inside the cut proves the restore.
    EXPECT_TRUE(s.canvas.GetClipRegion(false)->PtInRegion(5, 5));
}

TEST(cxCanvas, ClipRegionsFollowTheCanvasOrigin) {
    Surface s;
    s.canvas.SetWindowOrg({5, 7});
    EXPECT_EQ(s.canvas.DCOrigin(), (TPoint{-5, -7}));
    TcxRegion r(10, 10, 20, 20);
    // The region is given in canvas coordinates, but the clip is kept in device ones: with the
    // origin at 5, 7 it becomes {5, 3, 15, 13}. GetClipRegion(false) returns the device form and
    // GetClipRegion(true) the canvas form.
    s.canvas.SetClipRegion(&r, roSet, false);
    EXPECT_EQ(r.BoundsRect(), (TRect{10, 10, 20, 20}));  // moved back when kept
    EXPECT_EQ(s.canvas.GetClipRegion(false)->BoundsRect(), (TRect{5, 3, 15, 13}));
    EXPECT_EQ(s.canvas.GetClipRegion(true)->BoundsRect(), (TRect{10, 10, 20, 20}));
    s.canvas.FillRect({0, 0, 64, 48}, clRed);
    EXPECT_EQ(s.Count({5, 3, 15, 13}, clRed), 100);
    EXPECT_TRUE(s.PaperOutside({5, 3, 15, 13}));
}

TEST(cxCanvas, PathBecomesARegionInCanvasCoordinates) {
    Surface s;
    s.canvas.SetWindowOrg({-3, 0});
    s.canvas.BeginPath();
    s.canvas.Rectangle(0, 0, 10, 10);
    s.canvas.EndPath();
    auto region = s.canvas.PathToRegion();
    EXPECT_EQ(region->BoundsRect(), (TRect{0, 0, 10, 10}));
    // Making a region uses up the path, so a second call has nothing to convert and gives an empty
    // region, not null.
    auto none = s.canvas.PathToRegion();
    EXPECT_TRUE(none->IsEmpty());
}

// ---- Pies

TEST(cxCanvas, PiesByAngle) {
    const TRect r{0, 0, 40, 40};
    // The quadrants leave out rows and columns 19 and 20, where the straight edges of a pie run
    // along the centre lines.
    const TRect topRight{21, 0, 40, 19}, topLeft{0, 0, 19, 19}, bottomRight{21, 21, 40, 40},
        bottomLeft{0, 21, 19, 40};

    Surface full, ellipse;
    full.canvas.Brush()->SetColor(clRed);
    // Start and end meet after 360 degrees just as they do for a sweep of 0, yet this must give
    // the whole ellipse and the other nothing, so the end points alone can't decide.
    full.canvas.Pie(r, 0, 360);
    ellipse.canvas.Brush()->SetColor(clRed);
    ellipse.canvas.Ellipse(r);
    for (Integer y = 0; y < 48; ++y)
        for (Integer x = 0; x < 64; ++x) ASSERT_EQ(full.At(x, y), ellipse.At(x, y)) << x << "," << y;

    Surface none;
    none.canvas.Pie(r, 10, 0);
    EXPECT_TRUE(none.PaperOutside({}));

    Surface quarter;
    quarter.canvas.Brush()->SetColor(clRed);
    quarter.canvas.Pie(r, 0, 90);
    // Angles run anticlockwise from the right. A quarter of a disc of radius 20 covers about 314
    // pixels, so 200 leaves room for the outline and the centre lines.
    EXPECT_GT(quarter.Count(topRight, clRed), 200);
    EXPECT_EQ(quarter.Count(topLeft, clRed) + quarter.Count(bottomLeft, clRed) + quarter.Count(bottomRight, clRed), 0);

    // A clockwise sweep from 0 takes the quarter below the x axis.
    Surface clockwise;
    clockwise.canvas.Brush()->SetColor(clRed);
    clockwise.canvas.Pie(r, 0, -90);
    EXPECT_GT(clockwise.Count(bottomRight, clRed), 200);
    EXPECT_EQ(clockwise.Count(topLeft, clRed) + clockwise.Count(topRight, clRed) + clockwise.Count(bottomLeft, clRed),
              0);
}

TEST(cxCanvas, ArcToDrawsThroughTheWrappedCanvas) {
    Surface a, b;
    a.canvas.MoveTo(2, 40);
    a.canvas.ArcTo(0, 0, 30, 20, 30, 0, 0, 20);
    b.bitmap.Canvas()->MoveTo(2, 40);
    b.bitmap.Canvas()->ArcTo(0, 0, 30, 20, 30, 0, 0, 20);
    Integer drawn = 0;
    for (Integer y = 0; y < 48; ++y)
        for (Integer x = 0; x < 64; ++x) {
            ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
            drawn += a.At(x, y) != Paper;
        }
    // Two blank surfaces would match as well, so the test also needs drawn pixels and a pen that
    // has moved.
    EXPECT_GT(drawn, 30);
    EXPECT_EQ(a.bitmap.Canvas()->PenPos(), b.bitmap.Canvas()->PenPos());
    EXPECT_NE(a.bitmap.Canvas()->PenPos(), (TPoint{2, 40}));
}

// ---- Bitmaps

// A 3 x 2 bitmap with the pixels a b c / d e f.
std::unique_ptr<TBitmap> Letters() {
    auto b = std::make_unique<TBitmap>(3, 2);
    const char* names = "abcdef";
    for (Integer i = 0; i < 6; ++i) b->Canvas()->SetPixels(i % 3, i / 3, TColor(names[i]));
    return b;
}

// Turns a bitmap made by Letters back into text, with a slash between rows, so a 2 x 3 result can
// read "cf/be/ad". The cast to char keeps the low byte of the colour, where the letter's code was
// put.
std::string Read(TBitmap* b) {
    std::string s;
    for (Integer y = 0; y < b->Height(); ++y) {
        if (y) s += '/';
        for (Integer x = 0; x < b->Width(); ++x) s += char(b->Canvas()->Pixels(x, y));
    }
    return s;
}

TEST(cxCanvas, RotationAndFlipTable) {
    struct Case {
        TcxRotationAngle angle;
        bool flip;
        const char* expected;
    } cases[] = {
        {ra0, false, "abc/def"},      {ra0, true, "def/abc"},        {raPlus90, false, "cf/be/ad"},
        {raPlus90, true, "ad/be/cf"}, {raMinus90, false, "da/eb/fc"}, {raMinus90, true, "fc/eb/da"},
        {ra180, false, "fed/cba"},    {ra180, true, "cba/fed"},
    };
    for (const auto& c : cases) {
        auto b = Letters();
        // raPlus90 turns anticlockwise, so the right column c, f becomes the top row. The flip
        // acts on the turned picture and swaps top and bottom: "cf/be/ad" becomes "ad/be/cf".
        TcxCanvas::RotateBitmap(b.get(), c.angle, c.flip);
        EXPECT_EQ(Read(b.get()), c.expected) << int(c.angle) << c.flip;
    }
    auto b = Letters();
    TcxCanvas::FlipHorizontally(b.get());
    EXPECT_EQ(Read(b.get()), "cba/fed");
}

TEST(cxCanvas, TransparentDrawBlendsOverCanvasOrBackground) {
    TBitmap white(4, 4);
    white.Canvas()->Brush()->SetColor(clWhite);
    white.Canvas()->FillRect({0, 0, 4, 4});
    Surface s;
    s.canvas.FillRect({0, 0, 10, 10}, clBlack);
    // White at 51 of 255 over black gives 255 * 51 / 255 = 51, with 1 allowed for rounding. The
    // bitmap covers 2 to 5 each way, so (6, 6) lies just beyond it.
    s.canvas.TransparentDraw(2, 2, &white, 51);
    EXPECT_NEAR(GetRValue(COLORREF(s.At(3, 3))), 51, 1);
    EXPECT_EQ(s.At(6, 6), clBlack);
    TBitmap red(4, 4);
    red.Canvas()->Brush()->SetColor(clRed);
    red.Canvas()->FillRect({0, 0, 4, 4});
    // With a background bitmap the blend no longer uses the canvas: 255 shows pure white, and 0
    // shows red although the surface holds paper there.
    s.canvas.TransparentDraw(20, 20, &white, 255, &red);
    EXPECT_EQ(s.At(21, 21), clWhite);
    s.canvas.TransparentDraw(30, 30, &white, 0, &red);
    EXPECT_EQ(s.At(31, 31), clRed);
}

// ---- Saved states

TEST(cxCanvas, RestoredDeviceContextDrawsWithTheCanvasObjects) {
    Surface s;
    // Without a pen a GDI rectangle stops one pixel short at the right and bottom, so the 5 x 5
    // one checked below has 4 * 4 = 16 red pixels.
    s.canvas.Pen()->SetStyle(psClear);
    s.canvas.SaveDC();
    EXPECT_EQ(s.bitmap.Canvas()->LockCount(), 1);
    s.canvas.Brush()->SetColor(clRed);
    s.canvas.Rectangle(0, 0, 5, 5);
    // This puts the old brush back into the device context while the canvas still holds its red
    // one, so the canvas has to select its objects again before it draws.
    s.canvas.RestoreDC();
    EXPECT_EQ(s.bitmap.Canvas()->LockCount(), 0);
    // Nothing changed since: the canvas's own red brush must still be the one used.
    s.canvas.Rectangle(10, 0, 15, 5);
    EXPECT_EQ(s.Count({10, 0, 15, 5}, clRed), 16);
    s.canvas.RestoreDC();  // empty stack
    EXPECT_EQ(s.bitmap.Canvas()->LockCount(), 0);
}

TEST(cxCanvas, SavedStatesBringBackFontBrushPenAndClip) {
    Surface s;
    s.canvas.Brush()->SetColor(clGreen);
    s.canvas.Font()->SetColor(clMaroon);
    s.canvas.Font()->SetStyle({fsBold});
    s.canvas.Pen()->SetWidth(3);
    s.canvas.SaveState();
    s.canvas.Brush()->SetColor(clBlue);
    s.canvas.Font()->SetColor(clNavy);
    s.canvas.Font()->SetStyle({});
    s.canvas.Pen()->SetWidth(1);
    // If this clip outlived RestoreState, the last fill would colour 4 pixels instead of 100.
    s.canvas.IntersectClipRect({0, 0, 2, 2});
    s.canvas.RestoreState();
    EXPECT_EQ(s.canvas.Brush()->Color(), clGreen);
    EXPECT_EQ(s.canvas.Font()->Color(), clMaroon);
    EXPECT_EQ(s.canvas.Font()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(s.canvas.Pen()->Width(), 3);
    EXPECT_EQ(s.bitmap.Canvas()->LockCount(), 0);
    s.canvas.FillRect({0, 0, 10, 10}, clDefault);
    EXPECT_EQ(s.Count({0, 0, 10, 10}, clGreen), 100);
    s.canvas.RestoreState();  // empty stack
}

TEST(cxCanvas, ViewParamsRoundTrip) {
    Surface s;
    TFont font;
    font.SetName(u"DejaVu Sans");
    TcxViewParams params;
    params.Color = clAqua;
    params.Font = &font;
    params.TextColor = clPurple;
    s.canvas.SetParams(params);
    TcxViewParams back;
    s.canvas.GetParams(back);
    EXPECT_EQ(back.Color, clAqua);
    // SetParams copies the font's properties into the canvas's own font, so the caller's pointer
    // does not come back.
    EXPECT_EQ(back.Font, s.canvas.Font());
    EXPECT_EQ(back.Font->Name(), u"DejaVu Sans");
    EXPECT_EQ(back.TextColor, clPurple);
    params.Color = clDefault;
    params.Font = nullptr;
    params.TextColor = clDefault;
    s.canvas.SetParams(params);
    EXPECT_EQ(s.canvas.Brush()->Color(), clAqua);
    EXPECT_EQ(s.canvas.Font()->Color(), clPurple);
}

// ---- Control canvas

TEST(cxControlCanvas, OriginsDuringPaint) {
    TBitmap bitmap(32, 32);
    TcxControlCanvas canvas(bitmap.Canvas());
    HDC dc = canvas.Handle();
    SetBrushOrgEx(dc, 3, 4, nullptr);
    SetWindowOrgEx(dc, 10, 20, nullptr);
    // BeginPaint takes over the window origin as Origin and the brush origin as BrushOrigin, then
    // moves the context's brush origin to 10, 20. From here the canvas's own window origin reads
    // 0, 0 although the context still holds 10, 20.
    canvas.BeginPaint();
    EXPECT_EQ(canvas.Origin(), (TPoint{10, 20}));
    EXPECT_EQ(canvas.BrushOrigin(), (TPoint{3, 4}));
    TPoint brush;
    GetBrushOrgEx(dc, &brush);
    EXPECT_EQ(brush, (TPoint{10, 20}));
    EXPECT_EQ(canvas.WindowOrg(), (TPoint{0, 0}));
    EXPECT_EQ(canvas.DCOrigin(), (TPoint{-10, -20}));
    // Counted from Origin, so the context receives 10 + 1 and 20 + 2.
    canvas.SetWindowOrg({1, 2});
    TPoint window;
    GetWindowOrgEx(dc, &window);
    EXPECT_EQ(window, (TPoint{11, 22}));
    // Puts the brush origin 3, 4 back into the context and clears both remembered origins.
    canvas.EndPaint();
    GetBrushOrgEx(dc, &brush);
    EXPECT_EQ(brush, (TPoint{3, 4}));
    EXPECT_EQ(canvas.Origin(), (TPoint{0, 0}));
    EXPECT_EQ(canvas.BrushOrigin(), (TPoint{0, 0}));
}

}  // namespace
