/*
 * Scaled copies, blends, gradients and raw scan lines are worked out pixel by pixel in software on
 * the DC's surface. The scaling calls resolve both DCs, map the rectangles to a TScaled, take a
 * source through SourceSurface, then visit the visible destination pixels and ask each axis which
 * source pixels belong there. The order matters: TAxis divides by lengths that MapScaled has
 * checked, and the source is fetched before the first write. GetDIBits and SetDIBits share one set
 * of layout helpers, so both accept the same headers. Stretch mode lives in the destination DC's
 * state, while the reported display depth and resolution are process-wide.
 */
#include "platform/win/GdiBlt.h"

#include "platform/win/GdiInternal.h"
#include "platform/win/Modules.h"
#include "platform/win/PrintingInternal.h"

#include <atomic>
#include <cmath>
#include <cstring>

using namespace GdiInternal;

namespace {

// One axis of a scaled copy: the destination span [dst, dst + dstLen) takes the source span
// [src, src + srcLen), reversed when `mirror`.
struct TAxis {
    // Both lengths must be above zero before Range or Nearest is called, because each divides by
    // dstLen. MapScaled rejects zero lengths.
    long long dst = 0, dstLen = 0, src = 0, srcLen = 0;
    bool mirror = false;

    // The source pixels [first, last) that land on destination pixel p.
    std::pair<long long, long long> Range(long long p) const {
        long long i = p - dst;
        if (mirror) i = dstLen - 1 - i;
        // Neighbouring destination pixels share their boundary, so shrinking neither skips nor
        // repeats a source pixel: 10 source pixels on 4 destination pixels give offsets [0,2),
        // [2,5), [5,7) and [7,10).
        long long a = i * srcLen / dstLen, b = (i + 1) * srcLen / dstLen;
        // When enlarging, a and b can be equal; the range is then widened to one pixel so that it
        // is not empty.
        return {src + a, src + std::max(b, a + 1)};
    }
    // The one source pixel nearest to the centre of destination pixel p.
    long long Nearest(long long p) const {
        long long i = p - dst;
        if (mirror) i = dstLen - 1 - i;
        // Doubling both sides keeps the half-pixel centre in whole numbers. With 10 source pixels
        // on 4 destination pixels, the offsets chosen are 1, 3, 6 and 8.
        return src + std::min(srcLen - 1, (2 * i + 1) * srcLen / (2 * dstLen));
    }
};

// Builds an axis from a logical origin and signed size on each side, in device units.
TAxis MakeAxis(long long d0, long long d1, long long s0, long long s1) {
    TAxis a;
    // Only opposite directions mirror; two negative sizes cancel out. A destination running from
    // 10 to 4 with a source from 0 to 6 becomes dst 4, dstLen 6, mirrored, so destination pixel 4
    // reads source pixel 5.
    a.mirror = (d1 < d0) != (s1 < s0);
    a.dst = std::min(d0, d1), a.dstLen = std::llabs(d1 - d0);
    a.src = std::min(s0, s1), a.srcLen = std::llabs(s1 - s0);
    return a;
}

// The axes keep the full, unclipped rectangles while visible holds the clipped part. Clipping the
// axes as well would change the scale.
struct TScaled {
    TAxis x, y;
    TRect visible;  // destination pixels that can change
};

// The destination and source rectangles mapped to device pixels; false when nothing is drawn.
bool MapScaled(const TTarget& t, const TTarget& s, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
               int srcHeight, TScaled& out) {
    // Both corners are mapped rather than the size alone, so an axis that the mapping flips shows
    // up as reversed ends. The sums are made in 64 bits, since x + width can exceed an int before
    // Clamp sees it.
    TPoint d0 = t.Device(TPoint{x, y}), d1 = t.Device(TPoint{Clamp(static_cast<long long>(x) + width), Clamp(static_cast<long long>(y) + height)});
    TPoint s0 = s.Device(TPoint{srcX, srcY});
    TPoint s1 = s.Device(TPoint{Clamp(static_cast<long long>(srcX) + srcWidth), Clamp(static_cast<long long>(srcY) + srcHeight)});
    out.x = MakeAxis(d0.X, d1.X, s0.X, s1.X);
    out.y = MakeAxis(d0.Y, d1.Y, s0.Y, s1.Y);
    // A rectangle can also shrink to nothing in the mapping to device pixels, so the lengths are
    // tested here and not on the caller's sizes.
    if (out.x.dstLen == 0 || out.y.dstLen == 0 || out.x.srcLen == 0 || out.y.srcLen == 0) return false;
    TRect area = Normalised(out.x.dst, out.y.dst, out.x.dst + out.x.dstLen, out.y.dst + out.y.dstLen);
    TRect bounds = ClipBounds(t);
    return IntersectRect(&out.visible, &area, &bounds);
}

bool InsideBitmap(const TGdiBitmap& b, long long x, long long y) { return x >= 0 && y >= 0 && x < b.Width() && y < b.Height(); }

// A blit reading the surface it writes works from a copy of it. The source's pixels are
// brought up to date first (a window DC's beside where it draws).
std::shared_ptr<TGdiBitmap> SourceSurface(const TTarget& t, const TTarget& s) {
    // This comes before the copy below, which would otherwise be taken from stale pixels.
    s.dc->PrepareRead(Rect(0, 0, s.surface->Width(), s.surface->Height()));
    // Without the copy, overlapping rectangles would read pixels already written: moving an image
    // one pixel to the right could smear its first column across the row.
    if (s.surface == t.surface) return std::make_shared<TGdiBitmap>(*s.surface);
    return s.surface;
}

// Pixels hold blue at shift 0, green at 8, red at 16 and alpha at 24; the cast to Byte drops the
// channels above.
Byte Channel(DWORD pixel, int shift) { return Byte(pixel >> shift); }

}  // namespace

