// The transaction component over a driver fixture: explicit and counted transactions, their
// effects read back beside the driver, several connections, and the error texts.
#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMetaData.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "tests/dataaccess/framework/ComponentSuite.h"
#include "tests/support/TestDAComponents.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test works through components held by Owner and checks the outcome through the fixture F,
// which reaches the same database beside the component connection. The helpers set up the common
// pair of a connection and a transaction.
class TransactionComponent : public TComponentSuite {
protected:
    void SetUp() override {
        TComponentSuite::SetUp();
        // The base SetUp goes first because F is used here. Server 1 needs the table too, for the
        // tests with two connections.
        for (Integer server : {0, 1}) F->ExecRaw(u"CREATE TABLE T (ID INTEGER)", server);
    }
    // A connected connection and a transaction whose default connection it is.
    TDATransaction* NewTransaction(TCustomDAConnection*& Connection, bool DisconnectedMode = false) {
        Connection = NewConnection();
        // In disconnected mode the connection is left closed, because the transaction is expected
        // to open it on demand.
        if (DisconnectedMode)
            Connection->Options()->SetDisconnectedMode(true);
        else
            Connection->SetConnected(true);
        TDATransaction* transaction = F->CreateTransaction(Owner.get());
        transaction->SetDefaultConnection(Connection);
        return transaction;
    }
    // Counts through the fixture's own query, not through the connection under test, so rows of an
    // open transaction are not included.
    Integer Rows(Integer Server = 0) { return F->QueryRaw(u"SELECT COUNT(*) FROM T", Server).AsInteger(); }
    // An entry counts when its whole text is equal. Tests that need a count from a certain point
    // on call ClearMonitorEvents first.
    Integer Traced(const Char* Entry) {
        Integer count = 0;
        for (const String& event : F->MonitorEvents())
            if (event == String(Entry)) ++count;
        return count;
    }
};

TEST_P(TransactionComponent, CommitAndRollbackReachTheServer) {
    TCustomDAConnection* connection;
    TDATransaction* transaction = NewTransaction(connection);
    Integer started = 0, committed = 0, rolledBack = 0;
    // The handlers capture local counters by reference, so they are valid while this test body
    // runs.
    transaction->SetOnStart([&](TObject*) { ++started; });
    transaction->SetOnCommit([&](TObject*) { ++committed; });
    transaction->SetOnRollback([&](TObject*) { ++rolledBack; });

    transaction->StartTransaction();
    EXPECT_TRUE(transaction->Active());
    EXPECT_TRUE(connection->InTransaction());
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (1)");
    EXPECT_EQ(Rows(), 0);  // not visible outside before the commit
    transaction->Commit();
    EXPECT_EQ(Rows(), 1);
    EXPECT_FALSE(transaction->Active());

    transaction->StartTransaction();
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (2)");
    transaction->Rollback();
    EXPECT_EQ(Rows(), 1);
    // The counts are taken before the retaining part, so they cover two starts, one commit and one
    // rollback.
    EXPECT_EQ(started, 2);
    EXPECT_EQ(committed, 1);
    EXPECT_EQ(rolledBack, 1);

    // Retaining commit: the rows are visible and the transaction goes on.
    transaction->StartTransaction();
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (3)");
    TREZevivoUtils::CommitRetaining(transaction);
    // Row 1 from the first transaction and row 3 are committed now; row 2 was rolled back.
    EXPECT_EQ(Rows(), 2);
    EXPECT_TRUE(transaction->Active());
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (4)");
    // Undoes row 4 alone, since row 3 was committed by the retaining commit. The final commit then
    // has nothing to add, and the count stays at 2.
    TREZevivoUtils::RollbackRetaining(transaction);
    EXPECT_TRUE(transaction->Active());
    transaction->Commit();
    EXPECT_EQ(Rows(), 2);
}

