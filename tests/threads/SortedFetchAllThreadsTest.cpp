// A non-blocking query sorted on the client (IndexFieldNames) fetches all its rows on a worker by
// itself and sorts them once they are all there. Meanwhile the user-interface thread searches,
// reads record numbers, inserts, edits, deletes and applies cached updates: every change of the
// list and every walk over its links takes its turn with the worker's links (the thread
// sanitizer watches them meet; the test build stops a list change made outside its turn), and a
// search never bisects rows the sort has not put in order yet.
#include "platform/net/WinSocket.h"
#include "platform/rtl/Strings.h"
#include "tests/dataaccess/oracle/OraQuerySupport.h"
#include "tests/threads/UnsyncedWorkerHold.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <numeric>
#include <vector>

namespace {

constexpr Integer SortedFetchRows = 3000;
// The key the server's sequence gives the first record inserted.
constexpr Integer SequenceStart = 100001;

class SortedFetchAllThreads : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        CreateTableOfIds("SORTED_WHILE_FETCHED", SortedFetchRows);
    }
    void TearDown() override {
        hold.ReleaseAll();
        steps.ReleaseAll();
        OraQueryTest::TearDown();
    }

    // The server sends the rows in descending order, the query sorts them ascending; open, with
    // its first block there and the worker fetching the rest in blocks of BlockRows, held once
    // where it asks for its HoldAt-th block (counting the first), and on from there as often as
    // heldBy holds it.
    ::testing::AssertionResult Opened(Integer BlockRows, bool Cached, int HoldAt) {
        q = Query(u"SELECT ID FROM SORTED_WHILE_FETCHED ORDER BY ID DESC");
        q->SetFetchRows(BlockRows);
        q->SetNonBlocking(true);
        q->SetCachedUpdates(Cached);
        q->SetIndexFieldNames(u"ID");
        q->SetBeforeFetch([this, HoldAt](TCustomDADataSet*, bool&) {
            if (++blocksAsked >= HoldAt) heldBy->HoldTheWorker();
        });
        heldBy->Arm();
        return OpenedWithFirstBlock(q, rs, fetchAllResults);
    }
    ::testing::AssertionResult FetchedAndSorted() {
        return PumpUntil("the fetch-all to report", [&] { return !fetchAllResults.empty(); });
    }
    Integer CurrentId() { return q->FieldByName(u"ID")->AsInteger(); }
    // The keys the server's sequence gives, as an apply handler that writes them back does.
    void ApplyWithKeysFromASequence() {
        q->SetOnUpdateRecord([this](TDataSet*, TUpdateKind Kind, TUpdateAction& Action) {
            if (Kind == ukInsert) q->FieldByName(u"ID")->SetNewValue(Variant(nextKey++));
            Action = uaApplied;
        });
    }
    static std::vector<Integer> FetchedIds() {
        std::vector<Integer> ids(SortedFetchRows);
        std::iota(ids.begin(), ids.end(), 1);
        return ids;
    }

    // The worker of the free loop stands held where it asks for a block until the loop lets it
    // in (let: the holds it may pass so far), so that it ends only after the loop.
    void LetBlocksIn(int Blocks) {
        let = std::min(let + Blocks, StepHolds);
        steps.Release(let);
    }
    // Waits until the worker has brought every block let in and stands held again.
    void AwaitWorkerHeld() {
        if (let < StepHolds) ASSERT_TRUE(steps.AwaitWorkerHeld(let + 1));
    }
    // Step runs with the worker held, which then links one block while this thread waits for
    // its next hold, touching nothing: whatever Step did outside its turn after its last turn
    // meets that link unordered (the worker goes on through a lock-free flag), so the thread
    // sanitizer sees the two meet on any machine.
    void BesideOneLink(const std::function<void()>& Step) {
        AwaitWorkerHeld();
        Step();
        LetBlocksIn(1);
        AwaitWorkerHeld();
    }

    // Fewer than the worker's blocks after HeldFromBlock: each hold the loop waits for comes.
    static constexpr int StepHolds = 560;
    TUnsyncedWorkerHold hold{1};
    TUnsyncedWorkerHold steps{StepHolds};
    TUnsyncedWorkerHold* heldBy = &hold;
    int let = 0;
    std::atomic<int> blocksAsked{0};
    Integer nextKey = SequenceStart;
    TOraQuery* q = nullptr;
    TOCIRecordSet* rs = nullptr;
    std::vector<bool> fetchAllResults;
};

