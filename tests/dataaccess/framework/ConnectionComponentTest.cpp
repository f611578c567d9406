// The connection component over a driver fixture: counted connects and disconnected mode, the
// login prompt, event order, failed connects, credentials and shared sessions.
#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "tests/dataaccess/framework/ComponentSuite.h"

#include <gtest/gtest.h>

namespace {

using ConnectionComponent = TComponentSuite;

// The steps of a case, run in order. sOpen and sClose are the explicit connect and disconnect
// through SetConnected; the counted pair goes through InternalConnect and InternalDisconnect.
enum TStep { sOpen, sClose, sCountedConnect, sCountedDisconnect, sDisconnectedMode, sStart, sCommit };

// Count, Open and InTransaction are what the connection reports after the last step, not after
// each one.
struct TSequenceCase {
    const char* Name;
    std::vector<TStep> Steps;
    Integer Count;
    bool Open;
    bool InTransaction;
};

TEST_P(ConnectionComponent, SequencesGiveCountAndOpenState) {
    // Outside disconnected mode a count of 0 does not close the session; in that mode it does,
    // unless a transaction is active. In the case that keeps the session the count runs 1 for the
    // connect, 2 for the start, then 1 and 0 for the releases, and the session stays open. The
    // same steps followed by a commit close it, with the count held at 0.
    const TSequenceCase cases[] = {
        {"explicit connect holds one count", {sOpen}, 1, true, false},
        {"a second connect keeps one count", {sOpen, sOpen}, 1, true, false},
        {"counted pair around an explicit connect", {sOpen, sCountedConnect, sCountedDisconnect}, 1, true, false},
        {"explicit disconnect resets the count", {sOpen, sCountedConnect, sCountedConnect, sClose}, 0, false, false},
        {"counts never go below zero", {sOpen, sCountedDisconnect, sCountedDisconnect}, 0, true, false},
        {"disconnected mode: counted connect opens", {sDisconnectedMode, sCountedConnect}, 1, true, false},
        {"disconnected mode: last release closes",
         {sDisconnectedMode, sCountedConnect, sCountedDisconnect},
         0,
         false,
         false},
        {"disconnected mode: nested counts",
         {sDisconnectedMode, sCountedConnect, sCountedConnect, sCountedDisconnect},
         1,
         true,
         false},
        {"disconnected mode: explicit connect stays open",
         {sDisconnectedMode, sOpen, sCountedConnect, sCountedDisconnect},
         1,
         true,
         false},
        {"disconnected mode: a transaction keeps the session",
         {sDisconnectedMode, sCountedConnect, sStart, sCountedDisconnect, sCountedDisconnect},
         0,
         true,
         true},
        {"disconnected mode: the commit's release closes",
         {sDisconnectedMode, sCountedConnect, sStart, sCountedDisconnect, sCountedDisconnect, sCommit},
         0,
         false,
         false},
        {"disconnected mode: a start connects by itself", {sDisconnectedMode, sStart}, 1, true, true},
        {"disconnected mode: start and commit", {sDisconnectedMode, sStart, sCommit}, 0, false, false},
    };
    for (const TSequenceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomDAConnection* connection = NewConnection();
        for (TStep step : c.Steps) {
            switch (step) {
                case sOpen: connection->SetConnected(true); break;
                case sClose: connection->SetConnected(false); break;
                case sCountedConnect: TREZevivoUtils::InternalConnect(connection); break;
                case sCountedDisconnect: TREZevivoUtils::InternalDisconnect(connection); break;
                // Comes first in every case that uses it, because changing the mode closes an open
                // session.
                case sDisconnectedMode: connection->Options()->SetDisconnectedMode(true); break;
                case sStart: connection->StartTransaction(); break;
                case sCommit: connection->Commit(); break;
            }
        }
        EXPECT_EQ(connection->ConnectCount(), c.Count);
        EXPECT_EQ(connection->Connected(), c.Open);
        EXPECT_EQ(connection->InTransaction(), c.InTransaction);
        connection->Free();
    }
}

TEST_P(ConnectionComponent, EventOrderOfConnectAndDisconnect) {
    std::vector<String> log;
    // Each handler first takes in what the monitor was told since the last one.
    auto note = [&](const String& event) {
        // Monitor events enter the log only when the next component event fires, and are then
        // cleared so that none is taken twice. Their place in the log still shows between which
        // two events they were raised.
        for (const String& traced : F->MonitorEvents()) log.push_back(traced);
        F->ClearMonitorEvents();
        log.push_back(event);
    };
    TCustomDAConnection* connection = NewConnection();
    connection->SetBeforeConnect([&](TObject*) { note(u"BeforeConnect"); });
    connection->SetAfterConnect([&](TObject*) { note(u"AfterConnect"); });
    connection->SetBeforeDisconnect([&](TObject*) { note(u"BeforeDisconnect"); });
    connection->SetAfterDisconnect([&](TObject*) { note(u"AfterDisconnect"); });
    TComponent client(nullptr);
    TREZevivoUtils::RegisterClient(connection, &client, [&](TObject*, bool connecting) {
        note(connecting ? u"client: connected" : u"client: disconnecting");
    });
    F->ClearMonitorEvents();

    connection->SetConnected(true);
    // The client's handler collects both DBConnect entries, so clients hear of the connect after
    // the driver has finished it and before AfterConnect.
    EXPECT_EQ(log, (std::vector<String>{u"BeforeConnect", u"DBConnect before", u"DBConnect after",
                                        u"client: connected", u"AfterConnect"}));
    log.clear();
    connection->SetConnected(false);
    // Clients hear of the disconnect before the disconnect step, once from the component and
    // once from the host's setter; BeforeDisconnect fires once.
    EXPECT_EQ(log, (std::vector<String>{u"BeforeDisconnect", u"client: disconnecting", u"client: disconnecting",
                                        u"DBDisconnect before", u"DBDisconnect after", u"AfterDisconnect"}));
    // The client and its handler live in this function, the connection until TearDown, so the
    // registration must end here.
    TREZevivoUtils::UnRegisterClient(connection, &client);
}

TEST_P(ConnectionComponent, FailedConnectLeavesCountsAndStackUnchanged) {
    struct TCase {
        const char* Name;
        bool Refuse;
        const Char* Message;
    };
    const TCase cases[] = {{"refused", true, u"Server refused the connection"},
                           {"password rejected", false, u"Invalid user name or password"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomDAConnection* connection = NewConnection();
        // With failover on, the error must still reach the caller and the operations stack must
        // end up empty.
        connection->Options()->SetLocalFailover(true);
        if (c.Refuse)
            F->RefuseConnects(1);
        else
            F->RejectPassword(u"secret");
        // The fixture counts sessions at the server, the component counts its users. Neither may
        // move on a failed connect, so the first is compared with its value from before.
        const Integer sessions = F->ConnectCount();
        try {
            connection->SetConnected(true);
            ADD_FAILURE() << "connect succeeded";
        } catch (const EDAError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_FALSE(connection->Connected());
        EXPECT_EQ(connection->ConnectCount(), 0);
        EXPECT_EQ(connection->OperationsStack().Count(), 0);
        EXPECT_EQ(F->ConnectCount(), sessions);

        // A counted connect that fails gives its count back too.
        connection->Options()->SetDisconnectedMode(true);
        // RefuseConnects(1) covers one attempt and is armed again here, while the rejected
        // password stays in force until it is reset below.
        if (c.Refuse) F->RefuseConnects(1);
        // In disconnected mode the counted connect opens the session itself, so a failure to open
        // has to undo the count as well.
        EXPECT_THROW(TREZevivoUtils::InternalConnect(connection), EDAError);
        EXPECT_EQ(connection->ConnectCount(), 0);
        EXPECT_EQ(connection->OperationsStack().Count(), 0);
        F->RejectPassword(String());
        connection->Free();
    }
}

TEST_P(ConnectionComponent, ChangingCredentialsDisconnects) {
    // One change for each fresh connection, so each of the three setters is shown to close the
    // session by itself.
    const std::function<void(TCustomDAConnection*)> changes[] = {
        [](TCustomDAConnection* c) { c->SetUsername(u"other"); },
        [](TCustomDAConnection* c) { c->SetPassword(u"other"); },
        [](TCustomDAConnection* c) { c->SetServer(c->Server() + u".other"); },
    };
    for (const auto& change : changes) {
        TCustomDAConnection* connection = NewConnection();
        connection->SetConnected(true);
        const String user = connection->Username();
        connection->SetUsername(user);  // the same value changes nothing
        EXPECT_TRUE(connection->Connected());
        change(connection);
        EXPECT_FALSE(connection->Connected());
        connection->Free();
    }
}

TEST_P(ConnectionComponent, LoginPromptThroughTheDialog) {
    TCustomDAConnection* connection = NewConnection();
    connection->SetLoginPrompt(true);
    Integer shown = 0;
    bool accept = true;
    TShowConnectDialogFunc saved = ShowConnectDialog;
    auto restore = Finally([&] { ShowConnectDialog = saved; });
    // Plays the user's part. On acceptance the dialog connects by itself and reports whether that
    // worked, so the session is already open when the hook returns.
    ShowConnectDialog = [&](TCustomConnectDialog* dialog) {
        ++shown;
        EXPECT_EQ(dialog->Connection(), connection);
        EXPECT_EQ(dialog->ClassType(), TREZevivoUtils::ConnectDialogClass(connection));
        if (!accept) {
            // Changed before the refusal, so that the check of the user name below proves it was
            // put back.
            dialog->Connection()->SetUsername(u"typed but cancelled");
            return false;
        }
        dialog->Connection()->PerformConnect(false);
        return dialog->Connection()->Connected();
    };

    connection->SetConnected(true);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(connection->Connected());
    // The connect made inside the dialog and the one that showed it count as one.
    EXPECT_EQ(connection->ConnectCount(), 1);
    connection->SetConnected(false);

    // Disconnected mode: the prompt shows for the first counted connect only, until an
    // explicit disconnect.
    connection->Options()->SetDisconnectedMode(true);
    // The number of showings runs 2, 2, 3: the first counted connect prompts, the next reopens the
    // session without asking after a release closed it, and the explicit disconnect makes the
    // following one prompt again.
    TREZevivoUtils::InternalConnect(connection);
    EXPECT_EQ(shown, 2);
    TREZevivoUtils::InternalDisconnect(connection);
    EXPECT_FALSE(connection->Connected());
    TREZevivoUtils::InternalConnect(connection);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(connection->Connected());
    connection->SetConnected(false);
    TREZevivoUtils::InternalConnect(connection);
    EXPECT_EQ(shown, 3);
    connection->SetConnected(false);

    // Refused at run time: a silent abort, credentials as they were, nothing counted.
    accept = false;
    EXPECT_THROW(connection->SetConnected(true), EAbort);
    EXPECT_EQ(connection->Username(), u"user");
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(connection->ConnectCount(), 0);

    // Refused at design time: an error the designer shows.
    connection->SetDesigning(true, false);
    // EAbort has its own handler so that a silent abort is reported as such; at design time the
    // caller must get an EDatabaseError with a text.
    try {
        connection->SetConnected(true);
        ADD_FAILURE() << "no error";
    } catch (const EAbort&) {
        ADD_FAILURE() << "silent abort at design time";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Cannot connect to database");
    }
    connection->SetDesigning(false, false);

    // LoginPrompt off with a user name: no dialog at all.
    connection->SetLoginPrompt(false);
    accept = true;
    const Integer before = shown;
    connection->SetConnected(true);
    EXPECT_EQ(shown, before);
    EXPECT_TRUE(connection->Connected());

    // A locked prompt is never shown.
    connection->SetConnected(false);
    connection->SetLoginPrompt(true);
    // The lock outranks LoginPrompt, which was turned on just above.
    TREZevivoUtils::SetLockLoginPrompt(connection, true);
    connection->SetConnected(true);
    EXPECT_EQ(shown, before);
}

TEST_P(ConnectionComponent, AssignConnectSharesTheSession) {
    F->ExecRaw(u"CREATE TABLE T (ID INTEGER)");
    TCustomDAConnection* source = NewConnection();
    TCustomDAConnection* target = NewConnection();
    source->SetConnected(true);
    target->AssignConnect(source);
    EXPECT_TRUE(target->Connected());
    // Two connected components, one session at the server: AssignConnect takes over the session of
    // the source and opens none.
    EXPECT_EQ(F->ConnectCount(), 1);
    TDAComponentFixture::ExecThrough(target, u"INSERT INTO T VALUES (1)");
    // Read past both components, so the row inserted through target is seen to have reached the
    // server.
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T").AsInteger(), 1);

    // Pooling on either side forbids sharing. In the first round the source pools, in the second
    // the target, and both give the same message.
    for (bool sourcePools : {true, false}) {
        TCustomDAConnection* other = NewConnection();
        (sourcePools ? other : target)->SetPooling(true);
        try {
            if (sourcePools)
                target->AssignConnect(other);
            else
                target->AssignConnect(source);
            ADD_FAILURE() << "pooled connection shared";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"Operation is not allowed when Pooling is True");
        }
        target->SetPooling(false);
        other->Free();
    }
}

TEST_P(ConnectionComponent, DestroyingWhileTheServerIsGoneDoesNotRaise) {
    F->ExecRaw(u"CREATE TABLE T (ID INTEGER)");
    TCustomDAConnection* connection = NewConnection();
    connection->SetConnected(true);
    connection->StartTransaction();
    TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (1)");
    // Stopped with a transaction open, so destroying the connection has to end it without a server
    // to talk to.
    F->StopServer();
    EXPECT_NO_THROW(connection->Free());
    F->StartServer();
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T").AsInteger(), 0);
}

TEST_P(ConnectionComponent, DefaultAndUsedTransactions) {
    TCustomDAConnection* connection = NewConnection();
    connection->SetConnected(true);
    // GetDefaultTransaction falls back to the transaction the connection made for itself;
    // GetFDefaultTransaction gives only one that was assigned, and so null here.
    TDATransaction* internal = TREZevivoUtils::GetDefaultTransaction(connection);
    EXPECT_EQ(TREZevivoUtils::GetFDefaultTransaction(connection), nullptr);
    EXPECT_TRUE(internal->ComponentStyle().Contains(csSubComponent));
    EXPECT_EQ(connection->UsedTransaction(), internal);

    TDATransaction* user = F->CreateTransaction(Owner.get());
    connection->SetDefaultTransaction(user);
    EXPECT_EQ(TREZevivoUtils::GetDefaultTransaction(connection), user);
    // Assigning enters the connection in the transaction's list but leaves the transaction's own
    // DefaultConnection unset.
    EXPECT_EQ(user->DefaultConnection(), nullptr);
    EXPECT_EQ(user->GetConnectionCount(), 1);
    connection->StartTransaction();
    EXPECT_TRUE(user->Active());
    EXPECT_EQ(connection->UsedTransaction(), user);
    connection->Rollback();
    // The internal transaction counts as none.
    connection->SetDefaultTransaction(internal);
    EXPECT_EQ(TREZevivoUtils::GetFDefaultTransaction(connection), nullptr);
    // Going back to the internal transaction also takes the connection out of the other's list,
    // which would otherwise still count it.
    EXPECT_EQ(user->GetConnectionCount(), 0);
    // A freed default transaction is forgotten.
    connection->SetDefaultTransaction(user);
    user->Free();
    EXPECT_EQ(TREZevivoUtils::GetFDefaultTransaction(connection), nullptr);
    EXPECT_EQ(connection->TransactionCount(), 1);
}

// A transport that is never used to open a channel here.
class TIdleIOHandler : public TCRIOHandler {
    QV_CLASS(TIdleIOHandler, TCRIOHandler)
    using TCRIOHandler::TCRIOHandler;
    TCRIOHandle Connect(const String&, Integer, THttpOptions*, TProxyOptions*) override { return this; }
};

TEST_P(ConnectionComponent, IOHandlerIsHandedToTheDriverAndForgottenWhenFreed) {
    TCustomDAConnection* connection = NewConnection();
    connection->SetConnected(true);
    auto* handler = new TIdleIOHandler(nullptr);
    connection->SetIOHandler(handler);
    EXPECT_FALSE(connection->Connected());  // a new transport needs a new session
    EXPECT_EQ(handler->ClientCount(), 1);
    connection->SetConnected(true);
    EXPECT_EQ(connection->IConnection()->IOHandler(), handler);
    // The handler has no owner and is freed under an open session. Component and driver each hold
    // a pointer to it, and both must be cleared.
    handler->Free();
    EXPECT_EQ(connection->IOHandler(), nullptr);
    EXPECT_EQ(connection->IConnection()->IOHandler(), nullptr);

    // The other order: the connection goes first. It does not own the handler, so the test frees
    // that itself after checking that no client is left.
    auto* second = new TIdleIOHandler(nullptr);
    connection->SetIOHandler(second);
    connection->Free();  // unregisters itself
    EXPECT_EQ(second->ClientCount(), 0);
    second->Free();
}

TEST_P(ConnectionComponent, StreamedConnectedConnectsWhenLoaded) {
    TCustomDAConnection* connection = NewConnection();
    // While csReading is set, SetConnected only records the wish, and the connect waits for
    // Loaded. The flag is cleared before Loaded is called, which then connects and forgets the
    // recorded wish.
    connection->SetComponentStateFlag(csReading, true);
    connection->SetComponentStateFlag(csLoading, true);
    connection->SetConnected(true);
    EXPECT_FALSE(connection->Connected());
    EXPECT_TRUE(TREZevivoUtils::GetStreamedConnected(connection));
    connection->SetComponentStateFlag(csReading, false);
    TREZevivoUtils::Loaded(connection);
    EXPECT_TRUE(connection->Connected());
    EXPECT_FALSE(TREZevivoUtils::GetStreamedConnected(connection));
    EXPECT_EQ(connection->ConnectCount(), 1);
    EXPECT_TRUE(connection->ShouldStoreConnected());
    // Changing the mode closes the session, so it is opened again: the false result that follows
    // then comes from the mode and not from a closed connection.
    connection->Options()->SetDisconnectedMode(true);
    connection->SetConnected(true);
    EXPECT_FALSE(connection->ShouldStoreConnected());

    // A failed streamed connect raises at run time and is cleared all the same.
    TCustomDAConnection* failing = NewConnection();
    failing->SetComponentStateFlag(csReading, true);
    failing->SetConnected(true);
    failing->SetComponentStateFlag(csReading, false);
    // Refused once, for the connect that Loaded makes. The recorded wish must not outlive the
    // failure.
    F->RefuseConnects(1);
    EXPECT_THROW(TREZevivoUtils::Loaded(failing), EDAError);
    EXPECT_FALSE(TREZevivoUtils::GetStreamedConnected(failing));
}

TEST_P(ConnectionComponent, MonitorMessagesAndSettingsReachTheDriver) {
    TCustomDAConnection* connection = NewConnection();
    connection->SetConnected(true);
    F->ClearMonitorEvents();
    connection->MonitorMessage(u"hello");
    EXPECT_EQ(F->MonitorEvents(), (std::vector<String>{u"CustomMessage before: hello"}));

    // The settings are checked on the driver's object with the session open: each has to arrive
    // there at once, without a reconnect.
    TCRConnection* driver = TREZevivoUtils::GetIConnection(connection);
    connection->SetAutoCommit(false);
    EXPECT_FALSE(driver->AutoCommit());
    EXPECT_FALSE(TREZevivoUtils::GetAutoCommit(connection));
    connection->SetConvertEOL(true);
    EXPECT_TRUE(driver->ConvertEOL());
    connection->Options()->SetEnableBCD(true);
    EXPECT_TRUE(driver->EnableBCD());
    connection->Options()->SetDefaultSortType(stCaseInsensitive);
    EXPECT_EQ(driver->DefaultSortType(), stCaseInsensitive);
    // Suppression does not nest: it is called twice, with auto commit switched on in between, and
    // one restore is enough. The restore applies the value set meanwhile, not the false from
    // before the first call.
    TREZevivoUtils::SuppressAutoCommit(connection);
    connection->SetAutoCommit(true);
    TREZevivoUtils::SuppressAutoCommit(connection);
    EXPECT_FALSE(driver->AutoCommit());
    TREZevivoUtils::RestoreAutoCommit(connection);
    EXPECT_TRUE(driver->AutoCommit());
    connection->Options()->SetDisconnectedMode(true);
    EXPECT_FALSE(connection->Connected());  // the mode changes with the session closed
    connection->SetConnected(true);
    // Fetched again instead of using driver, because the session was closed and opened since then.
    EXPECT_TRUE(TREZevivoUtils::GetIConnection(connection)->DisconnectedMode());
    std::unique_ptr<TCRRecordSet, TFreeDeleter> recordSet(TREZevivoUtils::CreateIRecordSet(connection));
    EXPECT_EQ(recordSet->ClassType(), connection->GetIRecordSetClass());
}

// Runs each test of the suite over SQLite. The parameter is a factory, called in SetUp, so each
// test has a fixture of its own; another driver joins with its own instantiation.
INSTANTIATE_TEST_SUITE_P(SQLite, ConnectionComponent, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));

// --- Driver-independent parts -------------------------------------------------------------------

TEST(ConnectionComponentBase, DriverClassesMustBeOverridden) {
    TCustomDAConnection connection(nullptr);
    // These four have no default, so a driver that leaves one out fails at the first call of it.
    // The monitor and dialog classes checked further down do have a base class to fall back on.
    const std::function<TClass()> calls[] = {
        [&] { return connection.GetIConnectionClass(); },
        [&] { return connection.GetICommandClass(); },
        [&] { return connection.GetIRecordSetClass(); },
        [&] { return connection.GetIMetaDataClass(); },
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no assertion";
        } catch (const EAssertionFailed& e) {
            // The first 18 characters are the fixed part, including the trailing space; what
            // follows is not compared.
            EXPECT_EQ(e.Message().substr(0, 18), u"Must be overrided ");
        }
    }
    EXPECT_EQ(connection.SQLMonitorClass(), TCustomDASQLMonitor::StaticClass());
    EXPECT_EQ(connection.ConnectDialogClass(), TCustomConnectDialog::StaticClass());
    EXPECT_TRUE(connection.LoginPrompt());
    EXPECT_TRUE(connection.AutoCommit());
    EXPECT_EQ(connection.PoolingOptions()->MaxPoolSize, 100);
    EXPECT_TRUE(connection.Options()->KeepDesignConnected());
}

