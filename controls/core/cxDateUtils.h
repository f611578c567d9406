/*
 * Declares a family of calendar tables that convert between TDateTime and a calendar's own era,
 * year, month and day. The abstract table offers short forms that pass era -1 on to virtual ones,
 * and each concrete calendar supplies the conversions, the lengths of months and years and the
 * leap rules. Callers get a table from the registry by calendar number and do not own it. The
 * locale routines further down take such a table to name months. The start of the week and the
 * host-format switch are process-wide settings that the week and formatting functions read on each
 * call.
 */
#pragma once
// Calendar arithmetic for the calendars a locale can use (one shared table per calendar,
// kept in a process-wide registry), and the date routines around the locale: its date and
// time settings, a small pattern formatter, localised month names, the start of the week
// with the day-of-week and week-of-year rules, and the words for relative dates.

#include "platform/rtl/Component.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Object.h"
#include "platform/win/Locale.h"

#include <array>
#include <memory>
#include <vector>

// ---- Calendar values

struct TcxDateTime {
    Integer Era = -1;  // -1: the default era; otherwise an index into the table's Eras
    // Months and days count from 1, so the zeros of a fresh value do not name a date; fill all
    // three before converting.
    Cardinal Year = 0;
    Cardinal Month = 0;
    Cardinal Day = 0;
    Byte Hours = 0;
    Byte Minutes = 0;
    Byte Seconds = 0;
    Word Milliseconds = 0;
};

// A calendar date without a time of day. Tables accept it next to TDateTime, and the overloads
// that return a day answer in the type they were given.
struct TcxDate {
    // Has the same meaning as in TcxDateTime: -1 for the default era, otherwise an index.
    Integer Era = -1;
    Cardinal Year = 0;
    Cardinal Month = 0;
    Cardinal Day = 0;
    // Compares the era as well, so the same day written once with era -1 and once with the default
    // era's index is not equal.
    bool operator==(const TcxDate&) const = default;
};

enum TcxCalendarAlgorithmType { catUnknown, catSolarCalendar, catLunarCalendar, catLunarSolarCalendar };
// The numbering from 0 for Sunday is used in arithmetic: WeekDayOffset subtracts a TDay from the
// zero-based day of the week. Reordering the names would shift every week.
enum TDay { dSunday, dMonday, dTuesday, dWednesday, dThursday, dFriday, dSaturday };
// The value fwySystem is not a rule but a request for the locale's one; WeekOfYear replaces it
// through SystemFirstWeekOfYear before it counts.
enum TcxFirstWeekOfYear { fwySystem, fwyJan1, fwyFirstFullWeek, fwyFirstFourDays };

// One era of a calendar: the date it starts on and the numbers that tie its own years to Gregorian
// ones.
class TcxEra : public TPersistent {
    QV_CLASS(TcxEra, TPersistent)

    TcxEra() = default;
    // The parameters come in another order than the fields: start date and offset first, then the
    // lowest and highest year. The last three are plain integers, so a mix-up compiles. With an
    // offset of 1911, era year 113 is Gregorian 2024.
    TcxEra(Integer AEra, TDateTime AStartDate, Integer AYearOffset, Integer AMinEraYear, Integer AMaxEraYear)
        : Era(AEra), MaxEraYear(AMaxEraYear), MinEraYear(AMinEraYear), StartDate(AStartDate), YearOffset(AYearOffset) {}
    void Assign(TPersistent* Source) override;

    Integer Era = 0;
    Integer MaxEraYear = 0;
    Integer MinEraYear = 0;
    // The list of eras is ordered by this date, so changing it on an era already in a list can
    // break that order.
    TDateTime StartDate = 0;
    // Gregorian year = era year + offset.
    Integer YearOffset = 0;
};

// Owns its eras, in start-date order.
class TcxEras : public TObject {
    QV_CLASS(TcxEras, TObject)

