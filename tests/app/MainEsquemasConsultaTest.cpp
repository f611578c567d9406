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
#include <stdexcept>
#include <tuple>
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
void ExpectPlantedCounterparts(const SampleCompany& c, const std::vector<Row>& rows, const std::string& file,
                               const std::vector<std::string>& log, const std::string& what) {
    const int year = int(c.periodo);
    std::set<std::string> countries;
    for (const PlantedCounterpart& planted : SamplePlantedCounterparts()) {
        const std::string where = what + " " + planted.code + " " + planted.cif;
        const CasoIdentidad* caso = BuscaCasoIdentidad(planted.cif, planted.province, planted.town, year);
        ASSERT_NE(caso, nullptr) << where << ": no case in the table";
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.codigo == planted.code; });
        ASSERT_NE(row, rows.end()) << where << ": not listed";
        const std::string who = QuienDeclarado(row->cif, row->codigo, row->descripcion);
        const size_t at = ExpectedRecord(c, rows, size_t(row - rows.begin()));
        if (at == 0) {
            // A counter sale under a placeholder id, under the threshold: named with its total, no record.
            EXPECT_TRUE(NombraANadie(planted.cif) && planted.cents <= EveryType.thresholdCents) << where;
            const std::string named = "Nº REG. " + std::to_string(row->linea) + ": Declarado sin NIF que no se declara (" +
                                      who + "): suma ";
            EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(named, 0) == 0; }))
                << where << ": " << named;
            continue;
        }
        const std::string record = file.substr(at * 502, 500);
        auto padded = [](std::string text, size_t width) {
            text.resize(width, ' ');
            return text;
        };
        EXPECT_EQ(record.substr(76, 4), caso->lugar) << where;
        EXPECT_EQ(record.substr(17, 9), padded(caso->nif, 9)) << where;
        EXPECT_EQ(record.substr(263, 17), padded(caso->iva, 17)) << where;
        const std::string finding = "Nº REG. " + std::to_string(row->linea) + ": " + HallazgoDelCaso(*caso, who);
        if (!caso->hallazgo.empty())
            EXPECT_NE(std::find(log.begin(), log.end(), finding), log.end()) << where << ": " << finding;
        // Nobody is placed abroad by a name in its address without the log saying so.
        const std::string read = "Nº REG. " + std::to_string(row->linea) + ": País del declarado leído de su dirección: ";
        const bool named = std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(read, 0) == 0; });
        EXPECT_EQ(named, !caso->leido.empty()) << where;
        if (!caso->leido.empty())
            EXPECT_NE(std::find(log.begin(), log.end(), read + caso->leido + " (" + who + ")"), log.end()) << where;
        // Nobody's residence is decided against what its address says without the log saying so.
        const std::string setAside = "Nº REG. " + std::to_string(row->linea) + ": Datos de residencia contradictorios";
        const auto line = std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(setAside, 0) == 0; });
        if (caso->descarte.empty()) EXPECT_EQ(line, log.end()) << where;
        else EXPECT_NE(std::find(log.begin(), log.end(), "Nº REG. " + std::to_string(row->linea) + ": " + LineaDescarte(*caso, who)), log.end()) << where;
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
                const size_t at = ExpectedRecord(c, expected, k);
                if (at == 0) continue;
                const std::string name = file.substr(at * 502 + 35, 40), &described = expected[k].descripcion;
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
                ExpectPlantedCounterparts(c, expected, file, log, what);
                // A Spanish company whose postcode is written "48 990" is declared in its province.
                const auto getxo = std::find_if(expected.begin(), expected.end(), [](const Row& r) { return r.codigo == "C9849"; });
                ASSERT_NE(getxo, expected.end()) << what;
                EXPECT_EQ(getxo->cp, "48 990") << what;
                EXPECT_EQ(file.substr(ExpectedRecord(c, expected, size_t(getxo - expected.begin())) * 502 + 76, 4), "48  ") << what;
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
        EXPECT_EQ(file.substr(ExpectedRecord(c, despues, size_t(row - despues.begin())) * 502 + 76, 4), "33  ") << name;
        ExpectAgencyRules(file, EveryType.thresholdCents, name);
    }
}

}  // namespace

