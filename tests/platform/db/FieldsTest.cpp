/*
 * Checks how dataset fields hold, convert, show and look up values, driving an in-memory array
 * dataset through its public calls. The usual path is definitions added, dataset opened so that
 * default fields are made from them, a record appended, a value written through one accessor and
 * read back through another or as text. The fixture prepares such a record for the value tests,
 * while the tests of names, definitions, object fields and notices build datasets of their own.
 * Format settings, the ANSI code page and the collation locale live outside the dataset, so a test
 * that changes one puts it back for the tests after it.
 */
#include "tests/support/TestDataSet.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Collation.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// One record with a field of every stored kind, in edit state, under a chosen locale.
struct FieldKinds : ::testing::Test {
    // Made anew for each test, so values, limits and event handlers set on its fields do not reach
    // the next one.
    std::unique_ptr<TArrayDataSet> ds = std::make_unique<TArrayDataSet>();
    // A copy taken while the fixture is constructed, before a test can call Locale. TearDown
    // assigns it back.
    TFormatSettings saved = FormatSettings();

    // Definitions have to be in place before Open, because the default fields are made from them
    // there. Append then leaves an empty record in edit state: fields start null and the tests can
    // write without asking for an edit first.
    void SetUp() override {
        auto* defs = ds->FieldDefs();
        defs->Add(u"S", ftString, 5);
        defs->Add(u"W", ftWideString, 4);
        defs->Add(u"I", ftInteger);
        defs->Add(u"SI", ftSmallint);
        defs->Add(u"WO", ftWord);
        defs->Add(u"L", ftLargeint);
        defs->Add(u"F", ftFloat);
        defs->Add(u"C", ftCurrency);
        // Precision 10 with 4 decimals leaves six digits before the decimal point. The range test
        // relies on this when it writes the nine-digit 123456789 and expects a refusal.
        defs->Add(u"B", ftBCD, 4)->SetPrecision(10);
        // Twenty digits with six decimals, more than a currency value can carry:
        // 123456789012.123456 must come back whole in the text test.
        TFieldDef* fmt = defs->Add(u"FB", ftFMTBcd);
        fmt->SetPrecision(20);
        fmt->SetSize(6);
        defs->Add(u"BO", ftBoolean);
        defs->Add(u"D", ftDate);
        defs->Add(u"T", ftTime);
        defs->Add(u"DT", ftDateTime);
        defs->Add(u"TS", ftTimeStamp);
        defs->Add(u"BY", ftBytes, 4);
        defs->Add(u"VB", ftVarBytes, 4);
        defs->Add(u"M", ftMemo);
        defs->Add(u"WM", ftWideMemo);
        defs->Add(u"BL", ftBlob);
        defs->Add(u"G", ftGuid);
        ds->Open();
        ds->Append();
    }
    void TearDown() override { FormatSettings() = saved; }
    // Replaces the shared settings as a whole, so parsing and formatting both change from this
    // call on. Call it before writing text, not between writing and reading.
    void Locale(const char16_t* name) { FormatSettings() = TFormatSettings::Create(name); }
    TField* F(const String& name) { return ds->FieldByName(name); }
};

// The sizes are those of the record buffer, not of the text. S of 5 characters takes 5 + 1 = 6
// bytes with its terminator, W of 4 takes (4 + 1) * 2 = 10, VB of 4 takes two bytes more, and a
// GUID's 38 characters take 39. Blob kinds report 0, as their content is reached through streams.
TEST_F(FieldKinds, DefaultClassesAndSizes) {
    struct Case {
        const char16_t* field;
        const char16_t* cls;
        Integer dataSize;
    } cases[] = {
        {u"S", u"TStringField", 6},       {u"W", u"TWideStringField", 10}, {u"I", u"TIntegerField", 4},
        {u"SI", u"TSmallintField", 2},    {u"WO", u"TWordField", 2},       {u"L", u"TLargeintField", 8},
        {u"F", u"TFloatField", 8},        {u"C", u"TCurrencyField", 8},    {u"B", u"TBCDField", 34},
        {u"FB", u"TFMTBCDField", 34},     {u"BO", u"TBooleanField", 2},    {u"D", u"TDateField", 4},
        {u"T", u"TTimeField", 4},         {u"DT", u"TDateTimeField", 8},   {u"TS", u"TSQLTimeStampField", 16},
        {u"BY", u"TBytesField", 4},       {u"VB", u"TVarBytesField", 6},   {u"M", u"TMemoField", 0},
        {u"WM", u"TWideMemoField", 0},    {u"BL", u"TBlobField", 0},       {u"G", u"TGuidField", 39},
    };
    for (const Case& c : cases) {
        // Narrowing unit by unit is enough here because the field names are plain ASCII.
        SCOPED_TRACE(std::string(c.field, c.field + std::char_traits<char16_t>::length(c.field)));
        EXPECT_EQ(F(c.field)->ClassName(), c.cls);
        EXPECT_EQ(F(c.field)->DataSize(), c.dataSize);
        EXPECT_TRUE(F(c.field)->IsNull());
    }
    EXPECT_EQ(F(u"I")->Alignment(), taRightJustify);
    EXPECT_EQ(F(u"S")->Alignment(), taLeftJustify);
    EXPECT_TRUE(F(u"M")->IsBlob());
}

