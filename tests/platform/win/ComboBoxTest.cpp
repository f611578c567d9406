// The "ComboBox" class and its "ComboLBox" list: CB_* calls and their results, the list
// opened and closed by mouse and keys with the notifications in order, its placement,
// the editable and simple styles, owner drawing and the classic look.

#include "platform/win/ComboBox.h"
#include "platform/win/Edit.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/ListBox.h"
#include "platform/win/Paint.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Timers.h"

#include "../../support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parent logs only commands with this id, which keeps the notifications of the neighbouring
// edit control out of the log.
constexpr int BoxId = 12;

// Fixture with a parent that records notifications, a combo box made by each test and a second
// control to take the focus. Send talks to the box directly, while Key, Type and the mouse helpers
// go through the input queue and pump it, so they depend on focus, capture and position as real
// input does.
class ComboBoxTest : public ::testing::Test {
public:
    static inline std::vector<std::string> Log;

    static LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        switch (m) {
        case WM_COMMAND:
            if (LOWORD(w) == BoxId) {
                static const char* names[] = {"",         "SELCHANGE",  "DBLCLK", "SETFOCUS", "KILLFOCUS",   "EDITCHANGE",
                                              "EDITUPDATE", "DROPDOWN", "CLOSEUP", "SELENDOK", "SELENDCANCEL"};
                // The codes 1 to 10 index names. CBN_ERRSPACE is -1, which reads as 65535 in a
                // WORD, so it falls past the table and gets its own text.
                WORD code = HIWORD(w);
                Log.push_back(code <= 10 ? names[code] : "ERRSPACE");
            }
            return 0;
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            // Logs control type, control id and item, so "measure 3 12 0" is item 0 of the combo
            // box with id 12. The cast to int makes an item of -1 readable.
            Log.push_back("measure " + std::to_string(mis->CtlType) + " " + std::to_string(mis->CtlID) + " " +
                          std::to_string(static_cast<int>(mis->itemID)));
            // This answer becomes the row height, which the owner-draw test reads back as 18.
            mis->itemHeight = 18;
            return TRUE;
        }
        case WM_DRAWITEM: {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            std::string entry = "draw " + std::to_string(dis->CtlType) + " " + std::to_string(static_cast<int>(dis->itemID));
            // ODS_COMBOBOXEDIT marks the box's own field, as opposed to a row of the list; both
            // arrive in the same message.
            if (dis->itemState & ODS_COMBOBOXEDIT) entry += " field";
            if (dis->itemState & ODS_SELECTED) entry += " sel";
            Log.push_back(entry);
            return TRUE;
        }
        default: return DefWindowProc(h, m, w, l);
        }
    }

