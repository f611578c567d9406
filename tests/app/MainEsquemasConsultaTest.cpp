// The declaration road end to end over TCP against the stand-in, for each of the three
// layouts: periods, companies and VAT types, "Consultar" filling DATOS, "Validar" writing its
// log and "Genera Sop. Magnético" writing "347.TXT", each compared with what the test works
// out by itself from the generated invoices, addresses and companies.
#include "AppStandIn.h"
#include "CasosIdentidad.h"
#include "ErpEsperado.h"

#include "dataaccess/oracle/OraDataSet.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace {

// The message of what the operation raised; empty when it raised nothing.
String MensajeDe(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const Exception& e) {
        return e.Message();
    }
    return String();
}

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

// What the agency checks in every declared-party record of the file, read off its bytes: the
// tax id in upper case and of a Spanish id's form, or blanks, the cash fields zero on a purchase (key A), an amount above the
// threshold, a province from 01 to 52 and two blanks or "99" and a country code of two capital
// letters with no tax id beside it but a valid Spanish one. Answers how many records are
// foreign.
size_t ExpectAgencyRules(const std::string& file, Int64 thresholdCents, const std::string& what) {
    size_t foreign = 0;
    for (size_t at = 502; at + 502 <= file.size(); at += 502) {
        const std::string r = file.substr(at, 500), where = what + " record " + std::to_string(at / 502);
        auto field = [&](size_t first, size_t last) { return r.substr(first - 1, last - first + 1); };
        const std::string nif = field(18, 26), place = field(77, 80);
        EXPECT_EQ(std::count_if(nif.begin(), nif.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; }), 0) << where;
        EXPECT_TRUE(nif == std::string(9, ' ') || SpanishTaxIdWellFormed(nif)) << where << ": 18-26 \"" << nif << "\"";
        if (field(82, 82) == "A") {
            EXPECT_EQ(field(101, 115), std::string(15, '0')) << where << ": no cash on a purchase";
            EXPECT_EQ(field(132, 135), "0000") << where;
        } else {
            EXPECT_EQ(field(82, 82), "B") << where;
        }
        const Int64 amount = std::stoll(field(84, 98));
        EXPECT_TRUE(field(83, 83) == " " && amount > thresholdCents) << where << ": " << field(83, 98);
        if (place.substr(0, 2) == "99" && place.substr(2) != "  ") {
            ++foreign;
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(place[2])) && std::isupper(static_cast<unsigned char>(place[3])))
                << where << ": " << place;
            EXPECT_TRUE(nif == std::string(9, ' ') || SpanishTaxIdValid(nif)) << where << ": a foreign id is not a Spanish one";
        } else {
            // A Spanish province, also where the postcode is one of the sample's bad ones.
            EXPECT_EQ(place.substr(2), "  ") << where << ": " << place;
            const bool digits = std::isdigit(static_cast<unsigned char>(place[0])) && std::isdigit(static_cast<unsigned char>(place[1]));
            EXPECT_TRUE(digits && place.substr(0, 2) >= "01" && place.substr(0, 2) <= "52") << where << ": " << place;
        }
    }
    return foreign;
}

