// Progress-bar text, the clock, zoom and back buttons, navigators, the scheduler's buttons,
// groups and milestones, print preview, the message box, the breadcrumb edit, the drop-down list
// box, alert windows and galleries of the base painter.
#include "PainterTestSupport.h"

#include "controls/core/cxColorSpaces.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Buttons that show their state in their face colour.
struct TStateColouredButtons : TTestLookAndFeelPainter {
    // The array is indexed by the enum value, so its order must follow TcxButtonState. The tests
    // below rely on index 1 for normal (clAqua), 2 for hot (clLime) and 3 for pressed (clFuchsia).
    // A state added to the enum needs a colour here, or the index would run past the end.
    TColor ButtonColor(TcxButtonState AState) override {
        static const TColor colours[] = {clTeal, clAqua, clLime, clFuchsia, clSilver};
        return colours[AState];
    }
};

struct TTwoColourProgress : TTestLookAndFeelPainter {
    // Different colours for the filled and the empty area lead the painter to write the text in
    // two passes. The plain test painter inverts the pixels under the text instead, as the
    // previous kind of case shows.
    TColor ProgressBarTextColorEx(bool AIsFilledArea) override { return AIsFilledArea ? clRed : clBlue; }
};

// Four adjacent bools are easy to swap. The order is checked, pressed, hover, focused, whereas one
// of the tables below lists focused first and has to reorder its fields in the call.
TdxGalleryItemViewState GalleryViewState(bool AChecked, bool APressed, bool AHover, bool AFocused) {
    TdxGalleryItemViewState state;
    state.Checked = AChecked;
    state.Pressed = APressed;
    state.Hover = AHover;
    state.Focused = AFocused;
    return state;
}

// Expected result of laying a colour over a background with an alpha from 0 to 255. For example
// 0x58 = 88 at alpha 96 over 255 gives (88 * 96 + 255 * 159) / 255 = 192.1, so 192. Alpha 0
// returns the background unchanged.
Byte BlendedChannel(Byte ABackground, Byte AColor, Integer AAlpha) {
    return Byte(std::lround((AColor * AAlpha + ABackground * (255 - AAlpha)) / 255.0));
}

}  // namespace

// ---- Progress bar

TEST(LookAndFeelPainterProgressBar, SolidTextIsWrittenOnceInTheGivenColour) {
    TTestLookAndFeelPainter painter;
    TPainterSurface surface(60, 20, clYellow);
    // The third argument asks for solid text, which makes the final colour argument count. The
    // chunk covers only the left half, yet the text must not split there.
    painter.DrawProgressBarText(surface.Canvas(), false, true, u"50%", TRect{5, 2, 55, 18}, TRect{0, 0, 60, 20},
                                TRect{0, 0, 30, 20}, clRed);
    EXPECT_GT(surface.Count(clRed), 0);
    // The surface has 60 * 20 = 1200 pixels, so a smaller sum means that some are neither pure red
    // nor pure yellow. The check therefore needs font smoothing to be in effect.
    EXPECT_EQ(surface.Count(clRed) + surface.Count(clYellow) < 1200, true) << "anti-aliased edges blend";
    TPainterSurface defaultColour(60, 20, clYellow);
    painter.DrawProgressBarText(defaultColour.Canvas(), false, true, u"50%", TRect{5, 2, 55, 18}, TRect{0, 0, 60, 20},
                                TRect{0, 0, 30, 20}, clDefault);
    EXPECT_GT(defaultColour.Count(clWindowText), 0) << "clDefault takes the painter's colour";
    // One call was given red and the other clDefault. Equal font colours afterwards show that
    // neither call left its own text colour behind on the canvas.
    EXPECT_EQ(defaultColour.Canvas()->Font()->Color(), surface.Canvas()->Font()->Color())
        << "the canvas font is restored";
}

TEST(LookAndFeelPainterProgressBar, NotSolidInvertsWhatLiesUnderTheTextAndIgnoresTheColour) {
    TTestLookAndFeelPainter painter;
    TPainterSurface surface(80, 20, clWhite);
    // Paints the filled part of the bar by hand, with the same rectangle that is passed as the
    // chunk below. Inversion depends on the pixels already present, so this must come before the
    // text.
    surface.Canvas()->FillRect(TRect{0, 0, 40, 20}, clBlack);
    // Set explicitly so that the last check has a known value to find again if the inverting draw
    // switches modes in between.
    surface.Canvas()->SetCopyMode(cmSrcCopy);
    painter.DrawProgressBarText(surface.Canvas(), false, false, u"MMMMMMMM", TRect{4, 2, 76, 18}, TRect{0, 0, 80, 20},
                                TRect{0, 0, 40, 20}, clRed);
    EXPECT_EQ(surface.Count(clRed), 0) << "the explicit colour is not used";
    Integer whiteOnChunk = 0, blackBeside = 0;
    // Inverted text is white over the black half and black over the white half, so each half is
    // searched for the colour it did not have before.
    for (Integer y = 0; y < 20; ++y) {
        for (Integer x = 0; x < 40; ++x) whiteOnChunk += surface.At(x, y) == ColorToRGB(clWhite) ? 1 : 0;
        for (Integer x = 40; x < 80; ++x) blackBeside += surface.At(x, y) == ColorToRGB(clBlack) ? 1 : 0;
    }
    // Glyph shapes and blended edges vary with the font, so a small minimum is required and not an
    // exact count. The row of wide letters reaches across x = 40 and leaves ink on both sides.
    EXPECT_GE(whiteOnChunk, 4);
    EXPECT_GE(blackBeside, 4);
    EXPECT_EQ(surface.Canvas()->CopyMode(), cmSrcCopy) << "the copy mode is given back";
}

