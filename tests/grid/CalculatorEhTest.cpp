// The calculator's key language typed and clicked, its display and result button, and the
// drop-down variant that closes through its owner without ever taking the focus.

#include "../support/ReferenceImage.h"
#include "grid/CalculatorEh.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One stretch of typing and what the calculator must show right after it. okCaption is the caption
// of the result button: "=" while an operation has both operands and waits to be calculated, "Ok"
// otherwise. A Step with empty keys marks an unused slot.
struct Step {
    std::u16string keys;  // typed one by one
    String display;
    String okCaption;
};

class CalculatorTest : public ::testing::Test {
protected:
    // Fixes what the expected texts depend on: the clock stands at 1000 and the decimal separator
    // is a point, whatever the machine's locale. Without the latter, typing "1.5.2" could not be
    // compared with "1.52".
    void SetUp() override {
        UseTestClock(1000);
        FormatSettings().DecimalSeparator = u'.';
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 300, 200);
        calc = new TCalculatorEh(form);
        calc->SetParent(form);
        form->Show();
        Application->ProcessMessages();
    }
    // The form owns the calculator, so freeing it releases both. This has to happen before the
    // window system is reset, while their windows still exist.
    void TearDown() override {
        form->Free();
        FlushButtonBitmapCache();
        ResetWindowSystem();
        UseSystemClock();
    }
    // Sends WM_CHAR straight to the calculator's window, so the result does not depend on which
    // window has the focus, and each key is handled before the next is sent.
    void Type(const std::u16string& keys) {
        for (Char k : keys) SendMessage(calc->Handle(), WM_CHAR, k, 0);
    }
    TSpeedButtonEh* ButtonFor(Char key) {
        for (Integer i = 0; i < calc->ControlCount(); ++i) {
            auto* b = dynamic_cast<TSpeedButtonEh*>(calc->Controls(i));
            if (!b) continue;
            // The key each button sends, by its tag (1 to 23).
            static constexpr Char keys[] = u"#789/SC456*%A123-R\b0I.+=";
            // Index 0 of the string is a filler, so a tag works as the index unchanged: tag 1 is
            // '7', tag 6 is 'C' and tag 23 is '='. The range test comes first because any other
            // tag would read outside the string.
            if (b->Tag() >= 1 && b->Tag() <= 23 && keys[b->Tag()] == key) return b;
        }
        return nullptr;
    }
    // The mouse messages go to the calculator's own window with the button's position inside it. A
    // failed assertion leaves only this method: the remaining keys are skipped, but the calling
    // test goes on with its checks.
    void ClickKeys(const std::u16string& keys) {
        for (Char k : keys) {
            TSpeedButtonEh* b = ButtonFor(k);
            ASSERT_NE(b, nullptr) << char(k);
            // Near the top: the lower half of "C" lies under "Cancel".
            LPARAM at = MAKELPARAM(b->Left() + b->Width() / 2, b->Top() + 5);
            SendMessage(calc->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessage(calc->Handle(), WM_LBUTTONUP, 0, at);
        }
    }
    TForm* form = nullptr;
    TCalculatorEh* calc = nullptr;
};

// Each row is one sequence of up to six steps; slots left out have empty keys, which stops the
// loops. In "50+10%" the percentage is taken of the first operand, 50 + 5 = 55, while "50*10%"
// gives 5. Of sixteen digits typed, fifteen stay. A second decimal point is ignored, and a
// backspace on "-5" gives "0" rather than a lone sign. Once "Error" is shown, "5+" changes nothing
// until "C".
const Step Sequences[][6] = {
    {{u"12", u"12", u"Ok"}, {u"+", u"12", u"Ok"}, {u"3", u"3", u"="}, {u"=", u"15", u"Ok"}},
    {{u"50+10%", u"55", u"Ok"}},
    {{u"50*10%", u"5", u"Ok"}},
    {{u"8/0=", u"Error", u"Ok"}, {u"5+", u"Error", u"Ok"}, {u"C", u"0", u"Ok"}, {u"7", u"7", u"Ok"}},
    {{u"1234567890123456", u"123456789012345", u"Ok"}},
    {{u"5I", u"-5", u"Ok"}, {u"\b", u"0", u"Ok"}},
    {{u"123\b", u"12", u"Ok"}},
    {{u"1.5.2", u"1.52", u"Ok"}, {u"*2=", u"3.04", u"Ok"}},
    {{u"9S", u"3", u"Ok"}, {u"4R", u"0.25", u"Ok"}, {u"0R", u"Error", u"Ok"}},
    {{u"5IS", u"Error", u"Ok"}},
    {{u"6-8=", u"-2", u"Ok"}},
};

