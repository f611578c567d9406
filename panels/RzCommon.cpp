// Colour arithmetic, gradients, frames and the panel border of the panels library.

#include "panels/RzCommon.h"

#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Forms.h"
#include "platform/win/DrawText.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/Paint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

struct Rgb {
    Integer R, G, B;
};

// ColorToRGB comes first because a system colour holds an index, not channels. Red sits in the low
// byte: 0xBF7F57 splits into R 0x57, G 0x7F and B 0xBF.
Rgb SplitColor(TColor Color) {
    Integer c = ColorToRGB(Color);
    return {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
}

// Clamping keeps a channel that overshoots from spilling into its neighbour's byte, so callers may
// pass results slightly out of range.
TColor MakeColor(Integer R, Integer G, Integer B) {
    auto clamp = [](Integer v) { return std::clamp(v, 0, 255); };
    return TColor(clamp(R) | (clamp(G) << 8) | (clamp(B) << 16));
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
Integer RoundEven(double v) { return static_cast<Integer>(std::nearbyint(v)); }

}  // namespace

// ---- Tables

const TRzFrameColors FrameColors[fsFlatBold + 1] = {
    {clWindow, clWindow},             // fsNone
    {cl3DDkShadow, cl3DDkShadow},     // fsFlat
    {clBtnShadow, clBtnHighlight},    // fsGroove
    {clBtnHighlight, clBtnShadow},    // fsBump
    {clBtnShadow, clBtnHighlight},    // fsLowered
    {clNone, clNone},                 // fsButtonDown
    {cl3DDkShadow, clBtnFace},        // fsRaised
    {clNone, clNone},                 // fsButtonUp
    {clBtnShadow, clBtnHighlight},    // fsStatus
    {clBtnHighlight, clBtnShadow},    // fsPopup
    {clBtnShadow, clBtnShadow},       // fsFlatBold
};

namespace {
const TRzTwoLineFrameColors RaisedColors{{cl3DLight, cl3DDkShadow}, {clBtnHighlight, clBtnShadow}};
const TRzTwoLineFrameColors LoweredColors{{clBtnShadow, clBtnHighlight}, {cl3DDkShadow, cl3DLight}};
const TRzTwoLineFrameColors ButtonUpColors{{clBtnHighlight, cl3DDkShadow}, {cl3DLight, clBtnShadow}};
const TRzTwoLineFrameColors ButtonDownColors{{clBtnText, clBtnText}, {clBtnShadow, clBtnShadow}};
}  // namespace

// The result points at a constant table, so the caller must not free it. Styles without a two-line
// look give null; DrawFrameStyle asks for just the four styles handled here and so uses the
// pointer unchecked.
const TRzTwoLineFrameColors* TwoLineFrameColors(TFrameStyle Style) {
    switch (Style) {
    case fsRaised: return &RaisedColors;
    case fsLowered: return &LoweredColors;
    case fsButtonUp: return &ButtonUpColors;
    case fsButtonDown: return &ButtonDownColors;
    default: return nullptr;
    }
}

// The row is ThemeColorScheme. Column 0 starts a gradient and column 1 ends it, and the status bar
// uses both again; column 2 is the flat frame, and columns 3 and 4 are the group bar. Values have
// blue in the high byte, so 0xFFEFE3 is R E3, G EF, B FF.
const TColor ThemeColorSchemes[3][5] = {
    {0xFFEFE3, 0xEABB99, 0xBF7F57, 0xE7A27B, 0xD67563},
    {0xEDFFFF, 0x92C7B8, 0x77A17F, 0xADD9CC, 0x84BDA5},
    {0xFFF9F9, 0xD0BCBD, 0xB19F9F, 0xD4C8C4, 0xC8B3B1},
};

Byte ThemeColorScheme = 0;
// Holds true until RzInitializeLibrary has asked the display, so group bars painted before that
// get their gradient.
bool FullColorDisplay = true;

// Replaces the starting values of the two globals above. Later calls return at once, so a scheme
// changed while the program runs is not picked up here.
void RzInitializeLibrary() {
    static bool done = false;
    if (done) return;
    done = true;
    FullColorDisplay = HasFullColorDisplay();
    ThemeColorScheme = ReadThemeColorScheme();
}

Byte ReadThemeColorScheme() {
    String name;
    try {
        // Read only: looking at the scheme must never create keys in the user's store.
        TRegistry reg(KEY_READ);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (reg.OpenKeyReadOnly(u"\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager") &&
            reg.ValueExists(u"ColorName"))
            name = UpperCase(reg.ReadString(u"ColorName"));
    } catch (const Exception&) {
        // An unreadable store means no scheme was chosen: the default one applies.
        return 0;
    }
    // The name was upper-cased on reading, so the comparison ignores case. A missing key or value
    // leaves the name empty and ends at scheme 0, like an unknown name.
    if (name == u"HOMESTEAD") return 1;
    if (name == u"METALLIC") return 2;
    return 0;
}

// NUMCOLORS is -1 for devices deeper than 8 bits per pixel, which is what counts as full colour.
// Without a screen context the answer is true, so gradients stay on.
bool HasFullColorDisplay() {
    HDC dc = GetDC(nullptr);
    if (!dc) return true;
    int colors = GetDeviceCaps(dc, NUMCOLORS);
    ReleaseDC(nullptr, dc);
    return colors == -1;
}

// The constant false makes OfficeColors false too, so the colour getters below take their
// system-colour branch whatever the gradient style.
bool RzThemesEnabled() { return false; }

// ---- Colour arithmetic

void ColorToHsl(TColor Color, Byte& H, Byte& S, Byte& L) {
    // Hue, saturation and lightness are scaled to 0..240, not 0..255. Pure red has a maximum of 1
    // and a minimum of 0, so lightness is 0.5 and saturation 1 / (2 - 1 - 0) = 1, giving H 0, S
    // 240, L 120.
    Rgb c = SplitColor(Color);
    double r = c.R / 255.0, g = c.G / 255.0, b = c.B / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double l = (mx + mn) / 2, h = 0, s = 0;
    // A grey has equal channels and keeps hue and saturation at 0; going on would divide by zero.
    if (mx != mn) {
        double d = mx - mn;
        s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
        if (r == mx)
            h = (g - b) / d;
        else if (g == mx)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
        // Reds that lean towards blue come out negative and wrap around the circle. Channels 1, 0
        // and 0.5 give -0.5 / 6, about -0.083, which becomes 0.917 and then H 220.
        if (h < 0) h += 1;
    }
    H = Byte(std::clamp(RoundEven(h * 240), 0, 255));
    S = Byte(std::clamp(RoundEven(s * 240), 0, 255));
    L = Byte(std::clamp(RoundEven(l * 240), 0, 255));
}

// The inverse of ColorToHsl up to rounding. m2 is the strongest channel and m1 the weakest, and
// the third lies between them. H 0, S 240, L 120 gives m2 = 1 and m1 = 0, so red is 255 and the
// others are 0.
TColor HslToColor(Byte H, Byte S, Byte L) {
    double l = L / 240.0, s = S / 240.0;
    double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
    if (m2 <= 0) return clBlack;
    double h = (H / 239.0) * 6;  // 239: the scale's own quirk, kept so colours match
    // t is the sixth of the colour circle. A hue byte of 239 or more reaches t = 6, which shares
    // the default case with 0 because the circle closes there.
    int t = static_cast<int>(h);
    double m1 = 2 * l - m2;
    double r = (m2 - m1) * (h - t);
    double rising = m1 + r, falling = m2 - r;
    double R, G, B;
    switch (t) {
    case 1: R = falling, G = m2, B = m1; break;
    case 2: R = m1, G = m2, B = rising; break;
    case 3: R = m1, G = falling, B = m2; break;
    case 4: R = rising, G = m1, B = m2; break;
    case 5: R = m2, G = m1, B = falling; break;
    default: R = m2, G = rising, B = m1; break;  // 0 and 6
    }
    // The clamp matters for lightness above 240, which LighterColor can pass. L 255 with S 0 gives
    // 1.0625 for each channel, which is cut to 1 and so to white.
    auto channel = [](double v) { return RoundEven(std::clamp(v, 0.0, 1.0) * 255); };
    return MakeColor(channel(R), channel(G), channel(B));
}

// Lowers the lightness on the 240 scale and stops at 0, which is black. The subtraction is done in
// Integer because a Byte would wrap to a light value. White has L 240, so an Amount of 20 leaves
// 220 and gives 234 in each channel.
TColor DarkerColor(TColor Color, Byte Amount) {
    Byte h, s, l;
    ColorToHsl(Color, h, s, l);
    return HslToColor(h, s, Byte(std::max(Integer(l) - Amount, 0)));
}

// The cap is the limit of a Byte, not the top of the scale. A lightness of 240 or more turns into
// white in HslToColor, so overshooting does no harm.
TColor LighterColor(TColor Color, Byte Amount) {
    Byte h, s, l;
    ColorToHsl(Color, h, s, l);
    return HslToColor(h, s, Byte(std::min(Integer(l) + Amount, 255)));
}

// The sign picks the direction and the low byte is the amount: -10 darkens by 10, while 300
// lightens by 300 & 0xFF = 44. Widening before the negation keeps the smallest Integer from
// overflowing. Zero returns the colour untouched, without the rounding of a trip through HSL and
// with a system colour still unresolved.
TColor AdjustedColor(TColor Color, Integer Adjustment) {
    if (Adjustment < 0) return DarkerColor(Color, Byte(-static_cast<int64_t>(Adjustment) & 0xFF));
    if (Adjustment == 0) return Color;
    return LighterColor(Color, Byte(Adjustment & 0xFF));
}

// W is the share of Color1: 255 gives Color1 and 0 gives Color2. Black mixed into a channel of 240
// with W = 40 leaves 240 * 215 / 255, about 202.
TColor MixedColor(TColor Color1, TColor Color2, Byte W) {
    Rgb a = SplitColor(Color1), b = SplitColor(Color2);
    float x = W / 255.0f;
    auto mix = [x](Integer p, Integer q) { return RoundEven(double(float(p * x + q * (1.0f - x)))); };
    return MakeColor(mix(a.R, b.R), mix(a.G, b.G), mix(a.B, b.B));
}

namespace {
bool OfficeColors(TRzGradientColorStyle ColorStyle) { return ColorStyle == gcsMSOffice && RzThemesEnabled(); }
// ThemeColorScheme is a plain global that can be assigned, so the row is capped at the last one in
// the table.
const TColor* Scheme() { return ThemeColorSchemes[std::min<Byte>(ThemeColorScheme, 2)]; }
}  // namespace

// Both outputs are written on either path, so callers need not initialise them. The fallback
// colours are derived from system colours and follow the user's desktop.
void GetGradientColors(TRzGradientColorStyle ColorStyle, TColor& StartColor, TColor& StopColor) {
    if (OfficeColors(ColorStyle)) {
        StartColor = Scheme()[0];
        StopColor = Scheme()[1];
    } else {
        StartColor = clWindow;
        StopColor = DarkerColor(clBtnFace, 10);
    }
}

TColor GetFrameFlatColor(TRzGradientColorStyle ColorStyle) {
    return OfficeColors(ColorStyle) ? Scheme()[2] : LighterColor(clBtnShadow, 30);
}

// First and Third are the outer colours and Second the light one between them. In the scheme
// branch the outer two are equal; in the fallback Third is darker than First.
void GetStatusBarColors(TRzGradientColorStyle ColorStyle, TColor& First, TColor& Second, TColor& Third) {
    if (OfficeColors(ColorStyle)) {
        First = Scheme()[1];
        Second = Scheme()[0];
        Third = Scheme()[1];
    } else {
        First = DarkerColor(clBtnFace, 20);
        Second = clWindow;
        Third = DarkerColor(clBtnFace, 40);
    }
}

void GetGroupBarColors(TRzGradientColorStyle ColorStyle, TColor& First, TColor& Second) {
    if (OfficeColors(ColorStyle)) {
        First = Scheme()[3];
        Second = Scheme()[4];
    } else {
        // The weights are black's share out of 255, so Second, with 80, comes out darker than
        // First, with 40.
        First = MixedColor(clBlack, clBtnFace, 40);
        Second = MixedColor(clBlack, clBtnFace, 80);
    }
}

// ---- Gradients

namespace {

// Colours stepped per channel in 16.16 fixed point.
struct ColorStepper {
    // The current channel values and their change per step. The bits above the lowest 16 hold the
    // channel and the lower ones the fraction, so slow gradients still advance between whole
    // values.
    int64_t r, g, b, dr, dg, db;
    ColorStepper(TColor From, TColor To, Integer Steps) {
        Rgb f = SplitColor(From), t = SplitColor(To);
        // A run of no steps would divide by zero below.
        Steps = std::max(Steps, 1);
        r = int64_t(f.R) << 16, g = int64_t(f.G) << 16, b = int64_t(f.B) << 16;
        // The division drops the remainder, so a run may stop just short of its goal. From 0 to
        // 255 in 10 steps is 1671168 a step and lands on 255 exactly; in 100 steps it is 167116 a
        // step and ends at 254.
        dr = (int64_t(t.R) - f.R) * 65536 / Steps;
        dg = (int64_t(t.G) - f.G) * 65536 / Steps;
        db = (int64_t(t.B) - f.B) * 65536 / Steps;
    }
    TColor Current() const { return MakeColor(Integer(r >> 16), Integer(g >> 16), Integer(b >> 16)); }
    void Step() { r += dr, g += dg, b += db; }
};

// Up to 8, the value is the smallest band width in steps. Above that it acts as a number of bands
// spread over Base: 64 over 255 gives 255 / 64 + 1 = 4 steps. Zero and negative values count as 1.
Integer BandGranularity(Integer Granularity, Integer Base) {
    if (Granularity <= 0) Granularity = 1;
    return Granularity <= 8 ? Granularity : Base / Granularity + 1;
}

// Bands a run of Count positions: Fill(first position, positions covered, colour) per band.
template <typename F>
void BandRun(ColorStepper& Colors, Integer Count, Integer G, F Fill) {
    // A band goes on until it has G positions and the colour has really changed, or the run ends.
    // Neighbours of the same colour are thus merged into one fill, and a gradient between equal
    // colours takes a single call. The colour is read before stepping, so the first band has the
    // exact starting colour.
    Integer pos = 0;
    while (pos < Count) {
        Integer start = pos;
        TColor band = Colors.Current();
        Integer steps = 0;
        do {
            Colors.Step();
            ++pos;
            ++steps;
        } while (pos < Count && !(steps >= G && Colors.Current() != band));
        Fill(start, pos - start, band);
    }
}

void FillSolid(TCanvas* Canvas, const TRect& R, TColor Color) {
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color);
    Canvas->FillRect(R);
}

// Shades from Start at both edges to Stop in the middle. The canvas must begin at (0, 0) and be W
// by H. Just a narrow strip is painted band by band; the rest is copied from it, since the colour
// does not change along the strip's length.
void CenterGradient(TCanvas* C, Integer W, Integer H, bool Horizontal, TColor Start, TColor Stop, Integer G) {
    // Bands lie across the strip; Along is the banded dimension, Across the strip's length.
    Integer along = Horizontal ? H : W;
    // A dimension below 8 limits the strip, which then covers the whole area and needs no copying.
    Integer strip = std::min(8, Horizontal ? W : H);
    auto fill = [&](Integer first, Integer count, TColor color) {
        TRect r = Horizontal ? Rect(0, first, strip, first + count) : Rect(first, 0, first + count, strip);
        FillSolid(C, r, color);
    };
    Integer mid = along / 2;
    {
        // Runs from the middle outward, so the stepper starts at Stop. The extra step counts the
        // middle position itself.
        ColorStepper colors(Stop, Start, mid + 1);
        // Positions mid, mid - 1, .. 0.
        BandRun(colors, mid + 1, G, [&](Integer first, Integer count, TColor color) {
            // Turns a distance from the middle into a coordinate. With 100 positions mid is 50,
            // and a first band of 3 covers 48 to 50.
            fill(mid - first - count + 1, count, color);
        });
    }
    // With 100 positions the far half has 49, from 99 down to 51. One or two positions leave
    // nothing here, as the first half has covered them.
    Integer rest = along - mid - 1;
    if (rest > 0) {
        // This half is walked inward from the far edge, so it starts at Start and its colours are
        // reversed against the first half.
        ColorStepper colors(Start, Stop, rest);
        // Positions along - 1 down to mid + 1.
        BandRun(colors, rest, G, [&](Integer first, Integer count, TColor color) {
            fill(along - first - count, count, color);
        });
    }
    // Copy the strip along the other dimension, doubling what is filled each time.
    HDC dc = C->Handle();
    Integer total = Horizontal ? W : H;
    // For a length of 100 and a strip of 8, the copies are 8, 16, 32 and the last 36 pixels: four
    // calls. The minimum keeps the last copy inside the bitmap.
    for (Integer done = strip; done < total; done *= 2) {
        Integer n = std::min(done, total - done);
        if (Horizontal)
            BitBlt(dc, done, 0, n, H, dc, 0, 0, SRCCOPY);
        else
            BitBlt(dc, 0, done, W, n, dc, 0, 0, SRCCOPY);
    }
}

// Paints nested boxes with Stop at the centre and Start at the rim. The top left quarter is drawn
// as L-shaped bands growing outward from the centre, then mirrored to the others. Equal colours or
// a side of 4 pixels or less give a plain fill with Start.
void BoxGradient(TCanvas* C, Integer W, Integer H, TGradientDirection D, TColor Start, TColor Stop, Integer Gr) {
    if (Start == Stop || W <= 4 || H <= 4) {
        FillSolid(C, Rect(0, 0, W, H), Start);
        return;
    }
    Integer cx = (W - 1) / 2 + 1, cy = (H - 1) / 2 + 1;
    Integer xr = 0, yr = 0;
    if (D == gdHorizontalBox) xr = W / 4;
    if (D == gdVerticalBox) yr = H / 4;
    if (D == gdBigSquareBox) xr = W / 4, yr = H / 4;
    // The reserve xr or yr moves the first corner away from the centre, which leaves a wider core
    // in Stop. For 100 by 60 with gdHorizontalBox, xr is 25, so hx is 49 - 25 = 24 while hy stays
    // 29, and s is 30.
    Integer hx = (W - 1) / 2 - xr, hy = (H - 1) / 2 - yr;
    // The longer way sets the step count, so the corner moves less than a pixel per step on either
    // axis and no band is skipped over.
    Integer s = std::max(hx, hy) + 1;
    if (D == gdSquareBox || D == gdHorizontalBox) FillSolid(C, Rect(0, 0, W, H), Start);
    Integer g = BandGranularity(Gr, 256);
    ColorStepper colors(Stop, Start, s);
    int64_t x16 = int64_t(hx) << 16, y16 = int64_t(hy) << 16;
    int64_t dx = int64_t(hx) * 65536 / s, dy = int64_t(hy) * 65536 / s;
    Integer px = cx, py = cy;
    // The corner reaches (0, 0) after s steps; the bound only guards against a stuck corner.
    for (Integer guard = 0; guard <= 2 * s + 2; ++guard) {
        TColor band = colors.Current();
        Integer steps = 0;
        Integer x, y;
        bool out;
        do {
            // The corner moves before the band is filled: the band's colour covers the area
            // between the previous corner and the new one.
            x16 -= dx, y16 -= dy;
            colors.Step();
            ++steps;
            x = Integer(x16 >> 16), y = Integer(y16 >> 16);
            // The right shift rounds downward, so a corner even slightly past the edge becomes -1
            // and ends the loop.
            out = x < 0 && y < 0;
        } while (!out && !(steps >= g && colors.Current() != band));
        if (out) break;
        // The two arms of the L: a is the strip above the previous corner, out to the centre
        // column, and b the strip to its left, down to the centre row. They do not overlap.
        TRect a = Rect(x, y, cx, py), b = Rect(x, py, px, cy);
        if (!IsRectEmpty(&a)) FillSolid(C, a, band);
        if (!IsRectEmpty(&b)) FillSolid(C, b, band);
        px = x, py = y;
    }
    // Mirror the quarter down, then the left half across. A mirrored extent counts from its
    // far edge (exclusive), so the copies start at H and W to reach the last row and column.
    HDC dc = C->Handle();
    Integer b2 = (W / 2) % 2;
    StretchBlt(dc, 0, H, W / 2 + 1, -(H / 2), dc, 0, 0, W / 2, H / 2, SRCCOPY);
    // This copy takes the full height, so the lower left quarter must have been filled by the copy
    // above.
    StretchBlt(dc, W, 0, -(W / 2 + b2), H, dc, 0, 0, W / 2 - b2, H, SRCCOPY);
}

// Sweeps slanted bands from a bottom corner to the opposite top corner: from the left with Start
// when Up, otherwise from the right with Stop. The area is split along the other diagonal into two
// triangles, each crossed in about m steps. One stepper serves both, so the second triangle
// continues the colours of the first and must come after it.
void DiagonalGradient(TCanvas* C, Integer W, Integer H, bool Up, TColor Start, TColor Stop, Integer Gr) {
    Integer s = Integer(std::sqrt(double(W) * W + double(H) * H)) + 1;
    Integer m = std::max(s / 2, 1);
    Integer g = BandGranularity(Gr, 255);
    ColorStepper colors(Up ? Start : Stop, Up ? Stop : Start, s);
    Integer x0 = Up ? 0 : W, xFar = Up ? W : 0, dir = Up ? 1 : -1;
    // For 30 by 40 the diagonal is 50, so s is 51 and m is 25, and a boundary moves 1.2 pixels
    // across and 1.6 down the side per step. The fraction bits keep the slant even.
    int64_t stepX = int64_t(W) * 65536 / m, stepY = int64_t(H) * 65536 / m;
    // Without a clear pen each polygon would get an outline and the bands would show seams.
    C->Pen()->SetStyle(psClear);
    C->Brush()->SetStyle(bsSolid);
    auto polygon = [&](std::vector<TPoint> pts, TColor color) {
        C->Brush()->SetColor(color);
        C->Polygon(pts);
    };
    // First half: boundaries from (x0, y) to (x, H).
    {
        int64_t ax = 0, ay = 0;  // distance travelled, 16.16
        TPoint prevA{x0, H}, prevB{x0, H};
        for (Integer guard = 0; guard <= 2 * m + 2; ++guard) {
            TColor band = colors.Current();
            Integer steps = 0, y;
            do {
                ax += stepX, ay += stepY;
                colors.Step();
                ++steps;
                y = H - Integer(ay >> 16);
            } while (y >= 0 && !(steps >= g && colors.Current() != band));
            // The boundary has passed the top, so the last band closes the triangle at the
            // diagonal, whatever fraction was left over.
            if (y < 0) {
                polygon({prevA, prevB, {xFar, H}, {x0, 0}}, band);
                break;
            }
            TPoint a{x0, y}, b{x0 + dir * Integer(ax >> 16), H};
            // With small steps neither end may have moved a whole pixel; such an empty polygon is
            // skipped.
            if (a != prevA || b != prevB) polygon({prevA, prevB, b, a}, band);
            prevA = a, prevB = b;
        }
    }
    // Second half: boundaries from (x, 0) to (xFar, y), starting at the diagonal.
    {
        int64_t ax = 0, ay = 0;
        TPoint prevA{x0, 0}, prevB{xFar, H};
        for (Integer guard = 0; guard <= 2 * m + 2; ++guard) {
            TColor band = colors.Current();
            Integer steps = 0, y;
            do {
                ax += stepX, ay += stepY;
                colors.Step();
                ++steps;
                y = H - Integer(ay >> 16);
            } while (y >= 0 && !(steps >= g && colors.Current() != band));
            // As in the first half, the last band takes what is left, here up to the far top
            // corner.
            if (y < 0) {
                polygon({prevA, prevB, {xFar, 0}}, band);
                break;
            }
            TPoint a{x0 + dir * Integer(ax >> 16), 0}, b{xFar, y};
            if (a != prevA || b != prevB) polygon({prevA, a, b, prevB}, band);
            prevA = a, prevB = b;
        }
    }
}

}  // namespace

