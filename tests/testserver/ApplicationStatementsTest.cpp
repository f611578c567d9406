// The application's own statements against the generated sample schemas. The aggregation
// is checked against a computation in C++ over the generator's rows.
#include "testserver/ApplicationStatements.h"
#include "testserver/SampleErp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace application_sql;

// The inputs of one aggregation, used twice: Aggregate binds them to the statement and
// ExpectedAggregation applies them to the generated rows. The V19 layout looks at treatments and
// the other layouts at kinds, so both can be filled at once. The tests initialise it by position,
// so the order of the fields matters.
struct AggregationParams {
    std::string codemp;
    Int64 periodo = 0;
    std::string direction;          // "S" or "R"
    std::set<std::string> kinds;    // ticked VAT kinds (fixed-kind layouts)
    std::set<Int64> treatments;     // ticked tax treatments ("V19")
    // Both ends are included. A start after the end, such as 7 to 3, selects nothing; it does not
    // wrap round the year.
    Int64 fromMonth = 1, toMonth = 12;
    // A total has to exceed this; one equal to it is left out.
    double threshold = 3005.06;
    std::string withholdingAccount = "4751";  // "" binds NULL
};

// Follows the statement's columns: the texts are columns 0 to 6, the quarters 7 to 10, suma 11 and
// contado 12. ExpectSameRows relies on those positions.
struct ExpectedRow {
    std::string codigo, desclipro, domicilio, poblacion, provincia, cp, cif;
    OraNumber quarters[4], suma, contado;
};

// Strips spaces only, whereas IdKey also strips tabs and line ends.
std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    // Must come before the substr below, which throws when it is given npos as its start.
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The id as the aggregation groups it: no hyphens, no blanks, tabs or line ends around it.
std::string IdKey(std::string id) {
    // Hyphens go before the trim, since removing one can lay bare a blank: "- 123" becomes " 123"
    // and then "123". Trimming first would leave the blank in the key.
    id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
    const char* const blanks = " \t\r\n";
    const size_t b = id.find_first_not_of(blanks);
    return b == std::string::npos ? std::string() : id.substr(b, id.find_last_not_of(blanks) - b + 1);
}

// An id with no digit but zeros names nobody: its rows are left to the statement of the rows
// without an id.
bool NamesNobody(const std::string& key) { return key.find_first_of("123456789") == std::string::npos; }

// MIN over a group ignores NULLs, which are the empty strings here.
void KeepSmallest(std::string& current, const std::string& value, bool first) {
    // Without this an empty value would win, as it sorts before every other string.
    if (value.empty()) return;
    // An empty current means that the earlier rows had no value, so the first real one is taken:
    // "", "P2", "P1" gives "P2" and then "P1". The comparison goes by bytes, not by language
    // rules.
    if (first || current.empty() || value < current) current = value;
}