// The counterparts planted as real ERPs hold them (placeholder ids, an address in each EU
// member state, a few other countries, Spanish ones whose address also reads like a country's,
// foreign ones whose postcode looks Spanish) are each declared as the table of cases written
// from the agency's rules says: country, Spanish tax id and EU VAT number in their record, and
// the log naming every invalid id, everyone placed abroad by its address and whatever the
// address said that was set aside.
void ExpectPlantedCounterparts(const std::vector<Row>& rows, const std::string& file,
                               const std::vector<std::string>& log, int year, const std::string& what) {
    std::set<std::string> countries;
    for (const PlantedCounterpart& planted : SamplePlantedCounterparts()) {
        const std::string where = what + " " + planted.code + " " + planted.cif;
        const CasoIdentidad* caso = BuscaCasoIdentidad(planted.cif, planted.province, planted.town, year);
        ASSERT_NE(caso, nullptr) << where << ": no case in the table";
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.codigo == planted.code; });
        ASSERT_NE(row, rows.end()) << where << ": not declared";
        const std::string record = file.substr(size_t(row - rows.begin() + 1) * 502, 500);
        auto padded = [](std::string text, size_t width) {
            text.resize(width, ' ');
            return text;
        };
        EXPECT_EQ(record.substr(76, 4), caso->lugar) << where;
        EXPECT_EQ(record.substr(17, 9), padded(caso->nif, 9)) << where;
        EXPECT_EQ(record.substr(263, 17), padded(caso->iva, 17)) << where;
        const std::string finding = "Nº REG. " + std::to_string(row->linea) + ": " + caso->hallazgo;
        if (!caso->hallazgo.empty())
            EXPECT_NE(std::find(log.begin(), log.end(), finding), log.end()) << where << ": " << finding;
        // Nobody is placed abroad by a name in its address without the log saying so.
        const std::string read = "Nº REG. " + std::to_string(row->linea) + ": País del declarado leído de su dirección: ";
        const bool named = std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(read, 0) == 0; });
        EXPECT_EQ(named, !caso->leido.empty()) << where;
        if (!caso->leido.empty())
            EXPECT_NE(std::find(log.begin(), log.end(), read + caso->leido + " (" + row->cif + ")"), log.end()) << where;
        // Nobody's residence is decided against what its address says without the log saying so.
        const std::string setAside = "Nº REG. " + std::to_string(row->linea) + ": Datos de residencia contradictorios";
        const auto line = std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(setAside, 0) == 0; });
        if (caso->descarte.empty()) EXPECT_EQ(line, log.end()) << where;
        else EXPECT_NE(std::find(log.begin(), log.end(), "Nº REG. " + std::to_string(row->linea) + ": " + LineaDescarte(*caso, row->cif)), log.end()) << where;
        if (caso->lugar.substr(0, 2) == "99") countries.insert(caso->lugar.substr(2));
    }
    for (const char* member : {"AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "FI", "FR", "GR", "HR", "HU", "IE",
                               "IT", "LT", "LU", "LV", "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK"})
        EXPECT_EQ(countries.count(member), 1u) << what << ": a counterpart in " << member;
}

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
            declarante.Persona = Utf8ToString(person);
            declarante.Telefono = Utf8ToString(phone);
            String carpeta = Utf8ToString(folder.string());
            ASSERT_TRUE(GeneraSoporte(carpeta, declarante, datos->DATOS));
            EXPECT_EQ(carpeta, Utf8ToString(folder.string()) + u"/");
            const std::string file = ReadFile(folder / "347.TXT");
            EXPECT_EQ(file, ExpectedFile(c, person, phone, expected)) << what;
            ExpectDeclarantTotals(file, what);
            // Every name keeps its Ñ and Ç, each as its byte of code page 1252.
            for (size_t k = 0; k < expected.size(); ++k) {
                const std::string name = file.substr((k + 1) * 502 + 35, 40), &described = expected[k].descripcion;
                for (const auto& [letters, byte] : {std::pair<std::vector<std::string>, char>{{"ñ", "Ñ"}, '\xD1'},
                                                    std::pair<std::vector<std::string>, char>{{"ç", "Ç"}, '\xC7'}}) {
                    const bool has = std::any_of(letters.begin(), letters.end(),
                                                 [&](const std::string& l) { return described.find(l) != std::string::npos; });
                    if (has) EXPECT_NE(name.find(byte), std::string::npos) << what << " " << described;
                }
            }
            const size_t foreign = ExpectAgencyRules(file, EveryType.thresholdCents, what);
            if (i == 0) {
                // The first company holds the planted cases: the file shows each rule at work.
                EXPECT_GE(foreign, 2u) << what << ": an EU operator and a counterpart abroad, each way";
                bool lowerCaseId = false, cashPurchase = false;
                for (const Row& r : expected) {
                    lowerCaseId |= std::any_of(r.cif.begin(), r.cif.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
                    cashPurchase |= r.tipo == "S" && r.contado > 600000;
                }
                EXPECT_TRUE(lowerCaseId) << what;
                EXPECT_TRUE(cashPurchase) << what;
                EXPECT_NE(file.find("99PT"), std::string::npos) << what;
                EXPECT_NE(file.find("99AD"), std::string::npos) << what;
                EXPECT_NE(file.find("99MA"), std::string::npos) << what << ": the Casablanca counterpart in Morocco";
                EXPECT_NE(file.find("PT501964843"), std::string::npos) << what << ": the VAT number in its own field";
                ExpectPlantedCounterparts(expected, file, log, int(c.periodo), what);
                // A Spanish company whose postcode is written "48 990" is declared in its province.
                const auto getxo = std::find_if(expected.begin(), expected.end(), [](const Row& r) { return r.codigo == "C9849"; });
                ASSERT_NE(getxo, expected.end()) << what;
                EXPECT_EQ(getxo->cp, "48 990") << what;
                EXPECT_EQ(file.substr(size_t(getxo - expected.begin() + 1) * 502 + 76, 4), "48  ") << what;
            }
        }
    }
}

