#pragma once
// Block transfers beyond BitBlt: stretching, device-independent bits in and out, gradients,
// alpha blending and colour-keyed copies, and what a DC answers about its device.

#include "platform/win/Gdi.h"

// How StretchBlt merges source pixels that shrink onto one destination pixel.
constexpr int BLACKONWHITE = 1;  // AND: dark pixels survive
constexpr int WHITEONBLACK = 2;  // OR: light pixels survive
constexpr int COLORONCOLOR = 3;  // one of them is kept
constexpr int HALFTONE = 4;      // their average
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
// Copies the source rectangle onto the destination rectangle, scaling as their sizes differ; a
// negative width or height on one side only mirrors the image.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                DWORD rop);

// Scan lines of a bitmap as a device-independent bitmap of 24 or 32 bits, top-down (negative
// height) or bottom-up (positive height, scan line 0 the bottom row). The header's width and
// height must be the bitmap's; a non-zero biSizeImage is the size of the caller's buffer and is
// checked against what the lines need. With no buffer, GetDIBits fills in the header of the
// bitmap (32 bits, bottom-up unless asked otherwise) and its image size. Both answer the number
// of scan lines copied, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);

using COLOR16 = WORD;

struct TRIVERTEX {
    LONG x = 0;
    LONG y = 0;
    COLOR16 Red = 0;
    COLOR16 Green = 0;
    COLOR16 Blue = 0;
    COLOR16 Alpha = 0;
};

struct GRADIENT_RECT {
    ULONG UpperLeft = 0;
    ULONG LowerRight = 0;
};

struct GRADIENT_TRIANGLE {
    ULONG Vertex1 = 0;
    ULONG Vertex2 = 0;
    ULONG Vertex3 = 0;
};

constexpr ULONG GRADIENT_FILL_RECT_H = 0;
constexpr ULONG GRADIENT_FILL_RECT_V = 1;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 2;

// Fills rectangles (colours run from one vertex to the other across or down) or triangles
// (colours interpolated between the corners); vertices are logical points with 16-bit channels.
// Every mesh index must name one of the vertices.
BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount, ULONG mode);

constexpr Byte AC_SRC_OVER = 0x00;
constexpr Byte AC_SRC_ALPHA = 0x01;

struct BLENDFUNCTION {
    Byte BlendOp = AC_SRC_OVER;
    Byte BlendFlags = 0;
    Byte SourceConstantAlpha = 255;
    Byte AlphaFormat = 0;
};

// Blends the source rectangle over the destination rectangle (scaled to it): every channel
// becomes src * constant + dst * (1 - srcAlpha * constant), with the source taken as
// premultiplied by its alpha when AlphaFormat is AC_SRC_ALPHA. Fails for negative sizes, a
// source rectangle outside the source surface or an unknown operation.
BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                BLENDFUNCTION blend);
// Copies (scaling as needed) every source pixel except those of the transparent colour.
BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                    int srcHeight, UINT transparent);

// Surfaces hold every colour exactly.
COLORREF GetNearestColor(HDC dc, COLORREF color);

constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMBRUSHES = 16;
constexpr int NUMPENS = 18;
constexpr int NUMFONTS = 22;
constexpr int NUMCOLORS = 24;
constexpr int CURVECAPS = 28;
constexpr int LINECAPS = 30;
constexpr int POLYGONALCAPS = 32;
constexpr int TEXTCAPS = 34;
constexpr int CLIPCAPS = 36;
constexpr int RASTERCAPS = 38;
constexpr int ASPECTX = 40;
constexpr int ASPECTY = 42;
constexpr int ASPECTXY = 44;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;
constexpr int VREFRESH = 116;
constexpr int DESKTOPVERTRES = 117;
constexpr int DESKTOPHORZRES = 118;
constexpr int SHADEBLENDCAPS = 120;

constexpr int DT_RASDISPLAY = 1;
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_BITMAP64 = 0x0008;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int SB_CONST_ALPHA = 0x01;
constexpr int SB_PIXEL_ALPHA = 0x02;
constexpr int SB_GRAD_RECT = 0x10;
constexpr int SB_GRAD_TRI = 0x20;

// What the DC's device is: 96 pixels per inch, 32 bits per pixel, the surface's size; 0 for a
// bad DC or an unknown index.
int GetDeviceCaps(HDC dc, int index);
// The colour depth display DCs report, so that code choosing another road on low-colour
// displays can be tested; 0 goes back to 32. The surfaces themselves stay 32-bit.
void SetDisplayBitsPerPixelForTest(int bits);
