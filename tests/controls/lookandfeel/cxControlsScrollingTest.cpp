// Scrolling a base control without its bars: by direction, the wheel, middle-button auto-scroll
// (its speeds and cursors, and the loop driven by scripted input on the test clock), touch
// pans that add up, and the pixel-position helper of scrolling controls.

#include "ControlsTestSupport.h"

#include "platform/win/Cursors.h"
#include "platform/win/Gestures.h"
#include "platform/win/Region.h"

#include <deque>
#include <functional>
#include <vector>

namespace {

struct TScrollCall {
    TScrollBarKind kind;
    WORD code;
    Integer pos;
};

// Messages from WM_APP up are left to applications, so this one does not collide with a system
// message.
constexpr UINT WM_SCRIPT_STEP = WM_APP + 7;

// Auto-scroll's anchor: a top-level "STATIC" window owned by the control (or by the form that
// holds it, as popups take top-level owners).
HWND AnchorWindowOf(TWinControl* AControl) {
    // Carries the two possible owners into the callback and the result back out, since EnumWindows
    // passes on just one LPARAM.
    struct TSearch {
        HWND control, form, found;
    } search{AControl->Handle(), GetParentForm(AControl)->Handle(), nullptr};
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<TSearch*>(lp);
            HWND owner = GetWindow(h, GW_OWNER);
            // A longer class name is cut to 15 characters, which still cannot equal the six-letter
            // name looked for.
            Char className[16] = {};
            GetClassName(h, className, 16);
            // TRUE continues the enumeration and FALSE stops it at the first match. Both spellings
            // of the class name are accepted.
            if ((owner != s->control && owner != s->form) || (String(className) != u"STATIC" && String(className) != u"Static")) return TRUE;
            s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    // Null if neither owner has such a window. The anchor is gone once auto-scroll ends, so call
    // this from a script step.
    return search.found;
}

// A control with a range on each axis; its script steps run inside modal loops, one per posted
// WM_SCRIPT_STEP, so a test can act while the control's own loop runs.
class TScrollingInputControl : public TcxControl {
    QV_CLASS(TScrollingInputControl, TcxControl)
    explicit TScrollingInputControl(TComponent* AOwner) : TcxControl(AOwner) { SetBorderStyle(cxcbsNone); }

    // As upper limits 999 makes 1000 positions on each axis. A page of -1 stands for the client
    // extent, and the positions stay put unless a test changes them.
    Integer hMax = 999, vMax = 999, hPage = -1, vPage = -1, posH = 0, posV = 0;
    bool showH = true, showV = true;
    std::vector<TScrollCall> scrolls;
    std::deque<std::function<void()>> script;
    // Run on every scroll request, with the request.
    std::function<void(const TScrollCall&)> onScroll;
    // Counts left presses that get through to the control, to show when a press was swallowed by
    // the auto-scroll loop.
    int leftDowns = 0;

    using TcxControl::ScrollByGesture;
    using TcxControl::IsPrimaryPanDirection;
    using TcxControl::UpdateScrollBars;
    using TcxControl::ReadMouseWheelScrollingKind;

    // Posted, not sent: a sent message would run the step immediately, while a posted one waits
    // for whichever loop is fetching messages, including the control's own modal one.
    void PostScriptStep() { PostMessage(Handle(), WM_SCRIPT_STEP, 0, 0); }

protected:
    void ComputeScrollBarsParameters() override {
        TRect client = ClientBounds();
        // With showH or showV false the bar stays away whatever its range, which lets tests choose
        // the axes.
        SetScrollBarInfo(sbHorizontal, 0, hMax, 1, hPage >= 0 ? hPage : client.Width(), posH, showH, true);
        SetScrollBarInfo(sbVertical, 0, vMax, 1, vPage >= 0 ? vPage : client.Height(), posV, showV, true);
    }
    void HandleScroll(TScrollBarKind Kind, WORD Code, Integer& Pos) override {
        scrolls.push_back({Kind, Code, Pos});
        // The callback gets a reference into the vector, so it must not use it after causing
        // another scroll request, which may reallocate the storage.
        if (onScroll) onScroll(scrolls.back());
    }
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
        if (Button == mbLeft) ++leftDowns;
        TcxControl::MouseDown(Button, Shift, X, Y);
    }
    void Dispatch(TMessage& Message) override {
        if (Message.Msg == WM_SCRIPT_STEP) {
            if (!script.empty()) {
                // The step is moved out and removed before it runs, so a step that pumps messages
                // or posts the next one cannot start itself again.
                auto step = std::move(script.front());
                script.pop_front();
                step();
            }
            // The message ends here even with an empty script, so surplus posts do nothing.
            return;
        }
        TcxControl::Dispatch(Message);
    }
};

