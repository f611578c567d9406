// Arrows, buttons, expand buttons, the close cross, check marks, label lines, separators, bevels
// and the pin of the base painter, as geometry and as pixel maps.
#include "PainterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The map of a solid triangle whose corners are the centres of three pixels: every pixel whose
// centre lies inside it or on its edges, and nothing else.
std::string SolidTriangle(Integer AWidth, Integer AHeight, const TPoint& A, const TPoint& B, const TPoint& C) {
    // Cross product of the edge P to Q with the vector from P to the pixel: zero on the line, and
    // of opposite sign on its two sides.
    const auto side = [](const TPoint& P, const TPoint& Q, Integer X, Integer Y) {
        return (Q.X - P.X) * (Y - P.Y) - (Q.Y - P.Y) * (X - P.X);
    };
    std::string map;
    for (Integer y = 0; y < AHeight; ++y) {
        for (Integer x = 0; x < AWidth; ++x) {
            const Integer s1 = side(A, B, x, y), s2 = side(B, C, x, y), s3 = side(C, A, x, y);
            // Mixed signs mean outside. The corners may go round either way, and a zero counts as
            // inside, so edges are kept. Example with (2, 2), (8, 2), (5, 5): pixel (5, 3) gives
            // 6, 6, 6 and is set; pixel (2, 3) gives 6, 15, -3 and is not.
            const bool negative = s1 < 0 || s2 < 0 || s3 < 0, positive = s1 > 0 || s2 > 0 || s3 > 0;
            map += negative && positive ? '.' : '#';
        }
        map += '\n';
    }
    return map;
}

// Makes the style hooks visible: red marks the border, and its size of 3 in the default state
// against 2 otherwise shows which state was asked for. The frame itself is one pixel wide, so
// content inset by the border size leaves a gap behind it.
struct TShiftingPainter : TTestLookAndFeelPainter {
    Integer ButtonTextShift() override { return 1; }
    Integer ButtonBorderSize(TcxButtonState AState) override { return AState == cxbsDefault ? 3 : 2; }
    void DrawButtonBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState) override { ACanvas->FrameRect(R, clRed); }
};

}  // namespace

// ---- Arrows

TEST(LookAndFeelPainterArrows, PointsOfATenPixelSquareInEveryDirection) {
    struct Case {
        TcxArrowDirection direction;
        TcxArrowPoints expected;
    };
    // Size (10 - 1) div 4 + 1 = 3: five wide and three high, or the other way round.
    const Case cases[] = {
        {adUp, {TPoint{2, 6}, TPoint{4, 4}, TPoint{6, 6}}},
        {adDown, {TPoint{6, 4}, TPoint{4, 6}, TPoint{2, 4}}},
        {adLeft, {TPoint{5, 7}, TPoint{3, 5}, TPoint{5, 3}}},
        {adRight, {TPoint{3, 3}, TPoint{5, 5}, TPoint{3, 7}}},
    };
    // The order of the points is compared too. The middle point is the tip in all four directions,
    // which the scroll bar test below relies on for P[1].
    for (const Case& c : cases) {
        TcxArrowPoints P;
        TcxCustomLookAndFeelPainter::CalculateArrowPoints(TRect{0, 0, 10, 10}, P, c.direction, false);
        EXPECT_EQ(P, c.expected) << c.direction;
    }
}

// Filled and outlined on one pixel grid: an arrow is a solid triangle, no pixel missing inside
// and none beyond its edges, in every direction and at every size.
TEST(LookAndFeelPainterArrows, EveryArrowIsExactlyASolidTriangle) {
    TPainterSurface up(10, 10);
    TTestLookAndFeelPainter().DrawArrow(up.Canvas(), TRect{0, 0, 10, 10}, adUp, clBlack);
    // A literal map is needed once: the loop below takes its corners from CalculateArrowPoints, so
    // it would notice a badly filled triangle but not wrong corners.
    EXPECT_EQ(up.Map(), PixelRows({"..........", "..........", "..........", "..........", "....#.....",
                                   "...###....", "..#####...", "..........", "..........", ".........."}));
    const TSize sizes[] = {{7, 7}, {10, 10}, {16, 16}, {21, 21}, {24, 13}, {13, 24}};
    for (const TSize& size : sizes)
        for (TcxArrowDirection direction : {adUp, adDown, adLeft, adRight}) {
            SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy << " direction " << direction);
            const TRect r{0, 0, size.cx, size.cy};
            TcxArrowPoints P;
            // true matters for the oblong sizes 24 x 13 and 13 x 24, where the maps match as long
            // as DrawArrow sizes its arrow from the centred square as well.
            TcxCustomLookAndFeelPainter::CalculateArrowPoints(r, P, direction, true);
            TPainterSurface surface(size.cx, size.cy);
            TTestLookAndFeelPainter().DrawArrow(surface.Canvas(), r, direction, clBlack);
            EXPECT_EQ(surface.Map(), SolidTriangle(size.cx, size.cy, P[0], P[1], P[2]));
        }
}