TEST(LookAndFeelPainterProgressBar, TwoColourTextSplitsAtTheChunkAndWithoutOverlapWritesOnce) {
    TTwoColourProgress painter;
    TPainterSurface surface(80, 20, clYellow);
    // No text colour is passed, so the painter's own pair applies: red over the chunk, which ends
    // at x = 40, and blue beside it.
    painter.DrawProgressBarText(surface.Canvas(), false, false, u"MMMMMMMM", TRect{4, 2, 76, 18}, TRect{0, 0, 80, 20},
                                TRect{0, 0, 40, 20});
    Integer redLeft = 0, redRight = 0, blueLeft = 0, blueRight = 0;
    for (Integer y = 0; y < 20; ++y)
        for (Integer x = 0; x < 80; ++x) {
            const bool left = x < 40;
            if (surface.At(x, y) == ColorToRGB(clRed)) (left ? redLeft : redRight) += 1;
            if (surface.At(x, y) == ColorToRGB(clBlue)) (left ? blueLeft : blueRight) += 1;
        }
    EXPECT_GE(redLeft, 4);
    // The bounds for wrong-side pixels are exact, unlike those for the ink itself: the split is a
    // clip at x = 40, and not one pure red pixel may pass it.
    EXPECT_EQ(redRight, 0);
    EXPECT_EQ(blueLeft, 0) << "the normal colour is taken back over the chunk";
    EXPECT_GE(blueRight, 4);
    // The clip region the second pass needed is gone again.
    surface.Canvas()->FillRect(TRect{60, 0, 80, 20}, clAqua);
    // This corner lies right of the chunk. Had the clip region of the second pass stayed selected,
    // the fill would have been cut off and the pixel would still be yellow.
    EXPECT_EQ(surface.At(79, 19), ColorToRGB(clAqua));

    TPainterSurface apart(80, 20, clYellow);
    // The chunk is only the bottom row, 19, while the text rectangle ends at 18. They do not
    // overlap, so no second pass may run and the text appears in the normal colour alone.
    painter.DrawProgressBarText(apart.Canvas(), false, false, u"MMMMMMMM", TRect{4, 2, 76, 18}, TRect{0, 0, 80, 20},
                                TRect{0, 19, 80, 20});
    EXPECT_EQ(apart.Count(clRed), 0);
    EXPECT_GE(apart.Count(clBlue), 8);
}

// ---- Clock

TEST(LookAndFeelPainterClock, TwelveDotsAndTheHandsAtThreeOClock) {
    TTestLookAndFeelPainter painter;
    TPainterSurface surface(130, 130, clYellow);
    // A TDateTime counts days, so three hours are 3 / 24 of one.
    const TDateTime threeOClock = 3.0 / 24;
    painter.DrawClock(surface.Canvas(), TRect{0, 0, 130, 130}, threeOClock, clWhite);
    // Centre (65, 65), radii 63: dots at 0, 30, ... 330 degrees, clockwise on the screen.
    Integer dots = 0;
    // A dot is recognised by a teal pixel with an aqua one diagonally above and to the left. The
    // teal hands have no aqua beside them and are not counted. The neighbour is read only after
    // the teal test has passed, so the first row and column do not lead to reads outside the
    // surface.
    for (Integer y = 0; y < 130; ++y)
        for (Integer x = 0; x < 130; ++x)
            if (surface.At(x, y) == ColorToRGB(clTeal) && surface.At(x - 1, y - 1) == ColorToRGB(clAqua)) ++dots;
    EXPECT_EQ(dots, 12);
    for (Integer i = 0; i < 12; ++i) {
        // Each step is 5 of 60 minutes, or 30 degrees. Screen y grows downwards, so rising angles
        // run clockwise and i = 3 lands at the bottom, (65, 128).
        const double a = i * 5 * 2 * std::numbers::pi / 60;
        // The rounding has to match the painter's. By default nearbyint takes halves to the even
        // number: for i = 1, y is 31.5 + 65 = 96.5 and becomes 96, where rounding halves up would
        // look one row too low.
        const Integer x = Integer(std::nearbyint(63 * std::cos(a) + 65)), y = Integer(std::nearbyint(63 * std::sin(a) + 65));
        EXPECT_EQ(surface.At(x, y), ColorToRGB(clTeal)) << i;
        EXPECT_EQ(surface.At(x - 1, y), ColorToRGB(clAqua)) << i;
        // A dot has three tones: aqua at its upper left, teal in the middle and the text colour at
        // its lower right. Checking both sides also fixes its exact position.
        EXPECT_EQ(surface.At(x + 1, y + 1), ColorToRGB(clBtnText)) << i;
    }
    EXPECT_EQ(surface.At(128, 65), ColorToRGB(clTeal)) << "the first dot is right of the centre";
    // The hour hand points right, the minute and second hands up.
    EXPECT_EQ(surface.At(65 + 40, 65), ColorToRGB(clTeal));
    // The point opposite the hour hand must still be background, which shows that the hand starts
    // near the centre and does not cross the whole dial.
    EXPECT_EQ(surface.At(65 - 40, 65), ColorToRGB(clWhite));
    EXPECT_EQ(surface.At(65, 65 - 45), ColorToRGB(clRed)) << "the second hand over the minute hand";
    // At three o'clock sharp the minute and second hands coincide. The minute hand is wider, so
    // its teal shows beside the red line, and red on top proves that the second hand is drawn
    // last.
    EXPECT_EQ(surface.At(64, 65 - 45), ColorToRGB(clTeal));
    EXPECT_EQ(surface.At(65, 65 + 40), ColorToRGB(clWhite));
    // The background fills the rest; the two pixels of each dot's square that the dot leaves
    // undrawn keep what was there, since the squares are out of the clip region.
    EXPECT_EQ(surface.Count(clYellow), 12 * 2);
}

