// SQL time stamps: conversions to and from TDateTime and text.

#include "platform/rtl/SqlTimeStamp.h"

#include "platform/rtl/Exceptions.h"

const TSQLTimeStamp NullSQLTimeStamp{};

namespace {

// The date counts as set once one of its fields is nonzero, so a record holding only a time skips
// the calendar check.
bool DatePartSet(const TSQLTimeStamp& ts) {
    return ts.Year != 0 || ts.Month != 0 || ts.Day != 0;
}

bool TimePartSet(const TSQLTimeStamp& ts) {
    return ts.Hour != 0 || ts.Minute != 0 || ts.Second != 0 || ts.Fractions != 0;
}

}  // namespace

void CheckSqlTimeStamp(const TSQLTimeStamp& ts) {
    bool bad = false;
    if (DatePartSet(ts)) {
        // The order of the tests matters: DaysInAMonth is reached only with a year in 1 to 9999
        // and a month in 1 to 12. For 2023-02-29 those pass and the day fails, since 29 > 28.
        bad = ts.Year < 1 || ts.Year > 9999 || ts.Month < 1 || ts.Month > 12 || ts.Day < 1 ||
              ts.Day > DaysInAMonth(static_cast<Word>(ts.Year), ts.Month);
    }
    if (TimePartSet(ts)) {
        bad = bad || ts.Hour > 23 || ts.Minute > 59 || ts.Second > 59 || ts.Fractions > 999;
    }
    if (bad) throw ESQLTimeStampException(u"Invalid SQL date/time values");
}

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value) {
    Word y, m, d, h, n, s, ms;
    DecodeDateTime(value, y, m, d, h, n, s, ms);
    TSQLTimeStamp ts;
    ts.Year = static_cast<SmallInt>(y);
    ts.Month = m;
    ts.Day = d;
    ts.Hour = h;
    ts.Minute = n;
    ts.Second = s;
    ts.Fractions = ms;
    return ts;
}

TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& ts) {
    // Without this the null record would reach EncodeDate as year 0, month 0, day 0, which is no
    // calendar date, and raise.
    if (ts == NullSQLTimeStamp) return 0;
    // A negative year must not wrap into a valid one.
    Word year = ts.Year < 1 ? 0 : static_cast<Word>(ts.Year);
    TDateTime date = EncodeDate(year, ts.Month, ts.Day);
    // Fractions is 32 bits wide and is cut to a Word below; without this test 65536 would turn
    // into 0 and pass as valid.
    if (ts.Fractions > 999) throw EConvertError(u"Invalid argument to time encode");
    TDateTime time = EncodeTime(ts.Hour, ts.Minute, ts.Second, static_cast<Word>(ts.Fractions));
    // The fraction of a TDateTime is a time of day counted away from zero, also for negative days:
    // day -2 at 06:00 is -2.25, not -1.75.
    return date >= 0 ? date + time : date - time;
}

String SQLTimeStampToStr(const String& format, const TSQLTimeStamp& ts, const TFormatSettings& settings) {
    return FormatDateTime(format, SQLTimeStampToDateTime(ts), settings);
}

String SQLTimeStampToStr(const String& format, const TSQLTimeStamp& ts) {
    return SQLTimeStampToStr(format, ts, FormatSettings());
}

bool TryStrToSQLTimeStamp(const String& text, TSQLTimeStamp& ts, const TFormatSettings& settings) {
    TDateTime value;
    if (!TryStrToDateTime(text, value, settings)) {
        ts = NullSQLTimeStamp;
        return false;
    }
    ts = DateTimeToSQLTimeStamp(value);
    return true;
}

bool TryStrToSQLTimeStamp(const String& text, TSQLTimeStamp& ts) {
    return TryStrToSQLTimeStamp(text, ts, FormatSettings());
}

TSQLTimeStamp StrToSQLTimeStamp(const String& text, const TFormatSettings& settings) {
    TSQLTimeStamp ts;
    if (!TryStrToSQLTimeStamp(text, ts, settings)) throw EConvertError(u"Could not parse SQL TimeStamp string");
    return ts;
}

TSQLTimeStamp StrToSQLTimeStamp(const String& text) {
    return StrToSQLTimeStamp(text, FormatSettings());
}
