// Change notification on the client-library double: registration, the events the double
// delivers from its own thread, and the refusals.
#include "OCIDoubleSupport.h"
#include "OraDirectSupport.h"

#include <chrono>
#include <thread>

namespace {

// Folds the set into the integer that prChangeNotifyOperations takes: each operation sets the bit
// at the position of its enumerator value. A repeated operation changes nothing, and an empty list
// gives 0.
Integer OperationBits(std::initializer_list<TChangeNotifyOperation> ops) {
    Integer bits = 0;
    for (auto op : ops) bits |= 1 << op;
    return bits;
}

}  // namespace

// Every test starts with a connected session and a subscription object that is not registered yet,
// so each test decides when, and through which connection, Register runs.
class OraChangeNotificationTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        // The client library and the server both count as 10.2 here, and both are set before
        // Connect. Register checks the two separately, as RefusedBelowVersion10_2 shows.
        InitDouble(10, 2, 0, 1);
        Double().SetServerBanner("Oracle Database 10g Release 10.2.0.1.0 - Production");
        connection.reset(new TOCIConnection());
        connection->SetUsername(u"SCOTT");
        connection->SetPassword(u"tiger");
        connection->SetServer(u"srv");
        connection->Connect(String());
        notification = std::make_unique<TOCIChangeNotification>();
    }
    void TearDown() override {
        // The order matters: the subscription goes while its connection can still unregister it,
        // then the messages its events left behind are drained, then the connection goes. Only
        // after that can the handle count be expected to be zero.
        notification.reset();
        ProcessOraUtilMessages();
        connection.reset();
        EXPECT_EQ(Double().LiveHandles(), 0);
        OraClientTest::TearDown();
    }
    TOCIDouble& Double() { return TOCIDouble::Instance(); }
    std::unique_ptr<TOCIConnection, TFreeDeleter> connection;
    std::unique_ptr<TOCIChangeNotification> notification;
};

TEST_F(OraChangeNotificationTest, OperationFlagsRegistered) {
    // Insert registers as 2, update as 4 and delete as 8, so insert with delete gives 2 + 8 = 10.
    // The full set registers as 0, not as the sum 14.
    struct Case {
        std::initializer_list<TChangeNotifyOperation> ops;
        const char* registered;
    } cases[] = {
        {{cnoInsert, cnoDelete}, "operations=10"},
        {{cnoInsert, cnoUpdate, cnoDelete}, "operations=0"},
        {{cnoUpdate}, "operations=4"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.registered);
        // A new object for each case, so that no property or registration carries over from the
        // case before.
        TOCIChangeNotification n;
        n.SetProp(prChangeNotifyOperations, OperationBits(k.ops));
        n.SetProp(prChangeNotifyTimeOut, 60);
        // Persistence shows up as qos=1 in the logged registration; a subscription left at its
        // defaults logs qos=0.
        n.SetProp(prChangeNotifyPersistent, true);
        Double().ClearCallLog();
        n.Register(connection.get());
        EXPECT_TRUE(n.IsActive());
        EXPECT_TRUE(Double().LogHasInOrder(
            {std::string("OCISubscriptionRegister namespace=2 rowids=1 ") + k.registered + " timeout=60 qos=1 0"}))
            << Double().CallLog();
        n.Unregister(connection.get());
        EXPECT_FALSE(n.IsActive());
    }
    // An empty set must raise rather than go through, because a registered 0 is what the full set
    // produces.
    TOCIChangeNotification none;
    none.SetProp(prChangeNotifyOperations, 0);
    try {
        none.Register(connection.get());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Operations for change notification subscription cannot be empty set");
    }
    EXPECT_FALSE(none.IsActive());
}

