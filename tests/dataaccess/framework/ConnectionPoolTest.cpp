// The connection pool over the SQLite driver: parameters, taking and returning, validation,
// lifetimes, maintenance, the manager, many threads, and the connection component's pooling.
#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "tests/support/DAComponentFixture.h"
#include "tests/support/HangLimit.h"
#include "tests/support/TestDAComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using TManagerPtr = std::unique_ptr<TSQLiteConnectionPoolManager, TFreeDeleter>;

// Each test builds its own fixture, server name and manager, so pools and connect counts start
// fresh. Parameters is the key for every Take: a test that changes a field which counts in Equals
// gets another pool from the same manager, so such changes belong before the first Pool() or
// Take().
class ConnectionPool : public ::testing::Test {
protected:
    void SetUp() override {
        F = MakeSQLiteFixture();
        // The owner and the component it owns last only for SetUp; they are needed just to learn
        // the server name, which is kept as a string.
        TComponent owner(nullptr);
        Server = F->CreateConnection(&owner)->Server();
        Parameters.Server = Server;
        Parameters.Username = u"user";
        Parameters.Password = u"secret";
        Parameters.MaxPoolSize = 2;
        Manager.reset(new TSQLiteConnectionPoolManager);
    }
    void TearDown() override {
        // The clock goes back first because a test may have installed a lambda over a local
        // variable that no longer exists once the test body has ended. The manager goes before the
        // fixture, so the pools are gone before the driver set-up they work on.
        SetTickCountSource(nullptr);
        Manager.reset();
        F.reset();
    }
    // The pool of Parameters, made by a first take that is given back.
    TCRLocalConnectionPool* Pool() {
        // A pool comes into being only with a take, so the first call leaves one idle connection
        // and one connect behind it. Tests that need an empty pool call Clear() next. Once a pool
        // exists, this is a plain lookup that takes nothing.
        if (Manager->PoolCount() == 0) Manager->TakeFromMatchingPool(&Parameters)->ReturnToPool();
        return static_cast<TCRLocalConnectionPool*>(Manager->Pools(0));
    }
    TCRConnection* Take() { return Manager->TakeFromMatchingPool(&Parameters); }

    std::unique_ptr<TDAComponentFixture> F;
    String Server;
    TCRConnectionParameters Parameters;
    TManagerPtr Manager;
};

void ExpectMaximumReached(const std::function<void()>& Call) {
    try {
        Call();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Maximum connections reached in pool");
    }
}

TEST(ConnectionParameters, TextsAndEquality) {
    TCRConnectionParameters a;
    a.Username = u"Scott";
    a.Server = u"ERP";
    a.Password = u"Tiger";
    a.MinPoolSize = 1;
    a.MaxPoolSize = 5;
    a.ConnectionLifeTime = 60000;
    a.Validate = true;
    // The password is set above yet does not appear in the text.
    EXPECT_EQ(a.ConnectParamsText(), u"Username=Scott\rServer=ERP\r");
    EXPECT_EQ(a.PoolParamsText(), u"MinPoolSize=1\rMaxPoolSize=5\rConnectionLifeTime=60000\rValidate=True\r");
    EXPECT_EQ(a.AsString(), a.ConnectParamsText() + a.PoolParamsText());

    TComponent handlerOwner(nullptr);
    struct TCase {
        const char* Name;
        std::function<void(TCRConnectionParameters&)> Change;
        bool Equal;
    };
    // User name and server compare without regard to case, the password exactly. The pool sizes,
    // lifetime, validation and HTTP options count as well, so a difference in one of them alone
    // makes the parameters unequal.
    const TCase cases[] = {
        {"copy", [](TCRConnectionParameters&) {}, true},
        {"user name in another case", [](TCRConnectionParameters& p) { p.Username = u"SCOTT"; }, true},
        {"server in another case", [](TCRConnectionParameters& p) { p.Server = u"erp"; }, true},
        {"password in another case", [](TCRConnectionParameters& p) { p.Password = u"TIGER"; }, false},
        {"other user", [](TCRConnectionParameters& p) { p.Username = u"Adams"; }, false},
        {"min size", [](TCRConnectionParameters& p) { p.MinPoolSize = 0; }, false},
        {"max size", [](TCRConnectionParameters& p) { p.MaxPoolSize = 6; }, false},
        {"lifetime", [](TCRConnectionParameters& p) { p.ConnectionLifeTime = 0; }, false},
        {"validate", [](TCRConnectionParameters& p) { p.Validate = false; }, false},
        {"http options", [](TCRConnectionParameters& p) { p.HttpOptions()->SetUrl(u"http://proxy"); }, false},
        {"error handler is not part of the key",
         [](TCRConnectionParameters& p) { p.OnError = [](Exception&, bool&, bool&, bool&, Integer, TConnLostCause&) {}; },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new copy per case keeps one change from carrying over into the next; Equals is then
        // asked from both sides, since it has to be symmetric.
        TCRConnectionParameters b;
        b.Assign(&a);
        c.Change(b);
        EXPECT_EQ(b.Equals(&a), c.Equal);
        EXPECT_EQ(a.Equals(&b), c.Equal);
    }
    EXPECT_FALSE(a.Equals(nullptr));

    try {
        // Only the six characters "1042 (" are compared: the message must begin with the refused
        // code, and the rest of it is left open.
        a.SetProp(1042, Variant(1));
        ADD_FAILURE() << "code accepted";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message().substr(0, 6), u"1042 (");
    }
    try {
        TCRConnectionPoolManager::GetConnection(&a, nullptr);
        ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message().substr(0, 18), u"Must be overriden ");
    }
}

