/*
 * Turns GDI shape calls into sets of device pixels and paints them, or records their outlines
 * while a path is being built. Coordinates are mapped from logical to device units first; curves
 * then become polygons. Thin outlines of curved shapes are the rim left by eroding the shape's
 * pixels, while wide ones go through PaintBoxShape, which strokes the outline and fills what the
 * stroke leaves free. ScanPolygons is the common rasteriser, and a pixel counts as inside when its
 * centre is. Fill mode, arc direction, current position and raster operation live in the DC's
 * state and carry over between calls.
 */
#include "platform/win/GdiShapes.h"

#include "platform/win/GdiInternal.h"
#include "platform/win/PrintingInternal.h"

#include <cmath>
#include <numbers>

using namespace GdiInternal;

namespace {

constexpr double Pi = std::numbers::pi;

// Limited to ±4e9 before the cast, because converting a double that does not fit is undefined. The
// limit lies outside the 32-bit range, so Clamp still sees an overshoot as one.
LONG Floor(double v) { return Clamp(static_cast<long long>(std::floor(std::clamp(v, -4e9, 4e9)))); }
LONG Ceil(double v) { return Clamp(static_cast<long long>(std::ceil(std::clamp(v, -4e9, 4e9)))); }

// Sizes of device boxes, which may span more than an int holds.
double W(const TRect& r) { return double(r.Right) - r.Left; }
double H(const TRect& r) { return double(r.Bottom) - r.Top; }

// Computed in long long so that a box at the edge of the LONG range does not wrap round.
TRect Inflated(TRect r, LONG d) {
    return Rect(Clamp(static_cast<long long>(r.Left) - d), Clamp(static_cast<long long>(r.Top) - d),
                Clamp(static_cast<long long>(r.Right) + d), Clamp(static_cast<long long>(r.Bottom) + d));
}

// ---- Outlines of curved shapes as polygons, in pixel-corner coordinates.

int CurveSteps(double rx, double ry) {
    // Enough sides that the polygon strays a tenth of a pixel at most from the curve.
    double r = std::max(std::abs(rx), std::abs(ry));
    // For a radius of 99 this gives 7.1 * 10 = 71, times 4 = 284 sides. A multiple of four puts
    // vertices on the four extreme points of a full ellipse that starts at angle 0. The upper
    // limit is reached at a radius of about 20800.
    return std::clamp(static_cast<int>(std::ceil(7.1 * std::sqrt(r + 1))) * 4, 16, 4096);
}

// Points of the ellipse in the box from the parametric angle a0 to a1 (y up, radians).
void EllipsePoints(const TRectF& b, double a0, double a1, std::vector<TPointF>& out) {
    double cx = (b.Left + b.Right) / 2, cy = (b.Top + b.Bottom) / 2, rx = (b.Right - b.Left) / 2, ry = (b.Bottom - b.Top) / 2;
    // The full ellipse's step count is scaled by the share of the turn covered, so short arcs are
    // as smooth as long ones. Both end points are output, which makes steps + 1 points.
    int steps = std::max(1, static_cast<int>(std::ceil(CurveSteps(rx, ry) * std::abs(a1 - a0) / (2 * Pi))));
    for (int i = 0; i <= steps; ++i) {
        double a = a0 + (a1 - a0) * i / steps;
        out.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
}

std::vector<TPointF> EllipsePolygon(const TRectF& b) {
    std::vector<TPointF> points;
    EllipsePoints(b, 0, 2 * Pi, points);
    points.pop_back();  // the same as the first
    return points;
}

// The four quarter arcs are simply joined, and the straight sides are the gaps between them.
// Corner sizes are limited to the box, so large ones give an ellipse and zero ones collapse onto
// the corners, giving a rectangle.
std::vector<TPointF> RoundRectPolygon(const TRectF& b, double ew, double eh) {
    double rx = std::min(std::abs(ew), b.Right - b.Left) / 2, ry = std::min(std::abs(eh), b.Bottom - b.Top) / 2;
    std::vector<TPointF> points;
    // Corner ellipses, counter-clockwise from the top right.
    EllipsePoints({b.Right - 2 * rx, b.Top, b.Right, b.Top + 2 * ry}, 0, Pi / 2, points);
    EllipsePoints({b.Left, b.Top, b.Left + 2 * rx, b.Top + 2 * ry}, Pi / 2, Pi, points);
    EllipsePoints({b.Left, b.Bottom - 2 * ry, b.Left + 2 * rx, b.Bottom}, Pi, 3 * Pi / 2, points);
    EllipsePoints({b.Right - 2 * rx, b.Bottom - 2 * ry, b.Right, b.Bottom}, 3 * Pi / 2, 2 * Pi, points);
    return points;
}

// The angle (y up) of the direction from the centre of the box to a point.
double RadialAngle(const TRectF& b, double x, double y) {
    // Device y grows downwards, hence the minus sign.
    return std::atan2(-(y - (b.Top + b.Bottom) / 2), x - (b.Left + b.Right) / 2);
}

// Where the ellipse meets a radial: the parametric angle of that point.
double ParamAngle(const TRectF& b, double radial) {
    double rx = (b.Right - b.Left) / 2, ry = (b.Bottom - b.Top) / 2;
    // Needed because equal angles are not equal parameters on a flattened ellipse. With rx 20 and
    // ry 10 a radial at 45 degrees gives about 63.4 degrees, whose point (8.94, 8.94) from the
    // centre does lie on the 45-degree line.
    return std::atan2(rx * std::sin(radial), ry * std::cos(radial));
}

// The arc's radials in drawing order: counter-clockwise from `from` to `to`, in radians,
// to > from; equal radials give the whole ellipse.
struct TSweep {
    double from, to;
};

// A clockwise arc is stored as the counter-clockwise one with its ends exchanged. Clockwise from 0
// to 90 degrees becomes 90 to 360, the three quarters through the left and bottom. Callers that
// care about drawing order must turn the points round again.
TSweep Sweep(double start, double end, int direction) {
    if (direction == AD_CLOCKWISE) std::swap(start, end);
    while (end <= start) end += 2 * Pi;
    return {start, end};
}

// ParamAngle folds its result into a single turn, so the end may come out below the start and is
// raised again. Equal angles gain a full turn, matching Sweep. The points always run
// counter-clockwise.
std::vector<TPointF> ArcPolygon(const TRectF& b, TSweep sweep) {
    double a0 = ParamAngle(b, sweep.from), a1 = ParamAngle(b, sweep.to);
    while (a1 <= a0) a1 += 2 * Pi;
    std::vector<TPointF> points;
    EllipsePoints(b, a0, a1, points);
    return points;
}

// ---- Pixel sets.

// The rounded box's pixels (those whose centres are inside) within the rows of `limit`; the same
// rule as the region of CreateRoundRectRgn, so shape and region agree.
TRegionRects RoundBoxPixels(const TRect& b, double ew, double eh, const TRect& limit) {
    if (IsRectEmpty(&b)) return {};
    double rx = std::min<double>(std::abs(ew), W(b)) / 2.0;
    double ry = std::min<double>(std::abs(eh), H(b)) / 2.0;
    std::vector<TRect> rects;
    LONG top = std::max(b.Top, limit.Top), bottom = std::min(b.Bottom, limit.Bottom);
    for (LONG y = top; y < bottom; ++y) {
        double cy = y + 0.5, inset = 0;
        // The distance to the nearer horizontal edge decides the inset, so the upper and lower
        // corners mirror each other.
        double d = std::min(cy - b.Top, b.Bottom - cy);
        if (ry > 0 && d < ry) {
            double k = (ry - d) / ry;
            // With rx = ry = 10 the first row has d = 0.5 and k = 0.95, giving an inset of 6.88,
            // rounded to 7. A box 20 wide thus starts with a row of 6 pixels. The max guards the
            // root against a tiny negative from rounding.
            inset = rx * (1.0 - std::sqrt(std::max(0.0, 1.0 - k * k)));
        }
        long long left = b.Left + std::llround(inset), right = b.Right - std::llround(inset);
        left = std::max<long long>(left, limit.Left), right = std::min<long long>(right, limit.Right);
        if (left < right) rects.push_back(Rect(static_cast<LONG>(left), y, static_cast<LONG>(right), y + 1));
    }
    return TRegionRects::FromRects(rects);
}

// Takes its region by value, so the caller's set stays where it is.
TRegionRects Shifted(TRegionRects r, LONG dx, LONG dy) {
    r.Offset(dx, dy);
    return r;
}

// The pixels of the set whose four neighbours are in it too: what is left inside a one-pixel outline.
TRegionRects Eroded(const TRegionRects& r) {
    // Each shifted copy keeps the pixels that have a neighbour on one side; the intersection keeps
    // those with all four. Diagonal neighbours are not looked at, so the rim may step diagonally.
    return r.Combined(Shifted(r, 1, 0), RGN_AND)
        .Combined(Shifted(r, -1, 0), RGN_AND)
        .Combined(Shifted(r, 0, 1), RGN_AND)
        .Combined(Shifted(r, 0, -1), RGN_AND);
}

// Pixels whose centres lie in the sector from the centre between the sweep's radials.
TRegionRects SectorPixels(TPointF c, TSweep sweep, const TRect& limit) {
    // A full turn has no two separate radials to bound it, so the sector is everything within the
    // limit.
    if (sweep.to - sweep.from >= 2 * Pi - 1e-12) return TRegionRects(limit);
    // Far enough that the outer edge of the fan lies beyond the limit's corners. Its steps are at
    // most 22.5 degrees, so the straight sides between far points come in by only about 2 percent.
    double reach = 2.0 * (std::abs(c.X) + std::abs(c.Y) + std::abs(double(limit.Left)) + std::abs(double(limit.Top)) +
                          limit.Width() + limit.Height()) + 16;
    std::vector<TPointF> poly{c};
    int steps = std::max(1, static_cast<int>(std::ceil((sweep.to - sweep.from) / (Pi / 8))));
    for (int i = 0; i <= steps; ++i) {
        double a = sweep.from + (sweep.to - sweep.from) * i / steps;
        poly.push_back({c.X + reach * std::cos(a), c.Y - reach * std::sin(a)});
    }
    return ScanPolygons({poly}, WINDING, limit);
}

// Pixels on the side of the chord from s to e where the arc between them runs.
TRegionRects ChordSidePixels(TPointF s, TPointF e, const TRect& limit) {
    // Builds one side of the line as a huge rectangle. The arc must run counter-clockwise on
    // screen from s to e: with s at the left and e at the right the rectangle lies below the line,
    // where that arc runs.
    double dx = e.X - s.X, dy = e.Y - s.Y, len = std::hypot(dx, dy);
    // Coinciding ends give no direction. This happens with a full ellipse, where nothing is to be
    // cut off.
    if (len == 0) return TRegionRects(limit);
    double reach = 2.0 * (std::abs(s.X) + std::abs(s.Y) + std::abs(double(limit.Left)) + std::abs(double(limit.Top)) +
                          limit.Width() + limit.Height()) + 16;
    dx = dx / len * reach, dy = dy / len * reach;
    TPointF a{s.X - dx, s.Y - dy}, b{e.X + dx, e.Y + dy};
    return ScanPolygons({{a, b, {b.X - dy, b.Y + dx}, {a.X - dy, a.Y + dx}}}, WINDING, limit);
}

TRectF ToRectF(const TRect& r) { return {double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)}; }

// The two sets must not overlap: raster operations such as XOR would act twice on a shared pixel.
// Callers therefore remove the rim or stroke from the inside beforehand.
void PaintShape(const TTarget& t, const TRegionRects& inside, const TRegionRects& outline) {
    PaintRegion(t, inside, BrushPixels(t, SelectedBrush(t)), t.dc->State.rop2);
    if (auto pen = SelectedPen(t); pen && pen->Style != PS_NULL)
        FillRegionColor(t, outline, ToPixel(pen->Color), t.dc->State.rop2);
}

bool Outlined(const TTarget& t) {
    auto pen = SelectedPen(t);
    return pen && pen->Style != PS_NULL;
}

bool WideOutline(const TTarget& t) {
    auto pen = SelectedPen(t);
    return pen && WidePen(t, *pen);
}

// The curved shapes drawn with a one-pixel pen or none: the ellipse (or rounded box) in the box
// as pixels, its one-pixel rim as the outline.
struct TCurvedPixels {
    TRegionRects inside, rim;
};

// Splits the box's shape into inside and rim, both cut to the clip bounds. Passing the box's own
// width and height as the corner size gives an ellipse. A shape too small to survive the erosion
// is all rim.
TCurvedPixels CurvedPixels(const TTarget& t, TRect box, double ew, double eh) {
    TRect limit = ClipBounds(t);
    TCurvedPixels p;
    if (!Outlined(t)) {
        // Without an outline the shape loses its last row and column as well.
        box.Right = std::max(box.Left, box.Right - 1), box.Bottom = std::max(box.Top, box.Bottom - 1);
        p.inside = RoundBoxPixels(box, std::min<double>(ew, W(box)), std::min<double>(eh, H(box)), limit);
        return p;
    }
    // One pixel more than the clip bounds is computed, because Eroded would otherwise take the
    // clip edge for the shape's edge and draw a false rim along it.
    TRegionRects all = RoundBoxPixels(box, ew, eh, Inflated(limit, 1));
    TRegionRects inner = Eroded(all);
    TRegionRects visible(limit);
    p.inside = inner.Combined(visible, RGN_AND);
    p.rim = all.Combined(inner, RGN_DIFF).Combined(visible, RGN_AND);
    return p;
}

enum class TArcKind { Arc, Pie, Chord };

// Common body of Arc, ArcTo, Pie and Chord. `xs, ys` and `xe, ye` need not lie on the curve: only
// their directions from the centre of the box count. `moveTo` adds the line from the current
// position and moves that position to the arc's end.
BOOL DrawArcShape(HDC dc, TArcKind kind, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye,
                  bool moveTo) {
    TTarget t = Resolve(dc);
    if (!t) return FALSE;
    TRect box = t.Device(Normalised(left, top, right, bottom));
    TPoint s = t.Device(TPoint{xs, ys}), e = t.Device(TPoint{xe, ye});
    TRectF fbox = ToRectF(box);
    // A mirrored mapping turns the sense of rotation round.
    const TMapping& m = t.dc->State.mapping;
    // Only one flipped axis mirrors the picture; flipping both is a half turn, which keeps the
    // sense of rotation. Hence the two sign tests are compared with `!=`.
    bool mirrored = m.Scaled() && ((m.viewportExt.cx < 0) != (m.windowExt.cx < 0)) != ((m.viewportExt.cy < 0) != (m.windowExt.cy < 0));
    int direction = t.dc->State.arcDirection;
    if (mirrored) direction = direction == AD_CLOCKWISE ? AD_COUNTERCLOCKWISE : AD_CLOCKWISE;
    double start = RadialAngle(fbox, s.X, s.Y), end = RadialAngle(fbox, e.X, e.Y);
    TSweep sweep = Sweep(start, end, direction);
    // Gives the points in drawing order, so front and back are the arc's start and end. A pie has
    // the centre put in front, and closing the figure then yields both radii; a chord needs only
    // the closing line.
    auto outline = [&](const TRectF& b) {
        std::vector<TPointF> points = ArcPolygon(b, sweep);
        if (direction == AD_CLOCKWISE) std::reverse(points.begin(), points.end());
        if (kind == TArcKind::Pie) points.insert(points.begin(), {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2});
        return points;
    };
    if (RecordingPath(t)) {
        std::vector<TPointF> points = outline(fbox);
        if (moveTo) {
            // Line by line, so that the arc continues the figure already being recorded, where the
            // other kinds add a figure of their own.
            for (auto& p : points) PathLineTo(*t.dc, p);
        } else {
            PathAddFigure(*t.dc, std::move(points), kind != TArcKind::Arc);
        }
    } else if (moveTo || kind == TArcKind::Arc) {
        if (WideOutline(t)) {
            PaintBoxShape(t, box, outline, false);
        } else if (Outlined(t)) {
            TCurvedPixels p = CurvedPixels(t, box, W(box), H(box));
            TPointF c{(fbox.Left + fbox.Right) / 2, (fbox.Top + fbox.Bottom) / 2};
            // The thin arc is the part of the ellipse's rim whose pixel centres lie in the sector,
            // so it matches the rim of a full Ellipse in the same box.
            FillRegionColor(t, p.rim.Combined(SectorPixels(c, sweep, ClipBounds(t)), RGN_AND),
                            ToPixel(SelectedPen(t)->Color), t.dc->State.rop2);
        }
    } else if (WideOutline(t)) {
        PaintBoxShape(t, box, outline, true);
    } else {
        TCurvedPixels p = CurvedPixels(t, box, W(box), H(box));
        TRectF pixelBox{fbox.Left, fbox.Top, fbox.Right - 1, fbox.Bottom - 1};  // through the rim's pixel centres
        std::vector<TPointF> ends = ArcPolygon(pixelBox, sweep);
        TPointF first = ends.front(), last = ends.back(), centre{(pixelBox.Left + pixelBox.Right) / 2, (pixelBox.Top + pixelBox.Bottom) / 2};
        // The points always run counter-clockwise; the swap makes `first` the start in drawing
        // order.
        if (direction == AD_CLOCKWISE) std::swap(first, last);
        TPointF c{(fbox.Left + fbox.Right) / 2, (fbox.Top + fbox.Bottom) / 2};
        TRect limit = ClipBounds(t);
        TRegionRects sector = SectorPixels(c, sweep, limit);
        // A pie's fill is bounded by the radials, a chord's by the straight line between the arc's
        // ends. Adding 0.5 turns pixel positions into the corner-based coordinates in which
        // ScanPolygons tests centres.
        TRegionRects side = kind == TArcKind::Pie ? sector
                                                  : ChordSidePixels({first.X + 0.5, first.Y + 0.5}, {last.X + 0.5, last.Y + 0.5}, limit);
        // ChordSidePixels expects counter-clockwise ends, so for a clockwise chord the swap above
        // is undone here; otherwise the wrong side of the line would be filled.
        if (direction == AD_CLOCKWISE && kind == TArcKind::Chord)
            side = ChordSidePixels({last.X + 0.5, last.Y + 0.5}, {first.X + 0.5, first.Y + 0.5}, limit);
        PaintShape(t, p.inside.Combined(side, RGN_AND), p.rim.Combined(sector, RGN_AND));
        // The straight edges are drawn last, over fill and rim. A full turn has none, so equal
        // radials give a plain ellipse without a line to the centre.
        if (Outlined(t) && sweep.to - sweep.from < 2 * Pi - 1e-12) {
            auto round = [](TPointF q) { return TPointF{std::round(q.X), std::round(q.Y)}; };
            if (kind == TArcKind::Pie) StrokeFigures(t, {TFigure{{round(last), round(centre), round(first)}, false}});
            else StrokeFigures(t, {TFigure{{round(last), round(first)}, false}});
        }
    }
    if (moveTo) {
        std::vector<TPointF> points = outline(fbox);
        TPointF a = points.front(), b = points.back();
        // While recording, the PathLineTo calls above have already joined the arc to the current
        // position, so the connecting line is drawn only here.
        if (!RecordingPath(t)) {
            auto pen = SelectedPen(t);
            TPoint from = t.Device(t.dc->State.position);
            if (pen) StrokeFigures(t, {TFigure{{ToF(from), {std::round(a.X), std::round(a.Y)}}, false}});
        }
        // The end is known in device pixels, but the DC keeps its position in logical units, so it
        // is mapped back.
        TPoint endPoint{Clamp(std::llround(b.X)), Clamp(std::llround(b.Y))};
        t.dc->State.position = t.dc->State.mapping.ToLogical(endPoint);
    }
    return TRUE;
}

// Regions handed to the painting calls are logical; the pixels they name are device ones.
TRegionRects DeviceRegion(const TTarget& t, HRGN rgn, bool& ok) {
    auto region = GdiFind<TGdiRegion>(rgn);
    ok = region != nullptr;
    if (!region) return {};
    const TMapping& m = t.dc->State.mapping;
    // Without scaling the mapping is a pure shift, so moving a copy of the region is enough. With
    // scaling each rectangle is mapped by itself.
    if (!m.Scaled()) {
        TRegionRects r = region->Rects;
        TPoint o = m.ToDevice({0, 0});
        r.Offset(o.X, o.Y);
        return r;
    }
    std::vector<TRect> rects;
    for (auto& r : region->Rects.Rects()) rects.push_back(t.Device(r));
    return TRegionRects::FromRects(rects);
}

// Leaves out p0, which the caller already holds, and ends exactly on p3, where the next curve
// starts.
std::vector<TPointF> BezierPoints(TPointF p0, TPointF p1, TPointF p2, TPointF p3) {
    double length = std::hypot(p1.X - p0.X, p1.Y - p0.Y) + std::hypot(p2.X - p1.X, p2.Y - p1.Y) +
                    std::hypot(p3.X - p2.X, p3.Y - p2.Y);
    // The control polygon is at least as long as the curve, so its length serves as the estimate:
    // 100 pixels give 2 * 10 = 20 steps, and 256 are reached at 16384. Capping the length first
    // keeps the cast within int.
    int steps = std::clamp(static_cast<int>(std::ceil(std::sqrt(std::min(length, 1e12)) * 2)), 2, 256);
    std::vector<TPointF> points;
    for (int i = 1; i <= steps; ++i) {
        double u = double(i) / steps, v = 1 - u;
        double a = v * v * v, b = 3 * v * v * u, c = 3 * v * u * u, d = u * u * u;
        points.push_back({a * p0.X + b * p1.X + c * p2.X + d * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y});
    }
    return points;
}

// Draws or records an open figure.
void OpenFigure(const TTarget& t, std::vector<TPointF> points) {
    if (RecordingPath(t)) PathAddFigure(*t.dc, std::move(points), false);
    else StrokeFigures(t, {TFigure{std::move(points), false}});
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace GdiInternal {

// Goes down row by row, keeping the edges that cross the row's centre line, and fills between
// their sorted crossings. All polygons share one crossing list, so one can cut a hole in another.
// Each is closed implicitly, and those with fewer than three points are skipped.
TRegionRects ScanPolygons(const std::vector<std::vector<TPointF>>& polygons, int fillMode, const TRect& limit) {
    struct TEdge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<TEdge> edges;
    double top = 0, bottom = 0;
    for (auto& poly : polygons) {
        if (poly.size() < 3) continue;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            TPointF p = poly[i], q = poly[(i + 1) % poly.size()];
            // A level edge never crosses a row's centre line, and keeping it would divide by zero
            // below. Edges with infinite or undefined coordinates are dropped too.
            if (p.Y == q.Y || !std::isfinite(p.X + p.Y + q.X + q.Y)) continue;
            int dir = q.Y > p.Y ? 1 : -1;
            // Edges are stored from top to bottom, and `dir` remembers the original direction for
            // the winding count.
            if (dir < 0) std::swap(p, q);
            if (edges.empty()) top = p.Y, bottom = q.Y;
            top = std::min(top, p.Y), bottom = std::max(bottom, q.Y);
            edges.push_back({p.X, p.Y, q.X, q.Y, dir});
        }
    }
    if (edges.empty() || IsRectEmpty(&limit)) return {};
    LONG rowStart = std::max(limit.Top, Floor(top)), rowEnd = Clamp(std::min<long long>(limit.Bottom, Ceil(bottom) + 1LL));
    // Sorted by upper end, so `next` moves through the list only once. The active list holds
    // pointers into it, so `edges` must not change after this.
    std::sort(edges.begin(), edges.end(), [](const TEdge& a, const TEdge& b) { return a.y0 < b.y0; });
    std::vector<TRect> rects;
    std::vector<std::pair<double, int>> crossings;
    std::vector<const TEdge*> active;
    std::size_t next = 0;
    for (LONG y = rowStart; y < rowEnd; ++y) {
        double cy = y + 0.5;
        // Edges cover the rows whose centres lie in [y0, y1).
        while (next < edges.size() && edges[next].y0 <= cy) active.push_back(&edges[next++]);
        // Excluding the lower end means that a vertex where two edges meet on a centre line counts
        // once, not twice.
        std::erase_if(active, [&](const TEdge* e) { return e->y1 <= cy; });
        crossings.clear();
        for (const TEdge* e : active) {
            if (e->y0 > cy) continue;
            crossings.push_back({e->x0 + (cy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir});
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].second;
            // Two nested squares drawn the same way round give windings 1, 2, 1 along a row:
            // WINDING fills all three spans, while ALTERNATE leaves the middle one, i = 1, empty.
            bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!inside) continue;
            // A pixel is inside when its centre is.
            LONG left = std::max(limit.Left, Ceil(crossings[i].first - 0.5));
            LONG right = std::min(limit.Right, Ceil(crossings[i + 1].first - 0.5));
            if (left < right) rects.push_back(Rect(left, y, right, y + 1));
        }
    }
    return TRegionRects::FromRects(rects);
}

// Draws a box shape with a wide pen. `outline` is called with the box the pen's centre line
// follows, after any inset. An open shape gets only its stroke, a closed one its fill as well.
// Without a pen nothing is drawn, not even the fill.
void PaintBoxShape(const TTarget& t, const TRect& box, const std::function<std::vector<TPointF>(const TRectF&)>& outline,
                   bool closed) {
    auto pen = SelectedPen(t);
    if (!pen) return;
    double width = PenDeviceWidth(t, *pen);
    // An inside-frame pen keeps all of its width within the box; others are centred on its edge.
    double inset = pen->Style == PS_INSIDEFRAME ? (width - 1) / 2 : 0;
    // Right and Bottom are exclusive, so the last pixel is one less: a box from 0 to 10 has its
    // line from 0 to 9. If the inset makes the sides cross, the box shrinks to its middle.
    TRectF b{box.Left + inset, box.Top + inset, box.Right - 1 - inset, box.Bottom - 1 - inset};
    if (b.Right < b.Left) b.Left = b.Right = (b.Left + b.Right) / 2;
    if (b.Bottom < b.Top) b.Top = b.Bottom = (b.Top + b.Bottom) / 2;
    std::vector<TPointF> points = outline(b);
    TRect limit = ClipBounds(t);
    TRegionRects stroke = StrokeRegion(t, *pen, {TFigure{points, closed}}, limit);
    if (closed) {
        // The stroke was made from pixel positions; the fill needs pixel-corner coordinates, so
        // the points move by half a pixel only after StrokeRegion has used them. Taking the stroke
        // out keeps any pixel from being painted twice.
        for (auto& p : points) p.X += 0.5, p.Y += 0.5;
        TRegionRects inside = ScanPolygons({points}, WINDING, limit).Combined(stroke, RGN_DIFF);
        PaintRegion(t, inside, BrushPixels(t, SelectedBrush(t)), t.dc->State.rop2);
    }
    FillRegionColor(t, stroke, ToPixel(pen->Color), t.dc->State.rop2);
}

}  // namespace GdiInternal