// What the aggregation must answer, computed from the generated rows without SQL.
std::vector<ExpectedRow> ExpectedAggregation(const CompanyTables& tables, const AggregationParams& p, bool byTreatment) {
    // The ordered map also settles the order of the result: rows come out by ascending key, and
    // ExpectSameRows pairs them with the statement's rows by position.
    std::map<std::string, ExpectedRow> groups;
    std::map<std::string, bool> seen;
    for (const VatRegisterRow& r : tables.vatRegister) {
        int month = r.fecha.Month();
        // An empty set ticks nothing, so it lets no row through.
        bool kindTicked = byTreatment ? p.treatments.count(r.idTratImpuesto) > 0 : p.kinds.count(r.tipoFactura) > 0;
        // A row is dropped only if an account is given, the row has a withholding other than zero,
        // and its own account begins with the given one. rfind from position 0 can match only at
        // the start, so "4751" excludes "47510001" but not "14751".
        bool withholdingKept = p.withholdingAccount.empty() || r.retencion == OraNumber() || r.ctaRetencion.empty() ||
                               r.ctaRetencion.rfind(p.withholdingAccount, 0) != 0;
        if (r.codemp != p.codemp || r.tipo != "N" || r.tipoNumfac != p.direction || r.periodo != p.periodo ||
            !kindTicked || month < p.fromMonth || month > p.toMonth || r.cif.empty() || !withholdingKept)
            continue;
        // The id takes two forms here. IdKey's decides the group, while this one, rid of hyphens
        // and later of spaces, is shown; a tab at the edge would therefore vanish from the key but
        // stay in the shown id.
        std::string cif = r.cif;
        cif.erase(std::remove(cif.begin(), cif.end(), '-'), cif.end());
        const std::string key = IdKey(r.cif);
        // Has to precede groups[key], which creates the entry it looks for. A group made for a
        // skipped row would sum to 0 and pass the threshold of -1000000 used in one variant.
        if (NamesNobody(key)) continue;
        ExpectedRow& g = groups[key];
        // Looking up a new key inserts false, so first is true for just one row of a group.
        bool first = !seen[key];
        seen[key] = true;
        // The id shown is the smallest as held, hyphens and blanks aside.
        KeepSmallest(g.cif, Trimmed(cif), first);
        KeepSmallest(g.codigo, r.codclipro, first);
        KeepSmallest(g.desclipro, r.desclipro, first);
        KeepSmallest(g.domicilio, r.domicilio, first);
        KeepSmallest(g.poblacion, r.poblacion, first);
        KeepSmallest(g.provincia, r.provincia, first);
        // A cp made of spaces trims to the empty string, which KeepSmallest then skips like a
        // NULL.
        KeepSmallest(g.cp, Trimmed(r.cp), first);
        // The withholding is added back: a totalFactura of 850 with a retencion of 150 counts as
        // 1000.
        OraNumber amount = r.totalFactura + r.retencion;
        g.suma = g.suma + amount;
        // Months 1 to 3 give index 0 and 10 to 12 give 3. Without the subtraction March would slip
        // into the second quarter and December would index past the array.
        g.quarters[(month - 1) / 3] = g.quarters[(month - 1) / 3] + amount;
        // A row whose codpag is empty or unknown still counts in suma, just not in contado. The
        // loop adds the amount once for each matching term, so the figure depends on codpag being
        // unique, which SampleTablesHaveTheirPrimaryKeys checks.
        for (const PaymentTermRow& t : tables.paymentTerms)
            if (!r.codpag.empty() && t.codpag == r.codpag && t.contado == "S") g.contado = g.contado + amount;
    }
    std::vector<ExpectedRow> rows;
    // Converted so that the limit is compared in the same number type as the sums.
    OraNumber threshold = OraNumber::FromDouble(p.threshold);
    // The limit applies to the finished sum, so a negative amount can still take a group out. With
    // 3005.06 as the limit, 3005.06 stays out and 3005.07 goes in.
    for (auto& [key, g] : groups)
        if (g.suma > threshold) rows.push_back(g);
    return rows;
}

// Holds one engine and one generated data set for the whole suite. The tests only read them, each
// through sessions of its own, so they do not depend on the order they run in.
class ApplicationStatementsTest : public ::testing::Test {
protected:
    // The engine comes first because the generator fills it. The first number is the seed; keeping
    // it fixed gives every run the same rows.
    static void SetUpTestSuite() {
        engine = new OraEngine;
        erp = new SampleErp(GenerateSampleErp(*engine, {20260101, 300}));
    }
    static void TearDownTestSuite() {
        delete erp;
        delete engine;
    }

    // The caller owns the session and keeps it for as long as it reads a cursor opened on it.
    std::unique_ptr<OraServerSession> Logon(const SampleLayout& layout) {
        auto s = std::make_unique<OraServerSession>(*engine);
        s->Logon(layout.schema, layout.password);
        return s;
    }

