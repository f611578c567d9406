/*
 * Implements regions as lists of rectangles in band form: sorted top to bottom, then left to
 * right, with equal neighbouring bands merged. Set operations cut both inputs into horizontal
 * bands, combine the spans of each band and rebuild the rectangles; curved shapes and polygons are
 * scanned row by row into the same form. One area therefore has one list, which the comparison and
 * the complexity answers depend on. The functions taking an HRGN look up the shared region object
 * and change or query its list, so new code that fills the list must keep the band form.
 */
#include "platform/win/Region.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <climits>

namespace {

using TSpan = std::pair<LONG, LONG>;  // [left, right)
using TSpans = std::vector<TSpan>;

// Sorts and merges overlapping or touching spans.
TSpans NormaliseSpans(TSpans spans) {
    std::sort(spans.begin(), spans.end());
    TSpans out;
    for (auto s : spans) {
        // Empty and reversed spans are dropped, so callers need not filter them.
        if (s.first >= s.second) continue;
        // Touching spans join: [0, 5) and [5, 9) become [0, 9). The maximum is needed for nested
        // spans, where [2, 4) must not shorten [0, 10).
        if (!out.empty() && s.first <= out.back().second) out.back().second = std::max(out.back().second, s.second);
        else out.push_back(s);
    }
    return out;
}

bool Apply(int mode, bool a, bool b) {
    switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
    }
}

// Combines two normalised span lists with a set operation, walking both in step: each list
// is sorted and free of overlaps, so one pass over the edges settles every piece.
TSpans CombineSpans(const TSpans& a, const TSpans& b, int mode) {
    TSpans out;
    std::size_t i = 0, j = 0;
    // Starts at the leftmost edge of either list. When both are empty the loop does not run.
    LONG x = std::min(a.empty() ? INT32_MAX : a[0].first, b.empty() ? INT32_MAX : b[0].first);
    while (i < a.size() || j < b.size()) {
        // Spans that end at or before x have already been passed, so comparing the start is enough
        // to know whether x lies inside.
        bool inA = i < a.size() && a[i].first <= x;
        bool inB = j < b.size() && b[j].first <= x;
        // The next place where either list starts or ends a span.
        LONG next = INT32_MAX;
        if (i < a.size()) next = std::min(next, inA ? a[i].second : a[i].first);
        if (j < b.size()) next = std::min(next, inB ? b[j].second : b[j].first);
        // For [0, 10) minus [4, 6), x steps through 0, 4, 6 and 10: the pieces [0, 4) and [6, 10)
        // are kept and [4, 6) is dropped.
        if (Apply(mode, inA, inB) && x < next) {
            // Joining pieces that touch keeps the result normalised: the union of [0, 5) and [5,
            // 9) is one span.
            if (!out.empty() && out.back().second == x) out.back().second = next;
            else out.push_back({x, next});
        }
        x = next;
        if (i < a.size() && a[i].second <= x) ++i;
        if (j < b.size() && b[j].second <= x) ++j;
    }
    return out;
}

// The spans of the rectangles in the active list that cover the row y; drops the ones that
// have ended.
TSpans ActiveSpans(std::vector<TRect>& active, LONG y) {
    // Ended rectangles are gone for good, so successive calls on one list must pass increasing y.
    active.erase(std::remove_if(active.begin(), active.end(), [y](const TRect& r) { return r.Bottom <= y; }),
                 active.end());
    TSpans spans;
    spans.reserve(active.size());
    for (auto& r : active) spans.push_back({r.Left, r.Right});
    // Active rectangles may overlap or come in any order, while CombineSpans needs sorted,
    // separate spans.
    return NormaliseSpans(std::move(spans));
}

