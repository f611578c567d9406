// The base control: focus on click, mouse capture objects, keys and the dialog manager, the
// context menu, the screen canvas before the window, destruction during a press, border
// changes, enter and leave, font listeners, system changes and the library drag.

#include "ControlsTestSupport.h"

#include <string>
#include <vector>

namespace {

// What the library drag objects of the tests went through.
struct TDragLog {
    int created = 0, freed = 0, started = 0, moved = 0;
    std::vector<bool> ended;
    bool immediate = false;
    bool acceptMoves = true;
    std::function<void()> onEnded;
};
// Global because the control creates its drag objects from a class reference, which leaves a test
// no way to hand them a log. The fixture resets it around each test.
TDragLog dragLog;

class TRecordingDragObject : public TcxDragAndDropObject {
    QV_CLASS(TRecordingDragObject, TcxDragAndDropObject)
    explicit TRecordingDragObject(TcxControl* AControl) : TcxDragAndDropObject(AControl) { ++dragLog.created; }
    ~TRecordingDragObject() override { ++dragLog.freed; }

protected:
    bool ReadImmediateStart() override { return dragLog.immediate; }
    void DragAndDropStarted() override {
        ++dragLog.started;
        TcxDragAndDropObject::DragAndDropStarted();
    }
    void DragAndDropMoved(const TPoint& P, bool& Accepted) override {
        ++dragLog.moved;
        // The answer is set before the inherited call, so the base class works with the test's
        // choice.
        Accepted = dragLog.acceptMoves;
        TcxDragAndDropObject::DragAndDropMoved(P, Accepted);
    }
    void DragAndDropFinished(bool Accepted) override {
        // Logged before the hook runs, so a second finish started from inside the hook would show
        // up as a further entry after this one.
        dragLog.ended.push_back(Accepted);
        if (dragLog.onEnded) dragLog.onEnded();
    }
};

// Exposes the base control's protected hooks as counters and switches. A test sets a switch, sends
// input and reads which hooks ran, while the remaining behaviour stays that of TcxControl.
class TTestControl : public TcxControl {
    QV_CLASS(TTestControl, TcxControl)
    explicit TTestControl(TComponent* AOwner) : TcxControl(AOwner) {
        SetDragAndDropObjectClass(TRecordingDragObject::StaticClass());
    }

    int mouseDownSteps = 0, scrollBarUpdates = 0, arrowScrolls = 0, recheckMessages = 0;
    bool refuseFocus = false, proceedWithoutFocus = false, libraryDrag = false;
    // Empty by default. PtInRect finds no point in an empty rectangle, so no click counts as being
    // on a scroll bar until a test sets an area.
    TRect barArea{};
    std::vector<TPoint> afterDowns;

