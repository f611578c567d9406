#pragma once
// Image lists of the common-controls library ("comctl32"): rows of same-sized images, each with
// a one-bit mask, drawn with masking, alpha, blending and overlays, saved in a format of our
// own, and shown as a drag image in a layered top-level window that follows the pointer.
//
// Handles are numbers in a table of their own, so a stale or forged handle is refused. Images
// keep 32-bit pixels; only lists made with ILC_COLOR32 keep the alpha, and an image whose alpha
// is not all zero is blended by it instead of drawn through its mask.

#include "platform/rtl/Interfaces.h"
#include "platform/rtl/StreamAdapter.h"
#include "platform/win/Gdi.h"
#include "platform/win/Messages.h"
#include "platform/win/Windows.h"

struct HIMAGELIST__ {};
using HIMAGELIST = HIMAGELIST__*;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILC_MIRROR = 0x2000;

constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_SELECTED = ILD_BLEND50;
constexpr UINT ILD_BLEND = ILD_BLEND50;
constexpr UINT ILD_MASK = 0x0010;
constexpr UINT ILD_IMAGE = 0x0020;
constexpr UINT ILD_ROP = 0x0040;
constexpr UINT ILD_OVERLAYMASK = 0x0F00;
constexpr UINT ILD_PRESERVEALPHA = 0x1000;
constexpr UINT ILD_SCALE = 0x2000;
constexpr UINT ILD_DPISCALE = 0x4000;
constexpr UINT INDEXTOOVERLAYMASK(UINT i) { return i << 8; }

constexpr UINT ILCF_MOVE = 0;
constexpr UINT ILCF_SWAP = 1;

constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// Loading options of ImageList_LoadImage (the LoadImage flags).
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_MONOCHROME = 0x0001;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_LOADTRANSPARENT = 0x0020;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_LOADMAP3DCOLORS = 0x1000;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// The list's images side by side in one row (rcImage is the image's cell). Both bitmaps are
// the list's own, valid until the list changes; the mask is white where it is set.
struct IMAGEINFO {
    HBITMAP hbmImage = nullptr;
    HBITMAP hbmMask = nullptr;
    int Unused1 = 0;
    int Unused2 = 0;
    TRect rcImage;
};

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST himl);
// A copy with the same images, mask, colour and overlays.
HIMAGELIST ImageList_Duplicate(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);
// Grows with cleared images or drops the last ones.
BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT newCount);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// Removes every image.
BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy);
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF bk);
COLORREF ImageList_GetBkColor(HIMAGELIST himl);

// The bitmap is cut into as many images as whole cells fit across it (one when it is narrower
// than a cell). The mask is set where its pixels are white; a null mask leaves every pixel
// opaque, except where a 32-bit image of an ILC_COLOR32 list has zero alpha. Answers the index
// of the first new image, -1 on failure.
int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask);
// The mask is set where the image has the colour, and those pixels become black.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF maskColor);
BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask);
// -1 removes every image.
BOOL ImageList_Remove(HIMAGELIST himl, int i);
// Within one list: ILCF_SWAP exchanges two images, ILCF_MOVE copies source over destination.
BOOL ImageList_Copy(HIMAGELIST dst, int iDst, HIMAGELIST src, int iSrc, UINT flags);
BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info);
// Overlay 1..15 names image i; draw styles pick it with INDEXTOOVERLAYMASK.
BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int i, int overlay);

// (dx, dy) clips the image (0 is the whole cell). bk fills masked pixels unless it is CLR_NONE
// or ILD_TRANSPARENT is given (CLR_DEFAULT takes the list's colour); fg is the colour the
// selected (50 %) and focus (25 %) styles blend with, CLR_DEFAULT the highlight colour and
// CLR_NONE a fade into what is below.
BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style);
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC dc, int x, int y, UINT style);

// Our own format: a header, then every image's pixels and packed mask. Read answers null for
// anything malformed or truncated and never reads past what the stream gives.
BOOL ImageList_Write(HIMAGELIST himl, IStream* stream);
HIMAGELIST ImageList_Read(IStream* stream);

// A bitmap resource (or file, with LR_LOADFROMFILE) cut into images of width cx. maskColor
// CLR_NONE adds without a mask colour, CLR_DEFAULT takes the bottom-left pixel's colour.
HIMAGELIST ImageList_LoadImage(HINSTANCE instance, LPCWSTR name, int cx, int grow, COLORREF maskColor, UINT type,
                               UINT flags);