// ---------------------------------------------------------------------------------------------

int SetPolyFillMode(HDC handle, int mode) {
    auto dc = FindDC(handle);
    if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
    int previous = dc->State.polyFillMode;
    dc->State.polyFillMode = mode;
    return previous;
}

int GetPolyFillMode(HDC handle) {
    auto dc = FindDC(handle);
    return dc ? dc->State.polyFillMode : 0;
}

// The direction is stored as given; DrawArcShape reverses it at drawing time when the mapping
// mirrors the picture. A failure returns 0 and leaves the state alone.
int SetArcDirection(HDC handle, int direction) {
    auto dc = FindDC(handle);
    if (!dc || (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE)) return 0;
    int previous = dc->State.arcDirection;
    dc->State.arcDirection = direction;
    return previous;
}

int GetArcDirection(HDC handle) {
    auto dc = FindDC(handle);
    return dc ? dc->State.arcDirection : 0;
}

// The printing hook comes first, and when it returns true nothing is drawn here. `points` holds
// the vertices of all polygons one after another, with `counts` telling where each ends.
BOOL PolyPolygon(HDC dc, const TPoint* points, const int* counts, int polygonCount) {
    if (PrintingInternal::HookPolyPolygon(dc, points, counts, polygonCount)) return TRUE;
    TTarget t = Resolve(dc);
    if (!t || !points || !counts || polygonCount <= 0) return FALSE;
    std::vector<std::vector<TPointF>> polygons;
    for (int i = 0, at = 0; i < polygonCount; ++i) {
        // All polygons are gathered before anything is painted, so a bad count leaves no partial
        // drawing. Two points are allowed: they have no fill, but are still outlined.
        if (counts[i] < 2) return FALSE;
        std::vector<TPointF> poly;
        for (int k = 0; k < counts[i]; ++k) poly.push_back(ToF(t.Device(points[at + k])));
        at += counts[i];
        polygons.push_back(std::move(poly));
    }
    if (RecordingPath(t)) {
        for (auto& poly : polygons) PathAddFigure(*t.dc, std::move(poly), true);
        return TRUE;
    }
    std::vector<TFigure> figures;
    for (auto& poly : polygons) figures.push_back({poly, true});
    TRect limit = ClipBounds(t);
    // The outline runs through the centres of the vertices' pixels, thin or wide; the fill takes
    // the same corners, so it meets the outline with no pixel left out or added beside it.
    std::vector<std::vector<TPointF>> centred = polygons;
    for (auto& poly : centred)
        for (TPointF& p : poly) p = {p.X + 0.5, p.Y + 0.5};
    TRegionRects inside = ScanPolygons(centred, t.dc->State.polyFillMode, limit);
    auto pen = SelectedPen(t);
    if (pen && WidePen(t, *pen)) {
        TRegionRects stroke = StrokeRegion(t, *pen, figures, limit);
        // With a wide pen the stroke is taken out of the fill, so the raster operation acts once
        // on each pixel.
        PaintShape(t, inside.Combined(stroke, RGN_DIFF), stroke);
        return TRUE;
    }
    // With a thin pen the fill is painted first and the line goes over it.
    PaintRegion(t, inside, BrushPixels(t, SelectedBrush(t)), t.dc->State.rop2);
    StrokeFigures(t, figures);
    return TRUE;
}

