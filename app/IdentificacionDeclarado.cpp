#include "app/IdentificacionDeclarado.h"

#include "app/FuncGeneral.h"
#include "app/ValidacionNif.h"
#include "platform/rtl/Strings.h"

#include <string_view>
#include <utility>

namespace {

using Texto = std::u16string_view;

// Every ISO 3166-1 alpha-2 code, two letters each.
constexpr Texto CodigosIso =
    u"ADAEAFAGAIALAMAOAQARASATAUAWAXAZBABBBDBEBFBGBHBIBJBLBMBNBOBQBRBSBTBVBWBYBZCACCCDCFCGCHCICKCLCMCNCOCRCUCVCWCX"
    u"CYCZDEDJDKDMDODZECEEEGEHERESETFIFJFKFMFOFRGAGBGDGEGFGGGHGIGLGMGNGPGQGRGSGTGUGWGYHKHMHNHRHTHUIDIEILIMINIOIQIR"
    u"ISITJEJMJOJPKEKGKHKIKMKNKPKRKWKYKZLALBLCLILKLRLSLTLULVLYMAMCMDMEMFMGMHMKMLMMMNMOMPMQMRMSMTMUMVMWMXMYMZNANCNE"
    u"NFNGNINLNONPNRNUNZOMPAPEPFPGPHPKPLPMPNPRPSPTPWPYQARERORSRURWSASBSCSDSESGSHSISJSKSLSMSNSOSRSSSTSVSXSYSZTCTDTF"
    u"TGTHTJTKTLTMTNTOTRTTTVTWTZUAUGUMUSUYUZVAVCVEVGVIVNVUWFWSYEYTZAZMZW";

// The VAT numbers of the EU member states but Spain (and of Northern Ireland's traders, "XI"): the
// prefix, the ISO country it stands for, and the forms of the number after the prefix,
// separated by "|": "9" a decimal digit, "L" a letter, "X" a digit or a letter, any other
// character itself.
struct TNumeroIva {
    Texto prefijo;
    Texto iso;
    Texto formas;
};
constexpr TNumeroIva NumerosIva[] = {
    {u"AT", u"AT", u"U99999999"},
    {u"BE", u"BE", u"0999999999|1999999999"},
    {u"BG", u"BG", u"999999999|9999999999"},
    {u"CY", u"CY", u"99999999L"},
    {u"CZ", u"CZ", u"99999999|999999999|9999999999"},
    {u"DE", u"DE", u"999999999"},
    {u"DK", u"DK", u"99999999"},
    {u"EE", u"EE", u"999999999"},
    {u"EL", u"GR", u"999999999"},
    {u"FI", u"FI", u"99999999"},
    {u"FR", u"FR", u"XX999999999"},
    {u"HR", u"HR", u"99999999999"},
    {u"HU", u"HU", u"99999999"},
    {u"IE", u"IE", u"9999999L|9999999LL|9X99999L"},
    {u"IT", u"IT", u"99999999999"},
    {u"LT", u"LT", u"999999999|999999999999"},
    {u"LU", u"LU", u"99999999"},
    {u"LV", u"LV", u"99999999999"},
    {u"MT", u"MT", u"99999999"},
    {u"NL", u"NL", u"999999999B99"},
    {u"PL", u"PL", u"9999999999"},
    {u"PT", u"PT", u"999999999"},
    {u"RO", u"RO", u"99|999|9999|99999|999999|9999999|99999999|999999999|9999999999"},
    {u"SE", u"SE", u"999999999901"},
    {u"SI", u"SI", u"99999999"},
    {u"SK", u"SK", u"9999999999"},
    {u"XI", u"GB", u"999999999|999999999999|GD999|HA999"},
};

// Countries as an address names them in Spanish, in the form NombreComparable gives: upper
// case, no accents, no signs. Every EU member state is here; other countries are also known
// by their ISO code.
constexpr std::pair<Texto, Texto> NombresPais[] = {
    {u"ESPAÑA", u"ES"},
    {u"ALEMANIA", u"DE"}, {u"AUSTRIA", u"AT"}, {u"BELGICA", u"BE"}, {u"BULGARIA", u"BG"}, {u"CHIPRE", u"CY"},
    {u"CROACIA", u"HR"}, {u"DINAMARCA", u"DK"}, {u"ESLOVAQUIA", u"SK"}, {u"REPUBLICA ESLOVACA", u"SK"},
    {u"ESLOVENIA", u"SI"}, {u"ESTONIA", u"EE"}, {u"FINLANDIA", u"FI"}, {u"FRANCIA", u"FR"}, {u"GRECIA", u"GR"},
    {u"HOLANDA", u"NL"}, {u"PAISES BAJOS", u"NL"}, {u"HUNGRIA", u"HU"}, {u"IRLANDA", u"IE"}, {u"EIRE", u"IE"},
    {u"ITALIA", u"IT"}, {u"LETONIA", u"LV"}, {u"LITUANIA", u"LT"}, {u"LUXEMBURGO", u"LU"}, {u"MALTA", u"MT"},
    {u"POLONIA", u"PL"}, {u"PORTUGAL", u"PT"}, {u"REPUBLICA CHECA", u"CZ"}, {u"REP CHECA", u"CZ"},
    {u"CHEQUIA", u"CZ"}, {u"RUMANIA", u"RO"}, {u"SUECIA", u"SE"},
    {u"ANDORRA", u"AD"}, {u"ARGELIA", u"DZ"}, {u"ARGENTINA", u"AR"}, {u"AUSTRALIA", u"AU"}, {u"BRASIL", u"BR"},
    {u"CANADA", u"CA"}, {u"CHILE", u"CL"}, {u"CHINA", u"CN"}, {u"COLOMBIA", u"CO"}, {u"CUBA", u"CU"},
    {u"ECUADOR", u"EC"}, {u"EEUU", u"US"}, {u"ESTADOS UNIDOS", u"US"}, {u"GIBRALTAR", u"GI"},
    {u"GRAN BRETAÑA", u"GB"}, {u"REINO UNIDO", u"GB"}, {u"INGLATERRA", u"GB"}, {u"ESCOCIA", u"GB"}, {u"GALES", u"GB"},
    {u"USA", u"US"}, {u"INDIA", u"IN"}, {u"ISLANDIA", u"IS"}, {u"JAPON", u"JP"},
    {u"LIECHTENSTEIN", u"LI"}, {u"MARRUECOS", u"MA"}, {u"MEJICO", u"MX"}, {u"MEXICO", u"MX"}, {u"MONACO", u"MC"},
    {u"NORUEGA", u"NO"}, {u"PERU", u"PE"}, {u"REPUBLICA DOMINICANA", u"DO"}, {u"RUSIA", u"RU"},
    {u"SAN MARINO", u"SM"}, {u"SUIZA", u"CH"}, {u"TUNEZ", u"TN"}, {u"TURQUIA", u"TR"}, {u"UCRANIA", u"UA"},
    {u"URUGUAY", u"UY"}, {u"VENEZUELA", u"VE"},
};

// The subdivision codes of Spain (ISO 3166-2:ES: the fifty provinces, Ceuta and Melilla), with
// the first two digits of their postcodes. Many of them are also a country's ISO code ("SE",
// "CC"): in an address such a code is the province unless its postcode says otherwise.
constexpr std::pair<Texto, Texto> CodigosProvincia[] = {
    {u"VI", u"01"}, {u"AB", u"02"}, {u"A", u"03"},  {u"AL", u"04"}, {u"AV", u"05"}, {u"BA", u"06"}, {u"PM", u"07"},
    {u"B", u"08"},  {u"BU", u"09"}, {u"CC", u"10"}, {u"CA", u"11"}, {u"CS", u"12"}, {u"CR", u"13"}, {u"CO", u"14"},
    {u"C", u"15"},  {u"CU", u"16"}, {u"GI", u"17"}, {u"GR", u"18"}, {u"GU", u"19"}, {u"SS", u"20"}, {u"H", u"21"},
    {u"HU", u"22"}, {u"J", u"23"},  {u"LE", u"24"}, {u"L", u"25"},  {u"LO", u"26"}, {u"LU", u"27"}, {u"M", u"28"},
    {u"MA", u"29"}, {u"MU", u"30"}, {u"NA", u"31"}, {u"OR", u"32"}, {u"O", u"33"},  {u"P", u"34"},  {u"GC", u"35"},
    {u"PO", u"36"}, {u"SA", u"37"}, {u"TF", u"38"}, {u"S", u"39"},  {u"SG", u"40"}, {u"SE", u"41"}, {u"SO", u"42"},
    {u"T", u"43"},  {u"TE", u"44"}, {u"TO", u"45"}, {u"V", u"46"},  {u"VA", u"47"}, {u"BI", u"48"}, {u"ZA", u"49"},
    {u"Z", u"50"},  {u"CE", u"51"}, {u"ML", u"52"},
};

// The provinces as an address names them, in the form NombreComparable gives: the official
// name, its other official language's, and the Spanish one in common use. A bilingual name
// ("Araba/Álava") is read part by part.
constexpr Texto NombresProvincia[] = {
    u"ALAVA", u"ARABA", u"ALBACETE", u"ALICANTE", u"ALACANT", u"ALMERIA", u"AVILA", u"BADAJOZ", u"BALEARES",
    u"ILLES BALEARS", u"ISLAS BALEARES", u"BARCELONA", u"BURGOS", u"CACERES", u"CADIZ", u"CASTELLON", u"CASTELLO",
    u"CIUDAD REAL", u"CORDOBA", u"A CORUÑA", u"LA CORUÑA", u"CUENCA", u"GIRONA", u"GERONA", u"GRANADA",
    u"GUADALAJARA", u"GIPUZKOA", u"GUIPUZCOA", u"HUELVA", u"HUESCA", u"JAEN", u"LEON", u"LLEIDA", u"LERIDA",
    u"LA RIOJA", u"LUGO", u"MADRID", u"MALAGA", u"MURCIA", u"NAVARRA", u"NAFARROA", u"OURENSE", u"ORENSE",
    u"ASTURIAS", u"PALENCIA", u"LAS PALMAS", u"PONTEVEDRA", u"SALAMANCA", u"SANTA CRUZ DE TENERIFE", u"CANTABRIA",
    u"SEGOVIA", u"SEVILLA", u"SORIA", u"TARRAGONA", u"TERUEL", u"TOLEDO", u"VALENCIA", u"VALLADOLID", u"BIZKAIA",
    u"VIZCAYA", u"ZAMORA", u"ZARAGOZA", u"CEUTA", u"MELILLA",
};

bool EsLetra(Char c) { return c >= u'A' && c <= u'Z'; }
bool EsDigito(Char c) { return c >= u'0' && c <= u'9'; }

bool EsCodigoIso(Texto codigo) {
    if (codigo.size() != 2) return false;
    for (std::size_t i = 0; i + 1 < CodigosIso.size(); i += 2)
        if (CodigosIso.substr(i, 2) == codigo) return true;
    return false;
}

bool EncajaForma(Texto numero, Texto forma) {
    if (numero.size() != forma.size()) return false;
    for (std::size_t i = 0; i < forma.size(); ++i) {
        const Char c = numero[i], f = forma[i];
        const bool encaja = f == u'9' ? EsDigito(c) : f == u'L' ? EsLetra(c) : f == u'X' ? EsDigito(c) || EsLetra(c) : c == f;
        if (!encaja) return false;
    }
    return true;
}

bool EsNumeroDelEstado(const TNumeroIva& estado, Texto numero) {
    for (Texto formas = estado.formas;;) {
        const std::size_t barra = formas.find(u'|');
        if (EncajaForma(numero, formas.substr(0, barra))) return true;
        if (barra == Texto::npos) return false;
        formas.remove_prefix(barra + 1);
    }
}

const TNumeroIva* EstadoDelPrefijo(Texto prefijo) {
    // Greece's VAT prefix is "EL"; an ERP may write its ISO code instead.
    if (prefijo == u"GR") prefijo = u"EL";
    for (const TNumeroIva& estado : NumerosIva)
        if (estado.prefijo == prefijo) return &estado;
    return nullptr;
}

const TNumeroIva* EstadoDelPais(Texto iso) {
    for (const TNumeroIva& estado : NumerosIva)
        if (estado.iso == iso && estado.prefijo != u"XI") return &estado;
    return nullptr;
}

String SinBlancos(const String& texto) {
    String compacto;
    for (Char c : texto)
        if (c != u' ') compacto += c;
    return compacto;
}

// The VAT number of an operator of another member state that the id is (prefix, then a
// number of that state's form; blanks inside do not count), with the state; empty otherwise.
std::pair<String, const TNumeroIva*> NumeroIvaComunitario(const String& nif) {
    const String compacto = SinBlancos(nif);
    if (compacto.size() < 3) return {};
    const TNumeroIva* estado = EstadoDelPrefijo(Texto(compacto.data(), 2));
    if (!estado) return {};
    const Texto numero = Texto(compacto).substr(2);
    if (!EsNumeroDelEstado(*estado, numero)) return {};
    return {String(estado->prefijo) + String(numero), estado};
}

// Upper case without accents or signs, single blanks between words.
String NombreComparable(const String& nombre) {
    static const std::pair<Texto, Char> vocales[] = {
        {u"ÁÀÄÂ", u'A'}, {u"ÉÈËÊ", u'E'}, {u"ÍÌÏÎ", u'I'}, {u"ÓÒÖÔ", u'O'}, {u"ÚÙÜÛ", u'U'}};
    String comparable;
    for (Char c : AnsiUpperCase(nombre)) {
        for (const auto& [acentuadas, vocal] : vocales)
            if (acentuadas.find(c) != Texto::npos) c = vocal;
        if (EsLetra(c) || c == u'Ñ') comparable += c;
        else if (c == u' ' && !comparable.empty() && comparable.back() != u' ') comparable += c;
    }
    if (!comparable.empty() && comparable.back() == u' ') comparable.pop_back();
    return comparable;
}

// What a province or town field of an address names: a Spanish province, a country (its ISO
// code, "ES" for Spain), or neither.
struct TLugarNombrado {
    bool provincia = false;
    String pais;
};

bool NombraProvincia(const String& campo) {
    for (std::size_t desde = 0; desde <= campo.size();) {
        const std::size_t barra = std::min(campo.find(u'/', desde), campo.size());
        const String nombre = NombreComparable(campo.substr(desde, barra - desde));
        for (Texto provincia : NombresProvincia)
            if (nombre == provincia) return true;
        desde = barra + 1;
    }
    return false;
}

// The first two digits of the postcodes of the province whose ISO 3166-2:ES code this is.
const Texto* PrefijoDeProvincia(Texto codigo) {
    for (const auto& [abreviatura, prefijo] : CodigosProvincia)
        if (abreviatura == codigo) return &prefijo;
    return nullptr;
}

// A postcode given that is not one of the province's.
bool ContradiceLaProvincia(const String& cp, Texto prefijo) {
    const String postal = NormalizaCodigoPostal(cp);
    return !postal.empty() && !(postal.size() == 5 && Texto(postal).substr(0, 2) == prefijo);
}

// The field as a whole, or in parentheses after a town as in "LISBOA (PORTUGAL)": a province by
// its name or code, a country by its Spanish name or ISO code. A code that is a province's and
// a country's is the country only where nothing backs the province: a postcode is given that
// is not the province's, and the tax id is no valid Spanish one.
TLugarNombrado LugarNombrado(const String& campo, const String& cp, bool nifEspanolValido) {
    const String limpio = Trim(campo);
    const std::size_t abre = limpio.rfind(u'(');
    if (!limpio.empty() && limpio.back() == u')' && abre != String::npos && abre > 0)
        if (TLugarNombrado lugar = LugarNombrado(limpio.substr(abre + 1, limpio.size() - abre - 2), cp, nifEspanolValido);
            lugar.provincia || !lugar.pais.empty())
            return lugar;
    if (NombraProvincia(limpio)) return {true, String()};
    const String codigo = AnsiUpperCase(limpio);
    if (const Texto* prefijo = PrefijoDeProvincia(codigo)) {
        const bool pais = EsCodigoIso(codigo) && ContradiceLaProvincia(cp, *prefijo) && !nifEspanolValido;
        return pais ? TLugarNombrado{false, codigo} : TLugarNombrado{true, String()};
    }
    const String nombre = NombreComparable(limpio);
    for (const auto& [pais, iso] : NombresPais)
        if (nombre == pais) return {false, String(iso)};
    if (EsCodigoIso(codigo)) return {false, codigo};
    return {};
}

// A postcode written with its country's code: "CZ-110 00", "LV-1010", and Andorra's "AD500".
String PaisDelCodigoPostal(const String& cp) {
    const String postal = AnsiUpperCase(NormalizaCodigoPostal(cp));
    if (postal.size() < 3) return String();
    const Texto codigo(postal.data(), 2);
    if (postal[2] == u'-' && EsCodigoIso(codigo)) return String(codigo);
    if (codigo == u"AD" && postal.size() == 5 && EsDigito(postal[2]) && EsDigito(postal[3]) && EsDigito(postal[4]))
        return String(codigo);
    return String();
}

// The ISO country of the address; "ES" or empty for Spain. The province field decides first: a
// Spanish province named there keeps the counterpart in Spain whatever its town says, and a
// country named there places it abroad whatever its postcode looks like (a ZIP code such as
// 10001 reads as a Spanish one). Only a province field that names neither leaves the town
// field to name a country, and not against a Spanish postcode of a province beside a valid
// Spanish tax id ("Andorra" is also a town of Teruel).
String PaisDeLaDireccion(const String& cp, const String& provincia, const String& poblacion,
                         const String& nifEspanol) {
    const bool nifValido = NifEspanolValido(nifEspanol);
    const TLugarNombrado enProvincia = LugarNombrado(provincia, cp, nifValido);
    if (enProvincia.provincia) return u"ES";
    if (!enProvincia.pais.empty()) return enProvincia.pais;
    const TLugarNombrado enPoblacion = LugarNombrado(poblacion, cp, nifValido);
    const bool pruebaEspanola = nifValido && ValidaCodigoPostal(cp);
    if (!enPoblacion.pais.empty()) return pruebaEspanola ? String(u"ES") : enPoblacion.pais;
    return PaisDelCodigoPostal(cp);
}

// A Spanish VAT number is "ES" and the tax id of nine characters.
String SinPrefijoEspanol(const String& nif) {
    return nif.size() == 11 && nif.compare(0, 2, u"ES") == 0 ? nif.substr(2) : nif;
}

}  // namespace

