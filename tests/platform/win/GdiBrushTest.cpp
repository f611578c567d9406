/*
 * Paints with brushes and pens on very small surfaces and compares the pixels with pictures typed
 * as text. Picture gives one character per pixel ('#' black, 'r' red, '.' white) and a newline
 * after each row, so on a surface 12 pixels wide the pixel (x, y) is p[y * 13 + x]. DC state such
 * as the brush origin, background mode, miter limit or raster operation is set before the drawing
 * call that it should affect. Handles passed to Own are not deleted by the tests; the others are
 * deleted by hand once they are no longer in use.
 */
#include "platform/win/GdiBrush.h"

#include "GdiTestSupport.h"

#include "platform/win/GdiShapes.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestColors::White;
using TestColors::Black;
using TestColors::Red;
using TestColors::Blue;

using Canvas = TTestSurface;

TEST(GdiBrushTest, HatchStylesFollowTheBrushOrigin) {
    struct Case { int hatch; TPoint origin; const char* picture; };
    // The hatches repeat every 8 pixels, counted from the origin; the surface is 9 wide so that
    // column 8 shows the repeat of column 0. With the origin at (1, 1) the cross has its lines in
    // row 1 and column 1, and the next column line would be 9, just off the surface. The diagonals
    // from (0, 0) run along x = y and along x + y = 7, which is why the first row of the crossed
    // one has pixels at 0, 7 and 8.
    const Case cases[] = {
        {HS_HORIZONTAL, {0, 0}, "#########\n.........\n.........\n.........\n"},
        {HS_HORIZONTAL, {0, 2}, ".........\n.........\n#########\n.........\n"},
        {HS_VERTICAL, {3, 0}, "...#.....\n...#.....\n...#.....\n...#.....\n"},
        {HS_FDIAGONAL, {0, 0}, "#.......#\n.#.......\n..#......\n...#.....\n"},
        {HS_BDIAGONAL, {0, 0}, ".......#.\n......#..\n.....#...\n....#....\n"},
        {HS_CROSS, {1, 1}, ".#.......\n#########\n.#.......\n.#.......\n"},
        {HS_DIAGCROSS, {0, 0}, "#......##\n.#....#..\n..#..#...\n...##....\n"},
    };
    for (const auto& c : cases) {
        Canvas s(9, 4);
        // The origin has to be in place before FillRect, which is given the brush directly and
        // does not need it selected.
        SetBrushOrgEx(s.dc(), c.origin.X, c.origin.Y, nullptr);
        TRect all = Rect(0, 0, 9, 4);
        FillRect(s.dc(), &all, s.Own(CreateHatchBrush(c.hatch, Black)));
        EXPECT_EQ(s.Picture(), c.picture) << "hatch " << c.hatch;
    }
    Canvas s(1, 1);
    TPoint previous, now;
    SetBrushOrgEx(s.dc(), 5, 6, nullptr);
    // The last parameter receives the origin that is being replaced, here the (5, 6) of the call
    // before.
    EXPECT_TRUE(SetBrushOrgEx(s.dc(), 7, 8, &previous));
    EXPECT_TRUE(GetBrushOrgEx(s.dc(), &now));
    EXPECT_EQ(previous, Point(5, 6));
    EXPECT_EQ(now, Point(7, 8));
    // The hatch styles run from 0 to 5 (HS_DIAGCROSS), so 6 is the first invalid one.
    EXPECT_EQ(CreateHatchBrush(6, Black), nullptr);
}

