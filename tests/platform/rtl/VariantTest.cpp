/*
 * Checks Variant, a value that carries its kind at run time, from construction through conversion,
 * comparison, arithmetic, arrays and interfaces to the BCD and SQL time stamp kinds. Many tests
 * walk a table and judge a result twice, by its kind and by its text, since a right value in the
 * wrong kind is also an error. They share a fixture that swaps the global format settings, because
 * conversions to and from text read those settings when they run. Exception classes separate
 * values that have no meaning in the target kind from values that are out of its range.
 */
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Interfaces.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Every test runs with pinned en-US settings unless it chooses others.
class VariantTest : public ::testing::Test {
protected:
    // The settings are global to the program, so the current ones are kept before the change.
    // Without a pinned locale, texts such as 1.5 or 3/5/2024 would depend on earlier changes to
    // them.
    void SetUp() override {
        saved_ = FormatSettings();
        FormatSettings() = TFormatSettings::Create(u"en-US");
    }
    // Runs after a failed test body too, so a test that switches to es-ES does not pass that on to
    // the next one.
    void TearDown() override { FormatSettings() = saved_; }

private:
    TFormatSettings saved_;
};

// E is named by the caller and F is deduced. The handler takes E and classes derived from it;
// another exception passes through and is reported by the test framework as a failure of the whole
// test.
template <typename E, typename F>
void ExpectThrowText(F f, const String& text) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), text);
    }
}

// ---- type model ---------------------------------------------------------------------------

TEST_F(VariantTest, ConstructorsPickTheHostKind) {
    // The C++ type of the argument picks the kind: u"a" becomes varUString and "a" becomes
    // varString, while a long double is held as varDouble. Dates, OLE strings and by-reference
    // tags need their own factory functions, because the type alone would choose something else: a
    // plain 45000.5 is a varDouble, not a varDate.
    struct Case {
        Variant v;
        TVarType type;
    } cases[] = {
        {Variant(), varEmpty},
        {Null(), varNull},
        {Variant(true), varBoolean},
        {Variant(ShortInt(-5)), varShortInt},
        {Variant(Byte(5)), varByte},
        {Variant(SmallInt(5)), varSmallint},
        {Variant(Word(5)), varWord},
        {Variant(5), varInteger},
        {Variant(5u), varLongWord},
        {Variant(Int64(5)), varInt64},
        {Variant(5ll), varInt64},
        {Variant(UInt64(5)), varUInt64},
        {Variant(1.5f), varSingle},
        {Variant(1.5), varDouble},
        {Variant(1.5L), varDouble},
        {Variant(Currency(1.5)), varCurrency},
        {Variant(String(u"a")), varUString},
        {Variant(u"a"), varUString},
        {Variant(AnsiString("a")), varString},
        {Variant("a"), varString},
        {Variant(TBytes{1, 2}), varArray | varByte},
        {VarFromDateTime(45000.5), varDate},
        {VarFromOleStr(u"a"), varOleStr},
        {VarByRefCreate(nullptr), varByRef},
    };
    for (const auto& c : cases) EXPECT_EQ(VarType(c.v), c.type) << StringToUtf8(VarTypeAsText(c.type));
}

// The classes are not a simple partition. A Boolean counts as ordinal and numeric, Currency counts
// as float, and a date belongs to none of the tested classes, so code that checks VarIsNumeric
// must handle dates separately.
TEST_F(VariantTest, KindTests) {
    // Empty, Null, Str, Ordinal, Float, Numeric, Array
    struct Case {
        Variant v;
        bool empty, null, str, ordinal, flt, numeric, array;
    } cases[] = {
        {Variant(), true, false, false, false, false, false, false},
        {Null(), false, true, false, false, false, false, false},
        {Variant(true), false, false, false, true, false, true, false},
        {Variant(7), false, false, false, true, false, true, false},
        {Variant(UInt64(7)), false, false, false, true, false, true, false},
        {Variant(1.5), false, false, false, false, true, true, false},
        {Variant(Currency(2)), false, false, false, false, true, true, false},
        {VarFromDateTime(1), false, false, false, false, false, false, false},
        {Variant(u"x"), false, false, true, false, false, false, false},
        {Variant("x"), false, false, true, false, false, false, false},
        {VarFromOleStr(u"x"), false, false, true, false, false, false, false},
        {VarArrayOf({1, 2}), false, false, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(VarTypeAsText(c.v.VType())));
        EXPECT_EQ(VarIsEmpty(c.v), c.empty);
        // For these kinds VarIsClear agrees with VarIsEmpty. They part on a variant that holds a
        // null interface, which the interface test covers.
        EXPECT_EQ(VarIsClear(c.v), c.empty);
        EXPECT_EQ(VarIsNull(c.v), c.null);
        EXPECT_EQ(VarIsNullOrEmpty(c.v), c.empty || c.null);
        EXPECT_EQ(VarIsStr(c.v), c.str);
        EXPECT_EQ(VarIsOrdinal(c.v), c.ordinal);
        EXPECT_EQ(VarIsFloat(c.v), c.flt);
        EXPECT_EQ(VarIsNumeric(c.v), c.numeric);
        EXPECT_EQ(VarIsArray(c.v), c.array);
    }
    EXPECT_TRUE(VarIsType(Variant(1), varInteger));
    // The list form passes when one of the kinds matches the exact kind; being convertible to a
    // listed kind is not enough.
    EXPECT_TRUE(VarIsType(Variant(1), {varSmallint, varInteger}));
    EXPECT_FALSE(VarIsType(Variant(1), {varSmallint, varDouble}));
}

// Array and ByRef are flags put in front of the element's name. A code without a name is printed
// as a dollar sign and four hex digits instead of raising.
TEST_F(VariantTest, TypeNames) {
    struct Case {
        TVarType type;
        const char16_t* name;
    } cases[] = {
        {varEmpty, u"Empty"},       {varSmallint, u"Smallint"},    {varOleStr, u"OleStr"},
        {varBoolean, u"Boolean"},   {varLongWord, u"LongWord"},    {varUInt64, u"UInt64"},
        {varString, u"String"},     {varUString, u"UnicodeString"}, {varArray | varByte, u"Array Byte"},
        {varByRef | varInteger, u"ByRef Integer"}, {0x0FFE, u"$0FFE"},
    };
    for (const auto& c : cases) EXPECT_EQ(VarTypeAsText(c.type), c.name);
}

