#pragma once
// Images with alpha channels and a drawing surface over GDI+: TdxGPImage holds one GDI+ image,
// made lazily from pixels or encoded bytes, loads and saves it through GDI+'s codecs and
// converts it from and to host bitmaps; TdxSmartImage and TdxPNGImage are the picture formats
// the host's TPicture knows; TdxGPCanvas and its paint canvases draw images, tiles and shapes;
// the Gp* routines are shared by the canvas and the painters. Every GDI+ status is checked
// (EdxGdipException).

#include "controls/core/dxGDIPlusAPI.h"
#include "platform/rtl/StreamAdapter.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Graphics.h"

#include <memory>
#include <vector>

enum TdxImageDataFormat { dxImageUnknown, dxImageBitmap, dxImageJpeg, dxImagePng, dxImageTiff, dxImageGif };
enum TdxGPInterpolationMode {
    imDefault,
    imLowQuality,
    imHighQuality,
    imBilinear,
    imBicubic,
    imNearestNeighbor,
    imHighQualityBilinear,
    imHighQualityBicubic
};
enum TdxGPSmoothingMode { smDefault, smHighSpeed, smHighQuality, smNone, smAntiAlias };

// A memory stream whose blocks come from GDI+'s allocator, so GDI+ may keep reading them.
class TdxGPMemoryStream : public TMemoryStream {
    QV_CLASS(TdxGPMemoryStream, TMemoryStream)
    TdxGPMemoryStream() = default;
    ~TdxGPMemoryStream() override;

protected:
    // Exactly the capacity asked for; the old content is copied as far as it fits.
    Pointer Realloc(NativeInt& newCapacity) override;

private:
    bool fromGdiPlus_ = false;  // the current block came from GDI+'s allocator
};

class TdxGPStreamAdapter : public TStreamAdapter {
    QV_CLASS(TdxGPStreamAdapter, TStreamAdapter)
    using TStreamAdapter::TStreamAdapter;
    // S_OK without a record; otherwise the record is cleared first and any error answers
    // E_UNEXPECTED.
    HRESULT Stat(STATSTG* statstg, Cardinal grfStatFlag) override;
};

// Image content not yet turned into a GDI+ image: 32-bit pixels or encoded bytes, never both.
class TdxGPImageData : public TObject {
    QV_CLASS(TdxGPImageData, TObject)
    TdxGPImageData() = default;
    ~TdxGPImageData() override = default;

    void Assign(const TdxGPImageData& ASource);
    void Clear();
    bool Empty() const { return FBits.empty() && !FData; }

    TRGBColors FBits;  // premultiplied, rows from the top
    TSize FBitsBounds;
    std::unique_ptr<TdxGPMemoryStream> FData;
    TSize FNewSize;
};

class TdxGPImageDataHelper {
public:
    // Reads 14 bytes and steps back: whether they start with "BM".
    static bool IsBitmapStream(TStream* AStream);
};

class TdxGPAlphaBlendAttributes : public TdxGpBase {
    QV_CLASS(TdxGPAlphaBlendAttributes, TdxGpBase)
    TdxGPAlphaBlendAttributes();
    ~TdxGPAlphaBlendAttributes() override;

    Byte Alpha() const { return FAlpha; }
    void SetAlpha(Byte AValue);
    GpImageAttributes* Handle() const { return FHandle; }

private:
    Byte FAlpha = 255;
    ColorMatrix FColorMatrix;
    GpImageAttributes* FHandle = nullptr;
};

class TdxGPImage;

class TdxGPCanvas : public TdxGpBase {
    QV_CLASS(TdxGPCanvas, TdxGpBase)
    TdxGPCanvas() = default;
    // Wraps a graphics handle that stays the caller's.
    explicit TdxGPCanvas(GpGraphics* AHandle);
    // Draws on the DC through a graphics of its own.
    explicit TdxGPCanvas(HDC DC);
    ~TdxGPCanvas() override;

    GpGraphics* Handle() const { return FHandle; }
    TdxGPInterpolationMode InterpolationMode();
    void SetInterpolationMode(TdxGPInterpolationMode AValue);
    TdxGPSmoothingMode SmoothingMode();
    void SetSmoothingMode(TdxGPSmoothingMode AValue);

