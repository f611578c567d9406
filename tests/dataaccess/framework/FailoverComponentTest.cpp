// Failover of the connection component over a driver fixture: the central error handler's
// decisions as a table, then lost sessions end to end through a transaction start.
#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "tests/dataaccess/framework/ComponentSuite.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using FailoverComponent = TComponentSuite;

// A fatal error as a driver raises it for a lost session.
class ELostSession : public EDAError {
public:
    // The error carries its own answer to IsFatalError instead of deriving it from the code. Code
    // 3 is therefore the same in both cases, and the one non-fatal row of the table differs in
    // nothing but this flag.
    explicit ELostSession(bool Fatal = true) : EDAError(3, u"session lost"), FFatal(Fatal) {}
    bool IsFatalError() const override { return FFatal; }

private:
    bool FFatal;
};

// One row of the decision table: the first members set up the connection and the error, the rest
// are what the handler must hand back and leave behind. In each row ErrorEvent equals Fail, so
// OnError is expected exactly when the error goes on to the caller.
struct TDecisionCase {
    const char* Name;
    bool LocalFailover;
    TConnLostCause Operation;        // pushed on the failover stack (clUnknown: nothing)
    // Kept apart from rmRaise because having no handler is a case of its own: the default mode of
    // the operation then decides, and it holds for attempt 0 only.
    std::optional<TRetryMode> Answer;  // OnConnectionLost's answer; none: no handler
    Integer Attempt;
    bool ActiveTransaction;  // a transaction that cannot be restored is running
    bool Fatal;
    // Expected:
    bool Reconnect, Reexecute, Fail;
    // clUnknown is expected where no operation qualifies for failover, even if one was pushed, as
    // in the row with a running transaction.
    TConnLostCause Cause;
    bool HandlerCalled, ErrorEvent, StaysConnected;
};

// Calls the error handler directly with a hand-made error, so no session is really lost and no
// reconnect is carried out; only the decision is checked. With clOpen and no handler, attempt 0
// gives reconnect and reexecute without fail, while attempt 1 gives fail alone.
TEST_P(FailoverComponent, ProcessComponentErrorDecisions) {
    const TDecisionCase cases[] = {
        // Without local failover nothing is pushed, nothing is asked and nothing reconnects.
        {"failover off: closed and raised", false, clOpen, rmReconnectExecute, 0, false, true,  //
         false, false, true, clUnknown, false, true, false},
        {"unknown operation defaults to raise", true, clUnknown, std::nullopt, 0, false, true,  //
         false, false, true, clUnknown, false, true, false},
        {"execute defaults to raise", true, clExecute, std::nullopt, 0, false, true,  //
         false, false, true, clExecute, false, true, false},
        {"open defaults to repeat", true, clOpen, std::nullopt, 0, false, true,  //
         true, true, false, clOpen, false, false, true},
        {"handler answers reconnect", true, clTransStart, rmReconnect, 0, false, true,  //
         true, false, true, clTransStart, true, true, true},
        {"a lost connect completes on reconnect", true, clConnect, rmReconnect, 0, false, true,  //
         true, true, false, clConnect, true, false, true},
        {"handler answers raise", true, clOpen, rmRaise, 0, false, true,  //
         false, false, true, clOpen, true, true, false},
        {"no handler: the default holds for the first attempt only", true, clOpen, std::nullopt, 1, false, true,  //
         false, false, true, clOpen, false, true, true},
        {"a handler still decides later attempts", true, clOpen, rmReconnectExecute, 1, false, true,  //
         true, true, false, clOpen, true, false, true},
        {"a running transaction that cannot be restored", true, clOpen, std::nullopt, 0, true, true,  //
         false, false, true, clUnknown, false, true, false},
        {"a connection apply goes on without restorable transactions", true, clConnectionApply, std::nullopt, 0,
         true, true,  //
         true, true, false, clConnectionApply, false, false, true},
        {"an error that is not fatal", true, clOpen, rmReconnectExecute, 0, false, false,  //
         false, false, true, clUnknown, false, true, true},
    };
    for (const TDecisionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row gets a connection of its own, because handlers, options, a started transaction
        // and a session marked invalid would otherwise carry over into the next row.
        TCustomDAConnection* connection = NewConnection();
        connection->SetConnected(true);
        connection->Options()->SetLocalFailover(c.LocalFailover);
        if (c.ActiveTransaction) connection->StartTransaction();
        bool handlerCalled = false, errorEvent = false;
        TConnLostCause reported = clUnknown;
        // The handler is installed only for rows with an answer; a handler that left Mode
        // untouched would still count as asked and would hide the default path.
        if (c.Answer)
            connection->SetOnConnectionLost([&](TObject*, TComponent*, TConnLostCause Cause, TRetryMode& Mode) {
                handlerCalled = true;
                reported = Cause;
                Mode = *c.Answer;
            });
        connection->SetOnError([&](TObject*, EDAError&, bool&) { errorEvent = true; });
        // The table uses clUnknown for an empty stack, so nothing is pushed for it.
        if (c.Operation != clUnknown) connection->BeginFailoverOperation(c.Operation, true);

        ELostSession error(c.Fatal);
        error.SetComponent(connection);
        // The out parameters start with values a caller could hold. On a later attempt reconnect
        // comes in as true, so the row that fails at attempt 1 also proves that it is cleared. The
        // cause starts as clExecute so that an expected clUnknown must have been written.
        bool fail = true, reconnect = c.Attempt > 0, reexecute = false;
        TConnLostCause cause = clExecute;
        connection->ProcessComponentError(error, fail, reconnect, reexecute, c.Attempt, cause);
        // Runs for rows that pushed nothing as well; ending an operation on an empty stack leaves
        // the count at 0.
        connection->EndFailoverOperation();

        EXPECT_EQ(reconnect, c.Reconnect);
        EXPECT_EQ(reexecute, c.Reexecute);
        EXPECT_EQ(fail, c.Fail);
        EXPECT_EQ(cause, c.Cause);
        EXPECT_EQ(handlerCalled, c.HandlerCalled);
        if (handlerCalled) {
            EXPECT_EQ(reported, c.Cause);
        }
        EXPECT_EQ(errorEvent, c.ErrorEvent);
        EXPECT_EQ(connection->Connected(), c.StaysConnected);
        // A fatal error must mark the driver's session invalid even in rows where Connected()
        // stays true, since those still hold the dead session until a reconnect. The session
        // object may be gone after a close, hence the null check.
        if (c.Fatal && connection->IConnection()) {
            EXPECT_FALSE(connection->IConnection()->IsValid());
        }
        EXPECT_EQ(connection->OperationsStack().Count(), 0);
        connection->Free();
    }
}

