/*
 * Checks region and rectangle functions against pixel counts worked out by hand or by brute force.
 * Most region tests build shapes from handles, combine them and probe points, with a guard object
 * deleting the handles when the scope ends. Comparing the summed area of a region's rectangles
 * with its pixel count shows whether the rectangles overlap. The final test skips handles and
 * compares TRegionRects with a simple set model on random input.
 */
#include "platform/win/Region.h"

#include <gtest/gtest.h>

namespace {

// Counts the pixels of a region by testing every point of its box, independently of how the
// rectangle list is built.
long PixelCount(HRGN rgn) {
    // Right and Bottom are exclusive, so an empty box yields no iterations and a count of 0.
    TRect box;
    GetRgnBox(rgn, &box);
    long count = 0;
    for (LONG y = box.Top; y < box.Bottom; ++y)
        for (LONG x = box.Left; x < box.Right; ++x) count += PtInRegion(rgn, x, y) ? 1 : 0;
    return count;
}

// Sums rectangle areas without regard to overlap. A pixel covered twice counts twice here but once
// in PixelCount, so equal results mean the list is disjoint when it covers the same pixels.
long RectArea(HRGN rgn) {
    long area = 0;
    for (auto& r : GetRegionRects(rgn)) area += long(r.Width()) * r.Height();
    return area;
}

// Owns region handles for one scope. Wrapping a creation call in g(...) records the handle and
// returns it, and the destructor deletes them all, even when an assertion leaves the test early. A
// handle given to it must not be deleted elsewhere.
struct RegionGuard {
    std::vector<HRGN> regions;
    HRGN operator()(HRGN r) { regions.push_back(r); return r; }
    ~RegionGuard() { for (auto r : regions) DeleteObject(r); }
};

TEST(RegionTest, CombineModes) {
    // Expected return value, pixel count and bounding box for one mode. The squares hold 100
    // pixels each and share 25, so OR gives 100 + 100 - 25 = 175, XOR 175 - 25 = 150 and DIFF 100
    // - 25 = 75. RGN_COPY takes a and ignores b.
    struct Case { int mode; int complexity; long pixels; TRect box; };
    // a = (0,0)-(10,10), b = (5,5)-(15,15)
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, 25, Rect(5, 5, 10, 10)},
        {RGN_OR, COMPLEXREGION, 175, Rect(0, 0, 15, 15)},
        {RGN_XOR, COMPLEXREGION, 150, Rect(0, 0, 15, 15)},
        {RGN_DIFF, COMPLEXREGION, 75, Rect(0, 0, 10, 10)},
        {RGN_COPY, SIMPLEREGION, 100, Rect(0, 0, 10, 10)},
    };
    for (const auto& c : cases) {
        RegionGuard g;
        // CombineRgn writes into an existing region, so dst must be created first, here as an
        // empty one.
        HRGN a = g(CreateRectRgn(0, 0, 10, 10)), b = g(CreateRectRgn(5, 5, 15, 15)), dst = g(CreateRectRgn(0, 0, 0, 0));
        EXPECT_EQ(CombineRgn(dst, a, b, c.mode), c.complexity) << c.mode;
        EXPECT_EQ(PixelCount(dst), c.pixels) << c.mode;
        EXPECT_EQ(RectArea(dst), c.pixels) << "rectangles overlap, mode " << c.mode;
        TRect box;
        GetRgnBox(dst, &box);
        EXPECT_EQ(box, c.box) << c.mode;
    }
}

TEST(RegionTest, SamePixelsGiveEqualRegionsWhateverTheConstruction) {
    RegionGuard g;
    // An L shape built two ways: union of two rectangles, and a square minus a corner.
    HRGN a = g(CreateRectRgn(0, 0, 10, 5)), b = g(CreateRectRgn(0, 5, 5, 10)), u = g(CreateRectRgn(0, 0, 0, 0));
    CombineRgn(u, a, b, RGN_OR);
    HRGN sq = g(CreateRectRgn(0, 0, 10, 10)), corner = g(CreateRectRgn(5, 5, 10, 10)), d = g(CreateRectRgn(0, 0, 0, 0));
    CombineRgn(d, sq, corner, RGN_DIFF);
    // EqualRgn can hold for both constructions if the stored form depends on the pixels and not on
    // the steps that led there. Each L covers 75 pixels.
    EXPECT_TRUE(EqualRgn(u, d));
    EXPECT_EQ(GetRegionRects(u).size(), 2u);
    // Touching rectangles merge into one.
    HRGN left = g(CreateRectRgn(0, 0, 5, 10)), right = g(CreateRectRgn(5, 0, 10, 10)), whole = g(CreateRectRgn(0, 0, 0, 0));
    // The two halves share the edge x = 5 without overlapping; a list that kept them apart would
    // report COMPLEXREGION.
    EXPECT_EQ(CombineRgn(whole, left, right, RGN_OR), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(whole, sq));
}

