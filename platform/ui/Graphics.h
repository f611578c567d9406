#pragma once
// The host's graphics classes over the device contexts of platform/win: colours, fonts, pens and
// brushes with lazily made handles, the canvas that selects them into a device context on
// demand, and the graphics (bitmaps over DIB sections, pictures) that canvases draw.

#include "platform/rtl/Component.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/win/Font.h"
#include "platform/win/Gdi.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/SysColors.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// ---- Colours
// A TColor is an RGB value (0x00BBGGRR) or, when negative, a system colour: the low byte is
// the index GetSysColor takes. clNone and clDefault are markers that painters test for.
using TColor = Integer;

constexpr TColor clSystemColor = TColor(0x80000000u);
constexpr TColor SysColor(int index) { return TColor(0x80000000u | Cardinal(index)); }

constexpr TColor clScrollBar = SysColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SysColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SysColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SysColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SysColor(COLOR_MENU);
constexpr TColor clWindow = SysColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SysColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SysColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SysColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SysColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SysColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SysColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SysColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SysColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SysColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SysColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SysColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SysColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SysColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SysColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SysColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SysColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SysColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SysColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SysColor(COLOR_INFOBK);
constexpr TColor clHotLight = SysColor(COLOR_HOTLIGHT);
constexpr TColor clGradientActiveCaption = SysColor(COLOR_GRADIENTACTIVECAPTION);
constexpr TColor clGradientInactiveCaption = SysColor(COLOR_GRADIENTINACTIVECAPTION);
constexpr TColor clMenuHighlight = SysColor(COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = SysColor(COLOR_MENUBAR);

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The RGB value of a colour: system colours (any negative value, whatever its high byte) are
// resolved through GetSysColor; every other value comes back unchanged.
Integer ColorToRGB(TColor Color);

// ---- Exceptions
QV_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
QV_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);
// A graphics object the system could not make ("Out of system resources").
QV_DECLARE_EXCEPTION(EOutOfResources, EOutOfMemory);

class TCanvas;
class TBitmap;
class TGraphic;

// ---- Graphics objects: fonts, pens and brushes own one GDI handle each, made when first
// asked for and remade after any change. A change fires OnChange before the old handle goes,
// so a canvas that has it selected can put a stock object in its place first.
class TGraphicsObject : public TPersistent {
    QV_CLASS(TGraphicsObject, TPersistent)
    ~TGraphicsObject() override;

    const TNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }
    bool HandleAllocated() const { return handle_ != nullptr && !stale_; }

protected:
    virtual void Changed();
    // The handle, made through CreateHandle when there is none or the old one is stale.
    HGDIOBJ GetHandle();
    virtual HGDIOBJ CreateHandle() = 0;
    // Marks the handle stale and notifies; the old handle is deleted when the next one is
    // made, or when the object goes.
    void HandleChanged();

private:
    TNotifyEvent onChange_;
    HGDIOBJ handle_ = nullptr;
    bool stale_ = false;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontQuality { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType, fqClearTypeNatural };
using TFontCharset = Byte;
using TFontName = String;

class TFont : public TGraphicsObject {
    QV_CLASS(TFont, TGraphicsObject)
    // The default font of the pinned desktop: Tahoma, 8 points, window-text colour.
    TFont();

    void Assign(TPersistent* Source) override;

    HFONT Handle() { return GdiHandleAs<HFONT>(GetHandle()); }

    const TFontName& Name() const { return name_; }
    void SetName(const TFontName& Value);
    // Points at PixelsPerInch: Size = -Height * 72 / PixelsPerInch, rounded; a positive
    // (cell) height reads as a negative size and the other way round.
    Integer Size() const;
    void SetSize(Integer Value);
    // Pixels: negative for the character height, positive for the cell height.
    Integer Height() const { return height_; }
    void SetHeight(Integer Value);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return color_; }
    // The colour is not part of the handle: it only notifies.
    void SetColor(TColor Value);
    TFontCharset Charset() const { return charset_; }
    void SetCharset(TFontCharset Value);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch Value);
    // Tenths of a degree, counter-clockwise.
    Integer Orientation() const { return orientation_; }
    void SetOrientation(Integer Value);
    TFontQuality Quality() const { return quality_; }
    void SetQuality(TFontQuality Value);
    Integer PixelsPerInch() const { return pixelsPerInch_; }
    // Keeps Size: the height is recomputed for the new resolution.
    void SetPixelsPerInch(Integer Value);

