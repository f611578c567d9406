// The steps of a dataset on a session in disconnected mode, each losing the connection at one
// of its replies. Such a step holds the connection only while it runs: the release that ends it
// logs off, and a loss met there must end the step with the lost connection's error, as a loss
// met anywhere else in it does; the session connects again for the next step.
#include "OraLostConnectionSweep.h"
#include "OraQuerySupport.h"

#include "dataaccess/framework/REZevivoMetaData.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraSQL.h"
#include "tests/support/ServerAnswerWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

class OraLostConnectionStepsTest : public OraQueryTest {
protected:
    void SetUp() override {
        OraQueryTest::SetUp();
        lean = NewSession();
        lean->Options()->SetDisconnectedMode(true);
        // Every server here answers or closes: no time-out is waited for.
        lean->Options()->SetConnectionTimeout(qv::test::NoConnectTimeout);
    }
    void TearDown() override {
        listener->SetFaults({});
        OraQueryTest::TearDown();
        DropTables();
    }

    static void DropTables() {
        for (const char* table : {"STEPS", "STEP_LINES"}) {
            try {
                engine->DropTable("SCOTT", table);
            } catch (const std::exception&) {
                // The first run finds none.
            }
        }
    }
    // The tables as each run of a step finds them, whatever the run before changed.
    static void FillTables() {
        DropTables();
        engine->CreateTable("SCOTT", TableDef{"STEPS",
                                              {{"ID", OraType::Number, 6, 0}, {"NAME", OraType::Varchar2, 20}},
                                              {{"STEPS_PK", 'P', {"ID"}}}});
        OraTableWriter steps(*engine, "SCOTT", "STEPS");
        for (int n = 1; n <= 3; ++n)
            steps.Append({OraValue::Integer(n), OraValue::String("step " + std::to_string(n))});
        engine->CreateTable("SCOTT", TableDef{"STEP_LINES",
                                              {{"ID", OraType::Number, 6, 0},
                                               {"STEP_ID", OraType::Number, 6, 0},
                                               {"TEXT", OraType::Varchar2, 20}},
                                              {{"STEP_LINES_PK", 'P', {"ID"}}}});
        OraTableWriter lines(*engine, "SCOTT", "STEP_LINES");
        for (int n = 1; n <= 6; ++n)
            lines.Append({OraValue::Integer(n), OraValue::Integer((n + 1) / 2),
                          OraValue::String("line " + std::to_string(n))});
    }

    TOraQuery* StepsQuery() {
        TOraQuery* q = Query(u"SELECT ID, NAME FROM STEPS ORDER BY ID", lean);
        q->Open();
        return q;
    }

