// The steps of a dataset (and a few of the session's own: a commit, a ping) on a session in
// disconnected mode, each losing the connection at one of its replies. Such a step holds the
// connection only while it runs: the release that ends it logs off, and a loss met there must
// end the step with the lost connection's error, as a loss met anywhere else in it does, also
// when the step is made inside a catch block of the caller's; the session connects again for
// the next step. A step that stores (a post, a delete, a cached apply) and meets the loss at a
// logoff after the server did its work finishes first: the change is settled in the dataset,
// and doing the step again stores or deletes nothing twice.
#include "OraLostConnectionSweep.h"
#include "OraQuerySupport.h"

#include "dataaccess/framework/REZevivoMetaData.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraSQL.h"
#include "platform/net/WinSocket.h"
#include "tests/support/ServerAnswerWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

// The notes the tables start with (read after the steps' rows).
constexpr std::size_t NotesAtStart = 1;

// What doing a step again may meet after the loss of its store's own reply.
enum class Doubt { None, Insert, InsertWithoutKey, Delete };

class OraLostConnectionStepsTest : public OraQueryTest {
protected:
    void SetUp() override {
        OraQueryTest::SetUp();
        lean = NewSession();
        lean->Options()->SetDisconnectedMode(true);
        // Every server here answers or closes: no time-out is waited for.
        lean->Options()->SetConnectionTimeout(qv::test::NoConnectTimeout);
        // Where the connects and the logoffs of a run fall among its replies; a server that
        // falls silent is given up after a short wait, which every connect sets anew.
        lean->SetBeforeConnect([this](TObject*) { connectFrom = listener->Replies(); });
        lean->SetAfterConnect([this](TObject*) {
            connectReplies.emplace_back(connectFrom, listener->Replies());
            if (silentServer) qv::test::SetServerAnswerWait(*lean, qv::test::SilentServerWaitMs);
        });
        lean->SetBeforeDisconnect([this](TObject*) { logoffFrom = listener->Replies(); });
    }
    void TearDown() override {
        listener->SetFaults({});
        OraQueryTest::TearDown();
        DropTables();
    }