TEST_P(TransactionComponent, Savepoints) {
    TCustomDAConnection* connection;
    TDATransaction* transaction = NewTransaction(connection);
    transaction->StartTransaction();
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (1)");
    TREZevivoUtils::Savepoint(transaction, u"A");
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (2)");
    // Undoes row 2 and keeps row 1, which was inserted before the savepoint. The transaction
    // itself goes on.
    TREZevivoUtils::RollbackToSavepoint(transaction, u"A");
    TREZevivoUtils::Savepoint(transaction, u"B");
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (3)");
    // Releasing a savepoint drops the mark and keeps the work done since, so row 3 is still part
    // of the commit.
    TREZevivoUtils::ReleaseSavepoint(transaction, u"B");
    transaction->Commit();
    // Rows 1 and 3 give 4. If row 2 had survived, the sum would be 6; if releasing B had undone
    // its work, it would be 1.
    EXPECT_EQ(F->QueryRaw(u"SELECT SUM(ID) FROM T").AsInteger(), 4);
    const std::vector<String> events = F->MonitorEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), u"TRRollbackToSavepoint after: A"), events.end());
}

TEST_P(TransactionComponent, OneTransactionOverTwoConnections) {
    TCustomDAConnection* first = NewConnection(0);
    TCustomDAConnection* second = NewConnection(1);
    first->SetConnected(true);
    second->SetConnected(true);
    TDATransaction* transaction = F->CreateTransaction(Owner.get());
    // The transaction is added to each connection instead of being given a default one, which is
    // how it comes to hold two.
    first->AddTransaction(transaction);
    second->AddTransaction(transaction);
    ASSERT_EQ(transaction->GetConnectionCount(), 2);

    // The rollback comes first, so both tables are still empty when the commit runs, and each
    // server must show 0 rows and then 1.
    for (bool commit : {false, true}) {
        transaction->StartTransaction();
        EXPECT_EQ(first->UsedTransaction(), transaction);
        EXPECT_EQ(second->UsedTransaction(), transaction);
        TDAComponentFixture::ExecThrough(first, u"INSERT INTO T VALUES (1)");
        TDAComponentFixture::ExecThrough(second, u"INSERT INTO T VALUES (2)");
        if (commit)
            transaction->Commit();
        else
            transaction->Rollback();
        EXPECT_EQ(Rows(0), commit ? 1 : 0);
        EXPECT_EQ(Rows(1), commit ? 1 : 0);
    }
    // One driver transaction spans both driver connections.
    TCRTransaction* driver = TREZevivoUtils::GetITransaction(transaction);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->Connections().Count(), 2);
    EXPECT_EQ(TREZevivoUtils::GetConnectionCount(transaction), 2);
    // Connections are indexed from 0 in the order they were added, so index 1 is the second.
    EXPECT_EQ(TREZevivoUtils::GetConnection(transaction, 1), second);
}

// Gain and release keep a count of users on an implicitly started transaction. The first gain
// starts it, and further ones just raise the count.
TEST_P(TransactionComponent, GainAndReleaseCount) {
    TCustomDAConnection* connection;
    TDATransaction* transaction = NewTransaction(connection);
    // The connect above may have left events, and the checks below count entries from here on.
    F->ClearMonitorEvents();
    std::vector<Integer> counts;
    TREZevivoUtils::GainTransaction(transaction);
    counts.push_back(transaction->TrStartCount());
    TREZevivoUtils::GainTransaction(transaction);
    counts.push_back(transaction->TrStartCount());
    TREZevivoUtils::ReleaseTransaction(transaction);
    counts.push_back(transaction->TrStartCount());
    TREZevivoUtils::ReleaseTransaction(transaction);
    counts.push_back(transaction->TrStartCount());
    // Two gains raise the count to 2 and the first release lowers it to 1. The last release leaves
    // it at 1 with the transaction open, because the connection stays connected; in disconnected
    // mode the next test sees it reach 0.
    EXPECT_EQ(counts, (std::vector<Integer>{1, 2, 1, 1}));
    EXPECT_EQ(Traced(u"TRStart after"), 1);
    EXPECT_FALSE(transaction->ExplicitlyStarted());
    EXPECT_TRUE(transaction->Active());
    EXPECT_EQ(Traced(u"TRCommit before"), 0);

    // An auto-commit at count 1 commits; nested ones commit retaining.
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (1)");
    // The count goes from 1 to 2 here, so the auto-commit is a nested one: the row becomes visible
    // and the transaction stays active.
    TREZevivoUtils::GainTransaction(transaction);
    TREZevivoUtils::AutoCommitTransaction(transaction, true);
    EXPECT_TRUE(transaction->Active());
    EXPECT_EQ(Rows(), 1);
    // Back at 1, the same auto-commit call ends the transaction for good.
    TREZevivoUtils::ReleaseTransaction(transaction);
    TREZevivoUtils::AutoCommitTransaction(transaction, true);
    EXPECT_FALSE(transaction->Active());
}

