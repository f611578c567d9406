// "Consultar" of the declaration application against the stand-in over loopback, in direct
// mode, on the sample ERP schemas as the demo serves them, generated at two sizes whose main
// company declares about 1,000 and 10,000 counterparts: both passes of the aggregation and one
// fiscal-address lookup per counterpart, into the result table. The round trips one run makes
// are counted through a relay first (not timed); the timed runs go straight to the listener,
// and a bare TCP ping-pong of as many exchanges, with the run's average request and reply
// sizes, is set beside them, round after round: medians of the times shown, and of each
// round's ratio between the application and its ping-pongs. The client runs on one
// processor and the stand-in on another, as on two machines, and the ping-pong's two ends
// likewise; a second placement puts all of them on one processor (loopback::Placement says
// why the two are measured apart). Per round trip: the client's
// CPU time (this thread's) against the ping-pong client's, the whole run's wall time against
// the ping-pong's, and the stand-in's CPU time (the rest of the process's) beside the
// ping-pong's wall time. A second ping-pong whose echo works as long as the stand-in did per
// request in user mode before it answers shows what a client that waits that long pays in
// system calls alone. A last benchmark sets the cost per round trip at the larger size against the smaller,
// both run in every round, client and stand-in on two processors.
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
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The generator gives each party about ten invoices: one invoice in twenty makes a new supplier
// and one a new customer, so ten invoices per counterpart make the size asked for.
// Its listener's thread, and the connections' threads that one starts, run on serverCpu.
struct TConsultaStandIn {
    TConsultaStandIn(int counterparts, int serverCpu)
        : erp(GenerateSampleErp(s.engine, {20260101, counterparts * 10})) {
        const loopback::ScopedCpu onServer(serverCpu);
        s.Start();
    }

    TBenchStandIn s;
    SampleErp erp;
};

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

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

String ServerAt(int port) { return Utf8ToString("127.0.0.1:" + std::to_string(port) + ":ORCL"); }

// The application at one size: the round trips of one run counted through a relay (not
// timed), then connected straight to the listener and run once so that the stand-in's first
// reads of the tables are not counted. The application goes before its stand-in.
struct TConsultaMedida {
    TConsultaMedida(int asked, loopback::Placement where) : standIn(asked, where.server), placement(where) {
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
        app = std::make_unique<TAplicacion>(standIn.s.Here());
        const loopback::ScopedCpu onClient(placement.client);
        app->Consultar();
    }

    // One timed run, per round trip in nanoseconds: false when it declared another number of
    // counterparts than the counted run.
    struct TRun {
        double wall = 0, client = 0, standIn = 0, clientUser = 0, standInUser = 0;
    };
    bool Run(TRun& run) const {
        const loopback::ScopedCpu onClient(placement.client);
        const auto start = std::chrono::steady_clock::now();
        const double clientStart = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
        const double processStart = CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
        const double clientUserStart = UserCpuSeconds(RUSAGE_THREAD), processUserStart = UserCpuSeconds(RUSAGE_SELF);
        const bool same = app->Consultar() == counterparts;
        const double client = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID) - clientStart;
        // The client runs on this thread, the stand-in on its listener's: what the process
        // spent beyond this thread is the stand-in's.
        const double standInCpu = CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID) - processStart - client;
        const double clientUser = (UserCpuSeconds(RUSAGE_THREAD) - clientUserStart) * 1e9;
        const double standInUser = (UserCpuSeconds(RUSAGE_SELF) - processUserStart) * 1e9 - clientUser;
        const double wall = double(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
        const double trips = double(std::max(1LL, roundTrips));
        run = {wall / trips, client / trips, standInCpu / trips, clientUser / trips, standInUser / trips};
        return same;
    }

    TConsultaStandIn standIn;
    loopback::Placement placement;
    long long roundTrips = 0, request = 0, reply = 0;
    Integer counterparts = 0;
    std::unique_ptr<TAplicacion> app;
};

