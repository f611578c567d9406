// A title click that sorts the data grid's table through the sort-marking handler, and
// a filter-row condition applied through the filter handler, each against the same
// sort or filter of the table with no grid attached, at 1,000 and 1,000,000 records.
// The grid only marks the title or reads the condition and re-reads the rows that fit,
// so its runs should cost no more than about 1.1 times the table's own. One iteration
// is one sort (alternating ascending and descending) or one filter (alternating bounds).
#include "dataaccess/core/VirtualTable.h"
#include "grid/DBGridEh.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Paint.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct TSortBenchSetupEh {
    std::unique_ptr<TForm> form;
    TVirtualTable* table = nullptr;
    TDBGridEh* grid = nullptr;
};

TSortBenchSetupEh MakeSortedGrid(Integer Records) {
    TSortBenchSetupEh s;
    s.form = std::make_unique<TForm>(nullptr);
    s.form->SetBounds(0, 0, 800, 600);
    s.table = new TVirtualTable(s.form.get());
    s.table->AddField(u"LINEA", ftInteger);
    s.table->AddField(u"DESCRIPCION", ftString, 30);
    s.table->Open();
    s.table->DisableControls();
    TField* line = s.table->Fields()->Fields(0);
    TField* text = s.table->Fields()->Fields(1);
    for (Integer i = 0; i < Records; ++i) {
        s.table->Append();
        line->SetAsInteger(static_cast<Integer>((static_cast<Int64>(i) * 7919) % Records));
        text->SetAsString(u"Tercero " + IntToStr(i));
        s.table->Post();
    }
    s.table->First();
    s.table->EnableControls();
    auto* source = new TDataSource(s.form.get());
    source->SetDataSet(s.table);
    s.grid = new TDBGridEh(s.form.get());
    s.grid->SetBounds(0, 0, 780, 580);
    s.grid->SetParent(s.form.get());
    s.grid->SetDataSource(source);
    s.grid->SetOptionsEh(s.grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking});
    s.grid->Columns()->Items(0)->Title()->SetTitleButton(true);
    s.form->Show();
    Application->ProcessMessages();
    return s;
}

void TitleClickSort(benchmark::State& state) {
    TSortBenchSetupEh s = MakeSortedGrid(static_cast<Integer>(state.range(0)));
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
    TSortBenchSetupEh s = MakeSortedGrid(static_cast<Integer>(state.range(0)));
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
    TSortBenchSetupEh s = MakeSortedGrid(records);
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
    TSortBenchSetupEh s = MakeSortedGrid(records);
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
