// The driver connection: its property codes, and the error loop that reconnects a lost session.
#include "TestDriver.h"

#include <memory>

namespace {

using TConn = std::unique_ptr<TTestConnection, TFreeDeleter>;
TConn MakeConnection() { return TConn(new TTestConnection); }

TEST(ConnectionProps, StoredCodesReachTheirFields) {
    TConn c = MakeConnection();
    EXPECT_TRUE(c->SetProp(prAutoCommit, true));
    EXPECT_TRUE(c->SetProp(prConvertEOL, true));
    EXPECT_TRUE(c->SetProp(prDisconnectedMode, true));
    EXPECT_TRUE(c->SetProp(prEnableBCD, true));
    EXPECT_TRUE(c->SetProp(prEnableFMTBCD, true));
    // Differs from the initial stCaseSensitive, so reading it back proves that the value was
    // stored.
    EXPECT_TRUE(c->SetProp(prDefaultSortType, Integer(stBinary)));
    EXPECT_TRUE(c->AutoCommit());
    EXPECT_TRUE(c->ConvertEOL());
    EXPECT_TRUE(c->DisconnectedMode());
    EXPECT_TRUE(c->EnableBCD());
    EXPECT_TRUE(c->EnableFMTBCD());
    EXPECT_EQ(c->DefaultSortType(), stBinary);
    // Codes without behaviour are accepted.
    EXPECT_TRUE(c->SetProp(38, 1));
    EXPECT_TRUE(c->SetProp(39, 1));
}

TEST(ConnectionProps, ReadableCodes) {
    TConn c = MakeConnection();
    c->SetUsername(u"SCOTT");
    Variant v;
    c->GetProp(prUsername, v);  // never connected: the stored name
    EXPECT_EQ(v.AsString(), u"SCOTT");
    c->GetProp(prMaxStringSize, v);
    EXPECT_EQ(v.AsInteger(), 0);
    // Before any insert the id is zero, but already typed as a 64-bit integer, so callers can rely
    // on the type.
    c->GetProp(prLastInsertId, v);
    EXPECT_EQ(v.VType(), varInt64);
    EXPECT_EQ(v.AsInt64(), 0);
}

TEST(ConnectionProps, UnknownCodesFailWithTheirNumber) {
    TConn c = MakeConnection();
    Variant v;
    for (Integer code : {1, 11, 20, 35, 40, 49, 54, 1001}) EXPECT_UNKNOWN_PROP(c->SetProp(code, true), code);
    for (Integer code : {5, 28, 31, 41, 48, 1001}) EXPECT_UNKNOWN_PROP(c->GetProp(code, v), code);
    // An ordinal outside the sort types is refused, not stored.
    EXPECT_THROW(c->SetProp(prDefaultSortType, 7), EAssertionFailed);
    EXPECT_EQ(c->DefaultSortType(), stCaseSensitive);
}

TEST(Connection, CreationAndLife) {
    TConn c = MakeConnection();
    EXPECT_FALSE(c->GetConnected());
    EXPECT_TRUE(c->NativeConnection());
    EXPECT_TRUE(c->IsValid());
    // The transaction is of the driver's own class and already lists this connection as its only
    // one. Asking again gives the same object, not a second one.
    TCRTransaction* tr = c->GetInternalTransaction();
    ASSERT_NE(tr, nullptr);
    EXPECT_TRUE(tr->InheritsFrom(TTestTransaction::StaticClass()));
    ASSERT_EQ(tr->Connections().Count(), 1);
    EXPECT_EQ(tr->Connections().Items(0), c.get());
    EXPECT_EQ(c->GetInternalTransaction(), tr);

    // Made invalid first, so that the true value after connecting can only come from the connect.
    c->SetIsValid(false);
    c->SetConnected(true);
    EXPECT_TRUE(c->GetConnected());
    EXPECT_TRUE(c->IsValid());  // a connect makes the session valid again
    c->SetConnected(false);
    EXPECT_FALSE(c->GetConnected());
}

TEST(Connection, FreeDisconnectsThroughTheDriver) {
    // Counts the calls that arrive at the most derived Disconnect. A virtual call made from a base
    // destructor would no longer reach this override, so Free has to disconnect while the object
    // is still whole, and just once.
    struct TCounting : TTestConnection {
        explicit TCounting(Integer* counter) : Counter(counter) {}
        void Disconnect() override {
            ++*Counter;
            TTestConnection::Disconnect();
        }
        Integer* Counter;
    };
    // Lives outside the connection because it is read after Free has destroyed the object.
    Integer disconnects = 0;
    auto* c = new TCounting(&disconnects);
    c->SetConnected(true);
    c->Free();
    EXPECT_EQ(disconnects, 1);
}

TEST(Connection, AssignCopiesCredentialsAndErrorHandler) {
    TConn a = MakeConnection(), b = MakeConnection();
    a->SetServer(u"srv");
    a->SetUsername(u"u");
    a->SetPassword(u"p");
    a->SetProp(prEnableBCD, true);
    // Set on the source only to show that Assign leaves it out: EnableBCD arrives in the copy,
    // AutoCommit does not.
    a->SetProp(prAutoCommit, true);
    bool called = false;
    a->SetOnError([&](Exception&, bool&, bool&, bool&, Integer, TConnLostCause&) { called = true; });
    b->Assign(a.get());
    EXPECT_EQ(b->GetServer(), u"srv");
    EXPECT_EQ(b->GetUsername(), u"u");
    EXPECT_EQ(b->GetPassword(), u"p");
    EXPECT_TRUE(b->EnableBCD());
    EXPECT_FALSE(b->AutoCommit());
    Exception e(u"x");
    bool fail = true;
    // Running the error loop of the copy calls the handler that was set on the source, which
    // proves that the handler was copied too.
    b->HandleError(e, fail);
    EXPECT_TRUE(called);
}

TEST(Connection, DistributedAndPoolMisuse) {
    TConn c = MakeConnection();
    // Leaves Enlist, UnEnlist and CanChangeDatabase as TCRConnection has them, so the checks below
    // see the base behaviour and not that of the test driver.
    struct TPlain : TCRConnection {
        TClass GetTransactionClass() override { return TTestTransaction::StaticClass(); }
        void Disconnect() override {}
        void AssignConnect(TCRConnection*) override {}
        bool CheckIsValid() override { return true; }
        String GetServerVersion() override { return {}; }
        String GetServerVersionFull() override { return {}; }
        String GetClientVersion() override { return {}; }
    };
    std::unique_ptr<TPlain, TFreeDeleter> plain(new TPlain);
    try {
        plain->Enlist(nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"MS DTC transactions not supported");
    }
    EXPECT_THROW(plain->UnEnlist(nullptr), Exception);
    EXPECT_TRUE(plain->CanChangeDatabase());
    // No pool has been set yet, and a return without one is an assertion failure.
    EXPECT_THROW(c->ReturnToPool(), EAssertionFailed);

    // A bare object serves as both pool and component, since only its address matters here; the
    // return itself goes through PutToPool.
    TObject pool;
    TCRConnection* returned = nullptr;
    c->SetPool(&pool);
    c->PutToPool = [&](TCRConnection* conn) { returned = conn; };
    c->SetComponent(&pool);
    c->SetOnError([](Exception&, bool&, bool&, bool&, Integer, TConnLostCause&) {});
    // Hands the connection to PutToPool and drops the component and the error handler, so that a
    // pooled connection cannot call back into its last user.
    c->ReturnToPool();
    EXPECT_EQ(returned, c.get());
    EXPECT_EQ(c->Component(), nullptr);
    EXPECT_FALSE(c->OnError());
}

// --- The error loop -------------------------------------------------------------------------------

struct TRound {
    Integer Attempt;
    bool ReconnectIn;
};

TEST(HandleError, NoCallbackLeavesFailAlone) {
    TConn c = MakeConnection();
    Exception e(u"boom");
    bool fail = true;
    c->HandleError(e, fail);
    EXPECT_TRUE(fail);
    EXPECT_EQ(c->ConnectCalls, 0);
}

TEST(HandleError, SuccessfulReconnectWithoutReexecuteReturns) {
    TConn c = MakeConnection();
    // This connect is counted as well, so the 2 expected below are this one and a single
    // reconnect.
    c->SetConnected(true);
    std::vector<TRound> rounds;
    // Fail and Reconnect work in both directions: the loop passes in its current values and acts
    // on what the callback leaves in them. Here Fail goes back to the caller as false.
    c->SetOnError([&](Exception&, bool& Fail, bool& Reconnect, bool&, Integer Attempt, TConnLostCause&) {
        rounds.push_back({Attempt, Reconnect});
        Reconnect = true;
        Fail = false;
    });
    Exception e(u"lost");
    bool fail = true;
    c->HandleError(e, fail);
    EXPECT_FALSE(fail);
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rounds[0].Attempt, 0);
    EXPECT_FALSE(rounds[0].ReconnectIn);
    EXPECT_EQ(c->DisconnectCalls, 1);  // the first attempt closes what is left
    EXPECT_EQ(c->ConnectCalls, 2);
    EXPECT_TRUE(c->Reconnected());
    EXPECT_TRUE(c->GetConnected());
    EXPECT_FALSE(c->InProcessError());
}

