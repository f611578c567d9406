/*
 * Checks conversion between serial day values, calendar and clock parts, time stamps and text in
 * both directions. Most tests run a table of cases against fixed expected values; a few read the
 * clock. Two hand-written sets of settings, one Spanish and one English, feed the formatting and
 * parsing tests through a shared fixture, and tests that need other settings change a copy. One
 * rule runs through the file: the whole part of a value, cut toward zero, is the day counted from
 * 1899-12-30, and the size of the fraction is the time, so -1.25 is 06:00 on 1899-12-29.
 */
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The settings the tests pin, written out here so the date tests do not depend on the
// locale tables.
TFormatSettings SpanishSettings() {
    TFormatSettings fs;
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    fs.DecimalSeparator = u',';
    fs.ShortDateFormat = u"dd/MM/yyyy";
    // The quotes keep the d of "de" from being read as a day part.
    fs.LongDateFormat = u"dddd, d' de 'MMMM' de 'yyyy";
    fs.ShortTimeFormat = u"H:mm";
    fs.LongTimeFormat = u"H:mm:ss";
    fs.ShortMonthNames = {u"ene", u"feb", u"mar", u"abr", u"may", u"jun",
                          u"jul", u"ago", u"sep", u"oct", u"nov", u"dic"};
    fs.LongMonthNames = {u"enero", u"febrero", u"marzo", u"abril", u"mayo", u"junio",
                         u"julio", u"agosto", u"septiembre", u"octubre", u"noviembre", u"diciembre"};
    // Day names start with Sunday, so the name at index i belongs to the weekday number i + 1 that
    // DayOfWeek gives.
    fs.ShortDayNames = {u"dom", u"lun", u"mar", u"mié", u"jue", u"vie", u"sáb"};
    fs.LongDayNames = {u"domingo", u"lunes", u"martes", u"miércoles", u"jueves", u"viernes", u"sábado"};
    return fs;
}

TFormatSettings EnglishSettings() {
    TFormatSettings fs;
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    fs.DecimalSeparator = u'.';
    fs.ShortDateFormat = u"M/d/yyyy";
    fs.LongDateFormat = u"dddd, MMMM d, yyyy";
    // AMPM takes its text from the two marker strings set below and turns the hour before it to
    // the twelve-hour clock.
    fs.ShortTimeFormat = u"h:mm AMPM";
    fs.LongTimeFormat = u"h:mm:ss AMPM";
    fs.TimeAMString = u"AM";
    fs.TimePMString = u"PM";
    fs.ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                          u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    fs.LongMonthNames = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                         u"July",    u"August",   u"September", u"October", u"November", u"December"};
    fs.ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    fs.LongDayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
    return fs;
}

// Runs f and hands back the message of the conversion error it raises. When nothing is raised the
// result is a text no real message equals, so the comparison fails and shows why. An exception of
// another type is not caught here and fails the test by itself.
template <typename F>
String ConvertErrorOf(F f) {
    try {
        f();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return u"(no error)";
}

// One moment written both as parts and as its serial value, so the same row can be checked in
// either direction.
struct TDateTimeCase {
    Word y, m, d, h, n, s, ms;
    double value;
};

// Each row is encoded and then decoded. The rows before the epoch matter most: 1899-12-29 06:00 is
// day -1 with a fraction of 0.25, and since the fraction takes the sign of the day the value is
// -1.25, not -0.75.
TEST(DateTimeTest, EncodeAndDecodeAroundTheEpoch) {
    const TDateTimeCase cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},        {1899, 12, 30, 6, 0, 0, 0, 0.25},
        {1899, 12, 29, 6, 0, 0, 0, -1.25},      {1899, 12, 29, 12, 0, 0, 0, -1.5},
        {1899, 12, 31, 18, 0, 0, 0, 1.75},      {1900, 1, 1, 0, 0, 0, 0, 2.0},
        {1900, 3, 1, 0, 0, 0, 0, 61.0},         {1996, 1, 1, 0, 0, 0, 0, 35065.0},
        {2000, 2, 29, 0, 0, 0, 0, 36585.0},     {1600, 3, 1, 0, 0, 0, 0, -109511.0},
        {1, 1, 1, 0, 0, 0, 0, -693593.0},       {9999, 12, 31, 0, 0, 0, 0, 2958465.0},
        {2024, 3, 5, 14, 7, 9, 45, 45356.0 + 50829045.0 / MSecsPerDay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d << " " << c.h << ":" << c.n);
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.ms), c.value);
        Word y, m, d, h, n, s, ms;
        DecodeDateTime(c.value, y, m, d, h, n, s, ms);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(ms, c.ms);
    }
}

