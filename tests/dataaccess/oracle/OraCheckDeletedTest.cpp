// The refresh of changed records that also checks for deleted ones, on a query at the stand-in:
// another session deletes a row, or changes it so that the query's condition no longer takes
// it, and commits; the refresh removes exactly those records, keeps the rest, and leaves the
// record that was current, or the first when that one went. On joined, grouped and compound
// queries the records kept are the rows the same query returns to another session, and a
// refresh of the current record brings the values that session reads.
#include "OraQuerySupport.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class OraCheckDeletedTest : public OraQueryTest {
protected:
    void SetUp() override {
        OraQueryTest::SetUp();
        engine->CreateTable("SCOTT", TableDef{"CHECKED",
                                              {{"ID", OraType::Number, 6, 0},
                                               {"KIND", OraType::Varchar2, 1},
                                               {"NAME", OraType::Varchar2, 20},
                                               {"DP", OraType::Number, 6, 0}},
                                              {{"CHECKED_PK", 'P', {"ID"}}}});
        // A second table whose key column has the name of the first one's.
        engine->CreateTable("SCOTT", TableDef{"CHECKED_DP",
                                              {{"ID", OraType::Number, 6, 0}, {"NAME", OraType::Varchar2, 20}},
                                              {{"CHECKED_DP_PK", 'P', {"ID"}}}});
        OraTableWriter w(*engine, "SCOTT", "CHECKED");
        for (int n = 1; n <= 5; ++n)
            w.Append({OraValue::Integer(n), OraValue::String("A"), OraValue::String("row " + std::to_string(n)),
                      OraValue::Integer(10)});
        other = ConnectedSession();
    }
    void TearDown() override {
        OraQueryTest::TearDown();
        engine->DropTable("SCOTT", "CHECKED");
        engine->DropTable("SCOTT", "CHECKED_DP");
    }

    // Six rows in two departments of three, KIND 'A', and three departments, the last empty;
    // written by the other session and committed.
    void FillSixRows() {
        other->StartTransaction();
        other->ExecSQL(u"DELETE FROM CHECKED");
        other->ExecSQL(u"DELETE FROM CHECKED_DP");
        for (Integer n = 1; n <= 6; ++n)
            other->ExecSQL(u"INSERT INTO CHECKED (ID, KIND, NAME, DP) VALUES (:ID, 'A', :NAME, :DP)",
                           {Variant(n), Variant(String(u"row ") + IntToStr(n)), Variant(n <= 3 ? 10 : 20)});
        for (Integer d : {10, 20, 30})
            other->ExecSQL(u"INSERT INTO CHECKED_DP (ID, NAME) VALUES (:ID, :NAME)",
                           {Variant(d), Variant(String(u"dept ") + IntToStr(d))});
        other->Commit();
    }
    void CommitByOther(const std::vector<const char16_t*>& Statements) {
        other->StartTransaction();
        for (const char16_t* statement : Statements) other->ExecSQL(statement);
        other->Commit();
    }
    // The values of Field in each record of Q, in order.
    static std::vector<String> Column(TOraQuery* Q, const String& Field) {
        std::vector<String> values;
        for (Q->First(); !Q->Eof(); Q->Next()) values.push_back(Q->FieldByName(Field)->AsString());
        return values;
    }
    // The values of Field in the rows SQL returns to the other session, in its order.
    std::vector<String> ReadByOther(const String& SQL, const String& Field) {
        TOraQuery* q = Query(SQL, other);
        q->Open();
        std::vector<String> values = Column(q, Field);
        q->Close();
        return values;
    }

    TOraSession* other = nullptr;
};

