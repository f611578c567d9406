// A non-blocking query filtered by a lookup field, fetched all while the user-interface thread
// works the lookup dataset. A lookup locates the key in the lookup dataset and reads the record
// found from its buffers: the lookup dataset belongs to the thread that uses it, so the fetch
// worker must leave those verdicts to that thread, which gives them as it reads the rows and
// for them all once they are there.
#include "tests/threads/IdLookupSupport.h"
#include "tests/threads/UnsyncedWorkerHold.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The first block (rows 1 to 4) comes with the open, the other three from the fetch-all worker.
constexpr Integer LabelledRows = 15;
constexpr Integer LabelledBlockRows = 4;
constexpr int LabelledWorkerBlocks = 3;
// The rows labelled "HIDDEN" in the lookup table; every other one is "SHOWN". One of them comes
// in the first block, the others in the worker's.
const std::set<Integer> HiddenIds{4, 9, 12, 13};

String LabelOf(Integer id) { return HiddenIds.count(id) ? u"HIDDEN" : u"SHOWN"; }
constexpr const char* LabelsTable = "ROW_LABELS";

// How the query filters on the lookup field LABEL.
struct TLookupFilterCase {
    const char* name;
    bool recordHandler;  // false: the filter text
};
void PrintTo(const TLookupFilterCase& c, std::ostream* out) { *out << c.name; }

class LookupFilterThreads : public OraQueryTest, public ::testing::WithParamInterface<TLookupFilterCase> {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        CreateTableOfIds("LABELLED_ROWS", LabelledRows);
        TIdLookup(LabelsTable, "LABEL", LabelledRows, LabelOf).Create(*engine);
    }
    void TearDown() override {
        hold.ReleaseAll();
        OraQueryTest::TearDown();
    }

    // The lookup dataset: every label, fetched all and blocking.
    ::testing::AssertionResult OpenedLabels() { return labels.Opened(Query(labels.Sql())); }
    // Non-blocking, in blocks of LabelledBlockRows, its worker held before each of its blocks,
    // with the lookup field LABEL, filtered on it the case's way; open, with its first block
    // there.
    ::testing::AssertionResult OpenedFilteredOnTheLookup() {
        q = Query(u"SELECT ID FROM LABELLED_ROWS ORDER BY ID");
        q->SetFetchRows(LabelledBlockRows);
        q->SetNonBlocking(true);
        q->SetBeforeFetch([this](TCustomDADataSet*, bool&) { hold.HoldTheWorker(); });
        labels.AddLookupTo(q);
        if (GetParam().recordHandler)
            q->SetOnFilterRecord([](TDataSet* ds, bool& accept) {
                accept = ds->FieldByName(u"LABEL")->AsString() == u"SHOWN";
            });
        else
            q->SetFilter(u"LABEL = 'SHOWN'");
        q->SetFiltered(true);
        return OpenedWithFirstBlock(q, rs, fetchAllResults);
    }
    // The IDs shown from the first up to LastId, which must be shown; the row after it is not
    // read, so that a walk short of the last row held does not wait for the worker.
    std::vector<Integer> IdsShownUpTo(Integer LastId) {
        std::vector<Integer> ids;
        for (q->First(); !q->Eof(); q->Next()) {
            ids.push_back(q->FieldByName(u"ID")->AsInteger());
            if (ids.back() >= LastId) break;
        }
        return ids;
    }
    std::vector<Integer> IdsShown() { return IdsWalkedForwards(q); }

    TUnsyncedWorkerHold hold{LabelledWorkerBlocks};
    TIdLookup labels{LabelsTable, "LABEL", LabelledRows, LabelOf};
    TOraQuery* q = nullptr;
    TOCIRecordSet* rs = nullptr;
    std::vector<bool> fetchAllResults;
};

// The user-interface thread walks the lookup dataset each time the worker is about to fetch a
// block: the worker works out no lookup for the rows it brings (the thread sanitizer watches the
// two threads meet in the lookup dataset's cursor and buffers). Before the last block the rows
// shown so far are those labelled "SHOWN", and so are they once the rows are all there.
TEST_P(LookupFilterThreads, TheWorkerLeavesTheLookupsToTheLookupDataSetsThread) {
    ASSERT_TRUE(OpenedLabels());
    ASSERT_TRUE(OpenedFilteredOnTheLookup());
    hold.Arm();
    rs->FetchAll();
    for (int round = 1; round <= LabelledWorkerBlocks; ++round) {
        ASSERT_TRUE(hold.AwaitWorkerHeld(round));
        // Rows 1 to 12 held: 11 is the last shown short of the last row held. The query takes
        // its turn with the worker, so it walks before the lookup dataset.
        if (round == LabelledWorkerBlocks) EXPECT_EQ(IdsShownUpTo(11), (std::vector<Integer>{1, 2, 3, 5, 6, 7, 8, 10, 11}));
        labels.Walk();
        hold.Release(round);
    }
    ASSERT_TRUE(PumpUntil("the fetch-all to report", [&] { return !fetchAllResults.empty(); }));
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    EXPECT_EQ(labels.wrongReads.size(), 0u);
    labels.Walk();
    EXPECT_EQ(labels.wrongReads.size(), 0u);
    EXPECT_EQ(IdsShown(), (std::vector<Integer>{1, 2, 3, 5, 6, 7, 8, 10, 11, 14, 15}));
    EXPECT_EQ(q->RecordCount(), 11);
    q->Close();
    labels.Query()->Close();
}

INSTANTIATE_TEST_SUITE_P(, LookupFilterThreads,
                         ::testing::Values(TLookupFilterCase{"ByTheRecordHandler", true},
                                           TLookupFilterCase{"ByTheFilterText", false}),
                         [](const ::testing::TestParamInfo<TLookupFilterCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
