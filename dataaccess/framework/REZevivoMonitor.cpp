// The SQL monitor's class-level entry points.
#include "dataaccess/framework/REZevivoMonitor.h"

#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoConnection.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace {

// The active instance of each monitor class. Pools trace from any thread, so the table is
// locked. A trace counts itself in its instance while it runs (under the same lock); an instance
// leaves the table before it is destroyed and waits for its traces to end.
std::mutex& ActiveMonitorsLock() {
    // A local static is built on first use, so monitors created or traced during the static
    // initialisation of other units find a ready lock. The table and the condition below follow
    // the same pattern.
    static std::mutex lock;
    return lock;
}

std::map<TClass, TCustomDASQLMonitor*>& ActiveMonitors() {
    static std::map<TClass, TCustomDASQLMonitor*> monitors;
    return monitors;
}

// Signalled whenever a trace ends.
std::condition_variable& TraceEnded() {
    // One condition serves the instances of every class, so a wake-up says only that some trace
    // ended. Each waiter has to test its own count again, and the signal must go to all waiters.
    static std::condition_variable ended;
    return ended;
}

// The instances the calling thread is tracing in, innermost last: a monitor freed from its
// own OnSQL handler must not wait for the trace that called the handler.
thread_local std::vector<const TCustomDASQLMonitor*> TracingOnThisThread;

}  // namespace

// --- TCustomDASQLMonitor -----------------------------------------------------------------------

TCustomDASQLMonitor::TCustomDASQLMonitor(TComponent* Owner)
    : TComponent(Owner), FDBMonitorOptions(std::make_unique<TDBMonitorOptions>()) {}

// Unregister comes first and without FStateLock held: it may wait for traces on other threads, and
// a trace that needs the state lock could then never end. Only after that are the outputs stopped,
// and only if they were started.
TCustomDASQLMonitor::~TCustomDASQLMonitor() {
    // Freed by Free, it left already; a plain delete leaves here, late but before the memory goes.
    Unregister();
    std::lock_guard<std::recursive_mutex> state(FStateLock);
    if (FActive) StopOutputs(FOptions);
    FActive = false;
}

// Runs while the object is still whole. Waiting only in the destructor would be late for a
// descendant: its part would already be gone while another thread might still be inside its
// TraceEvent.
void TCustomDASQLMonitor::BeforeDestruction() {
    Unregister();
    TComponent::BeforeDestruction();
}

// Works in two steps under the table's lock. Once the entries are erased Dispatch can no longer
// find this instance, so the count can only fall, and then the wait lets the running traces
// finish. A second call, as when the destructor follows BeforeDestruction, finds nothing to erase.
void TCustomDASQLMonitor::Unregister() {
    std::unique_lock<std::mutex> lock(ActiveMonitorsLock());
    auto& monitors = ActiveMonitors();
    // The whole table is searched by value, because the same instance may be registered under more
    // than one class.
    for (auto it = monitors.begin(); it != monitors.end();) {
        if (it->second == this)
            it = monitors.erase(it);
        else
            ++it;
    }
    // Traces can nest on one thread, so this instance may be on the list several times. These
    // traces cannot end before this call returns and must not be waited for.
    const auto own = static_cast<Integer>(
        std::count(TracingOnThisThread.begin(), TracingOnThisThread.end(), this));
    // The wait releases the lock while it sleeps, which lets Dispatch lower the count. With two
    // traces running and one of them on this thread, 2 <= 1 fails and the thread sleeps; when the
    // other trace ends, 1 <= 1 lets it go on.
    TraceEnded().wait(lock, [&] { return FTracesRunning <= own; });
}

void TCustomDASQLMonitor::SetTraceFlags(TDATraceFlags Value) {
    std::lock_guard<std::recursive_mutex> lock(FStateLock);
    FTraceFlags = Value;
}

void TCustomDASQLMonitor::SetOnSQL(TOnSQLEvent Value) {
    std::lock_guard<std::recursive_mutex> lock(FStateLock);
    FOnSQL = std::move(Value);
}

// The lookup is by the exact class, so a monitor registered for an ancestor is not found. The lock
// is released on return and no trace is counted, so the pointer does not keep the instance alive
// as Dispatch does.
TCustomDASQLMonitor* TCustomDASQLMonitor::ActiveMonitor(TClass MonitorClass) {
    if (!MonitorClass) return nullptr;
    std::lock_guard<std::mutex> lock(ActiveMonitorsLock());
    auto it = ActiveMonitors().find(MonitorClass);
    return it == ActiveMonitors().end() ? nullptr : it->second;
}

