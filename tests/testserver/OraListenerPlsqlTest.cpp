// PL/SQL blocks through the listener: the blocks the connection and transaction code send,
// with the server asking for in-values and returning out-values.
#include "TtcScriptClient.h"

#include "testserver/OraListener.h"
#include "testserver/OraPlsql.h"

#include "dataaccess/oranet/NetNumber.h"

#include <gtest/gtest.h>

namespace {

// The adjacent pieces join into one line of text, so the spaces inside the quotes are what keep
// the words apart. Binds are matched by position, in the order the placeholders first appear:
// CharLength, the five NLS values, Charset, CharsetId. Moving a placeholder here means changing
// the bind lists and the out indices in the test that runs it.
const std::string kSessionParametersBlock =
    std::string("declare  cursor NlsParamsCursor is    SELECT * FROM nls_session_parameters;") +
    "begin  SELECT Nvl(Lengthb(Chr(65536)), Nvl(Lengthb(Chr(256)), 1))    INTO :CharLength FROM dual;" +
    "  for NlsRecord in NlsParamsCursor loop" + "    if NlsRecord.parameter = 'NLS_DATE_LANGUAGE' then" +
    "      :NlsDateLanguage := NlsRecord.value;" + "    elsif NlsRecord.parameter = 'NLS_DATE_FORMAT' then" +
    "      :NlsDateFormat := NlsRecord.value;" + "    elsif NlsRecord.parameter = 'NLS_NUMERIC_CHARACTERS' then" +
    "      :NlsNumericCharacters := NlsRecord.value;" + "    elsif NlsRecord.parameter = 'NLS_TIMESTAMP_FORMAT' then" +
    "      :NlsTimeStampFormat := NlsRecord.value;" + "    elsif NlsRecord.parameter = 'NLS_TIMESTAMP_TZ_FORMAT' then" +
    "      :NlsTimeStampTZFormat := NlsRecord.value;" + "    end if;" + "  end loop;" +
    "  SELECT NLS_CHARSET_ID(:Charset) INTO :CharsetId FROM dual;" + "end;";

// Carries no bytes, which is also how the case table below recognises a text bind whose returned
// value it should compare.
TtcBind OutText() { return TtcBind{1, {}, 4000}; }
TtcBind OutNumber() { return TtcBind{2, {}, 22}; }

// Every test gets its own engine, listener and logged-on client, so rows, sequences and session
// settings never pass from one test to the next. Within a test, all blocks share one session.
class ListenerPlsqlTest : public ::testing::Test {
protected:
    // The schema and table are made through an in-process session first, because the client can
    // log on only once the account exists and the listener is running. The client gives its user
    // name in lower case although the schema was created in upper case.
    void SetUp() override {
        engine.CreateSchema("SCOTT", "tiger");
        engine.CreateSchema("HR", "hr");
        OraServerSession setup(engine);
        setup.Logon("SCOTT", "tiger");
        setup.Run("CREATE TABLE T (ID NUMBER, TXT VARCHAR2(20))");
        setup.Logoff();
        listener = std::make_unique<OraListener>(engine);
        listener->Start();
        client.Open(listener->Port(), "scott", "tiger");
        cursor = client.OpenCursor();
    }
    // The client says goodbye while the listener is still there to answer; only then is the
    // listener destroyed.
    void TearDown() override {
        client.Disconnect();
        listener.reset();
    }

    // Runs one block on the shared cursor and returns its status. Both result vectors are emptied
    // first so that a block that fails cannot leave the previous block's values to be checked by
    // mistake.
    TtcStatus Block(const std::string& sql, const std::vector<TtcBind>& binds = {}) {
        out.clear();
        directions.clear();
        return client.RunBlock(cursor, sql, binds, out, &directions);
    }

