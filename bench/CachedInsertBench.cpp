// Applying 10,000 cached inserts through the dataset's updater, one statement at a time and in
// batches of 100, against a prepared INSERT stepped 10,000 times in SQLite alone; the report
// carries the ratio.
#include "tests/support/SQLiteDriver.h"
#include "tests/support/TestDAComponents.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>

namespace {

constexpr int RowCount = 10000;

struct TInsertFixture {
    std::filesystem::path File = std::filesystem::temp_directory_path() / "qv-cached-insert-bench.db";
    String Path;

    TInsertFixture() {
        // A file left by a run that ended early would still hold table I, and the CREATE TABLE
        // below would fail on it.
        std::filesystem::remove(File);
        Path = Utf8ToString(File.string());
        // The unique index makes a repeated ID an error, which is why a round cannot start on the
        // previous round's rows.
        Exec("CREATE TABLE I (ID INTEGER, NAME VARCHAR(20), QTY INTEGER); CREATE UNIQUE INDEX I_ID ON I (ID);");
    }
    ~TInsertFixture() {
        std::error_code ignored;
        // The overload taking an error code does not throw on a file system error, which in a
        // destructor would end the process.
        std::filesystem::remove(File, ignored);
    }
    // Opens and closes its own connection, so no lock of it outlives the call to block the
    // connection being timed.
    void Exec(const char* SQL) const {
        sqlite3* db = nullptr;
        sqlite3_open(File.string().c_str(), &db);
        sqlite3_exec(db, SQL, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

TInsertFixture& Fixture() {
    static TInsertFixture fixture;
    return fixture;
}

// The same rows through one prepared INSERT inside one transaction.
double PreparedInsertLoopNs(const TInsertFixture& f) {
    constexpr int rounds = 3;
    double total = 0;
    for (int round = 0; round < rounds; ++round) {
        f.Exec("DELETE FROM I");
        sqlite3* db = nullptr;
        sqlite3_open(f.File.string().c_str(), &db);
        // The clock starts after the file is opened, so a round covers preparing, stepping and
        // committing.
        const auto start = std::chrono::steady_clock::now();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO I (ID, NAME, QTY) VALUES (:ID, :NAME, :QTY)", -1, &stmt, nullptr);
        for (int i = 1; i <= RowCount; ++i) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            sqlite3_reset(stmt);
            sqlite3_bind_int64(stmt, 1, i);
            const std::string name = "name " + std::to_string(i);
            sqlite3_bind_text(stmt, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(stmt, 3, i % 7);
            sqlite3_step(stmt);
        }
        // An unfinalized statement would keep sqlite3_close from closing the connection.
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        sqlite3_close(db);
    }
    return total / rounds;
}

void BM_CachedInsertsApplied(benchmark::State& state) {
    TInsertFixture& f = Fixture();
    TComponent owner(nullptr);
    auto* connection = new TTestDAConnection(&owner);
    connection->SetLoginPrompt(false);
    connection->SetServer(f.Path);
    auto* dataSet = new TTestDADataSet(&owner);
    dataSet->SetConnection(connection);
    dataSet->SQL()->SetText(u"SELECT ID, NAME, QTY FROM I");
    dataSet->SetCachedUpdates(true);
    dataSet->Options()->SetUpdateBatchSize(static_cast<Integer>(state.range(0)));
    connection->Connect();
    double appliedNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Runs before Open, so the dataset starts from an empty table.
        f.Exec("DELETE FROM I");
        dataSet->Open();
        for (int i = 1; i <= RowCount; ++i) {
            dataSet->Append();
            dataSet->Fields()->Fields(0)->SetAsInteger(i);
            dataSet->Fields()->Fields(1)->SetAsString(u"name " + IntToStr(i));
            dataSet->Fields()->Fields(2)->SetAsInteger(i % 7);
            dataSet->Post();
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        connection->StartTransaction();
        dataSet->ApplyUpdates();
        connection->Commit();
        appliedNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        dataSet->CommitUpdates();
        dataSet->Close();
        // The timer must be running again here, because the next pass begins by pausing it.
        state.ResumeTiming();
    }
    // Mean time per iteration over the mean plain round: 90 ms over 3 iterations is 30 ms, and
    // against 20 ms that reports 1.5.
    state.counters["ratio_to_prepared_insert"] =
        appliedNs / static_cast<double>(state.iterations()) / PreparedInsertLoopNs(f);
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(BM_CachedInsertsApplied)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
