#pragma once
// A drawing surface for the graphics tests: a memory DC over a 32-bit top-down DIB section,
// read back pixel by pixel or as rows of characters.

#include "platform/win/Gdi.h"
#include "tests/platform/win/TestColors.h"

#include <cstddef>
#include <string>
#include <vector>


class TTestSurface {
public:
    TTestSurface(int width, int height, COLORREF fill = TestColors::White)
        : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<Byte*>(bits);
        old_ = SelectObject(dc_, bitmap_);
        Fill(fill);
    }
    ~TTestSurface() {
        // Stock objects go back in first, so nothing owned is still selected when it is deleted.
        SelectObject(dc_, old_);
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        SelectObject(dc_, GetStockObject(WHITE_BRUSH));
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        for (auto h : owned_) DeleteObject(h);
    }
    TTestSurface(const TTestSurface&) = delete;
    TTestSurface& operator=(const TTestSurface&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Deletes the object with the surface.
    template <typename H>
    H Own(H h) {
        owned_.push_back(h);
        return h;
    }

    // Fills the surface's rectangle through the DC, so the clip and mapping apply.
    void Fill(COLORREF c) {
        TRect all = Rect(0, 0, width_, height_);
        HBRUSH brush = CreateSolidBrush(c);
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }

    Byte* Pixel(int x, int y) const { return bits_ + (static_cast<std::size_t>(y) * width_ + x) * 4; }
    void SetArgb(int x, int y, Byte a, Byte r, Byte g, Byte b) {
        Byte* p = Pixel(x, y);
        p[0] = b, p[1] = g, p[2] = r, p[3] = a;
    }
    // The colour at a device pixel, read from the bits, so the DC's clip and mapping do not
    // hide anything.
    COLORREF At(int x, int y) const {
        const Byte* p = Pixel(x, y);
        return RGB(p[2], p[1], p[0]);
    }
    // '.' white, '#' black, 'r' red, 'g' green, 'b' blue, '?' anything else.
    char Code(int x, int y) const {
        using namespace TestColors;
        COLORREF c = At(x, y);
        return c == White ? '.' : c == Black ? '#' : c == Red ? 'r' : c == Green ? 'g' : c == Blue ? 'b' : '?';
    }
    std::string Row(int y) const {
        std::string out;
        for (int x = 0; x < width_; ++x) out += Code(x, y);
        return out;
    }
    std::string Picture() const {
        std::string out;
        for (int y = 0; y < height_; ++y) out += Row(y) + '\n';
        return out;
    }
    int Count(COLORREF c) const {
        int n = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) n += At(x, y) == c;
        return n;
    }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    Byte* bits_ = nullptr;
    HGDIOBJ old_;
    std::vector<HGDIOBJ> owned_;
};
