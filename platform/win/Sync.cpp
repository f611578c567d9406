/*
 * Implements event handles, the waits on them and a pool of threads for work items. Events live in
 * a table under one mutex, and SetEvent and CloseHandle wake every waiter so that each polls its
 * own handles again. Both public waits run through WaitFor, which can also watch the calling
 * thread's message queue. The pool has its own lock and starts threads as items arrive. At static
 * initialisation two functions are registered under the kernel32 module.
 */
#include "platform/win/Sync.h"

#include "platform/rtl/Threads.h"
#include "platform/win/Modules.h"
#include "platform/win/WindowsInternal.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

// Both flags are read and written only under the table's lock.
struct TEventObject {
    bool manualReset = false;
    bool signaled = false;
};

// Every event shares one lock and one condition: waits are short and few, and a wait on
// several handles needs one place to sleep.
struct TObjects {
    std::mutex lock;
    std::condition_variable changed;
    std::map<NativeUInt, std::shared_ptr<TEventObject>> byHandle;
    // Numbers go up by 4 and are not handed out again after a close, so a stale handle finds
    // nothing instead of someone else's event.
    NativeUInt next = 0x50000;
};

TObjects& Objects() {
    static auto& objects = *new TObjects;  // never destroyed: exit handlers may still use it
    return objects;
}

// This value is never put into the event table, so FindEvent does not find it.
HANDLE ProcessPseudoHandle() { return reinterpret_cast<HANDLE>(NativeInt(-1)); }

// Under the objects' lock.
std::shared_ptr<TEventObject> FindEvent(TObjects& all, HANDLE h) {
    auto it = all.byHandle.find(reinterpret_cast<NativeUInt>(h));
    return it == all.byHandle.end() ? nullptr : it->second;
}

enum class TPoll { none, signaled, failed };

// Under the objects' lock: the first signalled handle (taking an automatic event's signal).
TPoll PollHandles(TObjects& all, DWORD count, const HANDLE* handles, DWORD& index) {
    // The lowest signalled index wins and the scan stops there. With the second and third of three
    // events signalled the answer is index 1, and the third keeps its signal for a later wait.
    for (DWORD i = 0; i < count; ++i) {
        auto e = FindEvent(all, handles[i]);
        if (!e) return TPoll::failed;
        if (e->signaled) {
            if (!e->manualReset) e->signaled = false;
            index = i;
            return TPoll::signaled;
        }
    }
    return TPoll::none;
}

// Takes the queue's own lock. WaitFor calls it before locking the event table, so the two locks
// are never held together here.
bool QueueHasInput(DWORD wakeMask) {
    if (!(wakeMask & (QS_SENDMESSAGE | QS_POSTMESSAGE | QS_ALLPOSTMESSAGE))) return false;
    auto q = WinInternal::QueueOf(GetCurrentThreadId(), false);
    if (!q) return false;
    std::lock_guard guard(q->lock);
    if ((wakeMask & QS_SENDMESSAGE) && !q->sent.empty()) return true;
    return (wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && !q->posted.empty();
}

// Each round looks at the queue, then the handles, then the clock, and only then sleeps. A wait of
// 0 milliseconds therefore still polls once before it answers WAIT_TIMEOUT.
DWORD WaitFor(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask) {
    using Clock = std::chrono::steady_clock;
    const bool forever = milliseconds == INFINITE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
    // Sent messages arrive on the queue's own condition, not on ours: look at the queue in
    // short slices while the caller wants to wake for it.
    const bool watchQueue = wakeMask != 0;
    auto& all = Objects();
    for (;;) {
        // Queue input wins over a signalled handle. With two handles it answers WAIT_OBJECT_0 + 2,
        // one past the last handle's index.
        if (watchQueue && QueueHasInput(wakeMask)) return WAIT_OBJECT_0 + count;
        // The lock is held from the poll until wait_until releases it, so a SetEvent in between
        // cannot be missed.
        std::unique_lock guard(all.lock);
        DWORD index = 0;
        switch (PollHandles(all, count, handles, index)) {
        case TPoll::signaled: return WAIT_OBJECT_0 + index;
        case TPoll::failed: SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE)); return WAIT_FAILED;
        case TPoll::none: break;
        }
        const auto now = Clock::now();
        // Checked after the poll, so an event that is signalled just as the time runs out still
        // counts.
        if (!forever && now >= deadline) return WAIT_TIMEOUT;
        // An endless wait sleeps in slices of an hour and simply goes round again.
        auto until = forever ? now + std::chrono::hours(1) : deadline;
        if (watchQueue) until = std::min(until, now + std::chrono::milliseconds(1));
        // Any event's change wakes this thread, and it may also wake for no reason; the loop then
        // polls again and sleeps on if nothing concerns it.
        all.changed.wait_until(guard, until);
    }
}

// ---- The work-item pool

struct TWorkItem {
    LPTHREAD_START_ROUTINE function = nullptr;
    PVOID context = nullptr;
};

// Runs queued items on threads that stay until the pool is destroyed. All fields are guarded by
// lock_, which is not held while an item runs.
class TWorkPool {
public:
    // Items still queued are run before the threads end, because Serve returns only once the queue
    // is empty. The joins therefore last as long as the remaining work does.
    ~TWorkPool() {
        {
            std::lock_guard guard(lock_);
            stop_ = true;
        }
        arrived_.notify_all();
        for (auto& t : threads_) t.join();
    }

