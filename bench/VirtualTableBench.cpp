// The in-memory table with the shape of the application's result table: appending and
// walking 100,000 rows, and saving and loading them through the table's binary stream.
#include "dataaccess/core/VirtualTable.h"

#include "platform/rtl/Strings.h"

#include <benchmark/benchmark.h>

namespace {

constexpr Integer Rows = 100000;

// Field order matters, because Fill reaches the fields by position: the eight leading fields take
// 0 to 7, the six sums added by the loop take 8 to 13, and TIPO_NUMFAC is 14. A field added or
// moved here needs the same change in Fill.
void DefineDatos(TVirtualTable& t) {
    t.AddField(u"LINEA", ftInteger);
    t.AddField(u"CODIGO", ftString, 11);
    t.AddField(u"DESCRIPCION", ftString, 45);
    t.AddField(u"DOMICILIO", ftString, 50);
    t.AddField(u"POBLACION", ftString, 50);
    t.AddField(u"PROVINCIA", ftString, 50);
    t.AddField(u"CP", ftString, 8);
    t.AddField(u"CIF", ftString, 20);
    for (const Char* name : {u"SUMA", u"SUMA_CONTADO", u"SUMA_PRIMER_TRIMESTRE", u"SUMA_SEGUNDO_TRIMESTRE",
                             u"SUMA_TERCER_TRIMESTRE", u"SUMA_CUARTO_TRIMESTRE"})
        t.AddField(name, ftFloat);
    t.AddField(u"TIPO_NUMFAC", ftString, 1);
}

void Fill(TVirtualTable& t) {
    TField* f[15];
    for (Integer i = 0; i < 15; ++i) f[i] = t.Fields()->Fields(i);
    // Controls stay disabled for the whole fill, so attached ones are not updated for each of the
    // 100,000 rows; EnableControls after the loop balances this call.
    t.DisableControls();
    for (Integer r = 1; r <= Rows; ++r) {
        t.Append();
        f[0]->SetAsInteger(r);
        f[1]->SetAsString(u"C" + IntToStr(r));
        f[2]->SetAsString(u"Proveedor de prueba");
        f[3]->SetAsString(u"Calle Mayor 1");
        f[4]->SetAsString(u"Madrid");
        f[5]->SetAsString(u"Madrid");
        f[6]->SetAsString(u"28001");
        f[7]->SetAsString(u"B12345678");
        for (Integer s = 8; s < 14; ++s) f[s]->SetAsFloat(r * 1.25);
        f[14]->SetAsString(r % 2 ? u"R" : u"E");
        t.Post();
    }
    t.EnableControls();
}

// Building, opening, filling and destroying the table all fall inside the timed loop. One item is
// one row, both appended and read.
void BM_AppendAndWalk(benchmark::State& state) {
    for (auto _ : state) {
        TVirtualTable t;
        DefineDatos(t);
        t.Open();
        Fill(t);
        Double sum = 0;
        TField* suma = t.FieldByName(u"SUMA");
        t.First();
        while (!t.Eof()) {
            sum += suma->AsFloat();
            t.Next();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_AppendAndWalk)->Unit(benchmark::kMillisecond);

void BM_SaveAndLoad(benchmark::State& state) {
    TVirtualTable t;
    DefineDatos(t);
    t.Open();
    Fill(t);
    for (auto _ : state) {
        TMemoryStream s;
        t.SaveToStream(&s);
        // Saving leaves the stream at its end, so it goes back to the start before loading.
        s.SetPosition(0);
        // u gets no AddField or Open call, so what it holds comes from LoadFromStream alone.
        TVirtualTable u;
        u.LoadFromStream(&s);
        benchmark::DoNotOptimize(u.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_SaveAndLoad)->Unit(benchmark::kMillisecond);

}  // namespace
