/*
 * Turns lines and figures into pixel regions, for wide pens and for recorded paths. StrokeRegion
 * shifts figures to pixel centres, cuts them into dashes if the pen has any, lets TStroker build
 * polygons and scans those into a region. A path lives in the DC state: BeginPath opens it, the
 * Path helpers append device points, EndPath closes it, and the calls that use it accept only a
 * closed one. Filling, stroking, PathToRegion and SelectClipPath drop the path afterwards, while
 * WidenPath replaces it with its widened form.
 */
#include "platform/win/GdiPath.h"

#include "platform/win/GdiInternal.h"

#include <cmath>
#include <numbers>

using namespace GdiInternal;

// ---------------------------------------------------------------------------------------------
// Wide pens: the stroke is the union of a quadrilateral per segment, a join at each vertex and a
// cap at each open end, all oriented the same way and filled with the winding rule, so pieces
// that overlap are painted once (an XOR pen inverts each pixel once).

namespace {


double Cross(TPointF a, TPointF b) { return a.X * b.Y - a.Y * b.X; }

// Shoelace sum whose sign gives the orientation: (0,0), (1,0), (1,1), (0,1) yields +1, and the
// same points in reverse yield -1.
double SignedArea(const std::vector<TPointF>& poly) {
    double area = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) area += Cross(poly[i], poly[(i + 1) % poly.size()]);
    return area / 2;
}

// Each Add appends to polygons_, so one stroker gathers all figures of a stroke before Polygons()
// is scanned once.
class TStroker {
public:
    TStroker(double width, DWORD cap, DWORD join, double miterLimit)
        : half_(width / 2), cap_(cap), join_(join), miterLimit_(miterLimit) {}

    // Adds the outline of one open or closed polyline whose points are pen centres.
    void Add(std::vector<TPointF> points, bool closed) {
        // Repeated points make no direction; they are dropped.
        std::vector<TPointF> p;
        for (auto& q : points)
            if (p.empty() || q.X != p.back().X || q.Y != p.back().Y) p.push_back(q);
        // A closed figure that repeats its first point at the end would get a closing segment of
        // length zero, for which Direction divides by zero.
        if (closed && p.size() > 1 && p.front().X == p.back().X && p.front().Y == p.back().Y) p.pop_back();
        if (p.empty()) return;
        if (p.size() == 1) {
            // A dot: only caps that reach past the point give it a size.
            if (cap_ == PS_ENDCAP_ROUND) Circle(p[0]);
            else if (cap_ == PS_ENDCAP_SQUARE)
                Piece({{p[0].X - half_, p[0].Y - half_}, {p[0].X + half_, p[0].Y - half_},
                       {p[0].X + half_, p[0].Y + half_}, {p[0].X - half_, p[0].Y + half_}});
            return;
        }
        std::size_t n = p.size();
        // A closed figure of two points has a single segment, since the way back would cover the
        // same quadrilateral again.
        std::size_t segments = closed && n > 2 ? n : n - 1;
        for (std::size_t i = 0; i < segments; ++i) {
            TPointF a = p[i], b = p[(i + 1) % n];
            TPointF d = Direction(a, b), nrm{-d.Y * half_, d.X * half_};
            // Square caps lengthen only the first and last segments, each by half the width; a and
            // b are copies, so the joins still see the real vertices.
            if (!closed && cap_ == PS_ENDCAP_SQUARE) {
                if (i == 0) a = {a.X - d.X * half_, a.Y - d.Y * half_};
                if (i + 1 == segments) b = {b.X + d.X * half_, b.Y + d.Y * half_};
            }
            // With width 4, the segment (0,0) to (10,0) has the normal (0,2) and gives the corners
            // (0,2), (10,2), (10,-2), (0,-2).
            Piece({{a.X + nrm.X, a.Y + nrm.Y}, {b.X + nrm.X, b.Y + nrm.Y}, {b.X - nrm.X, b.Y - nrm.Y},
                   {a.X - nrm.X, a.Y - nrm.Y}});
        }
        // Open lines, and closed ones of two points, have no join at their ends; the modulo
        // supplies the wrapped neighbours for closed figures.
        for (std::size_t i = 0; i < n; ++i) {
            bool end = !closed || n == 2;
            if (end && (i == 0 || i + 1 == n)) continue;
            Join(p[(i + n - 1) % n], p[i], p[(i + 1) % n]);
        }
        if ((!closed || n == 2) && cap_ == PS_ENDCAP_ROUND) {
            Circle(p.front());
            Circle(p.back());
        }
    }

