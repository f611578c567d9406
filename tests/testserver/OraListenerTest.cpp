// The listener over loopback TCP, driven by the scripted client.
#include "TtcScriptClient.h"

#include "testserver/OraListener.h"

#include "dataaccess/oranet/NetNumber.h"
#include "dataaccess/oranet/OraCrypt.h"

#include "platform/net/WinSocket.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A small schema with every column kind a describe distinguishes.
void CreateScott(OraEngine& engine) {
    engine.CreateSchema("SCOTT", "tiger");
    // COMM has no precision or scale, which a describe must tell apart from NUMBER(4) and
    // NUMBER(7,2).
    TableDef emp{"EMP",
                 {{"EMPNO", OraType::Number, 4, 0},
                  {"ENAME", OraType::Varchar2, 10},
                  {"SAL", OraType::Number, 7, 2},
                  {"HIREDATE", OraType::Date},
                  {"COMM", OraType::Number}}};
    engine.CreateTable("SCOTT", emp);
    OraTableWriter w(engine, "SCOTT", "EMP");
    const char* names[] = {"SMITH", "ALLEN", "WARD", "JONES", "MARTIN", "BLAKE", "CLARK"};
    // The tests count on these values. k = 1 gives 7370, ALLEN, 900.5, 3 February 1981 09:30:15
    // and no COMM; k = 2 gives 7371, WARD, 1000.5, 4 March 1981 and COMM 20. Odd k has NULL in
    // COMM, while k = 0 has a real 0.
    for (int k = 0; k < 7; ++k)
        w.Append({OraValue::Integer(7369 + k), OraValue::String(names[k]), OraValue::Float(800.5 + 100 * k),
                  OraValue::Date(OraDate::FromParts(1981, 1 + k, 2 + k, 9, 30, 15)),
                  k % 2 ? OraValue::Null() : OraValue::Integer(k * 10)});
}

// One engine serves the tests of a suite, which only query it; each test gets a listener of its
// own. The listener is built on the engine and must go first: TearDown drops it after each test,
// before TearDownTestSuite deletes the engine.
class ListenerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine = new OraEngine;
        CreateScott(*engine);
    }
    static void TearDownTestSuite() {
        delete engine;
        engine = nullptr;
    }

    // Replaces the running listener; the new one is built before the old one is destroyed. A test
    // that calls this must read Port() afterwards, since a port read earlier belongs to a listener
    // that is gone.
    void StartListener(OraServerOptions options = {}) {
        listener = std::make_unique<OraListener>(*engine, std::move(options));
        listener->Start();
    }
    void SetUp() override { StartListener(); }
    void TearDown() override { listener.reset(); }

    static OraEngine* engine;
    std::unique_ptr<OraListener> listener;
};

OraEngine* ListenerTest::engine = nullptr;

const std::string kEmpQuery = "SELECT EMPNO, ENAME FROM EMP ORDER BY EMPNO";

TEST_F(ListenerTest, LogonRightAndWrong) {
    // A wrong password and an unknown user must give the same code and text, so the reply does not
    // tell which user names exist.
    struct Case {
        const char* user;
        const char* password;
        int code;
    } cases[] = {
        {"scott", "tiger", 0},
        {"SCOTT", "TIGER", 0},  // the hash and the check ignore letter case
        {"scott", "lion", 1017},
        {"nobody", "tiger", 1017},
    };
    for (const Case& c : cases) {
        TtcScriptClient client;
        client.Connect(listener->Port());
        EXPECT_EQ(client.Negotiate(), 6);
        TtcStatus s = client.Logon(c.user, c.password);
        EXPECT_EQ(s.code, c.code) << c.user << "/" << c.password << " " << s.text;
        if (c.code) {
            EXPECT_EQ(s.text, "ORA-01017: invalid username/password; logon denied");
        }
        client.Disconnect();
    }
    // Stopped first, so the sessions are over when the records are read: ended must be true in
    // each. Records stand in the order of the connections, so sessions[2] is the third case; user
    // names are recorded in capitals.
    listener->Stop();
    auto sessions = listener->Sessions();
    ASSERT_EQ(sessions.size(), 4u);
    EXPECT_TRUE(sessions[0].logons.at(0).accepted);
    EXPECT_EQ(sessions[0].logons.at(0).user, "SCOTT");
    EXPECT_FALSE(sessions[2].logons.at(0).accepted);
    EXPECT_EQ(sessions[3].logons.at(0).user, "NOBODY");
    for (const auto& s : sessions) EXPECT_TRUE(s.ended);
}

