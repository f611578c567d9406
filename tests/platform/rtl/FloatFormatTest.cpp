/*
 * Pins down how floating-point and currency values become text, how text is read back, and which
 * decimal digits the conversion starts from. Most tests are tables run under two settings: En with
 * a decimal point and Es with a decimal comma. Printing, parsing and digit extraction round by
 * different rules, so an expected value from one table can't be carried over to another. One test
 * swaps the process-wide settings and puts them back, which matters because a few calls pass no
 * settings at all.
 */
#include "platform/rtl/FloatFormat.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include "tests/platform/rtl/FormatTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(FloatToStrTest, FifteenSignificantDigitsInGeneralForm) {
    const double inf = std::numeric_limits<double>::infinity();
    // Fifteen digits hide binary noise: 0.1 + 0.2 is slightly above 0.3 but prints as 0.3. Plain
    // form lasts up to fifteen integer digits, so 1e14 is written out and 1e15 gets an exponent.
    // At the small end 0.0001 is still plain and 1e-5 is not. Negative zero loses its sign.
    struct Case {
        Extended value;
        const char16_t* en;
        const char16_t* es;
    } cases[] = {
        {0.1 + 0.2, u"0.3", u"0,3"},
        {1e15, u"1E15", u"1E15"},
        {1e14, u"100000000000000", u"100000000000000"},
        {999999999999999.0, u"999999999999999", u"999999999999999"},
        {1e-5, u"1E-5", u"1E-5"},
        {1.5e-5, u"1.5E-5", u"1,5E-5"},
        {0.0001, u"0.0001", u"0,0001"},
        {123456789012345678.0, u"1.23456789012346E17", u"1,23456789012346E17"},
        {-1234.5, u"-1234.5", u"-1234,5"},
        {100, u"100", u"100"},
        {0, u"0", u"0"},
        {-0.0, u"0", u"0"},
        {2.0 / 3.0, u"0.666666666666667", u"0,666666666666667"},
        {1e300, u"1E300", u"1E300"},
        {inf, u"INF", u"INF"},
        {-inf, u"-INF", u"-INF"},
        {std::numeric_limits<double>::quiet_NaN(), u"NAN", u"NAN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U8(FloatToStr(c.value, En)), U8(c.en));
        EXPECT_EQ(U8(FloatToStr(c.value, Es)), U8(c.es));
    }
}

TEST(FloatToStrTest, FloatToStrFFormats) {
    struct Case {
        Extended value;
        TFloatFormat format;
        // Counts significant digits. In the fixed row with precision 3 and four decimals, 1.23456
        // is cut to 1.23 and then padded to 1.2300. When the integer part needs more digits than
        // this, as with 1e20 at 15, the exponent form takes over.
        Integer precision;
        // The meaning depends on the format: for ffGeneral and ffExponent it is the least number
        // of exponent digits, so 2 turns E3 into E03; for the fixed, number and currency formats
        // it is the number of decimals.
        Integer digits;
        const char16_t* en;
    } cases[] = {
        {1234.5678, ffGeneral, 6, 0, u"1234.57"},
        {1234.5678, ffGeneral, 3, 0, u"1.23E3"},
        {1234.5678, ffGeneral, 3, 2, u"1.23E03"},
        {1234.5678, ffExponent, 4, 2, u"1.235E+03"},
        {0.00012, ffExponent, 3, 0, u"1.20E-4"},
        {0, ffExponent, 3, 3, u"0.00E+000"},
        {1234.5678, ffFixed, 15, 2, u"1234.57"},
        {1234.5678, ffFixed, 15, 0, u"1235"},
        {0.125, ffFixed, 15, 2, u"0.13"},      // half away from zero on the decimal digits
        {-0.125, ffFixed, 15, 2, u"-0.13"},
        {2.5, ffFixed, 15, 0, u"3"},
        {1.005, ffFixed, 15, 2, u"1.00"},     // 1.00499999… in binary
        {-0.001, ffFixed, 15, 2, u"0.00"},    // rounds to zero: no sign
        {1.23456, ffFixed, 3, 4, u"1.2300"},  // precision caps the significant digits
        {1e20, ffFixed, 15, 2, u"1.00000000000000E+20"},
        {1234567.891, ffNumber, 15, 2, u"1,234,567.89"},
        {-999.995, ffNumber, 15, 2, u"-1,000.00"},
        {1234.5, ffCurrency, 15, 2, u"$1,234.50"},
        {-1234.5, ffCurrency, 15, 2, u"($1,234.50)"},
    };
    // The 1.005 row demands a single rounding step: going to fifteen digits first would give
    // 1.00500000000000 and then 1.01. In the -999.995 row the carry runs through all the nines, so
    // grouping has to come after rounding.
    for (const Case& c : cases)
        EXPECT_EQ(U8(FloatToStrF(c.value, c.format, c.precision, c.digits, En)), U8(c.en))
            << static_cast<double>(c.value) << " format " << int(c.format);
}