    void SetFocus() override {
        // Refusing means skipping the inherited call, so the focus stays where it was and the
        // press code has to cope with that.
        if (!refuseFocus) TcxControl::SetFocus();
    }

protected:
    void MouseDownStep(TMouseButton, TShiftState, Integer, Integer) override { ++mouseDownSteps; }
    void AfterMouseButtonDown(TMouseButton, Integer X, Integer Y) override { afterDowns.push_back({X, Y}); }
    void UpdateScrollBars() override { ++scrollBarUpdates; }
    bool IsPointOnScrollBars(const TPoint& P) override { return PtInRect(&barArea, P); }
    bool CanStartDragAndDrop(const TPoint&) override { return libraryDrag; }
    bool ProceedWithoutFocus() override { return proceedWithoutFocus; }
    void KeyDown(Word& Key, TShiftState Shift) override {
        // The four arrow key codes are consecutive, running left, up, right, down, so one range
        // test covers them.
        if (Key >= VK_LEFT && Key <= VK_DOWN) ++arrowScrolls;
        TcxControl::KeyDown(Key, Shift);
    }
    void Dispatch(TMessage& Message) override {
        // Counted on arrival and then passed on, so the control still does its normal work for the
        // message.
        if (Message.Msg == DXM_RECALCSCROLLBARS) ++recheckMessages;
        TcxControl::Dispatch(Message);
    }
};

class cxControlTest : public TControlsFormTest {
protected:
    // Creates two controls side by side but does not show the form. Tests that need a window call
    // ShowForm themselves, because several check what happens before the window exists.
    void SetUp() override {
        TControlsFormTest::SetUp();
        dragLog = TDragLog();
        a = Child<TTestControl>(form, Bounds(10, 10, 100, 80));
        b = Child<TTestControl>(form, Bounds(150, 10, 100, 80));
    }
    void TearDown() override {
        // The base tear-down runs first, so drag objects freed during it still write to this
        // test's log. The reset after it also drops an onEnded handler that captured the fixture.
        TControlsFormTest::TearDown();
        dragLog = TDragLog();
        Screen->SetCursor(crDefault);
    }
    TTestControl* a = nullptr;
    TTestControl* b = nullptr;
};

TEST_F(cxControlTest, APressFocusesButADoubleClickDoesNot) {
    ShowForm();
    a->SetFocus();
    // Perform delivers the double click straight to the control. Real input would begin with an
    // ordinary press, which would already have moved the focus and hidden the result.
    b->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    b->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(a->Focused()) << "a double click never focuses";
    EXPECT_EQ(b->mouseDownSteps, 1);
    Press(b, {5, 5});
    Release(b, {5, 5});
    EXPECT_TRUE(b->Focused());
    EXPECT_EQ(b->MouseDownPos(), Point(5, 5));

    b->SetFocusOnClick(false);
    a->SetFocus();
    Press(b, {6, 6});
    Release(b, {6, 6});
    EXPECT_TRUE(a->Focused());
}

// A press first tries to take the focus. When that fails, the capture is released and neither the
// press step nor OnMouseDown runs, unless ProceedWithoutFocus allows the press to go on.
TEST_F(cxControlTest, APressThatCannotFocusDropsTheCaptureAndStops) {
    ShowForm();
    a->SetFocus();
    int downs = 0;
    b->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++downs; });
    b->refuseFocus = true;
    Press(b, {5, 5});
    EXPECT_FALSE(b->MouseCapture());
    EXPECT_FALSE(b->MouseButtonPressed());
    EXPECT_EQ(b->mouseDownSteps, 0);
    EXPECT_EQ(downs, 0);
    // Lets the injected button go again, so the next press starts from a released button.
    Release(b, {5, 5});

    // The focus is still refused here, so the step and the event run only because of this switch.
    b->proceedWithoutFocus = true;
    Press(b, {5, 5});
    EXPECT_EQ(b->mouseDownSteps, 1);
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(b->MouseButtonPressed());
    Release(b, {5, 5});
    EXPECT_FALSE(b->MouseButtonPressed());
}

class TCaptureObject : public TcxIUnknownObject, public IcxMouseCaptureObject {
public:
    int cancelled = 0;
    void DoCancelMode() override { ++cancelled; }
};

// A control has one capture object at a time. Setting another cancels the previous one but keeps
// the capture, while WM_CANCELMODE cancels the current object, clears it and lets the capture go.
TEST_F(cxControlTest, MouseCaptureObjectsHoldTheCaptureUntilCancelMode) {
    ShowForm();
    TCaptureObject first, second;
    a->SetMouseCaptureObject(&first);
    EXPECT_TRUE(a->MouseCapture());
    a->SetMouseCaptureObject(&second);
    EXPECT_EQ(first.cancelled, 1) << "the previous owner hears it lost the capture";
    EXPECT_TRUE(a->MouseCapture());
    a->Perform(WM_CANCELMODE);
    EXPECT_EQ(second.cancelled, 1);
    EXPECT_EQ(a->MouseCaptureObject(), nullptr);
    EXPECT_FALSE(a->MouseCapture());
}

// Each key set maps to its dialog code flags. Holding Ctrl removes only the Tab flag: kTab alone
// then gives 0, and kAll with kTab still gives DLGC_WANTALLKEYS.
TEST_F(cxControlTest, DialogCodesFollowTheKeysAndCtrlKeepsTab) {
    struct TCase {
        TcxKeys keys;
        bool ctrl;
        LRESULT code;
    };
    const TCase cases[] = {
        {{}, false, 0},
        {{kArrows}, false, DLGC_WANTARROWS},
        {{kChars, kTab}, false, DLGC_WANTCHARS | DLGC_WANTTAB},
        {{kAll, kArrows, kChars, kTab}, false, DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB},
        {{kTab}, true, 0},
        {{kAll, kTab}, true, DLGC_WANTALLKEYS},
    };
    ShowForm();
    a->SetFocus();
    for (const TCase& c : cases) {
        a->SetKeys(c.keys);
        InjectKey(VK_CONTROL, c.ctrl);
        // The injected key has to be processed before the control is asked, or its answer could
        // reflect the previous case's Ctrl state.
        Pump();
        EXPECT_EQ(a->Perform(WM_GETDLGCODE), c.code) << "ctrl " << c.ctrl;
    }
    // The last case leaves Ctrl down, so it is released here to keep it out of the tests that
    // follow.
    InjectKey(VK_CONTROL, false);
    Pump();
}

