/*
 * Converts colours between RGB and the HSL and HSV models and builds lighter, darker and blended
 * colours from them. Every entry point that takes channels apart first goes through Resolve, so a
 * system colour is read as its current RGB value. Brightness shifts travel from RGB to HSV and
 * back, while the light selection colours are mixed per channel in RGB and then matched to the
 * screen. No state is kept between calls.
 */
#include "controls/core/cxColorSpaces.h"

#include "platform/win/GdiBlt.h"
#include "platform/win/Paint.h"

#include <algorithm>
#include <cmath>

namespace {

// Round to nearest, ties to even.
Integer RoundEven(Double v) { return static_cast<Integer>(std::nearbyint(v)); }

Byte ClampToByte(Integer v) { return static_cast<Byte>(std::clamp(v, 0, 255)); }

// A half goes to the even neighbour: 0.5 gives 127.5, stored as 128.
Byte ByteOf(Double unit) { return ClampToByte(RoundEven(unit * 255)); }

// The mask leaves just the three channel bytes, which lets callers compare the result with 0 and
// 0xFFFFFF.
COLORREF Resolve(TColor AColor) { return static_cast<COLORREF>(ColorToRGB(AColor)) & 0xFFFFFF; }

}  // namespace

TdxHSL TdxColorSpaceConverter::ColorToHSL(TColor AColor) {
    const COLORREF c = Resolve(AColor);
    const Double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
    const Double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    TdxHSL result;
    result.L = (mx + mn) / 2;
    // A grey has no hue or saturation; leaving here also keeps the divisions below from dividing
    // by zero.
    if (mx == mn) return result;
    const Double d = mx - mn;
    result.S = result.L >= 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    Double t;
    if (r == mx)
        t = (g - b) / d;
    else if (g == mx)
        t = (b - r) / d + 2;
    else
        t = (r - g) / d + 4;
    result.H = t / 6;
    // Between magenta and red the hue comes out negative: for (255, 0, 255) t is -1, so H is -1/6
    // and becomes 5/6.
    if (result.H < 0) result.H += 1;
    return result;
}

TColor TdxColorSpaceConverter::HSLToColor(const TdxHSL& AHSL) {
    if (AHSL.S == 0) {
        const Byte v = ByteOf(AHSL.L);
        return static_cast<TColor>(RGB(v, v, v));
    }
    // q is the largest channel and p the smallest, with L halfway between them: L 0.5 and S 1 give
    // q 1 and p 0.
    const Double q = AHSL.L > 0.5 ? AHSL.L + AHSL.S - AHSL.L * AHSL.S : AHSL.L * (1 + AHSL.S);
    const Double p = 2 * AHSL.L - q;
    auto channel = [p, q](Double t) {
        // Wraps the shifted hue into one turn, counted in sixths. For hue 0, red gets x = 2 and
        // takes q, green gets x = 0 and takes p.
        const Double x = (t - std::floor(t)) * 6;
        Double value;
        if (x < 1)
            value = p + (q - p) * x;
        else if (x < 3)
            value = q;
        else if (x < 4)
            value = p + (q - p) * (4 - x);
        else
            value = p;
        return ByteOf(value);
    };
    return static_cast<TColor>(RGB(channel(AHSL.H + 1.0 / 3), channel(AHSL.H), channel(AHSL.H - 1.0 / 3)));
}

TdxHSV TdxColorSpaceConverter::ColorToHSV(TColor AColor) {
    const COLORREF c = Resolve(AColor);
    const Integer R = GetRValue(c), G = GetGValue(c), B = GetBValue(c);
    const Integer mx = std::max({R, G, B}), mn = std::min({R, G, B});
    TdxHSV result;
    result.V = mx / 255.0;
    // Black has no largest channel to divide by, so its saturation is set to 0.
    result.S = mx > 0 ? 1 - Double(mn) / mx : 0;
    if (mx == mn) return result;
    // A Double, so that the integer products below are not cut by integer division.
    const Double d = mx - mn;
    if (R == mx)
        result.H = (G - B) * 60 / d;
    else if (G == mx)
        result.H = (B - R) * 60 / d + 120;
    else
        result.H = (R - G) * 60 / d + 240;
    if (result.H < 0) result.H += 360;
    return result;
}

