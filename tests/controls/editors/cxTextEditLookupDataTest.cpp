// Lookup data: prefix search by editing style, stepping by direction and page (a short list
// included), the current key and its select notifications, following the editor's text, and
// the list box of a drop-down moving only its highlight while it is shown.

#include "controls/editors/cxTextEditProperties.h"

#include "tests/controls/lookandfeel/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Lets a test choose the editing style by assigning a field. The lookup data reads it through its
// owner's properties, so a change counts from the next call on.
class TLookupStyledTextProperties : public TcxTextEditProperties {
    QV_CLASS(TLookupStyledTextProperties, TcxTextEditProperties)
    explicit TLookupStyledTextProperties(TPersistent* AOwner) : TcxTextEditProperties(AOwner) {}
    TcxEditEditingStyle ResolveEditingStyle() override { return style; }
    TcxEditEditingStyle style = esEdit;
};

// The editor side as the lookup data sees it: its properties, its text and its locks.
class TLookupOwner : public TInterfacedPersistent, public IcxTextEditControl {
    QV_CLASS(TLookupOwner, TInterfacedPersistent)
    TLookupOwner() = default;

    TcxCustomTextEditProperties* GetActiveTextProperties() override { return &properties; }
    String GetControlText() override { return text; }
    bool IsEditModeSetting() override { return editModeSetting; }
    // The lock is a plain flag, not a counter. Whoever sets it has to put the earlier value back,
    // or it would release a lock that someone else holds.
    bool IsLookupDataTextChangedLocked() override { return locked; }
    void SetLookupDataTextChangedLocked(bool ALocked) override { locked = ALocked; }
    // Stays false even in the test that shows a list, so the lookup data cannot learn from this
    // answer that its list is visible.
    bool IsPopupOpen() override { return false; }
    TColor GetListBackgroundColor() override { return clWindow; }
    TFont* GetListFont() override { return &font; }

    TLookupStyledTextProperties properties{nullptr};
    String text;
    bool editModeSetting = false;
    bool locked = false;
    TFont font;
};

class cxTextEditLookupDataTest : public ::testing::Test {
protected:
    // Stands in for the editor's side of a selection. CurrentKey() already holds the new key when
    // the event fires. The handler notes the lock first and then takes the item's text; without
    // that last step the text would go on differing from the item, and setting the same key again
    // would notify each time.
    cxTextEditLookupDataTest() : data(&owner) {
        data.SetOnSelectItem([this](TObject*) {
            selects.push_back(data.CurrentKey().AsInteger());
            lockedDuringSelect = owner.locked;
            // The editor takes the item's text.
            owner.text = data.GetDisplayText(data.CurrentKey());
        });
    }
    // Replaces the items but does not set the current key, so a test that needs a certain key sets
    // it afterwards.
    void SetItems(std::initializer_list<const Char*> AItems) {
        owner.properties.LookupItems()->Clear();
        for (const Char* item : AItems) owner.properties.LookupItems()->Add(item);
    }
    Integer Key() { return data.CurrentKey().AsInteger(); }

    // Declared before the lookup data, which gets its address in the constructor, and so destroyed
    // after it.
    TLookupOwner owner;
    TcxCustomTextEditLookupData data;
    std::vector<Integer> selects;
    bool lockedDuringSelect = false;
};