TEST_F(cxControlTest, ArrowsReachAControlThatWantsThemAndOtherwiseMoveTheFocus) {
    ShowForm();
    a->SetKeys({kArrows});
    a->SetFocus();
    InjectKeyStroke(VK_RIGHT);
    Pump();
    EXPECT_TRUE(a->Focused());
    EXPECT_EQ(a->arrowScrolls, 1);

    // No keys were set for this control, so the arrow is taken as dialog navigation. Its counter
    // stays at 0 because KeyDown is never reached, and the focus goes to the other control.
    b->SetFocus();
    InjectKeyStroke(VK_RIGHT);
    Pump();
    EXPECT_EQ(b->arrowScrolls, 0);
    EXPECT_TRUE(a->Focused()) << "the dialog manager moved the focus on";
}

TEST_F(cxControlTest, TheMenuKeyOpensAtTheClientOriginAndBarsSwallowContextClicks) {
    auto* menu = new TRecordingPopupMenu(form);
    a->SetPopupMenu(menu);
    a->barArea = Rect(80, 0, 100, 80);
    ShowForm();
    // Windows sends the point (-1, -1) when the menu is asked for from the keyboard. There is no
    // mouse position to use, so the menu opens at the client origin in screen coordinates.
    a->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(a->Handle()), MAKELPARAM(-1, -1));
    TPoint onBar = a->ClientToScreen({90, 10});
    // x = 90 lies in the bar area from 80 to 100. The result 1 marks the message as handled, and
    // the popup list below has no entry for it.
    EXPECT_EQ(a->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(onBar.X, onBar.Y)), 1);
    TPoint inside = a->ClientToScreen({20, 30});
    a->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(inside.X, inside.Y));
    EXPECT_EQ(menu->popups, (std::vector<TPoint>{a->ClientToScreen({0, 0}), inside}));
    EXPECT_EQ(menu->PopupComponent(), a);

    bool handledByEvent = false;
    // Setting Handled keeps the menu closed, so the number of popups stays at 2.
    a->SetOnContextPopup([&](TObject*, TPoint, bool& Handled) { Handled = handledByEvent = true; });
    a->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(inside.X, inside.Y));
    EXPECT_TRUE(handledByEvent);
    EXPECT_EQ(menu->popups.size(), 2u);

    a->SetPopupMenu(form);
    EXPECT_EQ(a->PopupMenu(), nullptr) << "only menus are taken";
    a->SetPopupMenu(menu);
    menu->Free();
    EXPECT_EQ(a->PopupMenu(), nullptr) << "a freed menu is forgotten";
}

// Before the window exists the control's own canvas is not used, yet text must already be
// measurable for layout. ActiveCanvas therefore returns another canvas first and switches to the
// control's own once the form is shown.
TEST_F(cxControlTest, TextIsMeasuredOnTheScreenUntilTheWindowExists) {
    TcxCanvas* early = a->ActiveCanvas();
    EXPECT_NE(early, a->Canvas());
    EXPECT_GT(early->TextWidth(u"Width"), 0);
    ShowForm();
    EXPECT_EQ(a->ActiveCanvas(), a->Canvas());
}