    Integer Count() const { return static_cast<Integer>(items_.size()); }
    // The pointer stays the property of the list; do not delete it.
    TcxEra* Items(Integer AIndex) const;
    // Hands the era over to the list, which destroys it; pass one made with new and held by no
    // other owner.
    TcxEra* Add(TcxEra* AEra);

private:
    // Held through pointers so that an era keeps its address when the vector grows or is
    // reordered.
    std::vector<std::unique_ptr<TcxEra>> items_;
};

// ---- Calendar tables

class TcxCustomCalendarTable : public TObject {
    // Public members without virtual forward to virtual ones, so a new calendar overrides the
    // latter. It must supply at least the pure virtual members, both here and in the protected
    // part.
    QV_CLASS(TcxCustomCalendarTable, TObject)

    // Every table adds itself to the registry and takes itself out when destroyed.
    TcxCustomCalendarTable();
    ~TcxCustomCalendarTable() override;

    // The table keeps ownership of the list and of the eras in it.
    TcxEras* Eras() const { return eras_.get(); }
    // This getter and the four after it only forward to protected virtual functions, which is
    // where a calendar gives its own answer.
    TcxCalendarAlgorithmType AlgorithmType() const { return GetAlgorithmType(); }
    CALID CalendarID() const { return GetCalendarID(); }
    const TcxEra* DefaultEra() const { return GetDefaultEra(); }
    TDateTime MaxSupportedDate() const { return GetMaxSupportedDate(); }
    TDateTime MinSupportedDate() const { return GetMinSupportedDate(); }

    // Year and era are both passed by reference, so either can come back changed; keep a copy if
    // the old values are still needed.
    virtual void AdjustYear(Cardinal& AYear, Integer& AEra) const;
    // The day comes before the month here, unlike in the other members. Both are Cardinal, so
    // swapped arguments compile without complaint.
    virtual void AdjustYearForDate(Cardinal& AYear, Integer& AEra, Cardinal ADay, Cardinal AMonth) const;
    // Works on the caller's variable and returns nothing.
    virtual void ClampToSupportedRange(TDateTime& ADate) const;
    virtual Cardinal GetMaxSupportedYear() const = 0;
    virtual Cardinal GetMinSupportedYear() const = 0;

    virtual TDateTime AddDays(TDateTime ADate, Integer ACount) const;
    virtual TDateTime AddMonths(TDateTime ADate, Integer ACount) const;
    // Takes a calendar value but answers with a TDateTime, as do the matching forms for years and
    // weeks; use FromDateTime to get back to era, year, month and day.
    virtual TDateTime AddMonths(const TcxDateTime& ADate, Integer ACount) const;
    virtual TDateTime AddYears(TDateTime ADate, Integer ACount) const;
    virtual TDateTime AddYears(const TcxDateTime& ADate, Integer ACount) const;
    virtual TDateTime AddWeeks(TDateTime ADate, Integer ACount) const;
    virtual TDateTime AddWeeks(const TcxDateTime& ADate, Integer ACount) const;

    // The way from a day number to the calendar's own numbering, and the counterpart of
    // ToDateTime. Overriding it hides the forms with separate parts below, which is why the
    // derived tables bring them back with a using declaration.
    virtual TcxDateTime FromDateTime(TDateTime ADate) const = 0;
    TcxDateTime FromDateTime(Cardinal AYear, Cardinal AMonth, Cardinal ADay) const;
    TcxDateTime FromDateTime(Cardinal AYear, Cardinal AMonth, Cardinal ADay, Byte AHours, Byte AMinutes,
                             Byte ASeconds, Word AMilliseconds) const;

