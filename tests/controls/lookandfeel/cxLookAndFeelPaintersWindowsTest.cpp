// Popup, hint and container borders, scroll-bar parts, the size grip, the band of resizable
// popups, small buttons, the splitter and the track-bar thumb of the base painter.
#include "PainterTestSupport.h"

#include "platform/win/Paint.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// One recorded DrawScrollBarPart call. The defaulted comparison covers all four fields in order,
// so a whole vector of calls can be checked against an expected list in one step, with the order
// of calls included.
struct TScrollBarPartCall {
    bool horizontal;
    TRect bounds;
    TcxScrollBarPart part;
    TcxButtonState state;
    bool operator==(const TScrollBarPartCall&) const = default;
};

// Stores the arguments of each part call instead of drawing. Nothing here touches the canvas, so a
// test that ends in this override can pass a null one.
struct TRecordingScrollBar : TTestLookAndFeelPainter {
    std::vector<TScrollBarPartCall> calls;
    void DrawScrollBarPart(TcxCanvas*, bool AHorizontal, TRect R, TcxScrollBarPart APart,
                           TcxButtonState AState) override {
        calls.push_back({AHorizontal, R, APart, AState});
    }
};

// Mirrors a square pixel map given as text: ASide rows of ASide characters, each closed by a
// newline. Row y therefore starts at y * (ASide + 1); with a side of 17, row 2 starts at character
// 36. Flipping rows swaps top and bottom, flipping columns swaps left and right, and both together
// make a half turn.
std::string TurnedMap(const std::string& AMap, Integer ASide, bool AFlipRows, bool AFlipColumns) {
    std::vector<std::string> rows;
    for (Integer y = 0; y < ASide; ++y) rows.push_back(AMap.substr(std::size_t(y * (ASide + 1)), std::size_t(ASide)));
    if (AFlipRows) std::reverse(rows.begin(), rows.end());
    std::string out;
    for (std::string& row : rows) {
        if (AFlipColumns) std::reverse(row.begin(), row.end());
        (out += row) += '\n';
    }
    // Each row gets its newline back, so the result has the same layout as the input and can be
    // compared directly with what MapOf returns.
    return out;
}

}  // namespace

// ---- Popups, hints and screen tips

TEST(LookAndFeelPainterWindows, EditPopupBordersInsetTheRectangle) {
    TTestLookAndFeelPainter painter;
    // The corner colour is compared for epbsSingle alone; in the other rows it is there just to
    // fill the field.
    struct Case {
        TcxEditPopupBorderStyle style;
        bool clientEdge;
        Integer inset;
        TColor corner;
    };
    const Case cases[] = {
        {epbsDefault, false, 1, clYellow},     {epbsSingle, false, 1, clBtnText},
        {epbsFlat, false, 2, clBtnFace},       {epbsFrame3D, false, 4, clBtnFace},
        {epbsFrame3D, true, 4, clBtnFace},
    };
    for (const Case& c : cases) {
        // A fresh yellow surface for each style, so that any pixel still yellow was not touched by
        // the border under test.
        TPainterSurface surface(20, 20, clYellow);
        TRect R{0, 0, 20, 20};
        painter.DrawEditPopupWindowBorder(surface.Canvas(), R, c.style, c.clientEdge);
        // The painter changes R in place to what is left inside the border. For epbsFlat, an inset
        // of 2 turns {0, 0, 20, 20} into {2, 2, 18, 18}.
        EXPECT_EQ(R, (TRect{c.inset, c.inset, 20 - c.inset, 20 - c.inset})) << c.style << " " << c.clientEdge;
        EXPECT_EQ(surface.At(10, 10), ColorToRGB(clYellow)) << "the inside is left alone";
        if (c.style == epbsDefault) {
            EXPECT_EQ(surface.Count(clYellow), 400) << "nothing drawn";
        }
        if (c.style == epbsSingle) {
            EXPECT_EQ(surface.At(0, 0), ColorToRGB(c.corner));
        }
    }
    // With and without the client edge, epbsFrame3D gives the same inset of 4, so the loop above
    // cannot tell the two apart. Columns 2 and 3 at mid-height are where they differ.
    TPainterSurface client(20, 20, clYellow), plain(20, 20, clYellow);
    // Each call needs its own rectangle, because drawing shrinks the one it is given.
    TRect R1{0, 0, 20, 20}, R2 = R1;
    painter.DrawEditPopupWindowBorder(client.Canvas(), R1, epbsFrame3D, true);
    painter.DrawEditPopupWindowBorder(plain.Canvas(), R2, epbsFrame3D, false);
    EXPECT_EQ(client.At(2, 10), ColorToRGB(clInactiveBorder));
    EXPECT_EQ(plain.At(2, 10), ColorToRGB(clBtnFace));
    EXPECT_EQ(client.At(3, 10), ColorToRGB(clBtnFace));
    EXPECT_EQ(plain.At(3, 10), ColorToRGB(clBtnShadow)) << "a sunken edge without the client edge";
}

