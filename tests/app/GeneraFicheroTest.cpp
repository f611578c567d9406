#include "app/FuncGeneral.h"
#include "app/GeneraFichero.h"
#include "app/IdentificacionDeclarado.h"
#include "app/PaisesIso.h"

#include "CasosIdentidad.h"
#include "ErpEsperado.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include "ResultadoDeclaracion.h"

#include <gtest/gtest.h>
#include <array>
#include <cctype>

#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <fstream>
#include <iterator>
#include <utility>

namespace {

// The characters at 1-based positions first..last of a record.
String Campo(const String& registro, std::size_t first, std::size_t last) {
    return registro.substr(first - 1, last - first + 1);
}

std::string Rellena(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

class GeneraFicheroTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = FormatSettings();
        FormatSettings() = TFormatSettings::Create(u"es-ES");
    }
    void TearDown() override { FormatSettings() = saved_; }

    static TDatosDeclarante Declarante() {
        TDatosDeclarante d;
        d.nPERIODO = 2015;
        d.CIF = u"B-1234567-4";
        d.DESEMP = u"Compañía Ñandú & Hijos, S.L.";
        d.Telefono = u"912345678";
        d.Persona = u"José Pérez";
        return d;
    }
    static TDatosDeclarado Declarado() {
        TDatosDeclarado f;
        f.CIF = u"12345678-Z";
        f.DESCRIPCION = u"Peña Martínez-Ruíz";
        f.CP = u"08001";
        f.TIPO_NUMFAC = u"S";
        f.SUMA = 12345.678;
        f.SUMA_CONTADO = 6000.01;
        f.SUMA_PRIMER_TRIMESTRE = -10.5;
        f.SUMA_SEGUNDO_TRIMESTRE = 0.004;
        f.SUMA_TERCER_TRIMESTRE = 6000;
        f.SUMA_CUARTO_TRIMESTRE = 0.1 + 0.2;
        return f;
    }

private:
    TFormatSettings saved_;
};

