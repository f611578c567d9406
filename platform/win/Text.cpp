/*
 * Measures and draws text on device contexts: plain, justified, tabbed and right-to-left. A
 * TTextContext resolves the DC, its scale and a font instance for that scale, and must be opened
 * successfully before use. Advances are taken in device pixels and turned into logical units as
 * running totals. The output functions describe their text in a TTextRun for DrawRun, which places
 * it and then paints it or adds its outlines to an open path. Justification set for a DC sits in a
 * shared table under a lock, from which both ExtTextOut and the extent functions read it.
 */
#include "platform/win/Text.h"

#include "platform/win/BiDiLayout.h"
#include "platform/win/TextInternal.h"
#include "platform/win/PrintingInternal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>

using namespace GdiInternal;
using namespace FontInternal;

namespace TextInternal {

// Answers false for a DC that cannot be resolved and when no font instance is to be had. The
// scales keep their initial values if the mapping does not scale.
bool TTextContext::Open(HDC dc, bool systemFont) {
    target = Resolve(dc);
    if (!target.dc) return false;
    const TMapping& m = target.dc->State.mapping;
    if (m.Scaled()) {
        // A viewport of 200 over a window of 100 gives 2. The absolute value drops the sign, so a
        // flipped axis does not give the font a negative size.
        scaleX = std::abs(static_cast<double>(m.viewportExt.cx) / m.windowExt.cx);
        scaleY = std::abs(static_cast<double>(m.viewportExt.cy) / m.windowExt.cy);
    }
    auto logical = FontOrSystem(systemFont ? nullptr : target.dc->State.font);
    font = logical ? logical->Instance(scaleX, scaleY) : nullptr;
    return font != nullptr;
}

// Rounds to the nearest logical unit with halves going away from zero: 7 device pixels at scale 2
// are 3.5 and give 4.
LONG TTextContext::LogicalX(long long device) const { return Clamp(std::llround(device / scaleX)); }
LONG TTextContext::LogicalY(long long device) const { return Clamp(std::llround(device / scaleY)); }
long long TTextContext::DeviceX(long long logical) const { return std::llround(logical * scaleX); }

TEXTMETRIC TTextContext::Metrics() const {
    TEXTMETRIC tm = font->Metrics();
    // The font's metrics are in device pixels, which at scale 1 are logical units already.
    if (scaleX == 1 && scaleY == 1) return tm;
    // Each value is rounded by itself, so sums may be off by one: at scale 2 an ascent of 21, a
    // descent of 5 and a height of 26 become 11, 3 and 13.
    for (LONG* v : {&tm.tmHeight, &tm.tmAscent, &tm.tmDescent, &tm.tmInternalLeading, &tm.tmExternalLeading})
        *v = LogicalY(*v);
    for (LONG* v : {&tm.tmAveCharWidth, &tm.tmMaxCharWidth, &tm.tmOverhang}) *v = LogicalX(*v);
    return tm;
}

// Sets units to 2 for a valid surrogate pair and to 1 otherwise. A lone surrogate is returned as
// it is, so a caller that steps by units moves on in either case.
char32_t CodePointAt(const Char* text, int count, int i, int& units) {
    Char c = text[i];
    units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        units = 2;
        // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    return c;
}

// Keeps one entry for each unit of the text: a pair's advance stands at its first unit and the
// second stays 0. A negative count gives an empty result.
std::vector<int> DeviceAdvances(TFontInstance& font, const Char* text, int count) {
    std::vector<int> advances(static_cast<std::size_t>(std::max(count, 0)), 0);
    for (int i = 0; i < count;) {
        int units;
        char32_t ch = CodePointAt(text, count, i, units);
        advances[static_cast<std::size_t>(i)] = font.Advance(ch);
        i += units;
    }
    return advances;
}

std::vector<int> LogicalExtents(const TTextContext& c, const std::vector<int>& deviceAdvances) {
    std::vector<int> extents(deviceAdvances.size());
    long long total = 0;
    for (std::size_t i = 0; i < deviceAdvances.size(); ++i) {
        // The running total is converted, not each advance, so that rounding errors do not add up:
        // three advances of 3 at scale 2 end at 5, where rounding each one would end at 6.
        total += deviceAdvances[i];
        extents[i] = c.LogicalX(total);
    }
    return extents;
}

namespace {

// The justification extra of the k-th break character.
int BreakShare(int extra, int breakCount, int k) {
    // Breaks beyond the announced count get nothing, and a count of zero never reaches the
    // division.
    if (breakCount <= 0 || k >= breakCount) return 0;
    int share = extra / breakCount, rest = extra % breakCount;
    // The remainder goes to the first breaks, one unit each: 7 over 3 breaks gives 3, 2, 2, and -7
    // gives -3, -2, -2.
    return share + (k < std::abs(rest) ? (rest < 0 ? -1 : 1) : 0);
}

struct TJustification {
    // Weak, so that the table does not keep a deleted DC alive and can tell whether the address
    // used as key still means the same object.
    std::weak_ptr<TDeviceContext> dc;
    int extra = 0, count = 0;
};

struct TJustifications {
    // Guards byDC, which every DC's text calls share.
    std::mutex lock;
    std::map<const TDeviceContext*, TJustification> byDC;
};

TJustifications& Justifications() {
    static auto& table = *new TJustifications;  // never destroyed: exit handlers may still use it
    return table;
}

DWORD Blend(DWORD dst, DWORD src, unsigned alpha) {
    // Full coverage simply replaces the pixel. BlendPixel takes the source first, the other way
    // round from this function.
    return alpha >= 255 ? src : BlendPixel(src, dst, static_cast<BYTE>(alpha));
}

// Writes one coverage value at a device pixel the caller knows to be on the surface.
inline void Plot(TGdiBitmap& surface, LONG x, LONG y, DWORD color, unsigned alpha) {
    if (alpha == 0) return;
    if (surface.BitsPerPixel() == 32) {
        // Reads the three colour bytes, lowest first, ignores the fourth and writes it back as 0.
        Byte* p = surface.Row(y) + static_cast<std::size_t>(x) * 4;
        DWORD dst = p[0] | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16);
        DWORD v = Blend(dst, color, alpha);
        p[0] = Byte(v), p[1] = Byte(v >> 8), p[2] = Byte(v >> 16), p[3] = 0;
    } else {
        surface.SetPixel(x, y, Blend(surface.Pixel(x, y) & 0x00FFFFFF, color, alpha));
    }
}

// Turns positions along the baseline into device pixels and paints within the clip rectangles. It
// only refers to the context and the clip list, so both must outlive it.
struct TPlacer {
    const TTextContext& c;
    const std::vector<TRect>& clips;
    double bx, by;  // baseline origin of the run, device
    double cosA, sinA;

