// Steps that end an operation and call code of the application (a session's disconnect
// events, the wait hooks) against the stand-in: when such a step raises, its error reaches the
// caller of the operation, and what it ends is ended so that the next call behaves as the first.
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraDataSetService.h"

#include <functional>

namespace {

struct ToldError : Exception {
    ToldError() : Exception(u"told by the application") {}
};

// Raises from the given call of the hook on, once.
class TRaisingOnce {
public:
    void Arm() { armed_ = true; }
    void Call() {
        ++calls_;
        if (std::exchange(armed_, false)) throw ToldError();
    }
    Integer Calls() const { return calls_; }

private:
    bool armed_ = false;
    Integer calls_ = 0;
};

struct OperationCase {
    const char* what;
    std::function<void()> run;
};

// Runs the armed operation, which must let the hook's error through, then runs it again unarmed.
void ExpectToldThenCleanRun(TRaisingOnce& hook, const OperationCase& k) {
    hook.Arm();
    EXPECT_THROW(k.run(), ToldError);
    EXPECT_NO_THROW(k.run());
}

}  // namespace

class OraRaisingClosingStepTest : public OraQueryTest {
protected:
    void TearDown() override {
        StopWaitProc = nullptr;
        OraQueryTest::TearDown();
    }
    // A session that connects for each operation and closes when it is done.
    TOraSession* DisconnectedModeSession() {
        TOraSession* s = NewSession();
        s->Options()->SetDisconnectedMode(true);
        return s;
    }
};

// A disconnect the operation made itself tells BeforeDisconnect, which may raise and so keep
// the session open; the session's use is counted back all the same, so the next operation
// closes it.
TEST_F(OraRaisingClosingStepTest, AnOperationConnectingForItselfLetsTheDisconnectEventsErrorThrough) {
    TOraSession* s = DisconnectedModeSession();
    TRaisingOnce event;
    s->SetBeforeDisconnect([&](TObject*) { event.Call(); });
    TOraQuery* counted = Query(u"SELECT * FROM DEPT", s);
    const OperationCase cases[] = {
        {"ping", [&] { s->Ping(); }},
        {"record count",
         [&] {
             auto* service = static_cast<TCustomOraDataSetService*>(counted->DADataSetService());
             EXPECT_EQ(service->GetRecCount(), 3);
         }},
    };
    for (const OperationCase& k : cases) {
        SCOPED_TRACE(k.what);
        const Integer before = event.Calls();
        ExpectToldThenCleanRun(event, k);
        EXPECT_EQ(event.Calls(), before + 2);
        EXPECT_FALSE(s->Connected());
    }
}

// The wait hook's end is the application's own code; the rows and the pool are as a clean run
// leaves them.
TEST_F(OraRaisingClosingStepTest, AnOperationWaitingLetsTheStopHooksErrorThrough) {
    TRaisingOnce hook;
    StopWaitProc = [&] { hook.Call(); };
    TOraQuery* rows = Query(u"SELECT * FROM DEPT ORDER BY DEPTNO");
    rows->SetFetchRows(1);
    TOraSession* pooled = NewSession();
    pooled->SetPooling(true);
    const OperationCase cases[] = {
        {"last row",
         [&] {
             rows->Close();
             rows->Open();
             rows->Last();
             EXPECT_EQ(rows->FieldByName(u"DEPTNO")->AsInteger(), 30);
         }},
        {"pooled connect",
         [&] {
             pooled->Disconnect();
             TOraConnectionPoolManager::Clear();
             pooled->Connect();
             EXPECT_TRUE(pooled->Connected());
         }},
    };
    for (const OperationCase& k : cases) {
        SCOPED_TRACE(k.what);
        ExpectToldThenCleanRun(hook, k);
    }
}
