// A grid scrolls a non-blocking query while its fetch-all worker brings the rest of the rows:
// the worker runs the dataset's before-fetch step for each block it asks for, and, filtered,
// the dataset's calculated fields and record handler for each row it judges, or the calculated
// fields it keeps with each row it links; the
// user-interface thread runs the dataset's scroll steps and calculates the rows it reads.
// What the one does must not touch what the other does (the thread sanitizer watches them
// meet).
#include "tests/dataaccess/oracle/OraQuerySupport.h"
#include "tests/threads/UnsyncedWorkerHold.h"

#include <string>
#include <vector>

namespace {

// The first block comes with the open, the other four from the worker.
constexpr Integer ScrolledRows = 25;
constexpr Integer ScrolledBlockRows = 5;
constexpr int ScrolledWorkerBlocks = 4;

// Whether the query has the calculated field DOUBLED (twice the ID) and a record handler that
// hides the rows whose DOUBLED is a multiple of 3, or DOUBLED kept with the rows (worked out as
// each row is linked, on the worker for its rows) and no filter.
struct TScrollCase {
    const char* name;
    bool filteredOnACalculatedField;
    bool calculatedFieldKeptWithTheRows = false;
};
void PrintTo(const TScrollCase& c, std::ostream* out) { *out << c.name; }

class FetchAllScrollThreads : public OraQueryTest, public ::testing::WithParamInterface<TScrollCase> {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        CreateTableOfIds("SCROLLED_ROWS", ScrolledRows);
    }
    void TearDown() override {
        hold.ReleaseAll();
        OraQueryTest::TearDown();
    }
    static bool Filtered() { return GetParam().filteredOnACalculatedField; }
    static bool Kept() { return GetParam().calculatedFieldKeptWithTheRows; }

    // Non-blocking, in blocks of ScrolledBlockRows, its worker held before each of its blocks;
    // open, with its first block there.
    ::testing::AssertionResult Opened() {
        q = Query(u"SELECT ID FROM SCROLLED_ROWS ORDER BY ID");
        q->SetFetchRows(ScrolledBlockRows);
        q->SetNonBlocking(true);
        q->SetBeforeFetch([this](TCustomDADataSet*, bool&) { hold.HoldTheWorker(); });
        if (Filtered() || Kept()) CalculateDoubled();
        if (Filtered()) FilterOnDoubled();
        q->Options()->SetCacheCalcFields(Kept());
        return OpenedWithFirstBlock(q, rs, fetchAllResults);
    }
    void CalculateDoubled() {
        TIntegerField* doubled = AddCalculatedDoubled(q);
        q->SetOnCalcFields([doubled](TDataSet* ds) { doubled->SetAsInteger(ds->FieldByName(u"ID")->AsInteger() * 2); });
    }
    void FilterOnDoubled() {
        q->SetOnFilterRecord(
            [](TDataSet* ds, bool& accept) { accept = ds->FieldByName(u"DOUBLED")->AsInteger() % 3 != 0; });
        q->SetFiltered(true);
    }
    // The IDs shown, in order: every one, or those that are no multiple of 3.
    static std::vector<Integer> ExpectedIds() {
        if (Filtered()) return {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 16, 17, 19, 20, 22, 23, 25};
        return {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    }
    std::vector<Integer> IdsShown() { return IdsWalkedForwards(q); }
    // The rows whose DOUBLED is not twice their ID.
    std::vector<Integer> WronglyDoubled() {
        std::vector<Integer> ids;
        for (q->First(); !q->Eof(); q->Next()) {
            const Integer id = q->FieldByName(u"ID")->AsInteger();
            if (q->FieldByName(u"DOUBLED")->AsInteger() != 2 * id) ids.push_back(id);
        }
        return ids;
    }

    TUnsyncedWorkerHold hold{ScrolledWorkerBlocks};
    TOraQuery* q = nullptr;
    TOCIRecordSet* rs = nullptr;
    std::vector<bool> fetchAllResults;
};

// The grid scrolls over the rows of the first block each time the worker is about to fetch one
// of its own, and once the rows are all there it shows them in order.
TEST_P(FetchAllScrollThreads, ScrollingWhileTheWorkerFetchesSeesTheRowsShownInOrder) {
    ASSERT_TRUE(Opened());
    hold.Arm();
    rs->FetchAll();
    for (int round = 1; round <= ScrolledWorkerBlocks; ++round) {
        ASSERT_TRUE(hold.AwaitWorkerHeld(round));
        // Short of the last row held: reading that one waits for the worker's next rows.
        q->First();
        q->Next();
        q->Next();
        EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), Filtered() ? 4 : 3);
        if (Kept()) EXPECT_EQ(q->FieldByName(u"DOUBLED")->AsInteger(), 6);
        hold.Release(round);
    }
    ASSERT_TRUE(PumpUntil("the fetch-all to report", [&] { return !fetchAllResults.empty(); }));
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    EXPECT_EQ(IdsShown(), ExpectedIds());
    EXPECT_EQ(q->RecordCount(), Integer(ExpectedIds().size()));
    if (Filtered() || Kept()) EXPECT_EQ(WronglyDoubled(), std::vector<Integer>{});
    q->Close();
}

INSTANTIATE_TEST_SUITE_P(, FetchAllScrollThreads,
                         ::testing::Values(TScrollCase{"Unfiltered", false},
                                           TScrollCase{"FilteredOnACalculatedField", true},
                                           TScrollCase{"CalculatedFieldKeptWithTheRows", false, true}),
                         [](const ::testing::TestParamInfo<TScrollCase>& info) { return std::string(info.param.name); });

}  // namespace
