// Non-blocking execution: workers, their completions on the user-interface thread, stopping
// a worker, and commands executed on a worker against the stand-in (with breaks).
#include "OraApplicationErrors.h"
#include "OraDirectSupport.h"

#include "platform/ui/Forms.h"
#include "tests/support/HangLimit.h"
#include "tests/support/HostileServer.h"

#include <atomic>
#include <chrono>
#include <thread>

TEST(OraNonBlocking, WorkerErrorReachesEndMethodThenTheApplication) {
    TApplicationErrors errors;
    TOCIConnection connection;
    Integer endCode = 0;
    bool ended = false;
    TExecThread* thread = connection.RunThread([] { throw EOraError(942, u"ORA-00942: table or view does not exist"); },
                                               [&](std::exception_ptr e) {
                                                   ended = true;
                                                   try {
                                                       if (e) std::rethrow_exception(e);
                                                   } catch (const EOraError& o) {
                                                       endCode = o.ErrorCode();
                                                   }
                                               });
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(PumpUntil("the completion and the application's report", [&] { return ended && !errors.codes.empty(); }));
    EXPECT_EQ(endCode, 942);
    EXPECT_EQ(errors.codes, std::vector<Integer>{942});
    EXPECT_EQ(errors.texts, std::vector<String>{u"ORA-00942: table or view does not exist"});
}

