// Opening a query of 100,000 rows of five columns and fetching every row through the dataset
// component, against stepping the same query with SQLite alone; the report carries the ratio.
#include "tests/support/SQLiteDriver.h"
#include "tests/support/TestDAComponents.h"

#include "platform/rtl/CodePage.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>

namespace {

// Times opening a dataset, running to its last row and closing it, then divides the mean by the
// time of one bare prepare, step and finalize pass over the same query. Both sides read one
// database file, built by a function-local static on first use and deleted when the process exits.
// The bare pass runs after the benchmark loop, so it adds nothing to the reported time and shows
// up only as a counter.
constexpr int RowCount = 100000;
const Char* const Query = u"SELECT ID, AMOUNT, NAME, CITY, QTY FROM R";

struct TDataSetFixture {
    std::filesystem::path File = std::filesystem::temp_directory_path() / "qv-dataset-bench.db";
    String Path;

    TDataSetFixture() {
        // A file left by an interrupted run would make CREATE TABLE fail, and sqlite3_exec stops
        // at the first error, so the old file goes first.
        std::filesystem::remove(File);
        Path = Utf8ToString(File.string());
        sqlite3* db = nullptr;
        sqlite3_open(File.string().c_str(), &db);
        // The limit of 100000 is written out in the SQL and has to agree with RowCount, which
        // feeds the items count. Row 100, for example, gets AMOUNT 125.0, 'name 100', 'city 0' and
        // QTY 2.
        sqlite3_exec(db,
                     "CREATE TABLE R (ID INTEGER PRIMARY KEY, AMOUNT REAL, NAME VARCHAR(20), CITY VARCHAR(20), "
                     "QTY INTEGER);"
                     "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 100000) "
                     "INSERT INTO R SELECT I, I * 1.25, 'name ' || I, 'city ' || (I % 50), I % 7 FROM N;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ~TDataSetFixture() {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove(File, ignored);
    }
};

TDataSetFixture& Fixture() {
    static TDataSetFixture fixture;
    return fixture;
}

// The statement alone: prepare, step every row reading each column, finalize.
double StepAloneNs(const String& Path) {
    sqlite3* db = nullptr;
    sqlite3_open(StringToUtf8(Path).c_str(), &db);
    const UTF8String sql = StringToUtf8(Query);
    constexpr int rounds = 5;
    const auto start = std::chrono::steady_clock::now();
    // Preparing and finalizing belong to each timed round, as Open and Close do in the dataset
    // loop; connecting is left out on both sides.
    for (int round = 0; round < rounds; ++round) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        Int64 sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_int64(stmt, 0);
            benchmark::DoNotOptimize(sqlite3_column_double(stmt, 1));
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 2));
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 3));
            sum += sqlite3_column_int64(stmt, 4);
        }
        benchmark::DoNotOptimize(sum);
        sqlite3_finalize(stmt);
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    sqlite3_close(db);
    return ns / rounds;
}

void BM_DataSetOpenAndFetchAll(benchmark::State& state) {
    TDataSetFixture& f = Fixture();
    TComponent owner(nullptr);
    auto* connection = new TTestDAConnection(&owner);
    connection->SetLoginPrompt(false);
    connection->SetServer(f.Path);
    auto* dataSet = new TTestDADataSet(&owner);
    dataSet->SetConnection(connection);
    dataSet->SQL()->SetText(Query);
    // Rows per fetch: at 25 the 100,000 rows take 4,000 batches, at 1000 they take 100.
    dataSet->SetFetchRows(static_cast<Integer>(state.range(0)));
    connection->Connect();
    const auto loopStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        dataSet->Open();
        dataSet->Last();
        benchmark::DoNotOptimize(dataSet->RecordCount());
        dataSet->Close();
    }
    const double datasetNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - loopStart).count() /
        static_cast<double>(state.iterations());
    state.counters["ratio_to_sqlite3_step"] = datasetNs / StepAloneNs(f.Path);
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(BM_DataSetOpenAndFetchAll)->Arg(25)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