    // Text space (u along the baseline, v downwards) to device.
    double X(double u, double v) const { return bx + u * cosA + v * sinA; }
    // Device y grows downwards, so u is subtracted: at 90 degrees (cosine 0, sine 1) a u of 10
    // lies 10 pixels above the origin, and the text runs upwards.
    double Y(double u, double v) const { return by - u * sinA + v * cosA; }

    // Fills the text-space box [u0, u1) x [v0, v1), turned with the font.
    void FillBox(double u0, double v0, double u1, double v1, DWORD color) const {
        // An empty box draws nothing, which covers a line without thickness and a run without
        // width.
        if (u1 <= u0 || v1 <= v0) return;
        auto& surface = *c.target.surface;
        // Unturned text needs no test for each pixel. The edges are rounded rather than the sizes,
        // so boxes that share an edge meet without a gap.
        if (sinA == 0 && cosA == 1) {
            TRect box = Normalised(std::llround(bx + u0), std::llround(by + v0), std::llround(bx + u1),
                                   std::llround(by + v1));
            for (auto& clip : clips) {
                TRect r;
                if (!IntersectRect(&r, &clip, &box)) continue;
                for (LONG y = r.Top; y < r.Bottom; ++y)
                    for (LONG x = r.Left; x < r.Right; ++x) Plot(surface, x, y, color, 255);
            }
            return;
        }
        double xs[] = {X(u0, v0), X(u1, v0), X(u1, v1), X(u0, v1)};
        double ys[] = {Y(u0, v0), Y(u1, v0), Y(u1, v1), Y(u0, v1)};
        // The upright box around the four turned corners, with one pixel to spare; being too large
        // does no harm, because each pixel is tested below.
        TRect box = Normalised(static_cast<long long>(std::floor(*std::min_element(xs, xs + 4))),
                               static_cast<long long>(std::floor(*std::min_element(ys, ys + 4))),
                               static_cast<long long>(std::ceil(*std::max_element(xs, xs + 4))) + 1,
                               static_cast<long long>(std::ceil(*std::max_element(ys, ys + 4))) + 1);
        for (auto& clip : clips) {
            TRect r;
            if (!IntersectRect(&r, &clip, &box)) continue;
            for (LONG y = r.Top; y < r.Bottom; ++y)
                for (LONG x = r.Left; x < r.Right; ++x) {
                    // Back from the pixel's centre to text space.
                    double dx = x + 0.5 - bx, dy = y + 0.5 - by;
                    // Undoes X and Y: the inverse of a rotation is the same matrix with the sign
                    // of the sine swapped.
                    double u = dx * cosA - dy * sinA, v = dx * sinA + dy * cosA;
                    if (u >= u0 && u < u1 && v >= v0 && v < v1) Plot(surface, x, y, color, 255);
                }
        }
    }

