#include "OraApplicationErrors.h"
#include "OraQuerySupport.h"
#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoUpdateSQL.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraDataSetService.h"
#include "dataaccess/oracle/OraSQL.h"
#include "dataaccess/oracle/OraSQLGenerator.h"
#include "platform/rtl/Strings.h"
#include "tests/support/RaisingDataLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <utility>

namespace {

class OraDataSetTest : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        engine->CreateSequence("SCOTT", "ITEM_SEQ", 100);
    }
    void SetUp() override {
        engine->CreateTable("SCOTT", TableDef{"ITEMS",
                                              {{"ID", OraType::Number, 6, 0},
                                               {"NAME", OraType::Varchar2, 20},
                                               {"QTY", OraType::Number, 6, 0}},
                                              {{"ITEMS_PK", 'P', {"ID"}}}});
        OraTableWriter w(*engine, "SCOTT", "ITEMS");
        w.Append({OraValue::Integer(1), OraValue::String("one"), OraValue::Integer(10)});
        w.Append({OraValue::Integer(2), OraValue::String("two"), OraValue::Integer(20)});
        w.Append({OraValue::Integer(3), OraValue::String("three"), {}});
        OraQueryTest::SetUp();
    }
    void TearDown() override {
        OraQueryTest::TearDown();
        engine->DropTable("SCOTT", "ITEMS");
    }
};

TEST_F(OraDataSetTest, OpensAQueryWithMacrosAndParameters) {
    TOraQuery* q = Query(u"SELECT DEPTNO, DNAME FROM &TAB WHERE DEPTNO >= :D ORDER BY DEPTNO");
    q->MacroByName(u"TAB")->SetValue(u"DEPT");
    q->ParamByName(u"D")->SetAsInteger(20);
    q->Open();
    std::vector<String> names;
    for (; !q->Eof(); q->Next()) names.push_back(q->FieldByName(u"DNAME")->AsString());
    EXPECT_EQ(names, (std::vector<String>{u"RESEARCH", u"SALES"}));
    EXPECT_TRUE(Sent("SELECT DEPTNO, DNAME FROM DEPT WHERE DEPTNO >= :D ORDER BY DEPTNO"));
    q->Close();
}

// The application reopens the same query for each company: the second open must send the
// values again, whatever kind the first value gave a parameter of unknown type.
TEST_F(OraDataSetTest, AReopenedQuerySendsItsParametersAgain) {
    TOraQuery* q = Query(u"SELECT ID FROM ITEMS WHERE NAME = :N OR ID = :I ORDER BY ID");
    q->ParamByName(u"N")->SetAsString(u"three");
    q->ParamByName(u"I")->SetAsInteger(1);
    const auto ids = [&] {
        q->Open();
        std::vector<Integer> seen;
        for (; !q->Eof(); q->Next()) seen.push_back(q->FieldByName(u"ID")->AsInteger());
        q->Close();
        return seen;
    };
    EXPECT_EQ(ids(), (std::vector<Integer>{1, 3}));
    EXPECT_EQ(ids(), (std::vector<Integer>{1, 3}));
    q->ParamByName(u"N")->SetAsString(u"two");
    EXPECT_EQ(ids(), (std::vector<Integer>{1, 2}));
    q->ParamByName(u"N")->SetAsString(u"three");  // longer than the last value
    EXPECT_EQ(ids(), (std::vector<Integer>{1, 3}));
}

// The rows of ITEMS as another session sees them: "ID NAME QTY" per row, by ID.
std::vector<String> ItemsSeenBy(TOraSession* other) {
    return QueryTexts(other->OCIConnection(),
                      u"SELECT ID || ' ' || NAME || ' ' || NVL(TO_CHAR(QTY), '-') FROM ITEMS ORDER BY ID");
}

TEST_F(OraDataSetTest, EditsInsertsAndDeletesThroughTheRowIdIdentity) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM ITEMS T ORDER BY ID");
    q->Open();
    TField* rowId = q->FieldByName(u"ROWID");
    EXPECT_FALSE(rowId->Visible());
    EXPECT_TRUE(rowId->ReadOnly());

    q->Edit();
    q->FieldByName(u"NAME")->SetAsString(u"uno");
    q->Post();
    EXPECT_EQ(LastSent("UPDATE"), "UPDATE ITEMS\nSET\n  NAME = :NAME\nWHERE\n  ROWID = :Old_ROWID");

    q->Append();
    q->FieldByName(u"ID")->SetAsInteger(4);
    q->FieldByName(u"NAME")->SetAsString(u"four");
    q->Post();
    EXPECT_EQ(LastSent("INSERT"), "INSERT INTO ITEMS\n  (ID, NAME)\nVALUES\n  (:ID, :NAME)");
    EXPECT_FALSE(q->FieldByName(u"ROWID")->AsString().empty());

    q->First();
    q->Next();
    q->Delete();
    EXPECT_EQ(LastSent("DELETE"), "DELETE FROM ITEMS\nWHERE\n  ROWID = :Old_ROWID");
    session->Commit();

    TOraSession* other = ConnectedSession();
    EXPECT_EQ(ItemsSeenBy(other), (std::vector<String>{u"1 uno 10", u"3 three -", u"4 four -"}));
}

TEST_F(OraDataSetTest, AQueryWithoutSessionUsesTheFirstSessionOfTheProcess) {
    ASSERT_EQ(DefaultSession, session);
    TOraSession* second = ConnectedSession();
    std::unique_ptr<TOraQuery> q(new TOraQuery(nullptr));
    EXPECT_EQ(q->UsedConnection(), session);
    q->SQL()->SetText(u"SELECT DNAME FROM DEPT WHERE DEPTNO = 10");
    q->Open();
    EXPECT_EQ(q->Fields()->Fields(0)->AsString(), u"ACCOUNTING");
    q->Close();
    UseDefaultSession = false;
    auto restore = Finally([] { UseDefaultSession = true; });
    EXPECT_EQ(q->UsedConnection(), nullptr);
    q->SetSession(second);
    EXPECT_EQ(q->UsedConnection(), second);
}

TEST_F(OraDataSetTest, RefreshModeIsAViewOfRefreshOptions) {
    const struct {
        TRefreshOptions before;
        TRefreshMode mode;
        TRefreshOptions after;
    } cases[] = {
        {{roBeforeEdit}, rmAlways, {roAfterInsert, roAfterUpdate, roBeforeEdit}},
        {{roAfterInsert, roAfterUpdate}, rmNone, {}},
        {{roAfterUpdate, roBeforeEdit}, rmAfterInsert, {roAfterInsert, roBeforeEdit}},
        {{roAfterInsert}, rmAfterUpdate, {roAfterUpdate}},
    };
    TOraQuery* q = Query(u"SELECT * FROM ITEMS");
    for (const auto& c : cases) {
        q->SetRefreshOptions(c.before);
        q->SetRefreshMode(c.mode);
        EXPECT_EQ(q->RefreshOptions(), c.after) << int(c.mode);
        EXPECT_EQ(q->RefreshMode(), c.mode);
    }
}