// Does nothing without a canvas or for a rectangle of no width or height. A reversed rectangle is
// accepted: Left 100 and Right 20 give a width of 80 starting at 20. Granularity has no effect on
// the two end-to-end directions, which the system shades itself.
void FillGradient(TCanvas* Canvas, const TRect& Rect, TGradientDirection Direction, TColor StartColor,
                  TColor StopColor, Integer Granularity) {
    if (!Canvas) return;
    Integer w = std::abs(Rect.Right - Rect.Left), h = std::abs(Rect.Bottom - Rect.Top);
    if (w == 0 || h == 0) return;
    TPoint origin{std::min(Rect.Left, Rect.Right), std::min(Rect.Top, Rect.Bottom)};
    if (Direction == gdHorizontalEnd || Direction == gdVerticalEnd) {
        Rgb a = SplitColor(StartColor), b = SplitColor(StopColor);
        TRIVERTEX v[2];
        v[0].x = origin.X, v[0].y = origin.Y;
        // GradientFill takes 16-bit channels, so the 8-bit value moves to the high byte: 0xEF
        // becomes 0xEF00.
        v[0].Red = COLOR16(a.R << 8), v[0].Green = COLOR16(a.G << 8), v[0].Blue = COLOR16(a.B << 8);
        v[1].x = origin.X + w, v[1].y = origin.Y + h;
        v[1].Red = COLOR16(b.R << 8), v[1].Green = COLOR16(b.G << 8), v[1].Blue = COLOR16(b.B << 8);
        GRADIENT_RECT mesh{0, 1};
        // Horizontal in the direction's name refers to the bands, not to the way the colour
        // changes: gdHorizontalEnd shades from top to bottom, hence the vertical fill mode.
        GradientFill(Canvas->Handle(), v, 2, &mesh, 1,
                     Direction == gdHorizontalEnd ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
        return;
    }
    // The other directions are built off screen, because the helpers count from (0, 0) and copy
    // pixels within their own surface. The finished picture is then drawn once at the origin.
    TBitmap bmp(w, h);
    bmp.SetPixelFormat(pf32bit);
    TCanvas* c = bmp.Canvas();
    c->Pen()->SetStyle(psClear);
    c->Pen()->SetWidth(1);
    c->Brush()->SetStyle(bsSolid);
    switch (Direction) {
    case gdHorizontalCenter:
    case gdVerticalCenter:
        CenterGradient(c, w, h, Direction == gdHorizontalCenter, StartColor, StopColor,
                       BandGranularity(Granularity, 255));
        break;
    case gdDiagonalUp:
    case gdDiagonalDown: DiagonalGradient(c, w, h, Direction == gdDiagonalUp, StartColor, StopColor, Granularity); break;
    // The box helper compares its two colours, so system colours are resolved first; otherwise two
    // names for the same colour would look different.
    default: BoxGradient(c, w, h, Direction, ColorToRGB(StartColor), ColorToRGB(StopColor), Granularity); break;
    }
    Canvas->Draw(origin.X, origin.Y, &bmp);
}

// ---- Frames

TRect DrawFrameSides(TCanvas* Canvas, const TRect& Rect, TColor UpperLeft, TColor LowerRight, TSides Sides) {
    TPen* pen = Canvas->Pen();
    pen->SetStyle(psSolid);
    // clNone means that this pair of sides is left undrawn. It does not change the rectangle
    // returned.
    if (UpperLeft != clNone) {
        pen->SetColor(UpperLeft);
        if (Sides.Contains(sdLeft)) {
            Canvas->MoveTo(Rect.Left, Rect.Top);
            Canvas->LineTo(Rect.Left, Rect.Bottom);
        }
        if (Sides.Contains(sdTop)) {
            Canvas->MoveTo(Rect.Left, Rect.Top);
            Canvas->LineTo(Rect.Right, Rect.Top);
        }
    }
    // Drawn second, so the lower right colour wins the top right and bottom left corner pixels
    // that both pairs cover.
    if (LowerRight != clNone) {
        pen->SetColor(LowerRight);
        if (Sides.Contains(sdRight)) {
            Canvas->MoveTo(Rect.Right - 1, Rect.Top);
            Canvas->LineTo(Rect.Right - 1, Rect.Bottom);
        }
        if (Sides.Contains(sdBottom)) {
            Canvas->MoveTo(Rect.Left, Rect.Bottom - 1);
            Canvas->LineTo(Rect.Right, Rect.Bottom - 1);
        }
    }
    // The result loses one pixel on each listed side, even where clNone left it undrawn, so that
    // nested frames keep their place.
    TRect r = Rect;
    if (Sides.Contains(sdLeft)) ++r.Left;
    if (Sides.Contains(sdTop)) ++r.Top;
    if (Sides.Contains(sdRight)) --r.Right;
    if (Sides.Contains(sdBottom)) --r.Bottom;
    return r;
}

TRect DrawFrameLines(TCanvas* Canvas, const TRect& Rect, TColor UpperLeft, TColor LowerRight, Integer Count,
                     TSides Sides) {
    Canvas->Pen()->SetWidth(1);
    TRect r = Rect;
    // Each ring is drawn in the rectangle left by the one before. A Count of zero or less draws
    // nothing and returns Rect as it came.
    for (Integer i = 0; i < Count; ++i) r = DrawFrameSides(Canvas, r, UpperLeft, LowerRight, Sides);
    return r;
}

namespace {

// Draws two one-pixel frames offset by one pixel, which read as a groove or a ridge depending on
// the colour order. With no sides listed nothing is drawn; otherwise each listed side takes two
// pixels from the result.
TRect DrawEtched(TCanvas* Canvas, const TRect& R, TColor UL, TColor LR, TSides Sides) {
    bool l = Sides.Contains(sdLeft), t = Sides.Contains(sdTop), r = Sides.Contains(sdRight),
         b = Sides.Contains(sdBottom);
    if (Sides.Empty()) return R;
    // The two offset frames miss two corners. In a 10 by 10 area one spans 0 to 8 and the other 1
    // to 9, so (9, 0) and (0, 9) are reached by neither and are set singly here.
    if (r)
        Canvas->SetPixels(R.Right - 1, R.Top, LR);
    else if (t)
        Canvas->SetPixels(R.Right - 1, R.Top, UL);
    if (b)
        Canvas->SetPixels(R.Left, R.Bottom - 1, LR);
    else if (l)
        Canvas->SetPixels(R.Left, R.Bottom - 1, UL);
    // Where a side's neighbour is missing, one of its two lines ends a pixel short. These four
    // pixels carry it to the edge.
    if (t && !l) Canvas->SetPixels(R.Left, R.Top + 1, LR);
    if (l && !t) Canvas->SetPixels(R.Left + 1, R.Top, LR);
    if (b && !r) Canvas->SetPixels(R.Right - 1, R.Bottom - 2, UL);
    if (r && !b) Canvas->SetPixels(R.Right - 2, R.Bottom - 1, UL);
    // The light line one pixel in from the dark one gives the etched look.
    DrawFrameSides(Canvas, Rect(R.Left + 1, R.Top + 1, R.Right, R.Bottom), LR, LR, Sides);
    // This frame must follow the other one, since its lines have to stay on top where the two
    // cross.
    DrawFrameSides(Canvas, Rect(R.Left, R.Top, R.Right - 1, R.Bottom - 1), UL, UL, Sides);
    TRect inner = R;
    if (l) inner.Left += 2;
    if (t) inner.Top += 2;
    if (r) inner.Right -= 2;
    if (b) inner.Bottom -= 2;
    return inner;
}

}  // namespace

TRect DrawFrameStyle(TCanvas* Canvas, const TRect& Rect, TFrameStyle Style, TSides Sides) {
    // Styles outside the table are returned undrawn, which keeps the index into FrameColors in
    // range.
    if (Style < fsNone || Style > fsFlatBold || Style == fsNone) return Rect;
    const TRzFrameColors& c = FrameColors[Style];
    switch (Style) {
    case fsFlat:
    case fsStatus:
    case fsPopup: return DrawFrameSides(Canvas, Rect, c.UpperLeft, c.LowerRight, Sides);
    case fsLowered:
    case fsRaised:
    case fsButtonDown:
    case fsButtonUp: {
        const TRzTwoLineFrameColors* two = TwoLineFrameColors(Style);
        // The second line goes into the rectangle that the first one returns, so a side missing
        // from Sides stays flush for both.
        TRect r = DrawFrameSides(Canvas, Rect, two->Outer.UpperLeft, two->Outer.LowerRight, Sides);
        return DrawFrameSides(Canvas, r, two->Inner.UpperLeft, two->Inner.LowerRight, Sides);
    }
    case fsFlatBold: return DrawFrameLines(Canvas, Rect, c.UpperLeft, c.LowerRight, 2, Sides);
    case fsGroove:
    case fsBump: return DrawEtched(Canvas, Rect, c.UpperLeft, c.LowerRight, Sides);
    default: return Rect;
    }
}

TRect DrawFrameStyle(TCanvas* Canvas, const TRect& Rect, TFrameStyle Style) {
    return DrawFrameStyle(Canvas, Rect, Style, sdAllSides);
}

// Each line stops two pixels short of a corner where both sides are listed, and a single pixel
// placed diagonally joins them. For 20 by 10 with all sides, the top line covers x 2 to 17, the
// left line y 2 to 7, and (1, 1) links them. The true corner pixels are not painted, so the caller
// decides what shows there.
TRect DrawRoundedFlatFrame(TCanvas* Canvas, const TRect& Rect, TColor Color, TSides Sides) {
    bool l = Sides.Contains(sdLeft), t = Sides.Contains(sdTop), r = Sides.Contains(sdRight),
         b = Sides.Contains(sdBottom);
    Integer T = t ? Rect.Top + 2 : Rect.Top, B = b ? Rect.Bottom - 2 : Rect.Bottom;
    Integer L = l ? Rect.Left + 2 : Rect.Left, R = r ? Rect.Right - 2 : Rect.Right;
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetColor(Color);
    auto line = [&](Integer x1, Integer y1, Integer x2, Integer y2) {
        Canvas->MoveTo(x1, y1);
        Canvas->LineTo(x2, y2);
    };
    if (l) line(Rect.Left, T, Rect.Left, B);
    if (t) line(L, Rect.Top, R, Rect.Top);
    if (r) line(Rect.Right - 1, T, Rect.Right - 1, B);
    if (b) line(L, Rect.Bottom - 1, R, Rect.Bottom - 1);
    if (l && t) Canvas->SetPixels(Rect.Left + 1, Rect.Top + 1, Color);
    if (r && t) Canvas->SetPixels(Rect.Right - 2, Rect.Top + 1, Color);
    if (r && b) Canvas->SetPixels(Rect.Right - 2, Rect.Bottom - 2, Color);
    if (l && b) Canvas->SetPixels(Rect.Left + 1, Rect.Bottom - 2, Color);
    // The parameter named Rect hides the function of that name, hence the global qualifier.
    return ::Rect(L, T, R, B);
}

// Must agree with the thickness DrawPanelBorder draws for the same style: one ring for fsFlat,
// BevelWidth rings for fsStatus and fsPopup, and two pixels for the rest, the rounded frame
// included.
Integer FrameStyleWidth(TFrameStyleEx Style, Integer BevelWidth) {
    switch (Style) {
    case fsNone: return 0;
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return BevelWidth;
    default: return 2;
    }
}

// Works inward: outer frame, then border, then inner frame, with r carrying the space still free.
// The returned rectangle is what remains for the panel's content.
TRect DrawPanelBorder(TCanvas* Canvas, const TRect& Rect, TFrameStyleEx Outer, TFrameStyleEx Inner, bool Transparent,
                      TColor ParentColor, TColor Color, TColor FlatColor, Integer FlatColorAdjustment,
                      TColor ShadowColor, TColor HighlightColor, TColor BorderColor, Integer BevelWidth,
                      TSides Sides, Integer BorderWidth) {
    TColor f = AdjustedColor(FlatColor, FlatColorAdjustment);
    TRect r = Rect;
    switch (Outer) {
    case fsFlat: r = DrawFrameSides(Canvas, r, f, f, Sides); break;
    case fsFlatBold: r = DrawFrameLines(Canvas, r, f, f, 2, Sides); break;
    case fsFlatRounded: {
        // Tells whether something follows inside the rounded frame. If so, the pixels just within
        // its corners belong to the border; otherwise they belong to the panel's face.
        bool second = BorderWidth > 0 || Inner != fsNone;
        if (!Transparent) {
            // The rounded frame leaves its corners bare, so two square rings are laid under it
            // first: the outermost in the parent's colour, which makes the corners seem cut off,
            // and the next in the colour of what lies inside. They do not advance r; the rounded
            // frame drawn over them does.
            TRect in = DrawFrameSides(Canvas, r, ParentColor, ParentColor, Sides);
            TColor ring = second ? BorderColor : Color;
            DrawFrameSides(Canvas, in, ring, ring, Sides);
        } else if (second) {
            TRect in = r;
            if (Sides.Contains(sdLeft)) ++in.Left;
            if (Sides.Contains(sdTop)) ++in.Top;
            if (Sides.Contains(sdRight)) --in.Right;
            if (Sides.Contains(sdBottom)) --in.Bottom;
            DrawFrameSides(Canvas, in, BorderColor, BorderColor, Sides);
        }
        r = DrawRoundedFlatFrame(Canvas, r, f, Sides);
        break;
    }
    // A dark upper left edge makes fsStatus look sunken; fsPopup swaps the two colours and looks
    // raised.
    case fsStatus: r = DrawFrameLines(Canvas, r, ShadowColor, HighlightColor, BevelWidth, Sides); break;
    case fsPopup: r = DrawFrameLines(Canvas, r, HighlightColor, ShadowColor, BevelWidth, Sides); break;
    default: r = DrawFrameStyle(Canvas, r, Outer, Sides); break;
    }
    if (BorderWidth > 0) r = DrawFrameLines(Canvas, r, BorderColor, BorderColor, BorderWidth, Sides);
    switch (Inner) {
    case fsFlat: r = DrawFrameSides(Canvas, r, f, f, Sides); break;
    case fsFlatBold: r = DrawFrameLines(Canvas, r, f, f, 2, Sides); break;
    case fsFlatRounded: {
        // Here the surroundings are the border, not the parent, so the bare corners get
        // BorderColor even on a transparent panel.
        TRect in = DrawFrameSides(Canvas, r, BorderColor, BorderColor, Sides);
        if (!Transparent) DrawFrameSides(Canvas, in, Color, Color, Sides);
        r = DrawRoundedFlatFrame(Canvas, r, f, Sides);
        break;
    }
    case fsStatus: r = DrawFrameLines(Canvas, r, ShadowColor, HighlightColor, BevelWidth, Sides); break;
    case fsPopup: r = DrawFrameLines(Canvas, r, HighlightColor, ShadowColor, BevelWidth, Sides); break;
    default: r = DrawFrameStyle(Canvas, r, Inner, Sides); break;
    }
    return r;
}

void DrawGroupBarBackground(TCanvas* Canvas, const TRect& Rect, TRzVisualStyle VisualStyle,
                            TRzGradientColorStyle ColorStyle, TRzGroupBarGradientPath GradientPath,
                            TColor StartColor, TColor StopColor) {
    // The themed explorer-bar root needs theme services, which this platform does not have.
    if (VisualStyle == vsClassic || !FullColorDisplay) return;
    TColor first = StartColor, second = StopColor;
    // The caller's colours count just for gcsCustom; other styles overwrite both.
    if (ColorStyle != gcsCustom) GetGroupBarColors(ColorStyle, first, second);
    // The shading runs vertically in either case; the other path is had by swapping the two
    // colours.
    if (GradientPath == gpTopToBottom)
        FillGradient(Canvas, Rect, gdHorizontalEnd, first, second, 1);
    else
        FillGradient(Canvas, Rect, gdHorizontalEnd, second, first, 1);
}

// Lets the parent paint itself into the control's context, so that the control looks see-through.
// Without a control, a context or a parent it does nothing.
void PaintParentBackground(TControl* Control, HDC DC, bool InvalidateParent) {
    if (!Control || !DC) return;
    TWinControl* parent = Control->Parent();
    if (!parent) return;
    int saved = SaveDC(DC);
    {
        // Undoes the shifted origin and the clipping when the block is left, also when a parent's
        // handler throws at run time.
        auto restore = Finally([&] { RestoreDC(DC, saved); });
        // The parent draws in its own coordinates. For a control at (10, 20) the shift brings the
        // parent's point (10, 20) to the control's (0, 0).
        OffsetViewportOrgEx(DC, -Control->Left(), -Control->Top(), nullptr);
        TRect pc = parent->ClientRect();
        // Comes after the shift because the clip is given in the parent's coordinates; it stops
        // the parent from painting outside its client area.
        IntersectClipRect(DC, 0, 0, pc.Width(), pc.Height());
        bool designing = Control->ComponentState().Contains(csDesigning);
        auto send = [&](UINT msg, LPARAM lp) {
            if (!designing) {
                parent->Perform(msg, reinterpret_cast<WPARAM>(DC), lp);
                return;
            }
            try {
                parent->Perform(msg, reinterpret_cast<WPARAM>(DC), lp);
            } catch (const Exception&) {
                // A parent failing to paint at design time must not stop the designer.
            }
        };
        send(WM_ERASEBKGND, 0);
        send(WM_PRINTCLIENT, 0x00000004 /* PRF_CLIENT */);
    }
    if (InvalidateParent && !parent->InheritsFrom(TCustomControl::StaticClass()) &&
        !parent->InheritsFrom(TCustomForm::StaticClass()) && !Control->ComponentState().Contains(csDesigning))
        parent->Invalidate();
}

// The caller owns the returned handle and must release it with DeleteObject. No font gives null.
HFONT CreateAngledFont(TFont* Font, Integer Angle) {
    if (!Font) return nullptr;
    LOGFONT lf;
    lf.lfHeight = Font->Height();
    lf.lfWidth = 0;
    // Windows counts text angles in tenths of a degree, so Angle is in degrees: 90 becomes 900.
    lf.lfEscapement = Angle * 10;
    lf.lfOrientation = 0;
    lf.lfWeight = Font->Style().Contains(fsBold) ? FW_BOLD : 400;
    lf.lfItalic = Font->Style().Contains(fsItalic);
    lf.lfUnderline = Font->Style().Contains(fsUnderline);
    lf.lfStrikeOut = Font->Style().Contains(fsStrikeOut);
    lf.lfCharSet = Font->Charset();
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = Font->Pitch() == fpVariable ? VARIABLE_PITCH
                          : Font->Pitch() == fpFixed  ? FIXED_PITCH
                                                      : DEFAULT_PITCH;
    const String& name = Font->Name();
    // The name field has a fixed size with room for a terminator, so a longer name is cut to
    // LF_FACESIZE - 1 characters.
    std::size_t n = std::min<std::size_t>(name.size(), LF_FACESIZE - 1);
    std::copy_n(name.begin(), n, lf.lfFaceName);
    lf.lfFaceName[n] = 0;
    return CreateFontIndirect(&lf);
}

bool IsWindowsVersionAtLeast(Integer Version, Integer Platform, Integer Major, Integer Minor) {
    // Platform 2 satisfies both flags, platform 1 just the first, and other platforms neither.
    // Version 5, for instance, holds for platform 2 at 5.1 but not at 5.0. Unknown version codes
    // give false.
    bool any = Platform == 1 || Platform == 2, nt = Platform == 2;
    switch (Version) {
    case 0: return any && Major >= 4;
    case 1: return nt && Major > 3;
    case 2: return any && Major >= 4 && Minor >= 10;
    case 3: return any && ((Major > 3 && Minor >= 90) || Major > 4);
    case 4: return nt && Major > 4;
    case 5: return nt && (Major > 5 || (Major == 5 && Minor >= 1));
    case 6: return nt && (Major > 5 || (Major >= 5 && Minor >= 2));
    case 7: return nt && Major > 5;
    default: return false;
    }
}

bool IsWindowsVersionAtLeast(Integer Version) {
    // This host presents itself as an NT system of version 6.1.
    return IsWindowsVersionAtLeast(Version, 2, 6, 1);
}

// Returns the height reported by the system, or 0 without a canvas. Rect is passed on by
// reference, so with the DT_CALCRECT flag the caller's rectangle is resized instead of text being
// drawn.
Integer DrawTextInRect(TCanvas* Canvas, const String& Text, TRect& Rect, UINT Flags) {
    if (!Canvas) return 0;
    HDC dc = Canvas->Handle();
    // The text-drawing call draws with what the context holds: the canvas's font and colour,
    // on the brush colour unless the brush is clear.
    SelectObject(dc, Canvas->Font()->Handle());
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Canvas->Font()->Color())));
    if (Canvas->Brush()->Style() == bsClear) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(Canvas->Brush()->Color())));
    }
    // The length -1 makes the call read up to the terminator, so text after an embedded null
    // character is not drawn.
    Integer height = DrawText(dc, Text.c_str(), -1, &Rect, Flags);
    // Hands the context back to the canvas, which selects its objects again when it draws.
    Canvas->Refresh();
    return height;
}

