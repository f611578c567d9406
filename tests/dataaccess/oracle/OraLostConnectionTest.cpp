// The session component and its queries when the server goes away under them: a fetch that
// loses the connection mid-walk, a break from another thread meeting that loss, and a session
// freed by either road after it ran statements.
#include "OraApplicationErrors.h"
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraDataSet.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "tests/support/HangLimit.h"
#include "tests/support/HostileServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr int LostTableRows = 100;

class OraLostConnectionTest : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        // The time stamp is a value object of its own in every record.
        engine->CreateTable("SCOTT", TableDef{"WALKED",
                                              {{"ID", OraType::Number, 6, 0},
                                               {"NAME", OraType::Varchar2, 20},
                                               {"T", OraType::Timestamp, 0, 6}}});
        OraTableWriter w(*engine, "SCOTT", "WALKED");
        for (int n = 1; n <= LostTableRows; ++n) {
            OraTemporal stamp;
            stamp.kind = OraType::Timestamp;
            stamp.seconds = OraDate::FromParts(2024, 1, 1, 0, 0, 0).EpochSeconds() + n;
            w.Append({OraValue::Integer(n), OraValue::String("row " + std::to_string(n)), OraValue::Temporal(stamp)});
        }
    }
    static void TearDownTestSuite() {
        engine->DropTable("SCOTT", "WALKED");
        OraQueryTest::TearDownTestSuite();
    }
    // A query over WALKED in blocks of ten whose server goes away after Rows rows.
    TOraQuery* WalkedQuery(int Rows) {
        TOraQuery* q = Query(u"SELECT ID, NAME, T FROM WALKED ORDER BY ID");
        q->SetFetchRows(10);
        OraFaults faults;
        faults.closeAfterRows = Rows;
        listener->SetFaults(faults);
        return q;
    }
};

// The fetch that meets the closed connection is the sixth block's (rows 51 to 60): its error
// disconnects the session, which closes the query while the fetch is still under way. The
// error reaches the user, the query ends closed, and once the session connects again the
// query opens and reads every row.
TEST_F(OraLostConnectionTest, AFetchThatLosesTheConnectionEndsInItsErrorAndAClosedQuery) {
    enum class Walk { Next, Last };
    const struct {
        const char* name;
        Walk walk;
        bool prepared;
    } rows[] = {{"walked with Next", Walk::Next, false},
                {"walked with Next, prepared", Walk::Next, true},
                {"sent to the last row", Walk::Last, false},
                {"sent to the last row, prepared", Walk::Last, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!session->Connected()) session->Connect();
        TOraQuery* q = WalkedQuery(55);
        if (row.prepared) q->Prepare();
        q->Open();
        int walked = 1;
        Integer code = 0;
        try {
            if (row.walk == Walk::Last) q->Last();
            for (q->First(); !q->Eof(); q->Next()) {
                EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), walked);
                ++walked;
            }
            ADD_FAILURE() << "the fetch ended without the lost connection's error";
        } catch (const EOraError& e) {
            code = e.ErrorCode();
        }
        EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << code;
        if (row.walk == Walk::Next) EXPECT_EQ(walked, 51);
        EXPECT_FALSE(session->Connected());
        EXPECT_FALSE(q->Active());
        listener->SetFaults({});
        session->Connect();
        q->Open();
        q->Last();
        EXPECT_EQ(q->RecordCount(), LostTableRows);
        EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), LostTableRows);
        EXPECT_EQ(q->FieldByName(u"NAME")->AsString(), u"row 100");
        q->Close();
    }
}

// A non-blocking open whose worker loses the connection in the first block: the error
// reaches the session only through the worker's end step, on this thread, so the disconnect
// it causes never waits for the worker that is raising it. The open ends in the lost
// connection's error (raised by Open when it fetches everything, else reported to the
// application), the query ends closed, and the session connects and opens again.
TEST_F(OraLostConnectionTest, ANonBlockingOpenThatLosesTheConnectionInItsFirstBlock) {
    const struct {
        const char* name;
        bool fetchAll;
    } rows[] = {{"first block only", false}, {"fetching everything", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!session->Connected()) session->Connect();
        TApplicationErrors errors;
        TOraQuery* q = WalkedQuery(5);
        // Named keys: no key lookup shares the session with the worker.
        q->SetKeyFields(u"ID");
        q->SetNonBlocking(true);
        q->SetFetchAll(row.fetchAll);
        Integer raised = 0;
        try {
            q->Open();
        } catch (const EOraError& e) {
            raised = e.ErrorCode();
        }
        ASSERT_TRUE(PumpUntil("the open to end in an error", [&] { return raised != 0 || !errors.codes.empty(); }));
        const Integer code = raised != 0 ? raised : errors.codes.front();
        EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << code;
        auto* rs = dynamic_cast<TOCIRecordSet*>(q->IRecordSet());
        ASSERT_TRUE(PumpUntil("the worker to end", [&] { return !rs || !rs->WorkerRunning(); }));
        EXPECT_FALSE(session->Connected());
        EXPECT_FALSE(q->Active());
        listener->SetFaults({});
        session->Connect();
        q->Open();
        rs = dynamic_cast<TOCIRecordSet*>(q->IRecordSet());
        ASSERT_TRUE(PumpUntil("the rows to come", [&] { return !rs->WorkerRunning(); }));
        q->Last();
        EXPECT_EQ(q->RecordCount(), LostTableRows);
        q->Close();
    }
}