    // Table names go in as macros, since SQL cannot bind them, and values go in as binds. The
    // session ends with this call, so the rows are fetched in full before returning; a test that
    // needs the cursor itself uses Logon.
    std::vector<std::vector<OraValue>> Run(const SampleLayout& layout, const std::string& sql,
                                           const std::map<std::string, std::string>& macros, const OraBinds& binds = {}) {
        auto s = Logon(layout);
        return s->Execute(ExpandMacros(sql, macros), binds)->FetchAll();
    }

    std::vector<std::vector<OraValue>> Aggregate(const SampleLayout& layout, const std::string& prefix,
                                                 const AggregationParams& p) {
        bool byTreatment = layout.layout == "V19";
        std::map<std::string, std::string> macros{{"TABLA_IVA", prefix + "REGISTRO_IVA_DIVISA"},
                                                  {"TABLA_FP", prefix + "FORMAS_PAGO_TBL"}};
        // These binds serve both statements; the choice of kinds or treatments is added below.
        OraBinds binds{{"CODEMP", OraValue::String(p.codemp)},
                       {"PERIODO", OraValue::Integer(p.periodo)},
                       {"TIPO", OraValue::String("N")},
                       {"TIPO_NUMFAC", OraValue::String(p.direction)},
                       {"MES_DESDE", OraValue::Integer(p.fromMonth)},
                       {"MES_HASTA", OraValue::Integer(p.toMonth)},
                       {"IMPORTE", OraValue::Float(p.threshold)},
                       {"CUENTA_RETENCION", OraValue::String(p.withholdingAccount)}};
        if (byTreatment) {
            // One bind cannot stand for a list of varying length, so the ids become part of the
            // text: {1, 4} gives "(1,4)". An empty set would give "()", so callers pass at least
            // one id.
            std::string list;
            for (Int64 id : p.treatments) list += (list.empty() ? "" : ",") + std::to_string(id);
            macros["TIPOS_IMPUESTOS"] = "(" + list + ")";
        } else {
            // The two arrays run in step: kinds[k] decides the bind names[k]. Ticking "N" and "A"
            // sets NACIO and ADQUI to "S" and the other three to "N". That "N" means unticked and
            // is not the kind "N".
            const char* names[] = {"NACIO", "INTRA", "EXPOR", "ADQUI", "OTRAS"};
            const char* kinds[] = {"N", "I", "X", "A", "O"};
            for (int k = 0; k < 5; ++k) binds[names[k]] = OraValue::String(p.kinds.count(kinds[k]) ? "S" : "N");
        }
        return Run(layout, byTreatment ? kAggregationByTreatment : kAggregation, macros, binds);
    }

    // Compares by position, so the order of the rows is checked along with their contents.
    static void ExpectSameRows(const std::vector<std::vector<OraValue>>& got, const std::vector<ExpectedRow>& want,
                               const std::string& what) {
        // Keeps the loop from indexing past the shorter list. It leaves only this function; the
        // calling test goes on with its next case.
        ASSERT_EQ(got.size(), want.size()) << what;
        // Oracle holds an empty string as NULL, so both read as empty here.
        auto text = [](const OraValue& v) { return v.IsNull() ? std::string() : v.AsString(); };
        for (size_t k = 0; k < got.size(); ++k) {
            const auto& g = got[k];
            const ExpectedRow& w = want[k];
            std::string where = what + " row " + std::to_string(k) + " " + w.cif;
            EXPECT_EQ(text(g[0]), w.codigo) << where;
            EXPECT_EQ(text(g[1]), w.desclipro) << where;
            EXPECT_EQ(text(g[2]), w.domicilio) << where;
            EXPECT_EQ(text(g[3]), w.poblacion) << where;
            EXPECT_EQ(text(g[4]), w.provincia) << where;
            EXPECT_EQ(text(g[5]), w.cp) << where;
            EXPECT_EQ(text(g[6]), w.cif) << where;
            for (int q = 0; q < 4; ++q) EXPECT_EQ(g[7 + q].AsNumber(), w.quarters[q]) << where << " quarter " << q + 1;
            EXPECT_EQ(g[11].AsNumber(), w.suma) << where;
            EXPECT_EQ(g[12].AsNumber(), w.contado) << where;
        }
    }

