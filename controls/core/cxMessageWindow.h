#pragma once
// Hidden utility windows whose messages reach a virtual method, for services of the library
// that need messages without being controls; and the library's timer component, which ticks
// through one shared hidden window.

#include "controls/core/cxClasses.h"
#include "platform/ui/Controls.h"

class TcxMessageWindow : public TcxIUnknownObject {
    QV_CLASS(TcxMessageWindow, TcxIUnknownObject)

    TcxMessageWindow();
    ~TcxMessageWindow() override;

    HWND Handle() const { return handle_; }

protected:
    // The base answers what the system's default window procedure answers. An exception
    // raised here reaches the application's exception handler and the loop goes on.
    virtual void HandleWindowMessage(TMessage& Message);

private:
    HWND handle_ = nullptr;
};

class TcxTimer : public TComponent {
    QV_CLASS(TcxTimer, TComponent)

    explicit TcxTimer(TComponent* AOwner);
    ~TcxTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value);
    // Milliseconds; 0 is ignored.
    Cardinal Interval() const { return interval_; }
    void SetInterval(Cardinal Value);
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    // Any assignment restarts the timer.
    void SetOnTimer(TNotifyEvent Value);

    // Whether the system timer is set.
    bool Running() const { return running_; }

protected:
    virtual void DoTimer();

private:
    friend class TcxTimerWindow;
    void Start();
    void Stop();
    void Restart();
    UINT_PTR TimerID() const { return reinterpret_cast<UINT_PTR>(this); }

    bool enabled_ = true;
    Cardinal interval_ = 1000;
    TNotifyEvent onTimer_;
    bool running_ = false;
};

// A timer without owner, set in this order: Enabled, Interval, OnTimer; the caller frees it.
TcxTimer* NewTimerComponent(Cardinal AInterval, bool AEnabled, TNotifyEvent AOnTimer);

// The shared window every TcxTimer ticks through, created on first use; nil once its unit has
// stopped.
TcxMessageWindow* cxTimerWindow();

// Unit start-up and shut-down: after the shut-down the timer window and the live-timer list
// are gone and are not created again until the next start-up.
void cxMessageWindowInitialization();
void cxMessageWindowFinalization();