namespace {

// Counterparts whose register rows carry no id, or one that names nobody, planted in the first
// company's register of each layout, as ERPs hold them. Grouped by the id, those under the same
// placeholder would be summed into one record with one's code and another's name, and an id
// held with a tab or a line end would vanish or split. Each is a row of its own, judged by its
// total: abroad over the threshold it is declared by its country with no id; under it, it is
// named with its total and left out, and the file is written. A resident over the threshold,
// or one whose code also has invoices under an id, makes "Generar" refuse naming it. Its own
// suite: the planted rows stay out of the other tests'.
struct Plantado {
    const char* codigo;
    const char* cif;
    const char* nombre;
    const char* provincia;
    const char* poblacion;
    const char* cp;
    Int64 centimos;
    const char* direccion;  // "S" received, "R" issued
};

class DeclaradosSinCifTest : public MainEsquemasConsultaTest {
protected:
    // Declared or left out: the file is written.
    static constexpr Plantado Escritos[] = {
        {"P9881", " ", "Thames Tools Ltd", "U.K.", "London", "EC1A 1BB", 700000, "S"},
        {"P9882", "-", "Glass City Corp.", "Ohio", "Toledo (Estados Unidos)", "43604", 700000, "S"},
        {"P9883", "", "Mostrador sin identificar", "Madrid", "Madrid", "28001", 1000, "R"},
        {"P9884", ".", "Ferreteria Ruiz", "Madrid", "Madrid", "28001", 200000, "S"},
        {"P9885", ".", "Papeleria Soler", "Barcelona", "Barcelona", "08001", 200000, "S"},
        {"P9886", "\t", "Tischlerei Huber KG", "Austria", "Viena", "1010", 700000, "S"},
        {"P9887", "EXTRANJERO", "Miami Imports Inc.", "EE.UU.", "Miami", "FL 33131", 400000, "R"},
        {"P9888", "B28990018", "Suministros Oeste, S.L.", "Madrid", "Madrid", "28001", 200000, "S"},
        {"P9888", "B28990018\r", "Suministros Oeste, S.L.", "Madrid", "Madrid", "28001", 200000, "S"},
    };
    // A resident over the threshold without an id, or under one that names nobody, and a code
    // with invoices under an id and without: the file is refused naming each.
    static constexpr Plantado Rechazados[] = {
        {"P9891", "", "Talleres Guadaira", "Sevilla", "Sevilla", "41001", 500000, "S"},
        {"P9892", "\t", "Transportes Ebro", "Zaragoza", "Zaragoza", "50001", 700000, "S"},
        {"P9893", "B41000001", "Aceitunas del Aljarafe", "Sevilla", "Sevilla", "41001", 500000, "S"},
        {"P9893", "", "Aceitunas del Aljarafe", "Sevilla", "Sevilla", "41001", 10000, "S"},
        {"C9894", "00000000T", "Cliente Uno", "Madrid", "Madrid", "28001", 700000, "R"},
        {"C9895", "00000000T", "Cliente Dos", "Valencia", "Valencia", "46001", 700000, "R"},
    };