TEST_F(ListenerTest, QueryFetchedInParts) {
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    Cardinal cursor = client.OpenCursor();
    TtcStatus s = client.Execute(cursor, kEmpQuery);
    ASSERT_EQ(s.code, 0) << s.text;
    EXPECT_EQ(s.commandType, 3);
    // Each define is a wire type and a maximum length. Fetch adds to rows, and rowCount counts the
    // rows since the execute: 3, 6, then 7 with code 1403.
    std::vector<TtcDefine> defines{{1, 40}, {1, 40}};
    std::vector<TtcRow> rows;
    s = client.Fetch(cursor, defines, 3, rows);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.rowCount, 3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0].Text(), "7369");
    EXPECT_EQ(rows[2][1].Text(), "WARD");
    s = client.Fetch(cursor, defines, 3, rows);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.rowCount, 6);
    // One row is left: it comes with the end of the data.
    s = client.Fetch(cursor, defines, 3, rows);
    EXPECT_EQ(s.code, 1403);
    EXPECT_EQ(s.rowCount, 7);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[6][1].Text(), "CLARK");
    // Asking again past the end gives 1403 once more and adds no row.
    s = client.Fetch(cursor, defines, 3, rows);
    EXPECT_EQ(s.code, 1403);
    EXPECT_EQ(rows.size(), 7u);
    EXPECT_EQ(client.CloseCursor(cursor).message, 9);
    EXPECT_EQ(client.SimpleCall(9).message, 9);
    client.Disconnect();
    listener->Stop();
    auto sessions = listener->Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].statements, std::vector<std::string>{kEmpQuery});
}

// Each failure on a connection carries its own message, whatever failed before it: the same
// code with another text, another code, and the end of the data between them.
TEST_F(ListenerTest, EachFailureOnAConnectionCarriesItsOwnMessage) {
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    const Cardinal cursor = client.OpenCursor();
    const std::vector<TtcDefine> defines{{1, 40}, {1, 40}};
    std::vector<TtcRow> rows;
    // Executes anew, since the step before may have left the cursor on a refused statement, and
    // asks for 10 of 7 rows so the end comes in a single call.
    auto endOfData = [&] {
        client.Execute(cursor, kEmpQuery);
        return client.Fetch(cursor, defines, 10, rows);
    };
    // The calls are stored, not made, while the table is built; the loop below runs them in order
    // on the same cursor, which the test depends on.
    struct Step {
        std::function<TtcStatus()> call;
        int code;
        const char* text;
    };
    // The last step repeats the first after other codes and three ends of data, so a message left
    // over from a step between would show.
    const Step steps[] = {
        {[&] { return client.Execute(cursor, "SELECT NOSUCH FROM EMP"); }, 904, "ORA-00904: \"NOSUCH\": invalid identifier"},
        {[&] { return client.Execute(cursor, "SELECT OTHER FROM EMP"); }, 904, "ORA-00904: \"OTHER\": invalid identifier"},
        {endOfData, 1403, "ORA-01403: no data found"},
        {[&] { return client.Execute(cursor, "SELECT ENAME FROM NOSUCH"); }, 942,
         "ORA-00942: table or view does not exist"},
        {endOfData, 1403, "ORA-01403: no data found"},
        {endOfData, 1403, "ORA-01403: no data found"},
        {[&] { return client.Execute(cursor, "SELECT NOSUCH FROM EMP"); }, 904, "ORA-00904: \"NOSUCH\": invalid identifier"},
    };
    for (size_t k = 0; k < std::size(steps); ++k) {
        const TtcStatus s = steps[k].call();
        EXPECT_EQ(s.code, steps[k].code) << "step " << k;
        EXPECT_EQ(s.text, steps[k].text) << "step " << k;
    }
    client.Disconnect();
}

// A listener left serving keeps no statement texts: its records stay the size of its sessions.
TEST_F(ListenerTest, StatementTextsAreKeptOnlyWhenAsked) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        OraServerOptions options;
        options.recordStatements = keep;
        StartListener(options);
        TtcScriptClient client;
        client.Open(listener->Port(), "scott", "tiger");
        const Cardinal cursor = client.OpenCursor();
        // The same text three times must give three entries, not one.
        for (int k = 0; k < 3; ++k) ASSERT_EQ(client.Execute(cursor, kEmpQuery).code, 0);
        client.Disconnect();
        listener->Stop();
        const auto sessions = listener->Sessions();
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].logons.size(), 1u) << "the rest of the record is kept either way";
        EXPECT_EQ(sessions[0].statements.size(), keep ? 3u : 0u);
        EXPECT_EQ(sessions[0].executions.size(), keep ? 3u : 0u);
    }
}

