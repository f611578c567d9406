#include "platform/rtl/LargeMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace LargeMemory {

namespace {

constexpr std::size_t PageBytes = 4096;

std::size_t RoundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

// A mapping of exactly the rounded size; for huge pages it starts on a huge-page boundary, and
// the slack mapped to find the boundary is given back at once.
void* MapLarge(std::size_t bytes, bool hugePages) {
    const std::size_t size = RoundUp(bytes, PageBytes);
    if (!hugePages) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    void* mapped = mmap(nullptr, size + HugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = RoundUp(start, HugePageBytes);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t end = start + size + HugePageBytes;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    if (hugePages) madvise(p, size, MADV_HUGEPAGE);  // a hint: without huge pages it stays a plain mapping
#endif
    return p;
}

void UnmapLarge(void* p, std::size_t bytes) {
    if (p) munmap(p, RoundUp(bytes, PageBytes));
}

namespace {

// The sanitized build keeps every buffer on the heap, where overruns are caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Mapped = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Mapped = false;
#else
constexpr bool Mapped = true;
#endif
#else
constexpr bool Mapped = true;
#endif

}  // namespace

void* Allocate(std::size_t bytes, bool hugePages) {
    if (bytes == 0) bytes = 1;
    void* p = Mapped && bytes >= LargeBytes ? MapLarge(bytes, hugePages) : std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

void Release(void* p, std::size_t bytes) {
    if (!p) return;
    if (bytes == 0) bytes = 1;
    if (Mapped && bytes >= LargeBytes)
        UnmapLarge(p, bytes);
    else
        std::free(p);
}

}  // namespace LargeMemory
