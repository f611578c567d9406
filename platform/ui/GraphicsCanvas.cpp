// The canvas: a device context with the font, pen and brush selected on demand.

#include "platform/ui/Graphics.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/DrawControls.h"
#include "platform/win/GdiFill.h"
#include "platform/win/GdiShapes.h"
#include "platform/win/Text.h"

// Draws through a device context whose font, pen and brush are selected just before a call needs
// them. Drawing methods pass through Paint, which announces the change, has RequiredState create
// the context or select missing tools, runs the GDI call and reports the finished change. The
// flags in state_ tell what is selected; altering a tool clears its flag and puts a stock object
// back, so the next call selects the new one. SetHandle swaps contexts and carries the pen
// position over. Lock and Unlock must pair on the same thread.
TCanvas::TCanvas() : font_(std::make_unique<TFont>()), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {
    font_->SetOnChange([this](TObject*) { FontChanged(); });
    pen_->SetOnChange([this](TObject*) { PenChanged(); });
    brush_->SetOnChange([this](TObject*) { BrushChanged(); });
}

TCanvas::~TCanvas() {
    // The context belongs to whoever gave it: it only gets its stock objects back.
    SetHandle(nullptr);
}

// Creates the context if there is none and throws if that yields nothing. It does not select the
// font, pen or brush, so a caller using the raw handle may find stock objects there.
HDC TCanvas::Handle() {
    RequiredState({csHandleValid});
    return handle_;
}

void TCanvas::SetHandle(HDC Value) {
    if (handle_ == Value) return;
    if (handle_) {
        // This must come before handle_ is cleared, because DeselectHandles does nothing without a
        // handle.
        DeselectHandles();
        // MoveToEx hands back the old position as it sets a new one, so the position is read by
        // moving to 0,0 and then put back.
        MoveToEx(handle_, 0, 0, &penPos_);
        MoveToEx(handle_, penPos_.X, penPos_.Y, nullptr);
        handle_ = nullptr;
        state_.Exclude(csHandleValid);
    }
    if (Value) {
        state_.Include(csHandleValid);
        handle_ = Value;
        MoveToEx(handle_, penPos_.X, penPos_.Y, nullptr);
    }
}

void TCanvas::Lock() {
    {
        std::lock_guard guard(counterLock_);
        // Counted before waiting, so lockCount_ includes threads still queued for the lock.
        // TryLock and TBitmap::Dormant therefore hold back while someone is waiting.
        ++lockCount_;
    }
    lock_.lock();
    // Depth and owner change while lock_ is held; the outermost Lock records the thread and nested
    // ones just add to the depth.
    if (ownerDepth_++ == 0) owner_ = std::this_thread::get_id();
}

void TCanvas::Unlock() {
    if (owner_.load() != std::this_thread::get_id()) throw EInvalidOperation(u"Canvas is not locked");
    // The owner is cleared before the lock is released; done afterwards, it could wipe out the
    // entry of the thread that takes the lock next.
    if (--ownerDepth_ == 0) owner_ = std::thread::id();
    lock_.unlock();
    std::lock_guard guard(counterLock_);
    --lockCount_;
}

bool TCanvas::TryLock() {
    {
        std::lock_guard guard(counterLock_);
        // Any count refuses, including one from the calling thread itself, so unlike Lock this
        // does not nest.
        if (lockCount_.load() != 0) return false;
        ++lockCount_;
    }
    // Nobody held it, so this does not wait.
    lock_.lock();
    if (ownerDepth_++ == 0) owner_ = std::this_thread::get_id();
    return true;
}

void TCanvas::RequiredState(TCanvasStates ReqState) {
    // Works out just the missing parts, so repeated calls with the same tools select nothing
    // again.
    TCanvasStates needed = ReqState - state_;
    if (needed.Empty()) return;
    // The context comes first because the selections below are made into it.
    if (needed.Contains(csHandleValid)) {
        CreateHandle();
        if (!handle_) throw EInvalidOperation(u"Canvas does not allow drawing");
    }
    if (needed.Contains(csFontValid)) SelectFont();
    if (needed.Contains(csPenValid)) SelectPen();
    if (needed.Contains(csBrushValid)) SelectBrush();
    // The flags are set last; if a step throws, the selections are not marked valid and are made
    // again next time.
    state_ += needed;
}

