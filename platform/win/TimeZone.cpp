/*
 * Clears the caller's structure, copies the local zone's biases into it and picks the answer;
 * without daylight time, DaylightBias stays zero.
 */
#include "platform/win/TimeZone.h"

#include "platform/rtl/Files.h"

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* info) {
    if (!info)
        return TIME_ZONE_ID_INVALID;
    const TLocalTimeZone zone = GetLocalTimeZone();
    *info = TIME_ZONE_INFORMATION{};
    info->Bias = zone.Bias;
    info->StandardBias = 0;
    if (!zone.HasDaylight)
        return TIME_ZONE_ID_UNKNOWN;
    info->DaylightBias = zone.DaylightBias;
    return zone.DaylightNow ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}
