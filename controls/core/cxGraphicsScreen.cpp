// Services around drawing: the screen's resolution, invalidating windows, drawing-object
// descriptions, the cursor's extent, image-list links and painting a parent's image under a
// transparent control.

#include "controls/core/cxGraphics.h"
#include "controls/core/cxGraphicsInternal.h"
#include "controls/core/cxWindowGeometry.h"
#include "controls/core/dxUxTheme.h"

#include "platform/win/Cursors.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/ImageList.h"
#include "platform/win/Modules.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>
#include <vector>

namespace {

// Holds 96 by 96 until cxCacheScreenResolution runs, so scaling before start-up returns values
// unchanged.
TSize screenResolution{96, 96};
// The windows being painted into a canvas, and the parents painting them.
std::unique_ptr<std::vector<HWND>> windowsBeingPainted;
// Exists only while PaintParentImage is running: the first call creates it and the last one to
// leave frees it.
std::unique_ptr<std::vector<TWinControl*>> paintingParents;

// Without the list, before start-up or after shut-down, no window counts as being painted.
bool IsBeingPainted(HWND AWindow) {
    return windowsBeingPainted &&
           std::find(windowsBeingPainted->begin(), windowsBeingPainted->end(), AWindow) != windowsBeingPainted->end();
}

bool IsPainting(TWinControl* AParent) {
    return paintingParents && std::find(paintingParents->begin(), paintingParents->end(), AParent) != paintingParents->end();
}

// GetObject returns the number of bytes it wrote, so a handle of another kind, whose description
// has another size, is refused along with a null one.
template <typename T>
bool ReadDescription(HGDIOBJ AHandle, T& ADescription) {
    return AHandle && GetObject(AHandle, int(sizeof ADescription), &ADescription) == int(sizeof ADescription);
}

// The cursor's visible height below the hot spot from its monochrome mask: the last row of the
// AND mask (the last width rows) that is not all transparent, or for a mask twice as high
// whose AND part is empty, the last row of the part before it that is not all black.
Integer VisibleCursorRows(HBITMAP AMask, const BITMAP& AInfo) {
    // Rows are rounded up to whole 32-bit units: a width of 32 gives 4 bytes, a width of 40 gives
    // 8.
    const Integer rowSize = ((AInfo.bmWidth + 31) & ~31) / 8;
    std::vector<Byte> bits(std::size_t(rowSize) * std::size_t(AInfo.bmHeight));
    const Integer read = bits.empty() ? 0 : GetBitmapBits(AMask, LONG(bits.size()), bits.data());
    // A result of -1 tells GetCursorExtent to keep the height from the system metrics.
    if (read <= 0) return -1;
    // The offsets come from the width; a mask lower than wide must not lead the scan past the
    // bytes read.
    const Integer andSize = std::min<Integer>(AInfo.bmWidth * rowSize, read);
    // A 32 by 64 mask has 4-byte rows and 256 bytes, so the last 32 rows start at byte 128. If
    // byte 200 is the last one there that is not 0xFF, the result is (200 - 128) / 4 + 1 = 19
    // rows.
    const Integer andStart = read - andSize;
    for (Integer i = read - 1; i >= andStart; --i)
        if (bits[std::size_t(i)] != 0xFF) return (i - andStart) / rowSize + 1;
    if (AInfo.bmHeight >= 2 * AInfo.bmWidth)
        for (Integer i = andStart - 1; i >= 0; --i)
            if (bits[std::size_t(i)] != 0) return i / rowSize + 1;
    return -1;
}

// A window's own print message into the DC: the client part alone, or with its frame (through a
// bitmap of the window's size when the DC's origin is moved, so the frame lands where the
// window's top-left is).
void PrintWindow(HWND AWindow, HDC ADC, bool ANonClient, bool ADoubleBuffered) {
    // A window whose client area fills it has no frame to print, so it takes the short path even
    // when the frame is asked for.
    if (!ANonClient || !HasNonClientArea(AWindow)) {
        // The DC goes into both parameters because a VCL control that is double buffered skips
        // erasing unless the two are equal.
        if (ADoubleBuffered) SendMessage(AWindow, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ADC), reinterpret_cast<LPARAM>(ADC));
        SendMessage(AWindow, WM_PRINT, reinterpret_cast<WPARAM>(ADC), PRF_CLIENT | PRF_ERASEBKGND);
        return;
    }
    const LPARAM options = PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND;
    TPoint origin;
    GetWindowOrgEx(ADC, &origin);
    if (origin == TPoint{0, 0}) {
        SendMessage(AWindow, WM_PRINT, reinterpret_cast<WPARAM>(ADC), options);
    } else {
        const TRect bounds = GetWindowBoundsAtOrigin(AWindow);
        TcxBitmap32 buffer(bounds.Width(), bounds.Height());
        HDC bufferDC = buffer.Canvas()->Handle();
        // The buffer starts with what the DC already shows, so pixels the window leaves unpainted
        // come back unchanged in the final copy.
        BitBlt(bufferDC, 0, 0, bounds.Width(), bounds.Height(), ADC, 0, 0, SRCCOPY);
        SendMessage(AWindow, WM_PRINT, reinterpret_cast<WPARAM>(bufferDC), options);
        BitBlt(ADC, 0, 0, bounds.Width(), bounds.Height(), bufferDC, 0, 0, SRCCOPY);
    }
}