// Locate takes the typed text and may change its case, returns the rest of the item in the tail
// and moves the current key. On a miss the style decides: free text drops the key, a fixed list
// keeps it, and an edit list drops it only for an empty text.
TEST_F(cxTextEditLookupDataTest, LocateFindsTheFirstItemStartingWithTheText) {
    struct TLocateCase {
        const char* name;
        TcxEditEditingStyle style;
        Integer startKey;
        bool next;
        const Char* text;
        bool found;
        const Char* textAfter;
        const Char* tail;
        Integer key;
    };
    // With "AL" in an edit list the first match is "Alpha": the text becomes "Al", the tail is
    // "pha" and the key 0, although "alpine" matches too. A search for the next item starts after
    // the current key, so from 0 it finds "alpine" at 1, and from 1 it finds nothing and leaves
    // the key at 1.
    const TLocateCase cases[] = {
        {"edit list takes the item's case", esEditList, -1, false, u"AL", true, u"Al", u"pha", 0},
        {"edit keeps the typed case", esEdit, -1, false, u"AL", true, u"AL", u"pha", 0},
        {"fixed list", esFixedList, -1, false, u"alp", true, u"Alp", u"ha", 0},
        {"next item after the highlight", esEditList, 0, true, u"al", true, u"al", u"pine", 1},
        {"next has no wrap-around", esEditList, 1, true, u"al", false, u"al", u"", 1},
        {"whole item", esEditList, -1, false, u"beta", true, u"Beta", u"", 2},
        {"empty text in edit clears the key", esEdit, 2, false, u"", false, u"", u"", -1},
        {"empty text in edit list clears the key", esEditList, 2, false, u"", false, u"", u"", -1},
        {"empty text in fixed list keeps the key", esFixedList, 2, false, u"", false, u"", u"", 2},
        {"no match in edit clears the key", esEdit, 2, false, u"x", false, u"x", u"", -1},
        {"no match in edit list keeps the key", esEditList, 2, false, u"x", false, u"x", u"", 2},
        {"no match in fixed list keeps the key", esFixedList, 2, false, u"x", false, u"x", u"", 2},
        {"longer than every item", esEdit, -1, false, u"Alphabet", false, u"Alphabet", u"", -1},
    };
    SetItems({u"Alpha", u"alpine", u"Beta"});
    for (const TLocateCase& c : cases) {
        SCOPED_TRACE(c.name);
        owner.properties.style = c.style;
        // Each row sets its own start key, since Locate moves the key and the rows share one
        // lookup data.
        data.SetCurrentKey(Variant(c.startKey));
        String text = c.text, tail = u"unchanged";
        EXPECT_EQ(data.Locate(text, tail, c.next), c.found);
        EXPECT_EQ(text, String(c.textAfter));
        // The tail is compared only after a match; for a miss its value is left open.
        if (c.found) {
            EXPECT_EQ(tail, String(c.tail));
        }
        EXPECT_EQ(Key(), c.key);
    }
}

TEST_F(cxTextEditLookupDataTest, LocateWithoutItemsFindsNothing) {
    String text = u"a", tail;
    EXPECT_FALSE(data.Locate(text, tail, false));
    EXPECT_EQ(Key(), -1);
    EXPECT_TRUE(data.IsEmpty());
}

TEST_F(cxTextEditLookupDataTest, GoStepsByDirectionAndPage) {
    struct TGoCase {
        const char* name;
        Integer count;
        Integer start;
        TcxEditLookupDataGoDirection direction;
        bool circular;
        Integer target;
    };
    // A page moves 7 items: down from 1 to 8, up from 9 to 2. Page down from no item counts from
    // the first one, so it reaches 0 + 7 = 7, not 6, and over 3 items it stops at 2. Backward
    // steps from no item stay there, but a circular page up goes to the last item, as it does from
    // the first.
    const TGoCase cases[] = {
        {"begin", 10, 5, egdBegin, false, 0},
        {"end", 10, 5, egdEnd, false, 9},
        {"next", 10, 5, egdNext, false, 6},
        {"next from none", 10, -1, egdNext, false, 0},
        {"next at the last stays", 10, 9, egdNext, false, 9},
        {"next at the last wraps when circular", 10, 9, egdNext, true, 0},
        {"prev", 10, 5, egdPrev, false, 4},
        {"prev at the first stays", 10, 0, egdPrev, false, 0},
        {"prev at the first wraps when circular", 10, 0, egdPrev, true, 9},
        {"prev from none stays at none", 10, -1, egdPrev, false, -1},
        {"page up", 10, 9, egdPageUp, false, 2},
        {"page up stops at the first", 10, 5, egdPageUp, false, 0},
        {"page up from the first wraps when circular", 10, 0, egdPageUp, true, 9},
        {"page up from none", 10, -1, egdPageUp, false, -1},
        {"page up from none when circular", 10, -1, egdPageUp, true, 9},
        {"page down", 10, 1, egdPageDown, false, 8},
        {"page down stops at the last", 10, 5, egdPageDown, false, 9},
        {"page down from the last wraps when circular", 10, 9, egdPageDown, true, 0},
        {"page down from none", 10, -1, egdPageDown, false, 7},
        {"page down from none over 3 items", 3, -1, egdPageDown, false, 2},
        {"page down from none over 1 item", 1, -1, egdPageDown, false, 0},
        {"page down over 3 items", 3, 0, egdPageDown, false, 2},
    };
    for (const TGoCase& c : cases) {
        SCOPED_TRACE(c.name);
        owner.properties.LookupItems()->Clear();
        // Every item gets its own letter, so the owner's text tells which one was selected: target
        // 9 must show "itemJ".
        for (Integer i = 0; i < c.count; ++i) owner.properties.LookupItems()->Add(String(u"item") + Char(u'A' + i));
        // The items have to be there first: a key past the last item is ignored, and the key of
        // the previous row would stay.
        data.SetCurrentKey(Variant(c.start));
        ASSERT_EQ(Key(), c.start);
        // Setting the start key may have notified already; only what Go reports is to be counted.
        selects.clear();
        data.Go(c.direction, c.circular);
        EXPECT_EQ(Key(), c.target);
        // Without a list the step becomes the current item, and the editor hears of a new one.
        EXPECT_EQ(selects.size(), c.target != c.start ? 1u : 0u);
        // A target of -1 is no item, so there is no text to compare.
        if (c.target >= 0) {
            EXPECT_EQ(owner.text, String(u"item") + Char(u'A' + c.target));
        }
    }
}

