// A statement component broken from another thread than the one it runs on: the break ends the
// call it stopped, and the thread's next call, started at once, is none of its business. A
// break that reaches the server once that call has been answered stops nothing; one that comes
// as a call starts stops that call.
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraSQL.h"
#include "dataaccess/oranet/TNSConnectionHooks.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"
#include "tests/support/AwaitCondition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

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
        // Bounded even should the break never reach the server: the stand-in's hold then ends
        // the update within the hang limit, with a message that says so.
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

// A break from another thread that comes as the component's call starts, once the call counts
// as under way and before its request has gone out, stops that call. The server holds the call
// until the break reaches it; a marker sent before the request would meet the server between
// calls, the call would be held for ever, and the break would give the connection up after its
// wait (the connection time-out): the call lost, and the session with the work it had not
// committed. The call ends with the cancel, and the session goes on with its work.
TEST_F(OraBreakFromAnotherThreadTest, ABreakAsTheCallStartsStopsThatCall) {
    session->Disconnect();
    session->Options()->SetConnectionTimeout(10);
    session->Connect();
    struct Case {
        const char* what;
        // Makes the component ready, and answers its call and its break.
        std::function<std::pair<std::function<void()>, std::function<void()>>()> make;
    };
    TSQLPtr update(new TOraSQL(nullptr));
    update->SetSession(session);
    update->SQL()->SetText(u"UPDATE PAYMENTS SET N = 4752 WHERE N = 4751");
    TOraQuery* dataset = Query(u"UPDATE PAYMENTS SET N = 4753 WHERE N = 4751");
    const Case cases[] = {
        {"a statement's execute, TOraSQL::BreakExec",
         [&] {
             update->Prepare();
             return std::make_pair(std::function<void()>([&] { update->Execute(); }),
                                   std::function<void()>([&] { update->BreakExec(); }));
         }},
        {"a dataset's execute, TOraDataSet::BreakExec",
         [&] {
             dataset->Prepare();
             return std::make_pair(std::function<void()>([&] { dataset->Execute(); }),
                                   std::function<void()>([&] { dataset->BreakExec(); }));
         }},
    };
    auto serverBreaks = [&] {
        int breaks = 0;
        for (const OraSessionRecord& r : listener->Sessions()) breaks += r.breaks;
        return breaks;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(session->Connected());
        session->StartTransaction();
        session->ExecSQL(u"INSERT INTO PAYMENTS (N) VALUES (4751)");
        const std::pair<std::function<void()>, std::function<void()>> callAndStop = c.make();
        const std::function<void()>& call = callAndStop.first;
        const std::function<void()>& stop = callAndStop.second;

        const int breaksBefore = serverBreaks();
        std::thread breaker;
        OraFaults hold;
        hold.stallAtReply = 1;
        listener->SetFaults(hold);
        SetTNSBeforeRequestOutForTest([&](TTNSConnection& connection) {
            breaker = std::thread(stop);
            EXPECT_TRUE(qv::test::AwaitCondition("the break to reach the server or wait for the request", [&] {
                return TNSBreakAwaitsRequest(connection) || serverBreaks() > breaksBefore;
            }));
        });
        Integer code = 0;
        std::string failure = "not stopped";
        try {
            call();
        } catch (const EOraError& e) {
            code = e.ErrorCode();
            failure = StringToUtf8(e.Message());
        } catch (const Exception& e) {
            failure = StringToUtf8(e.Message());
        }
        SetTNSBeforeRequestOutForTest(nullptr);
        ASSERT_TRUE(breaker.joinable()) << "the call sent no request";
        breaker.join();
        listener->SetFaults({});
        EXPECT_EQ(code, 1013) << failure;
        EXPECT_TRUE(session->Connected());

        TOraQuery* kept = Query(u"SELECT COUNT(*) AS KEPT FROM PAYMENTS WHERE N = 4751");
        std::string keptFailure;
        try {
            kept->Open();
            EXPECT_EQ(kept->FieldByName(u"KEPT")->AsInteger(), 1) << "the session's work it had not committed";
            kept->Close();
        } catch (const Exception& e) {
            keptFailure = StringToUtf8(e.Message());
        }
        EXPECT_EQ(keptFailure, "");
        if (session->Connected()) session->Rollback();
        else session->Connect();
    }
}

}  // namespace