// Showing the rows again after the validation tells the result's links, whose error reaches
// the caller once every row was validated: the controls are enabled again, and the next
// validation finds the same and ends on the first row.
TEST_F(MainEsquemasConsultaTest, ALinksErrorOnShowingTheRowsAfterValidatingReachesTheCaller) {
    Conecta(erp->Layout("BELMIRA"));
    estado->SetEmpresaIndex(0);
    Choose(EveryType);
    estado->CompruebaTiposIva();
    estado->Consulta();
    TVirtualTable* tabla = datos->DATOS;
    ASSERT_GT(tabla->RecordCount(), 1);
    tabla->Last();
    TDataSource fuente(nullptr);
    fuente.SetDataSet(tabla);
    bool falla = true;
    fuente.SetOnDataChange([&](TObject*, TField*) {
        if (std::exchange(falla, false)) throw EDatabaseError(u"el enlace falla");
    });

    EXPECT_THROW(estado->Valida(), EDatabaseError);
    EXPECT_FALSE(tabla->ControlsDisabled());
    const Integer hallazgos = estado->Log.Count();
    EXPECT_GT(hallazgos, 0);
    tabla->Last();
    estado->Valida();
    EXPECT_EQ(tabla->RecNo(), 1);
    EXPECT_EQ(estado->Log.Count(), hallazgos);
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
        // The national kind (or first treatment) unticked: each counterpart is still Spanish or
        // foreign by itself.
        Choice sinNacionales = EveryType;
        sinNacionales.kinds.erase("N");
        sinNacionales.treatments.erase(1);
        Choose(sinNacionales);
        estado->Consulta();
        TDatosDeclarante declarante;
        ASSERT_TRUE(estado->DatosFichero(declarante));
        declarante.Persona = u"Ana";
        declarante.Telefono = u"900000000";
        String carpeta = Utf8ToString(folder.string()) + u"/";
        GeneraSoporte(carpeta, declarante, datos->DATOS);
        const std::vector<Row> filas = Expected(l, c, sinNacionales);
        ASSERT_FALSE(filas.empty());
        const std::string file = ReadFile(folder / "347.TXT");
        EXPECT_EQ(file, ExpectedFile(c, "Ana", "900000000", filas)) << name;
        EXPECT_LT(ExpectAgencyRules(file, sinNacionales.thresholdCents, name), filas.size()) << name;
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

// A pass keeps its fiscal-address lookup prepared only while it runs: a prepared statement
// left behind would hold a server cursor and keep the session from reconnecting after a loss.
TEST_F(MainEsquemasConsultaTest, ConsultaLetsItsAddressLookupsGo) {
    Conecta(erp->Layout("BELMIRA"));
    Choose(EveryType);
    ASSERT_TRUE(estado->CheckS && estado->CheckR);
    estado->Consulta();
    ASSERT_GT(datos->DATOS->RecordCount(), 0);
    for (TOraQuery* lookup : {datos->Q_DIR_PROVEEDORES, datos->Q_DIR_CLIENTES}) {
        EXPECT_FALSE(lookup->Prepared()) << StringToUtf8(lookup->Name());
        EXPECT_FALSE(lookup->Active()) << StringToUtf8(lookup->Name());
    }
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
    EXPECT_FALSE(estado->AccionesEnabled);
    EXPECT_EQ(MensajeDe([&] { estado->Consulta(); }), u"Debe seleccionar una empresa");
}

// Only more than the threshold is declared: a counterpart at exactly the threshold is not.
TEST_F(MainEsquemasConsultaTest, ThresholdIsStrictlyExceeded) {
    const SampleLayout& l = erp->Layout("BELMIRA");
    Conecta(l);
    Choose(EveryType);
    estado->Consulta();
    for (const char* cif : {"00000023T", "47000000E"}) {
        // 3,005.06 each: over two quarters, and through a credit note.
        EXPECT_FALSE(datos->DATOS->Locate(u"CIF", Utf8ToString(cif), {})) << cif;
    }
    Choice oneCentLess = EveryType;
    oneCentLess.thresholdCents -= 1;
    Choose(oneCentLess);
    estado->Consulta();
    EXPECT_TRUE(datos->DATOS->Locate(u"CIF", u"00000023T", {}));
}

// A period whose list of companies is empty: the previous result goes, the operations that
// need a company are disabled and stop with a message of their own.
class PeriodoSinEmpresasTest : public MainEsquemasConsultaTest {};

TEST_F(PeriodoSinEmpresasTest, EmptiesTheResultAndDisablesWhatNeedsACompany) {
    // A period listed for a company that has no data: it shows no company.
    engine->InTransaction([] {
        OraTableWriter periodos(*engine, "SARVENTO", "CONFIG_EMPRESAS_PERIODOS_TBL");
        periodos.Append({OraValue::String("009"), OraValue::Integer(2016)});
    });
    const SampleLayout& l = erp->Layout("SARVENTO");
    Conecta(l);
    ASSERT_EQ(StringToUtf8(estado->PeriodoTexto()), "2016");
    EXPECT_EQ(estado->EditEmpresas.Count(), 0);
    EXPECT_FALSE(estado->AccionesEnabled);

    estado->SetPeriodoIndex(estado->EditPeriodo.Count() - 2);
    EXPECT_TRUE(estado->AccionesEnabled);
    Choose(EveryType);
    estado->Consulta();
    ASSERT_GT(datos->DATOS->RecordCount(), 0);
    estado->Validar();
    EXPECT_TRUE(estado->PanelErroresVisible);

    estado->SetPeriodoIndex(estado->EditPeriodo.Count() - 1);
    EXPECT_EQ(datos->DATOS->RecordCount(), 0) << "the previous company's result goes";
    EXPECT_FALSE(estado->PanelErroresVisible);
    EXPECT_FALSE(estado->AccionesEnabled);
    EXPECT_EQ(MensajeDe([&] { estado->Consulta(); }), u"Debe seleccionar una empresa");
    EXPECT_EQ(MensajeDe([&] { estado->Valida(); }), u"Debe seleccionar una empresa");
    estado->Validar();
    EXPECT_FALSE(estado->PanelErroresVisible);
    TDatosDeclarante declarante;
    EXPECT_FALSE(estado->DatosFichero(declarante));
}

// A Spanish company whose address gives no province at all (no postcode, no province, a town
// that names none), planted in the first company's register of each layout: "Validar" names it,
// "Generar" refuses naming it and leaves no file, and once its fiscal address is entered in the
// ERP the next query writes it. Its own suite: the planted rows stay out of the other tests'.
class DeclaradoSinProvinciaTest : public MainEsquemasConsultaTest {
protected:
    static constexpr const char* Codigo = "C9890";
    static constexpr const char* Cif = "B74123456";

    // The register row of a sale in June to the counterpart, in the layout's columns.
    void Planta(SampleLayout& l, const SampleCompany& c) {
        CompanyTables& t = const_cast<CompanyTables&>(l.TablesOf(c.prefix));
        const std::size_t punto = c.prefix.find('.');
        VatRegisterRow r;
        r.codemp = c.code;
        r.tipo = "N";
        r.tipoNumfac = "R";
        r.periodo = c.periodo;
        r.tipoFactura = "N";
        r.idTratImpuesto = l.layout == "V19" ? 1 : 0;
        r.fecha = OraDate::FromParts(int(c.periodo), 6, 21, 10, 0);
        r.cif = Cif;
        r.codclipro = Codigo;
        r.desclipro = "Sidrería La Manzana, S.L.";
        r.domicilio = "Calle del Lagar, 3";
        r.poblacion = "Villaviciosa";
        r.totalFactura = OraNumber::FromScaled(Int64(640000) * (OraNumber::kFactor / 100));
        r.codpag = "TR";
        const std::vector<OraValue> fila = VatRegisterValues(r, l.layout == "V19");
        engine->InTransaction([&] {
            OraTableWriter registro(*engine, c.prefix.substr(0, punto), c.prefix.substr(punto + 1) + "REGISTRO_IVA_DIVISA");
            registro.Append(fila);
        });
        t.vatRegister.push_back(r);
    }

    // The user mends the ERP's data: the counterpart's fiscal address, with its province.
    void Corrige(SampleLayout& l, const SampleCompany& c) {
        CompanyTables& t = const_cast<CompanyTables&>(l.TablesOf(c.prefix));
        const std::size_t punto = c.prefix.find('.');
        const FiscalAddressRow a{Codigo, "FISCAL", "Sidrería La Manzana, S.L.", "Calle del Lagar, 3", "Villaviciosa",
                                 "Asturias", "33300", Cif};
        engine->InTransaction([&] {
            OraTableWriter direcciones(*engine, c.prefix.substr(0, punto), c.prefix.substr(punto + 1) + "DIRECCIONES_CLIE_TBL");
            direcciones.Append({OraValue::String(a.code), OraValue::String(a.tipoDireccion), OraValue::String(a.name),
                                OraValue::String(a.domicilio), OraValue::String(a.poblacion), OraValue::String(a.provincia),
                                OraValue::String(a.cp), OraValue::String(a.cif)});
        });
        t.customers.push_back(a);
    }
};

TEST_F(DeclaradoSinProvinciaTest, GenerarRefusesNamingItAndWritesOnceItsDataIsMended) {
    const std::string person = "Ana", phone = "900000000";
    for (const char* name : {"BELMIRA", "SARVENTO", "V19"}) {
        SampleLayout& l = const_cast<SampleLayout&>(erp->Layout(name));
        Conecta(l);
        const SampleCompany c = LatestCompanies(l).front();
        Planta(l, c);
        estado->SetEmpresaIndex(0);
        Choose(EveryType);
        estado->Consulta();
        const std::vector<Row> antes = Expected(l, c, EveryType);
        ExpectDatos(antes, name);
        const std::vector<std::string> rechazos = ExpectedRefusals(c, antes);
        ASSERT_EQ(rechazos.size(), 1u) << name << ": the planted counterpart alone lacks its province";
        EXPECT_NE(rechazos[0].find(Cif), std::string::npos) << name;

        // "Validar" lists beforehand what "Generar" will refuse.
        estado->Validar();
        std::vector<std::string> log;
        for (Integer k = 0; k < estado->Log.Count(); ++k) log.push_back(StringToUtf8(estado->Log.Get(k)));
        EXPECT_EQ(log, ExpectedLog(c, antes)) << name;
        EXPECT_NE(std::find(log.begin(), log.end(), rechazos[0]), log.end()) << name;

        TDatosDeclarante declarante;
        ASSERT_TRUE(estado->DatosFichero(declarante));
        declarante.Persona = Utf8ToString(person);
        declarante.Telefono = Utf8ToString(phone);
        std::filesystem::remove(folder / "347.TXT");
        const auto ficheros = [&] {
            return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
        };
        const auto antesDeGenerar = ficheros();
        String carpeta = Utf8ToString(folder.string());
        try {
            GeneraSoporte(carpeta, declarante, datos->DATOS);
            ADD_FAILURE() << name << ": the file was written";
        } catch (const EDatosIncompletos& e) {
            EXPECT_EQ(StringToUtf8(e.Message()), "No se ha generado el fichero: corrija en el ERP los datos de estos "
                                                 "declarados y vuelva a consultar.\n" + rechazos[0])
                << name;
        }
        EXPECT_FALSE(std::filesystem::exists(folder / "347.TXT")) << name << ": no file left behind";
        EXPECT_EQ(ficheros(), antesDeGenerar) << name << ": nor a temporary one";
        EXPECT_EQ(datos->DATOS->RecNo(), 1) << name;

        Corrige(l, c);
        estado->Consulta();
        const std::vector<Row> despues = Expected(l, c, EveryType);
        ExpectDatos(despues, name);
        EXPECT_TRUE(ExpectedRefusals(c, despues).empty()) << name;
        carpeta = Utf8ToString(folder.string());
        ASSERT_TRUE(GeneraSoporte(carpeta, declarante, datos->DATOS)) << name;
        const std::string file = ReadFile(folder / "347.TXT");
        EXPECT_EQ(file, ExpectedFile(c, person, phone, despues)) << name;
        const auto row = std::find_if(despues.begin(), despues.end(), [](const Row& r) { return r.codigo == Codigo; });
        ASSERT_NE(row, despues.end()) << name;
        EXPECT_EQ(file.substr(size_t(row - despues.begin() + 1) * 502 + 76, 4), "33  ") << name;
        ExpectAgencyRules(file, EveryType.thresholdCents, name);
    }
}

}  // namespace