    void Clear(TColor AColor);
    void Draw(TdxGPImage* AImage, const TRect& ARect, Byte AAlpha = 255);
    void Draw(TdxGPImage* AImage, const TRect& ADestRect, Byte AAlpha, const TRect& ASourceRect);
    void DrawBitmap(TBitmap* ABitmap, const TRect& ARect, Byte AAlpha = 255);
    void DrawTile(TdxGPImage* AImage, const TRect& ARect, Byte AAlpha = 255);

    // Angles are the host's: degrees counter-clockwise.
    void Arc(const TRect& R, double AStartAngle, double ASweepAngle, TColor APenColor, Byte APenAlpha = 255,
             TPenStyle APenStyle = psSolid, float APenWidth = 1);
    void Ellipse(const TRect& R, TColor APenColor, TColor ABrushColor, Byte APenAlpha = 255, Byte ABrushAlpha = 255,
                 TPenStyle APenStyle = psSolid, float APenWidth = 1);
    void Line(Integer X1, Integer Y1, Integer X2, Integer Y2, TColor APenColor, Byte APenAlpha = 255, TPenStyle APenStyle = psSolid,
              float APenWidth = 1);
    void Pie(const TRect& R, double AStartAngle, double ASweepAngle, TColor APenColor, TColor ABrushColor, Byte APenAlpha = 255,
             Byte ABrushAlpha = 255, TPenStyle APenStyle = psSolid, float APenWidth = 1);
    void Polygon(const std::vector<TPoint>& APoints, TColor APenColor, TColor ABrushColor, Byte APenAlpha = 255,
                 Byte ABrushAlpha = 255, TPenStyle APenStyle = psSolid, float APenWidth = 1);
    void Polygon(const std::vector<GpPointF>& APoints, TColor APenColor, TColor ABrushColor, Byte APenAlpha = 255,
                 Byte ABrushAlpha = 255, TPenStyle APenStyle = psSolid, float APenWidth = 1);
    void Polyline(const std::vector<TPoint>& APoints, TColor APenColor, Byte APenAlpha = 255, TPenStyle APenStyle = psSolid,
                  float APenWidth = 1);
    void Rectangle(const TRect& R, TColor APenColor, TColor ABrushColor, Byte APenAlpha = 255, Byte ABrushAlpha = 255,
                   TPenStyle APenStyle = psSolid, float APenWidth = 1);
    void RoundRect(const TRect& R, TColor APenColor, TColor ABrushColor, Integer ARadiusX, Integer ARadiusY, Byte APenAlpha = 255,
                   Byte ABrushAlpha = 255, TPenStyle APenStyle = psSolid, float APenWidth = 1);

    HDC GetHDC();
    void ReleaseHDC(HDC DC);

protected:
    GpGraphics* FHandle = nullptr;
    bool FOwnsHandle = false;

private:
    // Runs the drawing with a pen (nil when no outline is drawn) and a brush (nil when no fill).
    template <typename F>
    void WithPenAndBrush(TColor APenColor, Byte APenAlpha, TPenStyle APenStyle, float APenWidth, TColor ABrushColor, Byte ABrushAlpha,
                         F ADraw);
};

class TdxGPGraphics : public TdxGPCanvas {
    QV_CLASS(TdxGPGraphics, TdxGPCanvas)
    using TdxGPCanvas::TdxGPCanvas;
};

class TdxGPCustomPaintCanvas : public TdxGPGraphics {
    QV_CLASS(TdxGPCustomPaintCanvas, TdxGPGraphics)
    TdxGPCustomPaintCanvas() = default;
    ~TdxGPCustomPaintCanvas() override;

    // On a DC that cannot take GDI+ drawing directly (low colour, printer, layered window) the
    // drawing goes to a 32-bit buffer copied back by EndPaint.
    void BeginPaint(HDC DC, const TRect& R);
    // On a graphics handle that stays the caller's.
    void BeginPaint(GpGraphics* AHandle);
    void EndPaint();