TEST(HandleError, ReexecuteRaisesFailOverWithTheCause) {
    TConn c = MakeConnection();
    // With both flags set, a successful reconnect does not return to the caller but raises
    // EFailOver, carrying the cause chosen here and an empty message. The in-process flag has to
    // be cleared on that way out too.
    c->SetOnError([&](Exception&, bool&, bool& Reconnect, bool& Reexecute, Integer, TConnLostCause& Cause) {
        Reconnect = true;
        Reexecute = true;
        Cause = clOpen;
    });
    Exception e(u"lost");
    bool fail = true;
    try {
        c->HandleError(e, fail);
        FAIL() << "no EFailOver";
    } catch (const EFailOver& f) {
        EXPECT_EQ(f.ConnLostCause(), clOpen);
        EXPECT_EQ(f.Message(), u"");
        EXPECT_EQ(f.ClassName(), u"EFailOver");
    }
    EXPECT_FALSE(c->InProcessError());
}

TEST(HandleError, RetriesUntilConnectSucceeds) {
    TConn c = MakeConnection();
    // Attempts 0 to 2 fail and attempt 3 connects, which makes four rounds and four connect calls.
    c->FailConnects = 3;
    std::vector<TRound> rounds;
    c->SetOnError([&](Exception&, bool&, bool& Reconnect, bool&, Integer Attempt, TConnLostCause&) {
        rounds.push_back({Attempt, Reconnect});
        Reconnect = true;
    });
    bool reconnectError = false;
    c->SetOnReconnectError([&] { reconnectError = true; });
    Exception e(u"lost");
    bool fail = true;
    c->HandleError(e, fail);
    ASSERT_EQ(rounds.size(), 4u);
    for (Integer i = 0; i < 4; ++i) {
        EXPECT_EQ(rounds[static_cast<std::size_t>(i)].Attempt, i);
        // After a failed attempt Reconnect comes in as true, so a callback that leaves it alone
        // goes on retrying; to give up it has to set it to false.
        EXPECT_EQ(rounds[static_cast<std::size_t>(i)].ReconnectIn, i > 0);
    }
    EXPECT_EQ(c->ConnectCalls, 4);
    // The connection was never opened, yet the driver's Disconnect is called: the first attempt
    // does not look at the state beforehand.
    EXPECT_EQ(c->DisconnectCalls, 1);  // only before the first attempt
    EXPECT_TRUE(c->Reconnected());
    EXPECT_FALSE(reconnectError);
}

