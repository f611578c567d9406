// Text editor properties: the display text of values focused and unfocused through display
// and edit formats, currency decimals and the null text; thousand separators; bounds; the view
// style; MaxLength; lookup-item validity and letter case in the list styles; password echo;
// values that cannot be shown as numbers; copying; and the unit's registrations.

#include "controls/editors/cxTextEditProperties.h"

#include "controls/editors/cxFilterControlUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/controls/editors/FormStreamBytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Properties of a numeric editor (as the currency and spin editors are), optionally grouping
// digits while focused.
class TNumericTextProperties : public TcxTextEditProperties {
    QV_CLASS(TNumericTextProperties, TcxTextEditProperties)
    explicit TNumericTextProperties(TPersistent* AOwner) : TcxTextEditProperties(AOwner) {}
    // Answering true sends values through number conversion and the format chain: the string "2.5"
    // under the format "0.00" shows as "2.50", and a value with no numeric reading raises
    // EConvertError.
    bool IsNumericFormatting() override { return true; }
    // Ignores its argument and gives the same answer on every call; the format cases show grouping
    // in the focused text, where 1234567.5 becomes "1,234,567.5".
    bool UsesDigitGrouping(bool) override { return grouping; }
    using TcxCustomTextEditProperties::ValidateDisplayValue;
    // Read again on each UsesDigitGrouping call, so a test may set it at any time before it asks
    // for the display value.
    bool grouping = false;
};

// Properties with a chosen editing style (the combo box answers the list styles).
class TStyledTextProperties : public TcxTextEditProperties {
    QV_CLASS(TStyledTextProperties, TcxTextEditProperties)
    explicit TStyledTextProperties(TPersistent* AOwner) : TcxTextEditProperties(AOwner) {}
    // Overriding this one method is enough to put the properties into a list style without a combo
    // box; validity checks and the FixedListSelection setter both follow its answer.
    TcxEditEditingStyle ResolveEditingStyle() override { return style; }
    // Starts as a fixed list, and AnInvalidEditValueShowsItsPlainText relies on that; tests that
    // need another style set it before acting on the properties.
    TcxEditEditingStyle style = esFixedList;
};

// A data field's defaults.
class TFieldDefaults : public TcxCustomEditDefaultValuesProvider {
    QV_CLASS(TFieldDefaults, TcxCustomEditDefaultValuesProvider)
    explicit TFieldDefaults(TPersistent* AOwner) : TcxCustomEditDefaultValuesProvider(AOwner) {}
    // The three overrides hand back plain members, so a test describes a field by setting members
    // before or after it attaches the provider. The initial values stand for a field that is no
    // currency, has no format and sets no length limit.
    bool IsCurrency() override { return currency; }
    String DefaultDisplayFormat() override { return displayFormat; }
    Integer DefaultMaxLength() override { return maxLength; }
    bool currency = false;
    String displayFormat;
    Integer maxLength = 0;
};

// Non-numeric values: an object held by a value.
class TSomeObject : public TInterfacedObject {
    QV_CLASS(TSomeObject, TInterfacedObject)
    TSomeObject() = default;
};

// A repository item carrying text editor properties, as forms store them.
class TTextItem : public TcxEditRepositoryItem {
    QV_CLASS(TTextItem, TcxEditRepositoryItem)
    explicit TTextItem(TComponent* AOwner) : TcxEditRepositoryItem(AOwner) { CreateProperties(); }
    // The constructor of each item class calls CreateProperties itself because a virtual call made
    // from a base constructor would not reach this override.
    TClass GetEditPropertiesClass() override { return TcxTextEditProperties::StaticClass(); }
    // The cast is unchecked. It holds because GetEditPropertiesClass names TcxTextEditProperties,
    // so a change to that class has to keep this cast valid.
    TcxTextEditProperties* TextProperties() const { return static_cast<TcxTextEditProperties*>(Properties()); }
};

// Properties as an older version wrote them: the display format's flag under its old name.
class TOldTextProperties : public TcxTextEditProperties {
    QV_CLASS(TOldTextProperties, TcxTextEditProperties)
    explicit TOldTextProperties(TPersistent* AOwner) : TcxTextEditProperties(AOwner) {}
    // The inherited properties are defined first and the old name is added after them. The reader
    // is null because this class only produces old streams, and the final true makes the writer
    // emit the flag whatever the state of the properties.
    void DefineProperties(TFiler* Filer) override {
        TcxTextEditProperties::DefineProperties(Filer);
        Filer->DefineProperty(u"IsDisplayFormatAssigned", nullptr, [](TWriter* W) { W->WriteBoolean(true); }, true);
    }
};

// Writes a stream in the old layout, which the test then reads into a TTextItem; only the class of
// the properties differs between the two items.
class TOldTextItem : public TcxEditRepositoryItem {
    QV_CLASS(TOldTextItem, TcxEditRepositoryItem)
    explicit TOldTextItem(TComponent* AOwner) : TcxEditRepositoryItem(AOwner) { CreateProperties(); }
    TClass GetEditPropertiesClass() override { return TOldTextProperties::StaticClass(); }
};

