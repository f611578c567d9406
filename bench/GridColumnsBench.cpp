// Adding columns to a shown data grid inside one update of the columns collection, and
// one by one for comparison, at 500, 1,000 and 2,000 columns. In one update the time must
// grow linearly with the columns: the grid is laid out once, at the update's end. One by
// one it must come close to linear too: an appended column adds only its own grid column
// (2,000 columns: about 0.1 s in Release). What still grows with the columns is the
// window's update region, which gathers every added column's rectangle until a paint.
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
