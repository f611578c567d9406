// The declared party's address read over generated addresses: words of the province field and
// of the parentheses after the town that the rule knows (provinces, countries, their old names,
// initials and abbreviations) beside words it cannot know (random letters, abbreviations with
// dots, places that are neither a province nor a country), and Spanish postcodes written with
// blanks, dots and the country's letters before them.
#include "app/GeneraFichero.h"
#include "app/IdentificacionDeclarado.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

// A word the rule may read, and where it says the counterpart resides: "ES" or a country.
struct Conocida {
    const char* palabra;
    const char* lado;
};

const Conocida Conocidas[] = {
    {"Sevilla", "ES"},         {"A CORUNA", "ES"},        {"Principado de Asturias", "ES"},
    {"S/C de Tenerife", "ES"}, {"Las Palmas de G.C.", "ES"}, {"RIOJA", "ES"},
    {"TE", "ES"},              {"Comunidad Foral de Navarra", "ES"}, {"España", "ES"},
    {"Alemania Federal", "DE"}, {"R.F.A.", "DE"},          {"Norteamérica", "US"},
    {"Méx.", "MX"},            {"Hellas", "GR"},          {"R. Unido", "GB"},
    {"Rep. Dominicana", "DO"}, {"Rep. de Croacia", "HR"}, {"Gran Bretaña e Irlanda del Norte", "GB"},
    {"Ciudad del Vaticano", "VA"}, {"Francia", "FR"},     {"GERMANY", "DE"},
};

// Places that are neither a province nor a country.
const char* const Lugares[] = {"Baviera", "Ohio", "Toscana", "Yucatán", "Jalisco", "Ontario", "Flandes",
                               "Texas", "Lombardía", "Provenza", "Alemania Occidental", "Hrvatska Republika",
                               "Prov. Bs. As.", "Edo. Méx.", "N.Y.", "Pcia. Cba."};

// Towns that say nothing of where they are.
const char* const Poblaciones[] = {"Berlín", "Alcobendas", "Getxo", "Serravalle", "Springfield", "Cornellà de Llobregat"};

class Azar {
public:
    explicit Azar(unsigned semilla) : azar_(semilla) {}
    int Hasta(int n) { return int(azar_() % unsigned(n)); }
    template <typename T, std::size_t N>
    const T& De(const T (&lista)[N]) { return lista[Hasta(int(N))]; }
    std::string Digitos(int n) {
        std::string s;
        for (int k = 0; k < n; ++k) s += char('0' + Hasta(10));
        return s;
    }
    // Letters no name of a place is made of: no vowels.
    std::string Consonantes(int n) {
        static const std::string letras = "BCDFGHJKLMNPQSTVWXZ";
        std::string s;
        for (int k = 0; k < n; ++k) s += letras[std::size_t(Hasta(int(letras.size())))];
        return s;
    }
    // A word the rule cannot know: random letters, an abbreviation with dots, or a place.
    std::string Desconocida() {
        switch (Hasta(3)) {
        case 0: return Consonantes(5 + Hasta(4));
        case 1: {
            std::string s;
            for (int k = 1 + Hasta(3); k > 0; --k) s += (s.empty() ? "" : " ") + Consonantes(1 + Hasta(3)) + ".";
            return s;
        }
        default: return De(Lugares);
        }
    }

private:
    std::mt19937 azar_;
};

// What was drawn for a field of the address.
struct Palabra {
    std::string texto;
    bool conocida = false;
    std::string lado;  // where a known word says the counterpart resides
};

bool Contiene(const std::vector<std::string>& lineas, const std::string& texto) {
    return std::any_of(lineas.begin(), lineas.end(), [&](const std::string& l) { return l.find(texto) != std::string::npos; });
}

