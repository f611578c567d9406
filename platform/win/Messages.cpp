/*
 * Gives each thread a message queue and moves messages through it. Posting appends to the target
 * thread's queue and returns; sending calls the window procedure directly on the same thread, or
 * hands the message to the other thread and waits for its answer. GetMessage and PeekMessage first
 * run what other threads sent, then look for posted messages, quit, painting and timers in that
 * order, and DispatchMessage calls the procedure. Each queue has its own lock and signal, while
 * one shared arrival counter keeps a waiting thread from missing news. The last error and the
 * registered names are kept here too.
 */
#include "platform/win/WindowsInternal.h"

#include "platform/rtl/Threads.h"
#include "platform/win/Imm.h"
#include "platform/win/Input.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <map>

using namespace WinInternal;

namespace {

// One value per thread, so a failing call on one thread does not disturb what another reads with
// GetLastError.
thread_local DWORD lastError = 0;

// This lock guards the map and wakeInstalled, while the contents of a queue are guarded by the
// queue's own lock. Code that visits all queues copies the pointers first and then locks them one
// by one, so the two kinds of lock are not held together there.
struct TQueues {
    std::mutex lock;
    std::map<Cardinal, std::shared_ptr<TThreadQueue>> byThread;
    bool wakeInstalled = false;
};

TQueues& Queues() {
    static auto& queues = *new TQueues;  // never destroyed: exit handlers may still use it
    return queues;
}

// The generation of each queue moves whenever something arrives, so a waiting thread knows
// to look again.
std::atomic<UInt64> arrivals{0};

// Two zeros mean no filter. Otherwise both ends are included.
bool InRange(UINT message, UINT filterMin, UINT filterMax) {
    if (filterMin == 0 && filterMax == 0) return true;
    return message >= filterMin && message <= filterMax;
}

bool MatchesWindow(HWND target, HWND filter) {
    if (!filter) return true;
    // HWND_THREADMESSAGES picks the messages posted without a window; a real window as filter also
    // lets the messages of its children through.
    if (filter == HWND_THREADMESSAGES) return target == nullptr;
    if (target == filter) return true;
    return target && IsChild(filter, target);
}

void Complete(const std::shared_ptr<TSent>& sent, Cardinal sender) {
    auto q = QueueOf(sender, true);
    {
        // The flag is set under the lock of the sender's queue, because SendAcross tests it under
        // that lock before it sleeps. Set outside, it could change between the test and the sleep,
        // and the wake-up would be lost. Result and error must be stored before this call.
        std::lock_guard guard(q->lock);
        sent->done = true;
    }
    q->signal.notify_all();
}

// Delivers the messages other threads sent to this one while it was not looking.
void ProcessSent(const std::shared_ptr<TThreadQueue>& q) {
    for (;;) {
        std::shared_ptr<TSent> sent;
        {
            // The lock is held just to take the oldest entry. The window procedure runs without
            // it, since it may itself post or send and so need this queue's lock.
            std::lock_guard guard(q->lock);
            if (q->sent.empty()) return;
            sent = q->sent.front();
            q->sent.pop_front();
        }
        try {
            // The window may have gone since the message was sent; the sender then gets 0.
            auto w = Peek(sent->hwnd);
            // A count rather than a flag, because a procedure that sends to another thread can be
            // handed further messages while it waits.
            ++q->inSend;
            auto done = Finally([&] { --q->inSend; });
            sent->result = w ? CallProc(w, sent->message, sent->wParam, sent->lParam) : 0;
        } catch (...) {
            // An exception is carried back and thrown again in the sending thread. Complete is
            // reached either way; without it the sender would wait forever.
            sent->error = std::current_exception();
        }
        Complete(sent, sent->sender);
    }
}

// Called by QueueOf with the table's lock held, so the flag needs no guard of its own. It makes a
// wake-up request for the main thread also end a wait on its message queue, and the handler that
// was set before is still called.
void InstallWake() {
    auto& qs = Queues();
    if (qs.wakeInstalled) return;
    qs.wakeInstalled = true;
    TNotifyEvent previous = GetWakeMainThread();
    SetWakeMainThread([previous](TObject* sender) {
        WakeQueue(MainThreadID());
        if (previous) previous(sender);
    });
}

LRESULT SendAcross(const PWindow& w, UINT message, WPARAM wParam, LPARAM lParam) {
    Cardinal me = GetCurrentThreadId();
    auto target = QueueOf(w->thread, true);
    auto mine = QueueOf(me, true);
    auto sent = std::make_shared<TSent>();
    sent->hwnd = w->handle;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = me;
    {
        // The counter moves under the target's lock, so a target about to sleep in WaitForArrival
        // sees the change or gets the signal.
        std::lock_guard guard(target->lock);
        target->sent.push_back(sent);
        ++arrivals;
    }
    target->signal.notify_all();
    for (;;) {
        // While waiting, this thread keeps answering messages sent to it. Otherwise two threads
        // sending to each other would both wait for good. Posted messages stay in the queue
        // meanwhile. ProcessSent takes the queue's lock itself, so it has to run before the lock
        // below.
        ProcessSent(mine);
        std::unique_lock guard(mine->lock);
        if (sent->done) break;
        // Wakes for the answer or for a new incoming message; in the second case the loop goes
        // round to handle it and then waits again.
        mine->signal.wait(guard, [&] { return sent->done || !mine->sent.empty(); });
        if (sent->done) break;
    }
    if (sent->error) std::rethrow_exception(sent->error);
    return sent->result;
}

bool PeekOnce(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    Cardinal me = GetCurrentThreadId();
    auto q = QueueOf(me, true);
    ProcessSent(q);
    bool remove = removeFlags & PM_REMOVE;
    for (;;) {
        TQueued item;
        bool found = false;
        {
            std::lock_guard guard(q->lock);
            for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
                if (!InRange(it->msg.message, filterMin, filterMax) || !MatchesWindow(it->msg.hwnd, hwnd)) continue;
                // The entry is copied before it is erased, and the loop is left at once because
                // erasing invalidates the iterator. With PM_NOREMOVE the entry stays and the next
                // look finds it again.
                item = *it;
                if (remove) q->posted.erase(it);
                found = true;
                break;
            }
        }
        if (!found) break;
        *msg = item.msg;
        // Hooks are called after the queue's lock is released, so they may post or send
        // themselves.
        if (item.input) {
            bool mouse = msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST;
            bool ncMouse = msg->message >= WM_NCMOUSEMOVE && msg->message <= WM_NCMBUTTONDBLCLK;
            int kind = (mouse || ncMouse) ? WH_MOUSE : WH_KEYBOARD;
            if (HasHooks(kind)) {
                LRESULT skip;
                if (kind == WH_MOUSE) {
                    // For non-client mouse messages wParam holds the hit-test code, which the hook
                    // receives; the others are reported as HTCLIENT.
                    MOUSEHOOKSTRUCT info{msg->pt, msg->hwnd, ncMouse ? static_cast<UINT>(msg->wParam) : UINT(HTCLIENT), 0};
                    skip = CallHooks(WH_MOUSE, remove ? HC_ACTION : HC_NOREMOVE, msg->message, reinterpret_cast<LPARAM>(&info));
                } else {
                    skip = CallHooks(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, msg->wParam, msg->lParam);
                }
                // A hook that answers non-zero throws the input away.
                if (skip && remove) {
                    // A key thrown away by a hook still changes the key state; otherwise a
                    // swallowed key release would leave the key down.
                    if (item.keyVk) ApplyKeyChange(item.keyVk, item.keyDown);
                    continue;
                }
            }
            if (remove && item.keyVk) ApplyKeyChange(item.keyVk, item.keyDown);
        }
        SetMessageContext(*msg);
        if (HasHooks(WH_GETMESSAGE))
            CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(msg));
        return true;
    }
    {
        std::lock_guard guard(q->lock);
        // Quit is a flag, not a queue entry, so it shows up once no posted message matches the
        // filter. The window filter is not applied to it, and PM_NOREMOVE leaves it set for the
        // next look.
        if (q->quit && InRange(WM_QUIT, filterMin, filterMax)) {
            *msg = MSG{};
            msg->message = WM_QUIT;
            msg->wParam = static_cast<WPARAM>(q->exitCode);
            msg->time = static_cast<DWORD>(ClockNow());
            msg->pt = CursorPos();
            if (remove) q->quit = false;
            return true;
        }
    }
    // Paint messages are made up here on request and not queued. Coming after posted messages and
    // quit, they wait until the thread has nothing more pressing to read.
    if (InRange(WM_PAINT, filterMin, filterMax)) {
        if (auto w = NextPaintWindow(me, hwnd)) {
            *msg = MSG{};
            msg->hwnd = w->handle;
            msg->message = WM_PAINT;
            msg->time = static_cast<DWORD>(ClockNow());
            msg->pt = CursorPos();
            SetMessageContext(*msg);
            if (HasHooks(WH_GETMESSAGE))
                CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(msg));
            return true;
        }
    }
    // Timers come last. The range test stands first so that a timer the filter excludes is not
    // taken.
    if (InRange(WM_TIMER, filterMin, filterMax) && TakeDueTimer(me, hwnd, remove, msg)) {
        SetMessageContext(*msg);
        if (HasHooks(WH_GETMESSAGE))
            CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(msg));
        return true;
    }
    return false;
}