    // Declared before the listener, so it is destroyed after it even if TearDown did not reset the
    // listener.
    OraEngine engine;
    std::unique_ptr<OraListener> listener;
    TtcScriptClient client;
    Cardinal cursor = 0;
    // One entry per bind, in-binds included, so an index here equals the bind's position. A NULL
    // comes back as an entry with no bytes.
    std::vector<TtcValue> out;
    // One byte per bind as the server asked for it: 0x10 for a bind the block assigns, 0x20 for
    // one it reads, 0x30 for both.
    std::vector<Byte> directions;
};

TEST_F(ListenerPlsqlTest, SessionParameterBlockReadsTheSessionsSettings) {
    // Changes one setting away from its default, so that the date format read back below can only
    // have come from this session.
    ASSERT_EQ(client.Execute(cursor, "ALTER SESSION SET NLS_DATE_FORMAT='DD.MM.YYYY'").code, 0);
    TtcStatus s = Block(kSessionParametersBlock, {OutNumber(), OutText(), OutText(), OutText(), OutText(), OutText(),
                                                  TtcBind::Text("WE8MSWIN1252"), OutNumber()});
    ASSERT_EQ(s.code, 0) << s.text;
    EXPECT_EQ(s.commandType, 47);
    EXPECT_EQ(directions, (std::vector<Byte>{0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x20, 0x10}));
    ASSERT_EQ(out.size(), 8u);
    // Numbers are compared in their encoded form, since that is how they arrive; FromInt produces
    // the same encoding.
    TBytes one = TNetNumber::FromInt(1), charset = TNetNumber::FromInt(178);
    EXPECT_EQ(out[0].bytes, std::vector<Byte>(one.begin(), one.end()));
    EXPECT_EQ(out[1].Text(), "AMERICAN");
    EXPECT_EQ(out[2].Text(), "DD.MM.YYYY");
    EXPECT_EQ(out[3].Text(), ".,");
    EXPECT_EQ(out[4].Text(), "DD-MON-RR HH.MI.SSXFF AM");
    EXPECT_EQ(out[5].Text(), "DD-MON-RR HH.MI.SSXFF AM TZR");
    EXPECT_EQ(out[7].bytes, std::vector<Byte>(charset.begin(), charset.end()));
    // An unknown character set gives NULL.
    s = Block(kSessionParametersBlock, {OutNumber(), OutText(), OutText(), OutText(), OutText(), OutText(),
                                        TtcBind::Text("NO_SUCH_SET"), OutNumber()});
    EXPECT_EQ(s.code, 0);
    // The failed lookup is not an error: the block still ends with code 0 and only the last bind
    // is empty.
    EXPECT_TRUE(out[7].bytes.empty());
}

// The cases run in order in one session and lean on each other. The identifier set by the first is
// read by the second, the named transaction makes the later READ ONLY request fail with 1453, and
// the row with ID 21 gives the loop its total of 21, hence 'big 21'. Insert or reorder cases with
// care.
TEST_F(ListenerPlsqlTest, BlocksTheConnectionAndTransactionsSend) {
    struct Case {
        std::string sql;
        std::vector<TtcBind> binds;
        // The expected ORA error number, or 0 for success.
        int code;
        // An asterisk stands for some value that cannot be or is not spelled out, and asks only
        // that one is returned.
        std::string result;  // the first bind's value afterwards
    } cases[] = {
        {"BEGIN DBMS_SESSION.SET_IDENTIFIER(:a); END;", {TtcBind::Text("clerk 7")}, 0, ""},
        {"begin :r := SYS_CONTEXT('USERENV', 'CLIENT_IDENTIFIER'); end;", {OutText()}, 0, "clerk 7"},
        {"begin  :Result := SYS_CONTEXT ('USERENV', 'CURRENT_SCHEMA');end;", {OutText()}, 0, "SCOTT"},
        {"begin dbms_session.set_identifier(client_id => :a || '!'); end;", {TtcBind::Text("named")}, 0, ""},
        {"begin :r := SYS_CONTEXT('USERENV', 'CLIENT_IDENTIFIER'); end;", {OutText()}, 0, "named!"},
        {"begin dbms_session.set_identifier(nope => :a); end;", {TtcBind::Text("x")}, 6550, ""},
        {"begin :r := SYS_CONTEXT('USERENV', 'NO_SUCH_THING'); end;", {OutText()}, 2003, ""},
        {"begin  :result := sys.dbms_transaction.local_transaction_id; end;", {OutText()}, 0, ""},
        {"begin SET TRANSACTION NAME 'T1'; end;", {}, 0, ""},
        {"begin SET TRANSACTION READ ONLY NAME 'T1'; end;", {}, 1453, ""},
        {"begin  :result := sys.dbms_transaction.local_transaction_id(true); end;", {OutText()}, 0, "*"},
        {"begin INSERT INTO T (ID, TXT) VALUES (:id, :txt); :n := :id * 2; end;",
         {TtcBind::Number(21), TtcBind::Text("in a block"), OutNumber()}, 0, "*"},
        {"declare v_count number := 0; begin for r in (SELECT ID FROM T) loop v_count := v_count + r.ID; end loop;"
         " if v_count > 20 then :msg := 'big ' || v_count; elsif v_count > 0 then :msg := 'small'; else :msg := 'none';"
         " end if; end;",
         {OutText()}, 0, "big 21"},
        {"begin SELECT TXT INTO :t FROM T WHERE ID = 99; end;", {OutText()}, 1403, ""},
        {"begin SELECT TXT INTO :t FROM T UNION ALL SELECT TXT FROM T; end;", {OutText()}, 1422, ""},
        {"begin DBMS_OUTPUT.PUT_LINE('x'); end;", {}, 6550, ""},
        {"begin :x := 1; exception when others then null; end;", {OutNumber()}, 6550, ""},
        {"begin undeclared := 1; end;", {}, 6550, ""},
    };
    for (const Case& c : cases) {
        TtcStatus s = Block(c.sql, c.binds);
        EXPECT_EQ(s.code, c.code) << c.sql << ": " << s.text;
        // A failed block has no values worth checking, and without binds there is no out[0] to
        // look at.
        if (c.code || c.binds.empty()) continue;
        if (c.result == "*") {
            // Either the first or the last bind may hold the value. In the INSERT case the result
            // is :n, the last bind, which receives 21 * 2 = 42.
            EXPECT_FALSE(out[0].bytes.empty() && out.back().bytes.empty()) << c.sql;
        } else if (c.binds[0].wireType == 1 && c.binds[0].bytes.empty()) {
            // Reached only for text binds sent empty. In-binds such as 'clerk 7' are skipped,
            // because their result column is blank and says nothing about them.
            EXPECT_EQ(out[0].Text(), c.result) << c.sql;
        }
    }
    // The in-out pattern: :id is read twice and :n assigned.
    TtcStatus s = Block("begin :n := :id * 2; end;", {OutNumber(), TtcBind::Number(4)});
    // The directions follow the order of the binds, not the order of evaluation: :n is first and
    // assigned, :id second and read.
    EXPECT_EQ(directions, (std::vector<Byte>{0x10, 0x20}));
    TBytes eight = TNetNumber::FromInt(8);
    EXPECT_EQ(out[0].bytes, std::vector<Byte>(eight.begin(), eight.end()));
    s = Block("begin :v := :v || '!'; end;", {TtcBind::Text("hey")});
    // Both mentions of :v share a single bind, so one entry carries both directions.
    EXPECT_EQ(directions, std::vector<Byte>{0x30});
    EXPECT_EQ(out[0].Text(), "hey!");
    // Call 15 rolls back, which the check after the next block depends on.
    EXPECT_EQ(client.SimpleCall(15).message, 9);
    s = Block("begin  :result := sys.dbms_transaction.local_transaction_id; end;", {OutText()});
    EXPECT_TRUE(out[0].bytes.empty());  // the rollback ended the transaction
}

// A block's row count is the number of times it ran to its end, as the server counts a PL/SQL
// execution: one for every block that succeeds, whatever rows its statements touched, and none
// for one that fails.
TEST_F(ListenerPlsqlTest, ABlockCountsItsSuccessfulExecution) {
    // With three rows the UPDATE cases touch more than one row, so a count of 1 cannot be mistaken
    // for a row total, and a SELECT INTO without a WHERE clause fails with 1422.
    for (int k = 1; k <= 3; ++k)
        ASSERT_EQ(client.Execute(cursor, "INSERT INTO T (ID, TXT) VALUES (:1, 'r')", {TtcBind::Number(k)}).code, 0);
    struct Case {
        std::string sql;
        std::vector<TtcBind> binds;
        int code;
        // In the last case the UPDATE has already touched three rows when the SELECT fails, yet
        // the expected count is 0.
        Int64 rowCount;
    } cases[] = {
        {"begin null; end;", {}, 0, 1},
        {"BEGIN NULL; END;", {}, 0, 1},
        {"begin null; null; end;", {}, 0, 1},
        {"begin UPDATE T SET TXT = 'u'; end;", {}, 0, 1},
        {"begin DELETE FROM T WHERE ID = 99; end;", {}, 0, 1},
        {"begin :n := :id * 2; end;", {OutNumber(), TtcBind::Number(4)}, 0, 1},
        {"begin SELECT TXT INTO :t FROM T WHERE ID = 99; end;", {OutText()}, 1403, 0},
        {"begin UPDATE T SET TXT = 'v'; SELECT TXT INTO :t FROM T; end;", {OutText()}, 1422, 0},
    };
    for (const Case& c : cases) {
        TtcStatus s = Block(c.sql, c.binds);
        EXPECT_EQ(s.code, c.code) << c.sql << ": " << s.text;
        // The command type is the same for failed blocks as for successful ones.
        EXPECT_EQ(s.commandType, 47) << c.sql;
        EXPECT_EQ(s.rowCount, c.rowCount) << c.sql;
    }
}

// An in-value the server cannot take, wherever it stands in the row of in-values, fails the
// block with its error only after the whole row is read: the connection stays in step and
// serves the next call.
TEST_F(ListenerPlsqlTest, AnInValueThatFailsMidRowLeavesTheConnectionInStep) {
    // Sent as a number, but with bytes the server refuses to convert, giving error 1722.
    const TtcBind badNumber{2, {0xC1, 0x00}, 22};
    for (size_t at = 0; at < 3; ++at) {
        SCOPED_TRACE("bad value at " + std::to_string(at));
        std::vector<TtcBind> binds{TtcBind::Text("a"), TtcBind::Text("b"), TtcBind::Text("c")};
        binds[at] = badNumber;
        // Added after the bad value is placed, so that at counts in-values only. The out-bind for
        // :r then shifts them by one: with at = 0 the bad value ends up in binds[1].
        binds.insert(binds.begin(), OutText());
        TtcStatus s = Block("begin :r := :x || :y || :z; INSERT INTO T (ID, TXT) VALUES (1, :r); end;", binds);
        EXPECT_EQ(s.code, 1722) << s.text;
        // Runs at once on the same connection. A count of zero shows that the refused block never
        // kept its INSERT, and 'next' shows that the reply belongs to this call and not to
        // leftovers of the last one.
        s = Block("begin SELECT COUNT(*) INTO :n FROM T; :r := 'next'; end;", {OutNumber(), OutText()});
        ASSERT_EQ(s.code, 0) << s.text;
        const TBytes zero = TNetNumber::FromInt(0);
        EXPECT_EQ(out[0].bytes, std::vector<Byte>(zero.begin(), zero.end()));
        EXPECT_EQ(out[1].Text(), "next");
    }
}

TEST_F(ListenerPlsqlTest, RefCursorsReturningAndSleep) {
    for (int k = 1; k <= 5; ++k)
        ASSERT_EQ(client.Execute(cursor, "INSERT INTO T (ID, TXT) VALUES (:1, :2)",
                                 {TtcBind::Number(k), TtcBind::Text("row " + std::to_string(k))}).code, 0);
    // The bind of type 102 receives a cursor. With :low = 2 the query behind it covers the rows 3,
    // 4 and 5.
    TtcStatus s = Block("begin open :c for SELECT ID, TXT FROM T WHERE ID > :low ORDER BY ID; end;",
                        {TtcBind{102, {}, 1}, TtcBind::Number(2)});
    ASSERT_EQ(s.code, 0) << s.text;
    EXPECT_EQ(directions, (std::vector<Byte>{0x10, 0x20}));
    ASSERT_EQ(out[0].bytes.size(), 2u);
    EXPECT_EQ(out[0].bytes[0], 1);
    // The second byte of the value is the number under which the client describes, fetches from
    // and closes the new cursor.
    Cardinal refCursor = out[0].bytes[1];
    EXPECT_NE(refCursor, cursor);
    std::vector<TtcColumn> columns;
    EXPECT_EQ(client.Describe(refCursor, "", columns).message, 4);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[1].name, "TXT");
    std::vector<TtcRow> rows;
    s = client.Fetch(refCursor, {{1, 40}, {1, 40}}, 10, rows);
    // Ten rows were asked for and three exist, so the end-of-data code arrives together with the
    // rows; here it is not a failure.
    EXPECT_EQ(s.code, 1403);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1].Text(), "row 3");
    EXPECT_EQ(client.CloseCursor(refCursor).message, 9);

    s = Block("begin INSERT INTO T (ID, TXT) VALUES (:id, :txt) RETURNING ROWID, TXT INTO :rid, :t2; end;",
              {TtcBind::Number(6), TtcBind::Text("six"), OutText(), OutText()});
    ASSERT_EQ(s.code, 0) << s.text;
    // The two in-binds keep their places, so the RETURNING values are found at out[2] and out[3].
    EXPECT_EQ(directions, (std::vector<Byte>{0x20, 0x20, 0x10, 0x10}));
    EXPECT_EQ(out[2].Text().size(), 18u);
    EXPECT_EQ(out[3].Text(), "six");
    // The bind list is built before Block runs and empties out, so the ROWID from the previous
    // block can still be read here.
    s = Block("begin UPDATE T SET TXT = TXT || '!' WHERE ROWID = :rid RETURNING TXT INTO :t; end;",
              {TtcBind::Text(out[2].Text()), OutText()});
    EXPECT_EQ(out[1].Text(), "six!");
    s = Block("begin UPDATE T SET TXT = 'x' RETURNING TXT INTO :t; end;", {OutText()});
    // All six rows match, but :t can hold the value of only one.
    EXPECT_EQ(s.code, 1422);
    s = Block("begin SELECT COUNT(*) INTO :n FROM T WHERE TXT = 'x'; end;", {OutNumber()});
    TBytes zero = TNetNumber::FromInt(0);
    EXPECT_EQ(out[0].bytes, std::vector<Byte>(zero.begin(), zero.end()));  // the failed statement changed nothing
    // A block that fails half-way keeps none of its changes.
    s = Block("begin DELETE FROM T; SELECT TXT INTO :t FROM T; end;", {OutText()});
    EXPECT_EQ(s.code, 1403);
    // Five rows from the loop plus the one with ID 6. Only the failed block's own DELETE is
    // undone; the INSERT of an earlier block, not yet committed, stays.
    s = Block("begin SELECT COUNT(*) INTO :n FROM T; end;", {OutNumber()});
    TBytes six = TNetNumber::FromInt(6);
    EXPECT_EQ(out[0].bytes, std::vector<Byte>(six.begin(), six.end()));
    s = Block("begin dbms_lock.sleep(0.05); end;");
    EXPECT_EQ(s.code, 0) << s.text;

    // DELETE ... RETURNING gives the values of the row it removes; more than one row is
    // refused before any goes.
    s = Block("begin DELETE FROM T WHERE ID = :id RETURNING ID, TXT INTO :i, :t; end;",
              {TtcBind::Number(6), OutNumber(), OutText()});
    ASSERT_EQ(s.code, 0) << s.text;
    EXPECT_EQ(out[1].bytes, std::vector<Byte>(six.begin(), six.end()));
    EXPECT_EQ(out[2].Text(), "six!");
    s = Block("begin DELETE T WHERE ID = 99 RETURNING TXT INTO :t; end;", {OutText()});
    // Matching no row is a success with a NULL result, unlike SELECT INTO, which reports 1403.
    ASSERT_EQ(s.code, 0) << s.text;
    EXPECT_TRUE(out[0].bytes.empty());
    s = Block("begin DELETE T RETURNING TXT INTO :t; end;", {OutText()});
    EXPECT_EQ(s.code, 1422);
    s = Block("begin SELECT COUNT(*) INTO :n FROM T; end;", {OutNumber()});
    // Six rows less the one with ID 6 removed above; the refused DELETE took none.
    TBytes five = TNetNumber::FromInt(5);
    EXPECT_EQ(out[0].bytes, std::vector<Byte>(five.begin(), five.end()));
}