// ---- Zoom, back and navigator buttons

TEST(LookAndFeelPainterButtonsOfControls, ZoomButtons) {
    TTestLookAndFeelPainter painter;
    TPainterSurface in(15, 15, clYellow), out(15, 15, clYellow);
    painter.DrawZoomInButton(in.Canvas(), TRect{0, 0, 15, 15}, cxbsNormal);
    painter.DrawZoomOutButton(out.Canvas(), TRect{0, 0, 15, 15}, cxbsDisabled);
    // Two bars of nine pixels cross at the centre (7, 7): column 7 over rows 3 to 11 and row 7
    // over columns 3 to 11.
    EXPECT_EQ(in.MapOf(clBtnText), PixelRows({"...............", "...............", "...............",
                                              ".......#.......", ".......#.......", ".......#.......",
                                              ".......#.......", "...#########...", ".......#.......",
                                              ".......#.......", ".......#.......", ".......#.......",
                                              "...............", "...............", "..............."}));
    // Zooming out leaves only the horizontal bar of nine pixels, here in the disabled colour.
    EXPECT_EQ(out.Count(clBtnShadow), 9);
    EXPECT_EQ(out.At(0, 0), ColorToRGB(clYellow)) << "the base draws no border";
    // The face starts one pixel in, leaving the outer ring for a border that derived painters may
    // draw.
    EXPECT_EQ(out.At(1, 1), ColorToRGB(clBtnFace));
}

TEST(LookAndFeelPainterButtonsOfControls, BackButtonShowsAQuarterPerState) {
    TTestLookAndFeelPainter painter;
    // The image is a vertical strip of four equal pictures, and GetBackButtonSize gives the size
    // of one. The loop below cuts out the picture for a state at the offset quarter * size.cy.
    TdxSmartImage* image = painter.BackButtonImage();
    const TSize size = painter.GetBackButtonSize();
    // With a height of zero both surfaces in each case would be empty, and comparing them would
    // prove nothing.
    ASSERT_GT(size.cy, 0);
    struct Case {
        TcxButtonState state;
        Integer quarter;
    };
    const Case cases[] = {{cxbsDefault, 0}, {cxbsNormal, 0}, {cxbsHot, 1}, {cxbsPressed, 2}, {cxbsDisabled, 3}};
    for (const Case& c : cases) {
        TPainterSurface drawn(size.cx, size.cy), expected(size.cx, size.cy);
        painter.DrawBackButton(drawn.Canvas(), TRect{0, 0, size.cx, size.cy}, c.state);
        // Source and target have the same size and the alpha is 255, so the quarter is copied
        // without scaling or blending and can be compared pixel for pixel.
        image->StretchDraw(expected.bitmap.Canvas()->Handle(), TRect{0, 0, size.cx, size.cy},
                           Bounds(0, c.quarter * size.cy, size.cx, size.cy), 255);
        EXPECT_EQ(drawn.Map(), expected.Map()) << c.state;
    }
    TPainterSurface normal(size.cx, size.cy), hot(size.cx, size.cy);
    painter.DrawBackButton(normal.Canvas(), TRect{0, 0, size.cx, size.cy}, cxbsNormal);
    painter.DrawBackButton(hot.Canvas(), TRect{0, 0, size.cx, size.cy}, cxbsHot);
    // The loop would also pass if all four quarters held the same picture. This comparison shows
    // that at least normal and hot really differ.
    EXPECT_NE(normal.MapOf(TColor(0xC06020)), hot.MapOf(TColor(0xC06020))) << "the states differ";
}