    static void DropTables() {
        for (const char* table : {"STEPS", "STEP_LINES", "STEP_NOTES"}) {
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
        // No key: nothing at the server refuses a record stored twice.
        engine->CreateTable("SCOTT", TableDef{"STEP_NOTES", {{"TEXT", OraType::Varchar2, 20}}});
        OraTableWriter notes(*engine, "SCOTT", "STEP_NOTES");
        notes.Append({OraValue::String("note 1")});
    }

    // The query of the steps, open: the subject of the step that prepares it.
    TOraQuery* StepsQuery() {
        TOraQuery* q = Query(u"SELECT ID, NAME FROM STEPS ORDER BY ID", lean);
        q->Open();
        subject = q;
        return q;
    }

    // A step: what its dataset does on a connected stand-in first (its rows all fetched, so no
    // use of the connection is held between the steps), then the step, which names the dataset
    // it works on (subject). A loss leaves that dataset in one of the settled states, and in
    // the state the step leaves when the loss comes as it logs off; a step that stores does
    // what the user does again once told of the loss, and the tables are then as one run of the
    // step leaves them.
    struct Step {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> run;
        std::vector<TDataSetState> settled;
        std::function<void()> again = nullptr;
        // The store whose own reply may be lost after the server did it: the client cannot
        // tell that from a store never made, so doing it again meets the server's answer to a
        // second one. Only a loss at that reply may have the step done again end so.
        Doubt doubt = Doubt::None;
        // The store is made for good only by the commit that ends the step (the reply before
        // its logoff): a loss at the store's own reply takes the uncommitted row with it.
        bool storedByTheCommit = false;
    };
    // The query a step opens: its subject.
    TOraQuery* StepQuery() {
        TOraQuery* q = Query(u"SELECT ID, NAME FROM STEPS ORDER BY ID", lean);
        subject = q;
        return q;
    }
    // A post the user repeats when the record is still being edited.
    std::function<void()> PostAgain() {
        return [this] {
            if (steps->State() == dsEdit) steps->Post();
        };
    }
    void AppendStepNine() {
        steps->Append();
        steps->FieldByName(u"ID")->SetAsInteger(9);
        steps->FieldByName(u"NAME")->SetAsString(u"step 9");
        steps->Post();
    }
    // The notes, cached, with one note appended and posted (nothing stored yet).
    void NoteAppended() {
        steps = Query(u"SELECT TEXT FROM STEP_NOTES", lean);
        steps->SetCachedUpdates(true);
        steps->Open();
        subject = steps;
        steps->Append();
        steps->FieldByName(u"TEXT")->SetAsString(u"note 2");
        steps->Post();
    }
    // Cached steps, with step 9 appended and posted (nothing stored yet).
    void StepNineCached() {
        steps = Query(u"SELECT ID, NAME FROM STEPS ORDER BY ID", lean);
        steps->SetCachedUpdates(true);
        steps->Open();
        subject = steps;
        AppendStepNine();
    }
    // Applied again while changes are pending.
    std::function<void()> ApplyAgain() {
        return [this] {
            if (steps->UpdatesPending()) steps->ApplyUpdates();
        };
    }
    // Step 2 deleted again while the dataset still shows it.
    std::function<void()> DeleteAgain() {
        return [this] {
            if (steps->Locate(u"ID", Variant(Integer(2)), TLocateOptions{})) steps->Delete();
        };
    }
    std::vector<Step> Steps() {
        const std::vector<TDataSetState> openOrNot{dsInactive, dsBrowse};
        return {
            {"open fetching on demand, walk and close",
             [] {},
             [this] {
                 TOraQuery* q = StepQuery();
                 q->SetFetchRows(2);
                 q->Open();
                 EXPECT_EQ(IdsWalkedForwards(q), (std::vector<Integer>{1, 2, 3}));
                 q->Close();
             },
             openOrNot},
            {"open fetching on demand, closed with rows still to fetch",
             [] {},
             [this] {
                 TOraQuery* q = StepQuery();
                 q->SetFetchRows(2);
                 q->Open();
                 q->Close();
             },
             openOrNot},
            {"field definitions read",
             [] {},
             [this] {
                 TOraQuery* q = StepQuery();
                 q->FieldDefs()->Update();
                 EXPECT_EQ(q->FieldDefs()->Count(), 2);
             },
             {dsInactive}},
            {"non-blocking open fetching all",
             [] {},
             [this] {
                 TOraQuery* q = StepQuery();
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
             },
             openOrNot},
            {"refresh",
             [this] { steps = StepsQuery(); },
             [this] { steps->Refresh(); },
             openOrNot},
            {"refresh of the changed records",
             [this] { steps = StepsQuery(); },
             [this] { steps->RefreshChangedRecords(); },
             {dsBrowse}},
            {"detail refreshed as its master moves",
             [this] {
                 steps = StepsQuery();
                 auto* source = new TDataSource(steps);
                 source->SetDataSet(steps);
                 lines = Query(u"SELECT ID, TEXT FROM STEP_LINES WHERE STEP_ID = :ID ORDER BY ID", lean);
                 lines->SetMasterSource(source);
                 lines->Open();
                 subject = lines;
             },
             [this] {
                 steps->Next();
                 EXPECT_EQ(IdsWalkedForwards(lines), (std::vector<Integer>{3, 4}));
             },
             openOrNot},
            {"update of the provider's delta",
             [this] {
                 steps = StepsQuery();
                 steps->SQLUpdate()->SetText(u"UPDATE STEPS SET NAME = :NAME WHERE ID = :OLD_ID");
                 steps->Edit();
                 steps->FieldByName(u"NAME")->SetAsString(u"delta");
             },
             [this] { EXPECT_TRUE(steps->ProviderUpdateRecord(ukModify, steps)); },
             {dsEdit},
             [this] { steps->ProviderUpdateRecord(ukModify, steps); }},
            {"record appended and posted",
             [this] { steps = StepsQuery(); },
             [this] { AppendStepNine(); },
             {dsBrowse, dsInsert},
             [this] {
                 // Posted again while entered; entered again when it never was.
                 if (steps->State() == dsInsert)
                     steps->Post();
                 else if (steps->RecordCount() == 3)
                     AppendStepNine();
             },
             Doubt::Insert},
            {"record appended, posted and applied",
             [this] { StepNineCached(); },
             [this] { steps->ApplyUpdates(); },
             {dsBrowse},
             ApplyAgain(),
             Doubt::Insert},
            // The session's apply commits in a transaction of its own, whose end logs off.
            {"record appended, posted and applied through the session",
             [this] { StepNineCached(); },
             [this] { lean->ApplyUpdates({steps}); },
             {dsBrowse},
             [this] {
                 if (steps->UpdatesPending()) lean->ApplyUpdates({steps});
             },
             Doubt::Insert,
             true},
            {"record appended, posted and applied to a table without a key",
             [this] { NoteAppended(); },
             [this] { steps->ApplyUpdates(); },
             {dsBrowse},
             ApplyAgain(),
             Doubt::InsertWithoutKey},
            {"record deleted",
             [this] {
                 steps = StepsQuery();
                 steps->Next();
             },
             [this] { steps->Delete(); },
             {dsBrowse},
             DeleteAgain(),
             Doubt::Delete},
            {"record deleted and applied",
             [this] {
                 steps = Query(u"SELECT ID, NAME FROM STEPS ORDER BY ID", lean);
                 steps->SetCachedUpdates(true);
                 steps->Open();
                 subject = steps;
                 steps->Next();
                 steps->Delete();
             },
             [this] { steps->ApplyUpdates(); },
             {dsBrowse},
             ApplyAgain(),
             Doubt::Delete},
            {"record edited and posted",
             [this] { steps = StepsQuery(); },
             [this] {
                 steps->Edit();
                 steps->FieldByName(u"NAME")->SetAsString(u"edited");
                 steps->Post();
             },
             {dsBrowse, dsEdit},
             PostAgain()},
            {"value read by the updater",
             [this] { steps = StepsQuery(); },
             [this] {
                 TDADataSetUpdater* updater = TREZevivoUtils::GetUpdater(steps);
                 EXPECT_EQ(updater->SelectDbValue(u"Value", u"SELECT 7 FROM DUAL").AsInteger(), 7);
             },
             {dsBrowse}},
            {"a command executed",
             [] {},
             [this] { RenameStep(false); },
             {},
             [this] { RenameStep(false); }},
            {"a non-blocking command executed",
             [] {},
             [this] { RenameStep(true); },
             {},
             [this] { RenameStep(true); }},
            {"metadata read",
             [] {},
             [this] {
                 std::unique_ptr<TDAMetaData> meta(lean->CreateMetaData());
                 meta->SetMetaDataKind(u"tables");
                 meta->Restrictions()->Add(u"TABLE_NAME=STEPS");
                 meta->Open();
                 EXPECT_EQ(meta->FieldByName(u"TABLE_NAME")->AsString(), u"STEPS");
                 meta->Close();
             },
             {}},
            // The edit holds the connection from its lock to its post or cancel.
            {"record edited under a lock and posted",
             [this] { LockingStepsQuery(); },
             [this] { EditStepOne(true); },
             {dsBrowse, dsEdit},
             [this] {
                 // Posted again while edited; edited again when the edit never began.
                 if (steps->State() == dsEdit)
                     steps->Post();
                 else if (steps->FieldByName(u"NAME")->AsString() != u"edited")
                     EditStepOne(true);
             }},
            {"record edited under a lock and cancelled",
             [this] { LockingStepsQuery(); },
             [this] { EditStepOne(false); },
             {dsBrowse},
             [this] {
                 if (steps->State() == dsEdit) steps->Cancel();
             }},
            // The delete's lock and its statement run inside one connect.
            {"record deleted under a lock",
             [this] {
                 LockingStepsQuery();
                 steps->Next();
             },
             [this] { steps->Delete(); },
             {dsBrowse},
             DeleteAgain(),
             Doubt::Delete},
            // The lock holds the connection from Lock to UnLock: the server holds the row
            // meanwhile, and not after.
            {"record locked and unlocked",
             [this] { steps = StepsQuery(); },
             [this] {
                 steps->Next();
                 steps->Lock();
                 EXPECT_EQ(steps->FieldByName(u"ID")->AsInteger(), 2);
                 if (!faulted) EXPECT_TRUE(StepsHeldAtServer()) << "the row is not locked";
                 steps->UnLock();
                 if (!faulted) EXPECT_FALSE(StepsHeldAtServer()) << "the row is still locked";
             },
             {dsBrowse}},
            // The transaction holds the connection from its start to its end.
            {"a transaction committed",
             [] {},
             [this] { RenameStepInTransaction(); },
             {},
             [this] { RenameStepInTransaction(); }},
            {"session pinged",
             [] {},
             [this] { lean->Ping(); },
             {}},
        };
    }

    // Whether a session holds a row of STEPS at the server (changed and not committed, or
    // locked), as every other session meets it; asked of the server directly, so that no
    // reply of another session's counts among the step's.
    bool StepsHeldAtServer() {
        bool held = false;
        listener->WithEngine([&](OraEngine& server) {
            try {
                server.CheckNotHeldByOthers(0, "SCOTT", "STEPS");
            } catch (const EOraServerError&) {
                held = true;
            }
        });
        return held;
    }
    // The steps' query, locking the record an edit begins with.
    void LockingStepsQuery() {
        steps = StepsQuery();
        steps->SetLockMode(lmPessimistic);
    }
    // Step 1 edited, then posted or cancelled.
    void EditStepOne(bool Post) {
        steps->First();
        steps->Edit();
        if (!faulted) EXPECT_TRUE(StepsHeldAtServer()) << "the edited row is not locked";
        steps->FieldByName(u"NAME")->SetAsString(u"edited");
        if (Post)
            steps->Post();
        else
            steps->Cancel();
        if (!faulted) EXPECT_FALSE(StepsHeldAtServer()) << "the row is still locked";
    }
    // Step 1 renamed in a transaction of the session's, committed.
    void RenameStepInTransaction() {
        lean->StartTransaction();
        lean->ExecSQL(u"UPDATE STEPS SET NAME = 'renamed' WHERE ID = 1");
        lean->Commit();
    }

    // A command that renames step 1, run blocking or not.
    void RenameStep(bool NonBlocking) {
        std::unique_ptr<TOraSQL, TFreeDeleter> command(new TOraSQL(nullptr));
        command->SetSession(lean);
        command->SetNonBlocking(NonBlocking);
        command->SQL()->SetText(u"UPDATE STEPS SET NAME = 'renamed' WHERE ID = 1");
        command->Execute();
        if (NonBlocking) {
            ASSERT_TRUE(PumpUntil("the run to end", [&] { return !command->Executing(); }));
        }
    }

    // The rows of STEPS as "ID NAME", in ID order, then the notes' texts in order.
    std::vector<String> TableRows() {
        TOraQuery* q = Query(u"SELECT ID, NAME FROM STEPS ORDER BY ID", lean);
        q->Open();
        std::vector<String> rows;
        for (; !q->Eof(); q->Next())
            rows.push_back(q->FieldByName(u"ID")->AsString() + u" " + q->FieldByName(u"NAME")->AsString());
        q->Close();
        TOraQuery* notes = Query(u"SELECT TEXT FROM STEP_NOTES ORDER BY TEXT", lean);
        notes->Open();
        for (; !notes->Eof(); notes->Next()) rows.push_back(notes->FieldByName(u"TEXT")->AsString());
        notes->Close();
        return rows;
    }

    // Every run of a step starts as the first: from a disconnected session, with the tables as
    // they were.
    void Prepare(const Step& step) {
        listener->SetFaults({});
        queries.clear();
        steps = nullptr;
        lines = nullptr;
        subject = nullptr;
        lean->Disconnect();
        // A pooled session's runs start from an empty pool, so that each run connects, and
        // takes its replies, as the first did.
        TOraConnectionPoolManager::Clear();
        FillTables();
        step.prepare();
        ASSERT_FALSE(lean->Connected()) << step.name << ": the preparation holds the connection";
    }

    // The step as the test makes it: plainly, or (insideCatch) from inside the caller's handler
    // of an error of its own, which must not change what the step tells.
    std::function<void()> AsMade(const std::function<void()>& Run) const {
        if (!insideCatch) return Run;
        return [Run] {
            try {
                throw Exception(u"the caller's own error");
            } catch (const Exception&) {
                Run();
            }
        };
    }

    // The replies the step takes; what it leaves is noted for the runs that lose the connection,
    // and so is the reply that answered its last store.
    int RepliesOf(const Step& step) {
        Prepare(step);
        listener->SetFaults({});
        faulted = false;
        storeReply = 0;
        storeFirstReply = 0;
        connectReplies.clear();
        logoffFrom = -1;
        runConnects.clear();
        runLogoffFrom = -1;
        if (steps) {
            steps->SetBeforeUpdateExecute([this](TDataSet*, TStatementTypes Types, TParams*) {
                if (Types.Contains(stInsert) || Types.Contains(stDelete)) storeFirstReply = listener->Replies() + 1;
            });
            steps->SetAfterUpdateExecute([this](TDataSet*, TStatementTypes Types, TParams*) {
                if (Types.Contains(stInsert) || Types.Contains(stDelete)) storeReply = listener->Replies();
            });
        }
        EXPECT_EQ(RunOutcome(AsMade(step.run)), 0) << step.name << " goes through without a fault";
        if (steps) {
            steps->SetBeforeUpdateExecute(nullptr);
            steps->SetAfterUpdateExecute(nullptr);
        }
        EXPECT_FALSE(lean->Connected()) << step.name << " keeps the connection";
        const int replies = listener->Replies();
        // The step's own: what follows reads the tables, connecting again.
        runConnects = connectReplies;
        runLogoffFrom = logoffFrom;
        if (step.storedByTheCommit) storeFirstReply = storeReply = replies - 1;
        stateAfterStep = subject ? subject->State() : dsInactive;
        recordsAfterStep = subject && subject->Active() ? subject->RecordCount() : 0;
        rowsAfterStep = TableRows();
        return replies;
    }

    // What a loss leaves: the step's dataset settled (a step that stores, at the logoff after
    // its store, as the step leaves it) and, once the user did again what did not go through,
    // the tables as one run of the step left them.
    void ExpectSettled(const Step& step, bool AtLogoff, bool AtStoreReply) {
        if (subject) {
            const int state = subject->State();
            if (AtLogoff && step.again)
                EXPECT_EQ(state, int(stateAfterStep)) << "the step stopped half-way";
            else
                EXPECT_NE(std::find(step.settled.begin(), step.settled.end(), state), step.settled.end())
                    << "left in state " << state;
            if (AtLogoff && step.again && subject->Active())
                EXPECT_EQ(subject->RecordCount(), recordsAfterStep) << "the change is not settled";
        }
        if (step.again) {
            String text;
            const Integer code = AgainOutcome(step.again, text);
            if (AtStoreReply && step.doubt == Doubt::Insert && code != 0)
                // The key the lost reply's insert stored refuses the second.
                EXPECT_EQ(code, 1) << StringToUtf8(text);
            else if (AtStoreReply && step.doubt == Doubt::Delete && code != 0)
                // The row the lost reply's delete took is not found a second time.
                EXPECT_TRUE(Pos(u"Found 0 records", text) > 0) << StringToUtf8(text);
            else
                EXPECT_EQ(code, 0) << "done again: " << StringToUtf8(text);
        }
        EXPECT_EQ(TableRows(), rowsAfterStep);
    }
    // How doing a step again ended: 0, the Oracle code of its error, or OtherFailure with the
    // error's text (a delete that finds nothing to delete).
    static Integer AgainOutcome(const std::function<void()>& Again, String& Text) {
        try {
            Again();
        } catch (const EOraError& e) {
            Text = e.Message();
            return e.ErrorCode();
        } catch (const Exception& e) {
            Text = e.Message();
            return OtherFailure;
        }
        return 0;
    }

    // Closes the connection at reply N of the step (AtLogoff: its last): the step ends in the
    // lost connection's error and leaves its dataset and the table settled, which a query on
    // the session, connecting again, reads.
    void LoseAtReply(const Step& step, int N, bool AtLogoff) {
        SCOPED_TRACE(std::string(step.name) + ", closed at reply " + std::to_string(N));
        Prepare(step);
        OraFaults faults;
        faults.closeAtReply = N;
        listener->SetFaults(faults);
        faulted = true;
        Integer code = 0;
        {
            TServerSafetyNet net(*listener);
            code = RunOutcome(AsMade(step.run));
        }
        EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << code;
        EXPECT_FALSE(lean->Connected());
        listener->SetFaults({});
        // The server rolls back what the lost session left uncommitted once it notices the
        // client left: the user's next step meets the tables after that (the fixture's own
        // session stays).
        ASSERT_TRUE(listener->AwaitSessions(
            [](const std::vector<OraSessionRecord>& all) {
                return std::count_if(all.begin(), all.end(), [](const OraSessionRecord& r) { return !r.ended; }) <= 1;
            },
            qv::test::HangLimit()));
        ExpectSettled(step, AtLogoff, storeFirstReply <= N && N <= storeReply);
    }

    // The server falls silent at reply N of the step (it takes the client's bytes, a break's
    // included, and answers nothing). The user stops the wait once from the blocking hook,
    // when Stop says so, as a form's stop button does; a logoff gives the server up after its
    // own wait, stopped or not. The step ends, never hangs, in the lost connection's error,
    // and leaves its dataset and the tables as a loss there does.
    void FallSilentAt(const Step& step, int N, bool Stop) {
        SCOPED_TRACE(std::string(step.name) + ", silent from reply " + std::to_string(N) +
                     (Stop ? ", stopped by the user" : ""));
        const bool atLogoff = N > runLogoffFrom;
        Prepare(step);
        OraFaults faults;
        faults.silentAtReply = N;
        listener->SetFaults(faults);
        faulted = true;
        bool stopped = false;
        std::optional<TBlockingHook> before;
        if (Stop)
            before = WSASetBlockingHook([&] {
                if (!stopped && listener->Replies() >= N) {
                    stopped = true;
                    lean->OCIConnection()->BreakExec();
                }
            });
        auto restore = Finally([&] {
            if (before) WSASetBlockingHook(std::move(*before));
        });
        Integer code = 0;
        String text;
        {
            TServerSafetyNet net(*listener);
            code = RunOutcome(AsMade(step.run), &text);
            // What follows would find no server.
            ASSERT_FALSE(net.Expired()) << "the step waited until the server was taken away";
        }
        EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << code << " " << StringToUtf8(text);
        EXPECT_FALSE(lean->Connected());
        listener->SetFaults({});
        ExpectSettled(step, atLogoff, false);
    }
    // Whether reply N answers a connect of the fault-free run.
    bool AnswersAConnect(int N) const {
        return std::any_of(runConnects.begin(), runConnects.end(),
                           [N](const std::pair<int, int>& c) { return N > c.first && N <= c.second; });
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
    TOraQuery* lines = nullptr;   // the detail of steps
    TDataSet* subject = nullptr;  // the dataset the step works on
    bool faulted = false;         // the run loses the connection
    bool insideCatch = false;     // steps are made inside a handler of the caller's
    // What a run of the step without a fault leaves.
    TDataSetState stateAfterStep = dsInactive;
    Integer recordsAfterStep = 0;
    std::vector<String> rowsAfterStep;
    // The replies of the step's last insert or delete, from the one that answered its
    // statement to the last before the updater saw it done (a commit of its own, what the
    // driver asks after it); 0: it stores none. A loss at any of them may leave it stored.
    int storeFirstReply = 0;
    int storeReply = 0;
    // The replies each connect took (after the first, up to the last), and the replies before
    // the last logoff began; and the same of the last fault-free run of a step alone.
    std::vector<std::pair<int, int>> connectReplies;
    int connectFrom = 0;
    int logoffFrom = -1;
    std::vector<std::pair<int, int>> runConnects;
    int runLogoffFrom = -1;
    // The runs meet a silent server: each connect sets a short wait for its answers.
    bool silentServer = false;
};

// The last reply of each step answers the logoff of the release that ends it. The step tells
// the same made inside a handler of the caller's own error: what it tells depends on how the
// step went, not on where it is called from.
TEST_F(OraLostConnectionStepsTest, TheReleaseEndingEachStepLosesTheConnection) {
    for (const bool inside : {false, true}) {
        insideCatch = inside;
        SCOPED_TRACE(inside ? "made inside a catch block" : "made plainly");
        for (const Step& step : Steps()) {
            const int replies = RepliesOf(step);
            // Every row is told, a step that cannot be run as well.
            EXPECT_GT(replies, 0) << step.name;
            if (replies > 0) LoseAtReply(step, replies, true);
        }
    }
}

// Every other reply of each step after its connect, lost in turn (the next run's preparation
// shows that the session connects again).
TEST_F(OraLostConnectionStepsTest, EveryReplyOfEachStepLost) {
    const int connect = RepliesOfTheConnect();
    for (const Step& step : Steps()) {
        const int replies = RepliesOf(step);
        EXPECT_GT(replies, connect + 1) << step.name;
        for (int n = connect + 1; n < replies; ++n) {
            // A note stored again is a second note: with no key to refuse it, the loss of the
            // insert's own reply cannot be made good by the user's repeat.
            if (step.doubt == Doubt::InsertWithoutKey && n == storeReply) continue;
            LoseAtReply(step, n, false);
        }
    }
}

// The server falls silent as the release that ends each step logs off: nothing is left to wait
// for but the logoff, which gives the server up after its wait, and the step ends with the lost
// connection's error, its work kept as a loss at the logoff keeps it. A pooled session's release
// commits instead of logging off, so that the pool keeps no work of the step: the commit stands
// for the logoff and is bounded by the logoff's wait, and a connection whose commit found no
// answer is closed, not pooled (the tables are then read through the pool). With no wait set for
// the logoff, the user's stop ends the pooled release's commit (of a few steps: each such run
// waits out the break's own wait).
TEST_F(OraLostConnectionStepsTest, TheReleaseEndingEachStepMeetsASilentServer) {
    struct TRow {
        const char* Name;
        bool Pooled;
        bool Stop;
    };
    const std::vector<std::string> stopped{"record edited and posted", "record locked and unlocked",
                                           "refresh of the changed records", "a transaction committed"};
    for (const TRow& row : {TRow{"not pooled", false, false}, TRow{"pooled", true, false},
                            TRow{"pooled, stopped by the user", true, true}}) {
        SCOPED_TRACE(row.Name);
        silentServer = !row.Stop;
        lean->SetPooling(row.Pooled);
        std::size_t found = 0;
        for (const Step& step : Steps()) {
            if (row.Stop && std::find(stopped.begin(), stopped.end(), step.name) == stopped.end()) continue;
            ++found;
            const int replies = RepliesOf(step);
            ASSERT_GE(runLogoffFrom, 0) << step.name << " never logs off";
            ASSERT_LT(runLogoffFrom, replies) << step.name;
            FallSilentAt(step, runLogoffFrom + 1, row.Stop);
        }
        if (row.Stop) EXPECT_EQ(found, stopped.size()) << "a stopped step is missing from the steps";
    }
}

// Every reply of the steps that lock, unlock, cancel an edit under a lock and refresh falls
// silent in turn (the connects' own replies aside), and the user stops the wait: each run ends
// within the break's wait, the logoff's included.
TEST_F(OraLostConnectionStepsTest, EveryReplyOfTheLockingAndRefreshingStepsSilentUntilTheUserStops) {
    silentServer = true;
    const std::vector<std::string> swept{"record locked and unlocked", "record edited under a lock and cancelled",
                                         "refresh", "refresh of the changed records"};
    std::size_t found = 0;
    for (const Step& step : Steps()) {
        if (std::find(swept.begin(), swept.end(), step.name) == swept.end()) continue;
        ++found;
        const int replies = RepliesOf(step);
        for (int n = 1; n <= replies; ++n)
            if (!AnswersAConnect(n)) FallSilentAt(step, n, true);
    }
    EXPECT_EQ(found, swept.size()) << "a row of the sweep is missing from the steps";
}

// A new record holds the connection only while it is entered: however it ends (posted,
// cancelled, dropped as its dataset closes or is freed), the session is disconnected again, and
// a loss the logoff that ends it meets is told by the step that ended it, once that step has
// finished: the dataset is browsing and holds the record once, and doing the step again (the
// user's second post, or a post error handler asking for a retry) stores nothing twice.
TEST_F(OraLostConnectionStepsTest, ANewRecordGivesTheConnectionBackAsItEnds) {
    const auto open = [this](bool Cached) {
        return [this, Cached] {
            steps = Query(u"SELECT ID, NAME FROM STEPS ORDER BY ID", lean);
            steps->SetCachedUpdates(Cached);
            steps->Open();
            subject = steps;
        };
    };
    const auto retryingOnError = [this, open] {
        open(false)();
        // Once: a loss the retry meets again ends the post.
        steps->SetOnPostError([retried = false](TDataSet*, EDatabaseError&, TDataAction& Action) mutable {
            Action = std::exchange(retried, true) ? daFail : daRetry;
        });
    };
    const auto fill = [this] {
        steps->FieldByName(u"ID")->SetAsInteger(9);
        steps->FieldByName(u"NAME")->SetAsString(u"step 9");
    };
    const auto append = [this, fill](const std::function<void()>& End) {
        return [this, fill, End] {
            steps->Append();
            fill();
            End();
        };
    };
    const std::function<void()> post = [this] { steps->Post(); };
    const std::function<void()> cancel = [this] { steps->Cancel(); };
    const std::function<void()> apply = [this] { steps->ApplyUpdates(); };
    // The user's second post, or cancel, of a record still entered.
    const std::function<void()> postAgain = [this] {
        if (steps->State() == dsInsert) steps->Post();
    };
    struct Case {
        Step step;
        Integer rowsAfter;  // in the table, and in the dataset left open, once the step is done
    };
    const std::vector<Case> cases{
        {{"appended and cancelled", open(false), append(cancel), {}, cancel}, 3},
        {{"appended and posted", open(false), append(post), {}, postAgain}, 4},
        {{"appended and posted, retried on a post error", retryingOnError, append(post), {}, postAgain}, 4},
        {{"appended, posted and applied", open(true),
          append([post, apply] {
              post();
              apply();
          }),
          {},
          [postAgain, apply] {
              postAgain();
              apply();
          }},
         4},
        {{"inserted and closed", open(false), [this, fill] {
              steps->Insert();
              fill();
              steps->Close();
          },
          {dsInactive}},
         3},
        {{"inserted and freed", open(false),
          [this, fill] {
              steps->Insert();
              fill();
              auto owned = std::find_if(queries.begin(), queries.end(), [&](auto& q) { return q.get() == steps; });
              ASSERT_NE(owned, queries.end());
              queries.erase(owned);
              steps = nullptr;
              subject = nullptr;
          },
          {}},
         3},
    };
    for (const bool inside : {false, true}) {
        insideCatch = inside;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.step.name) + (inside ? ", made inside a catch block" : ""));
            const int replies = RepliesOf(c.step);
            EXPECT_EQ(rowsAfterStep.size(), std::size_t(c.rowsAfter) + NotesAtStart);
            EXPECT_FALSE(lean->Connected()) << "a query after it keeps the connection";
            if (!steps) continue;
            // The dataset is left as the step leaves it, and what the user does again stores
            // nothing twice; the session connects again, for the next step only.
            LoseAtReply(c.step, replies, true);
            if (steps->Active()) {
                EXPECT_EQ(steps->RecordCount(), c.rowsAfter);
            }
            EXPECT_FALSE(lean->Connected());
        }
    }
}

