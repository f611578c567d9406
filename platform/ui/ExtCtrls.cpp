// TTimer over a hidden window's timer.

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"

#include "platform/win/Timers.h"

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    window_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
}

TTimer::~TTimer() {
    enabled_ = false;
    if (window_) {
        // The timer belongs to the window, so it is stopped while the window still exists.
        if (running_) KillTimer(window_, 1);
        DeallocateHWnd(window_);
    }
}

// Stops a running timer before deciding whether to start one, so a new interval or handler begins
// a fresh period.
void TTimer::UpdateTimer() {
    if (!window_) return;
    if (running_) {
        KillTimer(window_, 1);
        running_ = false;
    }
    if (interval_ == 0 || !enabled_ || !onTimer_) return;
    if (!SetTimer(window_, 1, interval_, nullptr)) throw EOutOfResources(u"Not enough timers available");
    // Set only after SetTimer succeeds; when it throws, running_ stays false and no later call
    // kills a timer that never started.
    running_ = true;
}

void TTimer::SetEnabled(bool Value) {
    if (enabled_ == Value) return;
    enabled_ = Value;
    UpdateTimer();
}

void TTimer::SetInterval(Cardinal Value) {
    if (interval_ == Value) return;
    interval_ = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
    onTimer_ = std::move(Value);
    UpdateTimer();
}

void TTimer::Timer() {
    if (onTimer_) onTimer_(this);
}

void TTimer::WndProc(TMessage& Message) {
    if (Message.Msg != WM_TIMER) {
        Message.Result = DefWindowProc(window_, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    // A failing handler is reported and the timer keeps running.
    try {
        // A WM_TIMER message may still be queued when the timer is stopped, so enabled_ is tested
        // again here.
        if (enabled_) Timer();
    } catch (...) {
        Application->HandleException(this);
    }
}
