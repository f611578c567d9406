#include "testserver/OraEngine.h"
#include "testserver/OraError.h"
#include "testserver/OraTranslator.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// A server message is "ORA-", the code in at least five digits, ": " and the text; one of
// five digits reads back as it was written.
TEST(OraMessage, CodesInFiveDigitsAndBack) {
    struct Case {
        int code;
        const char* message;
    };
    const Case cases[] = {
        {0, "ORA-00000: t"},      {1, "ORA-00001: t"},      {942, "ORA-00942: t"},   {1403, "ORA-01403: t"},
        {10000, "ORA-10000: t"},  {28002, "ORA-28002: t"},  {99999, "ORA-99999: t"}, {100000, "ORA-100000: t"},
        {-1, "ORA--0001: t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(FormatOraMessage(c.code, "t"), c.message);
        int code = -7;
        std::string text;
        const bool fiveDigits = c.code >= 0 && c.code <= 99999;
        EXPECT_EQ(ParseOraMessage(c.message, code, text), fiveDigits);
        if (fiveDigits) {
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(text, "t");
        }
    }
    EXPECT_EQ(FormatOraMessage(1403, ""), "ORA-01403: ");
}

// Two schemas: the session user's SHOP and a second one it reads by qualified name.
class OraEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.CreateSchema("SHOP", "Secret1");
        engine.CreateSchema("OTHER", "x");
        engine.CreateTable("SHOP", {"ITEMS",
                                    {{"CODE", OraType::Varchar2, 10},
                                     {"NAME", OraType::Varchar2, 30},
                                     {"PRICE", OraType::Number, 12, 2},
                                     {"SOLD", OraType::Date},
                                     {"TERM", OraType::Varchar2, 4},
                                     {"FLAG", OraType::Varchar2, 1, 0, true}}});
        engine.CreateTable("SHOP", {"TERMS", {{"TERM", OraType::Varchar2, 4}, {"CASH", OraType::Varchar2, 1}}});
        engine.CreateTable("OTHER", {"NOTES", {{"CODE", OraType::Varchar2, 10}, {"TXT", OraType::Varchar2, 20}}});
        OraTableWriter items(engine, "SHOP", "ITEMS");
        auto s = [](const char* v) { return OraValue::String(v); };
        auto d = [](int y, int m, int day) { return OraValue::Date(OraDate::FromParts(y, m, day)); };
        items.Append({s("A1"), s("  Peña & Hijos "), OraValue::Float(1000.02), d(2015, 3, 31), s("CO"), s("S")});
        items.Append({s("A2"), s("Ibáñez, S.L."), OraValue::Float(2005.04), d(2015, 11, 2), s("TR"), s("N")});
        items.Append({s("B1"), s("-"), OraValue::Integer(-5), d(2015, 12, 31), s("ZZ"), s("")});
        items.Append({s("B2"), s(""), s("7.5"), d(2016, 1, 1), s(""), s("S")});
        OraTableWriter terms(engine, "SHOP", "TERMS");
        terms.Append({s("CO"), s("S")});
        terms.Append({s("TR"), s("N")});
        OraTableWriter notes(engine, "OTHER", "NOTES");
        notes.Append({s("A1"), s("nota")});
        session.Logon("shop", "SECRET1");
    }

    std::vector<std::vector<OraValue>> Rows(const std::string& sql, const OraBinds& binds = {}) {
        return session.Execute(sql, binds)->FetchAll();
    }
    // The single value of a one-row, one-column query, as text ("<null>" for NULL).
    std::string Scalar(const std::string& sql, const OraBinds& binds = {}) {
        auto rows = Rows(sql, binds);
        EXPECT_EQ(rows.size(), 1u) << sql;
        if (rows.size() != 1 || rows[0].empty()) return "<no row>";
        return rows[0][0].IsNull() ? "<null>" : rows[0][0].ToText();
    }
    int ErrorCode(const std::string& sql, const OraBinds& binds = {}) {
        try {
            Rows(sql, binds);
        } catch (const EOraServerError& e) {
            lastError = e.FullText();
            return e.Code();
        }
        return 0;
    }

    OraEngine engine;
    OraServerSession session{engine};
    std::string lastError;
};

TEST_F(OraEngineTest, LengthAndLengthBCountCharactersAndBytesOfTheDatabaseCharacterSet) {
    struct Case {
        int charset;
        const char* expression;
        const char* bytes;
    } cases[] = {
        {178, "LENGTHB('Pe\xC3\xB1" "a')", "4"},        // WE8MSWIN1252: a byte a character
        {873, "LENGTHB('Pe\xC3\xB1" "a')", "5"},        // AL32UTF8: ñ takes two
        {873, "LENGTHB('\xE2\x82\xAC')", "3"},      // the euro sign takes three
        {852, "LENGTHB('\xE4\xB8\xAD')", "2"},      // a double-byte set
        {873, "LENGTHB(NAME)", "14"},                  // "Ibáñez, S.L.": 12 characters
        {873, "LENGTHB(NULL)", "<null>"},
        // LENGTH counts characters in every set.
        {178, "LENGTH('Pe\xC3\xB1" "a')", "4"},
        {873, "LENGTH('Pe\xC3\xB1" "a')", "4"},
        {873, "LENGTH('\xE2\x82\xAC')", "1"},
        {852, "LENGTH('\xE4\xB8\xAD')", "1"},
        {873, "LENGTH(NAME)", "12"},
        {873, "LENGTH(NULL)", "<null>"},
        {873, "LENGTH('')", "<null>"},
        {873, "LENGTH(12.5)", "4"},
    };
    for (const Case& c : cases) {
        engine.SetDatabaseCharset(c.charset);
        EXPECT_EQ(Scalar(std::string("SELECT ") + c.expression + " FROM ITEMS WHERE CODE = 'A2'"), c.bytes)
            << c.charset << " " << c.expression;
    }
}

