// The base painter: identity, caches, the shared resources, the touch-mode minimum, metrics and
// default colours.
#include "PainterTestSupport.h"

#include "controls/lookandfeel/cxLookAndFeelPaintersResources.h"
#include "controls/lookandfeel/dxOffice11.h"
#include "controls/lookandfeel/dxSkinsCore.h"
#include "platform/rtl/CodePage.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/SystemBitmaps.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using TPainterInteger = std::function<Integer(TTestLookAndFeelPainter&)>;
using TPainterColor = std::function<TColor(TTestLookAndFeelPainter&)>;

}  // namespace

// These are the answers a derived painter inherits when it overrides nothing, so a change here
// reaches the styles that rely on them.
TEST(LookAndFeelPainterBase, IdentityOfTheBasePainter) {
    TTestLookAndFeelPainter painter;
    EXPECT_EQ(painter.LookAndFeelName(), u"");
    EXPECT_EQ(painter.LookAndFeelStyle(), lfsStandard);
    EXPECT_FALSE(painter.IsInternalPainter());
    EXPECT_FALSE(painter.NeedRedrawOnResize());
    // The argument is passed by reference and could be overwritten. A pointer to a local variable
    // makes such a write visible, which a null pointer might not.
    int marker = 0;
    void* data = &marker;
    EXPECT_FALSE(painter.GetPainterData(data));
    EXPECT_EQ(data, &marker) << "the data is left as it was";
}

// ---- Details: what a skin selector lists a built-in style with

namespace {

// Differs from the test painter in its name alone. The style icons are found by that name, so a
// case can pick its resources simply by choosing one.
struct TStyleNamedPainter : TTestLookAndFeelPainter {
    String name;
    explicit TStyleNamedPainter(String AName) : name(std::move(AName)) {}
    String LookAndFeelName() override { return name; }
};

// The pixels of a PNG resource, or of the default skin icon of that size.
TRGBColors StyleIconResourceBits(const String& AName) {
    // Decodes the resource directly, without going through a painter, to give an independent
    // expectation for the icons in the details.
    TdxPNGImage image;
    image.LoadFromResource(0, AName, u"PNG");
    return image.GetBitmapBits();
}

TRGBColors DefaultSkinIconBits(TdxSkinIconSize ASize) {
    // A new details object with its icon reset holds the default picture, so the expectation does
    // not depend on any painter having made details before.
    TdxSkinDetails details;
    details.ResetIcon(ASize);
    return details.Icons(ASize)->GetBitmapBits();
}

}  // namespace

TEST(LookAndFeelPainterBase, GetPainterDetailsAnswersTrueWithAnEmptyNameOnTheBase) {
    TTestLookAndFeelPainter painter;
    // Starting from null proves that the call itself supplied the object; the ASSERT on the
    // pointer then protects the accesses that follow.
    TdxSkinDetails* details = nullptr;
    ASSERT_TRUE(painter.GetPainterDetails(details));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->Name(), u"");
    EXPECT_EQ(details->DisplayName(), u"");
    // The doubled ampersand is the usual escape in Windows captions, where a single one would mark
    // an accelerator key.
    EXPECT_EQ(details->GroupName(), u"Built-In Look && Feel Styles");
    // The second request has to return the same object, so a caller may keep the pointer and need
    // not expect a new set of details for each call.
    TdxSkinDetails* again = nullptr;
    painter.GetPainterDetails(again);
    EXPECT_EQ(again, details) << "made once and kept";
    // No style icon under an empty name: both sizes show the default skin icon.
    EXPECT_EQ(details->Icons(sis16)->GetBitmapBits(), DefaultSkinIconBits(sis16));
    // An empty name must not match a resource by accident; falling back for each size separately
    // is tested further in DetailsCarryTheStyleIconsWhereTheProgramHasThem.
    EXPECT_EQ(details->Icons(sis48)->GetBitmapBits(), DefaultSkinIconBits(sis48));
}