int SetStretchBltMode(HDC handle, int mode) {
    auto dc = FindDC(handle);
    // The four modes are consecutive numbers, so a range test covers them. Zero is not a mode,
    // which leaves it free to mean failure here and in GetStretchBltMode.
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    int previous = dc->State.stretchMode;
    dc->State.stretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC handle) {
    auto dc = FindDC(handle);
    return dc ? dc->State.stretchMode : 0;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                DWORD rop) {
    // Printing gets the call first, with logical coordinates and before either DC is resolved.
    // Once the hook takes it, no surface is touched here.
    if (PrintingInternal::HookBlt(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight)) return TRUE;
    TTarget t = Resolve(dst);
    if (!t) return FALSE;
    // With no source DC the call becomes a pattern fill, and the source rectangle is ignored.
    if (!src) return PatBlt(dst, x, y, width, height, rop);
    TTarget s = Resolve(src);
    if (!s) return FALSE;
    TScaled m;
    // An empty or fully clipped rectangle is a success with nothing to do.
    if (!MapScaled(t, s, x, y, width, height, srcX, srcY, srcWidth, srcHeight, m)) return TRUE;
    auto source = SourceSurface(t, s);
    TBrushPixels brush = BrushPixels(t, SelectedBrush(t));
    int mode = t.dc->State.stretchMode;
    ForEachVisiblePixel(t, m.visible, [&](LONG px, LONG py) {
        DWORD pixel = 0;
        // Merging is needed when at least one axis shrinks. An axis that does not shrink then gets
        // one source pixel from Range, so mixed scaling takes the other branch without a special
        // case.
        if (mode == COLORONCOLOR || (m.x.srcLen <= m.x.dstLen && m.y.srcLen <= m.y.dstLen)) {
            long long sx = m.x.Nearest(px), sy = m.y.Nearest(py);
            if (!InsideBitmap(*source, sx, sy)) return;  // outside the source: left as it was
            pixel = source->Pixel(static_cast<LONG>(sx), static_cast<LONG>(sy)) & 0x00FFFFFF;
        } else {
            // Several source pixels shrink onto this one: merge them as the mode says, sampling
            // at most 16 per axis.
            auto [x0, x1] = m.x.Range(px);
            auto [y0, y1] = m.y.Range(py);
            // The step is a whole number of at least 1: a span of 64 steps by 4 and reads 16
            // pixels, while a span under 32 is read in full.
            long long stepX = std::max(1LL, (x1 - x0) / 16), stepY = std::max(1LL, (y1 - y0) / 16);
            // Each merge starts from the value that leaves its operation unchanged: all ones for
            // AND, zero for OR.
            DWORD merged = mode == BLACKONWHITE ? 0x00FFFFFF : 0;
            unsigned long long sum[3] = {0, 0, 0}, count = 0;
            for (long long sy = y0; sy < y1; sy += stepY)
                for (long long sx = x0; sx < x1; sx += stepX) {
                    // Samples off the source bitmap are left out of the merge and of the count, so
                    // they do not darken an average at the edge.
                    if (!InsideBitmap(*source, sx, sy)) continue;
                    DWORD v = source->Pixel(static_cast<LONG>(sx), static_cast<LONG>(sy)) & 0x00FFFFFF;
                    if (mode == BLACKONWHITE) merged &= v;
                    else if (mode == WHITEONBLACK) merged |= v;
                    sum[0] += Channel(v, 16), sum[1] += Channel(v, 8), sum[2] += Channel(v, 0);
                    ++count;
                }
            // No sample was on the source, so the destination stays as it was; this also keeps the
            // division below from dividing by zero.
            if (count == 0) return;
            // Adding half the count rounds to the nearest value: samples 10, 11 and 11 sum to 32,
            // and (32 + 1) / 3 gives 11 where plain division gives 10.
            pixel = mode == HALFTONE ? DWORD((sum[0] + count / 2) / count) << 16 | DWORD((sum[1] + count / 2) / count) << 8 |
                                           DWORD((sum[2] + count / 2) / count)
                                     : merged;
        }
        // The raster operation combines brush, source and the present destination pixel, so the
        // destination is read even for codes that ignore it.
        t.surface->SetPixel(px, py, ApplyRop3(rop, brush.Pattern(px, py), pixel, t.surface->Pixel(px, py)));
    });
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Device-independent bits

namespace {

// Filled by DibLayout alone, and meaningful just when that returned true. The stride is in bytes
// and includes the padding at the end of a line.
struct TDibLayout {
    LONG width = 0, height = 0;
    WORD bits = 0;
    bool topDown = false;
    std::size_t stride = 0;
};

// The layout the header describes when it fits the bitmap; false otherwise.
bool DibLayout(const BITMAPINFO* info, UINT usage, const TGdiBitmap& bitmap, TDibLayout& out) {
    // The null test must come first, as SetDIBits passes info on unchecked and relies on it before
    // reading the header itself.
    if (!info || usage != DIB_RGB_COLORS) return false;
    const auto& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB) return false;
    if (h.biBitCount != 24 && h.biBitCount != 32) return false;
    // Widened to 64 bits so that taking the absolute value of the lowest LONG cannot overflow.
    long long height = h.biHeight;
    if (h.biWidth != bitmap.Width() || std::llabs(height) != bitmap.Height()) return false;
    out.width = h.biWidth;
    out.height = bitmap.Height();
    out.bits = h.biBitCount;
    out.topDown = height < 0;
    // Lines are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, which gives
    // 151 / 32 * 4 = 16 bytes for 15 bytes of colour.
    out.stride = (static_cast<std::size_t>(out.width) * out.bits + 31) / 32 * 4;
    return true;
}

// The scan lines [start, start + lines) that exist, and the bitmap row of each.
bool LineRange(const TDibLayout& dib, UINT start, UINT lines, const BITMAPINFOHEADER& h, UINT& count) {
    if (start >= static_cast<UINT>(dib.height)) return false;
    count = std::min<UINT>(lines, static_cast<UINT>(dib.height) - start);
    // A stated image size is the caller's buffer: the lines must fit in it.
    if (h.biSizeImage != 0 && static_cast<unsigned long long>(count) * dib.stride > h.biSizeImage) return false;
    return count > 0;
}

LONG BitmapRow(const TDibLayout& dib, UINT scanLine) {
    return dib.topDown ? static_cast<LONG>(scanLine) : dib.height - 1 - static_cast<LONG>(scanLine);
}

}  // namespace

int GetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
    auto bitmap = GdiFind<TGdiBitmap>(handle);
    if (!FindDC(dc) || !bitmap || !info) return 0;
    auto& h = info->bmiHeader;
    if (!bits) {
        // Describe the bitmap: 32 bits unless 24 were asked for, in the row order asked for.
        if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
        // Depth and row order are the caller's wishes, so they are read before the header is reset
        // below.
        WORD depth = h.biBitCount == 24 ? 24 : 32;
        bool topDown = h.biHeight < 0;
        h = BITMAPINFOHEADER{};
        h.biWidth = bitmap->Width();
        h.biHeight = topDown ? -bitmap->Height() : bitmap->Height();
        h.biBitCount = depth;
        // The size covers the whole bitmap with padded lines, by the same formula as DibLayout.
        // The filled header can therefore be passed back for a full read and meets the size check
        // in LineRange.
        h.biSizeImage = static_cast<DWORD>((static_cast<std::size_t>(h.biWidth) * depth + 31) / 32 * 4 * bitmap->Height());
        return bitmap->Height();
    }
    TDibLayout dib;
    UINT count = 0;
    // DibLayout fills the layout that LineRange reads, so the two checks must stay in this order.
    if (!DibLayout(info, usage, *bitmap, dib) || !LineRange(dib, start, lines, h, count)) return 0;
    auto* out = static_cast<Byte*>(bits);
    for (UINT i = 0; i < count; ++i) {
        LONG row = BitmapRow(dib, start + i);
        Byte* line = out + static_cast<std::size_t>(i) * dib.stride;
        // Clears the padding bytes too, which the pixel loop does not reach.
        std::memset(line, 0, dib.stride);
        for (LONG x = 0; x < dib.width; ++x) {
            DWORD v = bitmap->Pixel(x, row);
            Byte* p = line + static_cast<std::size_t>(x) * (dib.bits / 8);
            p[0] = Byte(v), p[1] = Byte(v >> 8), p[2] = Byte(v >> 16);
            // A bitmap of another depth has no stored alpha to report, so the fourth byte is 0.
            if (dib.bits == 32) p[3] = bitmap->BitsPerPixel() == 32 ? Byte(v >> 24) : 0;
        }
    }
    return static_cast<int>(count);
}

