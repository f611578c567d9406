/*
 * Fills an engine with three fictional ERP databases and returns the same rows in memory.
 * Generator builds one SampleLayout per ERP shape: it creates the schemas and company tables,
 * lists the companies by period, then fills one CompanyTables set per table prefix with parties,
 * register rows and payment terms. Storing comes afterwards, one transaction per layout, and that
 * step also creates the register, payment and address tables. Random values come from one seeded
 * sequence, so the order and number of draws are part of the result: an extra draw changes the
 * random rows that follow it.
 */
#include "testserver/SampleErp.h"

#include "testserver/OraLexer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

namespace {

// splitmix64: the same sequence on every platform and library, unlike the standard
// distributions.
class Random {
public:
    explicit Random(UInt64 seed) : state_(seed) {}
    // Steps the state by a fixed odd constant and returns a scrambled copy of it. The arithmetic
    // relies on unsigned wrap-around, and the state itself never sees the scrambling.
    UInt64 Next() {
        UInt64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    Int64 Between(Int64 lo, Int64 hi) { return lo + Int64(Next() % UInt64(hi - lo + 1)); }
    // Takes exactly one draw whatever the outcome. Chance(5) is true for the draws 1 to 5 out of 1
    // to 100.
    bool Chance(int percent) { return Between(1, 100) <= percent; }
    // One draw per pick. The array must not be empty, since N = 0 would ask Between for the range
    // 0 to -1.
    template <typename T, size_t N>
    const T& Pick(const std::array<T, N>& items) { return items[size_t(Between(0, Int64(N) - 1))]; }

private:
    UInt64 state_;
};

struct Place {
    const char* town;
    const char* province;
    // The two leading digits of the province's postcodes; RandomParty appends three more to reach
    // five.
    const char* postcodePrefix;
};

const std::array<Place, 16> kPlaces = {{{"Vitoria-Gasteiz", "Álava", "01"}, {"Albacete", "Albacete", "02"},
                                        {"Alicante", "Alicante", "03"},     {"Barcelona", "Barcelona", "08"},
                                        {"Cádiz", "Cádiz", "11"},           {"A Coruña", "A Coruña", "15"},
                                        {"Jaén", "Jaén", "23"},             {"León", "León", "24"},
                                        {"Logroño", "La Rioja", "26"},      {"Madrid", "Madrid", "28"},
                                        {"Málaga", "Málaga", "29"},         {"Sevilla", "Sevilla", "41"},
                                        {"Valencia", "Valencia", "46"},     {"Zaragoza", "Zaragoza", "50"},
                                        {"Ceuta", "Ceuta", "51"},           {"Melilla", "Melilla", "52"}}};

const std::array<const char*, 20> kNames = {
    "Distribuciones Peñalara, S.L.",   "Talleres Ibáñez & Hijos S.A.",  "Construcciones Álvarez Núñez, S.L.",
    "Frutas Martín y Cía.",            "Papelería López S.Coop.",       "Gestoría Muñoz & Asociados",
    "José María Gómez Pérez",          "Transportes Castañeda S.A.",    "Óptica Sáenz, S.L.",
    "Café Bar El Niño",                "Electricidad Güell S.L.",       "Ferretería Ordóñez",
    "Librería Cervantes, S.A.",        "Muebles Íñiguez e Hijos",       "Clínica Dental Peña S.L.P.",
    "Agrícola Vall d'Uixó, S.A.T.",    "Seguros Zúñiga & Co.",          "Inmobiliaria Ría de Vigo S.A.",
    "María Dolores Begoña Cañizares",  "Hnos. Mañas, C.B."};

const std::array<const char*, 8> kStreets = {"C/ Mayor, 12",          "Avda. de la Constitución, 3, 2º B",
                                             "Plaza de España, 1",    "C/ Peña Prieta, 7",
                                             "Ctra. N-II km. 45",     "Paseo de Gràcia, 80",
                                             "Rúa do Franco, 22",     "C/ Núñez de Balboa, 101"};

// One digit, nothing at all, letters, four digits, and two five-digit codes whose first two digits
// lie outside the provinces 01 to 52.
const std::array<const char*, 6> kBadPostcodes = {"8", "", "AB123", "2800", "00000", "99001"};

// Pads with zeros up to the width but never cuts: Digits(5, 4) is "0005", while Digits(12345, 4)
// keeps its five digits. Callers that need an exact length must bound the value themselves. The
// buffer holds the longest 64-bit value with its sign.
std::string Digits(Int64 value, int width) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
    return buffer;
}

// The division comes first, so the result is exact as long as kFactor is a multiple of 100: 150
// cents become one and a half times kFactor.
OraNumber Euros(Int64 cents) { return OraNumber::FromScaled(cents * (OraNumber::kFactor / 100)); }

// A counterpart before it becomes rows. hasFiscal decides whether Register writes a FISCAL address
// beside the delivery one. fiscalCpEmpty blanks the postcode on that FISCAL row alone; the
// delivery row and the invoices still carry cp.
struct Party {
    std::string code, cif, name, street, town, province, cp;
    bool hasFiscal = true;
    bool fiscalCpEmpty = false;
};

// A tax id of a random kind: mostly valid, some invalid, some written untidily.
std::string RandomTaxId(Random& r) {
    // kind and number are drawn for every id, even where the branch taken ignores number. The
    // thresholds below are cumulative: up to 40 is a plain NIF, 41 to 50 an NIE, and so on to 100.
    Int64 kind = r.Between(1, 100);
    Int64 number = r.Between(1, 99999999);
    if (kind <= 40) return Digits(number, 8) + NifLetter(number);
    if (kind <= 50) {
        Int64 prefix = r.Between(0, 2);
        Int64 seven = r.Between(0, 9999999);
        // An NIE's letter is computed with X, Y or Z standing for a leading 0, 1 or 2. Prefix 1
        // with 2345678 is checked as 12345678, whose remainder by 23 is 14, so the id is
        // "Y2345678Z".
        return std::string(1, "XYZ"[prefix]) + Digits(seven, 7) + NifLetter(prefix * 10000000 + seven);
    }
    // Each draw in a statement of its own: the order in which a call's arguments are evaluated
    // is the compiler's choice, and a seed must give the same data whichever compiler built it.
    if (kind <= 75) {
        const char letter = r.Pick(std::array<char, 4>{'A', 'B', 'E', 'G'});
        return CifWithControl(letter, Digits(r.Between(0, 9999999), 7));
    }
    if (kind <= 80) {
        // Q, S and P get a control letter from CifWithControl, where the letters of the branch
        // above get a control digit.
        const char letter = r.Pick(std::array<char, 3>{'Q', 'S', 'P'});
        return CifWithControl(letter, Digits(r.Between(0, 9999999), 7));
    }
    // Neighbouring numbers have different remainders by 23 and the 23 letters are all distinct, so
    // this letter is wrong for every number.
    if (kind <= 85) return Digits(number, 8) + NifLetter(number + 1);  // wrong letter
    if (kind <= 88) return Digits(number % 10000000, 7) + NifLetter(number % 10000000);  // 8 characters
    if (kind <= 92) {
        std::string cif = CifWithControl('B', Digits(r.Between(0, 9999999), 7));
        return cif.substr(0, 1) + "-" + cif.substr(1);  // hyphenated
    }
    if (kind <= 96) {
        std::string nif = Digits(number, 8) + NifLetter(number);
        // number has at most eight digits and is padded to eight, so the letter is always at index
        // 8.
        nif[8] = char(nif[8] - 'A' + 'a');  // lower case
        return nif;
    }
    // A VAT number of an EU member state, Spain's included; the prefix comes from the number
    // already drawn, so the draws that follow stay as they were.
    const std::array<const char*, 4> prefixes = {"ES", "FR", "DE", "IT"};
    // The remainder picks both prefix and length: 0 is ES and 2 is DE with nine digits, 1 is FR
    // and 3 is IT with eleven. Number 5 gives "FR00000000005".
    return prefixes[size_t(number % 4)] + Digits(number, number % 4 == 1 ? 11 : number % 4 == 3 ? 11 : 9);
}

// Draws a complete counterpart. The tax id takes a varying number of draws and the fields after it
// a fixed number, so reordering these statements would change the data made from an existing seed.
Party RandomParty(Random& r, const std::string& code) {
    Party p;
    p.code = code;
    p.cif = RandomTaxId(r);
    p.name = r.Pick(kNames);
    const Place& place = r.Pick(kPlaces);
    p.street = r.Pick(kStreets);
    p.town = place.town;
    p.province = place.province;
    // Either branch costs one draw after the Chance. Nine in ten postcodes agree with the
    // province: Sevilla with 7 gives "41007". The others come from kBadPostcodes whatever the
    // place is.
    p.cp = r.Chance(90) ? std::string(place.postcodePrefix) + Digits(r.Between(0, 999), 3) : r.Pick(kBadPostcodes);
    p.hasFiscal = r.Chance(80);
    p.fiscalCpEmpty = r.Chance(10);
    return p;
}

struct LayoutShape {
    bool belmira = false;
    bool v19 = false;
};

// Carries the state of one generation. random_ advances and registered_ grows across all three
// layouts, so a draw added to an earlier layout also alters the later ones.
class Generator {
public:
    // The options are copied, but the engine is held by reference and must outlive the generator.
    Generator(OraEngine& engine, const SampleErpOptions& options) : engine_(engine), options_(options), random_(options.seed) {}

