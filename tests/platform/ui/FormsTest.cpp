// Forms and the application: the modal loop and its result, default and cancel buttons,
// closing, the answered message boxes, exceptions, positions, TTimer on the test clock.

#include "platform/ui/ActnList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/SysMetrics.h"
#include "platform/rtl/Threads.h"
#include "platform/win/Timers.h"

#include "tests/support/HangLimit.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <string>
#include <utility>
#include <vector>

namespace {

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(1000);
        SetMessageBoxAnswer([this](const TMessageBoxRequest& r) {
            asked.push_back(r);
            return answer ? answer : r.DefaultButton;
        });
    }
    void TearDown() override {
        for (auto* f : forms) f->Free();
        SetMessageBoxAnswer(nullptr);
        EXPECT_EQ(WindowCount(), 0u);
        ResetWindowSystem();
        UseSystemClock();
    }
    // A dialog with OK (default) and Cancel (cancel) buttons and a focused edit-like control.
    TForm* Dialog() {
        auto* f = new TForm(nullptr);
        forms.push_back(f);
        f->SetBorderStyle(bsDialog);
        f->SetBounds(0, 0, 300, 200);
        other = new TButton(f);
        other->SetParent(f);
        other->SetBounds(10, 10, 75, 25);
        ok = new TButton(f);
        ok->SetParent(f);
        ok->SetBounds(10, 100, 75, 25);
        ok->SetDefault(true);
        ok->SetModalResult(mrOk);
        cancel = new TButton(f);
        cancel->SetParent(f);
        cancel->SetBounds(100, 100, 75, 25);
        cancel->SetCancel(true);
        cancel->SetModalResult(mrCancel);
        return f;
    }
    std::vector<TForm*> forms;
    std::vector<TMessageBoxRequest> asked;
    Integer answer = 0;
    TButton *ok = nullptr, *cancel = nullptr, *other = nullptr;
};

TEST_F(FormsTest, ModalLoopEndsWithTheResultOfTheButtonClicked) {
    TForm* f = Dialog();
    auto* yes = new TButton(f);
    yes->SetParent(f);
    yes->SetBounds(200, 100, 75, 25);
    yes->SetModalResult(mrYes);
    std::vector<std::string> events;
    f->SetOnShow([&](TObject*) { events.push_back("show"); });
    f->SetOnActivate([&](TObject*) {
        events.push_back("activate");
        // The user clicks Yes once the dialog is up.
        TPoint p = yes->ClientToScreen({5, 5});
        InjectMouseButton(VK_LBUTTON, true, p);
        InjectMouseButton(VK_LBUTTON, false, p);
    });
    f->SetOnClose([&](TObject*, TCloseAction& a) {
        events.push_back("close");
        EXPECT_EQ(a, caHide);
    });
    f->SetOnHide([&](TObject*) { events.push_back("hide"); });
    EXPECT_EQ(f->ShowModal(), mrYes);
    EXPECT_FALSE(f->Visible());
    EXPECT_FALSE(f->FormState().Contains(fsModal));
    EXPECT_EQ(events, (std::vector<std::string>{"show", "activate", "close", "hide"}));
    // A visible form cannot be made modal.
    f->Show();
    EXPECT_THROW(f->ShowModal(), EInvalidOperation);
}

