// The threshold editor driven by keys and the clipboard on the test clock: the events of a
// typed amount in order, and bad input (letters, texts that are not numbers, amounts outside
// the bounds, numbers past the double range) refused or reported without losing the stored
// value.

#include "controls/editors/cxCurrencyEdit.h"
#include "tests/controls/editors/TextEditTestSupport.h"
#include "tests/support/ScopedFormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every test runs once per locale. Expected texts are written with English separators and passed
// through L(), so one table serves both runs.
class cxCurrencyEditInputTest : public TTextEditFormTest, public ::testing::WithParamInterface<const char16_t*> {
protected:
    void SetUp() override {
        TTextEditFormTest::SetUp();
        locale = std::make_unique<TScopedFormatSettings>(GetParam());
    }
    void TearDown() override {
        // The base fixture is torn down while the locale is still in force; only then does reset()
        // end its scope.
        TTextEditFormTest::TearDown();
        locale.reset();
    }
    // Localises a text written with "," for thousands and "." for decimals.
    String L(const String& AText) const {
        if (String(GetParam()) != u"es-ES") return AText;
        String result = AText;
        // Both separators are exchanged in a single pass, so "1,234.5" becomes "1.234,5". Two
        // replacements one after the other would turn the first result back and leave one kind of
        // separator.
        for (Char& c : result) c = c == u',' ? u'.' : c == u'.' ? u',' : c;
        return result;
    }
    // The threshold editor as the application's main form streams it, with a neighbour to
    // take the focus away.
    TcxCurrencyEdit* AddThreshold() {
        auto* edit = AddEdit<TcxCurrencyEdit>(10);
        TcxCurrencyEditProperties* properties = edit->Properties();
        // The section after the semicolon formats negative amounts, in parentheses. The ## shows
        // up to two decimals and drops trailing zeros.
        properties->SetDisplayFormat(u",0.##;(,0.##)");
        properties->SetMaxLength(10);
        // With no empty value allowed, clearing the editor has to give zero, which the empty value
        // test relies on.
        properties->SetNullable(false);
        properties->Alignment()->SetHorz(taRightJustify);
        // Tests that move the focus away need this member, so they must call AddThreshold() before
        // Focus(other).
        other = AddEdit<TcxTextEdit>(40);
        return edit;
    }
    // Logs OnValidate besides the change events, with the text it was given.
    void WatchValidation(TcxCurrencyEdit* AEdit) {
        // Watch() comes from the base fixture and records the change and value events. The
        // validation entries go into the same list, which is what lets a test check the order
        // between them.
        Watch(AEdit);
        AEdit->Properties()->SetOnValidate([this](TObject*, Variant& ADisplayValue, String&, bool& AError) {
            const String text = VarToStr(ADisplayValue);
            events.push_back("validate " + std::string(text.begin(), text.end()) + (AError ? " error" : ""));
        });
    }
    void TypeReplacing(TcxCurrencyEdit* AEdit, const String& AText) {
        Focus(AEdit);
        // Selects explicitly, so the first key replaces the old text whatever AutoSelect is set
        // to.
        AEdit->SelectAll();
        Type(AText);
    }
    void PasteReplacing(TcxCurrencyEdit* AEdit, const String& AText) {
        Focus(AEdit);
        AEdit->SelectAll();
        PutClipboard(AText);
        // Pastes through the keyboard shortcut, so the text passes the same checks as a user's
        // paste.
        Stroke('V', {ssCtrl});
    }

    std::unique_ptr<TScopedFormatSettings> locale;
    TcxTextEdit* other = nullptr;
};

