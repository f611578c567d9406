#pragma once
// Flood fill: paints with the selected brush the area of connected pixels around a point,
// bounded by a colour (FLOODFILLBORDER) or made of one colour (FLOODFILLSURFACE).

#include "platform/win/Gdi.h"

constexpr UINT FLOODFILLBORDER = 0;
constexpr UINT FLOODFILLSURFACE = 1;

// The area is the pixels reachable from (x, y) through their four neighbours, inside the clip,
// that are not of `color` (border) or are of it (surface). It is found first and painted after,
// so a brush of the searched colour does not feed the search. The brush pattern stays aligned
// to the brush origin. FALSE for a bad DC or type, a point outside the clip, or a start pixel
// that does not belong to the area.
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type);
// ExtFloodFill with FLOODFILLBORDER.
BOOL FloodFill(HDC dc, int x, int y, COLORREF color);