// A size of n gives an arrow n deep and 2n - 1 across: 3 gives five, 5 gives nine and 2 gives
// three.
TEST(LookAndFeelPainterArrows, ProportionalArrowsSquareTheRectangleAndAnExplicitSizeWins) {
    TcxArrowPoints P;
    // 20 x 10 made a 10 x 10 square at 5..15.
    TcxCustomLookAndFeelPainter::CalculateArrowPoints(TRect{0, 0, 20, 10}, P, adUp, true);
    // The up arrow of a ten-pixel square, (2, 6), (4, 4), (6, 6), moved right by 5.
    EXPECT_EQ(P, (TcxArrowPoints{TPoint{7, 6}, TPoint{9, 4}, TPoint{11, 6}}));
    // Not proportional: the size follows the whole width, 5 (nine wide), and 2.5 rounds up.
    TcxCustomLookAndFeelPainter::CalculateArrowPoints(TRect{0, 0, 20, 10}, P, adUp, false);
    EXPECT_EQ(P, (TcxArrowPoints{TPoint{5, 7}, TPoint{9, 3}, TPoint{13, 7}}));
    TcxCustomLookAndFeelPainter::CalculateArrowPoints(TRect{0, 0, 10, 10}, P, adRight, false, 2);
    EXPECT_EQ(P, (TcxArrowPoints{TPoint{4, 4}, TPoint{5, 5}, TPoint{4, 6}}));
}

TEST(LookAndFeelPainterArrows, ScrollBarArrowsShiftWhenPressedAndEmbossWhenDisabled) {
    TShiftingPainter painter;
    TcxArrowPoints P;
    TcxCustomLookAndFeelPainter::CalculateArrowPoints(TRect{0, 0, 10, 10}, P, adDown, true);
    {
        // Two pixels larger than the rectangle, so that shifted pixels are not clipped.
        TPainterSurface surface(12, 12);
        painter.DrawScrollBarArrow(surface.Canvas(), TRect{0, 0, 10, 10}, cxbsPressed, adDown);
        EXPECT_EQ(surface.At(P[1].X + 1, P[1].Y + 1), ColorToRGB(clBtnText)) << "moved by the text shift";
        // The unshifted left corner (2, 4) lies outside the moved arrow, so white here shows that
        // no copy stayed behind.
        EXPECT_EQ(surface.At(P[2].X, P[2].Y), ColorToRGB(clWhite));
    }
    {
        TPainterSurface surface(12, 12);
        painter.DrawScrollBarArrow(surface.Canvas(), TRect{0, 0, 10, 10}, cxbsDisabled, adDown);
        // The tip (4, 6) also lies on the edge of the light copy, so the dark arrow must be drawn
        // last.
        EXPECT_EQ(surface.At(P[1].X, P[1].Y), ColorToRGB(clBtnShadow));
        EXPECT_EQ(surface.At(P[1].X + 1, P[1].Y + 1), ColorToRGB(clBtnHighlight)) << "the embossed copy";
        EXPECT_EQ(surface.Count(clBtnText), 0);
    }
}

TEST(LookAndFeelPainterArrows, TheStateArrowFillsItsRectangleOrItsBorder) {
    TShiftingPainter painter;
    TPainterSurface plain(12, 12), bordered(12, 12);
    painter.DrawArrow(plain.Canvas(), TRect{0, 0, 12, 12}, cxbsDisabled, adLeft, false);
    EXPECT_EQ(plain.At(0, 0), ColorToRGB(clBtnFace));
    EXPECT_EQ(plain.Count(clBtnShadow) > 0, true) << "disabled symbol colour";
    painter.DrawArrow(bordered.Canvas(), TRect{0, 0, 12, 12}, cxbsNormal, adLeft, true);
    EXPECT_EQ(bordered.At(0, 0), ColorToRGB(clRed)) << "the border of the style";
    // The face colour reaches (1, 1) although ButtonBorderSize gives 2 for this state: the fill is
    // not inset by that size.
    EXPECT_EQ(bordered.At(1, 1), ColorToRGB(clBtnFace));
}