class cxControlScrollingTest : public TControlsFormTest {
protected:
    // Both ranges exceed the client by far, so the two flags alone decide which bars are visible
    // when this returns.
    TScrollingInputControl* Make(bool showH, bool showV) {
        auto* c = Child<TScrollingInputControl>(form, Bounds(10, 10, 200, 100));
        c->showH = showH;
        c->showV = showV;
        ShowForm();
        c->UpdateScrollBars();
        Pump();
        return c;
    }
};

TEST_F(cxControlScrollingTest, ADirectionIsOneLineOfItsBar) {
    TScrollingInputControl* c = Make(true, true);
    // A position other than zero shows that the request carries the current position, not the one
    // a line further on.
    c->posV = 40;
    c->UpdateScrollBars();
    struct TCase {
        TcxDirection direction;
        TScrollBarKind kind;
        WORD code;
        Integer pos;
    };
    const TCase cases[] = {{dirLeft, sbHorizontal, scLineUp, 0},
                           {dirRight, sbHorizontal, scLineDown, 0},
                           {dirUp, sbVertical, scLineUp, 40},
                           {dirDown, sbVertical, scLineDown, 40}};
    for (const TCase& tc : cases) {
        c->scrolls.clear();
        c->ScrollContent(tc.direction);
        ASSERT_EQ(c->scrolls.size(), 1u) << tc.direction;
        EXPECT_EQ(c->scrolls[0].kind, tc.kind);
        EXPECT_EQ(c->scrolls[0].code, tc.code);
        EXPECT_EQ(c->scrolls[0].pos, tc.pos);
    }
    c->scrolls.clear();
    // No direction maps to no bar, so not even an empty request may be sent.
    c->ScrollContent(dirNone);
    EXPECT_TRUE(c->scrolls.empty());
}

TEST_F(cxControlScrollingTest, AWheelNotchScrollsTheSystemsLinesWhateverTheDelta) {
    TScrollingInputControl* c = Make(true, true);
    const Integer lines = Mouse()->WheelScrollLines();
    // The expected number of requests is this setting, so a zero or negative value would leave
    // nothing meaningful to compare.
    ASSERT_GT(lines, 0);
    struct TCase {
        int delta;
        WORD code;
    };
    // -360 is three notches of 120 in one message and still gives the lines of one notch; only the
    // sign of the delta picks the code.
    for (TCase tc : {TCase{-120, scLineDown}, TCase{120, scLineUp}, TCase{-360, scLineDown}, TCase{240, scLineUp}}) {
        c->scrolls.clear();
        InjectMouseWheel(tc.delta, ScreenPoint(c, {50, 50}));
        Pump();
        ASSERT_EQ(static_cast<Integer>(c->scrolls.size()), lines) << tc.delta;
        for (const TScrollCall& call : c->scrolls) {
            EXPECT_EQ(call.kind, sbVertical);
            EXPECT_EQ(call.code, tc.code);
        }
    }
}

TEST_F(cxControlScrollingTest, TheWheelLeavesAControlWithOnlyAHorizontalBar) {
    TScrollingInputControl* c = Make(true, false);
    ASSERT_TRUE(c->IsHorzScrollBarVisible());
    // The wheel could act only on a vertical bar here, so with just the horizontal one there is no
    // kind to scroll.
    EXPECT_EQ(c->ReadMouseWheelScrollingKind(), mwskNone);
    bool reachedForm = false;
    // The handler leaves its bool alone and only notes that the wheel arrived at the parent.
    form->SetOnMouseWheel([&](TObject*, TShiftState, Integer, TPoint, bool&) { reachedForm = true; });
    InjectMouseWheel(-120, ScreenPoint(c, {50, 50}));
    Pump();
    EXPECT_TRUE(c->scrolls.empty());
    EXPECT_TRUE(reachedForm) << "not handled: the wheel goes on to the parent";
}

