#include "app/IdentificacionDeclarado.h"

#include "app/FuncGeneral.h"
#include "app/PaisesIso.h"
#include "app/ValidacionNif.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>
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

// The VAT numbers of the EU member states but Spain: the prefix, the ISO country it stands for,
// the forms of the number after the prefix, separated by "|" ("9" a decimal digit, "L" a letter,
// "X" a digit or a letter, any other character itself), and the years the state was a member
// (the United Kingdom until 2020; Northern Ireland's traders keep an EU number, "XI", after).
struct TNumeroIva {
    Texto prefijo;
    Texto iso;
    Texto formas;
    Integer desde;
    Integer hasta;
};
constexpr Integer Siempre = 9999;
constexpr TNumeroIva NumerosIva[] = {
    {u"AT", u"AT", u"U99999999", 1995, Siempre},
    {u"BE", u"BE", u"0999999999|1999999999", 1958, Siempre},
    {u"BG", u"BG", u"999999999|9999999999", 2007, Siempre},
    {u"CY", u"CY", u"99999999L", 2004, Siempre},
    {u"CZ", u"CZ", u"99999999|999999999|9999999999", 2004, Siempre},
    {u"DE", u"DE", u"999999999", 1958, Siempre},
    {u"DK", u"DK", u"99999999", 1973, Siempre},
    {u"EE", u"EE", u"999999999", 2004, Siempre},
    {u"EL", u"GR", u"999999999", 1981, Siempre},
    {u"FI", u"FI", u"99999999", 1995, Siempre},
    {u"FR", u"FR", u"XX999999999", 1958, Siempre},
    {u"GB", u"GB", u"999999999|999999999999|GD999|HA999", 1973, 2020},
    {u"HR", u"HR", u"99999999999", 2013, Siempre},
    {u"HU", u"HU", u"99999999", 2004, Siempre},
    {u"IE", u"IE", u"9999999L|9999999LL|9X99999L", 1973, Siempre},
    {u"IT", u"IT", u"99999999999", 1958, Siempre},
    {u"LT", u"LT", u"999999999|999999999999", 2004, Siempre},
    {u"LU", u"LU", u"99999999", 1958, Siempre},
    {u"LV", u"LV", u"99999999999", 2004, Siempre},
    {u"MT", u"MT", u"99999999", 2004, Siempre},
    {u"NL", u"NL", u"999999999B99", 1958, Siempre},
    {u"PL", u"PL", u"9999999999", 2004, Siempre},
    {u"PT", u"PT", u"999999999", 1986, Siempre},
    {u"RO", u"RO", u"99|999|9999|99999|999999|9999999|99999999|999999999|9999999999", 2007, Siempre},
    {u"SE", u"SE", u"999999999901", 1995, Siempre},
    {u"SI", u"SI", u"99999999", 2004, Siempre},
    {u"SK", u"SK", u"9999999999", 2004, Siempre},
    {u"XI", u"GB", u"999999999|999999999999|GD999|HA999", 2021, Siempre},
};

// The forms addresses use beside the names of the ISO list (in the form NombreComparable
// gives: upper case, no accents, no signs): Spain without its tilde, as systems limited to
// ASCII write it, parts and old names of a country, initials.
constexpr std::pair<Texto, Texto> NombresPaisUsuales[] = {
    {u"ESPANA", u"ES"},       {u"INGLATERRA", u"GB"},   {u"ESCOCIA", u"GB"},      {u"GALES", u"GB"},
    {u"GRAN BRETAÑA", u"GB"}, {u"GRAN BRETANA", u"GB"}, {u"IRLANDA DEL NORTE", u"GB"}, {u"USA", u"US"},
    {u"EEUU", u"US"},         {u"EE UU", u"US"},        {u"HOLANDA", u"NL"},      {u"EIRE", u"IE"},
    {u"REP CHECA", u"CZ"},    {u"RUSIA", u"RU"},        {u"TURQUIA", u"TR"},      {u"ARGELIA", u"DZ"},
    {u"MEJICO", u"MX"},       {u"COREA DEL SUR", u"KR"}, {u"COREA", u"KR"},       {u"VENEZUELA", u"VE"},
    // The English forms invoices abroad use beside the list's English names.
    {u"UK", u"GB"},           {u"ENGLAND", u"GB"},      {u"SCOTLAND", u"GB"},     {u"WALES", u"GB"},
    {u"GREAT BRITAIN", u"GB"}, {u"NORTHERN IRELAND", u"GB"}, {u"HOLLAND", u"NL"},
    // Old names, initials and the short forms of official names ERPs keep.
    {u"ALEMANIA FEDERAL", u"DE"}, {u"REPUBLICA FEDERAL DE ALEMANIA", u"DE"}, {u"RFA", u"DE"},
    {u"NORTEAMERICA", u"US"}, {u"ESTADOS UNIDOS DE NORTEAMERICA", u"US"}, {u"MEX", u"MX"},
    {u"HELLAS", u"GR"},       {u"GRAN BRETAÑA E IRLANDA DEL NORTE", u"GB"}, {u"GRAN BRETANA E IRLANDA DEL NORTE", u"GB"},
    {u"CIUDAD DEL VATICANO", u"VA"}, {u"VATICANO", u"VA"},
};

// The abbreviations that open a country's name ("Rep. Dominicana", "R. Unido"), with what they
// stand for; "R." stands for either.
constexpr std::pair<Texto, Texto> AbreviaturasPais[] = {
    {u"REP", u"REPUBLICA"}, {u"R", u"REPUBLICA"}, {u"R", u"REINO"},
};
// The words of an official name that may be left out before the country's name
// ("Rep. San Marino" is the Republic of San Marino).
constexpr Texto FormasDeEstado[] = {u"REPUBLICA DEL ", u"REPUBLICA DE ", u"REPUBLICA ", u"REINO DE ", u"REINO "};

// The countries' own short names, in their own language as each state writes it officially
// (in the form NombreComparable gives), for the states an ERP in Spain mostly invoices: an
// address abroad is often written as the counterpart itself writes it.
constexpr std::pair<Texto, Texto> NombresPaisPropios[] = {
    {u"DEUTSCHLAND", u"DE"},  {u"OSTERREICH", u"AT"},   {u"BELGIQUE", u"BE"},     {u"BELGIE", u"BE"},
    {u"BELGIEN", u"BE"},      {u"NEDERLAND", u"NL"},    {u"LETZEBUERG", u"LU"},   {u"SCHWEIZ", u"CH"},
    {u"SUISSE", u"CH"},       {u"SVIZZERA", u"CH"},     {u"DANMARK", u"DK"},      {u"SVERIGE", u"SE"},
    {u"SUOMI", u"FI"},        {u"NORGE", u"NO"},        {u"ISLAND", u"IS"},       {u"POLSKA", u"PL"},
    {u"CESKO", u"CZ"},        {u"CESKA REPUBLIKA", u"CZ"}, {u"SLOVENSKO", u"SK"}, {u"MAGYARORSZAG", u"HU"},
    {u"HRVATSKA", u"HR"},     {u"SLOVENIJA", u"SI"},    {u"EESTI", u"EE"},        {u"LATVIJA", u"LV"},
    {u"LIETUVA", u"LT"},      {u"ELLADA", u"GR"},       {u"ELLAS", u"GR"},        {u"ROMANIA", u"RO"},
    {u"BALGARIYA", u"BG"},    {u"KYPROS", u"CY"},       {u"ITALIA", u"IT"},       {u"MAROC", u"MA"},
    {u"AL MAGHRIB", u"MA"},   {u"TURKIYE", u"TR"},      {u"BRASIL", u"BR"},       {u"ROSSIYA", u"RU"},
};

// The subdivision codes of Spain (ISO 3166-2:ES: the fifty provinces, Ceuta and Melilla), with
// the first two digits of their postcodes. Many of them are also a country's ISO code ("SE",
// "CC"): such a code is only a hint, read with the rest of the address.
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
// name, its other official language's, and the Spanish one in common use, with the first two
// digits of their postcodes. A bilingual name ("Araba/Álava") is read part by part. A name that
// is also a country's (Granada is Grenada in Spanish) is the province.
constexpr std::pair<Texto, Texto> NombresProvincia[] = {
    {u"ALAVA", u"01"},      {u"ARABA", u"01"},         {u"ALBACETE", u"02"},      {u"ALICANTE", u"03"},
    {u"ALACANT", u"03"},    {u"ALMERIA", u"04"},       {u"AVILA", u"05"},         {u"BADAJOZ", u"06"},
    {u"BALEARES", u"07"},   {u"ILLES BALEARS", u"07"}, {u"ISLAS BALEARES", u"07"}, {u"BARCELONA", u"08"},
    {u"BURGOS", u"09"},     {u"CACERES", u"10"},       {u"CADIZ", u"11"},         {u"CASTELLON", u"12"},
    {u"CASTELLO", u"12"},   {u"CIUDAD REAL", u"13"},   {u"CORDOBA", u"14"},       {u"A CORUÑA", u"15"},
    {u"LA CORUÑA", u"15"},  {u"CUENCA", u"16"},        {u"GIRONA", u"17"},        {u"GERONA", u"17"},
    {u"GRANADA", u"18"},    {u"GUADALAJARA", u"19"},   {u"GIPUZKOA", u"20"},      {u"GUIPUZCOA", u"20"},
    {u"HUELVA", u"21"},     {u"HUESCA", u"22"},        {u"JAEN", u"23"},          {u"LEON", u"24"},
    {u"LLEIDA", u"25"},     {u"LERIDA", u"25"},        {u"LA RIOJA", u"26"},      {u"LUGO", u"27"},
    {u"MADRID", u"28"},     {u"MALAGA", u"29"},        {u"MURCIA", u"30"},        {u"NAVARRA", u"31"},
    {u"NAFARROA", u"31"},   {u"OURENSE", u"32"},       {u"ORENSE", u"32"},        {u"ASTURIAS", u"33"},
    {u"PALENCIA", u"34"},   {u"LAS PALMAS", u"35"},    {u"PONTEVEDRA", u"36"},    {u"SALAMANCA", u"37"},
    {u"SANTA CRUZ DE TENERIFE", u"38"}, {u"CANTABRIA", u"39"}, {u"SEGOVIA", u"40"}, {u"SEVILLA", u"41"},
    {u"SORIA", u"42"},      {u"TARRAGONA", u"43"},     {u"TERUEL", u"44"},        {u"TOLEDO", u"45"},
    {u"VALENCIA", u"46"},   {u"VALLADOLID", u"47"},    {u"BIZKAIA", u"48"},       {u"VIZCAYA", u"48"},
    {u"ZAMORA", u"49"},     {u"ZARAGOZA", u"50"},      {u"CEUTA", u"51"},         {u"MELILLA", u"52"},
    // Written without the tilde or the article, as systems limited to ASCII or short fields
    // keep them, and the names and usual short forms of the communities of one province.
    {u"A CORUNA", u"15"},   {u"LA CORUNA", u"15"},     {u"CORUNA", u"15"},        {u"CORUÑA", u"15"},
    {u"RIOJA", u"26"},      {u"PRINCIPADO DE ASTURIAS", u"33"}, {u"REGION DE MURCIA", u"30"},
    {u"COMUNIDAD DE MADRID", u"28"}, {u"COMUNIDAD FORAL DE NAVARRA", u"31"},
    {u"COMUNIDAD AUTONOMA DE CANTABRIA", u"39"}, {u"CIUDAD AUTONOMA DE CEUTA", u"51"},
    {u"CIUDAD AUTONOMA DE MELILLA", u"52"},
    {u"STA CRUZ DE TENERIFE", u"38"}, {u"SC DE TENERIFE", u"38"}, {u"S C DE TENERIFE", u"38"},
    {u"LAS PALMAS DE GC", u"35"}, {u"LP DE GRAN CANARIA", u"35"}, {u"L P DE GRAN CANARIA", u"35"},
};

