/*
 * Exercises the calendar tables and the date helpers around them: conversion to and from era,
 * year, month and day, month and week arithmetic, and reading and formatting of text. Most tests
 * fetch a table by its numeric id, compare it with dates worked out beforehand, and then convert
 * back. Results for week starts, names and formats depend on process-wide settings and the thread
 * locale, so a fixture pins these before a test and puts them back afterwards.
 */
#include "controls/core/cxDateUtils.h"

#include "controls/core/cxLibraryStrs.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

namespace {

// Pins the thread locale and the start of week for one test.
class DateUtils : public ::testing::Test {
protected:
    // The settings are saved before they are replaced, so TearDown can put back what the process
    // had. Clearing the assigned week start makes the week tests begin from the locale's own,
    // Sunday for en-US.
    void SetUp() override {
        SetThreadLocale(LANG_ENGLISH_US);
        saved_ = FormatSettings();
        FormatSettings() = TFormatSettings::Create(u"en-US");
        ResetAssignedStartOfWeek();
    }
    // Runs after a failed ASSERT as well, so a test that stops halfway doesn't leave its locale,
    // week start or host format switch to the next one.
    void TearDown() override {
        ResetAssignedStartOfWeek();
        FormatSettings() = saved_;
        SetThreadLocale(LOCALE_USER_DEFAULT);
        cxSetUseHostDateTimeFormats(false);
    }
    TFormatSettings saved_;
};

// Builds a date with an explicit era, for the calls that must start from an era other than the
// default one.
TcxDateTime Date3(Integer era, Cardinal y, Cardinal m, Cardinal d) {
    TcxDateTime r;
    r.Era = era;
    r.Year = y;
    r.Month = m;
    r.Day = d;
    return r;
}

}  // namespace

TEST_F(DateUtils, RegistryHandsOutOneTablePerCalendar) {
    TcxCustomCalendarTable* hijri = CalendarTableById(6);
    EXPECT_NE(dynamic_cast<TcxHijriCalendarTable*>(hijri), nullptr);
    // The second request returns the same object, so callers share one table for an id.
    EXPECT_EQ(CalendarTableById(6), hijri);
    EXPECT_EQ(CalendarTableById(13)->ClassType(), TcxGregorianCalendarTable::StaticClass());
    // Id 0 falls back to the table with id 1.
    EXPECT_EQ(CalendarTableById(0)->CalendarID(), 1u);
    EXPECT_EQ(CalendarTableById(10)->GetFirstWeekDay(), dSaturday);
    EXPECT_TRUE(IsGregorianCalendarTable(CalendarTableById(11)));
    EXPECT_FALSE(IsGregorianCalendarTable(CalendarTableById(3)));
    EXPECT_TRUE(IsGregorianCalendarTable());
    // A table counts itself in when constructed and out when destroyed, which the inner scope
    // shows by raising the count by one and then dropping it again.
    const Integer before = CalendarTablesCount();
    { TcxThaiCalendarTable local; EXPECT_EQ(CalendarTablesCount(), before + 1); }
    EXPECT_EQ(CalendarTablesCount(), before);
}