TEST_F(VariantTest, CopyAndMoveKeepValues) {
    Variant s(u"text");
    // The copy is taken before the move, so it shows that a copy owns its text and keeps it when
    // the source is emptied.
    Variant copy = s;
    Variant moved = std::move(s);
    EXPECT_EQ(copy.AsString(), u"text");
    EXPECT_EQ(moved.AsString(), u"text");
    EXPECT_TRUE(VarIsEmpty(s));  // NOLINT: a moved-from variant is Empty by contract
    // Assigning replaces the kind along with the value: a text variant becomes an integer one.
    copy = Variant(3);
    EXPECT_EQ(VarType(copy), varInteger);
    copy.Clear();
    EXPECT_TRUE(VarIsEmpty(copy));

    int target = 0;  // a by-reference tag keeps the caller's pointer and converts to nothing
    Variant ref = VarByRefCreate(&target);
    Variant refCopy = ref;
    EXPECT_EQ(VarByRefPointer(refCopy), &target);
    // The tag was created without an element kind, so the part after ByRef reads as Empty.
    EXPECT_EQ(VarTypeAsText(VarType(ref)), u"ByRef Empty");
    EXPECT_THROW(ref.AsInteger(), EVariantTypeCastError);
    EXPECT_THROW(VarByRefPointer(Variant(1)), EVariantTypeCastError);
}

// ---- conversions --------------------------------------------------------------------------

TEST_F(VariantTest, VarAsTypeConvertsByHostRules) {
    // True converts to -1, not 1. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // Currency keeps four decimals and rounds the same way, so 1.09375 is 10937.5 when scaled and
    // becomes 10938, shown as 1.0938. A Single is printed with its own precision, so 0.1f gives
    // 0.1 without the digits that widening would add. Day 3 counts from 30 December 1899 and lands
    // on 1/2/1900.
    struct Case {
        Variant from;
        TVarType to;
        String text;  // VarToStr of the result
    } cases[] = {
        {Variant(), varInteger, u"0"},
        {Variant(), varUString, u""},
        {Variant(true), varInteger, u"-1"},
        {Variant(false), varDouble, u"0"},
        {Variant(7), varBoolean, u"True"},
        {Variant(0.0), varBoolean, u"False"},
        {Variant(u"True"), varBoolean, u"True"},
        {Variant(u"false"), varInteger, u"0"},
        {Variant(u"TRUE"), varInteger, u"-1"},
        {Variant(u"0"), varBoolean, u"False"},
        {Variant(u"12"), varInteger, u"12"},
        {Variant(u" 12"), varInt64, u"12"},
        {Variant(u"2.5"), varInteger, u"2"},  // halves to even
        {Variant(u"3.5"), varInteger, u"4"},
        {Variant(u"1.25"), varDouble, u"1.25"},
        {Variant(u"1E3"), varSmallint, u"1000"},
        {Variant("12.5"), varCurrency, u"12.5"},
        {Variant(2.5), varByte, u"2"},
        {Variant(-0.5), varInteger, u"0"},
        {Variant(1.03125), varCurrency, u"1.0312"},  // 10312.5 scaled: halves to even
        {Variant(1.09375), varCurrency, u"1.0938"},
        {Variant(Currency(2.5)), varInteger, u"2"},
        {Variant(Currency(3.5)), varInteger, u"4"},
        {Variant(1.5), varUString, u"1.5"},
        {Variant(0.1f), varUString, u"0.1"},
        {Variant(Int64(-9000000000)), varUString, u"-9000000000"},
        {Variant(UInt64(18446744073709551615ull)), varUString, u"18446744073709551615"},
        {Variant(Currency::FromRaw(-12345)), varOleStr, u"-1.2345"},
        {Variant(true), varString, u"True"},
        {Variant(u"ñ"), varString, u"ñ"},
        {Variant(255), varByte, u"255"},
        {Variant(u"65535"), varWord, u"65535"},
        {Variant(3), varDate, u"1/2/1900"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(VarToStr(c.from) + u" -> " + VarTypeAsText(c.to)));
        Variant r = VarAsType(c.from, c.to);
        // The kind is checked as well, because several kinds print the same text: 12 reads alike
        // as Integer and as Int64.
        EXPECT_EQ(VarType(r), c.to);
        EXPECT_EQ(VarToStr(r), c.text);
    }
}

