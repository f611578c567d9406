#pragma once
// Helpers of the data grid unit: fonts, colours, canvases, messages, storage sections, the
// shared bitmap and the text writers of the grid's cells, footers and exports.

#include "grid/GridsEh.h"
#include "platform/db/DB.h"
#include "platform/rtl/Types.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ImgList.h"

#include <vector>

class TCustomDBEditEh;
class TCustomDBGridEh;
class TDBGridEhCenter;
class TDBGridEhStyle;

struct TFontDataEh {
    Integer Height = 0;
    TFontPitch Pitch = fpDefault;
    TFontStyles Style;
    TFontCharset Charset = 0;
    String Name;
    TColor Color = clWindowText;
};
void SaveFontData(TFont* Font, TFontDataEh& Data);
// Sets only the attributes that differ, so that an unchanged font fires no change.
void RestoreFontData(const TFontDataEh& Data, TFont* Font);
// An anisotropic mapping that draws right to left when Mirrored.
void MirrorCanvas(TCanvas* Canvas, bool Mirrored, Integer Width, Integer Height);
// The field's value as an Integer when its type holds whole numbers within range;
// Default otherwise (a Null small, integer or float value reads as 0).
Integer FieldAsIntegerDef(TField* Field, Integer Default);
bool AllFieldsCanModify(const std::vector<TField*>& Fields);
inline TCellRectEh MakeGridRect(Integer Left, Integer Top, Integer Right, Integer Bottom) {
    return TCellRectEh{Left, Top, Right, Bottom};
}
[[noreturn]] void RaiseGridOperationError(const String& Message);
// Each channel c of the colour becomes min(255, c + c / Factor rounded half to even).
TColor BrightenColor(TColor AColor, Integer Factor);
// The filter row's cells and editor stand out from the titles by this much.
inline constexpr Integer kFilterRowBrightenFactorEh = 8;
// Takes one pending Msg of Window out of the queue; a WM_QUIT taken is posted again.
void DiscardPendingMessage(HWND Window, UINT Msg);
// The storage section of a component: owners' names up to the form, behind the
// form's class name ("TMainFormPane1.Grid1").
String GridDefaultSection(TComponent* Component);
inline Integer MaxIntEh(Integer A, Integer B) { return A > B ? A : B; }
inline Integer MinIntEh(Integer A, Integer B) { return A < B ? A : B; }
inline Integer IifIntEh(bool Condition, Integer A, Integer B) { return Condition ? A : B; }
TShiftState CurrentShiftState();
// The hour-glass for the outermost pair; the cursor from before it comes back at its end.
void BeginWaitCursor();
void EndWaitCursor();
void InvalidateGridRow(TCustomGridEh* Grid, Integer Row);
// Turns the rectangle a quarter about its top-left corner.
void SwapRectExtent(TRect& Rect);
// Two fonts that would make the same handle and draw in the same colour.
bool FontsLookAlikeEh(const TFont& A, const TFont& B);
// The canvas's context with the canvas's own font and text colour selected. The raw
// text calls draw and measure with whatever font the context holds, and a font assigned
// to the canvas since its last text call is not in it yet (the stock font is).
HDC CanvasTextDC(TCanvas* Canvas);
// Measures Text as drawn into Rect less the reserves: true when it does not fit.
bool TextExceedsRect(UINT DrawFlags, TCanvas* Canvas, Integer Reserve, Integer& Height, Integer& Width,
                     bool WordWrap, const TRect& Rect, const String& Text, Integer VReserve);
Integer TextWidthNoPrefix(TCanvas* Canvas, const String& Text);
TDBGridEhStyle* DBGridEhStyleInstance();
TDBGridEhCenter* DBGridEhCenterInstance();
// One bitmap for all grids, made by the first acquire and freed by the last release.
TBitmap* AcquireSharedGridBitmap();
void ReleaseSharedGridBitmap();
TBitmap* SharedGridBitmap();
// One user of the shared bitmap for as long as the holder lives.
class TSharedGridBitmapUserEh {
public:
    TSharedGridBitmapUserEh() { AcquireSharedGridBitmap(); }
    ~TSharedGridBitmapUserEh() { ReleaseSharedGridBitmap(); }
    TSharedGridBitmapUserEh(const TSharedGridBitmapUserEh&) = delete;
    TSharedGridBitmapUserEh& operator=(const TSharedGridBitmapUserEh&) = delete;
};
// Value first, then the text shown, and nothing posted.
void SetEditValueAndText(TCustomDBEditEh* Edit, const Variant& Value, const String& Text);

// ---- Text writers of the grid's cells, footers and exports

// Single-line text at DX/DY inside the rectangle (right-aligned text keeps 3 pixels
// from the edge), vertically by Layout; MultiLine wraps words. Opaque with FillRect,
// else transparent; the canvas's brush comes back afterwards.
void WriteTextEh(TCanvas* ACanvas, const TRect& ARect, bool FillRect, Integer DX, Integer DY, const String& Text,
                 TAlignment Alignment, TTextLayout Layout, bool MultiLine, bool EndEllipsis, Integer LeftMarg,
                 Integer RightMarg, bool RightToLeftReading);
// Formatted text in the rectangle shrunk by DX and DY.
void DrawTextInRect(TCanvas* ACanvas, const TRect& ARect, Integer DX, Integer DY, const String& Text,
                    TAlignment Alignment, TTextLayout Layout, bool MultiLine, bool EndEllipsis, Integer LeftMarg,
                    Integer RightMarg, bool RightToLeftReading);
// Opaque single-line text at the top, clipped to the rectangle.
void WriteTextSimple(TCanvas* ACanvas, const TRect& ARect, Integer DX, Integer DY, const String& Text,
                     TAlignment Alignment);
// Text running upwards; answers its length along the writing direction. CalcOnly
// measures without drawing.
Integer WriteTextVerticalEh(TCanvas* ACanvas, const TRect& ARect, bool FillRect, Integer DX, Integer DY,
                            const String& Text, TAlignment Alignment, TTextLayout Layout, bool EndEllipsis,
                            bool CalcOnly);
// The text cut to fit Width with "..." appended; a text that fits is unchanged, and a
// width narrower than "..." itself gives "..." rather than never ending.
String ShortenTextToWidth(const String& Text, TCanvas* ACanvas, Integer Width);
// A font like Font turned by 90 degrees; the caller deletes it.
HFONT CreateVerticalFont(TFont* Font);
// An image-list entry (or the bitmap without a list) at the alignment plus XOffset,
// centred vertically, clipped to the rectangle when it does not fit.
void DrawClippedImage(TCustomImageList* ImageList, TBitmap* Bitmap, TCanvas* ACanvas, const TRect& ARect,
                      Integer ImageIndex, Integer XOffset, TAlignment Alignment);
