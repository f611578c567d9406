// Flood fill over the clip of a DC, as a scanline search with an explicit stack: the depth of
// recursion would otherwise grow with the size of the area.

#include "platform/win/GdiFill.h"

#include "platform/win/GdiInternal.h"

#include <cstdint>
#include <vector>

using namespace GdiInternal;

namespace {

// The pixels of the clip box with what is known of each: outside the clip (or already taken)
// or still to be looked at.
class TFillGrid {
public:
    explicit TFillGrid(const TTarget& t) {
        if (t.clipRects.empty()) return;
        box_ = t.clipRects.front();
        for (auto& r : t.clipRects) UnionRect(&box_, &box_, &r);
        cells_.assign(static_cast<std::size_t>(box_.Width()) * static_cast<std::size_t>(box_.Height()), Blocked);
        for (auto& r : t.clipRects)
            for (LONG y = r.Top; y < r.Bottom; ++y)
                for (LONG x = r.Left; x < r.Right; ++x) cells_[Index(x, y)] = Open;
    }

    const TRect& Box() const { return box_; }
    bool IsOpen(LONG x, LONG y) const {
        return x >= box_.Left && x < box_.Right && y >= box_.Top && y < box_.Bottom && cells_[Index(x, y)] == Open;
    }
    void Take(LONG x, LONG y) { cells_[Index(x, y)] = Blocked; }

private:
    enum : std::uint8_t { Open = 0, Blocked = 1 };
    std::size_t Index(LONG x, LONG y) const {
        return static_cast<std::size_t>(y - box_.Top) * static_cast<std::size_t>(box_.Width()) +
               static_cast<std::size_t>(x - box_.Left);
    }
    TRect box_{};
    std::vector<std::uint8_t> cells_;
};

struct TSeed {
    LONG x, y;
};

}  // namespace

BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type) {
    if (type != FLOODFILLBORDER && type != FLOODFILLSURFACE) return FALSE;
    TTarget t = Resolve(dc);
    if (!t) return FALSE;
    TPoint start = t.Device(TPoint{x, y});
    if (!t.Visible(start.X, start.Y)) return FALSE;

    const DWORD key = ToPixel(color) & 0x00FFFFFF;
    const bool surface = type == FLOODFILLSURFACE;
    TGdiBitmap& pixels = *t.surface;
    // Surfaces keep an alpha byte that drawing does not look at; only the colour counts.
    auto belongs = [&](LONG px, LONG py) { return ((pixels.Pixel(px, py) & 0x00FFFFFF) == key) == surface; };
    if (!belongs(start.X, start.Y)) return FALSE;

    TFillGrid grid(t);
    std::vector<TRect> spans;
    std::vector<TSeed> stack{{start.X, start.Y}};
    auto inside = [&](LONG px, LONG py) { return grid.IsOpen(px, py) && belongs(px, py); };
    // Pushes one seed for every run of fillable pixels of row py between left and right.
    auto seedRow = [&](LONG left, LONG right, LONG py) {
        bool inRun = false;
        for (LONG px = left; px < right; ++px) {
            bool in = inside(px, py);
            if (in && !inRun) stack.push_back({px, py});
            inRun = in;
        }
    };
    while (!stack.empty()) {
        TSeed s = stack.back();
        stack.pop_back();
        if (!inside(s.x, s.y)) continue;
        LONG left = s.x, right = s.x + 1;
        while (inside(left - 1, s.y)) --left;
        while (inside(right, s.y)) ++right;
        for (LONG px = left; px < right; ++px) grid.Take(px, s.y);
        spans.push_back(Rect(left, s.y, right, s.y + 1));
        seedRow(left, right, s.y - 1);
        seedRow(left, right, s.y + 1);
    }

    // Painted only now: the brush may carry the colour the search looks for.
    TBrushPixels brush = BrushPixels(t, SelectedBrush(t));
    for (auto& span : spans) PaintArea(t, span, brush, R2_COPYPEN);
    return TRUE;
}

BOOL FloodFill(HDC dc, int x, int y, COLORREF color) { return ExtFloodFill(dc, x, y, color, FLOODFILLBORDER); }
