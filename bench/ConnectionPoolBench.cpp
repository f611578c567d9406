// Taking a connection from a warm pool and giving it back, against opening and closing a
// fresh driver connection, on one and on eight threads.
#include "tests/support/SQLiteDriver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

// All benchmark threads share one fixture, whose pool is filled with eight idle connections before
// any timing. The pooled benchmark takes and returns a connection per iteration, and thread 0 then
// times a run of fresh connections to report how many times dearer they are. The other benchmark
// measures the fresh connection by itself at the same thread counts.
struct TPoolFixture {
    String Path;
    TCRConnectionParameters Parameters;
    std::unique_ptr<TSQLiteConnectionPoolManager, TFreeDeleter> Manager{new TSQLiteConnectionPoolManager};

    TPoolFixture() {
        const auto file = std::filesystem::temp_directory_path() / "qv-pool-bench.db";
        std::filesystem::remove(file);
        const std::string text = file.string();
        Path = String(text.begin(), text.end());
        Parameters.Server = Path;
        Parameters.Username = u"user";
        Parameters.MaxPoolSize = 8;
        // Warm: every thread finds an idle connection.
        std::vector<TCRConnection*> taken;
        // All eight are held before any goes back; returning each at once would let the next take
        // receive the same connection again.
        for (Integer i = 0; i < 8; ++i) taken.push_back(Manager->TakeFromMatchingPool(&Parameters));
        for (TCRConnection* connection : taken) connection->ReturnToPool();
    }
};

// Initialization of a local static is thread-safe: when eight threads arrive together, one builds
// the fixture and the others wait.
TPoolFixture& Fixture() {
    static TPoolFixture fixture;
    return fixture;
}

// There is no explicit disconnect: the smart pointer frees the connection on return, so the cost
// of closing falls inside the call.
void ConnectFresh(const String& Path) {
    std::unique_ptr<TSQLiteConnection, TFreeDeleter> connection(new TSQLiteConnection);
    connection->SetServer(Path);
    connection->Connect(String());
    benchmark::DoNotOptimize(connection->GetConnected());
}

void BM_PoolTakeAndReturn(benchmark::State& state) {
    TPoolFixture& f = Fixture();
    const auto loopStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TCRConnection* connection = f.Manager->TakeFromMatchingPool(&f.Parameters);
        benchmark::DoNotOptimize(connection->GetConnected());
        connection->ReturnToPool();
    }
    const auto loopEnd = std::chrono::steady_clock::now();
    // Counters set by several threads are summed in the report, so only one thread sets these.
    if (state.thread_index() == 0) {
        // The same work done without the pool, timed here so that the report carries the ratio.
        constexpr int rounds = 200;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) ConnectFresh(f.Path);
        const double freshNs =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rounds;
        // For example, 1,000,000 iterations in 500 ms give 500 ns each, and a fresh connection of
        // 50,000 ns then reports 100.
        const double pooledNs =
            std::chrono::duration<double, std::nano>(loopEnd - loopStart).count() /
            static_cast<double>(state.iterations());
        state.counters["fresh_ns"] = freshNs;
        state.counters["fresh_over_pooled"] = freshNs / pooledNs;
    }
}

void BM_FreshConnectAndDisconnect(benchmark::State& state) {
    TPoolFixture& f = Fixture();
    for (auto _ : state) ConnectFresh(f.Path);
}

// Wall time also counts the time a thread spends waiting, which CPU time would leave out.
BENCHMARK(BM_PoolTakeAndReturn)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_FreshConnectAndDisconnect)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
