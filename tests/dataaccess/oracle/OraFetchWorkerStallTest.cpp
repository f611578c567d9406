// A non-blocking query fetching all its rows on a worker while the server stalls in the middle
// of a block. The user-interface thread that waits for that worker (a close, a move to the last
// row, a disconnect) waits as every call on a socket waits: it keeps serving its blocking hook,
// through which the user stops the wait with a break of the session; a break the server leaves
// unanswered gives the connection up, the worker ends with the lost connection's error and the
// wait ends with it.
#include "OraApplicationErrors.h"
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraDataSet.h"
#include "platform/net/WinSocket.h"
#include "platform/rtl/Strings.h"
#include "tests/support/HangLimit.h"
#include "tests/support/ServerAnswerWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int StalledRows = 60;
constexpr int StalledBlockRows = 5;

// A run that never ends is released by taking the server away; the test then knows it hung.
class TStallNet {
public:
    // Release lets go what the test itself holds.
    explicit TStallNet(OraListener& Listener, std::function<void()> Release = nullptr)
        : thread_([this, &Listener, Release = std::move(Release)] {
              std::unique_lock lock(lock_);
              if (changed_.wait_for(lock, qv::test::HangLimit(), [this] { return done_; })) return;
              fired_ = true;
              if (Release) Release();
              Listener.Stop();
              if (changed_.wait_for(lock, qv::test::HangLimit(), [this] { return done_; }) || !abortOnHang_) return;
              std::fprintf(stderr, "HANG: the run never ended, not even without its server\n");
              std::abort();
          }) {}
    ~TStallNet() { End(); }
    TStallNet(const TStallNet&) = delete;
    TStallNet& operator=(const TStallNet&) = delete;

