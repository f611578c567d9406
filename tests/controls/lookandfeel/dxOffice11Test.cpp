/*
 * Checks how a colour scheme is chosen from the theme and system version, how the colours follow
 * from it, how long the shared brushes and bitmaps live, and what the gradient, frame and grip
 * routines paint. Painting goes to small white bitmaps that are read back pixel by pixel. The
 * colours, their reference count and the bound gradient routine are global state, so tests change
 * them through scope objects or refresh them before reading. The last fixture replaces theme
 * functions with fakes to reach the schemes that a run without visual styles cannot.
 */
#include "controls/lookandfeel/dxOffice11.h"

#include "controls/core/cxGraphics.h"
#include "controls/core/dxThemeManager.h"
#include "controls/core/dxUxTheme.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/cxLookAndFeels.h"

#include "platform/win/Modules.h"
#include "platform/win/SysColors.h"
#include "platform/win/SystemInfo.h"

#include "PainterTestSupport.h"
#include "VisualStylesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// Swaps red and blue, since a TColor keeps red in its low byte: Hex(0xD4D0C8) gives 0xC8D0D4, the
// same as RGB(0xD4, 0xD0, 0xC8).
constexpr TColor Hex(Cardinal ARgb) {
    return TColor(((ARgb >> 16) & 0xFF) | (ARgb & 0xFF00) | ((ARgb & 0xFF) << 16));
}

// The root look-and-feel, the painters unit and the brush cache keep palette notifiers, and with
// them a reference on the colours, while they run; tests that watch the listener and the
// references come and go pause them.
struct TPaintersUnitPause {
    // The painters go last here and come back first in the destructor, which runs the three units
    // in exactly the reverse order.
    TPaintersUnitPause() {
        cxSolidBrushCacheFinalization();
        cxLookAndFeelsFinalization();
        cxLookAndFeelPaintersFinalization();
    }
    ~TPaintersUnitPause() {
        cxLookAndFeelPaintersInitialization();
        cxLookAndFeelsInitialization();
        cxSolidBrushCacheInitialization();
    }
};

// A white 32-bit surface to draw on.
struct Surface {
    TcxBitmap32 bitmap;
    // The white fill matters to the tests: a pixel that still reads clWhite is their proof that a
    // routine left it alone.
    Surface(Integer w, Integer h) : bitmap(w, h) { bitmap.cxCanvas()->FillRect(bitmap.ClientRect(), clWhite); }
    HDC DC() { return bitmap.Canvas()->Handle(); }
    TColor At(Integer x, Integer y) { return bitmap.Canvas()->Pixels(x, y); }
};

// The gradient routine hidden, so the bands are drawn here.
class TNoGradientRoutine {
public:
    // The name must be hidden before the unit is started again, because the routine is bound
    // during initialization; a binding made earlier would stay in use.
    TNoGradientRoutine() {
        FScope.Hide(u"msimg32", "GradientFill");
        dxOffice11Finalization();
        dxOffice11Initialization();
    }
    ~TNoGradientRoutine() {
        dxOffice11Finalization();
        // The scope shows the name again on its way out; bind once it has.
    }

private:
    TModuleExportScope FScope;
};

// Call this once a TNoGradientRoutine is gone. Its destructor body runs before its FScope member
// is destroyed, so at that moment the name is still hidden and the unit can only be shut down, not
// bound again.
void RebindGradientRoutine() {
    dxOffice11Finalization();
    dxOffice11Initialization();
}

}  // namespace

// ---- Schemes and colours

