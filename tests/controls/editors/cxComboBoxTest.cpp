// The combo box and the drop-down protocol under it on a headless form, keys, mouse and wheel
// injected on the test clock: the events of a popup cycle in order, the keys and clicks that
// open and close the list and the reason each closes with, the list's size from its rows, the
// grip snapping to whole rows, the application's fixed-list settings and the drawing of an open
// list.

#include "controls/editors/cxDropDownEdit.h"
#include "controls/editors/cxCheckBox.h"
#include "controls/editors/cxFilterControlUtils.h"
#include "controls/editors/cxEditorsStartUp.h"
#include "platform/rtl/Filer.h"
#include "tests/controls/editors/FormStreamBytes.h"
#include "tests/controls/editors/TestEditor.h"
#include "tests/controls/editors/TextEditTestSupport.h"
#include "tests/support/ReferenceImage.h"
#include "platform/win/Focus.h"
#include "platform/win/Paint.h"
#include "platform/win/ScreenImage.h"
#include "platform/win/SysColors.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The array is indexed by the enum's numeric value, so its order must follow the declaration of
// TcxEditCloseUpReason, and a new reason needs its name added in the matching place. The names end
// up in the event log as "close crTab" and the like, and the tests compare those strings exactly.
const char* ReasonName(TcxEditCloseUpReason AReason) {
    static const char* const names[] = {"crUnknown", "crTab", "crClose", "crCancel", "crEnter"};
    return names[AReason];
}

// A standalone combo box with twelve items, fixed-list style and the focus, next to a plain text
// editor that serves as another place to click or focus. Handlers write into the inherited event
// log, which tests read through Count or empty through TakeEvents. Item indexes run one behind the
// month in the text: item 0 is "Month 1" and item 11 is "Month 12".
class cxComboBoxTest : public TTextEditFormTest {
protected:
    void SetUp() override {
        TTextEditFormTest::SetUp();
        cxEditorsStartUp();
        form->SetBounds(100, 100, 600, 500);
        combo = AddEdit<TcxComboBox>(20);
        for (Integer i = 1; i <= 12; ++i) combo->Properties()->Items()->Add(u"Month " + IntToStr(i));
        combo->Properties()->SetDropDownListStyle(lsFixedList);
        other = AddEdit<TcxTextEdit>(200);
        ShowForm();
        // Injected keys go to whichever control has the focus, so a test can start with a stroke
        // at once.
        Focus(combo);
    }
    // The list is closed and the queue drained while the form and the fixture still exist, because
    // the handlers installed by the tests capture the fixture and closing fires them.
    void TearDown() override {
        if (combo->DroppedDown()) combo->SetDroppedDown(false);
        Pump();
        TTextEditFormTest::TearDown();
    }

    // Logs the popup cycle's events next to OnChange and posting, in order.
    void WatchCycle() {
        // Calling this again replaces the handlers rather than doubling them: the key table calls
        // it on each pass and still counts a single close.
        TcxComboBoxProperties* p = combo->Properties();
        p->SetOnInitPopup([this](TObject*) { events.push_back("init"); });
        p->SetOnPopup([this](TObject*) { events.push_back("popup"); });
        p->SetOnFinalizePopup([this](TObject*) { events.push_back("finalize"); });
        // The reason is written into the entry itself, so one string comparison checks both that
        // the event came and why.
        p->SetOnClosePopup([this](TcxControl*, TcxEditCloseUpReason R) {
            events.push_back(std::string("close ") + ReasonName(R));
        });
        p->SetOnCloseUp([this](TObject*) { events.push_back("closeup"); });
        p->SetOnChange([this](TObject*) { events.push_back("change"); });
        combo->SetOnPostEditValue([this](TObject*) { events.push_back("post"); });
    }
    // Alt goes down before the key and comes up after it, so the key arrives with Alt held. The
    // queue is pumped once at the end, and a list that the key asked for is up when this returns.
    void StrokeAlt(WORD AKey) {
        InjectKey(VK_MENU, true);
        InjectKeyStroke(AKey);
        InjectKey(VK_MENU, false);
        Pump();
    }
    // Alt+Down toggles, so this needs a closed list and a focused combo box; called on an open
    // list it would close it. The ASSERT leaves only this method when it fails, and the calling
    // test runs on.
    void Open() {
        StrokeAlt(VK_DOWN);
        ASSERT_TRUE(combo->DroppedDown());
    }
    TcxComboBoxListBox* List() { return combo->ListBox(); }
    // The centre of a row of the open list, in screen coordinates.
    TPoint RowPoint(Integer AIndex) {
        TRect r;
        // The list answers in its own client coordinates, hence the conversion below. The list
        // must be open when this is called, because the result depends on where its window stands
        // at that moment.
        List()->Perform(LB_GETITEMRECT, WPARAM(AIndex), LPARAM(&r));
        return List()->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    }
    // The button's bounds come from the editor's view info in client coordinates, so the centre is
    // converted to the screen, where the mouse is injected.
    TPoint ButtonPoint() {
        const TRect b = combo->ViewInfo()->Buttons(0)->Bounds;
        return combo->ClientToScreen(TPoint{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2});
    }
    // The press is pumped before the release is injected, so whatever the press causes, such as a
    // list opening, has happened by the time the button comes up. The test clock is not advanced
    // here, so another press at the same point straight afterwards counts as a double click.
    void Click(TPoint screen) {
        InjectMouseMove(screen);
        InjectMouseButton(VK_LBUTTON, true, screen);
        Pump();
        InjectMouseButton(VK_LBUTTON, false, screen);
        Pump();
    }

    TcxComboBox* combo = nullptr;
    TcxTextEdit* other = nullptr;
};

// ---- One cycle

TEST_F(cxComboBoxTest, CycleLogsItsEventsInOrderAndChangeOnlyOnAChange) {
    // The item is set before the handlers are attached, so this assignment leaves no "change" at
    // the head of the log.
    combo->SetItemIndex(2);
    WatchCycle();
    Open();
    // Down moves the highlight from item 2 to item 3 and Enter takes it, which gives "Month 4".
    Stroke(VK_DOWN);
    Stroke(VK_RETURN);
    EXPECT_FALSE(combo->DroppedDown());
    // The order is the contract: the value changes while the popup is still initialised, then the
    // popup is finalised, and only then do the two closing events tell the application. A handler
    // of OnClosePopup or OnCloseUp can therefore read the new value.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"init", "popup", "change", "finalize", "close crEnter",
                                                      "closeup"}));
    EXPECT_EQ(combo->ItemIndex(), 3);
    EXPECT_EQ(combo->Text(), u"Month 4");

    // The same item again: a whole cycle without OnChange.
    Open();
    Stroke(VK_RETURN);
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"init", "popup", "finalize", "close crEnter", "closeup"}));
    EXPECT_EQ(combo->ItemIndex(), 3);
}

// A combo box whose binding records what is posted to it.
class TPostingComboBox : public TcxComboBox {
    QV_CLASS(TPostingComboBox, TcxComboBox)
    explicit TPostingComboBox(TComponent* AOwner) : TcxComboBox(AOwner) { InitializeEdit(); }
    // The cast holds because GetDataBindingClass below names the test binding as the class to
    // create.
    TTestEditDataBinding* Binding() const { return static_cast<TTestEditDataBinding*>(DataBinding()); }

protected:
    // Virtual calls made in the base class's constructor cannot reach this override. The
    // constructor above therefore calls InitializeEdit itself, at a point where such calls do
    // arrive here.
    TClass GetDataBindingClass() override { return TTestEditDataBinding::StaticClass(); }
};

TEST_F(cxComboBoxTest, ImmediatePostPostsBeforeCloseUp) {
    auto* posting = AddEdit<TPostingComboBox>(60);
    posting->Properties()->SetItems(combo->Properties()->Items());
    posting->Properties()->SetDropDownListStyle(lsFixedList);
    posting->SetItemIndex(0);
    Focus(posting);
    // The number of posted values is sampled inside OnCloseUp, because a count taken after the
    // cycle could not tell a post before the event from one after it.
    std::vector<std::size_t> storedAtCloseUp;
    posting->Properties()->SetOnCloseUp(
        [&storedAtCloseUp, posting](TObject*) { storedAtCloseUp.push_back(posting->Binding()->stored.size()); });
    struct TCase {
        bool immediatePost;
        std::size_t stored;
    };
    // Without ImmediatePost the chosen item changes the editor but nothing is posted; with it,
    // exactly one value has been stored by the time OnCloseUp fires.
    const TCase cases[] = {{false, 0}, {true, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.immediatePost);
        // Both records are emptied on each pass, so the counts below belong to a single cycle.
        posting->Binding()->stored.clear();
        storedAtCloseUp.clear();
        posting->Properties()->SetImmediatePost(c.immediatePost);
        StrokeAlt(VK_DOWN);
        ASSERT_TRUE(posting->DroppedDown());
        Stroke(VK_DOWN);
        Stroke(VK_RETURN);
        // This has to stop the test when it fails, since the next line reads the first element.
        ASSERT_EQ(storedAtCloseUp.size(), 1u);
        EXPECT_EQ(storedAtCloseUp[0], c.stored) << "posted before OnCloseUp";
        EXPECT_EQ(posting->Binding()->stored.size(), c.stored);
    }
    // Starting at item 0, each of the two passes steps down one row and takes it, so the index
    // goes 0, 1, 2. The item moves whether or not it is posted.
    EXPECT_EQ(posting->ItemIndex(), 2);
}