// The rows fetched so far stand in the server's order: a search finds them by looking at each,
// and once the sort has run, by bisection, at their sorted numbers.
TEST_F(SortedFetchAllThreads, LocateFindsTheRowsFetchedBeforeTheSort) {
    ASSERT_TRUE(Opened(25, false, 3));
    ASSERT_TRUE(hold.AwaitWorkerHeld(1));
    for (Integer id = 2999; id >= 2996; --id) {
        EXPECT_TRUE(q->Locate(u"ID", Variant(id), TLocateOptions{})) << id;
        EXPECT_EQ(CurrentId(), id);
    }
    hold.Release(1);
    ASSERT_TRUE(FetchedAndSorted());
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    for (Integer id : {1, 1500, 2999, 3000}) {
        EXPECT_TRUE(q->Locate(u"ID", Variant(id), TLocateOptions{})) << id;
        EXPECT_EQ(CurrentId(), id);
        EXPECT_EQ(q->RecNo(), id);
    }
    q->Close();
}

// Inserts applied while the worker fetches: the keys the handler writes back move the records
// to the end of the list, where the worker links its rows.
TEST_F(SortedFetchAllThreads, CachedInsertsAppliedWhileTheWorkerFetchesTakeTheirTurn) {
    ASSERT_TRUE(Opened(5, true, 3));
    ApplyWithKeysFromASequence();
    ASSERT_TRUE(hold.AwaitWorkerHeld(1));
    constexpr Integer Inserted = 20;
    for (Integer k = 0; k < Inserted; ++k) {
        q->Insert();
        q->FieldByName(u"ID")->SetAsInteger(0);
        q->Post();
    }
    // The position the apply comes back to has rows after it: the test thread reads it again
    // while the worker is held.
    ASSERT_TRUE(q->Locate(u"ID", Variant(SortedFetchRows - 1), TLocateOptions{}));
    q->ApplyUpdates();
    EXPECT_EQ(CurrentId(), SortedFetchRows - 1);
    hold.Release(1);
    ASSERT_TRUE(FetchedAndSorted());
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    std::vector<Integer> expected = FetchedIds();
    for (Integer k = 0; k < Inserted; ++k) expected.push_back(SequenceStart + k);
    EXPECT_EQ(IdsWalkedForwards(q), expected);
    EXPECT_EQ(q->RecordCount(), Integer(expected.size()));
    EXPECT_FALSE(q->UpdatesPending());
    q->Close();
}

// A record inserted among rows the worker linked and nobody judged yet leaves the numbers to be
// given when one is read: that numbering of the whole list takes its turn. (Cached, so that the
// table at the server keeps its rows for the other tests.)
TEST_F(SortedFetchAllThreads, ARecordNumberReadAfterASortedInsertTakesItsTurn) {
    ASSERT_TRUE(Opened(5, true, 3));
    ASSERT_TRUE(hold.AwaitWorkerHeld(1));
    q->First();
    q->Next();
    q->Insert();
    q->FieldByName(u"ID")->SetAsInteger(0);
    q->Post();
    EXPECT_EQ(q->RecNo(), 1);
    hold.Release(1);
    ASSERT_TRUE(FetchedAndSorted());
    std::vector<Integer> expected = FetchedIds();
    expected.insert(expected.begin(), 0);
    EXPECT_EQ(IdsWalkedForwards(q), expected);
    EXPECT_EQ(q->RecordCount(), SortedFetchRows + 1);
    q->Close();
}

