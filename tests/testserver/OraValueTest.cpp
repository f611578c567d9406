/*
 * Checks numbers, dates, number formats and values directly, without an engine or a session.
 * Numbers are parsed from text and mostly compared by their printed form, so one check covers both
 * the value and its printing. A number has two representations, a 64-bit count of millionths and a
 * wide form for what does not fit there, and many cases sit on the border between them. Dates and
 * timestamps go through format models in both directions or one. Expected failures run through
 * OraCode, which turns the thrown server error into a number to compare.
 */
#include "testserver/OraError.h"
#include "testserver/OraNumberFunctions.h"
#include "testserver/OraValue.h"

#include <gtest/gtest.h>

namespace {

// Returns 0 when the call succeeds, so a missing error shows as a mismatch of codes. Exceptions of
// other types pass through and fail the test.
int OraCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const EOraServerError& e) {
        return e.Code();
    }
    return 0;
}

TEST(OraNumberTest, ParsesAndPrintsAsTheServer) {
    // Printing drops the zero before the decimal point, trailing zeros and a plus sign, and
    // parsing allows blanks around the number: " -0.50 " comes back as -.5.
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {{"0", "0"},           {"3005.06", "3005.06"}, {" -0.50 ", "-.5"},        {"+12", "12"},
                 {"1e3", "1000"},      {"2.5E-2", ".025"},     {"0.0000004", ".0000004"}, {"0.0000005", ".0000005"},
                 {"-1234567.891", "-1234567.891"}, {".5", ".5"}};
    for (const Case& c : cases) EXPECT_EQ(OraNumber::Parse(c.text).ToString(), c.printed) << c.text;
    for (const char* bad : {"", "abc", "1.2.3", "12a", "--1", "1e"})
        EXPECT_EQ(OraCode([&] { OraNumber::Parse(bad); }), kOraInvalidNumber) << bad;
    EXPECT_EQ(OraCode([] { OraNumber::Parse("1e126"); }), kOraNumericOverflow);
    // Holds more nines than 38 digits can keep, so rounding carries it up to 1e126, the first
    // magnitude outside the range.
    EXPECT_EQ(OraCode([] { OraNumber::Parse("-9.999999999999999999999999999999999999999e125"); }), kOraNumericOverflow);
}