    // A step: what its dataset does on a connected stand-in first (its rows all fetched, so no
    // use of the connection is held between the steps), then the step.
    struct Step {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> run;
    };
    std::vector<Step> Steps() {
        return {
            {"open fetching on demand, walk and close",
             [] {},
             [this] {
                 TOraQuery* q = Query(u"SELECT ID, NAME FROM STEPS ORDER BY ID", lean);
                 q->SetFetchRows(2);
                 q->Open();
                 EXPECT_EQ(IdsWalkedForwards(q), (std::vector<Integer>{1, 2, 3}));
                 q->Close();
             }},
            {"open fetching on demand, closed with rows still to fetch",
             [] {},
             [this] {
                 TOraQuery* q = Query(u"SELECT ID, NAME FROM STEPS ORDER BY ID", lean);
                 q->SetFetchRows(2);
                 q->Open();
                 q->Close();
             }},
            {"field definitions read",
             [] {},
             [this] {
                 TOraQuery* q = Query(u"SELECT ID, NAME FROM STEPS ORDER BY ID", lean);
                 q->FieldDefs()->Update();
                 EXPECT_EQ(q->FieldDefs()->Count(), 2);
             }},
            {"non-blocking open fetching all",
             [] {},
             [this] {
                 TOraQuery* q = Query(u"SELECT ID, NAME FROM STEPS ORDER BY ID", lean);
                 q->SetFetchRows(2);
                 q->SetNonBlocking(true);
                 q->SetFetchAll(true);
                 q->Open();
                 auto* rs = dynamic_cast<TOCIRecordSet*>(q->IRecordSet());
                 ASSERT_TRUE(PumpUntil("the worker to end", [&] {
                     return !q->Active() || (!rs->WorkerRunning() && q->Fetched());
                 }));
                 if (!q->Active()) return;
                 // A loss the worker met keeps the rows fetched before it, as a disconnect in
                 // this mode does, and is told to the application.
                 const std::vector<Integer> ids = IdsWalkedForwards(q);
                 const std::vector<Integer> all{1, 2, 3};
                 if (faulted)
                     EXPECT_TRUE(ids.size() <= all.size() && std::equal(ids.begin(), ids.end(), all.begin()));
                 else
                     EXPECT_EQ(ids, all);
                 q->Close();
             }},
            {"refresh",
             [this] { steps = StepsQuery(); },
             [this] { steps->Refresh(); }},
            {"refresh of the changed records",
             [this] { steps = StepsQuery(); },
             [this] { steps->RefreshChangedRecords(); }},
            {"detail refreshed as its master moves",
             [this] {
                 steps = StepsQuery();
                 auto* source = new TDataSource(steps);
                 source->SetDataSet(steps);
                 lines = Query(u"SELECT ID, TEXT FROM STEP_LINES WHERE STEP_ID = :ID ORDER BY ID", lean);
                 lines->SetMasterSource(source);
                 lines->Open();
             },
             [this] {
                 steps->Next();
                 EXPECT_EQ(IdsWalkedForwards(lines), (std::vector<Integer>{3, 4}));
             }},
            {"update of the provider's delta",
             [this] {
                 steps = StepsQuery();
                 steps->SQLUpdate()->SetText(u"UPDATE STEPS SET NAME = :NAME WHERE ID = :OLD_ID");
                 steps->Edit();
                 steps->FieldByName(u"NAME")->SetAsString(u"delta");
             },
             [this] { EXPECT_TRUE(steps->ProviderUpdateRecord(ukModify, steps)); }},
            {"value read by the updater",
             [this] { steps = StepsQuery(); },
             [this] {
                 TDADataSetUpdater* updater = TREZevivoUtils::GetUpdater(steps);
                 EXPECT_EQ(updater->SelectDbValue(u"Value", u"SELECT 7 FROM DUAL").AsInteger(), 7);
             }},
            {"a command executed",
             [] {},
             [this] {
                 std::unique_ptr<TOraSQL, TFreeDeleter> command(new TOraSQL(nullptr));
                 command->SetSession(lean);
                 command->SQL()->SetText(u"UPDATE STEPS SET NAME = 'renamed' WHERE ID = 9");
                 command->Execute();
                 EXPECT_EQ(command->RowsAffected(), 0);
             }},
            {"a non-blocking command executed",
             [] {},
             [this] {
                 std::unique_ptr<TOraSQL, TFreeDeleter> command(new TOraSQL(nullptr));
                 command->SetSession(lean);
                 command->SetNonBlocking(true);
                 command->SQL()->SetText(u"UPDATE STEPS SET NAME = 'renamed' WHERE ID = 9");
                 command->Execute();
                 ASSERT_TRUE(PumpUntil("the run to end", [&] { return !command->Executing(); }));
             }},
            {"metadata read",
             [] {},
             [this] {
                 std::unique_ptr<TDAMetaData> meta(lean->CreateMetaData());
                 meta->SetMetaDataKind(u"tables");
                 meta->Restrictions()->Add(u"TABLE_NAME=STEPS");
                 meta->Open();
                 EXPECT_EQ(meta->FieldByName(u"TABLE_NAME")->AsString(), u"STEPS");
                 meta->Close();
             }},
        };
    }

    // Every run of a step starts as the first: from a disconnected session, with the tables as
    // they were.
    void Prepare(const Step& step) {
        listener->SetFaults({});
        queries.clear();
        steps = nullptr;
        lines = nullptr;
        lean->Disconnect();
        FillTables();
        step.prepare();
        ASSERT_FALSE(lean->Connected()) << step.name << ": the preparation holds the connection";
    }

    // The replies the step takes.
    int RepliesOf(const Step& step) {
        Prepare(step);
        listener->SetFaults({});
        faulted = false;
        EXPECT_EQ(RunOutcome(step.run), 0) << step.name << " goes through without a fault";
        EXPECT_FALSE(lean->Connected()) << step.name << " keeps the connection";
        return listener->Replies();
    }

