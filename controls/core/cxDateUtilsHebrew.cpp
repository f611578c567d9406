// The Hebrew calendar table: a row per Gregorian year 1583 to 2239 giving the Hebrew date of
// 1 January and the type of the Hebrew year that contains it, with month lengths by type.
#include "controls/core/cxDateUtils.h"

#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cmath>

namespace {

// Converts between Hebrew dates and TDateTime by anchoring each Hebrew year to the 1 January that
// falls inside it. New years are computed arithmetically and fill, on first use, a static table
// whose rows pack the Hebrew date of 1 January and the year's length type. Leap tests, month and
// year lengths and ToDateTime read that table through YearTableEntry, and FromDateTime finds year
// and month by calling ToDateTime on candidate starts. Text parsing is separate: letters are
// summed as numerals, with the base class as fallback.
constexpr Integer FirstTableYear = 1583;
constexpr Integer LastTableYear = 2239;
// 1 January of Gregorian year g falls in Hebrew year g + 3760, so 2024 gives 5784.
constexpr Integer HebrewYearDelta = 3760;

// Rows are year types 1 to 6, columns months 1 to 13. Types 1 to 3 total 353, 354 and 355 days,
// types 4 to 6 total 383, 384 and 385. The 0 marks the thirteenth month that common years lack.
constexpr Byte MonthLengths[6][13] = {
    {30, 29, 29, 29, 30, 29, 30, 29, 30, 29, 30, 29, 0},  {30, 29, 30, 29, 30, 29, 30, 29, 30, 29, 30, 29, 0},
    {30, 30, 30, 29, 30, 29, 30, 29, 30, 29, 30, 29, 0},  {30, 29, 29, 29, 30, 30, 29, 30, 29, 30, 29, 30, 29},
    {30, 29, 30, 29, 30, 30, 29, 30, 29, 30, 29, 30, 29}, {30, 30, 30, 29, 30, 30, 29, 30, 29, 30, 29, 30, 29},
};

// Days from the calendar's epoch to the new year of a Hebrew year, by the molad and the
// postponement rules.
Int64 ElapsedDays(Int64 year) {
    const Int64 monthsElapsed = (235 * year - 234) / 19;
    // Each month is 29 days plus 13753 parts, at 25920 parts to the day; the next line carries the
    // parts into whole days.
    const Int64 partsElapsed = 12084 + 13753 * monthsElapsed;
    const Int64 days = 29 * monthsElapsed + partsElapsed / 25920;
    // Moves the new year on a day when it would fall on a Sunday, Wednesday or Friday. For 5784
    // the count is 2112205, 3 * 2112206 % 7 is 1, and the result is 2112206.
    return (3 * (days + 1)) % 7 < 3 ? days + 1 : days;
}

// No year may last 356 or 382 days. The start of a 356-day year moves on two days, leaving 354;
// the start after a 382-day year moves on one, making that year 383.
Int64 YearLengthCorrection(Int64 year) {
    const Int64 ny0 = ElapsedDays(year - 1), ny1 = ElapsedDays(year), ny2 = ElapsedDays(year + 1);
    if (ny2 - ny1 == 356) return 2;
    if (ny1 - ny0 == 382) return 1;
    return 0;
}

// The new year as a day number counted from 0001-01-01 (day 1).
constexpr Int64 HebrewEpoch = -1373427;
Int64 NewYear(Int64 year) { return HebrewEpoch + ElapsedDays(year) + YearLengthCorrection(year); }

Integer TypeOfLength(Int64 days) {
    switch (days) {
        case 353: return 1;
        case 354: return 2;
        case 355: return 3;
        case 383: return 4;
        case 384: return 5;
        default: return 6;
    }
}

struct TYearRow {
    Byte Code;
    Byte Type;
};

// Built once from the calendar's rules.
const std::vector<TYearRow>& YearTable() {
    static const std::vector<TYearRow> table = [] {
        std::vector<TYearRow> rows;
        const TDateTime dayOne = EncodeDate(1, 1, 1);
        for (Integer g = FirstTableYear; g <= LastTableYear; ++g) {
            const Int64 fixed = Int64(EncodeDate(Word(g), 1, 1) - dayOne) + 1;
            const Int64 h = g + HebrewYearDelta;
            const Int64 start = NewYear(h);
            const Integer type = TypeOfLength(NewYear(h + 1) - start);
            Int64 offset = fixed - start;  // days after the first of month 1
            // Takes whole months off until the rest fits. For 2024 the offset is 107; months of
            // 30, 29 and 29 days leave 19, so 1 January is day 20 of month 4.
            Integer month = 1;
            while (offset >= MonthLengths[type - 1][month - 1]) offset -= MonthLengths[type - 1][month - 1], ++month;
            const Integer day = Integer(offset) + 1;
            // One number holds month and day: days of month 4 keep their own number, and the few
            // possible days of months 3 and 5 take 0 and 30 to 33.
            Integer code;
            if (month == 4 && day <= 29)
                code = day;
            else if (month == 5 && day == 1)
                code = 0;
            else if (month == 3 && day == 30)
                code = 30;
            else if (month == 5 && day == 2)
                code = 31;
            else if (month == 5 && day == 3)
                code = 32;
            else
                code = 33;  // month 3, day 29
            rows.push_back({Byte(code), Byte(type)});
        }
        return rows;
    }();
    return table;
}

// Must stay the exact inverse of the coding in YearTable, or the dates of the affected years
// shift.
void DecodeDateCode(Integer ACode, Cardinal& AMonth, Cardinal& ADay) {
    switch (ACode) {
        case 0: AMonth = 5; ADay = 1; break;
        case 30: AMonth = 3; ADay = 30; break;
        case 31: AMonth = 5; ADay = 2; break;
        case 32: AMonth = 5; ADay = 3; break;
        case 33: AMonth = 3; ADay = 29; break;
        default: AMonth = 4; ADay = Cardinal(ACode); break;
    }
}

Integer DayInYear(Integer AType, Cardinal AMonth, Cardinal ADay) {
    Integer days = Integer(ADay);
    for (Cardinal m = 1; m < AMonth; ++m) days += MonthLengths[AType - 1][m - 1];
    return days;
}

}  // namespace

