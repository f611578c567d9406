// Record locks and refreshes over a driver fixture: the lock transaction's states, savepoint
// names, locks taken on edit (with and without a refresh travelling along), another session
// refused while a lock is held, rows changed under a lock, and the quick refresh.
#include "tests/dataaccess/framework/ComponentSuite.h"

#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/Strings.h"
#include "tests/support/RaisingDataLink.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Locks are watched from two sides: through the monitor, which shows the transaction steps and
// statements sent, and through a second connection that tries to lock the same row.
class DataSetLock : public TComponentSuite {
protected:
    void SetUp() override {
        TComponentSuite::SetUp();
        F->ExecRaw(u"CREATE TABLE T (ID INTEGER, NAME VARCHAR(20), QTY INTEGER)");
        F->ExecRaw(u"CREATE UNIQUE INDEX T_ID ON T (ID)");
        F->ExecRaw(u"INSERT INTO T VALUES (1, 'one', 10), (2, 'two', 20), (3, 'three', 30)");
        Connection = NewConnection();
    }
    // Passing a second connection puts the dataset into another session; without one it joins the
    // test's own connection.
    TCustomDADataSet* NewDataSet(const String& SQL, TCustomDAConnection* On = nullptr) {
        TCustomDADataSet* ds = F->CreateDataSet(Owner.get());
        ds->SetConnection(On ? On : Connection);
        ds->SQL()->SetText(SQL);
        return ds;
    }
    // The transaction events of the monitor, "TRStart", "TRSavepoint LOCK_Q", ...
    std::vector<String> TransactionEvents() {
        std::vector<String> result;
        for (const String& event : F->MonitorEvents()) {
            // Only events that begin with TR and contain ' before' are kept, so a step that is
            // also reported on completion appears once in the list.
            if (event.compare(0, 2, u"TR") != 0 || event.find(u" before") == String::npos) continue;
            String text = event.substr(0, event.find(u' '));
            const auto colon = event.find(u": ");
            // The text after the colon, here the savepoint name, is put behind the event's first
            // word. The 2 skips the colon and the space, which gives 'TRSavepoint LOCK_Q'; an
            // event without a colon stays a single word such as 'TRStart'.
            if (colon != String::npos) text += u" " + event.substr(colon + 2);
            result.push_back(text);
        }
        return result;
    }

    // Each step either begins or ends a lock, for one record or for cached updates. CheckLockCases
    // turns the kind into both the savepoint name and the flag.
    enum TStep { BeginRecord, BeginCached, EndRecord, EndCached };
    // Cached, StartedBefore and Steps set the case up; State, Pinned, Active and Events are what
    // is expected after the last step. The tables fill the fields by position, so their order
    // matters.
    struct TLockCase {
        const char* Name;
        bool Cached;
        bool StartedBefore;
        std::vector<TStep> Steps;
        TLockTrStarted State;
        // Whether the updater still holds on to a transaction through FixedTransaction.
        bool Pinned;
        bool Active;
        std::vector<String> Events;
    };
    // Runs each case's lock steps on a fresh dataset "Q" and checks the lock state, the pinned
    // transaction and the transaction events.
    void CheckLockCases(const std::vector<TLockCase>& Cases) {
        for (const TLockCase& c : Cases) {
            SCOPED_TRACE(c.Name);
            TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T");
            // The component name becomes part of the savepoint names, hence LOCK_Q and LOCK_CU_Q
            // in the tables.
            ds->SetName(u"Q");
            ds->SetCachedUpdates(c.Cached);
            ds->Open();
            TDATransaction* transaction = ds->UsedUpdateTransaction();
            if (c.StartedBefore) transaction->StartTransaction();
            TDADataSetUpdater* updater = TREZevivoUtils::GetUpdater(ds);
            // Cleared after the dataset is opened and a transaction possibly started, so the
            // expected events list only what the lock steps do.
            F->ClearMonitorEvents();
            for (TStep step : c.Steps) {
                const bool cached = step == BeginCached || step == EndCached;
                if (step == BeginRecord || step == BeginCached)
                    updater->BeginLockTransaction(updater->LockSavepointName(cached), cached);
                else
                    updater->EndLockTransaction(updater->LockSavepointName(cached), cached);
            }
            EXPECT_EQ(updater->LockTrStarted(), c.State);
            EXPECT_EQ(updater->FixedTransaction() != nullptr, c.Pinned);
            EXPECT_EQ(transaction->Active(), c.Active);
            EXPECT_EQ(TransactionEvents(), c.Events);
            // The cases share one connection. A transaction left running would turn the next
            // case's start into a savepoint.
            if (transaction->Active()) transaction->Rollback();
            // The next case gives its own dataset the name Q, so this one is removed first.
            delete ds;
        }
    }

