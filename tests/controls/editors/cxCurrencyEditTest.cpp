// The currency editor on a form under es-ES and en-US: the application's threshold settings,
// typing with a decimal limit and thousand separators, values written and read, and the one
// text-to-number rule at the ends of the double range.

#include "controls/core/cxFormatController.h"
#include "controls/editors/cxCurrencyEdit.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Filer.h"
#include "tests/controls/editors/FormStreamBytes.h"
#include "tests/controls/editors/TextEditTestSupport.h"
#include "tests/support/ScopedFormatSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Runs each test once for every locale name it is instantiated with. Expected texts are written
// once in the English form and passed through L, so a test body does not branch on the locale.
// Texts typed or compared without L must read the same under both.
class cxCurrencyEditTest : public TTextEditFormTest, public ::testing::WithParamInterface<const char16_t*> {
protected:
    // The locale can be installed only here, after the base has set up the form, because the name
    // comes from the test parameter.
    void SetUp() override {
        TTextEditFormTest::SetUp();
        locale = std::make_unique<TScopedFormatSettings>(GetParam());
    }
    // The base tears down first, so whatever it does to the editors still runs under the test's
    // locale; the settings object goes last.
    void TearDown() override {
        TTextEditFormTest::TearDown();
        locale.reset();
    }
    // The parameter is a bare pointer, so it is wrapped in a String to compare characters instead
    // of addresses.
    bool Spanish() const { return String(GetParam()) == u"es-ES"; }
    // Localises a text written with "," for thousands and "." for decimals.
    String L(const String& AText) const {
        if (!Spanish()) return AText;
        String result = AText;
        // Both separators are exchanged in a single pass, so a comma that became a point is not
        // turned back. "(1,234.5)" becomes "(1.234,5)"; digits, signs and parentheses pass
        // through.
        for (Char& c : result) c = c == u',' ? u'.' : c == u'.' ? u',' : c;
        return result;
    }
    // The threshold editor as the application's main form has it.
    TcxCurrencyEdit* AddThreshold(Integer ATop) {
        auto* edit = AddEdit<TcxCurrencyEdit>(ATop);
        TcxCurrencyEditProperties* properties = edit->Properties();
        // The part after the semicolon formats negatives. The comma asks for grouping and "##" for
        // up to two decimals without trailing zeros, so 1000 shows as "1,000" and -1234.5 as
        // "(1,234.5)". The format itself is written the same way under every locale.
        properties->SetDisplayFormat(u",0.##;(,0.##)");
        properties->SetMaxLength(10);
        properties->SetNullable(false);
        properties->Alignment()->SetHorz(taRightJustify);
        return edit;
    }

    // Held by pointer so that SetUp and TearDown decide when the settings begin and end, not the
    // fixture's construction.
    std::unique_ptr<TScopedFormatSettings> locale;
};

TEST_P(cxCurrencyEditTest, TheThresholdShowsGroupedAmountsAndNegativesInParentheses) {
    TcxCurrencyEdit* edit = AddThreshold(10);
    // The second editor exists to take the focus away, because the display format is seen only on
    // an editor that is not being edited.
    TcxCurrencyEdit* other = AddEdit<TcxCurrencyEdit>(40);
    ShowForm();
    Focus(other);
    EXPECT_EQ(edit->Text(), String(u"0")) << "not nullable: an empty editor shows 0";
    EXPECT_EQ(edit->Value(), 0.0);
    edit->SetValue(1234.5);
    EXPECT_EQ(edit->Text(), L(u"1,234.5"));
    edit->SetValue(-1234.5);
    EXPECT_EQ(edit->Text(), L(u"(1,234.5)"));
    edit->SetValue(1000);
    EXPECT_EQ(edit->Text(), L(u"1,000"));
    Focus(edit);
    edit->SelectAll();
    // Eleven digits are typed against a maximum length of 10, so the last "1" is dropped. While
    // the editor has the focus the text stays ungrouped.
    Type(u"12345678901");
    EXPECT_EQ(edit->Text(), String(u"1234567890")) << "the eleventh character is refused";
    // Leaving the editor turns the typed text into the value and formats it again. The length
    // limit binds typing only: "1,234,567,890" has 13 characters and is shown whole.
    Focus(other);
    EXPECT_DOUBLE_EQ(edit->Value(), 1234567890.0);
    EXPECT_EQ(edit->Text(), L(u"1,234,567,890"));
    Focus(edit);
    edit->SelectAll();
    Type(L(u"-1234.5"));
    Focus(other);
    EXPECT_DOUBLE_EQ(edit->Value(), -1234.5);
    EXPECT_EQ(edit->Text(), L(u"(1,234.5)"));
    EXPECT_TRUE(reported.empty());
}

// One typing case: the settings, the keys pressed one after another, and the text that must be in
// the editor while it still has the focus.
struct TCurrencyTypingRow {
    const char* name;
    bool useThousandSeparator;
    Integer decimalPlaces;
    const char16_t* keys;  // "." and "," as typed; "<" is Home
    const char16_t* text;  // written with "," for thousands and "." for decimals
};

