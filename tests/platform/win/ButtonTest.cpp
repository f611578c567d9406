// The "Button" class: check and radio cycles, the press by mouse, Space and BM_CLICK, owner
// drawing, dialog codes, the classic look and the system's check-box strip.

#include "../../support/ReferenceImage.h"
#include "platform/win/Button.h"
#include "platform/win/Focus.h"
#include "platform/win/Font.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/SysColors.h"
#include "platform/win/SystemBitmaps.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture with one parent window whose procedure writes down what its buttons report. Log is
// static because ParentProc is a plain callback with no fixture object to reach; SetUp clears it
// so that no entry carries over from the test before.
class ButtonTest : public ::testing::Test {
public:
    static inline std::vector<std::string> Log;

    static LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_COMMAND) {
            static const char* names[] = {"CLICKED", "PAINT", "HILITE", "UNHILITE", "DISABLE", "DBLCLK", "SETFOCUS",
                                          "KILLFOCUS"};
            // A WM_COMMAND from a control has the control's id in the low word and the
            // notification code in the high word, which is the index into names. Id 5 with code 0
            // is logged as "5 CLICKED"; a code of 8 or more gives "?" and is never used as an
            // index.
            WORD code = HIWORD(w);
            Log.push_back(std::to_string(LOWORD(w)) + " " + (code < 8 ? names[code] : "?"));
            return 0;
        }
        // The parts are added in a fixed order, "sel" before "focus", so a pressed and focused
        // button with id 11 reads "draw 11 button sel focus". The returned TRUE tells the sender
        // that the item was drawn, though nothing is painted here.
        if (m == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            std::string entry = "draw " + std::to_string(dis->CtlID) + (dis->CtlType == ODT_BUTTON ? " button" : " ?");
            if (dis->itemState & ODS_SELECTED) entry += " sel";
            if (dis->itemState & ODS_FOCUS) entry += " focus";
            Log.push_back(entry);
            return TRUE;
        }
        return DefWindowProc(h, m, w, l);
    }

