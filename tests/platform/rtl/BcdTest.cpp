/*
 * Exercises the packed decimal type TBcd through its public functions: parsing and writing text,
 * comparing, reshaping to a given precision and scale, arithmetic, and conversion to and from
 * integers, doubles and Currency. Most tests build operands with B, which parses text, and read
 * results with S, which writes it, so expectations are plain decimal strings; the layout test
 * looks at the stored bytes instead. Several failure tests load the output with a known value
 * first and check afterwards that the failed call left it alone.
 */
#include "platform/rtl/Bcd.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Both separators are set explicitly so that results do not depend on the process-wide
// FormatSettings().
TFormatSettings Dot() {
    TFormatSettings fs;
    fs.DecimalSeparator = u'.';
    fs.ThousandSeparator = u',';
    return fs;
}

TFormatSettings Comma() {
    TFormatSettings fs;
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    return fs;
}

// Goes through the throwing parser, so a mistyped literal stops the test instead of yielding a
// wrong operand.
TBcd B(const String& text) {
    return StrToBcd(text, Dot());
}
String S(const TBcd& bcd) {
    return BcdToStr(bcd, Dot());
}
// The arguments are the other way round from the string constructor, which takes the count first.
String Repeat(Char c, std::size_t n) {
    return String(n, c);
}

TEST(BcdTest, LayoutIsPrecisionSignPlacesAndNibbles) {
    // Digits are packed two to a byte, high nibble first, so the five digits 12345 fill 0x12 and
    // 0x34 and leave 5 in the upper half of 0x50.
    TBcd b = B(u"123.45");
    EXPECT_EQ(b.Precision, 5);
    EXPECT_EQ(b.SignSpecialPlaces, 2);
    EXPECT_EQ(b.Fraction[0], 0x12);
    EXPECT_EQ(b.Fraction[1], 0x34);
    EXPECT_EQ(b.Fraction[2], 0x50);
    EXPECT_EQ(b.Fraction[3], 0x00);

    // The zero before the point is not counted, but the one after it is, giving two digits, 0 and
    // 5. In 0x82 the top bit is the sign and the low bits are the two places.
    TBcd n = B(u"-0.05");
    EXPECT_EQ(n.Precision, 2);
    EXPECT_EQ(n.SignSpecialPlaces, 0x82);
    EXPECT_EQ(n.Fraction[0], 0x05);

    // Zero still occupies one digit, so Precision does not drop to 0.
    TBcd z = B(u"0");
    EXPECT_EQ(z.Precision, 1);
    EXPECT_EQ(z.SignSpecialPlaces, 0);
    EXPECT_EQ(z.Fraction[0], 0);
}

TEST(BcdTest, TextRoundTrips) {
    const String digits64 = u"1234567890123456789012345678901234567890123456789012345678901234";
    // Written text loses leading zeros, trailing zero places, a plus sign and the sign of zero.
    // The long cases probe the limits of 64 digits and 63 places: 60 integer digits leave room for
    // four places, so .123456789 is cut to .1235.
    struct {
        String in, out;
    } const cases[] = {
        {u"0", u"0"},
        {u"-0", u"0"},
        {u"-0.000", u"0"},
        {u"000123.4500", u"123.45"},
        {u"-0.050", u"-0.05"},
        {u".5", u"0.5"},
        {u"-.5", u"-0.5"},
        {u"+7", u"7"},
        {u"1.", u"1"},
        {u"  42  ", u"42"},
        {u"1000", u"1000"},
        {u"100.000", u"100"},
        {Repeat(u'9', 64), Repeat(u'9', 64)},
        {u"-" + digits64, u"-" + digits64},
        {u"0." + Repeat(u'7', 63), u"0." + Repeat(u'7', 63)},
        {digits64.substr(0, 32) + u"." + digits64.substr(32), digits64.substr(0, 32) + u"." + digits64.substr(32)},
        // Places beyond what fits are rounded half away from zero.
        {u"1." + Repeat(u'0', 62) + u"15", u"1." + Repeat(u'0', 62) + u"2"},
        {u"-0." + Repeat(u'0', 62) + u"15", u"-0." + Repeat(u'0', 62) + u"2"},
        {u"0." + Repeat(u'0', 63) + u"4", u"0"},
        {Repeat(u'1', 60) + u".123456789", Repeat(u'1', 60) + u".1235"},
    };
    for (const auto& c : cases) {
        // Narrowing each UTF-16 unit to char for the message works because the inputs are plain
        // ASCII.
        EXPECT_EQ(S(B(c.in)), c.out) << std::string(c.in.begin(), c.in.end());
        // What BcdToStr writes reads back to an equal value.
        EXPECT_EQ(BcdCompare(B(S(B(c.in))), B(c.in)), 0);
    }
}