// Runs every test under en-US settings, whatever the machine's locale, so the expected texts can
// contain fixed separators. FormatSettings() is global state, which is why the fixture saves it
// and puts it back.
class cxTextEditPropertiesTest : public ::testing::Test {
protected:
    // The save has to come before the assignment; in the other order TearDown would restore en-US
    // instead of the settings found at the start.
    void SetUp() override {
        saved = FormatSettings();
        FormatSettings() = TFormatSettings::Create(u"en-US");
    }
    // Also undoes the changes tests make themselves, such as three currency decimals or a switch
    // to es-ES, so they do not leak into later tests.
    void TearDown() override { FormatSettings() = saved; }

    TFormatSettings saved;
};

// ---- The format chain

TEST_F(cxTextEditPropertiesTest, NumericDisplayTextFollowsTheFormatChainFocusedAndUnfocused) {
    // One row describes the value, the focus state and all the settings that may shape the text,
    // so rows differ only in what they are about.
    struct TFormatCase {
        const char* name;
        Variant value;
        bool focused;
        const Char* displayFormat;  // nullptr: not assigned
        const Char* editFormat;
        bool useDisplayFormatWhenEditing;
        bool currencyField;
        bool grouping;
        const Char* expected;
    };
    // Focus decides which format counts. With 1234.5, the display format "#,##0.00" gives
    // "1,234.50" unfocused, while the edit format "0.000" gives "1234.500" focused. Without an
    // applicable format the number is shown plainly, with currency decimals or grouping added only
    // in the focused rows. A string that reads as a number is converted first, so "0012.50" comes
    // out as "12.5", and "12abc" passes through unchanged.
    const TFormatCase cases[] = {
        {"unfocused display format", Variant(1234.5), false, u"#,##0.00", nullptr, false, false, false, u"1,234.50"},
        {"focused ignores the display format", Variant(1234.5), true, u"#,##0.00", nullptr, false, false, false,
         u"1234.5"},
        {"focused display format when editing", Variant(1234.5), true, u"#,##0.00", nullptr, true, false, false,
         u"1,234.50"},
        {"focused edit format", Variant(1234.5), true, u"#,##0.00", u"0.000", false, false, false, u"1234.500"},
        {"unfocused ignores the edit format", Variant(1234.5), false, nullptr, u"0.000", false, false, false,
         u"1234.5"},
        {"unfocused without formats", Variant(1234567.5), false, nullptr, nullptr, false, false, false, u"1234567.5"},
        {"focused without formats", Variant(1234567.5), true, nullptr, nullptr, false, false, false, u"1234567.5"},
        {"focused grouping digits", Variant(1234567.5), true, nullptr, nullptr, false, false, true, u"1,234,567.5"},
        {"focused currency field takes the locale's decimals", Variant(1234.5), true, nullptr, nullptr, false, true,
         false, u"1234.50"},
        {"unfocused currency field", Variant(1234.5), false, nullptr, nullptr, false, true, false, u"1234.5"},
        {"focused number text", Variant(String(u"0012.50")), true, nullptr, nullptr, false, false, false, u"12.5"},
        {"focused text that is no number stays", Variant(String(u"12abc")), true, nullptr, nullptr, false, false,
         false, u"12abc"},
        {"an empty text", Variant(String()), true, u"0.00", nullptr, false, false, false, u""},
        {"null", Null(), false, u"0.00", nullptr, false, false, false, u""},
        {"string through the display format", Variant(String(u"2.5")), false, u"0.00", nullptr, false, false, false,
         u"2.50"},
    };
    // Properties and provider are built anew for each row, so a format assigned in one row cannot
    // still count as assigned in the next.
    for (const TFormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNumericTextProperties properties(nullptr);
        TFieldDefaults defaults(nullptr);
        defaults.currency = c.currencyField;
        properties.SetIDefaultValuesProvider(&defaults);
        // The setter is skipped for a null format, because calling it marks the format as assigned
        // even when the text is empty.
        if (c.displayFormat) properties.SetDisplayFormat(c.displayFormat);
        if (c.editFormat) properties.SetEditFormat(c.editFormat);
        properties.SetUseDisplayFormatWhenEditing(c.useDisplayFormatWhenEditing);
        properties.grouping = c.grouping;
        Variant display;
        properties.PrepareDisplayValue(c.value, display, c.focused);
        EXPECT_EQ(VarToStr(display), String(c.expected));
        // The provider is declared after the properties and is therefore destroyed before them;
        // detaching it here keeps the properties from holding a pointer to a dead object. The
        // other tests that use a provider end the same way.
        properties.SetIDefaultValuesProvider(nullptr);
    }
}

// The number of decimals is looked up in the global format settings on each call and is not
// remembered by the properties, so a change takes effect with the next display value.
TEST_F(cxTextEditPropertiesTest, TheCurrencyDecimalsAreTheLocales) {
    TNumericTextProperties properties(nullptr);
    TFieldDefaults defaults(nullptr);
    defaults.currency = true;
    properties.SetIDefaultValuesProvider(&defaults);
    FormatSettings().CurrencyDecimals = 3;
    Variant display;
    // Asks for the focused text, since an unfocused currency field without a format shows the
    // plain number and would not reveal the decimals.
    properties.PrepareDisplayValue(Variant(7.25), display, true);
    EXPECT_EQ(VarToStr(display), u"7.250");
    // Replaces the whole settings record, so the three decimals set above are gone too. The comma
    // is now the decimal separator, both when the string "7,25" is read as a number and when it is
    // written back with two decimals.
    FormatSettings() = TFormatSettings::Create(u"es-ES");
    properties.PrepareDisplayValue(Variant(String(u"7,25")), display, true);
    EXPECT_EQ(VarToStr(display), u"7,25");
    properties.SetIDefaultValuesProvider(nullptr);
}