protected:
    HGDIOBJ CreateHandle() override;

private:
    TFontName name_;
    Integer height_;
    TFontStyles style_;
    TColor color_;
    TFontCharset charset_;
    TFontPitch pitch_ = fpDefault;
    Integer orientation_ = 0;
    TFontQuality quality_ = fqDefault;
    Integer pixelsPerInch_ = 96;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum TPenMode {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
QV_ENUM_NAMES(TPenStyle, u"psSolid", u"psDash", u"psDot", u"psDashDot", u"psDashDotDot", u"psClear", u"psInsideFrame",
              u"psUserStyle", u"psAlternate")
QV_ENUM_NAMES(TPenMode, u"pmBlack", u"pmWhite", u"pmNop", u"pmNot", u"pmCopy", u"pmNotCopy", u"pmMergePenNot",
              u"pmMaskPenNot", u"pmMergeNotPen", u"pmMaskNotPen", u"pmMerge", u"pmNotMerge", u"pmMask", u"pmNotMask",
              u"pmXor", u"pmNotXor")
// The binary raster operation (R2_*) of a pen mode.
int PenModeToRop2(TPenMode Mode);

class TPen : public TGraphicsObject {
    QV_CLASS(TPen, TGraphicsObject)
    TPen() = default;

    void Assign(TPersistent* Source) override;

    HPEN Handle() { return GdiHandleAs<HPEN>(GetHandle()); }

    TColor Color() const { return color_; }
    void SetColor(TColor Value);
    Integer Width() const { return width_; }
    void SetWidth(Integer Value);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle Value);
    // Not part of the handle: the canvas sets the DC's raster operation from it.
    TPenMode Mode() const { return mode_; }
    void SetMode(TPenMode Value);

protected:
    HGDIOBJ CreateHandle() override;

private:
    TColor color_ = clBlack;
    Integer width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
QV_ENUM_NAMES(TBrushStyle, u"bsSolid", u"bsClear", u"bsHorizontal", u"bsVertical", u"bsFDiagonal", u"bsBDiagonal",
              u"bsCross", u"bsDiagCross")

class TBrush : public TGraphicsObject {
    QV_CLASS(TBrush, TGraphicsObject)
    TBrush() = default;

    void Assign(TPersistent* Source) override;

    HBRUSH Handle() { return GdiHandleAs<HBRUSH>(GetHandle()); }

    TColor Color() const { return color_; }
    // A colour on a clear brush makes it solid, as the host does.
    void SetColor(TColor Value);
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle Value);
    // A pattern brush: the bitmap is referenced, not owned, and its pixels are copied into the
    // brush when it is assigned, so the bitmap may change or go afterwards. Null ends it.
    TBitmap* Bitmap() const { return bitmap_; }
    void SetBitmap(TBitmap* Value);

protected:
    HGDIOBJ CreateHandle() override;

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
    TBitmap* bitmap_ = nullptr;
    std::vector<Byte> pattern_;  // a 32-bit top-down copy of the bitmap's pixels
    LONG patternWidth_ = 0, patternHeight_ = 0;
};

// ---- Canvas
enum TCanvasState { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasStates = TSet<TCanvasState>;

using TCopyMode = Integer;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

// How FloodFill tells the area: the connected pixels of the given colour (fsSurface), or the
// connected pixels up to a border of the given colour (fsBorder).
enum TFillStyle { fsSurface, fsBorder };

// Draws on a device context it does not own (descendants that make their own context give it
// through CreateHandle and free it themselves). Font, pen and brush are selected into the
// context when a drawing call needs them, and put back to stock objects when they change or
// the context goes, so the context never holds a deleted object.
class TCanvas : public TPersistent {
    QV_CLASS(TCanvas, TPersistent)
    TCanvas();
    ~TCanvas() override;

