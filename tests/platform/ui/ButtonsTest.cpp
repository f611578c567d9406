// TSpeedButton: plain clicks, grouped buttons that stay down, dragging off cancels, and the
// classic and flat looks.

#include "../../support/ReferenceImage.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Three buttons, A to C, each 28 pixels wide, stand in a row at x = 4, 34 and 64 on a borderless
// form. Each click adds the button's letter to one string, which so records both which buttons
// fired and in what order.
class SpeedButtons : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 200, 40);
        form->Show();
        for (int i = 0; i < 3; ++i) {
            buttons[i] = new TSpeedButton(form);
            buttons[i]->SetBounds(4 + i * 30, 4, 28, 28);
            buttons[i]->SetCaption(String(1, static_cast<Char>(u'A' + i)));
            buttons[i]->SetParent(form);
            buttons[i]->SetOnClick([this, i](TObject*) { clicks += static_cast<char>('A' + i); });
        }
    }
    void TearDown() override {
        // The form goes while the window system still stands, and takes the buttons it owns with
        // it.
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    // Sends a whole press, drag and release to the form's window, in the form's client
    // coordinates, since the buttons have no window of their own. The press lands 5 pixels inside
    // button i, and dx is the distance of the release from its left edge. For button 1, dx = 100
    // gives x = 134, well past the last button's end at 92.
    void Press(int i, int dx = 5) {
        TSpeedButton* b = buttons[i];
        SendMessage(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(b->Left() + 5, b->Top() + 5));
        SendMessage(form->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b->Left() + dx, b->Top() + 5));
        SendMessage(form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(b->Left() + dx, b->Top() + 5));
    }
    std::string Downs() {
        std::string s;
        for (auto* b : buttons) s += b->Down() ? '1' : '0';
        return s;
    }
    TForm* form = nullptr;
    TSpeedButton* buttons[3] = {};
    std::string clicks;
};

TEST_F(SpeedButtons, PlainButtonsClickAndGroupsStayDown) {
    Press(0);
    Press(1, 100);  // let go outside: no click
    EXPECT_EQ(clicks, "A");
    EXPECT_EQ(Downs(), "000");
    EXPECT_EQ(buttons[1]->State(), bsUp);
    for (auto* b : buttons) b->SetGroupIndex(1);
    struct Step {
        int press;
        std::string downs;
    };
    // The steps build on each other: each starts from the group state the last one left. The
    // second press of button 2 leaves it down, as a group without AllowAllUp does not let its
    // pressed button up.
    const Step steps[] = {{0, "100"}, {2, "001"}, {2, "001"}, {1, "010"}};
    for (const Step& s : steps) {
        Press(s.press);
        EXPECT_EQ(Downs(), s.downs) << s.press;
    }
    buttons[0]->SetAllowAllUp(true);  // told to the whole group
    // Button 1 is still down from the last step, so this press lets it up and the group is left
    // with none down.
    Press(1);
    EXPECT_EQ(Downs(), "000");
    buttons[2]->SetDown(true);
    EXPECT_EQ(Downs(), "001");
    // A comes from the very first press, ACCB from the four steps and B from letting button 1 up.
    // SetDown changed the state without a click.
    EXPECT_EQ(clicks, "AACCBB");
}

TEST_F(SpeedButtons, ClassicAndFlatLooks) {
    buttons[1]->SetGroupIndex(2);
    buttons[1]->SetDown(true);
    buttons[2]->SetFlat(true);
    form->Repaint();
    HBITMAP shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(shot, "platform/ui/references/speed-buttons.png"));
    DeleteObject(shot);
}

// A button that stays down shows the checked face: a dither of the face and highlight colours,
// alternating pixel by pixel, classic or flat while the mouse is elsewhere.
TEST_F(SpeedButtons, AButtonThatStaysDownShowsTheDitheredFace) {
    buttons[0]->SetGroupIndex(2);
    buttons[0]->SetDown(true);
    // A group of its own, so that putting this button down does not let button 0 up.
    buttons[2]->SetGroupIndex(3);
    buttons[2]->SetFlat(true);
    buttons[2]->SetDown(true);
    form->Repaint();
    const COLORREF face = GetSysColor(COLOR_BTNFACE), highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    // If the two colours were equal, neighbouring pixels could not differ and the checks below
    // would mean nothing.
    ASSERT_NE(face, highlight);
    for (TSpeedButton* b : {buttons[0], buttons[2]}) {
        std::set<COLORREF> seen;
        // A corner of the face, away from the edges and the caption.
        for (int y = 3; y < 7; ++y)
            for (int x = 3; x < 7; ++x) {
                COLORREF here = GetWindowSurfacePixel(form->Handle(), b->Left() + x, b->Top() + y);
                COLORREF right = GetWindowSurfacePixel(form->Handle(), b->Left() + x + 1, b->Top() + y);
                COLORREF below = GetWindowSurfacePixel(form->Handle(), b->Left() + x, b->Top() + y + 1);
                seen.insert(here);
                EXPECT_NE(here, right) << "button at " << b->Left() << ", pixel " << x << "," << y;
                EXPECT_NE(here, below) << "button at " << b->Left() << ", pixel " << x << "," << y;
            }
        EXPECT_EQ(seen, (std::set<COLORREF>{face, highlight}));
    }
}

}  // namespace