TEST(HandleError, GivingUpAfterAFailureReportsReconnectError) {
    TConn c = MakeConnection();
    c->FailConnects = 10;
    c->SetOnError([&](Exception&, bool&, bool& Reconnect, bool&, Integer Attempt, TConnLostCause&) {
        // Attempts 0 and 1 connect and fail; on attempt 2 the callback declines, so there are two
        // connect calls and then one report of the reconnect error.
        Reconnect = Attempt < 2;
    });
    bool connectedInside = false;
    Integer reconnectErrors = 0;
    c->SetOnReconnectError([&] {
        ++reconnectErrors;
        // While the report runs, the connection claims to be connected and in error processing,
        // although no connect succeeded; both are false again afterwards. The values are stored
        // and checked outside because they hold only during the callback.
        connectedInside = c->GetConnected() && c->InProcessError();
        // An exception from this callback must not leave HandleError, unlike one thrown by the
        // error callback itself.
        throw Exception(u"swallowed");
    });
    Exception e(u"lost");
    bool fail = true;
    c->HandleError(e, fail);
    EXPECT_EQ(c->ConnectCalls, 2);
    EXPECT_EQ(reconnectErrors, 1);
    EXPECT_TRUE(connectedInside);
    EXPECT_FALSE(c->GetConnected());
    EXPECT_FALSE(c->InProcessError());
    EXPECT_TRUE(fail);
}