// Kept out of the table above because it works in one direction only: encoding 1899-12-30 06:00
// gives 0.25, so -0.25 can be decoded but is never what encoding that moment returns.
TEST(DateTimeTest, ValuesBetweenMinusOneAndZeroBelongToTheEpochDay) {
    // The day is the integer part taken toward zero and the time the fraction's absolute
    // value, so -0.25 reads as 1899-12-30 06:00, the same instant as 0.25.
    Word y, m, d, h, n, s, ms;
    DecodeDateTime(-0.25, y, m, d, h, n, s, ms);
    EXPECT_EQ((std::array<Word, 5>{y, m, d, h, n}), (std::array<Word, 5>{1899, 12, 30, 6, 0}));
}

// Rounding has to happen before the day is split off, because it can carry into the next date. A
// value 0.4 ms short of midnight rounds up to 2024-01-01 00:00, while one 0.6 ms short rounds to
// the last millisecond of 2023.
TEST(DateTimeTest, DecodingRoundsToTheMillisecond) {
    Word y, m, d, h, n, s, ms;
    DecodeDateTime(EncodeDate(2024, 1, 1) - 0.4 / MSecsPerDay, y, m, d, h, n, s, ms);
    EXPECT_EQ((std::array<Word, 7>{y, m, d, h, n, s, ms}), (std::array<Word, 7>{2024, 1, 1, 0, 0, 0, 0}));
    DecodeDateTime(EncodeDate(2024, 1, 1) - 0.6 / MSecsPerDay, y, m, d, h, n, s, ms);
    EXPECT_EQ((std::array<Word, 7>{y, m, d, h, n, s, ms}), (std::array<Word, 7>{2023, 12, 31, 23, 59, 59, 999}));
}

// Day -693593 is 0001-01-01, so -693594 is the first value with no date.
TEST(DateTimeTest, DaysBeforeYearOneDecodeToZeros) {
    // Starting from ones shows that the zeros checked below were written by the call and not
    // simply left there.
    Word y = 1, m = 1, d = 1, dow = 1;
    EXPECT_FALSE(DecodeDateFully(-693594.0, y, m, d, dow));
    EXPECT_EQ((std::array<Word, 4>{y, m, d, dow}), (std::array<Word, 4>{0, 0, 0, 0}));
    // Weekday 0 and month 0 have no name, so both name parts come out empty and only the space
    // between them remains.
    EXPECT_EQ(FormatDateTime(u"dddd mmmm", -693600.0, EnglishSettings()), u" ");
}

// These values have no day number that fits an integer, so they must be refused before any
// conversion to one. The message quotes the value itself in short form.
TEST(DateTimeTest, NonFiniteOrHugeValuesAreConversionErrors) {
    Word y, m, d;
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
        EXPECT_THROW(DecodeDate(v, y, m, d), EConvertError);
    }
    EXPECT_EQ(ConvertErrorOf([] { DateTimeToTimeStamp(1e300); }), u"'1e+300' is not a valid date and time");
}

// Century years are the special case: 1900 and 2100 divide by 100 but not by 400 and are not leap
// years, while 1600 and 2000 are.
TEST(DateTimeTest, LeapYearsAndMonthLengths) {
    struct {
        Word year;
        bool leap;
    } const years[] = {{1900, false}, {2000, true}, {2024, true}, {2023, false},
                       {2100, false}, {1600, true}, {4, true},    {1, false}};
    for (const auto& c : years) {
        EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(DaysInAMonth(c.year, 2), c.leap ? 29 : 28) << c.year;
    }
    EXPECT_EQ(DaysInAMonth(2023, 4), 30);
    EXPECT_EQ(DaysInAMonth(2023, 12), 31);
    // A month outside 1 to 12 gives a length of 0 rather than an error, so no day number can fit
    // in it.
    EXPECT_EQ(DaysInAMonth(2023, 0), 0);
    EXPECT_EQ(DaysInAMonth(2023, 13), 0);
    // The first index of the table is 1 for leap years and the second is the month counted from
    // zero, so this entry is February of a leap year.
    EXPECT_EQ(MonthDays[1][1], 29);
}