TEST_F(ListenerTest, ValuesTakeEachDefinesWireType) {
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    Cardinal cursor = client.OpenCursor();
    ASSERT_EQ(client.Execute(cursor, "SELECT EMPNO, EMPNO, SAL, HIREDATE, HIREDATE, ENAME, COMM, SAL "
                                     "FROM EMP WHERE EMPNO = 7370").code, 0);
    // One define per select item, in order: type 1 is text, 2 the packed number form, 12 the
    // 7-byte date. EMPNO, SAL and HIREDATE are each selected twice to read one value in two forms.
    std::vector<TtcDefine> defines{{1, 40}, {2, 22}, {1, 40}, {12, 7}, {1, 40}, {1, 3}, {1, 40}, {2, 22}};
    std::vector<TtcRow> rows;
    TtcStatus s = client.Fetch(cursor, defines, 5, rows);
    EXPECT_EQ(s.code, 1403);
    ASSERT_EQ(rows.size(), 1u);
    const TtcRow& r = rows[0];
    EXPECT_EQ(r[0].Text(), "7370");
    EXPECT_EQ(TNetNumber::ToInt(r[1].bytes), 7370);
    EXPECT_EQ(r[2].Text(), "900.5");
    // Century and year are kept with 100 added, hour, minute and second with 1: 3 February 1981
    // 09:30:15 is 100 + 19, 100 + 81, 2, 3, 9 + 1, 30 + 1, 15 + 1.
    EXPECT_EQ(r[3].bytes, (std::vector<Byte>{119, 181, 2, 3, 10, 31, 16}));
    EXPECT_EQ(r[4].Text(), "03-FEB-81");
    // Text over the define's maximum is cut, with return code 1406.
    EXPECT_EQ(r[5].Text(), "ALL");
    EXPECT_EQ(r[5].returnCode, 1406);
    EXPECT_EQ(r[0].returnCode, 0);
    EXPECT_TRUE(r[6].bytes.empty());  // NULL
    EXPECT_DOUBLE_EQ(TNetNumber::ToReal(r[7].bytes), 900.5);
}

// A row's text reaches the client in the client's character set: whole when it fits the
// define's maximum, else cut there without splitting a character, with return code 1406. The
// statement's literal is written in the client's bytes too.
TEST_F(ListenerTest, RowTextTakesTheClientsCharacterSetAndIsCutAtItsMaximum) {
    struct Case {
        int charset;
        std::string literal;  // in the client's character set
        Cardinal maxLength;
        std::vector<Byte> bytes;
        int returnCode;
    };
    // Under 873 the letter after Pe takes two bytes, so the whole text is 5 long; a maximum of 3
    // would split that letter, and 2 bytes are left. Under 178 it is one byte and fits in 3. Some
    // literals are broken after the hex escape because a following a or 1 would be read as another
    // hex digit.
    const Case cases[] = {
        {873, "Pe\xC3\xB1" "a", 40, {'P', 'e', 0xC3, 0xB1, 'a'}, 0},
        {873, "Pe\xC3\xB1" "a", 5, {'P', 'e', 0xC3, 0xB1, 'a'}, 0},
        {873, "Pe\xC3\xB1" "a", 3, {'P', 'e'}, 1406},
        {873, "abc", 2, {'a', 'b'}, 1406},
        {178, "Pe\xF1" "a", 40, {'P', 'e', 0xF1, 'a'}, 0},
        {178, "Pe\xF1" "a", 4, {'P', 'e', 0xF1, 'a'}, 0},
        {178, "Pe\xF1" "a", 3, {'P', 'e', 0xF1}, 1406},
        {178, "\x80" "1", 40, {0x80, '1'}, 0},  // the euro sign
        {178, "plain", 40, {'p', 'l', 'a', 'i', 'n'}, 0},
        {31, "se\xF1or", 40, {'s', 'e', 0xF1, 'o', 'r'}, 0},
        {1, "caf\xE9", 40, {'c', 'a', 'f', '?'}, 0},  // 7-bit ASCII lacks the letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.charset) + " " + c.literal + " " + std::to_string(c.maxLength));
        // The character set is an option given when a listener is built, so each case needs its
        // own; here the old one is gone before the new one is made.
        listener.reset();
        OraServerOptions options;
        options.charsetId = c.charset;
        StartListener(options);
        TtcScriptClient client;
        client.Open(listener->Port(), "scott", "tiger");
        const Cardinal cursor = client.OpenCursor();
        ASSERT_EQ(client.Execute(cursor, "SELECT '" + c.literal + "' FROM DUAL").code, 0);
        std::vector<TtcRow> rows;
        client.Fetch(cursor, {{1, c.maxLength}}, 1, rows);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].bytes, c.bytes);
        EXPECT_EQ(rows[0][0].returnCode, c.returnCode);
        client.Disconnect();
    }
}