TEST_F(DateUtils, GregorianArithmetic) {
    TcxCustomCalendarTable* g = CalendarTableById(1);
    EXPECT_FALSE(g->IsLeapYear(1900));
    EXPECT_TRUE(g->IsLeapYear(2000));
    // The day is cut to the length of the target month, so 31 January plus one month is 28
    // February and doesn't run over into March.
    EXPECT_EQ(g->AddMonths(EncodeDate(2001, 1, 31), 1), EncodeDate(2001, 2, 28));
    EXPECT_EQ(g->AddMonths(EncodeDate(2001, 1, 31), -2), EncodeDate(2000, 11, 30));
    // 25 months are two years and one month, so the carry goes into the year.
    EXPECT_EQ(g->AddMonths(EncodeDate(2001, 3, 15), 25), EncodeDate(2003, 4, 15));
    EXPECT_EQ(g->AddYears(EncodeDate(2000, 2, 29), 1), EncodeDate(2001, 2, 28));
    // Five days back would pass the first supported date, 1 January 100, so the result stops
    // there.
    EXPECT_EQ(g->AddDays(EncodeDate(100, 1, 2), -5), EncodeDate(100, 1, 1));
    EXPECT_FALSE(g->IsValidDay(2001, 2, 0));
    EXPECT_FALSE(g->IsValidDay(2001, 2, 29));
    EXPECT_TRUE(g->IsValidDay(2000, 2, 29));
    EXPECT_FALSE(g->IsValidYear(99));
    // 31 days of January, 29 of February in a leap year, and 1 make 61.
    EXPECT_EQ(g->GetDayOfYear(EncodeDate(2000, 3, 1)), 61u);
    EXPECT_EQ(g->GetLastDayOfYear(EncodeDate(2000, 3, 1)), EncodeDate(2000, 12, 31));
    EXPECT_EQ(g->GetFirstDayOfWeek(EncodeDate(2019, 3, 7)), EncodeDate(2019, 3, 3));  // Thursday back to Sunday
    EXPECT_EQ(g->GetFirstDayOfWeek(EncodeDate(2019, 3, 3), dSunday), EncodeDate(2019, 3, 3));
    EXPECT_EQ(g->GetWeekDay(EncodeDate(2019, 3, 3)), 0u);
    // An invalid date gives the table's minimum and doesn't throw, so a caller has to validate
    // first if it must tell the two apart.
    EXPECT_EQ(g->ToDateTime(2019, 2, 30), g->MinSupportedDate());  // an invalid date
    // The expected counts take in a leading part week but no trailing one. In 2011 one Saturday
    // precedes 364 days, or 52 weeks, which makes 53. In 2015 three days precede 51 weeks, the
    // last five days are left out, and the count is 52.
    EXPECT_EQ(g->GetFullWeeksInYear(2011), 53u);  // starts on Saturday
    EXPECT_EQ(g->GetFullWeeksInYear(2016), 53u);  // leap, starts on Friday
    EXPECT_EQ(g->GetFullWeeksInYear(2017), 52u);  // starts on Sunday
    EXPECT_EQ(g->GetFullWeeksInYear(2015), 52u);  // starts on Thursday
}

TEST_F(DateUtils, JapaneseErasCountYearsFromTheirStart) {
    TcxCustomCalendarTable* j = CalendarTableById(3);
    // 1989 is split between two eras: 7 January is still year 1989 - 1926 + 1 = 64 of era 2, and
    // the next day opens year 1 of era 3.
    const TcxDateTime before = j->FromDateTime(EncodeDate(1989, 1, 7));
    EXPECT_EQ(before.Era, 2);
    EXPECT_EQ(before.Year, 64u);
    const TcxDateTime after = j->FromDateTime(EncodeDate(1989, 1, 8));
    EXPECT_EQ(after.Era, 3);
    EXPECT_EQ(after.Year, 1u);
    EXPECT_EQ(j->ToDateTime(TcxDate{2, 64, 1, 7}), EncodeDate(1989, 1, 7));
    // Era -1 stands for the default. Year 1 of the newest era is 2019, so year 30 is 2019 + 29 =
    // 2048.
    EXPECT_EQ(j->ToDateTime(TcxDate{-1, 30, 4, 1}), EncodeDate(2048, 4, 1));  // default era, the newest
    // Moving back across eras, into the first one too, renumbers the year.
    EXPECT_EQ(j->AddYears(Date3(1, 2, 3, 1), -2), EncodeDate(1911, 3, 1));
    // Year 2 of era 1 is 1913, and two years earlier is 1911, before that era began. The date is
    // therefore counted in the preceding era, where 1911 - 1868 + 1 = 44.
    EXPECT_EQ(j->FromDateTime(j->AddYears(Date3(1, 2, 3, 1), -2)).Year, 44u);
    EXPECT_EQ(j->FromDateTime(EncodeDate(2019, 6, 1)).Year, 1u);
    // These three tables differ from the Gregorian year by a fixed offset: 2019 + 543, 2019 + 2333
    // and 2019 - 1911.
    EXPECT_EQ(CalendarTableById(7)->FromDateTime(EncodeDate(2019, 6, 1)).Year, 2562u);
    EXPECT_EQ(CalendarTableById(5)->FromDateTime(EncodeDate(2019, 6, 1)).Year, 4352u);
    EXPECT_EQ(CalendarTableById(4)->FromDateTime(EncodeDate(2019, 6, 1)).Year, 108u);
}

