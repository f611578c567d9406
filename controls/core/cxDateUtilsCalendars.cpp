// The calendar tables: shared arithmetic, the Gregorian family, the era-based calendars,
// the arithmetic Hijri calendar and the registry.
#include "controls/core/cxDateUtils.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Modules.h"

#include <algorithm>
#include <cmath>

namespace {

// The registry; it frees the tables still in it when the program ends.
struct TCalendarTables {
    // Raw pointers to the registered tables: a table's constructor adds it and its destructor
    // takes it out.
    std::vector<TcxCustomCalendarTable*> items;
    // The loop has no pop of its own. Deleting the last table runs its destructor, which erases
    // the pointer from items, and that is what shortens the vector and ends the loop.
    ~TCalendarTables() {
        while (!items.empty()) delete items.back();
    }
};

// The registry is a function-local static, built on first use, so a table constructed during
// static initialization still finds it ready.
TCalendarTables& CalendarTables() {
    static TCalendarTables tables;
    return tables;
}

TDateTime DateOf(TDateTime ADate) { return std::trunc(ADate); }

TDateTime TimeFraction(const TcxDateTime& d) {
    // The sum is in milliseconds, so 18:00 gives 64800000 / 86400000 = 0.75 of a day.
    return (d.Hours * 3600000.0 + d.Minutes * 60000.0 + d.Seconds * 1000.0 + d.Milliseconds) / MSecsPerDay;
}

void SplitTime(TDateTime ADate, TcxDateTime& d) {
    Word h, n, s, ms;
    DecodeTime(ADate, h, n, s, ms);
    d.Hours = Byte(h);
    d.Minutes = Byte(n);
    d.Seconds = Byte(s);
    d.Milliseconds = ms;
}

// Adds a time of day the way the host does: away from the epoch for dates before it.
TDateTime WithTime(TDateTime ADay, TDateTime ATime) { return ADay >= 0 ? ADay + ATime : ADay - ATime; }

TcxDate DateOfFull(const TcxDateTime& d) { return TcxDate{d.Era, d.Year, d.Month, d.Day}; }

TcxDateTime FullOfDate(const TcxDate& d) {
    TcxDateTime r;
    r.Era = d.Era;
    r.Year = d.Year;
    r.Month = d.Month;
    r.Day = d.Day;
    return r;
}

// Reads a one-digit locale setting from its first character. A failed call, an empty answer or a
// non-digit gives ADefault.
Integer LocaleNumber(LCTYPE AType, Integer ADefault) {
    Char buffer[16] = {};
    if (GetLocaleInfoW(GetThreadLocale(), AType, buffer, 16) <= 0 || !buffer[0]) return ADefault;
    return buffer[0] >= u'0' && buffer[0] <= u'9' ? buffer[0] - u'0' : ADefault;
}

}  // namespace

// ---- TcxEra, TcxEras

void TcxEra::Assign(TPersistent* Source) {
    if (auto* era = dynamic_cast<TcxEra*>(Source)) {
        Era = era->Era;
        MaxEraYear = era->MaxEraYear;
        MinEraYear = era->MinEraYear;
        StartDate = era->StartDate;
        YearOffset = era->YearOffset;
    } else {
        TPersistent::Assign(Source);
    }
}

TcxEra* TcxEras::Items(Integer AIndex) const {
    // The index is checked before the cast to size_t, where a negative value would turn into a
    // huge one.
    if (AIndex < 0 || AIndex >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {AIndex}));
    return items_[static_cast<size_t>(AIndex)].get();
}

TcxEra* TcxEras::Add(TcxEra* AEra) {
    // The list takes ownership of AEra. Eras must be added in ascending StartDate, because GetEra
    // searches from the end and the Japanese family takes its minimum date from index 0.
    items_.emplace_back(AEra);
    return AEra;
}

// ---- TcxCustomCalendarTable

TcxCustomCalendarTable::TcxCustomCalendarTable() : eras_(std::make_unique<TcxEras>()) {
    // Registration happens here for a table of any class, whether made by CalendarTableById or
    // directly, so later lookups by id can find it.
    CalendarTables().items.push_back(this);
}

TcxCustomCalendarTable::~TcxCustomCalendarTable() {
    // Removing the pointer here keeps a table deleted early from being found or deleted again, and
    // drives the loop in the registry's destructor.
    auto& items = CalendarTables().items;
    items.erase(std::remove(items.begin(), items.end(), this), items.end());
}

void TcxCustomCalendarTable::ToGregorianYear(Cardinal& AYear, Integer AEra) const {
    // AEra is an index into eras_, not the Era number stored in the entry, and -1 stands for the
    // default era. On the Japanese table, year 6 of index 4 becomes 6 + 2018 = 2024. An index
    // outside the list leaves AYear unchanged.
    if (AEra == -1) {
        if (const TcxEra* era = GetDefaultEra()) AYear = Cardinal(Integer(AYear) + era->YearOffset);
    } else if (AEra >= 0 && AEra < eras_->Count()) {
        AYear = Cardinal(Integer(AYear) + eras_->Items(AEra)->YearOffset);
    }
}

