// How the base control paints: the three paint paths, background erasing tied to them, the
// frame every control draws (scroll bars, border, clip to the client area), the optional
// custom non-client frame, and the geometry all drawing rests on.
#include "controls/lookandfeel/cxControls.h"

#include "controls/core/cxWindowGeometry.h"
#include "controls/core/dxDWMApi.h"
#include "controls/core/dxThemeManager.h"
#include "controls/core/dxUxTheme.h"
#include "platform/win/Caret.h"

#include <algorithm>

namespace {

// Paints a windowed control, its background and its frame. WMPaint either paints straight to a
// device context or goes through an off-screen buffer, whose routine sends the control its erase
// and paint or print messages again with the memory context in them. Those erase messages carry
// the context in both parameters, which is how WMEraseBkgnd knows them. DrawControl draws the
// scroll bars and border first and then narrows the clip to the client bounds. The custom
// non-client frame is drawn apart from this, through a bitmap, with the client area cut out of the
// clip.
constexpr DWORD kGlassTextColorFlag = 0x0001;  // DTT_TEXTCOLOR
constexpr DWORD kGlassGlowSizeFlag = 0x0800;   // DTT_GLOWSIZE
constexpr DWORD kGlassCompositedFlag = 0x2000; // DTT_COMPOSITED

std::vector<TControl*> GraphicChildrenOf(TWinControl* AControl) {
    std::vector<TControl*> result;
    for (Integer i = 0; i < AControl->ControlCount(); ++i) {
        TControl* child = AControl->Controls(i);
        // Windowed children are left out because they paint themselves through their own windows.
        // The pointers are borrowed and keep the order of Controls.
        if (!child->InheritsFrom(TWinControl::StaticClass())) result.push_back(child);
    }
    return result;
}

bool IsChildShownForPaint(TControl* AChild) {
    // In the designer a child with Visible off still counts as shown, unless its style has
    // csNoDesignVisible.
    if (AChild->ComponentState().Contains(csDesigning)) return !AChild->ControlStyle().Contains(csNoDesignVisible);
    return AChild->Visible();
}

// Takes the opaque graphic children out of the clip; false once nothing of the control is left.
bool ExcludeOpaqueChildren(HDC DC, const std::vector<TControl*>& AChildren) {
    for (TControl* child : AChildren) {
        if (!IsChildShownForPaint(child) || !child->ControlStyle().Contains(csOpaque)) continue;
        TRect r = child->BoundsRect();
        // The reduced clip stays on the device context, so the caller has to save the context
        // before and restore it afterwards.
        if (ExcludeClipRect(DC, r.Left, r.Top, r.Right, r.Bottom) == NULLREGION) return false;
    }
    return true;
}

}  // namespace

// ---- Routines

bool UseUpdateRegionForPaint(TWinControl* AControl, TcxRegion* ARegion) {
    if (IsWin7 && !IsDesktopCompositionEnabled()) return false;
    int kind = GetUpdateRgn(AControl->Handle(), ARegion->Handle(), FALSE);
    // An empty region or an error gives false; selecting an empty region as the clip would
    // suppress all drawing.
    return kind == SIMPLEREGION || kind == COMPLEXREGION;
}