TEST_P(cxCurrencyEditInputTest, ATypedAmountChangesThenValidatesAndPostsOnEnter) {
    TcxCurrencyEdit* edit = AddThreshold();
    ShowForm();
    // Set before watching starts, so the initial amount adds nothing to the log.
    edit->SetValue(10);
    WatchValidation(edit);
    TypeReplacing(edit, L(u"1234.5"));
    EXPECT_EQ(edit->Text(), L(u"1234.5"));
    EXPECT_DOUBLE_EQ(edit->Value(), 1234.5) << "read from the text while it is being edited";
    // "1234.5" has six characters, hence six changes. Neither validation nor a value event happens
    // while typing.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>(6, "change")));
    Stroke(VK_RETURN);
    const String typed = L(u"1234.5");
    const std::string validated = "validate " + std::string(typed.begin(), typed.end());
    // Enter validates first and posts afterwards, with no further change event. TakeEvents()
    // empties the log, so the counts below cover only the loss of focus.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{validated, "value"}));
    EXPECT_DOUBLE_EQ(edit->Value(), 1234.5);
    Focus(other);
    EXPECT_EQ(edit->Text(), L(u"1,234.5"));
    EXPECT_EQ(Count("validate"), 0) << "leaving after Enter validates nothing more";
    EXPECT_EQ(Count("value"), 0) << "and posts nothing more";
    // The display format shows the amount grouped: that one change of the shown text is the
    // only OnChange, the same as when the editor is left without Enter.
    EXPECT_EQ(Count("change"), 1);
    EXPECT_TRUE(reported.empty());
}

// Entering by keyboard selects the whole amount when AutoSelect is on, so typed digits
// replace it; with AutoSelect off the caret stays where the editor puts it (after the
// integer digits) and the digits join the old amount.
TEST_P(cxCurrencyEditInputTest, TabIntoTheThresholdThenTypingReplacesTheAmountWhenAutoSelectIsOn) {
    struct Row {
        const char* keys;
        bool autoSelect;
        const char16_t* typed;
        Double value;
    };
    // The last row follows from the ten character limit: 5003005.06 is 500 standing in front of
    // 3005.06, which fills all ten places, so the final 0 of the typed 5000 is refused.
    const Row rows[] = {
        {"Tab, 5000", true, u"5000", 5000},
        {"Tab, 7", true, u"7", 7},
        {"Tab, 5000 without AutoSelect", false, u"5000", 5003005.06},
    };
    TcxCurrencyEdit* edit = AddThreshold();
    auto* before = AddEdit<TcxTextEdit>(70);
    // The threshold editor was added first; moving this neighbour to the front of the tab order
    // makes the next Tab from it land on the threshold.
    before->SetTabOrder(0);
    ShowForm();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keys);
        edit->Properties()->SetAutoSelect(row.autoSelect);
        edit->SetValue(3005.06);
        // The focus has to be elsewhere at the start of each row, because the selection under test
        // is made on entering by Tab.
        Focus(before);
        ASSERT_FALSE(edit->Focused());
        Stroke(VK_TAB);
        ASSERT_TRUE(edit->Focused());
        if (row.autoSelect) {
            EXPECT_EQ(edit->SelStart(), 0);
            EXPECT_EQ(edit->SelLength(), edit->Text().length()) << "the whole amount is selected";
        } else {
            EXPECT_EQ(edit->SelLength(), 0);
        }
        Type(row.typed);
        // Leaving the editor ends the edit, so the value checked next is the posted one.
        Focus(other);
        EXPECT_DOUBLE_EQ(edit->Value(), row.value);
    }
    EXPECT_TRUE(reported.empty());
}

TEST_P(cxCurrencyEditInputTest, TheThresholdFormatsAmountsAndKeepsToTenCharacters) {
    struct Row {
        const char* name;
        Double value;
        const char16_t* shown;  // "," for thousands and "." for decimals
    };
    // The last row shows twelve characters, more than MaxLength allows: the limit applies to what
    // is entered and not to the formatted display.
    const Row rows[] = {
        {"grouped", 1234.5, u"1,234.5"},
        {"negativeInParentheses", -1234.5, u"(1,234.5)"},
        {"twoDecimalsAtMost", 0.125, u"0.13"},
        {"zero", 0, u"0"},
        {"millions", 1234567.891, u"1,234,567.89"},
    };
    TcxCurrencyEdit* edit = AddThreshold();
    ShowForm();
    // The display format applies while the editor is not being edited, so the focus is kept on the
    // neighbour.
    Focus(other);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        edit->SetValue(row.value);
        EXPECT_EQ(edit->Text(), L(row.shown));
        // Formatting does not round the stored amount: 0.125 is shown as 0.13 and still reads back
        // as 0.125.
        EXPECT_DOUBLE_EQ(edit->Value(), row.value);
    }
    // Typed and pasted: ten characters at most, the rest refused.
    TypeReplacing(edit, u"98765432101");
    EXPECT_EQ(edit->Text(), String(u"9876543210"));
    PasteReplacing(edit, u"123456789012");
    EXPECT_EQ(edit->Text(), String(u"1234567890")) << "a pasted text is cut at the limit";
    Focus(other);
    EXPECT_DOUBLE_EQ(edit->Value(), 1234567890.0);
    EXPECT_TRUE(reported.empty());
}