Integer TcxCustomCalendarTable::GetEra(Integer AYear, Integer AMonth, Integer ADay) const {
    if (eras_->Count() == 0) return -1;
    TDateTime date;
    // The year is clamped so that zero, negative or too large years still encode instead of being
    // mangled by the cast to Word. An impossible month or day yields -1.
    if (!TryEncodeDate(Word(std::clamp(AYear, 1, 9999)), Word(AMonth), Word(ADay), date)) return -1;
    // The latest era that has started wins, and its start day is included. For 30 April 2019 the
    // Japanese index 4 starts a day too late, so index 3 is returned; 1 May 2019 gives index 4.
    for (Integer i = eras_->Count() - 1; i >= 0; --i)
        if (eras_->Items(i)->StartDate <= date) return i;
    return -1;
}

// Renumbers a year by going through the Gregorian year and looking the era up again. Year 31 of
// Japanese index 3 with 1 May becomes 31 + 1988 = 2019, then year 2019 - 2018 = 1 of index 4. If
// no era matches, AEra becomes -1 and AYear is left as it was. Note that the day comes before the
// month in the parameters, while GetEra takes the month first.
void TcxCustomCalendarTable::AdjustYearForDate(Cardinal& AYear, Integer& AEra, Cardinal ADay, Cardinal AMonth) const {
    Cardinal gregorian = AYear;
    ToGregorianYear(gregorian, AEra);
    const Integer era = GetEra(Integer(gregorian), Integer(AMonth), Integer(ADay));
    AEra = era;
    // Index 0 counts too: a date moved back into the first era is counted in that era.
    if (era >= 0) AYear = Cardinal(Integer(gregorian) - eras_->Items(era)->YearOffset);
}

// The era is the one in force on 1 January, so for the Japanese table 2019 resolves to year 31 of
// index 3, not year 1 of index 4.
void TcxCustomCalendarTable::AdjustYear(Cardinal& AYear, Integer& AEra) const { AdjustYearForDate(AYear, AEra, 1, 1); }

void TcxCustomCalendarTable::ClampToSupportedRange(TDateTime& ADate) const {
    if (ADate < GetMinSupportedDate()) ADate = GetMinSupportedDate();
    if (ADate > GetMaxSupportedDate()) ADate = GetMaxSupportedDate();
}

void TcxCustomCalendarTable::CheckInvalidDate(TcxDateTime& ADate) const {
    // The whole value is replaced, time of day included, so an invalid date becomes the calendar's
    // first supported moment. ToDateTime calls this on its own copy, and the caller's value stays
    // intact.
    if (!IsValidDay(ADate.Era, ADate.Year, ADate.Month, ADate.Day)) {
        ADate = FromDateTime(GetMinSupportedDate());
    }
}

TDateTime TcxCustomCalendarTable::AddDays(TDateTime ADate, Integer ACount) const {
    // A whole number of days is added, so the time of day stays with the date unless the result is
    // clamped.
    TDateTime result = ADate + ACount;
    ClampToSupportedRange(result);
    return result;
}

TDateTime TcxCustomCalendarTable::AddWeeks(TDateTime ADate, Integer ACount) const { return AddDays(ADate, ACount * 7); }

TDateTime TcxCustomCalendarTable::AddWeeks(const TcxDateTime& ADate, Integer ACount) const {
    return AddWeeks(ToDateTime(ADate), ACount);
}

TDateTime TcxCustomCalendarTable::AddMonths(TDateTime ADate, Integer ACount) const {
    return AddMonths(FromDateTime(ADate), ACount);
}

TDateTime TcxCustomCalendarTable::AddMonths(const TcxDateTime& ADate, Integer ACount) const {
    if (!IsValidDay(ADate.Era, ADate.Year, ADate.Month, ADate.Day)) return GetMinSupportedDate();
    TcxDateTime d = ADate;
    // The sum is signed and 64 bits wide, because the fields are unsigned and a negative ACount
    // would otherwise wrap around.
    Int64 month = Int64(d.Month) + ACount;
    Int64 year = d.Year;
    // Whole years are carried one at a time because GetMonthsInYear is asked for each year and may
    // differ between them. With 12-month years, month 11 plus 3 is 14, which becomes month 2 of
    // the next year.
    while (year > 0 && month > Int64(GetMonthsInYear(d.Era, Cardinal(year)))) {
        month -= GetMonthsInYear(d.Era, Cardinal(year));
        ++year;
    }
    // Going back borrows the length of the year being entered, so the year is lowered first. Month
    // 2 minus 3 is -1, and adding 12 gives month 11 of the year before.
    while (year > 0 && month <= 0) {
        --year;
        month += GetMonthsInYear(d.Era, Cardinal(year));
    }
    if (year <= 0 || !IsValidYear(d.Era, Cardinal(year))) return ACount < 0 ? GetMinSupportedDate() : GetMaxSupportedDate();
    d.Year = Cardinal(year);
    d.Month = Cardinal(month);
    // The day is cut to the length of the target month, so 31 January plus one month gives 28 or
    // 29 February. This must follow the final year and month, which determine that length.
    d.Day = std::min(d.Day, GetDaysInMonth(d.Era, d.Year, d.Month));
    // The carried year still counts in the starting era. Once the day is final, it is renumbered
    // into the era that contains the new date.
    AdjustYearForDate(d.Year, d.Era, d.Day, d.Month);
    TDateTime result = ToDateTime(d);
    ClampToSupportedRange(result);
    return result;
}

TDateTime TcxCustomCalendarTable::AddYears(TDateTime ADate, Integer ACount) const {
    return AddYears(FromDateTime(ADate), ACount);
}

