// DML, array executions, ROWIDs and transactions through the listener over loopback TCP.
#include "TtcScriptClient.h"

#include "testserver/OraListener.h"
#include "tests/support/AwaitCondition.h"

#include <gtest/gtest.h>

namespace {

// The extended ROWID text a client makes of the status message's fields: 6, 3, 6 and 3
// base-64 digits, most significant first.
std::string RowidText(const TtcStatus& s) {
    // A digit's value is its position in this table, so zero is written as A and a field padded
    // with leading zeros starts with a run of A.
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    auto put = [&](UInt64 v, int n) {
        // Takes six bits at a time from the top down and drops bits above the width asked for.
        // File 1 in 3 digits shifts by 12, 6 and 0, giving 0, 0 and 1, which is "AAB". The four
        // fields together make 18 characters.
        for (int k = n - 1; k >= 0; --k) out += digits[(v >> (6 * k)) & 63];
    };
    put(s.rowidObject, 6);
    put(UInt64(s.rowidFile), 3);
    put(s.rowidBlock, 6);
    put(UInt64(s.rowidRow), 3);
    return out;
}

// Gives each test its own engine and listener, so changes, locks and generated constraint names
// never carry over from one test to the next. The tables are filled in process before the listener
// starts; after that the tests reach the engine through clients.
class ListenerDmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.CreateSchema("SCOTT", "tiger");
        OraServerSession setup(engine);
        setup.Logon("SCOTT", "tiger");
        // The primary key is left unnamed, so the engine generates its name. The duplicate key
        // test expects that generated name in the error text, so adding another unnamed constraint
        // before this one could change it.
        setup.Run("CREATE TABLE DEPT (DEPTNO NUMBER(4) PRIMARY KEY, DNAME VARCHAR2(14), LOC VARCHAR2(13))");
        setup.Run("INSERT INTO DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK')");
        setup.Run("INSERT INTO DEPT VALUES (20, 'RESEARCH', 'DALLAS')");
        // No COMMIT is run here; ending the session is what leaves both rows committed, so that
        // the clients' sessions see them.
        setup.Logoff();
        listener = std::make_unique<OraListener>(engine);
        listener->Start();
    }
    void TearDown() override { listener.reset(); }

    // Each call opens a new connection with a session of its own, which is what lets a test set
    // two sessions against each other.
    std::unique_ptr<TtcScriptClient> Client() {
        auto client = std::make_unique<TtcScriptClient>();
        client->Open(listener->Port(), "scott", "tiger");
        return client;
    }
    // Runs the query on a cursor of its own, so the caller's cursor keeps its statement, but in
    // the caller's session, so uncommitted changes show. Only the first column is returned, as
    // text: a count of 599 comes back as "599". A failing execute is recorded and the test goes
    // on.
    std::vector<std::string> Column(TtcScriptClient& client, const std::string& sql) {
        Cardinal cursor = client.OpenCursor();
        EXPECT_EQ(client.Execute(cursor, sql).code, 0) << sql;
        std::vector<TtcRow> rows;
        client.Fetch(cursor, {{1, 100}}, 2000, rows);
        client.CloseCursor(cursor);
        std::vector<std::string> values;
        for (const TtcRow& r : rows) values.push_back(r[0].Text());
        return values;
    }

    OraEngine engine;
    // Declared after the engine it was built on, so it is also destroyed first. TearDown already
    // ends it while the engine is still alive.
    std::unique_ptr<OraListener> listener;
};