protected:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(100000);
        Log.clear();
        WNDCLASSEX wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"ButtonTestParent";
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        RegisterClassEx(&wc);
        parent_ = CreateWindowEx(0, u"ButtonTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    void TearDown() override {
        // The windows have to go first: a window class cannot be unregistered while a window of it
        // still exists.
        ResetWindowSystem();
        UnregisterClass(u"ButtonTestParent", nullptr);
        UseSystemClock();
    }
    // For a child window the menu parameter of CreateWindowEx carries the control id, hence the
    // cast of id to HMENU. The rectangle is in the parent's client coordinates and by default
    // gives a button 100 wide and 24 high.
    HWND Make(DWORD style, int id, const Char* text = u"Botón", TRect r = Rect(10, 10, 110, 34)) {
        HWND h = CreateWindowEx(0, u"button", text, WS_CHILD | WS_VISIBLE | style, r.Left, r.Top, r.Width(), r.Height(),
                                parent_, reinterpret_cast<HMENU>(NativeUInt(id)), nullptr, nullptr);
        SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return h;
    }
    static void Pump() {
        MSG msg;
        // The limit of 10000 messages ends the loop even if handling a message keeps posting
        // another one.
        for (int n = 0; n < 10000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // Sends both messages straight to the window, past the input queue, so no Pump is needed. The
    // point (5, 5) is in client coordinates and inside the default button. The release carries no
    // MK_LBUTTON because the button is up by then.
    static void ClickAt(HWND h) {
        SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }

    HWND parent_ = nullptr;
};

TEST_F(ButtonTest, CheckCyclesByKind) {
    // One button kind and the check state expected after each of three clicks on a fresh button.
    // Three clicks take the three-state box once round: unchecked, checked, indeterminate,
    // unchecked.
    struct Case {
        DWORD kind;
        std::vector<WPARAM> afterEachClick;
    };
    const Case cases[] = {
        {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
        {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
        {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},  // the parent checks it
        {BS_AUTORADIOBUTTON, {BST_CHECKED, BST_CHECKED, BST_CHECKED}},
        {BS_PUSHBUTTON, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},
    };
    for (const Case& c : cases) {
        HWND b = Make(c.kind, 5);
        // Drops whatever creation and WM_SETFONT reported, so that the comparison below sees just
        // the three clicks.
        Log.clear();
        for (WPARAM expected : c.afterEachClick) {
            ClickAt(b);
            EXPECT_EQ(static_cast<WPARAM>(SendMessage(b, BM_GETCHECK, 0, 0)), expected) << c.kind;
        }
        // Every click is told, with a highlight only for BS_NOTIFY buttons.
        EXPECT_EQ(Log, (std::vector<std::string>(3, "5 CLICKED"))) << c.kind;
        DestroyWindow(b);
    }
    // The third state only exists for three-state boxes.
    HWND two = Make(BS_CHECKBOX, 6);
    // The same value is sent to both boxes; the two-state one stores it as BST_CHECKED instead of
    // refusing it.
    SendMessage(two, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessage(two, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    HWND three = Make(BS_3STATE, 7);
    SendMessage(three, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessage(three, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_INDETERMINATE));
}

TEST_F(ButtonTest, AutomaticRadiosClearTheirGroupOnly) {
    // The order of creation matters: a group runs from a button with WS_GROUP up to the next one
    // that has it. So a, b, plain and c form one group, and d starts another.
    HWND a = Make(BS_AUTORADIOBUTTON | WS_GROUP, 1);
    HWND b = Make(BS_AUTORADIOBUTTON, 2);
    HWND plain = Make(BS_RADIOBUTTON, 3);  // not automatic: left alone
    HWND c = Make(BS_AUTORADIOBUTTON, 4);
    HWND d = Make(BS_AUTORADIOBUTTON | WS_GROUP, 5);  // the next group
    // Both are checked beforehand so that the strings below show whether a click in the first
    // group wrongly clears them.
    SendMessage(plain, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(d, BM_SETCHECK, BST_CHECKED, 0);
    // Gives one digit per button in the order a, b, plain, c, d. "10101" therefore means that a,
    // plain and d are checked.
    auto checks = [&] {
        std::string s;
        for (HWND h : {a, b, plain, c, d}) s += SendMessage(h, BM_GETCHECK, 0, 0) ? '1' : '0';
        return s;
    };
    ClickAt(a);
    EXPECT_EQ(checks(), "10101");
    // Checking c clears a and nothing else: the third digit (plain) and the fifth (d) stay at 1.
    ClickAt(c);
    EXPECT_EQ(checks(), "00111");
    // BM_CLICK has to act like a real click, which includes clearing c.
    SendMessage(b, BM_CLICK, 0, 0);
    EXPECT_EQ(checks(), "01101");
    // The checked radio button is its group's tab stop.
    EXPECT_TRUE(GetWindowLong(b, GWL_STYLE) & WS_TABSTOP);
    // WS_TABSTOP moves with the check, so c, which held it while checked, must have lost it to b.
    EXPECT_FALSE(GetWindowLong(c, GWL_STYLE) & WS_TABSTOP);
    Log.clear();
    // The button has no BS_NOTIFY style, yet the double click is reported, and as DBLCLK alone
    // without a CLICKED.
    SendMessage(b, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    EXPECT_EQ(Log, std::vector<std::string>{"2 DBLCLK"});
}

// Follows one push button through a press that is given up and one that is finished. BS_NOTIFY is
// set so that the highlight and focus notifications reach the log as well.
TEST_F(ButtonTest, PressIsCancelledByLeavingAndCompletedBySpace) {
    HWND b = Make(BS_PUSHBUTTON | BS_NOTIFY, 8);
    SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // The button is 100 wide, so x = 500 lies outside while the mouse button is still held. The
    // pushed state has to drop now, before the release.
    SendMessage(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500, 5));
    EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
    // The missing CLICKED is the point here: a release outside the button is no click.
    EXPECT_EQ(Log, (std::vector<std::string>{"8 SETFOCUS", "8 HILITE", "8 UNHILITE"}));
    Log.clear();
    // The key goes through the input queue to the focused window, so it needs Pump, and it relies
    // on the mouse press above having given b the focus ("8 SETFOCUS").
    InjectKeyStroke(VK_SPACE);
    Pump();
    EXPECT_EQ(Log, (std::vector<std::string>{"8 HILITE", "8 UNHILITE", "8 CLICKED"}));
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    // The dialog code has to follow a style changed after creation, since dialogs use it to tell
    // which button is the default one.
    SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    HWND group = Make(BS_GROUPBOX, 9);
    EXPECT_EQ(SendMessage(group, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    Log.clear();
    ClickAt(group);
    EXPECT_TRUE(Log.empty());
}

// Each UpdateWindow paints what is pending at once, so the draw entries fall between the
// notifications in a fixed order. Without these calls the painting would wait and several state
// changes could merge into one draw.
TEST_F(ButtonTest, OwnerDrawnButtonsAskTheirParent) {
    HWND b = Make(BS_OWNERDRAW, 11);
    UpdateWindow(b);
    SetFocus(b);
    UpdateWindow(b);
    SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    UpdateWindow(b);
    // The release logs "11 CLICKED" before the draw without "sel", because the repaint waits for
    // the UpdateWindow that follows.
    SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    UpdateWindow(b);
    SendMessage(b, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(Log, (std::vector<std::string>{"draw 11 button", "draw 11 button focus", "draw 11 button sel focus",
                                             "11 CLICKED", "draw 11 button focus", "11 DBLCLK"}));
}

// Puts the button kinds and their states into one window and compares a single picture. Moving a
// rectangle, changing a caption or moving the focus changes the picture, so the reference image
// has to change with it.
TEST_F(ButtonTest, ClassicLooksMatchTheReference) {
    HWND push = Make(BS_PUSHBUTTON, 1, u"&Aceptar", Rect(8, 8, 83, 31));
    Make(BS_DEFPUSHBUTTON, 2, u"Cancelar", Rect(90, 8, 165, 31));
    HWND check = Make(BS_AUTOCHECKBOX, 3, u"Marcado", Rect(8, 40, 100, 57));
    HWND three = Make(BS_AUTO3STATE, 4, u"Parcial", Rect(8, 60, 100, 77));
    HWND radio = Make(BS_AUTORADIOBUTTON | WS_GROUP, 5, u"Uno", Rect(110, 40, 170, 57));
    Make(BS_AUTORADIOBUTTON, 6, u"Dos", Rect(110, 60, 170, 77));
    Make(BS_GROUPBOX, 7, u"Grupo", Rect(180, 4, 300, 80));
    HWND disabled = Make(BS_AUTOCHECKBOX, 8, u"Inactivo", Rect(190, 24, 290, 41));
    EnableWindow(disabled, FALSE);
    SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(three, BM_SETCHECK, BST_INDETERMINATE, 0);
    SendMessage(radio, BM_SETCHECK, BST_CHECKED, 0);
    SetFocus(push);
    // Erases and paints the parent and its children immediately, so that the capture shows the
    // states set above and not an earlier paint.
    RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    HBITMAP shot = CaptureWindow(parent_);
    EXPECT_TRUE(MatchesReference(shot, "platform/win/references/buttons.png"));
    DeleteObject(shot);
}

TEST_F(ButtonTest, CheckBoxStripIsFourByThreeBoxes) {
    HBITMAP strip = LoadBitmap(nullptr, OBM_CHECKBOXES);
    ASSERT_NE(strip, nullptr);
    BITMAP info;
    ASSERT_EQ(GetObject(strip, sizeof info, &info), static_cast<int>(sizeof info));
    // Four boxes across and three down, each 13 by 13: 4 * 13 = 52 and 3 * 13 = 39.
    EXPECT_EQ(info.bmWidth, 52);
    EXPECT_EQ(info.bmHeight, 39);
    EXPECT_TRUE(MatchesReference(strip, "platform/win/references/obm-checkboxes.png", 0, 0.0));
    DeleteObject(strip);
    // With a null module the number must name a system bitmap. 1 is none of them, so the load
    // fails and sets the last error.
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(1)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

}  // namespace