// The whole range and precision of the type: from 1e-130 to below 1e126, 38 digits, each
// printed as the server prints it, ordered by value and kept as a table cell.
TEST(OraNumberTest, EveryValueOfTheTypeIsKeptWhole) {
    struct Case {
        const char* text;
        const char* printed;
        // The form without an exponent and with a zero before the point, against the printed form:
        // -0.123 here would print as -.123. Null skips the comparison, though the plain text is
        // still parsed back below.
        const char* plain;
    } cases[] = {
        {"1e-130", "1E-130", nullptr},
        {"-1E-130", "-1E-130", nullptr},
        {"9.99e125", "9.99E+125", nullptr},
        {"-9.99e125", "-9.99E+125", nullptr},
        {"1e70", "1E+70", "10000000000000000000000000000000000000000000000000000000000000000000000"},
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678",
         "12345678901234567890123456789012345678"},
        {"-0.12345678901234567890123456789012345678", "-.12345678901234567890123456789012345678",
         "-0.12345678901234567890123456789012345678"},
        {"1.2345678901234567890123456789012345678E-100", "1.2345678901234567890123456789012345678E-100", nullptr},
        {"9223372036854.775808", "9223372036854.775808", "9223372036854.775808"},
        {"0.1234567", ".1234567", "0.1234567"},
        // Past the 38th digit: rounded half away from zero.
        {"123456789012345678901234567890123456785", "123456789012345678901234567890123456790", nullptr},
        {"0.99999999999999999999999999999999999999999", "1", "1"},
        // Below the smallest magnitude: zero.
        {"1e-131", "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const OraNumber n = OraNumber::Parse(c.text);
        EXPECT_EQ(n.ToString(), c.printed);
        if (c.plain) EXPECT_EQ(n.PlainText(), c.plain);
        // Both text forms must lead back to an equal number, so neither may lose a digit.
        EXPECT_EQ(OraNumber::Parse(n.PlainText()), n);
        EXPECT_EQ(OraNumber::Parse(n.ToString()), n);
        // Just the wide form has a cell encoding to check; it must come back as an equal number.
        if (n.IsWide()) {
            const std::string cell = n.WideCell();
            OraNumber back;
            // Stops here on failure, because back would then hold nothing worth comparing.
            ASSERT_TRUE(OraNumber::FromWideCell(cell.data(), cell.size(), back));
            EXPECT_EQ(back, n);
        }
    }
    // Neighbours are chosen to cross the border between the two forms: 9223372036854.775807 is the
    // largest 64-bit count of millionths, and the value after it no longer fits. Order must hold
    // across that step as well as across signs and zero.
    const char* ascending[] = {"-9.99e125", "-1e70", "-9223372036854.775808", "-1", "-1e-130", "0", "1e-130",
                               "0.0000001", "0.000001", "1", "9223372036854.775807", "9223372036854.775808",
                               "12345678901234567890123456789012345678", "1e70", "9.99e125"};
    for (size_t k = 1; k < std::size(ascending); ++k) {
        SCOPED_TRACE(std::string(ascending[k - 1]) + " < " + ascending[k]);
        EXPECT_LT(OraNumber::Parse(ascending[k - 1]), OraNumber::Parse(ascending[k]));
        EXPECT_GT(OraNumber::Parse(ascending[k]), OraNumber::Parse(ascending[k - 1]));
    }
    // The ordering key the translated statements sort numbers by orders them alike.
    const auto key = [](const char* text) {
        unsigned char bytes[kOraNumberKeyMax];
        const size_t size = OraNumberKey(OraNumber::Parse(text), bytes);
        // Built with an explicit size, so a zero byte in a key would not cut it short. String
        // comparison takes the bytes as unsigned and puts a key before a longer one that begins
        // with it.
        return std::string(reinterpret_cast<const char*>(bytes), size);
    };
    for (size_t k = 1; k < std::size(ascending); ++k) {
        SCOPED_TRACE(std::string("key of ") + ascending[k - 1] + " < key of " + ascending[k]);
        EXPECT_LT(key(ascending[k - 1]), key(ascending[k]));
    }
    // Digits of different length are the delicate part. Among positive numbers the shorter 5 comes
    // before 5.1, but among negative ones -5.1 must come before the shorter -5, so the plain rule
    // that a prefix sorts first would give the wrong order there.
    EXPECT_LT(key("-5"), key("-4.9"));
    EXPECT_LT(key("-5.1"), key("-5"));
    EXPECT_LT(key("5"), key("5.1"));
    // Equal numbers need equal keys however they were written.
    EXPECT_EQ(key("0.000001"), key("1e-6"));
    // Bytes that are not a number cell are reported by a false result and not by an exception.
    const std::string raw = "\xF7NUMz";
    OraNumber none;
    EXPECT_FALSE(OraNumber::FromWideCell(raw.data(), raw.size(), none));
}