namespace {

// Counterparts whose register rows carry no id, planted in the first company's register of each
// layout: two foreign suppliers of 7,000 each whose ids are a blank and a hyphen, and a third
// with none at all and 100. Grouped by the id, the first two would be one record, with the
// smallest of each address field of both, and the third left out without a word. Each is a row
// of its own, named by "Validar" and by "Generar", which writes no file. Its own suite: the
// planted rows stay out of the other tests'.
class DeclaradosSinCifTest : public MainEsquemasConsultaTest {
protected:
    struct Plantado {
        const char* codigo;
        const char* cif;
        const char* nombre;
        const char* provincia;
        const char* poblacion;
        const char* cp;
        Int64 centimos;
    };
    static constexpr Plantado Plantados[] = {
        {"P9881", " ", "Thames Tools Ltd", "U.K.", "London", "EC1A 1BB", 700000},
        {"P9882", "-", "Glass City Corp.", "Ohio", "Toledo (Estados Unidos)", "43604", 700000},
        {"P9883", "", "Mostrador sin identificar", "Madrid", "Madrid", "28001", 10000},
    };

    // The register rows of a purchase in June from each, in the layout's columns.
    void Planta(SampleLayout& l, const SampleCompany& c) {
        CompanyTables& t = const_cast<CompanyTables&>(l.TablesOf(c.prefix));
        const std::size_t punto = c.prefix.find('.');
        std::vector<VatRegisterRow> filas;
        for (const Plantado& p : Plantados) {
            VatRegisterRow r;
            r.codemp = c.code;
            r.tipo = "N";
            r.tipoNumfac = "S";
            r.periodo = c.periodo;
            r.tipoFactura = "N";
            r.idTratImpuesto = l.layout == "V19" ? 1 : 0;
            r.fecha = OraDate::FromParts(int(c.periodo), 6, 22, 10, 0);
            r.cif = p.cif;
            r.codclipro = p.codigo;
            r.desclipro = p.nombre;
            r.domicilio = "Main Street, 1";
            r.poblacion = p.poblacion;
            r.provincia = p.provincia;
            r.cp = p.cp;
            r.totalFactura = OraNumber::FromScaled(p.centimos * (OraNumber::kFactor / 100));
            r.codpag = "TR";
            filas.push_back(r);
        }
        engine->InTransaction([&] {
            OraTableWriter registro(*engine, c.prefix.substr(0, punto), c.prefix.substr(punto + 1) + "REGISTRO_IVA_DIVISA");
            for (const VatRegisterRow& r : filas) registro.Append(VatRegisterValues(r, l.layout == "V19"));
        });
        t.vatRegister.insert(t.vatRegister.end(), filas.begin(), filas.end());
    }
};

TEST_F(DeclaradosSinCifTest, EachIsARowOfItsOwnNamedByValidarAndRefusedByGenerar) {
    for (const char* name : {"BELMIRA", "SARVENTO", "V19"}) {
        SampleLayout& l = const_cast<SampleLayout&>(erp->Layout(name));
        Conecta(l);
        const SampleCompany c = LatestCompanies(l).front();
        Planta(l, c);
        estado->SetEmpresaIndex(0);
        Choose(EveryType);
        estado->Consulta();
        const std::vector<Row> filas = Expected(l, c, EveryType);
        ExpectDatos(filas, name);
        // Each planted counterpart is a row of its own, with its own sums and address, no id.
        std::vector<std::string> rechazosPlantados;
        for (const Plantado& p : Plantados) {
            const auto fila = std::find_if(filas.begin(), filas.end(), [&](const Row& r) { return r.codigo == p.codigo; });
            ASSERT_NE(fila, filas.end()) << name << " " << p.codigo << ": left out";
            EXPECT_EQ(fila->suma, p.centimos) << name << " " << p.codigo << ": summed with another";
            EXPECT_EQ(fila->poblacion, p.poblacion) << name << " " << p.codigo;
            EXPECT_EQ(fila->cif, "") << name << " " << p.codigo;
            rechazosPlantados.push_back("Nº REG. " + std::to_string(fila->linea) + ": Falta el NIF del declarado (" +
                                        p.codigo + " " + p.nombre +
                                        "): anote su NIF en el ERP, sin él se sumaría con otros; no se generará el fichero");
        }
        const std::vector<std::string> rechazos = ExpectedRefusals(c, filas);
        EXPECT_EQ(rechazos, rechazosPlantados) << name;

        // "Validar" names each by its code and name.
        estado->Validar();
        std::vector<std::string> log;
        for (Integer k = 0; k < estado->Log.Count(); ++k) log.push_back(StringToUtf8(estado->Log.Get(k)));
        EXPECT_EQ(log, ExpectedLog(c, filas)) << name;
        for (const std::string& rechazo : rechazosPlantados)
            EXPECT_NE(std::find(log.begin(), log.end(), rechazo), log.end()) << name << ": " << rechazo;

        // "Generar" refuses naming each, and writes nothing.
        TDatosDeclarante declarante;
        ASSERT_TRUE(estado->DatosFichero(declarante));
        declarante.Persona = u"Ana";
        declarante.Telefono = u"900000000";
        std::filesystem::remove(folder / "347.TXT");
        String carpeta = Utf8ToString(folder.string());
        std::string mensaje;
        try {
            GeneraSoporte(carpeta, declarante, datos->DATOS);
        } catch (const EDatosIncompletos& e) {
            mensaje = StringToUtf8(e.Message());
        }
        std::string esperado = "No se ha generado el fichero: corrija en el ERP los datos de estos declarados y vuelva a consultar.";
        for (const std::string& rechazo : rechazosPlantados) esperado += "\n" + rechazo;
        EXPECT_EQ(mensaje, esperado) << name;
        EXPECT_FALSE(std::filesystem::exists(folder / "347.TXT")) << name << ": no file left behind";
    }
}

}  // namespace