// ---- Auto-scroll

TEST_F(cxControlScrollingTest, AutoScrollSpeedDirectionAndCursorFollowThePointer) {
    const TPoint origin{500, 400};
    const TSize screen{1920, 1080};
    struct TCase {
        const char* name;
        bool hasH, hasV;
        TPoint point;
        TcxDirection direction;
        Integer speed;
        TCursor cursor;
    };
    // A 28-pixel anchor: its half is 14, speed 1 begins past it and grows by one every 5 pixels.
    const TCase cases[] = {
        {"inside, both bars", true, true, {510, 410}, dirNone, 0, crcxFullScroll},
        {"inside, horizontal only", true, false, {500, 400}, dirNone, 0, crcxHorScroll},
        {"inside, vertical only", false, true, {500, 400}, dirNone, 0, crcxVerScroll},
        {"just below", true, true, {500, 415}, dirDown, 1, crcxDownScroll},
        {"far below", true, true, {500, 900}, dirDown, 12, crcxDownScroll},
        {"above", true, true, {500, 400 - 14 - 10}, dirUp, 3, crcxUpScroll},
        {"right wins over a smaller dy", true, true, {560, 380}, dirRight, 10, crcxRightScroll},
        {"equal distances go vertical", true, true, {440, 340}, dirUp, 10, crcxUpScroll},
        {"left", true, true, {400, 400}, dirLeft, 12, crcxLeftScroll},
        {"no horizontal bar: a sideways move stays neutral", false, true, {1400, 400}, dirNone, 0, crcxVerScroll},
        {"no horizontal bar: always vertical", false, true, {1400, 430}, dirDown, 4, crcxDownScroll},
        {"no vertical bar: an upward move stays neutral", true, false, {500, 0}, dirNone, 0, crcxHorScroll},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A new state for each case, so having left the neutral zone once cannot carry over into
        // the next one.
        TcxAutoScrollState state(origin, tc.hasH, tc.hasV, 28, screen);
        state.MoveTo(tc.point);
        EXPECT_EQ(state.Direction(), tc.direction);
        EXPECT_EQ(state.Speed(), tc.speed);
        EXPECT_EQ(state.Cursor(), tc.cursor);
        // Moving 900 pixels along an axis without a bar does not count as leaving the zone.
        EXPECT_EQ(state.LeftNeutralZone(), tc.direction != dirNone);
    }
}

TEST_F(cxControlScrollingTest, AutoScrollStepsEvery240msAtSpeedOneAnd20msAtSpeedTwelve) {
    const TPoint origin{500, 400};
    struct TCase {
        TPoint point;
        Integer speed;
        Integer ticksPerStep;  // of 20 ms
    };
    // In these three cases the ticks between steps are 13 minus the speed: speed 1 waits 12 ticks
    // or 240 ms, speed 7 waits 6, and speed 12 steps on each tick.
    for (TCase tc : {TCase{{500, 415}, 1, 12}, TCase{{500, 900}, 12, 1}, TCase{{500, 445}, 7, 6}}) {
        TcxAutoScrollState state(origin, true, true, 28, {1920, 1080});
        state.MoveTo(tc.point);
        ASSERT_EQ(state.Speed(), tc.speed);
        std::vector<Integer> stepTicks;
        for (Integer tick = 1; tick <= 24; ++tick)
            if (state.Tick()) stepTicks.push_back(tick);
        std::vector<Integer> expected;
        // The first step comes after a full period, not on the first tick. At speed 7 the steps
        // fall on ticks 6, 12, 18 and 24.
        for (Integer tick = tc.ticksPerStep; tick <= 24; tick += tc.ticksPerStep) expected.push_back(tick);
        EXPECT_EQ(stepTicks, expected) << "speed " << tc.speed;
    }
    // No MoveTo, so the pointer is still on the origin. Thirty ticks are well beyond the longest
    // period of 12.
    TcxAutoScrollState neutral(origin, true, true, 28, {1920, 1080});
    for (int tick = 0; tick < 30; ++tick) EXPECT_FALSE(neutral.Tick()) << "the neutral zone never scrolls";
}

