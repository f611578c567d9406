#pragma once
// The basic types and structures of the windowing and graphics interface, with the
// platform's names and values, so code written against that interface reads unchanged.

#include "platform/rtl/Types.h"

using BOOL = Integer;
using UINT = Cardinal;
using LONG = Integer;
using ULONG = Cardinal;
using DWORD = Cardinal;
using WORD = Word;
using BYTE = Byte;
using INT_PTR = NativeInt;
using UINT_PTR = NativeUInt;
using LONG_PTR = NativeInt;
using WPARAM = NativeUInt;
using LPARAM = NativeInt;
using LRESULT = NativeInt;
using COLORREF = DWORD;
using TColorRef = COLORREF;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct TPoint {
    LONG X = 0;
    LONG Y = 0;
    constexpr bool operator==(const TPoint&) const = default;
};

struct TSize {
    LONG cx = 0;
    LONG cy = 0;
    constexpr bool operator==(const TSize&) const = default;
};

struct TRect {
    LONG Left = 0;
    LONG Top = 0;
    LONG Right = 0;
    LONG Bottom = 0;
    constexpr LONG Width() const { return Right - Left; }
    constexpr LONG Height() const { return Bottom - Top; }
    constexpr TPoint TopLeft() const { return {Left, Top}; }
    constexpr TPoint BottomRight() const { return {Right, Bottom}; }
    constexpr bool operator==(const TRect&) const = default;
};

using POINT = TPoint;
using SIZE = TSize;
using RECT = TRect;

constexpr TRect Rect(LONG left, LONG top, LONG right, LONG bottom) { return {left, top, right, bottom}; }
constexpr TRect Bounds(LONG left, LONG top, LONG width, LONG height) {
    return {left, top, left + width, top + height};
}
constexpr TPoint Point(LONG x, LONG y) { return {x, y}; }

constexpr COLORREF RGB(Byte r, Byte g, Byte b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
constexpr Byte GetRValue(COLORREF c) { return Byte(c & 0xFF); }
constexpr Byte GetGValue(COLORREF c) { return Byte((c >> 8) & 0xFF); }
constexpr Byte GetBValue(COLORREF c) { return Byte((c >> 16) & 0xFF); }

// Rectangle helpers. An empty rectangle has no area (right <= left or bottom <= top).
// a * b / c with a 64-bit product, rounded to the nearest integer (halves away from zero); -1
// when c is 0 or the result does not fit.
int MulDiv(int a, int b, int c);

BOOL SetRect(TRect* r, LONG left, LONG top, LONG right, LONG bottom);
BOOL SetRectEmpty(TRect* r);
BOOL CopyRect(TRect* dst, const TRect* src);
BOOL IsRectEmpty(const TRect* r);
BOOL EqualRect(const TRect* a, const TRect* b);
BOOL PtInRect(const TRect* r, TPoint p);
BOOL OffsetRect(TRect* r, LONG dx, LONG dy);
BOOL InflateRect(TRect* r, LONG dx, LONG dy);
// The intersection; an empty result is set to all zeros and answers FALSE.
BOOL IntersectRect(TRect* dst, const TRect* a, const TRect* b);
// The bounding rectangle of the non-empty inputs; FALSE when both are empty.
BOOL UnionRect(TRect* dst, const TRect* a, const TRect* b);
// a minus b when b covers a whole side of a; otherwise a unchanged.
BOOL SubtractRect(TRect* dst, const TRect* a, const TRect* b);