// clTransStart defaults to reconnect and repeat, so a start that meets a dead session succeeds
// without the caller noticing. The counters make sure that the repeat leaves one start, not two.
TEST_P(FailoverComponent, LostSessionInStartTransactionReconnectsAndStartsOnce) {
    F->ExecRaw(u"CREATE TABLE T (ID INTEGER)");
    TCustomDAConnection* connection = NewConnection();
    connection->Options()->SetLocalFailover(true);
    connection->SetConnected(true);
    Integer afterConnect = 0, started = 0;
    // Set after the first connect, so the counter sees the reconnect alone, whereas ConnectCount()
    // below includes both and reaches 2.
    connection->SetAfterConnect([&](TObject*) { ++afterConnect; });
    TREZevivoUtils::GetDefaultTransaction(connection)->SetOnStart([&](TObject*) { ++started; });
    F->BreakSessions();
    // Events of the first connect are dropped so that the trace holds just what the start below
    // produces.
    F->ClearMonitorEvents();

    connection->StartTransaction();
    EXPECT_TRUE(connection->InTransaction());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(afterConnect, 1);  // the reconnect fires AfterConnect
    EXPECT_EQ(F->ConnectCount(), 2);
    Integer traced = 0;
    // Each comparison adds 0 or 1. A sum of 1 means the failed first try left no completed start
    // in the trace.
    for (const String& event : F->MonitorEvents()) traced += event == u"TRStart after";
    EXPECT_EQ(traced, 1);
    EXPECT_EQ(connection->OperationsStack().Count(), 0);

    // A committed row, read back through the fixture, shows that the repeated start opened a real
    // transaction on the new session.
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (1)");
    connection->Commit();
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T").AsInteger(), 1);
}

// The session is lost and the server stays away: the error the caller sees is the original one.
void ExpectSessionLost(const std::function<void()>& Call) {
    // EFailOver is the signal that makes the failover bracket repeat its body, so it must not
    // reach a caller. The failures recorded here do not stop the test, and the checks after the
    // call still run.
    try {
        Call();
        ADD_FAILURE() << "no error";
    } catch (const EFailOver&) {
        ADD_FAILURE() << "EFailOver escaped";
    } catch (const EDAError& e) {
        EXPECT_TRUE(e.IsFatalError()) << e.what();
    }
}

