// The owner-drawn list box on a headless form, input injected on the test clock: the selection
// kept inside the list, item geometry with separators, keyboard navigation, incremental search
// against the clock, mouse selection and hot items with hints, bad sizes, and its pixels.

#include "controls/editors/cxListBox.h"
#include "controls/core/cxImageList.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"
#include "tests/support/ReferenceImage.h"
#include "platform/win/Gdi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Drives a real list box on a shown form and checks its state after calls, injected keys, mouse
// moves and clock ticks. The small subclass makes base members callable from the tests, so search,
// scrolling and clipping can also be exercised directly, without messages. The fixture builds a
// fresh list for a test and logs its clicks, with the index current at that moment, into a shared
// vector that TakeEvents empties. Injected keys count only once the queue is pumped, which the Key
// helper does itself. Many tables of steps are cumulative: a step starts from the selection,
// search text or top index that the step before it left.
class TTestListBox : public TdxCustomListBox {
    QV_CLASS(TTestListBox, TdxCustomListBox)
    explicit TTestListBox(TComponent* AOwner) : TdxCustomListBox(AOwner) {}
    using TdxCustomListBox::IsItemTextClipped;
    using TdxCustomListBox::HandleScroll;
    using TdxCustomListBox::ProcessIncrementalSearchKey;
};

// A descendant whose layout refuses once after being armed: the first layout after that is
// the one the list does as its update ends.
class TRefusingLayoutListBox : public TdxCustomListBox {
    QV_CLASS(TRefusingLayoutListBox, TdxCustomListBox)
    explicit TRefusingLayoutListBox(TComponent* AOwner) : TdxCustomListBox(AOwner) {}
    // One-shot switch: the next layout clears it and then throws, so the layout after that one
    // succeeds again.
    bool armed = false;
    // Counts layouts begun, including the one that throws, so a baseline for comparison has to be
    // read after the refusal.
    int layouts = 0;

protected:
    // The inherited layout runs to its end before the exception leaves, so the geometry is already
    // computed when the caller sees the failure. The switch is cleared before the throw; otherwise
    // the layouts that follow would fail too.
    void CalculateLayout() override {
        ++layouts;
        TdxCustomListBox::CalculateLayout();
        if (!armed) return;
        armed = false;
        throw Exception(u"refused by the application");
    }
};

class cxListBoxTest : public TControlsFormTest {
protected:
    void SetUp() override {
        TControlsFormTest::SetUp();
        list = Child<TTestListBox>(form, Bounds(10, 10, 150, 100));
        // The handler reads the index when the click fires, so a logged "click 7" also proves that
        // the new selection was already stored by then.
        list->SetOnClick([this](TObject*) { events.push_back("click " + std::to_string(list->ItemIndex())); });
        ShowForm();
    }
    void Fill(std::initializer_list<const char16_t*> ACaptions) {
        for (const char16_t* caption : ACaptions) list->Add(caption);
        Pump();
    }
    void Key(WORD AKey) {
        InjectKeyStroke(AKey);
        Pump();
    }
    // Swapping hands over the log and leaves it empty, so a caller sees only what happened since
    // the previous call.
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> result;
        result.swap(events);
        return result;
    }

    TTestListBox* list = nullptr;
    std::vector<std::string> events;
};

TEST_F(cxListBoxTest, ItemIndexIsKeptBetweenMinusOneAndTheLastItem) {
    struct Case {
        Integer count;
        Integer value;
        Integer expected;
    } cases[] = {
        {0, 5, -1}, {0, -7, -1}, {0, 0, -1}, {3, 5, 2}, {3, 3, 2}, {3, 1, 1}, {3, -1, -1}, {3, -7, -1}, {3, -2, -1},
    };
    // The upper limit is the count minus one: with 3 items both 3 and 5 become 2. With no items
    // that limit is itself -1, which is why even 0 gives -1 there.
    for (const Case& c : cases) {
        list->Clear();
        for (Integer i = 0; i < c.count; ++i) list->Add(u"Item " + IntToStr(i));
        list->SetItemIndex(c.value);
        EXPECT_EQ(list->ItemIndex(), c.expected) << c.count << " items, set " << c.value;
    }
}