    Cardinal GetDayOfYear(TDateTime ADate) const;
    virtual Cardinal GetDayOfYear(const TcxDate& ADate) const;
    // Era -1 stands for the default era. The short forms below work the same way: they put -1 in
    // front and call the virtual form.
    Cardinal GetDaysInMonth(Cardinal AYear, Cardinal AMonth) const { return GetDaysInMonth(-1, AYear, AMonth); }
    virtual Cardinal GetDaysInMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const = 0;
    Cardinal GetDaysInYear(Cardinal AYear) const { return GetDaysInYear(-1, AYear); }
    virtual Cardinal GetDaysInYear(Integer AEra, Cardinal AYear) const = 0;
    // The era index of a Gregorian year (1 January) or date; -1 without eras or before them.
    Integer GetEra(Integer AYear) const { return GetEra(AYear, 1, 1); }
    // A year alone is looked up as 1 January. If an era starts later in that year, the short form
    // answers with the era before it, so pass month and day when the exact era matters.
    virtual Integer GetEra(Integer AYear, Integer AMonth, Integer ADay) const;

    TDateTime GetFirstDayOfWeek(TDateTime ADate) const;
    // Takes the start of the week from the caller, for when it should follow a user's setting and
    // not the calendar.
    virtual TDateTime GetFirstDayOfWeek(TDateTime ADate, TDay AStartDayOfWeek) const;
    TcxDate GetFirstDayOfWeek(const TcxDate& ADate) const;
    TcxDate GetFirstDayOfWeek(const TcxDate& ADate, TDay AStartDayOfWeek) const;
    TDateTime GetFirstDayOfMonth(TDateTime ADate) const;
    TcxDate GetFirstDayOfMonth(const TcxDate& ADate) const;
    TDateTime GetFirstDayOfYear(TDateTime ADate) const;
    TcxDate GetFirstDayOfYear(const TcxDate& ADate) const;
    // A fixed property of the calendar in the tables below, such as Sunday or Saturday. It is
    // separate from the start of the week that CurrentStartOfWeek reports.
    virtual TDay GetFirstWeekDay() const = 0;
    // Counts whole weeks only: a year of 354 days has 50, with 4 days over.
    virtual Cardinal GetFullWeeksInYear(Cardinal AYear) const = 0;
    TDateTime GetLastDayOfMonth(TDateTime ADate) const;
    TcxDate GetLastDayOfMonth(const TcxDate& ADate) const;
    TDateTime GetLastDayOfYear(TDateTime ADate) const;
    TcxDate GetLastDayOfYear(const TcxDate& ADate) const;
    Cardinal GetMonthsInYear(Cardinal AYear) const { return GetMonthsInYear(-1, AYear); }
    virtual Cardinal GetMonthsInYear(Integer AEra, Cardinal AYear) const = 0;
    // The year as the calendar itself counts it, which need not be the Gregorian one.
    Cardinal GetYear(TDateTime ADate) const { return FromDateTime(ADate).Year; }
    // This form and the next read the field as it is, without checking it or looking at the era.
    Cardinal GetYear(const TcxDate& ADate) const { return ADate.Year; }
    Cardinal GetYear(const TcxDateTime& ADate) const { return ADate.Year; }
    // 0 Sunday .. 6 Saturday.
    Cardinal GetWeekDay(TDateTime ADate) const;
    // Goes through TDateTime, because the day of the week depends on the day itself and not on the
    // calendar that names it.
    Cardinal GetWeekDay(const TcxDate& ADate) const { return GetWeekDay(ToDateTime(ADate)); }
    Cardinal GetWeekNumber(TDateTime ADate, TDay AStartOfWeek, TcxFirstWeekOfYear AFirstWeekOfYear) const;
    // The date comes in calendar form, and both the start of the week and the first-week rule are
    // the caller's; each calendar has to supply its own count.
    virtual Cardinal GetWeekNumber(const TcxDate& ADate, TDay AStartOfWeek, TcxFirstWeekOfYear AFirstWeekOfYear) const = 0;

