/*
 * Pins the conversions of TNetNumber between the NUMBER byte form and text, 64-bit integers and
 * doubles, along with its ordering. Fixed tables give exact bytes, then seeded random values go
 * through FromInt, FromReal or Parse and back, and must return unchanged or rounded to 15 digits.
 * The writers agree on one byte form for a value, so the tests compare byte vectors directly;
 * reading is looser and takes a negative without its terminator. Malformed or oversized input has
 * to raise an exception, while a real too small for NUMBER becomes zero.
 */
#include "dataaccess/oranet/NetNumber.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

TFormatSettings Dot() {
    TFormatSettings s;
    s.DecimalSeparator = u'.';
    return s;
}

TFormatSettings Comma() {
    TFormatSettings s;
    s.DecimalSeparator = u',';
    return s;
}

AnsiString Text(const TBytes& v) { return TNetNumber::ToString(v, Dot()); }
TBytes Parse(const AnsiString& t) { return TNetNumber::Parse(t, Dot()); }

struct FormCase {
    std::string text;
    TBytes bytes;
};

// A number is an exponent byte followed by base-100 digits. Positive ones store 0xC1 plus the
// power of 100, then each digit plus 1: 123.45 is 1, 23, 45 with power 1, so C2 02 18 2E. Negative
// ones store 0x3E minus the power, then 101 minus each digit and the terminator 66: -123 gives 3D
// 64 4E 66. Zero digits at the end are dropped, which is why 100 takes as few bytes as 1.
const FormCase Forms[] = {
    {"0", {0x80}},
    {"1", {0xC1, 0x02}},
    {"100", {0xC2, 0x02}},
    {"123", {0xC2, 0x02, 0x18}},
    {"1000", {0xC2, 0x0B}},
    {"123.45", {0xC2, 0x02, 0x18, 0x2E}},
    {"0.05", {0xC0, 0x06}},
    {"0.5", {0xC0, 0x33}},
    {"0.0001", {0xBF, 0x02}},
    {"-1", {0x3E, 0x64, 0x66}},
    {"-123", {0x3D, 0x64, 0x4E, 0x66}},
    {"-0.05", {0x3F, 0x60, 0x66}},
    {"9223372036854775807", {0xCA, 0x0A, 0x17, 0x22, 0x49, 0x04, 0x45, 0x37, 0x4E, 0x3B, 0x08}},
    // A negative of 20 base-100 digits fills the 21 bytes and has no terminator.
    {"-1111111111111111111111111111111111111111",
     {0x2B, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A,
      0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}},
    // Extremes of the exponent: 1E-130 and -1E-130.
    {"0." + std::string(129, '0') + "1", {0x80, 0x02}},
    {"-0." + std::string(129, '0') + "1", {0x7F, 0x64, 0x66}},
};

TEST(NetNumberForms, TextAndBytesBothWays) {
    for (const auto& c : Forms) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(c.text), c.bytes);
        EXPECT_EQ(Text(c.bytes), c.text);
    }
}

TEST(NetNumberForms, IntegersBothWays) {
    // The smallest Int64 has no positive counterpart, so negating it in 64 bits would overflow.
    // Its 10 base-100 digits with exponent and terminator make 12 bytes.
    const std::pair<Int64, TBytes> cases[] = {
        {0, {0x80}},
        {1, {0xC1, 0x02}},
        {100, {0xC2, 0x02}},
        {1000, {0xC2, 0x0B}},
        {-1, {0x3E, 0x64, 0x66}},
        {std::numeric_limits<Int64>::min(),
         {0x35, 0x5C, 0x4F, 0x44, 0x1D, 0x62, 0x21, 0x2F, 0x18, 0x2B, 0x5D, 0x66}},
    };
    for (const auto& [value, bytes] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(TNetNumber::FromInt(value), bytes);
        EXPECT_EQ(TNetNumber::ToInt(bytes), value);
    }
}