// Declared ahead because this routine and PaintChildWindows call each other. The default for
// ABeneath stands here and cannot be repeated at the definition.
void PaintWindowInto(TWinControl* AWindow, HDC ADC, const TRect& R, const TRect& P, bool AIsChild,
                     bool APaintChildren, HWND ABeneath = nullptr);

// The other child windows of a window painted over its image, each at its own place, from the
// bottom of the order up; with ABeneath only those below that child.
void PaintChildWindows(TWinControl* AWindow, HDC ADC, HWND ABeneath = nullptr) {
    TList children;
    ListChildWindows(AWindow->Handle(), &children);
    // EnumChildWindows lists the topmost child first, so walking backwards paints lower windows
    // before those that cover them.
    for (Integer i = children.Count() - 1; i >= 0; --i) {
        HWND child = static_cast<HWND>(children.Items(i));
        // What remains in the list is this child and the ones above it. With children A, B, C from
        // the top and ABeneath = B, only C is painted. A null ABeneath never matches, so no child
        // ends the loop.
        if (child == ABeneath) break;
        // A window now having its background painted must not appear in that background, and
        // printing it would start its painting again.
        if (IsBeingPainted(child) || !IsWindowVisible(child)) continue;
        const TRect bounds = MapWindowRect(child, AWindow->Handle(), GetWindowBoundsAtOrigin(child), false);
        // Controls of the library go back through PaintWindowInto, which adds clipping, the window
        // region and their own children. Other windows only get a print message.
        if (TWinControl* control = FindControl(child)) {
            if (control->Visible()) PaintWindowInto(control, ADC, bounds, GetWindowBoundsAtOrigin(child), true, true);
            continue;
        }
        const int saved = SaveDC(ADC);
        // Moves the origin so that the child's own (0, 0) falls on its top-left corner; the saved
        // DC state puts it back for the next child.
        OffsetWindowOrgEx(ADC, -bounds.Left, -bounds.Top, nullptr);
        SendMessage(child, WM_PRINT, reinterpret_cast<WPARAM>(ADC), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
        RestoreDC(ADC, saved);
    }
}

// Window W painted into the area R of the DC, P being that area in W's window coordinates.
void PaintWindowInto(TWinControl* AWindow, HDC ADC, const TRect& R, const TRect& P, bool AIsChild,
                     bool APaintChildren, HWND ABeneath) {
    // The handle is tested before it is read, and a control being destroyed is left alone.
    if (!AWindow || !AWindow->HandleAllocated() || AWindow->ComponentState().Contains(csDestroying)) return;
    const HWND window = AWindow->Handle();
    const int saved = SaveDC(ADC);
    // With R.Left = 10, P.Left = 50 and an origin of 0, the origin becomes 40, so window
    // coordinate 50 lands on 10. From here on the DC works in window coordinates, which is why the
    // clip uses P.
    OffsetWindowOrgEx(ADC, P.Left - R.Left, P.Top - R.Top, nullptr);
    IntersectClipRect(ADC, P.Left, P.Top, P.Right, P.Bottom);
    HRGN windowRegion = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn fills an existing region, hence the empty one made first. A window without a
    // region returns ERROR and is clipped by P alone.
    if (GetWindowRgn(window, windowRegion) != ERROR) {
        // Clip regions are in device coordinates.
        TPoint origin;
        GetWindowOrgEx(ADC, &origin);
        OffsetRgn(windowRegion, -origin.X, -origin.Y);
        ExtSelectClipRgn(ADC, windowRegion, RGN_AND);
    }
    // ExtSelectClipRgn works with a copy, so the region can be deleted while the clip is still in
    // force.
    DeleteObject(windowRegion);
    // When the clip leaves nothing of P, the messages and all the child painting are skipped.
    if (RectVisible(ADC, &P)) {
        // The old state is kept whole and put back on both ways out, so csPaintCopy is set only
        // while PrintWindow runs.
        const TControlState state = AWindow->ControlState();
        TControlState painting = state;
        painting.Include(csPaintCopy);
        AWindow->SetControlState(painting);
        const int canvasSaved = SaveDC(ADC);
        // Here only the client part is printed, and it draws from its own (0, 0). With a frame 4
        // pixels wide, the shift puts that point at window coordinate 4.
        if (!AIsChild) {
            const TPoint offset = WindowClientOffset(window);
            OffsetWindowOrgEx(ADC, -offset.X, -offset.Y, nullptr);
        }
        try {
            PrintWindow(window, ADC, AIsChild, AWindow->DoubleBuffered());
        } catch (...) {
            // Undone in reverse order: the inner DC state, the control's state, then the outer DC
            // state. Without this an exception would leave the caller's DC shifted and clipped.
            RestoreDC(ADC, canvasSaved);
            AWindow->SetControlState(state);
            RestoreDC(ADC, saved);
            throw;
        }
        RestoreDC(ADC, canvasSaved);
        AWindow->SetControlState(state);
        // Runs after the inner restore because PaintChildWindows places children in window
        // coordinates, not client ones.
        if (APaintChildren) PaintChildWindows(AWindow, ADC, ABeneath);
    }
    RestoreDC(ADC, saved);
}

}  // namespace

