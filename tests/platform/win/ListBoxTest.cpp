// The "ListBox" class: LB_* calls and their results, selection by keys and mouse, owner
// drawing, no-data lists, type-ahead and the scroll-bar information callers read.

#include "platform/win/Focus.h"
#include "platform/win/Font.h"
#include "platform/win/Input.h"
#include "platform/win/ListBox.h"
#include "platform/win/Modules.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/SysColors.h"
#include "platform/win/Timers.h"

#include "../../support/ReferenceImage.h"
#include "platform/rtl/CodePage.h"
#include "platform/win/SysMetrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// The list's child id. It goes to CreateWindowEx in the menu argument and comes back in the low
// word of WM_COMMAND, where ParentProc uses it to tell this list's notifications from others. A
// list created without it leaves no notification in Log.
constexpr int ListId = 9;

// Gives each test a visible parent window that records what the list under test tells it. Helpers
// such as Send act on list_, and ParentProc turns the resulting notifications and owner requests
// into strings in Log. Log and the two answer settings are static because a window procedure has
// no fixture object to reach. Tests clear Log just before the action they examine, so entry order
// and counts belong to that action alone.
class ListBoxTest : public ::testing::Test {
public:
    // What the parent heard, in order: "SELCHANGE", "measure 2", "draw 0 sel focus", ...
    static inline std::vector<std::string> Log;
    // The parent's reply to WM_VKEYTOITEM: -1 lets the list act on the key itself, -2 says the key
    // is dealt with, and zero or more names the item to move to. SetUp puts it back to -1.
    static inline int VKeyAnswer = -1;
    static inline int MeasuredHeight = 20;

    static LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        switch (m) {
        case WM_COMMAND:
            if (LOWORD(w) == ListId) {
                static const char* names[] = {"", "SELCHANGE", "DBLCLK", "SELCANCEL", "SETFOCUS", "KILLFOCUS"};
                // Codes 1 to 5 index the table. LBN_ERRSPACE is negative, so as an unsigned WORD
                // it is far above 5 and takes the other branch, which keeps the lookup inside the
                // array.
                WORD code = HIWORD(w);
                Log.push_back(code < 6 ? names[code] : "ERRSPACE");
            }
            return 0;
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            Log.push_back("measure " + std::to_string(mis->itemID));
            // Adding the item's data lets one handler give rows different heights: with a base of
            // 20, data 0 gives 20 and data 5 gives 25.
            mis->itemHeight = static_cast<UINT>(MeasuredHeight + static_cast<int>(mis->itemData));
            return TRUE;
        }
        case WM_DRAWITEM: {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            // The id is unsigned, so the cast is what makes the entry for an empty list read "draw
            // -1" instead of a huge number.
            std::string entry = "draw " + std::to_string(static_cast<int>(dis->itemID));
            if (dis->itemState & ODS_SELECTED) entry += " sel";
            if (dis->itemState & ODS_FOCUS) entry += " focus";
            entry += " " + std::to_string(dis->rcItem.Top) + "-" + std::to_string(dis->rcItem.Bottom);
            Log.push_back(entry);
            return TRUE;
        }
        case WM_DELETEITEM:
            Log.push_back("delete " + std::to_string(reinterpret_cast<DELETEITEMSTRUCT*>(l)->itemID));
            return TRUE;
        case WM_COMPAREITEM: {
            auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
            // Orders items by their data. Comparing instead of subtracting matters because the
            // values are unsigned and pointer-sized: a difference could wrap or be cut short in
            // the result.
            return cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0;
        }
        case WM_VKEYTOITEM: Log.push_back("vkey " + std::to_string(LOWORD(w))); return VKeyAnswer;
        default: return DefWindowProc(h, m, w, l);
        }
    }

