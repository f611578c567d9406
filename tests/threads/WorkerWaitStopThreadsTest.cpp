// The user-interface thread waits for a fetch-all worker and the user stops the wait from its
// blocking hook. A stop that comes while the worker is between two of its calls has nothing to
// break; it must not use up the user's later stops: the next one reaches the call the worker
// makes after it.
#include "tests/dataaccess/oracle/OraApplicationErrors.h"
#include "tests/dataaccess/oracle/OraDirectSupport.h"

#include "platform/net/WinSocket.h"
#include "tests/support/ServerAnswerWait.h"
#include "tests/support/ServerSafetyNet.h"
#include "tests/threads/WorkerGate.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using TStoppedRecordSetPtr = std::unique_ptr<TOCIRecordSet, TFreeDeleter>;

constexpr Integer StoppedRows = 15;
constexpr Integer StoppedBlockRows = 10;

class WorkerWaitStopThreads : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        CreateTableOfIds("STOPPED_ROWS", StoppedRows);
    }
    static void TearDownTestSuite() {
        engine->DropTable("SCOTT", "STOPPED_ROWS");
        OraDirectTest::TearDownTestSuite();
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

    TOCIConnection* c = nullptr;
    std::shared_ptr<TWorkerGate> gate = std::make_shared<TWorkerGate>("the worker to stop before its block");
};

// The wait for the fetch-all's end is stopped while the worker stands before its fetch; the
// worker then fetches from a server that has fallen silent, and the user stops the wait again:
// that stop breaks the fetch, the silent server is given up after the break's wait, and the
// worker and the wait end with the lost connection.
TEST_F(WorkerWaitStopThreads, AStopBetweenTheWorkersCallsLeavesTheNextStopItsBreak) {
    TApplicationErrors errors;
    // A break the silent server leaves unanswered gives the connection up after a short wait.
    Integer wait = qv::test::SilentServerWaitMs;
    c->Check(OCIAttrSet2(c->GetSvcCtx(), OCI_HTYPE_SVCCTX, &wait, 0, OCI_ATTR_CONNECT_TIMEOUT, c->OCIError()));
    TStoppedRecordSetPtr rs(new TOCIRecordSet());
    rs->SetConnection(c);
    rs->SetSQL(u"SELECT ID FROM STOPPED_ROWS ORDER BY ID");
    rs->SetProp(prFetchRows, StoppedBlockRows);
    rs->Open();
    rs->OraCommand()->SetProp(prNonBlocking, true);
    std::vector<bool> fetchAllResults;
    rs->AfterFetchAll = [&](bool ok) { fetchAllResults.push_back(ok); };
    const std::thread::id waiting = std::this_thread::get_id();
    rs->OnBeforeFetch = [gate = gate, waiting](bool&) {
        if (std::this_thread::get_id() != waiting) gate->HoldOnce();
    };
    rs->FetchAll();
    ASSERT_TRUE(gate->AwaitHeld());
    // The hook runs between the wait's steps, each stop followed by the wait's break before the
    // hook runs again: the first stop finds the worker held, the next step lets it fetch from
    // the silent server, and once the server has the fetch the user stops again.
    enum class Next { FirstStop, LetTheWorkerGo, SecondStop, Done } next = Next::FirstStop;
    TBlockingHook before = WSASetBlockingHook([&] {
        switch (next) {
            case Next::FirstStop:
                next = Next::LetTheWorkerGo;
                WSACancelBlockingCall();
                break;
            case Next::LetTheWorkerGo: {
                next = Next::SecondStop;
                OraFaults silent;
                silent.silentAtReply = 1;
                listener->SetFaults(silent);
                gate->Release();
                break;
            }
            case Next::SecondStop:
                if (listener->Replies() < 1) break;
                next = Next::Done;
                WSACancelBlockingCall();
                break;
            case Next::Done: break;
        }
    });
    auto restore = Finally([&] { WSASetBlockingHook(std::move(before)); });
    {
        TServerSafetyNet net(*listener);
        try {
            rs->SetToEnd();
        } catch (const EOraError& e) {
            EXPECT_TRUE(e.IsFatalError()) << StringToUtf8(e.Message());
        }
        ASSERT_TRUE(PumpUntil("the fetch-all to report", [&] { return !fetchAllResults.empty(); }));
        ASSERT_FALSE(net.Expired()) << "the second stop did not reach the worker's call";
    }
    EXPECT_EQ(next, Next::Done);
    EXPECT_EQ(fetchAllResults, std::vector<bool>{false});
    EXPECT_FALSE(errors.codes.empty());
    for (Integer code : errors.codes) EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << code;
    rs->Close();
}

// The user stops the wait for the fetch-all's end while the worker stands between two of its
// calls (held before its second block of three): no call is there to break, but the fetch-all
// must still stop, before its next block, and end with the user's cancel rather than as though
// it had reached the end of its rows.
TEST_F(WorkerWaitStopThreads, AStopBetweenTheWorkersCallsStopsTheFetchAll) {
    constexpr Integer blockRows = 5;
    static_assert(StoppedRows > 2 * blockRows, "the stop needs a block left to spare");
    TApplicationErrors errors;
    TStoppedRecordSetPtr rs(new TOCIRecordSet());
    rs->SetConnection(c);
    rs->SetSQL(u"SELECT ID FROM STOPPED_ROWS ORDER BY ID");
    rs->SetProp(prFetchRows, blockRows);
    rs->Open();
    rs->OraCommand()->SetProp(prNonBlocking, true);
    std::vector<bool> fetchAllResults;
    rs->AfterFetchAll = [&](bool ok) { fetchAllResults.push_back(ok); };
    const std::thread::id waiting = std::this_thread::get_id();
    rs->OnBeforeFetch = [gate = gate, waiting](bool&) {
        if (std::this_thread::get_id() != waiting) gate->HoldOnce();
    };
    rs->FetchAll();
    ASSERT_TRUE(gate->AwaitHeld());
    // The first step of the wait stops it, with the worker held; the next lets the worker go.
    enum class Next { Stop, LetTheWorkerGo, Done } next = Next::Stop;
    TBlockingHook before = WSASetBlockingHook([&] {
        switch (next) {
            case Next::Stop:
                next = Next::LetTheWorkerGo;
                WSACancelBlockingCall();
                break;
            case Next::LetTheWorkerGo:
                next = Next::Done;
                gate->Release();
                break;
            case Next::Done: break;
        }
    });
    auto restore = Finally([&] { WSASetBlockingHook(std::move(before)); });
    {
        TServerSafetyNet net(*listener);
        try {
            rs->SetToEnd();
        } catch (const EOraError& e) {
            EXPECT_EQ(e.ErrorCode(), 1013) << StringToUtf8(e.Message());
        }
        ASSERT_TRUE(PumpUntil("the fetch-all to report", [&] { return !fetchAllResults.empty(); }));
        ASSERT_FALSE(net.Expired());
    }
    EXPECT_EQ(next, Next::Done);
    // The block the held worker was about to fetch comes; the one after it does not.
    EXPECT_EQ(rs->RecordCount(), 2 * blockRows);
    EXPECT_EQ(fetchAllResults, std::vector<bool>{false});
    EXPECT_EQ(errors.codes, std::vector<Integer>{1013});
    EXPECT_FALSE(rs->FetchingAll());
    rs->Close();
}

}  // namespace