TEST(NetNumberForms, RealsAndInfinities) {
    EXPECT_EQ(TNetNumber::FromReal(0.0), TBytes{0x80});
    EXPECT_EQ(TNetNumber::FromReal(-0.0), TBytes{0x80});
    EXPECT_EQ(TNetNumber::FromReal(123.45), (TBytes{0xC2, 0x02, 0x18, 0x2E}));
    EXPECT_EQ(TNetNumber::FromReal(0.05), (TBytes{0xC0, 0x06}));
    // Reals are kept to 15 significant digits, so 0.1 + 0.2, which as a double is
    // 0.30000000000000004, is stored as plain 0.3.
    EXPECT_EQ(Text(TNetNumber::FromReal(1.0 / 3)), "0.333333333333333");
    EXPECT_EQ(Text(TNetNumber::FromReal(-2.0 / 3)), "-0.666666666666667");
    EXPECT_EQ(Text(TNetNumber::FromReal(0.1 + 0.2)), "0.3");
    EXPECT_EQ(TNetNumber::FromReal(HUGE_VAL), (TBytes{0xFF, 0x65}));
    EXPECT_EQ(TNetNumber::FromReal(-HUGE_VAL), TBytes{0x00});
    EXPECT_EQ(TNetNumber::ToReal(TBytes{0xFF, 0x65}), HUGE_VAL);
    EXPECT_EQ(TNetNumber::ToReal(TBytes{0x00}), -HUGE_VAL);
    EXPECT_EQ(TNetNumber::ToReal(TBytes{0x80}), 0.0);
    EXPECT_EQ(TNetNumber::ToReal(TBytes{0xC2, 0x02, 0x18, 0x2E}), 123.45);
    // Below the smallest NUMBER a real becomes zero; 1E-130 itself is kept.
    EXPECT_EQ(TNetNumber::FromReal(1e-131), TBytes{0x80});
    EXPECT_EQ(TNetNumber::FromReal(1e-130), (TBytes{0x80, 0x02}));
    EXPECT_EQ(TNetNumber::ToReal(TBytes{0x80, 0x02}), 1e-130);
    EXPECT_EQ(Text(TNetNumber::FromReal(9.99999999999999e125)).size(), 126u);
}

TEST(NetNumberForms, ZeroFormsAndOrder) {
    const TBytes zero{0x80}, posInf{0xFF, 0x65}, negInf{0x00};
    // IsZeroForm answers true for both infinities as well, so it cannot serve as a test for zero
    // alone. The first byte does not decide it: 80 by itself is zero, but 80 02 is 1E-130.
    EXPECT_TRUE(TNetNumber::IsZeroForm(zero));
    EXPECT_TRUE(TNetNumber::IsZeroForm(posInf));
    EXPECT_TRUE(TNetNumber::IsZeroForm(negInf));
    EXPECT_FALSE(TNetNumber::IsZeroForm(TBytes{0xC1, 0x02}));
    EXPECT_FALSE(TNetNumber::IsZeroForm(TBytes{0x80, 0x02}));

    // Ascending: each compares below every later one and equal to itself.
    const std::vector<TBytes> ascending = {
        negInf, Parse("-1000"), Parse("-123.45"), Parse("-123.4"), Parse("-1"), Parse("-0.05"), zero,
        Parse("0.05"), Parse("1"), Parse("123.4"), Parse("123.45"), Parse("1000"), posInf};
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            SCOPED_TRACE(testing::Message() << i << " vs " << j);
            EXPECT_EQ(TNetNumber::Compare(ascending[i], ascending[j]), i < j ? -1 : i > j ? 1 : 0);
        }
    }
    // A negative without the terminator reads like one with it.
    EXPECT_EQ(TNetNumber::Compare(TBytes{0x3E, 0x64}, TBytes{0x3E, 0x64, 0x66}), 0);
    EXPECT_EQ(TNetNumber::ToInt(TBytes{0x3E, 0x64}), -1);
}

