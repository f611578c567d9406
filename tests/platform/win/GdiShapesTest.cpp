/*
 * Draws ellipses, pies, chords, arcs, polygons, curves and regions on small in-memory surfaces and
 * checks the pixels they leave. ShapeCanvas starts white with a red brush, and the DC's default
 * pen is black, so in the letters read back 'r' means fill, '#' outline and '.' untouched. Drawing
 * goes through the DC, while At and Picture read the bitmap's own bits, so clip and mapping cannot
 * hide a result. Expected pixels come from symmetry, from a second drawing made another way, from
 * arithmetic or from fixed pictures.
 */
#include "platform/win/GdiShapes.h"

#include "GdiTestSupport.h"

#include "platform/win/GdiBrush.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using TestColors::White;
using TestColors::Black;
using TestColors::Red;

// A white surface with a red brush selected.
class ShapeCanvas : public TTestSurface {
public:
    // Own hands the brush to the surface, whose destructor selects a stock brush before it deletes
    // this one.
    ShapeCanvas(int width, int height) : TTestSurface(width, height) { SelectObject(dc(), Own(CreateSolidBrush(Red))); }
    void Clear() { Fill(White); }
    char At(int x, int y) const { return Code(x, y); }
};

// Checks that the drawing stays inside the box and is mirror-symmetric about its centre lines.
void ExpectSymmetricInside(const ShapeCanvas& s, const TRect& box, const std::string& what) {
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            char c = s.At(x, y);
            bool inside = x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
            if (!inside) {
                EXPECT_EQ(c, '.') << what << " outside at " << x << "," << y;
                continue;
            }
            // The box is half-open, so column x mirrors to Left + Right - 1 - x: in a box from 2
            // to 14, column 2 pairs with 13. Without the - 1 the partner could fall outside the
            // box.
            EXPECT_EQ(c, s.At(box.Left + box.Right - 1 - x, y)) << what << " left/right at " << x << "," << y;
            EXPECT_EQ(c, s.At(x, box.Top + box.Bottom - 1 - y)) << what << " top/bottom at " << x << "," << y;
        }
}

TEST(GdiShapesTest, EllipsesAndRoundRectsAreSymmetricInsideTheirBox) {
    // The sizes are 12x8, 15x9, 5x13 and 2x2. An even side has its centre line between two pixels
    // and an odd one on a pixel, so both kinds of rounding are tried.
    const TRect boxes[] = {Rect(2, 2, 14, 10), Rect(1, 3, 16, 12), Rect(3, 1, 8, 14), Rect(4, 4, 6, 6)};
    for (const auto& box : boxes) {
        for (int shape = 0; shape < 2; ++shape) {
            for (HGDIOBJ pen : {GetStockObject(BLACK_PEN), GetStockObject(NULL_PEN)}) {
                ShapeCanvas s(18, 16);
                SelectObject(s.dc(), pen);
                if (shape == 0) Ellipse(s.dc(), box.Left, box.Top, box.Right, box.Bottom);
                else RoundRect(s.dc(), box.Left, box.Top, box.Right, box.Bottom, 6, 4);
                // Without a pen the shape loses its last row and column.
                TRect used = box;
                // The box from 2 to 14 becomes 2 to 13, and the 2x2 box shrinks to the single
                // pixel (4,4).
                if (pen == GetStockObject(NULL_PEN)) used.Right -= 1, used.Bottom -= 1;
                std::string what = std::string(shape ? "round rect " : "ellipse ") + std::to_string(box.Left) + "," +
                                   std::to_string(box.Right);
                ExpectSymmetricInside(s, used, what);
                std::string p = s.Picture();
                // The outline touches all four sides and encloses the fill.
                EXPECT_NE(s.At((used.Left + used.Right) / 2, used.Top), '.') << what;
                EXPECT_NE(s.At(used.Left, (used.Top + used.Bottom) / 2), '.') << what;
                if (pen == GetStockObject(BLACK_PEN)) {
                    EXPECT_EQ(s.At((used.Left + used.Right) / 2, used.Top), '#') << what;
                    EXPECT_EQ(s.At((used.Left + used.Right) / 2, used.Bottom - 1), '#') << what;
                    // The 2x2 box has no interior: its centre works out as (5,5), which belongs to
                    // the outline.
                    if (used.Width() > 4) {
                        EXPECT_EQ(s.At((used.Left + used.Right) / 2, (used.Top + used.Bottom) / 2), 'r') << what;
                    }
                } else {
                    EXPECT_EQ(p.find('#'), std::string::npos) << what;
                }
            }
        }
    }
    // A round rect with square corners is a rectangle.
    ShapeCanvas a(8, 6), b(8, 6);
    RoundRect(a.dc(), 1, 1, 7, 5, 0, 0);
    Rectangle(b.dc(), 1, 1, 7, 5);
    EXPECT_EQ(a.Picture(), b.Picture());
}