TEST(BcdTest, TextUsesTheSettingsSeparator) {
    EXPECT_EQ(BcdToStr(StrToBcd(u"-1234,5", Comma()), Comma()), u"-1234,5");
    // Reading with one separator and writing with the other shows that the value itself carries no
    // separator.
    EXPECT_EQ(BcdToStr(StrToBcd(u"-1234,5", Comma()), Dot()), u"-1234.5");
    TBcd b;
    // The dot is the thousand separator here, and the parser does not accept grouping, so the text
    // fails instead of reading as 15.
    EXPECT_FALSE(TryStrToBcd(u"1.5", b, Comma()));

    // The overloads without a settings argument read this global, so it is copied first and put
    // back through the guard; otherwise the comma would leak into other tests.
    TFormatSettings saved = FormatSettings();
    auto restore = Finally([&] { FormatSettings() = saved; });
    FormatSettings() = Comma();
    EXPECT_EQ(BcdToStr(StrToBcd(u"0,25")), u"0,25");
    EXPECT_TRUE(TryStrToBcd(u"3,5", b));
    EXPECT_EQ(S(b), u"3.5");
}

TEST(BcdTest, MalformedTextIsAConversionError) {
    // A point needs a digit on at least one side: ".5" and "1." are accepted elsewhere, while "."
    // alone is not. "1,5" fails because the comma is only a grouping character under Dot.
    const char16_t* bad[] = {u"", u"  ", u"abc", u"1.2.3", u"--1", u"1-", u"1e5", u"1,5", u".", u"-", u"1 2", u"0x10"};
    for (const char16_t* text : bad) {
        // The 9 is there to show that a failed TryStrToBcd does not touch its output.
        TBcd b = B(u"9");
        EXPECT_FALSE(TryStrToBcd(text, b, Dot())) << std::u16string(text).size();
        EXPECT_EQ(S(b), u"9");
        try {
            StrToBcd(text, Dot());
            // ADD_FAILURE records the problem without leaving the function, so the remaining texts
            // are still tried.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            // The message quotes the text as it was passed in, so the blank input appears with its
            // two spaces between the quotes.
            EXPECT_EQ(e.Message(), u"'" + String(text) + u"' is not a valid BCD value");
        }
    }
}

TEST(BcdTest, MoreThan64IntegerDigitsOverflow) {
    TBcd b;
    // The Try form reports overflow as false, just like malformed text; the throwing form
    // separates the two by exception class.
    EXPECT_FALSE(TryStrToBcd(Repeat(u'1', 65), b, Dot()));
    EXPECT_THROW(B(Repeat(u'1', 65)), EBcdOverflowException);
    // Rounding the places away can carry into a 65th integer digit.
    EXPECT_THROW(B(Repeat(u'9', 64) + u".5"), EBcdOverflowException);
    // Leading zeros are not counted towards the limit: 67 characters go in and 64 digits remain.
    EXPECT_EQ(S(B(u"000" + Repeat(u'1', 64))), Repeat(u'1', 64));
}