    // The context; reading it makes one through CreateHandle when there is none.
    HDC Handle();
    void SetHandle(HDC Value);
    bool HandleAllocated() const { return handle_ != nullptr; }

    // A re-entrant lock of the canvas for drawing from several threads; LockCount counts the
    // holds of every thread. TryLock takes it only when nobody holds it. Unlock from a thread
    // that does not hold it raises EInvalidOperation "Canvas is not locked".
    void Lock();
    void Unlock();
    bool TryLock();
    Integer LockCount() const { return lockCount_.load(); }

    TFont* Font() const { return font_.get(); }
    TPen* Pen() const { return pen_.get(); }
    TBrush* Brush() const { return brush_.get(); }
    void SetFont(TFont* Value) { font_->Assign(Value); }
    void SetPen(TPen* Value) { pen_->Assign(Value); }
    void SetBrush(TBrush* Value) { brush_->Assign(Value); }

    TCopyMode CopyMode() const { return copyMode_; }
    void SetCopyMode(TCopyMode Value) { copyMode_ = Value; }
    TPoint PenPos();
    void SetPenPos(TPoint Value) { MoveTo(Value.X, Value.Y); }
    TColor Pixels(Integer X, Integer Y);
    void SetPixels(Integer X, Integer Y, TColor Value);
    // The clip box in logical coordinates.
    TRect ClipRect();