    // The register rows of a purchase or sale in June from each, in the layout's columns.
    void Planta(SampleLayout& l, const SampleCompany& c, const std::vector<Plantado>& plantados) {
        CompanyTables& t = const_cast<CompanyTables&>(l.TablesOf(c.prefix));
        const std::size_t punto = c.prefix.find('.');
        std::vector<VatRegisterRow> filas;
        for (const Plantado& p : plantados) {
            VatRegisterRow r;
            r.codemp = c.code;
            r.tipo = "N";
            r.tipoNumfac = p.direccion;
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

    std::vector<std::string> Log() const {
        std::vector<std::string> log;
        for (Integer k = 0; k < estado->Log.Count(); ++k) log.push_back(StringToUtf8(estado->Log.Get(k)));
        return log;
    }

    // "Generar" into the test's folder: the refusal's message, empty when the file was written.
    std::string Genera() {
        TDatosDeclarante declarante;
        EXPECT_TRUE(estado->DatosFichero(declarante));
        declarante.Persona = u"Ana";
        declarante.Telefono = u"900000000";
        std::filesystem::remove(folder / "347.TXT");
        String carpeta = Utf8ToString(folder.string());
        try {
            GeneraSoporte(carpeta, declarante, datos->DATOS);
        } catch (const EDatosIncompletos& e) {
            return StringToUtf8(e.Message());
        }
        return std::string();
    }

    // The row of the code (the first where the code has two), and its line in the result.
    static const Row& Fila(const std::vector<Row>& filas, const char* codigo) {
        const auto fila = std::find_if(filas.begin(), filas.end(), [&](const Row& r) { return r.codigo == codigo; });
        if (fila == filas.end()) throw std::runtime_error(std::string(codigo) + ": not listed");
        return *fila;
    }

    static bool Contiene(const std::vector<std::string>& log, const std::string& linea) {
        return std::find(log.begin(), log.end(), linea) != log.end();
    }
};

TEST_F(DeclaradosSinCifTest, EachIsARowOfItsOwnDeclaredAbroadNamedWhenSmallAndRefusedWhenResident) {
    for (const char* name : {"BELMIRA", "SARVENTO", "V19"}) {
        SampleLayout& l = const_cast<SampleLayout&>(erp->Layout(name));
        Conecta(l);
        const SampleCompany c = LatestCompanies(l).front();
        Planta(l, c, {std::begin(Escritos), std::end(Escritos)});
        estado->SetEmpresaIndex(0);
        Choose(EveryType);
        estado->Consulta();
        const std::vector<Row> filas = Expected(l, c, EveryType);
        ExpectDatos(filas, name);
        // Each planted code is a row of its own, with its own sums: the two under "." are not
        // summed, the id held with a carriage return is the same counterpart as without.
        for (const auto& [codigo, centimos] : std::initializer_list<std::pair<const char*, Int64>>{
                 {"P9881", 700000}, {"P9882", 700000}, {"P9883", 1000}, {"P9884", 200000}, {"P9885", 200000},
                 {"P9886", 700000}, {"P9887", 400000}, {"P9888", 400000}})
            EXPECT_EQ(Fila(filas, codigo).suma, centimos) << name << " " << codigo;
        EXPECT_TRUE(ExpectedRefusals(c, filas).empty()) << name;

        // "Validar" names the small ones with their totals, by code and name.
        estado->Validar();
        const std::vector<std::string> log = Log();
        EXPECT_EQ(log, ExpectedLog(c, filas)) << name;
        for (const auto& [codigo, texto] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"P9883", "P9883 Mostrador sin identificar): suma 10,00"},
                 {"P9884", "P9884 Ferreteria Ruiz): suma 2.000,00"},
                 {"P9885", "P9885 Papeleria Soler): suma 2.000,00"}})
            EXPECT_TRUE(Contiene(log, "Nº REG. " + std::to_string(Fila(filas, codigo).linea) +
                                          ": Declarado sin NIF que no se declara (" + texto +
                                          ", no supera el importe del modelo"))
                << name << " " << codigo;

        // "Generar" writes the file: those abroad with no id and their country, the supplier
        // held with and without a carriage return once, the small ones left out.
        ASSERT_EQ(Genera(), "") << name;
        const std::string file = ReadFile(folder / "347.TXT");
        EXPECT_EQ(file, ExpectedFile(c, "Ana", "900000000", filas)) << name;
        ExpectDeclarantTotals(file, name);
        std::map<std::string, std::string> registros;  // by the name written
        for (size_t at = 502; at + 502 <= file.size(); at += 502) registros[file.substr(at + 35, 40)] = file.substr(at, 500);
        auto registro = [&](const char* nombre) {
            std::string clave = nombre;
            for (char& ch : clave) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            clave.resize(40, ' ');
            const auto it = registros.find(clave);
            return it == registros.end() ? std::string() : it->second;
        };
        for (const auto& [nombre, lugar, importe] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
                 {"Thames Tools Ltd", "99GB", " 000000000700000"},
                 {"Glass City Corp.", "99US", " 000000000700000"},
                 {"Tischlerei Huber KG", "99AT", " 000000000700000"},
                 {"Miami Imports Inc.", "99US", " 000000000400000"}}) {
            const std::string r = registro(nombre);
            ASSERT_FALSE(r.empty()) << name << " " << nombre << ": not declared";
            EXPECT_EQ(r.substr(17, 9), std::string(9, ' ')) << name << " " << nombre;
            EXPECT_EQ(r.substr(76, 4), lugar) << name << " " << nombre;
            EXPECT_EQ(r.substr(82, 16), importe) << name << " " << nombre;
            EXPECT_EQ(r.substr(263, 17), std::string(17, ' ')) << name << " " << nombre;
        }
        const std::string oeste = registro("Suministros Oeste, S.L.");
        ASSERT_FALSE(oeste.empty()) << name;
        EXPECT_EQ(oeste.substr(17, 9), "B28990018") << name;
        EXPECT_EQ(oeste.substr(76, 4), "28  ") << name;
        EXPECT_EQ(oeste.substr(82, 16), " 000000000400000") << name;
        for (const char* nombre : {"Mostrador sin identificar", "Ferreteria Ruiz", "Papeleria Soler"})
            EXPECT_TRUE(registro(nombre).empty()) << name << " " << nombre << ": declared";

