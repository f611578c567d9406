/*
 * Keeps timers in one process-wide list behind a mutex and turns due ones into WM_TIMER messages
 * on demand. SetTimer records a due time and the calling thread; NextTimerDue tells that thread's
 * earliest due time, and TakeDueTimer builds the message and moves the timer on. Due times come
 * from ClockNow, which reads either the system tick count or a test clock that moves only when
 * advanced.
 */
#include "platform/win/WindowsInternal.h"

#include "platform/rtl/Threads.h"

#include <algorithm>
#include <atomic>
#include <climits>

using namespace WinInternal;

namespace {

struct TTimer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    UInt64 due = 0;
    Cardinal thread = 0;
};

struct TTimers {
    std::mutex lock;
    std::vector<TTimer> list;
    // Windowless timers get ids of their own, well away from the small ids windows use.
    UINT_PTR nextId = 0x7FF00000;
};

TTimers& Timers() {
    static auto& timers = *new TTimers;  // never destroyed: exit handlers may still use it
    return timers;
}

std::atomic<bool> testClock{false};
std::atomic<UInt64> testNow{0};

// A jump of the test clock can make timers due on several threads, so the queues of window owners,
// the main thread and the caller are woken.
void WakeAll() {
    for (auto& w : AllWindows()) WakeQueue(w->thread);
    WakeQueue(MainThreadID());
    WakeQueue(GetCurrentThreadId());
}

// A null filter accepts every timer, HWND_THREADMESSAGES only windowless ones, and a window its
// own timers and its children's.
bool TimerMatches(const TTimer& t, HWND filter) {
    if (!filter) return true;
    if (filter == HWND_THREADMESSAGES) return t.hwnd == nullptr;
    return t.hwnd == filter || (t.hwnd && IsChild(filter, t.hwnd));
}

}  // namespace

UInt64 WindowClockMs() { return ClockNow(); }
void UseTestClock(UInt64 startMs) {
    // The time is set before the flag, so a thread that sees the test clock on also sees its start
    // time.
    testNow = startMs;
    testClock = true;
    // Everything that asks the time, not only the window system, sees the test clock.
    SetTickCountSource([] { return testNow.load(); });
}
void AdvanceTestClock(UInt64 ms) {
    testNow += ms;
    WakeAll();
}
void UseSystemClock() {
    testClock = false;
    SetTickCountSource({});
}
bool TestClockActive() { return testClock; }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    Cardinal thread = GetCurrentThreadId();
    if (hwnd) {
        auto w = Find(hwnd);
        if (!w) return 0;
        if (w->thread != thread) {
            SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
            return 0;
        }
    }
    elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    auto& timers = Timers();
    std::lock_guard guard(timers.lock);
    auto& list = timers.list;
    if (!hwnd) {
        // A windowless timer named by an id it already has is replaced; otherwise it is new.
        auto it = std::find_if(list.begin(), list.end(), [&](const TTimer& t) { return !t.hwnd && t.id == id && id; });
        if (it == list.end()) {
            // Skips ids still held by windowless timers; the counter restarts at its base rather
            // than hand out 0, which means failure.
            do {
                id = timers.nextId++;
                if (timers.nextId == 0) timers.nextId = 0x7FF00000;
            } while (std::any_of(list.begin(), list.end(), [&](const TTimer& t) { return !t.hwnd && t.id == id; }));
        } else {
            list.erase(it);
        }
    } else {
        // Setting an existing window timer again replaces it, so its interval starts afresh from
        // now.
        list.erase(std::remove_if(list.begin(), list.end(), [&](const TTimer& t) { return t.hwnd == hwnd && t.id == id; }),
                   list.end());
    }
    list.push_back(TTimer{hwnd, id, elapse, proc, ClockNow() + elapse, thread});
    // Id 0 is stored as 0 for a window, but 1 is answered because 0 would read as failure.
    return hwnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& timers = Timers();
    std::lock_guard guard(timers.lock);
    auto& list = timers.list;
    auto it = std::find_if(list.begin(), list.end(), [&](const TTimer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == list.end()) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    list.erase(it);
    return TRUE;
}

namespace WinInternal {

UInt64 ClockNow() { return testClock ? testNow.load() : GetTickCount64(); }

bool TakeDueTimer(Cardinal thread, HWND filter, bool remove, MSG* msg) {
    auto& timers = Timers();
    std::lock_guard guard(timers.lock);
    UInt64 now = ClockNow();
    // Points into the list, so it holds only while the lock is held. On equal due times the
    // earlier entry wins.
    TTimer* best = nullptr;
    for (auto& t : timers.list)
        if (t.thread == thread && t.due <= now && TimerMatches(t, filter) && (!best || t.due < best->due)) best = &t;
    if (!best) return false;
    *msg = MSG{};
    msg->hwnd = best->hwnd;
    msg->message = WM_TIMER;
    msg->wParam = best->id;
    msg->lParam = reinterpret_cast<LPARAM>(best->proc);
    msg->time = static_cast<DWORD>(now);
    msg->pt = CursorPos();
    // However late it is read, a timer produces one message and is due an interval later.
    if (remove) best->due = now + best->elapse;
    return true;
}

UInt64 NextTimerDue(Cardinal thread) {
    auto& timers = Timers();
    std::lock_guard guard(timers.lock);
    // Stays at the maximum when the thread has no timers; an overdue timer gives a time already
    // past.
    UInt64 due = UINT64_MAX;
    for (auto& t : timers.list)
        if (t.thread == thread) due = std::min(due, t.due);
    return due;
}

// Matches the message's procedure against the calling thread's live timers, so a message left over
// from a killed timer fails.
bool IsTimerCallback(HWND hwnd, UINT_PTR id, LPARAM proc) {
    auto& timers = Timers();
    std::lock_guard guard(timers.lock);
    for (auto& t : timers.list)
        if (t.hwnd == hwnd && t.id == id && reinterpret_cast<LPARAM>(t.proc) == proc && t.thread == GetCurrentThreadId())
            return true;
    return false;
}

void KillWindowTimers(HWND hwnd) {
    auto& timers = Timers();
    std::lock_guard guard(timers.lock);
    auto& list = timers.list;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const TTimer& t) { return t.hwnd == hwnd; }), list.end());
}

// Leaves nextId alone, so new windowless timers do not at once reuse the ids of cleared ones.
void ResetTimers() {
    auto& timers = Timers();
    std::lock_guard guard(timers.lock);
    timers.list.clear();
}

}  // namespace WinInternal
