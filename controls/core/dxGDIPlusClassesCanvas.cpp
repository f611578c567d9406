// The GDI+ canvases, the shared drawing routines and the unit's start-up.
#include "controls/core/dxGDIPlusClasses.h"

#include "platform/win/GdiBlt.h"
#include "platform/win/Paint.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cmath>

namespace {

// The two drawing objects are made on first use by GetAlphaBlendAttributes and
// GetSharedGpPaintCanvas and dropped in ClassesShutDown; the remaining fields are set in
// ClassesStartUp.
struct TSharedObjects {
    std::unique_ptr<TdxGPAlphaBlendAttributes> alphaBlendAttributes;
    std::unique_ptr<TdxGPPaintCanvas> paintCanvas;
    using TWindowFromDC = HWND (*)(HDC);
    // Null before start-up, after shut-down, and when user32 or the entry point can't be found, so
    // IsLowColorOrLayeredDC tests it before each call.
    TWindowFromDC windowFromDC = nullptr;
    HMODULE user32 = nullptr;
    // True only once both graphic classes are registered, which tells ClassesShutDown whether
    // there is anything to unregister.
    bool registered = false;
};

// Freed by the unit's shut-down, never by the program's exit, when GDI+ may be gone.
TSharedObjects& Shared() {
    static TSharedObjects& shared = *new TSharedObjects;
    return shared;
}

// Inverted rectangles, whose width or height is negative, count as empty too.
bool Empty(const TRect& R) { return R.Width() <= 0 || R.Height() <= 0; }

}  // namespace

// ---- TdxGPAlphaBlendAttributes

TdxGPAlphaBlendAttributes::TdxGPAlphaBlendAttributes() {
    CheckGpStatus(dxGp().GdipCreateImageAttributes(&FHandle));
    // The identity matrix leaves colours as they are; SetAlpha later changes only the alpha entry
    // on its diagonal.
    for (int i = 0; i < 5; ++i) FColorMatrix.m[i][i] = 1;
}

TdxGPAlphaBlendAttributes::~TdxGPAlphaBlendAttributes() {
    // GDI+ may already be unloaded here, and then its functions must not be called.
    if (FHandle && dxGpIsAvailable()) dxGp().GdipDisposeImageAttributes(FHandle);
}

// Scales the image's own alpha instead of replacing it: 128 stores 128 / 255, about 0.5, so a
// half-transparent pixel ends up about a quarter opaque. An unchanged value returns early and
// saves the GDI+ call.
void TdxGPAlphaBlendAttributes::SetAlpha(Byte AValue) {
    if (AValue == FAlpha) return;
    FAlpha = AValue;
    FColorMatrix.m[3][3] = AValue / 255.0f;
    CheckGpStatus(dxGp().GdipSetImageAttributesColorMatrix(FHandle, ColorAdjustTypeBitmap, TRUE, &FColorMatrix, nullptr,
                                                           ColorMatrixFlagsDefault));
}

// All callers get the same object, and the next call with another alpha changes it. Use the result
// for one drawing call and don't keep or delete it.
TdxGPAlphaBlendAttributes* GetAlphaBlendAttributes(Byte AAlpha) {
    auto& shared = Shared().alphaBlendAttributes;
    if (!shared) shared = std::make_unique<TdxGPAlphaBlendAttributes>();
    shared->SetAlpha(AAlpha);
    return shared.get();
}

// Returns one canvas for repeated use. Each BeginPaint on it needs its own EndPaint, and such
// pairs may nest because TdxGPPaintCanvas stacks its state.
TdxGPPaintCanvas* GetSharedGpPaintCanvas() {
    auto& shared = Shared().paintCanvas;
    if (!shared) shared = std::make_unique<TdxGPPaintCanvas>();
    return shared.get();
}

// ---- Shared routines

void GpDrawImageRect(GpGraphics* G, const TRect& ADestRect, const TRect& ASourceRect, Byte AAlpha, GpImage* AImage) {
    if (ASourceRect.Width() < 1 || ASourceRect.Height() < 1 || ADestRect.Width() < 1 || ADestRect.Height() < 1) return;
    BOOL visible = FALSE;
    CheckGpStatus(dxGp().GdipIsVisibleRectI(G, ADestRect.Left, ADestRect.Top, ADestRect.Width(), ADestRect.Height(), &visible));
    if (!visible) return;
    // A source 16 wide drawn 40 wide is read as 15. One drawn at its own size or smaller keeps its
    // full width, and a one-pixel source stays at 1, since 0 would leave nothing to draw.
    Integer sourceWidth = ASourceRect.Width(), sourceHeight = ASourceRect.Height();
    // Stretching would otherwise blend in the pixels just outside the source.
    if (sourceWidth > 1 && sourceWidth < ADestRect.Width()) --sourceWidth;
    if (sourceHeight > 1 && sourceHeight < ADestRect.Height()) --sourceHeight;
    // Opaque drawing passes no attributes and so skips the colour matrix altogether.
    GpImageAttributes* attributes = AAlpha == 255 ? nullptr : GetAlphaBlendAttributes(AAlpha)->Handle();
    CheckGpStatus(dxGp().GdipDrawImageRectRectI(G, AImage, ADestRect.Left, ADestRect.Top, ADestRect.Width(), ADestRect.Height(),
                                                ASourceRect.Left, ASourceRect.Top, sourceWidth, sourceHeight, UnitPixel, attributes,
                                                nullptr, nullptr));
}