// What the dataset updater generates for a table whose key comes from a sequence.
TEST_F(ListenerPlsqlTest, GeneratedSequenceBatchAndLockStatements) {
    // Each of the next three blocks draws one value, so they must see 100, 101 and 102 in that
    // order. An extra NEXTVAL anywhere would shift the keys expected after it.
    ASSERT_EQ(client.Execute(cursor, "CREATE SEQUENCE T_SEQ START WITH 100").code, 0);
    TBytes key100 = TNetNumber::FromInt(100), key101 = TNetNumber::FromInt(101), key102 = TNetNumber::FromInt(102);
    // Turns the encoded number into the vector type that the out-values use, so that the two can
    // be compared.
    auto bytes = [](const TBytes& b) { return std::vector<Byte>(b.begin(), b.end()); };

    // Lone carriage returns separate the lines here, while the statements below use pairs with a
    // line feed; both have to count as white space.
    TtcStatus s = Block("begin\r  SELECT T_SEQ.NEXTVAL INTO :ID FROM Dual;\rend;", {OutNumber()});
    ASSERT_EQ(s.code, 0) << s.text;
    EXPECT_EQ(out[0].bytes, bytes(key100));

    // The INSERT with NEXTVAL and RETURNING, wrapped by the client.
    s = Block("begin INSERT INTO \"T\"\r\n  (\"ID\", \"TXT\")\r\nVALUES\r\n  (T_SEQ.NEXTVAL, :TXT)\r\nRETURNING\r\n  "
              "\"ID\"\r\nINTO\r\n  :ID; end;",
              {TtcBind::Text("first"), OutNumber()});
    ASSERT_EQ(s.code, 0) << s.text;
    EXPECT_EQ(out[1].bytes, bytes(key101));

    // The older form selects the key first and uses it in the INSERT.
    s = Block("begin\r\n  SELECT T_SEQ.NEXTVAL INTO :ID FROM Dual;\r\n\r\n  INSERT INTO \"T\"\r\n  (\"ID\", \"TXT\")\r\n"
              "VALUES\r\n  (:ID, :TXT)\r\nRETURNING\r\n  \"ID\"\r\nINTO\r\n  :ID;\r\nend;",
              {OutNumber(), TtcBind::Text("second")});
    ASSERT_EQ(s.code, 0) << s.text;
    // :ID is sent empty, yet is both assigned by the SELECT and read by the INSERT, so the server
    // asks for it in both directions.
    EXPECT_EQ(directions, (std::vector<Byte>{0x30, 0x20}));
    EXPECT_EQ(out[0].bytes, bytes(key102));

    // A batch of updates in one block.
    s = Block("BEGIN\r\nUPDATE \"T\"\r\nSET\r\n  \"TXT\" = :TXT_1\r\nWHERE\r\n  \"ID\" = :Old_ID_1;\r\n"
              "DELETE FROM \"T\"\r\nWHERE\r\n  \"ID\" = :Old_ID_2;\r\nEND;",
              {TtcBind::Text("renamed"), TtcBind::Number(101), TtcBind::Number(102)});
    ASSERT_EQ(s.code, 0) << s.text;
    std::vector<TtcRow> rows;
    // A separate cursor leaves the one used for blocks alone.
    Cardinal c = client.OpenCursor();
    ASSERT_EQ(client.Execute(c, "SELECT ID, TXT FROM T ORDER BY ID").code, 0);
    client.Fetch(c, {{1, 40}, {1, 40}}, 10, rows);
    // Key 100 was drawn but never inserted, so the table held 101 and 102; the batch renamed the
    // first and deleted the second.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1].Text(), "renamed");

    // The lock statement, from a second session while the first holds the row.
    TtcScriptClient other;
    other.Open(listener->Port(), "scott", "tiger");
    Cardinal oc = other.OpenCursor();
    const std::string lock = "SELECT * FROM \"SCOTT\".\"T\"\r\nWHERE\r\n  \"ID\" = :Old_ID\r\nFOR UPDATE NOWAIT";
    // The first session's UPDATE of row 101 is still uncommitted, so NOWAIT fails with 54 instead
    // of waiting.
    EXPECT_EQ(other.Execute(oc, lock, {TtcBind::Number(101)}).code, 54);
    // Ends the first session's transaction, which releases the row; the same lock statement then
    // succeeds.
    EXPECT_EQ(client.SimpleCall(14).message, 9);
    EXPECT_EQ(other.Execute(oc, lock, {TtcBind::Number(101)}).code, 0);
    other.Disconnect();
}

// Needs no engine or connection: constructing the block is enough to have it parsed and refused.
TEST(PlsqlBlock, UnsupportedBlocksAreRefusedBeforeRunning) {
    // Each text breaks a different rule: a call that is not supported, a nested block, a missing
    // semicolon, an undeclared target, a goto, and one argument too many.
    for (const char* sql : {"begin dbms_output.enable; end;", "begin begin null; end; end;", "begin null end;",
                            "declare x number; begin y := 1; end;", "begin goto l; end;",
                            "begin DBMS_SESSION.SET_IDENTIFIER(:a, :b); end;"}) {
        try {
            OraPlsqlBlock block(sql);
            // Reached only if the constructor accepted the text.
            ADD_FAILURE() << sql;
        } catch (const EOraServerError& e) {
            EXPECT_EQ(e.Code(), 6550) << sql;
            // Searching backwards from position 0 can match only at the very start, so this tests
            // the prefix; the column number after it is left open.
            EXPECT_EQ(e.FullText().rfind("ORA-06550: line 1, column ", 0), 0u) << e.FullText();
        }
    }
}

}  // namespace
