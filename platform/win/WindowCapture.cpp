#include "platform/win/WindowCapture.h"

#include "platform/win/Paint.h"

HBITMAP CaptureWindow(HWND hwnd) {
    HWND top = GetAncestor(hwnd, GA_ROOT);
    TRect r, topRect;
    GetWindowRect(hwnd, &r);
    GetWindowRect(top, &topRect);
    HBITMAP bitmap = CreateBitmap(r.Width(), r.Height(), 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            SetPixel(dc, x, y, GetWindowSurfacePixel(top, r.Left - topRect.Left + x, r.Top - topRect.Top + y));
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}
