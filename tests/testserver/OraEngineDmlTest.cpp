// DML, DDL and transactions of engine sessions, without the wire.
#include "testserver/OraEngine.h"
#include "testserver/OraTranslator.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The tests work on one engine with two sessions of the same user, so that a refusal between them
// comes from locks and not from schemas or rights. Every test starts with an empty ITEMS and a
// sequence not yet used. Rows and Names read through the first session, ErrorOf runs a statement
// on either.
class OraEngineDmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.CreateSchema("SHOP", "pw");
        engine.CreateSchema("OTHER", "pw");
        first.Logon("SHOP", "pw");
        second.Logon("SHOP", "pw");
        // The primary key is left without a name and is the first such constraint, so it becomes
        // SYS_C005001, the name the constraint test looks for. The limits are kept small, five
        // characters for NAME and six digits for ID, so that short values can pass them.
        first.Run("CREATE TABLE ITEMS (ID NUMBER(6) PRIMARY KEY, NAME VARCHAR2(5) NOT NULL, "
                  "KIND CHAR(2) DEFAULT 'X', PRICE NUMBER(8,2), ADDED DATE DEFAULT SYSDATE, "
                  "CONSTRAINT ITEMS_NAME_UK UNIQUE (NAME))");
        // The first two values are 10 and 15, which the insert test relies on.
        first.Run("CREATE SEQUENCE ITEMS_SEQ START WITH 10 INCREMENT BY 5");
    }

    // Gives the error's code, or 0 when the statement succeeds. lastError is set on failure and
    // not cleared on success, so its text means something only after a code other than 0. Other
    // exceptions pass through.
    int ErrorOf(OraServerSession& session, const std::string& sql, const OraBinds& binds = {}) {
        try {
            session.Run(sql, binds);
        } catch (const EOraServerError& e) {
            lastError = e.FullText();
            return e.Code();
        }
        return 0;
    }
    // Reads through the first session, so it also sees what that session has changed and not yet
    // committed.
    std::vector<std::vector<OraValue>> Rows(const std::string& sql, const OraBinds& binds = {}) {
        return first.Execute(sql, binds)->FetchAll();
    }
    // Every name is followed by a blank, the last one too: rows a and b give "a b ". The order is
    // by ID, not by insertion.
    std::string Names() {
        std::string names;
        for (const auto& row : Rows("SELECT NAME FROM ITEMS ORDER BY ID")) names += row[0].ToText() + " ";
        return names;
    }

    // Declared before the sessions that refer to it, and so destroyed after them.
    OraEngine engine;
    OraServerSession first{engine};
    OraServerSession second{engine};
    std::string lastError;
};

TEST_F(OraEngineDmlTest, InsertUpdateDeleteWithBindsDefaultsAndSequences) {
    // The price is bound as a string and must be converted to the column's number type.
    OraStatementResult r = first.Run("INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (ITEMS_SEQ.NEXTVAL, :N, :P)",
                                     {{"N", OraValue::String("nut")}, {"P", OraValue::String("1.5")}});
    EXPECT_EQ(r.commandType, kCommandInsert);
    EXPECT_EQ(r.rowCount, 1);
    // The ROWID of the result carries the object id of the table, which links it to the row just
    // inserted.
    EXPECT_EQ(r.rowid.objectId, engine.FindTable("SHOP", "ITEMS")->objectId);
    first.Run("INSERT INTO ITEMS (ID, NAME, KIND) VALUES (ITEMS_SEQ.NEXTVAL, 'bolt', '')");
    // CURRVAL is the same on both rows, 15, as reading it does not move the sequence on.
    auto rows = Rows("SELECT ID, KIND, PRICE, ITEMS_SEQ.CURRVAL FROM ITEMS ORDER BY ID");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].ToText(), "10");
    EXPECT_EQ(rows[0][1].ToText(), "X ");  // the default, blank-padded
    EXPECT_EQ(rows[0][2].ToText(), "1.5");
    EXPECT_EQ(rows[1][0].ToText(), "15");
    EXPECT_TRUE(rows[1][1].IsNull());  // '' is NULL, and a given NULL beats the default
    EXPECT_EQ(rows[1][3].ToText(), "15");
    // ADDED was named in neither insert, so both rows have it from the SYSDATE default.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ITEMS WHERE ADDED IS NOT NULL")[0][0].ToText(), "2");

    r = first.Run("UPDATE ITEMS I SET PRICE = NVL(PRICE, 0) + :D, KIND = 'Y' WHERE I.ID >= :LOW",
                  {{"D", OraValue::Integer(2)}, {"LOW", OraValue::Integer(10)}});
    EXPECT_EQ(r.commandType, kCommandUpdate);
    EXPECT_EQ(r.rowCount, 2);
    rows = Rows("SELECT PRICE, KIND FROM ITEMS ORDER BY ID");
    EXPECT_EQ(rows[0][0].ToText(), "3.5");
    EXPECT_EQ(rows[1][0].ToText(), "2");
    EXPECT_EQ(rows[1][1].ToText(), "Y ");

    r = first.Run("DELETE FROM ITEMS WHERE NAME = :N", {{"N", OraValue::String("nut")}});
    EXPECT_EQ(r.commandType, kCommandDelete);
    EXPECT_EQ(r.rowCount, 1);
    // FROM may be left out of a DELETE, and matching no row is a success with a count of 0.
    EXPECT_EQ(first.Run("DELETE ITEMS WHERE 1 = 0").rowCount, 0);
    EXPECT_EQ(Names(), "bolt ");
}