// Covers both forms of each encoder: the Try form returns false, the other raises an error.
// Accepted years run from 1 to 9999.
TEST(DateTimeTest, OutOfRangePartsAreRefused) {
    struct {
        Word y, m, d;
    } const badDates[] = {{1900, 2, 29}, {2023, 2, 29}, {0, 1, 1},    {10000, 1, 1},
                          {2024, 13, 1}, {2024, 0, 1},  {2024, 4, 31}, {2024, 1, 0}};
    for (const auto& c : badDates) {
        // A refused date must leave the caller's variable as it was, which the odd starting value
        // makes visible.
        TDateTime v = 123;
        EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v));
        EXPECT_EQ(v, 123);
        EXPECT_EQ(ConvertErrorOf([&] { EncodeDate(c.y, c.m, c.d); }), u"Invalid argument to date encode");
        // The time is valid here, so the combined encoder has to report the date as the part at
        // fault.
        EXPECT_EQ(ConvertErrorOf([&] { EncodeDateTime(c.y, c.m, c.d, 0, 0, 0, 0); }),
                  u"Invalid argument to date encode");
    }
    struct {
        Word h, n, s, ms;
    } const badTimes[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
    for (const auto& c : badTimes) {
        TDateTime v;
        EXPECT_FALSE(TryEncodeTime(c.h, c.n, c.s, c.ms, v));
        EXPECT_EQ(ConvertErrorOf([&] { EncodeTime(c.h, c.n, c.s, c.ms); }), u"Invalid argument to time encode");
        EXPECT_FALSE(TryEncodeDateTime(2024, 1, 1, c.h, c.n, c.s, c.ms, v));
    }
    TDateTime v;
    EXPECT_TRUE(TryEncodeTime(23, 59, 59, 999, v));
    // The last millisecond of a day is number 86399999 of 86400000, so the largest time stays just
    // below 1.
    EXPECT_DOUBLE_EQ(v, (MSecsPerDay - 1.0) / MSecsPerDay);
}

