/*
 * Checks the SQL built for inserting, updating, locking and opening tables, both as text and by
 * its effect on the server. Some tests ask the dataset's generator for a statement directly and
 * compare it with its CR LF line ends; others edit through a query and compare what LastSent
 * reports, where the line ends are LF. Stored rows are then read back through a second session,
 * which sees them only after the first has committed. The tables are new for each test, while the
 * key sequence is shared by the whole suite and keeps counting.
 */
#include "OraQuerySupport.h"
#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoSQLGenerator.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraDataSetService.h"
#include "dataaccess/oracle/OraSQLGenerator.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// DOCS has a primary key and NOTES has none, which decides whether a dataset can find key fields
// by itself. Both tables are made before the base SetUp and dropped after the base TearDown, so
// they exist for as long as the base fixture is up.
class OraGeneratorTest : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        // Made once for the suite and after the base set-up, since it needs the engine. Tests can
        // therefore rely only on keys being 500 or more, not on an exact number.
        engine->CreateSequence("SCOTT", "NOTE_SEQ", 500);
    }
    void SetUp() override {
        engine->CreateTable("SCOTT", TableDef{"DOCS",
                                              {{"ID", OraType::Number, 6, 0},
                                               {"TITLE", OraType::Varchar2, 20},
                                               {"BODY", OraType::Blob}},
                                              {{"DOCS_PK", 'P', {"ID"}}}});
        engine->CreateTable("SCOTT", TableDef{"NOTES", {{"ID", OraType::Number, 6, 0}, {"TITLE", OraType::Varchar2, 20}}});
        OraQueryTest::SetUp();
    }
    void TearDown() override {
        OraQueryTest::TearDown();
        engine->DropTable("SCOTT", "DOCS");
        engine->DropTable("SCOTT", "NOTES");
    }
};

// The rows of NOTES as another session sees them: "ID TITLE" per row, by ID.
std::vector<String> NotesSeenBy(TOraSession* other) {
    // NVL shows a null column as a dash, so a row of two nulls reads "- -" and can't be mistaken
    // for empty text.
    return QueryTexts(other->OCIConnection(),
                      u"SELECT NVL(TO_CHAR(ID), '-') || ' ' || NVL(TITLE, '-') FROM NOTES ORDER BY ID");
}

TEST_F(OraGeneratorTest, SequenceOnPostInsertsNextValAndReturnsTheKey) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM NOTES T");
    q->SetKeyFields(u"ID");
    // The blanks around the name are there on purpose: the property drops them, so they don't
    // reach the generated NEXTVAL expression.
    q->SetKeySequence(u" NOTE_SEQ ");
    EXPECT_EQ(q->KeySequence(), u"NOTE_SEQ");
    q->Open();
    q->Append();
    q->FieldByName(u"TITLE")->SetAsString(u"posted");
    q->Post();
    // The direct client sends a statement with RETURNING inside a block of its own.
    EXPECT_EQ(LastSent("begin INSERT"), "begin INSERT INTO NOTES\n  (ID, TITLE)\nVALUES\n  (NOTE_SEQ.NEXTVAL, :TITLE)\n"
                                        "RETURNING\n  ID\nINTO\n  :ID; end;");
    // The sequence is the suite's: what an earlier test took is not this one's to know. The
    // key returned is the one the row was stored with.
    const Integer key = q->FieldByName(u"ID")->AsInteger();
    // The lower bound only shows that the number came from the sequence; the comparison with the
    // stored row below proves it is the right key.
    EXPECT_GE(key, 500);
    session->Commit();
    EXPECT_EQ(NotesSeenBy(ConnectedSession()), std::vector<String>{IntToStr(key) + u" posted"});
}

// In this mode Append itself runs a block that puts the next value into the ID field. The later
// INSERT then binds :ID like any other value and needs no RETURNING clause.
TEST_F(OraGeneratorTest, SequenceOnInsertFetchesTheKeyWhenTheRecordIsMade) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM NOTES T");
    q->SetKeyFields(u"ID");
    q->SetKeySequence(u"NOTE_SEQ");
    q->SetSequenceMode(smInsert);
    q->Open();
    q->Append();
    EXPECT_EQ(LastSent("begin"), "begin\n  SELECT NOTE_SEQ.NEXTVAL INTO :ID FROM Dual;\nend;");
    const Integer key = q->FieldByName(u"ID")->AsInteger();
    EXPECT_GE(key, 500);
    q->FieldByName(u"TITLE")->SetAsString(u"early");
    q->Post();
    EXPECT_EQ(LastSent("INSERT"), "INSERT INTO NOTES\n  (ID, TITLE)\nVALUES\n  (:ID, :TITLE)");
    session->Commit();
    EXPECT_EQ(NotesSeenBy(ConnectedSession()), std::vector<String>{IntToStr(key) + u" early"});
}

