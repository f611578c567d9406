// The look-and-feel units: a solid brush from the shared cache against one made and deleted for
// each fill, and one blended frame of a fading 120 x 20 element.
#include "controls/lookandfeel/cxLookAndFeelStartUp.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "controls/lookandfeel/dxFading.h"

#include <benchmark/benchmark.h>

namespace {

struct TStartUp {
    TStartUp() { cxLookAndFeelStartUp(); }
    ~TStartUp() { cxLookAndFeelShutDown(); }
};

void StartUp() { static TStartUp startUp; }

const TColor BenchColours[] = {TColor(0x102030), TColor(0x405060), TColor(0x708090), TColor(0xA0B0C0)};

void BM_CachedSolidBrush(benchmark::State& state) {
    StartUp();
    std::size_t i = 0;
    for (auto _ : state) {
        HBRUSH brush = GetCachedSolidBrush(BenchColours[i++ % std::size(BenchColours)]);
        benchmark::DoNotOptimize(brush);
    }
}
BENCHMARK(BM_CachedSolidBrush);

void BM_CreateAndDeleteSolidBrush(benchmark::State& state) {
    StartUp();
    std::size_t i = 0;
    for (auto _ : state) {
        HBRUSH brush = CreateSolidBrush(COLORREF(BenchColours[i++ % std::size(BenchColours)]));
        benchmark::DoNotOptimize(brush);
        DeleteObject(brush);
    }
}
BENCHMARK(BM_CreateAndDeleteSolidBrush);

// A fading part whose two looks are plain colours.
class TBenchFadingPart : public TdxFadingObjectHelper {
public:
    bool IsFadingAllowed() override { return true; }
    void PrepareFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) override {
        AImage1 = Picture(TColor(0x00C0C0C0));
        AImage2 = Picture(TColor(0x00FFC080));
    }
    static TcxBitmap32* Picture(TColor AColor) {
        auto* picture = new TcxBitmap32(120, 20);
        picture->cxCanvas()->FillRect(picture->ClientRect(), AColor);
        return picture;
    }
};

// Each iteration restarts the fade, which blends and stores one frame.
void BM_FaderFrame120x20(benchmark::State& state) {
    StartUp();
    GetFader()->SetState(fasEnabled);
    TBenchFadingPart part;
    for (auto _ : state) {
        part.FadeIn();
        benchmark::DoNotOptimize(GetFader()->Count());
    }
    part.StopFading();
}
BENCHMARK(BM_FaderFrame120x20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
