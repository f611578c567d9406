// The stand-in's aggregation statement over a VAT register of 100,000 generated invoices, and
// the same work as a user of SQLite would write it, on the same rows in the same database: each
// round runs both, in turn, and reports their times (thread CPU time) and the ratio. And the
// stand-in's own CPU time per execute of one parameterised look-up a client sends again and
// again over loopback, a new key each time.
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oranet/NetDirect.h"
#include "platform/rtl/CodePage.h"
#include "testserver/ApplicationStatements.h"
#include "testserver/OraListener.h"
#include "testserver/OraEngine.h"
#include "testserver/SampleErp.h"

#include "bench/BenchStandIn.h"
#include "bench/ThreadCpuTime.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct Fixture {
    OraEngine engine;
    SampleErp erp;
    Fixture() : erp(GenerateSampleErp(engine, {20260101, 100000})) {}
};

Fixture& SharedFixture() {
    static Fixture fixture;
    return fixture;
}

// A statement of SQLite's own on the database the stand-in keeps its tables in.
sqlite3_stmt* PrepareNative(OraEngine& engine, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(engine.Handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(engine.Handle()));
    return statement;
}

// Milliseconds per round of each side and their ratio.
void ReportMilliseconds(benchmark::State& state, double standIn, double sqlite) {
    const double n = double(state.iterations());
    state.counters["standin_ms"] = standIn * 1000 / n;
    state.counters["sqlite_ms"] = sqlite * 1000 / n;
    state.counters["ratio"] = standIn / sqlite;
}

// The stand-in's table name ("SCHEMA.PREFIXNAME") as SQLite names it.
std::string Quoted(const std::string& prefixed, const std::string& table) {
    const std::string name = prefixed + table;
    const size_t dot = name.find('.');
    return "\"" + name.substr(0, dot) + "\".\"" + name.substr(dot + 1) + "\"";
}

// The aggregation in SQLite's own terms over the rows as the stand-in keeps them: numbers as
// integers scaled by a million, dates as seconds since 1970. Every kind ticked, months 1 to
// 12, a threshold of 3,005.06 and the withholding account 4751, as the stand-in's run binds.
std::string NativeAggregation(const std::string& prefix) {
    const std::string month = "CAST(strftime('%m', FIVA.FECHA, 'unixepoch') AS INTEGER)";
    const std::string amount = "(FIVA.TOTAL_FACTURA + FIVA.RETENCION)";
    auto quarter = [&](int q) {
        return "SUM(CASE WHEN " + month + " BETWEEN " + std::to_string(3 * q - 2) + " AND " + std::to_string(3 * q) +
               " THEN " + amount + " ELSE 0 END)";
    };
    return "SELECT MIN(FIVA.CODCLIPRO), MIN(FIVA.DESCLIPRO), MIN(FIVA.DOMICILIO), MIN(FIVA.POBLACION),"
           " MIN(FIVA.PROVINCIA), MIN(TRIM(FIVA.CP)), TRIM(REPLACE(FIVA.CIF, '-', '')) AS CIF, " +
           quarter(1) + ", " + quarter(2) + ", " + quarter(3) + ", " + quarter(4) + ", SUM(" + amount +
           "), SUM(CASE WHEN FP.CONTADO = 'S' THEN " + amount + " ELSE 0 END)" + " FROM " +
           Quoted(prefix, "REGISTRO_IVA_DIVISA") + " FIVA LEFT JOIN " + Quoted(prefix, "FORMAS_PAGO_TBL") +
           " FP ON FP.CODPAG = FIVA.CODPAG WHERE FIVA.CODEMP = ?1 AND FIVA.TIPO = 'N' AND FIVA.TIPO_NUMFAC = 'S'"
           " AND FIVA.PERIODO = ?2 AND FIVA.TIPO_FACTURA IN ('N', 'I', 'X', 'A', 'O') AND " +
           month + " BETWEEN 1 AND 12 AND FIVA.CIF IS NOT NULL AND FIVA.CIF <> '' AND (FIVA.RETENCION = 0 OR"
           " FIVA.CTA_RETENCION IS NULL OR FIVA.CTA_RETENCION = '' OR FIVA.CTA_RETENCION NOT LIKE '4751%')"
           " GROUP BY TRIM(REPLACE(FIVA.CIF, '-', '')) HAVING SUM(" + amount + ") > 3005060000"
           " ORDER BY TRIM(REPLACE(FIVA.CIF, '-', ''))";
}

