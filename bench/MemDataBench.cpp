// Blob piece chains and compressed blobs: every large value fetched into the record cache is
// written into a chain piece by piece and read back by the dataset, optionally compressed.
#include "dataaccess/core/MemData.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr Cardinal TotalBytes = 4 * 1024 * 1024;

std::vector<Byte> TextBytes(std::size_t n) {
    std::vector<Byte> b(n);
    const char* words = "lorem ipsum dolor sit amet, consectetur adipiscing elit\n";
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<Byte>(words[i % 56]);
    return b;
}

// Appends TotalBytes in chunks of the given size.
void BM_BlobWrite(benchmark::State& state) {
    const auto chunk = static_cast<Cardinal>(state.range(0));
    const auto data = TextBytes(chunk);
    for (auto _ : state) {
        TBlob* blob = new TBlob;
        for (Cardinal pos = 0; pos < TotalBytes; pos += chunk) blob->Write(pos, chunk, data.data());
        benchmark::DoNotOptimize(blob->Size());
        blob->Release();
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes);
}
BENCHMARK(BM_BlobWrite)->Arg(256)->Arg(4096)->Arg(65536);

// Reads TotalBytes back in chunks of the given size.
void BM_BlobRead(benchmark::State& state) {
    const auto chunk = static_cast<Cardinal>(state.range(0));
    const auto data = TextBytes(TotalBytes);
    TBlob* blob = new TBlob;
    blob->Write(0, TotalBytes, data.data());
    std::vector<Byte> out(chunk);
    for (auto _ : state) {
        for (Cardinal pos = 0; pos < TotalBytes; pos += chunk) benchmark::DoNotOptimize(blob->Read(pos, chunk, out.data()));
    }
    blob->Release();
    state.SetBytesProcessed(state.iterations() * TotalBytes);
}
BENCHMARK(BM_BlobRead)->Arg(4096)->Arg(65536);

// Compresses a 1 MB text value and inflates it again (one piece each way).
void BM_BlobCompressRoundTrip(benchmark::State& state) {
    const auto data = TextBytes(1024 * 1024);
    TCompressedBlob* blob = new TCompressedBlob;
    for (auto _ : state) {
        blob->Write(0, static_cast<Cardinal>(data.size()), data.data());
        blob->SetCompressed(true);
        blob->SetCompressed(false);
        blob->Clear();
    }
    blob->Release();
    state.SetBytesProcessed(state.iterations() * static_cast<Int64>(data.size()));
}
BENCHMARK(BM_BlobCompressRoundTrip);

// A whole-content read of compressed content inflates straight into the caller's buffer.
void BM_CompressedWholeRead(benchmark::State& state) {
    const auto data = TextBytes(1024 * 1024);
    TCompressedBlob* blob = new TCompressedBlob;
    blob->Write(0, static_cast<Cardinal>(data.size()), data.data());
    blob->SetCompressed(true);
    std::vector<Byte> out(data.size());
    for (auto _ : state) benchmark::DoNotOptimize(blob->Read(0, 0, out.data()));
    blob->Release();
    state.SetBytesProcessed(state.iterations() * static_cast<Int64>(data.size()));
}
BENCHMARK(BM_CompressedWholeRead);

// LF to CR LF and back over a 4 MB chain.
void BM_BlobLineEnds(benchmark::State& state) {
    const auto data = TextBytes(TotalBytes);
    TBlob* blob = new TBlob;
    blob->Write(0, TotalBytes, data.data());
    for (auto _ : state) {
        blob->AddCR();
        blob->RemoveCR();
    }
    blob->Release();
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<Int64>(TotalBytes));
}
BENCHMARK(BM_BlobLineEnds);

// Short values of a record set: allocate and release through the size classes.
void BM_StringHeapSmallValues(benchmark::State& state) {
    TStringHeap heap;
    std::vector<Pointer> bufs(1000);
    for (auto _ : state) {
        for (std::size_t i = 0; i < bufs.size(); ++i) bufs[i] = heap.AllocStr("some text value", true, 10 + i % 5);
        for (Pointer p : bufs) heap.DisposeBuf(p);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<Int64>(bufs.size()));
}
BENCHMARK(BM_StringHeapSmallValues);

}  // namespace