    void MoveTo(Integer X, Integer Y);
    void LineTo(Integer X, Integer Y);
    void Polyline(const std::vector<TPoint>& Points);
    void Polygon(const std::vector<TPoint>& Points);
    void PolyBezier(const std::vector<TPoint>& Points);
    void PolyBezierTo(const std::vector<TPoint>& Points);
    void Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2);
    void Rectangle(const TRect& Rect) { Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
    void RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3);
    void Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2);
    void Ellipse(const TRect& Rect) { Ellipse(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
    void Arc(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
    void ArcTo(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
    void Pie(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
    void Chord(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
    void FillRect(const TRect& Rect);
    void FrameRect(const TRect& Rect);
    // The dotted focus frame, drawn by inverting: a second call takes it away.
    void DrawFocusRect(const TRect& Rect);
    // Paints with the brush the area around (X, Y) that FillStyle tells by Color (see
    // TFillStyle); nothing when the point is clipped or not part of such an area.
    void FloodFill(Integer X, Integer Y, TColor Color, TFillStyle FillStyle);

    // Text in the font's colour, on the brush colour unless the brush is clear; the pen moves
    // to the end of the text.
    void TextOut(Integer X, Integer Y, const String& Text);
    // As TextOut, clipped to Rect (filled first unless the brush is clear).
    void TextRect(const TRect& Rect, Integer X, Integer Y, const String& Text);
    TSize TextExtent(const String& Text);
    Integer TextWidth(const String& Text) { return TextExtent(Text).cx; }
    Integer TextHeight(const String& Text) { return TextExtent(Text).cy; }

    // Draws the graphic at its own size (Draw) or into Rect (StretchDraw); nothing for an
    // empty graphic or none.
    void Draw(Integer X, Integer Y, TGraphic* Graphic);
    // Blended over what is there: 255 draws as Draw does, 0 leaves the canvas as it was.
    void Draw(Integer X, Integer Y, TGraphic* Graphic, Byte Opacity);
    void StretchDraw(const TRect& Rect, TGraphic* Graphic);
    // Copies Source of the bitmap onto Dest (scaling as the sizes differ), with the canvas
    // brush showing wherever the bitmap has the colour Color.
    void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);
    // Copies Source of another canvas onto Dest of this one with CopyMode, scaling as the
    // sizes differ.
    void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);

    // Deselects font, pen and brush; the next drawing call selects them again.
    void Refresh();

    const TNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }
    const TNotifyEvent& OnChanging() const { return onChanging_; }
    void SetOnChanging(TNotifyEvent Value) { onChanging_ = std::move(Value); }

    TCanvasStates State() const { return state_; }

protected:
    virtual void Changed();
    virtual void Changing();
    // Descendants that own a context make it here and give it with SetHandle.
    virtual void CreateHandle() {}
    // Makes sure the context exists and the asked objects are selected; EInvalidOperation
    // "Canvas does not allow drawing" when there is no context to be had.
    void RequiredState(TCanvasStates ReqState);

private:
    void DeselectHandles();
    void SelectFont();
    void SelectPen();
    void SelectBrush();
    void FontChanged();
    void PenChanged();
    void BrushChanged();
    // Wraps a drawing call in Changing/Changed after asking for the state it needs.
    template <typename F>
    void Paint(TCanvasStates ReqState, F&& f);

    HDC handle_ = nullptr;
    TCanvasStates state_;
    std::unique_ptr<TFont> font_;
    std::unique_ptr<TPen> pen_;
    std::unique_ptr<TBrush> brush_;
    TPoint penPos_;
    TCopyMode copyMode_ = cmSrcCopy;
    TNotifyEvent onChange_, onChanging_;
    std::recursive_mutex lock_;
    std::mutex counterLock_;
    std::atomic<Integer> lockCount_{0};
    std::atomic<std::thread::id> owner_{};  // the thread holding lock_, for Unlock's check
    Integer ownerDepth_ = 0;                // guarded by lock_
};

// ---- Graphics
// An image that can be drawn on a canvas and kept in streams and files.
class TGraphic : public TPersistent {
    QV_CLASS(TGraphic, TPersistent)
    TGraphic() = default;

    virtual bool Empty() = 0;
    virtual Integer Width() = 0;
    virtual Integer Height() = 0;
    virtual void SetWidth(Integer Value) = 0;
    virtual void SetHeight(Integer Value) = 0;
    virtual void SetSize(Integer AWidth, Integer AHeight);
    virtual bool Transparent() { return transparent_; }
    virtual void SetTransparent(bool Value);
    bool Modified() const { return modified_; }
    void SetModified(bool Value);

    virtual void LoadFromStream(TStream* Stream) = 0;
    virtual void SaveToStream(TStream* Stream) = 0;
    virtual void LoadFromFile(const String& FileName);
    virtual void SaveToFile(const String& FileName);
    // The graphic as clipboard data: a block of a clipboard format (and a palette, which no
    // graphic here needs). Saving makes a new block that the caller hands to the clipboard.
    // The base knows no format and raises EInvalidGraphic "Unsupported clipboard format".
    virtual void LoadFromClipboardFormat(Word AFormat, HGLOBAL AData, HPALETTE APalette);
    virtual void SaveToClipboardFormat(Word& AFormat, HGLOBAL& AData, HPALETTE& APalette);

    const TNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }

protected:
    friend class TCanvas;
    virtual void Changed(TObject* Sender);
    // Draws the whole graphic into Rect of the canvas.
    virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
    // The same, blended with a constant opacity; the base draws graphics that cannot blend
    // only when they are at least half opaque.
    virtual void DrawTransparent(TCanvas* ACanvas, const TRect& Rect, Byte Opacity);
    // Form files keep the graphic as a binary "Data" value written by WriteData.
    void DefineProperties(TFiler* Filer) override;
    virtual void ReadData(TStream* Stream);
    virtual void WriteData(TStream* Stream);

private:
    TNotifyEvent onChange_;
    bool transparent_ = false;
    bool modified_ = false;
};

using TGraphicClass = TClass;

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

// A bitmap over a bottom-up DIB section of 24 bits per pixel (32 for pf32bit and pfDevice, the
// display's depth). The palette and 15/16-bit formats are kept as 24-bit pixels and read back
// as pf24bit. Files are read in the 1, 4, 8, 16, 24 and 32-bit kinds and written as 24 or 32.
class TBitmap : public TGraphic {
    QV_CLASS(TBitmap, TGraphic)
    TBitmap();
    TBitmap(Integer AWidth, Integer AHeight);
    ~TBitmap() override;

    void Assign(TPersistent* Source) override;

    bool Empty() override { return width_ == 0 || height_ == 0; }
    Integer Width() override { return width_; }
    Integer Height() override { return height_; }
    void SetWidth(Integer Value) override { SetSize(Value, height_); }
    void SetHeight(Integer Value) override { SetSize(width_, Value); }
    // Keeps the pixels that still fit; new ones take the canvas brush colour. Negative sizes
    // raise EInvalidGraphic.
    void SetSize(Integer AWidth, Integer AHeight) override;

    TPixelFormat PixelFormat() const { return pixelFormat_; }
    // Converts the pixels; see the class comment for the formats kept as 24 bits.
    void SetPixelFormat(TPixelFormat Value);

    // Row Row of the image counted from the top, whatever the order of the rows in memory:
    // in the bottom-up layout consecutive rows lie at decreasing addresses. ERangeError
    // "Scan line index out of range" outside 0 .. Height - 1.
    void* ScanLine(Integer Row);

    // The canvas draws into the bitmap; it is made on first use and lives with the bitmap.
    TCanvas* Canvas();
    // Null for an empty bitmap.
    HBITMAP Handle() const { return handle_; }
    // Takes ownership of a bitmap handle (24 or 32 bits); the old one is deleted.
    void SetHandle(HBITMAP Value);
    bool HandleAllocated() const { return handle_ != nullptr; }
    // Gives the handle to the caller, who then deletes it; the bitmap becomes empty.
    HBITMAP ReleaseHandle();
    // Lets the canvas's memory DC go until the next drawing (the pixels stay); a canvas that
    // is locked for drawing keeps it.
    void Dormant();

    // The transparent colour: with tmAuto the colour of the bottom-left pixel (clDefault for
    // an empty bitmap), with tmFixed the one set. Setting it switches to tmFixed.
    TColor TransparentColor();
    void SetTransparentColor(TColor Value);
    TTransparentMode TransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode Value);

    // Reads a bitmap file from the stream's position (file header first) and leaves the
    // position after its pixels. Corrupt data raises EInvalidGraphic "Bitmap image is not
    // valid" and leaves the bitmap as it was.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    // CF_DIB: the bitmap file without its file header. A block that is not a valid bitmap
    // raises EInvalidGraphic and leaves the bitmap as it was.
    void LoadFromClipboardFormat(Word AFormat, HGLOBAL AData, HPALETTE APalette) override;
    void SaveToClipboardFormat(Word& AFormat, HGLOBAL& AData, HPALETTE& APalette) override;
    // A bitmap resource: the file's contents without the file header.
    void LoadFromResourceName(NativeUInt Instance, const String& ResName);
    void LoadFromResourceID(NativeUInt Instance, Integer ResID);

protected:
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;
    // Blends the pixels (the transparent colour left out) with the opacity.
    void DrawTransparent(TCanvas* ACanvas, const TRect& Rect, Byte Opacity) override;
    void Changed(TObject* Sender) override;
    // The form-file value: a 32-bit byte count, then the bitmap file.
    void ReadData(TStream* Stream) override;
    void WriteData(TStream* Stream) override;

private:
    friend class TBitmapCanvas;
    // Reads a bitmap of at most `available` bytes, with or without the file header.
    void ReadDIB(TStream* Stream, Int64 available, bool fileHeader);
    // Puts a new handle (owned from now on) in place of the old one and notifies.
    void Replace(HBITMAP handle, Integer width, Integer height, TPixelFormat format);
    void FreeContext();

    HBITMAP handle_ = nullptr;
    Integer width_ = 0, height_ = 0;
    TPixelFormat pixelFormat_ = pfDevice;
    std::unique_ptr<TCanvas> canvas_;
    TColor transparentColor_ = clDefault;
    TTransparentMode transparentMode_ = tmAuto;
};

