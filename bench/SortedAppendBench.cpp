// How appending to a sorted in-memory table grows with its size: rows appended through the
// table (Append, field values, Post) with IndexFieldNames set, against the same rows appended
// unsorted, at 10k, 100k and 1M rows (3M as well with --benchmark_filter=.*3000000). The keys
// are 20-character texts that share a long common prefix and repeat often, then an int; each
// insert finds its place by bisection, so growth from one size to the next should stay near
// n log n (x11.5 from 10k to 100k, x12 from 100k to 1M, x3.24 from 1M to 3M).
#include "dataaccess/core/VirtualTable.h"

#include "platform/rtl/Strings.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Texts of 20 characters: a 14-character prefix every row shares, then six characters drawn
// from 1 in 16 of the rows' count, so each text repeats about 16 times.
std::vector<String> Texts(Integer count) {
    std::vector<String> texts(static_cast<std::size_t>(count));
    std::mt19937 rng(7);
    const Integer distinct = std::max(1, count / 16);
    for (String& t : texts) {
        std::string s = "PROVEEDOR_0000" + std::to_string(1000000 + rng() % static_cast<unsigned>(distinct)).substr(1);
        t = String(s.begin(), s.end());
    }
    return texts;
}

void AppendRows(benchmark::State& state, const char16_t* index) {
    const auto count = static_cast<Integer>(state.range(0));
    const std::vector<String> texts = Texts(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<TVirtualTable>();
        table->AddField(u"NAME", ftString, 20);
        table->AddField(u"ID", ftInteger);
        table->Open();
        table->SetIndexFieldNames(index);
        TField* name = table->Fields()->Fields(0);
        TField* id = table->Fields()->Fields(1);
        table->DisableControls();
        state.ResumeTiming();
        for (Integer r = 0; r < count; ++r) {
            table->Append();
            name->SetAsString(texts[static_cast<std::size_t>(r)]);
            id->SetAsInteger(r);
            table->Post();
        }
        benchmark::DoNotOptimize(table->RecordCount());
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_TableAppendSorted(benchmark::State& state) { AppendRows(state, u"NAME;ID"); }
BENCHMARK(BM_TableAppendSorted)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_TableAppendSorted)->Arg(3000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TableAppendUnsorted(benchmark::State& state) { AppendRows(state, u""); }
BENCHMARK(BM_TableAppendUnsorted)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
