#pragma once
// A timer component that needs no form: it keeps a hidden window of its own, of the window
// class "TOraAlerterWindow", and raises OnTimer from that window's WM_TIMER on the thread
// that created it, in that thread's message loop.

#include "platform/rtl/Component.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"
#include "platform/win/Messages.h"

class TWin32Timer : public TComponent {
    QV_CLASS(TWin32Timer, TComponent)

    // Raises EOutOfResources when the hidden window cannot be made.
    explicit TWin32Timer(TComponent* AOwner);
    ~TWin32Timer() override;

    // The timer runs while it is enabled, its interval is not 0 and OnTimer is assigned.
    // Changing any of them restarts it; EOutOfResources "Not enough timers available" when
    // the window system refuses the timer.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Milliseconds.
    Cardinal Interval() const { return FInterval; }
    void SetInterval(Cardinal Value);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);

    HWND WindowHandle() const { return FWindowHandle; }

    // The window procedure of the class; the component sits in the window's user data.
    static LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Calls OnTimer with this component as sender.
    virtual void Timer();

private:
    void UpdateTimer();

    HWND FWindowHandle = nullptr;
    bool FEnabled = true;
    Cardinal FInterval = 1000;
    TNotifyEvent FOnTimer;
};

// The name of the hidden window's class.
extern const Char* const Win32TimerWindowClass;
