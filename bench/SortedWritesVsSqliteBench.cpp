// Writes of the sort column of an in-memory table sorted on it, against SQLite's UPDATE of an
// indexed column, the same rows in the same run (an id and a 20-character text, each text
// repeating about eight times).
// - Clear: every record's text set to null in the table's sorted order, through the dataset's
//   own calls (a bookmark, Edit, Clear, Post), as a grid clears a column; against UPDATE ... SET
//   name = NULL of each id in that order, in one transaction. A cleared record stays where it
//   stands (after the ones cleared before it), so each write must cost about the same at any size.
// - Rewrite: every record's text set to another drawn at random, in the same order: each write
//   moves its record elsewhere in the sort.
// - Insert: n records with texts drawn at random inserted one by one (Insert, Post) into the
//   table sorted on the text, starting empty, each before the record the last one left current;
//   against INSERT into a table with the text indexed, in one transaction.
// - Delete: every record of a sorted table deleted, in an order drawn at random (a bookmark,
//   Delete); against DELETE of each id in that order, in one transaction.
// Beside them: the rewrite with a filter on, the rewrite of a column of four values (records
// tying by the tens of thousands), a clear at random where a filter hides what is cleared,
// sorted and unsorted (each write takes its record out of the numbering), and inserts at random
// into an unsorted table.
// Each size should cost about n log n, as the peer's index does.
// Each benchmark times both sides itself (thread CPU time) and reports their times and the ratio
// table / SQLite; the benchmark's own time is the table's.
#include "dataaccess/core/VirtualTable.h"

#include "platform/rtl/Strings.h"

#include "bench/SqliteTable.h"
#include "bench/ThreadCpuTime.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct TRow {
    Integer Id;
    Double Price;
    String Name;
    std::string Utf8;
    Integer Day;
};

std::vector<String> Texts(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    const String letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<String> texts(count);
    for (String& t : texts) {
        t.resize(20);
        for (auto& c : t) c = letters[rng() % letters.size()];
    }
    return texts;
}

// Rows whose texts repeat about eight times each, or take one of `distinct` values.
std::vector<TRow> Rows(Integer count, std::size_t distinct = 0) {
    const std::vector<String> texts =
        Texts(distinct ? distinct : static_cast<std::size_t>(std::max(1, count / 8)), 42);
    std::mt19937 rng(7);
    std::vector<TRow> rows(static_cast<std::size_t>(count));
    for (Integer n = 0; n < count; ++n) {
        TRow& r = rows[static_cast<std::size_t>(n)];
        r.Id = n + 1;  // SQLite's rowid
        r.Price = 0;
        r.Name = texts[rng() % texts.size()];
        r.Utf8 = StringToUtf8(r.Name);
        r.Day = 0;
    }
    return rows;
}

std::unique_ptr<TVirtualTable> FilledTable(const std::vector<TRow>& rows) {
    auto t = std::make_unique<TVirtualTable>();
    t->AddField(u"ID", ftInteger);
    t->AddField(u"NAME", ftString, 20);
    t->Open();
    TField* id = t->Fields()->Fields(0);
    TField* name = t->Fields()->Fields(1);
    t->DisableControls();
    for (const TRow& r : rows) {
        t->Append();
        id->SetAsInteger(r.Id);
        name->SetAsString(r.Name);
        t->Post();
    }
    t->SetIndexFieldNames(u"NAME");
    return t;
}

