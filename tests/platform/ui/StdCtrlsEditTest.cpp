// Native controls in the control model: the subclassed system edit behind TEdit and TMemo,
// notifications reflected from the parent to the child control, and TClipboard.

#include "platform/ui/Clipbrd.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A window class of our own whose procedure tells its parent about itself the way system
// controls do.
LRESULT ChattyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // One WM_USER makes the window send its parent a series of notifications, each in the form its
    // kind prescribes. The id is read at this moment, so a test can still change it after the
    // window exists.
    if (msg == WM_USER) {
        HWND parent = GetParent(hwnd);
        int id = GetDlgCtrlID(hwnd);
        // The low word carries the control's id, the high word the notification code, and lParam
        // the window it comes from.
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, 0x55), reinterpret_cast<LPARAM>(hwnd));
        NMHDR header{hwnd, static_cast<UINT_PTR>(id), 0x77};
        SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_BUTTON;
        draw.hwndItem = hwnd;
        SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&draw));
        // This structure has no window handle, only an id, so the parent must find the child by
        // CtlID.
        MEASUREITEMSTRUCT measure;
        measure.CtlType = ODT_LISTBOX;
        measure.CtlID = static_cast<UINT>(id);
        SendMessage(parent, WM_MEASUREITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&measure));
        SendMessage(parent, WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(hwnd));
        // The answer to the colour message is handed back, which lets the sender of WM_USER see
        // what the control replied.
        return SendMessage(parent, WM_CTLCOLORBTN, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    // A recognisable answer that shows whether a message got as far as this procedure.
    if (msg == WM_USER + 1) return 0x1234;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A control over the "chatty" window class that notes, in order, the reflected notifications
// reaching its Dispatch.
class TChatty : public TWinControl {
    QV_CLASS(TChatty, TWinControl)
    explicit TChatty(TComponent* AOwner) : TWinControl(AOwner) {}
    std::vector<UINT> reflected;

protected:
    void CreateParams(TCreateParams& Params) override {
        inherited::CreateParams(Params);
        // The inherited call fills in the parameters first; this one then bases the control's
        // window class on the existing one, whose procedure becomes the default handler.
        CreateSubClass(Params, u"chatty");
    }
    void Dispatch(TMessage& Message) override {
        // A reflected notification has the number of the original message plus CN_BASE, so the
        // range spans the messages below WM_USER, which is 0x400.
        if (Message.Msg >= CN_BASE && Message.Msg < CN_BASE + 0x400) {
            reflected.push_back(Message.Msg);
            if (Message.Msg == CN_CTLCOLORBTN) {
                // Returning here keeps the result from being replaced by inherited handling. The
                // other notifications are noted and passed on.
                Message.Result = 0x99;
                return;
            }
        }
        inherited::Dispatch(Message);
    }
};

// Fixture with a shown, borderless form; the tests put the controls they need on it through Make.
class NativeControls : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        form->Show();
    }
    void TearDown() override {
        form->Free();
        EXPECT_EQ(WindowCount(), 0u);
        ResetWindowSystem();
        // This comes after the form is freed, since a class cannot be unregistered while one of
        // its windows exists. In tests that never registered it the call fails, and the result is
        // not looked at.
        UnregisterClass(u"chatty", nullptr);
        UseSystemClock();
    }
    // Creates a control that the form both owns and shows, so a test never frees what it gets from
    // here.
    template <typename T>
    T* Make(TRect r) {
        auto* c = new T(form);
        c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        c->SetParent(form);
        return c;
    }
    void Pump() { Application->ProcessMessages(); }
    void Type(TWinControl* c, const String& text) {
        // The characters are posted straight to the control's window, so neither the focus nor key
        // translation plays a part. They are handled in order by the one Pump that follows.
        for (Char ch : text) PostMessage(c->Handle(), WM_CHAR, ch, 1);
        Pump();
    }
    TForm* form = nullptr;
};