TEST(OraNumberTest, ArithmeticIsExactDecimal) {
    // Neither amount is exact in binary, yet the sum must equal 3005.06 exactly, so FromDouble has
    // to settle on the short decimal value before adding.
    OraNumber sum = OraNumber::FromDouble(1000.02) + OraNumber::FromDouble(2005.04);
    EXPECT_EQ(sum, OraNumber::FromDouble(3005.06));
    EXPECT_EQ((OraNumber::Parse("0.1") + OraNumber::Parse("0.2")).ToString(), ".3");
    EXPECT_EQ((OraNumber::Parse("-10.5") * OraNumber::Parse("3")).ToString(), "-31.5");
    EXPECT_EQ((OraNumber::Parse("10") / OraNumber::Parse("4")).ToString(), "2.5");
    EXPECT_EQ(OraCode([] { OraNumber::Parse("1") / OraNumber(); }), kOraDivisorZero);
    EXPECT_EQ(OraCode([] { OraNumber::Parse("9.99e125") * OraNumber::FromInteger(10); }), kOraNumericOverflow);
    // The zero divisor is also caught when the dividend is too small for six decimals.
    EXPECT_EQ(OraCode([] { OraNumber::Parse("1e-130") / OraNumber(); }), kOraDivisorZero);
    EXPECT_DOUBLE_EQ(OraNumber::Parse("3005.06").ToDouble(), 3005.06);
    // Past the scaled range and past six decimals the digits are kept, to 38.
    const auto text = [](const OraNumber& n) { return n.ToString(); };
    // INT64_MAX millionths plus one whole unit overflows 64 bits, so the addition has to move to
    // the wide form instead of wrapping around.
    EXPECT_EQ(text(OraNumber::FromScaled(INT64_MAX) + OraNumber::FromInteger(1)), "9223372036855.775807");
    // Products and quotients of amounts are exact, or worked out to 38 digits as any other.
    EXPECT_EQ(text(OraNumber::Parse("0.0001") * OraNumber::Parse("0.0001")), ".00000001");
    EXPECT_EQ(text(OraNumber::Parse("1") / OraNumber::Parse("3")), ".33333333333333333333333333333333333333");
    // The 38th digit is rounded, not cut: the endless 6s end in a 7.
    EXPECT_EQ(text(OraNumber::Parse("-2") / OraNumber::Parse("3")), "-.66666666666666666666666666666666666667");
    EXPECT_EQ(text(OraNumber::Parse("1.000001") * OraNumber::Parse("1.000001")), "1.000002000001");
    // 1502.53 fits six decimals, so the quotient stays in the scaled form.
    EXPECT_FALSE((OraNumber::Parse("3005.06") / OraNumber::Parse("2")).IsWide());
    EXPECT_EQ(text(OraNumber::Parse("0.00001") * OraNumber::Parse("0.0000001")), ".000000000001");
    EXPECT_EQ(text(OraNumber::Parse("1.0000001") / OraNumber::Parse("3")), ".33333336666666666666666666666666666667");
    EXPECT_EQ(text(OraNumber::Parse("-2") / OraNumber::Parse("3e-7")), "-6666666.6666666666666666666666666666667");
    EXPECT_EQ(text(OraNumber::Parse("9000000000000") * OraNumber::Parse("1000")), "9000000000000000");
    // The two operands lie 255 decimal places apart, far more than 38 digits span, so the small
    // one disappears in the sum.
    EXPECT_EQ(text(OraNumber::Parse("1e125") + OraNumber::Parse("1e-130")), "1E+125");
    EXPECT_EQ(text(OraNumber::Parse("1e70") - OraNumber::Parse("1e70")), "0");
    // The product 1e-200 is below the smallest magnitude and becomes zero without an error, unlike
    // a product that is too large.
    EXPECT_EQ(text(OraNumber::Parse("1e-100") * OraNumber::Parse("1e-100")), "0");
    EXPECT_EQ(text(-OraNumber::Parse("1e70")), "-1E+70");
    EXPECT_EQ(text(OraNumber::Parse("12345678901234567890") * OraNumber::Parse("1000000")), "12345678901234567890000000");
    // Back in the scaled range the value takes the scaled form again.
    EXPECT_FALSE((OraNumber::Parse("0.1234567") * OraNumber::FromInteger(10)).IsWide());
    // Scaled rounds to millionths: 0.1234567 becomes 123457, and -0.0000004 becomes 0. Truncated
    // drops the fraction. A number whose count of millionths exceeds 64 bits raises an overflow.
    EXPECT_EQ(OraNumber::Parse("0.1234567").Scaled(), 123457);
    EXPECT_EQ(OraNumber::Parse("-0.0000004").Scaled(), 0);
    EXPECT_EQ(OraNumber::Parse("12345678901234.5").Truncated(), 12345678901234);
    EXPECT_EQ(OraCode([] { OraNumber::Parse("1e70").Scaled(); }), kOraNumericOverflow);
}