// A cycle reports one reason. The first close ends it with crTab; the second call follows without
// a pump in between and neither fires the event again nor overwrites the stored reason.
TEST_F(cxComboBoxTest, FirstReasonOfACycleWins) {
    WatchCycle();
    // Without this setting a Tab on an open list is reported as crUnknown, as the key table shows,
    // so the test switches it on to get crTab.
    combo->Properties()->SetPostPopupValueOnTab(true);
    Open();
    combo->CloseUpByUser(crTab);
    combo->CloseUp(crEnter);
    EXPECT_EQ(Count("close crTab"), 1);
    EXPECT_EQ(Count("close crEnter"), 0);
    EXPECT_EQ(combo->CloseUpReason(), crTab);
}

TEST_F(cxComboBoxTest, OpeningTwiceBeforeTheDeferredShowOpensOnce) {
    WatchCycle();
    // Opening is deferred: the call initialises the popup and leaves the showing to the message
    // queue. The second call arrives while the first is still waiting and must neither initialise
    // again nor queue another showing.
    combo->SetDroppedDown(true);
    combo->SetDroppedDown(true);
    Pump();
    EXPECT_TRUE(combo->DroppedDown());
    EXPECT_EQ(Count("init"), 1);
    EXPECT_EQ(Count("popup"), 1);
}

TEST_F(cxComboBoxTest, InvisibleEditorNeverOpens) {
    WatchCycle();
    combo->SetVisible(false);
    Pump();
    // The request itself raises no error on a hidden editor. The pump that follows gives a
    // deferred showing its chance, so the checks do not pass merely because nothing has run yet.
    combo->SetDroppedDown(true);
    Pump();
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(Count("popup"), 0);
}

// OnInitPopup runs inside SetDroppedDown and not in the deferred part, so its exception reaches
// the caller. The failed attempt must not leave the popup marked as initialised, or the next
// attempt would skip the initialisation.
TEST_F(cxComboBoxTest, FailingInitPopupLeavesThePopupClosedAndUninitialised) {
    bool fail = true;
    combo->Properties()->SetOnInitPopup([&fail](TObject*) {
        if (fail) throw Exception(u"no list now");
    });
    EXPECT_THROW(combo->SetDroppedDown(true), Exception);
    Pump();
    EXPECT_FALSE(combo->DroppedDown());
    // The handler holds the flag by reference, so clearing it lets the same handler succeed on the
    // second attempt.
    fail = false;
    // The counter is attached only after the failed attempt, so it counts the finalising of the
    // second cycle alone.
    Integer finalized = 0;
    combo->Properties()->SetOnFinalizePopup([&finalized](TObject*) { ++finalized; });
    combo->SetDroppedDown(true);
    Pump();
    EXPECT_TRUE(combo->DroppedDown()) << "the next attempt initialises again";
    // Closing finalises at once, without a pump. It is also done before the end of the test
    // because the handlers refer to its local variables.
    combo->SetDroppedDown(false);
    EXPECT_EQ(finalized, 1);
}

TEST_F(cxComboBoxTest, EmptyItemsNeverShowThePopup) {
    combo->Properties()->Items()->Clear();
    WatchCycle();
    // StrokeAlt is used in place of Open, which asserts that the list came up.
    StrokeAlt(VK_DOWN);
    EXPECT_FALSE(combo->DroppedDown());
    // The cycle is bracketed even when it cannot show.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"init", "finalize"}));
}

// ---- Keys

TEST_F(cxComboBoxTest, KeyTable) {
    // One row of the key table: the state to set up, the key to press and what must hold
    // afterwards. The editor starts at item 2 and an open list highlights item 5, so the final
    // index tells the outcome: 5 means the highlight was taken, 2 that the value was kept, and 0
    // that the typed letter found "Month 1".
    struct TCase {
        const char* what;
        bool openFirst;
        bool postOnTab;
        bool refuseEditing;
        WORD key;
        bool alt;
        bool openAfter;
        const char* reason;  // the reason OnClosePopup reports; nullptr: none
        Integer itemIndex;   // after the key; the list highlights 5 when it was open
    };
    const TCase cases[] = {
        {"Alt+Down opens", false, false, false, VK_DOWN, true, true, nullptr, 2},
        {"Alt+Up opens", false, false, false, VK_UP, true, true, nullptr, 2},
        {"F4 opens", false, false, false, VK_F4, false, true, nullptr, 2},
        {"Alt+F4 does not open", false, false, false, VK_F4, true, false, nullptr, 2},
        {"Alt+Down closes, taking the item", true, false, false, VK_DOWN, true, false, "crClose", 5},
        {"Alt+Up closes, taking the item", true, false, false, VK_UP, true, false, "crClose", 5},
        {"F4 closes, taking the item", true, false, false, VK_F4, false, false, "crClose", 5},
        {"Enter takes the item", true, false, false, VK_RETURN, false, false, "crEnter", 5},
        {"Enter refused by OnEditing cancels", true, false, true, VK_RETURN, false, false, "crCancel", 2},
        {"Esc cancels", true, false, false, VK_ESCAPE, false, false, "crCancel", 2},
        {"Tab with PostPopupValueOnTab takes the item", true, true, false, VK_TAB, false, false, "crTab", 5},
        {"Tab without it leaves the value", true, false, false, VK_TAB, false, false, "crUnknown", 2},
        {"a typed letter opens, the search finding the first item", false, false, false, 'M', false, true, nullptr,
         0},
    };
    // Alt+F4 is the form's: it stays open for the rest of the table.
    form->SetOnCloseQuery([](TObject*, bool& CanClose) { CanClose = false; });
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // From the second pass on, the handlers of the pass before are still attached, so this can
        // log a "change"; the log is emptied before the key is sent.
        combo->SetItemIndex(2);
        combo->Properties()->SetPostPopupValueOnTab(c.postOnTab);
        combo->SetOnEditing(nullptr);
        // A Tab in an earlier pass can have moved the focus, so the combo box takes it back each
        // time.
        Focus(combo);
        WatchCycle();
        if (c.openFirst) {
            Open();
            // This moves only the highlight in the list. ItemIndex stays at 2 until a key takes
            // the item, which is what the Esc row relies on.
            combo->SetSelectedItem(5);
            Pump();
        }
        // The refusal is installed after the list is open, so it meets only the key under test and
        // not the opening.
        if (c.refuseEditing) combo->SetOnEditing([](TObject*, bool& CanEdit) { CanEdit = false; });
        // Drops what the set-up logged, including the opening, so the counts below belong to the
        // key.
        TakeEvents();
        if (c.alt)
            StrokeAlt(c.key);
        else
            Stroke(c.key);
        EXPECT_EQ(combo->DroppedDown(), c.openAfter);
        EXPECT_EQ(combo->ItemIndex(), c.itemIndex);
        const std::string closed = c.reason ? std::string("close ") + c.reason : std::string();
        // Rows without a reason are those where nothing is open beforehand, so they check that no
        // list was closed at all. "closeup" is the entry of OnCloseUp, which is a different event
        // from the "close ..." entries of OnClosePopup.
        if (c.reason)
            EXPECT_EQ(Count(closed), 1);
        else
            EXPECT_EQ(Count("closeup"), 0);
        // The list must be closed again before the next pass, because Open would otherwise toggle
        // it shut.
        if (combo->DroppedDown()) combo->SetDroppedDown(false);
        combo->SetOnEditing(nullptr);
        Pump();
    }
}

TEST_F(cxComboBoxTest, EscWhileOpenDoesNotRevertTheEditor) {
    combo->SetItemIndex(1);
    Focus(combo);
    // The free-text style is needed here: the typed text has to be something Esc could revert,
    // which a list holding only its own items would not give.
    combo->Properties()->SetDropDownListStyle(lsEditList);
    Type(u"Mon");
    // The text is read back rather than taken to be "Mon", since an incremental search may have
    // extended it.
    const String typed = combo->Text();
    ASSERT_TRUE(combo->DroppedDown()) << "typing opened the list";
    Stroke(VK_ESCAPE);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->Text(), typed) << "the Esc that closed the list reverts nothing";
}

// ---- Mouse

TEST_F(cxComboBoxTest, MouseTable) {
    // The steps build on one another: the value starts at item 0, becomes 4 when a row is clicked,
    // and must still be 4 after the last step. Reordering them changes what the later checks mean.
    WatchCycle();
    // The button opens.
    combo->SetItemIndex(0);
    Click(ButtonPoint());
    ASSERT_TRUE(combo->DroppedDown()) << "the button";

    // A release over an item takes it.
    InjectMouseMove(RowPoint(4));
    Pump();
    // The opening click and the mouse move are dropped from the log, so that the count below sees
    // the closing alone.
    TakeEvents();
    InjectMouseButton(VK_LBUTTON, true, RowPoint(4));
    Pump();
    InjectMouseButton(VK_LBUTTON, false, RowPoint(4));
    Pump();
    EXPECT_FALSE(combo->DroppedDown()) << "release over an item";
    EXPECT_EQ(combo->ItemIndex(), 4);
    // Taking an item with the mouse reports the same reason as taking it with Enter.
    EXPECT_EQ(Count("close crEnter"), 1);

    // A click into the text of a fixed list opens it.
    const TPoint text = combo->ClientToScreen(TPoint{20, 10});
    Click(text);
    EXPECT_TRUE(combo->DroppedDown()) << "text of a fixed list";

    // A click outside closes without taking the highlight.
    combo->SetSelectedItem(7);
    TakeEvents();
    // The click lands on the other editor, outside both the combo box and its list.
    Click(other->ClientToScreen(TPoint{5, 5}));
    EXPECT_FALSE(combo->DroppedDown()) << "click outside";
    EXPECT_EQ(combo->ItemIndex(), 4);
    EXPECT_EQ(Count("close crUnknown"), 1);
    EXPECT_EQ(Count("change"), 0);
}