    // Three numbers mean year, month, day and four mean era, year, month, day. Leaving out one
    // argument of the long form therefore calls this one with the era taken as the year.
    bool IsLeapDay(Cardinal AYear, Cardinal AMonth, Cardinal ADay) const { return IsLeapDay(-1, AYear, AMonth, ADay); }
    virtual bool IsLeapDay(Integer AEra, Cardinal AYear, Cardinal AMonth, Cardinal ADay) const = 0;
    bool IsLeapMonth(Cardinal AYear, Cardinal AMonth) const { return IsLeapMonth(-1, AYear, AMonth); }
    virtual bool IsLeapMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const = 0;
    bool IsLeapYear(Cardinal AYear) const { return IsLeapYear(-1, AYear); }
    virtual bool IsLeapYear(Integer AEra, Cardinal AYear) const = 0;
    // The validity tests have a body in this class, unlike the leap tests, so a calendar overrides
    // them only where its limits differ.
    bool IsValidYear(Cardinal AYear) const { return IsValidYear(-1, AYear); }
    virtual bool IsValidYear(Integer AEra, Cardinal AYear) const;
    bool IsValidMonth(Cardinal AYear, Cardinal AMonth) const { return IsValidMonth(-1, AYear, AMonth); }
    virtual bool IsValidMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const;
    bool IsValidDay(Cardinal AYear, Cardinal AMonth, Cardinal ADay) const { return IsValidDay(-1, AYear, AMonth, ADay); }
    virtual bool IsValidDay(Integer AEra, Cardinal AYear, Cardinal AMonth, Cardinal ADay) const;
    bool IsValidDate(TDateTime ADate) const;

    TDateTime ToDateTime(const TcxDate& ADate) const;
    TDateTime ToDateTime(Cardinal AYear, Cardinal AMonth, Cardinal ADay) const;
    TDateTime ToDateTime(Cardinal AYear, Cardinal AMonth, Cardinal ADay, Byte AHours, Byte AMinutes, Byte ASeconds,
                         Word AMilliseconds) const;
    // Every concrete table must write this conversion. Its override hides the other forms of the
    // name, so derived tables repeat them with a using declaration.
    virtual TDateTime ToDateTime(const TcxDateTime& ADateTime) const = 0;

    // Texts a user typed for a day, a month (a name or a number) and a year.
    virtual Integer GetDayNumber(const String& S) const;
    // Needs the year because a lunisolar year can have 12 or 13 months, and the same month name
    // can then stand for a different number.
    virtual Integer GetMonthNumber(Integer AYear, const String& S) const;
    virtual Integer GetYearNumber(const String& S) const;

    // The year with the era's offset added (era -1: the default era's).
    void ToGregorianYear(Cardinal& AYear, Integer AEra) const;

protected:
    virtual TcxCalendarAlgorithmType GetAlgorithmType() const = 0;
    virtual CALID GetCalendarID() const = 0;
    // Returns a pointer the caller does not own; it is valid only while the table exists.
    virtual const TcxEra* GetDefaultEra() const = 0;
    virtual TDateTime GetMaxSupportedDate() const = 0;
    virtual TDateTime GetMinSupportedDate() const = 0;
    // An invalid calendar date becomes the first supported one.
    void CheckInvalidDate(TcxDateTime& ADate) const;
    TDate DateOfCalendarDate(const TcxDate& ADate) const;
    // Week number for calendars whose year does not start on 1 January.
    Cardinal NonGregorianWeekNumber(const TcxDate& ADate, TcxFirstWeekOfYear AFirstWeekOfYear) const;

    // Freed together with the table, so pointers taken from Eras must not outlive it.
    std::unique_ptr<TcxEras> eras_;
};

// Derived tables override one form of an overloaded operation; these keep the other forms visible.
#define QV_CALENDAR_OVERLOADS                           \
    using TcxCustomCalendarTable::GetDaysInMonth;       \
    using TcxCustomCalendarTable::GetDaysInYear;        \
    using TcxCustomCalendarTable::GetMonthsInYear;      \
    using TcxCustomCalendarTable::IsLeapDay;            \
    using TcxCustomCalendarTable::IsLeapMonth;          \
    using TcxCustomCalendarTable::IsLeapYear;

