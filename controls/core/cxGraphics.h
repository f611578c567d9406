#pragma once
// The library's drawing surface: TcxCanvas wraps a host canvas (without owning it) and adds
// colour-aware fills and frames, a stack of saved clip regions, saved device-context and
// font/brush/pen states, pies by angle and the rearrangement of bitmap pixels. TcxRegion owns
// one region handle and combines it with others. TcxControlCanvas serves a control's paint with
// a shifted window origin.

#include "controls/core/cxGeometry.h"
#include "controls/core/dxCore.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SwapIntegers.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImgList.h"
#include "platform/win/Font.h"
#include "platform/win/Windows.h"

#include <memory>
#include <vector>

enum TcxBorder { bLeft, bTop, bRight, bBottom };
using TcxBorders = TSet<TcxBorder>;
inline const TcxBorders cxBordersAll{bLeft, bTop, bRight, bBottom};

// Mapped to the region combine modes copy, or, difference and and.
enum TcxRegionOperation { roSet, roAdd, roSubtract, roIntersect };
// raPlus90 turns counter-clockwise.
enum TcxRotationAngle { ra0, raPlus90, raMinus90, ra180 };
enum TcxAlignmentVert { vaTop, vaBottom, vaCenter };

// The library's text-output flags.
constexpr Integer tfAlignLeft = 0x0001;
constexpr Integer tfAlignRight = 0x0002;
constexpr Integer tfAlignHCenter = 0x0004;
constexpr Integer tfAlignTop = 0x0008;
constexpr Integer tfAlignBottom = 0x0010;
constexpr Integer tfAlignVCenter = 0x0020;
constexpr Integer tfSingleLine = 0x0040;
constexpr Integer tfNoClip = 0x0080;
constexpr Integer tfExpandTabs = 0x0100;
constexpr Integer tfShowPrefix = 0x0200;
constexpr Integer tfWordBreak = 0x0400;
constexpr Integer tfEndEllipsis = 0x0800;
constexpr Integer tfCalcOnly = 0x1000;
constexpr Integer tfPathEllipsis = 0x2000;
constexpr Integer tfNoCharBreak = 0x4000;
constexpr Integer tfNoFullWidthCharBreak = 0x8000;


// The Windows text-drawing flags of library text flags; prefixes are off unless tfShowPrefix.
UINT TextFlagsToDrawTextFlags(Integer AFlags);

struct TcxViewParams {
    TBitmap* Bitmap = nullptr;
    TColor Color = clDefault;
    TFont* Font = nullptr;
    TColor TextColor = clDefault;
};

struct TcxDCState {
    HDC Handle = nullptr;
    Integer State = 0;
};

// Copies of the canvas's drawing objects, owned by the state.
struct TcxCanvasState {
    std::unique_ptr<TFont> Font;
    std::unique_ptr<TBrush> Brush;
    std::unique_ptr<TPen> Pen;
};

// Stands for "no clip region" wherever a real region is needed to combine with.
inline constexpr TRect cxMaxClipRect{0, 0, 30000, 30000};

class TcxRegion : public TObject {
    QV_CLASS(TcxRegion, TObject)
    // The empty region.
    TcxRegion();
    // Takes ownership of the handle.
    explicit TcxRegion(HRGN AHandle);
    explicit TcxRegion(const TRect& ABounds);
    TcxRegion(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom);
    ~TcxRegion() override;

    // The window's own region; for a window without one, its whole rectangle at (0, 0).
    static std::unique_ptr<TcxRegion> CreateFromWindow(HWND AHandle);
    // A round-rectangle region from (Left + 1, Top + 1) to (Right, Bottom).
    static std::unique_ptr<TcxRegion> CreateRoundCorners(const TRect& ABounds, Integer AWidthEllepse,
                                                         Integer AHeightEllepse);
    static std::unique_ptr<TcxRegion> CreateRoundCorners(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom,
                                                         Integer AWidthEllepse, Integer AHeightEllepse);

    // roSet copies ARegion, the others combine with it; ARegion is freed when ADestroyRegion
    // (a region combined with itself is never freed).
    void Combine(TcxRegion* ARegion, TcxRegionOperation AOperation, bool ADestroyRegion = true);
    void Combine(const TRect& R, TcxRegionOperation AOperation);
    // False for none; true when both are empty or cover the same pixels.
    bool IsEqual(const TcxRegion* ARegion) const;
    bool IsEqual(HRGN ARegionHandle) const;
    void Offset(const TPoint& P) { Offset(P.X, P.Y); }
    void Offset(Integer DX, Integer DY);
    bool PtInRegion(const TPoint& Pt) const { return PtInRegion(Pt.X, Pt.Y); }
    bool PtInRegion(Integer X, Integer Y) const;
    bool RectInRegion(const TRect& R) const;
    bool RectInRegion(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom) const {
        return RectInRegion(TRect{ALeft, ATop, ARight, ABottom});
    }