// Builds band form from rows of spans keyed by their top; each row runs until the next key.
std::vector<TRect> BandsFromRows(const std::vector<std::pair<std::pair<LONG, LONG>, TSpans>>& rows) {
    std::vector<TRect> rects;
    std::size_t bandStart = 0;  // index in rects where the previous band starts
    std::size_t bandCount = 0;
    for (auto& [range, spans] : rows) {
        auto [top, bottom] = range;
        if (spans.empty() || top >= bottom) {
            // A count of zero matches no filled row, so the next one starts a new band. It also
            // stops the test below before it reads rects while that is still empty.
            bandCount = 0;
            continue;
        }
        // Merge with the band just above when it touches and has the same spans.
        bool merge = bandCount == spans.size() && rects[bandStart].Bottom == top;
        for (std::size_t i = 0; merge && i < spans.size(); ++i)
            merge = rects[bandStart + i].Left == spans[i].first && rects[bandStart + i].Right == spans[i].second;
        if (merge) {
            // Three one-pixel rows with the span [2, 8) at y 0, 1 and 2 end as the single
            // rectangle (2, 0, 8, 3).
            for (std::size_t i = 0; i < spans.size(); ++i) rects[bandStart + i].Bottom = bottom;
            continue;
        }
        bandStart = rects.size();
        bandCount = spans.size();
        for (auto& s : spans) rects.push_back({s.first, top, s.second, bottom});
    }
    return rects;
}

// Collects the distinct tops and bottoms of both lists. Between two neighbouring edges no
// rectangle starts or ends, so a single list of spans describes that whole strip.
std::vector<LONG> BandEdges(const std::vector<TRect>& a, const std::vector<TRect>& b) {
    std::vector<LONG> ys;
    for (auto* list : {&a, &b})
        for (auto& r : *list) ys.insert(ys.end(), {r.Top, r.Bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    return ys;
}

// Works on a copy, so the region's own list keeps its order.
std::vector<TRect> SortedByTop(std::vector<TRect> rects) {
    std::stable_sort(rects.begin(), rects.end(), [](const TRect& l, const TRect& r) { return l.Top < r.Top; });
    return rects;
}

// Sweeps the rows from top to bottom, keeping the rectangles of each input that cover the
// current band; the inputs may be in any order and may overlap.
std::vector<TRect> CombineRects(const std::vector<TRect>& a, const std::vector<TRect>& b, int mode) {
    std::vector<LONG> ys = BandEdges(a, b);
    std::vector<TRect> sortedA = SortedByTop(a), sortedB = SortedByTop(b);
    std::vector<TRect> activeA, activeB;
    std::size_t nextA = 0, nextB = 0;
    std::vector<std::pair<std::pair<LONG, LONG>, TSpans>> rows;
    rows.reserve(ys.size());
    // The last edge only closes the final band. Writing k + 1 on the left avoids subtracting from
    // an unsigned size of zero when there are no rectangles.
    for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
        LONG y = ys[k];
        while (nextA < sortedA.size() && sortedA[nextA].Top <= y) activeA.push_back(sortedA[nextA++]);
        while (nextB < sortedB.size() && sortedB[nextB].Top <= y) activeB.push_back(sortedB[nextB++]);
        // Rectangles starting at y have just been added and those ending by y are dropped here, so
        // the lists hold what covers the band from y to the next edge.
        TSpans sa = ActiveSpans(activeA, y), sb = ActiveSpans(activeB, y);
        rows.push_back({{y, ys[k + 1]}, CombineSpans(sa, sb, mode)});
    }
    return BandsFromRows(rows);
}

// Guards the scan conversion of shapes against absurd sizes that would exhaust memory;
// nothing on a screen comes near it.
constexpr long long MaxShapeRows = 1 << 16;

bool Sane(const TRect& r) {
    // The difference is taken in long long because opposite extreme coordinates would overflow a
    // 32-bit LONG. The limits are 65536 rows and 262144 columns.
    return std::llabs(static_cast<long long>(r.Bottom) - r.Top) <= MaxShapeRows &&
           std::llabs(static_cast<long long>(r.Right) - r.Left) <= MaxShapeRows * 4;
}

}  // namespace

