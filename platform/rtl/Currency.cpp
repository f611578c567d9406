#include "platform/rtl/Currency.h"

#include "platform/rtl/Exceptions.h"

#include <cmath>

namespace {

using Int128 = __int128;

// n / d rounded to the nearest integer, halves to even.
Int128 DivRoundHalfEven(Int128 n, Int128 d) {
    Int128 q = n / d;
    Int128 r = n % d;
    if (r == 0) return q;
    Int128 twice = 2 * (r < 0 ? -r : r);
    Int128 absD = d < 0 ? -d : d;
    bool negative = (n < 0) != (d < 0);
    if (twice > absD || (twice == absD && (q & 1) != 0)) q += negative ? -1 : 1;
    return q;
}

Int64 Checked(Int128 v) {
    if (v > INT64_MAX || v < INT64_MIN) throw EOverflow(u"Floating point overflow");
    return static_cast<Int64>(v);
}

}  // namespace

void Currency::RaiseOverflow() { throw EOverflow(u"Floating point overflow"); }

Currency::Currency(long long value) : raw_(Checked(Int128(value) * Scale)) {}

Currency::Currency(unsigned long long value) : raw_(Checked(Int128(value) * Scale)) {}

Currency::Currency(Extended value) {
    if (std::isnan(value)) throw EInvalidOp(u"Invalid floating point operation");
    // Scale in extended precision, then round to an integer in the default (to nearest,
    // halves to even) mode: the host's two steps, so 0.03125 gives 0.0312 and 0.09375 0.0938.
    // rint rounds as nearbyint does; it only may raise the inexact flag, which nobody reads,
    // and costs far less than nearbyint's saving and restoring the floating-point state.
    Extended scaled = std::rint(value * static_cast<Extended>(Scale));
    // 2^63 is exact in extended precision; anything at or beyond it does not fit.
    constexpr Extended Limit = 9223372036854775808.0L;
    if (!(scaled < Limit && scaled >= -Limit)) RaiseOverflow();
    raw_ = static_cast<Int64>(scaled);
}

Double Currency::ToDouble() const {
    // Below 2^53 the integer is exact in a double and the one division rounds correctly.
    if (raw_ > -(Int64(1) << 53) && raw_ < (Int64(1) << 53)) return static_cast<double>(raw_) / Scale;
    return static_cast<double>(ToExtended());
}

Extended Currency::ToExtended() const { return static_cast<Extended>(raw_) / Scale; }

Int64 Currency::Round() const { return static_cast<Int64>(DivRoundHalfEven(raw_, Scale)); }

Currency Currency::operator-() const { return FromRaw(Checked(-Int128(raw_))); }

Currency operator+(Currency a, Currency b) { return Currency::FromRaw(Checked(Int128(a.raw_) + b.raw_)); }

Currency operator-(Currency a, Currency b) { return Currency::FromRaw(Checked(Int128(a.raw_) - b.raw_)); }

Currency operator*(Currency a, Currency b) {
    // The exact product has eight decimals; it is cut back to four with one rounding.
    return Currency::FromRaw(Checked(DivRoundHalfEven(Int128(a.raw_) * b.raw_, Currency::Scale)));
}

Currency operator/(Currency a, Currency b) {
    if (b.raw_ == 0) {
        if (a.raw_ == 0) throw EInvalidOp(u"Invalid floating point operation");
        throw EZeroDivide(u"Floating point division by zero");
    }
    return Currency::FromRaw(Checked(DivRoundHalfEven(Int128(a.raw_) * Currency::Scale, b.raw_)));
}

Currency Currency::MulInt(Currency a, Int64 b) { return FromRaw(Checked(Int128(a.raw_) * b)); }

Currency Currency::DivInt(Currency a, Int64 b) {
    if (b == 0) {
        if (a.raw_ == 0) throw EInvalidOp(u"Invalid floating point operation");
        throw EZeroDivide(u"Floating point division by zero");
    }
    return FromRaw(Checked(DivRoundHalfEven(a.raw_, b)));
}
