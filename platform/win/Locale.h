#pragma once
// Locale and calendar queries with the platform's names and values, answered from the pinned
// locale tables of the run-time library (es-ES and en-US; every other locale reads as en-US).
//
// Each thread has a current locale (GetThreadLocale), which starts as the process default
// chosen from the POSIX locale variables. GetCalendarInfoW is also exported by name from the
// "kernel32" module, since callers bind it at run time.

#include "platform/win/Messages.h"

using LCID = DWORD;
using LCTYPE = DWORD;
using CALID = DWORD;
using CALTYPE = DWORD;

constexpr LCID LANG_ENGLISH_US = 0x0409;
constexpr LCID LANG_SPANISH_ES = 0x0C0A;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;
constexpr LCTYPE LOCALE_SLIST = 0x0000000C;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0000000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x0000000F;
constexpr LCTYPE LOCALE_SDATE = 0x0000001D;
constexpr LCTYPE LOCALE_STIME = 0x0000001E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x0000001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x00000020;
constexpr LCTYPE LOCALE_S1159 = 0x00000028;
constexpr LCTYPE LOCALE_S2359 = 0x00000029;
// Day names run Monday (…DAYNAME1) to Sunday (…DAYNAME7).
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x0000002A;
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x00000031;
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x00000038;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x00000044;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x00001003;
constexpr LCTYPE LOCALE_ICALENDARTYPE = 0x00001009;
// 0 Monday .. 6 Sunday.
constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x0000100C;
// 0 the week of 1 January, 1 the first full week, 2 the first week of four days.
constexpr LCTYPE LOCALE_IFIRSTWEEKOFYEAR = 0x0000100D;

constexpr CALID CAL_GREGORIAN = 1;
constexpr CALTYPE CAL_RETURN_NUMBER = 0x20000000;
constexpr CALTYPE CAL_ITWODIGITYEARMAX = 0x00000030;

constexpr DWORD DATE_SHORTDATE = 0x00000001;
constexpr DWORD DATE_LONGDATE = 0x00000002;

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

LCID GetThreadLocale();
// Accepts the two pinned locales and the two default identifiers; FALSE with
// ERROR_INVALID_PARAMETER for any other.
BOOL SetThreadLocale(LCID locale);
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
// The language of the system default locale: its low 16 bits, the primary language in the
// low 10 of them.
using LANGID = WORD;
LANGID GetSystemDefaultLangID();
constexpr WORD PRIMARYLANGID(LANGID lang) { return WORD(lang & 0x3FF); }

// The text of a locale item (with LOCALE_RETURN_NUMBER, a DWORD written into the buffer).
// Answers the characters written including the terminating null, or with size 0 the size
// needed; 0 with ERROR_INSUFFICIENT_BUFFER when the buffer is too small and
// ERROR_INVALID_FLAGS for an item the tables do not hold.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR buffer, int size);

// Formats a Gregorian date with a picture of d, dd, ddd, dddd, M, MM, MMM, MMMM, y, yy,
// yyyy, g/gg and quoted text ('' is one apostrophe); a null picture uses the locale's short
// (or, with DATE_LONGDATE, long) date format. A null date means today. The result is counted
// as GetLocaleInfoW counts; an invalid date gives ERROR_INVALID_PARAMETER.
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int size);

// Calendar facts; only CAL_ITWODIGITYEARMAX is held (2049 for every calendar).
int GetCalendarInfoW(LCID locale, CALID calendar, CALTYPE type, LPWSTR buffer, int size, DWORD* value);

constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
