// A prepared single-row UPDATE re-executed with new binds against the stand-in over loopback:
// through TOCICommand in direct mode, and through the direct client's entry points called
// straight. The ratio counter of the command run is its time per execution over the straight
// run's (measured once in the same process); the layer should stay within 1.2.
#include "bench/OraDirectBenchSupport.h"
#include "dataaccess/oracle/OraClasses.h"

#include "platform/rtl/CodePage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr const char* UpdateText = "UPDATE items SET qty = :q WHERE id = :id";

struct TStandIn : TBenchStandIn {
    TStandIn() {
        engine.CreateTable("SCOTT", TableDef{"ITEMS", {{"ID", OraType::Number, 6, 0}, {"QTY", OraType::Number, 9, 0}}});
        OraTableWriter w(engine, "SCOTT", "ITEMS");
        for (int k = 1; k <= 10; ++k) w.Append({OraValue::Integer(k), OraValue::Integer(0)});
        Start();
    }
};

TStandIn& StandIn() {
    static TStandIn s;
    return s;
}

// Seconds per execution of the straight run, for the ratio.
double StraightSecondsPerExecution = 0;

// The same calls the layer makes, without the layer: one prepare, two binds, executions.
void BM_UpdateStraightEntryPoints(benchmark::State& state) {
    TStandIn& s = StandIn();
    TBareDirectSession bare;
    if (!bare.Open(s.Here())) {
        state.SkipWithError("logon failed");
        return;
    }
    void* error = bare.error;
    void* svc = bare.svc;
    void* stmt = nullptr;
    OCIHandleAlloc(GlobalOCIEnv, &stmt, 4, 0, nullptr);
    AnsiString sql = UpdateText;
    OCIStmtPrepare(stmt, error, reinterpret_cast<OraText*>(sql.data()), ub4(sql.size()), 1, 0);
    Integer qty = 0, id = 1;
    sb2 qtyInd = 0, idInd = 0;
    void *b1 = nullptr, *b2 = nullptr;
    OCIBindByName(stmt, &b1, error, reinterpret_cast<const OraText*>(":q"), 2, &qty, 4, 3, &qtyInd, nullptr, nullptr,
                  0, nullptr, 0);
    OCIBindByName(stmt, &b2, error, reinterpret_cast<const OraText*>(":id"), 3, &id, 4, 3, &idInd, nullptr, nullptr,
                  0, nullptr, 0);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ++qty;
        id = qty % 10 + 1;
        if (OCIStmtExecute(svc, stmt, error, 1, 0, nullptr, nullptr, 0) != 0) {
            state.SkipWithError("execute failed");
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) StraightSecondsPerExecution = seconds / double(state.iterations());
    state.counters["executions/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    OCITransRollback(svc, error, 0);
    OCIHandleFree(stmt, 4);
    bare.Close();
}

void BM_UpdateThroughTOCICommand(benchmark::State& state) {
    TStandIn& s = StandIn();
    std::unique_ptr<TOCIConnection, TFreeDeleter> connection = ConnectDirectAsScott(s.Here());
    std::unique_ptr<TOCICommand, TFreeDeleter> command(connection->CreateCommand());
    command->SetProp(prAutoCommit, false);
    command->SetSQL(Utf8ToString(UpdateText));
    TOraParamDesc* q = command->FindParam(u"q");
    TOraParamDesc* id = command->FindParam(u"id");
    q->SetParamType(pdInput);
    id->SetParamType(pdInput);
    command->Prepare();
    Integer qty = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ++qty;
        q->SetItemAsInteger(1, qty);
        id->SetItemAsInteger(1, qty % 10 + 1);
        command->Execute(1);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["executions/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (StraightSecondsPerExecution > 0 && state.iterations() > 0)
        state.counters["ratio"] = seconds / double(state.iterations()) / StraightSecondsPerExecution;
    command->Unprepare();
    connection->GetInternalTransaction()->Rollback();
    connection->Disconnect();
    UninstallDirectOCI();
}

}  // namespace

BENCHMARK(BM_UpdateStraightEntryPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateThroughTOCICommand)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
