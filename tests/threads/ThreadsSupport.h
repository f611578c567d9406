#pragma once
// Threads that share the server-access layer against the stand-in: run a body on N threads
// at once (all released together so that their calls meet), collect what each one reports.

#include "tests/support/HangLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Runs Body(index) on Count threads that start together; the first failure text of each
// thread is returned (empty when it reported none). Threads that have not all ended after
// a few minutes are a hang: it is reported and the process ends, since a thread stuck in a
// call cannot be taken back.
inline std::vector<std::string> RunTogether(int Count, const std::function<std::string(int)>& Body) {
    std::vector<std::string> failures(static_cast<std::size_t>(Count));
    std::mutex lock;
    std::condition_variable changed;
    int ready = 0;
    int ended = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < Count; ++t)
        threads.emplace_back([&, t] {
            {
                std::unique_lock hold(lock);
                if (++ready == Count) changed.notify_all();
                changed.wait(hold, [&] { return ready == Count; });
            }
            std::string failure;
            try {
                failure = Body(t);
            } catch (const std::exception& e) {
                failure = std::string("exception: ") + e.what();
            } catch (...) {
                failure = "unknown exception";
            }
            std::lock_guard hold(lock);
            failures[std::size_t(t)] = failure;
            ++ended;
            changed.notify_all();
        });
    {
        std::unique_lock hold(lock);
        if (!changed.wait_for(hold, qv::test::HangLimit(), [&] { return ended == Count; })) {
            std::fprintf(stderr, "HANG: %d of %d threads still running past the safety net\n", Count - ended, Count);
            std::fflush(stderr);
            std::_Exit(3);
        }
    }
    for (std::thread& thread : threads) thread.join();
    return failures;
}

// Every thread's failure, one per line, for the assertion message.
inline std::string Failures(const std::vector<std::string>& Reports) {
    std::string all;
    for (std::size_t t = 0; t < Reports.size(); ++t)
        if (!Reports[t].empty()) all += "thread " + std::to_string(t) + ": " + Reports[t] + "\n";
    return all;
}