// The getter falls back to the field's format as long as no format is assigned, and the display
// value is built from that same result: 3 under "0.0" becomes "3.0".
TEST_F(cxTextEditPropertiesTest, TheDisplayFormatComesFromTheFieldUnlessAssigned) {
    TNumericTextProperties properties(nullptr);
    TFieldDefaults defaults(nullptr);
    defaults.displayFormat = u"0.0";
    properties.SetIDefaultValuesProvider(&defaults);
    EXPECT_EQ(properties.DisplayFormat(), u"0.0");
    Variant display;
    properties.PrepareDisplayValue(Variant(3), display, false);
    EXPECT_EQ(VarToStr(display), u"3.0");
    // An assigned empty format is a format of its own: the plain text.
    properties.SetDisplayFormat(String());
    EXPECT_TRUE(properties.AssignedValues()->DisplayFormat());
    // The field still offers "0.0", but the assigned empty format wins, so the same 3 now has no
    // decimal.
    properties.PrepareDisplayValue(Variant(3), display, false);
    EXPECT_EQ(VarToStr(display), u"3");
    properties.SetIDefaultValuesProvider(nullptr);
}

// The null text needs three conditions together: UseNullString set, no focus, and an owner that is
// not being designed. Each of the last three rows breaks exactly one of them and gets an empty
// text.
TEST_F(cxTextEditPropertiesTest, NullTextShowsUnfocusedAtRunTimeOnly) {
    struct TNullCase {
        const char* name;
        bool useNullString;
        bool focused;
        bool designing;
        const Char* expected;
    };
    const TNullCase cases[] = {
        {"unfocused at run time", true, false, false, u"(none)"},
        {"focused", true, true, false, u""},
        {"at design time", true, false, true, u""},
        {"not used", false, false, false, u""},
    };
    for (const TNullCase& c : cases) {
        SCOPED_TRACE(c.name);
        TComponent owner(nullptr);
        // The design state belongs to the owning component; the properties have no such setting
        // here and take it from their owner.
        owner.SetDesigning(c.designing);
        TcxTextEditProperties properties(&owner);
        properties.SetNullstring(u"(none)");
        properties.SetUseNullString(c.useNullString);
        Variant display;
        properties.PrepareDisplayValue(Null(), display, c.focused);
        EXPECT_EQ(VarToStr(display), String(c.expected));
        // Through the display text an in-place cell shows.
        if (!c.focused) {
            EXPECT_EQ(properties.GetDisplayText(Null()), String(c.expected));
        }
    }
}

TEST_F(cxTextEditPropertiesTest, PlainPropertiesShowTheValuesText) {
    TcxTextEditProperties properties(nullptr);
    Variant display;
    properties.PrepareDisplayValue(Variant(42), display, false);
    EXPECT_EQ(VarToStr(display), u"42");
    // The bounds come in pairs, so this is a two by two array. It has no text form, and properties
    // that are not numeric show it as empty instead of raising.
    properties.PrepareDisplayValue(VarArrayCreate({0, 1, 0, 1}, varVariant), display, false);
    EXPECT_EQ(VarToStr(display), u"");
}

// ---- Values that are no numbers

TEST_F(cxTextEditPropertiesTest, AnObjectGivenToANumericEditorRaisesAndStoresNothing) {
    TNumericTextProperties properties(nullptr);
    // The interface pointer holds a counted reference, so the object lives as long as a variant
    // refers to it and needs no delete.
    const Variant object(TInterfacePtr<IInterface>(new TSomeObject()));
    for (const Variant& value : {object, Unassigned()}) {
        // A recognisable starting text: if the conversion cleared or overwrote the output before
        // raising, the check after the catch would notice.
        Variant display(String(u"kept"));
        try {
            // The next line is reached only when nothing was raised. ADD_FAILURE records the
            // failure without leaving the test, so the remaining checks still run.
            properties.PrepareDisplayValue(value, display, false);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), u"Could not convert to numeric value");
        }
        EXPECT_EQ(VarToStr(display), u"kept");
        // The display text goes through the same conversion and lets the exception out to its
        // caller instead of returning an empty text.
        EXPECT_THROW(properties.GetDisplayText(value), EConvertError);
    }
}

// ---- Thousand separators