// No field is assigned before Post, yet the statement must still have a column list to be valid
// SQL. NOTES has no key or other constraint, so the server accepts the row of nulls.
TEST_F(OraGeneratorTest, AnInsertOfNullsListsEveryField) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM NOTES T");
    q->Open();
    q->Append();
    q->Post();
    EXPECT_EQ(LastSent("INSERT"), "INSERT INTO NOTES\n  (ID, TITLE)\nVALUES\n  (:ID, :TITLE)");
    session->Commit();
    EXPECT_EQ(NotesSeenBy(ConnectedSession()), std::vector<String>{u"- -"});
}

TEST_F(OraGeneratorTest, LockStatementEndsWithForUpdateNowaitAndLeavesLobsOutOfItsCondition) {
    TOraQuery* seed = Query(u"INSERT INTO NOTES (ID, TITLE) VALUES (1, 'locked')");
    // This row is never committed. The same session sees it in the query below, and the Rollback
    // at the end removes it along with any locks.
    seed->ExecSQL();
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM NOTES T");
    q->Open();
    TDASQLGenerator* generator = q->DADataSetService()->SQLGenerator();
    TDAParams params;
    EXPECT_EQ(generator->GenerateSQL(stLock, false, &params),
              u"SELECT * FROM NOTES\r\nWHERE\r\n  ROWID = :Old_ROWID\r\nFOR UPDATE NOWAIT");
    // The ROWID alone identifies the row, so the statement needs no parameter for ID or TITLE.
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params.Items(0)->Name(), u"Old_ROWID");

    // Without a ROWID or a key the condition compares the data columns, never a LOB.
    TOraQuery* plain = Query(u"SELECT * FROM NOTES");
    plain->Open();
    TKeyAndDataFields fields;
    plain->DADataSetService()->GetKeyAndDataFields(fields, false);
    // The query selects no ROWID and NOTES has no primary key, so nothing can serve as a key and
    // the condition falls back to the data fields.
    EXPECT_TRUE(fields.KeyFieldDescs.empty());
    // NOTES has no BODY column; this description is made by hand and the statement is only
    // generated, never run. The list holds a pointer to it, so it must live until the SQL has been
    // built. Oracle can't compare a LOB with =, which is why BODY must be missing from the
    // expected condition.
    TCRFieldDesc body;
    body.SetName(u"BODY");
    body.SetActualName(u"BODY");
    body.SetDataType(dcOraBlob);
    fields.DataFieldDescs.push_back(&body);
    const String sql = plain->DADataSetService()->SQLGenerator()->GenerateSQLforUpdTable(
        plain->DADataSetService()->UpdatingTableInfo(), fields, stLock, false, &params);
    EXPECT_EQ(sql, u"SELECT * FROM NOTES\r\nWHERE\r\n  ID = :Old_ID AND TITLE = :Old_TITLE\r\nFOR UPDATE NOWAIT");
    session->Rollback();
}

// A LOB is stored empty first, and RETURNING hands back its locator, through which the contents
// can then be written. BODY and TEXT are descriptions made by hand, one binary and one character
// LOB, so that both EMPTY_BLOB and EMPTY_CLOB appear. The statements are compared as text and not
// run.
TEST_F(OraGeneratorTest, LobColumnsAreWrittenThroughEmptyLobsAndReturned) {
    Query(u"INSERT INTO NOTES (ID, TITLE) VALUES (1, 'lob')")->ExecSQL();
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM NOTES T");
    q->Open();
    TKeyAndDataFields fields;
    q->DADataSetService()->GetKeyAndDataFields(fields, false);
    TCRFieldDesc body, text;
    body.SetName(u"BODY");
    body.SetActualName(u"BODY");
    body.SetDataType(dcOraBlob);
    text.SetName(u"TEXT");
    text.SetActualName(u"TEXT");
    text.SetDataType(dcOraClob);
    fields.DataFieldDescs.push_back(&body);
    fields.DataFieldDescs.push_back(&text);
    TDASQLGenerator* generator = q->DADataSetService()->SQLGenerator();
    TCRTableInfo* table = q->DADataSetService()->UpdatingTableInfo();
    TDAParams params;
    EXPECT_EQ(generator->GenerateSQLforUpdTable(table, fields, stInsert, false, &params),
              u"INSERT INTO NOTES\r\n  (ID, TITLE, BODY, TEXT)\r\nVALUES\r\n  (:ID, :TITLE, EMPTY_BLOB(), EMPTY_CLOB())"
              u"\r\nRETURNING\r\n  BODY, TEXT\r\nINTO\r\n  :BODY, :TEXT");
    // The expected text has no blanks around = for the LOB columns, unlike the ordinary ones; the
    // comparison is exact, so this spacing counts.
    EXPECT_EQ(generator->GenerateSQLforUpdTable(table, fields, stUpdate, false, &params),
              u"UPDATE NOTES\r\nSET\r\n  ID = :ID, TITLE = :TITLE, BODY=EMPTY_BLOB(), TEXT=EMPTY_CLOB()\r\nWHERE\r\n"
              u"  ROWID = :Old_ROWID\r\nRETURNING\r\n  BODY, TEXT\r\nINTO\r\n  :BODY, :TEXT");
    // With temporary LOBs the values travel as parameters like any other.
    q->Options()->SetTemporaryLobUpdate(true);
    // Table, fields and generator are the same as above, so the option is read each time a
    // statement is generated and not just when the query opens.
    EXPECT_EQ(generator->GenerateSQLforUpdTable(table, fields, stInsert, false, &params),
              u"INSERT INTO NOTES\r\n  (ID, TITLE, BODY, TEXT)\r\nVALUES\r\n  (:ID, :TITLE, :BODY, :TEXT)");
    session->Rollback();
}