// A new detail record takes its master's key into its linked field as it starts; one whose
// field refuses that value never starts, and the connects its insert took (the key sequence is
// read as the record starts) are given back with it: the session logs off, and the next record
// takes and gives back its own.
TEST_F(OraLostConnectionStepsTest, ADetailRecordRefusedAsItStartsGivesItsConnectsBack) {
    engine->CreateSequence("SCOTT", "STEP_LINE_SEQ", 100);
    auto dropSequence = Finally([] { engine->DropSequence("SCOTT", "STEP_LINE_SEQ"); });
    lean->Disconnect();
    FillTables();
    steps = StepsQuery();
    auto* source = new TDataSource(steps);
    source->SetDataSet(steps);
    // Linked through the parameter named as the master's ID: a new line's ID takes that value.
    lines = Query(u"SELECT ID, TEXT FROM STEP_LINES WHERE STEP_ID = :ID ORDER BY ID", lean);
    lines->SetMasterSource(source);
    lines->SetKeyFields(u"ID");
    lines->SetKeySequence(u"STEP_LINE_SEQ");
    lines->SetSequenceMode(smInsert);
    lines->Open();
    ASSERT_FALSE(lean->Connected());
    // The value of the key sequence is taken; the master's is refused.
    bool refuse = true;
    lines->FieldByName(u"ID")->SetOnValidate([&](TField* Field) {
        if (refuse && Field->AsInteger() == steps->FieldByName(u"ID")->AsInteger())
            DatabaseError(u"refused by the field");
    });
    EXPECT_THROW(lines->Insert(), EDatabaseError);
    EXPECT_EQ(lines->State(), dsBrowse);
    EXPECT_EQ(lean->ConnectCount(), 0);
    EXPECT_FALSE(lean->Connected()) << "the refused record keeps the session";
    refuse = false;
    lines->Insert();
    EXPECT_TRUE(lean->Connected());
    lines->Cancel();
    EXPECT_EQ(lean->ConnectCount(), 0);
    EXPECT_FALSE(lean->Connected());
}

}  // namespace
