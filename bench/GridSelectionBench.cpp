// The grid's selection asked the way painting asks it: whether each cell of a screenful
// is selected, for a selection of records, a rectangle and everything; and selecting all.
// Over 1,000 and 1,000,000 records the times should stay flat: the answers are binary
// searches and bookmark comparisons, never walks over the dataset.
//
// Then the keyboard on a shown grid that selects whole records only: Ctrl+End from the
// first record, Ctrl+Shift+End from the first record (every record selected), and the
// selection's own cost, the same records selected one by one in a grid with no window. Selecting to the end should cost no more than twice moving there plus
// the selection's own cost, and grow linearly with the records.
#include "grid/DBGridEh.h"

#include "bench/GridBenchSupport.h"
#include "dataaccess/core/VirtualTable.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace {

constexpr Integer kShownRows = 40;
constexpr Integer kColumns = 3;

// A shown grid over Records numbered records; the first screenful is in its window.
class SelectionBenchGrid {
public:
    explicit SelectionBenchGrid(Integer Records) : form_(std::make_unique<TForm>(nullptr)) {
        table_ = new TVirtualTable(form_.get());
        table_->AddField(u"ID", ftInteger);
        table_->AddField(u"NAME", ftString, 20);
        table_->AddField(u"AMOUNT", ftFloat);
        table_->Open();
        for (Integer i = 1; i <= Records; ++i) table_->AppendRecord({i, u"row", i * 0.5});
        auto* source = new TDataSource(form_.get());
        source->SetDataSet(table_);
        grid_ = new TDBGridEh(form_.get());
        grid_->SetBounds(0, 0, 500, 800);
        grid_->SetParent(form_.get());
        grid_->SetOptions(grid_->Options() + TDBGridOptions{dgMultiSelect});
        grid_->SetDataSource(source);
        table_->First();
        grid_->DataLink()->SetBufferCount(kShownRows);
        // Every Step-th record, bookmarks taken in one pass.
        const Integer step = std::max<Integer>(1, Records / 1000);
        for (Integer i = 0; !table_->Eof(); ++i, table_->Next())
            if (i % step == 0) spread_.push_back(table_->Bookmark());
        table_->First();
        for (Integer row = 0; row < kShownRows; ++row, table_->Next()) shown_.push_back(table_->Bookmark());
        table_->First();
    }
    TDBGridEh* grid() const { return grid_; }
    TVirtualTable* table() const { return table_; }
    const std::vector<TBookmark>& spread() const { return spread_; }
    // Asks about every cell of the screenful; answers how many are selected.
    Integer AskScreenful() {
        Integer selected = 0;
        const Integer top = grid_->TopDataOffset();
        for (Integer row = 0; row < kShownRows; ++row)
            for (Integer col = 0; col < kColumns; ++col)
                selected += grid_->IsDataCellSelected(col + 1, top + row, shown_[static_cast<size_t>(row)], col);
        return selected;
    }

private:
    std::unique_ptr<TForm> form_;
    TVirtualTable* table_ = nullptr;
    TDBGridEh* grid_ = nullptr;
    std::vector<TBookmark> spread_;
    std::vector<TBookmark> shown_;
};

SelectionBenchGrid& GridOf(Integer Records) {
    static std::unique_ptr<SelectionBenchGrid> grid;
    static Integer made = -1;
    if (made != Records) {
        grid.reset();
        grid = std::make_unique<SelectionBenchGrid>(Records);
        made = Records;
    }
    return *grid;
}

void BM_CellsOfSelectedRecords(benchmark::State& state) {
    SelectionBenchGrid& bench = GridOf(static_cast<Integer>(state.range(0)));
    TBookmarkListEh* rows = bench.grid()->SelectedRows();
    rows->Clear();
    for (const TBookmark& bookmark : bench.spread()) {
        bench.table()->GotoBookmark(bookmark);
        rows->SetCurrentRowSelected(true);
    }
    bench.table()->First();
    for (auto _ : state) benchmark::DoNotOptimize(bench.AskScreenful());
    state.counters["selected"] = rows->Count();
    rows->Clear();
}

void BM_CellsOfARectangle(benchmark::State& state) {
    SelectionBenchGrid& bench = GridOf(static_cast<Integer>(state.range(0)));
    const std::vector<TBookmark>& spread = bench.spread();
    TDBGridEhSelectionRect* rect = bench.grid()->Selection()->Rect();
    rect->Select(0, spread[1], false);
    rect->Select(1, spread[spread.size() / 2], true);
    for (auto _ : state) benchmark::DoNotOptimize(bench.AskScreenful());
    bench.grid()->Selection()->Clear();
}