TDateTime TcxCustomCalendarTable::AddYears(const TcxDateTime& ADate, Integer ACount) const {
    if (!IsValidDay(ADate.Era, ADate.Year, ADate.Month, ADate.Day)) return GetMinSupportedDate();
    TcxDateTime d = ADate;
    // An era year may pass below 1 on its way into an earlier era; the era adjustment renumbers it.
    d.Year = Cardinal(Integer(d.Year) + ACount);
    // The era is settled first with day 1, so that the month and day limits below are read for the
    // right year. Year 1 of Japanese index 4 in May, less one year, is year 0, that is 2018, and
    // becomes year 30 of index 3.
    AdjustYearForDate(d.Year, d.Era, 1, d.Month);
    if (!IsValidYear(d.Era, d.Year)) return GetMinSupportedDate();
    d.Month = std::min(d.Month, GetMonthsInYear(d.Era, d.Year));
    d.Day = std::min(d.Day, GetDaysInMonth(d.Era, d.Year, d.Month));
    // A second pass with the real day is needed because an era can begin inside a month, as the
    // Japanese one of 8 January 1989 does.
    AdjustYearForDate(d.Year, d.Era, d.Day, d.Month);
    TDateTime result = ToDateTime(d);
    ClampToSupportedRange(result);
    return result;
}

TcxDateTime TcxCustomCalendarTable::FromDateTime(Cardinal AYear, Cardinal AMonth, Cardinal ADay) const {
    // The parts here are a Gregorian date, whereas the ToDateTime overloads take parts counted in
    // this calendar.
    return FromDateTime(EncodeDate(Word(AYear), Word(AMonth), Word(ADay)));
}

TcxDateTime TcxCustomCalendarTable::FromDateTime(Cardinal AYear, Cardinal AMonth, Cardinal ADay, Byte AHours,
                                                 Byte AMinutes, Byte ASeconds, Word AMilliseconds) const {
    return FromDateTime(EncodeDateTime(Word(AYear), Word(AMonth), Word(ADay), AHours, AMinutes, ASeconds, AMilliseconds));
}

Cardinal TcxCustomCalendarTable::GetDayOfYear(TDateTime ADate) const { return GetDayOfYear(DateOfFull(FromDateTime(ADate))); }

Cardinal TcxCustomCalendarTable::GetDayOfYear(const TcxDate& ADate) const {
    // Adds the lengths of the months before ADate.Month, so Gregorian 1 March 2024 gives 31 + 29 +
    // 1 = 61. The Hijri ToDateTime builds its day number on this sum.
    Cardinal result = ADate.Day;
    for (Cardinal m = 1; m < ADate.Month; ++m) result += GetDaysInMonth(ADate.Era, ADate.Year, m);
    return result;
}

TDateTime TcxCustomCalendarTable::GetFirstDayOfWeek(TDateTime ADate) const { return GetFirstDayOfWeek(ADate, GetFirstWeekDay()); }

TDateTime TcxCustomCalendarTable::GetFirstDayOfWeek(TDateTime ADate, TDay AStartDayOfWeek) const {
    // Adding 7 before the remainder keeps the step back between 0 and 6. A Sunday (0) with weeks
    // starting on Monday (1) gives (0 - 1 + 7) % 7 = 6 days. The time of day is kept.
    const Integer back = (Integer(GetWeekDay(ADate)) - Integer(AStartDayOfWeek) + 7) % 7;
    return ADate - back;
}

TDate TcxCustomCalendarTable::DateOfCalendarDate(const TcxDate& ADate) const { return ToDateTime(ADate); }

TcxDate TcxCustomCalendarTable::GetFirstDayOfWeek(const TcxDate& ADate) const {
    return GetFirstDayOfWeek(ADate, GetFirstWeekDay());
}

TcxDate TcxCustomCalendarTable::GetFirstDayOfWeek(const TcxDate& ADate, TDay AStartDayOfWeek) const {
    // The work goes through TDateTime because the start of the week may lie in an earlier month,
    // year or era, which plain field arithmetic would miss.
    return DateOfFull(FromDateTime(GetFirstDayOfWeek(DateOfCalendarDate(ADate), AStartDayOfWeek)));
}

TcxDate TcxCustomCalendarTable::GetFirstDayOfMonth(const TcxDate& ADate) const {
    // The era index is kept even when that era began later in the month. Day 1 of January in year
    // 1 of Japanese index 3 precedes the era's start, yet its offset still converts to 1 January
    // 1989.
    TcxDate r = ADate;
    r.Day = 1;
    return r;
}

TDateTime TcxCustomCalendarTable::GetFirstDayOfMonth(TDateTime ADate) const {
    // Passing through TcxDate drops the time of day; the first and last day methods for years and
    // months share this.
    return ToDateTime(GetFirstDayOfMonth(DateOfFull(FromDateTime(ADate))));
}

TcxDate TcxCustomCalendarTable::GetFirstDayOfYear(const TcxDate& ADate) const {
    TcxDate r = ADate;
    r.Month = 1;
    r.Day = 1;
    return r;
}

TDateTime TcxCustomCalendarTable::GetFirstDayOfYear(TDateTime ADate) const {
    return ToDateTime(GetFirstDayOfYear(DateOfFull(FromDateTime(ADate))));
}