TEST_F(VariantTest, FailedConversionsRaiseWithHostTexts) {
    // The flag picks the expected exception class. Null, unreadable text and arrays are cast
    // errors, while a readable value outside the target's range is an overflow. NaN to Integer is
    // an overflow too. UInt64(1) << 63 is just one above the largest Int64, and 1e16 is too large
    // for Currency once it is scaled by 10000.
    struct Case {
        Variant from;
        TVarType to;
        bool overflow;
        const char16_t* message;
    } cases[] = {
        {Null(), varInteger, false, u"Could not convert variant of type (Null) into type (Integer)"},
        {Null(), varUString, false, u"Could not convert variant of type (Null) into type (UnicodeString)"},
        {Variant(u"abc"), varInteger, false, u"Could not convert variant of type (UnicodeString) into type (Integer)"},
        {Variant("1,5"), varDouble, false, u"Could not convert variant of type (String) into type (Double)"},
        {Variant(u"x"), varBoolean, false, u"Could not convert variant of type (UnicodeString) into type (Boolean)"},
        {VarArrayOf({1}), varInteger, false, u"Could not convert variant of type (Array Variant) into type (Integer)"},
        {Variant(70000), varSmallint, true, u"Overflow while converting variant of type (Integer) into type (Smallint)"},
        {Variant(-1), varByte, true, u"Overflow while converting variant of type (Integer) into type (Byte)"},
        {Variant(-1), varUInt64, true, u"Overflow while converting variant of type (Integer) into type (UInt64)"},
        {Variant(1e19), varInt64, true, u"Overflow while converting variant of type (Double) into type (Int64)"},
        {Variant(std::nan("")), varInteger, true, u"Overflow while converting variant of type (Double) into type (Integer)"},
        {Variant(UInt64(1) << 63), varInt64, true, u"Overflow while converting variant of type (UInt64) into type (Int64)"},
        {Variant(1e40), varSingle, true, u"Overflow while converting variant of type (Double) into type (Single)"},
        {Variant(1e16), varCurrency, true, u"Overflow while converting variant of type (Double) into type (Currency)"},
        {Variant(Int64(1) << 60), varCurrency, true, u"Overflow while converting variant of type (Int64) into type (Currency)"},
        {Variant(u"99999999999"), varInteger, true, u"Overflow while converting variant of type (UnicodeString) into type (Integer)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.message));
        if (c.overflow)
            ExpectThrowText<EVariantOverflowError>([&] { VarAsType(c.from, c.to); }, c.message);
        else
            ExpectThrowText<EVariantTypeCastError>([&] { VarAsType(c.from, c.to); }, c.message);
    }
    // A kind code that names nothing raises a third class, since the fault lies in the requested
    // kind and not in the value.
    EXPECT_THROW(VarAsType(Variant(1), 0x0FFE), EVariantBadVarTypeError);
}

TEST_F(VariantTest, TypedAccessorsFollowTheSameRules) {
    EXPECT_EQ(Variant(u"42").AsInteger(), 42);
    EXPECT_EQ(static_cast<Integer>(Variant(true)), -1);
    EXPECT_EQ(Variant(Int64(1) << 40).AsInt64(), Int64(1) << 40);
    EXPECT_DOUBLE_EQ(static_cast<Double>(Variant(Currency(1.25))), 1.25);
    // The scaled value is 31415.9, which rounds to 31416, so the fifth decimal is lost on entry.
    EXPECT_EQ(static_cast<Currency>(Variant(u"3.14159")).Raw(), 31416);
    EXPECT_TRUE(static_cast<bool>(Variant(u"True")));
    EXPECT_EQ(static_cast<String>(Variant(12)), u"12");
    EXPECT_EQ(Variant(u"€").AsAnsiString(), "\x80");  // code page 1252
    EXPECT_THROW(Null().AsInteger(), EVariantTypeCastError);
    EXPECT_THROW(Null().AsString(), EVariantTypeCastError);
    // 2 to the power of 40 fits an Int64 but not a 32-bit Integer. The accessor raises instead of
    // dropping the high bits.
    EXPECT_THROW(Variant(Int64(1) << 40).AsInteger(), EVariantOverflowError);
}

TEST_F(VariantTest, TextFormsUseTheLocale) {
    EXPECT_EQ(VarToStr(Null()), u"");
    // The default stands in for Null alone. An Unassigned variant still gives an empty text, as
    // the next check shows.
    EXPECT_EQ(VarToStrDef(Null(), u"-"), u"-");
    EXPECT_EQ(VarToStrDef(Variant(), u"-"), u"");
    EXPECT_EQ(VarToWideStr(Variant(false)), u"False");
    EXPECT_EQ(VarToStr(VarFromDateTime(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0))), u"3/5/2024 2:07:09 PM");

    // Switching in the middle of the test works because the settings are read at each conversion.
    // TearDown puts the old ones back.
    FormatSettings() = TFormatSettings::Create(u"es-ES");
    EXPECT_EQ(VarToStr(Variant(1.5)), u"1,5");
    EXPECT_DOUBLE_EQ(Variant(u"1,5").AsDouble(), 1.5);
    // The period is not the decimal separator here, so the text is refused rather than read as 15
    // or 1.5.
    EXPECT_THROW(Variant(u"1.5").AsDouble(), EVariantTypeCastError);
    EXPECT_EQ(VarToStr(Variant(Currency::FromRaw(12345))), u"1,2345");
    // Spanish dates put the day first, so this is 5 March; the en-US settings would read the same
    // digits as May 3.
    EXPECT_EQ(VarToDateTime(Variant(u"05/03/2024")), EncodeDate(2024, 3, 5));
    EXPECT_EQ(VarToStr(VarFromDateTime(EncodeDate(2024, 3, 5))), u"05/03/2024");
}

TEST_F(VariantTest, DatesFromTextAndNumbers) {
    EXPECT_EQ(VarToDateTime(Variant(u"3/5/2024")), EncodeDate(2024, 3, 5));
    EXPECT_EQ(VarToDateTime(Variant(45000)), 45000.0);
    // Text that holds a number is taken as a day count with a fraction, so a quarter of a day is
    // 6:00 in the morning. Both values are exact in binary, which makes a plain equality check
    // sound.
    EXPECT_EQ(VarToDateTime(Variant(u"45000.25")), 45000.25);
    EXPECT_THROW(VarToDateTime(Variant(u"not a date")), EVariantTypeCastError);
    EXPECT_THROW(VarToDateTime(Null()), EVariantTypeCastError);
}

// ---- comparison ---------------------------------------------------------------------------

TEST_F(VariantTest, OperatorsCompareAcrossKinds) {
    // 9007199254740993 is 2 to the power of 53 plus 1 and has no exact Double, so that row fails
    // if Int64 pairs are compared as floating point. The largest UInt64 must stay above -1
    // although both have the same bits. Null sorts below the values tested here, Unassigned
    // included. Unassigned acts as 0, which puts it above -1.
    struct Case {
        Variant a, b;
        int expected;  // sign of a compared with b
    } cases[] = {
        {Variant(1), Variant(2), -1},
        {Variant(2), Variant(1.5), 1},
        {Variant(u"10"), Variant(9), 1},  // text read as a number
        {Variant(u"10"), Variant(u"9"), -1},  // two texts compare as text
        {Variant(u"abc"), Variant(u"ABC"), 1},  // case-sensitive
        {Variant(u"abc"), Variant("abc"), 0},
        {Variant(u"2.5"), Variant(2.5), 0},
        {Variant(true), Variant(-1), 0},
        {Variant(false), Variant(true), -1},
        {Variant(u"True"), Variant(true), 0},
        {Variant(Currency(1.5)), Variant(1.5), 0},
        {Variant(Currency(1)), Variant(1), 0},
        {Variant(UInt64(18446744073709551615ull)), Variant(-1), 1},
        {Variant(Int64(9007199254740993)), Variant(Int64(9007199254740992)), 1},
        {VarFromDateTime(2), Variant(1), 1},
        {Null(), Null(), 0},
        {Null(), Variant(0), -1},
        {Variant(), Variant(), 0},
        {Variant(), Variant(0), 0},  // Empty acts as the zero of the other kind
        {Variant(), Variant(u""), 0},
        {Variant(), Variant(-1), 1},
        {Null(), Variant(), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(VarTypeAsText(c.a.VType()) + u" " + VarTypeAsText(c.b.VType())));
        // The six operators are checked against one sign, so they cannot contradict each other.
        // The last line swaps the operands, which catches a rule that looks at the left kind
        // alone.
        EXPECT_EQ(c.a == c.b, c.expected == 0);
        EXPECT_EQ(c.a != c.b, c.expected != 0);
        EXPECT_EQ(c.a < c.b, c.expected < 0);
        EXPECT_EQ(c.a > c.b, c.expected > 0);
        EXPECT_EQ(c.a <= c.b, c.expected <= 0);
        EXPECT_EQ(c.a >= c.b, c.expected >= 0);
        EXPECT_EQ(c.b < c.a, c.expected > 0);  // symmetric
    }
    // Against a number the text has to be read as a number first, so the error names Double as the
    // target. The cast to void marks the unused result as intended.
    ExpectThrowText<EVariantTypeCastError>([] { (void)(Variant(u"abc") == Variant(1)); },
                                           u"Could not convert variant of type (UnicodeString) into type (Double)");
    // Arrays have no comparison, not even for equal contents.
    EXPECT_THROW((void)(VarArrayOf({1}) == VarArrayOf({1})), EVariantInvalidOpError);
}