    // Closes the connection at reply N of the step: the step ends in the lost connection's
    // error, and (with Check) the session works again.
    void LoseAtReply(const Step& step, int N, bool Check) {
        SCOPED_TRACE(std::string(step.name) + ", closed at reply " + std::to_string(N));
        Prepare(step);
        OraFaults faults;
        faults.closeAtReply = N;
        listener->SetFaults(faults);
        faulted = true;
        Integer code = 0;
        {
            TSafetyNet net(*listener);
            code = RunOutcome(step.run);
        }
        EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << code;
        EXPECT_FALSE(lean->Connected());
        listener->SetFaults({});
        if (!Check) return;
        TOraQuery* count = Query(u"SELECT COUNT(*) AS N FROM STEPS", lean);
        count->Open();
        EXPECT_EQ(count->FieldByName(u"N")->AsInteger(), 3);
        count->Close();
    }

    // The replies a connect takes.
    int RepliesOfTheConnect() {
        lean->Disconnect();
        listener->SetFaults({});
        lean->Connect();
        const int replies = listener->Replies();
        lean->Disconnect();
        return replies;
    }

    TOraSession* lean = nullptr;
    TOraQuery* steps = nullptr;
    TOraQuery* lines = nullptr;  // the detail of steps
    bool faulted = false;        // the run loses the connection
};

// The last reply of each step answers the logoff of the release that ends it.
TEST_F(OraLostConnectionStepsTest, TheReleaseEndingEachStepLosesTheConnection) {
    for (const Step& step : Steps()) {
        const int replies = RepliesOf(step);
        ASSERT_GT(replies, 0) << step.name;
        LoseAtReply(step, replies, true);
    }
}

// Every other reply of each step after its connect, lost in turn (the next run's preparation
// shows that the session connects again).
TEST_F(OraLostConnectionStepsTest, EveryReplyOfEachStepLost) {
    const int connect = RepliesOfTheConnect();
    for (const Step& step : Steps()) {
        const int replies = RepliesOf(step);
        ASSERT_GT(replies, connect + 1) << step.name;
        for (int n = connect + 1; n < replies; ++n) LoseAtReply(step, n, false);
    }
}

// A new record holds the connection only while it is entered: however it ends (posted,
// cancelled, dropped as its dataset closes or is freed), the session is disconnected again, and
// a loss the logoff that ends it meets is told by the step that ended it.
TEST_F(OraLostConnectionStepsTest, ANewRecordGivesTheConnectionBackAsItEnds) {
    const auto open = [this](bool Cached) {
        return [this, Cached] {
            steps = Query(u"SELECT ID, NAME FROM STEPS ORDER BY ID", lean);
            steps->SetCachedUpdates(Cached);
            steps->Open();
        };
    };
    const auto fill = [this] {
        steps->FieldByName(u"ID")->SetAsInteger(9);
        steps->FieldByName(u"NAME")->SetAsString(u"step 9");
    };
    struct Case {
        Step step;
        Integer rowsAfter;   // in the table once the step is done
        bool lossTold;       // a freed dataset cannot tell what its logoff met
    };
    const std::vector<Case> cases{
        {{"appended and cancelled", open(false), [&] { steps->Append(); fill(); steps->Cancel(); }}, 3, true},
        {{"appended and posted", open(false), [&] { steps->Append(); fill(); steps->Post(); }}, 4, true},
        {{"appended, posted and applied", open(true),
          [&] {
              steps->Append();
              fill();
              steps->Post();
              steps->ApplyUpdates();
          }},
         4, true},
        {{"inserted and closed", open(false), [&] { steps->Insert(); fill(); steps->Close(); }}, 3, true},
        {{"inserted and freed", open(false),
          [&] {
              steps->Insert();
              fill();
              auto owned = std::find_if(queries.begin(), queries.end(), [&](auto& q) { return q.get() == steps; });
              ASSERT_NE(owned, queries.end());
              queries.erase(owned);
              steps = nullptr;
          }},
         3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step.name);
        const int replies = RepliesOf(c.step);
        TOraQuery* count = Query(u"SELECT COUNT(*) AS N FROM STEPS", lean);
        count->Open();
        EXPECT_EQ(count->FieldByName(u"N")->AsInteger(), c.rowsAfter);
        count->Close();
        EXPECT_FALSE(lean->Connected()) << "a query after it keeps the connection";
        if (!c.lossTold) continue;
        LoseAtReply(c.step, replies, false);
        // The session connects again, for the next step only.
        TOraQuery* after = Query(u"SELECT COUNT(*) AS N FROM STEPS", lean);
        after->Open();
        EXPECT_EQ(after->FieldByName(u"N")->AsInteger(), c.rowsAfter);
        after->Close();
        EXPECT_FALSE(lean->Connected());
    }
}

}  // namespace