    // Answers false when the test switch refuses this request.
    bool Queue(const TWorkItem& item) {
        std::lock_guard guard(lock_);
        // With refuseIn_ at 2 the next request lowers it to 1 and is accepted; the one after
        // reaches 0 and is refused. It then stays at 0, so later requests pass.
        if (refuseIn_ > 0 && --refuseIn_ == 0) return false;
        items_.push_back(item);
        // Starts a thread when fewer are waiting than items are queued: one idle thread and two
        // items start another. A thread that was notified but has not yet woken still counts as
        // idle, which balances its item still being in the queue.
        if (idle_ < static_cast<Integer>(items_.size()) && threads_.size() < maxThreads)
            threads_.emplace_back([this] { Serve(); });
        arrived_.notify_one();
        return true;
    }

    void RefuseNth(Integer nth) {
        std::lock_guard guard(lock_);
        refuseIn_ = nth > 0 ? nth : 0;
    }

private:
    static constexpr std::size_t maxThreads = 64;

    void Serve() {
        std::unique_lock guard(lock_);
        for (;;) {
            ++idle_;
            // The condition is tested before sleeping, so a new thread takes an item queued before
            // it started without needing a notification.
            arrived_.wait(guard, [&] { return stop_ || !items_.empty(); });
            --idle_;
            if (items_.empty()) return;  // stopping with nothing left
            TWorkItem item = items_.front();
            items_.pop_front();
            // Running the item unlocked lets other threads go on and lets the item queue further
            // work itself.
            guard.unlock();
            try {
                item.function(item.context);
            } catch (...) {
                // A work item must not take the pool thread down with it.
            }
            guard.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<TWorkItem> items_;
    std::vector<std::thread> threads_;
    Integer idle_ = 0;
    Integer refuseIn_ = 0;
    bool stop_ = false;
};

// Unlike the event table, the pool is destroyed at exit, which finishes the queued items; those
// may still use events then.
TWorkPool& WorkPool() {
    static TWorkPool pool;
    return pool;
}

BOOL Kernel32IsWow64Process(HANDLE process, BOOL* wow64);

}  // namespace

HANDLE GetCurrentProcess() { return ProcessPseudoHandle(); }

// Any non-zero BOOL counts as TRUE for both flags.
HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    if (name && *name) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    auto& all = Objects();
    std::lock_guard guard(all.lock);
    auto e = std::make_shared<TEventObject>();
    e->manualReset = manualReset != FALSE;
    e->signaled = initialState != FALSE;
    NativeUInt h = all.next;
    all.next += 4;
    all.byHandle.emplace(h, std::move(e));
    return reinterpret_cast<HANDLE>(h);
}

BOOL SetEvent(HANDLE event) {
    auto& all = Objects();
    {
        std::lock_guard guard(all.lock);
        auto e = FindEvent(all, event);
        if (!e) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
            return FALSE;
        }
        // Signals are not counted: setting an automatic event twice before anyone waits releases
        // one wait.
        e->signaled = true;
    }
    // All waiters share one condition, so waking a single thread could pick one that waits for a
    // different event.
    all.changed.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto& all = Objects();
    std::lock_guard guard(all.lock);
    auto e = FindEvent(all, event);
    if (!e) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    e->signaled = false;
    return TRUE;
}

BOOL CloseHandle(HANDLE object) {
    auto& all = Objects();
    {
        std::lock_guard guard(all.lock);
        if (all.byHandle.erase(reinterpret_cast<NativeUInt>(object)) == 0) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
            return FALSE;
        }
    }
    // Wakes the waiters so that their next poll finds the handle gone and fails.
    all.changed.notify_all();
    return TRUE;
}

// A wake mask of 0 leaves the message queue out, so the thread sleeps without the short slices.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) { return WaitFor(1, &object, milliseconds, 0); }

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
    // A count of 0 with null handles is allowed and waits for the queue or the timeout alone.
    if (waitAll || count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return WAIT_FAILED;
    }
    return WaitFor(count, handles, milliseconds, wakeMask);
}

// The first call creates the event and hooks the main thread's wake handler, and later calls
// answer the same handle. The handler that was installed before is kept and called after the event
// is set.
HANDLE GetSyncEvent() {
    static const HANDLE sync = [] {
        HANDLE h = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        TNotifyEvent previous = GetWakeMainThread();
        SetWakeMainThread([h, previous](TObject* sender) {
            SetEvent(h);
            if (previous) previous(sender);
        });
        return h;
    }();
    return sync;
}

BOOL QueueUserWorkItem(LPTHREAD_START_ROUTINE function, PVOID context, ULONG) {
    if (!function) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    if (!WorkPool().Queue({function, context})) {
        SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        return FALSE;
    }
    return TRUE;
}

void RefuseWorkItemForTest(Integer nth) { WorkPool().RefuseNth(nth); }

BOOL SwitchToThread() { return sched_yield() == 0 ? TRUE : FALSE; }

namespace {

// A native 64-bit process: never running under the 32-bit emulation layer.
BOOL Kernel32IsWow64Process(HANDLE process, BOOL* wow64) {
    // Only the calling process's pseudo handle is accepted.
    if (!wow64 || process != ProcessPseudoHandle()) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    *wow64 = FALSE;
    return TRUE;
}

// The constant exists for its initialiser, which registers the functions during static
// initialisation.
const bool syncExported = [] {
    RegisterModuleFunction(u"kernel32", "QueueUserWorkItem", &QueueUserWorkItem);
    RegisterModuleFunction(u"kernel32", "IsWow64Process", &Kernel32IsWow64Process);
    return true;
}();

}  // namespace