// Follows the session through two rounds. In the first, a statement is noted as uncommitted and
// must hold the session open; in the second, nothing is noted and the release may close
// everything.
TEST_P(TransactionComponent, DisconnectedModeKeepsUncommittedWork) {
    TCustomDAConnection* connection;
    TDATransaction* transaction = NewTransaction(connection, true);
    EXPECT_FALSE(connection->Connected());

    // Gaining the transaction is what opens the closed connection.
    TREZevivoUtils::GainTransaction(transaction);
    EXPECT_TRUE(connection->Connected());
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (1)");
    // Passing false leaves the insert uncommitted but has it counted, which
    // UnCommitedStatementCount shows as 1 below.
    TREZevivoUtils::AutoCommitTransaction(transaction, false);
    TREZevivoUtils::ReleaseTransaction(transaction);
    EXPECT_TRUE(transaction->Active());
    // The count is down to 0, yet the transaction and the session stay open, since closing them
    // would lose the counted insert.
    EXPECT_EQ(transaction->TrStartCount(), 0);
    EXPECT_EQ(transaction->UnCommitedStatementCount(), 1);
    EXPECT_TRUE(connection->Connected());
    // The explicit commit saves the row and, with no user left, also lets the connection close.
    transaction->Commit();
    EXPECT_EQ(Rows(), 1);
    EXPECT_FALSE(connection->Connected());

    // Without an uncommitted statement the release closes the transaction and the session.
    TREZevivoUtils::GainTransaction(transaction);
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (2)");
    // AutoCommitTransaction was not called in this round, so no statement is counted and the
    // release ends the transaction without saving row 2.
    TREZevivoUtils::ReleaseTransaction(transaction);
    EXPECT_FALSE(transaction->Active());
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(Rows(), 1);
}

TEST_P(TransactionComponent, DestroyingAnActiveTransactionAppliesTheCloseAction) {
    for (TCRTransactionAction action : {taRollback, taCommit}) {
        // Both turns use the same table, so a row left by an earlier turn would spoil the count.
        F->ExecRaw(u"DELETE FROM T");
        TCustomDAConnection* connection;
        TDATransaction* transaction = NewTransaction(connection);
        EXPECT_EQ(transaction->DefaultCloseAction(), taRollback);
        transaction->SetDefaultCloseAction(action);
        transaction->StartTransaction();
        TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (1)");
        // The transaction is freed while active, so its close action has to decide about the
        // inserted row: taRollback leaves 0 rows and taCommit leaves 1.
        transaction->Free();
        EXPECT_EQ(Rows(), action == taCommit ? 1 : 0);
        EXPECT_EQ(connection->TransactionCount(), 1);  // the internal one alone
        connection->Free();
    }
    // A lost server while destroying does not raise.
    TCustomDAConnection* connection;
    TDATransaction* transaction = NewTransaction(connection);
    transaction->StartTransaction();
    // With the server stopped, the close action during destruction cannot succeed. The error must
    // stay inside, because the caller of Free is just letting go of the object.
    F->StopServer();
    EXPECT_NO_THROW(transaction->Free());
    F->StartServer();
}

TEST_P(TransactionComponent, RemovingAConnectionClosesANativeTransaction) {
    TCustomDAConnection* connection;
    TDATransaction* transaction = NewTransaction(connection);
    transaction->StartTransaction();
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (1)");
    // Taking away the connection ends the transaction while the session can still be used for it.
    // The insert is not saved, and the default connection is cleared along with the list entry.
    connection->RemoveTransaction(transaction);
    EXPECT_FALSE(transaction->Active());
    EXPECT_EQ(transaction->GetConnectionCount(), 0);
    EXPECT_EQ(transaction->DefaultConnection(), nullptr);
    EXPECT_EQ(Rows(), 0);
}

