// NUMBER values of every size in one column, read through the client in direct mode from the
// stand-in: sums, extremes, averages, ordering and comparisons over amounts and over values of
// 38 digits or of magnitudes far from the amounts' alike, quotients and products to the type's
// 38 digits, and a result past the type's range (or a date past the years held) refused with
// the server's error.
#include "OraDirectSupport.h"

#include <string>
#include <vector>

namespace {

// Amounts and values of other sizes, mixed: their order by N is 3, 6, 8, 4, 5, 1, 7, 2.
const struct TStoredNumber {
    int id;
    const char* value;
} StoredNumbers[] = {
    {1, "5"},      {2, "1e20"},     {3, "-1e20"}, {4, "0.0000001"}, {5, "0.000001"},
    {6, "-2.5"},   {7, "12345678901234567890.5"}, {8, "0"},
};

class OraWideNumberTest : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"MIXED", {{"ID", OraType::Number, 4, 0}, {"N", OraType::Number}}});
        OraTableWriter w(*engine, "SCOTT", "MIXED");
        for (const TStoredNumber& n : StoredNumbers)
            w.Append({OraValue::Integer(n.id), OraValue::Number(OraNumber::Parse(n.value))});
        // Amounts whose sum passes the scaled form's range.
        engine->CreateTable("SCOTT", TableDef{"LARGE", {{"N", OraType::Number}}});
        OraTableWriter l(*engine, "SCOTT", "LARGE");
        l.Append({OraValue::Number(OraNumber::Parse("9000000000000"))});
        l.Append({OraValue::Number(OraNumber::Parse("9000000000000"))});
        engine->CreateTable("SCOTT", TableDef{"HUGE", {{"N", OraType::Number}}});
        OraTableWriter h(*engine, "SCOTT", "HUGE");
        h.Append({OraValue::Number(OraNumber::Parse("9e125"))});
        h.Append({OraValue::Number(OraNumber::Parse("9e125"))});
    }
    void SetUp() override {
        OraDirectTest::SetUp();
        StartListener();
        c = Connected();
    }

    // The rows' first column as the client reads it into text, one line per row.
    std::string Rows(const String& sql) {
        std::string all;
        for (const String& row : QueryTexts(c, sql)) all += (all.empty() ? "" : " ") + StringToUtf8(row);
        return all;
    }

    TOCIConnection* c = nullptr;
};

}  // namespace

// The server's order and arithmetic over the whole range of the type, whatever form a value
// takes in the stand-in.
TEST_F(OraWideNumberTest, AggregatesOrderingAndComparisonsSpanEverySize) {
    const struct TCase {
        const char16_t* sql;
        const char* rows;
    } cases[] = {
        {u"SELECT TO_CHAR(SUM(N)) FROM MIXED", "12345678901234567893.0000011"},
        {u"SELECT TO_CHAR(MIN(N)) FROM MIXED", "-100000000000000000000"},
        {u"SELECT TO_CHAR(MAX(N)) FROM MIXED", "100000000000000000000"},
        {u"SELECT TO_CHAR(AVG(N)) FROM MIXED", "1543209862654320986.6250001375"},
        {u"SELECT TO_CHAR(SUM(DISTINCT N)) FROM MIXED WHERE ID IN (1, 4, 5)", "5.0000011"},
        {u"SELECT TO_CHAR(MIN(N)) FROM MIXED WHERE N > 0", ".0000001"},
        {u"SELECT TO_CHAR(MAX(N)) FROM MIXED WHERE N < 1e20", "12345678901234567890.5"},
        {u"SELECT ID FROM MIXED ORDER BY N", "3 6 8 4 5 1 7 2"},
        {u"SELECT ID FROM MIXED ORDER BY N DESC", "2 7 1 5 4 8 6 3"},
        {u"SELECT ID FROM MIXED ORDER BY 0 - N", "2 7 1 5 4 8 6 3"},
        {u"SELECT TO_CHAR(N), N FROM MIXED WHERE ID IN (2, 3, 4, 5) ORDER BY N",
         "-100000000000000000000 .0000001 .000001 100000000000000000000"},
        {u"SELECT TO_CHAR(N), N FROM MIXED WHERE ID IN (2, 3, 4, 5) ORDER BY 2 DESC",
         "100000000000000000000 .000001 .0000001 -100000000000000000000"},
        {u"SELECT TO_CHAR(MAX(N)), MAX(N) M FROM MIXED WHERE ID IN (2, 3, 4, 5) GROUP BY ID ORDER BY M",
         "-100000000000000000000 .0000001 .000001 100000000000000000000"},
        {u"SELECT ID FROM MIXED WHERE N > 0.0000005 ORDER BY ID", "1 2 5 7"},
        {u"SELECT ID FROM MIXED WHERE N < -1 ORDER BY ID", "3 6"},
        {u"SELECT ID FROM MIXED WHERE N >= 0.0000001 AND N <= 5 ORDER BY ID", "1 4 5"},
        {u"SELECT ID FROM MIXED WHERE N BETWEEN 0 AND 10 ORDER BY ID", "1 4 5 8"},
        {u"SELECT ID FROM MIXED WHERE N NOT BETWEEN -3 AND 1e19 ORDER BY ID", "2 3 7"},
        {u"SELECT ID FROM MIXED WHERE N > 1e19 ORDER BY ID", "2 7"},
        {u"SELECT ID FROM MIXED WHERE N = 0.0000001", "4"},
        {u"SELECT ID FROM MIXED WHERE N * 2 < N ORDER BY ID", "3 6"},
        {u"SELECT ID FROM MIXED WHERE CASE WHEN N > 1 THEN 1 ELSE 0 END = 1 ORDER BY ID", "1 2 7"},
        {u"SELECT ID FROM (SELECT ID, N FROM MIXED WHERE ID < 5 UNION ALL SELECT ID, N FROM MIXED WHERE ID >= 5)"
         u" ORDER BY N",
         "3 6 8 4 5 1 7 2"},
        {u"SELECT ID FROM MIXED WHERE ID < 5 UNION ALL SELECT ID FROM MIXED WHERE ID >= 5 ORDER BY 1", "1 2 3 4 5 6 7 8"},
        {u"SELECT TO_CHAR(N) FROM MIXED WHERE ID IN (4, 5) UNION SELECT TO_CHAR(N) FROM MIXED WHERE ID = 3 ORDER BY 1",
         "-100000000000000000000 .0000001 .000001"},
        {u"SELECT SIGN_ID FROM (SELECT ID AS SIGN_ID, N FROM MIXED) WHERE N > 0 ORDER BY N DESC", "2 7 1 5 4"},
        {u"SELECT TO_CHAR(MIN(N)) FROM MIXED GROUP BY N HAVING MIN(N) > 1 ORDER BY MIN(N)",
         "5 12345678901234567890.5 100000000000000000000"},
        {u"SELECT ID FROM MIXED GROUP BY ID ORDER BY MAX(N) DESC", "2 7 1 5 4 8 6 3"},
        {u"SELECT TO_CHAR(AVG(N)) FROM MIXED WHERE ID IN (1, 6, 8)", ".83333333333333333333333333333333333333"},
        {u"SELECT N FROM MIXED WHERE ID IN (2, 4, 6) ORDER BY ID", "100000000000000000000 .0000001 -2.5"},
        {u"SELECT TO_CHAR(SUM(N)) FROM LARGE", "18000000000000"},
        {u"SELECT TO_CHAR(AVG(N)) FROM LARGE", "9000000000000"},
        {u"SELECT SUM(N) FROM MIXED WHERE ID IN (2, 3, 6)", "-2.5"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.sql));
        try {
            EXPECT_EQ(Rows(k.sql), k.rows);
        } catch (const EOraError& e) {
            ADD_FAILURE() << StringToUtf8(e.Message());
        }
    }
}

