#pragma once
// Device contexts drawing into 32-bit pixel surfaces: bitmaps and DIB sections, memory DCs,
// pens, brushes, raster operations, pixels, lines, rectangles and clipping.

#include "platform/win/GdiObjects.h"
#include "platform/rtl/LargeMemory.h"
#include "platform/win/Region.h"

#include <vector>

struct HDC__ {};
using HDC = HDC__*;

// Raster operations of BitBlt, PatBlt and StretchBlt (ternary: pattern, source, destination).
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Binary raster operations for pens and brushes.
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr int PS_USERSTYLE = 7;
constexpr int PS_ALTERNATE = 8;
constexpr DWORD PS_STYLE_MASK = 0x0000000F;
constexpr DWORD PS_ENDCAP_ROUND = 0x00000000;
constexpr DWORD PS_ENDCAP_SQUARE = 0x00000100;
constexpr DWORD PS_ENDCAP_FLAT = 0x00000200;
constexpr DWORD PS_ENDCAP_MASK = 0x00000F00;
constexpr DWORD PS_JOIN_ROUND = 0x00000000;
constexpr DWORD PS_JOIN_BEVEL = 0x00001000;
constexpr DWORD PS_JOIN_MITER = 0x00002000;
constexpr DWORD PS_JOIN_MASK = 0x0000F000;
constexpr DWORD PS_COSMETIC = 0x00000000;
constexpr DWORD PS_GEOMETRIC = 0x00010000;
constexpr DWORD PS_TYPE_MASK = 0x000F0000;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Bitmap header of a device-independent bitmap.
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

struct BITMAPINFOHEADER {
    DWORD biSize = sizeof(BITMAPINFOHEADER);
    LONG biWidth = 0;
    LONG biHeight = 0;  // negative: top-down rows
    WORD biPlanes = 1;
    WORD biBitCount = 32;
    DWORD biCompression = BI_RGB;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 32;
    void* bmBits = nullptr;
};

// A bitmap's pixels: rows of 24- or 32-bit blue-green-red(-alpha) pixels, or of monochrome bits
// (the highest bit first, set for white), each row padded to four bytes, stored top-down or
// bottom-up as the creator asked.
class TGdiBitmap : public TGdiObject {
public:
    TGdiBitmap(LONG width, LONG height, WORD bitsPerPixel, bool topDown);
    DWORD ObjectType() const override { return OBJ_BITMAP; }

    LONG Width() const { return width_; }
    LONG Height() const { return height_; }
    WORD BitsPerPixel() const { return bitsPerPixel_; }
    bool TopDown() const { return topDown_; }
    LONG Stride() const { return stride_; }
    Byte* Bits() { return bits_.data(); }
    std::size_t BitsSize() const { return bits_.size(); }

    // Pixels as 0x00RRGGBB (alpha kept in the top byte for 32-bit bitmaps); the caller keeps
    // coordinates inside the bitmap.
    DWORD Pixel(LONG x, LONG y) const;
    void SetPixel(LONG x, LONG y, DWORD value);
    Byte* Row(LONG y);

    // Takes new dimensions over the storage it has, growing it only when too small: the
    // pixels are whatever the storage held, for callers that fill what they read (a window
    // DC's buffer, reused from one DC to the next). False for a size no bitmap may have.
    bool Reshape(LONG width, LONG height);

private:
    LONG width_, height_;
    WORD bitsPerPixel_;
    bool topDown_;
    LONG stride_;
    TLargeVector<Byte> bits_;
};

class TGdiPen : public TGdiObject {
public:
    TGdiPen(int style, int width, COLORREF color) : Style(style), Width(width), Color(color) {}
    DWORD ObjectType() const override { return Extended ? OBJ_EXTPEN : OBJ_PEN; }
    int Style;  // the PS_ style number, without end cap, join and type bits
    int Width;
    COLORREF Color;
    // Made by ExtCreatePen: answers OBJ_EXTPEN and keeps its caps and joins.
    bool Extended = false;
    bool Geometric = false;
    DWORD EndCap = PS_ENDCAP_ROUND;
    DWORD Join = PS_JOIN_ROUND;
    std::vector<DWORD> UserStyle;  // on/off lengths of PS_USERSTYLE
};

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;

