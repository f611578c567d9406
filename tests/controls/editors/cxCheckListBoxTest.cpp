// The check list box on a headless form, input injected on the test clock: the states of the
// items as one value, toggling by mouse and keys with its events in order, the 64-item limit
// of the integer value, the exchange with a data binding, integral height and the drawn items.

#include "controls/editors/cxCheckListBox.h"
#include "controls/editors/cxExtEditUtils.h"
#include "controls/editors/cxTextEdit.h"
#include "controls/core/cxImageList.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ActnList.h"
#include "platform/win/ListBox.h"
#include "platform/win/Windows.h"
#include "tests/controls/editors/FormStreamBytes.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"
#include "tests/support/ReferenceImage.h"
#include "platform/rtl/TypeInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TEvents = std::vector<std::string>;

// Words for the event log, so that a failed comparison reads "unchecked > checked". The "?" after
// the switch is reached only by a value outside the three states.
const char* StateName(TcxCheckBoxState AState) {
    switch (AState) {
        case cbsUnchecked: return "unchecked";
        case cbsChecked: return "checked";
        case cbsGrayed: return "grayed";
    }
    return "?";
}

// A binding whose stored value and edit mode the test decides.
class TTestDataBinding : public TcxCustomDataBinding {
    QV_CLASS(TTestDataBinding, TcxCustomDataBinding)
    TTestDataBinding(TComponent* AOwner, TComponent* ADataComponent) : TcxCustomDataBinding(AOwner, ADataComponent) {}
    // Text and value are kept apart, so a test can tell which of the two the list asked for: the
    // value while it shows checks, the text of the selected item while it does not.
    Variant GetStoredValue(TcxDataEditValueSource AValueSource, bool) override {
        return AValueSource == evsText ? storedText : storedValue;
    }
    void SetStoredValue(TcxDataEditValueSource AValueSource, const Variant& Value) override {
        (AValueSource == evsText ? storedText : storedValue) = Value;
    }
    bool IsDataSourceLive() override { return live; }
    // The list's request to begin editing is answered by the flag; with false the user's clicks
    // and keys must change nothing.
    bool SetEditMode() override { return editable; }
    void UpdateDataSource() override {
        // Counted before the throw, so a refused update is included in the number as well.
        ++updates;
        if (failUpdate) throw Exception(u"the source refused the value");
    }
    // Lets a test decide the moment at which the source announces new data, and the next method
    // the moment at which it collects the list's value.
    void FireDataChangeNow() { FireDataChange(); }
    void FireUpdateDataNow() { FireUpdateData(); }

    Variant storedValue;
    Variant storedText;
    // Setting this to false plays a source that has gone away: the next data change then clears
    // the selection instead of reading storedText.
    bool live = true;
    bool editable = true;
    bool failUpdate = false;
    Integer updates = 0;
};

// Rows of a fixed height, and the test's binding.
class TFixedRowsCheckListBox : public TcxCheckListBox {
    // The constructor calls InitializeCheckListBox from its own body, when the object already is
    // of this class, so virtual calls made from there reach the two Create overrides below. C++
    // does not dispatch to them from a base class constructor.
    QV_CLASS(TFixedRowsCheckListBox, TcxCheckListBox)
    explicit TFixedRowsCheckListBox(TComponent* AOwner) : TcxCheckListBox(AOwner) { InitializeCheckListBox(); }
    // The static cast holds because CreateDataBinding below makes no other kind of binding; change
    // the two together.
    TTestDataBinding* Binding() const { return static_cast<TTestDataBinding*>(DataBinding()); }
    using TcxCustomCheckListBox::IsValidEditValue;
    using TcxCustomCheckListBox::GetHeight;
    // Calls the exit handling directly, so that an exception raised in it reaches the test that
    // expects it.
    void DoExitForTest() { DoExit(); }

protected:
    TcxCustomDataBinding* CreateDataBinding() override { return new TTestDataBinding(this, this); }
    TcxCustomInnerCheckListBox* CreateInnerCheckListBox() override;
};

class TFixedRowsInnerList : public TcxCustomInnerCheckListBox {
    QV_CLASS(TFixedRowsInnerList, TcxCustomInnerCheckListBox)
    explicit TFixedRowsInnerList(TComponent* AOwner) : TcxCustomInnerCheckListBox(AOwner) {}
    // Sixteen pixels whatever the font, so tests can work out row positions and heights by hand.
    Integer GetItemHeightForContent() override { return 16; }
};

// Defined down here because it creates a TFixedRowsInnerList, whose definition has to be complete
// first.
TcxCustomInnerCheckListBox* TFixedRowsCheckListBox::CreateInnerCheckListBox() { return new TFixedRowsInnerList(this); }

