#include "platform/rtl/Threads.h"

#include "platform/rtl/CodePage.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// One method handed to the main thread. A synchronous one carries the state its caller
// waits on.
struct TSyncEntry {
    TThread* thread = nullptr;
    TThreadMethod method;
    bool synchronous = false;
    bool done = false;
    std::exception_ptr error;
};

// The main thread's work queue. Thread endings also signal `signal`, so that WaitFor on the
// main thread can wait for "work or the end" in one place.
struct TSyncQueue {
    std::mutex lock;
    std::condition_variable signal;
    std::condition_variable done;
    std::deque<std::shared_ptr<TSyncEntry>> entries;
    TNotifyEvent wake;
};

TSyncQueue& SyncQueue() {
    static TSyncQueue* queue = new TSyncQueue;  // never freed: threads may outlive statics
    return *queue;
}

thread_local TThread* currentThread = nullptr;

bool OnMainThread() { return GetCurrentThreadId() == MainThreadID(); }

void WakeMain(TThread* thread) {
    TNotifyEvent wake = GetWakeMainThread();
    if (wake) wake(thread);
}

// Hands an entry over and wakes the main thread.
void Post(const std::shared_ptr<TSyncEntry>& entry) {
    auto& q = SyncQueue();
    {
        std::lock_guard guard(q.lock);
        q.entries.push_back(entry);
    }
    q.signal.notify_all();
    WakeMain(entry->thread);
}

