// Steps that end an operation and call code of the application (a session's disconnect
// events, the wait hooks) against the stand-in: when such a step raises, its error reaches the
// caller of the operation, and what it ends is ended so that the next call behaves as the first.
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraDataSetService.h"
#include "platform/rtl/Strings.h"

#include <functional>
#include <string>
#include <vector>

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

// A step that went through and whose closing logoff runs a disconnect event that raises is
// finished before the event's error is told: the edit stored or cancelled with the dataset
// browsing (one left editing would store the record again when the user posts once more), the
// row locked, the transaction ended. Made from inside the caller's own catch block, the step
// tells the same. The next run is clean and logs off.
TEST_F(OraRaisingClosingStepTest, AStepWhoseLogoffEventRaisesIsDoneBeforeTheEventsErrorIsTold) {
    engine->CreateTable("SCOTT", TableDef{"RAISED_STEPS",
                                          {{"ID", OraType::Number, 6, 0}, {"NAME", OraType::Varchar2, 20}},
                                          {{"RAISED_STEPS_PK", 'P', {"ID"}}}});
    auto drop = Finally([] { engine->DropTable("SCOTT", "RAISED_STEPS"); });
    {
        OraTableWriter rows(*engine, "SCOTT", "RAISED_STEPS");
        for (int n = 1; n <= 2; ++n) rows.Append({OraValue::Integer(n), OraValue::String("step " + std::to_string(n))});
    }
    TOraSession* s = DisconnectedModeSession();
    TRaisingOnce event;
    TOraQuery* q = Query(u"SELECT ID, NAME FROM RAISED_STEPS ORDER BY ID", s);
    q->SetLockMode(lmPessimistic);
    q->Open();
    const auto storedName = [this] {
        return QueryTexts(session->OCIConnection(), u"SELECT NAME FROM RAISED_STEPS WHERE ID = 1");
    };
    Integer edits = 0;
    String posted = u"step 1";
    const auto edit = [&] {
        q->First();
        q->Edit();
        q->FieldByName(u"NAME")->SetAsString(u"edit " + IntToStr(++edits));
    };
    // What the other session (the fixture's own, connected) meets as it changes the first row:
    // 0, or the code of the Oracle error that refused it (54: another session holds the row).
    const auto OtherSessionChangeCode = [this] {
        try {
            session->ExecSQL(u"UPDATE RAISED_STEPS SET NAME = NAME WHERE ID = 1");
        } catch (const EOraError& e) {
            return e.ErrorCode();
        }
        // Its statements do not commit themselves.
        session->OCIConnection()->GetInternalTransaction()->Commit();
        return Integer(0);
    };
    const auto browsingStored = [&] {
        EXPECT_EQ(q->State(), dsBrowse);
        EXPECT_EQ(q->FieldByName(u"NAME")->AsString(), posted);
        EXPECT_EQ(storedName(), std::vector<String>{posted});
    };
    struct StepCase {
        const char* what;
        std::function<void()> run;
        std::function<void()> expectDone;
    };
    const std::vector<StepCase> cases{
        {"edit posted",
         [&] {
             edit();
             posted = q->FieldByName(u"NAME")->AsString();
             q->Post();
         },
         browsingStored},
        {"edit cancelled",
         [&] {
             edit();
             q->Cancel();
         },
         browsingStored},
        // The lock holds the connection until the unlock, whose logoff meets the event; the
        // other session meets the row held under the lock, and free once the unlock is done.
        {"row locked and unlocked",
         [&] {
             q->First();
             q->Lock();
             EXPECT_EQ(OtherSessionChangeCode(), 54) << "the row is not locked";
             q->UnLock();
         },
         [&] {
             browsingStored();
             EXPECT_EQ(OtherSessionChangeCode(), 0) << "the row is still locked";
         }},
        {"transaction committed",
         [&] {
             s->StartTransaction();
             s->ExecSQL(u"UPDATE RAISED_STEPS SET NAME = NAME WHERE ID = 2");
             s->Commit();
         },
         [&] { EXPECT_FALSE(s->InTransaction()); }},
        {"ping", [&] { s->Ping(); }, [] {}},
    };
    const auto inCatchBlock = [](const std::function<void()>& Run) {
        try {
            throw Exception(u"the caller's own error");
        } catch (const Exception&) {
            Run();
        }
    };
    for (const bool before : {true, false}) {
        s->SetBeforeDisconnect(nullptr);
        s->SetAfterDisconnect(nullptr);
        if (before)
            s->SetBeforeDisconnect([&](TObject*) { event.Call(); });
        else
            s->SetAfterDisconnect([&](TObject*) { event.Call(); });
        for (const bool inside : {false, true}) {
            for (const StepCase& k : cases) {
                SCOPED_TRACE(std::string(k.what) + (before ? ", BeforeDisconnect" : ", AfterDisconnect") +
                             (inside ? ", inside a catch block" : ""));
                const auto made = [&] {
                    if (inside)
                        inCatchBlock(k.run);
                    else
                        k.run();
                };
                event.Arm();
                EXPECT_THROW(made(), ToldError);
                k.expectDone();
                EXPECT_NO_THROW(made());
                k.expectDone();
                EXPECT_FALSE(s->Connected());
                EXPECT_EQ(s->ConnectCount(), 0);
            }
        }
    }
}
