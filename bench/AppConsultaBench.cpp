// "Consultar" of the declaration application for 1,000 and 10,000 counterparts against the
// stand-in over loopback, in direct mode: both passes of the aggregation and one fiscal-address
// lookup per counterpart, into the result table. The round trips one run makes are counted
// through a relay first (not timed); the timed runs go straight to the listener, and a bare TCP
// ping-pong of as many exchanges, with the run's average request and reply sizes, is set beside
// them: time per round trip of the run against the floor loopback itself puts there. The run's
// time is split into the client's (this thread's CPU time) and the stand-in's (the rest of the
// process's CPU time), each per round trip; client_ratio sets the client's against the floor.
#include "app/DataMEsquemas.h"
#include "app/MainEsquemas.h"
#include "bench/BenchStandIn.h"
#include "bench/LoopbackSupport.h"
#include "dataaccess/core/VirtualTable.h"
#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/oracle/OraSession.h"
#include "testserver/SampleErp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

namespace {

// Company "1000" has 1,000 suppliers, company "2000" 10,000: two invoices each, above the
// threshold together, and a fiscal address each.
struct TConsultaStandIn {
    TConsultaStandIn() {
        OraEngine& e = s.engine;
        e.CreateSchema("BELMIRA", "belmira");
        e.CreateTable("BELMIRA", {"CONFIG_EMPRESAS_TBL", {Text("CODEMP", 8), Text("DESEMP", 60), Text("CIF", 20)}});
        e.InTransaction([&] {
            OraTableWriter companies(e, "BELMIRA", "CONFIG_EMPRESAS_TBL");
            companies.Append({OraValue::String("10002015"), OraValue::String("Mil, S.A."), OraValue::String("A58000001")});
            companies.Append({OraValue::String("20002015"), OraValue::String("Diez mil, S.A."), OraValue::String("A58000001")});
            Company("1000", 1000);
            Company("2000", 10000);
        });
        s.Start();
    }

    static ColumnDef Text(const char* name, int size) { return {name, OraType::Varchar2, size, 0, false}; }

    void Company(const std::string& code, int suppliers) {
        OraEngine& e = s.engine;
        const std::string stem = "D" + code.substr(0, 2);
        e.CreateTable("BELMIRA", {stem + "REGISTRO_IVA_DIVISA",
                                  {Text("CODEMP", 4), Text("TIPO", 1), Text("TIPO_NUMFAC", 1),
                                   {"PERIODO", OraType::Number, 4, 0}, Text("TIPO_FACTURA", 1),
                                   {"FECHA", OraType::Date}, Text("CIF", 20), Text("CODCLIPRO", 11),
                                   Text("DESCLIPRO", 45), Text("DOMICILIO", 50), Text("POBLACION", 50),
                                   Text("PROVINCIA", 50), Text("CP", 8), {"TOTAL_FACTURA", OraType::Number, 14, 2},
                                   {"RETENCION", OraType::Number, 14, 2}, Text("CTA_RETENCION", 12), Text("CODPAG", 4)}});
        e.CreateTable("BELMIRA", {stem + "FORMAS_PAGO_TBL", {Text("CODPAG", 4), Text("DESPAG", 40), Text("CONTADO", 1)}});
        for (bool supplier : {true, false})
            e.CreateTable("BELMIRA", {stem + (supplier ? "DIRECCIONES_PROV_TBL" : "DIRECCIONES_CLIE_TBL"),
                                      {Text(supplier ? "CODPRO" : "CODCLI", 11), Text("TIPO_DIRECCION", 10),
                                       Text(supplier ? "DESPRO" : "DESCLI", 45), Text("DOMICILIO", 50),
                                       Text("POBLACION", 50), Text("PROVINCIA", 50), Text("CP", 8)}});
        // The address tables are keyed by counterpart and kind, as the ERP's are: without the
        // key each lookup would read the whole table, dearer the larger the company.
        for (const char* table : {"DIRECCIONES_PROV_TBL", "DIRECCIONES_CLIE_TBL"})
            e.CreateIndex("BELMIRA", stem + table,
                          {std::string(table) == "DIRECCIONES_PROV_TBL" ? "CODPRO" : "CODCLI", "TIPO_DIRECCION"},
                          stem + (std::string(table) == "DIRECCIONES_PROV_TBL" ? "DIR_PROV_PK" : "DIR_CLIE_PK"));
        OraTableWriter terms(e, "BELMIRA", stem + "FORMAS_PAGO_TBL");
        terms.Append({OraValue::String("CO"), OraValue::String("Contado"), OraValue::String("S")});
        OraTableWriter invoices(e, "BELMIRA", stem + "REGISTRO_IVA_DIVISA");
        OraTableWriter addresses(e, "BELMIRA", stem + "DIRECCIONES_PROV_TBL");
        for (int k = 1; k <= suppliers; ++k) {
            char number[12];
            std::snprintf(number, sizeof number, "%08d", k);
            const std::string cif = number + std::string(1, NifLetter(k)), supplier = "P" + std::to_string(k);
            for (int month : {3, 9})
                invoices.Append({OraValue::String(code), OraValue::String("N"), OraValue::String("S"),
                                 OraValue::Integer(2015), OraValue::String("N"),
                                 OraValue::Date(OraDate::FromParts(2015, month, 10, 12, 0)), OraValue::String(cif),
                                 OraValue::String(supplier), OraValue::String("Proveedor " + std::to_string(k)),
                                 OraValue::String("C/ Mayor, 1"), OraValue::String("Madrid"), OraValue::String("Madrid"),
                                 OraValue::String("28001"), OraValue::Number(OraNumber::FromInteger(2000)),
                                 OraValue::Number(OraNumber()), OraValue::String(""), OraValue::String("CO")});
            addresses.Append({OraValue::String(supplier), OraValue::String("FISCAL"),
                              OraValue::String("PROVEEDOR " + std::to_string(k)), OraValue::String("C/ Alcalá, 2"),
                              OraValue::String("Madrid"), OraValue::String("Madrid"), OraValue::String("28014")});
        }
    }

