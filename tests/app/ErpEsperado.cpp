#include "ErpEsperado.h"

#include "CasosIdentidad.h"

#include "app/MainEsquemas.h"
#include "dataaccess/core/VirtualTable.h"
#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <tuple>

// Named, so that a unity batch of the suite meets no second helper of the same name.
namespace erp_esperado {

Int64 Cents(const OraNumber& n) { return n.Scaled() / (OraNumber::kFactor / 100); }

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The id as the declaration reads it: no hyphens, no blanks, tabs or line ends around it.
std::string IdKey(std::string id) {
    id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
    const char* const blanks = " \t\r\n";
    const size_t b = id.find_first_not_of(blanks);
    return b == std::string::npos ? std::string() : id.substr(b, id.find_last_not_of(blanks) - b + 1);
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

bool AllDigits(const std::string& s);
bool TaxIdValid(std::string id);

// An id that names its holder in the year: a Spanish tax id that passes its check (the "ES" of
// a Spanish VAT number and a lost leading zero aside), or a VAT number of another member state
// (the generator's French, German and Italian ones, and those of the table of cases).
bool NamesItsHolder(const VatRegisterRow& r, int year) {
    std::string id = IdKey(r.cif);
    for (char& ch : id)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    const std::string prefix = id.substr(0, 2), number = id.size() > 2 ? id.substr(2) : std::string();
    const size_t digits = AllDigits(number) ? number.size() : 0;
    if ((prefix == "FR" && digits == 11) || (prefix == "DE" && digits == 9) || (prefix == "IT" && digits == 11)) return true;
    if (const CasoIdentidad* caso = BuscaCasoIdentidad(r.cif, r.provincia, r.poblacion, year); caso && !caso->iva.empty())
        return true;
    std::string nif = prefix == "ES" && Trim(number).size() == 9 ? Trim(number) : id;
    if (nif.size() == 8 && AllDigits(nif.substr(0, 7)) && nif[7] >= 'A' && nif[7] <= 'Z') nif = "0" + nif;
    return TaxIdValid(nif);
}

// One direction's rows, in tax-id order, numbered from linea on; after them, one row per code
// and name of the counterparts whose id is missing or trims to nothing once its hyphens go,
// whatever they reach, with no id; after them, by id, one row per code and name of those under
// an id held by several codes that names none of them, whatever they reach, with no id.
void AddDirection(const CompanyTables& t, const SampleCompany& c, const Choice& choice, bool v19, const std::string& dir,
                  int& linea, std::vector<Row>& out) {
    std::map<std::string, Row> groups;
    std::map<std::pair<std::string, std::string>, Row> withoutId;
    std::map<std::tuple<std::string, std::string, std::string>, Row> shared;
    std::set<std::string> codesWithId;
    std::vector<const VatRegisterRow*> taken;
    std::map<std::string, std::set<std::string>> codesOfId;
    for (const VatRegisterRow& r : t.vatRegister) {
        const int month = r.fecha.Month();
        const bool ticked = v19 ? choice.treatments.count(r.idTratImpuesto) > 0 : choice.kinds.count(r.tipoFactura) > 0;
        const bool withheldOnExcluded = !(r.retencion == OraNumber()) && r.ctaRetencion.rfind("4751", 0) == 0;
        if (r.codemp != c.code || r.tipo != "N" || r.tipoNumfac != dir || r.periodo != c.periodo || !ticked ||
            month < choice.fromMonth || month > choice.toMonth || withheldOnExcluded)
            continue;
        taken.push_back(&r);
        if (!NombraANadie(r.cif)) codesOfId[IdKey(r.cif)].insert(r.codclipro);
    }
    for (const VatRegisterRow* row : taken) {
        const VatRegisterRow& r = *row;
        const int month = r.fecha.Month();
        const std::string key = IdKey(r.cif);
        // An id that names nobody is no one's: its rows are listed per code and name; so is a
        // text several codes hold that is no valid id.
        const bool nobody = NombraANadie(r.cif);
        const bool sharedByStrangers =
            !nobody && codesOfId[key].size() > 1 && !NamesItsHolder(r, int(c.periodo));
        if (!nobody && !sharedByStrangers) codesWithId.insert(r.codclipro);
        Row& g = nobody ? withoutId[{r.codclipro, r.desclipro}]
                        : sharedByStrangers ? shared[{key, r.codclipro, r.desclipro}] : groups[key];
        // The id shown is the smallest of the group's as held, hyphens and blanks aside; a
        // shared text that names nobody is shown as none.
        std::string shown = r.cif;
        shown.erase(std::remove(shown.begin(), shown.end(), '-'), shown.end());
        if (!sharedByStrangers) Smallest(g.cif, Trim(shown));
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
    std::vector<Row> listed;
    for (auto& [key, g] : groups)
        // Only more than the threshold is declared.
        if (g.suma > choice.thresholdCents) listed.push_back(g);
    const size_t firstWithoutId = listed.size();
    for (auto& [key, g] : withoutId) {
        g.thresholdCents = choice.thresholdCents;
        g.codeWithId = codesWithId.count(key.first) > 0;
        listed.push_back(g);
    }
    // A code and name listed without an id already is one counterpart: the rows under a shared
    // text add to its sums.
    std::map<std::pair<std::string, std::string>, size_t> listedWithoutId;
    for (size_t k = firstWithoutId; k < listed.size(); ++k)
        listedWithoutId.emplace(std::make_pair(listed[k].codigo, listed[k].descripcion), k);
    for (auto& [key, g] : shared) {
        const auto codeAndName = std::make_pair(std::get<1>(key), std::get<2>(key));
        if (const auto it = listedWithoutId.find(codeAndName); it != listedWithoutId.end()) {
            Row& into = listed[it->second];
            into.suma += g.suma;
            into.contado += g.contado;
            for (int q = 0; q < 4; ++q) into.quarters[q] += g.quarters[q];
            continue;
        }
        g.thresholdCents = choice.thresholdCents;
        g.codeWithId = codesWithId.count(std::get<1>(key)) > 0;
        listedWithoutId.emplace(codeAndName, listed.size());
        listed.push_back(g);
    }
    for (Row& g : listed) {
        if (const FiscalAddressRow* a = FiscalAddress(dir == "S" ? t.suppliers : t.customers, g.codigo)) {
            auto replace = [](std::string& value, const std::string& fiscal) {
                if (!fiscal.empty()) value = fiscal;
            };
            replace(g.descripcion, a->name);
            replace(g.domicilio, a->domicilio);
            replace(g.poblacion, a->poblacion);
            replace(g.provincia, a->provincia);
            replace(g.cp, a->cp);
            g.cp = Trim(g.cp);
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

}  // namespace erp_esperado

std::vector<Row> Expected(const SampleLayout& l, const SampleCompany& c, const Choice& choice) {
    using namespace erp_esperado;
    const CompanyTables& t = l.TablesOf(c.prefix);
    std::vector<Row> rows;
    int linea = 1;
    if (choice.received) AddDirection(t, c, choice, l.layout == "V19", "S", linea, rows);
    if (choice.issued) AddDirection(t, c, choice, l.layout == "V19", "R", linea, rows);
    return rows;
}

namespace erp_esperado {

// ---- the validation, worked out with the tax agency's rules

std::string Padded(std::string s, size_t width, char with = ' ') {
    s = Cut(s, width);
    while (Utf8ToString(s).size() < width) s += with;
    return s;
}

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The official check of a Spanish tax id of nine characters: the NIF letter of eight digits
// (an NIE's X, Y, Z standing for 0, 1, 2); for K, L and M the NIF letter of the seven digits;
// for an entity the control of its seven digits, as a letter ("JABCDEFGHI") after N, P, Q, R,
// S, W, as a digit after A, B, E, H, either after C, D, F, G, J, U, V. Anything but decimal
// digits where digits go makes the id invalid.
bool TaxIdValid(std::string id) {
    static const std::string letters = "TRWAGMYFPDXBNJZSQVHLCKE";
    for (char& ch : id)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    if (id.size() != 9) return false;
    const char first = id[0];
    const std::string nie = "XYZ";
    if (AllDigits(id.substr(0, 1)) || nie.find(first) != std::string::npos) {
        if (nie.find(first) != std::string::npos) id[0] = char('0' + nie.find(first));
        return AllDigits(id.substr(0, 8)) && id[8] == letters[size_t(std::stoll(id.substr(0, 8)) % 23)];
    }
    if (!AllDigits(id.substr(1, 7))) return false;
    if (std::string("KLM").find(first) != std::string::npos) return id[8] == letters[size_t(std::stoll(id.substr(1, 7)) % 23)];
    int sum = 0;
    for (int k = 1; k <= 7; ++k) {
        const int digit = id[size_t(k)] - '0';
        sum += k % 2 == 1 ? (2 * digit) / 10 + (2 * digit) % 10 : digit;
    }
    const int control = (10 - sum % 10) % 10;
    const char asLetter = "JABCDEFGHI"[control], asDigit = char('0' + control);
    if (std::string("NPQRSW").find(first) != std::string::npos) return id[8] == asLetter;
    if (std::string("ABEH").find(first) != std::string::npos) return id[8] == asDigit;
    if (std::string("CDFGJUV").find(first) != std::string::npos) return id[8] == asLetter || id[8] == asDigit;
    return false;
}

// The forms of a Spanish tax id, whatever its check character: a DNI-type NIF (eight digits and
// a letter), a K, L or M id and an NIE (its letter, seven digits and a letter), a CIF (a letter
// of the companies' and other entities' kinds, seven digits and a digit or a letter).
bool TaxIdWellFormed(const std::string& id) {
    static const std::regex forms("[0-9]{8}[A-Z]|[KLMXYZ][0-9]{7}[A-Z]|[ABCDEFGHJNPQRSUVW][0-9]{7}[0-9A-Z]");
    return std::regex_match(id, forms);
}

// A postcode is five digits, the first two a province from 01 to 52.
bool ProvinceValid(const std::string& cp) {
    const std::string trimmed = Trim(cp);
    return trimmed.size() == 5 && AllDigits(trimmed) && std::stoi(trimmed.substr(0, 2)) >= 1 &&
           std::stoi(trimmed.substr(0, 2)) <= 52;
}

std::string NoHyphens(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return s;
}

std::string Upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return s;
}

// The provinces of the sample's places by their names (the official list's, accents and all),
// with the first two digits of their postcodes. The sample's towns that bear one of these names
// are Spanish towns to the rule too.
const std::map<std::string, std::string> SampleProvinces = {
    {"Álava", "01"},    {"Albacete", "02"}, {"Alicante", "03"}, {"Barcelona", "08"}, {"Cádiz", "11"},
    {"A Coruña", "15"}, {"Jaén", "23"},     {"León", "24"},     {"La Rioja", "26"},  {"Madrid", "28"},
    {"Málaga", "29"},   {"Sevilla", "41"},  {"Valencia", "46"}, {"Zaragoza", "50"},  {"Ceuta", "51"},
    {"Melilla", "52"}};

// How a counterpart is declared: the table of cases written from the agency's rules
// (CasosIdentidad) for every counterpart it holds; the generator's own random ids besides are
// Spanish ids of every form, Spanish VAT numbers ("ES" and nine digits, the id after the
// prefix), and VAT numbers of France ("FR" and eleven digits), Germany ("DE" and nine) and
// Italy ("IT" and eleven), each that state's operator whatever its Spanish address says, which
// the log names as set aside: the province, a town named like a province, a postcode from
// 01000 to 52999. A Spanish one is declared by its postcode's province, else its address's.
struct Identity {
    std::string place;    // positions 77-80
    std::string nif;      // the Spanish tax id, upper case, as 18-26 holds it: blank unless of an id's form
    std::string vat;      // the EU VAT number
    std::vector<std::string> lines;  // every line the log writes on it, in order
    std::string missing{};  // the log's line on what the data lacks for any record; empty for none
    bool leftOut = false;   // without an id and under the threshold: no record, no refusal
};

// An amount of the log: "1.234,50".
std::string LogAmount(Int64 cents) {
    std::string whole = std::to_string(std::llabs(cents) / 100);
    for (size_t at = whole.size(); at > 3; at -= 3) whole.insert(at - 3, ".");
    const std::string decimals = std::to_string(std::llabs(cents) % 100 + 100).substr(1);
    return (cents < 0 ? "-" : "") + whole + "," + decimals;
}

// A counterpart whose id names nobody, its case as declared alone over the threshold, judged by
// its own total and code: one whose code has invoices under an id too would be declared in two
// parts, and is refused; else one that does not exceed the threshold is named and left out.
Identity WithoutId(const Row& r, const CasoIdentidad& caso, const std::string& who) {
    if (r.codeWithId) {
        Identity refused{"", "", "", LineasDelCaso(caso, who), LineaFalta(caso, who)};
        const std::string line = "Falta el NIF del declarado (" + who +
                                 "): su código tiene también facturas con NIF y se declararía en dos partes; anote su "
                                 "NIF en todas ellas en el ERP; no se generará el fichero";
        if (caso.falta == "NIF") refused.lines.back() = refused.missing = line;
        else if (caso.falta.empty()) {
            refused.lines.push_back(line);
            refused.missing = line;
        }
        return refused;
    }
    if (r.suma <= r.thresholdCents) {
        Identity leftOut{"", "", "", {"Declarado sin NIF que no se declara (" + who + "): suma " + LogAmount(r.suma) +
                                      ", no supera el importe del modelo"}};
        leftOut.leftOut = true;
        return leftOut;
    }
    return {caso.lugar, caso.nif, caso.iva, LineasDelCaso(caso, who), LineaFalta(caso, who)};
}

// A postcode of five digits gives the province; else the address names it; else four digits
// that lost their leading zero; else the postcode's first two characters where they are a
// province's, 01 to 52. Empty where none is: no record can be written.
std::string ProvinceOf(const Row& r) {
    const std::string cp = Trim(r.cp);
    if (ProvinceValid(cp)) return cp.substr(0, 2);
    for (const std::string* field : {&r.provincia, &r.poblacion})
        if (const auto it = SampleProvinces.find(*field); it != SampleProvinces.end()) return it->second;
    if (cp.size() == 4 && AllDigits(cp) && cp[0] != '0') return "0" + cp.substr(0, 1);
    std::string province = cp.substr(0, std::min<size_t>(2, cp.size()));
    province.resize(2, '0');
    return AllDigits(province) && province >= "01" && province <= "52" ? province : std::string();
}

// The provinces the province field names, or the postcode gives (five digits, or four that lost
// their leading zero), other than the one declared, as the log names them.
std::string OtherProvinces(const Row& r, const std::string& declared) {
    std::string other;
    auto add = [&](const char* field, const std::string& province) {
        if (!province.empty() && province != declared) other += (other.empty() ? "" : ", ") + std::string(field) + " (" + province + ")";
    };
    if (const auto it = SampleProvinces.find(r.provincia); it != SampleProvinces.end()) add("provincia", it->second);
    const std::string cp = Trim(r.cp);
    if (ProvinceValid(cp)) add("código postal", cp.substr(0, 2));
    else if (cp.size() == 4 && AllDigits(cp) && cp[0] != '0') add("código postal", "0" + cp.substr(0, 1));
    return other;
}

Identity IdentityOf(const Row& r, int year) {
    const std::string who = QuienDeclarado(r.cif, r.codigo, r.descripcion);
    if (const CasoIdentidad* caso = BuscaCasoIdentidad(r.cif, r.provincia, r.poblacion, year))
        return NombraANadie(r.cif) ? WithoutId(r, *caso, who)
                                   : Identity{caso->lugar, caso->nif, caso->iva, LineasDelCaso(*caso, who), LineaFalta(*caso, who)};
    const std::string id = Upper(IdKey(r.cif));
    if (NombraANadie(r.cif)) {
        // No id, and an address the table of cases does not hold: read as a resident's.
        CasoIdentidad resident;
        resident.cif = r.cif;
        resident.falta = "NIF";
        return WithoutId(r, resident, who);
    }
    const std::string prefix = id.substr(0, 2), number = id.size() > 2 ? id.substr(2) : std::string();
    const size_t digits = AllDigits(number) ? number.size() : 0;
    if ((prefix == "FR" && digits == 11) || (prefix == "DE" && digits == 9) || (prefix == "IT" && digits == 11)) {
        std::string setAside;
        auto add = [&](const char* field) { setAside += (setAside.empty() ? "" : ", ") + std::string(field) + " (ES)"; };
        if (SampleProvinces.count(r.provincia)) add("provincia");
        if (SampleProvinces.count(r.poblacion)) add("población");
        if (ProvinceValid(r.cp)) add("código postal");
        std::vector<std::string> lines;
        if (!setAside.empty())
            lines.push_back("Datos de residencia contradictorios del declarado (" + Trim(r.cif) + "): se declara " + prefix +
                            ", se descarta " + setAside);
        return {"99" + prefix, "", id, lines};
    }
    std::string nif = prefix == "ES" && digits == 9 ? number : id;
    // A NIF that lost its leading zero is written zero-filled.
    if (nif.size() == 8 && AllDigits(nif.substr(0, 7)) && nif[7] >= 'A' && nif[7] <= 'Z') nif = "0" + nif;
    // 18-26 holds a Spanish id of its form or blanks; the log names an invalid one either way.
    const std::string written = TaxIdWellFormed(nif) ? nif : std::string();
    const std::string province = ProvinceOf(r);
    std::vector<std::string> lines;
    if (const std::string other = province.empty() ? std::string() : OtherProvinces(r, province); !other.empty())
        lines.push_back("Provincia del declarado distinta en su dirección (" + who + "): se declara " + province +
                        ", se descarta " + other);
    if (!TaxIdValid(nif)) lines.push_back("Contenido incorrecto en CIF del declarado (" + Padded(r.cif, 9) + ")");
    if (!ProvinceValid(r.cp)) lines.push_back("Contenido incorrecto en CP del declarado");
    const std::string missing = province.empty() ? "Falta la provincia del declarado (" + who +
                                                       "): ni su código postal ni su dirección la indican; no se "
                                                       "generará el fichero"
                                                 : std::string();
    if (!missing.empty()) lines.push_back(missing);
    return {province.empty() ? std::string() : province + "  ", written, "", lines, missing};
}

// The declarant's tax id as its record writes it: without hyphens or blanks around it.
std::string DeclarantId(const SampleCompany& c) { return Upper(Trim(NoHyphens(c.cif))); }

}  // namespace erp_esperado

std::vector<std::string> ExpectedLog(const SampleCompany& c, const std::vector<Row>& rows) {
    using namespace erp_esperado;
    std::vector<std::string> log;
    auto note = [&](int record, const std::string& message) {
        log.push_back("Nº REG. " + std::to_string(record) + ": " + message);
    };
    const std::string cif = DeclarantId(c);
    if (cif.empty()) note(0, "CIF del declarante vacío");
    else if (!TaxIdValid(cif)) note(0, "Contenido incorrecto en CIF del declarante");
    if (c.name.empty()) note(0, "Razón social del declarante vacía");
    for (const Row& r : rows)
        for (const std::string& line : IdentityOf(r, int(c.periodo)).lines) note(r.linea, line);
    return log;
}

namespace erp_esperado {

// ---- the declaration file, written byte by byte in the ANSI code page

// Upper case, accents dropped, only the characters the agency takes; "Ñ" and "Ç" as their bytes
// in code page 1252.
std::string Clean(const std::string& utf8, size_t width) {
    std::string out;
    for (Char ch : Utf8ToString(utf8)) {
        if (ch >= u'a' && ch <= u'z') ch = Char(ch - u'a' + u'A');
        const std::u16string accented[] = {u"áàäÁÀÄ", u"éèëÉÈË", u"íìïÍÌÏ", u"óòöÓÒÖ", u"úùüÚÙÜ"};
        for (size_t v = 0; v < 5; ++v)
            if (accented[v].find(ch) != std::u16string::npos) ch = Char(u"AEIOU"[v]);
        if (ch == u'ñ' || ch == u'Ñ') out += '\xD1';
        else if (ch == u'ç' || ch == u'Ç') out += '\xC7';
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

}  // namespace erp_esperado

std::string ExpectedFile(const SampleCompany& c, const std::string& person, const std::string& phone,
                         const std::vector<Row>& rows) {
    using namespace erp_esperado;
    const std::string period = std::to_string(c.periodo), zero = Signed(0);
    Int64 total = 0;
    size_t declared = 0;
    for (const Row& r : rows)
        if (!IdentityOf(r, int(c.periodo)).leftOut) {
            total += r.suma;
            ++declared;
        }
    const std::string count = std::to_string(declared);
    std::string file = "1347" + period + Padded(DeclarantId(c), 9) + Clean(c.name, 40) + "T" + Padded(phone, 9) +
                       Clean(person, 40) + "3471" + std::string(9, '0') + "  " + std::string(13, '0') +
                       std::string(9 - count.size(), '0') + count + Signed(total) + std::string(9, '0') + zero +
                       std::string(315, ' ') + "\r\n";
    for (const Row& r : rows) {
        // Only the declarant's sales (key B) declare the amount received in cash.
        const bool sale = r.tipo != "S";
        const bool cash = sale && r.contado > 600000;
        const Identity identity = IdentityOf(r, int(c.periodo));
        if (identity.leftOut) continue;
        file += "2347" + period + Padded(DeclarantId(c), 9) + Padded(identity.nif, 9) + std::string(9, ' ') +
                Clean(r.descripcion, 40) + "D" + identity.place +
                " " + (sale ? "B" : "A") + Signed(r.suma) + "  " + (cash ? Unsigned(r.contado) : std::string(15, '0')) +
                zero + (cash ? period : "0000") + Signed(r.quarters[0]) + zero + Signed(r.quarters[1]) + zero +
                Signed(r.quarters[2]) + zero + Signed(r.quarters[3]) + zero + Padded(identity.vat, 17) +
                std::string(3, ' ') + zero + std::string(201, ' ') + "\r\n";
    }
    return file;
}

size_t ExpectedRecord(const SampleCompany& c, const std::vector<Row>& rows, size_t k) {
    auto declared = [&](const Row& r) { return !erp_esperado::IdentityOf(r, int(c.periodo)).leftOut; };
    if (!declared(rows[k])) return 0;
    return size_t(std::count_if(rows.begin(), rows.begin() + std::ptrdiff_t(k), declared)) + 1;
}

bool SpanishTaxIdValid(const std::string& id) { return erp_esperado::TaxIdValid(id); }
bool SpanishTaxIdWellFormed(const std::string& id) { return erp_esperado::TaxIdWellFormed(id); }

void ExpectDeclarantTotals(const std::string& file, const std::string& what) {
    ASSERT_EQ(file.size() % 502, 0u) << what;
    ASSERT_GE(file.size(), 502u) << what;
    auto cents = [](const std::string& field) {
        const Int64 magnitude = std::stoll(field.substr(1));
        return field[0] == 'N' ? -magnitude : magnitude;
    };
    Int64 count = 0, sum = 0;
    for (size_t at = 502; at < file.size(); at += 502) {
        ASSERT_EQ(file[at], '2') << what;
        ++count;
        sum += cents(file.substr(at + 82, 16));
    }
    EXPECT_EQ(file[0], '1') << what;
    EXPECT_EQ(std::stoll(file.substr(135, 9)), count) << what << ": the declarant's count of records";
    EXPECT_EQ(cents(file.substr(144, 16)), sum) << what << ": the declarant's total of their amounts";
}

const Choice EveryType{"every type", {"N", "I", "X", "A", "O"}, {1, 2, 3, 4, 5, 6}};

// The companies of the layout's latest period, as the company list shows them.
std::vector<SampleCompany> LatestCompanies(const SampleLayout& l) {
    std::vector<SampleCompany> companies;
    for (const SampleCompany& c : l.companies)
        if (c.periodo == l.periods.back()) companies.push_back(c);
    std::sort(companies.begin(), companies.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    return companies;
}

void ExpectDatos(TVirtualTable* t, const std::vector<Row>& expected, const std::string& what) {
    using namespace erp_esperado;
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

std::vector<std::string> ExpectedRefusals(const SampleCompany& c, const std::vector<Row>& rows) {
    std::vector<std::string> lines;
    for (const Row& r : rows)
        if (const std::string missing = erp_esperado::IdentityOf(r, int(c.periodo)).missing; !missing.empty())
            lines.push_back("Nº REG. " + std::to_string(r.linea) + ": " + missing);
    return lines;
}