TEST_F(ConnectionPool, TakeWaitsForAFreeSlot) {
    TCRLocalConnectionPool* pool = Pool();
    // With MaxPoolSize 2 the third take below has to run into the timeout, so the wait is kept
    // short.
    pool->WaitTimeout = 50;
    // This take reuses the connection Pool() left idle and the next one opens a second. That is
    // why ConnectCount is still 2 at the end, after all the takes.
    TCRConnection* first = Take();
    TCRConnection* second = Take();
    EXPECT_NE(first, second);
    ExpectMaximumReached([&] { Take(); });
    // The take that failed must not have claimed a slot: the count stays at the two connections
    // really handed out.
    EXPECT_EQ(pool->TakenConnectionsCount(), 2);

    // A return within the wait lets the waiting take succeed, with the returned connection;
    // the wait is the safety net's, so the giver may come as late as a loaded machine makes it.
    pool->WaitTimeout = qv::test::HangLimitMs();
    std::thread giver([&] {
        // The pause gives the main thread time to start waiting in Take. The result does not hang
        // on it: if the return comes first, the take finds the same connection idle.
        Sleep(20);
        second->ReturnToPool();
    });
    TCRConnection* third = Take();
    giver.join();
    EXPECT_EQ(third, second);
    first->ReturnToPool();
    third->ReturnToPool();
    EXPECT_EQ(pool->TakenConnectionsCount(), 0);
    EXPECT_EQ(pool->PooledConnectionsCount(), 2);
    EXPECT_EQ(F->ConnectCount(), 2);
}

TEST_F(ConnectionPool, RefusedConnectsGiveTheirSlotBack) {
    TCRLocalConnectionPool* pool = Pool();
    // Without this the first Take would be served by the idle connection from Pool(), and no
    // connect would be there to refuse.
    pool->Clear();
    EXPECT_EQ(pool->TotalConnectionsCount(), 0);
    // Three refusals are one more than MaxPoolSize 2. If a refused connect kept its slot, the
    // third take would find the pool full and fail with the maximum-reached message instead.
    F->RefuseConnects(3);
    for (Integer i = 0; i < 3; ++i) {
        try {
            Take();
            ADD_FAILURE() << "connect was not refused";
        } catch (const EDAError& e) {
            EXPECT_EQ(e.Message(), u"Server refused the connection");
        }
        EXPECT_EQ(pool->TakenConnectionsCount(), 0);
    }
    TCRConnection* connection = Take();
    EXPECT_TRUE(connection->GetConnected());
    EXPECT_EQ(pool->TakenConnectionsCount(), 1);
    connection->ReturnToPool();
}