TEST(BcdTest, RecordsFromOutsideAreChecked) {
    // The fields are filled by hand from here on, because the parser would not produce such
    // records. Precision 65 is one above the limit.
    TBcd tooLong;
    tooLong.Precision = 65;
    EXPECT_THROW(BcdToStr(tooLong, Dot()), EBcdException);
    TBcd badNibble;
    badNibble.Precision = 2;
    // The low nibble, A, is not a decimal digit, and Precision 2 places it among the digits that
    // are read.
    badNibble.Fraction[0] = 0x1A;
    EXPECT_THROW(BcdCompare(badNibble, NullBcd), EBcdException);
    // Negative zero and places beyond the precision still read as plain values.
    TBcd negZero;
    negZero.Precision = 3;
    // 0x81 is the sign bit plus one place, set over digits that are all zero.
    negZero.SignSpecialPlaces = 0x81;
    EXPECT_FALSE(IsBcdNegative(negZero));
    EXPECT_EQ(S(negZero), u"0");
    EXPECT_EQ(BcdCompare(negZero, NullBcd), 0);
    TBcd smallPlaces;
    // One stored digit, 7, with three places means 7 divided by 1000, so the writer has to supply
    // the two missing zeros.
    smallPlaces.Precision = 1;
    smallPlaces.SignSpecialPlaces = 3;
    smallPlaces.Fraction[0] = 0x70;
    EXPECT_EQ(S(smallPlaces), u"0.007");
    EXPECT_EQ(S(NullBcd), u"0");
}

TEST(BcdTest, CompareOrdersByValue) {
    // Digits must be aligned at the point before they are compared: 0.1 is above 0.09999 although
    // it has fewer digits. For two negatives the order of magnitudes is reversed.
    struct {
        const char16_t *a, *b;
        Integer result;
    } const cases[] = {
        {u"1", u"2", -1},          {u"2", u"1", 1},          {u"1.0", u"1", 0},         {u"-0", u"0", 0},
        {u"-1", u"0", -1},         {u"-1", u"-2", 1},        {u"0.001", u"0.0009", 1},  {u"-0.5", u"0.5", -1},
        {u"123.45", u"123.450", 0}, {u"10", u"9.99", 1},     {u"-10", u"-9.99", -1},    {u"0.1", u"0.09999", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BcdCompare(B(c.a), B(c.b)), c.result) << std::u16string(c.a).size();
        // Swapping the operands must give exactly the negated result, which checks both directions
        // from one table row.
        EXPECT_EQ(BcdCompare(B(c.b), B(c.a)), -c.result);
    }
    // Both values have 64 digits, so the digits decide and not the length.
    EXPECT_EQ(BcdCompare(B(Repeat(u'9', 64)), B(u"1" + Repeat(u'0', 63))), 1);
    EXPECT_TRUE(IsBcdNegative(B(u"-0.01")));
    EXPECT_FALSE(IsBcdNegative(B(u"-0")));
    EXPECT_FALSE(IsBcdNegative(B(u"3")));
}