TEST(LookAndFeelPainterWindows, HintAndScreenTipBackgrounds) {
    TTestLookAndFeelPainter painter;
    TPainterSurface hint(10, 10, clYellow);
    // Without a colour argument the hint falls back to clInfoBk. The second call draws over the
    // same surface, so its count of 100 also proves that the earlier fill is fully covered.
    painter.DrawHintBackground(hint.Canvas(), TRect{0, 0, 10, 10});
    EXPECT_EQ(hint.Count(clInfoBk), 100);
    painter.DrawHintBackground(hint.Canvas(), TRect{0, 0, 10, 10}, clAqua);
    EXPECT_EQ(hint.Count(clAqua), 100);

    TPainterSurface tip(12, 12, clYellow);
    painter.ScreenTipDrawBackground(tip.Canvas(), TRect{0, 0, 12, 12});
    EXPECT_EQ(tip.At(6, 0), ColorToRGB(clWindowFrame));
    EXPECT_EQ(tip.At(0, 6), ColorToRGB(clWindowFrame));
    EXPECT_EQ(tip.At(6, 6), ColorToRGB(clInfoBk));
    // The brush must come back solid after the frame is drawn, or a later fill through the same
    // canvas would inherit another style.
    EXPECT_EQ(tip.Canvas()->Brush()->Style(), bsSolid);

    TPainterSurface footer(8, 4, clYellow);
    // The rectangle starts at row 1 and is three rows high. The dark line takes row 1, the light
    // one row 2, and row 3 stays as it was.
    painter.ScreenTipDrawFooterLine(footer.Canvas(), TRect{0, 1, 8, 4});
    EXPECT_EQ(footer.MapOf(clWindowFrame), PixelRows({"........", "########", "........", "........"}));
    EXPECT_EQ(footer.MapOf(clWhite), PixelRows({"........", "........", "########", "........"}));
}

TEST(LookAndFeelPainterWindows, ContainerBorders) {
    TTestLookAndFeelPainter painter;
    // Expected colours of columns 0 and 1 at mid-height, which are the outer and inner ring of the
    // left border. Yellow is the surface's own colour and means that nothing was drawn there.
    struct Case {
        TcxContainerBorderStyle style;
        TColor outer, inner;
    };
    const Case cases[] = {
        {cbsNone, clYellow, clYellow},    {cbsSingle, clRed, clYellow},        {cbsThick, clRed, clRed},
        {cbsFlat, clBtnShadow, clBtnFace}, {cbs3D, clBtnShadow, cl3DDkShadow}, {cbsUltraFlat, clYellow, clYellow},
        {cbsOffice11, clYellow, clYellow},
    };
    for (const Case& c : cases) {
        TPainterSurface surface(10, 10, clYellow);
        // The width is 2 for cbsThick, so that red reaches column 1 as well. The clRed argument
        // shows up for cbsSingle and cbsThick, while cbsFlat and cbs3D use system colours in its
        // place.
        painter.DrawContainerBorder(surface.Canvas(), TRect{0, 0, 10, 10}, c.style,
                                    c.style == cbsThick ? 2 : 1, clRed, cxBordersAll);
        EXPECT_EQ(surface.At(0, 5), ColorToRGB(c.outer)) << c.style;
        EXPECT_EQ(surface.At(1, 5), ColorToRGB(c.inner)) << c.style;
    }
    TPainterSurface sides(10, 10, clYellow);
    // With bTop alone, the left edge at mid-height must stay yellow. Both probes lie away from the
    // corners, where two sides would meet.
    painter.DrawContainerBorder(sides.Canvas(), TRect{0, 0, 10, 10}, cbs3D, 2, clRed, TcxBorders{bTop});
    EXPECT_EQ(sides.At(0, 5), ColorToRGB(clYellow)) << "only the sides asked";
    EXPECT_EQ(sides.At(5, 0), ColorToRGB(clBtnShadow));
}