// The base for every calendar here that shares Gregorian months and days. The variants below
// change the identifier and the first day of the week, and the era calendars build on it too.
class TcxGregorianCalendarTable : public TcxCustomCalendarTable {
    QV_CLASS(TcxGregorianCalendarTable, TcxCustomCalendarTable)
    QV_CALENDAR_OVERLOADS

    TcxGregorianCalendarTable();
    ~TcxGregorianCalendarTable() override;

    // Fixed limits, 100 to 9999; the era calendars derived from this class override both.
    Cardinal GetMaxSupportedYear() const override { return 9999; }
    Cardinal GetMinSupportedYear() const override { return 100; }
    TcxDateTime FromDateTime(TDateTime ADate) const override;
    using TcxCustomCalendarTable::FromDateTime;
    Cardinal GetDaysInMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const override;
    Cardinal GetDaysInYear(Integer AEra, Cardinal AYear) const override;
    TDay GetFirstWeekDay() const override { return dSunday; }
    Cardinal GetFullWeeksInYear(Cardinal AYear) const override;
    Cardinal GetMonthsInYear(Integer AEra, Cardinal AYear) const override;
    Cardinal GetWeekNumber(const TcxDate& ADate, TDay AStartOfWeek, TcxFirstWeekOfYear AFirstWeekOfYear) const override;
    using TcxCustomCalendarTable::GetWeekNumber;
    bool IsLeapDay(Integer AEra, Cardinal AYear, Cardinal AMonth, Cardinal ADay) const override;
    bool IsLeapMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const override;
    bool IsLeapYear(Integer AEra, Cardinal AYear) const override;
    TDateTime ToDateTime(const TcxDateTime& ADateTime) const override;
    using TcxCustomCalendarTable::ToDateTime;

protected:
    TcxCalendarAlgorithmType GetAlgorithmType() const override { return catSolarCalendar; }
    // The number by which CalendarTableById finds a table. The classes here use 1 to 12, each
    // number once, and a new class needs one that is free.
    CALID GetCalendarID() const override { return 1; }
    const TcxEra* GetDefaultEra() const override { return defaultEra_.get(); }
    TDateTime GetMaxSupportedDate() const override;
    TDateTime GetMinSupportedDate() const override;

private:
    // Kept apart from the Eras list and handed out by GetDefaultEra as a plain pointer.
    std::unique_ptr<TcxEra> defaultEra_;
};

// Declares a calendar that differs from the Gregorian one just in its identifier and first day of
// the week. The closing semicolon is left to the line that uses the macro.
#define QV_GREGORIAN_VARIANT(Cls, Id, FirstDay)                                      \
    class Cls : public TcxGregorianCalendarTable {                                   \
        QV_CLASS(Cls, TcxGregorianCalendarTable)                                     \
        Cls() = default;                                                             \
        TDay GetFirstWeekDay() const override { return FirstDay; }                   \
                                                                                     \
    protected:                                                                       \
        CALID GetCalendarID() const override { return Id; }                          \
    }

QV_GREGORIAN_VARIANT(TcxGregorianUSEnglishCalendarTable, 2, dSunday);
QV_GREGORIAN_VARIANT(TcxGregorianMiddleEastFrenchCalendarTable, 9, dMonday);
QV_GREGORIAN_VARIANT(TcxGregorianArabicCalendarTable, 10, dSaturday);
QV_GREGORIAN_VARIANT(TcxGregorianTransliteratedEnglishCalendarTable, 11, dMonday);
QV_GREGORIAN_VARIANT(TcxGregorianTransliteratedFrenchCalendarTable, 12, dMonday);
#undef QV_GREGORIAN_VARIANT

// Gregorian dates counted in eras.
class TcxJapaneseCalendarTable : public TcxGregorianCalendarTable {
    QV_CLASS(TcxJapaneseCalendarTable, TcxGregorianCalendarTable)

    TcxJapaneseCalendarTable();