void BM_SelectAllAndClear(benchmark::State& state) {
    SelectionBenchGrid& bench = GridOf(static_cast<Integer>(state.range(0)));
    TDBGridEhSelection* selection = bench.grid()->Selection();
    for (auto _ : state) {
        selection->SelectAll();
        benchmark::DoNotOptimize(bench.AskScreenful());
        selection->Clear();
    }
}

// A shown, focused grid over Records numbered records that selects whole records only.
class KeyWalkBenchGrid {
public:
    explicit KeyWalkBenchGrid(Integer Records)
        : setup_(MakeBenchGrid(
              Records,
              [](TVirtualTable* Table) {
                  Table->AddField(u"ID", ftInteger);
                  Table->AddField(u"NAME", ftString, 20);
              },
              [](TFields* Fields, Integer Index) {
                  Fields->Fields(0)->SetAsInteger(Index + 1);
                  Fields->Fields(1)->SetAsString(u"row");
              })) {
        TDBGridEh* grid = setup_.grid;
        grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
        grid->SetAllowedSelections({gstRecordBookmarks, gstAll});
        ShowBenchGrid(setup_);
        grid->SetFocus();
        Application->ProcessMessages();
    }
    TDBGridEh* grid() const { return setup_.grid; }
    TVirtualTable* table() const { return setup_.table; }
    // Back on the first record with nothing selected and the screen painted.
    void Restart() {
        grid()->ClearGridSelection();
        table()->First();
        Application->ProcessMessages();
    }
    // End typed with the modifiers held, and the screen painted after it.
    static void TypeEnd(std::initializer_list<WORD> Modifiers) {
        for (WORD key : Modifiers) InjectKey(key, true);
        InjectKeyStroke(VK_END);
        for (WORD key : Modifiers) InjectKey(key, false);
        Application->ProcessMessages();
    }

private:
    TGridBenchSetupEh setup_;
};

KeyWalkBenchGrid& KeyGridOf(Integer Records) {
    static std::unique_ptr<KeyWalkBenchGrid> grid;
    static Integer made = -1;
    if (made != Records) {
        grid.reset();
        grid = std::make_unique<KeyWalkBenchGrid>(Records);
        made = Records;
    }
    return *grid;
}

void BM_CtrlEnd(benchmark::State& state) {
    KeyWalkBenchGrid& bench = KeyGridOf(static_cast<Integer>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        bench.Restart();
        state.ResumeTiming();
        KeyWalkBenchGrid::TypeEnd({VK_CONTROL});
    }
    if (!bench.table()->Eof()) state.SkipWithError("Ctrl+End did not reach the last record");
}

void BM_CtrlShiftEnd(benchmark::State& state) {
    KeyWalkBenchGrid& bench = KeyGridOf(static_cast<Integer>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        bench.Restart();
        state.ResumeTiming();
        KeyWalkBenchGrid::TypeEnd({VK_CONTROL, VK_SHIFT});
    }
    state.counters["selected"] = bench.grid()->SelectedRows()->Count();
    if (bench.grid()->SelectedRows()->Count() != bench.table()->RecordCount())
        state.SkipWithError("Ctrl+Shift+End did not select every record");
}

// The selection's own cost: every record's bookmark added, one by one, to the selected
// records of a second grid on the same table that has no window, walking the table with
// its controls disabled: the dataset's steps and the sorted list, no painting.
void BM_SelectEveryRecordUnshown(benchmark::State& state) {
    KeyWalkBenchGrid& bench = KeyGridOf(static_cast<Integer>(state.range(0)));
    TVirtualTable* table = bench.table();
    auto unshown = std::make_unique<TDBGridEh>(nullptr);
    unshown->SetOptions(unshown->Options() + TDBGridOptions{dgMultiSelect});
    unshown->SetAllowedSelections({gstRecordBookmarks, gstAll});
    unshown->SetDataSource(bench.grid()->DataSource());
    TBookmarkListEh* rows = unshown->SelectedRows();
    for (auto _ : state) {
        state.PauseTiming();
        unshown->ClearGridSelection();
        bench.Restart();
        state.ResumeTiming();
        table->DisableControls();
        for (; !table->Eof(); table->Next()) rows->SetCurrentRowSelected(true);
        table->EnableControls();
    }
    state.counters["selected"] = rows->Count();
}

BENCHMARK(BM_CtrlEnd)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CtrlShiftEnd)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectEveryRecordUnshown)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_CellsOfSelectedRecords)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CellsOfARectangle)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectAllAndClear)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