        // A resident over the threshold without an id, or under "00000000T" or a tab, and a code
        // with invoices under an id and without: "Generar" refuses naming each, and writes nothing.
        Planta(l, c, {std::begin(Rechazados), std::end(Rechazados)});
        estado->Consulta();
        const std::vector<Row> todas = Expected(l, c, EveryType);
        ExpectDatos(todas, name);
        EXPECT_EQ(Fila(todas, "C9894").suma, 700000) << name << ": summed with another";
        EXPECT_EQ(Fila(todas, "C9895").suma, 700000) << name << ": summed with another";
        const std::vector<std::string> rechazos = ExpectedRefusals(c, todas);
        std::vector<std::string> codigos;
        for (const std::string& rechazo : rechazos) codigos.push_back(rechazo.substr(rechazo.find('(') + 1, 5));
        EXPECT_EQ(codigos, (std::vector<std::string>{"P9891", "P9892", "P9893", "C9894", "C9895"})) << name;
        for (const char* codigo : {"P9891", "P9892", "C9894", "C9895"})
            EXPECT_TRUE(std::any_of(rechazos.begin(), rechazos.end(), [&](const std::string& r) {
                return r.find("(" + std::string(codigo) + " ") != std::string::npos &&
                       r.find("reside en España y supera el importe del modelo") != std::string::npos;
            })) << name << " " << codigo;
        EXPECT_TRUE(std::any_of(rechazos.begin(), rechazos.end(), [](const std::string& r) {
            return r.find("(P9893 Aceitunas del Aljarafe): su código tiene también facturas con NIF") != std::string::npos;
        })) << name;
        estado->Validar();
        EXPECT_EQ(Log(), ExpectedLog(c, todas)) << name;
        for (const std::string& rechazo : rechazos) EXPECT_TRUE(Contiene(Log(), rechazo)) << name << ": " << rechazo;
        std::string esperado = "No se ha generado el fichero: corrija en el ERP los datos de estos declarados y vuelva a consultar.";
        for (const std::string& rechazo : rechazos) esperado += "\n" + rechazo;
        EXPECT_EQ(Genera(), esperado) << name;
        EXPECT_FALSE(std::filesystem::exists(folder / "347.TXT")) << name << ": no file left behind";
    }
}

// A text several codes hold that is no valid id ("12345678" without its letter, "B1234567"
// short of a character) is what an ERP puts where it has none: it names nobody, and each code
// under it is a counterpart without an id, listed and judged on its own. A valid id held by two
// codes is one counterpart, and an invalid one held by one code alone stays its id. Its own
// suite, so that the planted rows stay out of the other tests'.
class NifCompartidoSinValorTest : public DeclaradosSinCifTest {
protected:
    static constexpr const char* Valido = "B28990018";
    static constexpr Plantado Escritos[] = {
        {"P9861", "12345678", "Ferreteria Norte", "Madrid", "Madrid", "28001", 200000, "S"},
        {"P9862", "12345678", "Pinturas Sur", "Sevilla", "Sevilla", "41001", 200000, "S"},
        {"P9863", "12345678\r", "Cerrajeria Este", "Madrid", "Madrid", "28001", 100000, "S"},
        {"P9864", "A1234", "Serreria Alonso", "Madrid", "Madrid", "28001", 500000, "S"},
        {"P9865", Valido, "Suministros Oeste, S.L.", "Madrid", "Madrid", "28001", 200000, "S"},
        {"P9866", Valido, "Suministros Oeste (almacen)", "Madrid", "Madrid", "28001", 200000, "S"},
        {"P9869", "12345678", "Fontaneria Centro", "Madrid", "Madrid", "28001", 100000, "S"},
        {"P9869", "", "Fontaneria Centro", "Madrid", "Madrid", "28001", 100000, "S"},
        {"P9867", "77777", "Thames Tools Ltd", "U.K.", "London", "EC1A 1BB", 700000, "S"},
        {"P9868", "77777", "Glass City Corp.", "Ohio", "Toledo (Estados Unidos)", "43604", 700000, "S"},
    };
    static constexpr Plantado Rechazados[] = {
        {"C9967", "B1234567", "Cliente Norte", "Madrid", "Madrid", "28001", 700000, "R"},
        {"C9968", "B1234567", "Cliente Sur", "Valencia", "Valencia", "46001", 700000, "R"},
        {"C9969", "B1234567", "Cliente Centro", "Madrid", "Madrid", "28001", 200000, "R"},
        {"C9969", "", "Cliente Centro", "Madrid", "Madrid", "28001", 200000, "R"},
    };
};