TEST_F(OraChangeNotificationTest, ChangeReachesOnChangeOnTheUserInterfaceThread) {
    std::vector<std::string> seen;
    // Flattens an event into one string: the type number, then for each table its name, its
    // operations and its rows. An event without tables leaves just the number, and a table whose
    // RowChanges is null adds "norows".
    notification->SetOnChange([&](TChangeNotifyEventType type, TNotifyTableChanges* tables) {
        std::string text = std::to_string(type);
        for (Integer t = 0; tables && t < tables->Count(); ++t) {
            TNotifyTableChange* table = tables->Items(t);
            text += " " + StringToUtf8(table->TableName);
            text += table->Operations.Contains(cnoUpdate) ? " update" : "";
            text += table->Operations.Contains(cnoAllRows) ? " allrows" : "";
            if (table->RowChanges)
                for (Integer r = 0; r < table->RowChanges->Count(); ++r)
                    text += " " + StringToUtf8(table->RowChanges->Items(r)->RowId) +
                            (table->RowChanges->Items(r)->Operations.Contains(cnoUpdate) ? " update" : "");
            else
                text += " norows";
        }
        seen.push_back(text);
    });
    notification->Register(connection.get());
    Double().DeliverChange(6, "SCOTT.EMP", 0x4, "AAAR0pAAEAAAACCAAH", 0x4);
    // The flags 0x1 | 0x4 mean all rows and update. With the all-rows flag set, the row passed
    // here is not reported, so the expected text ends in "norows" and "ignored" never appears in
    // it.
    Double().DeliverChange(6, "SCOTT.DEPT", 0x1 | 0x4, "ignored", 0x4);
    Double().DeliverChange(1, nullptr, 0, nullptr, 0);
    // The double delivers from its own thread and the handler runs while messages are pumped, so
    // the test has to pump until all three have arrived before it compares them in order.
    ASSERT_TRUE(PumpUntil("three change notifications", [&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"6 SCOTT.EMP update AAAR0pAAEAAAACCAAH update",
                                             "6 SCOTT.DEPT update allrows norows", "1"}));
}

TEST_F(OraChangeNotificationTest, DisableAndEnableOnlyOnChange) {
    notification->Register(connection.get());
    Double().ClearCallLog();
    notification->SetProp(prChangeNotifyEnabled, false);
    // Repeating the value already set must not call the library again, so the count below stays at
    // 1.
    notification->SetProp(prChangeNotifyEnabled, false);
    EXPECT_EQ(Double().LogCount("OCISubscriptionDisable"), 1);
    notification->SetProp(prChangeNotifyEnabled, true);
    EXPECT_EQ(Double().LogCount("OCISubscriptionEnable"), 1);
}

// A subscription that cannot be switched reports the library's error, read from its session's
// error handle: the process-wide one, whose record may be another thread's, is left as it was.
TEST_F(OraChangeNotificationTest, ASwitchThatFailsLeavesTheProcessErrorHandleAlone) {
    notification->Register(connection.get());
    // Gives the process-wide handle a recognisable record, code 1. If the failing switch used that
    // handle, either the 24950 expected from the exception or the 1 read back at the end would be
    // wrong.
    Double().SetHandleError(GlobalOCIError, 1, u"ORA-00001: another thread's error");
    Double().FailSubscriptionSwitch(24950, u"ORA-24950: unregister failed, registration not found");
    // The double is a single shared instance, so the failure is switched off again however the
    // test body is left.
    auto restore = Finally([&] { Double().FailSubscriptionSwitch(0, nullptr); });
    try {
        notification->SetProp(prChangeNotifyEnabled, false);
        FAIL() << "the switch failed unnoticed";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 24950);
    }
    sb4 code = 0;
    OraText text[200] = {};
    OCIErrorGet(GlobalOCIError, 1, nullptr, &code, text, sizeof text, OCI_HTYPE_ERROR);
    EXPECT_EQ(code, 1);
}

TEST_F(OraChangeNotificationTest, UnregisterWithoutSubscriptionDoesNothing) {
    Double().ClearCallLog();
    notification->Unregister(connection.get());
    // An empty log means that not a single client-library call was made, not merely that no
    // unregister was.
    EXPECT_EQ(Double().CallLog(), "");
}

// The server drops the registration: the callback frees the handle, and Unregister afterwards
// must not free it again.
TEST_F(OraChangeNotificationTest, DeregistrationClearsTheSubscriptionOnce) {
    bool told = false;
    notification->SetOnChange([&](TChangeNotifyEventType type, TNotifyTableChanges*) { told = type == cneDereg; });
    notification->Register(connection.get());
    Double().ClearCallLog();
    Double().DeliverChange(5, nullptr, 0, nullptr, 0);
    // Already inactive before any message is pumped: the callback clears the subscription itself,
    // while OnChange hears of it later through the message queue.
    EXPECT_FALSE(notification->IsActive());
    EXPECT_EQ(Double().LogCount("OCIHandleFree 13"), 1);
    notification->Unregister(connection.get());
    EXPECT_EQ(Double().LogCount("OCIHandleFree 13"), 1);
    // The server has already dropped the registration, so there is nothing left to unregister
    // there.
    EXPECT_EQ(Double().LogCount("OCISubscriptionUnRegister"), 0);
    ASSERT_TRUE(PumpUntil("the notification to be told", [&] { return told; }));
}