TEST_F(cxTextEditPropertiesTest, ThousandSeparatorsGroupTheIntegerDigits) {
    struct TGroupCase {
        const Char* text;
        const Char* expected;
    };
    // Separators already present are dropped before grouping, so "1,23,4567" becomes "1,234,567".
    // Fraction and exponent digits are left alone, as in "1.5E+123456", and surrounding spaces
    // stay. Grouping counts from the right and stops at the first character that is no digit: in
    // "12a3456" only "3456" is grouped, giving "12a3,456".
    const TGroupCase cases[] = {
        {u"1234567", u"1,234,567"},
        {u"-1234.5", u"-1,234.5"},
        {u"123", u"123"},
        {u"123456", u"123,456"},
        {u"1234.5678", u"1,234.5678"},
        {u"1.5E+123456", u"1.5E+123456"},
        {u"12345e-7", u"12,345e-7"},
        {u"  1234  ", u"  1,234  "},
        {u"1,23,4567", u"1,234,567"},
        {u"", u""},
        {u"   ", u"   "},
        {u"abc", u"abc"},
        {u"12a3456", u"12a3,456"},
    };
    for (const TGroupCase& c : cases) {
        // The function edits its argument in place, so each row works on a copy of its text.
        String text = c.text;
        InsertThousandSeparators(text);
        EXPECT_EQ(text, String(c.expected)) << String(c.text).size();
    }
    // The separators are taken from the format settings at the time of the call. In es-ES the
    // point groups and the comma starts the fraction, so "-1234567,25" becomes "-1.234.567,25".
    FormatSettings() = TFormatSettings::Create(u"es-ES");
    String spanish = u"-1234567,25";
    InsertThousandSeparators(spanish);
    EXPECT_EQ(spanish, u"-1.234.567,25");
}

// Separators are ignored when a text is tested for being a number, but at least something must be
// left: "," is empty without its separator and is refused just like "". Signs and exponents are
// accepted.
TEST_F(cxTextEditPropertiesTest, NumberTextsAreReadWithoutTheirSeparators) {
    EXPECT_EQ(RemoveThousandSeparators(u"1,234,567.5"), u"1234567.5");
    EXPECT_TRUE(IsNumericText(u"1,234.5"));
    EXPECT_TRUE(IsNumericText(u"-2e3"));
    EXPECT_FALSE(IsNumericText(u","));
    EXPECT_FALSE(IsNumericText(u""));
    EXPECT_FALSE(IsNumericText(u"12x"));
}

// ---- Bounds

TEST_F(cxTextEditPropertiesTest, BoundsInForceByWhatIsAssigned) {
    struct TBoundsCase {
        const char* name;
        bool minAssigned;
        Double min;
        bool maxAssigned;
        Double max;
        Double value;
        bool error;
    };
    // A bound counts only once assigned, so with only a maximum of 10 the value -500 passes.
    // Bounds are inclusive: 10 lies inside 0 to 10, and 10.5 does not. Two assigned but equal
    // bounds switch the check off, which is why 100 passes with both at 5.
    const TBoundsCase cases[] = {
        {"only max: above", false, 0, true, 10, 11, true},
        {"only max: far below", false, 0, true, 10, -500, false},
        {"only min: below", true, 5, false, 0, 4, true},
        {"only min: above", true, 5, false, 0, 1e9, false},
        {"both: inside", true, 0, true, 10, 10, false},
        {"both: below", true, 0, true, 10, -0.5, true},
        {"both: above", true, 0, true, 10, 10.5, true},
        {"both equal: none in force", true, 5, true, 5, 100, false},
        {"neither", false, 0, false, 0, 100, false},
    };
    for (const TBoundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNumericTextProperties properties(nullptr);
        // The setter is called only for a bound the row assigns, because 0 is a real bound once
        // set: with a minimum of 0, the value -0.5 is an error.
        if (c.minAssigned) properties.SetMinValue(c.min);
        if (c.maxAssigned) properties.SetMaxValue(c.max);
        Variant display(c.value);
        String errorText;
        bool error = false;
        // Reports through its reference arguments and raises nothing; the class above makes the
        // method callable from here with its using declaration.
        properties.ValidateDisplayValue(display, errorText, error, nullptr);
        EXPECT_EQ(error, c.error);
        if (c.error) {
            EXPECT_EQ(errorText, u"Value out of bounds");
        }
    }
}

TEST_F(cxTextEditPropertiesTest, SetMinMaxValuesAssignsBothInOneChange) {
    TcxTextEditProperties properties(nullptr);
    Integer changes = 0;
    properties.SetOnPropertiesChanged([&changes](TObject*) { ++changes; });
    // The maximum comes first and the minimum second, the reverse of the usual reading order; both
    // arguments have the same type, so swapping them would still compile.
    properties.SetMinMaxValues(9, 1);
    // Two values and two assigned flags change, yet listeners hear of it once.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(properties.AssignedValues()->MaxValue());
    EXPECT_TRUE(properties.AssignedValues()->MinValue());
    EXPECT_EQ(properties.MaxValue(), 9);
    EXPECT_EQ(properties.MinValue(), 1);
    EXPECT_TRUE(properties.HasValueBounds());
}

// ---- View style, MaxLength, defaults

