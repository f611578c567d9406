// A non-blocking detail query linked locally to its master (its rows filtered against the master
// row's key), fetched all while the user-interface thread scrolls the master as a grid on it
// would. Judging a detail row reads the master (open, empty, its state) and the link values the
// last master move left: the master belongs to the thread that uses it, so the fetch worker must
// leave those verdicts to that thread, which gives them as it reads the rows and for them all once
// they are there. A master move sets the link values at once and refreshes the detail at once or
// after the detail's delay; the delay leaves the detail untouched between the move and the
// worker's next verdicts, so the thread sanitizer sees the move and those verdicts meet.
#include "tests/dataaccess/oracle/OraQuerySupport.h"
#include "tests/threads/UnsyncedWorkerHold.h"

#include "platform/db/DB.h"
#include "platform/ui/Forms.h"
#include "platform/win/Timers.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr Integer MasterRows = 3;
// The detail rows (ID, master ID), in the order of their IDs. The first block (rows 1 to 4)
// comes with the open, the other three from the fetch-all worker.
const std::vector<std::pair<Integer, Integer>> DetailRows{
    {1, 1},  {2, 2},  {3, 3},  {4, 1},  {5, 2},  {6, 2},  {7, 3},  {8, 1},
    {9, 3},  {10, 1}, {11, 2}, {12, 3}, {13, 1}, {14, 3}, {15, 2}, {16, 2},
};
constexpr Integer DetailBlockRows = 4;
constexpr int DetailWorkerBlocks = 3;
// The detail IDs each master row shows, read off the rows above.
const std::map<Integer, std::vector<Integer>> DetailIdsOfMaster{
    {1, {1, 4, 8, 10, 13}},
    {2, {2, 5, 6, 11, 15, 16}},
    {3, {3, 7, 9, 12, 14}},
};

// How long the detail waits after a master move before it refreshes (0: at once).
struct TDetailDelayCase {
    const char* name;
    Integer delayMs;
};
void PrintTo(const TDetailDelayCase& c, std::ostream* out) { *out << c.name; }

class LocalMasterDetailThreads : public OraQueryTest, public ::testing::WithParamInterface<TDetailDelayCase> {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        CreateTableOfIds("MD_MASTERS", MasterRows);
        engine->CreateTable("SCOTT", TableDef{"MD_DETAILS", {{"ID", OraType::Number, 6, 0}, {"MID", OraType::Number, 6, 0}}});
        OraTableWriter writer(*engine, "SCOTT", "MD_DETAILS");
        for (const auto& [id, masterId] : DetailRows) writer.Append({OraValue::Integer(id), OraValue::Integer(masterId)});
    }
    // The delayed refresh comes when the test lets the clock on, never of itself.
    void SetUp() override {
        OraQueryTest::SetUp();
        UseTestClock(1000);
    }
    void TearDown() override {
        hold.ReleaseAll();
        // The detail stops its worker before the link to its master goes.
        if (detail) detail->Close();
        source.reset();
        UseSystemClock();
        OraQueryTest::TearDown();
    }

    // Both open, the detail on the first detail row of the first master row, its fetch-all
    // started with the worker held before its next block.
    ::testing::AssertionResult FetchingAllFromTheFirstMasterRow() {
        if (auto opened = OpenedMaster(); !opened) return opened;
        if (auto opened = OpenedDetail(); !opened) return opened;
        detail->First();
        if (const Integer id = detail->FieldByName(u"ID")->AsInteger(); id != 1)
            return ::testing::AssertionFailure()
                   << "the detail starts on row " << id << ", not on the first row of the first master row";
        hold.Arm();
        rs->FetchAll();
        return ::testing::AssertionSuccess();
    }
    // The master: every row, fetched all and blocking, on its first row.
    ::testing::AssertionResult OpenedMaster() {
        master = Query(u"SELECT ID FROM MD_MASTERS ORDER BY ID");
        master->SetFetchAll(true);
        master->Open();
        source = std::make_unique<TDataSource>(nullptr);
        source->SetDataSet(master);
        if (master->RecordCount() != MasterRows)
            return ::testing::AssertionFailure() << "the master holds " << master->RecordCount() << " rows";
        return ::testing::AssertionSuccess();
    }
    // Linked locally to the master (its MID to the master's ID), non-blocking, in blocks of
    // DetailBlockRows, its worker held before each of its blocks; open, with its first block
    // there.
    ::testing::AssertionResult OpenedDetail() {
        detail = Query(u"SELECT ID, MID FROM MD_DETAILS ORDER BY ID");
        detail->SetFetchRows(DetailBlockRows);
        detail->SetNonBlocking(true);
        detail->SetBeforeFetch([this](TCustomDADataSet*, bool&) { hold.HoldTheWorker(); });
        detail->Options()->SetLocalMasterDetail(true);
        detail->Options()->SetDetailDelay(GetParam().delayMs);
        detail->SetMasterSource(source.get());
        detail->SetMasterFields(u"ID");
        detail->SetDetailFields(u"MID");
        return OpenedWithFirstBlock(detail, rs, fetchAllResults);
    }
    // The detail's delay passes, and its refresh, if one waits, comes.
    static void PassTheDetailDelay() {
        AdvanceTestClock(UInt64(GetParam().delayMs) + 1);
        Application->ProcessMessages();
    }
    // Each time the worker is about to fetch a detail block the master moves (to its second
    // row, its third, back to its second), AfterEachMove runs, and the worker goes on.
    template <typename AfterMove>
    ::testing::AssertionResult MovedTheMasterAtEachHold(AfterMove afterEachMove) {
        const bool forward[DetailWorkerBlocks] = {true, true, false};
        for (int round = 1; round <= DetailWorkerBlocks; ++round) {
            if (auto held = hold.AwaitWorkerHeld(round); !held) return held;
            if (forward[round - 1])
                master->Next();
            else
                master->Prior();
            afterEachMove();
            hold.Release(round);
        }
        return ::testing::AssertionSuccess();
    }
    Integer MasterId() { return master->FieldByName(u"ID")->AsInteger(); }
    std::vector<Integer> DetailIdsShown() {
        std::vector<Integer> ids;
        for (detail->First(); !detail->Eof(); detail->Next()) ids.push_back(detail->FieldByName(u"ID")->AsInteger());
        return ids;
    }

    TUnsyncedWorkerHold hold{DetailWorkerBlocks};
    std::unique_ptr<TDataSource> source;
    TOraQuery* master = nullptr;
    TOraQuery* detail = nullptr;
    TOCIRecordSet* rs = nullptr;
    std::vector<bool> fetchAllResults;
};