// Looks at direct children and finds the property by name, so controls need no common base class
// to take part. Children without a published Transparent, or with it off, are left alone. A
// control that cannot hold children, or a null one, is ignored.
void InvalidateTransparentChildren(TControl* Control) {
    auto* win = dynamic_cast<TWinControl*>(Control);
    if (!win) return;
    for (Integer i = 0; i < win->ControlCount(); ++i) {
        TControl* child = win->Controls(i);
        if (!child) continue;
        const TPropInfo* p = GetPropInfo(child, u"Transparent");
        if (p && GetOrdProp(child, p) == 1) child->Invalidate();
    }
}

void NotifyDesignerModified(TControl* Control) {
    if (!Control) return;
    TComponentState st = Control->ComponentState();
    if (!st.Contains(csDesigning)) return;
    // No form designer is hosted by this system, so there is nobody to tell.
}

// ---- Form streams

namespace {

using TRzFrames = TRzFrameController;

// Fixes the owning class once, so the entries below need to give just a name, a getter and a
// setter.
template <typename G, typename S>
TPropInfo FramesProperty(const String& Name, G Getter, S Setter) {
    return PublishedPropertyOf<TRzFrames>(Name, Getter, Setter);
}

// The framing settings a form keeps for its controls; the colour only when it is not the
// parent's.
const bool rzFrameControllerPublished = PublishProperties(
    TRzFrames::StaticClass(),
    {
        StoredWhen<TRzFrames>(FramesProperty(u"Color", &TRzFrames::Color, &TRzFrames::SetColor),
                              [](TRzFrames* Frames) { return !Frames->ParentColor() && Frames->Color() != clWindow; }),
        FramesProperty(u"DisabledColor", &TRzFrames::DisabledColor, &TRzFrames::SetDisabledColor).Default(clBtnFace),
        FramesProperty(u"FlatButtonColor", &TRzFrames::FlatButtonColor, &TRzFrames::SetFlatButtonColor)
            .Default(clBtnFace),
        FramesProperty(u"FlatButtons", &TRzFrames::FlatButtons, &TRzFrames::SetFlatButtons).Default(true),
        FramesProperty(u"FocusColor", &TRzFrames::FocusColor, &TRzFrames::SetFocusColor).Default(clWindow),
        FramesProperty(u"FrameColor", &TRzFrames::FrameColor, &TRzFrames::SetFrameColor).Default(clBtnShadow),
        FramesProperty(u"FrameHotColor", &TRzFrames::FrameHotColor, &TRzFrames::SetFrameHotColor)
            .Default(clBtnShadow),
        FramesProperty(u"FrameHotStyle", &TRzFrames::FrameHotStyle, &TRzFrames::SetFrameHotStyle).Default(fsFlatBold),
        FramesProperty(u"FrameHotTrack", &TRzFrames::FrameHotTrack, &TRzFrames::SetFrameHotTrack).Default(false),
        FramesProperty(u"FrameSides", &TRzFrames::FrameSides, &TRzFrames::SetFrameSides)
            .Default(static_cast<Int64>(sdAllSides.Bits())),
        FramesProperty(u"FrameStyle", &TRzFrames::FrameStyle, &TRzFrames::SetFrameStyle).Default(fsFlat),
        FramesProperty(u"FrameVisible", &TRzFrames::FrameVisible, &TRzFrames::SetFrameVisible).Default(false),
        FramesProperty(u"FramingPreference", &TRzFrames::FramingPreference, &TRzFrames::SetFramingPreference)
            .Default(fpXPThemes),
        FramesProperty(u"ParentColor", &TRzFrames::ParentColor, &TRzFrames::SetParentColor).Default(false),
        FramesProperty(u"ReadOnlyColor", &TRzFrames::ReadOnlyColor, &TRzFrames::SetReadOnlyColor).Default(clInfoBk),
        FramesProperty(u"ReadOnlyColorOnFocus", &TRzFrames::ReadOnlyColorOnFocus, &TRzFrames::SetReadOnlyColorOnFocus)
            .Default(false),
        FramesProperty(u"RegIniFile", &TRzFrames::RegIniFile, &TRzFrames::SetRegIniFile),
    });

// Where a form keeps its settings.
const bool rzRegIniFilePublished = PublishProperties(
    TRzRegIniFile::StaticClass(),
    {
        PublishedProperty(u"FileEncoding", &TRzRegIniFile::FileEncoding, &TRzRegIniFile::SetFileEncoding)
            .Default(feDefault),
        PublishedProperty(u"Path", &TRzRegIniFile::Path, &TRzRegIniFile::SetPath),
        PublishedProperty(u"PathType", &TRzRegIniFile::PathType, &TRzRegIniFile::SetPathType).Default(ptIniFile),
        PublishedProperty(u"RegAccess", &TRzRegIniFile::RegAccess, &TRzRegIniFile::SetRegAccess)
            .Default(static_cast<Int64>(TRzRegAccess{keyAllAccess}.Bits())),
        PublishedProperty(u"RegKey", &TRzRegIniFile::RegKey, &TRzRegIniFile::SetRegKey).Default(hkeyCurrentUser),
        PublishedProperty(u"SpecialFolder", &TRzRegIniFile::SpecialFolder, &TRzRegIniFile::SetSpecialFolder)
            .Default(sfNone),
    });

// The comma gives the registration call a value, so it can run as the initializer of a constant.
// It runs after the two property tables above, because constants in one source file are
// initialised from top to bottom.
const bool rzCommonRegistered =
    (RegisterClasses({TRzFrameController::StaticClass(), TRzRegIniFile::StaticClass()}), true);

}  // namespace
