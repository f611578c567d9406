// RAW, LONG and LONG RAW columns: their text conversions in the engine and their wire forms
// through the listener over loopback TCP.
#include "TtcScriptClient.h"

#include "testserver/OraListener.h"

#include <gtest/gtest.h>

namespace {

// These tests call the engine directly through one session, with no listener or wire format
// between.
class RawLongTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.CreateSchema("SCOTT", "tiger");
        session.Logon("SCOTT", "tiger");
        session.Run("CREATE TABLE BIN (ID NUMBER PRIMARY KEY, R RAW(4), L LONG, LR LONG RAW)");
    }

    // Returns the server's error code, or 0 on success. A SELECT is fetched to its end so that
    // errors raised while reading rows count too. The prefix test is case-sensitive, so queries
    // must begin with SELECT in capitals.
    int ErrorOf(const std::string& sql, const OraBinds& binds = {}) {
        try {
            if (sql.rfind("SELECT", 0) == 0) session.Execute(sql, binds)->FetchAll();
            else session.Run(sql, binds);
        } catch (const EOraServerError& e) {
            return e.Code();
        }
        return 0;
    }
    std::vector<OraValue> Row(const std::string& sql, const OraBinds& binds = {}) {
        auto rows = session.Execute(sql, binds)->FetchAll();
        EXPECT_EQ(rows.size(), 1u) << sql;
        return rows.empty() ? std::vector<OraValue>{} : rows[0];
    }

    OraEngine engine;
    OraServerSession session{engine};
};

// The conversion is checked in both directions, through binds, stored values, comparisons and
// HEXTORAW.
TEST_F(RawLongTest, TextGoesIntoRawAsHexDigitsAndComesBackAsUpperCaseHex) {
    // The limit applies to the bytes after conversion: "0102030405" is ten digits, so five bytes
    // for a column of four. Numbers and dates are refused by type, before any question of digits.
    struct Case {
        OraValue value;
        int code;
        const char* hex;  // RAWTOHEX of what was stored
    } cases[] = {
        {OraValue::String("abCD"), 0, "ABCD"},
        {OraValue::String("123"), 0, "0123"},  // an odd count reads as if led by a zero
        {OraValue::Raw(std::string("\0\xFF", 2)), 0, "00FF"},
        {OraValue::String("0G"), 1465, nullptr},
        {OraValue::String("0102030405"), 12899, nullptr},  // five bytes into RAW(4)
        {OraValue::Integer(12), 932, nullptr},
        {OraValue::Date(OraDate::FromParts(2024, 1, 2)), 932, nullptr},
    };
    Int64 id = 0;
    for (const Case& c : cases) {
        // The ID advances for refused cases too, so it always equals the case's position in the
        // table.
        ++id;
        int code = ErrorOf("INSERT INTO BIN (ID, R) VALUES (:I, :R)", {{"I", OraValue::Integer(id)}, {"R", c.value}});
        EXPECT_EQ(code, c.code) << c.value.ToText();
        if (c.code != 0) continue;
        auto row = Row("SELECT RAWTOHEX(R), R FROM BIN WHERE ID = :I", {{"I", OraValue::Integer(id)}});
        EXPECT_EQ(row[0].AsString(), c.hex);
        EXPECT_EQ(row[1].Type(), OraType::Raw);
        // The text form of a RAW value matches what RAWTOHEX gives in SQL.
        EXPECT_EQ(row[1].ToText(), c.hex);
    }
    // A text bind compared with a RAW column is read as hexadecimal, not as characters.
    auto row = Row("SELECT ID FROM BIN WHERE R = :R", {{"R", OraValue::String("00ff")}});
    // Row 3 is the third case, stored from the bytes 00 and FF. The lower-case "00ff" finds it
    // because both sides are compared as bytes.
    EXPECT_EQ(row[0].ToText(), "3");
    row = Row("SELECT HEXTORAW('0aB') FROM DUAL");
    EXPECT_EQ(row[0].AsBytes(), std::string("\x00\xAB", 2));
    EXPECT_EQ(ErrorOf("SELECT HEXTORAW('XYZ') FROM DUAL"), 1465);
    // The longest RAW column is 2000 bytes, so 2001 is one too many. The next case leaves out the
    // length, which RAW requires.
    EXPECT_EQ(ErrorOf("CREATE TABLE BAD (R RAW(2001))"), 910);
    EXPECT_EQ(ErrorOf("CREATE TABLE BAD (R RAW)"), 906);
}