TEST_P(cxCurrencyEditInputTest, EveryEmptyValueOfTheThresholdShowsZero) {
    TcxCurrencyEdit* edit = AddThreshold();
    ShowForm();
    Focus(other);
    // The three kinds of empty a caller can pass: Null, an unassigned variant and an empty string.
    const Variant empties[] = {Null(), Variant(), Variant(String())};
    for (const Variant& empty : empties) {
        SCOPED_TRACE(VarType(empty));
        // Starting from 5 makes sure the zero comes from the empty value and was not simply left
        // by the previous pass.
        edit->SetValue(5);
        edit->SetEditValue(empty);
        EXPECT_EQ(edit->Text(), String(u"0"));
        EXPECT_EQ(edit->Value(), 0.0);
    }
}

TEST_P(cxCurrencyEditInputTest, WithTheThousandSeparatorTypedDigitsAreGroupedAsTheyCome) {
    struct Row {
        const char* name;
        const char16_t* keys;  // "." and "," as typed; "<" is Backspace
        const char16_t* text;  // "," for thousands and "." for decimals
        Double value;
    };
    const Row rows[] = {
        {"digits", u"1234567", u"1,234,567", 1234567},
        {"decimals", u"1234.5", u"1,234.5", 1234.5},
        {"negative", u"-12345", u"-12,345", -12345},
        {"backspaceRegroups", u"12345<", u"1,234", 1234},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TcxCurrencyEdit* edit = AddEdit<TcxCurrencyEdit>(10);
        edit->Properties()->SetUseThousandSeparator(true);
        // Fixes the number of decimals, which would otherwise depend on the locale.
        edit->Properties()->SetDecimalPlaces(2);
        ShowForm();
        Focus(edit);
        for (Char c : String(row.keys)) {
            // The point in a row stands for the decimal key and is typed as the current locale's
            // separator, while "<" becomes Backspace. In the last row 12345 loses its 5, and the
            // separator moves from 12,345 to 1,234.
            if (c == u'<')
                Stroke(VK_BACK);
            else if (c == u'.')
                Type(String(1, FormatSettings().DecimalSeparator));
            else
                Type(String(1, c));
        }
        // Read while the editor still has the focus, so the grouping comes from the typing itself
        // and not from a display format applied on leaving.
        EXPECT_EQ(edit->Text(), L(row.text));
        EXPECT_DOUBLE_EQ(edit->Value(), row.value);
        // Each row uses a new editor on the same form. The old one is freed and its pending
        // messages are handled before the next is added.
        edit->Free();
        Pump();
    }
    EXPECT_TRUE(reported.empty());
}

struct TBadKeysRow {
    const char* name;
    const char16_t* start;  // pasted before typing, cursor at its end
    const char16_t* keys;   // "." and "," as typed
    const char16_t* text;   // "," for thousands and "." for decimals
    Integer refused;        // keys refused, each with a beep
};

