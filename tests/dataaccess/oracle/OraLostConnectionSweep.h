#pragma once
// What the tests that lose the stand-in's connection at a chosen reply share: the safety net
// of one run, and how a run ended.

#include "OraApplicationErrors.h"
#include "OraDirectSupport.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/Strings.h"
#include "tests/support/HangLimit.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

// A run that ends neither in its result nor in an Oracle error.
inline constexpr Integer OtherFailure = -1;

// The safety net of one run: a run that never ends is released by taking the server away. One
// that does not end even then waits on itself (a deadlock in the client): the test program ends
// at once with a message, instead of the suite's runner killing it long after.
class TSafetyNet {
public:
    explicit TSafetyNet(OraListener& Listener)
        : thread_([this, &Listener] {
              std::unique_lock lock(lock_);
              if (changed_.wait_for(lock, qv::test::HangLimit(), [this] { return done_; })) return;
              Listener.Stop();
              if (changed_.wait_for(lock, qv::test::HangLimit(), [this] { return done_; })) return;
              std::fprintf(stderr, "HANG: the run never ended, not even without its server\n");
              std::abort();
          }) {}
    ~TSafetyNet() {
        {
            std::lock_guard lock(lock_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    TSafetyNet(const TSafetyNet&) = delete;
    TSafetyNet& operator=(const TSafetyNet&) = delete;

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;
};

// Runs Run and answers how it ended: 0 when it went through, the Oracle code of its error
// (raised, or reported to the application by a worker), or OtherFailure; with Text, the
// error's text, for the failure that shows an unexpected end.
inline Integer RunOutcome(const std::function<void()>& Run, String* Text = nullptr) {
    TApplicationErrors errors;
    Integer code = 0;
    String text;
    try {
        Run();
    } catch (const EOraError& e) {
        code = e.ErrorCode();
        text = e.Message();
    } catch (const Exception& e) {
        ADD_FAILURE() << StringToUtf8(e.Message());
        code = OtherFailure;
        text = e.Message();
    }
    ProcessOraUtilMessages();
    if (code == 0 && !errors.codes.empty()) {
        code = errors.codes.front();
        if (!errors.texts.empty()) text = errors.texts.front();
    }
    if (Text) *Text = text;
    return code;
}