BOOL Polygon(HDC dc, const TPoint* points, int count) {
    return PolyPolygon(dc, points, &count, 1);
}

BOOL PolyPolyline(HDC dc, const TPoint* points, const DWORD* counts, DWORD polylineCount) {
    TTarget t = Resolve(dc);
    if (!t || !points || !counts || polylineCount == 0) return FALSE;
    // All counts are checked before the first line is drawn, so a bad one later in the list leaves
    // nothing half done.
    for (DWORD i = 0; i < polylineCount; ++i)
        if (counts[i] < 2 || counts[i] > 0x1000000) return FALSE;
    std::size_t at = 0;
    for (DWORD i = 0; i < polylineCount; ++i) {
        std::vector<TPointF> line;
        for (DWORD k = 0; k < counts[i]; ++k) line.push_back(ToF(t.Device(points[at + k])));
        at += counts[i];
        OpenFigure(t, std::move(line));
    }
    return TRUE;
}

// Starts at the current position and moves it to the last point. A path already continues from
// there, so when recording only the new points are added.
BOOL PolylineTo(HDC dc, const TPoint* points, DWORD count) {
    TTarget t = Resolve(dc);
    if (!t || !points || count == 0) return FALSE;
    if (RecordingPath(t)) {
        for (DWORD i = 0; i < count; ++i) PathLineTo(*t.dc, ToF(t.Device(points[i])));
    } else {
        std::vector<TPointF> line{ToF(t.Device(t.dc->State.position))};
        for (DWORD i = 0; i < count; ++i) line.push_back(ToF(t.Device(points[i])));
        StrokeFigures(t, {TFigure{std::move(line), false}});
    }
    // Stored as passed in, in logical units, so no rounding from the device mapping creeps in.
    t.dc->State.position = points[count - 1];
    return TRUE;
}