    TBitmap* Buffer() const { return FBuffer; }

protected:
    virtual void SaveState() {}
    virtual void RestoreState() {}

    TBitmap* FBuffer = nullptr;
    TRect FDrawRect;
    HDC FDrawDC = nullptr;
};

struct TdxGPPaintCanvasState {
    GpGraphics* Handle = nullptr;
    TBitmap* Buffer = nullptr;
    TRect DrawRect;
    HDC DC = nullptr;
};

// Keeps a stack of paint states, so one instance serves nested painting.
class TdxGPPaintCanvas : public TdxGPCustomPaintCanvas {
    QV_CLASS(TdxGPPaintCanvas, TdxGPCustomPaintCanvas)
    TdxGPPaintCanvas() = default;

    Integer SavedStateCount() const { return FCounter; }

protected:
    void SaveState() override;
    void RestoreState() override;

private:
    Integer FCounter = 0;
    std::vector<TdxGPPaintCanvasState> FSavedStates;
};

class TdxGPImage : public TGraphic {
    QV_CLASS(TdxGPImage, TGraphic)
    TdxGPImage();
    // Filled with a 32-bit value (blue in the lowest byte, alpha in the highest).
    TdxGPImage(const TSize& ASize, Cardinal AColor);
    TdxGPImage(const TRect& ARect, Cardinal AColor) : TdxGPImage(TSize{ARect.Width(), ARect.Height()}, AColor) {}
    TdxGPImage(Integer AWidth, Integer AHeight, Cardinal AColor = 0) : TdxGPImage(TSize{AWidth, AHeight}, AColor) {}
    explicit TdxGPImage(TBitmap* ABitmap);
    explicit TdxGPImage(HBITMAP ABitmap);
    // Premultiplied pixels, rows from the top; without alpha every pixel is made opaque.
    TdxGPImage(Integer AWidth, Integer AHeight, const TRGBColors& ABits, bool AHasAlphaChannel);
    explicit TdxGPImage(TStream* AStream);
    ~TdxGPImage() override;

    void Assign(TPersistent* ASource) override;
    virtual TdxGPImage* Clone();
    // Same size and, when both have pixels, the same pixels.
    virtual bool Compare(TdxGPImage* AImage);
    // Every pixel takes the colour, scaled by its own alpha; clNone and clDefault do nothing.
    virtual void ChangeColor(TColor AColor);
    virtual void Clear();
    // A new 32-bit host bitmap; the caller frees it.
    virtual TBitmap* GetAsBitmap();
    virtual void Resize(Integer AWidth, Integer AHeight);
    void Resize(const TSize& ASize) { Resize(ASize.cx, ASize.cy); }
    void Scale(Integer M, Integer D);
    virtual void SetBitmap(TBitmap* ABitmap);
    void ConvertToBitmap();
    // A new image of this one's size: this image at ASourceAlpha, the overlay stretched over it.
    TdxGPImage* MakeComposition(TdxGPImage* AOverlayImage, Byte AOverlayAlpha, Byte ASourceAlpha = 255);

    void LoadFromBits(Integer AWidth, Integer AHeight, const TRGBColors& ABits, bool AHasAlphaChannel);
    void LoadFromResource(NativeUInt AInstance, const String& AResName, const String& AResType);
    // A blob (see the unit's description of field headers); anything else loads nothing.
    void LoadFromFieldValue(const Variant& AValue);
    void LoadFromStream(TStream* AStream) override;
    void SaveToStream(TStream* AStream) override;
    void SaveToStreamByCodec(TStream* AStream, TdxImageDataFormat AFormat);
    // Through a 32-bit bitmap (CF_DIB); saved composed over white, as programs without alpha
    // expect a pasted picture.
    void LoadFromClipboardFormat(Word AFormat, HGLOBAL AData, HPALETTE APalette) override;
    void SaveToClipboardFormat(Word& AFormat, HGLOBAL& AData, HPALETTE& APalette) override;
    void StretchDraw(HDC DC, const TRect& ADest, Byte AAlpha = 255);
    void StretchDraw(HDC DC, const TRect& ADest, const TRect& ASource, Byte AAlpha = 255);