// Every word of the province field and of the parentheses after the town is read (a known one
// is never named as unread, and a record declared elsewhere than it says names it as set
// aside), or named in the log, or named in the refusal; no record is written from a bare
// five-digit postcode against a word the rule could not read; a Spanish postcode written with
// blanks, dots or the country's letters before it, in an address that says nothing else, gives
// its province; and an id that names nobody is never written, a resident under one is never
// declared, and one under the threshold is named with its total and left out.
TEST(DireccionDeclaradoTest, EveryWordIsReadOrNamedAndNoBareNumberOutweighsAnUnreadWord) {
    Azar azar(145);
    TDatosDeclarante d;
    d.nPERIODO = 2015;
    d.CIF = u"B12345674";
    d.DESEMP = u"Declarante";
    // Each counterpart alone, judged against the threshold of the query.
    d.SinNif.Conocido = true;
    d.SinNif.Umbral = 3005.06;
    int sinLeer = 0, soloUnNumero = 0, postalesEscritos = 0, sinIdDeclarados = 0, sinIdPequenos = 0;
    for (int k = 0; k < 8000; ++k) {
        std::vector<Palabra> palabras;  // what the province field and the parentheses say
        auto dibuja = [&]() -> Palabra {
            if (azar.Hasta(2) == 0) {
                const Conocida& c = azar.De(Conocidas);
                return {c.palabra, true, c.lado};
            }
            return {azar.Desconocida(), false, ""};
        };
        TDatosDeclarado f;
        f.LINEA = k + 1;
        f.CODIGO = Utf8ToString("P" + std::to_string(k + 1));
        f.DESCRIPCION = u"Proveedor";
        f.TIPO_NUMFAC = u"S";
        // Mostly over the threshold; now and then a small sale, or exactly the threshold.
        f.SUMA = std::array{5000.0, 5000.0, 5000.0, 5000.0, 10.0, 3005.06, 3005.07}[std::size_t(azar.Hasta(7))];
        if (azar.Hasta(3) > 0) {
            palabras.push_back(dibuja());
            f.PROVINCIA = Utf8ToString(palabras.back().texto);
        }
        std::string poblacion = azar.De(Poblaciones);
        if (azar.Hasta(3) == 0) {
            palabras.push_back(dibuja());
            poblacion += " (" + palabras.back().texto + ")";
        }
        f.POBLACION = Utf8ToString(poblacion);
        // The postcode: a bare five-digit number (Spanish-looking or not), one of a Spanish
        // province written as ERPs write it, one of a foreign form, or none.
        const std::string provincia = std::to_string(101 + azar.Hasta(52)).substr(1);
        const std::string cinco = provincia + azar.Digitos(3);
        bool escrito = false;
        switch (azar.Hasta(5)) {
        case 0: f.CP = Utf8ToString(cinco); break;
        case 1: f.CP = Utf8ToString(std::to_string(53 + azar.Hasta(47)) + azar.Digitos(3)); break;
        case 2: {
            const std::string formas[] = {"E-" + cinco, "ES-" + cinco, "E" + cinco, cinco.substr(0, 2) + " " + cinco.substr(2),
                                          cinco.substr(0, 2) + "." + cinco.substr(2), "e-" + cinco};
            f.CP = Utf8ToString(azar.De(formas));
            escrito = true;
            break;
        }
        case 3: f.CP = u"SW1A 1AA"; break;
        default: break;
        }
        // Ids that say nothing of the residence (foreigners' N and X ids) beside a Spanish
        // company's valid CIF, which does, and ids that name nobody: placeholders, zeros, blanks,
        // tabs and line ends, words without a digit.
        const char* const ids[] = {"N0012345E", "X4567890K", "B12345674", "VARIOS", ".", "00000000T",
                                   "\t", "", " \r\n", "0", "X0000000T", "NINGUNO", "sin nif"};
        std::string id = azar.De(ids);
        if (azar.Hasta(8) == 0) id = azar.Consonantes(1 + azar.Hasta(9));  // a word of no id's form
        const bool idDice = id == "B12345674";
        const bool sinId = id.find_first_of("123456789") == std::string::npos;
        f.CIF = Utf8ToString(id);

        const std::string what = "[" + id + "] [" + StringToUtf8(f.PROVINCIA) + "] [" + poblacion + "] [" +
                                 StringToUtf8(f.CP) + "]";
        std::vector<std::string> log;
        for (const String& h : HallazgosDeclarado(DatosIdentificacion(f, d.nPERIODO), d.SinNif))
            log.push_back(StringToUtf8(h));
        std::string registro, rechazo;
        try {
            registro = StringToUtf8(RegistroDeclarado(d, f));
        } catch (const EDatosIncompletos& e) {
            rechazo = StringToUtf8(e.Message());
        }
        if (sinId) {
            // Without an id: never an id written, never a resident declared; under the threshold
            // no record, the log naming it with its total; whatever it is, never a record of the
            // file made of it and another (RegistrosDeclaracion makes one record of each row).
            if (f.SUMA <= 3005.06) {
                ++sinIdPequenos;
                EXPECT_TRUE(registro.empty()) << what;
                EXPECT_EQ(log, std::vector<std::string>{"Declarado sin NIF que no se declara (P" + std::to_string(k + 1) +
                                                        " Proveedor): suma " + (f.SUMA < 100 ? "10,00" : "3.005,06") +
                                                        ", no supera el importe del modelo"})
                    << what;
                const std::vector<String> registros = RegistrosDeclaracion(d, {f});
                EXPECT_EQ(registros.size(), 1u) << what << ": only the declarant's record";
                continue;
            }
            if (!registro.empty()) {
                ++sinIdDeclarados;
                EXPECT_EQ(registro.substr(76, 2), "99") << what << ": a resident declared without an id";
                EXPECT_EQ(registro.substr(17, 9), std::string(9, ' ')) << what;
                EXPECT_EQ(registro.substr(263, 17), std::string(17, ' ')) << what;
            } else if (rechazo.rfind("Falta el NIF", 0) == 0) {
                EXPECT_NE(rechazo.find("reside en España y supera el importe del modelo"), std::string::npos) << what;
            }
        } else {
            EXPECT_EQ(rechazo.rfind("Falta el NIF", 0), std::string::npos) << what << ": " << rechazo;
        }
        std::vector<std::string> dicho = log;
        dicho.push_back(rechazo);
        const bool algunaSinLeer = std::any_of(palabras.begin(), palabras.end(), [](const Palabra& p) { return !p.conocida; });
        const bool algunaConocida = std::any_of(palabras.begin(), palabras.end(), [](const Palabra& p) { return p.conocida; });
        for (const Palabra& p : palabras) {
            const std::string citada = "\"" + p.texto + "\"";
            if (!p.conocida) {
                EXPECT_TRUE(Contiene(dicho, citada)) << what << ": " << p.texto << " dropped in silence";
                continue;
            }
            EXPECT_FALSE(Contiene(dicho, citada)) << what << ": " << p.texto << " named as unread";
            if (registro.empty()) continue;
            const std::string lugar = registro.substr(76, 4);
            const std::string declarado = lugar.substr(0, 2) == "99" ? lugar.substr(2) : "ES";
            if (declarado != p.lado)
                EXPECT_TRUE(Contiene(log, "Datos de residencia contradictorios del declarado")) << what << ": " << p.texto;
        }
        if (algunaSinLeer) ++sinLeer;
        // Nothing but a bare number, however written (or no postcode, or one of a foreign form
        // naming no country), beside the word not read: no record.
        if (algunaSinLeer && !algunaConocida && !idDice) {
            ++soloUnNumero;
            EXPECT_TRUE(registro.empty()) << what << ": written as \"" << registro.substr(76, 4) << "\"";
            EXPECT_FALSE(rechazo.empty()) << what;
        }
        // A Spanish postcode as ERPs write it, in an address that says nothing else.
        if (escrito && palabras.empty() && !sinId) {
            ++postalesEscritos;
            ASSERT_FALSE(registro.empty()) << what << ": " << rechazo;
            EXPECT_EQ(registro.substr(76, 4), provincia + "  ") << what;
        }
    }
    // The draws reach every kind of case.
    EXPECT_GT(sinLeer, 500);
    EXPECT_GT(soloUnNumero, 100);
    EXPECT_GT(postalesEscritos, 50);
    EXPECT_GT(sinIdDeclarados, 100);
    EXPECT_GT(sinIdPequenos, 100);
}

