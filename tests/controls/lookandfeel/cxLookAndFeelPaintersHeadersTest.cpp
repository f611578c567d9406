// Content, headers, sorting marks, footers, row indicators, filter elements, layout-view records
// and the month header of the base painter.
#include "PainterTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A style with one-pixel header borders that leaves out the left border beside a left neighbour.
struct TBorderedHeaders : TTestLookAndFeelPainter {
    // With a size of 1, each border a test counts moves an edge, or adds to a width or height, by
    // exactly one pixel.
    Integer HeaderBorderSize() override { return 1; }
    // Leaving out bLeft beside a left neighbour opens a gap between the borders a caller asks for
    // and those the style draws. HeaderBounds makes up for that gap, so the bounds test depends on
    // this rule. The other three sides stay whatever the neighbours are.
    TcxBorders HeaderBorders(TcxNeighbors ANeighbors) override {
        TcxBorders borders = cxBordersAll;
        if (ANeighbors.Contains(nLeft)) borders.Exclude(bLeft);
        return borders;
    }
};

// The overrides return plain fields, so a test can change a mark's size between two draws of the
// same painter and the drawing code picks it up through the virtual calls.
struct TMarkSizes : TTestLookAndFeelPainter {
    TPoint mark{8, 7}, summary{8, 8};
    TPoint SortingMarkSize() override { return mark; }
    TPoint SummarySortingMarkSize() override { return summary; }
};

}  // namespace

// ---- Content

TEST(LookAndFeelPainterContent, BackgroundEventDecidesWhetherTheColourFills) {
    TTestLookAndFeelPainter painter;
    struct Case {
        bool eventAssigned, answer;
        TColor expected;
    };
    // The surface starts yellow and the handler paints nothing itself. With no handler, or one
    // that answers false, DrawContent must fill with clAqua; when the handler answers true the
    // fill is skipped and the yellow stays.
    const Case cases[] = {{false, false, clAqua}, {true, false, clAqua}, {true, true, clYellow}};
    for (const Case& c : cases) {
        TPainterSurface surface(20, 10, clYellow);
        Integer calls = 0;
        // Left empty in the first case, so the same DrawContent call also covers an unassigned
        // event.
        TcxDrawBackgroundEvent event;
        if (c.eventAssigned)
            event = [&](TcxCanvas*, const TRect& R) {
                ++calls;
                EXPECT_EQ(R, (TRect{0, 0, 20, 10}));
                return c.answer;
            };
        // The empty text keeps glyph pixels out of the picture, so the sample at (5, 5) can show
        // only the fill or the untouched start colour.
        painter.DrawContent(surface.Canvas(), TRect{0, 0, 20, 10}, TRect{0, 0, 20, 10}, cxbsNormal, taLeftJustify,
                            vaTop, false, false, String(), nullptr, clBlack, clAqua, event, false);
        EXPECT_EQ(surface.At(5, 5), ColorToRGB(c.expected)) << c.eventAssigned << c.answer;
        EXPECT_EQ(calls, c.eventAssigned ? 1 : 0);
    }
}

TEST(LookAndFeelPainterContent, EmptyTextLeavesFontAndBrushStyleAlone) {
    TTestLookAndFeelPainter painter;
    TPainterSurface surface(20, 10);
    TFont font;
    font.SetColor(clRed);
    // Green differs from both the font's own red and the blue text colour, so a font assigned or
    // recoloured by the empty-text call would show up in the check below.
    surface.Canvas()->Font()->SetColor(clGreen);
    painter.DrawContent(surface.Canvas(), TRect{0, 0, 20, 10}, TRect{0, 0, 20, 10}, cxbsNormal, taLeftJustify, vaTop,
                        false, false, String(), &font, clBlue, clAqua, nullptr, false);
    EXPECT_EQ(surface.Canvas()->Font()->Color(), clGreen);
    EXPECT_EQ(surface.Canvas()->Brush()->Style(), bsSolid);
    // Same canvas and arguments apart from the text, so whatever changes from here on comes from
    // the text branch.
    painter.DrawContent(surface.Canvas(), TRect{0, 0, 20, 10}, TRect{0, 0, 20, 10}, cxbsNormal, taLeftJustify, vaTop,
                        false, false, u"W", &font, clBlue, clAqua, nullptr, false);
    EXPECT_EQ(surface.Canvas()->Font()->Color(), clBlue) << "text takes the font and the text colour";
    // The font colour alone would not prove that anything was drawn; at least one blue pixel does.
    EXPECT_GT(surface.Count(clBlue), 0);
    EXPECT_EQ(surface.Canvas()->Brush()->Style(), bsSolid) << "solid again after the text";
}

