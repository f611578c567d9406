// The stand-in's aggregation statement over a VAT register of 100,000 generated invoices.
#include "testserver/ApplicationStatements.h"
#include "testserver/SampleErp.h"

#include <benchmark/benchmark.h>

namespace {

struct Fixture {
    OraEngine engine;
    SampleErp erp;
    Fixture() : erp(GenerateSampleErp(engine, {20260101, 100000})) {}
};

Fixture& SharedFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_AggregationOver100000Invoices(benchmark::State& state) {
    Fixture& f = SharedFixture();
    const SampleLayout& layout = f.erp.Layout("BELMIRA");
    const SampleCompany* company = nullptr;
    for (const SampleCompany& c : layout.companies)
        if (c.periodo == layout.periods.back() && !company) company = &c;
    std::string sql = application_sql::ExpandMacros(
        application_sql::kAggregation,
        {{"TABLA_IVA", company->prefix + "REGISTRO_IVA_DIVISA"}, {"TABLA_FP", company->prefix + "FORMAS_PAGO_TBL"}});
    OraBinds binds{{"CODEMP", OraValue::String(company->code)}, {"PERIODO", OraValue::Integer(company->periodo)},
                   {"TIPO", OraValue::String("N")},            {"TIPO_NUMFAC", OraValue::String("S")},
                   {"NACIO", OraValue::String("S")},           {"INTRA", OraValue::String("S")},
                   {"EXPOR", OraValue::String("S")},           {"ADQUI", OraValue::String("S")},
                   {"OTRAS", OraValue::String("S")},           {"MES_DESDE", OraValue::Integer(1)},
                   {"MES_HASTA", OraValue::Integer(12)},       {"IMPORTE", OraValue::Float(3005.06)},
                   {"CUENTA_RETENCION", OraValue::String("4751")}};
    OraServerSession session(f.engine);
    session.Logon(layout.schema, layout.password);
    size_t rows = 0;
    for (auto _ : state) {
        auto cursor = session.Execute(sql, binds);
        rows = 0;
        while (cursor->Next()) ++rows;
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
    state.counters["register_rows"] = double(layout.TablesOf(company->prefix).vatRegister.size());
}

BENCHMARK(BM_AggregationOver100000Invoices)->Unit(benchmark::kMillisecond);

}  // namespace
