// The popup window base on a headless form, input injected on the test clock: placement,
// closing by clicks, keys, application switches, hidden owners and its own loop, the list
// of open popups, and the window routines that follow popups to their owners.

#include "controls/editors/cxContainer.h"
#include "controls/editors/cxDropDownEdit.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/win/Focus.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two answers that a popup class normally fixes by overriding are plain fields here, so one class
// serves each row of the case tables. The correction routine is made public to be called without
// opening the popup.
class TTestPopup : public TcxCustomPopupWindow {
    QV_CLASS(TTestPopup, TcxCustomPopupWindow)
    explicit TTestPopup(TWinControl* AOwnerControl) : TcxCustomPopupWindow(AOwnerControl) {}

    // The arguments are ignored: the same answer is given for a press on the owner and for one
    // elsewhere, which is why the tables need a row for both.
    bool HandlesOwnerClick(HWND, UINT, const MOUSEHOOKSTRUCT&, TShiftState) override { return handlesOwnerClick; }
    bool CorrectsToWorkArea() override { return correctsToWorkArea; }
    using TcxCustomPopupWindow::CorrectBoundsWithDesktopWorkArea;

    bool handlesOwnerClick = false;
    bool correctsToWorkArea = false;
};

// A control that counts the presses that reach it.
class TPressCounter : public TCustomControl {
    // Being a tab stop, it can take the focus, which the tests of focus return and focus entry
    // depend on.
    QV_CLASS(TPressCounter, TCustomControl)
    explicit TPressCounter(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
    Integer presses = 0;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
        ++presses;
        TCustomControl::MouseDown(Button, Shift, X, Y);
    }
};

// Two controls far apart on one form: popups are mostly opened for the first, and the second
// serves as the place outside. The popups belong to the fixture and stay alive until TearDown,
// even those made in earlier rounds of a loop, so each round closes its own.
class cxPopupWindowBaseTest : public TControlsFormTest {
protected:
    void SetUp() override {
        TControlsFormTest::SetUp();
        owner = Child<TPressCounter>(form, Bounds(20, 20, 120, 22));
        elsewhere = Child<TPressCounter>(form, Bounds(20, 200, 120, 40));
    }
    void TearDown() override {
        // Popups refer to their owner controls, and those live on the form, so the popups must go
        // before the base class takes its things down.
        popups.clear();
        TControlsFormTest::TearDown();
    }
    // The returned pointer stays good when the vector grows, because just the unique_ptr moves and
    // not the popup. A null owner is allowed and leaves the owner bounds unset. The popup is not
    // opened here, so a test can still change its mode and handlers.
    TTestPopup* NewPopup(TWinControl* AOwner, bool AModal = false) {
        popups.push_back(std::make_unique<TTestPopup>(AOwner));
        TTestPopup* popup = popups.back().get();
        popup->SetModalMode(AModal);
        popup->SetBounds(0, 0, 150, 80);
        if (AOwner) popup->SetOwnerBounds(AOwner->BoundsRect());
        return popup;
    }
    // Press and release are injected without pumping. The caller pumps, or, when called from
    // OnShowed, the popup's own loop takes the input.
    void Click(TControl* c, TPoint client, WORD button = VK_LBUTTON) {
        InjectMouseButton(button, true, ScreenPoint(c, client));
        InjectMouseButton(button, false, ScreenPoint(c, client));
    }
    // The count comes from the shared controller, so it covers the open popups of all owners and
    // not just those of one test popup.
    static Integer OpenCount() { return cxPopupVisibleController()->Count(); }

    TPressCounter* owner = nullptr;
    TPressCounter* elsewhere = nullptr;
    std::vector<std::unique_ptr<TTestPopup>> popups;
};

