#pragma once
// The GDI+ module ("gdiplus"): it exports every name of the published flat interface. The
// functions the control library calls work: graphics over a device context's own 32-bit surface
// or over an image, solid, gradient and texture brushes, dashed pens, lines, arcs, pies, ellipses,
// polygons and paths (anti-aliased on request), images loaded from and saved to streams (PNG,
// BMP and JPEG; GIF and TIFF answer UnknownImageFormat), drawn stretched with interpolation and a
// colour matrix. Every other name answers NotImplemented without looking at its arguments. Image
// pixels are premultiplied ARGB in the byte order of the platform's surfaces.

#include "platform/rtl/Interfaces.h"
#include "platform/rtl/StreamAdapter.h"
#include "platform/win/Gdi.h"
#include "platform/win/Modules.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum GpStatus : Integer {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
    ProfileNotFound = 21,
};

using ARGB = Cardinal;
using ULONG_PTR = NativeUInt;
using REAL = float;
using PixelFormat = Integer;
using GUID = TGUID;
using CLSID = TGUID;

inline constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
inline constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
inline constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
inline constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

enum GpUnit : Integer { UnitWorld, UnitDisplay, UnitPixel, UnitPoint, UnitInch, UnitDocument, UnitMillimeter };
enum GpFillMode : Integer { FillModeAlternate, FillModeWinding };
enum GpWrapMode : Integer { WrapModeTile, WrapModeTileFlipX, WrapModeTileFlipY, WrapModeTileFlipXY, WrapModeClamp };
enum LinearGradientMode : Integer {
    LinearGradientModeHorizontal,
    LinearGradientModeVertical,
    LinearGradientModeForwardDiagonal,
    LinearGradientModeBackwardDiagonal
};
enum GpDashStyle : Integer { DashStyleSolid, DashStyleDash, DashStyleDot, DashStyleDashDot, DashStyleDashDotDot, DashStyleCustom };
enum SmoothingMode : Integer {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
};
enum InterpolationMode : Integer {
    InterpolationModeInvalid = -1,
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};
enum ColorAdjustType : Integer { ColorAdjustTypeDefault, ColorAdjustTypeBitmap, ColorAdjustTypeBrush, ColorAdjustTypePen, ColorAdjustTypeText };
enum ColorMatrixFlags : Integer { ColorMatrixFlagsDefault, ColorMatrixFlagsSkipGrays, ColorMatrixFlagsAltGray };

struct GpRect {
    Integer X = 0, Y = 0, Width = 0, Height = 0;
};
struct GpPoint {
    Integer X = 0, Y = 0;
};
struct GpPointF {
    REAL X = 0, Y = 0;
};
// Rows and columns: red, green, blue, alpha, translation; a colour is a row vector multiplied
// from the left.
struct ColorMatrix {
    REAL m[5][5] = {};
};

struct EncoderParameters;

// The codec description GdipGetImageEncoders fills; the texts follow the records in the buffer.
struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const Char* CodecName = nullptr;
    const Char* DllName = nullptr;
    const Char* FormatDescription = nullptr;
    const Char* FilenameExtension = nullptr;
    const Char* MimeType = nullptr;
    Cardinal Flags = 0;
    Cardinal Version = 0;
    Cardinal SigCount = 0;
    Cardinal SigSize = 0;
    const Byte* SigPattern = nullptr;
    const Byte* SigMask = nullptr;
};

using DebugEventProc = void (*)(Integer level, char* message);
using NotificationHookProc = GpStatus (*)(ULONG_PTR* token);
using NotificationUnhookProc = void (*)(ULONG_PTR token);

struct GdiplusStartupInput {
    Cardinal GdiplusVersion = 1;
    DebugEventProc DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};

struct GdiplusStartupOutput {
    NotificationHookProc NotificationHook = nullptr;
    NotificationUnhookProc NotificationUnhook = nullptr;
};

