// Colour arithmetic, frames, borders and gradients, checked by value and by pixel.

#include "panels/RzCommon.h"

#include <gtest/gtest.h>

namespace {

// System colours are indices rather than colour values, while a pixel read back is plain RGB; this
// resolves the index so the two can be compared.
TColor Rgb(TColor c) { return ColorToRGB(c); }

// A white bitmap to draw on.
struct Surface {
    TBitmap bmp{20, 20};
    // White serves as the "not painted" mark throughout these tests, so the background is filled
    // before anything is drawn.
    Surface() {
        bmp.SetPixelFormat(pf32bit);
        bmp.Canvas()->Brush()->SetColor(clWhite);
        bmp.Canvas()->FillRect(Rect(0, 0, 20, 20));
    }
    TCanvas* C() { return bmp.Canvas(); }
    TColor At(int x, int y) { return bmp.Canvas()->Pixels(x, y); }
};

TEST(RzColorTest, HslConversionsFollowThe240Scale) {
    // Hue, saturation and lightness each run to 240, so a third of the colour circle is 80: red 0,
    // lime 80, blue 160. Greys have no hue or saturation and report 0 for both.
    struct Case {
        TColor color;
        Byte h, s, l;
    } cases[] = {
        {clRed, 0, 240, 120},  {clLime, 80, 240, 120}, {clBlue, 160, 240, 120},
        {clWhite, 0, 0, 240},  {clBlack, 0, 0, 0},     {clGray, 0, 0, 120},
    };
    for (const auto& c : cases) {
        Byte h, s, l;
        ColorToHsl(c.color, h, s, l);
        EXPECT_EQ(h, c.h) << std::hex << c.color;
        EXPECT_EQ(s, c.s) << std::hex << c.color;
        EXPECT_EQ(l, c.l) << std::hex << c.color;
    }
    // Back again; hue is divided by 239, so pure blue comes back with a trace of red.
    EXPECT_EQ(HslToColor(0, 240, 120), clRed);
    // Hue 160 over 239 is 0.6695 instead of two thirds. The excess of 0.0028, times 6 sectors and
    // 255, gives about 4, the low byte here; TColor keeps red in the low byte and blue in the high
    // one.
    EXPECT_EQ(HslToColor(160, 240, 120), TColor(0xFF0004));
    EXPECT_EQ(HslToColor(0, 0, 240), clWhite);
    // Lightness 0 is black at any hue, even 255, which lies beyond the scale. The cast prints the
    // hue as a number and not as a character.
    for (Byte hue : {0, 40, 120, 239, 255}) EXPECT_EQ(HslToColor(hue, 200, 0), clBlack) << int(hue);
}

TEST(RzColorTest, AdjustmentsClampAndLeaveTheColourAloneAtZero) {
    EXPECT_EQ(LighterColor(clWhite, 30), clWhite);
    EXPECT_EQ(DarkerColor(clBlack, 30), clBlack);
    EXPECT_EQ(DarkerColor(clRed, 60), TColor(0x000080));  // L 60: half of full red
    // Red has lightness 120, so 60 more makes 180 of 240. Red stays full while green and blue rise
    // to half, 0x80.
    EXPECT_EQ(LighterColor(clRed, 60), TColor(0x8080FF));
    EXPECT_EQ(AdjustedColor(clBtnFace, 0), clBtnFace) << "no round trip through RGB";
    EXPECT_EQ(AdjustedColor(clRed, -60), DarkerColor(clRed, 60));
    EXPECT_EQ(AdjustedColor(clRed, 60), LighterColor(clRed, 60));
    EXPECT_EQ(AdjustedColor(clRed, 256 + 60), LighterColor(clRed, 60)) << "amounts are taken modulo 256";
    EXPECT_EQ(MixedColor(clBlack, clWhite, 255), clBlack);
    EXPECT_EQ(MixedColor(clBlack, clWhite, 0), clWhite);
    // The last argument is the first colour's share of 255. With 40 parts black, white keeps 215,
    // which is 0xD7 in each channel.
    EXPECT_EQ(MixedColor(clBlack, clWhite, 40), TColor(0xD7D7D7));
}

TEST(RzColorTest, ClassicColourSetsComeFromTheSystemColours) {
    TColor a, b, c;
    // The expected values are built from system colours with the same helpers, so the test holds
    // under any colour scheme. Plain clWindow is compared unresolved: the function must hand back
    // the index itself.
    GetGradientColors(gcsMSOffice, a, b);
    EXPECT_EQ(a, clWindow);
    EXPECT_EQ(b, DarkerColor(clBtnFace, 10));
    GetStatusBarColors(gcsSystem, a, b, c);
    EXPECT_EQ(a, DarkerColor(clBtnFace, 20));
    EXPECT_EQ(b, clWindow);
    EXPECT_EQ(c, DarkerColor(clBtnFace, 40));
    GetGroupBarColors(gcsSystem, a, b);
    EXPECT_EQ(a, MixedColor(clBlack, clBtnFace, 40));
    EXPECT_EQ(GetFrameFlatColor(gcsSystem), LighterColor(clBtnShadow, 30));
}

TEST(RzFrameTest, FrameStylesDrawTheirTableColours) {
    Surface s;
    TRect inner = DrawFrameStyle(s.C(), Rect(0, 0, 20, 20), fsButtonDown);
    EXPECT_EQ(inner, Rect(2, 2, 18, 18));
    // One point on each side and the two mixed corners: the outer ring has a single colour all the
    // way round.
    for (auto p : {Point(0, 0), Point(19, 10), Point(10, 19), Point(0, 19), Point(19, 0)})
        EXPECT_EQ(s.At(p.X, p.Y), Rgb(clBtnText)) << p.X << "," << p.Y;
    EXPECT_EQ(s.At(1, 5), Rgb(clBtnShadow));
    // The first pixel inside the returned rectangle is still white, so the frame is exactly as
    // wide as the rectangle claims.
    EXPECT_EQ(s.At(2, 5), clWhite);

    Surface r;
    DrawFrameStyle(r.C(), Rect(0, 0, 20, 20), fsRaised);
    // Two rings of one pixel each. The left side reads from outside in at x 0 and 1, the right
    // side at x 19 and 18.
    EXPECT_EQ(r.At(0, 5), Rgb(cl3DLight));
    EXPECT_EQ(r.At(19, 5), Rgb(cl3DDkShadow));
    EXPECT_EQ(r.At(1, 5), Rgb(clBtnHighlight));
    EXPECT_EQ(r.At(18, 5), Rgb(clBtnShadow));
}

TEST(RzFrameTest, EtchedFramesAndEmptySides) {
    Surface g;
    TRect inner = DrawFrameStyle(g.C(), Rect(0, 0, 20, 20), fsGroove);
    EXPECT_EQ(inner, Rect(2, 2, 18, 18));
    // An etched frame is two rings with opposite shading: the outer one is dark on the left and
    // light on the right, the inner one the reverse. Both sides therefore read dark, then light,
    // from left to right.
    EXPECT_EQ(g.At(0, 5), Rgb(clBtnShadow));
    EXPECT_EQ(g.At(1, 5), Rgb(clBtnHighlight));
    EXPECT_EQ(g.At(18, 5), Rgb(clBtnShadow));
    EXPECT_EQ(g.At(19, 5), Rgb(clBtnHighlight));
    EXPECT_EQ(g.At(19, 0), Rgb(clBtnHighlight)) << "top-right corner belongs to the right side";

    for (TFrameStyle style : {fsNone, fsGroove, fsBump, fsFlat, fsRaised, fsFlatBold}) {
        Surface e;
        TRect r = Rect(3, 3, 15, 15);
        // With no sides chosen a style must neither shrink the rectangle nor touch a pixel,
        // whatever width it normally has.
        EXPECT_EQ(DrawFrameStyle(e.C(), r, style, TSides()), r) << style;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_EQ(e.At(x, y), clWhite) << style << " " << x << "," << y;
    }
    Surface n;
    EXPECT_EQ(DrawFrameStyle(n.C(), Rect(0, 0, 20, 20), fsNone), Rect(0, 0, 20, 20));
    EXPECT_EQ(n.At(0, 0), clWhite);
}

TEST(RzFrameTest, SidesLinesAndRoundedFrames) {
    Surface s;
    // The left side takes the first colour and the bottom the second. Only these two sides shrink
    // the rectangle: left goes from 0 to 1 and bottom from 20 to 19.
    TRect r = DrawFrameSides(s.C(), Rect(0, 0, 20, 20), clRed, clBlue, TSides{sdLeft, sdBottom});
    EXPECT_EQ(r, Rect(1, 0, 20, 19));
    EXPECT_EQ(s.At(0, 3), Rgb(clRed));
    EXPECT_EQ(s.At(5, 19), Rgb(clBlue));
    EXPECT_EQ(s.At(5, 0), clWhite);
    EXPECT_EQ(s.At(19, 5), clWhite);

    Surface l;
    // Three lines on each side fill pixels 0 to 2, so the inner rectangle runs from 3 to 17.
    EXPECT_EQ(DrawFrameLines(l.C(), Rect(0, 0, 20, 20), clRed, clRed, 3, sdAllSides), Rect(3, 3, 17, 17));
    EXPECT_EQ(l.At(2, 10), Rgb(clRed));
    EXPECT_EQ(l.At(3, 10), clWhite);

    Surface o;
    // The side lines start at 2, and the pixel at (1, 1) joins them across the open corner. That
    // is why the frame takes two pixels on each side although its lines are one wide.
    EXPECT_EQ(DrawRoundedFlatFrame(o.C(), Rect(0, 0, 20, 20), clRed, sdAllSides), Rect(2, 2, 18, 18));
    EXPECT_EQ(o.At(0, 0), clWhite) << "corners stay open";
    EXPECT_EQ(o.At(1, 1), Rgb(clRed));
    EXPECT_EQ(o.At(0, 2), Rgb(clRed));
    EXPECT_EQ(o.At(18, 18), Rgb(clRed));
}

TEST(RzFrameTest, PanelBorderNestsOuterWidthAndInner) {
    Surface s;
    // From the outside in: one pixel of flat frame, two of border width in blue, two of lowered
    // frame. The sum of 5 is the inset of the result.
    TRect r = DrawPanelBorder(s.C(), Rect(0, 0, 20, 20), fsFlat, fsLowered, false, clWhite, clSilver, clRed, 0,
                              clBtnShadow, clBtnHighlight, clBlue, 1, sdAllSides, 2);
    EXPECT_EQ(r, Rect(5, 5, 15, 15));
    EXPECT_EQ(s.At(0, 10), Rgb(clRed));
    EXPECT_EQ(s.At(1, 10), Rgb(clBlue));
    EXPECT_EQ(s.At(2, 10), Rgb(clBlue));
    EXPECT_EQ(s.At(3, 10), Rgb(clBtnShadow));
    EXPECT_EQ(s.At(4, 10), Rgb(cl3DDkShadow));
    // fsStatus takes its width from the bevel, while the rounded frame keeps its own 2 whatever
    // the bevel.
    EXPECT_EQ(FrameStyleWidth(fsStatus, 3), 3);
    EXPECT_EQ(FrameStyleWidth(fsFlatRounded, 3), 2);

    Surface t;
    r = DrawPanelBorder(t.C(), Rect(0, 0, 20, 20), fsStatus, fsNone, false, clWhite, clSilver, clRed, 0, clBlack,
                        clLime, clBlue, 2, TSides{sdTop}, 0);
    // Only the top is drawn, two bevel pixels high, so the other three edges of the rectangle stay
    // where they were.
    EXPECT_EQ(r, Rect(0, 2, 20, 20));
    EXPECT_EQ(t.At(5, 1), clBlack);
    EXPECT_EQ(t.At(0, 10), clWhite);
}

TEST(RzGradientTest, DirectionsPutStartAndStopWhereTheyBelong) {
    const TColor start = clRed, stop = clBlue;
    auto distance = [](TColor a, TColor b) {
        TColor x = ColorToRGB(a), y = ColorToRGB(b);
        int d = 0;
        // Sums the differences of the three channels. Red to blue is 255 + 255 = 510, and near
        // accepts a colour whose distance to its target is below a third of its distance to the
        // other end.
        for (int shift : {0, 8, 16}) d += std::abs(((x >> shift) & 0xFF) - ((y >> shift) & 0xFF));
        return d;
    };
    // Bands step in whole colours, so an edge holds the last band's colour, not the exact one.
    auto near = [&](TColor a, TColor b) { return distance(a, b) < distance(a, b == start ? stop : start) / 3; };
    {
        Surface s;
        // One rectangle without height and one without width, each with a different kind of
        // gradient.
        FillGradient(s.C(), Rect(0, 0, 20, 0), gdHorizontalEnd, start, stop);
        FillGradient(s.C(), Rect(0, 0, 0, 20), gdSquareBox, start, stop);
        EXPECT_EQ(s.At(0, 0), clWhite) << "an empty rectangle draws nothing";
    }
    {
        Surface s;
        FillGradient(s.C(), Rect(0, 0, 20, 20), gdHorizontalEnd, start, stop);
        EXPECT_TRUE(near(s.At(10, 0), start));
        EXPECT_TRUE(near(s.At(10, 19), stop));
        EXPECT_EQ(s.At(0, 7), s.At(19, 7)) << "horizontal bands";
    }
    {
        Surface s;
        FillGradient(s.C(), Rect(0, 0, 20, 20), gdVerticalCenter, start, stop);
        // The centre gradients run from start at both edges to stop in the middle, so the colours
        // are looked for at the middle and at the two ends.
        EXPECT_TRUE(near(s.At(10, 5), stop));
        EXPECT_TRUE(near(s.At(0, 5), start));
        EXPECT_TRUE(near(s.At(19, 5), start));
        EXPECT_EQ(s.At(3, 0), s.At(3, 19)) << "the strip is copied down the whole height";
    }
    {
        Surface s;
        FillGradient(s.C(), Rect(0, 0, 20, 20), gdHorizontalCenter, start, stop);
        EXPECT_TRUE(near(s.At(5, 10), stop));
        EXPECT_EQ(s.At(2, 4), s.At(17, 4)) << "the strip is copied across the whole width";
    }
    for (TGradientDirection d : {gdSquareBox, gdBigSquareBox, gdHorizontalBox, gdVerticalBox}) {
        Surface s;
        FillGradient(s.C(), Rect(0, 0, 20, 20), d, start, stop);
        // The innermost box has the exact stop colour, so no tolerance is needed here.
        EXPECT_EQ(s.At(9, 9), stop) << d;
        // The rings step outwards towards the start colour, the same at every corner.
        EXPECT_LT(distance(s.At(0, 0), start), distance(s.At(9, 9), start) / 2) << d;
        for (auto p : {Point(19, 0), Point(0, 19), Point(19, 19)})
            EXPECT_EQ(s.At(p.X, p.Y), s.At(0, 0)) << d << " " << p.X << "," << p.Y;
        // No mixture of red and blue is white, so a white pixel can only be one that the fill
        // missed.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_NE(s.At(x, y), clWhite) << d << " leaves " << x << "," << y;
    }
    for (TGradientDirection d : {gdDiagonalUp, gdDiagonalDown}) {
        Surface s;
        FillGradient(s.C(), Rect(0, 0, 20, 20), d, start, stop);
        // Upwards, the start colour lies at the lower left and stop at the upper right; downwards,
        // start is at the upper left and stop at the lower right.
        bool up = d == gdDiagonalUp;
        EXPECT_TRUE(near(s.At(up ? 0 : 19, 19), up ? start : stop)) << d;
        EXPECT_TRUE(near(s.At(up ? 19 : 0, 0), up ? stop : start)) << d;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_NE(s.At(x, y), clWhite) << d << " leaves " << x << "," << y;
    }
    // Equal colours fill plainly.
    Surface s;
    // Start and stop are the same, so corner and centre must match exactly, even with a box
    // gradient.
    FillGradient(s.C(), Rect(0, 0, 20, 20), gdBigSquareBox, clLime, clLime);
    EXPECT_EQ(s.At(0, 0), clLime);
    EXPECT_EQ(s.At(10, 10), clLime);
}

TEST(RzCommonTest, WindowsVersionTable) {
    // v is the version asked for, the other three describe the system it is asked of. The rows
    // test both sides of a limit: 5 fails at 5.0 and holds at 5.1, 7 fails at 5.2 and holds at
    // 6.0. The values 8 and -1 give false even on 10.0 and 6.0.
    struct Case {
        Integer v, platform, major, minor;
        bool expected;
    } cases[] = {
        {0, 1, 4, 0, true},  {0, 2, 3, 51, false}, {1, 1, 4, 0, false}, {2, 1, 4, 10, true}, {3, 1, 4, 90, true},
        {4, 2, 5, 0, true},  {5, 2, 5, 0, false},  {5, 2, 5, 1, true},  {6, 2, 5, 2, true}, {7, 2, 5, 2, false},
        {7, 2, 6, 0, true},  {8, 2, 10, 0, false}, {-1, 2, 6, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWindowsVersionAtLeast(c.v, c.platform, c.major, c.minor), c.expected) << c.v << " " << c.major;
    EXPECT_TRUE(IsWindowsVersionAtLeast(7)) << "the host counts as Vista or later";
}

TEST(RzCommonTest, AngledFontCarriesTheEscapement) {
    TFont font;
    font.SetName(u"Verdana");
    font.SetStyle({fsBold});
    // The angle goes in as degrees, and a LOGFONT holds tenths of a degree, so 90 is read back as
    // 900. The weight of 700 comes from fsBold. The caller owns the handle and deletes it.
    HFONT f = CreateAngledFont(&font, 90);
    ASSERT_NE(f, nullptr);
    LOGFONT lf;
    ASSERT_GT(GetObject(f, sizeof(lf), &lf), 0);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(String(lf.lfFaceName), u"Verdana");
    DeleteObject(f);
    // Without a font to copy from there is no handle either.
    EXPECT_EQ(CreateAngledFont(nullptr, 90), nullptr);
}

}  // namespace