    static bool PointInRegionHandle(HRGN ARegion, const TPoint& P);

    // Plain access to the field: writing does not delete the previous handle.
    HRGN Handle() const { return FHandle; }
    void SetHandle(HRGN Value) { FHandle = Value; }
    // The bounding box, the empty rectangle for an empty region.
    TRect BoundsRect() const;
    bool IsEmpty() const;

private:
    HRGN FHandle = nullptr;
};

class TcxCanvas : public TObject {
    QV_CLASS(TcxCanvas, TObject)
    // Wraps the canvas without owning it.
    explicit TcxCanvas(TCanvas* ACanvas);
    ~TcxCanvas() override;

    // ---- Forwarded to the wrapped canvas
    void Arc(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
        FCanvas->Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
    }
    void ArcTo(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
        FCanvas->ArcTo(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
    }
    void Chord(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
        FCanvas->Chord(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
    }
    void Pie(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
        FCanvas->Pie(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
    }
    void Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2) { FCanvas->Ellipse(X1, Y1, X2, Y2); }
    void Ellipse(const TRect& R) { FCanvas->Ellipse(R); }
    void Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2) { FCanvas->Rectangle(X1, Y1, X2, Y2); }
    void Rectangle(const TRect& R) { FCanvas->Rectangle(R); }
    void RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3) {
        FCanvas->RoundRect(X1, Y1, X2, Y2, X3, Y3);
    }
    void LineTo(Integer X, Integer Y) { FCanvas->LineTo(X, Y); }
    void MoveTo(Integer X, Integer Y) { FCanvas->MoveTo(X, Y); }
    void Polygon(const std::vector<TPoint>& Points) { FCanvas->Polygon(Points); }
    void Polyline(const std::vector<TPoint>& Points) { FCanvas->Polyline(Points); }
    void PolyBezier(const std::vector<TPoint>& Points) { FCanvas->PolyBezier(Points); }
    void PolyBezierTo(const std::vector<TPoint>& Points) { FCanvas->PolyBezierTo(Points); }
    void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
        FCanvas->BrushCopy(Dest, Bitmap, Source, Color);
    }
    void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) { FCanvas->CopyRect(Dest, Canvas, Source); }
    void Draw(Integer X, Integer Y, TGraphic* Graphic) { FCanvas->Draw(X, Y, Graphic); }
    void Draw(Integer X, Integer Y, TGraphic* Graphic, Byte Opacity) { FCanvas->Draw(X, Y, Graphic, Opacity); }
    void StretchDraw(const TRect& R, TGraphic* Graphic) { FCanvas->StretchDraw(R, Graphic); }
    void FloodFill(Integer X, Integer Y, TColor Color, TFillStyle FillStyle) {
        FCanvas->FloodFill(X, Y, Color, FillStyle);
    }
    void TextOut(Integer X, Integer Y, const String& Text) { FCanvas->TextOut(X, Y, Text); }
    void Refresh() { FCanvas->Refresh(); }
    bool HandleAllocated() const { return FCanvas->HandleAllocated(); }
    void BeginPath();
    void EndPath();
    void WidenPath();
    bool RectVisible(const TRect& R);
    void ExcludeClipRect(const TRect& R);
    void IntersectClipRect(const TRect& R);

    // ---- Fills and frames
    // clNone draws nothing; clDefault fills with the current brush colour.
    void FillRect(const TRect& R, TColor AColor);
    // Tiles the bitmap (aligned with multiples of its size), or fills with the brush when there
    // is none; then takes R out of the clip region when AExcludeRect.
    void FillRect(const TRect& R, TBitmap* ABitmap = nullptr, bool AExcludeRect = false);
    void FillRect(const TRect& R, const TcxViewParams& AParams, bool AExcludeRect = false);
    void Rectangle(TRect R, const TcxViewParams& AParams, TcxBorders ABorders, TColor ABorderColor,
                   Integer ALineWidth = 1, bool AExcludeRect = false);
    void FrameRect(const TRect& R, TColor Color = clDefault, Integer ALineWidth = 1,
                   TcxBorders ABorders = cxBordersAll, bool AExcludeFrame = false);
    void ExcludeFrameRect(const TRect& R, Integer ALineWidth = 1, TcxBorders ABorders = cxBordersAll);
    // Left and top in one colour, right and bottom in the other; later sides cover earlier ones
    // at the corners.
    void DrawComplexFrame(const TRect& R, TColor ALeftTopColor, TColor ARightBottomColor,
                          TcxBorders ABorders = cxBordersAll, Integer ABorderWidth = 1);
    void DrawEdge(const TRect& R, bool ASunken, bool AOuter, TcxBorders ABorders = cxBordersAll);
    void DrawFocusRect(const TRect& R);
    void DrawFocusRectEx(const TRect& R, TcxBorders ABorders, bool AExclude = false);
    void DrawDesignSelection(const TRect& ARect, Integer AWidth = 2);
    void InvertRect(const TRect& R);
    void InvertFrame(const TRect& R, Integer ABorderSize);

    // ---- Regions (logical coordinates)
    void DrawRegion(TcxRegion* ARegion, TColor AContentColor, TColor ABorderColor, Integer ABorderWidth = 1,
                    Integer ABorderHeight = 1);
    void DrawRegion(HRGN ARegion, TColor AContentColor, TColor ABorderColor, Integer ABorderWidth = 1,
                    Integer ABorderHeight = 1);
    void FillRegion(TcxRegion* ARegion, TColor AColor);
    void FillRegion(HRGN ARegion, TColor AColor);
    void FrameRegion(TcxRegion* ARegion, TColor AColor, Integer ABorderWidth = 1, Integer ABorderHeight = 1);
    void FrameRegion(HRGN ARegion, TColor AColor, Integer ABorderWidth = 1, Integer ABorderHeight = 1);

    // ---- Pies
    void Pie(const TRect& R, const TPoint& ARadial1, const TPoint& ARadial2);
    // Degrees counter-clockwise from the positive x axis; a negative sweep runs clockwise.
    void Pie(const TRect& R, Integer AStartAngle, Integer ASweepAngle);

    // ---- Bitmaps
    // The bitmap turned by a quarter or half turn, optionally flipped top to bottom as well.
    static void RotateBitmap(TBitmap* ABitmap, TcxRotationAngle ARotationAngle, bool AFlipVertically = false);
    static void FlipHorizontally(TBitmap* ABitmap);
    // ABitmap blended with constant alpha over ABackground (or what the canvas shows at X, Y).
    void TransparentDraw(Integer X, Integer Y, TBitmap* ABitmap, Byte AAlpha, TBitmap* ABackground = nullptr);

    // ---- Text
    // Draws in R (which is never changed) with library text flags; disabled text is embossed
    // in the button highlight and shadow colours. The font colour and brush style are as
    // before afterwards.
    void DrawTexT(const String& Text, const TRect& R, Integer Flags, bool Enabled = true);
    // Turned by a quarter or half turn through a bitmap.
    void DrawTexT(const String& Text, const TRect& R, Integer Flags, bool Enabled, TcxRotationAngle ARotationAngle);
    void DrawTexT(const String& Text, const TRect& R, TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                  bool AMultiLine, bool AShowEndEllipsis);
    // (0, 0) when measuring fails.
    TSize TextExtent(const String& Text);
    // The rectangle the text needs, placed in R as the flags would align it; a zero-width R
    // measures as one pixel wide.
    void TextExtent(const String& Text, TRect& R, Integer Flags);
    Integer TextWidth(const String& Text) { return TextExtent(Text).cx; }
    Integer TextHeight(const String& Text) { return TextExtent(Text).cy; }
    // Takes on the font and answers its text-metric height.
    Integer FontHeight(TFont* AFont);
    // Moves R's top so multi-line text sits at the bottom or in the middle of R.
    void AlignMultiLineTextRectVertically(TRect& R, const String& AText, TcxAlignmentVert AAlignmentVert,
                                          bool AWordBreak, bool AShowPrefix, bool AEnabled = true,
                                          bool ADontBreakChars = false, bool AEndEllipsis = false);
    // The rectangles of the lines the text is output in.
    void GetTextStringsBounds(const String& Text, TRect R, Integer Flags, bool Enabled, std::vector<TRect>& ABounds);

    // ---- Stacks; every save pairs with a restore, and restoring an empty stack does nothing.
    void SaveDC();
    void RestoreDC();
    void SaveState();
    void RestoreState();
    void SaveClipRegion();
    void RestoreClipRegion();

    // ---- Clip regions
    // A new region (the caller owns it) copied from the clip region, cxMaxClipRect when there
    // is none; moved into canvas coordinates when AConsiderOrigin.
    std::unique_ptr<TcxRegion> GetClipRegion(bool AConsiderOrigin = true);
    void SetClipRegion(TcxRegion* ARegion, TcxRegionOperation AOperation, bool ADestroyRegion = true,
                       bool AConsiderOrigin = true);
    bool RectFullyVisible(const TRect& R);
    // The current path as a region (empty when there is no path).
    std::unique_ptr<TcxRegion> PathToRegion(bool AConsiderOrigin = true);

    // ---- Parameters
    void GetParams(TcxViewParams& AParams) const;
    void SetParams(const TcxViewParams& AParams);
    // clNone and clDefault keep the brush as it is.
    void SetBrushColor(TColor Value);

    // ---- Properties
    TBrush* Brush() const { return FCanvas->Brush(); }
    void SetBrush(TBrush* Value) { FCanvas->SetBrush(Value); }
    TFont* Font() const { return FCanvas->Font(); }
    void SetFont(TFont* Value) { FCanvas->SetFont(Value); }
    TPen* Pen() const { return FCanvas->Pen(); }
    void SetPen(TPen* Value) { FCanvas->SetPen(Value); }
    TCanvas* Canvas() const { return FCanvas; }
    void SetCanvas(TCanvas* Value) { FCanvas = Value; }
    TCopyMode CopyMode() const { return FCanvas->CopyMode(); }
    void SetCopyMode(TCopyMode Value) { FCanvas->SetCopyMode(Value); }
    HDC Handle() const { return FCanvas->Handle(); }
    TPoint ViewportOrg();
    void SetViewportOrg(const TPoint& P);
    // Device coordinates = canvas coordinates + DCOrigin.
    virtual TPoint DCOrigin();
    virtual TPoint WindowOrg();
    virtual void SetWindowOrg(const TPoint& P);
    void SetPixels(Integer X, Integer Y, TColor Value) { FCanvas->SetPixels(X, Y, Value); }