TEST_F(OraEngineTest, ScalarSemantics) {
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"TRIM('   ')", "<null>"},
        {"REPLACE('-', '-', '')", "<null>"},
        {"REPLACE('B-12-3', '-', '')", "B123"},
        {"REPLACE('abc', '', 'x')", "abc"},
        {"SUBSTR('ABCDEF', 0, 2)", "AB"},
        {"SUBSTR('ABCDEF', -2)", "EF"},
        {"SUBSTR('ABCDEF', -9)", "<null>"},
        {"SUBSTR('ABCDEF', 7)", "<null>"},
        {"SUBSTR('Peñas', 3, 2)", "ña"},
        {"SUBSTR(20150102, 5, 4)", "0102"},
        {"'A' || NULL || 'B'", "AB"},
        {"NULL || ''", "<null>"},
        {"DECODE(NULL, NULL, 'match', 'no')", "match"},
        {"DECODE('02', '01', 1, '02', 2, 0)", "2"},
        {"DECODE('09', '01', 1, 0)", "0"},
        {"DECODE(TO_CHAR(NULL), 'A', 'match', 'no')", "no"},
        {"DECODE(3, 1, 'one', 3, 'three')", "three"},
        {"DECODE(TO_CHAR(TO_DATE('05/03/2016', 'DD/MM/YYYY'), 'MM'), '02', 2, '03', 3, 0)", "3"},
        {"TO_CHAR(TO_DATE('05/03/0099', 'DD/MM/YYYY'), 'yyyy') || TO_CHAR(TO_DATE('05/03/0099', 'DD/MM/YYYY'), 'dd')",
         "009905"},
        {"DECODE(1, 0, 'a') || 'x'", "x"},
        {"CASE WHEN 'ñandú' LIKE 'ña%' THEN 1 ELSE 0 END", "1"},
        {"CASE WHEN 'ñandú' LIKE 'ñe%' THEN 1 ELSE 0 END", "0"},
        {"CASE WHEN 'abc' LIKE 'a_c%' THEN 1 ELSE 0 END", "1"},
        {"CASE WHEN '4751' LIKE '4751%' THEN 1 ELSE 0 END", "1"},
        {"CASE WHEN '475' LIKE '4751%' THEN 1 ELSE 0 END", "0"},
        {"NVL(NULL, 'x')", "x"},
        {"NVL('', 5)", "5"},
        {"TO_NUMBER('04') + 1", "5"},
        {"TO_NUMBER(' 3005.060 ')", "3005.06"},
        {"TO_CHAR(1000.02 + 2005.04)", "3005.06"},
        {"TO_CHAR(0.5)", ".5"},
        {"TO_CHAR(TO_DATE('31/12/2015', 'DD/MM/YYYY'), 'YYYY-MM-DD')", "2015-12-31"},
        {"TO_CHAR(TO_DATE('31/12/2015', 'DD/MM/YYYY') + 1, 'DD/MM/YYYY')", "01/01/2016"},
        {"TO_DATE('01/03/2016', 'DD/MM/YYYY') - TO_DATE('01/02/2016', 'DD/MM/YYYY')", "29"},
        {"7 / 2 * 2 - -1", "8"},
        {"CASE WHEN 1 = 2 THEN 'a' WHEN 2 = 2 THEN 'b' END", "b"},
        {"CASE 3 WHEN 3 THEN 'three' ELSE 'other' END", "three"},
    };
    for (const Case& c : cases) EXPECT_EQ(Scalar(std::string("SELECT ") + c.expression + " FROM DUAL"), c.expected) << c.expression;
}

TEST_F(OraEngineTest, ConditionsFollowTheServer) {
    struct Case {
        const char* condition;
        OraBinds binds;
        const char* codes;  // codes of the rows that satisfy it, in code order
    } cases[] = {
        {"PRICE = 1000.02", {}, "A1"},
        {"PRICE + 0 >= :LIMIT", {{"LIMIT", OraValue::Float(2005.04)}}, "A2"},
        {"NAME IS NULL", {}, "B2"},
        {"NAME = ''", {}, ""},
        {"CODE LIKE :P || '%'", {{":p", OraValue::String("A")}}, "A1,A2"},
        {"CODE LIKE 'a%'", {}, ""},
        {"CODE NOT LIKE :P", {{"P", OraValue::String("")}}, ""},
        {"TERM NOT LIKE 'C%'", {}, "A2,B1"},
        {"TO_NUMBER(TO_CHAR(SOLD, 'MM')) BETWEEN :D AND :H", {{"D", OraValue::Integer(3)}, {"H", OraValue::Integer(11)}}, "A1,A2"},
        {"TO_NUMBER(TO_CHAR(SOLD, 'MM')) BETWEEN 12 AND 1", {}, ""},
        {"PRICE IN (7.5, -5)", {}, "B1,B2"},
        {"CODE NOT IN ('A1', 'B1')", {}, "A2,B2"},
        {"PRICE > '100'", {}, "A1,A2"},
        {"SOLD >= TO_DATE('2015-12-31', 'YYYY-MM-DD')", {}, "B1,B2"},
        {"SOLD < SYSDATE", {}, "A1,A2,B1,B2"},
        {"FLAG = 'S'", {}, "A1,B2"},
        {"(:X IS NULL OR CODE = :X)", {{"X", OraValue::Null()}}, "A1,A2,B1,B2"},
        {"NOT (PRICE < 0) AND TRIM(NAME) = 'Peña & Hijos'", {}, "A1"},
    };
    for (const Case& c : cases) {
        std::string got;
        for (auto& row : Rows(std::string("SELECT CODE FROM ITEMS WHERE ") + c.condition + " ORDER BY CODE", c.binds))
            got += (got.empty() ? "" : ",") + row[0].AsString();
        EXPECT_EQ(got, c.codes) << c.condition;
    }
}