// These functions are stricter than the operators. Unassigned == 0 is true, yet VarCompareValue
// gives vrNotEqual for the same pair, and Null beside Unassigned or a number is vrNotEqual instead
// of smaller. Values of different kinds still compare by value, as 3 and "3" show.
TEST_F(VariantTest, CompareValueAndSameValueKeepEmptyAndNullApart) {
    struct Case {
        Variant a, b;
        TVariantRelationship relation;
        bool same;
    } cases[] = {
        {Null(), Null(), vrEqual, true},
        {Variant(), Variant(), vrEqual, true},
        {Null(), Variant(), vrNotEqual, false},
        {Variant(), Variant(0), vrNotEqual, false},
        {Variant(0), Null(), vrNotEqual, false},
        {Variant(1), Variant(2), vrLessThan, false},
        {Variant(u"b"), Variant(u"a"), vrGreaterThan, false},
        {Variant(3), Variant(u"3"), vrEqual, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VarCompareValue(c.a, c.b), c.relation);
        EXPECT_EQ(VarSameValue(c.a, c.b), c.same);
    }
}

// ---- arithmetic ---------------------------------------------------------------------------

TEST_F(VariantTest, ArithmeticPromotesLikeTheHost) {
    using Op = std::function<Variant(const Variant&, const Variant&)>;
    // The operators are wrapped under one signature so that a table row can point at its
    // operation. The rows keep addresses, so these objects must outlive the table.
    const Op add = [](const Variant& a, const Variant& b) { return a + b; };
    const Op sub = [](const Variant& a, const Variant& b) { return a - b; };
    const Op mul = [](const Variant& a, const Variant& b) { return a * b; };
    const Op div = [](const Variant& a, const Variant& b) { return a / b; };
    const Op idiv = [](const Variant& a, const Variant& b) { return VarIntDiv(a, b); };
    const Op mod = [](const Variant& a, const Variant& b) { return a % b; };
    const Op band = [](const Variant& a, const Variant& b) { return a & b; };
    const Op bor = [](const Variant& a, const Variant& b) { return a | b; };
    const Op bxor = [](const Variant& a, const Variant& b) { return a ^ b; };
    // A result that is too large for Integer moves to Int64. Two texts are joined, but a text with
    // a number is added as Double. Null wins over the other operand, even an unreadable text. True
    // counts as -1, so true + true is -2 and 4 | true is -1. Integer division cuts towards zero,
    // so -7 by 2 is -3, but a fraction is rounded first: 7.6 becomes 8 and 8 by 2 is 4, where
    // cutting 7.6 to 7 would give 3.
    struct Case {
        const char* what;
        Variant a;
        const Op* op;
        Variant b;
        TVarType type;
        String text;
    } cases[] = {
        {"int+int", Variant(2), &add, Variant(3), varInteger, u"5"},
        {"small+small", Variant(SmallInt(2)), &add, Variant(SmallInt(3)), varInteger, u"5"},
        {"int overflow widens", Variant(2147483647), &add, Variant(1), varInt64, u"2147483648"},
        {"str+str", Variant(u"ab"), &add, Variant(u"cd"), varUString, u"abcd"},
        {"ansi+ansi", Variant("ab"), &add, Variant("cd"), varString, u"abcd"},
        {"str+int", Variant(u"2"), &add, Variant(3), varDouble, u"5"},
        {"int+str", Variant(3), &sub, Variant(u"0.5"), varDouble, u"2.5"},
        {"str-str", Variant(u"5"), &sub, Variant(u"2"), varDouble, u"3"},
        {"null+int", Null(), &add, Variant(3), varNull, u""},
        {"str*null", Variant(u"a"), &mul, Null(), varNull, u""},
        {"empty+int", Variant(), &add, Variant(3), varInteger, u"3"},
        {"str+empty", Variant(u"a"), &add, Variant(), varUString, u"a"},
        {"empty+empty", Variant(), &add, Variant(), varEmpty, u""},
        {"bool+bool", Variant(true), &add, Variant(true), varInteger, u"-2"},
        {"int/int", Variant(7), &div, Variant(2), varDouble, u"3.5"},
        {"int*double", Variant(3), &mul, Variant(0.5), varDouble, u"1.5"},
        {"cur+int", Variant(Currency(1.5)), &add, Variant(2), varCurrency, u"3.5"},
        {"cur*double", Variant(Currency(10)), &mul, Variant(1.0 / 3), varCurrency, u"3.3333"},
        {"cur/int", Variant(Currency(10)), &div, Variant(4), varCurrency, u"2.5"},
        {"date+int", VarFromDateTime(10), &add, Variant(1), varDate, u"1/10/1900"},
        {"date-date", VarFromDateTime(10.5), &sub, VarFromDateTime(10), varDouble, u"0.5"},
        {"int64*int", Variant(Int64(1) << 40), &mul, Variant(2), varInt64, u"2199023255552"},
        {"uint64+uint64", Variant(UInt64(1) << 63), &add, Variant(UInt64(5)), varUInt64, u"9223372036854775813"},
        {"div", Variant(7), &idiv, Variant(2), varInteger, u"3"},
        {"div neg", Variant(-7), &idiv, Variant(2), varInteger, u"-3"},
        {"div double", Variant(7.6), &idiv, Variant(2), varInt64, u"4"},
        {"mod", Variant(-7), &mod, Variant(3), varInteger, u"-1"},
        {"and bool", Variant(true), &band, Variant(false), varBoolean, u"False"},
        {"or bool/str", Variant(false), &bor, Variant(u"True"), varBoolean, u"True"},
        {"xor bool", Variant(true), &bxor, Variant(true), varBoolean, u"False"},
        {"and int", Variant(12), &band, Variant(10), varInteger, u"8"},
        {"or int/bool", Variant(4), &bor, Variant(true), varInteger, u"-1"},
        {"xor int", Variant(12), &bxor, Variant(10), varInteger, u"6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Variant r = (*c.op)(c.a, c.b);
        // Comparing names instead of numeric codes makes a failure readable.
        EXPECT_EQ(VarTypeAsText(VarType(r)), VarTypeAsText(c.type));
        EXPECT_EQ(VarToStr(r), c.text);
    }
}

TEST_F(VariantTest, UnaryOperators) {
    EXPECT_EQ(VarToStr(-Variant(5)), u"-5");
    // The smallest Integer is written as a subtraction because 2147483648 is not an int literal.
    // Its negation does not fit an Integer, so the result widens to Int64.
    EXPECT_EQ(VarType(-Variant(-2147483647 - 1)), varInt64);
    EXPECT_EQ(VarToStr(-Variant(u"1.5")), u"-1.5");
    EXPECT_EQ(VarType(-Variant(Currency(2))), varCurrency);
    EXPECT_TRUE(VarIsNull(-Null()));
    EXPECT_EQ(VarToStr(VarNot(Variant(true))), u"False");
    // On an integer the operator flips bits, so 0 becomes -1. On a Boolean, or on text that reads
    // as one, it flips the truth value.
    EXPECT_EQ(VarToStr(~Variant(0)), u"-1");
    EXPECT_EQ(VarToStr(VarNot(Variant(u"False"))), u"True");
    EXPECT_TRUE(VarIsNull(VarNot(Null())));
    // Int64 has no wider integer kind to move to, so the negation that widened for Integer raises
    // here.
    EXPECT_THROW(-Variant(std::numeric_limits<Int64>::min()), EVariantOverflowError);
}

TEST_F(VariantTest, ArithmeticFailures) {
    // Integer division and remainder raise EDivByZero, while the / operator raises EZeroDivide, or
    // EInvalidOp for zero by zero. A handler for one class does not cover the others.
    EXPECT_THROW(VarIntDiv(Variant(1), Variant(0)), EDivByZero);
    EXPECT_THROW(Variant(1) % Variant(0), EDivByZero);
    EXPECT_THROW(Variant(1) / Variant(0), EZeroDivide);
    EXPECT_THROW(Variant(0.0) / Variant(0), EInvalidOp);
    EXPECT_THROW(Variant(Currency(1)) / Variant(0), EZeroDivide);
    // At the limit of Int64 the sum raises; it does not fall back to Double, which would lose
    // digits silently.
    ExpectThrowText<EVariantOverflowError>([] { Variant(std::numeric_limits<Int64>::max()) + Variant(1); },
                                           u"Variant overflow");
    // The quotient would be 2 to the power of 63, one above the largest Int64. It is the one Int64
    // division by a nonzero number that overflows.
    EXPECT_THROW(VarIntDiv(Variant(std::numeric_limits<Int64>::min()), Variant(-1)), EVariantOverflowError);
    // An unsigned result below zero raises instead of wrapping round to the largest UInt64.
    EXPECT_THROW(Variant(UInt64(0)) - Variant(UInt64(1)), EVariantOverflowError);
    EXPECT_THROW(Variant(Currency::MaxValue()) + Variant(1), EVariantOverflowError);
    ExpectThrowText<EVariantInvalidOpError>([] { VarArrayOf({1}) + Variant(1); }, u"Invalid variant operation");
    EXPECT_THROW(Variant(u"abc") + Variant(1), EVariantTypeCastError);
    Variant sum;
    // The first step adds 1 to an Unassigned value and yields an Integer, so a sum needs no
    // starting value: 1 + 2 + 3 + 4 = 10.
    for (int i = 1; i <= 4; ++i) sum += Variant(i);  // accumulating from Unassigned
    EXPECT_EQ(sum.AsInteger(), 10);
}

// ---- arrays -------------------------------------------------------------------------------

TEST_F(VariantTest, ArrayBoundsAndElements) {
    // Bounds come in pairs of low and high, both included, so this array has three elements at 1,
    // 2 and 3, and they start at zero.
    Variant a = VarArrayCreate({1, 3}, varInteger);
    EXPECT_EQ(VarType(a), varArray | varInteger);
    EXPECT_EQ(VarArrayDimCount(a), 1);
    EXPECT_EQ(VarArrayLowBound(a, 1), 1);
    EXPECT_EQ(VarArrayHighBound(a, 1), 3);
    EXPECT_EQ(a[2].AsInteger(), 0);
    VarArrayPut(a, Variant(u"42"), {2});  // converted to the element type
    EXPECT_EQ(VarType(a[2]), varInteger);
    EXPECT_EQ(a[2].AsInteger(), 42);
    // Takes the index just below the range, the one just above it and a negative one. A check that
    // assumed a low bound of 0 would let index 0 through.
    for (Integer bad : {0, 4, -1}) {
        ExpectThrowText<EVariantBadIndexError>([&] { (void)a[bad]; }, u"Variant or safe array index out of bounds");
        EXPECT_THROW(VarArrayPut(a, Variant(1), {bad}), EVariantBadIndexError);
    }
    EXPECT_THROW(VarArrayGet(a, {1, 1}), EVariantBadIndexError);  // wrong number of indices
    // Dimensions are numbered from 1, so asking a one-dimensional array for its second one is a
    // bad index.
    EXPECT_THROW(VarArrayHighBound(a, 2), EVariantBadIndexError);
    EXPECT_THROW(VarArrayPut(a, Variant(u"x"), {1}), EVariantTypeCastError);
    EXPECT_EQ(a[1].AsInteger(), 0);  // a failed put leaves the element alone
    EXPECT_THROW(VarArrayPut(a, Variant(Int64(1) << 40), {1}), EVariantOverflowError);
    // A value that is not an array reports zero dimensions, so the count can serve as a test.
    // Asking such a value for a bound raises.
    EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
    EXPECT_THROW(VarArrayLowBound(Variant(1), 1), EVariantInvalidArgError);
}

TEST_F(VariantTest, ArrayCreationRejectsBadArguments) {
    EXPECT_THROW(VarArrayCreate({0}, varInteger), EVariantArrayCreateError);  // odd bound count
    // A high bound two below the low one is refused, while one below is accepted as an empty
    // array, as the last check of this test shows.
    EXPECT_THROW(VarArrayCreate({5, 3}, varInteger), EVariantArrayCreateError);
    // The String and UnicodeString kinds are refused as element kinds. Text goes into a varVariant
    // or a varOleStr array, as other tests here do.
    EXPECT_THROW(VarArrayCreate({0, 2}, varUString), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({0, 2}, varString), EVariantArrayCreateError);
    // Each dimension has 2 to the power of 31 elements, so together they need 2 to the power of 62
    // bytes. The size must be worked out in more than 32 bits for this to be noticed.
    EXPECT_THROW(VarArrayCreate({0, 2147483647, 0, 2147483647}, varByte), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({0, 100000000}, varVariant), EVariantArrayCreateError);  // beyond 2 GB
    // Growing has to obey the same size limit as creation, so a small array cannot be enlarged
    // past it.
    Variant big = VarArrayCreate({0, 10}, varVariant);
    EXPECT_THROW(VarArrayRedim(big, 2147483000), EVariantArrayCreateError);
    EXPECT_EQ(VarArrayHighBound(VarArrayCreate({0, -1}, varVariant), 1), -1);  // empty array
}

TEST_F(VariantTest, MultiDimensionalArraysRunFirstIndexFastest) {
    // The dimensions run 0 to 1 and 10 to 12, six elements in all. Each is filled with i * 100 +
    // j, so a value tells which indices it was stored under.
    Variant a = VarArrayCreate({0, 1, 10, 12}, varSmallint);
    EXPECT_EQ(VarArrayDimCount(a), 2);
    EXPECT_EQ(VarArrayLowBound(a, 2), 10);
    for (Integer i = 0; i <= 1; ++i)
        for (Integer j = 10; j <= 12; ++j) VarArrayPut(a, Variant(i * 100 + j), {i, j});
    // An element lies at offset i + 2 * (j - 10). Index pair (1, 10) is therefore at offset 1 with
    // value 110, and (0, 11) at offset 2 with value 11. Code that walks the raw memory depends on
    // this order.
    auto* raw = static_cast<SmallInt*>(VarArrayLock(a));
    EXPECT_EQ(raw[0], 10);
    EXPECT_EQ(raw[1], 110);
    EXPECT_EQ(raw[2], 11);
    VarArrayUnlock(a);
    EXPECT_EQ(VarArrayGet(a, {1, 12}).AsInteger(), 112);
    // Each index is checked against its own dimension. Index pair (2, 10) would work out to offset
    // 2, which lies inside the storage but belongs to (0, 11), so a check of the offset alone
    // would miss it.
    EXPECT_THROW(VarArrayGet(a, {2, 10}), EVariantBadIndexError);
    EXPECT_THROW(VarArrayGet(a, {0, 13}), EVariantBadIndexError);
}

TEST_F(VariantTest, LockGivesRawBytesAndBlocksChanges) {
    Variant a = VarArrayCreate({0, 3}, varByte);
    // The pointer leads straight into the array's storage. While the lock is held, the operations
    // that could free or move that storage are refused.
    auto* p = static_cast<Byte*>(VarArrayLock(a));
    std::memcpy(p, "\x01\x02\xFE\xFF", 4);
    ExpectThrowText<EVariantArrayLockedError>([&] { VarArrayRedim(a, 10); }, u"Variant or safe array is locked");
    // Assigning and clearing would destroy the storage behind p, so they raise just as resizing
    // does.
    EXPECT_THROW(a = Variant(1), EVariantArrayLockedError);
    EXPECT_THROW(a.Clear(), EVariantArrayLockedError);
    Variant copy = a;  // a copy of a locked array is a fresh, unlocked one
    VarArrayRedim(copy, 4);
    // The bytes are read back after the unlock, which shows that writes through the pointer
    // changed the array itself and not a temporary.
    VarArrayUnlock(a);
    // Locks and unlocks must pair up; one unlock too many raises.
    EXPECT_THROW(VarArrayUnlock(a), EVariantUnexpectedError);
    EXPECT_EQ(VarArrayToBytes(a), (TBytes{1, 2, 0xFE, 0xFF}));
    // The copy was enlarged by one element while the original was locked, and the added byte is
    // zero.
    EXPECT_EQ(VarArrayToBytes(copy), (TBytes{1, 2, 0xFE, 0xFF, 0}));
}

TEST_F(VariantTest, RedimKeepsElementsAndClearsNewOnes) {
    Variant a = VarArrayOf({1, u"two", 3.5});
    // The argument is the new high bound, not a count: 4 means five elements, two more than
    // before. New elements of a varVariant array are Unassigned, those of an integer array zero.
    VarArrayRedim(a, 4);
    EXPECT_EQ(VarArrayHighBound(a, 1), 4);
    EXPECT_EQ(a[1].AsString(), u"two");
    EXPECT_TRUE(VarIsEmpty(a[4]));
    // A high bound of 0 keeps the first element alone, so index 1 is out of range afterwards.
    VarArrayRedim(a, 0);
    EXPECT_EQ(a[0].AsInteger(), 1);
    EXPECT_THROW((void)a[1], EVariantBadIndexError);

    // A 2 by 1 array. The last dimension varies slowest in memory, so enlarging it adds elements
    // at the end and the stored 7 keeps its offset.
    Variant m = VarArrayCreate({0, 1, 0, 0}, varInteger);
    VarArrayPut(m, Variant(7), {1, 0});
    VarArrayRedim(m, 2);  // only the last dimension changes
    EXPECT_EQ(VarArrayGet(m, {1, 0}).AsInteger(), 7);
    EXPECT_EQ(VarArrayGet(m, {1, 2}).AsInteger(), 0);
    // With a low bound of 0 the smallest high bound is -1, an empty dimension, so -2 is refused.
    EXPECT_THROW(VarArrayRedim(m, -2), EVariantArrayCreateError);
    Variant notArray(1);
    EXPECT_THROW(VarArrayRedim(notArray, 3), EVariantInvalidArgError);
}

// Writes to the copy, and to an array taken out of the copy, must not show in the original. If
// array storage were shared, outer[1] would read y after the first put.
TEST_F(VariantTest, CopiesOfArraysAreDeep) {
    Variant inner = VarArrayOf({1, 2});
    Variant outer = VarArrayOf({inner, u"x"});
    Variant copy = outer;
    VarArrayPut(copy, Variant(u"y"), {1});
    // Reading an element yields a separate variant, so the put below changes innerCopy and leaves
    // outer's inner array at 1.
    Variant innerCopy = copy[0];
    VarArrayPut(innerCopy, Variant(9), {0});
    EXPECT_EQ(outer[1].AsString(), u"x");
    EXPECT_EQ(copy[1].AsString(), u"y");
    EXPECT_EQ(outer[0][0].AsInteger(), 1);
    EXPECT_EQ(innerCopy[0].AsInteger(), 9);
}

TEST_F(VariantTest, BytesRoundTrip) {
    // The values surround the sign bit of a byte. An element read as signed would give -128 where
    // 128 is expected.
    TBytes bytes{0, 127, 128, 255};
    Variant v(bytes);
    EXPECT_EQ(VarArrayHighBound(v, 1), 3);
    EXPECT_EQ(v[2].AsInteger(), 128);
    EXPECT_EQ(VarArrayToBytes(v), bytes);
    // Null gives no bytes and raises nothing, so an empty result does not tell Null from an empty
    // array.
    EXPECT_TRUE(VarArrayToBytes(Null()).empty());
    EXPECT_EQ(VarArrayHighBound(Variant(TBytes{}), 1), -1);
    // An array of another kind is converted element by element, so the text 2 becomes byte 2 and
    // the 300 below is out of range.
    EXPECT_EQ(VarArrayToBytes(VarArrayOf({1, u"2"})), (TBytes{1, 2}));
    EXPECT_THROW(VarArrayToBytes(VarArrayOf({300})), EVariantOverflowError);
    EXPECT_THROW(VarArrayToBytes(Variant(u"abc")), EVariantTypeCastError);
}

// Putting a value converts it to the element kind, and reading it gives that kind back. The
// 1.23456 is stored as 12346 ten-thousandths and reads 1.2346. The 4000000000 is above the Integer
// range and would be damaged if it passed through a signed 32-bit value.
TEST_F(VariantTest, TypedArraysStoreTheirKind) {
    struct Case {
        TVarType type;
        Variant value;
        String text;
    } cases[] = {
        {varBoolean, Variant(true), u"True"},
        {varDouble, Variant(u"2.25"), u"2.25"},
        {varCurrency, Variant(1.23456), u"1.2346"},
        {varDate, Variant(3), u"1/2/1900"},
        {varOleStr, Variant(12), u"12"},
        {varInt64, Variant(Int64(1) << 40), u"1099511627776"},
        {varLongWord, Variant(4000000000u), u"4000000000"},
    };
    for (const auto& c : cases) {
        Variant a = VarArrayCreate({0, 0}, c.type);
        VarArrayPut(a, c.value, {0});
        EXPECT_EQ(VarType(a[0]), c.type);
        EXPECT_EQ(VarToStr(a[0]), c.text);
    }
}

// ---- interfaces ---------------------------------------------------------------------------

class TCountedThing : public TInterfacedObject {
public:
    // Keeps the caller's pointer and counts live objects through it, up here and down in the
    // destructor. The counter must outlive the object.
    explicit TCountedThing(int* alive) : alive_(alive) { ++*alive_; }
    ~TCountedThing() override { --*alive_; }

private:
    int* alive_;
};

TEST_F(VariantTest, InterfacesHoldAReference) {
    int alive = 0;
    {
        TInterfacePtr<IInterface> p(new TCountedThing(&alive));
        Variant v(p);
        EXPECT_EQ(VarType(v), varUnknown);
        Variant copy = v;
        // Three references exist: p, v and copy. The object is reached through a dynamic_cast,
        // since IInterface itself does not lead statically to the class that keeps the count.
        EXPECT_EQ(static_cast<TCountedThing*>(dynamic_cast<TInterfacedObject*>(p.Get()))->RefCount(), 3);
        // Dropping the original pointer leaves the two references held by the variants, so the
        // object stays alive until the block ends.
        p.Reset();
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(copy.AsInterface(), v.AsInterface());
        // A held object makes the variant not clear, while the variant made from a null interface
        // at the end of this test is clear.
        EXPECT_FALSE(VarIsClear(v));
        EXPECT_THROW(v.AsInteger(), EVariantTypeCastError);
    }
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(VarIsClear(Variant(TInterfacePtr<IInterface>())));
}

}  // namespace