String HexText(Cardinal value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", value);
    return Utf8ToString(buffer);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The main thread's queue

TNotifyEvent SetWakeMainThread(TNotifyEvent handler) {
    auto& q = SyncQueue();
    std::lock_guard guard(q.lock);
    std::swap(q.wake, handler);
    return handler;
}

TNotifyEvent GetWakeMainThread() {
    auto& q = SyncQueue();
    std::lock_guard guard(q.lock);
    return q.wake;
}

bool CheckSynchronize(Integer timeout) {
    if (!OnMainThread())
        throw EThread(u"CheckSynchronize called from thread $" + HexText(GetCurrentThreadId()) +
                      u", which is NOT the main thread.");
    auto& q = SyncQueue();
    std::deque<std::shared_ptr<TSyncEntry>> work;
    {
        std::unique_lock guard(q.lock);
        if (q.entries.empty() && timeout > 0)
            q.signal.wait_for(guard, std::chrono::milliseconds(timeout), [&] { return !q.entries.empty(); });
        work.swap(q.entries);
    }
    if (work.empty()) return false;
    while (!work.empty()) {
        std::shared_ptr<TSyncEntry> entry = std::move(work.front());
        work.pop_front();
        if (entry->synchronous) {
            try {
                entry->method();
            } catch (...) {
                entry->error = std::current_exception();
            }
            {
                std::lock_guard guard(q.lock);
                entry->done = true;
            }
            q.done.notify_all();
            continue;
        }
        try {
            entry->method();
        } catch (...) {
            // Whatever was not run yet goes back in front of anything queued meanwhile.
            std::lock_guard guard(q.lock);
            q.entries.insert(q.entries.begin(), work.begin(), work.end());
            throw;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// TThread

TThread::TThread(bool) {}

TThread::~TThread() {
    if (thread_.joinable()) {
        Terminate();
        if (std::this_thread::get_id() == thread_.get_id()) {
            thread_.detach();  // a thread freeing itself
        } else {
            WaitForEnd(false);
        }
    }
    RemoveQueuedEvents(this);
}

void TThread::BeforeDestruction() {
    if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id()) {
        Terminate();
        WaitForEnd(false);
    }
}

void TThread::Start() {
    if (started_.exchange(true)) throw EThread(u"Cannot call Start on a running or suspended thread");
    // A handshake under startLock_: the new thread waits until thread_ holds it (a thread
    // that frees itself detaches its own std::thread), publishes its id, and runs only after
    // Start has let go of the object, since a thread that frees itself may be gone at once.
    std::unique_lock guard(startLock_);
    thread_ = std::thread([this] {
        {
            std::unique_lock wait(startLock_);
            startCv_.wait(wait, [this] { return startState_ == 1; });
            threadId_ = GetCurrentThreadId();
            startState_ = 2;
            startCv_.notify_all();
            startCv_.wait(wait, [this] { return startState_ == 3; });
        }
        Run();
    });
    startState_ = 1;
    startCv_.notify_all();
    startCv_.wait(guard, [this] { return startState_ == 2; });
    startState_ = 3;
    startCv_.notify_all();
    // Nothing may touch the object after the lock is released here.
}

void TThread::Run() {
    currentThread = this;
    try {
        if (!terminated_) Execute();
    } catch (...) {
        fatalException_ = std::current_exception();
    }
    try {
        DoTerminate();
    } catch (...) {
        if (!fatalException_) fatalException_ = std::current_exception();
    }
    bool freeSelf = freeOnTerminate_;
    auto& q = SyncQueue();
    {
        std::lock_guard guard(q.lock);
        finished_ = true;
    }
    q.signal.notify_all();
    currentThread = nullptr;
    // After this no member may be touched unless the thread owns itself.
    if (freeSelf) Free();
}

void TThread::DoTerminate() {
    if (onTerminate_) Synchronize([this] { onTerminate_(this); });
}

void TThread::JoinOnce() {
    std::lock_guard guard(joinLock_);
    if (thread_.joinable()) thread_.join();
}

Cardinal TThread::WaitFor() {
    if (!started_) throw EThread(u"Cannot call WaitFor on a thread that was not started");
    if (freeOnTerminate_ && !finished_) throw EThread(u"Cannot call WaitFor on a thread that frees itself");
    if (CurrentThread() == this) throw EThread(u"A thread cannot wait for itself");
    WaitForEnd(true);
    return static_cast<Cardinal>(returnValue_);
}

void TThread::WaitForEnd(bool rethrow) {
    auto& q = SyncQueue();
    if (OnMainThread()) {
        for (;;) {
            {
                std::unique_lock guard(q.lock);
                q.signal.wait(guard, [&] { return finished_ || !q.entries.empty(); });
                if (finished_) break;
            }
            if (rethrow) {
                CheckSynchronize(0);
                continue;
            }
            // Freeing a thread must end in a joined thread; a queued method's failure
            // cannot stop it.
            try {
                CheckSynchronize(0);
            } catch (...) {
            }
        }
    } else {
        std::unique_lock guard(q.lock);
        q.signal.wait(guard, [&] { return finished_.load(); });
    }
    JoinOnce();
}

void TThread::Synchronize(TThread* thread, const TThreadMethod& method) {
    if (!method) return;
    if (OnMainThread()) {
        method();
        return;
    }
    auto entry = std::make_shared<TSyncEntry>();
    entry->thread = thread;
    entry->method = method;
    entry->synchronous = true;
    Post(entry);
    auto& q = SyncQueue();
    {
        std::unique_lock guard(q.lock);
        q.done.wait(guard, [&] { return entry->done; });
    }
    if (entry->error) std::rethrow_exception(entry->error);
}

void TThread::Queue(TThread* thread, const TThreadMethod& method) {
    if (!method) return;
    if (OnMainThread()) {
        method();
        return;
    }
    auto entry = std::make_shared<TSyncEntry>();
    entry->thread = thread;
    entry->method = method;
    Post(entry);
}

void TThread::RemoveQueuedEvents(TThread* thread) {
    auto& q = SyncQueue();
    std::lock_guard guard(q.lock);
    std::erase_if(q.entries, [&](const auto& e) { return !e->synchronous && e->thread == thread; });
}

TThread* TThread::CurrentThread() { return currentThread; }

// ---------------------------------------------------------------------------------------
// Locks and events

namespace qv_detail {

void TOwnedLock::Lock() { TryLock(INFINITE); }

bool TOwnedLock::TryLock(Cardinal timeout) {
    auto me = std::this_thread::get_id();
    std::unique_lock guard(mutex_);
    if (owner_ == me) {
        ++depth_;
        return true;
    }
    auto available = [&] { return depth_ == 0; };
    if (timeout == INFINITE) {
        released_.wait(guard, available);
    } else if (!released_.wait_for(guard, std::chrono::milliseconds(timeout), available)) {
        return false;
    }
    owner_ = me;
    depth_ = 1;
    return true;
}

void TOwnedLock::Unlock() {
    // Notified under the lock, so that the next owner may destroy it as soon as it has it.
    std::lock_guard guard(mutex_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id())
        throw ESyncObjectException(u"Lock released by a thread that does not hold it");
    if (--depth_ > 0) return;
    owner_ = std::thread::id();
    released_.notify_one();
}

}  // namespace qv_detail

TWaitResult TSynchroObject::WaitFor(Cardinal) { return wrError; }

TMutex::TMutex(bool initialOwner) {
    if (initialOwner) lock_.Lock();
}

TWaitResult TMutex::WaitFor(Cardinal timeout) { return lock_.TryLock(timeout) ? wrSignaled : wrTimeout; }

TEvent::TEvent(bool manualReset, bool initialState) : manualReset_(manualReset), signaled_(initialState) {}

TWaitResult TEvent::WaitFor(Cardinal timeout) {
    std::unique_lock guard(mutex_);
    const UInt64 start = generation_;
    auto released = [&] {
        return signaled_ || pulseAll_ > start || (!pulseOneTaken_ && pulseOne_ > start);
    };
    ++waiters_;
    bool ok;
    if (timeout == INFINITE) {
        changed_.wait(guard, released);
        ok = true;
    } else {
        ok = changed_.wait_for(guard, std::chrono::milliseconds(timeout), released);
    }
    --waiters_;
    if (!ok) return wrTimeout;
    if (signaled_) {
        if (!manualReset_) signaled_ = false;
    } else if (!(pulseAll_ > start)) {
        pulseOneTaken_ = true;
    }
    return wrSignaled;
}

// Waking happens under the lock: a released waiter may destroy the event at once, so the
// setter must be done with it before the waiter can return.
void TEvent::SetEvent() {
    std::lock_guard guard(mutex_);
    signaled_ = true;
    changed_.notify_all();
}

void TEvent::ResetEvent() {
    std::lock_guard guard(mutex_);
    signaled_ = false;
}

void TEvent::PulseEvent() {
    std::lock_guard guard(mutex_);
    signaled_ = false;
    if (waiters_ == 0) return;
    ++generation_;
    if (manualReset_) {
        pulseAll_ = generation_;
    } else {
        pulseOne_ = generation_;
        pulseOneTaken_ = false;
    }
    changed_.notify_all();
}

// ---------------------------------------------------------------------------------------
// Interlocked operations, clocks and ids

Integer InterlockedIncrement(Integer& target) { return std::atomic_ref(target).fetch_add(1) + 1; }
Integer InterlockedDecrement(Integer& target) { return std::atomic_ref(target).fetch_sub(1) - 1; }
Integer InterlockedExchange(Integer& target, Integer value) { return std::atomic_ref(target).exchange(value); }
Integer InterlockedExchangeAdd(Integer& target, Integer value) { return std::atomic_ref(target).fetch_add(value); }

Integer InterlockedCompareExchange(Integer& target, Integer exchange, Integer comparand) {
    std::atomic_ref(target).compare_exchange_strong(comparand, exchange);
    return comparand;  // the value found, whether or not it was replaced
}

Pointer InterlockedExchangePointer(Pointer& target, Pointer value) { return std::atomic_ref(target).exchange(value); }

Pointer InterlockedCompareExchangePointer(Pointer& target, Pointer exchange, Pointer comparand) {
    std::atomic_ref(target).compare_exchange_strong(comparand, exchange);
    return comparand;
}

namespace {

std::mutex tickSourceLock;
std::function<UInt64()> tickSource;
// Whether a source is set: the usual case, none, reads the system clock without the lock.
std::atomic<bool> tickSourceSet = false;

UInt64 SystemTickCount64() {
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<UInt64>(ts.tv_sec) * 1000u + static_cast<UInt64>(ts.tv_nsec) / 1000000u;
}

}  // namespace

void SetTickCountSource(std::function<UInt64()> source) {
    std::lock_guard guard(tickSourceLock);
    tickSource = std::move(source);
    tickSourceSet.store(static_cast<bool>(tickSource), std::memory_order_release);
}

UInt64 GetTickCount64() {
    if (!tickSourceSet.load(std::memory_order_acquire)) return SystemTickCount64();
    std::function<UInt64()> source;
    {
        std::lock_guard guard(tickSourceLock);
        source = tickSource;
    }
    return source ? source() : SystemTickCount64();
}

Cardinal GetTickCount() { return static_cast<Cardinal>(GetTickCount64()); }

void Sleep(Cardinal milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

Cardinal GetCurrentProcessId() { return static_cast<Cardinal>(::getpid()); }

Cardinal GetCurrentThreadId() { return static_cast<Cardinal>(::syscall(SYS_gettid)); }

// The initial thread's id is the process id.
Cardinal MainThreadID() { return GetCurrentProcessId(); }

Integer CPUCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<Integer>(n) : 1;
}

// ---------------------------------------------------------------------------------------------
// TMultiReadExclusiveWriteSynchronizer

Integer& TMultiReadExclusiveWriteSynchronizer::ReadsOf(std::thread::id id) {
    for (auto& entry : readers_)
        if (entry.first == id) return entry.second;
    readers_.emplace_back(id, 0);
    return readers_.back().second;
}

void TMultiReadExclusiveWriteSynchronizer::BeginRead() {
    std::unique_lock guard(lock_);
    auto me = std::this_thread::get_id();
    Integer& mine = ReadsOf(me);
    // A thread that already reads or writes never waits for itself.
    if (mine == 0 && writer_ != me) changed_.wait(guard, [&] { return writeDepth_ == 0; });
    ++mine;
    if (writer_ == me) ++suspendedReads_;
    else ++activeReads_;
}

void TMultiReadExclusiveWriteSynchronizer::EndRead() {
    std::lock_guard guard(lock_);
    auto me = std::this_thread::get_id();
    Integer& mine = ReadsOf(me);
    if (mine == 0) throw ESyncObjectException(u"EndRead without BeginRead");
    --mine;
    if (writer_ == me) --suspendedReads_;
    else --activeReads_;
    changed_.notify_all();
}

bool TMultiReadExclusiveWriteSynchronizer::BeginWrite() {
    std::unique_lock guard(lock_);
    auto me = std::this_thread::get_id();
    if (writer_ == me) {
        ++writeDepth_;
        return true;
    }
    UInt64 seen = writeCount_;
    // This thread's reads stop counting against it, so two readers that both want to write
    // take turns instead of waiting for each other forever.
    Integer mine = ReadsOf(me);
    activeReads_ -= mine;
    changed_.notify_all();
    changed_.wait(guard, [&] { return writeDepth_ == 0 && activeReads_ == 0; });
    writer_ = me;
    writeDepth_ = 1;
    suspendedReads_ = mine;
    return seen == writeCount_++;
}

void TMultiReadExclusiveWriteSynchronizer::EndWrite() {
    std::lock_guard guard(lock_);
    if (writer_ != std::this_thread::get_id() || writeDepth_ == 0)
        throw ESyncObjectException(u"EndWrite without BeginWrite");
    if (--writeDepth_ > 0) return;
    activeReads_ += suspendedReads_;
    suspendedReads_ = 0;
    writer_ = std::thread::id();
    changed_.notify_all();
}