TEST_F(cxListBoxTest, ChangingTheSelectionClicksOnceAndDeselectingDoesNotScroll) {
    list->SetBorderStyle(cxcbsNone);
    list->SetHeight(48);  // three items of 16 visible
    for (Integer i = 0; i < 10; ++i) list->Add(u"Item " + IntToStr(i));
    Pump();
    // Drops whatever filling the list may have logged, so the comparison below covers only the
    // selection changes.
    TakeEvents();
    list->SetItemIndex(7);
    // With three rows showing, item 7 on the bottom row means rows 5, 6 and 7, hence a top index
    // of 5.
    EXPECT_EQ(list->TopIndex(), 5) << "the selected item is scrolled into view at the bottom";
    list->SetItemIndex(7);  // unchanged: nothing
    list->SetTopIndex(0);
    list->SetItemIndex(-1);
    EXPECT_EQ(list->TopIndex(), 0);
    list->SetItemIndex(25);
    // 25 is first cut to the last item, 9, which is then brought to the bottom row: 9 - 3 + 1 = 7.
    EXPECT_EQ(list->TopIndex(), 7);
    // Three entries for four SetItemIndex calls: repeating 7 logs nothing, and neither does moving
    // the top index. The last entry carries the clamped 9, not the requested 25.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"click 7", "click -1", "click 9"}));
    // The stored top index is read within the list and answers 0 once the list is empty.
    list->SetTopIndex(100);
    // The highest allowed top index is 10 items minus 3 visible rows, so 100 is read back as 7.
    EXPECT_EQ(list->TopIndex(), 7) << "the top index never leaves rows unused at the bottom";
    list->Clear();
    EXPECT_EQ(list->TopIndex(), 0);
    EXPECT_EQ(list->ItemIndex(), -1);
}

TEST_F(cxListBoxTest, ItemsStackFromTheTopIndexAndSeparatedItemsAreTaller) {
    list->SetBorderStyle(cxcbsNone);
    list->SetBounds(10, 10, 120, 200);
    list->Items()->Add(u"One");
    list->Items()->Add(u"Two", -1, true);
    list->Items()->Add(u"Three");
    list->Items()->Add(u"Four", -1, true);  // the last item never shows its separator
    Pump();
    const Integer separator = list->LookAndFeel()->Painter()->DropDownListBoxSeparatorSize();
    // The rectangles below have this height worked in, so the test stops here if the painter
    // answers another one. Item 1 is 16 + 8 = 24 tall and spans 16 to 40, which pushes item 2 down
    // to 40.
    ASSERT_EQ(separator, 8);
    struct Case {
        Integer index;
        TRect rect;
    } cases[] = {
        {0, {0, 0, 120, 16}}, {1, {0, 16, 120, 40}}, {2, {0, 40, 120, 56}}, {3, {0, 56, 120, 72}},
    };
    for (const Case& c : cases) EXPECT_EQ(list->ItemRect(c.index), c.rect) << c.index;

    struct Hit {
        TPoint point;
        Integer existOnly, anywhere;
    } hits[] = {
        {{5, 5}, 0, 0},      {{5, 31}, 1, 1},     {{5, 35}, -1, 4},  // the separator of item 1 is no item
        {{5, 71}, 3, 3},     {{5, 100}, -1, 4},   {{-1, 5}, -1, -1}, {{5, 250}, -1, -1},
    };
    // With the second argument false, a point inside the client area that hits no item answers the
    // count, 4, as at y = 35 in the band from 32 to 40 or at y = 100 below the last row. Points
    // outside the client area, such as x = -1 or y = 250 in a list 200 high, answer -1 either way.
    for (const Hit& h : hits) {
        EXPECT_EQ(list->ItemAtPos(h.point, true), h.existOnly) << h.point.X << "," << h.point.Y;
        EXPECT_EQ(list->ItemAtPos(h.point, false), h.anywhere) << h.point.X << "," << h.point.Y;
    }
    // Items above the top index have an empty rectangle at the client top.
    list->SetHeight(40);
    // Items 2 and 3 need 32 of the 40 pixels, so 2 is a permitted top index and is not pulled
    // back.
    list->SetTopIndex(2);
    Pump();
    EXPECT_EQ(list->TopIndex(), 2);
    const Integer right = 120 - GetSystemMetrics(SM_CXVSCROLL);  // the scroll bar has come
    EXPECT_EQ(list->ClientBounds().Right, right);
    EXPECT_EQ(list->ItemRect(0), (TRect{0, 0, right, 0}));
    EXPECT_EQ(list->ItemRect(2), (TRect{0, 0, right, 16}));
    EXPECT_EQ(list->ItemRect(3), (TRect{0, 16, right, 32}));
    // Sizes: the widest caption with the margins, the scroll bar and the border; the first items.
    list->SetBorderStyle(cxcbsDefault);
    const Integer border = list->LookAndFeel()->Painter()->BorderSize();
    ASSERT_EQ(border, 1) << "the ultra-flat border";
    const TSize size = list->CalculateContentSize(2);
    // The first item is 16 high, the second 24 with its separator, and the border adds one pixel
    // at the top and one at the bottom.
    EXPECT_EQ(size.cy, 16 + 24 + 2);
    // Only a lower bound is checked, because the caption's width depends on the font. The 4 stands
    // for the margins and the 2 for the left and right border.
    EXPECT_GT(size.cx, 4 + GetSystemMetrics(SM_CXVSCROLL) + 2);
}