    const std::vector<std::vector<TPointF>>& Polygons() const { return polygons_; }

private:
    // The unit vector from a to b. The points must differ, which Add ensures by dropping repeats.
    static TPointF Direction(TPointF a, TPointF b) {
        double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
        return {dx / len, dy / len};
    }

    // Gives every polygon a non-negative area. Under the winding rule, overlapping pieces of
    // opposite orientation would cancel to zero and leave a hole.
    void Piece(std::vector<TPointF> poly) {
        if (SignedArea(poly) < 0) std::reverse(poly.begin(), poly.end());
        polygons_.push_back(std::move(poly));
    }

    void Circle(TPointF c) {
        // Aims at sides of about 1.5 pixels: a half width of 6 gives 25.1, rounded up to 26 steps.
        // The bounds keep tiny circles round enough and huge ones affordable.
        int steps = std::clamp(static_cast<int>(std::ceil(2 * std::numbers::pi * half_ / 1.5)), 8, 256);
        std::vector<TPointF> poly;
        for (int i = 0; i < steps; ++i) {
            double a = 2 * std::numbers::pi * i / steps;
            poly.push_back({c.X + half_ * std::cos(a), c.Y + half_ * std::sin(a)});
        }
        Piece(std::move(poly));
    }

    // Fills the wedge that two segment quadrilaterals leave open on the outer side of a corner. A
    // line that doubles back also has a turn of zero, but its negative dot product keeps it from
    // counting as straight.
    void Join(TPointF prev, TPointF v, TPointF next) {
        TPointF d1 = Direction(prev, v), d2 = Direction(v, next);
        double turn = Cross(d1, d2);
        if (std::abs(turn) < 1e-12 && d1.X * d2.X + d1.Y * d2.Y > 0) return;  // straight on
        if (join_ == PS_JOIN_ROUND) return Circle(v);
        // The outer side of the corner is away from the turn.
        double side = turn > 0 ? -1 : 1;
        // Example with half width h: going right, then down (y grows downwards), d1 is (1,0) and
        // d2 is (0,1). The turn is 1, so side is -1 and the outer normals are (0,-1) and (1,0),
        // pointing up and right.
        TPointF n1{-d1.Y * side, d1.X * side}, n2{-d2.Y * side, d2.X * side};
        TPointF a{v.X + n1.X * half_, v.Y + n1.Y * half_}, b{v.X + n2.X * half_, v.Y + n2.Y * half_};
        double dot = n1.X * n2.X + n1.Y * n2.Y;
        // At a full reversal the normals are opposite and dot is -1, so 1 + dot would be a zero
        // divisor; such corners take the bevel below.
        if (join_ == PS_JOIN_MITER && dot > -1 + 1e-9) {
            // The mitre reaches 1 / cos(half the angle) half-widths from the vertex.
            double ratio = std::sqrt(2 / (1 + dot));
            if (ratio <= miterLimit_) {
                // For a right angle dot is 0, the ratio is 1.414 and k equals half_, so the tip
                // lies half a width out along both normals.
                double k = half_ / (1 + dot);
                Piece({v, a, {v.X + (n1.X + n2.X) * k, v.Y + (n1.Y + n2.Y) * k}, b});
                return;
            }
        }
        Piece({v, a, b});
    }

    double half_;
    DWORD cap_, join_;
    double miterLimit_;
    std::vector<std::vector<TPointF>> polygons_;
};

// The dash lengths of a wide geometric pen, in device pixels; empty for a solid pen.
std::vector<double> WideDashes(const TGdiPen& pen, double width) {
    if (!pen.Geometric) return {};  // wide pens made by CreatePen draw solid
    switch (pen.Style) {
    // Entries alternate drawn and skipped lengths, starting with a drawn one: a width of 4 gives
    // 12 on and 4 off.
    case PS_DASH: return {3 * width, width};
    case PS_DOT: return {width, width};
    case PS_DASHDOT: return {3 * width, width, width, width};
    case PS_DASHDOTDOT: return {3 * width, width, width, width, width, width};
    case PS_USERSTYLE: {
        std::vector<double> lengths;
        for (DWORD v : pen.UserStyle) lengths.push_back(v);
        return lengths;
    }
    default: return {};
    }
}