TEST_F(OraCheckDeletedTest, RecordsWhoseRowsTheQueryNoLongerReturnsAreRemoved) {
    struct TCase {
        const char* Name;
        const char16_t* SQL;
        // What the other session does and commits.
        const char16_t* Change;
        Integer Current;  // the record current before the refresh
        std::vector<Integer> Left;
        Integer CurrentAfter;
    };
    const std::vector<TCase> cases = {
        {"a row deleted", u"SELECT ID, NAME FROM CHECKED ORDER BY ID", u"DELETE FROM CHECKED WHERE ID = 2", 4,
         {1, 3, 4, 5}, 4},
        {"the current row deleted", u"SELECT ID, NAME FROM CHECKED ORDER BY ID", u"DELETE FROM CHECKED WHERE ID = 3",
         3, {1, 2, 4, 5}, 1},
        {"a row deleted, the table named by an alias",
         u"SELECT T.ROWID, T.ID, T.NAME FROM CHECKED T ORDER BY T.ID", u"DELETE FROM CHECKED WHERE ID = 5", 1,
         {1, 2, 3, 4}, 1},
        {"a row the condition no longer takes",
         u"SELECT ID, KIND, NAME FROM CHECKED WHERE KIND = 'A' ORDER BY ID",
         u"UPDATE CHECKED SET KIND = 'B' WHERE ID = 4", 2, {1, 2, 3, 5}, 2},
        {"a row deleted, the condition with a parameter",
         u"SELECT ID, NAME FROM CHECKED WHERE ID <= :LAST ORDER BY ID", u"DELETE FROM CHECKED WHERE ID = 1", 2,
         {2, 3, 4}, 2},
        {"a row deleted, the statement on lines with comments",
         u"SELECT ID, NAME\r\nFROM CHECKED -- every row\r\nWHERE ID > 0 -- all of them\r\nORDER BY ID",
         u"DELETE FROM CHECKED WHERE ID = 2", 1, {1, 3, 4, 5}, 1},
    };
    for (const bool disconnected : {false, true}) {
        session->Options()->SetDisconnectedMode(disconnected);
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (disconnected ? ", disconnected mode" : ", connected mode"));
            other->StartTransaction();
            other->ExecSQL(u"DELETE FROM CHECKED");
            for (Integer n = 1; n <= 5; ++n)
                other->ExecSQL(u"INSERT INTO CHECKED (ID, KIND, NAME) VALUES (:ID, 'A', 'row')", {Variant(n)});
            other->Commit();
            TOraQuery* q = Query(c.SQL);
            if (q->FindParam(u"LAST")) q->ParamByName(u"LAST")->SetAsInteger(4);
            q->Open();
            ASSERT_TRUE(q->Locate(u"ID", Variant(c.Current), TLocateOptions{}));
            other->StartTransaction();
            other->ExecSQL(c.Change);
            other->Commit();
            EXPECT_NO_THROW(q->RefreshChangedRecords(true));
            EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), c.CurrentAfter);
            EXPECT_EQ(IdsWalkedForwards(q), c.Left);
            q->Close();
        }
    }
}


// A query whose rows are not those of its FROM list and WHERE condition alone, or whose FROM list
// has two tables with a column of the key's name: after another session changes rows and
// commits, the check keeps exactly the records whose keys the query still returns, and the
// records left show the values the query returns.
struct TQueryCase {
    const char* Name;
    const char16_t* SQL;
    const char16_t* KeyFields;  // empty: the updating table's primary key
    const char16_t* Key;        // the field that tells the records apart
    std::vector<const char16_t*> Change;
};

