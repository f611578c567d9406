/*
 * Exercises threads, the main-thread call queue, events, locks, atomic operations and the clock
 * with real threads. The thread running the tests plays the main thread: calls that a worker
 * synchronises or queues run when the test pumps with CheckSynchronize, directly or through
 * PumpUntil, or waits in WaitFor. Workers write their findings into locals captured by reference,
 * so a test waits for the worker before it reads the plain ones. Waits that depend on another
 * thread's progress are mostly bounded by the hang limit in qv::test, which turns a lost signal
 * into a failure.
 */
#include "platform/rtl/Threads.h"
#include "tests/support/AwaitCondition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// A thread whose body is a lambda, so each test states its own work.
class TLambdaThread : public TThread {
public:
    // The true asks for a suspended thread. The base is constructed before body_, so a thread that
    // ran straight away could call body_ before it exists; tests call Start once the object is
    // complete.
    explicit TLambdaThread(std::function<void(TLambdaThread&)> body) : TThread(true), body_(std::move(body)) {}
    using TThread::SetReturnValue;
    using TThread::Synchronize;

protected:
    // The body receives the thread itself, so a lambda can reach Terminated, Queue and the members
    // made public above.
    void Execute() override { body_(*this); }

private:
    std::function<void(TLambdaThread&)> body_;
};

// Pumps the main thread's queue until done() holds; fails only past the safety net of a hang.
template <typename Pred>
::testing::AssertionResult PumpUntil(std::string What, Pred done) {
    // The pump between checks matters: a worker blocked in Synchronize cannot finish until this
    // thread runs its call, so merely waiting for done() would hang.
    return qv::test::AwaitCondition(std::move(What), done, [] { CheckSynchronize(5); });
}

// Removes anything a failed test may have left on the main thread's queue.
class ThreadTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The handler goes first because it may capture locals of a test that has already
        // returned. The loop then runs until the queue reports nothing left; a leftover method
        // that throws must not stop the draining, so its exception is swallowed.
        SetWakeMainThread(nullptr);
        while (true) {
            try {
                if (!CheckSynchronize(0)) break;
            } catch (...) {
            }
        }
    }
};

}  // namespace

TEST_F(ThreadTest, SynchronizeRunsOnMainPumpAndWakesIt) {
    // The rest relies on this thread being the one allowed to pump, so the test stops here if it
    // is not.
    ASSERT_EQ(GetCurrentThreadId(), MainThreadID());
    std::atomic<int> wakes = 0;
    TObject* wakeSender = nullptr;
    SetWakeMainThread([&](TObject* sender) {
        wakeSender = sender;
        ++wakes;
    });
    Cardinal ranOn = 0;
    String workerSaw;
    auto* t = new TLambdaThread([&](TLambdaThread& self) {
        self.Synchronize([&] { ranOn = GetCurrentThreadId(); });
        // An exception in the synchronised method comes back to the worker.
        try {
            // The throw happens on the main thread but is carried back and rethrown in the worker,
            // so the pump below does not see it.
            self.Synchronize([] { throw EConvertError(u"bad value"); });
        } catch (const EConvertError& e) {
            workerSaw = e.Message();
        }
    });
    t->Start();
    EXPECT_NE(t->ThreadID(), 0u);
    EXPECT_NE(t->ThreadID(), MainThreadID());
    ASSERT_TRUE(PumpUntil("the worker to finish", [&] { return t->Finished(); }));
    t->WaitFor();
    EXPECT_EQ(ranOn, MainThreadID());
    EXPECT_EQ(workerSaw, u"bad value");
    // One wake for each of the two Synchronize calls, including the one that threw.
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(wakeSender, t);
    t->Free();
}

TEST_F(ThreadTest, MainThreadCallsRunAtOnce) {
    int n = 0;
    // On the main thread both calls run before returning, and nothing is left for the pump to
    // find. An exception therefore goes straight to the caller.
    TThread::Synchronize(nullptr, [&] { ++n; });
    TThread::Queue(nullptr, [&] { ++n; });
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(CheckSynchronize(0));
    EXPECT_THROW(TThread::Synchronize(nullptr, [] { throw EAbort(); }), EAbort);
}