protected:
    // The reset comes first so that no window or input from an earlier test is left, and the clock
    // is put under the test's control before any list exists. The parent's 320 by 240 client area
    // matters to the scroll bar test, which moves its list beyond the right edge.
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(100000);
        Log.clear();
        VKeyAnswer = -1;
        WNDCLASSEX wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"ListBoxTestParent";
        RegisterClassEx(&wc);
        parent_ = CreateWindowEx(0, u"ListBoxTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    // Windows go before their class, since a class cannot be unregistered while a window of it
    // exists. The real clock returns last, so later tests do not inherit the frozen one.
    void TearDown() override {
        ResetWindowSystem();
        UnregisterClass(u"ListBoxTestParent", nullptr);
        UseSystemClock();
    }

    // A list of height rows of 16 pixels (the system font), focused, creation's messages
    // forgotten.
    HWND Make(DWORD style, int height = 16 * 5, bool focus = true) {
        // LBS_NOINTEGRALHEIGHT is added to every list made here so that the height asked for is
        // the height obtained. Without it the list could trim itself and the row arithmetic in the
        // tests would change.
        list_ = CreateWindowEx(0, u"listbox", u"", WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT | style, 0, 0, 120,
                               height, parent_, reinterpret_cast<HMENU>(NativeUInt(ListId)), nullptr, nullptr);
        if (focus) SetFocus(list_);
        // The queue is emptied before Log is cleared; the other way round, messages still waiting
        // from creation or the focus change could add entries that a test would take for its own.
        Pump();
        Log.clear();
        return list_;
    }
    LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessage(list_, msg, w, l); }
    LRESULT Add(const Char* text) { return Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
    void AddAll(std::initializer_list<const Char*> texts) {
        for (auto* t : texts) Add(t);
    }
    // Asks for the length first and returns "<err>" when that is negative, so a bad index shows up
    // in a comparison as text. The buffer has one extra character for the terminator that
    // LB_GETTEXT writes, and the final resize drops it again.
    String TextOf(int index) {
        LRESULT n = Send(LB_GETTEXTLEN, static_cast<WPARAM>(index));
        if (n < 0) return u"<err>";
        String s(static_cast<std::size_t>(n) + 1, u'\0');
        Send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
        s.resize(static_cast<std::size_t>(n));
        return s;
    }
    String Items() {
        String all;
        for (int i = 0; i < Send(LB_GETCOUNT); ++i) all += (i ? u"," : u"") + TextOf(i);
        return all;
    }
    // Selected items as "1,2,5".
    std::string Selection() {
        // The test is for greater than zero, not just non-zero, because LB_ERR is -1 and would
        // otherwise count as selected.
        std::string s;
        for (int i = 0; i < Send(LB_GETCOUNT); ++i)
            if (Send(LB_GETSEL, static_cast<WPARAM>(i)) > 0) s += (s.empty() ? "" : ",") + std::to_string(i);
        return s;
    }
    // Dispatches whatever is queued and returns when nothing is left. The bound of 10000 messages
    // keeps a window that posts to itself without end from hanging the test run.
    static void Pump() {
        MSG msg;
        for (int n = 0; n < 10000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
public:
    // Queues the modifiers down, the stroke, then the modifiers up, and only then pumps, so the
    // stroke lies between them in the input order. Key and Click are public because the
    // extended-selection steps call them through a ListBoxTest reference inside a derived test
    // class, where protected members would not be accessible.
    void Key(WORD vk, bool shift = false, bool ctrl = false) {
        if (shift) InjectKey(VK_SHIFT, true);
        if (ctrl) InjectKey(VK_CONTROL, true);
        InjectKeyStroke(vk);
        if (ctrl) InjectKey(VK_CONTROL, false);
        if (shift) InjectKey(VK_SHIFT, false);
        Pump();
    }
    void Click(int row, WPARAM keys = 0, bool twice = false) {
        // The row is counted from the top of the client area, not from item 0, so it equals the
        // item index only while the list is unscrolled. Row 2 gives y = 36, four pixels into the
        // band 32 to 48. The messages are sent directly, so Shift and Ctrl travel as MK_ flags in
        // keys and not as injected keys.
        LPARAM at = MAKELPARAM(10, row * 16 + 4);
        Send(twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        Send(WM_LBUTTONUP, keys, at);
    }
protected:
    void PaintNow() {
        // The whole client area is marked dirty and UpdateWindow then sends WM_PAINT at once, so
        // the owner's "draw" entries are in Log when this returns.
        InvalidateRect(list_, nullptr, TRUE);
        UpdateWindow(list_);
    }

    HWND parent_ = nullptr;
    HWND list_ = nullptr;
};

TEST_F(ListBoxTest, SortedInsertsFindsAndBadIndexes) {
    Make(LBS_SORT | LBS_NOTIFY);
    // Sorted adds land in order without regard to case, equal ones after their peers.
    for (auto* t : {u"pera", u"Manzana", u"banana", u"kiwi", u"Banana", u"uva"}) Add(t);
    EXPECT_EQ(Items(), u"banana,Banana,kiwi,Manzana,pera,uva");
    // An insert goes where it is asked for, even in a sorted list.
    EXPECT_EQ(Send(LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"zzz")), 1);
    // An index of -1 appends: seven items are already there, so the new one gets index 7.
    EXPECT_EQ(Send(LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"end")), 7);
    EXPECT_EQ(Items(), u"banana,zzz,Banana,kiwi,Manzana,pera,uva,end");

    struct Case {
        UINT msg;
        int wParam;
        const Char* text;
        LRESULT expected;
    };
    // The rows run in order on one list and later rows rely on earlier ones. Indexes refer to the
    // eight items checked above: searching for "MAN" from 5 looks at 6 and 7, wraps to 0 and stops
    // at Manzana, 4. Near the end "kiw" selects 3, the failed search for "nada" leaves that
    // selection alone, and deleting item 3 leaves seven items and no selection.
    const Case cases[] = {
        {LB_FINDSTRING, -1, u"ba", 0},         // from the start
        {LB_FINDSTRING, 0, u"ba", 2},          // after item 0
        {LB_FINDSTRING, 2, u"ba", 0},          // wraps past the end
        {LB_FINDSTRING, 5, u"MAN", 4},         // without case, wrapping
        {LB_FINDSTRING, -1, u"x", LB_ERR},     // nothing begins so
        {LB_FINDSTRING, 99, u"kiwi", 3},       // a start past the end searches everything
        {LB_FINDSTRINGEXACT, -1, u"BANANA", 0},
        {LB_FINDSTRINGEXACT, 0, u"banana", 2},
        {LB_FINDSTRINGEXACT, -1, u"ban", LB_ERR},
        {LB_INSERTSTRING, 9, u"late", LB_ERR},  // past the end
        {LB_INSERTSTRING, -2, u"neg", LB_ERR},
        {LB_GETTEXTLEN, 8, nullptr, LB_ERR},
        {LB_GETTEXTLEN, -1, nullptr, LB_ERR},
        {LB_GETTEXT, 8, u"", LB_ERR},
        {LB_DELETESTRING, 8, nullptr, LB_ERR},
        {LB_GETITEMDATA, 8, nullptr, LB_ERR},
        {LB_SETITEMDATA, -1, nullptr, LB_ERR},
        {LB_GETSEL, 8, nullptr, LB_ERR},
        {LB_SETTOPINDEX, 8, nullptr, LB_ERR},
        {LB_SETCARETINDEX, -1, nullptr, LB_ERR},
        {LB_SETANCHORINDEX, 8, nullptr, LB_ERR},
        {LB_SETCURSEL, 8, nullptr, LB_ERR},      // and no selection remains
        {LB_GETCURSEL, 0, nullptr, LB_ERR},
        {LB_SETSEL, 1, nullptr, LB_ERR},          // single selection has no LB_SETSEL
        {LB_GETSELCOUNT, 0, nullptr, LB_ERR},
        {LB_SETCOUNT, 3, nullptr, LB_ERR},        // only no-data lists have a bare count
        {LB_SELECTSTRING, -1, u"kiw", 3},
        {LB_GETCURSEL, 0, nullptr, 3},
        {LB_SELECTSTRING, 3, u"nada", LB_ERR},
        {LB_GETCURSEL, 0, nullptr, 3},
        {LB_DELETESTRING, 3, nullptr, 7},         // answers the count left
        {LB_GETCURSEL, 0, nullptr, LB_ERR},       // the selected item went with it
    };
    for (const Case& c : cases) {
        Char buffer[16] = {};
        LPARAM l = c.text ? reinterpret_cast<LPARAM>(c.text) : 0;
        // LB_GETTEXT writes through its pointer, so it gets a local buffer in place of the string
        // literal from the table.
        if (c.msg == LB_GETTEXT) l = reinterpret_cast<LPARAM>(buffer);
        if (c.msg == LB_SETSEL) l = 0;
        EXPECT_EQ(Send(c.msg, static_cast<WPARAM>(c.wParam), l), c.expected)
            << std::hex << c.msg << " " << std::dec << c.wParam;
    }
    // None of this was the user's doing.
    EXPECT_TRUE(Log.empty());
    // Just one item gets non-zero data, so of the seven removed by the reset only item 1 is
    // reported. The earlier LB_DELETESTRING removed an item without data, which is why Log was
    // still empty after the loop.
    Send(LB_SETITEMDATA, 1, 1234);
    EXPECT_EQ(Send(LB_GETITEMDATA, 1), 1234);
    Send(LB_RESETCONTENT);
    EXPECT_EQ(Send(LB_GETCOUNT), 0);
    // Item data is what the owner hears of when items go.
    EXPECT_EQ(Log, std::vector<std::string>{"delete 1"});
}

TEST_F(ListBoxTest, ExtendedSelectionKeepsAnchorAndCaret) {
    // Ten rows hold all eight items, so nothing scrolls and the row given to Click is also the
    // item index.
    Make(LBS_EXTENDEDSEL | LBS_NOTIFY, 16 * 10);
    for (auto* t : {u"a0", u"a1", u"a2", u"a3", u"a4", u"a5", u"a6", u"a7"}) Add(t);
    struct Step {
        const char* what;
        std::function<void(ListBoxTest&)> act;
        const char* selection;
        int anchor, caret, selChanges;
    };
    // Each step starts from the selection, anchor and caret the previous one left, so reordering
    // or removing a step changes those after it. Ctrl+click on 2 deselects it but still moves the
    // anchor there; Shift+click on 6 therefore yields 2 to 6 and drops 0, and Ctrl+Shift+click on
    // 0 then adds 0 to 2 from the same anchor.
    const Step steps[] = {
        {"click 2", [](ListBoxTest& t) { t.Click(2); }, "2", 2, 2, 1},
        {"shift+down twice", [](ListBoxTest& t) { t.Key(VK_DOWN, true); t.Key(VK_DOWN, true); }, "2,3,4", 2, 4, 2},
        {"shift+up", [](ListBoxTest& t) { t.Key(VK_UP, true); }, "2,3", 2, 3, 1},
        {"ctrl+down moves the caret only", [](ListBoxTest& t) { t.Key(VK_DOWN, false, true); t.Key(VK_DOWN, false, true); }, "2,3", 2, 5, 0},
        {"ctrl+space adds the caret", [](ListBoxTest& t) { t.Key(VK_SPACE, false, true); }, "2,3,5", 5, 5, 1},
        {"ctrl+click 0 adds it", [](ListBoxTest& t) { t.Click(0, MK_CONTROL); }, "0,2,3,5", 0, 0, 1},
        {"ctrl+click 2 removes it", [](ListBoxTest& t) { t.Click(2, MK_CONTROL); }, "0,3,5", 2, 2, 1},
        {"shift+click 6 selects from the anchor", [](ListBoxTest& t) { t.Click(6, MK_SHIFT); }, "2,3,4,5,6", 2, 6, 1},
        {"ctrl+shift+click 0 keeps the rest", [](ListBoxTest& t) { t.Click(0, MK_SHIFT | MK_CONTROL); }, "0,1,2,3,4,5,6", 2, 0, 1},
        {"down selects the next alone", [](ListBoxTest& t) { t.Key(VK_DOWN); }, "1", 1, 1, 1},
        {"end", [](ListBoxTest& t) { t.Key(VK_END); }, "7", 7, 7, 1},
        {"shift+home", [](ListBoxTest& t) { t.Key(VK_HOME, true); }, "0,1,2,3,4,5,6,7", 7, 0, 1},
        {"click on the selection's only item again", [](ListBoxTest& t) { t.Click(0); t.Click(0); }, "0", 0, 0, 1},
    };
    for (const Step& step : steps) {
        // Cleared for each step so that the SELCHANGE count covers that step alone; two Shift+Down
        // strokes count 2, two caret-only moves count 0.
        Log.clear();
        step.act(*this);
        EXPECT_EQ(Selection(), step.selection) << step.what;
        EXPECT_EQ(Send(LB_GETANCHORINDEX), step.anchor) << step.what;
        EXPECT_EQ(Send(LB_GETCARETINDEX), step.caret) << step.what;
        EXPECT_EQ(std::count(Log.begin(), Log.end(), "SELCHANGE"), step.selChanges) << step.what;
    }
    // The -1 values show which slots were written. Item 0 is still selected from the last step, so
    // adding 2 to 6 makes six selected items; with room for two, only 0 and 2 are stored and the
    // third slot keeps its -1.
    int items[3] = {-1, -1, -1};
    Send(LB_SELITEMRANGEEX, 2, 6);
    EXPECT_EQ(Send(LB_GETSELCOUNT), 6);
    // Never more than the caller's room is written.
    EXPECT_EQ(Send(LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(items)), 2);
    EXPECT_EQ(items[0], 0);
    EXPECT_EQ(items[1], 2);
    EXPECT_EQ(items[2], -1);
    EXPECT_EQ(Send(LB_GETSELITEMS, 2, 0), LB_ERR);
    Send(LB_SELITEMRANGEEX, 5, 3);  // backwards: deselects 3..5
    EXPECT_EQ(Selection(), "0,2,6");
}

TEST_F(ListBoxTest, MultipleSelectionTogglesWithSpaceAndClicks) {
    Make(LBS_MULTIPLESEL | LBS_NOTIFY);
    AddAll({u"a", u"b", u"c"});
    // The click selects item 1 and leaves the caret there. Down then moves the caret to 2 without
    // selecting, and Space toggles it, which gives "1,2"; a second click on 1 takes it out again.
    Click(1);
    Key(VK_DOWN);
    Key(VK_SPACE);
    EXPECT_EQ(Selection(), "1,2");
    Click(1);
    EXPECT_EQ(Selection(), "2");
    EXPECT_EQ(Send(LB_SETSEL, TRUE, static_cast<LPARAM>(-1)), LB_OKAY);
    EXPECT_EQ(Selection(), "0,1,2");
    EXPECT_EQ(Send(LB_SETSEL, TRUE, 5), LB_ERR);
    // LB_SETCURSEL belongs to single-selection lists, so it is refused here even though index 1
    // exists.
    EXPECT_EQ(Send(LB_SETCURSEL, 1), LB_ERR);
}

TEST_F(ListBoxTest, SingleSelectionKeysTypeAheadAndDoubleClick) {
    Make(LBS_NOTIFY | WS_VSCROLL);  // five rows visible
    for (auto* t : {u"Alba", u"Bravo", u"Bueno", u"Carta", u"Cero", u"Delta", u"Eco", u"Bola"}) Add(t);
    Key(VK_DOWN);
    EXPECT_EQ(Send(LB_GETCURSEL), 0);
    // With five rows visible, the page key moves four items, from 0 to 4, so one row of context
    // remains. End then selects 7 and scrolls just far enough to show it: 8 items less 5 rows puts
    // item 3 on top.
    Key(VK_NEXT);  // a page less one row
    EXPECT_EQ(Send(LB_GETCURSEL), 4);
    Key(VK_END);
    EXPECT_EQ(Send(LB_GETCURSEL), 7);
    EXPECT_EQ(Send(LB_GETTOPINDEX), 3);
    Key(VK_HOME);
    EXPECT_EQ(Send(LB_GETTOPINDEX), 0);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "SELCHANGE"), 4);
    // Typed letters: the next item with that initial, then a longer prefix, then after a
    // pause a new search.
    struct Typed {
        Char c;
        int pauseMs;
        int expected;
    };
    // Starting at item 0, "b" finds Bravo (1) and a quick "u" makes "bu", Bueno (2). After five
    // seconds "b" starts afresh after item 2 and finds Bola (7). A quick second "b" matches no
    // "bb", so it moves to the next item with that initial and wraps to Bravo (1). "c" then "e"
    // gives Carta (3) and Cero (4). The pauses move the test clock, so no time is spent waiting.
    const Typed typed[] = {{u'b', 0, 1}, {u'u', 10, 2}, {u'b', 5000, 7}, {u'b', 10, 1}, {u'c', 5000, 3}, {u'e', 10, 4}};
    for (const Typed& t : typed) {
        AdvanceTestClock(static_cast<UInt64>(t.pauseMs));
        Send(WM_CHAR, t.c, 1);
        EXPECT_EQ(Send(LB_GETCURSEL), t.expected) << static_cast<char>(t.c);
    }
    Log.clear();
    // No ordinary press comes first, yet the parent must hear of the changed selection before it
    // hears of the double click.
    Click(1, 0, true);
    EXPECT_EQ(Log, (std::vector<std::string>{"SELCHANGE", "DBLCLK"}));
}