    TCustomDAConnection* Connection = nullptr;
};

TEST_P(DataSetLock, LockTransactionStates) {
    // The rule behind the table: a lock that finds no transaction starts one and ends by rolling
    // it back; a lock inside a running one sets a savepoint and ends by returning to it. In the
    // last case the cached lock starts the transaction, the record lock sets LOCK_Q and goes back
    // to it, and the pin stays because the cached lock still holds.
    CheckLockCases({
        {"record lock starts the transaction", false, false, {BeginRecord}, ltsOnLock, true, true, {u"TRStart"}},
        {"cached lock starts the transaction", true, false, {BeginCached}, ltsOnLockCachedUpdates, true, true,
         {u"TRStart"}},
        {"running transaction: savepoint", false, true, {BeginRecord}, ltsNone, true, true, {u"TRSavepoint LOCK_Q"}},
        {"cached lock in a running transaction", true, true, {BeginCached}, ltsBeforeLockCachedUpdates, true, true,
         {u"TRSavepoint LOCK_CU_Q"}},
        {"record lock under cached updates keeps the state", true, false, {BeginCached, BeginRecord},
         ltsOnLockCachedUpdates, true, true, {u"TRStart", u"TRSavepoint LOCK_Q"}},
        {"ending a lock that started the transaction", false, false, {BeginRecord, EndRecord}, ltsNone, false, false,
         {u"TRStart", u"TRRollback"}},
        {"ending a cached lock that started it", true, false, {BeginCached, EndCached}, ltsNone, false, false,
         {u"TRStart", u"TRRollback"}},
        {"ending a lock in a running transaction", false, true, {BeginRecord, EndRecord}, ltsNone, false, true,
         {u"TRSavepoint LOCK_Q", u"TRRollbackToSavepoint LOCK_Q"}},
        {"ending a cached lock in a running transaction", true, true, {BeginCached, EndCached}, ltsNone, false, true,
         {u"TRSavepoint LOCK_CU_Q", u"TRRollbackToSavepoint LOCK_CU_Q"}},
        {"cached updates keep the pin while their lock lasts", true, false, {BeginCached, BeginRecord, EndRecord},
         ltsOnLockCachedUpdates, true, true, {u"TRStart", u"TRSavepoint LOCK_Q", u"TRRollbackToSavepoint LOCK_Q"}},
    });
}

// Without savepoints a lock inside a running transaction sets none, and ending it can only
// roll the whole transaction back.
TEST_P(DataSetLock, LockTransactionStatesWithoutSavepoints) {
    F->SetNoSavepoints(true);
    // The price of missing savepoints is in the second and third cases: the transaction was
    // running before the lock, yet ending the lock leaves it inactive, and earlier work in it is
    // lost. The last case does not depend on savepoints, as the lock rolls back its own
    // transaction.
    CheckLockCases({
        {"running transaction: no savepoint", false, true, {BeginRecord}, ltsNone, true, true, {}},
        {"ending a lock in a running transaction rolls it back", false, true, {BeginRecord, EndRecord}, ltsNone,
         false, false, {u"TRRollback"}},
        {"ending a cached lock in a running transaction rolls it back", true, true, {BeginCached, EndCached},
         ltsNone, false, false, {u"TRRollback"}},
        {"a lock that started the transaction ends as before", false, false, {BeginRecord, EndRecord}, ltsNone,
         false, false, {u"TRStart", u"TRRollback"}},
    });
}

TEST_P(DataSetLock, SavepointNamesAreCutTo30) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID FROM T");
    struct TCase {
        const Char* Name;
        bool Cached;
        const Char* Savepoint;
    };
    // The prefix is kept whole and the name is cut. LOCK_ takes 5 characters and leaves 25 for the
    // name, LOCK_CU_ takes 8 and leaves 22. As the prefixes differ, a record lock and a cached
    // lock of one dataset never share a savepoint.
    const TCase cases[] = {
        {u"ADataSetNamedWithTwentySixChars", false, u"LOCK_ADataSetNamedWithTwentySi"},
        {u"ADataSetNamedWithTwentySixChars", true, u"LOCK_CU_ADataSetNamedWithTwent"},
        {u"Short", false, u"LOCK_Short"},
        {u"Short", true, u"LOCK_CU_Short"},
    };
    for (const TCase& c : cases) {
        ds->SetName(c.Name);
        const String name = TREZevivoUtils::GetUpdater(ds)->LockSavepointName(c.Cached);
        EXPECT_EQ(name, c.Savepoint);
        EXPECT_LE(name.size(), 30u);
    }
}