TEST_F(cxPopupWindowBaseTest, OpensBelowTheOwnerAndAboveItWhenTheWorkAreaLacksRoom) {
    // The expected places below are worked out for this work area, so the test stops at once if
    // the area is another.
    ASSERT_EQ(Screen->WorkAreaRect(), Rect(0, 0, 1920, 1050));
    struct TCase {
        const char* what;
        TRect formBounds;
        TPoint expected;
    };
    // The owner sits at (20, 20) in the form and is 22 high. For the form at (100, 100) that gives
    // x = 120 and y = 100 + 20 + 22 = 142. For the form at y 980 the popup would span 1022 to
    // 1102, past 1050, so it goes above: 980 + 20 - 80 = 920.
    const TCase cases[] = {
        {"room below", Bounds(100, 100, 400, 300), {120, 142}},
        {"no room below", Bounds(100, 980, 400, 60), {120, 920}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        form->SetBounds(c.formBounds.Left, c.formBounds.Top, c.formBounds.Width(), c.formBounds.Height());
        ShowForm();
        TTestPopup* popup = NewPopup(owner);
        popup->Popup(nullptr);
        Pump();
        EXPECT_TRUE(popup->IsVisible());
        EXPECT_TRUE(IsWindowVisible(popup->Handle()));
        EXPECT_EQ(popup->BoundsRect().TopLeft(), c.expected);
        popup->CloseUp();
        EXPECT_FALSE(popup->IsVisible());
        EXPECT_FALSE(IsWindowVisible(popup->Handle()));
    }
}

TEST_F(cxPopupWindowBaseTest, NothingOpensForAnOwnerThatIsNotShown) {
    // One popup is used for both refusals, so the second also shows that a refused opening leaves
    // it able to be asked again.
    TTestPopup* popup = NewPopup(owner);
    popup->Popup(nullptr);
    EXPECT_FALSE(popup->IsVisible()) << "the form is not shown yet";
    ShowForm();
    owner->SetVisible(false);
    popup->Popup(nullptr);
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_EQ(OpenCount(), 0);
}

TEST_F(cxPopupWindowBaseTest, WorkAreaCorrectionCutsThePopupToTheArea) {
    ShowForm();
    struct TCase {
        const char* what;
        TPoint position;
        TSize size;
        TPoint expectedPosition;
        TSize expectedSize;
    };
    // On the left and top the position moves to the edge and the size loses the same amount: -30
    // becomes 0 and 150 becomes 120. On the right and bottom the position stays and the size is
    // cut to what is left: 1920 - 1850 = 70 and 1050 - 1000 = 50.
    const TCase cases[] = {
        {"inside", {100, 100}, {150, 80}, {100, 100}, {150, 80}},
        {"left of the area", {-30, 100}, {150, 80}, {0, 100}, {120, 80}},
        {"above the area", {100, -20}, {150, 80}, {100, 0}, {150, 60}},
        {"past the bottom", {100, 1000}, {150, 80}, {100, 1000}, {150, 50}},
        {"past the right", {1850, 100}, {150, 80}, {1850, 100}, {70, 80}},
    };
    TTestPopup* popup = NewPopup(owner);
    popup->correctsToWorkArea = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The correction changes the popup's size as well, so each case has to set it again or it
        // would start from the cut size of the one before.
        popup->SetBounds(0, 0, c.size.cx, c.size.cy);
        // The position is passed by reference and rewritten, hence the copy of the constant case.
        TPoint position = c.position;
        popup->CorrectBoundsWithDesktopWorkArea(position);
        EXPECT_EQ(position, c.expectedPosition);
        EXPECT_EQ(popup->Width(), c.expectedSize.cx);
        EXPECT_EQ(popup->Height(), c.expectedSize.cy);
    }
    popup->correctsToWorkArea = false;
    TPoint untouched{-30, -30};
    popup->CorrectBoundsWithDesktopWorkArea(untouched);
    EXPECT_EQ(untouched, (TPoint{-30, -30})) << "only popups that ask for it are corrected";
}

TEST_F(cxPopupWindowBaseTest, AClickOutsideClosesAModalPopupAndEndsItsLoop) {
    ShowForm();
    TTestPopup* popup = NewPopup(owner, true);
    bool loopRan = false;
    // A modal popup does not return from Popup until it is closed, so the click that closes it has
    // to be injected from inside the loop. Without it the test would hang.
    popup->SetOnShowed([&](TObject*) {
        loopRan = true;
        Click(elsewhere, {10, 10});
    });
    popup->Popup(nullptr);
    EXPECT_TRUE(loopRan);
    EXPECT_FALSE(popup->IsVisible()) << "Popup returned: its loop ended with the close";
    EXPECT_FALSE(popup->Visible());
    // The close comes first and the click is still on its way to the other control, so the presses
    // are counted after a pump.
    Pump();
    EXPECT_EQ(elsewhere->presses, 1) << "a click elsewhere closes and still reaches its window";
    EXPECT_EQ(OpenCount(), 0);
}