// The user-interface thread moves the master each time the worker is about to fetch a detail
// block (to its second row, its third, back to its second): the worker judges none of the rows
// it brings against the master (the thread sanitizer watches the two threads meet in the master
// and in the link values a move sets). Once the rows are all there the detail shows the rows of
// the master row current then, and counts them, before any delayed refresh and after it.
TEST_P(LocalMasterDetailThreads, TheWorkerLeavesTheVerdictsToTheMastersThread) {
    ASSERT_TRUE(FetchingAllFromTheFirstMasterRow());
    ASSERT_TRUE(MovedTheMasterAtEachHold([] {}));
    ASSERT_TRUE(PumpUntil("the fetch-all to report", [&] { return !fetchAllResults.empty(); }));
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    ASSERT_EQ(MasterId(), 2);
    EXPECT_EQ(DetailIdsShown(), DetailIdsOfMaster.at(2));
    EXPECT_EQ(detail->RecordCount(), 6);
    PassTheDetailDelay();
    EXPECT_EQ(DetailIdsShown(), DetailIdsOfMaster.at(2)) << "once the delay has passed";
    // And the detail follows the master on from there.
    master->Last();
    PassTheDetailDelay();
    EXPECT_EQ(DetailIdsShown(), DetailIdsOfMaster.at(3));
    EXPECT_EQ(detail->RecordCount(), 5);
}

// The detail refreshed after each master move while the worker is held forgets the verdicts the
// user-interface thread gave for the earlier master rows: walked once the worker has linked every
// row but before its end step judges them all again, it shows the rows of the master row current
// then, never a row of the one before.
TEST_P(LocalMasterDetailThreads, AMoveDuringTheFetchShowsTheNewMastersRowsBeforeTheFetchEnds) {
    ASSERT_TRUE(FetchingAllFromTheFirstMasterRow());
    // The refresh comes at the hold, the first row shown judged against the new master row.
    ASSERT_TRUE(MovedTheMasterAtEachHold([] { PassTheDetailDelay(); }));
    ASSERT_EQ(MasterId(), 2);
    // The walk waits for the worker's rows and ends once it has linked them all; no message is
    // handled meanwhile, so the end step has not judged them again.
    EXPECT_EQ(DetailIdsShown(), DetailIdsOfMaster.at(2));
    EXPECT_TRUE(fetchAllResults.empty()) << "the walk saw the rows after the end step, not before it";
    ASSERT_TRUE(PumpUntil("the fetch-all to report", [&] { return !fetchAllResults.empty(); }));
    EXPECT_EQ(DetailIdsShown(), DetailIdsOfMaster.at(2)) << "once the fetch has ended";
}

INSTANTIATE_TEST_SUITE_P(, LocalMasterDetailThreads,
                         ::testing::Values(TDetailDelayCase{"RefreshedAtOnce", 0},
                                           TDetailDelayCase{"RefreshedAfterADelay", 200}),
                         [](const ::testing::TestParamInfo<TDetailDelayCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
