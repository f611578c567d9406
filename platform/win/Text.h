#pragma once
// Text output and measurement on device contexts: colours, background mode, alignment,
// TextOut/ExtTextOut, tabbed text, extents and justification. Text is UTF-16, counted in
// UTF-16 units; coordinates and extents are logical.

#include "platform/win/Font.h"

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Text alignment.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT TA_RTLREADING = 256;
constexpr UINT TA_MASK = TA_BASELINE | TA_CENTER | TA_UPDATECP | TA_RTLREADING;

// ExtTextOut options; ETO_RTLREADING (or the DC's TA_RTLREADING) lays the text out as a paragraph
// read right to left, in the visual order of the bidirectional algorithm.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT ETO_RTLREADING = 0x0080;

constexpr UINT GDI_ERROR = 0xFFFFFFFF;

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
// OPAQUE or TRANSPARENT; answers the previous mode, 0 for a bad DC or mode.
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
// Answers the previous alignment, GDI_ERROR for a bad DC.
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);

// Draws at (x, y) as the DC's alignment says: in OPAQUE mode on the background colour, with
// TA_UPDATECP from and to the current position.
BOOL TextOut(HDC dc, int x, int y, const Char* text, int count);
// As TextOut; ETO_OPAQUE fills `rect` with the background colour, ETO_CLIPPED clips to it, and
// `dx` (count entries) gives each unit's advance instead of the font's.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* rect, const Char* text, UINT count, const int* dx);
// Expands tabs to the stops (relative to tabOrigin): none gives a stop every eight average
// character widths, one a stop every that many units. Answers height << 16 | width.
LONG TabbedTextOut(HDC dc, int x, int y, const Char* text, int count, int tabPositions, const int* tabStops,
                   int tabOrigin);
DWORD GetTabbedTextExtent(HDC dc, const Char* text, int count, int tabPositions, const int* tabStops);

BOOL GetTextExtentPoint32(HDC dc, const Char* text, int count, TSize* size);
// The metrics of a font and the extent of a text in it, measured on a memory device context:
// a control that only measures needs no DC over its window, which copies the window's whole
// surface in and out.
TEXTMETRIC MeasureFontMetrics(HGDIOBJ font);
TSize MeasureTextExtent(HGDIOBJ font, const Char* text, int count);
// With `fit`, how many units fit in maxExtent; with `partial`, the extent after each of the
// count units.
BOOL GetTextExtentExPoint(HDC dc, const Char* text, int count, int maxExtent, int* fit, int* partial, TSize* size);
// Spreads `extra` logical units over the next lines' `breakCount` break characters (spaces);
// (0, 0) switches it off.
BOOL SetTextJustification(HDC dc, int extra, int breakCount);