TEST_F(OraEngineDmlTest, ConstraintAndStatementErrors) {
    // One row has to exist: it is what the duplicates collide with, and the failing UPDATEs need a
    // row to work on.
    first.Run("INSERT INTO ITEMS (ID, NAME) VALUES (1, 'a')");
    // The text is compared whole as well as the code, since it names the schema, table, column or
    // constraint at fault. Setting a required column to '' is setting it to NULL, which is 1400 on
    // INSERT but 1407 on UPDATE. 'toolong' has 7 characters against the 5 of NAME.
    struct Case {
        const char* sql;
        int code;
        const char* text;
    } cases[] = {
        {"INSERT INTO ITEMS (ID, NAME) VALUES (1, 'b')", 1, "ORA-00001: unique constraint (SHOP.SYS_C005001) violated"},
        {"INSERT INTO ITEMS (ID, NAME) VALUES (2, 'a')", 1, "ORA-00001: unique constraint (SHOP.ITEMS_NAME_UK) violated"},
        {"INSERT INTO ITEMS (ID) VALUES (2)", 1400, "ORA-01400: cannot insert NULL into (\"SHOP\".\"ITEMS\".\"NAME\")"},
        {"INSERT INTO ITEMS (ID, NAME) VALUES (NULL, 'c')", 1400,
         "ORA-01400: cannot insert NULL into (\"SHOP\".\"ITEMS\".\"ID\")"},
        {"UPDATE ITEMS SET NAME = ''", 1407, "ORA-01407: cannot update (\"SHOP\".\"ITEMS\".\"NAME\") to NULL"},
        {"INSERT INTO ITEMS (ID, NAME) VALUES (3, 'toolong')", 12899,
         "ORA-12899: value too large for column \"SHOP\".\"ITEMS\".\"NAME\" (actual: 7, maximum: 5)"},
        {"INSERT INTO ITEMS (ID, NAME) VALUES (3)", 947, "ORA-00947: not enough values"},
        {"INSERT INTO ITEMS (ID) VALUES (3, 'x')", 913, "ORA-00913: too many values"},
        {"INSERT INTO ITEMS (ID, NOPE) VALUES (3, 'x')", 904, "ORA-00904: \"NOPE\": invalid identifier"},
        {"INSERT INTO MISSING VALUES (1)", 942, "ORA-00942: table or view does not exist"},
        {"UPDATE ITEMS SET PRICE = 'abc'", 1722, "ORA-01722: invalid number"},
        {"DROP SEQUENCE NOPE_SEQ", 2289, "ORA-02289: sequence does not exist"},
        {"CREATE TABLE ITEMS (A NUMBER)", 955, "ORA-00955: name is already used by an existing object"},
        {"ROLLBACK TO SAVEPOINT NEVER", 1086, "ORA-01086: savepoint 'NEVER' never established"},
        {"FROB ITEMS", 900, "ORA-00900: invalid SQL statement"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(first, c.sql), c.code) << c.sql;
        EXPECT_EQ(lastError, c.text) << c.sql;
    }
    // A multi-row UPDATE that fails on its second row leaves the first unchanged too.
    first.Run("INSERT INTO ITEMS (ID, NAME) VALUES (2, 'b')");
    // The first row could become 'z'; the second then breaks ITEMS_NAME_UK. The whole statement
    // has to be undone, while the inserts before it stay.
    EXPECT_EQ(ErrorOf(first, "UPDATE ITEMS SET NAME = 'z'"), 1);
    EXPECT_EQ(Names(), "a b ");
    try {
        // The sequence exists, but no NEXTVAL has been taken in this session, so there is no
        // current value to give.
        Rows("SELECT ITEMS_SEQ.CURRVAL FROM DUAL");
        ADD_FAILURE() << "CURRVAL before NEXTVAL";
    } catch (const EOraServerError& e) {
        EXPECT_EQ(e.FullText(), "ORA-08002: sequence ITEMS_SEQ.CURRVAL is not yet defined in this session");
    }
}