void PaintWindowBuffered(HWND AWindow, bool AKeepAlpha) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(AWindow, &ps);
    auto end = Finally([&] { EndPaint(AWindow, &ps); });
    TRect r = ps.rcPaint;
    // EndPaint is already scheduled above, so this early return still closes the paint and
    // validates the window.
    if (!dc || IsRectEmpty(&r)) return;
    HDC bufferDC = nullptr;
    HPAINTBUFFER buffer = BeginBufferedPaint(dc, r, BPBF_TOPDOWNDIB, nullptr, bufferDC);
    // Without a buffer the control is erased and painted straight on the window's context, so the
    // content still appears.
    if (!buffer) {
        SendMessage(AWindow, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));
        SendMessage(AWindow, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        return;
    }
    // Declared after the EndPaint guard and therefore run before it: the buffer must reach dc
    // while dc is still valid. The caret is hidden during the copy because it is drawn by
    // inverting pixels and would leave traces if overwritten while showing.
    auto finish = Finally([&] {
        bool focused = GetFocus() == AWindow;
        if (focused) HideCaret(AWindow);
        EndBufferedPaint(buffer, TRUE);
        if (focused) ShowCaret(AWindow);
    });
    // A new buffer may hold anything, so it is set to zero, alpha included, before drawing.
    BufferedPaintClear(buffer, &r);
    // The same context in both parameters marks this as a buffer erase for WMEraseBkgnd, which
    // then draws even when the control is double buffered.
    SendMessage(AWindow, WM_ERASEBKGND, reinterpret_cast<WPARAM>(bufferDC), reinterpret_cast<LPARAM>(bufferDC));
    SendMessage(AWindow, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bufferDC), PRF_CLIENT);
    // Plain GDI drawing does not maintain alpha, so the whole rectangle is made opaque here. With
    // AKeepAlpha the drawn alpha is what reaches the window.
    if (!AKeepAlpha) BufferedPaintSetAlpha(buffer, &r, 255);
}

void PaintWindowDoubleBuffered(TWinControl* AControl) {
    HWND window = AControl->Handle();
    TcxRegion region;
    // Has to come before BeginPaint, which validates the window and so empties the update region.
    bool useRegion = UseUpdateRegionForPaint(AControl, &region);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    auto end = Finally([&] { EndPaint(window, &ps); });
    TRect r = ps.rcPaint;
    if (!dc || IsRectEmpty(&r)) return;
    // The bitmap covers just the rectangle to be painted, not the whole window.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, r.Width(), r.Height());
    HDC memoryDC = CreateCompatibleDC(dc);
    HGDIOBJ oldBitmap = SelectObject(memoryDC, bitmap);
    auto release = Finally([&] {
        // A bitmap cannot be deleted while it is selected, so the old one goes back in first.
        SelectObject(memoryDC, oldBitmap);
        DeleteDC(memoryDC);
        DeleteObject(bitmap);
    });
    // Lets the control draw in its usual client coordinates: with r.Left = 100, client column 100
    // lands in bitmap column 0.
    SetWindowOrgEx(memoryDC, r.Left, r.Top, nullptr);
    if (useRegion) {
        // Clip regions are in device units, which the window origin does not shift, so the region
        // is moved by hand.
        region.Offset(-r.Left, -r.Top);
        SelectClipRgn(memoryDC, region.Handle());
    }
    auto memory = reinterpret_cast<WPARAM>(memoryDC);
    AControl->Perform(WM_ERASEBKGND, memory, static_cast<LPARAM>(memory));
    // The nonzero WParam sends WMPaint to ControlPaintHandler; with 0 it would start another
    // buffer.
    AControl->Perform(WM_PAINT, memory, 0);
    BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), memoryDC, r.Left, r.Top, SRCCOPY);
}

bool IsControlOnGlass(TWinControl* AControl) {
    return AControl->HandleAllocated() && IsDesktopCompositionEnabled() &&
           AControl->ControlState().Contains(csGlassPaint);
}

bool DrawTextOnGlass(HDC DC, const String& AText, TFont* AFont, bool ACopyBackground, Integer AGlowSize, UINT AFlags,
                     TColor AColor, const TRect& R) {
    // False means that nothing was drawn, so the caller can draw the text another way.
    if (!IsDesktopCompositionEnabled()) return false;
    HTHEME theme = OpenThemedObject(totWindow);
    if (!theme) return false;
    HDC memoryDC = CreateCompatibleDC(DC);
    BITMAPINFO info;
    info.bmiHeader.biWidth = R.Width();
    // A negative height makes the bitmap top-down, as composited theme text needs.
    info.bmiHeader.biHeight = -R.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(DC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(memoryDC, section);
    HGDIOBJ oldFont = SelectObject(memoryDC, AFont->Handle());
    auto release = Finally([&] {
        // The guard puts the old font and bitmap back before deleting, since the section cannot be
        // deleted while selected.
        SelectObject(memoryDC, oldFont);
        SelectObject(memoryDC, oldBitmap);
        DeleteObject(section);
        DeleteDC(memoryDC);
    });
    // The last BitBlt replaces the whole of R, so whatever should remain visible behind the text
    // has to be copied in here first.
    if (ACopyBackground) BitBlt(memoryDC, 0, 0, R.Width(), R.Height(), DC, R.Left, R.Top, SRCCOPY);
    DTTOPTS options;
    options.dwFlags = kGlassCompositedFlag | kGlassTextColorFlag;
    options.crText = ColorToRGB(AColor);
    if (AGlowSize > 0) {
        options.dwFlags |= kGlassGlowSizeFlag;
        options.iGlowSize = AGlowSize;
    }
    RECT textRect{0, 0, R.Width(), R.Height()};
    DrawThemeTextEx(theme, memoryDC, 0, 0, AText, -1, AFlags, &textRect, options);
    BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), memoryDC, 0, 0, SRCCOPY);
    return true;
}

