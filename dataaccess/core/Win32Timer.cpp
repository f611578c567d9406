// The timer component on its own hidden window.

#include "dataaccess/core/Win32Timer.h"

#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"

const Char* const Win32TimerWindowClass = u"TOraAlerterWindow";

namespace {

constexpr UINT_PTR TimerId = 1;

[[maybe_unused]] const bool timerPublished = PublishProperties(TWin32Timer::StaticClass(), {
    PublishedProperty(u"Enabled", &TWin32Timer::Enabled, &TWin32Timer::SetEnabled).Default(true),
    PublishedProperty(u"Interval", &TWin32Timer::Interval, &TWin32Timer::SetInterval).Default(1000),
});

// The class must run this procedure: a class of that name registered by someone else with
// another procedure is replaced, and when it cannot be (its windows still exist) the timer
// is refused rather than handing this component to a foreign procedure.
void RegisterTimerClass() {
    WNDCLASSEX existing;
    if (GetClassInfoEx(nullptr, Win32TimerWindowClass, &existing)) {
        if (existing.lpfnWndProc == &TWin32Timer::WndProc) return;
        UnregisterClass(Win32TimerWindowClass, nullptr);
    }
    WNDCLASSEX wc;
    wc.lpfnWndProc = &TWin32Timer::WndProc;
    wc.lpszClassName = Win32TimerWindowClass;
    if (!RegisterClassEx(&wc)) throw EOutOfResources(u"Error creating window class");
}

}  // namespace

TWin32Timer::TWin32Timer(TComponent* AOwner) : TComponent(AOwner) {
    RegisterTimerClass();
    FWindowHandle = CreateWindowEx(WS_EX_TOOLWINDOW, Win32TimerWindowClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                   nullptr, nullptr, nullptr);
    if (!FWindowHandle) throw EOutOfResources(u"Error creating window");
    SetWindowLongPtr(FWindowHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TWin32Timer::~TWin32Timer() {
    if (!FWindowHandle) return;
    FEnabled = false;
    KillTimer(FWindowHandle, TimerId);
    // Whatever the window still receives must not reach a component that is going away.
    SetWindowLongPtr(FWindowHandle, GWLP_USERDATA, 0);
    DestroyWindow(FWindowHandle);
    FWindowHandle = nullptr;
}

void TWin32Timer::UpdateTimer() {
    KillTimer(FWindowHandle, TimerId);
    if (FInterval != 0 && FEnabled && FOnTimer) {
        if (!SetTimer(FWindowHandle, TimerId, FInterval, nullptr))
            throw EOutOfResources(u"Not enough timers available");
    }
}

void TWin32Timer::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    UpdateTimer();
}

void TWin32Timer::SetInterval(Cardinal Value) {
    if (FInterval == Value) return;
    FInterval = Value;
    UpdateTimer();
}

void TWin32Timer::SetOnTimer(TNotifyEvent Value) {
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TWin32Timer::Timer() {
    if (FOnTimer) FOnTimer(this);
}

LRESULT TWin32Timer::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_TIMER) return DefWindowProc(hwnd, message, wParam, lParam);
    auto* timer = reinterpret_cast<TWin32Timer*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (!timer) return 0;
    // An error of the handler is the application's to report; the timer keeps running.
    try {
        timer->Timer();
    } catch (...) {
        Application->HandleException(timer);
    }
    return 0;
}