TRegionRects::TRegionRects(const TRect& r) {
    if (!IsRectEmpty(&r)) rects_.push_back(r);
}

TRegionRects TRegionRects::FromRects(const std::vector<TRect>& rects) {
    TRegionRects result;
    std::vector<TRect> input;
    for (auto& r : rects)
        if (!IsRectEmpty(&r)) input.push_back(r);
    // A union with nothing leaves the area alone but turns overlapping, unordered rectangles into
    // band form.
    result.rects_ = CombineRects(input, {}, RGN_OR);
    return result;
}

TRegionRects TRegionRects::Ellipse(const TRect& bounds) {
    // Tested before the width and height are computed, since RoundRect receives them as plain
    // differences. Reversed bounds may make them negative; RoundRect swaps the edges and takes
    // absolute values.
    if (!Sane(bounds)) return TRegionRects();
    return RoundRect(bounds, bounds.Width(), bounds.Height());
}

TRegionRects TRegionRects::RoundRect(const TRect& bounds, LONG ellipseWidth, LONG ellipseHeight) {
    TRect b = bounds;
    if (b.Left > b.Right) std::swap(b.Left, b.Right);
    if (b.Top > b.Bottom) std::swap(b.Top, b.Bottom);
    if (!Sane(b) || IsRectEmpty(&b)) return TRegionRects();
    // A corner ellipse is at most as large as the rectangle, so each radius is at most half a
    // side; at that limit the shape is a full ellipse.
    double rx = std::min<double>(std::abs(ellipseWidth), b.Width()) / 2.0;
    double ry = std::min<double>(std::abs(ellipseHeight), b.Height()) / 2.0;
    std::vector<std::pair<std::pair<LONG, LONG>, TSpans>> rows;
    for (LONG y = b.Top; y < b.Bottom; ++y) {
        double cy = y + 0.5;
        double inset = 0;
        // Rows inside a corner's height are narrowed by the corner ellipse.
        double fromTop = cy - b.Top, fromBottom = b.Bottom - cy;
        double d = std::min(fromTop, fromBottom);
        // Only rows within a corner radius of the top or bottom are narrowed. A zero height skips
        // the division and leaves a plain rectangle.
        if (ry > 0 && d < ry) {
            double t = (ry - d) / ry;
            // In a 10 by 10 circle the top row has its centre 0.5 below the edge: t is 0.9 and the
            // inset about 2.82, rounded to 3, so with left at 0 the row covers [3, 7).
            inset = rx * (1.0 - std::sqrt(std::max(0.0, 1.0 - t * t)));
        }
        LONG left = b.Left + static_cast<LONG>(std::lround(inset));
        LONG right = b.Right - static_cast<LONG>(std::lround(inset));
        rows.push_back({{y, y + 1}, left < right ? TSpans{{left, right}} : TSpans{}});
    }
    TRegionRects result;
    // Rows with equal spans merge here, so the straight middle part of a rounded rectangle becomes
    // one rectangle.
    result.rects_ = BandsFromRows(rows);
    return result;
}