// Without a handler the default mode allows a single reconnect. When that is refused, the next
// decision is made at a later attempt, where the default no longer holds, and the error is raised.
TEST_P(FailoverComponent, ServerGoneWithoutHandlerTriesOnceThenRaises) {
    TCustomDAConnection* connection = NewConnection();
    connection->Options()->SetLocalFailover(true);
    connection->SetConnected(true);
    Integer errors = 0;
    connection->SetOnError([&](TObject*, EDAError&, bool&) { ++errors; });
    F->StopServer();
    // Read after the server stops and before the start, so the difference is the number of
    // reconnects tried by the failover alone.
    const Integer attempts = F->ConnectAttemptCount();

    ExpectSessionLost([&] { connection->StartTransaction(); });
    EXPECT_EQ(F->ConnectAttemptCount(), attempts + 1);
    EXPECT_FALSE(connection->Connected());
    EXPECT_FALSE(connection->InTransaction());
    // The lost session and the refused reconnect together are reported to OnError once.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(connection->OperationsStack().Count(), 0);

    // Once the server is back the connection works again.
    F->StartServer();
    connection->SetConnected(true);
    connection->StartTransaction();
    connection->Rollback();
}

// The handler is asked again after each refused connect. The lost start asks once and connect 1 is
// refused, which repeats for connects 2 and 3; the fourth answer leads to the connect that
// succeeds, giving 4 questions and 4 attempts.
TEST_P(FailoverComponent, ReconnectAnswerRetriesUntilTheServerReturns) {
    TCustomDAConnection* connection = NewConnection();
    connection->Options()->SetLocalFailover(true);
    connection->SetConnected(true);
    std::vector<TConnLostCause> asked;
    connection->SetOnConnectionLost([&](TObject*, TComponent* Component, TConnLostCause Cause, TRetryMode& Mode) {
        EXPECT_EQ(Component, connection);
        asked.push_back(Cause);
        Mode = rmReconnect;
    });
    F->BreakSessions();
    F->RefuseConnects(3);
    const Integer attempts = F->ConnectAttemptCount();

    // rmReconnect re-establishes the session and raises the error itself.
    ExpectSessionLost([&] { connection->StartTransaction(); });
    // The cause stays clTransStart throughout: a refused reconnect is still reported as the
    // operation that was interrupted, not as clConnect.
    EXPECT_EQ(asked, std::vector<TConnLostCause>(4, clTransStart));
    EXPECT_EQ(F->ConnectAttemptCount(), attempts + 4);
    EXPECT_TRUE(connection->Connected());
    // rmReconnect does not repeat the operation, so the session is back but the caller has to
    // start the transaction again.
    EXPECT_FALSE(connection->InTransaction());
    connection->StartTransaction();
    EXPECT_TRUE(connection->InTransaction());
}

// LocalFailover is left at its default, which this test relies on being off. The handler is
// installed to show that it is not consulted.
TEST_P(FailoverComponent, WithoutLocalFailoverTheSessionClosesAndRaises) {
    TCustomDAConnection* connection = NewConnection();
    connection->SetConnected(true);
    bool asked = false;
    connection->SetOnConnectionLost([&](TObject*, TComponent*, TConnLostCause, TRetryMode&) { asked = true; });
    F->BreakSessions();
    const Integer attempts = F->ConnectAttemptCount();
    ExpectSessionLost([&] { connection->StartTransaction(); });
    EXPECT_FALSE(asked);
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(F->ConnectAttemptCount(), attempts);
}

// Repeating only the second insert on a new session would silently lose the first one, so the loss
// has to end the whole transaction.
TEST_P(FailoverComponent, LostSessionResetsTheRunningTransaction) {
    F->ExecRaw(u"CREATE TABLE T (ID INTEGER)");
    TCustomDAConnection* connection = NewConnection();
    connection->Options()->SetLocalFailover(true);
    connection->SetConnected(true);
    connection->StartTransaction();
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (1)");
    F->BreakSessions();
    // A running transaction cannot be restored: the loss is reported, not repeated.
    ExpectSessionLost([&] { TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (2)"); });
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_FALSE(connection->Connected());
    // The start counter has to drop to zero together with the session, and the uncommitted first
    // row must not be in the table.
    EXPECT_EQ(TREZevivoUtils::GetDefaultTransaction(connection)->TrStartCount(), 0);
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T").AsInteger(), 0);
}

// Every TEST_P above runs once for each fixture factory listed here.
INSTANTIATE_TEST_SUITE_P(SQLite, FailoverComponent, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));

}  // namespace
