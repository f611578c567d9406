// The dataset updater's virtual operations over a driver fixture: each runs through its slot in
// the dataset work that reaches it (posting, deleting, locking, refreshing, applying cached
// updates in batches, default values), with what that work leaves on the server and in the
// record; a driver that returns the changed row as a result set has it read back from there.
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "tests/dataaccess/framework/ComponentSuite.h"
#include "tests/support/TestDAComponents.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Records each virtual operation that runs through its slot, then does the base's work. The
// switches answer some operations differently from the base.
class TRecordingUpdater : public TTestDADataSetUpdater {
    QV_CLASS(TRecordingUpdater, TTestDADataSetUpdater)

    explicit TRecordingUpdater(TDataSetService* AOwner) : TTestDADataSetUpdater(AOwner) { Note("Create"); }

    // A set keeps only which operations ran, not how often or in what order, so the test below can
    // check reach but not sequence.
    std::set<std::string> Calls;
    // The driver's DML returns the changed row as a result set.
    bool ResultSet = false;
    // NAME is the column a quick refresh asks for since the last one.
    bool QuickName = false;
    // Filled by SaveRefreshQuickValue as "FIELD=value", for instance "NAME=server".
    std::vector<String> QuickValues;

    // The comma operator notes the name first, drops Note's result and returns what the base
    // answers. The overrides below follow this pattern unless they use one of the switches.
    bool PerformAppend() override { return Note("PerformAppend"), TTestDADataSetUpdater::PerformAppend(); }
    bool PerformDelete() override { return Note("PerformDelete"), TTestDADataSetUpdater::PerformDelete(); }
    bool PerformUpdate() override { return Note("PerformUpdate"), TTestDADataSetUpdater::PerformUpdate(); }
    bool PerformCacheChanged() override {
        return Note("PerformCacheChanged"), TTestDADataSetUpdater::PerformCacheChanged();
    }
    bool PerformCacheApplied() override {
        return Note("PerformCacheApplied"), TTestDADataSetUpdater::PerformCacheApplied();
    }
    bool PerformCacheCanceled() override {
        return Note("PerformCacheCanceled"), TTestDADataSetUpdater::PerformCacheCanceled();
    }
    bool IsBatchUpdate() override { return Note("IsBatchUpdate"), TTestDADataSetUpdater::IsBatchUpdate(); }
    bool CanFlushBatch() override { return Note("CanFlushBatch"), TTestDADataSetUpdater::CanFlushBatch(); }
    void FlushBatch() override { Note("FlushBatch"), TTestDADataSetUpdater::FlushBatch(); }
    bool UseOutParams() override { return Note("UseOutParams"), TTestDADataSetUpdater::UseOutParams(); }
    bool NeedReturnValues() override { return Note("NeedReturnValues"), TTestDADataSetUpdater::NeedReturnValues(); }
    // The base is not consulted: the switch alone decides, and it is off until a case turns it on.
    bool ReturnValuesAsResultSet() override { return Note("ReturnValuesAsResultSet"), ResultSet; }
    bool NeedsSeparateRefresh() override {
        return Note("NeedsSeparateRefresh"), TTestDADataSetUpdater::NeedsSeparateRefresh();
    }
    bool NeedConnectionForInsert() override {
        return Note("NeedConnectionForInsert"), TTestDADataSetUpdater::NeedConnectionForInsert();
    }
    bool NeedConnectionForEdit() override {
        return Note("NeedConnectionForEdit"), TTestDADataSetUpdater::NeedConnectionForEdit();
    }
    bool NeedConnectionForState() override {
        return Note("NeedConnectionForState"), TTestDADataSetUpdater::NeedConnectionForState();
    }
    bool CanRefreshByLock() override { return Note("CanRefreshByLock"), TTestDADataSetUpdater::CanRefreshByLock(); }
    bool GetIdentityFieldValue(Variant& Value) override {
        return Note("GetIdentityFieldValue"), TTestDADataSetUpdater::GetIdentityFieldValue(Value);
    }
    bool CanUseSavepoint() override { return Note("CanUseSavepoint"), TTestDADataSetUpdater::CanUseSavepoint(); }
    void BeginLockTransaction(const String& SavepointName, bool ForCachedUpdates) override {
        Note("BeginLockTransaction"), TTestDADataSetUpdater::BeginLockTransaction(SavepointName, ForCachedUpdates);
    }
    void EndLockTransaction(const String& SavepointName, bool ForCachedUpdates) override {
        Note("EndLockTransaction"), TTestDADataSetUpdater::EndLockTransaction(SavepointName, ForCachedUpdates);
    }
    // ParamName, Old and FieldNo are references handed straight on, so whatever the base writes
    // into them reaches the caller.
    TField* FindFieldForParam(String& ParamName, bool& Old, Integer& FieldNo) override {
        return Note("FindFieldForParam"), TTestDADataSetUpdater::FindFieldForParam(ParamName, Old, FieldNo);
    }
    String GetUserUpdateSQL(TStatementType StatementType) override {
        return Note("GetUserUpdateSQL"), TTestDADataSetUpdater::GetUserUpdateSQL(StatementType);
    }
    void PrepareUpdateCommand(TStatementType StatementType) override {
        Note("PrepareUpdateCommand"), TTestDADataSetUpdater::PrepareUpdateCommand(StatementType);
    }
    void InitUpdateCommand(TStatementType StatementType) override {
        Note("InitUpdateCommand"), TTestDADataSetUpdater::InitUpdateCommand(StatementType);
    }
    // ParamsInfo is a reference to a pointer and is passed through as it is, so the caller sees
    // any pointer the base sets.
    void SetupUpdateStatement(const String& SQL, TStatementTypes StatementTypes, bool AllowGenerate,
                              TDAParamsInfo*& ParamsInfo) override {
        Note("SetupUpdateStatement"),
            TTestDADataSetUpdater::SetupUpdateStatement(SQL, StatementTypes, AllowGenerate, ParamsInfo);
    }
    void ExecuteUpdateCommand(TStatementTypes StatementTypes) override {
        Note("ExecuteUpdateCommand"), TTestDADataSetUpdater::ExecuteUpdateCommand(StatementTypes);
    }
    // Answers without the base. With QuickName off, no field counts as a quick one; with it on,
    // only NAME does.
    bool IsRefreshQuickField(TFieldDesc* FieldDesc) override {
        return Note("IsRefreshQuickField"), QuickName && FieldDesc->Name() == u"NAME";
    }
    // Keeps the value as text instead of calling the base, so a test can see exactly which fields
    // a quick refresh delivered.
    void SaveRefreshQuickValue(TFieldDesc* FieldDesc, const Variant& Value) override {
        Note("SaveRefreshQuickValue");
        QuickValues.push_back(FieldDesc->Name() + u"=" + Value.AsString());
    }
    void PrepareNewRecord() override { Note("PrepareNewRecord"), TTestDADataSetUpdater::PrepareNewRecord(); }
    void PerformLockOnEdit() override { Note("PerformLockOnEdit"), TTestDADataSetUpdater::PerformLockOnEdit(); }
    void PerformLockOnDelete() override { Note("PerformLockOnDelete"), TTestDADataSetUpdater::PerformLockOnDelete(); }
    void PerformUnLockOnCancel() override {
        Note("PerformUnLockOnCancel"), TTestDADataSetUpdater::PerformUnLockOnCancel();
    }
    void BeginCachedUpdatesLock() override {
        Note("BeginCachedUpdatesLock"), TTestDADataSetUpdater::BeginCachedUpdatesLock();
    }
    void ResetCachedUpdatesLock() override {
        Note("ResetCachedUpdatesLock"), TTestDADataSetUpdater::ResetCachedUpdatesLock();
    }
    void EndCachedUpdatesLock() override { Note("EndCachedUpdatesLock"), TTestDADataSetUpdater::EndCachedUpdatesLock(); }
    void EndCachedUpdatesLockIfChanged() override {
        Note("EndCachedUpdatesLockIfChanged"), TTestDADataSetUpdater::EndCachedUpdatesLockIfChanged();
    }
    bool LockRecord() override { return Note("LockRecord"), TTestDADataSetUpdater::LockRecord(); }
    bool UnlockRecord() override { return Note("UnlockRecord"), TTestDADataSetUpdater::UnlockRecord(); }
    bool ExecuteRefreshRecord() override {
        return Note("ExecuteRefreshRecord"), TTestDADataSetUpdater::ExecuteRefreshRecord();
    }
    bool RefreshRecordInUpdate() override {
        return Note("RefreshRecordInUpdate"), TTestDADataSetUpdater::RefreshRecordInUpdate();
    }
    bool PerformRefreshQuick(bool CheckDeleted) override {
        return Note("PerformRefreshQuick"), TTestDADataSetUpdater::PerformRefreshQuick(CheckDeleted);
    }
    String PrepareBatchSQL(const String& Text) override {
        return Note("PrepareBatchSQL"), TTestDADataSetUpdater::PrepareBatchSQL(Text);
    }
    bool ValuesEqual(const Variant& A, const Variant& B) override {
        return Note("ValuesEqual"), TTestDADataSetUpdater::ValuesEqual(A, B);
    }
    bool GetDefaultExpressionValue(const String& DefExpr, Variant& Value) override {
        return Note("GetDefaultExpressionValue"), TTestDADataSetUpdater::GetDefaultExpressionValue(DefExpr, Value);
    }
    bool PerformSQL(const String& SQL, TStatementTypes StatementTypes) override {
        return Note("PerformSQL"), TTestDADataSetUpdater::PerformSQL(SQL, StatementTypes);
    }

private:
    // The names must match the entries of UpdaterSlots letter for letter, since the test compares
    // them as strings. The constructor notes itself as "Create".
    int Note(const char* Name) {
        Calls.insert(Name);
        return 0;
    }
};