TEST_F(cxControlTest, APressWhoseHandlerFreesTheFormStopsCleanly) {
    // A separate form without an owner, so that freeing it leaves the fixture's form and controls
    // alone.
    auto* other = new TForm(nullptr);
    other->SetBorderStyle(bsNone);
    other->SetBounds(600, 100, 200, 200);
    auto* c = new TTestControl(other);
    c->SetBounds(10, 10, 100, 100);
    c->SetParent(other);
    other->Show();
    Pump();
    bool freed = false;
    c->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer, Integer) {
        freed = true;  // before the free: the handler itself goes with the form
        other->Free();
    });
    Press(c, {5, 5});
    // The control no longer exists to convert coordinates, so the screen point is written out:
    // form 600 + control 10 + press 5 gives 615, and 100 + 10 + 5 gives 115.
    InjectMouseButton(VK_LBUTTON, false, {615, 115});
    Pump();
    // The press went on after the handler freed the form; AddressSanitizer reports any use of it.
    EXPECT_TRUE(freed) << "the handler ran, so the press met a freed control";
}

TEST_F(cxControlTest, AControlBeyond16BitCoordinatesTakesPressPointsFromTheCursor) {
    a->Perform(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 40));
    EXPECT_EQ(a->afterDowns, std::vector<TPoint>{Point(30, 40)});
    // Mouse messages pack each coordinate into a signed 16-bit half, which ends at 32767. In a
    // control 40000 wide the point 35000 wraps to 35000 - 65536 = -30536. The left edge at -34000
    // brings that point to x = 1000 on the form.
    auto* wide = Child<TTestControl>(form, Bounds(-34000, 100, 40000, 20));
    ShowForm();
    TPoint cursor = wide->ClientToScreen({35000, 5});
    // The real cursor is put on the same spot, because that is where a control of this size has to
    // read the point from.
    SetCursorPos(cursor.X, cursor.Y);
    wide->Perform(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(35000, 5));
    EXPECT_EQ(wide->afterDowns, std::vector<TPoint>{Point(35000, 5)}) << "the packed point would read -30536";
    wide->Perform(WM_RBUTTONUP, 0, MAKELPARAM(35000, 5));
}

TEST_F(cxControlTest, InvalidationAndPostedMovesNeedAWindow) {
    a->InvalidateRect(Rect(0, 0, 10, 10), false);
    a->PostMouseMove({3, 4});
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE)) << "nothing before the window";
    ShowForm();
    // Showing the form can leave areas waiting to be painted. They are cleared so that the update
    // rectangle reflects only the calls made below.
    ValidateRect(a->Handle(), nullptr);
    TcxRegion empty;
    a->InvalidateRgn(&empty, false);
    TRect update;
    EXPECT_FALSE(GetUpdateRect(a->Handle(), &update, FALSE)) << "an empty region invalidates nothing";
    TcxRegion part(Rect(5, 5, 15, 15));
    a->InvalidateRgn(&part, false);
    ASSERT_TRUE(GetUpdateRect(a->Handle(), &update, FALSE));
    EXPECT_EQ(update, Rect(5, 5, 15, 15));
    // Paints the invalidated part and empties the queue before the posted moves are looked at.
    Pump();

    a->PostMouseMove({3, 4});
    ASSERT_TRUE(PeekMessage(&msg, a->Handle(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    EXPECT_EQ(msg.lParam, MAKELPARAM(3, 4));
    EXPECT_EQ(msg.wParam, 0u);
    // Another control holds the capture here, and the move must not be posted past it.
    SetCapture(b->Handle());
    a->PostMouseMove({3, 4});
    EXPECT_FALSE(PeekMessage(&msg, a->Handle(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) << "not while a window holds the capture";
    ReleaseCapture();
}

TEST_F(cxControlTest, OnlyAChangedBorderStyleRecalculates) {
    // Compared with a starting value and not with 0, since creating the control may already have
    // updated the bars.
    const int before = a->scrollBarUpdates;
    a->SetBorderStyle(cxcbsDefault);
    EXPECT_EQ(a->scrollBarUpdates, before);
    a->SetBorderStyle(cxcbsNone);
    EXPECT_EQ(a->scrollBarUpdates, before + 1);
    EXPECT_EQ(a->BorderStyle(), cxcbsNone);
}

TEST_F(cxControlTest, EnterLeaveAndFocusEventsNameTheControl) {
    std::vector<std::string> log;
    a->SetOnMouseEnter([&](TObject* s) { log.push_back(s == a ? "enter a" : "enter ?"); });
    a->SetOnMouseLeave([&](TObject* s) { log.push_back(s == a ? "leave a" : "leave ?"); });
    a->SetOnFocusChanged([&](TObject* s) { log.push_back(s == a ? "focus a" : "focus ?"); });
    a->Perform(CM_MOUSEENTER, 0, 0);
    // The message names the other control in its lParam, but the event must still report the
    // control that was left.
    a->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "leave a"})) << "the control is the sender either way";
    ShowForm();
    b->SetFocus();
    // Showing the form and focusing the second control may already have logged events, so the list
    // is emptied. The two entries expected below are one for gaining the focus and one for losing
    // it.
    log.clear();
    a->SetFocus();
    b->SetFocus();
    EXPECT_EQ(log, (std::vector<std::string>{"focus a", "focus a"}));
}

class TFontListener : public TcxIUnknownObject, public IcxFontListener {
public:
    std::vector<std::pair<TObject*, TFont*>> calls;
    void Changed(TObject* Sender, TFont* AFont) override { calls.emplace_back(Sender, AFont); }
};

TEST_F(cxControlTest, FontChangesReachTheListeners) {
    TFontListener listener;
    a->AddFontListener(&listener);
    // The font object is changed directly, without going through a setter of the control, so the
    // control has to notice the change itself and pass it on with itself as the sender.
    a->Font()->SetSize(14);
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].first, a);
    EXPECT_EQ(listener.calls[0].second, a->Font());
    a->RemoveFontListener(&listener);
    a->Font()->SetSize(15);
    EXPECT_EQ(listener.calls.size(), 1u);
}

