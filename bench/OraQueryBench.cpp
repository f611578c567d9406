// 100,000 rows of a four-column query from the stand-in over loopback, opened and fetched
// whole in direct mode: through TOCIRecordSet alone, then through a TOraQuery on a TOraSession.
// The ratio counter of the query run is its time per row over the record set's (measured
// first in the same process); the aim is at most 1.2.
// Beside them, the lookup the application makes once per counterpart: a prepared
// single-row query with one parameter, closed, given another code and opened again, with the
// client thread's CPU time per re-open.
#include "bench/OraDirectBenchSupport.h"
#include "bench/ThreadCpuTime.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "dataaccess/oracle/OraSession.h"
#include "testserver/OraListener.h"

#include "platform/rtl/CodePage.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr int QueryBenchRows = 100000;
constexpr const char16_t* QueryBenchSQL = u"SELECT ID, NAME, AMOUNT, QTY FROM QROWS";
constexpr int LookupBenchRows = 1000;
constexpr const char16_t* LookupBenchSQL =
    u"SELECT NOMBRE, DOMICILIO, POBLACION, PROVINCIA, CP FROM QDIRECCIONES WHERE CODIGO = :CODIGO";

struct TQueryStandIn : TBenchStandIn {
    TQueryStandIn() {
        engine.CreateTable("SCOTT", TableDef{"QROWS",
                                             {{"ID", OraType::Number, 9, 0},
                                              {"NAME", OraType::Varchar2, 30},
                                              {"AMOUNT", OraType::Number, 12, 2},
                                              {"QTY", OraType::Number, 9, 0}}});
        OraTableWriter w(engine, "SCOTT", "QROWS");
        for (int k = 1; k <= QueryBenchRows; ++k)
            w.Append({OraValue::Integer(k), OraValue::String("name " + std::to_string(k)),
                      OraValue::Number(OraNumber::Parse(std::to_string(k) + ".25")), OraValue::Integer(k % 1000)});
        engine.CreateTable("SCOTT", TableDef{"QDIRECCIONES",
                                             {{"CODIGO", OraType::Varchar2, 10},
                                              {"NOMBRE", OraType::Varchar2, 40},
                                              {"DOMICILIO", OraType::Varchar2, 40},
                                              {"POBLACION", OraType::Varchar2, 30},
                                              {"PROVINCIA", OraType::Varchar2, 30},
                                              {"CP", OraType::Varchar2, 5}}});
        OraTableWriter addresses(engine, "SCOTT", "QDIRECCIONES");
        for (int k = 1; k <= LookupBenchRows; ++k)
            addresses.Append({OraValue::String(LookupCode(k)), OraValue::String("nombre " + std::to_string(k)),
                              OraValue::String("calle " + std::to_string(k)), OraValue::String("poblacion"),
                              OraValue::String("provincia"), OraValue::String("28001")});
        Start();
    }
    static std::string LookupCode(int k) { return "C" + std::to_string(k); }
};

TQueryStandIn& QueryStandIn() {
    static TQueryStandIn s;
    return s;
}

double RecordSetSecondsPerRow = 0;

void BM_QueryRowsThroughTOCIRecordSet(benchmark::State& state) {
    TQueryStandIn& s = QueryStandIn();
    std::unique_ptr<TOCIConnection, TFreeDeleter> connection = ConnectDirectAsScott(s.Here());
    auto readAll = [&] {
        std::unique_ptr<TOCIRecordSet, TFreeDeleter> rs(new TOCIRecordSet());
        rs->SetConnection(connection.get());
        rs->SetSQL(QueryBenchSQL);
        rs->SetProp(prFetchAll, true);
        // The query's default block: both runs fetch 25 rows a round trip.
        rs->SetProp(prFetchRows, 25);
        rs->Open();
        const Integer rows = rs->RecordCount();
        rs->Close();
        return rows;
    };
    // The stand-in's first read of the table warms its caches: it is not counted.
    readAll();
    Int64 total = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) total += readAll();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (total > 0) RecordSetSecondsPerRow = seconds / double(total);
    state.counters["rows/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    connection->Disconnect();
}