private:
    // Selects the font (with its colour as the text colour) and the brush's background mode.
    HDC PrepareTextOutput();
    void DrawTextOnce(const String& Text, const TRect& R, bool AFormatted, UINT ADrawFlags, UINT AOutputOptions,
                      TcxRotationAngle ARotationAngle);
    void DrawRotatedText(const String& Text, const TRect& R, UINT ADrawFlags, TcxRotationAngle ARotationAngle);

    TCanvas* FCanvas;
    std::vector<TcxDCState> FSavedDCs;
    std::vector<std::unique_ptr<TcxRegion>> FSavedRegions;
    std::vector<TcxCanvasState> FSavedStates;
};

// A control's paint canvas: between BeginPaint and EndPaint, canvas coordinates are counted
// from the window origin the paint started with.
class TcxControlCanvas : public TcxCanvas {
    QV_CLASS(TcxControlCanvas, TcxCanvas)
    using TcxCanvas::TcxCanvas;

    void BeginPaint();
    void EndPaint();

    TPoint DCOrigin() override;
    TPoint WindowOrg() override;
    void SetWindowOrg(const TPoint& P) override;

    TPoint BrushOrigin() const { return FBrushOrigin; }
    TPoint Origin() const { return FOrigin; }

private:
    TPoint FBrushOrigin;
    TPoint FOrigin;
};