TEST_P(DataSetLock, PessimisticEditLocksAgainstAnotherSession) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T ORDER BY ID");
    ds->SetLockMode(lmPessimistic);
    ds->Open();
    F->ClearMonitorEvents();
    ds->Edit();
    // The lock is requested by Edit itself, before a field changes, and it is the only statement
    // sent. It also selects the row's current values, which lets the updater notice a change made
    // by someone else.
    EXPECT_EQ(F->MonitorStatements(),
              std::vector<String>{u"Lock: SELECT ID AS _0, NAME AS _1 FROM T\r\nWHERE\r\n  ID = :Old_ID FOR UPDATE NOWAIT\r\n"});
    TDADataSetUpdater* updater = TREZevivoUtils::GetUpdater(ds);
    // No transaction was running, so the lock started one of its own, and that is the one the post
    // below will commit.
    EXPECT_EQ(updater->LockTrStarted(), ltsOnLock);

    // A new connection is needed here: a dataset on the same connection would share the lock and
    // not be refused.
    TCustomDADataSet* other = NewDataSet(u"SELECT ID, NAME FROM T ORDER BY ID", NewConnection());
    other->Open();
    EXPECT_THROW(other->Lock(), EDAError);
    // Each refused Lock is followed by UnLock, so the second session is not left with a pinned
    // transaction.
    other->UnLock();

    ds->FieldByName(u"NAME")->SetAsString(u"uno");
    ds->Post();
    // The post committed the transaction the lock started: the lock is gone.
    EXPECT_EQ(updater->FixedTransaction(), nullptr);
    EXPECT_FALSE(ds->UsedUpdateTransaction()->Active());
    EXPECT_EQ(F->QueryRaw(u"SELECT NAME FROM T WHERE ID = 1").AsString(), u"uno");
    // The other session's copy is stale until it reads the row again.
    EXPECT_THROW(other->Lock(), EDatabaseError);
    other->UnLock();
    // Reads the new name into the second dataset. Its copy then matches the server, and the lock
    // that was refused above succeeds.
    other->RefreshRecord();
    other->Lock();
    other->UnLock();
    // Cancelling an edit gives the lock back too.
    ds->Edit();
    ds->Cancel();
    // Succeeds without another refresh, as the cancelled edit changed nothing on the server.
    other->Lock();
    other->UnLock();
}

TEST_P(DataSetLock, LockSeesRowsChangedByAnotherUser) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T ORDER BY ID");
    ds->SetLockMode(lmPessimistic);
    ds->Open();
    // Changes the row after the dataset has read it, so the values returned with the lock differ
    // from the cached ones.
    F->ExecRaw(u"UPDATE T SET NAME = 'changed' WHERE ID = 1");
    try {
        ds->Edit();
        ADD_FAILURE() << "edited";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"Record was changed by another user");
    }
    // The edit never begins, and the lock taken to make the comparison is given back with it.
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(TREZevivoUtils::GetUpdater(ds)->FixedTransaction(), nullptr);
    // Dates and SQL time stamps a millisecond apart count as unchanged (servers keep times to
    // different precisions); two milliseconds do not.
    TDADataSetUpdater* updater = TREZevivoUtils::GetUpdater(ds);
    // The same pairs of values are compared in two forms, so the tolerance has to hold for plain
    // dates and SQL time stamps alike.
    struct TCase {
        const char* Name;
        std::function<Variant(double)> Make;
    };
    const TCase kinds[] = {
        {"date", [](double Value) { return Variant::FromDate(Value); }},
        {"SQL time stamp", [](double Value) { return VarSQLTimeStampCreate(TDateTime(Value)); }},
    };
    for (const TCase& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        // Early days, where a double still tells milliseconds apart exactly.
        const Variant a = kind.Make(2.5);
        // Times are counted in days of 86400 seconds, so 0.001 / 86400 is one millisecond.
        EXPECT_TRUE(updater->ValuesEqual(a, kind.Make(2.5 + 0.001 / 86400)));
        EXPECT_FALSE(updater->ValuesEqual(a, kind.Make(2.5 + 0.002 / 86400)));
        EXPECT_FALSE(updater->ValuesEqual(a, kind.Make(3.5)));
    }
}