namespace {

BOOL Bezier(HDC dc, const TPoint* points, DWORD count, bool fromCurrent) {
    TTarget t = Resolve(dc);
    if (!t || !points || count == 0 || count > 0x1000000) return FALSE;
    // Each curve takes three points, two controls and an end. Starting from the current position
    // the count is a multiple of 3; otherwise one more is needed for the start, so 7 points make
    // two curves.
    if (fromCurrent ? count % 3 != 0 : count < 4 || count % 3 != 1) return FALSE;
    std::vector<TPointF> line{ToF(t.Device(fromCurrent ? t.dc->State.position : points[0]))};
    for (DWORD i = fromCurrent ? 0 : 1; i + 2 < count; i += 3) {
        // `line.back()` is the end of the curve before, or the starting point, so the curves join
        // without a gap.
        auto more = BezierPoints(line.back(), ToF(t.Device(points[i])), ToF(t.Device(points[i + 1])),
                                 ToF(t.Device(points[i + 2])));
        line.insert(line.end(), more.begin(), more.end());
    }
    if (fromCurrent && RecordingPath(t)) {
        // Index 0 is the current position, which the path already has.
        for (std::size_t i = 1; i < line.size(); ++i) PathLineTo(*t.dc, line[i]);
    } else {
        OpenFigure(t, std::move(line));
    }
    if (fromCurrent) t.dc->State.position = points[count - 1];
    return TRUE;
}

}  // namespace