    // The first company of the last period listed, or else the first company of all. The layout
    // needs at least one period and one company, since back and front have no meaning on an empty
    // list.
    static const SampleCompany& MainCompany(const SampleLayout& l) {
        for (const SampleCompany& c : l.companies)
            if (c.periodo == l.periods.back()) return c;
        return l.companies.front();
    }

    static OraEngine* engine;
    static SampleErp* erp;
};

// Null until SetUpTestSuite runs, so neither pointer may be used while static objects are being
// initialised.
OraEngine* ApplicationStatementsTest::engine = nullptr;
SampleErp* ApplicationStatementsTest::erp = nullptr;

// Runs each variant in both directions for the companies of each layout's last period, and expects
// the statement and the C++ computation to agree row by row.
TEST_F(ApplicationStatementsTest, AggregationMatchesAnIndependentComputation) {
    // Each variant carries both kinds and treatments because it runs on all three layouts. The
    // threshold of -1000000 in effect lifts the limit, so groups with small or negative sums are
    // compared too.
    struct Variant {
        const char* name;
        std::set<std::string> kinds;
        std::set<Int64> treatments;
        Int64 from, to;
        double threshold;
        const char* account;
    } variants[] = {
        {"whole year", {"N", "I", "X", "A", "O"}, {1, 2, 3, 4, 5, 6}, 1, 12, 3005.06, "4751"},
        {"second quarter", {"N", "I", "X", "A", "O"}, {1, 2, 3, 4, 5, 6}, 4, 6, 3005.06, "4751"},
        {"empty month range", {"N", "I", "X", "A", "O"}, {1, 2, 3, 4, 5, 6}, 7, 3, 3005.06, "4751"},
        {"some kinds, no exclusion", {"N", "A"}, {1, 4}, 1, 12, 1000.0, ""},
        {"everything", {"N", "I", "X", "A", "O"}, {1, 2, 3, 4, 5, 6}, 1, 12, -1000000.0, "4751"},
    };
    for (const char* layoutName : {"BELMIRA", "SARVENTO", "V19"}) {
        const SampleLayout& layout = erp->Layout(layoutName);
        for (const SampleCompany& company : layout.companies) {
            if (company.periodo != layout.periods.back()) continue;
            for (const Variant& v : variants)
                for (const char* direction : {"S", "R"}) {
                    AggregationParams p{company.code, company.periodo, direction, v.kinds, v.treatments,
                                        v.from,       v.to,            v.threshold, v.account};
                    std::string what = std::string(layoutName) + " " + company.code + " " + direction + " " + v.name;
                    auto expected = ExpectedAggregation(layout.TablesOf(company.prefix), p, layout.layout == "V19");
                    // Two empty results would match and prove nothing, so each variant but the one
                    // for months 7 to 3 must expect some rows.
                    if (std::string(v.name) != "empty month range") {
                        EXPECT_FALSE(expected.empty()) << what;
                    }
                    ExpectSameRows(Aggregate(layout, company.prefix, p), expected, what);
                }
        }
    }
}

