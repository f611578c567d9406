// The Office 2003 painter in classic colours (no visual style): header edges by neighbours, the
// gradient band under captions, corner pixels blended into the background, and the scroll bars
// borrowed from the native painter.
#include "PainterTestSupport.h"

#include "controls/lookandfeel/dxOffice11.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Resolves a system colour constant to the RGB value now in force and leaves a plain colour as it
// is. Pixels read from a surface are plain RGB, so an expected colour that may be a system
// constant has to pass through here before the comparison.
TColor Rgb(TColor AColor) { return TColor(ColorToRGB(AColor)); }

// GoogleTest builds a new fixture, and so a new painter, for each test. The colour set is held by
// reference and is not the fixture's own, so expectations read the same set that other callers of
// Office11Colors() get.
class Office11Painter : public ::testing::Test {
protected:
    TcxOffice11LookAndFeelPainter painter_;
    const TdxOffice11Colors& colors_ = Office11Colors();
};

// The values are compared without Rgb(), so an entry such as clBtnFace or clWindow passes only if
// the painter answers with the system constant itself. A painter returning the RGB value that the
// constant has at the moment would fail here.
TEST_F(Office11Painter, IdentityAndSchemeColours) {
    EXPECT_EQ(painter_.LookAndFeelName(), u"Office11");
    EXPECT_EQ(painter_.LookAndFeelStyle(), lfsOffice11);
    EXPECT_TRUE(painter_.NeedRedrawOnResize());
    struct Case {
        const char* what;
        // Both colours are computed while the array is being built, before the loop starts; the
        // painter is not asked again later.
        TColor actual, expected;
    } cases[] = {
        {"header top: the gradient's middle", painter_.HeaderTopColor(),
         Office11BlendColors(colors_.GradientColor1, colors_.GradientColor2, 50)},
        {"header colour is the top", painter_.DefaultHeaderColor(), painter_.HeaderTopColor()},
        {"header background is the group-by box", painter_.DefaultHeaderBackgroundColor(), colors_.GroupByBox},
        {"tabs background is the tab colour", painter_.DefaultTabsBackgroundColor(), colors_.Tab},
        {"footer text is the header text", painter_.DefaultFooterTextColor(), painter_.DefaultHeaderTextColor()},
        {"normal button border: the dark edge", painter_.ButtonBorderColor(cxbsNormal), colors_.SeparatorDark},
        {"hot button border", painter_.ButtonBorderColor(cxbsHot), colors_.HighlightBorder},
        {"default button border", painter_.ButtonBorderColor(cxbsDefault), colors_.HighlightBorder},
        {"hot button", painter_.ButtonColor(cxbsHot), colors_.HotColor1},
        {"pressed button", painter_.ButtonColor(cxbsPressed), colors_.PressedColor1},
        {"disabled button", painter_.ButtonColor(cxbsDisabled), clBtnFace},
        {"default button", painter_.ButtonColor(cxbsDefault), colors_.Background},
        {"normal radio body", painter_.RadioButtonBodyColor(cxbsNormal), clWindow},
        {"hot radio body", painter_.RadioButtonBodyColor(cxbsHot), colors_.HotColor1},
        {"hot check", painter_.CheckButtonColor(cxbsHot, cbsChecked), colors_.HotColor1},
        {"highlighted splitter", painter_.GetSplitterOuterColor(true), colors_.HighlightBorder},
        {"splitter", painter_.GetSplitterOuterColor(false), colors_.SeparatorDark},
        {"breadcrumb background", painter_.BreadcrumbEditBackgroundColor(dxbcsNormal), painter_.HeaderTopColor()},
        {"disabled symbol", painter_.ButtonSymbolColor(cxbsDisabled), colors_.DisabledSymbol},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
    EXPECT_EQ(painter_.SeparatorSize(), 2);
    EXPECT_EQ(painter_.ExpandButtonSize(), 11);
    // Neighbours on both sides do not remove any border from the answer. How the edges change
    // between neighbours is a matter of drawing, covered by
    // HeaderEdgesRunShorterBetweenNeighbours.
    EXPECT_EQ(painter_.HeaderBorders(TcxNeighbors{nLeft, nRight}), cxBordersAll);
    EXPECT_EQ(painter_.GridBordersOverlapSize(), 0);
}

TEST_F(Office11Painter, PressedSymbolIsHighlightTextOnlyInClassicMode) {
    // The pressed colour below is that of classic mode, so with an active scheme the test stops
    // here instead of reporting a misleading colour mismatch.
    ASSERT_FALSE(IsOffice11SchemeActive());
    EXPECT_EQ(painter_.ButtonSymbolColor(cxbsPressed), clHighlightText);
    EXPECT_EQ(painter_.ButtonSymbolColor(cxbsNormal), colors_.Symbol);
}

// Header edges: T the top colour, B the bottom, D the dark edge, L the light edge.
TEST_F(Office11Painter, HeaderEdgesRunShorterBetweenNeighbours) {
    // The letters are resolved to RGB once, because the probes further down are compared directly
    // with pixels.
    const TColor T = Rgb(painter_.HeaderTopColor()), B = Rgb(painter_.HeaderBottomColor());
    const TColor D = Rgb(painter_.HeaderDarkEdgeColor()), L = Rgb(painter_.HeaderLightEdgeColor());
    // The transition pixel between the light or dark edge and the bottom colour, expected only
    // where the header has neighbours.
    const TColor TB = Rgb(Office11BlendColors(T, B, 25));
    // Both bounds are exclusive: the last column is 19 and the last row is 11, so "bottom - 2" in
    // the probes means row 10.
    const Integer bottom = 12, right = 20;
    struct Probe {
        Integer x, y;
        TColor color;
    };
    // Down column 0 an isolated header shows T at row 0, L from row 1 to row 9, B at row 10 and D
    // at row 11. Between neighbours T is still there at row 1, L runs from row 2 to row 8 and TB
    // takes row 9, so the edge loses one pixel at either end. In column 19 the isolated header has
    // blended pixels at rows 0 and 10, which the other case replaces with plain T and B.
    struct Case {
        const char* what;
        TcxNeighbors neighbors;
        std::vector<Probe> probes;
    } cases[] = {
        {"isolated",
         {},
         {{0, 0, T}, {0, 1, L}, {0, 2, L}, {0, bottom - 3, L}, {0, bottom - 2, B}, {0, bottom - 1, D},
          {right - 1, 0, Rgb(Office11BlendColors(T, D, 50))}, {right - 1, 1, D}, {right - 1, bottom - 3, D},
          {right - 1, bottom - 2, Rgb(Office11BlendColors(B, D, 50))}}},
        {"both neighbours",
         {nLeft, nRight},
         {{0, 1, T}, {0, 2, L}, {0, 3, L}, {0, bottom - 4, L}, {0, bottom - 3, TB}, {0, bottom - 2, B},
          {right - 1, 0, T}, {right - 1, 1, T}, {right - 1, 2, D}, {right - 1, 3, D}, {right - 1, bottom - 3, TB},
          {right - 1, bottom - 2, B}}},
    };
    for (const Case& c : cases) {
        // A new surface for each case keeps edge pixels of the previous header from satisfying a
        // probe.
        TPainterSurface surface(right, bottom);
        painter_.DrawHeaderBorder(surface.Canvas(), TRect{0, 0, right, bottom}, c.neighbors, cxBordersAll);
        for (const Probe& p : c.probes)
            EXPECT_EQ(surface.At(p.x, p.y), p.color) << c.what << " at (" << p.x << ", " << p.y << ")";
    }
}

// The surface is 11 by 11, the size that ExpandButtonSize() reports, so the probes at 0 and 10 hit
// the outermost corners.
TEST_F(Office11Painter, ExpandButtonCornersBlendIntoTheBackground) {
    ASSERT_NE(Office11ExpandButtonPlusBitmap(), nullptr);
    // Two opposite backgrounds show that the corners depend on what lies beneath: a fixed corner
    // colour could match one of them but not both.
    for (TColor background : {clWhite, clBlack}) {
        TPainterSurface surface(11, 11, background);
        painter_.DrawExpandButton(surface.Canvas(), TRect{0, 0, 11, 11}, false);
        const TColor first = Rgb(Office11BlendColors(Office11ExpandButtonColor1, Rgb(background), 25));
        const TColor second = Rgb(Office11BlendColors(Office11ExpandButtonColor2, Rgb(background), 25));
        EXPECT_EQ(surface.At(0, 0), first) << "top-left over " << background;
        // The top-left corner is mixed from the first button colour, the other three from the
        // second.
        for (auto [x, y] : {std::pair{10, 10}, std::pair{0, 10}, std::pair{10, 0}})
            EXPECT_EQ(surface.At(x, y), second) << "(" << x << ", " << y << ") over " << background;
    }
}

TEST_F(Office11Painter, ARecordCaptionOnTopIsFlatElsewhereItGetsTheGradientBand) {
    // With equal top and bottom colours a gradient would look flat, and the checks below could not
    // tell the two captions apart.
    ASSERT_NE(Rgb(painter_.HeaderTopColor()), Rgb(painter_.HeaderBottomColor()));
    for (TcxGroupBoxCaptionPosition position : {cxgpTop, cxgpLeft, cxgpBottom, cxgpRight}) {
        TPainterSurface surface(30, 20);
        painter_.LayoutViewDrawRecordCaption(surface.Canvas(), TRect{0, 0, 30, 20}, TRect{}, position, cxbsNormal);
        // Row 19 is the last of the 20 rows, so row 18 is the one just inside the edge, where the
        // gradient has moved away from the top colour.
        const TColor lastInnerRow = surface.At(15, 18);
        if (position == cxgpTop)
            EXPECT_EQ(lastInnerRow, Rgb(painter_.HeaderTopColor())) << "flat on top";
        else
            EXPECT_NE(lastInnerRow, Rgb(painter_.HeaderTopColor())) << "gradient at position " << position;
        // Row 5 keeps the top colour at each of the four positions, so the gradient is a band near
        // the lower edge and does not span the whole caption.
        EXPECT_EQ(surface.At(15, 5), Rgb(painter_.HeaderTopColor())) << position;
    }
}

TEST_F(Office11Painter, HotHeaderContentEndsInTheHotBand) {
    TPainterSurface surface(30, 20);
    const TRect bounds{0, 0, 30, 20};
    // The caption is an empty string, so no text can cover the pixels probed in column 15.
    painter_.DrawHeader(surface.Canvas(), bounds, bounds, TcxNeighbors{}, cxBordersAll, cxbsHot, taLeftJustify,
                        vaCenter, false, false, String(), nullptr, clBlack, clWhite);
    EXPECT_EQ(surface.At(15, 5), Rgb(colors_.GradientColor1)) << "hot headers are flat";
    EXPECT_EQ(surface.At(15, 17), Rgb(colors_.HotColor1)) << "the hot band starts two rows above the content's bottom";
}

TEST_F(Office11Painter, WithoutVisualStylesScrollBarsLookStandardNotUltraFlat) {
    TcxStandardLookAndFeelPainter standard;
    TcxUltraFlatLookAndFeelPainter ultraFlat;
    // The scroll bars come from the painter registered for the native style; without that
    // registration the comparison would have no basis.
    ASSERT_NE(cxLookAndFeelPaintersManager->GetPainter(lfsNative), nullptr);
    for (TcxScrollBarPart part : {sbpLineUp, sbpThumbnail, sbpPageDown}) {
        TPainterSurface office(16, 16), classic(16, 16), flat(16, 16);
        // The same part, state and rectangle go to three painters on separate surfaces, so a
        // difference between the pictures can only come from the painters.
        painter_.DrawScrollBarPart(office.Canvas(), false, TRect{0, 0, 16, 16}, part, cxbsPressed);
        standard.DrawScrollBarPart(classic.Canvas(), false, TRect{0, 0, 16, 16}, part, cxbsPressed);
        ultraFlat.DrawScrollBarPart(flat.Canvas(), false, TRect{0, 0, 16, 16}, part, cxbsPressed);
        EXPECT_EQ(office.MapOf(cl3DDkShadow), classic.MapOf(cl3DDkShadow)) << "part " << part;
        EXPECT_EQ(office.Map(), classic.Map()) << "part " << part;
        // A pressed page area looks alike in both; the buttons and the thumb tell them apart.
        if (part != sbpPageDown) {
            // The two maps are joined so that a difference in either one is enough; testing them
            // one by one would demand that both differ.
            EXPECT_NE(office.Map() + office.MapOf(cl3DDkShadow), flat.Map() + flat.MapOf(cl3DDkShadow))
                << "part " << part;
        }
    }
    EXPECT_EQ(painter_.ScrollBarMinimalThumbSize(true), standard.ScrollBarMinimalThumbSize(true));
}

TEST_F(Office11Painter, TwoToneSeparatorAndListSeparator) {
    TPainterSurface surface(10, 10);
    // The rectangle covers columns 2 and 3: the dark line takes the first, the light line the
    // second. The light line is probed from row 1 down, and nothing is claimed about the pixel at
    // (3, 0).
    painter_.DoDrawSeparator(surface.Canvas(), TRect{2, 0, 4, 10}, true);
    EXPECT_EQ(surface.At(2, 0), Rgb(colors_.SeparatorDark));
    EXPECT_EQ(surface.At(3, 1), Rgb(colors_.SeparatorLight));
    EXPECT_EQ(surface.At(3, 9), Rgb(colors_.SeparatorLight));
    TPainterSurface list(30, 9);
    painter_.DrawDropDownListBoxSeparator(list.Canvas(), TRect{0, 0, 30, 9}, TRect{0, 0, 4, 9});
    // The line lies on row 4, the middle of 9 rows, and runs from column 12 to the right edge. It
    // thus starts 8 pixels after the second rectangle, which ends at column 4.
    EXPECT_EQ(list.MapOf(colors_.SeparatorDark), PixelRows({"..............................",
                                                            "..............................",
                                                            "..............................",
                                                            "..............................",
                                                            "............##################",
                                                            "..............................",
                                                            "..............................",
                                                            "..............................",
                                                            ".............................."}));
}

}  // namespace
