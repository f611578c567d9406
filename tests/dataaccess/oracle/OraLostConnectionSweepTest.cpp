// Every call of a road meets a lost or silent server in turn: the stand-in closes the
// connection, or falls silent, at its N-th reply, for every N from the first reply of the road
// to its last. Each N ends in an error within its time-out (AddressSanitizer watches what the
// error leaves), never in a hang, and the session connects and works again afterwards.
#include "OraLostConnectionSweep.h"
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
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int SweptRows = 30;

class OraLostConnectionSweepTest : public OraQueryTest {
protected:
    void SetUp() override {
        OraQueryTest::SetUp();
        FillSwept();
        swept = NewSession();
        // No connect time-out: the stopped rows set the wait for the break's answer they are
        // about (BreakWait).
        swept->Options()->SetConnectionTimeout(qv::test::NoConnectTimeout);
        swept->Connect();
    }
    void TearDown() override {
        listener->SetFaults({});
        OraQueryTest::TearDown();
        engine->DropTable("SCOTT", "SWEPT");
    }

    // The table as each run of a road finds it, whatever the run before changed.
    static void FillSwept() {
        try {
            engine->DropTable("SCOTT", "SWEPT");
        } catch (const std::exception&) {
            // The first run finds none.
        }
        engine->CreateTable("SCOTT", TableDef{"SWEPT",
                                              {{"ID", OraType::Number, 6, 0}, {"NAME", OraType::Varchar2, 20}},
                                              {{"SWEPT_PK", 'P', {"ID"}}}});
        OraTableWriter w(*engine, "SCOTT", "SWEPT");
        for (int n = 1; n <= SweptRows; ++n)
            w.Append({OraValue::Integer(n), OraValue::String("row " + std::to_string(n))});
    }

    TOraQuery* SweptQuery() {
        TOraQuery* q = Query(u"SELECT ID, NAME FROM SWEPT ORDER BY ID", swept);
        q->SetFetchRows(10);
        return q;
    }

    // Waits on this thread, serving the workers' completions, until the query's worker ended
    // and, with Rows, until every row came (or the query closed).
    static void AwaitWorker(TOraQuery* q, bool Rows) {
        auto* rs = dynamic_cast<TOCIRecordSet*>(q->IRecordSet());
        ASSERT_TRUE(PumpUntil("the worker to end", [&] {
            return !q->Active() || (!rs->WorkerRunning() && (!Rows || q->Fetched()));
        }));
    }

    // Every row, or with a fetch the user broke, the rows fetched before it.
    void ExpectTheRowsWalked(TOraQuery* q) const {
        int walked = 0;
        for (q->First(); !q->Eof(); q->Next()) ++walked;
        if (wholeRows)
            EXPECT_EQ(walked, SweptRows);
        else
            EXPECT_LE(walked, SweptRows);
    }

    // The roads, each from a connected session to its end.
    void EditableOpenAndWalk() {
        TOraQuery* q = SweptQuery();
        q->Open();
        ExpectTheRowsWalked(q);
        q->Close();
    }
    void NonBlockingOpen(bool FetchAll) {
        TOraQuery* q = SweptQuery();
        q->SetNonBlocking(true);
        q->SetFetchAll(FetchAll);
        q->Open();
        AwaitWorker(q, FetchAll);
        if (!q->Active()) return;
        ExpectTheRowsWalked(q);
        q->Close();
    }
    void CachedUpdates() {
        swept->StartTransaction();
        TOraQuery* q = Query(u"SELECT ID, NAME FROM SWEPT WHERE ID <= 3 ORDER BY ID", swept);
        q->SetCachedUpdates(true);
        q->Open();
        q->Edit();
        q->FieldByName(u"NAME")->SetAsString(u"posted");
        q->Post();
        q->ApplyUpdates();
        q->CommitUpdates();
        q->RefreshRecord();
        q->Next();
        q->Lock();
        q->Delete();
        q->ApplyUpdates();
        q->CommitUpdates();
        commitSent = true;
        swept->Commit();
        committed = true;
        q->Close();
    }