// The edge cases the generator plants, read straight off the statement's answer.
TEST_F(ApplicationStatementsTest, AggregationEdgeCases) {
    for (const char* layoutName : {"BELMIRA", "SARVENTO", "V19"}) {
        const SampleLayout& layout = erp->Layout(layoutName);
        const SampleCompany& c = MainCompany(layout);
        // Months, threshold and account keep their defaults: the whole year, 3005.06 and "4751".
        // The figures below depend on them.
        AggregationParams p{c.code, c.periodo, "S", {"N", "I", "X", "A", "O"}, {1, 2, 3, 4, 5, 6}};
        std::map<std::string, std::vector<OraValue>> byCif;
        // Column 6 is the id as shown, without hyphens, so the lookups below are written that way.
        for (auto& row : Aggregate(layout, c.prefix, p)) byCif[row[6].AsString()] = row;
        // at() throws for an id that is not in the answer, so a lost group fails the test. Column
        // 11 is the total, 12 the cash part and 7 to 10 the quarters.
        auto sum = [&](const std::string& cif, int column) { return byCif.at(cif)[size_t(column)].AsNumber().ToString(); };
        std::string twin = CifWithControl('B', "6234567");
        // Must stop the test: for a missing id, the byCif[twin] below would insert an empty row
        // and then read its first element.
        ASSERT_TRUE(byCif.count(twin)) << layoutName;
        // Shows the smallest code of the group, the same choice KeepSmallest makes.
        EXPECT_EQ(byCif[twin][0].AsString(), "P9901");
        EXPECT_EQ(sum(twin, 11), "3500");
        EXPECT_FALSE(byCif.count("00000023T")) << "exactly at the threshold: only more than it is declared";
        EXPECT_FALSE(byCif.count("X1234567L")) << "one cent below the threshold";
        EXPECT_EQ(sum("12345678Z", 11), "3010") << "hyphens and blanks form one group";
        // 4751 withholdings are left out; a withholding without account counts.
        EXPECT_EQ(sum(CifWithControl('Q', "2816003"), 11), "5900");
        EXPECT_EQ(sum("Y7654321G", 12), "13000.01") << "cash through the outer join";
        // The total is 1600 above the cash figure: rows that do not count as cash still enter the
        // sum.
        EXPECT_EQ(sum("Y7654321G", 11), "14600.01");
        // Its only digits are zeros, the case NamesNobody describes, so it stays out whatever its
        // sum.
        EXPECT_FALSE(byCif.count("B00000000"));
        EXPECT_FALSE(byCif.count("47000000E")) << "a credit note brings it down to the threshold";
        std::string monthly = CifWithControl('G', "1234567");
        // Four quarters of 900 make 3600, which is above the limit, so the group is in the answer.
        for (int q = 0; q < 4; ++q) EXPECT_EQ(sum(monthly, 7 + q), "900");
    }
}

TEST_F(ApplicationStatementsTest, LayoutProbesAndSchemaGate) {
    struct Case {
        std::string schema;
        const char* layout;  // "" when no layout table exists
        bool passesGate;
    } cases[] = {{"V19", "V19", true}, {"SARVENTO", "SARVENTO", true}, {"BELMIRA", "BELMIRA", true}, {erp->gateOnlySchema, "", true},
                 {"SRV_NORTE", "", false}};
    const SampleLayout& any = erp->Layout("BELMIRA");
    // Tells whether a table exists by querying it: any answer, even one with no rows, means yes.
    // An error with another code than table not found fails the test instead of passing for a
    // missing table.
    auto exists = [&](const std::string& table) {
        try {
            Run(any, kObjectProbe, {{"TABLA", table}});
            return true;
        } catch (const EOraServerError& e) {
            EXPECT_EQ(e.Code(), kOraTableNotFound) << table;
            return false;
        }
    };
    for (const Case& c : cases) {
        // The order decides. SARVENTO has a CONFIG_EMPRESAS_TBL too, so asking for that table
        // first would report it as BELMIRA.
        std::string layout = exists(c.schema + ".SV_RUA_INSTANCIA_TBL")          ? "V19"
                             : exists(c.schema + ".CONFIG_EMPRESAS_GRUPOS_TBL") ? "SARVENTO"
                             : exists(c.schema + ".CONFIG_EMPRESAS_TBL")        ? "BELMIRA"
                                                                                 : "";
        EXPECT_EQ(layout, c.layout) << c.schema;
        // Either table is enough. The schema with no layout can pass only by SV_ARTICULOS_TBL,
        // since the probe above found no CONFIG_EMPRESAS_TBL in it; SRV_NORTE has neither.
        bool gate = exists(c.schema + ".CONFIG_EMPRESAS_TBL") || exists(c.schema + ".SV_ARTICULOS_TBL");
        EXPECT_EQ(gate, c.passesGate) << c.schema;
    }
}