TEST(NetNumberConversions, IntegerTruncatesAndRefusesWhatDoesNotFit) {
    // The fraction is cut toward zero, so -7.9 gives -7 where a floor would give -8.
    EXPECT_EQ(TNetNumber::ToInt(Parse("-7.9")), -7);
    EXPECT_EQ(TNetNumber::ToInt(Parse("7.9")), 7);
    EXPECT_EQ(TNetNumber::ToInt(Parse("0.99")), 0);
    EXPECT_EQ(TNetNumber::ToInt(Parse("9223372036854775807")), std::numeric_limits<Int64>::max());
    EXPECT_EQ(TNetNumber::ToInt(Parse("-9223372036854775808")), std::numeric_limits<Int64>::min());
    for (const char* big : {"9223372036854775808", "-9223372036854775809", "100000000000000000000",
                            "1000000000000000000000000000000000000000"}) {
        SCOPED_TRACE(big);
        EXPECT_THROW(TNetNumber::ToInt(Parse(big)), EConvertError);
    }
    EXPECT_THROW(TNetNumber::ToInt(TBytes{0xFF, 0x65}), EConvertError);
    EXPECT_THROW(TNetNumber::ToInt(TBytes{0x00}), EConvertError);
}

TEST(NetNumberConversions, RealsThatNumberCannotHoldAreRefused) {
    // A finite real that is too large is an error and must not turn into the infinity bytes, which
    // FromReal gives for a real that is infinite already.
    EXPECT_THROW(TNetNumber::FromReal(std::numeric_limits<Double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(TNetNumber::FromReal(1e126), EConvertError);
    EXPECT_THROW(TNetNumber::FromReal(-1e200), EConvertError);
    EXPECT_THROW(TNetNumber::FromReal(std::numeric_limits<Double>::max()), EConvertError);
    // Rounding to 15 digits carries past the top of the range.
    EXPECT_THROW(TNetNumber::FromReal(9.999999999999999e125), EConvertError);
    EXPECT_THROW(TNetNumber::ToString(TBytes{0xFF, 0x65}, Dot()), EConvertError);
    EXPECT_THROW(TNetNumber::ToString(TBytes{0x00}, Dot()), EConvertError);
}

TEST(NetNumberParse, LocaleSeparatorBlanksAndZeros) {
    EXPECT_EQ(TNetNumber::Parse("1,5", Comma()), (TBytes{0xC1, 0x02, 0x33}));
    EXPECT_EQ(TNetNumber::ToString(TBytes{0xC1, 0x02, 0x33}, Comma()), "1,5");
    // Zeros at the end do not count towards the digit limit, so a 1 with fifty zeros is accepted:
    // it is one digit and an exponent. Zeros that carry nothing vanish from the output, and so
    // does the sign of -0.
    const std::pair<const char*, const char*> cases[] = {
        {"  +42  ", "42"}, {"-0", "0"}, {"000", "0"}, {"0.000", "0"}, {".5", "0.5"},
        {"5.", "5"},       {"-.5", "-0.5"}, {"1.5e+10", "15000000000"}, {"-25E-3", "-0.025"}, {"0.01e2", "1"}, {"007.700", "7.7"}, {"1" "0000000000" "0000000000" "0000000000" "0000000000" "0000000000", "1" "0000000000" "0000000000" "0000000000" "0000000000" "0000000000"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(Text(Parse(in)), out);
    }
}

TEST(NetNumberParse, InvalidTextRaisesTheMessage) {
    // Forty sevens make 20 base-100 digits, the most that is accepted. A 41st digit needs one
    // more, and so does the text that starts with 0.0: its pairs are 07, 77 and so on, 42 places
    // for 41 sevens.
    const std::string forty(40, '7');
    EXPECT_EQ(Text(Parse(forty)), forty);
    EXPECT_EQ(Text(Parse("0." + forty)), "0." + forty);
    const std::string bad[] = {
        "",          " ",    "-",    "+",     ".",       "1.5.", "1..5", "1,5", "1e", "1e+", "e5", "1e5x", "abc", "--1",
        "1 2",       "0x10", "1-",   "\t1",   forty + "1", "0.0" + forty + "7",
        // Beyond the exponent range, in both directions.
        "1" + std::string(126, '0'), "0." + std::string(130, '0') + "1",
    };
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        try {
            Parse(text);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            // The message quotes the text as it was given, blanks included, and not a trimmed
            // copy.
            EXPECT_EQ(e.Message(), u"'" + String(text.begin(), text.end()) + u"' is not a valid Oracle Number value");
        }
    }
    // An exponent moves the separator; beyond the range it is refused like any other text.
    EXPECT_THROW(Parse("1e126"), Exception);
    // Text below the range is refused, while FromReal turns the same 1e-131 into zero.
    EXPECT_THROW(Parse("1e-131"), Exception);
    // Under a comma locale the dot is no separator.
    EXPECT_THROW(TNetNumber::Parse("1.5", Comma()), Exception);
}

TEST(NetNumberForms, MalformedBytesAreRefused) {
    const TBytes bad[] = {
        {},                                   // no bytes at all
        TBytes(22, 0xC1),                     // longer than a NUMBER
        {0xC1},                               // exponent without digits
        {0x3E},                               // negative exponent without digits
        {0x3E, 0x66},                         // terminator without digits
        {0xC1, 0x00},                         // digit byte below 1
        {0xC1, 0x66},                         // digit byte above 100
        {0x3E, 0x01, 0x66},                   // negative digit byte below 2
        {0xC1, 0x01, 0x02},                   // leading zero digit
        {0x3E, 0x65, 0x66},                   // negative leading zero digit
        {0x7A},                               // lone byte other than 80 and 00
        {0x3E, 0x64, 0x66, 0x66},             // terminator in the middle
    };
    // Each of the four readers has to refuse the bytes for itself. Compare gets a valid zero as
    // its other operand, so the exception has to come from the malformed one.
    for (const auto& v : bad) {
        SCOPED_TRACE(testing::PrintToString(v));
        EXPECT_THROW(TNetNumber::ToReal(v), EConvertError);
        EXPECT_THROW(TNetNumber::ToInt(v), EConvertError);
        EXPECT_THROW(TNetNumber::ToString(v, Dot()), EConvertError);
        EXPECT_THROW(TNetNumber::Compare(v, TBytes{0x80}), EConvertError);
    }
}

TEST(NetNumberRoundTrips, RandomIntegers) {
    std::mt19937_64 rng(20240611);
    for (int i = 0; i < 5000; ++i) {
        // The shift by 0 to 63 bits spreads the magnitudes; without it almost all values would
        // have 18 or 19 digits. It keeps the sign, so small negatives occur too.
        Int64 v = static_cast<Int64>(rng()) >> (rng() % 64);
        SCOPED_TRACE(v);
        TBytes b = TNetNumber::FromInt(v);
        ASSERT_EQ(TNetNumber::ToInt(b), v);
        ASSERT_EQ(Text(b), std::to_string(v));
        ASSERT_EQ(Parse(std::to_string(v)), b);
        ASSERT_EQ(TNetNumber::ToReal(b), static_cast<Double>(v));
    }
}

// A real read back is the decimal value correctly rounded, whether its digits and power of ten
// fit a double exactly or not: both sides of that line, and random values around it.
TEST(NetNumberRoundTrips, RealsAreCorrectlyRounded) {
    // from_chars gives the double nearest to the text and serves as the reference. Among the
    // edges, 9007199254740993 is 2^53 + 1, which no double holds, and must become
    // 9007199254740992. 1e22 is the largest power of ten that a double holds exactly, and 1e23
    // lies just past it.
    auto expected = [](const std::string& text) {
        Double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        return v;
    };
    const std::vector<std::string> edges = {
        "9007199254740992",  "9007199254740993",  "-9007199254740993", "9007199254740994",
        "1e22",              "1e23",              "12e21",             "12e22",
        "1e-22",             "1e-23",             "-123456789e-20",    "99999999999999.99",
        "0.1",               "0.3",               "-2.5e-21",          "4503599627370497e-22",
        "1234567890123456",  "12345678901234567", "0.000001234567",    "7e-24",
    };
    for (const std::string& text : edges) {
        SCOPED_TRACE(text);
        ASSERT_EQ(TNetNumber::ToReal(Parse(text)), expected(text));
    }
    std::mt19937_64 rng(347);
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + int(rng() % 18);
        std::string text = rng() % 2 ? "-" : "";
        // The first digit is never 0, so the text really has the drawn number of significant
        // places, up to 18, which is more than a double can keep.
        for (int k = 0; k < digits; ++k) text += char('0' + (k == 0 ? 1 + rng() % 9 : rng() % 10));
        text += "e" + std::to_string(int(rng() % 61) - 30);
        SCOPED_TRACE(text);
        ASSERT_EQ(TNetNumber::ToReal(Parse(text)), expected(text));
    }
}

TEST(NetNumberRoundTrips, RandomReals) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<Double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-129, 125);
    for (int i = 0; i < 5000; ++i) {
        Double v = mantissa(rng) * std::pow(10.0, exponent(rng)) * (rng() % 2 ? -1 : 1);
        SCOPED_TRACE(v);
        TBytes b = TNetNumber::FromReal(v);
        // Reading back gives the value rounded to 15 significant digits.
        char text[40];
        // Precision 14 in scientific form means one digit before the point and 14 after it, the 15
        // that FromReal keeps.
        auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 14).ptr;
        Double rounded = 0;
        std::from_chars(text, end, rounded);
        ASSERT_EQ(TNetNumber::ToReal(b), rounded);
        // Text and bytes agree both ways.
        AnsiString t = Text(b);
        ASSERT_EQ(Parse(t), b);
        ASSERT_EQ(TNetNumber::FromReal(std::stod(t)), b);
    }
}

