#pragma once
// What the record cache's units share and nobody else needs: unaligned reads and writes of
// field bytes, the length of zero-terminated UTF-16 text in a field, the rounding of scaled
// float fields, the conversion error and the prefetching of items in a sorted order.

#include "platform/rtl/Types.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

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

// The prefetching routines below are forced inline into the loop that reads what they fetch. A
// function whose only work is prefetching counts as free of effects to g++, which then drops
// every call to it: at -O1 and -O2 it did so for the walk, at -O3 for the sort's relinking, and
// walks in sorted order ran six times slower.

// Every cache line of bytes at an address: a record that starts late in a line reaches into
// one more.
template <bool ForWrite = false>
[[gnu::always_inline]] inline void PrefetchBytes(const void* at, std::size_t bytes) {
    const auto* p = static_cast<const Byte*>(at);
    for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(p + offset, ForWrite ? 1 : 0);
    if (bytes > 0) __builtin_prefetch(p + bytes - 1, ForWrite ? 1 : 0);
}

// Sorted items lie anywhere in memory, and a loop over them in order waits on each one's
// misses unless they are asked for well ahead. They are asked for in runs: at every
// PrefetchRun-th item, the whole run after the next. A prefetch that misses the address
// translation can hold the core until its page-table walk ends, long on a virtual machine;
// walks asked for together overlap, where one asked for between two records' work stalls
// alone. On such a machine a walk of 3M records in sorted order took half the time this way.
constexpr std::size_t PrefetchRun = 32;

// Whether a kept array of items still names item at its place: such an array is only a hint
// once the list may have changed since it was made.
template <typename Items, typename Item>
[[gnu::always_inline]] inline bool StillAt(const Items& items, std::size_t count, std::size_t at, Item item) {
    return at < count && items[at] == item;
}

template <bool ForWrite = false, typename Items>
[[gnu::always_inline]] inline void PrefetchRunAhead(const Items& items, std::size_t count, std::size_t at, std::size_t bytes) {
    if (at % PrefetchRun != 0) return;
    const std::size_t from = at == 0 ? 0 : at + PrefetchRun;
    const std::size_t to = std::min(at + 2 * PrefetchRun, count);
    for (std::size_t i = from; i < to; ++i) PrefetchBytes<ForWrite>(items[i], bytes);
}

// The same for a loop from the last item back (at < count): places are counted from the end.
template <typename Items>
[[gnu::always_inline]] inline void PrefetchRunBehind(const Items& items, std::size_t count, std::size_t at, std::size_t bytes) {
    const std::size_t back = count - 1 - at;
    if (back % PrefetchRun != 0) return;
    const std::size_t from = back == 0 ? 0 : back + PrefetchRun;
    const std::size_t to = std::min(back + 2 * PrefetchRun, count);
    for (std::size_t i = from; i < to; ++i) PrefetchBytes(items[count - 1 - i], bytes);
}

// The runs ahead of (or behind) an item at its place in a kept array of sorted items, while the
// array still names it there.
template <typename Items, typename Item>
[[gnu::always_inline]] inline void PrefetchRunAheadOf(const Items& items, std::size_t count, std::size_t at, Item item,
                                                      std::size_t bytes) {
    if (StillAt(items, count, at, item)) PrefetchRunAhead(items, count, at, bytes);
}

template <typename Items, typename Item>
[[gnu::always_inline]] inline void PrefetchRunBehindOf(const Items& items, std::size_t count, std::size_t at, Item item,
                                                       std::size_t bytes) {
    if (StillAt(items, count, at, item)) PrefetchRunBehind(items, count, at, bytes);
}

}  // namespace MemDataInternal