bool ValidFilter(HWND hwnd) { return !hwnd || hwnd == HWND_THREADMESSAGES || Find(hwnd); }

// Waits until something may have arrived: a message, a wake-up, or the next timer.
void WaitForArrival(UInt64 seen) {
    Cardinal me = GetCurrentThreadId();
    auto q = QueueOf(me, true);
    std::unique_lock guard(q->lock);
    // The counter is shared by all queues, so this may end the wait for something that went to
    // another thread. Callers therefore have to look again rather than assume that a message is
    // there.
    auto ready = [&] { return arrivals.load() != seen || q->woken || !q->sent.empty(); };
    if (ready()) {
        q->woken = false;
        return;
    }
    UInt64 due = NextTimerDue(me);
    // The wait is cut to the next timer: due at 1500 with the clock at 1460 gives at most 40 ms.
    // With a test clock active no time limit is set, and the wait ends through the ready test
    // alone.
    if (due != UINT64_MAX && !TestClockActive()) {
        UInt64 now = ClockNow();
        if (due <= now) return;
        q->signal.wait_for(guard, std::chrono::milliseconds(due - now), ready);
    } else {
        q->signal.wait(guard, ready);
    }
    // One wake-up ends one wait. A wake that came before the wait was caught by the first test
    // above, so it is not lost.
    q->woken = false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Last error

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

// ---------------------------------------------------------------------------------------------
// Queues

namespace WinInternal {

// With create false a thread that has no queue yet gives null, which WakeQueue and
// PostThreadMessage use to leave such threads alone. The main thread's wake handler is installed
// when its queue is first made.
std::shared_ptr<TThreadQueue> QueueOf(Cardinal thread, bool create) {
    auto& qs = Queues();
    std::lock_guard guard(qs.lock);
    auto it = qs.byThread.find(thread);
    if (it != qs.byThread.end()) return it->second;
    if (!create) return nullptr;
    auto q = std::make_shared<TThreadQueue>();
    qs.byThread.emplace(thread, q);
    if (thread == MainThreadID()) InstallWake();
    return q;
}

void PostInput(Cardinal thread, const TQueued& item) {
    auto q = QueueOf(thread, true);
    {
        std::lock_guard guard(q->lock);
        q->posted.push_back(item);
        ++arrivals;
    }
    q->signal.notify_all();
}

void WakeQueue(Cardinal thread) {
    auto q = QueueOf(thread, false);
    if (!q) return;
    {
        std::lock_guard guard(q->lock);
        q->woken = true;
        ++arrivals;
    }
    q->signal.notify_all();
}

// Messages sent from other threads are left in place, since their senders are still waiting for an
// answer.
void ResetQueues() {
    auto& qs = Queues();
    std::vector<std::shared_ptr<TThreadQueue>> all;
    {
        std::lock_guard guard(qs.lock);
        for (auto& [t, q] : qs.byThread) all.push_back(q);
    }
    for (auto& q : all) {
        std::lock_guard guard(q->lock);
        q->posted.clear();
        q->quit = false;
        q->exitCode = 0;
        q->woken = false;
    }
}

// All queues are searched for posted messages to the window. Those sent from other threads stay,
// and ProcessSent answers them with 0 once the window is gone.
void DropWindowMessages(HWND hwnd) {
    auto& qs = Queues();
    std::vector<std::shared_ptr<TThreadQueue>> all;
    {
        std::lock_guard guard(qs.lock);
        for (auto& [t, q] : qs.byThread) all.push_back(q);
    }
    for (auto& q : all) {
        std::lock_guard guard(q->lock);
        auto& p = q->posted;
        p.erase(std::remove_if(p.begin(), p.end(), [&](const TQueued& m) { return m.msg.hwnd == hwnd; }), p.end());
    }
}

LRESULT CallProc(const PWindow& w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!w || w->destroyed) return 0;
    HWND h = w->handle;
    auto q = QueueOf(GetCurrentThreadId(), true);
    // The hooks get 0 while this thread is handling a message from another thread, otherwise 1.
    WPARAM fromThisThread = q->inSend ? 0 : 1;
    if (HasHooks(WH_CALLWNDPROC)) {
        CWPSTRUCT info{lParam, wParam, message, h};
        CallHooks(WH_CALLWNDPROC, HC_ACTION, fromThisThread, reinterpret_cast<LPARAM>(&info));
    }
    // Read after the hook has run, so a procedure replaced by the hook is the one called.
    WNDPROC proc = w->proc;
    LRESULT result = proc ? proc(h, message, wParam, lParam) : 0;
    if (HasHooks(WH_CALLWNDPROCRET)) {
        CWPRETSTRUCT info{result, lParam, wParam, message, h};
        CallHooks(WH_CALLWNDPROCRET, HC_ACTION, fromThisThread, reinterpret_cast<LPARAM>(&info));
    }
    return result;
}

}  // namespace WinInternal

