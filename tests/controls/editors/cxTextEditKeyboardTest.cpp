// The text editor's keyboard over lookup items: incremental search key by key in the three
// typing styles, stepping through the items with keys and the wheel without wrapping, Enter
// after a match, and the characters a source accepts.

#include "controls/editors/cxTextEdit.h"
#include "platform/win/SysMetrics.h"
#include "tests/controls/editors/TextEditTestSupport.h"
#include "tests/support/ScopedFormatSettings.h"

#include <gtest/gtest.h>

namespace {

class cxTextEditKeyboardTest : public TTextEditFormTest {
protected:
    void SetUp() override {
        TTextEditFormTest::SetUp();
        edit = AddEdit<TListEdit>(10);
        edit->ActiveProperties()->LookupItems()->SetText(u"Madrid\nMalaga\nSevilla\nValencia");
        other = AddEdit(40);
        ShowForm();
    }
    void ExpectShown(const String& AText, Integer ASelStart, Integer ASelLength) {
        EXPECT_EQ(edit->Text(), AText);
        EXPECT_EQ(edit->SelStart(), ASelStart);
        EXPECT_EQ(edit->SelLength(), ASelLength);
    }
    void Wheel(Integer ADelta) {
        InjectMouseWheel(ADelta, edit->ClientToScreen({20, 10}));
        Pump();
    }