// Fixture for a list on the form of the base class. Tests place lists with AddList, send input at
// points computed from the list's own rectangles, and compare States and the event log. Watch is
// called once the setup is done, so the log holds only what the tested steps cause.
class cxCheckListBoxTest : public TControlsFormTest {
protected:
    template <typename T = TcxCheckListBox>
    T* AddList(TRect R = TRect{10, 10, 160, 110}) {
        // Owned by the form, so a test does not have to delete it.
        auto* list = new T(form);
        list->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        list->SetParent(form);
        return list;
    }
    // Both handlers write to the same log, which makes the order between a changed value and a
    // toggled check visible to the tests.
    void Watch(TcxCustomCheckListBox* AList) {
        AList->SetOnClickCheck([this](TObject*, Integer AIndex, TcxCheckBoxState APrev, TcxCheckBoxState ANew) {
            events.push_back("click check " + std::to_string(AIndex) + " " + StateName(APrev) + " > " +
                             StateName(ANew));
        });
        AList->SetOnEditValueChanged([this, AList](TObject*) {
            // Each UTF-16 unit is narrowed to one char. That is enough for the digits of an
            // integer value, but would garble other text.
            const String text = VarToStr(AList->EditValue());
            events.push_back("value " + std::string(text.begin(), text.end()));
        });
    }
    // Swapping empties the log, so the next call returns only the events that came after this one.
    TEvents Take() {
        TEvents result;
        result.swap(events);
        return result;
    }
    // The centre of an item's check in the inner list's coordinates.
    static TPoint CheckCentre(TcxCustomCheckListBox* AList, Integer AIndex) {
        TcxCustomInnerCheckListBox* inner = AList->InnerCheckListBox();
        // The list's own rectangle is used, so the point follows images and right-to-left layout
        // without any arithmetic here.
        const TRect r = inner->GetCheckRect(inner->ItemRect(AIndex));
        return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    static TPoint TextPoint(TcxCustomCheckListBox* AList, Integer AIndex) {
        const TRect r = AList->InnerCheckListBox()->ItemRect(AIndex);
        // Ten pixels in from the right edge lies clear of the check in a left-to-right list. It
        // does not suit a mirrored one, whose checks stand at that edge.
        return TPoint{r.Right - 10, (r.Top + r.Bottom) / 2};
    }
    void ClickCheck(TcxCustomCheckListBox* AList, Integer AIndex) {
        const TPoint p = CheckCentre(AList, AIndex);
        Press(AList->InnerCheckListBox(), p);
        Release(AList->InnerCheckListBox(), p);
        // Without the wait, the next press could pair with this click and count as a double click,
        // which toggles by a rule of its own.
        Tick(600);  // past the double-click time
    }
    static std::string States(TcxCustomCheckListBox* AList) {
        std::string result;
        for (Integer i = 0; i < AList->Items()->Count(); ++i)
            result += "UCG"[AList->Items()->Items(i)->State()];
        return result;
    }

    // Four items (checked, grayed, disabled, focused) drawn in a look, the standard one unless
    // another is given.
    TcxCheckListBox* DrawnItems(TBiDiMode AMode, TcxLookAndFeelKind AKind = lfStandard);

    // Filled by the handlers that Watch installs and emptied by Take.
    TEvents events;
};

TEST_F(cxCheckListBoxTest, TheApplicationsRoadAClickAndSpaceGiveFiveAsA64BitInteger) {
    auto* list = AddList();
    ShowForm();
    // Even with no items and nothing assigned, the value is a 64-bit integer and not Null, so code
    // that reads it as a number needs no special case.
    EXPECT_EQ(VarType(list->EditValue()), varInt64);
    EXPECT_EQ(list->EditValueFormat(), cvfInteger);
    for (const char16_t* vat : {u"Standard rate", u"Reduced rate", u"Zero rate"}) list->AddItem(vat);
    Pump();
    EXPECT_EQ(States(list), "UUU");
    EXPECT_EQ(list->Count(), 3) << "the inner list mirrors the items";
    Watch(list);

    ClickCheck(list, 0);
    // Clicking the third item's text selects it without toggling; Space then toggles it.
    Press(list->InnerCheckListBox(), TextPoint(list, 2));
    Release(list->InnerCheckListBox(), TextPoint(list, 2));
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(States(list), "CUU");
    InjectKeyStroke(VK_SPACE);
    Pump();

    // For each toggle the value event comes before the click event, so a click handler already
    // sees the new value. Checking item 0 sets bit 0 and gives 1; checking item 2 adds bit 2 and
    // gives 1 + 4 = 5.
    EXPECT_EQ(Take(), (TEvents{"value 1", "click check 0 unchecked > checked", "value 5",
                               "click check 2 unchecked > checked"}));
    EXPECT_EQ(VarType(list->EditValue()), varInt64);
    EXPECT_EQ(static_cast<Int64>(list->EditValue()), 5);
    EXPECT_TRUE(list->IsModified());
    EXPECT_TRUE(list->Items()->Items(2)->Checked());
    EXPECT_FALSE(list->Items()->Items(1)->Checked());
}

TEST_F(cxCheckListBoxTest, AnEditValueSetsTheStatesClearsIsModifiedAndReportsOnlyAChange) {
    auto* list = AddList();
    for (const char16_t* vat : {u"A", u"B", u"C"}) list->AddItem(vat);
    list->Items()->Items(0)->SetChecked(true);
    // The later test of a cleared flag would prove nothing if the flag were not set here, so a
    // failure stops the test.
    ASSERT_TRUE(list->IsModified());
    Watch(list);
    // 6 is 2 + 4: bits 1 and 2, the items B and C.
    list->SetEditValue(Variant(6LL));
    EXPECT_EQ(States(list), "UCC");
    EXPECT_FALSE(list->IsModified());
    list->SetEditValue(Variant(6LL));
    EXPECT_EQ(Take(), (TEvents{"value 6"})) << "the same value again is no change";

    // Unmodified, the stored value is re-applied to new items; modified, the items win.
    list->AddItem(u"D");
    EXPECT_EQ(States(list), "UCCU");
    // 9 is 1 + 8, so A and D are checked. The assignment also clears the modified flag again, and
    // the next line sets it by changing an item.
    list->SetEditValue(Variant(9LL));
    EXPECT_EQ(States(list), "CUUC");
    list->Items()->Items(1)->SetChecked(true);
    // Before the deletion A, B and D are checked. The states stay with their items, so B moves to
    // bit 0 and D to bit 2, which gives 5; laying the earlier 9 over the three remaining items
    // would have checked only B.
    list->Items()->Delete(0);
    EXPECT_EQ(static_cast<Int64>(list->EditValue()), 1 + 4) << "B and D remain checked, now first and third";
}

// The cycle runs from unchecked to grayed to checked and back. Grayed is skipped when the control
// does not allow it, and also when it does but the format is the integer, which has a single bit
// per item.
TEST_F(cxCheckListBoxTest, ToggleCyclesThroughGrayedOnlyWhereTheFormatHoldsIt) {
    struct TCase {
        TcxCheckStatesValueFormat format;
        bool allowGrayed;
        std::string cycle;
    } cases[] = {
        {cvfStatesString, true, "GCUG"},
        {cvfInteger, true, "CUCU"},
        {cvfStatesString, false, "CUCU"},
        {cvfIndices, true, "GCUG"},
    };
    auto* list = AddList();
    list->AddItem(u"Only");
    ShowForm();
    for (const TCase& c : cases) {
        list->SetEditValueFormat(c.format);
        list->SetAllowGrayed(c.allowGrayed);
        // Each case begins from unchecked, set after the format so that a state left by the
        // previous case cannot shift the cycle.
        list->Items()->Items(0)->SetState(cbsUnchecked);
        std::string seen;
        // Four clicks go one step past the full three-state cycle, which shows that it starts
        // over.
        for (int i = 0; i < 4; ++i) {
            ClickCheck(list, 0);
            seen += States(list);
        }
        EXPECT_EQ(seen, c.cycle) << "format " << c.format << " grayed allowed " << c.allowGrayed;
    }
}

TEST_F(cxCheckListBoxTest, GrayedCannotLiveInTheIntegerFormat) {
    auto* list = AddList();
    list->SetEditValueFormat(cvfStatesString);
    for (const char16_t* vat : {u"A", u"B"}) list->AddItem(vat);
    list->Items()->Items(0)->SetState(cbsGrayed);
    list->Items()->Items(1)->SetState(cbsChecked);
    // One digit per item: 2 for the grayed A, 1 for the checked B.
    EXPECT_EQ(VarToStr(list->EditValue()), u"21");
    list->SetEditValueFormat(cvfInteger);
    EXPECT_EQ(States(list), "UC") << "a modified control unchecks grayed items on the switch";
    // Only B is left checked, at bit 1, so the value is 2.
    EXPECT_EQ(static_cast<Int64>(list->EditValue()), 2);
    list->Items()->Items(1)->SetState(cbsGrayed);
    EXPECT_EQ(States(list), "UU") << "setting grayed gives unchecked";
}

// The limit is checked before the change: a refused 65th item, a refused switch to the
// integer format or a refused assignment leaves items, strings and format as they were.
TEST_F(cxCheckListBoxTest, The65thItemIsRefusedAndNothingChanges) {
    // The text contains a no-break space after "number" and is compared whole, so an ordinary
    // space there would fail every case.
    const String message = u"The number\u00A0of items cannot be greater than 64, if the EditValueFormat is cvfInteger";
    auto* list = AddList();
    ShowForm();
    for (Integer i = 0; i < 64; ++i) list->AddItem(u"Item " + IntToStr(i));
    // Checks only the last item, through the sign bit. It is the state most easily lost if a
    // refused change had re-applied or cut the value.
    list->SetEditValue(Variant(Int64(1) << 63));
    ASSERT_TRUE(list->Items()->Items(63)->Checked());
    auto* source = AddList(TRect{200, 10, 300, 90});
    // The source must leave the integer format before it is filled, otherwise it could not hold
    // the 65 items that the last case tries to assign.
    source->SetEditValueFormat(cvfIndices);
    for (Integer i = 0; i < 65; ++i) source->AddItem(u"Other " + IntToStr(i));

    struct TCase {
        const char* name;
        // The closures hold the lists by reference and run in the loop below, while both pointers
        // are still in scope.
        std::function<void()> change;
    } cases[] = {
        {"Add", [&] { list->Items()->Add(); }},
        // As a reader or a copy adds, through the collection.
        {"the collection's Add", [&] { static_cast<TCollection*>(list->Items())->Add(); }},
        {"Insert", [&] { list->Items()->Insert(0); }},
        {"AddItem", [&] { list->AddItem(u"VAT 65"); }},
        {"Items", [&] { list->SetItems(source->Items()); }},
    };
    for (const TCase& c : cases) {
        try {
            c.change();
            // Records the failure without leaving the loop, so the checks after it still show what
            // the accepted item did.
            ADD_FAILURE() << c.name << " took a 65th item";
        } catch (const EdxException& e) {
            EXPECT_EQ(e.Message(), message) << c.name;
        }
        // Runs after every attempt, so each way of adding has to leave the same 64 items, the same
        // inner strings and the same checked last item before the next one is tried.
        EXPECT_EQ(list->Items()->Count(), 64) << c.name;
        EXPECT_EQ(list->Count(), 64) << c.name << ": the inner list's strings";
        EXPECT_EQ(list->Items()->Items(0)->Text(), u"Item 0") << c.name;
        EXPECT_TRUE(list->Items()->Items(63)->Checked()) << c.name;
        EXPECT_EQ(list->EditValueFormat(), cvfInteger) << c.name;
    }

    // Without the integer form the 65th item is taken; the switch back is then refused.
    list->SetEditValueFormat(cvfIndices);
    list->AddItem(u"VAT 65");
    EXPECT_EQ(list->Items()->Count(), 65);
    // Kept to show that the refused switch leaves not just the items but also the stored value and
    // its type alone.
    const Variant before = list->EditValue();
    EXPECT_THROW(list->SetEditValueFormat(cvfInteger), EdxException);
    EXPECT_EQ(list->EditValueFormat(), cvfIndices);
    EXPECT_TRUE(VarEqualsExactType(list->EditValue(), before));
    EXPECT_EQ(list->Items()->Count(), 65);

    // Both conversion events make the custom form, which has no limit.
    list->SetOnEditValueToCheckStates([](TObject*, const Variant&, TcxCheckStates&) {});
    list->SetOnCheckStatesToEditValue([](TObject*, const TcxCheckStates&, Variant& AValue) { AValue = Null(); });
    // The same switch threw above with 65 items; with both handlers in place it goes through, and
    // a 66th item can be added.
    list->SetEditValueFormat(cvfInteger);
    list->AddItem(u"VAT 66");
    EXPECT_EQ(list->Items()->Count(), 66);
}

TEST_F(cxCheckListBoxTest, ADisabledItemIgnoresClicksDoubleClicksAndSpace) {
    auto* list = AddList();
    for (const char16_t* vat : {u"A", u"B"}) list->AddItem(vat);
    list->Items()->Items(1)->SetEnabled(false);
    ShowForm();
    Watch(list);
    // ClickCheck waits out the double-click time itself, so the two quick clicks on the text that
    // follow form a double click of their own.
    ClickCheck(list, 1);
    const TPoint text = TextPoint(list, 1);
    Press(list->InnerCheckListBox(), text);
    Release(list->InnerCheckListBox(), text);
    Press(list->InnerCheckListBox(), text);
    Release(list->InnerCheckListBox(), text);
    Tick(600);
    // Selecting a disabled item from code is possible, which gives Space a disabled item to act
    // on.
    list->SetItemIndex(1);
    list->InnerCheckListBox()->SetFocus();
    InjectKeyStroke(VK_SPACE);
    Pump();
    EXPECT_EQ(States(list), "UU");
    // Not only are the states unchanged, no event was raised for any of the attempts.
    EXPECT_TRUE(Take().empty());
    // The enabled item toggles on a double click on its text (AllowDblClickToggle).
    const TPoint first = TextPoint(list, 0);
    Press(list->InnerCheckListBox(), first);
    Release(list->InnerCheckListBox(), first);
    Press(list->InnerCheckListBox(), first);
    Release(list->InnerCheckListBox(), first);
    EXPECT_EQ(States(list), "CU");
}

TEST_F(cxCheckListBoxTest, ACheckTogglesOnReleaseOverTheSameCheckOnly) {
    auto* list = AddList();
    for (const char16_t* vat : {u"A", u"B", u"C"}) list->AddItem(vat);
    ShowForm();
    TcxCustomInnerCheckListBox* inner = list->InnerCheckListBox();
    // The captured index remembers where the press began, while the pressed index says whether
    // that check is drawn pressed right now. Moving away resets the second and keeps the first,
    // and a release elsewhere toggles neither check.
    Press(inner, CheckCentre(list, 0));
    EXPECT_EQ(inner->CapturedCheckIndex(), 0);
    EXPECT_EQ(inner->PressedCheckIndex(), 0);
    MoveTo(inner, CheckCentre(list, 2));
    EXPECT_EQ(inner->PressedCheckIndex(), -1) << "not pressed while the mouse is off it";
    Release(inner, CheckCentre(list, 2));
    EXPECT_EQ(States(list), "UUU");
    EXPECT_EQ(inner->CapturedCheckIndex(), -1);
    // Lets the double-click time pass, so the press on the next check begins a click of its own.
    Tick(600);
    Press(inner, CheckCentre(list, 1));
    EXPECT_EQ(States(list), "UUU") << "manual drag mode waits for the release";
    Release(inner, CheckCentre(list, 1));
    EXPECT_EQ(States(list), "UCU");
    // The mouse still rests on the check after the release, so it stays hot though no longer
    // pressed.
    EXPECT_EQ(inner->HotCheckIndex(), 1);
    EXPECT_EQ(inner->PressedCheckIndex(), -1);
}

TEST_F(cxCheckListBoxTest, AutomaticDragModeOrAPartlyVisibleItemTogglesOnPress) {
    // The last two numbers are the right and bottom edges, so the list is 38 - 10 = 28 pixels
    // high. Without borders, the 16-pixel rows put the second one at 16 to 32, cut off at 28,
    // while the centre of its check at about 24 can still be clicked.
    auto* list = AddList<TFixedRowsCheckListBox>(TRect{10, 10, 160, 38});
    list->Style()->SetBorderStyle(cbsNone);
    list->Style()->SetTransparentBorder(false);
    for (const char16_t* vat : {u"A", u"B", u"C"}) list->AddItem(vat);
    ShowForm();
    TcxCustomInnerCheckListBox* inner = list->InnerCheckListBox();
    // Guards the geometry that the test rests on: the second row has to begin inside the client
    // area and end outside it.
    ASSERT_LT(inner->ItemRect(1).Top, inner->ClientHeight());
    ASSERT_GT(inner->ItemRect(1).Bottom, inner->ClientHeight()) << "the second item is cut off";
    Press(inner, CheckCentre(list, 1));
    EXPECT_EQ(States(list), "UCU") << "a partly visible item";
    Release(inner, CheckCentre(list, 1));
    EXPECT_EQ(States(list), "UCU") << "and not again on release";
    Tick(600);
    list->SetDragMode(dmAutomatic);
    // The first row lies wholly inside the list, so here only the automatic drag mode can account
    // for a toggle on press.
    Press(inner, CheckCentre(list, 0));
    EXPECT_EQ(States(list), "CCU");
    Release(inner, CheckCentre(list, 0));
    EXPECT_EQ(States(list), "CCU");
}

TEST_F(cxCheckListBoxTest, WithoutChecksTheSelectionIsExchangedByText) {
    auto* list = AddList<TFixedRowsCheckListBox>();
    for (const char16_t* vat : {u"A", u"B", u"C"}) list->AddItem(vat);
    // From here the list trades the selected item's text with the binding, so storedText is in use
    // and storedValue is left alone.
    list->SetShowChecks(false);
    TTestDataBinding* binding = list->Binding();
    binding->storedText = Variant(u"c");
    binding->FireDataChangeNow();
    EXPECT_EQ(list->ItemIndex(), 2) << "texts match case-insensitively";
    // With the source gone, storedText still holds "c", yet the selection is cleared: the text of
    // a dead source is not read.
    binding->live = false;
    binding->FireDataChangeNow();
    EXPECT_EQ(list->ItemIndex(), -1);
    list->SetItemIndex(1);
    binding->FireUpdateDataNow();
    EXPECT_EQ(VarToStr(binding->storedText), u"B");
    // No selection is written as an empty text, replacing the "B" stored before.
    list->SetItemIndex(-1);
    binding->FireUpdateDataNow();
    EXPECT_EQ(VarToStr(binding->storedText), u"");

    // With checks the value itself goes both ways.
    list->SetShowChecks(true);
    // 5 checks the items at bits 0 and 2; checking the middle one then adds 2, and 7 goes back to
    // the source.
    binding->storedValue = Variant(5LL);
    binding->FireDataChangeNow();
    EXPECT_EQ(States(list), "CUC");
    list->Items()->Items(1)->SetChecked(true);
    binding->FireUpdateDataNow();
    EXPECT_EQ(static_cast<Int64>(binding->storedValue), 7);
    // Assigning items runs the data change: a binding without a value unchecks everything.
    binding->storedValue = Null();
    // The list is assigned its own items. They have to survive that, and only their states change,
    // because the Null of the binding is applied afterwards.
    list->SetItems(list->Items());
    EXPECT_EQ(States(list), "UUU");
}

TEST_F(cxCheckListBoxTest, ABindingRefusingEditsKeepsEveryItem) {
    auto* list = AddList<TFixedRowsCheckListBox>();
    for (const char16_t* vat : {u"A", u"B"}) list->AddItem(vat);
    ShowForm();
    list->Binding()->editable = false;
    ClickCheck(list, 0);
    // Setting the index from code is not an edit by the user and works although the binding
    // refuses edits, which puts Space on the second item.
    list->SetItemIndex(1);
    list->InnerCheckListBox()->SetFocus();
    InjectKeyStroke(VK_SPACE);
    Pump();
    EXPECT_EQ(States(list), "UU");

    // Without checks, navigation keys and typing are dropped; a click only focuses.
    list->SetShowChecks(false);
    list->SetItemIndex(0);
    // Down and End would move the selection and the letter would jump to item B. The WORD casts
    // give the braced list a single element type.
    for (WORD key : {WORD(VK_DOWN), WORD(VK_END), WORD('B')}) {
        InjectKeyStroke(key);
        Pump();
        EXPECT_EQ(list->ItemIndex(), 0) << "key " << key;
    }
    Press(list->InnerCheckListBox(), TextPoint(list, 1));
    Release(list->InnerCheckListBox(), TextPoint(list, 1));
    EXPECT_EQ(list->ItemIndex(), 0);
    // The counterpart: with edits allowed again, the same Down key moves the selection by one, so
    // it was the binding that held it back before.
    list->Binding()->editable = true;
    InjectKeyStroke(VK_DOWN);
    Pump();
    EXPECT_EQ(list->ItemIndex(), 1);
}

TEST_F(cxCheckListBoxTest, IntegralHeightKeepsWholeRows) {
    auto* list = AddList<TFixedRowsCheckListBox>(TRect{10, 10, 160, 100});
    // Without borders the control's height is made of rows alone, so the expected numbers are
    // plain multiples of 16.
    list->Style()->SetBorderStyle(cbsNone);
    list->Style()->SetTransparentBorder(false);
    for (Integer i = 0; i < 10; ++i) list->AddItem(u"Item " + IntToStr(i));
    list->SetIntegralHeight(true);
    // The height is rounded down to whole rows: 50 and 63 both hold three rows and become 48. A
    // request below one row is raised to a single row, so 5 becomes 16 and the list does not
    // vanish.
    struct TCase {
        Integer requested;
        Integer kept;
    } cases[] = {{50, 48}, {48, 48}, {16, 16}, {5, 16}, {63, 48}, {64, 64}};
    for (const TCase& c : cases) {
        list->SetHeight(c.requested);
        EXPECT_EQ(list->Height(), c.kept) << "requested " << c.requested;
    }
    // With the setting off, the same request of 50 is kept as it is.
    list->SetIntegralHeight(false);
    list->SetHeight(50);
    EXPECT_EQ(list->Height(), 50);
}

TEST_F(cxCheckListBoxTest, ListBoxMessagesReachTheInnerList) {
    auto* list = AddList();
    ShowForm();
    for (const char16_t* vat : {u"A", u"B", u"C"}) list->AddItem(vat);
    // The message goes to the handle of the outer control, and the answer has to be the row count
    // of the inner list, so code that treats the control as a plain list box keeps working.
    EXPECT_EQ(SendMessage(list->Handle(), LB_GETCOUNT, 0, 0), 3);
    SendMessage(list->Handle(), LB_SETCURSEL, 1, 0);
    EXPECT_EQ(list->ItemIndex(), 1);
}

TEST_F(cxCheckListBoxTest, ItemsFindTextsAndObjectsAndCopyTheirTexts) {
    auto* list = AddList();
    TObject marker;
    for (const char16_t* vat : {u"Standard", u"Reduced", u"Zero"}) list->AddItem(vat);
    list->Items()->Items(1)->SetItemObject(&marker);
    EXPECT_EQ(list->Items()->IndexOf(u"zero"), 2);
    EXPECT_EQ(list->Items()->IndexOf(u"Exempt"), -1);
    EXPECT_EQ(list->Items()->IndexOfObject(&marker), 1);
    // Null is looked up like any other object: the first item without one matches, so the answer
    // is 0 and not -1.
    EXPECT_EQ(list->Items()->IndexOfObject(nullptr), 0);
    TStringList strings;
    strings.Add(u"old");
    // The target is replaced, not extended: the "old" line added above is gone from the result.
    list->Items()->LoadStrings(&strings);
    EXPECT_EQ(strings.Text(), u"Standard\r\nReduced\r\nZero\r\n");

    auto* other = AddList(TRect{200, 10, 300, 90});
    list->SetItemIndex(0);
    // Moving adds the selected item to the other list and removes it from this one, which leaves
    // two here and one there.
    list->MoveSelection(other);
    EXPECT_EQ(list->Items()->Count(), 2);
    ASSERT_EQ(other->Items()->Count(), 1);
    EXPECT_EQ(other->Items()->Items(0)->Text(), u"Standard");
    list->SetItemIndex(-1);
    list->CopySelection(other);
    EXPECT_EQ(other->Items()->Count(), 1) << "nothing without a selection";
}

// Widths and rectangles of one item, with and without checks and images, the images before
// or after the checks.
TEST_F(cxCheckListBoxTest, TheCheckAndTheImageSitWhereTheLayoutPutsThem) {
    // Lives on the stack and is destroyed before the form that owns the list, so the list must let
    // go of it before the test ends; SetImages(nullptr) further down does so.
    TcxImageList images(nullptr, 16, 16);
    auto* list = AddList<TFixedRowsCheckListBox>(TRect{10, 10, 160, 110});
    list->Style()->SetBorderStyle(cbsNone);
    list->Style()->SetTransparentBorder(false);
    list->AddItem(u"Standard rate");
    ShowForm();
    TcxCustomInnerCheckListBox* inner = list->InnerCheckListBox();
    const TSize box = inner->CheckBoxSize();
    ASSERT_GT(box.cx, 0);
    // A made-up row, 16 pixels high and not at the top. The rectangles are computed from the row
    // passed in, so the layout can be tested at any position without such an item.
    const TRect item{0, 32, 150, 48};
    struct TCase {
        const char* name;
        bool showChecks;
        bool withImages;
        TcxCheckListBoxImageLayout layout;
        // Each expected number is built from its parts: a check takes one pixel plus the box
        // width, and an image takes 18, its 16 pixels with one on either side. With the image
        // first, it starts at 1 and the check at 18; with the check first, the image starts at 1
        // plus the box width.
        Integer areaWidth;
        Integer checkLeft;  // -1: no check
        Integer imageLeft;  // -1: no image
    } cases[] = {
        {"checks only", true, false, ilBeforeChecks, 1 + box.cx, 0, -1},
        {"images before checks", true, true, ilBeforeChecks, 1 + box.cx + 18, 18, 1},
        {"images after checks", true, true, ilAfterChecks, 1 + box.cx + 18, 0, 1 + box.cx},
        {"images without checks", false, true, ilBeforeChecks, 1 + 18, -1, 1},
        {"neither", false, false, ilBeforeChecks, 0, -1, -1},
    };
    // Right-to-left reading counts every place from the item's right edge (150).
    for (TBiDiMode mode : {bdLeftToRight, bdRightToLeft, bdRightToLeftReadingOnly}) {
        list->SetBiDiMode(mode);
        const bool mirrored = mode != bdLeftToRight;
        // Builds the expected rectangle from left-to-right numbers and mirrors it within the row's
        // 150 pixels. An image at 1 with a width of 16 lands at 150 - 1 - 16 = 133.
        auto at = [&](Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
            return Bounds(mirrored ? 150 - ALeft - AWidth : ALeft, ATop, AWidth, AHeight);
        };
        for (const TCase& c : cases) {
            const std::string name = std::string(c.name) + (mirrored ? ", right to left" : "");
            list->SetShowChecks(c.showChecks);
            list->SetImages(c.withImages ? &images : nullptr);
            list->SetImageLayout(c.layout);
            EXPECT_EQ(inner->GetCheckAreaWidth(), c.areaWidth) << name;
            const TRect check = inner->GetCheckRect(item);
            if (c.checkLeft < 0) {
                EXPECT_TRUE(IsRectEmpty(&check)) << name;
            } else {
                // The box is centred in the row's height, so half of what the 16 pixels leave over
                // lies above it.
                EXPECT_EQ(check, at(c.checkLeft, 32 + (16 - box.cy) / 2, box.cx, box.cy)) << name;
            }
            const TRect image = inner->GetImageRect(item);
            if (c.imageLeft < 0) {
                EXPECT_TRUE(IsRectEmpty(&image)) << name;
            } else {
                EXPECT_EQ(image, at(c.imageLeft, 32, 16, 16)) << name;
            }
        }
    }
    // Back to one plain layout, since the checks after the loop assume checks on the left and no
    // images.
    list->SetBiDiMode(bdLeftToRight);
    list->SetImages(nullptr);
    list->SetShowChecks(true);
    // The border around the inner list counts on both sides.
    const Integer border = list->Width() - inner->Width();
    // The best width is the borders, the check area of one pixel plus the box, three more pixels
    // and the text itself.
    EXPECT_EQ(list->GetBestFitWidth(), border + 1 + box.cx + 3 + inner->Canvas()->TextWidth(u"Standard rate"));
    // A check is found only on an existing item's check.
    const TPoint centre = CheckCentre(list, 0);
    EXPECT_EQ(inner->GetCheckAt(centre.X, centre.Y), 0);
    // The point lies on the right row but over the text, so the row alone does not make a hit.
    EXPECT_EQ(inner->GetCheckAt(100, centre.Y), -1);
    EXPECT_EQ(inner->GetCheckAt(centre.X, 16 + centre.Y), -1) << "below the last item";
    // The control and its inner list each have their own origin, so the point travels through
    // screen coordinates before CheckAtPos gets it.
    const TPoint inControl = list->ScreenToClient(inner->ClientToScreen(centre));
    EXPECT_EQ(list->CheckAtPos(inControl), 0);
    EXPECT_EQ(list->ItemRect(0), Bounds(inner->Left(), inner->Top(), inner->Width(), 16));
}

TEST_F(cxCheckListBoxTest, TheHotCheckFollowsTheMouseAndLeavesWithIt) {
    auto* list = AddList();
    for (const char16_t* vat : {u"A", u"B"}) list->AddItem(vat);
    ShowForm();
    TcxCustomInnerCheckListBox* inner = list->InnerCheckListBox();
    MoveTo(inner, CheckCentre(list, 1));
    EXPECT_EQ(inner->HotCheckIndex(), 1);
    // Leaving the check is enough to end the hot state, even though the mouse is still on the same
    // item.
    MoveTo(inner, TextPoint(list, 1));
    EXPECT_EQ(inner->HotCheckIndex(), -1);
    MoveTo(inner, CheckCentre(list, 0));
    EXPECT_EQ(inner->HotCheckIndex(), 0);
    // This point lies on the form outside the list, so the inner list has to notice that the mouse
    // has left it altogether.
    MoveTo(form, TPoint{380, 280});
    EXPECT_EQ(inner->HotCheckIndex(), -1);
    EXPECT_EQ(inner->PressedCheckIndex(), -1);
}

// A failed update of the source on leaving keeps the focus in the list and reports the
// failure to the caller.
TEST_F(cxCheckListBoxTest, LeavingUpdatesTheSourceAndAFailureKeepsTheFocus) {
    auto* list = AddList<TFixedRowsCheckListBox>();
    list->AddItem(u"A");
    // A second list, there only as another place for the focus to go.
    auto* other = AddList(TRect{200, 10, 300, 90});
    ShowForm();
    list->InnerCheckListBox()->SetFocus();
    Pump();
    other->InnerCheckListBox()->SetFocus();
    Pump();
    // Gaining the focus writes nothing; the single update comes from leaving.
    EXPECT_EQ(list->Binding()->updates, 1);
    list->InnerCheckListBox()->SetFocus();
    Pump();
    list->Binding()->failUpdate = true;
    // The exit is called directly rather than by moving the focus, so the exception from the
    // source arrives here, where it is expected.
    EXPECT_THROW(list->DoExitForTest(), Exception);
    EXPECT_TRUE(list->InnerCheckListBox()->Focused() || list->Focused());
}

TEST(cxCheckListBoxNumbersTest, EditValuesAndTextsThatCountAsNumbers) {
    // The texts below use a point, while the separator is a global setting that may follow the
    // system's locale.
    FormatSettings().DecimalSeparator = u'.';
    TFixedRowsCheckListBox list(nullptr);
    // Empty text is not the same as Null or Empty: it is refused even where an empty value is
    // allowed. Blanks around a number are accepted. "18" followed by 308 zeros is 1.8E309, above
    // the largest double of about 1.8E308, so it is well formed and still not a number that can be
    // held.
    struct TCase {
        const char* name;
        Variant value;
        bool allowEmpty;
        bool valid;
    } cases[] = {
        {"Null allowed", Null(), true, true},
        {"Null not allowed", Null(), false, false},
        {"Empty allowed", Variant(), true, true},
        {"an integer", Variant(Integer(5)), false, true},
        {"a double", Variant(2.5), false, true},
        {"integer text with spaces", Variant(u" 42 "), false, true},
        {"float text", Variant(u"-3.25"), false, true},
        {"two separators", Variant(u"1.2.3"), false, false},
        {"an inner minus", Variant(u"3-2"), false, false},
        {"letters", Variant(u"abc"), false, false},
        {"too large", Variant(u"18" + String(308, u'0')), false, false},
        {"empty text", Variant(u""), true, false},
    };
    for (const TCase& c : cases) EXPECT_EQ(list.IsValidEditValue(c.value, c.allowEmpty), c.valid) << c.name;
    // The integer test covers the 32-bit range, whose lowest value is -2147483648 and whose
    // highest is 2147483647. One above that is no integer text, but the float test takes it.
    EXPECT_TRUE(IsIntegerText(u"-2147483648"));
    EXPECT_FALSE(IsIntegerText(u"2147483648")) << "beyond 32 bits";
    EXPECT_TRUE(IsFloatText(u"2147483648"));
    EXPECT_FALSE(IsFloatText(u"   "));
}

TEST_F(cxCheckListBoxTest, DrawnItemsCheckedGrayedDisabledAndFocused) {
    struct TCase {
        TBiDiMode mode;
        TcxLookAndFeelKind kind;
        const char* reference;
    } cases[] = {
        {bdLeftToRight, lfStandard, "controls/editors/references/check-list-box-items.png"},
        // Checks at the right edge, texts right-aligned before them.
        {bdRightToLeft, lfStandard, "controls/editors/references/check-list-box-items-rtl.png"},
        // The flat looks draw the box themselves: a one-pixel frame around every item's box,
        // the unticked one too.
        {bdLeftToRight, lfUltraFlat, "controls/editors/references/check-list-box-items-ultraflat.png"},
        {bdLeftToRight, lfOffice11, "controls/editors/references/check-list-box-items-office11.png"},
        {bdLeftToRight, lfFlat, "controls/editors/references/check-list-box-items-flat.png"},
    };
    for (const TCase& c : cases) {
        auto* list = DrawnItems(c.mode, c.kind);
        HBITMAP shot = CaptureWindow(list->Handle());
        EXPECT_TRUE(MatchesReference(shot, c.reference)) << c.reference;
        // The bitmap and the list are released in every round, so the next look is drawn on a form
        // without the previous list.
        DeleteObject(shot);
        delete list;
    }
}

// The reading order and the drag kind are published: reached by name as a form stream
// does, the mode stored only when it is the list's own, the drag kind given to the inner list.
TEST_F(cxCheckListBoxTest, TheReadingOrderAndDragKindArePublished) {
    TcxCheckListBox list(nullptr);
    const TPropInfo* mode = GetPropInfo(&list, u"BiDiMode");
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(GetPropInfo(&list, u"ParentBiDiMode"), nullptr);
    ASSERT_NE(GetPropInfo(&list, u"DragKind"), nullptr);
    EXPECT_FALSE(IsStoredProp(&list, mode)) << "the parent's mode";
    // Setting the mode by name makes it the list's own: it becomes stored, and ParentBiDiMode
    // turns to False by itself.
    SetEnumProp(&list, u"BiDiMode", u"bdRightToLeft");
    EXPECT_EQ(list.BiDiMode(), bdRightToLeft);
    EXPECT_TRUE(IsStoredProp(&list, mode));
    EXPECT_EQ(GetEnumProp(&list, u"ParentBiDiMode"), u"False");
    SetEnumProp(&list, u"DragKind", u"dkDock");
    EXPECT_EQ(list.DragKind(), dkDock);
    EXPECT_EQ(list.InnerCheckListBox()->DragKind(), dkDock) << "the inner list drags as the container does";
    EXPECT_EQ(GetEnumProp(&list, u"DragKind"), u"dkDock");
}

TEST_F(cxCheckListBoxTest, AClickOnAMirroredCheckTogglesIt) {
    auto* list = DrawnItems(bdRightToLeft);
    TcxCustomInnerCheckListBox* inner = list->InnerCheckListBox();
    const TRect item = inner->ItemRect(3);
    // The check's centre reflected within the row: in a row from 0 to 150, a centre at 140 gives
    // 150 - 1 - 140 = 9. That is where the check would be if the click still used the
    // left-to-right layout.
    const TPoint check{item.Right - 1 - CheckCentre(list, 3).X + item.Left, CheckCentre(list, 3).Y};
    EXPECT_GT(CheckCentre(list, 3).X, item.Width() / 2) << "the check stands at the right edge";
    EXPECT_EQ(inner->GetCheckAt(check.X, check.Y), -1) << "nothing at the left edge";
    ClickCheck(list, 3);
    // The fixture leaves the fourth item unchecked; one click makes it checked and not grayed, and
    // the other three keep their states.
    EXPECT_EQ(States(list), "CGCC");
}

TcxCheckListBox* cxCheckListBoxTest::DrawnItems(TBiDiMode AMode, TcxLookAndFeelKind AKind) {
    auto* list = AddList(TRect{10, 10, 150, 90});
    list->SetBiDiMode(AMode);
    list->Style()->LookAndFeel()->SetKind(AKind);
    // Set before the states, because the default integer format would turn the grayed item into an
    // unchecked one.
    list->SetEditValueFormat(cvfStatesString);
    for (const char16_t* vat : {u"Checked", u"Grayed", u"Disabled", u"Focused"}) list->AddItem(vat);
    list->Items()->Items(0)->SetState(cbsChecked);
    list->Items()->Items(1)->SetState(cbsGrayed);
    list->Items()->Items(2)->SetState(cbsChecked);
    list->Items()->Items(2)->SetEnabled(false);
    ShowForm();
    // Away from the checks: a check under the pointer would be drawn hot.
    MoveTo(form, TPoint{380, 280});
    EXPECT_EQ(list->InnerCheckListBox()->HotCheckIndex(), -1);
    list->SetItemIndex(3);
    list->InnerCheckListBox()->SetFocus();
    Pump();
    // The focus and the selection have changed since the list was last drawn, so it is painted
    // once more and the queue emptied before a caller captures it.
    list->InnerCheckListBox()->Repaint();
    Pump();
    return list;
}

// The list between two editors, as the main form has it: Tab and Shift+Tab reach it and leave
// it in both directions, though the focus sits in its inner list.
TEST_F(cxCheckListBoxTest, TabAndShiftTabLeaveTheListBothWays) {
    auto* before = new TcxTextEdit(form);
    before->SetName(u"Before");
    before->SetBounds(10, 10, 150, 21);
    before->SetParent(form);
    auto* list = AddList(TRect{10, 40, 160, 120});
    list->SetName(u"List");
    list->AddItem(u"Standard rate");
    auto* after = new TcxTextEdit(form);
    after->SetName(u"After");
    after->SetBounds(10, 130, 150, 21);
    after->SetParent(form);
    ShowForm();
    before->SetFocus();
    Pump();
    // The focus is in the list's inner window, so the lambda climbs the parents up to the control
    // that sits directly on the form and gives its name. Without a focused control the result is
    // empty.
    auto focused = [] {
        TWinControl* c = FindControl(GetFocus());
        while (c && c->Parent() && !dynamic_cast<TCustomForm*>(c->Parent())) c = c->Parent();
        return c ? StringToUtf8(c->Name()) : std::string();
    };
    auto tab = [&](bool shift) {
        // Shift is held only around the Tab stroke and released before the queue is pumped to the
        // end, so a later plain Tab is not taken for Shift+Tab.
        if (shift) InjectKey(VK_SHIFT, true);
        InjectKeyStroke(VK_TAB);
        if (shift) InjectKey(VK_SHIFT, false);
        Pump();
        return focused();
    };
    EXPECT_EQ(focused(), "Before");
    EXPECT_EQ(tab(false), "List");
    EXPECT_EQ(tab(false), "After");
    EXPECT_EQ(tab(true), "List");
    EXPECT_EQ(tab(true), "Before");
    EXPECT_EQ(tab(true), "After") << "Shift+Tab rounds the first control to the last";
}

}  // namespace
namespace {

// The inner list sits inside the border the look draws: one pixel in the ultra-flat and
// Office 11 looks, two in the flat and standard ones; a transparent border keeps two in every
// look, so that the list does not move when the look changes.
TEST_F(cxCheckListBoxTest, TheBorderExtentFollowsTheLookUnlessTheBorderIsTransparent) {
    auto* list = AddList<TFixedRowsCheckListBox>(TRect{10, 10, 160, 100});
    list->AddItem(u"abc");
    ShowForm();
    EXPECT_TRUE(list->Style()->TransparentBorder()) << "the default";
    struct TCase {
        TcxLookAndFeelKind kind;
        bool transparent;
        Integer extent;
    };
    const TCase cases[] = {{lfFlat, false, 2},     {lfStandard, false, 2}, {lfUltraFlat, false, 1},
                           {lfOffice11, false, 1}, {lfFlat, true, 2},      {lfUltraFlat, true, 2},
                           {lfOffice11, true, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.transparent ? " transparent" : ""));
        list->Style()->LookAndFeel()->SetKind(c.kind);
        list->Style()->SetTransparentBorder(c.transparent);
        // Lets the changed look and border take effect before the inner list is measured.
        Pump();
        // The height for zero rows is nothing but the border above and below, which is twice the
        // extent of one side.
        EXPECT_EQ(list->GetHeight(0), 2 * c.extent);
        EXPECT_EQ(list->InnerCheckListBox()->Left(), c.extent);
        EXPECT_EQ(list->InnerCheckListBox()->Top(), c.extent);
        EXPECT_EQ(list->Width() - list->InnerCheckListBox()->Width(), 2 * c.extent);
    }
}

}  // namespace