// Kept from one benchmark to the next, by size and processors, and let go in main while the
// libraries they use are still there.
std::map<std::pair<int, int>, std::unique_ptr<TConsultaMedida>>& Medidas() {
    static std::map<std::pair<int, int>, std::unique_ptr<TConsultaMedida>> medidas;
    return medidas;
}

// At one size, on one or two processors, or where the scheduler puts it (0); none when the
// process may not use that many processors.
TConsultaMedida* Medida(int asked, int processors) {
    std::optional<loopback::Placement> where =
        processors == 0 ? std::optional<loopback::Placement>(loopback::Placement{}) : loopback::PlacementOn(processors);
    if (!where) return nullptr;
    std::unique_ptr<TConsultaMedida>& medida = Medidas()[{asked, processors}];
    if (!medida) medida = std::make_unique<TConsultaMedida>(asked, *where);
    return medida.get();
}

template <class Field>
std::vector<double> Column(const std::vector<TConsultaMedida::TRun>& runs, Field field) {
    std::vector<double> values;
    for (const TConsultaMedida::TRun& run : runs) values.push_back(run.*field / 1000.0);
    return values;
}

void BM_ConsultarAgainstPingPong(benchmark::State& state) {
    TConsultaMedida* placed = Medida(int(state.range(0)), int(state.range(1)));
    if (!placed) {
        state.SkipWithError("this process may not use that many processors");
        return;
    }
    TConsultaMedida& medida = *placed;
    if (medida.counterparts == 0) state.SkipWithError("no counterparts declared");
    // Each round runs the application and then the ping-pongs of as many exchanges, so that a
    // busy spell of the machine falls on both sides alike; the medians of the rounds are shown.
    std::vector<TConsultaMedida::TRun> runs;
    std::vector<double> floorUs, floorClientUs, busyClientUs;
    // Each round's ratio, from the application and the ping-pongs that ran right after it: a
    // slow spell of the machine that lasts a round moves both sides of it alike.
    std::vector<double> wallRatios, clientRatios, busyClientRatios;
    for (auto _ : state) {
        TConsultaMedida::TRun run;
        if (!medida.Run(run)) state.SkipWithError("another number of counterparts");
        runs.push_back(run);
        state.PauseTiming();
        const double trips = double(medida.roundTrips);
        const loopback::PingPongTimes floor =
            loopback::PingPong(medida.request, medida.reply, medida.roundTrips, 0, medida.placement);
        const loopback::PingPongTimes busyFloor =
            // The stand-in's user-mode work only: the echo pays its own system calls and wake-ups.
            loopback::PingPong(medida.request, medida.reply, medida.roundTrips, run.standInUser, medida.placement);
        floorUs.push_back(floor.wallNs / trips / 1000.0);
        floorClientUs.push_back(floor.clientCpuNs / trips / 1000.0);
        busyClientUs.push_back(busyFloor.clientCpuNs / trips / 1000.0);
        wallRatios.push_back(run.wall / 1000.0 / floorUs.back());
        clientRatios.push_back(run.client / 1000.0 / floorClientUs.back());
        busyClientRatios.push_back(run.client / 1000.0 / busyClientUs.back());
        state.ResumeTiming();
    }
    using TRun = TConsultaMedida::TRun;
    state.counters["counterparts"] = double(medida.counterparts);
    state.counters["round_trips"] = double(medida.roundTrips);
    state.counters["request_bytes"] = double(medida.request);
    state.counters["reply_bytes"] = double(medida.reply);
    state.counters["us_per_round_trip"] = Median(Column(runs, &TRun::wall));
    state.counters["pingpong_us_per_round_trip"] = Median(floorUs);
    state.counters["client_cpu_us_per_round_trip"] = Median(Column(runs, &TRun::client));
    state.counters["pingpong_client_cpu_us_per_round_trip"] = Median(floorClientUs);
    state.counters["busy_pingpong_client_cpu_us_per_round_trip"] = Median(busyClientUs);
    state.counters["standin_cpu_us_per_round_trip"] = Median(Column(runs, &TRun::standIn));
    // In user mode only: each side's own work, without the system calls and wake-ups, whose
    // cost on a shared or virtual machine moves far more than the work does.
    state.counters["client_user_cpu_us_per_round_trip"] = Median(Column(runs, &TRun::clientUser));
    state.counters["standin_user_cpu_us_per_round_trip"] = Median(Column(runs, &TRun::standInUser));
    state.counters["ratio"] = Median(wallRatios);
    state.counters["client_ratio"] = Median(clientRatios);
    state.counters["busy_client_ratio"] = Median(busyClientRatios);
}
BENCHMARK(BM_ConsultarAgainstPingPong)
    ->ArgNames({"counterparts", "processors"})
    ->Args({1000, 2})
    ->Args({1000, 1})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsultarAgainstPingPong)
    ->ArgNames({"counterparts", "processors"})
    ->Args({10000, 2})
    ->Args({10000, 1})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