    void Glyph(const TGlyph& g, double u, DWORD color) const {
        if (g.width == 0 || g.height == 0) return;
        // Only the pen position is turned here; the bitmap is copied pixel for pixel, so a turned
        // shape must already be in it. g.top counts upwards from the baseline and is therefore
        // subtracted.
        long long gx = std::llround(X(u, 0)) + g.left, gy = std::llround(Y(u, 0)) - g.top;
        TRect box = Normalised(gx, gy, gx + g.width, gy + g.height);
        auto& surface = *c.target.surface;
        for (auto& clip : clips) {
            TRect r;
            if (!IntersectRect(&r, &clip, &box)) continue;
            for (LONG y = r.Top; y < r.Bottom; ++y) {
                // Counts rows from gy and not from r.Top, because clipping may have cut off the
                // glyph's first rows.
                const Byte* row = g.coverage.data() + static_cast<std::size_t>(y - gy) * g.width;
                for (LONG x = r.Left; x < r.Right; ++x) Plot(surface, x, y, color, row[x - gx]);
            }
        }
    }
};

}  // namespace

// Adds the justification to the natural extents, both in logical units. A break's share moves its
// own extent and all later ones: 5, 8, 13 with an extra of 4 on one break at the second unit
// become 5, 12, 17.
std::vector<int> RunExtents(TTextContext& c, const Char* text, int count, int breakExtra, int breakCount) {
    std::vector<int> extents = LogicalExtents(c, DeviceAdvances(*c.font, text, count));
    int added = 0, breaks = 0;
    Char breakChar = c.font->Metrics().tmBreakChar;
    for (int i = 0; i < count; ++i) {
        if (text[i] == breakChar) added += BreakShare(breakExtra, breakCount, breaks++);
        extents[static_cast<std::size_t>(i)] += added;
    }
    return extents;
}