// Groups ordered by their computed text key come out as the server orders them, NULL last
// going up and first going down, whether the ORDER BY repeats the key, names its column or
// its position, and also where it asks for another NULL placement or another order. Such a
// key is grouped in SQLite in the order asked for, so the groups are sorted once.
TEST_F(OraEngineTest, GroupsOrderedByAComputedTextKey) {
    const std::string select = "SELECT TRIM(REPLACE(NAME, '-', '')) K, SUBSTR(CODE, 1, 1) L, COUNT(*) N FROM ITEMS ";
    const std::string key = "TRIM(REPLACE(NAME, '-', ''))";
    struct Case {
        std::string tail;
        const char* rows;
    };
    const Case cases[] = {
        {"GROUP BY " + key + ", SUBSTR(CODE, 1, 1) ORDER BY " + key + ", SUBSTR(CODE, 1, 1)",
         "Ibáñez, S.L./A/1 Peña & Hijos/A/1 <null>/B/2"},
        {"GROUP BY " + key + ", SUBSTR(CODE, 1, 1) ORDER BY K, L", "Ibáñez, S.L./A/1 Peña & Hijos/A/1 <null>/B/2"},
        {"GROUP BY " + key + ", SUBSTR(CODE, 1, 1) ORDER BY 1 DESC, 2", "<null>/B/2 Peña & Hijos/A/1 Ibáñez, S.L./A/1"},
        {"GROUP BY " + key + ", SUBSTR(CODE, 1, 1) ORDER BY K NULLS FIRST, L", "<null>/B/2 Ibáñez, S.L./A/1 Peña & Hijos/A/1"},
        {"GROUP BY " + key + ", SUBSTR(CODE, 1, 1) ORDER BY K DESC NULLS LAST, L", "Peña & Hijos/A/1 Ibáñez, S.L./A/1 <null>/B/2"},
        {"GROUP BY " + key + ", SUBSTR(CODE, 1, 1) ORDER BY L DESC, K", "<null>/B/2 Ibáñez, S.L./A/1 Peña & Hijos/A/1"},
        {"GROUP BY " + key + ", SUBSTR(CODE, 1, 1) HAVING COUNT(*) < 2 ORDER BY K DESC, L DESC",
         "Peña & Hijos/A/1 Ibáñez, S.L./A/1"},
    };
    for (const Case& c : cases) {
        std::string got;
        for (const auto& row : Rows(select + c.tail)) {
            got += got.empty() ? "" : " ";
            for (size_t k = 0; k < row.size(); ++k)
                got += (k ? "/" : "") + (row[k].IsNull() ? std::string("<null>") : row[k].ToText());
        }
        EXPECT_EQ(got, c.rows) << c.tail;
    }
    const std::string plan = "EXPLAIN QUERY PLAN " + TranslateSelect(select + cases[0].tail, engine, "SHOP", {}).sql;
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(engine.Handle(), plan.c_str(), -1, &statement, nullptr), SQLITE_OK) << plan;
    std::string detail;
    while (sqlite3_step(statement) == SQLITE_ROW)
        detail += reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)) + std::string("; ");
    sqlite3_finalize(statement);
    EXPECT_EQ(detail.find("ORDER BY"), std::string::npos) << detail;
}

TEST_F(OraEngineTest, QueriesWithJoinsGroupsAndOrder) {
    // (+) keeps items without terms; HAVING may precede GROUP BY; NULL sorts last.
    auto rows = Rows(
        "SELECT I.FLAG, SUM(DECODE(T.CASH, 'S', I.PRICE, 0)) CASH, COUNT(*) N, MIN(I.NAME) FIRST_NAME "
        "FROM ITEMS I, TERMS T WHERE T.TERM (+)= I.TERM HAVING SUM(I.PRICE) > -10 GROUP BY I.FLAG ORDER BY 1");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0].AsString(), "N");
    EXPECT_EQ(rows[0][1].AsNumber().ToString(), "0");
    EXPECT_EQ(rows[1][0].AsString(), "S");
    EXPECT_EQ(rows[1][1].AsNumber().ToString(), "1000.02");
    EXPECT_EQ(rows[1][2].AsNumber().ToString(), "2");
    EXPECT_EQ(rows[1][3].AsString(), "  Peña & Hijos ");
    EXPECT_TRUE(rows[2][0].IsNull());

    auto cursor = session.Execute("SELECT DISTINCT SUBSTR(ITEMS.CODE, 1, 1) AS LETTER, n.TXT FROM ITEMS, OTHER.NOTES n "
                                  "WHERE n.CODE (+) = ITEMS.CODE ORDER BY SUBSTR(ITEMS.CODE, 1, 1) DESC");
    ASSERT_EQ(cursor->Columns().size(), 2u);
    EXPECT_EQ(cursor->Columns()[0].name, "LETTER");
    EXPECT_EQ(cursor->Columns()[1].name, "TXT");
    auto distinct = cursor->FetchAll();
    ASSERT_EQ(distinct.size(), 3u);
    EXPECT_EQ(distinct[0][0].AsString(), "B");
    EXPECT_EQ(distinct[1][1].AsString(), "nota");

    auto star = session.Execute("SELECT * FROM SHOP.ITEMS WHERE CODE = :C", {{"C", OraValue::String("A2")}});
    ASSERT_EQ(star->Columns().size(), 6u);
    EXPECT_EQ(star->Columns()[2].type, OraType::Number);
    EXPECT_EQ(star->Columns()[3].type, OraType::Date);
    ASSERT_TRUE(star->Next());
    EXPECT_EQ(star->Value("SOLD").AsDate(), OraDate::FromParts(2015, 11, 2));
    EXPECT_EQ(star->Value("PRICE").AsNumber(), OraNumber::FromDouble(2005.04));
    EXPECT_FALSE(star->Next());

    auto heading = session.Execute("SELECT SUBSTR(code, 1, 1), 'x' || code FROM ITEMS");
    EXPECT_EQ(heading->Columns()[0].name, "SUBSTR(CODE,1,1)");
    EXPECT_EQ(heading->Columns()[1].name, "'x'||CODE");
}

// A query run again is translated once and shared: it must still answer from the catalog,
// the binds and the dictionary as they are when it runs again.
TEST_F(OraEngineTest, AQueryRunAgainSeesTheCatalogBindsAndDictionaryOfNow) {
    session.Run("CREATE TABLE AGAIN (A NUMBER)");
    session.Run("INSERT INTO AGAIN VALUES (1)");
    const std::string all = "SELECT * FROM AGAIN";
    ASSERT_EQ(Rows(all).at(0).size(), 1u);
    const std::string columns = "SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'AGAIN'";
    EXPECT_EQ(Scalar(columns), "1");
    session.Run("DROP TABLE AGAIN");
    session.Run("CREATE TABLE AGAIN (A VARCHAR2(5), B NUMBER)");
    session.Run("INSERT INTO AGAIN VALUES ('x', 2)");
    auto rows = Rows(all);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 2u);
    EXPECT_EQ(rows[0][0].AsString(), "x");
    EXPECT_EQ(rows[0][1].AsNumber().ToString(), "2");
    EXPECT_EQ(Scalar(columns), "2");
    const std::string links = "SELECT COUNT(*) FROM ALL_DB_LINKS";
    EXPECT_EQ(Scalar(links), "0");
    engine.CreateDbLink("SHOP", "ELSEWHERE", "SCOTT");
    EXPECT_EQ(Scalar(links), "1");

    // The same text with a text bind: compared as a date, as the server converts it.
    const std::string after = "SELECT COUNT(*) FROM ITEMS WHERE SOLD > :D";
    EXPECT_EQ(Scalar(after, {{"D", OraValue::Date(OraDate::FromParts(2015, 12, 1))}}), "2");
    EXPECT_EQ(Scalar(after, {{"D", OraValue::String("01-DEC-15")}}), "2");
    EXPECT_EQ(Scalar(after, {{"D", OraValue::String("31-DEC-15")}}), "1");

    const std::string format = "SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'";
    EXPECT_EQ(Scalar(format), "DD-MON-RR");
    session.AlterSession("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD'");
    EXPECT_EQ(Scalar(format), "YYYY-MM-DD");

    // Another schema's user resolves the same text in its own schema.
    engine.CreateTable("OTHER", {"ITEMS", {{"CODE", OraType::Varchar2, 10}}});
    OraServerSession other(engine);
    other.Logon("OTHER", "x");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ITEMS"), "4");
    EXPECT_EQ(other.Execute("SELECT COUNT(*) FROM ITEMS")->FetchAll().at(0).at(0).ToText(), "0");
}