TEST_F(ListenerTest, BindsGoByPositionInScanOrder) {
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    Cardinal cursor = client.OpenCursor();
    // Each occurrence is a bind of its own; :lo appears twice.
    std::string sql = "SELECT ENAME FROM EMP WHERE EMPNO >= :lo AND EMPNO < :hi AND (:lo IS NOT NULL) "
                      "AND ENAME <> :name ORDER BY EMPNO";
    // The second :lo has its own value in third place. 7370 to below 7372.5 holds ALLEN, WARD and
    // JONES; the name bind takes out WARD and leaves two rows.
    TtcStatus s = client.Execute(cursor, sql,
                                 {TtcBind::Number(7370), TtcBind::NumberText("7372.5"), TtcBind::Number(7370),
                                  TtcBind::Text("WARD")});
    ASSERT_EQ(s.code, 0) << s.text;
    std::vector<TtcRow> rows;
    EXPECT_EQ(client.Fetch(cursor, {{1, 20}}, 10, rows).code, 1403);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].Text(), "ALLEN");
    EXPECT_EQ(rows[1][0].Text(), "JONES");
    // Too few values for the placeholders, and a bind the server cannot read.
    EXPECT_EQ(client.Execute(cursor, sql, {TtcBind::Number(1)}).code, 1008);
    TtcBind odd{77, {1, 2}, 0};
    EXPECT_EQ(client.Execute(cursor, "SELECT ENAME FROM EMP WHERE EMPNO = :x", {odd}).code, 3115);
    // Dates in the 7-byte form; one whose hour byte is 0 is no date.
    TtcBind date{12, {119, 181, 2, 3, 10, 31, 16}, 7};
    EXPECT_EQ(client.Execute(cursor, "SELECT ENAME FROM EMP WHERE HIREDATE = :d", {date}).code, 0);
    std::vector<TtcRow> found;
    client.Fetch(cursor, {{1, 20}}, 5, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0][0].Text(), "ALLEN");
    // Byte 4 is the hour plus 1, so valid values run from 1 to 24 and 0 stands for no hour.
    date.bytes[4] = 0;
    EXPECT_EQ(client.Execute(cursor, "SELECT ENAME FROM EMP WHERE HIREDATE = :d", {date}).code, 1839);
    // The session goes on after both.
    EXPECT_EQ(client.Execute(cursor, "SELECT ENAME FROM EMP WHERE EMPNO = :x", {TtcBind::Text("7369")}).code, 0);
    rows.clear();
    client.Fetch(cursor, {{1, 20}}, 1, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].Text(), "SMITH");
}

TEST_F(ListenerTest, ValuesReachTheDirectClientsBuffers) {
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    Cardinal cursor = client.OpenCursor();
    // Binds as the direct client makes them: a zero-ended string and a 32-bit integer.
    char name[10] = "WARD";
    Integer number = 7370;
    TNetBindHandle nameBind, numberBind;
    nameBind.DataType = 5;
    nameBind.ValuePointer = reinterpret_cast<Byte*>(name);
    nameBind.ValueSize = sizeof name;
    nameBind.DataSize = sizeof name;
    numberBind.DataType = 3;
    numberBind.ValuePointer = reinterpret_cast<Byte*>(&number);
    numberBind.ValueSize = sizeof number;
    // WARD is 7371, so the two conditions pick two different rows: 7370 ALLEN and 7371 WARD, in
    // that order.
    TtcStatus s = client.ExecuteHandles(
        cursor, "SELECT ENAME, EMPNO, SAL, HIREDATE, COMM FROM EMP WHERE ENAME = :n OR EMPNO = :e ORDER BY EMPNO",
        {&nameBind, &numberBind});
    ASSERT_EQ(s.code, 0) << s.text;

    // Defines for two rows each, packed.
    char names[2][11] = {};
    Integer numbers[2] = {};
    Double salaries[2] = {};
    Byte dates[2][7] = {};
    char comms[2][8] = {};
    // Indexed by column, then row, so that each define can be given one array with a slot for each
    // of its two rows.
    SmallInt indicators[5][2] = {};
    Word lengths[5][2] = {};
    TNetDefineHandle defines[5];
    // The size is also the step from one row's value to the next: the second name starts 11 bytes
    // into names.
    struct Shape {
        Word type;
        void* buffer;
        Integer size;
    } shapes[] = {{5, names, 11}, {3, numbers, 4}, {4, salaries, 8}, {12, dates, 7}, {5, comms, 8}};
    std::vector<TNetValueHandle*> handles;
    for (int k = 0; k < 5; ++k) {
        defines[k].DataType = shapes[k].type;
        defines[k].ValuePointer = static_cast<Byte*>(shapes[k].buffer);
        defines[k].ValueSize = shapes[k].size;
        defines[k].IndicatorPointer = indicators[k];
        defines[k].LengthPointer = lengths[k];
        handles.push_back(&defines[k]);
    }
    TNetValueContext context = client.ValueContext();
    // Two rows are asked for and two match, and the end of the data is expected with this same
    // call, not with a further one.
    s = client.FetchHandles(cursor, handles, 2, context);
    EXPECT_EQ(s.code, 1403);
    EXPECT_EQ(s.rowCount, 2);
    EXPECT_STREQ(names[0], "ALLEN");
    EXPECT_STREQ(names[1], "WARD");
    EXPECT_EQ(lengths[0][1], 4);
    EXPECT_EQ(numbers[0], 7370);
    EXPECT_EQ(numbers[1], 7371);
    EXPECT_DOUBLE_EQ(salaries[1], 1000.5);
    EXPECT_EQ(std::vector<Byte>(dates[1], dates[1] + 7), (std::vector<Byte>{119, 181, 3, 4, 10, 31, 16}));
    // ALLEN has no COMM and WARD has 20, so the indicators differ between the rows: -1 for NULL, 0
    // for a value.
    EXPECT_EQ(indicators[4][0], -1);  // NULL
    EXPECT_EQ(indicators[4][1], 0);
    EXPECT_STREQ(comms[1], "20");
}