TEST(OraDateTest, FormatModels) {
    OraDate d = OraDate::FromParts(2015, 3, 7, 14, 5, 9);
    // Worked out for Saturday, 7 March 2015, 14:05:09. DDD is 31 + 28 + 7 = 66, printed as 066,
    // and D is 7 because the week starts on Sunday. Quoted text passes through unchanged. DAY is
    // padded to nine characters, the length of WEDNESDAY. The letter case of MON or Mon and the
    // dots of a.m. carry over to the output, while AM in the model prints PM in the afternoon.
    struct Case {
        const char* model;
        const char* text;
    } cases[] = {{"MM", "03"},
                 {"YYYY", "2015"},
                 {"DD/MM/YYYY", "07/03/2015"},
                 {"DD-MON-RR", "07-MAR-15"},
                 {"Mon DD, YYYY HH24:MI:SS", "Mar 07, 2015 14:05:09"},
                 {"HH12 \"h\" Q DDD D", "02 h 1 066 7"},
                 {"DAY", "SATURDAY "},
                 {"HH.MI.SS AM", "02.05.09 PM"},
                 {"hh12 a.m.", "02 p.m."}};
    for (const Case& c : cases) EXPECT_EQ(FormatDate(d, c.model), c.text) << c.model;
    EXPECT_EQ(OraCode([&] { FormatDate(d, "YYYY-ZZ"); }), kOraDateFormatNotRecognized);
    // A DATE has no fraction and no zone to print.
    EXPECT_EQ(OraCode([&] { FormatDate(d, "SS.FF"); }), kOraDateFormatNotRecognized);
    EXPECT_EQ(OraCode([&] { FormatDate(d, "TZH"); }), kOraDateFormatNotRecognized);
    EXPECT_EQ(ParseDate("07-MAR-15 02.05.09 PM", "DD-MON-RR HH.MI.SS AM"), d);
    // 12 AM is hour 0, so the twelve must not be added or kept.
    EXPECT_EQ(ParseDate("07-MAR-15 12.05.09 AM", "DD-MON-RR HH.MI.SS AM"), OraDate::FromParts(2015, 3, 7, 0, 5, 9));
}