    Integer Outcome(const std::function<void()>& Road) { return RunOutcome(Road, &endedWith); }

    // Reads the table; a road that deletes Deleted rows and commits may have lost the
    // connection after its commit reached the server, and the rows stay deleted.
    void ReadSwept(int Deleted = 0) {
        TOraQuery* q = Query(u"SELECT COUNT(*) AS N FROM SWEPT", swept);
        q->Open();
        const Integer rows = q->FieldByName(u"N")->AsInteger();
        EXPECT_TRUE(rows == SweptRows || rows == SweptRows - Deleted) << rows;
        q->Close();
    }

    // The session connects again and reads the table.
    void ExpectANewConnectionWorks(int Deleted = 0) {
        listener->SetFaults({});
        if (!swept->Connected()) swept->Connect();
        ReadSwept(Deleted);
    }

    // Whether the road's commit went out, and whether it came back done: what the client was
    // told was stored.
    bool commitSent = false;
    bool committed = false;

    // The table's rows, "ID NAME", as the server keeps them.
    std::vector<std::string> Held() {
        TOraQuery* q = Query(u"SELECT ID, NAME FROM SWEPT ORDER BY ID");
        q->Open();
        std::vector<std::string> rows;
        for (; !q->Eof(); q->Next())
            rows.push_back(StringToUtf8(q->FieldByName(u"ID")->AsString() + u" " + q->FieldByName(u"NAME")->AsString()));
        q->Close();
        return rows;
    }
    // The rows as FillSwept makes them, or with the cached road's changes stored.
    static std::vector<std::string> Filled(bool Changed) {
        std::vector<std::string> rows;
        for (int n = 1; n <= SweptRows; ++n) {
            if (Changed && n == 2) continue;
            rows.push_back(std::to_string(n) + " " + (Changed && n == 1 ? std::string("posted") : "row " + std::to_string(n)));
        }
        return rows;
    }

    // After a run: once the run's session let go of what it left uncommitted (rolled back on a
    // session that goes on, as a program that gives the road up does; dropped with one that was
    // lost), the server holds the road's changes exactly when the client was told they were
    // stored. A commit whose answer was lost may have been stored or not.
    void ExpectTheServerHoldsWhatTheClientWasTold(int Deleted) {
        listener->SetFaults({});
        const bool lost = !swept->Connected();
        if (!lost) {
            TOraQuery* rollback = Query(u"ROLLBACK", swept);
            ASSERT_EQ(Outcome([&] { rollback->ExecSQL(); }), 0) << StringToUtf8(endedWith);
        } else {
            // The lost session is rolled back once the server notices the client left.
            ASSERT_TRUE(listener->AwaitSessions(
                [](const std::vector<OraSessionRecord>& all) {
                    return std::count_if(all.begin(), all.end(), [](const OraSessionRecord& r) { return !r.ended; }) <= 1;
                },
                qv::test::HangLimit()));
        }
        const std::vector<std::string> held = Held();
        const bool told = Deleted > 0 && committed;
        if (Deleted > 0 && lost && commitSent && !committed)
            EXPECT_TRUE(held == Filled(true) || held == Filled(false)) << "a commit whose answer was lost";
        else
            EXPECT_EQ(held, Filled(told)) << (told ? "told stored" : "told not stored");
    }

    struct Road {
        const char* name;
        std::function<void()> run;
        bool worker;      // the calls that wait run on a worker
        int deleted = 0;  // the rows it deletes and commits
    };
    std::vector<Road> Roads() {
        return {{"editable open and walk", [this] { EditableOpenAndWalk(); }, false},
                {"non-blocking open", [this] { NonBlockingOpen(false); }, true},
                {"non-blocking open fetching all", [this] { NonBlockingOpen(true); }, true}};
    }
    Road CachedUpdatesRoad() {
        return {"cached updates posted, refreshed, locked, deleted and committed", [this] { CachedUpdates(); },
                false, 1};
    }

