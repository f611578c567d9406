// The Standard and Flat painters: their frames pixel by pixel where the look depends on it, and
// the behaviours a control relies on (sizes, the hidden disabled thumb, the borrowed expand button).
#include "PainterTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A probe names a pixel and a colour that may be a system colour such as clBtnFace. ExpectProbes
// resolves it with ColorToRGB just before comparing, so the tables hold no fixed RGB values.
struct TProbe {
    Integer x, y;
    TColor color;
};

// The drawing step is a callback, so one table can mix button, header, border and scroll-bar
// operations. The generic lambdas below (auto& p, auto* c) get their parameter types from this
// std::function signature.
struct TClassicProbeCase {
    const char* name;
    std::function<void(TcxCustomLookAndFeelPainter& APainter, TcxCanvas* ACanvas)> draw;
    std::vector<TProbe> probes;
};

// Each case draws on a fresh 24 x 24 white surface, so cases cannot affect one another. The
// largest rectangles in the tables are 20 x 10 and 16 x 16, and a probe that expects clWhite
// therefore marks a pixel the border should not have touched.
void ExpectProbes(TcxCustomLookAndFeelPainter& APainter, const std::vector<TClassicProbeCase>& ACases) {
    for (const TClassicProbeCase& c : ACases) {
        TPainterSurface surface(24, 24, clWhite);
        c.draw(APainter, surface.Canvas());
        for (const TProbe& probe : c.probes)
            EXPECT_EQ(surface.At(probe.x, probe.y), TColor(ColorToRGB(probe.color)))
                << c.name << " at (" << probe.x << ", " << probe.y << ")";
    }
}

// The state is captured by value because the closure is stored in a case and runs long after this
// call has returned. The rectangle excludes its right and bottom edges, so its last pixel is (19,
// 9).
auto ButtonBorder(TcxButtonState AState) {
    return [AState](TcxCustomLookAndFeelPainter& APainter, TcxCanvas* ACanvas) {
        APainter.DrawButtonBorder(ACanvas, TRect{0, 0, 20, 10}, AState);
    };
}

auto ScrollPage(TcxButtonState AState) {
    return [AState](TcxCustomLookAndFeelPainter& APainter, TcxCanvas* ACanvas) {
        APainter.DrawScrollBarPart(ACanvas, false, TRect{0, 0, 16, 16}, sbpPageUp, AState);
    };
}

// Both painters' tests append these cases. The pattern is a checkerboard by the parity of x + y:
// (0, 0) and (1, 1) are even and take the face colour, while (1, 0) and (9, 8), with sums 1 and
// 17, take the highlight. Pressed uses the same parity with black on even pixels, hence (15, 15).
const std::vector<TClassicProbeCase> PagePatternCases = {
    {"page", ScrollPage(cxbsNormal), {{0, 0, clBtnFace}, {1, 0, clBtnHighlight}, {1, 1, clBtnFace}, {9, 8, clBtnHighlight}}},
    {"page hot as normal", ScrollPage(cxbsHot), {{0, 0, clBtnFace}, {1, 0, clBtnHighlight}}},
    {"page pressed", ScrollPage(cxbsPressed), {{0, 0, clBlack}, {1, 0, cl3DDkShadow}, {15, 15, clBlack}}},
};

