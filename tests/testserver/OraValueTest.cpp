#include "testserver/OraError.h"
#include "testserver/OraValue.h"

#include <gtest/gtest.h>

namespace {

int OraCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const EOraServerError& e) {
        return e.Code();
    }
    return 0;
}

TEST(OraNumberTest, ParsesAndPrintsAsTheServer) {
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {{"0", "0"},           {"3005.06", "3005.06"}, {" -0.50 ", "-.5"},        {"+12", "12"},
                 {"1e3", "1000"},      {"2.5E-2", ".025"},     {"0.0000004", "0"},        {"0.0000005", ".000001"},
                 {"-1234567.891", "-1234567.891"}, {".5", ".5"}};
    for (const Case& c : cases) EXPECT_EQ(OraNumber::Parse(c.text).ToString(), c.printed) << c.text;
    for (const char* bad : {"", "abc", "1.2.3", "12a", "--1", "1e"})
        EXPECT_EQ(OraCode([&] { OraNumber::Parse(bad); }), kOraInvalidNumber) << bad;
    EXPECT_EQ(OraCode([] { OraNumber::Parse("1e40"); }), kOraNumericOverflow);
}

TEST(OraNumberTest, ArithmeticIsExactDecimal) {
    OraNumber sum = OraNumber::FromDouble(1000.02) + OraNumber::FromDouble(2005.04);
    EXPECT_EQ(sum, OraNumber::FromDouble(3005.06));
    EXPECT_EQ((OraNumber::Parse("0.1") + OraNumber::Parse("0.2")).ToString(), ".3");
    EXPECT_EQ((OraNumber::Parse("-10.5") * OraNumber::Parse("3")).ToString(), "-31.5");
    EXPECT_EQ((OraNumber::Parse("10") / OraNumber::Parse("4")).ToString(), "2.5");
    EXPECT_EQ(OraCode([] { OraNumber::Parse("1") / OraNumber(); }), kOraDivisorZero);
    EXPECT_EQ(OraCode([] { OraNumber::FromScaled(INT64_MAX) + OraNumber::FromInteger(1); }), kOraNumericOverflow);
    EXPECT_DOUBLE_EQ(OraNumber::Parse("3005.06").ToDouble(), 3005.06);
}

TEST(OraDateTest, FormatModels) {
    OraDate d = OraDate::FromParts(2015, 3, 7, 14, 5, 9);
    struct Case {
        const char* model;
        const char* text;
    } cases[] = {{"MM", "03"},
                 {"YYYY", "2015"},
                 {"DD/MM/YYYY", "07/03/2015"},
                 {"DD-MON-RR", "07-MAR-15"},
                 {"Mon DD, YYYY HH24:MI:SS", "Mar 07, 2015 14:05:09"},
                 {"HH12 \"h\" Q DDD D", "02 h 1 066 7"},
                 {"DAY", "SATURDAY "}};
    for (const Case& c : cases) EXPECT_EQ(FormatDate(d, c.model), c.text) << c.model;
    EXPECT_EQ(OraCode([&] { FormatDate(d, "YYYY-XX"); }), kOraDateFormatNotRecognized);
}

TEST(OraDateTest, ParsesAndRejects) {
    EXPECT_EQ(ParseDate("07/03/2015", "DD/MM/YYYY"), OraDate::FromParts(2015, 3, 7));
    EXPECT_EQ(ParseDate("29-FEB-16", kDefaultDateModel), OraDate::FromParts(2016, 2, 29));
    EXPECT_EQ(ParseDate("1999-12-31 23:59:58", "YYYY-MM-DD HH24:MI:SS"), OraDate::FromParts(1999, 12, 31, 23, 59, 58));
    EXPECT_EQ(OraCode([] { ParseDate("31/02/2015", "DD/MM/YYYY"); }), kOraInvalidDate);
    EXPECT_EQ(OraCode([] { ParseDate("07/03/2015x", "DD/MM/YYYY"); }), kOraDateLiteralMismatch);
    // Before 1970 and across the epoch day boundary.
    OraDate old = OraDate::FromParts(1969, 12, 31, 23, 0, 0);
    EXPECT_EQ(FormatDate(old, "YYYY-MM-DD HH24"), "1969-12-31 23");
}

TEST(OraNumberFormatTest, DigitMasks) {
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

}  // namespace