TEST(RegionTest, EmptyAndReversedInputs) {
    RegionGuard g;
    HRGN empty = g(CreateRectRgn(5, 5, 5, 20));
    // Starts with nonzero values so that the check below proves GetRgnBox cleared the box for an
    // empty region.
    TRect box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    EXPECT_EQ(box, TRect{});
    // Corners given in reverse order are put in order, so this is the square (0,0)-(10,10).
    HRGN reversed = g(CreateRectRgn(10, 10, 0, 0));
    EXPECT_EQ(PixelCount(reversed), 100);
    HRGN dst = g(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(CombineRgn(dst, empty, reversed, RGN_AND), NULLREGION);
    // 99 is no combine mode, so the call must report ERROR and not an empty result.
    EXPECT_EQ(CombineRgn(dst, empty, reversed, 99), ERROR);
    // A huge ellipse is refused rather than scan-converted row by row.
    HRGN huge = g(CreateEllipticRgn(-2000000000, -2000000000, 2000000000, 2000000000));
    EXPECT_EQ(GetRgnBox(huge, &box), NULLREGION);
}

TEST(RegionTest, ShapesAreSymmetricAndInsideTheirBounds) {
    RegionGuard g;
    HRGN ellipse = g(CreateEllipticRgn(0, 0, 20, 10));
    TRect box;
    EXPECT_EQ(GetRgnBox(ellipse, &box), COMPLEXREGION);
    EXPECT_EQ(box, Rect(0, 0, 20, 10));
    for (LONG y = 0; y < 10; ++y)
        for (LONG x = 0; x < 20; ++x) {
            // The last column is 19 and the last row is 9, because the bounds exclude their right
            // and bottom edges. Hence x mirrors to 19 - x and y to 9 - y.
            EXPECT_EQ(PtInRegion(ellipse, x, y), PtInRegion(ellipse, 19 - x, y)) << x << "," << y;
            EXPECT_EQ(PtInRegion(ellipse, x, y), PtInRegion(ellipse, x, 9 - y)) << x << "," << y;
        }
    EXPECT_TRUE(PtInRegion(ellipse, 10, 5));
    EXPECT_FALSE(PtInRegion(ellipse, 0, 0));
    HRGN round = g(CreateRoundRectRgn(0, 0, 20, 20, 6, 6));
    // The rounding removes the corner pixel, while points halfway along the top and left edges
    // stay inside.
    EXPECT_FALSE(PtInRegion(round, 0, 0));
    EXPECT_TRUE(PtInRegion(round, 10, 0));
    EXPECT_TRUE(PtInRegion(round, 0, 10));
}

TEST(RegionTest, PolygonFillModes) {
    RegionGuard g;
    // A right triangle with legs of 10: the pixels whose centres lie strictly under the
    // diagonal, x + y < 9.
    const TPoint triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    HRGN tri = g(CreatePolygonRgn(triangle, 3, ALTERNATE));
    // Row y holds 9 - y pixels, so the sum is 9 + 8 + ... + 1 + 0 = 45.
    EXPECT_EQ(PixelCount(tri), 45);
    // A five-pointed star: its centre is outside with alternate filling and inside with winding.
    const TPoint star[] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    HRGN alternate = g(CreatePolygonRgn(star, 5, ALTERNATE));
    HRGN winding = g(CreatePolygonRgn(star, 5, WINDING));
    EXPECT_FALSE(PtInRegion(alternate, 50, 50));
    EXPECT_TRUE(PtInRegion(winding, 50, 50));
    EXPECT_TRUE(PtInRegion(alternate, 50, 10));
    const int badCounts[] = {-3};
    EXPECT_EQ(CreatePolyPolygonRgn(triangle, badCounts, 1, ALTERNATE), nullptr);
}

TEST(RegionTest, StaleHandlesAreRefused) {
    std::size_t before = GdiObjectCount();
    HRGN r = CreateRectRgn(0, 0, 4, 4);
    EXPECT_EQ(GetObjectType(r), OBJ_REGION);
    // The move turns (0,0)-(4,4) into (3,3)-(7,7), which brings (6,6) inside. The same point is
    // asked again after deletion, when the answer must be false.
    EXPECT_EQ(OffsetRgn(r, 3, 3), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(r, 6, 6));
    EXPECT_TRUE(DeleteObject(r));
    EXPECT_FALSE(DeleteObject(r));
    EXPECT_EQ(OffsetRgn(r, 1, 1), ERROR);
    EXPECT_FALSE(PtInRegion(r, 6, 6));
    EXPECT_EQ(GdiObjectCount(), before);
}

TEST(RectTest, RectangleHelpers) {
    TRect r;
    TRect a = Rect(0, 0, 10, 10), b = Rect(5, 5, 15, 15), far = Rect(20, 20, 30, 30);
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    EXPECT_EQ(r, Rect(5, 5, 10, 10));
    EXPECT_FALSE(IntersectRect(&r, &a, &far));
    // With no overlap the result is cleared, so the values of the previous call do not survive in
    // r.
    EXPECT_EQ(r, TRect{});
    EXPECT_TRUE(UnionRect(&r, &a, &far));
    // The union is the bounding box, including the gap between the two rectangles.
    EXPECT_EQ(r, Rect(0, 0, 30, 30));
    TRect top = Rect(0, 0, 10, 4);
    // A strip over the full width can be cut off and still leave a rectangle. Subtracting b would
    // leave an L, which one rectangle cannot express.
    EXPECT_TRUE(SubtractRect(&r, &a, &top));
    EXPECT_EQ(r, Rect(0, 4, 10, 10));
    EXPECT_TRUE(SubtractRect(&r, &a, &b));  // does not cover a side: unchanged
    EXPECT_EQ(r, a);
    EXPECT_TRUE(PtInRect(&a, Point(0, 9)));
    // The right edge is exclusive: x = 9 would be inside, x = 10 is not.
    EXPECT_FALSE(PtInRect(&a, Point(10, 9)));
}

}  // namespace

