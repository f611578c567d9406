// "Consultar" of the declaration application against the stand-in over loopback, in direct
// mode, on the sample ERP schemas as the demo serves them, generated at two sizes whose main
// company declares about 1,000 and 10,000 counterparts: both passes of the aggregation and one
// fiscal-address lookup per counterpart, into the result table. The round trips one run makes
// are counted through a relay first (not timed); the timed runs go straight to the listener,
// and a bare TCP ping-pong of as many exchanges, with the run's average request and reply
// sizes, is set beside them, round after round, medians shown. Per round trip: the client's
// CPU time (this thread's) against the ping-pong client's, the whole run's wall time against
// the ping-pong's, and the stand-in's CPU time (the rest of the process's) beside the
// ping-pong's wall time. A second ping-pong whose echo works as long as the stand-in did per
// request before it answers shows what a client that waits that long pays in system calls
// alone.
#include "app/DataMEsquemas.h"
#include "app/MainEsquemas.h"
#include "bench/BenchStandIn.h"
#include "bench/LoopbackSupport.h"
#include "bench/ThreadCpuTime.h"
#include "dataaccess/core/VirtualTable.h"
#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/oracle/OraSession.h"
#include "testserver/SampleErp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The generator gives each party about ten invoices: one invoice in twenty makes a new supplier
// and one a new customer, so ten invoices per counterpart make the size asked for.
struct TConsultaStandIn {
    explicit TConsultaStandIn(int counterparts) : erp(GenerateSampleErp(s.engine, {20260101, counterparts * 10})) {
        s.Start();
    }

    TBenchStandIn s;
    SampleErp erp;
};

TConsultaStandIn& StandIn(int counterparts) {
    static std::map<int, std::unique_ptr<TConsultaStandIn>> standIns;
    std::unique_ptr<TConsultaStandIn>& standIn = standIns[counterparts];
    if (!standIn) standIn = std::make_unique<TConsultaStandIn>(counterparts);
    return *standIn;
}

// The application connected to the stand-in (or to a relay in front of it) as the first
// layout's user, on the first company of the latest period, every VAT type ticked.
struct TAplicacion {
    explicit TAplicacion(const String& server) : datos(new TDMEsquema(nullptr)) {
        datos->Reconecta(server, u"BELMIRA", u"belmira", u"BELMIRA", true);
        estado = std::make_unique<TEstadoMainEsquemas>(datos.get());
        estado->Conectado();
        estado->SetEmpresaIndex(0);
        for (TTipoIva& tipo : estado->ListaTiposIva) tipo.Marcado = true;
    }
    ~TAplicacion() {
        estado.reset();
        datos->SesionOracle->Disconnect();
    }
    Integer Consultar() {
        estado->Consulta();
        return datos->DATOS->RecordCount();
    }

    std::unique_ptr<TDMEsquema, TFreeDeleter> datos;
    std::unique_ptr<TEstadoMainEsquemas> estado;
};

double CpuNanoseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

double Median(std::vector<double>& values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

String ServerAt(int port) { return Utf8ToString("127.0.0.1:" + std::to_string(port) + ":ORCL"); }

void BM_ConsultarAgainstPingPong(benchmark::State& state) {
    TConsultaStandIn& standIn = StandIn(int(state.range(0)));
    long long roundTrips = 0, request = 0, reply = 0;
    Integer counterparts = 0;
    {
        loopback::TCountingRelay relay(uint16_t(standIn.s.listener->Port()));
        TAplicacion counted(ServerAt(relay.Port()));
        auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
        settle();
        const long long trips = relay.RoundTrips(), sent = relay.Sent(), received = relay.Received();
        counterparts = counted.Consultar();
        settle();
        roundTrips = relay.RoundTrips() - trips;
        request = (relay.Sent() - sent) / std::max(1LL, roundTrips);
        reply = (relay.Received() - received) / std::max(1LL, roundTrips);
    }
    if (counterparts == 0) state.SkipWithError("no counterparts declared");
    TAplicacion app(standIn.s.Here());
    app.Consultar();  // the stand-in's first reads of the tables are not counted
    // Each round runs the application and then the ping-pongs of as many exchanges, so that a
    // busy spell of the machine falls on both sides alike; the medians of the rounds are shown.
    const double trips = double(roundTrips);
    std::vector<double> runNs, clientNs, standInNs, clientUserNs, standInUserNs, floorNs, floorClientNs, busyClientNs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double clientStart = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
        const double processStart = CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
        const double clientUserStart = UserCpuSeconds(RUSAGE_THREAD), processUserStart = UserCpuSeconds(RUSAGE_SELF);
        if (app.Consultar() != counterparts) state.SkipWithError("another number of counterparts");
        const double client = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID) - clientStart;
        // The client runs on this thread, the stand-in on its listener's: what the process
        // spent beyond this thread is the stand-in's.
        const double standIn = CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID) - processStart - client;
        const double clientUser = (UserCpuSeconds(RUSAGE_THREAD) - clientUserStart) * 1e9;
        standInUserNs.push_back((UserCpuSeconds(RUSAGE_SELF) - processUserStart) * 1e9 - clientUser);
        clientUserNs.push_back(clientUser);
        runNs.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count()));
        clientNs.push_back(client);
        standInNs.push_back(standIn);
        state.PauseTiming();
        const loopback::PingPongTimes floor = loopback::PingPong(request, reply, roundTrips);
        const loopback::PingPongTimes busyFloor = loopback::PingPong(request, reply, roundTrips, standIn / trips);
        floorNs.push_back(floor.wallNs);
        floorClientNs.push_back(floor.clientCpuNs);
        busyClientNs.push_back(busyFloor.clientCpuNs);
        state.ResumeTiming();
    }
    auto perTripUs = [&](std::vector<double>& values) { return Median(values) / trips / 1000.0; };
    state.counters["counterparts"] = double(counterparts);
    state.counters["round_trips"] = trips;
    state.counters["request_bytes"] = double(request);
    state.counters["reply_bytes"] = double(reply);
    state.counters["us_per_round_trip"] = perTripUs(runNs);
    state.counters["pingpong_us_per_round_trip"] = perTripUs(floorNs);
    state.counters["client_cpu_us_per_round_trip"] = perTripUs(clientNs);
    state.counters["pingpong_client_cpu_us_per_round_trip"] = perTripUs(floorClientNs);
    state.counters["busy_pingpong_client_cpu_us_per_round_trip"] = perTripUs(busyClientNs);
    state.counters["standin_cpu_us_per_round_trip"] = perTripUs(standInNs);
    // In user mode only: each side's own work, without the system calls and wake-ups, whose
    // cost on a shared or virtual machine moves far more than the work does.
    state.counters["client_user_cpu_us_per_round_trip"] = perTripUs(clientUserNs);
    state.counters["standin_user_cpu_us_per_round_trip"] = perTripUs(standInUserNs);
    state.counters["ratio"] = Median(runNs) / Median(floorNs);
    state.counters["client_ratio"] = Median(clientNs) / Median(floorClientNs);
}
BENCHMARK(BM_ConsultarAgainstPingPong)->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsultarAgainstPingPong)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