TEST_F(ListBoxTest, OwnerDrawMeasuresDrawsAndDeletesInOrder) {
    MeasuredHeight = 20;
    Make(LBS_OWNERDRAWVARIABLE | LBS_NOTIFY, 60);
    // Item data adds to the measured height here.
    for (LPARAM data : {0, 5, 0, 0}) Send(LB_ADDSTRING, 0, data);
    EXPECT_EQ(Log, (std::vector<std::string>{"measure 0", "measure 1", "measure 2", "measure 3"}));
    EXPECT_EQ(Send(LB_GETITEMHEIGHT, 1), 25);
    EXPECT_EQ(Send(LB_GETITEMHEIGHT, 4), LB_ERR);
    // An item height must fit in a byte, so 256 is the first value refused.
    EXPECT_EQ(Send(LB_SETITEMHEIGHT, 0, 256), LB_ERR);
    Send(LB_SETCURSEL, 1);
    Log.clear();
    // The heights are 20, 25, 20 and 20 in a client area of 60. Item 2 starts at 45 and is drawn
    // though it runs to 65; item 3 would start at 65, below the edge, and gets no request.
    PaintNow();
    // Top to bottom, until the client area is full; the focused item is the caret.
    EXPECT_EQ(Log, (std::vector<std::string>{"draw 0 0-20", "draw 1 sel focus 20-45", "draw 2 45-65"}));
    Log.clear();
    // Deleting item 0 renumbers the other three, so the reset reports them as 0, 1 and 2.
    // Owner-drawn items are reported even when their data is 0, unlike the string items in the
    // sorted-list test.
    Send(LB_DELETESTRING, 0);
    Send(LB_RESETCONTENT);
    EXPECT_EQ(Log, (std::vector<std::string>{"delete 0", "delete 0", "delete 1", "delete 2"}));
    Log.clear();
    // An empty list that has the focus still asks its owner to draw a focus mark, with item id -1
    // and one default row of 16 pixels.
    PaintNow();
    EXPECT_EQ(Log, (std::vector<std::string>{"draw -1 focus 0-16"}));
}

