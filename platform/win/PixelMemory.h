#pragma once
// Storage for large pixel buffers (window surfaces and the buffers of window DCs). Memory the
// process has never touched costs a page fault for every 4 KiB on first use, which for a
// window-sized image is most of the time it takes to draw it; a buffer of a megabyte or more
// is therefore mapped on its own and offered to the system as huge pages where it has them,
// so a fresh image costs a fault per 2 MiB instead. Smaller buffers come from the heap.

#include <cstddef>
#include <new>
#include <vector>

namespace PixelMemory {

// At least this many bytes go to a mapping of their own.
constexpr std::size_t LargeBytes = std::size_t(1) << 20;

void* Allocate(std::size_t bytes);
void Release(void* p, std::size_t bytes);

// The mapping Allocate uses for large buffers (zeroed, starting on a huge-page boundary); null
// when the system has no memory for it. The sanitized build keeps large buffers on the heap.
void* MapLarge(std::size_t bytes);
void UnmapLarge(void* p, std::size_t bytes);

}  // namespace PixelMemory

template <typename T>
struct TPixelAllocator {
    using value_type = T;
    TPixelAllocator() = default;
    template <typename U>
    TPixelAllocator(const TPixelAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(PixelMemory::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) { PixelMemory::Release(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const TPixelAllocator<U>&) const {
        return true;
    }
};

template <typename T>
using TPixelVector = std::vector<T, TPixelAllocator<T>>;
