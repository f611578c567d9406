#pragma once
// Storage for large buffers: pixel images (window surfaces and the buffers of window DCs), a
// big record set's blocks and its sort arrays. Memory the process has never touched costs a
// page fault for every 4 KiB on first use, which for a window-sized image is most of the time
// it takes to draw it; and a buffer visited all over (records walked in sorted order) misses
// the cache of address translations at nearly every visit once it outgrows its reach with
// small pages. A buffer of a megabyte or more is therefore mapped on its own and offered to
// the system as huge pages where it has them. Smaller buffers come from the heap.

#include <cstddef>
#include <new>
#include <vector>

namespace LargeMemory {

// At least this many bytes go to a mapping of their own.
constexpr std::size_t LargeBytes = std::size_t(1) << 20;
// The huge page a mapping starts on; a buffer sized in whole ones wastes none of them.
constexpr std::size_t HugePageBytes = std::size_t(2) << 20;

// A large buffer is offered as huge pages unless hugePages is false: a buffer written once
// from start to end and soon given back (a sort's work array) gains less from fewer address
// translations than it pays for each huge page the system must clear, and at times assemble,
// when it is first touched.
void* Allocate(std::size_t bytes, bool hugePages = true);
void Release(void* p, std::size_t bytes);

// The mapping Allocate uses for large buffers (zeroed, starting on a huge-page boundary); null
// when the system has no memory for it. Without huge pages it starts anywhere and its pages
// are put in place by the one call that maps it: a sort's array is written whole at once, and
// a page fault for each 4 KiB of it costs the sort more than the call does. The sanitized
// build keeps large buffers on the heap.
void* MapLarge(std::size_t bytes, bool hugePages = true);
void UnmapLarge(void* p, std::size_t bytes);

}  // namespace LargeMemory

template <typename T>
struct TLargeAllocator {
    using value_type = T;
    TLargeAllocator() = default;
    template <typename U>
    TLargeAllocator(const TLargeAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(LargeMemory::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) { LargeMemory::Release(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const TLargeAllocator<U>&) const {
        return true;
    }
};

template <typename T>
using TLargeVector = std::vector<T, TLargeAllocator<T>>;