// The provinces that share a border, by the first two digits of their postcodes: a code a
// province shares with a country beside the postcode of a neighbouring province is a slip of
// the typist far more often than an address in that country.
constexpr std::pair<Texto, Texto> ProvinciasVecinas[] = {
    {u"01", u"09"}, {u"01", u"20"}, {u"01", u"26"}, {u"01", u"31"}, {u"01", u"48"}, {u"02", u"03"}, {u"02", u"13"},
    {u"02", u"16"}, {u"02", u"18"}, {u"02", u"23"}, {u"02", u"30"}, {u"02", u"46"}, {u"03", u"30"}, {u"03", u"46"},
    {u"04", u"18"}, {u"04", u"30"}, {u"05", u"10"}, {u"05", u"28"}, {u"05", u"37"}, {u"05", u"40"}, {u"05", u"45"},
    {u"05", u"47"}, {u"06", u"10"}, {u"06", u"13"}, {u"06", u"14"}, {u"06", u"21"}, {u"06", u"41"}, {u"06", u"45"},
    {u"08", u"17"}, {u"08", u"25"}, {u"08", u"43"}, {u"09", u"26"}, {u"09", u"34"}, {u"09", u"39"}, {u"09", u"40"},
    {u"09", u"42"}, {u"09", u"47"}, {u"09", u"48"}, {u"10", u"37"}, {u"10", u"45"}, {u"11", u"21"}, {u"11", u"29"},
    {u"11", u"41"}, {u"12", u"43"}, {u"12", u"44"}, {u"12", u"46"}, {u"13", u"14"}, {u"13", u"16"}, {u"13", u"23"},
    {u"13", u"45"}, {u"14", u"18"}, {u"14", u"23"}, {u"14", u"29"}, {u"14", u"41"}, {u"15", u"27"}, {u"15", u"36"},
    {u"16", u"19"}, {u"16", u"28"}, {u"16", u"44"}, {u"16", u"45"}, {u"16", u"46"}, {u"17", u"25"}, {u"18", u"23"},
    {u"18", u"29"}, {u"18", u"30"}, {u"19", u"28"}, {u"19", u"40"}, {u"19", u"42"}, {u"19", u"44"}, {u"19", u"50"},
    {u"20", u"31"}, {u"20", u"48"}, {u"21", u"41"}, {u"22", u"25"}, {u"22", u"31"}, {u"22", u"50"}, {u"24", u"27"},
    {u"24", u"32"}, {u"24", u"33"}, {u"24", u"34"}, {u"24", u"47"}, {u"24", u"49"}, {u"25", u"43"}, {u"25", u"50"},
    {u"26", u"31"}, {u"26", u"42"}, {u"26", u"50"}, {u"27", u"32"}, {u"27", u"33"}, {u"27", u"36"}, {u"28", u"40"},
    {u"28", u"45"}, {u"29", u"41"}, {u"31", u"50"}, {u"32", u"36"}, {u"32", u"49"}, {u"33", u"39"}, {u"34", u"39"},
    {u"34", u"47"}, {u"37", u"47"}, {u"37", u"49"}, {u"39", u"48"}, {u"40", u"42"}, {u"40", u"47"}, {u"42", u"50"},
    {u"43", u"44"}, {u"43", u"50"}, {u"44", u"46"}, {u"44", u"50"}, {u"47", u"49"},
};

// The islands, and the capitals whose name is not their province's, as an address names them
// in place of the province (in the form NombreComparable gives), with their province's digits.
constexpr std::pair<Texto, Texto> IslasYCapitales[] = {
    {u"MALLORCA", u"07"},     {u"MENORCA", u"07"},      {u"IBIZA", u"07"},        {u"EIVISSA", u"07"},
    {u"FORMENTERA", u"07"},   {u"PALMA", u"07"},        {u"PALMA DE MALLORCA", u"07"},
    {u"GRAN CANARIA", u"35"}, {u"LANZAROTE", u"35"},    {u"FUERTEVENTURA", u"35"},
    {u"LAS PALMAS DE GRAN CANARIA", u"35"},
    {u"TENERIFE", u"38"},     {u"LA PALMA", u"38"},     {u"LA GOMERA", u"38"},    {u"GOMERA", u"38"},
    {u"EL HIERRO", u"38"},    {u"HIERRO", u"38"},
    {u"SANTA CRUZ DE LA PALMA", u"38"}, {u"SAN SEBASTIAN DE LA GOMERA", u"38"},
    {u"ARRECIFE", u"35"},     {u"PUERTO DEL ROSARIO", u"35"}, {u"MAHON", u"07"},
    {u"VITORIA", u"01"},      {u"GASTEIZ", u"01"},      {u"VITORIA GASTEIZ", u"01"},
    {u"OVIEDO", u"33"},       {u"SANTANDER", u"39"},    {u"BILBAO", u"48"},       {u"PAMPLONA", u"31"},
    {u"IRUÑA", u"31"},        {u"IRUNA", u"31"},        {u"PAMPLONA IRUÑA", u"31"}, {u"LOGROÑO", u"26"},
    {u"LOGRONO", u"26"},      {u"DONOSTIA", u"20"},     {u"SAN SEBASTIAN", u"20"}, {u"DONOSTIA SAN SEBASTIAN", u"20"},
};

// The autonomous communities of more than one province, as an address names them (in the form
// NombreComparable gives), in Spanish and in their other official language: Spain named
// outright, the province left to the postcode.
constexpr Texto NombresComunidad[] = {
    u"ANDALUCIA",           u"ARAGON",             u"CANARIAS",          u"ISLAS CANARIAS",
    u"CASTILLA LA MANCHA",  u"CASTILLA Y LEON",    u"CATALUÑA",          u"CATALUNA",
    u"CATALUNYA",           u"COMUNIDAD VALENCIANA", u"COMUNITAT VALENCIANA", u"EXTREMADURA",
    u"GALICIA",             u"PAIS VASCO",         u"EUSKADI",           u"EUSKAL AUTONOMIA ERKIDEGOA",
};

// The articles and prepositions an abbreviated name may leave out ("S/C Tenerife").
constexpr Texto Particulas[] = {u"DE", u"DEL", u"LA", u"LAS", u"LOS", u"EL", u"Y", u"E", u"THE", u"OF", u"AND"};

// ---- the kinds of evidence, and what each weighs

enum class TCampo { Provincia, Poblacion, CodigoPostal, Nif };

// Each kind of evidence an address or an id gives, how strong it is, and what it weighs for the
// side it points to. A side's weight is the sum over what backs it; the heaviest side wins. A
// code a province shares with a country weighs a little for its province and nothing for its
// country: alone it is the province, and a town or postcode of that country, or a postcode in
// a form no Spanish one has, makes it the country. Beside a Spanish postcode of another
// province the Spanish reading contradicts itself: the code then weighs as a hint for its
// country and nothing for Spain, so that only a Spanish town or another Spanish hint keeps the
// counterpart Spanish; beside the postcode of a neighbouring province it is a slip and weighs
// nothing either way. A postcode of a foreign form and no country weighs for every country
// and for the side "abroad, country unknown". Between two sides of equal weight, outright
// words decide by their field (the province field first); hints give the country (or abroad)
// the benefit, as a town named like a country beside only a Spanish-looking postcode is that
// country.
enum class TClase {
    ProvinciaNombrada,       // the province field names a province, by name or its own code
    EspanaNombrada,          // "ESPAÑA", "ESPANA" in a field or in parentheses
    PaisNombrado,            // a country's name in the province field, or in parentheses
    CodigoPais,              // a country's ISO code that is no province's, nothing foreign beside it
    CodigoPaisIndicio,       // such a code beside something foreign, or after a town: "Firenze (FI)"
    CodigoProvinciaIndicio,  // a province's own code beside something foreign, or after a town: "Lodi (LO)"
    ProvinciaEntreParentesis,
    CodigoCompartido,        // a code that is a province's and a country's
    CodigoCompartidoContradicho,  // such a code beside a Spanish postcode of another province
    CodigoCompartidoVecino,  // such a code beside a postcode of a neighbouring province: a slip
    PoblacionComoPais,       // a town named like a country
    PoblacionComoProvincia,  // a town named like a province
    CodigoPostalEspanol,     // five digits from 01000 to 52999, or four that lost their leading zero
    CodigoPostalConPais,     // "AD500", "LV-1010"
    CodigoPostalExtranjero,  // a form no Spanish postcode has, of no country said
    CodigoPostalContradicho, // a Spanish-looking one of another province than the one named beside a country named
    CifEspanol,              // a valid CIF of a Spanish company
};