TEST_F(cxTextEditPropertiesTest, ViewStyleMapsToButtonsViewStyleAndHideCursor) {
    struct TViewCase {
        TcxTextEditViewStyle style;
        TcxEditButtonsViewStyle buttons;
        bool hideCursor;
        TcxEditEditingStyle editing;
    };
    const TViewCase cases[] = {
        {vsButtonsOnly, bvsButtonsOnly, true, esNoEdit},
        {vsButtonsAutoWidth, bvsButtonsAutoWidth, true, esNoEdit},
        {vsHideCursor, bvsNormal, true, esNoEdit},
        {vsNormal, bvsNormal, false, esEdit},
    };
    // One object goes through all the rows, so each row must name a style different from the one
    // before it; a repeated style would report no change and fail the count.
    TcxTextEditProperties properties(nullptr);
    Integer changes = 0;
    properties.SetOnPropertiesChanged([&changes](TObject*) { ++changes; });
    for (const TViewCase& c : cases) {
        changes = 0;
        properties.SetViewStyle(c.style);
        EXPECT_EQ(changes, 1) << c.style;
        EXPECT_EQ(properties.ViewStyle(), c.style);
        EXPECT_EQ(properties.ButtonsViewStyle(), c.buttons);
        EXPECT_EQ(properties.HideCursor(), c.hideCursor);
        EXPECT_EQ(properties.ResolveEditingStyle(), c.editing);
        EXPECT_EQ(properties.IsResetEditClass(), c.editing != esNoEdit);
        // The same style again changes nothing.
        properties.SetViewStyle(c.style);
        EXPECT_EQ(changes, 1);
    }
    // The buttons' view style is read back as the view style.
    properties.SetButtonsViewStyle(bvsButtonsOnly);
    // HideCursor was left false by the last row, so the buttons' view style alone is enough to be
    // read back as vsButtonsOnly.
    EXPECT_EQ(properties.ViewStyle(), vsButtonsOnly);
}

// The limit has two sources: the field's value while nothing is assigned, and the own value
// afterwards. The assigned flag, not the number, decides which one counts and whether the limit is
// stored.
TEST_F(cxTextEditPropertiesTest, MaxLengthNegativeIsStoredAsZeroAndAssigned) {
    TcxTextEditProperties properties(nullptr);
    TFieldDefaults defaults(nullptr);
    defaults.maxLength = 30;
    properties.SetIDefaultValuesProvider(&defaults);
    EXPECT_EQ(properties.MaxLength(), 30);
    EXPECT_FALSE(properties.IsMaxLengthStored());
    Integer changes = 0;
    properties.SetOnPropertiesChanged([&changes](TObject*) { ++changes; });
    // The negative length is raised to 0 and still counts as an assignment, so the result is 0 and
    // no longer the field's 30.
    properties.SetMaxLength(-5);
    EXPECT_EQ(properties.MaxLength(), 0);
    EXPECT_TRUE(properties.AssignedValues()->MaxLength());
    EXPECT_TRUE(properties.IsMaxLengthStored());
    EXPECT_EQ(changes, 1);
    // The value is already 0 and already assigned, so this call changes nothing and the count
    // stays at 1.
    properties.SetMaxLength(0);
    EXPECT_EQ(changes, 1);
    // Clearing the flag is a change of its own: the field's 30 is in force again and listeners are
    // told a second time.
    properties.AssignedValues()->SetMaxLength(false);
    EXPECT_EQ(properties.MaxLength(), 30);
    EXPECT_EQ(changes, 2);
    properties.SetIDefaultValuesProvider(nullptr);
}

TEST_F(cxTextEditPropertiesTest, DefaultsOfANewObject) {
    TcxTextEditProperties properties(nullptr);
    EXPECT_EQ(properties.CharCase(), ecNormal);
    EXPECT_EQ(properties.EchoMode(), eemNormal);
    EXPECT_TRUE(properties.FixedListSelection());
    EXPECT_TRUE(properties.HideSelection());
    EXPECT_EQ(properties.ImeMode(), imDontCare);
    EXPECT_TRUE(properties.IncrementalSearch());
    EXPECT_EQ(properties.MaxLength(), 0);
    EXPECT_FALSE(properties.AssignedValues()->MaxLength());
    EXPECT_EQ(properties.Alignment()->Vert(), taVCenter);
    // The vertical centring checked above is the default itself, so it does not make the alignment
    // worth storing.
    EXPECT_FALSE(properties.IsAlignmentStored());
    EXPECT_EQ(properties.GetLookupPageSize(), 8);
    EXPECT_EQ(properties.GetTextLookupDataClass(), TcxCustomTextEditLookupData::StaticClass());
    EXPECT_EQ(properties.GetEditViewDataClass(), TcxCustomTextEditViewData::StaticClass());
    EXPECT_EQ(properties.GetViewInfoClass(), TcxCustomTextEditViewInfo::StaticClass());
    // Lookup items keep duplicates.
    properties.LookupItems()->Add(u"A");
    properties.LookupItems()->Add(u"A");
    EXPECT_EQ(properties.LookupItems()->Count(), 2);
    const TcxEditSupportedOperations operations = properties.GetSupportedOperations();
    for (TcxEditSupportedOperation operation : {esoAutoHeight, esoEditing, esoFiltering, esoHorzAlignment,
                                                esoIncSearch, esoSorting, esoEditingAutoHeight})
        EXPECT_TRUE(operations.Contains(operation)) << operation;
    // A button alters the supported operations: automatic height while editing goes away and hot
    // tracking is there. The set is computed on each call, so it has to be fetched again after the
    // button is added.
    properties.Buttons()->Add();
    EXPECT_FALSE(properties.GetSupportedOperations().Contains(esoEditingAutoHeight));
    EXPECT_TRUE(properties.GetSupportedOperations().Contains(esoHotTrack));
}