TEST_F(ApplicationStatementsTest, PeriodsCompaniesAndTreatments) {
    for (const SampleLayout& layout : erp->layouts) {
        // Any layout other than the two named falls through to the V19 statement, here and for the
        // companies below, so a new layout needs a branch in both places.
        const std::string& periodsSql = layout.layout == "BELMIRA" ? kPeriodsBelmira
                                        : layout.layout == "SARVENTO" ? kPeriodsSarvento
                                                                      : kPeriodsV19;
        std::vector<std::string> periods;
        for (auto& row : Run(layout, periodsSql, {{"PREF", layout.schema}})) periods.push_back(row[0].ToText());
        std::vector<std::string> expectedPeriods;
        for (Int64 p : layout.periods) expectedPeriods.push_back(std::to_string(p));
        // Comparing whole vectors also checks the order in which the periods arrive.
        EXPECT_EQ(periods, expectedPeriods) << layout.layout;

        const std::string& companiesSql = layout.layout == "BELMIRA" ? kCompaniesBelmira
                                          : layout.layout == "SARVENTO" ? kCompaniesSarvento
                                                                        : kCompaniesV19;
        for (Int64 period : layout.periods) {
            // The period is bound as text, as the application does.
            auto rows = Run(layout, companiesSql, {{"PREF", layout.schema}}, {{"PERIODO", OraValue::String(std::to_string(period))}});
            // Keeps the order of layout.companies, which the rows must follow. The pointers stay
            // good because the shared data is not changed.
            std::vector<const SampleCompany*> expected;
            for (const SampleCompany& c : layout.companies)
                if (c.periodo == period) expected.push_back(&c);
            ASSERT_EQ(rows.size(), expected.size()) << layout.layout << " " << period;
            for (size_t k = 0; k < rows.size(); ++k) {
                EXPECT_EQ(rows[k][0].AsString(), expected[k]->code);
                EXPECT_EQ(rows[k][1].AsString(), expected[k]->name);
                if (layout.layout == "SARVENTO") {
                    EXPECT_EQ(rows[k][2].AsString(), expected[k]->schema);
                }
            }
        }
    }
    // Two companies of one period with their groups in different schemas.
    auto sarvento = Run(erp->Layout("SARVENTO"), kCompaniesSarvento, {{"PREF", "SARVENTO"}}, {{"PERIODO", OraValue::String("2015")}});
    // Both rows are indexed next, so fewer than two has to end the test here.
    ASSERT_GE(sarvento.size(), 2u);
    EXPECT_NE(sarvento[0][2].AsString(), sarvento[1][2].AsString());

    const SampleLayout& v19 = erp->Layout("V19");
    auto treatments = Run(v19, kTaxTreatments, {{"PREF", "V19"}});
    ASSERT_EQ(treatments.size(), v19.treatments.size());
    for (size_t k = 0; k < treatments.size(); ++k) {
        EXPECT_EQ(treatments[k][0].AsNumber(), OraNumber::FromInteger(v19.treatments[k].id));
        EXPECT_EQ(treatments[k][1].AsString(), v19.treatments[k].description);
        EXPECT_EQ(treatments[k][2].AsString(), v19.treatments[k].surcharge);
    }
    try {
        Run(erp->Layout("BELMIRA"), kTaxTreatments, {{"PREF", "BELMIRA"}});
        // Reached only if the statement succeeds; without it a missing error would go unnoticed.
        ADD_FAILURE() << "BELMIRA has no tax treatments";
    } catch (const EOraServerError& e) {
        EXPECT_EQ(e.FullText(), "ORA-00942: table or view does not exist");
    }
}