TEST_F(ListenerDmlTest, StatementsReportTheirCommandTypeCountAndRowid) {
    auto client = Client();
    Cardinal cursor = client->OpenCursor();
    // The cases run in order in one session and build on each other: the update counts 2 because
    // it meets department 20 and the 30 just inserted, and the index needs the table created
    // before it. The ROLLBACK follows a COMMIT, so it has nothing to undo.
    struct Case {
        std::string sql;
        std::vector<TtcBind> binds;
        int commandType;
        Int64 rowCount;
    } cases[] = {
        {"INSERT INTO DEPT (DEPTNO, DNAME, LOC) VALUES (:1, :2, :3)",
         {TtcBind::Number(30), TtcBind::Text("SALES"), TtcBind::Text("CHICAGO")}, 2, 1},
        {"UPDATE DEPT SET LOC = :LOC WHERE DEPTNO >= :D", {TtcBind::Text("BOSTON"), TtcBind::Number(20)}, 6, 2},
        {"DELETE FROM DEPT WHERE DEPTNO = :D", {TtcBind::Number(10)}, 7, 1},
        {"SAVEPOINT BEFORE_DDL", {}, 46, 0},
        {"CREATE SEQUENCE DEPT_SEQ START WITH 50 INCREMENT BY 10", {}, 13, 0},
        {"CREATE TABLE NOTES (ID NUMBER PRIMARY KEY, TXT VARCHAR2(10) NOT NULL)", {}, 1, 0},
        {"CREATE INDEX NOTES_TXT ON NOTES (TXT)", {}, 9, 0},
        {"SET TRANSACTION READ WRITE", {}, 48, 0},
        {"COMMIT", {}, 44, 0},
        {"ROLLBACK", {}, 45, 0},
        {"DROP INDEX NOTES_TXT", {}, 10, 0},
        {"DROP TABLE NOTES", {}, 12, 0},
        {"DROP SEQUENCE DEPT_SEQ", {}, 16, 0},
    };
    for (const Case& c : cases) {
        TtcStatus s = client->Execute(cursor, c.sql, c.binds);
        EXPECT_EQ(s.code, 0) << c.sql << ": " << s.text;
        EXPECT_EQ(s.commandType, c.commandType) << c.sql;
        EXPECT_EQ(s.rowCount, c.rowCount) << c.sql;
    }
    // Department 10 was deleted, which leaves 20 and 30, both moved to BOSTON by the update.
    EXPECT_EQ(Column(*client, "SELECT LOC FROM DEPT ORDER BY DEPTNO"), (std::vector<std::string>{"BOSTON", "BOSTON"}));
    // Errors keep their server texts and the statement's command type.
    TtcStatus s = client->Execute(cursor, "INSERT INTO DEPT (DEPTNO) VALUES (:1)", {TtcBind::Number(20)});
    EXPECT_EQ(s.text, "ORA-00001: unique constraint (SCOTT.SYS_C005001) violated");
    s = client->Execute(cursor, "INSERT INTO DEPT (DEPTNO, DNAME) VALUES (:1, :2)",
                        {TtcBind::Number(40), TtcBind::Text("A NAME TOO LONG")});
    // The name has 15 characters and DNAME holds 14.
    EXPECT_EQ(s.code, 12899);
    // Two placeholders with one value bound: the statement is refused instead of storing a null
    // for the missing one.
    s = client->Execute(cursor, "INSERT INTO DEPT (DEPTNO, DNAME) VALUES (:1, :2)", {TtcBind::Number(40)});
    EXPECT_EQ(s.code, 1008);
    // Errors found in the statement point at the token they are about.
    struct Positioned {
        const char* sql;
        int code;
        // The rest of the statement from the error position on, which is easier to read than an
        // offset. For the first case the position is 12, the length of "INSERT INTO ". An empty
        // string means the error is at the very end, where a token was still expected.
        const char* at;
    } positioned[] = {
        {"INSERT INTO NOPE VALUES (1)", 942, "NOPE VALUES (1)"},
        {"INSERT INTO DEPT (DEPTNO, NOPE) VALUES (1, 2)", 904, "NOPE) VALUES (1, 2)"},
        {"INSERT INTO DEPT (DEPTNO) VALUES (NOPE)", 904, "NOPE)"},
        {"UPDATE DEPT SET NOPE = 1", 904, "NOPE = 1"},
        {"DELETE FROM DEPT WHERE NOPE = 1", 904, "NOPE = 1"},
        {"UPDATE DEPT SET LOC = 1 WHERE", 936, ""},
    };
    for (const Positioned& p : positioned) {
        s = client->Execute(cursor, p.sql);
        EXPECT_EQ(s.code, p.code) << p.sql << ": " << s.text;
        // A position equal to the length is allowed, as substr then gives an empty string. One
        // beyond it would make substr throw, and a negative one turns into a huge size_t, so both
        // stop the test here.
        ASSERT_LE(size_t(s.errorPosition), std::string(p.sql).size()) << p.sql;
        EXPECT_EQ(std::string(p.sql).substr(size_t(s.errorPosition)), p.at) << p.sql;
    }
}

