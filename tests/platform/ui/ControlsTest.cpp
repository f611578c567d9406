// The control model: bounds and alignment, anchors and constraints, parent font and colour,
// component messages, message routing from window procedures, focus and tab order.

#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/rtl/CodePage.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A control that records the component messages it receives.
class TRecorder : public TCustomControl {
    QV_CLASS(TRecorder, TCustomControl)
    explicit TRecorder(TComponent* AOwner) : TCustomControl(AOwner) {}
    // Holds message numbers in order of arrival and is never cleared by the control itself.
    // Creating and parenting a control can add entries too, so a test that looks for one change
    // clears the list first.
    std::vector<UINT> seen;
    // Holds the LParam of each CM_MOUSEENTER, which names the control the pointer entered and may
    // be a child of this one. The pointers are not owned and are only compared.
    std::vector<TControl*> entered;
    int paints = 0;

protected:
    void Dispatch(TMessage& Message) override {
        // The range is half open: numbers below CM_BASE are ordinary window messages, and those
        // from CN_BASE up are left out as well. Recording comes before the inherited call, so a
        // message sent while this one is handled is listed after it.
        if (Message.Msg >= CM_BASE && Message.Msg < CN_BASE) seen.push_back(Message.Msg);
        if (Message.Msg == CM_MOUSEENTER) entered.push_back(reinterpret_cast<TControl*>(Message.LParam));
        // The recorder only watches. Without this call the control would stop reacting to its
        // messages, and the tests would no longer exercise the real behaviour.
        inherited::Dispatch(Message);
    }
    // Fills the whole client area with red and counts the call, so a test can tell by a pixel that
    // the control was drawn and by the count whether it was drawn again.
    void Paint() override {
        ++paints;
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect(ClientRect());
    }
};

// A control without a window of its own, used wherever a test needs its parent's window to pass on
// the painting, the mouse or the alignment.
class TBox : public TGraphicControl {
    QV_CLASS(TBox, TGraphicControl)
    explicit TBox(TComponent* AOwner) : TGraphicControl(AOwner) {}
    // A plain field: assigning it repaints nothing, so a test sets it before the form is first
    // shown.
    TColor fill = clBlue;

protected:
    void Paint() override {
        Canvas()->Brush()->SetColor(fill);
        Canvas()->FillRect(ClientRect());
    }
};

class ControlsTest : public ::testing::Test {
protected:
    // The test clock is in place before the form exists and is removed last in TearDown, so the
    // form's whole life runs on it. With no border the client area is the full 400 by 300 and
    // starts at screen point 100,100, which the expected rectangles and mouse positions rely on.
    void SetUp() override {
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
    }
    // Freeing the form frees the controls it owns. The windows are counted before the reset, so
    // the count shows what the form left behind. A second form declared in a test body is already
    // destroyed by then.
    void TearDown() override {
        form->Free();
        EXPECT_EQ(WindowCount(), 0u) << "every window of a freed form goes with it";
        ResetWindowSystem();
        UseSystemClock();
    }
    // The form owns the new control whatever parent it gets, so a test never frees it unless that
    // is what it checks. The bounds are set before the parent, so the control joins with its
    // rectangle already in place.
    template <typename T>
    T* Child(TWinControl* parent, TRect r) {
        auto* c = new T(form);
        c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        c->SetParent(parent);
        return c;
    }
    // Injected input reaches the handlers when the queue is processed, so tests call this between
    // injecting and checking.
    void Pump() { Application->ProcessMessages(); }
    TForm* form = nullptr;
};