size_t RunNative(sqlite3* db, const std::string& sql, const std::string& company, Int64 period) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_bind_text(statement, 1, company.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 2, period * 1000000);
    size_t rows = 0;
    Int64 sink = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < 13; ++c) sink += sqlite3_column_bytes(statement, c);
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(sink);
    return rows;
}

void BM_AggregationOver100000Invoices(benchmark::State& state) {
    Fixture& f = SharedFixture();
    const SampleLayout& layout = f.erp.Layout("BELMIRA");
    const SampleCompany* company = nullptr;
    for (const SampleCompany& c : layout.companies)
        if (c.periodo == layout.periods.back() && !company) company = &c;
    std::string sql = application_sql::ExpandMacros(
        application_sql::kAggregation,
        {{"TABLA_IVA", company->prefix + "REGISTRO_IVA_DIVISA"}, {"TABLA_FP", company->prefix + "FORMAS_PAGO_TBL"}});
    OraBinds binds{{"CODEMP", OraValue::String(company->code)}, {"PERIODO", OraValue::Integer(company->periodo)},
                   {"TIPO", OraValue::String("N")},            {"TIPO_NUMFAC", OraValue::String("S")},
                   {"NACIO", OraValue::String("S")},           {"INTRA", OraValue::String("S")},
                   {"EXPOR", OraValue::String("S")},           {"ADQUI", OraValue::String("S")},
                   {"OTRAS", OraValue::String("S")},           {"MES_DESDE", OraValue::Integer(1)},
                   {"MES_HASTA", OraValue::Integer(12)},       {"IMPORTE", OraValue::Float(3005.06)},
                   {"CUENTA_RETENCION", OraValue::String("4751")}};
    OraServerSession session(f.engine);
    session.Logon(layout.schema, layout.password);
    const std::string native = NativeAggregation(company->prefix);
    size_t rows = 0, nativeRows = 0;
    double standIn = 0, sqlite = 0;
    for (auto _ : state) {
        double start = ThreadCpuSeconds();
        auto cursor = session.Execute(sql, binds);
        rows = 0;
        while (cursor->Next()) ++rows;
        const double standInTime = ThreadCpuSeconds() - start;
        start = ThreadCpuSeconds();
        nativeRows = RunNative(f.engine.Handle(), native, company->code, company->periodo);
        sqlite += ThreadCpuSeconds() - start;
        standIn += standInTime;
        if (rows != nativeRows) state.SkipWithError("the stand-in and SQLite group differently");
        state.SetIterationTime(standInTime);
        benchmark::DoNotOptimize(rows);
    }
    ReportMilliseconds(state, standIn, sqlite);
    state.counters["rows"] = double(rows);
    state.counters["register_rows"] = double(layout.TablesOf(company->prefix).vatRegister.size());
}

BENCHMARK(BM_AggregationOver100000Invoices)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(3);

// A look-up by primary key in a table of 100,000 rows, through a session of the stand-in (the
// translation and the prepared statement of the first execute used again, the key bound, one
// row fetched) and as a user of SQLite would write the same one-off query on the same rows
// (prepare, bind, step, finalize): batches of 200 keys spread over the table, each batch run
// both ways in turn.
struct LookupFixture {
    static constexpr int kRows = 100000;
    OraEngine engine;
    LookupFixture() {
        engine.CreateSchema("KEYS", "keys");
        engine.CreateTable("KEYS", TableDef{"LOOKUP",
                                            {{"ID", OraType::Number, 10, 0},
                                             {"NAME", OraType::Varchar2, 30},
                                             {"AMOUNT", OraType::Number, 12, 2}},
                                            {ConstraintDef{"LOOKUP_PK", 'P', {"ID"}}}});
        engine.InTransaction([&] {
            OraTableWriter writer(engine, "KEYS", "LOOKUP");
            for (int id = 1; id <= kRows; ++id)
                writer.Append({OraValue::Integer(id), OraValue::String("name " + std::to_string(id)),
                               OraValue::Float(id * 1.25)});
        });
    }
};

LookupFixture& SharedLookupFixture() {
    static LookupFixture f;
    return f;
}