TEST_F(cxComboBoxTest, ClickIntoTheTextOfAnEditListDoesNotOpen) {
    combo->Properties()->SetDropDownListStyle(lsEditList);
    // The point is the one used for the fixed list in the mouse table, so the list style is the
    // only thing that makes the difference.
    Click(combo->ClientToScreen(TPoint{20, 10}));
    EXPECT_FALSE(combo->DroppedDown());
}

// One press spans two windows: the button goes down over the editor and comes up over a row of the
// list, so the list has to track a press it never received itself.
TEST_F(cxComboBoxTest, PressOnTheEditorDraggedIntoTheListSelectsWhereItIsReleased) {
    combo->SetItemIndex(0);
    WatchCycle();
    const TPoint text = combo->ClientToScreen(TPoint{20, 10});
    InjectMouseMove(text);
    InjectMouseButton(VK_LBUTTON, true, text);
    Pump();
    // The list must already open on the press. The rows have no place on the screen before that,
    // and RowPoint is asked for them next.
    ASSERT_TRUE(combo->DroppedDown());
    // The pointer passes over row 3 before it reaches row 6, so the highlight has to follow the
    // drag and not stay on the first row it entered.
    InjectMouseMove(RowPoint(3));
    Pump();
    InjectMouseMove(RowPoint(6));
    Pump();
    InjectMouseButton(VK_LBUTTON, false, RowPoint(6));
    Pump();
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 6);
    EXPECT_EQ(Count("close crEnter"), 1);
}

TEST_F(cxComboBoxTest, DeactivationClosesWithoutTakingTheItem) {
    combo->SetItemIndex(0);
    WatchCycle();
    Open();
    // The highlight stands at 9 while the value is 0, so the index checked below shows whether
    // losing the activation took the item.
    combo->SetSelectedItem(9);
    TakeEvents();
    DeactivateApplication();
    Pump();
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(Count("close crUnknown"), 1);
}

TEST_F(cxComboBoxTest, WheelOverTheOpenListScrollsTheListNotTheValue) {
    combo->SetItemIndex(0);
    Open();
    // The list shows 8 of its 12 rows, which leaves room to scroll. A negative wheel delta turns
    // towards the user and moves the list down, so the top index must grow.
    const Integer topBefore = Integer(List()->Perform(LB_GETTOPINDEX, 0, 0));
    InjectMouseWheel(-WHEEL_DELTA, RowPoint(2));
    Pump();
    EXPECT_GT(Integer(List()->Perform(LB_GETTOPINDEX, 0, 0)), topBefore);
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_TRUE(combo->DroppedDown());
}

// ---- The application's settings

TEST_F(cxComboBoxTest, FixedListItemIndexFiresChangeOnlyWhenTheItemDiffers) {
    WatchCycle();
    struct TCase {
        Integer set;
        Integer expected;
        Integer changes;
        const char* text;
    };
    // Each row starts from the value the one before it left. Setting 3 again changes nothing and
    // fires nothing; 12 is one past the last item and is ignored, leaving 11; -1 is valid and
    // clears the text, firing once.
    const TCase cases[] = {{3, 3, 1, "Month 4"}, {3, 3, 0, "Month 4"}, {11, 11, 1, "Month 12"},
                           {12, 11, 0, "Month 12"}, {-1, -1, 1, ""}, {-1, -1, 0, ""}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.set);
        TakeEvents();
        combo->SetItemIndex(c.set);
        EXPECT_EQ(combo->ItemIndex(), c.expected);
        EXPECT_EQ(Count("change"), c.changes);
        // The expected text is widened character by character to UTF-16, which is right only for
        // ASCII. A row with other characters would need a char16_t literal.
        EXPECT_EQ(combo->Text(), String(std::u16string(c.text, c.text + std::char_traits<char>::length(c.text))));
    }
}

TEST_F(cxComboBoxTest, FixedListRefusesTextThatIsNoItem) {
    combo->SetItemIndex(0);
    Focus(combo);
    // The typed text is itself an item, so the box may hold it.
    Type(u"Month 1");
    EXPECT_TRUE(combo->Properties()->Items()->IndexOf(combo->Text()) >= 0);
    // The list that typing can open is closed first, so the next letter is typed into a closed
    // box.
    combo->SetDroppedDown(false);
    // No item begins with x. The check asks only that the text is still one of the items, not
    // which one.
    Type(u"x");
    EXPECT_GE(combo->Properties()->Items()->IndexOf(combo->Text()), 0) << "a fixed list holds only its items";
}