TEST_F(cxTextEditLookupDataTest, GoOverNoItemsDoesNothing) {
    // Jumping to the end and paging from no item take different routes to a target; with an empty
    // list neither may produce an index such as 0, nor notify.
    data.Go(egdEnd, true);
    data.Go(egdPageDown, false);
    EXPECT_EQ(Key(), -1);
    EXPECT_TRUE(selects.empty());
}

TEST_F(cxTextEditLookupDataTest, SettingTheCurrentKeyNotifiesOnlyWhatTheEditorNeeds) {
    SetItems({u"Madrid", u"Malaga"});
    data.SetCurrentKey(Variant(1));
    EXPECT_EQ(selects, std::vector<Integer>{1});
    // The owner's lock is on while the event runs and off once it is over. An editor that checks
    // it can take the item's text without treating that as typed text and searching again.
    EXPECT_TRUE(lockedDuringSelect);
    EXPECT_FALSE(owner.locked);
    EXPECT_EQ(owner.text, u"Malaga");
    // The same key while the text shows the item: nothing.
    data.SetCurrentKey(Variant(1));
    EXPECT_EQ(selects.size(), 1u);
    // The same key after the text changed: the editor is told again (an exact comparison).
    owner.text = u"malaga";
    data.SetCurrentKey(Variant(1));
    EXPECT_EQ(selects.size(), 2u);
    // An index past the items changes nothing.
    data.SetCurrentKey(Variant(2));
    EXPECT_EQ(Key(), 1);
    EXPECT_EQ(selects.size(), 2u);
    // Null is no item.
    data.SetCurrentKey(Null());
    // No item is a change like any other: the key becomes -1 and the event fires, and the handler
    // then takes an empty text.
    EXPECT_EQ(Key(), -1);
    EXPECT_EQ(selects.size(), 3u);
    // A lock the editor held stays held.
    owner.locked = true;
    // The key goes from -1 to 0 here, so the event does run and the lock is set and put back; it
    // returns to its earlier value instead of simply being cleared.
    data.SetCurrentKey(Variant(0));
    EXPECT_TRUE(owner.locked);
}

// This is the opposite direction to SetCurrentKey: the text leads and the key follows. The select
// event stays silent, because the editor already has the text.
TEST_F(cxTextEditLookupDataTest, TheCurrentItemFollowsTheEditorsText) {
    SetItems({u"Madrid", u"Malaga"});
    owner.properties.style = esEditList;
    owner.text = u"malaga";
    data.TextChanged();
    EXPECT_EQ(Key(), 1);
    EXPECT_TRUE(selects.empty());
    // A prefix is enough for the search; then a text no item starts with clears the key.
    owner.text = u"Mad";
    data.TextChanged();
    EXPECT_EQ(Key(), 0);
    owner.text = u"Sevilla";
    // Locate alone keeps the key of an edit list when nothing matches. TextChanged clears it even
    // in that style, so the key never names an item the text does not show.
    data.TextChanged();
    EXPECT_EQ(Key(), -1);
    // While the editor enters edit mode nothing follows.
    owner.editModeSetting = true;
    owner.text = u"Madrid";
    // "Madrid" would match item 0, so a key still at -1 shows that no search was made.
    data.TextChanged();
    EXPECT_EQ(Key(), -1);
}

