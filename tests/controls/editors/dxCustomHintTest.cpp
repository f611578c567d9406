// The library hint window's animation and placement, and the hint style controllers taking
// the application's hints over and giving them back.

#include "controls/editors/dxCustomHint.h"
#include "controls/lookandfeel/cxControls.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Timers.h"
#include "platform/win/WindowAnimation.h"

#include <gtest/gtest.h>

namespace {

// Runs hint windows directly, without a control or pointer, to see which animation they request
// and where they are placed, and then runs style controllers against the global Application and
// HintWindowClass. Time comes from a test clock and animation requests are read from a record, so
// nothing has to be waited for or watched. The two small subclasses note what reaches them: a
// controller creates the style, and the style names the window class to use.
class TTestHintWindow : public TcxCustomHintWindow {
    QV_CLASS(TTestHintWindow, TcxCustomHintWindow)
    explicit TTestHintWindow(TComponent* AOwner) : TcxCustomHintWindow(AOwner) {}
    // Only records the call and never activates the window, so a test can check what the
    // controller passes on without a hint appearing.
    void ShowHintAt(Integer X, Integer Y, Integer, const String& AHint, const String&) override {
        shownAt = {X, Y};
        shownHint = AHint;
    }
    TPoint shownAt{-1, -1};
    String shownHint;
};

class TTestHintStyle : public TcxCustomHintStyle {
    QV_CLASS(TTestHintStyle, TcxCustomHintStyle)
    explicit TTestHintStyle(TPersistent* AOwner) : TcxCustomHintStyle(AOwner) {}
    TClass GetHintWindowClass() override { return TTestHintWindow::StaticClass(); }
    // Appends instead of replacing, so the final text shows in which order the style and the event
    // handler ran.
    void AdjustHintInfo(String& HintStr, bool&, THintInfo&) override { HintStr += u" (styled)"; }
    void HintStyleChanged(TcxCustomHintStyleController*) override { ++changes; }
    void ControllerDestroying(TcxCustomHintStyleController*) override { ++destroyings; }
    // Counters and not flags, so a notification delivered twice to one listener is noticed.
    Integer changes = 0, destroyings = 0;
};

class dxCustomHintTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(100000);
        ResetWindowAnimationRecord();
        // For these two settings the value itself travels in the pointer argument, hence the cast
        // of 1; nullptr in TearDown switches them off.
        SystemParametersInfo(SPI_SETTOOLTIPANIMATION, 0, reinterpret_cast<void*>(1), 0);
        SystemParametersInfo(SPI_SETTOOLTIPFADE, 0, reinterpret_cast<void*>(1), 0);
    }
    void TearDown() override {
        SystemParametersInfo(SPI_SETTOOLTIPANIMATION, 0, nullptr, 0);
        SystemParametersInfo(SPI_SETTOOLTIPFADE, 0, nullptr, 0);
        UseSystemClock();
    }
};