TEST(LookAndFeelPainterArrows, DropDownTriangleAndCollapseChevrons) {
    // Width 12: w = 6 made odd, 7; h = 4; from (2, 2) to (8, 2) and down to (5, 5).
    EXPECT_EQ(TcxCustomLookAndFeelPainter::DropDownTrianglePoints(TRect{0, 0, 12, 8}),
              (TPointArray{TPoint{2, 2}, TPoint{8, 2}, TPoint{5, 5}}));
    // Half of 10 is 5, odd already; the height is (5 + 1) div 2 = 3, the left (10 - 5) div 2 = 2
    // and the top (9 - 3) div 2 = 3.
    EXPECT_EQ(TcxCustomLookAndFeelPainter::DropDownTrianglePoints(TRect{0, 0, 10, 9}),
              (TPointArray{TPoint{2, 3}, TPoint{6, 3}, TPoint{4, 5}}));
    TPainterSurface triangle(12, 8);
    TTestLookAndFeelPainter().DrawDropDownTriangle(triangle.Canvas(), TRect{0, 0, 12, 8}, clBlack);
    EXPECT_EQ(triangle.Map(), SolidTriangle(12, 8, TPoint{2, 2}, TPoint{8, 2}, TPoint{5, 5}));

    TPainterSurface collapse(13, 13);
    TTestLookAndFeelPainter().DrawCollapseArrow(collapse.Canvas(), TRect{0, 0, 13, 13}, clBlack, 1);
    // Two chevrons pointing left, three wide and five high, the second two pixels to the right of
    // the first. Together they are 5 x 5 and start at (13 - 5) div 2 = 4.
    EXPECT_EQ(collapse.Map(), PixelRows({".............", ".............", ".............", ".............",
                                         "......#.#....", ".....#.#.....", "....#.#......", ".....#.#.....",
                                         "......#.#....", ".............", ".............", ".............",
                                         "............."}));
}

// ---- Buttons

TEST(LookAndFeelPainterButtons, CaptionRowsOfShortAndTallButtons) {
    // The caption of a 17-row button is laid out in rows -1 to 16 less the last: 17 rows from one
    // above the top; a 20-row button keeps its rectangle.
    struct Case {
        Integer height;
        TRect textRect;
    };
    // The change lies between 17 and 18: the lower buttons shift their caption up by one row,
    // while the text rectangle keeps the button's height, as in -1 to 14 for 15.
    const Case cases[] = {{17, {0, -1, 60, 16}}, {20, {0, 0, 60, 20}}, {18, {0, 0, 60, 18}}, {15, {0, -1, 60, 14}}};
    TTestLookAndFeelPainter painter;
    for (const Case& c : cases) {
        TPainterSurface button(60, c.height + 2), expected(60, c.height + 2);
        painter.DrawButton(button.Canvas(), TRect{0, 0, 60, c.height}, u"Ok", cxbsNormal, false);
        // The expected picture is made with the same kind of text call, so the comparison does not
        // depend on the font's shapes and fails on layout or colour.
        expected.Canvas()->FillRect(TRect{0, 0, 60, c.height}, clBtnFace);
        expected.Canvas()->Font()->SetColor(clBtnText);
        expected.Canvas()->Brush()->SetStyle(bsClear);
        expected.Canvas()->DrawTexT(u"Ok", c.textRect, tfAlignHCenter | tfAlignVCenter | tfSingleLine | tfShowPrefix);
        EXPECT_EQ(button.Map(), expected.Map()) << c.height;
        EXPECT_EQ(button.Canvas()->Brush()->Style(), bsSolid) << "the brush is solid again";
    }
}