TEST_F(ControlsTest, AlignmentFillsTheClientAreaInTheHostOrder) {
    ASSERT_EQ(form->ClientRect(), Rect(0, 0, 400, 300));
    auto* top = Child<TRecorder>(form, Bounds(0, 0, 10, 30));
    auto* bottom = Child<TRecorder>(form, Bounds(0, 0, 10, 20));
    auto* left = Child<TRecorder>(form, Bounds(0, 0, 50, 10));
    auto* right = Child<TBox>(form, Bounds(0, 0, 40, 10));
    auto* client = Child<TRecorder>(form, Bounds(0, 0, 5, 5));
    auto* top2 = Child<TRecorder>(form, Bounds(0, 100, 10, 15));
    top->SetAlign(alTop);
    bottom->SetAlign(alBottom);
    left->SetAlign(alLeft);
    right->SetAlign(alRight);
    client->SetAlign(alClient);
    top2->SetAlign(alTop);  // lower Top than the first: goes below it

    // Top and bottom controls take the full width first: 30 + 15 leaves 45 as the next top edge,
    // and the bottom one starts at 300 - 20 = 280. The sides get the height between, 280 - 45 =
    // 235, and the client control the width left over, 400 - 50 - 40 = 310. The graphic control on
    // the right takes its room just as the windowed ones do.
    struct Case {
        TControl* control;
        TRect bounds;
    } cases[] = {
        {top, Bounds(0, 0, 400, 30)},     {top2, Bounds(0, 30, 400, 15)},  {bottom, Bounds(0, 280, 400, 20)},
        {left, Bounds(0, 45, 50, 235)},   {right, Bounds(360, 45, 40, 235)}, {client, Bounds(50, 45, 310, 235)},
    };
    for (auto& c : cases) EXPECT_EQ(c.control->BoundsRect(), c.bounds) << StringToUtf8(c.control->ClassName()) << " " << c.bounds.Top;

    // A resized parent realigns; a hidden control gives its room away.
    form->SetBounds(100, 100, 500, 400);
    // Now 500 - 50 - 40 = 410 wide and 400 - 45 - 20 = 335 high. Hiding the left control then
    // moves the edge to 0 and adds its 50, giving 460.
    EXPECT_EQ(client->BoundsRect(), Bounds(50, 45, 410, 335));
    left->Hide();
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 45, 460, 335));
}

TEST_F(ControlsTest, ConstraintsAndCanResizeLimitTheSize) {
    auto* c = Child<TRecorder>(form, Bounds(10, 10, 100, 100));
    c->Constraints()->SetMinWidth(50);
    c->Constraints()->SetMaxHeight(80);
    EXPECT_EQ(c->Height(), 80) << "new limits apply at once";
    // Both limits act in one call: width 20 is raised to the minimum 50 and height 200 is cut to
    // the maximum 80.
    c->SetBounds(10, 10, 20, 200);
    EXPECT_EQ(c->BoundsRect(), Bounds(10, 10, 50, 80));
    // The handler refuses a width of 70 or more, so SetWidth(90) leaves the width at 50. It stays
    // installed for the next call, which it lets through whether it is shown the -5 asked for or
    // the 50 it is limited to.
    c->SetOnCanResize([](TObject*, Integer& w, Integer&, bool& resize) { resize = w < 70; });
    c->SetWidth(90);
    EXPECT_EQ(c->Width(), 50);
    c->SetBounds(10, 10, -5, -5);  // nonsense sizes end at the limits, never below zero
    EXPECT_EQ(c->Width(), 50);
    // The height has no minimum, so -5 ends at 0, while the width stops at its minimum of 50.
    EXPECT_EQ(c->Height(), 0);

    // An aligned control that keeps its width leaves the real remainder to the next ones.
    auto* l = Child<TRecorder>(form, Bounds(0, 0, 100, 10));
    l->Constraints()->SetMaxWidth(60);
    l->SetAlign(alLeft);
    auto* rest = Child<TRecorder>(form, Bounds(0, 0, 1, 1));
    rest->SetAlign(alClient);
    EXPECT_EQ(l->Width(), 60);
    EXPECT_EQ(rest->Left(), 60);
}

