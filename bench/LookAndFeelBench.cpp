// The look-and-feel units: a solid brush from the shared cache against one made and deleted for
// each fill.
#include "controls/lookandfeel/cxLookAndFeelStartUp.h"
#include "controls/lookandfeel/cxLookAndFeels.h"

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

}  // namespace

BENCHMARK_MAIN();