// An event posted for an object destroyed before the user-interface thread reads it is dropped.
TEST_F(OraChangeNotificationTest, EventForADestroyedObjectIsDropped) {
    bool called = false;
    notification->SetOnChange([&](TChangeNotifyEventType, TNotifyTableChanges*) { called = true; });
    notification->Register(connection.get());
    // Nothing pumps between this delivery and the reset below, so the posted message outlives the
    // object it was meant for.
    Double().DeliverChange(6, "SCOTT.EMP", 0x2, "AAAR0pAAEAAAACCAAH", 0x2);
    notification.reset();  // unregisters first
    EXPECT_TRUE(Double().LogHasInOrder({"OCISubscriptionUnRegister", "OCIHandleFree 13"}));
    ProcessOraUtilMessages();
    EXPECT_FALSE(called);
    // An event arriving after destruction finds nothing and is ignored as well.
    Double().DeliverChange(6, "SCOTT.EMP", 0x2, "x", 0x2);
    ProcessOraUtilMessages();
    EXPECT_FALSE(called);
}

// A subscription and the connection it was registered through are freed in either order:
// the registration is dropped on the server while the session is still there, and neither
// object touches the other after it went (AddressSanitizer watches).
TEST_F(OraChangeNotificationTest, SubscriptionAndConnectionFreedInEitherOrder) {
    const struct {
        const char* name;
        bool connectionFirst;
    } rows[] = {{"the connection first", true}, {"the subscription first", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A connection of its own for each row, because one branch destroys it while the fixture's
        // connection must last until TearDown.
        std::unique_ptr<TOCIConnection, TFreeDeleter> own(new TOCIConnection());
        own->SetServer(u"srv");
        own->Connect(String());
        auto n = std::make_unique<TOCIChangeNotification>();
        n->Register(own.get());
        Double().ClearCallLog();
        if (row.connectionFirst) {
            own.reset();
            // Freeing the connection has ended the registration, so the later reset of n must add
            // no second unregister or handle release to the counts below.
            EXPECT_FALSE(n->IsActive());
            n.reset();
        } else {
            n.reset();
            own.reset();
        }
        // Both branches must give the same sequence: unregister, release the handle, and only then
        // end the session.
        EXPECT_TRUE(Double().LogHasInOrder({"OCISubscriptionUnRegister", "OCIHandleFree 13", "OCISessionEnd"}))
            << Double().CallLog();
        EXPECT_EQ(Double().LogCount("OCISubscriptionUnRegister"), 1);
        EXPECT_EQ(Double().LogCount("OCIHandleFree 13"), 1);
    }
}

TEST_F(OraChangeNotificationTest, StatementsAttachTheSubscription) {
    // The command is destroyed at the end of the test body, before TearDown frees the notification
    // it refers to.
    TCommandPtr cmd(connection->CreateCommand());
    cmd->SetChangeNotification(notification.get());
    cmd->SetSQL(u"SELECT * FROM emp");
    Double().ClearCallLog();
    // Prepare alone registers the subscription, after the statement is prepared and without an
    // execute. No property was set, hence the zeros for operations, timeout and qos.
    cmd->Prepare();
    EXPECT_TRUE(Double().LogHasInOrder({"OCIStmtPrepare SELECT * FROM emp", "OCISubscriptionRegister namespace=2 rowids=1 operations=0 timeout=0 qos=0 0"}))
        << Double().CallLog();
    EXPECT_TRUE(notification->IsActive());
    cmd->Unprepare();
}

TEST_F(OraChangeNotificationTest, RefusedBelowVersion10_2) {
    Double().SetServerBanner("Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production");
    // The old server needs a new connection; the fixture's was made under the 10.2 banner and
    // serves the client version check further down.
    std::unique_ptr<TOCIConnection, TFreeDeleter> old(new TOCIConnection());
    old->SetServer(u"old");
    old->Connect(String());
    TOCIChangeNotification n;
    try {
        n.Register(old.get());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Change notification is supported starting with Oracle 10.2");
    }
    OCIVersion = 10100;
    try {
        n.Register(connection.get());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"OCI 10.2 or greater is needed for change notification");
    }
    OCIVersion = 10201;
    EXPECT_FALSE(n.IsActive());
}

TEST_F(OraDirectTest, ChangeNotificationRefusedInDirectMode) {
    StartListener();
    TOCIConnection* c = Connected();
    TOCIChangeNotification n;
    try {
        // The connection itself succeeds in Direct mode; it is Register that refuses.
        n.Register(c);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Change notification is not supported in Direct mode");
    }
}
