// Exporting 100,000 rows of a result table (tax number, name, province, amount, date) to a
// file in each format (the worksheet the 65,534 records that fit beside its title and footer).
// The text and CSV exports are set side by side with two writers of the same rows as CSV
// that are not ours: the sqlite3 command-line tool (".mode csv" from a database file) and
// Python's csv module. Their times are the writing alone (the tool's start and the database's
// opening, and Python's building of the rows, are left out), and the counters "vs_sqlite3" and
// "vs_python_csv" are their time over ours: 1 or more means the export is no slower. The
// counter "vs_raw" is the export's share of a raw write of the same bytes.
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
#include <cstdlib>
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

// Seconds a shell command runs, the fastest of three; a negative value when it fails.
double CommandSeconds(const std::string& Command) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(Command.c_str()) != 0) return -1;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

std::string ReferenceFile(const char* Suffix) { return BenchFile() + Suffix; }

// The sqlite3 tool writing the rows as CSV: a database of the same rows is made once, and
// the time of a query of one row (the tool's start and the opening) is taken off.
double SqliteCsvSeconds() {
    static const double seconds = [] {
        const std::string db = ReferenceFile(".db");
        std::remove(db.c_str());
        const std::string make =
            "sqlite3 '" + db +
            "' \"CREATE TABLE t(nif TEXT, name TEXT, province INTEGER, amount REAL, day TEXT); "
            "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < " +
            std::to_string(kRows - 1) +
            ") INSERT INTO t SELECT 'B' || (10000000 + i), 'Proveedor N\u00famero ' || i, i % 52 + 1, "
            "(i % 1000) * 12.5 + 0.25, printf('%02d/%02d/2026', 1 + i % 28, 1 + i % 12) FROM c;\" >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return -1.0;
        auto query = [&](const std::string& Sql) {
            return "sqlite3 -header -csv '" + db + "' '" + Sql + "' > '" + ReferenceFile(".sqlite.csv") + "'";
        };
        const double all = CommandSeconds(query("SELECT * FROM t;"));
        const double start = CommandSeconds(query("SELECT * FROM t LIMIT 1;"));
        std::remove(db.c_str());
        std::remove(ReferenceFile(".sqlite.csv").c_str());
        return all < 0 || start < 0 ? -1.0 : std::max(all - start, 1e-6);
    }();
    return seconds;
}

// Python's csv module writing the same rows, every cell quoted and ";" between them as our
// CSV writes them, in the ANSI code page; the script times the writing alone.
double PythonCsvSeconds() {
    static const double seconds = [] {
        const std::string script =
            "import csv, sys, time\n"
            "rows = [['B%d' % (10000000 + i), 'Proveedor N\\u00famero %d' % i, i % 52 + 1, (i % 1000) * 12.5 + 0.25,\n"
            "         '%02d/%02d/2026' % (1 + i % 28, 1 + i % 12)] for i in range(" + std::to_string(kRows) + ")]\n"
            "best = 1e9\n"
            "for _ in range(3):\n"
            "    start = time.perf_counter()\n"
            "    with open(sys.argv[1], 'w', encoding='cp1252', newline='') as f:\n"
            "        w = csv.writer(f, delimiter=';', quoting=csv.QUOTE_ALL)\n"
            "        w.writerow(['NIF', 'NAME', 'PROVINCE', 'AMOUNT', 'DAY'])\n"
            "        w.writerows(rows)\n"
            "    best = min(best, time.perf_counter() - start)\n"
            "print(best)\n";
        const std::string scriptFile = ReferenceFile(".py");
        {
            std::ofstream out(scriptFile);
            out << script;
        }
        const std::string command = "python3 '" + scriptFile + "' '" + ReferenceFile(".python.csv") + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        double best = -1;
        if (pipe) {
            char line[128] = {};
            if (std::fgets(line, sizeof line, pipe)) best = std::atof(line);
            if (::pclose(pipe) != 0) best = -1;
        }
        std::remove(scriptFile.c_str());
        std::remove(ReferenceFile(".python.csv").c_str());
        return best;
    }();
    return seconds;
}

void BM_ReferenceCsv(benchmark::State& state, double (*Seconds)()) {
    const double seconds = Seconds();
    if (seconds < 0) {
        state.SkipWithError("the reference writer is not installed (sqlite3, python3)");
        return;
    }
    for (auto _ : state) state.SetIterationTime(seconds);
}

BENCHMARK_CAPTURE(BM_ReferenceCsv, Sqlite3Tool, SqliteCsvSeconds)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReferenceCsv, PythonCsvModule, PythonCsvSeconds)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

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
    if (Writer == TDBGridEhExportAsText::StaticClass() || Writer == TDBGridEhExportAsCSV::StaticClass()) {
        if (SqliteCsvSeconds() > 0) state.counters["vs_sqlite3"] = SqliteCsvSeconds() / fastest;
        if (PythonCsvSeconds() > 0) state.counters["vs_python_csv"] = PythonCsvSeconds() / fastest;
    }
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
