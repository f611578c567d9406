// The control library's process-wide sort against the single-threaded one, and the typed-variant
// stream's throughput.
#include "controls/core/cxVariants.h"
#include "controls/core/dxMultithreading.h"

#include "platform/rtl/Threads.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Two pairs of benchmarks share this code. The sorting pair orders pointers to the same random
// integers through one comparison function, each iteration starting from a fresh copy of the
// unsorted list. The stream pair writes and reads back one large array variant holding a fixed mix
// of value kinds, and reports throughput in bytes.
constexpr Integer sortCount = 1'000'000;

// Compares instead of subtracting, because the values span the whole 32-bit range: 2,000,000,000
// minus -2,000,000,000 would overflow.
Integer CompareValues(Pointer A, Pointer B) {
    const Integer a = *static_cast<const Integer*>(A), b = *static_cast<const Integer*>(B);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The pointers refer into this object's own vector, so values must not be resized once they are
// taken, and a copy of the struct would still point at the original's numbers.
struct TSortData {
    std::vector<Integer> values;
    std::vector<Pointer> shuffled;
    TSortData() : values(sortCount) {
        // The fixed seed gives both sorts the same input in every run.
        std::mt19937 random(347);
        for (auto& v : values) v = static_cast<Integer>(random());
        for (auto& v : values) shuffled.push_back(&v);
    }
};

const TSortData& SortData() {
    static const TSortData data;
    return data;
}

void BM_SortSingleThreaded(benchmark::State& state) {
    std::vector<Pointer> list;
    for (auto _ : state) {
        state.PauseTiming();
        // The sort reorders the list in place, so without this copy later iterations would sort an
        // already sorted list. The first call also builds the shared data, here while the timer is
        // paused.
        list = SortData().shuffled;
        state.ResumeTiming();
        SortListSingleThreaded(list.data(), sortCount, CompareValues);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * sortCount);
}
BENCHMARK(BM_SortSingleThreaded)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortMultithreaded(benchmark::State& state) {
    const Integer processors = CPUCount();
    // Built once outside the loop, so its construction is not timed; 8 processors pass 32.
    TdxMultithreadedSort sort(4 * processors);
    std::vector<Pointer> list;
    for (auto _ : state) {
        state.PauseTiming();
        list = SortData().shuffled;
        state.ResumeTiming();
        sort.Sort(list.data(), sortCount, CompareValues);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * sortCount);
    state.counters["processors"] = processors;
    state.counters["chunks"] = sort.ChunkCountFor(sortCount);
}
// Work done on other threads does not show in the main thread's CPU time, so the comparison needs
// wall time.
BENCHMARK(BM_SortMultithreaded)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100,000 variants of the kinds editors store: integers of every width, floats, dates,
// currency, Booleans, 8-bit and UTF-16 texts, Null and small arrays.
Variant MixedVariants() {
    std::vector<Variant> items;
    items.reserve(100'000);
    for (Integer i = 0; i < 100'000; ++i) {
        switch (i % 10) {
        case 0: items.emplace_back(i % 100); break;
        case 1: items.emplace_back(i * 1000); break;
        // The smallest index here is 2, giving 17,179,869,184, so each of these values needs more
        // than 32 bits.
        case 2: items.emplace_back(static_cast<long long>(i) << 33); break;
        case 3: items.emplace_back(i / 7.0); break;
        // A day has 1,440 minutes, so each step of the index adds one minute to the date.
        case 4: items.push_back(VarFromDateTime(45000.0 + i / 1440.0)); break;
        case 5: items.emplace_back(Currency::FromRaw(i * 12345LL)); break;
        case 6: items.emplace_back(i % 3 == 0); break;
        case 7: items.emplace_back(AnsiString("importe de la factura")); break;
        case 8: items.emplace_back(String(u"Contraparte número ") + Char(u'0' + i % 10)); break;
        // Indexes ending in 9 land here and alternate: 9 gives Null, 19 a two-element array, 29
        // Null again.
        default: items.push_back(i % 20 == 9 ? Null() : VarArrayOf({Variant(i), Variant(u"x")})); break;
        }
    }
    return VarArrayOf(items);
}

void BM_VariantStreamWrite(benchmark::State& state) {
    const Variant value = MixedVariants();
    Int64 bytes = 0;
    for (auto _ : state) {
        // A new stream per iteration keeps the size equal to one write and includes the growth of
        // its memory in the time.
        TMemoryStream stream;
        WriteVariantToStream(&stream, value);
        bytes = stream.Size();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_VariantStreamWrite)->Unit(benchmark::kMillisecond);

void BM_VariantStreamRead(benchmark::State& state) {
    TMemoryStream stream;
    WriteVariantToStream(&stream, MixedVariants());
    for (auto _ : state) {
        // Writing, and each read after it, leaves the position at the end of the data, so every
        // pass must rewind first.
        stream.SetPosition(0);
        benchmark::DoNotOptimize(ReadVariantFromStream(&stream));
    }
    state.SetBytesProcessed(state.iterations() * stream.Size());
}
BENCHMARK(BM_VariantStreamRead)->Unit(benchmark::kMillisecond);

}  // namespace
