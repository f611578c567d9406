// The application's hint cycle on the test clock: the pause before a hint, the shorter pause
// between hints, the time a hint stays, what ends it, CM_HINTSHOW and OnShowHint; and the hint
// window's size and look.

#include "platform/rtl/Strings.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

#include "../../support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A panel whose CM_HINTSHOW answers non-zero: it never shows a hint.
class TQuietPanel : public TPanel {
    QV_CLASS(TQuietPanel, TPanel)
    explicit TQuietPanel(TComponent* AOwner) : TPanel(AOwner) {}

protected:
    void CMHintShow(TMessage& Message) override { Message.Result = 1; }
};

// Each test starts with a fresh window system, the clock at 1000 ms and known pauses, so waits can
// be exact to the millisecond. Three panels with hints stand in a row, and a fourth without one
// lies below them.
class HintCycle : public ::testing::Test {
public:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(1000);
        Application->SetHintPause(500);
        Application->SetHintShortPause(50);
        Application->SetHintHidePause(2500);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        form->Show();
        // The part before the bar is the short hint, which the hint window shows; the tests expect
        // "Guardar" alone.
        save = MakePanel(new TPanel(form), 10, u"Guardar|Guarda el fichero");
        open = MakePanel(new TPanel(form), 120, u"Abrir");
        // It has a hint and ShowHint like its neighbours, so only its CM_HINTSHOW answer can keep
        // the hint away.
        quiet = MakePanel(new TQuietPanel(form), 230, u"Nunca");
        plain = new TPanel(form);
        plain->SetBounds(10, 200, 100, 50);
        plain->SetParent(form);
        Pump();
    }
    void TearDown() override {
        Application->CancelHint();
        // The application object outlives the test, while a handler may hold references to the
        // test's locals, so it must not stay installed.
        Application->SetOnShowHint(nullptr);
        // The form owns the panels and any hint window created with it as owner, so this one call
        // frees them too.
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    TPanel* MakePanel(TPanel* panel, int left, const String& hint) {
        panel->SetBounds(left, 10, 100, 50);
        panel->SetParent(form);
        panel->SetHint(hint);
        panel->SetShowHint(true);
        return panel;
    }
    void Pump() { Application->ProcessMessages(); }
    // Moves the clock in one jump and then handles the pending messages, so what fell due has
    // taken effect when it returns.
    void Wait(UInt64 ms) {
        AdvanceTestClock(ms);
        Pump();
    }
    // The point is in the control's client coordinates; the default lies well inside the 100 by 50
    // panels.
    void MoveOver(TControl* control, TPoint at = {20, 20}) {
        InjectMouseMove(control->ClientToScreen(at));
        Pump();
    }
    // The hint shown now; "" for none.
    String Shown() {
        // Asks both the object and the real window, so a hint counts as shown only when the two
        // agree. HandleAllocated comes before Handle(), which is then called only for a window
        // that exists.
        THintWindow* window = Application->HintWindow();
        if (!window || !window->Showing() || !window->HandleAllocated() || !IsWindowVisible(window->Handle()))
            return u"";
        return window->Text();
    }

    TForm* form = nullptr;
    TPanel *save = nullptr, *open = nullptr, *quiet = nullptr, *plain = nullptr;
};

TEST_F(HintCycle, PausesShowAndHideOnTheClock) {
    struct Step {
        const char* what;
        std::function<void(HintCycle&)> act;
        const Char* shown;
    };
    // The steps share one fixture and each begins where the last one ended, so their order
    // matters. 499 + 1 ms makes the 500 ms pause, and 2499 + 1 the 2500 ms hide pause, which
    // moving within the control does not restart. After a spell on a control without a hint the
    // short pause is lost: 50 ms shows nothing and 450 more complete the 500.
    const Step steps[] = {
        {"rest on a control", [](HintCycle& t) { t.MoveOver(t.save); }, u""},
        {"not yet", [](HintCycle& t) { t.Wait(499); }, u""},
        {"the pause is over: the short hint", [](HintCycle& t) { t.Wait(1); }, u"Guardar"},
        {"moving inside keeps it", [](HintCycle& t) { t.MoveOver(t.save, {60, 30}); }, u"Guardar"},
        {"still there", [](HintCycle& t) { t.Wait(2499); }, u"Guardar"},
        {"hidden after the hide pause", [](HintCycle& t) { t.Wait(1); }, u""},
        {"no second time on the same control", [](HintCycle& t) { t.Wait(5000); }, u""},
        {"another control: the short pause", [](HintCycle& t) { t.MoveOver(t.open); t.Wait(50); }, u"Abrir"},
        {"a key ends it", [](HintCycle& t) { InjectKeyStroke(VK_SHIFT); t.Pump(); }, u""},
        {"a control without ShowHint", [](HintCycle& t) { t.MoveOver(t.plain); t.Wait(1000); }, u""},
        {"back: the long pause again", [](HintCycle& t) { t.MoveOver(t.open); t.Wait(50); }, u""},
        {"...", [](HintCycle& t) { t.Wait(450); }, u"Abrir"},
        {"a press ends it", [](HintCycle& t) {
             InjectMouseButton(VK_LBUTTON, true, t.open->ClientToScreen({20, 20}));
             // The release is sent too, so no button is still held down in the steps that follow.
             InjectMouseButton(VK_LBUTTON, false, t.open->ClientToScreen({20, 20}));
             t.Pump();
         }, u""},
        {"CM_HINTSHOW answering non-zero", [](HintCycle& t) { t.MoveOver(t.quiet); t.Wait(600); }, u""},
        {"CancelHint stops the pause", [](HintCycle& t) {
             t.MoveOver(t.save);
             Application->CancelHint();
             // Longer than the full 500 ms pause, so an empty result means the hint was cancelled
             // and is not merely still to come.
             t.Wait(600);
         }, u""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*this);
        EXPECT_EQ(Shown(), step.shown);
    }
}

