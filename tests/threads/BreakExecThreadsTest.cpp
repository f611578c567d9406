// A break asked from the user-interface thread while a worker executes: the break reads the
// command's cursor state, which the worker changes meanwhile, also when it takes up the REF
// CURSOR of a PL/SQL block as the cursor its rows come from. A break that meets a lost
// connection reports its failure without touching the error the broken call reads. Breaks
// while the session connects and disconnects find it connected only with its handles. A break
// asked as a worker's call starts stops that call.
#include "tests/dataaccess/oracle/OraApplicationErrors.h"
#include "tests/dataaccess/oracle/OraDirectSupport.h"

#include "tests/support/HangLimit.h"
#include "tests/support/HeldRows.h"
#include "tests/support/HostileServer.h"
#include "tests/threads/ThreadsSupport.h"

#include "dataaccess/oranet/TNSConnectionHooks.h"
#include "platform/rtl/Strings.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using TRecordSetPtr = std::unique_ptr<TOCIRecordSet, TFreeDeleter>;

constexpr Integer CursorRows = 40;

class BreakExecThreads : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        CreateTableOfIds("BREAK_ROWS", CursorRows);
    }
    void SetUp() override {
        OraDirectTest::SetUp();
        StartListener();
        c = Connected();
    }
    TOCIConnection* c = nullptr;
};

// The server sleeps in the block until the break reaches it; the call then fails with the
// cancel and the session goes on.
TEST_F(BreakExecThreads, ABreakFromThisThreadEndsTheWorkersCall) { ExpectABreakEndsASlowCall(c); }

// The worker executes the block and fetches through its REF CURSOR, which it makes the
// command's cursor, while this thread keeps asking the command's state as a break does.
TEST_F(BreakExecThreads, TheStateIsReadWhileTheWorkerTakesUpARefCursor) {
    TApplicationErrors errors;
    OraFaults faults;
    faults.replyDelayMs = 5;
    listener->SetFaults(faults);
    TRecordSetPtr rs(new TOCIRecordSet());
    rs->SetConnection(c);
    rs->SetSQL(u"begin open :a for SELECT ID FROM BREAK_ROWS ORDER BY ID; end;");
    TOraParamDesc* a = rs->OraCommand()->FindParam(u"a");
    ASSERT_NE(a, nullptr);
    a->SetParamType(pdOutput);
    a->SetDataType(dcCursor);
    rs->OraCommand()->SetProp(prNonBlocking, true);
    std::vector<bool> results;
    rs->AfterExecFetch = [&](bool ok) { results.push_back(ok); };
    rs->Open();
    Integer reads = 0;
    auto stateRead = [&] {
        const TCursorState state = rs->OraCommand()->GetCursorState();
        EXPECT_GE(state, csInactive);
        EXPECT_LE(state, csFetched);
        ++reads;
    };
    stateRead();
    ASSERT_TRUE(PumpUntil("the execution to complete", [&] {
        stateRead();
        return !results.empty();
    }));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_GE(reads, 2);
    EXPECT_TRUE(errors.codes.empty());
    std::vector<Integer> expected;
    for (Integer n = 1; n <= CursorRows; ++n) expected.push_back(n);
    EXPECT_EQ(QvHeldIds(rs.get()), expected);
    rs->Close();
}


constexpr int StartingCallRounds = 3;

// The user stops a command's non-blocking execution as soon as it has started: the break comes
// from this thread while the worker's call counts as under way and its request has not yet gone
// out. The break waits for the request and its marker follows it, so the server, which holds
// the call until a break reaches it, cancels the call; the session goes on. A marker sent
// before the request would reach the server between calls, the call would be held for ever and
// the break would give the connection up after its wait. The worker and this thread share the
// connection's wire and call state (the thread sanitizer watches).
TEST_F(BreakExecThreads, ABreakAsTheWorkersCallStartsStopsThatCall) {
    auto serverBreaks = [&] {
        int breaks = 0;
        for (const OraSessionRecord& r : listener->Sessions()) breaks += r.breaks;
        return breaks;
    };
    for (int round = 0; round < StartingCallRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TApplicationErrors errors;
        std::vector<bool> results;
        TCommandPtr cmd = NewCommand(c, u"UPDATE BREAK_ROWS SET ID = ID WHERE ID = 1");
        cmd->SetProp(prNonBlocking, true);
        cmd->SetAfterExecute([&results](bool ok) { results.push_back(ok); });
        const int breaksBefore = serverBreaks();
        std::atomic<bool> starting = false;
        OraFaults hold;
        hold.stallAtReply = 1;
        listener->SetFaults(hold);
        // On the worker, just before its call's request goes out: this thread breaks meanwhile.
        SetTNSBeforeRequestOutForTest([&](TTNSConnection& connection) {
            starting = true;
            EXPECT_TRUE(qv::test::AwaitCondition("the break to reach the server or wait for the request", [&] {
                return TNSBreakAwaitsRequest(connection) || serverBreaks() > breaksBefore;
            }));
        });
        cmd->Execute(1);
        ASSERT_TRUE(PumpUntil("the worker's call to start", [&] { return starting.load(); }));
        cmd->BreakExec();
        ASSERT_TRUE(PumpUntil("the broken execution to complete", [&] { return !results.empty(); }));
        SetTNSBeforeRequestOutForTest(nullptr);
        listener->SetFaults({});
        EXPECT_EQ(results, std::vector<bool>{false});
        ASSERT_TRUE(PumpUntil("the cancel to reach the application", [&] { return !errors.codes.empty(); }));
        EXPECT_EQ(errors.codes, std::vector<Integer>{1013});
        EXPECT_EQ(QueryTexts(c, u"SELECT 1 FROM dual"), std::vector<String>{u"1"}) << "the session is gone";
    }
}