TEST_F(GeneraFicheroTest, AmountsAndRounding) {
    struct Case { Integer width; bool sign; Double amount; String expected; };
    const Case cases[] = {
        {16, true, 0.004, u" 000000000000000"},
        {16, true, -50, u"N000000000005000"},
        {16, true, -10.5, u"N000000000001050"},
        {15, false, 6000.01, u"000000000600001"},
        {16, true, 6000, u" 000000000600000"},
        {16, true, 0.005, u" 000000000000001"},   // ties away from zero
        {16, true, -0.005, u"N000000000000001"},
        {16, true, 1.005, u" 000000000000101"},   // the shortest text is 1.005, not 1.00499...
        {16, true, 0.1 + 0.2, u" 000000000000030"},
        {15, false, -7.25, u"000000000000725"}, // unsigned fields carry the magnitude
        {16, true, 9999999999999.99, u" 999999999999999"},  // the widest amount that fits
        {16, true, -1e12, u"N100000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatoImporte(c.width, c.sign, c.amount), c.expected) << c.amount;
    EXPECT_EQ(RedondeaImporte(2, 1e300).Raw(), 0);  // beyond the fixed-point range
    EXPECT_THROW(FormatoImporte(4, true, 1000), EConvertError);
    // From 1e13 on the cents need 16 digits; beyond the fixed-point range rounding gives 0.
    for (Double tooWide : {1e13, -1e13, 1e14, 1e15, 9.3e14, 1e300})
        EXPECT_THROW(FormatoImporte(16, true, tooWide), EConvertError) << tooWide;
    EXPECT_THROW(FormatoImporte(15, false, 1e13), EConvertError);
}

TEST_F(GeneraFicheroTest, NameCleaning) {
    struct Case { String text; String expected; };
    const Case cases[] = {
        {u"Peña Martínez", u"PEÑA MARTINEZ"},        // ñ upper-cased, accents written plain
        {u"ÑANDÚ & CÍA, S.L.-2", u"ÑANDU & CIA, S.L.-2"},
        {u"áéíóú àèìòù äëïöü", u"AEIOU AEIOU AEIOU"},
        {u"ÁÉÍÓÚ ÀÈÌÒÙ ÄËÏÖÜ", u"AEIOU AEIOU AEIOU"},
        {u"Vall d'Uixó, S.A.T.", u"VALL DUIXO, S.A.T."},
        {u"Çava ºª ç", u"ÇAVA  Ç"},                 // Ç is the agency's as Ñ is; signs are dropped
        {u"Comerç Pirineus", u"COMERÇ PIRINEUS"},
        {u"Cortiças do Minho, Lda.", u"CORTIÇAS DO MINHO, LDA."},
        {u"Øresund ßtraße Œuvre", u"RESUND TRAE UVRE"},  // other letters are dropped
        {u"a/b(c)d", u"ABCD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LimpiaTexto(c.text, 40), c.expected + String(40 - c.expected.size(), u' ')) << StringToUtf8(c.text);
    EXPECT_EQ(LimpiaTexto(u"abcdef", 3), u"ABC");
    // In the file's code page 1252 the two letters are one byte each.
    EXPECT_EQ(StringToAnsi(LimpiaTexto(u"Comerç Añón", 11)), AnsiString("COMER\xC7 A\xD1ON"));
}

TEST_F(GeneraFicheroTest, DeclarantRecordFields) {
    String r = RegistroDeclarante(Declarante(), 3, Currency::FromRaw(-123456700));
    ASSERT_EQ(r.size(), 500u);
    EXPECT_EQ(Campo(r, 1, 8), u"13472015");
    EXPECT_EQ(Campo(r, 9, 17), u"B12345674");
    EXPECT_EQ(Campo(r, 18, 57), LimpiaTexto(u"Compañía Ñandú & Hijos, S.L.", 40));
    EXPECT_EQ(Campo(r, 58, 58), u"T");
    EXPECT_EQ(Campo(r, 59, 67), u"912345678");
    EXPECT_EQ(Campo(r, 68, 107), u"JOSE PEREZ" + String(30, u' '));  // upper case only, as the names
    EXPECT_EQ(Campo(r, 108, 120), u"3471000000000");
    EXPECT_EQ(Campo(r, 121, 122), u"  ");
    EXPECT_EQ(Campo(r, 123, 135), String(13, u'0'));
    EXPECT_EQ(Campo(r, 136, 144), u"000000003");         // the declared-party records
    EXPECT_EQ(Campo(r, 145, 160), u"N000000001234567");  // and their signed total
    EXPECT_EQ(Campo(r, 161, 169), String(9, u'0'));
    EXPECT_EQ(Campo(r, 170, 185), u" 000000000000000");
    EXPECT_EQ(Campo(r, 186, 500), String(315, u' '));
    TDatosDeclarante largo = Declarante();
    largo.CIF = u"B-12345678901";
    EXPECT_EQ(Campo(RegistroDeclarante(largo, 0, Currency()), 9, 17), u"B12345678");
    EXPECT_EQ(Campo(RegistroDeclarante(largo, 0, Currency()), 136, 160), String(9, u'0') + u" 000000000000000");
    TDatosDeclarante minusculas = Declarante();
    minusculas.CIF = u" b-1234567-4";
    EXPECT_EQ(Campo(RegistroDeclarante(minusculas, 0, Currency()), 9, 17), u"B12345674");
    EXPECT_EQ(Campo(RegistroDeclarado(minusculas, Declarado()), 9, 17), u"B12345674");
    // A character outside the code page is padded as two units but written as one byte: the
    // record would be one byte short in the file. The telephone is the one text written as
    // typed; the contact name is cleaned and loses such a character.
    TDatosDeclarante fuera = Declarante();
    fuera.Persona = u"Jos\U0001F600";
    EXPECT_EQ(Campo(RegistroDeclarante(fuera, 0, Currency()), 68, 71), u"JOS ");
    fuera.Telefono = u"91\U0001F600";
    EXPECT_THROW(RegistroDeclarante(fuera, 0, Currency()), EAssertionFailed);
}

TEST_F(GeneraFicheroTest, DeclaredPartyRecordFields) {
    TDatosDeclarante d = Declarante();
    TDatosDeclarado f = Declarado();
    String r = RegistroDeclarado(d, f);
    ASSERT_EQ(r.size(), 500u);
    EXPECT_EQ(Campo(r, 1, 8), u"23472015");
    EXPECT_EQ(Campo(r, 9, 17), u"B12345674");
    EXPECT_EQ(Campo(r, 18, 26), u"12345678Z");
    EXPECT_EQ(Campo(r, 27, 35), String(9, u' '));
    EXPECT_EQ(Campo(r, 36, 75), LimpiaTexto(u"Peña Martínez-Ruíz", 40));
    EXPECT_EQ(Campo(r, 76, 82), u"D08   A");
    EXPECT_EQ(Campo(r, 83, 98), u" 000000001234568");
    EXPECT_EQ(Campo(r, 99, 100), u"  ");
    EXPECT_EQ(Campo(r, 101, 115), String(15, u'0')) << "a purchase declares no cash";
    EXPECT_EQ(Campo(r, 116, 131), u" 000000000000000");
    EXPECT_EQ(Campo(r, 132, 135), u"0000");
    EXPECT_EQ(Campo(r, 136, 151), u"N000000000001050");
    EXPECT_EQ(Campo(r, 168, 183), u" 000000000000000");
    EXPECT_EQ(Campo(r, 200, 215), u" 000000000600000");
    EXPECT_EQ(Campo(r, 232, 247), u" 000000000000030");
    for (std::size_t zero : {152u, 184u, 216u, 248u, 284u}) EXPECT_EQ(Campo(r, zero, zero + 15), u" 000000000000000");
    EXPECT_EQ(Campo(r, 264, 283), String(20, u' '));
    EXPECT_EQ(Campo(r, 300, 500), String(201, u' '));

    // Cash is declared only by the seller (key B), above 6000; the province comes from the
    // trimmed postcode.
    struct Case { String cp; String tipo; Double contado; String expected76to82; String cash; String periodo; };
    const Case cases[] = {
        {u"28", u"R", 6000, u"D28   B", String(15, u'0'), u"0000"},  // cash of exactly 6000 is not declared
        {u"12345", u"S", 0, u"D12   A", String(15, u'0'), u"0000"},
        {u"28080", u"R", 6000.01, u"D28   B", u"000000000600001", u"2015"},
        {u"28080", u"S", 7000, u"D28   A", String(15, u'0'), u"0000"},
        {u" 28001", u"R", 0, u"D28   B", String(15, u'0'), u"0000"},
    };
    for (const auto& c : cases) {
        f.CP = c.cp;
        f.TIPO_NUMFAC = c.tipo;
        f.SUMA_CONTADO = c.contado;
        String rc = RegistroDeclarado(d, f);
        EXPECT_EQ(Campo(rc, 76, 82), c.expected76to82) << StringToUtf8(c.cp);
        EXPECT_EQ(Campo(rc, 101, 115), c.cash) << StringToUtf8(c.cp);
        EXPECT_EQ(Campo(rc, 132, 135), c.periodo) << StringToUtf8(c.cp);
    }
    // Where neither the postcode nor the address gives a province from 01 to 52 ("8" read as 80,
    // an empty one as 00), no record is written.
    for (const Char* cp : {u"8", u"", u"00000", u"AB123"}) {
        f.CP = cp;
        EXPECT_THROW(RegistroDeclarado(d, f), EDatosIncompletos) << StringToUtf8(cp);
    }
}

// Each counterpart is identified on its own, as the table of cases written from the agency's
// rules says: the record's Spanish tax id (18-26), province or "99" and country (77-80) and EU
// VAT number (264-280), and the validation's findings on it. Placeholder ids ("VARIOS", "SIN
// NIF") name nobody: a resident under one is refused, one abroad declared by its country; outright words of the address
// decide over its hints, whoever is abroad by its address is named in the log with the country
// read, and whatever the fields said that was set aside is named too.
TEST_F(GeneraFicheroTest, CounterpartIdentity) {
    TDatosDeclarado f = Declarado();
    f.CODIGO = u"C0001";
    // Each counterpart alone, over the threshold: one without an id is judged as such.
    TContextoSinNif solo;
    solo.Conocido = true;
    solo.Umbral = 3005.06;
    for (const CasoIdentidad& c : CasosComoSeDeclaran()) {
        const std::string quien = QuienDeclarado(c.cif, "C0001", StringToUtf8(f.DESCRIPCION));
        const std::string what =
            c.cif + " / " + c.provincia + " / " + c.poblacion + " / " + c.cp + " in " + std::to_string(EjercicioDelCaso(c));
        f.CIF = Utf8ToString(c.cif);
        f.PROVINCIA = Utf8ToString(c.provincia);
        f.POBLACION = Utf8ToString(c.poblacion);
        f.CP = Utf8ToString(c.cp);
        TDatosDeclarante d = Declarante();
        d.nPERIODO = EjercicioDelCaso(c);
        d.SinNif = solo;
        if (c.falta.empty()) {
            String r;
            try {
                r = RegistroDeclarado(d, f);
            } catch (const EDatosIncompletos& e) {
                // Refused where the rule writes a record: the next cases are still tried.
                ADD_FAILURE() << what << ": refused, " << StringToUtf8(e.Message());
                continue;
            }
            EXPECT_EQ(StringToUtf8(Campo(r, 18, 26)), Rellena(c.nif, 9)) << what;
            EXPECT_EQ(StringToUtf8(Campo(r, 77, 80)), c.lugar) << what;
            EXPECT_EQ(StringToUtf8(Campo(r, 264, 280)), Rellena(c.iva, 17)) << what;
            EXPECT_EQ(Campo(r, 281, 299), String(3, u' ') + u" 000000000000000") << what;
        } else {
            // No record the agency takes: none is made, and the refusal names the counterpart.
            try {
                RegistroDeclarado(d, f);
                ADD_FAILURE() << what << ": a record written without its " << c.falta;
            } catch (const EDatosIncompletos& e) {
                EXPECT_EQ(StringToUtf8(e.Message()), LineaFalta(c, quien)) << what;
            }
        }
        std::vector<std::string> hallados;
        for (const String& h : HallazgosDeclarado(DatosIdentificacion(f, d.nPERIODO), solo))
            hallados.push_back(StringToUtf8(h));
        EXPECT_EQ(hallados, LineasDelCaso(c, quien)) << what;
    }
}

// Every subdivision code of Spain in the ISO 3166-2:ES list, beside a postcode of its own
// province, names that province, also where the code is a country's too (CC, the Cocos Islands,
// is Cáceres; SE, Sweden, is Sevilla): the counterpart is Spanish, declared by its postcode's
// province, and its id is checked. The codes and postcodes are the official list's.
TEST_F(GeneraFicheroTest, EveryProvinceCodeBesideItsPostcodeIsThatProvince) {
    const struct {
        const char* codigo;
        const char* cp;
        const char* nombre;
    } provincias[] = {
        {"VI", "01", "Araba/Álava"}, {"AB", "02", "Albacete"}, {"A", "03", "Alicante/Alacant"},
        {"AL", "04", "Almería"}, {"AV", "05", "Ávila"}, {"BA", "06", "Badajoz"}, {"PM", "07", "Illes Balears"},
        {"B", "08", "Barcelona"}, {"BU", "09", "Burgos"}, {"CC", "10", "Cáceres"}, {"CA", "11", "Cádiz"},
        {"CS", "12", "Castellón/Castelló"}, {"CR", "13", "Ciudad Real"}, {"CO", "14", "Córdoba"},
        {"C", "15", "A Coruña"}, {"CU", "16", "Cuenca"}, {"GI", "17", "Girona"}, {"GR", "18", "Granada"},
        {"GU", "19", "Guadalajara"}, {"SS", "20", "Gipuzkoa"}, {"H", "21", "Huelva"}, {"HU", "22", "Huesca"},
        {"J", "23", "Jaén"}, {"LE", "24", "León"}, {"L", "25", "Lleida"}, {"LO", "26", "La Rioja"},
        {"LU", "27", "Lugo"}, {"M", "28", "Madrid"}, {"MA", "29", "Málaga"}, {"MU", "30", "Murcia"},
        {"NA", "31", "Navarra"}, {"OR", "32", "Ourense"}, {"O", "33", "Asturias"}, {"P", "34", "Palencia"},
        {"GC", "35", "Las Palmas"}, {"PO", "36", "Pontevedra"}, {"SA", "37", "Salamanca"},
        {"TF", "38", "Santa Cruz de Tenerife"}, {"S", "39", "Cantabria"}, {"SG", "40", "Segovia"},
        {"SE", "41", "Sevilla"}, {"SO", "42", "Soria"}, {"T", "43", "Tarragona"}, {"TE", "44", "Teruel"},
        {"TO", "45", "Toledo"}, {"V", "46", "Valencia/València"}, {"VA", "47", "Valladolid"}, {"BI", "48", "Bizkaia"},
        {"ZA", "49", "Zamora"}, {"Z", "50", "Zaragoza"}, {"CE", "51", "Ceuta"}, {"ML", "52", "Melilla"},
    };
    ASSERT_EQ(std::size(provincias), 52u);
    for (const auto& p : provincias) {
        for (const char* cif : {"B10000008", "12345678A"}) {
            const std::string what = std::string(cif) + " / " + p.codigo + " (" + p.nombre + ") / " + p.cp + "001";
            for (const char* lower : {"", "lower case"}) {
                std::string codigo = p.codigo;
                if (*lower)
                    for (char& c : codigo) c = char(std::tolower(static_cast<unsigned char>(c)));
                const String cp = Utf8ToString(std::string(p.cp) + "001");
                const TIdentificacionDeclarado id =
                    IdentificaDeclarado(Utf8ToString(cif), cp, Utf8ToString(codigo), u"Localidad", 2015);
                EXPECT_FALSE(id.Extranjero) << what << " " << lower;
                EXPECT_EQ(StringToUtf8(id.ProvinciaPais), std::string(p.cp) + "  ") << what << " " << lower;
                // An id of a NIF's form is written, its check letter failing or not; the log names it.
                EXPECT_EQ(StringToUtf8(id.Nif), cif) << what << " " << lower;
            }
            std::vector<std::string> hallados;
            for (const String& h : HallazgosDeclarado(Utf8ToString(cif), Utf8ToString(std::string(p.cp) + "001"),
                                                      Utf8ToString(p.codigo), u"Localidad", 2015))
                hallados.push_back(StringToUtf8(h));
            const std::vector<std::string> esperados =
                std::string(cif) == "12345678A" ? std::vector<std::string>{"Contenido incorrecto en CIF del declarado (12345678A)"}
                                             : std::vector<std::string>{};
            EXPECT_EQ(hallados, esperados) << what;
        }
    }
}

// The declarant is validated as its record writes it: blanks and hyphens around or inside its
// tax id are not written, and neither make it invalid; a contact telephone is nine digits.
TEST_F(GeneraFicheroTest, DeclarantFindings) {
    const std::string cifIncorrecto = "Contenido incorrecto en CIF del declarante";
    const std::string telefonoIncorrecto = "Contenido incorrecto en Teléfono del declarante";
    struct Case {
        const char* cif;
        const char* nombre;
        const char* telefono;  // empty: not asked yet (the validation before the file form)
        std::vector<std::string> hallazgos;
    } const cases[] = {
        {"B12345674", "Compañía, S.L.", "", {}},
        {" B12345674 ", "Compañía, S.L.", "", {}},
        {"  B-1234567-4", "Compañía, S.L.", "", {}},
        {"b12345674\t", "Compañía, S.L.", "", {}},
        {"B12345675", "Compañía, S.L.", "", {cifIncorrecto}},
        {"B-12345678901", "Compañía, S.L.", "", {cifIncorrecto}},  // written cut to nine
        {"", "", "", {"CIF del declarante vacío", "Razón social del declarante vacía"}},
        {"   ", "  ", "", {"CIF del declarante vacío", "Razón social del declarante vacía"}},
        {"B12345674", "Compañía, S.L.", "953123456", {}},
        {"B12345674", "Compañía, S.L.", "95312345", {telefonoIncorrecto}},
        {"B12345674", "Compañía, S.L.", "953 12 34", {telefonoIncorrecto}},
        {"B12345674", "Compañía, S.L.", "+34953123", {telefonoIncorrecto}},
        {"B12345674", "Compañía, S.L.", "9531234567", {telefonoIncorrecto}},
    };
    for (const Case& c : cases) {
        TDatosDeclarante d = Declarante();
        d.CIF = Utf8ToString(c.cif);
        d.DESEMP = Utf8ToString(c.nombre);
        d.Telefono = Utf8ToString(c.telefono);
        std::vector<std::string> hallados;
        for (const String& h : HallazgosDeclarante(d)) hallados.push_back(StringToUtf8(h));
        EXPECT_EQ(hallados, c.hallazgos) << "[" << c.cif << "] [" << c.telefono << "]";
    }
}

TEST_F(GeneraFicheroTest, FileBytesAndWriteErrors) {
    auto dir = std::filesystem::temp_directory_path() / "qv_genera_fichero";
    std::filesystem::create_directories(dir);
    auto path = dir / "347.TXT";
    {
        TFicheroDeclaracion fichero(Utf8ToString(path.string()));
        fichero.EscribeRegistro(RegistroDeclarante(Declarante(), 3, Currency()));
        for (int i = 0; i < 3; ++i) fichero.EscribeRegistro(RegistroDeclarado(Declarante(), Declarado()));
        fichero.Cierra();
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 4u * 502u);
    for (std::size_t record = 0; record < 4; ++record) EXPECT_EQ(bytes.substr(record * 502 + 500, 2), "\r\n");
    EXPECT_EQ(static_cast<unsigned char>(bytes[17]), 0x43);  // "C" of COMPAÑIA ...
    EXPECT_NE(bytes.substr(17, 40).find('\xD1'), std::string::npos);  // Ñ as one ANSI byte
    std::filesystem::remove_all(dir);

    EXPECT_THROW(TFicheroDeclaracion(u"/nonexistent-folder/347.TXT"), EInOutError);
    if (std::filesystem::exists("/dev/full")) {
        TFicheroDeclaracion lleno(u"/dev/full");
        try {
            lleno.EscribeRegistro(RegistroDeclarante(Declarante(), 0, Currency()));
            ADD_FAILURE() << "a full device accepted the record";
        } catch (const EInOutError& e) {
            EXPECT_NE(e.ErrorCode(), 0);
        }
    }
}

}  // namespace

namespace {

TEST_F(GeneraFicheroTest, WritesOneRecordPerRowAndLeavesTheFirstRowCurrent) {
    TArrayDataSet datos;
    AbreResultado(datos);
    const Char* cifs[] = {u"12345678Z", u"B12345674", u"X1234567L"};
    for (const Char* cif : cifs) AnadeFila(datos, cif, 3005.06, u"Nombre");
    datos.Last();
    auto dir = std::filesystem::temp_directory_path() / "qv_escribe_fichero";
    std::filesystem::create_directories(dir);
    EscribeFichero(Utf8ToString(dir.string()) + u"/", Declarante(), &datos);
    std::ifstream in(dir / "347.TXT", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 4u * 502u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Utf8ToString(bytes.substr((i + 1) * 502 + 17, 9)), cifs[i]);
    EXPECT_EQ(bytes.substr(502 + 82, 16), " 000000000300506");
    EXPECT_EQ(bytes.substr(135, 25), "000000003 000000000901518");  // three rows of 3005.06
    EXPECT_EQ(datos.RecNo(), 1);
    std::filesystem::remove_all(dir);

    // A folder that does not exist: the system's input/output error, nothing left open.
    EXPECT_THROW(EscribeFichero(u"/nonexistent-folder/", Declarante(), &datos), EInOutError);
}

// Showing the rows again after the walk tells the dataset's links, whose error reaches the
// caller once the file is written: the controls are enabled again, so the next walk shows the
// rows and ends on the first one.
TEST_F(GeneraFicheroTest, ALinksErrorOnShowingTheRowsAgainReachesTheCaller) {
    TArrayDataSet datos;
    AbreResultado(datos);
    for (const Char* cif : {u"12345678Z", u"B12345674"}) AnadeFila(datos, cif, 3005.06, u"Nombre");
    datos.Last();
    TDataSource fuente(nullptr);
    fuente.SetDataSet(&datos);
    bool falla = true;
    fuente.SetOnDataChange([&](TObject*, TField*) {
        if (std::exchange(falla, false)) throw EDatabaseError(u"el enlace falla");
    });
    auto dir = std::filesystem::temp_directory_path() / "qv_escribe_fichero_enlace";
    std::filesystem::create_directories(dir);
    const String carpeta = Utf8ToString(dir.string()) + u"/";

    EXPECT_THROW(EscribeFichero(carpeta, Declarante(), &datos), EDatabaseError);
    EXPECT_FALSE(datos.ControlsDisabled());
    EXPECT_EQ(std::filesystem::file_size(dir / "347.TXT"), 3u * 502u);
    datos.Last();
    EscribeFichero(carpeta, Declarante(), &datos);
    EXPECT_EQ(datos.RecNo(), 1);
    std::filesystem::remove_all(dir);
}

// A declarant total too wide for its field, though every row's amount fits: nothing is
// written, the old file keeps its bytes and no temporary file is left beside it.
TEST_F(GeneraFicheroTest, AFailureLeavesTheOldFileAsItWas) {
    TArrayDataSet datos;
    AbreResultado(datos);
    // Each sum fits its field; the two together do not.
    for (const Char* cif : {u"12345678Z", u"B12345674"}) AnadeFila(datos, cif, 9e12);
    auto dir = std::filesystem::temp_directory_path() / "qv_fichero_anterior";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string anterior = "the declaration of last time\r\n";
    std::ofstream(dir / "347.TXT", std::ios::binary) << anterior;
    EXPECT_THROW(EscribeFichero(Utf8ToString(dir.string()) + u"/", Declarante(), &datos), EConvertError);
    std::ifstream in(dir / "347.TXT", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), anterior);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(datos.RecNo(), 1);

    // Written in full, the new file replaces the old one in one step.
    datos.First();
    datos.Edit();
    datos.FieldByName(u"SUMA")->SetAsFloat(3005.07);
    datos.Post();
    EscribeFichero(Utf8ToString(dir.string()) + u"/", Declarante(), &datos);
    EXPECT_EQ(std::filesystem::file_size(dir / "347.TXT"), 3u * 502u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    std::filesystem::remove_all(dir);
}

// Writing "347.TXT" again replaces its contents, not what the file is: a private file stays
// private, every hard link sees the new declaration, and a symbolic link stays a link.
TEST_F(GeneraFicheroTest, RewritingKeepsTheFilesModeAndLinks) {
    TArrayDataSet datos;
    AbreResultado(datos);
    AnadeFila(datos, u"12345678Z", 3005.07);
    auto dir = std::filesystem::temp_directory_path() / "qv_fichero_identidad";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto fichero = dir / "347.TXT", otro = dir / "copia.txt", real = dir / "real.txt";
    auto lee = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char* what;
        std::filesystem::perms mode;
        bool hardLink;
        bool symbolicLink;  // "347.TXT" names another file
    } const cases[] = {
        {"a private file", std::filesystem::perms(0600), false, false},
        {"a file with a second name", std::filesystem::perms(0600), true, false},
        {"a symbolic link to the file", std::filesystem::perms(0640), false, true},
    };
    for (const Case& c : cases) {
        const auto escrito = c.symbolicLink ? real : fichero;
        std::ofstream(escrito, std::ios::binary) << "the declaration of last time\r\n";
        std::filesystem::permissions(escrito, c.mode);
        if (c.hardLink) std::filesystem::create_hard_link(fichero, otro);
        if (c.symbolicLink) std::filesystem::create_symlink(real, fichero);
        EscribeFichero(Utf8ToString(dir.string()) + u"/", Declarante(), &datos);
        EXPECT_EQ(lee(escrito).size(), 2u * 502u) << c.what;
        EXPECT_EQ(std::filesystem::status(escrito).permissions() & std::filesystem::perms::all, c.mode) << c.what;
        if (c.hardLink) {
            EXPECT_EQ(std::filesystem::hard_link_count(fichero), 2u) << c.what;
            EXPECT_EQ(lee(otro), lee(fichero)) << c.what;
        }
        if (c.symbolicLink) EXPECT_TRUE(std::filesystem::is_symlink(fichero)) << c.what;
        for (const auto& path : {fichero, otro, real}) std::filesystem::remove(path);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 0)
            << c.what << ": no temporary file left";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The residence rule written as data: what each value of a small vocabulary per field says, and
// what each kind of saying weighs. Outright words weigh 100, hints 2; a code a province shares
// with a country weighs 1 for its province and nothing for its country, but beside a Spanish
// postcode of another province nothing for Spain and 2 for its country; a postcode of a foreign
// form weighs 2 for any country and for "abroad, country unknown". The heaviest side wins; a
// tie of outright words goes to the earlier field (province, town, postcode, id), a tie of hints
// to the country (or to abroad). A VAT number of a member state decides. A resident's province
// is its postcode's (five digits, 01 to 52), else the first one the fields name (a contradicted
// code aside), else the first two characters of its postcode where they are 01 to 52; where
// none is, or where the side is abroad with no country, no record is written. A province's own
// code beside anything foreign (a postcode of a foreign form or with a country's code, a
// country named outright) is no outright word: it weighs 1 for its province, as a shared code.
// A Spanish-looking postcode of another province than the one named outright, beside a country
// named outright, contradicts the Spanish reading: it weighs 2 for any country, nothing for
// Spain.
struct Dicho {
    const char* texto;
    bool explicito = false;
    const char* espana = nullptr;  // points to Spain: the province's digits, "" for none
    const char* pais = nullptr;    // points to that country; "*" any country
    bool compartido = false;       // a code a province shares with a country
    bool codigo = false;           // a province's own code, no country's
};

// The combination as the rule weighs it once the fields are read together: a province's code
// beside something foreign is a hint, a postcode against the province named beside a country
// named is a number of any country.
void LeeJuntos(Dicho& provincia, Dicho& poblacion, Dicho& postal) {
    auto paisNombrado = [](const Dicho& d) { return d.explicito && d.pais && !d.compartido; };
    const bool extranjero = (postal.pais != nullptr) || paisNombrado(provincia) || paisNombrado(poblacion);
    for (Dicho* d : {&provincia, &poblacion})
        if (d->codigo && extranjero) {
            d->explicito = false;
            d->codigo = false;
            d->compartido = true;
        }
    if (!(paisNombrado(provincia) || paisNombrado(poblacion)) || !postal.espana || !*postal.espana) return;
    bool nombrada = false, otra = false;
    for (const Dicho* d : {&provincia, &poblacion})
        if (d->explicito && d->espana && *d->espana && !d->codigo) {
            nombrada = true;
            otra |= std::string(d->espana) != postal.espana;
            if (std::string(d->espana) == postal.espana) return;
        }
    if (nombrada && otra) {
        postal.espana = nullptr;
        postal.pais = "*";
    }
}

// Whether a shared code's Spanish reading contradicts a Spanish postcode of another province.
bool Contradicho(const Dicho& d, const Dicho& postal) {
    return d.compartido && postal.espana && *postal.espana && std::string(postal.espana) != d.espana;
}

int PesoDicho(const Dicho& d, const std::string& lado, bool contradicho) {
    if (lado == "ES") return d.espana ? (d.explicito ? 100 : d.compartido ? (contradicho ? 0 : 1) : 2) : 0;
    if (!d.pais || (d.pais != lado && std::string(d.pais) != "*")) return 0;
    return d.explicito ? 100 : d.compartido ? (contradicho ? 2 : 0) : 2;
}

TEST_F(GeneraFicheroTest, EveryCombinationOfOutrightWordsAndHintsIsDecidedAsTheRuleSays) {
    const Dicho provincias[] = {
        {"Sevilla", true, "41"},                      // a province's name
        {"GR", false, "18", "GR", true},              // Granada's code, Greece's too
        {"TE", true, "44", nullptr, false, true},     // a province's code only
        {"Grecia", true, nullptr, "GR"},              // a country's name
        {"GERMANY", true, nullptr, "DE"},             // in English
        {"DEUTSCHLAND", true, nullptr, "DE"},         // in its own language
        {"TENERIFE", true, "38"},                     // an island
        {""},
    };
    const Dicho poblaciones[] = {
        {"Granada", false, "18"},                     // a Spanish town (also Grenada's name in Spanish)
        {"Pireo (Grecia)", true, nullptr, "GR"},      // a town with its country in parentheses
        {"London (UK)", true, nullptr, "GB"},         // the same in English
        {"Andorra", false, nullptr, "AD"},            // a town named like a country
        {"Oviedo", false, "33"},                      // a capital not named like its province
        {""},
    };
    const Dicho postales[] = {
        {"18001", false, "18"},                       // Granada's
        {"41004", false, "41"},                       // Sevilla's: beside GR, another province's
        {"10115", false, "10"},                       // Berlin's, in 01000-52999
        {"8201", false, "08"},                        // four digits: 08201
        {"185 31", false, nullptr, "*"},              // a foreign form
        {"110111", false, nullptr, "*"},              // six digits, a foreign form too
        {"AD500", false, nullptr, "AD"},              // with its country's code
        {"00000"},
        {""},
    };
    const Dicho nifs[] = {
        {"B12345674", false, ""},                     // a Spanish company's valid CIF
        {"B12345675"},                                // a bad one
        {"N0012345E"},
        {"X1234567L"},
        {"DE123456789", true, nullptr, "DE"},         // an EU VAT number: decides
        {"12345678A"},                                // a NIF whose letter fails
    };
    const std::string conflicto = "Datos de residencia contradictorios del declarado";
    TDatosDeclarante d = Declarante();
    TDatosDeclarado f = Declarado();
    int casos = 0;
    for (const Dicho& provinciaEscrita : provincias)
        for (const Dicho& poblacionEscrita : poblaciones)
            for (const Dicho& postalEscrito : postales)
                for (const Dicho& nif : nifs) {
                    Dicho provincia = provinciaEscrita, poblacion = poblacionEscrita, postal = postalEscrito;
                    LeeJuntos(provincia, poblacion, postal);
                    const Dicho* campos[] = {&provincia, &poblacion, &postal, &nif};
                    const std::string what = std::string(nif.texto) + " / " + provincia.texto + " / " + poblacion.texto +
                                             " / " + postal.texto;
                    const bool iva = std::string(nif.texto) == "DE123456789";
                    // The sides, in the order of their first field.
                    std::vector<std::string> lados;
                    for (const Dicho* c : campos) {
                        if (c->espana && std::find(lados.begin(), lados.end(), "ES") == lados.end()) lados.push_back("ES");
                        if (c->pais && std::find(lados.begin(), lados.end(), c->pais) == lados.end())
                            lados.push_back(c->pais);
                    }
                    std::string elegido = "ES";
                    if (iva) {
                        elegido = "DE";
                    } else {
                        int mejor = -1;
                        std::string ganador;
                        for (const std::string& lado : lados) {
                            int peso = 0;
                            for (const Dicho* c : campos) peso += PesoDicho(*c, lado, Contradicho(*c, postal));
                            if (peso > mejor || (peso == mejor && peso < 100 && ganador == "ES")) {
                                mejor = peso;
                                ganador = lado;
                            }
                        }
                        if (!ganador.empty()) elegido = ganador;
                    }
                    std::string provinciaDeclarada;
                    if (elegido == "ES") {
                        const std::string cp = postal.texto;
                        const bool cpValido = cp.size() == 5 && cp.find_first_not_of("0123456789") == std::string::npos &&
                                              cp.substr(0, 2) >= "01" && cp.substr(0, 2) <= "52";
                        if (cpValido) provinciaDeclarada = cp.substr(0, 2);
                        for (const Dicho* c : campos)
                            if (provinciaDeclarada.empty() && c->espana && *c->espana && !Contradicho(*c, postal))
                                provinciaDeclarada = c->espana;
                        const std::string primeras = (cp + "00").substr(0, 2);
                        if (provinciaDeclarada.empty() && primeras.find_first_not_of("0123456789") == std::string::npos &&
                            primeras >= "01" && primeras <= "52")
                            provinciaDeclarada = primeras;
                    }
                    const bool sinPais = elegido == "*";
                    const bool sinProvincia = elegido == "ES" && provinciaDeclarada.empty();
                    // What does not back the side chosen (the VAT number aside) is set aside.
                    bool descartado = false, explicitoContrario = false;
                    for (const Dicho* c : campos) {
                        if ((c == &nif && iva) || sinPais) continue;
                        const bool respalda = elegido == "ES"
                                                  ? c->espana && (!c->compartido || provinciaDeclarada == c->espana)
                                                  : c->pais && (c->pais == elegido || std::string(c->pais) == "*");
                        const bool dice = c->espana || (c->pais && std::string(c->pais) != "*");
                        descartado |= dice && !respalda;
                        explicitoContrario |= c->explicito && !respalda;
                    }
                    f.CIF = Utf8ToString(nif.texto);
                    f.PROVINCIA = Utf8ToString(provincia.texto);
                    f.POBLACION = Utf8ToString(poblacion.texto);
                    f.CP = Utf8ToString(postal.texto);
                    bool logged = false, rechazo = false;
                    for (const String& h : HallazgosDeclarado(f.CIF, f.CP, f.PROVINCIA, f.POBLACION, d.nPERIODO)) {
                        logged |= StringToUtf8(h).rfind(conflicto, 0) == 0;
                        rechazo |= StringToUtf8(h).rfind(sinPais ? "Falta el país del declarado (" : "Falta la provincia del declarado (", 0) == 0;
                    }
                    ++casos;
                    EXPECT_EQ(logged, descartado) << what;
                    if (sinPais || sinProvincia) {
                        EXPECT_THROW(RegistroDeclarado(d, f), EDatosIncompletos) << what;
                        EXPECT_TRUE(rechazo) << what << ": the refusal names it";
                        continue;
                    }
                    const std::string lugar = StringToUtf8(Campo(RegistroDeclarado(d, f), 77, 80));
                    EXPECT_EQ(lugar, elegido == "ES" ? provinciaDeclarada + "  " : "99" + elegido) << what;
                    // What the issue asks of every combination, whatever the weights.
                    if (iva) EXPECT_EQ(lugar, "99DE") << what << ": the VAT number's country";
                    const bool espanol = lugar.substr(0, 2) != "99";
                    bool palabraExtranjera = false, palabraEspanola = false;
                    for (const Dicho* c : {&provincia, &poblacion}) {
                        palabraExtranjera |= c->explicito && c->pais && c->pais != (espanol ? std::string() : lugar.substr(2));
                        palabraEspanola |= c->explicito && c->espana;
                    }
                    if (espanol && palabraExtranjera) EXPECT_TRUE(logged) << what << ": Spanish against an outright country";
                    if (!espanol && palabraEspanola) EXPECT_TRUE(logged) << what << ": abroad against an outright Spain";
                    if (explicitoContrario) EXPECT_TRUE(logged) << what;
                }
    EXPECT_EQ(casos, 8 * 6 * 9 * 6);
}

// The countries' names in the languages the counterparts write their addresses in come from
// the machine's locale data, each language with its regional variants (Mexico's Spanish writes
// "Arabia Saudita"); every name is of a two-letter code.
TEST_F(GeneraFicheroTest, CountryNamesFromTheLocaleData) {
    const std::vector<TNombrePais>& nombres = NombresPaisLocales();
    auto codigo = [&](const char16_t* nombre) {
        for (const auto& [n, iso] : nombres)
            if (n == nombre) return StringToUtf8(iso);
        return std::string();
    };
    const struct {
        const char16_t* nombre;
        const char* iso;
    } esperados[] = {
        {u"Alemania", "DE"},       {u"Germany", "DE"},       {u"Allemagne", "DE"},  {u"Deutschland", "DE"},
        {u"Germania", "DE"},       {u"Alemanha", "DE"},      {u"Alemanya", "DE"},   {u"Alemaña", "DE"},
        {u"Duitsland", "DE"},      {u"Frantzia", "FR"},      {u"Arabia Saudí", "SA"}, {u"Arabia Saudita", "SA"},
        {u"Vereinigte Staaten", "US"}, {u"Estats Units", "US"}, {u"Verenigde Staten", "US"}, {u"Stati Uniti", "US"},
        {u"États-Unis", "US"},     {u"Siria", "SY"},         {u"Luxemburg", "LU"},  {u"Emiratos Árabes Unidos", "AE"},
    };
    for (const auto& e : esperados) EXPECT_EQ(codigo(e.nombre), e.iso) << StringToUtf8(e.nombre);
    for (const auto& [n, iso] : nombres) {
        ASSERT_EQ(iso.size(), 2u) << StringToUtf8(n);
        EXPECT_TRUE(iso[0] >= u'A' && iso[0] <= u'Z' && iso[1] >= u'A' && iso[1] <= u'Z') << StringToUtf8(n);
        EXPECT_FALSE(n.empty()) << StringToUtf8(iso);
    }
}

// The countries' Spanish names come from the system's ISO 3166-1 list and its translation; a
// list that is missing or not of its form is an error that names it, never a read past its end.
TEST_F(GeneraFicheroTest, CountryNamesFromTheSystemsList) {
    const std::vector<TNombrePais>& nombres = NombresPaisIso();
    auto codigo = [&](const char16_t* nombre) {
        for (const auto& [n, iso] : nombres)
            if (n == nombre) return StringToUtf8(iso);
        return std::string();
    };
    EXPECT_EQ(codigo(u"Alemania"), "DE");
    EXPECT_EQ(codigo(u"España"), "ES");
    EXPECT_EQ(codigo(u"Estados Unidos de América"), "US");
    EXPECT_EQ(codigo(u"Reino Unido"), "GB");
    EXPECT_EQ(codigo(u"Granada"), "GD");
    EXPECT_EQ(codigo(u"Germany"), "DE");
    EXPECT_EQ(codigo(u"United Kingdom"), "GB");
    EXPECT_EQ(codigo(u"Netherlands"), "NL");
    EXPECT_GE(nombres.size(), 249u);

    const auto dir = std::filesystem::temp_directory_path() / "qv_paises_iso";
    std::filesystem::create_directories(dir);
    auto escribe = [&](const char* nombre, const std::string& bytes) {
        std::ofstream(dir / nombre, std::ios::binary) << bytes;
        return (dir / nombre).string();
    };
    std::ifstream mo(RutaTraduccionPaises, std::ios::binary);
    const std::string catalogo((std::istreambuf_iterator<char>(mo)), std::istreambuf_iterator<char>());
    ASSERT_GT(catalogo.size(), 28u);
    const std::string lista = escribe("lista.json", R"({"3166-1": [{"alpha_2": "DE", "name": "Germany"}]})");
    const std::vector<TNombrePais> una = LeeNombresPais(lista, escribe("bien.mo", catalogo));
    // Its Spanish name and its English one, as addresses abroad write it.
    ASSERT_EQ(una.size(), 2u);
    EXPECT_EQ(una[0].first, u"Alemania");
    EXPECT_EQ(una[1].first, u"Germany");
    EXPECT_EQ(una[1].second, u"DE");
    const struct {
        const char* que;
        std::string json, mo;
    } malos[] = {
        {"no list", "", catalogo},
        {"a list cut short", R"({"3166-1": [{"alpha_2": "DE", "name": "Germ)", catalogo},
        {"a country without its code", R"({"3166-1": [{"name": "Germany"}]})", catalogo},
        {"a code that is not two capital letters", R"({"3166-1": [{"alpha_2": "D\u00e9", "name": "Germany"}]})", catalogo},
        {"a code of one escaped letter", R"({"3166-1": [{"alpha_2": "\u00e9", "name": "Germany"}]})", catalogo},
        {"a catalogue cut short", R"({"3166-1": []})", catalogo.substr(0, 24)},
        {"a catalogue whose tables point past its end", R"({"3166-1": []})", catalogo.substr(0, catalogo.size() / 2)},
        {"not a catalogue", R"({"3166-1": []})", std::string(64, 'x')},
    };
    for (const auto& m : malos)
        EXPECT_THROW(LeeNombresPais(escribe("malo.json", m.json), escribe("malo.mo", m.mo)), EInOutError) << m.que;
    EXPECT_THROW(LeeNombresPais((dir / "no-existe.json").string(), RutaTraduccionPaises), EInOutError);
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The VAT numbers of the other member states in the year the test declares (2015: the United
// Kingdom still one, Northern Ireland's "XI" not yet): each prefix with the forms of its number.
const std::pair<const char*, const char*> FormasIvaMiembros[] = {
    {"AT", "U[0-9]{8}"},          {"BE", "[01][0-9]{9}"},      {"BG", "[0-9]{9,10}"},
    {"CY", "[0-9]{8}[A-Z]"},      {"CZ", "[0-9]{8,10}"},       {"DE", "[0-9]{9}"},
    {"DK", "[0-9]{8}"},           {"EE", "[0-9]{9}"},          {"EL", "[0-9]{9}"},
    {"FI", "[0-9]{8}"},           {"FR", "[0-9A-Z]{2}[0-9]{9}"},
    {"GB", "[0-9]{9}|[0-9]{12}|GD[0-9]{3}|HA[0-9]{3}"},        {"HR", "[0-9]{11}"},
    {"HU", "[0-9]{8}"},           {"IE", "[0-9]{7}[A-Z]{1,2}|[0-9][0-9A-Z][0-9]{5}[A-Z]"},
    {"IT", "[0-9]{11}"},          {"LT", "[0-9]{9}|[0-9]{12}"}, {"LU", "[0-9]{8}"},
    {"LV", "[0-9]{11}"},          {"MT", "[0-9]{8}"},          {"NL", "[0-9]{9}B[0-9]{2}"},
    {"PL", "[0-9]{10}"},          {"PT", "[0-9]{9}"},          {"RO", "[0-9]{2,10}"},
    {"SE", "[0-9]{10}01"},        {"SI", "[0-9]{8}"},          {"SK", "[0-9]{10}"},
};

// 264-280 as the agency takes it: blanks, or a member state's prefix and a number of that
// state's form, padded with blanks.
bool CampoIvaBienFormado(const std::string& campo) {
    const std::size_t fin = campo.find_last_not_of(' ');
    if (fin == std::string::npos) return true;
    const std::string numero = campo.substr(0, fin + 1);
    for (const auto& [prefijo, formas] : FormasIvaMiembros)
        if (numero.compare(0, 2, prefijo) == 0 && std::regex_match(numero.substr(2), std::regex(formas))) return true;
    return false;
}

// The refusals a counterpart may meet, each naming it.
const char* const Faltas[] = {"Falta la provincia", "Falta el país", "Falta la residencia", "Falta el NIF"};

// Any text in each of the four fields, ids of every kind: every record written holds at 77-80 a
// province from 01 to 52 and two blanks or "99" and a country's ISO code other than Spain's, at
// 18-26 a Spanish id of one of its forms or blanks, nothing else, and at 264-280 a member
// state's VAT number of its form or blanks; a Spanish counterpart whose id is not a valid one,
// written or not, is named in the log. Or no record is written and the refusal names the
// counterpart, as the log does. Nobody is declared against a country or Spain named outright
// without the log saying what was set aside.
TEST_F(GeneraFicheroTest, EveryRecordWrittenHoldsTheAgencysValuesOrTheCounterpartIsRefused) {
    // The ISO 3166-1 codes, read off the system's list as they stand.
    std::set<std::string> iso;
    {
        std::ifstream in(RutaListaPaises, std::ios::binary);
        const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::size_t at = json.find("\"alpha_2\""); at != std::string::npos; at = json.find("\"alpha_2\"", at + 1)) {
            const std::size_t abre = json.find('"', json.find(':', at) + 1);
            iso.insert(json.substr(abre + 1, 2));
        }
    }
    ASSERT_GE(iso.size(), 249u);
    // Words that name Spain or a country outright, in the province field or in parentheses.
    const std::pair<const char*, const char*> explicitas[] = {
        {"Sevilla", "ES"},     {"Teruel", "ES"},       {"TENERIFE", "ES"},       {"Gran Canaria", "ES"},
        {"MALLORCA", "ES"},    {"España", "ES"},       {"ESPANA", "ES"},         {"Asturias", "ES"},
        {"GERMANY", "DE"},     {"DEUTSCHLAND", "DE"},  {"Alemania", "DE"},       {"FRANCE", "FR"},
        {"Francia", "FR"},     {"UK", "GB"},           {"United Kingdom", "GB"}, {"THE NETHERLANDS", "NL"},
        {"NEDERLAND", "NL"},   {"ÖSTERREICH", "AT"},   {"Portugal", "PT"},       {"Marruecos", "MA"},
        {"Morocco", "MA"},     {"SCHWEIZ", "CH"},      {"Suiza", "CH"},          {"Estados Unidos de América", "US"},
        {"Colombia", "CO"}};
    const char* const poblaciones[] = {"Granada", "Andorra", "Oviedo",  "Benidorm", "Casablanca", "Berlin",
                                       "Sabadell", "Logroño", "Marruecos", "Palma",   "Bogotá",     "Zürich"};
    const char* const codigos[] = {"SE", "GR", "MA", "CO", "CU", "CC", "TE", "M", "B", "FR", "ES", "XX", "se"};
    const char* const extranjeros[] = {"SW1A 1AA", "M1 1AE", "3011 AA", "D02 X285", "LV-1010", "AD500",
                                       "1100-148", "00-001", "CZ-110 00", "75 001", "BT1 1AA"};
    const std::u16string letras = u"ABCMSZabcz0189 -/(),.'ÑñÇçÁéÖüČ";
    std::mt19937 azar(347);
    auto numero = [&](int hasta) { return int(azar() % unsigned(hasta)); };
    auto digitos = [&](int n) {
        std::string s;
        for (int k = 0; k < n; ++k) s += char('0' + numero(10));
        return s;
    };
    auto basura = [&] {
        String s;
        for (int k = numero(13); k > 0; --k) s += letras[std::size_t(numero(int(letras.size())))];
        return s;
    };
    auto nif = [&]() -> String {
        const Int64 n = numero(99999999);
        switch (numero(18)) {
        case 0: return Utf8ToString(digitos(8) + "Z");
        case 1: { const std::string s = std::to_string(100000000 + n).substr(1); return Utf8ToString(s + NifLetter(n)); }
        case 2: return Utf8ToString(std::string(1, "XYZ"[numero(3)]) + digitos(7) + "L");
        case 3: return Utf8ToString(CifWithControl("ABEGNPQS"[numero(8)], digitos(7)));
        case 4: return Utf8ToString("ES " + CifWithControl('B', digitos(7)));
        case 5: return Utf8ToString("ES" + CifWithControl('A', digitos(7)));
        case 6: return Utf8ToString("b-" + CifWithControl('B', digitos(7)).substr(1));
        case 7: return Utf8ToString(std::string("DE") + digitos(9));
        case 8: return Utf8ToString(std::string("FR ") + digitos(11));
        case 9: return Utf8ToString(std::string("NL") + digitos(9) + "B01");
        case 10: return Utf8ToString(digitos(numero(12)));
        case 11: return std::array{u"VARIOS", u".", u"00000000T", u"\t", u"SIN NIF\r\n", u"0"}[numero(6)];
        case 12: return String();
        // Near the forms: a leading zero lost, a K, L or M id, a CIF's letter and a letter, a VAT
        // prefix and digits of any number.
        case 13: return Utf8ToString(digitos(7) + NifLetter(n));
        case 14: return Utf8ToString(std::string(1, "KLM"[numero(3)]) + digitos(7) + NifLetter(n));
        case 15: return Utf8ToString(std::string(1, "BCNQ"[numero(4)]) + digitos(7) + "J");
        case 16: return Utf8ToString(std::string(std::array{"DE", "FR", "AT", "EL"}[numero(4)]) + digitos(numero(12)));
        default: return basura();
        }
    };
    const std::string conflicto = "Datos de residencia contradictorios del declarado";
    TDatosDeclarante d = Declarante();
    // Each alone, over the threshold: one without an id abroad is declared, a resident refused.
    d.SinNif.Conocido = true;
    d.SinNif.Umbral = 3005.06;
    for (int k = 0; k < 6000; ++k) {
        TDatosDeclarado f = Declarado();
        f.LINEA = k + 1;
        f.CODIGO = Utf8ToString("C" + std::to_string(k + 1));
        std::vector<std::string> dichos;  // what the outright words name
        switch (numero(6)) {
        case 0:
        case 1: {
            const auto& [palabra, lado] = explicitas[numero(int(std::size(explicitas)))];
            f.PROVINCIA = Utf8ToString(palabra);
            dichos.push_back(lado);
            break;
        }
        case 2: f.PROVINCIA = Utf8ToString(codigos[numero(int(std::size(codigos)))]); break;
        case 3: f.PROVINCIA = basura(); break;
        default: f.PROVINCIA = String(); break;
        }
        switch (numero(5)) {
        case 0: f.POBLACION = Utf8ToString(poblaciones[numero(int(std::size(poblaciones)))]); break;
        case 1: {
            const auto& [palabra, lado] = explicitas[numero(int(std::size(explicitas)))];
            f.POBLACION = Utf8ToString(std::string(poblaciones[numero(int(std::size(poblaciones)))]) + " (" + palabra + ")");
            dichos.push_back(lado);
            break;
        }
        case 2: f.POBLACION = basura(); break;
        default: f.POBLACION = String(); break;
        }
        switch (numero(9)) {
        case 0:
        case 1: f.CP = Utf8ToString(std::to_string(1 + numero(52) + 100).substr(1) + digitos(3)); break;
        case 2: f.CP = Utf8ToString(std::to_string(1 + numero(9)) + digitos(3)); break;
        case 3: f.CP = Utf8ToString(digitos(6 + numero(3))); break;
        case 4: f.CP = Utf8ToString(extranjeros[numero(int(std::size(extranjeros)))]); break;
        case 5: f.CP = Utf8ToString(digitos(numero(6))); break;
        case 6: f.CP = basura(); break;
        default: f.CP = String(); break;
        }
        f.CIF = nif();
        const std::string what = "[" + StringToUtf8(f.CIF) + "] [" + StringToUtf8(f.PROVINCIA) + "] [" +
                                 StringToUtf8(f.POBLACION) + "] [" + StringToUtf8(f.CP) + "]";
        std::vector<std::string> log;
        for (const String& h : HallazgosDeclarado(DatosIdentificacion(f, d.nPERIODO), d.SinNif))
            log.push_back(StringToUtf8(h));
        const bool sinId = NombraANadie(StringToUtf8(f.CIF));
        String r;
        try {
            r = RegistroDeclarado(d, f);
        } catch (const EDatosIncompletos& e) {
            const std::string motivo = StringToUtf8(e.Message());
            const std::string quien = QuienDeclarado(StringToUtf8(f.CIF), StringToUtf8(f.CODIGO), StringToUtf8(f.DESCRIPCION));
            const bool nombrado = std::any_of(std::begin(Faltas), std::end(Faltas), [&](const char* falta) {
                return motivo.rfind(std::string(falta) + " del declarado (" + quien + ")", 0) == 0;
            });
            EXPECT_TRUE(nombrado) << what << ": " << motivo;
            // Only a counterpart without an id is refused for it.
            if (motivo.rfind("Falta el NIF", 0) == 0) EXPECT_TRUE(sinId) << what << ": " << motivo;
            EXPECT_NE(std::find(log.begin(), log.end(), motivo), log.end()) << what << ": the log names it beforehand";
            if (k % 20 == 0) {
                try {
                    RegistrosDeclaracion(d, {Declarado(), f});
                    ADD_FAILURE() << what << ": the file's records were made";
                } catch (const EDatosIncompletos& todos) {
                    EXPECT_NE(StringToUtf8(todos.Message()).find("Nº REG. " + std::to_string(k + 1) + ": " + motivo),
                              std::string::npos) << what;
                }
            }
            continue;
        }
        const std::string lugar = StringToUtf8(Campo(r, 77, 80));
        const bool provincia = lugar.substr(2) == "  " && lugar.find_first_not_of("0123456789", 0) == 2 &&
                               lugar.substr(0, 2) >= "01" && lugar.substr(0, 2) <= "52";
        const bool pais = lugar.substr(0, 2) == "99" && iso.count(lugar.substr(2)) == 1 && lugar.substr(2) != "ES";
        EXPECT_TRUE(provincia || pais) << what << ": 77-80 \"" << lugar << "\"";
        const std::string id = StringToUtf8(Campo(r, 18, 26)), iva = StringToUtf8(Campo(r, 264, 280));
        // Without an id only one abroad is declared, and no id is written for it.
        if (sinId) {
            EXPECT_TRUE(pais) << what << ": a resident declared without an id";
            EXPECT_EQ(id + iva, std::string(26, ' ')) << what;
        }
        const bool nombrado = std::any_of(log.begin(), log.end(), [](const std::string& l) {
            return l.rfind("Contenido incorrecto en CIF del declarado (", 0) == 0;
        });
        EXPECT_TRUE(id == std::string(9, ' ') || SpanishTaxIdWellFormed(id)) << what << ": 18-26 \"" << id << "\"";
        if (provincia && !SpanishTaxIdValid(id)) EXPECT_TRUE(nombrado) << what << ": 18-26 \"" << id << "\" unlogged";
        EXPECT_TRUE(CampoIvaBienFormado(iva)) << what << ": 264-280 \"" << iva << "\"";
        const std::string declarado = pais ? lugar.substr(2) : "ES";
        const bool conLinea = std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(conflicto, 0) == 0; });
        for (const std::string& lado : dichos)
            if (lado != declarado) EXPECT_TRUE(conLinea) << what << ": declared " << declarado << " against " << lado;
    }
}

}  // namespace
