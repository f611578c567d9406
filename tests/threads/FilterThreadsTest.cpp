// A non-blocking record set's fetch-all worker judges the rows it brings against the filter
// while the user-interface thread reads the rows held, walks them and changes the master/detail
// filter. The worker is held inside a filter call at its first verdict, with its block linked
// and not yet judged, or before it fetches its block; the test thread acts, then lets it go on.
// A dataset's own record handler, run by that worker, is held the same way.
#include "tests/dataaccess/oracle/OraDirectSupport.h"
#include "tests/dataaccess/oracle/OraQuerySupport.h"

#include "tests/support/HangLimit.h"
#include "tests/support/HeldRows.h"
#include "tests/threads/WorkerGate.h"

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using TRecordSetPtr = std::unique_ptr<TOCIRecordSet, TFreeDeleter>;

// The first block comes with the open, the second (a part of one) from the worker.
constexpr Integer FilterRows = 15;
constexpr Integer FilterBlockRows = 10;

// Holds the first filter call made off the test thread until the test lets it go on; every
// other call passes at once. The test opens it at the end whatever happened.
struct WorkerGate : TWorkerGate {
    WorkerGate() : TWorkerGate("the worker to judge a row") {}
    const std::thread::id testThread = std::this_thread::get_id();

    void HoldTheWorkerOnce() {
        if (std::this_thread::get_id() != testThread) HoldOnce();
    }
    ::testing::AssertionResult AwaitWorkerHeld() { return AwaitHeld(); }
};

// A record buffer of a record set, given back when it goes.
struct TRecordBuffer {
    explicit TRecordBuffer(TOCIRecordSet* owner) : rs(owner) { rs->AllocRecBuf(buf); }
    ~TRecordBuffer() { rs->FreeRecBuf(buf); }
    TRecordBuffer(const TRecordBuffer&) = delete;
    TRecordBuffer& operator=(const TRecordBuffer&) = delete;
    TOCIRecordSet* rs;
    void* buf = nullptr;
};

class FilterThreads : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        CreateTableOfIds("FILTER_ROWS", FilterRows);
    }
    void SetUp() override {
        OraDirectTest::SetUp();
        StartListener();
        c = Connected();
    }
    void TearDown() override {
        gate->Release();
        OraDirectTest::TearDown();
    }

    // Open with its first block, in blocks of FilterBlockRows, non-blocking from now on.
    TRecordSetPtr OpenedRecordSet() {
        TRecordSetPtr rs(new TOCIRecordSet());
        rs->SetConnection(c);
        rs->SetSQL(u"SELECT ID FROM FILTER_ROWS ORDER BY ID");
        rs->SetProp(prFetchRows, FilterBlockRows);
        rs->Open();
        rs->OraCommand()->SetProp(prNonBlocking, true);
        rs->AfterFetchAll = [this](bool ok) { fetchAllResults.push_back(ok); };
        return rs;
    }
    static Integer IdOf(TOCIRecordSet* rs, void* recBuf) {
        Variant id;
        rs->GetFieldAsVariant(1, recBuf, id);
        return id.AsInteger();
    }
    // The rule of the walks' filter: the last two rows of the first block are hidden, so a walk
    // from the last row shown there runs past them to the end of the rows held.
    static bool OutsideNineAndTen(Integer id) { return id < 9 || id > 10; }
    void FilterOutNineAndTen(TOCIRecordSet* rs) {
        rs->SetFilterFunc([rs](void* recBuf) { return OutsideNineAndTen(IdOf(rs, recBuf)); });
        rs->FilterUpdated();
    }
    // Starts the fetch-all and holds the worker before it fetches its block (no lock held).
    ::testing::AssertionResult FetchAllHeldBeforeItsBlock(TOCIRecordSet* rs) {
        rs->OnBeforeFetch = [gate = gate](bool&) { gate->HoldTheWorkerOnce(); };
        rs->FetchAll();
        return gate->AwaitWorkerHeld();
    }
    // The walks' start: rows 9 and 10 hidden, the fetch-all held before the worker's block.
    ::testing::AssertionResult OpenedWithNineAndTenHiddenAndFetchAllHeld(TRecordSetPtr& rs) {
        rs = OpenedRecordSet();
        FilterOutNineAndTen(rs.get());
        return FetchAllHeldBeforeItsBlock(rs.get());
    }
    ::testing::AssertionResult PumpUntilFetchAllEnds() {
        return PumpUntil("the fetch-all to report", [this] { return !fetchAllResults.empty(); });
    }

    TOCIConnection* c = nullptr;
    std::shared_ptr<WorkerGate> gate = std::make_shared<WorkerGate>();
    std::vector<bool> fetchAllResults;
};