TEST_F(ThreadTest, QueueKeepsOrderAndSurvivesAFailingMethod) {
    std::vector<int> seen;
    TLambdaThread t([&](TLambdaThread& self) {
        for (int i = 1; i <= 50; ++i) {
            // The failing method is queued just before number 20, so 19 methods run ahead of it
            // and 31 must survive it.
            if (i == 20) self.Queue([] { throw EConvertError(u"queued failure"); });
            // i is captured by value because the method runs later, when the loop has moved on;
            // seen is touched by the pumping thread alone.
            self.Queue([&seen, i] { seen.push_back(i); });
        }
    });
    t.Start();
    // The failing method surfaces from the pump call that reaches it; the ones after it
    // stay queued for the next call.
    bool failed = false;
    qv::test::HangWatch watch("the queued methods to be served");
    while (!watch.Expired()) {
        // The try sits inside the loop so that pumping goes on after the failure and reaches the
        // methods queued behind it.
        try {
            if (!CheckSynchronize(5) && t.Finished()) break;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), u"queued failure");
            failed = true;
        }
    }
    EXPECT_TRUE(watch.Verdict());
    t.WaitFor();
    EXPECT_TRUE(failed);
    // This must stop the test on a mismatch, since the loop below indexes all 50 elements.
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i + 1);
}

TEST_F(ThreadTest, FreeingAThreadDropsItsQueuedMethods) {
    bool ran = false;
    auto* t = new TLambdaThread([&](TLambdaThread& self) { self.Queue([&] { ran = true; }); });
    t->Start();
    // Wait for the end without pumping, then free before the queue is served.
    ASSERT_TRUE(qv::test::AwaitCondition("the thread to end", [&] { return t->Finished(); }));
    // Freeing the thread takes its pending method off the queue. Without that, the method would
    // run later for an object that no longer exists.
    t->Free();
    EXPECT_FALSE(CheckSynchronize(0));
    EXPECT_FALSE(ran);
}

TEST_F(ThreadTest, CheckSynchronizeRefusesOtherThreads) {
    String message;
    TLambdaThread t([&](TLambdaThread&) {
        // The error is caught inside the body because an exception that leaves Execute is stored
        // in the thread and would not reach the test by itself.
        try {
            CheckSynchronize(0);
        } catch (const EThread& e) {
            message = e.Message();
        }
    });
    t.Start();
    t.WaitFor();
    EXPECT_NE(message.find(u"which is NOT the main thread"), String::npos);
}

TEST_F(ThreadTest, ExecuteExceptionIsKeptAndOnTerminateRunsOnMain) {
    Cardinal terminateRanOn = 0;
    TObject* terminateSender = nullptr;
    TLambdaThread t([](TLambdaThread& self) {
        // The value is set before the throw to show that a failing Execute keeps it: WaitFor still
        // returns 7.
        self.SetReturnValue(7);
        throw EReadError(u"Stream read error");
    });
    t.SetOnTerminate([&](TObject* sender) {
        terminateRanOn = GetCurrentThreadId();
        terminateSender = sender;
    });
    t.Start();
    // WaitFor serves the OnTerminate call the ending thread synchronises.
    EXPECT_EQ(t.WaitFor(), 7u);
    EXPECT_TRUE(t.Finished());
    EXPECT_EQ(terminateRanOn, MainThreadID());
    EXPECT_EQ(terminateSender, &t);
    // Rethrowing a null exception pointer is undefined behaviour, so the test has to stop here if
    // none was kept.
    ASSERT_TRUE(t.FatalException());
    try {
        std::rethrow_exception(t.FatalException());
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), u"Stream read error");
    }
}

TEST_F(ThreadTest, LifecycleErrorsAndTermination) {
    TLambdaThread idle([](TLambdaThread&) {});
    EXPECT_TRUE(idle.Suspended());
    // Waiting for a thread that was never started raises an error instead of blocking for ever.
    EXPECT_THROW(idle.WaitFor(), EThread);
    idle.Start();
    try {
        // The empty body may or may not have ended by now; the second Start is refused either way.
        idle.Start();
        FAIL();
    } catch (const EThread& e) {
        EXPECT_EQ(e.Message(), u"Cannot call Start on a running or suspended thread");
    }
    idle.WaitFor();

    // Free() terminates a looping thread and waits for it before destroying anything.
    std::atomic<int> loops = 0;
    auto* looping = new TLambdaThread([&](TLambdaThread& self) {
        while (!self.Terminated()) {
            ++loops;
            Sleep(1);
        }
    });
    looping->Start();
    // Makes sure the loop has been entered, so that Free has a running thread to stop and not one
    // that has yet to begin.
    ASSERT_TRUE(PumpUntil("the looping thread to run", [&] { return loops > 0; }));
    looping->Free();
    EXPECT_GT(loops, 0);
}

