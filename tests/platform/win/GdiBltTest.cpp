/*
 * Checks the calls that move or blend blocks of pixels: stretched, transparent and alpha-blended
 * copies, transfers to and from device-independent bitmaps, gradient fills, and the device
 * capabilities that go with them. The tests paint a few known pixels on tiny surfaces, run one
 * call and compare single pixels or a whole row written as text, where '#' is black, '.' is white
 * and letters stand for colours. The surfaces are white unless a fill colour is given, so pixels a
 * call should leave alone can be recognised. Several tests end with arguments that must be
 * refused, or with extreme ones that must be survived.
 */
#include "platform/win/GdiBlt.h"

#include "GdiTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using TestColors::White;
using TestColors::Black;
using TestColors::Red;
using TestColors::Blue;

using Canvas = TTestSurface;

TEST(GdiBltTest, StretchBltScalesAndMirrors) {
    Canvas src(2, 2);
    // The fourth pixel is left white, so the four source pixels all differ and a swapped axis
    // would show.
    SetPixel(src.dc(), 0, 0, Black), SetPixel(src.dc(), 1, 0, Red), SetPixel(src.dc(), 0, 1, Blue);
    Canvas dst(6, 4);
    // Each source pixel becomes a 2 by 2 block. The destination is 6 wide, so columns 4 and 5 show
    // that nothing is drawn beyond the rectangle.
    EXPECT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(dst.Row(0), "##rr..");
    EXPECT_EQ(dst.Row(1), "##rr..");
    EXPECT_EQ(dst.Row(2), "bb....");
    // A negative destination width mirrors the image.
    Canvas mirrored(4, 1);
    // Starting at x = 4 with width -4 covers columns 0 to 3, with the first source pixel at the
    // right end.
    StretchBlt(mirrored.dc(), 4, 0, -4, 1, src.dc(), 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(mirrored.Row(0), "rr##");
    // Raster operations work through the stretch.
    Canvas inverted(4, 1);
    // The copy is inverted: black turns white, and red (255, 0, 0) turns into (0, 255, 255).
    StretchBlt(inverted.dc(), 0, 0, 4, 1, src.dc(), 0, 0, 2, 1, NOTSRCCOPY);
    EXPECT_EQ(GetPixel(inverted.dc(), 0, 0), White);
    EXPECT_EQ(GetPixel(inverted.dc(), 3, 0), RGB(0, 255, 255));
}

TEST(GdiBltTest, StretchModesMergeShrunkPixels) {
    // Black and white pairs shrink onto single pixels.
    struct Case { int mode; COLORREF merged; };
    // Each destination pixel covers one black and one white source pixel. BLACKONWHITE combines
    // them with AND, so black wins; WHITEONBLACK uses OR, so white wins; HALFTONE averages 0 and
    // 255 to 127.5, rounded to 128. COLORONCOLOR keeps one pixel: the centre of destination pixel
    // 0 maps to 0.5 * 2 = 1, which is white.
    const Case cases[] = {
        {BLACKONWHITE, Black},
        {WHITEONBLACK, White},
        {HALFTONE, RGB(128, 128, 128)},
        {COLORONCOLOR, White},  // the pixel under the centre
    };
    Canvas src(4, 1);
    SetPixel(src.dc(), 0, 0, Black), SetPixel(src.dc(), 2, 0, Black);
    for (const auto& c : cases) {
        // Red is not a possible result of merging, so a pixel that was not written would be
        // noticed.
        Canvas dst(2, 1, Red);
        EXPECT_NE(SetStretchBltMode(dst.dc(), c.mode), 0);
        EXPECT_EQ(GetStretchBltMode(dst.dc()), c.mode);
        StretchBlt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 4, 1, SRCCOPY);
        EXPECT_EQ(GetPixel(dst.dc(), 0, 0), c.merged) << c.mode;
        EXPECT_EQ(GetPixel(dst.dc(), 1, 0), c.merged) << c.mode;
    }
    Canvas dst(2, 2);
    // An unknown mode is refused with 0, whereas a valid one returns the previous mode, which is
    // not 0.
    EXPECT_EQ(SetStretchBltMode(dst.dc(), 9), 0);
    // Extents and origins at the limits of int must be clipped without overflow, and in reasonable
    // time, instead of being walked pixel by pixel.
    EXPECT_TRUE(StretchBlt(dst.dc(), 0, 0, INT_MAX, INT_MAX, src.dc(), INT_MIN, 0, INT_MAX, 1, SRCCOPY));
    EXPECT_TRUE(StretchBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 0, 0, SRCCOPY));  // empty source: nothing
    EXPECT_FALSE(StretchBlt(nullptr, 0, 0, 2, 2, src.dc(), 0, 0, 1, 1, SRCCOPY));
}