// The one canvas over the screen, for measuring without a window.
class TcxScreenCanvas : public TcxCanvas {
    QV_CLASS(TcxScreenCanvas, TcxCanvas)
    TcxScreenCanvas();
    ~TcxScreenCanvas() override;
    // Gives the device context back until the next use.
    void Dormant();

private:
    std::unique_ptr<TCanvas> FScreenCanvas;
};

// One shared canvas that borrows other canvases or raw device contexts in nested paint levels;
// each EndPaint gives back what its BeginPaint took, the device context's state included.
class TcxPaintCanvas : public TcxCanvas {
    QV_CLASS(TcxPaintCanvas, TcxCanvas)
    TcxPaintCanvas();
    ~TcxPaintCanvas() override;

    // Wraps the device context in a canvas of its own that takes over its font, brush and pen.
    void BeginPaint(HDC ADC);
    void BeginPaint(TCanvas* ACanvas);
    // Nothing when no paint level is open.
    void EndPaint();
    Integer Counter() const { return FCounter; }

private:
    struct TcxPaintCanvasState {
        TCanvas* PrevCanvas = nullptr;
        Integer FSaveDC = 0;  // 0 when no device context was saved
        HDC DC = nullptr;
        std::unique_ptr<TCanvas> OwnCanvas;
    };
    void PushState(TCanvas* ACanvas, HDC ADC, Integer ASaveDC, std::unique_ptr<TCanvas> AOwnCanvas);