const std::vector<TQueryCase>& QueryCases() {
    static const std::vector<TQueryCase> cases = {
        {"two neighbouring rows deleted", u"SELECT ID, NAME FROM CHECKED ORDER BY ID", u"", u"ID",
         {u"DELETE FROM CHECKED WHERE ID IN (3, 4)"}},
        {"the first two and the last two rows deleted", u"SELECT ID, NAME FROM CHECKED ORDER BY ID", u"", u"ID",
         {u"DELETE FROM CHECKED WHERE ID IN (1, 2, 5, 6)"}},
        {"a join whose tables both have the key's column, with aliases",
         u"SELECT E.ID, E.NAME, D.NAME DNAME FROM CHECKED E, CHECKED_DP D WHERE E.DP = D.ID ORDER BY E.ID", u"",
         u"ID", {u"DELETE FROM CHECKED WHERE ID = 2", u"DELETE FROM CHECKED_DP WHERE ID = 20"}},
        {"a join whose tables both have the key's column, without aliases",
         u"SELECT CHECKED.ID, CHECKED.NAME, CHECKED_DP.NAME DNAME FROM CHECKED, CHECKED_DP "
         u"WHERE CHECKED.DP = CHECKED_DP.ID ORDER BY CHECKED.ID",
         u"", u"ID", {u"DELETE FROM CHECKED WHERE ID IN (3, 4)", u"UPDATE CHECKED SET DP = 30 WHERE ID = 6"}},
        {"GROUP BY with HAVING, a group no longer passing it",
         u"SELECT DP, COUNT(*) N FROM CHECKED GROUP BY DP HAVING COUNT(*) > 2 ORDER BY DP", u"DP", u"DP",
         {u"DELETE FROM CHECKED WHERE ID = 5"}},
        {"UNION, rows of both branches deleted",
         u"SELECT ID, NAME FROM CHECKED WHERE ID <= 2 UNION SELECT ID, NAME FROM CHECKED WHERE ID >= 5 ORDER BY ID",
         u"", u"ID", {u"DELETE FROM CHECKED WHERE ID IN (1, 6)"}},
        {"UNION ALL, a row of the first branch deleted",
         u"SELECT ID, NAME FROM CHECKED WHERE DP = 10 UNION ALL SELECT ID, NAME FROM CHECKED WHERE DP = 20 "
         u"ORDER BY ID",
         u"", u"ID", {u"DELETE FROM CHECKED WHERE ID = 2"}},
        {"MINUS, a row the second branch now takes away",
         u"SELECT ID, NAME FROM CHECKED MINUS SELECT ID, NAME FROM CHECKED WHERE KIND = 'B' ORDER BY ID", u"",
         u"ID", {u"UPDATE CHECKED SET KIND = 'B' WHERE ID IN (3, 4)"}},
        {"WITH, rows the named query no longer takes",
         u"WITH KEPT AS (SELECT ID, NAME, KIND FROM CHECKED WHERE KIND = 'A') SELECT ID, NAME FROM KEPT ORDER BY ID",
         u"", u"ID", {u"UPDATE CHECKED SET KIND = 'B' WHERE ID IN (2, 3)"}},
    };
    return cases;
}

TEST_F(OraCheckDeletedTest, RecordsKeptAreTheRowsTheQueryReturns) {
    for (const bool disconnected : {false, true}) {
        session->Options()->SetDisconnectedMode(disconnected);
        for (const TQueryCase& c : QueryCases()) {
            SCOPED_TRACE(std::string(c.Name) + (disconnected ? ", disconnected mode" : ", connected mode"));
            FillSixRows();
            TOraQuery* q = Query(c.SQL);
            q->SetKeyFields(c.KeyFields);
            q->Open();
            const std::vector<String> before = Column(q, c.Key);
            CommitByOther(c.Change);
            const std::vector<String> returned = ReadByOther(c.SQL, c.Key);
            ASSERT_LT(returned.size(), before.size()) << "the change must take rows out of the query";
            EXPECT_NO_THROW(q->RefreshChangedRecords(true));
            std::vector<String> kept = Column(q, c.Key);
            EXPECT_EQ(kept, returned);
            q->Close();
        }
    }
}