namespace {

// One texture fill of a bitmap the destination's size, so the pattern starts at its corner.
bool DrawTiledByTexture(GpGraphics* G, const TRect& ADestRect, const TRect& ASourceRect, GpImage* AImage) {
    GpTexture* texture = nullptr;
    if (dxGp().GdipCreateTexture2I(AImage, WrapModeTile, ASourceRect.Left, ASourceRect.Top, ASourceRect.Width(), ASourceRect.Height(),
                                   &texture) != Ok)
        return false;
    TScopeGuard releaseTexture([texture] { dxGp().GdipDeleteBrush(texture); });
    // A texture brush is anchored at the origin of the surface it fills. Filling G directly would
    // shift the pattern by ADestRect's position, while in this bitmap the first tile begins at 0,
    // 0.
    GpBitmap* bitmap = CreateGpBitmapForRect(ADestRect);
    TScopeGuard releaseBitmap([bitmap] { dxGp().GdipDisposeImage(bitmap); });
    GpGraphics* graphics = nullptr;
    CheckGpStatus(dxGp().GdipGetImageGraphicsContext(bitmap, &graphics));
    {
        // The inner block deletes the graphics before the bitmap is drawn on G, so the fill is
        // finished and nothing else is using the bitmap.
        TScopeGuard releaseGraphics([graphics] { dxGp().GdipDeleteGraphics(graphics); });
        CheckGpStatus(dxGp().GdipFillRectangleI(graphics, texture, 0, 0, ADestRect.Width(), ADestRect.Height()));
    }
    CheckGpStatus(dxGp().GdipDrawImageRectI(G, bitmap, ADestRect.Left, ADestRect.Top, ADestRect.Width(), ADestRect.Height()));
    return true;
}

}  // namespace

// Repeats ASourceRect at its own size from the top left corner of ADestRect, through a texture
// where possible and otherwise one tile at a time.
void GpDrawImageTiled(GpGraphics* G, const TRect& ADestRect, const TRect& ASourceRect, Byte AAlpha, GpImage* AImage) {
    if (Empty(ASourceRect) || Empty(ADestRect)) return;
    BOOL visible = FALSE;
    CheckGpStatus(dxGp().GdipIsVisibleRectI(G, ADestRect.Left, ADestRect.Top, ADestRect.Width(), ADestRect.Height(), &visible));
    if (!visible) return;
    Integer sourceWidth = ASourceRect.Width(), sourceHeight = ASourceRect.Height();
    // The texture draws without alpha, so it serves only opaque images, and only when more than
    // one tile is needed in some direction.
    if (AAlpha == 255 && (sourceWidth < ADestRect.Width() || sourceHeight < ADestRect.Height()) &&
        DrawTiledByTexture(G, ADestRect, ASourceRect, AImage))
        return;
    // Both counts round up so that a partial tile covers the remainder. A destination 100 wide
    // with a source 30 wide gives (100 + 29) / 30 = 4 columns. The divisors can't be zero, as
    // empty sources have returned above.
    Integer rows = (ADestRect.Height() + sourceHeight - 1) / sourceHeight;
    Integer columns = (ADestRect.Width() + sourceWidth - 1) / sourceWidth;
    for (Integer row = 0; row < rows; ++row)
        for (Integer column = 0; column < columns; ++column) {
            TRect tile = Bounds(ADestRect.Left + column * sourceWidth, ADestRect.Top + row * sourceHeight, sourceWidth, sourceHeight);
            TRect source = ASourceRect;
            // A tile past the right or bottom edge is cut, and its source with it.
            if (tile.Right > ADestRect.Right) {
                source.Right -= tile.Right - ADestRect.Right;
                tile.Right = ADestRect.Right;
            }
            if (tile.Bottom > ADestRect.Bottom) {
                source.Bottom -= tile.Bottom - ADestRect.Bottom;
                tile.Bottom = ADestRect.Bottom;
            }
            GpDrawImageRect(G, tile, source, AAlpha, AImage);
        }
}

// AColor carries its own alpha. The guard frees the brush even when the fill fails.
void GpFillRectSolid(GpGraphics* G, const TRect& ARect, ARGB AColor) {
    GpSolidFill* brush = nullptr;
    CheckGpStatus(dxGp().GdipCreateSolidFill(AColor, &brush));
    TScopeGuard release([brush] { dxGp().GdipDeleteBrush(brush); });
    CheckGpStatus(dxGp().GdipFillRectangleI(G, brush, ARect.Left, ARect.Top, ARect.Width(), ARect.Height()));
}

