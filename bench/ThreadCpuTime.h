#pragma once
// The CPU time of the calling thread: benchmarks that run both sides of a comparison on one
// thread time each side with it, so waiting for a core on a shared machine falls on neither.
#include <sys/resource.h>

#include <ctime>

inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The user-mode CPU time of the process (RUSAGE_SELF) or of the calling thread (RUSAGE_THREAD):
// a layer's own work, without the system calls and wake-ups of loopback, whose cost on a shared
// machine varies far more than the work measured.
inline double UserCpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}