    Integer FCounter = 0;
    std::vector<TcxPaintCanvasState> FSavedStates;
};

// The device context's selected font (with its text colour), brush and pen as the canvas's own.
void AdoptDCObjects(TCanvas* ACanvas, HDC ADC);

// Null once the unit has been shut down.
TcxScreenCanvas* GetScreenCanvas();
// The shared paint canvas, made on first use; none once the unit has been shut down.
TcxPaintCanvas* GetPaintCanvas();

// ---- Text routines

// Keeps the canvas font for rotated text; off, rotated text is drawn without antialiasing.
extern bool cxRotatedTextAntialiased;

// The rectangle the text needs in the font, from R's top-left (measured on the screen canvas).
TRect CalcTextRectForFont(TFont* AFont, const String& AText, const TRect& R, Integer AFlags);
// The extent in the font, at the point size ASize when it is not 0, measured on the shared
// screen canvas, whose device context is given back afterwards; the font itself is not
// changed.
TSize MeasureTextOnScreenCanvas(TFont* AFont, const String& AText, Integer ASize = 0);
// The same measure under the graphics unit's name.
TSize GetFontTextExtent(TFont* AFont, const String& AText, Integer ASize = 0);
Integer GetFontHeight(TFont* AFont);
Integer GetDCFontHeight(HDC ADC);
void ResetFontToDefault(TFont* AFont);
// ALength -1 draws the whole text; the text colour (unless clDefault) and background mode
// are set for the call and restored.
Integer DrawTextWithColor(HDC ADC, const String& AText, TRect& R, Integer ABkMode, TColor AColor, Integer ALength,
                          UINT AFormat);
// The extent of the first ALength characters (-1 for all); (0, 0) when it fails.
TSize MeasureTextExtentDC(HDC ADC, const String& AText, Integer ALength = -1);
void MakeFontNonAntialiased(TFont* AFont);

// ---- Bitmaps

enum TcxBitmapTransformationMode {
    btmDingy, btmDirty, btmGrayScale, btmSetOpaque, btmMakeMask, btmFade, btmDisable, btmCorrectBlend, btmHatch,
    btmClear, btmResetAlpha
};

#pragma pack(push, 1)
struct TcxHatchData {
    TRGBQuad Color1;
    Byte Alpha1 = 0;
    TRGBQuad Color2;
    Byte Alpha2 = 0;
    Byte Step = 0;
};
#pragma pack(pop)

// Source-over blend of one quad with a source taken as premultiplied by its alpha, at a
// constant alpha, in single precision.
void cxBlendPixel(TRGBQuad& ADest, const TRGBQuad& ASource, Byte AConstantAlpha);

// A host bitmap that counts nested updates (one change notification when the outermost update
// ends), keeps a library canvas over its own, and can keep its form data run-length compressed.
// Constructors stand for the creating calls: each one builds the bitmap and then initialises it
// through its own class's InitializeBitmap.
class TcxBitmap : public TBitmap {
    QV_CLASS(TcxBitmap, TBitmap)
    // An empty 24-bit bitmap.
    TcxBitmap();
    TcxBitmap(Integer AWidth, Integer AHeight);
    explicit TcxBitmap(const TRect& ARect);
    TcxBitmap(Integer AWidth, Integer AHeight, TPixelFormat APixelFormat);
    TcxBitmap(const TRect& ARect, TPixelFormat APixelFormat);
    ~TcxBitmap() override;

    void BeginUpdate() { ++FLockCount; }
    void CancelUpdate() { --FLockCount; }
    void EndUpdate(bool AForceUpdate = true);

    // Negative sizes count as 0; an unchanged size sends no notification.
    void SetSize(Integer AWidth, Integer AHeight) override;
    void SetSize(const TRect& ARect) { SetSize(ARect.Width(), ARect.Height()); }

    void CopyBitmap(TBitmap* ASrcBitmap, DWORD ACopyMode = SRCCOPY);
    void CopyBitmap(TBitmap* ASrcBitmap, const TRect& ADestRect, const TPoint& ASrcTopLeft, DWORD ACopyMode = SRCCOPY);
    void Rotate(TcxRotationAngle ARotationAngle, bool AFlipVertically = false);