TEST_F(ControlsTest, AnchorsFollowTheParentsSize) {
    auto* stretch = Child<TRecorder>(form, Bounds(10, 10, 100, 50));
    auto* corner = Child<TRecorder>(form, Bounds(300, 250, 50, 20));
    auto* centred = Child<TRecorder>(form, Bounds(150, 100, 100, 50));
    stretch->SetAnchors({akLeft, akTop, akRight});
    corner->SetAnchors({akRight, akBottom});
    // With no edge held, the centre keeps its proportion of the parent. Across, the centre 200 of
    // 400 becomes 300 of 600, and less half the width that gives a left edge of 250.
    centred->SetAnchors({});
    // The form grows by 200 each way. The control held on both sides widens from 100 to 300, and
    // the one held right and bottom keeps its size and moves from 300,250 to 500,450.
    form->SetBounds(100, 100, 600, 500);
    EXPECT_EQ(stretch->BoundsRect(), Bounds(10, 10, 300, 50));
    EXPECT_EQ(corner->BoundsRect(), Bounds(500, 450, 50, 20));
    EXPECT_EQ(centred->BoundsRect(), Bounds(250, 183, 100, 50));  // centre 125 * 500 / 300, less half
}

TEST_F(ControlsTest, ParentFontAndColourFlowDownUntilAChildSetsItsOwn) {
    auto* panel = Child<TRecorder>(form, Bounds(0, 0, 200, 200));
    auto* inner = Child<TRecorder>(panel, Bounds(0, 0, 50, 50));
    auto* box = Child<TBox>(panel, Bounds(60, 0, 50, 50));
    // The children already exist, so these changes have to travel down to them, through the panel
    // to its own children, rather than be picked up when a control joins.
    form->Font()->SetName(u"DejaVu Sans");
    form->Font()->SetSize(12);
    form->SetColor(clYellow);
    for (TControl* c : std::initializer_list<TControl*>{panel, inner, box}) {
        EXPECT_EQ(c->Font()->Name(), u"DejaVu Sans");
        EXPECT_EQ(c->Font()->Size(), 12);
        EXPECT_TRUE(c->ParentFont());
        EXPECT_EQ(c->Color(), clYellow);
        EXPECT_TRUE(c->ParentColor());
    }
    // A child with its own values keeps them, and passes them on to its own children.
    panel->Font()->SetSize(20);
    panel->SetColor(clLime);
    EXPECT_FALSE(panel->ParentFont());
    EXPECT_FALSE(panel->ParentColor());
    form->Font()->SetSize(9);
    form->SetColor(clAqua);
    // The inner control still follows its parent, and its parent is the panel: it shows the
    // panel's 20 and not the form's new 9. The box keeps the panel's lime for the same reason.
    EXPECT_EQ(panel->Font()->Size(), 20);
    EXPECT_EQ(inner->Font()->Size(), 20);
    EXPECT_EQ(box->Color(), clLime);
    // Asking for the parent's again takes it back.
    panel->SetParentFont(true);
    panel->SetParentColor(true);
    EXPECT_EQ(inner->Font()->Size(), 9);
    EXPECT_EQ(inner->Color(), clAqua);
    // A control joining a parent takes the parent's values.
    auto* late = new TBox(form);
    // The panel follows the form again by now, so the newcomer gets the form's aqua through it.
    late->SetParent(panel);
    EXPECT_EQ(late->Color(), clAqua);
}

TEST_F(ControlsTest, PropertyChangesSendTheirComponentMessages) {
    auto* c = Child<TRecorder>(form, Bounds(0, 0, 50, 50));
    auto* gestureManager = new TComponent(form);
    // The rows run in order on one control and each leaves its change behind. The ParentFont and
    // ParentColor rows depend on this: setting a font size and a colour of its own turned both
    // off, and without those earlier rows they would set a value already held and send nothing.
    struct Case {
        const char* what;
        std::function<void()> change;
        UINT message;
    } cases[] = {
        {"Enabled", [&] { c->SetEnabled(false); }, CM_ENABLEDCHANGED},
        {"Visible", [&] { c->SetVisible(false); }, CM_VISIBLECHANGED},
        {"Font", [&] { c->Font()->SetSize(14); }, CM_FONTCHANGED},
        {"Color", [&] { c->SetColor(clRed); }, CM_COLORCHANGED},
        {"Text", [&] { c->SetText(u"abc"); }, CM_TEXTCHANGED},
        {"Cursor", [&] { c->SetCursor(crHandPoint); }, CM_CURSORCHANGED},
        {"ParentFont", [&] { c->SetParentFont(true); }, CM_PARENTFONTCHANGED},
        {"ParentColor", [&] { c->SetParentColor(true); }, CM_PARENTCOLORCHANGED},
        {"GestureManager", [&] { c->Touch()->SetGestureManager(gestureManager); }, CM_GESTUREMANAGERCHANGED},
    };
    for (auto& k : cases) {
        c->seen.clear();
        k.change();
        // The message is searched for rather than compared with the whole list, because a change
        // may bring other messages with it.
        EXPECT_NE(std::find(c->seen.begin(), c->seen.end(), k.message), c->seen.end()) << k.what;
    }
    // Setting the value a property already has sends nothing.
    c->seen.clear();
    c->SetEnabled(false);
    c->SetColor(c->Color());
    c->SetText(u"abc");
    c->Touch()->SetGestureManager(gestureManager);
    EXPECT_TRUE(c->seen.empty());
    EXPECT_EQ(c->Text(), u"abc");
    // A freed gesture manager is dropped, and the control told.
    gestureManager->Free();
    EXPECT_EQ(c->Touch()->GestureManager(), nullptr);
    // Here the whole list is compared: after the silent assignments above, the freed manager must
    // cause exactly one message.
    EXPECT_EQ(c->seen, std::vector<UINT>{CM_GESTUREMANAGERCHANGED});
}

