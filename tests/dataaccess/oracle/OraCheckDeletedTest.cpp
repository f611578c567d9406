// The refresh of changed records that also checks for deleted ones, on a query at the stand-in:
// another session deletes a row, or changes it so that the query's condition no longer takes
// it, and commits; the refresh removes exactly those records, keeps the rest, and leaves the
// record that was current, or the first when that one went.
#include "OraQuerySupport.h"

#include <gtest/gtest.h>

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
                                               {"NAME", OraType::Varchar2, 20}},
                                              {{"CHECKED_PK", 'P', {"ID"}}}});
        OraTableWriter w(*engine, "SCOTT", "CHECKED");
        for (int n = 1; n <= 5; ++n)
            w.Append({OraValue::Integer(n), OraValue::String("A"), OraValue::String("row " + std::to_string(n))});
        other = ConnectedSession();
    }
    void TearDown() override {
        OraQueryTest::TearDown();
        engine->DropTable("SCOTT", "CHECKED");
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

}  // namespace
