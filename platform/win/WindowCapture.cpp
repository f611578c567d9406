#include "platform/win/WindowCapture.h"

#include "platform/win/Gdi.h"
#include "platform/win/GdiInternal.h"
#include "platform/win/Paint.h"

HBITMAP CaptureWindow(HWND hwnd) {
    HWND top = GetAncestor(hwnd, GA_ROOT);
    TRect r, topRect;
    GetWindowRect(hwnd, &r);
    GetWindowRect(top, &topRect);
    HBITMAP bitmap = CreateBitmap(r.Width(), r.Height(), 1, 32, nullptr);
    // The surface once, with the windows' pending drawing in it: asking for it pixel by pixel
    // flushes every window DC each time, which takes minutes for a large form.
    const std::shared_ptr<TGdiBitmap> surface = GetWindowSurface(top);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) {
            const int sx = r.Left - topRect.Left + x, sy = r.Top - topRect.Top + y;
            const bool inside = surface && sx >= 0 && sy >= 0 && sx < surface->Width() && sy < surface->Height();
            SetPixel(dc, x, y, inside ? GdiInternal::ToColorRef(surface->Pixel(sx, sy) & 0x00FFFFFF) : CLR_INVALID);
        }
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}