TEST(LookAndFeelPainterButtons, EmptyCaptionFillsAndTheBorderInsetsByItsState) {
    TShiftingPainter painter;
    TPainterSurface surface(30, 20);
    painter.DrawButton(surface.Canvas(), TRect{0, 0, 30, 20}, String(), cxbsDefault, true, clAqua);
    EXPECT_EQ(surface.At(0, 0), ColorToRGB(clRed));
    // The frame is one pixel wide and the fill starts at 3, so pixels 1 and 2 keep the surface's
    // white.
    EXPECT_EQ(surface.At(2, 2), ColorToRGB(clWhite)) << "inside the default state's border of 3";
    EXPECT_EQ(surface.At(3, 3), ColorToRGB(clAqua));
    // A border of 3 on both sides leaves (30 - 6) x (20 - 6) = 24 x 14 for the fill; a single
    // caption pixel in another colour would lower the count.
    EXPECT_EQ(surface.Count(clAqua), 24 * 14) << "no caption";
}

TEST(LookAndFeelPainterButtons, FocusRectangleIsInsetUnlessNothingWouldRemain) {
    TTestLookAndFeelPainter painter;
    // Four pixels go from each side. 8 - 8 = 0 leaves nothing, so the rectangle comes back whole;
    // 9 x 20 leaves 1 x 12. One side is enough to refuse the inset: 20 x 8 stays whole though its
    // width would allow it.
    EXPECT_EQ(painter.ButtonFocusRect(nullptr, TRect{0, 0, 8, 8}), (TRect{0, 0, 8, 8}));
    EXPECT_EQ(painter.ButtonFocusRect(nullptr, TRect{0, 0, 9, 20}), (TRect{4, 4, 5, 16}));
    EXPECT_EQ(painter.ButtonFocusRect(nullptr, TRect{10, 10, 30, 18}), (TRect{10, 10, 30, 18}));
}

TEST(LookAndFeelPainterButtons, CloseCrossTwoPixelsThickAndMovedWhenPressed) {
    TTestLookAndFeelPainter painter;
    const char* const rows[] = {"................", "................", "................", "....##....##....",
                                ".....##..##.....", "......####......", ".......##.......", "......####......",
                                ".....##..##.....", "....##....##....", "................", "................",
                                "................", "................"};
    // The pressed cross must equal a normal one in a rectangle moved by (1, 1), so both surfaces
    // for it are a pixel larger each way and nothing is cut off.
    TPainterSurface normal(16, 14), pressed(17, 15), shifted(17, 15);
    painter.DrawButtonCross(normal.Canvas(), TRect{0, 0, 16, 14}, clBlack, cxbsNormal);
    std::string expected;
    for (const char* row : rows) (expected += row) += '\n';
    EXPECT_EQ(normal.Map(), expected);
    painter.DrawButtonCross(pressed.Canvas(), TRect{0, 0, 16, 14}, clBlack, cxbsPressed);
    painter.DrawButtonCross(shifted.Canvas(), TRect{1, 1, 17, 15}, clBlack, cxbsNormal);
    EXPECT_EQ(pressed.Map(), shifted.Map());
}

// ---- Expand buttons

TEST(LookAndFeelPainterExpandButtons, PlusAndMinus) {
    TTestLookAndFeelPainter painter;
    TPainterSurface plus(9, 9), minus(9, 9);
    painter.DrawSmallExpandButton(plus.Canvas(), TRect{0, 0, 9, 9}, false, clBlack);
    // The frame is red here while the sign is looked up in clBtnText: the first colour argument
    // goes to the frame, not to the sign.
    painter.DrawSmallExpandButton(minus.Canvas(), TRect{0, 0, 9, 9}, true, clRed, clAqua);
    EXPECT_EQ(plus.Map(), PixelRows({"#########", "#.......#", "#...#...#", "#...#...#", "#.#####.#", "#...#...#",
                                     "#...#...#", "#.......#", "#########"}));
    EXPECT_EQ(minus.MapOf(clBtnText),
              PixelRows({".........", ".........", ".........", ".........", "..#####..", ".........", ".........",
                         ".........", "........."}));
    // 49 is the 7 x 7 area inside the frame, 5 the length of the bar.
    EXPECT_EQ(minus.Count(clAqua), 49 - 5) << "filled inside the frame";
}