    // The three builders run in a fixed order because they share the random sequence. They create
    // the schemas and configuration tables at once, while their rows wait in memory until Store.
    SampleErp Run() {
        SampleErp erp;
        erp.layouts.push_back(Belmira());
        erp.layouts.push_back(Sarvento());
        erp.layouts.push_back(V19());
        erp.gateOnlySchema = "ALMACEN";
        engine_.CreateSchema("ALMACEN", "almacen");
        // This schema has the same article table as V19 but no company or register tables, and no
        // rows are written to it.
        engine_.CreateTable("ALMACEN", Keyed("SV_ARTICULOS_TBL", {Text("CODART", 15), Text("DESART", 50)}, {"CODART"}));
        for (const SampleLayout& layout : erp.layouts) Store(layout);
        return erp;
    }

private:
    static ColumnDef Text(const char* name, int size) { return {name, OraType::Varchar2, size, 0, false}; }
    // Differs from Text in the last flag alone, and is used for the one-character S/N columns.
    static ColumnDef Fixed(const char* name, int size) { return {name, OraType::Varchar2, size, 0, true}; }
    static ColumnDef Number(const char* name, int digits = 0, int scale = 0) { return {name, OraType::Number, digits, scale, false}; }
    static ColumnDef Date(const char* name) { return {name, OraType::Date, 0, 0, false}; }
    // A table with the primary key the ERP gives it, named after the table as the ERP names
    // its keys ("_TBL" dropped, "_PK" added): a lookup by the key reads its index, not the
    // whole table.
    static TableDef Keyed(const std::string& table, std::vector<ColumnDef> columns, std::vector<std::string> key) {
        std::string stem = table;
        // CONFIG_EMPRESAS_TBL gives the key CONFIG_EMPRESAS_PK. The size test keeps size() - 4
        // from wrapping round on a shorter name, and a name that is just "_TBL" stays whole.
        if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, "_TBL") == 0) stem.resize(stem.size() - 4);
        return {table, std::move(columns), {ConstraintDef{stem + "_PK", 'P', std::move(key)}}};
    }

    // Shared tail of the company tables in all three layouts. CompanyRow supplies its values in
    // exactly this order, so a column added or moved here needs the same change there.
    static std::vector<ColumnDef> DeclarantColumns() {
        return {Text("DOMICILIO", 50), Text("POBLACION", 50), Text("PROVINCIA", 50), Text("CP", 8),
                Text("CIF", 20),       Text("TELEFONO", 15),  Text("FAX", 15)};
    }

    // ---- layouts ----

    SampleLayout Belmira() {
        // In this layout a company has one configuration row per period, and everything lives in a
        // single schema. The empty braces are filled in further down.
        SampleLayout l{"BELMIRA", "BELMIRA", "belmira", {2014, 2015}, {}, {}, {}};
        engine_.CreateSchema(l.schema, l.password);
        // CODEMP is eight wide here because it holds the company code and the year together, such
        // as "01022014".
        std::vector<ColumnDef> companyColumns{Text("CODEMP", 8), Text("DESEMP", 60)};
        for (ColumnDef& c : DeclarantColumns()) companyColumns.push_back(c);
        engine_.CreateTable(l.schema, Keyed("CONFIG_EMPRESAS_TBL", companyColumns, {"CODEMP"}));
        const std::array<std::pair<const char*, const char*>, 2> companies = {
            {{"0102", "Aceites del Sur, S.A."}, {"0305", "Bodegas Ñora & Cía., S.L."}}};
        for (Int64 period : l.periods)
            for (size_t k = 0; k < companies.size(); ++k) {
                auto& [code, name] = companies[k];
                // The prefix ends in the first two digits of the code, so 0102 gives "BELMIRA.D01"
                // and its register becomes D01REGISTRO_IVA_DIVISA. Both periods of a company yield
                // the same prefix and therefore share one set of tables.
                std::string prefix = l.schema + ".D" + std::string(code).substr(0, 2);
                // The second value is the key stored in CODEMP of the company table, while the
                // first is the plain code that the register rows carry.
                l.companies.push_back({code, std::string(code) + Digits(period, 4), name, l.schema, prefix,
                                       DeclarantTaxId(k), period});
            }
        BuildCompanyTables(l, false);
        return l;
    }

    SampleLayout Sarvento() {
        // Here the company tables sit in SARVENTO but the registers sit in two other schemas. A
        // reader goes from the company to its CODGRUPOEMP, and from there to the schema named in
        // ESQUEMABD.
        SampleLayout l{"SARVENTO", "SARVENTO", "sarvento", {2013, 2014, 2015}, {}, {}, {}};
        engine_.CreateSchema(l.schema, l.password);
        std::vector<ColumnDef> companyColumns{Text("CODEMP", 4), Text("DESEMP", 60), Text("CODGRUPOEMP", 4)};
        for (ColumnDef& c : DeclarantColumns()) companyColumns.push_back(c);
        engine_.CreateTable(l.schema, Keyed("CONFIG_EMPRESAS_TBL", companyColumns, {"CODEMP"}));
        engine_.CreateTable(l.schema, Keyed("CONFIG_EMPRESAS_PERIODOS_TBL", {Text("CODEMP", 4), Number("PERIODO", 4)},
                                            {"CODEMP", "PERIODO"}));
        engine_.CreateTable(l.schema, Keyed("CONFIG_EMPRESAS_GRUPOS_TBL", {Text("CODGRUPOEMP", 4), Text("ESQUEMABD", 30)},
                                            {"CODGRUPOEMP"}));
        engine_.CreateSchema("SRV_NORTE", "norte");
        engine_.CreateSchema("SRV_SUR", "sur");
        const std::array<std::tuple<const char*, const char*, const char*>, 3> companies = {
            {{"001", "Hierros Cantábricos, S.A.", "SRV_NORTE"},
             {"002", "Cítricos Levante S.Coop.", "SRV_SUR"},
             {"003", "Logística Ébano, S.L.", "SRV_NORTE"}}};
        // Periods form the outer loop, so the list is ordered by period first. LatestFirstCompany
        // then finds 001 of 2015 as the company with the full volume.
        for (Int64 period : l.periods)
            for (size_t k = 0; k < companies.size(); ++k) {
                auto& [code, name, schema] = companies[k];
                // The third company starts in the last period.
                if (k == 2 && period != l.periods.back()) continue;
                // Companies 001 and 003 both get the prefix "SRV_NORTE.SV_", so their rows share
                // tables and are told apart by CODEMP.
                l.companies.push_back({code, code, name, schema, std::string(schema) + ".SV_", DeclarantTaxId(k + 1), period});
            }
        BuildCompanyTables(l, false);
        return l;
    }

    SampleLayout V19() {
        // One schema holds everything in this layout, and both companies in both periods share the
        // single prefix "V19.SV_". Company code and period are what separate their register rows.
        SampleLayout l{"V19", "V19", "v19", {2015, 2016}, {}, {}, {}};
        engine_.CreateSchema(l.schema, l.password);
        engine_.CreateTable(l.schema, Keyed("SV_RUA_INSTANCIA_TBL", {Number("ID_INSTANCIA"), Text("DESCRIPCION", 50)},
                                            {"ID_INSTANCIA"}));
        engine_.CreateTable(l.schema, Keyed("SV_ARTICULOS_TBL", {Text("CODART", 15), Text("DESART", 50)}, {"CODART"}));
        std::vector<ColumnDef> companyColumns{Text("CODEMP", 4), Text("DESEMP", 60)};
        for (ColumnDef& c : DeclarantColumns()) companyColumns.push_back(c);
        engine_.CreateTable(l.schema, Keyed("SV_EMPRESAS_TBL", companyColumns, {"CODEMP"}));
        engine_.CreateTable(l.schema, Keyed("SV_EMPRESAS_PERIODOS_TBL", {Text("CODEMP", 4), Number("PERIODO", 4)},
                                            {"CODEMP", "PERIODO"}));
        engine_.CreateTable(l.schema, Keyed("SV_IMPUESTOS_TRATAMIENTOS_TBL",
                                            {Number("ID_TRAT_IMPUESTO", 6), Text("DESTRAT_IMPUESTO", 50), Fixed("APLICA_RECARGO", 1)},
                                            {"ID_TRAT_IMPUESTO"}));
        // The ids must cover those that FillInvoices assigns: 1 for ordinary invoices, 2 to 5 for
        // the other kinds, and 6, the one treatment with the surcharge flag "S".
        l.treatments = {{1, "Régimen general", "N"},          {2, "Intracomunitario", "N"},
                        {3, "Importación / Exportación", "N"}, {4, "Adquisiciones intracomunitarias", "N"},
                        {5, "Otras operaciones", "N"},         {6, "Recargo de equivalencia", "S"}};
        const std::array<std::pair<const char*, const char*>, 2> companies = {
            {{"E01", "Vinícola Peñíscola, S.L."}, {"E02", "Servicios Informáticos Ñandú & Asoc."}}};
        for (Int64 period : l.periods)
            for (size_t k = 0; k < companies.size(); ++k)
                l.companies.push_back({companies[k].first, companies[k].first, companies[k].second, l.schema,
                                       l.schema + ".SV_", DeclarantTaxId(k + 2), period});
        // True adds ID_TRAT_IMPUESTO values to the invoices, matching the extra register column
        // created for this layout.
        BuildCompanyTables(l, true);
        return l;
    }

    // The layouts pass k, k + 1 and k + 2, so their companies start at different cases. BELMIRA
    // has the valid and the hyphenated id, SARVENTO the hyphenated, the wrong and the empty one,
    // V19 the last two.
    std::string DeclarantTaxId(size_t index) {
        switch (index % 4) {
            case 0: return CifWithControl('A', Digits(4100000 + Int64(index), 7));
            // Hyphenated, with blanks around it as typed into a form.
            case 1: return " B-" + CifWithControl('B', Digits(2800000 + Int64(index), 7)).substr(1) + " ";
            // A CIF starting with B has a control digit, so a final X can never match. The first
            // eight characters are the letter and the seven digits.
            case 2: return CifWithControl('B', Digits(4600000 + Int64(index), 7)).substr(0, 8) + "X";  // wrong control
            default: return "";
        }
    }

    // ---- company tables ----

    void BuildCompanyTables(SampleLayout& l, bool withTreatments) {
        // l.companies must be complete before this loop and must not change during it, because c
        // refers into that list and its address is compared below.
        for (const SampleCompany& c : l.companies) {
            // Companies and periods with the same prefix collect their rows in one CompanyTables,
            // since they end up in the same database tables.
            auto it = std::find_if(l.tables.begin(), l.tables.end(), [&](const CompanyTables& t) { return t.prefix == c.prefix; });
            if (it == l.tables.end()) {
                l.tables.push_back({c.prefix, {}, {}, {}, {}});
                // Adding an element may have moved the vector, so the iterator has to be taken
                // again.
                it = l.tables.end() - 1;
                // Done once, when the set is created. Repeating it for a second company would
                // duplicate CODPAG, which is the key of the stored table.
                FillPaymentTerms(*it);
            }
            // Compares addresses, not contents, so exactly one company per layout qualifies. It
            // gets the full invoice count and the edge cases, the others a quarter: 400 invoices
            // asked for means 100 for each other company.
            bool main = &c == &LatestFirstCompany(l);
            int bulk = main ? options_.invoices : options_.invoices / 4;
            FillInvoices(*it, c, bulk, main, withTreatments);
        }
    }

    // Relies on the companies of a period keeping their declared order. For BELMIRA it answers
    // company 0102 of 2015.
    static const SampleCompany& LatestFirstCompany(const SampleLayout& l) {
        for (const SampleCompany& c : l.companies)
            if (c.periodo == l.periods.back()) return c;
        // Reached when no company belongs to the last period; the list must not be empty.
        return l.companies.front();
    }

    static void FillPaymentTerms(CompanyTables& t) {
        // CO and EF are marked as cash, TR and PG are not. Invoices may also carry "ZZ" or an
        // empty code, which deliberately have no row here.
        t.paymentTerms = {{"CO", "Contado", "S"},
                          {"EF", "Efectivo en caja", "S"},
                          {"TR", "Transferencia 30 días", "N"},
                          {"PG", "Pagaré 60 días, vto. fijo", "N"}};
    }

    // Adds a party to the table's address list (once per code) and answers it.
    Party& Register(CompanyTables& t, std::vector<Party>& pool, bool supplier, Party p) {
        // Suppliers and customers have separate address lists, just as they have separate tables
        // in the database.
        auto& addresses = supplier ? t.suppliers : t.customers;
        // Known codes by table and side: a search of the list would make a large sample's
        // generation grow with the square of its parties.
        if (registered_.insert(t.prefix + (supplier ? "|P|" : "|C|") + p.code).second) {
            // A delivery address precedes the fiscal one, so the lookup must filter on the kind.
            addresses.push_back({p.code, "ENVIO", "Almacén " + p.name.substr(0, 30), "Polígono Industrial, nave 4",
                                 p.town, p.province, p.cp, p.cif});
            // The fiscal row carries the name through UpperAscii and may lack the postcode, so it
            // can differ from the invoices of the same party.
            if (p.hasFiscal)
                addresses.push_back({p.code, "FISCAL", UpperAscii(p.name), p.street, p.town, p.province,
                                     p.fiscalCpEmpty ? "" : p.cp, p.cif});
        }
        // The party joins the pool even if its code was already known, in which case its addresses
        // are not written again. The move has to come last, because the address rows above read p.
        // The returned reference stays good until the pool reallocates.
        pool.push_back(std::move(p));
        return pool.back();
    }

    VatRegisterRow Invoice(const SampleCompany& c, const Party& p, const std::string& direction, int month, int day,
                           Int64 cents, bool v19) {
        // Hour and minute are drawn in separate statements to fix their order. Each call costs two
        // draws, edge cases included.
        const int hour = int(random_.Between(8, 19));
        const int minute = int(random_.Between(0, 59));
        return InvoiceAt(c, p, direction, OraDate::FromParts(int(c.periodo), month, day, hour, minute), cents, v19);
    }

    // An invoice at a given time: no draw, so the rows after it stay as the seed makes them.
    static VatRegisterRow InvoiceAt(const SampleCompany& c, const Party& p, const std::string& direction,
                                    const OraDate& fecha, Int64 cents, bool v19) {
        VatRegisterRow row;
        row.codemp = c.code;
        row.tipo = "N";
        row.tipoNumfac = direction;
        row.periodo = c.periodo;
        row.tipoFactura = "N";
        // The value 0 is for layouts without treatments, where VatRegisterValues leaves the field
        // out.
        row.idTratImpuesto = v19 ? 1 : 0;
        row.fecha = fecha;
        row.cif = p.cif;
        row.codclipro = p.code;
        row.desclipro = p.name;
        row.domicilio = p.street;
        row.poblacion = p.town;
        row.provincia = p.province;
        // The invoice always takes the party's own postcode; fiscalCpEmpty has no influence here.
        row.cp = p.cp;
        row.totalFactura = Euros(cents);
        row.retencion = OraNumber();
        // A non-cash term is the default, so edge cases that say nothing about payment do not
        // count as cash.
        row.codpag = "TR";
        return row;
    }

    void FillInvoices(CompanyTables& t, const SampleCompany& c, int bulk, bool edgeCases, bool v19) {
        std::vector<Party> suppliers, customers;
        // Codes differ per company and period, since companies may share their tables.
        std::string tag = c.code.substr(c.code.size() - 2) + Digits(c.periodo % 10, 1);
        // One party per side for every 20 invoices, but at least 8: a bulk of 1000 makes 50, a
        // bulk of 100 still makes 8. The minimum also keeps both pools non-empty for the pick
        // below.
        for (int k = 0; k < std::max(8, bulk / 20); ++k) {
            Register(t, suppliers, true, RandomParty(random_, "P" + tag + Digits(k + 1, 4)));
            Register(t, customers, false, RandomParty(random_, "C" + tag + Digits(k + 1, 4)));
        }
        // Comes between the parties and the bulk rows and takes draws of its own, so changing the
        // edge cases also changes the bulk invoices after them.
        if (edgeCases) AddEdgeCases(t, c, v19);
        const std::array<const char*, 5> kinds = {"N", "I", "X", "A", "O"};
        const std::array<const char*, 6> terms = {"CO", "EF", "TR", "PG", "ZZ", ""};
        for (int k = 0; k < bulk; ++k) {
            bool received = random_.Chance(50);
            // Received invoices pick a supplier and issued ones a customer. The pools no longer
            // grow at this point, so the reference into them is stable.
            const Party& p = (received ? suppliers : customers)[size_t(random_.Between(0, Int64((received ? suppliers : customers).size()) - 1))];
            // About one invoice in twenty is a credit note of 1.00 to 2,000.00 euros; the rest run
            // from 10.00 to 9,000.00.
            Int64 cents = random_.Chance(5) ? -random_.Between(100, 200000) : random_.Between(1000, 900000);
            const int month = int(random_.Between(1, 12));
            // Stopping at 28 makes the date valid in every month.
            const int day = int(random_.Between(1, 28));
            VatRegisterRow row = Invoice(c, p, received ? "S" : "R", month, day, cents, v19);
            Int64 kind = random_.Between(0, 9);
            // Draws 0 to 5 give "N", so about 60 percent are ordinary; 6, 7, 8 and 9 give "I",
            // "X", "A" and "O".
            row.tipoFactura = kinds[size_t(kind < 6 ? 0 : kind - 5)];
            // With treatments, about one row in ten gets the surcharge treatment 6. Otherwise the
            // id follows the kind: 0 to 5 give 1, and 6 to 9 give 2 to 5. The extra Chance is
            // drawn for V19 alone.
            row.idTratImpuesto = v19 ? (random_.Chance(10) ? 6 : kind < 6 ? 1 : kind - 4) : 0;
            // Two of the six terms have no matching payment row: the unknown "ZZ" and the empty
            // one.
            row.codpag = random_.Pick(terms);
            if (random_.Chance(12)) {
                // 15 percent in whole cents, cut towards zero: 1010 cents withhold 151. A negative
                // total gives a negative withholding.
                row.retencion = Euros(cents * 15 / 100);
                // About 60 percent of the withholdings go to an account starting 4751, the rest to
                // a 473 account, so both sides of the account rule appear in the bulk data.
                row.ctaRetencion = random_.Chance(60) ? "4751000" + Digits(random_.Between(0, 9), 1) : "47300000";
            } else if (random_.Chance(5)) {
                row.ctaRetencion = "47510001";  // an account given, nothing withheld
            }
            // Another register kind, which the declaration must leave out.
            if (random_.Chance(3)) row.tipo = "B";
            // An id typed with a blank before it. (A register row without an id stops the
            // declaration until the ERP holds it; the tests that want one plant it.)
            if (random_.Chance(2)) row.cif = " " + row.cif;
            if (random_.Chance(10)) row.desclipro = UpperAscii(row.desclipro);
            t.vatRegister.push_back(row);
        }
    }

    // The counterparts the declaration's rules are tested on, on both sides.
    void AddEdgeCases(CompanyTables& t, const SampleCompany& c, bool v19) {
        // Runs the whole set twice, as supplier invoices with codes P99xx and as customer invoices
        // with codes C99xx. FillInvoices asks for it for one company per layout, so these fixed
        // codes do not repeat within a set of tables.
        for (const char* direction : {"S", "R"}) {
            bool received = std::string(direction) == "S";
            std::vector<Party> pool;
            // Thirteen parties are registered per side. Going beyond sixteen would move the vector
            // and leave references such as at, which is used again at the very end, pointing
            // nowhere.
            pool.reserve(16);  // the cases below keep references into it
            std::string p = received ? "P" : "C";
            // Address and place stay random while id and name are fixed. The fiscal flags are
            // forced so that the party has a complete FISCAL row whatever was drawn.
            auto party = [&](const std::string& code, const std::string& cif, const std::string& name) -> Party& {
                Party x = RandomParty(random_, code);
                x.cif = cif;
                x.name = name;
                x.hasFiscal = true;
                x.fiscalCpEmpty = false;
                return Register(t, pool, received, x);
            };
            // The reference points at the newest register row and holds until the next add, so any
            // field must be changed before another invoice is added.
            auto add = [&](const Party& x, int month, Int64 cents) -> VatRegisterRow& {
                t.vatRegister.push_back(Invoice(c, x, direction, month, 15, cents, v19));
                return t.vatRegister.back();
            };
            // One supplier under two codes sharing a tax id; the smaller code has no fiscal
            // address and the larger one writes it differently.
            std::string twinCif = CifWithControl('B', "6234567");
            Party& twinA = party(p + "9901", twinCif, "Hermanos Peña & Ruiz, S.L.");
            twinA.hasFiscal = false;
            // Register has already written the FISCAL row, so clearing the flag alone would not
            // remove it. A code belongs to one side, so one of the two erasures finds nothing; the
            // delivery address remains.
            t.suppliers.erase(std::remove_if(t.suppliers.begin(), t.suppliers.end(),
                                             [&](const FiscalAddressRow& a) { return a.code == twinA.code && a.tipoDireccion == "FISCAL"; }),
                              t.suppliers.end());
            t.customers.erase(std::remove_if(t.customers.begin(), t.customers.end(),
                                             [&](const FiscalAddressRow& a) { return a.code == twinA.code && a.tipoDireccion == "FISCAL"; }),
                              t.customers.end());
            // 2,000.00 here and 1,500.00 under the other code make 3,500.00. Each code alone stays
            // below the threshold of 3,005.06, so the pair counts only if the two ids are joined.
            add(twinA, 2, 200000);
            Party twinB = party(p + "9950", twinCif.substr(0, 1) + "-" + twinCif.substr(1), "Hnos. Peña y Ruiz S.L.");
            add(twinB, 5, 150000);
            // Exactly at the threshold over two quarters, and one cent below it.
            Party& at = party(p + "9902", "00000023T", "Frutería La Plaza, C.B.");
            // 100002 + 200504 = 300506 cents, in the first and the fourth quarter.
            add(at, 3, 100002);
            add(at, 11, 200504);
            Party& below = party(p + "9903", "X1234567L", "Panadería Núñez");
            // 150253 + 150252 = 300505 cents, so this party must stay out.
            add(below, 6, 150253);
            add(below, 7, 150252);
            // Hyphens and blanks around one NIF.
            Party& spaced = party(p + "9904", "12345678-Z", "Autoescuela Ñ & Cía.");
            // The four spellings add up to 3,010.00 euros. Losing any one of them leaves at most
            // 3,000.01 or less, below the threshold, so all must be read as the same NIF.
            add(spaced, 1, 100000);
            add(spaced, 4, 100000).cif = " 12345678Z";
            add(spaced, 8, 100000).cif = "12345678Z ";
            add(spaced, 12, 1000).cif = "1234-5678-Z";
            // Withholdings: on a 4751 account the invoice is left out, unless nothing was withheld.
            Party& withheld = party(p + "9905", CifWithControl('Q', "2816003"), "Ayuntamiento de Peñarroya");
            // With this 4,000.00 left out, the rest come to 3,100.00 + 2,000.00 - 500.00 +
            // 1,000.00 = 5,600.00.
            VatRegisterRow& w1 = add(withheld, 2, 400000);
            w1.retencion = Euros(60000);
            w1.ctaRetencion = "47510001";
            add(withheld, 3, 310000).ctaRetencion = "47510001";
            VatRegisterRow& w3 = add(withheld, 9, 200000);
            w3.retencion = Euros(15000);
            w3.ctaRetencion = "47300000";
            add(withheld, 10, -50000);
            // Withheld with no account given: not posted to the excluded account, so it
            // counts (a bare NOT LIKE would be unknown on the null account and drop it).
            add(withheld, 11, 100000).retencion = Euros(15000);
            // Cash, non-cash, unknown and missing payment terms.
            Party& cash = party(p + "9906", "Y7654321G", "Estanco Número 3, S.L.");
            // The two cash terms add up to 7,000.00 + 6,000.01 = 13,000.01. The transfer, the
            // unknown term and the missing one must not be added to that, though all five rows
            // belong to the total of 14,600.01.
            add(cash, 1, 700000).codpag = "CO";
            add(cash, 2, 50000).codpag = "TR";
            add(cash, 5, 80000).codpag = "ZZ";
            add(cash, 9, 30000).codpag = "";
            add(cash, 12, 600001).codpag = "EF";
            // A negative total and a total reaching the threshold through a credit note.
            Party& negative = party(p + "9907", "B00000000", "Devoluciones Ágiles S.L.");
            add(negative, 6, -400000);
            Party& credit = party(p + "9908", "47000000E", "Reparaciones Muñiz");
            // 500000 - 199494 = 300506 cents, exactly the threshold, which is reached only when
            // the credit note is subtracted.
            add(credit, 2, 500000);
            add(credit, 10, -199494);
            // One invoice in every month.
            Party& monthly = party(p + "9909", CifWithControl('G', "1234567"), "Asociación Cultural \"El Ñu\"");
            // Twelve times 300.00 is 3,600.00: over the threshold for the year, though a quarter
            // holds just 900.00.
            for (int month = 1; month <= 12; ++month) add(monthly, month, 30000);
            // A fiscal address without postcode, and a tax id typed in lower case.
            Party noCp = RandomParty(random_, p + "9910");
            noCp.cif = "50000000r";
            noCp.name = "Fontanería Ibarra, S.A.";
            noCp.fiscalCpEmpty = true;
            noCp.hasFiscal = true;
            // Passes a copy, so noCp remains intact as the pattern for the foreign party below.
            Party& noCpRef = Register(t, pool, received, noCp);
            add(noCpRef, 7, 500000);
            // Foreign counterparts: an EU operator known by its VAT number (written with a
            // hyphen), and one whose id reads like no country's but whose address is abroad.
            Party eu = noCp;
            eu.code = p + "9911";
            eu.cif = "PT-501964843";
            eu.name = "Cortiças do Minho, Lda.";
            eu.street = "Rua do Souto, 40";
            eu.town = "Braga";
            eu.province = "Braga";
            eu.cp = "4700-328";
            eu.fiscalCpEmpty = false;
            add(Register(t, pool, received, eu), 5, 450000);
            Party abroad = eu;
            abroad.code = p + "9912";
            abroad.cif = "L-123456-Z";
            abroad.name = "Comerç Pirineus, S.L.";
            abroad.street = "Avinguda Meritxell, 25";
            abroad.town = "Andorra la Vella";
            abroad.province = "Andorra";
            abroad.cp = "AD500";
            Party& abroadRef = Register(t, pool, received, abroad);
            add(abroadRef, 8, 380000);
            add(abroadRef, 9, 700000).codpag = "CO";
            // Rows the statement must not count: another register kind, another period and
            // another company.
            add(at, 4, 999999).tipo = "B";
            // The date keeps the year of the company's period; only the PERIODO column says
            // otherwise.
            add(at, 4, 999999).periodo = c.periodo - 1;
            add(at, 4, 999999).codemp = "ZZZZ";
        }
        // Stands outside the loop over the two sides, so the planted customers are added once.
        AddPlanted(t, c, v19);
    }

    // The planted counterparts, each sold to once in June; no draws.
    void AddPlanted(CompanyTables& t, const SampleCompany& c, bool v19) {
        std::vector<Party> pool;
        pool.reserve(SamplePlantedCounterparts().size());
        for (const PlantedCounterpart& planted : SamplePlantedCounterparts()) {
            Party p;
            p.code = planted.code;
            p.cif = planted.cif;
            p.name = planted.name;
            p.street = "Calle Mayor, 1";
            p.town = planted.town;
            p.province = planted.province;
            p.cp = planted.cp;
            // Registered as customers, with both a delivery and a fiscal address. A planted code
            // that repeats one already used in these tables would get no addresses of its own.
            const Party& registered = Register(t, pool, false, p);
            // The time is fixed at 20 June, 10:00, so extending the planted list leaves the random
            // invoices untouched. An entry that gives no amount takes the default of its struct.
            t.vatRegister.push_back(
                InvoiceAt(c, registered, "R", OraDate::FromParts(int(c.periodo), 6, 20, 10, 0), planted.cents, v19));
        }
    }

    // ---- storage ----

    void Store(const SampleLayout& l) {
        // The register, payment and address tables are created inside the same call as their rows;
        // the schemas and configuration tables must exist already.
        engine_.InTransaction([&] {
            StoreCompanies(l);
            for (const CompanyTables& t : l.tables) StoreCompanyTables(l, t);
        });
    }

    void StoreCompanies(const SampleLayout& l) {
        // BELMIRA has no table of periods: each company and period has a row of its own, keyed by
        // code and year.
        if (l.layout == "BELMIRA") {
            OraTableWriter w(engine_, l.schema, "CONFIG_EMPRESAS_TBL");
            for (const SampleCompany& c : l.companies) w.Append(CompanyRow(c, {OraValue::String(c.key), OraValue::String(c.name)}));
            return;
        }
        bool v19 = l.layout == "V19";
        OraTableWriter companies(engine_, l.schema, v19 ? "SV_EMPRESAS_TBL" : "CONFIG_EMPRESAS_TBL");
        OraTableWriter periods(engine_, l.schema, v19 ? "SV_EMPRESAS_PERIODOS_TBL" : "CONFIG_EMPRESAS_PERIODOS_TBL");
        // The company list repeats a code for each period. The period row is written every time
        // but the company row once, because CODEMP alone is the key of its table.
        std::vector<std::string> seen;
        for (const SampleCompany& c : l.companies) {
            periods.Append({OraValue::String(c.code), OraValue::Integer(c.periodo)});
            if (std::find(seen.begin(), seen.end(), c.code) != seen.end()) continue;
            seen.push_back(c.code);
            std::vector<OraValue> head{OraValue::String(c.code), OraValue::String(c.name)};
            // Fills CODGRUPOEMP, the third column, which SARVENTO has and V19 lacks. The two group
            // names must match the rows written to the groups table below.
            if (!v19) head.push_back(OraValue::String(c.schema == "SRV_NORTE" ? "G1" : "G2"));
            companies.Append(CompanyRow(c, head));
        }
        if (v19) {
            OraTableWriter w(engine_, l.schema, "SV_IMPUESTOS_TRATAMIENTOS_TBL");
            for (const TaxTreatmentRow& r : l.treatments)
                w.Append({OraValue::Integer(r.id), OraValue::String(r.description), OraValue::String(r.surcharge)});
            OraTableWriter instances(engine_, l.schema, "SV_RUA_INSTANCIA_TBL");
            instances.Append({OraValue::Integer(1), OraValue::String("Instancia única")});
        } else {
            OraTableWriter groups(engine_, l.schema, "CONFIG_EMPRESAS_GRUPOS_TBL");
            groups.Append({OraValue::String("G1"), OraValue::String("SRV_NORTE")});
            groups.Append({OraValue::String("G2"), OraValue::String("SRV_SUR")});
        }
    }

    // Appends the address, tax id, telephone and an empty fax to the leading columns, in the order
    // of DeclarantColumns. The tax id goes in as generated, with its blanks and hyphens.
    static std::vector<OraValue> CompanyRow(const SampleCompany& c, std::vector<OraValue> head) {
        for (const char* v : {"Avda. de Andalucía, 14", "Jaén", "Jaén", "23009"}) head.push_back(OraValue::String(v));
        head.push_back(OraValue::String(c.cif));
        head.push_back(OraValue::String("953000000"));
        head.push_back(OraValue::String(""));
        return head;
    }

    void StoreCompanyTables(const SampleLayout& l, const CompanyTables& t) {
        // Splits "BELMIRA.D01" into the schema BELMIRA and the stem D01, and "SRV_NORTE.SV_" into
        // SRV_NORTE and SV_. The stem is put directly before each table name.
        size_t dot = t.prefix.find('.');
        std::string schema = t.prefix.substr(0, dot), stem = t.prefix.substr(dot + 1);
        bool v19 = l.layout == "V19";
        // The columns must stay in step with VatRegisterValues, which lists its values by
        // position.
        std::vector<ColumnDef> vat{Text("CODEMP", 4),       Text("TIPO", 1),          Text("TIPO_NUMFAC", 1),
                                   Number("PERIODO", 4),    Text("TIPO_FACTURA", 1),  Date("FECHA"),
                                   Text("CIF", 20),         Text("CODCLIPRO", 11),    Text("DESCLIPRO", 45),
                                   Text("DOMICILIO", 50),   Text("POBLACION", 50),    Text("PROVINCIA", 50),
                                   Text("CP", 8),           Number("TOTAL_FACTURA", 14, 2), Number("RETENCION", 14, 2),
                                   Text("CTA_RETENCION", 12), Text("CODPAG", 4)};
        if (v19) vat.push_back(Number("ID_TRAT_IMPUESTO", 6));
        // Created without Keyed, so the register has no primary key and may hold rows that agree
        // in every column.
        engine_.CreateTable(schema, {stem + "REGISTRO_IVA_DIVISA", vat});
        engine_.CreateTable(schema, Keyed(stem + "FORMAS_PAGO_TBL", {Text("CODPAG", 4), Text("DESPAG", 40), Fixed("CONTADO", 1)},
                                          {"CODPAG"}));
        // The two address tables differ in the names of the table, code and name columns. The key
        // includes TIPO_DIRECCION, which lets one code have both an ENVIO and a FISCAL row.
        for (bool supplier : {true, false}) {
            const char* code = supplier ? "CODPRO" : "CODCLI";
            engine_.CreateTable(schema, Keyed(stem + (supplier ? "DIRECCIONES_PROV_TBL" : "DIRECCIONES_CLIE_TBL"),
                                              {Text(code, 11), Text("TIPO_DIRECCION", 10),
                                               Text(supplier ? "DESPRO" : "DESCLI", 45), Text("DOMICILIO", 50),
                                               Text("POBLACION", 50), Text("PROVINCIA", 50), Text("CP", 8), Text("CIF", 20)},
                                              {code, "TIPO_DIRECCION"}));
        }
        OraTableWriter register_(engine_, schema, stem + "REGISTRO_IVA_DIVISA");
        for (const VatRegisterRow& r : t.vatRegister) {
            register_.Append(VatRegisterValues(r, v19));
        }
        OraTableWriter terms(engine_, schema, stem + "FORMAS_PAGO_TBL");
        for (const PaymentTermRow& p : t.paymentTerms)
            terms.Append({OraValue::String(p.codpag), OraValue::String(p.despag), OraValue::String(p.contado)});
        for (bool supplier : {true, false}) {
            OraTableWriter w(engine_, schema, stem + (supplier ? "DIRECCIONES_PROV_TBL" : "DIRECCIONES_CLIE_TBL"));
            for (const FiscalAddressRow& a : supplier ? t.suppliers : t.customers)
                w.Append({OraValue::String(a.code), OraValue::String(a.tipoDireccion), OraValue::String(a.name),
                          OraValue::String(a.domicilio), OraValue::String(a.poblacion), OraValue::String(a.provincia),
                          OraValue::String(a.cp), OraValue::String(a.cif)});
        }
    }

    OraEngine& engine_;
    SampleErpOptions options_;
    Random random_;
    // Holds prefix, side and code, such as "SRV_NORTE.SV_|P|P0130001". The prefix is needed
    // because the fixed edge-case codes come back in every layout.
    std::set<std::string> registered_;
};

}  // namespace

