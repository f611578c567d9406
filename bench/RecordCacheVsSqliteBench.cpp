// The record cache against SQLite in memory, doing the same work in the same run on records of
// an int, a double, a 20-character text and a date, appended in a random order of the text
// (each text repeats about eight times): append, walk, sort by the text then the int (byte
// order and the locale's collation) followed by a walk of the ids in sorted order against
// SELECT id FROM t ORDER BY name, id stepped to the end, a sort by the double from the text's
// order (against ORDER BY price, id), a numeric filter (on the load order and on the text's
// sorted order), the memory each holds per record after each step a user takes (resident
// bytes, each side in a process of its own) and freeing everything against sqlite3_close. Each
// benchmark times both sides itself and reports their times and the ratio cache / SQLite; the
// benchmark's own time is the cache's.
// A sort is timed twice: as a set's first sort, on a set just filled (the cache's working
// arrays all fresh, as SQLite's sorter is for every query), and as a re-sort of a set sorted
// before by another column.
// Sizes: 10k, 100k, 1M and 3M records; texts random, or sharing a 14-character prefix ("prefix").
// The memory rows also take texts of plain ASCII letters ("ascii"): the Spanish letters of the
// others take two bytes each in SQLite's UTF-8 and one in the cache's code page.
// Times are the thread's CPU time. Run with --benchmark_repetitions to read medians: the
// machine is shared, so single figures are noisy while the ratios of one run hold better.
//
// SQLite's locale collation opens its collator once and compares with it directly, as SQLite's
// own ICU extension does; the record cache uses the process collation (es-ES here).
#include "dataaccess/core/MemData.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Collation.h"

#include "bench/SqliteTable.h"
#include "bench/ThreadCpuTime.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unicode/ucol.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Thread CPU time: both sides run on this thread, and on a shared machine the time spent
// waiting for a core would otherwise show up in whichever side it fell on.
struct Clock {
    using time_point = double;
    static double now() { return ThreadCpuSeconds(); }
};

double Seconds(Clock::time_point from) { return Clock::now() - from; }

// Resident bytes of this process.
double ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

struct TRow {
    Integer Id;
    Double Price;
    std::string Name;  // 20 characters, with Spanish letters in the 8-bit code page
    Integer Day;       // day number
};