TEST(StandardPainter, ButtonFramesAndPageArea) {
    TcxStandardLookAndFeelPainter painter;
    // Probes walk the frame inwards one ring at a time: depth k is (k, k) at the top left and (19
    // - k, 9 - k) at the bottom right. The first ring beyond the frame is probed as clWhite where
    // the width matters. The corner (19, 0) shows that the dark right edge wins over the light top
    // edge.
    std::vector<TClassicProbeCase> cases = {
        {"normal button", ButtonBorder(cxbsNormal),
         {{0, 0, clBtnHighlight}, {19, 9, cl3DDkShadow}, {19, 0, cl3DDkShadow}, {1, 1, cl3DLight}, {18, 8, clBtnShadow},
          {2, 2, clWhite}}},
        {"default button", ButtonBorder(cxbsDefault),
         {{0, 0, clBlack}, {19, 9, clBlack}, {1, 1, clBtnHighlight}, {18, 8, cl3DDkShadow}, {2, 2, cl3DLight},
          {17, 7, clBtnShadow}}},
        {"pressed button", ButtonBorder(cxbsPressed),
         {{0, 0, clBlack}, {19, 9, clBlack}, {1, 1, clBtnShadow}, {18, 8, clBtnShadow}, {2, 2, clWhite}}},
        {"header section pressed",
         [](auto& p, auto* c) { p.DrawHeaderControlSectionBorder(c, TRect{0, 0, 20, 10}, cxBordersAll, cxbsPressed); },
         {{0, 0, clBtnShadow}, {19, 9, clBtnShadow}, {1, 1, clWhite}}},
        {"header section", [](auto& p, auto* c) { p.DrawHeaderControlSectionBorder(c, TRect{0, 0, 20, 10}, cxBordersAll, cxbsNormal); },
         {{0, 0, clBtnHighlight}, {19, 9, cl3DDkShadow}, {1, 1, cl3DLight}, {18, 8, clBtnShadow}}},
        {"border", [](auto& p, auto* c) { p.DrawBorder(c, TRect{0, 0, 20, 10}); },
         {{0, 0, clBtnShadow}, {19, 9, clBtnHighlight}, {1, 1, cl3DDkShadow}, {18, 8, cl3DLight}}},
        {"check border", [](auto& p, auto* c) { p.DrawCheckBorder(c, TRect{0, 0, 13, 13}, cxbsNormal); },
         {{0, 0, cl3DDkShadow}, {12, 12, cl3DLight}, {1, 1, clBtnShadow}, {11, 11, clBtnHighlight}}},
    };
    cases.insert(cases.end(), PagePatternCases.begin(), PagePatternCases.end());
    ExpectProbes(painter, cases);
    // The sizes must agree with the rings probed above: the default button has coloured rings at
    // depths 0, 1 and 2, while the pressed one is already white at (2, 2).
    EXPECT_EQ(painter.ButtonBorderSize(cxbsDefault), 3);
    EXPECT_EQ(painter.ButtonBorderSize(cxbsPressed), 2);
    EXPECT_EQ(painter.ButtonTextShift(), 1) << "a pressed caption moves by a pixel";
    // A pressed section has a single ring, with (1, 1) left white above, so its border counts one
    // pixel; the hot one counts two, as many as the rings of the normal section.
    EXPECT_EQ(painter.HeaderControlSectionBorderSize(cxbsPressed), 1);
    EXPECT_EQ(painter.HeaderControlSectionBorderSize(cxbsHot), 2);
}

TEST(FlatPainter, ButtonFramesCheckBordersAndPageArea) {
    TcxFlatLookAndFeelPainter painter;
    // Flat frames are one ring thinner than the Standard ones: a normal button stops at depth 0
    // and a default one at depth 1. Pressing swaps the two edge colours instead of adding a ring.
    // A pressed check box gets a second ring in the face colour, where a normal one shows
    // clWindow.
    std::vector<TClassicProbeCase> cases = {
        {"normal button", ButtonBorder(cxbsNormal),
         {{0, 0, clBtnHighlight}, {19, 9, clBtnShadow}, {1, 1, clWhite}}},
        {"default button", ButtonBorder(cxbsDefault),
         {{0, 0, clBlack}, {19, 9, clBlack}, {1, 1, clBtnHighlight}, {18, 8, clBtnShadow}, {2, 2, clWhite}}},
        {"pressed button", ButtonBorder(cxbsPressed), {{0, 0, clBtnShadow}, {19, 9, clBtnHighlight}, {1, 1, clWhite}}},
        {"pressed check", [](auto& p, auto* c) { p.DrawCheckBorder(c, TRect{0, 0, 13, 13}, cxbsPressed); },
         {{0, 0, clBtnShadow}, {12, 12, clBtnHighlight}, {1, 1, clBtnFace}, {11, 11, clBtnFace}, {2, 2, clWhite}}},
        {"normal check", [](auto& p, auto* c) { p.DrawCheckBorder(c, TRect{0, 0, 13, 13}, cxbsNormal); },
         {{1, 1, clWindow}, {11, 6, clWindow}}},
        {"border", [](auto& p, auto* c) { p.DrawBorder(c, TRect{0, 0, 20, 10}); },
         {{0, 0, clBtnShadow}, {19, 9, clBtnHighlight}, {1, 1, clWhite}}},
    };
    cases.insert(cases.end(), PagePatternCases.begin(), PagePatternCases.end());
    ExpectProbes(painter, cases);
    EXPECT_EQ(painter.ButtonBorderSize(cxbsDefault), 2) << "black frame and a one-pixel edge";
    EXPECT_EQ(painter.ButtonBorderSize(cxbsNormal), 1);
    // The returned value is compared without ColorToRGB, so the painter has to hand back the
    // system colour constant itself and not the RGB value it currently stands for.
    EXPECT_EQ(painter.GetSplitterOuterColor(true), cl3DDkShadow);
    EXPECT_EQ(painter.GetSplitterOuterColor(false), clBtnShadow);
}

