// The declaration road end to end over TCP against the stand-in, for each of the three
// layouts: periods, companies and VAT types, "Consultar" filling DATOS, "Validar" writing its
// log and "Genera Sop. Magnético" writing "347.TXT", each compared with what the test works
// out by itself from the generated invoices, addresses and companies.
#include "AppStandIn.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace {

// What the user chose on the main form.
struct Choice {
    const char* what;
    std::set<std::string> kinds;     // VAT kinds ticked, by code (fixed-kind layouts)
    std::set<Int64> treatments;      // tax treatments ticked ("V19")
    int fromMonth = 1, toMonth = 12;
    Int64 thresholdCents = 300506;
    bool received = true, issued = true;
};

// One row of DATOS as the test works it out.
struct Row {
    int linea = 0;
    std::string codigo, descripcion, domicilio, poblacion, provincia, cp, cif, tipo;
    Int64 suma = 0, contado = 0, quarters[4] = {0, 0, 0, 0};
};

Int64 Cents(const OraNumber& n) { return n.Scaled() / (OraNumber::kFactor / 100); }

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The value a text field of that many characters keeps.
std::string Cut(const std::string& utf8, size_t characters) {
    String s = Utf8ToString(utf8);
    return StringToUtf8(s.substr(0, characters));
}

// MIN over the group: NULLs (empty texts) do not count.
void Smallest(std::string& current, const std::string& value) {
    if (!value.empty() && (current.empty() || value < current)) current = value;
}

const FiscalAddressRow* FiscalAddress(const std::vector<FiscalAddressRow>& rows, const std::string& code) {
    for (const FiscalAddressRow& a : rows)
        if (a.code == code && a.tipoDireccion == "FISCAL") return &a;
    return nullptr;
}

// One direction's rows, in tax-id order, numbered from linea on.
void AddDirection(const CompanyTables& t, const SampleCompany& c, const Choice& choice, bool v19, const std::string& dir,
                  int& linea, std::vector<Row>& out) {
    std::map<std::string, Row> groups;
    for (const VatRegisterRow& r : t.vatRegister) {
        const int month = r.fecha.Month();
        const bool ticked = v19 ? choice.treatments.count(r.idTratImpuesto) > 0 : choice.kinds.count(r.tipoFactura) > 0;
        const bool withheldOnExcluded = !(r.retencion == OraNumber()) && r.ctaRetencion.rfind("4751", 0) == 0;
        if (r.codemp != c.code || r.tipo != "N" || r.tipoNumfac != dir || r.periodo != c.periodo || !ticked ||
            month < choice.fromMonth || month > choice.toMonth || r.cif.empty() || withheldOnExcluded)
            continue;
        std::string key = r.cif;
        key.erase(std::remove(key.begin(), key.end(), '-'), key.end());
        key = Trim(key);
        Row& g = groups[key];
        g.cif = key;
        Smallest(g.codigo, r.codclipro);
        Smallest(g.descripcion, r.desclipro);
        Smallest(g.domicilio, r.domicilio);
        Smallest(g.poblacion, r.poblacion);
        Smallest(g.provincia, r.provincia);
        Smallest(g.cp, Trim(r.cp));
        const Int64 amount = Cents(r.totalFactura) + Cents(r.retencion);
        g.suma += amount;
        g.quarters[(month - 1) / 3] += amount;
        for (const PaymentTermRow& p : t.paymentTerms)
            if (p.codpag == r.codpag && p.contado == "S") g.contado += amount;
    }
    for (auto& [key, g] : groups) {
        if (g.suma < choice.thresholdCents) continue;
        if (const FiscalAddressRow* a = FiscalAddress(dir == "S" ? t.suppliers : t.customers, g.codigo)) {
            auto replace = [](std::string& value, const std::string& fiscal) {
                if (!fiscal.empty()) value = fiscal;
            };
            replace(g.descripcion, a->name);
            replace(g.domicilio, a->domicilio);
            replace(g.poblacion, a->poblacion);
            replace(g.provincia, a->provincia);
            replace(g.cp, a->cp);
        }
        g.linea = linea++;
        g.tipo = dir;
        g.codigo = Cut(g.codigo, 11);
        g.descripcion = Cut(g.descripcion, 45);
        g.domicilio = Cut(g.domicilio, 50);
        g.poblacion = Cut(g.poblacion, 50);
        g.provincia = Cut(g.provincia, 50);
        g.cp = Cut(g.cp, 8);
        out.push_back(g);
    }
}

std::vector<Row> Expected(const SampleLayout& l, const SampleCompany& c, const Choice& choice) {
    const CompanyTables& t = l.TablesOf(c.prefix);
    std::vector<Row> rows;
    int linea = 1;
    if (choice.received) AddDirection(t, c, choice, l.layout == "V19", "S", linea, rows);
    if (choice.issued) AddDirection(t, c, choice, l.layout == "V19", "R", linea, rows);
    return rows;
}