void BM_KeyLookupIn100000Rows(benchmark::State& state) {
    LookupFixture& f = SharedLookupFixture();
    OraServerSession session(f.engine);
    session.Logon("KEYS", "keys");
    const std::string sql = "SELECT NAME, AMOUNT FROM LOOKUP WHERE ID = :id";
    const std::string native = "SELECT NAME, AMOUNT FROM \"KEYS\".\"LOOKUP\" WHERE ID = ?1";
    constexpr int kBatch = 200;
    double standIn = 0, sqlite = 0;
    size_t found = 0, nativeFound = 0;
    Int64 next = 1;
    for (auto _ : state) {
        const Int64 first = next;
        double start = ThreadCpuSeconds();
        for (int k = 0; k < kBatch; ++k) {
            const Int64 id = (first + Int64(k) * 7919) % LookupFixture::kRows + 1;
            auto cursor = session.Execute(sql, {{"ID", OraValue::Integer(id)}});
            if (cursor->Next()) ++found;
            benchmark::DoNotOptimize(cursor->Row());
        }
        const double standInTime = ThreadCpuSeconds() - start;
        start = ThreadCpuSeconds();
        for (int k = 0; k < kBatch; ++k) {
            const Int64 id = (first + Int64(k) * 7919) % LookupFixture::kRows + 1;
            sqlite3_stmt* statement = PrepareNative(f.engine, native);
            sqlite3_bind_int64(statement, 1, id * OraNumber::kFactor);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                ++nativeFound;
                benchmark::DoNotOptimize(sqlite3_column_bytes(statement, 0) + sqlite3_column_int64(statement, 1));
            }
            sqlite3_finalize(statement);
        }
        sqlite += ThreadCpuSeconds() - start;
        standIn += standInTime;
        next = next * 31 % LookupFixture::kRows + 1;
        if (found != nativeFound) state.SkipWithError("the stand-in and SQLite find different rows");
        state.SetIterationTime(standInTime);
    }
    const double n = double(state.iterations()) * kBatch;
    state.counters["standin_us"] = standIn * 1e6 / n;
    state.counters["sqlite_us"] = sqlite * 1e6 / n;
    state.counters["ratio"] = standIn / sqlite;
    state.counters["found"] = double(found) / n;
}

BENCHMARK(BM_KeyLookupIn100000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(3);

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The look-up table served by a listener, for a client in this process.
struct ListenedLookup {
    std::unique_ptr<OraListener> listener;
    ListenedLookup() {
        listener = std::make_unique<OraListener>(SharedLookupFixture().engine, ServingOptions());
        listener->Start();
        RegisterDirectOCIClient();
    }
};

ListenedLookup& SharedListenedLookup() {
    static ListenedLookup l;
    return l;
}

// The same key look-up prepared once by a client and executed over loopback with a new key
// each time, its row fetched, in batches of 200 keys: what the stand-in spends per execute
// is the process's CPU time less the client's (this thread's), so a wait for a core on a
// shared machine counts on neither side.
void BM_RepeatedKeyLookupOverTheWire(benchmark::State& state) {
    ListenedLookup& l = SharedListenedLookup();
    std::unique_ptr<TOCIConnection, TFreeDeleter> connection(new TOCIConnection());
    connection->SetProp(prDirect, true);
    connection->SetUsername(u"KEYS");
    connection->SetPassword(u"keys");
    connection->SetServer(Utf8ToString("127.0.0.1:" + std::to_string(l.listener->Port()) + ":ORCL"));
    connection->Connect(String());
    std::unique_ptr<TOCICommand, TFreeDeleter> command(connection->CreateCommand());
    command->SetSQL(u"SELECT NAME, AMOUNT FROM LOOKUP WHERE ID = :ID");
    TOraParamDesc* id = command->FindParam(u"ID");
    id->SetDataType(dcInt32);
    command->Prepare();
    char name[31] = {};
    sb2 nameIndicator = 0;
    double amount = 0;
    sb2 amountIndicator = 0;
    constexpr int kBatch = 200;
    double standIn = 0, standInUser = 0, wall = 0;
    Int64 next = 1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double processStart = ProcessCpuSeconds(), clientStart = ThreadCpuSeconds();
        const double processUserStart = UserCpuSeconds(RUSAGE_SELF), clientUserStart = UserCpuSeconds(RUSAGE_THREAD);
        for (int k = 0; k < kBatch; ++k) {
            const Integer key = Integer((next + Int64(k) * 7919) % LookupFixture::kRows + 1);
            id->SetItemAsInteger(1, key);
            command->Execute(1);
            command->DefineData(1, dcAnsiString, dcUnknown, 31, name, &nameIndicator);
            command->DefineData(2, dcFloat, dcUnknown, 8, &amount, &amountIndicator);
            if (command->InternalFetch(1) != 1 || name != "name " + std::to_string(key)) {
                state.SkipWithError("wrong row");
                break;
            }
        }
        const double client = ThreadCpuSeconds() - clientStart;
        standIn += ProcessCpuSeconds() - processStart - client;
        standInUser += UserCpuSeconds(RUSAGE_SELF) - processUserStart - (UserCpuSeconds(RUSAGE_THREAD) - clientUserStart);
        const double batch = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wall += batch;
        next = next * 31 % LookupFixture::kRows + 1;
        state.SetIterationTime(batch);
    }
    const double n = double(state.iterations()) * kBatch;
    state.counters["standin_cpu_us_per_execute"] = standIn * 1e6 / n;
    state.counters["standin_user_cpu_us_per_execute"] = standInUser * 1e6 / n;
    state.counters["round_trip_us"] = wall * 1e6 / n;
    command->Unprepare();
    connection->Disconnect();
}