// ---- Screen resolution

TSize GetScreenResolution() { return screenResolution; }

// The vertical resolution stands for both directions, so horizontal values are scaled by it too.
Integer GetScreenDPI() { return screenResolution.cy; }

// MulDiv rounds to the nearest whole number: at 120 DPI, 5 becomes 6 and 7 becomes 9.
Integer ScaleByCurrentDPI(Integer AValue) { return MulDiv(AValue, GetScreenDPI(), 96); }

// Each edge is scaled by itself, so rectangles that touch still touch afterwards, but widths can
// differ from a scaled width. At 144 DPI the edges 1 and 2 become 2 and 3, a width of 1, while a
// width of 1 alone scales to 2.
TRect ScaleRectByCurrentDPI(const TRect& R) {
    return TRect{ScaleByCurrentDPI(R.Left), ScaleByCurrentDPI(R.Top), ScaleByCurrentDPI(R.Right),
                 ScaleByCurrentDPI(R.Bottom)};
}

// ---- Windows

void InvalidateWindowRect(HWND AHandle, const TRect& R, bool AEraseBackground) {
    InvalidateRect(AHandle, &R, AEraseBackground ? TRUE : FALSE);
}

// A null rectangle makes the system take the whole client area.
void InvalidateWholeWindow(HWND AHandle, bool AEraseBackground) {
    InvalidateRect(AHandle, nullptr, AEraseBackground ? TRUE : FALSE);
}

// Only marks the area; without RDW_UPDATENOW the painting waits for the window's next paint
// message.
void RedrawWindowArea(HWND AHandle, const TRect& R, bool AEraseBackground, bool ARedrawFrame) {
    UINT flags = RDW_INVALIDATE;
    if (AEraseBackground) flags |= RDW_ERASE;
    if (ARedrawFrame) flags |= RDW_FRAME;
    RedrawWindow(AHandle, &R, nullptr, flags);
}

// Scroll bars count as well as borders, since both make the client area smaller than the window.
// If either size cannot be read the answer is no.
bool HasNonClientArea(HWND AHandle) {
    TRect window, client;
    if (!GetWindowRect(AHandle, &window) || !GetClientRect(AHandle, &client)) return false;
    return window.Width() != client.Width() || window.Height() != client.Height();
}