TEST_F(dxCustomHintTest, AnimationDependsOnTextLengthRestSystemSettingsAndStyle) {
    struct TAnimationCase {
        const char* name;
        std::size_t length;
        UInt64 rest;
        bool tooltipAnimation, fade;
        TcxHintAnimationStyle style;
        DWORD flags;  // 0: not animated
    };
    // The rows pin down the limits: fewer than 100 characters and more than 250 ms since the last
    // hint. The automatic style takes the fade when the system has it on and slides otherwise. The
    // tooltip animation setting overrules an explicit style too, as the seventh row shows.
    const TAnimationCase cases[] = {
        {"99 characters, faded", 99, 1000, true, true, cxhaAuto, 0x80000 | 0x40000},
        {"100 characters", 100, 1000, true, true, cxhaAuto, 0},
        {"250 ms after the last hint", 10, 250, true, true, cxhaAuto, 0},
        {"251 ms after the last hint", 10, 251, true, true, cxhaAuto, 0x80000 | 0x40000},
        {"no fade: slides down", 10, 1000, true, false, cxhaAuto, 0x4 | 0x40000},
        {"tooltip animation off", 10, 1000, false, true, cxhaAuto, 0},
        {"tooltip animation off, explicit style", 10, 1000, false, true, cxhaSlideFromLeft, 0},
        {"explicit style", 10, 1000, true, true, cxhaSlideFromCenter, 0x10 | 0x40000},
        {"no animation asked", 10, 1000, true, true, cxhaNone, 0},
    };
    for (const TAnimationCase& c : cases) {
        SCOPED_TRACE(c.name);
        SystemParametersInfo(SPI_SETTOOLTIPANIMATION, 0, reinterpret_cast<void*>(UINT_PTR(c.tooltipAnimation)), 0);
        SystemParametersInfo(SPI_SETTOOLTIPFADE, 0, reinterpret_cast<void*>(UINT_PTR(c.fade)), 0);
        TcxBaseHintWindow window(nullptr);
        window.SetAnimationStyle(c.style);
        window.SetAnimationDelay(150);
        // This first hint only sets the moment from which the rest is counted.
        window.ActivateHint(Bounds(100, 100, 80, 20), u"first");
        AdvanceTestClock(c.rest);
        // Clears what the first hint recorded, so the count and flags below belong to the second
        // one alone.
        ResetWindowAnimationRecord();
        window.ActivateHint(Bounds(100, 100, 80, 20), String(c.length, u'h'));
        EXPECT_EQ(LastWindowAnimation().Count, c.flags ? 1 : 0);
        EXPECT_EQ(LastWindowAnimation().Flags, c.flags);
        if (c.flags) {
            EXPECT_EQ(LastWindowAnimation().Time, 150u);
            EXPECT_EQ(LastWindowAnimation().Window, window.Handle());
        }
        // The window must be visible in the cases without animation as well.
        EXPECT_TRUE(IsWindowVisible(window.Handle()));
    }
}

TEST_F(dxCustomHintTest, AHintAtTheRightEdgeStaysInTheWorkArea) {
    TRect workArea;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &workArea, 0);
    TcxBaseHintWindow window(nullptr);
    // The window would stick out by 110 pixels to the right and 25 below, so it is moved by just
    // that much and keeps its size.
    window.SetBounds(workArea.Right - 10, workArea.Bottom - 5, 120, 30);
    EXPECT_EQ(window.Left(), workArea.Right - 120);
    EXPECT_EQ(window.Top(), workArea.Bottom - 30);
    // Each direction is corrected on its own: the left edge is pulled in by 50 while the top,
    // already inside, stays.
    window.SetBounds(workArea.Left - 50, workArea.Top + 10, 120, 30);
    EXPECT_EQ(window.Left(), workArea.Left);
    EXPECT_EQ(window.Top(), workArea.Top + 10);
}

TEST_F(dxCustomHintTest, StyleControllersTakeTheApplicationsHintsAndTheLastOneGivesThemBack) {
    ASSERT_NE(cxHintController(), nullptr);
    Integer savedCalls = 0;
    // Installed before the first controller exists, since that one takes over the handler present
    // at the time and the last one restores it.
    Application->SetOnShowHint([&](String&, bool&, THintInfo&) { ++savedCalls; });
    const TClass savedClass = HintWindowClass;
    {
        TcxCustomHintStyleController first(nullptr, TTestHintStyle::StaticClass());
        ASSERT_NE(first.HintWindow(), nullptr);
        EXPECT_EQ(HintWindowClass, TTestHintWindow::StaticClass());
        String caption = u"unset";
        first.SetOnShowHintEx([&](TObject*, String& ACaption, String& HintStr, bool&, THintInfo&) {
            ACaption = u"Caption";
            HintStr += u"!";
        });
        {
            TcxCustomHintStyleController second(nullptr, TTestHintStyle::StaticClass());
            // Leaves first as the controller that serves hints whose control has none of its own,
            // though second was created later.
            second.SetGlobal(false);
            EXPECT_EQ(cxHintController()->ControllerCount(), 2);
            String hint = u"hint";
            bool canShow = true;
            // Left without a hint control, which is what sends the call to the global controller.
            THintInfo info;
            Application->OnShowHint()(hint, canShow, info);
            // The style adds its suffix first and the controller's handler its mark after it:
            // "hint", then "hint (styled)", then "hint (styled)!".
            EXPECT_EQ(hint, u"hint (styled)!") << "the global controller serves a control without one";
            EXPECT_EQ(first.HintWindow()->Caption(), u"Caption");
            EXPECT_EQ(info.HintWindowClass, TTestHintWindow::StaticClass());
            EXPECT_EQ(savedCalls, 1) << "the application's own handler still runs";
        }
        EXPECT_EQ(cxHintController()->ControllerCount(), 1);
        // One controller remains, so the application's hints stay taken over.
        EXPECT_EQ(HintWindowClass, TTestHintWindow::StaticClass());
    }
    EXPECT_EQ(cxHintController()->ControllerCount(), 0);
    EXPECT_EQ(HintWindowClass, savedClass);
    String hint = u"plain";
    bool canShow = true;
    THintInfo info;
    ASSERT_TRUE(bool(Application->OnShowHint()));
    Application->OnShowHint()(hint, canShow, info);
    // Neither suffix is added any more, so the style and the controller's handler are both out of
    // the path.
    EXPECT_EQ(hint, u"plain");
    EXPECT_EQ(savedCalls, 2) << "the application's handler is back";
    // The handler refers to the local savedCalls, so it is removed before that goes out of scope.
    Application->SetOnShowHint(nullptr);
}

