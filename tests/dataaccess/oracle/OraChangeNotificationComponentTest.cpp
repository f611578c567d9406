// The change-notification component on the client-library double: its settings reaching the
// subscription a query registers, events reaching OnChange and the datasets on the
// user-interface thread, the links to queries and sessions, and the port. Direct mode refuses
// it at the stand-in.
#include "OCIDoubleSupport.h"
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraChangeNotification.h"
#include "dataaccess/oracle/OraSession.h"

#include <chrono>
#include <thread>
#include <utility>

namespace {

using TNotifySessionPtr = std::unique_ptr<TOraSession, TFreeDeleter>;
using TNotifyQueryPtr = std::unique_ptr<TOraQuery, TFreeDeleter>;
using TNotificationPtr = std::unique_ptr<TOraChangeNotification, TFreeDeleter>;

class OraChangeNotificationComponentTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1);
        Double().SetServerBanner("Oracle Database 10g Release 10.2.0.1.0 - Production");
        Double().AddColumn("EMPNO", 2, 22, 4, 0, 0, 1, 0, 0);
        // The session's current schema.
        Double().SetBindAnswer(":Result", u"SCOTT");
        notification.reset(new TOraChangeNotification(nullptr));
    }
    void TearDown() override {
        queries.clear();
        notification.reset();
        ProcessOraUtilMessages();
        sessions.clear();
        UseDefaultSession = true;
        EXPECT_EQ(ActiveConnectionCount.load(), 0);
        OraClientTest::TearDown();
    }
    TOCIDouble& Double() { return TOCIDouble::Instance(); }
    TOraSession* NewSession() {
        sessions.emplace_back(NewDoubleSession<TOraSession>());
        return sessions.back().get();
    }
    // A query over EMP on Session that names the component.
    TOraQuery* NotifiedQuery(TOraSession* session, bool reflect) {
        queries.emplace_back(new TOraQuery(nullptr));
        TOraQuery* q = queries.back().get();
        q->SetSession(session);
        q->SQL()->SetText(u"SELECT EMPNO FROM EMP");
        q->Options()->SetReflectChangeNotify(reflect);
        q->SetChangeNotification(notification.get());
        return q;
    }
    static bool Lists(TOraSession* session, TOraChangeNotification* n) {
        const auto& list = session->ChangeNotifications();
        return std::find(list.begin(), list.end(), n) != list.end();
    }

    TNotificationPtr notification;
    std::vector<TNotifySessionPtr> sessions;
    std::vector<TNotifyQueryPtr> queries;
};

TEST_F(OraChangeNotificationComponentTest, SettingsReachTheSubscriptionAnOpeningQueryRegisters) {
    notification->SetPersistent(true);
    notification->SetTimeOut(60);
    notification->SetOperations({cnoInsert, cnoDelete});
    TOraSession* session = NewSession();
    TOraQuery* q = NotifiedQuery(session, false);
    EXPECT_TRUE(Lists(session, notification.get()));
    EXPECT_EQ(notification->Session(), session);
    EXPECT_FALSE(notification->Active());
    Double().ClearCallLog();
    q->Open();
    EXPECT_TRUE(Double().LogHasInOrder({"OCISubscriptionRegister namespace=2 rowids=1 operations=10 timeout=60 qos=1 0"}))
        << Double().CallLog();
    EXPECT_TRUE(notification->Active());
    // Switching it off and on reaches the registered subscription.
    notification->SetEnabled(false);
    notification->SetEnabled(true);
    EXPECT_TRUE(Double().LogHasInOrder({"OCISubscriptionDisable", "OCISubscriptionEnable"})) << Double().CallLog();

    notification->RemoveRegistration();
    EXPECT_FALSE(notification->Active());
    EXPECT_EQ(Double().LogCount("OCISubscriptionUnRegister"), 1);
}

// Only a change of objects reaches the datasets, and only those that ask for it; every event
// reaches OnChange, on the thread that pumps the messages, not the client's.
TEST_F(OraChangeNotificationComponentTest, EventsReachOnChangeOnTheUserInterfaceThreadAndTheAskingDataSets) {
    TOraSession* session = NewSession();
    TOraQuery* reflecting = NotifiedQuery(session, true);
    TOraQuery* quiet = NotifiedQuery(session, false);
    struct Seen {
        TObject* sender;
        TChangeNotifyEventType type;
        std::thread::id thread;
        Integer tables;
    };
    std::vector<Seen> seen;
    notification->SetOnChange([&](TObject* sender, TChangeNotifyEventType type, TNotifyTableChanges* tables) {
        seen.push_back({sender, type, std::this_thread::get_id(), tables ? tables->Count() : -1});
    });
    quiet->Open();
    reflecting->Open();
    const struct {
        int eventType;
        bool refreshes;
    } cases[] = {{cneStartup, false}, {cneObjChange, true}, {cneDereg, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.eventType);
        seen.clear();
        Double().ClearCallLog();
        Double().DeliverChange(k.eventType, k.eventType == cneObjChange ? "SCOTT.EMP" : nullptr, 0x1, nullptr, 0);
        ASSERT_TRUE(PumpUntil("the change notification", [&] { return !seen.empty(); }));
        EXPECT_EQ(seen[0].sender, notification.get());
        EXPECT_EQ(seen[0].type, k.eventType);
        EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
        EXPECT_EQ(seen[0].tables, k.eventType == cneObjChange ? 1 : -1);
        // The reflecting query runs its statement again; the other one does not.
        EXPECT_EQ(Double().LogCount("OCIStmtExecute 0 0"), k.refreshes ? 1 : 0) << Double().CallLog();
    }
    EXPECT_TRUE(reflecting->Active());
    EXPECT_TRUE(quiet->Active());
    // The server dropped the registration.
    EXPECT_FALSE(notification->Active());
}