// ---------------------------------------------------------------------------------------------
// Sending and posting

namespace {
// Taken before any message goes, so windows that come or go meanwhile change nothing.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> list;
    // The list travels through the LPARAM because the callback captures nothing; answering TRUE
    // keeps the enumeration going.
    EnumWindows(
        [](HWND h, LPARAM l) {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&list));
    return list;
}
}  // namespace

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        // The single answers are dropped. A window destroyed during the round is no longer found
        // and is passed over.
        for (HWND h : TopLevelWindows()) SendMessage(h, message, wParam, lParam);
        return TRUE;
    }
    auto w = Find(hwnd);
    if (!w) return 0;
    if (w->thread != GetCurrentThreadId()) return SendAcross(w, message, wParam, lParam);
    return CallProc(w, message, wParam, lParam);
}

BOOL SendNotifyMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : TopLevelWindows()) SendNotifyMessage(h, message, wParam, lParam);
        return TRUE;
    }
    auto w = Find(hwnd);
    if (!w) return FALSE;
    // For another thread's window the message is posted, so this call does not wait and the
    // message takes its turn among the posted ones.
    if (w->thread != GetCurrentThreadId()) return PostMessage(hwnd, message, wParam, lParam);
    CallProc(w, message, wParam, lParam);
    return TRUE;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : TopLevelWindows()) PostMessage(h, message, wParam, lParam);
        return TRUE;
    }
    // Without a window the message goes to the calling thread's own queue. DispatchMessage does
    // nothing with it unless it is a timer callback, so the loop has to handle it itself.
    Cardinal thread = GetCurrentThreadId();
    if (hwnd) {
        auto w = Find(hwnd);
        if (!w) return FALSE;
        thread = w->thread;
    }
    TQueued item;
    item.msg.hwnd = hwnd;
    item.msg.message = message;
    item.msg.wParam = wParam;
    item.msg.lParam = lParam;
    item.msg.time = static_cast<DWORD>(ClockNow());
    item.msg.pt = CursorPos();
    PostInput(thread, item);
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    // The target must already have a queue, which it gets at the latest when it first looks for
    // messages; until then the call is refused.
    auto q = QueueOf(threadId, false);
    if (!q) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    TQueued item;
    item.msg.message = message;
    item.msg.wParam = wParam;
    item.msg.lParam = lParam;
    item.msg.time = static_cast<DWORD>(ClockNow());
    item.msg.pt = CursorPos();
    PostInput(threadId, item);
    return TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    if (!ValidFilter(hwnd)) return FALSE;
    // The main thread's loop also runs the work other threads handed over.
    if (GetCurrentThreadId() == MainThreadID() && (removeFlags & PM_REMOVE) && !hwnd && !filterMin && !filterMax)
        CheckSynchronize(0);
    return PeekOnce(msg, hwnd, filterMin, filterMax, removeFlags) ? TRUE : FALSE;
}