TEST(OraNonBlocking, SuccessfulWorkerCompletesQuietly) {
    TApplicationErrors errors;
    TOCIConnection connection;
    std::atomic<bool> ran = false;
    bool ended = false;
    std::exception_ptr seen = std::make_exception_ptr(0);
    connection.RunThread([&] { ran = true; }, [&](std::exception_ptr e) {
        ended = true;
        seen = e;
    });
    ASSERT_TRUE(PumpUntil("the completion", [&] { return ended; }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(seen, nullptr);
    EXPECT_TRUE(errors.codes.empty());
}

// Both completions are queued; stopping the first takes out only its own message.
TEST(OraNonBlocking, StoppingOneWorkerRemovesOnlyItsCompletion) {
    TOCIConnection connection;
    std::vector<int> ended;
    std::atomic<int> done = 0;
    TExecThread* first = connection.RunThread([&] { ++done; }, [&](std::exception_ptr) { ended.push_back(1); });
    TExecThread* second = connection.RunThread([&] { ++done; }, [&](std::exception_ptr) { ended.push_back(2); });
    ASSERT_TRUE(qv::test::AwaitCondition("both workers to finish", [&] { return first->Finished() && second->Finished(); }));
    EXPECT_TRUE(connection.StopThread(first, true));
    EXPECT_EQ(first, nullptr);
    ASSERT_TRUE(PumpUntil("the second completion", [&] { return !ended.empty(); }));
    // Both completions were posted before the stop: nothing more can come.
    ProcessOraUtilMessages();
    EXPECT_EQ(ended, std::vector<int>{2});
}

// A worker stopped while it still runs is left to run out; its completion never arrives.
TEST(OraNonBlocking, StoppedRunningWorkerNeverCompletes) {
    TOCIConnection connection;
    std::atomic<bool> release = false;
    bool ended = false;
    TExecThread* worker = connection.RunThread(
        [&] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&](std::exception_ptr) { ended = true; });
    TExecThread* stopped = worker;
    connection.StopThread(worker, true);
    release = true;
    // Only pumping frees a stopped worker, so it is still there to ask.
    ASSERT_TRUE(qv::test::AwaitCondition("the stopped worker to run out", [&] { return stopped->Finished(); }));
    ProcessOraUtilMessages();
    EXPECT_FALSE(ended);
}

class OraNonBlockingCommandTest : public OraDirectTest {
protected:
    void SetUp() override {
        OraDirectTest::SetUp();
        StartListener();
        c = Connected();
    }
    TOCIConnection* c = nullptr;
};

TEST_F(OraNonBlockingCommandTest, ExecutionCompletesOnTheUserInterfaceThread) {
    TCommandPtr cmd = NewCommand(c, u"begin :x := 6 * 7; end;");
    TOraParamDesc* x = cmd->FindParam(u"x");
    x->SetParamType(pdOutput);
    x->SetDataType(dcInt32);
    cmd->SetProp(prNonBlocking, true);
    std::vector<bool> results;
    cmd->SetAfterExecute([&](bool ok) { results.push_back(ok); });
    cmd->Execute(1);
    ASSERT_TRUE(PumpUntil("the execution to complete", [&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(x->GetItemAsInteger(1), 42);
    EXPECT_FALSE(cmd->Executing());
    EXPECT_EQ(cmd->ExecThread(), nullptr);
}

TEST_F(OraNonBlockingCommandTest, ExecutionErrorReachesTheApplication) {
    TApplicationErrors errors;
    TCommandPtr cmd = NewCommand(c, u"SELECT * FROM no_such_table");
    cmd->SetProp(prNonBlocking, true);
    std::vector<bool> results;
    cmd->SetAfterExecute([&](bool ok) { results.push_back(ok); });
    cmd->Execute(1);
    ASSERT_TRUE(PumpUntil("the failed execution and its report", [&] { return !results.empty() && !errors.codes.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(errors.codes, std::vector<Integer>{942});
}

TEST_F(OraNonBlockingCommandTest, RefusedWithoutThreadSafety) {
    c->SetProp(prThreadSafety, false);
    TCommandPtr cmd = NewCommand(c, u"begin null; end;");
    cmd->SetProp(prNonBlocking, true);
    try {
        cmd->Execute(1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Session must be Thread Safety");
    }
    EXPECT_FALSE(cmd->Executing());
}

TEST_F(OraNonBlockingCommandTest, BreakExecEndsASlowCall) { ExpectABreakEndsASlowCall(c); }

TEST_F(OraNonBlockingCommandTest, HardBreakEndsASlowCall) {
    TApplicationErrors errors;
    std::vector<bool> results;
    TCommandPtr cmd;
    ASSERT_TRUE(StartASlowCall(c, results, cmd));
    cmd->HardBreak();
    // A call left to run out would succeed.
    ASSERT_TRUE(PumpUntil("the broken execution to complete", [&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_FALSE(cmd->Executing());
}

// A server that answers the break but never the reset that must follow would keep the call
// going for ever: the break finds the call still waiting at the end of its wait and gives the
// connection up, which ends the call with a failure. Then the command is freed, or its session
// disconnected; neither may touch what the ended call left (AddressSanitizer watches).
TEST_F(OraNonBlockingCommandTest, FreedWhileAGivenUpCallStillRuns) {
    using HS = THostileServer;
    enum class Freed { Command, Session };
    const struct {
        const char* name;
        Freed freed;
    } rows[] = {{"the command freed", Freed::Command}, {"the session disconnected", Freed::Session}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The ended call's error goes to the application's handler.
        TApplicationErrors errors;
        HS server({HS::Accept(), HS::Relay(uint16_t(listener->Port()), false), HS::ReadPacket(),
                   HS::Send(HS::Marker(1)), HS::Silent()});
        TOCIConnection* held = NewConnection();
        held->SetServer(Utf8ToString(server.ConnectText()));
        held->Connect(String());
        TCommandPtr cmd = NewCommand(held, u"begin null; end;");
        cmd->SetProp(prNonBlocking, true);
        std::vector<bool> results;
        cmd->SetAfterExecute([&](bool ok) { results.push_back(ok); });
        cmd->Prepare();
        server.Arm();
        cmd->Execute(1);
        ASSERT_TRUE(server.WaitTriggered(qv::test::HangLimitMs())) << "the execute never reached the server";
        // Should HardBreak wait for the held call itself, stopping the server ends the wait.
        std::atomic<bool> returned = false;
        ::testing::AssertionResult awaited = ::testing::AssertionSuccess();
        std::thread watchdog([&] {
            awaited = qv::test::AwaitCondition("HardBreak to give the held call up", [&] { return returned.load(); });
            if (!awaited) server.Stop();
        });
        cmd->HardBreak();
        returned = true;
        watchdog.join();
        EXPECT_TRUE(awaited);
        ASSERT_TRUE(PumpUntil("the broken call to complete", [&] { return !results.empty(); }));
        EXPECT_EQ(results, std::vector<bool>{false});
        EXPECT_EQ(errors.codes, std::vector<Integer>{12571});
        EXPECT_FALSE(cmd->Executing());
        if (row.freed == Freed::Command) {
            cmd.reset();
        } else {
            try {
                held->Disconnect();
            } catch (const Exception&) {
                // The session was given up to end the call: its logoff cannot reach the server.
            }
            EXPECT_FALSE(held->GetConnected());
            cmd.reset();
        }
        // The call completed once; nothing arrives after it.
        ProcessOraUtilMessages();
        EXPECT_EQ(results, std::vector<bool>{false});
    }
}

// The worker prepares (the connection's lock, then the command's), binds and executes (the
// command's lock, then the connection's) while this thread keeps reading the cursor state;
// every execution completes and every state read is one the command can be in.
TEST_F(OraNonBlockingCommandTest, StateReadWhileTheWorkerPreparesBindsAndExecutes) {
    TCommandPtr cmd = NewCommand(c, u"SELECT DNAME FROM DEPT WHERE DEPTNO = :n");
    cmd->FindParam(u"n")->SetDataType(dcInt32);
    cmd->FindParam(u"n")->SetValue(Variant(20));
    cmd->SetProp(prNonBlocking, true);
    std::vector<bool> results;
    cmd->SetAfterExecute([&](bool ok) { results.push_back(ok); });
    constexpr std::size_t runs = 20;
    Integer reads = 0;
    for (std::size_t run = 1; run <= runs; ++run) {
        cmd->Execute(1);
        ASSERT_TRUE(PumpUntil("execution " + std::to_string(run), [&] {
            const TCursorState state = cmd->GetCursorState();
            EXPECT_GE(state, csInactive);
            EXPECT_LE(state, csFetched);
            ++reads;
            return results.size() == run;
        }));
    }
    EXPECT_EQ(results, std::vector<bool>(runs, true));
    EXPECT_GE(reads, Integer(runs));
    EXPECT_EQ(cmd->GetCursorState(), csInactive) << "prepared by the execution, unprepared after it";
}