TEST(GdiBltTest, DibBitsRoundTrip) {
    Canvas s(3, 2);
    SetPixel(s.dc(), 0, 0, RGB(1, 2, 3));
    SetPixel(s.dc(), 2, 1, RGB(4, 5, 6));
    struct Case { WORD bits; LONG height; std::size_t stride; std::size_t topRow; };
    // DIB lines are padded to a multiple of 4 bytes: 3 pixels of 3 bytes make 9, padded to 12, and
    // 3 of 4 bytes are 12 already. A positive height means bottom-up, which puts the top row
    // second, at offset 12; a negative height is top-down and puts it at 0.
    const Case cases[] = {{24, 2, 12, 12}, {24, -2, 12, 0}, {32, 2, 12, 12}, {32, -2, 12, 0}};
    for (const auto& c : cases) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = 3;
        info.bmiHeader.biHeight = c.height;
        info.bmiHeader.biBitCount = c.bits;
        // Two lines and 8 guard bytes, prefilled with a value that makes a write past the end
        // visible.
        std::vector<Byte> buffer(c.stride * 2 + 8, 0xEE);
        ASSERT_EQ(GetDIBits(s.dc(), s.bitmap(), 0, 2, buffer.data(), &info, DIB_RGB_COLORS), 2) << c.bits;
        // Blue, green, red in that order; bottom-up keeps the top row last.
        EXPECT_EQ(buffer[c.topRow + 0], 3);
        EXPECT_EQ(buffer[c.topRow + 2], 1);
        EXPECT_EQ(buffer[c.stride * 2], 0xEE);  // nothing written past the lines
        // It starts black while the source is mostly white, so a line that SetDIBits failed to
        // write would not match.
        Canvas t(3, 2, Black);
        ASSERT_EQ(SetDIBits(t.dc(), t.bitmap(), 0, 2, buffer.data(), &info, DIB_RGB_COLORS), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(t.dc(), x, y), GetPixel(s.dc(), x, y)) << c.bits << c.height;
    }
}