TEST(BcdTest, NormalizeGivesTheRequestedShape) {
    // A value fits when its integer digits, counted after rounding, are at most precision minus
    // scale. 99.995 with two places becomes 100.00, which needs five digits, so precision 4 fails
    // and 5 succeeds. Precision 0, precision 65 and a scale above the precision are refused
    // outright.
    struct {
        const char16_t* in;
        Word precision, scale;
        bool fits;
        const char16_t* out;
    } const cases[] = {
        {u"123.456", 10, 2, true, u"123.46"}, {u"-123.455", 6, 2, true, u"-123.46"}, {u"12345", 4, 0, false, u""},
        {u"0.5", 1, 0, true, u"1"},           {u"99.995", 4, 2, false, u""},         {u"99.995", 5, 2, true, u"100"},
        {u"7", 5, 3, true, u"7"},             {u"-0.004", 3, 2, true, u"0"},         {u"1", 0, 0, false, u""},
        {u"1", 65, 0, false, u""},            {u"1", 3, 4, false, u""},
    };
    for (const auto& c : cases) {
        TBcd out = B(u"42");
        EXPECT_EQ(NormalizeBcd(B(c.in), out, c.precision, c.scale), c.fits) << std::u16string(c.in).size();
        if (c.fits) {
            EXPECT_EQ(S(out), c.out);
            // The record takes the requested precision, not the number of digits the value needs,
            // so 7 at precision 5 and scale 3 has Precision 5 but still prints as 7.
            EXPECT_EQ(out.Precision, c.precision);
            EXPECT_EQ(BcdScale(out), c.scale);
        } else {
            EXPECT_EQ(S(out), u"42");
        }
    }
    TBcd out;
    // At precision 6 and scale 2 the digits are 000150, padded on the left and right, which pack
    // into 00 01 50.
    ASSERT_TRUE(NormalizeBcd(B(u"-1.5"), out, 6, 2));
    EXPECT_EQ(out.SignSpecialPlaces, 0x82);
    EXPECT_EQ(out.Fraction[0], 0x00);
    EXPECT_EQ(out.Fraction[1], 0x01);
    EXPECT_EQ(out.Fraction[2], 0x50);
}