TEST(LookAndFeelPainterExpandButtons, GroupChevronsPointUpWhenExpandedAndDownWhenCollapsed) {
    TTestLookAndFeelPainter painter;
    TPainterSurface expanded(15, 15), collapsed(15, 15);
    painter.DrawGroupExpandButton(expanded.Canvas(), TRect{0, 0, 15, 15}, true, cxbsNormal);
    painter.DrawGroupExpandButton(collapsed.Canvas(), TRect{0, 0, 15, 15}, false, cxbsNormal);
    // Two chevrons of four rows make 8 rows in all and start at (15 - 8) div 2 = 3.
    EXPECT_EQ(expanded.MapOf(clBtnText),
              PixelRows({"...............", "...............", "...............", ".......#.......",
                         "......###......", ".....##.##.....", "....##...##....", ".......#.......",
                         "......###......", ".....##.##.....", "....##...##....", "...............",
                         "...............", "...............", "..............."}));
    // The picture above turned upside down about row 7: rows 3 to 10 become rows 4 to 11.
    EXPECT_EQ(collapsed.MapOf(clBtnText),
              PixelRows({"...............", "...............", "...............", "...............",
                         "....##...##....", ".....##.##.....", "......###......", ".......#.......",
                         "....##...##....", ".....##.##.....", "......###......", ".......#.......",
                         "...............", "...............", "..............."}));
    EXPECT_EQ(expanded.Count(clBtnFace), 225 - expanded.Count(clBtnText)) << "the button fills the rest";
}

TEST(LookAndFeelPainterExpandButtons, RotatedExpandButtonTurnsTheChevrons) {
    TTestLookAndFeelPainter painter;
    TPainterSurface upright(15, 15), turned(15, 15), reference(15, 15);
    painter.DrawExpandButtonEx(upright.Canvas(), TRect{0, 0, 15, 15}, cxbsNormal, true, ra0);
    painter.DrawGroupExpandButton(reference.Canvas(), TRect{0, 0, 15, 15}, true, cxbsNormal);
    EXPECT_EQ(upright.MapOf(clBtnText), reference.MapOf(clBtnText));
    painter.DrawExpandButtonEx(turned.Canvas(), TRect{0, 0, 15, 15}, cxbsNormal, true, ra180);
    // Half a turn: the chevrons point down, mirrored about the centre.
    const std::string up = upright.MapOf(clBtnText), down = turned.MapOf(clBtnText);
    std::string mirrored;
    for (Integer y = 14; y >= 0; --y) {
        // A map row is 15 pixels and a line break, so row y starts at 16y, row 14 at 224. Taking
        // the rows from the last to the first and reversing each one makes the half turn.
        std::string row = up.substr(std::size_t(y) * 16, 15);
        std::reverse(row.begin(), row.end());
        (mirrored += row) += '\n';
    }
    EXPECT_EQ(down, mirrored);
}

// ---- Check boxes

TEST(LookAndFeelPainterChecks, CheckMarkRunsThroughTheThreeCorners) {
    TTestLookAndFeelPainter painter;
    // Three strokes, each one row lower than the last, give the mark its thickness.
    for (Integer i = 0; i < 3; ++i)
        EXPECT_EQ(TcxCustomLookAndFeelPainter::CheckMarkStroke(TRect{2, 2, 11, 11}, i),
                  (TPointArray{TPoint{3, 5 + i}, TPoint{5, 7 + i}, TPoint{10, 2 + i}}));
    TPainterSurface surface(13, 13, clYellow);
    painter.DrawCheck(surface.Canvas(), TRect{2, 2, 11, 11}, cxbsNormal, true, clBlack);
    // A stroke stops before its last point, so the first one ends at (9, 3) and not at (10, 2),
    // and row 2 stays empty. Where the strokes lie above each other the mark is three pixels high,
    // as in column 5, rows 7 to 9.
    EXPECT_EQ(surface.MapOf(clBlack),
              PixelRows({".............", ".............", ".............", ".........#...", "........##...",
                         "...#...###...", "...##.###....", "...#####.....", "....###......", ".....#.......",
                         ".............", ".............", "............."}));
    EXPECT_EQ(surface.Count(clWindow) + surface.Count(clBlack), 81) << "the box is filled in the window colour";
}