// The current record re-read through the same query (by the record refresh, with and without
// FullRefresh, and by the quick refresh of changed records): another session changes what the
// query shows for it, and the record then holds what that session reads.
TEST_F(OraCheckDeletedTest, TheCurrentRecordRefreshedShowsTheRowAsTheQueryReturnsIt) {
    struct TCase {
        const char* Name;
        const char16_t* SQL;
        const char16_t* KeyFields;
        const char16_t* Key;
        Integer Current;  // the key of the current record
        const char16_t* Shown;  // the field whose value changes
        std::vector<const char16_t*> Change;
    };
    const std::vector<TCase> cases = {
        {"a join whose tables both have the key's column",
         u"SELECT E.ID, E.NAME, D.NAME DNAME FROM CHECKED E, CHECKED_DP D WHERE E.DP = D.ID ORDER BY E.ID", u"",
         u"ID", 5, u"NAME", {u"UPDATE CHECKED SET NAME = 'renamed' WHERE ID = 5"}},
        {"a join showing both tables' key columns",
         u"SELECT E.ID, E.NAME, D.ID, D.NAME DNAME FROM CHECKED E, CHECKED_DP D WHERE E.DP = D.ID ORDER BY E.ID",
         u"", u"ID", 2, u"NAME", {u"UPDATE CHECKED SET NAME = 'renamed' WHERE ID = 2"}},
        {"GROUP BY with HAVING, the current group grown",
         u"SELECT DP, COUNT(*) N FROM CHECKED GROUP BY DP HAVING COUNT(*) > 2 ORDER BY DP", u"DP", u"DP", 20, u"N",
         {u"INSERT INTO CHECKED (ID, KIND, NAME, DP) VALUES (7, 'A', 'row 7', 20)"}},
        {"UNION, the current row in the second branch",
         u"SELECT ID, NAME FROM CHECKED WHERE ID <= 2 UNION SELECT ID, NAME FROM CHECKED WHERE ID >= 5 ORDER BY ID",
         u"", u"ID", 6, u"NAME", {u"UPDATE CHECKED SET NAME = 'renamed' WHERE ID = 6"}},
        {"WITH, the current row renamed",
         u"WITH KEPT AS (SELECT ID, NAME FROM CHECKED WHERE KIND = 'A') SELECT ID, NAME FROM KEPT ORDER BY ID", u"",
         u"ID", 4, u"NAME", {u"UPDATE CHECKED SET NAME = 'renamed' WHERE ID = 4"}},
    };
    enum class Refresh { Record, FullRecord, Quick };
    for (const Refresh refresh : {Refresh::Record, Refresh::FullRecord, Refresh::Quick}) {
        for (const bool disconnected : {false, true}) {
            session->Options()->SetDisconnectedMode(disconnected);
            for (const TCase& c : cases) {
                SCOPED_TRACE(std::string(c.Name) + (disconnected ? ", disconnected mode" : ", connected mode") +
                             (refresh == Refresh::Record       ? ", record refreshed"
                              : refresh == Refresh::FullRecord ? ", record refreshed in full"
                                                               : ", changed records refreshed"));
                FillSixRows();
                TOraQuery* q = Query(c.SQL);
                q->SetKeyFields(c.KeyFields);
                q->Options()->SetFullRefresh(refresh == Refresh::FullRecord);
                q->Open();
                ASSERT_TRUE(q->Locate(c.Key, Variant(c.Current), TLocateOptions{}));
                const String shownBefore = q->FieldByName(c.Shown)->AsString();
                CommitByOther(c.Change);
                const std::vector<String> keys = ReadByOther(c.SQL, c.Key);
                const std::vector<String> shown = ReadByOther(c.SQL, c.Shown);
                const auto at = std::find(keys.begin(), keys.end(), IntToStr(c.Current));
                ASSERT_NE(at, keys.end());
                const String expected = shown[std::size_t(at - keys.begin())];
                ASSERT_NE(expected, shownBefore) << "the change must show in the query";
                if (refresh == Refresh::Quick)
                    EXPECT_NO_THROW(q->RefreshChangedRecords(false));
                else
                    EXPECT_NO_THROW(q->RefreshRecord());
                EXPECT_EQ(q->FieldByName(c.Key)->AsInteger(), c.Current);
                EXPECT_EQ(q->FieldByName(c.Shown)->AsString(), expected);
                q->Close();
            }
        }
    }
}

}  // namespace