void GpFillRectGradient(GpGraphics* G, const TRect& ARect, ARGB AColor1, LinearGradientMode AMode, ARGB AColor2) {
    // The brush's rectangle is one pixel larger all round, so the edges get the end colours.
    GpRect brushRect = MakeGpRect(ARect.Left - 1, ARect.Top - 1, ARect.Width() + 2, ARect.Height() + 2);
    GpLineGradient* brush = nullptr;
    CheckGpStatus(dxGp().GdipCreateLineBrushFromRectI(&brushRect, AColor1, AColor2, AMode, WrapModeTile, &brush));
    TScopeGuard release([brush] { dxGp().GdipDeleteBrush(brush); });
    CheckGpStatus(dxGp().GdipFillRectangleI(G, brush, ARect.Left, ARect.Top, ARect.Width(), ARect.Height()));
}

// Fills through the shared canvas, so it also works while an outer paint on that canvas is open;
// EndPaint brings the outer state back.
void GpFillRectOnDC(HDC DC, const TRect& ARect, TColor AColor, Byte AAlpha) {
    TdxGPPaintCanvas* canvas = GetSharedGpPaintCanvas();
    canvas->BeginPaint(DC, ARect);
    // Set only after BeginPaint has succeeded, so EndPaint runs just for a paint that was really
    // begun.
    TScopeGuard end([canvas] { canvas->EndPaint(); });
    GpFillRectSolid(canvas->Handle(), ARect, ColorToGpColor(AColor, AAlpha));
}

// Takes a GDI+ graphics, not a DC, and the graphics stays the caller's. The returned canvas
// belongs to the caller too and is to be given back through FreeGpPaintCanvas.
TdxGPCustomPaintCanvas* CreateGpPaintCanvasOnDC(GpGraphics* AHandle) {
    auto canvas = std::make_unique<TdxGPCustomPaintCanvas>();
    canvas->BeginPaint(AHandle);
    return canvas.release();
}

// The drawing may sit in a buffer until FreeGpPaintCanvas calls EndPaint. Deleting the canvas
// directly would lose it, and DC must stay valid until then.
TdxGPCustomPaintCanvas* CreateGpPaintCanvasOnRect(HDC DC, const TRect& ARect) {
    auto canvas = std::make_unique<TdxGPCustomPaintCanvas>();
    canvas->BeginPaint(DC, ARect);
    return canvas.release();
}

// Ends the paint and deletes the canvas; null is accepted. The caller's pointer is cleared first,
// so it never refers to a canvas that is being destroyed.
void FreeGpPaintCanvas(TdxGPCustomPaintCanvas*& ACanvas) {
    TdxGPCustomPaintCanvas* canvas = ACanvas;
    ACanvas = nullptr;
    if (!canvas) return;
    // Takes ownership before EndPaint, so the canvas is deleted even if that throws.
    std::unique_ptr<TdxGPCustomPaintCanvas> owner(canvas);
    canvas->EndPaint();
}

// Tells BeginPaint whether to draw through a 32-bit buffer instead of straight on the DC.
bool IsLowColorOrLayeredDC(HDC DC) {
    constexpr int DT_RASPRINTER = 2;
    // NUMCOLORS is -1 for devices deeper than 8 bits per pixel, so the last test picks out devices
    // with a small colour table.
    if (GetDeviceCaps(DC, BITSPIXEL) <= 16 || GetDeviceCaps(DC, TECHNOLOGY) == DT_RASPRINTER || GetDeviceCaps(DC, NUMCOLORS) > 1)
        return true;
    // Layered windows matter only before Vista. A memory DC has no window, so for it the result
    // below is false.
    if (IsWinVistaOrLater) return false;
    auto windowFromDC = Shared().windowFromDC;
    HWND window = windowFromDC ? windowFromDC(DC) : nullptr;
    return window && (static_cast<DWORD>(GetWindowLong(window, GWL_EXSTYLE)) & WS_EX_LAYERED) != 0;
}

// Metafiles and icons have no format of their own here and count as bitmaps, so the mapping can't
// be reversed: an icon leads GetImageEncoderId to the BMP encoder.
TdxImageDataFormat GpRawFormatToImageDataFormat(const GUID& ARawFormat) {
    if (ARawFormat == ImageFormatBMP || ARawFormat == ImageFormatMemoryBMP || ARawFormat == ImageFormatEMF ||
        ARawFormat == ImageFormatWMF || ARawFormat == ImageFormatIcon)
        return dxImageBitmap;
    if (ARawFormat == ImageFormatJPEG) return dxImageJpeg;
    if (ARawFormat == ImageFormatPNG) return dxImagePng;
    if (ARawFormat == ImageFormatTIFF) return dxImageTiff;
    if (ARawFormat == ImageFormatGIF) return dxImageGif;
    return dxImageUnknown;
}