TEST_P(cxCurrencyEditInputTest, CharactersThatCannotFormANumberAreRefusedWithABeep) {
    // The exponent rows sit at the edges of a double, whose largest value is about 1.8e308: adding
    // 9 to 1e30 would make 1e309, while 8 makes 1e308 and fits. At the small end 1e-320 is still a
    // denormal, but 1e-330 would fall to zero.
    const TBadKeysRow rows[] = {
        {"letters", u"", u"a1b2", u"12", 2},
        {"blank", u"1", u" ", u"1", 1},
        // A minus alone is taken only as the first key of an empty editor.
        {"minusThenDigit", u"", u"--5", u"-5", 1},
        {"minusAfterDigits", u"12", u"-", u"12", 1},
        {"secondDecimalSeparator", u"1.5", u".", u"1.5", 1},
        {"thirdDecimal", u"1.25", u"1", u"1.25", 1},
        // An exponent letter alone does not yet make a number.
        {"exponentLetter", u"1", u"e", u"1", 1},
        {"exponentBeyondTheDoubleRange", u"1e30", u"9", u"1e30", 1},
        {"exponentWithinRange", u"1e30", u"8", u"1e308", 0},
        {"denormalKept", u"1e-32", u"0", u"1e-320", 0},
        {"belowTheDenormals", u"1e-33", u"0", u"1e-33", 1},
    };
    for (const TBadKeysRow& row : rows) {
        SCOPED_TRACE(row.name);
        TcxCurrencyEdit* edit = AddEdit<TcxCurrencyEdit>(10);
        edit->Properties()->SetDecimalPlaces(2);
        ShowForm();
        Focus(edit);
        // A start such as 1e30 has to be pasted whole, because typed key by key its e would be
        // refused after the 1.
        if (*row.start) {
            PutClipboard(L(row.start));
            Stroke('V', {ssCtrl});
        }
        ASSERT_EQ(edit->Text(), L(row.start));
        // The beep counter runs on across rows and tests, so refusals are measured as a difference
        // from here.
        const Integer beeps = TextEditTesting::beeps;
        Type(L(row.keys));
        EXPECT_EQ(edit->Text(), L(row.text));
        EXPECT_EQ(TextEditTesting::beeps - beeps, row.refused);
        edit->Free();
        Pump();
    }
    EXPECT_TRUE(reported.empty());
}

TEST_P(cxCurrencyEditInputTest, APastedTextThatIsNotANumberIsRefusedAndTheValueKept) {
    TcxCurrencyEdit* edit = AddThreshold();
    ShowForm();
    edit->SetValue(42);
    WatchValidation(edit);
    // 1e309 is well formed but too large for a double. The last entry consists of Arabic-Indic
    // digits, which are digits in Unicode but not accepted in an amount.
    for (const char16_t* clip : {u"abc", u"12x", u"1e309", u"--5", u"1.2.3", u"\u0661\u0662"}) {
        const String clipText = clip;
        SCOPED_TRACE(std::string(clipText.begin(), clipText.end()));
        PasteReplacing(edit, L(clip));
        EXPECT_EQ(edit->Text(), String(u"42")) << "the text is left as it was";
        EXPECT_TRUE(TakeEvents().empty());
        Stroke(VK_RETURN);
        // EditValue() is the stored value; Value() would read the text during an edit and could
        // hide a loss.
        EXPECT_EQ(edit->EditValue().AsDouble(), 42.0);
        Focus(other);
        EXPECT_EQ(edit->Text(), String(u"42"));
        // Drops whatever Enter and the focus change logged, so the next text starts with an empty
        // list.
        TakeEvents();
    }
    // A grouped amount is a number.
    PasteReplacing(edit, L(u"1,234.5"));
    EXPECT_DOUBLE_EQ(edit->Value(), 1234.5);
    Stroke(VK_RETURN);
    Focus(other);
    EXPECT_EQ(edit->Text(), L(u"1,234.5"));
    EXPECT_TRUE(reported.empty());
}