TEST_F(ListenerDmlTest, RowidOfTheStatusFindsTheRowAgain) {
    auto client = Client();
    Cardinal cursor = client->OpenCursor();
    TtcStatus inserted = client->Execute(cursor, "INSERT INTO DEPT VALUES (:1, :2, :3)",
                                         {TtcBind::Number(40), TtcBind::Text("OPERATIONS"), TtcBind::Text("BOSTON")});
    ASSERT_EQ(inserted.code, 0) << inserted.text;
    EXPECT_NE(inserted.rowidObject, 0u);
    EXPECT_EQ(inserted.rowidFile, 1);
    const std::string rowid = RowidText(inserted);
    // The text built from the status fields must equal what the server itself gives for the ROWID
    // column, so client and server agree on the encoding.
    EXPECT_EQ(Column(*client, "SELECT T.RowId FROM DEPT T WHERE DEPTNO = 40"), std::vector<std::string>{rowid});

    TtcStatus updated = client->Execute(cursor, "UPDATE DEPT SET LOC = :L WHERE ROWID = :R",
                                        {TtcBind::Text("MIAMI"), TtcBind::Text(rowid)});
    EXPECT_EQ(updated.rowCount, 1);
    // An update in place keeps the row's address, so the status of the update names the same row
    // as the insert did.
    EXPECT_EQ(RowidText(updated), rowid);
    EXPECT_EQ(Column(*client, "SELECT LOC FROM DEPT WHERE DEPTNO = 40"), std::vector<std::string>{"MIAMI"});

    // The text has the right length of 18, but its tenth character, the first digit of the block,
    // is not a base-64 digit. So it is the content that is refused, not the length.
    TtcStatus bad = client->Execute(cursor, "DELETE FROM DEPT WHERE ROWID = :R", {TtcBind::Text("AAAAAAAAB*AAAAAAAA")});
    EXPECT_EQ(bad.text, "ORA-01410: invalid ROWID");
}

TEST_F(ListenerDmlTest, ArrayInsertStopsAtTheFailingRowAndKeepsTheOthers) {
    auto client = Client();
    Cardinal cursor = client->OpenCursor();
    ASSERT_EQ(client->Execute(cursor, "CREATE TABLE BULK (ID NUMBER PRIMARY KEY, TXT VARCHAR2(20))").code, 0);
    std::vector<std::vector<TtcBind>> rows;
    for (int k = 1; k <= 1000; ++k)
        rows.push_back({TtcBind::Number(k == 600 ? 5 : k), TtcBind::Text("row " + std::to_string(k))});
    // Row 600 repeats ID 5 and breaks the primary key. The 599 rows before it stay, the 400 after
    // it are not stored, and both the row count and the iterations tell the client how far the
    // array got.
    TtcStatus s = client->ExecuteRows(cursor, "INSERT INTO BULK (ID, TXT) VALUES (:ID, :TXT)", rows);
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(s.rowCount, 599);
    EXPECT_EQ(s.iterations, 599u);
    EXPECT_EQ(s.commandType, 2);
    EXPECT_EQ(Column(*client, "SELECT COUNT(*) FROM BULK"), std::vector<std::string>{"599"});
    // Texts compare character by character, so had any later rows been stored, the maximum would
    // be a higher one, such as "row 999".
    EXPECT_EQ(Column(*client, "SELECT MAX(TXT) FROM BULK WHERE ID > 590"), std::vector<std::string>{"row 599"});

    rows.resize(10);
    for (int k = 0; k < 10; ++k) rows[size_t(k)] = {TtcBind::Number(2000 + k), TtcBind::Text("more")};
    s = client->ExecuteRows(cursor, "INSERT INTO BULK (ID, TXT) VALUES (:ID, :TXT)", rows);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.rowCount, 10);
    EXPECT_EQ(s.iterations, 10u);
    // The row count adds up over the iterations, even where they meet the same rows: IDs 1 and 2
    // are changed by both. The rows from 2000 up match neither.
    s = client->ExecuteRows(cursor, "UPDATE BULK SET TXT = :T WHERE ID < :ID",
                            {{TtcBind::Text("a"), TtcBind::Number(3)}, {TtcBind::Text("b"), TtcBind::Number(11)}});
    EXPECT_EQ(s.rowCount, 12);  // 2 rows, then 10
}

