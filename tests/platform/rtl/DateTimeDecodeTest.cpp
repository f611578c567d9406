// Decoding finds the month from a table and a date format writes its parts through a stack
// buffer; both are checked against what they must equal: the calendar counted day by day over
// every decodable day, and the parts written by printf for seeded random values.
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"

#include "tests/platform/rtl/FormatTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace {

TEST(DateTimeDecodeTest, EveryDecodableDayMatchesTheCalendarCountedDayByDay) {
    // 0001-01-01 is a Monday; values reach ten million days either side of the epoch.
    const Integer lastDay = DateDelta + 10000000 - 1;
    Integer t = 1;
    Word dow = 2;
    int failures = 0;
    for (Word y = 1; t <= lastDay; ++y) {
        for (Word m = 1; m <= 12 && t <= lastDay; ++m) {
            for (Word d = 1; d <= DaysInAMonth(y, m) && t <= lastDay; ++d, ++t, dow = dow % 7 + 1) {
                // Noon, or the same time before the epoch (the fraction counts back there).
                const TDateTime serial = t - DateDelta >= 0 ? t - DateDelta + 0.5 : t - DateDelta - 0.5;
                Word year, month, day, weekday;
                const bool leap = DecodeDateFully(serial, year, month, day, weekday);
                if ((year != y || month != m || day != d || weekday != dow || leap != IsLeapYear(y)) && ++failures <= 10)
                    ADD_FAILURE() << "day " << t << ": " << year << "-" << month << "-" << day << " (" << weekday
                                  << ") for " << y << "-" << m << "-" << d << " (" << dow << ")";
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(t, lastDay + 1);
}

TEST(DateTimeDecodeTest, DecodeDateTimeFullyIsDecodeDateFullyAndDecodeTime) {
    std::mt19937_64 random(1899123);
    std::uniform_real_distribution<double> serial(-700000.0, 3000000.0);
    std::vector<TDateTime> values = {0.0, -0.0, -1.25, -0.5, 1.0 - 1e-9, 0.99999999, -693593.0, -693594.0, -693595.5,
                                     2958465.999999, 1e7, -1e7, 45000.0 + 86399999.5 / MSecsPerDay};
    for (int i = 0; i < 20000; ++i) values.push_back(serial(random));
    for (TDateTime v : values) {
        Word y1, m1, d1, w1, h1, n1, s1, z1, y2, m2, d2, w2, h2, n2, s2, z2;
        DecodeDateFully(v, y1, m1, d1, w1);
        DecodeTime(v, h1, n1, s1, z1);
        DecodeDateTimeFully(v, y2, m2, d2, w2, h2, n2, s2, z2);
        EXPECT_TRUE(y1 == y2 && m1 == m2 && d1 == d2 && w1 == w2 && h1 == h2 && n1 == n2 && s1 == s2 && z1 == z2)
            << v;
    }
}

// Number parts of every width, for years of one to five digits: what printf writes.
TEST(DateTimeDecodeTest, NumberPartsMatchPrintf) {
    TFormatSettings s = En;
    s.DateSeparator = u'-';
    s.TimeSeparator = u':';
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> serial(-693593.0, 10000000.0);
    std::uniform_int_distribution<int> day(-693593, 10000000);
    String text = u"left over";
    for (int i = 0; i < 20000; ++i) {
        // Whole days (midnight: c leaves the time out) and random times.
        const TDateTime v = i % 4 == 0 ? day(random) : serial(random);
        Word y, m, d, w, h, n, sec, z;
        DecodeDateTimeFully(v, y, m, d, w, h, n, sec, z);
        char full[80], bare[80], twelve[80];
        std::snprintf(full, sizeof full, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, h, n, sec, z);
        std::snprintf(bare, sizeof bare, "%04d-%d-%02d %d:%d:%d %d", y, m, d, h, n, sec, z);
        std::snprintf(twelve, sizeof twelve, "%02d %s", h % 12 == 0 ? 12 : h % 12, h < 12 ? "am" : "pm");
        DateTimeToString(text, u"yyyy/mm/dd hh:nn:ss.zzz", v, s);
        ASSERT_EQ(U8(text), full) << v;
        DateTimeToString(text, u"yyyy/m/dd h:n:s z", v, s);
        ASSERT_EQ(U8(text), bare) << v;
        char yy[80];
        std::snprintf(yy, sizeof yy, "%02d%02d%02d", y % 100, m, d);
        ASSERT_EQ(U8(FormatDateTime(u"yymmdd", v, s)), yy) << v;
        ASSERT_EQ(U8(FormatDateTime(u"hh am/pm", v, s)), twelve) << v;
    }
}

// A text longer than the stack buffer, with names longer than it, comes out whole.
TEST(DateTimeDecodeTest, LongTextsAndLongNamesAreWrittenWhole) {
    TFormatSettings s = En;
    s.LongMonthNames[6] = String(100, u'J');
    s.LongDayNames[4] = u"Thursday, the day of the week that follows Wednesday and comes before Friday";
    const TDateTime v = EncodeDateTime(2026, 7, 16, 9, 5, 7, 3);  // a Thursday
    String format, expected;
    for (int i = 0; i < 12; ++i) {
        format += u"dddd, d mmmm yyyy hh:nn:ss.zzz | ";
        expected += s.LongDayNames[4] + u", 16 " + s.LongMonthNames[6] + u" 2026 09:05:07.003 | ";
    }
    String text = u"old";
    DateTimeToString(text, format, v, s);
    EXPECT_EQ(text, expected);
}

// A value that cannot be decoded raises the conversion error and leaves the text empty.
TEST(DateTimeDecodeTest, AnUndecodableValueLeavesTheTextEmpty) {
    for (TDateTime bad : {std::numeric_limits<double>::quiet_NaN(), 2e7, -std::numeric_limits<double>::infinity()}) {
        String text = u"earlier value";
        EXPECT_THROW(DateTimeToString(text, u"yyyy-mm-dd", bad, En), EConvertError);
        EXPECT_TRUE(text.empty());
    }
}

}  // namespace