TEST_F(NativeControls, ParentReflectsChildNotificationsAsControlNotifications) {
    WNDCLASSEX wc;
    wc.lpfnWndProc = ChattyProc;
    wc.lpszClassName = u"Chatty";
    wc.style = CS_DBLCLKS;
    // The class must exist before the control's window is created from it. "Chatty" here and
    // "chatty" in the control match because class names ignore case.
    ASSERT_TRUE(RegisterClassEx(&wc));
    auto* chatty = Make<TChatty>(Bounds(5, 5, 50, 20));
    HWND h = chatty->Handle();
    // Gives the window a known id, which the parent needs to find the control for WM_MEASUREITEM.
    SetWindowLongPtr(h, GWLP_ID, 42);
    // The class's procedure is the control's default handler.
    EXPECT_EQ(chatty->Perform(WM_USER + 1), 0x1234);
    WNDCLASSEX own;
    // The control registers a class under its own name, and that class keeps the style bits of the
    // one it is based on.
    ASSERT_TRUE(GetClassInfoEx(nullptr, u"TChatty", &own));
    EXPECT_EQ(own.style & CS_DBLCLKS, CS_DBLCLKS);
    // The whole way round: the procedure asks the parent, the parent reflects to the control, and
    // Dispatch's 0x99 comes back as the result.
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0x99);
    EXPECT_EQ(chatty->reflected, (std::vector<UINT>{CN_COMMAND, CN_NOTIFY, CN_DRAWITEM, CN_MEASUREITEM, CN_HSCROLL,
                                                     CN_CTLCOLORBTN}));
}

TEST_F(NativeControls, EditIsTheSystemEditSubclassed) {
    auto* edit = Make<TEdit>(Bounds(10, 10, 120, 21));
    std::vector<String> changes;
    edit->SetOnChange([&](TObject*) { changes.push_back(edit->Text()); });
    edit->SetText(u"initial");
    HWND h = edit->Handle();
    Char cls[32];
    GetClassName(h, cls, 32);
    // The window bears the control's class name although the system edit does the work.
    EXPECT_EQ(String(cls), u"TEdit");
    EXPECT_TRUE(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & ES_AUTOHSCROLL);
    EXPECT_EQ(edit->Text(), u"initial");
    // Setting the text from code raises OnChange too, as the check after "via text" shows, so the
    // list is emptied before typing.
    changes.clear();
    edit->SetFocus();
    // Entering selects everything (AutoSelect), so typing replaces it.
    EXPECT_EQ(edit->SelLength(), 7);
    Type(edit, u"ab");
    EXPECT_EQ(edit->Text(), u"ab");
    // The first key replaces the selected "initial", the second is appended; each raises one
    // change.
    EXPECT_EQ(changes, (std::vector<String>{u"a", u"ab"}));
    edit->SetSelStart(0);
    edit->SetSelLength(1);
    EXPECT_EQ(edit->SelText(), u"a");
    // Replaces just the selected "a" of "ab", giving "XYb", and can be undone like typing.
    edit->SetSelText(u"XY");
    EXPECT_EQ(edit->Text(), u"XYb");
    EXPECT_TRUE(edit->CanUndo());
    edit->Undo();
    EXPECT_EQ(edit->Text(), u"ab");
    edit->SelectAll();
    edit->CopyToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), u"ab");
    edit->SetText(u"via text");
    EXPECT_EQ(changes.back(), u"via text");
    EXPECT_TRUE(edit->Modified() == false);
    edit->SetMaxLength(9);
    edit->SetSelStart(8);
    Type(edit, u"123");
    // "via text" has 8 characters and the limit is 9, so the "1" fits and "23" is refused.
    EXPECT_EQ(edit->Text(), u"via text1");
}

