// The data grid over an in-memory table shaped like the result table, at 1,000 and
// 1,000,000 records: repainting one page and scrolling one page (the dataset moving by
// a page, the bar's page part, a page of wheel notches, the released thumb), each
// followed by the repaint. The grid reads only the rows that fit, so the
// time per page should not grow with the record count; the dataset-only run shows what
// the table's own move costs at each size. The time of one iteration is one page.
// A last run repaints ten very long cells cut with an end ellipsis.
#include "bench/GridBenchSupport.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Paint.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

TGridBenchSetupEh MakeGrid(Integer Records) {
    TGridBenchSetupEh s = MakeBenchGrid(
        Records,
        [](TVirtualTable* Table) {
            Table->AddField(u"LINEA", ftInteger);
            Table->AddField(u"CIF", ftString, 20);
            Table->AddField(u"DESCRIPCION", ftString, 45);
            Table->AddField(u"SUMA", ftFloat);
            Table->AddField(u"TIPO_NUMFAC", ftString, 1);
        },
        // Every value is written with as many characters at either size (the numbers
        // start at 1,000,000), so both sizes draw the same text and only the record count
        // differs.
        [](TFields* Fields, Integer Index) {
            Fields->Fields(0)->SetAsInteger(1000000 + Index);
            Fields->Fields(1)->SetAsString(u"B" + IntToStr(46000000 + Index));
            Fields->Fields(2)->SetAsString(u"Tercero " + IntToStr(1000000 + Index));
            Fields->Fields(3)->SetAsFloat(1000000 + (Index % 1000) * 1.25);
            Fields->Fields(4)->SetAsString(Index % 2 ? u"S" : u"R");
        });
    ShowBenchGrid(s);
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

// Ten cells of 16,000 characters each, cut to their column with an end ellipsis: one
// iteration is one repaint of the grid.
void EllipsisRepaint(benchmark::State& state) {
    constexpr Integer kLength = 16000;
    TGridBenchSetupEh s = MakeBenchGrid(
        10, [](TVirtualTable* Table) { Table->AddField(u"TEXTO", ftString, kLength); },
        [](TFields* Fields, Integer Index) {
            String text;
            while (static_cast<Integer>(text.size()) < kLength)
                text += u"Linea " + IntToStr(Index) + u" de una descripcion muy larga; ";
            text.resize(kLength);
            Fields->Fields(0)->SetAsString(text);
        });
    TColumnEh* column = s.grid->Columns()->Items(0);
    column->SetEndEllipsis(true);
    column->SetWidth(400);
    ShowBenchGrid(s);
    for (auto _ : state) {
        s.grid->Invalidate();
        UpdateWindow(s.grid->Handle());
    }
}

}  // namespace

BENCHMARK(EllipsisRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScrollPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScrollBarPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(WheelPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ThumbPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DataSetOnlyPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