// Masks are written with a comma for grouping and a point for decimals whatever the locale:
// "###,###,##0.00" shows 1234567,891 as 1.234.567,89 under es-ES. A numeric field with no edit
// format uses the display format for Text too, while a date's display format leaves Text alone:
// 2015-03-15 is shown but 15/03/2015 is edited. Currency drops its symbol and grouping for
// editing, so $1,234.50 becomes 1234.50.
TEST_F(FieldKinds, TextOfNumbersDatesAndMoneyFollowsTheLocale) {
    struct Case {
        const char16_t* locale;
        const char16_t* field;
        const char16_t* input;     // set through AsString
        const char16_t* format;    // display format ("" for none)
        const char16_t* display;   // DisplayText
        const char16_t* text;      // Text (for editing)
    } cases[] = {
        {u"en-US", u"F", u"1234.5", u"", u"1234.5", u"1234.5"},
        {u"es-ES", u"F", u"1234,5", u"", u"1234,5", u"1234,5"},
        {u"en-US", u"F", u"1234567.891", u"###,###,##0.00", u"1,234,567.89", u"1,234,567.89"},
        {u"es-ES", u"F", u"1234567,891", u"###,###,##0.00", u"1.234.567,89", u"1.234.567,89"},
        {u"es-ES", u"F", u"0,5", u"###,###,##0.00", u"0,50", u"0,50"},
        {u"en-US", u"C", u"1234.5", u"", u"$1,234.50", u"1234.50"},
        {u"es-ES", u"C", u"1234,5", u"", u"1.234,50 €", u"1234,50"},
        {u"es-ES", u"B", u"3005,06", u"", u"3005,06", u"3005,06"},
        {u"en-US", u"B", u"-12.3456", u"", u"-12.3456", u"-12.3456"},
        {u"es-ES", u"B", u"3005,06", u"###,###,##0.00", u"3.005,06", u"3.005,06"},
        {u"es-ES", u"FB", u"123456789012,123456", u"", u"123456789012,123456", u"123456789012,123456"},
        {u"en-US", u"FB", u"0.5", u"0.00", u"0.50", u"0.50"},
        {u"es-ES", u"I", u"-42", u"", u"-42", u"-42"},
        {u"es-ES", u"I", u"1234567", u"#,##0", u"1.234.567", u"1.234.567"},
        {u"en-US", u"D", u"3/15/2015", u"", u"3/15/2015", u"3/15/2015"},
        {u"es-ES", u"D", u"15/03/2015", u"", u"15/03/2015", u"15/03/2015"},
        {u"es-ES", u"D", u"15/03/2015", u"yyyy-mm-dd", u"2015-03-15", u"15/03/2015"},
        {u"en-US", u"T", u"1:05:09 PM", u"", u"1:05:09 PM", u"1:05:09 PM"},
        {u"es-ES", u"T", u"13:05:09", u"", u"13:05:09", u"13:05:09"},
        {u"es-ES", u"DT", u"15/03/2015 13:05:09", u"", u"15/03/2015 13:05:09", u"15/03/2015 13:05:09"},
        {u"en-US", u"TS", u"3/15/2015 1:05:09 PM", u"", u"3/15/2015 1:05:09 PM", u"3/15/2015 1:05:09 PM"},
        {u"es-ES", u"BO", u"f", u"", u"False", u"False"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.input, c.input + std::char_traits<char16_t>::length(c.input)));
        // The locale comes first because SetAsString parses under it: "1234,5" is a number in
        // es-ES only while the comma is the decimal separator.
        Locale(c.locale);
        TField* f = F(c.field);
        // Set even when the row's format is empty. The same field serves several rows, and a mask
        // left from an earlier one would otherwise shape the later text.
        if (auto* n = dynamic_cast<TNumericField*>(f)) n->SetDisplayFormat(c.format);
        if (auto* d = dynamic_cast<TDateTimeField*>(f)) d->SetDisplayFormat(c.format);
        f->SetAsString(c.input);
        EXPECT_EQ(f->DisplayText(), c.display);
        EXPECT_EQ(f->Text(), c.text);
    }
}