// The owner's form keeps the activation under a popup that leaves the focus alone, so the
// press reaches the mouse hook with the popup still open.
TEST_F(cxPopupWindowBaseTest, AClickOnTheOwnerClosesThePopupAndMarksItJustClosed) {
    ShowForm();
    struct TCase {
        const char* what;
        bool handlesOwnerClick;
        bool clickOnOwner;
        Integer ownerPresses, elsewherePresses;
        bool justClosed;
    };
    // Just-closed is set in one row alone: the popup says it handles the click and the press is on
    // the owner. The owner gets its press either way, and can then use the mark to avoid opening
    // the popup again. A handled press elsewhere closes the popup but reaches no control.
    const TCase cases[] = {
        {"owner, not handled", false, true, 1, 0, false},
        {"owner, handled", true, true, 1, 0, true},
        {"elsewhere on the form, handled: swallowed", true, false, 0, 0, false},
        {"elsewhere on the form, not handled", false, false, 0, 1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both counters are shared by the rows, so they start from zero for each.
        owner->presses = elsewhere->presses = 0;
        TTestPopup* popup = NewPopup(owner);
        popup->SetCaptureFocus(false);
        popup->handlesOwnerClick = c.handlesOwnerClick;
        popup->Popup(nullptr);
        Pump();
        ASSERT_TRUE(popup->IsVisible());
        Click(c.clickOnOwner ? owner : elsewhere, {10, 10});
        Pump();
        EXPECT_FALSE(popup->IsVisible());
        EXPECT_EQ(owner->presses, c.ownerPresses);
        EXPECT_EQ(elsewhere->presses, c.elsewherePresses);
        // Reading the mark resets it, so this must be the first read after the click; an extra
        // look at it earlier would turn the expected true into false.
        EXPECT_EQ(popup->JustClosed(), c.justClosed);
        EXPECT_FALSE(popup->JustClosed()) << "reading clears it";
    }
}

// A focus-capturing popup is the active form; the platform moves the activation as a press is
// injected, before the hooks see it, so the press is handed to the hooks' routine directly.
TEST_F(cxPopupWindowBaseTest, APressOnTheOwnerOfAnActiveCapturingPopupIsJudgedByTheOwnerBounds) {
    ShowForm();
    struct TCase {
        const char* what;
        UINT message;
        TPoint client;
        bool handled, justClosed;
    };
    // A left press or double click within the owner bounds marks the popup just closed and is
    // passed on. A right press at the same point closes it too, but is reported as handled and
    // leaves no mark.
    const TCase cases[] = {
        {"left press inside the owner bounds", WM_LBUTTONDOWN, {10, 10}, false, true},
        {"double click inside the owner bounds", WM_LBUTTONDBLCLK, {10, 10}, false, true},
        {"right press on the owner", WM_RBUTTONDOWN, {10, 10}, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTestPopup* popup = NewPopup(owner);
        popup->handlesOwnerClick = true;
        popup->Popup(nullptr);
        Pump();
        ASSERT_EQ(Screen->ActiveForm(), popup);
        // The point is in screen coordinates, as a mouse hook gets it, while the cases are written
        // in the owner's client terms.
        MOUSEHOOKSTRUCT data{ScreenPoint(owner, c.client), owner->Handle(), HTCLIENT, 0};
        // Starting from true makes the first two rows meaningful: their false can come just from
        // the routine itself.
        bool handled = true;
        ClosePopupsOnMouseDown(owner->Handle(), data, c.message, handled);
        EXPECT_EQ(handled, c.handled);
        EXPECT_FALSE(popup->IsVisible());
        EXPECT_EQ(popup->JustClosed(), c.justClosed);
        // Closing must leave no state behind. A transition still marked as running, or a
        // deactivation lock still held, would affect the next popup or the next change of
        // activation.
        EXPECT_FALSE(PopupTransitionInProgress());
        EXPECT_FALSE(popup->IsDeactivateLocked());
    }
}

TEST_F(cxPopupWindowBaseTest, AClickInsideThePopupKeepsItOpen) {
    ShowForm();
    TTestPopup* popup = NewPopup(owner);
    // The popup is both owner and parent of the control, so the press lands in a child window of
    // the popup, not in the popup's own window.
    auto* inside = new TPressCounter(popup);
    inside->SetBounds(5, 5, 50, 20);
    inside->SetParent(popup);
    popup->Popup(nullptr);
    Pump();
    Click(inside, {5, 5});
    Pump();
    EXPECT_TRUE(popup->IsVisible());
    EXPECT_EQ(inside->presses, 1);
    popup->CloseUp();
}

TEST_F(cxPopupWindowBaseTest, SystemKeysReachOnlyAModalFocusCapturingPopupOrTheAcceptedOnes) {
    ShowForm();
    struct TCase {
        const char* what;
        bool modal;
        std::vector<WPARAM> expected;
    };
    const TCase cases[] = {
        {"not modal: Alt+Down passes, Alt+X is dropped", false, {VK_DOWN}},
        {"modal and capturing the focus: both pass", true, {VK_DOWN, 'X'}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTestPopup* popup = NewPopup(owner, c.modal);
        std::vector<WPARAM> sysKeys;
        // The Alt key itself also arrives as a key down with Alt in the shift state, so it is left
        // out and the record holds just the keys pressed with it.
        popup->SetOnKeyDown([&](TObject*, Word& Key, TShiftState Shift) {
            if (Shift.Contains(ssAlt) && Key != VK_MENU) sysKeys.push_back(Key);
        });
        auto typeAltKeys = [&] {
            InjectKey(VK_MENU, true);
            InjectKeyStroke(VK_DOWN);
            InjectKeyStroke('X');
            InjectKey(VK_MENU, false);
        };
        // The keys must be typed while the popup is open. For the modal one that is inside its
        // loop, and ClosePopup then lets Popup return; the other returns from Popup at once and is
        // typed into afterwards.
        if (c.modal)
            popup->SetOnShowed([&](TObject*) {
                typeAltKeys();
                popup->ClosePopup();
            });
        popup->Popup(nullptr);
        if (!c.modal) {
            typeAltKeys();
            Pump();
            popup->CloseUp();
        }
        EXPECT_EQ(sysKeys, c.expected);
    }
}

TEST_F(cxPopupWindowBaseTest, SwitchingApplicationsSparesOnlyAnActiveFocusCapturingPopup) {
    ShowForm();
    TTestPopup* other = NewPopup(elsewhere);
    // This popup leaves the focus alone and opens first, so the capturing one opened next is the
    // active form when the application loses its activation.
    other->SetCaptureFocus(false);
    other->Popup(nullptr);
    TTestPopup* capturing = NewPopup(owner);
    capturing->Popup(nullptr);
    Pump();
    ASSERT_EQ(Screen->ActiveForm(), capturing);
    ASSERT_EQ(OpenCount(), 2);
    DeactivateApplication();
    Pump();
    EXPECT_FALSE(other->IsVisible());
    EXPECT_TRUE(capturing->IsVisible());
    capturing->CloseUp();
}

TEST_F(cxPopupWindowBaseTest, HidingTheOuterOwnerClosesNestedPopupsLastFirst) {
    ShowForm();
    std::vector<std::string> closed;
    TTestPopup* outer = NewPopup(owner);
    // The inner popup's owner is a control inside the outer popup, which makes a chain: inner
    // popup, its owner, outer popup, that one's owner on the form.
    auto* innerOwner = new TPressCounter(outer);
    innerOwner->SetBounds(5, 5, 60, 20);
    innerOwner->SetParent(outer);
    TTestPopup* inner = NewPopup(innerOwner);
    outer->SetOnClosed([&](TObject*) { closed.push_back("outer"); });
    inner->SetOnClosed([&](TObject*) { closed.push_back("inner"); });
    outer->Popup(nullptr);
    inner->Popup(nullptr);
    Pump();
    ASSERT_EQ(OpenCount(), 2);
    EXPECT_TRUE(WindowLeadsTo(owner->Handle(), inner->Handle())) << "through the outer popup's owner";
    // Just the owner at the start of the chain is hidden. The inner popup has to close as well,
    // and first, since its own owner lives in the outer popup.
    owner->SetVisible(false);
    Pump();
    EXPECT_EQ(closed, (std::vector<std::string>{"inner", "outer"}));
    EXPECT_EQ(OpenCount(), 0);
}

TEST_F(cxPopupWindowBaseTest, ClosedDestroyedOrMovedWindowsAndGesturesCloseThePopupsTheyConcern) {
    ShowForm();
    struct TCase {
        const char* what;
        bool captureFocus;
        // The action gets the popup because the cases are built before it exists; the form and the
        // other control are reached through the fixture.
        std::function<void(TTestPopup*)> act;
        bool stillOpen;
    };
    // The same close message to the form closes a popup that leaves the focus alone and passes
    // over a capturing one. What counts elsewhere is whether the window concerned leads to the
    // popup: the other control does not lead to it, so its close changes nothing.
    const TCase cases[] = {
        {"the owner's form is closed", false, [this](TTestPopup*) { SendMessage(form->Handle(), WM_CLOSE, 0, 0); }, false},
        {"another window is closed", false,
         [this](TTestPopup*) { SendMessage(elsewhere->Handle(), WM_CLOSE, 0, 0); }, true},
        {"a focus-capturing popup is passed over by a form's close", true,
         [this](TTestPopup*) { SendMessage(form->Handle(), WM_CLOSE, 0, 0); }, true},
        {"the popup's own window is asked to close", true,
         [](TTestPopup* p) { SendMessage(p->Handle(), WM_CLOSE, 0, 0); }, false},
        {"the owner's window is hidden by a position change", false,
         [this](TTestPopup*) {
             // The window is hidden through the system call and not through SetVisible, so the
             // popup has to learn of it from the position change itself. The flags leave place,
             // size, order and activation alone.
             SetWindowPos(owner->Handle(), nullptr, 0, 0, 0, 0,
                          SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         },
         false},
        {"a gesture elsewhere", false, [this](TTestPopup*) { SendMessage(elsewhere->Handle(), WM_GESTURE, 0, 0); }, false},
        {"a gesture inside the popup", false, [](TTestPopup* p) { SendMessage(p->Handle(), WM_GESTURE, 0, 0); }, true},
    };
    // The form's own close would end the test's form: it refuses while the popups decide.
    form->SetOnCloseQuery([](TObject*, bool& CanClose) { CanClose = false; });
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case hides the owner's window, and no popup opens for a hidden owner. This
        // call shows it again without activating it.
        ShowWindow(owner->Handle(), SW_SHOWNA);
        Pump();
        TTestPopup* popup = NewPopup(owner);
        popup->SetCaptureFocus(c.captureFocus);
        popup->Popup(nullptr);
        Pump();
        ASSERT_TRUE(popup->IsVisible());
        c.act(popup);
        Pump();
        EXPECT_EQ(popup->IsVisible(), c.stillOpen);
        // In several cases the popup is closed already; for the rest this keeps it from still
        // being open when the next one starts.
        popup->CloseUp();
    }
    // With the refusing handler taken off, the form can be closed normally again.
    form->SetOnCloseQuery(nullptr);
}

TEST_F(cxPopupWindowBaseTest, DestroyingThePopupsWindowClosesIt) {
    ShowForm();
    TTestPopup* popup = NewPopup(owner);
    Integer closed = 0;
    popup->SetOnClosed([&](TObject*) { ++closed; });
    popup->Popup(nullptr);
    Pump();
    // The window is destroyed beneath the popup object, without CloseUp. The object lives on in
    // the fixture and must still report the close, exactly once.
    DestroyWindow(popup->Handle());
    Pump();
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Application->Terminated()) << "only with TerminateOnDestroy";
}

TEST_F(cxPopupWindowBaseTest, SettingCaptureFocusOnAnOpenPopupClosesAndReopensIt) {
    ShowForm();
    TTestPopup* popup = NewPopup(owner);
    // Opening counts the first showing. Changing the property while open adds one closing and one
    // more showing, which gives 2 and 1. The two later calls must leave the showings at 2.
    Integer showings = 0, closings = 0;
    popup->SetOnShowing([&](TObject*) { ++showings; });
    popup->SetOnClosing([&](TObject*) { ++closings; });
    popup->Popup(nullptr);
    Pump();
    popup->SetCaptureFocus(false);
    Pump();
    EXPECT_EQ(showings, 2);
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(popup->IsVisible());
    EXPECT_TRUE(IsWindowVisible(popup->Handle()));
    EXPECT_EQ(GetWindowLong(popup->Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW)
        << "a popup that leaves the focus alone is a tool window";
    popup->SetCaptureFocus(false);
    EXPECT_EQ(showings, 2) << "the same value changes nothing";
    popup->CloseUp();
    // This value does differ from the current one, so it is the closed state, and not the check
    // for an equal value, that keeps the popup from opening.
    popup->SetCaptureFocus(true);
    EXPECT_EQ(showings, 2) << "a closed popup is not opened";
}

TEST_F(cxPopupWindowBaseTest, EscapeWithTheMouseCaptureOnlyReleasesIt) {
    ShowForm();
    TTestPopup* popup = NewPopup(owner);
    bool escapeSeen = false;
    // Once set, the flag stays set, so an Escape is not lost behind a later key.
    popup->SetOnKeyPress([&](TObject*, Char& Key) { escapeSeen = escapeSeen || Key == 27; });
    popup->Popup(nullptr);
    Pump();
    // The capture is what decides here: while it is held, Escape is used up by releasing it and
    // the popup stays open.
    SetCapture(popup->Handle());
    InjectKeyStroke(VK_ESCAPE);
    Pump();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(popup->IsVisible());
    EXPECT_FALSE(escapeSeen) << "the key is consumed";
    popup->CloseUp();
}

TEST_F(cxPopupWindowBaseTest, APopupFreedInItsOwnLoopEndsTheLoop) {
    ShowForm();
    // This popup is not put in the fixture's vector: it frees itself, and a unique_ptr would
    // delete it a second time. After Popup returns the pointer is dangling, so the check asks the
    // controller instead.
    auto* popup = new TTestPopup(owner);
    popup->SetBounds(0, 0, 100, 50);
    popup->SetOwnerBounds(owner->BoundsRect());
    popup->SetOnShowed([popup](TObject*) { popup->Release(); });
    popup->Popup(nullptr);
    EXPECT_EQ(OpenCount(), 0) << "the freed popup left the list";
}

TEST_F(cxPopupWindowBaseTest, ModalResultClosesWhenCloseQueryAgrees) {
    ShowForm();
    TTestPopup* popup = NewPopup(owner, true);
    Integer asks = 0;
    // The count goes up before the comparison: the first ask gives 1 > 1, a refusal, and the
    // second 2 > 1, an agreement.
    popup->SetOnCloseQuery([&](TObject*, bool& CanClose) { CanClose = ++asks > 1; });
    popup->SetOnShowed([&](TObject*) {
        popup->SetModalResult(mrOk);
        PostMessage(popup->Handle(), WM_NULL, 0, 0);
        // This message comes round after the first result was refused, and the replaced window
        // procedure answers it by setting the result again. Without a second result the popup
        // would stay open and its loop would not end.
        PostMessage(popup->Handle(), WM_USER, 0, 0);
    });
    // The original procedure is kept and called for each message after the extra step, so the
    // popup goes on working normally while it is hooked.
    TWndMethod popupProc = popup->WindowProc();
    popup->SetWindowProc([&](TMessage& m) {
        if (m.Msg == WM_USER) popup->SetModalResult(mrOk);
        popupProc(m);
    });
    popup->Popup(nullptr);
    EXPECT_EQ(asks, 2) << "refused once, then agreed";
    EXPECT_FALSE(popup->IsVisible());
    // The hook refers to locals of this test, while the popup lives until TearDown, so it has to
    // come off before they go out of scope.
    popup->SetWindowProc(nullptr);
}

TEST_F(cxPopupWindowBaseTest, ThePrivateCloseMessageClosesAndRefocusesTheOwner) {
    ShowForm();
    TTestPopup* popup = NewPopup(owner);
    popup->Popup(nullptr);
    Pump();
    // ClosePopup just posts a message, so the popup is still open when the call returns; the pump
    // delivers the message and the close follows.
    popup->ClosePopup();
    EXPECT_TRUE(popup->IsVisible()) << "it waits for the queue";
    Pump();
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_EQ(GetFocus(), owner->Handle());
}

TEST_F(cxPopupWindowBaseTest, TheControllerRefusesADoubleRegistrationAndAnUnknownPopup) {
    struct TCase {
        const char* what;
        std::function<void(TcxPopupVisibleController&, TTestPopup*)> act;
        // Text that must occur in the assertion's message, so that a failure raised by some other
        // check does not pass for the expected one.
        const char16_t* line;
    };
    TTestPopup* popup = NewPopup(owner);
    const TCase cases[] = {
        {"second Register", [](auto& c, auto* p) { c.Register(p); c.Register(p); }, u"line 1026"},
        {"Register nil", [](auto& c, auto*) { c.Register(nullptr); }, u"line 1026"},
        {"UnRegister unknown", [](auto& c, auto* p) { c.UnRegister(p); }, u"line 1036"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh controller for each case: the registrations made here stay out of the shared
        // list, and the first Register of one case cannot affect the next.
        TcxPopupVisibleController controller;
        try {
            c.act(controller, popup);
            // Reached when the action raised nothing. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "no failure raised";
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(e.Message().find(u"Assertion failure"), 0u);
            EXPECT_NE(e.Message().find(u"cxContainer"), String::npos);
            EXPECT_NE(e.Message().find(c.line), String::npos);
        }
    }
}

TEST_F(cxPopupWindowBaseTest, WindowLeadsToFollowsChildrenAndPopupOwners) {
    ShowForm();
    auto* panel = Child<TPanel>(form, Bounds(200, 20, 100, 100));
    auto* inPanel = Child<TPressCounter>(panel, Bounds(5, 5, 20, 20));
    TTestPopup* popup = NewPopup(inPanel);
    popup->Popup(nullptr);
    Pump();
    struct TCase {
        const char* what;
        HWND a, b;
        bool expected;
    };
    // The relation runs one way, from the outer window to the inner, and a window does not lead to
    // itself. A popup counts as lying inside its owner, so the panel leads to the popup through
    // the control it holds, while a sibling control does not.
    const TCase cases[] = {
        {"zero A", nullptr, panel->Handle(), false},
        {"zero B", panel->Handle(), nullptr, false},
        {"A = B", panel->Handle(), panel->Handle(), false},
        {"child", form->Handle(), inPanel->Handle(), true},
        {"parent", inPanel->Handle(), form->Handle(), false},
        {"sibling", owner->Handle(), inPanel->Handle(), false},
        {"popup of a control inside", panel->Handle(), popup->Handle(), true},
        {"popup's owner itself", inPanel->Handle(), popup->Handle(), true},
        {"popup of a control elsewhere", owner->Handle(), popup->Handle(), false},
    };
    for (const TCase& c : cases) EXPECT_EQ(WindowLeadsTo(c.a, c.b), c.expected) << c.what;
    // The last argument decides whether popups count as part of the control. The popup's window is
    // no child of the form, so the answer is false without them.
    EXPECT_TRUE(ControlHasWindow(form, popup->Handle(), true));
    EXPECT_FALSE(ControlHasWindow(form, popup->Handle(), false));
    popup->CloseUp();
}

TEST_F(cxPopupWindowBaseTest, ThePointerIsInAControlOnlyInAWindowTheUserWorksIn) {
    ShowForm();
    auto* second = new TForm(nullptr);
    // Frees the second form on each way out of the test, including the early return of a failed
    // assertion, and before TearDown runs.
    auto freeSecond = Finally([second] { second->Free(); });
    second->SetBorderStyle(bsNone);
    second->SetBounds(700, 100, 200, 200);
    auto* inSecond = Child<TPressCounter>(second, Bounds(10, 10, 50, 50));
    second->Show();
    Pump();
    ASSERT_EQ(Screen->ActiveForm(), second);
    MoveTo(inSecond, {5, 5});
    EXPECT_TRUE(IsPointerInControl(inSecond)) << "over a control of the active form";
    EXPECT_FALSE(IsPointerInControl(owner)) << "not over it";
    // The pointer really is over the owner here, so the false below comes from its form being
    // inactive and not from the position.
    MoveTo(owner, {5, 5});
    EXPECT_FALSE(IsPointerInControl(owner)) << "over a control of an inactive form";
    TTestPopup* popup = NewPopup(owner);
    // A popup that captured the focus would become the active form itself. With this off the
    // second form stays active, so the answer changes just because the owner's form now holds an
    // open popup's owner.
    popup->SetCaptureFocus(false);
    popup->Popup(nullptr);
    Pump();
    MoveTo(owner, {5, 5});
    EXPECT_TRUE(IsPointerInControl(owner)) << "the inactive form holds the first popup's owner";
    popup->CloseUp();
    DeactivateApplication();
    Pump();
    MoveTo(inSecond, {5, 5});
    EXPECT_FALSE(IsPointerInControl(inSecond)) << "the application is not active";
    EXPECT_FALSE(IsPointerInControl(nullptr));
}

// A popup of a class that names its own style and view info classes.
class TMarkedStyle : public TcxContainerStyle {
    QV_CLASS(TMarkedStyle, TcxContainerStyle)
    using TcxContainerStyle::TcxContainerStyle;
};

class TMarkedViewInfo : public TcxContainerViewInfo {
    QV_CLASS(TMarkedViewInfo, TcxContainerViewInfo)
    TMarkedViewInfo() = default;
};

// A class reference is expressed as a function that makes the object. Both overrides hand out a
// lambda without captures, which returns a new object through the base pointer; the caller takes
// it over.
class TClassedPopup : public TcxCustomPopupWindow {
    QV_CLASS(TClassedPopup, TcxCustomPopupWindow)
    explicit TClassedPopup(TWinControl* AOwnerControl) : TcxCustomPopupWindow(AOwnerControl) {}

protected:
    TcxContainerStyleClass GetStyleClass() override {
        return [](TPersistent* AOwner, bool ADirect, TcxContainerStyle* AParent,
                  TcxContainerStateItem AState) -> TcxContainerStyle* {
            return new TMarkedStyle(AOwner, ADirect, AParent, AState);
        };
    }
    TcxContainerViewInfoClass GetViewInfoClass() override {
        return []() -> TcxContainerViewInfo* { return new TMarkedViewInfo; };
    }
};

TEST_F(cxPopupWindowBaseTest, ThePopupsOwnClassesMakeItsStyleAndViewInfo) {
    // A virtual call made while a base constructor runs reaches the base's version in C++. The
    // marked classes can therefore turn up just if the popup asks for them after its construction,
    // for example on first use.
    TClassedPopup popup(owner);
    EXPECT_NE(dynamic_cast<TMarkedStyle*>(popup.Style()), nullptr);
    EXPECT_NE(dynamic_cast<TMarkedViewInfo*>(popup.ViewInfo()), nullptr);
    // The popup editor's window draws its hosted control inside a client edge through a view
    // info of its own class, two classes down from the base.
    TcxPopupEditPopupWindow editorPopup(owner);
    // The qualified name picks the base class's accessor, whose result is then tested for the
    // editor's own view info class.
    EXPECT_NE(dynamic_cast<TcxPopupEditPopupWindowViewInfo*>(editorPopup.TcxCustomPopupWindow::ViewInfo()), nullptr);
}

// The focus moving into a control of an open popup is no activation of any form: what a
// control's OnEnter announces meanwhile never reaches the owner's form.
TEST_F(cxPopupWindowBaseTest, TheFocusEnteringThePopupActivatesNoForm) {
    ShowForm();
    TTestPopup* popup = NewPopup(owner);
    auto* inside = new TPressCounter(popup);
    inside->SetBounds(10, 10, 60, 20);
    inside->SetParent(popup);
    Integer formActivations = 0;
    form->SetOnActivate([&formActivations](TObject*) { ++formActivations; });
    // Sends the form an activation message at the very moment the focus enters the popup, which is
    // when it has to be held back.
    inside->SetOnEnter([this](TObject*) { SendMessage(form->Handle(), CM_ACTIVATE, 0, 0); });
    // Activations counted while the test was being set up are dropped, so the final zero speaks
    // for the opening alone.
    formActivations = 0;
    // The argument names the control that is to have the focus once the popup is open; the other
    // tests pass null and leave the choice to the popup.
    popup->Popup(inside);
    Pump();
    ASSERT_TRUE(popup->IsVisible());
    EXPECT_TRUE(inside->Focused());
    EXPECT_EQ(popup->FocusedControl(), inside);
    EXPECT_EQ(formActivations, 0);
    popup->CloseUp();
}

}  // namespace
