// The drop-down month calendar: its pop-up window and size, and each way it closes (or does
// not) through its owner.

#include "grid/MonthCalendarEh.h"

#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Logs each closing as one letter, Y for accepted and N for cancelled, so a test can check number,
// order and outcome in one comparison. It does not hide the calendar, which lets a test go through
// several closings in a row.
class TCalendarOwner : public TComponent, public IDropDownCloseUpEh {
    QV_CLASS(TCalendarOwner, TComponent)
    using TComponent::TComponent;
    void CloseUp(bool Accept) override { closes += Accept ? 'Y' : 'N'; }
    std::string closes;
};

class PopupCalendarTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 300, 100);
        edit = new TEdit(form);
        edit->SetParent(form);
        form->Show();
        owner = new TCalendarOwner(nullptr);
        calendar = new TPopupMonthCalendarEh(owner);
        calendar->SetDate(EncodeDate(2026, 3, 18));
        calendar->HandleNeeded();
        // Shown without activation, so the form is not deactivated by the calendar's appearance
        // and each test decides about the focus itself.
        SetWindowPos(calendar->Handle(), HWND_TOP, 200, 200, calendar->Width(), calendar->Height(),
                     SWP_SHOWWINDOW | SWP_NOACTIVATE);
        Application->ProcessMessages();
    }
    void TearDown() override {
        // The calendar is owned by this component and goes with it, before the form and the window
        // system are taken down.
        owner->Free();
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    // A client point with the hit code, searched over the whole calendar.
    TPoint PointWith(UINT hit) {
        // Scans row by row from the top left and returns the first match. The code must be equal,
        // not merely share bits, so days of the neighbouring months, which carry an extra flag, do
        // not pass for MCHT_CALENDARDATE.
        for (Integer y = 0; y < calendar->ClientHeight(); ++y)
            for (Integer x = 0; x < calendar->ClientWidth(); ++x) {
                MCHITTESTINFO info;
                info.pt = {x, y};
                SendMessage(calendar->Handle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
                if (info.uHit == hit) return {x, y};
            }
        // The failure is recorded but does not stop the test, which goes on with a point outside
        // the client area.
        ADD_FAILURE() << "no point with hit code " << std::hex << hit;
        return {-1, -1};
    }
    void ClickAt(TPoint p) {
        SendMessage(calendar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
        SendMessage(calendar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
    }
    TForm* form = nullptr;
    TEdit* edit = nullptr;
    TCalendarOwner* owner = nullptr;
    TPopupMonthCalendarEh* calendar = nullptr;
};

TEST_F(PopupCalendarTest, APopUpToolWindowSizedToTheMonthAndItsBorder) {
    EXPECT_EQ(GetWindowLong(calendar->Handle(), GWL_EXSTYLE), static_cast<LONG>(WS_EX_TOOLWINDOW));
    EXPECT_TRUE(GetWindowLong(calendar->Handle(), GWL_STYLE) & WS_POPUP);
    TRect min{};
    ASSERT_TRUE(SendMessage(calendar->Handle(), MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&min)));
    // The four extra pixels in each direction are the border: the client width checked below
    // equals the bare month width.
    EXPECT_EQ(calendar->Width(), min.Width() + 4);
    EXPECT_EQ(calendar->Height(), min.Height() + 4);
    EXPECT_EQ(calendar->ClientWidth(), min.Width());
    // All bits of the mask have to be present in the answer; other bits are ignored.
    EXPECT_EQ(SendMessage(calendar->Handle(), WM_GETDLGCODE, 0, 0) & 0x83, 0x83);
}

TEST_F(PopupCalendarTest, EscapeAndEnterClose) {
    SendMessage(calendar->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(owner->closes, "N");
    SendMessage(calendar->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(owner->closes, "NY");
    // The special-key query both claims Escape, by returning 1, and closes the calendar, hence the
    // third letter in the log.
    EXPECT_EQ(SendMessage(calendar->Handle(), CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);
    EXPECT_EQ(owner->closes, "NYN");
    SendMessage(calendar->Handle(), WM_KEYDOWN, VK_RIGHT, 0);  // other keys move the date
    EXPECT_EQ(calendar->Date(), EncodeDate(2026, 3, 19));
    EXPECT_EQ(owner->closes, "NYN");
}

TEST_F(PopupCalendarTest, ADayClosesAcceptingTheNextMonthButtonKeepsItOpen) {
    ClickAt(PointWith(MCHT_TITLEBTNNEXT));
    EXPECT_EQ(owner->closes, "");
    // Paging moves the visible month from March to April and must not count as a choice.
    EXPECT_EQ(calendar->VisibleMonth(), EncodeDate(2026, 4, 1));
    ClickAt(PointWith(MCHT_CALENDARDAY));  // the day names: nothing
    EXPECT_EQ(owner->closes, "");
    TPoint day = PointWith(MCHT_CALENDARDATE);
    MCHITTESTINFO info;
    info.pt = day;
    // The date under the point is asked before the click, so the expected value comes from the hit
    // test and not from the selection it is compared with.
    SendMessage(calendar->Handle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    ClickAt(day);
    EXPECT_EQ(owner->closes, "Y");
    EXPECT_EQ(calendar->Date(), EncodeDate(info.st.wYear, info.st.wMonth, info.st.wDay));
    EXPECT_EQ(info.st.wMonth, 4);
    // A press outside (the calendar holds the mouse) cancels.
    SendMessage(calendar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-5), 10));
    EXPECT_EQ(owner->closes, "YN");
}

TEST_F(PopupCalendarTest, LosingTheFocusClosesOnceTheChangeIsDone) {
    ::SetFocus(calendar->Handle());
    // Messages from gaining the focus are handled first, so what follows belongs to losing it
    // alone.
    Application->ProcessMessages();
    edit->SetFocus();
    EXPECT_EQ(owner->closes, "");  // posted, not during the focus change
    Application->ProcessMessages();
    EXPECT_EQ(owner->closes, "N");
}

TEST_F(PopupCalendarTest, TheWheelMovesTheDateAndSettingItAlwaysSucceeds) {
    // The distance sits in the high word as a signed value. One notch down goes from the 18th to
    // the 19th; the two notches up below lead to the 17th.
    SendMessage(calendar->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(calendar->Date(), EncodeDate(2026, 3, 19));
    SendMessage(calendar->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    SendMessage(calendar->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(calendar->Date(), EncodeDate(2026, 3, 17));
    SYSTEMTIME bad;
    bad.wYear = 2026;
    bad.wMonth = 13;
    bad.wDay = 1;
    // Month 13 is reported as a success although the date stays as it was, so callers cannot use
    // the result to detect a rejected date.
    EXPECT_TRUE(SendMessage(calendar->Handle(), MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&bad)));
    EXPECT_EQ(calendar->Date(), EncodeDate(2026, 3, 17));
}

TEST(MonthCalendarTest, HitTestRefusesAShortStructure) {
    TForm form(nullptr);
    // The form on the stack owns the calendar, so the test does not delete it.
    auto* calendar = new TMonthCalendar(&form);
    calendar->SetParent(&form);
    MCHITTESTINFO info;
    // A stated size of 16 is refused with -1, as is a null pointer, while 32 is accepted. A point
    // outside is then an ordinary answer, MCHT_NOWHERE, not an error.
    info.cbSize = 16;
    EXPECT_EQ(SendMessage(calendar->Handle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), -1);
    EXPECT_EQ(SendMessage(calendar->Handle(), MCM_HITTEST, 0, 0), -1);
    info.cbSize = 32;
    info.pt = {-3, 4};
    EXPECT_EQ(SendMessage(calendar->Handle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)),
              static_cast<LRESULT>(MCHT_NOWHERE));
    form.Hide();
}

}  // namespace