TEST_F(ThreadTest, FreeOnTerminateFreesItself) {
    TEvent destroyed(true, false);
    class TSelfFreeing : public TThread {
    public:
        explicit TSelfFreeing(TEvent& e) : event_(e) {}
        // Signals destruction through an event owned by the test, because the object itself cannot
        // be asked once it is gone.
        ~TSelfFreeing() override { event_.SetEvent(); }

    protected:
        void Execute() override {}

    private:
        TEvent& event_;
    };
    auto* t = new TSelfFreeing(destroyed);
    // Has to be set before Start, since the empty Execute can end at once. After Start the pointer
    // may already dangle, so the test waits on the event and leaves t alone.
    t->SetFreeOnTerminate(true);
    t->Start();
    EXPECT_EQ(destroyed.WaitFor(Cardinal(qv::test::HangLimitMs())), wrSignaled) << "HANG: the thread never freed itself";
}

TEST(EventTest, TimedWaitsAndResetKinds) {
    // The first argument selects manual reset, the second the initial state.
    TEvent manual(true, false);
    EXPECT_EQ(manual.WaitFor(0), wrTimeout);
    Cardinal start = GetTickCount();
    EXPECT_EQ(manual.WaitFor(30), wrTimeout);
    // Unsigned subtraction stays right when the tick count wraps, and 25 against a wait of 30
    // leaves room for coarse timing.
    EXPECT_GE(GetTickCount() - start, 25u);
    manual.SetEvent();
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);  // stays set
    manual.ResetEvent();
    EXPECT_EQ(manual.WaitFor(0), wrTimeout);

    TEvent automatic(false, true);
    EXPECT_EQ(automatic.WaitFor(0), wrSignaled);
    EXPECT_EQ(automatic.WaitFor(0), wrTimeout);  // one waiter took it

    // Pulsing with nobody waiting only leaves the event reset.
    manual.SetEvent();
    manual.PulseEvent();
    EXPECT_EQ(manual.WaitFor(0), wrTimeout);
}

TEST(EventTest, SetAndPulseReleaseWaitingThreads) {
    for (bool manualReset : {true, false}) {
        SCOPED_TRACE(manualReset ? "manual" : "automatic");
        TEvent e(manualReset, false);
        std::atomic<bool> released = false;
        std::thread waiter([&] {
            if (e.WaitFor(Cardinal(qv::test::HangLimitMs())) == wrSignaled) released = true;
        });
        // Pulse until the waiter is caught waiting; each pulse that comes too early is lost.
        EXPECT_TRUE(qv::test::AwaitCondition("a pulse to catch the waiter", [&] { return released.load(); }, [&] {
            // A pulse does not stay set, so one sent before the waiter blocks has no effect; hence
            // the repetition until released turns true.
            e.PulseEvent();
            Sleep(1);
        }));
        waiter.join();
        EXPECT_TRUE(released);
        EXPECT_EQ(e.WaitFor(0), wrTimeout);  // the pulse left it reset

        // SetEvent on a manual event releases every waiter.
        if (manualReset) {
            std::atomic<int> count = 0;
            std::vector<std::thread> waiters;
            for (int i = 0; i < 3; ++i)
                waiters.emplace_back([&] {
                    if (e.WaitFor(Cardinal(qv::test::HangLimitMs())) == wrSignaled) ++count;
                });
            // No need to know whether the three are waiting yet: a manual event stays set, so late
            // arrivals pass as well.
            e.SetEvent();
            for (auto& w : waiters) w.join();
            EXPECT_EQ(count, 3);
        }
    }
}

TEST(LockTest, CriticalSectionIsReentrantAndOwned) {
    TCriticalSection cs;
    cs.Enter();
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());
    bool otherGot = true;
    // The attempt must come from another thread, as the owner would simply enter again. otherGot
    // starts as true so that false proves the refusal.
    std::thread([&] { otherGot = cs.TryEnter(); }).join();
    EXPECT_FALSE(otherGot);
    cs.Leave();
    cs.Leave();
    // Three entries, counting TryEnter, need three calls to Leave; the fourth has nothing to match
    // and raises.
    cs.Leave();
    EXPECT_THROW(cs.Leave(), ESyncObjectException);  // nothing left to release
    std::thread([&] {
        otherGot = cs.TryEnter();
        cs.Leave();
    }).join();
    EXPECT_TRUE(otherGot);

    // Created already owned by this thread, so the other thread's 20 ms wait runs out until
    // Release is called.
    TMutex m(true);
    TWaitResult other = wrError;
    std::thread([&] { other = m.WaitFor(20); }).join();
    EXPECT_EQ(other, wrTimeout);
    m.Release();
    std::thread([&] {
        other = m.WaitFor(Cardinal(qv::test::HangLimitMs()));
        m.Release();
    }).join();
    EXPECT_EQ(other, wrSignaled);
}

