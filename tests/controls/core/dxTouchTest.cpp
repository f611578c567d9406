/*
 * Sends touch notifications and gesture messages to a control that owns a gesture helper, and
 * checks who receives them and what scrolling or zooming results. The owner's window procedure
 * offers each message to the helper first. Gestures then arrive at the recorder, the owner or the
 * host, and the owner passes its own back to the helper, which calls it again as the client that
 * scrolls and zooms. A touch is announced before the gesture that belongs to it. Later tests check
 * the flag and id conversions and the scaling of pan points by a DPI read from a temporary
 * registry.
 */
#include "controls/core/dxTouch.h"

#include "controls/core/dxCore.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Registry.h"
#include "platform/ui/Forms.h"
#include "platform/win/SystemInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

namespace {

// A control that records the gestures it is given.
class TGestureRecorder : public TGraphicControl {
public:
    explicit TGestureRecorder(TComponent* AOwner) : TGraphicControl(AOwner) {}
    std::vector<TGestureEventInfo> got;

protected:
    void DoGesture(const TGestureEventInfo& AEventInfo, bool& AHandled) override {
        got.push_back(AEventInfo);
        AHandled = true;
    }
};

// Records like the class above but has a window of its own, so it can be the parent of the owner
// and the last stop for gestures passed upwards.
class TRecordingHost : public TCustomControl {
public:
    explicit TRecordingHost(TComponent* AOwner) : TCustomControl(AOwner) {}
    std::vector<TGestureEventInfo> got;

protected:
    void DoGesture(const TGestureEventInfo& AEventInfo, bool& AHandled) override {
        got.push_back(AEventInfo);
        AHandled = true;
    }
};

// The base control's part: it owns a helper and is its own gesture client, scrolling a
// position of 0..100 that over-pans at its ends.
class TTouchOwner : public TCustomControl, public IdxGestureOwner, public IdxGestureClient, public IdxZoomClient {
public:
    // The helper is declared first and so is built before the vectors below it. Its constructor
    // may keep the owner's pointer but must not call back into the owner.
    explicit TTouchOwner(TComponent* AOwner) : TCustomControl(AOwner), helper(this) {}

    TdxGestureHelper helper;
    std::vector<Integer> gestures;
    std::vector<TPoint> begins;
    std::vector<TPoint> scrolls;
    std::vector<Integer> zooms;
    Integer ends = 0;
    Integer position = 0;
    // What the last announced touch ended up with, after both the base class and the helper had
    // their say.
    TInteractiveGestureOptions lastOptions;

    IdxGestureClient* GetGestureClient(const TPoint&) override { return this; }
    HWND GetHandle() override { return Handle(); }
    bool IsGestureTarget(HWND AWnd) override { return AWnd == Handle(); }
    TPoint ScreenToClient(TPoint P) override { return TControl::ScreenToClient(P); }