TEST(HandleError, ReconnectSuccessCallbackDecides) {
    TConn c = MakeConnection();
    Integer successCalls = 0;
    c->SetOnReconnectSuccess([&] {
        // Throwing here turns a completed connect into a failed attempt: the loop goes round again
        // and connects a second time, and only then does the re-execute raise EFailOver.
        if (++successCalls == 1) throw Exception(u"after-connect failed");
    });
    c->SetOnError([&](Exception&, bool&, bool& Reconnect, bool& Reexecute, Integer, TConnLostCause& Cause) {
        Reconnect = true;
        Reexecute = true;
        Cause = clRefresh;
    });
    Exception e(u"lost");
    bool fail = true;
    // The first round's after-connect step fails, so it is not a reconnect; the second is.
    EXPECT_THROW(c->HandleError(e, fail), EFailOver);
    EXPECT_EQ(successCalls, 2);
    EXPECT_EQ(c->ConnectCalls, 2);
}

TEST(HandleError, NestedErrorIsPassedThrough) {
    TConn c = MakeConnection();
    Integer rounds = 0;
    c->SetOnError([&](Exception&, bool&, bool&, bool&, Integer, TConnLostCause&) {
        ++rounds;
        // A driver call inside the callback fails and goes through the loop again.
        Exception inner(u"inner");
        bool innerFail = true;
        // The nested call must come back without calling the callback again, or the two would call
        // each other without end. The round count of 1 below checks this.
        c->HandleError(inner, innerFail);
        // An exception thrown by the error callback replaces the outer error and reaches the
        // caller of HandleError, with the in-process flag cleared on the way.
        throw Exception(u"from callback");
    });
    Exception e(u"outer");
    bool fail = true;
    try {
        c->HandleError(e, fail);
        FAIL();
    } catch (const Exception& x) {
        EXPECT_EQ(x.Message(), u"from callback");
    }
    EXPECT_EQ(rounds, 1);
    EXPECT_FALSE(c->InProcessError());
}

TEST(HandleError, DisconnectFailureOnFirstAttemptIsIgnored) {
    TConn c = MakeConnection();
    c->SetConnected(true);
    // Closing a session that is already lost may well fail; that must not keep the first attempt
    // from going on to connect.
    c->FailDisconnect = true;
    c->SetOnError([&](Exception&, bool&, bool& Reconnect, bool&, Integer, TConnLostCause&) { Reconnect = true; });
    Exception e(u"lost");
    bool fail = true;
    EXPECT_NO_THROW(c->HandleError(e, fail));
    EXPECT_TRUE(c->Reconnected());
    // The connection is open again and is disconnected when it is freed at the end of the test, so
    // that last Disconnect has to succeed.
    c->FailDisconnect = false;
}

}  // namespace