// A key that names no item, be it too high, -1 or Null, gives an empty text and no error. Find
// ignores case but wants the whole item, unlike the prefix search of Locate.
TEST_F(cxTextEditLookupDataTest, ItemTextsAndExactFinds) {
    SetItems({u"Madrid", u"Malaga"});
    EXPECT_EQ(data.GetDisplayText(Variant(1)), u"Malaga");
    EXPECT_EQ(data.GetDisplayText(Variant(2)), u"");
    EXPECT_EQ(data.GetDisplayText(Variant(-1)), u"");
    EXPECT_EQ(data.GetDisplayText(Null()), u"");
    EXPECT_TRUE(data.Find(u"MADRID"));
    EXPECT_FALSE(data.Find(u"Mad"));
    // No list was initialised here, so there is no control and no highlighted index.
    EXPECT_EQ(data.GetActiveControl(), nullptr);
    EXPECT_EQ(data.GetListItemIndex(), -1);
}

TEST_F(cxTextEditLookupDataTest, MRUModeLocatesWholeItemsOnly) {
    SetItems({u"Madrid", u"Malaga"});
    // Outside this mode "Mal" would find "Malaga" by its prefix. Here only the whole text counts,
    // still without regard to case.
    owner.properties.SetMRUMode(true);
    owner.text = u"Mal";
    data.TextChanged();
    EXPECT_EQ(Key(), -1);
    owner.text = u"MALAGA";
    data.TextChanged();
    EXPECT_EQ(Key(), 1);
}

TEST_F(cxTextEditLookupDataTest, SelectItemConfirmsTheHighlightedItem) {
    SetItems({u"Madrid", u"Malaga"});
    data.SetCurrentKey(Variant(0));
    selects.clear();
    // Selecting the current item again tells the editor once more.
    data.SelectItem();
    EXPECT_EQ(selects, std::vector<Integer>{0});
}

// ---- With a list

class TListLookupData : public TcxCustomTextEditLookupData {
    QV_CLASS(TListLookupData, TcxCustomTextEditLookupData)
    explicit TListLookupData(TPersistent* AOwner) : TcxCustomTextEditLookupData(AOwner) {}

protected:
    // Names the class of list box that Initialize creates. The tests above use the lookup data
    // without a list.
    TClass GetListBoxClass() override { return TcxCustomEditListBox::StaticClass(); }
};

class cxTextEditLookupListTest : public TControlsFormTest {};

// With a visible list there are two positions: the highlight, given by GetListItemIndex() and
// ItemIndex(), and the current key. Go moves the first, and the key follows only on SelectItem or
// when ImmediateUpdateText is set.
TEST_F(cxTextEditLookupListTest, AShownListMovesOnlyItsHighlight) {
    TLookupOwner owner;
    for (const Char* item : {u"Madrid", u"Malaga", u"Murcia"}) owner.properties.LookupItems()->Add(item);
    TListLookupData data(&owner);
    Integer selects = 0;
    data.SetOnSelectItem([&selects](TObject*) { ++selects; });
    form->SetBounds(0, 0, 200, 200);
    ShowForm();
    data.Initialize(form);
    TcxCustomEditListBox* list = data.ActiveControl();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Parent(), form);
    EXPECT_EQ(list->Items()->Count(), 3);
    data.PositionVisualArea(TRect{0, 0, 150, 80});
    list->HandleNeeded();
    Pump();
    // The rest depends on a visible list; without one Go would change the key directly, so the
    // test stops here if the list is not shown.
    ASSERT_TRUE(list->IsVisible());

    // From no item a page down would reach 7, and the three items limit it to 2. The key stays at
    // -1 and nobody is notified.
    data.Go(egdPageDown, false);
    EXPECT_EQ(data.GetListItemIndex(), 2);
    EXPECT_EQ(data.ItemIndex(), 2);
    EXPECT_EQ(data.CurrentKey().AsInteger(), -1);
    EXPECT_EQ(selects, 0);
    // Confirming takes the highlighted item.
    data.SelectItem();
    EXPECT_EQ(data.CurrentKey().AsInteger(), 2);
    EXPECT_EQ(selects, 1);
    // With ImmediateUpdateText every step becomes the current item at once.
    owner.properties.SetImmediateUpdateText(true);
    data.Go(egdBegin, false);
    EXPECT_EQ(data.CurrentKey().AsInteger(), 0);
    EXPECT_EQ(data.GetListItemIndex(), 0);
    // New items reach the list.
    owner.properties.LookupItems()->Add(u"Merida");
    // The test's owner does not pass on changes of its properties, so the lookup data has to be
    // told before the list gets the fourth item.
    data.PropertiesChanged();
    EXPECT_EQ(list->Items()->Count(), 4);
    // Closing up takes the highlight back to the current item.
    data.SetListItemIndex(3);
    EXPECT_EQ(data.ItemIndex(), 3);
    data.CloseUp();
    EXPECT_EQ(data.GetListItemIndex(), 0);
}

