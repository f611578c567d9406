// Direct statements over loopback TCP against the stand-in: executions of a prepared
// one-round-trip statement with a bind, set against the floor of a bare TCP ping-pong that
// exchanges messages of the same sizes with an echo thread; and rows per second of a
// 100,000-row query fetched 100 rows at a time; and a query with binds through the server-access
// layer's command, on a connection with and without ThreadSafety.
#include "dataaccess/oranet/NetDirect.h"

#include "bench/BenchStandIn.h"
#include "bench/LoopbackSupport.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClasses.h"
#include "platform/rtl/CodePage.h"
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

using namespace loopback;

constexpr int FetchRows = 100000;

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
        listener = std::make_unique<OraListener>(engine, ServingOptions());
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

// One thread's query with two binds through the server-access layer: prepared once, then
// bound, executed and its row fetched per iteration. Argument 1 runs it on a ThreadSafety
// connection, whose client calls each take the connection's busy guard; 0 without it.
void BM_QueryWithBindsThroughTOCICommand(benchmark::State& state) {
    TFixture& f = Shared();
    std::unique_ptr<TOCIConnection, TFreeDeleter> connection(new TOCIConnection());
    connection->SetProp(prDirect, true);
    connection->SetProp(prThreadSafety, state.range(0) != 0);
    connection->SetUsername(u"SCOTT");
    connection->SetPassword(u"tiger");
    connection->SetServer(Utf8ToString(f.connect));
    connection->Connect(String());
    std::unique_ptr<TOCICommand, TFreeDeleter> command(connection->CreateCommand());
    command->SetSQL(u"SELECT :A + 1, 'w' || :B FROM DUAL");
    TOraParamDesc* a = command->FindParam(u"A");
    TOraParamDesc* b = command->FindParam(u"B");
    a->SetDataType(dcInt32);
    b->SetDataType(dcAnsiString);
    b->SetSize(40);
    command->Prepare();
    Integer sum = 0;
    sb2 sumIndicator = 0;
    char word[41] = {};
    sb2 wordIndicator = 0;
    Integer round = 0;
    for (auto _ : state) {
        ++round;
        a->SetItemAsInteger(1, round);
        b->SetItemAsAnsiString(1, AnsiString("r") + AnsiString(std::to_string(round % 1000)));
        command->Execute(1);
        command->DefineData(1, dcInt32, dcUnknown, 4, &sum, &sumIndicator);
        command->DefineData(2, dcAnsiString, dcUnknown, 40, word, &wordIndicator);
        if (command->InternalFetch(1) != 1 || sum != round + 1) {
            state.SkipWithError("wrong row");
            break;
        }
    }
    state.counters["queries/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    command->Unprepare();
    connection->Disconnect();
}
BENCHMARK(BM_QueryWithBindsThroughTOCICommand)->Arg(0)->Arg(1)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
