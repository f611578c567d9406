// A 32 x 32 PNG image with alpha drawn at half opacity through the GDI+ canvas, against
// AlphaBlend of the same premultiplied pixels between device contexts.
#include "controls/core/cxCoreStartUp.h"
#include "controls/core/dxGDIPlusClasses.h"

#include "platform/win/GdiBlt.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr Integer Side = 32;

// Premultiplied pixels with a radial alpha ramp.
TRGBColors TestPixels() {
    TRGBColors pixels;
    for (Integer y = 0; y < Side; ++y)
        for (Integer x = 0; x < Side; ++x) {
            Byte alpha = static_cast<Byte>((x * 8 + y * 4) % 256);
            pixels.push_back(TRGBQuad{Byte(alpha / 2), Byte(alpha / 3), alpha, alpha});
        }
    return pixels;
}

// A memory DC over a 32-bit surface of the given size.
struct TSurface {
    explicit TSurface(Integer width, Integer height) : dc(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~TSurface() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    void* bits = nullptr;
};

void DrawPngThroughCanvas(benchmark::State& state) {
    TdxGPImage source(Side, Side, TestPixels(), true);
    TMemoryStream png;
    source.SaveToStreamByCodec(&png, dxImagePng);
    png.SetPosition(0);
    TdxPNGImage image(&png);
    image.Handle();  // decoded once, as an image that is drawn repeatedly is
    TSurface target(64, 64);
    TdxGPCanvas canvas(target.dc);
    for (auto _ : state) canvas.Draw(&image, Rect(16, 16, 16 + Side, 16 + Side), 128);
}

void BM_GdiPlusCanvasDrawPng(benchmark::State& state) {
    cxCoreStartUp();
    DrawPngThroughCanvas(state);
    cxCoreShutDown();
}
BENCHMARK(BM_GdiPlusCanvasDrawPng)->Unit(benchmark::kMicrosecond);

void BM_AlphaBlendSamePixels(benchmark::State& state) {
    TRGBColors pixels = TestPixels();
    TSurface source(Side, Side), target(64, 64);
    std::memcpy(source.bits, pixels.data(), pixels.size() * sizeof(TRGBQuad));
    BLENDFUNCTION blend;
    blend.SourceConstantAlpha = 128;
    blend.AlphaFormat = AC_SRC_ALPHA;
    for (auto _ : state) AlphaBlend(target.dc, 16, 16, Side, Side, source.dc, 0, 0, Side, Side, blend);
}
BENCHMARK(BM_AlphaBlendSamePixels)->Unit(benchmark::kMicrosecond);

}  // namespace
