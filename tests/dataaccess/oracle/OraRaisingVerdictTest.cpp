// An insert into a filtered query whose filter cannot judge the new record (CODE > 5 with a CODE
// of 'abc'): the error reaches the user before the row goes to the server, so the server holds
// no row the query does not show, and the corrected record is posted once.
#include "OraQuerySupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class OraRaisingVerdict : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"CODED_ROWS", {{"ID", OraType::Number, 6, 0}, {"CODE", OraType::Varchar2, 8}}});
        OraTableWriter writer(*engine, "SCOTT", "CODED_ROWS");
        for (Integer n = 1; n <= 3; ++n)
            writer.Append({OraValue::Integer(n), OraValue::String(std::to_string(n + 10))});
    }
    // The IDs the server holds.
    std::vector<Integer> IdsAtTheServer() {
        TOraQuery* all = Query(u"SELECT ID FROM CODED_ROWS ORDER BY ID");
        all->Open();
        return IdsWalkedForwards(all);
    }
};

TEST_F(OraRaisingVerdict, AnInsertTheFilterCannotJudgeNeverReachesTheServer) {
    TOraQuery* q = Query(u"SELECT ID, CODE FROM CODED_ROWS ORDER BY ID");
    q->SetFilter(u"CODE > 5");
    q->SetFiltered(true);
    q->Open();
    q->Append();
    q->FieldByName(u"ID")->SetAsInteger(100);
    q->FieldByName(u"CODE")->SetAsString(u"abc");
    EXPECT_THROW(q->Post(), Exception);
    EXPECT_EQ(IdsAtTheServer(), (std::vector<Integer>{1, 2, 3}));
    q->FieldByName(u"CODE")->SetAsString(u"30");
    q->Post();
    EXPECT_EQ(IdsAtTheServer(), (std::vector<Integer>{1, 2, 3, 100}));
    EXPECT_EQ(IdsWalkedForwards(q), (std::vector<Integer>{1, 2, 3, 100}));
    EXPECT_EQ(q->RecordCount(), 4);
}

}  // namespace
