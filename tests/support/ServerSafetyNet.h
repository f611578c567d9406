#pragma once
// The safety net of a step that may hang on the stand-in: past the hang limit the server is
// taken away, which ends a call that waits on it. A step that does not end even then waits on
// itself (a deadlock in the client, or a handler that waits for the call under it on the same
// thread): the test program ends at once with a message, instead of the suite's runner killing
// it long after.

#include "testserver/OraListener.h"
#include "tests/support/HangLimit.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

class TServerSafetyNet {
public:
    explicit TServerSafetyNet(OraListener& Listener)
        : thread_([this, &Listener] {
              std::unique_lock lock(lock_);
              if (changed_.wait_for(lock, qv::test::HangLimit(), [this] { return done_; })) return;
              expired_ = true;
              Listener.Stop();
              if (changed_.wait_for(lock, qv::test::HangLimit(), [this] { return done_; })) return;
              std::fprintf(stderr, "HANG: the step never ended, not even without its server\n");
              std::abort();
          }) {}
    ~TServerSafetyNet() {
        {
            std::lock_guard lock(lock_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    TServerSafetyNet(const TServerSafetyNet&) = delete;
    TServerSafetyNet& operator=(const TServerSafetyNet&) = delete;

    // Whether the server had to be taken away: the step hung.
    bool Expired() const { return expired_; }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool done_ = false;
    std::atomic<bool> expired_{false};
    std::thread thread_;
};