TEST_F(cxComboBoxTest, TheApplicationsFixedListStreamsAndComesBack) {
    // A form holding a fixed-list combo box, as the application's forms do.
    TMemoryStream stream;
    {
        // The source form lives in its own scope and is gone before the stream is read, so the
        // copy can get its state from the bytes alone.
        std::unique_ptr<TForm> source(new TForm(nullptr));
        auto* period = new TcxComboBox(source.get());
        period->SetName(u"Period");
        period->SetParent(source.get());
        period->Properties()->SetItems(combo->Properties()->Items());
        period->Properties()->SetDropDownListStyle(lsFixedList);
        // A row count other than the default of 8, since properties at their default are left out
        // of the stream and would prove nothing when read back.
        period->Properties()->SetDropDownRows(12);
        period->SetItemIndex(7);
        WriteComponentToStream(stream, source.get());
    }
    const std::string bytes = FormStreamBytes(stream);
    EXPECT_NE(bytes.find(FormStreamName("lsFixedList")), std::string::npos);
    EXPECT_NE(bytes.find(FormStreamName("Month 12")), std::string::npos);
    EXPECT_EQ(bytes.find(FormStreamName("Revertable")), std::string::npos) << "defaults are not stored";
    // Properties are read back in the order they were written, and an index is refused when the
    // list has no such item. The items therefore have to precede ItemIndex for item 7 to be found
    // on loading.
    EXPECT_LT(bytes.find(FormStreamName("Properties.Items")), bytes.find(FormStreamName("ItemIndex")));
    // Writing leaves the position at the end of the stream, so it is rewound before reading.
    stream.SetPosition(0);
    std::unique_ptr<TForm> target(new TForm(nullptr));
    ReadComponentFromStream(stream, target.get());
    auto* copy = dynamic_cast<TcxComboBox*>(target->FindComponent(u"Period"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Properties()->DropDownListStyle(), lsFixedList);
    EXPECT_EQ(copy->Properties()->DropDownRows(), 12);
    EXPECT_EQ(copy->Properties()->Items()->Count(), 12);
    EXPECT_EQ(copy->ItemIndex(), 7);
    EXPECT_EQ(copy->Text(), u"Month 8");
}

// ---- Settings and bad input

TEST_F(cxComboBoxTest, PopupSizeSettingsAreClamped) {
    TcxComboBoxProperties* p = combo->Properties();
    struct TCase {
        const char* what;
        Integer rows;
        Integer expectedRows;
    };
    // The value is set to 8 before each row, so "ignored" shows as 8 kept, while 1 is the smallest
    // count that is taken.
    const TCase rowCases[] = {{"0 ignored", 0, 8}, {"negative ignored", -3, 8}, {"1 taken", 1, 1}, {"20 taken", 20, 20}};
    for (const TCase& c : rowCases) {
        SCOPED_TRACE(c.what);
        p->SetDropDownRows(8);
        p->SetDropDownRows(c.rows);
        EXPECT_EQ(p->DropDownRows(), c.expectedRows);
    }
    p->SetPopupMinWidth(-5);
    EXPECT_EQ(p->PopupMinWidth(), 0);
    p->SetPopupMinHeight(-5);
    EXPECT_EQ(p->PopupMinHeight(), 0);
    p->SetPopupWidth(-10);
    EXPECT_EQ(p->PopupWidth(), 0) << "0 keeps the editor's width";
    p->SetPopupMinWidth(100);
    // A width of 40 lies under the minimum of 100 set just before and is raised to it.
    p->SetPopupWidth(40);
    EXPECT_EQ(p->PopupWidth(), 100);
    // 0 is exempt from the minimum, which is still 100 here, because it stands for the editor's
    // own width and not for a size.
    p->SetPopupWidth(0);
    EXPECT_EQ(p->PopupWidth(), 0);
    p->SetPopupMinHeight(120);
    p->SetPopupHeight(-1);
    EXPECT_EQ(p->PopupHeight(), 120);
    // The height is left low on purpose, 50 against a minimum of 120, and then the minimum goes up
    // to 200. The setter of the minimum has to raise the stored height itself, since
    // SetPopupHeight is not called again.
    p->SetPopupHeight(50);
    p->SetPopupMinHeight(200);
    EXPECT_EQ(p->PopupHeight(), 200) << "a new minimum raises the height";
}

TEST_F(cxComboBoxTest, AssignCopiesThePopupEventsButNotFinalizePopup) {
    TcxComboBoxProperties* p = combo->Properties();
    // The handlers do nothing; the test only asks whether the copy has one, by converting it to
    // bool.
    p->SetOnInitPopup([](TObject*) {});
    p->SetOnPopup([](TObject*) {});
    p->SetOnCloseUp([](TObject*) {});
    p->SetOnCloseQuery([](TObject*, bool&) {});
    p->SetOnClosePopup([](TcxControl*, TcxEditCloseUpReason) {});
    p->SetOnFinalizePopup([](TObject*) {});
    p->SetDropDownRows(5);
    p->SetRevertable(true);
    p->SetPostPopupValueOnTab(true);
    // The target is a properties object without an owner, so Assign has to work with no editor
    // behind it.
    TcxComboBoxProperties copy(nullptr);
    copy.Assign(p);
    EXPECT_TRUE(bool(copy.OnInitPopup()));
    EXPECT_TRUE(bool(copy.OnPopup()));
    EXPECT_TRUE(bool(copy.OnCloseUp()));
    EXPECT_TRUE(bool(copy.OnCloseQuery()));
    EXPECT_TRUE(bool(copy.OnClosePopup()));
    // The exception among the popup events: whoever copies properties and needs OnFinalizePopup
    // has to set it again on the copy.
    EXPECT_FALSE(bool(copy.OnFinalizePopup()));
    EXPECT_EQ(copy.DropDownRows(), 5);
    EXPECT_EQ(copy.DropDownListStyle(), lsFixedList);
    EXPECT_TRUE(copy.Revertable());
    EXPECT_TRUE(copy.PostPopupValueOnTab());
    // The twelve items from SetUp come along with the scalar settings.
    EXPECT_EQ(copy.Items()->Count(), 12);
}

TEST_F(cxComboBoxTest, ListStyleSelectsTheEditingStyle) {
    struct TCase {
        TcxEditDropDownListStyle style;
        TcxEditEditingStyle editing;
        bool dropDownOnClick;
    };
    // The three list styles map to three editing styles, and lsFixedList is the one that drops
    // down on a click into the text. The mouse tests depend on that last column.
    const TCase cases[] = {{lsEditFixedList, esEditList, false}, {lsEditList, esEdit, false},
                           {lsFixedList, esFixedList, true}};
    for (const TCase& c : cases) {
        combo->Properties()->SetDropDownListStyle(c.style);
        EXPECT_EQ(combo->Properties()->ResolveEditingStyle(), c.editing);
        EXPECT_EQ(combo->Properties()->DropDownOnClick(), c.dropDownOnClick);
    }
}

// ---- Geometry

TEST_F(cxComboBoxTest, ListIsAsHighAsItsRowsAndAsWideAsItsWidestItem) {
    struct TCase {
        const char* what;
        Integer items;
        Integer rows;
        Integer shownRows;
        bool verticalBar;
    };
    // The rows shown are the smaller of the item count and DropDownRows, and a vertical bar is
    // needed only when items are left over. Eight items in eight rows is the boundary: full, but
    // without a bar.
    const TCase cases[] = {{"3 items, 8 rows", 3, 8, 3, false},
                           {"12 items, 8 rows", 12, 8, 8, true},
                           {"8 items, 8 rows", 8, 8, 8, false},
                           {"12 items, 1 row", 12, 1, 1, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TStrings* items = combo->Properties()->Items();
        items->Clear();
        // Item 1 is the widest. With a single row shown it is out of sight, yet the list must
        // still be wide enough for it, so the width is measured over the items and not over the
        // visible rows.
        for (Integer i = 0; i < c.items; ++i) items->Add(i == 1 ? u"A much longer item than the others" : u"Item");
        combo->Properties()->SetDropDownRows(c.rows);
        Open();
        const Integer rowHeight = List()->GetItemHeight(0);
        EXPECT_EQ(List()->Height(), c.shownRows * rowHeight);
        // The list adds 4 pixels to the width of its widest item; the vertical bar, where there is
        // one, comes on top of that.
        const Integer widest = List()->GetItemWidth(1) + 4;
        const TSize preferred = combo->LookupData()->GetVisualAreaPreferredSize(0, 0);
        EXPECT_EQ(preferred.cx, widest + (c.verticalBar ? GetSystemMetrics(SM_CXVSCROLL) : 0));
        EXPECT_EQ(preferred.cy, c.shownRows * rowHeight);
        // What the popup window adds around the list is measured from the open window, so the
        // check does not depend on the border style.
        const Integer extent = combo->PopupWindow()->Width() - List()->Width();
        // The popup is as wide as its content asks for, but not narrower than the editor. With an
        // editor of 200 pixels, content of 120 still gives 200 and content of 260 gives 260.
        EXPECT_EQ(combo->PopupWindow()->Width(), std::max(combo->GetPopupOwnerRect().Width(), preferred.cx + extent));
        combo->SetDroppedDown(false);
        // The closing is pumped through before the next pass clears the items of the list.
        Pump();
    }
}

TEST_F(cxComboBoxTest, ListWiderThanTheEditorButNarrowerThanTheWorkAreaGetsNoHorizontalBar) {
    TStrings* items = combo->Properties()->Items();
    items->Clear();
    items->Add(u"An item a good deal wider than the two hundred pixels of the editor itself");
    items->Add(u"Short");
    Open();
    const Integer rowHeight = List()->GetItemHeight(0);
    // A horizontal bar would take height from the list or add to it, so exactly two rows of height
    // show that none was made room for.
    EXPECT_EQ(List()->Height(), 2 * rowHeight) << "no horizontal bar row";
    EXPECT_GT(combo->PopupWindow()->Width(), combo->Width());
}

TEST_F(cxComboBoxTest, GripSnapsTheListToWholeRows) {
    combo->Properties()->SetDropDownSizeable(true);
    Open();
    const Integer rowHeight = List()->GetItemHeight(0);
    const TSize start{List()->Width(), List()->Height()};
    ASSERT_EQ(start.cy, 8 * rowHeight);
    struct TCase {
        const char* what;
        Integer dy;
        Integer rows;
    };
    // With rows of 16 pixels, say, the list starts at 128. Asking for 136 gives 128, 146 gives 144
    // (nine rows), 160 stays 160, 120 goes back to 128, and a request below zero ends at 16, since
    // one row is the least.
    const TCase cases[] = {{"half a row down keeps the height", rowHeight / 2, 8},
                           {"a row and a bit down adds one row", rowHeight + 2, 9},
                           {"exactly two rows down adds two", 2 * rowHeight, 10},
                           {"half a row up rounds up to the row", -rowHeight / 2, 8},
                           {"far up keeps one row", -20 * rowHeight, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The size goes in as the one the drag asks for and comes back as the one to use; both
        // directions go through the same variable.
        TSize size{start.cx, start.cy + c.dy};
        EXPECT_TRUE(combo->LookupData()->CanResizeVisualArea(size, 2000, 2000));
        EXPECT_EQ(size.cy, c.rows * rowHeight);
    }
    // The room above or below stops a drag.
    TSize size{start.cx, start.cy + 5 * rowHeight};
    // The drag asks for 13 rows, but the room holds 9 rows and 3 pixels. The spare pixels do not
    // make a row, so the height ends at 9 whole rows.
    combo->LookupData()->CanResizeVisualArea(size, 9 * rowHeight + 3, 2000);
    EXPECT_EQ(size.cy, 9 * rowHeight);
}

TEST_F(cxComboBoxTest, SizeablePopupHasThePanelWithTheGrip) {
    combo->Properties()->SetDropDownSizeable(true);
    Open();
    EXPECT_TRUE(combo->PopupWindow()->SysPanelStyle());
    EXPECT_FALSE(IsRectEmpty(&combo->PopupWindow()->ViewInfo()->SizeGripRect));
    // The setting is changed with the popup closed and looked at after it has opened again.
    combo->SetDroppedDown(false);
    combo->Properties()->SetDropDownSizeable(false);
    Open();
    EXPECT_FALSE(combo->PopupWindow()->SysPanelStyle());
}

// ---- Edge cases of the combo box

TEST_F(cxComboBoxTest, DoubleClickOnARevertableComboStepsAndWraps) {
    combo->Properties()->SetRevertable(true);
    // In this style a click into the text does not open the list, so the double click reaches the
    // editor without a popup in between.
    combo->Properties()->SetDropDownListStyle(lsEditList);
    struct TCase {
        Integer from;
        Integer to;
    };
    // The last row goes from item 11, the end of the list, round to item 0.
    const TCase cases[] = {{0, 1}, {5, 6}, {11, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.from);
        combo->SetItemIndex(c.from);
        const TPoint text = combo->ClientToScreen(TPoint{20, 10});
        // This is the first half of the double click. The second press is injected by hand right
        // after it, with no time passing on the test clock, so the two join.
        Click(text);
        InjectMouseButton(VK_LBUTTON, true, text);
        Pump();
        InjectMouseButton(VK_LBUTTON, false, text);
        Pump();
        EXPECT_FALSE(combo->DroppedDown());
        EXPECT_EQ(combo->ItemIndex(), c.to);
        // Moves the clock past the double-click time; otherwise the first click of the next pass
        // could be joined to this pair.
        Tick(1000);
    }
}

TEST_F(cxComboBoxTest, TypingTheCurrentItemsTextInEditStyleDoesNotMoveTheList) {
    combo->Properties()->SetDropDownListStyle(lsEditList);
    // Item 9 is "Month 10". The text typed below is in lower case, so finding it again has to
    // ignore case, and on the way it passes "month 1", which names item 0. The highlight is
    // checked once the text is complete.
    combo->SetItemIndex(9);
    Open();
    combo->SelectAll();
    Type(u"month 10");
    EXPECT_EQ(combo->SelectedItem(), 9);
}

// Keys that change the text of a closed combo box move ItemIndex to the item the text now
// names, or to -1 when it names none.
TEST_F(cxComboBoxTest, TypingBackspaceAndDeleteMoveItemIndexToTheMatchingItem) {
    // One step of a typing session: what to press, and the text and index that must result. The
    // press is kept as a function so that typing, repeated strokes and mixed keys fit in one
    // table.
    struct Step {
        const char* keys;
        std::function<void()> press;
        const char16_t* text;
        Integer itemIndex;
    };
    // These build the actions of the table. The text is captured as a pointer, which is fine for
    // the string literals used here but not for a buffer that goes away before the step runs.
    auto type = [this](const char16_t* AText) { return [this, AText] { Type(AText); }; };
    auto stroke = [this](WORD AKey, Integer ATimes = 1) {
        return [this, AKey, ATimes] {
            for (Integer i = 0; i < ATimes; ++i) Stroke(AKey);
        };
    };
    // The steps share one text and one caret. "Month 1" plus 2 names item 11, and Backspace leads
    // back to item 0. After Home and Delete the caret is at the front, so M restores "Month 11"
    // and the caret stands behind the M; five deletes then remove "onth " and leave "M11", which
    // names no item.
    const Step steps[] = {
        {"type x over Month 3", type(u"x"), u"x", -1},
        {"Backspace", stroke(VK_BACK), u"", -1},
        {"type Month 1", type(u"Month 1"), u"Month 1", 0},
        {"type 2", type(u"2"), u"Month 12", 11},
        {"Backspace", stroke(VK_BACK), u"Month 1", 0},
        {"type 1", type(u"1"), u"Month 11", 10},
        {"Home, Delete", [this] { Stroke(VK_HOME); Stroke(VK_DELETE); }, u"onth 11", -1},
        {"type M", type(u"M"), u"Month 11", 10},
        {"Delete five times", stroke(VK_DELETE, 5), u"M11", -1},
    };
    combo->Properties()->SetDropDownListStyle(lsEditList);
    // Typing would otherwise open the list, and this test is about the closed box.
    combo->Properties()->SetImmediateDropDownWhenKeyPressed(false);
    combo->SetItemIndex(2);
    Focus(other);
    Focus(combo);
    // With the whole text selected, the first letter typed replaces "Month 3" instead of joining
    // it.
    combo->SelectAll();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        step.press();
        EXPECT_FALSE(combo->DroppedDown());
        EXPECT_EQ(combo->Text(), String(step.text));
        EXPECT_EQ(combo->ItemIndex(), step.itemIndex);
    }
}

// Without incremental search, a text that changes while the list's opening still waits in
// the queue reaches the list, which moves to the item the text names; the editor does not
// have the focus, so nothing else would pass the text on in free-text style. The opening,
// when it comes, focuses the editor: it shows that item and that text, in every style, and
// Enter keeps them.
TEST_F(cxComboBoxTest, TextChangedWhileTheOpeningIsQueuedReachesTheList) {
    // The three styles run one after the other on the same combo box, each starting again from
    // item 2 with the focus elsewhere.
    for (TcxEditDropDownListStyle style : {lsEditList, lsEditFixedList, lsFixedList}) {
        SCOPED_TRACE(style);
        combo->Properties()->SetDropDownListStyle(style);
        combo->Properties()->SetIncrementalSearch(false);
        combo->SetItemIndex(2);
        Focus(other);
        combo->SetDroppedDown(true);
        // Stops here if the list were already up, since the text would then be set after the
        // opening and not while it waits.
        ASSERT_FALSE(combo->DroppedDown()) << "the opening waits in the queue";
        ASSERT_FALSE(combo->Focused());
        // The value goes in through the inner text editor, so the combo box has to learn of the
        // change from there. "Month 7" is item 6, and the index must already follow before the
        // queue is pumped.
        combo->InnerTextEdit()->SetEditValue(Variant(String(u"Month 7")));
        EXPECT_EQ(combo->ItemIndex(), 6) << "the list follows the text";
        Pump();
        ASSERT_TRUE(combo->DroppedDown());
        EXPECT_EQ(combo->SelectedItem(), 6) << "the list shows the text's item";
        EXPECT_EQ(combo->Text(), u"Month 7");
        Stroke(VK_RETURN);
        EXPECT_FALSE(combo->DroppedDown());
        EXPECT_EQ(combo->ItemIndex(), 6);
        EXPECT_EQ(combo->Text(), u"Month 7");
    }
}

// A list style takes no text its list lacks: the opening shows the value the editor had.
TEST_F(cxComboBoxTest, ATextTheListLacksSetWhileTheOpeningIsQueuedLeavesTheValue) {
    // lsEditList is left out because free text may hold something that is no item.
    for (TcxEditDropDownListStyle style : {lsEditFixedList, lsFixedList}) {
        SCOPED_TRACE(style);
        combo->Properties()->SetDropDownListStyle(style);
        combo->SetItemIndex(2);
        Focus(other);
        combo->SetDroppedDown(true);
        ASSERT_FALSE(combo->DroppedDown()) << "the opening waits in the queue";
        // One past the last month, so it resembles the items closely but matches none of them in
        // full.
        combo->InnerTextEdit()->SetEditValue(Variant(String(u"Month 13")));
        Pump();
        ASSERT_TRUE(combo->DroppedDown());
        // The text and the edit value are checked separately, since the refused text could survive
        // in one of them while the other went back to item 2.
        EXPECT_EQ(combo->Text(), u"Month 3");
        EXPECT_EQ(VarToStr(combo->EditValue()), u"Month 3");
        Stroke(VK_ESCAPE);
        EXPECT_FALSE(combo->DroppedDown());
        EXPECT_EQ(combo->ItemIndex(), 2);
    }
}

TEST_F(cxComboBoxTest, OwnerDrawnListItemsAreDrawnByTheEvent) {
    std::vector<Integer> drawn;
    combo->Properties()->SetOnDrawItem(
        [&drawn](TcxCustomComboBox*, TcxCanvas*, Integer AIndex, const TRect&, TOwnerDrawState) {
            drawn.push_back(AIndex);
        });
    // The height comes in with a proposed value, and the handler changes it for item 0 alone; the
    // other rows keep what was proposed.
    combo->Properties()->SetOnMeasureItem([](TcxCustomComboBox*, Integer AIndex, TcxCanvas*, Integer& AHeight) {
        if (AIndex == 0) AHeight = 30;
    });
    Open();
    // Forces the list to paint now, so the drawing handler has run before its record is looked at.
    List()->Update();
    Pump();
    EXPECT_FALSE(drawn.empty());
    EXPECT_EQ(List()->Style(), lbOwnerDrawVariable);
    EXPECT_EQ(Integer(List()->Perform(LB_GETITEMHEIGHT, 0, 0)), 30);
    TRect first, second;
    List()->Perform(LB_GETITEMRECT, 0, LPARAM(&first));
    List()->Perform(LB_GETITEMRECT, 1, LPARAM(&second));
    EXPECT_EQ(first.Height(), 30);
    // Eight rows are shown: the first at 30 pixels and seven at the ordinary height. Multiplying
    // one row height by eight would be wrong for a list with measured items.
    EXPECT_EQ(List()->Height(), 30 + 7 * second.Height());
}

TEST_F(cxComboBoxTest, FixedListFaceIsDrawnByTheEventUnlessNoItemIsChosen) {
    struct TDrawn {
        TcxCustomComboBox* control;
        Integer index;
        TOwnerDrawState state;
    };
    // The list stays closed in this test, so what is recorded here comes from drawing the face of
    // the editor and not from rows.
    std::vector<TDrawn> drawn;
    combo->Properties()->SetOnDrawItem(
        [&drawn](TcxCustomComboBox* AControl, TcxCanvas*, Integer AIndex, const TRect&, TOwnerDrawState AState) {
            drawn.push_back({AControl, AIndex, AState});
        });
    struct TCase {
        const char* what;
        TcxEditDropDownListStyle style;
        Integer itemIndex;
        bool drawnByEvent;
    };
    const TCase cases[] = {{"fixed list with an item", lsFixedList, 4, true},
                           {"fixed list without an item is text", lsFixedList, -1, false},
                           {"edit list is text", lsEditList, 4, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        combo->Properties()->SetDropDownListStyle(c.style);
        combo->SetItemIndex(c.itemIndex);
        // Setting the style and the item may already have painted, so the record is emptied just
        // before the repaint that counts.
        drawn.clear();
        combo->Invalidate();
        form->Update();
        Pump();
        // Stops the test on a mismatch, because the checks below read the last entry and need one
        // to be there.
        ASSERT_EQ(!drawn.empty(), c.drawnByEvent);
        if (!c.drawnByEvent) continue;
        EXPECT_EQ(drawn.back().control, combo);
        EXPECT_EQ(drawn.back().index, c.itemIndex);
        // odComboBoxEdit is how a handler tells the face from a row of the list.
        EXPECT_TRUE(drawn.back().state.Contains(odComboBoxEdit));
        EXPECT_TRUE(drawn.back().state.Contains(odFocused)) << "the editor is focused";
    }
}

// ---- Drawing

TEST_F(cxComboBoxTest, FixedListFocusedAndOpenWithTwelveItemsLooksAsItDid) {
    combo->SetItemIndex(3);
    Open();
    // The value is item 3 and the highlight item 5, so the picture shows different items in the
    // face and in the list.
    combo->SetSelectedItem(5);
    Pump();
    form->Update();
    combo->PopupWindow()->Update();
    Pump();
    // The editor (from its form's surface) and the list (from its own) laid together as the
    // screen shows them.
    const TRect editor = combo->BoundsRect();
    const TPoint origin = form->ClientToScreen(editor.TopLeft());
    const TRect popup = combo->PopupWindow()->BoundsRect();
    // The image reaches as far right as the wider of the two, and down to the popup's lower edge.
    // The sum assumes that the list opens below the editor.
    const Integer width = std::max(editor.Width(), Integer(popup.Right - origin.X));
    const Integer height = popup.Bottom - origin.Y;
    HBITMAP formImage = CaptureWindow(form->Handle());
    HBITMAP popupImage = CaptureWindow(combo->PopupWindow()->Handle());
    HDC dc = CreateCompatibleDC(nullptr);
    HDC source = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    HGDIOBJ oldTarget = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    // Areas that neither window covers, such as the space beside a narrower editor, get a fixed
    // colour, as the comparison needs every pixel defined.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldSource = SelectObject(source, formImage);
    const TPoint formOrigin = form->ClientToScreen(TPoint{0, 0});
    const TRect formBounds = form->BoundsRect();
    // The captured image starts at the corner of the form's window, frame included, so the
    // editor's screen position is taken relative to the window bounds and not to the client
    // origin.
    BitBlt(dc, 0, 0, editor.Width(), editor.Height(), source, origin.X - formBounds.Left,
           origin.Y - formBounds.Top, SRCCOPY);
    (void)formOrigin;
    SelectObject(source, popupImage);
    BitBlt(dc, popup.Left - origin.X, popup.Top - origin.Y, popup.Width(), popup.Height(), source, 0, 0, SRCCOPY);
    // GDI does not delete a bitmap that is still selected into a device context, so the old
    // objects go back in before anything is deleted.
    SelectObject(source, oldSource);
    SelectObject(dc, oldTarget);
    DeleteDC(source);
    DeleteDC(dc);
    DeleteObject(formImage);
    DeleteObject(popupImage);
    EXPECT_TRUE(MatchesReference(bitmap, "controls/editors/references/combo-box-open.png"));
    DeleteObject(bitmap);
}

TEST_F(cxComboBoxTest, TheOpenListAndItsBarsTakeTheKindTheButtonsAreDrawnIn) {
    // Three button styles, btsFlat, btsSimple and btsHotFlat, share the flat kind and stand next
    // to each other on purpose: moving between them must not notify, while the other steps change
    // the kind and notify once.
    const std::pair<TcxEditButtonStyle, TcxLookAndFeelKind> rows[] = {
        {bts3D, lfStandard},  {btsFlat, lfFlat},         {btsSimple, lfFlat},
        {btsHotFlat, lfFlat}, {btsUltraFlat, lfUltraFlat}, {btsOffice11, lfOffice11}};
    std::vector<TcxLookAndFeelValues> notified;
    combo->PopupControlsLookAndFeel()->SetOnChanged(
        [&notified](TcxLookAndFeel*, TcxLookAndFeelValues AValues) { notified.push_back(AValues); });
    // The starting style differs in kind from the first row of the table, so that row is a real
    // change and has to notify.
    combo->Style()->SetButtonStyle(btsFlat);
    Open();
    // Twelve items in eight rows give the list a vertical bar, whose look is checked along with
    // the list's own.
    ASSERT_NE(List()->VScrollBar(), nullptr);
    for (const auto& [buttonStyle, kind] : rows) {
        SCOPED_TRACE(kind);
        notified.clear();
        // The style changes while the list is open, so the new kind has to reach controls that
        // already exist.
        combo->Style()->SetButtonStyle(buttonStyle);
        Pump();
        EXPECT_EQ(combo->PopupControlsLookAndFeel()->Kind(), kind);
        EXPECT_EQ(List()->LookAndFeel()->Kind(), kind);
        EXPECT_EQ(List()->VScrollBar()->LookAndFeel()->Kind(), kind);
        if (buttonStyle == btsSimple || buttonStyle == btsHotFlat)
            EXPECT_TRUE(notified.empty()) << "the kind stayed flat";
        else
            EXPECT_EQ(notified, std::vector<TcxLookAndFeelValues>{TcxLookAndFeelValues{lfvKind}});
    }
    combo->SetDroppedDown(false);
    // The handler refers to a local variable, so it is removed before that variable goes out of
    // scope.
    combo->PopupControlsLookAndFeel()->SetOnChanged(nullptr);
}

TEST_F(cxComboBoxTest, RegisteredWithItsRegistryText) {
    TcxRegisteredClasses* registry = GetEditPropertiesRegistry();
    EXPECT_EQ(registry->FindByClassName(u"TcxComboBoxProperties"), TcxComboBoxProperties::StaticClass());
    // Description and hint are joined, so the text is found whichever of the two carries it.
    const String description = registry->GetDescriptionByClass(TcxComboBoxProperties::StaticClass()) + u"|" +
                               registry->GetHintByClass(TcxComboBoxProperties::StaticClass());
    EXPECT_NE(description.find(u"Represents the combo box editor"), String::npos);
}

// ---- Filter helpers

TEST(cxComboBoxFilterTest, ComboFilterEditorIsAPlainEditList) {
    // Each setting below is moved away from what the filter editor must end up with. Only the
    // items are expected to come through; the style, the row count and the remaining settings must
    // not follow the edited column.
    TcxComboBoxProperties edited(nullptr);
    edited.Items()->Add(u"One");
    edited.SetDropDownListStyle(lsFixedList);
    edited.SetDropDownRows(3);
    edited.SetRevertable(true);
    edited.SetImmediateDropDownWhenKeyPressed(true);
    edited.SetPopupAlignment(taRightJustify);
    TcxCustomFilterEditHelper* helper =
        TcxFilterEditsController::HelperOf(GetFilterEditsController()->FindHelper(TcxComboBoxProperties::StaticClass()));
    ASSERT_NE(helper, nullptr);
    EXPECT_TRUE(helper->EditPropertiesHasButtons());
    // The caller owns the editor that the helper returns, hence the unique_ptr.
    std::unique_ptr<TcxCustomEdit> edit(helper->GetFilterEdit(&edited));
    auto* combo = dynamic_cast<TcxComboBox*>(edit.get());
    ASSERT_NE(combo, nullptr);
    TcxComboBoxProperties* p = combo->ActiveProperties();
    EXPECT_EQ(p->Items()->Count(), 1);
    EXPECT_EQ(p->DropDownListStyle(), lsEditList);
    // 8 is the default, not the 3 set on the source properties.
    EXPECT_EQ(p->DropDownRows(), 8);
    EXPECT_FALSE(p->Revertable());
    EXPECT_FALSE(p->ImmediateDropDownWhenKeyPressed());
    EXPECT_EQ(p->PopupAlignment(), taLeftJustify);
}

TEST(cxComboBoxFilterTest, CheckBoxFilterIsAFixedListOfTheCheckedAndUncheckedValues) {
    // The check box stores strings instead of booleans, so the round trip below also shows that
    // the values come back in the type the column uses.
    TcxCheckBoxProperties checkBox(nullptr);
    checkBox.SetValueChecked(Variant(String(u"Y")));
    checkBox.SetValueUnchecked(Variant(String(u"N")));
    TcxCustomFilterEditHelper* helper = TcxFilterEditsController::HelperOf(
        GetFilterEditsController()->FindHelper(TcxCheckBoxProperties::StaticClass()));
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->GetFilterEditClass(), TcxComboBox::StaticClass());
    EXPECT_TRUE(helper->UseDisplayValue());
    const TcxFilterControlOperators operators = helper->GetSupportedFilterOperators(&checkBox, nullptr, false);
    // A check box can be equal, different or blank; ordering and pattern matching make no sense
    // for it and must not be offered.
    EXPECT_TRUE(operators.Contains(fcoEqual) && operators.Contains(fcoNotEqual) && operators.Contains(fcoBlanks) &&
                operators.Contains(fcoNonBlanks));
    EXPECT_FALSE(operators.Contains(fcoLess) || operators.Contains(fcoLike));

    std::unique_ptr<TcxCustomEdit> edit(helper->GetFilterEdit(&checkBox));
    auto* combo = dynamic_cast<TcxComboBox*>(edit.get());
    ASSERT_NE(combo, nullptr);
    TcxComboBoxProperties* p = combo->ActiveProperties();
    ASSERT_EQ(p->Items()->Count(), 2);
    // The list shows the display texts of the two values, checked first. The stored values Y and N
    // are found again by position, so the order of the items matters.
    EXPECT_EQ(p->Items()->Get(0), checkBox.GetDisplayText(checkBox.ValueChecked()));
    EXPECT_EQ(p->Items()->Get(1), checkBox.GetDisplayText(checkBox.ValueUnchecked()));
    EXPECT_EQ(p->DropDownListStyle(), lsFixedList);
    EXPECT_EQ(p->IDefaultValuesProvider(), nullptr);

    struct TCase {
        const char* what;
        Variant value;
        Integer item;
        bool isNull;
    };
    // The value "?" is neither of the two, so it selects no item and comes back as Null with an
    // empty text.
    const TCase cases[] = {{"checked", Variant(String(u"Y")), 0, false},
                           {"unchecked", Variant(String(u"N")), 1, false},
                           {"grayed", Variant(String(u"?")), -1, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The value is put into the editor and read back from it: the index shows how it was
        // mapped, and the outputs show that the mapping can be undone.
        helper->SetFilterValue(combo, &checkBox, c.value);
        EXPECT_EQ(combo->ItemIndex(), c.item);
        Variant V;
        String S;
        helper->GetFilterValue(combo, &checkBox, V, S);
        EXPECT_EQ(VarIsNull(V), c.isNull);
        if (c.isNull)
            EXPECT_TRUE(S.empty());
        else {
            // The comparison covers the variant's type as well as its content, so a boolean or a
            // display text in place of "Y" would fail.
            EXPECT_TRUE(VarEqualsExactType(V, c.value));
            EXPECT_EQ(S, checkBox.GetDisplayText(c.value));
        }
    }
}

// ---- A translucent form

// A channel of the mix of upper over lower at alpha.
double TranslucentMix(int AUpper, int ALower, int AAlpha) {
    // Dividing in floating point leaves the rounding to the caller. At alpha 255 the result is the
    // upper colour, at 0 the lower one.
    return (AUpper * AAlpha + ALower * (255.0 - AAlpha)) / 255.0;
}

// Mixes the three colour bytes separately and rounds each to the nearest whole number. A channel
// of 200 over 100 at alpha 128 gives (25600 + 12700) / 255 = 150.2, which becomes 150.
TColor MixOver(TColor AUpper, TColor ALower, int AAlpha) {
    auto channel = [&](int shift) {
        const double mixed = TranslucentMix((AUpper >> shift) & 0xFF, (ALower >> shift) & 0xFF, AAlpha);
        return static_cast<TColor>(static_cast<int>(mixed + 0.5)) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

// Allows a difference of one per channel. The expected colour is rounded after each of two mixes,
// so it can differ by one from a screen that rounds otherwise.
bool NearColour(TColor A, TColor B) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((A >> shift) & 0xFF) - int((B >> shift) & 0xFF)) > 1) return false;
    return true;
}

// The open list takes its form's translucency: on the screen each of its pixels is its own
// colour over the form's, the form's over the desktop's, at the form's alpha, and the colour
// the form lets through lets the same through the list. Each step opens the list anew; the
// last ones, an opaque form, show the list fully opaque.
TEST_F(cxComboBoxTest, TheOpenListIsAsTranslucentAsItsForm) {
    struct TStep {
        const char* what;
        bool alphaBlend;
        Byte alpha;
        bool transparentColor;
    };
    // In "keyed" the blending is off while the key is on, so the two settings are seen apart. The
    // last row keeps an alpha of 128 with blending off: the popup must carry the value over but
    // draw as if it were 255.
    const TStep steps[] = {
        {"invisible", true, 0, false},   {"a quarter", true, 64, false},        {"a half", true, 128, false},
        {"most", true, 220, false},      {"a half, keyed", true, 128, true},    {"keyed", false, 255, true},
        {"all of it", true, 255, false}, {"no longer blended", false, 128, false},
    };
    // The desktop's system colour stands for what lies under the form, so nothing else may be on
    // the screen at that place.
    const TColor desktop = ColorToRGB(TColor(GetSysColor(COLOR_DESKTOP)));
    // The key is resolved to a plain colour because it is compared with pixels, whereas the form
    // and the popup are given and compared with the unresolved clWindow.
    const TColor key = ColorToRGB(clWindow);
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.what);
        form->SetAlphaBlend(step.alphaBlend);
        form->SetAlphaBlendValue(step.alpha);
        form->SetTransparentColor(step.transparentColor);
        form->SetTransparentColorValue(clWindow);
        Open();
        TcxCustomEditPopupWindow* popup = combo->PopupWindow();
        EXPECT_EQ(popup->AlphaBlend(), step.alphaBlend);
        EXPECT_EQ(popup->AlphaBlendValue(), step.alpha);
        EXPECT_EQ(popup->TransparentColor(), step.transparentColor);
        EXPECT_EQ(popup->TransparentColorValue(), clWindow);
        const int alpha = step.alphaBlend ? step.alpha : 255;
        // What one window shows at a screen point over what lies under it.
        auto over = [&](HWND AWindow, TPoint AScreen, TColor AUnder) {
            TRect r;
            GetWindowRect(AWindow, &r);
            if (!PtInRect(&r, AScreen)) return AUnder;
            const TColor own = TColor(GetWindowSurfacePixel(AWindow, AScreen.X - r.Left, AScreen.Y - r.Top));
            if (step.transparentColor && own == key) return AUnder;
            return MixOver(own, AUnder, alpha);
        };
        TRect list, popupRect;
        GetWindowRect(List()->Handle(), &list);
        GetWindowRect(popup->Handle(), &popupRect);
        ASSERT_FALSE(IsRectEmpty(&list));
        // Every pixel is compared, but only the first mismatch is printed in detail; the rest are
        // counted, so one fault does not flood the output.
        Integer wrong = 0, keyed = 0;
        for (LONG y = list.Top; y < list.Bottom; ++y)
            for (LONG x = list.Left; x < list.Right; ++x) {
                const TPoint p{x, y};
                // The mixing runs from the bottom up: the form over the desktop, then the list
                // over that result. White on white over a black desktop at alpha 64 gives 64 for
                // the form and (16320 + 12224) / 255, so 112, for the list.
                const TColor under = over(form->Handle(), p, desktop);
                const TColor expected = over(popup->Handle(), p, under);
                const TColor shown = TColor(GetScreenPixel(x, y));
                if (!NearColour(shown, expected) && wrong++ == 0)
                    ADD_FAILURE() << "at " << x << "," << y << " the screen shows " << std::hex << shown
                                  << " instead of " << expected;
                if (TColor(GetWindowSurfacePixel(popup->Handle(), x - popupRect.Left, y - popupRect.Top)) == key)
                    ++keyed;
            }
        EXPECT_EQ(wrong, 0);
        // Guards the test itself: without pixels of the key colour, the keyed steps would pass
        // without having let anything through.
        EXPECT_GT(keyed, 0) << "the list has pixels of the colour a keyed form lets through";
        if (!step.alphaBlend && !step.transparentColor) {
            const TPoint row = RowPoint(0);
            // An opaque list needs no mixing, so this compares exactly, without the tolerance of
            // one.
            EXPECT_EQ(TColor(GetScreenPixel(row.X, row.Y)),
                      TColor(GetWindowSurfacePixel(popup->Handle(), row.X - popupRect.Left, row.Y - popupRect.Top)))
                << "an opaque list shows itself";
        }
        combo->SetDroppedDown(false);
        Pump();
    }
}

}  // namespace