TEST_F(cxListBoxTest, AnEmptyListAnswersNoItemAndTypingDoesNotSearch) {
    list->SetBorderStyle(cxcbsNone);
    EXPECT_EQ(list->TopIndex(), 0);
    EXPECT_EQ(list->ItemAtPos({5, 5}, true), -1);
    // The count is the answer for a point on no item, and here the count is 0. A caller has to
    // compare the result with the count before using it as an index.
    EXPECT_EQ(list->ItemAtPos({5, 5}, false), 0);
    Char key = u'a';
    EXPECT_FALSE(list->ProcessIncrementalSearchKey(key));
    EXPECT_EQ(list->SearchText(), u"");
    // The direct call above bypasses the message path; with the focus set, the same is checked for
    // real key strokes.
    list->SetFocus();
    Key(VK_DOWN);
    Key('A');
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(cxListBoxTest, ArrowsStopAtTheEndsUnlessNavigationLoops) {
    Fill({u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"});
    list->SetBorderStyle(cxcbsNone);
    list->SetHeight(48);
    list->SetFocus();
    Pump();
    struct Step {
        WORD key;
        bool ctrl;
        Integer expected;
    } steps[] = {
        {VK_DOWN, false, 0}, {VK_UP, false, 0},   {VK_END, false, 9},  {VK_DOWN, false, 9}, {VK_PRIOR, false, 6},
        {VK_PRIOR, false, 3}, {VK_PRIOR, false, 0}, {VK_NEXT, false, 3}, {VK_NEXT, true, 9}, {VK_PRIOR, true, 0},
        {VK_HOME, false, 0},
    };
    // The steps build on each other. A page is the three visible rows, so Page Up goes 9, 6, 3, 0,
    // while with Ctrl the page keys jump straight to the last or first item. Ctrl has to stay down
    // until Key has pumped the stroke, so it is released only afterwards.
    for (const Step& s : steps) {
        if (s.ctrl) InjectKey(VK_CONTROL, true);
        Key(s.key);
        if (s.ctrl) InjectKey(VK_CONTROL, false);
        EXPECT_EQ(list->ItemIndex(), s.expected) << "key " << s.key;
    }
    list->SetLoopedNavigation(true);
    // The last step left the selection on item 0, so Up has to wrap to 9 and the following Down
    // back to 0.
    Key(VK_UP);
    EXPECT_EQ(list->ItemIndex(), 9);
    Key(VK_DOWN);
    EXPECT_EQ(list->ItemIndex(), 0);
}

TEST_F(cxListBoxTest, TypedTextSearchesFromTheNextItemAndStartsAgainAfterASecond) {
    Fill({u"Apple", u"Brown", u"bread", u"Crab", u"Brake", u"rye"});
    list->SetFocus();
    Pump();
    struct Step {
        WORD key;
        UInt64 pauseBefore;
        Integer expected;
        const char16_t* searchText;
    } steps[] = {
        {'B', 0, 1, u"b"},      // the first caption starting with "b", whatever the case
        {'R', 300, 2, u"br"},   // "br" from the next item on: "bread"
        {'A', 999, 4, u"bra"},  // within a second of the last key: still one search
        {'R', 1001, 5, u"r"},   // after a pause the search starts again
        {'B', 2000, 1, u"b"},   // wrapping to the start of the list
    };
    // The pauses of 999 and 1001 lie on either side of the one-second limit, and the clock moves
    // before the key goes in. In the second step "Brown" also starts with "br", so landing on 2
    // proves that the search moves on from the selected item instead of testing it again.
    for (const Step& s : steps) {
        if (s.pauseBefore) Tick(s.pauseBefore);
        Key(s.key);
        EXPECT_EQ(list->ItemIndex(), s.expected) << char(s.key);
        EXPECT_EQ(list->SearchText(), s.searchText) << char(s.key);
    }
    // A navigation key ends the search.
    Key(VK_DOWN);
    EXPECT_EQ(list->SearchText(), u"");
}

TEST_F(cxListBoxTest, AKeyMatchingNothingIsNotConsumedAndSelectsNothing) {
    Fill({u"Apple", u"Brown"});
    Char key = u'z';
    // The key is passed by reference; returning false with the character unchanged leaves it for
    // the caller to handle further.
    EXPECT_FALSE(list->ProcessIncrementalSearchKey(key));
    EXPECT_EQ(key, u'z');
    EXPECT_EQ(list->ItemIndex(), -1);
    list->SetIncrementalSearch(false);
    // "Apple" would match this letter, so the refusal can only come from the search being switched
    // off.
    key = u'a';
    EXPECT_FALSE(list->ProcessIncrementalSearchKey(key));
    EXPECT_EQ(list->ItemIndex(), -1);
    Char control = u'\b';
    list->SetIncrementalSearch(true);
    EXPECT_FALSE(list->ProcessIncrementalSearchKey(control)) << "control characters never search";
}

TEST_F(cxListBoxTest, APressSelectsTheItemUnderThePointerAndClicksEveryTime) {
    list->SetBorderStyle(cxcbsNone);
    Fill({u"One", u"Two", u"Three"});
    TakeEvents();
    list->SetOnMouseDown([this](TObject*, TMouseButton, TShiftState, Integer, Integer) { events.push_back("down"); });
    list->SetOnMouseUp([this](TObject*, TMouseButton, TShiftState, Integer, Integer) { events.push_back("up"); });
    Press(list, {20, 20});
    Release(list, {20, 20});
    // A second is longer than the default double-click time of 500 ms, so the next press on the
    // same spot counts as a new single click.
    Tick(1000);
    Press(list, {20, 20});
    Release(list, {20, 20});
    Tick(1000);
    Press(list, {20, 90});  // below the items
    Release(list, {20, 90});
    // A press that changes the selection logs two clicks, one for the change and one for the press
    // itself; pressing the selected item again logs only the latter. The press at y = 90, below
    // three rows ending at 48, changes 1 to -1 and so again gives two. The mouse-down handler runs
    // before the clicks, the mouse-up handler after them.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"down", "click 1", "click 1", "up", "down", "click 1", "up", "down",
                                                      "click -1", "click -1", "up"}));
}