// Row 0 lies on a hatch line and row 1 between two lines, so only row 1 depends on the mode. The
// opaque mode, which a new DC starts with, paints it in the background colour; the transparent
// mode leaves what was there.
TEST(GdiBrushTest, HatchBackgroundFollowsTheBackgroundMode) {
    Canvas s(4, 2);
    HBRUSH hatch = s.Own(CreateHatchBrush(HS_HORIZONTAL, Black));
    TRect all = Rect(0, 0, 4, 2);
    SetBkColor(s.dc(), Red);
    FillRect(s.dc(), &all, hatch);
    EXPECT_EQ(s.Picture(), "####\nrrrr\n");
    // Wipes the red of the first fill; the transparent fill does not touch row 1, so the old red
    // would otherwise still be there.
    FillRect(s.dc(), &all, GdiHandleAs<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(s.dc(), TRANSPARENT);
    FillRect(s.dc(), &all, hatch);
    EXPECT_EQ(s.Picture(), "####\n....\n");
}

// Every fill path takes the brush's pixels, aligned with the brush origin, not just its colour.
TEST(GdiBrushTest, PatternBrushOnEveryFillPath) {
    // A 2x2 checker of black and red; the bitmap goes before the brush is used.
    HBITMAP bmp = CreateCompatibleBitmap(nullptr, 2, 2);
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        SetPixel(dc, 0, 0, Black), SetPixel(dc, 1, 0, Red), SetPixel(dc, 0, 1, Red), SetPixel(dc, 1, 1, Black);
        // The bitmap is taken out of the DC before the DC is deleted and before a brush is made
        // from the bitmap.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    HBRUSH pattern = CreatePatternBrush(bmp);
    DeleteObject(bmp);
    ASSERT_NE(pattern, nullptr);
    using TFill = void (*)(HDC, HBRUSH);
    // FillRect and FillRgn take the brush as an argument, while the other paths use the selected
    // one. PATCOPY reads no source, so BitBlt gets by with a null source DC. Each path has to
    // cover exactly the 4x2 surface for the pictures to match.
    const std::pair<const char*, TFill> paths[] = {
        {"FillRect", [](HDC dc, HBRUSH b) { TRect r = Rect(0, 0, 4, 2); FillRect(dc, &r, b); }},
        {"PatBlt", [](HDC dc, HBRUSH b) { SelectObject(dc, b); PatBlt(dc, 0, 0, 4, 2, PATCOPY); }},
        {"BitBlt", [](HDC dc, HBRUSH b) { SelectObject(dc, b); BitBlt(dc, 0, 0, 4, 2, nullptr, 0, 0, PATCOPY); }},
        {"Rectangle", [](HDC dc, HBRUSH b) {
             SelectObject(dc, b);
             SelectObject(dc, GetStockObject(NULL_PEN));
             // With a null pen Rectangle covers one pixel less on the right and at the bottom, so
             // a 5x3 box fills the same 4x2 pixels as the other paths.
             Rectangle(dc, 0, 0, 5, 3);
         }},
        {"FillRgn", [](HDC dc, HBRUSH b) {
             HRGN rgn = CreateRectRgn(0, 0, 4, 2);
             FillRgn(dc, rgn, b);
             DeleteObject(rgn);
         }},
        {"Polygon", [](HDC dc, HBRUSH b) {
             SelectObject(dc, b);
             SelectObject(dc, GetStockObject(NULL_PEN));
             const TPoint pts[] = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
             Polygon(dc, pts, 4);
         }},
    };
    for (auto& [name, fill] : paths) {
        Canvas s(4, 2);
        fill(s.dc(), pattern);
        EXPECT_EQ(s.Picture(), "#r#r\nr#r#\n") << name;
        Canvas shifted(4, 2);
        // Moving the origin one column to the right puts pattern column 1 under pixel 0, so the
        // two colours change places: (0, 0) turns from black to red.
        SetBrushOrgEx(shifted.dc(), 1, 0, nullptr);
        fill(shifted.dc(), pattern);
        EXPECT_EQ(shifted.Picture(), "r#r#\n#r#r\n") << name;
    }
    LOGBRUSH info;
    ASSERT_EQ(GetObject(pattern, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.lbStyle, BS_PATTERN);
    // The brush was selected into canvases of the loop above; they are all gone by now.
    DeleteObject(pattern);
}

TEST(GdiBrushTest, BrushesFromDescriptions) {
    Canvas s(2, 1);
    struct Case { LOGBRUSH lb; bool made; COLORREF pixel; };
    // The pixel is compared only for brushes that could be made. The vertical hatch has a line in
    // column 0, so (0, 0) shows its colour, and the null brush is a real brush that leaves the
    // white pixel alone.
    const Case cases[] = {
        {{BS_SOLID, Red, 0}, true, Red},
        {{BS_HATCHED, Blue, HS_VERTICAL}, true, Blue},
        {{BS_NULL, 0, 0}, true, White},
        {{BS_HATCHED, Blue, 9}, false, White},
        {{BS_PATTERN, 0, 0}, false, White},  // no bitmap
        {{77, 0, 0}, false, White},
    };
    for (const auto& c : cases) {
        HBRUSH b = CreateBrushIndirect(&c.lb);
        EXPECT_EQ(b != nullptr, c.made) << c.lb.lbStyle;
        if (!b) continue;
        TRect r = Rect(0, 0, 1, 1);
        FillRect(s.dc(), &r, b);
        EXPECT_EQ(GetPixel(s.dc(), 0, 0), c.pixel);
        LOGBRUSH back;
        GetObject(b, sizeof back, &back);
        EXPECT_EQ(back.lbStyle, c.lb.lbStyle);
        DeleteObject(b);
        // Returns the pixel to white for the next case; without this the null brush would find the
        // blue of the hatched one.
        FillRect(s.dc(), &r, GdiHandleAs<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    EXPECT_EQ(CreateBrushIndirect(nullptr), nullptr);
}

// Adds the dash, cap and join bits in style to a geometric pen of solid colour. It passes no dash
// array, so it cannot make a PS_USERSTYLE pen, which needs one. The caller owns the returned pen
// and hands it to Own or deletes it.
HPEN Geometric(DWORD style, DWORD width, COLORREF color = Black) {
    LOGBRUSH lb{BS_SOLID, color, 0};
    return ExtCreatePen(PS_GEOMETRIC | style, width, &lb, 0, nullptr);
}

TEST(GdiPenTest, WideLinesWithCaps) {
    struct Case { DWORD cap; const char* picture; };
    // Half of the width is 1.5, so square ends run from 0.5 to 7.5 and take in columns 1 to 7.
    // Flat ends give columns 2 to 5, as the end at 6 is left out.
    const Case cases[] = {
        // A 3-pixel pen from (2, 2) to (6, 2) covers the whole segment between the pixel centres:
        // flat ends stop there, square ones reach half the width past them.
        {PS_ENDCAP_FLAT, ".........\n..####...\n..####...\n..####...\n.........\n"},
        {PS_ENDCAP_SQUARE, ".........\n.#######.\n.#######.\n.#######.\n.........\n"},
    };
    for (const auto& c : cases) {
        Canvas s(9, 5);
        SelectObject(s.dc(), s.Own(Geometric(c.cap, 3)));
        MoveToEx(s.dc(), 2, 2, nullptr);
        LineTo(s.dc(), 6, 2);
        EXPECT_EQ(s.Picture(), c.picture) << c.cap;
    }
    // Round ends (CreatePen's wide pens) make the line symmetric about its middle.
    Canvas s(12, 7);
    SelectObject(s.dc(), s.Own(CreatePen(PS_SOLID, 5, Black)));
    MoveToEx(s.dc(), 3, 3, nullptr);
    LineTo(s.dc(), 8, 3);
    std::string p = s.Picture();
    // A row takes 13 characters with its newline. The line runs from 3 to 8 with its middle at
    // 5.5, so column x mirrors to 11 - x.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(p[y * 13 + x], p[y * 13 + (11 - x)]) << x << "," << y;
    // The end is a circle of radius 2.5 around (3, 3): (1, 3) is 2 away and inside, (1, 0) about
    // 3.6 away and outside.
    EXPECT_EQ(p[3 * 13 + 1], '#');  // the round end reaches two pixels past the start
    EXPECT_EQ(p[0 * 13 + 1], '.');  // but not into its corner
}

TEST(GdiPenTest, MitreAndBevelJoins) {
    // A 5-pixel pen turning at (2, 2): the outer corner pixel (0, 0) is covered by a mitre only;
    // (0, 1) by a mitre or a round join, not by a bevel.
    const TPoint corner[] = {{2, 10}, {2, 2}, {10, 2}};
    struct Case { DWORD join; char outer, near; };
    // The pen reaches 2.5 from its path. Pixel (0, 0) is about 2.83 from the turn, too far for a
    // round join, while (0, 1) is about 2.24 away and inside it. The bevel cuts along x + y = 1.5,
    // which leaves out both of these but keeps (2, 0) and (0, 2), black with all three joins.
    const Case cases[] = {{PS_JOIN_MITER, '#', '#'}, {PS_JOIN_BEVEL, '.', '.'}, {PS_JOIN_ROUND, '.', '#'}};
    for (const auto& c : cases) {
        Canvas s(12, 12);
        SelectObject(s.dc(), s.Own(Geometric(PS_ENDCAP_FLAT | c.join, 5)));
        Polyline(s.dc(), corner, 3);
        std::string p = s.Picture();
        EXPECT_EQ(p[0], c.outer) << c.join;
        EXPECT_EQ(p[13 + 0], c.near) << c.join;
        EXPECT_EQ(GetPixel(s.dc(), 2, 0), Black);
        EXPECT_EQ(GetPixel(s.dc(), 0, 2), Black);
    }
    // Past the miter limit the corner is bevelled.
    Canvas sharp(40, 12);
    // At a right angle the mitre is about 1.41 pen widths long, over the limit of 1.2.
    SetMiterLimit(sharp.dc(), 1.2f, nullptr);
    SelectObject(sharp.dc(), sharp.Own(Geometric(PS_ENDCAP_FLAT | PS_JOIN_MITER, 5)));
    Polyline(sharp.dc(), corner, 3);
    EXPECT_EQ(sharp.Picture()[0], '.');
    // An XOR pen inverts each pixel once, even where segments and joins overlap.
    Canvas s(10, 10);
    // White XOR white gives black, and a second pass would bring white back. Pixel (1, 1) lies
    // within the pen's radius of 2 around the turn, so it stays black only if it is inverted an
    // odd number of times.
    SetROP2(s.dc(), R2_XORPEN);
    SelectObject(s.dc(), s.Own(CreatePen(PS_SOLID, 4, White)));
    Polyline(s.dc(), corner, 3);
    std::string p = s.Picture();
    EXPECT_EQ(p.find('?'), std::string::npos);
    EXPECT_EQ(GetPixel(s.dc(), 1, 1), Black);
}

TEST(GdiPenTest, InsideFramePenStaysInTheBox) {
    // The box holds pixels 2 to 9 in both directions, and the whole width of the rim has to lie
    // within it. Width 3 gives columns 2 to 4 and 7 to 9; width 4 gives 2 to 5 and 6 to 9, which
    // leaves no interior at all.
    for (int width : {1, 3, 4}) {
        Canvas s(12, 12);
        SelectObject(s.dc(), s.Own(Geometric(PS_INSIDEFRAME | PS_JOIN_MITER, width)));
        SelectObject(s.dc(), GetStockObject(NULL_BRUSH));
        Rectangle(s.dc(), 2, 2, 10, 10);
        std::string p = s.Picture();
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                bool inBox = x >= 2 && x < 10 && y >= 2 && y < 10;
                bool inRim = inBox && (x < 2 + width || x >= 10 - width || y < 2 + width || y >= 10 - width);
                EXPECT_EQ(p[y * 13 + x], inRim ? '#' : '.') << width << ": " << x << "," << y;
            }
        // For the ellipse only the pixels outside the box are checked, not the shape of the rim.
        Canvas e(12, 12);
        SelectObject(e.dc(), e.Own(CreatePen(PS_INSIDEFRAME, width, Black)));
        Ellipse(e.dc(), 2, 2, 10, 10);
        std::string q = e.Picture();
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                if (x < 2 || x >= 10 || y < 2 || y >= 10) {
                    EXPECT_EQ(q[y * 13 + x], '.') << width;
                }
    }
}

// A one-pixel dotted pen draws three pixels and skips three. The gaps take the background colour
// in opaque mode and stay as they were in transparent mode, and the pattern starts afresh after
// each MoveToEx.
TEST(GdiPenTest, StyledOnePixelPens) {
    Canvas s(12, 2);
    SetBkColor(s.dc(), Red);
    SelectObject(s.dc(), s.Own(CreatePen(PS_DOT, 1, Black)));
    MoveToEx(s.dc(), 0, 0, nullptr);
    LineTo(s.dc(), 12, 0);
    SetBkMode(s.dc(), TRANSPARENT);
    MoveToEx(s.dc(), 0, 1, nullptr);
    LineTo(s.dc(), 12, 1);
    EXPECT_EQ(s.Picture(), "###rrr###rrr\n###...###...\n");
    Canvas u(8, 1);
    SetBkMode(u.dc(), TRANSPARENT);
    // Lengths alternate between drawn and skipped: one pixel on and two off repeat every 3, so
    // columns 0, 3 and 6 are black.
    const DWORD style[] = {1, 2};
    LOGBRUSH lb{BS_SOLID, Black, 0};
    SelectObject(u.dc(), u.Own(ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &lb, 2, style)));
    MoveToEx(u.dc(), 0, 0, nullptr);
    LineTo(u.dc(), 8, 0);
    EXPECT_EQ(u.Picture(), "#..#..#.\n");
    // A geometric dash is three widths on and one off.
    Canvas g(16, 2);
    // At width 2 that is 6 pixels on and 2 off, so 16 columns hold two whole periods; the line at
    // y = 1 covers rows 0 and 1.
    SelectObject(g.dc(), g.Own(Geometric(PS_DASH | PS_ENDCAP_FLAT, 2)));
    MoveToEx(g.dc(), 0, 1, nullptr);
    LineTo(g.dc(), 16, 1);
    EXPECT_EQ(g.Picture(), "######..######..\n######..######..\n");
}

TEST(GdiPenTest, PenCreationChecksItsArguments) {
    LOGBRUSH solid{BS_SOLID, Red, 0}, hatched{BS_HATCHED, Red, HS_CROSS};
    const DWORD style[] = {2, 2};
    struct Case { DWORD penStyle; DWORD width; const LOGBRUSH* brush; DWORD count; const DWORD* style; bool made; };
    // A user style needs both a count and an array, and the other styles must come without them.
    // PS_ALTERNATE is accepted for cosmetic pens only, and a geometric pen needs a brush
    // description, which may not be a hatched one here.
    const Case cases[] = {
        {PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5, &solid, 0, nullptr, true},
        {PS_COSMETIC | PS_ALTERNATE, 1, &solid, 0, nullptr, true},
        {PS_COSMETIC | PS_SOLID, 3, &solid, 0, nullptr, false},  // cosmetic pens are one pixel
        {PS_GEOMETRIC | PS_ALTERNATE, 3, &solid, 0, nullptr, false},
        {PS_GEOMETRIC | PS_SOLID, 3, nullptr, 0, nullptr, false},
        {PS_GEOMETRIC | PS_SOLID, 3, &hatched, 0, nullptr, false},
        {PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 2, style, true},
        {PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 2, nullptr, false},
        {PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 0, nullptr, false},
        {PS_GEOMETRIC | PS_SOLID, 3, &solid, 2, style, false},
        {PS_GEOMETRIC | 0x300, 3, &solid, 0, nullptr, false},  // no such end cap
        {0x00300000, 1, &solid, 0, nullptr, false},
    };
    for (const auto& c : cases) {
        HPEN pen = ExtCreatePen(c.penStyle, c.width, c.brush, c.count, c.style);
        EXPECT_EQ(pen != nullptr, c.made) << std::hex << c.penStyle;
        if (pen) {
            EXPECT_EQ(GetObjectType(pen), OBJ_EXTPEN);
        }
        DeleteObject(pen);
    }
    HPEN pen = Geometric(PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 7, Blue);
    EXTLOGPEN ext;
    // EXTLOGPEN ends in a dash array of variable length, so only a positive size is asked for,
    // unlike the exact size of LOGPEN below.
    ASSERT_GT(GetObject(pen, sizeof ext, &ext), 0);
    EXPECT_EQ(ext.elpPenStyle, PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_BEVEL);
    EXPECT_EQ(ext.elpWidth, 7u);
    EXPECT_EQ(ext.elpColor, Blue);
    DeleteObject(pen);
    // The width is the x of a point whose y is not used. A pen made this way is an OBJ_PEN and
    // reads back as LOGPEN, while those from ExtCreatePen are OBJ_EXTPEN.
    LOGPEN lp{PS_DASH, {1, 0}, Red};
    pen = CreatePenIndirect(&lp);
    LOGPEN back;
    ASSERT_EQ(GetObject(pen, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(back.lopnColor, Red);
    EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
    DeleteObject(pen);
    EXPECT_EQ(CreatePenIndirect(nullptr), nullptr);
}

TEST(GdiPenTest, FarAwayWideLinesDrawOnlyWhatShows) {
    Canvas s(6, 6);
    SelectObject(s.dc(), s.Own(Geometric(PS_ENDCAP_FLAT, 2)));
    // Each end fits into 32 bits, but their distance of 4,000,000,000 does not, so lengths need a
    // wider type. The pen of width 2 around y = 2 covers rows 1 and 2.
    MoveToEx(s.dc(), -2000000000, 2, nullptr);
    LineTo(s.dc(), 2000000000, 2);
    EXPECT_EQ(s.Picture(), "......\n######\n######\n......\n......\n......\n");
    const DWORD style[] = {1, 1};
    LOGBRUSH lb{BS_SOLID, Black, 0};
    // Stepping through these dashes from the far end would take hundreds of millions of steps or
    // more, so the test ends in reasonable time only if the work is limited to the visible part.
    // The picture is not compared.
    SelectObject(s.dc(), s.Own(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &lb, 2, style)));
    MoveToEx(s.dc(), -2000000000, -2000000000, nullptr);
    LineTo(s.dc(), 2000000000, 2000000000);  // bounded work, no crash
}

}  // namespace