// One image of an icon file, kept as 32-bit pixels with straight alpha together with the
// file's AND mask. Files are read with every entry kind they carry: BMP-style images of 1, 4, 8,
// 24 and 32 bits followed by their mask, and PNG images. Images without alpha (and 32-bit ones
// whose alpha is all zero) draw through their mask: the mask clears the destination, then the
// colours are combined with it by XOR, so masked pixels of a colour invert what is below.
// Images with alpha are blended. Entries are at most 1024 pixels a side. Corrupt files raise
// EInvalidGraphic "Icon image is not valid" and leave the icon as it was.
class TIcon : public TGraphic {
    QV_CLASS(TIcon, TGraphic)
    TIcon();
    ~TIcon() override;

    void Assign(TPersistent* Source) override;

    bool Empty() override { return width_ == 0 || height_ == 0; }
    Integer Width() override { return width_; }
    Integer Height() override { return height_; }
    // The size whose entry loading picks: the entry nearest to it in width plus height (the
    // larger, then the deeper one on a tie); (0, 0), the default, picks the largest entry. An
    // icon already loaded picks again among the entries of its file. Negative sizes raise
    // EInvalidGraphic.
    void SetSize(Integer AWidth, Integer AHeight) override;
    void SetWidth(Integer Value) override { SetSize(Value, requested_.cy); }
    void SetHeight(Integer Value) override { SetSize(requested_.cx, Value); }
    TSize RequestedSize() const { return requested_; }