// A table another session changed and has not committed (or locked rows of) cannot be
// dropped: the drop is refused and that session's rollback still finds the table to restore.
// Once it has ended its transaction the drop goes through; a session may drop a table it
// changed itself, as the drop commits first.
TEST_F(ListenerDmlTest, ADropWaitsForNoTransactionButRefusesATableAnotherSessionHolds) {
    const struct {
        const char* name;
        const char* change;
    } cases[] = {{"an inserted row", "INSERT INTO HELD VALUES (3)"},
                 {"an updated row", "UPDATE HELD SET N = 5 WHERE N = 1"},
                 {"a deleted row", "DELETE FROM HELD WHERE N = 1"},
                 {"a row locked for update", "SELECT N FROM HELD WHERE N = 1 FOR UPDATE"}};
    auto a = Client();
    auto b = Client();
    const Cardinal ca = a->OpenCursor(), cb = b->OpenCursor();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(a->Execute(ca, "CREATE TABLE HELD (N NUMBER(4))").code, 0);
        ASSERT_EQ(a->Execute(ca, "INSERT INTO HELD VALUES (1)").code, 0);
        ASSERT_EQ(a->Execute(ca, "INSERT INTO HELD VALUES (2)").code, 0);
        // Commits rows 1 and 2, so that the change under test is the only thing the session holds
        // when the other one tries to drop the table. Without this the rollback below would take
        // these rows away too.
        ASSERT_EQ(a->SimpleCall(14).message, 9);
        ASSERT_EQ(a->Execute(ca, c.change).code, 0);
        const TtcStatus refused = b->Execute(cb, "DROP TABLE HELD");
        EXPECT_EQ(refused.code, 54);
        EXPECT_EQ(refused.text, "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
        EXPECT_EQ(a->SimpleCall(15).message, 9);  // rollback
        EXPECT_EQ(Column(*b, "SELECT N FROM HELD ORDER BY N"), (std::vector<std::string>{"1", "2"}));
        // Shows that the rollback released the table, and also frees the name for the CREATE TABLE
        // of the next case.
        EXPECT_EQ(b->Execute(cb, "DROP TABLE HELD").code, 0);
    }
    ASSERT_EQ(a->Execute(ca, "CREATE TABLE HELD (N NUMBER(4))").code, 0);
    ASSERT_EQ(a->Execute(ca, "INSERT INTO HELD VALUES (1)").code, 0);
    EXPECT_EQ(a->Execute(ca, "DROP TABLE HELD").code, 0);
}

