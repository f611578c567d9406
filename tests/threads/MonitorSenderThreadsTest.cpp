// Messages and statements with a parameter traced to the external monitor from several threads while the monitor output is
// switched on and off, its options change, and the monitor application takes and drops
// connections: the traced threads queue, the sender thread alone writes, and every connection
// the application takes begins with the start-up message.
#include "dataaccess/framework/DBMonitorClient.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "platform/rtl/Strings.h"
#include "tests/platform/net/LoopbackListener.h"
#include "tests/support/AwaitCondition.h"
#include "tests/threads/ThreadsSupport.h"

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int TracingThreads = 4;
constexpr int SwitchRounds = 30;
// The application drops each connection itself after this many bytes: a full ring may drop the
// finishing message of an output switched off, and its connection then serves the next one.
constexpr std::size_t BytesBeforeDropping = 256;
// How long one wait of the application for a connection or for bytes lasts before it looks
// whether the test is over; only a step of its loop, never a verdict.
constexpr int ApplicationStepMs = 20;

constexpr Byte StartupMessageType = 0x02;

// The monitor application on a loopback port: takes connections one after another, reads each
// until the client closes it or it drops it itself, and records how many it took and how each
// one began.
class TMonitorApplication {
public:
    TMonitorApplication() : FThread([this] { Run(); }) {}
    ~TMonitorApplication() {
        FStop = true;
        FThread.join();
    }
    uint16_t Port() const { return FListener.Port(); }
    int Connections() const { return FConnections; }
    int BadStarts() const { return FBadStarts; }
    long long Bytes() const { return FBytes; }

private:
    void Run() {
        while (!FStop) {
            loopback::Peer peer = FListener.Accept(ApplicationStepMs);
            if (!peer.Valid()) continue;
            ++FConnections;
            Serve(peer);
        }
    }
    // Reads until the client closes, the test ends or enough bytes came.
    void Serve(loopback::Peer& Peer) {
        std::size_t read = 0;
        bool first = true;
        while (!FStop) {
            pollfd p{Peer.Handle(), POLLIN, 0};
            if (::poll(&p, 1, ApplicationStepMs) <= 0) continue;
            Byte buffer[512];
            const ssize_t n = ::recv(Peer.Handle(), buffer, sizeof buffer, 0);
            if (n <= 0) break;
            if (first && buffer[0] != StartupMessageType) ++FBadStarts;
            first = false;
            read += std::size_t(n);
            FBytes += n;
            if (read >= BytesBeforeDropping) break;
        }
    }

    loopback::Listener FListener;
    std::atomic<bool> FStop = false;
    std::atomic<int> FConnections = 0;
    std::atomic<int> FBadStarts = 0;
    std::atomic<long long> FBytes = 0;
    std::thread FThread;
};

TOraSQLMonitor* NewDBMonitorOutput(uint16_t Port) {
    auto* monitor = new TOraSQLMonitor(nullptr);
    monitor->DBMonitorOptions()->SetHost(u"127.0.0.1");
    monitor->DBMonitorOptions()->SetPort(Port);
    // Every delivery may connect again at once, so drops are followed by new connections.
    monitor->DBMonitorOptions()->SetReconnectTimeout(0);
    monitor->SetOptions(TMonitorOptions{moDBMonitor});
    return monitor;
}

}  // namespace