TEST(GdiBltTest, DibBitsCheckSizesAndLines) {
    Canvas s(3, 4);
    BITMAPINFO query{};
    // With no buffer and a zero bit depth, the call describes the bitmap in the header instead of
    // copying lines. The image size is 3 pixels * 4 bytes * 4 lines = 48.
    EXPECT_EQ(GetDIBits(s.dc(), s.bitmap(), 0, 4, nullptr, &query, DIB_RGB_COLORS), 4);
    EXPECT_EQ(query.bmiHeader.biWidth, 3);
    EXPECT_EQ(query.bmiHeader.biHeight, 4);
    EXPECT_EQ(query.bmiHeader.biBitCount, 32);
    EXPECT_EQ(query.bmiHeader.biSizeImage, 48u);
    std::vector<Byte> buffer(48);
    BITMAPINFO info = query;
    // Lines past the bitmap are cut off; a start past it copies nothing.
    EXPECT_EQ(GetDIBits(s.dc(), s.bitmap(), 2, 100, buffer.data(), &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(GetDIBits(s.dc(), s.bitmap(), 4, 1, buffer.data(), &info, DIB_RGB_COLORS), 0);
    // Each case spoils one field of a header that is otherwise good, so a refusal can be put down
    // to that field. The sizes are close misses: 47 bytes where 48 are needed, and 5 lines where
    // the bitmap has 4.
    struct Case { const char* what; void (*spoil)(BITMAPINFOHEADER&); };
    const Case cases[] = {
        {"buffer too small", [](BITMAPINFOHEADER& h) { h.biSizeImage = 47; }},
        {"other width", [](BITMAPINFOHEADER& h) { h.biWidth = 4; }},
        {"other height", [](BITMAPINFOHEADER& h) { h.biHeight = -5; }},
        {"depth", [](BITMAPINFOHEADER& h) { h.biBitCount = 8; }},
        {"compression", [](BITMAPINFOHEADER& h) { h.biCompression = 3; }},
        {"header size", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
    };
    for (const auto& c : cases) {
        // A fresh copy each time, so that one case's damage does not carry over into the next.
        BITMAPINFO bad = query;
        c.spoil(bad.bmiHeader);
        EXPECT_EQ(GetDIBits(s.dc(), s.bitmap(), 0, 4, buffer.data(), &bad, DIB_RGB_COLORS), 0) << c.what;
        EXPECT_EQ(SetDIBits(s.dc(), s.bitmap(), 0, 4, buffer.data(), &bad, DIB_RGB_COLORS), 0) << c.what;
    }
    // The same refusal applies to a missing header, missing bits, a missing bitmap, and a colour
    // usage other than DIB_RGB_COLORS.
    EXPECT_EQ(GetDIBits(s.dc(), s.bitmap(), 0, 4, buffer.data(), nullptr, DIB_RGB_COLORS), 0);
    EXPECT_EQ(SetDIBits(s.dc(), s.bitmap(), 0, 4, nullptr, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(s.dc(), nullptr, 0, 4, buffer.data(), &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(s.dc(), s.bitmap(), 0, 4, buffer.data(), &info, 1), 0);
}

TEST(GdiBltTest, GradientBands) {
    TRIVERTEX v[2];
    // Red rises while blue falls by the same amount, so one run checks both directions of
    // interpolation.
    v[0].x = 0, v[0].y = 0, v[0].Red = 0, v[0].Blue = 0xFF00;
    v[1].x = 4, v[1].y = 2, v[1].Red = 0xFF00, v[1].Blue = 0;
    GRADIENT_RECT r{0, 1};
    struct Case { ULONG mode; int steps; };
    for (const Case& c : {Case{GRADIENT_FILL_RECT_H, 4}, Case{GRADIENT_FILL_RECT_V, 2}}) {
        Canvas s(5, 3);
        ASSERT_TRUE(GradientFill(s.dc(), v, 2, &r, 1, c.mode));
        for (int i = 0; i < c.steps; ++i) {
            // The sample moves along the gradient's axis and stays at 1 on the other, inside the
            // filled rectangle.
            int x = c.mode == GRADIENT_FILL_RECT_H ? i : 1, y = c.mode == GRADIENT_FILL_RECT_H ? 1 : i;
            // Channels run linearly in 16 bits; the pixel keeps their high bytes.
            int red = 0xFF00 * i / c.steps;
            EXPECT_EQ(GetRValue(GetPixel(s.dc(), x, y)), red >> 8) << c.mode << " " << i;
            EXPECT_EQ(GetBValue(GetPixel(s.dc(), x, y)), (0xFF00 - red) >> 8) << c.mode << " " << i;
        }
        EXPECT_EQ(GetPixel(s.dc(), 4, 0), White);  // right and bottom edges are outside
        EXPECT_EQ(GetPixel(s.dc(), 0, 2), White);
    }
    // A triangle: the colour at a corner pixel is near that corner's, outside stays untouched.
    TRIVERTEX tri[3];
    // One pure channel per corner, so the strength of a channel tells how near a pixel is to that
    // corner.
    tri[0].x = 0, tri[0].y = 0, tri[0].Red = 0xFF00;
    tri[1].x = 30, tri[1].y = 0, tri[1].Green = 0xFF00;
    tri[2].x = 0, tri[2].y = 30, tri[2].Blue = 0xFF00;
    GRADIENT_TRIANGLE mesh{0, 1, 2};
    Canvas s(30, 30);
    ASSERT_TRUE(GradientFill(s.dc(), tri, 3, &mesh, 1, GRADIENT_FILL_TRIANGLE));
    EXPECT_GT(GetRValue(GetPixel(s.dc(), 0, 0)), 240);
    // At 28 of 30 along the edge the channel is about 255 * 28 / 30 = 238, so the limit of 220
    // leaves room for where in the pixel the colour is sampled.
    EXPECT_GT(GetGValue(GetPixel(s.dc(), 28, 0)), 220);
    EXPECT_GT(GetBValue(GetPixel(s.dc(), 0, 28)), 220);
    EXPECT_EQ(GetPixel(s.dc(), 29, 29), White);
    // Mesh indices outside the vertices, unknown modes and missing arrays are refused.
    GRADIENT_RECT badRect{0, 2};
    GRADIENT_TRIANGLE badTri{0, 1, 7};
    EXPECT_FALSE(GradientFill(s.dc(), v, 2, &badRect, 1, GRADIENT_FILL_RECT_H));
    EXPECT_FALSE(GradientFill(s.dc(), tri, 3, &badTri, 1, GRADIENT_FILL_TRIANGLE));
    EXPECT_FALSE(GradientFill(s.dc(), v, 2, &r, 1, 3));
    EXPECT_FALSE(GradientFill(s.dc(), nullptr, 2, &r, 1, GRADIENT_FILL_RECT_H));
    EXPECT_FALSE(GradientFill(s.dc(), v, 0, &r, 1, GRADIENT_FILL_RECT_H));
}

TEST(GdiBltTest, AlphaBlendValues) {
    // One source pixel blended over a uniform destination, with the expected colour last. Unless
    // format is AC_SRC_ALPHA the source alpha is ignored: the "constant half" row has alpha 0 and
    // still gives 255 * 128 / 255 = 128.
    struct Case {
        const char* what;
        Byte srcA, srcR, srcG, srcB;  // source pixel (premultiplied when per-pixel)
        Byte constant, format;
        Byte dstR, dstG, dstB;
        Byte r, g, b;
    };
    // With per-pixel alpha the source colour is added as it stands, being premultiplied: 128 + 255
    // * (255 - 128) / 255 = 255 for red. In the last row the constant 51 scales colour and alpha
    // to a fifth, giving red 51 and leaving blue 255 * 204 / 255 = 204.
    const Case cases[] = {
        {"opaque copy", 255, 10, 20, 30, 255, 0, 200, 200, 200, 10, 20, 30},
        {"constant half", 0, 255, 255, 255, 128, 0, 0, 0, 0, 128, 128, 128},
        {"constant zero", 0, 255, 255, 255, 0, 0, 7, 8, 9, 7, 8, 9},
        {"per-pixel half", 128, 128, 0, 0, 255, AC_SRC_ALPHA, 255, 255, 255, 255, 127, 127},
        {"per-pixel clear", 0, 0, 0, 0, 255, AC_SRC_ALPHA, 50, 60, 70, 50, 60, 70},
        {"per-pixel and constant", 255, 255, 0, 0, 51, AC_SRC_ALPHA, 0, 0, 255, 51, 0, 204},
    };
    for (const auto& c : cases) {
        Canvas src(1, 1), dst(2, 2);
        src.SetArgb(0, 0, c.srcA, c.srcR, c.srcG, c.srcB);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) dst.SetArgb(x, y, 255, c.dstR, c.dstG, c.dstB);
        BLENDFUNCTION blend{AC_SRC_OVER, 0, c.constant, c.format};
        ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 1, 1, blend)) << c.what;
        // The far corner is read, so the stretch from one pixel to 2 by 2 is checked along with
        // the blend.
        EXPECT_EQ(GetPixel(dst.dc(), 1, 1), RGB(c.r, c.g, c.b)) << c.what;
    }
    Canvas src(2, 2), dst(2, 2);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, 0};
    EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 2, 2, src.dc(), 1, 1, 2, 2, blend));  // source off the surface
    // A negative width is refused here, whereas StretchBlt takes it as a request to mirror.
    EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, -2, 2, src.dc(), 0, 0, 2, 2, blend));
    EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 2, 2, nullptr, 0, 0, 2, 2, blend));
    BLENDFUNCTION badOp{1, 0, 255, 0};
    EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 2, 2, badOp));
    // A destination wholly off the surface is no error; there is simply nothing to draw.
    EXPECT_TRUE(AlphaBlend(dst.dc(), INT_MAX, INT_MAX, 2, 2, src.dc(), 0, 0, 2, 2, blend));
}