// A jump to a record number while the worker judges its block: the jump judges the last row
// held, which the worker has linked and is about to judge itself. Both verdicts go through the
// record set's one filter state (the record under judgement, the expression, the verdict kept
// on the row), so the two threads must take turns; the thread sanitizer reports them meeting.
// Once the rows are all there, the rows shown are those of the filter's rule.
TEST_F(FilterThreads, AJumpWhileTheWorkerJudgesItsBlockTakesItsTurn) {
    TRecordSetPtr rs = OpenedRecordSet();
    TOCIRecordSet* store = rs.get();
    rs->SetFilterFunc([gate = gate, store](void* recBuf) {
        gate->HoldTheWorkerOnce();
        return IdOf(store, recBuf) % 2 == 1;
    });
    rs->SetFilterText(u"ID > 4");
    rs->FilterUpdated();
    rs->FetchAll();
    ASSERT_TRUE(gate->AwaitWorkerHeld());
    gate->Release();
    rs->SetRecordNo(2);
    ASSERT_TRUE(PumpUntilFetchAllEnds());
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    // Odd and above 4.
    EXPECT_EQ(QvHeldIds(store), (std::vector<Integer>{5, 7, 9, 11, 13, 15}));
    EXPECT_EQ(rs->RecordCount(), 6);
    rs->Close();
}

// The master/detail filter replaced while the worker runs the one in force: the one running
// stays whole until the worker has ended (AddressSanitizer watches the captures it reads after
// the hold), and the one set last is in force then.
TEST_F(FilterThreads, AMasterDetailFilterSetWhileTheWorkerRunsOneAppliesAtTheEnd) {
    TRecordSetPtr rs = OpenedRecordSet();
    TOCIRecordSet* store = rs.get();
    const std::vector<Integer> evenIds{2, 4, 6, 8, 10, 12, 14};
    rs->SetFilterMDFunc([gate = gate, store, evenIds](void* recBuf) {
        gate->HoldTheWorkerOnce();
        const Integer id = IdOf(store, recBuf);
        for (Integer even : evenIds)
            if (even == id) return true;
        return false;
    });
    rs->FilterUpdated();
    rs->FetchAll();
    ASSERT_TRUE(gate->AwaitWorkerHeld());
    rs->SetFilterMDFunc([store](void* recBuf) { return IdOf(store, recBuf) > 10; });
    rs->FilterUpdated();
    gate->Release();
    ASSERT_TRUE(PumpUntilFetchAllEnds());
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    EXPECT_EQ(QvHeldIds(store), (std::vector<Integer>{11, 12, 13, 14, 15}));
    EXPECT_EQ(rs->RecordCount(), 5);
    rs->Close();
}

// A walk over hidden rows while the worker links its block: from row 8, the last shown of
// the first block, the next row is 11, the first shown of the worker's block. The walk follows
// the rows past 9 and 10, which the worker links on to; it must not end the walk there while the
// worker still brings rows, nor read the links the worker writes without taking its turn.
TEST_F(FilterThreads, ANextOverHiddenRowsWhileTheWorkerLinksItsBlockFindsTheRowsItBrings) {
    TRecordSetPtr rs;
    ASSERT_TRUE(OpenedWithNineAndTenHiddenAndFetchAllHeld(rs));
    TOCIRecordSet* store = rs.get();
    const TRecordBuffer record(store);
    void* const buf = record.buf;
    rs->SetToBegin();
    for (Integer n = 1; n <= 8; ++n) rs->GetNextRecord(buf);
    ASSERT_FALSE(rs->Eof());
    ASSERT_EQ(IdOf(store, buf), 8);
    gate->Release();
    std::vector<Integer> after;
    for (rs->GetNextRecord(buf); !rs->Eof(); rs->GetNextRecord(buf)) after.push_back(IdOf(store, buf));
    EXPECT_EQ(after, (std::vector<Integer>{11, 12, 13, 14, 15}));
    // And back from the end, over the hidden rows again, before the worker's end step has run.
    std::vector<Integer> backwards;
    rs->SetToEnd();
    for (rs->GetPriorRecord(buf); !rs->Bof(); rs->GetPriorRecord(buf)) backwards.push_back(IdOf(store, buf));
    EXPECT_EQ(backwards, (std::vector<Integer>{15, 14, 13, 12, 11, 8, 7, 6, 5, 4, 3, 2, 1}));
    ASSERT_TRUE(PumpUntilFetchAllEnds());
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    rs->Close();
}