// A NUMBER(p, s) column holds values rounded half away from zero to s decimals and refuses
// more than p - s digits before the point, on INSERT and UPDATE alike: PRICE is NUMBER(8,2),
// ID NUMBER(6). Expected values worked out by hand from that rule.
TEST_F(OraEngineDmlTest, ANumberColumnRoundsToItsScaleAndRefusesWhatPassesItsPrecision) {
    // Precision is checked after rounding: 999999.994 becomes 999999.99 and fits, while 999999.995
    // becomes 1000000.00, seven digits where six are allowed. 2.005 must give 2.01, which binary
    // floating point would miss because its nearest double lies just below 2.005. Results have no
    // zero before the point, as in ".01", and no trailing zeros.
    struct Case {
        const char* price;
        const char* stored;  // nullptr: ORA-01438
    } cases[] = {
        {"3.14159", "3.14"},        {"2.005", "2.01"},      {"-2.005", "-2.01"},    {"0.004", "0"},
        {"0.005", ".01"},           {"999999.994", "999999.99"}, {"999999.995", nullptr}, {"1000000", nullptr},
        {"-999999.99", "-999999.99"}, {"12.5", "12.5"},     {"1E-9", "0"},
    };
    // The id moves on after a stored row alone, so a refused insert leaves its id and name for the
    // next case. The first case is stored as row 1, which the updates below use.
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        const std::string insert =
            "INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (" + std::to_string(id) + ", 'n" + std::to_string(id) + "', " + c.price + ")";
        if (!c.stored) {
            EXPECT_EQ(ErrorOf(first, insert), 1438);
            EXPECT_EQ(lastError, "ORA-01438: value larger than specified precision allowed for this column");
            continue;
        }
        ASSERT_EQ(ErrorOf(first, insert), 0) << lastError;
        const auto rows = Rows("SELECT PRICE FROM ITEMS WHERE ID = " + std::to_string(id));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].ToText(), c.stored);
        ++id;
    }
    // An update goes through the same rule, and a whole-number column rounds to units.
    EXPECT_EQ(ErrorOf(first, "UPDATE ITEMS SET PRICE = PRICE * 1000000 WHERE ID = 1"), 1438);
    ASSERT_EQ(ErrorOf(first, "UPDATE ITEMS SET PRICE = 7.777 WHERE ID = 1"), 0) << lastError;
    EXPECT_EQ(Rows("SELECT PRICE FROM ITEMS WHERE ID = 1")[0][0].ToText(), "7.78");
    // ID has no decimals, so 99.5 rounds away from zero to 100; the loop's ids stay far below
    // that.
    ASSERT_EQ(ErrorOf(first, "INSERT INTO ITEMS (ID, NAME) VALUES (99.5, 'half')"), 0) << lastError;
    EXPECT_EQ(Rows("SELECT ID FROM ITEMS WHERE NAME = 'half'")[0][0].ToText(), "100");
    EXPECT_EQ(ErrorOf(first, "INSERT INTO ITEMS (ID, NAME) VALUES (1000000, 'big')"), 1438);
}

TEST_F(OraEngineDmlTest, RowidRoundTripAndInvalidRowid) {
    OraStatementResult r = first.Run("INSERT INTO ITEMS (ID, NAME) VALUES (7, 'seven')");
    // An extended ROWID is 18 characters long; parsing the text must give back the same value
    // field for field.
    std::string text = r.rowid.ToText();
    ASSERT_EQ(text.size(), 18u);
    EXPECT_EQ(ParseRowid(text), r.rowid);
    // ROWID is not part of T.*, so it is asked for beside it, in mixed case to show that case does
    // not matter.
    auto rows = Rows("SELECT T.RowId, T.* FROM ITEMS T");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].ToText(), text);
    EXPECT_EQ(Rows("SELECT NAME FROM ITEMS WHERE ROWID = :R", {{"R", OraValue::String(text)}})[0][0].ToText(), "seven");
    // An UPDATE reports the ROWID of the row it changed, and the row keeps it.
    EXPECT_EQ(first.Run("UPDATE ITEMS SET PRICE = 1 WHERE ROWID = :R", {{"R", OraValue::String(text)}}).rowid, r.rowid);
    // The first has 15 characters instead of 18. The other two have the right length but contain
    // characters outside the ROWID alphabet, so a check of the length alone would let them
    // through.
    for (const char* bad : {"AAAR3sAABAAAAAA", "AAAR3sAABAAAAAA!AA", "not a rowid at all"}) {
        try {
            Rows("SELECT NAME FROM ITEMS WHERE ROWID = :R", {{"R", OraValue::String(bad)}});
            ADD_FAILURE() << bad;
        } catch (const EOraServerError& e) {
            EXPECT_EQ(e.FullText(), "ORA-01410: invalid ROWID") << bad;
        }
    }
    // A ROWID of another table, or of a deleted row, finds nothing.
    first.Run("DELETE FROM ITEMS");
    // The text is still well formed, so the answer is no rows and not ORA-01410.
    EXPECT_TRUE(Rows("SELECT NAME FROM ITEMS WHERE ROWID = :R", {{"R", OraValue::String(text)}}).empty());
}

TEST_F(OraEngineDmlTest, RollbackAndSavepointsRestoreRows) {
    first.Run("INSERT INTO ITEMS (ID, NAME) VALUES (1, 'a')");
    first.Run("INSERT INTO ITEMS (ID, NAME) VALUES (2, 'b')");
    // Commits a and b as the state the final ROLLBACK must come back to.
    first.Commit();
    EXPECT_FALSE(first.InTransaction());
    // Kept so that the row can be recognised after it has been deleted and restored.
    std::string rowidOfA = Rows("SELECT ROWID FROM ITEMS WHERE ID = 1")[0][0].ToText();

    first.Run("UPDATE ITEMS SET NAME = 'x' WHERE ID = 1");
    EXPECT_TRUE(first.InTransaction());
    // At S1 the names are x and b. The delete and the insert make them b and c, which is the state
    // at S2, and the last update adds a y to both.
    first.Run("SAVEPOINT S1");
    first.Run("DELETE FROM ITEMS WHERE ID = 1");
    first.Run("INSERT INTO ITEMS (ID, NAME) VALUES (3, 'c')");
    first.Run("SAVEPOINT S2");
    first.Run("UPDATE ITEMS SET NAME = NAME || 'y'");
    EXPECT_EQ(Names(), "by cy ");
    first.Run("ROLLBACK TO SAVEPOINT S2");
    EXPECT_EQ(Names(), "b c ");
    // The word SAVEPOINT may be left out. Row 1 returns as x and not as a, because its update came
    // before S1.
    first.Run("ROLLBACK TO S1");
    EXPECT_EQ(Names(), "x b ");
    // A deleted row comes back with its ROWID.
    EXPECT_EQ(Rows("SELECT ROWID FROM ITEMS WHERE ID = 1")[0][0].ToText(), rowidOfA);
    // S2 was set after S1, so going back to S1 has removed it.
    EXPECT_EQ(ErrorOf(first, "ROLLBACK TO SAVEPOINT S2"), 1086);
    // A full rollback also undoes the update made before S1, and it ends the transaction, which
    // the rollbacks to savepoints did not.
    first.Run("ROLLBACK");
    EXPECT_EQ(Names(), "a b ");
    EXPECT_FALSE(first.InTransaction());
}

