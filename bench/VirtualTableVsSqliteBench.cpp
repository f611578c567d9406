// The in-memory table against SQLite in memory, the same rows in the same run: an int, a
// double, a 20-character text and a date, appended in a random order of the text (each text
// repeats about eight times). Appending through the dataset's own editing calls (Append, four
// fields set, Post) against INSERT in one transaction; a walk reading the four fields against
// SELECT stepped to the end reading its four columns; a sort by the text in the locale's
// collation followed by a walk of the ids against SQLite's binary ORDER BY name, id. Each
// benchmark times both sides itself (thread CPU time) and reports their times and the ratio
// table / SQLite; the benchmark's own time is the table's.
#include "dataaccess/core/VirtualTable.h"

#include "platform/rtl/Collation.h"
#include "platform/rtl/Strings.h"

#include "bench/SqliteTable.h"
#include "bench/ThreadCpuTime.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TRow {
    Integer Id;
    Double Price;
    String Name;       // 20 characters, some Spanish letters among them
    std::string Utf8;  // the same text as SQLite keeps it
    Integer Day;       // days since 0001-01-01
};

const std::vector<TRow>& Rows(Integer count) {
    static std::map<Integer, std::vector<TRow>> made;
    auto found = made.find(count);
    if (found != made.end()) return found->second;
    made.clear();  // one size at a time: the largest take hundreds of megabytes
    std::mt19937 rng(42);
    const String letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZáéíóúñÑü ";
    std::vector<String> texts(static_cast<std::size_t>(std::max(1, count / 8)));
    for (String& t : texts) {
        t.resize(20);
        for (auto& c : t) c = letters[rng() % letters.size()];
    }
    std::vector<TRow> out(static_cast<std::size_t>(count));
    for (Integer n = 0; n < count; ++n) {
        TRow& r = out[static_cast<std::size_t>(n)];
        r.Id = n;
        r.Price = static_cast<Double>(rng() % 1000000) / 1000.0;
        r.Name = texts[rng() % texts.size()];
        r.Utf8 = StringToUtf8(r.Name);
        r.Day = 735000 + static_cast<Integer>(rng() % 3650);
    }
    return made.emplace(count, std::move(out)).first->second;
}

Integer Count(const benchmark::State& state) { return static_cast<Integer>(state.range(0)); }

// --- The in-memory table ------------------------------------------------------------------------

std::unique_ptr<TVirtualTable> MakeTable() {
    auto t = std::make_unique<TVirtualTable>();
    t->AddField(u"ID", ftInteger);
    t->AddField(u"PRICE", ftFloat);
    t->AddField(u"NAME", ftString, 20);
    t->AddField(u"DAY", ftDate);
    t->Open();
    return t;
}

void FillTable(TVirtualTable& t, const std::vector<TRow>& rows) {
    TField* id = t.Fields()->Fields(0);
    TField* price = t.Fields()->Fields(1);
    TField* name = t.Fields()->Fields(2);
    TField* day = t.Fields()->Fields(3);
    t.DisableControls();
    for (const TRow& r : rows) {
        t.Append();
        id->SetAsInteger(r.Id);
        price->SetAsFloat(r.Price);
        name->SetAsString(r.Name);
        day->SetAsDateTime(static_cast<TDateTime>(r.Day - 693594));
        t.Post();
    }
    t.EnableControls();
}


// Walks the table in its order reading every field (or only the id); answers how many rows.
Integer WalkTable(TVirtualTable& t, UInt64& digest, bool everyField) {
    TField* id = t.Fields()->Fields(0);
    TField* price = t.Fields()->Fields(1);
    TField* name = t.Fields()->Fields(2);
    TField* day = t.Fields()->Fields(3);
    Integer n = 0;
    Double sink = 0;
    t.DisableControls();
    for (t.First(); !t.Eof(); t.Next()) {
        Digest(digest, id->AsInteger());
        if (everyField) {
            sink += price->AsFloat();
            sink += static_cast<Double>(name->AsString().size());
            sink += day->AsDateTime();
        }
        ++n;
    }
    t.EnableControls();
    benchmark::DoNotOptimize(sink);
    return n;
}

// --- SQLite -------------------------------------------------------------------------------------