TEST(OraErrorPosition, CountsLinesAndColumnsUpToTheOffset) {
    const struct {
        const char16_t* sql;
        Integer offset, row, col;
    } cases[] = {
        {u"SELECT\r\nX FROM", 8, 2, 1}, {u"SELECT\r\nX FROM", 0, 0, 0}, {u"SELECT\r\nX FROM", -3, 0, 0},
        {u"SELECT X", 7, 1, 8},         {u"A\rB\nC\r\nD", 7, 4, 1},     {u"A\n\nB", 3, 3, 1},
        {u"AB", 9, 1, 10},              {u"A\r\n", 2, 2, 1},
    };
    for (const auto& c : cases) {
        Integer row = -1, col = -1;
        TOraDataSet::ErrorPosition(c.sql, c.offset, row, col);
        EXPECT_EQ(row, c.row) << StringToUtf8(c.sql) << " at " << c.offset;
        EXPECT_EQ(col, c.col) << StringToUtf8(c.sql) << " at " << c.offset;
    }
}

TEST_F(OraDataSetTest, KeyListAnswersThePrimaryAndTheCompositeUniqueKeys) {
    engine->CreateTable("SCOTT", TableDef{"PAIRS",
                                          {{"K", OraType::Number, 6, 0},
                                           {"A", OraType::Number, 6, 0},
                                           {"B", OraType::Varchar2, 5}},
                                          {{"PAIRS_AB", 'U', {"A", "B"}}, {"PAIRS_K", 'P', {"K"}}}});
    auto drop = Finally([] { engine->DropTable("SCOTT", "PAIRS"); });
    TOraQuery* q = Query(u"SELECT 1 FROM DUAL");
    EXPECT_EQ(q->GetKeyList(u"SCOTT.ITEMS"), u"ID");
    TStringList keys;
    keys.Add(u"kept");
    EXPECT_EQ(q->GetKeyList(u"PAIRS", &keys), u"kept");
    EXPECT_EQ(keys.Text(), u"kept\r\nA;B\r\nK\r\n");
    EXPECT_EQ(q->GetKeyList(u"DEPT"), u"");
    // The lookup binds the owner and the name; the text is sent as written.
    EXPECT_TRUE(Sent("SELECT\n  Column_Name Col, Con.Constraint_Name Con\nFROM\n  All_Constraints Con, All_Cons_Columns Col\n"
                     "WHERE\n  Con.Owner = :Owner and\n  Col.Owner = :Owner and\n  Con.Table_Name = :Name and\n"
                     "  Col.Table_Name = :Name and\n  Con.Constraint_Type in ('P', 'U') and\n"
                     "  Con.Constraint_Name = Col.Constraint_Name\nORDER BY\n  Con.Constraint_Name,Col.Position"));
    std::unique_ptr<TOraQuery> orphan(new TOraQuery(nullptr));
    UseDefaultSession = false;
    auto restore = Finally([] { UseDefaultSession = true; });
    try {
        orphan->GetKeyList(u"ITEMS");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Connection is not defined");
    }
}

// How often the stand-in was asked for a table's unique keys.
std::size_t KeyLookups(const std::vector<std::string>& Sent) {
    return std::size_t(std::count_if(Sent.begin(), Sent.end(), [](const std::string& s) {
        return s.rfind("SELECT\n  Column_Name Col, Con.Constraint_Name Con", 0) == 0;
    }));
}

// Every key lookup asks the dictionary: what it answers changes with any session's DDL, so
// no answer is kept from one lookup to the next, whatever the session ran in between.
TEST_F(OraDataSetTest, EveryKeyLookupAsksTheDictionary) {
    auto drop = Finally([] {
        if (engine->FindTable("SCOTT", "LATER")) engine->DropTable("SCOTT", "LATER");
    });
    TOraQuery* q = Query(u"SELECT 1 FROM DUAL");
    TOraQuery* dml = Query(u"UPDATE ITEMS SET QTY = QTY + 1 WHERE ID = 1");
    const std::function<void()> nothing = [] {};
    struct Step {
        const char* what;
        std::function<void()> before;
        const Char* table;
        const Char* key;
    };
    const Step steps[] = {
        {"first read", nothing, u"ITEMS", u"ID"},
        {"read again", nothing, u"ITEMS", u"ID"},
        {"owner written out", nothing, u"SCOTT.ITEMS", u"ID"},
        {"a query and an update", [&] {
             Query(u"SELECT ID FROM ITEMS")->Open();
             dml->Execute();
         }, u"ITEMS", u"ID"},
        {"missing table", nothing, u"LATER", u""},
        {"created by the session", [&] { session->ExecSQL(u"CREATE TABLE LATER (K NUMBER(6) PRIMARY KEY)"); },
         u"LATER", u"K"},
        {"reconnected", [&] {
             session->Disconnect();
             session->Connect();
         }, u"ITEMS", u"ID"},
    };
    for (const Step& step : steps) {
        step.before();
        const std::size_t before = KeyLookups(Executions());
        EXPECT_EQ(q->GetKeyList(step.table), step.key) << step.what;
        EXPECT_EQ(KeyLookups(Executions()) - before, 1u) << step.what;
    }
}

// A session keeps its key lookup parsed: the next lookup only executes it again with another
// owner and table. A new session (after a disconnect) parses it anew, since the old one's
// cursor went with it; the answers stay the dictionary's of the moment throughout.
TEST_F(OraDataSetTest, ASessionParsesItsKeyLookupOnceUntilItConnectsAgain) {
    auto drop = Finally([] {
        if (engine->FindTable("SCOTT", "LATER")) engine->DropTable("SCOTT", "LATER");
    });
    TOraQuery* q = Query(u"SELECT 1 FROM DUAL");
    const std::function<void()> nothing = [] {};
    struct Step {
        const char* what;
        std::function<void()> before;
        const Char* table;
        const Char* key;
        bool parsed;
    };
    const Step steps[] = {
        {"first lookup", nothing, u"ITEMS", u"ID", true},
        {"another table", nothing, u"DEPT", u"", false},
        {"the first again", nothing, u"SCOTT.ITEMS", u"ID", false},
        {"created by the session", [&] { session->ExecSQL(u"CREATE TABLE LATER (K NUMBER(6) PRIMARY KEY)"); },
         u"LATER", u"K", false},
        {"reconnected", [&] {
             session->Disconnect();
             session->Connect();
         }, u"ITEMS", u"ID", true},
        {"after reconnecting", nothing, u"LATER", u"K", false},
    };
    for (const Step& step : steps) {
        step.before();
        const std::size_t parsed = KeyLookups(Statements());
        const std::size_t executed = KeyLookups(Executions());
        EXPECT_EQ(q->GetKeyList(step.table), step.key) << step.what;
        EXPECT_EQ(KeyLookups(Statements()) > parsed, step.parsed) << step.what;
        EXPECT_EQ(KeyLookups(Executions()) - executed, 1u) << step.what;
    }
}