BOOL PolyBezier(HDC dc, const TPoint* points, DWORD count) { return Bezier(dc, points, count, false); }
BOOL PolyBezierTo(HDC dc, const TPoint* points, DWORD count) { return Bezier(dc, points, count, true); }

// Corner sizes are brought to device pixels and limited to the box before any of the three routes
// uses them. Negative sizes count as positive.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    if (PrintingInternal::HookRoundRect(dc, left, top, right, bottom, ellipseWidth, ellipseHeight)) return TRUE;
    TTarget t = Resolve(dc);
    if (!t) return FALSE;
    TRect box = t.Device(Normalised(left, top, right, bottom));
    // The corner size scales with the mapping as the box does.
    TRect corner = t.Device(Normalised(0, 0, std::llabs(ellipseWidth), std::llabs(ellipseHeight)));
    double ew = std::min(W(corner), W(box)), eh = std::min(H(corner), H(box));
    auto outline = [&](const TRectF& b) { return RoundRectPolygon(b, ew, eh); };
    if (RecordingPath(t)) PathAddFigure(*t.dc, outline(ToRectF(box)), true);
    else if (WideOutline(t)) PaintBoxShape(t, box, outline);
    else {
        TCurvedPixels p = CurvedPixels(t, box, ew, eh);
        PaintShape(t, p.inside, p.rim);
    }
    return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    if (PrintingInternal::HookEllipse(dc, left, top, right, bottom)) return TRUE;
    TTarget t = Resolve(dc);
    if (!t) return FALSE;
    TRect box = t.Device(Normalised(left, top, right, bottom));
    if (RecordingPath(t)) PathAddFigure(*t.dc, EllipsePolygon(ToRectF(box)), true);
    else if (WideOutline(t)) PaintBoxShape(t, box, EllipsePolygon);
    else {
        // Corners as large as the box make the rounded box an ellipse.
        TCurvedPixels p = CurvedPixels(t, box, W(box), H(box));
        PaintShape(t, p.inside, p.rim);
    }
    return TRUE;
}