void TCanvas::SelectFont() {
    SelectObject(handle_, font_->Handle());
    // Text colour belongs to the context, not to the GDI font, so it is set along with it.
    SetTextColor(handle_, static_cast<COLORREF>(ColorToRGB(font_->Color())));
}

void TCanvas::SelectPen() {
    SelectObject(handle_, pen_->Handle());
    SetROP2(handle_, PenModeToRop2(pen_->Mode()));
}

// Background colour and mode also come from the brush, which is why text and line methods ask for
// csBrushValid. For a red hatch, 0x000000FF, the inverse is 0x00FFFF00.
void TCanvas::SelectBrush() {
    SelectObject(handle_, brush_->Handle());
    if (brush_->Style() == bsSolid) {
        SetBkColor(handle_, static_cast<COLORREF>(ColorToRGB(brush_->Color())));
        SetBkMode(handle_, OPAQUE);
    } else {
        // Hatches draw their gaps in the inverse of the brush colour, which a transparent
        // background then leaves out.
        SetBkColor(handle_, ~static_cast<COLORREF>(ColorToRGB(brush_->Color())) & 0x00FFFFFF);
        SetBkMode(handle_, TRANSPARENT);
    }
}

// Stock objects take the place of the canvas's own, since GDI objects should not be deleted while
// selected. The flags are cleared too, so the next drawing call selects the tools again.
void TCanvas::DeselectHandles() {
    if (!handle_) return;
    if (state_.Contains(csPenValid)) SelectObject(handle_, GetStockObject(BLACK_PEN));
    if (state_.Contains(csBrushValid)) SelectObject(handle_, GetStockObject(HOLLOW_BRUSH));
    if (state_.Contains(csFontValid)) SelectObject(handle_, GetStockFont(SYSTEM_FONT));
    state_ -= TCanvasStates{csPenValid, csBrushValid, csFontValid};
}

// The old font may be about to go, so it is taken out of the context at once; the new one is
// selected when text is next drawn or measured. Pen and brush follow the same pattern.
void TCanvas::FontChanged() {
    if (handle_ && state_.Contains(csFontValid)) {
        state_.Exclude(csFontValid);
        SelectObject(handle_, GetStockFont(SYSTEM_FONT));
    }
}

void TCanvas::PenChanged() {
    if (handle_ && state_.Contains(csPenValid)) {
        state_.Exclude(csPenValid);
        SelectObject(handle_, GetStockObject(BLACK_PEN));
    }
}

void TCanvas::BrushChanged() {
    if (handle_ && state_.Contains(csBrushValid)) {
        state_.Exclude(csBrushValid);
        SelectObject(handle_, GetStockObject(HOLLOW_BRUSH));
    }
}

// Makes the next drawing call set up its tools and colours afresh, but keeps the context itself.
void TCanvas::Refresh() { DeselectHandles(); }

void TCanvas::Changed() {
    if (onChange_) onChange_(this);
}

void TCanvas::Changing() {
    if (onChanging_) onChanging_(this);
}

// The notice before drawing comes ahead of context creation. If RequiredState or the drawing
// throws, the closing Changed is not sent.
template <typename F>
void TCanvas::Paint(TCanvasStates ReqState, F&& f) {
    Changing();
    RequiredState(ReqState);
    f();
    Changed();
}

// Reads the position with the same move and move back that SetHandle uses, leaving it unchanged.
TPoint TCanvas::PenPos() {
    RequiredState({csHandleValid});
    TPoint p;
    MoveToEx(handle_, 0, 0, &p);
    MoveToEx(handle_, p.X, p.Y, nullptr);
    return p;
}

TColor TCanvas::Pixels(Integer X, Integer Y) {
    RequiredState({csHandleValid});
    return static_cast<TColor>(GetPixel(handle_, X, Y));
}

// Each call sends both notices, which adds up when many pixels are set; TBitmap::ScanLine avoids
// that.
void TCanvas::SetPixels(Integer X, Integer Y, TColor Value) {
    Paint({csHandleValid, csPenValid}, [&] { SetPixel(handle_, X, Y, static_cast<COLORREF>(ColorToRGB(Value))); });
}

TRect TCanvas::ClipRect() {
    RequiredState({csHandleValid});
    TRect r;
    GetClipBox(handle_, &r);
    return r;
}

// Nothing is drawn, so no change is reported.
void TCanvas::MoveTo(Integer X, Integer Y) {
    RequiredState({csHandleValid});
    MoveToEx(handle_, X, Y, nullptr);
}