// Outside esFixedList the setter leaves the value untouched and raises nothing, so the editing
// style has to be right before the property is set.
TEST_F(cxTextEditPropertiesTest, FixedListSelectionChangesOnlyInTheFixedListStyle) {
    TStyledTextProperties properties(nullptr);
    properties.style = esEdit;
    properties.SetFixedListSelection(false);
    EXPECT_TRUE(properties.FixedListSelection());
    properties.style = esFixedList;
    properties.SetFixedListSelection(false);
    EXPECT_FALSE(properties.FixedListSelection());
}

// ---- Lookup-item validity and letter case

TEST_F(cxTextEditPropertiesTest, ListStylesAcceptOnlyLookupItemsInTheirLetterCase) {
    struct TValidityCase {
        TcxEditEditingStyle style;
        TEditCharCase charCase;
        const Char* text;
        bool valid;
        const Char* result;
    };
    // Items are matched as a whole and without regard to letter case: "alpha" finds "Alpha", but
    // "Alph" finds nothing. An accepted text keeps its typed letters apart from the conversion by
    // CharCase and does not take over the item's spelling. A refused text is not converted, so
    // "Gamma" stays as it is under ecUpperCase. The empty text is accepted in a fixed list, and
    // esEdit accepts any of its texts.
    const TValidityCase cases[] = {
        {esFixedList, ecNormal, u"alpha", true, u"alpha"},
        {esFixedList, ecUpperCase, u"alpha", true, u"ALPHA"},
        {esFixedList, ecLowerCase, u"BETA", true, u"beta"},
        {esFixedList, ecUpperCase, u"Gamma", false, u"Gamma"},
        {esFixedList, ecUpperCase, u"", true, u""},
        {esFixedList, ecNormal, u"Alph", false, u"Alph"},
        {esEditList, ecNormal, u"Gamma", false, u"Gamma"},
        {esEditList, ecUpperCase, u"beta", true, u"BETA"},
        {esEdit, ecUpperCase, u"Gamma", true, u"GAMMA"},
    };
    for (const TValidityCase& c : cases) {
        TStyledTextProperties properties(nullptr);
        properties.style = c.style;
        properties.LookupItems()->Add(u"Alpha");
        properties.LookupItems()->Add(u"Beta");
        properties.SetCharCase(c.charCase);
        Variant value(String(c.text));
        // The value is passed by reference and may be rewritten with its letter case, which is why
        // the next check reads the same variable.
        EXPECT_EQ(properties.IsDisplayValueValid(value, true), c.valid) << String(c.text).size() << " " << c.style;
        EXPECT_EQ(VarToStr(value), String(c.result));
        // An edit value that is not a string is always valid; a string goes the same way.
        Variant number(3);
        // The number 3 matches no lookup item, yet it passes in the list styles too, because only
        // strings are compared with the list.
        EXPECT_TRUE(properties.IsEditValueValid(number, false));
    }
}

TEST_F(cxTextEditPropertiesTest, AnInvalidEditValueShowsItsPlainText) {
    TStyledTextProperties properties(nullptr);
    properties.LookupItems()->Add(u"Alpha");
    properties.SetCharCase(ecUpperCase);
    Variant display;
    // In the default fixed-list style "zeta" is not an item, so the raw text is used and the upper
    // case is not applied; "alpha" below is an item and is converted.
    properties.PrepareDisplayValueOrText(Variant(String(u"zeta")), false, display);
    EXPECT_EQ(VarToStr(display), u"zeta");
    properties.PrepareDisplayValueOrText(Variant(String(u"alpha")), false, display);
    EXPECT_EQ(VarToStr(display), u"ALPHA");
    // The display text applies the letter case last.
    EXPECT_EQ(properties.GetDisplayText(Variant(String(u"zeta"))), u"ZETA");
}

// ---- Display text

TEST_F(cxTextEditPropertiesTest, PasswordsShowOneEchoCharacterPerCharacter) {
    TcxTextEditProperties properties(nullptr);
    properties.SetEchoMode(eemPassword);
    EXPECT_EQ(properties.GetDisplayText(Variant(String(u"secret"))), u"******");
    properties.SetPasswordChar(u'#');
    EXPECT_EQ(properties.GetDisplayText(Variant(String(u"ab"))), u"##");
    // Letter case is not applied to a password's echo.
    properties.SetCharCase(ecLowerCase);
    properties.SetPasswordChar(u'X');
    String text = u"abc";
    // Rewrites the text in place. The capital X shows that the echo was not lowered, since
    // ecLowerCase would have turned it into "xxx".
    properties.DisplayValueToDisplayText(text);
    EXPECT_EQ(text, u"XXX");
}

TEST_F(cxTextEditPropertiesTest, DisplayValuesCompareByTheirTextExactly) {
    TcxTextEditProperties properties(nullptr);
    // Both sides are turned into text before comparing, so the number 12 equals the string "12".
    EXPECT_TRUE(properties.CompareDisplayValues(Variant(12), Variant(String(u"12"))));
    EXPECT_FALSE(properties.CompareDisplayValues(Variant(String(u"a")), Variant(String(u"A"))));
    properties.SetCharCase(ecUpperCase);
    // The comparison itself stays case sensitive; the two texts are equal now because CharCase
    // turns both into "A" first.
    EXPECT_TRUE(properties.CompareDisplayValues(Variant(String(u"a")), Variant(String(u"A"))));
}

