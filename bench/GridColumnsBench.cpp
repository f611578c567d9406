// Adding columns to a shown data grid one by one, as code that builds its columns does,
// and inside one update of the columns collection. Both should grow linearly with the
// number of columns: 500, 1,000 and 2,000 columns.
#include "bench/GridBenchSupport.h"
#include "platform/rtl/Strings.h"

#include <benchmark/benchmark.h>

namespace {

TGridBenchSetupEh MakeColumnsGrid() {
    TGridBenchSetupEh s = MakeBenchGrid(
        10, [](TVirtualTable* Table) { Table->AddField(u"ID", ftInteger); },
        [](TFields* Fields, Integer Index) { Fields->Fields(0)->SetAsInteger(Index); });
    ShowBenchGrid(s);
    return s;
}

void AddColumns(TDBGridEh* Grid, Integer Count) {
    for (Integer i = 0; i < Count; ++i) {
        TColumnEh* column = Grid->Columns()->Add();
        column->SetFieldName(u"ID");
        column->SetWidth(40);
    }
}

void BM_AddColumnsOneByOne(benchmark::State& state) {
    TGridBenchSetupEh s = MakeColumnsGrid();
    const Integer count = static_cast<Integer>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        s.grid->Columns()->Clear();
        state.ResumeTiming();
        AddColumns(s.grid, count);
    }
}

void BM_AddColumnsInOneUpdate(benchmark::State& state) {
    TGridBenchSetupEh s = MakeColumnsGrid();
    const Integer count = static_cast<Integer>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        s.grid->Columns()->Clear();
        state.ResumeTiming();
        s.grid->Columns()->BeginUpdate();
        AddColumns(s.grid, count);
        s.grid->Columns()->EndUpdate();
    }
}

BENCHMARK(BM_AddColumnsOneByOne)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddColumnsInOneUpdate)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