// The image formats GdipGetImageRawFormat answers and the encoders' class ids, as published.
inline constexpr GUID ImageFormatUndefined = TGUID::Parse("{B96B3CA9-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr GUID ImageFormatMemoryBMP = TGUID::Parse("{B96B3CAA-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr GUID ImageFormatBMP = TGUID::Parse("{B96B3CAB-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr GUID ImageFormatEMF = TGUID::Parse("{B96B3CAC-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr GUID ImageFormatWMF = TGUID::Parse("{B96B3CAD-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr GUID ImageFormatJPEG = TGUID::Parse("{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr GUID ImageFormatPNG = TGUID::Parse("{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr GUID ImageFormatGIF = TGUID::Parse("{B96B3CB0-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr GUID ImageFormatTIFF = TGUID::Parse("{B96B3CB1-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr GUID ImageFormatEXIF = TGUID::Parse("{B96B3CB2-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr GUID ImageFormatIcon = TGUID::Parse("{B96B3CB5-0728-11D3-9D7B-0000F81EF32E}");
inline constexpr CLSID EncoderBMP = TGUID::Parse("{557CF400-1A04-11D3-9A73-0000F81EF32E}");
inline constexpr CLSID EncoderJPEG = TGUID::Parse("{557CF401-1A04-11D3-9A73-0000F81EF32E}");
inline constexpr CLSID EncoderGIF = TGUID::Parse("{557CF402-1A04-11D3-9A73-0000F81EF32E}");
inline constexpr CLSID EncoderTIFF = TGUID::Parse("{557CF405-1A04-11D3-9A73-0000F81EF32E}");
inline constexpr CLSID EncoderPNG = TGUID::Parse("{557CF406-1A04-11D3-9A73-0000F81EF32E}");

// The objects behind the handles. Callers only pass them back; the module alone reads and
// changes their members.
// Pixels are premultiplied 0xAARRGGBB, rows top-down without padding.
class GpImage {
public:
    GpImage(Integer width, Integer height) : Width(width), Height(height), Pixels(std::size_t(width) * std::size_t(height)) {}
    virtual ~GpImage() = default;
    Integer Width;
    Integer Height;
    std::vector<Cardinal> Pixels;
    GUID RawFormat = ImageFormatMemoryBMP;
};

class GpBitmap : public GpImage {
public:
    using GpImage::GpImage;
};

class GpBrush {
public:
    virtual ~GpBrush() = default;
};

class GpSolidFill : public GpBrush {
public:
    explicit GpSolidFill(ARGB color) : Color(color) {}
    ARGB Color;
};

class GpLineGradient : public GpBrush {
public:
    GpRect Rect;
    ARGB Color1 = 0, Color2 = 0;
    LinearGradientMode Mode = LinearGradientModeHorizontal;
    GpWrapMode Wrap = WrapModeTile;
};

// Keeps its own copy of the image's pixels, so the image may be disposed of meanwhile.
class GpTexture : public GpBrush {
public:
    GpTexture(Integer width, Integer height) : Tile(width, height) {}
    GpBitmap Tile;
    GpWrapMode Wrap = WrapModeTile;
};

class GpPen {
public:
    ARGB Color = 0;
    REAL Width = 1;
    GpUnit Unit = UnitWorld;
    GpDashStyle Dash = DashStyleSolid;
};

// A figure is a run of lines and elliptic arcs, each joined to the one before.
class GpPath {
public:
    struct TElement {
        bool Arc = false;
        REAL X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // a line's ends; an arc's box (x, y, width, height)
        REAL Start = 0, Sweep = 0;
    };
    struct TFigure {
        std::vector<TElement> Elements;
        bool Closed = false;
    };
    GpFillMode FillMode = FillModeAlternate;
    std::vector<TFigure> Figures;
    // The element appended next starts a figure of its own.
    bool StartNew = true;
};

class GpImageAttributes {
public:
    bool MatrixEnabled = false;
    ColorMatrix Matrix;
};

class GpGraphics {
public:
    HDC DC = nullptr;            // drawing on a device context's surface ...
    GpImage* Image = nullptr;    // ... or on an image's pixels
    SmoothingMode Smoothing = SmoothingModeNone;
    InterpolationMode Interpolation = InterpolationModeBilinear;
    HDC LentDC = nullptr;        // handed out by GdipGetDC, not yet released
    HBITMAP LentBitmap = nullptr;
    HGDIOBJ LentOldBitmap = nullptr;
};

using DrawImageAbort = BOOL (*)(void* data);

// The exported names in the published order (GdipAlloc first, GdipEmfToWmfBits last).
inline constexpr int GdiPlusFunctionCount = 601;
extern const char* const GdiPlusFunctionNames[GdiPlusFunctionCount];

void* GdipAlloc(std::size_t size);
void GdipFree(void* ptr);
// Version 1 only. With the background thread suppressed the output receives the notification
// hook and unhook pair, which the caller runs around its use of GDI+.
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

GpStatus GdipDeleteBrush(GpBrush* brush);
GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
GpStatus GdipCreateLineBrushFromRectI(const GpRect* rect, ARGB color1, ARGB color2, LinearGradientMode mode, GpWrapMode wrapMode,
                                      GpLineGradient** lineGradient);
GpStatus GdipCreateTexture2I(GpImage* image, GpWrapMode wrapMode, Integer x, Integer y, Integer width, Integer height,
                             GpTexture** texture);
GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipDeletePen(GpPen* pen);
GpStatus GdipSetPenDashStyle(GpPen* pen, GpDashStyle dashStyle);

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
// A device context drawing on the same pixels; until GdipReleaseDC the graphics refuses to draw
// (ObjectBusy).
GpStatus GdipGetDC(GpGraphics* graphics, HDC* hdc);
GpStatus GdipReleaseDC(GpGraphics* graphics, HDC hdc);
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode);
GpStatus GdipGetSmoothingMode(GpGraphics* graphics, SmoothingMode* mode);
GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode);
GpStatus GdipGetInterpolationMode(GpGraphics* graphics, InterpolationMode* mode);
GpStatus GdipIsVisibleRectI(GpGraphics* graphics, Integer x, Integer y, Integer width, Integer height, BOOL* result);

GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color);
GpStatus GdipDrawLineI(GpGraphics* graphics, GpPen* pen, Integer x1, Integer y1, Integer x2, Integer y2);
GpStatus GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, Integer count);
GpStatus GdipDrawArcI(GpGraphics* graphics, GpPen* pen, Integer x, Integer y, Integer width, Integer height, REAL startAngle,
                      REAL sweepAngle);
GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, Integer x, Integer y, Integer width, Integer height);
GpStatus GdipDrawEllipseI(GpGraphics* graphics, GpPen* pen, Integer x, Integer y, Integer width, Integer height);
GpStatus GdipDrawPieI(GpGraphics* graphics, GpPen* pen, Integer x, Integer y, Integer width, Integer height, REAL startAngle,
                      REAL sweepAngle);
GpStatus GdipDrawPolygon(GpGraphics* graphics, GpPen* pen, const GpPointF* points, Integer count);
GpStatus GdipDrawPolygonI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, Integer count);
GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);
GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, Integer x, Integer y, Integer width, Integer height);
GpStatus GdipFillPolygon(GpGraphics* graphics, GpBrush* brush, const GpPointF* points, Integer count, GpFillMode fillMode);
GpStatus GdipFillPolygonI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, Integer count, GpFillMode fillMode);
GpStatus GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, Integer x, Integer y, Integer width, Integer height);
GpStatus GdipFillPieI(GpGraphics* graphics, GpBrush* brush, Integer x, Integer y, Integer width, Integer height, REAL startAngle,
                      REAL sweepAngle);
GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);

GpStatus GdipCreatePath(GpFillMode fillMode, GpPath** path);
GpStatus GdipDeletePath(GpPath* path);
GpStatus GdipAddPathArc(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2);
GpStatus GdipStartPathFigure(GpPath* path);
GpStatus GdipClosePathFigure(GpPath* path);

// The whole stream is read from its position; PNG, BMP and JPEG are understood.
GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image);
GpStatus GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* clsidEncoder, const EncoderParameters* params);
GpStatus GdipGetImageRawFormat(GpImage* image, GUID* format);
GpStatus GdipGetImageDimension(GpImage* image, REAL* width, REAL* height);
GpStatus GdipDisposeImage(GpImage* image);
GpStatus GdipGetImageEncodersSize(Cardinal* numEncoders, Cardinal* size);
GpStatus GdipGetImageEncoders(Cardinal numEncoders, Cardinal size, ImageCodecInfo* encoders);
// The pixels are copied; a null scan0 gives a transparent bitmap.
GpStatus GdipCreateBitmapFromScan0(Integer width, Integer height, Integer stride, PixelFormat format, Byte* scan0, GpBitmap** bitmap);
// The bitmap's alpha is not used: the image is opaque.
GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP hbm, HPALETTE hpal, GpBitmap** bitmap);
// A new 32-bit top-down DIB section holding the image composed over the background colour.
GpStatus GdipCreateHBITMAPFromBitmap(GpBitmap* bitmap, HBITMAP* hbmReturn, ARGB background);
GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, Integer x, Integer y, Integer width, Integer height);
GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, Integer dstx, Integer dsty, Integer dstwidth, Integer dstheight,
                                Integer srcx, Integer srcy, Integer srcwidth, Integer srcheight, GpUnit srcUnit,
                                const GpImageAttributes* imageAttributes, DrawImageAbort callback, void* callbackData);
GpStatus GdipCreateImageAttributes(GpImageAttributes** imageattr);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* imageattr);
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* imageattr, ColorAdjustType type, BOOL enableFlag,
                                           const ColorMatrix* colorMatrix, const ColorMatrix* grayMatrix, ColorMatrixFlags flags);