// An open of a query whose table comes from a macro looks for the table's key once, and each
// reopen (the macro set again, another row's value) looks for it once more, also for a table
// without a unique key.
TEST_F(OraDataSetTest, EachOpenOfAQueryOnATableReadsItsKeysOnce) {
    struct Case {
        const Char* table;
        const Char* column;
        std::vector<Integer> values;
    };
    const Case cases[] = {{u"ITEMS", u"ID", {1, 2, 3}}, {u"DEPT", u"DEPTNO", {10, 20, 30}}};
    for (const Case& c : cases) {
        TOraQuery* q = Query(u"SELECT T.* FROM &TABLE T WHERE T." + String(c.column) + u" = :V");
        for (Integer value : c.values) {
            const std::size_t before = KeyLookups(Executions());
            q->Close();
            q->MacroByName(u"TABLE")->SetValue(c.table);
            q->ParamByName(u"V")->SetAsInteger(value);
            q->Open();
            EXPECT_EQ(q->FieldByName(c.column)->AsInteger(), value) << StringToUtf8(c.table);
            EXPECT_EQ(KeyLookups(Executions()) - before, 1u) << StringToUtf8(c.table) << " " << value;
        }
    }
}

// Another session re-creates a table with another key after this session opened a query on
// it: the next edit finds the row by the new key and changes that row alone, whether a count
// other than one fails the update (StrictUpdate) or not.
TEST_F(OraDataSetTest, AnEditAfterAnotherSessionChangedTheKeyChangesOneRow) {
    auto drop = Finally([] {
        if (engine->FindTable("SCOTT", "REKEYED")) engine->DropTable("SCOTT", "REKEYED");
    });
    TOraSession* other = ConnectedSession();
    for (bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "StrictUpdate" : "without StrictUpdate");
        TOraQuery* q = Query(u"SELECT ID, CODE, NAME FROM REKEYED ORDER BY CODE", ConnectedSession());
        other->ExecSQL(u"CREATE TABLE REKEYED (ID NUMBER(6) PRIMARY KEY, CODE NUMBER(6), NAME VARCHAR2(20))");
        other->ExecSQL(u"INSERT INTO REKEYED (ID, CODE, NAME) VALUES (1, 10, 'one')");
        other->Commit();
        q->Open();
        EXPECT_EQ(q->ProviderGetKeyFields(), u"ID");
        q->Close();
        // The same ID twice: only CODE tells the rows apart now.
        other->ExecSQL(u"DROP TABLE REKEYED");
        other->ExecSQL(u"CREATE TABLE REKEYED (ID NUMBER(6), CODE NUMBER(6) PRIMARY KEY, NAME VARCHAR2(20))");
        other->ExecSQL(u"INSERT INTO REKEYED (ID, CODE, NAME) VALUES (1, 10, 'one')");
        other->ExecSQL(u"INSERT INTO REKEYED (ID, CODE, NAME) VALUES (1, 20, 'two')");
        other->Commit();

        q->Options()->SetStrictUpdate(strict);
        const String name = strict ? u"dos" : u"zwei";
        q->Open();
        EXPECT_EQ(q->ProviderGetKeyFields(), u"CODE");
        ASSERT_TRUE(q->Locate(u"CODE", Variant(Integer(20)), {}));
        q->Edit();
        q->FieldByName(u"NAME")->SetAsString(name);
        try {
            q->Post();
        } catch (const EDatabaseError& e) {
            ADD_FAILURE() << StringToUtf8(e.Message());
            q->Cancel();
        }
        q->Close();
        EXPECT_EQ(LastSent("UPDATE"), "UPDATE REKEYED\nSET\n  NAME = :NAME\nWHERE\n  CODE = :Old_CODE");
        EXPECT_EQ(QueryTexts(other->OCIConnection(), u"SELECT NAME FROM REKEYED ORDER BY CODE"),
                  (std::vector<String>{u"one", name}));
        other->ExecSQL(u"DROP TABLE REKEYED");
    }
}

// The end of a failover inside a transaction leaves every dataset's statement to be parsed
// again on the new server session; an open dataset keeps the rows it shows. Outside a
// transaction nothing is un-prepared.
TEST_F(OraDataSetTest, AFailoverInATransactionUnpreparesTheStatementsAndKeepsTheRows) {
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
        TOraQuery* q = Query(u"SELECT ID, NAME FROM ITEMS ORDER BY ID");
        q->Prepare();
        q->Open();
        q->Next();
        TCRRecordSet* recordSet = TREZevivoUtils::GetIRecordSet(q);
        ASSERT_TRUE(recordSet->Prepared());
        if (inTransaction) session->StartTransaction();
        bool retry = false;
        session->OCIConnection()->OnFailover()(1, 4, retry);
        EXPECT_EQ(recordSet->Prepared(), !inTransaction);
        ASSERT_TRUE(q->Active());
        EXPECT_EQ(q->FieldByName(u"NAME")->AsString(), u"two");
        std::vector<String> names;
        for (q->First(); !q->Eof(); q->Next()) names.push_back(q->FieldByName(u"NAME")->AsString());
        EXPECT_EQ(names, (std::vector<String>{u"one", u"two", u"three"}));
        if (inTransaction) session->Rollback();
        q->Close();
        const std::size_t mark = Statements().size();
        q->Open();
        EXPECT_EQ(q->FieldByName(u"NAME")->AsString(), u"one");
        EXPECT_EQ(q->RecordCount(), 3);
        // A statement still prepared runs again without being parsed again.
        const std::vector<std::string> sent = Statements();
        const bool parsed = std::find(sent.begin() + std::ptrdiff_t(mark), sent.end(),
                                      "SELECT ID, NAME FROM ITEMS ORDER BY ID") != sent.end();
        EXPECT_EQ(parsed, inTransaction);
        q->Close();
    }
}

