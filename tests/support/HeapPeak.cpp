#include "tests/support/HeapPeak.h"

#include <algorithm>
#include <chrono>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QV_HEAP_HOOKS 1
#endif
#endif
#if !defined(QV_HEAP_HOOKS) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
#define QV_HEAP_HOOKS 1
#endif

#ifdef QV_HEAP_HOOKS
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace {

// The bytes held now and the most held since the last reset: one pair for the process.
std::atomic<long long> held{0};
std::atomic<long long> peak{0};

void RaisePeak(long long now) {
    long long seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

#ifdef QV_HEAP_HOOKS

extern "C" void HeapPeakMalloc(const volatile void*, std::size_t size) {
    RaisePeak(held.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) +
              static_cast<long long>(size));
}

extern "C" void HeapPeakFree(const volatile void* p) {
    if (p)
        held.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(p))),
                       std::memory_order_relaxed);
}

// Installed once for the process, at the first measure: memory allocated before it is never
// counted, and its release only lowers a level the measures take as their start.
void InstallHooks() {
    static const bool installed = [] {
        __sanitizer_install_malloc_and_free_hooks(HeapPeakMalloc, HeapPeakFree);
        return true;
    }();
    (void)installed;
}

#else

long long InUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

#endif

}  // namespace

THeapPeak::THeapPeak() {
#ifdef QV_HEAP_HOOKS
    InstallHooks();
    start_ = held.load();
    peak = start_;
#else
    start_ = InUse();
    peak = start_;
    sampler_ = std::thread([this] {
        while (!stop_) {
            RaisePeak(InUse());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
#endif
}

THeapPeak::~THeapPeak() {
    stop_ = true;
    if (sampler_.joinable())
        sampler_.join();
}

std::size_t THeapPeak::Growth() const {
#ifndef QV_HEAP_HOOKS
    RaisePeak(InUse());
#endif
    return static_cast<std::size_t>(std::max(0LL, peak.load() - start_));
}