TEST(NetNumberRoundTrips, RandomDecimalTextsAndOrder) {
    std::mt19937_64 rng(99);
    auto randomText = [&] {
        std::string s = rng() % 2 ? "-" : "";
        // At most 20 base-100 digits once aligned on the separator.
        int intDigits = static_cast<int>(rng() % 21);
        // Whole digits take up full pairs, and the fraction gets what is left of 40 places. Five
        // whole digits need 3 pairs, or 6 places, so the fraction has at most 34 digits: 3 + 17 =
        // 20 base-100 digits.
        int fracDigits = static_cast<int>(rng() % (41 - 2 * ((intDigits + 1) / 2)));
        if (intDigits == 0) s += '0';
        for (int k = 0; k < intDigits; ++k) s += static_cast<char>('0' + (k == 0 ? 1 + rng() % 9 : rng() % 10));
        if (fracDigits) {
            s += '.';
            // The last fraction digit is never 0, nor is the first of the whole digits, so the
            // text is already in the form ToString writes and can be compared as it is.
            for (int k = 0; k < fracDigits; ++k) s += static_cast<char>('0' + (k == fracDigits - 1 ? 1 + rng() % 9 : rng() % 10));
        }
        if (s == "-0") s = "0";
        return s;
    };
    for (int i = 0; i < 3000; ++i) {
        std::string a = randomText(), b = randomText();
        SCOPED_TRACE(a + " vs " + b);
        TBytes x = Parse(a), y = Parse(b);
        ASSERT_EQ(Text(x), a);
        Double dx = std::stod(a), dy = std::stod(b);
        // Two texts may differ beyond what a double can tell apart; the doubles then give no order
        // to check against.
        if (dx != dy) {
            ASSERT_EQ(TNetNumber::Compare(x, y), dx < dy ? -1 : 1);
        }
        ASSERT_EQ(TNetNumber::Compare(x, x), 0);
    }
}

}  // namespace