namespace {

// A form whose published handlers fit the check list box's two conversion events, so a form
// stream can name them.
class TCheckListStreamForm : public TForm {
    QV_CLASS(TCheckListStreamForm, TForm)
    explicit TCheckListStreamForm(TComponent* AOwner) : TForm(AOwner) {}
    // Any value would do for the stream tests; the number of states is simply easy to produce.
    // What matters is that the parameters match the event type, so that the method can be
    // published for it.
    void StatesToValue(TObject*, const TcxCheckStates& AStates, Variant& AValue) {
        AValue = static_cast<Integer>(AStates.size());
    }
    void ValueToStates(TObject*, const Variant&, TcxCheckStates&) {}
};

// Initialising this constant runs the lambda once, before the tests start. Publishing lets a
// method be found by the name that a stream stores, and registering the classes lets the reader
// create components from their class names.
const bool checkListStreamFormReady = [] {
    PublishMethods(TCheckListStreamForm::StaticClass(),
                   {PublishedMethod<TcxCheckStatesToEditValueEvent>(u"StatesToValue", &TCheckListStreamForm::StatesToValue),
                    PublishedMethod<TcxEditValueToCheckStatesEvent>(u"ValueToStates", &TCheckListStreamForm::ValueToStates)});
    RegisterClasses({TcxCheckListBox::StaticClass(), TAction::StaticClass()});
    return true;
}();

const String tooManyItems = u"The number\u00A0of items cannot be greater than 64, if the EditValueFormat is cvfInteger";

// The VAT types' list with seventy items: kept in the integer format through both conversion
// events, or in the indices format.
std::string SeventyItemsForm(bool AConversionEvents) {
    TCheckListStreamForm form(nullptr);
    form.SetName(u"Tipos");
    // The action is created before the list, so its record stands before the list's in the stream.
    // The damaged-stream test depends on that order.
    if (AConversionEvents) {
        auto* action = new TAction(&form);
        action->SetName(u"Accion");
    }
    auto* list = new TcxCheckListBox(&form);
    list->SetName(u"Lista");
    list->SetParent(&form);
    if (AConversionEvents) {
        // Both handlers, or the other format in the branch below, have to be in place before the
        // items: the list starts in the integer format and would refuse the 65th. They are looked
        // up by their published names, which are what the stream keeps.
        list->SetOnCheckStatesToEditValue(MethodOf<TcxCheckStatesToEditValueEvent>(&form, u"StatesToValue"));
        list->SetOnEditValueToCheckStates(MethodOf<TcxEditValueToCheckStatesEvent>(&form, u"ValueToStates"));
    } else {
        list->SetEditValueFormat(cvfIndices);
    }
    for (Integer i = 0; i < 70; ++i) list->AddItem(u"IVA " + IntToStr(i));
    TMemoryStream stream;
    WriteComponentToStream(stream, &form);
    return FormStreamBytes(stream);
}

// Reads the bytes into a fresh form; the error's text, empty when the read went through.
String ReadCheckListForm(const std::string& ABytes, TCheckListStreamForm& AForm) {
    TBytesStream in(TBytes(ABytes.begin(), ABytes.end()));
    // The message is handed back as a value, so a test can compare the exact error and then still
    // look at the form that the read left behind.
    try {
        ReadComponentFromStream(in, &AForm);
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

// The record of the component whose class is AClassName starts where its class name does.
std::size_t RecordStart(const std::string& ABytes, const char* AClassName) {
    const std::string name = FormStreamName(AClassName);
    // A name is stored with its length in characters ahead of it, while its text takes two bytes
    // per character, hence the half. "TcxCheckListBox" has 15 characters, so the bytes 15 and 0
    // come first. Searching with the count keeps the name from being found at the end of a longer
    // one.
    std::string counted{char(name.size() / 2), '\0'};
    const std::size_t at = ABytes.find(counted + name);
    // A miss is reported but does not stop the caller, which then gets npos.
    EXPECT_NE(at, std::string::npos) << AClassName;
    return at;
}

// The system writes the list with seventy items it allows through its conversion events: the
// events follow the items in the stream, and the items read back whole.
TEST(cxCheckListBoxStreamTest, SeventyItemsKeptThroughTheConversionEventsReadBackWhole) {
    TCheckListStreamForm read(nullptr);
    // The reader meets seventy items before it knows of the events that allow them, so the limit
    // cannot be applied item by item during loading.
    EXPECT_EQ(ReadCheckListForm(SeventyItemsForm(true), read), u"");
    auto* list = dynamic_cast<TcxCheckListBox*>(read.FindComponent(u"Lista"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Items()->Count(), 70);
    EXPECT_EQ(list->Count(), 70) << "the inner list's strings";
    EXPECT_EQ(list->Items()->Items(69)->Text(), u"IVA 69");
    // The event was bound again by its name to a method of the newly read form.
    EXPECT_EQ(MethodOfEvent(list->OnCheckStatesToEditValue()).Name, u"StatesToValue");
    EXPECT_FALSE(list->ComponentState().Contains(csLoading));
    // Still refused once loaded, when an event goes.
    list->SetOnEditValueToCheckStates(nullptr);
    EXPECT_THROW(list->AddItem(u"IVA 70"), EdxException);
}

// Damaged streams fail the read with their error and leave the form as it was: seventy items
// in the integer format, and a list nested under an action, which is no window to live in.
TEST(cxCheckListBoxStreamTest, DamagedListsFailTheReadWithTheirError) {
    std::string integerFormat = SeventyItemsForm(false);
    const std::string indices = FormStreamName("cvfIndices");
    const std::size_t format = integerFormat.find(indices);
    ASSERT_NE(format, std::string::npos);
    // Both format names have ten characters, so the swap leaves every length in the stream
    // correct, and the read fails on the number of items and not on broken bytes.
    integerFormat.replace(format, indices.size(), FormStreamName("cvfInteger"));

    // The action's record ends with its empty list of children: the list moves into it.
    std::string underAction = SeventyItemsForm(true);
    const std::size_t list = RecordStart(underAction, "TcxCheckListBox");
    // Stops the test unless the action's record comes first, since the bytes edited next are taken
    // to be the end of that record.
    ASSERT_LT(RecordStart(underAction, "TAction"), list);
    ASSERT_EQ(underAction.substr(list - 2, 2), std::string(2, '\0'));
    // Removes the zero that closed the action's list of children, so the list's record now follows
    // as its child. The zero appended at the end closes that level again; without it the stream
    // would run out early and fail with another error.
    underAction.erase(list - 1, 1);
    underAction.push_back('\0');

    struct TCase {
        const char* Name;
        std::string Bytes;
        String Error;
    } cases[] = {
        {"seventy items as an integer", integerFormat, tooManyItems},
        {"a list under an action", underAction, u"Control 'Lista' has no parent window"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCheckListStreamForm read(nullptr);
        EXPECT_EQ(ReadCheckListForm(c.Bytes, read), c.Error);
        // The components created before the error must be gone again, the action included, not
        // only the list that failed.
        EXPECT_EQ(read.ComponentCount(), 0);
        EXPECT_FALSE(read.ComponentState().Contains(csLoading));
    }
}

}  // namespace
