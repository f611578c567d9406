// MulDiv: the one scaling helper every library uses for sizes and colours.
#include "platform/win/WinTypes.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(WinTypes, MulDivRoundsHalfAwayFromZeroAndFlagsImpossibleResults) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {10, 3, 4, 8},              // 7.5 -> 8
        {-10, 3, 4, -8},            // -7.5 -> -8
        {10, -3, -4, 8},            // both signs negative
        {5, 1, 3, 2},               // 1.67 -> 2
        {4, 1, 3, 1},               // 1.33 -> 1
        {kMax, kMax, kMax, kMax},   // the product needs 64 bits
        {kMax, 2, 1, -1},           // overflow
        {kMin, 1, 1, kMin},         // the lowest value still fits
        {kMin, -1, 1, -1},          // its negation does not
        {7, 3, 0, -1},              // zero divisor
        {0, 0, 0, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

}  // namespace