// The statements SQLite prepared for the engine's queries that are still alive on its
// connection, whether a cursor runs them or they wait for the next execute of their text.
int LiveStatements(OraEngine& engine) {
    int live = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(engine.Handle(), nullptr); s; s = sqlite3_next_stmt(engine.Handle(), s))
        ++live;
    return live;
}

// A query executed again runs the statement prepared for it before instead of preparing it
// anew; two cursors of one text open at once each have their own, and both stay for the
// executes that follow. A statement given back in the middle of its rows starts again.
TEST_F(OraEngineTest, AQueryExecutedAgainReusesItsPreparedStatement) {
    const std::string byCode = "SELECT NAME FROM ITEMS WHERE CODE = :C";
    ASSERT_EQ(Rows(byCode, {{"C", OraValue::String("A1")}}).size(), 1u);
    EXPECT_EQ(LiveStatements(engine), 1);
    for (const char* code : {"A2", "B1", "B2", "A1"}) {
        ASSERT_EQ(Rows(byCode, {{"C", OraValue::String(code)}}).size(), 1u) << code;
        EXPECT_EQ(LiveStatements(engine), 1) << code;
    }
    {
        auto first = session.Execute(byCode, {{"C", OraValue::String("A1")}});
        auto second = session.Execute(byCode, {{"C", OraValue::String("A2")}});
        EXPECT_EQ(LiveStatements(engine), 2);
    }
    for (int round = 0; round < 3; ++round) {
        auto first = session.Execute(byCode, {{"C", OraValue::String("B1")}});
        auto second = session.Execute(byCode, {{"C", OraValue::String("B2")}});
        EXPECT_EQ(LiveStatements(engine), 2);
    }

    const std::string all = "SELECT CODE FROM ITEMS ORDER BY CODE";
    auto half = session.Execute(all);
    ASSERT_TRUE(half->Next());
    ASSERT_TRUE(half->Next());
    half.reset();
    auto rows = Rows(all);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0].AsString(), "A1");
    EXPECT_EQ(rows[3][0].AsString(), "B2");
}

// Two cursors of one text, each with its own bind, fetched in turns: each gives its own rows,
// all of them, whichever statement the other one runs.
TEST_F(OraEngineTest, TwoCursorsOfOneTextFetchedInTurnsGiveEachItsOwnRows) {
    const std::string since = "SELECT CODE FROM ITEMS WHERE SOLD >= :D ORDER BY CODE";
    auto date = [](int y, int m, int d) { return OraBinds{{"D", OraValue::Date(OraDate::FromParts(y, m, d))}}; };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto early = session.Execute(since, date(2015, 1, 1));
        auto late = session.Execute(since, date(2015, 12, 1));
        std::vector<std::string> fromEarly, fromLate;
        for (bool more = true; more;) {
            more = false;
            if (early->Next()) {
                fromEarly.push_back(early->Value(0).AsString());
                more = true;
            }
            if (late->Next()) {
                fromLate.push_back(late->Value(0).AsString());
                more = true;
            }
        }
        EXPECT_EQ(fromEarly, (std::vector<std::string>{"A1", "A2", "B1", "B2"}));
        EXPECT_EQ(fromLate, (std::vector<std::string>{"B1", "B2"}));
    }
}

// Each row fetched is read over the last one: a text longer, shorter or NULL after another is the
// row's own value, in a column and in a computed one, and no row is left once the data ends.
TEST_F(OraEngineTest, EachFetchedRowHasItsOwnValuesWhateverTheRowBeforeHeld) {
    engine.CreateTable("SHOP", {"TEXTS", {{"N", OraType::Number, 2}, {"T", OraType::Varchar2, 60}}});
    const std::vector<std::string> texts = {"Distribuciones Ib\xC3\xA9ricas del Guadalquivir", "ab", "",
                                            "Almazara del Genil, Sociedad Limitada", "\xC3\xA9", "", "xyz"};
    OraTableWriter writer(engine, "SHOP", "TEXTS");
    for (size_t k = 0; k < texts.size(); ++k) writer.Append({OraValue::Integer(Int64(k)), OraValue::String(texts[k])});
    auto cursor = session.Execute("SELECT T, DECODE(N, 0, T, 2, T, 4, T, 6, T, NULL) AS EVEN FROM TEXTS ORDER BY N");
    for (size_t k = 0; k < texts.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(cursor->Next());
        EXPECT_EQ(cursor->Value(0), OraValue::String(texts[k]));
        EXPECT_EQ(cursor->Value(1), k % 2 == 0 ? OraValue::String(texts[k]) : OraValue::Null());
    }
    EXPECT_FALSE(cursor->Next());
    EXPECT_TRUE(cursor->Row().empty());
    EXPECT_FALSE(cursor->Next());
}