// The number given to the printing hook tells the kind of arc: 0 here, 1 for Pie and 2 for Chord.
// The current position is neither used nor moved.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
    if (PrintingInternal::HookArc(dc, 0, left, top, right, bottom, xs, ys, xe, ye)) return TRUE;
    return DrawArcShape(dc, TArcKind::Arc, left, top, right, bottom, xs, ys, xe, ye, false);
}

// The only caller that passes `moveTo`, so the arc is joined to the current position, which ends
// up at the arc's end.
BOOL ArcTo(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
    return DrawArcShape(dc, TArcKind::Arc, left, top, right, bottom, xs, ys, xe, ye, true);
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
    if (PrintingInternal::HookArc(dc, 1, left, top, right, bottom, xs, ys, xe, ye)) return TRUE;
    return DrawArcShape(dc, TArcKind::Pie, left, top, right, bottom, xs, ys, xe, ye, false);
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
    if (PrintingInternal::HookArc(dc, 2, left, top, right, bottom, xs, ys, xe, ye)) return TRUE;
    return DrawArcShape(dc, TArcKind::Chord, left, top, right, bottom, xs, ys, xe, ye, false);
}

// Uses the brush passed in and always copies it, whatever raster operation the DC has set;
// PaintRgn follows the DC for both.
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
    TTarget t = Resolve(dc);
    auto b = GdiFind<TGdiBrush>(brush);
    bool ok = false;
    if (!t || !b) return FALSE;
    TRegionRects region = DeviceRegion(t, rgn, ok);
    if (!ok) return FALSE;
    PaintRegion(t, region, BrushPixels(t, b), R2_COPYPEN);
    return TRUE;
}

