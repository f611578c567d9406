// Direct statements over loopback TCP against the stand-in: executions of a prepared
// one-round-trip statement with a bind, set against the floor of a bare TCP ping-pong that
// exchanges messages of the same sizes with an echo thread; and rows per second of a
// 100,000-row query fetched 100 rows at a time.
#include "dataaccess/oranet/NetDirect.h"

#include "dataaccess/oracle/OraCall.h"
#include "testserver/OraListener.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int FetchRows = 100000;

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int ListenOnLoopback(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
    return fd;
}

int ConnectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

bool ReadExact(int fd, char* buffer, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::recv(fd, buffer, count, 0);
        if (n <= 0)
            return false;
        buffer += n;
        count -= std::size_t(n);
    }
    return true;
}

bool WriteExact(int fd, const char* buffer, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::send(fd, buffer, count, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        buffer += n;
        count -= std::size_t(n);
    }
    return true;
}

// Relays one client to the stand-in and counts the bytes of each direction.
class TCountingRelay {
public:
    explicit TCountingRelay(uint16_t target) {
        listenFd_ = ListenOnLoopback(port_);
        thread_ = std::thread([this, target] { Run(target); });
    }
    ~TCountingRelay() {
        stop_ = true;
        thread_.join();
        ::close(listenFd_);
    }
    uint16_t Port() const { return port_; }
    long long Sent() const { return sent_; }
    long long Received() const { return received_; }

private:
    void Run(uint16_t target) {
        pollfd accept{listenFd_, POLLIN, 0};
        if (::poll(&accept, 1, 5000) <= 0)
            return;
        const int client = ::accept(listenFd_, nullptr, nullptr);
        const int server = ConnectTo(target);
        char buffer[8192];
        while (!stop_) {
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(fds, 2, 20) <= 0)
                continue;
            if (fds[0].revents) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0 || !WriteExact(server, buffer, std::size_t(n)))
                    break;
                sent_ += n;
            }
            if (fds[1].revents) {
                const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
                if (n <= 0 || !WriteExact(client, buffer, std::size_t(n)))
                    break;
                received_ += n;
            }
        }
        ::close(client);
        ::close(server);
    }

    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long long> sent_{0}, received_{0};
    std::thread thread_;
};

// The handles of one logged-on session and one statement.
struct TSession {
    void* error = nullptr;
    void* server = nullptr;
    void* context = nullptr;
    void* session = nullptr;
    void* statement = nullptr;

    explicit TSession(const std::string& connect) {
        OCIHandleAlloc(GlobalOCIEnv, &error, 2, 0, nullptr);
        OCIHandleAlloc(GlobalOCIEnv, &server, 8, 0, nullptr);
        OCIHandleAlloc(GlobalOCIEnv, &context, 3, 0, nullptr);
        OCIHandleAlloc(GlobalOCIEnv, &session, 9, 0, nullptr);
        OCIServerAttach(server, error, reinterpret_cast<const OraText*>(connect.data()), sb4(connect.size()), 0);
        OCIAttrSet1(context, 3, server, 0, 6, error);
        OCIAttrSet1(session, 9, const_cast<char*>("scott"), 5, 22, error);
        OCIAttrSet1(session, 9, const_cast<char*>("tiger"), 5, 23, error);
        if (OCISessionBegin(context, error, session, 1, 0) != 0)
            throw std::runtime_error("logon failed");
        OCIHandleAlloc(GlobalOCIEnv, &statement, 4, 0, nullptr);
    }
    ~TSession() {
        OCIHandleFree(statement, 4);
        OCISessionEnd(context, error, session, 0);
        for (void* h : {session, context, server, error})
            OCIHandleFree(h, 0);
    }
    void Prepare(const std::string& sql) {
        OCIStmtPrepare(statement, error, reinterpret_cast<const OraText*>(sql.data()), ub4(sql.size()), 1, 0);
    }
    sword Execute() { return OCIStmtExecute(context, statement, error, 1, 0, nullptr, nullptr, 0); }
};

struct TFixture {
    OraEngine engine;
    std::unique_ptr<OraListener> listener;
    std::string connect;

    TFixture() {
        engine.CreateSchema("SCOTT", "tiger");
        engine.CreateTable("SCOTT", TableDef{"NUMS", {{"N", OraType::Number, 6, 0}, {"TXT", OraType::Varchar2, 20}}});
        engine.InTransaction([&] {
            OraTableWriter w(engine, "SCOTT", "NUMS");
            for (int k = 1; k <= FetchRows; ++k)
                w.Append({OraValue::Integer(k), OraValue::String("row " + std::to_string(k))});
        });
        listener = std::make_unique<OraListener>(engine, OraServerOptions{});
        listener->Start();
        connect = "127.0.0.1:" + std::to_string(listener->Port()) + ":ORCL";
        RegisterDirectOCIClient();
        InstallDirectOCI();
    }
};

