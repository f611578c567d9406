// A query filtered by a record filter event that reads the application's state (a threshold a
// search box sets without filtering again): the threshold rises while a record stands shown,
// and the user edits that record. The server and the query both get the change on that
// record's key, posted at once or applied later from the cache; no other row changes.
#include "OraQuerySupport.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

class OraChangedVerdictEdit : public OraQueryTest {
protected:
    void TearDown() override {
        OraQueryTest::TearDown();
        DropTable();
    }
    void DropTable() {
        if (engine->FindTable("SCOTT", "THRESHOLDS")) engine->DropTable("SCOTT", "THRESHOLDS");
        if (engine->HasSequence("SCOTT", "THRESHOLDS_SEQ")) engine->DropSequence("SCOTT", "THRESHOLDS_SEQ");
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
    // A new row takes its ID from THRESHOLDS_SEQ (100 first) when the server stores it.
    TOraQuery* SortedByDoubled(bool cached = true) {
        TOraQuery* q = Query(u"SELECT ID, N FROM THRESHOLDS ORDER BY ID");
        q->SetKeyFields(u"ID");
        if (!engine->HasSequence("SCOTT", "THRESHOLDS_SEQ")) engine->CreateSequence("SCOTT", "THRESHOLDS_SEQ", 100);
        q->SetKeySequence(u"THRESHOLDS_SEQ");
        q->SetSequenceMode(smPost);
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

    using TRows = std::vector<std::pair<Integer, Integer>>;
    // The rows walked forwards as ID and N (ID 0 for none), each RecNo its place in the walk,
    // the count theirs.
    static TRows Walked(TOraQuery* q) {
        TRows rows;
        for (q->First(); !q->Eof(); q->Next()) {
            rows.emplace_back(q->FieldByName(u"ID")->AsInteger(), q->FieldByName(u"N")->AsInteger());
            EXPECT_EQ(q->RecNo(), Integer(rows.size())) << "ID " << rows.back().first;
        }
        EXPECT_EQ(q->RecordCount(), Integer(rows.size()));
        return rows;
    }
    static TRows SortedByN(TRows rows) {
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        return rows;
    }
    TRows AtTheServer() {
        TRows rows;
        for (const String& row : QueryTexts(session->OCIConnection(), u"SELECT ID || '/' || N FROM THRESHOLDS ORDER BY ID")) {
            const auto slash = row.find(u'/');
            rows.emplace_back(StrToInt(row.substr(0, slash)), StrToInt(row.substr(slash + 1)));
        }
        return rows;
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

// The same sort, a handler raising at any one calculation of a step that adds a row: an insert
// before a row shown or an append after a row the filter hides, posted to the cache or to the
// server, and the apply of a cached append whose ID the server gives from its sequence. A post
// refused stays in insert with nothing stored. A row the server stores is stored whole in the
// query too, with the values the server gave it (its ID), and every record number is its place
// in the walk; the server's ID then serves the row's next edit.
TEST_F(OraChangedVerdictEdit, ANewRowOrItsApplyRaisingAtAnyCalculationOfItsSortIsDoneWholeOrNotAtAll) {
    const TRows unchanged = {{2, 1}, {4, 6}, {3, 8}, {1, 9}};
    enum class Step { Insert, AppendAfterHidden, Apply };
    const struct {
        const char* Name;
        Step Kind;
        bool Cached;
    } steps[] = {{"an insert to the cache", Step::Insert, true},
                 {"an insert to the server", Step::Insert, false},
                 {"an append after a hidden row to the cache", Step::AppendAfterHidden, true},
                 {"an append after a hidden row to the server", Step::AppendAfterHidden, false},
                 {"the apply of an append", Step::Apply, true}};
    for (const auto& step : steps) {
        for (Integer k = 1; k < 100; ++k) {
            SCOPED_TRACE(std::string(step.Name) + ", raising at calculation " + std::to_string(k));
            MakeTable();
            TOraQuery* q = SortedByDoubled(step.Cached);
            // The last row in the sort's order, N 9, hidden.
            const bool hiding = step.Kind == Step::AppendAfterHidden;
            if (hiding) {
                q->SetOnFilterRecord([](TDataSet* ds, bool& accept) { accept = ds->FieldByName(u"N")->AsInteger() != 9; });
                q->SetFiltered(true);
            }
            if (step.Kind == Step::Insert) {
                ASSERT_TRUE(q->Locate(u"ID", Variant(3), TLocateOptions{}));
                q->Insert();
            } else {
                q->Append();
            }
            q->FieldByName(u"N")->SetAsInteger(5);
            if (step.Kind == Step::Apply) q->Post();
            raiseAtCalculation = calculations + k;
            bool raised = false;
            try {
                if (step.Kind == Step::Apply)
                    q->ApplyUpdates();
                else
                    q->Post();
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), u"no rate for this N");
                raised = true;
            }
            raiseAtCalculation = -1;
            TRows shownBefore = unchanged;
            if (hiding) shownBefore.pop_back();
            if (q->State() == dsInsert) {
                // Refused: nothing stored, here or at the server.
                EXPECT_TRUE(raised);
                q->Cancel();
                EXPECT_EQ(Walked(q), shownBefore);
                EXPECT_EQ(AtTheServer(), (TRows{{1, 9}, {2, 1}, {3, 8}, {4, 6}}));
            } else {
                // Stored: the new row with the ID the server gave, or none yet while it is a
                // change in the cache.
                const bool atServer = !step.Cached || !q->UpdatesPending();
                TRows shown = shownBefore;
                shown.emplace_back(atServer ? 100 : 0, 5);
                TRows walked = Walked(q);
                if (raised) walked = SortedByN(walked);
                EXPECT_EQ(walked, SortedByN(shown));
                if (step.Kind == Step::Apply) {
                    EXPECT_NO_THROW(q->CommitUpdates());
                }
                if (step.Cached && q->UpdatesPending()) q->ApplyUpdates();
                ASSERT_FALSE(q->UpdatesPending());
                // The row's next edit reaches it at the server by its ID.
                ASSERT_TRUE(q->Locate(u"N", Variant(5), TLocateOptions{}));
                EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), 100);
                q->Edit();
                q->FieldByName(u"N")->SetAsInteger(7);
                EXPECT_NO_THROW(q->Post());
                if (step.Cached) EXPECT_NO_THROW(q->ApplyUpdates());
                EXPECT_EQ(AtTheServer(), (TRows{{1, 9}, {2, 1}, {3, 8}, {4, 6}, {100, 7}}));
            }
            queries.clear();
            DropTable();
            if (!raised) break;
        }
    }
}

}  // namespace