    // Closes the connection at each reply of the road in turn.
    void SweepLost(const Road& road) {
        const int replies = RepliesOf(road);
        ASSERT_GT(replies, 0) << road.name;
        for (int n = 1; n <= replies; ++n) {
            SCOPED_TRACE(std::string(road.name) + ", closed at reply " + std::to_string(n));
            FreshSession();
            OraFaults faults;
            faults.closeAtReply = n;
            listener->SetFaults(faults);
            // Over the whole run: a worker the loss left running may hang what follows.
            TServerSafetyNet net(*listener);
            Integer code = Outcome(road.run);
            // A reply whose loss its caller lets go (a cursor's close) leaves the loss to the
            // next call.
            if (code == 0) code = Outcome([&] { ReadSwept(road.deleted); });
            EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << code;
            EXPECT_FALSE(swept->Connected());
            ExpectTheServerHoldsWhatTheClientWasTold(road.deleted);
            ExpectANewConnectionWorks(road.deleted);
        }
    }

    enum class Server { Silent, Stalled };

    // Holds the road at each reply in turn until the user stops it: on this thread from its
    // blocking hook, or, when a worker waits, with a break of the session from another thread.
    void SweepStopped(const Road& road, Server server) {
        const int replies = RepliesOf(road);
        ASSERT_GT(replies, 0) << road.name;
        for (int n = 1; n <= replies; ++n) {
            SCOPED_TRACE(std::string(road.name) + (server == Server::Silent ? ", silent" : ", stalled") +
                         " from reply " + std::to_string(n));
            FreshSession();
            BreakWait(server);
            OraFaults faults;
            (server == Server::Silent ? faults.silentAtReply : faults.stallAtReply) = n;
            listener->SetFaults(faults);
            const auto struck = [this, n] { return listener->Replies() >= n; };
            TOCIConnection* connection = swept->OCIConnection();
            Integer code = 0;
            {
                TServerSafetyNet net(*listener);
                // The user stops the road once: the hook breaks the stalled call, not each call
                // the road's own clean-up makes after it.
                bool stopped = false;
                TBlockingHook before = WSASetBlockingHook([&] {
                    if (!stopped && struck()) {
                        stopped = true;
                        connection->BreakExec();
                    }
                });
                auto restore = Finally([&] { WSASetBlockingHook(std::move(before)); });
                std::atomic<bool> ended{false};
                std::thread user;
                if (road.worker)
                    user = std::thread([&] {
                        if (!qv::test::AwaitCondition("the server to stop answering",
                                                      [&] { return struck() || ended.load(); }))
                            return;
                        if (!ended) connection->BreakExec();
                    });
                // A broken fetch ends the rows where it stood.
                wholeRows = server != Server::Stalled;
                code = Outcome(road.run);
                ended = true;
                if (user.joinable()) user.join();
            }
            if (server == Server::Silent) {
                // A call whose end its caller lets go (a cursor's close) leaves the loss to the
                // next. The silent server answers no break either: the call ends as a lost
                // connection.
                if (code == 0) code = Outcome([&] { ReadSwept(road.deleted); });
                EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << code << " " << StringToUtf8(endedWith);
                EXPECT_FALSE(swept->Connected());
            } else {
                EXPECT_TRUE(code == 0 || code == 1013) << code;
                EXPECT_TRUE(swept->Connected());
            }
            wholeRows = true;
            ExpectTheServerHoldsWhatTheClientWasTold(road.deleted);
            // Named with the road and the reply: a stop that outlived its call would fail the
            // session's next one.
            if (const Integer next = Outcome([&] { ExpectANewConnectionWorks(road.deleted); }); next != 0)
                ADD_FAILURE() << "the session's next call ended with " << next << " " << StringToUtf8(endedWith);
        }
    }

    // Every run of a road starts as the first: on a new connection (which keeps nothing
    // prepared from before), with the table as it was.
    void FreshSession() {
        listener->SetFaults({});
        commitSent = committed = false;
        // First: a transaction a stopped road left open holds the table's rows.
        swept->Disconnect();
        FillSwept();
        swept->Connect();
    }

