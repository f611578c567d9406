/*
 * Checks that GetTimeZoneInformation turns POSIX zone strings into Windows biases, the minutes to
 * add to local time to reach UTC.
 */
#include "platform/win/TimeZone.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

TEST(TimeZone, ZonesWithoutDaylightTime) {
    struct Case {
        const char* tz;
        LONG bias;
    };
    // Both notations count west of UTC as positive: 3:30 becomes 3 * 60 + 30 = 210, and -5:45
    // becomes -345.
    const Case cases[] = {{"<-0330>3:30", 210}, {"<+01>-1", -60}, {"UTC0", 0}, {"<+0545>-5:45", -345}};
    for (const Case& c : cases) {
        TZone zone(c.tz);
        TIME_ZONE_INFORMATION info;
        EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_UNKNOWN) << c.tz;
        EXPECT_EQ(info.Bias, c.bias) << c.tz;
        EXPECT_EQ(info.StandardBias, 0);
        EXPECT_EQ(info.DaylightBias, 0);
    }
}

TEST(TimeZone, ZoneWithDaylightTime) {
    // One of January and July is standard time, the other daylight time.
    TIME_ZONE_INFORMATION info;
    TZone seasons("<+01>-1<+02>,M3.5.0,M10.5.0/3");
    const DWORD now = GetTimeZoneInformation(&info);
    // The answer follows today's date, so either season is accepted.
    EXPECT_TRUE(now == TIME_ZONE_ID_STANDARD || now == TIME_ZONE_ID_DAYLIGHT);
    EXPECT_EQ(info.Bias, -60);
    EXPECT_EQ(info.DaylightBias, -60);
    EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

}  // namespace