TEST_F(RawLongTest, LongKeepsLongTextAsTextAndLongRawAnyBytes) {
    std::string longText(70000, 'x');
    // Five characters replace five, so the length stays 70000, more than a 16-bit count can hold.
    // The leading zeros would vanish if the text were ever taken for a number.
    longText.replace(0, 5, "00123");
    std::string bytes;
    // The pattern runs through all 256 byte values, zero included, so a stop at a zero byte or a
    // character conversion would show.
    for (int k = 0; k < 5000; ++k) bytes += char(k % 256);
    session.Run("INSERT INTO BIN (ID, L, LR) VALUES (1, :L, :LR)",
                {{"L", OraValue::String(longText)}, {"LR", OraValue::Raw(bytes)}});
    session.Run("INSERT INTO BIN (ID, L) VALUES (2, '00123')");
    auto row = Row("SELECT L, LR FROM BIN WHERE ID = 1");
    // LONG is the column's type only. The value read from it is an ordinary text value.
    EXPECT_EQ(row[0].Type(), OraType::Varchar2);
    EXPECT_EQ(row[0].AsString(), longText);
    EXPECT_EQ(row[1].AsBytes(), bytes);
    // Digits in a LONG stay text with their leading zeros.
    row = Row("SELECT L FROM BIN WHERE ID = 2");
    EXPECT_EQ(row[0].Type(), OraType::Varchar2);
    EXPECT_EQ(row[0].AsString(), "00123");

    auto columns = session.Execute("SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH FROM ALL_TAB_COLUMNS "
                                   "WHERE TABLE_NAME = 'BIN' ORDER BY COLUMN_ID")
                       ->FetchAll();
    ASSERT_EQ(columns.size(), 4u);
    // LONG and LONG RAW have no declared length, so the dictionary reports 0 for them.
    const char* want[][3] = {{"ID", "NUMBER", "22"}, {"R", "RAW", "4"}, {"L", "LONG", "0"}, {"LR", "LONG RAW", "0"}};
    for (size_t k = 0; k < columns.size(); ++k)
        for (size_t f = 0; f < 3; ++f) EXPECT_EQ(columns[k][f].ToText(), want[k][f]) << k << "," << f;
}

// The table is made by a direct session that logs off before the listener starts. From then on the
// tests reach the engine only through the client, over TCP.
class ListenerRawLongTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.CreateSchema("SCOTT", "tiger");
        OraServerSession setup(engine);
        setup.Logon("SCOTT", "tiger");
        setup.Run("CREATE TABLE BIN (ID NUMBER PRIMARY KEY, R RAW(4), L LONG, LR LONG RAW)");
        setup.Logoff();
        listener = std::make_unique<OraListener>(engine);
        listener->Start();
        // The port is known only once the listener has started, so the client opens last.
        client.Open(listener->Port(), "scott", "tiger");
    }
    void TearDown() override {
        // The client leaves before the listener is destroyed, and the engine, declared first,
        // outlives both.
        client.Disconnect();
        listener.reset();
    }

    OraEngine engine;
    std::unique_ptr<OraListener> listener;
    TtcScriptClient client;
};

