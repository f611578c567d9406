// Steps whose last act may raise: giving back a connection in disconnected mode (the
// connection's BeforeDisconnect handler raises), the wait hook a connect ends with, an update
// list's change handler. The error reaches the caller and the components go on working.
#include "tests/dataaccess/framework/ComponentSuite.h"

#include "dataaccess/core/MemData.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const Char* const ListenerFailed = u"listener failed";

class RaisingRelease : public TComponentSuite {
protected:
    void SetUp() override {
        TComponentSuite::SetUp();
        F->ExecRaw(u"CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
        F->ExecRaw(u"WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 60) "
                   u"INSERT INTO T SELECT I, 'name ' || I FROM N");
    }
    // A connection in disconnected mode whose next disconnect raises once armed.
    TCustomDAConnection* NewRaisingConnection() {
        TCustomDAConnection* connection = NewConnection();
        connection->Options()->SetDisconnectedMode(true);
        connection->SetBeforeDisconnect([this](TObject*) {
            if (!Armed) return;
            Armed = false;
            DatabaseError(ListenerFailed);
        });
        return connection;
    }
    TCustomDADataSet* NewDataSet(TCustomDAConnection* Connection, const String& SQL) {
        TCustomDADataSet* ds = F->CreateDataSet(Owner.get());
        ds->SetConnection(Connection);
        ds->SQL()->SetText(SQL);
        ds->SetFetchRows(10);
        return ds;
    }
    TCustomDASQL* NewCommand(TCustomDAConnection* Connection, const String& SQL) {
        auto* command = new TCustomDASQL(Owner.get());
        command->SetConnection(Connection);
        command->SQL()->SetText(SQL);
        return command;
    }

    bool Armed = false;
};

struct TComponents {
    TCustomDAConnection* Connection;
    TCustomDADataSet* DataSet;
    TCustomDASQL* Command;
};

struct TReleaseCase {
    const char* Name;
    std::function<void(TComponents&)> Prepare;
    std::function<void(TComponents&)> Run;
    // The error the caller sees: the step's own when the step failed, else the listener's.
    const Char* Error;
};

TEST_P(RaisingRelease, RaisingDisconnectReachesTheCallerAndLeavesNoUseBehind) {
    const TReleaseCase cases[] = {
        {"dataset unprepare", [](TComponents& c) { c.DataSet->Prepare(); },
         [](TComponents& c) { c.DataSet->UnPrepare(); }, ListenerFailed},
        {"dataset prepare that fails", [](TComponents& c) { c.DataSet->SQL()->SetText(u"SELECT * FROM MISSING"); },
         [](TComponents& c) { c.DataSet->Prepare(); }, u"no such table"},
        {"command unprepare", [](TComponents& c) { c.Command->Prepare(); },
         [](TComponents& c) { c.Command->UnPrepare(); }, ListenerFailed},
        {"command prepare that fails", [](TComponents& c) { c.Command->SQL()->SetText(u"UPDATE MISSING SET A = 1"); },
         [](TComponents& c) { c.Command->Prepare(); }, u"no such table"},
        {"commit", [](TComponents& c) { c.Connection->StartTransaction(); },
         [](TComponents& c) { c.Connection->Commit(); }, ListenerFailed},
    };
    for (const TReleaseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomDAConnection* connection = NewRaisingConnection();
        TComponents components{connection, NewDataSet(connection, u"SELECT * FROM T"),
                               NewCommand(connection, u"UPDATE T SET NAME = 'run' WHERE ID = 1")};
        c.Prepare(components);
        Armed = true;
        try {
            c.Run(components);
            ADD_FAILURE() << "no error";
        } catch (const Exception& E) {
            EXPECT_TRUE(Pos(c.Error, E.Message()) > 0) << StringToUtf8(E.Message());
        }
        EXPECT_EQ(connection->ConnectCount(), 0);
        // The components work on: a query reads every row, a command runs, and the session
        // they take is given back.
        Armed = false;
        components.DataSet->Close();
        components.DataSet->SQL()->SetText(u"SELECT * FROM T");
        components.DataSet->SetFetchAll(true);
        components.DataSet->Open();
        components.DataSet->Last();
        EXPECT_EQ(components.DataSet->RecordCount(), 60);
        components.Command->SQL()->SetText(u"UPDATE T SET NAME = 'again' WHERE ID = 2");
        components.Command->Execute();
        EXPECT_EQ(components.Command->RowsAffected(), 1);
        components.DataSet->Close();
        connection->Disconnect();
        EXPECT_EQ(connection->ConnectCount(), 0);
        EXPECT_FALSE(connection->Connected());
    }
}

// The stop-wait hook, raising ListenerFailed at its first call once armed; gone with the test.
class TStopWaitHookRaisingOnce {
public:
    explicit TStopWaitHookRaisingOnce(bool Armed) : armed_(Armed) {
        StopWaitProc = [this] {
            if (!armed_) return;
            armed_ = false;
            DatabaseError(ListenerFailed);
        };
    }
    ~TStopWaitHookRaisingOnce() { StopWaitProc = nullptr; }
    TStopWaitHookRaisingOnce(const TStopWaitHookRaisingOnce&) = delete;
    TStopWaitHookRaisingOnce& operator=(const TStopWaitHookRaisingOnce&) = delete;
    void Arm() { armed_ = true; }

private:
    bool armed_;
};

// The stop-wait hook ends every connect; one that raises is told, and the failover stack the
// connect pushed is popped all the same.
TEST_P(RaisingRelease, RaisingStopWaitHookReachesTheCallerOfAConnect) {
    TStopWaitHookRaisingOnce hook(true);
    TCustomDAConnection* connection = NewConnection();
    connection->Options()->SetLocalFailover(true);
    try {
        connection->Connect();
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), ListenerFailed);
    }
    EXPECT_EQ(connection->OperationsStack().Count(), 0);
    connection->Disconnect();
    connection->Connect();
    EXPECT_TRUE(connection->Connected());
}