// ---- Scroll bars, size grip and small buttons

TEST(LookAndFeelPainterWindows, SliderButtonsAndScrollBarBackgroundAreScrollBarParts) {
    // The recorder replaces the drawing of parts, which is why the null canvases below do no harm.
    TRecordingScrollBar painter;
    const TRect R{0, 0, 16, 16};
    painter.DrawSliderButton(nullptr, R, adUp, cxbsHot);
    painter.DrawSliderButton(nullptr, R, adDown, cxbsHot);
    painter.DrawSliderButton(nullptr, R, adLeft, cxbsPressed);
    painter.DrawSliderButton(nullptr, R, adRight, cxbsNormal);
    painter.DrawScrollBarBackground(nullptr, R, true);
    // Up and left both become sbpLineUp, down and right both sbpLineDown; the horizontal flag
    // tells them apart. The background arrives as a sbpPageUp part in the normal state.
    const std::vector<TScrollBarPartCall> expected = {
        {false, R, sbpLineUp, cxbsHot},    {false, R, sbpLineDown, cxbsHot}, {true, R, sbpLineUp, cxbsPressed},
        {true, R, sbpLineDown, cxbsNormal}, {true, R, sbpPageUp, cxbsNormal}};
    EXPECT_EQ(painter.calls, expected);
    EXPECT_EQ(painter.SliderButtonSize(adLeft).cx, GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(painter.SliderButtonSize(adLeft).cy, GetSystemMetrics(SM_CYHSCROLL));
}

TEST(LookAndFeelPainterWindows, SizeGripInEachCorner) {
    TTestLookAndFeelPainter painter;
    // The classic grip paints its whole square: face, then its ridges towards the corner.
    TPainterSurface bottomRight(17, 17, clYellow);
    // This drawing is the reference: its shadow and highlight maps, mirrored as needed, are what
    // every corner is compared with below.
    painter.DoDrawSizeGrip(bottomRight.Canvas(), TRect{0, 0, 17, 17});
    const std::string shadow = bottomRight.MapOf(clBtnShadow), light = bottomRight.MapOf(clBtnHighlight);
    ASSERT_NE(shadow.find('#'), std::string::npos);
    // These checks guard the test itself. If the ridges looked the same after a flip, a painter
    // that ignored the corner would still pass the loop below.
    ASSERT_NE(shadow, TurnedMap(shadow, 17, true, false)) << "the ridges lean one way, so a flip shows";
    ASSERT_NE(shadow, TurnedMap(shadow, 17, false, true));
    struct Case {
        TdxCorner corner;
        bool flipRows, flipColumns;
    };
    // The reference is the bottom right grip, so moving to the top flips rows, moving to the left
    // flips columns, and the top left corner needs both.
    const Case cases[] = {{coBottomRight, false, false},
                          {coTopRight, true, false},
                          {coBottomLeft, false, true},
                          {coTopLeft, true, true}};
    for (const Case& c : cases)
        for (TColor background : {clNone, clAqua}) {
            // The grip is 17 by 17 at offset 2 on a surface of 21 by 21, which leaves a margin of
            // two pixels on each side to catch drawing that strays.
            TPainterSurface surface(21, 21, clYellow);
            painter.DrawSizeGrip(surface.Canvas(), TRect{2, 2, 19, 19}, background, c.corner);
            // The grip is copied to a surface of its own so that its map has the same 17 rows and
            // columns as the reference. A map of the larger surface would include the margin.
            TPainterSurface cut(17, 17);
            BitBltRect(cut.bitmap.Canvas()->Handle(), TRect{0, 0, 17, 17}, surface.bitmap.Canvas()->Handle(),
                       TPoint{2, 2});
            EXPECT_EQ(cut.MapOf(clBtnShadow), TurnedMap(shadow, 17, c.flipRows, c.flipColumns)) << c.corner;
            EXPECT_EQ(cut.MapOf(clBtnHighlight), TurnedMap(light, 17, c.flipRows, c.flipColumns)) << c.corner;
            // 441 - 289 = 152 yellow pixels must remain. Fewer would mean drawing in the margin,
            // more would mean holes in the grip, and this holds for clNone as well as for a real
            // background.
            EXPECT_EQ(surface.Count(clYellow), 21 * 21 - 17 * 17) << "nothing outside the grip's rectangle";
        }
}

TEST(LookAndFeelPainterWindows, SmallButtonInsetsByTheNormalStateBorder) {
    // Gives the default state a wider border than the others, so that the result shows which
    // state's size was used for the inset.
    struct TWideDefaultBorder : TTestLookAndFeelPainter {
        Integer ButtonBorderSize(TcxButtonState AState) override { return AState == cxbsDefault ? 3 : 1; }
        // Fills the whole rectangle rather than a ring, so the red left at the end is exactly what
        // the face does not cover.
        void DrawButtonBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState) override {
            ACanvas->FillRect(R, clRed);
        }
    };
    TWideDefaultBorder painter;
    TPainterSurface surface(10, 10);
    painter.DrawSmallButton(surface.Canvas(), TRect{0, 0, 10, 10}, cxbsDefault);
    // An inset of 1 leaves a face of 8 x 8 = 64 and 100 - 64 = 36 red pixels. Had the default
    // state's size of 3 been used, the face would be 4 x 4 = 16.
    EXPECT_EQ(surface.Count(clBtnFace), 64);
    EXPECT_EQ(surface.Count(clRed), 36);
}

