// Fills on 32-bit surfaces work a row at a time; 24-bit surfaces still go pixel by pixel. The
// same drawing on both, over the same scrambled pixels, must leave the same colours.
#include "platform/win/Gdi.h"
#include "platform/win/GdiBrush.h"
#include "platform/win/Region.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

// At 24 bits a row takes 45 * 3 = 135 bytes and is padded to 136, so the two depths differ in
// stride as well as in pixel size.
constexpr int Width = 45, Height = 31;

// A memory DC with its own DIB section, filled with repeatable noise. Pixels are written and read
// through the section's memory, so the comparison does not depend on GetPixel.
class TSurface {
public:
    explicit TSurface(WORD bits) : bits_(bits), dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = Width;
        // A negative height puts the top row first, which lets At multiply y by the stride
        // directly.
        info.bmiHeader.biHeight = -Height;
        info.bmiHeader.biBitCount = bits;
        void* data = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &data, nullptr, 0);
        data_ = static_cast<Byte*>(data);
        old_ = SelectObject(dc_, bitmap_);
        std::mt19937 rng(17);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                Byte* p = At(x, y);
                // Three values are drawn per pixel at both depths. Filling the fourth byte of a
                // 32-bit pixel as well would shift the random sequence, and the two surfaces would
                // no longer start from the same colours.
                for (int c = 0; c < 3; ++c) p[c] = static_cast<Byte>(rng());
            }
    }
    ~TSurface() {
        // Objects are swapped out of the DC before anything is deleted, as GDI keeps a bitmap that
        // is still selected.
        SelectObject(dc_, old_);
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        SelectObject(dc_, GetStockObject(WHITE_BRUSH));
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    COLORREF Color(int x, int y) const {
        const Byte* p = const_cast<TSurface*>(this)->At(x, y);
        // DIB pixels are stored blue, green, red. The fourth byte of a 32-bit pixel is left out,
        // having no counterpart at 24 bits.
        return RGB(p[2], p[1], p[0]);
    }

private:
    Byte* At(int x, int y) {
        const int stride = (Width * (bits_ / 8) + 3) / 4 * 4;
        return data_ + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * (bits_ / 8);
    }
    WORD bits_;
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    Byte* data_ = nullptr;
};

// Draws on a 24-bit and a 32-bit surface, each with a clip of two rectangles, and compares.
void ExpectSameOnBothDepths(const std::function<void(HDC)>& draw, const char* what) {
    TSurface narrow(24), wide(32);
    for (HDC dc : {narrow.dc(), wide.dc()}) {
        // The rectangles overlap without lining up: rows 1 to 11 are open from column 2 to 29,
        // rows 12 to 19 from 2 to 43, and rows 20 to 29 from 17 to 43. A row fill has to find its
        // limits anew as it moves down.
        HRGN clip = CreateRectRgn(2, 1, 30, 20);
        HRGN more = CreateRectRgn(17, 12, 44, 30);
        CombineRgn(clip, clip, more, RGN_OR);
        SelectClipRgn(dc, clip);
        DeleteObject(clip);
        DeleteObject(more);
        // Neither offset is a multiple of 8, so hatch patterns start mid-cell, and the negative
        // one tests wrapping below zero.
        SetBrushOrgEx(dc, 3, -5, nullptr);
        SetBkColor(dc, RGB(10, 200, 30));
        draw(dc);
    }
    // The whole surface is compared, including pixels outside the clip, so a stray write on one
    // depth shows too. The ASSERT leaves this helper at the first difference, but the caller's
    // loops go on.
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            ASSERT_EQ(wide.Color(x, y), narrow.Color(x, y)) << what << " at " << x << "," << y;
}

TEST(GdiRowFills, HatchedFillsUnderEveryRasterOperation) {
    for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch)
        for (int rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2)
            for (int mode : {OPAQUE, TRANSPARENT}) {
                ExpectSameOnBothDepths(
                    [&](HDC dc) {
                        HBRUSH brush = CreateHatchBrush(hatch, RGB(200, 40, 90));
                        HGDIOBJ old = SelectObject(dc, brush);
                        SelectObject(dc, GetStockObject(NULL_PEN));
                        SetBkMode(dc, mode);
                        SetROP2(dc, rop2);
                        Rectangle(dc, -4, -3, 41, 29);
                        // The rectangle above ran under the operation being tested and began off
                        // the surface at the top left. FillRect follows with the copy operation
                        // restored.
                        SetROP2(dc, R2_COPYPEN);
                        TRect r = Rect(5, 3, 40, 27);
                        FillRect(dc, &r, brush);
                        SelectObject(dc, old);
                        DeleteObject(brush);
                    },
                    "hatch");
            }
}

TEST(GdiRowFills, SolidAndPatternFillsAndInvertRect) {
    HBITMAP bmp = CreateCompatibleBitmap(nullptr, 3, 2);
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        const COLORREF colors[] = {RGB(1, 2, 3), RGB(250, 0, 7), RGB(0, 128, 255), RGB(9, 9, 9), RGB(77, 66, 55),
                                   RGB(255, 255, 0)};
        // The index runs along the rows: i = 4 lands at column 1, row 1.
        for (int i = 0; i < 6; ++i) SetPixel(dc, i % 3, i / 3, colors[i]);
        // The bitmap is taken out of its DC before it serves as a brush pattern.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    for (int rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2) {
        ExpectSameOnBothDepths(
            [&](HDC dc) {
                HBRUSH solid = CreateSolidBrush(RGB(12, 180, 240));
                HBRUSH pattern = CreatePatternBrush(bmp);
                SelectObject(dc, GetStockObject(NULL_PEN));
                SetROP2(dc, rop2);
                HGDIOBJ old = SelectObject(dc, solid);
                Rectangle(dc, 1, 1, 30, 25);
                SelectObject(dc, pattern);
                // The pattern overlaps the solid fill in columns 10 to 29, so there the operation
                // works on its own earlier result.
                Rectangle(dc, 10, 4, 44, 31);
                SelectObject(dc, old);
                TRect r = Rect(0, 8, 38, 22);
                InvertRect(dc, &r);
                DeleteObject(solid);
                DeleteObject(pattern);
            },
            "solid, pattern, invert");
    }
    DeleteObject(bmp);
}

TEST(GdiRowFills, PatBltWithSolidAndHatchedPatterns) {
    const DWORD rops[] = {PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS, 0x00A000C9, 0x000F0001, 0x005A0049,
                          0x00AF0229, 0x00FA0089};
    for (DWORD rop : rops)
        for (bool hatched : {false, true}) {
            ExpectSameOnBothDepths(
                [&](HDC dc) {
                    HBRUSH brush = hatched ? CreateHatchBrush(HS_DIAGCROSS, RGB(90, 0, 250)) : CreateSolidBrush(RGB(3, 99, 7));
                    HGDIOBJ old = SelectObject(dc, brush);
                    // Negative extents reach left and up from (40, 28) towards (3, 3), so the fill
                    // must put its edges in order before it walks the rows.
                    PatBlt(dc, 40, 28, -37, -25, rop);
                    SelectObject(dc, old);
                    DeleteObject(brush);
                },
                "PatBlt");
        }
}

}  // namespace