struct TPesoEvidencia {
    TClase clase;
    bool explicita;
    int pesoEspana;  // for Spain, where it points there
    int pesoPais;    // for its country (or any country, for a foreign postcode of none)
};
constexpr int PesoExplicito = 100, PesoIndicio = 2, PesoCompartido = 1;
constexpr TPesoEvidencia EvidenciasDeResidencia[] = {
    {TClase::ProvinciaNombrada, true, PesoExplicito, 0},
    {TClase::EspanaNombrada, true, PesoExplicito, 0},
    {TClase::PaisNombrado, true, 0, PesoExplicito},
    {TClase::CodigoPais, true, 0, PesoExplicito},
    {TClase::CodigoPaisIndicio, false, 0, PesoIndicio},
    {TClase::CodigoProvinciaIndicio, false, PesoCompartido, 0},
    {TClase::ProvinciaEntreParentesis, true, PesoExplicito, 0},
    {TClase::CodigoCompartido, false, PesoCompartido, 0},
    {TClase::CodigoCompartidoContradicho, false, 0, PesoIndicio},
    {TClase::CodigoCompartidoVecino, false, 0, 0},
    {TClase::PoblacionComoPais, false, 0, PesoIndicio},
    {TClase::PoblacionComoProvincia, false, PesoIndicio, 0},
    {TClase::CodigoPostalEspanol, false, PesoIndicio, 0},
    {TClase::CodigoPostalConPais, false, 0, PesoIndicio},
    {TClase::CodigoPostalExtranjero, false, 0, PesoIndicio},
    {TClase::CodigoPostalContradicho, false, 0, PesoIndicio},
    {TClase::CifEspanol, false, PesoIndicio, 0},
};

const TPesoEvidencia& PesoDe(TClase clase) {
    for (const TPesoEvidencia& p : EvidenciasDeResidencia)
        if (p.clase == clase) return p;
    return EvidenciasDeResidencia[0];
}

// One piece of evidence: where it was read, what it is, and where it points: Spain (with the
// province's two digits where it names one), a country, or both for a shared code; a foreign
// postcode of no country points to any country ("*").
struct TEvidencia {
    TCampo campo;
    TClase clase;
    bool espana = false;
    String provincia;
    String pais;
    // A code as the log names it ("el código DE de su provincia"); empty for evidence read from
    // anything else.
    String codigo{};
};

constexpr Texto CualquierPais = u"*";

bool Apoya(const TEvidencia& e, const String& lado) {
    if (lado == u"ES") return e.espana;
    return e.pais == lado || e.pais == CualquierPais;
}

int Peso(const TEvidencia& e, const String& lado) {
    if (!Apoya(e, lado)) return 0;
    const TPesoEvidencia& p = PesoDe(e.clase);
    return lado == u"ES" ? p.pesoEspana : p.pesoPais;
}

// ---- reading the fields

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

bool MiembroEn(const TNumeroIva& estado, Integer ejercicio) { return estado.desde <= ejercicio && ejercicio <= estado.hasta; }

const TNumeroIva* EstadoDelPrefijo(Texto prefijo, Integer ejercicio) {
    // Greece's VAT prefix is "EL"; an ERP may write its ISO code instead.
    if (prefijo == u"GR") prefijo = u"EL";
    for (const TNumeroIva& estado : NumerosIva)
        if (estado.prefijo == prefijo && MiembroEn(estado, ejercicio)) return &estado;
    return nullptr;
}