TEST_F(cxListBoxTest, TheHotItemFollowsThePointerAndAClippedCaptionShowsItsHint) {
    list->SetBorderStyle(cxcbsNone);
    list->SetWidth(80);
    Fill({u"Fits", u"A caption far too long to fit in the list"});
    TRect itemRect, textRect;
    EXPECT_FALSE(list->IsItemTextClipped(0, itemRect, textRect));
    // The item is 80 by 16, and the text area is that rectangle less 2 pixels on every side.
    EXPECT_EQ(textRect, (TRect{2, 2, 78, 14}));
    EXPECT_TRUE(list->IsItemTextClipped(1, itemRect, textRect));
    EXPECT_FALSE(list->IsItemTextClipped(2, itemRect, textRect)) << "no such item";
    list->SetShowHint(true);
    list->SetFocus();
    MoveTo(list, {10, 5});
    EXPECT_EQ(list->HotIndex(), 0);
    // The item is hot, but its caption fits, so it offers no hint; being hot and having a hint are
    // separate conditions.
    EXPECT_EQ(list->HintHelper()->HintableObject(), nullptr);
    MoveTo(list, {10, 20});
    EXPECT_EQ(list->HotIndex(), 1);
    EXPECT_EQ(list->HintHelper()->HintableObject(), list->Items()->Items(1));
    MoveTo(list, {10, 60});
    EXPECT_EQ(list->HotIndex(), -1);
    EXPECT_EQ(list->HintHelper()->HintableObject(), nullptr);
}