// Throws for dxImageUnknown, so a format that GpRawFormatToImageDataFormat didn't recognise must
// be replaced before saving.
CLSID GetImageEncoderId(TdxImageDataFormat AFormat) {
    switch (AFormat) {
    case dxImageBitmap: return BMPCodec;
    case dxImageJpeg: return JPEGCodec;
    case dxImagePng: return PNGCodec;
    case dxImageTiff: return TIFFCodec;
    case dxImageGif: return GIFCodec;
    default: throw EdxException(u"dxGetImageEncoder fails");
    }
}

// ---- TdxGPCanvas

TdxGPCanvas::TdxGPCanvas(GpGraphics* AHandle) : FHandle(AHandle) {}

// A canvas made from a DC creates its graphics and deletes it in the destructor, but never
// releases the DC itself.
TdxGPCanvas::TdxGPCanvas(HDC DC) : FOwnsHandle(true) { CheckGpStatus(dxGp().GdipCreateFromHDC(DC, &FHandle)); }

TdxGPCanvas::~TdxGPCanvas() {
    if (FOwnsHandle && FHandle && dxGpIsAvailable()) dxGp().GdipDeleteGraphics(FHandle);
}

// A value outside the range of TdxGPInterpolationMode, such as GDI+'s invalid mode of -1, is
// reported as imDefault.
TdxGPInterpolationMode TdxGPCanvas::InterpolationMode() {
    ::InterpolationMode mode = InterpolationModeDefault;
    CheckGpStatus(dxGp().GdipGetInterpolationMode(FHandle, &mode));
    return mode >= Integer(imDefault) && mode <= Integer(imHighQualityBicubic) ? static_cast<TdxGPInterpolationMode>(mode) : imDefault;
}

// The cast relies on both enumerations having the same numbers, as does the getter; keep them
// aligned when adding a value.
void TdxGPCanvas::SetInterpolationMode(TdxGPInterpolationMode AValue) {
    CheckGpStatus(dxGp().GdipSetInterpolationMode(FHandle, static_cast<::InterpolationMode>(AValue)));
}

TdxGPSmoothingMode TdxGPCanvas::SmoothingMode() {
    ::SmoothingMode mode = SmoothingModeDefault;
    CheckGpStatus(dxGp().GdipGetSmoothingMode(FHandle, &mode));
    // Modes beyond smAntiAlias have no counterpart here and read back as smDefault.
    return mode >= Integer(smDefault) && mode <= Integer(smAntiAlias) ? static_cast<TdxGPSmoothingMode>(mode) : smDefault;
}

void TdxGPCanvas::SetSmoothingMode(TdxGPSmoothingMode AValue) {
    CheckGpStatus(dxGp().GdipSetSmoothingMode(FHandle, static_cast<::SmoothingMode>(AValue)));
}

void TdxGPCanvas::Clear(TColor AColor) { CheckGpStatus(dxGp().GdipGraphicsClear(FHandle, ColorToGpColor(AColor))); }

// AImage must not be null, because its ClientRect is read before anything is checked.
void TdxGPCanvas::Draw(TdxGPImage* AImage, const TRect& ARect, Byte AAlpha) { Draw(AImage, ARect, AAlpha, AImage->ClientRect()); }

// An image object without a GDI+ handle draws nothing and raises no error.
void TdxGPCanvas::Draw(TdxGPImage* AImage, const TRect& ADestRect, Byte AAlpha, const TRect& ASourceRect) {
    GpImage* image = AImage->Handle();
    if (image) GpDrawImageRect(FHandle, ADestRect, ASourceRect, AAlpha, image);
}

void TdxGPCanvas::DrawBitmap(TBitmap* ABitmap, const TRect& ARect, Byte AAlpha) {
    if (!ABitmap || ABitmap->Empty()) return;
    // Builds a temporary GDI+ image on every call, which is costly for a bitmap drawn often;
    // keeping a TdxGPImage and calling Draw avoids that.
    TdxGPImage image(ABitmap);
    Draw(&image, ARect, AAlpha);
}

// Uses the whole image as the tile and, like Draw, skips one that has no handle.
void TdxGPCanvas::DrawTile(TdxGPImage* AImage, const TRect& ARect, Byte AAlpha) {
    GpImage* image = AImage->Handle();
    if (image) GpDrawImageTiled(FHandle, ARect, AImage->ClientRect(), AAlpha, image);
}

