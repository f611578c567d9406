// The connection pool under several threads beside its validation thread: a pool emptied by
// a return or freed by the manager is not freed while a take or a return still runs in it.
#include "tests/support/DAComponentFixture.h"
#include "tests/support/SQLiteDriver.h"

#include "dataaccess/oracle/OraSQLMonitor.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using TManagerPtr = std::unique_ptr<TSQLiteConnectionPoolManager, TFreeDeleter>;

constexpr Integer PoolThreadCount = 6;
constexpr Integer PoolRounds = 150;

class PoolThreads : public ::testing::Test {
protected:
    void SetUp() override {
        Fixture = MakeSQLiteFixture();
        TComponent owner(nullptr);
        Parameters.Server = Fixture->CreateConnection(&owner)->Server();
        Parameters.Username = u"user";
        Parameters.Password = u"secret";
        Parameters.MaxPoolSize = PoolThreadCount;
        // A maintenance pass every millisecond: a pool that a return empties is freed by the
        // validation thread almost at once.
        Manager.reset(new TSQLiteConnectionPoolManager(1));
    }

    // Each of the threads runs Round PoolRounds times; answers the rounds that failed.
    Integer RunOnThreads(const std::function<void(Integer Thread, Integer Round)>& Round) {
        std::atomic<Integer> failures = 0;
        std::vector<std::thread> threads;
        for (Integer t = 0; t < PoolThreadCount; ++t)
            threads.emplace_back([&, t] {
                for (Integer i = 0; i < PoolRounds; ++i) {
                    try {
                        Round(t, i);
                    } catch (...) {
                        ++failures;
                    }
                }
            });
        for (std::thread& thread : threads) thread.join();
        return failures;
    }

    // Every session the pools opened is closed once the manager is gone.
    void ExpectEverySessionClosed() {
        Manager.reset();
        EXPECT_EQ(TSQLiteServer::OpenSessionCount(Parameters.Server), 0);
    }

    std::unique_ptr<TDAComponentFixture> Fixture;
    TCRConnectionParameters Parameters;
    TManagerPtr Manager;
};

// A connection whose session was lost is flagged invalid by the error handling and closed on
// its return, which empties its pool (each thread has a pool of its own: another user); the
// validation thread frees empty pools, while the return still reports to the monitor.
TEST_F(PoolThreads, LostConnectionsComeBackWhileTheValidationThreadFreesEmptyPools) {
    std::unique_ptr<TOraSQLMonitor, TFreeDeleter> monitor(new TOraSQLMonitor(nullptr));
    monitor->SetOptions(TMonitorOptions{moCustom});
    monitor->SetTraceFlags(TDATraceFlags{tfPool});
    std::atomic<Integer> closed = 0;
    monitor->SetOnSQL([&](TObject*, const String& Text, TDATraceFlag) {
        if (Text.starts_with(u"Connection destroyed in pool. Pool has ")) ++closed;
    });
    Manager->SetSQLMonitorClass(TOraSQLMonitor::StaticClass());
    std::vector<TCRConnectionParameters> users(PoolThreadCount);
    for (Integer t = 0; t < PoolThreadCount; ++t) {
        users[std::size_t(t)].Assign(&Parameters);
        users[std::size_t(t)].Username = u"user" + IntToStr(t);
    }
    const Integer failures = RunOnThreads([&](Integer Thread, Integer) {
        TCRConnection* connection = Manager->TakeFromMatchingPool(&users[std::size_t(Thread)]);
        if (!connection->GetConnected()) throw Exception(u"not connected");
        connection->SetIsValid(false);
        connection->ReturnToPool();
    });
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(closed, PoolThreadCount * PoolRounds);
    ExpectEverySessionClosed();
}

// The manager frees its pools (as a switch of the client mode does) while other threads take
// and return connections: a take running in a pool finishes first, and a connection taken from
// a freed pool is closed when it comes back.
TEST_F(PoolThreads, FreeAllPoolsBesideTakesAndReturns) {
    std::atomic<bool> done = false;
    std::atomic<Integer> frees = 0;
    std::thread freer([&] {
        while (!done) {
            Manager->FreeAllPools();
            ++frees;
        }
    });
    const Integer failures = RunOnThreads([&](Integer, Integer Round) {
        TCRConnection* connection = Manager->TakeFromMatchingPool(&Parameters);
        if (!connection->GetConnected()) throw Exception(u"not connected");
        if (Round % 3 == 0) connection->SetIsValid(false);
        connection->ReturnToPool();
    });
    done = true;
    freer.join();
    EXPECT_EQ(failures, 0);
    EXPECT_GT(frees, 0);
    ExpectEverySessionClosed();
}

}  // namespace