    // The limits are computed and not constant as in the base class, since they belong to years
    // counted in eras.
    Cardinal GetMaxSupportedYear() const override;
    Cardinal GetMinSupportedYear() const override;
    TcxDateTime FromDateTime(TDateTime ADate) const override;
    using TcxGregorianCalendarTable::FromDateTime;
    TDateTime ToDateTime(const TcxDateTime& ADateTime) const override;
    using TcxGregorianCalendarTable::ToDateTime;

protected:
    // The unnamed flag serves only to tell this constructor from the public one. Its empty body
    // adds no eras, so a derived table that chooses it has to set up its own.
    TcxJapaneseCalendarTable(bool /*AWithoutEras*/) {}
    CALID GetCalendarID() const override { return 3; }
    // Replaces the Gregorian answer, because the default here is one of the eras in the list and
    // not a separate object.
    const TcxEra* GetDefaultEra() const override;
    TDateTime GetMaxSupportedDate() const override;
    TDateTime GetMinSupportedDate() const override;
    // Index of the default era within Eras.
    Integer defaultEraIndex_ = 0;
};

// Like the Korean and Thai tables below, it overrides only the identifier. Whatever else sets it
// apart, such as its eras, has to come from its constructor, while the conversions are inherited.
class TcxTaiwanCalendarTable : public TcxJapaneseCalendarTable {
    QV_CLASS(TcxTaiwanCalendarTable, TcxJapaneseCalendarTable)
    TcxTaiwanCalendarTable();

protected:
    CALID GetCalendarID() const override { return 4; }
};

class TcxKoreanCalendarTable : public TcxJapaneseCalendarTable {
    QV_CLASS(TcxKoreanCalendarTable, TcxJapaneseCalendarTable)
    TcxKoreanCalendarTable();

protected:
    CALID GetCalendarID() const override { return 5; }
};

class TcxThaiCalendarTable : public TcxJapaneseCalendarTable {
    QV_CLASS(TcxThaiCalendarTable, TcxJapaneseCalendarTable)
    TcxThaiCalendarTable();

protected:
    CALID GetCalendarID() const override { return 7; }
};

// The arithmetic lunar calendar of a 30-year cycle.
class TcxHijriCalendarTable : public TcxCustomCalendarTable {
    // Months follow the moon and years have 354 or 355 days, so dates move through the Gregorian
    // year. A full cycle has 19 common and 11 leap years: 19 * 354 + 11 * 355 = 10631 days.
    QV_CLASS(TcxHijriCalendarTable, TcxCustomCalendarTable)
    QV_CALENDAR_OVERLOADS

    TcxHijriCalendarTable();

    Cardinal GetMaxSupportedYear() const override { return 9666; }
    Cardinal GetMinSupportedYear() const override { return 1; }
    TcxDateTime FromDateTime(TDateTime ADate) const override;
    using TcxCustomCalendarTable::FromDateTime;
    Cardinal GetDaysInMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const override;
    Cardinal GetDaysInYear(Integer AEra, Cardinal AYear) const override;
    TDay GetFirstWeekDay() const override { return dSaturday; }
    // Constant because both year lengths give the same: 354 / 7 and 355 / 7 are each 50 in whole
    // weeks.
    Cardinal GetFullWeeksInYear(Cardinal /*AYear*/) const override { return 50; }
    // A leap year here adds a day and not a month, so neither the era nor the year matters.
    Cardinal GetMonthsInYear(Integer /*AEra*/, Cardinal /*AYear*/) const override { return 12; }
    Cardinal GetWeekNumber(const TcxDate& ADate, TDay AStartOfWeek, TcxFirstWeekOfYear AFirstWeekOfYear) const override;
    using TcxCustomCalendarTable::GetWeekNumber;
    bool IsLeapDay(Integer AEra, Cardinal AYear, Cardinal AMonth, Cardinal ADay) const override;
    bool IsLeapMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const override;
    bool IsLeapYear(Integer AEra, Cardinal AYear) const override;
    TDateTime ToDateTime(const TcxDateTime& ADateTime) const override;
    using TcxCustomCalendarTable::ToDateTime;
    Integer GetMonthNumber(Integer AYear, const String& S) const override;

protected:
    TcxCalendarAlgorithmType GetAlgorithmType() const override { return catLunarCalendar; }
    CALID GetCalendarID() const override { return 6; }
    const TcxEra* GetDefaultEra() const override { return defaultEra_.get(); }
    TDateTime GetMaxSupportedDate() const override;
    TDateTime GetMinSupportedDate() const override;

private:
    Integer DaysBeforeYear(Cardinal AYear) const;
    std::unique_ptr<TcxEra> defaultEra_;
};

