// The declaration road end to end over TCP against the stand-in, for each of the three
// layouts: periods, companies and VAT types, "Consultar" filling DATOS, "Validar" writing its
// log and "Genera Sop. Magnético" writing "347.TXT", each compared with what the test works
// out by itself from the generated invoices, addresses and companies.
#include "AppStandIn.h"
#include "ErpEsperado.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace {

class MainEsquemasConsultaTest : public AppStandInTest {
protected:
    void Choose(const Choice& choice) {
        for (size_t i = 0; i < estado->ListaTiposIva.size(); ++i) {
            const std::string code = StringToUtf8(estado->ListaImpuestos.Get(Integer(i)));
            estado->ListaTiposIva[i].Marcado = estado->bTratImpuestos ? choice.treatments.count(std::stoll(code)) > 0
                                                                      : choice.kinds.count(code) > 0;
        }
        estado->DesdeMes = choice.fromMonth;
        estado->HastaMes = choice.toMonth;
        estado->EditImporte = double(choice.thresholdCents) / 100;
        estado->CheckS = choice.received;
        estado->CheckR = choice.issued;
    }

    void ExpectDatos(const std::vector<Row>& expected, const std::string& what) {
        ::ExpectDatos(datos->DATOS, expected, what);
    }

    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(MainEsquemasConsultaTest, SelectionListsOfEachLayout) {
    for (const char* name : {"BELMIRA", "SARVENTO", "V19"}) {
        const SampleLayout& l = erp->Layout(name);
        Conecta(l);
        EXPECT_EQ(StringToUtf8(estado->vVERSION), l.layout);
        std::vector<std::string> periods;
        for (Integer i = 0; i < estado->EditPeriodo.Count(); ++i) periods.push_back(StringToUtf8(estado->EditPeriodo.Get(i)));
        std::vector<std::string> expectedPeriods;
        for (Int64 p : l.periods) expectedPeriods.push_back(std::to_string(p));
        EXPECT_EQ(periods, expectedPeriods) << name;
        EXPECT_EQ(estado->PeriodoIndex(), estado->EditPeriodo.Count() - 1) << name << ": the latest period";

        const std::vector<SampleCompany> companies = LatestCompanies(l);
        ASSERT_EQ(estado->EditEmpresas.Count(), Integer(companies.size())) << name;
        EXPECT_EQ(estado->EmpresaIndex(), 0);
        for (size_t i = 0; i < companies.size(); ++i) {
            estado->SetEmpresaIndex(Integer(i));
            EXPECT_EQ(StringToUtf8(estado->EditEmpresas.Get(Integer(i))), companies[i].name);
            EXPECT_EQ(StringToUtf8(estado->DamePrefijo()), companies[i].prefix) << name;
            EXPECT_EQ(StringToUtf8(estado->DameCodEmp()), companies[i].key) << name;
            TDatosEmpresa empresa = estado->DatosEmpresa();
            EXPECT_EQ(StringToUtf8(empresa.CIF), companies[i].cif) << name;
            EXPECT_EQ(StringToUtf8(empresa.DESEMP), companies[i].name) << name;
        }

        std::vector<std::string> types;
        for (const TTipoIva& t : estado->ListaTiposIva) {
            types.push_back(StringToUtf8(t.Texto));
            EXPECT_FALSE(t.Marcado);
        }
        std::vector<std::string> expectedTypes{"NACIONALES", "INTRACOMUNITARIOS", "IMPORTACION-EXPORTACION",
                                               "ADQUISICIONES INTRACOMUNITARIAS", "OTRAS"};
        if (l.layout == "V19") {
            expectedTypes.clear();
            for (const TaxTreatmentRow& r : l.treatments) expectedTypes.push_back(r.description);
        }
        EXPECT_EQ(types, expectedTypes) << name;
    }
    // An earlier period of the second layout lists only the companies it had.
    const SampleLayout& sarvento = erp->Layout("SARVENTO");
    Conecta(sarvento);
    estado->SetPeriodoIndex(0);
    EXPECT_EQ(estado->EditEmpresas.Count(), 2);
    EXPECT_EQ(StringToUtf8(estado->DamePrefijo()), "SRV_NORTE.SV_");
    estado->SetEmpresaIndex(1);
    EXPECT_EQ(StringToUtf8(estado->DamePrefijo()), "SRV_SUR.SV_");
}

TEST_F(MainEsquemasConsultaTest, ConsultaValidaAndFileOfEachLayout) {
    const std::string person = "María Núñez Peña", phone = "953123456";
    for (const char* name : {"BELMIRA", "SARVENTO", "V19"}) {
        const SampleLayout& l = erp->Layout(name);
        Conecta(l);
        const std::vector<SampleCompany> companies = LatestCompanies(l);
        for (size_t i = 0; i < companies.size(); ++i) {
            const SampleCompany& c = companies[i];
            const std::string what = std::string(name) + " " + c.code;
            estado->SetEmpresaIndex(Integer(i));
            Choose(EveryType);
            estado->CompruebaTiposIva();
            estado->Consulta();
            const std::vector<Row> expected = Expected(l, c, EveryType);
            ASSERT_FALSE(expected.empty()) << what;
            ExpectDatos(expected, what);

            datos->DATOS->Last();
            estado->Validar();
            EXPECT_TRUE(estado->PanelErroresVisible);
            EXPECT_EQ(datos->DATOS->RecNo(), 1) << what;
            std::vector<std::string> log;
            for (Integer k = 0; k < estado->Log.Count(); ++k) log.push_back(StringToUtf8(estado->Log.Get(k)));
            EXPECT_EQ(log, ExpectedLog(c, expected)) << what;

            TDatosDeclarante declarante;
            ASSERT_TRUE(estado->DatosFichero(declarante));
            EXPECT_FALSE(declarante.Extranjeros);
            declarante.Persona = Utf8ToString(person);
            declarante.Telefono = Utf8ToString(phone);
            String carpeta = Utf8ToString(folder.string());
            ASSERT_TRUE(GeneraSoporte(carpeta, declarante, datos->DATOS));
            EXPECT_EQ(carpeta, Utf8ToString(folder.string()) + u"/");
            EXPECT_EQ(ReadFile(folder / "347.TXT"), ExpectedFile(c, false, person, phone, expected)) << what;
        }
    }
}

TEST_F(MainEsquemasConsultaTest, ConsultaFollowsTheChoices) {
    const Choice choices[] = {
        {"second quarter, issued only", {"N", "I", "X", "A", "O"}, {1, 2, 3, 4, 5, 6}, 4, 6, 300506, false, true},
        {"some types, received only", {"N", "A"}, {1, 4}, 1, 12, 100000, true, false},
        {"months reversed", {"N", "I", "X", "A", "O"}, {1, 2, 3, 4, 5, 6}, 7, 3, 300506, true, true},
        {"no direction", {"N"}, {1}, 1, 12, 300506, false, false},
        {"everything counts", {"N", "I", "X", "A", "O"}, {1, 2, 3, 4, 5, 6}, 1, 12, -100000000, true, true},
    };
    for (const char* name : {"BELMIRA", "V19"}) {
        const SampleLayout& l = erp->Layout(name);
        Conecta(l);
        const SampleCompany c = LatestCompanies(l).front();
        for (const Choice& choice : choices) {
            Choose(choice);
            estado->Consulta();
            ExpectDatos(Expected(l, c, choice), std::string(name) + " " + choice.what);
        }
        // The national kind (or first treatment) unticked: every record is foreign.
        Choice sinNacionales = EveryType;
        sinNacionales.kinds.erase("N");
        sinNacionales.treatments.erase(1);
        Choose(sinNacionales);
        estado->Consulta();
        TDatosDeclarante declarante;
        ASSERT_TRUE(estado->DatosFichero(declarante));
        EXPECT_TRUE(declarante.Extranjeros);
        declarante.Persona = u"Ana";
        declarante.Telefono = u"900000000";
        String carpeta = Utf8ToString(folder.string()) + u"/";
        GeneraSoporte(carpeta, declarante, datos->DATOS);
        EXPECT_EQ(ReadFile(folder / "347.TXT"), ExpectedFile(c, true, "Ana", "900000000", Expected(l, c, sinNacionales)));
    }
}

// The planted invoice with a withholding but no withholding account is declared.
TEST_F(MainEsquemasConsultaTest, WithholdingWithoutAccountCounts) {
    const SampleLayout& l = erp->Layout("SARVENTO");
    Conecta(l);
    Choose(EveryType);
    estado->Consulta();
    const String withheld = Utf8ToString(CifWithControl('Q', "2816003"));
    ASSERT_TRUE(datos->DATOS->Locate(u"CIF;TIPO_NUMFAC", VarArrayOf({withheld, u"S"}), {}));
    // 3,100 without withholding on 4751, 2,150 withheld on 4730, a credit of -500 and 1,150
    // withheld with no account; the 4,600 withheld on 4751 stays out.
    EXPECT_DOUBLE_EQ(datos->DATOSSUMA->AsFloat(), 5900);
    EXPECT_DOUBLE_EQ(datos->DATOSSUMA_CUARTO_TRIMESTRE->AsFloat(), 650);
}

TEST_F(MainEsquemasConsultaTest, ChecksBeforeAnythingRuns) {
    const SampleLayout& l = erp->Layout("BELMIRA");
    Conecta(l);
    Choose(EveryType);
    estado->Consulta();
    const Integer filas = datos->DATOS->RecordCount();
    ASSERT_GT(filas, 0);
    for (TTipoIva& t : estado->ListaTiposIva) t.Marcado = false;
    try {
        estado->CompruebaTiposIva();
        ADD_FAILURE() << "no VAT type ticked";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Debe seleccionar al menos un tipo de iva");
    }
    EXPECT_EQ(datos->DATOS->RecordCount(), filas) << "the previous result stays";
    EXPECT_EQ(estado->ListaTratamientos(), u"()");
    estado->ListaTiposIva[1].Marcado = estado->ListaTiposIva[3].Marcado = true;
    EXPECT_EQ(estado->ListaTratamientos(), u"(I,A)");

    // Another company empties the result and hides the log; validation of nothing does nothing.
    estado->Validar();
    EXPECT_TRUE(estado->PanelErroresVisible);
    estado->SetEmpresaIndex(1);
    EXPECT_EQ(datos->DATOS->RecordCount(), 0);
    EXPECT_FALSE(estado->PanelErroresVisible);
    estado->Validar();
    EXPECT_FALSE(estado->PanelErroresVisible);
    TDatosDeclarante declarante;
    EXPECT_FALSE(estado->DatosFichero(declarante));

    // The file form's checks, in their order.
    String vacia;
    EXPECT_FALSE(GeneraSoporte(vacia, declarante, datos->DATOS));
    String carpeta = Utf8ToString((folder / "no-existe").string());
    struct Case {
        const Char* persona;
        const Char* telefono;
        const Char* message;
    } cases[] = {{u"", u"1", u"Debe indicar el Nombre persona contacto"},
                 {u"Ana", u"", u"Debe indicar un Teléfono de contacto"},
                 {u"Ana", u"1", u"El Directorio no existe"}};
    for (const Case& c : cases) {
        declarante.Persona = c.persona;
        declarante.Telefono = c.telefono;
        try {
            GeneraSoporte(carpeta, declarante, datos->DATOS);
            ADD_FAILURE() << StringToUtf8(c.message);
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_EQ(carpeta.back(), u'/') << "the folder text keeps the added delimiter";

    // Without a company the operations stop before any statement runs.
    estado->EditEmpresas.Clear();
    estado->SetEmpresaIndex(0);
    EXPECT_THROW(estado->Consulta(), EStringListError);
}

}  // namespace