// Weekdays run from 1 for Sunday to 7 for Saturday. The values before the epoch check that the
// remainder by seven is brought back into that range when the day number is negative: day -6 is a
// Sunday and must give 1.
TEST(DateTimeTest, DayOfWeekCountsFromSunday) {
    struct {
        TDateTime value;
        Word dow;
    } const cases[] = {{EncodeDate(1899, 12, 30), 7}, {EncodeDate(2024, 1, 1), 2},  {EncodeDate(2024, 3, 5), 3},
                       {EncodeDate(2023, 12, 31), 1}, {EncodeDate(1899, 12, 24), 1}, {-1.25, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(DayOfWeek(c.value), c.dow) << c.value;
        Word y, m, d, dow;
        DecodeDateFully(c.value, y, m, d, dow);
        EXPECT_EQ(dow, c.dow) << c.value;
    }
}

// A stamp's date is the day number plus 693594, which makes 0001-01-01 day 1, and its time is the
// milliseconds since midnight. For -1.25 the day is -1, so the date is 693593, and the fraction
// 0.25 gives 21600000 ms. Every row then goes back to a value, and through a single millisecond
// count and back.
TEST(DateTimeTest, TimeStampsCountDaysFromYearOne) {
    struct {
        TDateTime value;
        Integer date, time;
    } const cases[] = {{0.0, 693594, 0}, {-1.25, 693593, 21600000}, {0.5, 693594, 43200000},
                       {-693593.0, 1, 0}, {2958465.75, 3652059, 64800000}};
    for (const auto& c : cases) {
        TTimeStamp ts = DateTimeToTimeStamp(c.value);
        EXPECT_EQ(ts.Date, c.date) << c.value;
        EXPECT_EQ(ts.Time, c.time) << c.value;
        EXPECT_DOUBLE_EQ(TimeStampToDateTime(ts), c.value);
        Int64 msecs = TimeStampToMSecs(ts);
        // The cast comes before the multiplication because the product, about 6e13 for the epoch,
        // is far beyond 32 bits.
        EXPECT_EQ(msecs, Int64(c.date) * MSecsPerDay + c.time);
        TTimeStamp back = MSecsToTimeStamp(msecs);
        EXPECT_EQ(back.Date, c.date);
        EXPECT_EQ(back.Time, c.time);
    }
}

// The braces give the time first and the date second, while the message prints the date first: {5,
// 0} is 5 ms on day 0 and reads as '0.5'. A date must be at least 1, and a time must lie from 0 up
// to but not including a full day.
TEST(DateTimeTest, MalformedTimeStampsAreRefused) {
    EXPECT_EQ(ConvertErrorOf([] { TimeStampToDateTime({5, 0}); }), u"'0.5' is not a valid timestamp");
    EXPECT_EQ(ConvertErrorOf([] { TimeStampToDateTime({-1, 1}); }), u"'1.-1' is not a valid timestamp");
    EXPECT_THROW(TimeStampToDateTime({MSecsPerDay, 1}), EConvertError);
    EXPECT_THROW(MSecsToTimeStamp(-1), EConvertError);
    // This count stands for one day more than a 32-bit date can hold.
    EXPECT_THROW(MSecsToTimeStamp(Int64(MSecsPerDay) * (Int64(INT32_MAX) + 1)), EConvertError);
}

// The day is cut to the length of the target month, so January 31 plus one month is February 29 in
// 2024 and February 28 in 2023. The last row crosses the epoch: -1.25 becomes 30.25, so the time
// has to be taken off and put back with the sign of the new day.
TEST(DateTimeTest, IncMonthCutsTheDayAndKeepsTheTime) {
    struct {
        TDateTime from;
        Integer months;
        TDateTime to;
    } const cases[] = {
        {EncodeDate(2024, 1, 31), 1, EncodeDate(2024, 2, 29)},   {EncodeDate(2023, 1, 31), 1, EncodeDate(2023, 2, 28)},
        {EncodeDate(2024, 3, 31), -1, EncodeDate(2024, 2, 29)},  {EncodeDate(2024, 11, 15), 3, EncodeDate(2025, 2, 15)},
        {EncodeDate(2024, 1, 15), -13, EncodeDate(2022, 12, 15)}, {EncodeDate(2024, 12, 1), 12, EncodeDate(2025, 12, 1)},
        {EncodeDate(2024, 5, 10) + 0.75, 1, EncodeDate(2024, 6, 10) + 0.75},
        {-1.25, 1, EncodeDate(1900, 1, 29) + 0.25},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(IncMonth(c.from, c.months), c.to) << c.from << " " << c.months;
    // A result past year 9999 or before year 1 is an error, not a value outside the encodable
    // range.
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
    EXPECT_THROW(IncMonth(EncodeDate(1, 1, 1), -1), EConvertError);
}

// Each step works on the value left by the one before. Moving 06:00 to day -1 gives -1.25, since
// the time is subtracted on negative days. The 3.75 then supplies only its fraction, and its three
// whole days are ignored, which gives -1.75.
TEST(DateTimeTest, ReplaceTimeAndDateFollowTheSignRule) {
    TDateTime v = EncodeDate(2024, 3, 5) + 0.5;
    ReplaceTime(v, 0.25);
    EXPECT_DOUBLE_EQ(v, EncodeDate(2024, 3, 5) + 0.25);
    ReplaceDate(v, EncodeDate(1899, 12, 29));
    EXPECT_DOUBLE_EQ(v, -1.25);
    ReplaceTime(v, 3.75);
    EXPECT_DOUBLE_EQ(v, -1.75);
}

// The two outer readings enclose the inner ones, so the order of these calls matters. Comparing
// with inequalities lets the test pass even when midnight falls between two calls.
TEST(DateTimeTest, NowIsConsistentWithDateAndTime) {
    TDateTime before = Now();
    TDateTime date = Date(), time = Time();
    TDateTime after = Now();
    EXPECT_EQ(date, std::trunc(date));
    EXPECT_GE(time, 0.0);
    EXPECT_LT(time, 1.0);
    EXPECT_LE(std::trunc(before), date);
    EXPECT_LE(date, std::trunc(after));
    EXPECT_GT(before, EncodeDate(2020, 1, 1));
}

// Formatting -------------------------------------------------------------------------------

struct TFormatCase {
    const char16_t* format;
    const char16_t* expected;
};

// Holds the moments and settings the format and parse tests share. The members are const, so a
// test that needs a different separator or format copies es or en first.
class FormatDateTimeTest : public testing::Test {
protected:
    // Tuesday 2024-03-05 14:07:09.045
    const TDateTime afternoon = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    // Wednesday 2024-12-25 00:05:03
    const TDateTime midnight = EncodeDateTime(2024, 12, 25, 0, 5, 3, 0);
    const TFormatSettings es = SpanishSettings();
    const TFormatSettings en = EnglishSettings();
};

// Several rows show that a part depends on its neighbours. The letter m means minutes after an
// hour, even with quoted text between, and the month elsewhere. A marker changes only the hour
// nearest before it, so "h hh am/pm" gives 14 and then 02. am/pm and a/p keep the case typed in
// the format, while ampm uses the settings' strings. An empty format acts as c, an unclosed quote
// runs to the end, and letters without a meaning are copied.
TEST_F(FormatDateTimeTest, EnglishLetters) {
    const TFormatCase cases[] = {
        {u"c", u"3/5/2024 2:07:09 PM"},
        {u"", u"3/5/2024 2:07:09 PM"},
        {u"d dd ddd dddd", u"5 05 Tue Tuesday"},
        {u"ddddd", u"3/5/2024"},
        {u"dddddd", u"Tuesday, March 5, 2024"},
        {u"m mm mmm mmmm", u"3 03 Mar March"},
        {u"MMMMM", u"March"},
        {u"y yy yyy yyyy", u"24 24 2024 2024"},
        {u"h:n:s", u"14:7:9"},
        {u"hh:nn:ss.zzz", u"14:07:09.045"},
        {u"z", u"45"},
        {u"hh:mm", u"14:07"},
        {u"h 'x' m", u"14 x 7"},
        {u"h:mm am/pm", u"2:07 pm"},
        {u"h:mm AM/PM", u"2:07 PM"},
        {u"h a/p", u"2 p"},
        {u"H A/P", u"2 P"},
        {u"h ampm", u"2 PM"},
        {u"h 'a' am/pm", u"2 a pm"},
        {u"h hh am/pm", u"14 02 pm"},
        {u"t", u"2:07 PM"},
        {u"tt", u"2:07:09 PM"},
        {u"aaa aaaa", u"Tue Tuesday"},
        {u"yyyy/mm/dd", u"2024/03/05"},
        {u"'d' \"m\" d", u"d m 5"},
        {u"'unterminated", u"unterminated"},
        {u"[x] w", u"[x] w"},
    };
    // The length of the format is printed on failure to help tell which row it was.
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, afternoon, en), c.expected) << String(c.format).size();
}