// The lunisolar calendar, from a table of Gregorian years 1583 to 2239.
class TcxHebrewCalendarTable : public TcxCustomCalendarTable {
    QV_CLASS(TcxHebrewCalendarTable, TcxCustomCalendarTable)
    QV_CALENDAR_OVERLOADS

    TcxHebrewCalendarTable();

    // The limits follow from the year table: 5343 and 5999 are 1583 and 2239 plus 3760. Widening
    // them needs more table rows.
    Cardinal GetMaxSupportedYear() const override { return 5999; }
    Cardinal GetMinSupportedYear() const override { return 5343; }
    TcxDateTime FromDateTime(TDateTime ADate) const override;
    using TcxCustomCalendarTable::FromDateTime;
    Cardinal GetDaysInMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const override;
    Cardinal GetDaysInYear(Integer AEra, Cardinal AYear) const override;
    TDay GetFirstWeekDay() const override { return dSunday; }
    // Integer division drops the rest: 353 days give 50 weeks, and a leap year of 385 days gives
    // 55.
    Cardinal GetFullWeeksInYear(Cardinal AYear) const override { return GetDaysInYear(AYear) / 7; }
    // Depends on the year: 12 months in a common year and 13 in a leap year, so loops over months
    // must ask for the count.
    Cardinal GetMonthsInYear(Integer AEra, Cardinal AYear) const override;
    Cardinal GetWeekNumber(const TcxDate& ADate, TDay AStartOfWeek, TcxFirstWeekOfYear AFirstWeekOfYear) const override;
    using TcxCustomCalendarTable::GetWeekNumber;
    bool IsLeapDay(Integer AEra, Cardinal AYear, Cardinal AMonth, Cardinal ADay) const override;
    bool IsLeapMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const override;
    bool IsLeapYear(Integer AEra, Cardinal AYear) const override;
    TDateTime ToDateTime(const TcxDateTime& ADateTime) const override;
    using TcxCustomCalendarTable::ToDateTime;
    Integer GetDayNumber(const String& S) const override;
    Integer GetMonthNumber(Integer AYear, const String& S) const override;
    Integer GetYearNumber(const String& S) const override;

    // 0 outside 5343..5999; else 1 to 3 for 353, 354 and 355 days (leap years likewise).
    Integer GetYearType(Cardinal AYear) const;
    // The table row of a Gregorian year: the code of 1 January's Hebrew date and the type
    // (1 to 6) of the Hebrew year that contains it. False outside 1583..2239.
    static bool YearTableEntry(Integer AGregorianYear, Integer& ADateCode, Integer& AYearType);

protected:
    TcxCalendarAlgorithmType GetAlgorithmType() const override { return catLunarSolarCalendar; }
    CALID GetCalendarID() const override { return 8; }
    const TcxEra* GetDefaultEra() const override { return defaultEra_.get(); }
    TDateTime GetMaxSupportedDate() const override;
    TDateTime GetMinSupportedDate() const override;

private:
    std::unique_ptr<TcxEra> defaultEra_;
};

// The sum of the values of the Hebrew letters (Windows Hebrew code page positions 224 to 250,
// or the same letters in Unicode) of a text.
Integer HebrewLetterNumber(const String& S);

// ---- Registry

