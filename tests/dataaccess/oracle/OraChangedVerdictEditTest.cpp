// A query filtered by a record filter event that reads the application's state (a threshold a
// search box sets without filtering again): the threshold rises while a record stands shown,
// and the user edits that record. The server and the query both get the change on that
// record's key, posted at once or applied later from the cache; no other row changes.
#include "OraQuerySupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class OraChangedVerdictEdit : public OraQueryTest {
protected:
    void TearDown() override {
        OraQueryTest::TearDown();
        if (engine->FindTable("SCOTT", "THRESHOLDS")) engine->DropTable("SCOTT", "THRESHOLDS");
    }
    // THRESHOLDS with ID/N 1/9, 2/1, 3/8, 4/6.
    void MakeTable() {
        engine->CreateTable("SCOTT", TableDef{"THRESHOLDS",
                                              {{"ID", OraType::Number, 6, 0}, {"N", OraType::Number, 6, 0}},
                                              {{"THRESHOLDS_PK", 'P', {"ID"}}}});
        OraTableWriter writer(*engine, "SCOTT", "THRESHOLDS");
        for (const auto& [id, n] : std::vector<std::pair<Integer, Integer>>{{1, 9}, {2, 1}, {3, 8}, {4, 6}})
            writer.Append({OraValue::Integer(id), OraValue::Integer(n)});
    }
    TOraQuery* Thresholds(bool cached) {
        TOraQuery* q = Query(u"SELECT ID, N FROM THRESHOLDS ORDER BY ID");
        q->SetKeyFields(u"ID");
        q->SetCachedUpdates(cached);
        q->SetOnFilterRecord([this](TDataSet* ds, bool& accept) { accept = ds->FieldByName(u"N")->AsInteger() >= threshold; });
        q->SetFiltered(true);
        q->Open();
        return q;
    }
    std::vector<String> NsAtTheServer() {
        return QueryTexts(session->OCIConnection(), u"SELECT N FROM THRESHOLDS ORDER BY ID");
    }
    static std::vector<Integer> NsWalkedUnfiltered(TOraQuery* q) {
        q->SetFiltered(false);
        std::vector<Integer> ns;
        for (q->First(); !q->Eof(); q->Next()) ns.push_back(q->FieldByName(u"N")->AsInteger());
        q->SetFiltered(true);
        return ns;
    }

    Integer threshold = 0;
};

TEST_F(OraChangedVerdictEdit, AnEditIsStoredOnTheRecordItWasBegunOn) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "posted at once");
        MakeTable();
        threshold = 0;
        TOraQuery* q = Thresholds(cached);
        ASSERT_TRUE(q->Locate(u"ID", Variant(2), TLocateOptions{}));
        threshold = 5;
        q->Edit();
        q->FieldByName(u"N")->SetAsInteger(7);
        q->Post();
        EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), 2);
        EXPECT_EQ(q->FieldByName(u"N")->AsInteger(), 7);
        if (cached) q->ApplyUpdates();
        EXPECT_EQ(NsAtTheServer(), (std::vector<String>{u"9", u"7", u"8", u"6"}));
        EXPECT_EQ(NsWalkedUnfiltered(q), (std::vector<Integer>{9, 7, 8, 6}));
        queries.clear();
        engine->DropTable("SCOTT", "THRESHOLDS");
    }
}

}  // namespace