TEST(GdiShapesTest, EllipseMatchesItsRegion) {
    ShapeCanvas s(20, 16), t(20, 16);
    SelectObject(s.dc(), GetStockObject(NULL_PEN));
    Ellipse(s.dc(), 2, 1, 18, 15);
    HRGN rgn = CreateEllipticRgn(2, 1, 17, 14);
    HBRUSH red = CreateSolidBrush(Red);
    FillRgn(t.dc(), rgn, red);
    EXPECT_EQ(s.Picture(), t.Picture());
    DeleteObject(rgn);
    DeleteObject(red);
}

TEST(GdiShapesTest, PiesAndChordsCoverTheirSectors) {
    // The box (0,0)-(21,21) has its centre at (10.5, 10.5); the radials point east and north.
    struct Case {
        const char* name;
        BOOL (*draw)(HDC, int, int, int, int, int, int, int, int);
        int direction;
        // nearCentreNE tells the two shapes apart. The chord's straight edge joins the east and
        // north rim points, roughly the line x - y = 10.5. Pixel (16,4) gives 12 and lies beyond
        // it; (12,8) gives 4 and lies on the centre's side. A counterclockwise pie has both, a
        // counterclockwise chord just the first.
        char ne, nw, sw, nearCentreNE;
    };
    const Case cases[] = {
        {"pie", Pie, AD_COUNTERCLOCKWISE, 'r', '.', '.', 'r'},
        {"pie clockwise", Pie, AD_CLOCKWISE, '.', 'r', 'r', '.'},
        {"chord", Chord, AD_COUNTERCLOCKWISE, 'r', '.', '.', '.'},
        {"chord clockwise", Chord, AD_CLOCKWISE, '.', 'r', 'r', 'r'},
    };
    for (const auto& c : cases) {
        ShapeCanvas s(21, 21);
        SetArcDirection(s.dc(), c.direction);
        // After the box come the start point (30,10) and the end point (10,-30), of which only the
        // direction from the centre counts. Counterclockwise from east to north is the north-east
        // quarter; clockwise between the same points is the other three.
        c.draw(s.dc(), 0, 0, 21, 21, 30, 10, 10, -30);
        EXPECT_EQ(s.At(16, 4), c.ne) << c.name;
        EXPECT_EQ(s.At(4, 4), c.nw) << c.name;
        EXPECT_EQ(s.At(4, 16), c.sw) << c.name;
        EXPECT_EQ(s.At(12, 8), c.nearCentreNE) << c.name;
        // The outline runs along the arc's part of the rim only.
        EXPECT_EQ(s.At(10, 0), '#') << c.name;  // top of the rim, on both arcs' ends
        // Three neighbouring pixels are tried because the rim may round to any of them at this
        // angle. The clockwise arc leaves this quarter out, so there none may be black.
        EXPECT_EQ(s.At(16, 4 - 2) == '#' || s.At(17, 3) == '#' || s.At(16, 3) == '#', c.direction == AD_COUNTERCLOCKWISE)
            << c.name;
    }
    EXPECT_EQ(SetArcDirection(nullptr, AD_CLOCKWISE), 0);
    ShapeCanvas s(4, 4);
    EXPECT_EQ(SetArcDirection(s.dc(), 3), 0);
    EXPECT_EQ(GetArcDirection(s.dc()), AD_COUNTERCLOCKWISE);
}

