#pragma once

// The safety net of every wait in the tests (see AwaitCondition.h): how long a wait may take
// before it counts as a hang. Far above what the slowest, most loaded machine needs, since a
// wait ends as soon as what it waits for happens; below the test runner's own limit for an
// executable, so the hang message gets out. QV_TEST_HANG_SECONDS overrides it.
//
// Kept apart from AwaitCondition.h, without GoogleTest, for helpers that fuzz targets share.

#include <chrono>
#include <cstdlib>

namespace qv::test {

inline std::chrono::milliseconds HangLimit() {
    if (const char* text = std::getenv("QV_TEST_HANG_SECONDS")) {
        const long seconds = std::strtol(text, nullptr, 10);
        if (seconds > 0) return std::chrono::seconds(seconds);
    }
    return std::chrono::minutes(2);
}

// The same, for calls that take milliseconds as an int (poll and friends).
inline int HangLimitMs() { return int(HangLimit().count()); }

}  // namespace qv::test