// The DC plays no part here; the bitmap handle alone names the target. The checks run before the
// first write, so a rejected call leaves the bitmap unchanged.
int SetDIBits(HDC, HBITMAP handle, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    auto bitmap = GdiFind<TGdiBitmap>(handle);
    TDibLayout dib;
    UINT count = 0;
    if (!bitmap || !bits || !DibLayout(info, usage, *bitmap, dib) || !LineRange(dib, start, lines, info->bmiHeader, count))
        return 0;
    const auto* in = static_cast<const Byte*>(bits);
    for (UINT i = 0; i < count; ++i) {
        LONG row = BitmapRow(dib, start + i);
        const Byte* line = in + static_cast<std::size_t>(i) * dib.stride;
        for (LONG x = 0; x < dib.width; ++x) {
            const Byte* p = line + static_cast<std::size_t>(x) * (dib.bits / 8);
            DWORD v = p[0] | DWORD(p[1]) << 8 | DWORD(p[2]) << 16;
            // With 24-bit input the top byte stays 0, so on a 32-bit bitmap such pixels carry zero
            // alpha.
            if (dib.bits == 32) v |= DWORD(p[3]) << 24;
            bitmap->SetPixel(x, row, v);
        }
    }
    return static_cast<int>(count);
}

// ---------------------------------------------------------------------------------------------
// Gradients