// A lost session took the statements on it: the commands and datasets that use a transaction
// of that connection let go of theirs (an open dataset keeps the rows it read), while those of
// another connection keep theirs.
TEST_P(TransactionComponent, LostSessionDisconnectsTheTransactionsClients) {
    // One server's share of the test. The command comes from CreateSQL without an owner, so the
    // struct holds it in a unique_ptr, while the datasets belong to Owner and are kept as plain
    // pointers.
    struct TSide {
        TCustomDAConnection* Connection;
        std::unique_ptr<TCustomDASQL> Command;
        TCustomDADataSet* Prepared;
        TCustomDADataSet* Open;
    };
    TSide sides[2];
    for (Integer server : {0, 1}) {
        // One committed row on each server gives the open datasets something to keep.
        F->ExecRaw(u"INSERT INTO T VALUES (1)", server);
        TSide& side = sides[server];
        side.Connection = NewConnection(server);
        side.Connection->SetConnected(true);
        // The connection's own transaction is started before anything is prepared, so all three
        // clients work under it.
        side.Connection->StartTransaction();
        side.Command.reset(side.Connection->CreateSQL());
        side.Command->SQL()->SetText(u"INSERT INTO T VALUES (2)");
        side.Command->Prepare();
        side.Prepared = F->CreateDataSet(Owner.get());
        side.Prepared->SetConnection(side.Connection);
        side.Prepared->SQL()->SetText(u"SELECT ID FROM T");
        side.Prepared->Prepare();
        side.Open = F->CreateDataSet(Owner.get());
        side.Open->SetConnection(side.Connection);
        side.Open->SQL()->SetText(u"SELECT ID FROM T");
        side.Open->Open();
    }

    // Just the first connection is told of a loss. Its server was not stopped or broken, so the
    // same connection can be used again below.
    sides[0].Connection->ResetTransactionsOnLoss();
    // Indexed by server: the statements of side 0 are gone, and those of side 1 stay prepared.
    const bool keepsStatements[2] = {false, true};
    for (Integer server : {0, 1}) {
        SCOPED_TRACE(server);
        TSide& side = sides[server];
        EXPECT_EQ(side.Command->Prepared(), keepsStatements[server]);
        EXPECT_EQ(side.Prepared->Prepared(), keepsStatements[server]);
        EXPECT_TRUE(side.Open->Active());
        // The row was read before the loss and comes from the cache, so it is there on both sides.
        EXPECT_EQ(side.Open->RecordCount(), 1);
    }
    // What let go prepares again on its next use.
    sides[0].Command->Execute();
    sides[0].Prepared->Open();
    EXPECT_EQ(sides[0].Prepared->RecordCount(), 2);
}

TEST_P(TransactionComponent, ErrorTexts) {
    TCustomDAConnection* connection;
    TDATransaction* transaction = NewTransaction(connection);
    // This connection is never opened, so the last case meets it closed.
    TCustomDAConnection* closed = NewConnection();
    TDATransaction* onClosed = F->CreateTransaction(Owner.get());
    onClosed->SetDefaultConnection(closed);

    struct TCase {
        const char* Name;
        std::function<void()> Call;
        const Char* Message;
    };
    // The cases run in this order on one shared transaction. The first two need it inactive;
    // "start twice" leaves it active through its first call, and the two cases after that depend
    // on this.
    const TCase cases[] = {
        {"commit retaining while inactive", [&] { transaction->CommitRetaining(); },
         u"Can't perform operation on inactive transaction"},
        {"commit while inactive", [&] { transaction->Commit(); }, u"Can't perform operation on inactive transaction"},
        {"start twice",
         [&] {
             // This start succeeds, and the one after it raises the expected error.
             transaction->StartTransaction();
             transaction->StartTransaction();
         },
         u"Can't perform operation on active transaction"},
        {"isolation level while active", [&] { transaction->ChangeIsolationLevel(ilIsolated); },
         u"Can't perform operation on active transaction"},
        {"second transaction on the connection", [&] { connection->StartTransaction(); },
         u"Multiple transactions are not supported by the database"},
        {"closed connection", [&] { onClosed->StartTransaction(); },
         u"One of the connections in the transaction is not active"},
    };
    // An unexpected success is reported as a failure and the loop goes on, so one wrong case does
    // not hide the others.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Call();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // The transaction from "start twice" is still running, which shows that the failed calls after
    // it did not end it. It is rolled back here so that the test leaves nothing open.
    EXPECT_TRUE(transaction->Active());
    transaction->Rollback();
    // A failed start holds no counted connect.
    EXPECT_EQ(closed->ConnectCount(), 0);
}