TEST_F(ConnectionPool, AsyncClearClosesIdleAndReturnedConnections) {
    TCRLocalConnectionPool* pool = Pool();
    TCRConnection* inUse = Take();
    // The one connection made by Pool() is now out, so the next take has to open a second session.
    // Returned at once, that one is the idle connection of this test.
    EXPECT_EQ(pool->PooledConnectionsCount(), 0);
    TCRConnection* idle = Take();
    idle->ReturnToPool();
    const Integer sessions = F->ConnectCount();
    // The call itself leaves the idle connection in the pool; it is still the one counted after
    // inUse has been returned.
    pool->AsyncClear();
    inUse->ReturnToPool();
    EXPECT_EQ(pool->TotalConnectionsCount(), 1);  // the one in use was closed on return
    TCRConnection* fresh = Take();                 // the idle one is closed when touched
    // Two sessions existed before the clear, and this take opens the third because the idle one
    // may not be reused.
    EXPECT_EQ(F->ConnectCount(), sessions + 1);
    fresh->ReturnToPool();
    EXPECT_EQ(pool->TotalConnectionsCount(), 1);
}

TEST_F(ConnectionPool, ValidationChecksIdleConnectionsWithTheServer) {
    for (bool validate : {false, true}) {
        SCOPED_TRACE(validate ? "Validate on" : "Validate off");
        // Validate is part of the key, so each round works on a pool of its own.
        Parameters.Validate = validate;
        TCRConnection* connection = Take();
        connection->ReturnToPool();
        F->BreakSessions();
        // With Validate off this is the same broken session; with it on, the check fails during
        // the take and a working connection is handed out instead.
        TCRConnection* again = Take();
        // Without validation the broken idle session is handed out as it is.
        EXPECT_EQ(again->CheckIsValid(), validate);
        again->SetIsValid(false);  // so that it is closed on return
        again->ReturnToPool();
    }
    // Invalidate makes the next take check once even without Validate.
    Parameters.Validate = false;
    TCRConnection* connection = Take();
    connection->ReturnToPool();
    F->BreakSessions();
    // Validate is off again, which selects the pool of the first round, at index 0. The broken
    // connection of that round was closed on return, so the one broken here is the only idle
    // connection to check.
    static_cast<TCRLocalConnectionPool*>(Manager->Pools(0))->Invalidate();
    TCRConnection* checked = Take();
    EXPECT_TRUE(checked->CheckIsValid());
    checked->ReturnToPool();
}

TEST_F(ConnectionPool, LifetimeEndsConnectionsOnReturnAndAtMaintenance) {
    UInt64 now = 1000000;
    // The pool reads this variable as its clock, so the test ages connections by adding to it
    // rather than by sleeping.
    SetTickCountSource([&] { return now; });
    // Set before Pool(), because the lifetime belongs to the key and a later change would lead to
    // a different pool.
    Parameters.ConnectionLifeTime = 1000;
    TCRLocalConnectionPool* pool = Pool();
    EXPECT_EQ(pool->PooledConnectionsCount(), 1);

    TCRConnection* connection = Take();
    // The connection dates from tick 1000000, so at 1001001 its age is 1001, just over the limit
    // of 1000, and the return closes it.
    now += 1001;
    connection->ReturnToPool();
    EXPECT_EQ(pool->TotalConnectionsCount(), 0);

    // A new connection, opened at tick 1001001. At age 500 it survives both the return and a
    // maintenance cycle; at 1100 the next cycle closes it. Gradual shrinking cannot be the cause,
    // as a surplus of one gives (1 + 6) div 8 = 0.
    connection = Take();
    now += 500;
    connection->ReturnToPool();
    EXPECT_EQ(pool->PooledConnectionsCount(), 1);
    pool->Maintain();
    EXPECT_EQ(pool->PooledConnectionsCount(), 1);
    now += 600;
    pool->Maintain();
    EXPECT_EQ(pool->PooledConnectionsCount(), 0);
}