TEST_F(cxControlTest, SystemChangesAskForAScrollBarRecheck) {
    a->SystemInfoChanged(SPI_SETNONCLIENTMETRICS);
    EXPECT_EQ(a->recheckMessages, 0) << "no window yet";
    ShowForm();
    // Window creation already asked once, after its non-client calculation.
    EXPECT_GE(a->recheckMessages, 1);
    a->recheckMessages = b->recheckMessages = 0;
    // One message to the shared system-information window must reach both controls, and each may
    // ask for its recheck only once.
    SendMessage(GetSystemInfo()->Handle(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
    EXPECT_EQ(a->recheckMessages, 1);
    EXPECT_EQ(b->recheckMessages, 1);
}

TEST_F(cxControlTest, GesturesDefaultToPanAndPressAndTap) {
    EXPECT_EQ(a->Touch()->InteractiveGestures(), (TInteractiveGestures{igPan, igPressAndTap}));
    EXPECT_TRUE(a->Touch()->InteractiveGestureOptions().Contains(igoParentPassthrough));
    EXPECT_TRUE(a->AllowGesture(4));
    EXPECT_FALSE(a->AllowGesture(3)) << "zoom is not a default gesture";
    EXPECT_TRUE(a->TabStop());
}

// ---- The library drag

class cxControlDragTest : public cxControlTest {
protected:
    void SetUp() override {
        cxControlTest::SetUp();
        ShowForm();
        a->libraryDrag = true;
        // A cursor other than the default, so a test can tell a proper restore from a plain reset
        // to crDefault.
        Screen->SetCursor(crCross);
    }
};

TEST_F(cxControlDragTest, APressAndReleaseInsideTheThresholdNeverDrags) {
    Press(a, {20, 20});
    EXPECT_EQ(a->DragAndDropState(), ddsStarting);
    // Four pixels on each axis, one short of the threshold of 5, so the press stays in its
    // starting state.
    MoveTo(a, {24, 16});
    EXPECT_EQ(a->DragAndDropState(), ddsStarting);
    Release(a, {24, 16});
    EXPECT_EQ(a->DragAndDropState(), ddsNone);
    EXPECT_EQ(dragLog.started, 0);
    EXPECT_EQ(dragLog.moved, 0);
    EXPECT_EQ(dragLog.created, dragLog.freed) << "the object made for the press is freed";
    EXPECT_EQ(Screen->Cursor(), crCross);
}

TEST_F(cxControlDragTest, MovingByTheThresholdStartsTheDrag) {
    Press(a, {20, 20});
    // Five pixels down with x unchanged: reaching the threshold on a single axis is enough.
    MoveTo(a, {20, 25});
    EXPECT_EQ(a->DragAndDropState(), ddsInProcess) << "exactly the threshold leaves the pressed area";
    EXPECT_EQ(dragLog.started, 1);
    EXPECT_TRUE(a->MouseCapture());
    MoveTo(a, {30, 30});
    EXPECT_EQ(Screen->Cursor(), crDrag);
    dragLog.acceptMoves = false;
    MoveTo(a, {31, 30});
    EXPECT_EQ(Screen->Cursor(), crNoDrop);
    EXPECT_EQ(a->DragAndDropObject()->CurMousePos, Point(31, 30));
    EXPECT_EQ(a->DragAndDropObject()->PrevMousePos, Point(30, 30));
    Release(a, {31, 30});
    // The last move was refused, yet the drag ends with true. The flag says that it ended by a
    // release and was not cancelled, not whether the final position was accepted.
    EXPECT_EQ(dragLog.ended, std::vector<bool>{true});
    EXPECT_EQ(a->DragAndDropState(), ddsNone);
    EXPECT_EQ(Screen->Cursor(), crCross) << "the cursor saved at the start is back";
    EXPECT_FALSE(a->MouseCapture());
}

TEST_F(cxControlDragTest, AnyKeyCancelsARunningDrag) {
    // The injected key goes to the focused window, so the dragging control needs the focus.
    a->SetFocus();
    Press(a, {20, 20});
    MoveTo(a, {40, 40});
    ASSERT_EQ(a->DragAndDropState(), ddsInProcess);
    InjectKeyStroke('X');
    Pump();
    EXPECT_EQ(dragLog.ended, std::vector<bool>{false});
    EXPECT_EQ(a->DragAndDropState(), ddsNone);
    EXPECT_EQ(Screen->Cursor(), crCross);
    // The button is still down after the cancel. Its late release must not finish the drag a
    // second time, so the log keeps one entry.
    Release(a, {40, 40});
    EXPECT_EQ(dragLog.ended.size(), 1u);
}

TEST_F(cxControlDragTest, AFinishFromInsideTheFinishIsIgnored) {
    // Calls back into the finish while it is still running. If the nested call were honoured, the
    // log would hold a second entry, false, after the true.
    dragLog.onEnded = [this] { a->FinishDragAndDrop(false); };
    dragLog.immediate = true;
    Press(a, {20, 20});
    EXPECT_EQ(a->DragAndDropState(), ddsInProcess) << "an immediate start needs no move";
    Release(a, {20, 20});
    EXPECT_EQ(dragLog.ended, std::vector<bool>{true});
    EXPECT_EQ(dragLog.created, dragLog.freed);
}

TEST_F(cxControlDragTest, LosingTheCaptureWhileStartingCancels) {
    Press(a, {20, 20});
    ASSERT_EQ(a->DragAndDropState(), ddsStarting);
    TCaptureObject holder;
    // Giving the capture to another object takes it from the waiting press, which ends before the
    // drag has started. The next line clears the holder, which lives on the stack.
    a->SetMouseCaptureObject(&holder);
    a->SetMouseCaptureObject(nullptr);
    EXPECT_EQ(a->DragAndDropState(), ddsNone);
    EXPECT_FALSE(a->MouseButtonPressed());
    EXPECT_EQ(dragLog.started, 0);
}

TEST_F(cxControlDragTest, ARightPressOrADoubleClickStartsNothing) {
    Press(a, {20, 20}, VK_RBUTTON);
    EXPECT_EQ(a->DragAndDropState(), ddsNone);
    Release(a, {20, 20}, VK_RBUTTON);
    // Sent directly, so no single press comes before it that could have started a drag.
    a->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 20));
    EXPECT_EQ(a->DragAndDropState(), ddsNone);
    a->Perform(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(dragLog.created, dragLog.freed);
}

TEST_F(cxControlDragTest, AnAutomaticDragControlStillTakesItsPress) {
    a->libraryDrag = false;
    // In the VCL an automatic drag mode normally takes over the left press before the mouse-down
    // handling. Here the event and the focus must still come through.
    a->SetDragMode(dmAutomatic);
    int downs = 0;
    a->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++downs; });
    Press(a, {20, 20});
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(a->Focused());
    // The press was at (20, 20). A point 3 pixels away still counts as a click, while 5 pixels is
    // already outside, the same distance at which a library drag starts.
    EXPECT_TRUE(a->AcceptMousePosForClick(23, 23));
    EXPECT_FALSE(a->AcceptMousePosForClick(25, 20)) << "a click needs the pointer inside the pressed area";
    Release(a, {20, 20});
}

}  // namespace