TFixture& Shared() {
    static TFixture fixture;
    return fixture;
}

// Prepares sql and binds an integer to its placeholder when it has one.
void PrepareWithBind(TSession& s, const std::string& sql, Integer& value) {
    s.Prepare(sql);
    void* bind = nullptr;
    if (sql.find(':') != std::string::npos)
        OCIBindByPos(s.statement, &bind, s.error, 1, &value, 4, 3, nullptr, nullptr, nullptr, 0, nullptr, 0);
}

// The bytes one execute of the prepared statement sends and receives.
void MeasureExchange(TFixture& f, const std::string& sql, long long& request, long long& reply) {
    TCountingRelay relay(uint16_t(f.listener->Port()));
    TSession s("127.0.0.1:" + std::to_string(relay.Port()) + ":ORCL");
    Integer value = 12345;
    PrepareWithBind(s, sql, value);
    s.Execute();
    auto settle = [&] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
    settle();
    const long long sent = relay.Sent(), received = relay.Received();
    s.Execute();
    settle();
    request = relay.Sent() - sent;
    reply = relay.Received() - received;
}

// N exchanges of those sizes with an echo thread; answers the nanoseconds taken.
double PingPongNanoseconds(long long request, long long reply, long long count) {
    uint16_t port = 0;
    const int listenFd = ListenOnLoopback(port);
    std::thread echo([&] {
        const int peer = ::accept(listenFd, nullptr, nullptr);
        int on = 1;
        ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const std::size_t requestSize = std::size_t(request), replySize = std::size_t(reply);
        std::vector<char> incoming(requestSize), outgoing(replySize, 'r');
        for (long long k = 0; k < count; ++k)
            if (!ReadExact(peer, incoming.data(), incoming.size()) ||
                !WriteExact(peer, outgoing.data(), outgoing.size()))
                break;
        ::close(peer);
    });
    const int fd = ConnectTo(port);
    const std::size_t requestSize = std::size_t(request), replySize = std::size_t(reply);
    std::vector<char> outgoing(requestSize, 'q'), incoming(replySize);
    const auto start = std::chrono::steady_clock::now();
    for (long long k = 0; k < count; ++k) {
        WriteExact(fd, outgoing.data(), outgoing.size());
        ReadExact(fd, incoming.data(), incoming.size());
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ::close(fd);
    echo.join();
    ::close(listenFd);
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

// The query is the statement measured; the empty block shows what the stand-in's own work
// on a query adds, since it answers that block without its SQL engine.
void BM_PreparedExecuteAgainstPingPong(benchmark::State& state, const char* sql) {
    TFixture& f = Shared();
    long long request = 0, reply = 0;
    MeasureExchange(f, sql, request, reply);
    TSession s(f.connect);
    Integer value = 12345;
    PrepareWithBind(s, sql, value);
    s.Execute();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (s.Execute() != 0)
            state.SkipWithError("execute failed");
    const double executeNs =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    const long long n = state.iterations();
    const double floorNs = PingPongNanoseconds(request, reply, n);
    state.counters["request_bytes"] = double(request);
    state.counters["reply_bytes"] = double(reply);
    state.counters["execute_us"] = executeNs / double(n) / 1000.0;
    state.counters["pingpong_us"] = floorNs / double(n) / 1000.0;
    state.counters["ratio"] = executeNs / floorNs;
}
BENCHMARK_CAPTURE(BM_PreparedExecuteAgainstPingPong, QueryWithBind, "SELECT :V FROM DUAL")
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PreparedExecuteAgainstPingPong, EmptyBlock, "Begin Null; End;")
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);

void BM_Fetch100000RowsBy100(benchmark::State& state) {
    TFixture& f = Shared();
    TSession s(f.connect);
    s.Prepare("SELECT N, TXT FROM NUMS ORDER BY N");
    std::vector<Integer> numbers(100);
    std::vector<char> texts(100 * 21);
    void* define = nullptr;
    long long rows = 0;
    for (auto _ : state) {
        if (s.Execute() != 0)
            state.SkipWithError("execute failed");
        OCIDefineByPos(s.statement, &define, s.error, 1, numbers.data(), 4, 3, nullptr, nullptr, nullptr, 0);
        OCIDefineByPos(s.statement, &define, s.error, 2, texts.data(), 21, 5, nullptr, nullptr, nullptr, 0);
        sword status = 0;
        while (status == 0)
            status = OCIStmtFetch(s.statement, s.error, 100, 2, 0);
        ub4 count = 0;
        OCIAttrGet1(s.statement, 4, &count, nullptr, 9, s.error);
        if (status != 100 || count != FetchRows)
            state.SkipWithError("fetch did not end after every row");
        rows += count;
    }
    state.counters["rows_per_second"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Fetch100000RowsBy100)->Unit(benchmark::kMillisecond);

}  // namespace