// ---- Changes, copies, registrations

TEST_F(cxTextEditPropertiesTest, ALocaleChangeIsReportedAsAChange) {
    TcxTextEditProperties properties(nullptr);
    bool duringFormatChange = false;
    Integer changes = 0;
    // FormatChanging is true only during the notification, so the handler has to record it; asked
    // after the call, it is false again.
    properties.SetOnPropertiesChanged([&](TObject*) {
        ++changes;
        duringFormatChange = properties.FormatChanging();
    });
    // Nothing in this test subscribes the properties to the controller; they listen from the
    // moment they exist.
    GetFormatController()->NotifyListeners();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(duringFormatChange);
    EXPECT_FALSE(properties.FormatChanging());
    // A changed lookup list is a change too.
    properties.LookupItems()->Add(u"x");
    EXPECT_EQ(changes, 2);
}

TEST_F(cxTextEditPropertiesTest, AssignCopiesTheTextSettingsInOneChange) {
    TcxTextEditProperties source(nullptr);
    source.SetCharCase(ecUpperCase);
    source.SetEchoMode(eemPassword);
    source.SetPasswordChar(u'!');
    source.SetNullstring(u"-");
    source.SetUseNullString(true);
    source.SetDisplayFormat(u"0.0");
    source.SetMaxLength(9);
    // Added in descending order, so that finding "a" at index 0 of the target shows that the
    // sorting came across as well as the items.
    source.LookupItems()->Add(u"b");
    source.LookupItems()->Add(u"a");
    source.SetLookupItemsSorted(true);
    source.SetImeName(u"ime");
    bool called = false;
    source.SetOnNewLookupDisplayText([&called](TObject*, const String&) { called = true; });

    TcxTextEditProperties target(nullptr);
    // Gives the target an assigned format the source lacks, so the test can tell a full copy of
    // the assigned flags from one that only adds to them.
    target.SetEditFormat(u"0");
    Integer changes = 0;
    target.SetOnPropertiesChanged([&changes](TObject*) { ++changes; });
    target.Assign(&source);
    // Many settings differ, but the whole copy is reported as a single change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(target.CharCase(), ecUpperCase);
    EXPECT_EQ(target.EchoMode(), eemPassword);
    EXPECT_EQ(target.PasswordChar(), u'!');
    EXPECT_EQ(target.Nullstring(), u"-");
    EXPECT_TRUE(target.UseNullString());
    EXPECT_TRUE(target.AssignedValues()->DisplayFormat());
    EXPECT_EQ(target.DisplayFormat(), u"0.0");
    // The source's edit format is not assigned, so the target's goes.
    EXPECT_FALSE(target.AssignedValues()->EditFormat());
    EXPECT_EQ(target.MaxLength(), 9);
    EXPECT_TRUE(target.LookupItemsSorted());
    ASSERT_EQ(target.LookupItems()->Count(), 2);
    EXPECT_EQ(target.LookupItems()->Get(0), u"a");
    EXPECT_EQ(target.ImeName(), u"ime");
    // Has to stop the test if the handler was not copied, because the next line calls it and an
    // empty function must not be called.
    ASSERT_TRUE(bool(target.OnNewLookupDisplayText()));
    target.OnNewLookupDisplayText()(nullptr, u"x");
    EXPECT_TRUE(called);
}

TEST_F(cxTextEditPropertiesTest, AssignedValuesCopyAndRestoreTheirFlags) {
    TcxTextEditProperties source(nullptr), target(nullptr);
    source.SetDisplayFormat(u"0");
    source.SetMaxLength(4);
    source.SetMaxValue(3);
    // Copies the flags only, through the nested object; the handler is attached afterwards so that
    // the count below covers RestoreDefaults alone.
    target.AssignedValues()->Assign(source.AssignedValues());
    EXPECT_TRUE(target.AssignedValues()->DisplayFormat());
    EXPECT_TRUE(target.AssignedValues()->MaxLength());
    EXPECT_TRUE(target.AssignedValues()->MaxValue());
    EXPECT_FALSE(target.AssignedValues()->EditFormat());
    Integer changes = 0;
    target.SetOnPropertiesChanged([&changes](TObject*) { ++changes; });
    // Three flags are cleared together and reported as one change.
    target.AssignedValues()->RestoreDefaults();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(target.AssignedValues()->DisplayFormat());
    EXPECT_FALSE(target.AssignedValues()->MaxLength());
    EXPECT_FALSE(target.AssignedValues()->MaxValue());
}