// A focusable control that is not a button (as an edit box).
class TField : public TCustomControl {
    QV_CLASS(TField, TCustomControl)
    explicit TField(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
};

TEST_F(FormsTest, EnterClicksTheDefaultButtonAndEscapeTheCancelButton) {
    struct Case {
        WORD key;
        bool focusOther;  // the focus on another button makes that one the Enter target
        TModalResult expected;
    } cases[] = {{VK_RETURN, false, mrOk}, {VK_ESCAPE, false, mrCancel}, {VK_ESCAPE, true, mrCancel}};
    for (auto& c : cases) {
        TForm* f = Dialog();
        auto* field = new TField(f);
        field->SetParent(f);
        field->SetBounds(100, 10, 100, 20);
        TWinControl* start = c.focusOther ? static_cast<TWinControl*>(other) : field;
        f->SetActiveControl(nullptr);
        f->SetOnActivate([&, start](TObject*) {
            start->SetFocus();
            InjectKeyStroke(c.key);
        });
        int otherClicks = 0;
        other->SetOnClick([&](TObject*) { ++otherClicks; });
        EXPECT_EQ(f->ShowModal(), c.expected) << c.key;
        EXPECT_EQ(otherClicks, 0);
    }
    // Enter on a focused plain button clicks that button, not the default one.
    TForm* f = Dialog();
    other->SetModalResult(mrRetry);
    f->SetOnActivate([&](TObject*) {
        other->SetFocus();
        InjectKeyStroke(VK_RETURN);
    });
    EXPECT_EQ(f->ShowModal(), mrRetry);
    EXPECT_FALSE(ok->Active());
}

TEST_F(FormsTest, AFailingKeyHandlerIsReportedAndTheModalLoopGoesOn) {
    TForm* f = Dialog();
    other->SetOnClick([](TObject*) { throw EInvalidOperation(u"refused"); });
    std::vector<String> reported;
    Application->SetOnException([&](TObject*, const std::exception& e) {
        const auto* error = dynamic_cast<const Exception*>(&e);
        reported.push_back(error ? error->Message() : String());
    });
    f->SetOnActivate([&](TObject*) {
        other->SetFocus();
        InjectKeyStroke(VK_RETURN);  // clicks the focused button, whose handler fails
        InjectKeyStroke(VK_ESCAPE);
    });
    EXPECT_EQ(f->ShowModal(), mrCancel);
    Application->SetOnException(nullptr);
    EXPECT_EQ(reported, std::vector<String>{u"refused"});
}

// Leaving the modal loop hides the form and gives the other forms back, telling handlers that
// may raise (the owner hears of its activation through its window, whose errors go to an
// application that passes them on here): the error reaches the caller of ShowModal, and every
// step of leaving still runs.
TEST_F(FormsTest, AHandlerThatRaisesWhileTheModalLoopIsLeftReachesTheCallerAndTheFormsComeBack) {
    Application->SetOnException([](TObject*, const std::exception&) { throw; });
    struct Case {
        const char* name;
        bool hideRaises;
        bool ownerActivateRaises;
        const char16_t* error;
    };
    const Case cases[] = {
        {"the modal form's OnHide", true, false, u"hide refused"},
        {"the owner's OnActivate", false, true, u"activate refused"},
        {"both: the first error is told", true, true, u"hide refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* owner = new TForm(nullptr);
        forms.push_back(owner);
        owner->SetBounds(400, 0, 200, 100);
        owner->Show();
        TForm* f = Dialog();
        bool armed = true;
        if (c.hideRaises)
            f->SetOnHide([&](TObject*) {
                if (armed) throw EInvalidOperation(u"hide refused");
            });
        if (c.ownerActivateRaises)
            owner->SetOnActivate([&](TObject*) {
                if (armed) throw EInvalidOperation(u"activate refused");
            });
        f->SetOnActivate([&](TObject*) { InjectKeyStroke(VK_ESCAPE); });
        String error;
        try {
            f->ShowModal();
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, String(c.error));
        EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
        EXPECT_FALSE(f->FormState().Contains(fsModal));
        armed = false;
        f->Hide();
        EXPECT_EQ(f->ShowModal(), mrCancel);  // a modal form again, as any other
    }
    Application->SetOnException(nullptr);
}

TEST_F(FormsTest, CloseQueryCanKeepAModalFormOpen) {
    TForm* f = Dialog();
    int asks = 0;
    f->SetOnCloseQuery([&](TObject*, bool& canClose) { canClose = ++asks > 1; });
    f->SetOnActivate([&](TObject*) {
        ok->SetFocus();
        InjectKeyStroke(VK_RETURN);  // refused by OnCloseQuery
        InjectKeyStroke(VK_ESCAPE);  // accepted
    });
    EXPECT_EQ(f->ShowModal(), mrCancel);
    EXPECT_EQ(asks, 2);
}

TEST_F(FormsTest, ClosingAModelessFormFollowsItsCloseAction) {
    TForm* f = Dialog();
    f->Show();
    TCloseAction action = caNone;
    f->SetOnClose([&](TObject*, TCloseAction& a) { a = action; });
    f->Close();
    EXPECT_TRUE(f->Visible()) << "caNone keeps it";
    action = caHide;
    SendMessage(f->Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(f->Visible());
    // caFree releases it after the messages being handled.
    bool destroyed = false;
    f->SetOnDestroy([&](TObject*) { destroyed = true; });
    f->Show();
    action = caFree;
    f->Close();
    EXPECT_FALSE(destroyed);
    forms.clear();
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed);
}

// A form or data module whose OnDestroy raises is freed all the same, and the error goes to the
// application's report instead of leaving the object half taken down.
TEST_F(FormsTest, AnOnDestroyThatRaisesIsReportedAndTheObjectIsFreed) {
    std::vector<String> reported;
    Application->SetOnException([&](TObject*, const std::exception& e) {
        const auto* error = dynamic_cast<const Exception*>(&e);
        reported.push_back(error ? error->Message() : String(u"?"));
    });
    const Integer forms0 = Screen->FormCount();
    const Integer modules0 = Screen->DataModuleCount();
    // Constructed as streams and the application construct them, so that they tell OnDestroy.
    auto* form = new TForm(nullptr);
    form->AfterConstruction();
    form->SetOnDestroy([](TObject*) { throw EConvertError(u"form"); });
    auto* module = new TDataModule(nullptr);
    module->AfterConstruction();
    module->SetOnDestroy([](TObject*) { throw EConvertError(u"module"); });
    EXPECT_NO_THROW(form->Free());
    EXPECT_NO_THROW(module->Free());
    Application->SetOnException(nullptr);
    EXPECT_EQ(reported, (std::vector<String>{u"form", u"module"}));
    EXPECT_EQ(Screen->FormCount(), forms0);
    EXPECT_EQ(Screen->DataModuleCount(), modules0);
}

TEST_F(FormsTest, HandleExceptionShowsTheErrorBoxOrCallsOnException) {
    Application->SetTitle(u"Quilvaro");
    try {
        throw EConvertError(u"'x' is not a valid integer value");
    } catch (...) {
        Application->HandleException(nullptr);
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, u"'x' is not a valid integer value.");
    EXPECT_EQ(asked[0].Caption, u"Quilvaro");
    EXPECT_EQ(asked[0].Kind, mtError);
    EXPECT_EQ(asked[0].Buttons, std::vector<Integer>{IDOK});

    // Punctuation at the end stays alone; EAbort is silent; OnException replaces the box.
    try {
        throw Exception(u"Done.");
    } catch (...) {
        Application->HandleException(nullptr);
    }
    EXPECT_EQ(asked.back().Text, u"Done.");
    try {
        throw EAbort(u"");
    } catch (...) {
        Application->HandleException(nullptr);
    }
    EXPECT_EQ(asked.size(), 2u);
    String seen;
    Application->SetOnException([&](TObject*, const std::exception& e) {
        seen = dynamic_cast<const Exception&>(e).Message();
    });
    try {
        throw Exception(u"routed");
    } catch (...) {
        Application->HandleException(nullptr);
    }
    Application->SetOnException(nullptr);
    EXPECT_EQ(seen, u"routed");
    EXPECT_EQ(asked.size(), 2u);

    // A handler that throws inside the message loop is reported the same way.
    TForm* f = Dialog();
    ok->SetOnClick([](TObject*) { throw Exception(u"boom"); });
    f->Show();
    SendMessage(ok->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessage(ok->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(asked.back().Text, u"boom.");
}

TEST_F(FormsTest, MessageBoxesOfferTheirButtonsAndAnswerThroughTheHook) {
    struct Case {
        UINT flags;
        std::vector<Integer> buttons;
        Integer def;
    } cases[] = {
        {MB_OK, {IDOK}, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO},
        {MB_YESNOCANCEL | MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, IDYES},
        {MB_OKCANCEL | MB_DEFBUTTON4, {IDOK, IDCANCEL}, IDOK},  // no fourth button: the first
    };
    for (auto& c : cases) {
        EXPECT_EQ(Application->MessageBox(u"t", u"c", c.flags), c.def);
        EXPECT_EQ(asked.back().Buttons, c.buttons);
    }
    answer = IDNO;
    EXPECT_EQ(Application->MessageBox(u"t", u"c", MB_YESNO), IDNO);
    answer = 12345;  // not offered: the cancel button, or the default one without it
    EXPECT_EQ(Application->MessageBox(u"t", u"c", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(Application->MessageBox(u"t", u"c", MB_YESNO), IDYES);

    answer = 0;
    EXPECT_EQ(MessageDlg(u"Save?", mtConfirmation, mbYesNoCancel, 0), mrYes);
    EXPECT_EQ(asked.back().Caption, u"Confirm");
    EXPECT_EQ(asked.back().CancelButton, mrCancel);
    EXPECT_EQ(MessageDlg(u"Save?", mtWarning, mbYesNo, 0, mbNo), mrNo);
    EXPECT_EQ(asked.back().CancelButton, mrNo);
    ShowMessage(u"Hello");
    EXPECT_EQ(asked.back().Text, u"Hello");
    EXPECT_EQ(asked.back().Buttons, std::vector<Integer>{mrOk});
}

TEST_F(FormsTest, TheDefaultMessageBoxIsAModalDialogAnsweredByItsButtons) {
    SetMessageBoxAnswer(nullptr);
    // The user presses a key once the box is up (the loop goes idle waiting for input).
    WORD key = 0;
    Application->SetOnIdle([&](TObject*, bool&) {
        if (key && Screen->ActiveForm()) InjectKeyStroke(std::exchange(key, WORD(0)));
    });
    // The dialog shows with its default button focused; Escape answers its cancel button.
    key = VK_ESCAPE;
    EXPECT_EQ(Application->MessageBox(u"Line one\nLine two", u"Box", MB_YESNOCANCEL), IDCANCEL);
    key = VK_RETURN;
    EXPECT_EQ(MessageDlg(u"Sure?", mtConfirmation, mbYesNo, 0, mbNo), mrNo);
    Application->SetOnIdle(nullptr);
    EXPECT_EQ(Screen->FormCount(), 0);
}

TEST_F(FormsTest, PositionPlacesTheFormWhenFirstShown) {
    TForm* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    main->SetBounds(100, 100, 400, 300);
    main->Show();
    TForm* f = Dialog();
    f->SetPosition(poMainFormCenter);
    f->Show();
    EXPECT_EQ(f->BoundsRect(), Bounds(150, 150, 300, 200));
    f->Hide();
    f->SetPosition(poScreenCenter);
    TForm* g = Dialog();
    g->SetPosition(poScreenCenter);
    g->Show();
    EXPECT_EQ(g->BoundsRect(), Bounds((1920 - 300) / 2, (1050 - 200) / 2, 300, 200));
    main->Free();
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(FormsTest, MainWindowHooksSeeTheMainFormsMessagesFirst) {
    TForm* main = nullptr;
    Application->CreateForm(main);
    TForm* other = Dialog();
    std::vector<std::string> seen;
    const Integer passing = Application->HookMainWindow([&](TMessage& m) {
        if (m.Msg == WM_WININICHANGE) seen.push_back("passing");
        return false;
    });
    const Integer handling = Application->HookMainWindow([&](TMessage& m) {
        if (m.Msg != WM_USER + 7) return false;
        seen.push_back("handling");
        return true;
    });
    bool closed = false;
    main->SetOnClose([&](TObject*, TCloseAction& a) {
        closed = true;
        a = caNone;
    });
    (void)main->Handle();
    SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, 0);
    SendMessage(other->Handle(), WM_WININICHANGE, 0, 0);
    SendMessage(main->Handle(), WM_USER + 7, 0, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"passing", "handling"})) << "only the main form's messages";
    // A hook that answers false leaves the message to the form.
    SendMessage(main->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(closed);
    Application->UnhookMainWindow(passing);
    Application->UnhookMainWindow(handling);
    SendMessage(main->Handle(), WM_WININICHANGE, 0, 0);
    EXPECT_EQ(seen.size(), 2u);
    main->Free();
}

// A key pressed in a control of another form is a shortcut of its own form first, then of the
// application: its OnShortCut, then the main form's shortcuts while the main form is enabled.
TEST_F(FormsTest, AShortCutNoFormTakesGoesToTheApplicationAndTheMainForm) {
    TForm* main = nullptr;
    Application->CreateForm(main);
    auto* actions = new TActionList(main);
    auto* action = new TAction(main);
    action->SetActionList(actions);
    action->SetShortCut(ShortCut('K', TShiftState{ssCtrl}));
    std::vector<std::string> taken;
    action->SetOnExecute([&taken](TObject*) { taken.push_back("main form's action"); });
    (void)main->Handle();
    TForm* f = Dialog();
    auto* field = new TField(f);
    field->SetParent(f);
    field->SetBounds(100, 10, 100, 20);
    auto strokeCtrlK = [] {
        InjectKey(VK_CONTROL, true);
        InjectKeyStroke('K');
        InjectKey(VK_CONTROL, false);
    };
    f->SetOnActivate([&](TObject*) {
        field->SetFocus();
        strokeCtrlK();
        // The main form disabled (as a modal form over it leaves it) offers nothing.
        PostMessage(f->Handle(), WM_USER + 1, 0, 0);
    });
    // Each stage runs once the keys of the one before are handled.
    int stage = 0;
    Application->SetOnMessage([&](MSG& Msg, bool& Handled) {
        if (Msg.message != WM_USER + 1) return;
        Handled = true;
        switch (++stage) {
            case 1: EnableWindow(main->Handle(), FALSE); break;
            case 2:
                // The form's own shortcut comes before the application's.
                f->SetOnShortCut([&taken](TMessage& M, bool& H) {
                    if (M.WParam == 'K') taken.push_back("own form"), H = true;
                });
                Application->SetOnShortCut([&taken](TMessage& M, bool& H) {
                    if (M.WParam == 'K') taken.push_back("application"), H = true;
                });
                break;
            default: f->SetModalResult(mrOk); return;
        }
        strokeCtrlK();
        PostMessage(f->Handle(), WM_USER + 1, 0, 0);
    });
    EXPECT_EQ(f->ShowModal(), mrOk);
    Application->SetOnMessage(nullptr);
    Application->SetOnShortCut(nullptr);
    EXPECT_EQ(taken, (std::vector<std::string>{"main form's action", "own form"}));
    main->Free();
}

TEST_F(FormsTest, RunEndsWhenTheMainFormCloses) {
    TForm* main = nullptr;
    Application->CreateForm(main);
    int idles = 0;
    Application->SetOnIdle([&](TObject*, bool& done) {
        if (++idles == 1) PostMessage(main->Handle(), WM_CLOSE, 0, 0);
        done = false;
    });
    Application->Run();
    Application->SetOnIdle(nullptr);
    EXPECT_GE(idles, 1);
    EXPECT_FALSE(Application->Terminated()) << "the application may run again";
    main->Free();
}

// A display connection reads ahead while it writes: input that came in while Present sent the
// picture waits in the connection's queue, and nothing else wakes the loop. The loop must not
// go to sleep on it: the next round hands it to the window system.
class TReadAheadDisplay : public TDisplayLink {
public:
    // An event becomes a message of the window system, as input does.
    void ProcessEvents() override {
        if (!queued) return;
        queued = false;
        ++handled;
        PostMessage(nullptr, WM_NULL, 0, 0);
    }
    void Present() override {
        if (!arriving) return;
        arriving = false;
        queued = true;
    }
    bool EventsWaiting() override { return queued; }

    bool arriving = false;
    bool queued = false;
    int handled = 0;
};

TEST_F(FormsTest, InputReadWhileThePictureWentOutIsHandledWithoutOtherInput) {
    TReadAheadDisplay display;
    Application->SetDisplay(&display);
    auto restore = Finally([] { Application->SetDisplay(nullptr); });
    Application->ProcessMessages();
    display.arriving = true;
    // Only the safety net: a loop that went to sleep is woken after the hang limit.
    const Cardinal me = GetCurrentThreadId();
    std::mutex m;
    std::condition_variable cv;
    bool over = false, woken = false;
    std::thread net([&] {
        std::unique_lock lock(m);
        if (cv.wait_for(lock, qv::test::HangLimit(), [&] { return over; })) return;
        woken = true;
        PostThreadMessage(me, WM_NULL, 0, 0);
    });
    Application->HandleMessage();  // idle: the picture goes out and the input comes in
    Application->HandleMessage();
    {
        std::lock_guard lock(m);
        over = true;
    }
    cv.notify_all();
    net.join();
    EXPECT_FALSE(woken) << "the loop slept on input it had already read";
    EXPECT_EQ(display.handled, 1);
    EXPECT_FALSE(display.queued);
}

TEST_F(FormsTest, TimerRunsOnTheTestClock) {
    auto* timer = new TTimer(nullptr);
    int ticks = 0;
    timer->SetInterval(100);
    timer->SetOnTimer([&](TObject*) { ++ticks; });
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 0);
    AdvanceTestClock(100);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 1);
    AdvanceTestClock(350);  // late: one message, not three
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 2);
    timer->SetEnabled(false);
    AdvanceTestClock(500);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 2);
    timer->SetEnabled(true);
    timer->SetInterval(0);  // an interval of 0 stops it too
    AdvanceTestClock(500);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 2);
    // A handler that frees its own timer is safe.
    timer->SetInterval(10);
    timer->SetOnTimer([&](TObject*) {
        ++ticks;
        FreeAndNil(timer);
    });
    AdvanceTestClock(10);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(timer, nullptr);
}