TEST_F(ListenerTest, LongTextsSplitAcrossPacketsBothWays) {
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    Cardinal cursor = client.OpenCursor();
    std::string literal(3000, 'x');
    // Every 100th character is a letter that moves on with k: position 300 gets d, and after z at
    // 2500 it begins again with a at 2600. A stretch lost, doubled or swapped between packets
    // would then show.
    for (size_t k = 0; k < literal.size(); k += 100) literal[k] = char('a' + k / 100 % 26);
    std::string sql = "SELECT '" + literal + "' AS L, ENAME FROM EMP WHERE EMPNO = 7369";
    // 2048 is the default packet size that the SDU test below restores, so this text cannot go out
    // in one packet.
    ASSERT_GT(sql.size(), 2048u);
    ASSERT_EQ(client.Execute(cursor, sql).code, 0);
    std::vector<TtcRow> rows;
    client.Fetch(cursor, {{1, 4000}, {1, 20}}, 1, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].Text(), literal);
    EXPECT_EQ(rows[0][1].Text(), "SMITH");
    listener->Stop();
    EXPECT_EQ(listener->Sessions()[0].statements.at(0), sql);
}

TEST_F(ListenerTest, DescribeGivesTheServersPrecisionAndScale) {
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    Cardinal cursor = client.OpenCursor();
    std::vector<TtcColumn> columns;
    // A text whose placeholder has no value is described all the same.
    TtcStatus s = client.Describe(cursor, "SELECT EMPNO, ENAME, SAL, HIREDATE, COMM, SUM(SAL) TOTAL FROM EMP "
                                          "WHERE EMPNO > :x GROUP BY EMPNO, ENAME, SAL, HIREDATE, COMM",
                                  columns);
    ASSERT_EQ(s.code, 0) << s.text;
    // Numbers have size 22 whatever their precision, dates 7, and text its declared length. A
    // number without precision, COMM as well as the computed TOTAL, is described with precision 0
    // and scale -127.
    struct Want {
        const char* name;
        int type, precision, scale, size;
    } want[] = {{"EMPNO", 2, 4, 0, 22}, {"ENAME", 1, 0, 0, 10},    {"SAL", 2, 7, 2, 22},
                {"HIREDATE", 12, 0, 0, 7}, {"COMM", 2, 0, -127, 22}, {"TOTAL", 2, 0, -127, 22}};
    ASSERT_EQ(columns.size(), std::size(want));
    for (size_t k = 0; k < columns.size(); ++k) {
        EXPECT_EQ(columns[k].name, want[k].name);
        EXPECT_EQ(columns[k].dataType, want[k].type) << want[k].name;
        EXPECT_EQ(columns[k].precision, want[k].precision) << want[k].name;
        EXPECT_EQ(columns[k].scale, want[k].scale) << want[k].name;
        EXPECT_EQ(columns[k].dataSize, want[k].size) << want[k].name;
    }
    // The ROWID pseudo-column is described as a ROWID, LOBs as LOBs with their form.
    columns.clear();
    ASSERT_EQ(client.Describe(cursor, "SELECT E.ROWID, EMPTY_BLOB(), EMPTY_CLOB() FROM EMP E", columns).code, 0);
    ASSERT_EQ(columns.size(), 3u);
    const int types[] = {11, 113, 112}, sizes[] = {10, 4000, 4000}, forms[] = {0, 0, 1};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(columns[k].dataType, types[k]) << k;
        EXPECT_EQ(columns[k].dataSize, sizes[k]) << k;
        EXPECT_EQ(columns[k].form, forms[k]) << k;
    }
    // By cursor after an execute; and a text the server refuses.
    ASSERT_EQ(client.Execute(cursor, kEmpQuery).code, 0);
    columns.clear();
    // An empty text asks about the statement the cursor already holds; kEmpQuery has two columns.
    // The vector is emptied before the call so that its size speaks for that call alone.
    EXPECT_EQ(client.Describe(cursor, "", columns).code, 0);
    EXPECT_EQ(columns.size(), 2u);
    columns.clear();
    EXPECT_EQ(client.Describe(cursor, "SELECT NOPE FROM EMP", columns).code, 904);
    EXPECT_TRUE(columns.empty());
}