TEST_F(ControlsTest, OnConstrainedResizeMovesTheLimitsOfEveryResize) {
    auto* c = Child<TRecorder>(form, Bounds(10, 10, 100, 100));
    c->Constraints()->SetMinWidth(50);
    std::vector<std::string> seen;
    // The limits arrive by reference, already filled from Constraints, where 0 means no limit. The
    // handler's 120 and 30 then turn the requested 200 by 10 into 120 by 30.
    c->SetOnConstrainedResize([&](TObject* Sender, Integer& MinWidth, Integer& MinHeight, Integer& MaxWidth,
                                  Integer& MaxHeight) {
        EXPECT_EQ(Sender, c);
        seen.push_back(std::to_string(MinWidth) + " " + std::to_string(MinHeight) + " " + std::to_string(MaxWidth) +
                       " " + std::to_string(MaxHeight));
        MaxWidth = 120;
        MinHeight = 30;
    });
    c->SetBounds(10, 10, 200, 10);
    EXPECT_EQ(c->BoundsRect(), Bounds(10, 10, 120, 30));
    EXPECT_EQ(seen, std::vector<std::string>{"50 0 0 0"}) << "the constraints' limits, before the handler's";
    EXPECT_EQ(c->Constraints()->MaxWidth(), 0) << "the handler's limits hold for that resize only";
}

TEST_F(ControlsTest, OnMouseActivateDecidesHowAPressActivatesTheWindow) {
    auto* c = Child<TRecorder>(form, Bounds(20, 30, 100, 60));
    auto* box = Child<TBox>(c, Bounds(10, 10, 20, 20));
    form->Show();
    // A second form is shown last and so becomes the active one. Without it the first form would
    // already be active, and a press could not show whether it activates anything.
    TForm other(nullptr);
    other.SetBorderStyle(bsNone);
    other.SetBounds(600, 100, 100, 100);
    other.Show();
    Pump();
    ASSERT_EQ(GetActiveWindow(), other.Handle());

    std::vector<std::string> log;
    c->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { log.push_back("down"); });
    box->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { log.push_back("box down"); });
    TMouseActivate boxAnswer = maDefault, controlAnswer = maDefault;
    // Builds a handler that logs its arguments and then gives the answer held in the referenced
    // variable at the time of the press, so a test step changes the answer by assigning the
    // variable and not by installing a new handler.
    auto recordTo = [&](const char* who, TMouseActivate& answer) {
        return [&log, who, &answer](TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y, Integer HitTest,
                                    TMouseActivate& MouseActivate) {
            EXPECT_EQ(MouseActivate, maDefault);
            log.push_back(std::string(who) + " " + std::to_string(Button) + " " + std::to_string(X) + "," +
                          std::to_string(Y) + " hit " + std::to_string(HitTest));
            MouseActivate = answer;
        };
    };
    box->SetOnMouseActivate(recordTo("box", boxAnswer));
    c->SetOnMouseActivate(recordTo("control", controlAnswer));
    const TPoint origin = c->ClientToScreen({0, 0});

    // Over the graphic child, whose answer keeps the window inactive and eats the press.
    boxAnswer = maNoActivateAndEat;
    // The box sits at 10,10 in the control, so offset 15,16 is 5,6 in the box's own coordinates,
    // and the right button is logged as 1.
    InjectMouseButton(VK_RBUTTON, true, {origin.X + 15, origin.Y + 16});
    InjectMouseButton(VK_RBUTTON, false, {origin.X + 15, origin.Y + 16});
    Pump();
    // The exact list also proves what did not happen: the control behind the box was not asked
    // once the box had answered, and no press reached the box.
    EXPECT_EQ(log, std::vector<std::string>{"box 1 5,6 hit 1"});
    EXPECT_EQ(GetActiveWindow(), other.Handle());

    // Over the control itself, which leaves it to the window: the form is activated and the
    // press arrives.
    log.clear();
    // Offset 50,40 lies outside the box, which spans 10 to 30 both ways, so only the control is
    // asked. Its answer is still maDefault.
    InjectMouseButton(VK_LBUTTON, true, {origin.X + 50, origin.Y + 40});
    InjectMouseButton(VK_LBUTTON, false, {origin.X + 50, origin.Y + 40});
    Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"control 0 50,40 hit 1", "down"}));
    EXPECT_EQ(GetActiveWindow(), form->Handle());
}