TEST_F(DateUtils, JapaneseEraChangeOf2019) {
    TcxCustomCalendarTable* j = CalendarTableById(3);
    // Both sides of the change on 1 May 2019 are covered. An era's second year starts on the next
    // 1 January and not on its anniversary, so 1 January 2020 is already year 2.
    struct Case {
        Word y, m, d;
        Integer era;
        Cardinal year;
    } cases[] = {
        {2019, 4, 30, 3, 31},
        {2019, 5, 1, 4, 1},
        {2020, 1, 1, 4, 2},
        {1989, 1, 8, 3, 1},
        {1926, 12, 25, 2, 1},
    };
    for (const auto& c : cases) {
        const TDateTime date = EncodeDate(c.y, c.m, c.d);
        const TcxDateTime d = j->FromDateTime(date);
        EXPECT_EQ(d.Era, c.era) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(d.Year, c.year) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(j->ToDateTime(d), date) << "round trip " << c.y << "-" << c.m << "-" << c.d;
    }
    // The limit is counted in the newest era: Gregorian 9999 is its year 9999 - 2019 + 1 = 7981.
    EXPECT_EQ(j->GetMaxSupportedYear(), 7981u);
}

TEST_F(DateUtils, HijriCycle) {
    TcxCustomCalendarTable* h = CalendarTableById(6);
    // A leap year gets its extra day at the end of month 12, so year 2 has 355 days with a month
    // of 30, while year 3 has 354 and rejects day 30.
    EXPECT_TRUE(h->IsLeapYear(2));
    EXPECT_EQ(h->GetDaysInYear(2), 355u);
    EXPECT_EQ(h->GetDaysInMonth(2, 12), 30u);
    EXPECT_EQ(h->GetDaysInYear(3), 354u);
    EXPECT_EQ(h->GetDaysInMonth(3, 12), 29u);
    EXPECT_FALSE(h->IsValidDay(3, 12, 30));
    // Dates of this arithmetic calendar, whose day 1 is 18 July 622.
    struct Case {
        Word y, m, d;
        Cardinal hy, hm, hd;
    } cases[] = {
        {2000, 1, 1, 1420, 9, 25}, {2019, 9, 1, 1441, 1, 2}, {622, 7, 18, 1, 1, 1}, {2020, 8, 20, 1442, 1, 2},
    };
    for (const auto& c : cases) {
        const TcxDateTime d = h->FromDateTime(EncodeDate(c.y, c.m, c.d));
        EXPECT_EQ(d.Year, c.hy) << c.y;
        EXPECT_EQ(d.Month, c.hm) << c.y;
        EXPECT_EQ(d.Day, c.hd) << c.y;
        EXPECT_EQ(h->ToDateTime(TcxDate{-1, c.hy, c.hm, c.hd}), EncodeDate(c.y, c.m, c.d));
    }
    // Every day over two cycles converts both ways.
    for (TDateTime t = EncodeDate(1990, 1, 1); t < EncodeDate(2050, 1, 1); t += 1) {
        // The added half day is noon. It must show up as hour 12 without moving the date, while
        // converting the bare date back gives midnight, which is t itself.
        const TcxDateTime d = h->FromDateTime(t + 0.5);
        // ASSERT stops at the first bad day; EXPECT could report thousands of failures from this
        // loop.
        ASSERT_TRUE(h->IsValidDay(d.Year, d.Month, d.Day)) << t;
        ASSERT_EQ(h->ToDateTime(TcxDate{-1, d.Year, d.Month, d.Day}), t);
        ASSERT_EQ(d.Hours, 12);
    }
}