TEST(ConnectionComponentBase, OptionsAssignSkipsTheSortType) {
    TCustomDAConnection a(nullptr), b(nullptr);
    a.Options()->SetLocalFailover(true);
    a.Options()->SetDisconnectedMode(true);
    a.Options()->SetEnableBCD(true);
    // Not the default, so that a copied value would show: b has to stay at stCaseSensitive.
    a.Options()->SetDefaultSortType(stBinary);
    a.PoolingOptions()->MinPoolSize = 3;
    a.PoolingOptions()->Validate = true;
    // Copies the values into the options b already has. It does not take over the object, so their
    // owner is still b at the end.
    b.SetOptions(a.Options());
    b.SetPoolingOptions(a.PoolingOptions());
    EXPECT_TRUE(b.Options()->LocalFailover());
    EXPECT_TRUE(b.Options()->DisconnectedMode());
    EXPECT_TRUE(b.Options()->EnableBCD());
    EXPECT_EQ(b.Options()->DefaultSortType(), stCaseSensitive);
    EXPECT_EQ(b.PoolingOptions()->MinPoolSize, 3);
    EXPECT_TRUE(b.PoolingOptions()->Validate);
    EXPECT_EQ(TREZevivoUtils::FOwner(b.Options()), &b);
}

TEST(SQLMonitorBase, EntryPointsDoNothingWithoutAnActiveInstance) {
    TComponent owner(nullptr);
    TCustomDAConnection connection(nullptr);
    // Passed to entry points that take an id. It has to be 7 still at the end, as no active
    // monitor is there to give out another.
    Integer id = 7;
    // The base class never has an active instance, even while one of it exists.
    TCustomDASQLMonitor monitor(nullptr);
    EXPECT_FALSE(TCustomDASQLMonitor::HasMonitor(TCustomDASQLMonitor::StaticClass()));
    EXPECT_FALSE(TCustomDASQLMonitor::HasMonitor(nullptr));
    TCustomDASQLMonitor::DBConnect(TCustomDASQLMonitor::StaticClass(), &connection, id, true);
    TCustomDASQLMonitor::TRSavepoint(TCustomDASQLMonitor::StaticClass(), &connection, u"S", true, id);
    TCustomDASQLMonitor::PoolMessage(nullptr, &owner, u"x", true, true);
    EDAError error(1, u"e");
    TCustomDASQLMonitor::DBError(TCustomDASQLMonitor::StaticClass(), error);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(monitor.GetCaption(), u"DataAccess");
}

TEST(ConnectDialogBase, ExecuteWithoutConnectionOrSlot) {
    TCustomConnectDialog dialog(nullptr);
    try {
        dialog.Execute();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Connection is not defined");
    }
    TCustomDAConnection connection(nullptr);
    connection.SetConnectDialog(&dialog);
    EXPECT_EQ(dialog.Connection(), &connection);
    // With no hook there is nothing to show, and Execute answers false like a refused dialog
    // rather than raising.
    TShowConnectDialogFunc saved = ShowConnectDialog;
    ShowConnectDialog = nullptr;
    EXPECT_FALSE(dialog.Execute());
    ShowConnectDialog = saved;
    // Detaching has to clear the pointer on the dialog's side as well, since the link is held from
    // both ends.
    connection.SetConnectDialog(nullptr);
    EXPECT_EQ(dialog.Connection(), nullptr);
}

}  // namespace