TEST_F(ControlsTest, AFailingOnMouseActivateIsReportedAndThePressActivatesAsUsual) {
    auto* c = Child<TRecorder>(form, Bounds(20, 30, 100, 60));
    form->Show();
    TForm other(nullptr);
    other.SetBorderStyle(bsNone);
    other.SetBounds(600, 100, 100, 100);
    other.Show();
    Pump();
    ASSERT_EQ(GetActiveWindow(), other.Handle());
    std::vector<String> reported;
    Application->SetOnException([&](TObject*, const std::exception& e) {
        const auto* error = dynamic_cast<const Exception*>(&e);
        reported.push_back(error ? error->Message() : String());
    });
    // The handler refers to a local vector, but Application outlives the test. The guard takes the
    // handler off on every way out, including a failed ASSERT.
    auto restore = Finally([] { Application->SetOnException(nullptr); });
    int downs = 0;
    c->SetOnMouseActivate([](TObject*, TMouseButton, TShiftState, Integer, Integer, Integer, TMouseActivate& answer) {
        // The answer is set before the throw on purpose: the checks below require it to be
        // dropped, with the form activated and the press delivered once.
        answer = maNoActivateAndEat;
        throw EInvalidOperation(u"refused");
    });
    c->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++downs; });
    const TPoint origin = c->ClientToScreen({0, 0});
    InjectMouseButton(VK_LBUTTON, true, {origin.X + 50, origin.Y + 40});
    InjectMouseButton(VK_LBUTTON, false, {origin.X + 50, origin.Y + 40});
    Pump();
    EXPECT_EQ(reported, std::vector<String>{u"refused"});
    EXPECT_EQ(GetActiveWindow(), form->Handle());
    EXPECT_EQ(downs, 1);
}