// A click in a plain edit, memo or rich edit places the caret under the pointer, and a drag
// with the button held selects from the press to the release.
TEST_F(NativeControls, AClickPlacesTheCaretAndADragSelectsInEveryEditKind) {
    // Takes the focus before each row, so that the click itself has to bring it to the edit under
    // test.
    auto* other = Make<TEdit>(Bounds(10, 250, 100, 21));
    struct Row {
        const char* kind;
        TCustomEdit* edit;
    };
    const Row rows[] = {{"edit", Make<TEdit>(Bounds(10, 10, 200, 21))},
                        {"memo", Make<TMemo>(Bounds(10, 40, 200, 60))},
                        {"rich edit", Make<TRichEdit>(Bounds(10, 110, 200, 60))}};
    // Just inside the left half of a character, in screen coordinates. A rich edit answers
    // through a point, the others in the result.
    auto charPoint = [](TCustomEdit* AEdit, int AIndex) {
        TPoint p;
        if (dynamic_cast<TCustomRichEdit*>(AEdit)) {
            // The rich edit's form of the message: wParam points to the point to fill, and lParam
            // is the character index.
            SendMessage(AEdit->Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), AIndex);
        } else {
            const LRESULT pos = SendMessage(AEdit->Handle(), EM_POSFROMCHAR, static_cast<WPARAM>(AIndex), 0);
            EXPECT_NE(pos, -1);
            // The coordinates are signed 16-bit values; without the casts a position left of or
            // above the client area would turn into a large positive one.
            p = TPoint{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
        }
        return AEdit->ClientToScreen(TPoint{p.X + 1, p.Y + 4});
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        TCustomEdit* edit = row.edit;
        edit->SetText(u"hello world");
        other->SetFocus();
        Pump();
        // Character 6 of "hello world" is the "w", so the caret should land just before it.
        const TPoint click = charPoint(edit, 6);
        InjectMouseMove(click);
        InjectMouseButton(VK_LBUTTON, true, click);
        Pump();
        InjectMouseButton(VK_LBUTTON, false, click);
        Pump();
        EXPECT_TRUE(edit->Focused());
        EXPECT_EQ(edit->SelStart(), 6) << "the caret goes where the click is";
        // Entering by mouse leaves a bare caret, not the whole text selected as when the focus is
        // set from code.
        EXPECT_EQ(edit->SelLength(), 0);
        // Character 5 is the space, so releasing at its left edge selects positions 0 to 4,
        // "hello".
        const TPoint from = charPoint(edit, 0), to = charPoint(edit, 5);
        InjectMouseMove(from);
        InjectMouseButton(VK_LBUTTON, true, from);
        Pump();
        // The move is pumped while the button is still down, so the edit sees it as a drag.
        InjectMouseMove(to);
        Pump();
        InjectMouseButton(VK_LBUTTON, false, to);
        Pump();
        EXPECT_EQ(edit->SelStart(), 0);
        EXPECT_EQ(edit->SelLength(), 5) << "the drag selects from the press to the release";
        EXPECT_EQ(edit->SelText(), u"hello");
        EXPECT_EQ(edit->Text(), u"hello world");
    }
}

TEST_F(NativeControls, EditSettingsBecomeStylesAndSurviveANewWindow) {
    auto* edit = Make<TEdit>(Bounds(10, 10, 120, 21));
    edit->SetCharCase(ecUpperCase);
    edit->SetReadOnly(true);
    edit->SetPasswordChar(u'*');
    edit->SetHideSelection(false);
    edit->SetText(u"abc");
    HWND h = edit->Handle();
    DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
    EXPECT_TRUE(style & ES_UPPERCASE);
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_TRUE(style & ES_PASSWORD);
    EXPECT_TRUE(style & ES_NOHIDESEL);
    EXPECT_EQ(SendMessage(h, EM_GETPASSWORDCHAR, 0, 0), u'*');
    // The upper-case style converts text set from code as well, and read-only holds off only the
    // user.
    EXPECT_EQ(edit->Text(), u"ABC");
    // Set by hand so that there is a state to lose when the window is rebuilt below.
    edit->SetModified(true);
    edit->SetReadOnly(false);
    EXPECT_FALSE(GetWindowLong(h, GWL_STYLE) & ES_READONLY);
    edit->SetCharCase(ecLowerCase);  // a new window with the same text and state
    EXPECT_NE(edit->Handle(), nullptr);
    EXPECT_TRUE(GetWindowLong(edit->Handle(), GWL_STYLE) & ES_LOWERCASE);
    EXPECT_EQ(edit->Text(), u"abc");
    EXPECT_TRUE(edit->Modified());
    edit->SetTextHint(u"hint");
    Char cue[8];
    SendMessage(edit->Handle(), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 8);
    EXPECT_EQ(String(cue), u"hint");
}

TEST_F(NativeControls, ReadOnlyEditTakesItsColoursFromTheControl) {
    auto* edit = Make<TEdit>(Bounds(10, 10, 120, 21));
    edit->SetReadOnly(true);
    edit->SetColor(clYellow);
    edit->SetText(u"x");
    // Painting has to be finished before a pixel can be read.
    form->Update();
    Pump();
    // The edit covers x 10 to 130 and y 10 to 31 of the form, so this point (110, 20) lies inside
    // it, far right of the "x", where only background shows.
    TPoint inside{10 + 100, 10 + 10};
    EXPECT_EQ(GetWindowSurfacePixel(form->Handle(), inside.X, inside.Y), static_cast<COLORREF>(ColorToRGB(clYellow)));
}