    TListEdit* edit = nullptr;
    TcxTextEdit* other = nullptr;
};

TEST_F(cxTextEditKeyboardTest, IncrementalSearchCompletesKeyByKey) {
    Focus(edit);
    Type(u"M");
    ExpectShown(u"Madrid", 1, 5);
    EXPECT_TRUE(edit->FindSelection());
    Type(u"a");
    ExpectShown(u"Madrid", 2, 4);
    Type(u"l");
    ExpectShown(u"Malaga", 3, 3);
    EXPECT_EQ(edit->ItemIndex(), 1);
    // Backspace goes back to "Ma" and its first item.
    Stroke(VK_BACK);
    ExpectShown(u"Madrid", 2, 4);
    EXPECT_EQ(edit->ItemIndex(), 0);
    // A character that matches nothing is typed as it is in free text.
    Type(u"x");
    ExpectShown(u"Max", 3, 0);
    EXPECT_FALSE(edit->FindSelection());
    EXPECT_EQ(edit->ItemIndex(), -1);
}

TEST_F(cxTextEditKeyboardTest, TypingInsideTheTextDoesNotSearch) {
    edit->SetText(u"Ma");
    Focus(edit);
    Stroke(VK_HOME);
    Stroke(VK_RIGHT);
    Type(u"x");
    ExpectShown(u"Mxa", 2, 0);
    EXPECT_FALSE(edit->FindSelection());
}

TEST_F(cxTextEditKeyboardTest, AnEditListDropsACharacterThatMatchesNoItem) {
    edit->ListProperties()->SetStyle(esEditList);
    Focus(edit);
    Type(u"ma");
    // Outside free text the item's own case is shown.
    ExpectShown(u"Madrid", 2, 4);
    Type(u"z");
    ExpectShown(u"Madrid", 2, 4);
    EXPECT_TRUE(edit->FindSelection());
    EXPECT_EQ(TextEditTesting::beeps, 0);
    Type(u"l");
    ExpectShown(u"Malaga", 3, 3);
    // Delete removes nothing from an edit list.
    Stroke(VK_DELETE);
    EXPECT_EQ(edit->Text(), u"Malaga");
}

TEST_F(cxTextEditKeyboardTest, AFixedListRestartsTheSearchAtAnUnmatchedCharacter) {
    edit->ListProperties()->SetStyle(esFixedList);
    edit->ListProperties()->SetFixedListSelection(false);
    Focus(edit);
    Type(u"m");
    EXPECT_EQ(edit->Text(), u"Madrid");
    Type(u"s");
    EXPECT_EQ(edit->Text(), u"Sevilla") << "\"ms\" matches nothing: the search starts again at \"s\"";
    EXPECT_EQ(edit->ItemIndex(), 2);
    Type(u"q");
    EXPECT_EQ(edit->Text(), u"Sevilla") << "no item starts with \"q\" either";
}

TEST_F(cxTextEditKeyboardTest, UpAndDownStopAtTheEndsAndCtrlPagesJumpThere) {
    edit->ListProperties()->SetStyle(esFixedList);
    Watch(edit);
    Focus(edit);
    Stroke(VK_DOWN);
    EXPECT_EQ(edit->ItemIndex(), 0);
    EXPECT_EQ(edit->Text(), u"Madrid");
    Stroke(VK_UP);
    EXPECT_EQ(edit->ItemIndex(), 0) << "no wrap to the last item";
    Stroke(VK_NEXT, {ssCtrl});
    EXPECT_EQ(edit->ItemIndex(), 3);
    EXPECT_EQ(edit->Text(), u"Valencia");
    Stroke(VK_DOWN);
    EXPECT_EQ(edit->ItemIndex(), 3) << "no wrap to the first item";
    Stroke(VK_PRIOR, {ssCtrl});
    EXPECT_EQ(edit->ItemIndex(), 0);
    EXPECT_EQ(Count("click"), 3) << "one per item reached, none at the ends";
    EXPECT_EQ(Count("change"), 3);
    EXPECT_TRUE(edit->ModifiedAfterEnter());
}

TEST_F(cxTextEditKeyboardTest, EachWheelNotchMovesOneItem) {
    UINT lines = 0;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    ASSERT_GT(lines, 1u) << "the point is that lines per notch do not matter";
    Focus(edit);
    edit->SetItemIndex(0);
    Wheel(-WHEEL_DELTA);
    EXPECT_EQ(edit->ItemIndex(), 1);
    Wheel(-WHEEL_DELTA);
    EXPECT_EQ(edit->ItemIndex(), 2);
    Wheel(WHEEL_DELTA);
    EXPECT_EQ(edit->ItemIndex(), 1);
    EXPECT_EQ(edit->Text(), u"Malaga");
    // A text editor does not step through its items with the wheel.
    edit->navigates = false;
    Wheel(-WHEEL_DELTA);
    EXPECT_EQ(edit->ItemIndex(), 1);
}

TEST_F(cxTextEditKeyboardTest, EnterAfterAMatchSelectsTheItemAndTheWholeText) {
    Watch(edit);
    Focus(edit);
    Type(u"Mal");
    ExpectShown(u"Malaga", 3, 3);
    TakeEvents();
    Stroke(VK_RETURN);
    EXPECT_EQ(edit->ItemIndex(), 1);
    ExpectShown(u"Malaga", 0, 6);
    // Without a match Enter selects nothing.
    Stroke(VK_END);
    Type(u"s");
    EXPECT_FALSE(edit->FindSelection());
    Stroke(VK_RETURN);
    ExpectShown(u"Malagas", 7, 0);
}

TEST_F(cxTextEditKeyboardTest, ValidCharsHoldOnlyEightBitCharacters) {
    auto* digits = AddEdit<TDigitsEdit>(70);
    TcxTextEditChars valid;
    valid.set(u'A');
    digits->ActiveProperties()->SetValidChars(valid);
    Focus(digits);
    Type(u"1A");
    EXPECT_EQ(digits->Text(), u"1A");
    EXPECT_EQ(TextEditTesting::beeps, 0);
    // U+0141 has the low byte of "A": it is not in the set, and the source refuses it.
    Type(u"\u0141B");
    EXPECT_EQ(digits->Text(), u"1A");
    EXPECT_EQ(TextEditTesting::beeps, 2);
}

TEST_F(cxTextEditKeyboardTest, LeavingTakesTheFoundItemsCaseAndReportsANewText) {
    std::vector<String> newTexts;
    edit->Properties()->SetOnNewLookupDisplayText([&](TObject*, const String& AText) { newTexts.push_back(AText); });
    Focus(edit);
    Type(u"ma");
    // Free text keeps the typed case until the value is validated.
    ExpectShown(u"madrid", 2, 4);
    Focus(other);
    EXPECT_EQ(VarToStr(edit->EditValue()), u"Madrid");
    EXPECT_EQ(edit->Text(), u"Madrid");
    EXPECT_EQ(newTexts, std::vector<String>{});
    Focus(edit);
    Stroke('A', {ssCtrl});
    Type(u"Toledo");
    Focus(other);
    EXPECT_EQ(VarToStr(edit->EditValue()), u"Toledo");
    EXPECT_EQ(newTexts, std::vector<String>{u"Toledo"});
}

// A numeric editor that groups its digits while they are typed.
class TGroupingProperties : public TcxTextEditProperties {
    QV_CLASS(TGroupingProperties, TcxTextEditProperties)
    explicit TGroupingProperties(TPersistent* AOwner) : TcxTextEditProperties(AOwner) {}
    bool IsNumericFormatting() override { return true; }
    bool UsesDigitGrouping(bool) override { return true; }
};

class TGroupingEdit : public TcxCustomTextEdit {
    QV_CLASS(TGroupingEdit, TcxCustomTextEdit)
    explicit TGroupingEdit(TComponent* AOwner) : TcxCustomTextEdit(AOwner) { InitializeEdit(); }
    TClass GetPropertiesClass() override { return TGroupingProperties::StaticClass(); }
};

TEST_F(cxTextEditKeyboardTest, TypedDigitsAreGroupedAndTheCaretStaysAfterTheSameDigit) {
    TScopedFormatSettings locale(u"en-US");
    auto* amount = AddEdit<TGroupingEdit>(70);
    Focus(amount);
    Type(u"1234567");
    EXPECT_EQ(amount->Text(), u"1,234,567");
    EXPECT_EQ(amount->SelStart(), 9);
    // Typed after "1,": the separator moves, the caret stays after the typed digit.
    Stroke(VK_HOME);
    Stroke(VK_RIGHT);
    Stroke(VK_RIGHT);
    Type(u"0");
    EXPECT_EQ(amount->Text(), u"10,234,567");
    EXPECT_EQ(amount->SelStart(), 2);
    // Text that is no number is left as typed.
    Stroke(VK_END);
    Type(u"x");
    EXPECT_EQ(amount->Text(), u"10,234,567x");
}

}  // namespace