TEST_F(FieldKinds, ValuesConvertBetweenAccessors) {
    Locale(u"en-US");
    F(u"F")->SetAsFloat(2.75);
    // Reading a float as an integer rounds rather than cuts: 2.75 gives 3.
    EXPECT_EQ(F(u"F")->AsInteger(), 3);
    EXPECT_EQ(F(u"F")->AsString(), u"2.75");
    EXPECT_EQ(F(u"F")->AsCurrency(), Currency(2.75));
    F(u"B")->SetAsFloat(1.23456);  // four decimals kept, halves to even
    // Raw is the amount scaled by 10000, so 1.2346 is held as 12346.
    EXPECT_EQ(F(u"B")->AsCurrency().Raw(), 12346);
    EXPECT_EQ(BcdToStr(F(u"B")->AsBCD()), u"1.2346");
    // The two decimal kinds differ in the variant they give: a BCD field hands out a currency, an
    // FMTBcd field its own BCD variant, as checked below.
    EXPECT_EQ(F(u"B")->Value().VType(), varCurrency);
    F(u"FB")->SetAsString(u"1.23456789");  // six places in the column
    EXPECT_EQ(F(u"FB")->AsString(), u"1.234568");
    EXPECT_TRUE(VarIsFMTBcd(F(u"FB")->Value()));
    // Too large for 32 bits, so a detour through a 32-bit integer would show.
    F(u"L")->SetAsLargeInt(9000000000LL);
    EXPECT_EQ(F(u"L")->AsString(), u"9000000000");
    EXPECT_EQ(F(u"L")->Value().VType(), varInt64);
    F(u"I")->SetValue(Variant(u"17"));
    EXPECT_EQ(F(u"I")->AsInteger(), 17);
    F(u"BO")->SetAsBoolean(true);
    EXPECT_EQ(F(u"BO")->AsString(), u"True");
    EXPECT_EQ(F(u"BO")->Value().VType(), varBoolean);
    F(u"DT")->SetAsDateTime(EncodeDateTime(2015, 3, 15, 13, 5, 9, 0));
    // Date-times count in days, so the tolerance of 1e-9 is below a tenth of a millisecond (86400
    // s * 1e-9 = 0.0864 ms).
    EXPECT_NEAR(F(u"DT")->AsFloat(), EncodeDateTime(2015, 3, 15, 13, 5, 9, 0), 1e-9);
    TSQLTimeStamp ts = F(u"DT")->AsSQLTimeStamp();
    EXPECT_EQ(ts.Year, 2015);
    EXPECT_EQ(ts.Hour, 13);
    F(u"D")->SetAsDateTime(EncodeDateTime(2015, 3, 15, 13, 0, 0, 0));  // a date keeps only the day
    EXPECT_EQ(F(u"D")->AsDateTime(), EncodeDate(2015, 3, 15));
    F(u"TS")->SetAsSQLTimeStamp(TSQLTimeStamp{2014, 12, 31, 23, 59, 58, 0});
    EXPECT_EQ(F(u"TS")->AsDateTime(), EncodeDateTime(2014, 12, 31, 23, 59, 58, 0));
    // A fixed-size bytes field fills a short value up with zeros to its 4 bytes. The variable one
    // below keeps the length it was given, up to its size.
    F(u"BY")->SetAsBytes({1, 2});
    EXPECT_EQ(F(u"BY")->AsBytes(), (TBytes{1, 2, 0, 0}));
    F(u"VB")->SetAsBytes({1, 2, 3, 4, 5, 6});  // cut to the size
    EXPECT_EQ(F(u"VB")->AsBytes(), (TBytes{1, 2, 3, 4}));
    F(u"G")->SetAsString(u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
    EXPECT_EQ(GUIDToString(static_cast<TGuidField*>(F(u"G"))->AsGuid()), u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
    // Clearing gives a null variant but an empty string, so text alone cannot tell a null from an
    // empty value; IsNull can.
    F(u"I")->Clear();
    EXPECT_TRUE(F(u"I")->IsNull());
    EXPECT_TRUE(VarIsNull(F(u"I")->Value()));
    EXPECT_EQ(F(u"I")->AsString(), u"");
    F(u"I")->SetAsString(u"");  // empty text clears
    EXPECT_TRUE(F(u"I")->IsNull());
}

// Sizes count characters: S keeps five and W four. Unlike the integer field, which takes empty
// text as a clear, a string field stores it and stays not null.
TEST_F(FieldKinds, StringFieldsCutValuesToTheirSize) {
    F(u"S")->SetAsString(u"abcdefgh");
    EXPECT_EQ(F(u"S")->AsString(), u"abcde");
    F(u"S")->SetAsString(u"ñandú");  // five characters of the 8-bit code page
    EXPECT_EQ(F(u"S")->AsString(), u"ñandú");
    F(u"W")->SetAsString(u"€uro-zone");
    EXPECT_EQ(F(u"W")->AsString(), u"€uro");
    F(u"S")->SetAsString(u"");
    EXPECT_FALSE(F(u"S")->IsNull());  // an empty text is a value
    // Posting and moving to the first record shows that the cut value is what the record stored,
    // not just what the edit buffer held.
    ds->Post();
    ds->First();
    EXPECT_EQ(F(u"W")->AsString(), u"€uro");
}

// What a text field hands its dataset: the text in the process's ANSI code page, cut to the
// field's size, the rest of the Size + 1 bytes NULs. Expected bytes are the pages' own.
TEST(StringFieldWrites, StoreTheTextInTheAnsiPageCutAndPadded) {
    // The cut is made in bytes after conversion. Under UTF-8 "abcdñ" becomes six bytes, and the
    // five kept end in the lone lead byte C3. A character the page lacks becomes one question
    // mark, even when it is a surrogate pair. Literals such as "\xF1" "and" are split because a
    // hex escape takes in every hex digit after it, and the "a" would join it.
    struct Case {
        Cardinal page;
        const char16_t* field;
        std::u16string text;
        std::string stored;  // before the padding
    } cases[] = {
        {1252, u"S", u"abc", "abc"},
        {1252, u"S", u"abcdefgh", "abcde"},
        {1252, u"S", u"", ""},
        {1252, u"S", u"ab  ", "ab  "},
        {1252, u"S", u"\u00f1and\u00fa", "\xF1" "and\xFA"},
        {1252, u"S", u"abcd\u00e9", "abcd\xE9"},
        {1252, u"S", u"abcde\u00e9", "abcde"},
        {1252, u"S", u"\u00e9abcdef", "\xE9" "abcd"},
        {1252, u"S", u"\u20ac1", "\x80" "1"},
        {1252, u"S", u"a\u4e00b", "a?b"},
        {1252, u"S", u"a\U0001F600bcde", "a?bcd"},
        {1251, u"S", u"\u0436abc", "\xE6" "abc"},
        {1251, u"S", u"abc\u00e9", "abc?"},
        {CP_UTF8, u"S", u"a\u00f1b", "a\xC3\xB1" "b"},
        {CP_UTF8, u"S", u"abcd\u00f1", "abcd\xC3"},
        {1252, u"L", std::u16string(310, u'x'), std::string(300, 'x')},
        {1252, u"L", std::u16string(299, u'x') + u"\u00e9z", std::string(299, 'x') + "\xE9"},
    };
    auto ds = std::make_unique<TArrayDataSet>();
    ds->FieldDefs()->Add(u"S", ftString, 5);
    ds->FieldDefs()->Add(u"L", ftString, 300);
    ds->Open();
    ds->Append();
    // Runs on leaving the scope, so the page is put back even when a failed ASSERT returns early
    // from the loop.
    auto restore = Finally([] { SetACP(1252); });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + StringToUtf8(c.text));
        SetACP(c.page);
        TField* field = ds->FieldByName(c.field);
        const size_t size = static_cast<size_t>(field->Size());
        std::string expected = c.stored;
        // Gives the expected buffer the field's full width, terminator included: for size 5, "abc"
        // becomes those three bytes and three NULs.
        expected.resize(size + 1, '\0');
        field->SetAsString(c.text);
        // Filled with a byte that is not NUL, so padding GetData failed to write would differ from
        // the expected NULs instead of passing by chance.
        std::string stored(size + 1, '\x55');
        ASSERT_TRUE(field->GetData(stored.data()));
        EXPECT_EQ(stored, expected);
        // Starts the ANSI write from a null field, so the value read next cannot be the one left
        // by SetAsString.
        field->Clear();
        field->SetAsAnsiString(std::string(c.stored) + "tail beyond the size of the field");
        ASSERT_TRUE(field->GetData(stored.data()));
        // The bytes written carry a tail, which fits into the field when the stored text is
        // shorter than the size: "abc" in five bytes would give "abcta". The comparison therefore
        // holds just for rows whose text already fills the field.
        if (c.stored.size() == size) EXPECT_EQ(stored, expected);
    }
}

