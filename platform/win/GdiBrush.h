#pragma once
// Pens and brushes beyond the plain ones: geometric pens with their caps and joins, styled and
// user-styled pens, hatch and pattern brushes, and the brush origin that aligns patterns.
// Hatch backgrounds follow the DC's background colour and mode (SetBkColor, SetBkMode).

#include "platform/win/Gdi.h"

// Makes a pen from its style bits (style, end cap, join, cosmetic or geometric) and a brush
// description; cosmetic pens must be one pixel wide and solid-coloured. A user style gives the
// on/off lengths of PS_USERSTYLE (pixels for cosmetic pens, logical units for geometric ones).
HPEN ExtCreatePen(DWORD penStyle, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* style);
HPEN CreatePenIndirect(const LOGPEN* pen);

HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// A brush that tiles a copy of the bitmap's pixels, aligned with the DC's brush origin.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// The brush origin, in device pixels: where the top-left pixel of hatch and pattern tiles lands.
BOOL SetBrushOrgEx(HDC dc, int x, int y, TPoint* previous);
BOOL GetBrushOrgEx(HDC dc, TPoint* origin);

// The miter limit of geometric pens with PS_JOIN_MITER: longer mitres are bevelled.
BOOL SetMiterLimit(HDC dc, float limit, float* previous);
BOOL GetMiterLimit(HDC dc, float* limit);