TEST_F(ListBoxTest, FixedOwnerDrawMeasuresOnceAndSortsThroughTheOwner) {
    MeasuredHeight = 18;
    // Created directly because Make clears Log, and the single measure request of a fixed-height
    // list arrives during creation, before any item exists.
    list_ = CreateWindowEx(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_SORT, 0, 0, 100, 100,
                           parent_, reinterpret_cast<HMENU>(NativeUInt(ListId)), nullptr, nullptr);
    EXPECT_EQ(Log, std::vector<std::string>{"measure 0"});
    EXPECT_EQ(Send(LB_GETITEMHEIGHT), 18);
    // There is no LBS_HASSTRINGS, so the values are item data and not text pointers. The parent's
    // WM_COMPAREITEM answers put them in the order 10, 20, 30, which is why 20 is later found at
    // index 1.
    for (LPARAM data : {30, 10, 20}) Send(LB_ADDSTRING, 0, data);
    EXPECT_EQ(Send(LB_GETITEMDATA, 0), 10);
    EXPECT_EQ(Send(LB_GETITEMDATA, 2), 30);
    // Without strings, finding compares item data.
    EXPECT_EQ(Send(LB_FINDSTRING, static_cast<WPARAM>(-1), 20), 1);
    EXPECT_EQ(Send(LB_FINDSTRING, static_cast<WPARAM>(-1), 21), LB_ERR);
    // The text of such an item is its data.
    ULONG_PTR data = 0;
    // What is copied is the data value itself, so the buffer must be pointer-sized and the answer
    // is its size in bytes, not a text length.
    EXPECT_EQ(Send(LB_GETTEXT, 2, reinterpret_cast<LPARAM>(&data)), static_cast<LRESULT>(sizeof data));
    EXPECT_EQ(data, 30u);
}

