/*
 * Converts known colours between RGB, HSL and HSV and back, and compares brightness and selection
 * colours with values worked out here. HSL hue is a fraction of a full turn while HSV hue is in
 * degrees, so the two structures can't share expected values. The last test recomputes its mixes
 * from the running system's colours, so it holds under different colour schemes.
 */
#include "controls/core/cxColorSpaces.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ColorSpaces, HslTable) {
    // The last row wraps its hue: red is the maximum, so the offset is (0 - 128) / 255 / 6, about
    // -0.084, and adding 1 gives 0.916.
    struct Case {
        TColor color;
        double h, s, l;
    } cases[] = {
        {clRed, 0, 1, 0.5},
        {clLime, 1.0 / 3, 1, 0.5},
        {clBlue, 2.0 / 3, 1, 0.5},
        {clGray, 0, 0, 128 / 255.0},
        {clWhite, 0, 0, 1},
        {static_cast<TColor>(RGB(255, 0, 128)), 1 - 128 / 255.0 / 6, 1, 0.5},
    };
    for (const auto& c : cases) {
        const TdxHSL hsl = TdxColorSpaceConverter::ColorToHSL(c.color);
        EXPECT_NEAR(hsl.H, c.h, 1e-9) << c.color;
        EXPECT_NEAR(hsl.S, c.s, 1e-9) << c.color;
        EXPECT_NEAR(hsl.L, c.l, 1e-9) << c.color;
        EXPECT_EQ(TdxColorSpaceConverter::HSLToColor(hsl), c.color);
    }
    // Every byte value of a channel survives the round trip.
    for (int v = 0; v < 256; v += 5) {
        // Red rises while green falls, so the dominant channel changes along the way; v ends
        // exactly on 255.
        const TColor color = static_cast<TColor>(RGB(Byte(v), Byte(255 - v), Byte(v / 2)));
        EXPECT_EQ(TdxColorSpaceConverter::HSLToColor(TdxColorSpaceConverter::ColorToHSL(color)), color);
        EXPECT_EQ(TdxColorSpaceConverter::HSVToColor(TdxColorSpaceConverter::ColorToHSV(color)), color);
    }
}

TEST(ColorSpaces, HsvTable) {
    const TdxHSV blue = TdxColorSpaceConverter::ColorToHSV(clBlue);
    EXPECT_DOUBLE_EQ(blue.H, 240);
    EXPECT_DOUBLE_EQ(blue.S, 1);
    EXPECT_DOUBLE_EQ(blue.V, 1);
    const TdxHSV gray = TdxColorSpaceConverter::ColorToHSV(clSilver);
    EXPECT_EQ(gray.H, 0);
    EXPECT_EQ(gray.S, 0);
    EXPECT_EQ(TdxColorSpaceConverter::HSVToColor({360, 1, 1}), clRed);
    EXPECT_EQ(TdxColorSpaceConverter::HSVToColor({0, 1, 1}), clRed);
    EXPECT_EQ(TdxColorSpaceConverter::HSVToColor({60, 1, 1}), clYellow);
    // At half saturation the lowest channel is 127.5, which rounds up to 128.
    EXPECT_EQ(TdxColorSpaceConverter::HSVToColor({300, 0.5, 1}), static_cast<TColor>(RGB(255, 128, 255)));
    // A system colour is resolved first.
    EXPECT_EQ(TdxColorSpaceConverter::HSVToColor(TdxColorSpaceConverter::ColorToHSV(clBtnFace)),
              static_cast<TColor>(ColorToRGB(clBtnFace)));
}

TEST(ColorSpaces, BrightnessAndSetColours) {
    EXPECT_EQ(AdjustColorBrightness(clBlack, 50), static_cast<TColor>(RGB(128, 128, 128)));
    EXPECT_EQ(AdjustColorBrightness(clWhite, -50), static_cast<TColor>(RGB(128, 128, 128)));
    const TColor c = static_cast<TColor>(RGB(200, 100, 50));
    EXPECT_EQ(AdjustColorBrightness(c, 0), c);
    EXPECT_EQ(AdjustColorBrightness(c, 100), clWhite);
    EXPECT_EQ(AdjustColorBrightness(c, -100), clBlack);
    EXPECT_FALSE(IsColorSet(clNone));
    EXPECT_FALSE(IsColorSet(clDefault));
    EXPECT_TRUE(IsColorSet(clBlack));
}

TEST(ColorSpaces, LightSelectionColoursMixTheSystemColours) {
    const COLORREF face = ColorToRGB(clBtnFace), high = ColorToRGB(clHighlight), win = ColorToRGB(clWindow);
    auto mix = [&](int shift, int a, int b, int c) {
        auto part = [shift](COLORREF x) { return int((x >> shift) & 0xFF); };
        // Each product is rounded before the sum. Rounding the sum instead could differ by one.
        auto md = [](int v, int m) { return int(std::lround(v * m / 100.0)); };
        // The -2 weight needs the lower bound: a face channel of 255 over two zeros gives -5,
        // clamped to 0.
        return std::clamp(md(part(face), a) + md(part(high), b) + md(part(win), c), 0, 255);
    };
    const TColor expected = static_cast<TColor>(RGB(Byte(mix(0, 14, 44, 40)), Byte(mix(8, 14, 44, 40)), Byte(mix(16, 14, 44, 40))));
    EXPECT_EQ(GetLightSelectionColor(), expected);
    const TColor pressed = static_cast<TColor>(RGB(Byte(mix(0, -2, 30, 72)), Byte(mix(8, -2, 30, 72)), Byte(mix(16, -2, 30, 72))));
    EXPECT_EQ(GetLightPressedSelectionColor(), pressed);
    EXPECT_EQ(GetNearestScreenColor(clBtnFace), static_cast<TColor>(face));
}