// ---- The band of resizable popups

TEST(LookAndFeelPainterPopupPanel, RectanglesInEachCorner) {
    TTestLookAndFeelPainter painter;
    const TSize grip = painter.SizeGripSize();
    const Integer height = painter.PopupPanelSize();
    // The band must be high enough for the tallest of three things: the scroll bar metric plus 3,
    // the grip plus 4, or 15 + 6 = 21, where 15 is the height of the close button checked below.
    EXPECT_EQ(height, std::max({GetSystemMetrics(SM_CYHSCROLL) + 3, grip.cy + 4, 15 + 6}));
    // The popup has a border of one pixel on each side, while the panel has one at its top only.
    const TRect borders{1, 1, 1, 1}, panelBorders{0, 1, 0, 0};
    // The close rectangle stays empty in this table, because the loop works out the expected one
    // from the panel.
    struct Case {
        TdxCorner corner;
        TRect client, panel, grip, close;
    };
    // 200 x 100 less a border of 1: 1..199 by 1..99; panel 21 rows.
    const Case cases[] = {
        {coBottomRight, {1, 1, 199, 99 - height}, {1, 99 - height, 199, 99},
         Bounds(199 - 2 - grip.cx, 99 - 2 - grip.cy, grip.cx, grip.cy), {}},
        {coBottomLeft, {1, 1, 199, 99 - height}, {1, 99 - height, 199, 99}, Bounds(3, 99 - 2 - grip.cy, grip.cx, grip.cy),
         {}},
        {coTopRight, {1, 1 + height, 199, 99}, {1, 1, 199, 1 + height}, Bounds(199 - 2 - grip.cx, 3, grip.cx, grip.cy),
         {}},
        {coTopLeft, {1, 1 + height, 199, 99}, {1, 1, 199, 1 + height}, Bounds(3, 3, grip.cx, grip.cy), {}},
    };
    for (const Case& c : cases) {
        // The client rectangle goes in as the whole popup and comes back as what remains after the
        // border and the band are taken off.
        TRect client{0, 0, 200, 100}, panel, gripRect, close;
        painter.CalculatePopupPanelClientRect(client, panel, gripRect, close, c.corner, borders, panelBorders);
        EXPECT_EQ(client, c.client) << c.corner;
        EXPECT_EQ(panel, c.panel) << c.corner;
        EXPECT_EQ(gripRect, c.grip) << c.corner;
        // The close button sits in the square at the end away from the grip.
        const TRect inner{panel.Left, panel.Top + 1, panel.Right, panel.Bottom};
        const bool gripRight = c.corner == coBottomRight || c.corner == coTopRight;
        // The square is as wide as the panel is high below its top border. For coBottomRight with
        // 21 rows, the panel spans rows 78 to 99 and the inner part 79 to 99, so the square is {1,
        // 79, 21, 99} and a button 14 wide starts at column 1 + 3 = 4.
        const TRect square = gripRight ? TRect{inner.Left, inner.Top, inner.Left + inner.Height(), inner.Bottom}
                                       : TRect{inner.Right - inner.Height(), inner.Top, inner.Right, inner.Bottom};
        EXPECT_EQ(close, CenterRectOfSize(square, 14, 15)) << c.corner;
    }
}

