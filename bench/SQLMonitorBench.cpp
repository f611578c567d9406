// What tracing costs the traced thread: one statement event (its start and its end) handed to
// an active monitor with the external monitor output on, against the same monitor with every
// output off. The monitor application is not listening, so the sender thread drops what it
// takes from the ring and the ring never fills; the calling thread only builds the message and
// inserts it under the ring's lock.
#include "dataaccess/framework/DBMonitorClient.h"
#include "tests/support/TestDAComponents.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class TBenchMonitor : public TCustomDASQLMonitor {
    QV_CLASS(TBenchMonitor, TCustomDASQLMonitor)

    explicit TBenchMonitor(TComponent* Owner) : TCustomDASQLMonitor(Owner) {
        if (!ActiveMonitor(StaticClass())) SetActiveMonitor(StaticClass(), this);
    }
};

// A loopback port where nothing listens.
Integer RefusingPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

void TraceStatements(benchmark::State& State, TMonitorOptions Options) {
    TComponent owner(nullptr);
    auto* connection = new TTestDAConnection(&owner);
    connection->SetName(u"Conn");
    auto* dataSet = new TTestDADataSet(&owner);
    dataSet->SetName(u"Qry");
    dataSet->SetConnection(connection);
    TDAParams params;
    params.CreateParam(ftInteger, u"ID", ptInput)->SetAsInteger(7);
    params.CreateParam(ftString, u"NAME", ptInput)->SetAsAnsiString("abc");

    TBenchMonitor monitor(nullptr);
    monitor.DBMonitorOptions()->SetHost(u"127.0.0.1");
    monitor.DBMonitorOptions()->SetPort(RefusingPort());
    monitor.DBMonitorOptions()->SetReconnectTimeout(60000);
    monitor.SetOptions(Options);
    monitor.SetActive(true);
    const String sql = u"UPDATE T SET NAME = :NAME WHERE ID = :ID";
    const TClass cls = TBenchMonitor::StaticClass();
    for (auto _ : State) {
        Integer id = 0;
        TCustomDASQLMonitor::SQLExecute(cls, dataSet, sql, &params, u"Execute", id, true);
        TCustomDASQLMonitor::SQLExecute(cls, dataSet, sql, &params, u"Execute", id, false);
        benchmark::DoNotOptimize(id);
    }
    State.counters["dropped"] = GetDBMonitor().DroppedCount();
    monitor.SetActive(false);
    GetDBMonitor().WaitIdle(5000);
}

void BM_TracedStatementDBMonitor(benchmark::State& State) { TraceStatements(State, {moDBMonitor}); }
void BM_TracedStatementNoOutput(benchmark::State& State) { TraceStatements(State, {}); }

BENCHMARK(BM_TracedStatementDBMonitor)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TracedStatementNoOutput)->Unit(benchmark::kNanosecond);

}  // namespace
