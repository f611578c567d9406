// How the record cache's costs grow: appends of scrambled keys to a sorted record set (250k,
// 500k, 1M: n log n expected, each doubling at most 2.3 times), 4 MB and 16 MB of 256-byte blob
// appends (linear, at most 4.5 times for four times the bytes), and 1,000 jumps by record number
// over 1M records (the first builds the record-number cache and is not timed).
//
// Blob appends allocate a new 256-byte piece per write, and glibc hands freed memory back to
// the system after large frees: see BM_BlobAppends256 for the warm and cold figures. Timings on a shared machine are noisy: compare the sizes within one run, with
// --benchmark_repetitions.
#include "dataaccess/core/MemData.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

std::unique_ptr<TMemData> MakeSet() {
    auto data = std::make_unique<TMemData>();
    data->SetAutoInitFields(false);
    for (const char16_t* name : {u"ID", u"KEY"}) {
        auto* field = new TFieldDesc;
        field->SetName(name);
        field->SetDataType(dcInt32);
        field->SetSize(4);
        field->SetFieldNo(static_cast<Word>(data->Fields().Count() + 1));
        data->Fields().Add(field);
    }
    data->InitFields();
    data->Open();
    return data;
}

void AppendKeys(TMemData& data, Integer count) {
    std::vector<Byte> rec(static_cast<std::size_t>(data.RecordSize()));
    data.InitRecord(rec.data());
    for (Integer i = 0; i < count; ++i) {
        // A scramble of 0 .. count-1 (the multiplier is prime to every count used).
        const Integer key = static_cast<Integer>((static_cast<Int64>(i) * 1000003) % count);
        data.PutField(1, rec.data(), &i);
        data.PutField(2, rec.data(), &key);
        data.AppendRecord(rec.data());
    }
}

void BM_SortedAppendScrambled(benchmark::State& state) {
    const auto count = static_cast<Integer>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto data = MakeSet();
        data->SetIndexFieldNames(u"KEY");
        state.ResumeTiming();
        AppendKeys(*data, count);
        benchmark::DoNotOptimize(data->RecordCount());
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SortedAppendScrambled)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

std::unique_ptr<TBlob> AppendBlob(Cardinal total) {
    auto blob = std::make_unique<TBlob>();
    std::vector<Byte> chunk(256, 0x5A);
    for (Cardinal at = 0; at < total; at += 256) blob->Write(at, 256, chunk.data());
    benchmark::DoNotOptimize(blob->Size());
    return blob;
}

// A warm-up round of the same size first; each round's blob is freed outside the timing. How
// the heap takes the freed pieces back varies (glibc gives the top of the heap back to the
// system after large frees, and the next round pays the page faults): compare sizes within one
// run and over repetitions.
void BM_BlobAppends256(benchmark::State& state) {
    const auto total = static_cast<Cardinal>(state.range(0)) << 20;
    AppendBlob(total).reset();
    for (auto _ : state) {
        std::unique_ptr<TBlob> blob = AppendBlob(total);
        state.PauseTiming();
        blob.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<Int64>(total));
}
BENCHMARK(BM_BlobAppends256)->ArgName("MB")->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_RecordNoJumps(benchmark::State& state) {
    static std::unique_ptr<TMemData> data = [] {
        auto d = MakeSet();
        AppendKeys(*d, 1000000);
        return d;
    }();
    std::mt19937 rng(5);
    std::uniform_int_distribution<Integer> pick(1, 1000000);
    for (auto _ : state) {
        state.PauseTiming();
        data->SetRecordNo(1);
        data->SetRecordNo(500000);  // the first long jump builds the cache
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) data->SetRecordNo(pick(rng));
        benchmark::DoNotOptimize(data->RecordNo());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RecordNoJumps)->Unit(benchmark::kMicrosecond);

// Storing floats into a field with a scale (Arg: 2) against one without (Arg: 0): a million
// PutField calls on one record buffer. The scaled ones round; compare the two in one run.
void BM_PutFloat(benchmark::State& state) {
    const auto scale = static_cast<Word>(state.range(0));
    auto data = std::make_unique<TMemData>();
    data->SetAutoInitFields(false);
    auto* field = new TFieldDesc;
    field->SetName(u"AMOUNT");
    field->SetDataType(dcFloat);
    field->SetSize(8);
    field->SetScale(scale);
    field->SetFieldNo(1);
    data->Fields().Add(field);
    data->InitFields();
    data->Open();
    std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
    data->InitRecord(rec.data());
    for (auto _ : state) {
        for (Integer i = 0; i < 1000000; ++i) {
            const Double amount = i * 0.01234 + 0.005;
            data->PutField(1, rec.data(), &amount);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_PutFloat)->ArgName("scale")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