TEST_F(ApplicationStatementsTest, DeclarantAndFiscalAddresses) {
    for (const SampleLayout& layout : erp->layouts) {
        // One statement serves all layouts, as the company table is a macro; only V19 keeps its
        // companies under another name.
        std::string table = layout.schema + (layout.layout == "V19" ? ".SV_EMPRESAS_TBL" : ".CONFIG_EMPRESAS_TBL");
        const SampleCompany& c = MainCompany(layout);
        // Looks the company up by its key, whereas the aggregation binds its code.
        auto declarant = Run(layout, kDeclarant, {{"TABLA", table}}, {{"CODEMP", OraValue::String(c.key)}});
        ASSERT_EQ(declarant.size(), 1u) << layout.layout;
        EXPECT_EQ(declarant[0][1].AsString(), c.name);
        EXPECT_EQ(declarant[0][6].IsNull() ? "" : declarant[0][6].AsString(), c.cif);
        EXPECT_TRUE(Run(layout, kDeclarant, {{"TABLA", table}}, {{"CODEMP", OraValue::String("NONE")}}).empty());

        const CompanyTables& tables = layout.TablesOf(c.prefix);
        for (bool supplier : {true, false}) {
            std::string code = supplier ? "P9950" : "C9950";
            std::string sql = supplier ? kSupplierAddress : kCustomerAddress;
            std::string tableName = c.prefix + (supplier ? "DIRECCIONES_PROV_TBL" : "DIRECCIONES_CLIE_TBL");
            auto s = Logon(layout);
            // Does not go through Run, because the column names are read from the cursor. The
            // session s has to stay alive until the rows are fetched.
            auto cursor = s->Execute(ExpandMacros(sql, {{"TABLA", tableName}}), {{"CODIGO", OraValue::String(code)}});
            EXPECT_EQ(cursor->Columns()[2].name, supplier ? "DESPRO" : "DESCLI");
            auto rows = cursor->FetchAll();
            const auto& addresses = supplier ? tables.suppliers : tables.customers;
            // The code alone is not enough, since one code may have addresses of several types.
            // Code and type together form the key, so at most one row fits.
            auto fiscal = std::find_if(addresses.begin(), addresses.end(),
                                       [&](const FiscalAddressRow& a) { return a.code == code && a.tipoDireccion == "FISCAL"; });
            ASSERT_NE(fiscal, addresses.end());
            ASSERT_EQ(rows.size(), 1u) << layout.layout << " " << code;
            EXPECT_EQ(rows[0][2].AsString(), fiscal->name);
            EXPECT_EQ(rows[0][6].IsNull() ? "" : rows[0][6].AsString(), fiscal->cp);
            // The smaller twin code has only a delivery address.
            EXPECT_TRUE(Run(layout, sql, {{"TABLA", tableName}}, {{"CODIGO", OraValue::String(supplier ? "P9901" : "C9901")}}).empty());
        }
        // A company prefix without tables gives the server's error.
        try {
            Run(layout, kSupplierAddress, {{"TABLA", layout.schema + ".D99DIRECCIONES_PROV_TBL"}}, {{"CODIGO", OraValue::String("X")}});
            ADD_FAILURE();
        } catch (const EOraServerError& e) {
            EXPECT_EQ(e.Code(), kOraTableNotFound);
        }
    }
}