// ---- Paint paths

bool TcxControl::IsDoubleBufferedPaint() { return DoubleBuffered() || IsWin7OrLater; }

void TcxControl::WMPaint(TMessage& Message) {
    // A context in WParam means the target is already chosen, often a buffer. Painting straight to
    // it is what ends the round trip from PaintWindowDoubleBuffered.
    if (Message.WParam != 0 || !IsDoubleBufferedPaint())
        ControlPaintHandler(Message);
    else if (IsDesktopCompositionEnabled() && CanUseBufferedPaint())
        PaintWindowBuffered(Handle(), KeepBufferedPaintAlpha());
    else
        PaintWindowDoubleBuffered(this);
}

void TcxControl::ControlPaintHandler(TMessage& Message) {
    auto dc = reinterpret_cast<HDC>(Message.WParam);
    PAINTSTRUCT ps;
    TcxRegion region;
    // Only a paint that opened the context here may close it; a context passed in stays with its
    // sender.
    bool began = dc == nullptr;
    if (began) {
        bool useRegion = UseUpdateRegionForPaint(this, &region);
        dc = BeginPaint(Handle(), &ps);
        if (dc && useRegion) SelectClipRgn(dc, region.Handle());
    }
    auto end = Finally([&] {
        if (began) EndPaint(Handle(), &ps);
    });
    if (!dc) return;
    std::vector<TControl*> graphicChildren = GraphicChildrenOf(this);
    // Comes before the client painting because it also moves the origin and clip that the painting
    // below relies on.
    if (controlState_.Contains(csPaintCopy) && HasCustomNonClientArea()) PaintCopyNonClientArea(dc);
    if (graphicChildren.empty()) {
        PaintWindow(dc);
    } else {
        int saved = SaveDC(dc);
        // Opaque graphic children are cut out so the control does not draw beneath them and
        // flicker. RestoreDC brings their area back before PaintControls draws the children
        // themselves.
        if (ExcludeOpaqueChildren(dc, graphicChildren)) PaintWindow(dc);
        RestoreDC(dc, saved);
    }
    PaintControls(dc, nullptr);
}

// A copy of the window (WM_PRINTCLIENT) with a custom frame shows the frame too.
void TcxControl::PaintCopyNonClientArea(HDC DC) {
    TRect margins;
    ReadNonClientMargins(margins);
    TPoint offset = WindowClientOffset(Handle());
    TcxPaintCanvas* canvas = GetPaintCanvas();
    canvas->BeginPaint(DC);
    {
        auto end = Finally([canvas] { canvas->EndPaint(); });
        TPoint origin = canvas->WindowOrg();
        canvas->SetWindowOrg({origin.X - (offset.X - margins.Left), origin.Y - (offset.Y - margins.Top)});
        DrawNonClientArea(canvas);
    }
    TPoint origin;
    GetWindowOrgEx(DC, &origin);
    // This origin and the clip below stay in force after the return, so the client painting that
    // follows lands inside the margins: with a left margin of 3, client column 0 moves 3 pixels to
    // the right.
    SetWindowOrgEx(DC, origin.X - margins.Left, origin.Y - margins.Top, nullptr);
    TRect client = ClientRect();
    IntersectClipRect(DC, client.Left, client.Top, client.Right, client.Bottom);
}