#include <random>

namespace {

// Random overlapping rectangles on a small grid, combined every way, checked pixel by pixel
// against the set operation itself.
TEST(RegionTest, CombinationsMatchAPixelModel) {
    // A fixed seed makes the generator produce the same sequence on each run, so a failing round
    // can be repeated.
    std::mt19937 random(12345);
    auto randomRects = [&](int n) {
        std::vector<TRect> rects;
        for (int i = 0; i < n; ++i) {
            LONG l = LONG(random() % 20), t = LONG(random() % 20);
            // Left and top are 0 to 19 and sizes 1 to 8, so no rectangle is empty and none reaches
            // past 27. The 30 by 30 scan below therefore sees every covered pixel.
            rects.push_back(Rect(l, t, l + LONG(random() % 8) + 1, t + LONG(random() % 8) + 1));
        }
        return rects;
    };
    // The reference model: a point is covered if one of the original rectangles contains it. It
    // reads the input lists and not TRegionRects, so a mistake there cannot hide itself.
    auto covers = [](const std::vector<TRect>& rects, LONG x, LONG y) {
        for (auto& r : rects)
            if (PtInRect(&r, Point(x, y))) return true;
        return false;
    };
    for (int round = 0; round < 40; ++round) {
        // The list sizes cycle through 1 to 6 and 1 to 4; round 7, for example, uses 2 and 4
        // rectangles.
        auto ra = randomRects(1 + round % 6), rb = randomRects(1 + round % 4);
        TRegionRects a = TRegionRects::FromRects(ra), b = TRegionRects::FromRects(rb);
        for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}) {
            TRegionRects c = a.Combined(b, mode);
            long area = 0;
            for (auto& r : c.Rects()) area += long(r.Width()) * r.Height();
            long expected = 0;
            for (LONG y = 0; y < 30; ++y)
                for (LONG x = 0; x < 30; ++x) {
                    bool inA = covers(ra, x, y), inB = covers(rb, x, y);
                    bool want = mode == RGN_AND ? inA && inB : mode == RGN_OR ? inA || inB
                                : mode == RGN_XOR ? inA != inB : inA && !inB;
                    expected += want;
                    ASSERT_EQ(c.Contains(Point(x, y)), want) << "round " << round << " mode " << mode;
                }
            // Contains alone would not notice a pixel stored in two rectangles, but the summed
            // area then exceeds the expected count.
            EXPECT_EQ(area, expected) << "rectangles overlap, round " << round << " mode " << mode;
        }
    }
}

}  // namespace