TEST_F(OraDataSetTest, OptionsReachTheDriverAndKeepPreparedTurnsAutoPrepareOn) {
    TOraQuery* q = Query(u"SELECT * FROM ITEMS");
    for (bool value : {false, true}) {
        q->Options()->SetAutoPrepare(false);
        q->Options()->SetKeepPrepared(value);
        EXPECT_TRUE(q->Options()->AutoPrepare());
        EXPECT_TRUE(q->Options()->KeepPrepared());
    }
    q->Options()->SetPrefetchRows(7);
    q->Options()->SetFieldsAsString(true);
    q->Open();
    Variant value;
    ASSERT_TRUE(q->ICommand()->GetProp(prFieldsAsString, value));
    EXPECT_TRUE(value.AsBoolean());
    q->Options()->SetRawAsString(true);
    ASSERT_TRUE(q->ICommand()->GetProp(prRawAsString, value));
    EXPECT_TRUE(value.AsBoolean());
    // Cached LOBs and scrollable cursors change only while the dataset is closed.
    EXPECT_THROW(q->Options()->SetCacheLobs(false), EDatabaseError);
    EXPECT_TRUE(q->Options()->CacheLobs());
    EXPECT_THROW(q->Options()->SetScrollableCursor(true), EDatabaseError);
    q->Close();
    q->Options()->SetScrollableCursor(true);
    EXPECT_TRUE(q->Options()->ScrollableCursor());

    std::unique_ptr<TOraQuery> copy(new TOraQuery(nullptr));
    copy->Options()->Assign(q->Options());
    EXPECT_EQ(copy->Options()->PrefetchRows(), 7);
    EXPECT_TRUE(copy->Options()->FieldsAsString());
    EXPECT_TRUE(copy->Options()->ScrollableCursor());
}