TEST(Office11Schemes, DetectionFollowsTheThemeFileColourNameAndSystem) {
    // Under version 5 only the Luna file counts, matched by file name whatever its folder or
    // letter case, and the colour name picks the scheme. From version 6 the file no longer
    // matters. Without visual styles the answer is osNone, whatever the other arguments say.
    struct Case {
        const char* what;
        bool styles;
        const char16_t* file;
        const char16_t* color;
        DWORD major;
        Byte expected;
    } cases[] = {
        {"Luna, HomeStead, XP", true, u"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.msstyles", u"HomeStead", 5, osOlive},
        {"Luna, Metallic", true, u"D:\\themes\\LUNA.MSSTYLES", u"Metallic", 5, osSilver},
        {"Luna, NormalColor", true, u"luna.msstyles", u"NormalColor", 5, osBlue},
        {"another style on XP", true, u"C:\\Themes\\Royale.msstyles", u"NormalColor", 5, osNone},
        {"any style from version 6", true, u"C:\\Themes\\Aero.msstyles", u"NormalColor", 6, osBlue},
        {"unknown colour", true, u"Luna.msstyles", u"Blue", 5, osNone},
        {"no visual styles", false, u"Luna.msstyles", u"NormalColor", 6, osNone},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectOffice11Scheme(c.styles, c.file, c.color, c.major), c.expected) << c.what;
    // Here there are no visual styles: the classic derivation.
    EXPECT_EQ(CurrentOffice11Scheme(), osNone);
    EXPECT_FALSE(IsOffice11SchemeActive());
}

TEST(Office11Schemes, ClassicColoursDeriveFromTheSystemColours) {
    // The colours are kept globally, so they are computed afresh before being compared.
    RefreshOffice11Colors();
    const TdxOffice11Colors& c = Office11Colors();
    // The expected values are fixed numbers and hold only for the system colours of the test run,
    // such as a button face of C0C0C0.
    struct Probe {
        const char* what;
        TColor actual, expected;
    } probes[] = {
        {"gradient 1", c.GradientColor1, Hex(0xF1F1F1)},
        {"gradient 2", c.GradientColor2, Hex(0xC2C2C2)},
        {"tab", c.Tab, Hex(0xF2F2F2)},
        {"group-by box", c.GroupByBox, Hex(0xA0A0A0)},
        {"hot", c.HotColor1, Hex(0xB4B4DA)},
        {"hot 2", c.HotColor2, Hex(0xB4B4DA)},
        {"pressed", c.PressedColor1, Hex(0x8181B9)},
        {"checked", c.Checked, Hex(0xC9C9D7)},
        {"background", c.Background, Hex(0xC0C0C0)},
        {"gutter", c.GutterColor1, Hex(0xF1F1F1)},
        {"control border", c.ControlBorder, Hex(0x808080)},
        {"date navigator", c.DateNavigatorSelection, Hex(0xC9C9D7)},
    };
    for (const auto& p : probes) EXPECT_EQ(p.actual, p.expected) << p.what;
    EXPECT_EQ(c.GradientMidWeight, 75);
    // The weight is the percentage of the first colour: 255 * 22 / 100 is 56, or 0x38, in each
    // channel.
    EXPECT_EQ(Office11BlendColors(clWhite, clBlack, 22), Hex(0x383838)) << "56 each";
}