TEST(FloatToStrTest, CurrencyPlacementFollowsTheSettings) {
    EXPECT_EQ(U8(FloatToStrF(1234.5, ffCurrency, 15, 2, Es)), "1.234,50 €");
    EXPECT_EQ(U8(FloatToStrF(-1234.5, ffCurrency, 15, 2, Es)), "-1.234,50 €");
    TFormatSettings s = En;
    // The position in this list is the NegCurrFormat value, so the order matters. Entries 8 to 15
    // are the ones with a space between the amount and the symbol.
    const char* negatives[] = {"($1.50)", "-$1.50", "$-1.50", "$1.50-", "(1.50$)", "-1.50$", "1.50-$", "1.50$-",
                               "-1.50 $", "-$ 1.50", "1.50 $-", "$ 1.50-", "$ -1.50", "1.50- $", "($ 1.50)", "(1.50 $)"};
    for (Byte i = 0; i < 16; ++i) {
        s.NegCurrFormat = i;
        EXPECT_EQ(U8(FloatToStrF(-1.5, ffCurrency, 15, 2, s)), negatives[i]) << int(i);
    }
    const char* positives[] = {"$1.50", "1.50$", "$ 1.50", "1.50 $"};
    for (Byte i = 0; i < 4; ++i) {
        s.CurrencyFormat = i;
        EXPECT_EQ(U8(FloatToStrF(1.5, ffCurrency, 15, 2, s)), positives[i]) << int(i);
    }
}