TEST_F(ListenerDmlTest, TwoSessionsLockRowsUntilCommitOrRollback) {
    auto a = Client();
    auto b = Client();
    Cardinal ca = a->OpenCursor(), cb = b->OpenCursor();
    const std::string lockSql = "SELECT DNAME FROM DEPT WHERE DEPTNO = 10 FOR UPDATE NOWAIT";
    ASSERT_EQ(a->Execute(ca, lockSql).code, 0);
    TtcStatus s = b->Execute(cb, lockSql);
    EXPECT_EQ(s.code, 54);
    EXPECT_EQ(s.text, "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
    // A plain update has no NOWAIT, yet it too is refused at once. Both sessions are driven from
    // this one thread, so a server that waited for the lock would never get the commit that
    // releases it.
    EXPECT_EQ(b->Execute(cb, "UPDATE DEPT SET LOC = 'X' WHERE DEPTNO = 10").code, 54);
    EXPECT_EQ(b->Execute(cb, "UPDATE DEPT SET LOC = 'X' WHERE DEPTNO = 20").code, 0);  // other rows are free
    EXPECT_EQ(a->SimpleCall(14).message, 9);  // commit
    EXPECT_EQ(b->Execute(cb, lockSql).code, 0);
    EXPECT_EQ(a->Execute(ca, lockSql).code, 54);
    // Releases the lock on row 10 and also undoes this session's uncommitted update of row 20,
    // which is why the last check finds DALLAS.
    EXPECT_EQ(b->SimpleCall(15).message, 9);  // rollback
    EXPECT_EQ(a->Execute(ca, lockSql).code, 0);
    EXPECT_EQ(Column(*a, "SELECT LOC FROM DEPT WHERE DEPTNO = 20"), std::vector<std::string>{"DALLAS"});
}

TEST_F(ListenerDmlTest, SavepointsLogoffAndLostConnections) {
    auto a = Client();
    Cardinal cursor = a->OpenCursor();
    for (const char* sql : {"UPDATE DEPT SET LOC = 'ONE'", "SAVEPOINT S1", "DELETE FROM DEPT WHERE DEPTNO = 10",
                            "INSERT INTO DEPT (DEPTNO) VALUES (99)"})
        ASSERT_EQ(a->Execute(cursor, sql).code, 0) << sql;
    EXPECT_EQ(Column(*a, "SELECT DEPTNO FROM DEPT ORDER BY 1"), (std::vector<std::string>{"20", "99"}));
    // Undoes the delete and the insert made after S1 and keeps the update made before it. It
    // reports the same command type as a full ROLLBACK.
    EXPECT_EQ(a->Execute(cursor, "ROLLBACK TO SAVEPOINT S1").commandType, 45);
    EXPECT_EQ(Column(*a, "SELECT DEPTNO || LOC FROM DEPT ORDER BY 1"), (std::vector<std::string>{"10ONE", "20ONE"}));
    // Logging off commits.
    EXPECT_EQ(a->SimpleCall(9).message, 9);
    a->Disconnect();

    // A connection that is lost rolls back.
    auto lost = Client();
    // Session records stay in the list after their sessions end, so this number still finds the
    // record later, at index lostId - 1. It has to be taken before the next client connects.
    const int lostId = int(listener->Sessions().size());  // the last connection accepted
    Cardinal c = lost->OpenCursor();
    ASSERT_EQ(lost->Execute(c, "DELETE FROM DEPT").code, 0);
    // Closes the connection without the logoff call, so the delete is left uncommitted.
    lost->Disconnect();
    // The server notices the lost connection on its own thread, when it comes round to it.
    ASSERT_TRUE(qv::test::Awaited(
        listener->AwaitSessions(
            [&](const std::vector<OraSessionRecord>& sessions) { return sessions.at(lostId - 1).ended; },
            qv::test::HangLimit()),
        "the server to end the lost connection"));
    auto b = Client();
    // ONE shows that the first session's logoff committed its update, and two rows show that the
    // lost session's delete was undone.
    EXPECT_EQ(Column(*b, "SELECT LOC FROM DEPT ORDER BY DEPTNO"), (std::vector<std::string>{"ONE", "ONE"}));
    Cardinal cb = b->OpenCursor();
    EXPECT_EQ(b->Execute(cb, "DELETE FROM DEPT WHERE DEPTNO = 10").code, 0);  // its locks went with it
}

// A value that cannot go out as its define asks ends the fetch with its error after the rows
// before it, each whole: nothing of the failing row reaches the client.
TEST_F(ListenerDmlTest, AValueThatFailsInARowEndsTheFetchAfterTheWholeRowsBeforeIt) {
    auto client = Client();
    const Cardinal cursor = client->OpenCursor();
    ASSERT_EQ(client->Execute(cursor, "SELECT DEPTNO, CASE WHEN DEPTNO = 10 THEN '5' ELSE 'x' END FROM DEPT ORDER BY DEPTNO")
                  .code,
              0);
    std::vector<TtcRow> rows;
    // Both columns are asked for as numbers. '5' converts for department 10, but 'x' for
    // department 20 does not, so the second row fails after its first column was already good.
    const TtcStatus s = client->Fetch(cursor, {{2, 22}, {2, 22}}, 10, rows);
    EXPECT_EQ(s.code, 1722) << s.text;
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 2u);
    // The first byte is the exponent and sign, the second is the base-100 digit plus one: 10 is
    // stored as 11, and 5 below as 6.
    EXPECT_EQ(rows[0][0].bytes, (std::vector<Byte>{0xC1, 11}));  // 10
    EXPECT_EQ(rows[0][1].bytes, (std::vector<Byte>{0xC1, 6}));   // 5
    // The session goes on.
    ASSERT_EQ(client->Execute(cursor, "SELECT DNAME FROM DEPT WHERE DEPTNO = 20").code, 0);
    rows.clear();
    client->Fetch(cursor, {{1, 20}}, 5, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].Text(), "RESEARCH");
}