// A query keeping its calculated fields with the rows fetches only the server's columns: the
// kept fields are worked out once per row and read back from it.
TEST_F(OraDataSetTest, CalculatedFieldsKeptWithTheRowsAreNotAskedOfTheServer) {
    const struct {
        const char* name;
        Integer fetchRows;
    } cases[] = {{"in blocks", 2}, {"one block", 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TOraQuery* q = Query(u"SELECT ID FROM ITEMS ORDER BY ID");
        q->SetFetchRows(c.fetchRows);
        q->Options()->SetCacheCalcFields(true);
        TIntegerField* doubled = AddCalculatedDoubled(q);
        Integer calculations = 0;
        q->SetOnCalcFields([&calculations, doubled](TDataSet* D) {
            ++calculations;
            doubled->SetAsInteger(D->FieldByName(u"ID")->AsInteger() * 2);
        });
        ASSERT_NO_THROW(q->Open());
        std::vector<Integer> seen;
        for (q->First(); !q->Eof(); q->Next()) seen.push_back(doubled->AsInteger());
        EXPECT_EQ(seen, (std::vector<Integer>{2, 4, 6}));
        const Integer afterFirstWalk = calculations;
        q->First();
        EXPECT_EQ(doubled->AsInteger(), 2);
        EXPECT_EQ(calculations, afterFirstWalk) << "read back from the row";
        q->Close();
    }
}

TEST_F(OraDataSetTest, TypedAccessorsRefuseFieldsOfOtherTypes) {
    TOraQuery* q = Query(u"SELECT NAME FROM ITEMS ORDER BY ID");
    q->Open();
    const struct {
        std::function<void()> call;
        const char16_t* message;
    } cases[] = {
        {[&] { q->GetLob(u"NAME"); }, u"Field type should be CLOB, BLOB or File"},
        {[&] { q->GetLobLocator(u"NAME"); }, u"Field type should be CLOB, BLOB or File"},
        {[&] { q->GetFile(u"NAME"); }, u"Field type should be CFile or BFile"},
        {[&] { q->GetTimeStamp(u"NAME"); }, u"Field type should be TimeStamp"},
        {[&] { q->GetInterval(u"NAME"); }, u"Field type should be Interval"},
        {[&] { q->GetNumber(u"NAME"); }, u"Field type should be Number"},
        {[&] { q->GetObject(u"NAME"); }, u"Field type should be Object"},
        {[&] { q->GetRef(u"NAME"); }, u"Field type should be Object"},
        {[&] { q->GetArray(u"NAME"); }, u"Field type should be Object"},
        {[&] { q->GetTable(u"NAME"); }, u"Field type should be Object"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << StringToUtf8(c.message);
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(OraDataSetTest, CompatibilitySwitchRefusesEditingWithoutStatementsOfItsOwn) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM ITEMS T ORDER BY ID");
    q->Open();
    OraQueryCompatibilityMode = true;
    auto restore = Finally([] { OraQueryCompatibilityMode = false; });
    // Without statements of its own the query is read-only: nothing would write its changes.
    EXPECT_FALSE(q->CanModify());
    EXPECT_THROW(q->Edit(), EDatabaseError);
    EXPECT_THROW(q->Insert(), EDatabaseError);
    EXPECT_THROW(q->Delete(), EAbort);
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->RecordCount(), 3);
    // Statements of its own, or local updates, let it through.
    q->SQLUpdate()->SetText(u"UPDATE ITEMS SET NAME = :NAME WHERE ROWID = :OLD_ROWID");
    q->Edit();
    EXPECT_EQ(q->State(), dsEdit);
    q->Cancel();
    q->SetLocalUpdate(true);
    q->Insert();
    EXPECT_EQ(q->State(), dsInsert);
    q->Cancel();
    OraQueryCompatibilityMode = false;
    q->SetLocalUpdate(false);
    q->SQLUpdate()->Clear();
    q->Edit();
    EXPECT_EQ(q->State(), dsEdit);
    q->Cancel();
}

TEST_F(OraDataSetTest, ExecutesBlocksWithParametersInAndOut) {
    TOraQuery* q = Query(u"begin\n  :Total := :A + :B;\n  :Name := 'sum';\nend;");
    q->ParamByName(u"A")->SetAsInteger(2);
    q->ParamByName(u"B")->SetAsInteger(40);
    q->ParamByName(u"Total")->SetParamType(ptOutput);
    q->ParamByName(u"Total")->SetDataType(ftInteger);
    q->ParamByName(u"Name")->SetParamType(ptOutput);
    q->ParamByName(u"Name")->SetDataType(ftString);
    q->ParamByName(u"Name")->SetSize(10);
    try {
        q->IsPLSQL();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"DataSet is not prepared");
    }
    q->Prepare();
    EXPECT_TRUE(q->IsPLSQL());
    q->ExecSQL();
    EXPECT_EQ(q->ParamByName(u"Total")->AsInteger(), 42);
    EXPECT_EQ(q->ParamByName(u"Name")->AsString(), u"sum");

    TOraQuery* u = Query(u"UPDATE ITEMS SET QTY = QTY + 1 WHERE QTY IS NOT NULL");
    u->ExecSQL();
    EXPECT_EQ(u->RowsProcessed(), 2);
    EXPECT_EQ(u->RowsAffected(), 2);
}

// A query filtered by its record handler shows the rows the handler keeps, whether its rows
// come on the user-interface thread or on a worker, and again after a reopen.
TEST_F(OraDataSetTest, TheRecordHandlerFiltersANonBlockingQueryAsABlockingOne) {
    for (const bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking" : "blocking");
        TOraQuery* q = Query(u"SELECT ID FROM ITEMS ORDER BY ID");
        q->SetNonBlocking(nonBlocking);
        q->SetOnFilterRecord([](TDataSet* ds, bool& accept) { accept = ds->FieldByName(u"ID")->AsInteger() != 2; });
        q->SetFiltered(true);
        for (int open = 1; open <= 2; ++open) {
            SCOPED_TRACE("open " + std::to_string(open));
            q->Open();
            auto* rs = dynamic_cast<TOCIRecordSet*>(q->IRecordSet());
            ASSERT_NE(rs, nullptr);
            ASSERT_TRUE(PumpUntil("the rows to come", [&] { return !rs->ExecuteFetching(); }));
            EXPECT_EQ(IdsWalkedForwards(q), (std::vector<Integer>{1, 3}));
            q->Close();
        }
    }
}

// A grid over a non-blocking query shows nothing at the open, while the worker still fetches:
// it must hear when the rows have come, and show them without being scrolled.
TEST_F(OraDataSetTest, AGridOverANonBlockingQueryShowsTheRowsOnceTheyCome) {
    class TWindowLink : public TDataLink {
    public:
        std::vector<Integer> Shown() {
            std::vector<Integer> ids;
            const Integer active = ActiveRecord();
            for (Integer r = 0; r < RecordCount(); ++r) {
                SetActiveRecord(r);
                ids.push_back(DataSet()->FieldByName(u"ID")->AsInteger());
            }
            SetActiveRecord(active);
            return ids;
        }
    };
    const struct {
        const char* name;
        bool fetchAll;
        Integer fetchRows;
        bool filtered;
        std::vector<Integer> shown;
    } cases[] = {{"first block", false, 25, false, {1, 2, 3}},
                 {"fetch all", true, 1, false, {1, 2, 3}},
                 {"fetch all in one block", true, 25, false, {1, 2, 3}},
                 {"filtered once the rows are in", true, 1, true, {1, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TOraQuery* q = Query(u"SELECT ID FROM ITEMS ORDER BY ID");
        q->SetNonBlocking(true);
        q->SetFetchAll(c.fetchAll);
        q->SetFetchRows(c.fetchRows);
        if (c.filtered) {
            q->SetFilter(u"ID <> 2");
            q->SetFiltered(true);
        }
        // The worker waits until the open has shown its empty window.
        std::atomic<bool> go{false};
        q->SetBeforeFetch([&go](TCustomDADataSet*, bool&) {
            while (!go.load()) std::this_thread::yield();
        });
        TDataSource source(nullptr);
        source.SetDataSet(q);
        TWindowLink grid;
        grid.SetBufferCount(10);
        grid.SetDataSource(&source);
        q->Open();
        EXPECT_EQ(grid.Shown(), std::vector<Integer>{});
        go = true;
        auto* rs = dynamic_cast<TOCIRecordSet*>(q->IRecordSet());
        ASSERT_NE(rs, nullptr);
        ASSERT_TRUE(PumpUntil("the rows to come", [&] { return q->Fetched() && !rs->WorkerRunning(); }));
        EXPECT_EQ(grid.Shown(), c.shown);
        grid.SetDataSource(nullptr);
        q->Close();
    }
}

// A non-blocking open shows its wait until its worker's end: the non-blocking cursor goes (a
// fetch of all rows ends it once the rows are in), the controls it disabled come back,
// AfterExecute tells how it went, and a worker that failed leaves the query closed, its error
// with the application. The worker waits until the test has seen the open's wait.
TEST_F(OraDataSetTest, ANonBlockingOpenEndsItsWaitWhenItsWorkerEnds) {
    const struct {
        const char* name;
        const char16_t* sql;
        bool fetchAll;
        bool ok;
    } cases[] = {{"first block", u"SELECT ID FROM ITEMS ORDER BY ID", false, true},
                 {"all rows", u"SELECT ID FROM ITEMS ORDER BY ID", true, true},
                 {"failing on the worker", u"SELECT TO_NUMBER(NAME) AS ID FROM ITEMS ORDER BY ID", false, false}};
    std::vector<Integer> cursors;
    Integer stops = 0;
    const TChangeCursorProc cursorBefore = std::exchange(ChangeCursorProc, [&](Integer c) { cursors.push_back(c); });
    const TWaitProc stopBefore = std::exchange(StopWaitProc, [&] { ++stops; });
    auto restore = Finally([&] {
        ChangeCursorProc = cursorBefore;
        StopWaitProc = stopBefore;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TApplicationErrors errors;
        TOraQuery* q = Query(c.sql);
        q->SetNonBlocking(true);
        q->SetFetchAll(c.fetchAll);
        q->SetFetchRows(1);
        std::vector<bool> executed;
        q->SetAfterExecute([&](TObject*, bool Result) { executed.push_back(Result); });
        std::atomic<bool> go{false};
        q->SetBeforeFetch([&go](TCustomDADataSet*, bool&) {
            while (!go.load()) std::this_thread::yield();
        });
        cursors.clear();
        stops = 0;
        q->Open();
        EXPECT_EQ(cursors, std::vector<Integer>{NonBlockingCursor});
        EXPECT_TRUE(q->ControlsDisabled());
        EXPECT_EQ(stops, 0);
        go = true;
        auto* rs = dynamic_cast<TOCIRecordSet*>(q->IRecordSet());
        ASSERT_NE(rs, nullptr);
        ASSERT_TRUE(PumpUntil("the worker's end", [&] {
            return !executed.empty() && !rs->WorkerRunning() && (!c.fetchAll || q->Fetched());
        }));
        EXPECT_EQ(executed, std::vector<bool>{c.ok});
        EXPECT_GE(stops, 1) << "the non-blocking cursor stays";
        EXPECT_FALSE(q->ControlsDisabled());
        EXPECT_EQ(q->Active(), c.ok);
        if (c.ok) {
            EXPECT_EQ(IdsWalkedForwards(q), (std::vector<Integer>{1, 2, 3}));
        } else {
            ASSERT_TRUE(PumpUntil("the error's report", [&] { return !errors.codes.empty(); }));
            EXPECT_EQ(errors.codes, std::vector<Integer>{1722});
        }
        q->Close();
    }
}

// An AfterExecute handler that raises does not stop a non-blocking open's end half-way: the
// rows are all fetched, a filter set while the worker ran applies, the wait ends, and the
// application hears of one error: the handler's, or the worker's when it failed, which the
// session's error handler is told first.
TEST_F(OraDataSetTest, ANonBlockingOpenEndsWhateverItsAfterExecuteHandlerRaises) {
    const struct {
        const char* name;
        const char16_t* sql;
        bool ok;
    } cases[] = {{"all rows", u"SELECT ID FROM ITEMS ORDER BY ID", true},
                 {"failing on the worker", u"SELECT TO_NUMBER(NAME) AS ID FROM ITEMS ORDER BY ID", false}};
    Integer stops = 0;
    const TWaitProc stopBefore = std::exchange(StopWaitProc, [&] { ++stops; });
    auto restore = Finally([&] {
        StopWaitProc = stopBefore;
        session->SetOnError(nullptr);
    });
    const String refusal = u"refused by the handler";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TApplicationErrors errors;
        std::vector<Integer> toldToSession;
        session->SetOnError([&](TObject*, EDAError& E, bool&) { toldToSession.push_back(E.ErrorCode()); });
        TOraQuery* q = Query(c.sql);
        q->SetNonBlocking(true);
        q->SetFetchAll(true);
        q->SetFetchRows(1);
        bool executed = false;
        q->SetAfterExecute([&](TObject*, bool) {
            executed = true;
            throw Exception(refusal);
        });
        std::atomic<bool> go{false};
        q->SetBeforeFetch([&go](TCustomDADataSet*, bool&) {
            while (!go.load()) std::this_thread::yield();
        });
        stops = 0;
        q->Open();
        q->SetFilter(u"ID > 1");
        q->SetFiltered(true);
        go = true;
        auto* rs = dynamic_cast<TOCIRecordSet*>(q->IRecordSet());
        ASSERT_NE(rs, nullptr);
        ASSERT_TRUE(PumpUntil("the worker's end",
                              [&] { return executed && !rs->WorkerRunning() && !errors.codes.empty(); }));
        ProcessOraUtilMessages();
        EXPECT_GE(stops, 1) << "the non-blocking cursor stays";
        EXPECT_FALSE(q->ControlsDisabled());
        EXPECT_EQ(q->Active(), c.ok);
        if (c.ok) {
            EXPECT_TRUE(q->Fetched());
            EXPECT_EQ(IdsWalkedForwards(q), (std::vector<Integer>{2, 3}));
            EXPECT_EQ(errors.texts, std::vector<String>{refusal});
            EXPECT_EQ(toldToSession, std::vector<Integer>{});
        } else {
            EXPECT_EQ(errors.codes, std::vector<Integer>{1722});
            EXPECT_EQ(toldToSession, std::vector<Integer>{1722});
        }
        q->Close();
    }
}

TEST_F(OraDataSetTest, ServerErrorsComeBackWithTheirCodeAndTheDataSet) {
    TOraQuery* q = Query(u"SELECT * FROM NO_SUCH_TABLE");
    q->SetName(u"Broken");
    try {
        q->Open();
        ADD_FAILURE();
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 942);
    }
    TOraQuery* x = Query(u"INSERT INTO ITEMS (ID) VALUES (1)");
    try {
        x->ExecSQL();
        ADD_FAILURE();
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 1);
        EXPECT_TRUE(e.IsKeyViolation());
    }
}

TEST_F(OraDataSetTest, PersistentOracleFieldsMustMatchTheirColumnsExactly) {
    TOraQuery* q = Query(u"SELECT ID, NAME FROM ITEMS");
    auto* number = new TOraNumberField(q);
    number->SetFieldName(u"ID");
    number->SetDataSet(q);
    try {
        q->Open();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        const String message = e.Message();
        EXPECT_EQ(message.rfind(u"Type mismatch for field 'ID', expecting: TOraNumberField actual: T", 0), 0u)
            << StringToUtf8(message);
    }
    EXPECT_FALSE(q->Active());
}

// Persistent fields of the Oracle kinds, and persistent fields over columns of those kinds,
// must be of the column's very type; the same kinds open.
TEST_F(OraDataSetTest, PersistentFieldsOfOracleKindsAgainstTheirColumns) {
    engine->CreateTable("SCOTT", TableDef{"SPANS",
                                          {{"ID", OraType::Number, 6, 0},
                                           {"AT", OraType::TimestampTz},
                                           {"DS", OraType::IntervalDS},
                                           {"YM", OraType::IntervalYM}}});
    auto drop = Finally([] { engine->DropTable("SCOTT", "SPANS"); });
    const struct {
        const char16_t* column;
        std::function<TField*(TComponent*)> make;
        const char16_t* message;  // nullptr: opens
    } cases[] = {
        {u"DS", [](TComponent* o) { return new TStringField(o); },
         u"Type mismatch for field 'DS', expecting: TStringField actual: TOraIntervalField"},
        {u"DS",
         [](TComponent* o) {
             auto* f = new TOraIntervalField(o);
             f->SetFieldType(ftIntervalYM);
             return f;
         },
         u"Type mismatch for field 'DS', expecting: TOraIntervalField actual: TOraIntervalField"},
        {u"AT",
         [](TComponent* o) {
             auto* f = new TOraTimeStampField(o);
             f->SetFieldType(ftTimeStampLTZ);
             return f;
         },
         u"Type mismatch for field 'AT', expecting: TOraTimeStampField actual: TOraTimeStampField"},
        {u"AT", [](TComponent* o) { return new TFloatField(o); },
         u"Type mismatch for field 'AT', expecting: TFloatField actual: TOraTimeStampField"},
        {u"DS", [](TComponent* o) { return new TOraIntervalField(o); }, nullptr},
        {u"YM",
         [](TComponent* o) {
             auto* f = new TOraIntervalField(o);
             f->SetFieldType(ftIntervalYM);
             return f;
         },
         nullptr},
        {u"AT",
         [](TComponent* o) {
             auto* f = new TOraTimeStampField(o);
             f->SetFieldType(ftTimeStampTZ);
             return f;
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.column) + (c.message ? " refused" : " opens"));
        TOraQuery* q = Query(u"SELECT ID, AT, DS, YM FROM SPANS");
        TField* field = c.make(q);
        field->SetFieldName(c.column);
        field->SetDataSet(q);
        try {
            q->Open();
            EXPECT_EQ(c.message, nullptr);
            EXPECT_TRUE(q->Active());
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.message ? String(c.message) : String());
            EXPECT_FALSE(q->Active());
        }
        q->Close();
    }
}

