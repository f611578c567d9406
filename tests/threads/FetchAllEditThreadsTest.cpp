// The user edits a cached-updates query while its fetch-all worker brings the rest of the rows:
// the worker hands out and links items for every block while the user-interface thread's
// edits, inserts and deletes hand out items (the inserted records, the rollbacks of edited
// ones) and relink the list. The two must take turns (the thread sanitizer watches them meet),
// and no row, edit or rollback may be lost: the rows shown are the fetched ones with the
// user's changes, and cancelling the changes gives back exactly the fetched rows.
// Also the record count, read while the worker links rows.
#include "tests/dataaccess/oracle/OraQuerySupport.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

constexpr Integer EditedRows = 600;
constexpr Integer EditedBlockRows = 5;
constexpr Integer Edits = 20;
constexpr Integer Inserts = 10;
constexpr Integer Deletes = 10;
constexpr Integer InsertedIdBase = 100000;

class FetchAllEditThreads : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        CreateTableOfIds("EDITED_WHILE_FETCHED", EditedRows);
    }

    // Non-blocking, in small blocks, cached updates; open with its first block there and the
    // fetch-all worker started.
    ::testing::AssertionResult OpenedAndFetchingAll() {
        q = Query(u"SELECT ID FROM EDITED_WHILE_FETCHED ORDER BY ID");
        q->SetFetchRows(EditedBlockRows);
        q->SetNonBlocking(true);
        q->SetCachedUpdates(true);
        auto opened = OpenedWithFirstBlock(q, rs, fetchAllResults);
        if (!opened) return opened;
        rs->FetchAll();
        return ::testing::AssertionSuccess();
    }
    Integer CurrentId() { return q->FieldByName(u"ID")->AsInteger(); }
    void MoveTo(Integer place) {
        q->First();
        q->MoveBy(place);
    }
    std::vector<Integer> SortedIdsShown() {
        std::vector<Integer> ids = IdsWalkedForwards(q);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    TOraQuery* q = nullptr;
    TOCIRecordSet* rs = nullptr;
    std::vector<bool> fetchAllResults;
};

TEST_F(FetchAllEditThreads, CachedEditsInsertsAndDeletesWhileTheWorkerFetchesLoseNothing) {
    ASSERT_TRUE(OpenedAndFetchingAll());
    std::vector<Integer> expected(EditedRows);
    std::iota(expected.begin(), expected.end(), 1);
    auto replace = [&](Integer from, Integer to) { *std::find(expected.begin(), expected.end(), from) = to; };

    // Each change is made at once, whether the worker is still bringing rows or not; the count
    // read between them must never exceed the rows there can be.
    for (Integer k = 0; k < Edits; ++k) {
        MoveTo(k);
        const Integer id = CurrentId();
        q->Edit();
        q->FieldByName(u"ID")->SetAsInteger(-id);
        q->Post();
        replace(id, -id);
        EXPECT_LE(q->RecordCount(), EditedRows + Inserts);
    }
    for (Integer k = 0; k < Inserts; ++k) {
        MoveTo(k);
        q->Insert();
        q->FieldByName(u"ID")->SetAsInteger(InsertedIdBase + k);
        q->Post();
        expected.push_back(InsertedIdBase + k);
        EXPECT_LE(q->RecordCount(), EditedRows + Inserts);
    }
    for (Integer k = 0; k < Deletes; ++k) {
        MoveTo(Edits + Inserts + k);
        const Integer id = CurrentId();
        q->Delete();
        expected.erase(std::find(expected.begin(), expected.end(), id));
    }

    ASSERT_TRUE(PumpUntil("the fetch-all to report", [&] { return !fetchAllResults.empty(); }));
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedIdsShown(), expected);
    EXPECT_EQ(q->RecordCount(), Integer(expected.size()));
    EXPECT_TRUE(q->UpdatesPending());

    // Every edited row kept its rollback, every deleted one its place.
    q->CancelUpdates();
    std::vector<Integer> fetched(EditedRows);
    std::iota(fetched.begin(), fetched.end(), 1);
    EXPECT_EQ(SortedIdsShown(), fetched);
    EXPECT_EQ(q->RecordCount(), EditedRows);
    q->Close();
}

}  // namespace