class TRecordingService : public TTestDADataSetService {
    QV_CLASS(TRecordingService, TTestDADataSetService)
    using TCreateArg = TMemDataSet;
    // The updater is made in this body because virtual calls made while a base constructor runs do
    // not reach this class's overrides. By now CreateUpdater below is the one that answers.
    explicit TRecordingService(TMemDataSet* Owner) : TTestDADataSetService(Owner) { MakeDataSetUpdater(); }
    TDADataSetUpdater* CreateUpdater() override { return new TRecordingUpdater(this); }
};

class TRecordingDataSet : public TTestDADataSet {
    QV_CLASS(TRecordingDataSet, TTestDADataSet)
    explicit TRecordingDataSet(TComponent* Owner) : TTestDADataSet(Owner) {}
    // Naming the recording service here is what links the chain: the dataset gets that service,
    // and the service creates the recording updater.
    TClass GetDataSetServiceClass() override { return TRecordingService::StaticClass(); }
    // The unchecked cast holds because TRecordingService creates no other kind of updater. A
    // different service class would make it undefined behaviour.
    TRecordingUpdater* Recorder() { return static_cast<TRecordingUpdater*>(TREZevivoUtils::GetUpdater(this)); }
};

// Every slot of the updater, in slot order.
const std::vector<std::string> UpdaterSlots = {
    "PerformAppend", "PerformDelete", "PerformUpdate", "PerformCacheChanged", "PerformCacheApplied",
    "PerformCacheCanceled", "IsBatchUpdate", "CanFlushBatch", "FlushBatch", "Create", "UseOutParams",
    "NeedReturnValues", "ReturnValuesAsResultSet", "NeedsSeparateRefresh", "NeedConnectionForInsert",
    "NeedConnectionForEdit", "NeedConnectionForState", "CanRefreshByLock", "GetIdentityFieldValue", "CanUseSavepoint",
    "BeginLockTransaction", "EndLockTransaction", "FindFieldForParam", "GetUserUpdateSQL", "PrepareUpdateCommand",
    "InitUpdateCommand", "SetupUpdateStatement", "ExecuteUpdateCommand", "IsRefreshQuickField",
    "SaveRefreshQuickValue", "PrepareNewRecord", "PerformLockOnEdit", "PerformLockOnDelete", "PerformUnLockOnCancel",
    "BeginCachedUpdatesLock", "ResetCachedUpdatesLock", "EndCachedUpdatesLock", "EndCachedUpdatesLockIfChanged",
    "LockRecord", "UnlockRecord", "ExecuteRefreshRecord", "RefreshRecordInUpdate", "PerformRefreshQuick",
    "PrepareBatchSQL", "ValuesEqual", "GetDefaultExpressionValue", "PerformSQL"};

