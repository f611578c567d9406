#pragma once
// The host's 34-byte binary-coded decimal, as record buffers and variants carry it.
//
// Layout: Precision is the number of digit nibbles in use (0..64); SignSpecialPlaces holds the
// sign in bit 7 and the number of digits after the decimal point in bits 0..5; Fraction holds
// the digits as nibbles, most significant first (the high nibble of Fraction[0] is digit 0).
// The value is the Precision digits read as an integer, divided by 10^places. A precision of 0
// is zero (NullBcd).
//
// Records produced here are canonical: no leading zero digits beyond those needed to reach the
// places (0.05 is precision 2, places 2, digits 0 and 5; zero is precision 1, digit 0), never
// a negative zero, and Precision >= places. Records read from outside are checked: a precision above 64 or a nibble
// above 9 raises EBcdException "Invalid BCD value".
//
// Results with more than 64 digits or more than 63 places are rounded, halves away from zero,
// to fit; an integer part of more than 64 digits raises EBcdOverflowException "BCD overflow".

#include "platform/rtl/Currency.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Types.h"

#include <array>

struct TBcd {
    Byte Precision = 0;
    Byte SignSpecialPlaces = 0;
    std::array<Byte, 32> Fraction{};
};
static_assert(sizeof(TBcd) == 34, "TBcd is stored in record buffers byte for byte");

extern const TBcd NullBcd;

// Text: optional blanks, sign, digits with at most one decimal separator (the settings' one),
// blanks. At least one digit. Malformed text raises EConvertError "'%s' is not a valid BCD value".
bool TryStrToBcd(const String& text, TBcd& bcd);
bool TryStrToBcd(const String& text, TBcd& bcd, const TFormatSettings& settings);
TBcd StrToBcd(const String& text);
TBcd StrToBcd(const String& text, const TFormatSettings& settings);
// Shortest text: no trailing zeros after the separator, "0" before it when there is no
// integer part, "-" for negative values.
String BcdToStr(const TBcd& bcd);
String BcdToStr(const TBcd& bcd, const TFormatSettings& settings);
// The host's float formats on the exact value; precision is clamped to 1..19 as for currency.
String BcdToStrF(const TBcd& bcd, TFloatFormat format, Integer precision, Integer digits);
String BcdToStrF(const TBcd& bcd, TFloatFormat format, Integer precision, Integer digits,
                 const TFormatSettings& settings);

TBcd IntegerToBcd(Integer value);
TBcd Int64ToBcd(Int64 value);
// The fraction is dropped with truncate, else rounded half away from zero. A value outside
// the target's range raises EBcdOverflowException.
Integer BcdToInteger(const TBcd& bcd, bool truncate = false);
Int64 BcdToInt64(const TBcd& bcd, bool truncate = false);

// Through the shortest text of 15 significant digits, as the host does, so 0.1 is exactly
// 0.1. Infinities and NaN raise EConvertError; magnitudes of 1e64 and more overflow.
TBcd DoubleToBcd(Double value);
void DoubleToBcd(Double value, TBcd& bcd);
// The nearest double.
Double BcdToDouble(const TBcd& bcd);

// Exact; precision and decimals give the shape of the result as NormalizeBcd does. False
// when it does not fit.
bool CurrToBCD(Currency value, TBcd& bcd, Integer precision = 32, Integer decimals = 4);
// Rounds to four decimals, halves to even like every currency conversion; false when out of range.
bool BCDToCurr(const TBcd& bcd, Currency& value);

// -1, 0 or 1.
Integer BcdCompare(const TBcd& a, const TBcd& b);
bool IsBcdNegative(const TBcd& bcd);
// Digits of the value from the first significant integer digit to the last place kept.
Word BcdPrecision(const TBcd& bcd);
// Digits after the decimal point as stored.
Word BcdScale(const TBcd& bcd);

// Gives out exactly `precision` digits with `scale` places, rounding extra places half away
// from zero. False (out unchanged) when the integer part needs more than precision - scale
// digits or the shape is impossible (precision 1..64, scale 0..min(precision, 63)).
bool NormalizeBcd(const TBcd& in, TBcd& out, Word precision, Word scale);

void BcdAdd(const TBcd& a, const TBcd& b, TBcd& result);
void BcdSubtract(const TBcd& a, const TBcd& b, TBcd& result);
void BcdMultiply(const TBcd& a, const TBcd& b, TBcd& result);
// Division by zero raises EZeroDivide "Division by zero". The quotient keeps as many places
// as fit, trailing zeros dropped.
void BcdDivide(const TBcd& dividend, const TBcd& divisor, TBcd& result);