TEST_F(DateUtils, HebrewTableAndConversions) {
    struct Row {
        Integer g, code, type;
    } rows[] = {{1583, 7, 3}, {1584, 17, 3}, {1585, 0, 4}, {1586, 11, 2}, {1587, 21, 6}};
    for (const auto& r : rows) {
        Integer code, type;
        ASSERT_TRUE(TcxHebrewCalendarTable::YearTableEntry(r.g, code, type));
        EXPECT_EQ(code, r.code) << r.g;
        EXPECT_EQ(type, r.type) << r.g;
    }
    Integer code, type;
    // A year outside the table is reported through the return value, so code and type are not read
    // after this call.
    EXPECT_FALSE(TcxHebrewCalendarTable::YearTableEntry(2240, code, type));
    TcxCustomCalendarTable* h = CalendarTableById(8);
    // 1 Tishrei 5780 was 30 September 2019; 5779 was a leap year.
    const TcxDateTime rosh = h->FromDateTime(EncodeDate(2019, 9, 30));
    EXPECT_EQ(rosh.Year, 5780u);
    EXPECT_EQ(rosh.Month, 1u);
    EXPECT_EQ(rosh.Day, 1u);
    // Months are numbered from the new year, so the last month is 13 in a leap year such as 5779,
    // and the day before new year is its 29th.
    const TcxDateTime eve = h->FromDateTime(EncodeDate(2019, 9, 29));
    EXPECT_EQ(eve.Year, 5779u);
    EXPECT_EQ(eve.Month, 13u);
    EXPECT_EQ(eve.Day, 29u);
    EXPECT_TRUE(h->IsLeapYear(5779));
    EXPECT_EQ(h->GetMonthsInYear(5779), 13u);
    // The seventh month is the one the table flags as the leap month.
    EXPECT_TRUE(h->IsLeapMonth(5779, 7));
    EXPECT_EQ(h->ToDateTime(5780, 1, 1), EncodeDate(2019, 9, 30));
    for (TDateTime t = EncodeDate(1990, 1, 1); t < EncodeDate(2030, 1, 1); t += 1) {
        const TcxDateTime d = h->FromDateTime(t);
        ASSERT_TRUE(h->IsValidDay(d.Year, d.Month, d.Day)) << t;
        ASSERT_EQ(h->ToDateTime(TcxDate{-1, d.Year, d.Month, d.Day}), t);
    }
    // The letters add up: 400 + 300 + 80 = 780. Read as a year, the same text has 5000 added and
    // gives 5780.
    EXPECT_EQ(HebrewLetterNumber(u"\u05EA\u05E9\u05E4"), 780);  // tav shin pe
    EXPECT_EQ(h->GetYearNumber(u"\u05EA\u05E9\u05E4"), 5780);
    // Nine and six, the customary spelling of 15.
    EXPECT_EQ(h->GetDayNumber(u"\u05D8\u05D5"), 15);
}

TEST_F(DateUtils, NumbersFromText) {
    TcxCustomCalendarTable* g = CalendarTableById(1);
    // The second argument is the latest year allowed: 29 fits as 2029, while 30 would be 2030 and
    // so goes back a century to 1930.
    EXPECT_EQ(cxExpandTwoDigitYear(29, 2029), 2029);
    EXPECT_EQ(cxExpandTwoDigitYear(30, 2029), 1930);
    EXPECT_EQ(g->GetYearNumber(u"49"), 2049);  // the platform's maximum is 2049
    EXPECT_EQ(g->GetYearNumber(u"50"), 1950);
    // Four digits are taken as written, with no century added.
    EXPECT_EQ(g->GetYearNumber(u"2107"), 2107);
    // Names match without regard to case, in full or abbreviated, and a plain number works too.
    EXPECT_EQ(g->GetMonthNumber(2019, u"MARCH"), 3);
    EXPECT_EQ(g->GetMonthNumber(2019, u"sep"), 9);
    EXPECT_EQ(g->GetMonthNumber(2019, u"11"), 11);
    EXPECT_EQ(g->GetDayNumber(u" 7 "), 7);
    EXPECT_THROW(g->GetDayNumber(u"x"), EConvertError);
}