TEST_F(NifCompartidoSinValorTest, EachCodeIsACounterpartWithoutAnIdAndAnIdAloneStaysItsOwn) {
    for (const char* name : {"BELMIRA", "SARVENTO", "V19"}) {
        SampleLayout& l = const_cast<SampleLayout&>(erp->Layout(name));
        Conecta(l);
        const SampleCompany c = LatestCompanies(l).front();
        Planta(l, c, {std::begin(Escritos), std::end(Escritos)});
        estado->SetEmpresaIndex(0);
        Choose(EveryType);
        estado->Consulta();
        const std::vector<Row> filas = Expected(l, c, EveryType);
        ExpectDatos(filas, name);
        // Under "12345678" (once with a carriage return) each code is a row of its own, its own
        // sums, no id; the invalid id of one code alone and the valid id of two stay ids.
        for (const auto& [codigo, centimos, cif] : std::initializer_list<std::tuple<const char*, Int64, const char*>>{
                 {"P9861", 200000, ""}, {"P9862", 200000, ""}, {"P9863", 100000, ""}, {"P9864", 500000, "A1234"},
                 {"P9865", 400000, Valido}, {"P9869", 200000, ""}}) {
            EXPECT_EQ(Fila(filas, codigo).suma, centimos) << name << " " << codigo;
            EXPECT_EQ(Fila(filas, codigo).cif, cif) << name << " " << codigo;
        }
        EXPECT_TRUE(ExpectedRefusals(c, filas).empty()) << name;

        // "Validar" names each under the shared text by code and name with its own total, and the
        // invalid id of the code alone as incorrect.
        estado->Validar();
        const std::vector<std::string> log = Log();
        EXPECT_EQ(log, ExpectedLog(c, filas)) << name;
        for (const auto& [codigo, texto] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"P9861", "P9861 Ferreteria Norte): suma 2.000,00"},
                 {"P9862", "P9862 Pinturas Sur): suma 2.000,00"},
                 {"P9863", "P9863 Cerrajeria Este): suma 1.000,00"},
                 {"P9869", "P9869 Fontaneria Centro): suma 2.000,00"}})
            EXPECT_TRUE(Contiene(log, "Nº REG. " + std::to_string(Fila(filas, codigo).linea) +
                                          ": Declarado sin NIF que no se declara (" + texto +
                                          ", no supera el importe del modelo"))
                << name << " " << codigo;
        EXPECT_TRUE(Contiene(log, "Nº REG. " + std::to_string(Fila(filas, "P9864").linea) +
                                      ": Contenido incorrecto en CIF del declarado (A1234    )"))
            << name;

        // "Generar" writes the file: nothing under the shared text, the code alone under its
        // invalid id with a blank id, the valid id once with both codes' sum.
        ASSERT_EQ(Genera(), "") << name;
        const std::string file = ReadFile(folder / "347.TXT");
        EXPECT_EQ(file, ExpectedFile(c, "Ana", "900000000", filas)) << name;
        ExpectDeclarantTotals(file, name);
        std::map<std::string, std::string> registros;  // by the name written
        for (size_t at = 502; at + 502 <= file.size(); at += 502) registros[file.substr(at + 35, 40)] = file.substr(at, 500);
        auto registro = [&](std::string nombre) {
            for (char& ch : nombre) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            nombre.resize(40, ' ');
            const auto it = registros.find(nombre);
            return it == registros.end() ? std::string() : it->second;
        };
        for (const char* nombre : {"Ferreteria Norte", "Pinturas Sur", "Cerrajeria Este"})
            EXPECT_TRUE(registro(nombre).empty()) << name << " " << nombre << ": declared";
        // Abroad over the threshold each, under a shared text: declared apart by country, no id.
        for (const auto& [nombre, lugar] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"Thames Tools Ltd", "99GB"}, {"Glass City Corp.", "99US"}}) {
            const std::string r = registro(nombre);
            ASSERT_FALSE(r.empty()) << name << " " << nombre << ": not declared";
            EXPECT_EQ(r.substr(17, 9), std::string(9, ' ')) << name << " " << nombre;
            EXPECT_EQ(r.substr(76, 4), lugar) << name << " " << nombre;
            EXPECT_EQ(r.substr(82, 16), " 000000000700000") << name << " " << nombre;
        }
        const std::string solo = registro("Serreria Alonso");
        ASSERT_FALSE(solo.empty()) << name;
        EXPECT_EQ(solo.substr(17, 9), std::string(9, ' ')) << name;
        EXPECT_EQ(solo.substr(76, 4), "28  ") << name;
        EXPECT_EQ(solo.substr(82, 16), " 000000000500000") << name;
        std::vector<std::string> delValido;  // the records under the valid id
        for (const auto& [escrito, r] : registros)
            if (r.substr(17, 9) == Valido) delValido.push_back(r);
        ASSERT_EQ(delValido.size(), 1u) << name;
        EXPECT_EQ(delValido[0].substr(82, 16), " 000000000400000") << name;

        // Two resident customers under "B1234567" over the threshold each: refused each by name,
        // never summed into one; a third whose rows under it and without an id reach it together.
        Planta(l, c, {std::begin(Rechazados), std::end(Rechazados)});
        estado->Consulta();
        const std::vector<Row> todas = Expected(l, c, EveryType);
        ExpectDatos(todas, name);
        EXPECT_EQ(Fila(todas, "C9967").suma, 700000) << name << ": summed with another";
        EXPECT_EQ(Fila(todas, "C9968").suma, 700000) << name << ": summed with another";
        EXPECT_EQ(Fila(todas, "C9969").suma, 400000) << name;
        EXPECT_EQ(std::count_if(todas.begin(), todas.end(), [](const Row& r) { return r.codigo == "C9969"; }), 1) << name;
        const std::vector<std::string> rechazos = ExpectedRefusals(c, todas);
        ASSERT_EQ(rechazos.size(), 3u) << name;
        for (const char* codigo : {"C9967", "C9968", "C9969"}) {
            const Row& fila = Fila(todas, codigo);
            EXPECT_TRUE(Contiene(rechazos, "Nº REG. " + std::to_string(fila.linea) + ": Falta el NIF del declarado (" +
                                               fila.codigo + " " + fila.descripcion +
                                               "): reside en España y supera el importe del modelo; anote su NIF en el "
                                               "ERP; no se generará el fichero"))
                << name << " " << codigo;
        }
        estado->Validar();
        EXPECT_EQ(Log(), ExpectedLog(c, todas)) << name;
        std::string esperado = "No se ha generado el fichero: corrija en el ERP los datos de estos declarados y vuelva a consultar.";
        for (const std::string& rechazo : rechazos) esperado += "\n" + rechazo;
        EXPECT_EQ(Genera(), esperado) << name;
        EXPECT_FALSE(std::filesystem::exists(folder / "347.TXT")) << name << ": no file left behind";
    }
}

}  // namespace

