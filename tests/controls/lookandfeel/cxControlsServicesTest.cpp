// The control unit's process-wide services: library cursors, the system-information cache and
// its listeners, mouse-leave tracking, the nested hourglass, the main-thread wake-up and the
// unit's shut-down.

#include "ControlsTestSupport.h"

#include "platform/win/Cursors.h"
#include "platform/win/SysMetrics.h"

#include <vector>

namespace {

// Walks the 18 ids from 2100 to 2117. A missing id would come back as the fallback arrow, so
// comparing with the arrow catches a cursor that was never registered, and comparing with the
// earlier handles catches one loaded under two ids.
TEST(cxControlsCursors, EveryLibraryCursorIsInTheScreenList) {
    const HCURSOR arrow = Screen->Cursors(crArrow);
    std::vector<HCURSOR> seen;
    for (TCursor id = 2100; id <= 2117; ++id) {
        HCURSOR cursor = Screen->Cursors(id);
        EXPECT_NE(cursor, nullptr) << id;
        EXPECT_NE(cursor, arrow) << id << " is a picture of its own, not the fallback arrow";
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(cursor, &info)) << id;
        // GetIconInfo hands out bitmap copies that the caller owns, so both are deleted on each
        // pass. A monochrome cursor has no colour bitmap, hence the null checks.
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        // The handle is compared before it is added to the list, so it never meets itself.
        for (HCURSOR other : seen) EXPECT_NE(cursor, other) << id;
        seen.push_back(cursor);
    }
    EXPECT_EQ(CursorResourceId(Screen->Cursors(crcxHandPoint)), 32649) << "-2099 is the system hand";
}

class TRecordingSystemInfoListener : public TcxIUnknownObject, public IdxSystemInfoListener {
public:
    std::vector<Cardinal> codes;
    void SystemInfoChanged(Cardinal AParameter) override { codes.push_back(AParameter); }
};

// SendMessage returns only after the window has handled the message, so the recorded codes are
// complete without pumping. Of the four messages sent, two are recorded: the first carries code 0
// and the last comes after the listener was removed.
TEST(cxControlsSystemInfo, SettingChangesReachListenersExceptTheCodeZero) {
    TdxSystemInfo* info = GetSystemInfo();
    ASSERT_NE(info, nullptr);
    TRecordingSystemInfoListener listener;
    info->AddListener(&listener);
    SendMessage(info->Handle(), WM_SETTINGCHANGE, 0, 0);
    SendMessage(info->Handle(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
    SendMessage(info->Handle(), WM_SETTINGCHANGE, SPI_SETDROPSHADOW, 0);
    // The listener lives on the stack and is registered by address, so it has to be removed before
    // the test returns.
    info->RemoveListener(&listener);
    SendMessage(info->Handle(), WM_SETTINGCHANGE, SPI_SETDROPSHADOW, 0);
    EXPECT_EQ(listener.codes, (std::vector<Cardinal>{SPI_SETNONCLIENTMETRICS, SPI_SETDROPSHADOW}));

    NONCLIENTMETRICSW system;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 0, &system, 0));
    EXPECT_EQ(info->NonClientMetrics().iScrollWidth, system.iScrollWidth);
    EXPECT_EQ(info->NonClientMetrics().iCaptionHeight, system.iCaptionHeight);
    BOOL shadow = FALSE;
    SystemParametersInfo(SPI_GETDROPSHADOW, 0, &shadow, 0);
    EXPECT_EQ(info->IsDropShadow(), shadow != FALSE);
}

TEST(cxControlsSystemInfo, ParametersAreReadWithTheirSizes) {
    TdxSystemInfo* info = GetSystemInfo();
    LOGFONTW font;
    EXPECT_TRUE(info->GetParameter(SPI_GETICONTITLELOGFONT, font));
    EXPECT_NE(font.lfHeight, 0);
    NONCLIENTMETRICSW metrics;
    // The size is zeroed on purpose. Windows rejects this structure when its size field is wrong,
    // so the call can succeed only if GetParameter fills the field in itself.
    metrics.cbSize = 0;
    EXPECT_TRUE(info->GetParameter(SPI_GETNONCLIENTMETRICS, metrics)) << "the record's size is set first";
    UINT lines = 0;
    EXPECT_TRUE(info->GetParameter(SPI_GETWHEELSCROLLLINES, lines));
    EXPECT_EQ(static_cast<Integer>(lines), Mouse()->WheelScrollLines());
    EXPECT_FALSE(info->IsRemoteSession());
}