// The reverse of freeing the transaction: here the connection goes first, and the transaction
// object lives on under its owner. It must be inactive and hold no pointer to the freed
// connection, and the uncommitted row must not be saved.
TEST_P(TransactionComponent, FreeingTheConnectionReleasesTheTransaction) {
    TCustomDAConnection* connection;
    TDATransaction* transaction = NewTransaction(connection);
    transaction->StartTransaction();
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (1)");
    connection->Free();
    EXPECT_FALSE(transaction->Active());
    EXPECT_EQ(transaction->DefaultConnection(), nullptr);
    EXPECT_EQ(transaction->GetConnectionCount(), 0);
    EXPECT_EQ(Rows(), 0);
}

// A driver error as the driver transaction reports it.
class ETransactionError : public EDAError {
public:
    // The flag decides what IsFatalError answers, so two errors with the same code and text differ
    // just in that.
    ETransactionError(bool Fatal) : EDAError(9, u"transaction error"), FFatal(Fatal) {}
    bool IsFatalError() const override { return FFatal; }

private:
    bool FFatal;
};

TEST_P(TransactionComponent, DriverErrorsReachTheComponent) {
    TCustomDAConnection* connection;
    TDATransaction* transaction = NewTransaction(connection);
    Integer events = 0;
    // The handler checks that the component, not the driver object, is passed as sender. It sets
    // Fail to false so that the test can see whether the answer travels back.
    transaction->SetOnError([&](TObject* Sender, EDAError& E, bool& Fail) {
        EXPECT_EQ(Sender, transaction);
        EXPECT_EQ(E.Message(), u"transaction error");
        ++events;
        Fail = false;
    });
    transaction->StartTransaction();
    TCRTransaction* driver = TREZevivoUtils::GetITransaction(transaction);
    // The driver's handler is called directly below, as a driver would on an error, so it must
    // have been set by the component.
    ASSERT_TRUE(driver->OnError());
    EXPECT_EQ(driver->Component(), transaction);
    F->ClearMonitorEvents();

    // An ordinary error is only reported; a fatal one closes the transaction, whatever the
    // close itself runs into on a lost session.
    ETransactionError ordinary(false), fatal(true);
    // Starts as true, so the false found after the call can only have come from the component's
    // handler.
    bool fail = true;
    driver->OnError()(ordinary, fail);
    EXPECT_FALSE(fail);
    EXPECT_TRUE(transaction->Active());
    // The session is broken first, so that the close caused by the fatal error meets a failing
    // rollback. Neither an exception nor a third OnError event may come out of that.
    F->BreakSessions();
    driver->OnError()(fatal, fail);
    EXPECT_EQ(events, 2);
    EXPECT_FALSE(transaction->Active());
    EXPECT_EQ(transaction->TrStartCount(), 0);
    const std::vector<String> traced = F->MonitorEvents();
    // The ordinary and the fatal error are each traced once, which makes 2.
    EXPECT_EQ(std::count(traced.begin(), traced.end(), String(u"DBError after: transaction error")), 2);
}

// Runs the TEST_P cases above with the SQLite fixture. The parameter is a factory and not a
// finished fixture. The plain TEST cases below are not repeated by it.
INSTANTIATE_TEST_SUITE_P(SQLite, TransactionComponent,
                         ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));

// The test driver's connection, taking the part of a server that runs several transactions
// on one session.
class TSeveralTransactionsConnection : public TTestDAConnection {
    QV_CLASS(TSeveralTransactionsConnection, TTestDAConnection)

    explicit TSeveralTransactionsConnection(TComponent* Owner) : TTestDAConnection(Owner) {}
    // This answer is the one thing changed from the test connection. It makes the end of a
    // transaction reach its clients, and it lets two transactions be active on one connection.
    bool IsMultipleTransactionsSupported() override { return true; }
};

// The clients of one transaction: a dataset and a metadata component, both open, and a
// prepared command.
struct TTransactionClientsOf {
    TCustomDADataSet* DataSet;
    TDAMetaData* MetaData;
    TCustomDASQL* Command;

    // The connection and the transaction are set before each component is opened or prepared, so
    // that it belongs to the given transaction from the start. All three are owned by Owner; the
    // struct just keeps pointers to them.
    TTransactionClientsOf(TComponent* Owner, TCustomDAConnection* Connection, TDATransaction* Transaction) {
        DataSet = new TTestDADataSet(Owner);
        DataSet->SetConnection(Connection);
        DataSet->SetTransaction(Transaction);
        DataSet->SQL()->SetText(u"SELECT ID FROM T");
        DataSet->Open();
        MetaData = new TDAMetaData(Owner);
        MetaData->SetConnection(Connection);
        TREZevivoUtils::SetTransaction(MetaData, Transaction);
        MetaData->SetMetaDataKind(u"tables");
        MetaData->Open();
        Command = new TCustomDASQL(Owner);
        Command->SetConnection(Connection);
        Command->SetTransaction(Transaction);
        // The command is prepared and never executed, so the insert does not change the table.
        Command->SQL()->SetText(u"INSERT INTO T VALUES (3)");
        Command->Prepare();
    }
};

