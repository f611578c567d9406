/*
 * Pens and brushes are checked and built here, and brushes are turned into pixels on a surface.
 * Creation functions fill a shared object and register it last, so a rejected request leaves no
 * handle behind. For painting, BrushPixels gathers the brush with the DC's background and origin,
 * and PaintArea then picks a solid fill, a row-wise loop or a per-pixel loop. The row-wise and
 * per-pixel paths must agree on how the tile is aligned, which is why both go through Wrap and
 * HatchBit.
 */
#include "platform/win/GdiBrush.h"

#include "platform/win/GdiInternal.h"
#include "platform/win/Text.h"

#include <cstring>

using namespace GdiInternal;

HPEN ExtCreatePen(DWORD penStyle, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* style) {
    if (!brush) return nullptr;
    DWORD type = penStyle & PS_TYPE_MASK, cap = penStyle & PS_ENDCAP_MASK, join = penStyle & PS_JOIN_MASK;
    int kind = static_cast<int>(penStyle & PS_STYLE_MASK);
    if ((type != PS_COSMETIC && type != PS_GEOMETRIC) || kind > PS_ALTERNATE) return nullptr;
    if (cap > PS_ENDCAP_FLAT || join > PS_JOIN_MITER) return nullptr;
    // Unknown style bits are refused rather than ignored.
    if (penStyle & ~(PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_TYPE_MASK)) return nullptr;
    bool geometric = type == PS_GEOMETRIC;
    // Cosmetic pens are one pixel and one colour; the alternate style belongs to them alone.
    if (!geometric && (width != 1 || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL))) return nullptr;
    if (geometric && kind == PS_ALTERNATE) return nullptr;
    if (width > 0x10000) return nullptr;
    // Only solid-coloured pens are drawn; a pattern pen would silently lose its pattern.
    if (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL) return nullptr;
    // A user style comes with its lengths; other styles come without.
    if ((kind == PS_USERSTYLE) != (styleCount > 0)) return nullptr;
    // The count is limited before the lengths are read. With at most 16 entries of at most 0x10000
    // each, the total below cannot overflow a DWORD.
    if (kind == PS_USERSTYLE && (!style || styleCount > 16)) return nullptr;
    // A null brush makes a null pen whatever line style was asked for; the style checks above
    // still apply.
    auto pen = std::make_shared<TGdiPen>(brush->lbStyle == BS_NULL ? PS_NULL : kind, static_cast<int>(width),
                                         brush->lbColor & 0x00FFFFFF);
    pen->Extended = true;
    pen->Geometric = geometric;
    pen->EndCap = cap;
    pen->Join = join;
    if (kind == PS_USERSTYLE) {
        DWORD total = 0;
        for (DWORD i = 0; i < styleCount; ++i) {
            // Returning here simply drops the pen, as it has not been registered yet.
            if (style[i] > 0x10000) return nullptr;
            total += style[i];
            pen->UserStyle.push_back(style[i]);
        }
        if (total == 0) return nullptr;  // a pattern of no length would never advance
    }
    return GdiHandleAs<HPEN>(GdiAddObject(std::move(pen)));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) return nullptr;
    // The width is a point of which X alone counts; Y is ignored.
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.X, pen->lopnColor);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    // The hatch styles are consecutive, so this range matches the cases HatchBit knows.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    auto brush = std::make_shared<TGdiBrush>(BS_HATCHED, color & 0x00FFFFFF);
    brush->Hatch = hatch;
    return GdiHandleAs<HBRUSH>(GdiAddObject(std::move(brush)));
}