namespace {

// Ids as the registers of Spanish firms hold them, written with the record the agency wants
// before the rule was read: placeholders of every kind, ids with the characters a spreadsheet
// or an import leaves around them, the forms of a NIF, an NIE and a CIF, VAT numbers with and
// without their prefix, and ids of other countries of every continent. Each is a supplier of
// its own in the first company's register of each layout. Its own suite: the planted rows stay
// out of the other tests'.
class IdsDeLosRegistrosTest : public MainEsquemasConsultaTest {
protected:
    struct Fila {
        std::string codigo, cif, provincia, poblacion, cp;
        Int64 centimos;
        std::string nif, lugar, iva;  // 18-26, 77-80 (empty: left out, named), 264-280
    };

    // The rows, valid Spanish ids made by their own check characters.
    static std::vector<Fila> Filas() {
        std::vector<Fila> filas;
        int n = 0;
        auto codigo = [&] { return "H" + std::to_string(1000 + ++n).substr(1); };
        // Placeholders of residents, counter sales under the threshold: named, left out.
        for (const char* cif : {".", "0", "SIN NIF", "XXXXXXXXX", "000000000", "00000000T", "X0000000T", "N/A", "S/N",
                                "-", "--", "?", "*", "NIF", "CIF", "PENDIENTE", "CONTADO", "VARIOS", "0000000000",
                                "ES000000000", "B00000000", "\t", "\r\n", " ", "", "NULL", "#N/A", "0.0"})
            filas.push_back({codigo(), cif, "Madrid", "Madrid", "28001", 1000, "", "", ""});
        // Placeholders, or nothing, abroad over the threshold: declared by the country, no id.
        filas.push_back({codigo(), "EXTRANJERO", "Francia", "París", "75001", 500000, "", "99FR", ""});
        filas.push_back({codigo(), "EXTRANJERO", "USA", "Miami", "FL 33131", 500000, "", "99US", ""});
        filas.push_back({codigo(), "SIN NIF", "Marruecos", "Casablanca", "20000", 500000, "", "99MA", ""});
        filas.push_back({codigo(), "", "Francia", "Lyon", "69001", 500000, "", "99FR", ""});
        filas.push_back({codigo(), "", "USA", "Chicago", "IL 60601", 500000, "", "99US", ""});
        filas.push_back({codigo(), "", "U.K.", "London", "EC1A 1BB", 500000, "", "99GB", ""});
        // Valid ids with what a spreadsheet leaves around them: the id alone.
        int siete = 2899001;
        auto cif = [&] { return CifWithControl('B', std::to_string(siete++)); };
        for (const auto& [antes, despues] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"", "\r"}, {"\t", ""}, {"", "\n"}, {" ", " "}, {"", "\r\n"}, {"\t ", "\t"}, {"", " "}}) {
            const std::string id = cif();
            filas.push_back({codigo(), antes + id + despues, "Madrid", "Madrid", "28001", 500000, id, "28  ", ""});
        }
        {
            const std::string id = cif();
            filas.push_back({codigo(), "B-" + id.substr(1), "Madrid", "Madrid", "28001", 500000, id, "28  ", ""});
            const std::string otro = cif();
            std::string minusculas = otro;
            minusculas[0] = char(std::tolower(static_cast<unsigned char>(minusculas[0])));
            filas.push_back({codigo(), minusculas, "Madrid", "Madrid", "28001", 500000, otro, "28  ", ""});
            const std::string es = cif();
            filas.push_back({codigo(), "ES" + es, "Madrid", "Madrid", "28001", 500000, es, "28  ", ""});
        }
        // The forms of Spanish ids.
        auto nif = [](Int64 numero) { return std::to_string(numero) + NifLetter(numero); };
        auto minuscula = [](std::string id) {
            id.back() = char(std::tolower(static_cast<unsigned char>(id.back())));
            return id;
        };
        for (const auto& [id, escrito] : std::initializer_list<std::pair<std::string, std::string>>{
                 {nif(71234567), nif(71234567)}, {minuscula(nif(71234568)), nif(71234568)},
                 {nif(7123456), "0" + nif(7123456)}, {"X" + nif(7654321), "X" + nif(7654321)},
                 {std::string("Y7651234") + NifLetter(17651234), std::string("Y7651234") + NifLetter(17651234)},
                 {std::string("Z7654321") + NifLetter(27654321), std::string("Z7654321") + NifLetter(27654321)},
                 {"K7654321A", "K7654321A"}, {CifWithControl('Q', "2826000"), CifWithControl('Q', "2826000")},
                 {CifWithControl('P', "2807900"), CifWithControl('P', "2807900")}, {"ES " + nif(73456789), nif(73456789)}})
            filas.push_back({codigo(), id, "Madrid", "Madrid", "28001", 500000, escrito, "28  ", ""});
        // VAT numbers of other member states, with their prefix or with the state named.
        for (const auto& [id, lugar, iva] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
                 {"DE123450789", "99DE", "DE123450789"}, {"FR12345678901", "99FR", "FR12345678901"},
                 {"IT12345678901", "99IT", "IT12345678901"}, {"PT508123456", "99PT", "PT508123456"},
                 {"NL123456789B01", "99NL", "NL123456789B01"}, {"ATU12345678", "99AT", "ATU12345678"},
                 {"BE0123456789", "99BE", "BE0123456789"}, {"EL123456789", "99GR", "EL123456789"},
                 {"IE1234567T", "99IE", "IE1234567T"}, {"DE 987 654 321", "99DE", "DE987654321"},
                 {"de111222333", "99DE", "DE111222333"}, {"DE-444555666", "99DE", "DE444555666"},
                 {"GB123456789", "99GB", "GB123456789"}, {"DE555666777\t", "99DE", "DE555666777"}})
            filas.push_back({codigo(), id, "", "", "", 500000, "", lugar, iva});
        filas.push_back({codigo(), "777888999", "Alemania", "Berlín", "10115", 500000, "", "99DE", "DE777888999"});
        // Ids of other countries, the country named: no id written, no VAT number.
        for (const auto& [id, pais, ciudad, cp, lugar] :
             std::initializer_list<std::tuple<const char*, const char*, const char*, const char*, const char*>>{
                 {"12-3456789", "USA", "Nueva York", "10001", "99US"},
                 {"CHE-123.456.789", "Suiza", "Zúrich", "8001", "99CH"},
                 {"ABC680524P76", "México", "Ciudad de México", "06600", "99MX"},
                 {"20-12345678-9", "Argentina", "Buenos Aires", "C1002", "99AR"},
                 {"11.222.333/0001-81", "Brasil", "São Paulo", "01310100", "99BR"},
                 {"91310000123456789X", "China", "Shanghái", "200000", "99CN"},
                 {"001234567000089", "Marruecos", "Casablanca", "20000", "99MA"},
                 {"AAACA1234A", "India", "Bombay", "400001", "99IN"},
                 {"123-45-67890", "Corea del Sur", "Seúl", "04524", "99KR"},
                 {"T1234567890123", "Japón", "Tokio", "100-0001", "99JP"},
                 {"ABN 51 824 753 556", "Australia", "Sídney", "2000", "99AU"},
                 {"NO123456789MVA", "Noruega", "Oslo", "0150", "99NO"},
                 {"CHE123456789MWST", "Suiza", "Ginebra", "1201", "99CH"},
                 {"RUT 76.123.456-7", "Chile", "Santiago", "8320000", "99CL"}})
            filas.push_back({codigo(), id, pais, ciudad, cp, 500000, "", lugar, ""});
        return filas;
    }

    void Planta(SampleLayout& l, const SampleCompany& c, const std::vector<Fila>& filas) {
        CompanyTables& t = const_cast<CompanyTables&>(l.TablesOf(c.prefix));
        const std::size_t punto = c.prefix.find('.');
        std::vector<VatRegisterRow> registro;
        for (const Fila& f : filas) {
            VatRegisterRow r;
            r.codemp = c.code;
            r.tipo = "N";
            r.tipoNumfac = "S";
            r.periodo = c.periodo;
            r.tipoFactura = "N";
            r.idTratImpuesto = l.layout == "V19" ? 1 : 0;
            r.fecha = OraDate::FromParts(int(c.periodo), 5, 12, 10, 0);
            r.cif = f.cif;
            r.codclipro = f.codigo;
            r.desclipro = "Contraparte " + f.codigo;
            r.domicilio = "Calle 1";
            r.poblacion = f.poblacion;
            r.provincia = f.provincia;
            r.cp = f.cp;
            r.totalFactura = OraNumber::FromScaled(f.centimos * (OraNumber::kFactor / 100));
            r.codpag = "TR";
            registro.push_back(r);
        }
        engine->InTransaction([&] {
            OraTableWriter w(*engine, c.prefix.substr(0, punto), c.prefix.substr(punto + 1) + "REGISTRO_IVA_DIVISA");
            for (const VatRegisterRow& r : registro) w.Append(VatRegisterValues(r, l.layout == "V19"));
        });
        t.vatRegister.insert(t.vatRegister.end(), registro.begin(), registro.end());
    }
};