TEST_F(DateUtils, WeekOfYearRules) {
    SetCurrentStartOfWeek(dMonday);
    // 1 January 2019 is a Tuesday, so its week starts on Monday 31 December 2018, and under this
    // rule that day already counts as week 1.
    EXPECT_EQ(WeekOfYear(EncodeDate(2019, 1, 1), fwyJan1), 1);
    EXPECT_EQ(WeekOfYear(EncodeDate(2018, 12, 31), fwyJan1), 1);
    // 1 January 2016 is a Friday. Its week has three days in the new year, fewer than four, so it
    // stays week 53 of 2015.
    EXPECT_EQ(WeekOfYear(EncodeDate(2016, 1, 1), fwyFirstFourDays), 53);
    EXPECT_EQ(WeekOfYear(EncodeDate(2016, 1, 4), fwyFirstFourDays), 1);
    EXPECT_EQ(WeekOfYear(EncodeDate(2019, 1, 6), fwyFirstFullWeek), 53);  // 2018 began on a Monday
    EXPECT_EQ(WeekOfYear(EncodeDate(2019, 1, 7), fwyFirstFullWeek), 1);
    // The week from 30 December 2019 has five days in January, so it is week 1 of 2020.
    EXPECT_EQ(WeekOfYear(EncodeDate(2019, 12, 31), fwyFirstFourDays), 1);
    // The locale decides for fwySystem: en-US counts the week of 1 January.
    EXPECT_EQ(WeekOfYear(EncodeDate(2018, 12, 31)), 1);
    EXPECT_EQ(CalendarTableById(1)->GetWeekNumber(EncodeDate(2016, 1, 1), dMonday, fwyFirstFourDays), 53u);
}

TEST_F(DateUtils, StartOfWeekFollowsTheLocaleUntilAssigned) {
    EXPECT_EQ(SystemStartOfWeek(), dSunday);
    SetThreadLocale(LANG_SPANISH_ES);
    EXPECT_EQ(CurrentStartOfWeek(), dMonday);
    SetCurrentStartOfWeek(dSunday);
    // An assigned start wins over the thread locale, which is Spanish here and would give Monday.
    EXPECT_TRUE(AssignedStartOfWeek());
    EXPECT_EQ(WeekDayOffset(EncodeDate(2019, 3, 3)), 0);
    // The time, 18:00, is dropped from the result.
    EXPECT_EQ(WeekStartDate(EncodeDate(2019, 3, 7) + 0.75), EncodeDate(2019, 3, 3));
    ResetAssignedStartOfWeek();
    // With the assignment gone, the locale's Monday applies again, and a Sunday is six days into
    // its week.
    EXPECT_EQ(WeekDayOffset(EncodeDate(2019, 3, 3)), 6);
}

TEST_F(DateUtils, NonGregorianWeekNumbers) {
    TcxCustomCalendarTable* h = CalendarTableById(6);
    // Weeks start on Saturday. 1441 began on a Saturday (31 August 2019), 1442 on a
    // Wednesday (19 August 2020), so its first full week starts on its fourth day.
    EXPECT_EQ(h->GetWeekNumber(TcxDate{-1, 1441, 1, 1}, dMonday, fwyJan1), 1u);
    EXPECT_EQ(h->GetWeekNumber(TcxDate{-1, 1441, 1, 8}, dMonday, fwyJan1), 2u);
    EXPECT_EQ(h->GetWeekNumber(TcxDate{-1, 1441, 1, 1}, dMonday, fwyFirstFullWeek), 1u);
    EXPECT_EQ(h->GetWeekNumber(TcxDate{-1, 1442, 1, 3}, dMonday, fwyJan1), 1u);
    // Day 4 is a Saturday and already opens week 2, although dMonday is passed: the table's own
    // Saturday start decides.
    EXPECT_EQ(h->GetWeekNumber(TcxDate{-1, 1442, 1, 4}, dMonday, fwyJan1), 2u);
    EXPECT_EQ(h->GetWeekNumber(TcxDate{-1, 1442, 1, 4}, dMonday, fwyFirstFullWeek), 1u);
    // Days 1 to 3 precede the first full week, so they belong to the last week of 1441. That year
    // has 354 days, 50 weeks and 4 days, which makes it week 51.
    EXPECT_EQ(h->GetWeekNumber(TcxDate{-1, 1442, 1, 3}, dMonday, fwyFirstFullWeek), 51u);
    // The last days of 1441 (from Saturday 15 August 2020) fall in week 1 of 1442.
    EXPECT_EQ(h->GetWeekNumber(TcxDate{-1, 1441, 12, 29}, dMonday, fwyJan1), 1u);
}