protected:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(100000);
        Log.clear();
        WNDCLASSEX wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"ComboBoxTestParent";
        RegisterClassEx(&wc);
        // Read after the reset and before the parent is made, because the parent fills the work
        // area. Clicks beside the box then land on a known window, and one test places its box by
        // the lower edge.
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work_, 0);
        parent_ = CreateWindowEx(0, u"ComboBoxTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, work_.Right, work_.Bottom,
                                 nullptr, nullptr, nullptr, nullptr);
        other_ = CreateWindowEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 300, 10, 80, 20, parent_, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        ResetWindowSystem();
        UnregisterClass(u"ComboBoxTestParent", nullptr);
        UseSystemClock();
    }

    // Makes the box and looks up its parts. The height includes the room for the dropped list,
    // except in the simple style, where it is the height of the whole control.
    HWND Make(DWORD style, int x = 10, int y = 10, int height = 200) {
        box_ = CreateWindowEx(0, u"combobox", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, 140, height, parent_,
                              reinterpret_cast<HMENU>(NativeUInt(BoxId)), nullptr, nullptr);
        COMBOBOXINFO info;
        GetComboBoxInfo(box_, &info);
        list_ = info.hwndList;
        // Without an edit control the box names itself as the item window, so edit_ stays null for
        // the list style.
        edit_ = info.hwndItem != box_ ? info.hwndItem : nullptr;
        Pump();
        // Drops what was logged during creation, so each test starts with an empty log.
        Log.clear();
        return box_;
    }
    LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessage(box_, msg, w, l); }
    LRESULT Add(const Char* text) { return Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
    // Unsorted, so the index is the month's place counted from 0: Enero is 0, Marzo 2, Julio 6 and
    // Diciembre 11. Many numbers in the tests below rest on this order.
    void AddMonths() {
        for (auto* t : {u"Enero", u"Febrero", u"Marzo", u"Abril", u"Mayo", u"Junio", u"Julio", u"Agosto", u"Septiembre",
                        u"Octubre", u"Noviembre", u"Diciembre"})
            Add(t);
    }
    String Text() {
        Char buffer[64] = {};
        GetWindowText(box_, buffer, 64);
        return buffer;
    }
    // Joins the entries with commas and empties the log, so each call gives only what has happened
    // since the last one.
    std::string Joined() {
        std::string all;
        for (auto& e : Log) all += (all.empty() ? "" : ",") + e;
        Log.clear();
        return all;
    }
    static void Pump() {
        MSG msg;
        for (int n = 0; n < 10000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // Alt goes down before the stroke and up after it, so the key arrives as a system key, as
    // Alt+Down does.
    void Key(WORD vk, bool alt = false) {
        if (alt) InjectKey(VK_MENU, true);
        InjectKeyStroke(vk);
        if (alt) InjectKey(VK_MENU, false);
        Pump();
    }
    void Type(const char* text) {
        for (; *text; ++text) {
            // Letter keys have the code of the capital letter: 'm' is 109 and 109 - 32 = 77, the
            // key M. TranslateMessage in Pump then turns the stroke into a character.
            char c = *text;
            InjectKeyStroke(static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 32 : c));
        }
        Pump();
    }
    void MouseAt(TPoint screen) {
        InjectMouseMove(screen);
        Pump();
    }
    void Press(TPoint screen, bool down) {
        InjectMouseButton(VK_LBUTTON, down, screen);
        Pump();
    }
    // Moves first and pumps after each step, so that the highlight and the capture have been
    // updated before the next event arrives.
    void ClickAt(TPoint screen) {
        MouseAt(screen);
        Press(screen, true);
        Press(screen, false);
    }
    TRect ScreenRect(HWND hwnd) {
        TRect r;
        GetWindowRect(hwnd, &r);
        return r;
    }
    // The rectangle is in the box's client coordinates while the mouse helpers take screen points,
    // hence the conversion.
    TPoint ButtonCenter() {
        COMBOBOXINFO info;
        GetComboBoxInfo(box_, &info);
        TPoint p{(info.rcButton.Left + info.rcButton.Right) / 2, (info.rcButton.Top + info.rcButton.Bottom) / 2};
        ClientToScreen(box_, &p);
        return p;
    }
    // The screen point in the middle of a row of the open list.
    TPoint RowCenter(int row) {
        TRect item;
        SendMessage(list_, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        TPoint p{item.Left + 10, (item.Top + item.Bottom) / 2};
        ClientToScreen(list_, &p);
        return p;
    }
    bool Dropped() { return Send(CB_GETDROPPEDSTATE) != 0; }

    TRect work_;
    HWND parent_ = nullptr;
    HWND other_ = nullptr;
    HWND box_ = nullptr;
    HWND list_ = nullptr;
    HWND edit_ = nullptr;
};

TEST_F(ComboBoxTest, CallsAndResults) {
    // Sorting ignores case, and the five texts end up at the indexes 0 to 4 listed below.
    Make(CBS_DROPDOWNLIST | CBS_SORT);
    for (auto* t : {u"pera", u"Manzana", u"banana", u"kiwi", u"Banana"}) Add(t);
    Char buffer[32] = {};
    // One call and the result it must return. The calls run in order on the same box, so an entry
    // can depend on the one before: after CB_SELECTSTRING has chosen item 2, the next CB_GETCURSEL
    // reads 2. Searches begin after the given index, so -1 starts at the first item, and from 1
    // the search for "ba" passes 2, 3 and 4 before it wraps to 0.
    struct Case {
        UINT msg;
        int wParam;
        const Char* text;
        LRESULT expected;
    };
    // Sorted: banana, Banana, kiwi, Manzana, pera.
    const Case cases[] = {
        {CB_GETCOUNT, 0, nullptr, 5},
        {CB_FINDSTRING, -1, u"ba", 0},
        {CB_FINDSTRING, 1, u"ba", 0},  // wraps past the end
        {CB_FINDSTRING, 2, u"MAN", 3},
        {CB_FINDSTRING, -1, u"x", CB_ERR},
        {CB_FINDSTRINGEXACT, 0, u"BANANA", 1},
        {CB_FINDSTRINGEXACT, -1, u"ban", CB_ERR},
        {CB_GETLBTEXTLEN, 3, nullptr, 7},
        {CB_GETLBTEXTLEN, 5, nullptr, CB_ERR},
        {CB_GETLBTEXTLEN, -1, nullptr, CB_ERR},
        {CB_GETLBTEXT, 5, buffer, CB_ERR},
        {CB_INSERTSTRING, 7, u"late", CB_ERR},
        {CB_DELETESTRING, 5, nullptr, CB_ERR},
        {CB_GETITEMDATA, -2, nullptr, CB_ERR},
        {CB_SETCURSEL, 9, nullptr, CB_ERR},
        {CB_GETCURSEL, 0, nullptr, CB_ERR},  // the bad index left no selection
        {CB_SELECTSTRING, -1, u"ki", 2},
        {CB_GETCURSEL, 0, nullptr, 2},
        {CB_SELECTSTRING, -1, u"zz", CB_ERR},
        {CB_GETCURSEL, 0, nullptr, 2},       // a failed search keeps the selection
        {CB_SETCURSEL, -1, nullptr, CB_ERR},  // -1 clears it
        {CB_GETCURSEL, 0, nullptr, CB_ERR},
        {CB_SETMINVISIBLE, 0, nullptr, FALSE},
        {CB_SETMINVISIBLE, 10, nullptr, TRUE},
        {CB_GETMINVISIBLE, 0, nullptr, 10},
        {CB_LIMITTEXT, 5, nullptr, CB_ERR},  // no edit in the list style
        {CB_GETEDITSEL, 0, nullptr, CB_ERR},
        {CB_SETEXTENDEDUI, 1, nullptr, CB_OKAY},
        {CB_GETEXTENDEDUI, 0, nullptr, TRUE},
        {CB_SETITEMHEIGHT, 0, nullptr, CB_ERR},  // height 0
        {CB_SETDROPPEDWIDTH, -5, nullptr, CB_ERR},
        {CB_GETDROPPEDCONTROLRECT, 0, nullptr, CB_ERR},  // no rectangle to fill
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.msg << std::dec << " " << c.wParam);
        // The step through NativeInt keeps the sign, so that -1 fills the full width of WPARAM on
        // 64-bit builds too.
        EXPECT_EQ(Send(c.msg, static_cast<WPARAM>(static_cast<NativeInt>(c.wParam)), reinterpret_cast<LPARAM>(c.text)),
                  c.expected);
    }
    EXPECT_EQ(Send(CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(buffer)), 7);
    EXPECT_EQ(String(buffer), u"Manzana");
    // The list style's text is its selected item; other text is refused.
    EXPECT_EQ(SetWindowText(box_, u"KIWI"), TRUE);
    // "KIWI" matches without regard to case and selects item 2; the text read back is the item's
    // own spelling, "kiwi".
    EXPECT_EQ(Send(CB_GETCURSEL), 2);
    EXPECT_EQ(Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"fresa")), CB_ERR);
    EXPECT_EQ(Text(), u"kiwi");
    // A short buffer gets what fits and a terminator, never more.
    std::vector<Char> small(3, u'#');
    // The size of 3 includes the terminator, so two characters fit and the call returns 2.
    EXPECT_EQ(Send(WM_GETTEXT, small.size(), reinterpret_cast<LPARAM>(small.data())), 2);
    EXPECT_EQ(String(small.data()), u"ki");
    EXPECT_EQ(Send(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(small.data())), 0);
    EXPECT_EQ(Send(WM_GETTEXTLENGTH), 4);
    // Returns the number of items left, 4. The deleted item was the selected one, so no selection
    // remains.
    EXPECT_EQ(Send(CB_DELETESTRING, 2), 4);
    EXPECT_EQ(Send(CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(Send(CB_RESETCONTENT), CB_OKAY);
    EXPECT_EQ(Send(CB_GETCOUNT), 0);
    EXPECT_TRUE(Log.empty()) << Joined();  // calls raise no notifications
}

TEST_F(ComboBoxTest, MouseOpensHotTracksAndPicks) {
    Make(CBS_DROPDOWNLIST);
    AddMonths();
    Send(CB_SETMINVISIBLE, 10);
    Send(CB_SETCURSEL, 1);
    Log.clear();
    TPoint button = ButtonCenter();
    MouseAt(button);
    Press(button, true);
    EXPECT_TRUE(Dropped());
    EXPECT_TRUE(IsWindowVisible(list_));
    // The capture lets the list see mouse events outside its own area, which it needs to notice a
    // press elsewhere.
    EXPECT_EQ(GetCapture(), list_);
    EXPECT_EQ(GetFocus(), box_);
    // Ten rows under the box, as wide as the box.
    TRect box = ScreenRect(box_), list = ScreenRect(list_);
    int row = static_cast<int>(Send(CB_GETITEMHEIGHT, 0));
    EXPECT_EQ(list.Top, box.Bottom);
    EXPECT_EQ(list.Left, box.Left);
    EXPECT_EQ(list.Width(), box.Width());
    // Ten rows, as set by CB_SETMINVISIBLE, plus one pixel of border above and one below.
    EXPECT_EQ(list.Height(), 10 * row + 2);
    // The release on the button keeps it open; moving over the list highlights.
    Press(button, false);
    EXPECT_TRUE(Dropped());
    MouseAt(RowCenter(4));
    EXPECT_EQ(SendMessage(list_, LB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(Joined(), "SETFOCUS,DROPDOWN");  // highlighting is not a choice yet
    // The move onto row 3 highlights it and the click accepts it. The end of the choice is told
    // before the changed selection, and the closing last.
    ClickAt(RowCenter(3));
    EXPECT_FALSE(Dropped());
    EXPECT_FALSE(IsWindowVisible(list_));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Send(CB_GETCURSEL), 3);
    EXPECT_EQ(Text(), u"Abril");
    EXPECT_EQ(Joined(), "SELENDOK,SELCHANGE,CLOSEUP");

    // Pressing the box, dragging onto an item and releasing there picks it at once.
    MouseAt(button);
    Press(button, true);
    MouseAt(RowCenter(6));
    // The same notifications as for a separate click, but with one press and one release. Only a
    // release on an item picks; the release on the button earlier left the list open.
    Press(RowCenter(6), false);
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(Send(CB_GETCURSEL), 6);
    EXPECT_EQ(Joined(), "DROPDOWN,SELENDOK,SELCHANGE,CLOSEUP");

    // A press outside cancels: the highlight goes back.
    ClickAt(button);
    MouseAt(RowCenter(0));
    // 100 to the right of the box, x is 250, which is bare parent: the other control starts at
    // 300. Row 0 was highlighted just before, so getting 6 back shows that it was not taken over.
    ClickAt({box.Right + 100, box.Top});
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(Send(CB_GETCURSEL), 6);
    EXPECT_EQ(Joined(), "DROPDOWN,SELENDCANCEL,CLOSEUP");
}

TEST_F(ComboBoxTest, OpensAboveWhenTheWorkAreaEndsBelow) {
    // Leaves 40 pixels between the top of the box and the end of the work area, too little for ten
    // rows below it.
    Make(CBS_DROPDOWNLIST, 10, work_.Bottom - 40);
    AddMonths();
    Send(CB_SETMINVISIBLE, 10);
    ClickAt(ButtonCenter());
    ASSERT_TRUE(Dropped());
    TRect box = ScreenRect(box_), list = ScreenRect(list_);
    EXPECT_EQ(list.Bottom, box.Top);
    EXPECT_EQ(list.Height(), 10 * static_cast<int>(Send(CB_GETITEMHEIGHT, 0)) + 2);
    TRect reported;
    // The reported rectangle is in screen coordinates and must be the list's real place above the
    // box, not the place below where it would normally open.
    Send(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&reported));
    EXPECT_EQ(reported, list);
    // Fewer items than rows: as many rows as items, still above.
    Key(VK_ESCAPE);
    Send(CB_RESETCONTENT);
    Add(u"uno");
    Add(u"dos");
    Send(CB_SHOWDROPDOWN, TRUE);
    list = ScreenRect(list_);
    EXPECT_EQ(list.Height(), 2 * static_cast<int>(Send(CB_GETITEMHEIGHT, 0)) + 2);
    // The shorter list must still touch the box, so its top has to be worked out again from the
    // new height.
    EXPECT_EQ(list.Bottom, box.Top);
}

TEST_F(ComboBoxTest, KeysOpenMoveAndClose) {
    Make(CBS_DROPDOWNLIST);
    AddMonths();
    SetFocus(box_);
    // Drops the SETFOCUS entry, so the first step sees only what its own key causes.
    Log.clear();
    // One key stroke and the state expected after it. Each step starts from where the one before
    // ended: the Escape goes back to 2 because Enter chose 2 earlier, and the F4 after Home
    // accepts the highlighted 0.
    struct Step {
        WORD key;
        bool alt;
        int selection;  // CB_GETCURSEL after the key
        int highlight;  // the list's selection
        bool dropped;
        const char* log;
    };
    const Step steps[] = {
        {VK_DOWN, false, 0, 0, false, "SELCHANGE"},  // closed: the arrows choose at once
        {VK_DOWN, false, 1, 1, false, "SELCHANGE"},
        {VK_UP, false, 0, 0, false, "SELCHANGE"},
        {VK_UP, false, 0, 0, false, ""},  // nothing above the first
        {VK_F4, false, 0, 0, true, "DROPDOWN"},
        {VK_DOWN, false, 1, 1, true, ""},  // open: the arrows only highlight
        {VK_DOWN, false, 2, 2, true, ""},
        {VK_RETURN, false, 2, 2, false, "SELENDOK,SELCHANGE,CLOSEUP"},
        {VK_DOWN, true, 2, 2, true, "DROPDOWN"},  // Alt+Down
        {VK_END, false, 11, 11, true, ""},
        {VK_ESCAPE, false, 2, 2, false, "SELENDCANCEL,CLOSEUP"},
        {VK_UP, true, 2, 2, true, "DROPDOWN"},  // Alt+Up
        {VK_HOME, false, 0, 0, true, ""},
        {VK_F4, false, 0, 0, false, "SELENDOK,SELCHANGE,CLOSEUP"},
        {VK_END, false, 11, 11, false, "SELCHANGE"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << step.key << (step.alt ? " alt" : ""));
        Key(step.key, step.alt);
        // While the list is open the selection to look at is the highlight in the list; once it is
        // closed, the box's own selection counts.
        if (step.dropped) EXPECT_EQ(SendMessage(list_, LB_GETCURSEL, 0, 0), step.highlight);
        else EXPECT_EQ(Send(CB_GETCURSEL), step.selection);
        EXPECT_EQ(Dropped(), step.dropped);
        EXPECT_EQ(Joined(), step.log);
    }
    // Typing selects the next item by prefix.
    Type("m");
    // The search starts from Diciembre at index 11 and wraps round to Marzo, the first item with
    // M. The letters add up to one prefix: "ma" still fits Marzo, while "may" moves on to Mayo.
    // Taken alone, the "a" would have gone to Abril.
    EXPECT_EQ(Text(), u"Marzo");
    Type("a");
    EXPECT_EQ(Text(), u"Marzo");
    Type("y");
    EXPECT_EQ(Text(), u"Mayo");
    Log.clear();
    // With the extended interface Down opens the list and F4 does nothing.
    Send(CB_SETEXTENDEDUI, TRUE);
    Key(VK_F4);
    EXPECT_FALSE(Dropped());
    Key(VK_DOWN);
    EXPECT_TRUE(Dropped());
    // The focus leaving cancels.
    SetFocus(other_);
    EXPECT_FALSE(Dropped());
    // The list closes before the box reports losing the focus, so the parent hears of the
    // cancelled choice first.
    EXPECT_EQ(Joined(), "DROPDOWN,SELENDCANCEL,CLOSEUP,KILLFOCUS");
    // A caller hiding the list keeps the highlighted item without reporting a choice.
    SetFocus(box_);
    Send(CB_SHOWDROPDOWN, TRUE);
    Key(VK_UP);
    Send(CB_SHOWDROPDOWN, FALSE);
    // The selection was Mayo at 4, and Up moved the highlight to 3. Hiding the list by message
    // keeps that item, but the log has neither SELENDOK nor SELCHANGE.
    EXPECT_EQ(Text(), u"Abril");
    EXPECT_EQ(Joined(), "SETFOCUS,DROPDOWN,CLOSEUP");
}

TEST_F(ComboBoxTest, EditableStyleTypesAndFollows) {
    Make(CBS_DROPDOWN | CBS_AUTOHSCROLL);
    AddMonths();
    ASSERT_NE(edit_, nullptr);
    SetFocus(box_);
    // In this style the box passes the focus on to its edit control, and the parent is told just
    // once.
    EXPECT_EQ(GetFocus(), edit_);
    EXPECT_EQ(Joined(), "SETFOCUS");
    Type("ju");
    EXPECT_EQ(Text(), u"ju");
    // Each typed letter gives a pair, EDITUPDATE and then EDITCHANGE, so two letters give two
    // pairs.
    EXPECT_EQ(Joined(), "EDITUPDATE,EDITCHANGE,EDITUPDATE,EDITCHANGE");
    // Typing into the closed box selects no item, even though "ju" is the start of two of them.
    EXPECT_EQ(Send(CB_GETCURSEL), CB_ERR);
    // Open, the list follows the text.
    Key(VK_F4);
    // Opening looks up the text as a prefix: "ju" first fits Junio at 5, and the added "l" moves
    // the highlight to Julio at 6.
    EXPECT_EQ(SendMessage(list_, LB_GETCURSEL, 0, 0), 5);  // Junio
    Type("l");
    EXPECT_EQ(SendMessage(list_, LB_GETCURSEL, 0, 0), 6);  // Julio
    Key(VK_RETURN);
    // Enter replaces the typed "jul" with the full text of the highlighted item.
    EXPECT_EQ(Text(), u"Julio");
    EXPECT_EQ(Send(CB_GETCURSEL), 6);
    EXPECT_EQ(Joined(), "DROPDOWN,EDITUPDATE,EDITCHANGE,SELENDOK,SELCHANGE,CLOSEUP");
    // Closed, the arrows step through the items and the edit shows them.
    Key(VK_DOWN);
    EXPECT_EQ(Text(), u"Agosto");
    EXPECT_EQ(Joined(), "SELCHANGE");
    // Text that matches no item survives Enter; Escape restores the text from before.
    SetWindowText(box_, u"xyz");
    Key(VK_F4);
    // The edit holds "xyzq" when Escape is pressed; the expected "xyz" is the text from the moment
    // the list opened.
    Type("q");
    Key(VK_ESCAPE);
    EXPECT_EQ(Text(), u"xyz");
    Key(VK_F4);
    Key(VK_RETURN);
    EXPECT_EQ(Text(), u"xyz");
    // Edit-only calls.
    EXPECT_EQ(Send(CB_SETEDITSEL, 0, MAKELPARAM(1, 2)), TRUE);
    DWORD start = 0, end = 0;
    // The selection comes back twice, through the two pointers and packed into the result, and
    // both must agree.
    EXPECT_EQ(Send(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)), MAKELRESULT(1, 2));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 2u);
    EXPECT_EQ(Send(CB_LIMITTEXT, 3), TRUE);
    // The limit is asked of the edit control itself, to show that the box passed it on.
    EXPECT_EQ(SendMessage(edit_, EM_GETLIMITTEXT, 0, 0), 3);
}