void TCanvas::LineTo(Integer X, Integer Y) {
    // The brush is required because its background colour and mode decide how gaps in a dashed pen
    // look. The leading :: picks the GDI function rather than this method.
    Paint({csHandleValid, csPenValid, csBrushValid}, [&] { ::LineTo(handle_, X, Y); });
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
    Paint({csHandleValid, csPenValid, csBrushValid},
          [&] { ::Polyline(handle_, Points.data(), static_cast<int>(Points.size())); });
}

// GDI closes the figure from the last point to the first and fills it with the brush.
void TCanvas::Polygon(const std::vector<TPoint>& Points) {
    Paint({csHandleValid, csPenValid, csBrushValid},
          [&] { ::Polygon(handle_, Points.data(), static_cast<int>(Points.size())); });
}

// GDI expects a start point and then three points for each curve, so two curves take 7 points.
void TCanvas::PolyBezier(const std::vector<TPoint>& Points) {
    Paint({csHandleValid, csPenValid, csBrushValid},
          [&] { ::PolyBezier(handle_, Points.data(), static_cast<DWORD>(Points.size())); });
}

// The first curve starts at the pen position, so each curve takes three points, and the pen ends
// at the last of them.
void TCanvas::PolyBezierTo(const std::vector<TPoint>& Points) {
    Paint({csHandleValid, csPenValid, csBrushValid},
          [&] { ::PolyBezierTo(handle_, Points.data(), static_cast<DWORD>(Points.size())); });
}

void TCanvas::Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2) {
    Paint({csHandleValid, csPenValid, csBrushValid}, [&] { ::Rectangle(handle_, X1, Y1, X2, Y2); });
}

// X3 and Y3 are the width and height of the ellipse that rounds the corners, not a point.
void TCanvas::RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3) {
    Paint({csHandleValid, csPenValid, csBrushValid}, [&] { ::RoundRect(handle_, X1, Y1, X2, Y2, X3, Y3); });
}

void TCanvas::Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2) {
    Paint({csHandleValid, csPenValid, csBrushValid}, [&] { ::Ellipse(handle_, X1, Y1, X2, Y2); });
}

// The first four numbers bound the ellipse; the last two points fix, by lines from its centre,
// where the arc starts and ends.
void TCanvas::Arc(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
    Paint({csHandleValid, csPenValid, csBrushValid}, [&] { ::Arc(handle_, X1, Y1, X2, Y2, X3, Y3, X4, Y4); });
}

// Unlike Arc, this first draws a line from the pen position to the start of the arc and then moves
// the pen to its end.
void TCanvas::ArcTo(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
    Paint({csHandleValid, csPenValid, csBrushValid}, [&] { ::ArcTo(handle_, X1, Y1, X2, Y2, X3, Y3, X4, Y4); });
}

void TCanvas::Pie(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
    Paint({csHandleValid, csPenValid, csBrushValid}, [&] { ::Pie(handle_, X1, Y1, X2, Y2, X3, Y3, X4, Y4); });
}

void TCanvas::Chord(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
    Paint({csHandleValid, csPenValid, csBrushValid}, [&] { ::Chord(handle_, X1, Y1, X2, Y2, X3, Y3, X4, Y4); });
}

// The right and bottom edges are not filled, and the pen plays no part.
void TCanvas::FillRect(const TRect& Rect) {
    Paint({csHandleValid, csBrushValid}, [&] { ::FillRect(handle_, &Rect, brush_->Handle()); });
}

void TCanvas::FrameRect(const TRect& Rect) {
    Paint({csHandleValid, csBrushValid}, [&] { ::FrameRect(handle_, &Rect, brush_->Handle()); });
}

void TCanvas::TextOut(Integer X, Integer Y, const String& Text) {
    Paint({csHandleValid, csFontValid, csBrushValid}, [&] {
        ExtTextOut(handle_, X, Y, 0, nullptr, Text.data(), static_cast<UINT>(Text.size()), nullptr);
        TSize size;
        GetTextExtentPoint32(handle_, Text.data(), static_cast<int>(Text.size()), &size);
        // Leaves the pen at the right end of the text, so output can continue there: text 30 wide
        // at X = 10 ends with the pen at 40.
        MoveToEx(handle_, X + size.cx, Y, nullptr);
    });
}