TEST_P(DataSetLock, RefreshBeforeEditTravelsWithTheLockUnlessUserSQL) {
    struct TCase {
        const char* Name;
        const Char* RefreshSQL;
        const Char* LockSQL;
        std::vector<String> Captions;
    };
    // An empty text means that no user statement is set. Only then can the updater build a single
    // statement that both locks and reads; with user SQL the refresh goes first and the lock
    // follows.
    const TCase cases[] = {
        {"one statement", u"", u"", {u"Lock,Refresh"}},
        {"user refresh first", u"SELECT NAME FROM T WHERE ID = :ID", u"", {u"Refresh", u"Lock"}},
        {"user lock clause", u"SELECT ID, NAME FROM T WHERE ID = :ID", u"FOR UPDATE NOWAIT", {u"Refresh", u"Lock"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T ORDER BY ID");
        ds->SetLockMode(lmPessimistic);
        ds->SetRefreshOptions(TRefreshOptions{roBeforeEdit});
        ds->SQLRefresh()->SetText(c.RefreshSQL);
        ds->SQLLock()->SetText(c.LockSQL);
        ds->Open();
        // Changed after the dataset has read the row. Without the refresh the edit would show the
        // old name, or be refused as changed by another user.
        F->ExecRaw(u"UPDATE T SET NAME = 'fresh' WHERE ID = 1");
        F->ClearMonitorEvents();
        ds->Edit();
        std::vector<String> captions;
        // Cuts each statement at its first colon, so 'Lock: SELECT ...' becomes 'Lock'.
        for (const String& statement : F->MonitorStatements()) captions.push_back(statement.substr(0, statement.find(u':')));
        EXPECT_EQ(captions, c.Captions);
        EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"fresh");
        // Only the last case sets a lock clause. Its lock statement is the user's refresh SQL with
        // the clause on a line of its own, and it is the last one sent.
        if (!String(c.LockSQL).empty()) {
            const String lock = F->MonitorStatements().back();
            EXPECT_EQ(lock, u"Lock: SELECT ID, NAME FROM T WHERE ID = :ID\r\nFOR UPDATE NOWAIT\r\n");
        }
        // Cancel gives the lock back before the raw statement below writes to the same row.
        ds->Cancel();
        // Restores the name, so that 'fresh' is a real change again in the next round.
        F->ExecRaw(u"UPDATE T SET NAME = 'one' WHERE ID = 1");
        delete ds;
    }
}

TEST_P(DataSetLock, LockInsideARunningTransactionUsesASavepoint) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T ORDER BY ID");
    ds->SetName(u"Q");
    ds->Open();
    Connection->StartTransaction();
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"kept");
    // Posted inside the open transaction and not yet committed, so a lock that ended with a full
    // rollback would lose it.
    ds->Post();
    F->ClearMonitorEvents();
    ds->Lock();
    ds->UnLock();
    EXPECT_EQ(TransactionEvents(), (std::vector<String>{u"TRSavepoint LOCK_Q", u"TRRollbackToSavepoint LOCK_Q"}));
    // UnLock went back only to its own savepoint, so the caller's transaction is still open to be
    // committed with the earlier post in it.
    EXPECT_TRUE(Connection->InTransaction());
    Connection->Commit();
    EXPECT_EQ(F->QueryRaw(u"SELECT NAME FROM T WHERE ID = 1").AsString(), u"kept");
    // An empty dataset has nothing to lock.
    TCustomDADataSet* empty = NewDataSet(u"SELECT ID FROM T WHERE ID < 0");
    empty->Open();
    F->ClearMonitorEvents();
    // Having nothing to lock counts as success: the result is true, no statement is sent and no
    // transaction is started.
    EXPECT_TRUE(TREZevivoUtils::GetUpdater(empty)->LockRecord());
    EXPECT_TRUE(F->MonitorStatements().empty());
    EXPECT_FALSE(Connection->InTransaction());
}

