// TLabel and TPanel: accelerators typed with Alt, sizes that follow the caption, panel
// borders around aligned children, and their look.

#include "../../support/ReferenceImage.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a borderless form on a fresh window system. Controls are made through Make and
// live until the form is freed, unless a test frees one earlier.
class LabelsPanels : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 300, 120);
        form->Show();
    }
    void TearDown() override {
        form->Free();
        // Must come after the form is freed and before the reset: it shows that the controls took
        // down their own windows, which a reset first would hide.
        EXPECT_EQ(WindowCount(), 0u);
        ResetWindowSystem();
        UseSystemClock();
    }
    // The form is the owner even when another control is the parent, so freeing the form frees
    // nested controls as well.
    template <typename T>
    T* Make(TRect r, const String& caption, TWinControl* parent = nullptr) {
        auto* c = new T(form);
        c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        c->SetCaption(caption);
        c->SetParent(parent ? parent : form);
        return c;
    }
    void AltKey(WORD vk) {
        // Alt goes down before the key and comes up after it, so the key arrives as an Alt
        // combination and not as typed text.
        InjectKey(VK_MENU, true);
        InjectKeyStroke(vk);
        InjectKey(VK_MENU, false);
        Application->ProcessMessages();
    }
    TForm* form = nullptr;
};

TEST_F(LabelsPanels, AltAndTheAcceleratorFocusTheLabelsControl) {
    auto* label = Make<TLabel>(Bounds(8, 8, 60, 17), u"&Nombre");
    auto* edit = Make<TEdit>(Bounds(80, 8, 100, 21), u"");
    auto* other = Make<TEdit>(Bounds(80, 40, 100, 21), u"");
    auto* ok = Make<TButton>(Bounds(8, 70, 75, 25), u"&Aceptar");
    auto* box = Make<TCheckBox>(Bounds(100, 70, 90, 17), u"&Incluir");
    label->SetFocusControl(edit);
    int clicks = 0;
    ok->SetOnClick([&](TObject*) { ++clicks; });
    // Focus starts on a control that no accelerator names, so a move to edit can only come from
    // the label.
    other->SetFocus();
    AltKey('N');
    EXPECT_EQ(form->ActiveControl(), edit);
    AltKey('A');
    EXPECT_EQ(clicks, 1);
    AltKey('I');
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(form->ActiveControl(), box);
    // Without ShowAccelChar the '&' is a plain character and no accelerator.
    label->SetShowAccelChar(false);
    // Focus goes back to other first; otherwise edit or box could hold it and the check would
    // prove nothing.
    other->SetFocus();
    AltKey('N');
    EXPECT_EQ(form->ActiveControl(), other);
    // A freed focus control is forgotten.
    label->SetShowAccelChar(true);
    edit->Free();
    EXPECT_EQ(label->FocusControl(), nullptr);
    AltKey('N');
    EXPECT_EQ(form->ActiveControl(), other);
}

TEST_F(LabelsPanels, AutoSizeFollowsTheCaption) {
    auto* label = Make<TLabel>(Bounds(8, 8, 10, 10), u"Corto");
    Integer shortWidth = label->Width();
    // The width of 10 given to Make gives way to the caption's, so AutoSize is on from the start.
    EXPECT_GT(shortWidth, 10);
    label->SetCaption(u"Un texto bastante más largo");
    EXPECT_GT(label->Width(), shortWidth);
    Integer oneLine = label->Height();
    label->SetWidth(60);
    // With wrapping on, the width stays at 60 and the label grows downwards instead.
    label->SetWordWrap(true);
    EXPECT_EQ(label->Width(), 60);
    EXPECT_GE(label->Height(), 3 * oneLine);
    auto* right = Make<TLabel>(Bounds(100, 40, 100, 10), u"X");
    right->SetAlignment(taRightJustify);
    // Measured after the label has fitted itself to "X", so it is the real right edge and not that
    // of the bounds passed in.
    Integer end = right->Left() + right->Width();
    right->SetCaption(u"XXXXXX");
    EXPECT_EQ(right->Left() + right->Width(), end) << "grows to the left from where it ended";
    EXPECT_LT(right->Left(), end - 20);
}

TEST_F(LabelsPanels, PanelBordersHoldAlignedChildren) {
    auto* panel = Make<TPanel>(Bounds(0, 0, 200, 80), u"");
    panel->SetBevelInner(bvLowered);
    panel->SetBevelWidth(2);
    panel->SetBorderWidth(3);
    auto* child = Make<TPanel>(Bounds(0, 0, 10, 10), u"", panel);
    child->SetAlign(alClient);
    // The inset is the outer bevel 2, the inner bevel 2 and the border 3, 7 in all: 200 - 7 = 193
    // and 80 - 7 = 73.
    EXPECT_EQ(child->BoundsRect(), Rect(7, 7, 193, 73));
    panel->SetBevelOuter(bvNone);
    // Dropping the outer bevel leaves 2 + 3 = 5, and the child is aligned again without being
    // asked.
    EXPECT_EQ(child->BoundsRect(), Rect(5, 5, 195, 75));
}

TEST_F(LabelsPanels, ClassicLook) {
    Make<TLabel>(Bounds(8, 8, 60, 17), u"&Ejercicio:");
    auto* disabled = Make<TLabel>(Bounds(8, 28, 60, 17), u"Inactivo");
    disabled->SetEnabled(false);
    auto* panel = Make<TPanel>(Bounds(100, 4, 190, 50), u"Declaración 347");
    panel->SetBevelInner(bvLowered);
    panel->SetBorderWidth(2);
    auto* sunken = Make<TPanel>(Bounds(100, 60, 190, 50), u"Izquierda");
    sunken->SetBevelOuter(bvLowered);
    sunken->SetAlignment(taLeftJustify);
    // Paints at once, so the capture below sees the finished form.
    form->Repaint();
    HBITMAP shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(shot, "platform/ui/references/labels-panels.png"));
    DeleteObject(shot);
}

}  // namespace
