#include "tests/support/HeapPeak.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <limits>
#include <string>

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

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when absent.
long long StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    long long kilobytes = 0;
    while (status >> name) {
        if (name == std::string(field) + ":" && status >> kilobytes) return kilobytes * 1024;
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// Resets the kernel's resident peak to the resident size now, so VmHWM then holds the peak
// reached since this moment, from every thread, without sampling.
void ResetResidentPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

#endif

}  // namespace

THeapPeak::THeapPeak() {
#ifdef QV_HEAP_HOOKS
    InstallHooks();
    start_ = held.load();
    peak = start_;
#else
    ResetResidentPeak();
    start_ = StatusBytes("VmRSS");
    peak = start_;
#endif
}

std::size_t THeapPeak::Growth() const {
#ifndef QV_HEAP_HOOKS
    RaisePeak(StatusBytes("VmHWM"));
#endif
    return static_cast<std::size_t>(std::max(0LL, peak.load() - start_));
}