// The list is built on the first call and lives until the program ends, so the reference may be
// kept. Province comes before town in each entry, the reverse of kPlaces, and the province field
// often holds a country instead. Codes must be unique, because Register writes addresses once per
// code.
const std::vector<PlantedCounterpart>& SamplePlantedCounterparts() {
    static const std::vector<PlantedCounterpart> planted = {
        // Spanish counterparts with placeholder ids, counter sales under the threshold (one of
        // exactly the threshold), and a province by its abbreviation.
        {"C9801", "VARIOS", "Clientes varios", "Madrid", "Madrid", "28001", 1000},
        {"C9802", "SIN NIF", "Venta sin identificar", "Málaga", "Málaga", "29001", 3000},
        {"C9803", "DESCONOCIDO", "Cliente desconocido", "Valencia", "Valencia", "46001", 4550},
        {"C9804", "NO CONSTA", "Mostrador Triana", "SE", "Sevilla", "41004", 120000},
        {"C9805", "DE PASO", "Clientes de paso", "Barcelona", "Barcelona", "08001", 300506},
        {"C9806", "CLIENTES VARIOS", "Ventas al contado", "Zaragoza", "Zaragoza", "50001", 1000},
        {"C9807", "B12345674", "Almazara del Genil, S.L.", "GR", "Granada", "18001"},
        // Spanish ones whose address also reads like a country's: Andorra is a town of Teruel,
        // SE and CC are Sweden's and the Cocos Islands' codes too, and no postcode backs them.
        {"C9808", "B44000008", "Conservas del Matarraña, S.L.", "Teruel", "Andorra", "44500"},
        {"C9809", "B41000001", "Aceitunas Guadalquivir, S.L.", "SE", "Sevilla", ""},
        {"C9810", "SIN DATOS", "Jamones de la Vera", "CC", "Cáceres", "", 250000},
        // One address in each EU member state but Spain.
        {"C9811", "ATU87654321", "Holzbau Gruber GmbH", "Austria", "Viena", "1010"},
        {"C9812", "0123456789", "Brasserie Van Damme BV", "Bélgica", "Bruselas", "1000"},
        {"C9813", "EXTRANJERO", "Rozova Dolina OOD", "Bulgaria", "Sofía", "1000"},
        {"C9814", "12345678X", "Limassol Olive Trading Ltd", "CHIPRE", "Nicosia", "1010"},
        {"C9815", "12345678", "Pivovar Novak s.r.o.", "República Checa", "Praga", "11000"},
        {"C9816", "DE111111111", "Weinhandel Schmidt GmbH", "DE", "Berlín", "10115"},
        {"C9817", "87654321", "Nordisk Olie ApS", "Dinamarca", "Copenhague", "1050"},
        {"C9818", "123456789", "Tallinna Kaubandus OU", "Estonia", "Tallin", "10111"},
        {"C9819", "FI12345678", "Oy Suomen Tuonti Ab", "Finlandia", "Helsinki", "00100"},
        {"C9820", "SIN CIF", "Épicerie Fine Dupont", "Francia", "París", "75001"},
        {"C9821", "EL111111111", "Elaiourgia Papadopoulos AE", "Grecia", "Atenas", "10431"},
        {"C9822", "12345678901", "Maslina d.o.o.", "Croacia", "Zagreb", "10000"},
        {"C9823", "11223344", "Budapesti Import Kft.", "Hungría", "Budapest", "1051"},
        {"C9824", "IE1234567T", "Dublin Fine Foods Ltd", "Irlanda", "Dublín", "D02 X285"},
        {"C9825", "IT12345678901", "Oleificio Rossi S.p.A.", "Italia", "Roma", "00184"},
        {"C9826", "123456780", "UAB Vilniaus Prekyba", "Lituania", "Vilna", "LT-01100"},
        {"C9827", "LU12345678", "Épicerie du Grund S.a r.l.", "Luxemburgo", "Luxemburgo", "1111"},
        {"C9828", "40003012345", "SIA Rigas Garsa", "Letonia", "Riga", "LV-1010"},
        {"C9829", "20261234", "Valletta Traders Ltd", "Malta", "La Valeta", "VLT 1117"},
        {"C9830", "NL123456789B01", "Olijfhuis Amsterdam BV", "Países Bajos", "Ámsterdam", "1012 AB"},
        {"C9831", "PL1234567890", "Delikatesy Kowalski Sp. z o.o.", "Polonia", "Varsovia", "00-001"},
        {"C9832", "501964843", "Mercearia Lisboeta, Lda.", "PT", "Lisboa", "1100-148"},
        {"C9833", "RO1234567", "Gustul Bun SRL", "Rumanía", "Bucarest", "010011"},
        {"C9834", "SE123456789701", "Stockholms Delikatesser AB", "Suecia", "Estocolmo", "111 22"},
        {"C9835", "PENDIENTE", "Oljka d.o.o.", "Eslovenia", "Liubliana", "1000"},
        {"C9836", "1234567890", "Bratislavska Obchodna s.r.o.", "Eslovaquia", "Bratislava", "81101"},
        // Other countries.
        {"C9841", "CHE-123.456.789", "Feinkost Zürich AG", "Suiza", "Zúrich", "8001"},
        {"C9842", "XXXXXXXXX", "Comptoir de Casablanca", "MA", "Casablanca", "20000"},
        {"C9843", "98-7654321", "Gourmet Imports Inc.", "EE.UU.", "Nueva York", "10001"},
        {"C9844", "GB123456789", "London Larder Ltd", "Reino Unido", "Londres", "SW1A 1AA"},
        // Another country's subdivision by its code: a US state beside the country written in
        // words and a postcode that looks Spanish, a US state alone beside a US id, a Bosnian
        // canton's code that is Badajoz's too beside a postcode above 52999, an Italian province
        // after its town beside a foreigner's NIE, and an Italian firm's number without its
        // prefix where the address names Italy.
        {"C9861", "13-5792468", "Brandywine Valley Imports Inc.", "DE", "Wilmington (USA)", "19801"},
        {"C9862", "512345678", "Delaware Olive Traders LLC", "DE", "Wilmington", "19801"},
        {"C9863", "4200123450008", "Bosna Trgovina d.o.o.", "BA", "Sarajevo", "71000"},
        {"C9864", "Y2345678Z", "Formaggi Lodigiani S.r.l.", "", "Lodi (LO)", "26900"},
        {"C9865", "12345670017", "Conserve Ciociare S.r.l.", "Italia", "Frosinone (FR)", "03100"},
        // Names written as ERPs and clerks write them: turned round, abbreviated, a community
        // beside its postcode, a country in the form of another Spanish-speaking country, a
        // postcode behind a hyphen.
        {"C9866", "A35000009", "Plátanos de Telde, S.A.", "PALMAS (LAS)", "Telde", ""},
        {"C9867", "A38000006", "Bodegas del Sur de Tenerife, S.A.", "STA CRUZ TFE", "Adeje", ""},
        {"C9868", "B08000002", "Tèxtil Sabadellenca, S.L.", "CATALUÑA", "Sabadell", "08201"},
        {"C9869", "1010123456", "Riyadh Dates Trading Co.", "ARABIA SAUDITA", "Riad", "11564"},
        {"C9870", "B28000008", "Suministros Getafe, S.L.", "", "Getafe", "28-922"},
        // Abroad by what the address says outright, against a postcode that looks Spanish: a foreign
        // entity's N id in Berlin, and Granada's code beside a town that names Greece.
        {"C9845", "N0012345E", "Berliner Feinkost GmbH", "", "BERLIN (ALEMANIA)", "10115"},
        {"C9846", "094019245", "Elaiolado Peiraia AE", "GR", "PIREO (GRECIA)", "18531"},
        // A foreign entity's N id in Germany named in English, its postcode in 01000-52999, and a
        // Spanish one whose postcode lost its leading zero in a numeric column, no province named.
        {"C9847", "N0054321E", "Hamburger Kaffeerösterei GmbH", "GERMANY", "Hamburg", "20095"},
        {"C9848", "B03000007", "Hotel Levante Playa, S.L.", "", "Benidorm", "3501"},
        // A Spanish company whose postcode is written with a blank after the province's digits.
        {"C9849", "B48101018", "Txakolindegia Getxo, S.L.", "", "Getxo", "48 990"},
        // A foreigner's NIE in Berlin, the country by an old name, its postcode five digits.
        {"C9850", "X4567890K", "Bäckerei am Spreeufer GmbH", "Alemania Federal", "Berlín", "10117"},
    };
    return planted;
}

