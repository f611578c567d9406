/*
 * Turns messages sent to hidden windows into virtual calls and builds a timer component on top.
 * Starting a timer sets a system timer on one shared window, with the component's own address as
 * its identifier, and notes that address in a shared list; WM_TIMER then comes back to the window,
 * which looks the address up and calls the component. The list and the window are created on
 * demand and share one state record with a shut-down flag. After shut-down timers can still be
 * stopped or destroyed, but they no longer start.
 */
#include "controls/core/cxMessageWindow.h"

#include "platform/rtl/TypeInfo.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"

#include <memory>

// ---- TcxMessageWindow

TcxMessageWindow::TcxMessageWindow() {
    handle_ = AllocateHWnd([this](TMessage& Message) { HandleWindowMessage(Message); });
}

TcxMessageWindow::~TcxMessageWindow() {
    // The derived part is already gone here, so a message that arrives while the window is
    // destroyed goes to the base HandleWindowMessage.
    if (handle_) DeallocateHWnd(handle_);
}

void TcxMessageWindow::HandleWindowMessage(TMessage& Message) {
    Message.Result = DefWindowProc(handle_, Message.Msg, Message.WParam, Message.LParam);
}

// ---- The shared timer window and the live-timer list

class TcxTimerWindow : public TcxMessageWindow {
    QV_CLASS(TcxTimerWindow, TcxMessageWindow)

protected:
    void HandleWindowMessage(TMessage& Message) override;
};

namespace {

struct TTimerUnit {
    bool finalized = false;
    std::unique_ptr<TcxTimerWindow> window;
    std::unique_ptr<TdxFastList> liveTimers;  // the identifiers of the running timers
};

TTimerUnit& TimerUnit() {
    static TTimerUnit unit;
    return unit;
}

TdxFastList* LiveTimers() {
    auto& unit = TimerUnit();
    if (!unit.liveTimers && !unit.finalized) unit.liveTimers = std::make_unique<TdxFastList>();
    return unit.liveTimers.get();
}

}  // namespace

void TcxTimerWindow::HandleWindowMessage(TMessage& Message) {
    if (Message.Msg != WM_TIMER) return TcxMessageWindow::HandleWindowMessage(Message);
    // A tick queued before its timer stopped or died finds the identifier gone.
    TdxFastList* live = LiveTimers();
    // WParam is the TimerID, which is the component's address; it is dereferenced only after the
    // list confirms it.
    const auto id = reinterpret_cast<Pointer>(Message.WParam);
    if (live && live->IndexOf(id) >= 0) static_cast<TcxTimer*>(id)->DoTimer();
}

TcxMessageWindow* cxTimerWindow() {
    auto& unit = TimerUnit();
    if (unit.finalized) return nullptr;
    // The window system may have been reset under a window made earlier.
    if (unit.window && !IsWindow(unit.window->Handle())) unit.window.reset();
    if (!unit.window) unit.window = std::make_unique<TcxTimerWindow>();
    return unit.window.get();
}

void cxMessageWindowInitialization() { TimerUnit().finalized = false; }

void cxMessageWindowFinalization() {
    auto& unit = TimerUnit();
    // Set first, so that nothing run by the two resets below can create the list or the window
    // again.
    unit.finalized = true;
    unit.liveTimers.reset();
    unit.window.reset();
}

// ---- TcxTimer

namespace {
// These defaults repeat the field initialisers in the header, true and 1000; change both together.
const bool published = PublishProperties(TcxTimer::StaticClass(),
                                         {
                                             PublishedProperty(u"Enabled", &TcxTimer::Enabled, &TcxTimer::SetEnabled)
                                                 .Default(true),
                                             PublishedProperty(u"Interval", &TcxTimer::Interval,
                                                               &TcxTimer::SetInterval)
                                                 .Default(1000),
                                         });
}  // namespace

TcxTimer::TcxTimer(TComponent* AOwner) : TComponent(AOwner) {}

TcxTimer::~TcxTimer() { Stop(); }

void TcxTimer::SetEnabled(bool Value) {
    if (enabled_ == Value) return;
    enabled_ = Value;
    Restart();
}

void TcxTimer::SetInterval(Cardinal Value) {
    if (Value == 0 || interval_ == Value) return;
    interval_ = Value;
    Restart();
}

void TcxTimer::SetOnTimer(TNotifyEvent Value) {
    onTimer_ = std::move(Value);
    Restart();
}

void TcxTimer::DoTimer() {
    if (onTimer_) onTimer_(this);
}

void TcxTimer::Start() {
    // The running_ test keeps a timer from entering the list twice, as Stop removes it once.
    if (!enabled_ || running_ || !onTimer_) return;
    TcxMessageWindow* window = cxTimerWindow();
    TdxFastList* live = LiveTimers();
    if (!window || !live) return;
    // A refused system timer leaves the timer stopped, without a word.
    if (!SetTimer(window->Handle(), TimerID(), interval_, nullptr)) return;
    running_ = true;
    live->Add(reinterpret_cast<Pointer>(TimerID()));
}

void TcxTimer::Stop() {
    if (!running_) return;
    running_ = false;
    if (TdxFastList* live = LiveTimers()) live->Remove(reinterpret_cast<Pointer>(TimerID()));
    // Reads the window directly, because cxTimerWindow would create one just to kill a timer in
    // it.
    if (TcxMessageWindow* window = TimerUnit().window.get()) KillTimer(window->Handle(), TimerID());
}

void TcxTimer::Restart() {
    Stop();
    Start();
}

TcxTimer* NewTimerComponent(Cardinal AInterval, bool AEnabled, TNotifyEvent AOnTimer) {
    auto* timer = new TcxTimer(nullptr);
    // With no handler yet, Start returns early, so the system timer is first set by SetOnTimer. An
    // interval of 0 leaves the default 1000.
    timer->SetEnabled(AEnabled);
    timer->SetInterval(AInterval);
    timer->SetOnTimer(std::move(AOnTimer));
    return timer;
}