// The resource name is made of a common prefix, the style name in capitals and the icon size. The
// painter name "office11" with size 16 thus leads to the ending OFFICE1116, which also shows that
// the case of the name does not matter.
TEST(LookAndFeelPainterBase, DetailsCarryTheStyleIconsWhereTheProgramHasThem) {
    // One size only, and a damaged picture: neither may fail the details.
    RegisterResource(u"CX_LOOKANDFEELSTYLEICON_TESTHALF16", u"PNG",
                     *FindResourceBytes(u"CX_LOOKANDFEELSTYLEICON_FLAT16", u"PNG"));
    // Only the 48 pixel icon is registered for this name. As it cannot be decoded and the 16 pixel
    // one is absent, the table expects the default icon in both sizes.
    RegisterResource(u"CX_LOOKANDFEELSTYLEICON_TESTBROKEN48", u"PNG", TBytes{0x89, 'P', 'N', 'G', 1, 2, 3});
    struct Case {
        const char16_t* name;
        const char16_t* icon16;  // resource expected in the small icon, or null for the default
        const char16_t* icon48;
    };
    const Case cases[] = {
        {u"Flat", u"CX_LOOKANDFEELSTYLEICON_FLAT16", u"CX_LOOKANDFEELSTYLEICON_FLAT48"},
        {u"office11", u"CX_LOOKANDFEELSTYLEICON_OFFICE1116", u"CX_LOOKANDFEELSTYLEICON_OFFICE1148"},
        {u"UltraFlat", u"CX_LOOKANDFEELSTYLEICON_ULTRAFLAT16", u"CX_LOOKANDFEELSTYLEICON_ULTRAFLAT48"},
        {u"TestHalf", u"CX_LOOKANDFEELSTYLEICON_TESTHALF16", nullptr},
        {u"TestBroken", nullptr, nullptr},
        {u"NoSuchStyle", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Each case has a painter of its own because the details are kept after the first request
        // and would otherwise carry the previous name.
        TStyleNamedPainter painter(c.name);
        TdxSkinDetails* details = nullptr;
        ASSERT_TRUE(painter.GetPainterDetails(details)) << StringToUtf8(c.name);
        // The name is reported exactly as the painter gives it, so "office11" stays in lower case
        // although its resource is found in capitals.
        EXPECT_EQ(details->Name(), c.name);
        EXPECT_EQ(details->DisplayName(), c.name);
        // The sizes are checked independently, since a style may have a picture for one of them
        // and fall back to the default for the other, as TestHalf does.
        const std::pair<TdxSkinIconSize, const char16_t*> icons[] = {{sis16, c.icon16}, {sis48, c.icon48}};
        for (const auto& [size, resource] : icons) {
            const TRGBColors expected = resource ? StyleIconResourceBits(resource) : DefaultSkinIconBits(size);
            // Two empty arrays would compare equal, so a picture that failed to load on the
            // expected side has to stop the test here.
            ASSERT_FALSE(expected.empty());
            // Checks the size as well as the pixels, so a mismatch in width is reported in plain
            // figures beside the comparison of the bits.
            EXPECT_EQ(details->Icons(size)->Width(), size == sis16 ? 16 : 48) << StringToUtf8(c.name);
            EXPECT_EQ(details->Icons(size)->GetBitmapBits(), expected) << StringToUtf8(c.name) << " size " << size;
        }
    }
}

// The four states are stacked in one picture, one above the other. The button is therefore as wide
// as the picture and a quarter of its height.
TEST(LookAndFeelPainterBase, BackButtonImageIsLoadedOnceWithFourStates) {
    TTestLookAndFeelPainter painter;
    TdxSmartImage* image = painter.BackButtonImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(painter.BackButtonImage(), image) << "kept after the first use";
    // An empty image would make both size checks below pass trivially with zeros, so its content
    // is required first.
    ASSERT_FALSE(image->Empty());
    EXPECT_EQ(painter.GetBackButtonSize().cx, image->Width());
    // Multiplying the button height instead of dividing the image height also fails when the
    // picture's height is not a multiple of four.
    EXPECT_EQ(painter.GetBackButtonSize().cy * 4, image->Height());
}

TEST(LookAndFeelPainterBase, SharedResourcesAfterStartUp) {
    // The image list and the patterns are reached through free functions, without a painter: they
    // are shared by the styles and have to be ready once the program has started.
    TImageList* images = cxIndicatorImages();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->Count(), 6);
    // Indices 0 and 1 are the valid ones; the call after the loop shows that the next index gives
    // null and not a stray pointer.
    for (Integer i = 0; i < 2; ++i) {
        TBitmap* pattern = cxLookAndFeelPainterPagePattern(i);
        ASSERT_NE(pattern, nullptr);
        EXPECT_EQ(pattern->Width(), 8);
        EXPECT_EQ(pattern->Height(), 8);
    }
    EXPECT_EQ(cxLookAndFeelPainterPagePattern(2), nullptr);
    // The system check-box bitmap holds four columns and three rows of glyphs.
    HBITMAP checkBoxes = LoadBitmap(nullptr, OBM_CHECKBOXES);
    // The description is copied into a local structure, so the bitmap handle can be deleted before
    // the sizes are compared.
    BITMAP info{};
    ASSERT_TRUE(ReadBitmapDescription(checkBoxes, info));
    DeleteObject(checkBoxes);
    // One cell of the grid is the glyph size, by integer division: the width over four columns and
    // the height over three rows.
    EXPECT_EQ(cxCheckBoxGlyphSize().cx, info.bmWidth / 4);
    EXPECT_EQ(cxCheckBoxGlyphSize().cy, info.bmHeight / 3);
    TTestLookAndFeelPainter painter;
    // The base painter takes the width of its check box from the shared glyph size, so both have
    // to agree.
    EXPECT_EQ(painter.CheckButtonSize().cx, cxCheckBoxGlyphSize().cx);
}

TEST(LookAndFeelPainterBase, PagePatternsAlternateInTheCurrentSystemColours) {
    // The patterns are bitmaps painted in advance and do not follow a change of system colours by
    // themselves. Repainting first makes the result independent of colour changes made by earlier
    // tests.
    RepaintPagePatterns();
    struct Case {
        Integer x, y;
        TColor pattern0, pattern1;
    };
    // The colour depends on whether x + y is even or odd. Pixels (0, 0) and (1, 1) are even and
    // get the first colour; (1, 0) gives 1 and (6, 7) gives 13, both odd, and get the second.
    const Case cases[] = {{0, 0, clBtnFace, clBlack},
                          {1, 1, clBtnFace, clBlack},
                          {1, 0, clBtnHighlight, cl3DDkShadow},
                          {6, 7, clBtnHighlight, cl3DDkShadow}};
    for (const Case& c : cases) {
        // Pixels returns plain RGB values, so the expected system constants are resolved before
        // the comparison.
        EXPECT_EQ(cxLookAndFeelPainterPagePattern(0)->Canvas()->Pixels(c.x, c.y), ColorToRGB(c.pattern0));
        EXPECT_EQ(cxLookAndFeelPainterPagePattern(1)->Canvas()->Pixels(c.x, c.y), ColorToRGB(c.pattern1));
    }
}

