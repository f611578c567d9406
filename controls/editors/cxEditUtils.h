#pragma once
// Stateless drawing and measuring routines the editors share: arrows, border edges, pixel
// lines, button glyphs, content offsets, fills and text-flag conversion.

#include "controls/core/cxGraphics.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ImgList.h"

#include <vector>

enum TcxEditButtonKind { bkEllipsis, bkDown, bkGlyph, bkText };
enum TcxEditButtonStyle { btsDefault, bts3D, btsFlat, btsSimple, btsHotFlat, btsUltraFlat, btsOffice11 };

// The library's text-output flags that have a DrawText counterpart (named apart from the text
// engine's own flags, which have other values).
constexpr Cardinal cxtfAlignVCenter = 1;
constexpr Cardinal cxtfAlignRight = 2;
constexpr Cardinal cxtfSingleLine = 16;
constexpr Cardinal cxtfWordBreak = 32;
constexpr Cardinal cxtfDontClip = 256;
constexpr Cardinal cxtfExpandTabs = 512;

// The arrow's size in an area: odd width, about half as high, for up and down; swapped for
// left and right.
TSize CalculateArrowSize(const TSize& AAreaSize, TcxArrowDirection ADirection);
// One or two triangles of ASize rows (or columns) each, centred in AArea, moved by (1, 1) when
// shifted.
void DrawArrowTriangles(TcxCanvas* ACanvas, Integer ASize, const TRect& AArea, TColor AColor, bool AShifted,
                        bool ADouble, TcxArrowDirection ADirection);
// One-pixel lines along the chosen sides of R, which shrinks by a pixel on each side drawn.
void DrawBorderEdges(TcxCanvas* ACanvas, TRect& R, TcxBorders ABorders, TColor AColor);
// Two or more points joined by horizontal or vertical segments, both end points drawn; the
// fill form covers exactly the pixels the pen form does.
void DrawPixelLine(TcxCanvas* ACanvas, const std::vector<TPoint>& Points, bool AUseFill, TColor AColor);
// AGlyph at (X, Y) with its transparent colour showing the background (clNone: untouched), or
// embossed as disabled; through ABuffer when one is given.
void DrawEditGlyph(TCanvas* ACanvas, Integer X, Integer Y, TBitmap* ABuffer, TColor ABackgroundColor, bool AEnabled,
                   TBitmap* AGlyph);
void DrawEditGlyph(TcxCanvas* ACanvas, Integer X, Integer Y, TBitmap* ABuffer, TColor ABackgroundColor, bool AEnabled,
                   TBitmap* AGlyph);
bool IsBitmapUsable(TBitmap* ABitmap);
bool IsImageListUsable(TCustomImageList* AImageList);
Integer CalculateButtonsContentOffset(TcxCanvas* ACanvas, TcxEditButtonStyle AButtonStyle, bool ANative);
void FillRectWithColor(TcxCanvas* ACanvas, const TRect& R, TColor AColor);
void FillRectAroundRectWithBrush(TcxCanvas* ACanvas, const TRect& R, const TRect& AInner, HBRUSH ABrush);
bool IsAsciiDigit(Char C);
Cardinal TextFlagsToPlatformFlags(Cardinal AFlags);
Cardinal PlatformFlagsToTextFlags(Cardinal AFlags);
TColor GetHighlightBorderColor(bool AIsOffice11);
TColor GetEditButtonHotColor(bool APressed, bool AIsOffice11);