void TCanvas::TextRect(const TRect& Rect, Integer X, Integer Y, const String& Text) {
    Paint({csHandleValid, csFontValid, csBrushValid}, [&] {
        UINT options = ETO_CLIPPED;
        // The whole rectangle is filled with the background colour behind the text unless the
        // brush is clear.
        if (brush_->Style() != bsClear) options |= ETO_OPAQUE;
        ExtTextOut(handle_, X, Y, options, &Rect, Text.data(), static_cast<UINT>(Text.size()), nullptr);
    });
}

TSize TCanvas::TextExtent(const String& Text) {
    // Measuring depends on the selected font, so that is required, but nothing is drawn and no
    // notice is sent.
    RequiredState({csHandleValid, csFontValid});
    TSize size;
    GetTextExtentPoint32(handle_, Text.data(), static_cast<int>(Text.size()), &size);
    return size;
}

void TCanvas::Draw(Integer X, Integer Y, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    // Natural size is a stretch to a rectangle of the graphic's own width and height.
    StretchDraw(Bounds(X, Y, Graphic->Width(), Graphic->Height()), Graphic);
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    Paint({csHandleValid}, [&] {
        // Two-colour sources take their colours from the brush and the font, as the host does.
        SetBkColor(handle_, static_cast<COLORREF>(ColorToRGB(brush_->Color())));
        SetTextColor(handle_, static_cast<COLORREF>(ColorToRGB(font_->Color())));
        // The graphic draws itself on this canvas; a bitmap calls back into Handle, which finds
        // the context ready.
        Graphic->Draw(this, Rect);
    });
}

void TCanvas::Draw(Integer X, Integer Y, TGraphic* Graphic, Byte Opacity) {
    if (!Graphic || Graphic->Empty()) return;
    Paint({csHandleValid}, [&] {
        SetBkColor(handle_, static_cast<COLORREF>(ColorToRGB(brush_->Color())));
        SetTextColor(handle_, static_cast<COLORREF>(ColorToRGB(font_->Color())));
        Graphic->DrawTransparent(this, Bounds(X, Y, Graphic->Width(), Graphic->Height()), Opacity);
    });
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
    // Sizes of zero or less stop here, because the intermediate bitmap below needs real pixels.
    if (!Bitmap || Bitmap->Empty() || Dest.Width() <= 0 || Dest.Height() <= 0) return;
    Paint({csHandleValid, csBrushValid}, [&] {
        // The bitmap part at the destination's size, then the brush under it, then every pixel
        // but the key colour on top.
        TBitmap scaled(Dest.Width(), Dest.Height());
        HDC source = Bitmap->Canvas()->Handle();
        StretchBlt(scaled.Canvas()->Handle(), 0, 0, Dest.Width(), Dest.Height(), source, Source.Left, Source.Top,
                   Source.Width(), Source.Height(), SRCCOPY);
        ::FillRect(handle_, &Dest, brush_->Handle());
        // Source and target sizes are equal, so nothing is stretched while the key is compared,
        // and pixels of the key colour leave the brush fill showing.
        TransparentBlt(handle_, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), scaled.Canvas()->Handle(), 0, 0,
                       Dest.Width(), Dest.Height(), static_cast<COLORREF>(ColorToRGB(Color)) & 0x00FFFFFF);
    });
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
    if (!Canvas) return;
    Paint({csHandleValid, csFontValid, csBrushValid}, [&] {
        // The source handle is read directly below, so its context must exist by then.
        Canvas->RequiredState({csHandleValid, csBrushValid});
        StretchBlt(handle_, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Canvas->handle_, Source.Left, Source.Top,
                   Source.Width(), Source.Height(), static_cast<DWORD>(copyMode_));
    });
}

void TCanvas::DrawFocusRect(const TRect& Rect) {
    // GDI draws this frame by XOR, so a second call with the same rectangle removes it.
    Paint({csHandleValid, csBrushValid}, [&] { ::DrawFocusRect(handle_, &Rect); });
}

void TCanvas::FloodFill(Integer X, Integer Y, TColor Color, TFillStyle FillStyle) {
    Paint({csHandleValid, csBrushValid}, [&] {
        // fsSurface fills the connected area that has Color, while the other style fills outwards
        // until it meets Color. The selected brush does the painting.
        ExtFloodFill(handle_, X, Y, static_cast<COLORREF>(ColorToRGB(Color)) & 0x00FFFFFF,
                     FillStyle == fsSurface ? FLOODFILLSURFACE : FLOODFILLBORDER);
    });
}