TEST_F(cxTextEditLookupListTest, TheListHotTracksAndKeepsOneHeightPerItem) {
    auto* list = new TcxCustomEditListBox(form);
    list->SetParent(form);
    list->SetBounds(0, 0, 150, 120);
    list->AdjustItemCount(5);
    EXPECT_EQ(list->Items()->Count(), 5);
    list->AdjustItemCount(3);
    // The loop below writes to indexes 0 to 2, so the test must not go on with fewer items.
    ASSERT_EQ(list->Items()->Count(), 3);
    for (Integer i = 0; i < 3; ++i) list->Items()->Put(i, String(u"item ") + Char(u'1' + i));
    Integer selects = 0;
    list->SetOnSelectItem([&selects](TObject*) { ++selects; });
    ShowForm();
    EXPECT_EQ(list->BorderStyle(), bsNone);
    const Integer itemHeight = list->GetItemHeight();
    ASSERT_GT(itemHeight, 0);
    // The height is worked out for the number of rows asked for, not for the items present: four
    // rows, though the list holds three.
    EXPECT_EQ(list->GetHeight(4, 1000), 4 * itemHeight);
    EXPECT_GT(list->GetItemWidth(0), 0);

    // The item under the mouse becomes the highlighted one, and the owner hears of it.
    const TRect second = list->ItemRect(1);
    // Aiming at the middle of the item's own rectangle keeps the test independent of the font and
    // the row height.
    MoveTo(list, TPoint{10, (second.Top + second.Bottom) / 2});
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(selects, 1);
    // Moving within the same item changes nothing; without hot-tracking nothing follows.
    MoveTo(list, TPoint{20, (second.Top + second.Bottom) / 2});
    EXPECT_EQ(selects, 1);
    list->SetHotTrack(false);
    const TRect third = list->ItemRect(2);
    MoveTo(list, TPoint{10, (third.Top + third.Bottom) / 2});
    // The mouse is over the third item, but the highlight stays on the second one.
    EXPECT_EQ(list->ItemIndex(), 1);
}

// Rows are measured from the list's font, the same before and after its window exists, and
// measuring leaves the canvas alone: an item being drawn keeps its font and colour.
TEST_F(cxTextEditLookupListTest, RowsAreMeasuredFromTheListsFontWithoutTouchingTheCanvas) {
    auto* list = new TcxCustomEditListBox(form);
    list->Font()->SetSize(14);
    list->SetBounds(0, 0, 150, 120);
    // Measured while the list has no parent and so no window; the same value must come back once
    // the window exists.
    const Integer withoutWindow = list->GetItemHeight();
    list->SetParent(form);
    list->AdjustItemCount(2);
    ShowForm();
    ASSERT_TRUE(list->HandleAllocated());
    TCanvas* canvas = list->Canvas();
    // The canvas gets a size and a colour unlike the list's font. If measuring used the canvas
    // font, the height would come out for size 30 instead of 14; if it put the list's font on the
    // canvas, the size and colour checks would fail.
    canvas->Font()->SetSize(30);
    canvas->Font()->SetColor(clRed);
    EXPECT_EQ(list->GetItemHeight(), withoutWindow);
    EXPECT_EQ(canvas->Font()->Size(), 30) << "the drawing's font is kept";
    EXPECT_EQ(canvas->Font()->Color(), clRed);
    // A larger font makes taller rows.
    list->Font()->SetSize(20);
    EXPECT_GT(list->GetItemHeight(), withoutWindow);
}

}  // namespace