TEST_F(cxListBoxTest, BadSizesAreClampedAndTheListStillPaints) {
    Fill({u"One", u"Two"});
    list->SetItemHeight(-5);
    EXPECT_EQ(list->ItemHeight(), 0);
    // A height of 0 must not upset the count of visible rows: both items are reported, and the
    // repaint that follows has to cope with rows of no height.
    EXPECT_EQ(list->VisibleCount(), 2);
    list->Repaint();
    list->SetItemHeight(16);
    list->SetTopIndex(-3);
    EXPECT_EQ(list->TopIndex(), 0);
    // The call answers the item that was already last, and null when the list is empty, so its
    // result needs a check before use.
    EXPECT_EQ(list->Items()->AddSeparator(), list->Items()->Items(1));
    list->Clear();
    EXPECT_EQ(list->Items()->AddSeparator(), nullptr);
    list->Remove(nullptr);
    // Index 12 does not exist in the emptied list; the request has to leave the top index at 0.
    list->MakeVisible(12);
    EXPECT_EQ(list->TopIndex(), 0);
}

TEST_F(cxListBoxTest, SortedItemsGoWhereTheirCaptionBelongs) {
    list->Items()->Add(u"pear");
    list->Items()->Add(u"Apple");
    list->Items()->Add(u"apple");
    // Turning sorting on reorders the three items already present; the later ones are put in place
    // as they are added.
    list->SetSorted(true);
    list->Items()->Add(u"banana");
    list->Items()->Add(u"Zebra");
    std::vector<String> captions;
    for (Integer i = 0; i < list->Count(); ++i) captions.push_back(list->Items()->Items(i)->Caption());
    // The order compares character codes, so capitals come before small letters: "Zebra" stands
    // ahead of "apple".
    EXPECT_EQ(captions, (std::vector<String>{u"Apple", u"Zebra", u"apple", u"banana", u"pear"}));
    // Ignoring case, both "Apple" at 0 and "apple" at 2 match, and the first one is answered.
    EXPECT_EQ(list->Items()->IndexOfCaption(u"APPLE", false), 0);
    EXPECT_EQ(list->Items()->IndexOfCaption(u"APPLE", true), -1);
    TStringList strings;
    // The list serves merely as a convenient object pointer, to show that loading carries the
    // object along with its caption. Loading also replaces the five earlier items, leaving a count
    // of 1.
    strings.AddObject(u"x", list);
    list->Items()->LoadFromStrings(&strings);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Items()->IndexOfObject(list), 0);
}

TEST_F(cxListBoxTest, ALayoutRaisingAsAnUpdateEndsReachesTheCallerAndLaterChangesAreLaidOut) {
    auto* refusing = Child<TRefusingLayoutListBox>(form, Bounds(170, 10, 150, 100));
    TStringList strings;
    for (const char16_t* caption : {u"pear", u"apple"}) strings.Add(caption);
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"load from strings", [&] { refusing->Items()->LoadFromStrings(&strings); }},
        {"sort", [&] { refusing->SetSorted(true); }},
        {"clear the items", [&] { refusing->Items()->Clear(); }},
        {"clear the box", [&] { refusing->Clear(); }},
    };
    for (const Step& s : steps) {
        refusing->Add(u"fig");
        // Arming comes after the Add because adding lays the list out as well and would use up the
        // refusal before the step under test runs.
        refusing->armed = true;
        EXPECT_THROW(s.run(), Exception) << s.name;
        // The update lock has to be released even though the layout threw. A lock left behind
        // would hold back the layout of later changes, which the "plum" item then checks.
        EXPECT_FALSE(refusing->Items()->IsLocked()) << s.name;
        const int before = refusing->layouts;
        refusing->Add(u"plum");
        EXPECT_GT(refusing->layouts, before) << s.name;
    }
}