// Adds to the list without clearing it first. The context can live on the stack because
// EnumChildWindows returns only after its last callback.
void ListChildWindows(HWND AParent, TList* AList) {
    if (!AList) return;
    struct TContext {
        HWND parent;
        TList* list;
    } context{AParent, AList};
    EnumChildWindows(
        AParent,
        [](HWND AChild, LPARAM AData) -> BOOL {
            auto* c = reinterpret_cast<TContext*>(AData);
            // EnumChildWindows also reports grandchildren; only windows directly under the parent
            // are kept.
            if (GetAncestor(AChild, GA_PARENT) == c->parent) c->list->Add(AChild);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&context));
}

// ---- Drawing objects

bool ReadBitmapDescription(HBITMAP AHandle, BITMAP& ADescription) { return ReadDescription(AHandle, ADescription); }

bool ReadBrushDescription(HBRUSH AHandle, LOGBRUSH& ADescription) { return ReadDescription(AHandle, ADescription); }

bool ReadFontDescription(HFONT AHandle, LOGFONTW& ADescription) { return ReadDescription(AHandle, ADescription); }

bool ReadPenDescription(HPEN AHandle, LOGPEN& ADescription) { return ReadDescription(AHandle, ADescription); }

bool IsComCtl6Available() {
    using TDllGetVersion = HRESULT (*)(DLLVERSIONINFO*);
    HMODULE library = LoadLibrary(u"comctl32.dll");
    if (!library) return false;
    auto getVersion = reinterpret_cast<TDllGetVersion>(GetProcAddress(library, "DllGetVersion"));
    DLLVERSIONINFO info;
    const bool result = getVersion && getVersion(&info) == S_OK && info.dwMajorVersion >= 6;
    // The library is let go only after the call, since getVersion points into it.
    FreeLibrary(library);
    return result;
}

TSize GetCursorExtent() {
    TSize result{GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR)};
    ICONINFO info;
    // Without icon information the system's cursor size is the answer.
    if (!GetIconInfo(GetCursor(), &info)) return result;
    BITMAP mask;
    if (ReadBitmapDescription(info.hbmMask, mask) && mask.bmBitsPixel == 1 && mask.bmPlanes == 1) {
        result.cx = mask.bmWidth;
        const Integer rows = VisibleCursorRows(info.hbmMask, mask);
        // With 19 visible rows and a hot spot at row 8, the height below the hot spot is 11. The
        // width stays that of the whole mask.
        if (rows >= 0) result.cy = rows - Integer(info.yHotspot);
    }
    // GetIconInfo creates these bitmaps for the caller, who must delete them; a monochrome cursor
    // has no colour bitmap.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    return result;
}

// ---- Components

void SetImageListLink(TCustomImageList* AValue, TCustomImageList*& AField, TChangeLink* AChangeLink,
                      TComponent* AComponent) {
    // Setting the same list again neither registers twice nor reports a change.
    if (AValue == AField) return;
    // The old list must be left before the field is overwritten, or it would go on notifying this
    // component and change link.
    if (AField) {
        if (AComponent) AField->RemoveFreeNotification(AComponent);
        if (AChangeLink) AField->UnRegisterChanges(AChangeLink);
    }
    AField = AValue;
    if (AField) {
        if (AChangeLink) AField->RegisterChanges(AChangeLink);
        if (AComponent) AField->FreeNotification(AComponent);
    }
    // Reported also when the new list is null, so the owner can react to losing its images.
    if (AChangeLink) AChangeLink->Change();
}

// ---- Parent images

void DrawParentBackgroundTo(TControl* AControl, TCanvas* ACanvas, const TRect& R) {
    TWinControl* parent = AControl ? AControl->Parent() : nullptr;
    if (!parent) return;
    // The themed call below needs a window handle for the control; this path also serves controls
    // without a window.
    if (parent->DoubleBuffered() || !IsVisualStylesLibraryLoaded()) {
        PaintParentImage(AControl, ACanvas, R, false);
        return;
    }
    auto* windowed = dynamic_cast<TWinControl*>(AControl);
    if (windowed) DrawThemeParentBackground(windowed->Handle(), ACanvas->Handle(), &R);
}

