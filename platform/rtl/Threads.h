#pragma once
// Threads and synchronisation: TThread with Synchronize and Queue onto the main thread,
// re-entrant locks, events, interlocked operations and the process's clocks and ids.
//
// The main thread is the process's initial thread. Work that other threads hand to it
// (Synchronize, Queue, OnTerminate) waits in one queue until the main thread's message loop
// calls CheckSynchronize; the wake-up handler (SetWakeMainThread) lets the window system post
// itself a message whenever work arrives.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

inline constexpr Cardinal INFINITE = 0xFFFFFFFF;

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

using TThreadMethod = std::function<void()>;

// A thread of its own running Execute.
//
// C++ cannot act after the most-derived constructor has finished, so a thread never starts
// from its constructor: Start() (or Resume()) launches it, whatever CreateSuspended said.
// Free it with Free(), which terminates and waits for a running thread before any destructor
// runs; a plain delete does the same only from TThread's own destructor, after the
// descendant's members are gone, so a descendant deleted that way waits in its destructor.
class TThread : public TObject {
    QV_CLASS(TThread, TObject)

    explicit TThread(bool createSuspended = true);
    ~TThread() override;
    void BeforeDestruction() override;

    // Raises EThread "Cannot call Start on a running or suspended thread" when the thread
    // was started before.
    void Start();
    void Resume() { Start(); }
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // Waits for the thread to end and answers its ReturnValue. On the main thread it keeps
    // serving Synchronize and Queue meanwhile, so a thread that synchronises while ending
    // cannot deadlock the wait. Raises EThread for a thread that was never started or that
    // frees itself, or when a thread waits for itself.
    Cardinal WaitFor();

    bool FreeOnTerminate() const { return freeOnTerminate_; }
    void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }
    // Kept for the callers; every thread runs at the system's normal priority.
    TThreadPriority Priority() const { return priority_; }
    void SetPriority(TThreadPriority value) { priority_ = value; }
    const TNotifyEvent& OnTerminate() const { return onTerminate_; }
    void SetOnTerminate(TNotifyEvent handler) { onTerminate_ = std::move(handler); }

    // The system thread id (0 before Start).
    Cardinal ThreadID() const { return threadId_; }
    bool Finished() const { return finished_; }
    bool Suspended() const { return !started_; }
    // What escaped Execute, kept for whoever asks after the thread ends; null otherwise.
    std::exception_ptr FatalException() const { return fatalException_; }
    Integer ReturnValue() const { return returnValue_; }

    // Runs method on the main thread and waits for it; an exception it raises is raised
    // again in the caller. On the main thread it runs at once.
    void Synchronize(const TThreadMethod& method) { Synchronize(this, method); }
    static void Synchronize(TThread* thread, const TThreadMethod& method);
    // Hands method to the main thread without waiting; on the main thread it runs at once.
    void Queue(const TThreadMethod& method) { Queue(this, method); }
    static void Queue(TThread* thread, const TThreadMethod& method);
    // Drops the queued (not yet run) methods that thread handed over.
    static void RemoveQueuedEvents(TThread* thread);
    // The TThread running the calling code, or null outside one.
    static TThread* CurrentThread();

protected:
    virtual void Execute() = 0;
    // Runs OnTerminate on the main thread (through Synchronize) after Execute.
    virtual void DoTerminate();
    void SetReturnValue(Integer value) { returnValue_ = value; }

private:
    void Run();
    void WaitForEnd(bool rethrow);
    void JoinOnce();

    std::thread thread_;
    std::mutex joinLock_;
    std::mutex startLock_;
    std::condition_variable startCv_;
    int startState_ = 0;  // 0 not started, 1 handed over, 2 id known, 3 may run
    std::atomic<bool> terminated_ = false;
    std::atomic<bool> finished_ = false;
    std::atomic<bool> started_ = false;
    std::atomic<Cardinal> threadId_ = 0;
    std::atomic<bool> freeOnTerminate_ = false;
    TThreadPriority priority_ = tpNormal;
    TNotifyEvent onTerminate_;
    std::exception_ptr fatalException_;
    Integer returnValue_ = 0;
};

// Runs the methods that other threads handed to the main thread, waiting up to timeout
// milliseconds for the first one when none is waiting. Answers whether any ran. A queued
// method's exception propagates from here (the methods after it stay queued). Raises
// EThread when called from another thread.
bool CheckSynchronize(Integer timeout = 0);
// The handler called (from the handing thread, with the TThread or null as sender) whenever
// work is handed to the main thread. Answers the previous handler.
TNotifyEvent SetWakeMainThread(TNotifyEvent handler);
TNotifyEvent GetWakeMainThread();

namespace qv_detail {
// A re-entrant lock that knows its owner, so that a release by a thread that does not hold
// it is refused instead of corrupting the lock.
class TOwnedLock {
public:
    void Lock();
    bool TryLock(Cardinal timeout);
    void Unlock();

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_;
    Integer depth_ = 0;
};
}  // namespace qv_detail

class TSynchroObject : public TObject {
    QV_CLASS(TSynchroObject, TObject)

    virtual void Acquire() {}
    virtual void Release() {}
    virtual TWaitResult WaitFor(Cardinal timeout);
};

