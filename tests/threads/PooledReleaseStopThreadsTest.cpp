// A pooled session gives its connection back to the pool on one thread, and the server falls
// silent at the commit that ends the session's work first; the user stops the wait from another
// thread. The stop reaches that commit: the disconnect returns, the connection is closed
// instead of pooled, and the session connects again to a server that answers.
#include "tests/dataaccess/oracle/OraSessionSupport.h"

#include "tests/support/ServerSafetyNet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class PooledReleaseStopThreads : public OraSessionTest {};

TEST_F(PooledReleaseStopThreads, AStopFromAnotherThreadEndsTheCommitOfThePooledRelease) {
    TOraSession* pooled = NewSession();
    pooled->SetPooling(true);
    // No wait is set for the logoff: only the stop can end the commit that stands for it.
    pooled->Options()->SetConnectionTimeout(0);
    pooled->Connect();
    pooled->StartTransaction();
    pooled->ExecSQL(u"INSERT INTO PAYMENTS (N) VALUES (4712)");
    // The connection the release waits in, taken before the release starts on the other thread.
    TOCIConnection* releasing = pooled->OCIConnection();
    ASSERT_NE(releasing, nullptr);
    OraFaults silent;
    silent.silentAtReply = 1;
    listener->SetFaults(silent);
    std::atomic<bool> returned = false;
    std::string failure;
    {
        TServerSafetyNet net(*listener);
        std::thread release([&] {
            try {
                pooled->Disconnect();
            } catch (const EOraError& e) {
                // A lost connection may be told by the disconnect; it is not the point here.
                if (!e.IsFatalError()) failure = StringToUtf8(e.Message());
            } catch (const Exception& e) {
                failure = StringToUtf8(e.Message());
            }
            returned = true;
        });
        // The commit's request has reached the silent server.
        const bool reached = PumpUntil("the release's commit to reach the server", [&] { return listener->Replies() >= 1; });
        if (reached && !returned) releasing->BreakExec();
        release.join();
        ASSERT_TRUE(reached);
        ASSERT_FALSE(net.Expired()) << "the stop did not reach the release's commit";
    }
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(pooled->Connected());
    listener->SetFaults({});
    // The work the commit never made is gone with the closed session; the session connects
    // again, to a connection that answers.
    ASSERT_TRUE(listener->AwaitSessions(
        [](const std::vector<OraSessionRecord>& all) {
            return std::count_if(all.begin(), all.end(), [](const OraSessionRecord& r) { return !r.ended; }) == 0;
        },
        qv::test::HangLimit()))
        << "the connection whose commit was stopped was pooled";
    pooled->Connect();
    EXPECT_EQ(RowsSeenBy(pooled), 0u);
    pooled->Disconnect();
}

}  // namespace