// The decoding of bitmap files belongs to the graphics units above; they install it here.
using TBitmapLoader = HBITMAP (*)(LPCWSTR name, bool fromFile);
void SetImageListBitmapLoader(TBitmapLoader loader);

// Drag images: one at a time per process, shown in a layered top-level window at the point
// less the hot spot. Positions given to DragEnter and DragMove are relative to the lock
// window's top-left corner (the screen's with a null window).
BOOL ImageList_BeginDrag(HIMAGELIST himl, int i, int dxHotspot, int dyHotspot);
void ImageList_EndDrag();
BOOL ImageList_DragEnter(HWND lock, int x, int y);
BOOL ImageList_DragLeave(HWND lock);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragShowNolock(BOOL show);
// Merges a cursor image into the drag image, at the drag image's hot spot less this one's.
BOOL ImageList_SetDragCursorImage(HIMAGELIST himl, int i, int dxHotspot, int dyHotspot);
// The drag image's list (owned by the drag), with the position and the hot spot.
HIMAGELIST ImageList_GetDragImage(TPoint* position, TPoint* hotspot);
// The window that shows the drag image, null when no drag is shown.
HWND ImageList_DragWindow();

// Icons: an image (with its mask, and the overlay INDEXTOOVERLAYMASK in the flags names) as a
// new icon the caller destroys, its colours carrying their coverage as alpha; an icon added (i -1) or
// put in place of image i, scaled to the cell when its size differs.
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon);

// The list as a component object. The object's IImageList pointer is also a handle of the
// list, usable wherever a HIMAGELIST is, as callers of the shell's image lists expect; it
// cannot destroy the list, and the list outlives the object only through its own handle.
struct IMAGELISTDRAWPARAMS {
    DWORD cbSize = sizeof(IMAGELISTDRAWPARAMS);
    HIMAGELIST himl = nullptr;
    int i = 0;
    HDC hdcDst = nullptr;
    int x = 0, y = 0, cx = 0, cy = 0;
    int xBitmap = 0, yBitmap = 0;
    COLORREF rgbBk = CLR_DEFAULT;
    COLORREF rgbFg = CLR_DEFAULT;
    UINT fStyle = ILD_NORMAL;
    DWORD dwRop = 0;
    DWORD fState = 0;
    DWORD Frame = 0;
    COLORREF crEffect = 0;
};

class IImageList : public virtual IInterface {
    QV_INTERFACE(IImageList, "{46EB5926-582E-4017-9FDF-E8998DAA0950}")
public:
    virtual HRESULT Add(HBITMAP image, HBITMAP mask, int* pi) = 0;
    virtual HRESULT ReplaceIcon(int i, HICON icon, int* pi) = 0;
    virtual HRESULT SetOverlayImage(int iImage, int iOverlay) = 0;
    virtual HRESULT Replace(int i, HBITMAP image, HBITMAP mask) = 0;
    virtual HRESULT AddMasked(HBITMAP image, COLORREF mask, int* pi) = 0;
    // The list and index of the parameters are this object's list and the given index.
    virtual HRESULT Draw(IMAGELISTDRAWPARAMS* pimldp) = 0;
    virtual HRESULT Remove(int i) = 0;
    virtual HRESULT GetIcon(int i, UINT flags, HICON* picon) = 0;
    virtual HRESULT GetImageInfo(int i, IMAGEINFO* pImageInfo) = 0;
    virtual HRESULT GetIconSize(int* cx, int* cy) = 0;
    virtual HRESULT GetImageCount(int* pi) = 0;
    virtual HRESULT SetBkColor(COLORREF clrBk, COLORREF* pclr) = 0;
    virtual HRESULT GetBkColor(COLORREF* pclr) = 0;
};

// One object per list for the life of the process's use of it: asking twice answers the same
// object. E_INVALIDARG for a handle that is no list.
HRESULT HIMAGELIST_QueryInterface(HIMAGELIST himl, const TGUID& riid, void** ppv);

// The version the library reports to DllGetVersion.
struct DLLVERSIONINFO {
    DWORD cbSize = sizeof(DLLVERSIONINFO);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformID = 0;
};
HRESULT ComCtl32DllGetVersion(DLLVERSIONINFO* info);