// A reservation is a hint: what no list could hold is refused without touching the items, a
// modest one is granted.
TEST_F(ListBoxTest, AReservationBeyondMemoryIsRefusedAndTheListKeepsWorking) {
    Make(LBS_NOTIFY);
    Add(u"uno");
    struct Case {
        WPARAM count;
        bool granted;
    };
    for (const Case& c : {Case{static_cast<WPARAM>(0x7FFFFFFF), false}, Case{static_cast<WPARAM>(0x40000000), false},
                          Case{static_cast<WPARAM>(-1), false}, Case{100, true}}) {
        SCOPED_TRACE(c.count);
        // The byte hint for strings is equally large in every case, so the item count alone
        // decides the outcome. A grant answers the total the list has room for: the one item
        // present plus 100 gives at least 101.
        const LRESULT answer = Send(LB_INITSTORAGE, c.count, 0x7FFFFFFF);
        if (c.granted)
            EXPECT_GE(answer, 101);
        else
            EXPECT_EQ(answer, LB_ERRSPACE);
    }
    Add(u"dos");
    EXPECT_EQ(Items(), u"uno,dos");
}

TEST_F(ListBoxTest, NoDataListsKeepOnlyACount) {
    Make(LBS_OWNERDRAWFIXED | LBS_NODATA | WS_VSCROLL | LBS_NOTIFY);  // measured 20: 4 rows
    MeasuredHeight = 20;
    EXPECT_EQ(Send(LB_SETCOUNT, 1000000), LB_OKAY);
    EXPECT_EQ(Send(LB_GETCOUNT), 1000000);
    EXPECT_EQ(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x")), LB_ERR);
    EXPECT_EQ(Send(LB_GETTEXTLEN, 5), LB_ERR);
    EXPECT_EQ(Send(LB_GETITEMDATA, 5), LB_ERR);
    EXPECT_EQ(Send(LB_SETCOUNT, static_cast<WPARAM>(-5)), LB_ERR);
    Key(VK_END);
    EXPECT_EQ(Send(LB_GETCURSEL), 999999);
    // Whole rows in the 80-pixel client area, taken from the height the list reports: at 20 pixels
    // that is 4, so End must leave item 999996 on top. The check for a positive height keeps an
    // error or zero from becoming the divisor.
    int rows = static_cast<int>(Send(LB_GETITEMHEIGHT)) > 0 ? 80 / static_cast<int>(Send(LB_GETITEMHEIGHT)) : 0;
    EXPECT_EQ(Send(LB_GETTOPINDEX), 1000000 - rows);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(list_, SB_VERT, &si));
    EXPECT_EQ(si.nMax, 999999);
    EXPECT_EQ(si.nPos, 1000000 - rows);
    Log.clear();
    PaintNow();
    ASSERT_EQ(static_cast<int>(Log.size()), rows);
    // rfind with position 0 tests only the start of the entry, so the rectangle that follows is
    // left out of the comparison.
    EXPECT_EQ(Log.back().rfind("draw 999999 sel focus", 0), 0u) << Log.back();
    // Shrinking keeps the selection only when it still exists.
    Send(LB_SETCOUNT, 10);
    EXPECT_EQ(Send(LB_GETCURSEL), LB_ERR);
    EXPECT_EQ(Send(LB_GETTOPINDEX), 10 - rows);
}

