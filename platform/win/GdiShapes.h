#pragma once
// Filled and outlined shapes: polygons, rounded rectangles, ellipses, arcs, pies and chords, and
// the painting of regions. Shapes are filled with the selected brush and outlined with the
// selected pen under the DC's raster operation; their right and bottom edges are outside them.

#include "platform/win/Gdi.h"

constexpr int AD_COUNTERCLOCKWISE = 1;
constexpr int AD_CLOCKWISE = 2;

// ALTERNATE or WINDING; answers the previous mode, 0 on failure.
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
// The direction arcs, pies and chords run from their start radial to their end radial.
int SetArcDirection(HDC dc, int direction);
int GetArcDirection(HDC dc);

BOOL Polygon(HDC dc, const TPoint* points, int count);
// counts[i] points make polygon i; every polygon needs at least two points.
BOOL PolyPolygon(HDC dc, const TPoint* points, const int* counts, int polygonCount);
BOOL PolyPolyline(HDC dc, const TPoint* points, const DWORD* counts, DWORD polylineCount);
// Lines from the current position through the points; the last becomes the current position.
BOOL PolylineTo(HDC dc, const TPoint* points, DWORD count);
// Cubic curves: a start point and three points (two controls and an end) per curve.
BOOL PolyBezier(HDC dc, const TPoint* points, DWORD count);
BOOL PolyBezierTo(HDC dc, const TPoint* points, DWORD count);

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// The ellipse in the box is cut by the radials from its centre through the start and end points.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// As Arc, with a line from the current position to the arc's start; the arc's end becomes the
// current position.
BOOL ArcTo(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);

// Regions given to these are in logical coordinates.
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
// Paints a border width pixels wide and height pixels high just inside the region's edge.
BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN rgn);
// Fills with the selected brush under the DC's raster operation.
BOOL PaintRgn(HDC dc, HRGN rgn);