// Computes where each unit starts, applies alignment and clipping, and then records or paints. The
// answer is the run's logical width, which callers use to move the current position.
LONG DrawRun(TTextContext& c, const TTextRun& run) {
    TFontInstance& font = *c.font;
    int n = std::max(run.count, 0);
    // Where each unit starts along the baseline, in device pixels from the run's start.
    std::vector<long long> pos(static_cast<std::size_t>(n) + 1, 0);
    // Explicit advances are logical and replace both the font's advances and the justification. As
    // in LogicalExtents, the total is converted rather than each step.
    if (run.dx) {
        long long logical = 0;
        for (int i = 0; i < n; ++i) {
            logical += run.dx[i];
            pos[static_cast<std::size_t>(i) + 1] = c.DeviceX(logical);
        }
    } else {
        std::vector<int> advances = DeviceAdvances(font, run.text, n);
        long long device = 0;
        int extra = 0, breaks = 0;
        for (int i = 0; i < n; ++i) {
            device += advances[static_cast<std::size_t>(i)];
            if (run.text[i] == font.Metrics().tmBreakChar) extra += BreakShare(run.breakExtra, run.breakCount, breaks++);
            // The font's advances are in device pixels but the justification is logical, so the
            // extra collected so far is converted before it is added.
            pos[static_cast<std::size_t>(i) + 1] = device + c.DeviceX(extra);
        }
    }
    // pos has one entry more than the text, and the last one is the width of the whole run.
    long long total = pos[static_cast<std::size_t>(n)];
    if (!c.target) return c.LogicalX(total);

    const TEXTMETRIC& tm = font.Metrics();
    double u0 = 0;
    // TA_CENTER contains the TA_RIGHT bit, so it has to be compared in full and tested first. The
    // same goes for TA_BASELINE and TA_BOTTOM below.
    if ((run.align & TA_CENTER) == TA_CENTER) u0 = -static_cast<double>(total / 2);
    else if (run.align & TA_RIGHT) u0 = -static_cast<double>(total);
    // v0 is the way from the reference point down to the baseline: the ascent for top alignment, 0
    // for the baseline and minus the descent for the bottom.
    double v0 = tm.tmAscent;
    if ((run.align & TA_BASELINE) == TA_BASELINE) v0 = 0;
    else if (run.align & TA_BOTTOM) v0 = -tm.tmDescent;

    TPoint ref = c.target.Device(run.origin);
    // A copy, so that a run's own clip rectangle narrows this call alone. If nothing overlaps, the
    // list is empty and the placer paints nothing.
    std::vector<TRect> clips = c.target.clipRects;
    if (run.clipRect) {
        TRect limit = c.target.Device(*run.clipRect);
        std::vector<TRect> narrowed;
        for (auto& clip : clips) {
            TRect r;
            if (IntersectRect(&r, &clip, &limit)) narrowed.push_back(r);
        }
        clips = std::move(narrowed);
    }
    // The alignment offsets are in text space, so they turn with the font.
    TPlacer place{c, clips, ref.X + u0 * font.Cos() + v0 * font.Sin(), ref.Y - u0 * font.Sin() + v0 * font.Cos(),
                  font.Cos(), font.Sin()};

    // Text output while a path is open adds the glyphs' outlines to the path and draws nothing.
    if (RecordingPath(c.target)) {
        // Outline points are relative to their glyph's origin, so the unit's position is added
        // before they are turned and shifted like everything else.
        for (int i = 0; i < n;) {
            int units;
            char32_t ch = CodePointAt(run.text, n, i, units);
            const double u = static_cast<double>(pos[static_cast<std::size_t>(i)]);
            for (const auto& contour : font.Outline(ch)) {
                std::vector<TPointF> points;
                points.reserve(contour.size());
                for (const TOutlinePoint& p : contour)
                    points.push_back({place.X(u + p.u, p.v), place.Y(u + p.u, p.v)});
                PathAddFigure(*c.target.dc, std::move(points), true);
            }
            i += units;
        }
        // Leaves before the backgrounds and the underline, which therefore do not become part of
        // the path.
        return c.LogicalX(total);
    }
    const TDCState& state = c.target.dc->State;
    DWORD textColor = ToPixel(state.textColor), bkColor = ToPixel(state.bkColor);
    // Backgrounds come before the glyphs, which they would otherwise cover. R2_COPYPEN fills with
    // the plain colour.
    if (run.opaqueRect) FillArea(c.target, c.target.Device(*run.opaqueRect), bkColor, R2_COPYPEN);
    // The cell reaches from the ascent above the baseline to the descent below it, over the whole
    // width of the run.
    if (run.opaqueCell) place.FillBox(0, -tm.tmAscent, static_cast<double>(total), tm.tmDescent, bkColor);
    if (run.glyphs) {
        for (int i = 0; i < n;) {
            int units;
            char32_t ch = CodePointAt(run.text, n, i, units);
            place.Glyph(font.Glyph(ch), static_cast<double>(pos[static_cast<std::size_t>(i)]), textColor);
            i += units;
        }
        double ul = font.UnderlinePosition(), ut = font.UnderlineThickness();
        // One box along the whole run, so the line has no gaps at spaces or between glyphs.
        if (font.Underlined()) place.FillBox(0, ul, static_cast<double>(total), ul + ut, textColor);
        double so = font.StrikeoutPosition(), st = font.StrikeoutThickness();
        if (font.StruckOut()) place.FillBox(0, so, static_cast<double>(total), so + st, textColor);
    }
    if (run.marked) {
        double ul = font.UnderlinePosition(), ut = font.UnderlineThickness();
        for (int i : *run.marked) {
            // Indexes outside the text are skipped, since the positions exist only for the run's
            // own units.
            if (i < 0 || i >= n) continue;
            int units;
            CodePointAt(run.text, n, i, units);
            // A pair is recognised only if its second unit lies within the run, so i + units is at
            // most n and still has a position.
            place.FillBox(static_cast<double>(pos[static_cast<std::size_t>(i)]), ul,
                          static_cast<double>(pos[static_cast<std::size_t>(i + units)]), ul + ut, textColor);
        }
    }
    return c.LogicalX(total);
}

