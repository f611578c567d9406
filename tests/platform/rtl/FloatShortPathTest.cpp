// FloatToStrF and FloatToDecimal work the digits of ordinary doubles out in integers and write
// their text directly; every such shortcut must give exactly what the general algorithm
// (printf digits, the record, FloatToText) gives. Edge values first, then a seeded random sweep.
#include "platform/rtl/FloatFormat.h"

#include "tests/platform/rtl/FormatTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace {

struct TTextCase {
    TFloatFormat format;
    Integer precision;
    Integer digits;
};

// The forms the fields use (general at 15, fixed and currency at 2 decimals) and the corners
// of the ranges: one digit, eighteen, exponent padding, many decimals.
const TTextCase TextCases[] = {
    {ffGeneral, 15, 0}, {ffGeneral, 1, 0},  {ffGeneral, 2, 3},  {ffGeneral, 7, 4},  {ffGeneral, 18, 0},
    {ffGeneral, 17, 2}, {ffFixed, 15, 2},   {ffFixed, 15, 0},   {ffFixed, 3, 4},    {ffFixed, 18, 18},
    {ffFixed, 6, 9},    {ffNumber, 15, 2},  {ffNumber, 18, 0},  {ffNumber, 4, 1},   {ffCurrency, 15, 2},
    {ffCurrency, 15, 0}, {ffCurrency, 2, 5}, {ffExponent, 15, 2}, {ffFixed, 15, -3}, {ffGeneral, 0, 9},
    {ffGeneral, 40, 0}, {ffFixed, 15, 40},
};

const struct {
    Integer precision;
    Integer decimals;
} DecimalCases[] = {{18, 9999}, {15, 9999}, {1, 9999}, {15, 2}, {18, 0}, {7, -2}, {3, 5}, {18, 18}};

TFormatSettings NoSeparatorLongCurrency() {
    TFormatSettings s = En;
    s.ThousandSeparator = 0;
    s.CurrencyString = u"EUR ";
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 14;
    return s;
}

std::string Describe(Extended value, const TTextCase& c) {
    std::ostringstream out;
    out.precision(21);
    out << static_cast<double>(value) << " format " << int(c.format) << " precision " << c.precision << " digits "
        << c.digits;
    return out.str();
}

const TFormatSettings& PlainSettings() {
    static const TFormatSettings plain = NoSeparatorLongCurrency();
    return plain;
}

// One form of one value, through both FloatToStrF forms; counts mismatches and reports the
// first few only, so a fault does not drown the log.
void ExpectSameText(Extended value, const TTextCase& c, const TFormatSettings& s, int& failures) {
    const String expected = FloatFormatGeneral::FloatToStrF(value, c.format, c.precision, c.digits, s);
    String reused = u"left over from an earlier value";
    FloatToStrF(reused, value, c.format, c.precision, c.digits, s);
    if (reused != expected && ++failures <= 10)
        ADD_FAILURE() << Describe(value, c) << ": " << U8(reused) << " != " << U8(expected);
    const String fresh = FloatToStrF(value, c.format, c.precision, c.digits, s);
    if (fresh != expected && ++failures <= 10)
        ADD_FAILURE() << Describe(value, c) << " (returned): " << U8(fresh) << " != " << U8(expected);
}

void ExpectSameDecimal(Extended value, Integer precision, Integer decimals, int& failures) {
    TFloatRec fast, general;
    FloatToDecimal(fast, value, precision, decimals);
    FloatFormatGeneral::FloatToDecimal(general, value, precision, decimals);
    if ((fast.Digits != general.Digits || fast.Exponent != general.Exponent || fast.Negative != general.Negative) &&
        ++failures <= 10)
        ADD_FAILURE() << "FloatToDecimal " << static_cast<double>(value) << " precision " << precision << " decimals "
                      << decimals << ": " << fast.Digits << "e" << fast.Exponent << " != " << general.Digits << "e"
                      << general.Exponent;
}

// Every form of one value.
void ExpectSameAsGeneral(Extended value, int& failures) {
    const TFormatSettings* settings[] = {&En, &Es, &PlainSettings()};
    for (const TTextCase& c : TextCases)
        for (const TFormatSettings* s : settings) ExpectSameText(value, c, *s, failures);
    const String general15 = FloatFormatGeneral::FloatToStrF(value, ffGeneral, 15, 0, En);
    if (FloatToStr(value, En) != general15 && ++failures <= 10)
        ADD_FAILURE() << "FloatToStr " << static_cast<double>(value) << ": " << U8(FloatToStr(value, En));
    for (const auto& c : DecimalCases) ExpectSameDecimal(value, c.precision, c.decimals, failures);
}

