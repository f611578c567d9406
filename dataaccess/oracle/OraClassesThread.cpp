// Non-blocking execution: worker threads and the hidden window through which their
// completions (and other notifications) reach the user-interface thread.
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/net/WinSocket.h"
#include "platform/ui/Forms.h"
#include "platform/win/Messages.h"
#include "platform/win/Modules.h"
#include "platform/win/Windows.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr const Char* UtilWindowClass = u"RODOUtilWnd";

// The handle table: completions name workers by number, never by address.
struct TThreadTable {
    std::mutex Lock;
    std::map<Cardinal, TExecThread*> Threads;
    Cardinal Last = 0;
    // Stopped workers still running out; reaped once finished.
    std::vector<TExecThread*> Detached;
    // Workers the user-interface thread waits for, by handle: a completion the wait's hook
    // dispatches is held back and posted again when the last wait ends, so that nothing of the
    // worker runs inside the wait.
    struct TAwaited {
        Integer Waits = 0;
        bool Held = false;
        std::thread::id Waiter;
    };
    std::map<Cardinal, TAwaited> Awaited;
};

TThreadTable& WorkerThreadTable() {
    static TThreadTable table;
    return table;
}

void ReapDetached() {
    std::vector<TExecThread*> finished;
    {
        std::lock_guard guard(WorkerThreadTable().Lock);
        auto& detached = WorkerThreadTable().Detached;
        for (auto it = detached.begin(); it != detached.end();) {
            if ((*it)->Finished()) {
                finished.push_back(*it);
                it = detached.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (TExecThread* t : finished) t->Free();
}

// Hands an exception escaping the window procedure to the application's handler.
void ReportToApplication() {
    if (Application) Application->HandleException(nullptr);
}

// A worker stopped on purpose (its record set closing) ends with the break it was sent:
// nobody is told of that failure, which would otherwise wait in a message box.
void CompleteWorker(Cardinal handle, bool ReportFailure = true) {
    TExecThread* thread = nullptr;
    {
        std::lock_guard guard(WorkerThreadTable().Lock);
        auto it = WorkerThreadTable().Threads.find(handle);
        if (it == WorkerThreadTable().Threads.end()) return;  // stopped: its results are dropped
        thread = it->second;
        WorkerThreadTable().Threads.erase(it);
    }
    const std::exception_ptr failure = thread->Exception();
    // The end step hands the worker's error to the session's error handler; one that clears it
    // turns it into the silent abort, which is then all the completion ends with.
    bool cleared = false;
    try {
        // The wait runs the calls queued for this thread, which may raise; the thread is freed
        // all the same.
        ThenClosing(
            [&] {
                if (thread->MethodDesc()->EndMethod) thread->MethodDesc()->EndMethod(failure);
            },
            [thread] {
                thread->Terminate();
                ThenClosing([thread] { thread->WaitFor(); }, [thread] { thread->Free(); });
            });
    } catch (const EAbort&) {
        cleared = failure != nullptr;
    } catch (...) {
        if (ReportFailure) ReportToApplication();
    }
    if (!failure || !ReportFailure || cleared) return;
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const EOraError& e) {
            throw EOraError(e.ErrorCode(), e.Message());
        } catch (const Exception& e) {
            throw Exception(e.Message());
        } catch (const std::exception& e) {
            throw Exception(Utf8ToString(e.what()));
        }
    } catch (...) {
        ReportToApplication();
    }
}

// True, holding the completion back, when a wait of this thread is waiting for the worker.
bool HeldForItsWait(Cardinal handle) {
    std::lock_guard guard(WorkerThreadTable().Lock);
    auto it = WorkerThreadTable().Awaited.find(handle);
    if (it == WorkerThreadTable().Awaited.end()) return false;
    it->second.Held = true;
    return true;
}

// Takes a completion a wait of this thread held back, to run it now.
bool TakeHeldCompletion(Cardinal handle) {
    std::lock_guard guard(WorkerThreadTable().Lock);
    auto it = WorkerThreadTable().Awaited.find(handle);
    return it != WorkerThreadTable().Awaited.end() && std::exchange(it->second.Held, false);
}

// Marks a worker as awaited for the lifetime of the mark.
class TAwaitedMark {
public:
    TAwaitedMark(Cardinal Handle, HWND Window) : FHandle(Handle), FWindow(Window) {
        std::lock_guard guard(WorkerThreadTable().Lock);
        TThreadTable::TAwaited& awaited = WorkerThreadTable().Awaited[FHandle];
        ++awaited.Waits;
        awaited.Waiter = std::this_thread::get_id();
    }
    ~TAwaitedMark() {
        bool held = false;
        {
            std::lock_guard guard(WorkerThreadTable().Lock);
            auto& awaited = WorkerThreadTable().Awaited;
            auto it = awaited.find(FHandle);
            if (it == awaited.end() || --it->second.Waits > 0) return;
            held = it->second.Held;
            awaited.erase(it);
        }
        if (held) PostMessage(FWindow, WM_USER, WPARAM(FHandle), 0);
    }
    TAwaitedMark(const TAwaitedMark&) = delete;
    TAwaitedMark& operator=(const TAwaitedMark&) = delete;

private:
    const Cardinal FHandle;
    const HWND FWindow;
};

LRESULT UtilWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        if (HeldForItsWait(Cardinal(wParam))) return 0;
        CompleteWorker(Cardinal(wParam));
        return 0;
    }
    if (message == WM_ORA_AFTERFETCH) {
        try {
            TOCIRecordSet::DeliverAfterFetch(Cardinal(wParam));
        } catch (...) {
            ReportToApplication();
        }
        return 0;
    }
    if (message == WM_ORA_CHANGENOTIFY) {
        try {
            TOCIChangeNotification::Deliver(Cardinal(wParam), reinterpret_cast<TNotifyChange*>(lParam));
        } catch (...) {
            ReportToApplication();
        }
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

thread_local bool OnWorker = false;
// The handle of the worker the thread runs.
thread_local Cardinal RunningWorker = 0;

// The thread that last took each busy lock, by lock: while the lock is held, its holder.
struct TBusyOwners {
    std::mutex Lock;
    std::map<const void*, std::thread::id> Owners;
};

TBusyOwners& BusyOwners() {
    static TBusyOwners owners;
    return owners;
}

void NoteBusyOwner(const std::recursive_timed_mutex& Lock) {
    std::lock_guard guard(BusyOwners().Lock);
    BusyOwners().Owners[&Lock] = std::this_thread::get_id();
}

// Whether the lock is held by the thread waiting for this worker to end, which does not let go
// of it first.
bool HeldByThisWorkersWaiter(const std::recursive_timed_mutex& Lock) {
    std::thread::id owner;
    {
        std::lock_guard guard(BusyOwners().Lock);
        auto it = BusyOwners().Owners.find(&Lock);
        if (it == BusyOwners().Owners.end()) return false;
        owner = it->second;
    }
    std::lock_guard guard(WorkerThreadTable().Lock);
    auto it = WorkerThreadTable().Awaited.find(RunningWorker);
    return it != WorkerThreadTable().Awaited.end() && it->second.Waiter == owner;
}
// The calls of the session the worker runs in, while it runs one.
thread_local TOraCallsInside* WorkerSession = nullptr;

HWND& UtilWindow() {
    static HWND window = nullptr;
    return window;
}

}  // namespace