// A connect that a step counts (a dataset's open in disconnected mode) and whose stop-wait hook
// raises after the session opened: the step never starts, so the count it took goes back and
// the session it opened is closed again, instead of staying open for good.
TEST_P(RaisingRelease, RaisingStopWaitHookLeavesNoCountedConnectBehind) {
    TStopWaitHookRaisingOnce hook(false);
    TCustomDAConnection* connection = NewConnection();
    connection->Options()->SetDisconnectedMode(true);
    TCustomDADataSet* ds = NewDataSet(connection, u"SELECT * FROM T");
    ds->SetFetchAll(true);
    hook.Arm();
    try {
        ds->Open();
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), ListenerFailed);
    }
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(connection->ConnectCount(), 0);
    EXPECT_FALSE(connection->Connected());
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 60);
    EXPECT_FALSE(connection->Connected());
    ds->Close();
}

// A commit over two connections in disconnected mode whose first connection's disconnect
// raises as the commit gives back the connects: the commit went through, so it is done whole
// (traced after, OnCommit run, the transaction ended) before the error is told, and the second
// connection is given back too instead of staying connected for good.
TEST_P(RaisingRelease, ACommitWhoseReleaseRaisesIsDoneAndGivesBackEveryConnection) {
    F->ExecRaw(u"CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))", 1);
    TCustomDAConnection* first = NewRaisingConnection();
    TCustomDAConnection* second = NewConnection(1);
    second->Options()->SetDisconnectedMode(true);
    TDATransaction* transaction = F->CreateTransaction(Owner.get());
    first->AddTransaction(transaction);
    second->AddTransaction(transaction);
    Integer commits = 0;
    transaction->SetOnCommit([&](TObject*) { ++commits; });
    transaction->StartTransaction();
    ASSERT_TRUE(first->Connected());
    ASSERT_TRUE(second->Connected());
    TDAComponentFixture::ExecThrough(first, u"UPDATE T SET NAME = 'committed' WHERE ID = 1");
    TDAComponentFixture::ExecThrough(second, u"INSERT INTO T VALUES (1, 'committed')");
    F->ClearMonitorEvents();
    Armed = true;
    try {
        transaction->Commit();
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), ListenerFailed);
    }
    EXPECT_EQ(commits, 1);
    const std::vector<String> events = F->MonitorEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), String(u"TRCommit after")), events.end());
    EXPECT_FALSE(transaction->Active());
    EXPECT_EQ(F->QueryRaw(u"SELECT NAME FROM T WHERE ID = 1").AsString(), u"committed");
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T", 1).AsInteger(), 1);
    EXPECT_EQ(first->ConnectCount(), 0);
    EXPECT_EQ(second->ConnectCount(), 0);
    EXPECT_FALSE(second->Connected()) << "the second connection kept its connect";
    first->Disconnect();
    EXPECT_FALSE(first->Connected());
}

// The connection's apply of cached updates, whose commit gives back the transaction's connect
// and whose disconnect raises there: the records are stored and committed, so the apply
// finishes (the caches settled, nothing left to apply) before the error is told, and the user
// who applies again once told stores nothing twice.
TEST_P(RaisingRelease, AConnectionApplyWhoseCommitReleaseRaisesSettlesTheCachesFirst) {
    TCustomDAConnection* connection = NewRaisingConnection();
    TCustomDADataSet* ds = NewDataSet(connection, u"SELECT * FROM T");
    ds->SetCachedUpdates(true);
    ds->SetFetchAll(true);
    ds->Open();
    ds->Append();
    ds->FieldByName(u"ID")->SetAsInteger(61);
    ds->FieldByName(u"NAME")->SetAsString(u"applied");
    ds->Post();
    ds->First();
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"edited");
    ds->Post();
    ASSERT_FALSE(connection->Connected());
    Armed = true;
    try {
        connection->ApplyUpdates({ds});
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), ListenerFailed);
    }
    EXPECT_FALSE(Armed) << "the apply never gave its connect back";
    EXPECT_FALSE(ds->UpdatesPending());
    EXPECT_EQ(connection->ConnectCount(), 0);
    if (ds->UpdatesPending()) connection->ApplyUpdates({ds});
    EXPECT_EQ(F->QueryRaw(u"SELECT NAME FROM T WHERE ID = 61").AsString(), u"applied");
    EXPECT_EQ(F->QueryRaw(u"SELECT NAME FROM T WHERE ID = 1").AsString(), u"edited");
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T").AsInteger(), 61);
}

// An update statement list whose change handler raises: the assignment's error reaches the
// caller and the list tells the next change again.
TEST_P(RaisingRelease, RaisingUpdateListHandlerReachesTheCallerOfTheAssignment) {
    TCustomDADataSet* ds = NewDataSet(NewConnection(), u"SELECT * FROM T");
    auto* list = static_cast<TStringList*>(ds->UpdateSQL(stUpdate));
    Integer changes = 0;
    bool armed = true;
    list->SetOnChange([&](TObject*) {
        ++changes;
        if (!armed) return;
        armed = false;
        DatabaseError(ListenerFailed);
    });
    TStringList text;
    text.SetText(u"UPDATE T SET NAME = :NAME WHERE ID = :OLD_ID");
    EXPECT_THROW(ds->SetUpdateSQL(stUpdate, &text), EDatabaseError);
    EXPECT_EQ(list->Text(), text.Text());
    changes = 0;
    list->Add(u"");
    EXPECT_EQ(changes, 1);
}

INSTANTIATE_TEST_SUITE_P(SQLite, RaisingRelease, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));

}  // namespace
