#pragma once
// The CPU time of the calling thread: benchmarks that run both sides of a comparison on one
// thread time each side with it, so waiting for a core on a shared machine falls on neither.
#include <ctime>

inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