TRegionRects TRegionRects::Polygons(const std::vector<std::vector<TPoint>>& polygons, int fillMode) {
    TRect box{};
    bool first = true;
    for (auto& poly : polygons)
        for (auto& p : poly) {
            // The first point seeds the box; starting from the zero rectangle would pull (0, 0)
            // into it.
            if (first) box = {p.X, p.Y, p.X, p.Y}, first = false;
            box = {std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X), std::max(box.Bottom, p.Y)};
        }
    // No points at all give an empty region, as does a box too large to scan.
    if (first || !Sane(box)) return TRegionRects();
    std::vector<std::pair<std::pair<LONG, LONG>, TSpans>> rows;
    for (LONG y = box.Top; y < box.Bottom; ++y) {
        // Vertices have whole coordinates, so a row centre at y + 0.5 cannot meet one and each
        // edge is clearly crossed or not.
        double cy = y + 0.5;
        std::vector<std::pair<double, int>> crossings;  // x and winding direction
        for (auto& poly : polygons) {
            // The index wraps, so the last point joins the first without being repeated. Polygons
            // of fewer than three points enclose nothing and are skipped.
            for (std::size_t i = 0; i < poly.size() && poly.size() > 2; ++i) {
                TPoint p = poly[i], q = poly[(i + 1) % poly.size()];
                // Skips edges that lie wholly on one side of the row centre, horizontal ones
                // included, so the division below is not by zero.
                if ((p.Y <= cy) == (q.Y <= cy)) continue;
                double x = p.X + (cy - p.Y) * double(q.X - p.X) / double(q.Y - p.Y);
                crossings.push_back({x, q.Y > p.Y ? 1 : -1});
            }
        }
        std::sort(crossings.begin(), crossings.end());
        TSpans spans;
        int winding = 0;
        // Looks at the gaps between neighbouring crossings of all polygons together. In alternate
        // mode every second gap is inside, so a polygon within another cuts a hole; in winding
        // mode it does so only when the directions cancel out.
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].second;
            bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!inside) continue;
            // A pixel is inside when its centre is.
            LONG left = static_cast<LONG>(std::ceil(crossings[i].first - 0.5));
            // Right is exclusive and rounded like left: a crossing at 7.5 gives 7 and leaves out
            // pixel 7, while a left crossing at 7.5 includes it. Shapes that share an edge neither
            // overlap nor leave a gap.
            LONG right = static_cast<LONG>(std::ceil(crossings[i + 1].first - 0.5));
            spans.push_back({left, right});
        }
        // Neighbouring winding gaps may touch and thin ones may be empty; both are tidied here
        // before the bands are built.
        rows.push_back({{y, y + 1}, NormaliseSpans(spans)});
    }
    TRegionRects result;
    result.rects_ = BandsFromRows(rows);
    return result;
}

TRect TRegionRects::Box() const {
    // An empty region answers the zero rectangle.
    if (rects_.empty()) return {};
    TRect box = rects_.front();
    for (auto& r : rects_) UnionRect(&box, &box, &r);
    return box;
}

int TRegionRects::Complexity() const {
    if (rects_.empty()) return NULLREGION;
    // Counting is enough because of the band form: a rectangular area is held as exactly one
    // rectangle.
    return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool TRegionRects::Contains(TPoint p) const {
    for (auto& r : rects_)
        if (PtInRect(&r, p)) return true;
    return false;
}

bool TRegionRects::Intersects(const TRect& r) const {
    TRect overlap;
    for (auto& own : rects_)
        if (IntersectRect(&overlap, &own, &r)) return true;
    return false;
}

void TRegionRects::Offset(LONG dx, LONG dy) {
    // Moving every rectangle by the same amount keeps their order and bands, so nothing has to be
    // rebuilt.
    for (auto& r : rects_) OffsetRect(&r, dx, dy);
}

TRegionRects TRegionRects::Combined(const TRegionRects& other, int mode) const {
    // A copy takes this region and ignores the other one.
    if (mode == RGN_COPY) return *this;
    TRegionRects result;
    result.rects_ = CombineRects(rects_, other.rects_, mode);
    return result;
}

namespace {

HRGN NewRegion(TRegionRects rects) {
    return GdiHandleAs<HRGN>(GdiAddObject(std::make_shared<TGdiRegion>(std::move(rects))));
}

// The shared pointer keeps the region object alive while a caller works on it. Callers must test
// it for null.
std::shared_ptr<TGdiRegion> FindRegion(HRGN rgn) { return GdiFind<TGdiRegion>(rgn); }

}  // namespace

HRGN CreateRectRgn(LONG left, LONG top, LONG right, LONG bottom) {
    // Reversed coordinates describe the same rectangle.
    return NewRegion(TRegionRects(Rect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                                       std::max(top, bottom))));
}