TEST(LookAndFeelPainterButtonsOfControls, DateNavigatorHeaderAndNavigatorButtons) {
    TTestLookAndFeelPainter painter;
    TPainterSurface header(10, 6, clYellow);
    // The rectangle is passed as a variable because the call changes it: it comes back smaller by
    // the one-pixel edge on each side, ready for the header's content.
    TRect R{0, 0, 10, 6};
    painter.DrawDateNavigatorDateHeader(header.Canvas(), R);
    EXPECT_EQ(R, (TRect{1, 1, 9, 5}));
    EXPECT_EQ(header.At(0, 3), ColorToRGB(clBtnHighlight)) << "a raised inner edge";
    EXPECT_EQ(header.At(9, 3), ColorToRGB(clBtnShadow));
    EXPECT_EQ(header.At(4, 3), ColorToRGB(clBtnFace));

    TImageList images(nullptr, 4, 4);
    TBitmap glyph;
    glyph.SetSize(4, 4);
    glyph.Canvas()->Brush()->SetColor(clRed);
    glyph.Canvas()->FillRect(TRect{0, 0, 4, 4});
    // One corner pixel gets the mask colour, so 4 * 4 - 1 = 15 red pixels should be visible when
    // the glyph is drawn enabled.
    glyph.Canvas()->SetPixels(0, 0, clWhite);
    images.AddMasked(&glyph, clWhite);
    TPainterSurface enabled(6, 6, clYellow), disabled(6, 6, clYellow);
    // The target is exactly the glyph's size, 4 x 4, placed at (1, 1). Glyph pixel (0, 0), the
    // transparent one, thus falls on surface pixel (1, 1), which is probed last.
    painter.DrawNavigatorButtonGlyph(enabled.Canvas(), &images, 0, TRect{1, 1, 5, 5}, true, false);
    painter.DrawNavigatorButtonGlyph(disabled.Canvas(), &images, 0, TRect{1, 1, 5, 5}, false, false);
    EXPECT_EQ(enabled.Count(clRed), 15);
    EXPECT_EQ(disabled.Count(clRed), 0) << "disabled glyphs are drawn greyed";
    EXPECT_EQ(enabled.At(1, 1), ColorToRGB(clYellow)) << "the mask colour stays transparent";
}

// ---- Scheduler

TEST(LookAndFeelPainterScheduler, NavigationButtonRectangles) {
    TTestLookAndFeelPainter painter;
    TRect bounds{0, 0, 20, 200}, text, arrow;
    // The first flag chooses the side (true for the next button) and the second asks for the arrow
    // alone, without text. The bounds are both input and output, so they are set anew before each
    // call.
    painter.CalculateSchedulerNavigationButtonRects(true, true, TSize{50, 10}, TSize{60, 10}, bounds, text, arrow);
    // Centring gives (200 - 33) / 2 = 83.5, rounded down to 83, and 83 + 33 = 116 at the bottom.
    EXPECT_EQ(bounds, (TRect{0, 83, 20, 116})) << "3 x 7 + 12 = 33 high, centred";
    EXPECT_EQ(text, cxEmptyRect);
    EXPECT_EQ(arrow, CenterRectOfSize(bounds, 7, 7));

    bounds = TRect{0, 0, 20, 200};
    painter.CalculateSchedulerNavigationButtonRects(false, false, TSize{50, 10}, TSize{60, 10}, bounds, text, arrow);
    // The text needs 50 + 14 + 21 + 5 = 90 rows, and 200 - 12 = 188 are available, so the bounds
    // stay as they were.
    EXPECT_EQ(bounds, (TRect{0, 0, 20, 200}));
    // The arrow sits in a strip three arrow heights tall, from 6 to 6 + 21 = 27. The previous
    // button leaves two pixels free on its right, so x ends at 18; the next button below leaves
    // them on its left instead.
    EXPECT_EQ(arrow, CenterRectOfSize(TRect{0, 6, 18, 27}, 7, 7));
    // The text begins 5 rows below the arrow strip, at 32, and ends 20 rows above the bottom, at
    // 180.
    EXPECT_EQ(text, (TRect{0, 32, 18, 180}));

    // Text 150 wide needs 150 + 14 + 21 + 5 = 190 rows of the 88 available: 102 more.
    bounds = TRect{0, 0, 20, 100};
    painter.CalculateSchedulerNavigationButtonRects(true, false, TSize{150, 10}, TSize{60, 10}, bounds, text, arrow);
    // The shortage is added at both ends and not shared between them: the top goes from 0 to -102
    // and the bottom from 100 to 202.
    EXPECT_EQ(bounds, (TRect{0, -102, 20, 202}));
    EXPECT_EQ(arrow, OffsetRectBy(CenterRectOfSize(TRect{2, 6, 20, 27}, 7, 7), 0, -102));
    // Without the growth the text would run from 32 to 100 - 20 = 80. Its two ends move outwards
    // with the bounds, while the arrow only follows the top.
    EXPECT_EQ(text, (TRect{2, 32 - 102, 20, 80 + 102}));
}

TEST(LookAndFeelPainterScheduler, NavigationArrowsAreAChevronAndABar) {
    TTestLookAndFeelPainter painter;
    TPainterSurface next(7, 7), previous(7, 7);
    painter.DrawSchedulerNavigationButtonArrow(next.Canvas(), TRect{0, 0, 7, 7}, true, clBlack);
    painter.DrawSchedulerNavigationButtonArrow(previous.Canvas(), TRect{0, 0, 7, 7}, false, clBlack);
    // The bar is on the side the chevron points to: column 6 for next and column 0 for previous.
    // Each row of one map is the other's row read backwards.
    EXPECT_EQ(next.Map(), PixelRows({"##....#", ".##...#", "..##..#", "...##.#", "..##..#", ".##...#", "##....#"}));
    EXPECT_EQ(previous.Map(), PixelRows({"#....##", "#...##.", "#..##..", "#.##...", "#..##..", "#...##.", "#....##"}));
}