// Jumps to record numbers while the worker links its block: a jump reads the last row held and
// the count of rows shown, which the worker changes as it links; each must land on the row of
// that number (rows 9 and 10 hidden: number n is row n up to 8, row n + 2 after), while the
// rows come and once they are all there.
TEST_F(FilterThreads, JumpsWhileTheWorkerLinksItsBlockLandOnTheirRows) {
    TRecordSetPtr rs;
    ASSERT_TRUE(OpenedWithNineAndTenHiddenAndFetchAllHeld(rs));
    TOCIRecordSet* store = rs.get();
    const TRecordBuffer record(store);
    void* const buf = record.buf;
    struct Jump {
        Integer recordNo;
        Integer id;
    };
    // The worker's block comes a little late, so that the jumps usually run before it is linked:
    // the thread sanitizer then sees them read what the worker writes after, unless they take
    // their turns. The results do not depend on it.
    OraFaults faults;
    faults.replyDelayMs = 5;
    listener->SetFaults(faults);
    auto landsOn = [&](const Jump& jump) {
        rs->SetRecordNo(jump.recordNo);
        rs->GetRecord(buf);
        EXPECT_EQ(IdOf(store, buf), jump.id) << "record number " << jump.recordNo;
        EXPECT_EQ(rs->RecordNo(), jump.recordNo);
    };
    gate->Release();
    for (const Jump& jump : {Jump{8, 8}, Jump{2, 2}, Jump{7, 7}, Jump{1, 1}, Jump{8, 8}}) landsOn(jump);
    // Number 9 is the worker's first row: the jump walks past the hidden rows to the last row
    // held and lands on it if the worker has linked it by then, or stays on row 8. Nothing else
    // takes a turn with the worker before it has linked.
    rs->SetRecordNo(9);
    ASSERT_TRUE(PumpUntilFetchAllEnds());
    rs->GetRecord(buf);
    const Integer landed = IdOf(store, buf);
    EXPECT_TRUE(landed == 8 || landed == 11) << "landed on row " << landed;
    EXPECT_EQ(rs->RecordNo(), landed == 8 ? 8 : 9);
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    EXPECT_EQ(rs->RecordCount(), 13);
    for (const Jump& jump : {Jump{9, 11}, Jump{13, 15}, Jump{8, 8}, Jump{10, 12}}) landsOn(jump);
    rs->Close();
}

// How a case's query is made and where its worker is held: in the record handler or in the
// calculated fields' handler (DOUBLED, twice the ID, which the cache computes for each row it
// judges, before the record handler reads it).
struct TJudgingCase {
    const char* name;
    bool calculatedField;
    bool heldCalculating;
};
void PrintTo(const TJudgingCase& c, std::ostream* out) { *out << c.name; }

// A query whose record handler reads the row it judges. The first block comes with the open;
// the fetch-all worker brings the rest and runs the handlers for each row of it.
class DataSetFilterThreads : public OraQueryTest, public ::testing::WithParamInterface<TJudgingCase> {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        CreateTableOfIds("JUDGED_ROWS", FilterRows);
    }
    void TearDown() override {
        gate->Release();
        OraQueryTest::TearDown();
    }
    static bool WithCalculatedField() { return GetParam().calculatedField; }

    // What the handler saw of a row the worker judged: the row's ID before and after its hold,
    // its DOUBLED (0 without the field) and the state the dataset showed it.
    struct TWorkerJudgement {
        Integer idBefore;
        Integer idAfter;
        Integer doubled;
        TDataSetState state;
        bool operator==(const TWorkerJudgement&) const = default;
    };
    friend std::ostream& operator<<(std::ostream& out, const TWorkerJudgement& j) {
        return out << "{" << j.idBefore << ", " << j.idAfter << ", " << j.doubled << ", state " << int(j.state)
                   << "}";
    }

    // Non-blocking, in blocks of FilterBlockRows, filtered by a handler that hides row 12 and
    // notes what it sees on the worker; open, with its first block there.
    ::testing::AssertionResult OpenedWithTheHandlerFiltering() {
        q = Query(u"SELECT ID FROM JUDGED_ROWS ORDER BY ID");
        q->SetFetchRows(FilterBlockRows);
        q->SetNonBlocking(true);
        if (WithCalculatedField()) AddDoubled();
        q->SetOnFilterRecord([this](TDataSet* ds, bool& accept) { Judge(ds, accept); });
        q->SetFiltered(true);
        return OpenedWithFirstBlock(q, rs, fetchAllResults);
    }
    void AddDoubled() {
        TIntegerField* doubled = AddCalculatedDoubled(q);
        q->SetOnCalcFields([this, doubled](TDataSet* ds) {
            doubled->SetAsInteger(ds->FieldByName(u"ID")->AsInteger() * 2);
            if (GetParam().heldCalculating) gate->HoldTheWorkerOnce();
        });
    }
    static Integer DoubledOf(TDataSet* ds) {
        return WithCalculatedField() ? ds->FieldByName(u"DOUBLED")->AsInteger() : 0;
    }
    void Judge(TDataSet* ds, bool& accept) {
        TField* id = ds->FieldByName(u"ID");
        const Integer before = id->AsInteger();
        accept = before != 12;
        if (std::this_thread::get_id() == gate->testThread) return;
        if (!GetParam().heldCalculating) gate->HoldTheWorkerOnce();
        const TWorkerJudgement seen{before, id->AsInteger(), DoubledOf(ds), ds->State()};
        std::lock_guard<std::mutex> l(judgedLock);
        judgedOnTheWorker.push_back(seen);
    }
    std::vector<Integer> IdsShown() { return IdsWalkedForwards(q); }
    // The current record as this thread reads it: wrong IDs and DOUBLEDs and states other
    // than browsing are noted.
    void ReadTheCurrentRecord(Integer id) {
        if (const Integer read = q->FieldByName(u"ID")->AsInteger(); read != id) wrongIds.push_back(read);
        if (const Integer read = DoubledOf(q); WithCalculatedField() && read != 2 * id) wrongIds.push_back(read);
        if (const TDataSetState state = q->State(); state != dsBrowse) wrongStates.push_back(state);
    }

    std::shared_ptr<WorkerGate> gate = std::make_shared<WorkerGate>();
    TOraQuery* q = nullptr;
    TOCIRecordSet* rs = nullptr;
    std::vector<bool> fetchAllResults;
    std::mutex judgedLock;
    std::vector<TWorkerJudgement> judgedOnTheWorker;
    std::vector<Integer> wrongIds;
    std::vector<TDataSetState> wrongStates;
};