bool TcxHebrewCalendarTable::YearTableEntry(Integer AGregorianYear, Integer& ADateCode, Integer& AYearType) {
    // Outside the table the output arguments stay untouched, so callers have to test the result.
    if (AGregorianYear < FirstTableYear || AGregorianYear > LastTableYear) return false;
    const TYearRow& row = YearTable()[static_cast<size_t>(AGregorianYear - FirstTableYear)];
    ADateCode = row.Code;
    AYearType = row.Type;
    return true;
}

TcxHebrewCalendarTable::TcxHebrewCalendarTable() : defaultEra_(std::make_unique<TcxEra>(-1, -700000, 0, 1, 9999)) {}

TDateTime TcxHebrewCalendarTable::GetMinSupportedDate() const { return EncodeDate(1583, 1, 1); }
// The last day of Hebrew year 5999, the year of the last row.
TDateTime TcxHebrewCalendarTable::GetMaxSupportedDate() const { return EncodeDateTime(2239, 9, 29, 23, 59, 59, 999); }

namespace {
Integer TableType(Cardinal AYear) {
    Integer code, type;
    // 0 stands for a year without a row and must not be used to index MonthLengths.
    if (!TcxHebrewCalendarTable::YearTableEntry(Integer(AYear) - HebrewYearDelta, code, type)) return 0;
    return type;
}
}  // namespace

Integer TcxHebrewCalendarTable::GetYearType(Cardinal AYear) const {
    const Integer type = TableType(AYear);
    // Folds leap types 4 to 6 onto 1 to 3, so GetDaysInYear can add the 30 leap days itself: type
    // 4 gives 352 + 1 + 30 = 383.
    return type > 3 ? type - 3 : type;
}

bool TcxHebrewCalendarTable::IsLeapYear(Integer, Cardinal AYear) const { return TableType(AYear) > 3; }

Cardinal TcxHebrewCalendarTable::GetMonthsInYear(Integer AEra, Cardinal AYear) const {
    return IsLeapYear(AEra, AYear) ? 13 : 12;
}

Cardinal TcxHebrewCalendarTable::GetDaysInMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const {
    if (!IsValidMonth(AEra, AYear, AMonth)) return 0;
    return MonthLengths[TableType(AYear) - 1][AMonth - 1];
}

Cardinal TcxHebrewCalendarTable::GetDaysInYear(Integer AEra, Cardinal AYear) const {
    if (!IsValidYear(AEra, AYear)) return 0;
    return Cardinal(352 + GetYearType(AYear) + (IsLeapYear(AEra, AYear) ? 30 : 0));
}

bool TcxHebrewCalendarTable::IsLeapMonth(Integer AEra, Cardinal AYear, Cardinal AMonth) const {
    return AMonth == 7 && IsLeapYear(AEra, AYear);
}

bool TcxHebrewCalendarTable::IsLeapDay(Integer AEra, Cardinal AYear, Cardinal AMonth, Cardinal ADay) const {
    return IsLeapMonth(AEra, AYear, AMonth) && ADay >= 1 && ADay <= GetDaysInMonth(AEra, AYear, AMonth);
}