TClass CalendarTableClassById(CALID ACalendarID);
// The registered table of that calendar, created on first request; never free it.
TcxCustomCalendarTable* CalendarTableById(CALID ACalendarID);
// This is the table that IsGregorianCalendarTable judges when it is given null.
TcxCustomCalendarTable* CurrentCalendarTable();
// Of the current calendar when ATable is null.
bool IsGregorianCalendarTable(const TcxCustomCalendarTable* ATable = nullptr);
// Tables are created on first request, so this can be lower than the number of calendars
// supported.
Integer CalendarTablesCount();

// A two-digit year placed in the century that ends at ATwoDigitYearMax.
Integer cxExpandTwoDigitYear(Integer AYear, Integer ATwoDigitYearMax);

// ---- Locale readers

String ReadLocaleShortDateFormat();
// The readers ask the calling thread's locale on every call and keep nothing, so a changed setting
// shows at the next call. Where the locale has no text, a US-style default is returned.
String ReadLocaleLongDateFormat();
String ReadLocaleLongTimeFormat();
String ReadLocaleTimeAMString();
String ReadLocaleTimePMString();
Char ReadLocaleTimeSeparator();
Char ReadLocaleDateSeparator();
void ReadLocaleFormatSettings(TFormatSettings& AFormatSettings);

// ---- Host formats

// Whether the host's own date formats are in use (the format controller sets it; off until then).
bool cxUseHostDateTimeFormats();
// One switch for the whole process, not one per thread or per calendar. It takes effect only where
// the calendar is Gregorian.
void cxSetUseHostDateTimeFormats(bool AValue);

// ---- Formatting

String FormatDateByPattern(const String& APattern, TDateTime ADate);
// Returns false and empties AText when Windows cannot format the date, so test the result before
// using the text.
bool LocalizedDateText(DWORD AFlags, const String& APattern, TDateTime ADate, String& AText);
// ATable must not be null here: it is used at once to convert the date, unlike in
// IsGregorianCalendarTable.
String LocalizedMonthName(const TcxCustomCalendarTable* ATable, TDateTime ADate);
// Gives an empty text for a month the calendar does not have. With host formats on, the year is
// not looked at.
String CalendarMonthName(Integer AYear, Integer AMonth, const TcxCustomCalendarTable* ATable);

// ---- Weeks

TDay CurrentStartOfWeek();
// Overrides the locale for the whole process until ResetAssignedStartOfWeek is called, and shifts
// the results of WeekDayOffset, WeekStartDate and WeekOfYear.
void SetCurrentStartOfWeek(TDay AValue);
bool AssignedStartOfWeek();
// Returns to the locale's start of week.
void ResetAssignedStartOfWeek();
TDay SystemStartOfWeek();
// From 0 on the first day of the week to 6 on the last, counted from CurrentStartOfWeek.
Integer WeekDayOffset(TDateTime ADate);
// The time of day is dropped, so every moment of one week gives the same value.
TDateTime WeekStartDate(TDateTime ADate);
// Also depends on the current start of the week, so the same date and rule can give another number
// after that setting changes.
Integer WeekOfYear(TDateTime ADate, TcxFirstWeekOfYear AFirstWeekOfYear = fwySystem);
// The locale's first-week rule as a TcxFirstWeekOfYear other than fwySystem.
TcxFirstWeekOfYear SystemFirstWeekOfYear();

// ---- Relative-date words

constexpr Integer cxDateWordCount = 20;
using TcxDateWords = std::array<String, cxDateWordCount>;
// Call this before DateWords, and again after the language changes; AddDateWordsToRegExpr calls it
// by itself.
void LoadDateWords();
// Refers to the one shared array, so a later LoadDateWords changes the texts behind a reference
// already held.
const TcxDateWords& DateWords();
// Rewrites AMask in place. Start from the plain mask each time, since a second call on the result
// would wrap it again and add the words twice.
void AddDateWordsToRegExpr(String& AMask, bool AWithNow);
