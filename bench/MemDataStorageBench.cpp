// The record cache under a fetched result: appending a million records of fifteen mixed
// fields, walking them both ways and jumping by record number. Memory per record is the
// block storage plus heap text, and the process's peak resident size over the whole run.
#include "dataaccess/core/MemData.h"

#include "platform/rtl/DateTime.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Fill stores this many records, the walks and jumps count on them, and the memory figure divides
// by it, so a change here moves them together.
constexpr Integer RecordTotal = 1000000;
constexpr Cardinal PtrSize = sizeof(Pointer);

// One column of the test record. Size is the bytes the column takes in the record buffer, Length
// its declared length, with 0 for types that have none.
struct TSpec {
    const char16_t* Name;
    Word DataType;
    Cardinal Size;
    Word Length;
};

// The order matters: a row's index plus one becomes its field number, and Fill addresses columns
// by those numbers. Text sizes include a terminator: CODE takes 20 + 1 = 21 bytes, WNAME (20 + 1)
// * 2 = 42. NAME keeps only a pointer in the record, its text lying outside.
const TSpec Specs[] = {
    {u"ID", dcInt32, 4, 0},          {u"BIG", dcInt64, 8, 0},          {u"AMOUNT", dcFloat, 8, 0},
    {u"PRICE", dcCurrency, 8, 0},    {u"DAY", dcDate, 8, 0},           {u"STAMP", dcDateTime, 8, 0},
    {u"PAID", dcBoolean, 2, 0},      {u"CODE", dcAnsiString, 21, 20},  {u"WNAME", dcWideString, 42, 20},
    {u"NAME", dcAnsiStringRef, PtrSize, 40}, {u"KIND", dcInt16, 2, 0}, {u"TOTAL", dcBCD, 8, 0},
    {u"EXACT", dcFMTBCD, 34, 0},     {u"TS", dcSQLTimeStamp, 16, 0},   {u"RAW", dcVarBytes, 10, 8},
};

// On Linux ru_maxrss is in kilobytes and is a high-water mark: it never falls when memory is
// freed, so a difference of two readings shows only growth beyond the earlier peak.
long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::unique_ptr<TMemData> MakeSet() {
    auto data = std::make_unique<TMemData>();
    data->SetAutoInitFields(false);
    for (const auto& s : Specs) {
        auto* f = new TFieldDesc;
        f->SetName(s.Name);
        f->SetDataType(s.DataType);
        f->SetSize(s.Size);
        f->SetLength(s.Length);
        // Count is read before Add, so numbering runs from 1 to 15.
        f->SetFieldNo(static_cast<Word>(data->Fields().Count() + 1));
        data->Fields().Add(f);
    }
    data->InitFields();
    data->Open();
    return data;
}

// All columns but ID and NAME are written once into a single buffer, and every append stores them
// again from there. The loop therefore pays for two PutField calls and one append per record.
void Fill(TMemData& data, Integer count) {
    std::vector<Byte> rec(static_cast<std::size_t>(data.RecordSize()));
    data.InitRecord(rec.data());
    const Double amount = 1234.5, price = 99.95;
    const Int64 big = 1LL << 40, total = 123450000;
    const Integer day = DateTimeToTimeStamp(EncodeDate(2015, 6, 30)).Date;
    // Adding 0.5 of a day gives noon, the same moment as the TS value below, here as a count of
    // milliseconds.
    const Double stamp = static_cast<Double>(TimeStampToMSecs(DateTimeToTimeStamp(EncodeDate(2015, 6, 30) + 0.5)));
    const Word paid = 1;
    const SmallInt kind = 3;
    const TBcd exact = StrToBcd(u"12345.678");
    const TSQLTimeStamp ts{2015, 6, 30, 12, 0, 0, 0};
    Byte raw[10] = {4, 0, 1, 2, 3, 4};
    const std::u16string wname = u"Proveedor Peñalara";
    data.PutField(2, rec.data(), &big);
    data.PutField(3, rec.data(), &amount);
    data.PutField(4, rec.data(), &price);
    data.PutField(5, rec.data(), &day);
    data.PutField(6, rec.data(), &stamp);
    data.PutField(7, rec.data(), &paid);
    data.PutField(8, rec.data(), "B12345678");
    data.PutField(9, rec.data(), wname.c_str());
    data.PutField(11, rec.data(), &kind);
    data.PutField(12, rec.data(), &total);
    data.PutField(13, rec.data(), &exact);
    data.PutField(14, rec.data(), &ts);
    data.PutField(15, rec.data(), raw);
    // Items counts from zero, so index 9 is field number 10, NAME. The loop needs its offset to
    // clear the pointer in the raw buffer.
    const Integer nameOffset = data.Fields().Items(9)->Offset();
    std::string name = "Comercial del Norte S.L. 0000000";
    for (Integer i = 1; i <= count; ++i) {
        data.PutField(1, rec.data(), &i);
        // The previous text now belongs to the stored record.
        std::memset(rec.data() + nameOffset, 0, sizeof(Pointer));
        // Only the last digit changes, so i = 27 ends the text in 7. Every value has the same
        // length, which keeps the heap text per record even.
        name[name.size() - 1] = static_cast<char>('0' + i % 10);
        data.PutField(10, rec.data(), name.c_str());
        data.AppendRecord(rec.data());
    }
}