// The cost per round trip at 10,000 counterparts against 1,000, both sizes run in every round
// (1,000, 10,000, 1,000 again) so that the machine's busy and quiet spells fall on both: the
// median of the rounds' ratios, against the mean of the two smaller runs around the larger.
void BM_ConsultarPerRoundTrip10000Against1000(benchmark::State& state) {
    TConsultaMedida* placedSmall = Medida(1000, 2);
    TConsultaMedida* placedLarge = Medida(10000, 2);
    if (!placedSmall || !placedLarge) {
        state.SkipWithError("this process may not use two processors");
        return;
    }
    TConsultaMedida& small = *placedSmall;
    TConsultaMedida& large = *placedLarge;
    if (small.counterparts == 0 || large.counterparts == 0) state.SkipWithError("no counterparts declared");
    using TRun = TConsultaMedida::TRun;
    std::vector<double> wall, client, standIn, clientUser, standInUser;
    for (auto _ : state) {
        TRun before, run, after;
        if (!small.Run(before) || !large.Run(run) || !small.Run(after))
            state.SkipWithError("another number of counterparts");
        auto ratio = [&](double TRun::*field) { return run.*field / ((before.*field + after.*field) / 2); };
        wall.push_back(ratio(&TRun::wall));
        client.push_back(ratio(&TRun::client));
        standIn.push_back(ratio(&TRun::standIn));
        clientUser.push_back(ratio(&TRun::clientUser));
        standInUser.push_back(ratio(&TRun::standInUser));
    }
    state.counters["round_trip_ratio"] = Median(wall);
    state.counters["client_cpu_ratio"] = Median(client);
    state.counters["standin_cpu_ratio"] = Median(standIn);
    state.counters["client_user_cpu_ratio"] = Median(clientUser);
    state.counters["standin_user_cpu_ratio"] = Median(standInUser);
}
BENCHMARK(BM_ConsultarPerRoundTrip10000Against1000)->Iterations(7)->Unit(benchmark::kMillisecond);

// Under callgrind only (scripts/bench runs it so): the instructions of one run at each size are
// collected, the client's on this thread and the stand-in's on its own, and the script divides
// them by the round trips counted here. Instructions are what the code does, whatever the
// machine's caches and wake-ups cost at the time.
void BM_ConsultarUnderCallgrind(benchmark::State& state) {
    // Callgrind runs one thread at a time whatever the placement.
    TConsultaMedida& medida = *Medida(int(state.range(0)), 0);
    TConsultaMedida::TRun run;
    for (auto _ : state) {
        CALLGRIND_START_INSTRUMENTATION;
        const bool same = medida.Run(run);
        CALLGRIND_STOP_INSTRUMENTATION;
        if (!same) state.SkipWithError("another number of counterparts");
    }
    state.counters["round_trips"] = double(medida.roundTrips);
    state.counters["counterparts"] = double(medida.counterparts);
}
const bool underCallgrind = [] {
    if (RUNNING_ON_VALGRIND)
        for (int asked : {1000, 10000})
            benchmark::RegisterBenchmark("BM_ConsultarUnderCallgrind", BM_ConsultarUnderCallgrind)
                ->Arg(asked)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    Medidas().clear();
    benchmark::Shutdown();
    return 0;
}
