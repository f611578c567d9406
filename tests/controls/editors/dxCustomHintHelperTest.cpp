// In-place hints of a control's items on a headless form, input injected on the test clock:
// where the window goes, when it may show, and how resting, leaving and pauses end it.

#include "controls/editors/dxCustomHint.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"
#include "platform/win/Windows.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

namespace {

// Drives a hint helper over one child control of a shown form: a test places the injected pointer,
// asks for a hint through ShowItemHint, lets time pass with Tick and looks at the window the
// helper made. Items are passed as plain objects and serve as identities; one that implements
// IcxHintableObject also answers for its own area and hide pause. The helper remembers the item it
// last hinted, so the order of the calls within a test is part of what is tested.
class THintedControl : public TcxControl {
    QV_CLASS(THintedControl, TcxControl)
    explicit THintedControl(TComponent* AOwner) : TcxControl(AOwner) {}
};

class TTestHintHelper : public TcxControlHintHelper {
    QV_CLASS(TTestHintHelper, TcxControlHintHelper)
    explicit TTestHintHelper(TcxControl* AControl) : FControl(AControl) {}

protected:
    TcxControl* GetServedControl() override { return FControl; }

private:
    // Not owned. The control belongs to the form, so the helper has to be released before the form
    // is.
    TcxControl* FControl;
};

// An item that answers for its own hint.
class THintableItem : public TcxIUnknownObject, public IcxHintableObject {
    QV_CLASS(THintableItem, TcxIUnknownObject)
    bool HasHintPoint(const TPoint& P) override { return P.X < 50; }
    bool IsHintAtMousePos() override { return atMouse; }
    bool UseHintHidePause() override { return hidePause; }
    // Public, so a test can change the answers while the item is in use. HasHintPoint accepts x
    // below 50, half the 100-pixel width that ShowItemHint passes, which lets a test tell the two
    // areas apart.
    bool atMouse = false, hidePause = true;
};

class dxHintHelperTest : public TControlsFormTest {
protected:
    void SetUp() override {
        TControlsFormTest::SetUp();
        // The pause belongs to the global Application, so the value found here is put back in
        // TearDown for the tests that follow.
        savedHidePause = Application->HintHidePause();
        control = Child<THintedControl>(form, Bounds(20, 20, 200, 100));
        helper = std::make_unique<TTestHintHelper>(control);
        ShowForm();
        // A hint is refused while the pointer is elsewhere, so it starts over the control, and at
        // a point inside the item area of 100 by 24.
        MoveTo(control, {10, 10});
    }
    void TearDown() override {
        // Comes before the base TearDown, since the helper still points at the control on the
        // form.
        helper.reset();
        Application->SetHintHidePause(savedHidePause);
        // A test's handler may capture its local variables by reference, so it must not stay
        // installed once the test is over.
        Application->SetOnShowHint(nullptr);
        TControlsFormTest::TearDown();
    }
    // The defaults suit a single item at the control's top left corner; most tests vary only the
    // item, since the helper tells items apart by their address.
    void ShowItemHint(TObject* AItem, const String& AText = u"A hint text", TRect ATextRect = Bounds(4, 4, 60, 16)) {
        helper->ShowHint(Bounds(0, 0, 100, 24), ATextRect, AText, false, AItem);
    }
    // Also works before the first hint: no window, or one without a handle yet, counts as not
    // shown.
    bool HintShown() {
        THintWindow* window = helper->HintWindow();
        return window && window->HandleAllocated() && IsWindowVisible(window->Handle());
    }

