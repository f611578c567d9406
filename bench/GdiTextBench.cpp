// Text drawing throughput on a full-HD surface: plain lines, opaque lines, rotated lines,
// wrapped paragraphs through DrawText, and measuring alone.

#include "platform/win/DrawText.h"

#include <benchmark/benchmark.h>

namespace {

// Measures how many characters per second the text calls handle. Three benchmarks share one loop
// that tiles the surface with TextOut and differ only in background mode and rotation; the other
// two time wrapped DrawText and extent measurement. Each builds its own surface, with bitmap and
// font already selected, before timing starts.
const String Line = u"Declaración anual de operaciones con terceras personas 347 - 0123456789";
const String Paragraph =
    u"The quick brown fox jumps over the lazy dog while the accountant checks every third-party "
    u"operation above the threshold, one line after another, until the whole register fits.";

class TextSurface {
public:
    explicit TextSurface(int escapement = 0) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(dc_, 1920, 1080);
        SelectObject(dc_, bitmap_);
        // The negative height asks for a character height of 13 pixels rather than a cell height.
        // Escapement and orientation get the same angle, so the glyphs turn with their baseline.
        font_ = CreateFont(-13, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           u"Tahoma");
        SelectObject(dc_, font_);
    }
    ~TextSurface() {
        // Deleting the context first releases the bitmap and font selected into it, so they can
        // then be deleted without putting the old objects back.
        DeleteDC(dc_);
        DeleteObject(bitmap_);
        DeleteObject(font_);
    }
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HFONT font_;
};

// Fills the surface with lines of text, one full screen per iteration.
void DrawScreen(benchmark::State& state, int mode, int escapement) {
    TextSurface s(escapement);
    SetBkMode(s.dc(), mode);
    SetBkColor(s.dc(), RGB(255, 255, 224));
    std::int64_t characters = 0;
    for (auto _ : state) {
        // 68 rows of 4 columns make 272 calls, or 10,880 characters per iteration.
        for (int y = 0; y < 1080; y += 16)
            for (int x = 0; x < 1920; x += 480) {
                // Draws only the first 40 characters, so Line must never be shorter than that.
                TextOut(s.dc(), x, y, Line.data(), 40);
                characters += 40;
            }
    }
    state.SetItemsProcessed(characters);
}

void BM_TextOutTransparent(benchmark::State& state) { DrawScreen(state, TRANSPARENT, 0); }
void BM_TextOutOpaque(benchmark::State& state) { DrawScreen(state, OPAQUE, 0); }
// Angles are in tenths of a degree, so 300 is 30 degrees.
void BM_TextOutRotated(benchmark::State& state) { DrawScreen(state, TRANSPARENT, 300); }

void BM_DrawTextWordBreak(benchmark::State& state) {
    TextSurface s;
    SetBkMode(s.dc(), TRANSPARENT);
    std::int64_t characters = 0;
    for (auto _ : state) {
        // 14 rows of 6 columns, 84 paragraphs per iteration. The last row starts at 1040 and runs
        // past the bottom of the surface, where it is clipped.
        for (int y = 0; y < 1080; y += 80)
            for (int x = 0; x < 1920; x += 320) {
                TRect r = Rect(x, y, x + 300, y + 80);
                DrawText(s.dc(), Paragraph.data(), static_cast<int>(Paragraph.size()), &r,
                         DT_WORDBREAK | DT_END_ELLIPSIS | DT_EDITCONTROL | DT_NOPREFIX);
                // Counts the whole paragraph, even where the rectangle cuts it short with an
                // ellipsis.
                characters += static_cast<std::int64_t>(Paragraph.size());
            }
    }
    state.SetItemsProcessed(characters);
}

void BM_MeasureExtent(benchmark::State& state) {
    TextSurface s;
    TSize size;
    for (auto _ : state) {
        GetTextExtentPoint32(s.dc(), Line.data(), static_cast<int>(Line.size()), &size);
        benchmark::DoNotOptimize(size);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Line.size()));
}

}  // namespace

BENCHMARK(BM_TextOutTransparent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextOutOpaque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextOutRotated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawTextWordBreak)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureExtent);
