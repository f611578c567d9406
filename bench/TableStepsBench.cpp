// The model-checked steps of tests/fuzz/TableStepsRun.h over a table large enough that its
// record blocks and its sort arrays are mappings of their own, offered to the system as huge
// pages: the sanitized suite keeps every buffer on the heap, so only a build like this one runs
// that path. A step whose result differs from the model ends the program with the report and
// exit status 1, which stops scripts/bench; the time is that of the steps with their checks.
#include "tests/fuzz/TableStepsRun.h"

#include "platform/rtl/LargeMemory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr std::size_t Steps = 60;

// The largest record block of the table's record set, in bytes.
std::size_t LargestBlockBytes(TVirtualTable& table) {
    auto* data = dynamic_cast<TMemData*>(table.Data());
    if (!data) return 0;
    TBlockManager& blocks = data->BlockMan();
    std::size_t largest = 0;
    for (PBlockHeader block = blocks.FirstBlock; block; block = block->Next)
        largest = std::max(largest, std::size_t(block->ItemCount) * std::size_t(blocks.ItemSize()));
    return largest;
}

void BM_TableStepsOverLargeTable(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    std::size_t largestBlock = 0;
    for (auto _ : state) {
        for (unsigned seed = 1; seed <= 2; ++seed) {
            std::mt19937 rng(seed);
            std::vector<std::uint8_t> bytes(Steps * 6);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
            TableSteps::TRun run;
            const std::string failure =
                run.Run(bytes.data(), bytes.size(), {.MaxSteps = Steps, .PreloadRows = rows, .AddedRows = 40, .LookupSample = 40});
            if (!failure.empty()) {
                std::fprintf(stderr, "table steps over %zu rows, seed %u: %s\n", rows, seed, failure.c_str());
                std::exit(1);
            }
            largestBlock = std::max(largestBlock, LargestBlockBytes(run.Table()));
        }
    }
    if (largestBlock < LargeMemory::LargeBytes) state.SkipWithError("no record block was large enough to be mapped");
    state.counters["steps"] = double(2 * Steps);
    state.counters["largest_block_mb"] = double(largestBlock) / double(1 << 20);
}
BENCHMARK(BM_TableStepsOverLargeTable)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
