/*
 * Builds lists of country names paired with two-letter codes from two separate sources. For the
 * first, the JSON list and the binary message catalogue are loaded whole, parsed by bounds-checked
 * readers and joined by looking each English name up in the catalogue. For the second, ICU's
 * region tables are walked for a fixed set of languages and their regional variants. Malformed
 * files end in Mal, which raises, while a locale or table that ICU lacks is skipped. Both public
 * accessors keep their result in a function-local static, so later calls do no reading.
 */
#include "app/PaisesIso.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include <unicode/udata.h>
#include <unicode/uloc.h>
#include <unicode/ures.h>
#include <unicode/ustring.h>

const char* const RutaListaPaises = "/usr/share/iso-codes/json/iso_3166-1.json";
const char* const RutaTraduccionPaises = "/usr/share/locale/es/LC_MESSAGES/iso_3166-1.mo";

namespace {

// Being noreturn, it lets the readers call it as a plain statement and carry on below as if the
// check had passed. Both path and cause are taken as UTF-8.
[[noreturn]] void Mal(const std::string& ruta, const char* causa) {
    throw EInOutError(u"No se pudo leer la lista de países \"" + Utf8ToString(ruta) + u"\": " + Utf8ToString(causa) +
                      u".");
}

// An empty file gives an empty string, which both parsers then refuse: Mira finds no character and
// Palabra fewer than four bytes.
std::string LeeFichero(const std::string& ruta) {
    std::ifstream in(ruta, std::ios::binary);
    if (!in) Mal(ruta, "no existe o no se puede abrir");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) Mal(ruta, "error de lectura");
    return bytes;
}

// ---- the JSON list: an object whose one array holds an object of strings per country

class LectorJson {
public:
    LectorJson(const std::string& texto, const std::string& ruta) : t_(texto), ruta_(ruta) {}

    // Works once per reader, since i_ only moves forward. The name of the outer key is read but
    // not compared, and whatever follows the array's closing bracket is not looked at.
    std::vector<std::map<std::string, std::string>> Paises() {
        std::vector<std::map<std::string, std::string>> paises;
        Espera('{');
        Cadena();  // "3166-1"
        Espera(':');
        Espera('[');
        if (Mira() == ']') return paises;
        for (;;) {
            paises.push_back(Objeto());
            // After a comma the loop goes back to Objeto, which demands an opening brace, so a
            // trailing comma before the bracket raises.
            const char c = Siguiente();
            if (c == ']') break;
            if (c != ',') Mal(ruta_, "lista de países mal formada");
        }
        return paises;
    }

private:
    std::map<std::string, std::string> Objeto() {
        std::map<std::string, std::string> campos;
        Espera('{');
        // Mira leaves the brace unread, so it has to be stepped over here for the caller to find
        // the comma or bracket that follows the object.
        if (Mira() == '}') {
            ++i_;
            return campos;
        }
        for (;;) {
            std::string clave = Cadena();
            Espera(':');
            // A key repeated within one country keeps its last value. Values that are not strings
            // (numbers, arrays, nested objects) raise in Cadena.
            campos[clave] = Cadena();
            const char c = Siguiente();
            if (c == '}') return campos;
            if (c != ',') Mal(ruta_, "país mal formado");
        }
    }

    std::string Cadena() {
        Espera('"');
        std::string s;
        for (;;) {
            if (i_ >= t_.size()) Mal(ruta_, "texto sin cerrar");
            const char c = t_[i_++];
            if (c == '"') return s;
            if (c != '\\') {
                s += c;
                continue;
            }
            if (i_ >= t_.size()) Mal(ruta_, "texto sin cerrar");
            const char e = t_[i_++];
            switch (e) {
            case 'n': s += '\n'; break;
            case 't': s += '\t'; break;
            case 'r': s += '\r'; break;
            case 'b': s += '\b'; break;
            case 'f': s += '\f'; break;
            case 'u': s += StringToUtf8(String(1, Char(Hex4()))); break;
            default: s += e; break;  // \" \\ \/
            }
        }
    }

    unsigned Hex4() {
        // i_ never passes the size here, because Cadena checks it before each step, so the
        // unsigned subtraction cannot wrap.
        if (t_.size() - i_ < 4) Mal(ruta_, "escape incompleto");
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = t_[i_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= unsigned(c - 'A' + 10);
            else Mal(ruta_, "escape incorrecto");
        }
        return v;
    }