// Rows in a random order of their text: about one distinct text for every eight rows, each
// drawn at random, or sharing a 14-character prefix with only the last six drawn. Ids are the
// load order, as SQLite's table keeps it.
const std::vector<TRow>& Rows(Integer count, bool prefix, bool ascii = false) {
    static std::map<std::tuple<Integer, bool, bool>, std::vector<TRow>> made;
    auto found = made.find({count, prefix, ascii});
    if (found != made.end()) return found->second;
    made.clear();  // one size at a time: the largest take hundreds of megabytes
    std::mt19937 rng(42);
    const std::string letters = StringToAnsi(ascii ? u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh "
                                                   : u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZáéíóúñÑü ");
    const std::string common = StringToAnsi(u"Proveedor Núm 0");
    std::vector<std::string> texts(static_cast<std::size_t>(std::max(1, count / 8)));
    for (std::string& t : texts) {
        t.resize(20);
        for (std::size_t c = 0; c < 20; ++c) t[c] = prefix && c < 14 ? common[c] : letters[rng() % letters.size()];
    }
    std::vector<TRow> out(static_cast<std::size_t>(count));
    for (Integer n = 0; n < count; ++n) {
        TRow& r = out[static_cast<std::size_t>(n)];
        r.Id = n;
        r.Price = static_cast<Double>(rng() % 1000000) / 1000.0;
        r.Name = texts[rng() % texts.size()];
        r.Day = 735000 + static_cast<Integer>(rng() % 3650);
    }
    return made.emplace(std::make_tuple(count, prefix, ascii), std::move(out)).first->second;
}

Integer Count(const benchmark::State& state) { return static_cast<Integer>(state.range(0)); }
bool Prefixed(const benchmark::State& state) { return state.range(1) != 0; }

// --- Record cache ---------------------------------------------------------------------------------

std::unique_ptr<TMemData> MakeCache() {
    auto data = std::make_unique<TMemData>();
    data->SetAutoInitFields(false);
    const struct {
        const char16_t* Name;
        Word Type;
        Cardinal Size;
        Word Length;
    } shapes[] = {{u"ID", dcInt32, 4, 0}, {u"PRICE", dcFloat, 8, 0}, {u"NAME", dcAnsiString, 21, 20}, {u"DAY", dcDate, 8, 0}};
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

void FillCache(TMemData& data, const std::vector<TRow>& rows) {
    std::vector<Byte> rec(static_cast<std::size_t>(data.RecordSize()));
    for (const TRow& r : rows) {
        data.InitRecord(rec.data());
        data.PutField(1, rec.data(), &r.Id);
        data.PutField(2, rec.data(), &r.Price);
        data.PutField(3, rec.data(), r.Name.c_str());
        data.PutField(4, rec.data(), &r.Day);
        data.AppendRecord(rec.data());
    }
}

// A digest of ids that depends on their order.

// Walks the records in their order (or from the last back to the first), reading each id;
// answers how many were walked.
Integer WalkIds(TMemData& data, UInt64& sum, bool back = false) {
    std::vector<Byte> rec(static_cast<std::size_t>(data.RecordSize()));
    auto step = [&] { back ? data.GetPriorRecord(rec.data()) : data.GetNextRecord(rec.data()); };
    auto ended = [&] { return back ? data.Bof() : data.Eof(); };
    Integer n = 0;
    back ? data.SetToEnd() : data.SetToBegin();
    for (step(); !ended(); step()) {
        Integer id = 0;
        bool blank = false;
        data.GetField(1, rec.data(), &id, blank);
        Digest(sum, id);
        ++n;
    }
    return n;
}

// --- SQLite -----------------------------------------------------------------------------------------

struct TSqlite : TSqliteTable {
    UCollator* Collator = nullptr;
    // The memory rows register the collation only where they first sort by it, as the cache
    // loads its collator only where it first collates: each side pays the locale's tables at
    // the same step.
    explicit TSqlite(bool withCollation = true) {
        if (withCollation) CreateCollation();
    }
    void CreateCollation() {
        UErrorCode status = U_ZERO_ERROR;
        Collator = ucol_open("es_ES", &status);
        ucol_setStrength(Collator, UCOL_TERTIARY);
        status = U_ZERO_ERROR;
        ucol_setAttribute(Collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        sqlite3_create_collation_v2(Db, "LOCALE", SQLITE_UTF16, Collator, &Collate, nullptr);
    }
    ~TSqlite() { Close(); }
    void Close() {
        if (Db) sqlite3_close(Db);
        if (Collator) ucol_close(Collator);
        Db = nullptr;
        Collator = nullptr;
    }
    static int Collate(void* collator, int length1, const void* text1, int length2, const void* text2) {
        return ucol_strcoll(static_cast<UCollator*>(collator), static_cast<const UChar*>(text1), length1 / 2,
                            static_cast<const UChar*>(text2), length2 / 2);
    }
    // The 8-bit texts converted as the rows go in.
    void Fill(const std::vector<TRow>& rows) const {
        TSqliteTable::Fill(rows, [](const TRow& r) { return StringToUtf8(AnsiToString(r.Name)); });
    }
    // Steps through every row of a query, reading the first column as an id.
    Int64 StepIds(const char* sql, UInt64& sum) const {
        sqlite3_stmt* stmt = Prepare(sql);
        Int64 n = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++n;
            Digest(sum, sqlite3_column_int(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return n;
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

// Both stores filled once for the benchmarks that only read them; one size at a time.
struct TStores {
    Integer Count = 0;
    bool Prefix = false;
    std::unique_ptr<TMemData> Cache;
    std::unique_ptr<TSqlite> Sqlite;
};

TStores& Stores(const benchmark::State& state) {
    static TStores stores;
    if (stores.Cache && stores.Count == Count(state) && stores.Prefix == Prefixed(state)) return stores;
    SetCollationLocale(u"es-ES");
    stores = TStores{};
    const std::vector<TRow>& rows = Rows(Count(state), Prefixed(state));
    stores.Count = Count(state);
    stores.Prefix = Prefixed(state);
    stores.Cache = MakeCache();
    FillCache(*stores.Cache, rows);
    stores.Sqlite = std::make_unique<TSqlite>();
    stores.Sqlite->Fill(rows);
    return stores;
}

void Report(benchmark::State& state, double cache, double sqlite) {
    const double n = static_cast<double>(state.iterations());
    state.counters["cache_ms"] = cache * 1000 / n;
    state.counters["sqlite_ms"] = sqlite * 1000 / n;
    state.counters["ratio"] = cache / sqlite;
}

// The cache unsorted and in its load order again, as the next benchmark expects it.
void BackToLoadOrder(TMemData& data) {
    data.SetIndexFieldNames(u"ID");
    data.SetIndexFieldNames(u"");
}

// The sizes every comparison runs at: records, and whether the texts share a long prefix.
void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"records", "prefix"});
    b->Args({10000, 0})->Args({10000, 1})->Args({100000, 0})->Args({100000, 1})->Args({1000000, 0})->Args({1000000, 1})->Args({3000000, 0})->Args({3000000, 1});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

void BM_Append(benchmark::State& state) {
    const std::vector<TRow>& rows = Rows(Count(state), Prefixed(state));
    double cache = 0, sqlite = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto data = MakeCache();
        FillCache(*data, rows);
        const double cacheTime = Seconds(start);
        data.reset();
        start = Clock::now();
        TSqlite db;
        db.Fill(rows);
        const double sqliteTime = Seconds(start);
        cache += cacheTime;
        sqlite += sqliteTime;
        state.SetIterationTime(cacheTime);
    }
    Report(state, cache, sqlite);
}
BENCHMARK(BM_Append)->Apply(Sizes)->Iterations(1);

// Resident bytes per record after each step, in a child process of its own for each side so
// neither sees memory the other (or an earlier round) left behind. The cache: filled, sorted
// by the text in byte order, by the text in the locale's order, by the price, and unsorted
// again. SQLite: filled, then ORDER BY name, id, ORDER BY name COLLATE LOCALE, id and ORDER BY
// price, id stepped to the end.
enum TMemoryStep { msLoad, msByteSort, msLocaleSort, msSecondSort, msCleared, msStepCount };

std::vector<double> ResidentPerRecordSteps(const std::vector<TRow>& rows, bool cacheSide) {
    std::vector<double> perRecord(msStepCount, -1);
    int fds[2];
    if (pipe(fds) != 0) return perRecord;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        malloc_trim(0);  // what earlier rounds freed goes back, so it is not reused unseen
        const double before = ResidentBytes();
        auto take = [&](TMemoryStep step) {
            perRecord[step] = (ResidentBytes() - before) / static_cast<double>(rows.size());
        };
        UInt64 sum = 0;
        if (cacheSide) {
            SetCollationLocale(u"es-ES");
            auto data = MakeCache();
            FillCache(*data, rows);
            take(msLoad);
            data->SetIndexFieldNames(u"NAME BIN;ID");
            WalkIds(*data, sum);
            take(msByteSort);
            data->SetIndexFieldNames(u"NAME;ID");
            WalkIds(*data, sum);
            take(msLocaleSort);
            data->SetIndexFieldNames(u"PRICE;ID");
            WalkIds(*data, sum);
            take(msSecondSort);
            data->SetIndexFieldNames(u"");
            take(msCleared);
        } else {
            TSqlite db(false);
            db.Fill(rows);
            take(msLoad);
            db.StepIds("SELECT id FROM t ORDER BY name, id", sum);
            take(msByteSort);
            db.CreateCollation();
            db.StepIds("SELECT id FROM t ORDER BY name COLLATE LOCALE, id", sum);
            take(msLocaleSort);
            db.StepIds("SELECT id FROM t ORDER BY price, id", sum);
            take(msSecondSort);
            // It keeps no order to clear: what it holds after the same steps, its collator included.
            take(msCleared);
        }
        benchmark::DoNotOptimize(sum);
        const auto bytes = static_cast<ssize_t>(perRecord.size() * sizeof(double));
        if (write(fds[1], perRecord.data(), static_cast<std::size_t>(bytes)) != bytes) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    const auto bytes = static_cast<ssize_t>(perRecord.size() * sizeof(double));
    if (child < 0 || read(fds[0], perRecord.data(), static_cast<std::size_t>(bytes)) != bytes)
        std::fill(perRecord.begin(), perRecord.end(), -1.0);
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return perRecord;
}

// Counters cache_<step> and sqlite_<step> in bytes per record, and their ratio.
void BM_MemoryPerRecord(benchmark::State& state) {
    const std::vector<TRow>& rows = Rows(Count(state), false, state.range(1) != 0);
    std::vector<double> cache, sqlite;
    for (auto _ : state) {
        cache = ResidentPerRecordSteps(rows, true);
        sqlite = ResidentPerRecordSteps(rows, false);
        state.SetIterationTime(1);
    }
    static const char* const names[msStepCount] = {"load", "byte_sort", "locale_sort", "second_sort", "cleared"};
    for (int step = 0; step < msStepCount; ++step) {
        if (cache[step] <= 0 || sqlite[step] <= 0) state.SkipWithError("no measure from the child process");
        state.counters[std::string("cache_") + names[step]] = cache[step];
        state.counters[std::string("sqlite_") + names[step]] = sqlite[step];
        state.counters[std::string("ratio_") + names[step]] = cache[step] / sqlite[step];
    }
}
BENCHMARK(BM_MemoryPerRecord)
    ->ArgNames({"records", "ascii"})
    ->ArgsProduct({{10000, 100000, 1000000, 3000000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Freeing every record (the record set's destruction) against closing the database.
void BM_Free(benchmark::State& state) {
    const std::vector<TRow>& rows = Rows(Count(state), Prefixed(state));
    double cache = 0, sqlite = 0;
    for (auto _ : state) {
        auto data = MakeCache();
        FillCache(*data, rows);
        auto start = Clock::now();
        data.reset();
        const double cacheTime = Seconds(start);
        TSqlite db;
        db.Fill(rows);
        start = Clock::now();
        db.Close();
        sqlite += Seconds(start);
        cache += cacheTime;
        state.SetIterationTime(cacheTime);
    }
    Report(state, cache, sqlite);
}
BENCHMARK(BM_Free)->Apply(Sizes)->Iterations(1);

void BM_Walk(benchmark::State& state) {
    TStores& s = Stores(state);
    double cache = 0, sqlite = 0;
    for (auto _ : state) {
        UInt64 cacheSum = 0, sqliteSum = 0;
        auto start = Clock::now();
        const Integer walked = WalkIds(*s.Cache, cacheSum);
        const double cacheTime = Seconds(start);
        start = Clock::now();
        const Int64 stepped = s.Sqlite->StepIds("SELECT id, price, name, day FROM t", sqliteSum);
        sqlite += Seconds(start);
        cache += cacheTime;
        if (walked != s.Count || stepped != s.Count || cacheSum != sqliteSum) state.SkipWithError("walks disagree");
        state.SetIterationTime(cacheTime);
    }
    Report(state, cache, sqlite);
}
BENCHMARK(BM_Walk)->Apply(Sizes);

// Both ways through the set sorted by the text, whose records lie all over memory: a grid
// scrolled down and back up. The project's own two walks are compared; SQLite has no walk
// back through an order without sorting again.
void BM_WalkSortedBothWays(benchmark::State& state) {
    TStores& s = Stores(state);
    s.Cache->SetIndexFieldNames(u"NAME BIN;ID");
    double forward = 0, backward = 0;
    for (auto _ : state) {
        UInt64 ahead = 0, back = 0;
        auto start = Clock::now();
        const Integer walked = WalkIds(*s.Cache, ahead);
        const double forwardTime = Seconds(start);
        start = Clock::now();
        const Integer walkedBack = WalkIds(*s.Cache, back, true);
        const double backwardTime = Seconds(start);
        if (walked != s.Count || walkedBack != s.Count) state.SkipWithError("walks disagree");
        forward += forwardTime;
        backward += backwardTime;
        state.SetIterationTime(backwardTime);
    }
    BackToLoadOrder(*s.Cache);
    const double n = static_cast<double>(state.iterations());
    state.counters["forward_ms"] = forward * 1000 / n;
    state.counters["backward_ms"] = backward * 1000 / n;
    state.counters["ratio"] = backward / forward;
}
BENCHMARK(BM_WalkSortedBothWays)->Apply(Sizes);

// With the cache sorted by the text, the filter judges the records in that order, all over
// memory.
void FilterAndCount(benchmark::State& state, const char16_t* index) {
    TStores& s = Stores(state);
    s.Cache->SetIndexFieldNames(index);
    const Int64 expected = s.Sqlite->Scalar("SELECT count(*) FROM t WHERE price > 500.5");
    double cache = 0, sqlite = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        s.Cache->SetFilterText(u"PRICE > 500.5");
        s.Cache->FilterUpdated();
        const Integer kept = s.Cache->RecordCount();
        const double cacheTime = Seconds(start);
        start = Clock::now();
        const Int64 counted = s.Sqlite->Scalar("SELECT count(*) FROM t WHERE price > 500.5");
        sqlite += Seconds(start);
        cache += cacheTime;
        if (kept != expected || counted != expected) state.SkipWithError("filters disagree");
        s.Cache->SetFilterText(u"");
        s.Cache->FilterUpdated();
        state.SetIterationTime(cacheTime);
    }
    BackToLoadOrder(*s.Cache);
    Report(state, cache, sqlite);
}

void BM_FilterAndCount(benchmark::State& state) { FilterAndCount(state, u""); }
BENCHMARK(BM_FilterAndCount)->Apply(Sizes);

void BM_FilterAndCountSorted(benchmark::State& state) { FilterAndCount(state, u"NAME BIN;ID"); }
BENCHMARK(BM_FilterAndCountSorted)->Apply(Sizes);

// Each round starts the cache from the load order (by ID, a random order of the text), the
// order SQLite's table keeps, or from another sort; then sorts and walks the ids in sorted
// order on both sides. The walks must read the same ids in the same order. Without from, the
// round sorts a set just filled: its first sort.
void SortBy(benchmark::State& state, const char16_t* index, const char* query, bool sameOrder,
            const char16_t* from = nullptr) {
    TStores& s = Stores(state);
    double cache = 0, sqlite = 0;
    for (auto _ : state) {
        if (from) {
            s.Cache->SetIndexFieldNames(from);
        } else {
            s.Cache.reset();
            s.Cache = MakeCache();
            FillCache(*s.Cache, Rows(s.Count, s.Prefix));
        }
        UInt64 cacheSum = 0, sqliteSum = 0;
        auto begin = Clock::now();
        s.Cache->SetIndexFieldNames(index);
        const Integer walked = WalkIds(*s.Cache, cacheSum);
        const double cacheTime = Seconds(begin);
        begin = Clock::now();
        const Int64 stepped = s.Sqlite->StepIds(query, sqliteSum);
        sqlite += Seconds(begin);
        cache += cacheTime;
        if (walked != s.Count || stepped != s.Count || (sameOrder && cacheSum != sqliteSum))
            state.SkipWithError("sorts disagree");
        state.SetIterationTime(cacheTime);
    }
    BackToLoadOrder(*s.Cache);
    Report(state, cache, sqlite);
}

void BM_SortByteOrder(benchmark::State& state) {
    SortBy(state, u"NAME BIN;ID", "SELECT id FROM t ORDER BY name, id", true);
}
BENCHMARK(BM_SortByteOrder)->Apply(Sizes);

// The same sort of a set sorted before by its ids (a grid's column header clicked again).
void BM_ResortByteOrder(benchmark::State& state) {
    SortBy(state, u"NAME BIN;ID", "SELECT id FROM t ORDER BY name, id", true, u"ID");
}
BENCHMARK(BM_ResortByteOrder)->Apply(Sizes);

// Sorting again by other columns (a grid's column header clicked): the cache starts from the
// text's order, which lies all over memory, while SQLite's table keeps its own.
void BM_ResortByPrice(benchmark::State& state) {
    SortBy(state, u"PRICE;ID", "SELECT id FROM t ORDER BY price, id", true, u"NAME BIN;ID");
}
BENCHMARK(BM_ResortByPrice)->Apply(Sizes);

// The locale's collation on the cache's side against SQLite's binary sort (the aim compares
// with what a user of SQLite gets by default) and against its own locale collation.
void BM_SortLocale(benchmark::State& state) {
    SortBy(state, u"NAME;ID", "SELECT id FROM t ORDER BY name, id", false);
}
BENCHMARK(BM_SortLocale)->Apply(Sizes);

void BM_ResortLocale(benchmark::State& state) {
    SortBy(state, u"NAME;ID", "SELECT id FROM t ORDER BY name, id", false, u"ID");
}
BENCHMARK(BM_ResortLocale)->Apply(Sizes);

void BM_SortLocaleBothCollated(benchmark::State& state) {
    // The two collators may order a few texts apart, so only the counts are checked.
    SortBy(state, u"NAME;ID", "SELECT id FROM t ORDER BY name COLLATE LOCALE, id", false, u"ID");
}
BENCHMARK(BM_SortLocaleBothCollated)->Apply(Sizes);

}  // namespace