// The messages differ by what went wrong: text that does not parse is quoted, while a number that
// parses but does not fit is given with the allowed range. Under en-US "1,5" is refused because
// the comma is not the decimal separator, and a BCD field takes no exponent.
TEST_F(FieldKinds, BadTextAndRangesRaiseWithTheFieldName) {
    Locale(u"en-US");
    struct Case {
        const char16_t* field;
        const char16_t* input;
        const char16_t* message;
    } cases[] = {
        {u"I", u"12x", u"'12x' is not a valid integer value for field 'I'"},
        {u"F", u"1,5", u"'1,5' is not a valid floating point value for field 'F'"},
        {u"BO", u"maybe", u"'maybe' is not a valid boolean value for field 'BO'"},
        {u"SI", u"40000", u"40000 is not a valid value for field 'SI'. The allowed range is -32768 to 32767"},
        {u"WO", u"-1", u"-1 is not a valid value for field 'WO'. The allowed range is 0 to 65535"},
        {u"FB", u"1e5", u"'1e5' is not a valid BCD value for field 'FB'"},
        {u"B", u"123456789", u"Invalid value for field 'B'"},  // more digits than precision 10 - 4
        {u"G", u"{nope}", u"Invalid value for field 'G'"},
    };
    for (const Case& c : cases) {
        try {
            F(c.field)->SetAsString(c.input);
            // Records the failure and goes on, so one accepted value does not hide the remaining
            // rows.
            ADD_FAILURE() << "no error for " << std::string(c.input, c.input + std::char_traits<char16_t>::length(c.input));
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    auto* i = static_cast<TIntegerField*>(F(u"I"));
    // The limits are inclusive: with 1 to 10 set, 11 raises and 10 is stored.
    i->SetMinValue(1);
    i->SetMaxValue(10);
    EXPECT_THROW(i->SetAsInteger(11), EDatabaseError);
    i->SetAsInteger(10);
    try {
        // D is still null here, and the access raises all the same: the refusal depends on the
        // field's kind and not on its value.
        F(u"D")->AsBoolean();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Cannot access field 'D' as type Boolean");
    }
}

TEST_F(FieldKinds, EventsSeeTheValueBeingWrittenAndReplaceText) {
    Variant seen;
    Integer changes = 0;
    // During validation the field's own accessors return the value being written, not the one in
    // the record. Throwing abandons the write before the record and OnChange are reached, so after
    // -1 is refused the field still reads 5 and the change count stays at 1.
    F(u"I")->SetOnValidate([&](TField* f) {
        seen = f->Value();
        if (f->AsInteger() < 0) throw EDatabaseError(u"negative");
    });
    F(u"I")->SetOnChange([&](TField*) { ++changes; });
    F(u"I")->SetAsInteger(5);
    EXPECT_EQ(seen.AsInteger(), 5);
    EXPECT_EQ(changes, 1);
    EXPECT_THROW(F(u"I")->SetAsInteger(-1), EDatabaseError);
    EXPECT_EQ(F(u"I")->AsInteger(), 5);  // the rejected value never reached the record
    EXPECT_EQ(changes, 1);

    // The handler reads AsString, which does not go through OnGetText. Reading DisplayText or Text
    // here would call the handler again without end.
    F(u"S")->SetOnGetText([](TField* f, String& text, bool display) { text = (display ? u"<" : u"[") + f->AsString(); });
    // SetText goes to this handler instead of storing the text, so the handler has to store it.
    // SetAsString does not raise OnSetText, which is why exactly one "!" is added.
    F(u"S")->SetOnSetText([](TField* f, const String& text) { f->SetAsString(text + u"!"); });
    F(u"S")->SetText(u"ab");
    EXPECT_EQ(F(u"S")->AsString(), u"ab!");
    EXPECT_EQ(F(u"S")->DisplayText(), u"<ab!");
    EXPECT_EQ(F(u"S")->Text(), u"[ab!");
}

// GetDisplayText fills a text that already holds the cell before: what it gives is what
// DisplayText gives, with nothing of the earlier text left, for values and for nulls.
TEST_F(FieldKinds, DisplayTextIntoAUsedTextMatchesDisplayText) {
    Locale(u"es-ES");
    F(u"S")->SetAsString(u"ñandú");
    F(u"W")->SetAsString(u"€u");
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so its negated
    // literal would have a wider type. The lowest values check that the minus sign and last digit
    // survive where negating would overflow.
    F(u"I")->SetAsInteger(-2147483647 - 1);
    F(u"L")->SetAsLargeInt(INT64_MIN);
    F(u"SI")->SetAsInteger(0);
    F(u"F")->SetAsFloat(3412.75);
    F(u"D")->SetAsDateTime(EncodeDate(2026, 1, 5));
    F(u"G")->SetAsString(u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    // WO, BO and DT were given no value above, so they cover the null case.
    const char16_t* names[] = {u"S", u"W", u"I", u"L", u"SI", u"F", u"D", u"G", u"WO", u"BO", u"DT"};
    for (const char16_t* name : names) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        TField* f = F(name);
        // An empty, a short and a long earlier text make the result grow, replace and shrink what
        // the caller's string held.
        for (const String& before : {String(), String(u"x"), String(u"a text longer than any value here")}) {
            String text = before;
            f->GetDisplayText(text);
            EXPECT_EQ(text, f->DisplayText());
        }
    }
    EXPECT_EQ(F(u"I")->DisplayText(), u"-2147483648");
    EXPECT_EQ(F(u"L")->DisplayText(), u"-9223372036854775808");
    EXPECT_EQ(F(u"SI")->DisplayText(), u"0");
    EXPECT_EQ(F(u"S")->DisplayText(), u"ñandú");
    EXPECT_EQ(F(u"WO")->DisplayText(), u"");  // null
    // The event gets an empty text to fill, whatever the caller's text held.
    F(u"S")->SetOnGetText([](TField*, String& text, bool) { text += u"!"; });
    // Appending in the handler would give "stale!" if the caller's text were passed on.
    String text = u"stale";
    F(u"S")->GetDisplayText(text);
    EXPECT_EQ(text, u"!");
}

TEST_F(FieldKinds, ValidCharsFollowTheKind) {
    Locale(u"es-ES");
    // Created after the locale is chosen, so that the comma counts as its decimal separator. It
    // belongs to the dataset as owner but is not attached as one of its fields.
    auto* flt = new TFloatField(ds.get());  // built under the Spanish settings
    EXPECT_TRUE(flt->IsValidChar(u','));
    EXPECT_TRUE(flt->IsValidChar(u'E'));
    EXPECT_FALSE(flt->IsValidChar(u'x'));
    EXPECT_FALSE(F(u"I")->IsValidChar(u'.'));
    EXPECT_TRUE(F(u"I")->IsValidChar(u'-'));
    EXPECT_TRUE(F(u"S")->IsValidChar(u'€'));
    flt->Free();
}

// A null memo shows "(Memo)" and one with content "(MEMO)"; the content itself is read through
// AsString.
TEST_F(FieldKinds, BlobsGoThroughTheDatasetsStreams) {
    EXPECT_EQ(F(u"M")->DisplayText(), u"(Memo)");
    F(u"M")->SetAsString(u"línea uno");
    EXPECT_EQ(F(u"M")->AsString(), u"línea uno");
    EXPECT_EQ(F(u"M")->DisplayText(), u"(MEMO)");
    EXPECT_TRUE(static_cast<TBlobField*>(F(u"M"))->Modified());
    F(u"WM")->SetAsString(u"€ 10");
    EXPECT_EQ(F(u"WM")->AsString(), u"€ 10");
    // Wide memo content is counted in bytes: four characters of two bytes each make 8.
    EXPECT_EQ(static_cast<TBlobField*>(F(u"WM"))->BlobSize(), 8);
    TMemoryStream in;
    Byte raw[] = {0, 1, 2, 255};
    in.WriteBuffer(raw, 4);
    // The write above left the stream at its end, yet four bytes are expected in the field, so
    // loading must not depend on the stream's position.
    static_cast<TBlobField*>(F(u"BL"))->LoadFromStream(&in);
    // Post ends the edit. That resets Modified and is also why the last write to the memo is
    // refused.
    ds->Post();
    EXPECT_FALSE(static_cast<TBlobField*>(F(u"M"))->Modified());
    EXPECT_EQ(F(u"BL")->AsBytes(), (TBytes{0, 1, 2, 255}));
    EXPECT_EQ(F(u"M")->Value().AsString(), u"línea uno");
    EXPECT_TRUE(VarIsArray(F(u"BL")->Value()));
    // Writing a blob outside an edit is refused.
    EXPECT_THROW(F(u"M")->SetAsString(u"x"), EDatabaseError);
}

// A field list finds and refuses names as the locale compares them ignoring case: plain
// ASCII names by their letters, names with accents, composed or not, and full-width letters
// through the collation, and in a locale that makes plain letters other letters (Turkish
// dotless i, Hungarian doubled "cs"), as that locale does.
TEST(FieldNames, ListsMatchNamesAsTheLocaleDoes) {
    // The asked name is used twice: to find the field, then as the name of a further one. A match
    // must both find the field and refuse the second, so lookup and duplicate check cannot drift
    // apart.
    struct Case { const Char* locale; const Char* name; const Char* asked; bool same; };
    const Case cases[] = {
        {u"en-US", u"CODPRO", u"codpro", true},
        {u"en-US", u"CODPRO", u"CODPRO2", false},
        {u"en-US", u"Cod_Pro", u"cOD_pRO", true},
        {u"en-US", u"A_B", u"AB", false},
        {u"en-US", u"$x#1", u"$X#1", true},
        {u"en-US", u"NIF", u"\xFF2E\xFF29\xFF26", true},  // full-width letters
        {u"en-US", u"NIF", u"N\x00CDF", false},
        {u"es-ES", u"CODPRO", u"codpro", true},
        {u"es-ES", u"NIF", u"\xFF2E\xFF29\xFF26", true},
        {u"es-ES", u"A\x00D1O", u"an\x0303o", true},       // decomposed tilde
        {u"es-ES", u"A\x00D1O", u"ANO", false},
        {u"es-ES", u"C\x00D3DIGO", u"codigo", false},
        {u"tr-TR", u"DIRECCION", u"direccion", false},
        {u"tr-TR", u"D\x0130RECC\x0130ON", u"direccion", true},
        {u"hu-HU", u"ccs", u"CSCS", true},
        {u"hu-HU", u"CCS", u"csc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(String(c.name)) + " / " + StringToUtf8(String(c.asked)) + " in " +
                     StringToUtf8(String(c.locale)));
        SetCollationLocale(c.locale);
        TArrayDataSet ds;
        ds.SetName(u"T");
        // An unrelated field comes first, so finding the right one takes a comparison and not
        // merely the first entry.
        auto* other = new TIntegerField(&ds);
        other->SetFieldName(u"OTRO");
        other->SetDataSet(&ds);
        auto* field = new TStringField(&ds);
        field->SetFieldName(c.name);
        field->SetDataSet(&ds);
        EXPECT_EQ(ds.FindField(c.asked), c.same ? field : nullptr);
        auto* added = new TStringField(&ds);
        added->SetFieldName(c.asked);
        if (c.same) {
            try {
                added->SetDataSet(&ds);
                ADD_FAILURE() << "a second field of the same name was accepted";
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.Message(), u"T: Duplicate field name '" + String(c.asked) + u"'");
            }
            // The refused field did not enter the list: OTRO and the named field remain. It is
            // still owned by the dataset, which frees it.
            EXPECT_EQ(ds.FieldCount(), 2);
        } else {
            // Names the locale holds apart can live side by side, and each must then lead to its
            // own field.
            added->SetDataSet(&ds);
            EXPECT_EQ(ds.FieldByName(c.asked), added);
            EXPECT_EQ(ds.FieldByName(c.name), field);
        }
    }
    SetCollationLocale(u"");
}

// A dataset's fields by position: each in order, and a position outside the list refused with
// the list's message rather than read from beyond it.
TEST(FieldNames, FieldsByPositionAndOutsideTheList) {
    TArrayDataSet ds;
    ds.FieldDefs()->Add(u"A", ftInteger);
    ds.FieldDefs()->Add(u"B", ftString, 4);
    ds.Open();
    EXPECT_EQ(ds.Fields()->Fields(0)->FieldName(), u"A");
    EXPECT_EQ((*ds.Fields())[1]->FieldName(), u"B");
    // With two fields the valid positions are 0 and 1, so 2 is the first one past the end and -1
    // the last one before the start.
    for (Integer bad : {-1, 2, 1000}) {
        try {
            ds.Fields()->Fields(bad);
            ADD_FAILURE() << "position " << bad << " was accepted";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), u"List index out of bounds (" + IntToStr(bad) + u")");
        }
    }
}

