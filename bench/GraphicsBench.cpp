// The library's graphics: a disabled 32-bit glyph drawn through the work bitmaps, a long
// paragraph laid out and drawn by the text engine, and the compressed bitmap form written and
// read back.
#include "controls/core/cxCoreStartUp.h"
#include "controls/core/cxGraphics.h"
#include "controls/core/cxTextRows.h"

#include "platform/rtl/Streams.h"

#include <benchmark/benchmark.h>

namespace {

// Ties the library's start-up and shut-down to one object's lifetime, for benchmarks that draw a
// disabled glyph, lay out text and stream a compressed bitmap. Each of them asks for start-up
// before it creates any bitmap, and prepares its pictures, fonts and text outside the timed loop.
// The streaming pair uses the same painted picture, once as the source of every write and once
// written a single time and read repeatedly.
struct TStartUp {
    TStartUp() { cxCoreStartUp(); }
    ~TStartUp() { cxCoreShutDown(); }
};

// The static is built on the first call and destroyed at process exit, so later calls cost nothing
// and the library is not restarted between benchmarks.
void StartUp() { static TStartUp startUp; }

void BM_DrawDisabledGlyph(benchmark::State& state) {
    StartUp();
    TcxBitmap32 glyph(16, 16);
    TRGBColors colors(256);
    // Every third pixel, from 0 to 255, gets a zero last byte, which gives 86 such pixels and 170
    // with 255.
    for (std::size_t i = 0; i < colors.size(); ++i)
        colors[i] = TRGBQuad{Byte(i), Byte(255 - i), 128, Byte(i % 3 == 0 ? 0 : 255)};
    glyph.SetBitmapColors(colors);
    TcxBitmap32 surface(64, 64, true);
    HDC dc = surface.Canvas()->Handle();
    for (auto _ : state) {
        DrawGlyphOrImage(dc, TRect{8, 8, 24, 24}, TRect{8, 8, 24, 24}, &glyph, idmDisabled);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawDisabledGlyph)->Unit(benchmark::kMicrosecond);

String Paragraph() {
    String text;
    while (text.size() < 5000) text += u"Lorem ipsum\tdolor sit amet, consectetur adipiscing elit. ";
    // The loop overshoots, so the text is cut to exactly 5000 characters, possibly in the middle
    // of a word.
    text.resize(5000);
    return text;
}

void BM_TextRowsParagraph(benchmark::State& state) {
    StartUp();
    const String text = Paragraph();
    TcxBitmap32 surface(400, 2000, true);
    TFont font;
    font.SetName(u"DejaVu Sans");
    font.SetHeight(-12);
    HDC dc = surface.Canvas()->Handle();
    // Argument 0 adds cxCalcRect, which asks for measuring without drawing; argument 1 leaves it
    // out.
    const Cardinal format = cxWordBreak | cxExpandTabs | (state.range(0) ? 0 : cxCalcRect);
    for (auto _ : state) {
        // Made anew in each pass, so every layout starts from the same rectangle whatever the call
        // does to it.
        TRect r{0, 0, 400, 2000};
        benchmark::DoNotOptimize(DrawTextRows(dc, text, r, format, -1, 0, &font));
    }
    state.SetLabel(state.range(0) ? "layout and drawing" : "layout only");
}
BENCHMARK(BM_TextRowsParagraph)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Form data reaches the bitmap's stream methods through the filer; a subclass opens them.
class TStreamedBitmap : public TcxBitmap {
public:
    using TcxBitmap::TcxBitmap;
    void Write(TStream* S) { WriteData(S); }
    void Read(TStream* S) { ReadData(S); }
};

void FillPicture(TcxBitmap& ABitmap) {
    ABitmap.Canvas()->Brush()->SetColor(clWhite);
    ABitmap.Canvas()->FillRect(ABitmap.ClientRect());
    for (Integer i = 0; i < 16; ++i) {
        ABitmap.Canvas()->Brush()->SetColor(TColor(RGB(Byte(i * 16), Byte(255 - i * 16), 64)));
        // Steps of 16 by 8 with a size of 40 by 30 make each rectangle partly cover the one
        // before. The last spans 240 to 280 and is clipped at the right edge of a 256-pixel
        // bitmap.
        ABitmap.Canvas()->FillRect(TRect{i * 16, i * 8, i * 16 + 40, i * 8 + 30});
    }
}

void BM_CompressedFormWrite(benchmark::State& state) {
    StartUp();
    TStreamedBitmap bitmap(256, 256);
    FillPicture(bitmap);
    bitmap.SetCompressData(true);
    for (auto _ : state) {
        // A new stream for each pass, so the time includes growing its memory from nothing.
        TMemoryStream stream;
        bitmap.Write(&stream);
        benchmark::DoNotOptimize(stream.Memory());
    }
    // Counts the picture at three bytes a pixel, 196,608 bytes, not the length of the compressed
    // stream.
    state.SetBytesProcessed(state.iterations() * 256 * 256 * 3);
}
BENCHMARK(BM_CompressedFormWrite)->Unit(benchmark::kMicrosecond);

void BM_CompressedFormRead(benchmark::State& state) {
    StartUp();
    TStreamedBitmap bitmap(256, 256);
    FillPicture(bitmap);
    bitmap.SetCompressData(true);
    TMemoryStream stream;
    bitmap.Write(&stream);
    TStreamedBitmap copy;
    for (auto _ : state) {
        // Writing leaves the position at the end of the stream, and so does each read, so it is
        // rewound before every pass.
        stream.SetPosition(0);
        copy.Read(&stream);
    }
    state.SetBytesProcessed(state.iterations() * 256 * 256 * 3);
}
BENCHMARK(BM_CompressedFormRead)->Unit(benchmark::kMicrosecond);

}  // namespace