// The code and text an error handle holds now.
std::pair<sb4, String> HeldError(pOCIError Handle) {
    sb4 code = 0;
    char text[512] = {};
    OCIErrorGet(Handle, 1, nullptr, &code, reinterpret_cast<OraText*>(text), sizeof text, OCI_HTYPE_ERROR);
    return {code, TrimRight(AnsiToString(text))};
}

constexpr int LostBreakRounds = 8;

// The fetch reaches a server that closes the connection as soon as it has the request, and
// another thread breaks the fetch meanwhile: the break meets the loss too. The fetching thread
// reads its error from the session's error handle while the break reports its own failure; a
// break reports into an error handle of its own, so it never writes or frees the text the
// fetching thread reads (the thread sanitizer watches). Once the fetch has failed, a break
// on the lost connection finds no call to break: it is quiet, and the session's error stays.
TEST_F(BreakExecThreads, ABreakMeetingALostConnectionReportsIntoAnErrorHandleOfItsOwn) {
    using HS = THostileServer;
    for (int round = 0; round < LostBreakRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        HS server({HS::Accept(), HS::Relay(uint16_t(listener->Port()), false), HS::ReadPacket(), HS::Close()});
        TOCIConnection* lost = NewConnection();
        lost->SetServer(Utf8ToString(server.ConnectText()));
        lost->Connect(String());
        TRecordSetPtr rs(new TOCIRecordSet());
        rs->SetConnection(lost);
        rs->SetSQL(u"SELECT ID FROM BREAK_ROWS ORDER BY ID");
        rs->SetProp(prFetchRows, 10);
        rs->Open();
        server.Arm();
        bool reached = false;
        std::thread breaker([&] {
            reached = server.WaitTriggered(qv::test::HangLimitMs());
            if (!reached) {
                // Ends the fetch's wait for an answer.
                server.Stop();
                return;
            }
            try {
                lost->BreakExec();
            } catch (const EOraError&) {
                // The break may find the connection closed already.
            }
        });
        Integer code = 0;
        String message;
        try {
            void* row = nullptr;
            rs->AllocRecBuf(row);
            auto freeRow = Finally([&] { rs->FreeRecBuf(row); });
            rs->SetToBegin();
            for (rs->GetNextRecord(row); !rs->Eof(); rs->GetNextRecord(row)) {
            }
            ADD_FAILURE() << "the fetch ended without the lost connection's error";
        } catch (const EOraError& e) {
            code = e.ErrorCode();
            message = e.Message();
        }
        breaker.join();
        ASSERT_TRUE(reached) << "the fetch never reached the server";
        EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << code << " " << StringToUtf8(message);
        const std::pair<sb4, String> fetchError = HeldError(lost->OCIError());
        EXPECT_EQ(fetchError.second, message);
        EXPECT_NO_THROW(lost->BreakExec());
        EXPECT_EQ(HeldError(lost->OCIError()), fetchError) << "the break reported into the session's error handle";
        rs->Close();
    }
}

constexpr int ConnectRounds = 12;

// Two threads break a session over and over while a third connects it, runs a query and
// disconnects it, round after round. A break uses the session's handles (its service context,
// server and transport) once it finds the session connected: the connect makes them over to it
// with that flag, under the lock the break reads them with (the thread sanitizer watches). A
// call a break stops fails with the cancel, and the round goes on.
TEST_F(BreakExecThreads, BreaksWhileTheSessionConnectsCallsAndDisconnects) {
    TOCIConnection* broken = NewConnection();
    std::atomic<bool> rounds = true;
    auto cancelOnly = [](const EOraError& e) {
        return e.ErrorCode() == 1013 ? std::string() : StringToUtf8(e.Message());
    };
    const std::vector<std::string> reports = RunTogether(3, [&](int t) -> std::string {
        if (t < 2) {
            while (rounds) {
                try {
                    broken->BreakExec();
                } catch (const EOraError& e) {
                    return "break: " + StringToUtf8(e.Message());
                }
                std::this_thread::yield();
            }
            return {};
        }
        // The breakers stop however the rounds end.
        auto stopBreaking = Finally([&] { rounds = false; });
        std::string failure;
        for (int round = 0; round < ConnectRounds && failure.empty(); ++round) {
            try {
                broken->Connect(String());
                QueryTexts(broken, u"SELECT ID FROM BREAK_ROWS ORDER BY ID");
            } catch (const EOraError& e) {
                failure = cancelOnly(e);
                if (!failure.empty()) failure = "connect or query: " + failure;
            }
            try {
                broken->Disconnect();
            } catch (const EOraError& e) {
                // A break whose marker reaches the server just after the call's answer stops
                // nothing: the logoff that meets the server's marker exchange goes on. A break
                // that stops the logoff itself ends it with the cancel; never with the session
                // lost.
                if (failure.empty()) failure = cancelOnly(e);
                if (!failure.empty()) failure = "disconnect: " + failure;
            }
            if (!failure.empty()) failure = "round " + std::to_string(round) + ": " + failure;
        }
        return failure;
    });
    EXPECT_EQ(Failures(reports), "");
    EXPECT_FALSE(broken->GetConnected());
}

}  // namespace