TEST(LookAndFeelPainterScheduler, NavigationButtonFramesByStateAndSide) {
    TTestLookAndFeelPainter painter;
    TPainterSurface next(12, 30, clYellow), pressed(12, 30, clYellow);
    // The frame colours depend on both the side and the state, so the two surfaces cover next with
    // normal and previous with pressed. Yellow marks pixels that nothing has painted.
    painter.DrawSchedulerNavigationButton(next.Canvas(), TRect{0, 0, 12, 30}, true, cxbsNormal, String(), TRect{},
                                          TRect{3, 10, 10, 17});
    EXPECT_EQ(next.At(0, 15), ColorToRGB(clBtnShadow)) << "outer frame on the left for the next button";
    EXPECT_EQ(next.At(11, 15), ColorToRGB(clBtnFace)) << "open to the right";
    EXPECT_EQ(next.At(1, 15), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(next.At(5, 1), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(next.At(5, 28), ColorToRGB(clBtnFace));
    // The arrow rectangle starts at x = 3 and the next arrow has its bar in column 6, which puts
    // the bar at x = 9.
    EXPECT_EQ(next.At(9, 13), ColorToRGB(clBtnText)) << "the bar of the arrow";
    painter.DrawSchedulerNavigationButton(pressed.Canvas(), TRect{0, 0, 12, 30}, false, cxbsPressed, String(),
                                          TRect{}, TRect{3, 10, 10, 17});
    EXPECT_EQ(pressed.At(11, 15), ColorToRGB(clBtnShadow)) << "outer frame on the right for the previous button";
    // Pressing turns the inner edge round: the top is now shadow where it was highlight, and the
    // bottom is highlight where it was face.
    EXPECT_EQ(pressed.At(5, 1), ColorToRGB(clBtnShadow));
    EXPECT_EQ(pressed.At(5, 28), ColorToRGB(clBtnHighlight));
}

TEST(LookAndFeelPainterScheduler, GroupAndMilestonePolygons) {
    // A bar with two legs: the outline runs along the top at row 2 and down to row 12 at both
    // sides, then slopes inwards by five pixels to the underside of the bar at row 7. Both polygon
    // functions are static, so no painter is needed.
    EXPECT_EQ(TcxCustomLookAndFeelPainter::CalculateSchedulerGroupPolygon(TRect{0, 0, 20, 14}),
              (TPointArray{{0, 2}, {19, 2}, {19, 12}, {14, 7}, {5, 7}, {0, 12}}));
    // s = 9 centred at (0.5 rounded down), then made even: 8.
    EXPECT_EQ(TcxCustomLookAndFeelPainter::CalculateMilestonePolygon(TRect{0, 0, 10, 9}),
              (TPointArray{{0, 4}, {4, 0}, {8, 4}, {4, 8}}));
    // A side of 10 is already even and stays. The centre is (15, 15), and each vertex lies 5 away
    // from it, which puts the right one at x = 20, the rectangle's excluded edge.
    EXPECT_EQ(TcxCustomLookAndFeelPainter::CalculateMilestonePolygon(TRect{10, 10, 20, 20}),
              (TPointArray{{10, 15}, {15, 10}, {20, 15}, {15, 20}}));
    TTestLookAndFeelPainter painter;
    TPainterSurface group(20, 14, clYellow), milestone(10, 10, clYellow);
    painter.DrawSchedulerGroup(group.Canvas(), TRect{0, 0, 20, 14}, clAqua);
    EXPECT_EQ(group.At(0, 2), ColorToRGB(clBlack));
    EXPECT_EQ(group.At(10, 4), ColorToRGB(clAqua));
    EXPECT_EQ(group.At(10, 10), ColorToRGB(clYellow)) << "the notch between the legs";
    painter.DrawSchedulerMilestone(milestone.Canvas(), TRect{0, 0, 10, 9});
    // The three probes follow the polygon calculated above for the same rectangle: the centre (4,
    // 4) is filled, the left vertex (0, 4) is outline, and the corner (0, 0) lies outside the
    // diamond.
    EXPECT_EQ(milestone.At(4, 4), ColorToRGB(clGray));
    EXPECT_EQ(milestone.At(0, 4), ColorToRGB(clBlack));
    EXPECT_EQ(milestone.At(0, 0), ColorToRGB(clYellow));
}

TEST(LookAndFeelPainterScheduler, EventProgressOverAFrame) {
    TTestLookAndFeelPainter painter;
    TcxViewParams params;
    params.Color = clAqua;
    TPainterSurface opaque(10, 6, clYellow), transparent(10, 6, clYellow);
    painter.DrawSchedulerEventProgress(opaque.Canvas(), TRect{0, 0, 10, 6}, TRect{2, 2, 5, 4}, params, false);
    EXPECT_EQ(opaque.MapOf(clGray), PixelRows({"##########", "#........#", "#........#", "#........#",
                                               "#........#", "##########"}));
    // The progress rectangle is 3 x 2 = 6 pixels. It lies inside the frame, whose interior is 8 x
    // 4 = 32, so 26 pixels keep the event colour.
    EXPECT_EQ(opaque.Count(clNavy), 6);
    EXPECT_EQ(opaque.Count(clAqua), 32 - 6);
    painter.DrawSchedulerEventProgress(transparent.Canvas(), TRect{0, 0, 10, 6}, TRect{2, 2, 5, 4}, params, true);
    // The transparent variant leaves out the interior fill but still draws the frame, whose 28
    // pixels are two rows of 10 and two columns of 4.
    EXPECT_EQ(transparent.Count(clAqua), 0);
    EXPECT_EQ(transparent.Count(clGray), 28);
}

// ---- Print preview, message box and drop-down list box

TEST(LookAndFeelPainterMiscellaneous, PrintPreviewPageHasAFrameAndATwoPixelShadow) {
    TTestLookAndFeelPainter painter;
    // Two surfaces are used because selection changes the geometry as well as the colour: a
    // selected page is not reduced by one pixel.
    TPainterSurface unselected(12, 12, clYellow), selected(12, 12, clYellow);
    painter.DrawPrintPreviewPageBackground(unselected.Canvas(), TRect{0, 0, 12, 12}, TRect{2, 2, 8, 8}, false, true);
    // The page is (0, 0, 10, 10) less 1 for an unselected one: its frame rows 1 and 8.
    EXPECT_EQ(unselected.MapOf(clWindowText),
              PixelRows({"............", ".########...", ".#......#...", ".#......###.", ".#......###.",
                         ".#......###.", ".#......###.", ".#......###.", ".##########.", "...########.",
                         "...########.", "............"}));
    // Frame and shadow are both clWindowText and so share the map above. The shadow is the page
    // moved by two pixels right and down, which is why its first visible pixels are in row 3.
    EXPECT_EQ(unselected.Count(clWindow) > 0 && unselected.At(5, 5) == ColorToRGB(clWindow), true);
    painter.DrawPrintPreviewPageBackground(selected.Canvas(), TRect{0, 0, 12, 12}, TRect{2, 2, 8, 8}, true, false);
    // The selected frame starts at (0, 0) and its shadow reaches (11, 11). The shadow begins two
    // rows down, so (11, 1) must remain yellow.
    EXPECT_EQ(selected.At(0, 0), ColorToRGB(clHighlight));
    EXPECT_EQ(selected.At(5, 5), ColorToRGB(clYellow)) << "content not drawn";
    EXPECT_EQ(selected.At(11, 11), ColorToRGB(clWindowText)) << "the shadow";
    EXPECT_EQ(selected.At(11, 1), ColorToRGB(clYellow));
    // Filling the whole surface after the call exposes a clip region left behind, because the
    // excluded pixels would keep their old colour.
    selected.Canvas()->FillRect(TRect{0, 0, 12, 12}, clRed);
    EXPECT_EQ(selected.At(5, 5), ColorToRGB(clRed)) << "the clip region is restored";
}

TEST(LookAndFeelPainterMiscellaneous, MessageBoxAndDropDownListBox) {
    TTestLookAndFeelPainter painter;
    TPainterSurface box(60, 20, clYellow);
    painter.DrawMessageBox(box.Canvas(), TRect{0, 0, 60, 20}, u"None", nullptr, clNone);
    EXPECT_EQ(box.At(0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(box.At(2, 2), ColorToRGB(clBtnFace));
    EXPECT_GT(box.Count(clBlack), 0);
    EXPECT_EQ(box.Canvas()->Brush()->Style(), bsSolid);

    TPainterSurface list(8, 8, clYellow);
    painter.DrawDropDownListBoxBackground(list.Canvas(), TRect{0, 0, 8, 8}, true);
    // Two rings make up the raised edge: columns 0 and 7 hold the outer pair of colours, and
    // columns 1 and 6 the inner pair.
    EXPECT_EQ(list.At(0, 3), ColorToRGB(cl3DLight));
    EXPECT_EQ(list.At(7, 3), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(list.At(1, 3), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(list.At(6, 3), ColorToRGB(clBtnShadow));
    // Two rings take four pixels from each dimension of the 8 x 8 box, leaving 4 x 4 = 16 for the
    // fill. The count is a minimum because a system colour used in the edge may have the same
    // value as clMenu.
    EXPECT_EQ(list.Count(clMenu) >= 16 && list.At(3, 3) == ColorToRGB(clMenu), true);
    TPainterSurface separator(4, 7, clYellow);
    painter.DrawDropDownListBoxSeparator(separator.Canvas(), TRect{0, 0, 4, 7}, TRect{});
    // The two-row line is centred in the height of 7: (7 - 2) / 2 rounds down to 2, so shadow is
    // in row 2 and highlight in row 3.
    EXPECT_EQ(separator.MapOf(clBtnShadow), PixelRows({"....", "....", "####", "....", "....", "....", "...."}));
    EXPECT_EQ(separator.MapOf(clBtnHighlight), PixelRows({"....", "....", "....", "####", "....", "....", "...."}));
}

// ---- Breadcrumb edit and alert window

TEST(LookAndFeelPainterBreadcrumb, NormalButtonsStayFlatUntilHot) {
    TStateColouredButtons painter;
    struct Case {
        TdxBreadcrumbEditButtonState state;
        TColor expected;
    };
    // Yellow is the colour of the surface, so for normal and disabled it means that nothing was
    // drawn. A focused button is drawn as a normal one, which gives clAqua, while hot and pressed
    // use their own colours.
    const Case cases[] = {{dxbcbsNormal, clYellow},
                          {dxbcbsDisabled, clYellow},
                          {dxbcbsFocused, clAqua},
                          {dxbcbsHot, clLime},
                          {dxbcbsPressed, clFuchsia}};
    for (const Case& c : cases) {
        // Button and node are drawn separately because both operations must follow the same rule
        // for when to stay flat.
        TPainterSurface surface(10, 10, clYellow), node(10, 10, clYellow);
        painter.DrawBreadcrumbEditButton(surface.Canvas(), TRect{0, 0, 10, 10}, c.state, false, false);
        painter.DrawBreadcrumbEditNode(node.Canvas(), TRect{0, 0, 10, 10}, c.state, true);
        EXPECT_EQ(surface.At(5, 5), ColorToRGB(c.expected)) << c.state;
        EXPECT_EQ(node.At(5, 5), ColorToRGB(c.expected)) << c.state;
    }
    TPainterSurface inEditor(10, 10, clYellow);
    painter.DrawBreadcrumbEditDropDownButton(inEditor.Canvas(), TRect{0, 0, 10, 10}, dxbcbsNormal, true);
    EXPECT_EQ(inEditor.At(5, 5), ColorToRGB(clAqua)) << "in the editor every state is a button";
    TPainterSurface borders(6, 6, clYellow);
    // Only the requested sides may be drawn. Left is shadow and bottom is highlight, as in a
    // sunken edge, and the right side, which was not asked for, keeps the yellow.
    painter.DrawBreadcrumbEditBorders(borders.Canvas(), TRect{0, 0, 6, 6}, TcxBorders{bLeft, bBottom}, dxbcsNormal);
    EXPECT_EQ(borders.At(0, 2), ColorToRGB(clBtnShadow));
    EXPECT_EQ(borders.At(3, 5), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(borders.At(5, 2), ColorToRGB(clYellow));
    TPainterSurface chunk(4, 4, clYellow);
    painter.DrawBreadcrumbEditProgressChunk(chunk.Canvas(), TRect{0, 0, 4, 4});
    EXPECT_EQ(chunk.Count(TColor(0xAAA8A4)), 16);
}

TEST(LookAndFeelPainterAlertWindow, DownButtonsArePressedWhateverTheirStateAndShowTheirGlyph) {
    TStateColouredButtons painter;
    for (TcxButtonState state : {cxbsNormal, cxbsHot, cxbsDisabled}) {
        TPainterSurface surface(16, 16, clYellow);
        // The last argument says that the button is down, so the pressed colour replaces that of
        // the state, disabled included. All 16 * 16 = 256 pixels match because the custom kind
        // adds no glyph and the face has no border here.
        painter.DrawAlertWindowButton(surface.Canvas(), TRect{0, 0, 16, 16}, state, awbkCustom, true);
        EXPECT_EQ(surface.Count(clFuchsia), 256) << state;
    }
    TPainterSurface close(16, 16), pin(16, 16), next(16, 16);
    painter.DrawAlertWindowButton(close.Canvas(), TRect{0, 0, 16, 16}, cxbsHot, awbkClose);
    painter.DrawAlertWindowButton(pin.Canvas(), TRect{0, 0, 16, 16}, cxbsHot, awbkPin, true);
    painter.DrawAlertWindowButton(next.Canvas(), TRect{0, 0, 16, 16}, cxbsHot, awbkNext);
    // The reference surfaces start in the face colour of the button they stand for: clLime for the
    // two hot ones and clFuchsia for the pin, which is down and therefore pressed. The glyphs are
    // drawn directly in the button's rectangle less three pixels on each side.
    TPainterSurface crossAlone(16, 16, clLime), pinAlone(16, 16, clFuchsia), arrowAlone(16, 16, clLime);
    painter.DrawButtonCross(crossAlone.Canvas(), TRect{3, 3, 13, 13}, clBtnText, cxbsHot);
    TcxCustomLookAndFeelPainter::DrawPin(pinAlone.Canvas(), TRect{3, 3, 13, 13}, clBtnText, true);
    painter.DrawArrow(arrowAlone.Canvas(), TRect{3, 3, 13, 13}, adRight, clBtnText);
    EXPECT_EQ(close.MapOf(clBtnText), crossAlone.MapOf(clBtnText));
    EXPECT_EQ(pin.MapOf(clBtnText), pinAlone.MapOf(clBtnText));
    EXPECT_EQ(next.MapOf(clBtnText), arrowAlone.MapOf(clBtnText));
    TPainterSurface background(8, 8, clYellow), panel(8, 8, clYellow);
    painter.DrawAlertWindowBackground(background.Canvas(), TRect{0, 0, 8, 8});
    EXPECT_EQ(background.At(4, 4) != ColorToRGB(clYellow), true);
    painter.DrawAlertWindowNavigationPanel(panel.Canvas(), TRect{0, 0, 8, 8});
    // A one-pixel frame around 8 x 8 has 4 * 8 - 4 = 28 pixels.
    EXPECT_EQ(panel.Count(clBtnShadow), 28);
}

// ---- Gallery

TEST(LookAndFeelPainterGallery, SelectionAlphaByState) {
    TTestLookAndFeelPainter painter;
    struct Case {
        bool checked, pressed, hover;
        Integer alpha;
    };
    // The alpha depends on the combination and not on single flags: pressed gives 64 alone but 128
    // on a checked item, and hover 32 alone but 96 on a checked one. With no flag set it is 0, so
    // the surface stays white.
    const Case cases[] = {{true, true, false, 128}, {true, false, true, 96},  {true, false, false, 16},
                          {false, true, false, 64}, {false, false, true, 32}, {false, false, false, 0}};
    for (const Case& c : cases) {
        TPainterSurface surface(20, 20, clWhite);
        TdxGalleryItemViewState state = GalleryViewState(c.checked, c.pressed, c.hover, false);
        painter.DrawGalleryItemSelection(surface.Canvas(), TRect{0, 0, 20, 20}, state);
        // The centre is far from the frame, which is two pixels wide, so only the translucent fill
        // is measured.
        const TColor centre = surface.At(10, 10);
        // $582801: red 1, green $28, blue $58 over white.
        EXPECT_NEAR(GetRValue(COLORREF(centre)), BlendedChannel(255, 0x01, c.alpha), 1) << c.alpha;
        // One step of tolerance allows for a different rounding in the blending. For alpha 64, for
        // instance, green is (40 * 64 + 255 * 191) / 255 = 201.04.
        EXPECT_NEAR(GetGValue(COLORREF(centre)), BlendedChannel(255, 0x28, c.alpha), 1) << c.alpha;
        EXPECT_NEAR(GetBValue(COLORREF(centre)), BlendedChannel(255, 0x58, c.alpha), 1) << c.alpha;
    }
}

TEST(LookAndFeelPainterGallery, SelectionFramesTwoPixelsWide) {
    TTestLookAndFeelPainter painter;
    // Read as a TColor, this is red 0x7D, green 0xA2 and blue 0xCE. All but one of the coloured
    // frames below are this value, plain or with changed brightness.
    constexpr TColor base = TColor(0xCEA27D);
    struct Case {
        bool focused, checked, pressed, hover;
        TColor frame;
    };
    // The rows also fix the precedence: focus wins over checked and pressed and gives the plain
    // base colour. Hover on an unchecked item has a colour of its own and not a brighter base.
    const Case cases[] = {
        {true, true, true, false, base},
        {false, true, true, false, AdjustColorBrightness(base, -20)},
        {false, true, false, true, AdjustColorBrightness(base, 10)},
        {false, true, false, false, AdjustColorBrightness(base, 80)},
        {false, false, true, false, AdjustColorBrightness(base, 20)},
        {false, false, false, true, TColor(0xFBD6B8)},
        {false, false, false, false, clNone},
    };
    for (const Case& c : cases) {
        TPainterSurface surface(20, 20, clYellow);
        TdxGalleryItemViewState state = GalleryViewState(c.checked, c.pressed, c.hover, c.focused);
        painter.DrawGalleryItemSelection(surface.Canvas(), TRect{0, 0, 20, 20}, state);
        // clNone marks the row without a frame. It is no colour a pixel could have, so that row
        // checks instead that all 20 * 20 = 400 pixels were left alone.
        if (c.frame == clNone) {
            EXPECT_EQ(surface.Count(clYellow), 400) << "nothing at all";
            continue;
        }
        EXPECT_EQ(surface.At(0, 10), ColorToRGB(c.frame)) << c.focused << c.checked << c.pressed << c.hover;
        EXPECT_EQ(surface.At(1, 10), ColorToRGB(c.frame));
        // Columns 0 and 1 must have the frame colour and column 2 must not, which makes the width
        // exactly two.
        EXPECT_NE(surface.At(2, 10), ColorToRGB(c.frame));
    }
}

TEST(LookAndFeelPainterGallery, ColourGallerySelectionAndOtherElements) {
    TTestLookAndFeelPainter painter;
    struct Case {
        bool checked, pressed, hover, focused;
        TColor outer;
    };
    // Several flags are set at once to show the precedence: checked wins over everything else, and
    // pressed wins over hover. Hover alone and focus alone look the same.
    const Case cases[] = {{true, true, true, true, TColor(0x1048EF)},
                          {false, true, true, false, TColor(0x0022EF)},
                          {false, false, true, false, TColor(0x3694F2)},
                          {false, false, false, true, TColor(0x3694F2)}};
    for (const Case& c : cases) {
        TPainterSurface surface(8, 8, clYellow);
        TdxGalleryItemViewState state = GalleryViewState(c.checked, c.pressed, c.hover, c.focused);
        painter.DrawColorGalleryItemSelection(surface.Canvas(), TRect{0, 0, 8, 8}, state);
        EXPECT_EQ(surface.Count(c.outer), 28);
        // The inner ring surrounds the remaining 6 x 6 pixels, so it has 4 * 6 - 4 = 20, next to
        // the 28 of the outer one.
        EXPECT_EQ(surface.Count(TColor(0x94E2FF)), 20);
    }
    TPainterSurface none(8, 8, clYellow);
    // A state as constructed must have no flag set, since the selection drawn from it has to leave
    // the surface untouched.
    TdxGalleryItemViewState idle;
    painter.DrawColorGalleryItemSelection(none.Canvas(), TRect{0, 0, 8, 8}, idle);
    EXPECT_EQ(none.Count(clYellow), 64);
    // The remaining calls share one surface and their order matters: the white background covers
    // all 64 pixels, the frame then takes 28 of them, and the header has to paint over both.
    painter.DrawGalleryBackground(none.Canvas(), TRect{0, 0, 8, 8});
    EXPECT_EQ(none.Count(clWhite), 64);
    painter.DrawGalleryItemImageFrame(none.Canvas(), TRect{0, 0, 8, 8});
    EXPECT_EQ(none.Count(clBtnShadow), 28);
    painter.DrawGalleryGroupHeader(none.Canvas(), TRect{0, 0, 8, 8});
    EXPECT_EQ(none.Count(clBtnFace), 64);
}