    bool AllowGesture(Integer) override { return true; }
    bool AllowPan(TScrollBarKind AKind) override { return AKind == sbVertical; }
    void BeginGestureScroll(TPoint APos) override { begins.push_back(APos); }
    void EndGestureScroll() override { ++ends; }
    // A finger moving down gives a positive delta and lowers the position. The helper gets the
    // unclamped value because the part outside 0..100 is the over-pan: from 0, a delta of 10 gives
    // -10, which is 10 past the top, while the stored position stays 0. Clamping first would hide
    // the excess.
    void GestureScroll(Integer ADeltaX, Integer ADeltaY) override {
        scrolls.push_back({ADeltaX, ADeltaY});
        const Integer newPosition = position - ADeltaY;
        helper.CheckOverpan(sbVertical, newPosition, 0, 100, ADeltaX, ADeltaY);
        position = std::clamp(newPosition, 0, 100);
    }
    // Adds nothing, so the inertia and gutter options that the tests expect do not come from here.
    TInteractiveGestureOptions GetPanOptions() override { return {}; }
    // The point is in client coordinates. With the client at screen X 120, a touch at 200 is at 80
    // and inside, and one at 330 is at 210 and outside.
    bool IsPanArea(const TPoint& APoint) override { return APoint.X < 100; }
    bool NeedPanningFeedback(TScrollBarKind AKind) override { return AKind == sbVertical; }
    void Zoom(Integer ADelta, bool& AHandled) override {
        zooms.push_back(ADelta);
        AHandled = true;
    }

protected:
    void WndProc(TMessage& Message) override {
        // The helper comes first, and the base class sees only the messages it leaves.
        if (helper.HandleMessage(Message)) return;
        TCustomControl::WndProc(Message);
    }
    // The framework asks which gestures the control wants when a touch is announced.
    void DoGetGestureOptions(TInteractiveGestures& AGestures, TInteractiveGestureOptions& AOptions) override {
        // The base class fills the sets before the helper adjusts them, and the copy is taken last
        // so that it holds the final options.
        TCustomControl::DoGetGestureOptions(AGestures, AOptions);
        helper.CheckGestureOptions(AGestures, AOptions);
        lastOptions = AOptions;
    }
    // Reached only when the gesture is routed to the owner itself. The id is noted first, then the
    // helper turns the gesture into the scroll and zoom calls above.
    void DoGesture(const TGestureEventInfo& AEventInfo, bool& AHandled) override {
        gestures.push_back(AEventInfo.GestureID);
        helper.DoGesture(AEventInfo, AHandled);
    }
};

// Screen layout: the form's client at (100, 100), the host at (110, 110), the owner's client
// at (120, 120) and the recorder over (140..190, 140..190).
class TouchTest : public testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        // Without a border the client area starts at the form's own corner, which the screen
        // points in the tests count on.
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        host = new TRecordingHost(form);
        host->SetParent(form);
        host->SetBounds(10, 10, 380, 280);
        owner = new TTouchOwner(form);
        owner->SetParent(host);
        owner->SetBounds(10, 10, 300, 200);
        box = new TGestureRecorder(form);
        box->SetParent(owner);
        box->SetBounds(20, 20, 50, 50);
        form->Show();
    }
    void TearDown() override {
        // The form owns the three controls and frees them with itself. The check after it expects
        // that each gesture handle opened during the test was closed.
        form->Free();
        EXPECT_EQ(OpenGestureInfoHandles(), 0u);
    }

    // Takes a screen point and always sends to the owner's window, even when the box or the host
    // should get the gesture. The recorder has no window of its own, so the routing must find it
    // by position.
    LRESULT Gesture(DWORD AId, DWORD AFlags, TPoint AScreen, UInt64 AArguments = 0) {
        GESTUREINFO info;
        info.dwID = AId;
        info.dwFlags = AFlags;
        info.ptsLocation = {static_cast<SHORT>(AScreen.X), static_cast<SHORT>(AScreen.Y)};
        info.ullArguments = AArguments;
        return SendGestureForTest(owner->Handle(), info);
    }
    // Announces a touch at a screen point, which makes the framework ask for gesture options. Call
    // it before the gestures that belong to it.
    void Touch(TPoint AScreen) { SendGestureNotifyForTest(owner->Handle(), AScreen); }

    TForm* form = nullptr;
    TRecordingHost* host = nullptr;
    TTouchOwner* owner = nullptr;
    TGestureRecorder* box = nullptr;
};

}  // namespace

