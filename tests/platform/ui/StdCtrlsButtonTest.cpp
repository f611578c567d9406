// TButton, TCheckBox, TRadioButton and TGroupBox over the system button: clicks reported by
// the window, check cycles kept by the controls, radio groups per parent, the default
// button's style following the focus, and their look on a form.

#include "../../support/ReferenceImage.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends messages to the windows of button controls and compares what each control holds with what
// its window answers. Every test builds its controls on the one form made in SetUp, clicks them
// through MouseClick or changes them in code, then reads back state, window style or pixels.
// TearDown frees that form and expects no window to remain, so the tests delete no control
// themselves.
class ButtonControls : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 320, 160);
        form->Show();
    }
    void TearDown() override {
        form->Free();
        // Counted after the form is freed but before the reset, so a window that outlives the form
        // is still there to be noticed.
        EXPECT_EQ(WindowCount(), 0u);
        ResetWindowSystem();
        UseSystemClock();
    }
    template <typename T>
    T* Make(TRect r, const String& caption, TWinControl* parent = nullptr) {
        // The form owns every control, even one whose parent is a group box; parent only decides
        // where it sits and which radio group it joins.
        auto* c = new T(form);
        c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        c->SetCaption(caption);
        c->SetParent(parent ? parent : form);
        return c;
    }
    static void MouseClick(TWinControl* c) {
        // SendMessage returns only after the window has handled the message, so callers can check
        // state on the next line. The point (3, 3) is in client coordinates.
        SendMessage(c->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        SendMessage(c->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    }
    TForm* form = nullptr;
};

TEST_F(ButtonControls, CheckBoxStepsThroughItsStates) {
    auto* box = Make<TCheckBox>(Bounds(8, 8, 100, 17), u"Opción");
    int clicks = 0;
    box->SetOnClick([&](TObject*) { ++clicks; });
    struct Case {
        bool allowGrayed;
        std::vector<TCheckBoxState> states;
    };
    // Both rows start from unchecked, and the fourth click shows the cycle wrapping round. With
    // grayed allowed, grayed comes before checked, whereas the system's own automatic three-state
    // button goes to checked first.
    const Case cases[] = {
        {false, {cbChecked, cbUnchecked, cbChecked, cbUnchecked}},
        {true, {cbGrayed, cbChecked, cbUnchecked, cbGrayed}},
    };
    for (const Case& c : cases) {
        box->SetAllowGrayed(c.allowGrayed);
        box->SetState(cbUnchecked);
        // Zeroed after SetState, so the total of 4 covers the mouse clicks alone.
        clicks = 0;
        for (TCheckBoxState expected : c.states) {
            MouseClick(box);
            EXPECT_EQ(box->State(), expected);
            // The window shows what the control holds.
            EXPECT_EQ(SendMessage(box->Handle(), BM_GETCHECK, 0, 0), static_cast<LRESULT>(expected));
        }
        EXPECT_EQ(clicks, 4);
    }
    box->SetChecked(true);
    EXPECT_TRUE(box->Checked());
    // The state survives a new window.
    box->SetAlignment(taLeftJustify);
    EXPECT_EQ(SendMessage(box->Handle(), BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_TRUE(GetWindowLong(box->Handle(), GWL_STYLE) & BS_LEFTTEXT);
}

TEST_F(ButtonControls, RadioButtonsOfOneParentAreOneGroup) {
    auto* a = Make<TRadioButton>(Bounds(8, 8, 80, 17), u"A");
    auto* b = Make<TRadioButton>(Bounds(8, 28, 80, 17), u"B");
    auto* group = Make<TGroupBox>(Bounds(100, 0, 150, 80), u"Otro");
    auto* c = Make<TRadioButton>(Bounds(8, 20, 80, 17), u"C", group);
    auto* d = Make<TRadioButton>(Bounds(8, 40, 80, 17), u"D", group);
    std::vector<std::string> clicked;
    // r is captured by value because each handler runs after the loop variable is gone.
    for (auto* r : {a, b, c, d}) r->SetOnClick([&, r](TObject*) { clicked.push_back(StringToUtf8(r->Caption())); });
    auto states = [&] {
        std::string s;
        for (auto* r : {a, b, c, d}) s += r->Checked() ? '1' : '0';
        return s;
    };
    MouseClick(a);
    MouseClick(c);
    EXPECT_EQ(states(), "1010");
    // Checking B clears A in the same parent and leaves C alone in the group box: 1010 becomes
    // 0110.
    MouseClick(b);
    EXPECT_EQ(states(), "0110");
    MouseClick(b);  // checking a checked one changes nothing
    d->SetChecked(true);
    EXPECT_EQ(states(), "0101");
    // D is listed although it was checked in code, while A and C add no entry when they are
    // cleared, nor does B on its second click.
    EXPECT_EQ(clicked, (std::vector<std::string>{"A", "C", "B", "D"}));
    EXPECT_EQ(SendMessage(c->Handle(), BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    EXPECT_TRUE(d->TabStop());
    EXPECT_FALSE(c->TabStop());
    // Aligned children sit inside the frame, below the caption.
    auto* top = Make<TCheckBox>(Bounds(0, 0, 10, 17), u"E", group);
    top->SetAlign(alTop);
    EXPECT_GE(top->Top(), 10);
    EXPECT_EQ(top->Left(), 1);
    // The group is 150 wide and the frame takes 1 pixel on each side, leaving 148 in place of the
    // 10 asked for.
    EXPECT_EQ(top->Width(), 148);
}

TEST_F(ButtonControls, DefaultButtonStyleFollowsTheFocus) {
    auto* ok = Make<TButton>(Bounds(8, 8, 75, 25), u"OK");
    auto* other = Make<TButton>(Bounds(90, 8, 75, 25), u"Otro");
    auto* edit = Make<TEdit>(Bounds(8, 40, 100, 21), u"");
    ok->SetDefault(true);
    auto kind = [](TButton* b) { return GetWindowLong(b->Handle(), GWL_STYLE) & BS_TYPEMASK; };
    EXPECT_EQ(kind(ok), static_cast<LONG>(BS_DEFPUSHBUTTON));
    other->SetFocus();
    EXPECT_EQ(kind(ok), static_cast<LONG>(BS_PUSHBUTTON));
    EXPECT_EQ(kind(other), static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_TRUE(other->Active());
    edit->SetFocus();
    EXPECT_EQ(kind(ok), static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(kind(other), static_cast<LONG>(BS_PUSHBUTTON));
    // The window's click is the control's, once.
    int clicks = 0;
    other->SetOnClick([&](TObject*) { ++clicks; });
    // This click also takes the focus from the edit, which the last expectation of the test
    // depends on.
    MouseClick(other);
    SendMessage(other->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 2);
    // The same button, rebuilt, keeps its role.
    ok->SetDefault(false);
    ok->SetDefault(true);
    EXPECT_EQ(kind(ok), static_cast<LONG>(BS_PUSHBUTTON)) << "another button has the focus now";
}

TEST_F(ButtonControls, ClassicLookOnAForm) {
    auto* ok = Make<TButton>(Bounds(8, 8, 75, 25), u"&Aceptar");
    ok->SetDefault(true);
    Make<TButton>(Bounds(90, 8, 75, 25), u"Cancelar");
    auto* box = Make<TCheckBox>(Bounds(8, 44, 100, 17), u"Incluir");
    box->SetChecked(true);
    auto* group = Make<TGroupBox>(Bounds(176, 4, 136, 80), u"Periodo");
    Make<TRadioButton>(Bounds(10, 20, 110, 17), u"Anual", group)->SetChecked(true);
    Make<TRadioButton>(Bounds(10, 44, 110, 17), u"Trimestral", group);
    form->Repaint();
    HBITMAP shot = CaptureWindow(form->Handle());
    // EXPECT rather than ASSERT lets the test go on after a mismatch, so the bitmap is still
    // deleted.
    EXPECT_TRUE(MatchesReference(shot, "platform/ui/references/button-controls.png"));
    DeleteObject(shot);
}

}  // namespace