void Justification(const TDeviceContext* dc, int& extra, int& count) {
    extra = count = 0;
    auto& table = Justifications();
    std::lock_guard guard(table.lock);
    auto it = table.byDC.find(dc);
    if (it == table.byDC.end()) return;
    // An expired weak pointer gives null, which differs from dc. Without this check a new DC at
    // the same address would inherit the old one's spacing.
    if (it->second.dc.lock().get() != dc) {
        table.byDC.erase(it);  // a deleted DC whose address came back
        return;
    }
    extra = it->second.extra;
    count = it->second.count;
}

}  // namespace TextInternal

using namespace TextInternal;

namespace {

// Runs f on the state of the DC, or answers failure for an unknown handle. The type of failure is
// also the return type, and the local dc keeps the object alive while f runs.
template <typename R, typename F>
R WithDC(HDC handle, R failure, F f) {
    auto dc = FindDC(handle);
    return dc ? f(dc->State) : failure;
}

// Advances of a tabbed line: each tab reaches the next stop right of it. Stops count from
// tabOrigin; `start` is where the text begins (both logical).
std::vector<int> TabbedAdvances(TTextContext& c, const Char* text, int count, int tabPositions, const int* tabStops,
                                int tabOrigin, int start) {
    std::vector<int> extents = LogicalExtents(c, DeviceAdvances(*c.font, text, count));
    long long interval = 0;
    std::vector<long long> stops;
    // Without stops they repeat every 8 average character widths; a single stop is a repeating
    // interval; several are positions that must ascend, as they are searched by halving.
    if (tabPositions <= 0 || !tabStops) interval = 8LL * c.Metrics().tmAveCharWidth;
    else if (tabPositions == 1) interval = std::abs(static_cast<long long>(tabStops[0]));
    else
        for (int i = 0; i < tabPositions; ++i) stops.push_back(std::abs(static_cast<long long>(tabStops[i])));
    // Reached by a single stop of 0, which gives the default interval instead. The next line keeps
    // the divisor at 1 or more.
    if (stops.empty() && interval <= 0) interval = 8LL * c.Metrics().tmAveCharWidth;
    interval = std::max<long long>(interval, 1);
    int spaceWidth = c.LogicalX(c.font->Advance(u' '));
    std::vector<int> advances(static_cast<std::size_t>(std::max(count, 0)));
    long long x = start;
    for (int i = 0; i < count; ++i) {
        // The extents are running totals, so the difference to the one before is the advance of
        // this unit.
        long long width = extents[static_cast<std::size_t>(i)] - (i ? extents[static_cast<std::size_t>(i) - 1] : 0);
        if (text[i] == u'\t') {
            long long rel = x - tabOrigin, next = 0;
            if (stops.empty()) {
                // With an interval of 64 a tab at 70 goes to (70 / 64 + 1) * 64 = 128, and one at
                // -70 goes to -64.
                next = (rel >= 0 ? rel / interval + 1 : -((-rel) / interval)) * interval;
                // Needed left of the origin: at exactly -64 the formula gives -64 again, and the
                // tab must still move on, here to 0.
                if (next <= rel) next += interval;
            } else {
                // Finds the first stop strictly greater than rel, so a tab that starts on a stop
                // goes on to the next one.
                auto it = std::upper_bound(stops.begin(), stops.end(), rel);
                next = it != stops.end() ? *it : rel + spaceWidth;  // past the last stop: a space
            }
            width = next - rel;
        }
        advances[static_cast<std::size_t>(i)] = static_cast<int>(std::clamp<long long>(width, INT_MIN, INT_MAX));
        x += width;
    }
    return advances;
}

// Width in the low word and height in the high word: 100 x 16 gives 0x00100064. Each is limited to
// 0 to 65535, so a large width cannot spill into the height.
DWORD PackExtent(long long width, long long height) {
    return static_cast<DWORD>(std::clamp<long long>(width, 0, 0xFFFF)) |
           (static_cast<DWORD>(std::clamp<long long>(height, 0, 0xFFFF)) << 16);
}

// Moves the current position past text drawn with TA_UPDATECP.
void UpdatePosition(TTextContext& c, UINT align, LONG width) {
    TDCState& state = c.target.dc->State;
    // Left-aligned text moves the position forward by its width, right-aligned text moves it back,
    // and centred text leaves it. The sine and cosine make the move follow a turned baseline.
    double along = (align & TA_CENTER) == TA_CENTER ? 0 : (align & TA_RIGHT) ? -width : width;
    state.position = {Clamp(state.position.X + std::llround(along * c.font->Cos())),
                      Clamp(state.position.Y - std::llround(along * c.font->Sin()))};
}

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF color) {
    // Answers the previous colour. Clearing the top byte keeps a colour stored here from being
    // mistaken for CLR_INVALID.
    return WithDC(dc, CLR_INVALID, [&](TDCState& s) { return std::exchange(s.textColor, color & 0x00FFFFFF); });
}