TEST_F(CalculatorTest, KeySequencesTyped) {
    for (const auto& sequence : Sequences) {
        // Every sequence starts from a cleared calculator, since the one before may have ended in
        // "Error", as "0R" does, and would swallow the new keys.
        Type(u"C");
        for (const Step& s : sequence) {
            if (s.keys.empty()) break;
            Type(s.keys);
            EXPECT_EQ(calc->DisplayText(), s.display) << std::string(s.keys.begin(), s.keys.end());
            EXPECT_EQ(calc->spEqual->Caption(), s.okCaption) << std::string(s.keys.begin(), s.keys.end());
        }
    }
}

// Runs the same table through the buttons, so both ways of entering a key must give the same
// display and the same caption.
TEST_F(CalculatorTest, KeySequencesClicked) {
    for (const auto& sequence : Sequences) {
        ClickKeys(u"C");
        for (const Step& s : sequence) {
            if (s.keys.empty()) break;
            ClickKeys(s.keys);
            EXPECT_EQ(calc->DisplayText(), s.display) << std::string(s.keys.begin(), s.keys.end());
            EXPECT_EQ(calc->spEqual->Caption(), s.okCaption);
        }
    }
}

TEST_F(CalculatorTest, DeleteClearsAndTheWheelCountsOutsideErrors) {
    Type(u"42");
    SendMessage(calc->Handle(), WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(calc->DisplayText(), u"0");
    Type(u"7");
    // One notch of the wheel changes the value by one: 7 goes up to 8, and the two notches down
    // that follow give 6. After "/0=" a notch must leave "Error" as it is.
    SendMessage(calc->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(calc->DisplayText(), u"8");
    // The wheel distance travels in the high word of the parameter, so the negative value is
    // narrowed to a WORD; the receiver reads it back as signed.
    SendMessage(calc->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    SendMessage(calc->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(calc->DisplayText(), u"6");
    Type(u"/0=");
    SendMessage(calc->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(calc->DisplayText(), u"Error");
}

TEST_F(CalculatorTest, CopyAndPasteGoThroughTheClipboard) {
    Type(u"314");
    // Characters 3 and 22 are what Ctrl+C and Ctrl+V arrive as in WM_CHAR.
    Type(std::u16string(1, Char(3)));
    EXPECT_EQ(Clipboard()->AsText(), u"314");
    // The blanks around the number must not prevent the paste; the display shows just "2.5".
    Clipboard()->SetAsText(u"  2.5 ");
    Type(std::u16string(1, Char(22)));
    EXPECT_EQ(calc->DisplayText(), u"2.5");
    Clipboard()->SetAsText(u"tres");
    // Calls Paste directly, so the conversion error reaches the test without passing through a
    // window message.
    EXPECT_THROW(calc->Paste(), EConvertError);
}

TEST_F(CalculatorTest, SizeAndLooks) {
    EXPECT_EQ(calc->ClientWidth(), 184);
    EXPECT_EQ(calc->ClientHeight(), 127);
    calc->SetBorderStyle(bsSingle);
    // A single border adds one pixel on each side, 184 + 2 = 186. The border is taken off again
    // before the picture is captured.
    EXPECT_EQ(calc->Width(), 186);
    calc->SetBorderStyle(bsNone);
    // Leaves the sum uncalculated, so the picture shows "3" on the display and "=" on the result
    // button.
    Type(u"12+3");
    form->Repaint();
    Application->ProcessMessages();
    HBITMAP shot = CaptureWindow(calc->Handle());
    EXPECT_TRUE(MatchesReference(shot, "grid/references/calculator.png"));
    DeleteObject(shot);
}

// ---- Drop-down

class TCloseUpOwner : public TComponent, public IDropDownCloseUpEh {
    QV_CLASS(TCloseUpOwner, TComponent)
    using TComponent::TComponent;
    // Adds one letter per call, 'Y' for accepted and 'N' for cancelled, so a test can check both
    // how many closings came and in what order. It does not hide the calculator, which is why the
    // tests can go on sending it messages after a close.
    void CloseUp(bool Accept) override { closes += Accept ? 'Y' : 'N'; }
    std::string closes;
};

class PopupCalculatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(1000);
        FormatSettings().DecimalSeparator = u'.';
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 300, 100);
        edit = new TEdit(form);
        edit->SetParent(form);
        form->Show();
        // The edit takes the focus before the calculator appears, so a later check can tell
        // whether it was ever taken away.
        edit->SetFocus();
        // The calculator is created with this object as its owner and reports its closing to it.
        // The owner itself belongs to nobody, so TearDown has to free it apart from the form.
        owner = new TCloseUpOwner(nullptr);
        popup = new TPopupCalculatorEh(owner);
        // Dropped down as an editor does: shown at its place without activation.
        popup->HandleNeeded();
        SetWindowPos(popup->Handle(), HWND_TOP, 150, 150, popup->Width(), popup->Height(),
                     SWP_SHOWWINDOW | SWP_NOACTIVATE);
        Application->ProcessMessages();
    }
    void TearDown() override {
        // Frees the calculator along with its owner, before the window system is reset.
        owner->Free();
        form->Free();
        FlushButtonBitmapCache();
        ResetWindowSystem();
        UseSystemClock();
    }
    // Inside this fixture Char means this method and not the character type.
    void Char(char16_t c) { SendMessage(popup->Handle(), WM_CHAR, c, 0); }
    TForm* form = nullptr;
    TEdit* edit = nullptr;
    TCloseUpOwner* owner = nullptr;
    TPopupCalculatorEh* popup = nullptr;
};

// With 2*3 entered the result is still pending, so the first Enter only calculates and shows 6.
// The second finds nothing pending and closes with 'Y'. The special-key message for Enter then
// accepts too, which adds the second 'Y'.
TEST_F(PopupCalculatorTest, EnterOnOkAcceptsAndAPendingResultCalculatesFirst) {
    EXPECT_TRUE(IsWindowVisible(popup->Handle()));
    EXPECT_EQ(GetWindowLong(popup->Handle(), GWL_EXSTYLE), static_cast<LONG>(WS_EX_TOOLWINDOW));
    Char(u'2');
    Char(u'*');
    Char(u'3');
    TInterfacePtr<ICalculatorValueEh> value;
    ASSERT_TRUE(Supports<ICalculatorValueEh>(static_cast<TObject*>(popup), value));
    EXPECT_TRUE(value->IsResultPending());
    Char(13);
    EXPECT_EQ(popup->DisplayText(), u"6");
    EXPECT_EQ(owner->closes, "");  // still open
    Char(13);
    EXPECT_EQ(owner->closes, "Y");
    Variant v;
    value->GetValue(v);
    EXPECT_EQ(v.AsDouble(), 6);
    SendMessage(popup->Handle(), CM_WANTSPECIALKEY, VK_RETURN, 0);
    EXPECT_EQ(owner->closes, "YY");
}

TEST_F(PopupCalculatorTest, EscapeAndTheCloseMessageCancel) {
    SendMessage(popup->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(owner->closes, "N");
    // The special-key message both answers 1, claiming the key, and cancels. Together with the key
    // press before it and the close message after it, that makes the three letters "NNN".
    EXPECT_EQ(SendMessage(popup->Handle(), CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);
    SendMessage(popup->Handle(), WM_CLOSEUPPOPUP, 0, 0);
    EXPECT_EQ(owner->closes, "NNN");
}

TEST_F(PopupCalculatorTest, ValuesErrorsAndFocus) {
    TInterfacePtr<ICalculatorValueEh> value;
    ASSERT_TRUE(Supports<ICalculatorValueEh>(static_cast<TObject*>(popup), value));
    value->SetValue(Variant(12.5));
    EXPECT_EQ(popup->DisplayText(), u"12.5");
    Char(u'/');
    Char(u'0');
    Char(u'=');
    Variant v;
    value->GetValue(v);
    // After 12.5/0 the value is handed over as an error variant, so a caller that reads it must
    // check its type before using it as a number.
    EXPECT_EQ(VarType(v), varError);
    value->SetFlat(false);
    EXPECT_FALSE(value->GetFlat());

    // A click on a button works the calculator and leaves the focus where it was.
    TSpeedButtonEh* clear = popup->SpeedButton23;
    // Injected input takes screen coordinates and goes through the normal mouse routing, unlike a
    // message sent to the window, so a wrong change of focus would show here. The click also
    // clears the "Error" left by the division.
    TPoint p = popup->ClientToScreen({clear->Left() + 5, clear->Top() + 5});
    InjectMouseMove(p);
    InjectMouseButton(VK_LBUTTON, true, p);
    InjectMouseButton(VK_LBUTTON, false, p);
    Application->ProcessMessages();
    EXPECT_EQ(popup->DisplayText(), u"0");
    EXPECT_EQ(GetFocus(), edit->Handle());
    EXPECT_FALSE(popup->CanFocus());
}

}  // namespace