void BM_QueryRowsThroughTOraQuery(benchmark::State& state) {
    TQueryStandIn& s = QueryStandIn();
    std::unique_ptr<TOraSession, TFreeDeleter> session(new TOraSession(nullptr));
    session->SetLoginPrompt(false);
    session->SetUsername(u"SCOTT");
    session->SetPassword(u"tiger");
    session->SetServer(s.Here());
    session->Options()->SetDirect(true);
    session->Connect();
    Int64 total = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::unique_ptr<TOraQuery> query(new TOraQuery(nullptr));
        query->SetSession(session.get());
        query->SQL()->SetText(QueryBenchSQL);
        query->SetFetchAll(true);
        query->Open();
        total += query->RecordCount();
        query->Close();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["rows/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    if (RecordSetSecondsPerRow > 0 && total > 0) state.counters["ratio"] = seconds / double(total) / RecordSetSecondsPerRow;
    session->Disconnect();
    UninstallDirectOCI();
}

std::unique_ptr<TOraSession, TFreeDeleter> DirectSessionAsScott(const String& here) {
    std::unique_ptr<TOraSession, TFreeDeleter> session(new TOraSession(nullptr));
    session->SetLoginPrompt(false);
    session->SetUsername(u"SCOTT");
    session->SetPassword(u"tiger");
    session->SetServer(here);
    session->Options()->SetDirect(true);
    session->Connect();
    return session;
}

// Close, another code, Open and the five fields read, as the application's address lookup
// does per counterpart; the statement is prepared once before the loop. Like the
// application's data module, the process has an active SQL monitor that nothing listens to.
void BM_ReopenPreparedLookup(benchmark::State& state) {
    TQueryStandIn& s = QueryStandIn();
    std::unique_ptr<TOraSQLMonitor, TFreeDeleter> monitor(new TOraSQLMonitor(nullptr));
    std::unique_ptr<TOraSession, TFreeDeleter> session = DirectSessionAsScott(s.Here());
    std::unique_ptr<TOraQuery> query(new TOraQuery(nullptr));
    query->SetSession(session.get());
    query->SQL()->SetText(LookupBenchSQL);
    query->Prepare();
    const Char* fields[] = {u"NOMBRE", u"DOMICILIO", u"POBLACION", u"PROVINCIA", u"CP"};
    int k = 0;
    Int64 found = 0;
    auto lookup = [&] {
        query->Close();
        query->ParamByName(u"CODIGO")->SetAsString(Utf8ToString(TQueryStandIn::LookupCode(k % LookupBenchRows + 1)));
        ++k;
        query->Open();
        if (query->Eof()) return;
        ++found;
        for (const Char* name : fields) benchmark::DoNotOptimize(query->FieldByName(name)->AsString());
    };
    // The stand-in's first reads of the table are not counted.
    for (int i = 0; i < 50; ++i) lookup();
    found = 0;
    const double cpuStart = ThreadCpuSeconds(), userStart = UserCpuSeconds(RUSAGE_THREAD);
    Int64 reopens = 0;
    for (auto _ : state) {
        lookup();
        ++reopens;
    }
    const double cpu = ThreadCpuSeconds() - cpuStart, user = UserCpuSeconds(RUSAGE_THREAD) - userStart;
    if (found != reopens) state.SkipWithError("a code was not found");
    const double perReopen = reopens > 0 ? 1e6 / double(reopens) : 0;
    state.counters["client_cpu_us_per_reopen"] = cpu * perReopen;
    state.counters["client_user_cpu_us_per_reopen"] = user * perReopen;
    query->Close();
    query->UnPrepare();
    query.reset();
    session->Disconnect();
}

}  // namespace

BENCHMARK(BM_ReopenPreparedLookup)->Unit(benchmark::kMicrosecond)->Iterations(5000);
BENCHMARK(BM_QueryRowsThroughTOCIRecordSet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QueryRowsThroughTOraQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