TEST(GdiBltTest, TransparentBltSkipsTheKeyColour) {
    Canvas src(3, 1, Red), dst(6, 1, Black);
    SetPixel(src.dc(), 1, 0, Blue);
    // Doubled in width, the blue middle pixel would land on columns 2 and 3; these keep the black
    // that was there before.
    EXPECT_TRUE(TransparentBlt(dst.dc(), 0, 0, 6, 1, src.dc(), 0, 0, 3, 1, Blue));
    EXPECT_EQ(dst.Row(0), "rr##rr");
    // A source 4 wide does not fit the surface of 3, and the call is refused instead of clipped.
    EXPECT_FALSE(TransparentBlt(dst.dc(), 0, 0, 6, 1, src.dc(), 0, 0, 4, 1, Blue));
}

TEST(GdiBltTest, DeviceCapabilities) {
    Canvas s(40, 30);
    struct Case { int index; int value; };
    // The resolution is that of the surface. The physical width follows from it at 96 dots per
    // inch: 40 * 25.4 / 96 = 10.58, rounded to 11 millimetres. An unknown index gives 0.
    const Case cases[] = {{LOGPIXELSX, 96}, {LOGPIXELSY, 96}, {BITSPIXEL, 32}, {PLANES, 1}, {HORZRES, 40},
                          {VERTRES, 30}, {NUMCOLORS, -1}, {TECHNOLOGY, DT_RASDISPLAY}, {SIZEPALETTE, 0},
                          {HORZSIZE, 11}, {12345, 0}};
    for (const auto& c : cases) EXPECT_EQ(GetDeviceCaps(s.dc(), c.index), c.value) << c.index;
    EXPECT_TRUE(GetDeviceCaps(s.dc(), RASTERCAPS) & RC_STRETCHBLT);
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), 0);
    // At 32 bits per pixel a colour is its own nearest match, so it comes back unchanged.
    EXPECT_EQ(GetNearestColor(s.dc(), RGB(12, 34, 56)), RGB(12, 34, 56));
    EXPECT_EQ(GetNearestColor(nullptr, 0), CLR_INVALID);
}

}  // namespace