TEST(ClassicPainters, IdentityAndSizes) {
    TcxStandardLookAndFeelPainter standard;
    TcxFlatLookAndFeelPainter flat;
    EXPECT_EQ(standard.LookAndFeelName(), u"Standard");
    EXPECT_EQ(standard.LookAndFeelStyle(), lfsStandard);
    EXPECT_EQ(flat.LookAndFeelName(), u"Flat");
    EXPECT_EQ(flat.LookAndFeelStyle(), lfsFlat);
    EXPECT_EQ(standard.ExpandButtonSize(), 12);
    EXPECT_EQ(flat.ExpandButtonSize(), 11);
    EXPECT_EQ(standard.BorderSize(), 2);
    EXPECT_EQ(flat.BorderSize(), 1);
    EXPECT_EQ(flat.SeparatorSize(), 2);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the comma inside the braces.
    EXPECT_EQ(standard.SortingMarkSize(), (TPoint{8, 7}));
    EXPECT_EQ(flat.SummarySortingMarkSize(), (TPoint{8, 8}));
    EXPECT_FALSE(standard.IsButtonHotTrack());
    EXPECT_FALSE(flat.IsButtonHotTrack());
    EXPECT_EQ(standard.DefaultSchedulerViewContentColor(), clWindow);
}

// The thumb rectangle covers the whole surface, so a single painted pixel would lower the red
// count below 16 * 30 = 480.
TEST(ClassicPainters, ADisabledThumbLeavesTheTrackAsItWas) {
    TcxStandardLookAndFeelPainter standard;
    TcxFlatLookAndFeelPainter flat;
    // Both casts are required: the braced list needs one common element type, and pointers to two
    // different painter classes do not give one.
    for (TcxCustomLookAndFeelPainter* painter : {static_cast<TcxCustomLookAndFeelPainter*>(&standard),
                                                 static_cast<TcxCustomLookAndFeelPainter*>(&flat)}) {
        TPainterSurface surface(16, 30, clRed);
        painter->DrawScrollBarPart(surface.Canvas(), false, TRect{0, 0, 16, 30}, sbpThumbnail, cxbsDisabled);
        EXPECT_EQ(surface.Count(clRed), 16 * 30) << (painter == &standard ? "standard" : "flat");
        // The normal thumb on the same surface is the control. It shows that the unchanged count
        // above comes from the disabled state and not from a call that draws nothing in general.
        painter->DrawScrollBarPart(surface.Canvas(), false, TRect{0, 0, 16, 30}, sbpThumbnail, cxbsNormal);
        EXPECT_LT(surface.Count(clRed), 16 * 30);
    }
}