// Turns a row into values in the column order of the register table. The treatment id comes last
// and is left out unless v19 is set, just as StoreCompanyTables adds that column last and for V19
// alone.
std::vector<OraValue> VatRegisterValues(const VatRegisterRow& r, bool v19) {
    std::vector<OraValue> row{OraValue::String(r.codemp),    OraValue::String(r.tipo),
                              OraValue::String(r.tipoNumfac), OraValue::Integer(r.periodo),
                              OraValue::String(r.tipoFactura), OraValue::Date(r.fecha),
                              OraValue::String(r.cif),       OraValue::String(r.codclipro),
                              OraValue::String(r.desclipro), OraValue::String(r.domicilio),
                              OraValue::String(r.poblacion), OraValue::String(r.provincia),
                              OraValue::String(r.cp),        OraValue::Number(r.totalFactura),
                              OraValue::Number(r.retencion), OraValue::String(r.ctaRetencion),
                              OraValue::String(r.codpag)};
    if (v19) row.push_back(OraValue::Integer(r.idTratImpuesto));
    return row;
}

// The remainder by 23 selects the letter: 12345678 leaves 14, which is Z. The number must not be
// negative, or the index would be too.
char NifLetter(Int64 number) { return "TRWAGMYFPDXBNJZSQVHLCKE"[number % 23]; }