TEST_F(FormatDateTimeTest, MidnightHourAndDateOnlyValues) {
    const TFormatCase cases[] = {
        {u"h:nn am/pm", u"12:05 am"},
        {u"hh:nn:ss", u"00:05:03"},
        {u"c", u"12/25/2024 12:05:03 AM"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, midnight, en), c.expected);
    // A value without time shows the date alone.
    EXPECT_EQ(FormatDateTime(u"c", EncodeDate(2024, 12, 25), en), u"12/25/2024");
    // Noon and midnight both show as 12 on the twelve-hour clock: hour 0 becomes 12 am and hour 12
    // stays 12 pm.
    EXPECT_EQ(FormatDateTime(u"h am/pm", EncodeTime(12, 0, 0, 0), en), u"12 pm");
}

// In these settings "mar" is short for both Tuesday and March, so the row with two equal words is
// correct.
TEST_F(FormatDateTimeTest, SpanishLetters) {
    const TFormatCase cases[] = {
        {u"c", u"05/03/2024 14:07:09"},
        {u"dddddd", u"martes, 5 de marzo de 2024"},
        {u"ddd mmm", u"mar mar"},
        {u"dddd d 'de' mmmm", u"martes 5 de marzo"},
        {u"t", u"14:07"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, afternoon, es), c.expected);
    EXPECT_EQ(FormatDateTime(u"dddd", EncodeDate(2024, 3, 6), es), u"miércoles");
    EXPECT_EQ(DateToStr(afternoon, es), u"05/03/2024");
    EXPECT_EQ(TimeToStr(afternoon, es), u"14:07:09");
    EXPECT_EQ(DateTimeToStr(afternoon, es), u"05/03/2024 14:07:09");
    String s;
    DateTimeToString(s, u"dd-mm-yy", afternoon, es);
    EXPECT_EQ(s, u"05-03-24");
}

TEST_F(FormatDateTimeTest, SeparatorsComeFromTheSettings) {
    TFormatSettings fs = es;
    fs.DateSeparator = u'-';
    fs.TimeSeparator = u'.';
    // The slash and colon in a format stand for the separators of the settings. Quoted, as in the
    // next check, the slash is written as it is.
    EXPECT_EQ(FormatDateTime(u"dd/mm/yyyy hh:nn", afternoon, fs), u"05-03-2024 14.07");
    EXPECT_EQ(FormatDateTime(u"dd'/'mm", afternoon, fs), u"05/03");
}

TEST_F(FormatDateTimeTest, SelfReferringSettingsFormatsStop) {
    TFormatSettings fs = en;
    fs.ShortDateFormat = u"c";
    fs.LongTimeFormat = u"tt";
    // Here c leads to itself through the short date, and tt does the same through the long time.
    // Only an orderly end is required, not a particular text.
    EXPECT_NO_THROW(FormatDateTime(u"c", afternoon, fs));
    fs.ShortDateFormat = u"dd";
    // Once the loop is gone, the same part expands normally.
    EXPECT_EQ(FormatDateTime(u"ddddd", afternoon, fs), u"05");
}