TEST_F(ListenerTest, ErrorsPointAtTheFailingToken) {
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    Cardinal cursor = client.OpenCursor();
    // errorPosition counts from 0: in the first case it is 28, the length of the text before NOPE.
    // Comparing the rest of the statement makes a wrong position readable in the failure.
    struct Case {
        const char* sql;
        int code;
        const char* at;  // the text from the reported position on
    } cases[] = {
        {"SELECT ENAME FROM EMP WHERE NOPE = 1", 904, "NOPE = 1"},
        {"SELECT ENAME FROM EMPS", 942, "EMPS"},
        {"SELECT ENAME FROM EMP ORDER ENAME", 933, "ENAME"},
        {"SELECT ENAME, SUM(SAL) FROM EMP", 937, "ENAME, SUM(SAL) FROM EMP"},
        {"SELECT ENAME FROM EMP WHERE SAL = 1 ? 2", 911, "? 2"},
    };
    for (const Case& c : cases) {
        TtcStatus s = client.Execute(cursor, c.sql);
        EXPECT_EQ(s.code, c.code) << c.sql << ": " << s.text;
        // substr throws when it starts past the end, and a negative position turns into a huge
        // size_t; both stop here instead.
        ASSERT_LE(size_t(s.errorPosition), std::string(c.sql).size()) << c.sql;
        EXPECT_EQ(std::string(c.sql).substr(size_t(s.errorPosition)), c.at) << c.sql;
    }
}

// Runs its test once per TTC version. It overrides SetUp, so the default listener is not started,
// and as a suite of its own it builds and deletes its own engine.
class ListenerVersionTest : public ListenerTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        OraServerOptions o;
        o.ttcVersion = GetParam();
        o.charsetId = 873;
        StartListener(o);
    }
};

TEST_P(ListenerVersionTest, OlderTtcVersionsServeTheClientsOlderBranches) {
    TtcScriptClient client;
    client.Connect(listener->Port());
    EXPECT_EQ(client.Negotiate(), GetParam());
    EXPECT_EQ(client.ServerCharset(), 873);
    if (GetParam() > 4) {
        EXPECT_EQ(client.ServerNCharset(), 2000);
    }
    EXPECT_LT(client.Banner().size() + 1, 50u);
    ASSERT_EQ(client.Logon("scott", "tiger").code, 0);
    Cardinal cursor = client.OpenCursor();
    ASSERT_EQ(client.Execute(cursor, kEmpQuery).code, 0);
    std::vector<TtcColumn> columns;
    // Two ways to the same columns: version 4 asks by range of columns, the later ones with a
    // describe of the cursor.
    TtcStatus s = GetParam() == 4 ? client.DescribeRange(cursor, columns) : client.Describe(cursor, "", columns);
    EXPECT_EQ(s.code, 0) << s.text;
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[1].name, "ENAME");
    EXPECT_EQ(columns[1].dataSize, 10);
    std::vector<TtcRow> rows;
    EXPECT_EQ(client.Fetch(cursor, {{2, 22}, {1, 20}}, 100, rows).code, 1403);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(TNetNumber::ToInt(rows[6][0].bytes), 7375);
    EXPECT_EQ(rows[6][1].Text(), "CLARK");
}

INSTANTIATE_TEST_SUITE_P(Ttc, ListenerVersionTest, ::testing::Values(6, 5, 4));

TEST_F(ListenerTest, DescribeRangeComesInPagesOf32) {
    OraServerOptions o;
    o.ttcVersion = 4;
    StartListener(o);
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    Cardinal cursor = client.OpenCursor();
    std::string sql = "SELECT ";
    // The same column 40 times under the names C1 to C40, so a column lost or repeated at a page's
    // edge shows in its name.
    for (int k = 1; k <= 40; ++k) sql += (k > 1 ? ", EMPNO C" : "EMPNO C") + std::to_string(k);
    ASSERT_EQ(client.Execute(cursor, sql + " FROM EMP").code, 0);
    std::vector<TtcColumn> columns;
    int calls = 0;
    EXPECT_EQ(client.DescribeRange(cursor, columns, &calls).code, 0);
    // 40 columns are 32 and 8, hence two calls; index 31 is the last of the first page.
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(columns.size(), 40u);
    EXPECT_EQ(columns[0].name, "C1");
    EXPECT_EQ(columns[31].name, "C32");
    EXPECT_EQ(columns[39].name, "C40");
    EXPECT_EQ(columns[39].precision, 4);
}