HBRUSH CreatePatternBrush(HBITMAP handle) {
    auto bitmap = GdiFind<TGdiBitmap>(handle);
    if (!bitmap) return nullptr;
    auto brush = std::make_shared<TGdiBrush>(BS_PATTERN, 0);
    brush->PatternWidth = bitmap->Width();
    brush->PatternHeight = bitmap->Height();
    // The pixels are copied row by row, so later changes to the bitmap do not reach the brush. At
    // and PaintRows depend on this order when they index with py * PatternWidth + px.
    brush->Pattern.reserve(static_cast<std::size_t>(bitmap->Width()) * bitmap->Height());
    for (LONG y = 0; y < bitmap->Height(); ++y)
        for (LONG x = 0; x < bitmap->Width(); ++x) brush->Pattern.push_back(bitmap->Pixel(x, y) & 0x00FFFFFF);
    return GdiHandleAs<HBRUSH>(GdiAddObject(std::move(brush)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return nullptr;
    switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    // This hands out the shared stock brush, whereas the solid, hatched and pattern cases go
    // through the creation functions.
    case BS_NULL: return GdiHandleAs<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    // The lbHatch field has two meanings: a hatch number for hatched brushes, and a bitmap handle
    // here.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default: return nullptr;
    }
}

BOOL SetBrushOrgEx(HDC handle, int x, int y, TPoint* previous) {
    auto dc = FindDC(handle);
    if (!dc) return FALSE;
    // The old origin has to be handed out before it is overwritten. The origin is the pixel where
    // the brush's tile starts, so changing it shifts hatches and patterns painted afterwards.
    if (previous) *previous = dc->State.brushOrg;
    dc->State.brushOrg = {x, y};
    return TRUE;
}

BOOL GetBrushOrgEx(HDC handle, TPoint* origin) {
    auto dc = FindDC(handle);
    if (!dc || !origin) return FALSE;
    *origin = dc->State.brushOrg;
    return TRUE;
}

BOOL SetMiterLimit(HDC handle, float limit, float* previous) {
    auto dc = FindDC(handle);
    // Written as a negated comparison so that NaN is refused too; limit < 1.0f would let it
    // through.
    if (!dc || !(limit >= 1.0f) || limit > 1e6f) return FALSE;
    if (previous) *previous = static_cast<float>(dc->State.miterLimit);
    dc->State.miterLimit = limit;
    return TRUE;
}

BOOL GetMiterLimit(HDC handle, float* limit) {
    auto dc = FindDC(handle);
    if (!dc || !limit) return FALSE;
    *limit = static_cast<float>(dc->State.miterLimit);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Brush pixels

namespace {

// Whether the hatch line passes through cell position (x, y) of the 8x8 tile.
bool HatchBit(int hatch, int x, int y) {
    switch (hatch) {
    case HS_HORIZONTAL: return y == 0;
    case HS_VERTICAL: return x == 0;
    case HS_FDIAGONAL: return x == y;
    // In the 8x8 tile this line runs from (7, 0) at the top right to (0, 7) at the bottom left,
    // and it continues unbroken into the next tile.
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 0 || y == 0;
    case HS_DIAGCROSS: return x == y || x + y == 7;
    default: return false;
    }
}

LONG Wrap(long long v, LONG period) {
    // The remainder takes the sign of v, so positions left of or above the origin need the
    // correction: -3 with period 8 gives -3, then 5. The period must be above zero.
    long long m = v % period;
    return static_cast<LONG>(m < 0 ? m + period : m);
}

}  // namespace

namespace GdiInternal {

// Takes a snapshot: later changes to the DC's colours, mode or origin do not affect the result,
// and the shared pointer keeps the brush alive. Without a DC the background fields keep their
// defaults.
TBrushPixels BrushPixels(const TTarget& t, std::shared_ptr<TGdiBrush> brush) {
    TBrushPixels b;
    b.brush = std::move(brush);
    if (b.brush) b.fore = ToPixel(b.brush->Color);
    if (t.dc) {
        b.back = ToPixel(t.dc->State.bkColor);
        b.transparentBack = t.dc->State.bkMode == TRANSPARENT;
        b.origin = t.dc->State.brushOrg;
    }
    return b;
}

// Returns false where the brush leaves the destination alone: no brush, an empty pattern, or the
// gaps of a hatch on a transparent background.
bool TBrushPixels::At(LONG x, LONG y, DWORD& pixel) const {
    if (!brush) return false;
    switch (brush->Style) {
    case BS_SOLID: pixel = fore; return true;
    case BS_HATCHED: {
        // The coordinates are widened before the origin is subtracted, so extreme values cannot
        // overflow a LONG.
        if (HatchBit(brush->Hatch, Wrap(static_cast<long long>(x) - origin.X, 8), Wrap(static_cast<long long>(y) - origin.Y, 8))) {
            pixel = fore;
            return true;
        }
        pixel = back;
        return !transparentBack;
    }
    case BS_PATTERN: {
        if (brush->Pattern.empty()) return false;
        LONG px = Wrap(static_cast<long long>(x) - origin.X, brush->PatternWidth);
        LONG py = Wrap(static_cast<long long>(y) - origin.Y, brush->PatternHeight);
        pixel = brush->Pattern[static_cast<std::size_t>(py) * brush->PatternWidth + px];
        return true;
    }
    default: return false;
    }
}

// Needs a brush to be present, as it is read without a test. The cells are in tile order from
// column 0, so the caller has to begin at HatchColumn of its first pixel.
void TBrushPixels::HatchRow(LONG y, bool cells[8]) const {
    const LONG cy = Wrap(static_cast<long long>(y) - origin.Y, 8);
    for (LONG cx = 0; cx < 8; ++cx) cells[cx] = HatchBit(brush->Hatch, cx, cy);
}

LONG TBrushPixels::HatchColumn(LONG x) const { return Wrap(static_cast<long long>(x) - origin.X, 8); }

DWORD TBrushPixels::Pattern(LONG x, LONG y) const {
    DWORD pixel = 0;
    if (Null()) return 0;
    // A raster operation needs a pattern value for every pixel, so hatch gaps give the background
    // colour even when the background is transparent. This is where it differs from At.
    if (!At(x, y, pixel) && brush->Style == BS_HATCHED) pixel = back;
    return pixel;
}

namespace {

// Hatched and pattern brushes on 32-bit surfaces, a row at a time: the brush's cells of the row
// are looked up once and the column steps through them, instead of wrapping both coordinates
// for every pixel.
void PaintRows(const TTarget& t, const TRect& area, const TBrushPixels& brush, int rop2) {
    // With the colour fixed, the result depends on the destination alone, so each operation is
    // worked out once for the call instead of once per pixel.
    const TRopMasks fore([&](DWORD d) { return ApplyRop2(rop2, brush.fore, d); });
    const TRopMasks back([&](DWORD d) { return ApplyRop2(rop2, brush.back, d); });
    const TGdiBrush& b = *brush.brush;
    for (auto& clip : t.clipRects) {
        TRect r;
        if (!IntersectRect(&r, &clip, &area)) continue;
        for (LONG y = r.Top; y < r.Bottom; ++y) {
            // Treating the row as DWORDs holds for 32-bit surfaces only; PaintArea checks the
            // depth before coming here.
            auto* row = reinterpret_cast<DWORD*>(t.surface->Row(y));
            if (brush.Hatched()) {
                bool lines[8];
                brush.HatchRow(y, lines);
                // Gaps of a transparent background keep the destination (the default masks).
                TRopMasks cells[8];
                for (int i = 0; i < 8; ++i)
                    if (lines[i])
                        cells[i] = fore;
                    else if (!brush.transparentBack)
                        cells[i] = back;
                ApplyCellMasks(row + r.Left, r.Width(), cells, brush.HatchColumn(r.Left));
                continue;
            }
            const LONG py = Wrap(static_cast<long long>(y) - brush.origin.Y, b.PatternHeight);
            const DWORD* pattern = b.Pattern.data() + static_cast<std::size_t>(py) * b.PatternWidth;
            // The starting column is wrapped from the clipped left edge, so the pattern stays
            // aligned to the brush origin however the area is clipped. After that a simple count
            // back to 0 replaces the division.
            LONG px = Wrap(static_cast<long long>(r.Left) - brush.origin.X, b.PatternWidth);
            for (LONG x = r.Left; x < r.Right; ++x) {
                row[x] = ApplyRop2(rop2, pattern[px], row[x]);
                if (++px == b.PatternWidth) px = 0;
            }
        }
    }
}

}  // namespace

void PaintArea(const TTarget& t, const TRect& area, const TBrushPixels& brush, int rop2) {
    if (brush.Null()) return;
    if (brush.Solid()) return FillArea(t, area, brush.fore, rop2);
    // An empty pattern has no width to wrap by, so it is kept out of PaintRows; the loop below
    // then paints nothing, because At returns false.
    const bool rowWise = brush.Hatched() || (brush.brush->Style == BS_PATTERN && !brush.brush->Pattern.empty());
    if (rowWise && t.surface->BitsPerPixel() == 32) return PaintRows(t, area, brush, rop2);
    ForEachVisiblePixel(t, area, [&](LONG x, LONG y) {
        DWORD pixel;
        if (brush.At(x, y, pixel)) t.surface->SetPixel(x, y, ApplyRop2(rop2, pixel, t.surface->Pixel(x, y)));
    });
}

void PaintRegion(const TTarget& t, const TRegionRects& region, const TBrushPixels& brush, int rop2) {
    // Rectangles are painted one after another, so with an operation that reads the destination,
    // such as XOR, a pixel lying in two of them would be changed twice.
    for (auto& r : region.Rects()) PaintArea(t, r, brush, rop2);
}

void FillRegionColor(const TTarget& t, const TRegionRects& region, DWORD color, int rop2) {
    for (auto& r : region.Rects()) FillArea(t, r, color, rop2);
}

}  // namespace GdiInternal