void TcxControl::WMEraseBkgnd(TMessage& Message) {
    // Ordinary erase messages have the context in WParam alone, so equal parameters point to one
    // of the buffer routines.
    bool fromBuffer = Message.WParam == static_cast<WPARAM>(Message.LParam);
    if (!fromBuffer && !NeedsEraseBackground()) {
        Message.Result = 0;
        return;
    }
    // For a double buffered control an ordinary erase draws nothing and still reports success,
    // because the background is drawn later in the buffer. Filling the window here would show as
    // flicker.
    if (fromBuffer || !IsDoubleBufferedPaint()) EraseBackgroundOnDC(reinterpret_cast<HDC>(Message.WParam));
    Message.Result = 1;
}

void TcxControl::EraseBackgroundOnDC(HDC DC) {
    TcxPaintCanvas* canvas = GetPaintCanvas();
    canvas->BeginPaint(DC);
    auto end = Finally([canvas] { canvas->EndPaint(); });
    DrawControlBackground(canvas, ClientRect());
}

void TcxControl::DrawControlBackground(TcxCanvas* ACanvas, const TRect& R) {
    if (IsTransparentBackground())
        DrawParentBackgroundTo(this, ACanvas->Canvas(), R);
    else
        FillRect(ACanvas->Handle(), &R, Brush()->Handle());
}

bool TcxControl::IsTransparentBackground() {
    return AreVisualStylesAvailable() && Parent() && ControlStyle().Contains(csParentBackground);
}

void TcxControl::PaintWindow(HDC DC) {
    TCanvas* canvas = TCustomControl::Canvas();
    if (!canvas->HandleAllocated()) return TCustomControl::PaintWindow(DC);
    // A paint inside a paint: the outer one gets its device context back.
    HDC outer = canvas->Handle();
    // The framework's PaintWindow points the shared canvas at DC, so the outer handle and its
    // state are saved here and put back even if painting throws.
    int saved = SaveDC(outer);
    auto restore = Finally([&] {
        canvas->SetHandle(outer);
        RestoreDC(outer, saved);
    });
    TCustomControl::PaintWindow(DC);
}

void TcxControl::Paint() {
    FCanvas->BeginPaint();
    auto end = Finally([this] { FCanvas->EndPaint(); });
    DrawControl();
}

void TcxControl::DrawControl() {
    // Scroll bars and border lie outside the client bounds, so they must be drawn before the clips
    // below shut that area off for later drawing.
    DrawScrollBars(FCanvas.get());
    if (FBorderStyle == cxcbsDefault) {
        DrawBorder(FCanvas.get());
        TRect inner = Bounds();
        Integer border = ReadBorderSize();
        InflateRect(&inner, -border, -border);
        FCanvas->IntersectClipRect(inner);
    }
    ClipToClientBounds();
    UpdateScrollBarControls();
}

void TcxControl::DrawBorder(TcxCanvas* ACanvas) { ReadPainter()->DrawBorder(ACanvas, Bounds()); }

void TcxControl::ClipToClientBounds() { FCanvas->IntersectClipRect(ClientBounds()); }

// ---- Geometry

Integer TcxControl::ReadBorderSize() { return FBorderStyle == cxcbsDefault ? ReadPainter()->BorderSize() : 0; }

TRect TcxControl::ReadBounds() {
    // Explicit bounds win if they are not empty. Next comes the window's client area, and without
    // a window the stored width and height.
    if (!IsRectEmpty(&FBounds)) return FBounds;
    if (HandleAllocated()) return ClientRect();
    return {0, 0, Width(), Height()};
}

TRect TcxControl::ReadClientBounds() {
    TRect r = Bounds();
    Integer border = ReadBorderSize();
    // With bounds of 200 x 100, a border of 2 and a horizontal bar 17 high, the result is (2, 2,
    // 198, 81).
    InflateRect(&r, -border, -border);
    if (IsHorzScrollBarVisible()) r.Bottom -= HScrollBarHeight();
    if (IsVertScrollBarVisible()) r.Right -= VScrollBarWidth();
    return r;
}