// A renamed field is found by its new name only, and its old name is free again.
TEST(FieldNames, RenamedFieldIsFoundByItsNewName) {
    SetCollationLocale(u"en-US");
    TArrayDataSet ds;
    ds.SetName(u"T");
    auto* field = new TStringField(&ds);
    field->SetFieldName(u"CODPRO");
    field->SetDataSet(&ds);
    // Renaming while attached must also change what the dataset finds, or "codpro" would still
    // lead here and block the second field.
    field->SetFieldName(u"Nif");
    EXPECT_EQ(ds.FindField(u"codpro"), nullptr);
    EXPECT_EQ(ds.FindField(u"NIF"), field);
    auto* second = new TStringField(&ds);
    second->SetFieldName(u"codPro");
    second->SetDataSet(&ds);
    EXPECT_EQ(ds.FindField(u"CODPRO"), second);
    // The duplicate check covers renames as well as attaching, ignoring case: "nIF" clashes with
    // "Nif". The refused rename leaves the old name in place.
    EXPECT_THROW(second->SetFieldName(u"nIF"), EDatabaseError);
    EXPECT_EQ(second->FieldName(), u"codPro");
    SetCollationLocale(u"");
}

TEST(FieldNames, DefaultFieldsAnswerToTheNameTheirDefinitionHasNow) {
    // Default fields are made again at every open from their definitions; a definition renamed
    // between opens names its field anew, for finding it and for refusing a second field.
    SetCollationLocale(u"es-ES");
    auto restore = Finally([] { SetCollationLocale(u""); });
    TArrayDataSet ds;
    // The definition outlives Close, unlike the default fields made from it, so it can be renamed
    // between the two opens.
    TFieldDef* def = ds.FieldDefs()->Add(u"CodPro", ftString, 5);
    ds.FieldDefs()->Add(u"Nif", ftString, 9);
    ds.Open();
    EXPECT_EQ(ds.FindField(u"codpro"), ds.Fields()->Fields(0));
    ds.Close();
    def->SetName(u"Cliente");
    ds.Open();
    // Fetched again after the second open, since closing discarded the earlier field objects.
    TField* renamed = ds.Fields()->Fields(0);
    EXPECT_EQ(renamed->FieldName(), u"Cliente");
    EXPECT_EQ(ds.FindField(u"CLIENTE"), renamed);
    EXPECT_EQ(ds.FindField(u"codpro"), nullptr);
    try {
        ds.Fields()->CheckFieldName(u"cliENTE");
        FAIL() << "a second field named like a default one would be taken";
    } catch (const EDatabaseError& e) {
        // This dataset was given no name, so the message lacks the "T: " prefix seen in the tests
        // that name theirs.
        EXPECT_EQ(e.Message(), u"Duplicate field name 'cliENTE'");
    }
    EXPECT_NO_THROW(ds.Fields()->CheckFieldName(u"CodPro"));
}