TEST(GdiShapesTest, ArcDrawsOnlyTheRimBetweenTheRadials) {
    ShapeCanvas s(21, 21), full(21, 21);
    Arc(s.dc(), 0, 0, 21, 21, 30, 10, 10, -30);
    SelectObject(full.dc(), GetStockObject(NULL_BRUSH));
    Ellipse(full.dc(), 0, 0, 21, 21);
    int drawn = 0, rim = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            if (s.At(x, y) == '#') {
                ++drawn;
                EXPECT_EQ(full.At(x, y), '#') << x << "," << y;
                EXPECT_TRUE(x >= 10 && y <= 10) << x << "," << y;  // the north-east quarter
            }
            rim += full.At(x, y) == '#';
        }
    // A quarter of the rim is expected and a fifth demanded, which allows for rounding at the
    // ends. Without this check an arc that drew nothing would pass the loop above.
    EXPECT_GT(drawn, rim / 5);
    // Equal radials give the whole ellipse.
    ShapeCanvas whole(21, 21);
    Arc(whole.dc(), 0, 0, 21, 21, 30, 10, 30, 10);
    EXPECT_EQ(whole.Picture(), full.Picture());
    // ArcTo draws a line from the current position to the arc and moves to its end.
    ShapeCanvas to(21, 21);
    MoveToEx(to.dc(), 20, 20, nullptr);
    ArcTo(to.dc(), 0, 0, 21, 21, 30, 10, 10, -30);
    TPoint pos;
    // MoveToEx hands back the old position, so this call reads where ArcTo stopped.
    MoveToEx(to.dc(), 0, 0, &pos);
    EXPECT_NEAR(pos.X, 10, 1);
    EXPECT_NEAR(pos.Y, 0, 1);
    // The arc itself stays near rows 0 to 10, so this pixel can come only from the joining line.
    EXPECT_EQ(to.At(20, 19), '#');
}

TEST(GdiShapesTest, PolygonFillModes) {
    // Two overlapping squares drawn the same way round: alternate leaves the overlap empty,
    // winding fills it.
    const TPoint points[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {3, 3}, {9, 3}, {9, 9}, {3, 9}};
    const int counts[] = {4, 4};
    struct Case { int mode; char overlap; };
    for (const Case& c : {Case{ALTERNATE, '.'}, Case{WINDING, 'r'}}) {
        ShapeCanvas s(10, 10);
        // With a pen, the outline would cover column 6 and hide the edge rule checked at (6,1).
        SelectObject(s.dc(), GetStockObject(NULL_PEN));
        EXPECT_NE(SetPolyFillMode(s.dc(), c.mode), 0);
        EXPECT_TRUE(PolyPolygon(s.dc(), points, counts, 2));
        // Pixel (4,4) lies in both squares. A ray from it crosses two edges, an even count, so
        // alternate leaves it empty; both edges run the same way, so the winding number is not
        // zero and winding fills it.
        EXPECT_EQ(s.At(4, 4), c.overlap);
        EXPECT_EQ(s.At(1, 1), 'r');
        EXPECT_EQ(s.At(8, 8), 'r');
        EXPECT_EQ(s.At(6, 1), '.');  // the right edge is outside
    }
    // A triangle with its outline.
    ShapeCanvas s(7, 5);
    const TPoint tri[] = {{0, 4}, {6, 4}, {3, 0}};
    Polygon(s.dc(), tri, 3);
    EXPECT_EQ(s.At(3, 0), '#');
    EXPECT_EQ(s.At(3, 3), 'r');
    EXPECT_EQ(s.At(0, 4), '#');
    EXPECT_EQ(s.At(0, 0), '.');
    EXPECT_EQ(SetPolyFillMode(s.dc(), 7), 0);
}

