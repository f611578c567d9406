#pragma once

// Waiting in tests for something another thread, process or message loop does.
//
// A test waits for the condition or event itself, never for a stretch of wall clock a slow or
// loaded machine could overrun: these helpers return as soon as the condition holds, however
// long that takes. The only limit is a safety net far above what any machine needs
// (HangLimit(): two minutes, QV_TEST_HANG_SECONDS overrides it), so that a real hang ends the test with a
// message naming what was awaited instead of the test runner killing a silent executable.
//
//   ASSERT_TRUE(AwaitCondition("the fetch to end", [&] { return ended; }));
//   ASSERT_TRUE(AwaitCondition("the tree to fill", [&] { return Filled(); }, [] { PumpOnce(); }));
//   std::unique_lock<std::mutex> lock(m);
//   ASSERT_TRUE(AwaitOn(changed, lock, "the worker to hold the gate", [&] { return held; }));
//   ASSERT_TRUE(Awaited(done.WaitFor(HangLimitMs()) == wrSignaled, "the worker to finish"));
//
// Inside a loop the test drives itself (a modal form's idle handler, a message pump), a
// HangWatch tells when to give up and carries the verdict:
//
//   HangWatch watch("the connection form to close");
//   ... if (watch.Expired()) form->SetModalResult(mrAbort); ...
//   ASSERT_TRUE(watch.Verdict());
//
// A message pump (Application->ProcessMessages, CheckSynchronize, a suite's own pump) goes in
// as the step; the step should block briefly or pump, so the wait does not spin a core the
// awaited thread needs.

#include "tests/support/HangLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace qv::test {

// The failure of a wait that passed the safety net.
inline ::testing::AssertionResult Hang(const std::string& What) {
    return ::testing::AssertionFailure() << "HANG: waited "
                                         << std::chrono::duration_cast<std::chrono::seconds>(HangLimit()).count()
                                         << " s for " << What << " and it never happened";
}

// Tells a loop the test drives when the safety net has passed; the verdict names what was
// awaited.
class HangWatch {
public:
    explicit HangWatch(std::string What)
        : what_(std::move(What)), until_(std::chrono::steady_clock::now() + HangLimit()) {}

    // True once the safety net has passed; stays true.
    bool Expired() {
        if (!expired_ && std::chrono::steady_clock::now() >= until_) expired_ = true;
        return expired_;
    }

    // Success unless Expired() answered true.
    ::testing::AssertionResult Verdict() const {
        return expired_ ? Hang(what_) : ::testing::AssertionSuccess();
    }

    const std::string& What() const { return what_; }

private:
    std::string what_;
    std::chrono::steady_clock::time_point until_;
    bool expired_ = false;
};

// Calls Step until Condition holds; a failure only when the safety net passes first.
template <typename Condition, typename Step>
[[nodiscard]] ::testing::AssertionResult AwaitCondition(std::string What, Condition&& condition, Step&& step) {
    HangWatch watch(std::move(What));
    while (!condition()) {
        if (watch.Expired()) return watch.Verdict();
        step();
    }
    return ::testing::AssertionSuccess();
}

// The step of a wait with nothing to pump or block on: the rest of the time slice goes to the
// other threads, the thread awaited among them (on a loaded one-core machine it may be the only
// one that can make the condition true). No clock is involved: the condition is checked again
// as soon as the scheduler comes back, however fast or slow the machine is.
inline void YieldToOthers() { std::this_thread::yield(); }

// Checks Condition, yielding between checks, until it holds. Where the awaited code
// offers a condition variable or an event of its own, wait on that instead (AwaitOn, Awaited).
template <typename Condition>
[[nodiscard]] ::testing::AssertionResult AwaitCondition(std::string What, Condition&& condition) {
    return AwaitCondition(std::move(What), std::forward<Condition>(condition), YieldToOthers);
}

// The verdict of a wait the awaited code offers itself (its own condition variable or event,
// given HangLimit() as its time-out): Happened is what that wait answered.
inline ::testing::AssertionResult Awaited(bool Happened, const std::string& What) {
    return Happened ? ::testing::AssertionSuccess() : Hang(What);
}

// Waits on Changed (Lock held) until Predicate holds; a failure only when the safety net
// passes first.
template <typename Predicate>
[[nodiscard]] ::testing::AssertionResult AwaitOn(std::condition_variable& Changed, std::unique_lock<std::mutex>& Lock,
                                                 std::string What, Predicate&& predicate) {
    if (Changed.wait_for(Lock, HangLimit(), std::forward<Predicate>(predicate))) return ::testing::AssertionSuccess();
    return Hang(What);
}

}  // namespace qv::test