TEST_P(cxCurrencyEditInputTest, AnAmountOutsideTheBoundsIsReportedOrClamped) {
    TcxCurrencyEdit* edit = AddThreshold();
    // The maximum comes first and the minimum second: amounts from 10 to 1000 are allowed.
    edit->Properties()->SetMinMaxValues(1000, 10);
    ShowForm();
    edit->SetValue(500);
    TypeReplacing(edit, u"5000");
    Stroke(VK_RETURN);
    EXPECT_EQ(reported.size(), 1u) << "a typed amount above the bound is reported";
    // The refused 5000 may still be in the text, so the check reads the stored value, which
    // remains 500.
    EXPECT_DOUBLE_EQ(edit->EditValue().AsDouble(), 500.0);
    reported.clear();
    TypeReplacing(edit, u"5");
    Stroke(VK_RETURN);
    EXPECT_EQ(reported.size(), 1u) << "and one below";
    EXPECT_DOUBLE_EQ(edit->EditValue().AsDouble(), 500.0);
    reported.clear();
    TypeReplacing(edit, u"999");
    Stroke(VK_RETURN);
    EXPECT_TRUE(reported.empty());
    EXPECT_DOUBLE_EQ(edit->Value(), 999.0);
    Focus(other);

    struct Row {
        const char* name;
        Double value;
        Double stored;
    };
    // Amounts set from code are pulled to the nearer bound without a report, unlike typed ones.
    // NaN compares false with both bounds, so a plain range test would let it through; the
    // expected result is the maximum, 1000.
    const Row rows[] = {
        {"below", -5, 10},
        {"above", 1e308, 1000},
        {"infinity", std::numeric_limits<Double>::infinity(), 1000},
        {"minusInfinity", -std::numeric_limits<Double>::infinity(), 10},
        {"notANumber", std::numeric_limits<Double>::quiet_NaN(), 1000},
        {"within", 20.25, 20.25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        edit->SetValue(row.value);
        EXPECT_EQ(edit->Value(), row.stored);
    }
    // Narrower bounds pull a stored value inside them.
    edit->SetValue(900);
    // The new range is 50 to 100, so the stored 900 drops to 100 and the shown text follows at
    // once.
    edit->Properties()->SetMinMaxValues(100, 50);
    EXPECT_EQ(edit->Value(), 100.0);
    EXPECT_EQ(edit->Text(), String(u"100"));
    EXPECT_TRUE(reported.empty());
}

TEST_P(cxCurrencyEditInputTest, AReadOnlyEditorTakesNoPasteAndNoKeys) {
    TcxCurrencyEdit* edit = AddThreshold();
    edit->Properties()->SetReadOnly(true);
    ShowForm();
    // ReadOnly stops the user's input only; code can still set the value.
    edit->SetValue(5);
    Watch(edit);
    PasteReplacing(edit, u"123");
    Type(u"9");
    EXPECT_EQ(edit->Text(), String(u"5"));
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_DOUBLE_EQ(edit->Value(), 5.0);
}

INSTANTIATE_TEST_SUITE_P(Locales, cxCurrencyEditInputTest, ::testing::Values(u"es-ES", u"en-US"),
                         [](const auto& AInfo) {
                             // Google Test accepts only letters, digits and underscores in these
                             // names, so the hyphen of the locale is left out.
                             return String(AInfo.param) == u"es-ES" ? std::string("esES") : std::string("enUS");
                         });

}  // namespace

namespace {

class cxCurrencyEditPropertiesTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so the direct changes to FormatSettings()
    // made below start from es-ES settings every time.
    TScopedFormatSettings locale{u"es-ES"};
};