// ---- Headers

TEST(LookAndFeelPainterHeaders, WidthCountsEachBorderDrawn) {
    TBorderedHeaders painter;
    TPainterSurface surface(10, 10);
    // Measured on the same canvas that HeaderWidth receives, so the expected widths hold for
    // whatever font that canvas has.
    const Integer text = surface.Canvas()->TextWidth(u"Column");
    struct Case {
        TcxBorders borders;
        Integer extra;
    };
    // Four pixels are added even without borders, then one for each vertical border asked for: 4 +
    // 0, 4 + 1 on either side, and 4 + 1 + 1 with both.
    const Case cases[] = {
        {TcxBorders{}, 4}, {TcxBorders{bLeft}, 5}, {TcxBorders{bRight}, 5}, {TcxBorders{bLeft, bRight}, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(painter.HeaderWidth(surface.Canvas(), c.borders, u"Column", nullptr), text + c.extra) << c.extra;
}

TEST(LookAndFeelPainterHeaders, BoundsGrowWhereTheStyleLeavesABorderToTheNeighbour) {
    TBorderedHeaders painter;
    const TRect bounds{10, 10, 50, 30};
    // The caller asks for all borders but HeaderBorders drops bLeft beside a left neighbour, so
    // the left edge moves out by one border, from 10 to 9, onto the neighbour's column. The other
    // edges stay.
    EXPECT_EQ(painter.HeaderBounds(bounds, TcxNeighbors{nLeft}, cxBordersAll), (TRect{9, 10, 50, 30}));
    // A left neighbour alone is not enough: the left border was not asked for, so nothing was
    // withheld and the bounds stay.
    EXPECT_EQ(painter.HeaderBounds(bounds, TcxNeighbors{nLeft}, TcxBorders{bTop}), bounds);
    // Without neighbours the style keeps all four borders, so there is nothing to make up for.
    EXPECT_EQ(painter.HeaderBounds(bounds, TcxNeighbors{}, cxBordersAll), bounds);
    // Only the sides named in the set shrink: left goes from 10 to 11 and bottom from 30 to 29,
    // while top and right keep their values.
    EXPECT_EQ(painter.HeaderContentBounds(bounds, TcxBorders{bLeft, bBottom}), (TRect{11, 10, 50, 29}));
    // A text height of 13 gains one pixel each for the top and bottom borders and four more, which
    // gives 19.
    EXPECT_EQ(painter.HeaderHeight(13), 13 + 2 + 4);
    // The section's content is inset by one pixel on all four sides, whatever the neighbours,
    // since this call takes none.
    EXPECT_EQ(painter.HeaderControlSectionContentBounds(bounds, cxbsNormal), (TRect{11, 11, 49, 29}));
    // A pressed section shifts its text area by one pixel right and down. Both corners move
    // together, so the size stays 40 by 20; the hot state below leaves the area where it was.
    EXPECT_EQ(painter.HeaderControlSectionTextAreaBounds(bounds, cxbsPressed), (TRect{11, 11, 51, 31}));
    EXPECT_EQ(painter.HeaderControlSectionTextAreaBounds(bounds, cxbsHot), bounds);
}

TEST(LookAndFeelPainterHeaders, HeaderDrawsItsContentInsideTheBorders) {
    TBorderedHeaders painter;
    TPainterSurface surface(20, 10, clYellow);
    // Only the left and top borders are asked for, so the content rectangle becomes (1, 1, 20,
    // 10). Column 0 is left for a border, while the fill runs to the last pixel on the right and
    // bottom.
    painter.DrawHeaderEx(surface.Canvas(), TRect{0, 0, 20, 10}, TRect{0, 0, 20, 10}, TcxNeighbors{},
                         TcxBorders{bLeft, bTop}, cxbsNormal, taLeftJustify, vaTop, false, false, String(), nullptr,
                         clBlack, clAqua);
    EXPECT_EQ(surface.At(0, 5), ColorToRGB(clYellow)) << "the base draws no border";
    EXPECT_EQ(surface.At(1, 1), ColorToRGB(clAqua));
    EXPECT_EQ(surface.At(19, 9), ColorToRGB(clAqua)) << "no border asked on the right and bottom";
}

// Both surfaces get the same text, bounds and red text colour and differ only in state. Embossing
// is recognised by its two colours, clBtnShadow and clBtnHighlight, which take the place of the
// requested red.
TEST(LookAndFeelPainterHeaders, DisabledSectionTextIsEmbossed) {
    TTestLookAndFeelPainter painter;
    TPainterSurface disabled(40, 20, clYellow), normal(40, 20, clYellow);
    painter.DrawHeaderControlSection(disabled.Canvas(), TRect{0, 0, 40, 20}, TRect{2, 2, 38, 18}, TcxNeighbors{},
                                     cxBordersAll, cxbsDisabled, taLeftJustify, vaTop, false, false, u"Ab", nullptr,
                                     clRed, clAqua);
    // The fill starts at (1, 1), so the corner pixel still shows the yellow start colour.
    EXPECT_EQ(disabled.At(0, 0), ColorToRGB(clYellow)) << "inside the one-pixel section border";
    EXPECT_EQ(disabled.At(1, 1), ColorToRGB(clAqua));
    EXPECT_GT(disabled.Count(clBtnShadow), 0);
    EXPECT_GT(disabled.Count(clBtnHighlight), 0);
    EXPECT_EQ(disabled.Count(clRed), 0);
    // The hot state serves as the enabled counterpart: the text appears in the requested red and
    // no highlight pixel is left, so the embossing belongs to the disabled state.
    painter.DrawHeaderControlSection(normal.Canvas(), TRect{0, 0, 40, 20}, TRect{2, 2, 38, 18}, TcxNeighbors{},
                                     cxBordersAll, cxbsHot, taLeftJustify, vaTop, false, false, u"Ab", nullptr, clRed,
                                     clAqua);
    EXPECT_GT(normal.Count(clRed), 0);
    EXPECT_EQ(normal.Count(clBtnHighlight), 0);
}

TEST(LookAndFeelPainterHeaders, SeparatorPressedAndMonthHeader) {
    TTestLookAndFeelPainter painter;
    TPainterSurface separator(10, 3, clYellow);
    TcxViewParams params;
    params.Color = clRed;
    // An indent of 2 at both ends of a 10-pixel line leaves columns 2 to 7 for the blue separator.
    // The indents, columns 0, 1, 8 and 9, take the colour from the view params.
    painter.DrawHeaderSeparator(separator.Canvas(), TRect{0, 0, 10, 3}, 2, clBlue, params);
    EXPECT_EQ(separator.MapOf(clRed), PixelRows({"##......##", "##......##", "##......##"}));
    EXPECT_EQ(separator.MapOf(clBlue), PixelRows({"..######..", "..######..", "..######.."}));

    TPainterSurface pressed(4, 4, clWhite);
    // Right and bottom edges are exclusive, so the rectangle from (1, 1) to (3, 3) covers a 2 by 2
    // block and leaves a one-pixel white ring around it.
    painter.DrawHeaderPressed(pressed.Canvas(), TRect{1, 1, 3, 3});
    EXPECT_EQ(pressed.MapOf(clBlack), PixelRows({"....", ".##.", ".##.", "...."}));

    TPainterSurface month(60, 12, clYellow);
    TcxViewParams monthParams;
    monthParams.Color = clAqua;
    monthParams.TextColor = clBlack;
    // The text is empty and only adLeft is asked for, so any pixel in the arrow colour has to come
    // from the left arrow.
    painter.DrawMonthHeader(month.Canvas(), TRect{0, 0, 60, 12}, String(), TcxNeighbors{}, monthParams,
                            TcxArrowDirections{adLeft}, 0);
    TcxArrowPoints left;
    // The left arrow sits in a square as wide as the header is high, here 12 by 12. Computing its
    // points the same way gives a pixel that must carry the arrow colour, with no coordinates
    // written out by hand.
    TcxCustomLookAndFeelPainter::CalculateArrowPoints(TRect{0, 0, 12, 12}, left, adLeft, true);
    EXPECT_EQ(month.At(left[1].X, left[1].Y), ColorToRGB(clWindowText));
    // Column 59 is the last of the 60, so 59 - X mirrors the sampled point to where a right arrow
    // would be. That pixel must still be the background.
    EXPECT_EQ(month.Count(clWindowText) > 0 && month.At(59 - left[1].X, left[1].Y) == ColorToRGB(clAqua), true)
        << "no right arrow asked";
}

// ---- Sorting marks

TEST(LookAndFeelPainterSortingMarks, EvenAndOddWidthsBothDirections) {
    TMarkSizes painter;
    struct Case {
        TPoint size;
        bool ascending;
        const char* light;
        const char* shadow;
    };
    // The maps are 12 rows of 12 joined by bars. The 8 by 7 mark fills columns 2 to 9 and rows 2
    // to 8, so the spare row falls below it; the 7 by 8 mark fills columns 3 to 9, so its spare
    // column falls to the left. An even width has two apex pixels side by side, shadow at column 5
    // and light at 6, while an odd width has one shadow apex at column 6 and its light edge starts
    // two rows lower.
    const Case cases[] = {
        {{8, 7}, true, "............|............|......#.....|.......#....|.......#....|........#...|........#...|"
                       ".........#..|...#######..|............|............|............",
         "............|............|.....#......|.....#......|....#.......|....#.......|...#........|"
         "...#........|..#.........|............|............|............"},
        {{7, 8}, true, "............|............|............|............|.......#....|.......#....|........#...|"
                       "........#...|.........#..|....######..|............|............",
         "............|............|......#.....|......#.....|.....#......|.....#......|....#.......|"
         "....#.......|...#........|...#........|............|............"},
        {{8, 7}, false, "............|............|............|.........#..|........#...|........#...|.......#....|"
                        ".......#....|......#.....|............|............|............",
         "............|............|..########..|...#........|...#........|....#.......|....#.......|"
         ".....#......|.....#......|............|............|............"},
    };
    for (const Case& c : cases) {
        // Must be set before the draw, because the shape reads its size from SortingMarkSize,
        // which returns this field.
        painter.mark = c.size;
        TPainterSurface surface(12, 12, clYellow);
        painter.DrawSortingMarkShape(surface.Canvas(), TRect{0, 0, 12, 12}, c.ascending, clBtnHighlight, clBtnShadow);
        // Each map marks one colour only, so a pixel drawn in the wrong one of the two colours
        // fails both comparisons. Ascending marks carry the light colour on the right and bottom
        // edges; the descending mark has the shadow along its top and left.
        EXPECT_EQ(surface.MapOf(clBtnHighlight), JoinedRows(c.light)) << c.size.X << " " << c.ascending;
        EXPECT_EQ(surface.MapOf(clBtnShadow), JoinedRows(c.shadow)) << c.size.X << " " << c.ascending;
    }
}

TEST(LookAndFeelPainterSortingMarks, SummaryMarkHasABarOverTheTriangle) {
    TMarkSizes painter;
    // The odd width gives a single apex pixel. The bar and the triangle's base both span columns 3
    // to 9, which is 7 pixels.
    painter.summary = TPoint{7, 9};
    TPainterSurface up(12, 12, clYellow), down(12, 12, clYellow), oneColour(12, 12, clYellow);
    // The bar takes rows 0 and 1, shadow above light, rows 2 and 3 stay empty, and the triangle
    // fills rows 4 to 10.
    painter.DrawSummarySortingMarkShape(up.Canvas(), TRect{0, 0, 12, 12}, true, clBtnHighlight, clBtnShadow);
    EXPECT_EQ(up.MapOf(clBtnShadow), JoinedRows("...#######..|............|............|............|......#.....|"
                                                ".....##.....|.....#......|....##......|....#.......|...##.......|"
                                                "...#........|............"));
    EXPECT_EQ(up.MapOf(clBtnHighlight), JoinedRows("............|...#######..|............|............|............|"
                                                   ".......#....|.......#....|........#...|........#...|.........#..|"
                                                   "....######..|............"));
    // The bar keeps its place when the direction turns; only the triangle flips, with its full
    // edge now in row 4 and its apex in row 10.
    painter.DrawSummarySortingMarkShape(down.Canvas(), TRect{0, 0, 12, 12}, false, clBtnHighlight, clBtnShadow);
    EXPECT_EQ(down.MapOf(clBtnShadow), JoinedRows("...#######..|............|............|............|...#######..|"
                                                  "...##.......|....#.......|....##......|.....#......|.....##.....|"
                                                  "......#.....|............"));
    painter.DrawSummarySortingMarkShape(oneColour.Canvas(), TRect{0, 0, 12, 12}, true, clRed, clRed);
    // A row takes 12 characters plus one separator, so offset 13 is the start of row 1, where the
    // light half of the bar would otherwise be.
    EXPECT_EQ(oneColour.MapOf(clRed).substr(13, 12), "............") << "one bar row when the colours agree";
}

// ---- Footers

TEST(LookAndFeelPainterFooters, PanelRestoresTheClipRegionWhenDrawingFails) {
    // The border is drawn after the content has been filled, so throwing here interrupts
    // DrawFooterPanel while its clip region is still in force.
    struct TFailingFooter : TTestLookAndFeelPainter {
        void DrawFooterBorderEx(TcxCanvas*, const TRect&, TcxBorders) override {
            throw std::runtime_error("border failed");
        }
    };
    TFailingFooter painter;
    TPainterSurface surface(20, 20, clYellow);
    TcxViewParams params;
    params.Color = clAqua;
    EXPECT_THROW(painter.DrawFooterPanel(surface.Canvas(), TRect{5, 5, 15, 15}, params, cxBordersAll),
                 std::runtime_error);
    // The panel from (5, 5) to (15, 15) has 10 * 10 = 100 pixels, all filled before the border
    // step threw.
    EXPECT_EQ(surface.Count(clAqua), 100) << "content drawn within the panel only";
    // Filling the whole surface shows the clip state: had the panel's region stayed selected, only
    // its 100 pixels would turn red instead of all 400.
    surface.Canvas()->FillRect(TRect{0, 0, 20, 20}, clRed);
    EXPECT_EQ(surface.Count(clRed), 400) << "the canvas draws everywhere again";
}

TEST(LookAndFeelPainterFooters, PanelSeparatorCellsAndBounds) {
    TTestLookAndFeelPainter painter;
    TPainterSurface surface(10, 6, clYellow);
    TcxViewParams params;
    params.Color = clAqua;
    painter.DrawFooterPanel(surface.Canvas(), TRect{0, 0, 10, 6}, params, cxBordersAll);
    // All borders are requested, yet the base panel draws just a one-pixel line along the top.
    // That leaves 60 - 10 = 50 pixels for the background.
    EXPECT_EQ(surface.MapOf(clBtnShadow), PixelRows({"##########", "..........", "..........", "..........",
                                                     "..........", ".........."}));
    EXPECT_EQ(surface.Count(clAqua), 50);

    TPainterSurface cell(30, 20, clYellow);
    Integer eventCalls = 0;
    // The handler answers false, so the cell still fills itself: 30 * 20 = 600 pixels of clAqua,
    // with no border taken off.
    painter.DrawFooterCell(cell.Canvas(), TRect{0, 0, 30, 20}, taLeftJustify, vaTop, false, String(), nullptr, clBlack,
                           clAqua, [&](TcxCanvas*, const TRect& R) {
                               ++eventCalls;
                               EXPECT_EQ(R, (TRect{0, 0, 30, 20})) << "content bounds of a base footer cell";
                               return false;
                           });
    EXPECT_EQ(eventCalls, 1);
    EXPECT_EQ(cell.Count(clAqua), 600);
}

// ---- Row indicator

TEST(LookAndFeelPainterIndicators, ImagesByKindCentredAndTheFilterIsTheSixth) {
    TTestLookAndFeelPainter painter;
    TImageList* images = cxIndicatorImages();
    // A fatal check, because the loop below dereferences the list.
    ASSERT_NE(images, nullptr);
    for (TcxIndicatorKind kind : {ikArrow, ikInsert, ikFilter}) {
        TPainterSurface drawn(20, 20), expected(20, 20);
        painter.DrawIndicatorImage(drawn.Canvas(), TRect{0, 0, 20, 20}, kind);
        // The expected picture is drawn straight from the image list, centred by integer division.
        // Image numbers start at 0 while the first kind with an image is 1, hence the kind minus
        // one.
        images->Draw(expected.bitmap.Canvas(), (20 - images->Width()) / 2, (20 - images->Height()) / 2,
                     Integer(kind) - 1);
        EXPECT_EQ(drawn.Map(), expected.Map()) << kind;
        // Two blank surfaces would also compare equal, so this makes sure an image was really
        // drawn.
        EXPECT_GT(drawn.Count(clBlack), 0) << kind;
    }
    TPainterSurface none(20, 20);
    painter.DrawIndicatorImage(none.Canvas(), TRect{0, 0, 20, 20}, ikNone);
    // The surface starts white, and 20 * 20 = 400 white pixels means that ikNone draws nothing at
    // all.
    EXPECT_EQ(none.Count(clWhite), 400);
}

TEST(LookAndFeelPainterIndicators, ItemFillsThenDrawsItsImage) {
    TTestLookAndFeelPainter painter;
    TPainterSurface surface(20, 20, clYellow);
    // The fill must come before the image or it would cover it. No yellow left shows that the fill
    // reaches the whole item; black pixels show that the image survived.
    painter.DrawIndicatorItem(surface.Canvas(), TRect{0, 0, 20, 20}, ikArrow, clAqua);
    EXPECT_EQ(surface.At(0, 0), ColorToRGB(clAqua));
    EXPECT_GT(surface.Count(clBlack), 0);
    EXPECT_EQ(surface.Count(clYellow), 0);
}

TEST(LookAndFeelPainterIndicators, CustomizationMarkIsABulletedList) {
    TTestLookAndFeelPainter painter;
    TPainterSurface surface(14, 13);
    // Five lines, six pixels wide, stand in every second row from 2 to 10. A one-pixel bullet in
    // column 3 marks the first, third and fifth of them.
    painter.DrawIndicatorCustomizationMark(surface.Canvas(), TRect{0, 0, 14, 13}, clBlack);
    EXPECT_EQ(surface.Map(), PixelRows({"..............", "..............", "...#.######...", "..............",
                                        ".....######...", "..............", "...#.######...", "..............",
                                        ".....######...", "..............", "...#.######...", "..............",
                                        ".............."}));
}

// ---- Filter elements

TEST(LookAndFeelPainterFilter, FunnelAndItsColours) {
    TTestLookAndFeelPainter painter;
    TPainterSurface surface(10, 10);
    // Drawn inactive while the table below has the active pressed case; both give 0x303030, so the
    // pressed colour does not depend on the active flag.
    painter.DrawFilterGlyph(surface.Canvas(), TRect{0, 0, 10, 10}, fstsPressed, false);
    EXPECT_EQ(surface.MapOf(TColor(0x303030)),
              PixelRows({"..........", "..........", "..######..", "..#....#..", "..##..##..", "...####...",
                         "....##....", "....##....", "..........", ".........."}));
    struct Case {
        TcxFilterSmartTagState state;
        bool active;
        TColor expected;
    };
    // The active flag matters only in the normal and parent-hot states, which share their two
    // colours. Hot gives the same colour either way.
    const Case cases[] = {
        {fstsNormal, true, TColor(0xFF2600)},    {fstsNormal, false, TColor(0x909090)},
        {fstsHot, true, TColor(0x848484)},       {fstsHot, false, TColor(0x848484)},
        {fstsPressed, true, TColor(0x303030)},   {fstsParentHot, true, TColor(0xFF2600)},
        {fstsParentHot, false, TColor(0x909090)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(painter.FilterGlyphColor(c.state, c.active), c.expected) << c.state << " " << c.active;
        TPainterSurface tag(10, 10, clYellow);
        painter.DrawFilterSmartTag(tag.Canvas(), TRect{0, 0, 10, 10}, c.state, c.active);
        EXPECT_EQ(tag.At(0, 0), ColorToRGB(c.expected)) << "the outline, in a plain colour";
        // Column 4 of row 7 is the lowest row of the funnel in the map above, so this pixel
        // belongs to the glyph and not to the outline.
        EXPECT_EQ(tag.At(4, 7), ColorToRGB(c.expected)) << "the funnel's stem";
        EXPECT_EQ(tag.At(1, 1), ColorToRGB(clYellow)) << "a clear brush";
    }
}

TEST(LookAndFeelPainterFilter, CloseButtonIsASmallButtonWithTheCross) {
    TTestLookAndFeelPainter painter;
    // The cross surface starts in clBtnFace because DrawButtonCross does not supply the button's
    // face, while the close button has to paint that face over its own white start.
    TPainterSurface button(16, 14), cross(16, 14, clBtnFace);
    painter.DrawFilterCloseButton(button.Canvas(), TRect{0, 0, 16, 14}, cxbsNormal);
    painter.DrawButtonCross(cross.Canvas(), TRect{0, 0, 16, 14}, clBtnText, cxbsNormal);
    EXPECT_EQ(button.Map(clBtnFace), cross.Map(clBtnFace));
    TPainterSurface disabled(16, 14);
    painter.DrawSmallCloseButton(disabled.Canvas(), TRect{0, 0, 16, 14}, cxbsDisabled);
    // The disabled cross has as many pixels as the normal one, only in clBtnShadow instead of
    // clBtnText.
    EXPECT_EQ(disabled.Count(clBtnShadow), cross.Count(clBtnText));
}

// ---- Layout-view records

TEST(LookAndFeelPainterLayoutView, ItemAndRecordColoursByState) {
    TTestLookAndFeelPainter painter;
    struct Case {
        TcxButtonState state;
        TColor frame, fill;
    };
    // Only the hot item has a frame that differs from its fill; in the other states both come out
    // in one colour.
    const Case cases[] = {
        {cxbsHot, clBtnShadow, clGradientInactiveCaption},
        {cxbsPressed, clHighlight, clHighlight},
        {cxbsDisabled, clInactiveCaption, clInactiveCaption},
        {cxbsNormal, clBtnFace, clBtnFace},
    };
    for (const Case& c : cases) {
        TPainterSurface surface(10, 10, clYellow);
        painter.LayoutViewDrawItem(surface.Canvas(), TRect{0, 0, 10, 10}, c.state);
        EXPECT_EQ(surface.At(0, 0), ColorToRGB(c.frame)) << c.state;
        EXPECT_EQ(surface.At(5, 5), ColorToRGB(c.fill)) << c.state;
    }
    TPainterSurface record(10, 10, clYellow);
    // Only left and top borders are asked for, so the left edge takes the border colour while the
    // right edge shows the record's fill.
    painter.LayoutViewDrawRecordContent(record.Canvas(), TRect{0, 0, 10, 10}, cxgpTop, cxbsHot,
                                        TcxBorders{bLeft, bTop});
    EXPECT_EQ(record.At(0, 5), ColorToRGB(clHighlight)) << "the hot border in the selection colour";
    EXPECT_EQ(record.At(9, 5), ColorToRGB(clBtnFace)) << "no right border asked";
    TPainterSurface caption(10, 10, clYellow);
    // A disabled caption is framed in clBtnShadow around a clInactiveCaption fill, unlike a
    // disabled item, whose frame matches the fill.
    painter.LayoutViewDrawRecordCaption(caption.Canvas(), TRect{0, 0, 10, 10}, TRect{}, cxgpTop, cxbsDisabled);
    EXPECT_EQ(caption.At(9, 9), ColorToRGB(clBtnShadow));
    EXPECT_EQ(caption.At(5, 5), ColorToRGB(clInactiveCaption));
    EXPECT_EQ(painter.LayoutViewGetPadding(leItem), cxEmptyRect);
}