// Key and order lists are separated by semicolons, and the order list becomes a comma list in
// ORDER BY. ROWID given as the key, in either case, counts as having no keys. Names such as NAME,
// A and B need not exist in NOTES, because the text is only compared.
TEST_F(OraGeneratorTest, TableSQLTakesTheRowIdUnlessKeysAreGiven) {
    const struct {
        const char16_t* keys;
        const char16_t* order;
        const char16_t* sql;
    } cases[] = {
        {u"ROWID", u"", u"SELECT T.RowId, T.*\r\nFROM NOTES T\r\n"},
        {u"rowid", u"A;B", u"SELECT T.RowId, T.*\r\nFROM NOTES T\r\nORDER BY A,B\r\n"},
        {u"ID;NAME", u"", u"SELECT T.*\r\nFROM NOTES T\r\n"},
        {u"ID", u"TITLE", u"SELECT T.*\r\nFROM NOTES T\r\nORDER BY TITLE\r\n"},
    };
    TOraQuery* q = Query(u"SELECT * FROM NOTES");
    for (const auto& c : cases) {
        q->SetKeyFields(c.keys);
        EXPECT_EQ(q->DADataSetService()->SQLGenerator()->GenerateTableSQL(u"NOTES", c.order), c.sql)
            << StringToUtf8(c.keys);
    }
    // Without keys of its own the dataset takes the table's primary key from the server.
    q->SetKeyFields(String());
    // Generating the statement has a side effect: the primary key found for DOCS is stored in
    // KeyFields, as the next check shows. It must be cleared again before the read-only case, or
    // ID would count as a given key.
    EXPECT_EQ(q->DADataSetService()->SQLGenerator()->GenerateTableSQL(u"DOCS", u""), u"SELECT T.*\r\nFROM DOCS T\r\n");
    EXPECT_EQ(q->KeyFields(), u"ID");
    q->SetKeyFields(String());
    // A read-only dataset doesn't take over the primary key, so the same call now selects the
    // RowId.
    q->SetReadOnly(true);
    EXPECT_EQ(q->DADataSetService()->SQLGenerator()->GenerateTableSQL(u"DOCS", u""),
              u"SELECT T.RowId, T.*\r\nFROM DOCS T\r\n");
    EXPECT_EQ(q->DADataSetService()->SQLGenerator()->GenerateSelectValues(u"SYSDATE, 1"), u"SELECT SYSDATE, 1 FROM Dual");
}

// The table statements run on the server: the rows in the order asked for, with the ROWID
// column only when the keys are not given.
TEST_F(OraGeneratorTest, TableSQLOpensTheTableInItsOrder) {
    Query(u"INSERT INTO NOTES (ID, TITLE) VALUES (1, 'b')")->ExecSQL();
    Query(u"INSERT INTO NOTES (ID, TITLE) VALUES (2, 'a')")->ExecSQL();
    Query(u"INSERT INTO NOTES (ID, TITLE) VALUES (3, 'a')")->ExecSQL();
    session->Commit();
    for (const char16_t* keys : {u"", u"ID"}) {
        SCOPED_TRACE(StringToUtf8(keys));
        TOraQuery* maker = Query(u"SELECT * FROM NOTES");
        maker->SetKeyFields(keys);
        maker->SetReadOnly(true);
        // Two rows share the title 'a', so ID DESC decides between them: 3, 2, then 1 with 'b'.
        // That is the reverse of the order of insertion, so the result can't come about by chance.
        const String sql = maker->DADataSetService()->SQLGenerator()->GenerateTableSQL(u"NOTES", u"TITLE;ID DESC");
        TOraQuery* q = Query(sql);
        q->Open();
        std::vector<Integer> ids;
        for (; !q->Eof(); q->Next()) ids.push_back(q->FieldByName(u"ID")->AsInteger());
        EXPECT_EQ(ids, (std::vector<Integer>{3, 2, 1}));
        EXPECT_EQ(q->FindField(u"ROWID") != nullptr, String(keys).empty());
        // The text went as generated: each CR LF arrives as LF, the last one not at all.
        std::string generated = StringToUtf8(sql);
        // Erasing one character at the position found removes the CR and leaves the LF in place.
        for (std::size_t at; (at = generated.find("\r\n")) != std::string::npos;) generated.erase(at, 1);
        while (!generated.empty() && generated.back() == '\n') generated.pop_back();
        EXPECT_EQ(LastSent("SELECT T."), generated);
    }
}