// The parse error's place in the text, from the offset the server reports.
TEST_F(OraDataSetTest, ErrorPositionOfAParseErrorTheServerReports) {
    TOraQuery* q = Query(u"SELECT ID,\r\n  NOPE FROM ITEMS");
    Integer row = -1, col = -1;
    q->GetErrorPos(row, col);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
    EXPECT_THROW(q->Open(), EOraError);
    EXPECT_GT(q->ErrorOffset(), 0);
    q->GetErrorPos(row, col);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 3);
}

TEST(OraDataSetValues, LookupValuesOfOracleTypesAcceptOnlyTheirKinds) {
    std::unique_ptr<TOraQuery> q(new TOraQuery(nullptr));
    const struct {
        Word type;
        Variant value;
        bool accepted;
        Word valueType;
    } cases[] = {
        {dcOraNumber, Variant(Integer(5)), true, dcInt32},     {dcOraNumber, Variant(SmallInt(5)), true, dcInt32},
        {dcOraNumber, Variant(Double(1.5)), true, dcFloat},    {dcOraNumber, Variant(String(u"7")), true, dcAnsiString},
        {dcOraNumber, Variant(true), false, 0},                {dcOraNumber, Variant(Int64(5)), false, 0},
        {dcOraTimeStamp, Variant::FromDate(45000.5), true, dcDateTime},
        {dcOraTimeStampTZ, Variant(String(u"x")), true, dcAnsiString},
        {dcOraTimeStampLTZ, Variant(Integer(3)), false, 0},    {dcOraIntervalYM, Variant(String(u"+01-02")), true, dcAnsiString},
        {dcOraIntervalDS, Variant::FromDate(1.0), false, 0},   {dcOraIntervalDS, Null(), true, dcOraIntervalDS},
        {dcOraNumber, Unassigned(), true, dcOraNumber},
    };
    for (const auto& c : cases) {
        TFieldDesc desc;
        desc.SetDataType(c.type);
        void* buffer = nullptr;
        Word valueType = 0;
        if (!c.accepted) {
            try {
                q->VariantToFieldValue(c.value, buffer, true, &desc, valueType);
                ADD_FAILURE() << c.type << " " << c.value.VType();
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message(), u"Cannot convert type");
            }
            continue;
        }
        q->VariantToFieldValue(c.value, buffer, true, &desc, valueType);
        EXPECT_EQ(valueType, c.valueType) << c.type << " " << c.value.VType();
        EXPECT_EQ(buffer == nullptr, VarIsNullOrEmpty(c.value));
        if (buffer) Marshal::FreeHGlobal(buffer);
    }
}

}  // namespace

