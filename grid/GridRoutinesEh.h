#pragma once
// Small drawing and input routines that the grid, its editors and its check boxes share:
// check-box placement, tree-outline glyphs, gradients and colour blending, the double-click
// test for editors opened by a click, and peeking at a pending click in the message queue.

#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"

// The system check-box glyph's size, measured once by InitCheckBoxSize (run at start-up).
extern Integer CheckBoxWidth;
extern Integer CheckBoxHeight;
void InitCheckBoxSize();

// Vertical alignment (TTextLayout): top 0, centre 1, bottom 2.
// The glyph-sized rectangle (cut to the cell) at the place the alignments choose.
void PlaceCheckBoxRect(const TRect& CellRect, TAlignment HorzAlign, TTextLayout VertAlign, TRect& Result);

// One-pixel dots every twice the pen width; Parity keeps all dots of a tree on one
// checkerboard colour.
void DrawDottedLine(TCanvas* Canvas, TPoint Start, Integer Length, bool Horizontal, bool Parity);

// Tree outline kinds: 0-2 expanded box (lines above and below / above / below), 3-5 the
// collapsed box likewise, 6 tee, 7 corner, 8 upper corner, 9 vertical line.
void DrawTreeLineAndButton(TCanvas* Canvas, const TRect& CellRect, Integer Kind, bool VertLineParity, double HorzScale,
                           double VertScale, bool Shift);

void FillGradientVertical(TCanvas* Canvas, const TRect& R, TColor TopColor, TColor BottomColor);
// Points in pairs, each pair one segment (offset by Origin), coloured from first to last.
void DrawGradientPolyline(TCanvas* Canvas, TPoint Origin, const std::vector<TPoint>& Points, TColor FirstColor,
                          TColor LastColor);
TColor BlendColors(TColor Color1, TColor Color2, Integer Percent);

bool IsDoubleClickPair(TPoint FirstPos, TPoint SecondPos, Cardinal IntervalMs);

// A left press or double click waiting in the queue over the control is taken out.
bool PeekMouseClickInClient(TControl* Control);
bool PeekMouseClickOnControl(TControl* Control);

// Whether the platform's visual styles are in use.
bool ThemesEnabledEh();