TEST_F(ControlsTest, WindowMessagesReachTheControlsHandlersAndEvents) {
    auto* c = Child<TRecorder>(form, Bounds(20, 30, 100, 60));
    auto* box = Child<TBox>(c, Bounds(10, 10, 20, 20));
    form->Show();
    Pump();
    ASSERT_TRUE(c->HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(c->Handle()));

    std::vector<std::string> log;
    c->SetOnMouseDown([&](TObject*, TMouseButton b, TShiftState s, Integer x, Integer y) {
        log.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y) +
                      (s.Contains(ssShift) ? " shift" : ""));
    });
    c->SetOnClick([&](TObject*) { log.push_back("click"); });
    box->SetOnClick([&](TObject*) { log.push_back("box click"); });
    box->SetOnMouseUp([&](TObject*, TMouseButton, TShiftState, Integer x, Integer y) {
        log.push_back("box up " + std::to_string(x) + "," + std::to_string(y));
    });

    // Real input: hit testing finds the control's window, which routes to its graphic child.
    TPoint origin = c->ClientToScreen({0, 0});
    EXPECT_EQ(origin, Point(100 + 20, 100 + 30));
    InjectMouseButton(VK_LBUTTON, true, {origin.X + 50, origin.Y + 40});
    InjectMouseButton(VK_LBUTTON, false, {origin.X + 50, origin.Y + 40});
    // The press lands at 5,5 in the box and the release at 5,6. The expected log has the click
    // before the mouse-up event, and no second "down", because the press went to the box and not
    // to the control around it.
    InjectMouseButton(VK_LBUTTON, true, {origin.X + 15, origin.Y + 15});
    InjectMouseButton(VK_LBUTTON, false, {origin.X + 15, origin.Y + 16});
    Pump();
    std::vector<std::string> expected{"down 0 50,40", "click", "box click", "box up 5,6"};
    EXPECT_EQ(log, expected);

    // Keys go to the focused control's events; WindowProc can be replaced to see them first.
    c->SetFocus();
    EXPECT_TRUE(c->Focused());
    std::vector<Word> keys;
    c->SetOnKeyDown([&](TObject*, Word& key, TShiftState) { keys.push_back(key); });
    int peeked = 0;
    // The previous procedure is kept so that the replacement can hand on every message; otherwise
    // the key would be counted but never reach OnKeyDown.
    TWndMethod old = c->WindowProc();
    c->SetWindowProc([&](TMessage& m) {
        if (m.Msg == WM_KEYDOWN) ++peeked;
        old(m);
    });
    InjectKeyStroke('A');
    Pump();
    EXPECT_EQ(keys, std::vector<Word>{'A'});
    EXPECT_EQ(peeked, 1);
    // The replacement refers to locals of this test, while the form lives on until TearDown, so it
    // has to come off before the body ends. The control goes on handling its messages, as the
    // mouse checks below need.
    c->SetWindowProc(nullptr);

    // Mouse enter and leave name the control the pointer entered, bubbling to its parents.
    InjectMouseMove({origin.X + 60, origin.Y + 50});
    Pump();
    EXPECT_EQ(MouseControl(), c);
    InjectMouseMove({origin.X + 12, origin.Y + 12});
    Pump();
    EXPECT_EQ(MouseControl(), box);
    ASSERT_FALSE(c->entered.empty());
    // The control was not the one entered, yet its last record names the box: the message went up
    // from the box to its parent with LParam unchanged.
    EXPECT_EQ(c->entered.back(), box);
}

TEST_F(ControlsTest, PaintingDrawsTheControlAndItsGraphicChildren) {
    auto* c = Child<TRecorder>(form, Bounds(10, 10, 100, 60));
    auto* box = Child<TBox>(form, Bounds(200, 10, 20, 20));
    box->fill = clLime;
    form->SetColor(clWhite);
    form->Show();
    // Paints at once, without the queue being pumped, so the pixels can be read on the next lines.
    // They are in the form's coordinates: 50,30 is inside the recorder, 205,15 inside the box, and
    // 300,200 on the bare form.
    UpdateWindow(form->Handle());
    HWND top = form->Handle();
    EXPECT_GE(c->paints, 1);
    EXPECT_EQ(GetWindowSurfacePixel(top, 50, 30), RGB(255, 0, 0));
    EXPECT_EQ(GetWindowSurfacePixel(top, 205, 15), RGB(0, 255, 0));
    EXPECT_EQ(GetWindowSurfacePixel(top, 300, 200), RGB(255, 255, 255));
    // A hidden graphic control leaves its area to the parent's background.
    box->Hide();
    UpdateWindow(top);
    EXPECT_EQ(GetWindowSurfacePixel(top, 205, 15), RGB(255, 255, 255));
    // Double-buffered painting gives the same pixels.
    form->SetDoubleBuffered(true);
    form->Repaint();
    EXPECT_EQ(GetWindowSurfacePixel(top, 50, 30), RGB(255, 0, 0));
}