// Cuts a figure into the pieces a dash pattern draws.
std::vector<std::vector<TPointF>> Dashed(const std::vector<TPointF>& points, bool closed, const std::vector<double>& dashes) {
    // The first point is repeated at the end so that the closing side of a closed figure is dashed
    // like the others.
    std::vector<TPointF> path = points;
    if (closed && !path.empty()) path.push_back(path.front());
    std::vector<std::vector<TPointF>> pieces;
    std::size_t index = 0;
    // What remains of the current pattern entry. The pattern must not be empty; StrokeRegion comes
    // here only when the lengths add up to more than zero.
    double left = dashes[0];
    std::vector<TPointF> current;
    if (!path.empty()) current.push_back(path[0]);
    // Bounded: a pattern shorter than a pixel per entry on a huge figure would take forever.
    std::size_t budget = 1 << 16;
    for (std::size_t i = 0; i + 1 < path.size() && budget > 0; ++i) {
        TPointF a = path[i], b = path[i + 1];
        double len = std::hypot(b.X - a.X, b.Y - a.Y), at = 0;
        // With dashes {12, 4}, a segment of length 20 is cut at 12 and 16: 0 to 12 becomes a
        // piece, 12 to 16 is a gap, and a new dash starts at 16.
        while (len - at > left) {
            if (budget == 0) break;
            --budget;
            at += left;
            TPointF cut{a.X + (b.X - a.X) * at / len, a.Y + (b.Y - a.Y) * at / len};
            if (index % 2 == 0) {
                current.push_back(cut);
                pieces.push_back(std::move(current));
            }
            current = {cut};
            index = (index + 1) % dashes.size();
            left = dashes[index];
        }
        // The unused part of the entry carries over to the next segment, so the pattern runs on
        // round corners. In the example above, 8 of the second dash's 12 are left.
        left -= len - at;
        // A dash that passes a vertex keeps it as a point of its piece, so TStroker puts a join
        // there.
        if (index % 2 == 0) current.push_back(b);
        else current = {b};
    }
    // The path may end in the middle of a dash; a lone starting point is not a piece.
    if (index % 2 == 0 && current.size() > 1) pieces.push_back(std::move(current));
    return pieces;
}

}  // namespace

namespace GdiInternal {

TRegionRects StrokeRegion(const TTarget& t, const TGdiPen& pen, const std::vector<TFigure>& figures, const TRect& limit) {
    double width = PenDeviceWidth(t, pen);
    // The cap and join of the pen count only for geometric pens; other wide pens are round at ends
    // and corners.
    DWORD cap = pen.Geometric ? pen.EndCap : PS_ENDCAP_ROUND;
    DWORD join = pen.Geometric ? pen.Join : PS_JOIN_ROUND;
    TStroker stroker(width, cap, join, t.dc->State.miterLimit);
    std::vector<double> dashes = WideDashes(pen, width);
    double total = 0;
    for (double d : dashes) total += d;
    for (auto& figure : figures) {
        // The pen's centre runs through pixel centres.
        std::vector<TPointF> centres;
        for (auto& p : figure.points) centres.push_back({p.X + 0.5, p.Y + 0.5});
        // A total of zero covers both a solid pen with no entries and a user style of zeros, which
        // would never advance along the line. Dashes are added as open lines, so each one gets its
        // own caps.
        if (total <= 0) stroker.Add(std::move(centres), figure.closed);
        else
            for (auto& piece : Dashed(centres, figure.closed, dashes)) stroker.Add(std::move(piece), false);
    }
    // The winding rule matches the common orientation that Piece gives; an alternating fill would
    // punch holes where segments and joins overlap.
    return ScanPolygons(stroker.Polygons(), WINDING, limit);
}

bool RecordingPath(const TTarget& t) { return t.dc->State.path.state == TPathData::Open; }

// Only ends the current figure. The point is not needed, because PathLineTo takes the start of the
// next figure from the DC's position.
void PathMoveTo(TDeviceContext& dc, TPointF) { dc.State.path.newFigure = true; }

void PathLineTo(TDeviceContext& dc, TPointF p) {
    TPathData& path = dc.State.path;
    if (path.newFigure || path.figures.empty()) {
        // The current position is logical and is mapped here, whereas p is already in device
        // coordinates. The caller must move the position only after this call, or the figure would
        // start at the wrong point.
        path.figures.push_back({{ToF(dc.State.mapping.ToDevice(dc.State.position))}, false});
        path.newFigure = false;
    }
    path.figures.back().points.push_back(p);
}

void PathAddFigure(TDeviceContext& dc, std::vector<TPointF> points, bool closed) {
    if (points.empty()) return;
    dc.State.path.figures.push_back({std::move(points), closed});
    // An added shape stands alone; without this the next line would be appended to it.
    dc.State.path.newFigure = true;
}

}  // namespace GdiInternal