TEST(LookAndFeelPainterPopupPanel, WithoutGripAndCloseButtonTheBandKeepsItsHeight) {
    TTestLookAndFeelPainter painter;
    // The grip and close rectangles start with arbitrary values, so the checks for empty prove
    // that the call resets them rather than leaving them alone.
    TRect client{0, 0, 100, 80}, panel, grip{1, 2, 3, 4}, close{1, 2, 3, 4};
    // A height of 0 asks for the default, PopupPanelSize. The later call passes 10 and gets
    // exactly 10 rows.
    painter.CalculatePopupPanelClientRect(client, panel, grip, close, coBottomRight, TRect{}, TRect{}, 0, false, false);
    EXPECT_EQ(panel, (TRect{0, 80 - painter.PopupPanelSize(), 100, 80}));
    EXPECT_EQ(grip, cxEmptyRect);
    EXPECT_EQ(close, cxEmptyRect);
    // A new client rectangle is needed, since the first call already took the band off the other
    // one.
    TRect client2{0, 0, 100, 80};
    painter.CalculatePopupPanelClientRect(client2, panel, grip, close, coTopLeft, TRect{}, TRect{}, 10, false, false);
    EXPECT_EQ(panel, (TRect{0, 0, 100, 10}));
    EXPECT_EQ(client2, (TRect{0, 10, 100, 80}));
}

TEST(LookAndFeelPainterPopupPanel, BandDrawsBordersGripAndCloseButtonAndLeavesItselfExcluded) {
    TTestLookAndFeelPainter painter;
    TPainterSurface surface(120, 30, clYellow);
    TRect client{0, 0, 120, 30}, panel, grip, close;
    // A height of 24 on a popup of 30 rows puts the band at rows 6 to 29, with the separator on
    // row 6 and the client area in rows 0 to 5.
    painter.CalculatePopupPanelClientRect(client, panel, grip, close, coBottomRight, TRect{}, TRect{0, 1, 0, 0}, 24);
    painter.DrawPopupPanelBand(surface.Canvas(), panel, grip, close, coBottomRight, cxbsNormal, TRect{0, 1, 0, 0},
                               clRed, true, true);
    EXPECT_EQ(surface.At(50, panel.Top), ColorToRGB(clRed)) << "the separator row";
    EXPECT_EQ(surface.At(50, panel.Top + 5), ColorToRGB(clBtnFace));
    TPainterSurface cross(16, 14, clBtnFace);
    EXPECT_GT(surface.Count(clBtnText), 0) << "the close cross";
    // The button is 14 by 15, so an offset of 7 from its corner hits the middle, where the strokes
    // of the cross meet.
    EXPECT_EQ(surface.At(close.Left + 7, close.Top + 7), ColorToRGB(clBtnText));
    // Fills the whole surface after the band is drawn. Inside the band the face colour has to
    // survive, which shows that drawing left the area excluded from the clip region; row 2, above
    // the band, takes the new colour.
    surface.Canvas()->FillRect(TRect{0, 0, 120, 30}, clAqua);
    EXPECT_EQ(surface.At(50, panel.Top + 5), ColorToRGB(clBtnFace)) << "the band stays out of later drawing";
    EXPECT_EQ(surface.At(50, 2), ColorToRGB(clAqua));
}

// ---- Splitter