TEST_F(cxListBoxTest, ScrollRequestsMoveTheTopIndexWithinTheList) {
    list->SetBorderStyle(cxcbsNone);
    list->SetHeight(48);
    for (Integer i = 0; i < 10; ++i) list->Add(u"Item " + IntToStr(i));
    Pump();
    struct Step {
        WORD code;
        Integer position;
        Integer expected;
    } steps[] = {
        {SB_LINEDOWN, 0, 1}, {SB_PAGEDOWN, 0, 4}, {SB_BOTTOM, 0, 7}, {SB_LINEDOWN, 0, 7}, {SB_LINEUP, 0, 6},
        {SB_PAGEUP, 0, 3},   {SB_THUMBTRACK, 5, 5}, {SB_ENDSCROLL, 1, 5}, {SB_TOP, 0, 0}, {SB_LINEUP, 0, 0},
    };
    // Each step starts from the top index the last one left, with 10 - 3 = 7 as the limit: from 1
    // a page down gives 4, and a line down at 7 stays there. Ending a scroll ignores its position,
    // so 5 stays although 1 is passed.
    for (const Step& s : steps) {
        // HandleScroll writes the resulting position back through its reference, so it gets a copy
        // and the table keeps its input.
        Integer position = s.position;
        list->HandleScroll(sbVertical, s.code, position);
        EXPECT_EQ(list->TopIndex(), s.expected) << "code " << s.code;
        if (s.code != SB_ENDSCROLL) {
            EXPECT_EQ(position, s.expected) << "the answered position, code " << s.code;
        }
    }
    // While updates are locked nothing scrolls.
    list->BeginUpdate();
    Integer position = 0;
    list->HandleScroll(sbVertical, SB_LINEDOWN, position);
    list->EndUpdate();
    // Read after the update has ended, this shows that the request was dropped and not merely
    // postponed.
    EXPECT_EQ(list->TopIndex(), 0);
}

TEST_F(cxListBoxTest, TheClassIsRegisteredForStreamingWhileTheUnitIsStarted) {
    // The editors' start-up holds a registration of its own: take it out around the test.
    cxListBoxFinalization();
    EXPECT_THROW(FindClass(u"TdxCustomListBox"), Exception);
    // Two registrations need two removals: the class is still found after the first one below and
    // gone after the second.
    cxListBoxInitialization();
    cxListBoxInitialization();
    EXPECT_EQ(FindClass(u"TdxCustomListBox"), TdxCustomListBox::StaticClass());
    cxListBoxFinalization();
    EXPECT_EQ(FindClass(u"TdxCustomListBox"), TdxCustomListBox::StaticClass()) << "registrations are counted";
    cxListBoxFinalization();
    EXPECT_THROW(FindClass(u"TdxCustomListBox"), Exception);
    cxListBoxFinalization();  // one too many does nothing
    // Puts back the start-up registration removed at the top, so that tests running later in the
    // same process still find the class.
    cxListBoxInitialization();
    EXPECT_EQ(FindClass(u"TdxCustomListBox"), TdxCustomListBox::StaticClass());
}

TEST_F(cxListBoxTest, ItemsAreDrawnSelectedHotSeparatedAndWithTheirImage) {
    TcxImageList images(nullptr, 16, 16);
    TBitmap square;
    square.SetPixelFormat(pf24bit);
    square.SetSize(16, 16);
    square.Canvas()->Brush()->SetColor(clFuchsia);
    square.Canvas()->FillRect(TRect{0, 0, 16, 16});
    square.Canvas()->Brush()->SetColor(clGreen);
    square.Canvas()->FillRect(TRect{3, 3, 13, 13});
    // Fuchsia is the mask colour, so the 3-pixel frame becomes transparent and only the green
    // square of 10 by 10 pixels is drawn over the row's background.
    images.AddMasked(&square, clFuchsia);
    list->SetBounds(10, 10, 140, 110);
    list->SetImages(&images);
    list->SetItemHeight(20);
    list->Items()->Add(u"Normal", 0);
    list->Items()->Add(u"Selected", 0);
    list->Items()->Add(u"Hot, separated", -1, true);
    list->Items()->Add(u"Last");
    list->SetItemIndex(1);
    list->SetFocus();
    MoveTo(list, {30, 50});
    // With rows 20 high, y = 50 falls in the third one. The picture depends on that row being hot,
    // so a miss stops the test before the comparison.
    ASSERT_EQ(list->HotIndex(), 2);
    list->Repaint();
    Pump();
    HBITMAP shot = CaptureWindow(list->Handle());
    EXPECT_TRUE(MatchesReference(shot, "controls/editors/references/list-box-items.png"));
    DeleteObject(shot);
    // The image list is a local and is destroyed when this test body ends, before the fixture's
    // list box; detaching it keeps the box from holding a dangling pointer.
    list->SetImages(nullptr);
}

}  // namespace