TEST(LookAndFeelPainterChecks, ClearBrushLeavesTheBackgroundAndStatesPickColours) {
    TTestLookAndFeelPainter painter;
    struct Case {
        TcxButtonState state;
        TcxCheckBoxState check;
        TColor fill, mark;
    };
    // In these cases the mark is grey when the button is disabled or the box is grayed. The fill
    // depends on both values: a grayed box has the face colour in the normal state and the window
    // colour when hot. clNone means that no mark colour is checked.
    const Case cases[] = {
        {cxbsNormal, cbsChecked, clWindow, clBtnText},
        {cxbsNormal, cbsGrayed, clBtnFace, clGrayText},
        {cxbsDisabled, cbsChecked, clBtnFace, clGrayText},
        {cxbsHot, cbsGrayed, clWindow, clGrayText},
        {cxbsPressed, cbsUnchecked, clBtnFace, clNone},
    };
    for (const Case& c : cases) {
        TPainterSurface surface(13, 13, clYellow);
        painter.DrawCheckButton(surface.Canvas(), TRect{0, 0, 13, 13}, c.state, c.check);
        EXPECT_EQ(surface.At(0, 0), ColorToRGB(clYellow)) << "the base draws no border";
        EXPECT_EQ(surface.At(2, 2), ColorToRGB(c.fill)) << c.state << " " << c.check;
        if (c.mark != clNone) {
            EXPECT_EQ(surface.At(5, 7), ColorToRGB(c.mark)) << c.state << " " << c.check;
        }
    }
    TPainterSurface transparent(13, 13, clYellow);
    // DrawCheck fills its box unless the brush is clear when it is called, so the style has to be
    // set first.
    transparent.Canvas()->Brush()->SetStyle(bsClear);
    painter.DrawCheck(transparent.Canvas(), TRect{2, 2, 11, 11}, cxbsNormal, cbsChecked, clBlack);
    EXPECT_EQ(transparent.Count(clYellow), 169 - transparent.Count(clBlack)) << "only the mark is drawn";
    // The sum above would also hold if nothing were drawn.
    EXPECT_GT(transparent.Count(clBlack), 0);
}

// ---- Label lines, separators and bevels

TEST(LookAndFeelPainterLines, LabelLinesAndSeparators) {
    TTestLookAndFeelPainter painter;
    TPainterSurface horizontal(6, 4, clYellow), vertical(4, 6, clYellow);
    // clDefault stands for clBtnShadow on the first line and clBtnHighlight on the second; the
    // rectangle is two rows high, one for each.
    painter.DrawLabelLine(horizontal.Canvas(), TRect{0, 1, 6, 3}, clDefault, clDefault, false);
    EXPECT_EQ(horizontal.MapOf(clBtnShadow), PixelRows({"......", "######", "......", "......"}));
    EXPECT_EQ(horizontal.MapOf(clBtnHighlight), PixelRows({"......", "......", "######", "......"}));
    painter.DrawLabelLine(vertical.Canvas(), TRect{1, 0, 3, 6}, clRed, clDefault, true);
    EXPECT_EQ(vertical.MapOf(clRed), PixelRows({".#..", ".#..", ".#..", ".#..", ".#..", ".#.."}));

    struct TTwoPixelSeparator : TTestLookAndFeelPainter {
        Integer SeparatorSize() override { return 2; }
    };
    TTwoPixelSeparator separating;
    TPainterSurface separator(8, 6, clYellow);
    // The band of 2 is centred in 6 rows at (6 - 2) div 2 = 2. The dark line stops one pixel
    // before the right end and the light one starts one pixel in from the left.
    separating.DrawSeparator(separator.Canvas(), TRect{0, 0, 8, 6}, false);
    EXPECT_EQ(separator.MapOf(clBtnShadow), PixelRows({"........", "........", "#######.", "........", "........",
                                                       "........"}));
    EXPECT_EQ(separator.MapOf(clBtnHighlight), PixelRows({"........", "........", "........", ".#######",
                                                          "........", "........"}));
}

