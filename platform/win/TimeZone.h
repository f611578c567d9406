#pragma once
// The system's time-zone information in its Windows form, read from the C library's zone
// (TZ or the system's local time).

#include "platform/win/Locale.h"
#include "platform/win/WinTypes.h"

constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;   // the zone has no daylight time
constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;

// Biases are minutes to add to local time to get UTC (west of UTC positive).
struct TIME_ZONE_INFORMATION {
    LONG Bias = 0;
    Char StandardName[32] = {};
    SYSTEMTIME StandardDate = {};
    LONG StandardBias = 0;
    Char DaylightName[32] = {};
    SYSTEMTIME DaylightDate = {};
    LONG DaylightBias = 0;
};

// Fills info and answers which of its parts is in force now; TIME_ZONE_ID_INVALID for a null
// pointer. The names and transition dates are left empty.
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* info);