TEST_F(cxControlScrollingTest, AMiddlePressAutoScrollsOnTheTimerUntilEscape) {
    TScrollingInputControl* c = Make(true, true);
    const TPoint press{100, 50};
    const TPoint origin = ScreenPoint(c, press);
    HWND anchor = nullptr;
    std::vector<TCursor> cursors;
    bool wasScrolling = false, heldCapture = false;
    // These facts hold only while the loop runs, so they are read inside the request. Each request
    // also posts the next script step, which is why the two clock steps below post nothing
    // themselves.
    c->onScroll = [&](const TScrollCall&) {
        wasScrolling = c->IsScrollingContent();
        heldCapture = GetCapture() == c->Handle();
        for (TCursor id : {crcxDownScroll, crcxFullScroll})
            if (GetCursor() == Screen->Cursors(id)) cursors.push_back(id);
        c->PostScriptStep();
    };
    // First the pointer moves away, then two ticks of 20 ms bring one request each, and the step
    // posted by the second request presses Escape. That makes exactly two requests.
    c->script = {
        [&] {
            anchor = AnchorWindowOf(c);
            InjectMouseMove({origin.X, origin.Y + 300});  // speed 12: a step on every tick
            c->PostScriptStep();
        },
        [&] { AdvanceTestClock(20); },
        [&] { AdvanceTestClock(20); },
        [&] { InjectKeyStroke(VK_ESCAPE); },
    };
    InjectMouseButton(VK_MBUTTON, true, origin);
    c->PostScriptStep();
    // The auto-scroll loop runs inside this call, so Pump comes back only after the script has
    // ended the loop.
    Pump();

    ASSERT_EQ(c->scrolls.size(), 2u);
    for (const TScrollCall& call : c->scrolls) {
        EXPECT_EQ(call.kind, sbVertical);
        EXPECT_EQ(call.code, scLineDown);
    }
    EXPECT_TRUE(wasScrolling);
    EXPECT_TRUE(heldCapture);
    // One entry per request: the cursor was the downward one both times and not the neutral one.
    EXPECT_EQ(cursors, (std::vector<TCursor>{crcxDownScroll, crcxDownScroll}));
    // Needed for the last check: IsWindow is also false for a null handle, so an anchor that was
    // not found would pass unnoticed.
    ASSERT_NE(anchor, nullptr);
    EXPECT_FALSE(c->IsScrollingContent());
    EXPECT_NE(GetCapture(), c->Handle());
    EXPECT_FALSE(IsWindow(anchor)) << "the anchor goes with the loop";
}

TEST_F(cxControlScrollingTest, TheAnchorIsAnEllipseCentredOnThePress) {
    TScrollingInputControl* c = Make(true, true);
    const TPoint origin = ScreenPoint(c, {100, 50});
    TRect anchorRect{};
    // Both start as the opposite of what is expected, so the test fails if the script step does
    // not run.
    bool cornerIn = true, centreIn = false;
    c->script = {[&] {
        HWND anchor = AnchorWindowOf(c);
        GetWindowRect(anchor, &anchorRect);
        // GetWindowRgn copies into a region that must already exist, so an empty one is made
        // first. The copy belongs to this step, which deletes it.
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        GetWindowRgn(anchor, rgn);
        cornerIn = PtInRegion(rgn, 0, 0);
        // Region coordinates count from the window's corner. In a 28-pixel window (14, 14) is the
        // centre, while (0, 0) lies outside an ellipse that touches the edges.
        centreIn = PtInRegion(rgn, 14, 14);
        DeleteObject(rgn);
        InjectKeyStroke(VK_ESCAPE);
    }};
    InjectMouseButton(VK_MBUTTON, true, origin);
    c->PostScriptStep();
    Pump();
    // Half of the 28-pixel anchor, 14, lies on each side of the pressed point.
    EXPECT_EQ(anchorRect, Rect(origin.X - 14, origin.Y - 14, origin.X + 14, origin.Y + 14));
    EXPECT_FALSE(cornerIn);
    EXPECT_TRUE(centreIn);
}