// Creates the pen and brush a shape needs, hands them to ADraw and frees them afterwards. Either
// may arrive as null, meaning that part isn't wanted, so each callback has to test what it uses.
template <typename F>
void TdxGPCanvas::WithPenAndBrush(TColor APenColor, Byte APenAlpha, TPenStyle APenStyle, float APenWidth, TColor ABrushColor,
                                  Byte ABrushAlpha, F ADraw) {
    GpSolidFill* brush = nullptr;
    GpPen* pen = nullptr;
    // Captures by reference because both pointers are filled in later; a copy would hold the nulls
    // and leak. It also frees the brush if creating the pen fails.
    TScopeGuard release([&] {
        if (brush) dxGp().GdipDeleteBrush(brush);
        if (pen) dxGp().GdipDeletePen(pen);
    });
    if (ABrushColor != clNone) CheckGpStatus(dxGp().GdipCreateSolidFill(ColorToGpColor(ABrushColor, ABrushAlpha), &brush));
    // No pen is made for clNone, a width of zero or less, or a style outside the solid to
    // dash-dot-dot range, such as psClear.
    if (APenColor != clNone && APenWidth > 0 && APenStyle >= psSolid && APenStyle <= psDashDotDot) {
        CheckGpStatus(dxGp().GdipCreatePen1(ColorToGpColor(APenColor, APenAlpha), APenWidth, UnitPixel, &pen));
        // The cast works because the five line styles have the same order and numbers in both
        // enumerations, from solid at 0 to dash-dot-dot at 4.
        CheckGpStatus(dxGp().GdipSetPenDashStyle(pen, static_cast<GpDashStyle>(APenStyle)));
    }
    ADraw(pen, brush);
}

namespace {

// Shapes cover their rectangle without its right and bottom edges.
TRect ShapeRect(const TRect& R) { return Rect(R.Left, R.Top, R.Right - 1, R.Bottom - 1); }

}  // namespace

// GDI+ measures angles clockwise, so both are negated and callers count counter-clockwise from
// three o'clock. A start of 0 with a sweep of 90 gives the upper right quarter.
void TdxGPCanvas::Arc(const TRect& R, double AStartAngle, double ASweepAngle, TColor APenColor, Byte APenAlpha, TPenStyle APenStyle,
                      float APenWidth) {
    TRect r = ShapeRect(R);
    WithPenAndBrush(APenColor, APenAlpha, APenStyle, APenWidth, clNone, 0, [&](GpPen* pen, GpSolidFill*) {
        if (pen)
            CheckGpStatus(dxGp().GdipDrawArcI(FHandle, pen, r.Left, r.Top, r.Width(), r.Height(), static_cast<REAL>(-AStartAngle),
                                              static_cast<REAL>(-ASweepAngle)));
    });
}

void TdxGPCanvas::Ellipse(const TRect& R, TColor APenColor, TColor ABrushColor, Byte APenAlpha, Byte ABrushAlpha, TPenStyle APenStyle,
                          float APenWidth) {
    TRect r = ShapeRect(R);
    WithPenAndBrush(APenColor, APenAlpha, APenStyle, APenWidth, ABrushColor, ABrushAlpha, [&](GpPen* pen, GpSolidFill* brush) {
        // The fill comes first, here and in the other shapes, because it would otherwise cover the
        // inner part of the outline.
        if (brush) CheckGpStatus(dxGp().GdipFillEllipseI(FHandle, brush, r.Left, r.Top, r.Width(), r.Height()));
        if (pen) CheckGpStatus(dxGp().GdipDrawEllipseI(FHandle, pen, r.Left, r.Top, r.Width(), r.Height()));
    });
}

// Both end points are used as given, without the one-pixel trim that ShapeRect makes for shapes.
void TdxGPCanvas::Line(Integer X1, Integer Y1, Integer X2, Integer Y2, TColor APenColor, Byte APenAlpha, TPenStyle APenStyle,
                       float APenWidth) {
    WithPenAndBrush(APenColor, APenAlpha, APenStyle, APenWidth, clNone, 0, [&](GpPen* pen, GpSolidFill*) {
        if (pen) CheckGpStatus(dxGp().GdipDrawLineI(FHandle, pen, X1, Y1, X2, Y2));
    });
}

void TdxGPCanvas::Pie(const TRect& R, double AStartAngle, double ASweepAngle, TColor APenColor, TColor ABrushColor, Byte APenAlpha,
                      Byte ABrushAlpha, TPenStyle APenStyle, float APenWidth) {
    TRect r = ShapeRect(R);
    // Negated as in Arc, so that pies and arcs with equal angles coincide.
    auto start = static_cast<REAL>(-AStartAngle), sweep = static_cast<REAL>(-ASweepAngle);
    WithPenAndBrush(APenColor, APenAlpha, APenStyle, APenWidth, ABrushColor, ABrushAlpha, [&](GpPen* pen, GpSolidFill* brush) {
        if (brush) CheckGpStatus(dxGp().GdipFillPieI(FHandle, brush, r.Left, r.Top, r.Width(), r.Height(), start, sweep));
        if (pen) CheckGpStatus(dxGp().GdipDrawPieI(FHandle, pen, r.Left, r.Top, r.Width(), r.Height(), start, sweep));
    });
}

