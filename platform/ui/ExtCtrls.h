#pragma once
// TTimer: a component that raises OnTimer every Interval milliseconds while it is enabled,
// through a window timer, so it runs in the application's message loop.

#include "platform/ui/Controls.h"

class TTimer : public TComponent {
    QV_CLASS(TTimer, TComponent)
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value);
    // Milliseconds; 0 stops the timer.
    Cardinal Interval() const { return interval_; }
    void SetInterval(Cardinal Value);
    // A timer without a handler does not run.
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent Value);

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    void WndProc(TMessage& Message);

    HWND window_ = nullptr;
    bool enabled_ = true;
    bool running_ = false;
    Cardinal interval_ = 1000;
    TNotifyEvent onTimer_;
};
