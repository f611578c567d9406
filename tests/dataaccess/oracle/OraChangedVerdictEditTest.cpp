// A query filtered by a record filter event that reads the application's state (a threshold a
// search box sets without filtering again): the threshold rises while a record stands shown,
// and the user edits that record. The server and the query both get the change on that
// record's key, posted at once or applied later from the cache; no other row changes.
#include "OraQuerySupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

    // THRESHOLDS (with cached updates unless asked otherwise), sorted by DOUBLED, a calculated field (2 N) whose handler
    // raises while raising is set, or at calculation number raiseAtCalculation.
    TOraQuery* SortedByDoubled(bool cached = true) {
        TOraQuery* q = Query(u"SELECT ID, N FROM THRESHOLDS ORDER BY ID");
        q->SetKeyFields(u"ID");
        q->SetCachedUpdates(cached);
        q->FieldDefs()->Update();
        q->FieldDefs()->Find(u"ID")->CreateField(q);
        q->FieldDefs()->Find(u"N")->CreateField(q);
        auto* doubled = new TIntegerField(q);
        doubled->SetFieldName(u"DOUBLED");
        doubled->SetFieldKind(fkCalculated);
        doubled->SetDataSet(q);
        q->SetOnCalcFields([this, doubled](TDataSet* D) {
            ++calculations;
            if (raising || calculations == raiseAtCalculation) throw Exception(u"no rate for this N");
            doubled->SetAsInteger(D->FieldByName(u"N")->AsInteger() * 2);
        });
        q->SetIndexFieldNames(u"DOUBLED");
        q->Open();
        return q;
    }
    // Row 2 edited from 1 to 7 and posted to the cache: the Ns in the sort's order are then
    // 6 7 8 9, and 1 6 8 9 once reverted.
    static void EditRowTwo(TOraQuery* q) {
        ASSERT_TRUE(q->Locate(u"ID", Variant(2), TLocateOptions{}));
        q->Edit();
        q->FieldByName(u"N")->SetAsInteger(7);
        q->Post();
    }

    Integer threshold = 0;
    bool raising = false;
    Integer calculations = 0;
    Integer raiseAtCalculation = -1;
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
        TOraQuery* q = SortedByDoubled();
        EditRowTwo(q);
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

// The same sort, and a handler that raises at any one calculation of a step that changes a
// record: a post to the cache or to the server, a revert, a cancel of the cached updates. Each
// comparison that finds the record's place runs before anything changes, so the step ends in
// one of two ways only: not done (the change not stored, or kept pending to be reverted later;
// a post refused stays in edit with the value typed), or done whole and told after. The rows
// stand in the sort's order; only a post the server already holds may leave its record where
// the raising comparison found it. Never a step half done: the old values with the change
// still pending, which the apply would send as a change nobody made.
TEST_F(OraChangedVerdictEdit, AStepRaisingAtAnyCalculationOfItsSortIsDoneWholeOrNotAtAll) {
    const std::vector<Integer> unedited = {1, 6, 8, 9};
    const std::vector<Integer> edited = {6, 7, 8, 9};
    enum class Step { PostToTheCache, PostToTheServer, Revert, Cancel };
    const struct {
        const char* Name;
        Step Kind;
    } steps[] = {{"post to the cache", Step::PostToTheCache},
                 {"post to the server", Step::PostToTheServer},
                 {"revert", Step::Revert},
                 {"cancel", Step::Cancel}};
    for (const auto& step : steps) {
        const bool post = step.Kind == Step::PostToTheCache || step.Kind == Step::PostToTheServer;
        bool sawUndone = false;
        for (Integer k = 1; k < 100; ++k) {
            SCOPED_TRACE(std::string(step.Name) + ", raising at calculation " + std::to_string(k));
            MakeTable();
            TOraQuery* q = SortedByDoubled(step.Kind != Step::PostToTheServer);
            // A post's step is the edit's end; a revert's or a cancel's begins on a posted edit.
            if (post) {
                ASSERT_TRUE(q->Locate(u"ID", Variant(2), TLocateOptions{}));
                q->Edit();
                q->FieldByName(u"N")->SetAsInteger(7);
            } else {
                EditRowTwo(q);
            }
            raiseAtCalculation = calculations + k;
            bool raised = false;
            try {
                switch (step.Kind) {
                    case Step::PostToTheCache:
                    case Step::PostToTheServer: q->Post(); break;
                    case Step::Revert: q->RevertRecord(); break;
                    case Step::Cancel: q->CancelUpdates(); break;
                }
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), u"no rate for this N");
                raised = true;
            }
            raiseAtCalculation = -1;
            if (post && q->State() == dsEdit) {
                // Refused: the value typed is still the user's, and nothing was stored.
                EXPECT_TRUE(raised);
                EXPECT_EQ(q->FieldByName(u"N")->AsInteger(), 7);
                q->Cancel();
                sawUndone = true;
                EXPECT_EQ(NsWalkedUnfiltered(q), unedited);
                EXPECT_FALSE(q->UpdatesPending());
                EXPECT_EQ(NsAtTheServer(), (std::vector<String>{u"9", u"1", u"8", u"6"}));
            } else {
                // The edit stands: stored, or (a revert or a cancel that did not go through) kept.
                const bool editStands = post || q->UpdatesPending();
                std::vector<Integer> ns = NsWalkedUnfiltered(q);
                if (step.Kind == Step::PostToTheServer) std::sort(ns.begin(), ns.end());
                EXPECT_EQ(ns, editStands ? edited : unedited) << (editStands ? "edited" : "reverted");
                EXPECT_EQ(q->UpdatesPending(), editStands && step.Kind != Step::PostToTheServer);
                if (!post && editStands) {
                    EXPECT_TRUE(raised);
                    sawUndone = true;
                }
                EXPECT_EQ(NsAtTheServer(), (std::vector<String>{u"9", step.Kind == Step::PostToTheServer ? u"7" : u"1", u"8", u"6"}));
            }
            queries.clear();
            engine->DropTable("SCOTT", "THRESHOLDS");
            if (!raised) break;
        }
        // A raise met before anything changed, where the step could be refused.
        if (step.Kind != Step::PostToTheServer) EXPECT_TRUE(sawUndone);
    }
}

}  // namespace