TEST_F(cxCurrencyEditPropertiesTest, DecimalPlacesFollowTheLocaleUntilAssignedAndCopyWithTheirFlag) {
    TcxCurrencyEditProperties properties(nullptr);
    Integer changes = 0;
    properties.SetOnPropertiesChanged([&changes](TObject*) { ++changes; });
    FormatSettings().CurrencyDecimals = 3;
    EXPECT_EQ(properties.DecimalPlaces(), 3);
    EXPECT_FALSE(properties.IsDecimalPlacesStored());
    // The number is the same as the locale's, but writing it sets the stored flag and cuts the tie
    // to the locale.
    properties.SetDecimalPlaces(3);
    EXPECT_TRUE(properties.IsDecimalPlacesStored()) << "the locale's count, once written, is the editor's own";
    FormatSettings().CurrencyDecimals = 1;
    EXPECT_EQ(properties.DecimalPlaces(), 3);
    // The count is saved for comparison; how many notifications the first write raises is left
    // open, as long as there is one.
    const Integer afterFirst = changes;
    EXPECT_GT(afterFirst, 0);
    properties.SetDecimalPlaces(3);
    EXPECT_EQ(changes, afterFirst) << "the same count again changes nothing";

    struct Row {
        const char* name;
        bool sourceAssigned;
        bool targetAssigned;
        Integer expected;  // with the locale's count at 1
        bool stored;
    };
    const Row rows[] = {
        {"assignedOverAssigned", true, true, 4, true},
        {"assignedOverLocale", true, false, 4, true},
        {"localeOverAssigned", false, true, 1, false},
        {"localeOverLocale", false, false, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TcxCurrencyEditProperties source(nullptr);
        TcxCurrencyEditProperties target(nullptr);
        // The source's 4, the target's 0 and the locale's 1 all differ, so the result shows where
        // it came from. In localeOverAssigned the target's own 0 must give way to 1, which means
        // that Assign() also copies the lack of an assignment.
        if (row.sourceAssigned) source.SetDecimalPlaces(4);
        if (row.targetAssigned) target.SetDecimalPlaces(0);
        source.SetNullable(false);
        source.SetUseThousandSeparator(true);
        target.Assign(&source);
        EXPECT_EQ(target.DecimalPlaces(), row.expected);
        EXPECT_EQ(target.IsDecimalPlacesStored(), row.stored);
        EXPECT_FALSE(target.Nullable());
        EXPECT_TRUE(target.UseThousandSeparator());
    }
    // Clears the flag, so the count is read from the locale again: 1, and not the 3 written
    // earlier.
    properties.AssignedValues()->RestoreDefaults();
    EXPECT_FALSE(properties.IsDecimalPlacesStored());
    EXPECT_EQ(properties.DecimalPlaces(), 1);
}

TEST_F(cxCurrencyEditPropertiesTest, TheUnitRegistersTheEditorAndAFilterHelperWithoutBounds) {
    TcxRegisteredClasses* registry = GetEditPropertiesRegistry();
    ASSERT_GE(registry->GetIndexByClass(TcxCurrencyEditProperties::StaticClass()), 0);
    // Description and hint are joined with a bar so that one comparison checks both.
    EXPECT_EQ(registry->GetDescriptionByClass(TcxCurrencyEditProperties::StaticClass()) + u"|" +
                  registry->GetHintByClass(TcxCurrencyEditProperties::StaticClass()),
              u"CurrencyEdit|Represents an editor enabling editing currency data");
    EXPECT_EQ(GetFilterEditsController()->FindHelper(TcxCurrencyEditProperties::StaticClass()),
              TcxFilterCurrencyEditHelper::StaticClass());

    TcxFilterCurrencyEditHelper helper;
    EXPECT_EQ(helper.GetFilterEditClass(), TcxCurrencyEdit::StaticClass());
    const TcxFilterControlOperators plain = helper.GetSupportedFilterOperators(nullptr, nullptr, false);
    const TcxFilterControlOperators extended = helper.GetSupportedFilterOperators(nullptr, nullptr, true);
    for (TcxFilterControlOperator op :
         {fcoEqual, fcoNotEqual, fcoLess, fcoLessEqual, fcoGreater, fcoGreaterEqual, fcoBlanks, fcoNonBlanks}) {
        EXPECT_TRUE(plain.Contains(op));
        EXPECT_TRUE(extended.Contains(op));
    }
    // Ranges and lists need more than one operand and are offered only when the extended set is
    // asked for.
    for (TcxFilterControlOperator op : {fcoBetween, fcoNotBetween, fcoInList, fcoNotInList}) {
        EXPECT_FALSE(plain.Contains(op));
        EXPECT_TRUE(extended.Contains(op));
    }
    EXPECT_FALSE(extended.Contains(fcoLike));

    // A filter value is any amount, possibly none, whatever bounds the column's editor has.
    TcxCurrencyEditProperties column(nullptr);
    column.SetMinMaxValues(100, 10);
    column.SetNullable(false);
    column.SetNullstring(u"(none)");
    TcxCurrencyEditProperties filter(nullptr);
    // Copies the bounds, the Nullable setting and the null text from the column first, so that
    // InitializeProperties() has something to undo.
    filter.Assign(&column);
    helper.InitializeProperties(&filter, &column, false);
    EXPECT_FALSE(filter.HasValueBounds());
    // An empty filter value has to be possible, and the column's "(none)" text must not stand in
    // for it.
    EXPECT_TRUE(filter.Nullable());
    EXPECT_TRUE(filter.Nullstring().empty());
}

}  // namespace
