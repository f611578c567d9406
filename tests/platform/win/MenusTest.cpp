// Popup menus: the item calls and their results, and TrackPopupMenu's loop driven by keys,
// mnemonics and the mouse (scripted from the owner's WM_ENTERIDLE), with the owner's
// messages in order, owner-drawn items, placement and the classic look.

#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Menus.h"
#include "platform/win/Paint.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Timers.h"

#include "../../support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

// These numbers appear as they are in the expected logs: "select 10" is the PDF item and "command
// 11" the Texto item.
constexpr UINT IdOpen = 1, IdSave = 2, IdPdf = 10, IdText = 11, IdQuit = 99;

// The recorders are static because OwnerProc is a plain window procedure without access to the
// fixture object. They outlive each test, so SetUp resets them.
class MenusTest : public ::testing::Test {
public:
    static inline std::vector<std::string> Log;
    // Steps run one per WM_ENTERIDLE; each must end with input, or the loop would wait.
    static inline std::deque<std::function<void()>> Script;
    // Turning this off drops the entries for single selections; "select end" is still logged.
    static inline bool LogSelects = true;
    // The low word is an item position and the high word one of the MNC_ actions. Zero leaves the
    // letter ignored.
    static inline LRESULT MenuCharAnswer = 0;

    static LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        switch (m) {
        case WM_ENTERMENULOOP: Log.push_back("enter"); return 0;
        case WM_EXITMENULOOP: Log.push_back("exit"); return 0;
        // The low word is the position of the submenu's item in its parent, so the submenu of the
        // fixture's menu logs "init 3" and the top menu "init 0".
        case WM_INITMENUPOPUP: Log.push_back("init " + std::to_string(LOWORD(l))); return 0;
        case WM_UNINITMENUPOPUP: Log.push_back("uninit"); return 0;
        case WM_MENUSELECT:
            // A high word of 0xFFFF announces that the menu has closed. For an item that opens a
            // submenu the low word is its position instead of an identifier, which the trailing
            // "p" marks.
            if (HIWORD(w) == 0xFFFF) Log.push_back("select end");
            else if (LogSelects) Log.push_back("select " + std::to_string(LOWORD(w)) + ((HIWORD(w) & MF_POPUP) ? "p" : ""));
            return 0;
        case WM_MENUCHAR: Log.push_back("menuchar " + std::string(1, static_cast<char>(LOWORD(w)))); return MenuCharAnswer;
        case WM_COMMAND: Log.push_back("command " + std::to_string(LOWORD(w))); return 0;
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            Log.push_back("measure " + std::to_string(mis->CtlType) + " " + std::to_string(mis->itemID) + " " +
                          std::to_string(mis->itemData));
            mis->itemWidth = 90;
            mis->itemHeight = 24;
            return TRUE;
        }
        case WM_DRAWITEM: {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            Log.push_back("draw " + std::to_string(dis->itemID) + ((dis->itemState & ODS_SELECTED) ? " sel" : ""));
            return TRUE;
        }
        case WM_ENTERIDLE:
            if (w != MSGF_MENU) return 0;
            if (Script.empty()) {
                // Two strokes, because one Escape closes one level and the fixture's menu has two.
                InjectKeyStroke(VK_ESCAPE);  // never wait for input that will not come
                InjectKeyStroke(VK_ESCAPE);
                return 0;
            }
            {
                // The step leaves the queue before it runs, so a WM_ENTERIDLE that arrived during
                // the step would get the next one and not repeat this one.
                auto step = Script.front();
                Script.pop_front();
                step();
            }
            return 0;
        default: return DefWindowProc(h, m, w, l);
        }
    }