struct TSqlite : TSqliteTable {
    void Fill(const std::vector<TRow>& rows) const {
        TSqliteTable::Fill(rows, [](const TRow& r) -> const std::string& { return r.Utf8; });
    }
    // Steps through a query reading the id, and the other three columns when asked.
    Integer Step(const char* sql, UInt64& digest, bool everyColumn) const {
        sqlite3_stmt* stmt = Prepare(sql);
        Integer n = 0;
        Double sink = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            Digest(digest, sqlite3_column_int(stmt, 0));
            if (everyColumn) {
                sink += sqlite3_column_double(stmt, 1);
                sink += sqlite3_column_bytes(stmt, 2) + (sqlite3_column_text(stmt, 2) != nullptr);
                sink += sqlite3_column_double(stmt, 3);
            }
            ++n;
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sink);
        return n;
    }
};

void Report(benchmark::State& state, double table, double sqlite) {
    const double n = static_cast<double>(state.iterations());
    state.counters["table_ms"] = table * 1000 / n;
    state.counters["sqlite_ms"] = sqlite * 1000 / n;
    state.counters["ratio"] = table / sqlite;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("records")->Arg(100000)->Arg(1000000)->Arg(3000000);
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

void BM_TableAppend(benchmark::State& state) {
    const std::vector<TRow>& rows = Rows(Count(state));
    double table = 0, sqlite = 0;
    for (auto _ : state) {
        double start = ThreadCpuSeconds();
        {
            auto t = MakeTable();
            FillTable(*t, rows);
            const double tableTime = ThreadCpuSeconds() - start;
            table += tableTime;
            state.SetIterationTime(tableTime);
        }
        start = ThreadCpuSeconds();
        {
            TSqlite db;
            db.Fill(rows);
            sqlite += ThreadCpuSeconds() - start;
        }
    }
    Report(state, table, sqlite);
}
BENCHMARK(BM_TableAppend)->Apply(Sizes)->Iterations(1);

// Both sides filled once for the benchmarks that read them.
struct TStores {
    Integer Count = 0;
    std::unique_ptr<TVirtualTable> Table;
    std::unique_ptr<TSqlite> Sqlite;
};

TStores& Stores(const benchmark::State& state) {
    static TStores stores;
    if (stores.Table && stores.Count == Count(state)) return stores;
    SetCollationLocale(u"es-ES");
    stores = TStores{};
    const std::vector<TRow>& rows = Rows(Count(state));
    stores.Count = Count(state);
    stores.Table = MakeTable();
    FillTable(*stores.Table, rows);
    stores.Sqlite = std::make_unique<TSqlite>();
    stores.Sqlite->Fill(rows);
    return stores;
}

void BM_TableWalk(benchmark::State& state) {
    TStores& s = Stores(state);
    double table = 0, sqlite = 0;
    for (auto _ : state) {
        UInt64 tableDigest = 0, sqliteDigest = 0;
        double start = ThreadCpuSeconds();
        const Integer walked = WalkTable(*s.Table, tableDigest, true);
        const double tableTime = ThreadCpuSeconds() - start;
        start = ThreadCpuSeconds();
        const Integer stepped = s.Sqlite->Step("SELECT id, price, name, day FROM t", sqliteDigest, true);
        sqlite += ThreadCpuSeconds() - start;
        table += tableTime;
        if (walked != s.Count || stepped != s.Count || tableDigest != sqliteDigest) state.SkipWithError("walks disagree");
        state.SetIterationTime(tableTime);
    }
    Report(state, table, sqlite);
}
BENCHMARK(BM_TableWalk)->Apply(Sizes);

// The table sorted by the text in the locale's collation (a grid's column header clicked) and
// walked in that order, from its load order each round, against SQLite's default binary sort.
void BM_TableSortLocale(benchmark::State& state) {
    TStores& s = Stores(state);
    double table = 0, sqlite = 0;
    for (auto _ : state) {
        s.Table->SetIndexFieldNames(u"");
        UInt64 tableDigest = 0, sqliteDigest = 0;
        double start = ThreadCpuSeconds();
        s.Table->SetIndexFieldNames(u"NAME;ID");
        const Integer walked = WalkTable(*s.Table, tableDigest, false);
        const double tableTime = ThreadCpuSeconds() - start;
        start = ThreadCpuSeconds();
        const Integer stepped = s.Sqlite->Step("SELECT id FROM t ORDER BY name, id", sqliteDigest, false);
        sqlite += ThreadCpuSeconds() - start;
        table += tableTime;
        if (walked != s.Count || stepped != s.Count) state.SkipWithError("sorts disagree");
        state.SetIterationTime(tableTime);
    }
    s.Table->SetIndexFieldNames(u"");
    Report(state, table, sqlite);
}
BENCHMARK(BM_TableSortLocale)->Apply(Sizes);

}  // namespace