// An editable query reads its table's keys at every open, through a lookup statement the
// session keeps. The server goes away in the lookup's fetch (the table is empty, so the
// lookup's row is the first one sent): the lost connection's error disconnects the session
// while the lookup is still inside its open. The user gets that error, a closed session and a
// closed query, nothing else; once connected again the query opens on the same key.
TEST_F(OraLostConnectionTest, AKeyLookupThatLosesTheConnectionEndsInItsErrorAndAClosedSession) {
    engine->CreateTable("SCOTT", TableDef{"KEYED_EMPTY",
                                          {{"ID", OraType::Number, 6, 0}, {"NAME", OraType::Varchar2, 20}},
                                          {{"KEYED_EMPTY_PK", 'P', {"ID"}}}});
    auto drop = Finally([] { engine->DropTable("SCOTT", "KEYED_EMPTY"); });
    for (const bool lookedUpBefore : {false, true}) {
        SCOPED_TRACE(lookedUpBefore ? "the lookup statement kept from an earlier open" : "the first lookup");
        if (!session->Connected()) session->Connect();
        TOraQuery* q = Query(u"SELECT ID, NAME FROM KEYED_EMPTY");
        if (lookedUpBefore) {
            q->Open();
            q->Close();
        }
        OraFaults faults;
        faults.closeAfterRows = 1;
        listener->SetFaults(faults);
        Integer code = 0;
        try {
            q->Open();
            ADD_FAILURE() << "the open ended without the lost connection's error";
        } catch (const EOraError& e) {
            code = e.ErrorCode();
        }
        listener->SetFaults({});
        EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << code;
        EXPECT_FALSE(session->Connected());
        EXPECT_FALSE(q->Active());
        session->Connect();
        q->Open();
        EXPECT_TRUE(q->Active());
        EXPECT_EQ(q->GetKeyList(u"KEYED_EMPTY"), u"ID");
        q->Close();
    }
}

// --- A break meeting the loss -------------------------------------------------------------------

// The walker's fetch reaches the server, which waits for the break another thread sends and
// then closes the connection instead of answering it. The fetch fails, and its error handler
// disconnects the session (freeing its handles) while the break may still be waiting for the
// server's answer on the same connection. The break holds the session until it is done: the
// walker gets the lost connection's error, the breaking thread comes back, and nothing reads
// what the disconnect freed (AddressSanitizer watches).
TEST_F(OraLostConnectionTest, ABreakFromAnotherThreadWhileTheFetchLosesTheConnection) {
    using HS = THostileServer;
    HS server({HS::Accept(), HS::Relay(uint16_t(listener->Port()), false), HS::ReadPacket(), HS::Close()});
    TOraSession* relayed = NewSession();
    relayed->SetServer(Utf8ToString(server.ConnectText()));
    relayed->Connect();
    TOraQuery* q = Query(u"SELECT ID, NAME FROM WALKED ORDER BY ID", relayed);
    q->SetFetchRows(10);
    q->Open();
    server.Arm();
    std::atomic<bool> breakReturned = false;
    ::testing::AssertionResult reached = ::testing::AssertionSuccess();
    std::thread breaker([&] {
        reached = server.WaitTriggered(qv::test::HangLimitMs())
                      ? ::testing::AssertionSuccess()
                      : ::testing::AssertionFailure() << "the fetch never reached the server";
        if (!reached) {
            // Ends the walker's wait for an answer.
            server.Stop();
            return;
        }
        try {
            q->BreakExec();
        } catch (const EOraError&) {
            // The break may find the connection closed already.
        }
        breakReturned = true;
    });
    Integer code = 0;
    try {
        while (!q->Eof()) q->Next();
        ADD_FAILURE() << "the walk ended without the lost connection's error";
    } catch (const EOraError& e) {
        code = e.ErrorCode();
    }
    breaker.join();
    ASSERT_TRUE(reached);
    EXPECT_TRUE(breakReturned);
    EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << code;
    EXPECT_FALSE(relayed->Connected());
    EXPECT_FALSE(q->Active());
}