TEST(FieldDefinitions, NamesAreUniqueAndChildrenFlatten) {
    TArrayDataSet ds;
    ds.SetName(u"T");
    ds.FieldDefs()->Add(u"A", ftInteger);
    try {
        ds.FieldDefs()->Add(u"a", ftString, 3);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Duplicate name 'a' in TFieldDefs");
    }
    // The refused definition was not left behind in the list.
    EXPECT_EQ(ds.FieldDefs()->Count(), 1);
    try {
        ds.FieldDefs()->Find(u"Z");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"T: Field 'Z' not found");
    }
    TFieldDef* adt = ds.FieldDefs()->Add(u"ADDR", ftADT);
    TFieldDef* street = adt->AddChild();
    street->SetName(u"STREET");
    street->SetDataType(ftString);
    street->SetSize(30);
    std::vector<std::pair<String, TFieldDef*>> flat;
    ds.FieldDefs()->GetFlatList(flat);
    // The list holds A, ADDR and ADDR.STREET: a parent comes before its children, and a child is
    // named by its dotted path.
    ASSERT_EQ(flat.size(), 3u);
    EXPECT_EQ(flat[2].first, u"ADDR.STREET");
    EXPECT_EQ(street->ParentDef(), adt);
    EXPECT_EQ(street->DataSet(), &ds);
    EXPECT_EQ(ds.FieldDefs()->Items(1)->FieldClass(), TADTField::StaticClass());
    EXPECT_EQ(ds.FieldDefs()->Find(u"a")->DataType(), ftInteger);
    EXPECT_EQ(FieldTypeName(ftFMTBcd), u"FMTBcd");
    // Fixes the numeric values of three field types. A type inserted ahead of them without a
    // number of its own would shift them and fail here.
    EXPECT_EQ(static_cast<int>(ftFMTBcd), 37);
    EXPECT_EQ(static_cast<int>(ftWideMemo), 39);
    EXPECT_EQ(static_cast<int>(ftSingle), 51);
}