struct TSqlite : TSqliteTable {
    explicit TSqlite(const std::vector<TRow>& rows) {
        Fill(rows, [](const TRow& r) -> const std::string& { return r.Utf8; });
        Exec("CREATE INDEX t_name ON t(name)");
    }
    // The statement run count times in one transaction, bind(statement, k) giving its values.
    template <typename Bind>
    void RunEach(const char* sql, std::size_t count, Bind bind) {
        Exec("BEGIN");
        sqlite3_stmt* statement = Prepare(sql);
        for (std::size_t k = 0; k < count; ++k) {
            bind(statement, k);
            sqlite3_step(statement);
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
        Exec("COMMIT");
    }
};

// The ids in the table's sorted order, and the bookmarks of those records.
void SortedOrder(TVirtualTable& t, std::vector<Integer>& ids, std::vector<TBookmark>& marks) {
    TField* id = t.Fields()->Fields(0);
    for (t.First(); !t.Eof(); t.Next()) {
        ids.push_back(id->AsInteger());
        marks.push_back(t.Bookmark());
    }
}

void Report(benchmark::State& state, double table, double sqlite) {
    const double n = static_cast<double>(state.iterations());
    state.counters["table_ms"] = table * 1000 / n;
    state.counters["sqlite_ms"] = sqlite * 1000 / n;
    state.counters["ratio"] = table / sqlite;
}

// Sets the text of every record, in the table's sorted order, to what NewText gives for the
// k-th write (an empty text: null), on both sides.
template <typename NewText>
void WriteEveryRecord(benchmark::State& state, NewText newText, const String& filter = String(),
                      std::size_t distinct = 0) {
    const std::vector<TRow> rows = Rows(static_cast<Integer>(state.range(0)), distinct);
    double table = 0, sqlite = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto t = FilledTable(rows);
        if (!filter.empty()) {
            t->SetFilter(filter);
            t->SetFiltered(true);
        }
        TSqlite db(rows);
        std::vector<Integer> ids;
        std::vector<TBookmark> marks;
        SortedOrder(*t, ids, marks);
        TField* name = t->Fields()->Fields(1);
        state.ResumeTiming();

        double start = ThreadCpuSeconds();
        for (std::size_t k = 0; k < marks.size(); ++k) {
            t->SetBookmark(marks[k]);
            t->Edit();
            const String text = newText(k);
            if (text.empty())
                name->Clear();
            else
                name->SetAsString(text);
            t->Post();
        }
        const double tableTime = ThreadCpuSeconds() - start;

        start = ThreadCpuSeconds();
        db.RunEach("UPDATE t SET name = ? WHERE rowid = ?", ids.size(), [&](sqlite3_stmt* update, std::size_t k) {
            const String text = newText(k);
            const std::string utf8 = StringToUtf8(text);
            if (text.empty())
                sqlite3_bind_null(update, 1);
            else
                sqlite3_bind_text(update, 1, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(update, 2, ids[k]);
        });
        sqlite += ThreadCpuSeconds() - start;
        table += tableTime;
        state.SetIterationTime(tableTime);
        if (filter.empty() && t->RecordCount() != static_cast<Integer>(rows.size())) state.SkipWithError("records lost");
    }
    Report(state, table, sqlite);
}

void BM_ClearSortedColumn(benchmark::State& state) {
    WriteEveryRecord(state, [](std::size_t) { return String(); });
}
BENCHMARK(BM_ClearSortedColumn)
    ->ArgName("records")->Arg(10000)->Arg(100000)->Arg(1000000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The ids and bookmarks of SortedOrder shuffled, the same order for both sides.
void Shuffled(std::vector<Integer>& ids, std::vector<TBookmark>& marks) {
    std::mt19937 rng(5);
    for (std::size_t k = ids.size(); k > 1; --k) {
        const std::size_t j = rng() % k;
        std::swap(ids[k - 1], ids[j]);
        std::swap(marks[k - 1], marks[j]);
    }
}

// Every record of the table visited once, in an order drawn at random (a bookmark): step(t, k)
// changes the table at the k-th, prepared by prepare(t); SQLite's side runs the statement for
// the same records, bind(statement, k, id) giving its values. The table should show `shown`
// records after.
template <typename Prepare, typename Step, typename Bind>
void VisitAtRandom(benchmark::State& state, Prepare prepare, Step step, const char* sql, Bind bind, Integer shown) {
    const std::vector<TRow> rows = Rows(static_cast<Integer>(state.range(0)));
    double table = 0, sqlite = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto t = FilledTable(rows);
        prepare(*t);
        TSqlite db(rows);
        std::vector<Integer> ids;
        std::vector<TBookmark> marks;
        SortedOrder(*t, ids, marks);
        Shuffled(ids, marks);
        state.ResumeTiming();

        double start = ThreadCpuSeconds();
        for (std::size_t k = 0; k < marks.size(); ++k) {
            t->SetBookmark(marks[k]);
            step(*t, k);
        }
        const double tableTime = ThreadCpuSeconds() - start;

        start = ThreadCpuSeconds();
        db.RunEach(sql, ids.size(), [&](sqlite3_stmt* statement, std::size_t k) { bind(statement, k, ids[k]); });
        sqlite += ThreadCpuSeconds() - start;
        table += tableTime;
        state.SetIterationTime(tableTime);
        if (t->RecordCount() != shown)
            state.SkipWithError("the records shown are not those expected");
    }
    Report(state, table, sqlite);
}

void BindId(sqlite3_stmt* statement, std::size_t, Integer id) { sqlite3_bind_int(statement, 1, id); }

// Every record's text cleared at random where a filter shows only records with a text: each
// write hides its record (a grid filtered on what the user is marking done), sorted or not.
void HideEveryRecord(benchmark::State& state, bool sorted) {
    VisitAtRandom(
        state,
        [sorted](TVirtualTable& t) {
            if (!sorted) t.SetIndexFieldNames(u"");
            t.SetFilter(u"NAME > ''");
            t.SetFiltered(true);
        },
        [](TVirtualTable& t, std::size_t) {
            t.Edit();
            t.Fields()->Fields(1)->Clear();
            t.Post();
        },
        "UPDATE t SET name = NULL WHERE rowid = ?", BindId, 0);
}

void BM_HideSorted(benchmark::State& state) { HideEveryRecord(state, true); }
BENCHMARK(BM_HideSorted)
    ->ArgName("records")->Arg(10000)->Arg(100000)->Arg(1000000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HideUnsorted(benchmark::State& state) { HideEveryRecord(state, false); }
BENCHMARK(BM_HideUnsorted)
    ->ArgName("records")->Arg(10000)->Arg(100000)->Arg(1000000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RewriteSortedColumn(benchmark::State& state) {
    const std::vector<String> texts = Texts(static_cast<std::size_t>(state.range(0)), 99);
    WriteEveryRecord(state, [&texts](std::size_t k) { return texts[k]; });
}
BENCHMARK(BM_RewriteSortedColumn)
    ->ArgName("records")->Arg(10000)->Arg(100000)->Arg(1000000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The rewrite where the sort column holds one of four texts (a status, a country): each
// record moves among tens of thousands that tie on its key.
void BM_RewriteFewKeys(benchmark::State& state) {
    const std::vector<String> texts = Texts(4, 42);
    WriteEveryRecord(state, [&texts](std::size_t k) { return texts[(k * 7 + k / 3) % texts.size()]; }, String(), 4);
}
BENCHMARK(BM_RewriteFewKeys)
    ->ArgName("records")->Arg(10000)->Arg(100000)->Arg(1000000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The rewrite with a filter on that hides the first thousand ids (a grid writing the records it
// shows, the filter deciding each record's number); SQLite's side writes every record.
void BM_RewriteSortedColumnFiltered(benchmark::State& state) {
    const std::vector<String> texts = Texts(static_cast<std::size_t>(state.range(0)), 99);
    WriteEveryRecord(state, [&texts](std::size_t k) { return texts[k]; }, u"ID > 1000");
}
BENCHMARK(BM_RewriteSortedColumnFiltered)
    ->ArgName("records")->Arg(10000)->Arg(100000)->Arg(1000000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_InsertSorted(benchmark::State& state) {
    const std::vector<TRow> rows = Rows(static_cast<Integer>(state.range(0)));
    const std::vector<String> texts = Texts(rows.size(), 77);
    double table = 0, sqlite = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto t = FilledTable({});
        TSqlite db({});
        TField* id = t->Fields()->Fields(0);
        TField* name = t->Fields()->Fields(1);
        state.ResumeTiming();

        double start = ThreadCpuSeconds();
        for (std::size_t k = 0; k < texts.size(); ++k) {
            t->Insert();
            id->SetAsInteger(static_cast<Integer>(k + 1));
            name->SetAsString(texts[k]);
            t->Post();
        }
        const double tableTime = ThreadCpuSeconds() - start;

        start = ThreadCpuSeconds();
        db.RunEach("INSERT INTO t(id, name) VALUES (?, ?)", texts.size(), [&](sqlite3_stmt* insert, std::size_t k) {
            const std::string utf8 = StringToUtf8(texts[k]);
            sqlite3_bind_int(insert, 1, static_cast<int>(k + 1));
            sqlite3_bind_text(insert, 2, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        });
        sqlite += ThreadCpuSeconds() - start;
        table += tableTime;
        state.SetIterationTime(tableTime);
        if (t->RecordCount() != static_cast<Integer>(texts.size())) state.SkipWithError("records lost");
    }
    Report(state, table, sqlite);
}
BENCHMARK(BM_InsertSorted)
    ->ArgName("records")->Arg(10000)->Arg(100000)->Arg(1000000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// n records inserted into an unsorted table holding n, each before a record drawn at random
// (a bookmark, Insert, Post); against INSERT into the same table.
void BM_InsertUnsortedAtRandom(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<String> texts = Texts(count, 77);
    std::vector<std::string> utf8(texts.size());
    for (std::size_t k = 0; k < texts.size(); ++k) utf8[k] = StringToUtf8(texts[k]);
    const auto newId = [count](std::size_t k) { return static_cast<Integer>(count + k + 1); };
    VisitAtRandom(
        state, [](TVirtualTable& t) { t.SetIndexFieldNames(u""); },
        [&](TVirtualTable& t, std::size_t k) {
            t.Insert();
            t.Fields()->Fields(0)->SetAsInteger(newId(k));
            t.Fields()->Fields(1)->SetAsString(texts[k]);
            t.Post();
        },
        "INSERT INTO t(id, name) VALUES (?, ?)",
        [&](sqlite3_stmt* insert, std::size_t k, Integer) {
            sqlite3_bind_int(insert, 1, newId(k));
            sqlite3_bind_text(insert, 2, utf8[k].data(), static_cast<int>(utf8[k].size()), SQLITE_TRANSIENT);
        },
        static_cast<Integer>(2 * count));
}
BENCHMARK(BM_InsertUnsortedAtRandom)
    ->ArgName("records")->Arg(10000)->Arg(100000)->Arg(1000000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DeleteSorted(benchmark::State& state) {
    VisitAtRandom(
        state, [](TVirtualTable&) {}, [](TVirtualTable& t, std::size_t) { t.Delete(); }, "DELETE FROM t WHERE rowid = ?",
        BindId, 0);
}
BENCHMARK(BM_DeleteSorted)
    ->ArgName("records")->Arg(10000)->Arg(100000)->Arg(1000000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