String NormalizaNif(const String& cif) {
    String nif = Trim(Reemplaza(u"-", cif, u""));
    for (Char& c : nif)
        if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - u'a' + u'A');
    return nif;
}

String NormalizaCodigoPostal(const String& cp) { return Trim(cp); }

bool NifEspanolValido(const String& nif) {
    try {
        return nif.size() == 9 && ValidaNifCif(nif);
    } catch (const std::exception&) {
        return false;
    }
}

TIdentificacionDeclarado IdentificaDeclarado(const String& cif, const String& cp, const String& provincia,
                                             const String& poblacion) {
    TIdentificacionDeclarado id;
    const String nif = NormalizaNif(cif);
    if (const auto [numero, estado] = NumeroIvaComunitario(nif); estado) {
        id.Extranjero = true;
        id.ProvinciaPais = u"99" + String(estado->iso);
        id.NifComunitario = numero;
        return id;
    }
    const String nifEspanol = SinPrefijoEspanol(nif);
    const String pais = PaisDeLaDireccion(cp, provincia, poblacion, nifEspanol);
    if (pais.empty() || pais == u"ES") {
        id.Nif = nifEspanol;
        id.ProvinciaPais = RellenaCaracter(NormalizaCodigoPostal(cp).substr(0, 2), 2, u'0') + u"  ";
        return id;
    }
    id.Extranjero = true;
    id.ProvinciaPais = u"99" + pais;
    id.PaisDeLaDireccion = pais;
    // A foreign counterpart may hold a Spanish tax id; an operator of a member state may give
    // its VAT number without the state's prefix.
    const TNumeroIva* estado = EstadoDelPais(pais);
    if (NifEspanolValido(nifEspanol)) id.Nif = nifEspanol;
    else if (estado && EsNumeroDelEstado(*estado, SinBlancos(nif))) id.NifComunitario = String(estado->prefijo) + SinBlancos(nif);
    else if (estado) id.NifComunitarioIncorrecto = true;
    return id;
}

std::vector<String> HallazgosDeclarado(const String& cif, const String& cp, const String& provincia,
                                       const String& poblacion) {
    const TIdentificacionDeclarado id = IdentificaDeclarado(cif, cp, provincia, poblacion);
    std::vector<String> hallazgos;
    if (!id.PaisDeLaDireccion.empty())
        hallazgos.push_back(u"País del declarado leído de su dirección: " + id.PaisDeLaDireccion + u" (" + Trim(cif) + u")");
    if (id.NifComunitarioIncorrecto)
        hallazgos.push_back(u"Contenido incorrecto en NIF comunitario del declarado (" + Trim(cif) + u")");
    // A foreign counterpart is declared by its country: it has no Spanish tax id or province
    // to check.
    if (id.Extranjero) return hallazgos;
    if (!NifEspanolValido(id.Nif))
        hallazgos.push_back(u"Contenido incorrecto en CIF del declarado (" + RellenaEspacios(cif, 9) + u")");
    if (!ValidaCodigoPostal(cp)) hallazgos.push_back(u"Contenido incorrecto en CP del declarado");
    return hallazgos;
}