TEST_P(cxCurrencyEditTest, TypingKeepsToTheDecimalsAndSeparators) {
    // The keys are not localised but the expected text is, so "1.5" and "1,5" must both give the
    // locale's own decimal separator. With no decimals allowed, "7.5" still takes the separator
    // and refuses only the digit after it. In "12.34<99" the two decimals are already used up, yet
    // digits before the separator are accepted.
    const TCurrencyTypingRow rows[] = {
        {"pointIsTheDecimalSeparator", false, 2, u"1.5", u"1.5"},
        {"commaIsTheDecimalSeparator", false, 2, u"1,5", u"1.5"},
        {"thirdDecimalRefused", false, 2, u"1.234", u"1.23"},
        {"beforeTheSeparatorUnlimited", false, 2, u"12.34<99", u"9912.34"},
        {"noDecimalsAllowed", false, 0, u"7.5", u"7."},
        {"lettersRefused", false, 2, u"1x2", u"12"},
        {"leadingMinus", false, 2, u"-5", u"-5"},
    };
    for (const TCurrencyTypingRow& row : rows) {
        SCOPED_TRACE(row.name);
        TcxCurrencyEdit* edit = AddEdit<TcxCurrencyEdit>(10);
        edit->Properties()->SetUseThousandSeparator(row.useThousandSeparator);
        edit->Properties()->SetDecimalPlaces(row.decimalPlaces);
        ShowForm();
        Focus(edit);
        // Keys go in singly, so that the editor accepts or refuses each one against the text as it
        // stands at that moment.
        for (Char c : String(row.keys)) {
            if (c == u'<')
                Stroke(VK_HOME);
            else
                Type(String(1, c));
        }
        EXPECT_EQ(edit->Text(), L(row.text));
        // The editor is removed before the next row adds its own at the same position with fresh
        // settings.
        edit->Free();
        Pump();
    }
}

TEST_P(cxCurrencyEditTest, TheThousandSeparatorIsTypedOnlyWhenUsed) {
    for (bool used : {true, false}) {
        SCOPED_TRACE(used ? "used" : "not used");
        TcxCurrencyEdit* edit = AddEdit<TcxCurrencyEdit>(10);
        edit->Properties()->SetUseThousandSeparator(used);
        ShowForm();
        Focus(edit);
        // Read while the test's locale is in force: a point under es-ES, a comma under en-US.
        const Char thousand = FormatSettings().ThousandSeparator;
        Type(String(u"1") + thousand + u"000");
        if (used)
            EXPECT_EQ(edit->Text(), L(u"1,000"));
        else
            EXPECT_EQ(edit->Text(), L(u"1.00")) << "the key is the decimal separator, and two decimals fit";
        edit->Free();
        Pump();
    }
}

TEST_P(cxCurrencyEditTest, ValuesAreClampedOnlyWhileBoundsAreInForce) {
    TcxCurrencyEdit* edit = AddEdit<TcxCurrencyEdit>(10);
    // The upper bound comes first: with (100, 0), -5 is raised to 0 and 250 is lowered to 100.
    // Passing 0 for both lifts the limits instead of pinning the value to 0, so -5 is then kept.
    edit->Properties()->SetMinMaxValues(100, 0);
    edit->SetValue(-5);
    EXPECT_EQ(edit->Value(), 0.0);
    edit->SetValue(250);
    EXPECT_EQ(edit->Value(), 100.0);
    edit->Properties()->SetMinMaxValues(0, 0);
    edit->SetValue(-5);
    EXPECT_EQ(edit->Value(), -5.0);
}

TEST_P(cxCurrencyEditTest, EmptyAndStringEditValues) {
    for (bool nullable : {true, false}) {
        SCOPED_TRACE(nullable ? "nullable" : "not nullable");
        TcxCurrencyEdit* edit = AddEdit<TcxCurrencyEdit>(10);
        TcxCurrencyEdit* other = AddEdit<TcxCurrencyEdit>(40);
        edit->Properties()->SetNullable(nullable);
        ShowForm();
        Focus(other);
        // Not nullable: 0 in the default display format, the format controller's currency one.
        EXPECT_EQ(edit->Text(), nullable ? String() : FormatFloat(GetFormatController()->CurrencyFormat(), 0));
        EXPECT_FALSE(GetFormatController()->CurrencyFormat().empty());
        edit->SetEditValue(Null());
        EXPECT_EQ(edit->Value(), 0.0);
        Variant prepared;
        // An empty text becomes Null where the editor is nullable, and a zero of currency type
        // where it is not.
        edit->PrepareEditValue(Variant(String()), prepared, true);
        if (nullable) {
            EXPECT_TRUE(VarIsNull(prepared));
        } else {
            EXPECT_EQ(VarType(prepared), varCurrency);
            EXPECT_EQ(prepared.AsDouble(), 0.0);
        }
        // A string that is no number is kept as the edit value: Value() reads 0, while the text
        // still shows what was set.
        edit->SetEditValue(Variant(String(u"abc")));
        EXPECT_EQ(edit->Value(), 0.0);
        EXPECT_EQ(edit->Text(), String(u"abc")) << "shown as it is while unfocused";
        edit->Free();
        other->Free();
        Pump();
    }
}

