// Connecting and disconnecting a session to the stand-in over loopback in direct mode: through
// the local pool (the logon happens once, later connects take the idle session) against a fresh
// logon every time. The pooled run's "ratio" counter is its time per connect over the fresh
// run's, measured once in the same process.
#include "bench/BenchStandIn.h"
#include "dataaccess/oracle/OraConnectionPool.h"
#include "dataaccess/oracle/OraSession.h"

#include "platform/rtl/CodePage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

struct TSessionStandIn : TBenchStandIn {
    TSessionStandIn() { Start(); }
};

TSessionStandIn& SessionStandIn() {
    static TSessionStandIn s;
    return s;
}

std::unique_ptr<TOraSession, TFreeDeleter> BenchSession(bool pooling) {
    std::unique_ptr<TOraSession, TFreeDeleter> session(new TOraSession(nullptr));
    session->SetLoginPrompt(false);
    session->SetUsername(u"SCOTT");
    session->SetPassword(u"tiger");
    session->SetServer(SessionStandIn().Here());
    session->Options()->SetDirect(true);
    session->SetPooling(pooling);
    return session;
}

double FreshSecondsPerConnect = 0;

double RunConnects(benchmark::State& state, TOraSession* session) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        session->Connect();
        session->Disconnect();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["connects/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    return state.iterations() ? seconds / double(state.iterations()) : 0;
}

void BM_FreshDirectLogon(benchmark::State& state) {
    auto session = BenchSession(false);
    FreshSecondsPerConnect = RunConnects(state, session.get());
    state.counters["ms"] = FreshSecondsPerConnect * 1000;
}

void BM_ConnectThroughLocalPool(benchmark::State& state) {
    auto session = BenchSession(true);
    const double perConnect = RunConnects(state, session.get());
    state.counters["ms"] = perConnect * 1000;
    if (FreshSecondsPerConnect > 0) state.counters["ratio"] = perConnect / FreshSecondsPerConnect;
    session.reset();
    TOraConnectionPoolManager::Clear();
}

}  // namespace

BENCHMARK(BM_FreshDirectLogon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConnectThroughLocalPool)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