void* OraUtilWindow() {
    HWND& window = UtilWindow();
    if (window) return window;
    WNDCLASSEX existing{};
    HINSTANCE instance = GetModuleHandle(nullptr);
    if (GetClassInfoEx(instance, UtilWindowClass, &existing) && existing.lpfnWndProc != &DefWindowProc)
        UnregisterClass(UtilWindowClass, instance);
    if (!GetClassInfoEx(instance, UtilWindowClass, &existing)) {
        WNDCLASSEX wc{};
        wc.lpfnWndProc = &DefWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = UtilWindowClass;
        RegisterClassEx(&wc);
    }
    window = CreateWindowEx(WS_EX_TOOLWINDOW, UtilWindowClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                            nullptr);
    if (!window) throw Exception(u"Cannot create the utility window");
    SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UtilWindowProc));
    return window;
}

bool OnOraWorkerThread() { return OnWorker; }

namespace {

// Waits for a busy lock another thread's call holds as for a call of this thread: serving the
// thread's blocking hook, through which the user's stop reaches that call.
void WaitForBusyLockServingHook(std::recursive_timed_mutex& Lock) {
    if (Lock.try_lock()) return;
    TBlockingCall call;
    if (!call.HasHook()) {
        Lock.lock();
        return;
    }
    while (!Lock.try_lock_until(std::chrono::system_clock::now() + std::chrono::milliseconds(BlockingHookInterval)))
        call.Pump();
}

}  // namespace