TEST_F(cxControlScrollingTest, AClickWithoutMovementKeepsAutoScrollAndAnotherButtonEndsItUnseen) {
    TScrollingInputControl* c = Make(true, true);
    const TPoint origin = ScreenPoint(c, {100, 50});
    bool runningAfterClick = false;
    c->script = {
        [&] {
            runningAfterClick = c->IsScrollingContent();
            // Inside the neutral zone: the timer runs, nothing scrolls.
            AdvanceTestClock(500);
            // Nothing scrolls in the neutral zone, so no request could drive the script on; the
            // step posts its successor itself. The 500 ms before it would be enough for two steps
            // even at the slowest speed.
            c->PostScriptStep();
        },
        [&] {
            InjectMouseButton(VK_LBUTTON, true, ScreenPoint(c, {20, 20}));
            InjectMouseButton(VK_LBUTTON, false, ScreenPoint(c, {20, 20}));
        },
    };
    InjectMouseButton(VK_MBUTTON, true, origin);
    // The pointer has not moved since the press, so this release leaves auto-scroll running
    // instead of ending it.
    InjectMouseButton(VK_MBUTTON, false, origin);
    c->PostScriptStep();
    Pump();
    EXPECT_TRUE(runningAfterClick);
    EXPECT_TRUE(c->scrolls.empty());
    EXPECT_FALSE(c->IsScrollingContent());
    // The press ends the loop without being passed on, so the control does not take it for a click
    // on its content.
    EXPECT_EQ(c->leftDowns, 0) << "the ending press is swallowed";
}

TEST_F(cxControlScrollingTest, ReleasingTheMiddleButtonAfterMovingEndsAutoScroll) {
    TScrollingInputControl* c = Make(true, true);
    const TPoint origin = ScreenPoint(c, {100, 50});
    c->script = {[&] {
        // The pointer leaves the neutral zone and returns to the origin before the release. What
        // ends the loop is having left the zone at some time, not where the button comes up.
        InjectMouseMove({origin.X, origin.Y + 100});
        InjectMouseMove(origin);
        InjectMouseButton(VK_MBUTTON, false, origin);
    }};
    InjectMouseButton(VK_MBUTTON, true, origin);
    c->PostScriptStep();
    Pump();
    EXPECT_FALSE(c->IsScrollingContent());
}

TEST_F(cxControlScrollingTest, NoAutoScrollWithoutVisibleBars) {
    // The ranges would still allow scrolling in both directions; it is the missing visible bars
    // that keep auto-scroll from starting.
    TScrollingInputControl* c = Make(false, false);
    bool ran = false;
    c->script = {[&] { ran = c->IsScrollingContent(); }};
    Press(c, {100, 50}, VK_MBUTTON);
    // With no modal loop started, the step is run by the Pump below.
    c->PostScriptStep();
    Pump();
    Release(c, {100, 50}, VK_MBUTTON);
    EXPECT_FALSE(ran);
}

// ---- Touch panning

TEST_F(cxControlScrollingTest, PansShorterThanAPositionAddUp) {
    TScrollingInputControl* c = Make(false, true);
    // 100 pixels for a page of 10 positions: 10 pixels a position.
    c->vMax = 99;
    // The horizontal bar is hidden, so all 100 client rows count: 100 / 10 gives 10 pixels a
    // position.
    c->vPage = 10;
    c->posV = 50;
    c->UpdateScrollBars();
    c->ScrollByGesture(0, -4);
    c->ScrollByGesture(0, -4);
    // 4 + 4 = 8 pixels is less than one position, so the distance is kept and no request goes out.
    EXPECT_TRUE(c->scrolls.empty());
    c->ScrollByGesture(0, -4);
    ASSERT_EQ(c->scrolls.size(), 1u);
    EXPECT_EQ(c->scrolls[0].kind, sbVertical);
    EXPECT_EQ(c->scrolls[0].code, scTrack);
    // 12 pixels make one position, with 2 left over. Moving the finger up brings later content
    // into view, so the position rises from 50 to 51.
    EXPECT_EQ(c->scrolls[0].pos, 51);
    c->ScrollByGesture(0, -8);  // 2 left over and 8: one more
    ASSERT_EQ(c->scrolls.size(), 2u);
    // 1000 pixels down would be 100 positions back from 50, far below the start.
    c->ScrollByGesture(0, 1000);  // far past the start: clamped to Min
    EXPECT_EQ(c->scrolls.back().pos, 0);
}