TEST_F(ConnectionPool, MaintenanceShrinksTheSurplusByAnEighth) {
    struct TCase {
        Integer Idle;
        Integer AfterSecondCycle;
    };
    // N = (surplus + 6) div 8 connections close at the cycle after the surplus was seen.
    const TCase cases[] = {{8, 7}, {9, 8}, {10, 8}, {1, 1}, {0, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Idle);
        Manager.reset(new TSQLiteConnectionPoolManager);
        // Raised from the fixture's 2 so that ten connections can be out at once.
        Parameters.MaxPoolSize = 10;
        TCRLocalConnectionPool* pool = Pool();
        // Drops the connection Pool() made, so that the case with no idle connections really
        // starts empty.
        pool->Clear();
        std::vector<TCRConnection*> taken;
        // All are taken before the first goes back; returning each at once would hand out the same
        // connection again and leave only one idle.
        for (Integer i = 0; i < c.Idle; ++i) taken.push_back(Take());
        for (TCRConnection* connection : taken) connection->ReturnToPool();
        // The first cycle only notes the surplus, so nothing closes yet. The doomed count is the
        // whole surplus, not the eighth of it that the next cycle closes.
        pool->Maintain();
        EXPECT_EQ(pool->PooledConnectionsCount(), c.Idle);
        EXPECT_EQ(pool->DoomedConnectionsCount(), c.Idle);
        pool->Maintain();
        EXPECT_EQ(pool->PooledConnectionsCount(), c.AfterSecondCycle);
    }
}

TEST_F(ConnectionPool, IdleForEightCyclesClosesAndFreesThePool) {
    // Above the two idle connections, so there is no surplus and gradual shrinking has no part in
    // what follows.
    Parameters.MinPoolSize = 5;
    TCRConnection* a = Take();
    TCRConnection* b = Take();
    a->ReturnToPool();
    b->ReturnToPool();
    for (Integer cycle = 1; cycle <= 8; ++cycle) {
        Manager->MaintainPools();
        // Stops the test if the pool has gone early; otherwise Pool() on the next line would make
        // a new one with a take, which would hide the failure.
        ASSERT_EQ(Manager->PoolCount(), 1) << cycle;
        EXPECT_EQ(Pool()->PooledConnectionsCount(), 2) << cycle;
    }
    // Below MinPoolSize all the same: it limits only the gradual shrinking.
    Manager->MaintainPools();
    EXPECT_EQ(Manager->PoolCount(), 0);
}

TEST_F(ConnectionPool, AFullIdleArrayIsWalkedOnce) {
    TCRConnection* a = Take();
    TCRConnection* b = Take();
    a->ReturnToPool();
    b->ReturnToPool();
    TCRLocalConnectionPool* pool = Pool();
    ASSERT_EQ(pool->PooledConnectionsCount(), 2);  // every slot occupied: head meets tail
    F->BreakSessions();
    // Marks both idle connections for a check, so this one Maintain must find and close the two
    // broken sessions. Shrinking closes nothing in its first cycle, and a walk that took head
    // equal to tail for an empty array would leave both in place.
    pool->Invalidate();
    pool->Maintain();
    EXPECT_EQ(pool->PooledConnectionsCount(), 0);
}

TEST_F(ConnectionPool, MonitorHearsThePoolsLife) {
    TComponent owner(nullptr);
    // Set before the first take, so that the creation of the pool is already reported.
    Manager->SetSQLMonitorClass(TTestSQLMonitor::StaticClass());
    F->ClearMonitorEvents();
    TCRConnection* connection = Take();
    connection->ReturnToPool();
    connection = Take();
    // An invalid connection is destroyed on return, so the monitor hears "destroyed" in place of
    // "returned". The pool is then empty, and FreeAllPools adds only the pool's own end.
    connection->SetIsValid(false);
    connection->ReturnToPool();
    Manager->FreeAllPools();
    EXPECT_EQ(F->MonitorEvents(),
              (std::vector<String>{u"PoolMessage before: Connection pool created",
                                   u"PoolMessage before: Connection created in pool",
                                   u"PoolMessage before: Connection taken from pool",
                                   u"PoolMessage before: Connection returned to pool",
                                   u"PoolMessage before: Connection taken from pool",
                                   u"PoolMessage before: Connection destroyed in pool",
                                   u"PoolMessage before: Connection pool destroyed"}));
}