TEST(LookAndFeelPainterSplitter, DashesWithFourGapsAroundTheMiddle) {
    TTestLookAndFeelPainter painter;
    TPainterSurface vertical(5, 40, clYellow);
    painter.DrawSplitter(vertical.Canvas(), TRect{0, 0, 5, 40}, false, false, false);
    // Rows are collected as text, so a failure prints the row numbers that differ.
    std::string outer, inner;
    for (Integer y = 0; y < 40; ++y) {
        // The shadow line runs down column 2 and its highlight down column 3. The first string
        // lists rows that have the shadow, the second lists rows that lack the highlight.
        if (vertical.At(2, y) == ColorToRGB(clBtnShadow)) outer += std::to_string(y) + ' ';
        if (vertical.At(3, y) != ColorToRGB(clWhite)) inner += std::to_string(y) + ' ';
    }
    // The line covers rows 0 to 38 around m = 19: gaps at 14, 17, 20 and 23.
    std::string expected;
    for (Integer y = 0; y <= 38; ++y)
        if (y != 14 && y != 17 && y != 20 && y != 23) expected += std::to_string(y) + ' ';
    EXPECT_EQ(outer, expected);
    std::string expectedGaps;  // the highlight, one down and right, misses the shifted rows
    // The highlight spans rows 1 to 39, so the rows without it are 0 and the shifted gaps 15, 18,
    // 21 and 24.
    for (Integer y = 0; y < 40; ++y)
        if (!(y >= 1 && y <= 39 && y != 15 && y != 18 && y != 21 && y != 24)) expectedGaps += std::to_string(y) + ' ';
    EXPECT_EQ(inner, expectedGaps);
    // 39 rows less 4 gaps gives 35, so there is no shadow colour anywhere outside column 2.
    EXPECT_EQ(vertical.Count(clBtnShadow), 35);
}

TEST(LookAndFeelPainterSplitter, ThinHorizontalSplitterIsOneLineOneColumnShorter) {
    // Forces a splitter one pixel thick whatever size the base painter would give, so the position
    // of the single line can be worked out by hand.
    struct TThinSplitter : TTestLookAndFeelPainter {
        TSize GetSplitterSize(bool AHorizontal) override { return AHorizontal ? TSize{17, 1} : TSize{1, 17}; }
    };
    TThinSplitter painter;
    TPainterSurface surface(20, 4, clYellow);
    painter.DrawSplitter(surface.Canvas(), TRect{0, 0, 20, 4}, true, false, true);
    // Row (0 + 4 - 1) / 2 = 1, columns 0 to 18, m = 9: gaps at 4, 7, 10 and 13.
    EXPECT_EQ(surface.MapOf(clBtnShadow),
              PixelRows({"....................", "####.##.##.##.#####.", "....................",
                         "...................."}));
    // No highlight is drawn here, unlike in the vertical case above.
    EXPECT_EQ(surface.Count(clWhite), 0);
}

// ---- Track bar

TEST(LookAndFeelPainterTrackBar, ThumbPolygonsAndOutlines) {
    // 11 wide and 20 high, so that the two directions give different values of k: half of 11
    // rounded down is 5, and half of 20 is 10. A mix-up of width and height would show.
    const TRect R{10, 20, 21, 40};
    using P = TPointArray;
    // The polygon is the filled shape; light, shadow and dark are the open lines drawn around it.
    // The order of points matters, since the arrays are compared element by element.
    struct Case {
        bool up, horizontal;
        P polygon, light, shadow, dark;
    };
    // Horizontal: k = 5, apex column 15. Vertical: k = 10, apex row 30.
    const Case cases[] = {
        {true, true, P{{20, 38}, {11, 38}, {11, 24}, {15, 20}, {20, 24}}, P{{10, 39}, {10, 24}, {15, 19}},
         P{{15, 20}, {20, 24}, {20, 38}, {10, 38}}, P{{15, 19}, {21, 24}, {21, 39}, {10, 39}}},
        {true, false, P{{19, 39}, {19, 21}, {19, 21}, {10, 30}, {19, 39}}, P{{20, 20}, {19, 20}, {9, 30}},
         P{{10, 30}, {19, 39}, {19, 39}, {19, 20}}, P{{9, 30}, {19, 40}, {20, 40}, {20, 20}}},
        {false, true, P{{20, 21}, {11, 21}, {11, 35}, {15, 39}, {20, 35}}, P{{21, 20}, {10, 20}, {10, 35}, {15, 40}},
         P{{15, 39}, {20, 35}, {20, 20}}, P{{15, 40}, {21, 35}, {21, 20}}},
        {false, false, P{{11, 39}, {11, 21}, {11, 21}, {20, 30}, {11, 39}}, P{{10, 40}, {10, 20}, {11, 20}, {21, 30}},
         P{{20, 30}, {11, 39}, {10, 39}}, P{{21, 30}, {11, 40}, {10, 40}}},
    };
    // In the vertical cases k = 10 puts the shoulders on the column of the flat side, for example
    // 10 + 10 - 1 = 19 when up is set. The five points then collapse to a triangle, and the
    // repeated points are part of the expected result.
    for (const Case& c : cases) {
        const auto points = c.up ? TcxCustomLookAndFeelPainter::CalculateThumbPointsTicksUp(R, c.horizontal)
                                 : TcxCustomLookAndFeelPainter::CalculateThumbPointsTicksDown(R, c.horizontal);
        EXPECT_EQ(points.Polygon, c.polygon) << c.up << c.horizontal;
        EXPECT_EQ(points.Light, c.light) << c.up << c.horizontal;
        EXPECT_EQ(points.Shadow, c.shadow) << c.up << c.horizontal;
        EXPECT_EQ(points.Dark, c.dark) << c.up << c.horizontal;
    }
}