void TdxGPCanvas::Polygon(const std::vector<TPoint>& APoints, TColor APenColor, TColor ABrushColor, Byte APenAlpha, Byte ABrushAlpha,
                          TPenStyle APenStyle, float APenWidth) {
    // An empty list has no points to pass on, so it returns before any GDI+ object is made.
    if (APoints.empty()) return;
    std::vector<GpPoint> points;
    for (const TPoint& p : APoints) points.push_back({p.X, p.Y});
    auto count = static_cast<Integer>(points.size());
    WithPenAndBrush(APenColor, APenAlpha, APenStyle, APenWidth, ABrushColor, ABrushAlpha, [&](GpPen* pen, GpSolidFill* brush) {
        // With the alternate fill mode, areas that the outline encloses twice stay unfilled, like
        // the centre of a five-pointed star drawn in one stroke.
        if (brush) CheckGpStatus(dxGp().GdipFillPolygonI(FHandle, brush, points.data(), count, FillModeAlternate));
        // A single point has no outline, so the pen is used from two points on. GDI+ joins the
        // last point to the first.
        if (pen && count > 1) CheckGpStatus(dxGp().GdipDrawPolygonI(FHandle, pen, points.data(), count));
    });
}

// The points are already in GDI+'s floating-point form and go in without a copy; otherwise this
// matches the integer version.
void TdxGPCanvas::Polygon(const std::vector<GpPointF>& APoints, TColor APenColor, TColor ABrushColor, Byte APenAlpha, Byte ABrushAlpha,
                          TPenStyle APenStyle, float APenWidth) {
    if (APoints.empty()) return;
    auto count = static_cast<Integer>(APoints.size());
    WithPenAndBrush(APenColor, APenAlpha, APenStyle, APenWidth, ABrushColor, ABrushAlpha, [&](GpPen* pen, GpSolidFill* brush) {
        if (brush) CheckGpStatus(dxGp().GdipFillPolygon(FHandle, brush, APoints.data(), count, FillModeAlternate));
        if (pen && count > 1) CheckGpStatus(dxGp().GdipDrawPolygon(FHandle, pen, APoints.data(), count));
    });
}

// Stays open, unlike Polygon, and has no fill. Fewer than two points make no line and are ignored.
void TdxGPCanvas::Polyline(const std::vector<TPoint>& APoints, TColor APenColor, Byte APenAlpha, TPenStyle APenStyle, float APenWidth) {
    if (APoints.size() < 2) return;
    std::vector<GpPoint> points;
    for (const TPoint& p : APoints) points.push_back({p.X, p.Y});
    WithPenAndBrush(APenColor, APenAlpha, APenStyle, APenWidth, clNone, 0, [&](GpPen* pen, GpSolidFill*) {
        if (pen) CheckGpStatus(dxGp().GdipDrawLinesI(FHandle, pen, points.data(), static_cast<Integer>(points.size())));
    });
}

void TdxGPCanvas::Rectangle(const TRect& R, TColor APenColor, TColor ABrushColor, Byte APenAlpha, Byte ABrushAlpha, TPenStyle APenStyle,
                            float APenWidth) {
    // An R of 0 to 10 becomes 0 to 9: a one-pixel outline then covers columns 0 to 9 and stays
    // inside R, while the fill covers 0 to 8.
    TRect r = ShapeRect(R);
    WithPenAndBrush(APenColor, APenAlpha, APenStyle, APenWidth, ABrushColor, ABrushAlpha, [&](GpPen* pen, GpSolidFill* brush) {
        if (brush) CheckGpStatus(dxGp().GdipFillRectangleI(FHandle, brush, r.Left, r.Top, r.Width(), r.Height()));
        if (pen) CheckGpStatus(dxGp().GdipDrawRectangleI(FHandle, pen, r.Left, r.Top, r.Width(), r.Height()));
    });
}