TEST_F(DateUtils, PatternFormatter) {
    const TDateTime d = EncodeDate(2019, 3, 5);
    EXPECT_EQ(FormatDateByPattern(u"dd/mm/yyyy", d), u"05/03/2019");
    EXPECT_EQ(FormatDateByPattern(u"mmmm", d), u"March");
    // Text before the first date field is left out.
    EXPECT_EQ(FormatDateByPattern(u"Hi: d", d), u"5");
    // Quoted text between fields is kept, while the closing mark, with no field after it, is
    // dropped.
    EXPECT_EQ(FormatDateByPattern(u"DDDD, d 'of' MMMM yy!", d), u"Tuesday, 5 of March 19");
    // Five letters d give the bare day number, and a single y gives a two-digit year.
    EXPECT_EQ(FormatDateByPattern(u"ddd ddddd y", d), u"Tue 5 19");
    EXPECT_EQ(FormatDateByPattern(u"d e-x- m", d), u"503");  // "e" drops the pending text
}

TEST_F(DateUtils, LocaleReadersAndLocalisedText) {
    EXPECT_EQ(ReadLocaleShortDateFormat(), u"M/d/yyyy");
    EXPECT_EQ(ReadLocaleLongTimeFormat(), u"h:mm:ss tt");
    SetThreadLocale(LANG_SPANISH_ES);
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.CurrencyString = u"kept";
    // Reads the formats of the thread locale into the given settings and leaves the currency text
    // as it was.
    ReadLocaleFormatSettings(fs);
    EXPECT_EQ(fs.ShortDateFormat, u"dd/MM/yyyy");
    EXPECT_EQ(fs.LongTimeFormat, u"H:mm:ss");
    EXPECT_EQ(fs.CurrencyString, u"kept");
    String text;
    ASSERT_TRUE(LocalizedDateText(0, u"dddd d 'de' MMMM", EncodeDate(2019, 3, 5), text));
    EXPECT_EQ(text, u"martes 5 de marzo");
    ASSERT_TRUE(LocalizedDateText(DATE_LONGDATE, u"", EncodeDate(2019, 3, 5), text));
    EXPECT_EQ(text, u"martes, 5 de marzo de 2019");
    EXPECT_EQ(CalendarMonthName(2019, 10, CalendarTableById(1)), u"octubre");
    EXPECT_EQ(CalendarMonthName(2019, 13, CalendarTableById(1)), u"");
    cxSetUseHostDateTimeFormats(true);  // the host's own (en-US) names
    // The thread locale is still Spanish, so the English name comes from the host settings that
    // SetUp pinned.
    EXPECT_EQ(CalendarMonthName(2019, 10, CalendarTableById(1)), u"October");
    EXPECT_EQ(LocalizedMonthName(CalendarTableById(1), EncodeDate(2019, 2, 17)), u"February");
}

TEST_F(DateUtils, DateWordsMask) {
    String mask;
    AddDateWordsToRegExpr(mask, false);
    EXPECT_EQ(mask.find(u"'now'"), String::npos);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(mask.rfind(u"()|('today'|'yesterday'|", 0), 0u);
    // A word may be followed by a sign and one to four digits, as in eom+30.
    EXPECT_NE(mask.find(u"|'eom')((\\+|-)\\d(\\d(\\d\\d?)?)?)?"), String::npos);
    size_t words = 0;
    // Steps from one opening quote to the next by skipping the closing quote between them, so it
    // counts words and not quotes. This holds because no word here contains an apostrophe.
    for (size_t at = mask.find(u'\''); at != String::npos; at = mask.find(u'\'', mask.find(u'\'', at + 1) + 1)) ++words;
    EXPECT_EQ(words, 19u);
    String withNow = u"\\d+";
    // An apostrophe inside a word would end the quoted part, so the mask closes the quote, adds an
    // escaped one and opens it again.
    SetResStringTranslation(cxSDateToday.Identifier, u"o'clock");
    AddDateWordsToRegExpr(withNow, true);
    RemoveResStringTranslation(cxSDateToday.Identifier);
    EXPECT_EQ(withNow.rfind(u"(\\d+)|('o'\\''clock'|", 0), 0u);
    EXPECT_NE(withNow.find(u"|'now')"), String::npos);
    // The words stay as last loaded: removing the translation doesn't change them until
    // LoadDateWords runs, which also keeps the altered word from reaching later tests.
    EXPECT_EQ(DateWords()[0], u"o'clock");
    LoadDateWords();
    EXPECT_EQ(DateWords()[17], u"bom");
}
