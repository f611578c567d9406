#pragma once
// Regions as lists of rectangles: sorted into horizontal bands (top to bottom, left to right
// within a band), never overlapping, with vertically adjacent bands of equal spans merged, so
// two regions that cover the same pixels have the same list.

#include "platform/win/GdiObjects.h"

#include <vector>

// Region complexity as the functions answer it.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// CombineRgn modes.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

class TRegionRects {
public:
    TRegionRects() = default;
    explicit TRegionRects(const TRect& r);
    // Normalises any list of rectangles (overlapping, unsorted, empty ones) into band form.
    static TRegionRects FromRects(const std::vector<TRect>& rects);
    static TRegionRects Ellipse(const TRect& bounds);
    static TRegionRects RoundRect(const TRect& bounds, LONG ellipseWidth, LONG ellipseHeight);
    // Pixels whose centres lie inside the polygons under the fill mode.
    static TRegionRects Polygons(const std::vector<std::vector<TPoint>>& polygons, int fillMode);

    const std::vector<TRect>& Rects() const { return rects_; }
    bool Empty() const { return rects_.empty(); }
    TRect Box() const;
    int Complexity() const;
    bool Contains(TPoint p) const;
    bool Intersects(const TRect& r) const;
    void Offset(LONG dx, LONG dy);

    TRegionRects Combined(const TRegionRects& other, int mode) const;
    bool operator==(const TRegionRects&) const = default;

private:
    std::vector<TRect> rects_;
};

class TGdiRegion : public TGdiObject {
public:
    explicit TGdiRegion(TRegionRects rects) : Rects(std::move(rects)) {}
    DWORD ObjectType() const override { return OBJ_REGION; }
    TRegionRects Rects;
};

HRGN CreateRectRgn(LONG left, LONG top, LONG right, LONG bottom);
HRGN CreateRectRgnIndirect(const TRect* r);
HRGN CreateEllipticRgn(LONG left, LONG top, LONG right, LONG bottom);
HRGN CreateEllipticRgnIndirect(const TRect* r);
HRGN CreateRoundRectRgn(LONG left, LONG top, LONG right, LONG bottom, LONG ellipseWidth, LONG ellipseHeight);
HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const TPoint* points, const int* counts, int polygonCount, int fillMode);
// Stores the combination of src1 and src2 in dst; answers the complexity or ERROR.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN rgn, LONG dx, LONG dy);
BOOL SetRectRgn(HRGN rgn, LONG left, LONG top, LONG right, LONG bottom);
BOOL EqualRgn(HRGN a, HRGN b);
int GetRgnBox(HRGN rgn, TRect* box);
BOOL PtInRegion(HRGN rgn, LONG x, LONG y);
BOOL RectInRegion(HRGN rgn, const TRect* r);
// The region's rectangles, for callers that walk them (painting, clipping).
std::vector<TRect> GetRegionRects(HRGN rgn);