class UpdaterOperations : public TComponentSuite {
protected:
    // The inherited setup has to run first, as the statements below go through the fixture F. The
    // table and its rows exist before the connection under test is made.
    void SetUp() override {
        TComponentSuite::SetUp();
        F->ExecRaw(u"CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), QTY INTEGER)");
        F->ExecRaw(u"INSERT INTO T VALUES (1, 'one', 10), (2, 'two', 20), (3, 'three', 30)");
        Connection = NewConnection();
    }
    // Returns a closed dataset, so the caller can still set options before opening it. The order
    // by ID matters: the cases count on row 1 being current after Open and row 3 being the last.
    TRecordingDataSet* NewDataSet() {
        auto* ds = new TRecordingDataSet(Owner.get());
        ds->SetConnection(Connection);
        ds->SQL()->SetText(u"SELECT ID, NAME, QTY FROM T ORDER BY ID");
        ds->SetKeyFields(u"ID");
        return ds;
    }
    // The rows of T as "ID NAME QTY".
    std::vector<String> ServerRows() {
        // Reads through a dataset of its own, so changes that are still cached in the dataset
        // under test do not show up here. Its calls go to its own recorder and do not mix with
        // those of the case.
        std::vector<String> rows;
        TRecordingDataSet* ds = NewDataSet();
        ds->Open();
        for (; !ds->Eof(); ds->Next())
            rows.push_back(ds->FieldByName(u"ID")->AsString() + u" " + ds->FieldByName(u"NAME")->AsString() + u" " +
                           ds->FieldByName(u"QTY")->AsString());
        delete ds;
        return rows;
    }
    // Uses the same "ID NAME QTY" form as ServerRows, for example "1 one 10", so the record and
    // the server can be compared in the same terms.
    static String Current(TDataSet* Ds) {
        return Ds->FieldByName(u"ID")->AsString() + u" " + Ds->FieldByName(u"NAME")->AsString() + u" " +
               Ds->FieldByName(u"QTY")->AsString();
    }