// ---- BCD ----------------------------------------------------------------------------------

namespace {

TEST_F(VariantTest, BcdIsARegisteredCustomKind) {
    EXPECT_EQ(VarFMTBcd(), 0x010F);
    EXPECT_EQ(VarTypeAsText(VarFMTBcd()), u"FMTBcdVariantType");
    // The number has 23 significant digits, more than a Double can keep, so a detour through
    // floating point would show in the text.
    Variant v = VarFMTBcdCreate(StrToBcd(u"12345678901234567890.125"));
    EXPECT_TRUE(VarIsFMTBcd(v));
    EXPECT_FALSE(VarIsFMTBcd(Variant(1.5)));
    // VarIsNumeric answers false although the kind takes part in arithmetic, so callers have to
    // ask VarIsFMTBcd as well.
    EXPECT_FALSE(VarIsNumeric(v));
    Variant copy = v;  // copies carry their own value
    // Adding an Integer keeps the BCD kind and all digits. Since only copy is reassigned, the
    // unchanged v shows that the two do not share a value.
    copy = copy + Variant(1);
    EXPECT_EQ(VarToStr(v), u"12345678901234567890.125");
    EXPECT_EQ(VarToStr(copy), u"12345678901234567891.125");
}

TEST_F(VariantTest, BcdConvertsToAndFromOtherKinds) {
    // The two numbers after the text are the total digits and the decimals. Surplus decimals are
    // dropped, as 1.23456 with two gives 1.23, but too many whole digits raise: 12345 does not fit
    // in 4.
    Variant v = VarFMTBcdCreate(u"-2.5", 10, 2);
    EXPECT_EQ(VarToStr(v), u"-2.5");
    EXPECT_EQ(v.AsInteger(), -3);  // halves away from zero, as BCD rounds
    EXPECT_DOUBLE_EQ(v.AsDouble(), -2.5);
    EXPECT_EQ(v.AsCurrency().Raw(), -25000);
    EXPECT_TRUE(v.AsBoolean());
    EXPECT_EQ(VarType(VarAsType(v, varSmallint)), varSmallint);
    EXPECT_EQ(VarToStr(VarFMTBcdCreate(0.1)), u"0.1");  // through the 15-digit text
    EXPECT_EQ(VarToStr(VarFMTBcdCreate(1.23456, 18, 2)), u"1.23");
    EXPECT_THROW(VarFMTBcdCreate(u"12345", 4, 0), EBcdOverflowException);

    // Values enter BCD by the usual rules, so true becomes -1 and Unassigned becomes 0. The
    // largest UInt64 has 20 digits and arrives intact, which rules out a conversion by way of
    // Double.
    struct Case {
        Variant from;
        String text;
    } cases[] = {
        {Variant(42), u"42"},
        {Variant(Int64(-9000000000)), u"-9000000000"},
        {Variant(UInt64(18446744073709551615ull)), u"18446744073709551615"},
        {Variant(Currency::FromRaw(12345)), u"1.2345"},
        {Variant(0.25), u"0.25"},
        {Variant(true), u"-1"},
        {Variant(u"7.125"), u"7.125"},
        {Variant(), u"0"},
    };
    for (const auto& c : cases) EXPECT_EQ(BcdToStr(VarToBcd(c.from)), c.text);
    EXPECT_EQ(VarAsType(VarFMTBcdCreate(StrToBcd(u"18446744073709551615")), varUInt64).AsUInt64(),
              18446744073709551615ull);

    ExpectThrowText<EVariantTypeCastError>([] { VarToBcd(Variant(u"abc")); },
                                           u"Could not convert variant of type (UnicodeString) into type (FMTBcdVariantType)");
    EXPECT_THROW(VarToBcd(Null()), EVariantTypeCastError);
    // NaN is a cast error here, unlike NaN to Integer, which is an overflow. BCD has no way to
    // express it.
    EXPECT_THROW(VarToBcd(Variant(std::nan(""))), EVariantTypeCastError);
    ExpectThrowText<EVariantOverflowError>(
        [] { VarFMTBcdCreate(StrToBcd(u"99999999999")).AsInteger(); },
        u"Overflow while converting variant of type (FMTBcdVariantType) into type (Integer)");
    EXPECT_THROW(VarAsType(VarFMTBcdCreate(StrToBcd(u"1000000000000000000000")), varCurrency), EVariantOverflowError);
    // The lower end of the range counts as well: a negative value has no UInt64 form and must not
    // wrap round.
    EXPECT_THROW(VarAsType(VarFMTBcdCreate(StrToBcd(u"-1")), varUInt64), EVariantOverflowError);
}

TEST_F(VariantTest, BcdArithmeticAndComparisonStayExact) {
    Variant a = VarFMTBcdCreate(StrToBcd(u"0.1"));
    // With two Doubles this sum prints extra digits, because neither 0.1 nor 0.2 is exact in
    // binary. One BCD operand brings the other into BCD, so the result is exactly 0.3.
    Variant sum = a + Variant(0.2);
    EXPECT_TRUE(VarIsFMTBcd(sum));
    EXPECT_EQ(VarToStr(sum), u"0.3");
    EXPECT_TRUE(sum == Variant(u"0.3"));
    EXPECT_TRUE(Variant(1) > a);
    EXPECT_TRUE(a < Variant(Currency(1)));
    // Trailing zeros do not matter: 0.1 and 0.10 are equal in value although written with
    // different scales.
    EXPECT_EQ(VarCompareValue(a, VarFMTBcdCreate(StrToBcd(u"0.10"))), vrEqual);
    // The BCD operand is on the right here, so the promotion does not depend on the side.
    EXPECT_EQ(VarToStr(Variant(10) / VarFMTBcdCreate(StrToBcd(u"4"))), u"2.5");
    EXPECT_EQ(VarToStr(a * Variant(3)), u"0.3");
    EXPECT_EQ(VarToStr(-a), u"-0.1");
    EXPECT_EQ(VarToStr(VarMod(VarFMTBcdCreate(StrToBcd(u"7")), Variant(4))), u"3");
    // Null wins over BCD just as it does over the built-in kinds.
    EXPECT_TRUE(VarIsNull(a + Null()));
    EXPECT_THROW(a / Variant(0), EZeroDivide);
    // The stored value does not change with the locale; only its text does. Under es-ES the same
    // sum prints with a comma and 1,5 is readable, while the invariant settings still print a
    // period.
    FormatSettings() = TFormatSettings::Create(u"es-ES");
    EXPECT_EQ(VarToStr(sum), u"0,3");
    EXPECT_EQ(BcdToStr(VarToBcd(Variant(u"1,5")), TFormatSettings::Invariant()), u"1.5");
}

}  // namespace