TEST_F(ListBoxTest, OwnerHearsKeysFirstWhenItAsks) {
    Make(LBS_WANTKEYBOARDINPUT | LBS_NOTIFY);
    AddAll({u"a", u"b", u"c", u"d"});
    VKeyAnswer = 3;  // the owner moves to an index
    // Nothing is selected yet, so the list on its own would go to item 0; landing on 3 shows that
    // the owner's answer was used instead.
    Key(VK_DOWN);
    EXPECT_EQ(Send(LB_GETCURSEL), 3);
    VKeyAnswer = -2;  // handled, nothing more
    Key(VK_UP);
    EXPECT_EQ(Send(LB_GETCURSEL), 3);
    VKeyAnswer = -1;  // the list does it
    Key(VK_UP);
    EXPECT_EQ(Send(LB_GETCURSEL), 2);
    // 40 is VK_DOWN, pressed once here; the two VK_UP strokes are logged under a different number.
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "vkey 40"), 1);
}

TEST_F(ListBoxTest, ItemRectsAndPointsAndMultipleColumns) {
    Make(0);
    AddAll({u"a", u"b", u"c", u"d", u"e", u"f", u"g"});
    TRect r;
    EXPECT_EQ(Send(LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)), 1);
    EXPECT_EQ(r, Rect(0, 32, 120, 48));
    EXPECT_EQ(Send(LB_GETITEMRECT, 7, reinterpret_cast<LPARAM>(&r)), LB_ERR);
    EXPECT_EQ(Send(LB_GETITEMRECT, 1, 0), LB_ERR);
    // The low word of the answer is the item and a high word of 0 means the point lies inside the
    // client area. With 16-pixel rows, y = 40 falls in item 2 and y = 79, the last line, in item
    // 4.
    EXPECT_EQ(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 40)), MAKELRESULT(2, 0));
    EXPECT_EQ(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 79)), MAKELRESULT(4, 0));
    Send(LB_SETTOPINDEX, 5);
    // Seven items in five visible rows let the top go no further than 7 - 5 = 2, so asking for 5
    // is accepted but limited.
    EXPECT_EQ(Send(LB_GETTOPINDEX), 2);  // as far as the end allows
    DestroyWindow(list_);
    Make(LBS_MULTICOLUMN | WS_HSCROLL, 64);  // three rows a column over the bar
    Send(LB_SETCOLUMNWIDTH, 40);
    AddAll({u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"l", u"m", u"n"});
    EXPECT_EQ(Send(LB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&r)), 1);
    // Items fill downwards, three to a column, so item 4 is the second row of the second column: x
    // from 40 to 80, y from 16 to 32. For the same reason Right moves by three items, from 0 to 3.
    EXPECT_EQ(r, Rect(40, 16, 80, 32));
    Send(LB_SETCURSEL, 0);
    Key(VK_RIGHT);
    EXPECT_EQ(Send(LB_GETCURSEL), 3);
    Key(VK_END);
    // Fourteen items take five columns and the 120-pixel width shows three of 40, so showing the
    // last column puts column 2 first, whose top item is 2 * 3 = 6.
    EXPECT_EQ(Send(LB_GETTOPINDEX), 6);  // columns 2-4 show items 6-13
}