// There is one active instance per class: a second one silently replaces the first, and nil
// removes the entry whichever instance held it.
void TCustomDASQLMonitor::SetActiveMonitor(TClass MonitorClass, TCustomDASQLMonitor* Instance) {
    std::lock_guard<std::mutex> lock(ActiveMonitorsLock());
    if (Instance)
        ActiveMonitors()[MonitorClass] = Instance;
    else
        ActiveMonitors().erase(MonitorClass);
}

// The common path of the entry points: find the instance, count the trace in it, have the text
// made if needed, then call TraceEvent. The table's lock is held only for the lookup and the
// count, not during TraceEvent, so a handler may itself cause further traces.
void TCustomDASQLMonitor::Dispatch(TClass MonitorClass, TDAMonitorEvent& Event) {
    TCustomDASQLMonitor* monitor = nullptr;
    if (MonitorClass) {
        std::lock_guard<std::mutex> lock(ActiveMonitorsLock());
        auto it = ActiveMonitors().find(MonitorClass);
        if (it != ActiveMonitors().end()) {
            monitor = it->second;
            // Counted under the same lock as the lookup. With a gap between the two, Unregister
            // could see a count of zero and let the instance be destroyed before TraceEvent is
            // called.
            ++monitor->FTracesRunning;
        }
    }
    if (!monitor) {
        // Only the before-event is shown, so a statement reported before and after its execution
        // appears once. Testing the hook first also avoids building the SQL text when nobody would
        // show it.
        if (Event.BeforeEvent && ShowDebugProc &&
            (Event.EventType == metPrepare || Event.EventType == metUnprepare || Event.EventType == metExecute)) {
            // Without a monitor the debug window still sees the statement; it decides itself
            // whether the component asked for it.
            Event.ResolveText();
            ShowDebug(Event.Obj, Event.Text, Event.Caption, Event.Params);
        }
        return;
    }
    TracingOnThisThread.push_back(monitor);
    // Runs when TraceEvent throws as well; a count left too high would make Unregister wait for
    // ever. Traces on one thread end in reverse order of their start, so the last element is the
    // one to remove.
    auto ended = Finally([monitor] {
        TracingOnThisThread.pop_back();
        std::lock_guard<std::mutex> lock(ActiveMonitorsLock());
        // The last access to the monitor: as soon as the lock is released, a thread waiting in
        // Unregister may go on to destroy it.
        --monitor->FTracesRunning;
        TraceEnded().notify_all();
    });
    // For an instance that does not ask for the text, TextSource stays in the event and an output
    // can still resolve it later.
    if (Event.TextSource && monitor->UsesEventText(Event)) Event.ResolveText();
    monitor->TraceEvent(Event);
}

namespace {

// MessageID points at the caller's own variable, so the event must not outlive the entry point's
// call. Nil is for events that have no before and after pair.
TDAMonitorEvent MakeEvent(TDATraceFlag Flag, TDAMonitorEventType Type, const Char* EntryPoint, TObject* Obj,
                          bool BeforeEvent, Integer* MessageID) {
    TDAMonitorEvent event;
    event.Flag = Flag;
    event.EventType = Type;
    event.EntryPoint = EntryPoint;
    event.Obj = Obj;
    event.BeforeEvent = BeforeEvent;
    event.MessageID = MessageID;
    return event;
}

}  // namespace

// Called twice for one operation, with BeforeEvent true and then false. Both calls must pass the
// same MessageID variable, as it carries the id from the first to the second.
void TCustomDASQLMonitor::DBConnect(TClass MonitorClass, TCustomDAConnection* Connection, Integer& MessageID,
                                    bool BeforeEvent) {
    TDAMonitorEvent event =
        MakeEvent(tfConnect, metConnect, u"DBConnect", static_cast<TObject*>(Connection), BeforeEvent, &MessageID);
    Dispatch(MonitorClass, event);
}

void TCustomDASQLMonitor::DBDisconnect(TClass MonitorClass, TCustomDAConnection* Connection, Integer& MessageID,
                                       bool BeforeEvent) {
    TDAMonitorEvent event = MakeEvent(tfConnect, metDisconnect, u"DBDisconnect",
                                      static_cast<TObject*>(Connection), BeforeEvent, &MessageID);
    Dispatch(MonitorClass, event);
}