TEST(LookAndFeelPainterBase, SeparatorBoundsCentreTheBandWithTheExtraPixelAfterTheCentre) {
    TTestLookAndFeelPainter painter;
    struct Case {
        TRect bounds;
        Integer size;
        bool vertical;
        TRect expected;
    };
    // The band starts at the centre minus half its size, both rounded down, and keeps its full
    // size. For the height 10 and size 4 that is 5 - 2 = 3, so it covers rows 3 to 6. In the last
    // case the centre is -5 and the start -5 - 1 = -6; rounding towards zero, as integer division
    // in C++ does, would shift the band by one pixel.
    const Case cases[] = {
        {{0, 0, 20, 8}, 3, true, {9, 0, 12, 8}},     // cx 10: columns 9 to 11
        {{0, 0, 21, 8}, 2, true, {9, 0, 11, 8}},     // cx 10 (21 taken down to 20)
        {{0, 4, 30, 14}, 1, false, {0, 9, 30, 10}},  // cy 9
        {{0, 0, 30, 10}, 4, false, {0, 3, 30, 7}},
        {{-9, 0, 0, 4}, 3, true, {-6, 0, -3, 4}},  // -4.5 rounds down to -5
    };
    // Across the band's direction the rectangle keeps its bounds, so a vertical separator has the
    // full height and a horizontal one the full width.
    for (const Case& c : cases)
        EXPECT_EQ(painter.SeparatorBounds(c.bounds, c.size, c.vertical), c.expected) << c.size << " " << c.vertical;
}

TEST(LookAndFeelPainterBase, FooterCellBoundsInsetByTheBorderAndTwoMoreForText) {
    // Overrides the border size alone. The inherited bounds methods have to ask for it through the
    // virtual call, or the override would have no effect on them.
    struct TBorderedFooter : TTestLookAndFeelPainter {
        Integer FooterCellBorderSize() override { return 1; }
    };
    TTestLookAndFeelPainter base;
    TBorderedFooter bordered;
    const TRect bounds{10, 10, 50, 30};
    EXPECT_EQ(base.FooterCellContentBounds(bounds), bounds);
    // The text inset is the border plus two on each side: 10 + 0 + 2 = 12 for the base and 10 + 1
    // + 2 = 13 with the border of one, while the right edge goes from 50 to 48 and 47.
    EXPECT_EQ(base.FooterCellTextBounds(bounds), (TRect{12, 12, 48, 28}));
    EXPECT_EQ(bordered.FooterCellContentBounds(bounds), (TRect{11, 11, 49, 29}));
    EXPECT_EQ(bordered.FooterCellTextBounds(bounds), (TRect{13, 13, 47, 27}));
}

TEST(LookAndFeelPainterBase, HighlightTextColourFollowsTheSystemVersion) {
    TTestLookAndFeelPainter painter;
    {
        // The flag is a global that other code reads too. The scope object sets it for this block
        // and puts it back at the end, so both versions can be tested on any system.
        TValueScope<bool> vista(IsWinVistaOrLater, true);
        EXPECT_EQ(painter.DefaultHighlightTextColor(), TColor(0xCC6600));
        // An active header takes the highlight text colour, so it has to change together with it
        // in both blocks.
        EXPECT_EQ(painter.DefaultDateNavigatorHeaderTextColor(true), TColor(0xCC6600));
    }
    {
        TValueScope<bool> earlier(IsWinVistaOrLater, false);
        EXPECT_EQ(painter.DefaultHighlightTextColor(), clHighlightText);
        EXPECT_EQ(painter.DefaultDateNavigatorHeaderTextColor(true), clHighlightText);
    }
    // Checked outside the blocks, with the flag at its own value: a header that is not highlighted
    // uses the button text colour.
    EXPECT_EQ(painter.DefaultDateNavigatorHeaderTextColor(false), clBtnText);
}

// ---- Touch mode

namespace {

// A painter whose elements are small enough to be raised.
struct TSmallElementsPainter : TTestLookAndFeelPainter {
    // Below the touch minimum of 27 but not zero, so this size is raised, unlike the zero that the
    // base painter reports.
    Integer ExpandButtonSize() override { return 12; }
    // The height of zero lets a single call show both rules: the width is lifted and the height is
    // left alone.
    TSize CheckButtonSize() override { return TSize{13, 0}; }
};

}  // namespace

// Zero means that the element is absent, so raising it would reserve room for something that is
// not drawn. Sizes already above the minimum stay as they are.
TEST(LookAndFeelPainterBase, TouchModeLiftsSmallSizesToAFingerAndLeavesZero) {
    TTestLookAndFeelPainter base;
    TSmallElementsPainter small;
    // The minimum is given for 96 dpi and scaled to the current screen. The table has the unscaled
    // 27 written in, so the next line stops the test on a screen where the figures would not hold.
    const Integer finger = ScaleByCurrentDPI(27);
    ASSERT_EQ(finger, 27) << "the pinned screen has 96 dpi";
    struct Case {
        const char* what;
        // The loop passes in the base painter, but the entries for the small elements ignore that
        // argument and use the captured painter instead.
        TPainterInteger metric;
        Integer normal, touch;
    };
    // A header adds 4 to the text height: 13 gives 17, which touch mode lifts to 27, while 30
    // gives 34 and is large enough already. The sorting mark is an exception, growing from 16 to
    // 20 and not to the full finger size.
    const Case cases[] = {
        {"ExpandButtonAreaSize", [&](auto&) { return small.ExpandButtonAreaSize(); }, 12, 27},
        {"ExpandButtonAreaSize of 0", [&](auto&) { return base.ExpandButtonAreaSize(); }, 0, 0},
        {"CheckButtonAreaSize.cx", [&](auto&) { return small.CheckButtonAreaSize().cx; }, 13, 27},
        {"CheckButtonAreaSize.cy of 0", [&](auto&) { return small.CheckButtonAreaSize().cy; }, 0, 0},
        {"HeaderHeight(13)", [&](auto&) { return base.HeaderHeight(13); }, 17, 27},
        {"HeaderHeight(30)", [&](auto&) { return base.HeaderHeight(30); }, 34, 34},
        {"FilterDropDownButtonSize.X", [&](auto&) { return base.FilterDropDownButtonSize().X; }, 15, 27},
        {"FilterDropDownButtonSize.Y", [&](auto&) { return base.FilterDropDownButtonSize().Y; }, 0, 0},
        {"BreadcrumbEditDropDownButtonWidth", [&](auto&) { return base.BreadcrumbEditDropDownButtonWidth(); },
         GetSystemMetrics(SM_CXHSCROLL), 27},
        {"SortingMarkAreaSize.X", [&](auto&) { return base.SortingMarkAreaSize().X; }, 16, 20},
    };
    for (const Case& c : cases) {
        {
            // Touch mode is switched off explicitly, so the normal figures hold whatever value the
            // flag had before the test.
            TValueScope<bool> touch(RootTouchMode, false);
            EXPECT_EQ(c.metric(base), c.normal) << c.what;
        }
        // The first scope has ended with its block, so the two settings do not overlap. This one
        // lasts to the end of the loop body, and the flag is restored before the next case begins.
        TValueScope<bool> touch(RootTouchMode, true);
        EXPECT_EQ(c.metric(base), c.touch) << c.what << " in touch mode";
    }
    EXPECT_EQ(CheckTouchModeMinSize(-3), -3);
    // The loop's scopes have been left by now. A value of 5 is far below the minimum and would
    // come back as 27 if touch mode had stayed on.
    EXPECT_EQ(CheckTouchModeMinSizeXY(TPoint{5, 40}), (TPoint{5, 40})) << "touch mode is off again";
}

