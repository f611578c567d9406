// Calendar arithmetic and time stamps of TDateTime values.

#include "platform/rtl/DateTime.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <cmath>
#include <cstdio>
#include <ctime>

// Converts between calendar fields, TDateTime day counts and TTimeStamp pairs of day number and
// milliseconds. Encoding checks the fields, counts days from 0001-01-01 and subtracts DateDelta;
// decoding first rounds the value to a whole millisecond in DateTimeToTimeStamp and then splits
// the day and the time with integer arithmetic. Before 1899-12-30 a time is subtracted from the
// day rather than added, so code that joins or splits the two parts has to look at the sign. The
// Try functions report bad fields by returning false, while their Encode counterparts raise
// EConvertError.
const std::array<TDayTable, 2> MonthDays = {{
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
}};

namespace {

// Beyond this many days either side the millisecond count would no longer be exact and the
// day number would not fit the time stamp's 32-bit field.
constexpr double MaxDecodableDays = 1e7;

[[noreturn]] void RaiseInvalidDateTime(TDateTime value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", value);
    throw EConvertError(u"'" + Utf8ToString(buf) + u"' is not a valid date and time");
}

// Takes 64-bit numbers so that MSecsToTimeStamp can report a day count too large for the Integer
// field.
[[noreturn]] void RaiseInvalidTimeStamp(Int64 date, Int64 time) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "'%lld.%lld' is not a valid timestamp", static_cast<long long>(date),
                  static_cast<long long>(time));
    throw EConvertError(Utf8ToString(buf));
}

// Days from 0001-01-01 (day 1) to the given valid date.
Integer DayNumber(Word year, Word month, Word day) {
    const TDayTable& table = MonthDays[IsLeapYear(year)];
    Integer d = day;
    for (Word m = 1; m < month; ++m) d += table[m - 1];
    Integer y = year - 1;
    // Counts 365 days for each completed year plus the leap days among them, then the day within
    // the current year. For 1899-12-30, y is 1898: 692770 + 474 - 18 + 4 + 364 = 693594, which is
    // DateDelta, so that date encodes as 0.
    return y * 365 + y / 4 - y / 100 + y / 400 + d;
}

}  // namespace

bool IsLeapYear(Word year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

Word DaysInAMonth(Word year, Word month) {
    if (month < 1 || month > 12) return 0;
    return MonthDays[IsLeapYear(year)][month - 1];
}

bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date) {
    // The month is tested before DaysInAMonth is asked for its length. On failure the output keeps
    // its old value.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    date = DayNumber(year, month, day) - DateDelta;
    return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result)) throw EConvertError(u"Invalid argument to date encode");
    return result;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time) {
    if (hour >= HoursPerDay || min >= MinsPerHour || sec >= SecsPerMin || msec >= MSecsPerSec) return false;
    Integer ms = ((hour * MinsPerHour + min) * SecsPerMin + sec) * MSecsPerSec + msec;
    // The count stays below MSecsPerDay, so the fraction is less than 1 and cannot spill into the
    // next day: 18:00 is 64800000 / 86400000 = 0.75.
    time = static_cast<double>(ms) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
    TDateTime result;
    if (!TryEncodeTime(hour, min, sec, msec, result)) throw EConvertError(u"Invalid argument to time encode");
    return result;
}

bool TryEncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec,
                       TDateTime& value) {
    TDateTime date, time;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, min, sec, msec, time)) return false;
    // For 1899-12-29 06:00 the date is -1 and the time 0.25, giving -1.25; adding would give
    // -0.75, which decodes as 18:00 on 1899-12-30.
    value = date >= 0 ? date + time : date - time;
    return true;
}

TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec) {
    TDateTime result;
    if (!TryEncodeDateTime(year, month, day, hour, min, sec, msec, result))
        throw EConvertError(u"Invalid argument to date encode");
    return result;
}

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
    if (!std::isfinite(value) || std::fabs(value) > MaxDecodableDays) RaiseInvalidDateTime(value);
    // Round to the millisecond first, so 23:59:59.9999 becomes midnight of the next day.
    // nearbyint rounds halves to even, as the host's rounding does.
    Int64 ms = static_cast<Int64>(std::nearbyint(value * MSecsPerDay));
    TTimeStamp ts;
    ts.Date = static_cast<Integer>(DateDelta + ms / MSecsPerDay);  // truncation: the sign carries the day
    // The magnitude is taken before the remainder because the time is positive on both sides of
    // the epoch: -1.25 is -108000000 ms, giving day 693593 and 21600000 ms, or 06:00.
    ts.Time = static_cast<Integer>((ms < 0 ? -ms : ms) % MSecsPerDay);
    return ts;
}