// The requests are counted: two begins bring the depth to 2, the first end to 1 with the hourglass
// still up, and the second to 0, which restores the crCross that was set before the first begin.
TEST(cxControlsHourglass, NestedRequestsKeepTheHourglassUntilTheLastEnd) {
    Screen->SetCursor(crCross);
    BeginHourglassCursor();
    BeginHourglassCursor();
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    EndHourglassCursor();
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    EndHourglassCursor();
    EXPECT_EQ(Screen->Cursor(), crCross);
    // A different cursor is set before the surplus end, so a second restore of the saved crCross
    // would show.
    Screen->SetCursor(crIBeam);
    EndHourglassCursor();
    EXPECT_EQ(Screen->Cursor(), crIBeam) << "an end at 0 does nothing";
    Screen->SetCursor(crDefault);
}

TEST(cxControlsSystemController, InsideALibraryTheWakeUpPostsAndRunsTheQueue) {
    int previousCalls = 0;
    // The counting handler stands in for the framework's own, so each call that gets through to
    // the previous handler is seen. It holds a reference to a local variable, which is why the
    // saved handler must be put back before the test ends.
    TNotifyEvent saved = SetWakeMainThread([&](TObject*) { ++previousCalls; });
    {
        TcxSystemController outside(false);
        GetWakeMainThread()(nullptr);
        EXPECT_EQ(previousCalls, 1) << "an executable keeps the framework's handler";
    }
    {
        // With true the controller installs its own wake-up handler for as long as it lives. The
        // count stays at 1 because the call now posts a message to the controller's window instead
        // of reaching the previous handler.
        TcxSystemController controller(true);
        GetWakeMainThread()(nullptr);
        EXPECT_EQ(previousCalls, 1);
        MSG msg;
        // The filter names a single message, so nothing else in the queue is disturbed. PM_REMOVE
        // takes it out, and the test then dispatches it by hand at the moment it chooses.
        ASSERT_TRUE(PeekMessage(&msg, controller.Handle(), DXM_SYNCHRONIZETHREADS, DXM_SYNCHRONIZETHREADS, PM_REMOVE));
        bool ran = false;
        TThread::Queue(nullptr, [&] { ran = true; });
        DispatchMessage(&msg);
        EXPECT_TRUE(ran) << "the posted message runs the synchronisation queue";
    }
    GetWakeMainThread()(nullptr);
    EXPECT_EQ(previousCalls, 2) << "the previous handler is back";
    SetWakeMainThread(saved);
}

// Trackers that record when they are told the mouse left; the second decides by point.
class TTrackingCaller : public TcxIUnknownObject, public IcxMouseTrackingCaller {
public:
    int left = 0;
    void MouseLeftArea() override { ++left; }
};

class TTrackingAreaCaller : public TcxIUnknownObject, public IcxMouseTrackingArea {
public:
    int left = 0;
    // Wide enough to answer "inside" for the points used here, so a leave reported with this
    // default must come from a check made before the area is asked.
    TRect area = Rect(-10000, -10000, 10000, 10000);
    void MouseLeftArea() override { ++left; }
    bool IsPointInCaller(const TPoint& APoint) override { return PtInRect(&area, APoint); }
};

class TLeaveRecorder : public TcxControl {
    QV_CLASS(TLeaveRecorder, TcxControl)
    explicit TLeaveRecorder(TComponent* AOwner) : TcxControl(AOwner) {}
    int leaves = 0;

protected:
    void DoMouseLeave(TControl* AControl) override {
        ++leaves;
        TcxControl::DoMouseLeave(AControl);
    }
};

using cxControlsMouseTracking = TControlsFormTest;

