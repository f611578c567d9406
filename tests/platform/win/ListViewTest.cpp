/*
 * Drives the SysListView32 control purely through window messages and checks what it returns,
 * draws and asks of its parent. Each list is a child of the fixture's parent window, so its
 * WM_NOTIFY traffic reaches OnNotify, which records the notification and answers it from fields
 * that a test sets beforehand. A test therefore prepares its answers, sends a message, then
 * compares the return value with the records, clearing those records wherever a later check must
 * see fresh ones. Owner-data lists get their row text from OnNotify too, while ordinary lists are
 * filled by AddItems.
 */
#include "platform/win/ListView.h"

#include "../../support/ReferenceImage.h"
#include "platform/rtl/CodePage.h"
#include "platform/win/Focus.h"
#include "platform/win/Font.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"
#include "tests/platform/win/GdiTestSupport.h"
#include "tests/platform/win/WindowsTestSupport.h"

#include <functional>
#include <map>
#include <string>

namespace {

// Records and answers the list's notifications. The list_ field names just the latest window made
// by List, and the helpers send their messages to that one, so a test that needs several lists has
// to finish with one before it makes the next.
class ListViewTest : public WindowsTest {
protected:
    // The base setup has to come first because the parent window is made right after it. The
    // handler claims WM_NOTIFY alone and hands the answer back through result; other messages are
    // reported as not handled.
    void SetUp() override {
        WindowsTest::SetUp();
        parent_ = Top(0, 0, 400, 300);
        Handler = [this](HWND, UINT m, WPARAM, LPARAM l, LRESULT& result) {
            if (m != WM_NOTIFY) return false;
            result = OnNotify(reinterpret_cast<NMHDR*>(l));
            return true;
        };
    }
    // The code is logged before the switch, so codes_ also holds notifications that fall to the
    // default branch and are answered with 0.
    LRESULT OnNotify(NMHDR* hdr) {
        codes_.push_back(hdr->code);
        switch (hdr->code) {
        case LVN_GETDISPINFOW: {
            auto* di = reinterpret_cast<NMLVDISPINFOW*>(hdr);
            asked_.push_back(di->item.iItem);
            if (di->item.mask & LVIF_TEXT) {
                // The text shows the last digit of the row, so row 3 reads "Row 3" and row 123456
                // reads "Row 6". Taking the remainder keeps it to one character however large the
                // list is.
                std::u16string text = u"Row " + std::u16string(1, static_cast<Char>(u'0' + di->item.iItem % 10));
                if (di->item.iSubItem) text = u"Sub";
                // The extra element copies the terminating null. "Row 3" thus takes six characters
                // of the buffer that the control supplies in pszText.
                std::copy_n(text.c_str(), text.size() + 1, di->item.pszText);
            }
            // Row 1 alone reports an overlay image. The macro shifts the overlay index into bits 8
            // to 11 of the state, which gives 0x100 here.
            if (di->item.mask & LVIF_STATE) di->item.state = di->item.iItem == 1 ? INDEXTOOVERLAYMASK(1) : 0;
            return 0;
        }
        case LVN_ODCACHEHINT: {
            auto* hint = reinterpret_cast<NMLVCACHEHINT*>(hdr);
            hints_.push_back({hint->iFrom, hint->iTo});
            return 0;
        }
        case LVN_ODFINDITEMW: {
            auto* find = reinterpret_cast<NMLVFINDITEMW*>(hdr);
            findStart_ = find->iStart;
            findFlags_ = find->lvfi.flags;
            // A search without a string is stored as an empty String, since a null psz must not be
            // read as text.
            findText_ = find->lvfi.psz ? String(find->lvfi.psz) : String();
            return findAnswer_;
        }
        case LVN_ITEMCHANGING: case LVN_ITEMCHANGED: {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
            changes_.push_back({hdr->code, nm->iItem, nm->uNewState});
            // Both notifications carry the same structure, but the veto applies to
            // LVN_ITEMCHANGING alone: TRUE there stops the change before it happens, whereas
            // LVN_ITEMCHANGED reports one already made.
            return hdr->code == LVN_ITEMCHANGING && vetoChange_ ? TRUE : FALSE;
        }
        case LVN_COLUMNCLICK: clickedColumn_ = reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem; return 0;
        case LVN_BEGINLABELEDITW: case LVN_ENDLABELEDITW: {
            const LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(hdr)->item;
            // A cancelled edit arrives with a null pszText. It is stored as "(null)" to keep it
            // apart from an edit that ended with empty text. In the same way -1 stands for an item
            // whose mask carries no lParam.
            edits_.push_back({hdr->code, item.iItem, item.pszText ? StringToUtf8(item.pszText) : "(null)",
                              (item.mask & LVIF_PARAM) ? item.lParam : -1});
            // Looking up a code that no test has set inserts 0. For the begin notification that
            // lets the edit start, and for the end notification it refuses the new text.
            return answers_[hdr->code];
        }
        default: return 0;
        }
    }
    // Overwrites list_ without destroying the window it held, so loops that call this again
    // destroy the old list themselves. The value 4 passed as a menu handle is the child's control
    // identifier.
    HWND List(DWORD style, int w = 200, int h = 150) {
        list_ = CreateWindowEx(0, u"SysListView32", u"", WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, parent_,
                               reinterpret_cast<HMENU>(4), nullptr, nullptr);
        return list_;
    }
    // Index 99 lies beyond the existing columns, which makes the control append. Columns therefore
    // get indexes 0, 1 and so on in the order of the calls.
    void Column(const Char* text, int width) {
        LVCOLUMNW c;
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        c.pszText = const_cast<LPWSTR>(text);
        c.cx = width;
        SendMessage(list_, LVM_INSERTCOLUMNW, 99, reinterpret_cast<LPARAM>(&c));
    }
    // Expects an empty list, because item i is inserted at index i. Item 1 becomes "Item B" with
    // data 1001; the letters start again at A after 26 items, but the data stays unique, so tests
    // identify items by it.
    void AddItems(int n) {
        for (int i = 0; i < n; ++i) {
            // This string dies at the end of each pass, so tests that read the text later rely on
            // the control having kept its own copy.
            std::u16string text = u"Item " + std::u16string(1, static_cast<Char>(u'A' + i % 26));
            LVITEMW item;
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = i;
            item.pszText = text.data();
            item.lParam = 1000 + i;
            SendMessage(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
    }
    // Asking for the client area in a memory surface makes the list draw during the call, whatever
    // part of the window is due for repainting. The display requests are therefore in asked_ when
    // this returns.
    void PaintOnce() {
        TTestSurface s(400, 300);
        SendMessage(list_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(s.dc()), 0);
    }
    int TopIndex() { return static_cast<int>(SendMessage(list_, LVM_GETTOPINDEX, 0, 0)); }

    // The defaulted comparison lets a whole vector of notices be checked at once, which tests
    // their order and number as well as their contents.
    struct TEditNotice {
        UINT code;
        int item;
        std::string text;
        LPARAM lParam;
        bool operator==(const TEditNotice&) const = default;
    };
    std::string TextOf(int i) { return ItemText(list_, i); }
    // Static and given the window explicitly, so that sort callbacks, which have no fixture
    // object, can call it. The buffer starts zeroed and therefore reads as an empty string if
    // nothing is written to it.
    static std::string ItemText(HWND list, int i) {
        Char buffer[64] = {};
        LVITEMW item;
        item.iSubItem = 0;
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessage(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        return StringToUtf8(buffer);
    }
    std::vector<TEditNotice> edits_;
    // Return values for the label edit notifications, keyed by notification code.
    std::map<UINT, LRESULT> answers_;

    struct TChange {
        UINT code;
        int item;
        UINT state;
        bool operator==(const TChange&) const = default;
    };
    HWND parent_ = nullptr, list_ = nullptr;
    std::vector<UINT> codes_;
    std::vector<int> asked_;
    std::vector<std::pair<int, int>> hints_;
    std::vector<TChange> changes_;
    // The start value -9 cannot be mistaken for a real search start, so a test can tell that the
    // parent was asked. The answer -1 means that nothing was found.
    int findStart_ = -9, findAnswer_ = -1;
    UINT findFlags_ = 0;
    String findText_;
    bool vetoChange_ = false;
    int clickedColumn_ = -1;
};

TEST_F(ListViewTest, AMillionOwnerDataRowsAskOnlyForTheRowsShown) {
    List(LVS_REPORT | LVS_OWNERDATA);
    Column(u"Name", 100);
    Column(u"Size", 60);
    SendMessage(list_, LVM_SETITEMCOUNT, 1000000, 0);
    EXPECT_EQ(1000000, SendMessage(list_, LVM_GETITEMCOUNT, 0, 0));
    int perPage = static_cast<int>(SendMessage(list_, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GT(perPage, 3);

    PaintOnce();
    ASSERT_FALSE(asked_.empty());
    EXPECT_GE(*std::min_element(asked_.begin(), asked_.end()), 0);
    // The page count covers whole rows only. Rows 0 to perPage - 1 fit completely, and row perPage
    // may show in part at the bottom edge, so it may be asked for as well.
    EXPECT_LE(*std::max_element(asked_.begin(), asked_.end()), perPage);
    EXPECT_LE(asked_.size(), static_cast<std::size_t>(2 * (perPage + 1)));  // a name and a size per row
    // One paint gives one cache hint, which lets a parent fetch the range before the single rows
    // are requested.
    ASSERT_EQ(1u, hints_.size());
    EXPECT_EQ(0, hints_[0].first);

    // Scrolling by rows' worth of pixels moves the top row; drawing asks around it only.
    TRect bounds;
    // The rectangle is input as well as output: Left selects which part of the item to measure and
    // is then overwritten with the result.
    bounds.Left = LVIR_BOUNDS;
    SendMessage(list_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&bounds));
    int rowHeight = bounds.Bottom - bounds.Top;
    SendMessage(list_, LVM_SCROLL, 0, 500000 * rowHeight);
    EXPECT_EQ(500000, TopIndex());
    // Requests from the first paint would pull the minimum down to row 0, so they are dropped
    // before the second one.
    asked_.clear();
    PaintOnce();
    EXPECT_EQ(500000, *std::min_element(asked_.begin(), asked_.end()));
    EXPECT_LE(*std::max_element(asked_.begin(), asked_.end()), 500000 + perPage);
    // The end clamps the scroll so the last page is full.
    SendMessage(list_, LVM_SCROLL, 0, 900000 * rowHeight);
    // The request would lead to row 1,400,000. With a page of 10 rows, for example, the top row
    // stops at 999,990 and the last ten rows fill the view.
    EXPECT_EQ(1000000 - perPage, TopIndex());
}

TEST_F(ListViewTest, FindingInOwnerDataAsksTheParent) {
    List(LVS_REPORT | LVS_OWNERDATA);
    Column(u"Name", 100);
    SendMessage(list_, LVM_SETITEMCOUNT, 1000000, 0);
    findAnswer_ = 123456;
    LVFINDINFOW find;
    find.flags = LVFI_STRING | LVFI_PARTIAL;
    find.psz = u"Row";
    // The wParam names the row to start after, so passing 41 makes the parent see a start of 42.
    // The list holds no text of its own to compare and returns the parent's answer.
    EXPECT_EQ(123456, SendMessage(list_, LVM_FINDITEMW, static_cast<WPARAM>(41), reinterpret_cast<LPARAM>(&find)));
    EXPECT_EQ(42, findStart_);
    EXPECT_EQ(String(u"Row"), findText_);

    // Typing searches from after the focused row and selects what the parent found.
    SendMessage(list_, WM_CHAR, u'k', 0);
    // The search above moved no focus, so there is still no focused row and typing starts at row
    // 0.
    EXPECT_EQ(0, findStart_);
    EXPECT_EQ(LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP, findFlags_);
    EXPECT_EQ(String(u"k"), findText_);
    EXPECT_EQ(123456, SendMessage(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    EXPECT_EQ(LVIS_SELECTED, SendMessage(list_, LVM_GETITEMSTATE, 123456, LVIS_SELECTED));
    // An answer outside the list finds nothing.
    findAnswer_ = 2000000;
    // The parent now answers 2,000,000 while the list has 1,000,000 rows, so the control has to
    // check the range before it passes the answer on.
    EXPECT_EQ(-1, SendMessage(list_, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

// LVM_SCROLL means something different in each view: pixels in the icon views, whole rows in
// report view and whole columns in list view. Each case checks the unit through whichever query
// the view supports.
TEST_F(ListViewTest, ScrollAndOriginInEachView) {
    struct TCase {
        const char* name;
        DWORD view;
        int dx, dy;
        BOOL hasOrigin;
    } cases[] = {
        {"icon", LVS_ICON, 0, 40, TRUE},
        {"small icon", LVS_SMALLICON, 0, 30, TRUE},
        {"list", LVS_LIST, 240, 0, FALSE},
        {"report", LVS_REPORT, 0, 0, FALSE},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        List(c.view, 200, 100);
        Column(u"Name", 100);
        AddItems(120);
        TRect bounds;
        bounds.Left = LVIR_BOUNDS;
        SendMessage(list_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&bounds));
        int rowHeight = bounds.Bottom - bounds.Top;
        // The row height depends on the font, so the distance for seven rows is worked out here,
        // while the other views use the fixed distance from the table.
        int dy = c.view == LVS_REPORT ? 7 * rowHeight : c.dy;
        SendMessage(list_, LVM_SCROLL, static_cast<WPARAM>(c.dx), dy);
        // Starting at -1 makes a call that reports success but writes nothing fail the comparison
        // below.
        TPoint origin{-1, -1};
        EXPECT_EQ(c.hasOrigin, SendMessage(list_, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin)));
        if (c.hasOrigin) {
            EXPECT_EQ(c.dy, origin.Y);
        } else if (c.view == LVS_REPORT) {
            EXPECT_EQ(7, TopIndex());
        } else {
            int width = static_cast<int>(SendMessage(list_, LVM_GETCOLUMNWIDTH, 0, 0));
            TRect client;
            GetClientRect(list_, &client);
            int rows = static_cast<int>(client.Bottom / rowHeight);
            // Items in list view run down a column before the next one begins. With a column width
            // of 100 and 6 whole rows, a scroll of 240 passes 240 / 100 = 2 columns, so item 12 is
            // first.
            EXPECT_EQ((c.dx / width) * rows, TopIndex());
        }
        // The item now at the top-left of the view is the one the hit test finds there.
        LVHITTESTINFO hit;
        // The icon views get -1 here and skip the hit test, because they have no top row to aim
        // at.
        int first = c.view == LVS_REPORT ? 7 : c.view == LVS_LIST ? TopIndex() : -1;
        if (first >= 0) {
            TRect label;
            label.Left = LVIR_LABEL;
            SendMessage(list_, LVM_GETITEMRECT, static_cast<WPARAM>(first), reinterpret_cast<LPARAM>(&label));
            // Two pixels inside the label keeps the point off its border, where a neighbouring
            // item could be hit.
            hit.pt = {label.Left + 2, label.Top + 2};
            EXPECT_EQ(first, SendMessage(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        }
        // The next pass overwrites list_, and without this the old window would stay on the same
        // spot of the parent.
        DestroyWindow(list_);
    }
}

TEST_F(ListViewTest, StateChangesAreVetoableAndReported) {
    List(LVS_REPORT);
    Column(u"Name", 100);
    AddItems(3);
    LVITEMW state;
    state.state = state.stateMask = LVIS_SELECTED;
    ASSERT_TRUE(SendMessage(list_, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state)));
    EXPECT_EQ((std::vector<TChange>{{LVN_ITEMCHANGING, 1, LVIS_SELECTED}, {LVN_ITEMCHANGED, 1, LVIS_SELECTED}}), changes_);
    changes_.clear();
    vetoChange_ = true;
    EXPECT_FALSE(SendMessage(list_, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state)));
    EXPECT_EQ(0, SendMessage(list_, LVM_GETITEMSTATE, 2, LVIS_SELECTED));
    // The refused change leaves one record, the LVN_ITEMCHANGING; no LVN_ITEMCHANGED may follow
    // it.
    EXPECT_EQ(1u, changes_.size());
    // The click below changes states as well, and a veto still in force would block it.
    vetoChange_ = false;

    // A click selects and focuses the row under it and drops the other selection.
    changes_.clear();
    TRect label;
    label.Left = LVIR_LABEL;
    SendMessage(list_, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&label));
    SendMessage(list_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(label.Left + 3, label.Top + 3));
    SendMessage(list_, WM_LBUTTONUP, 0, MAKELPARAM(label.Left + 3, label.Top + 3));
    // Searching from -1 begins at the first row. Getting 2 shows that row 1, selected earlier, has
    // lost its selection.
    EXPECT_EQ(2, SendMessage(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    EXPECT_EQ(-1, SendMessage(list_, LVM_GETNEXTITEM, 2, LVNI_SELECTED));
    EXPECT_EQ(1, SendMessage(list_, LVM_GETSELECTEDCOUNT, 0, 0));

    LVFINDINFOW find;
    find.flags = LVFI_PARAM;
    find.lParam = 1002;
    EXPECT_EQ(2, SendMessage(list_, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
    find.flags = LVFI_STRING;
    // The stored text is "Item B", so this match also shows that the string search ignores case.
    find.psz = u"item b";
    EXPECT_EQ(1, SendMessage(list_, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));

    codes_.clear();
    EXPECT_TRUE(SendMessage(list_, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(std::vector<UINT>{LVN_DELETEITEM}, codes_);
    // The selected row was number 2. Deleting row 0 moves it up to 1, and its selection has to
    // move with it.
    EXPECT_EQ(1, SendMessage(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    EXPECT_FALSE(SendMessage(list_, LVM_DELETEITEM, 5, 0));
}

// The header is made after the list's window: a procedure put on the list before the report
// view is chosen hears of its creation.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The procedure that RecordingProc replaces. It has to be put back before the window goes on
// without the recorder.
WNDPROC listProc = nullptr;
std::vector<UINT> parentNotices;
// Notes the event, which is the low word of wParam, and passes each message on, so the list
// behaves as it would without the recorder.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PARENTNOTIFY) parentNotices.push_back(LOWORD(wParam));
    return CallWindowProc(listProc, hwnd, msg, wParam, lParam);
}

TEST_F(ListViewTest, TheReportHeaderIsAChildTheListHearsOfAndItsClicksAreColumnClicks) {
    List(LVS_ICON);
    EXPECT_EQ(0, SendMessage(list_, LVM_GETHEADER, 0, 0));
    // This vector is global and outlives the fixture, so it is emptied before recording starts.
    parentNotices.clear();
    listProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc)));
    // The view is a number held in the type bits, not a set of flags. The old value is masked out
    // before the new one is put in, since combining the two could name a different view.
    SetWindowLong(list_, GWL_STYLE, (GetWindowLong(list_, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_REPORT);
    HWND header = reinterpret_cast<HWND>(SendMessage(list_, LVM_GETHEADER, 0, 0));
    ASSERT_NE(nullptr, header);
    EXPECT_EQ(list_, GetParent(header));
    EXPECT_EQ(std::vector<UINT>{WM_CREATE}, parentNotices);
    Char name[32];
    GetClassName(header, name, 32);
    EXPECT_EQ(String(u"SysHeader32"), String(name));

    Column(u"Name", 100);
    Column(u"Size", 60);
    EXPECT_EQ(60, SendMessage(list_, LVM_GETCOLUMNWIDTH, 1, 0));
    EXPECT_TRUE(SendMessage(list_, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(80, 0)));
    EXPECT_EQ(80, SendMessage(list_, LVM_GETCOLUMNWIDTH, 1, 0));
    // After the resize the second column spans x from 100 to 180. A press at 130 is well clear of
    // both dividers, so it counts as a click on column 1 and not as the start of a drag.
    SendMessage(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(130, 5));
    SendMessage(header, WM_LBUTTONUP, 0, MAKELPARAM(130, 5));
    EXPECT_EQ(1, clickedColumn_);
    SetWindowLongPtr(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProc));
}

// Draws the same seven items in the four views and compares each with its stored picture. Font,
// images, sizes and selection are fixed here, so that the picture depends on the view.
TEST_F(ListViewTest, EachViewMatchesItsReference) {
    LOGFONT lf;
    // A negative height asks for a character height of 11 pixels, without the internal leading
    // that a positive value would include.
    lf.lfHeight = -11;
    std::u16string face = u"Liberation Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT sans = CreateFontIndirect(&lf);
    HIMAGELIST large = ImageList_Create(32, 32, ILC_COLOR24 | ILC_MASK, 1, 1);
    HIMAGELIST small = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    {
        // The surface may go at the end of this block because ImageList_Add copies the pixels into
        // the list.
        TTestSurface pictures(48, 32, RGB(40, 90, 200));
        ImageList_Add(large, pictures.bitmap(), nullptr);
        ImageList_Add(small, pictures.bitmap(), nullptr);
    }
    struct TCase {
        const char* reference;
        DWORD view;
    } cases[] = {
        {"listview-icon", LVS_ICON},
        {"listview-smallicon", LVS_SMALLICON},
        {"listview-list", LVS_LIST},
        {"listview-report", LVS_REPORT},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.reference);
        // The list is not given the focus here, and without LVS_SHOWSELALWAYS the selected item
        // would then lose its highlight in the picture.
        List(c.view | LVS_SHOWSELALWAYS, 220, 120);
        SendMessage(list_, WM_SETFONT, reinterpret_cast<WPARAM>(sans), 0);
        SendMessage(list_, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large));
        SendMessage(list_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
        Column(u"Name", 90);
        Column(u"Type", 80);
        AddItems(7);
        for (int i = 0; i < 7; ++i) {
            LVITEMW sub;
            sub.iSubItem = 1;
            sub.pszText = const_cast<LPWSTR>(u"Folder");
            SendMessage(list_, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&sub));
        }
        // In report view this narrows the first column from 90 to 70. In list view the same
        // message sets the width of the item columns.
        SendMessage(list_, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(70, 0));
        LVITEMW state;
        state.state = state.stateMask = LVIS_SELECTED;
        SendMessage(list_, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
        // Pending painting has to be finished before the capture, or the picture could show a
        // half-drawn list.
        UpdateWindow(parent_);
        Pump();
        HBITMAP shot = CaptureWindow(list_);
        EXPECT_TRUE(MatchesReference(shot, std::string("platform/win/references/") + c.reference + ".png"));
        DeleteObject(shot);
        DestroyWindow(list_);
    }
    ImageList_Destroy(large);
    ImageList_Destroy(small);
    DeleteObject(sans);
}

}  // namespace

namespace {

// The cases build on one another: all of them edit item 1, and its text carries over. It becomes
// "New" in the first, stays so through the refusal and Escape, and turns into "Newer" when the
// focus is lost.
TEST_F(ListViewTest, LabelEditsCommitWhenTheParentAgreesAndCancelWithEscape) {
    List(LVS_REPORT | LVS_EDITLABELS);
    Column(u"Name", 100);
    AddItems(3);
    struct TCase {
        const char* name;
        std::function<void(HWND edit)> finish;
        bool parentAccepts;
        std::string endText, finalText;
    } cases[] = {
        {"Enter", [](HWND edit) { SendMessage(edit, WM_KEYDOWN, VK_RETURN, 0); }, true, "New", "New"},
        {"Enter refused", [](HWND edit) { SendMessage(edit, WM_KEYDOWN, VK_RETURN, 0); }, false, "Newer", "New"},
        {"Escape", [](HWND edit) { SendMessage(edit, WM_KEYDOWN, VK_ESCAPE, 0); }, true, "(null)", "New"},
        {"focus lost", [this](HWND) { SetFocus(parent_); }, true, "Newer", "Newer"},
        {"cancel message", [this](HWND) { SendMessage(list_, LVM_CANCELEDITLABEL, 0, 0); }, true, "(null)", "Newer"},
        {"edit of -1", [this](HWND) { SendMessage(list_, LVM_EDITLABELW, static_cast<WPARAM>(-1), 0); }, true, "(null)", "Newer"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        edits_.clear();
        answers_[LVN_ENDLABELEDITW] = c.parentAccepts;  // TRUE keeps the new text
        HWND edit = reinterpret_cast<HWND>(SendMessage(list_, LVM_EDITLABELW, 1, 0));
        ASSERT_NE(nullptr, edit);
        EXPECT_EQ(edit, reinterpret_cast<HWND>(SendMessage(list_, LVM_GETEDITCONTROL, 0, 0)));
        EXPECT_EQ(list_, GetParent(edit));
        EXPECT_EQ(edit, GetFocus());
        // Derives the typed text from the expected end text. Cases that expect "(null)" type
        // "New", so in the last two the text differs from the item's "Newer" and a wrong commit
        // would show.
        SetWindowText(edit, c.endText == "(null)" || c.endText == "New" ? u"New" : u"Newer");
        c.finish(edit);
        EXPECT_FALSE(IsWindow(edit));
        EXPECT_EQ(nullptr, reinterpret_cast<HWND>(SendMessage(list_, LVM_GETEDITCONTROL, 0, 0)));
        // The starting text differs from case to case and is taken from the notice itself, so the
        // comparison below checks the rest of that notice. The guard avoids reading an empty
        // vector.
        std::string begun = edits_.empty() ? "" : edits_[0].text;
        EXPECT_EQ((std::vector<TEditNotice>{{LVN_BEGINLABELEDITW, 1, begun, 1001}, {LVN_ENDLABELEDITW, 1, c.endText, 1001}}), edits_);
        EXPECT_EQ(c.finalText, TextOf(1));
    }
    // A veto of the start gives no edit window.
    answers_[LVN_BEGINLABELEDITW] = TRUE;
    EXPECT_EQ(0, SendMessage(list_, LVM_EDITLABELW, 1, 0));
    EXPECT_EQ(0, SendMessage(list_, LVM_GETEDITCONTROL, 0, 0));
    // With the veto gone, the 0 below can come only from the index: the list has three items and 7
    // is not one of them.
    answers_.clear();
    EXPECT_EQ(0, SendMessage(list_, LVM_EDITLABELW, 7, 0));  // no such item
}

TEST_F(ListViewTest, F2EditsTheFocusedItemOnlyWithEditableLabelsAndDeletingItCancels) {
    List(LVS_REPORT);
    Column(u"Name", 100);
    AddItems(3);
    LVITEMW focus;
    focus.stateMask = focus.state = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessage(list_, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&focus));
    SendMessage(list_, WM_KEYDOWN, VK_F2, 0);
    EXPECT_EQ(0, SendMessage(list_, LVM_GETEDITCONTROL, 0, 0));
    SetWindowLong(list_, GWL_STYLE, GetWindowLong(list_, GWL_STYLE) | LVS_EDITLABELS);
    SendMessage(list_, WM_KEYDOWN, VK_F2, 0);
    auto edit = reinterpret_cast<HWND>(SendMessage(list_, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(nullptr, edit);
    SetWindowText(edit, u"Gone");
    // The parent would accept a new text, so the "(null)" below shows that deleting the item
    // cancels the edit instead of committing "Gone".
    answers_[LVN_ENDLABELEDITW] = TRUE;
    SendMessage(list_, LVM_DELETEITEM, 2, 0);
    EXPECT_FALSE(IsWindow(edit));
    ASSERT_EQ(2u, edits_.size());
    // The end notice still carries index 2 and data 1002, so it has to be sent while the item
    // exists.
    EXPECT_EQ((TEditNotice{LVN_ENDLABELEDITW, 2, "(null)", 1002}), edits_[1]);
    EXPECT_EQ(2, SendMessage(list_, LVM_GETITEMCOUNT, 0, 0));
}

TEST_F(ListViewTest, OwnerDataEditsAskTheParentAndKeepNothing) {
    List(LVS_REPORT | LVS_OWNERDATA);
    Column(u"Name", 100);
    SendMessage(list_, LVM_SETITEMCOUNT, 5, 0);
    answers_[LVN_ENDLABELEDITW] = TRUE;
    auto edit = reinterpret_cast<HWND>(SendMessage(list_, LVM_EDITLABELW, 3, 0));
    ASSERT_NE(nullptr, edit);
    Char text[16] = {};
    GetWindowText(edit, text, 16);
    // The control stores no text for this row, so the edit window's starting text has to come from
    // the parent's LVN_GETDISPINFOW answer.
    EXPECT_EQ(u"Row 3", String(text));
    SetWindowText(edit, u"Renamed");
    SendMessage(edit, WM_KEYDOWN, VK_RETURN, 0);
    // An owner-data list keeps no data per item, so the notices carry 0 where ordinary lists carry
    // 1000 and up.
    EXPECT_EQ((std::vector<TEditNotice>{{LVN_BEGINLABELEDITW, 3, "Row 3", 0}, {LVN_ENDLABELEDITW, 3, "Renamed", 0}}), edits_);
    EXPECT_EQ("Row 3", TextOf(3));  // the parent owns the text
}

// Puts the larger value first: for 1003 and 1000 it returns -1. Comparing instead of subtracting
// avoids overflow with distant values.
int Descending(LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : a < b ? 1 : 0; }

TEST_F(ListViewTest, SortingByDataOrIndexCarriesStatesAlong) {
    List(LVS_REPORT);
    Column(u"Name", 100);
    AddItems(4);  // Item A..D with data 1000..1003
    LVITEMW state;
    state.stateMask = state.state = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessage(list_, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    ASSERT_TRUE(SendMessage(list_, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&Descending)));
    EXPECT_EQ((std::vector<std::string>{"Item D", "Item C", "Item B", "Item A"}),
              (std::vector<std::string>{TextOf(0), TextOf(1), TextOf(2), TextOf(3)}));
    // Item B, focused and selected at index 1, is third in the order D, C, B, A, so both states
    // are now found at index 2.
    EXPECT_EQ(2, SendMessage(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    EXPECT_EQ(2, SendMessage(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    // By index: the callback reads the items as they were when the sort began.
    static HWND sorted;
    sorted = list_;
    auto byText = [](LPARAM a, LPARAM b, LPARAM) -> int {
        std::string x = ItemText(sorted, static_cast<int>(a)), y = ItemText(sorted, static_cast<int>(b));
        return x < y ? -1 : x > y ? 1 : 0;
    };
    // LVM_SORTITEMSEX hands the callback item indexes where LVM_SORTITEMS hands it the items'
    // data. The unary plus turns the lambda into a function pointer for the cast.
    ASSERT_TRUE(SendMessage(list_, LVM_SORTITEMSEX, 0, reinterpret_cast<LPARAM>(+byText)));
    EXPECT_EQ("Item A", TextOf(0));
    EXPECT_EQ("Item D", TextOf(3));
    EXPECT_EQ(1, SendMessage(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    // A callback that changes the list leaves it as it is now.
    auto deleting = [](LPARAM, LPARAM, LPARAM) -> int {
        // The count check limits this to one deletion, from 4 items to 3, however often the sort
        // calls back.
        if (SendMessage(sorted, LVM_GETITEMCOUNT, 0, 0) == 4) SendMessage(sorted, LVM_DELETEITEM, 0, 0);
        return 0;
    };
    EXPECT_FALSE(SendMessage(list_, LVM_SORTITEMSEX, 0, reinterpret_cast<LPARAM>(+deleting)));
    EXPECT_EQ(3, SendMessage(list_, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_FALSE(SendMessage(list_, LVM_SORTITEMS, 0, 0));
}

// The parent owns the order of the rows, so the control refuses to sort even with a usable
// callback.
TEST_F(ListViewTest, OwnerDataListsAreNotSortedByTheControl) {
    List(LVS_REPORT | LVS_OWNERDATA);
    SendMessage(list_, LVM_SETITEMCOUNT, 5, 0);
    EXPECT_FALSE(SendMessage(list_, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&Descending)));
}

}  // namespace