TEST_F(ControlsTest, TabOrderAndFocusMoveThroughTheFormsControls) {
    auto* a = Child<TButton>(form, Bounds(0, 0, 50, 20));
    auto* b = Child<TButton>(form, Bounds(0, 30, 50, 20));
    auto* c = Child<TButton>(form, Bounds(0, 60, 50, 20));
    auto* disabled = Child<TButton>(form, Bounds(0, 90, 50, 20));
    disabled->SetEnabled(false);
    // Moving the third button to place 0 pushes the others down one place each, so the order
    // becomes c, a, b and then the disabled button.
    c->SetTabOrder(0);
    EXPECT_EQ(c->TabOrder(), 0);
    EXPECT_EQ(a->TabOrder(), 1);
    EXPECT_EQ(b->TabOrder(), 2);
    b->SetTabStop(false);

    std::vector<std::string> log;
    a->SetOnEnter([&](TObject*) { log.push_back("enter a"); });
    a->SetOnExit([&](TObject*) { log.push_back("exit a"); });
    c->SetOnEnter([&](TObject*) { log.push_back("enter c"); });

    form->Show();
    Pump();
    EXPECT_EQ(form->ActiveControl(), c) << "the first in tab order gets the focus";
    EXPECT_TRUE(c->Focused());
    EXPECT_EQ(Screen->ActiveForm(), form);
    InjectKeyStroke(VK_TAB);
    Pump();
    EXPECT_TRUE(a->Focused());
    InjectKeyStroke(VK_TAB);  // b has no tab stop, the disabled one cannot focus: back to c
    Pump();
    EXPECT_TRUE(c->Focused());
    // Shift is held across the whole Tab stroke, which makes the focus go backwards: from c it
    // wraps to the end, passes over the disabled button and b, and stops at a.
    InjectKey(VK_SHIFT, true);
    InjectKeyStroke(VK_TAB);
    InjectKey(VK_SHIFT, false);
    Pump();
    EXPECT_TRUE(a->Focused());
    // There is no "exit c" because c has no OnExit handler, not because the focus stayed.
    EXPECT_EQ(log, (std::vector<std::string>{"enter c", "enter a", "exit a", "enter c", "enter a"}));
    EXPECT_EQ(Screen->ActiveControl(), a);

    EXPECT_THROW(disabled->SetFocus(), EInvalidOperation);
    // A focused control that is hidden gives the focus back to its form.
    a->Hide();
    EXPECT_NE(form->ActiveControl(), a);
    EXPECT_FALSE(a->Focused());
}

TEST_F(ControlsTest, ParentingRulesAndChildLists) {
    auto* panel = Child<TRecorder>(form, Bounds(0, 0, 100, 100));
    auto* box = Child<TBox>(panel, Bounds(0, 0, 10, 10));
    auto* inner = Child<TRecorder>(panel, Bounds(0, 0, 10, 10));
    EXPECT_EQ(panel->ControlCount(), 2);
    EXPECT_EQ(panel->Controls(0), box);
    EXPECT_EQ(panel->Controls(1), inner);
    // An index equal to the count gives null rather than an exception.
    EXPECT_EQ(panel->Controls(2), nullptr);
    EXPECT_EQ(inner->GetParentForm(), form);
    // Neither a control's own child nor the control itself may become its parent, since the chain
    // of parents would then never end.
    EXPECT_THROW(panel->SetParent(inner), EInvalidOperation);
    EXPECT_THROW(panel->SetParent(panel), EInvalidOperation);
    // The point comes back unchanged because both the inner control and the panel sit at 0,0 in
    // their parents. The opposite request below fails, as the panel is not above the form.
    EXPECT_EQ(inner->ClientToParent({1, 2}, form), Point(1, 2));
    EXPECT_THROW(auto p = form->ClientToParent({0, 0}, panel); (void)p, EInvalidOperation);
    // A child control freed on its own leaves its parent's list.
    box->Free();
    EXPECT_EQ(panel->ControlCount(), 1);
    // A control without a form cannot make its window.
    auto orphan = std::make_unique<TRecorder>(nullptr);
    EXPECT_THROW(orphan->Handle(), EInvalidOperation);
}

}  // namespace

