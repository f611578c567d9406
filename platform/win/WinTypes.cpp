/*
 * Does the integer and rectangle arithmetic of the windowing interface. Rectangles include their
 * left and top edges but not right and bottom. A null pointer gives FALSE, except in IsRectEmpty,
 * which counts it as empty. IntersectRect, UnionRect and SubtractRect write their result last, so
 * dst may be one of the inputs.
 */
#include "platform/win/WinTypes.h"

#include <algorithm>
#include <cstdint>
#include <limits>

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const std::int64_t product = std::int64_t(a) * b;
    const std::int64_t divisor = c;
    const bool negative = (product < 0) != (divisor < 0);
    // Works on magnitudes so that rounding is the same for both signs: 5 * 3 / 2 gives (15 + 1) /
    // 2 = 8, and -5 * 3 / 2 gives -8.
    const std::uint64_t p = product < 0 ? std::uint64_t(-product) : std::uint64_t(product);
    const std::uint64_t d = divisor < 0 ? std::uint64_t(-divisor) : std::uint64_t(divisor);
    const std::uint64_t q = (p + d / 2) / d;
    // A negative result may reach one further, to -2147483648. As -1 can also be a true quotient,
    // it does not prove a failure.
    if (q > std::uint64_t(std::numeric_limits<int>::max()) + (negative ? 1 : 0)) return -1;
    return negative ? int(-std::int64_t(q)) : int(q);
}

BOOL SetRect(TRect* r, LONG left, LONG top, LONG right, LONG bottom) {
    if (!r) return FALSE;
    *r = {left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(TRect* r) { return SetRect(r, 0, 0, 0, 0); }

BOOL CopyRect(TRect* dst, const TRect* src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}

BOOL IsRectEmpty(const TRect* r) { return !r || r->Right <= r->Left || r->Bottom <= r->Top; }

BOOL EqualRect(const TRect* a, const TRect* b) { return a && b && *a == *b; }

BOOL PtInRect(const TRect* r, TPoint p) {
    return r && p.X >= r->Left && p.X < r->Right && p.Y >= r->Top && p.Y < r->Bottom;
}

BOOL OffsetRect(TRect* r, LONG dx, LONG dy) {
    if (!r) return FALSE;
    r->Left += dx;
    r->Right += dx;
    r->Top += dy;
    r->Bottom += dy;
    return TRUE;
}

// Negative amounts shrink the rectangle; shrinking it past its middle turns the edges round, which
// IsRectEmpty reports as empty.
BOOL InflateRect(TRect* r, LONG dx, LONG dy) {
    if (!r) return FALSE;
    r->Left -= dx;
    r->Right += dx;
    r->Top -= dy;
    r->Bottom += dy;
    return TRUE;
}

BOOL IntersectRect(TRect* dst, const TRect* a, const TRect* b) {
    if (!dst || !a || !b) return FALSE;
    TRect r{std::max(a->Left, b->Left), std::max(a->Top, b->Top), std::min(a->Right, b->Right),
            std::min(a->Bottom, b->Bottom)};
    if (IsRectEmpty(&r)) {
        *dst = {};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(TRect* dst, const TRect* a, const TRect* b) {
    if (!dst || !a || !b) return FALSE;
    bool emptyA = IsRectEmpty(a), emptyB = IsRectEmpty(b);
    if (emptyA && emptyB) {
        *dst = {};
        return FALSE;
    }
    // An empty input is left out, so that its position does not stretch the result.
    if (emptyA) *dst = *b;
    else if (emptyB) *dst = *a;
    else
        *dst = {std::min(a->Left, b->Left), std::min(a->Top, b->Top), std::max(a->Right, b->Right),
                std::max(a->Bottom, b->Bottom)};
    return TRUE;
}

BOOL SubtractRect(TRect* dst, const TRect* a, const TRect* b) {
    if (!dst || !a || !b) return FALSE;
    TRect r = *a;
    TRect overlap;
    if (IntersectRect(&overlap, a, b)) {
        // Only a strip along one edge can be cut off and leave a rectangle. Taking columns 0 to 4
        // at full height from a square of 10 moves Left to 4; a strip through the middle would
        // leave two pieces, so a stays whole.
        bool fullWidth = overlap.Left == a->Left && overlap.Right == a->Right;
        bool fullHeight = overlap.Top == a->Top && overlap.Bottom == a->Bottom;
        if (fullWidth && fullHeight) r = {};
        else if (fullWidth && overlap.Top == a->Top) r.Top = overlap.Bottom;
        else if (fullWidth && overlap.Bottom == a->Bottom) r.Bottom = overlap.Top;
        else if (fullHeight && overlap.Left == a->Left) r.Left = overlap.Right;
        else if (fullHeight && overlap.Right == a->Right) r.Right = overlap.Left;
    }
    *dst = r;
    return !IsRectEmpty(&r);
}
