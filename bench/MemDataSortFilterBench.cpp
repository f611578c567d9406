// Sorting and filtering the record cache: re-sorting 100,000 records by a text column without
// regard to case and by a float column, and computing the verdict of a filter text for every
// record.
#include "dataaccess/core/MemData.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Collation.h"
#include "platform/rtl/Strings.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

constexpr Integer RecordCount = 100000;

// ID int32, NAME ANSI text (30), PRICE float; names and prices in a scrambled order.
std::unique_ptr<TMemData> MakeRecords() {
    SetCollationLocale(u"es-ES");
    auto data = std::make_unique<TMemData>();
    data->SetAutoInitFields(false);
    const struct {
        const char16_t* Name;
        Word Type;
        Cardinal Size;
        Word Length;
    } shapes[] = {{u"ID", dcInt32, 4, 0}, {u"NAME", dcAnsiString, 31, 30}, {u"PRICE", dcFloat, 8, 0}};
    for (const auto& s : shapes) {
        auto* field = new TFieldDesc;
        field->SetName(s.Name);
        field->SetDataType(s.Type);
        field->SetSize(s.Size);
        field->SetLength(s.Length);
        field->SetFieldNo(static_cast<Word>(data->Fields().Count() + 1));
        data->Fields().Add(field);
    }
    data->InitFields();
    data->Open();
    void* rec = nullptr;
    data->AllocRecBuf(rec);
    const char16_t* words[] = {u"Castellón", u"ávila", u"Zamora", u"león", u"Cádiz", u"huelva", u"Lugo", u"orense"};
    for (Integer i = 0; i < RecordCount; ++i) {
        data->InitRecord(rec);
        const Integer key = static_cast<Integer>((static_cast<Int64>(i) * 7919) % RecordCount);
        data->PutField(1, rec, &i);
        const AnsiString name = StringToAnsi(words[key % 8]) + " " + std::to_string(key);
        data->PutField(2, rec, name.c_str());
        const Double price = key * 1.25 - 5000;
        data->PutField(3, rec, &price);
        data->AppendRecord(rec);
    }
    data->FreeRecBuf(rec);
    return data;
}

void SortBy(benchmark::State& state, const char16_t* index) {
    auto data = MakeRecords();
    for (auto _ : state) {
        state.PauseTiming();
        data->SetIndexFieldNames(u"ID");  // back to the scrambled order, outside the measure
        state.ResumeTiming();
        data->SetIndexFieldNames(index);
        benchmark::DoNotOptimize(data->FirstItem());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

void BM_SortTextCaseInsensitive(benchmark::State& state) { SortBy(state, u"NAME CIS"); }
BENCHMARK(BM_SortTextCaseInsensitive)->Unit(benchmark::kMillisecond);

void BM_SortFloat(benchmark::State& state) { SortBy(state, u"PRICE"); }
BENCHMARK(BM_SortFloat)->Unit(benchmark::kMillisecond);

void BM_ApplyFilter(benchmark::State& state) {
    auto data = MakeRecords();
    data->SetFilterText(u"(PRICE > 1000 AND NAME LIKE 'L%') OR PRICE IS NULL");
    for (auto _ : state) {
        data->FilterUpdated();
        benchmark::DoNotOptimize(data->RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_ApplyFilter)->Unit(benchmark::kMillisecond);

}  // namespace
