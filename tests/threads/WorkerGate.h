#pragma once
// Holds a worker thread once, where it calls HoldOnce, until the test thread lets it go; every
// later call passes at once. The hold is told and ended through the gate's lock, so what the test
// thread did before it awaited the hold is ordered before what the worker does after it. The test
// opens the gate at the end whatever happened, or a held worker would never end.

#include "tests/support/AwaitCondition.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>

class TWorkerGate {
public:
    // What the worker is awaited for, as a failed wait names it.
    explicit TWorkerGate(std::string What) : what_(std::move(What)) {}

    void HoldOnce() {
        std::unique_lock<std::mutex> l(lock_);
        if (entered_) return;
        entered_ = true;
        changed_.notify_all();
        changed_.wait(l, [this] { return released_; });
    }
    ::testing::AssertionResult AwaitHeld() {
        std::unique_lock<std::mutex> l(lock_);
        return qv::test::AwaitOn(changed_, l, what_, [this] { return entered_; });
    }
    void Release() {
        std::lock_guard<std::mutex> l(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    const std::string what_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};