TEST(OraDateTest, TimestampModelsPrintFractionsAndZones) {
    OraDate wall = OraDate::FromParts(2015, 3, 7, 9, 5, 9);
    // Offsets in minutes: 90 prints as +01:30 and -330 as -05:30. The hour of the wall clock is
    // printed as given and is not shifted by the zone.
    const Integer east = 90, west = -330;
    struct Case {
        Integer nanos;
        // The number of digits that FF prints when the model names none; FF3 or FF1 overrides it.
        int precision;
        // A null pointer means that the value has no zone, and TZR then prints +00:00.
        const Integer* zone;
        const char* model;
        const char* text;
    } cases[] = {
        {123456789, 6, nullptr, "DD-MON-RR HH.MI.SSXFF AM", "07-MAR-15 09.05.09.123456 AM"},
        {123456789, 9, nullptr, "SS.FF", "09.123456789"},
        {500000000, 6, nullptr, "SS.FF3", "09.500"},
        {0, 6, nullptr, "SSXFF1", "09.0"},
        {0, 6, &east, "HH24:MI TZH:TZM", "09:05 +01:30"},
        {0, 6, &west, "TZR", "-05:30"},
        {0, 6, nullptr, "TZR", "+00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatTimestamp(wall, c.nanos, c.precision, c.zone, c.model), c.text) << c.model;

    // For this kind the seconds field counts months, so -14 prints as one year and two months
    // back.
    OraTemporal ym{OraType::IntervalYM, -14, 0, 0};
    EXPECT_EQ(FormatInterval(ym), "-01-02");
    OraTemporal ds{OraType::IntervalDS, 2 * 86400 + 3 * 3600 + 4 * 60 + 5, 500000000, 0};
    EXPECT_EQ(FormatInterval(ds), "+02 03:04:05.500000");
    // One and a half seconds back: the seconds are rounded down and the fraction counts up.
    OraTemporal back{OraType::IntervalDS, -2, 500000000, 0};
    // -2 seconds plus half a second is -1.5, so the printer has to undo the rounding down before
    // it writes the sign and the digits. The second argument asks for three decimals in place of
    // six.
    EXPECT_EQ(FormatInterval(back, 3), "-00 00:00:01.500");
}

TEST(OraDateTest, ParsesAndRejects) {
    // A model without a time leaves the time at midnight.
    EXPECT_EQ(ParseDate("07/03/2015", "DD/MM/YYYY"), OraDate::FromParts(2015, 3, 7));
    EXPECT_EQ(ParseDate("29-FEB-16", kDefaultDateModel), OraDate::FromParts(2016, 2, 29));
    EXPECT_EQ(ParseDate("1999-12-31 23:59:58", "YYYY-MM-DD HH24:MI:SS"), OraDate::FromParts(1999, 12, 31, 23, 59, 58));
    // The text fits the model but there is no such day, which is a different error from the
    // leftover x in the next line.
    EXPECT_EQ(OraCode([] { ParseDate("31/02/2015", "DD/MM/YYYY"); }), kOraInvalidDate);
    EXPECT_EQ(OraCode([] { ParseDate("07/03/2015x", "DD/MM/YYYY"); }), kOraDateLiteralMismatch);
    // Before 1970 and across the epoch day boundary.
    OraDate old = OraDate::FromParts(1969, 12, 31, 23, 0, 0);
    // This instant is -3600 epoch seconds. The day has to be found by rounding down; division that
    // cuts toward zero would give day 0 and print 1970-01-01.
    EXPECT_EQ(FormatDate(old, "YYYY-MM-DD HH24"), "1969-12-31 23");
}

TEST(OraNumberFormatTest, DigitMasks) {
    // One place before the digits is kept for the sign, so 1234.5 under 9999.99 starts with a
    // blank. A number too long for its mask fills the width with #: three digits and the sign
    // place give ####. FM removes the padding and the trailing zeros, turning 1.50 into 1.5.
    struct Case {
        const char* value;
        const char* model;
        const char* text;
    } cases[] = {{"1234.5", "9999.99", " 1234.50"}, {"-1234.5", "9G999D99", "-1,234.50"}, {"0.5", "990.99", "   0.50"},
                 {"7", "000", " 007"},              {"1.5", "FM999.99", "1.5"},          {"12345", "999", "####"},
                 {"0", "999", "   0"}};
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(OraNumber::Parse(c.value), c.model), c.text) << c.value << " " << c.model;
    EXPECT_EQ(OraCode([] { FormatNumber(OraNumber(), "9X9"); }), kOraInvalidNumberFormat);
}

// A value set to a text is that text whatever it held before, and the empty text is NULL.
TEST(OraValueTest, SetStringReplacesAnyValue) {
    // Starting values of different kinds, including a long and a short string, so that SetString
    // has to replace each sort of earlier content, type included.
    const std::vector<OraValue> before = {
        OraValue::Null(),
        OraValue::String("a text much longer than the room a short string keeps in place"),
        OraValue::String("ab"),
        OraValue::Integer(42),
        OraValue::Date(OraDate::FromParts(2015, 3, 31)),
        OraValue::Raw("\x01\x02"),
        OraValue::Lob(OraType::Clob, "clob text"),
    };
    // A short text, the empty one and a long one with UTF-8 letters. The last literal is split
    // after \xB1 because the following e is a hex digit and would be read as part of the escape.
    for (const char* text : {"texto", "", "Ib\xC3\xA1\xC3\xB1" "ez, una raz\xC3\xB3n social bastante larga"}) {
        for (size_t k = 0; k < before.size(); ++k) {
            SCOPED_TRACE(std::string(text) + " over value " + std::to_string(k));
            // Works on a copy, so the later texts start from the same earlier value.
            OraValue value = before[k];
            value.SetString(text);
            EXPECT_EQ(value, OraValue::String(text));
            EXPECT_EQ(value.IsNull(), *text == 0);
        }
    }
}

}  // namespace