// A server that answers the break but never the reset after it: the break gives the
// connection up when its wait ends, so the call ends instead of running on past HardBreak's
// wait with the statement and the connection's busy lock (and should a call still be given up,
// executing again ends it first). Executing the command again must not pass for done while
// nothing runs: the new execution runs and reports how it went (here: failing on the given-up
// connection). Another command then gets the connection's turn instead of waiting for ever.
TEST_F(OraLostConnectionTest, ExecutingAgainAfterHardBreakGaveUpEndsTheOldCallFirst) {
    using HS = THostileServer;
    HS server({HS::Accept(), HS::Relay(uint16_t(listener->Port()), false), HS::ReadPacket(),
               HS::Send(HS::Marker(1)), HS::Silent()});
    TOCIConnection* held = NewConnection();
    held->SetServer(Utf8ToString(server.ConnectText()));
    held->Connect(String());
    TCommandPtr cmd = NewCommand(held, u"begin null; end;");
    cmd->SetProp(prNonBlocking, true);
    std::vector<bool> results;
    cmd->SetAfterExecute([&](bool ok) { results.push_back(ok); });
    // A failed non-blocking execution is the application's to report.
    TApplicationErrors errors;
    cmd->Prepare();
    server.Arm();
    cmd->Execute(1);
    ASSERT_TRUE(server.WaitTriggered(qv::test::HangLimitMs())) << "the execute never reached the server";
    cmd->HardBreak();
    // The break gives the silent connection up, so the broken call ends; its completion comes
    // through the message loop.
    ASSERT_TRUE(PumpUntil("the broken call to complete", [&] { return !results.empty(); }));
    ASSERT_EQ(results, std::vector<bool>{false});
    // Should anything below wait for the given-up call for ever, stopping the server ends it.
    std::atomic<bool> done = false;
    ::testing::AssertionResult awaited = ::testing::AssertionSuccess();
    std::thread watchdog([&] {
        awaited = qv::test::AwaitCondition("the new execution and the other command to end", [&] { return done.load(); });
        if (!awaited) server.Stop();
    });
    cmd->Execute(1);
    const ::testing::AssertionResult completed =
        PumpUntil("the new execution to complete", [&] { return results.size() == 2; });
    TCommandPtr other = NewCommand(held, u"begin null; end;");
    EXPECT_THROW(other->Execute(1), Exception);
    done = true;
    watchdog.join();
    EXPECT_TRUE(awaited);
    EXPECT_TRUE(completed);
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_FALSE(cmd->Executing());
    // Each execution reports its failure; the second meets the connection the break gave up.
    ASSERT_EQ(errors.codes.size(), 2u);
    EXPECT_TRUE(EOraError(errors.codes.back(), u"").IsFatalError()) << errors.codes.back();
}

// --- Freeing a session -------------------------------------------------------------------------

std::size_t EndedSessions(const std::vector<OraSessionRecord>& All) {
    return std::size_t(std::count_if(All.begin(), All.end(), [](const OraSessionRecord& s) { return s.ended; }));
}

// The host's Free runs the steps that need the whole session before its destructors; a plain
// delete, or a unique_ptr, runs only the destructors. After ExecSQL the session holds its own
// command and an open server session; a query and a transaction of its own are attached. Every
// road logs off, detaches the query and leaves nothing behind (AddressSanitizer watches).
TEST_F(OraLostConnectionTest, ASessionFreedByAnyRoadLogsOffAndDetachesItsQueries) {
    enum class Road { Free, Delete, UniquePtr };
    const struct {
        const char* name;
        Road road;
    } rows[] = {{"Free", Road::Free}, {"delete", Road::Delete}, {"unique_ptr", Road::UniquePtr}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* freed = new TOraSession(nullptr);
        freed->SetLoginPrompt(false);
        freed->SetUsername(u"SCOTT");
        freed->SetPassword(u"tiger");
        freed->SetServer(Here());
        freed->Options()->SetDirect(true);
        freed->Connect();
        freed->ExecSQL(u"UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 0");
        TOraQuery* q = Query(u"SELECT DNAME FROM DEPT ORDER BY DEPTNO", freed);
        q->Open();
        const std::size_t ended = EndedSessions(listener->Sessions());
        switch (row.road) {
            case Road::Free: freed->Free(); break;
            case Road::Delete: delete freed; break;
            case Road::UniquePtr: std::unique_ptr<TOraSession>{freed}.reset(); break;
        }
        EXPECT_FALSE(q->Active());
        EXPECT_EQ(q->Session(), nullptr);
        ASSERT_TRUE(listener->AwaitSessions(
            [ended](const std::vector<OraSessionRecord>& all) { return EndedSessions(all) > ended; },
            std::chrono::milliseconds(qv::test::HangLimitMs())))
            << "the server session was never ended";
    }
}

}  // namespace
