#pragma once
// Dates and times as the host keeps them: a TDateTime is a day count from 1899-12-30 whose
// fraction is the time of day. Before that day the value is negative and the fraction's
// absolute value is still the time, so 1899-12-29 06:00 is -1.25. Encoding, decoding,
// time stamps, text conversion in both directions and the host's format letters.

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Types.h"

#include <array>

using TDateTime = double;
using TDate = TDateTime;
using TTime = TDateTime;

constexpr Integer HoursPerDay = 24;
constexpr Integer MinsPerHour = 60;
constexpr Integer SecsPerMin = 60;
constexpr Integer MSecsPerSec = 1000;
constexpr Integer MinsPerDay = HoursPerDay * MinsPerHour;
constexpr Integer SecsPerDay = MinsPerDay * SecsPerMin;
constexpr Integer MSecsPerDay = SecsPerDay * MSecsPerSec;

// Days from 0001-01-01 to 1899-12-31: the time-stamp day of the TDateTime epoch.
constexpr Integer DateDelta = 693594;
// Days from 1899-12-30 to 1970-01-01.
constexpr Integer UnixDateDelta = 25569;

// Days of each month, [0] in common years and [1] in leap years.
using TDayTable = std::array<Word, 12>;
extern const std::array<TDayTable, 2> MonthDays;

// Time of day in milliseconds and days since 0001-01-01 counted from 1.
struct TTimeStamp {
    Integer Time = 0;
    Integer Date = 0;
};

// Calendar ------------------------------------------------------------------------------------

// Gregorian rule, applied to every year (proleptic).
bool IsLeapYear(Word year);
// 0 for a month outside 1..12.
Word DaysInAMonth(Word year, Word month);

bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date);
// Raises EConvertError "Invalid argument to date encode" for year 1..9999, month or day out of range.
TDateTime EncodeDate(Word year, Word month, Word day);
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time);
// Raises EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);
// The time fraction is added to a date on or after 1899-12-30 and subtracted before it.
bool TryEncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec,
                       TDateTime& value);
TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec);

// Values whose day falls before 0001-01-01 decode to zeros (DecodeDateFully answers false).
// A value that is not finite or lies beyond ten million days either side raises EConvertError
// "'%s' is not a valid date and time" rather than overflowing the day count.
void DecodeDate(TDateTime value, Word& year, Word& month, Word& day);
bool DecodeDateFully(TDateTime value, Word& year, Word& month, Word& day, Word& dow);
void DecodeTime(TDateTime value, Word& hour, Word& min, Word& sec, Word& msec);
// DecodeDateFully and DecodeTime together, from one time stamp: what a format writes.
void DecodeDateTimeFully(TDateTime value, Word& year, Word& month, Word& day, Word& dow, Word& hour, Word& min,
                         Word& sec, Word& msec);
void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& min,
                    Word& sec, Word& msec);

// 1 = Sunday .. 7 = Saturday.
Word DayOfWeek(TDateTime value);

// Local time of the machine, to the millisecond.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Moves by whole months, keeping the time; the day is cut to the new month's length.
TDateTime IncMonth(TDateTime value, Integer numberOfMonths = 1);
// Replaces the time (or the date) of value, keeping the other part and the sign rule.
void ReplaceTime(TDateTime& value, TDateTime newTime);
void ReplaceDate(TDateTime& value, TDateTime newDate);

// Time stamps ---------------------------------------------------------------------------------

TTimeStamp DateTimeToTimeStamp(TDateTime value);
// Raises EConvertError "'%d.%d' is not a valid timestamp" (date, time) for a time outside a day
// or a date of 0 or less.
TDateTime TimeStampToDateTime(const TTimeStamp& timeStamp);
TTimeStamp MSecsToTimeStamp(Int64 msecs);
Int64 TimeStampToMSecs(const TTimeStamp& timeStamp);

// Text ----------------------------------------------------------------------------------------

// Format letters (case-insensitive): c, d..dddddd, m..mmmm (minutes right after an hour), yy,
// yyyy, h, hh, n, nn, s, ss, z, zzz, t, tt, am/pm, a/p, ampm, aaa, aaaa, / and :, and text in
// single or double quotes; other characters are copied. An empty format means "c".
String FormatDateTime(const String& format, TDateTime value);
String FormatDateTime(const String& format, TDateTime value, const TFormatSettings& settings);
void DateTimeToString(String& result, const String& format, TDateTime value);
void DateTimeToString(String& result, const String& format, TDateTime value,
                      const TFormatSettings& settings);

String DateToStr(TDateTime value);
String DateToStr(TDateTime value, const TFormatSettings& settings);
String TimeToStr(TDateTime value);
String TimeToStr(TDateTime value, const TFormatSettings& settings);
String DateTimeToStr(TDateTime value);
String DateTimeToStr(TDateTime value, const TFormatSettings& settings);

// Dates are read as numbers in the order of ShortDateFormat, separated by DateSeparator; a
// missing year is the current one and a year of one or two digits is placed in the century
// window. Times read hour[:min[:sec[.fraction]]] with an optional AM/PM marker before or after.
bool TryStrToDate(const String& s, TDateTime& value);
bool TryStrToDate(const String& s, TDateTime& value, const TFormatSettings& settings);
bool TryStrToTime(const String& s, TDateTime& value);
bool TryStrToTime(const String& s, TDateTime& value, const TFormatSettings& settings);
bool TryStrToDateTime(const String& s, TDateTime& value);
bool TryStrToDateTime(const String& s, TDateTime& value, const TFormatSettings& settings);

// Raise EConvertError "'%s' is not a valid date" / "... time" / "... date and time".
TDateTime StrToDate(const String& s);
TDateTime StrToDate(const String& s, const TFormatSettings& settings);
TDateTime StrToTime(const String& s);
TDateTime StrToTime(const String& s, const TFormatSettings& settings);
TDateTime StrToDateTime(const String& s);
TDateTime StrToDateTime(const String& s, const TFormatSettings& settings);

TDateTime StrToDateDef(const String& s, TDateTime defaultValue);
TDateTime StrToDateDef(const String& s, TDateTime defaultValue, const TFormatSettings& settings);
TDateTime StrToTimeDef(const String& s, TDateTime defaultValue);
TDateTime StrToTimeDef(const String& s, TDateTime defaultValue, const TFormatSettings& settings);
TDateTime StrToDateTimeDef(const String& s, TDateTime defaultValue);
TDateTime StrToDateTimeDef(const String& s, TDateTime defaultValue, const TFormatSettings& settings);