    TRect ClientRect() { return TRect{0, 0, Width(), Height()}; }
    TcxCanvas* cxCanvas();
    bool CompressData() const { return FCompressData; }
    void SetCompressData(bool Value) { FCompressData = Value; }

protected:
    struct TNoInitialization {};
    // For descendants, whose constructors initialise the bitmap themselves.
    explicit TcxBitmap(TNoInitialization) {}

    // The change notification: recorded while locked, else the host's followed by ValidateBitmap.
    void Changed(TObject* Sender) override;
    void ReadData(TStream* Stream) override;
    void WriteData(TStream* Stream) override;

    virtual void InitializeBitmap(Integer AWidth, Integer AHeight, TPixelFormat APixelFormat);
    virtual void ValidateBitmap() {}

private:
    bool CopyPixelsWithAlpha(TBitmap* ASrcBitmap, const TRect& ADestRect, const TPoint& ASrcTopLeft, DWORD ACopyMode);

    bool FCompressData = false;
    std::unique_ptr<TcxCanvas> FcxCanvas;
    Integer FLockCount = 0;
    bool FModified = false;
};

// Always 32 bits per pixel: any change that leaves another depth raises EdxException
// "Wrong PixelFormat".
class TcxBitmap32 : public TcxBitmap {
    QV_CLASS(TcxBitmap32, TcxBitmap)
    TcxBitmap32();
    TcxBitmap32(Integer AWidth, Integer AHeight, bool AClear = false);
    explicit TcxBitmap32(const TRect& ARect, bool AClear = false);

    // Every byte, alpha included, becomes 0.
    virtual void Clear();
    // Pixels bottom-up (row 0 is the bottom row).
    void GetBitmapColors(TRGBColors& AColors);
    void SetBitmapColors(const TRGBColors& AColors);

    void Darken(Byte APercent);
    void Lighten(Byte APercent);
    // Clears the pixels where the mask is white.
    void Filter(TBitmap* AMaskBitmap);
    void Invert();
    void LoadFromStream(TStream* Stream) override;
    void MakeOpaque() { SetAlphaChannel(255); }
    void SetAlphaChannel(Byte Alpha);
    // Pixels of the colour become transparent black; other fully transparent ones opaque.
    void RecoverTransparency(TColor ATransparentColor);
    bool IsAlphaUsed() { return IsBitmapAlphaUsed(this); }
    // Blends the whole bitmap into ARect of the destination by its alpha and AConstantAlpha,
    // resampling smoothly when asked and the sizes differ.
    void AlphaBlend(TBitmap* ADestBitmap, const TRect& ARect, bool ASmoothImage, Byte AConstantAlpha = 255);

protected:
    using TcxBitmap::TcxBitmap;
    void ValidateBitmap() override;
};

// Colours kept as quads without alpha.
class TcxColorList : public TList {
    QV_CLASS(TcxColorList, TList)
    Integer Add(TColor AColor);
    TRGBQuad Colors(Integer AIndex) const;
};

// A 32-bit bitmap with transparent colours and the pixel transformations behind disabled,
// faded, grayscale, hatched and shadowed images.
class TcxAlphaBitmap : public TcxBitmap32 {
    QV_CLASS(TcxAlphaBitmap, TcxBitmap32)
    TcxAlphaBitmap();
    TcxAlphaBitmap(Integer AWidth, Integer AHeight);
    TcxAlphaBitmap(Integer AWidth, Integer AHeight, Cardinal ATransparentBkColor);
    ~TcxAlphaBitmap() override;

    // With a transparent background colour that has alpha, every pixel becomes it.
    void Clear() override;
    void TransformBitmap(TcxBitmapTransformationMode AMode);
    void DrawHatch(const TcxHatchData& AHatchData);
    void DrawHatch(TColor AColor1, TColor AColor2, Byte AStep, Byte AAlpha1, Byte AAlpha2);
    // AMaskBitmap is white where the image is transparent and black where it is opaque.
    void DrawShadow(TcxAlphaBitmap* AMaskBitmap, Integer AShadowSize, TColor AShadowColor, bool AInflateSize = false);
    void Shade(TcxAlphaBitmap* AMaskBitmap);
    void RecoverAlphaChannel(TColor ATransparentColor);
    void RefreshImage(Integer AWidth, Integer AHeight);
    void RefreshImage(const TRect& ARect) { RefreshImage(ARect.Width(), ARect.Height()); }