// Needs exactly seven digits. For 'Q' and "2816003" the sum is 4 + 8 + 2 + 6 + 0 + 0 + 6 = 26, the
// control is 4, and the id is "Q2816003D".
std::string CifWithControl(char letter, const std::string& sevenDigits) {
    int sum = 0;
    for (size_t k = 0; k < 7; ++k) {
        int d = sevenDigits[k] - '0';
        if (k % 2 == 1) {
            sum += d;  // positions 3, 5, 7 of the id
        } else {
            int doubled = d * 2;
            // Adds the two digits of the doubled value: 7 becomes 14 and counts as 5.
            sum += doubled % 10 + doubled / 10;
        }
    }
    // Lies between 1 and 10, never 0. As a letter that runs from A to J; as a digit, 10 is written
    // as 0.
    int control = 10 - sum % 10;
    bool letterControl = std::string("KPQS").find(letter) != std::string::npos;
    char check = letterControl ? char('A' + control - 1) : char('0' + control % 10);
    return std::string(1, letter) + sevenDigits + check;
}

// The reference points into this layout's own list, so it lasts as long as the layout is neither
// changed nor destroyed. An unknown prefix raises EListError.
const CompanyTables& SampleLayout::TablesOf(const std::string& prefix) const {
    for (const CompanyTables& t : tables)
        if (t.prefix == prefix) return t;
    throw EListError(u"No company tables with that prefix");
}

// Looks for the layout name, such as "V19", not for a schema. Like TablesOf, it raises EListError
// when nothing matches.
const SampleLayout& SampleErp::Layout(const std::string& name) const {
    for (const SampleLayout& l : layouts)
        if (l.layout == name) return l;
    throw EListError(u"No such layout");
}

SampleErp GenerateSampleErp(OraEngine& engine, const SampleErpOptions& options) {
    // The generator is gone after this line; the rows live on in the engine and in the returned
    // SampleErp.
    return Generator(engine, options).Run();
}