protected:
    // The submenu is built before the main menu because MF_POPUP takes its handle in place of an
    // identifier.
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(100000);
        Log.clear();
        Script.clear();
        LogSelects = true;
        MenuCharAnswer = 0;
        WNDCLASSEX wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = u"MenusTestOwner";
        RegisterClassEx(&wc);
        owner_ = CreateWindowEx(0, u"MenusTestOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
        SetFocus(owner_);
        // &Abrir  Ctrl+A / &Guardar (grayed) / --- / &Exportar > (&PDF, &Texto) / Salir (checked)
        sub_ = CreatePopupMenu();
        AppendMenu(sub_, MF_STRING, IdPdf, u"&PDF");
        AppendMenu(sub_, MF_STRING, IdText, u"&Texto");
        menu_ = CreatePopupMenu();
        AppendMenu(menu_, MF_STRING, IdOpen, u"&Abrir\tCtrl+A");
        AppendMenu(menu_, MF_STRING | MF_GRAYED, IdSave, u"&Guardar");
        AppendMenu(menu_, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub_), u"&Exportar");
        AppendMenu(menu_, MF_STRING | MF_CHECKED, IdQuit, u"Salir");
    }
    // Destroying the main menu takes an attached submenu along, so sub_ has no call of its own.
    // The class goes after the window reset, since a class with a live window cannot be
    // unregistered.
    void TearDown() override {
        DestroyMenu(menu_);
        ResetWindowSystem();
        UnregisterClass(u"MenusTestOwner", nullptr);
        UseSystemClock();
    }
    // The limit of 1000 messages keeps a message that keeps coming back from hanging the test.
    static void Pump() {
        MSG msg;
        for (int n = 0; n < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) DispatchMessage(&msg);
    }
    // Returns a step for Script; the key is injected when the menu loop reaches that step, not
    // when the script is written.
    static std::function<void()> Key(WORD vk) {
        return [vk] { InjectKeyStroke(vk); };
    }
    // The virtual key of a letter is its capital's character code, so 'e' (101) becomes 69, the
    // code of 'E'.
    static std::function<void()> Letter(char c) {
        return [c] { InjectKeyStroke(static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 32 : c)); };
    }
    static bool IsSeparator(HMENU menu, int position) {
        MENUITEMINFO info;
        info.fMask = MIIM_FTYPE;
        GetMenuItemInfo(menu, static_cast<UINT>(position), TRUE, &info);
        return (info.fType & MFT_SEPARATOR) != 0;
    }
    // The screen point in the middle of an item of the open menu at a level: rows below the
    // 3-pixel frame, separators 9 pixels, text rows sharing the rest.
    static TPoint ItemCenter(int level, int item) {
        HMENU menu = level == 0 ? CurrentMenu : GetSubMenu(CurrentMenu, 3);
        TRect r;
        GetWindowRect(MenuWindowOfLevel(level), &r);
        int count = GetMenuItemCount(menu), separators = 0;
        for (int i = 0; i < count; ++i) separators += IsSeparator(menu, i) ? 1 : 0;
        // The lower bound of 1 avoids dividing by zero in a menu made up of separators.
        int row = (r.Height() - 6 - 9 * separators) / std::max(count - separators, 1);
        int y = r.Top + 3;
        for (int i = 0; i < item; ++i) y += IsSeparator(menu, i) ? 9 : row;
        return {r.Left + 30, y + row / 2};
    }
    static inline HMENU CurrentMenu = nullptr;
    static std::function<void()> MoveTo(int level, int item) {
        // The point is worked out when the step runs, because the menu's window does not exist
        // while the script is being built.
        return [level, item] { InjectMouseMove(ItemCenter(level, item)); };
    }
    static std::function<void()> ClickOn(int level, int item) {
        return [level, item] {
            TPoint p = ItemCenter(level, item);
            InjectMouseMove(p);
            InjectMouseButton(VK_LBUTTON, true, p);
            InjectMouseButton(VK_LBUTTON, false, p);
        };
    }
    // Returns after the menu has closed, so Script must be filled beforehand. CurrentMenu is set
    // first because mouse steps read it from inside the loop. With TPM_RETURNCMD the result is the
    // chosen identifier or 0, otherwise just success or failure.
    UINT Track(UINT flags, int x = 50, int y = 40) {
        CurrentMenu = menu_;
        return static_cast<UINT>(TrackPopupMenu(menu_, flags, x, y, 0, owner_, nullptr));
    }
    // Empties the log as it reads it, so the next call shows only what happened in between.
    std::string Joined() {
        std::string all;
        for (auto& e : Log) all += (all.empty() ? "" : ",") + e;
        Log.clear();
        return all;
    }

    HWND owner_ = nullptr;
    HMENU menu_ = nullptr;
    HMENU sub_ = nullptr;
};