    // Whether a run the server's going away cannot release either ends the test program.
    void AbortOnHang() { abortOnHang_ = true; }
    // Answers whether the server had to be taken away.
    bool End() {
        {
            std::lock_guard lock(lock_);
            done_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool done_ = false;
    std::atomic<bool> fired_{false};
    std::atomic<bool> abortOnHang_{false};
    std::thread thread_;
};

class OraFetchWorkerStallTest : public OraQueryTest {
protected:
    void SetUp() override {
        OraQueryTest::SetUp();
        FillStalled();
        stalled = NewSession();
        // No connect time-out; the rows about a break left unanswered set that wait.
        stalled->Options()->SetConnectionTimeout(qv::test::NoConnectTimeout);
        stalled->Connect();
    }
    void TearDown() override {
        if (listener) listener->SetFaults({});
        queries.clear();
        OraQueryTest::TearDown();
        engine->DropTable("SCOTT", "STALLED");
    }

    static void FillStalled() {
        engine->CreateTable("SCOTT", TableDef{"STALLED",
                                              {{"ID", OraType::Number, 6, 0}, {"NAME", OraType::Varchar2, 20}},
                                              {{"STALLED_PK", 'P', {"ID"}}}});
        OraTableWriter w(*engine, "SCOTT", "STALLED");
        for (int n = 1; n <= StalledRows; ++n)
            w.Append({OraValue::Integer(n), OraValue::String("row " + std::to_string(n))});
    }

    // A non-blocking query fetching all its rows in small blocks.
    TOraQuery* FetchAllQuery() {
        TOraQuery* q = Query(u"SELECT ID, NAME FROM STALLED ORDER BY ID", stalled);
        q->SetFetchRows(StalledBlockRows);
        q->SetNonBlocking(true);
        q->SetFetchAll(true);
        return q;
    }

    // Arms Faults from the fetch-all worker itself when it asks for its Block-th block (from 1),
    // or from the worker bringing the first block: the replies are counted from there, and the
    // worker's own fetch is the next one.
    void ArmFromTheWorker(TOraQuery* q, int Block, OraFaults Faults, bool FirstBlock = false) {
        q->SetBeforeFetch([this, Block, Faults, FirstBlock](TCustomDADataSet* DataSet, bool&) {
            auto* rs = dynamic_cast<TOCIRecordSet*>(DataSet->IRecordSet());
            if (!OnOraWorkerThread() || !rs || rs->FetchingAll() == FirstBlock) return;
            if (++workerBlocks != Block) return;
            listener->SetFaults(Faults);
            armed = true;
        });
    }

    static TOCIRecordSet* RecordSetOf(TOraQuery* q) { return dynamic_cast<TOCIRecordSet*>(q->IRecordSet()); }

    // Runs the step and answers the Oracle code it ended with: raised, or the first reported to
    // the application by the worker's end step; 0 when neither.
    static Integer Outcome(const std::function<void()>& Step, TApplicationErrors& errors) {
        Integer code = 0;
        try {
            Step();
        } catch (const EOraError& e) {
            code = e.ErrorCode();
        } catch (const Exception& e) {
            ADD_FAILURE() << StringToUtf8(e.Message());
            code = -1;
        }
        for (Integer told : errors.codes)
            if (code == 0) code = told;
        return code;
    }

    // The session connects again and reads the whole table.
    void ExpectANewConnectionWorks(int Rows = StalledRows) {
        listener->SetFaults({});
        stalled->Disconnect();
        stalled->Connect();
        TOraQuery* q = Query(u"SELECT COUNT(*) AS N FROM STALLED", stalled);
        q->Open();
        EXPECT_EQ(q->FieldByName(u"N")->AsInteger(), Rows);
        q->Close();
    }

    // Holds the fetch-all worker when it asks for its Block-th block (from 1), before the
    // block is fetched, until ReleaseTheWorker.
    void HoldTheWorkerAt(TOraQuery* q, int Block) {
        q->SetBeforeFetch([this, Block](TCustomDADataSet* DataSet, bool&) {
            auto* rs = dynamic_cast<TOCIRecordSet*>(DataSet->IRecordSet());
            if (!OnOraWorkerThread() || !rs || !rs->FetchingAll()) return;
            if (++workerBlocks != Block) return;
            std::unique_lock lock(holdLock);
            held = true;
            holdChanged.notify_all();
            holdChanged.wait(lock, [this] { return released; });
        });
    }
    // The fetch-all starts from the first block's end step, which this thread runs.
    ::testing::AssertionResult AwaitTheWorkerHeld() {
        return PumpUntil("the worker to be held between two blocks", [this] {
            std::lock_guard lock(holdLock);
            return held;
        });
    }
    void ReleaseTheWorker() {
        std::lock_guard lock(holdLock);
        released = true;
        holdChanged.notify_all();
    }

    TOraSession* stalled = nullptr;
    std::atomic<int> workerBlocks{0};
    std::atomic<bool> armed{false};
    std::mutex holdLock;
    std::condition_variable holdChanged;
    bool held = false;
    bool released = false;
};

// The server falls silent in the middle of the fetch-all; the user-interface thread then waits
// for the worker. The wait serves the blocking hook, whose break (the user's stop) the server
// leaves unanswered: the connection is given up, and the wait ends with the lost connection.
TEST_F(OraFetchWorkerStallTest, AWaitForTheStalledWorkerServesTheHookAndEndsWithTheUsersStop) {
    // The hook's own failure, after the user's stop, goes to the application: the wait cannot
    // end before the worker does.
    const String hookFailure = u"the hook failed";
    const struct {
        const char* name;
        std::function<void(TOraQuery*)> wait;
        bool hookRaises;
        // The server falls silent on the first block of a query that fetches block by block.
        bool firstBlock;
        // Whether the worker's failure is told: a close that stops the first block's worker
        // stops it on purpose.
        bool told;
    } cases[] = {{"closing the query", [](TOraQuery* q) { q->Close(); }, false, false, true},
                 {"going to its last row", [](TOraQuery* q) { q->Last(); }, false, false, true},
                 {"closing the query, the hook raising after the stop", [](TOraQuery* q) { q->Close(); }, true, false,
                  true},
                 {"closing the query on its first block", [](TOraQuery* q) { q->Close(); }, false, true, false},
                 {"going to its last row from its first block", [](TOraQuery* q) { q->Last(); }, false, true, true},
                 {"opening another query of the session",
                  [this](TOraQuery*) { Query(u"SELECT COUNT(*) AS N FROM STALLED", stalled)->Open(); }, false, false,
                  true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workerBlocks = 0;
        armed = false;
        if (!stalled->Connected()) stalled->Connect();
        // A break the server leaves unanswered gives the connection up after a short wait.
        qv::test::SetServerAnswerWait(*stalled, qv::test::SilentServerWaitMs);
        TApplicationErrors errors;
        TOraQuery* q = FetchAllQuery();
        q->SetFetchAll(!c.firstBlock);
        // Named here, the key is not looked up at the open, a call of this thread.
        q->SetKeyFields(u"ID");
        OraFaults silent;
        silent.silentAtReply = 1;
        ArmFromTheWorker(q, c.firstBlock ? 1 : 3, silent, c.firstBlock);
        TOCIConnection* connection = stalled->OCIConnection();
        std::atomic<int> hookRuns{0};
        Integer code = 0;
        bool hung = false;
        {
            TStallNet net(*listener);
            q->Open();
            ASSERT_TRUE(PumpUntil("the silence to strike", [&] { return armed && listener->Replies() >= 1; }));
            TBlockingHook before = WSASetBlockingHook([&] {
                // The user stops the wait.
                if (hookRuns++ > 0) return;
                try {
                    connection->BreakExec();
                } catch (const EOraError&) {
                    // The waiting call tells how it ended.
                }
                if (c.hookRaises) throw Exception(hookFailure);
            });
            auto restore = Finally([&] { WSASetBlockingHook(std::move(before)); });
            code = Outcome([&] { c.wait(q); }, errors);
            TOCIRecordSet* rs = RecordSetOf(q);
            EXPECT_TRUE(PumpUntil("the worker's end to be delivered",
                                  [&] { return !q->Active() || !rs || !rs->WorkerRunning(); }));
            if (code == 0) code = Outcome([] { ProcessOraUtilMessages(); }, errors);
            hung = net.End();
        }
        EXPECT_FALSE(hung) << "the wait for the worker ended only when the server went away";
        EXPECT_GT(hookRuns.load(), 0) << "the wait never served the blocking hook";
        if (c.told) EXPECT_TRUE(code == 1013 || EOraError(code, u"").IsFatalError()) << code;
        else EXPECT_EQ(code, 0);
        if (hung) return;
        EXPECT_EQ(std::count(errors.texts.begin(), errors.texts.end(), hookFailure) > 0, c.hookRaises);
        EXPECT_NO_THROW(q->Close());
        EXPECT_NO_THROW(ExpectANewConnectionWorks());
    }
}

// A disconnect while the fetch-all worker is between two blocks stops the worker before its
// next block, the block asked for meanwhile aside, instead of letting it fetch the rest. A session
// that keeps its datasets' rows on a disconnect keeps those fetched so far; the worker's cursor
// goes only once the worker has ended, and nothing fails for the user.
TEST_F(OraFetchWorkerStallTest, ADisconnectStopsTheFetchAllWorkerAtItsNextBlock) {
    constexpr int ManyRows = 400;
    constexpr int HeldBlock = 3;
    {
        OraTableWriter w(*engine, "SCOTT", "STALLED");
        for (int n = StalledRows + 1; n <= ManyRows; ++n)
            w.Append({OraValue::Integer(n), OraValue::String("row " + std::to_string(n))});
    }
    // The first block, the fetch-all's blocks before the one held, and the one held.
    std::vector<Integer> rowsKept;
    for (int id = 1; id <= StalledBlockRows * (1 + HeldBlock); ++id) rowsKept.push_back(id);
    const struct {
        const char* name;
        bool keepRows;
    } cases[] = {{"a disconnect closing the datasets", false}, {"a disconnect keeping the datasets' rows", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workerBlocks = 0;
        held = released = false;
        if (stalled->Connected()) stalled->Disconnect();
        stalled->Options()->SetDisconnectedMode(c.keepRows);
        stalled->Connect();
        TApplicationErrors errors;
        TOraQuery* q = FetchAllQuery();
        HoldTheWorkerAt(q, HeldBlock);
        std::atomic<int> hookRuns{0};
        bool hung = false;
        {
            TStallNet net(*listener, [this] { ReleaseTheWorker(); });
            auto release = Finally([this] { ReleaseTheWorker(); });
            q->Open();
            ASSERT_TRUE(AwaitTheWorkerHeld());
            // The worker goes on once the disconnect waits for it.
            TBlockingHook before = WSASetBlockingHook([&] {
                ++hookRuns;
                ReleaseTheWorker();
            });
            auto restore = Finally([&] { WSASetBlockingHook(std::move(before)); });
            try {
                stalled->Disconnect();
            } catch (const Exception& e) {
                ADD_FAILURE() << StringToUtf8(e.Message());
            }
            TOCIRecordSet* rs = RecordSetOf(q);
            EXPECT_TRUE(PumpUntil("the worker's end to be delivered",
                                  [&] { return !q->Active() || !rs || !rs->WorkerRunning(); }));
            hung = net.End();
        }
        ASSERT_FALSE(hung) << "the disconnect ended only when the server went away";
        EXPECT_FALSE(stalled->Connected());
        EXPECT_EQ(workerBlocks.load(), HeldBlock) << "the worker asked for blocks after the disconnect";
        EXPECT_TRUE(errors.codes.empty()) << StringToUtf8(errors.texts.empty() ? String() : errors.texts.front());
        EXPECT_EQ(q->Active(), c.keepRows);
        if (c.keepRows && q->Active()) EXPECT_EQ(IdsWalkedForwards(q), rowsKept);
        q->Close();
        ExpectANewConnectionWorks(ManyRows);
    }
}

// The user-interface thread's own call fails with the lost connection while a fetch-all worker
// runs: the session's handler disconnects from inside that call, which holds the session's busy
// lock, and waits for the worker; the worker, wanting that lock for its next block, gives up
// with the lost connection instead of waiting for ever.
TEST_F(OraFetchWorkerStallTest, ALossMetByTheUserInterfacesCallEndsTheFetchAllWorkerItWaitsFor) {
    const struct {
        const char* name;
        bool keepRows;
    } cases[] = {{"the datasets closed", false}, {"the datasets' rows kept", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workerBlocks = 0;
        held = released = false;
        if (stalled->Connected()) stalled->Disconnect();
        stalled->Options()->SetDisconnectedMode(c.keepRows);
        stalled->Connect();
        TApplicationErrors errors;
        TOraQuery* q = FetchAllQuery();
        HoldTheWorkerAt(q, 2);
        Integer code = 0;
        {
            TStallNet net(*listener, [this] { ReleaseTheWorker(); });
            net.AbortOnHang();
            auto release = Finally([this] { ReleaseTheWorker(); });
            q->Open();
            ASSERT_TRUE(AwaitTheWorkerHeld());
            // The worker goes on once this thread waits for it, from inside its failing call.
            TBlockingHook before = WSASetBlockingHook([this] { ReleaseTheWorker(); });
            auto restore = Finally([&] { WSASetBlockingHook(std::move(before)); });
            OraFaults lost;
            lost.closeAtReply = 1;
            listener->SetFaults(lost);
            try {
                stalled->ExecSQL(u"UPDATE STALLED SET NAME = NAME WHERE ID = 1");
            } catch (const EOraError& e) {
                code = e.ErrorCode();
            }
            TOCIRecordSet* rs = RecordSetOf(q);
            EXPECT_TRUE(PumpUntil("the worker's end to be delivered",
                                  [&] { return !q->Active() || !rs || !rs->WorkerRunning(); }));
            ASSERT_FALSE(net.End()) << "the loss ended only when the server went away";
        }
        EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << code;
        EXPECT_FALSE(stalled->Connected());
        EXPECT_EQ(q->Active(), c.keepRows);
        q->Close();
        ExpectANewConnectionWorks();
    }
}

}  // namespace
