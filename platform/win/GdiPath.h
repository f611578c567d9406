#pragma once
// Paths: between BeginPath and EndPath the line and shape calls (MoveToEx, LineTo, Polyline,
// PolyPolyline, Polygon, PolyPolygon, Rectangle, RoundRect, Ellipse, Arc, ArcTo, Pie, Chord,
// PolyBezier) and text output (TextOut, ExtTextOut, DrawText: the outlines of the glyphs)
// record figures instead of drawing; the closed path is then filled, stroked,
// widened or turned into a region. Paths live in device coordinates, as regions do.

#include "platform/win/Gdi.h"

BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
// Closes the figure being recorded with a line back to its first point.
BOOL CloseFigure(HDC dc);
// Fill and stroke consume the path. Open figures are closed for filling.
BOOL FillPath(HDC dc);
BOOL StrokePath(HDC dc);
BOOL StrokeAndFillPath(HDC dc);
// Replaces the path by the area the selected pen would cover when stroking it.
BOOL WidenPath(HDC dc);
// The region the path encloses under the DC's fill mode; the path is consumed.
HRGN PathToRegion(HDC dc);
// Combines the path's region with the clip (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY).
BOOL SelectClipPath(HDC dc, int mode);