TEST(ClassicPainters, HeaderJointsOnTheSidesWithNeighbours) {
    TcxStandardLookAndFeelPainter painter;
    const TRect cell{0, 0, 20, 10};
    // Samples the left edge at rows 1 and 8 and the right edge at rows 0, 1 and 8, in that order.
    // Row 0 is taken on the right because the top line ends there. The red start colour would
    // reveal an edge pixel that was not drawn.
    auto joints = [&](TcxNeighbors ANeighbors) {
        TPainterSurface surface(20, 10, clRed);
        painter.DrawHeaderBorder(surface.Canvas(), cell, ANeighbors, cxBordersAll);
        return std::vector<TColor>{surface.At(0, 1), surface.At(0, 8), surface.At(19, 0), surface.At(19, 1),
                                   surface.At(19, 8)};
    };
    const TColor light = TColor(ColorToRGB(clBtnHighlight)), shadow = TColor(ColorToRGB(clBtnShadow)),
                 face = TColor(ColorToRGB(clBtnFace));
    EXPECT_EQ(joints({}), (std::vector<TColor>{light, light, shadow, shadow, shadow}));
    // A neighbour turns the joint on its side into the face colour. With one on the right, the
    // corner (19, 0) changes from shadow to highlight, since the top line then runs through to the
    // edge.
    EXPECT_EQ(joints({nLeft, nRight}), (std::vector<TColor>{face, face, light, face, face}));
    // Neighbours above and below leave the sampled sides alone: the left edge changes because of
    // nLeft, and the right edge looks as it does with no neighbours.
    EXPECT_EQ(joints({nLeft, nTop, nBottom}), (std::vector<TColor>{face, face, shadow, shadow, shadow}));
}

// The Standard painter drawing its group expand button by the base operation.
class TStandardWithBaseGroupExpandButton : public TcxStandardLookAndFeelPainter {
public:
    // The qualified call skips virtual dispatch and with it the Standard override. Virtual calls
    // made inside the base operation still reach the Standard painter, so this gives the look to
    // expect when no Flat painter can be borrowed.
    void DrawGroupExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded, TcxButtonState AState) override {
        TcxCustomLookAndFeelPainter::DrawGroupExpandButton(ACanvas, R, AExpanded, AState);
    }
};

TEST(ClassicPainters, StandardGroupExpandButtonIsFlatsWhileFlatIsRegistered) {
    // The test depends on the global manager already holding a Flat painter; without one the first
    // comparison in the loop could not hold.
    ASSERT_NE(cxLookAndFeelPaintersManager->GetPainter(lfsFlat), nullptr);
    TcxStandardLookAndFeelPainter standard;
    // This instance is separate from the registered one, so it stays usable as a reference while
    // the manager has no Flat painter.
    TcxFlatLookAndFeelPainter flat;
    TStandardWithBaseGroupExpandButton base;
    auto drawn = [](TcxCustomLookAndFeelPainter& APainter, TcxButtonState AState) {
        TPainterSurface surface(15, 15);
        APainter.DrawGroupExpandButton(surface.Canvas(), TRect{0, 0, 15, 15}, true, AState);
        std::vector<TColor> pixels;
        for (Integer y = 0; y < 15; ++y)
            for (Integer x = 0; x < 15; ++x) pixels.push_back(surface.At(x, y));
        return pixels;
    };
    for (TcxButtonState state : {cxbsNormal, cxbsPressed}) {
        const std::vector<TColor> flatButton = drawn(flat, state), baseButton = drawn(base, state);
        ASSERT_NE(flatButton, baseButton) << "the two looks must differ for the test to mean anything";
        EXPECT_EQ(drawn(standard, state), flatButton);
        // The same standard object is drawn before and after this call, which shows that the Flat
        // painter is looked up at each drawing and not remembered from an earlier one.
        ASSERT_TRUE(cxLookAndFeelPaintersManager->Unregister(u"Flat"));
        EXPECT_EQ(drawn(standard, state), baseButton);
        // The registration has to be put back before the next state is tried and before other
        // tests use the manager. The check just above is an EXPECT, so its failure does not skip
        // this line as an ASSERT would.
        cxLookAndFeelPaintersManager->Register(new TcxFlatLookAndFeelPainter());
    }
}

}  // namespace