namespace {

// The child windows from the top of the z-order down.
std::vector<HWND> StackedWindows(TWinControl* parent) {
    std::vector<HWND> windows;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one beneath it, so the list runs from
    // front to back, the reverse of the order in which the controls were added.
    for (HWND h = GetWindow(parent->Handle(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) windows.push_back(h);
    return windows;
}

TEST_F(ControlsTest, ChildWindowsStackAsTheControlsDo) {
    auto* first = Child<TRecorder>(form, Bounds(0, 0, 50, 50));
    auto* second = Child<TRecorder>(form, Bounds(10, 10, 50, 50));
    auto* third = Child<TRecorder>(form, Bounds(20, 20, 50, 50));
    second->SetVisible(false);
    form->Show();
    // Only two windows are listed: the hidden control has none until it is made visible.
    EXPECT_EQ(StackedWindows(form), (std::vector<HWND>{third->Handle(), first->Handle()}));
    // A window made later still takes its control's place, under the later controls.
    second->SetVisible(true);
    EXPECT_EQ(StackedWindows(form), (std::vector<HWND>{third->Handle(), second->Handle(), first->Handle()}));
    first->BringToFront();
    EXPECT_EQ(StackedWindows(form), (std::vector<HWND>{first->Handle(), third->Handle(), second->Handle()}));
    third->SendToBack();
    EXPECT_EQ(StackedWindows(form), (std::vector<HWND>{first->Handle(), second->Handle(), third->Handle()}));
}

}  // namespace

namespace {

// WParam 1 only tells a control that something inside it changed: its own window stays valid,
// so neither it nor its children repaint; WParam 0 repaints it.
TEST_F(ControlsTest, InvalidateWithWParamOneLeavesTheWindowValid) {
    auto* panel = Child<TRecorder>(form, Bounds(0, 0, 200, 200));
    auto* inner = Child<TRecorder>(panel, Bounds(10, 10, 50, 50));
    form->Show();
    UpdateWindow(form->Handle());
    Pump();
    // The counts are taken once showing has settled, so the checks compare against them and do not
    // depend on how many paints showing the form took.
    int panelPaints = panel->paints, innerPaints = inner->paints;
    panel->Perform(CM_INVALIDATE, 1, 0);
    Pump();
    EXPECT_EQ(panel->paints, panelPaints);
    EXPECT_EQ(inner->paints, innerPaints);
    panel->Perform(CM_INVALIDATE, 0, 0);
    Pump();
    EXPECT_EQ(panel->paints, panelPaints + 1);
}

}  // namespace

namespace {

// A container's window clips its children: repainting the container alone leaves what its
// children drew, as the forms already do.
TEST_F(ControlsTest, AContainerRepaintsAroundItsChildren) {
    auto* panel = Child<TPanel>(form, Bounds(0, 0, 200, 200));
    panel->SetColor(clWhite);
    panel->SetBevelOuter(bvNone);
    auto* inner = Child<TRecorder>(panel, Bounds(10, 10, 50, 50));
    form->Show();
    UpdateWindow(form->Handle());
    HWND top = form->Handle();
    ASSERT_EQ(GetWindowSurfacePixel(top, 30, 30), RGB(255, 0, 0));
    int innerPaints = inner->paints;
    // Marks the panel's whole area, with erasing, including the part under the child. Point 30,30
    // lies in the child and must stay red with no new paint, while 100,100 is bare panel and must
    // come out white.
    InvalidateRect(panel->Handle(), nullptr, TRUE);
    UpdateWindow(panel->Handle());
    EXPECT_EQ(GetWindowSurfacePixel(top, 100, 100), RGB(255, 255, 255));
    EXPECT_EQ(GetWindowSurfacePixel(top, 30, 30), RGB(255, 0, 0));
    EXPECT_EQ(inner->paints, innerPaints);
    EXPECT_TRUE(GetWindowLong(panel->Handle(), GWL_STYLE) & WS_CLIPCHILDREN);
    // A control that takes no children keeps the plain style.
    EXPECT_FALSE(GetWindowLong(inner->Handle(), GWL_STYLE) & WS_CLIPCHILDREN);
}

}  // namespace