// Two-letter codes of other countries' subdivisions as their addresses write them: US states,
// Italian provinces, Canadian provinces, many of them a Spanish province's code or a country's
// too (CA is Cádiz and Canada, TO Toledo and Tonga, AB Albacete, PA Panama).
const char* const CodigosDeSubdivision[] = {"DE", "GA", "IN", "MA", "VA", "PA", "CO", "OR", "CA", "FL", "NY", "TX",
                                            "IL", "AL", "AR", "MN", "SC", "FI", "AT", "FR", "TO", "LO", "MI", "RM",
                                            "BO", "GE", "NA", "PI", "VE", "BA", "BG", "PD", "ON", "QC", "BC", "AB"};

// Countries written in words, with their ISO codes.
const Conocida PaisesEscritos[] = {{"USA", "US"},     {"Italia", "IT"},   {"Canadá", "CA"},  {"Marruecos", "MA"},
                                   {"Alemania", "DE"}, {"Francia", "FR"}, {"ITALY", "IT"},   {"Estados Unidos", "US"}};

// A subdivision's code in the province field or after the town, beside something foreign (a
// postcode above 52999 or of another form, an id of no Spanish form, a country in words): no
// record is declared against a country written in words; a VAT number is composed from an id
// without its prefix only where the words name that state; a residence resting on the code and
// numbers alone is logged as a guess.
TEST(DireccionDeclaradoTest, SubdivisionCodesBesideAnythingForeignAreNoOutrightWord) {
    Azar azar(152);
    TDatosDeclarante d;
    d.nPERIODO = 2015;
    d.CIF = u"B12345674";
    d.DESEMP = u"Declarante";
    // A placeholder id names nobody: its counterpart, over the threshold, is judged by where
    // it resides, as "Consultar" lets it be.
    d.SinNif.Conocido = true;
    d.SinNif.Umbral = 3005.06;
    int conPais = 0, sinPais = 0, conFormaDeIva = 0, supuestas = 0;
    for (int k = 0; k < 4000; ++k) {
        const std::string codigo = azar.De(CodigosDeSubdivision);
        const bool trasPoblacion = azar.Hasta(2) == 0;
        const Conocida* pais = azar.Hasta(2) == 0 ? &azar.De(PaisesEscritos) : nullptr;
        TDatosDeclarado f;
        f.LINEA = k + 1;
        f.CODIGO = Utf8ToString("P" + std::to_string(k + 1));
        f.DESCRIPCION = u"Proveedor";
        f.TIPO_NUMFAC = u"S";
        f.SUMA = 5000;
        std::string provincia, poblacion = azar.De(Poblaciones);
        if (trasPoblacion) {
            poblacion += " (" + codigo + ")";
            if (pais) provincia = pais->palabra;
        } else {
            provincia = codigo;
            if (pais) poblacion += " (" + std::string(pais->palabra) + ")";
        }
        // The id: a foreign one (a US employer number, a Swiss company's), or a number of the
        // form an EU state's VAT number has, without its prefix (nine digits are Germany's,
        // eleven Italy's and France's), or a placeholder beside a foreign postcode.
        std::string id;
        switch (azar.Hasta(4)) {
        case 0: id = azar.Digitos(2) + "-" + azar.Digitos(7); break;
        case 1: id = "CHE-" + azar.Digitos(3) + "." + azar.Digitos(3) + "." + azar.Digitos(3); break;
        case 2: id = azar.Hasta(2) == 0 ? "5" + azar.Digitos(8) : "1" + azar.Digitos(10); break;
        default: id = "VARIOS"; break;
        }
        const bool formaDeIva = id.size() == 9 || id.size() == 11;
        // The postcode: five digits above 52999, another country's form, or one that looks
        // Spanish (beside an id that does not).
        std::string cp;
        switch (azar.Hasta(3)) {
        case 0: cp = std::to_string(53 + azar.Hasta(47)) + azar.Digitos(3); break;
        case 1: {
            const char* const formas[] = {"SW1A 1AA", "110111", "1100-148", "M5H 2N2", "OH 43604"};
            cp = azar.De(formas);
            break;
        }
        default: cp = id == "VARIOS" ? std::to_string(53 + azar.Hasta(47)) + azar.Digitos(3)
                                     : std::to_string(101 + azar.Hasta(52)).substr(1) + azar.Digitos(3);
        }
        f.CIF = Utf8ToString(id);
        f.PROVINCIA = Utf8ToString(provincia);
        f.POBLACION = Utf8ToString(poblacion);
        f.CP = Utf8ToString(cp);
        const std::string what = "[" + id + "] [" + provincia + "] [" + poblacion + "] [" + cp + "]";
        std::vector<std::string> log;
        // The log "Validar" writes, judged as the file is.
        for (const String& h : HallazgosDeclarado(DatosIdentificacion(f, d.nPERIODO), d.SinNif))
            log.push_back(StringToUtf8(h));
        std::string registro;
        try {
            registro = StringToUtf8(RegistroDeclarado(d, f));
        } catch (const EDatosIncompletos&) {
        }
        const std::string lugar = registro.empty() ? std::string() : registro.substr(76, 4);
        const std::string iva = registro.empty() ? std::string() : registro.substr(263, 17);
        if (pais) {
            ++conPais;
            // The country written in words is where it resides, whatever the code says.
            EXPECT_EQ(lugar, "99" + std::string(pais->lado)) << what;
        } else {
            ++sinPais;
            if (!registro.empty()) {
                // No word names a state: no VAT number is composed from an id without its prefix.
                EXPECT_EQ(iva, std::string(17, ' ')) << what;
                ++supuestas;
                EXPECT_TRUE(Contiene(log, "Residencia del declarado supuesta")) << what << ": declared " << lugar;
            }
        }
        if (formaDeIva) ++conFormaDeIva;
    }
    // The draws reach every kind of case.
    EXPECT_GT(conPais, 1000);
    EXPECT_GT(sinPais, 1000);
    EXPECT_GT(supuestas, 500);
    EXPECT_GT(conFormaDeIva, 500);
}

}  // namespace