// Fill and outline on one pixel grid: a triangle outlined and filled covers exactly the pixels
// whose centres lie inside it or on its edges, whichever way it points, and its fill alone
// (no pen) stays within them.
TEST(GdiShapesTest, APolygonsFillMeetsItsOutline) {
    struct Case {
        const char* name;
        TPoint a, b, c;
    };
    // Every edge is horizontal, vertical or at 45 degrees, so the outline's pixels fall exactly on
    // the ideal edges. A case with another slope could put outline pixels beside its edge and fail
    // the exact comparison below.
    const Case cases[] = {
        {"down", {2, 3}, {10, 3}, {6, 7}},   {"up", {2, 7}, {6, 3}, {10, 7}},
        {"left", {7, 1}, {3, 5}, {7, 9}},    {"right", {3, 1}, {7, 5}, {3, 9}},
        {"small down", {4, 4}, {6, 4}, {5, 5}}, {"wide up", {1, 8}, {6, 3}, {11, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto side = [](TPoint p, TPoint q, int x, int y) { return (q.X - p.X) * (y - p.Y) - (q.Y - p.Y) * (x - p.X); };
        std::string solid;
        for (int y = 0; y < 11; ++y) {
            for (int x = 0; x < 12; ++x) {
                const int s1 = side(c.a, c.b, x, y), s2 = side(c.b, c.c, x, y), s3 = side(c.c, c.a, x, y);
                // A pixel is outside when the signs are mixed. Zero counts for neither sign, so
                // edge pixels are in, and the corners may run either way round. For "down", (6,3)
                // gives 0, 16, 16 and is in; (2,4) gives 8, 28, -4 and is out.
                solid += ((s1 < 0 || s2 < 0 || s3 < 0) && (s1 > 0 || s2 > 0 || s3 > 0)) ? '.' : 'x';
            }
            // Picture ends its rows with a newline too, so both strings share one index: with 13
            // characters a row, index 45 is pixel (6,3).
            solid += '\n';
        }
        const TPoint points[] = {c.a, c.b, c.c};
        ShapeCanvas outlined(12, 11);
        ASSERT_TRUE(Polygon(outlined.dc(), points, 3));
        std::string drawn = outlined.Picture();
        for (char& ch : drawn)
            if (ch == '#' || ch == 'r') ch = 'x';
        EXPECT_EQ(drawn, solid);
        ShapeCanvas filled(12, 11);
        SelectObject(filled.dc(), GetStockObject(NULL_PEN));
        ASSERT_TRUE(Polygon(filled.dc(), points, 3));
        const std::string fill = filled.Picture();
        // Checked one way only: the fill alone may be smaller than the solid shape, since right
        // and bottom edges are left out of it.
        for (std::size_t i = 0; i < fill.size(); ++i)
            if (fill[i] == 'r') EXPECT_EQ(solid[i], 'x') << "pixel " << i << " filled outside the outline";
    }
}

TEST(GdiShapesTest, PolyPolylineAndBeziers) {
    ShapeCanvas s(6, 4);
    const TPoint points[] = {{0, 0}, {5, 0}, {0, 2}, {0, 4}};
    const DWORD counts[] = {2, 2};
    EXPECT_TRUE(PolyPolyline(s.dc(), points, counts, 2));
    EXPECT_EQ(s.Picture(), "#####.\n......\n#.....\n#.....\n");
    const DWORD bad[] = {2, 1};
    EXPECT_FALSE(PolyPolyline(s.dc(), points, bad, 2));
    EXPECT_FALSE(PolyPolyline(s.dc(), nullptr, counts, 2));
    // A curve whose controls lie on its chord is the straight line.
    ShapeCanvas b(8, 2);
    const TPoint curve[] = {{0, 1}, {2, 1}, {5, 1}, {7, 1}};
    EXPECT_TRUE(PolyBezier(b.dc(), curve, 4));
    EXPECT_EQ(b.Picture(), "........\n#######.\n");
    // PolyBezier takes a start point plus three points for each curve, so 4 is valid and 3 is not.
    // PolyBezierTo starts at the current position and takes multiples of three, so there 4 is
    // refused.
    EXPECT_FALSE(PolyBezier(b.dc(), curve, 3));
    EXPECT_FALSE(PolyBezierTo(b.dc(), curve, 4));
}

TEST(GdiShapesTest, RegionPainting) {
    ShapeCanvas s(8, 6);
    HRGN rgn = CreateRectRgn(1, 1, 7, 5);
    HBRUSH black = CreateSolidBrush(Black);
    EXPECT_TRUE(FrameRgn(s.dc(), rgn, black, 2, 1));
    EXPECT_EQ(s.Picture(), "........\n.######.\n.##..##.\n.##..##.\n.######.\n........\n");
    EXPECT_TRUE(PaintRgn(s.dc(), rgn));  // the selected red brush
    EXPECT_EQ(s.At(1, 1), 'r');
    EXPECT_TRUE(InvertRgn(s.dc(), rgn));
    EXPECT_EQ(GetPixel(s.dc(), 1, 1), RGB(0, 255, 255));
    InvertRgn(s.dc(), rgn);
    EXPECT_EQ(s.At(1, 1), 'r');
    // Regions are logical: a moved window origin moves them.
    s.Clear();
    SetWindowOrgEx(s.dc(), 1, 1, nullptr);
    // Logical (1,1) now lands on device (0,0), so the region covers columns 0 to 5 and rows 0 to
    // 3.
    FillRgn(s.dc(), rgn, black);
    // Back to zero before the next Clear, which also draws through the mapping and would otherwise
    // miss the last row and column.
    SetWindowOrgEx(s.dc(), 0, 0, nullptr);
    EXPECT_EQ(s.At(0, 0), '#');
    EXPECT_EQ(s.At(6, 4), '.');
    // A frame wider than the region is the whole region.
    s.Clear();
    FrameRgn(s.dc(), rgn, black, 50, 50);
    EXPECT_EQ(s.At(3, 3), '#');
    DeleteObject(rgn);
    EXPECT_FALSE(FillRgn(s.dc(), rgn, black));  // deleted
    EXPECT_FALSE(FrameRgn(s.dc(), rgn, black, -1, 1));
    DeleteObject(black);
}

TEST(GdiShapesTest, RasterOperationsThroughShapes) {
    using TDraw = void (*)(HDC);
    const std::pair<const char*, TDraw> shapes[] = {
        {"ellipse", [](HDC dc) { Ellipse(dc, 1, 1, 15, 11); }},
        {"round rect", [](HDC dc) { RoundRect(dc, 1, 1, 15, 11, 5, 5); }},
        {"pie", [](HDC dc) { Pie(dc, 1, 1, 15, 11, 15, 6, 1, 1); }},
        {"chord", [](HDC dc) { Chord(dc, 1, 1, 15, 11, 15, 6, 1, 1); }},
        {"polygon", [](HDC dc) {
             const TPoint p[] = {{1, 1}, {14, 3}, {5, 10}};
             Polygon(dc, p, 3);
         }},
        {"wide ellipse", [](HDC dc) {
             // The default black pen XORs in zeros and changes nothing, so the other shapes show
             // just their fill. The blue pen makes a wide outline take part as well.
             HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
             HGDIOBJ old = SelectObject(dc, pen);
             Ellipse(dc, 1, 1, 15, 11);
             SelectObject(dc, old);
             DeleteObject(pen);
         }},
    };
    for (auto& [name, draw] : shapes) {
        ShapeCanvas s(16, 12);
        TRect stripe = Rect(0, 4, 16, 7);
        HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
        FillRect(s.dc(), &stripe, green);
        DeleteObject(green);
        std::string before = s.Picture() + std::to_string(GetPixel(s.dc(), 0, 5));
        SetROP2(s.dc(), R2_XORPEN);
        draw(s.dc());
        // Guards the check after it: a draw that changed nothing would also seem to restore
        // everything.
        EXPECT_NE(s.Picture() + std::to_string(GetPixel(s.dc(), 0, 5)), before) << name;
        draw(s.dc());  // XOR twice: every pixel back as it was, so none was painted twice
        EXPECT_EQ(s.Picture() + std::to_string(GetPixel(s.dc(), 0, 5)), before) << name;
    }
}

TEST(GdiShapesTest, BadInputDrawsNothingAndNeverCrashes) {
    ShapeCanvas s(6, 6);
    std::string blank = s.Picture();
    // INT_MAX - INT_MIN is 4294967295, so the distance between these corners does not fit an int.
    const TPoint far[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}};
    EXPECT_TRUE(Polygon(s.dc(), far, 3));
    s.Clear();
    EXPECT_FALSE(Polygon(s.dc(), nullptr, 3));
    EXPECT_FALSE(Polygon(s.dc(), far, 1));
    const int counts[] = {3, -2};
    EXPECT_FALSE(PolyPolygon(s.dc(), far, counts, 2));
    EXPECT_FALSE(PolyPolygon(s.dc(), far, nullptr, 1));
    EXPECT_TRUE(Ellipse(s.dc(), INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    EXPECT_EQ(s.At(3, 3), 'r');  // a huge ellipse covers the small surface
    s.Clear();
    EXPECT_TRUE(Ellipse(s.dc(), 4, 4, 4, 9));  // no width: nothing
    EXPECT_TRUE(RoundRect(s.dc(), 1, 1, 5, 5, -100, INT_MAX));
    s.Clear();
    EXPECT_TRUE(Pie(s.dc(), INT_MIN, 0, INT_MAX, 10, 0, 0, 0, 0));
    EXPECT_TRUE(Chord(s.dc(), 0, 0, 4, 4, INT_MAX, INT_MIN, INT_MIN, INT_MAX));
    HPEN wide = CreatePen(PS_SOLID, 1000000, Black);
    HGDIOBJ old = SelectObject(s.dc(), wide);
    EXPECT_TRUE(Ellipse(s.dc(), -1000000000, -1000000000, 1000000000, 1000000000));
    SelectObject(s.dc(), old);
    DeleteObject(wide);
    s.Clear();
    EXPECT_EQ(s.Picture(), blank);
    EXPECT_FALSE(Ellipse(nullptr, 0, 0, 4, 4));
    EXPECT_FALSE(InvertRgn(s.dc(), nullptr));
    // A live handle of the wrong kind: the cast satisfies the compiler, and the call itself has to
    // notice that it names a brush.
    EXPECT_FALSE(PaintRgn(s.dc(), GdiHandleAs<HRGN>(GetStockObject(WHITE_BRUSH))));
}

}  // namespace
