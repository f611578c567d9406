#pragma once
// How far the heap grew above where it stood when a measure began: the peak of the bytes
// the program holds at once, from every thread, whatever the allocator keeps for itself.
//
// Under AddressSanitizer or ThreadSanitizer the allocator's hooks see every allocation and
// release with its size, so the peak is exact; freed memory that the sanitizer keeps in its
// quarantine and the process's resident size (which only ever grows under the quarantine)
// do not count. Without a sanitizer the C library's count of bytes in use is sampled every
// millisecond on a thread of its own: a growth that lasts less than that may be missed, one
// that a hostile peer builds up over a call is not.

#include <atomic>
#include <cstddef>
#include <thread>

class THeapPeak {
public:
    // Begins a measure at the heap's current size.
    THeapPeak();
    ~THeapPeak();
    THeapPeak(const THeapPeak&) = delete;
    THeapPeak& operator=(const THeapPeak&) = delete;

    // The largest growth above the start seen so far, in bytes.
    std::size_t Growth() const;

private:
    long long start_ = 0;
    std::atomic<bool> stop_{false};
    std::thread sampler_;
};