// ---- Metrics and colours as tables

TEST(LookAndFeelPainterBase, MetricsOfTheBase) {
    // One painter serves the whole table, so the metrics must not depend on the order in which
    // they are asked for.
    TTestLookAndFeelPainter painter;
    struct Case {
        const char* what;
        // Held as a function so that the loop calls it, and a failure is reported with the name of
        // its own entry.
        TPainterInteger metric;
        Integer expected;
    };
    // These two helpers pick one coordinate of a returned point, since the table compares single
    // integers. Entries that use them capture by reference, which is fine because the table does
    // not outlive the test body.
    auto x = [](TPoint P) { return P.X; };
    auto y = [](TPoint P) { return P.Y; };
    // Sizes that depend on the system, such as the size grip, are compared with GetSystemMetrics
    // and not with a fixed figure. The alert window buttons show both ways of using an argument:
    // the close button answers 10 whatever size is passed in, while a custom button returns the 3
    // it was given.
    const Case cases[] = {
        {"BorderSize", [](auto& p) { return p.BorderSize(); }, 0},
        {"SeparatorSize", [](auto& p) { return p.SeparatorSize(); }, 0},
        {"ButtonBorderSize(default)", [](auto& p) { return p.ButtonBorderSize(cxbsDefault); }, 0},
        {"ButtonBorderSize(normal)", [](auto& p) { return p.ButtonBorderSize(cxbsNormal); }, 0},
        {"ButtonTextOffset", [](auto& p) { return p.ButtonTextOffset(); }, 0},
        {"ButtonTextShift", [](auto& p) { return p.ButtonTextShift(); }, 0},
        {"ExpandButtonSize", [](auto& p) { return p.ExpandButtonSize(); }, 0},
        {"GroupExpandButtonSize", [](auto& p) { return p.GroupExpandButtonSize(); }, 15},
        {"SmallExpandButtonSize", [](auto& p) { return p.SmallExpandButtonSize(); }, 9},
        {"CheckBorderSize", [](auto& p) { return p.CheckBorderSize(); }, 2},
        {"LabelLineHeight", [](auto& p) { return p.LabelLineHeight(); }, 2},
        {"HeaderBorderSize", [](auto& p) { return p.HeaderBorderSize(); }, 0},
        {"HeaderControlSectionBorderSize(pressed)",
         [](auto& p) { return p.HeaderControlSectionBorderSize(cxbsPressed); }, 1},
        {"HeaderControlSectionBorderSize(normal)",
         [](auto& p) { return p.HeaderControlSectionBorderSize(cxbsNormal); }, 1},
        {"SortingMarkSize.X", [&](auto& p) { return x(p.SortingMarkSize()); }, 0},
        {"SummarySortingMarkSize.Y", [&](auto& p) { return y(p.SummarySortingMarkSize()); }, 0},
        {"FooterBorderSize", [](auto& p) { return p.FooterBorderSize(); }, 0},
        {"FooterCellBorderSize", [](auto& p) { return p.FooterCellBorderSize(); }, 0},
        {"FooterCellOffset", [](auto& p) { return p.FooterCellOffset(); }, 0},
        {"FooterSeparatorSize", [](auto& p) { return p.FooterSeparatorSize(); }, 1},
        {"TabBorderSize", [](auto& p) { return p.TabBorderSize(false); }, 0},
        {"GridBordersOverlapSize", [](auto& p) { return p.GridBordersOverlapSize(); }, 0},
        {"FilterCloseButtonSize.X", [&](auto& p) { return x(p.FilterCloseButtonSize()); }, 16},
        {"FilterCloseButtonSize.Y", [&](auto& p) { return y(p.FilterCloseButtonSize()); }, 14},
        {"FilterActivateButtonSize.X", [&](auto& p) { return x(p.FilterActivateButtonSize()); }, 13},
        {"FilterSmartTagSize.cx", [](auto& p) { return p.FilterSmartTagSize().cx; }, 10},
        {"GetSplitterSize(horizontal).cx", [](auto& p) { return p.GetSplitterSize(true).cx; }, 17},
        {"GetSplitterSize(horizontal).cy", [](auto& p) { return p.GetSplitterSize(true).cy; }, 2},
        {"GetSplitterSize(vertical).cx", [](auto& p) { return p.GetSplitterSize(false).cx; }, 2},
        {"ScrollBarMinimalThumbSize", [](auto& p) { return p.ScrollBarMinimalThumbSize(true); }, 8},
        {"SmallCloseButtonSize.cx", [](auto& p) { return p.SmallCloseButtonSize().cx; }, 14},
        {"SmallCloseButtonSize.cy", [](auto& p) { return p.SmallCloseButtonSize().cy; }, 15},
        {"SizeGripSize.cx", [](auto& p) { return p.SizeGripSize().cx; }, GetSystemMetrics(SM_CXVSCROLL)},
        {"ClockSize.cx", [](auto& p) { return p.ClockSize().cx; }, 130},
        {"GetZoomInButtonSize.cy", [](auto& p) { return p.GetZoomInButtonSize().cy; }, 15},
        {"NavigatorButtonMinSize.cx", [](auto& p) { return p.NavigatorButtonMinSize().cx; }, 17},
        {"NavigatorButtonMinSize.cy", [](auto& p) { return p.NavigatorButtonMinSize().cy; }, 19},
        {"NavigatorButtonGlyphSize.cx", [](auto& p) { return p.NavigatorButtonGlyphSize().cx; }, 11},
        {"GetCommandLinkGlyphSize.cx", [](auto& p) { return p.GetCommandLinkGlyphSize().cx; }, 20},
        {"GetCommandLinkMargins.Top", [](auto& p) { return p.GetCommandLinkMargins().Top; }, 10},
        {"ScreenTipGetFooterLineSize", [](auto& p) { return p.ScreenTipGetFooterLineSize(); }, 3},
        {"ChartToolBoxDataLevelInfoBorderSize", [](auto& p) { return p.ChartToolBoxDataLevelInfoBorderSize(); }, 1},
        {"PrintPreviewPageBordersWidth.Right", [](auto& p) { return p.PrintPreviewPageBordersWidth().Right; }, 4},
        {"DropDownListBoxBordersSize", [](auto& p) { return p.DropDownListBoxBordersSize(); }, 3},
        {"DropDownListBoxSeparatorSize", [](auto& p) { return p.DropDownListBoxSeparatorSize(); }, 8},
        {"BreadcrumbEditNodeDelimiterSize", [](auto& p) { return p.BreadcrumbEditNodeDelimiterSize(); }, 16},
        {"BreadcrumbEditButtonContentOffsets.Left",
         [](auto& p) { return p.BreadcrumbEditButtonContentOffsets(true, false).Left; }, 3},
        {"BreadcrumbEditNodeTextOffsets.Top", [](auto& p) { return p.BreadcrumbEditNodeTextOffsets().Top; }, 4},
        {"DropDownListBoxItemImageOffsets.Left", [](auto& p) { return p.DropDownListBoxItemImageOffsets().Left; }, 5},
        {"AlertWindowButtonGlyphSize(close).cx",
         [](auto& p) { return p.AlertWindowButtonGlyphSize(awbkClose, TSize{3, 4}).cx; }, 10},
        {"AlertWindowButtonGlyphSize(custom).cx",
         [](auto& p) { return p.AlertWindowButtonGlyphSize(awbkCustom, TSize{3, 4}).cx; }, 3},
        {"GetEditPopupWindowBorderWidth(frame 3D)",
         [](auto& p) { return p.GetEditPopupWindowBorderWidth(epbsFrame3D); }, 4},
        {"GetEditPopupWindowBorderWidth(flat)", [](auto& p) { return p.GetEditPopupWindowBorderWidth(epbsFlat); }, 2},
        {"GetEditPopupWindowClientEdgeWidth(single)",
         [](auto& p) { return p.GetEditPopupWindowClientEdgeWidth(epbsSingle); }, 2},
        {"GetEditPopupWindowClientEdgeWidth(flat)",
         [](auto& p) { return p.GetEditPopupWindowClientEdgeWidth(epbsFlat); }, 1},
        {"GetContainerBorderWidth(thick)", [](auto& p) { return p.GetContainerBorderWidth(cbsThick); }, 2},
        {"GetContainerBorderWidth(office 2003)", [](auto& p) { return p.GetContainerBorderWidth(cbsOffice11); }, 1},
        {"GetContainerBorderWidth(none)", [](auto& p) { return p.GetContainerBorderWidth(cbsNone); }, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.metric(painter), c.expected) << c.what;
    // These answers are not integers and so do not fit the table above.
    EXPECT_FALSE(painter.IsButtonHotTrack());
    EXPECT_EQ(painter.FooterBorders(), cxBordersAll);
    EXPECT_EQ(painter.PopupBorderStyle(), pbsUltraFlat);
}

// Derived painters override only some of these colours and inherit the rest, so a changed default
// shows up in the styles that leave it alone.
TEST(LookAndFeelPainterBase, DefaultColoursOfTheBase) {
    TTestLookAndFeelPainter painter;
    struct Case {
        const char* what;
        // The painter is a parameter, so an entry needs no capture and the loop decides which
        // painter is asked.
        TPainterColor colour;
        TColor expected;
    };
    // The expected values are unresolved: clWindow and clWhite may look alike on screen but do not
    // match here, which matters because only the system constant follows the user's colours. The
    // value clDefault means that the painter leaves the choice to its caller. Methods with a
    // colour argument return it in the usual states, as the hot button symbol does with clRed, but
    // a disabled symbol or command link gives clBtnShadow and ignores the argument.
    const Case cases[] = {
        {"Content", [](auto& p) { return p.DefaultContentColor(); }, clWindow},
        {"ContentOdd", [](auto& p) { return p.DefaultContentOddColor(); }, clWindow},
        {"ContentText", [](auto& p) { return p.DefaultContentTextColor(); }, clWindowText},
        {"EditorBackground(disabled)", [](auto& p) { return p.DefaultEditorBackgroundColor(true); }, clDefault},
        {"EditorText(normal)", [](auto& p) { return p.DefaultEditorTextColor(false); }, clDefault},
        {"FilterBox", [](auto& p) { return p.DefaultFilterBoxColor(); }, clBtnShadow},
        {"FilterBoxText", [](auto& p) { return p.DefaultFilterBoxTextColor(); }, clBtnHighlight},
        {"FixedSeparator", [](auto& p) { return p.DefaultFixedSeparatorColor(); }, clBtnText},
        {"Footer", [](auto& p) { return p.DefaultFooterColor(); }, clBtnFace},
        {"GridLine", [](auto& p) { return p.DefaultGridLineColor(); }, clBtnShadow},
        {"GroupByBoxText", [](auto& p) { return p.DefaultGroupByBoxTextColor(); }, clBtnFace},
        {"HeaderBackground", [](auto& p) { return p.DefaultHeaderBackgroundColor(); }, clBtnShadow},
        {"Hyperlink", [](auto& p) { return p.DefaultHyperlinkTextColor(); }, clBlue},
        {"PreviewText", [](auto& p) { return p.DefaultPreviewTextColor(); }, clBlue},
        {"RecordSeparator", [](auto& p) { return p.DefaultRecordSeparatorColor(); }, clBtnShadow},
        {"VGridBandLine", [](auto& p) { return p.DefaultVGridBandLineColor(); }, clBlack},
        {"VGridCategory", [](auto& p) { return p.DefaultVGridCategoryColor(); }, clBtnFace},
        {"VGridCategoryText", [](auto& p) { return p.DefaultVGridCategoryTextColor(); }, clDefault},
        {"DateNavigatorContent", [](auto& p) { return p.DefaultDateNavigatorContentColor(); }, clWindow},
        {"DateNavigatorHolydayText", [](auto& p) { return p.DefaultDateNavigatorHolydayTextColor(); }, clRed},
        {"DateNavigatorInactiveText", [](auto& p) { return p.DefaultDateNavigatorInactiveTextColor(); }, clGrayText},
        {"DateNavigatorSeparator2", [](auto& p) { return p.DefaultDateNavigatorSeparator2Color(); }, clWindow},
        {"DateNavigatorTodayFrame", [](auto& p) { return p.DefaultDateNavigatorTodayFrameColor(); }, clMaroon},
        {"DateNavigatorTodayText", [](auto& p) { return p.DefaultDateNavigatorTodayTextColor(); }, clNavy},
        {"SchedulerBorder", [](auto& p) { return p.DefaultSchedulerBorderColor(); }, TColor(0x9D9DA1)},
        {"SchedulerContent", [](auto& p) { return p.DefaultSchedulerContentColor(3); }, clDefault},
        {"SchedulerTimeRuler", [](auto& p) { return p.DefaultSchedulerTimeRulerColor(); }, clBtnFace},
        {"SchedulerViewContent", [](auto& p) { return p.DefaultSchedulerViewContentColor(); }, TColor(0xD5FFFF)},
        {"SchedulerViewSelectedText", [](auto& p) { return p.DefaultSchedulerViewSelectedTextColor(); },
         clHighlightText},
        {"SchedulerYearViewUnused", [](auto& p) { return p.DefaultSchedulerYearViewUnusedContentColor(true); },
         clDefault},
        {"Selection", [](auto& p) { return p.DefaultSelectionColor(); }, clHighlight},
        {"TabsBackground", [](auto& p) { return p.DefaultTabsBackgroundColor(); }, clWindow},
        {"RootTabsBackground", [](auto& p) { return p.DefaultRootTabsBackgroundColor(); }, clBtnFace},
        {"TimeGridMajorScale", [](auto& p) { return p.DefaultTimeGridMajorScaleColor(); }, clWhite},
        {"TimeGridMinorScaleText", [](auto& p) { return p.DefaultTimeGridMinorScaleTextColor(); }, clBtnText},
        {"ChartHistogramGridLine", [](auto& p) { return p.DefaultChartHistogramGridLineColor(); }, TColor(0xCFCFCF)},
        {"ChartPieDiagramSeriesSiteCaption", [](auto& p) { return p.DefaultChartPieDiagramSeriesSiteCaptionColor(); },
         TColor(0xF0CAA6)},
        {"ChartPieDiagramSeriesSiteCaptionText",
         [](auto& p) { return p.DefaultChartPieDiagramSeriesSiteCaptionTextColor(); }, clNavy},
        {"LayoutViewContentText(pressed)", [](auto& p) { return p.DefaultLayoutViewContentTextColor(cxbsPressed); },
         clHighlightText},
        {"LayoutViewContentText(disabled)", [](auto& p) { return p.DefaultLayoutViewContentTextColor(cxbsDisabled); },
         clInactiveCaptionText},
        {"LayoutViewContentText(hot)", [](auto& p) { return p.DefaultLayoutViewContentTextColor(cxbsHot); },
         clWindowText},
        {"LayoutViewCaptionText(pressed)",
         [](auto& p) { return p.DefaultLayoutViewCaptionTextColor(cxgpLeft, cxbsPressed); }, clHighlightText},
        {"GridOptionsTreeViewCategory(selected)", [](auto& p) { return p.DefaultGridOptionsTreeViewCategoryColor(true); },
         clHighlight},
        {"GridOptionsTreeViewCategoryText", [](auto& p) { return p.DefaultGridOptionsTreeViewCategoryTextColor(false); },
         clBtnText},
        {"ButtonSymbol(disabled)", [](auto& p) { return p.ButtonSymbolColor(cxbsDisabled, clRed); }, clBtnShadow},
        {"ButtonSymbol(hot, red)", [](auto& p) { return p.ButtonSymbolColor(cxbsHot, clRed); }, clRed},
        {"ButtonSymbol(normal)", [](auto& p) { return p.ButtonSymbolColor(cxbsNormal); }, clBtnText},
        {"ButtonDescriptionText", [](auto& p) { return p.ButtonDescriptionTextColor(cxbsHot, clAqua); }, clAqua},
        {"CommandLinkText(disabled)", [](auto& p) { return p.DefaultCommandLinkTextColor(cxbsDisabled, clRed); },
         clBtnShadow},
        {"CheckButton(normal, grayed)", [](auto& p) { return p.CheckButtonColor(cxbsNormal, cbsGrayed); }, clBtnFace},
        {"CheckButton(normal, checked)", [](auto& p) { return p.CheckButtonColor(cxbsNormal, cbsChecked); }, clWindow},
        {"CheckButton(hot, grayed)", [](auto& p) { return p.CheckButtonColor(cxbsHot, cbsGrayed); }, clWindow},
        {"CheckButton(pressed)", [](auto& p) { return p.CheckButtonColor(cxbsPressed, cbsUnchecked); }, clBtnFace},
        {"RadioButtonBody(disabled)", [](auto& p) { return p.RadioButtonBodyColor(cxbsDisabled); }, clBtnFace},
        {"RadioButtonBody(default)", [](auto& p) { return p.RadioButtonBodyColor(cxbsDefault); }, clWindow},
        {"FooterSeparator", [](auto& p) { return p.FooterSeparatorColor(); }, clBtnShadow},
        {"PivotGridHeadersArea", [](auto& p) { return p.PivotGridHeadersAreaColor(); }, clBtnShadow},
        {"PivotGridHeadersAreaText", [](auto& p) { return p.PivotGridHeadersAreaTextColor(); }, clBtnFace},
        {"GroupRowOffice11Content(data)", [](auto& p) { return p.GridGroupRowStyleOffice11ContentColor(true); },
         clWindow},
        {"WindowContentText", [](auto& p) { return p.GetWindowContentTextColor(); }, clBtnText},
        {"HintBorder", [](auto& p) { return p.GetHintBorderColor(); }, clDefault},
        {"ContainerBorder", [](auto& p) { return p.GetContainerBorderColor(true); }, clBtnText},
        {"SplitterInner", [](auto& p) { return p.GetSplitterInnerColor(true); }, clWhite},
        {"SplitterOuter", [](auto& p) { return p.GetSplitterOuterColor(false); }, clBtnShadow},
        {"ProgressBarText", [](auto& p) { return p.ProgressBarTextColor(); }, clWindowText},
        {"ProgressBarTextEx(filled)", [](auto& p) { return p.ProgressBarTextColorEx(true); }, clDefault},
        {"GroupBoxText(disabled)", [](auto& p) { return p.GroupBoxTextColor(false, cxgpTop); }, clBtnShadow},
        {"PanelText", [](auto& p) { return p.PanelTextColor(); }, clWindowText},
        {"LayoutControlEmptyArea", [](auto& p) { return p.LayoutControlEmptyAreaColor(); }, clBtnFace},
        {"CalcEdit(back)", [](auto& p) { return p.CalcEditButtonTextColor(cbBack); }, clMaroon},
        {"CalcEdit(MP)", [](auto& p) { return p.CalcEditButtonTextColor(cbMP); }, clRed},
        {"CalcEdit(equal)", [](auto& p) { return p.CalcEditButtonTextColor(cbEqual); }, clRed},
        {"CalcEdit(percent)", [](auto& p) { return p.CalcEditButtonTextColor(cbPercent); }, clNavy},
        {"CalcEdit(7)", [](auto& p) { return p.CalcEditButtonTextColor(cbNum7); }, clBlue},
        {"CalcEdit(decimal)", [](auto& p) { return p.CalcEditButtonTextColor(cbDecimal); }, clBlue},
        {"CalcEdit(none)", [](auto& p) { return p.CalcEditButtonTextColor(cbNone); }, clBlue},
        {"BreadcrumbEditNodeText(disabled)", [](auto& p) { return p.BreadcrumbEditNodeTextColor(dxbcbsDisabled); },
         clBtnShadow},
        {"BreadcrumbEditNodeText(pressed)", [](auto& p) { return p.BreadcrumbEditNodeTextColor(dxbcbsPressed); },
         clBtnText},
        {"DropDownListBoxItemText(selected)", [](auto& p) { return p.DropDownListBoxItemTextColor(true); },
         clHighlightText},
        {"DropDownListBoxItemText", [](auto& p) { return p.DropDownListBoxItemTextColor(false); }, clMenuText},
        {"AlertWindowNavigationPanelText", [](auto& p) { return p.AlertWindowNavigationPanelTextColor(); }, clBtnText},
        {"GalleryItemDescriptionText", [](auto& p) { return p.GetGalleryItemDescriptionTextColor({}); }, clGrayText},
        {"ColorGalleryGlyphFrame", [](auto& p) { return p.GetColorGalleryGlyphFrameColor(); }, TColor(0xE2E4E6)},
        {"SchedulerNavigationButtonText(hot)",
         [](auto& p) { return p.SchedulerNavigationButtonTextColor(true, cxbsHot, clRed); }, clRed},
    };
    // The comparison is made on the constants themselves, and the label names the entry, since a
    // bare colour number would say little.
    for (const Case& c : cases) EXPECT_EQ(c.colour(painter), c.expected) << c.what;
}

// Several defaults are defined through another method and not as a fixed colour. A derived painter
// may count on this: it overrides the source, and the dependent colours change along with it.
TEST(LookAndFeelPainterBase, ColoursThatFollowAnotherFollowItsOverride) {
    struct TRedLines : TTestLookAndFeelPainter {
        TColor DefaultGridLineColor() override { return clRed; }
        // Answers differently for the normal kind and the others, so the checks below can see
        // which kind the callers ask for.
        TColor DefaultEditorBackgroundColorEx(TcxEditStateColorKind AKind) override {
            return AKind == esckNormal ? clAqua : clDefault;
        }
        // A colour the base does not use for headers, so that a dependent method which returned
        // its own constant would be noticed.
        TColor DefaultHeaderColor() override { return clTeal; }
        TColor DefaultSelectionTextColor() override { return clMaroon; }
    };
    TRedLines painter;
    // One override of the grid line reaches three colours: the record separator, the tree list's
    // grid lines and its tree lines.
    EXPECT_EQ(painter.DefaultRecordSeparatorColor(), clRed);
    EXPECT_EQ(painter.DefaultTreeListGridLineColor(), clRed);
    EXPECT_EQ(painter.DefaultTreeListTreeLineColor(), clRed);
    // The calendar's content takes the editor background of the normal kind, two steps away from
    // the overridden method's name.
    EXPECT_EQ(painter.DefaultDateNavigatorContentColor(), clAqua);
    // The flag is translated to a kind: false asks for the normal one and gets clAqua, true asks
    // for another and gets clDefault.
    EXPECT_EQ(painter.DefaultEditorBackgroundColor(false), clAqua);
    EXPECT_EQ(painter.DefaultEditorBackgroundColor(true), clDefault);
    EXPECT_EQ(painter.DefaultVGridHeaderColor(), clTeal);
    // In the base both colours are clBtnFace, so only an override can show that the time ruler
    // follows the header and does not merely equal it.
    EXPECT_EQ(painter.DefaultSchedulerTimeRulerColor(), clTeal);
    EXPECT_EQ(painter.DefaultSchedulerViewSelectedTextColor(), clMaroon);
    // The pressed state uses the selection's text colour; the other states tested in the table
    // have colours of their own.
    EXPECT_EQ(painter.DefaultLayoutViewContentTextColor(cxbsPressed), clMaroon);
}

TEST(LookAndFeelPainterBase, Office11GroupRowColoursComeFromTheColourSet) {
    TTestLookAndFeelPainter painter;
    // The colour set is counted by reference, so the test holds a reference while it reads the set
    // and gives it back at the end.
    AddOffice11ColorsRef();
    // The argument false asks for a row that is not a data cell, which takes its colour from the
    // set. With true the base answers clWindow, as the table of default colours shows.
    EXPECT_EQ(painter.GridGroupRowStyleOffice11ContentColor(false), Office11Colors().GroupRowContent);
    EXPECT_EQ(painter.GridGroupRowStyleOffice11SeparatorColor(), Office11Colors().GroupRowSeparator);
    EXPECT_EQ(painter.GridGroupRowStyleOffice11TextColor(), Office11Colors().GroupRowText);
    // The checks above are EXPECT and not ASSERT, so this line is reached after a mismatch too and
    // the count stays balanced.
    ReleaseOffice11ColorsRef();
}

TEST(LookAndFeelPainterBase, MissingPicturesDrawNothingAndNeverFail) {
    // A program without the pictures: the names are looked up and missed.
    TTestLookAndFeelPainter painter;
    TPainterSurface surface(40, 40);
    TdxSmartImage empty;
    // A name that is not found is reported by the result alone: no exception leaves the function
    // and the image stays empty, so callers can go on without a picture.
    EXPECT_FALSE(LoadPainterPngResource(&empty, u"CX_NO_SUCH_PICTURE"));
    EXPECT_TRUE(empty.Empty());
    // The counterpart to the missing picture: this glyph does exist in the program, so the drawing
    // has to leave something on the surface.
    painter.DrawCommandLinkGlyph(surface.Canvas(), TPoint{0, 0}, cxbsHot);
    // Either of the two colours is enough, hence the sum. The check asks whether something was
    // drawn and does not fix the exact shape.
    EXPECT_GT(surface.Count(clBlack) + surface.Count(TColor(0x40A040)), 0) << "our own glyph is there";
}

TEST(LookAndFeelPainterBase, BackgroundIsAColourABitmapPatternOrNothing) {
    TTestLookAndFeelPainter painter;
    TBitmap pattern;
    pattern.SetSize(2, 2);
    // Paints a small chequerboard: (0, 0) and (1, 1) are red, the other two pixels blue, so half
    // of any area tiled with whole copies is red.
    for (Integer y = 0; y < 2; ++y)
        for (Integer x = 0; x < 2; ++x) pattern.Canvas()->SetPixels(x, y, (x + y) % 2 == 0 ? clRed : clBlue);
    struct Case {
        bool transparent;
        TBitmap* bitmap;
        Integer red, aqua, yellow;
    };
    // The rectangle has 4 * 4 = 16 pixels. Four copies of the pattern fill it with 4 * 2 = 8 red
    // pixels and leave no aqua or yellow; the remaining 8 are the blue ones. The flag decides
    // first, and the bitmap is looked at only when the background is transparent.
    const Case cases[] = {
        {false, &pattern, 0, 16, 0},  // the colour wins over a bitmap
        {true, &pattern, 8, 0, 0},    // the bitmap tiles the rectangle
        {true, nullptr, 0, 0, 16},    // nothing
    };
    for (const Case& c : cases) {
        // The three methods take the same arguments and have to agree on which source wins, so
        // each case runs through all of them.
        for (const auto& draw : std::vector<std::function<void(TcxCanvas*)>>{
                 [&](TcxCanvas* ACanvas) { painter.DrawBackground(ACanvas, TRect{0, 0, 4, 4}, c.transparent, clAqua, c.bitmap); },
                 [&](TcxCanvas* ACanvas) { painter.DrawGroupByBox(ACanvas, TRect{0, 0, 4, 4}, c.transparent, clAqua, c.bitmap); },
                 [&](TcxCanvas* ACanvas) { painter.DrawFilterPanel(ACanvas, TRect{0, 0, 4, 4}, c.transparent, clAqua, c.bitmap); }}) {
            // Yellow is in neither the pattern nor the fill colour, so its count is the number of
            // pixels left untouched. A new surface for each call keeps one method's result from
            // covering for the next.
            TPainterSurface surface(4, 4, clYellow);
            draw(surface.Canvas());
            EXPECT_EQ(surface.Count(clRed), c.red) << c.transparent << " " << (c.bitmap != nullptr);
            EXPECT_EQ(surface.Count(clAqua), c.aqua);
            EXPECT_EQ(surface.Count(clYellow), c.yellow);
        }
    }
}
