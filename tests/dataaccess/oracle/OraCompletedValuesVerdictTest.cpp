// A filtered query whose posted record the server completes: a key from the key sequence, a
// column's default read back by the refresh after insert, another user's change read back by the
// refresh after update. Whether the record shows is decided on the values it is stored with. A
// filter that cannot judge those values (CODE > 5 with a CODE of 'abc') meets them only after
// the server stored the record: the post is done, the record stands whole (shown, counted) and
// the error is told; posting again would store it twice.
#include "OraQuerySupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr Integer FirstKey = 100;

struct TCompletedCase {
    const char* Name;
    const char* CodeDefault;
    const char16_t* Filter;
    TRefreshOptions Refresh;
    // Another user's CODE for row 1 before the change, when given.
    const char* OtherUsersCode;
    bool Insert;  // else an edit of row 1
    std::vector<Integer> Shown;
    std::vector<Integer> AtTheServer;
};

class OraCompletedValuesVerdict : public OraQueryTest {
protected:
    void TearDown() override {
        OraQueryTest::TearDown();
        DropTable();
    }
    void DropTable() {
        if (engine->FindTable("SCOTT", "FILLED")) engine->DropTable("SCOTT", "FILLED");
        if (engine->HasSequence("SCOTT", "FILLED_SEQ")) engine->DropSequence("SCOTT", "FILLED_SEQ");
    }
    // FILLED with rows 1 and 2 (N 1 and 2, CODE '11'); an insert that leaves CODE out stores
    // CodeDefault. FILLED_SEQ gives FirstKey first.
    void MakeTable(const std::string& CodeDefault) {
        engine->CreateTable("SCOTT", TableDef{"FILLED",
                                              {{"ID", OraType::Number, 6, 0},
                                               {"N", OraType::Number, 6, 0},
                                               {"CODE", OraType::Varchar2, 8, 0, false, false, CodeDefault}},
                                              {{"FILLED_PK", 'P', {"ID"}}}});
        OraTableWriter writer(*engine, "SCOTT", "FILLED");
        for (Integer id = 1; id <= 2; ++id)
            writer.Append({OraValue::Integer(id), OraValue::Integer(id), OraValue::String("11")});
        engine->CreateSequence("SCOTT", "FILLED_SEQ", FirstKey);
    }
    // The query of FILLED ordered by ID, keyed by ID from FILLED_SEQ at post, filtered.
    TOraQuery* Filled(const String& Filter, TRefreshOptions Refresh) {
        TOraQuery* q = Query(u"SELECT ID, N, CODE FROM FILLED ORDER BY ID");
        q->SetKeyFields(u"ID");
        q->SetKeySequence(u"FILLED_SEQ");
        q->SetSequenceMode(smPost);
        q->SetRefreshOptions(Refresh);
        q->SetFilter(Filter);
        q->SetFiltered(true);
        q->Open();
        return q;
    }
    // Another user writes row 1's CODE.
    void AnotherUserSetsCode(const char* Code) {
        const TableInfo* table = engine->FindTable("SCOTT", "FILLED");
        engine->UpdateRow(*table, 1,
                          engine->ConvertRow(*table, {OraValue::Integer(1), OraValue::Integer(1), OraValue::String(Code)}, true));
    }
    // The IDs the server holds, and the N of row 1.
    std::vector<Integer> IdsAtTheServer() {
        TOraQuery* all = Query(u"SELECT ID FROM FILLED ORDER BY ID");
        all->Open();
        return IdsWalkedForwards(all);
    }
    String NOfRowOneAtTheServer() {
        const std::vector<String> n = QueryTexts(session->OCIConnection(), u"SELECT N FROM FILLED WHERE ID = 1");
        return n.empty() ? String() : n.front();
    }
    // The case's table and query, with the change it posts begun: an append, or an edit of row 1.
    TOraQuery* Changing(const TCompletedCase& c) {
        MakeTable(c.CodeDefault);
        TOraQuery* q = Filled(c.Filter, c.Refresh);
        if (c.OtherUsersCode) AnotherUserSetsCode(c.OtherUsersCode);
        if (c.Insert)
            Append(q);
        else
            EditRowOne(q);
        return q;
    }
    static void Append(TOraQuery* q) {
        q->Append();
        q->FieldByName(u"N")->SetAsInteger(7);
    }
    static void EditRowOne(TOraQuery* q) {
        q->First();
        ASSERT_EQ(q->FieldByName(u"ID")->AsInteger(), 1);
        q->Edit();
        q->FieldByName(u"N")->SetAsInteger(8);
    }
};


// Each record is shown exactly when the filter passes the values the server left in it.
TEST_F(OraCompletedValuesVerdict, ARecordIsJudgedOnTheValuesTheServerStoredItWith) {
    const TCompletedCase cases[] = {
        {"the key from the sequence", "", u"ID > 0", {}, nullptr, true, {1, 2, FirstKey}, {1, 2, FirstKey}},
        {"the default read back", "'12'", u"CODE = '12'", {roAfterInsert}, nullptr, true, {FirstKey}, {1, 2, FirstKey}},
        {"another user's change read back", "", u"CODE = '11'", {roAfterUpdate}, "12", false, {2}, {1, 2}},
    };
    for (const TCompletedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOraQuery* q = Changing(c);
        q->Post();
        EXPECT_EQ(IdsAtTheServer(), c.AtTheServer);
        EXPECT_EQ(IdsWalkedForwards(q), c.Shown);
        EXPECT_EQ(q->RecordCount(), Integer(c.Shown.size()));
        // Judged afresh, the rows shown stay the same.
        q->SetFiltered(false);
        q->SetFiltered(true);
        EXPECT_EQ(IdsWalkedForwards(q), c.Shown);
        queries.clear();
        DropTable();
    }
}

// The server's values are ones the filter CODE > 5 cannot read: the post reports the error after
// it is done. The record stands in the query whole (shown, counted, in its place), the query is
// browsing, and the server holds the change once.
TEST_F(OraCompletedValuesVerdict, AVerdictThatRaisesAfterTheServerStoredTheRecordLeavesItWhole) {
    const TCompletedCase cases[] = {
        {"an insert completed by the default", "'abc'", u"CODE > 5", {roAfterInsert}, nullptr, true,
         {1, 2, FirstKey}, {1, 2, FirstKey}},
        {"an update refreshed", "", u"CODE > 5", {roAfterUpdate}, "abc", false, {1, 2}, {1, 2}},
    };
    for (const TCompletedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOraQuery* q = Changing(c);
        EXPECT_THROW(q->Post(), Exception);
        EXPECT_EQ(q->State(), dsBrowse);
        EXPECT_EQ(q->FieldByName(u"CODE")->AsString(), u"abc");
        EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), c.Insert ? FirstKey : 1);
        EXPECT_EQ(IdsAtTheServer(), c.AtTheServer);
        if (!c.Insert) EXPECT_EQ(NOfRowOneAtTheServer(), u"8");
        EXPECT_EQ(q->RecordCount(), Integer(c.Shown.size()));
        EXPECT_EQ(IdsWalkedForwards(q), c.Shown);
        queries.clear();
        DropTable();
    }
}

}  // namespace
