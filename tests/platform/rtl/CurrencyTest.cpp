/*
 * Checks a fixed-point amount held as a 64-bit integer counting ten-thousandths, so 1.5 has the
 * raw value 15000. Most expectations are on the raw value, which shows rounding that a double
 * could hide. Conversions and arithmetic round to the nearest unit with halves going to the even
 * one, and a result outside the 64-bit range raises an error instead of wrapping.
 */
#include "platform/rtl/Currency.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The value is scaled by 10000 and then rounded: 0.03125 becomes 312.5 and gives 312, while
// 0.09375 becomes 937.5 and gives 938. Negative values mirror the positive ones.
TEST(CurrencyTest, FromDoubleRoundsHalvesToEven) {
    // Each input is exact in binary, so the scaled value is a true half or not.
    struct Case {
        double value;
        Int64 raw;
    } cases[] = {
        {0.03125, 312},          // 312.5 → even below
        {0.09375, 938},          // 937.5 → even above
        {-0.03125, -312},
        {-0.09375, -938},
        {0.00015, 1},            // 1.49999… in binary: down
        {1.5, 15000},
        {0.0, 0},
        {-0.0, 0},
        {1234.5678, 12345678},
        {0.1 + 0.2, 3000},       // binary noise removed at the fourth decimal
        {922337203685477.0, 9223372036854770000},
    };
    for (const Case& c : cases) EXPECT_EQ(Currency(c.value).Raw(), c.raw) << c.value;
}

// The raw limit is 9223372036854775807, so 922337203685477 is the largest whole amount that fits;
// one more would need 9223372036854780000. Infinity counts as overflow, but NaN has no size to
// compare and raises EInvalidOp.
TEST(CurrencyTest, RangeIsCheckedOnEveryConversion) {
    EXPECT_EQ(Currency::MaxValue().Raw(), INT64_MAX);
    EXPECT_EQ(Currency(922337203685477LL).Raw(), 9223372036854770000);
    EXPECT_EQ(Currency(-922337203685477LL).Raw(), -9223372036854770000);
    EXPECT_THROW(Currency(922337203685478LL), EOverflow);
    EXPECT_THROW(Currency(-922337203685478LL), EOverflow);
    EXPECT_THROW(Currency(18446744073709551615ULL), EOverflow);
    EXPECT_THROW(Currency(1e15), EOverflow);
    EXPECT_THROW(Currency(-1e15), EOverflow);
    EXPECT_THROW(Currency{std::numeric_limits<double>::infinity()}, EOverflow);
    EXPECT_THROW(Currency(std::nan("")), EInvalidOp);
    try {
        Currency(1e300);
        FAIL();
    } catch (const EOverflow& e) {
        EXPECT_EQ(e.Message(), u"Floating point overflow");
    }
}

TEST(CurrencyTest, ToDoubleAndIntegers) {
    EXPECT_EQ(Currency::FromRaw(12345).ToDouble(), 1.2345);
    EXPECT_EQ(Currency::FromRaw(-5).ToDouble(), -0.0005);
    EXPECT_EQ(static_cast<double>(Currency(42)), 42.0);
    // Doubles of this size are 0.125 apart, so the four decimals do not survive. The check is that
    // the conversion gives the double nearest to the exact amount.
    EXPECT_EQ(Currency::MaxValue().ToDouble(), 922337203685477.5807);
    // Trunc drops the fraction toward zero, and Round takes halves to the even integer: 2.5 gives
    // 2, 3.5 gives 4, but 2.5001 gives 3. The lowest raw value rounds to -922337203685478, which
    // fits an Int64 though no longer a Currency.
    struct Case {
        Int64 raw;
        Int64 trunc;
        Int64 round;
    } cases[] = {
        {25000, 2, 2},   {35000, 3, 4},   {-25000, -2, -2}, {-35000, -3, -4},
        {25001, 2, 3},   {-24999, -2, -2}, {9999, 0, 1},    {INT64_MIN, -922337203685477, -922337203685478},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Currency::FromRaw(c.raw).Trunc(), c.trunc) << c.raw;
        EXPECT_EQ(Currency::FromRaw(c.raw).Round(), c.round) << c.raw;
    }
}