// The search starts at the box and goes up. A control receives the pan if it lists igPan or if it
// lacks igoParentPassthrough; only a control that neither lists it nor keeps it hands it to its
// parent. In "passed on twice" the box has zoom and the owner rotate, both pass through, and the
// host gets it.
TEST_F(TouchTest, GesturesGoToTheNearestControlThatTakesThemOrDoesNotPassThrough) {
    struct TCase {
        const char* name;
        TInteractiveGestures boxGestures;
        bool boxPasses;
        TInteractiveGestures ownerGestures;
        bool ownerPasses;
        int expected;  // 0 box, 1 owner, 2 host
    } cases[] = {
        {"the child takes it", {igPan}, false, {igPan}, false, 0},
        {"the child does not pass through", {igZoom}, false, {igPan}, false, 0},
        {"passed to the owner", {igZoom}, true, {igPan}, false, 1},
        {"listed by the passing child", {igPan, igZoom}, true, {igPan}, false, 0},
        {"passed on twice", {igZoom}, true, {igRotate}, true, 2},
        {"the owner takes it though passing", {}, true, {igPan}, true, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        box->got.clear();
        host->got.clear();
        owner->gestures.clear();
        // The controls are shared by all rows, so both sets are written each time, empty ones
        // included.
        box->Touch()->SetInteractiveGestures(c.boxGestures);
        box->Touch()->SetInteractiveGestureOptions(c.boxPasses ? TInteractiveGestureOptions{igoParentPassthrough}
                                                               : TInteractiveGestureOptions{});
        owner->Touch()->SetInteractiveGestures(c.ownerGestures);
        owner->Touch()->SetInteractiveGestureOptions(c.ownerPasses ? TInteractiveGestureOptions{igoParentPassthrough}
                                                                   : TInteractiveGestureOptions{});
        Touch({150, 150});
        EXPECT_EQ(Gesture(GID_PAN, GF_BEGIN, {150, 150}), 1);
        EXPECT_EQ(Gesture(GID_PAN, GF_END, {152, 157}), 1);
        EXPECT_EQ(owner->helper.TouchControl(), nullptr);  // forgotten at the end
        const std::size_t counts[] = {box->got.size(), owner->gestures.size(), host->got.size()};
        // The chosen control gets both the begin and the end, hence two records, and the others
        // get none.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(counts[i], i == c.expected ? 2u : 0u) << i;
        if (c.expected == 0) {
            // Locations arrive in the receiver's own coordinates: (152, 157) less the box's corner
            // (140, 140). For the host below, the corner is (110, 110).
            EXPECT_EQ(box->got[1].Location, (TPoint{12, 17}));
        }
        if (c.expected == 2) {
            EXPECT_EQ(host->got[1].Location, (TPoint{42, 47}));
        }
    }
}

TEST_F(TouchTest, EventRecordsCarryTheGesturesArguments) {
    Touch({150, 150});
    // A pan carries its distance in the low 32 bits and its inertia vector, as two signed 16-bit
    // halves, in the high 32.
    Gesture(GID_PAN, GF_BEGIN | GF_INERTIA, {150, 150}, (UInt64(static_cast<DWORD>(MAKELPARAM(-3, 4))) << 32) | 77u);
    Gesture(GID_ROTATE, GF_BEGIN, {150, 150}, 65535);
    // The cast through DWORD keeps the upper 32 bits zero although the Y half is negative.
    Gesture(GID_PRESSANDTAP, GF_BEGIN, {150, 150}, static_cast<UInt64>(static_cast<DWORD>(MAKELPARAM(5, -3))));
    // Sent last because its end flag finishes the gesture, and the box is then no longer the
    // touched control.
    Gesture(GID_TWOFINGERTAP, GF_BEGIN | GF_END, {150, 150}, 42);
    ASSERT_EQ(box->got.size(), 4u);
    EXPECT_EQ(box->got[0].GestureID, igiPan);
    EXPECT_EQ(box->got[0].Flags, (TInteractiveGestureFlags{gfBegin, gfInertia}));
    EXPECT_EQ(box->got[0].Distance, 77);
    EXPECT_EQ(box->got[0].InertiaVector, (TSmallPoint{-3, 4}));
    // The angle is coded as 0..65535 over the range from -2π to 2π, so the largest argument gives
    // 2π.
    EXPECT_NEAR(box->got[1].Angle, 2 * std::numbers::pi, 1e-9);
    // The second finger's offset (5, -3) is added to the first one's place in the box, (10, 10).
    EXPECT_EQ(box->got[2].TapLocation, (TSmallPoint{15, 7}));
    EXPECT_EQ(box->got[3].GestureID, igiTwoFingerTap);
    EXPECT_EQ(box->got[3].Distance, 42);
}

TEST_F(TouchTest, UnreadableGestureInformationIsAnsweredAsHandled) {
    Touch({150, 150});
    // The last argument is no handle to gesture information, so reading it fails. The message is
    // still answered, no control receives an event, and the touched control is forgotten.
    EXPECT_EQ(SendMessage(owner->Handle(), WM_GESTURE, GID_PAN, 0x12345), 0);
    EXPECT_TRUE(box->got.empty());
    EXPECT_EQ(owner->helper.TouchControl(), nullptr);
    // The system's own begin and end notifications reach nobody.
    Gesture(GID_BEGIN, GF_BEGIN, {150, 150});
    Gesture(GID_END, GF_END, {150, 150});
    EXPECT_TRUE(box->got.empty());
}

TEST_F(TouchTest, PanningPastTheTopIsOverPanThatPanningBackTakesFirst) {
    Touch({200, 150});  // on the owner, outside the recorder
    EXPECT_EQ(dxTouchStartPoint(), (TPoint{200, 150}));
    Gesture(GID_PAN, GF_BEGIN, {200, 150});
    ASSERT_EQ(owner->begins, (std::vector<TPoint>{{80, 30}}));
    EXPECT_TRUE(owner->helper.IsPanning());
    Gesture(GID_PAN, 0, {200, 160});
    Gesture(GID_PAN, 0, {200, 165});
    // Both moves went below 0, so their 10 and 5 add up while the position stays at 0.
    EXPECT_EQ(owner->helper.OverPan(), (TPoint{0, 15}));
    Gesture(GID_PAN, 0, {200, 157});  // back by 8: over-pan only
    EXPECT_EQ(owner->helper.OverPan(), (TPoint{0, 7}));
    EXPECT_EQ(owner->position, 0);
    Gesture(GID_PAN, 0, {200, 147});  // back by 10: 7 of over-pan, then 3 of scrolling
    EXPECT_EQ(owner->helper.OverPan(), (TPoint{0, 0}));
    EXPECT_EQ(owner->position, 3);
    Gesture(GID_PAN, GF_END, {200, 147});
    // One entry for each message after the begin. The third is zero because the over-pan took up
    // all 8, the fourth keeps the 3 left of 10, and the last comes from an end at an unchanged
    // point.
    EXPECT_EQ(owner->scrolls, (std::vector<TPoint>{{0, 10}, {0, 5}, {0, 0}, {0, -3}, {0, 0}}));
    EXPECT_EQ(owner->ends, 1);
    EXPECT_FALSE(owner->helper.IsPanning());
}

TEST_F(TouchTest, ZoomDeltasAndPanOptions) {
    Touch({200, 150});
    EXPECT_EQ(owner->lastOptions, (TInteractiveGestureOptions{igoPanSingleFingerVertical, igoPanInertia, igoPanGutter}));
    Gesture(GID_ZOOM, GF_BEGIN, {200, 150}, 100);
    Gesture(GID_ZOOM, 0, {200, 150}, 130);
    Gesture(GID_ZOOM, GF_END, {200, 150}, 120);
    // Each delta is the distance less the one before it: the begin has none before it and gives 0,
    // then 130 - 100 and 120 - 130.
    EXPECT_EQ(owner->zooms, (std::vector<Integer>{0, 30, -10}));
    Touch({330, 150});  // outside the pan area: no single-finger panning at all
    EXPECT_EQ(owner->lastOptions, (TInteractiveGestureOptions{igoPanInertia, igoPanGutter}));
}

// Each row is converted both ways, so the two functions must stay exact inverses. The last row
// joins the four single flags: 0x2 + 0x4 + 0x8 + 0x10 = 0x1E.
TEST(Touch, ConversionsAndGestureConfiguration) {
    struct TCase {
        DWORD flags;
        TInteractiveGestureOptions options;
    } cases[] = {
        {0x4, {igoPanSingleFingerHorizontal}},
        {0x2, {igoPanSingleFingerVertical}},
        {0x10, {igoPanInertia}},
        {0x8, {igoPanGutter}},
        {0x1E, {igoPanSingleFingerHorizontal, igoPanSingleFingerVertical, igoPanInertia, igoPanGutter}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(dxPanFlagsToGestureOptions(c.flags), c.options);
        EXPECT_EQ(dxGestureOptionsToPanFlags(c.options), c.flags);
    }
    EXPECT_EQ(dxGestureIdToInteractiveGesture(3), igZoom);
    EXPECT_EQ(dxGestureIdToInteractiveGesture(4), igPan);
    EXPECT_EQ(dxGestureIdToInteractiveGesture(5), igRotate);
    EXPECT_EQ(dxGestureIdToInteractiveGesture(6), igTwoFingerTap);
    EXPECT_EQ(dxGestureIdToInteractiveGesture(7), igPressAndTap);
    // An id outside the known ones falls through to igPressAndTap instead of being reported as an
    // error.
    EXPECT_EQ(dxGestureIdToInteractiveGesture(99), igPressAndTap);

    std::unique_ptr<TForm> form(new TForm(nullptr));
    TMessage message;
    TdxGestureHelper::BlockAllGestures(form->Handle(), message);
    EXPECT_EQ(message.Result, 1);
    GESTURECONFIG config;
    // Goes in as the room available in the array, here one entry.
    UINT count = 1;
    ASSERT_TRUE(GetGestureConfig(form->Handle(), 0, 0, &count, &config, sizeof(config)));
    EXPECT_EQ(config.dwWant, 0u);
    EXPECT_EQ(config.dwBlock, 1u);
    TPoint p{7, 9};
    EXPECT_TRUE(dxPhysicalToLogicalPoint(form->Handle(), p));
    EXPECT_EQ(p, (TPoint{7, 9}));  // identity at 96 dpi
    EXPECT_FALSE(dxIsProcessDPIAware());
}

namespace {

// The current user's registry in a file of the test's own.
class AppliedDpiTest : public TouchTest {
protected:
    void SetUp() override {
        // The process id keeps test runs that go on at the same time from sharing a file.
        file = std::filesystem::temp_directory_path() / ("touch-" + std::to_string(::getpid()) + ".reg");
        // Redirected before the base class creates the form, so that nothing in the test touches
        // the usual store.
        SetRegistryStoreFile(HKEY_CURRENT_USER, Utf8ToString(file.string()));
        TouchTest::SetUp();
    }
    void TearDown() override {
        // The form goes first, while the test's settings still hold. The version is put back
        // before the core unit starts again, and the touch unit restarts last so that it picks up
        // the restored state of both.
        TouchTest::TearDown();
        SetRegistryStoreFile(HKEY_CURRENT_USER, u"");
        std::filesystem::remove(file);
        ResetVersionForTest();
        dxCoreInitialization();
        RestartTouch();
    }
    static void RestartTouch() {
        dxTouchFinalization();
        dxTouchInitialization();
    }
    // A failed ASSERT leaves only this function, so the calling test would carry on with the old
    // value.
    static void SetAppliedDPI(Integer AValue) {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Control Panel\\Desktop\\WindowMetrics", 0, nullptr, 0, KEY_WRITE,
                                 nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueEx(key, u"AppliedDPI", 0, REG_DWORD, reinterpret_cast<const Byte*>(&AValue), sizeof(AValue));
        RegCloseKey(key);
        // Restarted after the value is written, because a running touch unit would keep the DPI it
        // started with.
        RestartTouch();
    }
    // Returns the client points at which scrolling began, expected to be one. The end message
    // closes the pan so that the next case starts afresh.
    std::vector<TPoint> PanBeginAt(TPoint AScreen) {
        owner->begins.clear();
        Touch(AScreen);
        Gesture(GID_PAN, GF_BEGIN, AScreen);
        Gesture(GID_PAN, GF_END, AScreen);
        return owner->begins;
    }
    std::filesystem::path file;
};

}  // namespace

// Screen (200, 180) is (80, 60) in the owner's client area. The scaling applies to that client
// point: 80 * 96 / 120 = 64 and 60 * 96 / 120 = 48. Scaling the screen point first would give (40,
// 24) instead.
TEST_F(AppliedDpiTest, PanLocationsScaleByTheAppliedDpiBeforeWindows8) {
    struct TCase {
        Integer applied;
        Integer expectedDpi;
        TPoint expected;
    } cases[] = {
        {120, 120, {64, 48}},  // 80, 60 scaled by 96/120
        {96, 96, {80, 60}},
        {0, 96, {80, 60}},  // no value to divide by: the screen's
        {-120, 96, {80, 60}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.applied);
        SetAppliedDPI(c.applied);
        EXPECT_EQ(dxAppliedDPI(), c.expectedDpi);
        EXPECT_TRUE(dxScalePanPoints());
        EXPECT_EQ(PanBeginAt({200, 180}), (std::vector<TPoint>{c.expected}));
    }
    // Version 6.2 is Windows 8, from which points are left alone. The core unit must start again
    // before the touch unit does, which happens inside SetAppliedDPI; the same 120 then leaves
    // (80, 60) unscaled.
    SetVersionForTest(VER_PLATFORM_WIN32_NT, 6, 2);
    dxCoreInitialization();
    SetAppliedDPI(120);
    EXPECT_FALSE(dxScalePanPoints());
    EXPECT_EQ(PanBeginAt({200, 180}), (std::vector<TPoint>{{80, 60}}));
}
