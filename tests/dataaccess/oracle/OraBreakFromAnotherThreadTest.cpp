// A statement component broken from another thread than the one it runs on: the break ends the
// call it stopped, and the thread's next call, started at once, is none of its business.
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraSQL.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

using TSQLPtr = std::unique_ptr<TOraSQL, TFreeDeleter>;

using OraBreakFromAnotherThreadTest = OraQueryTest;

// Thread A's block sleeps in the server until this thread breaks it; A at once opens a query,
// whose reply the server holds until the break has returned, so that it outlasts the break's
// wait (the connection time-out) whenever the break waits for it. The break waits for the call
// it stopped alone: the query reads its row, and the session, with the work it has not
// committed, stays connected.
TEST_F(OraBreakFromAnotherThreadTest, TheThreadsNextCallOutlastsTheBreak) {
    session->Disconnect();
    session->Options()->SetConnectionTimeout(10);
    session->Connect();
    session->StartTransaction();
    session->ExecSQL(u"INSERT INTO PAYMENTS (N) VALUES (4711)");

    TSQLPtr sleep(new TOraSQL(nullptr));
    sleep->SetSession(session);
    sleep->SQL()->SetText(u"begin DBMS_LOCK.SLEEP(600); end;");
    TOraQuery* next = Query(u"SELECT COUNT(*) AS KEPT FROM PAYMENTS WHERE N = 4711");

    Integer sleepCode = 0;
    std::string nextFailure;
    Integer kept = -1;
    std::thread a([&] {
        try {
            sleep->Execute();
        } catch (const EOraError& e) {
            sleepCode = e.ErrorCode();
        }
        try {
            next->Open();
            kept = next->FieldByName(u"KEPT")->AsInteger();
            next->Close();
        } catch (const Exception& e) {
            nextFailure = StringToUtf8(e.Message());
        }
    });
    EXPECT_TRUE(AwaitServerSleeping());
    // Shared with the server's thread, which may still look at it once the test has ended.
    auto breakReturned = std::make_shared<std::atomic<bool>>(false);
    // The break's answer is no reply of a call: the next reply is the query's.
    OraFaults hold;
    hold.rewriteReply = [breakReturned](std::vector<Byte>&) {
        EXPECT_TRUE(qv::test::AwaitCondition("the break to return", [&] { return breakReturned->load(); }));
    };
    listener->SetFaults(hold);
    sleep->BreakExec();
    *breakReturned = true;
    a.join();
    listener->SetFaults({});
    EXPECT_EQ(sleepCode, 1013);
    EXPECT_EQ(nextFailure, "");
    EXPECT_EQ(kept, 1) << "the session's work it had not committed";
    EXPECT_TRUE(session->Connected());
    session->Rollback();
}

}  // namespace
