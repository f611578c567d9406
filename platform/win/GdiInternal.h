#pragma once
// The inside of the device contexts, shared by the units that draw through them (shapes, text,
// blits): the DC record, the logical-to-device mapping and the per-call drawing target.

#include "platform/win/Gdi.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace GdiInternal {

// The mapping from logical to device coordinates.
struct TMapping {
    int mode = MM_TEXT;
    TPoint windowOrg, viewportOrg;
    TSize windowExt{1, 1}, viewportExt{1, 1};

    bool Scaled() const { return mode != MM_TEXT; }
    TPoint ToDevice(TPoint p) const {
        long long x = static_cast<long long>(p.X) - windowOrg.X, y = static_cast<long long>(p.Y) - windowOrg.Y;
        if (Scaled()) {
            x = x * viewportExt.cx / windowExt.cx;
            y = y * viewportExt.cy / windowExt.cy;
        }
        return {ClampCoord(x + viewportOrg.X), ClampCoord(y + viewportOrg.Y)};
    }
    TPoint ToLogical(TPoint p) const {
        long long x = static_cast<long long>(p.X) - viewportOrg.X, y = static_cast<long long>(p.Y) - viewportOrg.Y;
        if (Scaled()) {
            x = x * windowExt.cx / viewportExt.cx;
            y = y * windowExt.cy / viewportExt.cy;
        }
        return {ClampCoord(x + windowOrg.X), ClampCoord(y + windowOrg.Y)};
    }
    static LONG ClampCoord(long long v) { return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }
};

struct TDCState {
    TMapping mapping;
    HGDIOBJ pen;
    HGDIOBJ brush;
    HGDIOBJ bitmap;
    HGDIOBJ font = nullptr;
    int rop2 = R2_COPYPEN;
    TPoint position;
    TPoint brushOrg;
    COLORREF textColor = 0;
    COLORREF bkColor = 0x00FFFFFF;
    int bkMode = 2;  // OPAQUE
    UINT textAlign = 0;
    int stretchMode = 1;  // BLACKONWHITE
    int polyFillMode = 1;  // ALTERNATE
    bool clipped = false;
    TRegionRects clip;
};

class TDeviceContext : public TGdiObject {
public:
    DWORD ObjectType() const override { return OBJ_MEMDC; }
    TDCState State;
    std::vector<TDCState> Saved;
};

std::shared_ptr<TDeviceContext> FindDC(HDC dc);

// What one drawing call needs: the surface and the clip, resolved once.
struct TTarget {
    std::shared_ptr<TDeviceContext> dc;
    std::shared_ptr<TGdiBitmap> surface;
    std::vector<TRect> clipRects;

    explicit operator bool() const { return dc && surface; }

    TPoint Device(TPoint p) const { return dc->State.mapping.ToDevice(p); }
    // A mirrored mapping swaps the corners; the device rectangle is put back in order.
    TRect Device(const TRect& r) const {
        TPoint a = Device(r.TopLeft()), b = Device(r.BottomRight());
        return Rect(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
    }
    TRect Logical(const TRect& r) const {
        TPoint a = dc->State.mapping.ToLogical(r.TopLeft()), b = dc->State.mapping.ToLogical(r.BottomRight());
        return Rect(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
    }

    bool Visible(LONG x, LONG y) const {
        for (auto& r : clipRects)
            if (PtInRect(&r, {x, y})) return true;
        return false;
    }
};

// Resolves the DC's surface and its effective clip (surface bounds and clip region).
TTarget Resolve(HDC handle);

HBITMAP NewBitmap(LONG width, LONG height, WORD bitsPerPixel, bool topDown);
// Pixels hold 0x00RRGGBB; colour references hold 0x00BBGGRR.
DWORD ToPixel(COLORREF c);
COLORREF ToColorRef(DWORD pixel);

DWORD ApplyRop2(int rop2, DWORD pen, DWORD dst);
DWORD ApplyRop3(DWORD rop, DWORD pattern, DWORD source, DWORD dst);

template <typename F>
void ForEachVisiblePixel(const TTarget& t, const TRect& area, F f) {
    for (auto& clip : t.clipRects) {
        TRect r;
        if (!IntersectRect(&r, &clip, &area)) continue;
        for (LONG y = r.Top; y < r.Bottom; ++y)
            for (LONG x = r.Left; x < r.Right; ++x) f(x, y);
    }
}

// Fills a device rectangle, clipped, combining with the destination by a binary raster operation.
void FillArea(const TTarget& t, const TRect& area, DWORD color, int rop2);
std::shared_ptr<TGdiBrush> SelectedBrush(const TTarget& t);
std::shared_ptr<TGdiPen> SelectedPen(const TTarget& t);
LONG Clamp(long long v);
// A rectangle from coordinates that may be reversed or overflow when added up.
TRect Normalised(long long left, long long top, long long right, long long bottom);
// Draws a pen line between device points, leaving out the end pixel.
void DrawLine(const TTarget& t, TPoint from, TPoint to);

}  // namespace GdiInternal