    // The whole 32-bit value, alpha in the high byte.
    Cardinal TransparentBkColor() const;
    void SetTransparentBkColor(Cardinal Value);
    TcxColorList* TransparentPixels() const { return FTransparentPixels.get(); }
    TPoint CurrentColorIndex() const { return FCurrentColorIndex; }

protected:
    void InitializeBitmap(Integer AWidth, Integer AHeight, TPixelFormat APixelFormat) override;

private:
    bool IsTransparentPixel(const TRGBQuad& AColor) const;
    void TransformPixel(TRGBQuad& AColor, TcxBitmapTransformationMode AMode);

    TRGBQuad FTransparentBkColor;
    std::unique_ptr<TcxColorList> FTransparentPixels;
    TPoint FCurrentColorIndex;
    TcxHatchData FHatchData;
};

// ---- Alpha blending, resampling and glyph drawing

// How a glyph is drawn: the normal, disabled, faded, grayscale, dingy and shadowed looks.
constexpr Integer idmNormal = 0;
constexpr Integer idmDisabled = 1;
constexpr Integer idmFaded = 2;
constexpr Integer idmGrayScale = 3;
constexpr Integer idmDingy = 4;
constexpr Integer idmShadowed = 5;

// How CalcFittedRect fits an image into a rectangle: its own size scaled by a percentage,
// stretched, stretched keeping its proportions, the same but never enlarged, or covering the
// rectangle keeping its proportions.
constexpr Integer ifmNormal = 0;
constexpr Integer ifmStretch = 1;
constexpr Integer ifmProportionalStretch = 2;
constexpr Integer ifmFit = 3;
constexpr Integer ifmFill = 4;

// Draws the glyph, or image AImageIndex of AImages without one, so that it occupies AImageRect,
// inside ADrawRect of the device context, through the shared work bitmaps; nothing without a
// non-empty glyph or a valid image index.
void DrawGlyphOrImage(HDC ADC, TRect AImageRect, const TRect& ADrawRect, TBitmap* AGlyph, TCustomImageList* AImages,
                      Integer AImageIndex, Integer ADrawMode = idmNormal, bool ASmoothImage = false,
                      HBRUSH ABrush = nullptr, TColor ATransparentColor = clNone, bool AUseGlyphTransparentColor = true);
inline void DrawGlyphOrImage(HDC ADC, TRect AImageRect, const TRect& ADrawRect, TBitmap* AGlyph,
                             Integer ADrawMode = idmNormal, bool ASmoothImage = false, HBRUSH ABrush = nullptr,
                             TColor ATransparentColor = clNone, bool AUseGlyphTransparentColor = true) {
    DrawGlyphOrImage(ADC, AImageRect, ADrawRect, AGlyph, nullptr, -1, ADrawMode, ASmoothImage, ABrush,
                     ATransparentColor, AUseGlyphTransparentColor);
}
void DrawGlyphOrImageFitted(TcxCanvas* ACanvas, const TRect& ARect, TBitmap* AGlyph, TCustomImageList* AImages,
                            Integer AImageIndex, Integer AFitMode, Integer ADrawMode = idmNormal);
inline void DrawGlyphOrImageFitted(TcxCanvas* ACanvas, const TRect& ARect, TBitmap* AGlyph, Integer AFitMode,
                                   Integer ADrawMode = idmNormal) {
    DrawGlyphOrImageFitted(ACanvas, ARect, AGlyph, nullptr, -1, AFitMode, ADrawMode);
}
void CalcFittedRect(const TRect& ASrcRect, const TSize& ASize, Integer AFitMode, TRect& ADestRect,
                    Integer APercent = 100, bool ACenter = true);
// The glyph's size, else the list's cell size for a valid index, else (0, 0).
TSize GetGlyphOrImageSize(TBitmap* AGlyph, TCustomImageList* AImages = nullptr, Integer AImageIndex = -1);
bool HasGraphic(TGraphic* AGraphic);
bool HasGlyph(TBitmap* AGlyph);
// The list is there and 0 <= AImageIndex < its count.
bool HasImageInList(TCustomImageList* AImages, Integer AImageIndex);

// Blends the source area into the destination area by per-pixel alpha and AConstantAlpha.
void AlphaBlendDCArea(HDC ADestDC, HDC ASrcDC, const TRect& ADestRect, Byte AConstantAlpha, bool ASmooth,
                      const TRect& ASrcRect);
// False when the system blend is not available.
bool SystemAlphaBlend(HDC ADestDC, HDC ASrcDC, const TRect& ADestRect, bool APerPixelAlpha, Byte AAlpha,
                      const TRect& ASrcRect);