TEST_F(dxCustomHintTest, PausesReachTheApplicationOutsideUpdatesAndListenersHearOfChanges) {
    // Declared ahead of the controller and therefore destroyed after it: the controller still
    // notifies its listeners when it is destroyed.
    TTestHintStyle listener(nullptr);
    TcxCustomHintStyleController controller(nullptr, TTestHintStyle::StaticClass());
    controller.BeginUpdate();
    controller.SetHintPause(700);
    controller.SetHintHidePause(4000);
    // Between BeginUpdate and EndUpdate the new values are held back; EndUpdate hands them over
    // together.
    EXPECT_NE(Application->HintPause(), 700);
    controller.EndUpdate();
    EXPECT_EQ(Application->HintPause(), 700);
    EXPECT_EQ(Application->HintHidePause(), 4000);
    EXPECT_EQ(Application->HintShortPause(), 50);

    controller.AddListener(&listener);
    // Adding the same listener twice keeps one entry; otherwise the change below would be counted
    // twice.
    controller.AddListener(&listener);
    EXPECT_EQ(controller.ListenerCount(), 1);
    // Calls the style's change event by hand, to show that the controller passes it on to its
    // listeners.
    controller.HintStyle()->OnChanged()(controller.HintStyle());
    EXPECT_EQ(listener.changes, 1);

    controller.ShowHint(10, 20, 100, u"text", u"");
    auto* window = static_cast<TTestHintWindow*>(controller.HintWindow());
    EXPECT_EQ(window->shownAt, (TPoint{10, 20}));
    EXPECT_EQ(window->shownHint, u"text");

    RegisterHintStyleClass(TTestHintStyle::StaticClass());
    // A name that is not registered leaves the controller with neither a style nor a window, so
    // both pointers can be null afterwards.
    controller.SetHintStyleClassName(u"Unknown");
    EXPECT_EQ(controller.HintStyle(), nullptr);
    EXPECT_EQ(controller.HintWindow(), nullptr);
    controller.SetHintStyleClassName(u"TTestHintStyle");
    EXPECT_NE(controller.HintWindow(), nullptr);
    UnregisterHintStyleClass(TTestHintStyle::StaticClass());
    // One from the event raised by hand, one from the unknown class name and one from the
    // registered name make three.
    EXPECT_EQ(listener.changes, 3) << "each change of the style class is heard";
    // The pauses live in the global Application, so the test sets them again for those that
    // follow.
    Application->SetHintPause(500);
    Application->SetHintHidePause(2500);
}

TEST_F(dxCustomHintTest, ListenersHearTheControllerGo) {
    // Both outlive the controller's block, so their counters can be read after it has gone.
    TTestHintStyle a(nullptr), b(nullptr);
    {
        TcxCustomHintStyleController controller(nullptr, TTestHintStyle::StaticClass());
        controller.AddListener(&a);
        controller.AddListener(&b);
        // A removed listener hears nothing, not even the end of the controller.
        controller.RemoveListener(&b);
    }
    EXPECT_EQ(a.destroyings, 1);
    EXPECT_EQ(b.destroyings, 0);
}

}  // namespace