// The tables the application reads by key have the primary keys an ERP database gives them
// (the VAT register, read by company and period, has none of its own here), and the sample's
// rows keep them.
TEST_F(ApplicationStatementsTest, SampleTablesHaveTheirPrimaryKeys) {
    using Key = std::pair<std::string, std::vector<std::string>>;  // schema.table, key columns
    std::vector<Key> expected{{"ALMACEN.SV_ARTICULOS_TBL", {"CODART"}},
                              {"BELMIRA.CONFIG_EMPRESAS_TBL", {"CODEMP"}},
                              {"SARVENTO.CONFIG_EMPRESAS_TBL", {"CODEMP"}},
                              {"SARVENTO.CONFIG_EMPRESAS_PERIODOS_TBL", {"CODEMP", "PERIODO"}},
                              {"SARVENTO.CONFIG_EMPRESAS_GRUPOS_TBL", {"CODGRUPOEMP"}},
                              {"V19.SV_EMPRESAS_TBL", {"CODEMP"}},
                              {"V19.SV_EMPRESAS_PERIODOS_TBL", {"CODEMP", "PERIODO"}},
                              {"V19.SV_IMPUESTOS_TRATAMIENTOS_TBL", {"ID_TRAT_IMPUESTO"}},
                              {"V19.SV_RUA_INSTANCIA_TBL", {"ID_INSTANCIA"}},
                              {"V19.SV_ARTICULOS_TBL", {"CODART"}}};
    // Each prefix holds the schema, the dot and the start of the table name: "BELMIRA.D01" gives
    // BELMIRA.D01FORMAS_PAGO_TBL.
    for (const char* prefix : {"BELMIRA.D01", "BELMIRA.D03", "SRV_NORTE.SV_", "SRV_SUR.SV_", "V19.SV_"}) {
        expected.push_back({prefix + std::string("FORMAS_PAGO_TBL"), {"CODPAG"}});
        expected.push_back({prefix + std::string("DIRECCIONES_PROV_TBL"), {"CODPRO", "TIPO_DIRECCION"}});
        expected.push_back({prefix + std::string("DIRECCIONES_CLIE_TBL"), {"CODCLI", "TIPO_DIRECCION"}});
    }
    for (const auto& [table, columns] : expected) {
        const size_t dot = table.find('.');
        const std::string schema = table.substr(0, dot), name = table.substr(dot + 1);
        // Gathers every unique index of the table. The comparison below wants exactly one, so a
        // missing key, a second unique index or columns in another order all fail.
        std::vector<std::vector<std::string>> keys;
        for (const OraEngine::IndexInfo& index : engine->Indexes(schema))
            if (index.table == name && index.unique) keys.push_back(index.columns);
        EXPECT_EQ(keys, std::vector<std::vector<std::string>>{columns}) << table;
        // Every row keeps the key: no two share it.
        OraServerSession s(*engine);
        s.Logon("BELMIRA", "belmira");
        std::string list;
        for (const std::string& c : columns) list += (list.empty() ? "" : ", ") + c;
        // Returns one row for each key value held more than once, so an empty answer means no
        // duplicates. This tests the rows themselves, apart from what the index declares.
        EXPECT_TRUE(s.Execute("SELECT " + list + " FROM " + table + " GROUP BY " + list + " HAVING COUNT(*) > 1")
                        ->FetchAll()
                        .empty())
            << table;
    }
}

TEST(SampleErpTest, SameSeedSameData) {
    // Separate engines, so that no run meets tables left by another.
    OraEngine a, b, c;
    SampleErp first = GenerateSampleErp(a, {7, 40});
    SampleErp second = GenerateSampleErp(b, {7, 40});
    SampleErp other = GenerateSampleErp(c, {8, 40});
    // Covers the VAT register rows only, through four of their fields; a difference in another
    // table would not show.
    auto fingerprint = [](const SampleErp& erp) {
        std::string f;
        for (const SampleLayout& l : erp.layouts)
            for (const CompanyTables& t : l.tables)
                for (const VatRegisterRow& r : t.vatRegister)
                    f += r.cif + r.codclipro + r.totalFactura.ToString() + std::to_string(r.fecha.EpochSeconds()) + ";";
        return f;
    };
    EXPECT_EQ(fingerprint(first), fingerprint(second));
    // Equality alone would also hold for a generator that ignored its seed. Only the seed differs
    // here, 7 against 8.
    EXPECT_NE(fingerprint(first), fingerprint(other));
}

}  // namespace
