// A statement component broken from another thread than the one it runs on: the break ends the
// call it stopped, and the thread's next call, started at once, is none of its business. A
// break that reaches the server once that call has been answered stops nothing.
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraSQL.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"
#include "tests/support/AwaitCondition.h"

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

// The break's marker reaches the server just after the call it was meant for has been answered:
// the server holds the update's answer until the marker is on its way, then sends it, and takes
// the marker once the call has ended. The update ends as answered and the break stops nothing;
// the server answers the marker with its exchange at the session's next step, which reads it
// and goes on: a query sees the session's work it has not committed, and the logoff ends the
// session as asked, not as lost.
TEST_F(OraBreakFromAnotherThreadTest, ABreakThatCrossesTheAnswerStopsNothing) {
    struct Case {
        const char* what;
        bool queryFirst;
        // The row the case inserts, and what the update makes of it.
        int inserted, updated;
    } const cases[] = {{"the logoff next", false, 4721, 4722}, {"a query, then the logoff", true, 4731, 4732}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!session->Connected())
            session->Connect();
        session->StartTransaction();
        session->ExecSQL(Utf8ToString("INSERT INTO PAYMENTS (N) VALUES (" + std::to_string(c.inserted) + ")"));
        TSQLPtr update(new TOraSQL(nullptr));
        update->SetSession(session);
        update->SQL()->SetText(Utf8ToString("UPDATE PAYMENTS SET N = " + std::to_string(c.updated) +
                                            " WHERE N = " + std::to_string(c.inserted)));
        update->Prepare();

        OraFaults cross;
        cross.crossAtReply = 1;
        listener->SetFaults(cross);
        std::string updateFailure = "not run";
        std::thread a([&] {
            try {
                update->Execute();
                updateFailure.clear();
            } catch (const Exception& e) {
                updateFailure = StringToUtf8(e.Message());
            }
        });
        // The server holds the update's answer: the call is under way, where the break finds it.
        EXPECT_TRUE(qv::test::AwaitCondition("the server to hold the answer", [&] { return listener->Replies() >= 1; }));
        update->BreakExec();
        a.join();
        listener->SetFaults({});
        EXPECT_EQ(updateFailure, "");
        EXPECT_EQ(update->RowsAffected(), 1);
        update.reset();

        if (c.queryFirst) {
            TOraQuery* q =
                Query(Utf8ToString("SELECT COUNT(*) AS KEPT FROM PAYMENTS WHERE N = " + std::to_string(c.updated)));
            std::string queryFailure;
            try {
                q->Open();
                EXPECT_EQ(q->FieldByName(u"KEPT")->AsInteger(), 1) << "the session's work it had not committed";
                q->Close();
            } catch (const Exception& e) {
                queryFailure = StringToUtf8(e.Message());
            }
            EXPECT_EQ(queryFailure, "");
        }
        std::string logoffFailure;
        try {
            session->Disconnect();
        } catch (const Exception& e) {
            logoffFailure = StringToUtf8(e.Message());
        }
        EXPECT_EQ(logoffFailure, "");
        EXPECT_FALSE(session->Connected());
    }
}

}  // namespace
