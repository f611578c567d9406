#pragma once
// The host's 16-byte SQL time stamp, as record buffers and variants carry it, and its
// conversions to TDateTime and text. Fractions are milliseconds. The all-zero record is the
// null time stamp.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Types.h"

struct TSQLTimeStamp {
    SmallInt Year = 0;
    Word Month = 0;
    Word Day = 0;
    Word Hour = 0;
    Word Minute = 0;
    Word Second = 0;
    Cardinal Fractions = 0;

    friend bool operator==(const TSQLTimeStamp&, const TSQLTimeStamp&) = default;
};
static_assert(sizeof(TSQLTimeStamp) == 16, "TSQLTimeStamp is stored in record buffers byte for byte");

extern const TSQLTimeStamp NullSQLTimeStamp;

// Raises ESQLTimeStampException "Invalid SQL date/time values" when the date part is set but
// not a calendar date of years 1..9999, or the time part is set but out of range (fractions
// of 1000 or more included). The null time stamp passes.
void CheckSqlTimeStamp(const TSQLTimeStamp& timeStamp);

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value);
// The null time stamp gives 0; other invalid values raise EConvertError "Invalid argument to
// date encode" or "Invalid argument to time encode".
TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& timeStamp);

// FormatDateTime of the value (an empty format is "c").
String SQLTimeStampToStr(const String& format, const TSQLTimeStamp& timeStamp);
String SQLTimeStampToStr(const String& format, const TSQLTimeStamp& timeStamp, const TFormatSettings& settings);

// Text as StrToDateTime reads it. The Try forms give the null time stamp on failure;
// StrToSQLTimeStamp raises EConvertError "Could not parse SQL TimeStamp string".
bool TryStrToSQLTimeStamp(const String& text, TSQLTimeStamp& timeStamp);
bool TryStrToSQLTimeStamp(const String& text, TSQLTimeStamp& timeStamp, const TFormatSettings& settings);
TSQLTimeStamp StrToSQLTimeStamp(const String& text);
TSQLTimeStamp StrToSQLTimeStamp(const String& text, const TFormatSettings& settings);