TEST_F(ListenerTest, NoPacketIsLongerThanTheClientsSdu) {
    // The setting outlives the test. Restore puts it back even when an ASSERT leaves the test
    // early, and as it is declared before the client it runs after the client is gone.
    SetTNSDefaultSDU(600);
    struct Restore {
        ~Restore() { SetTNSDefaultSDU(2048); }
    } restore;
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    Cardinal cursor = client.OpenCursor();
    std::string name(1500, 'n');
    // The 1500-byte literal and the 1000-byte bind each exceed 600 bytes, so the request must be
    // split too. The bind equals no name, so all seven rows come back.
    ASSERT_EQ(client.Execute(cursor, "SELECT ENAME, '" + name + "' FROM EMP WHERE ENAME <> :x ORDER BY EMPNO",
                             {TtcBind::Text(std::string(1000, 'b'))})
                  .code,
              0);
    std::vector<TtcRow> rows;
    // The client refuses any packet over its 600 bytes.
    EXPECT_EQ(client.Fetch(cursor, {{1, 20}, {1, 2000}}, 10, rows).code, 1403);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[6][1].Text(), name);
    // Replies of many packets, sent while the rows are written and after, and the short
    // ones between them, each come whole and alone.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<TtcRow> again;
        // The empty text runs the statement the cursor holds once more, with a new short bind
        // value. 3 rows and then the other 4 come in two calls, and the second round would stumble
        // over bytes the first left unread.
        ASSERT_EQ(client.Execute(cursor, "", {TtcBind::Text("x")}, 0x20).code, 0);
        EXPECT_EQ(client.Fetch(cursor, {{1, 20}, {1, 2000}}, 3, again).code, 0);
        EXPECT_EQ(client.Fetch(cursor, {{1, 20}, {1, 2000}}, 10, again).code, 1403);
        ASSERT_EQ(again.size(), rows.size());
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(again[k][0].Text(), rows[k][0].Text()) << k;
            EXPECT_EQ(again[k][1].Text(), name) << k;
        }
    }
}

TEST_F(ListenerTest, LongVersionTextKeepsTheBannerShort) {
    OraServerOptions o;
    o.versionText = std::string(80, '9');
    StartListener(o);
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    // The banner is cut to 49 bytes, which with a closing zero makes 50; the 80 characters of the
    // version still come whole through the block's second out value.
    EXPECT_EQ(client.Banner().size(), 49u);
    std::vector<TtcValue> out;
    Cardinal cursor = client.OpenCursor();
    client.RunOutBlock(cursor,
                       "begin SELECT Product, Version INTO :Product, :Version FROM SYS.PRODUCT_COMPONENT_VERSION "
                       "WHERE Upper(Product) LIKE '%ORACLE%'; end;",
                       2, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].Text(), o.versionText);
}

TEST_F(ListenerTest, ExpiringUserGetsTheWarningAsTheLastBytes) {
    OraServerOptions o;
    o.expiringUsers = {"SCOTT"};
    StartListener(o);
    TtcScriptClient client;
    client.Connect(listener->Port());
    client.Negotiate();
    TtcStatus s = client.Logon("scott", "tiger");
    EXPECT_EQ(s.message, 15);
    EXPECT_EQ(s.code, 28002);
    EXPECT_EQ(s.text, "ORA-28002: the password will expire within 7 days");
    // Nothing may follow the warning in the packet: the read position stands exactly at its end.
    // The logon counts all the same, and a cursor opens.
    EXPECT_EQ(client.Connection().ReadPosition(), client.Connection().PacketLength());
    EXPECT_NE(client.OpenCursor(), 0u);
}

TEST_F(ListenerTest, FixedSessionKeyGivesExactBytes) {
    OraServerOptions o;
    o.fixedSessionKey = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    StartListener(o);
    std::vector<Byte> seen;
    OraFaults watch;
    watch.rewriteReply = [&](std::vector<Byte>& bytes) { seen = bytes; };
    TtcScriptClient client;
    client.Connect(listener->Port());
    client.Negotiate();
    // Set after Negotiate, so the replies of the negotiation never reach seen.
    listener->SetFaults(watch);
    ASSERT_EQ(client.Logon("scott", "tiger").code, 0);
    // Message 8, a UB2, length byte 16, the key encrypted under the user's hash, then status 0.
    TBytes hash = OraPasswordHash("scott", "tiger");
    // A copy, because EncryptBlock works in place. The expected value is worked out here on its
    // own: eight key bytes encrypted under the hash's first eight, then written as 16 hex digits,
    // hence the length byte 16.
    TBytes key(o.fixedSessionKey.begin(), o.fixedSessionKey.end());
    TOraDES des(std::span<const Byte, 8>(hash.data(), 8));
    des.EncryptBlock(std::span<Byte, 8>(key.data(), 8));
    AnsiString hex = HexEncode(key);
    // The UB2 is sent as a count and then its bytes: 1, 1 is one byte with value 1. With 16 digits
    // and the 4 that opens the status, the head is 21 bytes; what follows it is not compared.
    std::vector<Byte> head{8, 1, 1, 16};
    head.insert(head.end(), hex.begin(), hex.end());
    head.push_back(4);
    ASSERT_GE(seen.size(), head.size());
    EXPECT_EQ(std::vector<Byte>(seen.begin(), seen.begin() + long(head.size())), head);
}