TEST(InterlockedTest, ResultsAndAtomicity) {
    // Increment and decrement return the new value, the exchange forms the old one. v goes 5, 6,
    // 5, 9, 12.
    Integer v = 5;
    EXPECT_EQ(InterlockedIncrement(v), 6);
    EXPECT_EQ(InterlockedDecrement(v), 5);
    EXPECT_EQ(InterlockedExchange(v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(v, 3), 9);
    EXPECT_EQ(v, 12);
    // The new value comes before the comparand: 12 is compared with 0, differs and stays. The
    // later call compares with 12, matches and stores 1, still returning 12.
    EXPECT_EQ(InterlockedCompareExchange(v, 1, 0), 12);  // no match: unchanged
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(v, 1, 12), 12);
    EXPECT_EQ(v, 1);
    int a = 0, b = 0;
    Pointer p = &a;
    EXPECT_EQ(InterlockedCompareExchangePointer(p, &b, &a), &a);
    EXPECT_EQ(InterlockedExchangePointer(p, nullptr), &b);

    Integer counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            // Four threads of 10000 increments must give exactly 40000; a non-atomic read and
            // write could lose some.
            for (int k = 0; k < 10000; ++k) InterlockedIncrement(counter);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 40000);
}

TEST(ClockTest, TicksIdsAndProcessors) {
    const UInt64 t64 = GetTickCount64();
    const Cardinal t32 = GetTickCount();
    const UInt64 after = GetTickCount64();
    // The same clock, wrapped: read between the two others, however long the machine took.
    EXPECT_LE(static_cast<Cardinal>(t32 - static_cast<Cardinal>(t64)), static_cast<Cardinal>(after - t64));
    Sleep(2);
    EXPECT_GE(GetTickCount64(), t64 + 2);
    EXPECT_EQ(MainThreadID(), GetCurrentThreadId());
    Cardinal workerId = 0;
    std::thread([&] { workerId = GetCurrentThreadId(); }).join();
    EXPECT_NE(workerId, MainThreadID());
    EXPECT_GE(CPUCount(), 1);
}

namespace {

TEST(SynchronizerTest, NestingAndPromotionInOneThread) {
    TMultiReadExclusiveWriteSynchronizer sync;
    sync.BeginRead();
    sync.BeginRead();
    // Promotion works while the same thread still holds its read locks. The locks are counted:
    // three reads and two writes are opened and closed in reverse order, and one more End of
    // either kind raises.
    EXPECT_TRUE(sync.BeginWrite());  // alone: nobody wrote in between
    sync.BeginRead();                // a writer may read
    EXPECT_TRUE(sync.BeginWrite());
    sync.EndWrite();
    sync.EndRead();
    sync.EndWrite();
    sync.EndRead();
    sync.EndRead();
    EXPECT_THROW(sync.EndRead(), ESyncObjectException);
    EXPECT_THROW(sync.EndWrite(), ESyncObjectException);
}

TEST(SynchronizerTest, WritersExcludeReadersAndPromotingReadersTakeTurns) {
    TMultiReadExclusiveWriteSynchronizer sync;
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    std::atomic<int> promotedCleanly{0};
    TEvent bothReading(true, false);
    std::atomic<int> readers{0};
    auto worker = [&] {
        sync.BeginRead();
        // Both threads meet here while holding a read lock. Without the meeting, one could finish
        // before the other began, and both promotions would count as clean.
        if (++readers == 2) bothReading.SetEvent();
        bothReading.WaitFor(Cardinal(qv::test::HangLimitMs()));
        // Both threads hold a read lock and now want to write: one must go first.
        if (sync.BeginWrite()) ++promotedCleanly;
        // A count other than 1 means two writers are inside together; the short sleep keeps the
        // section open long enough for that to show.
        if (++inside != 1) overlap = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --inside;
        sync.EndWrite();
        sync.EndRead();
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(promotedCleanly, 1);  // the second writer learns that the first one wrote
}

}  // namespace