TEST_F(OraEngineDmlTest, RowLocksBetweenSessions) {
    first.Run("INSERT INTO ITEMS (ID, NAME) VALUES (1, 'a')");
    first.Run("INSERT INTO ITEMS (ID, NAME) VALUES (2, 'b')");
    first.Commit();

    // Reading FOR UPDATE opens a transaction and locks row 1 without changing it.
    first.Execute("SELECT * FROM ITEMS WHERE ID = 1 FOR UPDATE NOWAIT")->FetchAll();
    EXPECT_TRUE(first.InTransaction());
    // The refusal comes at once although the statement does not say NOWAIT: this engine reports a
    // held row instead of waiting for it.
    EXPECT_EQ(ErrorOf(second, "UPDATE ITEMS SET PRICE = 1 WHERE ID = 1"), 54);
    EXPECT_EQ(lastError, "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
    // Asks for both rows and meets the locked one. Row 2 must not stay locked by the second
    // session, or the first session's update below would be refused.
    EXPECT_THROW(second.Execute("SELECT * FROM ITEMS FOR UPDATE NOWAIT"), EOraServerError);
    // Refused for its form: a row of a DISTINCT result does not stand for one row of the table
    // that could be locked.
    EXPECT_THROW(second.Execute("SELECT DISTINCT NAME FROM ITEMS FOR UPDATE"), EOraServerError);
    // The failed lock took none of the rows: row 2 is still free for the first session.
    first.Run("UPDATE ITEMS SET PRICE = 5 WHERE ID = 2");
    EXPECT_EQ(ErrorOf(second, "DELETE FROM ITEMS WHERE ID = 2"), 54);
    EXPECT_EQ(second.Execute("SELECT COUNT(*) FROM ITEMS")->FetchAll()[0][0].ToText(), "2");  // reads never wait
    // Releases row 1, locked by the query, and row 2, locked by the update.
    first.Rollback();
    EXPECT_EQ(second.Run("UPDATE ITEMS SET PRICE = 1 WHERE ID = 1").rowCount, 1);
    // Now the second session holds row 1, and the first is refused in its turn, again without
    // NOWAIT in the statement.
    EXPECT_THROW(first.Execute("SELECT * FROM ITEMS WHERE ID = 1 FOR UPDATE"), EOraServerError);
    second.Commit();
    EXPECT_EQ(first.Execute("SELECT NAME FROM ITEMS WHERE ID = 1 FOR UPDATE")->FetchAll().size(), 1u);
}

// DDL while other cursors are open, as the server takes it: dropping a table one session is
// fetching from succeeds, and that cursor's next fetch says the object no longer exists; a
// cursor over another table fetches on to its end.
TEST_F(OraEngineDmlTest, DroppingATableUnderAnOpenCursor) {
    // Every table starts with more than the two rows fetched before the drop, so the cursors are
    // still in the middle of their results when it happens.
    for (int id = 1; id <= 5; ++id)
        first.Run("INSERT INTO ITEMS (ID, NAME) VALUES (:id, :name)",
                  {{"id", OraValue::Integer(id)}, {"name", OraValue::String("n" + std::to_string(id))}});
    first.Run("CREATE TABLE NOTES (ID NUMBER(6), TXT VARCHAR2(10))");
    first.Run("CREATE TABLE SCRATCH (ID NUMBER(6))");
    first.Run("CREATE INDEX SCRATCH_ID ON SCRATCH (ID)");
    for (int id = 1; id <= 4; ++id) first.Run("INSERT INTO NOTES (ID, TXT) VALUES (:id, 'x')", {{"id", OraValue::Integer(id)}});
    first.Commit();

    // The queries that read ITEMS cover a plain scan, a sorted result and a join where ITEMS is
    // the second table. Sorting must not hide the drop, even if the rows could have been collected
    // beforehand. The last query reads NOTES alone and must be left in peace.
    struct Case {
        const char* query;
        bool readsDropped;
    } cases[] = {
        {"SELECT ID, NAME FROM ITEMS", true},
        {"SELECT ID, NAME FROM ITEMS ORDER BY NAME DESC", true},
        {"SELECT I.NAME, N.TXT FROM NOTES N, ITEMS I WHERE I.ID = N.ID", true},
        {"SELECT ID FROM NOTES ORDER BY ID", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // The cursor belongs to the second session and the DDL runs in the first, so the engine
        // has to deal with cursors across sessions.
        std::unique_ptr<OraResultCursor> cursor = second.Execute(c.query);
        ASSERT_TRUE(cursor->Next());
        ASSERT_TRUE(cursor->Next());
        // Other DDL goes through too while the cursor is open.
        EXPECT_EQ(ErrorOf(first, "DROP INDEX SCRATCH_ID"), 0) << lastError;
        // Puts the index back, so that the next round can drop it again.
        EXPECT_EQ(ErrorOf(first, "CREATE INDEX SCRATCH_ID ON SCRATCH (ID)"), 0) << lastError;
        first.Run("CREATE TABLE DOOMED (ID NUMBER(6))");
        EXPECT_EQ(ErrorOf(first, "DROP TABLE DOOMED"), 0) << lastError;
        // The drop is expected to succeed under the open cursor; the reader gets the error, not
        // the session that drops.
        EXPECT_EQ(ErrorOf(first, "DROP TABLE ITEMS"), 0) << lastError;
        if (c.readsDropped) {
            try {
                cursor->Next();
                ADD_FAILURE() << "the fetch after the drop succeeded";
            } catch (const EOraServerError& e) {
                EXPECT_EQ(e.FullText(), "ORA-08103: object no longer exists");
            }
        } else {
            // The rows read out when the DDL came, each once and in order.
            std::vector<OraValue> rest;
            while (cursor->Next()) rest.push_back(cursor->Value(0));
            // NOTES has ids 1 to 4 and two were fetched before the drop, so 3 and 4 remain. A
            // repeat or a gap here would mean the cursor lost its place.
            EXPECT_EQ(rest, (std::vector<OraValue>{OraValue::Integer(3), OraValue::Integer(4)}));
            // Past the end the cursor holds no row, not the last one fetched.
            EXPECT_EQ(cursor->Row().size(), 0u);
        }
        // The cursor is let go before a new table takes the name ITEMS.
        cursor.reset();
        // The next round needs an ITEMS with the same five ids and names. The two columns are
        // enough for the queries above.
        first.Run("CREATE TABLE ITEMS (ID NUMBER(6) PRIMARY KEY, NAME VARCHAR2(5))");
        for (int id = 1; id <= 5; ++id)
            first.Run("INSERT INTO ITEMS (ID, NAME) VALUES (:id, :name)",
                      {{"id", OraValue::Integer(id)}, {"name", OraValue::String("n" + std::to_string(id))}});
    }
}

// A cursor whose statement was kept from an earlier execute of its text knows the tables it
// reads as well as one prepared anew: dropping one under it makes its next fetch fail, and
// a cursor over another table fetches on.
TEST_F(OraEngineDmlTest, DroppingATableUnderACursorOfAKeptStatement) {
    for (int id = 1; id <= 3; ++id)
        first.Run("INSERT INTO ITEMS (ID, NAME) VALUES (:id, :name)",
                  {{"id", OraValue::Integer(id)}, {"name", OraValue::String("n" + std::to_string(id))}});
    first.Run("CREATE TABLE NOTES (ID NUMBER(6))");
    for (int id = 1; id <= 3; ++id) first.Run("INSERT INTO NOTES (ID) VALUES (:id)", {{"id", OraValue::Integer(id)}});
    first.Commit();
    const std::string items = "SELECT ID FROM ITEMS WHERE ID >= :ID ORDER BY ID";
    const std::string notes = "SELECT ID FROM NOTES WHERE ID >= :ID ORDER BY ID";
    const OraBinds binds{{"ID", OraValue::Integer(1)}};
    // Runs both texts to their end first, so that the executes below are repeats of known texts.
    // The texts and the bind must stay the same for that.
    ASSERT_EQ(second.Execute(items, binds)->FetchAll().size(), 3u);
    ASSERT_EQ(second.Execute(notes, binds)->FetchAll().size(), 3u);
    // Both cursors are open at once in one session, and the drop must reach one of them and not
    // the other.
    auto fromItems = second.Execute(items, binds);
    auto fromNotes = second.Execute(notes, binds);
    ASSERT_TRUE(fromItems->Next());
    ASSERT_TRUE(fromNotes->Next());
    EXPECT_EQ(ErrorOf(first, "DROP TABLE ITEMS"), 0) << lastError;
    try {
        fromItems->Next();
        ADD_FAILURE() << "the fetch after the drop succeeded";
    } catch (const EOraServerError& e) {
        EXPECT_EQ(e.FullText(), "ORA-08103: object no longer exists");
    }
    int rest = 0;
    while (fromNotes->Next()) ++rest;
    // Three rows less the one fetched before the drop.
    EXPECT_EQ(rest, 2);
}

// Keys have the indexes the server builds for them, named after their constraints: a look-up
// by key reads the index instead of the table, and the names are taken.
TEST_F(OraEngineDmlTest, KeysHaveTheirIndexes) {
    // One key over two columns and one over a single column, both named, so that the indexes can
    // be looked for by name.
    first.Run("CREATE TABLE KEYED (A NUMBER(6), B VARCHAR2(5), C NUMBER(6), CONSTRAINT KEYED_PK PRIMARY KEY (A, B), "
              "CONSTRAINT KEYED_C_UK UNIQUE (C))");
    struct Case {
        const char* where;
        const char* index;
    } cases[] = {{"A = 1 AND B = 'x'", "KEYED_PK"}, {"C = 7", "KEYED_C_UK"}};
    for (const Case& c : cases) {
        sqlite3_stmt* plan = nullptr;
        // Asks SQLite itself how it would run the look-up, against the stored table and past the
        // engine's own translation of statements.
        const std::string sql = std::string("EXPLAIN QUERY PLAN SELECT * FROM \"SHOP\".\"KEYED\" WHERE ") + c.where;
        ASSERT_EQ(sqlite3_prepare_v2(engine.Handle(), sql.c_str(), -1, &plan, nullptr), SQLITE_OK);
        std::string detail;
        while (sqlite3_step(plan) == SQLITE_ROW) detail += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
        // The statement was prepared directly on the engine's handle, so the test has to release
        // it.
        sqlite3_finalize(plan);
        // The plan of a look-up through the key names its index, as in USING INDEX KEYED_PK. A
        // scan of the table names no index and fails the check.
        EXPECT_NE(detail.find(std::string("INDEX ") + c.index), std::string::npos) << c.where << ": " << detail;
    }
    // The key's index already has this name, so an index of the user's cannot take it, even on
    // another table.
    EXPECT_EQ(ErrorOf(first, "CREATE INDEX KEYED_PK ON ITEMS (NAME)"), 955);
    // The key's index would be called ITEMS, which is the name of a table. The clash must be found
    // even though the new table's own name is free.
    EXPECT_EQ(ErrorOf(first, "CREATE TABLE OTHER_KEYED (A NUMBER(6), CONSTRAINT ITEMS PRIMARY KEY (A))"), 955);
    // The uniqueness check goes on as before.
    first.Run("INSERT INTO KEYED (A, B, C) VALUES (1, 'x', 1)");
    // Repeats the pair (1, 'x') with a new C; the next insert has a new pair but repeats C = 1.
    // Each key is thus tested alone.
    EXPECT_EQ(ErrorOf(first, "INSERT INTO KEYED (A, B, C) VALUES (1, 'x', 2)"), 1);
    EXPECT_EQ(ErrorOf(first, "INSERT INTO KEYED (A, B, C) VALUES (2, 'x', 1)"), 1);
    // Dropping the table must free the names of its keys, or the same constraint name could not be
    // used again in the next statement.
    EXPECT_EQ(ErrorOf(first, "DROP TABLE KEYED"), 0) << lastError;
    first.Run("CREATE TABLE KEYED (A NUMBER(6) CONSTRAINT KEYED_PK PRIMARY KEY)");
}

// A range on a number column is answered from the column's index, and still right for the
// values a scaled number cannot hold (more than six decimals, beyond 9.2e12), which SQLite keeps
// apart from the others.
TEST_F(OraEngineDmlTest, NumberRangesOnAColumnUseItsIndexAndKeepEveryValue) {
    // The constraint is UNIQUE despite its name, so the column also accepts the NULL inserted
    // below.
    first.Run("CREATE TABLE NUMS (V NUMBER, CONSTRAINT NUMS_PK UNIQUE (V))");
    // -0.0000001 and 1.0000001 have seven decimals, one more than the scaled form holds, and the
    // two values of 1E20 size lie beyond its range. 9.2e12 with six decimals is 9.2e18, about the
    // top of a signed 64-bit integer. The other three values fit.
    for (const char* v : {"-1E20", "-5", "-0.0000001", "0", "1.0000001", "2", "1E20"})
        first.Run("INSERT INTO NUMS (V) VALUES (:v)", {{"v", OraValue::Number(OraNumber::Parse(v))}});
    // A comparison with NULL is not true, so this row must be missing from every range.
    first.Run("INSERT INTO NUMS (V) VALUES (NULL)");
    // Some bounds lie between stored values: 1.00000005 cut to six decimals would be 1, yet
    // 1.0000001 has to count as greater. The bounds of 1E30 size lie outside every stored value.
    // In "0 < V" and ":b >= V" the column is on the right, so the comparison has to be turned
    // round. The expected rows are also in numeric order, across both kinds of stored value.
    struct Case {
        const char* where;
        const char* bind;  // :b, when the condition has it
        const char* rows;
    } cases[] = {
        {"V > 0", nullptr, "1.0000001 2 100000000000000000000"},
        {"V >= 2", nullptr, "2 100000000000000000000"},
        {"V < 0", nullptr, "-100000000000000000000 -5 -.0000001"},
        {"V <= -5", nullptr, "-100000000000000000000 -5"},
        {"V > 1.00000005", nullptr, "1.0000001 2 100000000000000000000"},
        {"V < -0.00000005", nullptr, "-100000000000000000000 -5 -.0000001"},
        {"V > -1E30", nullptr, "-100000000000000000000 -5 -.0000001 0 1.0000001 2 100000000000000000000"},
        {"V < 1E30", nullptr, "-100000000000000000000 -5 -.0000001 0 1.0000001 2 100000000000000000000"},
        {"V > 1E30", nullptr, ""},
        {"V <= -1E30", nullptr, ""},
        {"0 < V", nullptr, "1.0000001 2 100000000000000000000"},
        {":b >= V", "1.0000001", "-100000000000000000000 -5 -.0000001 0 1.0000001"},
        {"V > :b", "-0.0000001", "0 1.0000001 2 100000000000000000000"},
        {"V < :b", "1E20", "-100000000000000000000 -5 -.0000001 0 1.0000001 2"},
        {"V > :b", nullptr, ""},
    };
    for (const Case& c : cases) {
        OraBinds binds;
        // A bind is given only where the condition mentions :b. With :b and no value in the case
        // it is NULL, and V > NULL finds no row.
        if (std::string(c.where).find(":b") != std::string::npos)
            binds["b"] = c.bind ? OraValue::Number(OraNumber::Parse(c.bind)) : OraValue();
        std::string rows;
        for (const auto& row : Rows(std::string("SELECT V FROM NUMS WHERE ") + c.where + " ORDER BY V", binds))
            rows += (rows.empty() ? "" : " ") + row[0].ToText();
        EXPECT_EQ(rows, c.rows) << c.where;
    }
    // Tells the translation that the bind is a number, as the condition by itself does not give
    // its type.
    std::map<std::string, OraType> types{{"B", OraType::Number}};
    // A lower bound, an upper bound and the turned form must each be able to use the index.
    for (const char* where : {"V > :b", "V <= :b", ":b < V"}) {
        const std::string sql =
            "EXPLAIN QUERY PLAN " + TranslateSelect(std::string("SELECT V FROM NUMS WHERE ") + where, engine, "SHOP", types).sql;
        sqlite3_stmt* plan = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(engine.Handle(), sql.c_str(), -1, &plan, nullptr), SQLITE_OK) << sql;
        std::string detail;
        while (sqlite3_step(plan) == SQLITE_ROW) detail += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
        sqlite3_finalize(plan);
        // The bracket matters: SQLite writes the column after the index name when it searches by a
        // condition on it. An index merely read from end to end is named without the bracket and
        // would fail here.
        EXPECT_NE(detail.find("INDEX NUMS_PK (V"), std::string::npos) << where << ": " << detail;
    }
}

TEST_F(OraEngineDmlTest, RollbackToASavepointLetsGoOfTheLocksTakenSinceIt) {
    first.Run("INSERT INTO ITEMS (ID, NAME) VALUES (1, 'a')");
    first.Run("INSERT INTO ITEMS (ID, NAME) VALUES (2, 'b')");
    first.Commit();
    // The savepoint has to fall between the two locks, so that each row shows one side of the
    // rule.
    first.Execute("SELECT * FROM ITEMS WHERE ID = 1 FOR UPDATE NOWAIT")->FetchAll();
    first.Run("SAVEPOINT S1");
    first.Execute("SELECT * FROM ITEMS WHERE ID = 2 FOR UPDATE NOWAIT")->FetchAll();
    EXPECT_EQ(ErrorOf(second, "UPDATE ITEMS SET PRICE = 1 WHERE ID = 2"), 54);
    first.Run("ROLLBACK TO SAVEPOINT S1");
    // Row 2 was locked after the savepoint: free again. Row 1 was locked before: still held.
    EXPECT_EQ(second.Run("UPDATE ITEMS SET PRICE = 1 WHERE ID = 2").rowCount, 1);
    EXPECT_EQ(ErrorOf(second, "UPDATE ITEMS SET PRICE = 1 WHERE ID = 1"), 54);
    // The second session's update now holds row 2, so the first one, which had released it, is
    // refused.
    EXPECT_EQ(ErrorOf(first, "UPDATE ITEMS SET PRICE = 3 WHERE ID = 2"), 54);
    second.Commit();
    // Ends the first session's transaction and with it the lock on row 1 taken before the
    // savepoint.
    first.Rollback();
    EXPECT_EQ(second.Run("UPDATE ITEMS SET PRICE = 2 WHERE ID = 1").rowCount, 1);
    second.Commit();
}

TEST_F(OraEngineDmlTest, TransactionStatementsAndSessionEnd) {
    // With false the id is only looked up: no transaction is open, and the text is empty.
    EXPECT_EQ(first.LocalTransactionId(false), "");
    // SET TRANSACTION opens a transaction by itself, which is why a second one is refused with
    // 1453 and why an id is there afterwards.
    EXPECT_EQ(first.Run("SET TRANSACTION READ WRITE").commandType, kCommandSetTransaction);
    EXPECT_EQ(ErrorOf(first, "SET TRANSACTION READ ONLY"), 1453);
    std::string id = first.LocalTransactionId(false);
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(first.Run("COMMIT WORK").commandType, kCommandCommit);
    EXPECT_EQ(first.LocalTransactionId(false), "");
    // Asked with true after the commit, the session must not give the id of the finished
    // transaction again.
    EXPECT_NE(first.LocalTransactionId(true), id);

    // A session that goes away without logging off rolls back; logging off commits.
    {
        OraServerSession lost(engine);
        lost.Logon("SHOP", "pw");
        lost.Run("INSERT INTO ITEMS (ID, NAME) VALUES (1, 'lost')");
        // The uncommitted row is locked by its session, so the DELETE is refused. It also shows
        // that the row was there before the block ended.
        EXPECT_EQ(ErrorOf(second, "DELETE FROM ITEMS"), 54);
    }
    OraServerSession leaving(engine);
    leaving.Logon("SHOP", "pw");
    leaving.Run("INSERT INTO ITEMS (ID, NAME) VALUES (2, 'kept')");
    // Without this call the session would end like the one above, and its row would be lost.
    leaving.Logoff();
    EXPECT_EQ(Names(), "kept ");
    // DDL commits what came before it.
    second.Run("INSERT INTO ITEMS (ID, NAME) VALUES (3, 'ddl')");
    // CREATE TABLE commits the insert before it, so the ROLLBACK that follows has nothing left to
    // undo and 'ddl' stays.
    second.Run("CREATE TABLE SCRATCH (A NUMBER)");
    second.Run("ROLLBACK");
    EXPECT_EQ(Names(), "kept ddl ");
    second.Run("DROP TABLE SCRATCH");
    EXPECT_EQ(ErrorOf(second, "DROP TABLE SCRATCH"), 942);
}

TEST_F(OraEngineDmlTest, AlterSessionSettings) {
    // The cases run in order on one session and build on each other. A refused setting is checked
    // against the value an earlier case left: after NOBODY the schema is still OTHER, and after
    // '+25:00' the zone is still '-05:00'. Unquoted values are raised to upper case, as other
    // becomes OTHER. Moving a case can therefore change what a later one should expect.
    struct Case {
        const char* sql;
        int code;
        const char* parameter;
        const char* value;
    } cases[] = {
        {"ALTER SESSION SET NLS_DATE_FORMAT='DD/MM/YYYY'", 0, "NLS_DATE_FORMAT", "DD/MM/YYYY"},
        {"ALTER SESSION SET NLS_DATE_LANGUAGE='AMERICAN'", 0, "NLS_DATE_LANGUAGE", "AMERICAN"},
        {"ALTER SESSION SET NLS_NUMERIC_CHARACTERS=',.'", 0, "NLS_NUMERIC_CHARACTERS", ",."},
        {"ALTER SESSION SET NLS_TIMESTAMP_FORMAT='DD/MM/YYYY HH24:MI:SS.FF'", 0, "NLS_TIMESTAMP_FORMAT",
         "DD/MM/YYYY HH24:MI:SS.FF"},
        {"ALTER SESSION SET NLS_TIMESTAMP_TZ_FORMAT='YYYY \"T\" TZH'''", 0, "NLS_TIMESTAMP_TZ_FORMAT",
         "YYYY \"T\" TZH'"},  // a doubled quote reads as one
        {"ALTER SESSION SET OPTIMIZER_MODE = FIRST_ROWS_10", 0, "OPTIMIZER_MODE", "FIRST_ROWS_10"},
        {"ALTER SESSION SET TIME_ZONE = '-05:00'", 0, "TIME_ZONE", "-05:00"},
        {"ALTER SESSION SET CURRENT_SCHEMA = other", 0, "CURRENT_SCHEMA", "OTHER"},
        {"ALTER SESSION SET CURRENT_SCHEMA = NOBODY", 1435, "CURRENT_SCHEMA", "OTHER"},
        {"ALTER SESSION SET OPTIMIZER_MODE = FASTEST", 96, "OPTIMIZER_MODE", "FIRST_ROWS_10"},
        {"ALTER SESSION SET NLS_DATE_LANGUAGE='KLINGON'", 12705, "NLS_DATE_LANGUAGE", "AMERICAN"},
        {"ALTER SESSION SET TIME_ZONE = '+25:00'", 1857, "TIME_ZONE", "-05:00"},
        // Nothing of a statement with one bad setting is kept.
        {"ALTER SESSION SET NLS_DATE_FORMAT='YYYY' NLS_COMP = ''", 12705, "NLS_DATE_FORMAT", "DD/MM/YYYY"},
        {"ALTER SESSION SET SQL_TRACE = TRUE", 2248, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(first, c.sql), c.code) << c.sql << " " << lastError;
        // Checked after failures too, as a refused statement must leave the parameter as it was.
        // The last case asks for a parameter without a name and expects empty text.
        EXPECT_EQ(first.Parameter(c.parameter), c.value) << c.sql;
    }
    EXPECT_EQ(first.Run("ALTER SESSION SET NLS_SORT = binary").commandType, kCommandAlterSession);
    // Unqualified names now resolve in OTHER: its own tables and sequences, and new ones.
    first.Run("CREATE TABLE NOTES (TXT VARCHAR2(10))");
    // Without a column list the values go to the table's columns in order.
    first.Run("INSERT INTO NOTES VALUES ('in other')");
    EXPECT_NE(engine.FindTable("OTHER", "NOTES"), nullptr);
    EXPECT_EQ(Rows("SELECT TXT FROM NOTES")[0][0].ToText(), "in other");
    // A name with its schema is not affected by the setting and still reaches SHOP's empty table.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM SHOP.ITEMS")[0][0].ToText(), "0");
    // OTHER has no ITEMS, and the look-up must not fall back to the schema of the user who logged
    // on.
    EXPECT_EQ(ErrorOf(first, "INSERT INTO ITEMS (ID, NAME) VALUES (1, 'x')"), 942);
    // CURRENT_SCHEMA changes where names are looked up, not who is logged on.
    EXPECT_EQ(first.User(), "SHOP");
}

}  // namespace
