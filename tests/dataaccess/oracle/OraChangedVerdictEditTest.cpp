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
        EXPECT_NO_THROW(q->Post());
        EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), 2);
        EXPECT_EQ(q->FieldByName(u"N")->AsInteger(), 7);
        if (cached) EXPECT_NO_THROW(q->ApplyUpdates());
        EXPECT_EQ(NsAtTheServer(), (std::vector<String>{u"9", u"7", u"8", u"6"}));
        EXPECT_EQ(NsWalkedUnfiltered(q), (std::vector<Integer>{9, 7, 8, 6}));
        queries.clear();
        engine->DropTable("SCOTT", "THRESHOLDS");
    }
}

// Sorted by a calculated field whose handler raises while a revert compares the record's old
// values with its new ones: the revert is refused before anything changed, and the change stays
// pending, reverted or applied later; it never drops out of the apply.
TEST_F(OraChangedVerdictEdit, ARevertThatCannotCompareKeepsTheChange) {
    for (const bool revertAgain : {false, true}) {
        SCOPED_TRACE(revertAgain ? "reverted again" : "applied");
        MakeTable();
        TOraQuery* q = Query(u"SELECT ID, N FROM THRESHOLDS ORDER BY ID");
        q->SetKeyFields(u"ID");
        q->SetCachedUpdates(true);
        q->FieldDefs()->Update();
        q->FieldDefs()->Find(u"ID")->CreateField(q);
        q->FieldDefs()->Find(u"N")->CreateField(q);
        auto* doubled = new TIntegerField(q);
        doubled->SetFieldName(u"DOUBLED");
        doubled->SetFieldKind(fkCalculated);
        doubled->SetDataSet(q);
        bool raising = false;
        q->SetOnCalcFields([&raising, doubled](TDataSet* D) {
            if (raising) throw Exception(u"no rate for this N");
            doubled->SetAsInteger(D->FieldByName(u"N")->AsInteger() * 2);
        });
        q->SetIndexFieldNames(u"DOUBLED");
        q->Open();
        ASSERT_TRUE(q->Locate(u"ID", Variant(2), TLocateOptions{}));
        q->Edit();
        q->FieldByName(u"N")->SetAsInteger(7);
        q->Post();
        raising = true;
        EXPECT_THROW(q->RevertRecord(), Exception);
        raising = false;
        EXPECT_TRUE(q->UpdatesPending());
        if (revertAgain) {
            ASSERT_TRUE(q->Locate(u"ID", Variant(2), TLocateOptions{}));
            q->RevertRecord();
            EXPECT_FALSE(q->UpdatesPending());
            EXPECT_EQ(NsWalkedUnfiltered(q), (std::vector<Integer>{1, 6, 8, 9}));
        } else {
            q->ApplyUpdates();
            EXPECT_EQ(NsAtTheServer(), (std::vector<String>{u"9", u"7", u"8", u"6"}));
            EXPECT_EQ(NsWalkedUnfiltered(q), (std::vector<Integer>{6, 7, 8, 9}));
        }
        queries.clear();
        engine->DropTable("SCOTT", "THRESHOLDS");
    }
}

}  // namespace
