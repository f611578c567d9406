// A title click that sorts the data grid's table through the sort-marking handler, and
// a filter-row condition applied through the filter handler, each against the same
// sort or filter of the table with no grid attached, at 1,000 and 1,000,000 records.
// The grid only marks the title or reads the condition and re-reads the rows that fit,
// so its runs should cost no more than about 1.1 times the table's own. One iteration
// is one sort (alternating ascending and descending) or one filter (alternating bounds).
#include "bench/GridBenchSupport.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Paint.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

TGridBenchSetupEh MakeSortedGrid(Integer Records) {
    TGridBenchSetupEh s = MakeBenchGrid(
        Records,
        [](TVirtualTable* Table) {
            Table->AddField(u"LINEA", ftInteger);
            Table->AddField(u"DESCRIPCION", ftString, 30);
        },
        [Records](TFields* Fields, Integer Index) {
            Fields->Fields(0)->SetAsInteger(static_cast<Integer>((static_cast<Int64>(Index) * 7919) % Records));
            Fields->Fields(1)->SetAsString(u"Tercero " + IntToStr(Index));
        });
    s.grid->SetOptionsEh(s.grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking});
    s.grid->Columns()->Items(0)->Title()->SetTitleButton(true);
    ShowBenchGrid(s);
    return s;
}

void TitleClickSort(benchmark::State& state) {
    TGridBenchSetupEh s = MakeSortedGrid(static_cast<Integer>(state.range(0)));
    TVirtualTable* table = s.table;
    TColumnEh* column = s.grid->Columns()->Items(0);
    s.grid->SetOnSortMarkingChanged([table, column](TObject*) {
        table->SetIndexFieldNames(column->Title()->SortMarker() == smUpEh ? u"LINEA DESC" : u"LINEA");
    });
    for (auto _ : state) {
        s.grid->TitleButtonClick(0, false);
        UpdateWindow(s.grid->Handle());
    }
}

void TableOnlySort(benchmark::State& state) {
    TGridBenchSetupEh s = MakeSortedGrid(static_cast<Integer>(state.range(0)));
    s.grid->SetDataSource(nullptr);
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        s.table->SetIndexFieldNames(descending ? u"LINEA DESC" : u"LINEA");
        benchmark::DoNotOptimize(s.table->RecNo());
    }
}

// The bound alternates so that every iteration filters afresh.
String FilterBoundEh(Integer Records, bool Upper) { return IntToStr(Upper ? Records / 2 : Records / 4); }

void FilterRowApply(benchmark::State& state) {
    const Integer records = static_cast<Integer>(state.range(0));
    TGridBenchSetupEh s = MakeSortedGrid(records);
    TVirtualTable* table = s.table;
    TSTColumnFilterEh* filter = s.grid->Columns()->Items(0)->STFilter();
    s.grid->STFilter()->SetVisible(true);
    s.grid->SetOnApplyFilter([table, filter](TObject*) {
        table->SetFilter(u"LINEA > " + VarToStr(filter->Expression().Operand1));
        table->SetFiltered(true);
    });
    bool upper = false;
    for (auto _ : state) {
        upper = !upper;
        filter->SetExpressionStr(u"> " + FilterBoundEh(records, upper));
        s.grid->ApplyFilter();
        UpdateWindow(s.grid->Handle());
    }
}

void TableOnlyFilter(benchmark::State& state) {
    const Integer records = static_cast<Integer>(state.range(0));
    TGridBenchSetupEh s = MakeSortedGrid(records);
    s.grid->SetDataSource(nullptr);
    bool upper = false;
    for (auto _ : state) {
        upper = !upper;
        s.table->SetFilter(u"LINEA > " + FilterBoundEh(records, upper));
        s.table->SetFiltered(true);
        benchmark::DoNotOptimize(s.table->RecNo());
    }
}

}  // namespace

BENCHMARK(FilterRowApply)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(TableOnlyFilter)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(TitleClickSort)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(TableOnlySort)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
