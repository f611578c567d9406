/*
 * Drives a hidden window whose messages arrive at a virtual method, and the timers that share one
 * such window. Time stands still until a test moves it with AdvanceTestClock, and ticks are looked
 * at after Pump has dispatched the queued messages, so a test advances first, pumps next and then
 * checks. The clock, the error handler and the timer window live outside the test objects, so what
 * a test changes there has to be put back.
 */
#include "controls/core/cxMessageWindow.h"

#include "platform/ui/Forms.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class MessageWindowTest : public testing::Test {
protected:
    void SetUp() override { UseTestClock(1000); }
    void TearDown() override {
        // The handler set in a test captures that test's locals by reference, so it has to go
        // before another test raises an error.
        Application->SetOnException(nullptr);
        UseSystemClock();
    }

    // PeekMessage does not wait, so the loop ends as soon as the queue is empty, and PM_REMOVE
    // keeps a message from being dispatched twice.
    static void Pump() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
};

class TRecordingWindow : public TcxMessageWindow {
public:
    std::vector<UINT> seen;

protected:
    void HandleWindowMessage(TMessage& Message) override {
        seen.push_back(Message.Msg);
        if (Message.Msg == WM_USER + 1) throw Exception(u"failed in the window");
        if (Message.Msg == WM_USER) {
            Message.Result = 42;
            return;
        }
        TcxMessageWindow::HandleWindowMessage(Message);
    }
};

}  // namespace

TEST_F(MessageWindowTest, MessagesReachTheVirtualMethodAndErrorsTheApplication) {
    String shown;
    Application->SetOnException([&](TObject*, const std::exception& e) {
        shown = static_cast<const Exception&>(e).Message();
    });
    auto window = std::make_unique<TRecordingWindow>();
    const HWND handle = window->Handle();
    ASSERT_TRUE(IsWindow(handle));
    EXPECT_FALSE(IsWindowVisible(handle));
    EXPECT_EQ(SendMessage(handle, WM_USER, 0, 0), 42);
    SetWindowText(handle, u"name");  // the default procedure keeps the text
    Char text[8] = {};
    EXPECT_EQ(GetWindowText(handle, text, 8), 4);
    // The exception stops at the window: the sender gets 0 and the application's handler gets the
    // text.
    EXPECT_EQ(SendMessage(handle, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(shown, u"failed in the window");
    EXPECT_EQ(window->seen.front(), WM_USER);
    window.reset();
    EXPECT_FALSE(IsWindow(handle));
}

TEST_F(MessageWindowTest, ATimerStartsOnlyWithAHandlerAndManyShareOneWindow) {
    std::vector<std::pair<int, Int64>> ticks;
    auto handlerFor = [&](int n) { return [&ticks, n](TObject*) { ticks.push_back({n, Int64(WindowClockMs())}); }; };
    std::unique_ptr<TcxTimer> silent(new TcxTimer(nullptr));
    EXPECT_TRUE(silent->Enabled());
    EXPECT_EQ(silent->Interval(), 1000u);
    silent->SetInterval(100);
    EXPECT_FALSE(silent->Running());  // no handler, whatever Enabled and Interval say

    std::unique_ptr<TcxTimer> a(NewTimerComponent(100, true, handlerFor(1)));
    std::unique_ptr<TcxTimer> b(NewTimerComponent(250, true, handlerFor(2)));
    std::unique_ptr<TcxTimer> c(NewTimerComponent(100, false, handlerFor(3)));
    EXPECT_TRUE(a->Running());
    EXPECT_FALSE(c->Running());
    // Enabled was already true, so the missing handler was all that held this timer back.
    silent->SetOnTimer(handlerFor(4));
    EXPECT_TRUE(silent->Running());
    // Steps of 50 ms land exactly on 250, so timer 2's tick is stamped 1250.
    for (int i = 0; i < 5; ++i) {
        AdvanceTestClock(50);
        Pump();
    }
    // After 250 ms: timers 1 and 4 every 100 ms, timer 2 once, timer 3 never.
    const std::vector<std::pair<int, Int64>> expected{{1, 1100}, {4, 1100}, {1, 1200}, {4, 1200}, {2, 1250}};
    std::vector<std::pair<int, Int64>> sorted = ticks;
    std::stable_sort(sorted.begin(), sorted.end(), [](auto& x, auto& y) { return x.second < y.second; });
    EXPECT_EQ(sorted.size(), expected.size());
    // Timers due at the same moment may tick in either order; equal sizes and distinct expected
    // pairs make this search an exact match.
    for (auto& e : expected) EXPECT_NE(std::find(sorted.begin(), sorted.end(), e), sorted.end()) << e.first;
    ASSERT_NE(cxTimerWindow(), nullptr);
}

TEST_F(MessageWindowTest, IntervalChangesRestartOnlyWhenTheyChangeSomething) {
    int ticks = 0;
    std::unique_ptr<TcxTimer> t(NewTimerComponent(1000, true, [&](TObject*) { ++ticks; }));
    AdvanceTestClock(600);
    Pump();
    t->SetInterval(1000);  // same value: the running period goes on
    t->SetInterval(0);     // ignored
    EXPECT_EQ(t->Interval(), 1000u);
    // 600 + 400 completes the first period; a restart at 600 would have put the tick at 1600.
    AdvanceTestClock(400);
    Pump();
    EXPECT_EQ(ticks, 1);
    // This is 1600 ms in, with the next tick due at 2000. The new interval moves it to 2100, so
    // nothing comes at 2000.
    AdvanceTestClock(600);
    t->SetInterval(500);  // a new value restarts the period from now
    AdvanceTestClock(400);
    Pump();
    EXPECT_EQ(ticks, 1);
    AdvanceTestClock(100);
    Pump();
    EXPECT_EQ(ticks, 2);
    t->SetEnabled(false);
    EXPECT_FALSE(t->Running());
    AdvanceTestClock(2000);
    Pump();
    EXPECT_EQ(ticks, 2);
}

TEST_F(MessageWindowTest, ATickQueuedForAStoppedOrDestroyedTimerIsDropped) {
    int ticks = 0;
    auto* t = NewTimerComponent(100, true, [&](TObject*) { ++ticks; });
    const HWND window = cxTimerWindow()->Handle();
    const auto id = reinterpret_cast<WPARAM>(t);
    PostMessage(window, WM_TIMER, id, 0);
    Pump();
    EXPECT_EQ(ticks, 1);  // a live timer's tick
    PostMessage(window, WM_TIMER, id, 0);
    // The message posted above is still queued here and carries the timer's address as a plain
    // number.
    delete t;
    Pump();  // the stale tick finds no timer (and touches no freed memory)
    EXPECT_EQ(ticks, 1);
}

TEST_F(MessageWindowTest, AfterTheUnitStopsNoTimerWindowIsMade) {
    cxMessageWindowFinalization();
    EXPECT_EQ(cxTimerWindow(), nullptr);
    int ticks = 0;
    std::unique_ptr<TcxTimer> t(NewTimerComponent(100, true, [&](TObject*) { ++ticks; }));
    EXPECT_FALSE(t->Running());
    cxMessageWindowInitialization();
    // The value differs from 100 because setting the same interval would not restart the timer.
    t->SetInterval(50);
    EXPECT_TRUE(t->Running());
    AdvanceTestClock(50);
    Pump();
    EXPECT_EQ(ticks, 1);
}