// Builds a closed path clockwise from the top left corner, so that fill and outline share the same
// curve.
void TdxGPCanvas::RoundRect(const TRect& R, TColor APenColor, TColor ABrushColor, Integer ARadiusX, Integer ARadiusY, Byte APenAlpha,
                            Byte ABrushAlpha, TPenStyle APenStyle, float APenWidth) {
    TRect r = ShapeRect(R);
    // Corners take at most a third of each side.
    REAL cw = static_cast<REAL>(std::min(ARadiusX, r.Width() / 3)), ch = static_cast<REAL>(std::min(ARadiusY, r.Height() / 3));
    // Happens for a radius of zero or a side under 3 pixels. R is passed on, not r, because
    // Rectangle trims the edges itself and would otherwise do so twice.
    if (cw <= 0 || ch <= 0) return Rectangle(R, APenColor, ABrushColor, APenAlpha, ABrushAlpha, APenStyle, APenWidth);
    REAL left = static_cast<REAL>(r.Left), top = static_cast<REAL>(r.Top), right = static_cast<REAL>(r.Right),
         bottom = static_cast<REAL>(r.Bottom);
    GpPath* path = nullptr;
    CheckGpStatus(dxGp().GdipCreatePath(FillModeAlternate, &path));
    TScopeGuard release([path] { dxGp().GdipDeletePath(path); });
    CheckGpStatus(dxGp().GdipStartPathFigure(path));
    // cw and ch are the full size of the ellipse each corner is cut from, so a curve takes half of
    // them. R of 100 by 40 with radii of 20 gives r of 99 by 39, cw 20 and ch 13, and the corner
    // spans 10 by 6.5.
    CheckGpStatus(dxGp().GdipAddPathArc(path, left, top, cw, ch, 180, 90));
    // Each line starts where the last arc ended, half an ellipse in from the corner, and stops
    // where the next begins.
    CheckGpStatus(dxGp().GdipAddPathLine(path, left + cw / 2, top, right - cw / 2, top));
    CheckGpStatus(dxGp().GdipAddPathArc(path, right - cw, top, cw, ch, 270, 90));
    CheckGpStatus(dxGp().GdipAddPathLine(path, right, top + ch / 2, right, bottom - ch / 2));
    CheckGpStatus(dxGp().GdipAddPathArc(path, right - cw, bottom - ch, cw, ch, 0, 90));
    CheckGpStatus(dxGp().GdipAddPathLine(path, right - cw / 2, bottom, left + cw / 2, bottom));
    CheckGpStatus(dxGp().GdipAddPathArc(path, left, bottom - ch, cw, ch, 90, 90));
    CheckGpStatus(dxGp().GdipAddPathLine(path, left, bottom - ch / 2, left, top + ch / 2));
    CheckGpStatus(dxGp().GdipClosePathFigure(path));
    WithPenAndBrush(APenColor, APenAlpha, APenStyle, APenWidth, ABrushColor, ABrushAlpha, [&](GpPen* pen, GpSolidFill* brush) {
        if (brush) CheckGpStatus(dxGp().GdipFillPath(FHandle, brush, path));
        if (pen) CheckGpStatus(dxGp().GdipDrawPath(FHandle, pen, path));
    });
}

// Until ReleaseHDC is called with this DC, GDI+ treats the graphics as busy and refuses to draw on
// it, so keep the pair close together.
HDC TdxGPCanvas::GetHDC() {
    HDC dc = nullptr;
    CheckGpStatus(dxGp().GdipGetDC(FHandle, &dc));
    return dc;
}

void TdxGPCanvas::ReleaseHDC(HDC DC) { CheckGpStatus(dxGp().GdipReleaseDC(FHandle, DC)); }

// ---- Paint canvases

TdxGPCustomPaintCanvas::~TdxGPCustomPaintCanvas() { delete FBuffer; }

// Opens a paint on DC, directly or through a buffer; EndPaint must follow, since it frees the
// graphics and copies the buffer out.
void TdxGPCustomPaintCanvas::BeginPaint(HDC DC, const TRect& R) {
    // Must come before the fields are overwritten. A nested paint's outer buffer lives on in the
    // saved state, which is why FBuffer can be cleared below without being deleted.
    SaveState();
    FDrawRect = R;
    FDrawDC = DC;
    FBuffer = nullptr;
    // EndPaint deletes the graphics made here, so the base destructor must not do it again.
    FOwnsHandle = false;
    HDC drawDC = DC;
    if (IsLowColorOrLayeredDC(DC)) {
        // The buffer starts as a copy of what is under the rectangle, and keeps the DC's
        // coordinates through its window origin.
        FBuffer = new TBitmap;
        FBuffer->SetPixelFormat(pf32bit);
        FBuffer->SetSize(R.Width() + 1, R.Height() + 1);
        // The lock keeps the bitmap's DC alive while the graphics draws on it; EndPaint unlocks
        // it.
        FBuffer->Canvas()->Lock();
        drawDC = FBuffer->Canvas()->Handle();
        // Copied before the origin moves, since the target 0, 0 means the buffer's corner only
        // until then. Afterwards, with R.Left at 200, drawing at 210 lands in the buffer's column
        // 10.
        BitBlt(drawDC, 0, 0, FBuffer->Width(), FBuffer->Height(), DC, R.Left, R.Top, SRCCOPY);
        SetWindowOrgEx(drawDC, R.Left, R.Top, nullptr);
    }
    // Cleared first so that a failed creation doesn't leave an outer paint's graphics in FHandle.
    FHandle = nullptr;
    CheckGpStatus(dxGp().GdipCreateFromHDC(drawDC, &FHandle));
}

// Draws on a graphics that stays the caller's. The null FDrawDC marks this case, and EndPaint then
// leaves the graphics alone.
void TdxGPCustomPaintCanvas::BeginPaint(GpGraphics* AHandle) {
    SaveState();
    FDrawRect = TRect{};
    FDrawDC = nullptr;
    FBuffer = nullptr;
    FOwnsHandle = false;
    FHandle = AHandle;
}