COLORREF GetTextColor(HDC dc) {
    return WithDC(dc, CLR_INVALID, [](TDCState& s) { return s.textColor; });
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    return WithDC(dc, CLR_INVALID, [&](TDCState& s) { return std::exchange(s.bkColor, color & 0x00FFFFFF); });
}

COLORREF GetBkColor(HDC dc) {
    return WithDC(dc, CLR_INVALID, [](TDCState& s) { return s.bkColor; });
}

int SetBkMode(HDC dc, int mode) {
    // An unknown mode leaves the DC as it was and answers 0, as an unknown DC does.
    if (mode != OPAQUE && mode != TRANSPARENT) return 0;
    return WithDC(dc, 0, [&](TDCState& s) { return std::exchange(s.bkMode, mode); });
}

int GetBkMode(HDC dc) {
    return WithDC(dc, 0, [](TDCState& s) { return s.bkMode; });
}

UINT SetTextAlign(HDC dc, UINT align) {
    return WithDC(dc, GDI_ERROR, [&](TDCState& s) { return std::exchange(s.textAlign, align & TA_MASK); });
}

UINT GetTextAlign(HDC dc) {
    return WithDC(dc, GDI_ERROR, [](TDCState& s) { return s.textAlign; });
}

BOOL TextOut(HDC dc, int x, int y, const Char* text, int count) {
    // Refused before the cast below, which would turn a negative count into a huge one.
    if (count < 0) return FALSE;
    return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* rect, const Char* text, UINT count, const int* dx) {
    // Read right to left, the text is drawn (and printed) in its visual order, each advance with
    // its character.
    BiDiLayout::TVisualLine visual;
    std::vector<int> visualDx;
    UINT align = GetTextAlign(dc);
    // GDI_ERROR has all bits set and would look like TA_RTLREADING, so it is ruled out first.
    bool rightToLeft = (options & ETO_RTLREADING) || (align != GDI_ERROR && (align & TA_RTLREADING));
    if (rightToLeft && text && count > 0 && count <= static_cast<UINT>(INT_MAX)) {
        visual = BiDiLayout::VisualLine(text, static_cast<int>(count), true);
        // text now points into visual, and dx into visualDx below, so both must live until the run
        // is drawn.
        text = visual.text.data();
        if (dx) {
            visualDx.reserve(count);
            // visual.logical gives the source index for each place in the visual order, so every
            // advance follows its character.
            for (int k : visual.logical) visualDx.push_back(dx[k]);
            dx = visualDx.data();
        }
    }
    // Asked before the DC is opened and with the text already in visual order. When the hook takes
    // the call, nothing below runs.
    if (PrintingInternal::HookText(dc, x, y, options, rect, text, count, dx)) return TRUE;
    TTextContext c;
    if (!c.Open(dc) || count > static_cast<UINT>(INT_MAX) || (count > 0 && !text)) return FALSE;
    const TDCState& state = c.target.dc->State;
    TTextRun run;
    run.align = state.textAlign;
    // With TA_UPDATECP the current position is the origin, and x and y are ignored.
    run.origin = (run.align & TA_UPDATECP) ? state.position : TPoint{x, y};
    run.text = text;
    run.count = static_cast<int>(count);
    run.dx = dx;
    // Justification applies only without explicit advances, since DrawRun would not use it with
    // them.
    if (!dx) Justification(c.target.dc.get(), run.breakExtra, run.breakCount);
    run.opaqueCell = state.bkMode == OPAQUE;
    if (rect && (options & ETO_OPAQUE)) run.opaqueRect = rect;
    if (rect && (options & ETO_CLIPPED)) run.clipRect = rect;
    LONG width = DrawRun(c, run);
    if (run.align & TA_UPDATECP) UpdatePosition(c, run.align, width);
    return TRUE;
}