TEST(LookAndFeelPainterTrackBar, ThumbTrackAndCorrection) {
    // Counts which outline routine is chosen and draws nothing, so the surfaces show the fill
    // alone.
    struct TRecordingThumb : TTestLookAndFeelPainter {
        Integer upDown = 0, both = 0;
        void DrawTrackBarThumbBorderUpDown(TcxCanvas*, const TPointArray& ALight, const TPointArray&,
                                           const TPointArray&) override {
            ++upDown;
            // The light line starts at the bottom left pixel: for a thumb of {0, 0, 11, 10} that
            // is column 0, row 10 - 1 = 9.
            EXPECT_EQ(ALight.front(), (TPoint{0, 9}));
        }
        void DrawTrackBarThumbBorderBoth(TcxCanvas*, const TRect&) override { ++both; }
    };
    TRecordingThumb painter;
    TPainterSurface both(11, 10, clYellow), up(11, 10, clYellow);
    painter.DrawTrackBarThumb(both.Canvas(), TRect{0, 0, 11, 10}, cxbsHot, true, tbtaBoth, clAqua);
    // A thumb for tbtaBoth is a plain rectangle, so its fill covers all 11 x 10 pixels.
    EXPECT_EQ(both.Count(clAqua), 110);
    painter.DrawTrackBarThumb(up.Canvas(), TRect{0, 0, 11, 10}, cxbsHot, true, tbtaUp, clAqua);
    // The pointed thumb has its apex at column 11 / 2 = 5 on the top row. The corner at column 0
    // lies outside the polygon and must keep the background.
    EXPECT_EQ(up.At(5, 0), ColorToRGB(clAqua)) << "the apex";
    EXPECT_EQ(up.At(0, 0), ColorToRGB(clYellow));
    // Both counters are read after both thumbs are drawn: each kind must have called its own
    // outline routine once and not the other's.
    EXPECT_EQ(painter.upDown, 1);
    EXPECT_EQ(painter.both, 1);

    TPainterSurface track(10, 4, clYellow);
    painter.DrawTrackBarTrack(track.Canvas(), TRect{0, 1, 10, 3}, TRect{2, 1, 4, 3}, true, true, true, clRed);
    // 10 columns by 2 rows. The second rectangle, {2, 1, 4, 3}, lies within the track and leaves
    // no hole in the fill.
    EXPECT_EQ(track.Count(clRed), 20);
    TRect thumb{0, 0, 10, 10};
    // The rectangle is changed in place and grows by one pixel at the right and the bottom, with
    // the left and top edges fixed.
    painter.CorrectThumbRect(nullptr, thumb, true, tbtaUp);
    EXPECT_EQ(thumb, (TRect{0, 0, 11, 11}));
}

// ---- The band in a popup window's frame