TEST_F(cxControlScrollingTest, APageLargerThanTheClientStillPans) {
    TScrollingInputControl* c = Make(false, true);
    c->vMax = 9999;
    // In whole numbers 100 / 1000 would be zero pixels a position, so the size is held at one
    // pixel or more.
    c->vPage = 1000;  // more positions than pixels: one pixel a position
    c->posV = 100;
    c->UpdateScrollBars();
    c->ScrollByGesture(0, -3);
    ASSERT_EQ(c->scrolls.size(), 1u);
    // Three pixels up at one pixel a position: 100 + 3.
    EXPECT_EQ(c->scrolls[0].pos, 103);
}

// A pan as the window system delivers it: the touch is announced, the control answers which
// gestures it takes there, and the pan's moves scroll it.
TEST_F(cxControlScrollingTest, ATouchPanThroughTheWindowScrollsTheControl) {
    TScrollingInputControl* c = Make(false, true);
    c->vMax = 99;
    c->vPage = 10;  // 10 pixels a position
    c->posV = 50;
    c->UpdateScrollBars();
    // The content follows each request, as a scrolling control's does.
    c->onScroll = [c](const TScrollCall& ACall) {
        // The new position must go back into the bar, because the next move of the pan is added to
        // it.
        c->posV = ACall.pos;
        c->UpdateScrollBars();
    };
    const TPoint start = c->ClientToScreen(TPoint{40, 60});
    // The control sets its gesture configuration in answer to this notification, so it has to come
    // before the query below.
    SendGestureNotifyForTest(c->Handle(), start);
    // The ID is an input: it tells GetGestureConfig which gesture to report, and the call fills in
    // the flags.
    GESTURECONFIG pan{GID_PAN, 0, 0};
    UINT count = 1;
    ASSERT_TRUE(GetGestureConfig(c->Handle(), 0, 0, &count, &pan, sizeof(GESTURECONFIG)));
    EXPECT_EQ(pan.dwWant & (GC_PAN | GC_PAN_WITH_SINGLE_FINGER_VERTICALLY | GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY),
              GC_PAN | GC_PAN_WITH_SINGLE_FINGER_VERTICALLY)
        << "one finger pans the way the visible bar scrolls";
    // ADown is measured from the start of the touch, not from the previous message. The points are
    // screen coordinates, hence the ClientToScreen above.
    const auto send = [&](DWORD AFlags, Integer ADown) {
        GESTUREINFO info;
        info.dwID = GID_PAN;
        info.dwFlags = AFlags;
        info.ptsLocation = {static_cast<SHORT>(start.X), static_cast<SHORT>(start.Y + ADown)};
        return SendGestureForTest(c->Handle(), info);
    };
    EXPECT_EQ(send(GF_BEGIN, 0), 1);
    // 15 pixels give one position and leave 5. The end adds 17 more, and 22 pixels give two
    // further positions: 50 + 1 + 2 = 53.
    EXPECT_EQ(send(0, -15), 1);
    EXPECT_EQ(send(GF_END, -32), 1);
    // 32 pixels up: three positions further down the content.
    ASSERT_FALSE(c->scrolls.empty());
    EXPECT_EQ(c->scrolls.back().kind, sbVertical);
    EXPECT_EQ(c->scrolls.back().code, scTrack);
    EXPECT_EQ(c->scrolls.back().pos, 53);
}

TEST_F(cxControlScrollingTest, ThePrimaryPanDirectionFollowsTheVisibleBars) {
    struct TCase {
        bool h, v;
        bool horizontalPrimary, verticalPrimary;
    };
    // With both bars visible the vertical direction takes precedence, and without bars neither
    // direction is primary.
    const TCase cases[] = {{true, true, false, true}, {true, false, true, false}, {false, true, false, true},
                           {false, false, false, false}};
    for (const TCase& tc : cases) {
        TScrollingInputControl* c = Make(tc.h, tc.v);
        EXPECT_EQ(c->IsPrimaryPanDirection(sbHorizontal), tc.horizontalPrimary) << tc.h << tc.v;
        EXPECT_EQ(c->IsPrimaryPanDirection(sbVertical), tc.verticalPrimary) << tc.h << tc.v;
        c->Free();
    }
}