namespace {

DWORD GradientPixel(double r, double g, double b, double a) {
    // Clamping comes before the cast because converting a negative double to an unsigned type is
    // undefined. The high byte of the 16-bit channel is kept: 0x8000 becomes 0x80.
    auto byte = [](double v) { return DWORD(std::clamp(v, 0.0, 65535.0)) >> 8; };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The vertices are taken by value so that they can be swapped along with their mapped points. Just
// the gradient axis decides the swap; Normalised orders the other one.
void FillGradientRect(const TTarget& t, TRIVERTEX a, TRIVERTEX b, bool horizontal) {
    TPoint pa = t.Device(TPoint{a.x, a.y}), pb = t.Device(TPoint{b.x, b.y});
    // The colour runs from the vertex on the left (or top) to the other.
    if (horizontal ? pb.X < pa.X : pb.Y < pa.Y) std::swap(a, b), std::swap(pa, pb);
    TRect area = Normalised(pa.X, pa.Y, pb.X, pb.Y);
    double from = horizontal ? pa.X : pa.Y, span = horizontal ? double(pb.X) - pa.X : double(pb.Y) - pa.Y;
    // A rectangle with no extent along the gradient would divide by zero below.
    if (span <= 0) return;
    ForEachVisiblePixel(t, area, [&](LONG x, LONG y) {
        // The position is measured from the unclipped edge, so clipping does not shift the
        // colours. From 10 with a span of 4, pixel 11 gets k = 0.25.
        double k = ((horizontal ? x : y) - from) / span;
        auto mix = [&](COLOR16 c0, COLOR16 c1) { return c0 + (double(c1) - c0) * k; };
        t.surface->SetPixel(x, y, GradientPixel(mix(a.Red, b.Red), mix(a.Green, b.Green), mix(a.Blue, b.Blue), mix(a.Alpha, b.Alpha)));
    });
}

void FillGradientTriangle(const TTarget& t, const TRIVERTEX& a, const TRIVERTEX& b, const TRIVERTEX& c) {
    TPoint p[3] = {t.Device(TPoint{a.x, a.y}), t.Device(TPoint{b.x, b.y}), t.Device(TPoint{c.x, c.y})};
    // Twice the triangle's signed area; its sign tells the winding. Zero means the corners lie on
    // one line and there is nothing to fill.
    double area = (double(p[1].X) - p[0].X) * (double(p[2].Y) - p[0].Y) - (double(p[2].X) - p[0].X) * (double(p[1].Y) - p[0].Y);
    if (area == 0) return;
    TRect box = Normalised(std::min({p[0].X, p[1].X, p[2].X}), std::min({p[0].Y, p[1].Y, p[2].Y}),
                           std::max({p[0].X, p[1].X, p[2].X}), std::max({p[0].Y, p[1].Y, p[2].Y}));
    const TRIVERTEX* v[3] = {&a, &b, &c};
    ForEachVisiblePixel(t, box, [&](LONG x, LONG y) {
        double cx = x + 0.5, cy = y + 0.5, w[3];
        for (int i = 0; i < 3; ++i) {
            const TPoint &q = p[(i + 1) % 3], &r = p[(i + 2) % 3];
            // Each weight is the share of the area opposite corner i, and the three sum to 1.
            // Dividing by the signed area makes inside weights positive for either winding. For
            // corners (0,0), (4,0), (0,4) the area value is 16, and pixel (0,0), sampled at (0.5,
            // 0.5), gets 0.75, 0.125 and 0.125.
            w[i] = ((double(q.X) - cx) * (double(r.Y) - cy) - (double(r.X) - cx) * (double(q.Y) - cy)) / area;
            // A weight of exactly 0 is kept, so a centre on an edge shared by two triangles is
            // painted by both and the later one wins.
            if (w[i] < 0) return;  // the centre is outside
        }
        auto mix = [&](COLOR16 TRIVERTEX::*channel) {
            return w[0] * (v[0]->*channel) + w[1] * (v[1]->*channel) + w[2] * (v[2]->*channel);
        };
        t.surface->SetPixel(x, y, GradientPixel(mix(&TRIVERTEX::Red), mix(&TRIVERTEX::Green), mix(&TRIVERTEX::Blue),
                                                mix(&TRIVERTEX::Alpha)));
    });
}

}  // namespace

BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount, ULONG mode) {
    TTarget t = Resolve(dc);
    if (!t || !vertices || !mesh || vertexCount == 0 || meshCount == 0) return FALSE;
    if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
        const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
        // The whole mesh is checked before any painting, so a bad index fails the call without
        // leaving a half-drawn result. The triangle branch does the same.
        for (ULONG i = 0; i < meshCount; ++i)
            if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount) return FALSE;
        for (ULONG i = 0; i < meshCount; ++i)
            FillGradientRect(t, vertices[rects[i].UpperLeft], vertices[rects[i].LowerRight], mode == GRADIENT_FILL_RECT_H);
        return TRUE;
    }
    if (mode == GRADIENT_FILL_TRIANGLE) {
        const auto* tris = static_cast<const GRADIENT_TRIANGLE*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i)
            if (tris[i].Vertex1 >= vertexCount || tris[i].Vertex2 >= vertexCount || tris[i].Vertex3 >= vertexCount)
                return FALSE;
        for (ULONG i = 0; i < meshCount; ++i)
            FillGradientTriangle(t, vertices[tris[i].Vertex1], vertices[tris[i].Vertex2], vertices[tris[i].Vertex3]);
        return TRUE;
    }
    // The mode also tells how the untyped mesh is read, so an unknown one cannot be processed at
    // all.
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Alpha blending and colour keys