TColor TdxColorSpaceConverter::HSVToColor(const TdxHSV& AHSV) {
    const Double h = AHSV.H / 60;
    // Any whole number of turns lands on the same sector: 360 behaves as 0.
    Integer i = static_cast<Integer>(std::trunc(h)) % 6;
    Double f = h - std::trunc(h);
    if (i < 0) {
        i += 6;
    }
    // A negative hue borrows from the sector before: -90 gives i = -1, then 5, and f = -0.5, then
    // 0.5 in sector 4, the same as 270.
    if (f < 0) {
        f += 1;
        i = (i + 5) % 6;
    }
    const Integer v = RoundEven(AHSV.V * 255);
    const Integer p = RoundEven((1 - AHSV.S) * v);
    const Integer q = RoundEven(v * (1 - f * AHSV.S));
    const Integer t = RoundEven(v * (1 - AHSV.S * (1 - f)));
    Integer r, g, b;
    switch (i) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
    }
    return static_cast<TColor>(RGB(ClampToByte(r), ClampToByte(g), ClampToByte(b)));
}

TColor AdjustColorBrightness(TColor AColor, Integer APercent) {
    APercent = std::clamp(APercent, -100, 100);
    TdxHSV hsv = TdxColorSpaceConverter::ColorToHSV(AColor);
    const Double k = std::abs(APercent) / 100.0;
    if (APercent < 0) {
        // Greys keep saturation 0; raising it would tint them red, since their hue is stored as 0.
        if (hsv.S != 0) hsv.S = hsv.S + (1 - hsv.S) * k;
        hsv.V = hsv.V - hsv.V * k;
    } else {
        if (hsv.S != 0) hsv.S = hsv.S - hsv.S * k;
        hsv.V = hsv.V + (1 - hsv.V) * k;
    }
    hsv.S = std::clamp(hsv.S, 0.0, 1.0);
    hsv.V = std::clamp(hsv.V, 0.0, 1.0);
    return TdxColorSpaceConverter::HSVToColor(hsv);
}

TColor GetLightColor(Integer ABtnFaceColorPart, Integer AHighlightColorPart, Integer AWindowColorPart) {
    const COLORREF face = Resolve(clBtnFace);
    const COLORREF highlight = Resolve(clHighlight);
    const COLORREF window = Resolve(clWindow);
    // With a black highlight the mix below is used even then.
    if ((face == 0 || face == 0xFFFFFF) && highlight != 0) return static_cast<TColor>(highlight);
    auto mix = [&](Byte (*part)(COLORREF)) {
        // Each product is rounded by itself, and parts may be negative. Face 240, highlight 0 and
        // window 255 with parts 14, 44 and 40 give 34 + 0 + 102 = 136.
        return ClampToByte(MulDiv(part(face), ABtnFaceColorPart, 100) + MulDiv(part(highlight), AHighlightColorPart, 100) +
                           MulDiv(part(window), AWindowColorPart, 100));
    };
    // Lambdas without captures convert to the function pointer that mix takes.
    const auto red = [](COLORREF x) { return GetRValue(x); };
    const auto green = [](COLORREF x) { return GetGValue(x); };
    const auto blue = [](COLORREF x) { return GetBValue(x); };
    return static_cast<TColor>(RGB(mix(red), mix(green), mix(blue)));
}

TColor GetLightSelectionColor() { return GetNearestScreenColor(GetLightColor(14, 44, 40)); }
TColor GetLightPressedSelectionColor() { return GetNearestScreenColor(GetLightColor(-2, 30, 72)); }

TColor GetNearestScreenColor(TColor AColor) {
    HDC dc = GetDC(nullptr);
    const COLORREF result = GetNearestColor(dc, Resolve(AColor));
    ReleaseDC(nullptr, dc);
    return static_cast<TColor>(result);
}

bool IsColorSet(TColor AColor) { return AColor != clNone && AColor != clDefault; }