namespace {

// Converts a 0xRRGGBB literal to TColor, which keeps red in the lowest byte. For example 0xB4B4DA
// gives B4 | B400 | DA0000 = 0xDAB4B4.
constexpr TColor HexRgb(Cardinal ARgb) {
    return TColor(((ARgb >> 16) & 0xFF) | (ARgb & 0xFF00) | ((ARgb & 0xFF) << 16));
}

// A 20 x 14 button with a drop-down triangle as its symbol, drawn as a scroll button would be.
struct TUltraFlatButton {
    TPainterSurface surface{20, 14};
    // The surface member is built before this body runs. The button has to come first, because its
    // fill would otherwise cover the arrow.
    TUltraFlatButton(TcxUltraFlatLookAndFeelPainter& APainter, TcxButtonState AState) {
        APainter.DrawButton(surface.Canvas(), TRect{0, 0, 20, 14}, String(), AState);
        APainter.DrawScrollBarArrow(surface.Canvas(), TRect{0, 0, 20, 14}, AState, adDown);
    }
};

TEST(UltraFlatPainter, HotAndPressedButtonsTakeTheLightSelectionColours) {
    TcxUltraFlatLookAndFeelPainter painter;
    struct TCase {
        TcxButtonState state;
        TColor frame, fill, symbol;
    };
    // The two HexRgb fills are literal values and so hold only under the system colours in force
    // here. The next test sets other ones and gets a different fill.
    const TCase cases[] = {
        {cxbsNormal, clBtnText, clBtnFace, clBtnText},
        {cxbsHot, clHighlight, HexRgb(0xB4B4DA), clBtnText},
        {cxbsPressed, clHighlight, HexRgb(0x8181B9), clHighlightText},
        {cxbsDisabled, clBtnShadow, clBtnFace, clBtnShadow},
    };
    for (const TCase& c : cases) {
        TUltraFlatButton button(painter, c.state);
        EXPECT_EQ(button.surface.At(0, 0), TColor(ColorToRGB(c.frame))) << c.state;
        EXPECT_EQ(button.surface.At(19, 13), TColor(ColorToRGB(c.frame))) << c.state;
        EXPECT_EQ(button.surface.At(2, 2), TColor(ColorToRGB(c.fill))) << c.state;
        EXPECT_EQ(button.surface.At(10, 7), TColor(ColorToRGB(c.symbol))) << c.state << ": the arrow does not move";
        // The symbol state stays normal for each state in the table, although the arrow's colour
        // does change, for instance to clHighlightText when pressed.
        EXPECT_EQ(painter.ButtonSymbolState(c.state), cxbsNormal);
    }
    EXPECT_EQ(painter.ButtonTextShift(), 0);
    TPainterSurface defaultButton(20, 14);
    painter.DrawButtonBorder(defaultButton.Canvas(), TRect{0, 0, 20, 14}, cxbsDefault);
    EXPECT_EQ(defaultButton.At(0, 0), TColor(ColorToRGB(clWindowFrame)));
    // Depths 0 and 1 share one colour, so the default frame is a two-pixel line, which
    // ButtonBorderSize has to report as 2.
    EXPECT_EQ(defaultButton.At(1, 1), TColor(ColorToRGB(clWindowFrame)));
    EXPECT_EQ(painter.ButtonBorderSize(cxbsDefault), 2);
}

TEST(UltraFlatPainter, ABlackOrWhiteButtonFaceFillsHotAndPressedWithThePlainHighlight) {
    TcxUltraFlatLookAndFeelPainter painter;
    for (COLORREF face : {RGB(0, 0, 0), RGB(255, 255, 255)}) {
        // The colours must be in place before any button is drawn, because the expected fill is
        // the highlight set here. Black and white faces are both tried, as each must give the
        // plain highlight and not a mixture.
        TSysColorsScope colours({{COLOR_BTNFACE, face}, {COLOR_HIGHLIGHT, RGB(0, 0x60, 0xC0)}});
        for (TcxButtonState state : {cxbsHot, cxbsPressed}) {
            TUltraFlatButton button(painter, state);
            // RGB already puts red in the low byte as TColor does, so no HexRgb conversion is
            // needed.
            EXPECT_EQ(button.surface.At(2, 2), TColor(RGB(0, 0x60, 0xC0))) << state;
        }
    }
}

TEST(UltraFlatPainter, HeaderExDrawsItsBorderOnePixelInside) {
    TcxUltraFlatLookAndFeelPainter painter;
    const TRect cell{0, 0, 30, 16};
    // Two probes lie on the outermost ring and two on the ring inside it. DrawHeader and
    // DrawHeaderEx must give opposite answers: the border colour moves from the outer pair to the
    // inner pair, and the face colour takes its place.
    auto border = [](TPainterSurface& ASurface) {
        return std::vector<TColor>{ASurface.At(0, 0), ASurface.At(29, 15), ASurface.At(28, 14), ASurface.At(1, 1)};
    };
    const TColor text = TColor(ColorToRGB(clBtnText)), face = TColor(ColorToRGB(clBtnFace));
    TPainterSurface ex(30, 16), plain(30, 16);
    painter.DrawHeaderEx(ex.Canvas(), cell, cell, TcxNeighbors{}, cxBordersAll, cxbsNormal, taLeftJustify, vaCenter,
                         false, false, String(), nullptr, clBtnText, clBtnFace);
    painter.DrawHeader(plain.Canvas(), cell, cell, TcxNeighbors{}, cxBordersAll, cxbsNormal, taLeftJustify, vaCenter,
                       false, false, String(), nullptr, clBtnText, clBtnFace);
    EXPECT_EQ(border(ex), (std::vector<TColor>{face, face, text, text}));
    EXPECT_EQ(border(plain), (std::vector<TColor>{text, text, face, face}));
    // The left and top borders are dropped where there is a neighbour, but the right one stays
    // despite nRight. Two adjacent cells thus share a single line, drawn by the cell on the left.
    EXPECT_EQ(painter.HeaderBorders({nLeft, nTop, nRight}), (TcxBorders{bRight, bBottom}));
}

TEST(UltraFlatPainter, BevelsAreSingleLinesAndScrollPartsTrackTheMouse) {
    TcxUltraFlatLookAndFeelPainter painter;
    TPainterSurface bevel(20, 12);
    painter.DrawBevelShape(bevel.Canvas(), TRect{0, 0, 20, 12}, dxbsFrame, dxbsLowered);
    // Two full rows of 20 plus two columns over the 10 rows between them make 60 pixels. With the
    // 18 * 10 = 180 white ones inside, that accounts for the whole 20 x 12 surface.
    EXPECT_EQ(bevel.Count(clBtnShadow), 2 * 20 + 2 * 10) << "one frame of one colour";
    EXPECT_EQ(bevel.Count(clWhite), 18 * 10);
    TPainterSurface thumb(16, 30);
    painter.DrawScrollBarPart(thumb.Canvas(), false, TRect{0, 0, 16, 30}, sbpThumbnail, cxbsHot);
    EXPECT_EQ(thumb.At(0, 0), TColor(ColorToRGB(clHighlight)));
    // A hot thumb takes the same fill as a hot button in the test of the selection colours.
    EXPECT_EQ(thumb.At(5, 5), HexRgb(0xB4B4DA));
    EXPECT_EQ(painter.GetSplitterSize(true), (TSize{17, 1}));
    EXPECT_EQ(painter.GetSplitterSize(false), (TSize{1, 17}));
    EXPECT_EQ(painter.FilterCloseButtonSize(), (TPoint{16, 15}));
}

TEST(UltraFlatPainter, RadioBodiesFollowTheState) {
    TcxUltraFlatLookAndFeelPainter painter;
    EXPECT_EQ(painter.RadioButtonBodyColor(cxbsNormal), clWindow);
    EXPECT_EQ(painter.RadioButtonBodyColor(cxbsHot), HexRgb(0xB4B4DA));
    EXPECT_EQ(painter.RadioButtonBodyColor(cxbsPressed), HexRgb(0x8181B9));
    EXPECT_EQ(painter.RadioButtonBodyColor(cxbsDisabled), clBtnFace);
    // The default state falls in with disabled and not with normal: its body is clBtnFace, where a
    // normal one is clWindow.
    EXPECT_EQ(painter.RadioButtonBodyColor(cxbsDefault), clBtnFace);
}

}  // namespace