TcxDate TcxCustomCalendarTable::GetLastDayOfMonth(const TcxDate& ADate) const {
    TcxDate r = ADate;
    r.Day = GetDaysInMonth(r.Era, r.Year, r.Month);
    return r;
}

TDateTime TcxCustomCalendarTable::GetLastDayOfMonth(TDateTime ADate) const {
    return ToDateTime(GetLastDayOfMonth(DateOfFull(FromDateTime(ADate))));
}

TcxDate TcxCustomCalendarTable::GetLastDayOfYear(const TcxDate& ADate) const {
    TcxDate r = ADate;
    // The month is set before the day, since the day is the length of that last month and the
    // number of months may depend on the year.
    r.Month = GetMonthsInYear(r.Era, r.Year);
    r.Day = GetDaysInMonth(r.Era, r.Year, r.Month);
    return r;
}

TDateTime TcxCustomCalendarTable::GetLastDayOfYear(TDateTime ADate) const {
    return ToDateTime(GetLastDayOfYear(DateOfFull(FromDateTime(ADate))));
}

// DayOfWeek counts from 1 for Sunday, so this yields 0 for Sunday to 6 for Saturday, the scale on
// which GetFirstDayOfWeek compares it with a TDay.
Cardinal TcxCustomCalendarTable::GetWeekDay(TDateTime ADate) const { return DayOfWeek(ADate) - 1u; }

Cardinal TcxCustomCalendarTable::GetWeekNumber(TDateTime ADate, TDay AStartOfWeek,
                                               TcxFirstWeekOfYear AFirstWeekOfYear) const {
    return GetWeekNumber(DateOfFull(FromDateTime(ADate)), AStartOfWeek, AFirstWeekOfYear);
}

bool TcxCustomCalendarTable::IsValidYear(Integer /*AEra*/, Cardinal AYear) const {
    // The bounds belong to the calendar as a whole, not to one era. A year number past the end of
    // its own era therefore passes, which lets the month and year arithmetic overrun an era before
    // renumbering.
    return AYear >= GetMinSupportedYear() && AYear <= GetMaxSupportedYear();
}

bool TcxCustomCalendarTable::IsValidMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const {
    // The order of the tests matters: GetMonthsInYear is asked only about a year that has passed,
    // and IsValidDay relies on the same chain before asking for the month's length.
    return IsValidYear(AEra, AYear) && AMonth >= 1 && AMonth <= GetMonthsInYear(AEra, AYear);
}

bool TcxCustomCalendarTable::IsValidDay(Integer AEra, Cardinal AYear, Cardinal AMonth, Cardinal ADay) const {
    return IsValidMonth(AEra, AYear, AMonth) && ADay >= 1 && ADay <= GetDaysInMonth(AEra, AYear, AMonth);
}

bool TcxCustomCalendarTable::IsValidDate(TDateTime ADate) const {
    if (ADate < GetMinSupportedDate() || ADate > GetMaxSupportedDate()) return false;
    const TcxDateTime d = FromDateTime(ADate);
    return IsValidDay(d.Era, d.Year, d.Month, d.Day);
}

TDateTime TcxCustomCalendarTable::ToDateTime(const TcxDate& ADate) const { return ToDateTime(FullOfDate(ADate)); }

TDateTime TcxCustomCalendarTable::ToDateTime(Cardinal AYear, Cardinal AMonth, Cardinal ADay) const {
    // Era -1 counts the year in the default era, so on the Japanese table year 6 means 2024.
    return ToDateTime(TcxDate{-1, AYear, AMonth, ADay});
}

TDateTime TcxCustomCalendarTable::ToDateTime(Cardinal AYear, Cardinal AMonth, Cardinal ADay, Byte AHours,
                                             Byte AMinutes, Byte ASeconds, Word AMilliseconds) const {
    TcxDateTime d;
    d.Year = AYear;
    d.Month = AMonth;
    d.Day = ADay;
    d.Hours = AHours;
    d.Minutes = AMinutes;
    d.Seconds = ASeconds;
    d.Milliseconds = AMilliseconds;
    return ToDateTime(d);
}

Integer TcxCustomCalendarTable::GetDayNumber(const String& S) const { return StrToInt(Trim(S)); }

Integer TcxCustomCalendarTable::GetMonthNumber(Integer /*AYear*/, const String& S) const {
    const LCID locale = GetThreadLocale();
    // Twelve names are tried because the Windows constants for months 1 to 12 are consecutive, for
    // full and abbreviated names alike. The comparison ignores case.
    for (Integer m = 1; m <= 12; ++m) {
        for (LCTYPE base : {LOCALE_SMONTHNAME1, LOCALE_SABBREVMONTHNAME1}) {
            Char buffer[80] = {};
            if (GetLocaleInfoW(locale, base + LCTYPE(m - 1), buffer, 80) > 0 && AnsiCompareText(buffer, S) == 0)
                return m;
        }
    }
    // Text that matches no name is read as a number, without checking that it lies between 1 and
    // 12.
    return StrToInt(Trim(S));
}

Integer cxExpandTwoDigitYear(Integer AYear, Integer ATwoDigitYearMax) {
    // Places the year in the hundred years that end at ATwoDigitYearMax. With 2029, 29 becomes
    // 2029, while 30 first becomes 2030 and, being above 29, drops to 1930.
    Integer result = AYear + (ATwoDigitYearMax / 100) * 100;
    if (ATwoDigitYearMax % 100 < AYear) result -= 100;
    return result;
}