// One text executed again and again with other binds answers each bind's rows: a bind that
// finds nothing after one that found a row finds nothing, NULL finds nothing, and a bind of
// another type (text for a price) is compared as the server converts it.
TEST_F(OraEngineTest, AQueryExecutedWithOtherBindsAnswersEachBind) {
    const std::string byCode = "SELECT NAME FROM ITEMS WHERE CODE = :K";
    const std::string byPrice = "SELECT NAME FROM ITEMS WHERE PRICE = :K";
    struct Case {
        const std::string& sql;
        OraValue key;
        const char* name;  // null: no row
    } cases[] = {
        {byCode, OraValue::String("A2"), "Ibáñez, S.L."},
        {byCode, OraValue::String("ZZ"), nullptr},
        {byCode, OraValue::String("B1"), "-"},
        {byCode, OraValue::Null(), nullptr},
        {byCode, OraValue::String("A1"), "  Peña & Hijos "},
        {byCode, OraValue::String(""), nullptr},
        {byPrice, OraValue::Float(1000.02), "  Peña & Hijos "},
        {byPrice, OraValue::Integer(6), nullptr},
        {byPrice, OraValue::Integer(-5), "-"},
        {byPrice, OraValue::String("7.5"), ""},
        {byPrice, OraValue::String("7.6"), nullptr},
        {byPrice, OraValue::Float(2005.04), "Ibáñez, S.L."},
        {byPrice, OraValue::Null(), nullptr},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sql + " with " + (c.key.IsNull() ? std::string("NULL") : c.key.ToText()));
            auto rows = Rows(c.sql, {{"K", c.key}});
            if (!c.name) {
                EXPECT_TRUE(rows.empty());
                continue;
            }
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0][0].IsNull() ? std::string() : rows[0][0].AsString(), c.name);
        }
    }
}

// The descriptions of a query's columns come with its shared translation: executes of the
// same text describe the columns alike, and once the table is created again with the same
// names but other sizes and types, they describe the new ones.
TEST_F(OraEngineTest, AQueryRunAgainDescribesItsColumnsAsTheTableNowIs) {
    const std::string all = "SELECT ID, A FROM SIZES WHERE ID = :ID";
    const OraBinds binds{{"ID", OraValue::Integer(1)}};
    auto described = [](const OraResultCursor& cursor) {
        std::string out;
        for (const OraColumnDesc& c : cursor.Columns())
            out += c.name + " " +
                   (c.type == OraType::Number ? "NUMBER" : c.type == OraType::Varchar2 ? "TEXT" : "OTHER") + "(" + std::to_string(c.size) + "," + std::to_string(c.scale) +
                   ")" + (c.notNull ? " not null" : "") + (c.fixedChar ? " char" : "") + ";";
        return out;
    };
    session.Run("CREATE TABLE SIZES (ID NUMBER(4) NOT NULL, A VARCHAR2(5))");
    auto first = session.Execute(all, binds);
    auto second = session.Execute(all, binds);
    EXPECT_EQ(described(*first), "ID NUMBER(4,0) not null;A TEXT(5,0);");
    EXPECT_EQ(described(*second), described(*first));
    first.reset();
    second.reset();
    session.Run("DROP TABLE SIZES");
    session.Run("CREATE TABLE SIZES (ID NUMBER(9, 2), A CHAR(3))");
    EXPECT_EQ(described(*session.Execute(all, binds)), "ID NUMBER(9,2);A TEXT(3,0) char;");
    session.Run("DROP TABLE SIZES");
}

// A bind answers by its name in any spelling, with or without the colon, whether the query is
// translated for it or found again.
TEST_F(OraEngineTest, ABindAnswersByItsNameInAnySpelling) {
    const std::string query = "SELECT NAME FROM ITEMS WHERE CODE = :K";
    for (int round = 0; round < 2; ++round)
        for (const char* name : {"K", "k", ":K", ":k", "K"}) {
            SCOPED_TRACE(std::string(name) + " in round " + std::to_string(round));
            const auto rows = Rows(query, {{name, OraValue::String("A2")}});
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0][0], OraValue::String("Ibáñez, S.L."));
        }
}

// The same text executed again and again from one session answers from the table its name
// finds in the current schema of each execute.
TEST_F(OraEngineTest, AQueryExecutedAgainReadsTheTableOfTheCurrentSchema) {
    for (const char* schema : {"SHOP", "OTHER"}) {
        engine.CreateTable(schema, {"PLACES", {{"A", OraType::Varchar2, 10}}});
        OraTableWriter(engine, schema, "PLACES").Append({OraValue::String(schema)});
    }
    const std::string query = "SELECT A FROM PLACES WHERE A IS NOT NULL";
    for (const char* schema : {"SHOP", "SHOP", "OTHER", "OTHER", "SHOP"}) {
        SCOPED_TRACE(schema);
        session.AlterSession(std::string("ALTER SESSION SET CURRENT_SCHEMA = ") + schema);
        const auto rows = Rows(query);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], OraValue::String(schema));
    }
}

// A describe without executing answers the columns as the catalog and the session's schema are
// now: the same text described again, after its table was created again with other columns,
// and from another current schema where the name is another table.
TEST_F(OraEngineTest, ADescribeAnswersTheColumnsOfNow) {
    auto names = [](const std::vector<OraColumnDesc>& columns) {
        std::string out;
        for (const OraColumnDesc& c : columns)
            out += c.name + (c.type == OraType::Number ? ":N" : c.type == OraType::Varchar2 ? ":T" : ":D") + "(" +
                   std::to_string(c.size) + ");";
        return out;
    };
    const std::string all = "SELECT * FROM SHAPES WHERE ID >= :ID";
    session.Run("CREATE TABLE SHAPES (ID NUMBER(4), A VARCHAR2(5))");
    engine.CreateTable("OTHER", {"SHAPES", {{"ID", OraType::Number, 2}, {"WHEN", OraType::Date}}});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        session.AlterSession("ALTER SESSION SET CURRENT_SCHEMA = SHOP");
        EXPECT_EQ(names(session.Describe(all)), "ID:N(4);A:T(5);");
        EXPECT_EQ(names(session.Describe(all)), "ID:N(4);A:T(5);");
        session.AlterSession("ALTER SESSION SET CURRENT_SCHEMA = OTHER");
        EXPECT_EQ(names(session.Describe(all)), "ID:N(2);WHEN:D(0);");
    }
    session.AlterSession("ALTER SESSION SET CURRENT_SCHEMA = SHOP");
    session.Run("DROP TABLE SHAPES");
    session.Run("CREATE TABLE SHAPES (ID NUMBER(6), B NUMBER(3), C VARCHAR2(7))");
    EXPECT_EQ(names(session.Describe(all)), "ID:N(6);B:N(3);C:T(7);");
    session.Run("DROP TABLE SHAPES");
    try {
        session.Describe(all);
        ADD_FAILURE() << "a describe of a dropped table succeeded";
    } catch (const EOraServerError& e) {
        EXPECT_EQ(e.Code(), 942);
    }
}