TEST_F(ListenerRawLongTest, BinaryBindsAndDefinesCarryTheBytesAndTextDefinesTheHex) {
    const std::vector<Byte> raw = {0x00, 0x7F, 0x80, 0xFF};
    std::vector<Byte> longRaw(3000);
    // The cast keeps the low byte, and since 7 is odd the values pass through all 256 before
    // repeating.
    for (size_t k = 0; k < longRaw.size(); ++k) longRaw[k] = Byte(k * 7);
    // At over 5000 bytes the text is longer than the 4000 of a VARCHAR2, and the ö checks that a
    // character of several bytes crosses the wire whole.
    const std::string longText = "zwölf " + std::string(5000, 'L');
    Cardinal cursor = client.OpenCursor();
    // A LONG longer than a string travels after the other binds, so it is bound last.
    TtcStatus s = client.Execute(cursor, "INSERT INTO BIN (ID, R, LR, L) VALUES (1, :R, :LR, :L)",
                                 {TtcBind{23, raw, 0}, TtcBind{24, longRaw, 0},
                                  TtcBind{8, {longText.begin(), longText.end()}, 0}});
    ASSERT_EQ(s.code, 0) << s.text;

    std::vector<TtcColumn> columns;
    ASSERT_EQ(client.Describe(cursor, "SELECT ID, R, L, LR FROM BIN", columns).code, 0);
    ASSERT_EQ(columns.size(), 4u);
    // Each pair is a wire type code and a size, in the order of the select list: 2 NUMBER, 23 RAW,
    // 8 LONG and 24 LONG RAW.
    struct Want {
        int type, size;
    } want[] = {{2, 22}, {23, 4}, {8, 0}, {24, 0}};
    for (size_t k = 0; k < columns.size(); ++k) {
        EXPECT_EQ(columns[k].dataType, want[k].type) << columns[k].name;
        EXPECT_EQ(columns[k].dataSize, want[k].size) << columns[k].name;
    }

    ASSERT_EQ(client.Execute(cursor, "SELECT R, L, LR, R FROM BIN").code, 0);
    std::vector<TtcRow> rows;
    // Each define pairs a type code with a buffer size. R is selected twice, first as type 23 to
    // get its bytes and then as type 1, text, to get its hexadecimal digits.
    s = client.Fetch(cursor, {{23, 100}, {8, 100000}, {24, 100000}, {1, 100}}, 10, rows);
    ASSERT_EQ(rows.size(), 1u) << s.text;
    EXPECT_EQ(rows[0][0].bytes, raw);
    EXPECT_EQ(rows[0][1].Text(), longText);
    EXPECT_EQ(rows[0][2].bytes, longRaw);
    EXPECT_EQ(rows[0][3].Text(), "007F80FF");

    // A RAW cut by a short define says so; a RAW defined as a number is refused.
    ASSERT_EQ(client.Execute(cursor, "SELECT LR FROM BIN").code, 0);
    // The rows are emptied before each further fetch, so the size check counts that fetch alone.
    rows.clear();
    client.Fetch(cursor, {{24, 10}}, 10, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].bytes, std::vector<Byte>(longRaw.begin(), longRaw.begin() + 10));
    // Truncation is reported on the column, through its return code, and the row still arrives
    // with the first 10 of its 3000 bytes.
    EXPECT_EQ(rows[0][0].returnCode, 1406);
    ASSERT_EQ(client.Execute(cursor, "SELECT R FROM BIN").code, 0);
    rows.clear();
    // The client's chosen type travels with the fetch, so the execute succeeds and the refusal
    // comes only here.
    s = client.Fetch(cursor, {{2, 22}}, 10, rows);
    EXPECT_EQ(s.code, 932) << s.text;

    // Hex text bound to a RAW column is read as digits; anything else gets ORA-01465.
    s = client.Execute(cursor, "INSERT INTO BIN (ID, R) VALUES (2, :R)", {TtcBind::Text("c0ffee")});
    EXPECT_EQ(s.code, 0) << s.text;
    // The letter o is not a hexadecimal digit, which is all that sets this text apart from the
    // accepted "c0ffee".
    s = client.Execute(cursor, "INSERT INTO BIN (ID, R) VALUES (3, :R)", {TtcBind::Text("coffee")});
    EXPECT_EQ(s.code, 1465) << s.text;
    ASSERT_EQ(client.Execute(cursor, "SELECT R FROM BIN WHERE ID = 2").code, 0);
    rows.clear();
    client.Fetch(cursor, {{23, 100}}, 10, rows);
    ASSERT_EQ(rows.size(), 1u);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(rows[0][0].bytes, (std::vector<Byte>{0xC0, 0xFF, 0xEE}));
}

}  // namespace