BOOL PaintRgn(HDC dc, HRGN rgn) {
    TTarget t = Resolve(dc);
    bool ok = false;
    if (!t) return FALSE;
    TRegionRects region = DeviceRegion(t, rgn, ok);
    if (!ok) return FALSE;
    PaintRegion(t, region, BrushPixels(t, SelectedBrush(t)), t.dc->State.rop2);
    return TRUE;
}

BOOL InvertRgn(HDC dc, HRGN rgn) {
    TTarget t = Resolve(dc);
    bool ok = false;
    if (!t) return FALSE;
    TRegionRects region = DeviceRegion(t, rgn, ok);
    if (!ok) return FALSE;
    // R2_NOT inverts what is already there, so the colour passed has no effect.
    FillRegionColor(t, region, 0, R2_NOT);
    return TRUE;
}

// Peels columns first, then rows off what remains, and paints the difference with the given brush.
// A width or height of 0 leaves that direction without a frame.
BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int width, int height) {
    TTarget t = Resolve(dc);
    auto b = GdiFind<TGdiBrush>(brush);
    bool ok = false;
    if (!t || !b || width < 0 || height < 0) return FALSE;
    TRegionRects region = DeviceRegion(t, rgn, ok);
    if (!ok) return FALSE;
    // What is left after peeling `width` columns and `height` rows off every edge; a frame wider
    // than the region is the whole region, so the peeling stops once nothing is left.
    TRegionRects inner = region;
    // Both shifts use the set from before this round, so one column goes from each side: columns 0
    // to 9 become 1 to 8, then 2 to 7 with a width of 2.
    for (int i = 0; i < width && !inner.Empty(); ++i)
        inner = inner.Combined(Shifted(inner, 1, 0), RGN_AND).Combined(Shifted(inner, -1, 0), RGN_AND);
    for (int i = 0; i < height && !inner.Empty(); ++i)
        inner = inner.Combined(Shifted(inner, 0, 1), RGN_AND).Combined(Shifted(inner, 0, -1), RGN_AND);
    PaintRegion(t, region.Combined(inner, RGN_DIFF), BrushPixels(t, b), R2_COPYPEN);
    return TRUE;
}