TEST(FormatFloatTest, Pictures) {
    struct Case {
        // Sections are split by semicolons for positive, negative and zero, and the choice is made
        // after rounding: -0.001 under ",0.##;(,0.##)" prints "0" without parentheses. A 0 forces
        // a digit and a # does not, so 0.5 under "#.##" has no leading zero. A comma turns on
        // grouping however many places the picture has. Literals between digits stay in place,
        // with digits filled from the right: 1234 under "00-00" gives "12-34".
        const char16_t* picture;
        // The integer places of an exponent picture set the scale: -12345 under "00.0E+0" becomes
        // -12.3E+3. "E+" writes a plus sign, "E-" leaves it out. Infinity ignores the picture, and
        // 1e20 falls back to the general form.
        Extended value;
        const char16_t* es;
        const char16_t* en;
    } cases[] = {
        {u"###,###,##0.00", 1234567.891, u"1.234.567,89", u"1,234,567.89"},
        {u"###,###,##0.00", 0, u"0,00", u"0.00"},
        {u"###,###,##0.00", -5, u"-5,00", u"-5.00"},
        {u"###,###,##0.00", 0.125, u"0,13", u"0.13"},
        {u"###,###,##0.00", 2.5, u"2,50", u"2.50"},
        {u"###,###,##0.00", -0.004, u"0,00", u"0.00"},
        {u"###,###,##0.00", 123, u"123,00", u"123.00"},
        {u"###,###,##0.00", 1234567890123.0, u"1.234.567.890.123,00", u"1,234,567,890,123.00"},
        {u",0.##;(,0.##)", 1234.5, u"1.234,5", u"1,234.5"},
        {u",0.##;(,0.##)", -1234.5, u"(1.234,5)", u"(1,234.5)"},
        {u",0.##;(,0.##)", 0, u"0", u"0"},
        {u",0.##;(,0.##)", -0.001, u"0", u"0"},
        {u",0.##;(,0.##)", 0.125, u"0,13", u"0.13"},
        {u",0.##;(,0.##)", 1000000, u"1.000.000", u"1,000,000"},
        {u"0", 2.5, u"3", u"3"},
        {u"0", -2.5, u"-3", u"-3"},
        {u"0", 0.5, u"1", u"1"},
        {u"0.00", 1.005, u"1,00", u"1.00"},
        {u"#.##", 0.5, u",5", u".5"},
        {u"#.##", 1, u"1", u"1"},
        {u"#", 0, u"", u""},
        {u"000", 7, u"007", u"007"},
        {u"00-00", 1234, u"12-34", u"12-34"},
        {u"0.00;-0.00;'cero'", 0, u"cero", u"cero"},
        {u"0.00;-0.00;'cero'", -0.001, u"cero", u"cero"},  // rounds to zero: zero section
        {u"0.00;;\"nada\"", -3, u"-3,00", u"-3.00"},          // empty negative section
        {u"0.00 'EUR'", 3.5, u"3,50 EUR", u"3.50 EUR"},
        {u"'#'0", 5, u"#5", u"#5"},
        {u"0.00E+00", 12345, u"1,23E+04", u"1.23E+04"},
        {u"0.00E-00", 12345, u"1,23E04", u"1.23E04"},
        {u"0.00e+0", 0.00012345, u"1,23e-4", u"1.23e-4"},
        {u"00.0E+0", -12345, u"-12,3E+3", u"-12.3E+3"},
        {u"0.0E+00", 0, u"0,0E+00", u"0.0E+00"},
        {u"", 1234.5, u"1234,5", u"1234.5"},
        {u"0.00", std::numeric_limits<double>::infinity(), u"INF", u"INF"},
        {u"0.00", 1e20, u"1E20", u"1E20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U8(FormatFloat(c.picture, c.value, Es)), U8(c.es)) << U8(c.picture) << " " << double(c.value);
        EXPECT_EQ(U8(FormatFloat(c.picture, c.value, En)), U8(c.en)) << U8(c.picture) << " " << double(c.value);
    }
}

TEST(FormatFloatTest, UsesTheProcessSettingsByDefault) {
    // FormatSettings() gives access to the one object the whole process shares, hence the copy. It
    // is put back before the check, since later calls without settings expect a decimal point.
    TFormatSettings saved = FormatSettings();
    FormatSettings() = Es;
    String text = FormatFloat(u"#,##0.00", 1234.5);
    FormatSettings() = saved;
    EXPECT_EQ(U8(text), "1.234,50");
}

TEST(CurrencyTextTest, CurrToStrAndFormatCurrAreExact) {
    // The largest value has nineteen digits, more than a double can hold, so the text must come
    // from the integer itself and not pass through floating point.
    Currency big = Currency::MaxValue();
    struct Case {
        // Raw values count ten-thousandths, so 12345678 is 1234.5678. Raw -5 is -0.0005, a tie at
        // three decimals that goes away from zero to -0.001; raw -4 rounds to zero and drops its
        // sign. The magnitude of the smallest value does not fit in Int64, so it can't simply be
        // negated before printing.
        Currency value;
        const char16_t* str;
        const char16_t* picture;
        const char16_t* formatted;
    } cases[] = {
        {Currency::FromRaw(12345678), u"1234,5678", u"#,##0.00", u"1.234,57"},
        {Currency::FromRaw(-5), u"-0,0005", u"0.000", u"-0,001"},  // half away from zero
        {Currency::FromRaw(-4), u"-0,0004", u"0.000", u"0,000"},
        {Currency::FromRaw(125), u"0,0125", u"0.000", u"0,013"},
        {big, u"922337203685477,5807", u"#,##0.00", u"922.337.203.685.477,58"},
        {Currency::MinValue(), u"-922337203685477,5808", u"0", u"-922337203685478"},
        {Currency(0), u"0", u"0.00;(0.00);'-'", u"-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U8(CurrToStr(c.value, Es)), U8(c.str));
        EXPECT_EQ(U8(FormatCurr(c.picture, c.value, Es)), U8(c.formatted));
    }
    // There is no precision argument here; the number is the count of decimals. ffGeneral ignores
    // it, as the last of these checks shows.
    EXPECT_EQ(U8(CurrToStrF(Currency(1234.5), ffCurrency, 2, Es)), "1.234,50 €");
    EXPECT_EQ(U8(CurrToStrF(Currency(-1234.5), ffCurrency, 2, En)), "($1,234.50)");
    EXPECT_EQ(U8(CurrToStrF(Currency::FromRaw(12345), ffFixed, 2, En)), "1.23");
    EXPECT_EQ(U8(CurrToStrF(Currency::FromRaw(12355), ffFixed, 3, En)), "1.236");
    EXPECT_EQ(U8(CurrToStrF(Currency::FromRaw(12345678), ffNumber, 0, En)), "1,235");
    EXPECT_EQ(U8(CurrToStrF(Currency::FromRaw(10000), ffGeneral, 0, En)), "1");
}

TEST(StrToFloatTest, AcceptsTheSettingsNumberForm) {
    struct Case {
        const char16_t* text;
        // NAN marks text that must be refused, so this table can't hold a row whose parsed value
        // is itself NAN; the next test covers that.
        double es;  // NAN: not valid
        double en;
    } cases[] = {
        {u"1,5", 1.5, NAN},
        {u"1.5", NAN, 1.5},
        {u"  -12,25e2 ", -1225, NAN},
        {u"+3", 3, 3},
        {u",5", 0.5, NAN},
        {u"5,", 5, NAN},
        {u"1E3", 1000, 1000},
        {u"1e-3", 0.001, 0.001},
        {u"0.1", NAN, 0.1},
        {u"1.000,5", NAN, NAN},  // no thousand separators
        {u"", NAN, NAN},
        {u" ", NAN, NAN},
        {u"-", NAN, NAN},
        {u"1e", NAN, NAN},
        {u"1e+", NAN, NAN},
        {u"abc", NAN, NAN},
        {u"12abc", NAN, NAN},
        {u"1 2", NAN, NAN},
        {u"1e999", NAN, NAN},      // beyond double's range
        {u"1e-999", 0, 0},         // below it: zero
    };
    for (const Case& c : cases) {
        double v = 0;
        // The same text is tried under both settings, because the other decimal separator must be
        // refused, not skipped: reading "1.5" under Es as 15 would be a silent error.
        bool ok = TryStrToFloat(c.text, v, Es);
        EXPECT_EQ(ok, !std::isnan(c.es)) << U8(c.text);
        if (ok) {
            EXPECT_EQ(v, c.es) << U8(c.text);
        }
        ok = TryStrToFloat(c.text, v, En);
        EXPECT_EQ(ok, !std::isnan(c.en)) << U8(c.text);
        if (ok) {
            EXPECT_EQ(v, c.en) << U8(c.text);
        }
    }
}

TEST(StrToFloatTest, RoundTripsAndSpecialValues) {
    // Each value has at most fifteen significant digits, which is what FloatToStr keeps. A value
    // such as 1.0 / 3.0 would lose digits on the way.
    for (double v : {0.1, 1e15, 1e-5, -1234.5678, 123456789012345.0}) {
        EXPECT_DOUBLE_EQ(static_cast<double>(StrToFloat(FloatToStr(v, Es), Es)), v);
    }
    double d = 0;
    EXPECT_TRUE(TryStrToFloat(u"INF", d, En));
    EXPECT_TRUE(std::isinf(d) && d > 0);
    EXPECT_TRUE(TryStrToFloat(u"-inf", d, En));
    EXPECT_TRUE(std::isinf(d) && d < 0);
    EXPECT_TRUE(TryStrToFloat(u"NAN", d, En));
    EXPECT_TRUE(std::isnan(d));
    // The output type sets the accepted range. 1e4000 is far beyond double, so this check needs an
    // Extended that is wider than double.
    Extended e = 0;
    EXPECT_TRUE(TryStrToFloat(u"1e4000", e, En));  // within extended range
    EXPECT_FALSE(TryStrToFloat(u"1e5000", e, En));
}

TEST(StrToFloatTest, ErrorsNameTheText) {
    try {
        StrToFloat(u"12,3x", Es);
        // Reached only if nothing was thrown; without it a call that accepted the text would pass
        // the test unnoticed.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(U8(e.Message()), "'12,3x' is not a valid floating point value");
    }
    EXPECT_THROW(StrToCurr(u"1.5", Es), EConvertError);
    // The Def forms return the given fallback where the plain forms throw.
    EXPECT_EQ(StrToFloatDef(u"x", 7.5, Es), 7.5);
    EXPECT_EQ(StrToCurrDef(u"x", Currency(2), Es), Currency(2));
}

TEST(StrToCurrTest, ExactConversionWithHalvesToEven) {
    struct Case {
        const char16_t* text;
        bool ok;
        // Ten-thousandths again, but parsing sends ties to the even neighbour, unlike printing:
        // "0,00005" is 0.5 and gives 0, "0,00015" is 1.5 and gives 2. In "0,000051" the digit
        // after the five breaks the tie, so it gives 1. The range is checked after rounding:
        // "922337203685477,58075" ends in a tie that rounds one past INT64_MAX and is refused. In
        // refused rows this column is just a filler.
        Int64 raw;
    } cases[] = {
        {u"1234,5678", true, 12345678},
        {u"0,00005", true, 0},              // half → even
        {u"0,00015", true, 2},              // half → even
        {u"0,000051", true, 1},
        {u"-0,00015", true, -2},
        {u"0,00004999", true, 0},
        {u"922337203685477,5807", true, INT64_MAX},
        {u"-922337203685477,5808", true, INT64_MIN},
        {u"922337203685477,5808", false, 0},
        {u"922337203685477,58075", false, 0},  // rounds beyond the range
        {u"1e14", true, 1000000000000000000},
        {u"1e15", false, 0},
        {u"12,5e-3", true, 125},
        {u"0,0000000000000000000000001", true, 0},
        {u"00000000000000000000000012", true, 120000},
        {u"1e-99999999", true, 0},
        {u"1e99999999", false, 0},
        {u"INF", false, 0},
        {u"1,2,3", false, 0},
    };
    for (const Case& c : cases) {
        Currency v;
        EXPECT_EQ(TryStrToCurr(c.text, v, Es), c.ok) << U8(c.text);
        if (c.ok) {
            EXPECT_EQ(v.Raw(), c.raw) << U8(c.text);
        }
    }
}

TEST(FloatToDecimalTest, DigitsAndExponent) {
    // The value reads as 0.Digits times ten to the Exponent: "12345" with 3 is 123.45. The last
    // two arguments limit significant digits and decimals, and 9999 leaves decimals practically
    // unlimited. The record is reused, so each call must overwrite what the one before left.
    TFloatRec r;
    // Eighteen digits show the binary value's noise; fifteen remove it.
    FloatToDecimal(r, 123.45, 18, 9999);
    EXPECT_EQ(r.Digits, "123450000000000003");
    FloatToDecimal(r, 123.45, 15, 9999);
    EXPECT_EQ(r.Digits, "12345");
    EXPECT_EQ(r.Exponent, 3);
    EXPECT_FALSE(r.Negative);
    // One decimal turns 0.05 into 0.1, which is digit "1" with exponent 0.
    FloatToDecimal(r, -0.05, 18, 1);
    EXPECT_EQ(r.Digits, "1");
    EXPECT_EQ(r.Exponent, 0);
    EXPECT_TRUE(r.Negative);
    // Two digits round 9.99 up to 10; the trailing zero is dropped and the carry raises the
    // exponent from 1 to 2.
    FloatToDecimal(r, 9.99, 2, 9999);
    EXPECT_EQ(r.Digits, "1");
    EXPECT_EQ(r.Exponent, 2);
    // Rounding to zero leaves no digits and clears the sign, which is why the printing tests show
    // no "-0.00".
    FloatToDecimal(r, -0.004, 18, 2);
    EXPECT_EQ(r.Digits, "");
    EXPECT_FALSE(r.Negative);
    FloatToDecimal(r, Currency::FromRaw(-12345), 19, 9999);
    EXPECT_EQ(r.Digits, "12345");
    EXPECT_EQ(r.Exponent, 1);
    EXPECT_TRUE(r.Negative);
    FloatToDecimal(r, -std::numeric_limits<double>::infinity(), 18, 0);
    // Infinity is recognised by this special exponent, and it keeps its sign.
    EXPECT_EQ(r.Exponent, FloatRecInfExponent);
    EXPECT_TRUE(r.Negative);
}

// Whole numbers and values with few binary fraction digits have their decimal digits read
// off exactly; at the edges of that (2^53, a ninth binary fraction digit, more than 18
// decimal digits) the digits must be the same as the general path's.
TEST(FloatToDecimalTest, ExactDigitsAtTheEdgesOfShortValues) {
    const struct {
        // Some literals are not the double they seem to be: 999999999999999999.0 is stored as
        // 10^18 and so yields the single digit "1". Past 2^53 doubles are two apart, so
        // 9007199254740994 is used and not the odd number before it. The last row is the smallest
        // positive double, where the exponent goes furthest down.
        double value;
        const char* digits;
        SmallInt exponent;
    } cases[] = {
        {3412.75, "341275", 4},
        {-0.25, "25", 0},
        {1000.0, "1", 4},
        {0.00390625, "390625", -2},                           // 2^-8
        {0.001953125, "1953125", -2},                         // 2^-9
        {9007199254740991.0, "9007199254740991", 16},         // 2^53 - 1
        {9007199254740994.0, "9007199254740994", 16},         // past 2^53
        {4503599627370495.5, "45035996273704955", 16},        // 2^52 - 1/2
        {123456789012.00390625, "123456789012003906", 12},    // 20 digits, rounded to 18
        {999999999999999999.0, "1", 19},                      // the double is 10^18
        {0.1, "100000000000000006", 0},
        {5e-324, "494065645841246544", -323},
    };
    for (const auto& c : cases) {
        TFloatRec r;
        FloatToDecimal(r, c.value, 18, 9999);
        EXPECT_EQ(r.Digits, c.digits) << c.digits;
        EXPECT_EQ(r.Exponent, c.exponent) << c.digits;
        EXPECT_EQ(r.Negative, c.value < 0) << c.digits;
    }
    // Seventeen digits are needed here, so the precision is 18; fifteen would not keep the final
    // .5. Neither this call nor the next passes settings, so both depend on the process-wide ones
    // having a decimal point.
    EXPECT_EQ(FloatToStrF(-4503599627370495.5, ffFixed, 18, 1), u"-4503599627370495.5");
    EXPECT_EQ(FloatToStr(3412.75), u"3412.75");
}

}  // namespace