TEST_F(FormsTest, ScreenCursorAndTheHourGlassGuard) {
    EXPECT_EQ(Screen->Cursor(), crDefault);
    {
        TCursorGuard busy;
        EXPECT_EQ(Screen->Cursor(), crHourGlass);
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
        {
            TCursorGuard inner(crSQLWait);
            EXPECT_EQ(Screen->Cursor(), crSQLWait);
        }
        EXPECT_EQ(Screen->Cursor(), crHourGlass);
    }
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(Screen->Cursors(crIBeam), LoadCursor(nullptr, IDC_IBEAM));
    EXPECT_EQ(Screen->Cursors(12345), LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(Screen->PixelsPerInch(), 96);
    EXPECT_EQ(Screen->WorkAreaRect(), Rect(0, 0, 1920, 1050));
}

}  // namespace

namespace {

TEST_F(FormsTest, AlphaBlendLayersTheWindowAndPopupParentOwnsIt) {
    auto* owner = new TForm(nullptr);
    auto* popup = new TForm(nullptr);
    forms.push_back(popup);
    forms.push_back(owner);
    owner->SetBounds(0, 0, 200, 100);
    popup->SetBounds(10, 10, 50, 50);
    popup->SetAlphaBlend(true);
    popup->SetAlphaBlendValue(180);
    popup->SetPopupParent(owner);
    EXPECT_EQ(popup->PopupMode(), pmExplicit) << "a popup parent makes the mode explicit";
    popup->HandleNeeded();
    EXPECT_NE(GetWindowLong(popup->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(popup->Handle(), nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 180);
    EXPECT_EQ(flags, LWA_ALPHA);
    EXPECT_EQ(GetWindow(popup->Handle(), GW_OWNER), owner->Handle());
    popup->SetAlphaBlendValue(90);
    GetLayeredWindowAttributes(popup->Handle(), nullptr, &alpha, &flags);
    EXPECT_EQ(alpha, 90);
    forms.pop_back();
    owner->Free();
    EXPECT_EQ(popup->PopupParent(), nullptr) << "a freed popup parent is forgotten";
}

// Translucency changes the window the form has: the same handle takes the layered style and
// attributes of each setting, and loses the style when neither is left.
TEST_F(FormsTest, TranslucencySettingsChangeTheWindowTheFormHas) {
    auto* form = new TForm(nullptr);
    forms.push_back(form);
    form->SetBounds(10, 10, 50, 50);
    form->HandleNeeded();
    const HWND window = form->Handle();
    struct TStep {
        const char* what;
        std::function<void()> change;
        bool layered;
        DWORD flags;
        BYTE alpha;
        COLORREF key;
    };
    const TStep steps[] = {
        {"alpha blend on", [&] { form->SetAlphaBlend(true); }, true, LWA_ALPHA, 255, RGB(0, 0, 0)},
        {"its value", [&] { form->SetAlphaBlendValue(100); }, true, LWA_ALPHA, 100, RGB(0, 0, 0)},
        {"a transparent colour too", [&] { form->SetTransparentColor(true); }, true, LWA_ALPHA | LWA_COLORKEY, 100,
         RGB(0, 0, 0)},
        {"its value", [&] { form->SetTransparentColorValue(clRed); }, true, LWA_ALPHA | LWA_COLORKEY, 100,
         RGB(255, 0, 0)},
        {"alpha blend off", [&] { form->SetAlphaBlend(false); }, true, LWA_COLORKEY, 100, RGB(255, 0, 0)},
        {"no transparent colour", [&] { form->SetTransparentColor(false); }, false, 0, 0, 0},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(form->Handle(), window) << "the window is not made anew";
        EXPECT_EQ((GetWindowLong(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0, step.layered);
        if (!step.layered) continue;
        BYTE alpha = 0;
        DWORD flags = 0;
        COLORREF key = 0;
        ASSERT_TRUE(GetLayeredWindowAttributes(window, &key, &alpha, &flags));
        EXPECT_EQ(flags, step.flags);
        EXPECT_EQ(alpha, step.alpha);
        EXPECT_EQ(key, step.key);
    }
}

TEST(HostMouse, ThresholdWheelLinesAndPointer) {
    EXPECT_EQ(Mouse()->DragThreshold(), 5);
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_EQ(Mouse()->WheelScrollLines(), static_cast<Integer>(lines));
    Mouse()->SetCursorPos({12, 34});
    EXPECT_EQ(Mouse()->CursorPos(), Point(12, 34));
    EXPECT_FALSE(Mouse()->Capture());
}

}  // namespace