Integer TcxCustomCalendarTable::GetYearNumber(const String& S) const {
    const String text = Trim(S);
    Integer result = StrToInt(text);
    // The length of the text decides, not its value: "05" is expanded, while "005" stays year 5.
    if (text.size() <= 2) {
        // Bound by name at each call: the calendar facts may be absent.
        using TGetCalendarInfo = int (*)(LCID, CALID, CALTYPE, LPWSTR, int, DWORD*);
        DWORD maxYear = 0;
        if (HMODULE kernel = LoadLibrary(u"kernel32")) {
            // CAL_RETURN_NUMBER delivers the answer through the DWORD argument, which is why the
            // text buffer is null with size 0.
            if (auto proc = reinterpret_cast<TGetCalendarInfo>(GetProcAddress(kernel, "GetCalendarInfoW")))
                if (proc(GetThreadLocale(), GetCalendarID(), CAL_ITWODIGITYEARMAX | CAL_RETURN_NUMBER, nullptr, 0,
                         &maxYear) == 0)
                    maxYear = 0;
            FreeLibrary(kernel);
        }
        result = cxExpandTwoDigitYear(result, Integer(maxYear));
    }
    return result;
}

Cardinal TcxCustomCalendarTable::NonGregorianWeekNumber(const TcxDate& ADate, TcxFirstWeekOfYear AFirstWeekOfYear) const {
    // The system setting is resolved first, because the tests below compare against the concrete
    // rules.
    if (AFirstWeekOfYear == fwySystem) AFirstWeekOfYear = SystemFirstWeekOfYear();
    const TDateTime date = DateOf(ToDateTime(ADate));
    // Finds where week 1 of a year starts, beginning with the week that holds its first day. The
    // full-week rule moves on if that week began earlier. The four-day rule moves on if it began
    // more than 3 days earlier: 3 days earlier leaves 4 days in the new year and stays, 4 days
    // earlier leaves 3 and moves.
    auto firstWeekStart = [&](Cardinal AYear) {
        const TDateTime jan1 = ToDateTime(TcxDate{ADate.Era, AYear, 1, 1});
        TDateTime s = GetFirstDayOfWeek(jan1, GetFirstWeekDay());
        if (AFirstWeekOfYear == fwyFirstFullWeek && s < jan1) s += 7;
        if (AFirstWeekOfYear == fwyFirstFourDays && s + 3 < jan1) s += 7;
        return s;
    };
    // Late dates may already belong to week 1 of the next year. Under the full-week rule a week
    // that straddles two years never does, so that rule skips this test.
    if (ADate.Month == GetMonthsInYear(ADate.Era, ADate.Year) && AFirstWeekOfYear != fwyFirstFullWeek) {
        const TDateTime weekStart = GetFirstDayOfWeek(date, GetFirstWeekDay());
        // The probed day decides who owns the week: its last day (6) suffices under the first-day
        // rule, while its fourth day (3) in month 1 proves four days in the new year.
        const Integer probe = AFirstWeekOfYear == fwyJan1 ? 6 : 3;
        const TDateTime probeDate = weekStart + probe;
        if (probeDate <= GetMaxSupportedDate() && FromDateTime(probeDate).Month == 1) return 1;
    }
    TDateTime s = firstWeekStart(ADate.Year);
    // A date before its year's first week belongs to the last week of the year before.
    if (date < s && IsValidYear(ADate.Era, ADate.Year - 1)) s = firstWeekStart(ADate.Year - 1);
    if (date < s) return 1;
    // Whole weeks since the start of week 1, counted from 1: a date 15 days after it gives 15 / 7
    // + 1 = 3.
    return Cardinal(Int64(date - s) / 7 + 1);
}

// ---- Gregorian

TcxGregorianCalendarTable::TcxGregorianCalendarTable()
    : defaultEra_(std::make_unique<TcxEra>(-1, -700000, 0, 1, 9999)) {}

TcxGregorianCalendarTable::~TcxGregorianCalendarTable() = default;

TDateTime TcxGregorianCalendarTable::GetMinSupportedDate() const { return EncodeDate(100, 1, 1); }
// The bound is the last millisecond of the day, so times during 31 December 9999 are not clamped
// away.
TDateTime TcxGregorianCalendarTable::GetMaxSupportedDate() const { return EncodeDateTime(9999, 12, 31, 23, 59, 59, 999); }

TcxDateTime TcxGregorianCalendarTable::FromDateTime(TDateTime ADate) const {
    TcxDateTime d;
    Word y, m, dd;
    DecodeDate(ADate, y, m, dd);
    d.Year = y;
    d.Month = m;
    d.Day = dd;
    SplitTime(ADate, d);
    return d;
}

TDateTime TcxGregorianCalendarTable::ToDateTime(const TcxDateTime& ADateTime) const {
    TcxDateTime d = ADateTime;
    // This comes before the era offset is applied, because a replaced date brings its own era and
    // year.
    CheckInvalidDate(d);
    Cardinal year = d.Year;
    ToGregorianYear(year, d.Era);
    TDateTime result;
    // The year is range-checked before the cast to Word, which would otherwise wrap a large value
    // into a plausible year.
    if (year < 1 || year > 9999 || !TryEncodeDate(Word(year), Word(d.Month), Word(d.Day), result))
        return GetMinSupportedDate();
    return WithTime(result, TimeFraction(d));
}