void PaintParentImage(TControl* AControl, TCanvas* ACanvas, const TRect& R, bool APaintChildren) {
    TWinControl* parent = AControl ? AControl->Parent() : nullptr;
    // A parent already being painted is refused. Printing it can make a child ask for this
    // background again, which would otherwise recurse without end.
    if (!parent || !ACanvas || !parent->HandleAllocated() || IsPainting(parent)) return;
    auto* windowed = dynamic_cast<TWinControl*>(AControl);
    const HWND window = windowed && windowed->HandleAllocated() ? windowed->Handle() : nullptr;
    if (!paintingParents) paintingParents = std::make_unique<std::vector<TWinControl*>>();
    paintingParents->push_back(parent);
    // Put on the list so that PaintChildWindows passes over this control when the parent's
    // children are painted.
    if (window && windowsBeingPainted) windowsBeingPainted->push_back(window);
    // Takes both entries off again on every way out, including an exception. The search runs from
    // the back to remove the latest entry, and std::next(it).base() turns the reverse iterator
    // into the forward one for the same element.
    struct TLeave {
        TWinControl* parent;
        HWND window;
        ~TLeave() {
            if (window && windowsBeingPainted) {
                auto it = std::find(windowsBeingPainted->rbegin(), windowsBeingPainted->rend(), window);
                if (it != windowsBeingPainted->rend()) windowsBeingPainted->erase(std::next(it).base());
            }
            auto it = std::find(paintingParents->rbegin(), paintingParents->rend(), parent);
            if (it != paintingParents->rend()) paintingParents->erase(std::next(it).base());
            if (paintingParents->empty()) paintingParents.reset();
        }
    } leave{parent, window};

    // R in the parent's window coordinates; a control without a window sits at its bounds in
    // the parent's client area.
    TRect P;
    if (window) {
        P = MapWindowRect(window, parent->Handle(), R, false);
    } else {
        const TPoint offset = WindowClientOffset(parent->Handle());
        P = R;
        // A control at Left 20 in a parent whose client area starts at 4 has its own x of 0 at
        // window coordinate 24.
        OffsetRect(&P, AControl->Left() + offset.X, AControl->Top() + offset.Y);
    }
    PaintWindowInto(parent, ACanvas->Handle(), R, P, false, APaintChildren);
}

void PaintBackgroundUnderControl(TControl* AControl, TCanvas* ACanvas, const TRect& R, bool APaintSiblings,
                                 const TPoint& ASource) {
    TWinControl* parent = AControl ? AControl->Parent() : nullptr;
    if (!parent || !ACanvas || !parent->HandleAllocated()) return;
    // A control whose painting asks for its background again gets nothing the second time.
    static std::vector<TControl*> underway;
    // Entries are per control, so painting one control's background may still lead to another's.
    if (std::find(underway.begin(), underway.end(), AControl) != underway.end()) return;
    underway.push_back(AControl);
    struct TLeave {
        TControl* control;
        ~TLeave() { underway.erase(std::find(underway.begin(), underway.end(), control)); }
    } leave{AControl};

    auto* windowed = dynamic_cast<TWinControl*>(AControl);
    const HWND window = windowed && windowed->HandleAllocated() ? windowed->Handle() : nullptr;
    // R says where on the canvas to paint, ASource which point of the control the image starts
    // from. ASource (5, 5) with an R of 100 by 20 gives the area 5, 5, 105, 25.
    const TRect S = Bounds(ASource.X, ASource.Y, R.Width(), R.Height());
    TRect P;
    if (window) {
        P = MapWindowRect(window, parent->Handle(), S, false);
    } else {
        const TPoint offset = WindowClientOffset(parent->Handle());
        P = S;
        OffsetRect(&P, AControl->Left() + offset.X, AControl->Top() + offset.Y);
    }
    // Child windows lie over every control without a window: those get the parent alone.
    PaintWindowInto(parent, ACanvas->Handle(), R, P, false, APaintSiblings && window, window);
}

// ---- Unit hooks

void cxCacheScreenResolution() {
    // A null window gives the DC of the whole screen, which must be released after reading.
    HDC dc = GetDC(nullptr);
    screenResolution = TSize{GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)};
    ReleaseDC(nullptr, dc);
    // From here on PaintParentImage can record the windows it paints for.
    windowsBeingPainted = std::make_unique<std::vector<HWND>>();
}

// The cached resolution stays valid after this; only the lists go.
void cxReleaseScreenObjects() {
    windowsBeingPainted.reset();
    paintingParents.reset();
}