HRGN CreateRectRgnIndirect(const TRect* r) { return r ? CreateRectRgn(r->Left, r->Top, r->Right, r->Bottom) : nullptr; }

HRGN CreateEllipticRgn(LONG left, LONG top, LONG right, LONG bottom) {
    return NewRegion(TRegionRects::Ellipse(Rect(left, top, right, bottom)));
}

HRGN CreateEllipticRgnIndirect(const TRect* r) {
    return r ? CreateEllipticRgn(r->Left, r->Top, r->Right, r->Bottom) : nullptr;
}

HRGN CreateRoundRectRgn(LONG left, LONG top, LONG right, LONG bottom, LONG ellipseWidth, LONG ellipseHeight) {
    return NewRegion(TRegionRects::RoundRect(Rect(left, top, right, bottom), ellipseWidth, ellipseHeight));
}

HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode) {
    // One polygon is passed as a list of one, with the address of count serving as the array of
    // counts.
    return CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

HRGN CreatePolyPolygonRgn(const TPoint* points, const int* counts, int polygonCount, int fillMode) {
    if (!points || !counts || polygonCount <= 0) return nullptr;
    std::vector<std::vector<TPoint>> polygons;
    for (int i = 0; i < polygonCount; ++i) {
        // The points of all polygons lie back to back: counts of 3 and 4 take points 0 to 2 and 3
        // to 6. A negative count fails the whole call before it can move the pointer backwards.
        if (counts[i] < 0) return nullptr;
        polygons.emplace_back(points, points + counts[i]);
        points += counts[i];
    }
    return NewRegion(TRegionRects::Polygons(polygons, fillMode));
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
    auto target = FindRegion(dst);
    auto a = FindRegion(src1);
    // For RGN_COPY src2 is not looked up, so it may be null; a stands in to pass the check below.
    auto b = mode == RGN_COPY ? a : FindRegion(src2);
    if (!target || !a || !b || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    // The result is built completely before it is assigned, so dst may be the same region as src1
    // or src2. It must already exist.
    target->Rects = a->Rects.Combined(b->Rects, mode);
    return target->Rects.Complexity();
}

int OffsetRgn(HRGN rgn, LONG dx, LONG dy) {
    auto region = FindRegion(rgn);
    if (!region) return ERROR;
    region->Rects.Offset(dx, dy);
    return region->Rects.Complexity();
}

BOOL SetRectRgn(HRGN rgn, LONG left, LONG top, LONG right, LONG bottom) {
    auto region = FindRegion(rgn);
    if (!region) return FALSE;
    // Replaces the contents of the existing object, so the handle stays the same. Reversed
    // coordinates are put in order as in CreateRectRgn.
    region->Rects = TRegionRects(Rect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                                      std::max(top, bottom)));
    return TRUE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    auto ra = FindRegion(a), rb = FindRegion(b);
    // Comparing the lists compares the areas, because equal areas have equal band forms. An
    // unknown handle is not equal to anything, not even itself.
    return ra && rb && ra->Rects == rb->Rects;
}

int GetRgnBox(HRGN rgn, TRect* box) {
    auto region = FindRegion(rgn);
    if (!region || !box) return ERROR;
    *box = region->Rects.Box();
    return region->Rects.Complexity();
}

BOOL PtInRegion(HRGN rgn, LONG x, LONG y) {
    auto region = FindRegion(rgn);
    return region && region->Rects.Contains({x, y});
}

BOOL RectInRegion(HRGN rgn, const TRect* r) {
    auto region = FindRegion(rgn);
    return region && r && region->Rects.Intersects(*r);
}

std::vector<TRect> GetRegionRects(HRGN rgn) {
    auto region = FindRegion(rgn);
    // The caller gets its own list. An unknown handle and an empty region both answer an empty
    // one.
    return region ? region->Rects.Rects() : std::vector<TRect>{};
}
