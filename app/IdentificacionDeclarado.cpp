#include "app/IdentificacionDeclarado.h"

#include "app/FuncGeneral.h"
#include "app/ValidacionNif.h"
#include "platform/rtl/Strings.h"

#include <string_view>
#include <utility>

namespace {

// Every ISO 3166-1 alpha-2 code, two letters each.
constexpr std::u16string_view CodigosIso =
    u"ADAEAFAGAIALAMAOAQARASATAUAWAXAZBABBBDBEBFBGBHBIBJBLBMBNBOBQBRBSBTBVBWBYBZCACCCDCFCGCHCICKCLCMCNCOCRCUCVCWCX"
    u"CYCZDEDJDKDMDODZECEEEGEHERESETFIFJFKFMFOFRGAGBGDGEGFGGGHGIGLGMGNGPGQGRGSGTGUGWGYHKHMHNHRHTHUIDIEILIMINIOIQIR"
    u"ISITJEJMJOJPKEKGKHKIKMKNKPKRKWKYKZLALBLCLILKLRLSLTLULVLYMAMCMDMEMFMGMHMKMLMMMNMOMPMQMRMSMTMUMVMWMXMYMZNANCNE"
    u"NFNGNINLNONPNRNUNZOMPAPEPFPGPHPKPLPMPNPRPSPTPWPYQARERORSRURWSASBSCSDSESGSHSISJSKSLSMSNSOSRSSSTSVSXSYSZTCTDTF"
    u"TGTHTJTKTLTMTNTOTRTTTVTWTZUAUGUMUSUYUZVAVCVEVGVIVNVUWFWSYEYTZAZMZW";

// The VAT prefixes of the EU member states, with the ISO country each stands for where the two
// differ (Greece writes "EL"; "XI" is Northern Ireland).
constexpr std::pair<std::u16string_view, std::u16string_view> PrefijosIva[] = {
    {u"AT", u"AT"}, {u"BE", u"BE"}, {u"BG", u"BG"}, {u"CY", u"CY"}, {u"CZ", u"CZ"}, {u"DE", u"DE"}, {u"DK", u"DK"},
    {u"EE", u"EE"}, {u"EL", u"GR"}, {u"ES", u"ES"}, {u"FI", u"FI"}, {u"FR", u"FR"}, {u"HR", u"HR"}, {u"HU", u"HU"},
    {u"IE", u"IE"}, {u"IT", u"IT"}, {u"LT", u"LT"}, {u"LU", u"LU"}, {u"LV", u"LV"}, {u"MT", u"MT"}, {u"NL", u"NL"},
    {u"PL", u"PL"}, {u"PT", u"PT"}, {u"RO", u"RO"}, {u"SE", u"SE"}, {u"SI", u"SI"}, {u"SK", u"SK"}, {u"XI", u"GB"}};

// Countries as an address names them in Spanish, upper case and without accents.
constexpr std::pair<std::u16string_view, std::u16string_view> NombresPais[] = {
    {u"ALEMANIA", u"DE"},       {u"ANDORRA", u"AD"},        {u"ARGENTINA", u"AR"},      {u"AUSTRIA", u"AT"},
    {u"BELGICA", u"BE"},        {u"BRASIL", u"BR"},         {u"CHINA", u"CN"},          {u"COLOMBIA", u"CO"},
    {u"DINAMARCA", u"DK"},      {u"ESTADOS UNIDOS", u"US"}, {u"FINLANDIA", u"FI"},      {u"FRANCIA", u"FR"},
    {u"GIBRALTAR", u"GI"},      {u"GRECIA", u"GR"},         {u"HOLANDA", u"NL"},        {u"IRLANDA", u"IE"},
    {u"ITALIA", u"IT"},         {u"JAPON", u"JP"},          {u"LUXEMBURGO", u"LU"},     {u"MARRUECOS", u"MA"},
    {u"MEXICO", u"MX"},         {u"MONACO", u"MC"},         {u"NORUEGA", u"NO"},        {u"PAISES BAJOS", u"NL"},
    {u"POLONIA", u"PL"},        {u"PORTUGAL", u"PT"},       {u"REINO UNIDO", u"GB"},    {u"RUMANIA", u"RO"},
    {u"SUECIA", u"SE"},         {u"SUIZA", u"CH"},          {u"TURQUIA", u"TR"},        {u"VENEZUELA", u"VE"}};

bool EsLetra(Char c) { return c >= u'A' && c <= u'Z'; }

bool EsCodigoIso(std::u16string_view codigo) {
    for (std::size_t i = 0; i + 1 < CodigosIso.size(); i += 2)
        if (CodigosIso.substr(i, 2) == codigo) return true;
    return false;
}

// The ISO country of an EU VAT prefix; empty when the prefix is not one.
String PaisDelPrefijoIva(std::u16string_view prefijo) {
    for (const auto& [iva, iso] : PrefijosIva)
        if (iva == prefijo) return String(iso);
    return String();
}

// The EU VAT prefix of an ISO country; empty outside the EU.
String PrefijoIvaDelPais(std::u16string_view pais) {
    for (const auto& [iva, iso] : PrefijosIva)
        if (iso == pais && iva != u"XI") return String(iva);
    return String();
}

// The two letters that open a tax id, when they are a country's: Spanish ids open with at most
// one letter, so two letters are never part of one.
String PrefijoPais(const String& nif) {
    if (nif.size() < 3 || !EsLetra(nif[0]) || !EsLetra(nif[1])) return String();
    const std::u16string_view prefijo(nif.data(), 2);
    if (!PaisDelPrefijoIva(prefijo).empty() || EsCodigoIso(prefijo)) return String(prefijo);
    return String();
}

String SinAcentos(const String& texto) {
    static const std::pair<std::u16string_view, Char> vocales[] = {
        {u"ÁÀÄÂ", u'A'}, {u"ÉÈËÊ", u'E'}, {u"ÍÌÏÎ", u'I'}, {u"ÓÒÖÔ", u'O'}, {u"ÚÙÜÛ", u'U'}};
    String limpio = AnsiUpperCase(Trim(texto));
    for (Char& c : limpio)
        for (const auto& [acentuadas, vocal] : vocales)
            if (acentuadas.find(c) != std::u16string_view::npos) c = vocal;
    return limpio;
}

String PaisNombrado(const String& nombre) {
    const String buscado = SinAcentos(nombre);
    for (const auto& [pais, iso] : NombresPais)
        if (buscado == pais) return String(iso);
    return String();
}

bool NifEspanolValido(const String& nif) {
    try {
        return nif.size() == 9 && ValidaNifCif(nif);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

String NormalizaNif(const String& cif) {
    String nif = Trim(Reemplaza(u"-", cif, u""));
    for (Char& c : nif)
        if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - u'a' + u'A');
    return nif;
}

String NormalizaCodigoPostal(const String& cp) { return Trim(cp); }

String PaisDeclarado(const String& cif, const String& provincia, const String& poblacion) {
    const String prefijo = PrefijoPais(NormalizaNif(cif));
    if (!prefijo.empty()) {
        const String pais = PaisDelPrefijoIva(prefijo);
        const String iso = pais.empty() ? prefijo : pais;
        return iso == u"ES" ? String() : iso;
    }
    String pais = PaisNombrado(provincia);
    if (pais.empty()) pais = PaisNombrado(poblacion);
    return pais;
}

TIdentificacionDeclarado IdentificaDeclarado(const String& cif, const String& cp, const String& provincia,
                                             const String& poblacion) {
    TIdentificacionDeclarado id;
    const String nif = NormalizaNif(cif);
    const String prefijo = PrefijoPais(nif);
    const String pais = PaisDeclarado(cif, provincia, poblacion);
    if (pais.empty()) {
        // A Spanish VAT number is "ES" and the tax id.
        id.Nif = prefijo == u"ES" ? nif.substr(2) : nif;
        id.ProvinciaPais = RellenaCaracter(NormalizaCodigoPostal(cp).substr(0, 2), 2, u'0') + u"  ";
        return id;
    }
    id.Extranjero = true;
    id.ProvinciaPais = u"99" + pais;
    if (!prefijo.empty()) {
        // An ISO prefix that is an EU VAT prefix makes the id a VAT number of the member state.
        if (!PaisDelPrefijoIva(prefijo).empty()) id.NifComunitario = nif;
        return id;
    }
    // A foreign counterpart may hold a Spanish tax id; any other id of an EU member state's
    // operator is its VAT number without the prefix.
    if (NifEspanolValido(nif)) id.Nif = nif;
    else if (!nif.empty() && !PrefijoIvaDelPais(pais).empty()) id.NifComunitario = PrefijoIvaDelPais(pais) + nif;
    return id;
}