// The same text after its table was dropped and created again with other columns answers
// with the new columns and rows, whether its cursor was closed before the drop or was still
// open through it; the same after the table went and came back through the engine.
TEST_F(OraEngineTest, AQueryAfterItsTableWasCreatedAgainAnswersFromTheNewTable) {
    const std::string all = "SELECT * FROM AGAIN WHERE ID >= :ID";
    const OraBinds binds{{"ID", OraValue::Integer(1)}};
    for (bool openThroughDrop : {false, true}) {
        SCOPED_TRACE(openThroughDrop ? "cursor open through the drop" : "cursor closed before the drop");
        session.Run("CREATE TABLE AGAIN (ID NUMBER, A VARCHAR2(5))");
        session.Run("INSERT INTO AGAIN VALUES (1, 'old')");
        std::unique_ptr<OraResultCursor> cursor = session.Execute(all, binds);
        ASSERT_TRUE(cursor->Next());
        ASSERT_EQ(cursor->Row().size(), 2u);
        if (!openThroughDrop) cursor.reset();
        session.Run("DROP TABLE AGAIN");
        session.Run("CREATE TABLE AGAIN (ID NUMBER, B NUMBER, C VARCHAR2(5))");
        session.Run("INSERT INTO AGAIN VALUES (2, 20, 'new')");
        session.Run("INSERT INTO AGAIN VALUES (3, 30, 'newer')");
        cursor.reset();
        auto again = session.Execute(all, binds);
        ASSERT_EQ(again->Columns().size(), 3u);
        EXPECT_EQ(again->Columns()[1].name, "B");
        auto rows = again->FetchAll();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][1].AsNumber().ToString(), "20");
        EXPECT_EQ(rows[1][2].AsString(), "newer");
        again.reset();
        session.Run("DROP TABLE AGAIN");
        EXPECT_THROW(session.Execute(all, binds), EOraServerError);
    }

    const std::string terms = "SELECT * FROM TERMS WHERE TERM = :T";
    ASSERT_EQ(Rows(terms, {{"T", OraValue::String("CO")}}).size(), 1u);
    engine.DropTable("SHOP", "TERMS");
    engine.CreateTable("SHOP", {"TERMS", {{"TERM", OraType::Varchar2, 4}}});
    OraTableWriter writer(engine, "SHOP", "TERMS");
    writer.Append({OraValue::String("CO")});
    auto rows = Rows(terms, {{"T", OraValue::String("CO")}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].size(), 1u);
}

// More distinct texts than the engine keeps statements for, run in turn and again: each
// answers its own result, and the statements kept between executes stay few.
TEST_F(OraEngineTest, MoreTextsThanTheKeptStatementsAllAnswer) {
    constexpr int kTexts = 150;
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < kTexts; ++k) {
            const std::string sql = "SELECT :V + " + std::to_string(k) + " FROM DUAL";
            ASSERT_EQ(Scalar(sql, {{"V", OraValue::Integer(1000 * round)}}), std::to_string(1000 * round + k)) << sql;
        }
        EXPECT_LT(LiveStatements(engine), kTexts / 2);
    }
}

// A cursor may outlive its engine: the engine lets go of the statements it kept as it closes,
// and the cursor finalizes its own without handing it back.
TEST(OraEngineKeptStatementsTest, ACursorOutlivesItsEngine) {
    auto engine = std::make_unique<OraEngine>();
    engine->CreateSchema("SHOP", "x");
    engine->CreateTable("SHOP", {"ITEMS", {{"CODE", OraType::Varchar2, 10}}});
    OraTableWriter(*engine, "SHOP", "ITEMS").Append({OraValue::String("A1")});
    auto session = std::make_unique<OraServerSession>(*engine);
    session->Logon("SHOP", "x");
    const std::string sql = "SELECT CODE FROM ITEMS WHERE CODE = :C";
    ASSERT_EQ(session->Execute(sql, {{"C", OraValue::String("A1")}})->FetchAll().size(), 1u);
    std::unique_ptr<OraResultCursor> open = session->Execute(sql, {{"C", OraValue::String("A1")}});
    std::unique_ptr<OraResultCursor> other = session->Execute(sql, {{"C", OraValue::String("A1")}});
    ASSERT_TRUE(other->Next());
    session.reset();
    engine.reset();
    open.reset();
    other.reset();
}

// Numbers sort by their value in either of the stand-in's forms: millionths in 64 bits, and the
// wide form of values with more decimals or beyond about 9.2e12, next to each other and tied
// with a neighbour in millionths. NULL sorts last ascending and first descending.
TEST_F(OraEngineTest, NumbersSortByTheirValue) {
    session.Run("CREATE TABLE NUMS (ID NUMBER(3), N NUMBER)");
    const std::vector<std::pair<int, const char*>> values{
        {1, "NULL"},
        {2, "-1E125"},
        {3, "-123456789012345678901234567890"},
        {4, "-9999999999999.5"},
        {5, "-5.1"},
        {6, "-5"},
        {7, "-0.0000001"},
        {8, "0"},
        {9, "0.0000001"},
        {10, "0.000001"},
        {11, "0.0000015"},
        {12, "0.99999999999999999999"},
        {13, "0.999999"},
        {14, "1"},
        {15, "1.0000000000000000000000000000000000001"},
        {16, "9999999999999.5"},
        {17, "123456789012345678901234567890"},
        {18, "1E125"},
        {19, "1000000000000"},
        {20, "1000000000000.0000001"},
        {21, "999999999999.9999999"},
        {22, "-5"},
    };
    for (const auto& [id, n] : values)
        session.Run("INSERT INTO NUMS VALUES (" + std::to_string(id) + ", " + n + ")");
    // Written from the values above, least first.
    const std::vector<int> ascending{2, 3, 4, 5, 6, 22, 7, 8, 9, 10, 11, 13, 12, 14, 15, 21, 19, 20, 16, 17, 18};
    auto ids = [&](const std::string& sql) {
        std::vector<int> got;
        for (const auto& row : Rows(sql)) got.push_back(int(row[0].AsNumber().Truncated()));
        return got;
    };
    std::vector<int> nullsLast = ascending, nullsFirst{1}, descending{1};
    nullsLast.push_back(1);
    nullsFirst.insert(nullsFirst.end(), ascending.begin(), ascending.end());
    for (auto it = ascending.rbegin(); it != ascending.rend(); ++it) descending.push_back(*it);
    auto twice = std::find(descending.begin(), descending.end(), 22);  // -5 twice: by ID, 6 first
    std::iter_swap(twice, twice + 1);
    std::vector<int> descendingNullsLast(descending.begin() + 1, descending.end());
    descendingNullsLast.push_back(1);
    struct Case {
        const char* sql;
        const std::vector<int>* expected;
    };
    const Case cases[] = {
        {"SELECT ID FROM NUMS ORDER BY N, ID", &nullsLast},
        {"SELECT ID FROM NUMS ORDER BY N NULLS FIRST, ID", &nullsFirst},
        {"SELECT ID FROM NUMS ORDER BY N DESC, ID", &descending},
        {"SELECT ID FROM NUMS ORDER BY N DESC NULLS LAST, ID", &descendingNullsLast},
        {"SELECT ID, N FROM NUMS ORDER BY 2, 1", &nullsLast},
        {"SELECT ID FROM NUMS ORDER BY N * 1, ID", &nullsLast},
        {"SELECT ID, N FROM NUMS WHERE ID <= 11 UNION ALL SELECT ID, N FROM NUMS WHERE ID > 11 ORDER BY 2, 1", &nullsLast},
        {"SELECT ID, N FROM NUMS WHERE ID <= 11 UNION ALL SELECT ID, N FROM NUMS WHERE ID > 11 ORDER BY 2 DESC, 1",
         &descending},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(c.sql), *c.expected) << c.sql;

    // Comparisons with a wide value among amounts of more than 1e12, as with the others.
    struct Comparison {
        const char* condition;
        std::vector<int> expected;  // in ascending order of N
    };
    const Comparison comparisons[] = {
        {"N > 999999999999.9999999", {19, 20, 16, 17, 18}},
        {"N >= 1000000000000.0000001", {20, 16, 17, 18}},
        {"N < 1000000000000.0000001 AND N > 1", {15, 21, 19}},
        {"N <= 1000000000000 AND N >= 0.99999999999999999999", {12, 14, 15, 21, 19}},
        {"N BETWEEN -5 AND 0.0000001", {6, 22, 7, 8, 9}},
        {"N > -9999999999999.5 AND N < -5", {5}},
        {"N > 5000000000000.0000001", {16, 17, 18}},
    };
    for (const Comparison& c : comparisons)
        EXPECT_EQ(ids(std::string("SELECT ID FROM NUMS WHERE ") + c.condition + " ORDER BY N, ID"), c.expected)
            << c.condition;
}