    TBenchStandIn s;
};

TConsultaStandIn& StandIn() {
    static TConsultaStandIn standIn;
    return standIn;
}

// The application connected to the stand-in (or to a relay in front of it), on the company
// with that many counterparts, every VAT type ticked.
struct TAplicacion {
    TAplicacion(const String& server, int counterparts) : datos(new TDMEsquema(nullptr)) {
        datos->Reconecta(server, u"BELMIRA", u"belmira", u"BELMIRA", true);
        estado = std::make_unique<TEstadoMainEsquemas>(datos.get());
        estado->Conectado();
        estado->SetEmpresaIndex(counterparts == 1000 ? 0 : 1);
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

String ServerAt(int port) { return Utf8ToString("127.0.0.1:" + std::to_string(port) + ":ORCL"); }

void BM_ConsultarAgainstPingPong(benchmark::State& state) {
    const int counterparts = int(state.range(0));
    TConsultaStandIn& standIn = StandIn();
    long long roundTrips = 0, request = 0, reply = 0;
    {
        loopback::TCountingRelay relay(uint16_t(standIn.s.listener->Port()));
        TAplicacion counted(ServerAt(relay.Port()), counterparts);
        auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
        settle();
        const long long trips = relay.RoundTrips(), sent = relay.Sent(), received = relay.Received();
        if (counted.Consultar() != counterparts) state.SkipWithError("wrong number of counterparts");
        settle();
        roundTrips = relay.RoundTrips() - trips;
        request = (relay.Sent() - sent) / std::max(1LL, roundTrips);
        reply = (relay.Received() - received) / std::max(1LL, roundTrips);
    }
    TAplicacion app(standIn.s.Here(), counterparts);
    app.Consultar();  // the stand-in's first reads of the tables are not counted
    const auto start = std::chrono::steady_clock::now();
    const double clientStart = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state)
        if (app.Consultar() != counterparts) state.SkipWithError("wrong number of counterparts");
    const double iterations = double(state.iterations());
    const double runNs =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) /
        iterations;
    // The client runs on this thread, the stand-in on its listener's: what the process spent
    // beyond this thread is the stand-in's.
    const double clientNs = (CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID) - clientStart) / iterations;
    const double standInNs = (CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) / iterations - clientNs;
    const double floorNs = loopback::PingPongNanoseconds(request, reply, roundTrips);
    state.counters["round_trips"] = double(roundTrips);
    state.counters["request_bytes"] = double(request);
    state.counters["reply_bytes"] = double(reply);
    state.counters["us_per_round_trip"] = runNs / double(roundTrips) / 1000.0;
    state.counters["pingpong_us_per_round_trip"] = floorNs / double(roundTrips) / 1000.0;
    state.counters["client_cpu_us_per_round_trip"] = clientNs / double(roundTrips) / 1000.0;
    state.counters["standin_cpu_us_per_round_trip"] = standInNs / double(roundTrips) / 1000.0;
    state.counters["ratio"] = runNs / floorNs;
    state.counters["client_ratio"] = clientNs / floorNs;
}
BENCHMARK(BM_ConsultarAgainstPingPong)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsultarAgainstPingPong)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