// ---- the validation, worked out with the tax agency's rules

std::string Padded(std::string s, size_t width, char with = ' ') {
    s = Cut(s, width);
    while (Utf8ToString(s).size() < width) s += with;
    return s;
}

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool TaxIdValid(std::string id) {
    static const std::string letters = "TRWAGMYFPDXBNJZSQVHLCKE";
    if (id.empty()) return false;
    for (char& ch : id)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    const char first = id[0];
    if (AllDigits(id.substr(0, 1)) || first == 'X' || first == 'Y' || first == 'Z') {
        if (first >= 'X') id[0] = char('0' + (first - 'X'));
        const Int64 number = AllDigits(id.substr(0, 8)) ? std::stoll(id.substr(0, 8)) : 0;
        return id.back() == letters[size_t(number % 23)];
    }
    if (id.size() != 9 || !AllDigits(id.substr(1, 7))) return false;
    int sum = 0;
    for (int k = 1; k <= 7; ++k) {
        const int digit = id[size_t(k)] - '0';
        sum += k % 2 == 1 ? (2 * digit) / 10 + (2 * digit) % 10 : digit;
    }
    const int control = (10 - sum % 10) % 10;
    const char asLetter = "JABCDEFGHI"[control], asDigit = char('0' + control);
    const std::string letterKinds = "NPQRSW", digitKinds = "ABEH", eitherKinds = "CDFGJUV";
    if (std::string("KLM").find(first) != std::string::npos) return id[8] == letters[size_t(std::stoll(id.substr(1, 7)) % 23)];
    if (letterKinds.find(first) != std::string::npos) return id[8] == asLetter;
    if (digitKinds.find(first) != std::string::npos) return id[8] == asDigit;
    if (eitherKinds.find(first) != std::string::npos) return id[8] == asLetter || id[8] == asDigit;
    return false;
}

bool ProvinceValid(const std::string& cp) {
    std::string two = cp.substr(0, std::min<size_t>(2, cp.size()));
    while (two.size() < 2) two += '0';
    return AllDigits(two) && std::stoi(two) >= 1 && std::stoi(two) <= 52;
}

std::vector<std::string> ExpectedLog(const SampleCompany& c, const std::vector<Row>& rows) {
    std::vector<std::string> log;
    auto note = [&](int record, const std::string& message) {
        log.push_back("Nº REG. " + std::to_string(record) + ": " + message);
    };
    std::string cif = c.cif;
    cif.erase(std::remove(cif.begin(), cif.end(), '-'), cif.end());
    if (c.cif.empty()) note(0, "CIF del declarante vacío");
    else if (!TaxIdValid(Padded(cif, 9))) note(0, "Contenido incorrecto en CIF del declarante");
    if (c.name.empty()) note(0, "Razón social del declarante vacía");
    for (const Row& r : rows) {
        const std::string id = Padded(r.cif, 9);
        if (!TaxIdValid(id)) note(r.linea, "Contenido incorrecto en CIF del declarado (" + id + ")");
        if (!ProvinceValid(r.cp)) note(r.linea, "Contenido incorrecto en CP del declarado");
    }
    return log;
}

// ---- the declaration file, written byte by byte in the ANSI code page