Cardinal TcxGregorianCalendarTable::GetDaysInMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const {
    ToGregorianYear(AYear, AEra);
    // A length of 0 for an unknown month makes IsValidDay reject whatever day is given with it.
    if (AMonth < 1 || AMonth > 12) return 0;
    // The year is already Gregorian here, so the global IsLeapYear is called; the member would
    // apply the era offset again.
    return MonthDays[::IsLeapYear(Word(AYear)) ? 1 : 0][AMonth - 1];
}

Cardinal TcxGregorianCalendarTable::GetDaysInYear(Integer AEra, Cardinal AYear) const {
    return IsLeapYear(AEra, AYear) ? 366 : 365;
}

Cardinal TcxGregorianCalendarTable::GetMonthsInYear(Integer, Cardinal) const { return 12; }

bool TcxGregorianCalendarTable::IsLeapYear(Integer AEra, Cardinal AYear) const {
    ToGregorianYear(AYear, AEra);
    return (AYear % 4 == 0 && AYear % 100 != 0) || AYear % 400 == 0;
}

bool TcxGregorianCalendarTable::IsLeapMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const {
    return AMonth == 2 && IsLeapYear(AEra, AYear);
}

bool TcxGregorianCalendarTable::IsLeapDay(Integer AEra, Cardinal AYear, Cardinal AMonth, Cardinal ADay) const {
    return ADay == 29 && IsLeapMonth(AEra, AYear, AMonth);
}

Cardinal TcxGregorianCalendarTable::GetFullWeeksInYear(Cardinal AYear) const {
    // The number of days from the start of the week to 1 January, 0 to 6. The extra + 7 and % 7
    // correct a negative remainder.
    const Integer c = ((Integer(DayOfWeek(EncodeDate(Word(AYear), 1, 1))) - 1 - Integer(GetFirstWeekDay())) % 7 + 7) % 7;
    // Counts complete weeks from the start of the week that holds 1 January. 53 weeks need 371
    // days: 365 + 6 in a common year or 366 + 5 in a leap year.
    return ((IsLeapYear(AYear) && c > 4) || c > 5) ? 53 : 52;
}

Cardinal TcxGregorianCalendarTable::GetWeekNumber(const TcxDate& ADate, TDay, TcxFirstWeekOfYear AFirstWeekOfYear) const {
    return Cardinal(WeekOfYear(ToDateTime(ADate), AFirstWeekOfYear));
}

// ---- Japanese family

TcxJapaneseCalendarTable::TcxJapaneseCalendarTable() {
    // The offset is the Gregorian year before the era's year 1, so 1868 - 1867 = 1. The last year
    // of one era is also year 1 of the next: 45 + 1867 = 1912 = 1 + 1911.
    eras_->Add(new TcxEra(1, EncodeDate(1868, 9, 8), 1867, 1, 45));
    eras_->Add(new TcxEra(2, EncodeDate(1912, 7, 30), 1911, 1, 15));
    eras_->Add(new TcxEra(3, EncodeDate(1926, 12, 25), 1925, 1, 64));
    eras_->Add(new TcxEra(4, EncodeDate(1989, 1, 8), 1988, 1, 31));
    eras_->Add(new TcxEra(5, EncodeDate(2019, 5, 1), 2018, 1, 7981));
    // A position in the list, not an Era number: index 4 is the entry that starts in 2019.
    defaultEraIndex_ = 4;
}

TcxTaiwanCalendarTable::TcxTaiwanCalendarTable() : TcxJapaneseCalendarTable(true) {
    // Year 1 is 1912, and the upper limit follows from the last Gregorian year: 9999 - 1911 =
    // 8088.
    eras_->Add(new TcxEra(1, EncodeDate(1912, 1, 1), 1911, 1, 8088));
    defaultEraIndex_ = 0;
}

TcxKoreanCalendarTable::TcxKoreanCalendarTable() : TcxJapaneseCalendarTable(true) {
    // The offset is negative because this count runs ahead of the Gregorian one: 4357 - 2333 =
    // 2024. The limits 2334 and 12332 map to the years 1 and 9999.
    eras_->Add(new TcxEra(0, EncodeDate(1, 1, 1), -2333, 2334, 12332));
    defaultEraIndex_ = 0;
}

TcxThaiCalendarTable::TcxThaiCalendarTable() : TcxJapaneseCalendarTable(true) {
    // Year 2567 maps to 2567 - 543 = 2024, and the limits 544 and 10542 to the years 1 and 9999.
    eras_->Add(new TcxEra(0, EncodeDate(1, 1, 1), -543, 544, 10542));
    defaultEraIndex_ = 0;
}

const TcxEra* TcxJapaneseCalendarTable::GetDefaultEra() const { return eras_->Items(defaultEraIndex_); }

Cardinal TcxJapaneseCalendarTable::GetMinSupportedYear() const {
    // At least one era must exist, since Items throws on an empty list.
    Integer result = eras_->Items(0)->MinEraYear;
    for (Integer i = 1; i < eras_->Count(); ++i) result = std::min(result, eras_->Items(i)->MinEraYear);
    return Cardinal(result);
}

Cardinal TcxJapaneseCalendarTable::GetMaxSupportedYear() const {
    Integer result = eras_->Items(0)->MaxEraYear;
    for (Integer i = 1; i < eras_->Count(); ++i) result = std::max(result, eras_->Items(i)->MaxEraYear);
    return Cardinal(result);
}

