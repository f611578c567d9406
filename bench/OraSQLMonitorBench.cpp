// What the Oracle SQL monitor costs the application's statements: its company-list query of a
// period (one string parameter), opened and read whole by a new query component on a
// direct-mode session at the stand-in over loopback, without a monitor and with a monitor left
// at its defaults (every output on, nobody listening on port 1000).
//
// The two runs alternate statement by statement, so that the load of a shared machine falls on
// both alike; the monitor is made and freed between statements, outside the timing. Counters:
// microseconds per statement of each, "ratio" of the wall times and "cpu_ratio" of the calling
// thread's processor times (the stand-in serves in this process on threads of its own, so the
// thread's time is the client's alone). The aim is a ratio of at most 1.05.
#include "bench/BenchStandIn.h"
#include "dataaccess/framework/DBMonitorClient.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "dataaccess/oracle/OraSession.h"
#include "testserver/ApplicationStatements.h"
#include "testserver/SampleErp.h"

#include "bench/ThreadCpuTime.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

struct TMonitorStandIn : TBenchStandIn {
    TMonitorStandIn() {
        GenerateSampleErp(engine, {1, 20});
        Start();
    }
};

TMonitorStandIn& MonitorStandIn() {
    static TMonitorStandIn s;
    return s;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct TTimes {
    double wall = 0, cpu = 0;
    Int64 statements = 0, rows = 0;
};

class TApplicationQuery {
public:
    TApplicationQuery() : session_(new TOraSession(nullptr)) {
        session_->SetLoginPrompt(false);
        session_->SetUsername(u"BELMIRA");
        session_->SetPassword(u"belmira");
        session_->SetServer(MonitorStandIn().Here());
        session_->Options()->SetDirect(true);
        session_->Connect();
    }
    ~TApplicationQuery() { session_->Disconnect(); }

    // One statement, timed into Times.
    void Run(TTimes& Times) {
        const double wall = WallSeconds(), cpu = ThreadCpuSeconds();
        std::unique_ptr<TOraQuery, TFreeDeleter> query(new TOraQuery(nullptr));
        query->SetName(u"qrEmpresas");
        query->SetSession(session_.get());
        query->SQL()->SetText(Utf8ToString(
            application_sql::ExpandMacros(application_sql::kCompaniesBelmira, {{"PREF", "BELMIRA"}})));
        // Declared an input, as the application binds it.
        query->ParamByName(u"PERIODO")->SetParamType(ptInput);
        query->ParamByName(u"PERIODO")->SetAsString(u"2015");
        query->Open();
        for (; !query->Eof(); query->Next()) ++Times.rows;
        query.reset();
        Times.cpu += ThreadCpuSeconds() - cpu;
        Times.wall += WallSeconds() - wall;
        ++Times.statements;
    }

private:
    std::unique_ptr<TOraSession, TFreeDeleter> session_;
};

void Report(benchmark::State& State, const char* Name, const TTimes& Times) {
    if (!Times.statements) return;
    State.counters[std::string("us/statement ") + Name] = Times.wall * 1e6 / double(Times.statements);
    State.counters[std::string("rows/statement ") + Name] = double(Times.rows) / double(Times.statements);
}

void BM_ApplicationQueryDefaultMonitorVsNone(benchmark::State& State) {
    TApplicationQuery query;
    TTimes none, monitored;
    // The first statements warm the stand-in and the session: they are not counted.
    TTimes warm;
    query.Run(warm);
    query.Run(warm);
    for (auto _ : State) {
        query.Run(none);
        State.PauseTiming();
        auto* monitor = new TOraSQLMonitor(nullptr);
        State.ResumeTiming();
        query.Run(monitored);
        State.PauseTiming();
        delete monitor;
        State.ResumeTiming();
    }
    Report(State, "none", none);
    Report(State, "monitor", monitored);
    if (none.wall > 0) State.counters["ratio"] = monitored.wall / none.wall;
    if (none.cpu > 0) State.counters["cpu_ratio"] = monitored.cpu / none.cpu;
    GetDBMonitor().WaitIdle(5000);
}

BENCHMARK(BM_ApplicationQueryDefaultMonitorVsNone)->Unit(benchmark::kMicrosecond)->MinTime(4.0);

}  // namespace