TEST_F(NativeControls, MemoLinesRoundTripThroughTheWindow) {
    auto* memo = Make<TMemo>(Bounds(10, 40, 200, 120));
    // Without wrapping, the line count depends on the breaks in the text alone, not on the width.
    memo->SetWordWrap(false);
    memo->Lines()->SetText(u"one\ntwo\r\nthree\rfour");
    // A lone LF and a lone CR are both turned into CR LF.
    EXPECT_EQ(memo->Text(), u"one\r\ntwo\r\nthree\r\nfour");
    EXPECT_EQ(memo->Lines()->Count(), 4);
    EXPECT_EQ(memo->Lines()->Get(2), u"three");
    memo->Lines()->Add(u"five");
    memo->Lines()->Insert(0, u"zero");
    // After the insertion the lines are zero, one, two, three, four, five, so index 2 is "two" and
    // index 1 below is "one".
    memo->Lines()->Delete(2);
    memo->Lines()->Put(1, u"ONE");
    EXPECT_EQ(memo->Lines()->Text(), u"zero\r\nONE\r\nthree\r\nfour\r\nfive");
    EXPECT_EQ(memo->Lines()->Count(), 5);
    // A final break adds no line.
    memo->SetText(u"a\r\nb\r\n");
    EXPECT_EQ(memo->Lines()->Count(), 2);
    memo->Lines()->Add(u"c");
    // The text ended in a break before, so the added line gets one too; above, "five" was added to
    // text without one and has none.
    EXPECT_EQ(memo->Text(), u"a\r\nb\r\nc\r\n");
    // An index out of range gives an empty string here, where a combo box's items raise
    // EListError.
    EXPECT_EQ(memo->Lines()->Get(-1), u"");
    EXPECT_EQ(memo->Lines()->Get(99), u"");
    memo->Lines()->Clear();
    EXPECT_EQ(memo->Lines()->Count(), 0);
}

TEST_F(NativeControls, MemoKeysFollowWantReturnsAndWantTabs) {
    auto* memo = Make<TMemo>(Bounds(10, 40, 200, 120));
    memo->SetScrollBars(ssVertical);
    HWND h = memo->Handle();
    EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & ES_MULTILINE);
    EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(GetWindowLong(h, GWL_STYLE) & ES_AUTOHSCROLL);  // word wrap
    EXPECT_TRUE(SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    memo->SetFocus();
    Type(memo, u"a\rb\tc");
    // The return starts a new line, while the tab is dropped because WantTabs is off by default.
    EXPECT_EQ(memo->Text(), u"a\r\nbc");
    memo->SetWantReturns(false);
    memo->SetWantTabs(true);
    EXPECT_FALSE(SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    Type(memo, u"\rd\te");
    // With both settings turned round, the return is dropped and the tab goes in.
    EXPECT_EQ(memo->Text(), u"a\r\nbcd\te");
    EXPECT_EQ(memo->CaretPos(), (TPoint{5, 1}));
}

TEST_F(NativeControls, ClipboardObjectNestsOpeningAndOffersSeveralFormats) {
    TClipboard* cb = Clipboard();
    cb->SetAsText(u"plain");
    EXPECT_TRUE(cb->HasFormat(CF_UNICODETEXT));
    EXPECT_EQ(cb->AsText(), u"plain");
    UINT custom = RegisterClipboardFormat(u"QvTest");
    // The outer Open spans both calls, so the second format joins the text instead of replacing
    // it.
    cb->Open();
    cb->SetAsText(u"both");
    const char bytes[] = "raw";
    cb->SetBuffer(static_cast<Word>(custom), bytes, sizeof(bytes));
    cb->Close();
    EXPECT_TRUE(cb->HasFormat(static_cast<Word>(custom)));
    EXPECT_EQ(cb->AsText(), u"both");
    // At least two, because the system may offer converted formats besides those put in.
    EXPECT_GE(cb->FormatCount(), 2);
    EXPECT_EQ(cb->Formats(0), CF_UNICODETEXT);
    EXPECT_EQ(cb->Formats(99), 0);
    Char small[3];
    // Room for three characters means two of text and the closing zero; the result counts only the
    // text.
    EXPECT_EQ(cb->GetTextBuf(small, 3), 2);
    EXPECT_EQ(String(small), u"bo");
    EXPECT_EQ(cb->GetTextBuf(small, 0), 0);
    cb->Clear();
    EXPECT_FALSE(cb->HasFormat(CF_UNICODETEXT));
    EXPECT_EQ(cb->AsText(), u"");
    // Someone else holding the clipboard open makes Open fail with the host's message.
    ASSERT_TRUE(OpenClipboard(form->Handle()));
    // Caught by hand rather than with EXPECT_THROW, so that the message can be compared.
    try {
        cb->SetAsText(u"x");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Cannot open clipboard");
    }
    CloseClipboard();
}

}  // namespace
