#pragma once
// Locale settings used by number, currency and date formatting and parsing. The tables are
// pinned (es-ES and en-US at least) so results never depend on the machine's locale data;
// the process default is chosen from the POSIX locale variables.

#include "platform/rtl/Types.h"

#include <array>

struct TFormatSettings {
    Byte CurrencyFormat = 0;
    Byte NegCurrFormat = 0;
    Char ThousandSeparator = u',';
    Char DecimalSeparator = u'.';
    Byte CurrencyDecimals = 2;
    Char DateSeparator = u'/';
    Char TimeSeparator = u':';
    Char ListSeparator = u',';
    String CurrencyString;
    String ShortDateFormat;
    String LongDateFormat;
    String TimeAMString;
    String TimePMString;
    String ShortTimeFormat;
    String LongTimeFormat;
    std::array<String, 12> ShortMonthNames;
    std::array<String, 12> LongMonthNames;
    std::array<String, 7> ShortDayNames;  // Sunday first
    std::array<String, 7> LongDayNames;   // Sunday first
    Word TwoDigitYearCenturyWindow = 50;

    // Settings of a named locale ("es-ES", "en-US", also "es_ES.UTF-8" forms); unknown names
    // give en-US.
    static TFormatSettings Create(const String& localeName);
    static TFormatSettings Invariant();
};

// The process's current settings: every routine without an explicit settings argument uses
// them. Tests set them explicitly.
TFormatSettings& FormatSettings();
// Chooses the process default from LC_ALL, LC_NUMERIC and LANG (en-US for C and POSIX).
void InitFormatSettingsFromEnvironment();
// The locale name of the process default ("es-ES", "en-US").
String DefaultLocaleName();