TDateTime TimeStampToDateTime(const TTimeStamp& timeStamp) {
    if (timeStamp.Time < 0 || timeStamp.Time >= MSecsPerDay || timeStamp.Date <= 0)
        RaiseInvalidTimeStamp(timeStamp.Date, timeStamp.Time);
    Int64 ms = Int64(timeStamp.Date - DateDelta) * MSecsPerDay;
    // Mirrors the split in DateTimeToTimeStamp: the time moves the count away from zero, so day
    // 693593 with 21600000 ms becomes -108000000 ms and then -1.25.
    ms = ms >= 0 ? ms + timeStamp.Time : ms - timeStamp.Time;
    return static_cast<double>(ms) / MSecsPerDay;
}

TTimeStamp MSecsToTimeStamp(Int64 msecs) {
    Int64 date = msecs / MSecsPerDay;
    // A small negative count divides to day 0, so the sign of msecs is tested and not that of
    // date.
    if (msecs < 0 || date > INT32_MAX) RaiseInvalidTimeStamp(date, msecs % MSecsPerDay);
    return TTimeStamp{static_cast<Integer>(msecs % MSecsPerDay), static_cast<Integer>(date)};
}

Int64 TimeStampToMSecs(const TTimeStamp& timeStamp) {
    // Widening the day before multiplying keeps the product out of 32-bit arithmetic. Neither
    // field is checked here.
    return Int64(timeStamp.Date) * MSecsPerDay + timeStamp.Time;
}

namespace {

// Days before each month, [0] in common years and [1] in leap years, with the year's length last.
constexpr std::array<std::array<Word, 13>, 2> DaysBefore = [] {
    std::array<std::array<Word, 13>, 2> table{};
    const Word lengths[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                 {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
    for (std::size_t leap = 0; leap < 2; ++leap)
        for (std::size_t m = 0; m < 12; ++m) table[leap][m + 1] = static_cast<Word>(table[leap][m] + lengths[leap][m]);
    return table;
}();

// The calendar date of a time-stamp day (1 = 0001-01-01); zeros for a day before that.
// Answers whether the year is a leap year.
bool DecodeDay(Integer t, Word& year, Word& month, Word& day, Word& dow) {
    constexpr Integer D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
    if (t <= 0) {
        year = month = day = dow = 0;
        return false;
    }
    // Taken while t still counts from 1: day 1 gives 2, a Monday, in the numbering where Sunday is
    // 1.
    dow = static_cast<Word>(t % 7 + 1);
    // From here t counts from 0, so the divisions below yield completed cycles and years.
    --t;
    Integer y = 1;
    y += (t / D400) * 400;
    t %= D400;
    Integer i = t / D100, d = t % D100;
    // Four centuries of D100 days fall one short of D400, so 2000-12-31 divides to i = 4, d = 0.
    // Stepping back gives i = 3 and d = 36524, keeping the day in year 2000.
    if (i == 4) {  // the last day of a 400-year cycle
        --i;
        d += D100;
    }
    y += i * 100;
    y += (d / D4) * 4;
    d %= D4;
    i = d / D1;
    d %= D1;
    // The leap day makes a 4-year cycle one day longer than four times D1, so December 31 of a
    // leap year arrives as i = 4, d = 0 and is put back as day 365 of the fourth year.
    if (i == 4) {  // the last day of a 4-year cycle
        --i;
        d += D1;
    }
    y += i;
    year = static_cast<Word>(y);
    const bool leap = IsLeapYear(year);
    // No month starts more than 32 days a month after January's start nor fewer than that
    // before the next one, so d / 32 is the month or the one before it.
    const auto& before = DaysBefore[leap];
    auto m = static_cast<std::size_t>(d / 32);
    // With d = 59 the guess is m = 1. In a common year March starts at 59, so m becomes 2 and the
    // date is March 1; in a leap year it starts at 60, so the date stays February 29.
    if (d >= before[m + 1]) ++m;
    month = static_cast<Word>(m + 1);
    day = static_cast<Word>(d - before[m] + 1);
    return leap;
}

// Peels off the smallest unit first; the hour stays below 24 because t is less than one day.
void DecodeMilliseconds(Integer t, Word& hour, Word& min, Word& sec, Word& msec) {
    msec = static_cast<Word>(t % MSecsPerSec);
    t /= MSecsPerSec;
    sec = static_cast<Word>(t % SecsPerMin);
    t /= SecsPerMin;
    min = static_cast<Word>(t % MinsPerHour);
    hour = static_cast<Word>(t / MinsPerHour);
}

}  // namespace

bool DecodeDateFully(TDateTime value, Word& year, Word& month, Word& day, Word& dow) {
    return DecodeDay(DateTimeToTimeStamp(value).Date, year, month, day, dow);
}

void DecodeDateTimeFully(TDateTime value, Word& year, Word& month, Word& day, Word& dow, Word& hour, Word& min,
                         Word& sec, Word& msec) {
    const TTimeStamp ts = DateTimeToTimeStamp(value);
    // A day before 0001-01-01 zeroes the date fields and dow, yet the time fields are still filled
    // in below.
    DecodeDay(ts.Date, year, month, day, dow);
    DecodeMilliseconds(ts.Time, hour, min, sec, msec);
}

void DecodeDate(TDateTime value, Word& year, Word& month, Word& day) {
    Word dow;
    DecodeDateFully(value, year, month, day, dow);
}

void DecodeTime(TDateTime value, Word& hour, Word& min, Word& sec, Word& msec) {
    DecodeMilliseconds(DateTimeToTimeStamp(value).Time, hour, min, sec, msec);
}

void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& min,
                    Word& sec, Word& msec) {
    // Both calls round the same value in the same way, so a time that rounds up to midnight shows
    // 00:00 together with the next day's date.
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
}

Word DayOfWeek(TDateTime value) {
    Integer d = DateTimeToTimeStamp(value).Date % 7;
    // The remainder is negative for days before 0001-01-01; adding 7 brings it back to 0..6. For
    // 1899-12-30, 693594 % 7 is 6, giving 7, Saturday.
    return static_cast<Word>((d + 7) % 7 + 1);
}

TDateTime Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return EncodeDateTime(static_cast<Word>(tm.tm_year + 1900), static_cast<Word>(tm.tm_mon + 1),
                          static_cast<Word>(tm.tm_mday), static_cast<Word>(tm.tm_hour),
                          static_cast<Word>(tm.tm_min), static_cast<Word>(tm.tm_sec > 59 ? 59 : tm.tm_sec),
                          static_cast<Word>(ts.tv_nsec / 1000000));
}