TDateTime TcxJapaneseCalendarTable::GetMinSupportedDate() const { return eras_->Items(0)->StartDate; }
TDateTime TcxJapaneseCalendarTable::GetMaxSupportedDate() const { return EncodeDateTime(9999, 12, 31, 23, 59, 59, 999); }

TcxDateTime TcxJapaneseCalendarTable::FromDateTime(TDateTime ADate) const {
    TcxDateTime d = TcxGregorianCalendarTable::FromDateTime(ADate);
    Integer era = GetEra(Integer(d.Year), Integer(d.Month), Integer(d.Day));
    // A date before the first era is counted from the default one. On the Japanese table the
    // difference is then negative and wraps to a huge unsigned year, which IsValidYear rejects.
    if (era < 0) era = defaultEraIndex_;
    d.Era = era;
    d.Year = Cardinal(Integer(d.Year) - eras_->Items(era)->YearOffset);
    return d;
}

TDateTime TcxJapaneseCalendarTable::ToDateTime(const TcxDateTime& ADateTime) const {
    // The Gregorian conversion checks the date and adds the era's offset back.
    return TcxGregorianCalendarTable::ToDateTime(ADateTime);
}

// ---- Hijri

namespace {
// Bit n tells whether year n of the 30-year cycle is leap, with bit 0 standing for the thirtieth.
// Eleven bits are set, which must agree with the 11 extra days per cycle in DaysBeforeYear and
// with 30 * 354 + 11 = 10631 in FromDateTime.
constexpr Cardinal HijriLeapMask = 0x2524A4A4;
// Days from the host's 0001-01-01 to the calendar's first day, less one.
constexpr Integer HijriEpochOffset = 227013;

Integer HijriLeapYearsInCycleBefore(Cardinal AYear) {
    // Covers the years already finished in the current cycle. Year 8 looks at years 1 to 7 and
    // finds 3 leap years; year 31 opens a new cycle and finds none. AYear must be at least 1, as
    // the subtraction is unsigned.
    const Cardinal upTo = (AYear - 1) % 30;
    Integer n = 0;
    for (Cardinal y = 1; y <= upTo; ++y)
        if ((HijriLeapMask >> y) & 1) ++n;
    return n;
}
}  // namespace

// No entries are added to eras_, so GetEra returns -1 and the era adjustment leaves Hijri years
// unchanged.
TcxHijriCalendarTable::TcxHijriCalendarTable() : defaultEra_(std::make_unique<TcxEra>(-1, -700000, 0, 1, 9999)) {}

// The first day that the cycle arithmetic gives, so every supported date has a day of 1 or more.
TDateTime TcxHijriCalendarTable::GetMinSupportedDate() const { return EncodeDate(1, 1, 1) + HijriEpochOffset; }
TDateTime TcxHijriCalendarTable::GetMaxSupportedDate() const { return EncodeDateTime(9666, 4, 3, 23, 59, 59, 999); }

bool TcxHijriCalendarTable::IsLeapYear(Integer, Cardinal AYear) const { return (HijriLeapMask >> (AYear % 30)) & 1; }

bool TcxHijriCalendarTable::IsLeapMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const {
    return AMonth == 12 && IsLeapYear(AEra, AYear);
}

bool TcxHijriCalendarTable::IsLeapDay(Integer AEra, Cardinal AYear, Cardinal AMonth, Cardinal ADay) const {
    return ADay == 30 && IsLeapMonth(AEra, AYear, AMonth);
}

Cardinal TcxHijriCalendarTable::GetDaysInMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const {
    if (AMonth < 1 || AMonth > 12) return 0;
    // Odd months have 30 days and even ones 29, which makes 354; a leap year adds its day to month
    // 12.
    if (AMonth % 2 == 1 || (AMonth == 12 && IsLeapYear(AEra, AYear))) return 30;
    return 29;
}

Cardinal TcxHijriCalendarTable::GetDaysInYear(Integer AEra, Cardinal AYear) const {
    return IsLeapYear(AEra, AYear) ? 355 : 354;
}

Integer TcxHijriCalendarTable::DaysBeforeYear(Cardinal AYear) const {
    // Every year counts 354 days, each finished cycle adds 11 and the current cycle adds its own
    // leap days. Year 31 gives 30 * 354 + 11 + 0 = 10631.
    return Integer(AYear - 1) * 354 + Integer((AYear - 1) / 30) * 11 + HijriLeapYearsInCycleBefore(AYear);
}