TEST_P(cxCurrencyEditTest, TheTextToNumberRuleAtTheDoubleRangesEnds) {
    struct Row {
        const char16_t* text;
        bool ok;
        Double value;
    };
    // The largest double is about 1.8e308, so 1e309 is refused. 1e-320 is below the normal range
    // but still representable and is accepted, whereas 1e-330 is refused, not rounded to zero. An
    // empty text counts as a valid 0.
    const Row rows[] = {
        {u"", true, 0},          {u"1e309", false, 0},     {u"1e308", true, 1e308}, {u"1e-320", true, 1e-320},
        {u"1e-330", false, 0},   {u"0", true, 0},          {u"abc", false, 0},      {u"-1e308", true, -1e308},
    };
    for (const Row& row : rows) {
        const String text = row.text;
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        // Starts at -1 so that the refused rows prove the function writes 0 on failure and does
        // not leave the argument alone.
        Double value = -1;
        EXPECT_EQ(TcxCustomCurrencyEditProperties::StrToFloatEx(row.text, value), row.ok);
        EXPECT_EQ(value, row.value);
    }
    Double grouped = 0;
    EXPECT_TRUE(TcxCustomCurrencyEditProperties::StrToFloatEx(L(u"1,234,567.25"), grouped));
    EXPECT_EQ(grouped, 1234567.25);
}

INSTANTIATE_TEST_SUITE_P(Locales, cxCurrencyEditTest, ::testing::Values(u"es-ES", u"en-US"),
                         [](const auto& AInfo) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the hyphen has to go.
                             return String(AInfo.param) == u"es-ES" ? std::string("esES") : std::string("enUS");
                         });

}  // namespace

namespace {

// A component that owns currency properties, so that they can be written to and read from a form
// stream without an editor around them.
class TCurrencyItem : public TcxEditRepositoryItem {
    QV_CLASS(TCurrencyItem, TcxEditRepositoryItem)
    explicit TCurrencyItem(TComponent* AOwner) : TcxEditRepositoryItem(AOwner) { CreateProperties(); }
    // CurrencyProperties casts without a check, so it depends on this returning the currency
    // properties class or a descendant of it.
    TClass GetEditPropertiesClass() override { return TcxCurrencyEditProperties::StaticClass(); }
    TcxCurrencyEditProperties* CurrencyProperties() const {
        return static_cast<TcxCurrencyEditProperties*>(Properties());
    }
};

class cxCurrencyEditStreamTest : public TTextEditFormTest {
protected:
    TScopedFormatSettings locale{u"es-ES"};
};

// The threshold's settings as the main form stores them, read back into an editor.
TEST_F(cxCurrencyEditStreamTest, TheThresholdSettingsGoThroughAFormStream) {
    TMemoryStream stream;
    {
        // The source lives in its own scope and is gone before reading starts, so the copy can get
        // its settings only from the stream.
        TCurrencyItem source(nullptr);
        TcxCurrencyEditProperties* properties = source.CurrencyProperties();
        properties->SetDisplayFormat(u",0.##;(,0.##)");
        properties->SetMaxLength(10);
        properties->SetNullable(false);
        properties->Alignment()->SetHorz(taRightJustify);
        properties->SetDecimalPlaces(2);
        WriteComponentToStream(stream, &source);
    }
    const std::string bytes = FormStreamBytes(stream);
    for (const char* stored : {"Properties.DisplayFormat", "Properties.MaxLength", "Properties.Nullable",
                               "Properties.DecimalPlaces", "Properties.Alignment.Horz"})
        EXPECT_NE(bytes.find(FormStreamName(stored)), std::string::npos) << stored;
    // This property was never set on the source, and a property left at its default is not stored.
    EXPECT_EQ(bytes.find(FormStreamName("Properties.UseThousandSeparator")), std::string::npos);
    // Writing left the position at the end; reading has to start from the beginning.
    stream.SetPosition(0);
    TCurrencyItem copy(nullptr);
    ReadComponentFromStream(stream, &copy);
    auto* edit = AddEdit<TcxCurrencyEdit>(10);
    auto* other = AddEdit<TcxCurrencyEdit>(40);
    edit->Properties()->Assign(copy.CurrencyProperties());
    EXPECT_FALSE(edit->Properties()->Nullable());
    EXPECT_EQ(edit->Properties()->MaxLength(), 10);
    EXPECT_EQ(edit->Properties()->DecimalPlaces(), 2);
    EXPECT_EQ(edit->Properties()->Alignment()->Horz(), taRightJustify);
    ShowForm();
    Focus(other);
    edit->SetValue(-1234.5);
    // The display format is not compared directly; the parentheses and the es-ES grouping show
    // that it arrived through the stream and Assign.
    EXPECT_EQ(edit->Text(), String(u"(1.234,5)"));
}

}  // namespace