// An integer factor multiplies the raw value directly. Turning 1000000000000000000 into a Currency
// first would overflow, although its product with the smallest unit fits.
TEST(CurrencyTest, ArithmeticRoundsOnceToFourDecimals) {
    Currency a = Currency::FromRaw(15000);  // 1.5
    EXPECT_EQ((a + Currency(2)).Raw(), 35000);
    EXPECT_EQ((a - 2).Raw(), -5000);
    EXPECT_EQ((a * a).Raw(), 22500);
    EXPECT_EQ((a * 3).Raw(), 45000);
    EXPECT_EQ((3 * a).Raw(), 45000);
    EXPECT_EQ((-a).Raw(), -15000);
    // 0.0001 × 0.5 = 0.00005: half of the last unit, to even (0).
    EXPECT_EQ((Currency::FromRaw(1) * Currency(0.5)).Raw(), 0);
    EXPECT_EQ((Currency::FromRaw(3) * Currency(0.5)).Raw(), 2);  // 0.00015 → 0.0002
    EXPECT_EQ((Currency(1) / Currency(3)).Raw(), 3333);
    EXPECT_EQ((Currency(2) / 3).Raw(), 6667);
    EXPECT_EQ((Currency(-2) / 3).Raw(), -6667);
    EXPECT_EQ((Currency::FromRaw(5) / 2).Raw(), 2);   // 2.5 units → even
    EXPECT_EQ((Currency::FromRaw(7) / 2).Raw(), 4);   // 3.5 units → even
    // A large factor is fine as long as the result fits.
    EXPECT_EQ((Currency::FromRaw(1) * 1000000000000000000LL).Raw(), 1000000000000000000LL);
    // A floating-point operand keeps floating-point arithmetic.
    EXPECT_DOUBLE_EQ(static_cast<double>(Currency(1) * (1.0 / 3.0)), 1.0 / 3.0);
    // Each 0.1 is stored as exactly 1000 units, so ten of them make 10000. The same sum in doubles
    // falls just short of 1.
    Currency sum;
    for (int i = 0; i < 10; ++i) sum += Currency(0.1);
    EXPECT_EQ(sum, Currency(1));
}

TEST(CurrencyTest, ArithmeticErrors) {
    EXPECT_THROW(Currency::MaxValue() + Currency::FromRaw(1), EOverflow);
    EXPECT_THROW(Currency::MinValue() - Currency::FromRaw(1), EOverflow);
    // The range reaches one unit further below zero than above, so the lowest value has no
    // positive counterpart.
    EXPECT_THROW(-Currency::MinValue(), EOverflow);
    EXPECT_THROW(Currency(100000000) * Currency(100000000), EOverflow);
    EXPECT_THROW(Currency::MaxValue() * 2, EOverflow);
    EXPECT_THROW(Currency(1) / Currency(0), EZeroDivide);
    EXPECT_THROW(Currency(1) / 0, EZeroDivide);
    // Zero divided by zero is an invalid operation, and a nonzero amount divided by zero is a zero
    // divide, the same distinction floating point makes.
    EXPECT_THROW(Currency(0) / Currency(0), EInvalidOp);
    // The factor is the largest unsigned 64-bit value. Read as signed it would be -1 and give a
    // plausible result instead of the overflow.
    EXPECT_THROW(Currency::FromRaw(1) * 18446744073709551615ULL, EOverflow);
}

TEST(CurrencyTest, Comparison) {
    EXPECT_LT(Currency(-1), Currency(0.5));
    EXPECT_GT(Currency::FromRaw(1), Currency(0));
    EXPECT_EQ(Currency(2.5), Currency::FromRaw(25000));
    EXPECT_NE(Currency(2.5), Currency(2));
    EXPECT_TRUE(Currency(3) >= 3);
}

}  // namespace