namespace {

// Source rectangles must lie on the source surface, sizes must not be negative.
bool MapStrict(const TTarget& t, const TTarget& s, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
               int srcHeight, TScaled& m, bool& drawn) {
    // Two answers are needed: the return value says whether the arguments are valid, and drawn
    // says whether any pixel can change. Callers return TRUE when the call is valid but draws
    // nothing.
    drawn = false;
    if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return false;
    TRect source = s.Device(Normalised(srcX, srcY, static_cast<long long>(srcX) + srcWidth, static_cast<long long>(srcY) + srcHeight));
    // The check is made in device pixels, after mapping. It is why AlphaBlend and TransparentBlt
    // can read the pixel from Nearest without a bounds test of their own.
    if (source.Left < 0 || source.Top < 0 || source.Right > s.surface->Width() || source.Bottom > s.surface->Height())
        return false;
    drawn = MapScaled(t, s, x, y, width, height, srcX, srcY, srcWidth, srcHeight, m);
    return true;
}

}  // namespace

BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                BLENDFUNCTION blend) {
    TTarget t = Resolve(dst), s = Resolve(src);
    if (!t || !s || blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 || (blend.AlphaFormat & ~AC_SRC_ALPHA)) return FALSE;
    TScaled m;
    bool drawn = false;
    if (!MapStrict(t, s, x, y, width, height, srcX, srcY, srcWidth, srcHeight, m, drawn)) return FALSE;
    if (!drawn) return TRUE;
    auto source = SourceSurface(t, s);
    const double constant = blend.SourceConstantAlpha / 255.0;
    const bool perPixel = blend.AlphaFormat & AC_SRC_ALPHA;
    // A source without 32 bits counts as fully opaque, even when per-pixel alpha was asked for.
    const bool sourceAlpha = source->BitsPerPixel() == 32;
    ForEachVisiblePixel(t, m.visible, [&](LONG px, LONG py) {
        DWORD sp = source->Pixel(static_cast<LONG>(m.x.Nearest(px)), static_cast<LONG>(m.y.Nearest(py)));
        DWORD dp = t.surface->Pixel(px, py);
        double sa = sourceAlpha ? Channel(sp, 24) : 255;
        // The share of the destination that shows through.
        double keep = perPixel ? 1 - sa * constant / 255 : 1 - constant;
        DWORD out = 0;
        for (int shift : {0, 8, 16, 24}) {
            double sc = shift == 24 ? sa : Channel(sp, shift);
            double v = sc * constant + Channel(dp, shift) * keep;
            // A colour channel larger than its alpha can push the sum over 255; without the clamp
            // it would spill into the next channel.
            out |= DWORD(std::clamp(std::lround(v), 0L, 255L)) << shift;
        }
        t.surface->SetPixel(px, py, out);
    });
    return TRUE;
}

BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                    int srcHeight, UINT transparent) {
    TTarget t = Resolve(dst), s = Resolve(src);
    if (!t || !s) return FALSE;
    TScaled m;
    bool drawn = false;
    if (!MapStrict(t, s, x, y, width, height, srcX, srcY, srcWidth, srcHeight, m, drawn)) return FALSE;
    if (!drawn) return TRUE;
    auto source = SourceSurface(t, s);
    DWORD key = ToPixel(transparent);
    ForEachVisiblePixel(t, m.visible, [&](LONG px, LONG py) {
        // Scaling picks single pixels and does not average, so the key colour is not mixed into
        // its neighbours and an exact comparison works. The top byte is masked off, so alpha does
        // not affect the match.
        DWORD sp = source->Pixel(static_cast<LONG>(m.x.Nearest(px)), static_cast<LONG>(m.y.Nearest(py))) & 0x00FFFFFF;
        if (sp != key) t.surface->SetPixel(px, py, sp);
    });
    return TRUE;
}

COLORREF GetNearestColor(HDC dc, COLORREF color) {
    if (!FindDC(dc)) return CLR_INVALID;
    return color & 0x00FFFFFF;
}

namespace {
// Atomic because GetDeviceCaps may read these on one thread while a setter runs on another.
std::atomic<int> displayBitsPerPixel{32};
std::atomic<int> displayPixelsPerInch{96};
}  // namespace

void SetDisplayBitsPerPixelForTest(int bits) { displayBitsPerPixel = bits > 0 ? bits : 32; }

// Zero or less goes back to 96. The value changes the reported resolution and the sizes in
// millimetres, but not the pixel counts.
void SetDisplayPixelsPerInchForTest(int dpi) { displayPixelsPerInch = dpi > 0 ? dpi : 96; }

int GetDeviceCaps(HDC dc, int index) {
    // The printing hook answers first, and its value is returned even when it is 0.
    if (int printer = 0; PrintingInternal::HookDeviceCaps(dc, index, printer)) return printer;
    TTarget t = Resolve(dc);
    if (!t) return 0;
    const int Dpi = displayPixelsPerInch.load();
    int width = t.surface->Width(), height = t.surface->Height();
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // An inch is 25.4 mm: a surface 1920 pixels wide at 96 pixels per inch reports 508 mm.
    case HORZSIZE: return static_cast<int>(std::lround(width * 25.4 / Dpi));
    case VERTSIZE: return static_cast<int>(std::lround(height * 25.4 / Dpi));
    case HORZRES:
    case DESKTOPHORZRES: return width;
    case VERTRES:
    case DESKTOPVERTRES: return height;
    // This is the reported depth, which may differ from that of the surface itself.
    case BITSPIXEL: return displayBitsPerPixel.load();
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;  // more than a palette holds
    case NUMFONTS: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_STRETCHBLT;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of the 36 by 36 aspect above: the square root of 2592 is 50.9, rounded to 51.
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return Dpi;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA | SB_GRAD_RECT | SB_GRAD_TRI;
    default: return 0;
    }
}

namespace {

// Programs bind the blend by name from the image library.
const bool bltExported = [] {
    // This runs as the initialiser of a namespace constant, so RegisterModuleFunction has to work
    // during static initialisation. The bool merely gives the lambda a reason to run.
    RegisterModuleFunction(u"msimg32", "AlphaBlend", &AlphaBlend);
    RegisterModuleFunction(u"msimg32", "GradientFill", &GradientFill);
    return true;
}();

}  // namespace
