// NUMBER conversions of the direct client: every fetched or bound numeric value passes one.
#include "dataaccess/oranet/NetNumber.h"

#include <benchmark/benchmark.h>

namespace {

// Times the NUMBER conversions in both directions: text to bytes and back, and bytes to and from
// Double. The three text-based runs share one list of sample values and a point as decimal
// separator. The runs that start from bytes parse that list before their timed loop, so only the
// conversion back is measured. Each run counts single conversions as items.
TFormatSettings DotSettings() {
    TFormatSettings s;
    s.DecimalSeparator = u'.';
    return s;
}

const AnsiString Texts[] = {"0", "42", "-123.45", "3.14159265358979", "123456789012345678.9012",
                            "-0.000000123", "99999999999999999999999999999999999999"};

void BM_NumberParse(benchmark::State& state) {
    const TFormatSettings s = DotSettings();
    for (auto _ : state)
        for (const auto& t : Texts) benchmark::DoNotOptimize(TNetNumber::Parse(t, s));
    // Items are values, not passes over the list: with seven texts, 1000 iterations report 7000
    // items, so rates compare across runs whose lists differ in length.
    state.SetItemsProcessed(state.iterations() * std::size(Texts));
}
BENCHMARK(BM_NumberParse);

void BM_NumberToText(benchmark::State& state) {
    const TFormatSettings s = DotSettings();
    std::vector<TBytes> values;
    for (const auto& t : Texts) values.push_back(TNetNumber::Parse(t, s));
    for (auto _ : state)
        for (const auto& v : values) benchmark::DoNotOptimize(TNetNumber::ToString(v, s));
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_NumberToText);

void BM_NumberToReal(benchmark::State& state) {
    const TFormatSettings s = DotSettings();
    std::vector<TBytes> values;
    for (const auto& t : Texts) values.push_back(TNetNumber::Parse(t, s));
    for (auto _ : state)
        for (const auto& v : values) benchmark::DoNotOptimize(TNetNumber::ToReal(v));
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_NumberToReal);

void BM_NumberFromReal(benchmark::State& state) {
    // 1.0 / 3 has no finite decimal form, and the last two values take the exponent far above and
    // below zero.
    const Double reals[] = {0.0, 42.0, -123.45, 3.14159265358979, 1.0 / 3, 6.02214076e23, -1.6e-19};
    for (auto _ : state)
        for (Double r : reals) benchmark::DoNotOptimize(TNetNumber::FromReal(r));
    state.SetItemsProcessed(state.iterations() * std::size(reals));
}
BENCHMARK(BM_NumberFromReal);

}  // namespace