TEST_F(ComboBoxTest, SimpleStyleShowsItsListAlways) {
    Make(CBS_SIMPLE, 10, 10, 120);
    AddMonths();
    EXPECT_TRUE(IsWindowVisible(list_));
    EXPECT_EQ(GetParent(list_), box_);
    // The call succeeds but has no effect here: the list is a fixed part of the box and never
    // counts as dropped.
    EXPECT_EQ(Send(CB_SHOWDROPDOWN, TRUE), TRUE);
    EXPECT_FALSE(Dropped());
    TRect box = ScreenRect(box_);
    EXPECT_EQ(box.Height(), 120);  // the simple style keeps its height
    SetFocus(box_);
    Log.clear();
    ClickAt(RowCenter(2));
    EXPECT_EQ(Text(), u"Marzo");
    // Clicking in the list must leave the focus with the edit control, so that typing can go on.
    EXPECT_EQ(GetFocus(), edit_);
    EXPECT_EQ(Joined(), "SELCHANGE");
    // Comes right after the click above at the same point, with no advance of the test clock, so
    // the two presses make a double click. It reports DBLCLK alone, since the selection does not
    // change again.
    InjectMouseButton(VK_LBUTTON, true, RowCenter(2));
    InjectMouseButton(VK_LBUTTON, false, RowCenter(2));
    Pump();
    EXPECT_EQ(Joined(), "DBLCLK");
    Key(VK_DOWN);
    EXPECT_EQ(Text(), u"Abril");
    EXPECT_EQ(Joined(), "SELCHANGE");
}