// ---- SQL time stamps ----------------------------------------------------------------------

namespace {

TEST_F(VariantTest, SqlTimeStampKind) {
    EXPECT_EQ(VarSQLTimeStamp(), 0x0110);
    EXPECT_EQ(VarTypeAsText(VarSQLTimeStamp()), u"SQLTimeStampVariantType");
    // The fields run from the year down to the milliseconds, here a quarter of a second past
    // 14:07:09.
    TSQLTimeStamp stamp{2024, 3, 5, 14, 7, 9, 250};
    Variant v = VarSQLTimeStampCreate(stamp);
    EXPECT_TRUE(VarIsSQLTimeStamp(v));
    EXPECT_FALSE(VarIsSQLTimeStamp(VarFromDateTime(1)));
    EXPECT_EQ(VarToSQLTimeStamp(v), stamp);
    // The text form drops the 250 milliseconds, so passing a stamp through text loses them. The
    // conversion from text below accordingly gives 0 in the last field.
    EXPECT_EQ(VarToStr(v), u"3/5/2024 2:07:09 PM");
    TDateTime expected = EncodeDateTime(2024, 3, 5, 14, 7, 9, 250);
    // A date is a Double that counts days, so the comparison allows for rounding in the last
    // places.
    EXPECT_DOUBLE_EQ(VarToDateTime(v), expected);
    EXPECT_EQ(VarType(VarAsType(v, varDate)), varDate);
    // Going through TDateTime brings the 250 milliseconds back exactly, although the day fraction
    // is not exact in binary.
    EXPECT_EQ(VarToSQLTimeStamp(VarFromDateTime(expected)), stamp);
    EXPECT_EQ(VarToSQLTimeStamp(Variant(u"3/5/2024 2:07:09 PM")), (TSQLTimeStamp{2024, 3, 5, 14, 7, 9, 0}));
    EXPECT_EQ(VarToSQLTimeStamp(VarSQLTimeStampCreate(EncodeDate(2000, 1, 2))), (TSQLTimeStamp{2000, 1, 2, 0, 0, 0, 0}));
    ExpectThrowText<EVariantTypeCastError>([] { VarToSQLTimeStamp(Variant(u"garbage")); },
                                           u"Could not convert variant of type (UnicodeString) into type (SQLTimeStampVariantType)");
    EXPECT_THROW(VarToSQLTimeStamp(Null()), EVariantTypeCastError);
    // There is no month 13, and this ends as a cast error instead of rolling over into January
    // 2025.
    EXPECT_THROW(VarToDateTime(VarSQLTimeStampCreate(TSQLTimeStamp{2024, 13, 1, 0, 0, 0, 0})), EVariantTypeCastError);
}

TEST_F(VariantTest, SqlTimeStampsCompareAndMoveLikeDates) {
    Variant a = VarSQLTimeStampCreate(EncodeDate(2024, 3, 5));
    // One millisecond later than a, the smallest step the fields can express, so the comparison
    // must look at the last field too.
    Variant b = VarSQLTimeStampCreate(TSQLTimeStamp{2024, 3, 5, 0, 0, 0, 1});
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a == VarFromDateTime(EncodeDate(2024, 3, 5)));
    EXPECT_TRUE(a == Variant(u"3/5/2024"));
    EXPECT_EQ(VarCompareValue(b, a), vrGreaterThan);
    // Adding a number moves the stamp by whole days and keeps its kind, so 5 March becomes 6
    // March. Subtracting two stamps gives the distance in days as a Double, as for plain dates.
    Variant next = a + Variant(1);
    EXPECT_TRUE(VarIsSQLTimeStamp(next));
    EXPECT_EQ(VarToSQLTimeStamp(next), (TSQLTimeStamp{2024, 3, 6, 0, 0, 0, 0}));
    Variant days = next - a;
    EXPECT_EQ(VarType(days), varDouble);
    EXPECT_DOUBLE_EQ(days.AsDouble(), 1.0);
    // Each custom kind works with the built-in ones, but two different custom kinds do not convert
    // into each other, so comparing them is an invalid operation.
    Variant mixed = VarFMTBcdCreate(IntegerToBcd(1));
    EXPECT_THROW((void)(a == mixed), EVariantInvalidOpError);
}

}  // namespace
