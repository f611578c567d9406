#pragma once
// How far the heap grew above where it stood when a measure began: the peak of the bytes
// the program holds at once, from every thread, whatever the allocator keeps for itself.
//
// Under AddressSanitizer or ThreadSanitizer the allocator's hooks see every allocation and
// release with its size, so the peak is exact; freed memory that the sanitizer keeps in its
// quarantine and the process's resident size (which only ever grows under the quarantine)
// do not count. Without a sanitizer the kernel's resident peak is reset when a measure begins
// and read when it is asked for: it counts every page the process touched at once, the
// allocator's own included, so it errs only on the high side.

#include <cstddef>

class THeapPeak {
public:
    // Begins a measure at the heap's current size.
    THeapPeak();
    THeapPeak(const THeapPeak&) = delete;
    THeapPeak& operator=(const THeapPeak&) = delete;

    // The largest growth above the start seen so far, in bytes.
    std::size_t Growth() const;

private:
    long long start_ = 0;
};