TEST_F(ComboBoxTest, OwnerDrawnItemsAndFieldGoToTheParent) {
    Make(CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS);
    Add(u"uno");
    Add(u"dos");
    // With the variable style the parent is asked for the height of each item as it is added, here
    // item 0 and then item 1.
    EXPECT_EQ(Joined(), "measure 3 12 0,measure 3 12 1");
    EXPECT_EQ(Send(CB_GETITEMHEIGHT, 1), 18);
    Send(CB_SETCURSEL, 1);
    SetFocus(box_);
    Log.clear();
    InvalidateRect(box_, nullptr, TRUE);
    UpdateWindow(box_);
    // Closed and focused, the field shows item 1 as selected.
    EXPECT_EQ(Joined(), "draw 3 1 field sel");
    Send(CB_SHOWDROPDOWN, TRUE);
    Log.clear();
    // The list is painted before the box to fix the order of the entries. While the list is open
    // the selection mark is on its row, and the field is drawn without it.
    UpdateWindow(list_);
    UpdateWindow(box_);
    EXPECT_EQ(Joined(), "draw 3 0,draw 3 1 sel,draw 3 1 field");
}

TEST_F(ComboBoxTest, ClassicLookMatchesTheReference) {
    Make(CBS_DROPDOWNLIST, 10, 10);
    // The font must be set before the picture is taken, since the size and shape of the text
    // depend on it.
    SendMessage(box_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    for (auto* t : {u"Enero", u"Febrero", u"Marzo", u"Abril", u"Mayo"}) Add(t);
    Send(CB_SETCURSEL, 2);
    SetFocus(box_);
    RedrawWindow(box_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HBITMAP shot = CaptureWindow(box_);
    EXPECT_TRUE(MatchesReference(shot, "platform/win/references/combobox.png"));
    DeleteObject(shot);
    Send(CB_SETMINVISIBLE, 4);
    Send(CB_SHOWDROPDOWN, TRUE);
    // Moves the highlight from the selected item 2 to item 1, so the reference shows a tracked
    // row. RDW_FRAME in the next call repaints the border as well.
    MouseAt(RowCenter(1));
    RedrawWindow(list_, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
    shot = CaptureWindow(list_);
    EXPECT_TRUE(MatchesReference(shot, "platform/win/references/combobox-list.png"));
    DeleteObject(shot);
}

TEST_F(ComboBoxTest, DestroyingTheFormTakesTheListAlong) {
    Make(CBS_DROPDOWN);
    AddMonths();
    // The list is open and holds the capture when the box dies, so both have to be cleaned up
    // along with it.
    Send(CB_SHOWDROPDOWN, TRUE);
    ASSERT_TRUE(Dropped());
    std::size_t before = WindowCount();
    DestroyWindow(box_);
    // The dropped list is a window of its own outside the box's area, so this shows that it is
    // destroyed with the box.
    EXPECT_FALSE(IsWindow(list_));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(WindowCount(), before - 3);  // box, edit and list
    DestroyWindow(parent_);
    // Destroying the parent takes the remaining edit control with it, so no window is left.
    EXPECT_EQ(WindowCount(), 0u);
}

}  // namespace