TDateTime TcxHebrewCalendarTable::ToDateTime(const TcxDateTime& ADateTime) const {
    if (!IsValidDay(ADateTime.Era, ADateTime.Year, ADateTime.Month, ADateTime.Day)) return GetMinSupportedDate();
    const Integer g = Integer(ADateTime.Year) - HebrewYearDelta;
    // A valid day's year is in the table; a year outside it answers as an invalid day does.
    Integer code = 0, type = 0;
    if (!YearTableEntry(g, code, type)) return GetMinSupportedDate();
    Cardinal m0 = 0, d0 = 0;
    DecodeDateCode(code, m0, d0);
    // Counts from the known date of 1 January. For the first day of 5784 this is 1 - 108 = -107,
    // and 1 January 2024 less 107 days is 16 September 2023.
    const Integer diff = DayInYear(type, ADateTime.Month, ADateTime.Day) - DayInYear(type, m0, d0);
    const TDateTime time = (ADateTime.Hours * 3600000.0 + ADateTime.Minutes * 60000.0 + ADateTime.Seconds * 1000.0 +
                            ADateTime.Milliseconds) / MSecsPerDay;
    const TDateTime day = EncodeDate(Word(g), 1, 1) + diff;
    // A negative TDateTime keeps its time as a magnitude, -1.25 being 06:00 of day -1, so the time
    // is subtracted there.
    return day >= 0 ? day + time : day - time;
}

TcxDateTime TcxHebrewCalendarTable::FromDateTime(TDateTime ADate) const {
    ClampToSupportedRange(ADate);
    TcxDateTime d;
    Word h, n, s, ms;
    DecodeTime(ADate, h, n, s, ms);
    d.Hours = Byte(h);
    d.Minutes = Byte(n);
    d.Seconds = Byte(s);
    d.Milliseconds = ms;
    Word gy, gm, gd;
    DecodeDate(ADate, gy, gm, gd);
    const TDateTime day = std::trunc(ADate);
    // Starts with the year holding 1 January: 1 October 2023 starts as 5783, then moves to 5784.
    // The validity test below matters because ToDateTime answers the minimum date for a year
    // without a row, and the comparison would then succeed.
    Cardinal year = gy + HebrewYearDelta;
    // From the autumn new year on, the date lies in the next Hebrew year.
    if (IsValidYear(year + 1) && day >= ToDateTime(year + 1, 1, 1)) ++year;
    // Ends on the last month that starts no later than the date; the bound keeps the loop from
    // asking for a month the year lacks.
    Cardinal month = 1;
    const Cardinal months = GetMonthsInYear(year);
    while (month < months && day >= std::trunc(ToDateTime(year, month + 1, 1))) ++month;
    d.Year = year;
    d.Month = month;
    d.Day = Cardinal(day - std::trunc(ToDateTime(year, month, 1))) + 1;
    return d;
}

Cardinal TcxHebrewCalendarTable::GetWeekNumber(const TcxDate& ADate, TDay, TcxFirstWeekOfYear AFirstWeekOfYear) const {
    return NonGregorianWeekNumber(ADate, AFirstWeekOfYear);
}

// Characters without a value add nothing, so 0 tells the callers to fall back on the base class.
// U+05D8 U+05D5 maps to 232 and 229, worth 9 + 6 = 15.
Integer HebrewLetterNumber(const String& S) {
    Integer result = 0;
    for (Char c : S) {
        // The same letters in Unicode sit at U+05D0..U+05EA, code-page positions 224..250.
        Integer code = c;
        if (c >= 0x05D0 && c <= 0x05EA) code = c - 0x05D0 + 224;
        if (code >= 224 && code <= 233)
            result += code - 223;
        else
            switch (code) {
                case 235: result += 20; break;
                case 236: result += 30; break;
                case 237: case 238: result += 40; break;
                case 239: case 240: result += 50; break;
                case 241: result += 60; break;
                case 242: result += 70; break;
                case 244: case 245: result += 80; break;
                case 246: result += 90; break;
                case 247: result += 100; break;
                case 248: result += 200; break;
                case 249: result += 300; break;
                case 250: result += 400; break;
                default: break;
            }
    }
    return result;
}

Integer TcxHebrewCalendarTable::GetDayNumber(const String& S) const {
    const Integer n = HebrewLetterNumber(S);
    return n != 0 ? n : TcxCustomCalendarTable::GetDayNumber(S);
}

Integer TcxHebrewCalendarTable::GetYearNumber(const String& S) const {
    const Integer n = HebrewLetterNumber(S);
    // The letters leave out the thousands: a sum of 784 is read as 5784.
    return n != 0 ? n + 5000 : TcxCustomCalendarTable::GetYearNumber(S);
}

Integer TcxHebrewCalendarTable::GetMonthNumber(Integer AYear, const String& S) const {
    const Integer n = HebrewLetterNumber(S);
    if (n != 0 && IsValidMonth(Cardinal(AYear), Cardinal(n))) return n;
    for (Integer m = 1; m <= 13; ++m) {
        const String name = CalendarMonthName(AYear, m, this);
        if (!name.empty() && AnsiCompareText(name, S) == 0) return m;
    }
    return TcxCustomCalendarTable::GetMonthNumber(AYear, S);
}