// ---------------------------------------------------------------------------------------------
// The path calls

namespace {

// Paths in device space are held to this box when turned into pixels, far beyond any surface.
constexpr LONG PathReach = 1 << 16;

// The bounding box of all points, grown by the margin and held within PathReach on each side.
// Coordinates from 2.5 to 7.5 with margin 1 give the range 1 to 10, whose end is exclusive.
TRect PathLimit(const std::vector<TFigure>& figures, double margin) {
    double l = 0, t = 0, r = 0, b = 0;
    bool first = true;
    for (auto& f : figures)
        for (auto& p : f.points) {
            // The first point seeds the box; starting from zeros would always draw the origin into
            // it.
            if (first) l = r = p.X, t = b = p.Y, first = false;
            l = std::min(l, p.X), r = std::max(r, p.X), t = std::min(t, p.Y), b = std::max(b, p.Y);
        }
    if (first) return {};
    auto fit = [](double v) { return static_cast<LONG>(std::clamp(v, -double(PathReach), double(PathReach))); };
    return Rect(fit(std::floor(l - margin)), fit(std::floor(t - margin)), fit(std::ceil(r + margin) + 1),
                fit(std::ceil(b + margin) + 1));
}

std::vector<std::vector<TPointF>> Polygons(const std::vector<TFigure>& figures) {
    std::vector<std::vector<TPointF>> polygons;
    for (auto& f : figures) polygons.push_back(f.points);
    return polygons;
}

// The DC with a finished path, or nothing.
TTarget ClosedPath(HDC dc) {
    TTarget t = Resolve(dc);
    if (!t || t.dc->State.path.state != TPathData::Closed) return TTarget{};
    return t;
}

// Uses the fill mode the DC has when the path is consumed, not the one it had while recording.
TRegionRects PathRegion(const TTarget& t, const TRect& limit) {
    return ScanPolygons(Polygons(t.dc->State.path.figures), t.dc->State.polyFillMode, limit);
}

void Discard(TDeviceContext& dc) { dc.State.path = TPathData(); }

void FillRecordedPath(const TTarget& t) {
    TRegionRects region = PathRegion(t, ClipBounds(t));
    PaintRegion(t, region, BrushPixels(t, SelectedBrush(t)), t.dc->State.rop2);
}

}  // namespace

BOOL BeginPath(HDC dc) {
    auto d = FindDC(dc);
    if (!d) return FALSE;
    // A new path replaces whatever was recorded before, whether finished or still open.
    d->State.path = TPathData();
    d->State.path.state = TPathData::Open;
    return TRUE;
}

BOOL EndPath(HDC dc) {
    auto d = FindDC(dc);
    if (!d || d->State.path.state != TPathData::Open) return FALSE;
    d->State.path.state = TPathData::Closed;
    return TRUE;
}

BOOL AbortPath(HDC dc) {
    auto d = FindDC(dc);
    if (!d) return FALSE;
    Discard(*d);
    return TRUE;
}

// Only the latest figure is closed. The next line then starts a new one from the DC's current
// position.
BOOL CloseFigure(HDC dc) {
    auto d = FindDC(dc);
    if (!d || d->State.path.state != TPathData::Open || d->State.path.figures.empty()) return FALSE;
    d->State.path.figures.back().closed = true;
    d->State.path.newFigure = true;
    return TRUE;
}

BOOL FillPath(HDC dc) {
    TTarget t = ClosedPath(dc);
    if (!t) return FALSE;
    FillRecordedPath(t);
    // Filling uses the path up, so a second FillPath fails until another path is recorded.
    Discard(*t.dc);
    return TRUE;
}

BOOL StrokePath(HDC dc) {
    TTarget t = ClosedPath(dc);
    if (!t) return FALSE;
    StrokeFigures(t, t.dc->State.path.figures);
    Discard(*t.dc);
    return TRUE;
}