TEST_F(ConnectionPool, ManyThreadsBesideTheValidationThread) {
    Manager.reset(new TSQLiteConnectionPoolManager(1));
    Parameters.MaxPoolSize = 4;
    Parameters.Validate = true;
    std::atomic<Integer> inUse = 0, maxInUse = 0, failures = 0;
    std::vector<std::thread> threads;
    // Eight threads share four slots, so takes regularly have to wait for a return.
    for (Integer t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (Integer i = 0; i < 1000; ++i) {
                TCRConnection* connection;
                try {
                    connection = Take();
                } catch (...) {
                    // An exception leaving a thread function would end the whole program, so
                    // failures are counted here and checked after the join.
                    ++failures;
                    continue;
                }
                const Integer now = ++inUse;
                Integer seen = maxInUse;
                // Raises the maximum without a lock. A failed exchange reloads seen: with now 3
                // and seen 2, if another thread stores 4 first, seen becomes 4 and the loop ends
                // without lowering it.
                while (now > seen && !maxInUse.compare_exchange_weak(seen, now)) {
                }
                if (!connection->GetConnected()) ++failures;
                // Counted down before the return. The other way round, another thread could take
                // the freed slot first and the count could reach 5 with only four connections out.
                --inUse;
                connection->ReturnToPool();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_LE(maxInUse, 4);
    EXPECT_GE(maxInUse, 1);
    // The validation thread may hold one idle connection while it checks it.
    if (Manager->PoolCount() == 1) {
        auto* pool = static_cast<TCRLocalConnectionPool*>(Manager->Pools(0));
        EXPECT_LE(pool->TotalConnectionsCount(), 4);
        EXPECT_LE(pool->TakenConnectionsCount(), 1);
    }
    EXPECT_LE(TSQLiteServer::OpenSessionCount(Server), 4);
    Manager.reset();
    // Every session the pool opened was closed with it.
    EXPECT_EQ(TSQLiteServer::OpenSessionCount(Server), 0);
}

// --- The connection component's pooling ----------------------------------------------------------

TEST(ConnectionComponentPooling, DisconnectReturnsTheSessionToThePool) {
    auto fixture = MakeSQLiteFixture();
    TComponent owner(nullptr);
    TCustomDAConnection* connection = fixture->CreateConnection(&owner);
    connection->SetPooling(true);
    connection->PoolingOptions()->MaxPoolSize = 3;
    connection->SetConnected(true);
    // The raw pointer stays usable after the disconnect below because the pool then holds the
    // session; the same address on the next connect proves the reuse.
    TCRConnection* session = connection->IConnection();
    ASSERT_NE(session->Pool(), nullptr);
    connection->SetConnected(false);
    EXPECT_EQ(connection->IConnection(), nullptr);
    // Idle in the pool, the session keeps no way back into the component.
    EXPECT_FALSE(session->OnError() || session->OnReconnectError() || session->OnReconnectSuccess());
    EXPECT_EQ(session->Component(), nullptr);
    connection->SetConnected(true);
    EXPECT_EQ(connection->IConnection(), session);
    EXPECT_EQ(fixture->ConnectCount(), 1);

    // Removed from the pool: closed on disconnect, a new session next time.
    connection->RemoveFromPool();
    connection->SetConnected(false);
    connection->SetConnected(true);
    EXPECT_EQ(fixture->ConnectCount(), 2);

    // A lost session is closed rather than given back, and opened again on the next connect.
    fixture->BreakSessions();
    // The failed call also takes the component offline, so the next SetConnected(true) really
    // connects, with the third session.
    EXPECT_THROW(connection->StartTransaction(), EDAError);
    EXPECT_FALSE(connection->Connected());
    connection->SetConnected(true);
    EXPECT_TRUE(connection->IConnection()->CheckIsValid());
    EXPECT_EQ(fixture->ConnectCount(), 3);
    connection->SetConnected(false);
    // The component uses the shared manager instance, which outlives this test; its pools are
    // emptied here, while the fixture still exists.
    TSQLiteConnectionPoolManager::Instance()->FreeAllPools();
}

}  // namespace
