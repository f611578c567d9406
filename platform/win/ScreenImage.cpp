// The screen image: our top-level windows' surfaces composed in z-order, layered windows
// blended over what lies under them.

#include "platform/win/ScreenImage.h"

#include "platform/win/GdiInternal.h"
#include "platform/win/SysColors.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/WindowsInternal.h"

#include <algorithm>
#include <cstring>

using namespace WinInternal;

namespace {

// The visible top-level windows from the bottom of the z-order up to `top` (every one when
// top is null).
std::vector<PWindow> WindowsBottomUp(HWND top) {
    // Collected from the top of the z-order down and reversed at the end.
    std::vector<PWindow> shown;
    for (auto& w : Children(*Desktop())) {
        if (!(w->style & WS_VISIBLE) || w->destroyed) continue;
        shown.push_back(w);
    }
    if (top) {
        // With A, B, C from top to bottom and `top` = B, A is dropped and the result is C, B;
        // `top` itself stays in. If it is not among the visible windows, nothing is dropped.
        auto it = std::find_if(shown.begin(), shown.end(), [top](const PWindow& w) { return w->handle == top; });
        // Windows above `top` come first in the z-order: drop them.
        shown.erase(shown.begin(), it == shown.end() ? shown.begin() : it);
    }
    std::reverse(shown.begin(), shown.end());
    return shown;
}

// A pixel buffer for one screen area that starts as desktop colour. Windows must be added from the
// bottom up, since each one covers or blends with what is already there.
class TComposition {
public:
    explicit TComposition(const TRect& area) : area_(area) {
        const DWORD desktop = GdiInternal::ToPixel(GetSysColor(COLOR_DESKTOP)) & 0x00FFFFFF;
        pixels_.assign(static_cast<std::size_t>(area.Width()) * static_cast<std::size_t>(area.Height()), desktop);
    }

    // Lays one window's surface over what is there.
    void Add(TWindow& w) {
        // Comes before the surface is read, so that drawing still pending in the window's DCs is
        // part of the image.
        FlushWindowDCs(&w);
        auto surface = w.surface;
        // The loop below reads four bytes per pixel, so other depths are skipped.
        if (!surface || surface->BitsPerPixel() != 32) return;
        // The surface and the window can differ in size; taking the smaller of each dimension
        // keeps the reads inside the surface.
        TRect shown = Bounds(w.rect.Left, w.rect.Top, std::min(w.rect.Width(), surface->Width()),
                             std::min(w.rect.Height(), surface->Height()));
        TRect part;
        if (!IntersectRect(&part, &shown, &area_)) return;
        const bool layered = (w.exStyle & WS_EX_LAYERED) != 0;
        // The key and alpha settings count only while the window has the layered style; otherwise
        // alpha is 255 and pixels are copied as they are.
        const bool keyed = layered && (w.layerFlags & LWA_COLORKEY);
        const BYTE alpha = layered && (w.layerFlags & LWA_ALPHA) ? w.layerAlpha : 255;
        const DWORD key = GdiInternal::ToPixel(w.layerKey) & 0x00FFFFFF;
        for (LONG y = part.Top; y < part.Bottom; ++y) {
            const LONG sy = y - w.rect.Top;
            const Byte* row = surface->Row(sy);
            DWORD* out = &pixels_[Index(part.Left, y)];
            for (LONG x = part.Left; x < part.Right; ++x, ++out) {
                const LONG sx = x - w.rect.Left;
                // The region is in window coordinates, so it is tested with the surface position
                // and not the screen position.
                if (w.hasRegion && !w.region.Contains(TPoint{sx, sy})) continue;
                DWORD source;
                std::memcpy(&source, row + static_cast<std::size_t>(sx) * 4, 4);
                // The top byte is dropped so that the comparison with the key looks at colour
                // alone.
                source &= 0x00FFFFFF;
                if (keyed && source == key) continue;
                *out = alpha == 255 ? source : GdiInternal::BlendPixel(source, *out, alpha);
            }
        }
    }

    std::vector<DWORD>& Pixels() { return pixels_; }

private:
    // Row by row from the area's corner: for an area at (100, 50) that is 200 wide, (110, 52) is 2
    // * 200 + 10 = 410.
    std::size_t Index(LONG x, LONG y) const {
        return static_cast<std::size_t>(y - area_.Top) * static_cast<std::size_t>(area_.Width()) +
               static_cast<std::size_t>(x - area_.Left);
    }

    TRect area_;
    std::vector<DWORD> pixels_;
};

}  // namespace

std::vector<DWORD> ComposeScreenArea(const TRect& area, HWND top) {
    if (area.Width() <= 0 || area.Height() <= 0) return {};
    TComposition composition(area);
    for (auto& w : WindowsBottomUp(top)) composition.Add(*w);
    // Pixels() answers a reference, so without the move the whole buffer would be copied.
    return std::move(composition.Pixels());
}

HBITMAP CaptureScreenArea(const TRect& area) {
    if (area.Width() <= 0 || area.Height() <= 0) return nullptr;
    std::vector<DWORD> pixels = ComposeScreenArea(area);
    HBITMAP handle = GdiInternal::NewBitmap(area.Width(), area.Height(), 32, true);
    auto bitmap = GdiFind<TGdiBitmap>(handle);
    if (!bitmap) return handle;
    // Copied a row at a time, since the bitmap's rows are reached only through Row.
    for (LONG y = 0; y < area.Height(); ++y)
        std::memcpy(bitmap->Row(y), &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(area.Width())],
                    static_cast<std::size_t>(area.Width()) * 4);
    return handle;
}

COLORREF GetScreenPixel(int x, int y) {
    // Off-screen points are refused first; the 1 by 1 area below then always yields one pixel for
    // front().
    if (x < 0 || y < 0 || x >= GetSystemMetrics(SM_CXSCREEN) || y >= GetSystemMetrics(SM_CYSCREEN)) return CLR_INVALID;
    std::vector<DWORD> pixel = ComposeScreenArea(Bounds(x, y, 1, 1));
    return GdiInternal::ToColorRef(pixel.front());
}
