#pragma once
// The host's fixed-point money type: a signed 64-bit integer holding the value times 10,000
// (four implied decimals), range -922337203685477.5808 to 922337203685477.5807.
//
// Rounding: every conversion or operation whose exact result needs more than four decimals
// rounds half to even, as the host's floating-point unit does when it stores the scaled
// value as an integer in its default rounding mode; the grid footers and aggregates rely on
// that rule. Conversions from double scale in extended precision before rounding, the same
// two steps the host takes. A result outside the range raises EOverflow ("Floating point
// overflow"); NaN raises EInvalidOp; division by zero raises EZeroDivide. Text conversions
// live in FloatFormat.h (CurrToStr, StrToCurr, FormatCurr).

#include "platform/rtl/Types.h"

#include <compare>
#include <concepts>

class Currency {
public:
    static constexpr Int64 Scale = 10000;

    constexpr Currency() = default;
    // Integers are exact; only their range is checked.
    Currency(int value) : Currency(static_cast<Int64>(value)) {}
    Currency(long value) : Currency(static_cast<long long>(value)) {}
    Currency(long long value);
    Currency(unsigned value) : Currency(static_cast<long long>(value)) {}
    Currency(unsigned long value) : Currency(static_cast<unsigned long long>(value)) {}
    Currency(unsigned long long value);
    Currency(double value) : Currency(static_cast<Extended>(value)) {}
    Currency(Extended value);

    // The stored integer (value × 10,000), as streams and record buffers carry it.
    static constexpr Currency FromRaw(Int64 raw) {
        Currency c;
        c.raw_ = raw;
        return c;
    }
    constexpr Int64 Raw() const { return raw_; }

    static constexpr Currency MaxValue() { return FromRaw(INT64_MAX); }
    static constexpr Currency MinValue() { return FromRaw(INT64_MIN); }

    Double ToDouble() const;
    Extended ToExtended() const;
    explicit operator double() const { return ToDouble(); }
    // The integer part, toward zero.
    constexpr Int64 Trunc() const { return raw_ / Scale; }
    // The nearest integer, halves to even.
    Int64 Round() const;

    Currency operator-() const;
    Currency operator+() const { return *this; }
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    Currency& operator*=(Currency o) { return *this = *this * o; }
    Currency& operator/=(Currency o) { return *this = *this / o; }

    friend Currency operator+(Currency a, Currency b);
    friend Currency operator-(Currency a, Currency b);
    friend Currency operator*(Currency a, Currency b);
    friend Currency operator/(Currency a, Currency b);

    // Mixed with a floating-point operand the arithmetic is floating point, as in the host,
    // so a factor such as 1/3 is not first cut to four decimals.
    friend Extended operator+(Currency a, double b) { return a.ToExtended() + b; }
    friend Extended operator+(double a, Currency b) { return a + b.ToExtended(); }
    friend Extended operator-(Currency a, double b) { return a.ToExtended() - b; }
    friend Extended operator-(double a, Currency b) { return a - b.ToExtended(); }
    friend Extended operator*(Currency a, double b) { return a.ToExtended() * b; }
    friend Extended operator*(double a, Currency b) { return a * b.ToExtended(); }
    friend Extended operator/(Currency a, double b) { return a.ToExtended() / b; }
    friend Extended operator/(double a, Currency b) { return a / b.ToExtended(); }

    // Integer operands stay in fixed point.
    template <std::integral I>
    friend Currency operator+(Currency a, I b) { return a + Currency(b); }
    template <std::integral I>
    friend Currency operator+(I a, Currency b) { return Currency(a) + b; }
    template <std::integral I>
    friend Currency operator-(Currency a, I b) { return a - Currency(b); }
    template <std::integral I>
    friend Currency operator-(I a, Currency b) { return Currency(a) - b; }
    template <std::integral I>
    friend Currency operator*(Currency a, I b) { return MulInt(a, IntOperand(b)); }
    template <std::integral I>
    friend Currency operator*(I a, Currency b) { return MulInt(b, IntOperand(a)); }
    template <std::integral I>
    friend Currency operator/(Currency a, I b) { return DivInt(a, IntOperand(b)); }
    template <std::integral I>
    friend Currency operator/(I a, Currency b) { return Currency(a) / b; }

    friend constexpr bool operator==(Currency a, Currency b) { return a.raw_ == b.raw_; }
    friend constexpr std::strong_ordering operator<=>(Currency a, Currency b) { return a.raw_ <=> b.raw_; }

private:
    // A factor or divisor need not itself fit the currency range, only the result.
    template <std::integral I>
    static Int64 IntOperand(I v) {
        if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(Int64)) {
            if (v > static_cast<I>(INT64_MAX)) RaiseOverflow();
        }
        return static_cast<Int64>(v);
    }
    static Currency MulInt(Currency a, Int64 b);
    static Currency DivInt(Currency a, Int64 b);
    [[noreturn]] static void RaiseOverflow();

    Int64 raw_ = 0;
};