namespace {

// A combo box in place, as a grid hosts it: the host learns of the keys the editor leaves
// through OnAfterKeyDown and asks IsEditorKey before it acts on one it sees first.
class cxComboBoxInplaceTest : public TTextEditFormTest {
protected:
    void SetUp() override {
        TTextEditFormTest::SetUp();
        cxEditorsStartUp();
        form->SetBounds(100, 100, 600, 500);
        // The second argument makes this an editor in place, so it is built by hand and not
        // through AddEdit, which the standalone tests use.
        combo = new TcxComboBox(form, true);
        combo->SetBounds(10, 20, 200, 21);
        combo->SetParent(form);
        for (Integer i = 1; i <= 12; ++i) combo->Properties()->Items()->Add(u"Month " + IntToStr(i));
        combo->Properties()->SetOnClosePopup([this](TcxControl*, TcxEditCloseUpReason R) {
            events.push_back(std::string("close ") + ReasonName(R));
        });
        // A key that reaches the host is logged with its virtual key code, so Tab appears as "host
        // 9" and Home as "host 36".
        combo->SetOnAfterKeyDown([this](TObject*, Word& Key, TShiftState) {
            events.push_back("host " + std::to_string(Key));
        });
        ShowForm();
        TcxCustomEditData* data = nullptr;
        // An editor in place is started by its host through Activate, after the form is shown,
        // where the standalone tests simply give it the focus.
        combo->Activate(data);
        Pump();
    }
    void TearDown() override {
        if (combo->DroppedDown()) combo->SetDroppedDown(false);
        Pump();
        TTextEditFormTest::TearDown();
    }
    TcxComboBox* combo = nullptr;
};

TEST_F(cxComboBoxInplaceTest, KeysThatWorkTheOpenPopupStayWithTheEditor) {
    struct TCase {
        const char* what;
        bool open;
        bool postOnTab;
        WORD key;
        TShiftState shift;
        bool openAfter;
        Integer itemIndex;
        std::vector<std::string> events;
    };
    // Tab without PostPopupValueOnTab leaves the list open here, whereas the standalone combo box
    // closes with crUnknown. In each row an empty event list means that neither a close nor the
    // host saw the key.
    const TCase cases[] = {
        {"Home in the open popup", true, false, VK_HOME, {}, true, 2, {}},
        {"Left in the open popup", true, false, VK_LEFT, {}, true, 2, {}},
        {"Ctrl+Home in the open popup", true, false, VK_HOME, {ssCtrl}, true, 2, {}},
        {"Tab without PostPopupValueOnTab", true, false, VK_TAB, {}, true, 2, {}},
        {"Tab with PostPopupValueOnTab takes the item, then the host moves on", true, true, VK_TAB, {}, false, 5,
         {"close crTab", "host 9"}},
        {"Shift+Tab with PostPopupValueOnTab", true, true, VK_TAB, {ssShift}, false, 5, {"close crTab", "host 9"}},
        {"Enter takes the item and ends there", true, false, VK_RETURN, {}, false, 5, {"close crEnter"}},
        {"Esc cancels and ends there", true, false, VK_ESCAPE, {}, false, 2, {"close crCancel"}},
        {"Home with the popup closed reaches the host", false, false, VK_HOME, {}, false, 2, {"host 36"}},
        {"Tab with the popup closed reaches the host", false, true, VK_TAB, {}, false, 2, {"host 9"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        combo->Properties()->SetPostPopupValueOnTab(c.postOnTab);
        combo->SetItemIndex(2);
        combo->SelectAll();
        combo->SetSelStart(0);
        if (c.open) {
            // The list is opened by a call and not by a key, so the result does not depend on a
            // keystroke the host would also see.
            combo->SetDroppedDown(true);
            Pump();
            ASSERT_TRUE(combo->DroppedDown());
            combo->SetSelectedItem(5);
            Pump();
        }
        // The host asks before the key is sent, while the popup is still in its starting state.
        // The answer follows that state in all rows, including the Tabs that take the item and are
        // then passed on to the host.
        EXPECT_EQ(combo->IsEditorKey(c.key, c.shift), c.open);
        TakeEvents();
        Stroke(c.key, c.shift);
        EXPECT_EQ(combo->DroppedDown(), c.openAfter);
        EXPECT_EQ(combo->ItemIndex(), c.itemIndex);
        // The whole log is compared, so the order counts: the editor has closed its list before
        // the host hears of the Tab.
        EXPECT_EQ(TakeEvents(), c.events);
        if (combo->DroppedDown()) combo->SetDroppedDown(false);
        Pump();
    }
}

TEST_F(cxComboBoxInplaceTest, TheOpenListTakesTheKindOfTheEditorsStyle) {
    combo->Style()->LookAndFeel()->SetKind(lfStandard);
    // A standalone combo box would turn its list ultra-flat for this button style; here the
    // style's own look and feel decides.
    combo->Style()->SetButtonStyle(btsUltraFlat);
    combo->SetDroppedDown(true);
    Pump();
    ASSERT_TRUE(combo->DroppedDown());
    EXPECT_EQ(combo->ListBox()->LookAndFeel()->Kind(), lfStandard) << "in place the buttons' own style is not asked";
    // Changed while the list is open, so the list has to follow at once and not at its next
    // opening.
    combo->Style()->LookAndFeel()->SetKind(lfFlat);
    Pump();
    EXPECT_EQ(combo->ListBox()->LookAndFeel()->Kind(), lfFlat);
}

TEST_F(cxComboBoxInplaceTest, TypedCharactersAndStandaloneEditorsLeaveKeysToTheHost) {
    combo->SetDroppedDown(true);
    Pump();
    ASSERT_TRUE(combo->DroppedDown());
    // Plain characters and the space go to the host even with the list open; with Alt held, the
    // same letter belongs to the editor.
    for (WORD key : {WORD('A'), WORD('7'), WORD(VK_SPACE)}) EXPECT_FALSE(combo->IsEditorKey(key, {})) << key;
    EXPECT_TRUE(combo->IsEditorKey('A', {ssAlt}));
    combo->SetDroppedDown(false);

    // The same Home key that an editor in place claims while its list is open is not claimed by a
    // standalone one, which has no host to keep it from.
    auto* standalone = AddEdit<TcxComboBox>(200);
    standalone->Properties()->Items()->Add(u"Month 1");
    Focus(standalone);
    standalone->SetDroppedDown(true);
    Pump();
    ASSERT_TRUE(standalone->DroppedDown());
    EXPECT_FALSE(standalone->IsEditorKey(VK_HOME, {}));
    // TearDown closes only the fixture's own combo box, so this list is closed here.
    standalone->SetDroppedDown(false);
}

}  // namespace

namespace {

// Which lines of a rectangle of the image hold ink: a pixel other than the line's background,
// taken at the rectangle's right edge, past any text.
std::vector<bool> InkedLines(HDC image, const TRect& area) {
    std::vector<bool> lines;
    for (Integer y = area.Top; y < area.Bottom; ++y) {
        // The background is sampled anew for each line, so the rectangle may cross areas of
        // different colour. This holds only while the text stops short of the right edge, and that
        // last column is left out of the search.
        const COLORREF background = GetPixel(image, area.Right - 1, y);
        bool ink = false;
        for (Integer x = area.Left; x < area.Right - 1 && !ink; ++x) ink = GetPixel(image, x, y) != background;
        lines.push_back(ink);
    }
    return lines;
}

// The index counts from the top of the rectangle that was scanned, and -1 means that no line holds
// ink.
Integer FirstInkedLine(const std::vector<bool>& lines) {
    const auto it = std::find(lines.begin(), lines.end(), true);
    return it == lines.end() ? -1 : static_cast<Integer>(it - lines.begin());
}

// How many lines the first letter of `accented` rises above that of `plain`, both drawn without
// a clip in the font, on a surface of their own.
Integer AccentLinesDrawnFreely(TFont* font, const String& accented, const String& plain) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(120, 60, 1, 32, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font->Handle());
    const TRect all{0, 0, 120, 60};
    Integer first[2] = {};
    for (int i = 0; i < 2; ++i) {
        const String& text = i == 0 ? accented : plain;
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Drawing starts 20 lines down, so an accent that rises above the letter's cell still
        // lands on the bitmap.
        TextOut(dc, 4, 20, text.c_str(), static_cast<int>(text.size()));
        first[i] = FirstInkedLine(InkedLines(dc, all));
    }
    // The bitmap must leave the device context before it can be deleted. The font handle belongs
    // to the TFont and is only deselected.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return first[1] - first[0];
}

// The companies of the application's sample data: a row of the open list must show the tilde
// of Ñ whole, as the font draws it without a clip, not cut by the row's top.
TEST_F(cxComboBoxTest, TheOpenListShowsTheTildeOfACapitalWhole) {
    TStrings* items = combo->Properties()->Items();
    items->Clear();
    for (const Char* text : {u"Aceites del Sur", u"\u00D1ora", u"Nora"}) items->Add(text);
    // The selection is on the first item, so the two rows being compared are both drawn without a
    // highlight.
    combo->SetItemIndex(0);
    Open();
    combo->PopupWindow()->Update();
    Pump();
    HBITMAP popupImage = CaptureWindow(combo->PopupWindow()->Handle());
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, popupImage);
    const TPoint listOrigin = List()->ClientToScreen(TPoint{0, 0});
    const TPoint popupOrigin = combo->PopupWindow()->BoundsRect().TopLeft();
    Integer first[2] = {};
    for (Integer i = 1; i <= 2; ++i) {
        TRect row;
        List()->Perform(LB_GETITEMRECT, WPARAM(i), LPARAM(&row));
        // The row is given in the list's client coordinates, while the captured image starts at
        // the corner of the popup window, so the distance between the two origins is added.
        OffsetRect(&row, listOrigin.X - popupOrigin.X, listOrigin.Y - popupOrigin.Y);
        // Each result is relative to the top of its own row, so the two can be subtracted although
        // the rows lie one below the other.
        first[i - 1] = FirstInkedLine(InkedLines(dc, row));
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(popupImage);
    const Integer tilde = AccentLinesDrawnFreely(List()->Font(), u"\u00D1", u"N");
    // If the font drew no tilde above the letter, a difference of 0 would also be expected from a
    // row that cut it off, and the check below would prove nothing.
    ASSERT_GT(tilde, 0);
    // The ink of "Nora" must begin as many lines below its row's top, compared with "Ñora", as it
    // does in the free drawing. A tilde cut by the row's top would make the difference smaller.
    EXPECT_EQ(first[1] - first[0], tilde);
}

}  // namespace
