#pragma once
// Holds a fetch worker where it asks for each of its first blocks while the test thread acts, as
// a user-interface thread that knows nothing of the worker would: the test thread's acts during a
// hold are not ordered before what the worker does after it, so the thread sanitizer sees the
// two meet whatever the timing. The worker tells of each hold through a lock (which orders only
// what the test thread did before it waited for that hold), and is let go through a plain flag.
// The test thread should wait for the next hold, or the end of the fetch, blocked rather than
// spinning, so that the sanitizer still remembers where the test thread was when the worker
// meets it.

#include "tests/support/AwaitCondition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TUnsyncedWorkerHold {
public:
    explicit TUnsyncedWorkerHold(int Rounds) : rounds_(Rounds) {}

    // From now on the worker is held, at most Rounds times.
    void Arm() { armed_.store(true, std::memory_order_relaxed); }

    // Called by the worker where it is to be held (a before-fetch handler).
    void HoldTheWorker() {
        if (!armed_.load(std::memory_order_relaxed)) return;
        int round = 0;
        {
            std::lock_guard<std::mutex> l(lock_);
            if (entered_ >= rounds_) return;
            round = ++entered_;
            changed_.notify_all();
        }
        while (released_.load(std::memory_order_relaxed) < round) std::this_thread::yield();
    }

    // Waits until the worker is held for Round (from 1).
    ::testing::AssertionResult AwaitWorkerHeld(int Round) {
        std::unique_lock<std::mutex> l(lock_);
        return qv::test::AwaitOn(changed_, l, "the worker to ask for its block", [&] { return entered_ >= Round; });
    }

    void Release(int Round) { released_.store(Round, std::memory_order_relaxed); }
    // Lets the worker go for good, whatever the test did (its tear-down).
    void ReleaseAll() { released_.store(rounds_, std::memory_order_relaxed); }

private:
    const int rounds_;
    std::atomic<bool> armed_{false};
    std::atomic<int> released_{0};
    std::mutex lock_;
    std::condition_variable changed_;
    int entered_ = 0;
};
