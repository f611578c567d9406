// The timer component on its hidden window, driven by the window system's test clock: when
// it fires, what stops it, errors of its handler, and the window class it needs.

#include "dataaccess/core/Win32Timer.h"

#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class Win32TimerTest : public ::testing::Test {
protected:
    void SetUp() override { UseTestClock(1000); }
    void TearDown() override {
        Application->SetOnException(nullptr);
        EXPECT_EQ(WindowCount(), 0u) << "the timer's window outlived it";
        ResetWindowSystem();
        UseSystemClock();
    }
    // Moves the clock and runs the loop as the application would.
    void Pass(UInt64 ms) {
        AdvanceTestClock(ms);
        Application->ProcessMessages();
    }
    // Whether a timer of the window is due now or later: one that was killed never is.
    static bool TimerPending(HWND wnd, UInt64 within) {
        AdvanceTestClock(within);
        MSG msg;
        return PeekMessage(&msg, wnd, WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE;
    }
};

TEST_F(Win32TimerTest, HiddenWindowOfItsOwnClassAndDefaults) {
    auto* timer = new TWin32Timer(nullptr);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 1000u);
    HWND wnd = timer->WindowHandle();
    ASSERT_TRUE(IsWindow(wnd));
    EXPECT_FALSE(IsWindowVisible(wnd));
    Char name[64] = {};
    GetClassName(wnd, name, 64);
    EXPECT_EQ(String(name), u"TOraAlerterWindow");
    EXPECT_EQ(GetWindowLongPtr(wnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(timer));
    // Enabled, but without a handler nothing runs.
    EXPECT_FALSE(TimerPending(wnd, 5000));
    timer->Free();
    EXPECT_FALSE(IsWindow(wnd));
}

TEST_F(Win32TimerTest, FiresOnTheTestClockAndStops) {
    TWin32Timer timer(nullptr);
    std::vector<TObject*> senders;
    timer.SetInterval(100);
    timer.SetOnTimer([&](TObject* Sender) { senders.push_back(Sender); });
    Pass(99);
    EXPECT_EQ(senders.size(), 0u);
    Pass(1);
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], &timer);
    Pass(100);
    EXPECT_EQ(senders.size(), 2u);

    timer.SetEnabled(false);
    EXPECT_FALSE(TimerPending(timer.WindowHandle(), 1000));
    Pass(0);
    EXPECT_EQ(senders.size(), 2u);
    timer.SetEnabled(true);  // restarts: a whole interval from now
    Pass(50);
    EXPECT_EQ(senders.size(), 2u);
    Pass(50);
    EXPECT_EQ(senders.size(), 3u);

    timer.SetInterval(250);
    Pass(100);
    EXPECT_EQ(senders.size(), 3u);
    Pass(150);
    EXPECT_EQ(senders.size(), 4u);

    timer.SetOnTimer(nullptr);  // clearing the handler stops the timer
    EXPECT_FALSE(TimerPending(timer.WindowHandle(), 1000));
    timer.SetOnTimer([&](TObject* Sender) { senders.push_back(Sender); });  // assigning starts it
    Pass(250);
    EXPECT_EQ(senders.size(), 5u);
}

TEST_F(Win32TimerTest, IntervalZeroNeverFires) {
    TWin32Timer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(0);
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    for (bool enabled : {true, false, true}) {
        timer.SetEnabled(enabled);
        EXPECT_FALSE(TimerPending(timer.WindowHandle(), 10000));
        Pass(0);
    }
    EXPECT_EQ(ticks, 0);
    timer.SetInterval(10);
    Pass(10);
    EXPECT_EQ(ticks, 1);
}

TEST_F(Win32TimerTest, HandlerErrorsGoToTheApplicationAndTheTimerRuns) {
    TWin32Timer timer(nullptr);
    std::vector<std::pair<TObject*, std::string>> reported;
    Application->SetOnException([&](TObject* Sender, const std::exception& E) { reported.emplace_back(Sender, E.what()); });
    int ticks = 0;
    timer.SetInterval(20);
    timer.SetOnTimer([&](TObject*) {
        ++ticks;
        throw Exception(u"tick failed");
    });
    Pass(20);
    Pass(20);
    EXPECT_EQ(ticks, 2);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].first, &timer);
    EXPECT_EQ(reported[0].second, "tick failed");
}

TEST_F(Win32TimerTest, HandlerMayFreeItsTimer) {
    auto* timer = new TWin32Timer(nullptr);
    int ticks = 0;
    timer->SetInterval(10);
    timer->SetOnTimer([&](TObject*) {
        ++ticks;
        FreeAndNil(timer);
    });
    Pass(10);
    Pass(10);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(timer, nullptr);
}

TEST_F(Win32TimerTest, OwnerFreesTheTimerAndItsWindow) {
    auto* owner = new TComponent(nullptr);
    auto* timer = new TWin32Timer(owner);
    timer->SetInterval(10);
    timer->SetOnTimer([](TObject*) {});
    HWND wnd = timer->WindowHandle();
    owner->Free();
    EXPECT_FALSE(IsWindow(wnd));
    Pass(10);
}

LRESULT ForeignProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(Win32TimerTest, ClassOfTheSameNameWithAnotherProcedure) {
    WNDCLASSEX wc;
    wc.lpfnWndProc = ForeignProc;
    wc.lpszClassName = u"TOraAlerterWindow";
    UnregisterClass(u"TOraAlerterWindow", nullptr);  // left by earlier timers, without windows
    ASSERT_NE(RegisterClassEx(&wc), 0);
    {
        // Replaced while it has no windows.
        TWin32Timer timer(nullptr);
        int ticks = 0;
        timer.SetInterval(10);
        timer.SetOnTimer([&](TObject*) { ++ticks; });
        Pass(10);
        EXPECT_EQ(ticks, 1);
    }
    ASSERT_TRUE(UnregisterClass(u"TOraAlerterWindow", nullptr));
    ASSERT_NE(RegisterClassEx(&wc), 0);
    HWND foreign = CreateWindowEx(0, u"TOraAlerterWindow", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(foreign);
    // With a window of the foreign class alive the class cannot be replaced: refused, rather
    // than a timer whose ticks would go to another procedure.
    EXPECT_THROW(TWin32Timer(nullptr), EOutOfResources);
    DestroyWindow(foreign);
}

TEST_F(Win32TimerTest, RefusedTimerRaises) {
    TWin32Timer timer(nullptr);
    timer.SetInterval(10);
    std::string message;
    // The window belongs to this thread: another thread's timer request is refused.
    std::thread other([&] {
        try {
            timer.SetOnTimer([](TObject*) {});
        } catch (const EOutOfResources& e) {
            message = e.what();
        }
    });
    other.join();
    EXPECT_EQ(message, "Not enough timers available");
}

}  // namespace