// ---- Invalidation

void TcxControl::CMInvalidate(TMessage& Message) {
    if (!HandleAllocated() || IsDestroying()) return;
    // WParam 1 is a notice only: a parent of this class passes it further up and returns at the
    // test below without invalidating itself.
    if (Parent()) Parent()->Perform(CM_INVALIDATE, 1, 0);
    if (Message.WParam != 0) return;
    ::InvalidateRect(handle_, nullptr, !ControlStyle().Contains(csOpaque));
    if (NeedsFullRepaint()) InvalidateTransparentChildren();
}

void TcxControl::InvalidateTransparentChildren() {
    for (Integer i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        bool transparent;
        // A library control answers for itself. Other children count as transparent when windowed
        // and either not opaque or showing the parent's background; graphic ones share this
        // window's surface and need no call.
        if (auto* libraryChild = dynamic_cast<TcxControl*>(child))
            transparent = libraryChild->IsTransparentBackground();
        else
            transparent = child->InheritsFrom(TWinControl::StaticClass()) &&
                          (!child->ControlStyle().Contains(csOpaque) ||
                           child->ControlStyle().Contains(csParentBackground));
        if (transparent) child->Invalidate();
    }
}

// ---- Custom non-client frame

void TcxControl::PaintNonClientFrame(HDC DC) {
    int saved = SaveDC(DC);
    auto restore = Finally([&] { RestoreDC(DC, saved); });
    TPoint offset = WindowClientOffset(Handle());
    TRect client = ClientRect();
    // The context starts at the window's corner, so the client rectangle is moved into window
    // coordinates first.
    OffsetRect(&client, offset.X, offset.Y);
    // Keeps the final BitBlt off the client area; without it the frame bitmap would cover the
    // control's content.
    ExcludeClipRect(DC, client.Left, client.Top, client.Right, client.Bottom);
    TRect margins;
    ReadNonClientMargins(margins);
    // The outer limit is the client area plus the margins, so anything the system drew further out
    // stays.
    IntersectClipRect(DC, client.Left - margins.Left, client.Top - margins.Top, client.Right + margins.Right,
                      client.Bottom + margins.Bottom);
    TRect window;
    GetWindowRect(Handle(), &window);
    // As large as the window, so the frame is drawn in window coordinates and reaches the screen
    // in one copy.
    TcxBitmap bitmap(window.Width(), window.Height());
    DrawNonClientArea(bitmap.cxCanvas());
    BitBlt(DC, 0, 0, window.Width(), window.Height(), bitmap.Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TcxControl::WMNCPaint(TMessage& Message) {
    // The default frame is drawn first, and the custom one then goes over it.
    TCustomControl::Dispatch(Message);
    if (!HasCustomNonClientArea()) return;
    DWORD flags = DCX_WINDOW | DCX_CACHE | DCX_CLIPSIBLINGS | DCX_VALIDATE;
    HRGN region = nullptr;
    // WParam 1 stands for the whole frame; otherwise it is a region handle. That region belongs to
    // the system, so a copy goes to GetDCEx, which takes over what it is given.
    if (Message.WParam != 1) {
        region = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(region, reinterpret_cast<HRGN>(Message.WParam), nullptr, RGN_COPY);
        flags |= DCX_INTERSECTRGN;
    }
    // The device context owns the region from here on.
    HDC dc = GetDCEx(Handle(), region, flags);
    auto release = Finally([&] { ReleaseDC(Handle(), dc); });
    if (dc) PaintNonClientFrame(dc);
    Message.Result = 0;
}

void TcxControl::WMPrint(TMessage& Message) {
    // The default print runs first, since it would otherwise draw over the custom frame.
    TCustomControl::Dispatch(Message);
    if (HasCustomNonClientArea() && (Message.LParam & PRF_NONCLIENT) != 0)
        PaintNonClientFrame(reinterpret_cast<HDC>(Message.WParam));
}