TEST_F(ListenerTest, RefuseRedirectAndResend) {
    TtcScriptClient refused;
    try {
        refused.Connect(listener->Port(), "NOPE");
        FAIL() << "an unknown SID was accepted";
    } catch (const ENetError& e) {
        EXPECT_EQ(e.Code(), 206);
    }

    OraServerOptions target;
    target.resends = 3;
    OraListener second(*engine, target);
    // Must be running before front is filled in, as its port goes into the redirect.
    second.Start();
    OraServerOptions front;
    // The client asks for sales in small letters, so the SID must be matched without regard to
    // case.
    front.redirects["SALES"] = OraRedirect{"127.0.0.1", second.Port(), "ORCL"};
    StartListener(front);
    TtcScriptClient client;
    client.Connect(listener->Port(), "sales");
    // The client has followed the redirect within Connect: its connection now names the second
    // listener's port and SID.
    EXPECT_EQ(client.Connection().Port(), second.Port());
    EXPECT_EQ(client.Connection().SID(), "ORCL");
    client.Negotiate();
    EXPECT_EQ(client.Logon("scott", "tiger").code, 0);
    client.Disconnect();
    second.Stop();
    auto sessions = second.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    // The first connect packet and three repeats make 4, all within one session record.
    EXPECT_EQ(sessions[0].connectPackets, 4);  // three answered with RESEND
    EXPECT_EQ(sessions[0].logons.size(), 1u);
}

TEST_F(ListenerTest, PlsqlTheLogonNeeds) {
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    Cardinal cursor = client.OpenCursor();
    TtcStatus s = client.Execute(cursor, "alter session set time_zone = '+1:00'");
    EXPECT_EQ(s.code, 0);
    // The command type tells the kinds of statement apart: 42 for ALTER SESSION, 47 for a block,
    // and 3 for the query in QueryFetchedInParts.
    EXPECT_EQ(s.commandType, 42);
    std::vector<TtcValue> out;
    s = client.RunOutBlock(cursor, "Begin Null; End;", 0, out);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.commandType, 47);
    s = client.RunOutBlock(cursor,
                           "begin SELECT Product, Version INTO :Product, :Version FROM SYS.PRODUCT_COMPONENT_VERSION "
                           "WHERE Upper(Product) LIKE '%ORACLE%'; end;",
                           2, out);
    EXPECT_EQ(s.code, 0) << s.text;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NE(out[0].Text().find("Oracle"), std::string::npos);
    EXPECT_EQ(out[1].Text(), "9.2.0.1.0");
    s = client.RunOutBlock(cursor, "begin DBMS_OUTPUT.ENABLE; end;", 0, out);
    // 6550 is the code for a block that does not compile; this call is refused, unlike the blocks
    // above.
    EXPECT_EQ(s.code, 6550);
}

TEST_F(ListenerTest, NumbersAndDatesAsTextFollowTheSessionsSettings) {
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    Cardinal cursor = client.OpenCursor();
    // Executes again at each call, so the values are written out under the settings in force at
    // that moment. No row gives an empty string, which fails the comparison.
    auto fetchText = [&] {
        EXPECT_EQ(client.Execute(cursor, "SELECT SAL, HIREDATE FROM EMP WHERE EMPNO = 7370").code, 0);
        std::vector<TtcRow> rows;
        client.Fetch(cursor, {{1, 40}, {1, 40}}, 1, rows);
        return rows.empty() ? std::string() : rows[0][0].Text() + " " + rows[0][1].Text();
    };
    EXPECT_EQ(fetchText(), "900.5 03-FEB-81");
    EXPECT_EQ(client.Execute(cursor, "alter session set NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'").code, 0);
    // The first character is the decimal mark, the second the group mark, so 900.5 becomes 900,5.
    EXPECT_EQ(client.Execute(cursor, "ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'").code, 0);
    EXPECT_EQ(fetchText(), "900,5 1981-02-03 09:30:15");
    // KK is no date element, and the decimal and group marks must differ.
    struct Refused {
        const char* sql;
        int code;
    } refused[] = {{"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-KK'", 1821},
                   {"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '..'", 12705},
                   {"ALTER SESSION SET SQL_TRACE = TRUE", 2248}};
    for (const Refused& r : refused) EXPECT_EQ(client.Execute(cursor, r.sql).code, r.code) << r.sql;
    // A refused ALTER SESSION leaves the earlier settings in force.
    EXPECT_EQ(fetchText(), "900,5 1981-02-03 09:30:15");
}

}  // namespace