// The user changes rows in a loop beside the worker. The worker is held where it asks for a
// block and brings only the blocks the loop lets in: a few while each half of a round runs, so
// that the steps meet its links as they come, and one beside each call that a find and a switch
// of the filter make into the record set. So it still fetches when the loop ends, however fast
// either thread runs, and each round's changes take their turns with a worker that links rows.
// A step that reads the record at the end of the rows fetched so far waits for the worker's
// next rows, as a user's step must: the wait's blocking hook lets the next block in, so a held
// worker never leaves it waiting. Each round settles the changes applied before, takes back a cached insert with
// the cache's other changes, reverts an edit of the first row, inserts a record (first in the
// sort order), applies it (the handler's key moves it), finds it by search, by lookup and by a
// find through a filter, reads its number, changes the filter and the sort order (both wait
// for the worker's end), edits it, deletes it and applies that.
TEST_F(SortedFetchAllThreads, ChangesInAFreeLoopBesideTheWorkerTakeTheirTurns) {
    constexpr int Rounds = 40;
    // Rows enough that a round's steps find rows after the ones they move.
    constexpr int HeldFromBlock = 20;
    constexpr int BlocksBesideSteps = 4;
    heldBy = &steps;
    ASSERT_TRUE(Opened(5, true, HeldFromBlock));
    // A step that waits for the rows after the last one fetched so far lets the next block in.
    TBlockingHook before = WSASetBlockingHook([this] { LetBlocksIn(1); });
    auto restore = Finally([&] { WSASetBlockingHook(std::move(before)); });
    q->SetOnUpdateRecord([this](TDataSet*, TUpdateKind Kind, TUpdateAction& Action) {
        if (Kind == ukInsert) q->FieldByName(u"ID")->SetNewValue(Variant(q->FieldByName(u"ID")->AsInteger() - 1));
        Action = uaApplied;
    });
    for (Integer round = 1; round <= Rounds; ++round) {
        SCOPED_TRACE(round);
        const Integer inserted = -2 * round;
        const Integer cancelled = -100000 - round;
        // The worker links a few blocks while the steps below run.
        LetBlocksIn(BlocksBesideSteps);
        // The changes the round before applied are settled: taking back the cache's changes
        // then takes back only the insert below.
        q->CommitUpdates();
        q->First();
        const Integer firstBefore = CurrentId();
        q->Insert();
        q->FieldByName(u"ID")->SetAsInteger(cancelled);
        q->Post();
        EXPECT_TRUE(q->UpdatesPending());
        q->CancelUpdates();
        EXPECT_FALSE(q->UpdatesPending());
        q->First();
        EXPECT_EQ(CurrentId(), firstBefore);
        // (Edited to a value that sorts first: one past the rows fetched so far would be read
        // where the rows still to come are awaited.)
        q->Edit();
        q->FieldByName(u"ID")->SetAsInteger(cancelled);
        q->Post();
        EXPECT_TRUE(q->UpdatesPending());
        q->RevertRecord();
        EXPECT_FALSE(q->UpdatesPending());
        EXPECT_TRUE(q->Locate(u"ID", Variant(firstBefore), TLocateOptions{}));
        q->First();
        q->Insert();
        q->FieldByName(u"ID")->SetAsInteger(inserted);
        q->Post();
        q->ApplyUpdates();
        ASSERT_TRUE(q->Locate(u"ID", Variant(inserted - 1), TLocateOptions{}));
        EXPECT_EQ(q->RecNo(), 1);
        EXPECT_EQ(q->Lookup(u"ID", Variant(inserted - 1), u"ID").AsInteger(), inserted - 1);
        const String filter = u"ID = " + IntToStr(inserted - 1);
        q->SetFilter(filter);
        EXPECT_TRUE(q->FindFirst());
        EXPECT_EQ(CurrentId(), inserted - 1);
        // What a find and a switch of the filter ask of the record set, each beside one link:
        // the data set's own step reads its current record right after them, and that read
        // takes the turn, which orders them before any link that comes later.
        BesideOneLink([&] { rs->SetFilterText(filter); });
        BesideOneLink([&] { rs->FilterUpdated(); });
        BesideOneLink([&] { rs->SetFilterText(String()); });
        BesideOneLink([&] { rs->FilterUpdated(); });
        LetBlocksIn(BlocksBesideSteps);
        q->SetFiltered(true);
        q->SetFiltered(false);
        q->SetFilter(String());
        q->SetIndexFieldNames(u"ID DESC");
        q->SetIndexFieldNames(u"ID");
        ASSERT_TRUE(q->Locate(u"ID", Variant(inserted - 1), TLocateOptions{}));
        q->Edit();
        q->FieldByName(u"ID")->SetAsInteger(inserted - 2);
        q->Post();
        EXPECT_EQ(CurrentId(), inserted - 2);
        q->Delete();
        q->ApplyUpdates();
        EXPECT_EQ(q->RecNo(), 1);
        EXPECT_NE(CurrentId(), inserted - 2);
    }
    // The loop ran beside a worker that was still fetching, to its last step.
    EXPECT_LT(let, StepHolds);
    LetBlocksIn(StepHolds);
    ASSERT_TRUE(FetchedAndSorted());
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    EXPECT_EQ(IdsWalkedForwards(q), FetchedIds());
    EXPECT_EQ(q->RecordCount(), SortedFetchRows);
    EXPECT_FALSE(q->UpdatesPending());
    q->Close();
}

}  // namespace
