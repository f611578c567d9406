// The drag image: a copy of one image (merged with a cursor image when one is set) shown in a
// layered, click-through top-level window whose key colour lets masked pixels show through.

#include "platform/win/ImageListInternal.h"
#include "platform/win/Paint.h"
#include "platform/win/Windows.h"

using namespace ImageListInternal;

namespace {

// Shows one image at the pointer during a drag, using a single window and one shared state record.
// BeginDrag copies the image into a list of its own, DragEnter creates the window, and later calls
// change the record and let Place move, show or hide the window. Painting covers the window in the
// key colour first, so pixels the image leaves alone become transparent.
constexpr COLORREF KeyColour = RGB(255, 0, 255);
constexpr Char DragClassName[] = u"QvDragImage";

struct TDragState {
    HIMAGELIST himl = nullptr;  // one image, the drag image
    TPoint hotspot;
    TPoint position;            // relative to the lock window
    HWND lock = nullptr;
    HWND window = nullptr;
    bool entered = false;
    bool shown = true;
};

TDragState drag;

LRESULT DragWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        TRect client;
        GetClientRect(hwnd, &client);
        HBRUSH key = CreateSolidBrush(KeyColour);
        FillRect(dc, &client, key);
        DeleteObject(key);
        // ILD_TRANSPARENT leaves masked pixels in the key colour, which the window's colour key
        // then hides.
        if (drag.himl) ImageList_Draw(drag.himl, 0, dc, 0, 0, ILD_TRANSPARENT);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Registers once; a failure is remembered too and not retried.
bool RegisterDragClass() {
    static const bool registered = [] {
        WNDCLASSEX wc;
        wc.lpfnWndProc = &DragWindowProc;
        wc.lpszClassName = DragClassName;
        return RegisterClassEx(&wc) != 0;
    }();
    return registered;
}

TPoint LockOrigin() {
    TRect r{};
    if (drag.lock && GetWindowRect(drag.lock, &r)) return r.TopLeft();
    return {0, 0};
}

// A lock window at 100, position 30 and hot spot 8 put the left edge at 122. The lock window's
// place is read anew on each call, so its moves are picked up.
void Place() {
    if (!drag.window) return;
    TPoint origin = LockOrigin();
    int cx = 0, cy = 0;
    ImageList_GetIconSize(drag.himl, &cx, &cy);
    SetWindowPos(drag.window, HWND_TOPMOST, origin.X + drag.position.X - drag.hotspot.X,
                 origin.Y + drag.position.Y - drag.hotspot.Y, cx, cy, SWP_NOACTIVATE);
    // Both flags must hold, so DragShowNolock(TRUE) after DragLeave still shows nothing.
    bool visible = drag.entered && drag.shown;
    ShowWindow(drag.window, visible ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (visible) InvalidateRect(drag.window, nullptr, TRUE);
}

void CloseWindow() {
    if (drag.window) DestroyWindow(drag.window);
    drag.window = nullptr;
}

}  // namespace

BOOL ImageList_BeginDrag(HIMAGELIST himl, int i, int dxHotspot, int dyHotspot) {
    auto source = Find(himl);
    if (!source || !source->ValidIndex(i)) return FALSE;
    // Comes after the argument checks, so a failed call leaves a running drag alone.
    ImageList_EndDrag();
    auto list = std::make_shared<TImageList>();
    list->cx = source->cx;
    list->cy = source->cy;
    list->flags = source->flags | ILC_MASK;
    list->images.push_back(source->images[static_cast<std::size_t>(i)]);
    // An unmasked source may still carry mask bytes that CutCell set from alpha; with ILC_MASK
    // added they would start to count, so they are cleared.
    if (!source->Masked()) std::fill(list->images[0].mask.begin(), list->images[0].mask.end(), Byte(0));
    drag.himl = Add(std::move(list));
    drag.hotspot = {dxHotspot, dyHotspot};
    drag.position = {0, 0};
    drag.shown = true;
    return TRUE;
}

void ImageList_EndDrag() {
    // The window goes first, because its painting draws drag.himl.
    CloseWindow();
    if (drag.himl) ImageList_Destroy(drag.himl);
    drag = TDragState{};
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
    if (!drag.himl || !RegisterDragClass()) return FALSE;
    drag.lock = lock;
    drag.position = {x, y};
    drag.entered = true;
    // The window outlives DragLeave and is reused. It starts hidden at 1 by 1 until Place sizes
    // it.
    if (!drag.window) {
        drag.window = CreateWindowEx(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW, DragClassName,
                                     u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        if (!drag.window) return FALSE;
        SetLayeredWindowAttributes(drag.window, KeyColour, 255, LWA_COLORKEY);
    }
    Place();
    return TRUE;
}

BOOL ImageList_DragLeave(HWND lock) {
    // A null lock leaves whichever window was entered.
    if (!drag.himl || (drag.lock != lock && lock)) return FALSE;
    drag.entered = false;
    Place();
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
    if (!drag.himl) return FALSE;
    drag.position = {x, y};
    Place();
    return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show) {
    if (!drag.himl) return FALSE;
    drag.shown = show != FALSE;
    Place();
    return TRUE;
}

BOOL ImageList_SetDragCursorImage(HIMAGELIST himl, int i, int dxHotspot, int dyHotspot) {
    auto cursor = Find(himl);
    auto target = Find(drag.himl);
    if (!cursor || !target || !cursor->ValidIndex(i)) return FALSE;
    const TImage& c = cursor->images[static_cast<std::size_t>(i)];
    TImage& d = target->images[0];
    // The cursor's hot spot lands on the drag image's, so both point at the same place.
    int offsetX = drag.hotspot.X - dxHotspot, offsetY = drag.hotspot.Y - dyHotspot;
    for (int y = 0; y < cursor->cy; ++y)
        for (int x = 0; x < cursor->cx; ++x) {
            int tx = x + offsetX, ty = y + offsetY;
            // With hot spots 10 and 4 the offset is 6, so cursor column 0 lands in column 6; what
            // falls outside the drag image is cut off.
            if (tx < 0 || ty < 0 || tx >= target->cx || ty >= target->cy) continue;
            std::size_t ck = static_cast<std::size_t>(y) * cursor->cx + x;
            // Nothing is blended: alpha below 128 skips the pixel, and 128 or more copies it
            // whole.
            bool clear = c.hasAlpha ? (c.pixels[ck] >> 24) < 128 : (cursor->Masked() && c.mask[ck]);
            if (clear) continue;
            std::size_t tk = static_cast<std::size_t>(ty) * target->cx + tx;
            // A drag image with alpha is blended by it, so the pixel is made opaque; a cursor
            // without alpha would otherwise vanish.
            d.pixels[tk] = c.pixels[ck] | (d.hasAlpha ? 0xFF000000 : 0);
            d.mask[tk] = 0;
        }
    target->DropStrip();
    if (drag.window) InvalidateRect(drag.window, nullptr, TRUE);
    return TRUE;
}

HIMAGELIST ImageList_GetDragImage(TPoint* position, TPoint* hotspot) {
    if (!drag.himl) return nullptr;
    if (position) *position = drag.position;
    if (hotspot) *hotspot = drag.hotspot;
    return drag.himl;
}

HWND ImageList_DragWindow() { return drag.entered && drag.shown ? drag.window : nullptr; }