    // A pixel of the image as 0xAARRGGBB, straight alpha (for images drawn through the mask,
    // 0 where the mask is set and 255 elsewhere); ERangeError outside the image.
    Cardinal ImagePixel(Integer X, Integer Y) const;
    // Whether the AND mask is set at a pixel (the destination shows through); ERangeError outside.
    bool MaskBit(Integer X, Integer Y) const;
    // Whether the image blends by its alpha rather than drawing through its mask.
    bool HasAlpha() const { return hasAlpha_; }
    // The entries of the file the icon came from (0 for an icon made otherwise).
    Integer EntryCount() const { return entryCount_; }

    // Reads an icon file from the stream's position and leaves the position after the last byte
    // any entry uses; a directory without entries gives an empty icon.
    void LoadFromStream(TStream* Stream) override;
    // Writes an icon file with one 32-bit entry and its mask (no entry for an empty icon).
    void SaveToStream(TStream* Stream) override;

protected:
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;
    // Blends with the opacity; images without alpha take it from their mask.
    void DrawTransparent(TCanvas* ACanvas, const TRect& Rect, Byte Opacity) override;

private:
    // Decodes the entry that suits the requested size from the whole file in data.
    void Pick(std::vector<Byte> data);

    Integer width_ = 0, height_ = 0;
    std::vector<Cardinal> pixels_;  // rows top-down, 0xAARRGGBB
    std::vector<Byte> mask_;        // one byte a pixel, 1 where the AND mask is set
    bool hasAlpha_ = false;
    TSize requested_{0, 0};
    std::vector<Byte> file_;        // the file read, for picking again at another size
    Integer entryCount_ = 0;
};

// Holds one graphic of any registered kind and reads files by their contents: bitmap files
// become a TBitmap, PNG files the class registered for "png" or else a 32-bit TBitmap, icon
// files (reserved word 0, type 1) the class registered for "ico", a TIcon unless replaced;
// other kinds need a class registered for their extension.
class TPicture : public TPersistent {
    QV_CLASS(TPicture, TPersistent)
    TPicture() = default;
    ~TPicture() override;

    void Assign(TPersistent* Source) override;

    TGraphic* Graphic() const { return graphic_.get(); }
    // Keeps a copy of Value (null clears).
    void SetGraphic(TGraphic* Value);
    // The graphic as a bitmap: a graphic of another kind is replaced by an empty bitmap.
    TBitmap* Bitmap();
    void SetBitmap(TBitmap* Value) { SetGraphic(Value); }
    Integer Width() const;
    Integer Height() const;

    // By signature (see the class comment); anything else, or a corrupt PNG, raises
    // EInvalidGraphic ("Invalid graphic format" for an unknown kind).
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    // By signature first, then by the extension's registered class; EInvalidGraphic
    // "Unknown picture file extension (.ext)" when neither knows the file.
    void LoadFromFile(const String& FileName);
    void SaveToFile(const String& FileName);

    // Extension without the dot (case ignored); a class registered again replaces the old.
    static void RegisterFileFormat(const String& AExtension, const String& ADescription, TGraphicClass AGraphicClass);
    static void UnregisterGraphicClass(TGraphicClass AClass);
    // The class registered for an extension (with or without its dot), or null.
    static TGraphicClass FindFileFormat(const String& AExtension);

    const TNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }

protected:
    virtual void Changed(TObject* Sender);
    void AssignTo(TPersistent* Dest) override;

private:
    void Take(std::unique_ptr<TGraphic> graphic);

    std::unique_ptr<TGraphic> graphic_;
    TNotifyEvent onChange_;
};