void TdxGPCustomPaintCanvas::EndPaint() {
    // Deleting the graphics completes its drawing, so this has to come before the buffer is copied
    // to the DC.
    if (FDrawDC && FHandle) dxGp().GdipDeleteGraphics(FHandle);
    FHandle = nullptr;
    if (FBuffer) {
        std::unique_ptr<TBitmap> buffer(FBuffer);
        FBuffer = nullptr;
        HDC bufferDC = buffer->Canvas()->Handle();
        // The temporary canvas may change the DC's settings and selected objects; restoring gives
        // the caller back the DC as it was.
        int saved = SaveDC(FDrawDC);
        // Undoes the shift from BeginPaint. With the origin still at FDrawRect's corner, the copy
        // would read from outside the buffer.
        SetWindowOrgEx(bufferDC, 0, 0, nullptr);
        {
            TCanvas target;
            target.SetHandle(FDrawDC);
            target.Draw(FDrawRect.Left, FDrawRect.Top, buffer.get());
            // Detaches the DC, which belongs to the caller, before the temporary canvas is
            // destroyed.
            target.SetHandle(nullptr);
        }
        RestoreDC(FDrawDC, saved);
        buffer->Canvas()->Unlock();
    }
    // Comes last because it overwrites FDrawRect and FDrawDC, which the copy above still needs.
    RestoreState();
}

// Pushes the current paint on a stack, which is what lets one shared canvas be used by nested
// paints.
void TdxGPPaintCanvas::SaveState() {
    // Grows by four entries at a time, 0 to 4 to 8, and keeps them for later paints; FCounter, not
    // the vector's size, is the depth.
    if (FCounter >= static_cast<Integer>(FSavedStates.size()))
        FSavedStates.resize(std::max<std::size_t>(std::size_t(FCounter) + 1, FSavedStates.size() + 4));
    FSavedStates[std::size_t(FCounter)] = {FHandle, FBuffer, FDrawRect, FDrawDC};
    ++FCounter;
}

// Pops what the matching SaveState stored. With nothing saved it leaves the fields unchanged.
void TdxGPPaintCanvas::RestoreState() {
    if (FCounter == 0) return;
    --FCounter;
    const TdxGPPaintCanvasState& state = FSavedStates[std::size_t(FCounter)];
    FHandle = state.Handle;
    FBuffer = state.Buffer;
    FDrawRect = state.DrawRect;
    FDrawDC = state.DC;
}

// ---- The unit

namespace {

void ClassesStartUp() {
    TSharedObjects& shared = Shared();
    // Done before the GDI+ check, so the function is looked up even where GDI+ is missing.
    shared.user32 = LoadLibrary(u"user32.dll");
    shared.windowFromDC = shared.user32 ? reinterpret_cast<TSharedObjects::TWindowFromDC>(GetProcAddress(shared.user32, "WindowFromDC"))
                                        : nullptr;
    // Without GDI+ the graphic classes stay unregistered, and registered stays false.
    if (!CheckGdiPlusLoaded()) return;
    EnsureImageEncoders();
    RegisterClasses({TdxPNGImage::StaticClass(), TdxSmartImage::StaticClass()});
    TPicture::RegisterFileFormat(u"PNG", u"PNG graphics", TdxPNGImage::StaticClass());
    TPicture::RegisterFileFormat(u"TIF;*.GIF;*.BMP;*.JPG;*.JPEG", u"All graphics", TdxSmartImage::StaticClass());
    shared.registered = true;
}

void ClassesShutDown() {
    TSharedObjects& shared = Shared();
    // Both objects release GDI+ handles in their destructors, so they go while the library can
    // still be called.
    shared.alphaBlendAttributes.reset();
    shared.paintCanvas.reset();
    // Undoes the registration in reverse, and clearing the flag keeps a second call from repeating
    // it.
    if (shared.registered) {
        TPicture::UnregisterGraphicClass(TdxSmartImage::StaticClass());
        TPicture::UnregisterGraphicClass(TdxPNGImage::StaticClass());
        UnRegisterClasses({TdxPNGImage::StaticClass(), TdxSmartImage::StaticClass()});
        shared.registered = false;
    }
    if (shared.user32) FreeLibrary(shared.user32);
    shared.user32 = nullptr;
    // The pointer leads into the library just released, so it is cleared along with the module
    // handle.
    shared.windowFromDC = nullptr;
}

}  // namespace

void dxGDIPlusClassesInitialization() { GetUnitsLoader()->AddUnit(&ClassesStartUp, &ClassesShutDown); }

// The unit is identified by its shut-down function, so this has to be the one given to AddUnit.
void dxGDIPlusClassesFinalization() { GetUnitsLoader()->RemoveUnit(&ClassesShutDown); }