// A text derived from a column without lengthening it is described with the column's length,
// as the server does; anything that may grow it, or a fixed-length column trimmed into a
// variable one, has no declared length.
TEST_F(OraEngineTest, DescribedLengthOfTextsDerivedFromAColumn) {
    struct Case {
        const char* expression;
        bool declared;
        int size;
    };
    const Case cases[] = {{"MIN(NAME)", true, 30},
                          {"MAX(CODE)", true, 10},
                          {"TRIM(NAME)", true, 30},
                          {"MIN(TRIM(TERM))", true, 4},
                          {"TRIM(REPLACE(CODE, '-', ''))", true, 10},
                          {"REPLACE(CODE, 'AB', 'C')", true, 10},
                          {"REPLACE(CODE, 'A', 'BC')", false, 0},
                          {"REPLACE(CODE, NAME, '')", false, 0},
                          {"TRIM(FLAG)", false, 0},
                          {"UPPER(NAME)", false, 0},
                          {"NAME || 'x'", false, 0}};
    for (const Case& c : cases) {
        auto cursor = session.Execute(std::string("SELECT ") + c.expression + " FROM ITEMS");
        const OraColumnDesc& d = cursor->Columns().at(0);
        EXPECT_EQ(!d.computed, c.declared) << c.expression;
        if (c.declared) {
            EXPECT_EQ(d.size, c.size) << c.expression;
        }
    }
}

TEST_F(OraEngineTest, ErrorsAsTheServerGivesThem) {
    // Nesting far past any real statement is refused instead of exhausting the stack.
    const std::string deepParentheses =
        "SELECT " + std::string(100000, '(') + "1" + std::string(100000, ')') + " FROM ITEMS";
    std::string deepNots = "SELECT CODE FROM ITEMS WHERE ";
    for (int i = 0; i < 100000; ++i) deepNots += "NOT ";
    deepNots += "CODE = 'A1'";
    std::string deepSigns = "SELECT ";
    for (int i = 0; i < 100000; ++i) deepSigns += "- ";
    deepSigns += "1 FROM ITEMS";
    const std::string fiftyDeep = "SELECT " + std::string(50, '(') + "1" + std::string(50, ')') + " FROM ITEMS";
    EXPECT_EQ(ErrorCode(fiftyDeep, {}), 0) << lastError;
    struct Case {
        const char* sql;
        OraBinds binds;
        int code;
        const char* text;  // full text, or "" to check the code only
    } cases[] = {
        {"SELECT * FROM MISSING", {}, 942, "ORA-00942: table or view does not exist"},
        {"SELECT * FROM NOBODY.ITEMS", {}, 942, ""},
        {"SELECT I.XYZ FROM ITEMS I", {}, 904, "ORA-00904: \"I\".\"XYZ\": invalid identifier"},
        {"SELECT XYZ FROM ITEMS", {}, 904, "ORA-00904: \"XYZ\": invalid identifier"},
        {"SELECT FOO(CODE) FROM ITEMS", {}, 904, ""},
        {"SELECT TERM FROM ITEMS, TERMS", {}, 918, ""},
        {"SELECT CODE, SUM(PRICE) FROM ITEMS GROUP BY FLAG", {}, 979, ""},
        {"SELECT CODE, SUM(PRICE) FROM ITEMS", {}, 937, ""},
        {"SELECT CODE FROM ITEMS WHERE SUM(PRICE) > 0", {}, 934, ""},
        {"SELECT DISTINCT CODE FROM ITEMS ORDER BY NAME", {}, 1791, ""},
        {"SELECT CODE FROM ITEMS WHERE CODE = :A", {}, 1008, "ORA-01008: not all variables bound"},
        {"SELECT CODE FROM ITEMS", {{"A", OraValue::Integer(1)}}, 1036, ""},
        {"SELECT TO_NUMBER(NAME) FROM ITEMS", {}, 1722, "ORA-01722: invalid number"},
        {"SELECT CODE FROM ITEMS WHERE SOLD = 1", {}, 932, ""},
        {"SELECT CODE FROM ITEMS, TERMS WHERE ITEMS.TERM (+) = TERMS.TERM (+)", {}, 1468, ""},
        {"SELECT CODE FROM ITEMS I, TERMS T WHERE I.TERM (+) = T.TERM OR I.CODE = 'A1'", {}, 1719, ""},
        {"SELECT CODE FROM ITEMS WHERE CODE", {}, 920, ""},
        {"SELECT CODE FROM ITEMS;", {}, 911, ""},
        {"SELECT CODE ITEMS", {}, 923, ""},
        {"SELECT SUBSTR(CODE FROM ITEMS", {}, 907, ""},
        {"SELECT CODE FROM ITEMS WHERE NAME = 'abc", {}, 1756, ""},
        {"UPDATE ITEMS SET PRICE = 0", {}, 3001, ""},
        {"SELECT CODE FROM ITEMS START WITH CODE = 'A1' CONNECT BY PRIOR CODE = NAME", {}, 3001, ""},
        {"SELECT CODE FROM ITEMS WHERE CODE IN (SELECT TERM FROM TERMS)", {}, 3001, ""},
        {"SELECT ROWNUM FROM ITEMS", {}, 3001, ""},
        {"SELECT CODE FROM ITEMS I JOIN TERMS T ON I.TERM = T.TERM", {}, 3001, ""},
        {"FROB THE DATABASE", {}, 900, "ORA-00900: invalid SQL statement"},
        {deepParentheses.c_str(), {}, 3001, ""},
        {deepNots.c_str(), {}, 3001, ""},
        {deepSigns.c_str(), {}, 3001, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorCode(c.sql, c.binds), c.code) << c.sql << " -> " << lastError;
        if (*c.text) {
            EXPECT_EQ(lastError, c.text) << c.sql;
        }
    }
}

