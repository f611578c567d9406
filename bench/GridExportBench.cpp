// Exporting 100,000 rows of a result table (tax number, name, province, amount, date) to a
// file in each format (the worksheet the 65,534 records that fit beside its title and footer), against a raw write of the same bytes to a file. The counters give
// the export's MB/s and its share of the raw write's speed ("vs_raw"); the aim is 0.5 or
// more: the writers should cost no more than the disk does.
#include "grid/DBGridEhImpExp.h"

#include "dataaccess/core/VirtualTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

constexpr Integer kRows = 100000;

class ExportBenchGrid {
public:
    ExportBenchGrid() : form_(std::make_unique<TForm>(nullptr)) {
        auto* table = new TVirtualTable(form_.get());
        table->AddField(u"NIF", ftString, 9);
        table->AddField(u"NAME", ftString, 40);
        table->AddField(u"PROVINCE", ftInteger);
        table->AddField(u"AMOUNT", ftFloat);
        table->AddField(u"DAY", ftDate);
        table->Open();
        for (Integer i = 0; i < kRows; ++i) {
            String nif = u"B";
            nif += IntToStr(10000000 + i);
            String name = u"Proveedor N\u00famero ";
            name += IntToStr(i);
            table->AppendRecord({nif, name, i % 52 + 1, (i % 1000) * 12.5 + 0.25,
                                 static_cast<double>(EncodeDate(2026, 1 + i % 12, 1 + i % 28))});
        }
        table->First();
        auto* source = new TDataSource(form_.get());
        source->SetDataSet(table);
        grid_ = new TDBGridEh(form_.get());
        grid_->SetParent(form_.get());
        grid_->SetOptions(grid_->Options() + TDBGridOptions{dgMultiSelect});
        grid_->SetDataSource(source);
        grid_->SetFooterRowCount(1);
        TColumnEh* amount = grid_->Columns()->Items(3);
        amount->Footer()->SetValueType(fvtSum);
        grid_->Columns()->Items(0)->Footer()->SetValueType(fvtCount);
    }
    TDBGridEh* grid() const { return grid_; }
    // A rectangle over every column of the first Rows records (a worksheet holds 65,536 rows).
    void SelectFirstRows(Integer Rows) {
        TDataSet* table = grid_->DataSource()->DataSet();
        table->First();
        const TBookmark top = table->Bookmark();
        table->MoveBy(Rows - 1);
        grid_->Selection()->Rect()->Select(0, top, false);
        grid_->Selection()->Rect()->Select(grid_->Columns()->Count() - 1, table->Bookmark(), true);
        table->First();
    }

private:
    std::unique_ptr<TForm> form_;
    TDBGridEh* grid_ = nullptr;
};

ExportBenchGrid& BenchGrid() {
    static ExportBenchGrid grid;
    return grid;
}

std::string BenchFile() { return "/tmp/qv-grid-export-bench-" + std::to_string(::getpid()); }

std::string ReadBack(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Seconds for the fastest of three plain writes of the bytes to a file.
double RawWriteSeconds(const std::string& Bytes) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        FILE* f = std::fopen(BenchFile().c_str(), "wb");
        std::fwrite(Bytes.data(), 1, Bytes.size(), f);
        std::fclose(f);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_ExportToFile(benchmark::State& state, TClass Writer) {
    TDBGridEh* grid = BenchGrid().grid();
    const bool sheet = Writer == TDBGridEhExportAsXLS::StaticClass();
    if (sheet) BenchGrid().SelectFirstRows(XlsMaxRowsEh - 2);
    const String path = Utf8ToString(BenchFile());
    std::size_t bytes = 0;
    double fastest = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ExportGridToFile(Writer, grid, path, !sheet);
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        bytes = ReadBack(BenchFile()).size();
        state.ResumeTiming();
    }
    const double raw = RawWriteSeconds(ReadBack(BenchFile()));
    DeleteFile(path);
    grid->Selection()->Clear();
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["raw_MB/s"] = static_cast<double>(bytes) / 1e6 / raw;
    state.counters["vs_raw"] = raw / fastest;
}

BENCHMARK_CAPTURE(BM_ExportToFile, Text, TDBGridEhExportAsText::StaticClass())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportToFile, UnicodeText, TDBGridEhExportAsUnicodeText::StaticClass())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportToFile, CSV, TDBGridEhExportAsCSV::StaticClass())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportToFile, HTML, TDBGridEhExportAsHTML::StaticClass())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportToFile, RTF, TDBGridEhExportAsRTF::StaticClass())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportToFile, XLS, TDBGridEhExportAsXLS::StaticClass())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportToFile, VCLDBIF, TDBGridEhExportAsVCLDBIF::StaticClass())
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