// The lock statement runs when a record is edited: another session cannot lock or edit that
// row until the change is posted and committed; other rows stay free.
TEST_F(OraGeneratorTest, EditingLocksTheRowAgainstOtherSessions) {
    Query(u"INSERT INTO NOTES (ID, TITLE) VALUES (1, 'one')")->ExecSQL();
    Query(u"INSERT INTO NOTES (ID, TITLE) VALUES (2, 'two')")->ExecSQL();
    session->Commit();
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM NOTES T ORDER BY ID");
    // With this mode the row is locked by Edit, not first by Post.
    q->SetLockMode(lmLockImmediate);
    q->Open();
    q->Edit();
    EXPECT_EQ(LastSent("SELECT * FROM NOTES"), "SELECT * FROM NOTES\nWHERE\n  ROWID = :Old_ROWID\nFOR UPDATE NOWAIT");

    TOraSession* other = ConnectedSession();
    TOraQuery* o = Query(u"SELECT T.ROWID, T.* FROM NOTES T ORDER BY ID", other);
    o->SetLockMode(lmLockImmediate);
    o->Open();
    try {
        // NOWAIT makes the server answer at once with ORA-00054. Both sessions run in this one
        // thread, so a lock that waited would hang the test.
        o->Edit();
        ADD_FAILURE() << "locked twice";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 54);
    }
    // The refused Edit leaves the dataset browsing, so it can move on and edit the second row.
    EXPECT_EQ(o->State(), dsBrowse);
    o->Next();
    o->Edit();
    o->Cancel();

    q->FieldByName(u"TITLE")->SetAsString(u"first");
    q->Post();
    // Post alone keeps the row locked; the lock ends with the transaction.
    session->Commit();
    o->First();
    // This dataset still holds the title 'one' it read earlier. The lock looks for the ROWID only,
    // so the changed title doesn't stop the edit.
    o->Edit();
    o->FieldByName(u"TITLE")->SetAsString(u"uno");
    o->Post();
    other->Commit();
    EXPECT_EQ(NotesSeenBy(ConnectedSession()), (std::vector<String>{u"1 uno", u"2 two"}));
}

// A server before 8.0 cannot return the key from the INSERT: the statement is a block that
// selects the next value into the key's parameter first.
TEST_F(OraGeneratorTest, SequenceOnPostAgainstASevenServerSelectsTheKeyInABlock) {
    // The session of the fixture is on the current server, so it is disconnected before a listener
    // with the older version takes over. The session made afterwards connects to that one.
    session->Disconnect();
    OraServerOptions seven;
    seven.ttcVersion = 4;
    seven.versionText = "7.3.4.0.0";
    StartListener(seven);
    TOraSession* old = ConnectedSession();
    // Stops the test here if the version isn't below 8000, since the statement expected further
    // down applies only to such a server.
    ASSERT_LT(old->OCIConnection()->GetOracleVersion(), 8000);
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM NOTES T", old);
    q->SetKeyFields(u"ID");
    q->SetKeySequence(u"NOTE_SEQ");
    q->Open();
    q->Append();
    q->FieldByName(u"TITLE")->SetAsString(u"seven");
    q->Post();
    // The line feed in the prefix tells this block from the "begin INSERT" that the direct client
    // wraps around a RETURNING statement. :ID is filled by the SELECT and read by the INSERT
    // within the same block.
    EXPECT_EQ(LastSent("begin\n"), "begin\n  SELECT NOTE_SEQ.NEXTVAL INTO :ID FROM Dual;\n\n  INSERT INTO NOTES\n  (ID, TITLE)\n"
                                   "VALUES\n  (:ID, :TITLE);\nend;");
    const Integer key = q->FieldByName(u"ID")->AsInteger();
    EXPECT_GE(key, 500);
    old->Commit();
    EXPECT_EQ(NotesSeenBy(ConnectedSession()), std::vector<String>{IntToStr(key) + u" seven"});
}

}  // namespace