TEST_F(OraEngineTest, LogonChecksUserAndPassword) {
    OraServerSession other(engine);
    EXPECT_NO_THROW(other.Logon("Shop", "secret1"));
    EXPECT_EQ(other.User(), "SHOP");
    for (auto [user, password] : {std::pair{"SHOP", "wrong"}, std::pair{"NOBODY", "x"}, std::pair{"", ""}}) {
        try {
            other.Logon(user, password);
            ADD_FAILURE() << user;
        } catch (const EOraServerError& e) {
            EXPECT_EQ(e.FullText(), "ORA-01017: invalid username/password; logon denied");
        }
        EXPECT_FALSE(other.LoggedOn());
    }
    EXPECT_EQ(ErrorCode("SELECT 1 FROM DUAL"), 0);
    OraServerSession anonymous(engine);
    EXPECT_THROW(anonymous.Execute("SELECT 1 FROM DUAL"), EOraServerError);
}

TEST_F(OraEngineTest, InsertsConvertAndCheckValues) {
    OraTableWriter items(engine, "SHOP", "ITEMS");
    auto s = [](const char* v) { return OraValue::String(v); };
    auto code = [&](const std::vector<OraValue>& row) {
        try {
            items.Append(row);
        } catch (const EOraServerError& e) {
            return e.Code();
        }
        return 0;
    };
    EXPECT_EQ(code({s("C1"), s("x"), s("abc"), OraValue(), s(""), s("")}), 1722);
    EXPECT_EQ(code({s("C1234567890"), s("x"), OraValue(), OraValue(), s(""), s("")}), 12899);
    EXPECT_EQ(code({s("C1")}), 947);
    EXPECT_EQ(code({s("C2"), s("x"), OraValue(), s("05-JAN-15"), s(""), s("")}), 0);
    EXPECT_EQ(Scalar("SELECT TO_CHAR(SOLD, 'DD/MM/YYYY') FROM ITEMS WHERE CODE = 'C2'"), "05/01/2015");
    EXPECT_EQ(Scalar("SELECT FLAG || '|' FROM ITEMS WHERE CODE = 'C2'"), "|");
}

// A sum past the amounts' range is exact, as any NUMBER; only one past the type's range is an
// error.
// The amounts are in a NUMBER column without precision: one of NUMBER(12,2) would refuse them.
TEST_F(OraEngineTest, ASumPastTheAmountsRangeIsExactAndPastTheTypeAnError) {
    engine.CreateTable("SHOP", {"TOTALS", {{"CODE", OraType::Varchar2, 10}, {"AMOUNT", OraType::Number}}});
    OraTableWriter totals(engine, "SHOP", "TOTALS");
    for (int k = 0; k < 2; ++k) totals.Append({OraValue::String("Z"), OraValue::Number(OraNumber::Parse("9000000000000"))});
    EXPECT_EQ(Scalar("SELECT TO_CHAR(SUM(AMOUNT)) FROM TOTALS WHERE CODE = 'Z'"), "18000000000000");
    for (int k = 0; k < 2; ++k) totals.Append({OraValue::String("Y"), OraValue::Number(OraNumber::Parse("9e125"))});
    EXPECT_EQ(ErrorCode("SELECT SUM(AMOUNT) FROM TOTALS WHERE CODE = 'Y'"), 1426);
}

}  // namespace

// A schema's file written by other hands may hold empty texts, as a tool that is not the
// server writes them: the server holds NULL there, and the statements must meet NULL, so that
// "IS NOT NULL" leaves such a row out and TRIM of a blank groups with it, as on the server.
TEST(OraEngineSchemaFileTest, AnEmptyTextInTheFileIsNull) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("qv_empty_text_" + std::to_string(::getpid()) + ".db")).string();
    std::filesystem::remove(file);
    {
        OraEngine first;
        first.CreateSchema("SHOP", "x", file);
        first.CreateTable("SHOP", {"ITEMS", {{"CODE", OraType::Varchar2, 10}, {"CIF", OraType::Varchar2, 20}}});
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO ITEMS VALUES ('A1', ''), ('A2', ' '), ('A3', '-'), ('A4', 'B12345674')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    OraEngine engine;
    engine.CreateSchema("SHOP", "x", file);
    OraServerSession session(engine);
    session.Logon("SHOP", "x");
    auto codes = [&](const std::string& where) {
        std::vector<std::string> found;
        for (const auto& row : session.Execute("SELECT CODE FROM ITEMS WHERE " + where + " ORDER BY CODE")->FetchAll())
            found.push_back(row[0].AsString());
        return found;
    };
    EXPECT_EQ(codes("CIF IS NULL"), std::vector<std::string>{"A1"});
    EXPECT_EQ(codes("CIF IS NOT NULL"), (std::vector<std::string>{"A2", "A3", "A4"}));
    EXPECT_EQ(codes("TRIM(REPLACE(CIF, '-', '')) IS NULL"), (std::vector<std::string>{"A1", "A2", "A3"}));
    std::filesystem::remove(file);
}