// Five rounds: loopback on a shared machine scatters a round's figures more than the others'.
BENCHMARK(BM_RepeatedKeyLookupOverTheWire)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);

// The same 100,000 rows sorted by an amount (a NUMBER(12,2) column) through a session of the
// stand-in and as a user of SQLite would sort them, every row fetched; each round runs both.
void BM_OrderByAmountOf100000Rows(benchmark::State& state) {
    LookupFixture& f = SharedLookupFixture();
    OraServerSession session(f.engine);
    session.Logon("KEYS", "keys");
    const std::string sql = "SELECT ID, AMOUNT FROM LOOKUP ORDER BY AMOUNT DESC";
    const std::string native = "SELECT ID, AMOUNT FROM \"KEYS\".\"LOOKUP\" ORDER BY AMOUNT DESC";
    double standIn = 0, sqlite = 0;
    for (auto _ : state) {
        double start = ThreadCpuSeconds();
        auto cursor = session.Execute(sql);
        size_t rows = 0;
        while (cursor->Next()) ++rows;
        const double standInTime = ThreadCpuSeconds() - start;
        start = ThreadCpuSeconds();
        sqlite3_stmt* statement = PrepareNative(f.engine, native);
        size_t nativeRows = 0;
        Int64 sink = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++nativeRows;
            sink += sqlite3_column_int64(statement, 0) + sqlite3_column_int64(statement, 1);
        }
        sqlite3_finalize(statement);
        sqlite += ThreadCpuSeconds() - start;
        standIn += standInTime;
        benchmark::DoNotOptimize(sink);
        if (rows != nativeRows) state.SkipWithError("the stand-in and SQLite sort different rows");
        state.SetIterationTime(standInTime);
    }
    ReportMilliseconds(state, standIn, sqlite);
}

BENCHMARK(BM_OrderByAmountOf100000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(3);

// The rows whose amount (no index) lies in a range, a fifth of the table, both ways in turn.
void BM_AmountRangeIn100000Rows(benchmark::State& state) {
    LookupFixture& f = SharedLookupFixture();
    OraServerSession session(f.engine);
    session.Logon("KEYS", "keys");
    const std::string sql = "SELECT ID FROM LOOKUP WHERE AMOUNT >= :LOW AND AMOUNT < :HIGH";
    const std::string native = "SELECT ID FROM \"KEYS\".\"LOOKUP\" WHERE AMOUNT >= ?1 AND AMOUNT < ?2";
    const OraNumber low = OraNumber::FromInteger(25000), high = OraNumber::FromInteger(50000);
    double standIn = 0, sqlite = 0;
    for (auto _ : state) {
        double start = ThreadCpuSeconds();
        auto cursor = session.Execute(sql, {{"LOW", OraValue::Number(low)}, {"HIGH", OraValue::Number(high)}});
        size_t rows = 0;
        while (cursor->Next()) ++rows;
        const double standInTime = ThreadCpuSeconds() - start;
        start = ThreadCpuSeconds();
        sqlite3_stmt* statement = PrepareNative(f.engine, native);
        sqlite3_bind_int64(statement, 1, low.Scaled());
        sqlite3_bind_int64(statement, 2, high.Scaled());
        size_t nativeRows = 0;
        Int64 sink = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++nativeRows;
            sink += sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        sqlite += ThreadCpuSeconds() - start;
        standIn += standInTime;
        benchmark::DoNotOptimize(sink);
        if (rows != nativeRows || rows == 0) state.SkipWithError("the stand-in and SQLite find different rows");
        state.SetIterationTime(standInTime);
    }
    ReportMilliseconds(state, standIn, sqlite);
}

BENCHMARK(BM_AmountRangeIn100000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace
