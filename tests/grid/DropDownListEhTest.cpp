// Drop-down placement on the pinned work area (0, 0)-(1920, 1050), the recently-used list, and
// the popup list box's rows, type-ahead and grip.

#include "grid/DropDownListEh.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/ListBox.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for a drop-down window and keeps the grip sides it is told, in order of arrival. The
// placement cases use it to check position, size and messages together, while the later fixtures
// drive real list boxes through window messages. Those fixtures run on a test clock, and each test
// clears the window system when it ends, since queued messages and time are shared by the whole
// process.
class TSideRecorder : public TWinControl {
    QV_CLASS(TSideRecorder, TWinControl)
    explicit TSideRecorder(TComponent* AOwner) : TWinControl(AOwner) {}
    std::vector<TSizeGripChangePosition> sides;

protected:
    void Dispatch(TMessage& Message) override {
        if (Message.Msg == WM_SIZEGRIPPOSITION) {
            sides.push_back(static_cast<TSizeGripChangePosition>(Message.WParam));
            // The message ends here and does not reach the inherited handling.
            return;
        }
        inherited::Dispatch(Message);
    }
};

TEST(PlaceDropDownWindowTest, Table) {
    struct Case {
        TRect editor;
        TDropDownAlign align;
        Integer width, height;
        TPoint at;
        Integer finalWidth, finalHeight;
        // The vertical side is expected first, then the horizontal one.
        std::vector<TSizeGripChangePosition> sides;
    };
    // Sideways, daRight lines up the right edges: 600 - 300 = 300. An editor at 1800 with a width
    // of 300 would end at 2100, so the window moves left to 1920 - 300 = 1620. With the right edge
    // at 110 the left would be -190, which becomes 0. Centring 301 on the middle, 550, gives 550 -
    // 150 = 400, and a width of 3000 is cut to the 1920 of the work area.
    const Case cases[] = {
        // 100 free below, 300 above: upwards.
        {{500, 300, 600, 950}, daLeft, 150, 200, {500, 100}, 150, 200, {sgcpToTop, sgcpToRight}},
        // 150 below, 120 above: neither fits, the larger side below, shrunk.
        {{500, 120, 600, 900}, daLeft, 150, 200, {500, 900}, 150, 150, {sgcpToBottom, sgcpToRight}},
        // 120 below, 150 above: upwards, shrunk to the room above.
        {{500, 150, 600, 930}, daLeft, 150, 200, {500, 0}, 150, 150, {sgcpToTop, sgcpToRight}},
        {{500, 100, 600, 120}, daLeft, 150, 200, {500, 120}, 150, 200, {sgcpToBottom, sgcpToRight}},
        {{500, 100, 600, 120}, daRight, 300, 200, {300, 120}, 300, 200, {sgcpToBottom, sgcpToLeft}},
        {{1800, 100, 1900, 120}, daLeft, 300, 200, {1620, 120}, 300, 200, {sgcpToBottom, sgcpToLeft}},
        {{10, 100, 110, 120}, daRight, 300, 200, {0, 120}, 300, 200, {sgcpToBottom, sgcpToRight}},
        {{500, 100, 600, 120}, daCenter, 301, 200, {400, 120}, 301, 200, {sgcpToBottom, sgcpToRight}},
        {{500, 100, 600, 120}, daLeft, 3000, 200, {0, 120}, 1920, 200, {sgcpToBottom, sgcpToLeft}},
    };
    for (const Case& c : cases) {
        // A new control for each case, because placing may shrink it and adds to its recorded
        // sides.
        TSideRecorder control(nullptr);
        control.SetBounds(0, 0, c.width, c.height);
        TPoint at;
        PlaceDropDownWindow(c.editor, &control, c.align, at);
        EXPECT_EQ(at, c.at) << c.editor.Left << "," << c.editor.Top << " align " << c.align;
        EXPECT_EQ(control.Width(), c.finalWidth);
        EXPECT_EQ(control.Height(), c.finalHeight);
        EXPECT_EQ(control.sides, c.sides);
    }
}

std::vector<String> ItemsOf(TStrings* s) {
    std::vector<String> v;
    for (Integer i = 0; i < s->Count(); ++i) v.push_back(s->Strings(i));
    return v;
}

TEST(MRUListEhTest, AddMovesKnownTextsToTheEndAndKeepsTheLimit) {
    struct Case {
        std::vector<String> items;
        bool caseSensitive;
        Integer limit;
        String add;
        std::vector<String> result;
    };
    // Without case sensitivity "abc" finds "ABC", which moves to the end and keeps its own
    // spelling. Text of blanks alone is ignored, but " a" is stored with its blank. At a limit of
    // 2 the front item, "uno", makes room for "tres".
    const Case cases[] = {
        {{u"ABC", u"x"}, false, 100, u"abc", {u"x", u"ABC"}},
        {{u"ABC", u"x"}, true, 100, u"abc", {u"ABC", u"x", u"abc"}},
        {{u"ABC", u"x"}, false, 100, u"   ", {u"ABC", u"x"}},
        {{u"ABC", u"x"}, false, 100, u" a", {u"ABC", u"x", u" a"}},
        {{u"uno", u"dos"}, false, 2, u"tres", {u"dos", u"tres"}},
        {{u"a\u00f1o", u"x"}, false, 100, u"A\u00d1O", {u"x", u"a\u00f1o"}},  // locale-aware case
    };
    for (const Case& c : cases) {
        TMRUListEh mru(nullptr);
        mru.SetLimit(c.limit);
        // Filled through Items directly, which bypasses the matching and reordering that Add does.
        for (const String& s : c.items) mru.Items()->Add(s);
        mru.SetCaseSensitive(c.caseSensitive);
        mru.Add(c.add);
        EXPECT_TRUE(ItemsOf(mru.Items()) == c.result);
    }
    TMRUListEh mru(nullptr);
    for (const char16_t* s : {u"1", u"2", u"3", u"4"}) mru.Add(s);
    // Lowering the limit trims at once, from the front, where the oldest texts are.
    mru.SetLimit(2);
    EXPECT_TRUE(ItemsOf(mru.Items()) == (std::vector<String>{u"3", u"4"}));
}

TEST(MRUListEhTest, FilterKeepsMatchingItemsInOrderAndStopsForAWaitingKey) {
    TMRUListEh mru(nullptr);
    for (const char16_t* s : {u"Madrid", u"malaga", u"Murcia", u"Toledo", u"MAdrid norte"}) mru.Items()->Add(s);
    struct Case {
        bool caseSensitive;
        String mask;
        std::vector<String> result;
    };
    const Case cases[] = {
        {false, u"ma", {u"Madrid", u"malaga", u"MAdrid norte"}},
        {true, u"Ma", {u"Madrid"}},
        {false, u"", {u"Madrid", u"malaga", u"Murcia", u"Toledo", u"MAdrid norte"}},
        {false, u"madrid norte y mas", {}},
    };
    // Shared by the cases: each call has to replace what the one before left in it.
    TStringList filtered;
    for (const Case& c : cases) {
        mru.SetCaseSensitive(c.caseSensitive);
        EXPECT_TRUE(mru.FilterItemsTo(&filtered, c.mask));
        EXPECT_TRUE(ItemsOf(&filtered) == c.result);
    }
    mru.SetCaseSensitive(false);
    // The handler receives the verdict of the mask and may overturn it. Mask "m" accepts four of
    // the five items, so inverting leaves only "Toledo".
    mru.SetOnFilterItem([](TObject*, bool& accept) { accept = !accept; });
    mru.FilterItemsTo(&filtered, u"m");
    EXPECT_TRUE(ItemsOf(&filtered) == (std::vector<String>{u"Toledo"}));
    mru.SetOnFilterItem(nullptr);

    // A long list and a key already waiting: the filtering gives up at the first check.
    TMRUListEh many(nullptr);
    many.SetLimit(1000);
    // Adding straight to Items keeps duplicates, so all 250 equal texts stay.
    for (int i = 0; i < 250; ++i) many.Items()->Add(u"item");
    TForm form(nullptr);
    // Posted, not sent, so the key stays in the queue while the filtering runs.
    PostMessage(form.Handle(), WM_KEYDOWN, 'A', 0);
    EXPECT_FALSE(many.FilterItemsTo(&filtered, u"it"));
    // Giving up leaves a partial result behind, so a caller must look at the returned value before
    // using the list.
    EXPECT_EQ(filtered.Count(), 1);
    many.SetCancelIfKeyInQueue(false);
    EXPECT_TRUE(many.FilterItemsTo(&filtered, u"it"));
    EXPECT_EQ(filtered.Count(), 250);
    MSG msg;
    // The empty body is intended: PM_REMOVE takes each message out as it is read, until the queue
    // is empty.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_TRUE(many.FilterItemsTo(&filtered, u"it"));
    ResetWindowSystem();
}

TEST(MRUListEhTest, AHandlerOfTheFilteredListRaisingAsItsUpdateEndsReachesTheCaller) {
    TMRUListEh mru(nullptr);
    for (const char16_t* s : {u"Madrid", u"Murcia", u"Toledo"}) mru.Items()->Add(s);
    TStringList filtered;
    bool armed = true;
    int told = 0;
    filtered.SetOnChange([&](TObject*) {
        ++told;
        if (!armed) return;
        // Disarmed before the throw, so the handler refuses once and later changes go through.
        armed = false;
        throw Exception(u"refused by the application");
    });
    EXPECT_THROW(mru.FilterItemsTo(&filtered, u"m"), Exception);
    // One notification for the whole refill, not one for each of the two items.
    EXPECT_EQ(told, 1);
    // The update must be closed even though its end raised. A count left above zero would keep
    // later changes from being announced, which the Add below verifies.
    EXPECT_EQ(filtered.UpdateCount(), 0);
    EXPECT_TRUE(ItemsOf(&filtered) == (std::vector<String>{u"Madrid", u"Murcia"}));
    filtered.Add(u"Toledo");
    EXPECT_EQ(told, 2);
}

TEST(MRUListEhTest, EventsAndAssign) {
    TMRUListEh mru(nullptr);
    std::string log;
    mru.SetOnSetDropDown([&](TObject*) { log += 'D'; });
    mru.SetOnSetCloseUp([&](TObject*, bool accept) { log += accept ? 'Y' : 'N'; });
    mru.SetOnActiveChanged([&](TObject*) { log += 'A'; });
    mru.DropDown();
    mru.CloseUp(true);
    mru.SetActive(true);
    // Setting the same value again fires no event, hence the single 'A' in the log.
    mru.SetActive(true);
    EXPECT_EQ(log, "DYA");
    mru.Items()->Add(u"a");
    mru.SetRows(3);
    TMRUListEh copy(nullptr);
    copy.Assign(&mru);
    EXPECT_TRUE(copy.Active());
    EXPECT_EQ(copy.Rows(), 3);
    EXPECT_EQ(copy.Items()->Count(), 1);
}

// A popup list with six texts, on a form that owns it. The rows are chosen so that "a", "ab" and
// "abr" each lead to a different item.
class PopupListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is fixed before the list exists, so the pauses between keys are exactly those
        // a test asks for.
        UseTestClock(10000);
        form = new TForm(nullptr);
        list = new TPopupListboxEh(form);
        list->SetParent(form);  // as its editor parents it; the window then leaves for the desktop
        list->HandleNeeded();
        for (const char16_t* s : {u"alfa", u"abeto", u"abril", u"casa", u"cosa", u"zorro"}) list->Items()->Add(s);
    }
    void TearDown() override {
        // Freeing the form also frees the list it owns, and this comes before the window system is
        // reset.
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    void Type(Char c) {
        // SendMessage returns after the key has been handled, so the result can be checked
        // straight away.
        SendMessage(list->Handle(), WM_CHAR, c, 0);
    }
    TForm* form = nullptr;
    TPopupListboxEh* list = nullptr;
};

TEST_F(PopupListTest, HeightSnapsToWholeRows) {
    EXPECT_EQ(list->FrameHeight(), 4);
    list->SetBounds(0, 0, 120, 70);
    // Rows are 16 high and the frame takes 4: (70 - 4) / 16 gives 4 whole rows, and 4 * 16 + 4 =
    // 68 is the height kept.
    EXPECT_EQ(list->RowCount(), 4);
    EXPECT_EQ(list->Height(), 68);
    list->SetBounds(0, 0, 120, 5);  // never less than one row
    EXPECT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->Height(), 20);
    list->SetRowCount(7);
    EXPECT_EQ(list->Height(), 7 * 16 + 4);
    // Zero is raised to one row, which gives 16 + 4 = 20.
    list->SetRowCount(0);
    EXPECT_EQ(list->Height(), 20);
}

TEST_F(PopupListTest, TypeAheadRestartsAfterTwoSeconds) {
    Type(u'a');
    EXPECT_EQ(list->ItemIndex(), 0);
    AdvanceTestClock(1500);
    Type(u'b');
    EXPECT_EQ(list->SearchText(), u"ab");
    EXPECT_EQ(list->ItemIndex(), 1);
    // The pause counts from the last key, not the first: by now 3499 ms have passed since 'a', yet
    // 'r' still extends the text to "abr".
    AdvanceTestClock(1999);
    Type(u'r');
    EXPECT_EQ(list->ItemIndex(), 2);
    // Just past two seconds, so the next key starts a new search text.
    AdvanceTestClock(2001);
    Type(u'c');
    EXPECT_EQ(list->SearchText(), u"c");
    EXPECT_EQ(list->ItemIndex(), 3);
    Type(VK_BACK);
    EXPECT_EQ(list->SearchText(), u"");
    for (int i = 0; i < 40; ++i) Type(u'z');
    // Forty keys arrive without a pause, but the search text stops growing at 32 characters.
    EXPECT_EQ(list->SearchText().size(), 32u);
}

TEST_F(PopupListTest, TheGripFollowsTheSideAndTheListIsATopLevelPopup) {
    EXPECT_EQ(GetParent(list->Handle()), nullptr);
    EXPECT_TRUE(GetWindowLong(list->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(GetWindowLong(list->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    list->SetBounds(0, 0, 150, 200);
    TPoint at;
    // Only 100 is free below the editor and 300 above, so the list opens upwards. Being
    // right-aligned it grows to the left, which puts the grip in the top left corner.
    PlaceDropDownWindow(TRect{500, 300, 600, 950}, list, daRight, at);
    Application->ProcessMessages();  // the grip's window is made again for its new corner
    EXPECT_EQ(list->SizeGrip()->Position(), sgpTopLeft);
    EXPECT_EQ(list->SizeGrip()->Left(), 0);
    EXPECT_TRUE(list->SizeGripResized());
    EXPECT_FALSE(list->CanFocus());
}

TEST_F(PopupListTest, VirtualItemsComeFromExtItems) {
    TStringList ext;
    ext.Add(u"uno");
    ext.Add(u"dos");
    list->SetExtItems(&ext);
    // Sets the number of rows; their texts are then read from ext, as the next check shows.
    list->SetCount(2);
    EXPECT_EQ(list->Items()->Strings(1), u"dos");
    // An index past the end gives an empty text and no error.
    EXPECT_EQ(list->GetExtItemData(5), u"");
    // Needed before ext goes out of scope, because the list lives on until TearDown and would
    // otherwise keep a pointer to a destroyed object.
    list->SetExtItems(nullptr);
    EXPECT_EQ(list->Style(), lbOwnerDrawFixed);
}

}  // namespace

namespace {

class MRUListboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(10000);
        form = new TForm(nullptr);
        list = new TMRUListboxEh(form);
        list->SetParent(form);
        list->HandleNeeded();
        // Exactly four rows of 16 plus the frame of 4, so a fifth item is the first to be hidden.
        list->SetBounds(0, 0, 150, 4 * 16 + 4);
    }
    void TearDown() override {
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    TForm* form = nullptr;
    TMRUListboxEh* list = nullptr;
};

TEST_F(MRUListboxTest, ItsOwnScrollBarShowsOnlyWhenRowsAreHidden) {
    EXPECT_FALSE(GetWindowLong(list->Handle(), GWL_STYLE) & WS_VSCROLL);
    for (const char16_t* s : {u"a", u"b"}) list->Items()->Add(s);
    EXPECT_FALSE(list->ScrollBar()->Visible());
    EXPECT_TRUE(list->SizeGrip()->TriangleWindow());
    for (const char16_t* s : {u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"}) list->Items()->Add(s);
    TScrollBar* bar = list->ScrollBar();
    EXPECT_TRUE(bar->Visible());
    // Ten items make 9 the last index, and a page is the four visible rows.
    EXPECT_EQ(bar->Max(), 9);
    EXPECT_EQ(bar->PageSize(), 4);
    EXPECT_FALSE(list->SizeGrip()->TriangleWindow());  // the grip sits at the bar's end
    // Along the right edge, above the bottom-right grip.
    EXPECT_EQ(bar->Left(), list->ClientWidth() - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(bar->Top(), 0);
    EXPECT_EQ(bar->Height(), list->ClientHeight() - list->SizeGrip()->Height());

    // A click on the bar's lower arrow scrolls the list, and the bar follows it.
    const Integer x = bar->Width() / 2, y = bar->Height() - 2;
    // Two pixels above the bottom edge lies within the lower arrow. The button-up that follows
    // ends the press.
    SendMessage(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_EQ(list->TopIndex(), 1);
    EXPECT_EQ(bar->Position(), 1);

    // Opened upwards: the grip goes to the top right, the bar below it.
    SendMessage(list->Handle(), WM_SIZEGRIPPOSITION, sgcpToTop, 0);
    // The bar's new place is checked only after the pending messages have been handled.
    Application->ProcessMessages();
    EXPECT_EQ(bar->Top(), list->SizeGrip()->Height());

    list->Items()->Clear();
    // With no rows left nothing is hidden, so the bar goes and the grip gets its triangle window
    // back.
    EXPECT_FALSE(bar->Visible());
    EXPECT_TRUE(list->SizeGrip()->TriangleWindow());
}

TEST(ScrollBarTest, ArrowsTrackAndThumbMoveThePosition) {
    TForm form(nullptr);
    auto* bar = new TScrollBar(&form);
    bar->SetKind(sbVertical);
    bar->SetBounds(0, 0, 17, 200);
    bar->SetParent(&form);
    bar->HandleNeeded();
    bar->SetPageSize(10);
    // With a page of 10 in the range 0 to 99, the highest position is 99 - 10 + 1 = 90.
    bar->SetParams(0, 0, 99);
    bar->SetLargeChange(10);
    std::vector<WORD> codes;
    bar->SetOnScroll([&](TObject*, WORD code, Integer&) { codes.push_back(code); });
    auto click = [&](Integer y) {
        SendMessage(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, y));
        SendMessage(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(8, y));
    };
    // The bar is 200 high with arrows of 17, so 195 hits the lower arrow and 5 the upper one. Each
    // moves by one, while the track moves by the large change: 1 + 10 = 11.
    click(195);
    EXPECT_EQ(bar->Position(), 1);
    click(150);  // the track below the thumb
    EXPECT_EQ(bar->Position(), 11);
    click(5);
    EXPECT_EQ(bar->Position(), 10);
    bar->SetPosition(500);
    EXPECT_EQ(bar->Position(), 90);  // the last page
    // A position below the minimum is raised to it.
    bar->SetParams(-5, 0, 99);
    EXPECT_EQ(bar->Position(), 0);
    Integer start, length;
    bar->ThumbExtent(start, length);
    // Grabs the thumb one pixel below its top edge. The move keeps that offset, so the target 200
    // - 17 - length + 1 sets the thumb right against the lower arrow, at the last position.
    SendMessage(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, start + 1));
    SendMessage(bar->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 200 - 17 - length + 1));
    SendMessage(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(8, 200 - 17 - length + 1));
    EXPECT_EQ(bar->Position(), 90);
    // Releasing the button reports the end of scrolling after the tracking codes.
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    EXPECT_NE(std::find(codes.begin(), codes.end(), SB_THUMBTRACK), codes.end());
    form.Hide();
}

}  // namespace