// The tracked bounds cover only 50 by 50 of a 100 by 80 control. Moving to x = 60 leaves the
// bounds but not the control, so the caller is told while the control gets no leave of its own.
TEST_F(cxControlsMouseTracking, LeavingTheBoundsEndsTheTrackingWithinATick) {
    auto* c = Child<TLeaveRecorder>(form, Bounds(10, 10, 100, 80));
    ShowForm();
    TTrackingCaller caller;
    MoveTo(c, {20, 20});
    BeginMouseTracking(c, Rect(0, 0, 50, 50), &caller);
    BeginMouseTracking(c, Rect(0, 0, 50, 50), &caller);
    EXPECT_EQ(MouseTrackingCount(), 1) << "a tracked caller is not tracked twice";
    Tick(10);
    EXPECT_EQ(caller.left, 0);
    MoveTo(c, {60, 20});
    Tick(10);
    EXPECT_EQ(caller.left, 1);
    EXPECT_EQ(c->leaves, 0) << "still inside the client area: no mouse-leave message";
    EXPECT_FALSE(IsMouseTracking(&caller));
    EXPECT_EQ(MouseTrackingCount(), 0);
}

TEST_F(cxControlsMouseTracking, ADisabledControlReportsTheLeaveAtOnce) {
    auto* c = Child<TLeaveRecorder>(form, Bounds(10, 10, 100, 80));
    ShowForm();
    TTrackingCaller caller;
    MoveTo(c, {20, 20});
    BeginMouseTracking(c, Rect(0, 0, 100, 80), &caller);
    // The pointer stays at (20, 20), well inside the bounds, so only the disabled state can end
    // the tracking.
    c->SetEnabled(false);
    Tick(10);
    EXPECT_EQ(caller.left, 1);
    EXPECT_GE(c->leaves, 1) << "a disabled control is sent CM_MOUSELEAVE";
    EXPECT_FALSE(IsMouseTracking(&caller));
}

TEST_F(cxControlsMouseTracking, TheWindowTreeAndTheCaptureComeBeforeTheCallersArea) {
    auto* c = Child<TLeaveRecorder>(form, Bounds(10, 10, 200, 150));
    auto* child = Child<TLeaveRecorder>(c, Bounds(100, 10, 80, 80));
    ShowForm();
    TTrackingAreaCaller caller;
    MoveTo(c, {20, 20});
    // The pointer at (20, 20) is already outside these 10 by 10 bounds. If the bounds counted for
    // a caller that has an area, the next tick would report a leave.
    BeginMouseTracking(c, Rect(0, 0, 10, 10), &caller);
    MoveTo(child, {10, 10});
    Tick(10);
    EXPECT_EQ(caller.left, 0) << "a child window of the control is inside; the area, not the bounds, decides";

    SetCapture(c->Handle());
    InjectMouseMove({0, 0});
    Pump();
    Tick(10);
    EXPECT_EQ(caller.left, 0) << "the capture holds the tracked area while the caller says inside";
    ReleaseCapture();
    Tick(10);
    EXPECT_EQ(caller.left, 1) << "outside the control's windows without capture, whatever the area says";

    TTrackingAreaCaller shrinking;
    MoveTo(c, {20, 20});
    BeginMouseTracking(c, Rect(0, 0, 200, 150), &shrinking);
    // The area shrinks after the tracking has begun, so the leave shows that the caller is asked
    // again during the tracking and not just at its start.
    shrinking.area = Rect(0, 0, 10, 10);
    Tick(10);
    EXPECT_EQ(shrinking.left, 1) << "over the control, the area decides";
}

TEST_F(cxControlsMouseTracking, ALeftoverTrackerAtShutDownIsFreedWithoutRaising) {
    TTrackingCaller caller;
    // Tracking is started without a control and no tick follows, so the tracker is still
    // registered when the shut-down runs.
    BeginMouseTracking(nullptr, Rect(0, 0, 10, 10), &caller);
    ASSERT_EQ(MouseTrackingCount(), 1);
    EXPECT_NO_THROW(cxControlsFinalization());
    EXPECT_EQ(MouseTrackingCount(), 0);
    EXPECT_EQ(GetSystemInfo(), nullptr) << "no single object is made again after the shut-down";
    BeginMouseTracking(nullptr, Rect(0, 0, 10, 10), &caller);
    EXPECT_EQ(MouseTrackingCount(), 0);
    // The services are shared by the whole process, so they are started again here for the tests
    // that run later.
    cxControlsInitialization();
    EXPECT_NE(GetSystemInfo(), nullptr);
    EXPECT_NE(GetMessageWindow(), nullptr);
}

}  // namespace
