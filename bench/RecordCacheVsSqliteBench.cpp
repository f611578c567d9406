// The record cache against SQLite in memory, doing the same work in the same run on 1,000,000
// records of an int, a double, a 20-character text and a date: append, walk, sort by the text
// then the int (byte order and the locale's collation), count the records a numeric filter
// keeps, and the memory each holds per record. Each benchmark times both sides itself and
// reports their times and the ratio cache / SQLite; the benchmark's own time is the cache's.
// Run with --benchmark_repetitions to read medians: the machine is shared, so single figures
// are noisy while the ratios of one run hold better.
//
// SQLite's locale collation opens its collator once and compares with it directly, as SQLite's
// own ICU extension does; the record cache uses the process collation (es-ES here).
#include "dataaccess/core/MemData.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Collation.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unicode/ucol.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr Integer Records = 1000000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Bytes the heap has handed out and not taken back (both stores allocate from it), so the
// figure does not depend on whether freed memory of an earlier round is reused.
double HeapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

struct TRow {
    Integer I;
    Double D;
    std::string S;  // 20 characters, with Spanish letters in the 8-bit code page
    Integer Day;    // day number
};

// The same rows for both stores, scrambled so no sort starts from sorted input.
const std::vector<TRow>& Rows() {
    static const std::vector<TRow> rows = [] {
        std::vector<TRow> out(Records);
        std::mt19937 rng(42);
        const std::string letters = StringToAnsi(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZáéíóúñÑü ");
        for (Integer n = 0; n < Records; ++n) {
            TRow& r = out[static_cast<std::size_t>(n)];
            r.I = n;  // the load order, so the cache can go back to it as SQLite's table keeps it
            r.D = static_cast<Double>(rng() % 1000000) / 1000.0;
            r.S.resize(20);
            // Few distinct leading letters, so the int key decides among equal texts now and then.
            for (std::size_t c = 0; c < 20; ++c) r.S[c] = letters[rng() % (c < 2 ? 3 : letters.size())];
            r.Day = 735000 + static_cast<Integer>(rng() % 3650);
        }
        return out;
    }();
    return rows;
}

// --- Record cache ---------------------------------------------------------------------------------

std::unique_ptr<TMemData> MakeCache() {
    auto data = std::make_unique<TMemData>();
    data->SetAutoInitFields(false);
    const struct {
        const char16_t* Name;
        Word Type;
        Cardinal Size;
        Word Length;
    } shapes[] = {{u"I", dcInt32, 4, 0}, {u"D", dcFloat, 8, 0}, {u"S", dcAnsiString, 21, 20}, {u"DT", dcDate, 8, 0}};
    for (const auto& s : shapes) {
        auto* field = new TFieldDesc;
        field->SetName(s.Name);
        field->SetDataType(s.Type);
        field->SetSize(s.Size);
        field->SetLength(s.Length);
        field->SetFieldNo(static_cast<Word>(data->Fields().Count() + 1));
        data->Fields().Add(field);
    }
    data->InitFields();
    data->Open();
    return data;
}

void FillCache(TMemData& data) {
    std::vector<Byte> rec(static_cast<std::size_t>(data.RecordSize()));
    for (const TRow& r : Rows()) {
        data.InitRecord(rec.data());
        data.PutField(1, rec.data(), &r.I);
        data.PutField(2, rec.data(), &r.D);
        data.PutField(3, rec.data(), r.S.c_str());
        data.PutField(4, rec.data(), &r.Day);
        data.AppendRecord(rec.data());
    }
}

Integer WalkCache(TMemData& data) {
    std::vector<Byte> rec(static_cast<std::size_t>(data.RecordSize()));
    Integer n = 0;
    data.SetToBegin();
    for (data.GetNextRecord(rec.data()); !data.Eof(); data.GetNextRecord(rec.data())) ++n;
    return n;
}

// --- SQLite -----------------------------------------------------------------------------------------

struct TSqlite {
    sqlite3* Db = nullptr;
    UCollator* Collator = nullptr;
    TSqlite() {
        if (sqlite3_open(":memory:", &Db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
        Exec("CREATE TABLE t(i INTEGER, d REAL, s TEXT, dt REAL)");
        UErrorCode status = U_ZERO_ERROR;
        Collator = ucol_open("es_ES", &status);
        ucol_setStrength(Collator, UCOL_TERTIARY);
        status = U_ZERO_ERROR;
        ucol_setAttribute(Collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        sqlite3_create_collation_v2(Db, "LOCALE", SQLITE_UTF16, Collator, &Collate, nullptr);
    }
    ~TSqlite() {
        sqlite3_close(Db);
        ucol_close(Collator);
    }
    static int Collate(void* collator, int length1, const void* text1, int length2, const void* text2) {
        return ucol_strcoll(static_cast<UCollator*>(collator), static_cast<const UChar*>(text1), length1 / 2,
                            static_cast<const UChar*>(text2), length2 / 2);
    }
    void Exec(const char* sql) const {
        char* error = nullptr;
        if (sqlite3_exec(Db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "sqlite3_exec";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }
    sqlite3_stmt* Prepare(const char* sql) const {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(Db, sql, -1, &stmt, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(Db));
        return stmt;
    }
    void Fill() const {
        Exec("BEGIN");
        sqlite3_stmt* insert = Prepare("INSERT INTO t VALUES (?, ?, ?, ?)");
        for (const TRow& r : Rows()) {
            // Texts go in as UTF-8, as SQLite keeps them.
            const std::string text = StringToUtf8(AnsiToString(r.S));
            sqlite3_bind_int(insert, 1, r.I);
            sqlite3_bind_double(insert, 2, r.D);
            sqlite3_bind_text(insert, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 4, r.Day);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec("COMMIT");
    }
    // Steps through every row of a query, reading the given number of columns.
    Int64 StepAll(const char* sql, int columns) const {
        sqlite3_stmt* stmt = Prepare(sql);
        Int64 n = 0, sink = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++n;
            for (int c = 0; c < columns; ++c) sink += sqlite3_column_bytes(stmt, c);
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sink);
        return n;
    }
    Int64 Scalar(const char* sql) const {
        sqlite3_stmt* stmt = Prepare(sql);
        Int64 value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return value;
    }
};

// Both stores filled once for the benchmarks that only read them.
struct TStores {
    std::unique_ptr<TMemData> Cache;
    std::unique_ptr<TSqlite> Sqlite;
};

TStores& Stores() {
    static TStores stores = [] {
        SetCollationLocale(u"es-ES");
        TStores s;
        s.Cache = MakeCache();
        FillCache(*s.Cache);
        s.Sqlite = std::make_unique<TSqlite>();
        s.Sqlite->Fill();
        return s;
    }();
    return stores;
}

void Report(benchmark::State& state, double cache, double sqlite) {
    const double n = static_cast<double>(state.iterations());
    state.counters["cache_ms"] = cache * 1000 / n;
    state.counters["sqlite_ms"] = sqlite * 1000 / n;
    state.counters["ratio"] = cache / sqlite;
}

void BM_Append(benchmark::State& state) {
    Rows();
    double cache = 0, sqlite = 0, cacheBytes = 0, sqliteBytes = 0;
    for (auto _ : state) {
        double before = HeapBytesInUse();
        auto start = Clock::now();
        auto data = MakeCache();
        FillCache(*data);
        const double cacheTime = Seconds(start);
        cacheBytes += HeapBytesInUse() - before;
        before = HeapBytesInUse();
        start = Clock::now();
        TSqlite db;
        db.Fill();
        const double sqliteTime = Seconds(start);
        sqliteBytes += HeapBytesInUse() - before;
        cache += cacheTime;
        sqlite += sqliteTime;
        state.SetIterationTime(cacheTime);
    }
    Report(state, cache, sqlite);
    const double n = static_cast<double>(state.iterations()) * Records;
    state.counters["cache_bytes_per_record"] = cacheBytes / n;
    state.counters["sqlite_bytes_per_record"] = sqliteBytes / n;
    state.counters["memory_ratio"] = cacheBytes / sqliteBytes;
}
BENCHMARK(BM_Append)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Walk(benchmark::State& state) {
    TStores& s = Stores();
    double cache = 0, sqlite = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const Integer walked = WalkCache(*s.Cache);
        const double cacheTime = Seconds(start);
        start = Clock::now();
        const Int64 stepped = s.Sqlite->StepAll("SELECT i, d, s, dt FROM t", 4);
        sqlite += Seconds(start);
        cache += cacheTime;
        if (walked != Records || stepped != Records) state.SkipWithError("wrong record count");
        state.SetIterationTime(cacheTime);
    }
    Report(state, cache, sqlite);
}
BENCHMARK(BM_Walk)->UseManualTime()->Unit(benchmark::kMillisecond);

// Runs before the sorts: they relink the list, and a walk in sorted order is a walk across
// memory in no order at all.
void BM_FilterAndCount(benchmark::State& state) {
    TStores& s = Stores();
    const Int64 expected = s.Sqlite->Scalar("SELECT count(*) FROM t WHERE d > 500.5");
    double cache = 0, sqlite = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        s.Cache->SetFilterText(u"D > 500.5");
        s.Cache->FilterUpdated();
        const Integer kept = s.Cache->RecordCount();
        const double cacheTime = Seconds(start);
        start = Clock::now();
        const Int64 counted = s.Sqlite->Scalar("SELECT count(*) FROM t WHERE d > 500.5");
        sqlite += Seconds(start);
        cache += cacheTime;
        if (kept != expected || counted != expected) state.SkipWithError("filters disagree");
        s.Cache->SetFilterText(u"");
        s.Cache->FilterUpdated();
        state.SetIterationTime(cacheTime);
    }
    Report(state, cache, sqlite);
}
BENCHMARK(BM_FilterAndCount)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arg 0: each round starts the cache from the load order (sorted by I), the order SQLite's
// table keeps. Arg 1: from the order of D, a scramble of the load order, so every record is
// read and relinked across memory in no order at all (SQLite still sorts from its table).
void SortBy(benchmark::State& state, const char16_t* index, const char* query) {
    TStores& s = Stores();
    const char16_t* start = state.range(0) ? u"D" : u"I";
    double cache = 0, sqlite = 0;
    for (auto _ : state) {
        s.Cache->SetIndexFieldNames(start);
        auto begin = Clock::now();
        s.Cache->SetIndexFieldNames(index);
        const double cacheTime = Seconds(begin);
        begin = Clock::now();
        const Int64 stepped = s.Sqlite->StepAll(query, 1);
        sqlite += Seconds(begin);
        cache += cacheTime;
        if (stepped != Records) state.SkipWithError("wrong record count");
        state.SetIterationTime(cacheTime);
    }
    s.Cache->SetIndexFieldNames(u"I");
    s.Cache->SetIndexFieldNames(u"");
    Report(state, cache, sqlite);
}

void BM_SortByteOrder(benchmark::State& state) { SortBy(state, u"S BIN; I", "SELECT i FROM t ORDER BY s, i"); }
BENCHMARK(BM_SortByteOrder)->ArgName("scrambled")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SortLocale(benchmark::State& state) {
    SortBy(state, u"S; I", "SELECT i FROM t ORDER BY s COLLATE LOCALE, i");
}
BENCHMARK(BM_SortLocale)->ArgName("scrambled")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);


}  // namespace