void TCustomDASQLMonitor::TRStart(TClass MonitorClass, TObject* Obj, Integer& MessageID, bool BeforeEvent) {
    TDAMonitorEvent event = MakeEvent(tfTransact, metTransactStart, u"TRStart", Obj, BeforeEvent, &MessageID);
    Dispatch(MonitorClass, event);
}

void TCustomDASQLMonitor::TRCommit(TClass MonitorClass, TObject* Obj, Integer& MessageID, bool BeforeEvent) {
    TDAMonitorEvent event = MakeEvent(tfTransact, metTransactCommit, u"TRCommit", Obj, BeforeEvent, &MessageID);
    Dispatch(MonitorClass, event);
}

void TCustomDASQLMonitor::TRRollback(TClass MonitorClass, TObject* Obj, Integer& MessageID, bool BeforeEvent) {
    TDAMonitorEvent event = MakeEvent(tfTransact, metTransactRollback, u"TRRollback", Obj, BeforeEvent, &MessageID);
    Dispatch(MonitorClass, event);
}

// Has the same flag and event type as TRCommit; only the EntryPoint name tells the two apart.
// TRRollbackRetaining relates to TRRollback in the same way.
void TCustomDASQLMonitor::TRCommitRetaining(TClass MonitorClass, TObject* Obj, Integer& MessageID,
                                            bool BeforeEvent) {
    TDAMonitorEvent event =
        MakeEvent(tfTransact, metTransactCommit, u"TRCommitRetaining", Obj, BeforeEvent, &MessageID);
    Dispatch(MonitorClass, event);
}

void TCustomDASQLMonitor::TRRollbackRetaining(TClass MonitorClass, TObject* Obj, Integer& MessageID,
                                              bool BeforeEvent) {
    TDAMonitorEvent event =
        MakeEvent(tfTransact, metTransactRollback, u"TRRollbackRetaining", Obj, BeforeEvent, &MessageID);
    Dispatch(MonitorClass, event);
}

// Setting, rolling back to and releasing a savepoint share one event type and differ in
// EntryPoint. In these three methods MessageID comes after BeforeEvent, the reverse of the other
// transaction events.
void TCustomDASQLMonitor::TRSavepoint(TClass MonitorClass, TObject* Obj, const String& Savepoint, bool BeforeEvent,
                                      Integer& MessageID) {
    TDAMonitorEvent event =
        MakeEvent(tfTransact, metTransactSavepoint, u"TRSavepoint", Obj, BeforeEvent, &MessageID);
    event.Text = Savepoint;
    Dispatch(MonitorClass, event);
}

void TCustomDASQLMonitor::TRRollbackToSavepoint(TClass MonitorClass, TObject* Obj, const String& Savepoint,
                                                bool BeforeEvent, Integer& MessageID) {
    TDAMonitorEvent event =
        MakeEvent(tfTransact, metTransactSavepoint, u"TRRollbackToSavepoint", Obj, BeforeEvent, &MessageID);
    event.Text = Savepoint;
    Dispatch(MonitorClass, event);
}

void TCustomDASQLMonitor::TRReleaseSavepoint(TClass MonitorClass, TObject* Obj, const String& Savepoint,
                                             bool BeforeEvent, Integer& MessageID) {
    TDAMonitorEvent event =
        MakeEvent(tfTransact, metTransactSavepoint, u"TRReleaseSavepoint", Obj, BeforeEvent, &MessageID);
    event.Text = Savepoint;
    Dispatch(MonitorClass, event);
}

void TCustomDASQLMonitor::DBError(TClass MonitorClass, EDAError& E) {
    TDAMonitorEvent event = MakeEvent(tfError, metMessage, u"DBError", E.Component(), false, nullptr);
    // The event only borrows the error object, which has to live until Dispatch returns. The
    // message is copied to Text as well, for outputs that read only the text.
    event.Error = &E;
    event.Text = E.Message();
    Dispatch(MonitorClass, event);
}

namespace {

// A statement event with its text, or with what makes the text when an output shows it.
void SetStatementText(TDAMonitorEvent& Event, const String& SQL) { Event.Text = SQL; }
// Only the function is stored here. Whatever it captures must stay valid until Dispatch returns,
// because it may be called at any point up to then.
void SetStatementText(TDAMonitorEvent& Event, const TCustomDASQLMonitor::TSQLTextSource& SQL) {
    Event.TextSource = SQL;
}

}  // namespace