// A re-entrant critical section. Leave by a thread that has not entered raises
// ESyncObjectException.
class TCriticalSection : public TSynchroObject {
    QV_CLASS(TCriticalSection, TSynchroObject)

    void Acquire() override { lock_.Lock(); }
    void Release() override { lock_.Unlock(); }
    void Enter() { Acquire(); }
    void Leave() { Release(); }
    bool TryEnter() { return lock_.TryLock(0); }

private:
    qv_detail::TOwnedLock lock_;
};

// Holds a lock (a critical section, a mutex) from construction to the end of the scope: the
// host's Acquire with its Release in a finally block, as one object. A null lock holds nothing,
// for the structures that are locked only when shared between threads.
class TLockGuard {
public:
    explicit TLockGuard(TSynchroObject& Lock) : FLock(&Lock) { FLock->Acquire(); }
    explicit TLockGuard(TSynchroObject* Lock) : FLock(Lock) {
        if (FLock) FLock->Acquire();
    }
    ~TLockGuard() {
        if (FLock) FLock->Release();
    }
    TLockGuard(const TLockGuard&) = delete;
    TLockGuard& operator=(const TLockGuard&) = delete;

private:
    TSynchroObject* FLock;
};

// A re-entrant mutex whose acquisition can time out.
class TMutex : public TSynchroObject {
    QV_CLASS(TMutex, TSynchroObject)

    TMutex() = default;
    explicit TMutex(bool initialOwner);

    void Acquire() override { lock_.Lock(); }
    void Release() override { lock_.Unlock(); }
    // wrSignaled once owned, wrTimeout when another thread kept it.
    TWaitResult WaitFor(Cardinal timeout) override;
    bool TryAcquire() { return lock_.TryLock(0); }

private:
    qv_detail::TOwnedLock lock_;
};

// Many readers or one writer. Both kinds of lock nest in one thread, a writer may also read,
// and a reader may become the writer: BeginWrite then answers false when another thread wrote
// in between, so the caller knows to look at the data again.
class TMultiReadExclusiveWriteSynchronizer : public TObject {
    QV_CLASS(TMultiReadExclusiveWriteSynchronizer, TObject)

    void BeginRead();
    void EndRead();
    bool BeginWrite();
    void EndWrite();

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::thread::id writer_;
    Integer writeDepth_ = 0;
    Integer activeReads_ = 0;        // read locks held, not counting those put aside by a writer
    Integer suspendedReads_ = 0;     // the writer's own read locks, set aside while it writes
    UInt64 writeCount_ = 0;          // completed acquisitions of the write lock
    std::vector<std::pair<std::thread::id, Integer>> readers_;
    Integer& ReadsOf(std::thread::id id);
};

// An event. A manual-reset event stays signalled until ResetEvent and releases every waiter;
// an automatic one releases one waiter and resets itself. PulseEvent releases the threads
// waiting at that moment (all of them, or one for an automatic event) and leaves the event
// reset. Release (acquire) is the same as SetEvent (WaitFor(INFINITE)).
class TEvent : public TSynchroObject {
    QV_CLASS(TEvent, TSynchroObject)

    TEvent() : TEvent(true, false) {}
    TEvent(bool manualReset, bool initialState);

    TWaitResult WaitFor(Cardinal timeout = INFINITE) override;
    void SetEvent();
    void ResetEvent();
    void PulseEvent();
    void Acquire() override { WaitFor(INFINITE); }
    void Release() override { SetEvent(); }
    bool ManualReset() const { return manualReset_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const bool manualReset_;
    bool signaled_;
    // Pulses are told apart by generation: a waiter is released by a pulse that happened
    // after it started waiting.
    UInt64 generation_ = 0;
    UInt64 pulseAll_ = 0;    // generation of the last pulse that releases everyone
    UInt64 pulseOne_ = 0;    // generation of a pulse that releases one waiter
    bool pulseOneTaken_ = true;
    Integer waiters_ = 0;
};

// A manual-reset event that starts reset.
class TSimpleEvent : public TEvent {
    QV_CLASS(TSimpleEvent, TEvent)

    TSimpleEvent() : TEvent(true, false) {}
};

// Atomic operations on shared variables; each answers what the Windows functions answer:
// the new value for increment and decrement, the old value for the exchanges.
Integer InterlockedIncrement(Integer& target);
Integer InterlockedDecrement(Integer& target);
Integer InterlockedExchange(Integer& target, Integer value);
Integer InterlockedExchangeAdd(Integer& target, Integer value);
Integer InterlockedCompareExchange(Integer& target, Integer exchange, Integer comparand);
Pointer InterlockedExchangePointer(Pointer& target, Pointer value);
Pointer InterlockedCompareExchangePointer(Pointer& target, Pointer exchange, Pointer comparand);

// Milliseconds since an arbitrary start, from a monotonic clock; the 32-bit form wraps
// after 49.7 days.
Cardinal GetTickCount();
UInt64 GetTickCount64();
// Replaces the clock GetTickCount reads (a test clock that tests advance by hand); an empty
// function goes back to the system's monotonic clock.
void SetTickCountSource(std::function<UInt64()> source);
void Sleep(Cardinal milliseconds);
Cardinal GetCurrentProcessId();
Cardinal GetCurrentThreadId();
Cardinal MainThreadID();
// The number of processors the process may run on.
Integer CPUCount();