TEST(BcdTest, PrecisionAndScale) {
    // Parsing keeps trailing zero places, so 1.50 has scale 2; it is the writer that drops them.
    struct {
        const char16_t* in;
        Word precision, scale;
    } const cases[] = {{u"123.45", 5, 2}, {u"0.05", 2, 2}, {u"0", 1, 0}, {u"-1000", 4, 0}, {u"1.50", 3, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(BcdPrecision(B(c.in)), c.precision) << std::u16string(c.in).size();
        EXPECT_EQ(BcdScale(B(c.in)), c.scale);
    }
    TBcd padded;
    // The stored precision is 20, but BcdPrecision leaves out the leading padding: three integer
    // digits plus four places make 7.
    ASSERT_TRUE(NormalizeBcd(B(u"123.46"), padded, 20, 4));
    EXPECT_EQ(BcdPrecision(padded), 7);
    EXPECT_EQ(BcdScale(padded), 4);
}

TEST(BcdTest, IntegerConversions) {
    // The minimum values are edge cases because their magnitude is one above the maximum of the
    // same type, so it cannot be obtained by plain negation.
    EXPECT_EQ(S(IntegerToBcd(INT32_MIN)), u"-2147483648");
    EXPECT_EQ(S(Int64ToBcd(INT64_MIN)), u"-9223372036854775808");
    EXPECT_EQ(S(Int64ToBcd(INT64_MAX)), u"9223372036854775807");
    EXPECT_EQ(BcdToInt64(Int64ToBcd(INT64_MIN)), INT64_MIN);
    EXPECT_EQ(BcdToInteger(IntegerToBcd(-17)), -17);
    // By default halves round away from zero, so -0.5 gives -1; passing true cuts the places off
    // instead and gives 0.
    struct {
        const char16_t* in;
        Integer rounded, truncated;
    } const cases[] = {{u"2.5", 3, 2}, {u"-2.5", -3, -2}, {u"2.49", 2, 2}, {u"-0.5", -1, 0}, {u"0.4", 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(BcdToInteger(B(c.in)), c.rounded) << std::u16string(c.in).size();
        EXPECT_EQ(BcdToInteger(B(c.in), true), c.truncated);
    }
    EXPECT_THROW(BcdToInteger(B(u"2147483648")), EBcdOverflowException);
    // The range applies to the rounded value: this one rounds up to 2147483648 and overflows,
    // while truncating it on the next line still fits.
    EXPECT_THROW(BcdToInteger(B(u"2147483647.5")), EBcdOverflowException);
    EXPECT_EQ(BcdToInteger(B(u"2147483647.5"), true), INT32_MAX);
    EXPECT_THROW(BcdToInt64(B(u"9223372036854775808")), EBcdOverflowException);
    EXPECT_THROW(BcdToInt64(B(Repeat(u'9', 40))), EBcdOverflowException);
}

TEST(BcdTest, DoubleConversions) {
    // At most 15 significant digits are kept, hence the zeros at the end of 123456789012346000.
    // 1e-70 lies below the 63rd place and becomes plain zero.
    struct {
        double in;
        const char16_t* out;
    } const cases[] = {{0.1, u"0.1"},         {1.0 / 3, u"0.333333333333333"}, {-1234.5, u"-1234.5"},
                       {1e20, u"100000000000000000000"}, {0.0, u"0"},     {-0.0, u"0"},
                       {1e-70, u"0"},         {2.5e-10, u"0.00000000025"}, {123456789012345678.0, u"123456789012346000"}};
    for (const auto& c : cases) EXPECT_EQ(S(DoubleToBcd(c.in)), c.out) << c.in;
    TBcd b;
    DoubleToBcd(-7.25, b);
    EXPECT_EQ(S(b), u"-7.25");
    EXPECT_THROW(DoubleToBcd(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(DoubleToBcd(-std::numeric_limits<double>::infinity()), EConvertError);
    // 1e65 needs 66 integer digits. It counts as overflow, whereas NaN and infinity are conversion
    // errors.
    EXPECT_THROW(DoubleToBcd(1e65), EBcdOverflowException);

    // Exact equality is intended: the result must be the same double as the literal. The 64 nines
    // further down are compared with a small tolerance instead.
    EXPECT_EQ(BcdToDouble(B(u"123.45")), 123.45);
    EXPECT_EQ(BcdToDouble(B(u"-0.1")), -0.1);
    EXPECT_EQ(BcdToDouble(B(u"0")), 0.0);
    EXPECT_DOUBLE_EQ(BcdToDouble(B(Repeat(u'9', 64))), 1e64);
}

TEST(BcdTest, CurrencyConversions) {
    TBcd b;
    // Raw counts ten-thousandths, so 12345678 is 1234.5678. Without further arguments the result
    // is shaped to precision 32 and scale 4.
    ASSERT_TRUE(CurrToBCD(Currency::FromRaw(12345678), b));
    EXPECT_EQ(S(b), u"1234.5678");
    EXPECT_EQ(b.Precision, 32);
    EXPECT_EQ(BcdScale(b), 4);
    ASSERT_TRUE(CurrToBCD(Currency::MinValue(), b));
    EXPECT_EQ(S(b), u"-922337203685477.5808");
    // Precision 5 with two places leaves three integer digits, but 1234 needs four; precision 6 is
    // just enough.
    EXPECT_FALSE(CurrToBCD(Currency::FromRaw(12345678), b, 5, 2));
    ASSERT_TRUE(CurrToBCD(Currency::FromRaw(12345678), b, 6, 2));
    EXPECT_EQ(S(b), u"1234.57");

    // Halves go to the even neighbour here, unlike the other conversions: 0.00005 gives 0 and
    // 0.00015 gives 2. 0.000051 is above the half and rounds up to 1.
    struct {
        const char16_t* in;
        Int64 raw;
    } const cases[] = {{u"1234.56785", 12345678},  {u"1234.56775", 12345678}, {u"0.00005", 0},
                       {u"0.00015", 2},            {u"-0.00015", -2},         {u"0.000051", 1},
                       {u"-922337203685477.5808", INT64_MIN}, {u"7", 70000}};
    for (const auto& c : cases) {
        Currency v;
        ASSERT_TRUE(BCDToCurr(B(c.in), v)) << std::u16string(c.in).size();
        EXPECT_EQ(v.Raw(), c.raw);
    }
    Currency v = Currency::FromRaw(5);
    // Just above the largest Currency, about 922337203685477.58; v must still hold its earlier raw
    // value of 5 after both failures.
    EXPECT_FALSE(BCDToCurr(B(u"922337203685478"), v));
    EXPECT_FALSE(BCDToCurr(B(Repeat(u'9', 40)), v));
    EXPECT_EQ(v.Raw(), 5);
}

TEST(BcdTest, Arithmetic) {
    enum TOp { Add, Sub, Mul, Div };
    // Quotients that do not end are carried to 63 places and rounded, so 2/3 ends in 7.
    struct {
        TOp op;
        String a, b, result;
    } const cases[] = {
        {Add, u"1.5", u"2.25", u"3.75"},
        {Add, u"-1", u"1", u"0"},
        {Add, u"0.1", u"0.2", u"0.3"},
        {Add, u"-2.5", u"1", u"-1.5"},
        {Add, Repeat(u'9', 63), u"1", u"1" + Repeat(u'0', 63)},
        {Sub, u"1", u"0.001", u"0.999"},
        {Sub, u"-5", u"-5", u"0"},
        {Sub, u"3", u"5", u"-2"},
        {Mul, u"1.5", u"-2", u"-3"},
        {Mul, u"0.1", u"0.1", u"0.01"},
        {Mul, u"123456789", u"987654321", u"121932631112635269"},
        {Mul, u"-0", u"5", u"0"},
        {Div, u"1", u"4", u"0.25"},
        {Div, u"-10", u"4", u"-2.5"},
        {Div, u"1", u"3", u"0." + Repeat(u'3', 63)},
        {Div, u"2", u"3", u"0." + Repeat(u'6', 62) + u"7"},
        {Div, u"100", u"0.01", u"10000"},
        {Div, u"0", u"7", u"0"},
        {Div, u"-1", u"-8", u"0.125"},
    };
    for (const auto& c : cases) {
        TBcd r;
        switch (c.op) {
            case Add: BcdAdd(B(c.a), B(c.b), r); break;
            case Sub: BcdSubtract(B(c.a), B(c.b), r); break;
            case Mul: BcdMultiply(B(c.a), B(c.b), r); break;
            case Div: BcdDivide(B(c.a), B(c.b), r); break;
        }
        EXPECT_EQ(S(r), c.result) << int(c.op) << " " << std::string(c.a.begin(), c.a.end());
        // A zero result must not report itself as negative, for example after -1 + 1 or -0 * 5.
        EXPECT_FALSE(IsBcdNegative(r) && BcdCompare(r, NullBcd) == 0);
    }
}

TEST(BcdTest, ArithmeticErrors) {
    // All four operations below throw, and r must still be 1 at the end, so a result is stored
    // only on success.
    TBcd r = B(u"1");
    EXPECT_THROW(BcdDivide(B(u"1"), B(u"0.000"), r), EZeroDivide);
    EXPECT_THROW(BcdAdd(B(Repeat(u'9', 64)), B(u"1"), r), EBcdOverflowException);
    // 10^40 times 10^30 is 10^70, which has 71 digits. The division below reaches 10^65 through a
    // small divisor.
    EXPECT_THROW(BcdMultiply(B(u"1" + Repeat(u'0', 40)), B(u"1" + Repeat(u'0', 30)), r), EBcdOverflowException);
    EXPECT_THROW(BcdDivide(B(u"1" + Repeat(u'0', 60)), B(u"0.00001"), r), EBcdOverflowException);
    EXPECT_EQ(S(r), u"1");
}

TEST(BcdTest, FloatFormatsOnTheExactValue) {
    // The 2 is the number of places for ffFixed and ffNumber, which pad as well as round: zero
    // prints as 0.00. Only ffNumber inserts the thousand separator.
    EXPECT_EQ(BcdToStrF(B(u"123.456"), ffFixed, 18, 2, Dot()), u"123.46");
    EXPECT_EQ(BcdToStrF(B(u"1234567.891"), ffNumber, 18, 2, Dot()), u"1,234,567.89");
    EXPECT_EQ(BcdToStrF(B(u"-0.5"), ffGeneral, 15, 0, Comma()), u"-0,5");
    EXPECT_EQ(BcdToStrF(B(u"0"), ffFixed, 18, 2, Dot()), u"0.00");
}

}  // namespace