    Integer savedHidePause = 0;
    THintedControl* control = nullptr;
    std::unique_ptr<TTestHintHelper> helper;
    TObject first, second;
};

TEST_F(dxHintHelperTest, TheHintCoversTheItemsTextAndKeepsToTheWorkArea) {
    ShowItemHint(&first);
    ASSERT_TRUE(HintShown());
    TRect placed;
    GetWindowRect(helper->HintWindow()->Handle(), &placed);
    const TPoint text = control->ClientToScreen({4, 4});
    // ClientToScreen of the client point (0, 0) gives the inner origin; the rectangle from
    // GetWindowRect would include the window's border.
    TPoint clientOrigin{0, 0};
    ClientToScreen(helper->HintWindow()->Handle(), &clientOrigin);
    EXPECT_EQ(clientOrigin, (TPoint{text.X - 2, text.Y - 2})) << "the client area starts two pixels before the text";
    EXPECT_EQ(WindowFromPoint(ScreenPoint(control, {10, 10})), control->Handle()) << "the hint lets the pointer through";
    EXPECT_EQ(helper->HintWindow()->Caption(), u"A hint text");
    EXPECT_EQ(helper->HintableObject(), &first);

    helper->CancelHint();
    // The form is put flush with the right screen edge. The text then starts at x = 100 of 150,
    // which leaves 50 pixels, too few for the long hint.
    form->SetBounds(Screen->Width() - 150, 100, 150, 200);
    control->SetBounds(0, 20, 150, 100);
    Pump();
    // The control has moved on the screen, so the pointer has to be brought over it again.
    MoveTo(control, {10, 10});
    ShowItemHint(&second, u"A much longer hint text that cannot fit", Bounds(100, 4, 40, 16));
    ASSERT_TRUE(HintShown());
    GetWindowRect(helper->HintWindow()->Handle(), &placed);
    EXPECT_EQ(placed.Right, Screen->WorkAreaRect().Right) << "moved left to end at the work area's edge";
}

TEST_F(dxHintHelperTest, TheSameItemIsNotHintedAgainUntilAnotherWas) {
    ShowItemHint(&first);
    ASSERT_TRUE(HintShown());
    // HideHint takes the window away but keeps the item remembered, which is why the next call for
    // it is refused. CancelHint forgets the item as well.
    helper->HideHint();
    EXPECT_FALSE(HintShown());
    ShowItemHint(&first);
    EXPECT_FALSE(HintShown()) << "resting on the same item";
    ShowItemHint(&second);
    EXPECT_TRUE(HintShown());
    ShowItemHint(&first);
    EXPECT_TRUE(HintShown()) << "back after another item";
    EXPECT_EQ(helper->HintableObject(), &first);
    helper->HideHint();
    // The item is still the remembered one, so this call only takes note of the new text and the
    // identical call after it shows the hint.
    ShowItemHint(&first, u"Another text");
    EXPECT_FALSE(HintShown()) << "a changed text is shown by the next call, not this one";
    ShowItemHint(&first, u"Another text");
    EXPECT_TRUE(HintShown());
    EXPECT_EQ(helper->HintWindow()->Caption(), u"Another text");
}

TEST_F(dxHintHelperTest, NoHintWhileAButtonIsHeldOrThePointerIsElsewhere) {
    InjectMouseButton(VK_LBUTTON, true, ScreenPoint(control, {10, 10}));
    ShowItemHint(&first);
    EXPECT_FALSE(HintShown()) << "a held button";
    InjectMouseButton(VK_LBUTTON, false, ScreenPoint(control, {10, 10}));
    Pump();
    // The control covers 20 to 220 by 20 to 120 of the form, so this point is on the form beside
    // it.
    MoveTo(form, {350, 250});
    ShowItemHint(&first);
    EXPECT_FALSE(HintShown()) << "the pointer is not over the control";
    MoveTo(control, {10, 10});
    ShowItemHint(&first);
    EXPECT_TRUE(HintShown());
    InjectMouseButton(VK_LBUTTON, true, ScreenPoint(control, {10, 10}));
    // The press is noticed only as time passes, so the clock has to move before the check.
    Tick(150);
    EXPECT_FALSE(HintShown()) << "pressing a button cancels a shown hint";
    // Releases the button again, so that a held state does not reach the next test.
    InjectMouseButton(VK_LBUTTON, false, ScreenPoint(control, {10, 10}));
    Pump();
}

TEST_F(dxHintHelperTest, LeavingTheItemsAreaCancelsTheHint) {
    ShowItemHint(&first);
    ASSERT_TRUE(HintShown());
    // Still inside the 200 by 100 control but outside the item area of 100 by 24, so it is the
    // item's area that counts.
    MoveTo(control, {150, 60});
    Tick(50);
    EXPECT_FALSE(HintShown());
    EXPECT_EQ(helper->HintableObject(), nullptr);
    MoveTo(control, {10, 10});
    ShowItemHint(&first);
    EXPECT_TRUE(HintShown()) << "the cancelled item may show again";
}

TEST_F(dxHintHelperTest, TheHidePauseEndsTheHintOfAnItemThatAsksForIt) {
    Application->SetHintHidePause(1000);
    THintableItem item;
    ShowItemHint(&item);
    ASSERT_TRUE(HintShown());
    // 900 ms is short of the 1000 ms pause; the next 200 bring the total to 1100 and past it.
    Tick(900);
    EXPECT_TRUE(HintShown());
    Tick(200);
    EXPECT_FALSE(HintShown());
    ShowItemHint(&first);
    ASSERT_TRUE(HintShown());
    Tick(1500);
    EXPECT_TRUE(HintShown()) << "an item that does not answer for its hint keeps it until the pointer leaves";
}

TEST_F(dxHintHelperTest, AHintableItemDecidesItsAreaAndPause) {
    Application->SetHintHidePause(1000);
    THintableItem item;
    item.hidePause = false;
    ShowItemHint(&item);
    ASSERT_TRUE(HintShown());
    Tick(1500);
    EXPECT_TRUE(HintShown()) << "no hide pause for this item";
    // x = 70 is within the 100 pixels passed to ShowHint, but HasHintPoint refuses it because it
    // is not below 50.
    MoveTo(control, {70, 10});
    Tick(50);
    EXPECT_FALSE(HintShown()) << "outside the item's own hint area, inside the given one";
}

TEST_F(dxHintHelperTest, TheApplicationsHintEventMayRefuseOrChangeTheHint) {
    Integer calls = 0;
    Application->SetOnShowHint([&](String& HintStr, bool& CanShow, THintInfo& HintInfo) {
        ++calls;
        EXPECT_EQ(HintInfo.HintControl, control);
        EXPECT_EQ(HintInfo.HintData, &first);
        // Compared before the mark is appended; afterwards the text would be "refused!" and the
        // test for it would never match.
        CanShow = HintStr != u"refused";
        HintStr += u"!";
    });
    ShowItemHint(&first, u"refused");
    EXPECT_FALSE(HintShown());
    // The same item with another text shows at once: a refused hint, unlike a hidden one, does not
    // make the next call wait.
    ShowItemHint(&first, u"changed");
    ASSERT_TRUE(HintShown());
    EXPECT_EQ(helper->HintWindow()->Caption(), u"changed!");
    EXPECT_EQ(calls, 2);
}

// A right-to-left control's hint reads and aligns as the control does, and with the
// application's hint event in charge it ends where a left-to-right hint would begin.
TEST_F(dxHintHelperTest, ARightToLeftControlsHintIsMirroredAndPlacedBeforeItsPosition) {
    Application->SetOnShowHint([](String&, bool&, THintInfo&) {});
    // Two lines of different widths: a mirrored hint aligns the shorter one to the right.
    const String text = u"Tipo reducido\r\nIVA";
    struct TCase {
        TBiDiMode mode;
        const char* reference;
    } cases[] = {
        {bdLeftToRight, "controls/editors/references/hint-ltr.png"},
        {bdRightToLeft, "controls/editors/references/hint-rtl.png"},
    };
    TRect placed[2];
    for (int i = 0; i < 2; ++i) {
        control->SetBiDiMode(cases[i].mode);
        helper->CancelHint();
        ShowItemHint(i == 0 ? &first : &second, text, Bounds(150, 4, 40, 16));
        ASSERT_TRUE(HintShown()) << cases[i].reference;
        THintWindow* window = helper->HintWindow();
        EXPECT_EQ(window->BiDiMode(), cases[i].mode);
        GetWindowRect(window->Handle(), &placed[i]);
        // Paints at once, so the capture that follows holds the finished hint.
        window->Repaint();
        HBITMAP shot = CaptureWindow(window->Handle());
        EXPECT_TRUE(MatchesReference(shot, cases[i].reference)) << cases[i].reference;
        DeleteObject(shot);
    }
    TBitmap measure;
    // Measured with the hint window's own font, since the expected shift depends on the width of
    // its text.
    measure.Canvas()->Font()->Assign(helper->HintWindow()->Font());
    // If the wider line measured 70 pixels, the right-to-left window would start 75 pixels further
    // left; size and top stay equal.
    EXPECT_EQ(placed[0].Left - placed[1].Left, measure.Canvas()->TextWidth(u"Tipo reducido") + 5)
        << "moved left by the widest line and 5 pixels";
    EXPECT_EQ(placed[0].Width(), placed[1].Width());
    EXPECT_EQ(placed[0].Top, placed[1].Top);
}

}  // namespace