// The member state of the country in the year, whose VAT numbers its operators give.
const TNumeroIva* EstadoDelPais(Texto iso, Integer ejercicio) {
    for (const TNumeroIva& estado : NumerosIva)
        if (estado.iso == iso && estado.prefijo != u"XI" && MiembroEn(estado, ejercicio)) return &estado;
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
std::pair<String, const TNumeroIva*> NumeroIvaComunitario(const String& nif, Integer ejercicio) {
    const String compacto = SinBlancos(nif);
    if (compacto.size() < 3) return {};
    const TNumeroIva* estado = EstadoDelPrefijo(Texto(compacto.data(), 2), ejercicio);
    if (!estado) return {};
    const Texto numero = Texto(compacto).substr(2);
    if (!EsNumeroDelEstado(*estado, numero)) return {};
    return {String(estado->prefijo) + String(numero), estado};
}

// Upper case without accents or signs, single blanks between words.
String NombreComparable(const String& nombre) {
    // The marks of the Latin letters the countries' own names carry, beside Spanish accents.
    static const std::pair<Texto, Char> marcadas[] = {
        {u"ÁÀÄÂÃÅĀĄ", u'A'}, {u"ÉÈËÊĒĖĘĚ", u'E'}, {u"ÍÌÏÎĪĮ", u'I'}, {u"ÓÒÖÔÕØŌŐ", u'O'}, {u"ÚÙÜÛŪŮŰŲ", u'U'},
        {u"ČĆÇ", u'C'},      {u"ŠŚȘŞ", u'S'},     {u"ŽŹŻ", u'Z'},   {u"Ř", u'R'},    {u"ŁĽĹ", u'L'},
        {u"ŇŃ", u'N'},       {u"ȚŢŤ", u'T'},      {u"Ď", u'D'},     {u"Ý", u'Y'},    {u"Ğ", u'G'},
        {u"İ", u'I'}};
    String comparable;
    for (Char c : AnsiUpperCase(nombre)) {
        for (const auto& [conMarca, letra] : marcadas)
            if (conMarca.find(c) != Texto::npos) c = letra;
        if (EsLetra(c) || c == u'Ñ') comparable += c;
        else if ((c == u' ' || c == u',' || c == u'-') && !comparable.empty() && comparable.back() != u' ')
            comparable += u' ';
    }
    if (!comparable.empty() && comparable.back() == u' ') comparable.pop_back();
    return comparable;
}

// The names the locale data gives the countries in the languages it reads, as NombreComparable
// gives them. A name of two letters or less is left out (an ISO code is read as a code: the
// short form of the United Kingdom in Spanish is Russia's code), and so is one that two
// languages give two countries, and one of a code no ISO country has.
std::map<String, String> NombresPaisDeLosIdiomas() {
    std::map<String, String> nombres;
    std::vector<String> ambiguos;
    for (const auto& [nombre, iso] : NombresPaisLocales()) {
        const String comparable = NombreComparable(nombre);
        if (comparable.size() <= 2 || !EsCodigoIso(iso)) continue;
        const auto [it, nuevo] = nombres.emplace(comparable, iso);
        if (!nuevo && it->second != iso) ambiguos.push_back(comparable);
    }
    for (const String& nombre : ambiguos) nombres.erase(nombre);
    return nombres;
}

// Every country's name as NombreComparable gives it, with its ISO code: the system's list, the
// usual forms, and the names in the other languages the locale data carries, where none of the
// former reads the name otherwise. Read once.
const std::map<String, String>& NombresPais() {
    static const std::map<String, String> nombres = [] {
        std::map<String, String> n;
        for (const auto& [nombre, iso] : NombresPaisIso()) n.emplace(NombreComparable(nombre), iso);
        for (const auto& [nombre, iso] : NombresPaisUsuales) n.emplace(String(nombre), String(iso));
        for (const auto& [nombre, iso] : NombresPaisPropios) n.emplace(String(nombre), String(iso));
        for (const auto& [nombre, iso] : NombresPaisDeLosIdiomas()) n.emplace(nombre, iso);
        return n;
    }();
    return nombres;
}

// ---- names written short or turned round

std::vector<String> PalabrasDe(const String& comparable) {
    std::vector<String> palabras;
    for (std::size_t desde = 0; desde < comparable.size();) {
        const std::size_t blanco = std::min(comparable.find(u' ', desde), comparable.size());
        if (blanco > desde) palabras.push_back(comparable.substr(desde, blanco - desde));
        desde = blanco + 1;
    }
    return palabras;
}

bool EsParticula(const String& palabra) {
    return std::find(std::begin(Particulas), std::end(Particulas), Texto(palabra)) != std::end(Particulas);
}

// How far a written form may be read as short for a name: a cut of one or two letters, a
// contraction and initials of two words only beside a word written in full ("C. REAL", "STA
// CRUZ TFE", "R.P. CHINA"); initials of more words alone only where each letter stands apart
// ("E.A.U."). A bare word of three letters is as often something else as a country written
// short.
struct TLecturaAbreviada {
    bool conPalabraEntera = false;
    bool siglas = false;
};

bool EsVocal(Char c) { return Texto(u"AEIOU").find(c) != Texto::npos; }

// A word written short for a word of a name, as Spanish abbreviates: cut after a consonant
// that a vowel follows ("REP" of REPUBLICA, "MEX" of MEXICO, "C" of CIUDAD), or contracted to
// its first and last letters and some between, in order ("TFE" of TENERIFE, "CDAD" of CIUDAD,
// "STA" of SANTA).
bool AbreviaLaPalabra(const String& corta, const String& larga, const TLecturaAbreviada& lectura) {
    if (corta.empty() || corta.size() >= larga.size()) return false;
    if (larga.compare(0, corta.size(), corta) == 0)
        return (corta.size() >= 3 || lectura.conPalabraEntera) && !EsVocal(corta.back()) && EsVocal(larga[corta.size()]);
    if (!lectura.conPalabraEntera || corta.size() < 3 || corta.front() != larga.front() || corta.back() != larga.back())
        return false;
    std::size_t en = 0;
    for (Char c : corta) {
        en = larga.find(c, en);
        if (en == String::npos) return false;
        ++en;
    }
    return true;
}

// Whether the written words, from the one at i, abbreviate the name's words from the one at j:
// each written word is a name word, its abbreviation, or the initials of several ("SC" of
// SANTA CRUZ, "EAU" of EMIRATOS ARABES UNIDOS); the name's articles and prepositions may be
// left out.
bool AbreviaElNombre(const std::vector<String>& escritas, std::size_t i, const std::vector<String>& nombre, std::size_t j,
                     const TLecturaAbreviada& lectura) {
    if (i == escritas.size())
        return std::all_of(nombre.begin() + std::ptrdiff_t(j), nombre.end(), [](const String& p) { return EsParticula(p); });
    if (j == nombre.size()) return false;
    const String& escrita = escritas[i];
    if (EsParticula(nombre[j]) && AbreviaElNombre(escritas, i, nombre, j + 1, lectura)) return true;
    if ((escrita == nombre[j] || AbreviaLaPalabra(escrita, nombre[j], lectura)) &&
        AbreviaElNombre(escritas, i + 1, nombre, j + 1, lectura))
        return true;
    if (escrita.size() < 2 || !(lectura.conPalabraEntera || (lectura.siglas && escrita.size() >= 3))) return false;
    std::size_t k = j, letra = 0;
    while (letra < escrita.size() && k < nombre.size()) {
        if (nombre[k].front() == escrita[letra]) ++letra;
        else if (!EsParticula(nombre[k])) return false;
        ++k;
    }
    return letra == escrita.size() && AbreviaElNombre(escritas, i + 1, nombre, k, lectura);
}

// Whether a text is written as an abbreviation may be: with a dot or a slash, or in more than
// one word. One bare word is a name or a code, never read as short for another.
bool PuedeSerAbreviatura(const String& texto, const std::vector<String>& escritas) {
    return escritas.size() >= 2 || texto.find_first_of(u"./") != String::npos;
}

// Letters each standing apart, a dot, slash or blank after it: "E.A.U.", "R. P.".
bool SonSiglas(const String& texto) {
    const String mayusculas = AnsiUpperCase(Trim(texto));
    int letras = 0;
    for (std::size_t k = 0; k < mayusculas.size(); ++k) {
        if (!EsLetra(mayusculas[k])) continue;
        if (k + 1 < mayusculas.size() && EsLetra(mayusculas[k + 1])) return false;
        ++letras;
    }
    return letras >= 2;
}

// Names split into their words, each with what it stands for (a province's digits, a
// country's code).
using TNombresEnPalabras = std::vector<std::pair<std::vector<String>, String>>;

template <typename Nombres>
TNombresEnPalabras EnPalabras(const Nombres& nombres) {
    TNombresEnPalabras enPalabras;
    for (const auto& [nombre, valor] : nombres) enPalabras.emplace_back(PalabrasDe(String(nombre)), String(valor));
    return enPalabras;
}

// What the abbreviated name stands for among the names ("S/C TENERIFE" for 38); empty where it
// stands for none, or for names of different values.
String ValorAbreviado(const String& texto, const TNombresEnPalabras& nombres) {
    const std::vector<String> escritas = PalabrasDe(NombreComparable(texto));
    if (escritas.empty() || !PuedeSerAbreviatura(texto, escritas)) return String();
    const bool siglas = SonSiglas(texto);
    String valor;
    for (const auto& nombre : nombres) {
        const std::vector<String>& palabras = nombre.first;
        const String& este = nombre.second;
        TLecturaAbreviada lectura;
        lectura.siglas = siglas;
        lectura.conPalabraEntera = std::any_of(escritas.begin(), escritas.end(), [&](const String& e) {
            return e.size() >= 3 && std::find(palabras.begin(), palabras.end(), e) != palabras.end();
        });
        if (!AbreviaElNombre(escritas, 0, palabras, 0, lectura)) continue;
        if (!valor.empty() && valor != este) return String();
        valor = este;
    }
    return valor;
}

// "PALMAS (LAS)", "PALMAS, LAS", "VENEZUELA, REP. BOLIVARIANA DE": the name as read straight,
// what follows the name put before it; empty where the text has neither form.
String NombreDerecho(const String& texto) {
    const String limpio = Trim(texto);
    const std::size_t abre = limpio.rfind(u'(');
    if (!limpio.empty() && limpio.back() == u')' && abre != String::npos && abre > 0)
        return Trim(limpio.substr(abre + 1, limpio.size() - abre - 2)) + u" " + Trim(limpio.substr(0, abre));
    const std::size_t coma = limpio.rfind(u',');
    if (coma != String::npos && coma > 0 && coma + 1 < limpio.size())
        return Trim(limpio.substr(coma + 1)) + u" " + Trim(limpio.substr(0, coma));
    return String();
}

String PaisDelComparable(const String& comparable) {
    const auto& nombres = NombresPais();
    const auto it = nombres.find(comparable);
    return it == nombres.end() ? String() : it->second;
}

// The country of a name written in full, or of its official name with the form of state left
// out ("San Marino" of "República de San Marino").
String PaisDelNombreCompleto(const String& comparable) {
    if (String pais = PaisDelComparable(comparable); !pais.empty()) return pais;
    for (Texto forma : FormasDeEstado)
        if (StartsStr(forma, comparable) && comparable.size() > forma.size())
            if (String pais = PaisDelComparable(comparable.substr(forma.size())); !pais.empty()) return pais;
    return String();
}

// English writes some countries with their article ("THE NETHERLANDS"); an abbreviation may
// open the name ("Rep. Dominicana", "R. Unido").
String PaisDelNombreEscrito(const String& nombre) {
    const String comparable = NombreComparable(nombre);
    if (comparable.empty()) return String();
    if (String pais = PaisDelNombreCompleto(comparable); !pais.empty()) return pais;
    if (StartsStr(u"THE ", comparable)) return PaisDelComparable(comparable.substr(4));
    const std::size_t blanco = comparable.find(u' ');
    if (blanco == String::npos) return String();
    const String primera = comparable.substr(0, blanco);
    for (const auto& [abreviatura, palabra] : AbreviaturasPais)
        if (primera == abreviatura)
            if (String pais = PaisDelNombreCompleto(String(palabra) + comparable.substr(blanco)); !pais.empty()) return pais;
    return String();
}

// The country's name as written, turned round ("VENEZUELA, REP. BOLIVARIANA DE"), or written
// short ("E.A.U.", "R.P. CHINA").
String PaisDelNombre(const String& nombre) {
    if (String pais = PaisDelNombreEscrito(nombre); !pais.empty()) return pais;
    if (const String derecho = NombreDerecho(nombre); !derecho.empty())
        if (String pais = PaisDelNombreEscrito(derecho); !pais.empty()) return pais;
    static const TNombresEnPalabras paises = EnPalabras(NombresPais());
    return ValorAbreviado(nombre, paises);
}

String ProvinciaDelComparable(const String& nombre) {
    for (const auto& [provincia, prefijo] : NombresProvincia)
        if (nombre == provincia) return String(prefijo);
    for (const auto& [lugar, prefijo] : IslasYCapitales)
        if (nombre == lugar) return String(prefijo);
    return String();
}

// The province of a name in two languages, each part naming it ("Araba/Álava",
// "BIZKAIA-VIZCAYA"); empty where a part names none or another.
String ProvinciaDelNombreBilingue(const String& campo) {
    String provincia;
    int partes = 0;
    for (std::size_t desde = 0; desde <= campo.size();) {
        const std::size_t corte = std::min(campo.find_first_of(u"/-", desde), campo.size());
        const String parte = NombreComparable(campo.substr(desde, corte - desde));
        desde = corte + 1;
        if (parte.empty()) continue;
        const String esta = ProvinciaDelComparable(parte);
        if (esta.empty() || (!provincia.empty() && esta != provincia)) return String();
        provincia = esta;
        ++partes;
    }
    return partes >= 2 ? provincia : String();
}

// The provinces, their islands and capitals with their digits, as ValorAbreviado reads them.
const TNombresEnPalabras& NombresDeProvincias() {
    static const TNombresEnPalabras nombres = [] {
        TNombresEnPalabras n = EnPalabras(NombresProvincia);
        const TNombresEnPalabras islas = EnPalabras(IslasYCapitales);
        n.insert(n.end(), islas.begin(), islas.end());
        return n;
    }();
    return nombres;
}

// The two digits of the province the name names: as a whole ("S/C de Tenerife"), turned round
// ("PALMAS (LAS)", "CORUÑA, A"), in two languages ("BIZKAIA-VIZCAYA") or written short ("STA
// CRUZ TFE", "C. REAL"); empty for none.
String ProvinciaDelNombre(const String& campo) {
    if (String provincia = ProvinciaDelComparable(NombreComparable(campo)); !provincia.empty()) return provincia;
    if (const String derecho = NombreDerecho(campo); !derecho.empty())
        if (String provincia = ProvinciaDelComparable(NombreComparable(derecho)); !provincia.empty()) return provincia;
    if (String provincia = ProvinciaDelNombreBilingue(campo); !provincia.empty()) return provincia;
    return ValorAbreviado(campo, NombresDeProvincias());
}

// Whether the name is an autonomous community's of more than one province ("CATALUÑA",
// "C. VALENCIANA"), as written, turned round, or short.
bool EsComunidad(const String& campo) {
    static const TNombresEnPalabras comunidades = [] {
        TNombresEnPalabras n;
        for (Texto comunidad : NombresComunidad) n.emplace_back(PalabrasDe(String(comunidad)), u"ES");
        return n;
    }();
    for (const String& nombre : {campo, NombreDerecho(campo)})
        if (!nombre.empty() && std::find(std::begin(NombresComunidad), std::end(NombresComunidad),
                                         Texto(NombreComparable(nombre))) != std::end(NombresComunidad))
            return true;
    return !ValorAbreviado(campo, comunidades).empty();
}

// The two digits of the postcodes of the province whose ISO 3166-2:ES code this is.
String ProvinciaDelCodigo(Texto codigo) {
    for (const auto& [abreviatura, prefijo] : CodigosProvincia)
        if (abreviatura == codigo) return String(prefijo);
    return String();
}

// "LISBOA (PORTUGAL)": the text before the parentheses and the one inside; no parentheses, the
// whole text and nothing.
std::pair<String, String> PartesDelCampo(const String& campo) {
    const String limpio = Trim(campo);
    const std::size_t abre = limpio.rfind(u'(');
    if (limpio.empty() || limpio.back() != u')' || abre == String::npos || abre == 0) return {limpio, String()};
    return {Trim(limpio.substr(0, abre)), Trim(limpio.substr(abre + 1, limpio.size() - abre - 2))};
}

const Char* NombreCampo(TCampo campo);

// A province's or a country's code as a field holds it: one whose Spanish and foreign readings
// agree is the province's code shared with a country, read with the rest; after a town
// ("Lodi (LO)", "Firenze (FI)") it is as often another country's subdivision as a Spanish
// province, so it is a hint; a province's or a country's own elsewhere is outright until
// something foreign stands beside it (MarcaCodigosJuntoAlExtranjero).
bool LeeCodigo(const String& texto, TCampo campo, bool entreParentesis, std::vector<TEvidencia>& evidencias) {
    const String codigo = AnsiUpperCase(Trim(texto));
    const String provincia = ProvinciaDelCodigo(codigo);
    const bool pais = EsCodigoIso(codigo);
    if (provincia.empty() && !pais) return false;
    const bool trasPoblacion = campo == TCampo::Poblacion && entreParentesis;
    const String citado = u"el código " + codigo + u" de su " + NombreCampo(campo);
    if (!provincia.empty() && pais) evidencias.push_back({campo, TClase::CodigoCompartido, true, provincia, codigo, citado});
    else if (!provincia.empty())
        evidencias.push_back({campo,
                              trasPoblacion     ? TClase::CodigoProvinciaIndicio
                              : entreParentesis ? TClase::ProvinciaEntreParentesis
                                                : TClase::ProvinciaNombrada,
                              true, provincia, String(), citado});
    else
        evidencias.push_back({campo, trasPoblacion ? TClase::CodigoPaisIndicio : TClase::CodigoPais, false, String(), codigo,
                              citado});
    return true;
}

// What a text says outright or as a code, as the province field or the parentheses after a town
// hold it: a province by its name or code, Spain or one of its communities, a country by its
// name or code.
bool LeeLugar(const String& texto, TCampo campo, bool entreParentesis, std::vector<TEvidencia>& evidencias) {
    if (Trim(texto).empty()) return false;
    if (const String provincia = ProvinciaDelNombre(texto); !provincia.empty()) {
        evidencias.push_back({campo, entreParentesis ? TClase::ProvinciaEntreParentesis : TClase::ProvinciaNombrada,
                              true, provincia, String()});
        return true;
    }
    const String codigo = AnsiUpperCase(Trim(texto));
    if (!ProvinciaDelCodigo(codigo).empty()) return LeeCodigo(texto, campo, entreParentesis, evidencias);
    const String pais = PaisDelNombre(texto);
    if (pais.empty() && EsComunidad(texto)) {
        evidencias.push_back({campo, TClase::EspanaNombrada, true, String(), String()});
        return true;
    }
    if (pais.empty()) return LeeCodigo(texto, campo, entreParentesis, evidencias);
    if (pais == u"ES") evidencias.push_back({campo, TClase::EspanaNombrada, true, String(), String()});
    else evidencias.push_back({campo, TClase::PaisNombrado, false, String(), pais});
    return true;
}

// A text that says something: a letter or a digit ("-" or "." in a field says nothing).
bool DiceAlgo(const String& texto) {
    return std::any_of(texto.begin(), texto.end(), [](Char c) {
        return c >= 0x80 || EsDigito(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    });
}

// What a place says, as LeeLugar reads it; a text the rule cannot read is kept, as the field
// names it, among the words not read.
void LeeLugarONombra(const String& texto, TCampo campo, bool entreParentesis, std::vector<TEvidencia>& evidencias,
                     std::vector<String>& noLeidas) {
    if (!DiceAlgo(texto) || LeeLugar(texto, campo, entreParentesis, evidencias)) return;
    noLeidas.push_back(String(campo == TCampo::Provincia ? u"provincia" : u"población") + u" \"" + Trim(texto) + u"\"");
}

// "Creta, Grecia": the place, and after the comma the one it lies in; nothing after it, the
// whole text and nothing.
std::pair<String, String> PartesConComa(const String& campo) {
    const String limpio = Trim(campo);
    const std::size_t coma = limpio.rfind(u',');
    if (coma == String::npos || coma == 0) return {limpio, String()};
    return {Trim(limpio.substr(0, coma)), Trim(limpio.substr(coma + 1))};
}

void LeeProvincia(const String& provincia, std::vector<TEvidencia>& evidencias, std::vector<String>& noLeidas) {
    if (LeeLugar(provincia, TCampo::Provincia, false, evidencias)) return;
    auto [fuera, dentro] = PartesDelCampo(provincia);
    if (dentro.empty()) std::tie(fuera, dentro) = PartesConComa(provincia);
    if (dentro.empty()) {
        LeeLugarONombra(provincia, TCampo::Provincia, false, evidencias, noLeidas);
        return;
    }
    LeeLugarONombra(fuera, TCampo::Provincia, false, evidencias, noLeidas);
    LeeLugarONombra(dentro, TCampo::Provincia, true, evidencias, noLeidas);
}

// A town is read by its name only: a town named like a province or a country is a hint (there
// is an Andorra in Teruel); "ESPAÑA" there, or what the parentheses after it say, is outright.
// A town whose parentheses name another country is that country's ("Córdoba (Argentina)"), no
// hint of the province it is named like.
// A town's name turned round ("PALMAS DE GRAN CANARIA (LAS)") is read whole; a place after a
// comma ("Lyon, Francia") is read as one in parentheses where it names a province or a country,
// and is else part of the town's name.
void LeePoblacion(const String& poblacion, std::vector<TEvidencia>& evidencias, std::vector<String>& noLeidas) {
    auto [nombre, dentro] = PartesDelCampo(poblacion);
    if (!dentro.empty() && (!ProvinciaDelNombre(poblacion).empty() || !PaisDelNombre(poblacion).empty())) {
        nombre = Trim(poblacion);
        dentro.clear();
    }
    std::vector<TEvidencia> entreParentesis;
    if (const std::size_t coma = nombre.rfind(u','); dentro.empty() && coma != String::npos && coma > 0) {
        std::vector<TEvidencia> tras;
        const bool leida = ProvinciaDelNombre(nombre).empty() && PaisDelNombre(nombre).empty() &&
                           LeeLugar(nombre.substr(coma + 1), TCampo::Poblacion, true, tras) &&
                           std::none_of(tras.begin(), tras.end(), [](const TEvidencia& e) { return !e.codigo.empty(); });
        if (leida) {
            entreParentesis = tras;
            nombre = Trim(nombre.substr(0, coma));
        }
    }
    LeeLugarONombra(dentro, TCampo::Poblacion, true, entreParentesis, noLeidas);
    const bool deOtroPais = std::any_of(entreParentesis.begin(), entreParentesis.end(),
                                        [](const TEvidencia& e) { return e.clase == TClase::PaisNombrado; });
    if (!nombre.empty() && !deOtroPais) {
        if (const String provincia = ProvinciaDelNombre(nombre); !provincia.empty())
            evidencias.push_back({TCampo::Poblacion, TClase::PoblacionComoProvincia, true, provincia, String()});
        else if (const String pais = PaisDelNombre(nombre); pais == u"ES")
            evidencias.push_back({TCampo::Poblacion, TClase::EspanaNombrada, true, String(), String()});
        else if (!pais.empty())
            evidencias.push_back({TCampo::Poblacion, TClase::PoblacionComoPais, false, String(), pais});
    }
    evidencias.insert(evidencias.end(), entreParentesis.begin(), entreParentesis.end());
}

// A Spanish postcode as ERPs write it: "E-28100", "ES-08940", "E33201", "28.100", "48 990".
// The country's letters before it and a blank or dot after the province's two digits go; a
// blank elsewhere ("111 22") is another country's form and stays.
String CodigoPostalLeido(const String& cp) {
    String postal = AnsiUpperCase(Trim(cp));
    // "CP 08830", "C.P. 08830", "CP:29620", "C/P 19200": the word for postcode before it.
    if (!postal.empty() && postal[0] == u'C') {
        std::size_t resto = 1;
        if (resto < postal.size() && (postal[resto] == u'.' || postal[resto] == u'/')) ++resto;
        if (resto < postal.size() && postal[resto] == u'P') {
            ++resto;
            while (resto < postal.size() && (postal[resto] == u'.' || postal[resto] == u':' || postal[resto] == u' ')) ++resto;
            if (resto < postal.size() && EsDigito(postal[resto])) postal = postal.substr(resto);
        }
    }
    for (Texto prefijo : {Texto(u"ES"), Texto(u"E")}) {
        if (!StartsStr(prefijo, postal)) continue;
        std::size_t resto = prefijo.size();
        if (resto < postal.size() && (postal[resto] == u'-' || postal[resto] == u' ')) ++resto;
        if (resto < postal.size() && EsDigito(postal[resto])) postal = postal.substr(resto);
        break;
    }
    if (postal.size() == 6 && (postal[2] == u' ' || postal[2] == u'.')) {
        const String junto = postal.substr(0, 2) + postal.substr(3);
        if (std::all_of(junto.begin(), junto.end(), EsDigito)) postal = junto;
    }
    // "28-922": a hyphen after the province's digits, where what it joins is a Spanish postcode
    // ("00-950", Poland's form, stays as written).
    if (postal.size() == 6 && postal[2] == u'-') {
        const String junto = postal.substr(0, 2) + postal.substr(3);
        if (ValidaCodigoPostal(junto)) postal = junto;
    }
    // "28922 Getafe", "Getafe-28922": the town beside it, as a spreadsheet's joined columns keep
    // it. Two letters beside five digits ("OH 43604") are another country's form, and stay.
    if (!ValidaCodigoPostal(postal)) {
        auto esNombre = [](const String& texto) {
            return std::count_if(texto.begin(), texto.end(), [](Char c) { return EsLetra(c) || c >= 0x80; }) >= 3;
        };
        const std::size_t primero = postal.find_first_of(u" -"), ultimo = postal.find_last_of(u" -");
        if (primero != String::npos && ValidaCodigoPostal(postal.substr(0, primero)) && esNombre(postal.substr(primero + 1)))
            return postal.substr(0, primero);
        if (ultimo != String::npos && ValidaCodigoPostal(postal.substr(ultimo + 1)) && esNombre(postal.substr(0, ultimo)))
            return postal.substr(ultimo + 1);
    }
    return postal;
}

// A Spanish postcode written before or after the town in the town field ("08940 Cornellà de
// Llobregat"): the postcode, and the town without it; nothing where there is none.
std::pair<String, String> CodigoPostalDeLaPoblacion(const String& poblacion) {
    const String limpio = Trim(poblacion);
    const std::size_t primero = limpio.find(u' '), ultimo = limpio.rfind(u' ');
    if (primero == String::npos) return {};
    if (ValidaCodigoPostal(limpio.substr(0, primero))) return {limpio.substr(0, primero), Trim(limpio.substr(primero))};
    if (ValidaCodigoPostal(limpio.substr(ultimo + 1))) return {limpio.substr(ultimo + 1), Trim(limpio.substr(0, ultimo))};
    return {};
}

// A postcode written with its country's code: "CZ-110 00", "LV-1010", and Andorra's "AD500".
String PaisDelCodigoPostal(const String& postal) {
    if (postal.size() < 3) return String();
    const Texto codigo(postal.data(), 2);
    if (postal[2] == u'-' && EsCodigoIso(codigo)) return String(codigo);
    if (codigo == u"AD" && postal.size() == 5 && EsDigito(postal[2]) && EsDigito(postal[3]) && EsDigito(postal[4]))
        return String(codigo);
    return String();
}

bool SoloDigitos(const String& texto) {
    return !texto.empty() && std::all_of(texto.begin(), texto.end(), [](Char c) { return EsDigito(c); });
}

// Four digits are a Spanish postcode that lost its leading zero, as a numeric column or a
// spreadsheet keeps it ("8201" is 08201): the province's two digits, or empty.
String ProvinciaSinCero(const String& postal) {
    if (postal.size() != 4 || !SoloDigitos(postal) || postal[0] == u'0') return String();
    return u"0" + postal.substr(0, 1);
}

// Five digits from 01000 to 52999 look Spanish (many foreign ones do too), and so do four that
// lost their leading zero; five digits above 52999 are a form no Spanish postcode has (a US,
// Moroccan or Bosnian one), and so are six digits or more, or a letter, blank or sign inside;
// digits of another length under six, or 00000 to 00999, are a mistyped postcode, no evidence.
void LeeCodigoPostal(const String& cp, std::vector<TEvidencia>& evidencias) {
    const String postal = CodigoPostalLeido(cp);
    if (postal.empty()) return;
    if (ValidaCodigoPostal(postal)) {
        evidencias.push_back({TCampo::CodigoPostal, TClase::CodigoPostalEspanol, true, postal.substr(0, 2), String()});
        return;
    }
    if (const String provincia = ProvinciaSinCero(postal); !provincia.empty()) {
        evidencias.push_back({TCampo::CodigoPostal, TClase::CodigoPostalEspanol, true, provincia, String()});
        return;
    }
    if (const String pais = PaisDelCodigoPostal(postal); !pais.empty()) {
        evidencias.push_back({TCampo::CodigoPostal, TClase::CodigoPostalConPais, false, String(), pais});
        return;
    }
    const bool masAllaDeEspana = postal.size() == 5 && SoloDigitos(postal) && postal.substr(0, 2) > u"52";
    if (!SoloDigitos(postal) || postal.size() >= 6 || masAllaDeEspana)
        evidencias.push_back({TCampo::CodigoPostal, TClase::CodigoPostalExtranjero, false, String(), String(CualquierPais)});
}

bool Vecinas(const String& a, const String& b) {
    for (const auto& [una, otra] : ProvinciasVecinas)
        if ((a == una && b == otra) || (a == otra && b == una)) return true;
    return false;
}

// A code a province shares with a country beside a Spanish postcode of another province: its
// Spanish reading and the postcode's contradict each other, so it stands for its country;
// beside the postcode of a neighbouring province it is a slip, and says nothing either way.
void MarcaCodigosContradichos(std::vector<TEvidencia>& evidencias) {
    for (TEvidencia& codigo : evidencias) {
        if (codigo.clase != TClase::CodigoCompartido) continue;
        for (const TEvidencia& postal : evidencias)
            if (postal.clase == TClase::CodigoPostalEspanol && postal.provincia != codigo.provincia)
                codigo.clase = Vecinas(postal.provincia, codigo.provincia) ? TClase::CodigoCompartidoVecino
                                                                           : TClase::CodigoCompartidoContradicho;
    }
}

// An id of a counterpart abroad: digits in it, and neither a Spanish id's form nor (tried
// before) a VAT number of a member state ("12-3456789", "CHE-123.456.789"); a placeholder of
// letters alone ("VARIOS") says nothing of where its holder is.
bool EsIdExtranjero(const String& nifEspanol) {
    return std::any_of(nifEspanol.begin(), nifEspanol.end(), EsDigito) && !NifEspanolBienFormado(nifEspanol);
}

// A bare code beside anything foreign (a postcode of no Spanish form, one with a country's
// code, an id of no Spanish form, a country named in words) is no outright word: "DE" beside a
// US id is Delaware as likely as Germany, "OR" beside "97201" Oregon, not Ourense. It is then a
// hint of its country, or of its province.
void MarcaCodigosJuntoAlExtranjero(std::vector<TEvidencia>& evidencias, bool idExtranjero) {
    const bool extranjero = idExtranjero || std::any_of(evidencias.begin(), evidencias.end(), [](const TEvidencia& e) {
                                return e.clase == TClase::CodigoPostalExtranjero || e.clase == TClase::CodigoPostalConPais ||
                                       e.clase == TClase::PaisNombrado;
                            });
    if (!extranjero) return;
    for (TEvidencia& e : evidencias) {
        if (e.codigo.empty()) continue;
        if (e.clase == TClase::CodigoPais) e.clase = TClase::CodigoPaisIndicio;
        else if (e.clase == TClase::ProvinciaNombrada || e.clase == TClase::ProvinciaEntreParentesis)
            e.clase = TClase::CodigoProvinciaIndicio;
    }
}

// A postcode that looks Spanish but is of another province than the one the address names,
// where a country is named too ("Guadalajara / Guadalajara (México) / C.P. 44100", a postcode
// of Teruel): the Spanish reading contradicts itself, and the number is read as the named
// country's, as five digits of many countries are.
void MarcaPostalesContradichos(std::vector<TEvidencia>& evidencias) {
    const bool paisNombrado = std::any_of(evidencias.begin(), evidencias.end(),
                                          [](const TEvidencia& e) { return e.clase == TClase::PaisNombrado; });
    std::vector<String> nombradas;
    for (const TEvidencia& e : evidencias)
        if ((e.clase == TClase::ProvinciaNombrada || e.clase == TClase::ProvinciaEntreParentesis) && e.codigo.empty())
            nombradas.push_back(e.provincia);
    if (!paisNombrado || nombradas.empty()) return;
    for (TEvidencia& e : evidencias)
        if (e.clase == TClase::CodigoPostalEspanol &&
            std::find(nombradas.begin(), nombradas.end(), e.provincia) == nombradas.end()) {
            e.clase = TClase::CodigoPostalContradicho;
            e.espana = false;
            e.pais = String(CualquierPais);
        }
}

// A CIF of a Spanish company or other entity; the ids of persons and foreign entities (N, and
// the X, Y, Z of foreigners) are held abroad as well.
void LeeNif(const String& nifEspanol, std::vector<TEvidencia>& evidencias) {
    if (nifEspanol.empty() || String(u"ABCDEFGHJPQRSUVW").find(nifEspanol[0]) == String::npos) return;
    if (NifEspanolValido(nifEspanol)) evidencias.push_back({TCampo::Nif, TClase::CifEspanol, true, String(), String()});
}

// ---- the decision

// The side the evidence gives: "ES", an ISO country, "*" for abroad in a country none of the
// fields names, or empty where nothing speaks.
String LadoElegido(const std::vector<TEvidencia>& evidencias) {
    std::vector<String> lados;
    for (const TEvidencia& e : evidencias) {
        if (e.espana && std::find(lados.begin(), lados.end(), u"ES") == lados.end()) lados.push_back(u"ES");
        if (!e.pais.empty() && std::find(lados.begin(), lados.end(), e.pais) == lados.end()) lados.push_back(e.pais);
    }
    String mejor;
    int pesoMejor = -1;
    for (const String& lado : lados) {
        int peso = 0;
        for (const TEvidencia& e : evidencias) peso += Peso(e, lado);
        // The sides come in the order of their first evidence, fields in order: a tie keeps
        // the earlier one, save that among hints a country wins over Spain.
        const bool desempataPais = peso == pesoMejor && peso < PesoExplicito && mejor == u"ES";
        if (peso > pesoMejor || desempataPais) {
            mejor = lado;
            pesoMejor = peso;
        }
    }
    return mejor;
}

const Char* NombreCampo(TCampo campo) {
    switch (campo) {
    case TCampo::Provincia: return u"provincia";
    case TCampo::Poblacion: return u"población";
    case TCampo::CodigoPostal: return u"código postal";
    case TCampo::Nif: return u"NIF";
    }
    return u"";
}

// Parts of a log line, in their order, joined as the line lists them.
String Unidas(const std::vector<String>& partes) {
    String texto;
    for (const String& parte : partes) texto += (texto.empty() ? u"" : u", ") + parte;
    return texto;
}

// What was set aside for the side chosen: every piece of evidence that does not back it (a
// foreign postcode of no country says nothing against Spain), as "campo (lado)". A code a
// province shares with a country backs a resident only as the province declared: beside the
// postcode of another province neither of its readings stands.
String Descartes(const std::vector<TEvidencia>& evidencias, const String& elegido, const String& provinciaDeclarada) {
    auto respalda = [&](const TEvidencia& e) {
        const bool compartido = e.clase == TClase::CodigoCompartido || e.clase == TClase::CodigoCompartidoContradicho ||
                                e.clase == TClase::CodigoCompartidoVecino || e.clase == TClase::CodigoProvinciaIndicio;
        if (compartido && elegido == u"ES") return e.provincia == provinciaDeclarada;
        return Apoya(e, elegido);
    };
    std::vector<String> partes;
    for (TCampo campo : {TCampo::Provincia, TCampo::Poblacion, TCampo::CodigoPostal, TCampo::Nif})
        for (const TEvidencia& e : evidencias) {
            if (e.campo != campo || respalda(e) || e.pais == CualquierPais) continue;
            const String lado = e.espana && !e.pais.empty() ? u"ES o " + e.pais : e.espana ? String(u"ES") : e.pais;
            const String parte = String(NombreCampo(campo)) + u" (" + lado + u")";
            if (std::find(partes.begin(), partes.end(), parte) == partes.end()) partes.push_back(parte);
        }
    return Unidas(partes);
}

// The province of a resident: its five-digit postcode's; where that cannot give one, the first
// province its fields name (the province field, the town, a postcode that lost its leading
// zero), a code whose Spanish reading contradicts the postcode's aside; else the first two
// characters of the postcode where they are a province's, 01 to 52. Empty where none can be
// read: the agency takes no other value.
String ProvinciaDeclarada(const String& cp, const std::vector<TEvidencia>& evidencias) {
    const String postal = CodigoPostalLeido(cp);
    if (ValidaCodigoPostal(postal)) return postal.substr(0, 2);
    for (const TEvidencia& e : evidencias)
        if (e.espana && !e.provincia.empty() && e.clase != TClase::CodigoCompartidoContradicho &&
            e.clase != TClase::CodigoCompartidoVecino)
            return e.provincia;
    const String primeras = RellenaCaracter(postal.substr(0, 2), 2, u'0');
    if (SoloDigitos(primeras) && primeras >= u"01" && primeras <= u"52") return primeras;
    return String();
}

// A Spanish VAT number is "ES" and the tax id of nine characters, blanks after the prefix
// aside ("ES B35123454").
String SinPrefijoEspanol(const String& nif) {
    if (nif.compare(0, 2, u"ES") != 0) return nif;
    const String numero = Trim(nif.substr(2));
    return numero.size() == 9 && numero.find(u' ') == String::npos ? numero : nif;
}

// A NIF whose leading zero a numeric column or a spreadsheet dropped ("1234567L"): the record
// wants it right-aligned and zero-filled.
String ConCeroInicial(const String& nif) {
    if (nif.size() == 8 && std::all_of(nif.begin(), nif.begin() + 7, EsDigito) && EsLetra(nif[7])) return u"0" + nif;
    return nif;
}

// The Spanish provinces that the address names outright, or that its postcode gives, other
// than the one declared, as "campo (NN)".
String ProvinciasNoDeclaradas(const std::vector<TEvidencia>& evidencias, const String& declarada) {
    std::vector<String> partes;
    for (const TEvidencia& e : evidencias) {
        const bool cuenta = e.clase == TClase::ProvinciaNombrada || e.clase == TClase::ProvinciaEntreParentesis ||
                            e.clase == TClase::CodigoPostalEspanol;
        if (!cuenta || e.provincia.empty() || e.provincia == declarada) continue;
        const String parte = String(NombreCampo(e.campo)) + u" (" + e.provincia + u")";
        if (std::find(partes.begin(), partes.end(), parte) == partes.end()) partes.push_back(parte);
    }
    return Unidas(partes);
}

// A bare postcode, which says no more than its digits: German, French, Italian, US and Mexican
// postcodes are five digits too.
bool EsUnNumero(const TEvidencia& e) {
    return e.clase == TClase::CodigoPostalEspanol || e.clase == TClase::CodigoPostalExtranjero ||
           e.clase == TClase::CodigoPostalContradicho;
}

// The codes a residence rests on where it is a guess, as the log names them ("el código DE de
// su provincia"); empty where it is not. A residence is guessed where what backs it is codes
// and bare postcodes alone, no word: a country by a code beside something foreign ("DE" beside a US id
// and "19801"), or by a code it shares with a province ("MA" beside "80000"); Spain where the
// code stands after the town ("Lodi (LO)") or something foreign stands beside it. A province's
// code in its field beside a Spanish postcode is how Spanish addresses are written: no guess.
String CodigosDeUnaSuposicion(const std::vector<TEvidencia>& evidencias, const String& elegido, bool idExtranjero) {
    std::vector<String> codigos;
    for (const TEvidencia& e : evidencias)
        if (!e.codigo.empty() && std::find(codigos.begin(), codigos.end(), e.codigo) == codigos.end())
            codigos.push_back(e.codigo);
    if (codigos.empty()) return String();
    bool unCodigoLaRespalda = false;
    for (const TEvidencia& e : evidencias) {
        if (!Apoya(e, elegido)) continue;
        if (!e.codigo.empty()) {
            // A country's own code with nothing foreign beside it names the country outright.
            if (e.clase == TClase::CodigoPais) return String();
            unCodigoLaRespalda = true;
            continue;
        }
        if (!EsUnNumero(e)) return String();
    }
    if (elegido != u"ES") return unCodigoLaRespalda ? Unidas(codigos) : String();
    const bool dudosa = idExtranjero || std::any_of(evidencias.begin(), evidencias.end(), [](const TEvidencia& e) {
                            return (!e.codigo.empty() && e.campo == TCampo::Poblacion) || !e.espana;
                        });
    return dudosa ? Unidas(codigos) : String();
}

// Whether the address says where the counterpart resides by more than a bare number: German,
// French, Italian, US and Mexican postcodes are five digits too, and a postcode of a foreign
// form names no country.
bool DiceMasQueUnNumero(const std::vector<TEvidencia>& evidencias) {
    return std::any_of(evidencias.begin(), evidencias.end(), [](const TEvidencia& e) {
        return !EsUnNumero(e);
    });
}

// The identification by the id and the address, the id present or not.
TIdentificacionDeclarado IdentificaPorDireccion(const String& cif, const String& cp, const String& provincia,
                                                const String& poblacion, Integer ejercicio) {
    TIdentificacionDeclarado id;
    const String nif = NormalizaNif(cif);
    // A postcode missing from its field may stand in the town's.
    String postal = cp, lugar = poblacion;
    if (Trim(cp).empty())
        if (auto [enLaPoblacion, resto] = CodigoPostalDeLaPoblacion(poblacion); !enLaPoblacion.empty()) {
            postal = enLaPoblacion;
            lugar = resto;
        }
    std::vector<TEvidencia> evidencias;
    std::vector<String> noLeidas;
    LeeProvincia(provincia, evidencias, noLeidas);
    LeePoblacion(lugar, evidencias, noLeidas);
    LeeCodigoPostal(postal, evidencias);
    id.NoLeido = Unidas(noLeidas);
    if (const auto [numero, estado] = NumeroIvaComunitario(nif, ejercicio); estado) {
        // The VAT number decides; an address that says otherwise is named in the log.
        id.Extranjero = true;
        id.ProvinciaPais = u"99" + String(estado->iso);
        id.NifComunitario = numero;
        id.Descartado = Descartes(evidencias, String(estado->iso), String());
        if (!id.Descartado.empty()) id.ResidenciaElegida = String(estado->iso);
        return id;
    }
    const String nifEspanol = ConCeroInicial(SinPrefijoEspanol(nif));
    LeeNif(nifEspanol, evidencias);
    const bool idExtranjero = EsIdExtranjero(nifEspanol);
    MarcaCodigosJuntoAlExtranjero(evidencias, idExtranjero);
    MarcaCodigosContradichos(evidencias);
    MarcaPostalesContradichos(evidencias);
    if (!noLeidas.empty() && !DiceMasQueUnNumero(evidencias)) {
        // What could not be read may be where it resides: nothing else says it.
        id.Falta = TFaltaDeclarado::Residencia;
        return id;
    }
    const String lado = LadoElegido(evidencias);
    const String elegido = lado.empty() ? String(u"ES") : lado;
    if (elegido == CualquierPais) {
        // Abroad by its postcode's form, in a country nothing names: no record can say where.
        id.Extranjero = true;
        id.Falta = TFaltaDeclarado::Pais;
        return id;
    }
    const String provinciaDeclarada = elegido == u"ES" ? ProvinciaDeclarada(postal, evidencias) : String();
    id.Descartado = Descartes(evidencias, elegido, provinciaDeclarada);
    if (!id.Descartado.empty()) id.ResidenciaElegida = elegido;
    id.CodigosSupuestos = CodigosDeUnaSuposicion(evidencias, elegido, idExtranjero);
    if (elegido == u"ES") {
        // What has no Spanish id's form is no id the agency could read: the field stays blank
        // and the log names the id as the ERP holds it.
        if (NifEspanolBienFormado(nifEspanol)) id.Nif = nifEspanol;
        if (provinciaDeclarada.empty()) id.Falta = TFaltaDeclarado::Provincia;
        else {
            id.ProvinciaPais = provinciaDeclarada + u"  ";
            id.ProvinciasDescartadas = ProvinciasNoDeclaradas(evidencias, provinciaDeclarada);
        }
        return id;
    }
    id.Extranjero = true;
    id.ProvinciaPais = u"99" + elegido;
    id.PaisDeLaDireccion = elegido;
    // A foreign counterpart may hold a Spanish tax id; an operator of a member state may give
    // its VAT number without the state's prefix, which is composed only where the address names
    // that state in words: a code ("FR" after Frosinone) or a guess gives no state's prefix.
    const TNumeroIva* estado = EstadoDelPais(elegido, ejercicio);
    const bool estadoNombrado = std::any_of(evidencias.begin(), evidencias.end(), [&](const TEvidencia& e) {
        return e.clase == TClase::PaisNombrado && e.pais == elegido;
    });
    if (NifEspanolValido(nifEspanol)) id.Nif = nifEspanol;
    else if (estado && estadoNombrado && EsNumeroDelEstado(*estado, SinBlancos(nif)))
        id.NifComunitario = String(estado->prefijo) + SinBlancos(nif);
    else if (estado) id.NifComunitarioIncorrecto = true;
    return id;
}

}  // namespace

String NormalizaNif(const String& cif) { return RecortaNif(cif); }

String NormalizaCodigoPostal(const String& cp) { return Trim(cp); }

bool NifEspanolBienFormado(const String& nif) {
    if (nif.size() != 9 || !std::all_of(nif.begin() + 1, nif.begin() + 8, EsDigito)) return false;
    const Char tipo = nif[0], control = nif[8];
    if (EsDigito(tipo) || Texto(u"KLMXYZ").find(tipo) != Texto::npos) return EsLetra(control);
    if (Texto(u"ABCDEFGHJNPQRSUVW").find(tipo) != Texto::npos) return EsLetra(control) || EsDigito(control);
    return false;
}

bool NifEspanolValido(const String& nif) {
    try {
        return nif.size() == 9 && ValidaNifCif(nif);
    } catch (const std::exception&) {
        return false;
    }
}

bool NifValido(const String& nif, Integer ejercicio) {
    return NifEspanolValido(ConCeroInicial(SinPrefijoEspanol(nif))) || NumeroIvaComunitario(nif, ejercicio).second;
}

String NombraDeclarado(const String& cif, const String& codigo, const String& nombre) {
    if (!SinNif(cif)) return RecortaBlancos(cif);
    return Trim(Trim(codigo) + u" " + Trim(nombre));
}

TIdentificacionDeclarado IdentificaDeclarado(const String& cif, const String& cp, const String& provincia,
                                             const String& poblacion, Integer ejercicio) {
    if (!SinNif(cif)) return IdentificaPorDireccion(cif, cp, provincia, poblacion, ejercicio);
    // An id that names nobody is no evidence of anything: the address alone says where the
    // counterpart resides, and no id is written.
    TIdentificacionDeclarado id = IdentificaPorDireccion(String(), cp, provincia, poblacion, ejercicio);
    id.SinNif = true;
    id.Nif.clear();
    id.NifComunitario.clear();
    return id;
}

TIdentificacionDeclarado IdentificaDeclarado(const TDatosIdentificacion& d, const TContextoSinNif& contexto) {
    TIdentificacionDeclarado id = IdentificaDeclarado(d.Cif, d.Cp, d.Provincia, d.Poblacion, d.Ejercicio);
    if (!id.SinNif) return id;
    id.TratoSinNif = TrataSinNif(id.Extranjero, d.Suma, d.Direccion, d.Codigo, contexto);
    switch (id.TratoSinNif) {
    case TTratoSinNif::Declarado: break;
    case TTratoSinNif::Omitido:
        // Left out: nothing it lacks stops the file.
        id.Falta = TFaltaDeclarado::Nada;
        id.ProvinciaPais.clear();
        id.ProvinciasDescartadas.clear();
        break;
    case TTratoSinNif::ResidenteSinNif:
    case TTratoSinNif::CodigoConNif:
    case TTratoSinNif::Desconocido:
        // A residence it lacks is named first: the id is then the next thing to mend.
        if (id.Falta == TFaltaDeclarado::Nada) id.Falta = TFaltaDeclarado::Nif;
        id.ProvinciaPais.clear();
        id.ProvinciasDescartadas.clear();
        break;
    }
    return id;
}

std::vector<String> HallazgosDeclarado(const String& cif, const String& cp, const String& provincia,
                                       const String& poblacion, Integer ejercicio, const String& codigo,
                                       const String& nombre) {
    TDatosIdentificacion d;
    d.Cif = cif;
    d.Cp = cp;
    d.Provincia = provincia;
    d.Poblacion = poblacion;
    d.Ejercicio = ejercicio;
    d.Codigo = codigo;
    d.Nombre = nombre;
    return HallazgosDeclarado(d, TContextoSinNif());
}

std::vector<String> HallazgosDeclarado(const TDatosIdentificacion& d, const TContextoSinNif& contexto) {
    const String &cif = d.Cif, &cp = d.Cp, &codigo = d.Codigo, &nombre = d.Nombre;
    const TIdentificacionDeclarado id = IdentificaDeclarado(d, contexto);
    const String quien = NombraDeclarado(cif, codigo, nombre);
    // Left out, it is named with its total: what its address says is no matter of the file.
    if (id.SinNif && id.TratoSinNif == TTratoSinNif::Omitido)
        return {u"Declarado sin NIF que no se declara (" + quien + u"): suma " + ImporteDelLog(d.Suma) +
                u", no supera el importe del modelo"};
    std::vector<String> hallazgos;
    if (!id.PaisDeLaDireccion.empty())
        hallazgos.push_back(u"País del declarado leído de su dirección: " + id.PaisDeLaDireccion + u" (" + quien + u")");
    if (!id.Descartado.empty())
        hallazgos.push_back(u"Datos de residencia contradictorios del declarado (" + quien + u"): se declara " +
                            id.ResidenciaElegida + u", se descarta " + id.Descartado);
    if (!id.CodigosSupuestos.empty() && !id.ProvinciaPais.empty())
        hallazgos.push_back(u"Residencia del declarado supuesta (" + quien + u"): se declara " +
                            (id.Extranjero ? id.ProvinciaPais.substr(2) : String(u"ES")) +
                            u"; ningún nombre de su dirección la indica, solo " + id.CodigosSupuestos);
    if (!id.ProvinciasDescartadas.empty())
        hallazgos.push_back(u"Provincia del declarado distinta en su dirección (" + quien + u"): se declara " +
                            id.ProvinciaPais.substr(0, 2) + u", se descarta " + id.ProvinciasDescartadas);
    // A refusal for what could not be read names it itself.
    if (!id.NoLeido.empty() && id.Falta != TFaltaDeclarado::Residencia)
        hallazgos.push_back(u"Nombre no reconocido en la dirección del declarado (" + quien + u"): " + id.NoLeido);
    if (id.NifComunitarioIncorrecto)
        hallazgos.push_back(u"Contenido incorrecto en NIF comunitario del declarado (" + quien + u")");
    // A foreign counterpart is declared by its country: it has no Spanish tax id or province
    // to check; one refused for its id or its residence has none yet.
    const bool sinResidencia = id.Falta == TFaltaDeclarado::Nif || id.Falta == TFaltaDeclarado::Residencia;
    if (!id.Extranjero && !sinResidencia) {
        // An id that names nobody is no Spanish id to check: the refusal names it.
        if (!id.SinNif && !NifEspanolValido(id.Nif))
            hallazgos.push_back(u"Contenido incorrecto en CIF del declarado (" + RellenaEspacios(cif, 9) + u")");
        if (!ValidaCodigoPostal(CodigoPostalLeido(cp))) hallazgos.push_back(u"Contenido incorrecto en CP del declarado");
    }
    if (const String falta = HallazgoFalta(id, cif, codigo, nombre); !falta.empty()) hallazgos.push_back(falta);
    return hallazgos;
}

String HallazgoFalta(const TIdentificacionDeclarado& id, const String& cif, const String& codigo, const String& nombre) {
    const String quien = NombraDeclarado(cif, codigo, nombre);
    switch (id.Falta) {
    case TFaltaDeclarado::Nada: return String();
    case TFaltaDeclarado::Provincia:
        return u"Falta la provincia del declarado (" + quien +
               u"): ni su código postal ni su dirección la indican; no se generará el fichero";
    case TFaltaDeclarado::Pais:
        return u"Falta el país del declarado (" + quien +
               u"): su dirección es del extranjero y no lo indica; no se generará el fichero";
    case TFaltaDeclarado::Residencia:
        return u"Falta la residencia del declarado (" + quien + u"): no se reconoce " + id.NoLeido +
               u" y el resto de su dirección no la indica; no se generará el fichero";
    case TFaltaDeclarado::Nif:
        if (id.TratoSinNif == TTratoSinNif::CodigoConNif)
            return u"Falta el NIF del declarado (" + quien +
                   u"): su código tiene también facturas con NIF y se declararía en dos partes; anote su NIF en todas "
                   u"ellas en el ERP; no se generará el fichero";
        if (id.TratoSinNif == TTratoSinNif::ResidenteSinNif)
            return u"Falta el NIF del declarado (" + quien +
                   u"): reside en España y supera el importe del modelo; anote su NIF en el ERP; no se generará el "
                   u"fichero";
        return u"Falta el NIF del declarado (" + quien +
               u"): anote su NIF en el ERP, sin él se sumaría con otros; no se generará el fichero";
    }
    return String();
}

String ImporteDelLog(Double importe) {
    // Written as the user reads amounts, whatever the machine's settings.
    TFormatSettings espanol;
    espanol.ThousandSeparator = u'.';
    espanol.DecimalSeparator = u',';
    return FormatFloat(u"###,###,##0.00", importe, espanol);
}
