/*
 * Checks timers, the message clock and the fixed system metrics. The timer tests set a timer, move
 * the test clock by hand and pump messages, so no test has to wait in real time. Window timers are
 * seen as WM_TIMER entries in the fixture's log, callback timers through the calls that Fired
 * records. The last test switches between test clock and system clock itself.
 */
#include "WindowsTestSupport.h"

#include "platform/rtl/Threads.h"
#include "platform/win/SysMetrics.h"

#include <thread>

namespace {

using WindowsTimers = WindowsTest;

// A timer callback is a plain function with no pointer to a test object, so the calls are kept in
// a static list that a test must clear before use.
struct Fired {
    static inline std::vector<std::pair<UINT_PTR, DWORD>> calls;
    static void Proc(HWND, UINT, UINT_PTR id, DWORD time) { calls.push_back({id, time}); }
};

TEST_F(WindowsTimers, WindowTimersFireOnTheTestClockOncePerRetrieval) {
    HWND h = Top(0, 0, 10, 10);
    Pump();
    EXPECT_EQ(SetTimer(h, 7, 100, nullptr), 7u);
    Log.clear();
    // 99 of the 100 ms: nothing may fire yet, and the single step that follows makes the timer
    // due.
    AdvanceTestClock(99);
    Pump();
    EXPECT_TRUE(Only({WM_TIMER}).empty());
    AdvanceTestClock(1);
    Pump();
    EXPECT_EQ(Only({WM_TIMER}, h), std::vector<UINT>{WM_TIMER});
    EXPECT_EQ(Log.back().wParam, 7u);
    // A late read still gives one message; the next one is an interval after the read.
    Log.clear();
    AdvanceTestClock(350);
    Pump();
    EXPECT_EQ(Only({WM_TIMER}).size(), 1u);
    AdvanceTestClock(100);
    Pump();
    // The log was not cleared in between, so 2 is the late message plus one new one.
    EXPECT_EQ(Only({WM_TIMER}).size(), 2u);
    MSG msg;
    AdvanceTestClock(100);
    // PM_NOREMOVE leaves the timer message pending, so the last check below shows that KillTimer
    // takes it away as well.
    ASSERT_TRUE(PeekMessage(&msg, h, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    EXPECT_EQ(GetMessageTime(), static_cast<LONG>(WindowClockMs()));
    EXPECT_TRUE(KillTimer(h, 7));
    EXPECT_FALSE(KillTimer(h, 7));
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

TEST_F(WindowsTimers, CallbacksRunThroughDispatchAndWindowlessTimersGetTheirOwnIds) {
    Fired::calls.clear();
    // Without a window the passed id is not used; the returned one is needed to kill the timer
    // later.
    UINT_PTR a = SetTimer(nullptr, 0, 50, Fired::Proc);
    UINT_PTR b = SetTimer(nullptr, 0, 50, Fired::Proc);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    AdvanceTestClock(50);
    Pump();
    ASSERT_EQ(Fired::calls.size(), 2u);
    EXPECT_EQ(Fired::calls[0].second, static_cast<DWORD>(WindowClockMs()));
    KillTimer(nullptr, a);
    KillTimer(nullptr, b);
    // A WM_TIMER carrying an address that is no live timer's callback is not called.
    MSG forged{nullptr, WM_TIMER, a, reinterpret_cast<LPARAM>(&Fired::Proc), 0, {}};
    Fired::calls.clear();
    // The message names timer a, which has just been killed, so its address no longer belongs to a
    // live timer.
    DispatchMessage(&forged);
    EXPECT_TRUE(Fired::calls.empty());
}

TEST_F(WindowsTimers, TimersDieWithTheirWindowAndIntervalsAreBounded) {
    HWND h = Top(0, 0, 10, 10);
    SetTimer(h, 1, 0, nullptr);  // raised to the minimum
    AdvanceTestClock(USER_TIMER_MINIMUM);
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    // The timer is due and still unread here, so destroying the window must drop both the timer
    // and its message.
    DestroyWindow(h);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    EXPECT_FALSE(KillTimer(h, 1));
}

TEST_F(WindowsTimers, GetMessageWaitsForTheClock) {
    HWND h = Top(0, 0, 10, 10);
    Pump();
    SetTimer(h, 3, 1000, nullptr);
    // The clock may advance before or during the wait. Either way the message arrives, because the
    // timer was set before the thread started.
    std::thread advancer([] { AdvanceTestClock(1000); });
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, WM_TIMER, WM_TIMER));
    advancer.join();
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(WindowsTimers, PinnedSystemFacts) {
    struct Metric {
        int index;
        int value;
    };
    // An index that is not known, such as 9999, answers 0.
    for (Metric m : {Metric{SM_CXSCREEN, 1920}, Metric{SM_CYSCREEN, 1080}, Metric{SM_CXVSCROLL, 16},
                     Metric{SM_CYHSCROLL, 16}, Metric{SM_CXEDGE, 2}, Metric{SM_CXBORDER, 1}, Metric{SM_CYCAPTION, 19},
                     Metric{SM_CXDOUBLECLK, 4}, Metric{SM_CXDRAG, 4}, Metric{9999, 0}})
        EXPECT_EQ(GetSystemMetrics(m.index), m.value) << m.index;
    TRect work;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    // The work area is 30 pixels shorter than the 1080-pixel screen.
    EXPECT_EQ(work, Rect(0, 0, 1920, 1050));
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_EQ(lines, 3u);
    BOOL animation = TRUE;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETMENUANIMATION, 0, &animation, 0));
    EXPECT_FALSE(animation);
    NONCLIENTMETRICS ncm;
    // The shorter size leaves out the last int of the structure, and the call must accept it.
    ncm.cbSize = sizeof(NONCLIENTMETRICS) - sizeof(int);  // the older, shorter form
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, ncm.cbSize, &ncm, 0));
    EXPECT_EQ(ncm.iScrollWidth, 16);
    EXPECT_EQ(String(ncm.lfMessageFont.lfFaceName), u"Tahoma");
    ncm.cbSize = 12;  // too small to hold the answer
    EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 12, &ncm, 0));
    EXPECT_FALSE(SystemParametersInfo(SPI_GETWORKAREA, 0, nullptr, 0));
    // The point lies outside the 1920 by 1080 screen: asking for the nearest monitor still finds
    // one, while DEFAULTTONULL gives null.
    HMONITOR m = MonitorFromPoint({5000, 5000}, MONITOR_DEFAULTTONEAREST);
    EXPECT_EQ(MonitorFromPoint({5000, 5000}, MONITOR_DEFAULTTONULL), nullptr);
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfo(m, &info));
    EXPECT_EQ(info.rcWork, work);
    EXPECT_EQ(MonitorFromWindow(Top(10, 10, 10, 10), MONITOR_DEFAULTTONULL), m);
    // A made-up handle value must be refused.
    EXPECT_FALSE(GetMonitorInfo(reinterpret_cast<HMONITOR>(NativeUInt(1)), &info));
}

}  // namespace

namespace {

TEST(TestClockTest, TickCountFollowsTheTestClock) {
    UseTestClock(1000);
    EXPECT_EQ(GetTickCount64(), 1000u);
    AdvanceTestClock(250);
    EXPECT_EQ(GetTickCount(), 1250u);
    // Ends the test clock, so that the readings below come from the system clock and may only stay
    // equal or grow.
    UseSystemClock();
    UInt64 before = GetTickCount64();
    EXPECT_NE(before, 1250u);
    EXPECT_GE(GetTickCount64(), before);
}

}  // namespace
