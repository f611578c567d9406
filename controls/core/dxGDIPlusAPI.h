#pragma once
// GDI+ bound by name at run time: the library draws anti-aliased shapes, alpha-blended images
// and PNG pictures through it, and does without it when the module or any of its names is
// missing. GDI+ is started once for the process by the first successful CheckGdiPlusLoaded;
// status codes become EdxGdipException; the wrapper objects take their memory from GDI+'s own
// allocator while it is available.

#include "controls/core/dxCore.h"
#include "platform/ui/Graphics.h"
#include "platform/win/GdiPlus.h"

#include <array>
#include <cstddef>

// The entry points the library calls, bound from the module (nil until bound).
struct TdxGdiPlusEntries {
#define QV_GDIP_ENTRY(Name) decltype(&::Name) Name = nullptr;
    QV_GDIP_ENTRY(GdipAlloc)
    QV_GDIP_ENTRY(GdipFree)
    QV_GDIP_ENTRY(GdiplusStartup)
    QV_GDIP_ENTRY(GdiplusShutdown)
    QV_GDIP_ENTRY(GdipDeleteBrush)
    QV_GDIP_ENTRY(GdipCreateSolidFill)
    QV_GDIP_ENTRY(GdipCreateLineBrushFromRectI)
    QV_GDIP_ENTRY(GdipCreatePen1)
    QV_GDIP_ENTRY(GdipDeletePen)
    QV_GDIP_ENTRY(GdipSetPenDashStyle)
    QV_GDIP_ENTRY(GdipCreateFromHDC)
    QV_GDIP_ENTRY(GdipDeleteGraphics)
    QV_GDIP_ENTRY(GdipGetDC)
    QV_GDIP_ENTRY(GdipReleaseDC)
    QV_GDIP_ENTRY(GdipGraphicsClear)
    QV_GDIP_ENTRY(GdipDrawLineI)
    QV_GDIP_ENTRY(GdipDrawLinesI)
    QV_GDIP_ENTRY(GdipFillRectangleI)
    QV_GDIP_ENTRY(GdipDrawArcI)
    QV_GDIP_ENTRY(GdipDrawRectangleI)
    QV_GDIP_ENTRY(GdipDrawEllipseI)
    QV_GDIP_ENTRY(GdipDrawPieI)
    QV_GDIP_ENTRY(GdipDrawPolygon)
    QV_GDIP_ENTRY(GdipDrawPolygonI)
    QV_GDIP_ENTRY(GdipFillPolygon)
    QV_GDIP_ENTRY(GdipFillPolygonI)
    QV_GDIP_ENTRY(GdipFillEllipseI)
    QV_GDIP_ENTRY(GdipFillPieI)
    QV_GDIP_ENTRY(GdipLoadImageFromStream)
    QV_GDIP_ENTRY(GdipSaveImageToStream)
    QV_GDIP_ENTRY(GdipGetImageRawFormat)
    QV_GDIP_ENTRY(GdipCreateHBITMAPFromBitmap)
    QV_GDIP_ENTRY(GdipCreateBitmapFromHBITMAP)
    QV_GDIP_ENTRY(GdipGetImageDimension)
    QV_GDIP_ENTRY(GdipDrawImageRectI)
    QV_GDIP_ENTRY(GdipDisposeImage)
    QV_GDIP_ENTRY(GdipGetImageEncodersSize)
    QV_GDIP_ENTRY(GdipGetImageEncoders)
    QV_GDIP_ENTRY(GdipCreateBitmapFromScan0)
    QV_GDIP_ENTRY(GdipDrawImageRectRectI)
    QV_GDIP_ENTRY(GdipCreateTexture2I)
    QV_GDIP_ENTRY(GdipCreateImageAttributes)
    QV_GDIP_ENTRY(GdipDisposeImageAttributes)
    QV_GDIP_ENTRY(GdipSetImageAttributesColorMatrix)
    QV_GDIP_ENTRY(GdipAddPathArc)
    QV_GDIP_ENTRY(GdipAddPathLine)
    QV_GDIP_ENTRY(GdipCreatePath)
    QV_GDIP_ENTRY(GdipDeletePath)
    QV_GDIP_ENTRY(GdipDrawPath)
    QV_GDIP_ENTRY(GdipFillPath)
    QV_GDIP_ENTRY(GdipStartPathFigure)
    QV_GDIP_ENTRY(GdipClosePathFigure)
    QV_GDIP_ENTRY(GdipSetInterpolationMode)
    QV_GDIP_ENTRY(GdipGetInterpolationMode)
    QV_GDIP_ENTRY(GdipGetImageGraphicsContext)
    QV_GDIP_ENTRY(GdipSetSmoothingMode)
    QV_GDIP_ENTRY(GdipGetSmoothingMode)
    QV_GDIP_ENTRY(GdipIsVisibleRectI)
#undef QV_GDIP_ENTRY
};

// The bound entries; only meaningful while dxGpIsAvailable().
const TdxGdiPlusEntries& dxGp();
// Every one of the 601 names by binding order, nil when not bound.
FARPROC dxGpBoundEntry(int AIndex);
bool dxGpIsAvailable();
// Returns memory GDI+'s allocator gave, also after GDI+ has been shut down.
void dxGpFreeMemory(void* APointer);
HMODULE dxGpModule();

class EdxGdipException : public EdxException {
public:
    // "Invalid operation in GDI+ (Code: %d)".
    explicit EdxGdipException(GpStatus AStatus);
    String ClassName() const override { return u"EdxGdipException"; }
    GpStatus Status() const { return status_; }

private:
    GpStatus status_;
};

// Binds and starts GDI+ when it is not available yet (a failed attempt is tried again on the next
// call); answers whether it is available.
bool CheckGdiPlusLoaded();
// Raises EdxGdipException unless the status is Ok.
void CheckGpStatus(GpStatus AStatus);
// 0 (fully transparent) for clNone; otherwise 0xAARRGGBB with system colours resolved.
ARGB ColorToGpColor(TColor AColor, Byte AAlpha = 255);
// A 32-bit premultiplied bitmap without initial pixels; status checked.
GpBitmap* CreateGpBitmap(Integer AWidth, Integer AHeight);
GpBitmap* CreateGpBitmapForRect(const TRect& ARect);
GpRect MakeGpRect(Integer X, Integer Y, Integer AWidth, Integer AHeight);

// The encoder class ids, zero until looked up.
extern CLSID BMPCodec, PNGCodec, JPEGCodec, TIFFCodec, GIFCodec;
// Looks up each id still zero; EdxGdipException (code 1) when one is not found.
void EnsureImageEncoders();
// Ok with the class id of the first encoder of that MIME type (case ignored); status 1 otherwise.
GpStatus GetEncoderClsid(const String& AMimeType, CLSID& AClsid);

// The base of the wrappers GDI+ may allocate: an instance made while GDI+ is available lives in
// memory from GdipAlloc, any other in ordinary memory, and each goes back to where it came from.
class TdxGpBase : public TObject {
    QV_CLASS(TdxGpBase, TObject)

    TdxGpBase();
    ~TdxGpBase() override = default;

    static void* operator new(std::size_t ASize);
    static void operator delete(void* APointer);
    // Whether this instance's memory came from GDI+.
    bool GdiPlusAllocated() const { return gdiPlusAllocated_; }

private:
    bool gdiPlusAllocated_;
};

// The unit registers its start-up (which only clears the availability) and its shut-down
// (unhook, GdiplusShutdown, free the module) with the units loader.
void dxGDIPlusAPIInitialization();
void dxGDIPlusAPIFinalization();