// Besides TRUE and FALSE this answers -1 for a bad argument or a window that is gone, so a loop
// should test for more than 0 rather than for non-zero.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return -1;
    }
    if (!ValidFilter(hwnd)) return -1;
    bool main = GetCurrentThreadId() == MainThreadID();
    for (;;) {
        // The counter has to be read before looking. If it was 41 and a message arrives just after
        // PeekOnce found nothing, it is 42 by the time of the wait, which then returns at once.
        UInt64 seen = arrivals.load();
        if (main && CheckSynchronize(0)) continue;
        if (PeekOnce(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
        // The window may have been destroyed by something that ran during this loop; without this
        // test the wait could go on for a window that gets no more messages.
        if (hwnd && hwnd != HWND_THREADMESSAGES && !Peek(hwnd)) return -1;
        WaitForArrival(seen);
    }
}

BOOL WaitMessage() {
    MSG msg;
    UInt64 seen = arrivals.load();
    // A message that was seen earlier but left in the queue also counts here, so the call returns
    // at once until it has been removed.
    if (PeekOnce(&msg, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
    WaitForArrival(seen);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    // A scroll-bar or caption-button gesture has the mouse (and its own timer) to itself.
    if (NcGestureTakes(*msg)) return 0;
    // This stands before the test for a window, because a timer with a callback may have none. A
    // timer without a callback goes on to the window procedure.
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only the callback of a live timer is called: an address that merely arrived in a
        // message is never jumped to.
        if (!IsTimerCallback(msg->hwnd, msg->wParam, msg->lParam)) return 0;
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(ClockNow()));
        return 0;
    }
    if (!msg->hwnd) return 0;
    auto w = Find(msg->hwnd);
    if (!w) return 0;
    if (w->thread != GetCurrentThreadId()) {
        SetLastError(static_cast<DWORD>(ERROR_WINDOW_OF_OTHER_THREAD));
        return 0;
    }
    // The procedure is called directly and not through CallProc, so the hooks for sent messages do
    // not see dispatched ones.
    WNDPROC proc = w->proc;
    LRESULT result = proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
    ImeDispatched(*msg);
    return result;
}

void PostQuitMessage(int exitCode) {
    auto q = QueueOf(GetCurrentThreadId(), true);
    {
        std::lock_guard guard(q->lock);
        // A second call before the quit is read replaces the exit code and does not cause a second
        // WM_QUIT.
        q->quit = true;
        q->exitCode = exitCode;
        ++arrivals;
    }
    q->signal.notify_all();
}

LONG GetMessageTime() {
    auto q = QueueOf(GetCurrentThreadId(), true);
    return static_cast<LONG>(q->lastTime);
}

DWORD GetMessagePos() {
    auto q = QueueOf(GetCurrentThreadId(), true);
    return q->lastPos;
}

BOOL InSendMessage() {
    auto q = QueueOf(GetCurrentThreadId(), true);
    return q->inSend ? TRUE : FALSE;
}

namespace WinInternal {
void SetMessageContext(const MSG& msg) {
    auto q = QueueOf(GetCurrentThreadId(), true);
    q->lastTime = msg.time;
    // Packs the point into two 16-bit halves, x in the low one: (300, 200) becomes 0x00C8012C. A
    // quit message does not come through here, so GetMessageTime and GetMessagePos keep the values
    // of the message before it.
    q->lastPos = static_cast<DWORD>(MAKELPARAM(msg.pt.X, msg.pt.Y));
}
}  // namespace WinInternal

// ---------------------------------------------------------------------------------------------
// Registered names

namespace {
// Names are matched without regard to the case of a to z, while the second map keeps the spelling
// registered first. The numbers run from 0xC000 to 0xFFFF, the range Windows uses for registered
// messages, which gives room for 16384 names.
struct TAtoms {
    std::mutex lock;
    std::map<String, UINT> byName;  // upper case
    std::map<UINT, String> names;
    UINT next = 0xC000;
};
TAtoms& Atoms() {
    static auto& atoms = *new TAtoms;  // never destroyed: exit handlers may still use it
    return atoms;
}
}  // namespace

namespace WinInternal {
UINT RegisterAtomName(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return 0;
    }
    String key = name;
    for (auto& c : key)
        if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
    auto& a = Atoms();
    std::lock_guard guard(a.lock);
    auto it = a.byName.find(key);
    // A known name is answered before the range is checked, so it still works when the table is
    // full. "Ready" and "READY" get the same number, and AtomName gives back whichever came first.
    if (it != a.byName.end()) return it->second;
    if (a.next > 0xFFFF) {
        SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        return 0;
    }
    UINT id = a.next++;
    a.byName.emplace(key, id);
    a.names.emplace(id, String(name));
    return id;
}

String AtomName(UINT id) {
    auto& a = Atoms();
    std::lock_guard guard(a.lock);
    auto it = a.names.find(id);
    return it == a.names.end() ? String() : it->second;
}
}  // namespace WinInternal

UINT RegisterWindowMessage(LPCWSTR name) { return RegisterAtomName(name); }