LONG TabbedTextOut(HDC dc, int x, int y, const Char* text, int count, int tabPositions, const int* tabStops,
                   int tabOrigin) {
    TTextContext c;
    if (!c.Open(dc) || count < 0 || (count > 0 && !text)) return 0;
    const TDCState& state = c.target.dc->State;
    TTextRun run;
    run.align = state.textAlign;
    run.origin = (run.align & TA_UPDATECP) ? state.position : TPoint{x, y};
    // The stops count from tabOrigin while the text starts at the run's origin, so the same string
    // can have another width at another x.
    std::vector<int> advances = TabbedAdvances(c, text, count, tabPositions, tabStops, tabOrigin, run.origin.X);
    run.text = text;
    run.count = count;
    // The tabbed widths go in as explicit advances, so DrawRun uses them as they are.
    run.dx = advances.data();
    run.opaqueCell = state.bkMode == OPAQUE;
    LONG width = DrawRun(c, run);
    if (run.align & TA_UPDATECP) UpdatePosition(c, run.align, width);
    return static_cast<LONG>(PackExtent(width, c.Metrics().tmHeight));
}

DWORD GetTabbedTextExtent(HDC dc, const Char* text, int count, int tabPositions, const int* tabStops) {
    TTextContext c;
    if (!c.Open(dc) || count < 0 || (count > 0 && !text)) return 0;
    // Origin and start are both 0, so the extent is that of a line beginning exactly at the point
    // the stops count from.
    std::vector<int> advances = TabbedAdvances(c, text, count, tabPositions, tabStops, 0, 0);
    long long width = 0;
    for (int a : advances) width += a;
    return PackExtent(width, c.Metrics().tmHeight);
}

BOOL GetTextExtentPoint32(HDC dc, const Char* text, int count, TSize* size) {
    return GetTextExtentExPoint(dc, text, count, 0, nullptr, nullptr, size);
}

// fit and partial may be null; partial needs room for count ints. Extents include the DC's
// justification.
BOOL GetTextExtentExPoint(HDC dc, const Char* text, int count, int maxExtent, int* fit, int* partial, TSize* size) {
    TTextContext c;
    if (!size || count < 0 || (count > 0 && !text) || !c.Open(dc)) return FALSE;
    int extra, breaks;
    Justification(c.target.dc.get(), extra, breaks);
    std::vector<int> extents = RunExtents(c, text, count, extra, breaks);
    if (partial) std::copy(extents.begin(), extents.end(), partial);
    // Counts the units from the start whose extent is within the limit: for 5, 12, 17 and a limit
    // of 12 the answer is 2.
    if (fit) {
        int n = 0;
        while (n < count && extents[static_cast<std::size_t>(n)] <= maxExtent) ++n;
        *fit = n;
    }
    *size = {count ? extents.back() : 0, c.Metrics().tmHeight};
    return TRUE;
}

BOOL SetTextJustification(HDC handle, int extra, int breakCount) {
    auto dc = FindDC(handle);
    if (!dc) return FALSE;
    auto& table = Justifications();
    std::lock_guard guard(table.lock);
    // Forget DCs that are gone, so the table does not grow with them.
    std::erase_if(table.byDC, [](const auto& entry) { return entry.second.dc.expired(); });
    // An extra of 0 or no breaks switches justification off by dropping the entry, and
    // Justification then answers zeros.
    if (extra == 0 || breakCount <= 0) table.byDC.erase(dc.get());
    else table.byDC[dc.get()] = {dc, extra, breakCount};
    return TRUE;
}

namespace {

// Runs measure on a memory DC with the font selected.
template <typename F>
void WithMeasuringDC(HGDIOBJ font, F measure) {
    HDC dc = CreateCompatibleDC(nullptr);
    // Without a DC measure is not run, and the callers below answer their zeroed results.
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, font);
    measure(dc);
    // The caller's font is taken out before the DC goes, because it still belongs to the caller.
    SelectObject(dc, old);
    DeleteDC(dc);
}

}  // namespace

TEXTMETRIC MeasureFontMetrics(HGDIOBJ font) {
    TEXTMETRIC metrics{};
    WithMeasuringDC(font, [&](HDC dc) { GetTextMetrics(dc, &metrics); });
    return metrics;
}

TSize MeasureTextExtent(HGDIOBJ font, const Char* text, int count) {
    TSize size{};
    WithMeasuringDC(font, [&](HDC dc) { GetTextExtentPoint32(dc, text, count, &size); });
    return size;
}