namespace {

// The window procedure reserves this space and the test computes the band from the same two
// values. If they differed, the painted band would not match the area left outside the client.
constexpr Integer PopupFrameWidth = 2;
constexpr Integer PopupBandHeight = 24;

// A frame of two pixels and the band below the client area.
LRESULT PopupWithBandProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCALCSIZE) {
        // With wParam set, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
        // proposed window; otherwise lParam points to the rectangle itself. Both forms must be
        // handled, or the wrong memory would be changed.
        TRect* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<TRect*>(lParam);
        // Negative amounts shrink the rectangle. A window of 200 by 120 keeps columns 2 to 198
        // and, once the band is taken off below, rows 2 to 94 as its client area.
        InflateRect(r, -PopupFrameWidth, -PopupFrameWidth);
        r->Bottom -= PopupBandHeight;
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

TEST(LookAndFeelPainterPopupPanel, WindowFrameGetsTheBandWithAHotCloseButton) {
    constexpr const Char* className = u"PopupWithBandTestWindow";
    WNDCLASSEX wc;
    // A window class stays registered for the life of the process, so it is looked up first and
    // registered only when absent. Running the test again in one process then reuses it.
    if (!GetClassInfoEx(nullptr, className, &wc)) {
        wc = WNDCLASSEX{};
        wc.lpfnWndProc = PopupWithBandProc;
        wc.lpszClassName = className;
        RegisterClassEx(&wc);
    }
    HWND popup =
        CreateWindowEx(0, className, u"", WS_POPUP | WS_VISIBLE, 100, 50, 200, 120, nullptr, nullptr, nullptr, nullptr);
    // An assertion rather than an expectation, because everything after this needs a valid window.
    ASSERT_NE(popup, nullptr);
    TTestLookAndFeelPainter painter;
    // The window's rectangle in screen coordinates: position 100, 50 and size 200 by 120. The
    // panel, grip and close rectangles derived from it are in screen coordinates too, and are
    // handed to DrawPopupNCPanel that way.
    TRect client{100, 50, 300, 170}, panel, grip, close;
    const TRect frame{PopupFrameWidth, PopupFrameWidth, PopupFrameWidth, PopupFrameWidth};
    painter.CalculatePopupPanelClientRect(client, panel, grip, close, coBottomRight, frame, TRect{0, 1, 0, 0},
                                          PopupBandHeight);
    painter.DrawPopupNCPanel(popup, true, false, coBottomRight, close, grip, clNavy);
    EXPECT_EQ(GetPaintCanvas()->Counter(), 0) << "painting ended";

    auto pixel = [popup](Integer x, Integer y) { return GetWindowSurfacePixel(popup, x, y); };
    // 120 - 2 - 24 = 94, counted from the top of the window, because the pixel reads below use
    // window coordinates.
    const Integer bandTop = 120 - PopupFrameWidth - PopupBandHeight;
    EXPECT_EQ(pixel(0, 0), COLORREF(ColorToRGB(clNavy)));
    EXPECT_EQ(pixel(1, 60), COLORREF(ColorToRGB(clNavy))) << "the frame is as wide as the border";
    EXPECT_EQ(pixel(100, bandTop), COLORREF(ColorToRGB(clNavy))) << "the separator on the client side";
    EXPECT_EQ(pixel(100, bandTop + 10), COLORREF(ColorToRGB(clBtnFace)));
    // Taking off the window's position turns screen coordinates into window coordinates for
    // reading pixels.
    const TRect closeInWindow = OffsetRectBy(close, -100, -50), gripInWindow = OffsetRectBy(grip, -100, -50);
    EXPECT_EQ(pixel(closeInWindow.Left + 7, closeInWindow.Top + 7), COLORREF(ColorToRGB(clBtnText)));
    // Finding some shadow pixels is enough here to show that the grip was drawn in the frame; the
    // exact shape of its ridges is checked in SizeGripInEachCorner.
    Integer gripShadow = 0;
    for (Integer y = gripInWindow.Top; y < gripInWindow.Bottom; ++y)
        for (Integer x = gripInWindow.Left; x < gripInWindow.Right; ++x)
            gripShadow += pixel(x, y) == COLORREF(ColorToRGB(clBtnShadow)) ? 1 : 0;
    EXPECT_GT(gripShadow, 0);
    EXPECT_GT(gripInWindow.Left, closeInWindow.Left) << "the grip at the right, the button at the left";
    // The checks since the window was created are expectations, which do not leave the test when
    // they fail, so this line is still reached and the window does not outlive the test.
    DestroyWindow(popup);
}
