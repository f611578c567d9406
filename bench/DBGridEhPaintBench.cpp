// The data grid over an in-memory table shaped like the result table, at 1,000 and
// 1,000,000 records: repainting one page and scrolling one page (the dataset moving by
// a page, the bar's page part, a page of wheel notches, the released thumb), each
// followed by the repaint. The grid reads only the rows that fit, so the
// time per page should not grow with the record count; the dataset-only run shows what
// the table's own move costs at each size. The time of one iteration is one page.
#include "dataaccess/core/VirtualTable.h"
#include "grid/DBGridEh.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Paint.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct TGridBenchSetupEh {
    std::unique_ptr<TForm> form;
    TVirtualTable* table = nullptr;
    TDBGridEh* grid = nullptr;
};

TGridBenchSetupEh MakeGrid(Integer Records) {
    TGridBenchSetupEh s;
    s.form = std::make_unique<TForm>(nullptr);
    s.form->SetBounds(0, 0, 800, 600);
    s.table = new TVirtualTable(s.form.get());
    s.table->AddField(u"LINEA", ftInteger);
    s.table->AddField(u"CIF", ftString, 20);
    s.table->AddField(u"DESCRIPCION", ftString, 45);
    s.table->AddField(u"SUMA", ftFloat);
    s.table->AddField(u"TIPO_NUMFAC", ftString, 1);
    s.table->Open();
    s.table->DisableControls();
    TField* fields[5];
    for (Integer i = 0; i < 5; ++i) fields[i] = s.table->Fields()->Fields(i);
    for (Integer i = 0; i < Records; ++i) {
        s.table->Append();
        fields[0]->SetAsInteger(i + 1);
        fields[1]->SetAsString(u"B" + IntToStr(46000000 + i));
        fields[2]->SetAsString(u"Tercero " + IntToStr(i));
        fields[3]->SetAsFloat(i * 1.25);
        fields[4]->SetAsString(i % 2 ? u"S" : u"R");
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
    s.form->Show();
    Application->ProcessMessages();
    return s;
}

void RepaintPage(benchmark::State& state) {
    TGridBenchSetupEh s = MakeGrid(static_cast<Integer>(state.range(0)));
    s.table->MoveBy(static_cast<Integer>(state.range(0)) / 2);
    for (auto _ : state) {
        s.grid->Invalidate();
        UpdateWindow(s.grid->Handle());
    }
}

// Pages forwards to the end, then back to the start, and so on; each page is one
// iteration and ends with the repaint.
template <typename TPageStep>
void PageBackAndForth(benchmark::State& state, TGridBenchSetupEh& s, TPageStep Step) {
    bool forward = true;
    for (auto _ : state) {
        if (s.table->Eof()) forward = false;
        if (s.table->Bof()) forward = true;
        Step(forward);
        UpdateWindow(s.grid->Handle());
    }
}

void ScrollPage(benchmark::State& state) {
    TGridBenchSetupEh s = MakeGrid(static_cast<Integer>(state.range(0)));
    const Integer page = s.grid->VisibleDataRowCount();
    PageBackAndForth(state, s, [&](bool Forward) { s.table->MoveBy(Forward ? page : -page); });
}

// A page through the vertical bar's page-down and page-up parts.
void ScrollBarPage(benchmark::State& state) {
    TGridBenchSetupEh s = MakeGrid(static_cast<Integer>(state.range(0)));
    s.grid->SetFocus();
    PageBackAndForth(state, s, [&](bool Forward) {
        SendMessage(s.grid->Handle(), WM_VSCROLL, MAKEWPARAM(Forward ? SB_PAGEDOWN : SB_PAGEUP, 0), 0);
    });
}

// A page of wheel notches, one record each, repainted after every notch.
void WheelPage(benchmark::State& state) {
    TGridBenchSetupEh s = MakeGrid(static_cast<Integer>(state.range(0)));
    s.grid->SetFocus();
    const Integer page = s.grid->VisibleDataRowCount();
    PageBackAndForth(state, s, [&](bool Forward) {
        const short delta = Forward ? -WHEEL_DELTA : WHEEL_DELTA;
        for (Integer i = 0; i < page; ++i) {
            SendMessage(s.grid->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
            UpdateWindow(s.grid->Handle());
        }
    });
}

// What a released thumb does: the dataset goes to the record number under the thumb
// (a page further each time) and the grid repaints.
void ThumbPage(benchmark::State& state) {
    const Integer records = static_cast<Integer>(state.range(0));
    TGridBenchSetupEh s = MakeGrid(records);
    const Integer page = s.grid->VisibleDataRowCount();
    Integer target = 1;
    for (auto _ : state) {
        target += page;
        if (target > records) target = 1;
        s.grid->SumList()->SetRecNo(target);
        UpdateWindow(s.grid->Handle());
    }
}

// The table alone, moving by the same page, without a grid on it.
void DataSetOnlyPage(benchmark::State& state) {
    const Integer records = static_cast<Integer>(state.range(0));
    TGridBenchSetupEh s = MakeGrid(records);
    const Integer page = s.grid->VisibleDataRowCount();
    s.grid->SetDataSource(nullptr);
    Integer direction = 1;
    for (auto _ : state) {
        if (s.table->Eof()) direction = -1;
        if (s.table->Bof()) direction = 1;
        s.table->MoveBy(direction * page);
        benchmark::DoNotOptimize(s.table->RecNo());
    }
}

}  // namespace

BENCHMARK(RepaintPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScrollPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScrollBarPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(WheelPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ThumbPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DataSetOnlyPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
