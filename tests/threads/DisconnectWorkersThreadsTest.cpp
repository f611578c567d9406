// A connection disconnected directly (not through the session component, which closes its
// datasets first) while a non-blocking record set's worker is inside a call at the server: the
// disconnect must end that call (a break) or wait for it before it logs off and frees the
// session the worker is using. The record set keeps the rows it had, and the same connection
// connects again and serves queries and the record set.
#include "tests/dataaccess/oracle/OraApplicationErrors.h"
#include "tests/dataaccess/oracle/OraDirectSupport.h"

#include "tests/support/HeldRows.h"

#include <atomic>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace {

using TRecordSetPtr = std::unique_ptr<TOCIRecordSet, TFreeDeleter>;

constexpr Integer TableRows = 40;
constexpr Integer BlockRows = 10;

class DisconnectWorkersThreads : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        CreateTableOfIds("WORKER_ROWS", TableRows);
    }
    void SetUp() override {
        OraDirectTest::SetUp();
        StartListener();
        c = Connected();
    }

    TRecordSetPtr NewRecordSet() {
        TRecordSetPtr rs(new TOCIRecordSet());
        rs->SetConnection(c);
        rs->SetSQL(u"SELECT ID FROM WORKER_ROWS ORDER BY ID");
        rs->SetProp(prFetchRows, BlockRows);
        return rs;
    }
    // The first fetch a worker makes waits at the server for a minute, unless a break ends it:
    // the fault is armed from the worker itself, once the calls before its fetch are done.
    void HoldTheWorkersFetch(TOCIRecordSet* rs) {
        rs->OnBeforeFetch = [this, testThread = std::this_thread::get_id()](bool&) {
            if (std::this_thread::get_id() == testThread || armed.exchange(true)) return;
            OraFaults slow;
            slow.replyDelayMs = 60000;
            listener->SetFaults(slow);
        };
    }
    ::testing::AssertionResult AwaitTheFetchHeld(int delayedBefore) {
        return qv::test::AwaitCondition("the worker's fetch to be held at the server",
                                        [&] { return listener->DelayedReplies() > delayedBefore; });
    }

    TOCIConnection* c = nullptr;
    std::atomic<bool> armed = false;
};

// The IDs 1 to Count: the first rows of the table in its order.
std::vector<Integer> FirstIds(std::size_t Count) {
    std::vector<Integer> ids(Count);
    std::iota(ids.begin(), ids.end(), 1);
    return ids;
}

TEST_F(DisconnectWorkersThreads, DisconnectEndsTheRecordSetWorkersCallBeforeTheSessionGoes) {
    enum class Worker { FetchAll, ExecuteAndFetch };
    const struct {
        const char* name;
        Worker worker;
        // What the record set holds when the worker starts.
        std::size_t rowsBefore;
    } rows[] = {{"the fetch-all worker", Worker::FetchAll, std::size_t(BlockRows)},
                {"the execute-and-fetch worker", Worker::ExecuteAndFetch, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A worker's failure goes to the application's handler instead of a message box.
        TApplicationErrors errors;
        armed = false;
        TRecordSetPtr rs = NewRecordSet();
        std::vector<bool> ends;
        rs->AfterFetchAll = [&](bool ok) { ends.push_back(ok); };
        rs->AfterExecFetch = [&](bool ok) { ends.push_back(ok); };
        const int delayed = listener->DelayedReplies();
        if (row.worker == Worker::FetchAll) {
            rs->Open();
            ASSERT_EQ(rs->RecordCount(), Integer(row.rowsBefore));
            rs->OraCommand()->SetProp(prNonBlocking, true);
            HoldTheWorkersFetch(rs.get());
            rs->FetchAll();
        } else {
            rs->OraCommand()->SetProp(prNonBlocking, true);
            HoldTheWorkersFetch(rs.get());
            rs->Open();
        }
        ASSERT_TRUE(AwaitTheFetchHeld(delayed));
        // Only the held reply waits: the disconnect's own calls are answered at once.
        listener->SetFaults({});

        EXPECT_NO_THROW(c->Disconnect());
        EXPECT_FALSE(c->GetConnected());

        ASSERT_TRUE(PumpUntil("the worker's end to be delivered", [&] { return !ends.empty(); }));
        EXPECT_EQ(ends.size(), 1u);
        // The rows held are the table's first ones in order: those it had, and at most the
        // block the broken fetch brought.
        const std::vector<Integer> held = QvHeldIds(rs.get());
        EXPECT_GE(held.size(), row.rowsBefore);
        EXPECT_LE(held.size(), row.rowsBefore + std::size_t(BlockRows));
        EXPECT_EQ(held, FirstIds(held.size()));
        rs->Close();

        c->Connect(String());
        EXPECT_EQ(QueryTexts(c, u"SELECT 1 FROM dual"), std::vector<String>{u"1"});
        rs->OraCommand()->SetProp(prNonBlocking, false);
        rs->OnBeforeFetch = nullptr;
        rs->Open();
        rs->FetchAll();
        EXPECT_EQ(QvHeldIds(rs.get()), FirstIds(std::size_t(TableRows)));
        rs->Close();
    }
}

}  // namespace