// One cursor given text after text, each executed again without its text: every execute goes
// by the kind and the placeholders of the cursor's latest text, never an earlier one's.
TEST_F(ListenerDmlTest, ACursorGivenNewTextExecutesByThatText) {
    auto client = Client();
    const Cardinal cursor = client->OpenCursor();
    auto names = [&] {
        std::vector<TtcRow> rows;
        client->Fetch(cursor, {{1, 20}}, 10, rows);
        std::vector<std::string> values;
        for (const TtcRow& r : rows) values.push_back(r[0].Text());
        return values;
    };
    using Names = std::vector<std::string>;
    ASSERT_EQ(client->Execute(cursor, "SELECT DNAME FROM DEPT WHERE DEPTNO = :A", {TtcBind::Number(10)}).code, 0);
    EXPECT_EQ(names(), Names{"ACCOUNTING"});
    // With an empty text and option 0x20 the cursor runs the statement it already has, here with a
    // new bind value.
    ASSERT_EQ(client->Execute(cursor, "", {TtcBind::Number(20)}, 0x20).code, 0);
    EXPECT_EQ(names(), Names{"RESEARCH"});

    // More placeholders than the text before had.
    const std::string two = "SELECT DNAME FROM DEPT WHERE DEPTNO = :A OR DEPTNO = :B ORDER BY DEPTNO";
    ASSERT_EQ(client->Execute(cursor, two, {TtcBind::Number(10), TtcBind::Number(20)}).code, 0);
    EXPECT_EQ(names(), (Names{"ACCOUNTING", "RESEARCH"}));
    // The latest text has two placeholders, so one value is too few, although it was enough for
    // the cursor's first text.
    EXPECT_EQ(client->Execute(cursor, "", {TtcBind::Number(10)}, 0x20).code, 1008);  // not all variables bound

    // A statement that is no query, then a query without placeholders.
    TtcStatus s = client->Execute(cursor, "UPDATE DEPT SET LOC = :L WHERE DEPTNO = :D",
                                  {TtcBind::Text("BOSTON"), TtcBind::Number(20)});
    ASSERT_EQ(s.code, 0) << s.text;
    EXPECT_EQ(s.rowCount, 1);
    // The repeated update changes department 10 this time, and its row count shows that the cursor
    // is no longer treated as a query.
    s = client->Execute(cursor, "", {TtcBind::Text("CHICAGO"), TtcBind::Number(10)}, 0x20);
    ASSERT_EQ(s.code, 0) << s.text;
    EXPECT_EQ(s.rowCount, 1);
    ASSERT_EQ(client->Execute(cursor, "SELECT LOC FROM DEPT ORDER BY DEPTNO").code, 0);
    EXPECT_EQ(names(), (Names{"CHICAGO", "BOSTON"}));
    // The opposite mismatch: the latest text has no placeholder, so a bound value has nothing to
    // go to.
    EXPECT_EQ(client->Execute(cursor, "", {TtcBind::Number(10)}, 0x20).code, 1036);  // illegal variable name
}

}  // namespace
