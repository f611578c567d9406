// A non-blocking query that keeps its calculated fields with its rows (CacheCalcFields), a lookup
// field among them, fetched all while the user-interface thread works the lookup dataset. A
// lookup locates the key in the lookup dataset and reads the record found from its buffers: the
// lookup dataset belongs to the thread that uses it, so the fetch workers must leave the stored
// lookups of the rows they bring to that thread, which works them out when a worker ends.
#include "tests/threads/IdLookupSupport.h"
#include "tests/threads/UnsyncedWorkerHold.h"

#include <set>
#include <utility>
#include <vector>

namespace {

// The first block (rows 1 to 4) comes with the open, the other three from the fetch-all worker.
constexpr Integer StoredRows = 15;
constexpr Integer StoredBlockRows = 4;
constexpr int StoredWorkerBlocks = 3;
// The rows labelled "ODD" and "EVEN" in the lookup table, written from the IDs.
String KindOf(Integer id) { return id % 2 ? u"ODD" : u"EVEN"; }
constexpr const char* KindsTable = "ROW_KINDS";

class StoredLookupThreads : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        CreateTableOfIds("STORED_ROWS", StoredRows);
        TIdLookup(KindsTable, "KIND", StoredRows, KindOf).Create(*engine);
    }
    void TearDown() override {
        hold.ReleaseAll();
        OraQueryTest::TearDown();
    }

    // The lookup dataset: every kind, fetched all and blocking.
    ::testing::AssertionResult OpenedKinds() { return kinds.Opened(Query(kinds.Sql())); }
    // Non-blocking, in blocks of StoredBlockRows, its worker held before each of its blocks, its
    // calculated fields kept with the rows, with the lookup field KIND and no filter; open, with
    // its first block there.
    ::testing::AssertionResult OpenedWithStoredLookup() {
        q = Query(u"SELECT ID FROM STORED_ROWS ORDER BY ID");
        q->SetFetchRows(StoredBlockRows);
        q->SetNonBlocking(true);
        q->SetBeforeFetch([this](TCustomDADataSet*, bool&) { hold.HoldTheWorker(); });
        q->Options()->SetCacheCalcFields(true);
        kinds.AddLookupTo(q);
        return OpenedWithFirstBlock(q, rs, fetchAllResults);
    }
    // Every row of the query with the kind stored with it.
    std::vector<std::pair<Integer, String>> StoredKinds() {
        std::vector<std::pair<Integer, String>> rows;
        for (q->First(); !q->Eof(); q->Next())
            rows.emplace_back(q->FieldByName(u"ID")->AsInteger(), q->FieldByName(u"KIND")->AsString());
        return rows;
    }

    TUnsyncedWorkerHold hold{StoredWorkerBlocks};
    TIdLookup kinds{KindsTable, "KIND", StoredRows, KindOf};
    TOraQuery* q = nullptr;
    TOCIRecordSet* rs = nullptr;
    std::vector<bool> fetchAllResults;
};

// The user-interface thread walks the lookup dataset each time the worker is about to fetch a
// block: the worker works out no lookup for the rows it brings (the thread sanitizer watches the
// two threads meet in the lookup dataset's cursor and buffers). Once the rows are all there,
// each keeps the kind the lookup table gives its ID.
TEST_F(StoredLookupThreads, TheWorkersLeaveTheStoredLookupsToTheLookupDataSetsThread) {
    ASSERT_TRUE(OpenedKinds());
    ASSERT_TRUE(OpenedWithStoredLookup());
    hold.Arm();
    rs->FetchAll();
    for (int round = 1; round <= StoredWorkerBlocks; ++round) {
        ASSERT_TRUE(hold.AwaitWorkerHeld(round));
        kinds.Walk();
        hold.Release(round);
    }
    ASSERT_TRUE(PumpUntil("the fetch-all to report", [&] { return !fetchAllResults.empty(); }));
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    EXPECT_EQ(kinds.wrongReads.size(), 0u);
    std::vector<std::pair<Integer, String>> expected;
    for (Integer id = 1; id <= StoredRows; ++id) expected.emplace_back(id, KindOf(id));
    EXPECT_EQ(StoredKinds(), expected);
    kinds.Walk();
    EXPECT_EQ(kinds.wrongReads.size(), 0u);
    q->Close();
    kinds.Query()->Close();
}

}  // namespace