    TCustomDAConnection* Connection = nullptr;
};

// Each piece of dataset work with the slots it reaches, what the server has afterwards and the
// current record's values; together they reach every slot.
TEST_P(UpdaterOperations, EveryOperationRunsThroughItsSlot) {
    // Slots lists operations that the work must reach, not all those it does reach; extra calls
    // are no failure. Server and Record hold the expected state once Work has returned.
    struct TCase {
        const char* Name;
        std::function<void(TRecordingDataSet*)> Work;
        std::vector<std::string> Slots;
        std::vector<String> Server;
        const char16_t* Record;
    };
    const std::vector<String> unchanged = {u"1 one 10", u"2 two 20", u"3 three 30"};
    const std::vector<TCase> cases = {
        {"insert with a server default, refreshed after the insert",
         [](TRecordingDataSet* D) {
             D->SetRefreshOptions(TRefreshOptions{roAfterInsert});
             // The test never assigns QTY, so the 42 expected both in the record and on the server
             // can only come from this expression, 6 * 7.
             D->FieldByName(u"QTY")->SetDefaultExpression(u"6 * 7");
             D->Append();
             D->FieldByName(u"ID")->SetAsInteger(4);
             D->FieldByName(u"NAME")->SetAsString(u"four");
             D->Post();
         },
         {"Create", "PrepareNewRecord", "GetDefaultExpressionValue", "NeedConnectionForInsert", "PerformAppend", "PerformSQL", "SetupUpdateStatement", "GetUserUpdateSQL", "PrepareUpdateCommand",
          "InitUpdateCommand", "UseOutParams", "IsBatchUpdate", "ExecuteUpdateCommand", "NeedReturnValues",
          "GetIdentityFieldValue", "NeedsSeparateRefresh", "RefreshRecordInUpdate", "ExecuteRefreshRecord"},
         {u"1 one 10", u"2 two 20", u"3 three 30", u"4 four 42"},
         u"4 four 42"},
        {"update by the user's statement, its row returned as a result set",
         [](TRecordingDataSet* D) {
             // The switch must be on before the post, when the updater asks how the changed values
             // come back.
             D->Recorder()->ResultSet = true;
             D->Options()->SetReturnParams(true);
             // The statement raises QTY itself, which the dataset knows nothing about. Row 1 goes
             // from 10 to 11, and finding 11 in the record shows that it was read back from the
             // returned row. OLD_ID stands for the key before the edit.
             D->SQLUpdate()->SetText(
                 u"UPDATE T SET NAME = :NAME, QTY = QTY + 1 WHERE ID = :OLD_ID RETURNING ID, NAME, QTY");
             D->Edit();
             D->FieldByName(u"NAME")->SetAsString(u"uno");
             D->Post();
         },
         {"NeedConnectionForEdit", "PerformLockOnEdit", "PerformUpdate", "FindFieldForParam", "NeedReturnValues",
          "ReturnValuesAsResultSet"},
         {u"1 uno 11", u"2 two 20", u"3 three 30"},
         u"1 uno 11"},
        {"delete",
         [](TRecordingDataSet* D) {
             // Deletes row 3 from the end of the set, so the current record falls back to row 2.
             D->Last();
             D->Delete();
         },
         {"PerformLockOnDelete", "PerformDelete"},
         {u"1 one 10", u"2 two 20"},
         u"2 two 20"},
        {"edit locked and refreshed before, then given up",
         [](TRecordingDataSet* D) {
             // With a pessimistic lock the record is locked as the edit begins, and the refresh
             // before the edit can then ask whether the lock may serve for it. Cancel has to undo
             // the lock, and the typed name must reach neither the server nor the record.
             D->SetLockMode(lmPessimistic);
             D->SetRefreshOptions(TRefreshOptions{roBeforeEdit});
             D->Edit();
             D->FieldByName(u"NAME")->SetAsString(u"given up");
             D->Cancel();
         },
         {"PerformLockOnEdit", "CanRefreshByLock", "BeginLockTransaction", "PerformUnLockOnCancel", "UnlockRecord",
          "EndLockTransaction"},
         unchanged,
         u"1 one 10"},
        {"record locked inside a running transaction, its values compared with the server's",
         [this](TRecordingDataSet* D) {
             // The transaction is started by hand before the lock, so the updater finds one
             // already running and has to ask whether a savepoint can be used. The commit comes
             // only after the record is unlocked.
             Connection->StartTransaction();
             D->Lock();
             D->UnLock();
             Connection->Commit();
         },
         {"LockRecord", "BeginLockTransaction", "CanUseSavepoint", "ValuesEqual", "UnlockRecord",
          "EndLockTransaction"},
         unchanged,
         u"1 one 10"},
        {"cached updates applied two statements to a batch, locked optimistically",
         [](TRecordingDataSet* D) {
             // The runner has already opened the dataset, so it is closed while caching, batch
             // size and lock mode are set and then opened again with them.
             D->Close();
             D->SetCachedUpdates(true);
             // Three updates against a batch size of 2 do not fit into one batch: two fill the
             // first and the third is left over, so the remainder has to be flushed as well.
             D->Options()->SetUpdateBatchSize(2);
             D->SetLockMode(lmOptimistic);
             D->Open();
             // Each post only changes the cache. Next moves on through rows 1, 2 and 3, giving
             // them the names a, b and c in turn.
             for (const char16_t* name : {u"a", u"b", u"c"}) {
                 D->Edit();
                 D->FieldByName(u"NAME")->SetAsString(name);
                 D->Post();
                 D->Next();
             }
             // Applying sends the cached changes to the server; committing then clears them from
             // the cache as done.
             D->ApplyUpdates();
             D->CommitUpdates();
             // The loop ended past the last row, so the cursor goes back to row 1 for the record
             // check.
             D->First();
         },
         {"IsBatchUpdate", "CanFlushBatch", "FlushBatch", "PrepareBatchSQL", "PerformCacheApplied",
          "ResetCachedUpdatesLock"},
         {u"1 a 10", u"2 b 20", u"3 c 30"},
         u"1 a 10"},
        {"a cached change locked and reverted, another cancelled",
         [](TRecordingDataSet* D) {
             D->Close();
             D->SetCachedUpdates(true);
             D->SetLockMode(lmPessimistic);
             D->Open();
             // Two changes to the same row, dropped in different ways: the first by reverting that
             // record, the second by cancelling all cached updates. Neither is applied, so the
             // server keeps its rows.
             D->Edit();
             D->FieldByName(u"NAME")->SetAsString(u"x");
             D->Post();
             D->RevertRecord();
             D->Edit();
             D->FieldByName(u"NAME")->SetAsString(u"y");
             D->Post();
             D->CancelUpdates();
         },
         {"BeginCachedUpdatesLock", "PerformCacheChanged", "EndCachedUpdatesLock", "PerformCacheCanceled",
          "EndCachedUpdatesLockIfChanged"},
         unchanged,
         u"1 one 10"},
        {"quick refresh of a changed row",
         [this](TRecordingDataSet* D) {
             D->Recorder()->QuickName = true;
             // Changes the row past the dataset, which still holds the name "one", so only the
             // refresh can bring "server" into the record.
             F->ExecRaw(u"UPDATE T SET NAME = 'server' WHERE ID = 1");
             D->RefreshChangedRecords();
             // Exactly one entry is expected, since NAME is the only quick field and only one row
             // is read again.
             EXPECT_EQ(D->Recorder()->QuickValues, (std::vector<String>{u"NAME=server"}));
         },
         {"PerformRefreshQuick", "IsRefreshQuickField", "SaveRefreshQuickValue"},
         {u"1 server 10", u"2 two 20", u"3 three 30"},
         u"1 server 10"},
    };
    // Gathers the calls of all cases, including those a case does not list, for the final check
    // against UpdaterSlots.
    std::set<std::string> reached;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Puts back the same three rows before each case, so no case depends on what an earlier
        // one left behind.
        F->ExecRaw(u"DELETE FROM T");
        F->ExecRaw(u"INSERT INTO T VALUES (1, 'one', 10), (2, 'two', 20), (3, 'three', 30)");
        TRecordingDataSet* ds = NewDataSet();
        ds->Open();
        c.Work(ds);
        // A reference into the updater, which belongs to the dataset, so it may be used only until
        // ds is deleted below.
        const std::set<std::string>& calls = ds->Recorder()->Calls;
        for (const std::string& slot : c.Slots) EXPECT_TRUE(calls.count(slot)) << slot << " not reached";
        reached.insert(calls.begin(), calls.end());
        // The record is read while the dataset is still open; the server is checked after the
        // delete, once the dataset can hold no lock or pending change.
        EXPECT_EQ(Current(ds), String(c.Record));
        delete ds;
        EXPECT_EQ(ServerRows(), c.Server);
    }
    // The connect a record holds is asked for once, as its edit or insert begins, and given back
    // once, as it leaves them: the question for the state is no longer asked again at the post
    // or the cancel, where a refused post would have given it back a second time.
    const std::set<std::string> notAsked{"NeedConnectionForState"};
    // Walks the list rather than the recorded names, so an operation that no case reaches is
    // reported by name. The slot in notAsked is passed over, not checked.
    for (const std::string& slot : UpdaterSlots)
        if (!notAsked.count(slot)) EXPECT_TRUE(reached.count(slot)) << slot << " never reached";
}

}  // namespace

// A TEST_P body runs only for the parameters given here. Another driver's fixture would be a
// further value, and would have to accept the same SQL, including the RETURNING clause.
INSTANTIATE_TEST_SUITE_P(SQLite, UpdaterOperations, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));
