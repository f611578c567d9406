// Floats stored into a field with a scale are rounded arithmetically; the stored bits must be
// those of the text route (fixed notation with 18 significant digits, read back).
#include "RecordTestSupport.h"

#include "platform/rtl/FloatFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

Double ThroughText(Double value, Word scale) {
    return static_cast<Double>(StrToFloat(FloatToStrF(value, ffFixed, 18, scale)));
}

UInt64 Bits(Double d) {
    UInt64 b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

class ScaledFloats : public ::testing::Test {
protected:
    Double Stored(Double value, Word scale) {
        if (!data || data->Fields().Items(0)->Scale() != scale) data = MakeData({{u"F", dcFloat, 8, 0, scale}});
        TRecBuf rec(*data);
        data->PutField(1, rec, &value);
        Double out = 0;
        bool blank = false;
        data->GetField(1, rec, &out, blank);
        return out;
    }
    void ExpectAsText(Double value, Word scale) {
        const Double expected = ThroughText(value, scale);
        ASSERT_EQ(Bits(Stored(value, scale)), Bits(expected)) << value << " scale " << scale;
    }
    std::unique_ptr<TMemData> data;
};

// Halves as written in decimal (most are just below or above in binary), values one ulp on
// either side of them, carries into a new digit, signs and zeros, tiny and large values.
TEST_F(ScaledFloats, RoundingBoundariesMatchTheTextRoute) {
    const Double values[] = {2.345,   2.335,   1.005,    1.015,      0.125,   0.375,     2.5,      0.5,
                             9.995,   99.995,  0.045,    123456.785, 1.45,    -2.345,    -0.5,     -0.004,
                             0.0,     -0.0,    9.9999,   999999.995, 1e-20,   4.35,      8.345,    1e14 + 0.5,
                             5e-324,  1e15,    123456789012.345, 0.285, 1.0000000000000002, 2.675, 1.1e-5, 7.5e-3};
    for (Word scale = 1; scale <= 19; ++scale)
        for (Double v : values)
            for (Double w : {v, std::nextafter(v, 1e300), std::nextafter(v, -1e300)}) ExpectAsText(w, scale);
}

TEST_F(ScaledFloats, RandomValuesMatchTheTextRoute) {
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-8, 16);
    for (Word scale : {1, 2, 3, 4, 6, 9}) {
        for (int i = 0; i < 3000; ++i) {
            const Double v = mantissa(rng) * std::pow(10.0, exponent(rng));
            ExpectAsText(v, scale);
            // Decimal halves at the scale, the likeliest ties.
            const Double half = (std::floor(v * std::pow(10.0, scale)) + 0.5) / std::pow(10.0, scale);
            ExpectAsText(half, scale);
        }
    }
}

TEST_F(ScaledFloats, NonFiniteValuesBehaveAsThroughText) {
    for (Double v : {std::numeric_limits<Double>::infinity(), -std::numeric_limits<Double>::infinity(),
                     std::numeric_limits<Double>::quiet_NaN()}) {
        bool textFails = false, storeFails = false;
        Double expected = 0, stored = 0;
        try {
            expected = ThroughText(v, 2);
        } catch (const Exception&) {
            textFails = true;
        }
        try {
            stored = Stored(v, 2);
        } catch (const Exception&) {
            storeFails = true;
        }
        EXPECT_EQ(storeFails, textFails);
        if (!textFails && !storeFails) {
            EXPECT_EQ(std::isnan(stored), std::isnan(expected));
            if (!std::isnan(expected)) {
                EXPECT_EQ(stored, expected);
            }
        }
    }
}

}  // namespace
