#pragma once
// What the record cache's units share and nobody else needs: unaligned reads and writes of
// field bytes, the length of zero-terminated UTF-16 text in a field, the rounding of scaled
// float fields, the conversion error and memory in huge pages.

#include "platform/rtl/Types.h"

#include <cstring>
#include <memory>
#include <new>

namespace MemDataInternal {

// A value of type T at any byte address.
template <typename T>
T Load(const void* at) {
    T v;
    std::memcpy(&v, at, sizeof(T));
    return v;
}

template <typename T>
void Store(void* at, T v) {
    std::memcpy(at, &v, sizeof(T));
}

// UTF-16 characters before the first zero, at most bound.
inline Integer WideZLen(const void* s, Integer bound) {
    const Byte* p = static_cast<const Byte*>(s);
    Integer n = 0;
    while (n < bound && Load<WideChar>(p + 2 * n)) ++n;
    return n;
}

// The value rounded to scale decimals exactly as its fixed-point text would read back.
Double RoundToScale(Double value, Word scale);

// EConvertError "Cannot convert type".
[[noreturn]] void CannotConvert();

// Large arrays of a big record set live in mappings of their own, aligned to and sized in
// huge pages and advised to be backed by them: records and sort arrays are visited all over,
// and with small pages nearly every visit would also miss the cache of address translations
// once the set outgrows its reach, while first touching them would fault in every 4 KB. Where
// the system keeps to small pages the advice changes nothing.
constexpr std::size_t HugePage = std::size_t(2) << 20;

inline std::size_t WholeHugePages(std::size_t bytes) { return (bytes + HugePage - 1) / HugePage * HugePage; }

// Maps whole huge pages for the given bytes; nil when the system has no room.
Byte* MapHugePages(std::size_t bytes);
// Gives back what MapHugePages mapped for the same bytes.
void UnmapHugePages(Byte* mem, std::size_t bytes);

// Arrays of at least half a huge page are mapped in huge pages; smaller ones come from the heap.
template <typename T>
struct THugePageAllocator {
    using value_type = T;
    THugePageAllocator() = default;
    template <typename U>
    THugePageAllocator(const THugePageAllocator<U>&) {}

    static bool Mapped(std::size_t n) { return n * sizeof(T) >= HugePage / 2; }
    T* allocate(std::size_t n) {
        if (!Mapped(n)) return std::allocator<T>().allocate(n);
        if (Byte* mem = MapHugePages(n * sizeof(T))) return reinterpret_cast<T*>(mem);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t n) {
        if (Mapped(n))
            UnmapHugePages(reinterpret_cast<Byte*>(p), n * sizeof(T));
        else
            std::allocator<T>().deallocate(p, n);
    }
    template <typename U>
    bool operator==(const THugePageAllocator<U>&) const {
        return true;
    }
};

}  // namespace MemDataInternal
