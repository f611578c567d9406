// What tracing costs the traced thread: one statement event (its start and its end) handed to
// an active monitor with the external monitor output on, against the same monitor with every
// output off. Without a monitor application listening, nothing is built while no connect is
// due; with one listening, the calling thread takes what the messages are made of and inserts
// them under the ring's lock, and the sender thread makes their texts and writes them out.
//
// Times are the calling thread's processor time. Every DrainEvery statements the run waits
// for the sender to catch up (asleep, so it costs that time little): a full ring drops new messages, and a run that
// mostly drops would measure the dropping instead of the queueing. "dropped" counts the
// messages dropped in the run, and should be 0.
#include "dataaccess/framework/DBMonitorClient.h"
#include "tests/support/TestDAComponents.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

class TBenchMonitor : public TCustomDASQLMonitor {
    QV_CLASS(TBenchMonitor, TCustomDASQLMonitor)

    explicit TBenchMonitor(TComponent* Owner) : TCustomDASQLMonitor(Owner) {
        if (!ActiveMonitor(StaticClass())) SetActiveMonitor(StaticClass(), this);
    }
};

// A monitor application in miniature: accepts connections on a loopback port and reads and
// discards what arrives, until it is destroyed.
class TDrainingListener {
public:
    TDrainingListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~TDrainingListener() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    Integer Port() const { return port_; }

private:
    void Run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            int peer = ::accept(fd_, nullptr, nullptr);
            if (peer < 0) continue;
            char buffer[65536];
            while (!stop_) {
                pollfd q{peer, POLLIN, 0};
                if (::poll(&q, 1, 100) <= 0) continue;
                if (::recv(peer, buffer, sizeof buffer, 0) <= 0) break;
            }
            ::close(peer);
        }
    }

    int fd_ = -1;
    Integer port_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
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

// Two messages a statement: the ring (TDBMonitor::RingSize) holds this many statements with room
// to spare.
constexpr Integer DrainEvery = 400;

void TraceStatements(benchmark::State& State, TMonitorOptions Options, Integer Port = 0) {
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
    monitor.DBMonitorOptions()->SetPort(Port ? Port : RefusingPort());
    monitor.DBMonitorOptions()->SetReconnectTimeout(60000);
    monitor.SetOptions(Options);
    monitor.SetActive(true);
    const String sql = u"UPDATE T SET NAME = :NAME WHERE ID = :ID";
    const TClass cls = TBenchMonitor::StaticClass();
    TDBMonitor& client = GetDBMonitor();
    client.WaitIdle(5000);
    const Integer droppedBefore = client.DroppedCount();
    Integer sinceDrain = 0;
    for (auto _ : State) {
        Integer id = 0;
        TCustomDASQLMonitor::SQLExecute(cls, dataSet, sql, &params, u"Execute", id, true);
        TCustomDASQLMonitor::SQLExecute(cls, dataSet, sql, &params, u"Execute", id, false);
        benchmark::DoNotOptimize(id);
        if (++sinceDrain == DrainEvery) {
            sinceDrain = 0;
            client.WaitIdle(5000);
        }
    }
    State.counters["dropped"] = client.DroppedCount() - droppedBefore;
    monitor.SetActive(false);
    GetDBMonitor().WaitIdle(5000);
}

void BM_TracedStatementDBMonitor(benchmark::State& State) { TraceStatements(State, {moDBMonitor}); }
// The same with a monitor application listening: every event is built and queued for it.
void BM_TracedStatementDBMonitorListening(benchmark::State& State) {
    TDrainingListener listener;
    TraceStatements(State, {moDBMonitor}, listener.Port());
}
void BM_TracedStatementNoOutput(benchmark::State& State) { TraceStatements(State, {}); }

// The listening run goes first: after the run where nothing listens, the process-wide client
// waits out its reconnect time and would build nothing for a listener either.
BENCHMARK(BM_TracedStatementDBMonitorListening)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TracedStatementDBMonitor)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TracedStatementNoOutput)->Unit(benchmark::kNanosecond);

}  // namespace