// TText selects the SetStatementText overload: a String is stored at once, a TSQLTextSource is
// kept for later. Another text type needs an overload of its own. A nil Caption leaves the event's
// caption empty.
template <typename TText>
void TCustomDASQLMonitor::DispatchStatement(TClass MonitorClass, TDATraceFlag Flag, TDAMonitorEventType Type,
                                            const Char* EntryPoint, TObject* Obj, const TText& SQL, TParams* Params,
                                            const String* Caption, Integer& MessageID, bool BeforeEvent) {
    TDAMonitorEvent event = MakeEvent(Flag, Type, EntryPoint, Obj, BeforeEvent, &MessageID);
    SetStatementText(event, SQL);
    event.Params = Params;
    if (Caption) event.Caption = *Caption;
    Dispatch(MonitorClass, event);
}

void TCustomDASQLMonitor::SQLPrepare(TClass MonitorClass, TObject* Obj, const String& SQL, TParams* Params,
                                     Integer& MessageID, bool BeforeEvent) {
    DispatchStatement(MonitorClass, tfQPrepare, metPrepare, u"SQLPrepare", Obj, SQL, Params, nullptr, MessageID,
                      BeforeEvent);
}

// Shares the trace flag tfQPrepare with SQLPrepare, so one flag covers both; the event type
// separates them.
void TCustomDASQLMonitor::SQLUnprepare(TClass MonitorClass, TObject* Obj, const String& SQL, TParams* Params,
                                       Integer& MessageID, bool BeforeEvent) {
    DispatchStatement(MonitorClass, tfQPrepare, metUnprepare, u"SQLUnprepare", Obj, SQL, Params, nullptr, MessageID,
                      BeforeEvent);
}

void TCustomDASQLMonitor::SQLExecute(TClass MonitorClass, TObject* Obj, const String& SQL, TParams* Params,
                                     const String& Caption, Integer& MessageID, bool BeforeEvent) {
    DispatchStatement(MonitorClass, tfQExecute, metExecute, u"SQLExecute", Obj, SQL, Params, &Caption, MessageID,
                      BeforeEvent);
}

void TCustomDASQLMonitor::SQLPrepare(TClass MonitorClass, TObject* Obj, const TSQLTextSource& SQL, TParams* Params,
                                     Integer& MessageID, bool BeforeEvent) {
    DispatchStatement(MonitorClass, tfQPrepare, metPrepare, u"SQLPrepare", Obj, SQL, Params, nullptr, MessageID,
                      BeforeEvent);
}

void TCustomDASQLMonitor::SQLUnprepare(TClass MonitorClass, TObject* Obj, const TSQLTextSource& SQL,
                                       TParams* Params, Integer& MessageID, bool BeforeEvent) {
    DispatchStatement(MonitorClass, tfQPrepare, metUnprepare, u"SQLUnprepare", Obj, SQL, Params, nullptr, MessageID,
                      BeforeEvent);
}

void TCustomDASQLMonitor::SQLExecute(TClass MonitorClass, TObject* Obj, const TSQLTextSource& SQL, TParams* Params,
                                     const String& Caption, Integer& MessageID, bool BeforeEvent) {
    DispatchStatement(MonitorClass, tfQExecute, metExecute, u"SQLExecute", Obj, SQL, Params, &Caption, MessageID,
                      BeforeEvent);
}

void TCustomDASQLMonitor::CustomMessage(TClass MonitorClass, TObject* Obj, const String& Msg) {
    // A single event with no after-event to follow, hence the nil MessageID. ObjectDestroyed and
    // PoolMessage are built the same way.
    TDAMonitorEvent event = MakeEvent(tfMisc, metMessage, u"CustomMessage", Obj, true, nullptr);
    event.Text = Msg;
    Dispatch(MonitorClass, event);
}

void TCustomDASQLMonitor::ObjectDestroyed(TClass MonitorClass, TObject* Obj) {
    TDAMonitorEvent event = MakeEvent(tfObjDestroy, metObjectDestroyed, u"ObjectDestroyed", Obj, true, nullptr);
    Dispatch(MonitorClass, event);
}

void TCustomDASQLMonitor::PoolMessage(TClass MonitorClass, TObject* Pool, const String& Msg, bool WithCount,
                                      bool WithParams) {
    TDAMonitorEvent event = MakeEvent(tfPool, metPool, u"PoolMessage", Pool, true, nullptr);
    event.Text = Msg;
    event.WithCount = WithCount;
    event.WithParams = WithParams;
    Dispatch(MonitorClass, event);
}