    bool Empty() override;
    Integer Width() override;
    Integer Height() override;
    void SetWidth(Integer) override {}
    void SetHeight(Integer) override {}
    void SetSize(Integer, Integer) override {}
    bool Transparent() override { return IsAlphaUsed(); }
    TSize Size();
    TRect ClientRect();

    GpImage* Handle();
    void SetHandle(GpImage* AValue);
    bool HandleAllocated() const { return FHandle != nullptr; }
    TdxImageDataFormat ImageDataFormat();
    void SetImageDataFormat(TdxImageDataFormat AValue);
    bool IsAlphaUsed();

    // The pixels, premultiplied, rows from the top (empty for an empty image).
    TRGBColors GetBitmapBits();

protected:
    void AssignTo(TPersistent* ADest) override;
    void Changed(TObject* Sender) override;
    void Draw(TCanvas* ACanvas, const TRect& ARect) override;
    virtual void AssignFromGPImage(TdxGPImage* AImage);
    virtual void AssignFromGraphic(TGraphic* AGraphic);
    virtual bool IsHandleUpToDate();

    void FreeHandle();
    void HandleNeeded();
    void CreateHandle();
    void CreateHandleFromBitmap(TBitmap* ABitmap);
    void CreateHandleFromBits(Integer AWidth, Integer AHeight, const TRGBColors& ABits);
    void CreateHandleFromStream(TStream* AStream);
    void DetermineImageDataFormat();

    GpImage* FHandle = nullptr;
    std::unique_ptr<TdxGPImageData> FImageData;
    TdxImageDataFormat FImageDataFormat = dxImageUnknown;
    bool FIsAlphaUsed = false;
    bool FIsAlphaUsedAssigned = false;
};

// Kept in form files as its encoded image.
class TdxSmartImage : public TdxGPImage {
    QV_CLASS(TdxSmartImage, TdxGPImage)
    using TdxGPImage::TdxGPImage;

protected:
    void ReadData(TStream* AStream) override;
    void WriteData(TStream* AStream) override;
};

// Always saved as PNG.
class TdxPNGImage : public TdxSmartImage {
    QV_CLASS(TdxPNGImage, TdxSmartImage)
    using TdxSmartImage::TdxSmartImage;
    void SaveToStream(TStream* AStream) override;
};

// ---- Shared drawing routines on GDI+ graphics handles

void GpDrawImageRect(GpGraphics* G, const TRect& ADestRect, const TRect& ASourceRect, Byte AAlpha, GpImage* AImage);
void GpDrawImageTiled(GpGraphics* G, const TRect& ADestRect, const TRect& ASourceRect, Byte AAlpha, GpImage* AImage);
void GpFillRectSolid(GpGraphics* G, const TRect& ARect, ARGB AColor);
void GpFillRectGradient(GpGraphics* G, const TRect& ARect, ARGB AColor1, LinearGradientMode AMode, ARGB AColor2);
void GpFillRectOnDC(HDC DC, const TRect& ARect, TColor AColor, Byte AAlpha = 255);
TdxGPCustomPaintCanvas* CreateGpPaintCanvasOnDC(GpGraphics* AHandle);
TdxGPCustomPaintCanvas* CreateGpPaintCanvasOnRect(HDC DC, const TRect& ARect);
void FreeGpPaintCanvas(TdxGPCustomPaintCanvas*& ACanvas);
bool IsLowColorOrLayeredDC(HDC DC);
TdxImageDataFormat GpRawFormatToImageDataFormat(const GUID& ARawFormat);
// EdxException "dxGetImageEncoder fails" for a format without an encoder.
CLSID GetImageEncoderId(TdxImageDataFormat AFormat);

TdxGPAlphaBlendAttributes* GetAlphaBlendAttributes(Byte AAlpha);
TdxGPPaintCanvas* GetSharedGpPaintCanvas();

// Binds WindowFromDC and, with GDI+ available, looks up the encoders and registers the
// picture formats; shut-down undoes it and frees the shared objects.
void dxGDIPlusClassesInitialization();
void dxGDIPlusClassesFinalization();