TcxDateTime TcxHijriCalendarTable::FromDateTime(TDateTime ADate) const {
    TcxDateTime d;
    SplitTime(ADate, d);
    // The day number in the calendar, with the first supported day as 1.
    Int64 n = Int64(std::trunc(ADate - EncodeDate(1, 1, 1) + 1)) - HijriEpochOffset;
    // An estimate from the average year length of 10631 / 30 days. Day 709 gives 21270 / 10631 + 1
    // = 3, but 709 days precede year 3, so the remainder is 0 and the loop below steps back to day
    // 355 of year 2.
    Int64 year = n * 30 / 10631 + 1;
    if (year < 1) year = 1;
    n -= DaysBeforeYear(Cardinal(year));
    // The provisional year may run one ahead early in a cycle; step back until the day is in it.
    while (n <= 0 && year > 1) {
        --year;
        n += GetDaysInYear(-1, Cardinal(year));
    }
    Cardinal month = 1;
    // Takes off whole months until the rest fits in one. Should the estimate have been a year
    // short, the count carries over into month 1 of the next year.
    while (n > Int64(GetDaysInMonth(-1, Cardinal(year), month))) {
        n -= GetDaysInMonth(-1, Cardinal(year), month);
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    d.Year = Cardinal(year);
    d.Month = month;
    // For dates before the calendar's first day the remainder is still below 1, so they come out
    // as day 1 of month 1 of year 1.
    d.Day = Cardinal(std::max<Int64>(n, 1));
    return d;
}

TDateTime TcxHijriCalendarTable::ToDateTime(const TcxDateTime& ADateTime) const {
    TcxDateTime d = ADateTime;
    CheckInvalidDate(d);
    // The inverse of FromDateTime. Both the epoch offset and the day of the year count the first
    // day, hence the final - 1: year 1, month 1, day 1 lands exactly on GetMinSupportedDate.
    const TDateTime day = HijriEpochOffset + DaysBeforeYear(d.Year) + GetDayOfYear(TcxDate{d.Era, d.Year, d.Month, d.Day}) +
                          EncodeDate(1, 1, 1) - 1;
    return WithTime(day, TimeFraction(d));
}

Cardinal TcxHijriCalendarTable::GetWeekNumber(const TcxDate& ADate, TDay, TcxFirstWeekOfYear AFirstWeekOfYear) const {
    return NonGregorianWeekNumber(ADate, AFirstWeekOfYear);
}

Integer TcxHijriCalendarTable::GetMonthNumber(Integer AYear, const String& S) const {
    for (Integer m = 1; m <= 12; ++m) {
        const String name = CalendarMonthName(AYear, m, this);
        // Empty names are skipped so that empty text does not match a month without a name. The
        // calendar's own names come first; the base method then tries the locale's names and plain
        // numbers.
        if (!name.empty() && AnsiCompareText(name, S) == 0) return m;
    }
    return TcxCustomCalendarTable::GetMonthNumber(AYear, S);
}

// ---- Registry

TClass CalendarTableClassById(CALID ACalendarID) {
    // A class listed here must report the same id from CalendarID, or CalendarTableById would not
    // find its table again. Id 1 and ids not listed fall to the plain Gregorian class.
    switch (ACalendarID) {
        case 2: return TcxGregorianUSEnglishCalendarTable::StaticClass();
        case 3: return TcxJapaneseCalendarTable::StaticClass();
        case 4: return TcxTaiwanCalendarTable::StaticClass();
        case 5: return TcxKoreanCalendarTable::StaticClass();
        case 6: return TcxHijriCalendarTable::StaticClass();
        case 7: return TcxThaiCalendarTable::StaticClass();
        case 8: return TcxHebrewCalendarTable::StaticClass();
        case 9: return TcxGregorianMiddleEastFrenchCalendarTable::StaticClass();
        case 10: return TcxGregorianArabicCalendarTable::StaticClass();
        case 11: return TcxGregorianTransliteratedEnglishCalendarTable::StaticClass();
        case 12: return TcxGregorianTransliteratedFrenchCalendarTable::StaticClass();
        default: return TcxGregorianCalendarTable::StaticClass();
    }
}

TcxCustomCalendarTable* CalendarTableById(CALID ACalendarID) {
    // The first table registered with the id is returned. It stays owned by the registry, so
    // callers must not delete it.
    for (TcxCustomCalendarTable* table : CalendarTables().items)
        if (table->CalendarID() == ACalendarID) return table;
    // The new table registers itself and lives until the program ends.
    return CalendarTableClassById(ACalendarID)->Create<TcxCustomCalendarTable>();
}

TcxCustomCalendarTable* CurrentCalendarTable() {
    DWORD id = 0;
    // LOCALE_RETURN_NUMBER writes a DWORD into the buffer instead of text, while the size is still
    // given in characters: 4 bytes are 2 characters. The locale is read at each call, so a change
    // of the thread's locale takes effect at once.
    if (GetLocaleInfoW(GetThreadLocale(), LOCALE_ICALENDARTYPE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&id),
                       sizeof(id) / sizeof(Char)) <= 0)
        id = CAL_GREGORIAN;
    return CalendarTableById(id);
}

bool IsGregorianCalendarTable(const TcxCustomCalendarTable* ATable) {
    if (!ATable) ATable = CurrentCalendarTable();
    // The test goes by id rather than by class, because the Japanese, Taiwan, Korean and Thai
    // tables derive from the Gregorian one and yet must answer false. A null table means the
    // current calendar.
    switch (ATable->CalendarID()) {
        case 1: case 2: case 9: case 10: case 11: case 12: return true;
        default: return false;
    }
}

Integer CalendarTablesCount() { return static_cast<Integer>(CalendarTables().items.size()); }

TcxFirstWeekOfYear SystemFirstWeekOfYear() {
    // The setting is held to 0 to 2 and shifted to the enum values 1 to 3; a missing setting
    // counts as 0. NonGregorianWeekNumber puts this result in place of fwySystem, so it has to be
    // a concrete rule.
    return static_cast<TcxFirstWeekOfYear>(std::clamp(LocaleNumber(LOCALE_IFIRSTWEEKOFYEAR, 0), 0, 2) + 1);
}