// Quotients and products carry the type's 38 significant digits, whatever the size of their
// operands; results that fit six decimals stay exact.
TEST_F(OraWideNumberTest, QuotientsAndProductsKeepThirtyEightDigits) {
    const struct TCase {
        const char16_t* expression;
        const char* text;
    } cases[] = {
        {u"1 / 3", ".33333333333333333333333333333333333333"},
        {u"-2 / 3", "-.66666666666666666666666666666666666667"},
        {u"100 / 7", "14.285714285714285714285714285714285714"},
        {u"3005.06 / 12", "250.42166666666666666666666666666666667"},
        {u"10 / 4", "2.5"},
        {u"1 / 1000000", ".000001"},
        {u"1 / 8000000", ".000000125"},
        {u"0.0001 * 0.0001", ".00000001"},
        {u"1.5 * 1.5", "2.25"},
        {u"1.000001 * 1.000001", "1.000002000001"},
        {u"9000000000000 * 9000000000000", "81000000000000000000000000"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.expression));
        try {
            EXPECT_EQ(Rows(u"SELECT TO_CHAR(" + String(k.expression) + u") FROM DUAL"), k.text);
        } catch (const EOraError& e) {
            ADD_FAILURE() << StringToUtf8(e.Message());
        }
    }
}

// A result past the largest NUMBER is refused with the server's overflow error, and the session
// goes on serving; NUMBER columns come to the client as numbers, never as another type.
TEST_F(OraWideNumberTest, AResultPastTheTypeIsRefusedWithTheOverflowError) {
    const char16_t* overflowing[] = {
        u"SELECT SUM(N) FROM HUGE",
        u"SELECT AVG(N) FROM HUGE",
        u"SELECT N * 10 FROM HUGE",
        u"SELECT N + N FROM HUGE",
    };
    for (const char16_t* sql : overflowing) {
        SCOPED_TRACE(StringToUtf8(sql));
        try {
            QueryTexts(c, sql);
            ADD_FAILURE() << "no error";
        } catch (const EOraError& e) {
            EXPECT_EQ(e.ErrorCode(), 1426) << StringToUtf8(e.Message());
            EXPECT_EQ(e.Message(), u"ORA-01426: numeric overflow");
        }
    }
    EXPECT_EQ(Rows(u"SELECT TO_CHAR(MAX(N) / 2) FROM HUGE"), "4.5E+125");
}

// A date moved past the years the stand-in holds is refused with the server's error for a year
// out of range, never sent as bytes the client would misread.
TEST_F(OraWideNumberTest, ADateMovedPastTheYearsHeldIsRefused) {
    const char16_t* refused[] = {
        u"SELECT TO_DATE('31-12-9999', 'DD-MM-YYYY') + 1 FROM DUAL",
        u"SELECT SYSDATE + 3000000 FROM DUAL",
        u"SELECT TO_DATE('01-01-0001', 'DD-MM-YYYY') - 1 FROM DUAL",
    };
    for (const char16_t* sql : refused) {
        SCOPED_TRACE(StringToUtf8(sql));
        try {
            ADD_FAILURE() << "read " << Rows(sql);
        } catch (const EOraError& e) {
            EXPECT_EQ(e.Message(), u"ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
        }
    }
    EXPECT_EQ(Rows(u"SELECT TO_CHAR(TO_DATE('30-12-9999', 'DD-MM-YYYY') + 1, 'YYYY-MM-DD') FROM DUAL"), "9999-12-31");
}