TEST_P(DataSetLock, QuickRefreshOfChangedAndDeletedRecords) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T ORDER BY ID");
    ds->Open();
    // Moves off the first row, so the check of ID below can tell whether the refresh kept its
    // place.
    ds->Next();
    F->ExecRaw(u"UPDATE T SET NAME = 'dos' WHERE ID = 2");
    ds->RefreshChangedRecords();
    EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"dos");
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 2);
    // The current record was deleted on the server: the first one is current.
    ds->Last();
    F->ExecRaw(u"DELETE FROM T WHERE ID = 3");
    // The argument asks for rows deleted on the server to be removed too, which takes the count
    // from 3 to 2.
    ds->RefreshChangedRecords(true);
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 1);
    // Without an updating table there is nothing to do.
    TCustomDADataSet* constant = NewDataSet(u"SELECT 1 AS ID");
    // The key is given by hand, so the missing table is the only thing that stops this refresh;
    // the lack of a key is a separate case below and raises an error.
    constant->SetKeyFields(u"ID");
    constant->Open();
    F->ClearMonitorEvents();
    EXPECT_TRUE(TREZevivoUtils::GetUpdater(constant)->PerformRefreshQuick(true));
    EXPECT_TRUE(F->MonitorStatements().empty());

    // Without a key there is nothing to match rows by.
    F->ExecRaw(u"CREATE TABLE NK (A INTEGER)");
    TCustomDADataSet* noKey = NewDataSet(u"SELECT A FROM NK");
    noKey->Open();
    try {
        noKey->RefreshChangedRecords();
        ADD_FAILURE() << "refreshed";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"Unique keyfields required");
    }
}

// A quick refresh brings the current row's change on the server into the dataset and stays
// on it, whether the dataset shows every row or only those a filter lets through (the refresh
// looks past the filter, which puts the dataset on its first row).
TEST_P(DataSetLock, QuickRefreshUnderAFilterRefreshesAndKeepsTheCurrentRow) {
    // An empty text stands for no filter, and its first character being zero is what the checks
    // below test for.
    const char16_t* filters[] = {u"", u"ID > 1"};
    for (const char16_t* filter : filters) {
        SCOPED_TRACE(*filter ? "filtered" : "every row");
        // Undoes the first round's rename before the dataset opens, so the second round starts
        // from 'three' as well.
        F->ExecRaw(u"UPDATE T SET NAME = 'three' WHERE ID = 3");
        TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T ORDER BY ID");
        ds->SetFilter(filter);
        ds->SetFiltered(*filter != 0);
        ds->Open();
        // Row 3 passes the filter and is not the first row in either round. A refresh that ended
        // on the first row would show ID 1 or, with the filter, ID 2.
        ds->Last();
        F->ExecRaw(u"UPDATE T SET NAME = 'tres' WHERE ID = 3");
        ds->RefreshChangedRecords();
        // The refresh has to restore the filter setting it found.
        EXPECT_EQ(ds->Filtered(), *filter != 0);
        EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 3);
        EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"tres");
        ds->Close();
    }
}

// A grid's link that raises as the quick refresh gives the controls back: the error reaches
// the caller after the refresh, and the controls hear the next scroll.
TEST_P(DataSetLock, QuickRefreshWhoseListenerRaisesGivesTheControlsBack) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T ORDER BY ID");
    ds->Open();
    ds->Next();
    TDataSource source(nullptr);
    source.SetDataSet(ds);
    // The link raises on these two events, but only while armed. It is declared after the source
    // and so is destroyed before it.
    TRaisingDataLink link({deDataSetChange, deLayoutChange});
    link.SetDataSource(&source);
    F->ExecRaw(u"UPDATE T SET NAME = 'dos' WHERE ID = 2");
    // Armed only now, after the link was attached, so that the events of attaching it do not
    // raise.
    link.Armed = true;
    EXPECT_THROW(ds->RefreshChangedRecords(), EDatabaseError);
    // The link clears the flag when it raises, so this shows that the exception came from the
    // listener and not from the refresh.
    EXPECT_FALSE(link.Armed);
    // If the error skipped the step that enables the controls again, they would stay disabled for
    // good.
    EXPECT_FALSE(ds->ControlsDisabled());
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 2);
    EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"dos");
    // Reset so that only what the following Next sends is counted.
    link.Heard = 0;
    ds->Next();
    EXPECT_GT(link.Heard, 0);
    // Detaches the link while the source and the dataset still exist.
    link.SetDataSource(nullptr);
}

// Names the driver these tests run against. The TEST_P bodies above do nothing without it.
INSTANTIATE_TEST_SUITE_P(SQLite, DataSetLock, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));

}  // namespace