TEST(LookAndFeelPainterLines, BevelShapesAndTheRaisedStyleExchangesColours) {
    TTestLookAndFeelPainter painter;
    struct Case {
        TdxBevelShape shape;
        TdxBevelStyle style;
        const char* shadow;
        const char* highlight;
    };
    // 6 x 6 maps, rows joined.
    const Case cases[] = {
        // Right and bottom are drawn last and take the corners they share with top and left.
        {dxbsBox, dxbsLowered, "#####.|#.....|#.....|#.....|#.....|......", ".....#|.....#|.....#|.....#|.....#|######"},
        {dxbsBox, dxbsRaised, ".....#|.....#|.....#|.....#|.....#|######", "#####.|#.....|#.....|#.....|#.....|......"},
        // Etched: the light frame one pixel down and right, under the dark one.
        {dxbsFrame, dxbsLowered, "#####.|#...#.|#...#.|#...#.|#####.|......",
         "......|.###.#|.#...#|.#...#|.....#|.#####"},
        {dxbsLineTop, dxbsLowered, "######|......|......|......|......|......",
         "......|######|......|......|......|......"},
        {dxbsLineRight, dxbsLowered, "....#.|....#.|....#.|....#.|....#.|....#.",
         ".....#|.....#|.....#|.....#|.....#|.....#"},
        {dxbsLineCenteredHorz, dxbsRaised, "...#..|...#..|...#..|...#..|...#..|...#..",
         "..#...|..#...|..#...|..#...|..#...|..#..."},
        {dxbsLineCenteredVert, dxbsLowered, "......|......|######|......|......|......",
         "......|......|......|######|......|......"},
        {dxbsNone, dxbsLowered, "......|......|......|......|......|......", "......|......|......|......|......|......"},
    };
    // dxbsLineCenteredHorz is an upright pair of lines centred across the width, at columns 2 and
    // 3; dxbsLineCenteredVert is a level pair at rows 2 and 3. The dxbsFrame case shows the order
    // of drawing: the light frame is missing at (4, 1), where the dark one crosses it.
    for (const Case& c : cases) {
        TPainterSurface surface(6, 6, clYellow);
        painter.DrawBevelShape(surface.Canvas(), TRect{0, 0, 6, 6}, c.shape, c.style);
        EXPECT_EQ(surface.MapOf(clBtnShadow), JoinedRows(c.shadow)) << c.shape << " " << c.style;
        EXPECT_EQ(surface.MapOf(clBtnHighlight), JoinedRows(c.highlight)) << c.shape << " " << c.style;
    }
}

TEST(LookAndFeelPainterLines, BevelWithoutASecondColourIsOneFrameOrOneBand) {
    TTestLookAndFeelPainter painter;
    TPainterSurface frame(5, 5, clYellow), line(5, 5, clYellow);
    // With clNone the frame takes the whole 5 x 5, while the two-coloured frame in the 6 x 6 case
    // above gives up one pixel each way for its light copy.
    painter.DrawBevelFrame(frame.Canvas(), TRect{0, 0, 5, 5}, clRed, clNone, false);
    EXPECT_EQ(frame.MapOf(clRed), PixelRows({"#####", "#...#", "#...#", "#...#", "#####"}));
    painter.DrawBevelLine(line.Canvas(), TRect{0, 1, 5, 3}, clRed, clNone, false);
    EXPECT_EQ(line.MapOf(clRed), PixelRows({".....", "#####", "#####", ".....", "....."}));
}

// ---- Pin

TEST(LookAndFeelPainterPin, UprightWhenPinnedAndLyingPointingLeftOtherwise) {
    // Both pictures are 11 x 11 in a box of 12. Upright, head and needle overlap in the plate's
    // row 5, so 6 + 6 - 1 gives the 11 rows, and the spare column and row are at the right and
    // bottom.
    TPainterSurface pinned(12, 12), lying(12, 12);
    TcxCustomLookAndFeelPainter::DrawPin(pinned.Canvas(), TRect{0, 0, 12, 12}, clBlack, true);
    TcxCustomLookAndFeelPainter::DrawPin(lying.Canvas(), TRect{0, 0, 12, 12}, clBlack, false);
    // Head 7 x 6 framed with its far half filled, plate 11 x 1, needle 3 x 6.
    EXPECT_EQ(pinned.Map(), PixelRows({"..#######...", "..#..####...", "..#..####...", "..#..####...",
                                       "..#..####...", "###########.", "....###.....", "....###.....",
                                       "....###.....", "....###.....", "....###.....", "............"}));
    // The upright pin turned a quarter clockwise: pixel (x, y) goes to (11 - y, x), so the
    // needle's end (5, 10) lands at (1, 5), the filled right half of the head comes to lie below,
    // and the spare column moves to the left.
    EXPECT_EQ(lying.Map(), PixelRows({"......#.....", "......#.....", "......######", "......#....#",
                                      ".######....#", ".###########", ".###########", "......######",
                                      "......######", "......#.....", "......#.....", "............"}));
}