TEST(ObjectFields, ChildrenHoldTheValueOfTheParent) {
    TArrayDataSet ds;
    TFieldDef* adt = ds.FieldDefs()->Add(u"P", ftADT);
    TFieldDef* x = adt->AddChild();
    x->SetName(u"X");
    x->SetDataType(ftInteger);
    TFieldDef* y = adt->AddChild();
    y->SetName(u"Y");
    y->SetDataType(ftString);
    y->SetSize(4);
    // Without an object view the children are flattened to dotted top-level fields.
    ds.Open();
    ASSERT_EQ(ds.FieldCount(), 2);
    EXPECT_EQ(ds.Fields()->Fields(0)->FieldName(), u"P.X");
    ds.Close();
    // The view is chosen while the dataset is closed, because the field layout is built at open.
    // The definitions are then made afresh, and the pointers taken before Clear are not used
    // again.
    ds.SetObjectView(true);
    ds.FieldDefs()->Clear();
    TFieldDef* p = ds.FieldDefs()->Add(u"P", ftADT);
    TFieldDef* a = p->AddChild();
    a->SetName(u"X");
    a->SetDataType(ftInteger);
    ds.Open();
    // Now P is the one top-level field and X sits inside it, where the flattened layout gave two
    // fields side by side.
    ASSERT_EQ(ds.FieldCount(), 1);
    auto* obj = static_cast<TObjectField*>(ds.Fields()->Fields(0));
    EXPECT_EQ(obj->FieldCount(), 1);
    // The dotted path reaches the same child object the parent holds, not a copy of it.
    EXPECT_EQ(ds.FieldByName(u"P.X"), obj->Fields()->Fields(0));
    EXPECT_EQ(obj->Fields()->Fields(0)->FullName(), u"P.X");
}