void HoldOraBusyLock(std::recursive_timed_mutex& Lock) {
    if (!WorkerSession) {
        WaitForBusyLockServingHook(Lock);
    } else {
        // A wait against the system clock: its timed lock is the one every thread checker knows.
        // A disconnect waiting for the session's calls, or a thread waiting for this worker to
        // end, may hold the lock: neither lets go of it before the worker ends.
        while (!Lock.try_lock_until(std::chrono::system_clock::now() + std::chrono::milliseconds(20)))
            if (WorkerSession->Ending() || HeldByThisWorkersWaiter(Lock))
                throw EOraError(3114, u"ORA-03114: not connected to ORACLE");
    }
    NoteBusyOwner(Lock);
}

void ProcessOraUtilMessages() {
    HWND window = UtilWindow();
    if (!window) return;
    MSG msg;
    while (PeekMessage(&msg, window, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    ReapDetached();
}

void AwaitOraWorker(TExecThread* Thread, TEvent& Wake, TOCIConnection* Connection,
                    const std::function<bool()>& Running, const std::function<void()>& StopFetching) {
    TAwaitedMark awaited(Thread->GCHandle(), static_cast<HWND>(Thread->MethodDesc()->hWindow));
    TBlockingCall call;
    while (Running()) {
        Wake.WaitFor(BlockingHookInterval);
        if (!call.HasHook() || !Running()) continue;
        bool cancelled = false;
        try {
            cancelled = call.Pump();
        } catch (...) {
            // The wait cannot end before the worker does (a close, a destructor waits here): what
            // the hook lets out goes to the application, as from the window procedure.
            ReportToApplication();
        }
        if (!cancelled) continue;
        // A worker standing between two of its calls has no call a break could reach: told to
        // stop fetching, it stops before its next block, as on a break of the fetch.
        if (StopFetching) StopFetching();
        if (!Connection) continue;
        // The wait cannot end before the worker does, which still uses its record set: a cancel
        // stops the worker's call as the user's stop does. Each cancel breaks: one that comes
        // while the worker stands between two of its calls stops nothing, and the next must
        // still reach the call that follows (a call stopped already takes no second marker).
        try {
            Connection->BreakExec();
        } catch (...) {
            // The worker tells how its call ended.
        }
    }
}

void CompleteOraWorkerNow(TExecThread* Thread, bool ReportFailure) {
    while (!Thread->Finished()) std::this_thread::yield();
    const Cardinal handle = Thread->GCHandle();
    HWND window = static_cast<HWND>(Thread->MethodDesc()->hWindow);
    std::vector<MSG> others;
    MSG msg;
    bool found = false;
    while (!found && PeekMessage(&msg, window, WM_USER, WM_USER, PM_REMOVE)) {
        if (Cardinal(msg.wParam) == handle)
            found = true;
        else
            others.push_back(msg);
    }
    for (const MSG& m : others) PostMessage(m.hwnd, m.message, m.wParam, m.lParam);
    if (found || TakeHeldCompletion(handle)) CompleteWorker(handle, ReportFailure);
}

// --- TOraCallsInside --------------------------------------------------------------------------

void TOraCallsInside::Enter() {
    std::lock_guard guard(FLock);
    ++FCount;
}

void TOraCallsInside::Leave() {
    // Told under the lock: a waiter that sees the count fall cannot free the object before
    // the worker is done with it (the worker's own reference keeps it anyway).
    std::lock_guard guard(FLock);
    --FCount;
    FLeft.notify_all();
}

bool TOraCallsInside::Any() {
    std::lock_guard guard(FLock);
    return FCount > 0;
}

void TOraCallsInside::WaitNone() {
    std::unique_lock guard(FLock);
    FLeft.wait(guard, [this] { return FCount == 0; });
}

// --- TExecThread ------------------------------------------------------------------------------

TExecThread::TExecThread(std::unique_ptr<TMethodDesc> MethodDesc, bool CreateSuspended)
    : TThread(true), FMethodDesc(std::move(MethodDesc)) {
    {
        std::lock_guard guard(WorkerThreadTable().Lock);
        FGCHandle = ++WorkerThreadTable().Last;
        WorkerThreadTable().Threads[FGCHandle] = this;
    }
    if (!CreateSuspended) Start();
}

TExecThread::~TExecThread() {
    std::lock_guard guard(WorkerThreadTable().Lock);
    WorkerThreadTable().Threads.erase(FGCHandle);
}

TExecThread* TExecThread::FromHandle(Cardinal Handle) {
    std::lock_guard guard(WorkerThreadTable().Lock);
    auto it = WorkerThreadTable().Threads.find(Handle);
    return it == WorkerThreadTable().Threads.end() ? nullptr : it->second;
}

void TExecThread::Execute() {
    OnWorker = true;
    RunningWorker = FGCHandle;
    try {
        FMethodDesc->RunMethod();
    } catch (...) {
        FException = std::current_exception();
    }
    bool live;
    {
        std::lock_guard guard(WorkerThreadTable().Lock);
        live = WorkerThreadTable().Threads.count(FGCHandle) != 0;
    }
    // A stopped worker's completion is never delivered.
    if (live) PostMessage(static_cast<HWND>(FMethodDesc->hWindow), WM_USER, WPARAM(FGCHandle), 0);
}

// --- TOCIConnection ---------------------------------------------------------------------------

TExecThread* TOCIConnection::RunThread(std::function<void()> RunMethod,
                                       std::function<void(std::exception_ptr)> EndMethod) {
    ReapDetached();
    auto desc = std::make_unique<TMethodDesc>();
    desc->RunMethod = std::move(RunMethod);
    desc->EndMethod = std::move(EndMethod);
    desc->hWindow = OraUtilWindow();
    return new TExecThread(std::move(desc), false);
}

TExecThread* TOCIConnection::RunCallInside(std::shared_ptr<TOraCallsInside> Caller, std::function<void()> RunMethod,
                                           std::function<void(std::exception_ptr)> EndMethod) {
    // The worker says it left through objects of its own: the caller or the connection may be
    // waiting to be freed by then.
    std::shared_ptr<TOraCallsInside> session = FCallsInside;
    if (Caller) Caller->Enter();
    session->Enter();
    auto leave = [Caller, session] {
        session->Leave();
        if (Caller) Caller->Leave();
    };
    auto run = [leave, session, RunMethod = std::move(RunMethod)] {
        auto left = Finally(leave);
        WorkerSession = session.get();
        auto unset = Finally([] { WorkerSession = nullptr; });
        RunMethod();
    };
    try {
        return RunThread(std::move(run), std::move(EndMethod));
    } catch (...) {
        leave();
        throw;
    }
}

bool TOCIConnection::StopThread(TExecThread*& Thread, bool APeekMessage) {
    if (!Thread) return true;
    const Cardinal handle = Thread->GCHandle();
    {
        std::lock_guard guard(WorkerThreadTable().Lock);
        WorkerThreadTable().Threads.erase(handle);
        WorkerThreadTable().Detached.push_back(Thread);
    }
    if (APeekMessage) {
        // Only this worker's completion leaves the queue; the others go back in their order.
        HWND window = static_cast<HWND>(Thread->MethodDesc()->hWindow);
        std::vector<MSG> others;
        MSG msg;
        while (PeekMessage(&msg, window, WM_USER, WM_USER, PM_REMOVE))
            if (Cardinal(msg.wParam) != handle) others.push_back(msg);
        for (const MSG& m : others) PostMessage(m.hwnd, m.message, m.wParam, m.lParam);
    }
    Thread = nullptr;
    ReapDetached();
    return true;
}

void TOCIConnection::EndCallsInside() {
    if (!FCallsInside->Any()) return;
    // A call the server keeps going ends only when it is broken; a break the server does not
    // answer gives the session up, which also ends the call.
    try {
        BreakExec();
    } catch (...) {
        // The break failed: the session is lost, and the call ends with it.
    }
    FCallsInside->SetEnding(true);
    auto ended = Finally([this] { FCallsInside->SetEnding(false); });
    FCallsInside->WaitNone();
}