TDateTime Date() {
    return std::trunc(Now());
}

TDateTime Time() {
    // One clock reading serves both terms. Separate calls to Date and Time read the clock twice
    // and may straddle midnight, so a matching pair should come from a single Now.
    TDateTime now = Now();
    return now - std::trunc(now);
}

void ReplaceTime(TDateTime& value, TDateTime newTime) {
    // Drops the date part and sign of newTime, leaving a plain fraction that the next line applies
    // by the sign of value: -1.25 with 0.5 becomes -1.5.
    newTime = std::fabs(newTime - std::trunc(newTime));
    value = value >= 0 ? std::trunc(value) + newTime : std::trunc(value) - newTime;
}

void ReplaceDate(TDateTime& value, TDateTime newDate) {
    // Works on a copy because the time is still to be read from value; its direction then follows
    // the sign of the new date.
    TDateTime result = newDate;
    ReplaceTime(result, value);
    value = result;
}

TDateTime IncMonth(TDateTime value, Integer numberOfMonths) {
    Word year, month, day;
    DecodeDate(value, year, month, day);
    // A zero year is how DecodeDate marks a day before 0001-01-01, from which no month can be
    // counted.
    if (year == 0) throw EConvertError(u"Invalid argument to date encode");
    // Month arithmetic on a zero-based month count, floor division for negative steps.
    Int64 total = Int64(year) * 12 + (month - 1) + numberOfMonths;
    Int64 newYear = total >= 0 ? total / 12 : -((-total + 11) / 12);
    // Lies in 1..12 thanks to the floor division: a total of -1 gives year -1 and month 12.
    Int64 newMonth = total - newYear * 12 + 1;
    if (newYear < 1 || newYear > 9999) throw EConvertError(u"Invalid argument to date encode");
    Word y = static_cast<Word>(newYear), m = static_cast<Word>(newMonth);
    // January 31, 2023 plus one month gives a total of 24277, so year 2023, month 2, and the day
    // is cut to 28.
    Word d = day > DaysInAMonth(y, m) ? DaysInAMonth(y, m) : day;
    TDateTime result = EncodeDate(y, m, d);
    ReplaceTime(result, value);
    return result;
}
