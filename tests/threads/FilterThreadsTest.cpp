// A non-blocking record set's fetch-all worker judges the rows it brings against the filter
// while the user-interface thread reads the rows held and changes the master/detail filter.
// The worker is held inside a filter call at its first verdict, with its block linked and not
// yet judged; the test thread acts, then lets it go on.
#include "tests/dataaccess/oracle/OraDirectSupport.h"

#include "tests/support/HangLimit.h"

#include <condition_variable>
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
struct WorkerGate {
    std::mutex lock;
    std::condition_variable changed;
    std::thread::id testThread = std::this_thread::get_id();
    bool entered = false;
    bool released = false;

    void HoldTheWorkerOnce() {
        if (std::this_thread::get_id() == testThread) return;
        std::unique_lock<std::mutex> l(lock);
        if (entered) return;
        entered = true;
        changed.notify_all();
        changed.wait(l, [this] { return released; });
    }
    ::testing::AssertionResult AwaitWorkerHeld() {
        std::unique_lock<std::mutex> l(lock);
        return qv::test::AwaitOn(changed, l, "the worker to judge a row", [this] { return entered; });
    }
    void Release() {
        std::lock_guard<std::mutex> l(lock);
        released = true;
        changed.notify_all();
    }
};

class FilterThreads : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"FILTER_ROWS", {{"ID", OraType::Number, 6, 0}}});
        OraTableWriter rows(*engine, "SCOTT", "FILTER_ROWS");
        for (Integer n = 1; n <= FilterRows; ++n) rows.Append({OraValue::Integer(n)});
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
    static std::vector<Integer> IdsHeld(TOCIRecordSet* rs) {
        std::vector<Integer> ids;
        void* buf = nullptr;
        rs->AllocRecBuf(buf);
        auto release = Finally([&] { rs->FreeRecBuf(buf); });
        rs->SetToBegin();
        for (rs->GetNextRecord(buf); !rs->Eof(); rs->GetNextRecord(buf)) ids.push_back(IdOf(rs, buf));
        return ids;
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
    EXPECT_EQ(IdsHeld(store), (std::vector<Integer>{5, 7, 9, 11, 13, 15}));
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
    EXPECT_EQ(IdsHeld(store), (std::vector<Integer>{11, 12, 13, 14, 15}));
    EXPECT_EQ(rs->RecordCount(), 5);
    rs->Close();
}

}  // namespace