// The key fields a provider is told of are every field flagged as part of the key, children
// of object fields included, in the order of the dataset's field list.
TEST(ObjectFields, KeyFieldsIncludeFlaggedChildrenInFieldOrder) {
    TArrayDataSet ds;
    ds.SetObjectView(true);
    ds.FieldDefs()->Add(u"ID", ftInteger);
    TFieldDef* p = ds.FieldDefs()->Add(u"P", ftADT);
    for (const Char* name : {u"X", u"Y"}) {
        TFieldDef* child = p->AddChild();
        child->SetName(name);
        child->SetDataType(ftInteger);
    }
    ds.FieldDefs()->Add(u"Z", ftInteger);
    ds.Open();
    const std::vector<TField*> all = ds.FieldList();
    std::vector<String> names;
    for (TField* f : all) names.push_back(f->FullName());
    EXPECT_EQ(names, (std::vector<String>{u"ID", u"P", u"P.X", u"P.Y", u"Z"}));
    EXPECT_EQ(ds.ProviderGetKeyFields(), u"");
    // Flagged in an order unlike the field list's, so that the result shows list order and not the
    // order of flagging. The child is reported by its own name, Y, although it is looked up here
    // as P.Y.
    for (const Char* name : {u"Z", u"P.Y", u"ID"}) ds.FieldByName(name)->SetProviderFlags({pfInKey});
    EXPECT_EQ(ds.ProviderGetKeyFields(), u"ID;Y;Z");
}

// Owners skip telling a field of its siblings when the field's rule says it has nothing to do;
// whoever may hold a reference to a field or to a field's lookup dataset must still hear it go.
struct NoticeRecorder : TComponent {
    using TComponent::TComponent;
    // Notices in order of arrival. The pointers may outlive their components and serve for
    // comparing addresses; they must not be followed.
    std::vector<std::pair<TComponent*, TOperation>> Heard;
    void Notification(TComponent* AComponent, TOperation Operation) override {
        // The base class goes first so that its own handling of the notice still takes place.
        TComponent::Notification(AComponent, Operation);
        Heard.emplace_back(AComponent, Operation);
    }
    bool HeardOf(TComponent* c, TOperation op) const {
        return std::find(Heard.begin(), Heard.end(), std::make_pair(c, op)) != Heard.end();
    }
};

TEST(DefaultFieldNotices, SiblingsAndWatchersHearDefaultFieldsComeAndGo) {
    TArrayDataSet ds;
    ds.FieldDefs()->Add(u"A", ftString, 5);
    ds.FieldDefs()->Add(u"B", ftInteger);
    auto* sibling = new NoticeRecorder(&ds);  // owned by the dataset, like the fields
    NoticeRecorder watcher(nullptr);           // elsewhere, linked to one field
    ds.Open();
    // Both pointers are taken before Close destroys the fields. Afterwards they are compared with
    // what was heard and not followed.
    TField* a = ds.FieldByName(u"A");
    TField* b = ds.FieldByName(u"B");
    EXPECT_TRUE(sibling->HeardOf(a, opInsert));
    EXPECT_TRUE(sibling->HeardOf(b, opInsert));
    // Links the watcher to A alone. Having another owner, it hears of A through this link and must
    // not hear of B.
    a->FreeNotification(&watcher);
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_TRUE(sibling->HeardOf(a, opRemove));
    EXPECT_TRUE(sibling->HeardOf(b, opRemove));
    EXPECT_TRUE(watcher.HeardOf(a, opRemove));
    EXPECT_FALSE(watcher.HeardOf(b, opRemove));
}

TEST(DefaultFieldNotices, FieldForgetsALookupDataSetOwnedBesideIt) {
    // Owned by the same component, the field and its lookup dataset are not linked to each
    // other: the field hears of the dataset only from their owner.
    TComponent owner(nullptr);
    // Declared after its owner and so destroyed before it, which takes it off the owner's list
    // before the owner frees what it still holds.
    TArrayDataSet main(&owner);
    auto* lookup = new TArrayDataSet(&owner);
    auto* field = new TStringField(&owner);
    field->SetFieldName(u"L");
    field->SetFieldKind(fkLookup);
    field->SetLookupDataSet(lookup);
    auto* plain = new TStringField(&owner);
    plain->SetLookupDataSet(lookup);
    // Setting and then clearing the dataset must leave the field at null once the lookup dataset
    // is deleted, just as for the field that kept its link.
    plain->SetLookupDataSet(nullptr);
    // The owner tells its remaining components of the removal, and the field drops its pointer
    // then. Without that notice it would keep the address of a deleted dataset.
    delete lookup;
    EXPECT_EQ(field->LookupDataSet(), nullptr);
    EXPECT_EQ(plain->LookupDataSet(), nullptr);
    // Set again after being forgotten, the link is heard of again.
    auto* second = new TArrayDataSet(&owner);
    field->SetLookupDataSet(second);
    delete second;
    EXPECT_EQ(field->LookupDataSet(), nullptr);
}

}  // namespace