TEST(Office11Schemes, ABlackButtonFaceTakesTheHighlightColours) {
    TSysColorsScope black({{COLOR_BTNFACE, RGB(0, 0, 0)}});
    // With a black face the weights no longer matter: a set that adds up to 100 and one that adds
    // up to 300 give the same highlight colour.
    for (auto weights : {std::array<Integer, 3>{-2, 30, 72}, std::array<Integer, 3>{100, 100, 100}})
        EXPECT_EQ(MixSystemColors(weights[0], weights[1], weights[2]), TColor(GetSysColor(COLOR_HIGHLIGHT)));
    Surface s(8, 8);
    // Only the outline is painted, in the highlight text colour; (7, 3) lies on the last column
    // and (3, 3) inside.
    FrameOffice11Selection(s.DC(), Rect(0, 0, 8, 8));
    EXPECT_EQ(s.At(0, 0), TColor(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    EXPECT_EQ(s.At(7, 3), TColor(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    EXPECT_EQ(s.At(3, 3), clWhite);
}

// The units are paused so that the notifiers made here are the only ones. The first of them brings
// up the listener, which holds the single reference on the colours, and the last one to go takes
// both away.
TEST(Office11Schemes, AColourChangeRecomputesAndTellsPrimaryNotifiersFirst) {
    TPaintersUnitPause paused;
    std::vector<std::string> told;
    {
        TcxSystemPaletteChangedNotifier ordinary1(false), primary(true), ordinary2(false);
        ordinary1.SetOnSystemPaletteChanged([&] { told.push_back("ordinary 1"); });
        ordinary2.SetOnSystemPaletteChanged([&] { told.push_back("ordinary 2"); });
        primary.SetOnSystemPaletteChanged([&] {
            told.push_back("primary");
            // Already recomputed when the notifiers hear of it.
            EXPECT_EQ(Office11Colors().Background, TColor(GetSysColor(COLOR_BTNFACE)));
        });
        EXPECT_TRUE(SystemPaletteChangedListenerExists());
        EXPECT_EQ(Office11ColorsRefCount(), 1) << "the listener holds the colours";
        ASSERT_NE(Office11GripDarkBrush(), nullptr);
        {
            // The scope announces a change when it sets the colour and again when it restores it,
            // so each of the three notifiers is told twice.
            TSysColorsScope face({{COLOR_BTNFACE, RGB(0xD4, 0xD0, 0xC8)}});
            EXPECT_EQ(Office11Colors().Background, Hex(0xD4D0C8));
            // The primary one comes first although it was created second; the ordinary ones
            // follow, newest first.
            EXPECT_EQ(told, (std::vector<std::string>{"primary", "ordinary 2", "ordinary 1"}));
        }
        EXPECT_EQ(told.size(), 6u) << "putting the colour back is a change too";
        EXPECT_EQ(Office11Colors().Background, Hex(0xC0C0C0)) << "put back, recomputed again";
    }
    EXPECT_FALSE(SystemPaletteChangedListenerExists());
    EXPECT_EQ(Office11ColorsRefCount(), 0);
    EXPECT_EQ(Office11GripDarkBrush(), nullptr) << "brushes go with the last reference";
    EXPECT_EQ(Office11Colors().Background, Hex(0xC0C0C0)) << "colours stay valid";
}

// Two references are taken so that the first release can show that the brushes survive it and the
// second that they go. The surplus release must leave the count at 0, not push it below.
TEST(Office11Schemes, ReferencesMakeTheBrushesAndTheExpandButtonBitmaps) {
    TPaintersUnitPause paused;
    AddOffice11ColorsRef();
    AddOffice11ColorsRef();
    ASSERT_NE(Office11ExpandButtonPlusBitmap(), nullptr);
    EXPECT_EQ(Office11ExpandButtonPlusBitmap()->Width(), 11) << "as wide as the painter's expand button";
    EXPECT_EQ(Office11ExpandButtonPlusBitmap()->Height(), 11);
    TBitmap* plus = Office11ExpandButtonPlusBitmap();
    TBitmap* minus = Office11ExpandButtonMinusBitmap();
    // In an 11 by 11 bitmap the centre is (5, 5). A pixel above it belongs to the upright stroke
    // that only the plus has, and one to its left to the bar, which the minus has as well.
    EXPECT_EQ(plus->Canvas()->Pixels(5, 3), clBlack) << "the plus has its stem";
    EXPECT_EQ(minus->Canvas()->Pixels(5, 3), clWhite);
    EXPECT_EQ(minus->Canvas()->Pixels(3, 5), clBlack);
    LOGBRUSH lb;
    ASSERT_TRUE(ReadBrushDescription(Office11HighlightBorderBrush(), lb));
    EXPECT_EQ(TColor(lb.lbColor), Office11Colors().HighlightBorder);
    ReleaseOffice11ColorsRef();
    EXPECT_NE(Office11GripLightBrush(), nullptr);
    ReleaseOffice11ColorsRef();
    EXPECT_EQ(Office11GripLightBrush(), nullptr);
    EXPECT_EQ(Office11ExpandButtonPlusBitmap(), nullptr);
    ReleaseOffice11ColorsRef();  // one too many: nothing
    EXPECT_EQ(Office11ColorsRefCount(), 0);
}

// ---- Gradients

TEST(Office11Gradients, BandsWithoutTheSystemRoutine) {
    const TColor from = TColor(RGB(0, 0, 0)), to = TColor(RGB(0, 0, 255));
    {
        // The inner block ends this object's life before RebindGradientRoutine is called below; in
        // the same block the name would still be hidden.
        TNoGradientRoutine noRoutine;
        struct Case {
            Integer size, bands;
        } cases[] = {{1000, 256}, {10, 10}, {300, 256}};
        for (const auto& c : cases) {
            Surface s(c.size, 2);
            FillGradientRect(s.DC(), Rect(0, 0, c.size, 2), from, true, to);
            // Count the bands by their colour changes, and their widths.
            Integer bands = 1, width = 1, narrowest = c.size, widest = 0;
            for (Integer x = 1; x < c.size; ++x) {
                if (s.At(x, 0) != s.At(x - 1, 0)) {
                    ++bands;
                    narrowest = std::min(narrowest, width);
                    widest = std::max(widest, width);
                    width = 0;
                }
                ++width;
            }
            narrowest = std::min(narrowest, width);
            widest = std::max(widest, width);
            EXPECT_EQ(bands, c.bands) << c.size;
            EXPECT_EQ(s.At(0, 0), from) << c.size;
            EXPECT_EQ(s.At(c.size - 1, 1), to) << c.size;
            if (c.size == 1000) {
                EXPECT_EQ(narrowest, 3);
                EXPECT_EQ(widest, 4);
            }
            if (c.size == 10) {
                EXPECT_EQ(widest, 1);
            }
        }
        // One pixel: the first colour (one band, no step between bands); none: nothing.
        Surface one(3, 3);
        FillGradientRect(one.DC(), Rect(1, 0, 2, 3), from, true, to);
        EXPECT_EQ(one.At(1, 1), from);
        EXPECT_EQ(one.At(0, 1), clWhite);
        FillGradientRect(one.DC(), Rect(2, 0, 2, 3), to, true, from);
        EXPECT_EQ(one.At(2, 1), clWhite);
        // Vertical runs downwards.
        Surface down(2, 10);
        FillGradientRect(down.DC(), Rect(0, 0, 2, 10), from, false, to);
        EXPECT_EQ(down.At(0, 0), from);
        EXPECT_EQ(down.At(0, 9), to);
    }
    RebindGradientRoutine();
    // With the system routine the ends are the two colours as well.
    Surface s(100, 2);
    FillGradientRect(s.DC(), Rect(0, 0, 100, 2), from, true, to);
    EXPECT_EQ(s.At(0, 0), from);
    // The system routine stops just short of the end colour: pixel 99 of 100 is about 255 * 99 /
    // 100 = 252, and pixel 50 about 128, hence the tolerances.
    EXPECT_NEAR(GetBValue(COLORREF(s.At(99, 0))), 255, 3);
    EXPECT_NEAR(GetBValue(COLORREF(s.At(50, 0))), 128, 4);
}

TEST(Office11Gradients, TwoSegmentsMeetAtTheMiddleColour) {
    const TColor c1 = TColor(RGB(0, 0, 0)), c2 = TColor(RGB(200, 200, 200));
    const Integer weight = Office11Colors().GradientMidWeight;
    // The weight runs from 0, the first colour, to 200, the second. For 0 and 200 the middle
    // channel equals the weight itself: 75 gives 0 - (-75) = 75.
    const Integer middle = 0 - MulDiv(0 - 200, weight, 200);
    const TColor m = TColor(RGB(Byte(middle), Byte(middle), Byte(middle)));
    struct Case {
        Integer size;
        std::vector<std::pair<Integer, TColor>> pixels;
    } cases[] = {
        {1, {{0, m}}},
        {2, {{0, c1}, {1, m}}},
        {100, {{0, c1}, {50, m}, {99, c2}}},
    };
    for (const auto& c : cases) {
        // One spare pixel on each side shows that the fill stays within its rectangle.
        Surface s(c.size + 2, 1);
        FillOffice11GradientRect(s.DC(), Rect(1, 0, 1 + c.size, 1), c1, true, c2);
        for (auto [x, colour] : c.pixels) EXPECT_EQ(s.At(1 + x, 0), colour) << c.size << " at " << x;
        EXPECT_EQ(s.At(0, 0), clWhite) << c.size;
        EXPECT_EQ(s.At(c.size + 1, 0), clWhite) << c.size;
    }
    // Zero pixels draw nothing; equal colours one solid fill.
    Surface s(4, 4);
    FillOffice11GradientRect(s.DC(), Rect(2, 0, 2, 4), c1, false, c2);
    EXPECT_EQ(s.At(2, 0), clWhite);
    FillOffice11GradientRect(s.DC(), Rect(0, 0, 4, 4), clRed, false, clRed);
    EXPECT_EQ(s.At(3, 3), clRed);
    // Monotonic in each half over a long run.
    Surface run(1, 41);
    FillOffice11GradientRect(run.DC(), Rect(0, 0, 1, 41), c1, false, c2);
    // Neighbouring pixels may be equal, but none may be darker than the one above it, also where
    // the two halves meet.
    for (Integer y = 1; y < 41; ++y) EXPECT_GE(GetRValue(COLORREF(run.At(0, y))), GetRValue(COLORREF(run.At(0, y - 1)))) << y;
}

TEST(Office11Gradients, ColourFillsAndFramesSkipNone) {
    Surface s(6, 6);
    // clNone means no painting at all, so the surface must still be white after both calls.
    FillRectWithColor(s.DC(), Rect(0, 0, 6, 6), clNone);
    FrameRectWithColor(s.DC(), Rect(0, 0, 6, 6), clNone);
    EXPECT_EQ(s.At(0, 0), clWhite);
    // clBtnShadow names a system colour and is resolved before painting, so the pixel is compared
    // with the value from GetSysColor.
    FrameRectWithColor(s.DC(), Rect(0, 0, 6, 6), clBtnShadow);
    EXPECT_EQ(s.At(0, 0), TColor(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(s.At(2, 2), clWhite);
    FillRectWithColor(s.DC(), Rect(1, 1, 5, 5), clRed);
    EXPECT_EQ(s.At(2, 2), clRed);
}

// ---- Size grip

TEST(Office11Grip, ATwelvePixelGripIsSixDots) {
    Surface s(12, 12);
    DrawOffice11SizeGrip(s.DC(), Rect(0, 0, 12, 12), clBlack, clRed);
    // D dark, L light, . background: rows of 3, 2 and 1 dots from the bottom up.
    const char* expected[12] = {
        "............",
        "........DD..",
        "........DDL.",
        ".........LL.",
        "............",
        "....DD..DD..",
        "....DDL.DDL.",
        ".....LL..LL.",
        "............",
        "DD..DD..DD..",
        "DDL.DDL.DDL.",
        ".LL..LL..LL.",
    };
    std::vector<std::string> actual;
    for (Integer y = 0; y < 12; ++y) {
        std::string row;
        for (Integer x = 0; x < 12; ++x) {
            const TColor c = s.At(x, y);
            // A question mark stands for an unexpected colour, so a blend or a wrong brush shows
            // up in the printed rows.
            row += c == clBlack ? 'D' : c == clRed ? 'L' : c == clWhite ? '.' : '?';
        }
        actual.push_back(row);
    }
    EXPECT_EQ(actual, std::vector<std::string>(expected, expected + 12));
}

TEST(Office11Grip, DefaultColoursUseTheGripBrushes) {
    // The grip brushes exist only while someone holds a reference, so one is taken around the
    // drawing.
    AddOffice11ColorsRef();
    Surface s(12, 12);
    DrawOffice11SizeGrip(s.DC(), Rect(0, 0, 12, 12));
    // Both pixels belong to the bottom right dot: its dark corner is at (8, 9) and (10, 10) is
    // part of its light edge.
    EXPECT_EQ(s.At(8, 9), Office11Colors().GripDark);
    EXPECT_EQ(s.At(10, 10), Office11Colors().GripLight);
    ReleaseOffice11ColorsRef();
}

// ---- Under a visual style

namespace {

// An arbitrary non-null handle: the fakes here never look behind it, and closing it does nothing.
HTHEME FakeOpenThemeData(HWND, LPCWSTR) { return reinterpret_cast<HTHEME>(NativeUInt(0x100)); }
HRESULT FakeCloseThemeData(HTHEME) { return S_OK; }
BOOL FakeIsThemeActive() { return TRUE; }

// Makes the process appear to run under a visual style by registering fake uxtheme functions
// before each test and stopping them after it. The test itself then sets the theme name and the
// system version.
class Office11UnderAVisualStyle : public ::testing::Test {
protected:
    void SetUp() override {
        styles_.Start([](TModuleExportScope& AScope) {
            AScope.RegisterFunction(u"uxtheme", "OpenThemeData", &FakeOpenThemeData);
            AScope.RegisterFunction(u"uxtheme", "CloseThemeData", &FakeCloseThemeData);
            AScope.RegisterFunction(u"uxtheme", "IsThemeActive", &FakeIsThemeActive);
        });
    }
    void TearDown() override { styles_.Stop(); }
    TFakeVisualStyles styles_;
};

}  // namespace

TEST_F(Office11UnderAVisualStyle, TheSchemesColumnIsTaken) {
    struct Case {
        const char* what;
        const char16_t* file;
        const char16_t* color;
        DWORD major;
        Byte scheme;
        TColor background;
        Integer midWeight;
    } cases[] = {
        {"Luna olive on XP", u"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.msstyles", u"HomeStead", 5, osOlive,
         Hex(0xD9D9A7), 125},
        {"another style on XP: classic", u"C:\\Themes\\Royale.msstyles", u"NormalColor", 5, osNone, Hex(0xC0C0C0), 75},
        {"a later system, NormalColor: blue", u"C:\\Themes\\aero.msstyles", u"NormalColor", 6, osBlue, Hex(0x9EBEF5), 41},
    };
    for (const auto& c : cases) {
        // Theme name and version must both be in place before the refresh, which is what turns
        // them into a new set of colours.
        styles_.name = TFakeThemeName{c.file, c.color};
        SetVersionForTest(VER_PLATFORM_WIN32_NT, c.major, 1);
        RefreshOffice11Colors();
        EXPECT_EQ(CurrentOffice11Scheme(), c.scheme) << c.what;
        EXPECT_EQ(IsOffice11SchemeActive(), c.scheme != osNone) << c.what;
        EXPECT_EQ(Office11Colors().Background, c.background) << c.what;
        EXPECT_EQ(Office11Colors().GradientMidWeight, c.midWeight) << c.what;
    }
    // These checks rely on the last case, the blue scheme, still being in force after the loop.
    // The group-by box is an even mix of two of its colours.
    EXPECT_EQ(Office11Colors().GroupRowSeparator, Office11Colors().Face) << "the face colour under a scheme";
    EXPECT_EQ(Office11Colors().GroupByBox, Office11BlendColors(Hex(0x003591), Hex(0x7BA4E0), 50));
}