TEST_F(OraChangeNotificationComponentTest, DestroyingTheComponentLeavesItsQueriesWithoutIt) {
    TOraSession* session = NewSession();
    TOraQuery* first = NotifiedQuery(session, true);
    TOraQuery* second = NotifiedQuery(session, false);
    first->Open();
    ASSERT_TRUE(notification->Active());
    Double().ClearCallLog();
    notification.reset();
    EXPECT_EQ(first->ChangeNotification(), nullptr);
    EXPECT_EQ(second->ChangeNotification(), nullptr);
    EXPECT_TRUE(session->ChangeNotifications().empty());
    EXPECT_EQ(Double().LogCount("OCISubscriptionUnRegister"), 1) << Double().CallLog();
    // The queries run on without a subscription.
    Double().ClearCallLog();
    first->Close();
    first->UnPrepare();
    first->Open();
    EXPECT_EQ(Double().LogCount("OCISubscriptionRegister namespace=2 rowids=1 operations=0 timeout=0 qos=0 0"), 0);
}

// A query moved to another session takes its component along; a query that leaves the component
// is no longer told of changes.
TEST_F(OraChangeNotificationComponentTest, QueriesAttachTheComponentToTheirSession) {
    TOraSession* first = NewSession();
    TOraSession* second = NewSession();
    TOraQuery* q = NotifiedQuery(first, true);
    EXPECT_TRUE(Lists(first, notification.get()));
    q->SetSession(second);
    EXPECT_FALSE(Lists(first, notification.get()));
    EXPECT_TRUE(Lists(second, notification.get()));
    EXPECT_EQ(notification->DataSets(), std::vector<TOraDataSet*>{q});
    q->SetChangeNotification(nullptr);
    EXPECT_TRUE(notification->DataSets().empty());
    // Opening without the component registers nothing.
    Double().ClearCallLog();
    q->Open();
    EXPECT_EQ(Double().LogCount("OCISubscriptionRegister namespace=2 rowids=1 operations=0 timeout=0 qos=0 0"), 0);
    EXPECT_FALSE(notification->Active());
}

TEST_F(OraChangeNotificationComponentTest, DestroyingTheSessionRemovesTheRegistration) {
    TOraSession* session = NewSession();
    TOraQuery* q = NotifiedQuery(session, false);
    q->Open();
    ASSERT_TRUE(notification->Active());
    queries.clear();
    Double().ClearCallLog();
    sessions.clear();
    EXPECT_FALSE(notification->Active());
    EXPECT_EQ(notification->Session(), nullptr);
    EXPECT_EQ(Double().LogCount("OCISubscriptionUnRegister"), 1) << Double().CallLog();
}

TEST_F(OraChangeNotificationComponentTest, RemovingTheRegistrationNeedsASession) {
    UseDefaultSession = false;
    try {
        notification->RemoveRegistration();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Session is not defined");
    }
    // The default session serves while components may use it, connected for the call.
    UseDefaultSession = true;
    TOraSession* session = NewSession();
    ASSERT_EQ(DefaultSession, session);
    Double().ClearCallLog();
    notification->RemoveRegistration();
    EXPECT_TRUE(Double().LogHasInOrder({"OCIServerAttach srv 0"})) << Double().CallLog();
}

// A session that closes when it is done, connected for the removal, tells BeforeDisconnect,
// which may raise: the error reaches the caller and the session's use is counted back, so the
// next removal closes it.
TEST_F(OraChangeNotificationComponentTest, RemovingTheRegistrationLetsTheDisconnectEventsErrorThrough) {
    TOraSession* session = NewSession();
    session->Options()->SetDisconnectedMode(true);
    bool raising = true;
    Integer told = 0;
    session->SetBeforeDisconnect([&](TObject*) {
        ++told;
        if (std::exchange(raising, false)) throw EDatabaseError(u"refused by the application");
    });
    EXPECT_THROW(notification->RemoveRegistration(session), EDatabaseError);
    notification->RemoveRegistration(session);
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(session->Connected());
}

TEST_F(OraChangeNotificationComponentTest, SettingThePortDisconnectsEverySession) {
    TOraSession* first = NewSession();
    TOraSession* second = NewSession();
    first->Connect();
    second->Connect();
    TOraChangeNotification::SetPort(5000);
    EXPECT_FALSE(first->Connected());
    EXPECT_FALSE(second->Connected());
    EXPECT_EQ(TOraChangeNotification::Port(), 5000);
    // The environment made again on the next connect carries the port.
    OCIDLLPath = PathText(TOCIDouble::File());
    first->Connect();
    OCISubscriptionPort = 0;
    EXPECT_EQ(TOraChangeNotification::Port(), 5000);
}

}  // namespace

TEST_F(OraQueryTest, ChangeNotificationIsRefusedInDirectMode) {
    std::unique_ptr<TOraChangeNotification, TFreeDeleter> notification(new TOraChangeNotification(nullptr));
    TOraQuery* q = Query(u"SELECT DEPTNO FROM DEPT");
    q->SetChangeNotification(notification.get());
    try {
        q->Open();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Change notification is not supported in Direct mode");
    }
    EXPECT_FALSE(notification->Active());
    q->SetChangeNotification(nullptr);
}