    // Skips blanks and peeks without consuming. strchr also matches the terminator of its set, so
    // without the last test a NUL byte in the text would count as a blank.
    char Mira() {
        while (i_ < t_.size() && std::strchr(" \t\r\n", t_[i_]) && t_[i_] != '\0') ++i_;
        if (i_ >= t_.size()) Mal(ruta_, "fin inesperado");
        return t_[i_];
    }
    char Siguiente() {
        const char c = Mira();
        ++i_;
        return c;
    }
    void Espera(char c) {
        if (Siguiente() != c) Mal(ruta_, "no tiene la forma de la lista ISO 3166-1");
    }

    // Both are references, so the text and the path must outlive the reader.
    const std::string& t_;
    const std::string& ruta_;
    std::size_t i_ = 0;
};

// ---- the message catalogue: a header, then two tables of (length, offset) pairs

std::uint32_t Palabra(const std::string& b, std::size_t at, bool inverso, const std::string& ruta) {
    // Written as a subtraction after the first test, so that a huge offset cannot overflow a sum
    // and slip through.
    if (at > b.size() || b.size() - at < 4) Mal(ruta, "catálogo truncado");
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        // Takes the highest byte first: the last of the four in a little-endian file, the first
        // when inverso is set. The bytes de 12 04 95 read as 0x950412de without it.
        const auto byte = std::uint32_t(static_cast<unsigned char>(b[at + std::size_t(inverso ? k : 3 - k)]));
        v = (v << 8) | byte;
    }
    return v;
}

std::map<std::string, std::string> LeeCatalogo(const std::string& b, const std::string& ruta) {
    // Read as little-endian before the byte order is known; a big-endian catalogue then shows its
    // magic number with the bytes swapped, and every later word is read the other way round.
    const std::uint32_t magia = Palabra(b, 0, false, ruta);
    bool inverso = false;
    if (magia == 0xde120495u) inverso = true;
    else if (magia != 0x950412deu) Mal(ruta, "no es un catálogo de mensajes");
    const std::uint32_t n = Palabra(b, 8, inverso, ruta);
    const std::uint32_t originales = Palabra(b, 12, inverso, ruta);
    const std::uint32_t traducciones = Palabra(b, 16, inverso, ruta);
    auto texto = [&](std::uint32_t tabla, std::uint32_t k) {
        // Each table entry takes eight bytes, length then offset: with a table at 28, entry 2 has
        // its length at 44 and its offset at 48.
        const std::size_t entrada = std::size_t(tabla) + std::size_t(k) * 8;
        const std::uint32_t largo = Palabra(b, entrada, inverso, ruta);
        const std::uint32_t desde = Palabra(b, entrada + 4, inverso, ruta);
        if (desde > b.size() || b.size() - desde < largo) Mal(ruta, "texto fuera del catálogo");
        return b.substr(desde, largo);
    };
    // Refuses a count the file could not hold before looping: 400 entries need at least 3200
    // bytes.
    if (std::size_t(n) * 8 > b.size()) Mal(ruta, "catálogo truncado");
    std::map<std::string, std::string> catalogo;
    for (std::uint32_t k = 0; k < n; ++k) {
        std::string traduccion = texto(traducciones, k);
        // A plural form follows the first one after a NUL: the names have none.
        traduccion = traduccion.substr(0, traduccion.find('\0'));
        // emplace keeps the first translation when an original appears twice.
        catalogo.emplace(texto(originales, k), traduccion);
    }
    return catalogo;
}