namespace {

// The query's rows as "ID NAME", in the order the dataset holds them.
std::vector<String> QueryItemsShown(TOraQuery* q) {
    std::vector<String> rows;
    for (q->First(); !q->Eof(); q->Next())
        rows.push_back(q->FieldByName(u"ID")->AsString() + u" " + q->FieldByName(u"NAME")->AsString());
    return rows;
}

// The number of times a statement beginning with Prefix was sent.
std::size_t SentCount(const std::vector<std::string>& all, const std::string& prefix) {
    return std::size_t(std::count_if(all.begin(), all.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

}  // namespace

// Another session changes rows; the changes, with the ROWIDs it reports, reach the cached rows
// one by one: a deleted row leaves, an inserted one is fetched by its ROWID and appended, an
// updated one is read again, and the query is not run again.
TEST_F(OraDataSetTest, TableChangesReachTheCachedRowsByRowId) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM ITEMS T ORDER BY ID");
    q->Options()->SetReflectChangeNotify(true);
    q->Open();
    ASSERT_TRUE(q->Locate(u"ID", Variant(Integer(2)), {}));
    TOraSession* other = ConnectedSession();
    auto rowIdOf = [&](int id) {
        return QueryTexts(other->OCIConnection(), u"SELECT ROWID FROM ITEMS WHERE ID = " + IntToStr(Integer(id))).at(0);
    };
    const String first = rowIdOf(1);
    other->ExecSQL(u"DELETE FROM ITEMS WHERE ID = 1");
    other->ExecSQL(u"UPDATE ITEMS SET NAME = 'dos' WHERE ID = 2");
    other->ExecSQL(u"INSERT INTO ITEMS (ID, NAME) VALUES (5, 'five')");
    other->Commit();
    const std::string select = "SELECT T.ROWID, T.* FROM ITEMS T ORDER BY ID";
    const std::size_t runs = SentCount(Statements(), select);

    // The update of row 3 arrives after another session deleted it again: it leaves the cache
    // instead of failing the whole event.
    const String third = rowIdOf(3);
    other->ExecSQL(u"DELETE FROM ITEMS WHERE ID = 3");
    other->ExecSQL(u"INSERT INTO ITEMS (ID, NAME) VALUES (3, 'three')");
    other->Commit();
    q->ReflectChanges({{u"SCOTT.ITEMS",
                        false,
                        {{first, rcDelete}, {rowIdOf(2), rcUpdate}, {rowIdOf(5), rcInsert}, {third, rcUpdate}, {rowIdOf(3), rcInsert}}}});
    EXPECT_EQ(q->FieldByName(u"NAME")->AsString(), u"dos");  // where it stood
    // Rows new to the cache come at its end.
    EXPECT_EQ(QueryItemsShown(q), (std::vector<String>{u"2 dos", u"5 five", u"3 three"}));
    EXPECT_EQ(SentCount(Statements(), select), runs);

    // Other tables, and the option off, leave the rows alone; a change of all rows reads them
    // all again.
    other->ExecSQL(u"INSERT INTO ITEMS (ID, NAME) VALUES (6, 'six')");
    other->Commit();
    const struct {
        const char16_t* table;
        bool reflect;
        std::size_t rows;
    } cases[] = {
        {u"SCOTT.DEPT", true, 3},
        {u"SCOTT.ITEMS", false, 3},
        {u"SCOTT.ITEMS", true, 4},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(StringToUtf8(String(k.table)) + (k.reflect ? " reflected" : " ignored"));
        q->Options()->SetReflectChangeNotify(k.reflect);
        q->ReflectChanges({{k.table, true, {}}});
        EXPECT_EQ(QueryItemsShown(q).size(), k.rows);
    }
}

// Showing the rows again after the changes tells the links, whose error reaches the caller
// however many times they raise: the strict update option is back, the row stands where it
// stood, and the next change is told to the links again.
TEST_F(OraDataSetTest, ALinksErrorOnShowingTheChangedRowsReachesTheCaller) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM ITEMS T ORDER BY ID");
    q->Options()->SetReflectChangeNotify(true);
    q->Open();
    ASSERT_TRUE(q->Locate(u"ID", Variant(Integer(2)), {}));
    TDataSource source(nullptr);
    source.SetDataSet(q);
    // Raising however many times it is told.
    TRaisingDataLink link({deDataSetChange}, [] { throw EDatabaseError(u"the grid failed"); });
    link.StayArmed = true;
    link.SetDataSource(&source);
    TOraSession* other = ConnectedSession();
    const String second = QueryTexts(other->OCIConnection(), u"SELECT ROWID FROM ITEMS WHERE ID = 2").at(0);
    other->ExecSQL(u"UPDATE ITEMS SET NAME = 'dos' WHERE ID = 2");
    other->Commit();
    const bool strict = q->Options()->StrictUpdate();
    const std::vector<TOraTableChange> changes = {{u"SCOTT.ITEMS", false, {{second, rcUpdate}}}};

    link.Armed = true;
    EXPECT_THROW(q->ReflectChanges(changes), EDatabaseError);
    link.Armed = false;
    EXPECT_EQ(q->Options()->StrictUpdate(), strict);
    EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), 2);
    const int told = link.HeardFailOn;
    q->ReflectChanges(changes);
    EXPECT_GT(link.HeardFailOn, told);
    EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), 2);
    EXPECT_EQ(q->FieldByName(u"NAME")->AsString(), u"dos");
}