// Hatch styles: lines drawn in the brush colour every eight pixels, over the DC's background.
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;  // top left to bottom right
constexpr int HS_BDIAGONAL = 3;  // bottom left to top right
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

class TGdiBrush : public TGdiObject {
public:
    TGdiBrush(UINT style, COLORREF color) : Style(style), Color(color) {}
    DWORD ObjectType() const override { return OBJ_BRUSH; }
    UINT Style;
    COLORREF Color;
    int Hatch = 0;
    // A pattern brush keeps its own copy of the bitmap's pixels (0x00RRGGBB, rows top-down), so
    // the bitmap may be deleted once the brush is made.
    LONG PatternWidth = 0, PatternHeight = 0;
    std::vector<DWORD> Pattern;
};

struct LOGPEN {
    UINT lopnStyle = 0;
    TPoint lopnWidth;  // only X counts
    COLORREF lopnColor = 0;
};

struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    UINT_PTR lbHatch = 0;  // the hatch style, or the bitmap handle of BS_PATTERN
};

struct EXTLOGPEN {
    DWORD elpPenStyle = 0;
    DWORD elpWidth = 0;
    UINT elpBrushStyle = 0;
    COLORREF elpColor = 0;
    UINT_PTR elpHatch = 0;
    DWORD elpNumEntries = 0;
    DWORD elpStyleEntry[1] = {0};
};

// 1 (monochrome), 24 or 32 bits per pixel; bits, when given, are rows as the bitmap keeps them.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// Copies at most count bytes of the rows, top-down and padded to four bytes; answers the bytes
// copied, 0 for a bad handle.
LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset);
int GetObject(HGDIOBJ handle, int size, void* out);

HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT objectType);
HGDIOBJ GetStockObject(int index);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int savedDC);

HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);

int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL MoveToEx(HDC dc, int x, int y, TPoint* previous);
// Draws from the current position to (x, y), leaving out the end pixel.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const TPoint* points, int count);
int FillRect(HDC dc, const TRect* r, HBRUSH brush);
int FrameRect(HDC dc, const TRect* r, HBRUSH brush);
BOOL InvertRect(HDC dc, const TRect* r);
// Fills with the selected brush and outlines with the selected pen; right and bottom edges are
// outside the shape.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);

// Coordinate mapping: device = (logical - window origin) * viewport extent / window extent +
// viewport origin. Drawing calls take logical coordinates; clip regions are in device ones.
constexpr int MM_TEXT = 1;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, TPoint* previous);
BOOL SetViewportOrgEx(HDC dc, int x, int y, TPoint* previous);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, TPoint* previous);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, TPoint* previous);
BOOL GetWindowOrgEx(HDC dc, TPoint* origin);
BOOL GetViewportOrgEx(HDC dc, TPoint* origin);
// Extents count only in the isotropic and anisotropic modes; a zero extent is refused.
BOOL SetWindowExtEx(HDC dc, int x, int y, TSize* previous);
BOOL SetViewportExtEx(HDC dc, int x, int y, TSize* previous);
BOOL GetWindowExtEx(HDC dc, TSize* extent);
BOOL GetViewportExtEx(HDC dc, TSize* extent);
BOOL LPtoDP(HDC dc, TPoint* points, int count);
BOOL DPtoLP(HDC dc, TPoint* points, int count);

// Clipping. Regions are in device coordinates; rectangles in logical ones.
int SelectClipRgn(HDC dc, HRGN rgn);
// Combines the clip with a device region (RGN_COPY with a null region removes the clip).
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
// Copies the clip into rgn: 1 when the DC has one, 0 when it draws unclipped, -1 on error.
int GetClipRgn(HDC dc, HRGN rgn);
int OffsetClipRgn(HDC dc, int dx, int dy);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, TRect* box);
BOOL RectVisible(HDC dc, const TRect* r);
BOOL PtVisible(HDC dc, int x, int y);