// The user-interface thread reads the current record while the worker runs a handler for a
// row it brings: it sees that record's values and the dataset browsing, not the row under
// judgement nor the filter or calculating state, which are the worker's alone; the thread
// sanitizer watches the two threads meet on the dataset's state. The handler, for its part,
// reads each row it judges, before and after the other thread's reads, and hides the row its
// rule says.
TEST_P(DataSetFilterThreads, TheCurrentRecordReadWhileTheWorkerRunsTheHandlerIsTheCurrentOne) {
    ASSERT_TRUE(OpenedWithTheHandlerFiltering());
    q->First();
    q->Next();
    q->Next();
    ASSERT_EQ(q->FieldByName(u"ID")->AsInteger(), 3);
    rs->FetchAll();
    ASSERT_TRUE(gate->AwaitWorkerHeld());
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), 3);
    EXPECT_EQ(q->FieldByName(u"ID")->AsString(), u"3");
    EXPECT_FALSE(q->FieldByName(u"ID")->IsNull());
    EXPECT_EQ(q->RecNo(), 3);
    ReadTheCurrentRecord(3);
    // And while the worker goes on judging the rest of its block, unheld.
    gate->Release();
    ASSERT_TRUE(PumpUntil("the fetch-all to report", [&] {
        ReadTheCurrentRecord(3);
        return !fetchAllResults.empty();
    }));
    EXPECT_EQ(wrongIds, std::vector<Integer>{});
    EXPECT_EQ(wrongStates.size(), 0u);
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    {
        std::lock_guard<std::mutex> l(judgedLock);
        const std::vector<TWorkerJudgement> expected =
            WithCalculatedField()
                ? std::vector<TWorkerJudgement>{{11, 11, 22, dsFilter},
                                                {12, 12, 24, dsFilter},
                                                {13, 13, 26, dsFilter},
                                                {14, 14, 28, dsFilter},
                                                {15, 15, 30, dsFilter}}
                : std::vector<TWorkerJudgement>{{11, 11, 0, dsFilter},
                                                {12, 12, 0, dsFilter},
                                                {13, 13, 0, dsFilter},
                                                {14, 14, 0, dsFilter},
                                                {15, 15, 0, dsFilter}};
        EXPECT_EQ(judgedOnTheWorker, expected);
    }
    EXPECT_EQ(IdsShown(), (std::vector<Integer>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15}));
    q->Close();
}

INSTANTIATE_TEST_SUITE_P(, DataSetFilterThreads,
                         ::testing::Values(TJudgingCase{"HeldInTheRecordHandler", false, false},
                                           TJudgingCase{"WithACalculatedFieldHeldInTheRecordHandler", true, false},
                                           TJudgingCase{"HeldCalculatingTheRowsFields", true, true}),
                         [](const ::testing::TestParamInfo<TJudgingCase>& info) { return std::string(info.param.name); });

}  // namespace
