// A 10 MB BLOB of the stand-in read in direct mode: through TOraLob.ReadLob into blob pieces,
// and through the direct client's streaming read straight into one buffer. The ratio counter
// of the ReadLob run is its time per read over the straight run's (measured first in the same
// process); the layer should stay within 1.2.
#include "dataaccess/oracle/OraClasses.h"
#include "bench/OraDirectBenchSupport.h"

#include "platform/rtl/CodePage.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr Cardinal LobBenchSize = 10u * 1024u * 1024u;

// Buffers of a whole value are taken and freed on every read; freed memory stays in the
// process, so both runs measure the code rather than the kernel's page faults.
const bool LobBenchMallocKept = [] {
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    return true;
}();

// One session to the stand-in holding a temporary BLOB of LobBenchSize bytes.
struct TLobStandIn : TBenchStandIn {
    TLobStandIn() {
        Start();
        connection = ConnectDirectAsScott(Here());
        lob.reset(new TOraLob(connection->GetSvcCtx()));
        lob->CreateTemporary(ltBlob);
        std::vector<Byte> data(LobBenchSize);
        for (Cardinal k = 0; k < LobBenchSize; ++k) data[k] = Byte(k * 31 + 7);
        lob->Write(0, LobBenchSize, data.data());
        lob->WriteLob();
    }
    std::unique_ptr<TOCIConnection, TFreeDeleter> connection;
    std::unique_ptr<TOraLob, TFreeDeleter> lob;
};

TLobStandIn& LobStandIn() {
    static TLobStandIn s;
    return s;
}

double StraightSecondsPerRead = 0;

void BM_BlobStraightStreamingRead(benchmark::State& state) {
    TLobStandIn& s = LobStandIn();
    std::vector<Byte> buffer(LobBenchSize);
    pOCILobLocator locator = s.lob->OCILobLocator();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ub4 amount = 0;
        ub4 got = 0;
        sword status = 99;
        while (status == 99) {
            amount = 0;
            status = OCILobRead(s.connection->GetSvcCtx(), GlobalOCIError, locator, &amount, 1, buffer.data() + got,
                                LobBenchSize - got, nullptr, nullptr, 0, 1);
            got += amount;
            if (amount == 0) break;
        }
        if (got != LobBenchSize) {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) StraightSecondsPerRead = seconds / double(state.iterations());
    state.SetBytesProcessed(Int64(state.iterations()) * LobBenchSize);
}

void BM_BlobReadLob(benchmark::State& state) {
    TLobStandIn& s = LobStandIn();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.lob->ReadLob();
        if (s.lob->Size() != LobBenchSize) {
            state.SkipWithError("short read");
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetBytesProcessed(Int64(state.iterations()) * LobBenchSize);
    if (StraightSecondsPerRead > 0 && state.iterations() > 0)
        state.counters["ratio"] = seconds / double(state.iterations()) / StraightSecondsPerRead;
}

}  // namespace

BENCHMARK(BM_BlobStraightStreamingRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlobReadLob)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