TEST_F(MenusTest, ItemCallsAndResults) {
    EXPECT_EQ(GetMenuItemCount(menu_), 5);
    EXPECT_EQ(GetMenuItemID(menu_, 0), IdOpen);
    EXPECT_EQ(GetMenuItemID(menu_, 3), static_cast<UINT>(-1));  // a submenu's item
    EXPECT_EQ(GetMenuItemID(menu_, 5), static_cast<UINT>(-1));
    EXPECT_EQ(GetSubMenu(menu_, 3), sub_);
    EXPECT_EQ(GetSubMenu(menu_, -1), nullptr);
    // By command, the search goes into submenus.
    EXPECT_EQ(GetMenuState(menu_, IdText, MF_BYCOMMAND), 0u);
    EXPECT_EQ(GetMenuState(menu_, IdSave, MF_BYCOMMAND), MF_GRAYED);
    // For a submenu item the low byte holds the flags and the high byte the number of items in the
    // submenu, here 2 << 8 = 512.
    EXPECT_EQ(GetMenuState(menu_, 3, MF_BYPOSITION), MF_POPUP | (2u << 8));
    // The call returns the state from before the change, so setting the mark gives 0 and clearing
    // it gives MF_CHECKED.
    EXPECT_EQ(CheckMenuItem(menu_, IdText, MF_BYCOMMAND | MF_CHECKED), 0u);
    EXPECT_EQ(CheckMenuItem(menu_, IdText, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(EnableMenuItem(menu_, IdSave, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu_, 77, MF_BYCOMMAND), static_cast<UINT>(-1));
    // Text read into a short buffer: what fits, the terminator, and the whole length.
    Char small[4] = {u'#', u'#', u'#', u'#'};
    MENUITEMINFO info;
    info.fMask = MIIM_STRING | MIIM_ID;
    info.dwTypeData = small;
    // The size counts the terminator, so two characters and a null are written and the fourth
    // element keeps its '#'.
    info.cch = 3;
    ASSERT_TRUE(GetMenuItemInfo(menu_, 0, TRUE, &info));
    EXPECT_EQ(String(small), u"&A");
    EXPECT_EQ(small[3], u'#');
    // On return cch is the length of the full text, not of the copied part: "&Abrir" is 6
    // characters, the tab 1 and "Ctrl+A" 6.
    EXPECT_EQ(info.cch, 13u);
    EXPECT_EQ(info.wID, IdOpen);
    // This call returns the number of characters copied: four places hold "&PD" and the
    // terminator.
    EXPECT_EQ(GetMenuString(menu_, IdPdf, small, 4, MF_BYCOMMAND), 3);
    EXPECT_EQ(String(small), u"&PD");
    // Bad positions, bad records and loops are refused.
    info.cbSize = 3;
    EXPECT_FALSE(GetMenuItemInfo(menu_, 0, TRUE, &info));
    MENUITEMINFO change;
    change.fMask = MIIM_STRING;
    change.dwTypeData = const_cast<LPWSTR>(u"x");
    EXPECT_FALSE(SetMenuItemInfo(menu_, 9, TRUE, &change));
    change.fMask = MIIM_SUBMENU;
    change.hSubMenu = menu_;
    EXPECT_FALSE(SetMenuItemInfo(sub_, 0, TRUE, &change));  // the menu inside its own submenu
    EXPECT_FALSE(InsertMenuItem(menu_, 0, TRUE, nullptr));
    // Inserting by command goes before that item, in the menu that holds it.
    MENUITEMINFO fresh;
    fresh.fMask = MIIM_ID | MIIM_STRING;
    fresh.wID = 12;
    fresh.dwTypeData = const_cast<LPWSTR>(u"&Hoja");
    // The main menu is passed, but the search finds IdText in the submenu, so the new item lands
    // there at position 1, between PDF and Texto.
    ASSERT_TRUE(InsertMenuItem(menu_, IdText, FALSE, &fresh));
    EXPECT_EQ(GetMenuItemID(sub_, 1), 12u);
    EXPECT_TRUE(RemoveMenu(menu_, 12, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(sub_), 2);
    // DeleteMenu takes the submenu along; RemoveMenu would have kept it.
    EXPECT_TRUE(DeleteMenu(menu_, 3, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub_));
    EXPECT_EQ(GetMenuItemCount(sub_), -1);
    // The error belongs to the failed count just above, so no other call may come between the two.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    HMENU gone = CreatePopupMenu();
    DestroyMenu(gone);
    EXPECT_FALSE(AppendMenu(gone, MF_STRING, 1, u"x"));
    EXPECT_FALSE(TrackPopupMenu(gone, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr));
}

TEST_F(MenusTest, KeysWalkIntoASubmenuAndReturnTheCommand) {
    // Three Down keys reach the submenu's item at position 3, Right opens it with its first entry
    // selected, and one more Down moves to Texto, which Return chooses.
    Script = {Key(VK_DOWN), Key(VK_DOWN), Key(VK_DOWN), Key(VK_RIGHT), Key(VK_DOWN), Key(VK_RETURN)};
    EXPECT_EQ(Track(TPM_RETURNCMD), IdText);
    // The grayed item is highlighted on the way; the separator is skipped.
    EXPECT_EQ(Joined(), "enter,init 0,select 1,select 2,select 3p,init 3,select 10,select 11,uninit,uninit,select end,exit");
    // A command would arrive as a posted message, so the queue is emptied before its absence is
    // checked.
    Pump();
    EXPECT_EQ(Joined(), "");  // TPM_RETURNCMD sends no command
    EXPECT_EQ(MenuWindowOfLevel(0), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MenusTest, StepsTable) {
    // Selections are left out, so each case can be compared by the menus it opens and closes and
    // the command it sends.
    LogSelects = false;
    struct Case {
        const char* name;
        std::vector<std::function<void()>> script;
        UINT flags;
        UINT result;
        const char* log;  // besides selections; after Pump
    };
    // In the logs the first of two "uninit" entries is the submenu closing and the second the main
    // menu. Without TPM_RETURNCMD the call returns TRUE and the choice arrives later as "command
    // 11" or "command 10".
    const Case cases[] = {
        {"escape", {Key(VK_DOWN), Key(VK_ESCAPE)}, TPM_RETURNCMD, 0, "enter,init 0,uninit,select end,exit"},
        {"left closes the submenu", {Letter('e'), Key(VK_LEFT), Key(VK_DOWN), Key(VK_RETURN)}, TPM_RETURNCMD, IdQuit,
         "enter,init 0,init 3,uninit,uninit,select end,exit"},
        {"escape closes one level", {Letter('e'), Key(VK_ESCAPE), Key(VK_HOME), Key(VK_RETURN)}, TPM_RETURNCMD, IdOpen,
         "enter,init 0,init 3,uninit,uninit,select end,exit"},
        {"mnemonics", {Letter('e'), Letter('t')}, 0, TRUE, "enter,init 0,init 3,uninit,uninit,select end,exit,command 11"},
        {"grayed is not chosen", {Letter('g'), Key(VK_RETURN), Key(VK_ESCAPE)}, TPM_RETURNCMD, 0,
         "enter,init 0,uninit,select end,exit"},
        {"unknown letter asks the owner", {Letter('z'), Key(VK_ESCAPE)}, TPM_RETURNCMD, 0,
         "enter,init 0,menuchar z,uninit,select end,exit"},
        {"no notifications", {Key(VK_DOWN), Key(VK_RETURN)}, TPM_NONOTIFY | TPM_RETURNCMD, IdOpen, ""},
        {"mouse", {MoveTo(0, 3), ClickOn(1, 0)}, 0, TRUE, "enter,init 0,init 3,uninit,uninit,select end,exit,command 10"},
        {"click outside", {[] { InjectMouseButton(VK_LBUTTON, true, {600, 500}); }}, TPM_RETURNCMD, 0,
         "enter,init 0,uninit,select end,exit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Running a script uses it up, so a copy is taken and the constant table stays intact.
        Script.assign(c.script.begin(), c.script.end());
        EXPECT_EQ(Track(c.flags), c.result);
        Pump();
        EXPECT_EQ(Joined(), c.log);
        // The case that clicks outside presses the button and never releases it. Releasing it here
        // keeps the pressed state out of the next case.
        InjectMouseButton(VK_LBUTTON, false, {600, 500});
        Pump();
        Log.clear();
    }
}

TEST_F(MenusTest, WM_MENUCHAR_AnswersSelectOrExecute) {
    // Position 4 is Salir, and MNC_EXECUTE chooses it at once, so the script needs no Return.
    MenuCharAnswer = MAKELRESULT(4, MNC_EXECUTE);
    Script = {Letter('q')};
    EXPECT_EQ(Track(TPM_RETURNCMD), IdQuit);
    // MNC_SELECT merely highlights position 0; the Return in the script is what chooses it.
    MenuCharAnswer = MAKELRESULT(0, MNC_SELECT);
    Script = {Letter('q'), Key(VK_RETURN)};
    EXPECT_EQ(Track(TPM_RETURNCMD), IdOpen);
    MenuCharAnswer = MAKELRESULT(0, MNC_CLOSE);
    Script = {Letter('q')};
    EXPECT_EQ(Track(TPM_RETURNCMD), 0u);
    // A letter shared by two items steps between them.
    AppendMenu(menu_, MF_STRING, 55, u"&Ayuda");
    // The first letter highlights Abrir and the second Ayuda. As the letter is not unique, neither
    // is executed until Return.
    Script = {Letter('a'), Letter('a'), Key(VK_RETURN)};
    EXPECT_EQ(Track(TPM_RETURNCMD), 55u);
}

TEST_F(MenusTest, PlacementFollowsAlignmentAndTheWorkArea) {
    TRect work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    TRect placed{};
    struct Case {
        UINT flags;
        TPoint at;
        bool right;   // the menu's right edge at the point (else its left)
        bool bottom;  // its bottom at the point (else its top)
    };
    // The last two cases cannot be placed as asked. Near the bottom right corner the menu turns to
    // the other side on both axes, and right-aligned at x = 5 it would leave the screen, so its
    // left edge goes to the point instead.
    const Case cases[] = {
        {0, {100, 100}, false, false},
        {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, {400, 400}, true, true},
        {0, {work.Right - 5, work.Bottom - 5}, true, true},  // flipped to stay on the work area
        {TPM_RIGHTALIGN, {5, 100}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // The menu's window is gone once Track returns, so it has to be measured from within the
        // loop.
        Script = {[&] {
            GetWindowRect(MenuWindowOfLevel(0), &placed);
            InjectKeyStroke(VK_ESCAPE);
        }};
        Track(c.flags | TPM_RETURNCMD, c.at.X, c.at.Y);
        EXPECT_EQ(c.right ? placed.Right : placed.Left, c.at.X);
        EXPECT_EQ(c.bottom ? placed.Bottom : placed.Top, c.at.Y);
    }
    // A submenu opens to the right of its item, or to the left where the work area ends.
    TRect first{}, second{};
    // The Escape here closes just the submenu; the extra Escape in each script closes the main
    // menu.
    auto grab = [&] {
        GetWindowRect(MenuWindowOfLevel(0), &first);
        GetWindowRect(MenuWindowOfLevel(1), &second);
        InjectKeyStroke(VK_ESCAPE);
    };
    Script = {Letter('e'), grab, Key(VK_ESCAPE)};
    Track(TPM_RETURNCMD, 100, 100);
    // The submenu overlaps its parent by 3 pixels, the width of the frame. On the left side the
    // same overlap is mirrored.
    EXPECT_EQ(second.Left, first.Right - 3);
    Script = {Letter('e'), grab, Key(VK_ESCAPE)};
    Track(TPM_RETURNCMD | TPM_RIGHTALIGN, work.Right, 100);
    EXPECT_EQ(second.Right, first.Left + 3);
}

TEST_F(MenusTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
    HMENU menu = CreatePopupMenu();
    // With MF_OWNERDRAW the last argument is not text but a value handed back to the owner as
    // itemData, hence the 1234 in the log.
    AppendMenu(menu, MF_OWNERDRAW, 7, reinterpret_cast<LPCWSTR>(NativeUInt(1234)));
    AppendMenu(menu, MF_STRING, 8, u"Texto");
    LogSelects = false;
    TRect placed{};
    // Each step ends with the input that moves the loop on.
    Script = {[&] {
                  GetWindowRect(MenuWindowOfLevel(0), &placed);
                  // Painting at once puts the unselected drawing in the log before the Down key
                  // changes the selection.
                  UpdateWindow(MenuWindowOfLevel(0));
                  InjectKeyStroke(VK_DOWN);
              },
              [] {
                  UpdateWindow(MenuWindowOfLevel(0));
                  InjectKeyStroke(VK_RETURN);
              }};
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, owner_, nullptr), 7);
    // The measure entry reads type, identifier and data. Item 8 does not appear because the menu
    // measures and draws string items itself.
    EXPECT_EQ(Joined(), "enter,init 0,measure 1 7 1234,draw 7,draw 7 sel,uninit,select end,exit");
    EXPECT_GE(placed.Width(), 90);
    // This menu is not the fixture's, so TearDown would not destroy it.
    DestroyMenu(menu);
}

TEST_F(MenusTest, ClassicLookMatchesTheReference) {
    HBITMAP shot = nullptr;
    // Opening the submenu and closing it with Left leaves Exportar highlighted, so the picture
    // includes a selected item with a submenu arrow.
    Script = {Letter('e'), Key(VK_LEFT), [&] {
                  HWND window = MenuWindowOfLevel(0);
                  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
                  shot = CaptureWindow(window);
                  InjectKeyStroke(VK_ESCAPE);
              }};
    Track(TPM_RETURNCMD, 20, 20);
    // The handle stays null if the capturing step never ran, and the comparison below needs a real
    // bitmap.
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(MatchesReference(shot, "platform/win/references/popup-menu.png"));
    DeleteObject(shot);
}

}  // namespace