TEST_F(cxTextEditPropertiesTest, FormsStoreWhatDiffersFromTheDefaultsAndReadItBack) {
    TMemoryStream stream;
    {
        // The inner block destroys the source before the stream is read, so the copy can only get
        // its values from the stream.
        TTextItem source(nullptr);
        TcxTextEditProperties* properties = source.TextProperties();
        properties->SetCharCase(ecUpperCase);
        properties->SetEchoMode(eemPassword);
        properties->SetPasswordChar(u'#');
        // Zero is also the value of an unassigned limit. Setting it explicitly marks it as
        // assigned, and for that reason it must appear in the stream.
        properties->SetMaxLength(0);
        properties->SetNullstring(u"(none)");
        properties->SetImeMode(imOpen);
        properties->LookupItems()->Add(u"Madrid");
        properties->LookupItems()->Add(u"Malaga");
        properties->SetIncrementalSearch(false);
        WriteComponentToStream(stream, &source);
    }
    // The test searches the raw bytes for property names, which shows what was written
    // independently of how the reader treats it.
    const std::string bytes = FormStreamBytes(stream);
    for (const char* stored : {"Properties.CharCase", "Properties.EchoMode", "Properties.PasswordChar",
                               "Properties.MaxLength", "Properties.Nullstring", "Properties.ImeMode",
                               "Properties.LookupItems.Strings", "Properties.IncrementalSearch"})
        EXPECT_NE(bytes.find(FormStreamName(stored)), std::string::npos) << stored;
    // These were left alone above, so their names must be absent; UseNullString stays at its
    // default even though a null text was set.
    for (const char* unstored : {"Properties.HideSelection", "Properties.OEMConvert", "Properties.UseNullString",
                                 "IsDisplayFormatAssigned", "Properties.ImeName"})
        EXPECT_EQ(bytes.find(FormStreamName(unstored)), std::string::npos) << unstored;

    // Writing leaves the position at the end, so the stream has to be rewound before reading.
    stream.SetPosition(0);
    TTextItem copy(nullptr);
    ReadComponentFromStream(stream, &copy);
    TcxTextEditProperties* properties = copy.TextProperties();
    EXPECT_EQ(properties->CharCase(), ecUpperCase);
    EXPECT_EQ(properties->EchoMode(), eemPassword);
    EXPECT_EQ(properties->PasswordChar(), u'#');
    EXPECT_TRUE(properties->AssignedValues()->MaxLength()) << "an assigned 0 is read back as assigned";
    EXPECT_EQ(properties->Nullstring(), u"(none)");
    EXPECT_EQ(properties->ImeMode(), imOpen);
    EXPECT_FALSE(properties->IncrementalSearch());
    // Stops the test if the count is wrong, since the next line reads the item at index 1.
    ASSERT_EQ(properties->LookupItems()->Count(), 2);
    EXPECT_EQ(properties->LookupItems()->Get(1), u"Malaga");
}

TEST_F(cxTextEditPropertiesTest, TheOldDisplayFormatFlagIsReadButNeverWritten) {
    TMemoryStream stream;
    {
        TOldTextItem source(nullptr);
        WriteComponentToStream(stream, &source);
    }
    // Confirms that the stream really contains the old name, without which reading it back would
    // say nothing about old forms.
    ASSERT_NE(FormStreamBytes(stream).find(FormStreamName("IsDisplayFormatAssigned")), std::string::npos);
    stream.SetPosition(0);
    TTextItem copy(nullptr);
    ReadComponentFromStream(stream, &copy);
    // The old flag arrives as the assigned flag of the display format, although the stream gives
    // no format text that differs from the default.
    EXPECT_TRUE(copy.TextProperties()->AssignedValues()->DisplayFormat());

    TMemoryStream again;
    WriteComponentToStream(again, &copy);
    // The flag is still set on the copy, so the absence of the name shows that the writer leaves
    // it out even when it is true.
    EXPECT_EQ(FormStreamBytes(again).find(FormStreamName("IsDisplayFormatAssigned")), std::string::npos);
}

TEST_F(cxTextEditPropertiesTest, TheUnitRegistersTheTextEditorAndItsFilterHelper) {
    TcxRegisteredClasses* registry = GetEditPropertiesRegistry();
    const Integer index = registry->GetIndexByClass(TcxTextEditProperties::StaticClass());
    // A class that is not registered gives a negative index; the test stops there, before it asks
    // for texts that belong to the class.
    ASSERT_GE(index, 0);
    // Description and hint are joined with a bar so that one comparison covers both and a failure
    // prints them together.
    EXPECT_EQ(registry->GetDescriptionByClass(TcxTextEditProperties::StaticClass()) + u"|" +
                  registry->GetHintByClass(TcxTextEditProperties::StaticClass()),
              u"TextEdit|Represents a single line text editor");
    EXPECT_EQ(GetFilterEditsController()->FindHelper(TcxTextEditProperties::StaticClass()),
              TcxFilterTextEditHelper::StaticClass());
}

TEST_F(cxTextEditPropertiesTest, TheFilterHelperShowsAPlainSelectingEditor) {
    TcxTextEditProperties editProperties(nullptr);
    // The three settings are the opposite of what the helper must deliver, so a value merely
    // copied from the edited properties would fail the checks below.
    editProperties.SetViewStyle(vsHideCursor);
    editProperties.SetHideSelection(false);
    editProperties.SetAutoSelect(false);
    TcxTextEditProperties filterProperties(nullptr);
    TcxFilterTextEditHelper helper;
    // The first argument is the one that gets changed; the second supplies the settings of the
    // editor being filtered.
    helper.InitializeProperties(&filterProperties, &editProperties, false);
    EXPECT_TRUE(filterProperties.AutoSelect());
    EXPECT_TRUE(filterProperties.HideSelection());
    EXPECT_EQ(filterProperties.ViewStyle(), vsNormal);
}

}  // namespace
