#pragma once
// The inside of the device contexts, shared by the units that draw through them (shapes, text,
// blits): the DC record, the logical-to-device mapping and the per-call drawing target.

#include "platform/win/Gdi.h"

#include <algorithm>
#include <climits>
#include <functional>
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

// A point in device coordinates with a fraction, for outlines, arcs and paths.
struct TPointF {
    double X = 0, Y = 0;
};

// One figure of a path: points joined by straight lines, closed back to the first or not.
struct TFigure {
    std::vector<TPointF> points;
    bool closed = false;
};

// The path a DC records between BeginPath and EndPath, in device coordinates.
struct TPathData {
    enum TState { None, Open, Closed };
    TState state = None;
    std::vector<TFigure> figures;
    bool newFigure = true;  // the next line starts a figure of its own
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
    int arcDirection = 1;  // AD_COUNTERCLOCKWISE
    double miterLimit = 10;
    TPathData path;
    bool clipped = false;
    TRegionRects clip;
};

class TDeviceContext : public TGdiObject {
public:
    DWORD ObjectType() const override { return OBJ_MEMDC; }
    // Brings the pixels of `area` (device coordinates) up to date before they are read as the
    // source of a copy: a DC that fills its bitmap only where it may draw fills the rest here.
    virtual void PrepareRead(const TRect& area) { (void)area; }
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
// A blend of source over destination at a constant alpha (0 transparent, 255 opaque), channel
// by channel, rounded to the nearest value.
DWORD BlendPixel(DWORD source, DWORD destination, BYTE alpha);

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
// Cuts a segment to the box; false when nothing of it is inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, const TRect& box);
// Draws a pen line between device points, leaving out the end pixel.
void DrawLine(const TTarget& t, TPoint from, TPoint to);

// ---- Brushes: every fill asks the brush for the pixel at each device position.
struct TBrushPixels {
    std::shared_ptr<TGdiBrush> brush;
    DWORD fore = 0, back = 0;  // pixels of the brush colour and of the DC's background colour
    bool transparentBack = false;
    TPoint origin;

    bool Null() const { return !brush || brush->Style == BS_NULL; }
    bool Solid() const { return brush && brush->Style == BS_SOLID; }
    // The brush's pixel at a device position; false where a transparent background lets the
    // destination show.
    bool At(LONG x, LONG y, DWORD& pixel) const;
    // The pixel used as the pattern of a raster operation: hatch gaps take the background colour.
    DWORD Pattern(LONG x, LONG y) const;
    bool Hatched() const { return brush && brush->Style == BS_HATCHED; }
    // Hatched brushes: whether the hatch line covers each of the eight cells of device row y,
    // and the cell under device column x.
    void HatchRow(LONG y, bool cells[8]) const;
    LONG HatchColumn(LONG x) const;
};

// A binary or ternary raster operation with a fixed pen (and source) reduced to what it does
// to a destination bit that is 0 and one that is 1: the operations work bit by bit.
struct TRopMasks {
    DWORD zero = 0, one = 0xFFFFFFFF;  // leaves the destination as it is
    TRopMasks() = default;
    template <typename Op>
    explicit TRopMasks(Op op) : zero(op(0)), one(op(0xFFFFFFFF)) {}
    DWORD operator()(DWORD dst) const { return (zero & ~dst) | (one & dst); }
};

// Applies to count 32-bit pixels the masks of an 8-cell pattern, pixel i taking cell
// (firstCell + i) mod 8. Whole runs of eight go through fixed arrays the compiler can keep in
// vector registers.
inline void ApplyCellMasks(DWORD* pixels, LONG count, const TRopMasks (&cells)[8], LONG firstCell) {
    DWORD zero[8], one[8];
    for (LONG i = 0; i < 8; ++i) {
        zero[i] = cells[(firstCell + i) & 7].zero;
        one[i] = cells[(firstCell + i) & 7].one;
    }
    for (; count >= 8; count -= 8, pixels += 8)
        for (int i = 0; i < 8; ++i) pixels[i] = (zero[i] & ~pixels[i]) | (one[i] & pixels[i]);
    for (LONG i = 0; i < count; ++i) pixels[i] = (zero[i] & ~pixels[i]) | (one[i] & pixels[i]);
}

TBrushPixels BrushPixels(const TTarget& t, std::shared_ptr<TGdiBrush> brush);
// Fills a device rectangle or region, clipped, with the brush under a binary raster operation.
void PaintArea(const TTarget& t, const TRect& area, const TBrushPixels& brush, int rop2);
void PaintRegion(const TTarget& t, const TRegionRects& region, const TBrushPixels& brush, int rop2);
// Sets every visible pixel of a device region to a colour under a binary raster operation.
void FillRegionColor(const TTarget& t, const TRegionRects& region, DWORD color, int rop2);

// ---- Outlines and pens.
// Pixels whose centres lie inside the polygons under the fill mode; vertex coordinates are pixel
// corners. Only rows and columns inside `limit` are produced, so far-away shapes cost nothing.
TRegionRects ScanPolygons(const std::vector<std::vector<TPointF>>& polygons, int fillMode, const TRect& limit);
// The device width of the DC's pen (at least one pixel).
int PenDeviceWidth(const TTarget& t, const TGdiPen& pen);
// Whether the pen draws wider than a pixel, through its outline instead of pixel steps.
bool WidePen(const TTarget& t, const TGdiPen& pen);
// The pixels a wide pen covers along the figures, whose points lie on pixel corners; the pen's
// centre runs through the centres of those pixels.
// Only pixels inside `limit` are produced.
TRegionRects StrokeRegion(const TTarget& t, const TGdiPen& pen, const std::vector<TFigure>& figures, const TRect& limit);
// Draws the figures with the DC's pen: one-pixel pens step from pixel to pixel (leaving out the
// last point of an open figure), wide pens fill the region their outline covers.
void StrokeFigures(const TTarget& t, const std::vector<TFigure>& figures);
// The bounds of the visible area: the limit of scan conversion for drawing.
TRect ClipBounds(const TTarget& t);

struct TRectF {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// Draws a closed shape in the device box with a wide pen: `outline` answers the shape's polygon
// for the box its pen centre runs along (in pixel-corner coordinates, the pen centred half a
// pixel further in); the brush fills what the polygon encloses and the pen does not cover.
// An open shape (an arc) is only stroked.
void PaintBoxShape(const TTarget& t, const TRect& box, const std::function<std::vector<TPointF>(const TRectF&)>& outline,
                   bool closed = true);

// ---- Paths: while a path is open the drawing calls add figures to it instead of drawing.
bool RecordingPath(const TTarget& t);
void PathMoveTo(TDeviceContext& dc, TPointF p);
void PathLineTo(TDeviceContext& dc, TPointF p);
void PathAddFigure(TDeviceContext& dc, std::vector<TPointF> points, bool closed);
inline TPointF ToF(TPoint p) { return {double(p.X), double(p.Y)}; }

}  // namespace GdiInternal