// A row another session changed is read again by its ROWID: the ROWID goes to the server
// whole, also when the refresh statement is prepared before its parameters get their values.
TEST_F(OraDataSetTest, RefreshRecordReadsTheRowByItsRowId) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM ITEMS T ORDER BY ID");
    q->Open();
    q->Next();
    TOraSession* other = ConnectedSession();
    other->ExecSQL(u"UPDATE ITEMS SET NAME = 'dos', QTY = 22 WHERE ID = 2");
    other->Commit();
    q->RefreshRecord();
    EXPECT_EQ(q->FieldByName(u"NAME")->AsString(), u"dos");
    EXPECT_EQ(q->FieldByName(u"QTY")->AsInteger(), 22);
    EXPECT_EQ(q->RecordCount(), 3);
    // A row the server no longer has fails the refresh under StrictUpdate, and otherwise leaves
    // the cache.
    other->ExecSQL(u"DELETE FROM ITEMS WHERE ID = 2");
    other->Commit();
    try {
        q->RefreshRecord();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Refresh failed. Found 0 records");
    }
    q->Options()->SetStrictUpdate(false);
    q->RefreshRecord();
    EXPECT_EQ(q->RecordCount(), 2);
}

// The update object's own statements, as texts or as statement components, run instead of
// generated ones; what they wrote is what another session reads.
TEST_F(OraDataSetTest, AnUpdateObjectsStatementsWriteTheRows) {
    std::unique_ptr<TOraUpdateSQL, TFreeDeleter> updates(new TOraUpdateSQL(nullptr));
    TCustomDAUpdateSQL* base = updates.get();
    EXPECT_EQ(base->GetDataSetClass(), TOraDataSet::StaticClass());
    EXPECT_EQ(base->GetSQLClass(), TOraSQL::StaticClass());
    updates->ModifySQL()->SetText(u"UPDATE ITEMS SET NAME = :NAME || '!' WHERE ID = :OLD_ID");
    updates->InsertSQL()->SetText(u"INSERT INTO ITEMS (ID, NAME) VALUES (:ID, UPPER(:NAME))");
    std::unique_ptr<TOraSQL, TFreeDeleter> remover(new TOraSQL(nullptr));
    remover->SetSession(session);
    remover->SQL()->SetText(u"DELETE FROM ITEMS WHERE ID = :OLD_ID");
    updates->SetDeleteObject(remover.get());

    TOraQuery* q = Query(u"SELECT ID, NAME, QTY FROM ITEMS ORDER BY ID");
    q->SetUpdateObject(updates.get());
    q->Open();
    q->Edit();
    q->FieldByName(u"NAME")->SetAsString(u"uno");
    q->Post();
    EXPECT_EQ(LastSent("UPDATE"), "UPDATE ITEMS SET NAME = :NAME || '!' WHERE ID = :OLD_ID");
    q->Append();
    q->FieldByName(u"ID")->SetAsInteger(4);
    q->FieldByName(u"NAME")->SetAsString(u"four");
    q->Post();
    EXPECT_EQ(LastSent("INSERT"), "INSERT INTO ITEMS (ID, NAME) VALUES (:ID, UPPER(:NAME))");
    ASSERT_TRUE(q->Locate(u"ID", Variant(Integer(2)), {}));
    q->Delete();
    EXPECT_EQ(LastSent("DELETE"), "DELETE FROM ITEMS WHERE ID = :OLD_ID");
    session->Commit();
    TOraSession* other = ConnectedSession();
    EXPECT_EQ(ItemsSeenBy(other), (std::vector<String>{u"1 uno! 10", u"3 three -", u"4 FOUR -"}));
    q->Close();
    q->SetUpdateObject(nullptr);
}

// The provider interface comes from the hook a provider unit installs, once per dataset.
TEST_F(OraDataSetTest, TheProviderInterfaceComesFromTheInstalledHookOnce) {
    TOraQuery* q = Query(u"SELECT ID, NAME FROM ITEMS ORDER BY NAME DESC");
    ASSERT_FALSE(OraProviderHook);
    try {
        q->Provider();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Provider support is not available");
    }
    int made = 0;
    OraProviderHook = [&](TOraDataSet* dataSet) -> TObject* {
        EXPECT_EQ(dataSet, q);
        ++made;
        return new TObject();
    };
    auto uninstall = Finally([] { OraProviderHook = nullptr; });
    TObject* provider = q->Provider();
    EXPECT_EQ(q->Provider(), provider);
    EXPECT_EQ(made, 1);

    // The default order: the key fields' dataset sorts by its index or by its ORDER BY.
    const struct {
        const char16_t* keyFields;
        const char16_t* indexFieldNames;
        const char16_t* order;
    } cases[] = {
        {u"", u"", u""},
        {u"ID", u"", u"NAME DESC"},
        {u"ID", u"QTY", u"QTY"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(StringToUtf8(String(k.keyFields)) + "/" + StringToUtf8(String(k.indexFieldNames)));
        q->SetKeyFields(k.keyFields);
        q->SetIndexFieldNames(k.indexFieldNames);
        EXPECT_EQ(q->ProviderGetDefaultOrder(), String(k.order));
    }
}