// Where a session runs several transactions, ending one tells the datasets, metadata
// components and commands that use it, as a disconnect would: they close and unprepare.
// Those of the other transaction go on.
TEST(TransactionClients, EndingATransactionTellsItsClientsWhereSeveralRun) {
    // End is a plain function pointer, which works because the lambdas below capture nothing.
    struct TCase {
        const char* Name;
        void (*End)(TDATransaction*);
    };
    const TCase cases[] = {
        {"commit", [](TDATransaction* t) { t->Commit(); }},
        {"rollback", [](TDATransaction* t) { t->Rollback(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case gets a new fixture and a new owner, so nothing carries over from the commit
        // case to the rollback case.
        std::unique_ptr<TDAComponentFixture> fixture = MakeSQLiteFixture();
        fixture->ExecRaw(u"CREATE TABLE T (ID INTEGER)");
        fixture->ExecRaw(u"INSERT INTO T VALUES (1)");
        auto owner = std::make_unique<TComponent>(nullptr);
        // This connection is never opened here. It supplies the user name, password and server
        // that the fixture chose, for a connection class the fixture does not create.
        TCustomDAConnection* model = fixture->CreateConnection(owner.get());
        auto* connection = new TSeveralTransactionsConnection(owner.get());
        connection->SetLoginPrompt(false);
        connection->SetUsername(model->Username());
        connection->SetPassword(model->Password());
        connection->SetServer(model->Server());
        connection->SetConnected(true);
        // Both transactions share the one connection, so the difference in the checks below can
        // come from nothing but the transaction each client was given.
        TDATransaction* ending = fixture->CreateTransaction(owner.get());
        ending->SetDefaultConnection(connection);
        TDATransaction* going = fixture->CreateTransaction(owner.get());
        going->SetDefaultConnection(connection);
        ending->StartTransaction();
        TTransactionClientsOf endingClients(owner.get(), connection, ending);
        TTransactionClientsOf goingClients(owner.get(), connection, going);

        // Ends the first transaction alone. Its dataset and metadata must close and its command
        // must unprepare, while the three clients of the other transaction keep their state on the
        // same session.
        c.End(ending);
        EXPECT_FALSE(endingClients.DataSet->Active());
        EXPECT_FALSE(endingClients.MetaData->Active());
        EXPECT_FALSE(endingClients.Command->Prepared());
        EXPECT_TRUE(goingClients.DataSet->Active());
        EXPECT_TRUE(goingClients.MetaData->Active());
        EXPECT_TRUE(goingClients.Command->Prepared());
        // The components the owner frees go before the server.
        owner.reset();
    }
}

// Uses the base transaction class directly, without a driver behind it. Asking it for a driver
// class must fail with an assertion instead of returning nothing.
TEST(TransactionComponentBase, DriverClassesMustBeOverridden) {
    TDATransaction transaction(nullptr);
    for (const std::function<void()>& call : std::vector<std::function<void()>>{
             [&] { transaction.GetITransactionClass(); }, [&] { transaction.SQLMonitorClass(); }}) {
        try {
            call();
            ADD_FAILURE() << "no assertion";
        } catch (const EAssertionFailed& e) {
            // The 18 characters include the closing space; the text after them is left unchecked.
            EXPECT_EQ(e.Message().substr(0, 18), u"Must be overrided ");
        }
    }
    // For the ttMTS type the base class knows the driver class itself, so the call that failed
    // above now succeeds without an override.
    transaction.ChangeTransactionType(ttMTS);
    EXPECT_EQ(transaction.GetITransactionClass(), TMTSTransaction::StaticClass());
    EXPECT_FALSE(transaction.Active());
    EXPECT_EQ(transaction.UsedConnection(), nullptr);
    // No connection was added, so index 0 is already out of range.
    EXPECT_THROW(transaction.GetConnection(0), EListError);
}

}  // namespace