BOOL StrokeAndFillPath(HDC dc) {
    TTarget t = ClosedPath(dc);
    if (!t) return FALSE;
    // The interior goes first, so that the outline is drawn on top of it.
    FillRecordedPath(t);
    auto figures = t.dc->State.path.figures;
    // The outline of a filled path is closed all round.
    for (auto& f : figures) f.closed = true;
    StrokeFigures(t, figures);
    Discard(*t.dc);
    return TRUE;
}

// Replaces the path by the area its stroke would cover. The path stays closed, so it can be
// filled, clipped to or made a region next; every failure leaves the old path in place.
BOOL WidenPath(HDC dc) {
    TTarget t = ClosedPath(dc);
    if (!t) return FALSE;
    auto pen = SelectedPen(t);
    if (!pen || pen->Style == PS_NULL) return FALSE;
    auto& path = t.dc->State.path;
    double width = PenDeviceWidth(t, *pen);
    TRegionRects covered;
    if (WidePen(t, *pen)) {
        covered = StrokeRegion(t, *pen, path.figures, PathLimit(path.figures, width));
    } else {
        // A one-pixel pen covers the pixels it steps through, collected here within the reach of
        // paths (a far-away end is cut off first).
        TRect limit = PathLimit(path.figures, 2);
        if (IsRectEmpty(&limit)) return FALSE;
        std::vector<TRect> pixels;
        for (auto& f : path.figures) {
            std::size_t n = f.points.size();
            auto add = [&](TPointF a, TPointF b) {
                if (!ClipSegment(a.X, a.Y, b.X, b.Y, limit)) return;
                long long x0 = std::llround(a.X), y0 = std::llround(a.Y), x1 = std::llround(b.X), y1 = std::llround(b.Y);
                // Bresenham stepping with dy kept negative, so one error term serves all
                // directions. From (0,0) to (4,2) it collects (0,0), (1,1), (2,1) and (3,2); the
                // end pixel is left to the segment that starts there.
                long long dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
                long long err = dx + dy;
                for (long long steps = std::max(dx, -dy); steps > 0; --steps) {
                    pixels.push_back(Rect(Clamp(x0), Clamp(y0), Clamp(x0 + 1), Clamp(y0 + 1)));
                    long long e2 = 2 * err;
                    if (e2 >= dy) err += dy, x0 += sx;
                    if (e2 <= dx) err += dx, y0 += sy;
                }
            };
            for (std::size_t i = 0; i + 1 < n; ++i) add(f.points[i], f.points[i + 1]);
            // With two points the closing side would only retrace the single line.
            if (f.closed && n > 2) add(f.points[n - 1], f.points[0]);
        }
        covered = TRegionRects::FromRects(pixels).Combined(TRegionRects(limit), RGN_AND);
    }
    // The widened path is the covered area as rectangles: no two overlap, so either fill mode
    // fills exactly that area.
    TPathData widened;
    widened.state = TPathData::Closed;
    for (auto& r : covered.Rects())
        widened.figures.push_back({{ToF(r.TopLeft()), {double(r.Right), double(r.Top)}, ToF(r.BottomRight()),
                                    {double(r.Left), double(r.Bottom)}},
                                   true});
    path = std::move(widened);
    return TRUE;
}

HRGN PathToRegion(HDC dc) {
    TTarget t = ClosedPath(dc);
    if (!t) return nullptr;
    // The limit comes from the path itself, not from the clip, so the region also keeps parts that
    // are not visible on the DC. The new handle stays in the object table until DeleteObject.
    TRegionRects region = PathRegion(t, PathLimit(t.dc->State.path.figures, 1));
    Discard(*t.dc);
    return GdiHandleAs<HRGN>(GdiAddObject(std::make_shared<TGdiRegion>(std::move(region))));
}

BOOL SelectClipPath(HDC dc, int mode) {
    TTarget t = ClosedPath(dc);
    // The mode is checked before the path is discarded, so a bad mode leaves the path usable.
    if (!t || mode < RGN_AND || mode > RGN_COPY) return FALSE;
    TRegionRects region = PathRegion(t, PathLimit(t.dc->State.path.figures, 1));
    Discard(*t.dc);
    auto& state = t.dc->State;
    // Without a clip region the whole surface stands in as the current one, which gives modes such
    // as RGN_AND something to combine with. RGN_COPY ignores it.
    TRegionRects current = state.clipped ? state.clip : TRegionRects(Rect(0, 0, t.surface->Width(), t.surface->Height()));
    state.clip = mode == RGN_COPY ? region : current.Combined(region, mode);
    state.clipped = true;
    return TRUE;
}