// Two capital letters of the ISO alphabet: the code goes into the file's positions 79-80 as it
// stands, so anything else (an escaped letter outside A-Z) is a list not of its form.
bool EsCodigoPais(const std::string& codigo) {
    return codigo.size() == 2 && std::all_of(codigo.begin(), codigo.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

std::vector<TNombrePais> LeeNombresPais(const std::string& rutaLista, const std::string& rutaTraduccion) {
    return NombresPaisDe(LeeFichero(rutaLista), rutaLista, LeeFichero(rutaTraduccion), rutaTraduccion);
}

std::vector<TNombrePais> NombresPaisDe(const std::string& lista, const std::string& rutaLista,
                                       const std::string& traduccion, const std::string& rutaTraduccion) {
    // Parsed before the list, so when both are malformed the error names the catalogue.
    const std::map<std::string, std::string> catalogo = LeeCatalogo(traduccion, rutaTraduccion);
    std::vector<TNombrePais> nombres;
    for (const auto& pais : LectorJson(lista, rutaLista).Paises()) {
        const auto codigo = pais.find("alpha_2");
        if (codigo == pais.end() || !EsCodigoPais(codigo->second)) Mal(rutaLista, "un país sin su código de dos letras");
        for (const char* clave : {"name", "common_name", "official_name"}) {
            const auto nombre = pais.find(clave);
            if (nombre == pais.end()) continue;
            const auto traducido = catalogo.find(nombre->second);
            // An empty translation, or one equal to the English name, adds nothing, so a name
            // spelled alike in both languages goes in once for that field. A country with all
            // three fields translated gives six entries.
            if (traducido != catalogo.end() && !traducido->second.empty() && traducido->second != nombre->second)
                nombres.emplace_back(Utf8ToString(traducido->second), Utf8ToString(codigo->second));
            nombres.emplace_back(Utf8ToString(nombre->second), Utf8ToString(codigo->second));
        }
    }
    // Reached by an empty array, and also by countries that carry a code but none of the three
    // names.
    if (nombres.empty()) Mal(rutaLista, "la lista está vacía");
    return nombres;
}

const std::vector<TNombrePais>& NombresPaisIso() {
    // A failing first read leaves the static uninitialised: the next call reads again.
    static const std::vector<TNombrePais> nombres = LeeNombresPais(RutaListaPaises, RutaTraduccionPaises);
    return nombres;
}

const char* const IdiomasNombresPais[] = {"es", "en", "fr", "de", "it", "pt", "ca", "eu", "gl", "nl"};
// Counted here because the header declares the array without a bound, so other sources cannot take
// its size.
const std::size_t NumIdiomasNombresPais = std::size(IdiomasNombresPais);

namespace {

// The locale data's tables of region names: the usual name, then its short form and its
// variant where the language has them.
constexpr const char* TablasDeRegiones[] = {"Countries", "Countries%short", "Countries%variant"};

// The locale and its regional variants of the language, as the locale data lists them.
std::vector<std::string> LocalesDelIdioma(const std::string& idioma) {
    std::vector<std::string> locales{idioma};
    for (int32_t k = 0, n = uloc_countAvailable(); k < n; ++k) {
        const std::string locale = uloc_getAvailable(k);
        // The underscore keeps out codes that merely begin with the same letters: for "es",
        // "es_MX" matches and "est" does not. The length test comes first so that the index is in
        // range.
        if (locale.size() > idioma.size() && locale.compare(0, idioma.size(), idioma) == 0 && locale[idioma.size()] == '_')
            locales.push_back(locale);
    }
    return locales;
}

// The names of one table of a locale's region data, those of two-letter codes only (the others
// are continents and groups of countries).
void LeeTablaDeRegiones(UResourceBundle* datos, const char* tabla, std::vector<TNombrePais>& nombres) {
    UErrorCode estado = U_ZERO_ERROR;
    UResourceBundle* regiones = ures_getByKey(datos, tabla, nullptr, &estado);
    if (U_FAILURE(estado)) {
        ures_close(regiones);
        return;
    }
    while (ures_hasNext(regiones)) {
        // A fresh status for each name: ICU calls do nothing when handed a status that already
        // holds a failure, so a shared one would spoil the names after a bad one.
        UErrorCode estadoNombre = U_ZERO_ERROR;
        int32_t largo = 0;
        const char* clave = nullptr;
        const UChar* nombre = ures_getNextString(regiones, &largo, &clave, &estadoNombre);
        if (U_FAILURE(estadoNombre) || !clave || !nombre || largo <= 0) continue;
        if (!EsCodigoPais(clave)) continue;
        nombres.emplace_back(String(reinterpret_cast<const Char*>(nombre), std::size_t(largo)), Utf8ToString(clave));
    }
    ures_close(regiones);
}

std::vector<TNombrePais> LeeNombresPaisLocales() {
    static const std::string datosDeRegiones = std::string(U_ICUDATA_NAME) + U_TREE_SEPARATOR_STRING + "region";
    std::vector<TNombrePais> nombres;
    for (const char* idioma : IdiomasNombresPais)
        for (const std::string& locale : LocalesDelIdioma(idioma)) {
            UErrorCode estado = U_ZERO_ERROR;
            // Opened directly, the bundle does not fall back to its parent, so a variant
            // contributes just the names it carries itself instead of repeating the language's
            // whole table.
            UResourceBundle* datos = ures_openDirect(datosDeRegiones.c_str(), locale.c_str(), &estado);
            if (U_SUCCESS(estado))
                for (const char* tabla : TablasDeRegiones) LeeTablaDeRegiones(datos, tabla, nombres);
            ures_close(datos);
        }
    // Single locales may fail unnoticed; the error comes only when none of them gave a name.
    if (nombres.empty())
        throw EInOutError(u"No se pudieron leer los nombres de los países de los datos de idiomas del sistema.");
    return nombres;
}

}  // namespace

// As with NombresPaisIso, an exception leaves the static unset and the next call reads again.
const std::vector<TNombrePais>& NombresPaisLocales() {
    static const std::vector<TNombrePais> nombres = LeeNombresPaisLocales();
    return nombres;
}