TEST(MonitorSenderThreads, TracesFromManyThreadsWhileTheMonitorComesAndGoes) {
    TMonitorApplication application;
    // The tracers trace only while a round's output is configured, and never while the next
    // round's monitor is made and configured: the first trace that reaches a monitor created in
    // code starts its output, which must start with the round's options (a trace from the
    // round before, let through by a flag it read once, would start it on the defaults). A
    // tracer's round of traces is one turn: the monitor of the next round is made once every
    // turn begun in the round before has ended.
    std::mutex turns;
    std::condition_variable turnsChanged;
    bool configured = false;
    bool done = false;
    int tracing = 0;
    std::atomic<long long> traced = 0;
    std::vector<std::string> reports;
    std::thread tracers([&] {
        reports = RunTogether(TracingThreads, [&](int thread) {
            const String text = u"SELECT " + IntToStr(thread) + u" FROM DUAL";
            // A statement's parameter changes between traces while the sender makes the texts of
            // the messages queued before.
            TDAParams params;
            params.CreateParam(ftString, u"NAME", ptInput);
            Integer id = 0;
            Integer round = 0;
            for (;;) {
                {
                    std::unique_lock lock(turns);
                    turnsChanged.wait(lock, [&] { return configured || done; });
                    if (done) break;
                    ++tracing;
                }
                TCustomDASQLMonitor::CustomMessage(TOraSQLMonitor::StaticClass(), nullptr, text);
                params.Items(0)->SetAsString(text + IntToStr(++round));
                TCustomDASQLMonitor::SQLExecute(TOraSQLMonitor::StaticClass(), nullptr, text, &params, u"Execute", id,
                                                true);
                TCustomDASQLMonitor::SQLExecute(TOraSQLMonitor::StaticClass(), nullptr, text, &params, u"Execute", id,
                                                false);
                ++traced;
                {
                    std::lock_guard lock(turns);
                    --tracing;
                }
                turnsChanged.notify_all();
            }
            return std::string();
        });
    });
    auto setConfigured = [&](bool Value) {
        {
            std::lock_guard lock(turns);
            configured = Value;
        }
        turnsChanged.notify_all();
    };
    for (int round = 0; round < SwitchRounds; ++round) {
        const int before = application.Connections();
        {
            // Blocked, not spinning: the turns of the round before end first.
            std::unique_lock lock(turns);
            const bool ended = qv::test::AwaitOn(turnsChanged, lock, "the traces of the round before to end",
                                                 [&] { return tracing == 0; });
            EXPECT_TRUE(ended);
            if (!ended) break;
        }
        TOraSQLMonitor* monitor = NewDBMonitorOutput(application.Port());
        setConfigured(true);
        // The owner changes an option while the first traces start the output, as a settings
        // dialog of the application would.
        monitor->DBMonitorOptions()->SetSendTimeout(DBMonitorDefaultSendTimeout + round);
        // The application took a connection of this round's output before the output goes again.
        const bool served = qv::test::AwaitCondition("a connection of round " + std::to_string(round),
                                                     [&] { return application.Connections() > before; },
                                                     [] { std::this_thread::yield(); });
        // Traces already begun go on while the output goes.
        setConfigured(false);
        monitor->Free();
        EXPECT_TRUE(served);
        if (!served) break;
    }
    {
        std::lock_guard lock(turns);
        done = true;
    }
    turnsChanged.notify_all();
    tracers.join();
    EXPECT_EQ(Failures(reports), "");
    EXPECT_TRUE(GetDBMonitor().WaitIdle(Cardinal(qv::test::HangLimitMs())));
    EXPECT_GT(traced, 0);
    EXPECT_GE(application.Connections(), SwitchRounds);
    EXPECT_EQ(application.BadStarts(), 0);
    EXPECT_GT(application.Bytes(), 0);
}

namespace {

// A monitor with the framework's own parameter texts, which the sender thread makes from the
// values the traced threads took.
class TPlainMonitor : public TCustomDASQLMonitor {
    QV_CLASS(TPlainMonitor, TCustomDASQLMonitor)

    explicit TPlainMonitor(TComponent* Owner) : TCustomDASQLMonitor(Owner) { SetActiveMonitor(StaticClass(), this); }
};

constexpr int StatementsPerThread = 2000;

TEST(MonitorSenderThreads, ParametersChangeWhileTheSenderMakesTheTextsOfEarlierTraces) {
    TMonitorApplication application;
    auto* monitor = new TPlainMonitor(nullptr);
    monitor->DBMonitorOptions()->SetHost(u"127.0.0.1");
    monitor->DBMonitorOptions()->SetPort(application.Port());
    monitor->DBMonitorOptions()->SetReconnectTimeout(0);
    monitor->SetOptions(TMonitorOptions{moDBMonitor});
    const auto reports = RunTogether(TracingThreads, [&](int thread) {
        TDAParams params;
        TDAParam* name = params.CreateParam(ftString, u"NAME", ptInput);
        TDAParam* amount = params.CreateParam(ftFloat, u"AMOUNT", ptInput);
        const String sql = u"UPDATE T SET NAME = :NAME, AMOUNT = :AMOUNT WHERE ID = " + IntToStr(thread);
        Integer id = 0;
        for (int i = 0; i < StatementsPerThread; ++i) {
            name->SetAsString(u"name " + IntToStr(i));
            amount->SetAsFloat(i * 0.5);
            TCustomDASQLMonitor::SQLExecute(TPlainMonitor::StaticClass(), nullptr, sql, &params, u"Execute", id, true);
            TCustomDASQLMonitor::SQLExecute(TPlainMonitor::StaticClass(), nullptr, sql, &params, u"Execute", id, false);
        }
        return std::string();
    });
    EXPECT_EQ(Failures(reports), "");
    EXPECT_TRUE(GetDBMonitor().WaitIdle(Cardinal(qv::test::HangLimitMs())));
    EXPECT_TRUE(qv::test::AwaitCondition("the application to read the statements", [&] { return application.Bytes() > 0; },
                                         [] { std::this_thread::yield(); }));
    monitor->Free();
}

}  // namespace