double Next(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }
double Prior(double v) { return std::nextafter(v, -std::numeric_limits<double>::infinity()); }

TEST(FloatShortPathTest, EdgeValuesMatchTheGeneralAlgorithm) {
    std::vector<Extended> values = {
        0.0, -0.0, 1e15, 1e14, 999999999999999.0, 1e-5, 1.5e-5, 0.0001, 0.1 + 0.2, 0.1, 0.3, 2.0 / 3.0,
        1.005, 0.125, -0.125, 2.5, 0.5, 1.5, 0.05, 0.95, 9.5, 99.5, 999.995, -999.995, 1234.5678, 12500.25,
        123.45, 1e17, 1e18, 999999999999999999.0, 123456789012345678.0, 9007199254740991.0,
        9007199254740992.0, 9007199254740993.0, 4503599627370495.5, 0.00390625, 0.001953125,
        9.999999999999999e17, 0.00001, 0.000099999, 9.9999e-5, 1e-4, 5e-324, 2.2250738585072014e-308,
        1.7976931348623157e308, 1e300, 1e-300, 12345678.9, 0.999999999999999, 0.9999999999999999,
        99999.99999999999, 0.45, 0.55, 1.45, 2.675, 1e16, 1.234567890123456e16, 5e17, 2.0e18,
        std::ldexp(1.0, 63), std::ldexp(1.0, 62), std::ldexp(1.0, 60), std::ldexp(1.0, -17),
        // Values long double holds but double does not: always the general path.
        0.1L, 1.0L / 3.0L, 1e15L + 0.5L, 1e-4000L,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    // Neighbours of powers of ten and of halves at every scale the shortcut covers: where the
    // digit count changes and where rounding ties sit.
    for (int k = -6; k <= 19; ++k) {
        const double p = std::pow(10.0, k);
        for (double v : {p, Next(p), Prior(p), 5 * p, Next(5 * p), Prior(5 * p), 0.5 * p, 1.5 * p, 9.5 * p})
            values.push_back(v);
    }
    int failures = 0;
    for (Extended v : values) {
        ExpectSameAsGeneral(v, failures);
        ExpectSameAsGeneral(-v, failures);
    }
    EXPECT_EQ(failures, 0);
    // And the text those paths give is the host's, for the cases the fields write.
    EXPECT_EQ(FloatToStrF(12500.25, ffGeneral, 15, 0, Es), u"12500,25");
    EXPECT_EQ(FloatToStrF(0.1 + 0.2, ffGeneral, 15, 0, En), u"0.3");
    EXPECT_EQ(FloatToStrF(-0.0, ffFixed, 15, 2, En), u"0.00");
    EXPECT_EQ(FloatToStrF(-1234567.891, ffCurrency, 15, 2, Es), u"-1.234.567,89 €");
    EXPECT_EQ(FloatToStrF(1e16, ffGeneral, 15, 0, En), u"1E16");
}

// Random doubles of every kind the shortcut meets: raw bit patterns over the whole range, short
// decimals (cents, thousandths) as a field holds them, and values a hair from a rounding tie.
TEST(FloatShortPathTest, RandomValuesMatchTheGeneralAlgorithm) {
    std::mt19937_64 random(20261213);
    std::uniform_int_distribution<int> scale(-7, 19);
    std::uniform_int_distribution<int> decimals(0, 6);
    std::uniform_int_distribution<long long> whole(0, 999999999999LL);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::uniform_int_distribution<std::size_t> textCase(0, std::size(TextCases) - 1);
    std::uniform_int_distribution<std::size_t> decimalCase(0, std::size(DecimalCases) - 1);
    const TFormatSettings* settings[] = {&En, &Es, &PlainSettings()};
    int failures = 0;
    auto check = [&](double v) {
        const Extended value = random() & 1 ? -v : v;
        for (int k = 0; k < 2; ++k) ExpectSameText(value, TextCases[textCase(random)], *settings[random() % 3], failures);
        // The fields' own form every time.
        ExpectSameText(value, TextCases[0], En, failures);
        const auto& d = DecimalCases[decimalCase(random)];
        ExpectSameDecimal(value, d.precision, d.decimals, failures);
    };
    for (int i = 0; i < 10000; ++i) {
        check(std::bit_cast<double>(random()));
        check(static_cast<double>(whole(random)) / std::pow(10.0, decimals(random)));
        check(unit(random) * std::pow(10.0, scale(random)));
        // n + 1/2 at a random decimal position, and its neighbours.
        const double tie = (static_cast<double>(whole(random) % 100000) + 0.5) / std::pow(10.0, decimals(random));
        check(tie);
        check(Next(tie));
        check(Prior(tie));
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