// Built on the first call, before the caller's timed loop, then kept for the walks and jumps. The
// current position carries over between them, so each walk must first set its own starting end.
TMemData& Shared() {
    static std::unique_ptr<TMemData> data = [] {
        auto d = MakeSet();
        Fill(*d, RecordTotal);
        return d;
    }();
    return *data;
}

// Building the fields, filling the set and destroying it all fall inside the timed iteration.
void BM_AppendRecords(benchmark::State& state) {
    long rssBefore = PeakRssKb();
    Integer itemSize = 0;
    for (auto _ : state) {
        auto data = MakeSet();
        Fill(*data, RecordTotal);
        itemSize = data->BlockMan().ItemSize();
        benchmark::DoNotOptimize(data->RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * RecordTotal);
    state.counters["ItemBytesPerRecord"] = itemSize;
    // Kilobytes to bytes, then per record: a growth of 200,000 KB gives 204.8 bytes.
    state.counters["PeakRssBytesPerRecord"] =
        static_cast<double>(PeakRssKb() - rssBefore) * 1024.0 / RecordTotal;
}
// One iteration, because a later one could reuse freed memory and would hardly raise the peak.
// Being registered first, it also runs before Shared has added its own million records to the
// peak.
BENCHMARK(BM_AppendRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WalkForward(benchmark::State& state) {
    TMemData& data = Shared();
    std::vector<Byte> rec(static_cast<std::size_t>(data.RecordSize()));
    for (auto _ : state) {
        data.SetToBegin();
        Integer n = 0;
        // Eof is tested after each read, so the read that runs off the end is not counted.
        for (data.GetNextRecord(rec.data()); !data.Eof(); data.GetNextRecord(rec.data())) ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * RecordTotal);
}
BENCHMARK(BM_WalkForward)->Unit(benchmark::kMillisecond);

void BM_WalkBackward(benchmark::State& state) {
    TMemData& data = Shared();
    std::vector<Byte> rec(static_cast<std::size_t>(data.RecordSize()));
    for (auto _ : state) {
        // The mirror of the forward walk: start past the last record and read back until Bof.
        data.SetToEnd();
        Integer n = 0;
        for (data.GetPriorRecord(rec.data()); !data.Bof(); data.GetPriorRecord(rec.data())) ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * RecordTotal);
}
BENCHMARK(BM_WalkBackward)->Unit(benchmark::kMillisecond);

// Random jumps; Arg 1 builds the record-number cache first, Arg 0 walks from the nearest of
// the three known positions.
void BM_JumpByRecordNo(benchmark::State& state) {
    TMemData& data = Shared();
    const bool cached = state.range(0) != 0;
    // The fixed seed makes both arguments jump through the same sequence of record numbers, which
    // start at 1.
    std::mt19937 rng(7);
    std::uniform_int_distribution<Integer> pick(1, RecordTotal);
    // Both arguments use the same shared set, so Arg(0) has to stay registered ahead of Arg(1), or
    // it would start with this cache already prepared.
    if (cached) data.PrepareRecNoCache();
    for (auto _ : state) {
        data.SetRecordNo(pick(rng));
        benchmark::DoNotOptimize(data.RecordNo());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JumpByRecordNo)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