// Resamples the source into the destination's size (Lanczos-3 on all four channels when forced).
void SmoothResizeBitmap(TBitmap* ASource, TBitmap* ADestination, bool AForceLanczos = false);
void DrawBitmapToDC(HDC ADC, TBitmap* ABitmap, const TRect& ADestRect, DWORD ARop = SRCCOPY,
                    TPoint ASrcTopLeft = TPoint{0, 0});
// A mask of the bitmap (white where transparent) in ADestBitmap.
void DrawMaskOfBitmap(TBitmap* ABitmap, TcxAlphaBitmap* ADestBitmap);
std::unique_ptr<TBitmap> CreateBitmapOfSize(Integer AWidth, Integer AHeight, TPixelFormat APixelFormat = pf24bit);
std::unique_ptr<TBitmap> CreateBitmapOfSize(const TRect& ARect, TPixelFormat APixelFormat = pf24bit);
// A 32-bit copy of the device area (alpha included where the device keeps it).
std::unique_ptr<TcxBitmap32> CopyDCAreaToBitmap(HDC ADC, const TRect& ARect);
void StretchBitmapInto(TBitmap* ASource, TBitmap* ADestination);
bool RectSizesEqual(const TRect& R1, const TRect& R2);
void CopyBitmapInto(TBitmap* ASource, TBitmap* ADestination);
std::unique_ptr<TBitmap> CloneBitmap(TBitmap* ABitmap);
// A device-independent copy the caller deletes.
HBITMAP CopyBitmapHandle(HBITMAP ABitmap);
void BitBltRect(HDC ADestDC, const TRect& ADestRect, HDC ASrcDC, const TPoint& ASrcTopLeft, DWORD ARop = SRCCOPY);

// ---- Screen, window and drawing-object utilities

// The screen's pixels per logical inch, read when the unit starts.
TSize GetScreenResolution();
Integer GetScreenDPI();
Integer ScaleByCurrentDPI(Integer AValue);
TRect ScaleRectByCurrentDPI(const TRect& R);

void InvalidateWindowRect(HWND AHandle, const TRect& R, bool AEraseBackground = false);
void InvalidateWholeWindow(HWND AHandle, bool AEraseBackground = false);
void RedrawWindowArea(HWND AHandle, const TRect& R, bool AEraseBackground = false, bool ARedrawFrame = false);

// The logical descriptions of drawing objects; false when the object cannot be read.
bool ReadBitmapDescription(HBITMAP AHandle, BITMAP& ADescription);
bool ReadBrushDescription(HBRUSH AHandle, LOGBRUSH& ADescription);
bool ReadFontDescription(HFONT AHandle, LOGFONTW& ADescription);
bool ReadPenDescription(HPEN AHandle, LOGPEN& ADescription);

// The common-controls library reports version 6.0 or later.
bool IsComCtl6Available();
// The window and client rectangles differ in size.
bool HasNonClientArea(HWND AHandle);
// Appends the handles (as pointers) of AParent's direct child windows.
void ListChildWindows(HWND AParent, TList* AList);
// The current cursor's width and the height of its visible part below the hot spot.
TSize GetCursorExtent();

// The image-list property setter of components: moves the change link and the free
// notification from the old list to the new one, then fires the link's change.
void SetImageListLink(TCustomImageList* AValue, TCustomImageList*& AField, TChangeLink* AChangeLink,
                      TComponent* AComponent);

// The background of a transparent control: its parent's image under it.
void DrawParentBackgroundTo(TControl* AControl, TCanvas* ACanvas, const TRect& R);
// The parent's image under R of the control (R in the control's window coordinates) drawn into
// the canvas at R; with APaintChildren the parent's other child windows too. A parent that is
// painting already, and windows being painted, are left out.
void PaintParentImage(TControl* AControl, TCanvas* ACanvas, const TRect& R, bool APaintChildren);
// What shows beneath the control: its parent's image and, with APaintSiblings, the sibling
// windows below it in the order, under the part of the control from ASource (in the control's
// window coordinates) the size of R, drawn into the canvas at R. Nothing without a parent; a
// second call for a control while its first is still drawing does nothing.
void PaintBackgroundUnderControl(TControl* AControl, TCanvas* ACanvas, const TRect& R, bool APaintSiblings = true,
                                 const TPoint& ASource = TPoint{0, 0});

// Start-up and shut-down of the graphics unit.
void cxGraphicsInitialization();
void cxGraphicsFinalization();