// ---- Pixel positions

class TPixelScrollingControl : public TcxControl, public IdxScrollingControl {
    QV_CLASS(TPixelScrollingControl, TcxControl)
    explicit TPixelScrollingControl(TComponent* AOwner) : TcxControl(AOwner) { SetBorderStyle(cxcbsNone); }

    // The scroll offsets in pixels. The writers below store whatever they are given, so keeping
    // them within the content is up to the helper.
    Integer left = 0, top = 0;
    TSize content{1000, 500};
    using TcxControl::ScrollByGesture;
    using TcxControl::UpdateScrollBars;

    Integer ReadLeftPos() override { return left; }
    void WriteLeftPos(Integer Value) override { left = Value; }
    Integer ReadTopPos() override { return top; }
    void WriteTopPos(Integer Value) override { top = Value; }
    TSize ReadContentSize() override { return content; }
    TcxControl* ReadControl() override { return this; }

protected:
    // Ranges and requests both go to the helper, which reaches the offsets through the interface,
    // so the bars and the content work from the same values.
    void ComputeScrollBarsParameters() override { TdxScrollHelper::InitScrollBarsParameters(this); }
    void HandleScroll(TScrollBarKind Kind, WORD Code, Integer& Pos) override {
        TdxScrollHelper::Scroll(this, Kind, Code, Pos);
    }
};

TEST_F(cxControlScrollingTest, TheScrollHelperMovesPixelPositionsWithinTheContent) {
    auto* c = Child<TPixelScrollingControl>(form, Bounds(10, 10, 200, 100));
    ShowForm();
    c->UpdateScrollBars();
    Pump();
    // Both bars show: the client is 184 x 84.
    ASSERT_TRUE(c->IsHorzScrollBarVisible());
    ASSERT_TRUE(c->IsVertScrollBarVisible());
    EXPECT_EQ(c->HScrollBar()->GetMax(), 999);
    // The page is the client width left beside the vertical bar, 200 - 16. The furthest offsets
    // are therefore 1000 - 184 = 816 and 500 - 84 = 416.
    EXPECT_EQ(c->HScrollBar()->GetPageSize(), 184);
    struct TCase {
        TScrollBarKind kind;
        WORD code;
        // Matters for scTrack; the other codes start from the stored offset, and pos comes back
        // holding the result.
        Integer trackPos;
        Integer expected;
    };
    // The steps build on one another, so their order matters: a line to 10, a page of 184 to 194,
    // a line back to 184. Tracking to 5000 stops at 816 and to -5 at 0.
    const TCase steps[] = {
        {sbHorizontal, scLineDown, 0, 10},    {sbHorizontal, scPageDown, 0, 194}, {sbHorizontal, scLineUp, 0, 184},
        {sbHorizontal, scTrack, 5000, 816},   {sbHorizontal, scPageDown, 0, 816}, {sbHorizontal, scTrack, -5, 0},
        {sbVertical, scPageDown, 0, 84},      {sbVertical, scTrack, 416, 416},    {sbVertical, scLineDown, 0, 416},
        {sbVertical, scEndScroll, 0, 416},
    };
    for (const TCase& step : steps) {
        Integer pos = step.trackPos;
        TdxScrollHelper::Scroll(c, step.kind, step.code, pos);
        EXPECT_EQ(pos, step.expected) << step.kind << " " << step.code;
    }
    EXPECT_EQ(c->VScrollBar()->GetPosition(), 416) << "the bar follows the position";

    // One pixel of pan is one position here: 30 to the left moves left from 0 to 30, and 20 down
    // takes top from 416 back to 396.
    c->ScrollByGesture(-30, 20);
    EXPECT_EQ(c->left, 30);
    EXPECT_EQ(c->top, 396);
}

}  // namespace