// A format text is read once and used again: what it gives must still follow the settings of
// each call and a settings format changed since.
TEST_F(FormatDateTimeTest, ReusedFormatsFollowTheSettingsOfEachCall) {
    // The same texts alternately under two settings.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(FormatDateTime(u"c", afternoon, en), u"3/5/2024 2:07:09 PM");
        EXPECT_EQ(FormatDateTime(u"c", afternoon, es), u"05/03/2024 14:07:09");
        EXPECT_EQ(FormatDateTime(u"ddddd mmm", afternoon, en), u"3/5/2024 Mar");
        EXPECT_EQ(FormatDateTime(u"ddddd mmm", afternoon, es), u"05/03/2024 mar");
        EXPECT_EQ(FormatDateTime(u"h ampm", afternoon, en), u"2 PM");
    }
    TFormatSettings fs = en;
    // A settings format, a separator, a name and a marker changed between two calls.
    const struct {
        void (*change)(TFormatSettings&);
        const char16_t* format;
        const char16_t* before;
        const char16_t* after;
    } cases[] = {
        {[](TFormatSettings& s) { s.ShortDateFormat = u"yyyy-mm-dd"; }, u"ddddd", u"3/5/2024", u"2024-03-05"},
        {[](TFormatSettings& s) { s.ShortDateFormat = u"dd.mm.yy"; }, u"", u"3/5/2024 2:07:09 PM",
         u"05.03.24 2:07:09 PM"},
        {[](TFormatSettings& s) { s.LongTimeFormat = u"hh:nn"; }, u"c", u"3/5/2024 2:07:09 PM", u"3/5/2024 14:07"},
        {[](TFormatSettings& s) { s.LongDateFormat = u"d mmmm"; }, u"dddddd", u"Tuesday, March 5, 2024", u"5 March"},
        {[](TFormatSettings& s) { s.ShortTimeFormat = u"hh:nn"; }, u"t", u"2:07 PM", u"14:07"},
        {[](TFormatSettings& s) { s.TimePMString = u"p.m."; }, u"t", u"2:07 PM", u"2:07 p.m."},
        {[](TFormatSettings& s) { s.DateSeparator = u'-'; }, u"m/d", u"3/5", u"3-5"},
        {[](TFormatSettings& s) { s.LongMonthNames[2] = u"MARCH"; }, u"mmmm", u"March", u"MARCH"},
    };
    for (const auto& c : cases) {
        fs = en;
        // Formatting before the change makes sure the text has already been read under the old
        // settings when the second call comes.
        EXPECT_EQ(FormatDateTime(c.format, afternoon, fs), c.before) << String(c.after).size();
        c.change(fs);
        EXPECT_EQ(FormatDateTime(c.format, afternoon, fs), c.after) << String(c.after).size();
    }
    // More texts than are kept, then the first again.
    fs = en;
    // Writes 26 different texts, each a quoted letter followed by the day, so that the first has
    // to be read anew afterwards.
    for (Char c = u'a'; c <= u'z'; ++c) FormatDateTime(String(u"'") + c + u"' d", afternoon, fs);
    EXPECT_EQ(FormatDateTime(u"'a' d", afternoon, fs), u"a 5");
}

// The long time of c is left out for a value without a time of day, and only it: text after
// it is written either way.
TEST_F(FormatDateTimeTest, TextAfterTheTimeOfCIsAlwaysWritten) {
    TFormatSettings fs = en;
    fs.LongTimeFormat = u"hh:nn' h'";
    EXPECT_EQ(FormatDateTime(u"c' x'", afternoon, fs), u"3/5/2024 14:07 h x");
    EXPECT_EQ(FormatDateTime(u"c' x'", EncodeDate(2024, 3, 5), fs), u"3/5/2024 x");
    // Repeating the first call shows that leaving the time out for a pure date does not stick to
    // the format when it is used again.
    EXPECT_EQ(FormatDateTime(u"c' x'", afternoon, fs), u"3/5/2024 14:07 h x");
}

TEST_F(FormatDateTimeTest, DatesBeforeTheEpoch) {
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn", -1.25, es), u"1899-12-29 06:00");
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn", -1.5, es), u"1899-12-29 12:00");
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd", EncodeDate(1, 1, 1), es), u"0001-01-01");
}

// Parsing --------------------------------------------------------------------------------------

struct TParseCase {
    const char16_t* text;
    TDateTime expected;
};

class StrToDateTest : public FormatDateTimeTest {
protected:
    // A date typed without a year takes the current one, so expected values are built from the
    // clock instead of a fixed year.
    static Word ThisYear() {
        Word y, m, d;
        DecodeDate(Date(), y, m, d);
        return y;
    }
};