TEST_F(HintCycle, OnShowHintChangesOrRefuses) {
    TPoint seenCursor{};
    // Text, permission and placement are passed by reference, and the application uses what the
    // handler leaves in them.
    Application->SetOnShowHint([&](String& text, bool& canShow, THintInfo& info) {
        seenCursor = info.CursorPos;
        if (info.HintControl == open) canShow = false;
        text += u"!";
        info.HintPos = {5, 6};
        info.HideTimeout = 0;  // stays
    });
    MoveOver(save, {30, 25});
    Wait(500);
    EXPECT_EQ(Shown(), u"Guardar!");
    // The cursor is given relative to the hint's control. On the screen the same point is (140,
    // 135), as the form starts at (100, 100) and the panel at (10, 10) inside it.
    EXPECT_EQ(seenCursor, (TPoint{30, 25}));
    TRect r;
    GetWindowRect(Application->HintWindow()->Handle(), &r);
    // HintPos, by contrast, is a screen position.
    EXPECT_EQ(r.Left, 5);
    EXPECT_EQ(r.Top, 6);
    // Four times the usual hide pause, to show that a timeout of 0 sets no limit.
    Wait(10000);
    EXPECT_EQ(Shown(), u"Guardar!");
    MoveOver(open);
    Wait(600);
    EXPECT_EQ(Shown(), u"");
}

TEST_F(HintCycle, HintWindowWrapsAtTheWidthAndLooksClassic) {
    auto* window = new THintWindow(form);
    TRect one = window->CalcHintRect(1000, u"Guardar", nullptr);
    TRect wrapped = window->CalcHintRect(60, u"Guarda el fichero en el disco", nullptr);
    EXPECT_EQ(one.Left, 0);
    EXPECT_GT(one.Width(), 6);
    // Taking 4 off the height of the single-line window leaves roughly one line of text, so the
    // wrapped text must be more than two lines high.
    EXPECT_GT(wrapped.Height(), 2 * (one.Height() - 4));  // several lines
    // The limit of 60 applies to the text; the window may be up to 6 pixels wider.
    EXPECT_LE(wrapped.Width(), 60 + 6);
    // Past the screen's right and bottom edges it moves back onto the screen.
    TRect r = one;
    // Leaves only 10 pixels of width and 5 of height on the screen, so the window has to be pushed
    // back both ways.
    OffsetRect(&r, Screen->Width() - 10, Screen->Height() - 5);
    window->ActivateHint(r, u"Guardar");
    TRect placed;
    GetWindowRect(window->Handle(), &placed);
    EXPECT_EQ(placed.Right, Screen->Width());
    EXPECT_EQ(placed.Bottom, Screen->Height());
    r = one;
    OffsetRect(&r, 20, 20);
    window->ActivateHint(r, u"Guardar");
    // RDW_UPDATENOW paints before the call returns, so the capture does not catch a window still
    // waiting to be drawn.
    RedrawWindow(window->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
    HBITMAP shot = CaptureWindow(window->Handle());
    EXPECT_TRUE(MatchesReference(shot, "platform/ui/references/hint-window.png"));
    DeleteObject(shot);
    // Destroys the window but not the object, which the form still owns.
    window->ReleaseHandle();
    EXPECT_FALSE(window->HandleAllocated());
}

}  // namespace