TEST_F(ListBoxTest, ScrollBarInfoReportsTheSystemBar) {
    Make(WS_VSCROLL);
    using TGetScrollBarInfo = BOOL (*)(HWND, LONG, SCROLLBARINFO*);
    // Looked up by name, as a program that binds the function at run time would do it, so the
    // exported entry is tested too; the last check in this test calls it directly.
    auto bound = reinterpret_cast<TGetScrollBarInfo>(GetProcAddress(LoadLibrary(u"user32.dll"), "GetScrollBarInfo"));
    ASSERT_NE(bound, nullptr);
    SCROLLBARINFO info;
    ASSERT_TRUE(bound(list_, OBJID_VSCROLL, &info));
    EXPECT_TRUE(info.rgstate[0] & STATE_SYSTEM_INVISIBLE);  // nothing to scroll yet
    for (int i = 0; i < 12; ++i) Add(u"x");
    ASSERT_TRUE(bound(list_, OBJID_VSCROLL, &info));
    EXPECT_EQ(info.rgstate[0], 0u);
    TRect window;
    GetWindowRect(list_, &window);
    EXPECT_EQ(info.rcScrollBar.Right, window.Right);
    EXPECT_EQ(info.rcScrollBar.Top, window.Top);
    EXPECT_EQ(info.rcScrollBar.Width(), GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_GT(info.xyThumbBottom, info.xyThumbTop);
    // Moved out of its parent's client area, the bar is off the screen.
    SetWindowPos(list_, nullptr, 400, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(bound(list_, OBJID_VSCROLL, &info));
    EXPECT_TRUE(info.rgstate[0] & STATE_SYSTEM_OFFSCREEN);
    EXPECT_TRUE(bound(list_, OBJID_HSCROLL, &info));
    EXPECT_TRUE(info.rgstate[0] & STATE_SYSTEM_INVISIBLE);
    EXPECT_FALSE(bound(list_, 3, &info));
    // The function checks the structure size before filling it in, so a wrong cbSize fails even
    // for a valid bar. The right size is put back before the structure is used again.
    info.cbSize = 40;
    EXPECT_FALSE(bound(list_, OBJID_VSCROLL, &info));
    DestroyWindow(list_);
    // With LBS_DISABLENOSCROLL an empty list keeps its bar on show but disabled, so the state is
    // "unavailable" and not "invisible" as at the start of this test.
    Make(WS_VSCROLL | LBS_DISABLENOSCROLL);
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetScrollBarInfo(list_, OBJID_VSCROLL, &info));
    EXPECT_EQ(info.rgstate[0], STATE_SYSTEM_UNAVAILABLE);
}

TEST_F(ListBoxTest, DirectoryListingMatchesMasksWithoutCase) {
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // creates.
    char folder[] = "/tmp/lbdirXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string base = folder;
    for (const char* name : {"/b.TXT", "/a.txt", "/c.csv", "/.hidden.txt"}) fclose(fopen((base + name).c_str(), "w"));
    mkdir((base + "/sub").c_str(), 0700);
    Make(0);
    String mask = Utf8ToString(base + "/*.txt");
    // The answer is the index of the last item added, so 2 means three entries. The parent
    // directory is listed although it does not match "*.txt", while "sub" and the dot file are
    // left out. The files were created b first, so the order comes from the listing and not from
    // creation.
    EXPECT_EQ(Send(LB_DIR, DDL_DIRECTORY, reinterpret_cast<LPARAM>(mask.c_str())), 2);
    EXPECT_EQ(Items(), u"[..],a.txt,b.TXT");
    Send(LB_RESETCONTENT);
    String all = Utf8ToString(base + "/*");
    // DDL_EXCLUSIVE restricts the listing to the kinds asked for, so ordinary files drop out even
    // though the mask matches them.
    Send(LB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE, reinterpret_cast<LPARAM>(all.c_str()));
    EXPECT_EQ(Items(), u"[..],[sub]");
    String missing = Utf8ToString(base + "/none/*");
    EXPECT_EQ(Send(LB_DIR, 0, reinterpret_cast<LPARAM>(missing.c_str())), LB_ERR);
    std::filesystem::remove_all(base);
}

TEST_F(ListBoxTest, ClassicLookMatchesTheReference) {
    list_ = CreateWindowEx(WS_EX_CLIENTEDGE, u"ListBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
                           10, 10, 140, 84, parent_, reinterpret_cast<HMENU>(NativeUInt(ListId)), nullptr, nullptr);
    SendMessage(list_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    AddAll({u"Enero", u"Febrero", u"Marzo", u"Abril", u"Mayo", u"Junio", u"Julio"});
    Send(LB_SETCURSEL, 2);
    SetFocus(list_);
    Send(LB_SETCARETINDEX, 2);
    // RDW_FRAME repaints the border and scroll bar as well as the rows, and RDW_UPDATENOW finishes
    // the painting before the capture on the next line.
    RedrawWindow(list_, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
    HBITMAP shot = CaptureWindow(list_);
    EXPECT_TRUE(MatchesReference(shot, "platform/win/references/listbox.png"));
    DeleteObject(shot);
}

// Without LBS_NOINTEGRALHEIGHT a list of fixed rows trims its height to whole rows, at
// creation, on every resize and when its rows change height; a list shorter than one row and a
// list of rows of their own heights keep the height they were given.
TEST_F(ListBoxTest, ListsShrinkToWholeRowsUnlessAskedNotTo) {
    struct TCase {
        const char* name;
        DWORD style;
        int height;
        int expected;
    } cases[] = {
        {"trimmed to five rows", 0, 16 * 5 + 11, 16 * 5},
        {"whole rows stay", 0, 16 * 3, 16 * 3},
        {"less than a row stays", 0, 10, 10},
        {"asked not to", LBS_NOINTEGRALHEIGHT, 16 * 5 + 11, 16 * 5 + 11},
        {"rows of their own heights", LBS_OWNERDRAWVARIABLE, 16 * 5 + 11, 16 * 5 + 11},
    };
    for (const TCase& c : cases) {
        // These lists have no border, so client height and window height agree. A height of 91
        // holds five whole rows of 16 and becomes 80, while 10 is less than one row and is kept.
        HWND h = CreateWindowEx(0, u"listbox", u"", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 120, c.height, parent_,
                                nullptr, nullptr, nullptr);
        TRect client;
        GetClientRect(h, &client);
        EXPECT_EQ(client.Height(), c.expected) << c.name;
        DestroyWindow(h);
    }
    HWND h = CreateWindowEx(0, u"listbox", u"", WS_CHILD | WS_VISIBLE, 0, 0, 120, 16 * 4, parent_, nullptr, nullptr,
                            nullptr);
    // The resize asks for 101 pixels, and six whole rows make 96.
    SetWindowPos(h, nullptr, 0, 0, 120, 16 * 6 + 5, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    TRect client;
    GetClientRect(h, &client);
    EXPECT_EQ(client.Height(), 16 * 6);
    // The taller rows are fitted to the current 96 pixels, not to the 101 once asked for: four
    // rows of 20 fit, so the height becomes 80.
    SendMessage(h, LB_SETITEMHEIGHT, 0, 20);
    GetClientRect(h, &client);
    EXPECT_EQ(client.Height(), 20 * 4);
}

}  // namespace