TEST_F(IdsDeLosRegistrosTest, EachIsDeclaredAsTheAgencyWantsItOrNamedAndLeftOut) {
    const std::vector<Fila> filas = Filas();
    ASSERT_GE(filas.size(), 75u);
    for (const char* name : {"BELMIRA", "SARVENTO", "V19"}) {
        SampleLayout& l = const_cast<SampleLayout&>(erp->Layout(name));
        Conecta(l);
        const SampleCompany c = LatestCompanies(l).front();
        Planta(l, c, filas);
        estado->SetEmpresaIndex(0);
        Choose(EveryType);
        estado->Consulta();
        estado->Validar();
        std::vector<std::string> log;
        for (Integer k = 0; k < estado->Log.Count(); ++k) log.push_back(StringToUtf8(estado->Log.Get(k)));
        std::map<std::string, Integer> lineas;  // by code
        for (datos->DATOS->First(); !datos->DATOS->Eof(); datos->DATOS->Next())
            lineas[StringToUtf8(datos->DATOS->FieldByName(u"CODIGO")->AsString())] = datos->DATOS->FieldByName(u"LINEA")->AsInteger();
        datos->DATOS->First();

        TDatosDeclarante declarante;
        ASSERT_TRUE(estado->DatosFichero(declarante));
        declarante.Persona = u"Ana";
        declarante.Telefono = u"900000000";
        std::filesystem::remove(folder / "347.TXT");
        String carpeta = Utf8ToString(folder.string());
        std::string rechazo;
        try {
            GeneraSoporte(carpeta, declarante, datos->DATOS);
        } catch (const EDatosIncompletos& e) {
            rechazo = StringToUtf8(e.Message());
        }
        ASSERT_EQ(rechazo, "") << name;
        const std::string file = ReadFile(folder / "347.TXT");
        std::map<std::string, std::string> registros;  // by the name written
        for (size_t at = 502; at + 502 <= file.size(); at += 502) registros[file.substr(at + 35, 40)] = file.substr(at, 500);
        for (const Fila& f : filas) {
            std::string nombre = "CONTRAPARTE " + f.codigo;
            nombre.resize(40, ' ');
            const auto registro = registros.find(nombre);
            const std::string where = std::string(name) + " " + f.codigo + " [" + f.cif + "] " + f.provincia;
            if (f.lugar.empty()) {
                EXPECT_EQ(registro, registros.end()) << where << ": declared";
                ASSERT_EQ(lineas.count(f.codigo), 1u) << where << ": not listed";
                const std::string linea = "Nº REG. " + std::to_string(lineas[f.codigo]) +
                                          ": Declarado sin NIF que no se declara (" + f.codigo + " Contraparte " +
                                          f.codigo + "): suma 10,00, no supera el importe del modelo";
                EXPECT_NE(std::find(log.begin(), log.end(), linea), log.end()) << where << ": " << linea;
                continue;
            }
            if (registro == registros.end()) {
                ADD_FAILURE() << where << ": not declared";
                continue;
            }
            const std::string& r = registro->second;
            std::string nif = f.nif, iva = f.iva;
            nif.resize(9, ' ');
            iva.resize(17, ' ');
            EXPECT_EQ(r.substr(17, 9), nif) << where;
            EXPECT_EQ(r.substr(76, 4), f.lugar) << where;
            EXPECT_EQ(r.substr(263, 17), iva) << where;
            EXPECT_EQ(r.substr(82, 16), " 000000000500000") << where;
        }
    }
}

}  // namespace