    // A break the silent server leaves unanswered gives the connection up after a short wait;
    // the stalled server's answer is waited for longer than a loaded machine needs.
    void BreakWait(Server server) {
        qv::test::SetServerAnswerWait(*swept, server == Server::Silent ? qv::test::SilentServerWaitMs
                                                                       : qv::test::AnsweringServerWaitMs);
    }

    // The replies the road takes.
    int RepliesOf(const Road& road) {
        FreshSession();
        // Counted from here.
        listener->SetFaults({});
        EXPECT_EQ(Outcome(road.run), 0) << road.name << " goes through without a fault";
        return listener->Replies();
    }

    TOraSession* swept = nullptr;
    bool wholeRows = true;
    // The text of the error the last run ended in.
    String endedWith;
};

TEST_F(OraLostConnectionSweepTest, EveryReplyOfEachRoadLost) {
    for (const Road& road : Roads()) SweepLost(road);
}

// The releases inside the steps of a cached dataset (after an open's fetch, a key lookup, an
// applied update or delete) ask the server whether a transaction is open: a loss met there ends
// the step with the lost connection's error, not the next step with another one.
TEST_F(OraLostConnectionSweepTest, EveryReplyOfTheCachedUpdatesRoadLost) { SweepLost(CachedUpdatesRoad()); }

// The user stops a call waiting on this thread from its blocking hook while a break from
// another thread is under way. That break, left unanswered, gives the connection up, which waits
// for the call to leave its socket: the hook's break may not wait for it in turn.
TEST_F(OraLostConnectionSweepTest, TheHooksBreakWhileAnotherThreadBreaksEndsTheCall) {
    FreshSession();
    BreakWait(Server::Silent);
    OraFaults faults;
    faults.silentAtReply = 1;
    listener->SetFaults(faults);
    TOCIConnection* connection = swept->OCIConnection();
    std::atomic<bool> otherBreaks{false};
    Integer code = 0;
    {
        TServerSafetyNet net(*listener);
        TBlockingHook before = WSASetBlockingHook([&] {
            if (otherBreaks) connection->BreakExec();
        });
        auto restore = Finally([&] { WSASetBlockingHook(std::move(before)); });
        std::atomic<bool> ended{false};
        std::thread other([&] {
            if (!qv::test::AwaitCondition("the silence to strike",
                                          [&] { return listener->Replies() >= 1 || ended.load(); }))
                return;
            if (ended) return;
            otherBreaks = true;
            try {
                connection->BreakExec();
            } catch (const EOraError&) {
                // The waiting call gave the connection up first.
            }
        });
        code = Outcome([this] { EditableOpenAndWalk(); });
        ended = true;
        other.join();
    }
    // The silent server answers no break: the connection is given up, whichever break did it.
    EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << code;
    EXPECT_FALSE(swept->Connected());
    ExpectANewConnectionWorks();
}

// The server takes the call and answers nothing more. The user stops the wait: on this thread
// through its blocking hook, as a form does, or with the query's break when a worker waits. A
// server that does not answer the break either is given up after the break's wait, and the call
// ends as a lost connection.
TEST_F(OraLostConnectionSweepTest, EveryReplyOfEachRoadSilentUntilTheUserStops) {
    for (const Road& road : Roads()) SweepStopped(road, Server::Silent);
    SweepStopped(CachedUpdatesRoad(), Server::Silent);
}

// The server holds the reply until the user stops the call, and answers the break: the call
// ends as cancelled (a fetch as the end of its rows) and the session goes on working.
TEST_F(OraLostConnectionSweepTest, EveryReplyOfEachRoadStalledUntilTheUserStops) {
    for (const Road& road : Roads()) SweepStopped(road, Server::Stalled);
    SweepStopped(CachedUpdatesRoad(), Server::Stalled);
}

}  // namespace