// The short date format decides which number is the day, month or year; the number of digits in a
// part does not. The digits do matter for the year: 24 becomes 2024, but 0024 is taken as written
// and stays year 24.
TEST_F(StrToDateTest, ReadsInTheOrderOfTheShortDateFormat) {
    TFormatSettings ymd = es;
    ymd.ShortDateFormat = u"yyyy-MM-dd";
    ymd.DateSeparator = u'-';
    const TDateTime march5 = EncodeDate(2024, 3, 5);
    struct {
        const TFormatSettings& fs;
        const char16_t* text;
        TDateTime expected;
    } const cases[] = {
        {en, u"3/5/2024", march5},       {es, u"05/03/2024", march5},      {es, u"5/3/2024", march5},
        {ymd, u"2024-03-05", march5},    {es, u" 5 / 3 / 2024 ", march5},  {es, u"05/03/24", march5},
        {en, u"03/05/0024", EncodeDate(24, 3, 5)},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(StrToDate(c.text, c.fs), c.expected) << String(c.text).size();
    EXPECT_DOUBLE_EQ(StrToDate(u"5/3", es), EncodeDate(ThisYear(), 3, 5));
    EXPECT_DOUBLE_EQ(StrToDate(u"3/5", en), EncodeDate(ThisYear(), 3, 5));
    // Without a year the remaining two parts keep their order from the format, so year-month-day
    // settings read month and then day.
    EXPECT_DOUBLE_EQ(StrToDate(u"3-5", ymd), EncodeDate(ThisYear(), 3, 5));
}

TEST_F(StrToDateTest, TwoDigitYearsFollowTheCenturyWindow) {
    TFormatSettings fs = es;
    fs.TwoDigitYearCenturyWindow = 50;
    // The window covers the hundred years from fifty years ago.
    Word pivot = ThisYear() - 50;
    for (Word yy : {0, 24, 49, 75, 99}) {
        // The test places the two digits in the century of the window's start and moves them on by
        // 100 if they fall before it. Were the current year 2026, the window would start at 1976:
        // 75 gives 1975, which is too early, and so 2075, while 99 stays 1999.
        Word expected = static_cast<Word>(pivot / 100 * 100 + yy);
        if (expected < pivot) expected += 100;
        String text = u"01/01/" + String(1, static_cast<Char>(u'0' + yy / 10)) + String(1, static_cast<Char>(u'0' + yy % 10));
        Word y, m, d;
        DecodeDate(StrToDate(text, fs), y, m, d);
        EXPECT_EQ(y, expected) << yy;
    }
    // A window of 0 turns the sliding rule off and always picks the current century.
    fs.TwoDigitYearCenturyWindow = 0;
    Word y, m, d;
    DecodeDate(StrToDate(u"01/01/05", fs), y, m, d);
    EXPECT_EQ(y, ThisYear() / 100 * 100 + 5);
}

// Nothing is repaired or swapped: 05/13/2024 fails as month 13 though it would be valid the other
// way round, and a trailing time or a separator other than the settings' own is refused. The error
// must quote the input unchanged, and the variable passed to the Try form keeps its value.
TEST_F(StrToDateTest, MalformedDatesRaiseConvertError) {
    const char16_t* bad[] = {u"",           u"abc",          u"32/01/2024",   u"29/02/2023",       u"05/03/2024x",
                             u"05-03-2024", u"1/2/3/4",      u"12345/1/1",    u"05/03/2024 10:00", u"05/",
                             u"/03/2024",   u"00/03/2024",   u"05/13/2024",   u"05/03/10000"};
    for (const char16_t* text : bad) {
        TDateTime v = 7;
        EXPECT_FALSE(TryStrToDate(text, v, es)) << String(text).size();
        EXPECT_EQ(v, 7);
        EXPECT_EQ(ConvertErrorOf([&] { StrToDate(text, es); }), u"'" + String(text) + u"' is not a valid date");
        EXPECT_EQ(StrToDateDef(text, 99, es), 99);
    }
    EXPECT_EQ(StrToDateDef(u"05/03/2024", 99, es), EncodeDate(2024, 3, 5));
}

// Markers may stand before or after the time and in either case; 12 AM is hour 0 and 12 PM stays
// 12. The digits after the seconds are a decimal fraction, not a count: .5 is 500 ms, .045 is 45
// ms, and digits past the third are dropped, so .12345 is 123 ms.
TEST_F(StrToDateTest, TimesWithAndWithoutMarkers) {
    const TParseCase cases[] = {
        {u"14:07:09", EncodeTime(14, 7, 9, 0)},
        {u"14:07", EncodeTime(14, 7, 0, 0)},
        {u"14", EncodeTime(14, 0, 0, 0)},
        {u"2:07 PM", EncodeTime(14, 7, 0, 0)},
        {u"2:07 pm", EncodeTime(14, 7, 0, 0)},
        {u"PM 2:07", EncodeTime(14, 7, 0, 0)},
        {u"12:00 AM", 0.0},
        {u"12:30 PM", EncodeTime(12, 30, 0, 0)},
        {u"14:07:09.045", EncodeTime(14, 7, 9, 45)},
        {u"14:07:09.5", EncodeTime(14, 7, 9, 500)},
        {u"14:07:09.12345", EncodeTime(14, 7, 9, 123)},
        {u" 1:02:03 ", EncodeTime(1, 2, 3, 0)},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(StrToTime(c.text, en), c.expected) << String(c.text).size();
    // The settings' own markers and decimal separator.
    TFormatSettings fs = es;
    fs.TimeAMString = u"a. m.";
    fs.TimePMString = u"p. m.";
    EXPECT_DOUBLE_EQ(StrToTime(u"2:07 p. m.", fs), EncodeTime(14, 7, 0, 0));
    EXPECT_DOUBLE_EQ(StrToTime(u"14:07:09,250", fs), EncodeTime(14, 7, 9, 250));
}

// With a marker the hour must lie from 1 to 12, which rules out both 13:00 PM and 0:00 AM. A
// separator must be followed by digits, and a fourth colon part is refused.
TEST_F(StrToDateTest, MalformedTimesRaiseConvertError) {
    const char16_t* bad[] = {u"25:00", u"13:00 PM", u"0:00 AM", u"12:60", u"12:", u"x", u"", u"12:00:00.", u"1:2:3:4"};
    for (const char16_t* text : bad) {
        TDateTime v;
        EXPECT_FALSE(TryStrToTime(text, v, en)) << String(text).size();
        EXPECT_EQ(ConvertErrorOf([&] { StrToTime(text, en); }), u"'" + String(text) + u"' is not a valid time");
        EXPECT_EQ(StrToTimeDef(text, 0.5, en), 0.5);
    }
}

TEST_F(StrToDateTest, DateAndTimeTogether) {
    EXPECT_DOUBLE_EQ(StrToDateTime(u"05/03/2024 14:07:09", es), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime(u"3/5/2024 2:07:09 PM", en), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime(u"05/03/2024", es), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(StrToDateTime(u"14:07", es), EncodeTime(14, 7, 0, 0));
    // The date and time cannot simply be added: -1 + 0.25 is -0.75, which would read as 18:00 on
    // 1899-12-30. The time has to follow the sign of the day.
    EXPECT_DOUBLE_EQ(StrToDateTime(u"29/12/1899 06:00", es), -1.25);
    for (const char16_t* text : {u"05/03/2024 25:00", u"05/03/2024 x", u"nada", u"31/02/2024 10:00"}) {
        EXPECT_EQ(ConvertErrorOf([&] { StrToDateTime(text, es); }),
                  u"'" + String(text) + u"' is not a valid date and time");
        EXPECT_EQ(StrToDateTimeDef(text, 1.0, es), 1.0);
    }
}

// The values hold whole seconds because neither long time format writes milliseconds. Year 1
// survives because yyyy writes it as 0001, which is read back literally and not as a two-digit
// year.
TEST_F(StrToDateTest, TextRoundTripsInBothLocales) {
    const TDateTime values[] = {EncodeDateTime(2024, 3, 5, 14, 7, 9, 0), EncodeDateTime(2024, 12, 25, 0, 5, 3, 0),
                                EncodeDate(2000, 2, 29), EncodeDateTime(1899, 12, 29, 6, 0, 0, 0),
                                EncodeDateTime(1, 1, 1, 23, 59, 59, 0), EncodeDateTime(9999, 12, 31, 12, 0, 0, 0)};
    for (const TFormatSettings* fs : {&es, &en}) {
        for (TDateTime v : values) {
            String text = DateTimeToStr(v, *fs);
            EXPECT_DOUBLE_EQ(StrToDateTime(text, *fs), v) << v;
        }
    }
}

TEST_F(StrToDateTest, DefaultSettingsAreTheProcessSettings) {
    // This has to be a copy, since the assignments below overwrite the settings shared by the
    // whole process. The guard on the next line puts them back when the test ends, so that later
    // tests do not run under Spanish or English settings by accident.
    TFormatSettings saved = FormatSettings();
    auto restore = Finally([&] { FormatSettings() = saved; });
    FormatSettings() = es;
    EXPECT_EQ(DateTimeToStr(afternoon), u"05/03/2024 14:07:09");
    EXPECT_EQ(FormatDateTime(u"dddd", afternoon), u"martes");
    EXPECT_DOUBLE_EQ(StrToDate(u"05/03/2024"), EncodeDate(2024, 3, 5));
    // Switching within one test shows that the calls without a settings argument look them up each
    // time.
    FormatSettings() = en;
    EXPECT_EQ(DateToStr(afternoon), u"3/5/2024");
    EXPECT_EQ(TimeToStr(afternoon), u"2:07:09 PM");
    EXPECT_DOUBLE_EQ(StrToDateTime(u"3/5/2024 2:07:09 PM"), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    EXPECT_DOUBLE_EQ(StrToTime(u"2:07 PM"), EncodeTime(14, 7, 0, 0));
}

}  // namespace