// Upper case, accents dropped, only the characters the agency takes; "Ñ" as its byte.
std::string Clean(const std::string& utf8, size_t width) {
    std::string out;
    for (Char ch : Utf8ToString(utf8)) {
        if (ch >= u'a' && ch <= u'z') ch = Char(ch - u'a' + u'A');
        const std::u16string accented[] = {u"áàäÁÀÄ", u"éèëÉÈË", u"íìïÍÌÏ", u"óòöÓÒÖ", u"úùüÚÙÜ"};
        for (size_t v = 0; v < 5; ++v)
            if (accented[v].find(ch) != std::u16string::npos) ch = Char(u"AEIOU"[v]);
        if (ch == u'ñ' || ch == u'Ñ') out += '\xD1';
        else if ((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || std::u16string(u" &,-.").find(ch) != std::u16string::npos)
            out += char(ch);
    }
    out.resize(width, ' ');
    return out;
}

std::string Signed(Int64 cents) {
    std::string digits = std::to_string(cents < 0 ? -cents : cents);
    return (cents < 0 ? "N" : " ") + std::string(15 - digits.size(), '0') + digits;
}

std::string Unsigned(Int64 cents) {
    std::string digits = std::to_string(cents);
    return std::string(15 - digits.size(), '0') + digits;
}

std::string NoHyphens(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return s;
}

std::string ExpectedFile(const SampleCompany& c, bool foreign, const std::string& person, const std::string& phone,
                         const std::vector<Row>& rows) {
    const std::string period = std::to_string(c.periodo), zero = Signed(0);
    Int64 total = 0;
    for (const Row& r : rows) total += r.suma;
    std::string file = "1347" + period + Padded(NoHyphens(c.cif), 9) + Clean(c.name, 40) + "T" + Padded(phone, 9) +
                       Clean(person, 40) + "3471" + std::string(9, '0') + "  " + std::string(13, '0') +
                       std::string(9 - std::to_string(rows.size()).size(), '0') + std::to_string(rows.size()) + Signed(total) + std::string(9, '0') + zero + std::string(315, ' ') +
                       "\r\n";
    for (const Row& r : rows) {
        const bool cash = r.contado > 600000;
        std::string cp = r.cp.substr(0, std::min<size_t>(2, r.cp.size()));
        cp.resize(2, '0');
        file += "2347" + period + Padded(NoHyphens(c.cif), 9) + Padded(NoHyphens(r.cif), 9) + std::string(9, ' ') +
                Clean(r.descripcion, 40) + "D" + (foreign ? "99XX" : cp + "  ") + " " + (r.tipo == "S" ? "A" : "B") +
                Signed(r.suma) + "  " + (cash ? Unsigned(r.contado) : std::string(15, '0')) + zero +
                (cash ? period : "0000") + Signed(r.quarters[0]) + zero + Signed(r.quarters[1]) + zero +
                Signed(r.quarters[2]) + zero + Signed(r.quarters[3]) + zero + std::string(20, ' ') + zero +
                std::string(201, ' ') + "\r\n";
    }
    return file;
}

class MainEsquemasConsultaTest : public AppStandInTest {
protected:
    // The companies of the layout's latest period, as the company list shows them.
    static std::vector<SampleCompany> LatestCompanies(const SampleLayout& l) {
        std::vector<SampleCompany> companies;
        for (const SampleCompany& c : l.companies)
            if (c.periodo == l.periods.back()) companies.push_back(c);
        std::sort(companies.begin(), companies.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
        return companies;
    }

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
        TVirtualTable* t = datos->DATOS;
        ASSERT_EQ(t->RecordCount(), Integer(expected.size())) << what;
        if (!expected.empty()) {
            EXPECT_EQ(t->RecNo(), 1) << what << ": the first row is current";
        }
        auto text = [&](const Char* field) { return StringToUtf8(t->FieldByName(field)->AsString()); };
        auto cents = [&](const Char* field) { return std::llround(t->FieldByName(field)->AsFloat() * 100); };
        size_t k = 0;
        for (t->First(); !t->Eof(); t->Next(), ++k) {
            const Row& r = expected[k];
            const std::string where = what + " row " + std::to_string(k + 1) + " " + r.cif;
            EXPECT_EQ(t->FieldByName(u"LINEA")->AsInteger(), r.linea) << where;
            EXPECT_EQ(text(u"CODIGO"), r.codigo) << where;
            EXPECT_EQ(text(u"DESCRIPCION"), r.descripcion) << where;
            EXPECT_EQ(text(u"DOMICILIO"), r.domicilio) << where;
            EXPECT_EQ(text(u"POBLACION"), r.poblacion) << where;
            EXPECT_EQ(text(u"PROVINCIA"), r.provincia) << where;
            EXPECT_EQ(text(u"CP"), r.cp) << where;
            EXPECT_EQ(text(u"CIF"), r.cif) << where;
            EXPECT_EQ(text(u"TIPO_NUMFAC"), r.tipo) << where;
            EXPECT_EQ(cents(u"SUMA"), r.suma) << where;
            EXPECT_EQ(cents(u"SUMA_CONTADO"), r.contado) << where;
            EXPECT_EQ(cents(u"SUMA_PRIMER_TRIMESTRE"), r.quarters[0]) << where;
            EXPECT_EQ(cents(u"SUMA_SEGUNDO_TRIMESTRE"), r.quarters[1]) << where;
            EXPECT_EQ(cents(u"SUMA_TERCER_TRIMESTRE"), r.quarters[2]) << where;
            EXPECT_EQ(cents(u"SUMA_CUARTO_TRIMESTRE"), r.quarters[3]) << where;
            TColor fondo = clInfoBk;
            ColorFila(t->FieldByName(u"TIPO_NUMFAC")->AsString(), fondo);
            EXPECT_EQ(fondo, r.tipo == "S" ? TColor(0x00C1BBFD) : TColor(0x00C1FFFF)) << where;
        }
    }

    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

const Choice EveryType{"every type", {"N", "I", "X", "A", "O"}, {1, 2, 3, 4, 5, 6}};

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
