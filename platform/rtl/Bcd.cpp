// Binary-coded decimals: exact decimal arithmetic on at most 64 digits.

#include "platform/rtl/Bcd.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

const TBcd NullBcd{};

namespace {

constexpr int MaxDigits = 64;
constexpr int MaxPlaces = 63;

// A decimal value while it is worked on: Mag holds the digits least significant first, with
// no high zeros (empty for zero); the value is Mag / 10^Scale.
struct TDec {
    bool Negative = false;
    std::vector<Byte> Mag;
    // Goes negative while a large double is parsed: 1e20 gives 15 digits with a scale of 14 - 20 =
    // -6. Fit writes the missing zeros out before packing.
    int Scale = 0;

    bool IsZero() const { return Mag.empty(); }
    int Length() const { return static_cast<int>(Mag.size()); }
    int IntegerDigits() const { return std::max(0, Length() - Scale); }
};

void Trim(std::vector<Byte>& mag) {
    while (!mag.empty() && mag.back() == 0) mag.pop_back();
}

// Both sides must be trimmed, since the longer one is taken as the larger before a digit is looked
// at. Equal lengths are compared from the top digit down.
int CompareMag(const std::vector<Byte>& a, const std::vector<Byte>& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

std::vector<Byte> AddMag(const std::vector<Byte>& a, const std::vector<Byte>& b) {
    std::vector<Byte> r;
    int carry = 0;
    // Runs one step past the longer number while a carry is left: 95 + 7 yields 2, 0 and then 1,
    // which is 102.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        int s = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
        r.push_back(static_cast<Byte>(s % 10));
        carry = s / 10;
    }
    Trim(r);
    return r;
}

// a - b for a >= b.
std::vector<Byte> SubMag(const std::vector<Byte>& a, const std::vector<Byte>& b) {
    std::vector<Byte> r(a);
    int borrow = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        int d = r[i] - borrow - (i < b.size() ? b[i] : 0);
        borrow = d < 0;
        r[i] = static_cast<Byte>(d + (borrow ? 10 : 0));
    }
    Trim(r);
    return r;
}

std::vector<Byte> MulMag(const std::vector<Byte>& a, const std::vector<Byte>& b) {
    if (a.empty() || b.empty()) return {};
    // Column sums are gathered first and carried afterwards. With operands of up to 64 digits a
    // column holds at most 64 * 81 = 5184, and the product has at most a.size() + b.size() digits,
    // so no carry is left after the last column.
    std::vector<int> acc(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) acc[i + j] += a[i] * b[j];
    std::vector<Byte> r(acc.size());
    int carry = 0;
    for (std::size_t i = 0; i < acc.size(); ++i) {
        int s = acc[i] + carry;
        r[i] = static_cast<Byte>(s % 10);
        carry = s / 10;
    }
    Trim(r);
    return r;
}

void ShiftUp(TDec& d, int places) {
    if (places <= 0) return;
    if (!d.IsZero()) d.Mag.insert(d.Mag.begin(), places, Byte(0));
    d.Scale += places;
}

// Drops the lowest `count` digits, rounding half away from zero.
void RoundOff(TDec& d, int count) {
    if (count <= 0) return;
    // The highest dropped digit decides. When count exceeds the length, that digit is a zero above
    // the number: 0.004 losing two places has one digit for a count of two, and becomes zero.
    bool up = count <= d.Length() && d.Mag[count - 1] >= 5;
    d.Mag.erase(d.Mag.begin(), d.Mag.begin() + std::min(count, d.Length()));
    d.Scale -= count;
    if (up) d.Mag = AddMag(d.Mag, {1});
    Trim(d.Mag);
}

// Drops trailing zeros after the decimal point.
void StripPlaces(TDec& d) {
    int n = 0;
    while (n < d.Scale && n < d.Length() && d.Mag[n] == 0) ++n;
    if (d.IsZero()) n = d.Scale;
    d.Mag.erase(d.Mag.begin(), d.Mag.begin() + std::min(n, d.Length()));
    d.Scale -= n;
}

[[noreturn]] void RaiseOverflow() {
    throw EBcdOverflowException(u"BCD overflow");
}

// Rounds places away until the value fits 64 digits and 63 places; false when the integer
// part alone is too long.
bool Fit(TDec& d) {
    // Rounding can carry into a new digit, which is why the length is checked in a loop: 65 nines
    // with 5 places lose one digit and become a 1 with 64 zeros, still 65 digits, so a second pass
    // drops another.
    if (d.Scale > MaxPlaces) RoundOff(d, d.Scale - MaxPlaces);
    while (d.Length() > MaxDigits && d.Scale > 0) RoundOff(d, std::min(d.Scale, d.Length() - MaxDigits));
    // Places cannot be negative in the packed form, so the zeros are written out and count against
    // the limit: 1e70 grows to 71 digits and does not fit.
    if (d.Scale < 0) ShiftUp(d, -d.Scale);
    return d.Length() <= MaxDigits && (d.Length() - d.Scale) <= MaxDigits;
}

// Writes exactly `precision` nibbles with `places` places; the value must already fit.
TBcd Emit(const TDec& d, int precision, int places) {
    TBcd bcd;
    bcd.Precision = static_cast<Byte>(precision);
    bcd.SignSpecialPlaces = static_cast<Byte>(places & 0x3F);
    if (d.Negative && !d.IsZero()) bcd.SignSpecialPlaces |= 0x80;
    // The digits are padded on both sides. For 1.5 at precision 6 and 3 places the shift is 2, so
    // k runs 3, 2, 1, 0, -1, -2 and the nibbles become 0 0 1 5 0 0, read as 001.500.
    int shift = places - d.Scale;  // >= 0
    for (int i = 0; i < precision; ++i) {
        // Nibble i (from the top) is digit (precision - 1 - i) from the bottom, after the shift.
        int k = precision - 1 - i - shift;
        Byte digit = k >= 0 && k < d.Length() ? d.Mag[k] : 0;
        bcd.Fraction[i / 2] |= static_cast<Byte>(i % 2 == 0 ? digit << 4 : digit);
    }
    return bcd;
}

TBcd Pack(TDec d) {
    if (!Fit(d)) RaiseOverflow();
    // Zeros right after the decimal point need nibbles too: 0.05 has one digit but two places, so
    // its precision is 2. Zero without places still takes one digit.
    int precision = std::max({d.Length(), d.Scale, 1});
    return Emit(d, precision, d.Scale);
}

// Malformed values are refused here, by length and by any nibble above 9, so the arithmetic can
// count on decimal digits. Zeros in front are trimmed, but the scale stays as stored: 1.50 keeps
// its 2 places.
TDec Unpack(const TBcd& bcd) {
    if (bcd.Precision > MaxDigits) throw EBcdException(u"Invalid BCD value");
    TDec d;
    d.Negative = (bcd.SignSpecialPlaces & 0x80) != 0;
    d.Scale = bcd.SignSpecialPlaces & 0x3F;
    d.Mag.resize(bcd.Precision);
    for (int i = 0; i < bcd.Precision; ++i) {
        Byte b = bcd.Fraction[i / 2];
        Byte digit = i % 2 == 0 ? b >> 4 : b & 0x0F;
        if (digit > 9) throw EBcdException(u"Invalid BCD value");
        d.Mag[bcd.Precision - 1 - i] = digit;
    }
    Trim(d.Mag);
    // A stored negative zero loses its sign, because CompareDec decides by sign first and would
    // put it below zero.
    if (d.IsZero()) d.Negative = false;
    return d;
}

// Brings both to the larger scale.
void Align(TDec& a, TDec& b) {
    if (a.Scale < b.Scale)
        ShiftUp(a, b.Scale - a.Scale);
    else
        ShiftUp(b, a.Scale - b.Scale);
}

int CompareDec(TDec a, TDec b) {
    if (a.Negative != b.Negative) return a.Negative ? -1 : 1;
    Align(a, b);
    int c = CompareMag(a.Mag, b.Mag);
    return a.Negative ? -c : c;
}

TDec AddDec(TDec a, TDec b) {
    Align(a, b);
    TDec r;
    r.Scale = a.Scale;
    if (a.Negative == b.Negative) {
        r.Mag = AddMag(a.Mag, b.Mag);
        r.Negative = a.Negative;
    } else if (CompareMag(a.Mag, b.Mag) >= 0) {
        r.Mag = SubMag(a.Mag, b.Mag);
        r.Negative = a.Negative;
    } else {
        // SubMag needs the larger magnitude first, and the result takes that one's sign: 1.5 + -2
        // aligns to 15 and 20, giving 5 at scale 1, so -0.5.
        r.Mag = SubMag(b.Mag, a.Mag);
        r.Negative = b.Negative;
    }
    if (r.IsZero()) r.Negative = false;
    return r;
}

bool ParseDec(const String& text, Char separator, TDec& d) {
    std::size_t i = 0, n = text.size();
    while (i < n && text[i] == u' ') ++i;
    while (n > i && text[n - 1] == u' ') --n;
    d = TDec();
    if (i < n && (text[i] == u'-' || text[i] == u'+')) d.Negative = text[i++] == u'-';
    std::vector<Byte> digits;  // most significant first
    bool point = false, any = false;
    for (; i < n; ++i) {
        Char c = text[i];
        if (c >= u'0' && c <= u'9') {
            any = true;
            // Leading zeros are skipped up to the point, but digits after it all stay because each
            // raises Scale: 007.05 leaves 7, 0, 5 with a scale of 2.
            if (!digits.empty() || c != u'0' || point) digits.push_back(static_cast<Byte>(c - u'0'));
            if (point) ++d.Scale;
        } else if (c == separator && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!any) return false;
    d.Mag.assign(digits.rbegin(), digits.rend());
    Trim(d.Mag);
    if (d.IsZero()) d.Negative = false;
    return true;
}

String DecToText(TDec d, Char separator) {
    StripPlaces(d);
    String s;
    if (d.Negative) s += u'-';
    int intDigits = d.IntegerDigits();
    if (intDigits == 0) s += u'0';
    for (int k = d.Length() - 1; k >= d.Scale; --k) s += static_cast<Char>(u'0' + d.Mag[k]);
    if (d.Scale > 0) {
        s += separator;
        // Places above the top digit print as zeros: 0.05 holds the one digit 5 at scale 2 and
        // prints 0 for k = 1, then 5.
        for (int k = d.Scale - 1; k >= 0; --k) s += static_cast<Char>(u'0' + (k < d.Length() ? d.Mag[k] : 0));
    }
    return s;
}

TDec FromInt64(Int64 value) {
    TDec d;
    d.Negative = value < 0;
    // Through unsigned so the most negative value has a magnitude.
    UInt64 m = d.Negative ? UInt64(0) - static_cast<UInt64>(value) : static_cast<UInt64>(value);
    while (m) {
        d.Mag.push_back(static_cast<Byte>(m % 10));
        m /= 10;
    }
    return d;
}

// The integer part, rounded or truncated; false when beyond the Int64 range.
bool ToInt64(TDec d, bool truncate, Int64& out) {
    if (truncate) {
        d.Mag.erase(d.Mag.begin(), d.Mag.begin() + std::min(d.Scale, d.Length()));
        d.Scale = 0;
    } else {
        RoundOff(d, d.Scale);
    }
    if (d.Scale < 0) ShiftUp(d, -d.Scale);
    // The largest 19-digit number, just under 10^19, still fits an unsigned 64-bit integer, so m
    // cannot wrap before it is compared with the limit. That limit is one higher for negatives.
    if (d.Length() > 19) return false;
    UInt64 m = 0;
    for (int k = d.Length() - 1; k >= 0; --k) m = m * 10 + d.Mag[k];
    UInt64 limit = d.Negative ? UInt64(INT64_MAX) + 1 : UInt64(INT64_MAX);
    if (m > limit) return false;
    out = d.Negative ? static_cast<Int64>(UInt64(0) - m) : static_cast<Int64>(m);
    return true;
}

}  // namespace

bool TryStrToBcd(const String& text, TBcd& bcd, const TFormatSettings& settings) {
    TDec d;
    // Fit is tried here so that a number too long answers false, where StrToBcd lets Pack raise
    // the overflow. On failure bcd is left as it was.
    if (!ParseDec(text, settings.DecimalSeparator, d) || !Fit(d)) return false;
    bcd = Pack(d);
    return true;
}

bool TryStrToBcd(const String& text, TBcd& bcd) {
    return TryStrToBcd(text, bcd, FormatSettings());
}

TBcd StrToBcd(const String& text, const TFormatSettings& settings) {
    TDec d;
    if (!ParseDec(text, settings.DecimalSeparator, d))
        throw EConvertError(u"'" + text + u"' is not a valid BCD value");
    return Pack(d);
}

TBcd StrToBcd(const String& text) {
    return StrToBcd(text, FormatSettings());
}

String BcdToStr(const TBcd& bcd, const TFormatSettings& settings) {
    return DecToText(Unpack(bcd), settings.DecimalSeparator);
}

String BcdToStr(const TBcd& bcd) {
    return BcdToStr(bcd, FormatSettings());
}

String BcdToStrF(const TBcd& bcd, TFloatFormat format, Integer precision, Integer digits,
                 const TFormatSettings& settings) {
    TDec d = Unpack(bcd);
    // The float formatter works on at most 19 significant digits; round to that first.
    constexpr int MaxTextDigits = 19;
    if (d.Length() > MaxTextDigits) RoundOff(d, d.Length() - MaxTextDigits);
    StripPlaces(d);
    TFloatRec rec;
    rec.Negative = d.Negative;
    if (!d.IsZero()) {
        int low = 0;
        while (d.Mag[low] == 0) ++low;  // Digits carry no trailing zeros
        for (int k = d.Length() - 1; k >= low; --k) rec.Digits += static_cast<char>('0' + d.Mag[k]);
        // The point's position counted from the first digit: 123.45 gives 5 - 2 = 3 and 0.05 gives
        // 1 - 2 = -1. A scale made negative by the rounding above still counts correctly: 25 whole
        // digits become 19 at scale -6, again 25.
        rec.Exponent = static_cast<SmallInt>(d.Length() - d.Scale);
    }
    return FloatToText(rec, format, precision, digits, settings);
}

String BcdToStrF(const TBcd& bcd, TFloatFormat format, Integer precision, Integer digits) {
    return BcdToStrF(bcd, format, precision, digits, FormatSettings());
}

TBcd IntegerToBcd(Integer value) {
    return Pack(FromInt64(value));
}

TBcd Int64ToBcd(Int64 value) {
    return Pack(FromInt64(value));
}

Int64 BcdToInt64(const TBcd& bcd, bool truncate) {
    Int64 v;
    if (!ToInt64(Unpack(bcd), truncate, v)) RaiseOverflow();
    return v;
}

Integer BcdToInteger(const TBcd& bcd, bool truncate) {
    Int64 v = BcdToInt64(bcd, truncate);
    if (v < INT32_MIN || v > INT32_MAX) RaiseOverflow();
    return static_cast<Integer>(v);
}

TBcd DoubleToBcd(Double value) {
    if (!std::isfinite(value)) {
        throw EConvertError(u"'" + Utf8ToString(std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF")) +
                            u"' is not a valid BCD value");
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);  // d.dddddddddddddde±x: 15 significant digits
    std::string text(buf);
    std::size_t e = text.find('e');
    int exponent = std::atoi(text.c_str() + e + 1);
    TDec d;
    d.Negative = text[0] == '-';
    std::string digits;
    for (std::size_t i = d.Negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    // digits = d0 d1 ... d14 means d0.d1...d14 × 10^exponent.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) d.Mag.push_back(static_cast<Byte>(*it - '0'));
    // 1234.5 prints as 1.23450000000000e+03: 15 digits and a scale of 14 - 3 = 11, which
    // StripPlaces brings down to 12345 at scale 1.
    d.Scale = static_cast<int>(digits.size()) - 1 - exponent;
    Trim(d.Mag);
    if (d.IsZero()) {
        d = TDec();
    } else {
        StripPlaces(d);
    }
    // 1e-300 rounds to zero here, as its digit lies beyond the 63 places; 1e64 needs 65 digits and
    // raises the overflow.
    return Pack(d);
}

void DoubleToBcd(Double value, TBcd& bcd) {
    bcd = DoubleToBcd(value);
}

Double BcdToDouble(const TBcd& bcd) {
    TDec d = Unpack(bcd);
    if (d.IsZero()) return 0.0;
    std::string text = d.Negative ? "-" : "";
    for (int k = d.Length() - 1; k >= 0; --k) text += static_cast<char>('0' + d.Mag[k]);
    // Writing whole digits and an exponent, such as -12345e-2, leaves out the decimal point, whose
    // character strtod takes from the C locale.
    text += "e" + std::to_string(-d.Scale);
    return std::strtod(text.c_str(), nullptr);
}

bool CurrToBCD(Currency value, TBcd& bcd, Integer precision, Integer decimals) {
    TDec d = FromInt64(value.Raw());
    d.Scale = 4;
    // Checked before the casts to Word, which would turn a negative number into a large positive
    // one.
    if (precision < 1 || precision > MaxDigits || decimals < 0 || decimals > precision) return false;
    TBcd exact = Pack(d);
    return NormalizeBcd(exact, bcd, static_cast<Word>(precision), static_cast<Word>(decimals));
}

bool BCDToCurr(const TBcd& bcd, Currency& value) {
    TDec d = Unpack(bcd);
    // To ten-thousandths, halves to even as every currency conversion rounds.
    if (d.Scale > 4) {
        int drop = d.Scale - 4;
        // Decide from the dropped digits: above half, below half, or exactly half.
        int cmp = 0;
        if (drop <= d.Length()) {
            int top = d.Mag[drop - 1];
            bool restZero = std::all_of(d.Mag.begin(), d.Mag.begin() + (drop - 1), [](Byte b) { return b == 0; });
            cmp = top > 5 || (top == 5 && !restZero) ? 1 : (top == 5 ? 0 : -1);
        } else {
            cmp = -1;
        }
        d.Mag.erase(d.Mag.begin(), d.Mag.begin() + std::min(drop, d.Length()));
        d.Scale = 4;
        bool odd = !d.Mag.empty() && d.Mag[0] % 2 == 1;
        // An exact half goes to the even neighbour: 0.00015 becomes 0.0002, and so does 0.00025.
        if (cmp > 0 || (cmp == 0 && odd)) d.Mag = AddMag(d.Mag, {1});
        Trim(d.Mag);
    } else {
        ShiftUp(d, 4 - d.Scale);
    }
    // With the scale cleared the digits read as a whole number of ten-thousandths, 12.5 as 125000,
    // which is the raw currency value.
    d.Scale = 0;
    Int64 raw;
    if (!ToInt64(d, true, raw)) return false;
    value = Currency::FromRaw(raw);
    return true;
}

Integer BcdCompare(const TBcd& a, const TBcd& b) {
    return CompareDec(Unpack(a), Unpack(b));
}

bool IsBcdNegative(const TBcd& bcd) {
    return Unpack(bcd).Negative;
}

Word BcdPrecision(const TBcd& bcd) {
    TDec d = Unpack(bcd);
    return static_cast<Word>(std::max(d.IntegerDigits() + d.Scale, 1));
}

Word BcdScale(const TBcd& bcd) {
    return bcd.SignSpecialPlaces & 0x3F;
}

bool NormalizeBcd(const TBcd& in, TBcd& out, Word precision, Word scale) {
    if (precision < 1 || precision > MaxDigits || scale > precision || scale > MaxPlaces) return false;
    TDec d = Unpack(in);
    if (d.Scale > scale)
        RoundOff(d, d.Scale - scale);
    else
        ShiftUp(d, scale - d.Scale);
    if (d.IsZero()) d.Negative = false;
    // Tested after the rounding, which can add a digit: 99.96 at precision 3 and scale 1 becomes
    // 100.0, four digits, and is refused with out untouched.
    if (d.Length() > precision) return false;
    out = Emit(d, precision, scale);
    return true;
}

void BcdAdd(const TBcd& a, const TBcd& b, TBcd& result) {
    result = Pack(AddDec(Unpack(a), Unpack(b)));
}

void BcdSubtract(const TBcd& a, const TBcd& b, TBcd& result) {
    TDec nb = Unpack(b);
    if (!nb.IsZero()) nb.Negative = !nb.Negative;
    result = Pack(AddDec(Unpack(a), nb));
}

void BcdMultiply(const TBcd& a, const TBcd& b, TBcd& result) {
    TDec x = Unpack(a), y = Unpack(b);
    TDec r;
    r.Mag = MulMag(x.Mag, y.Mag);
    // 1.5 * 0.25 is 15 * 25 = 375 at scale 1 + 2, or 0.375. The scales can sum to 126, which Pack
    // rounds back to at most 63.
    r.Scale = x.Scale + y.Scale;
    r.Negative = !r.IsZero() && x.Negative != y.Negative;
    result = Pack(r);
}

void BcdDivide(const TBcd& dividend, const TBcd& divisor, TBcd& result) {
    TDec x = Unpack(dividend), y = Unpack(divisor);
    if (y.IsZero()) throw EZeroDivide(u"Division by zero");
    TDec r;
    if (!x.IsZero()) {
        // Scale the dividend so the quotient carries two guard digits beyond the 63 places
        // that can be kept; Fit rounds them away.
        int targetScale = MaxPlaces + 2;
        int extra = targetScale - x.Scale + y.Scale;
        TDec n = x;
        if (extra > 0) ShiftUp(n, extra);
        // Long division, most significant digit first.
        std::vector<Byte> quotient, rem;
        for (int k = n.Length() - 1; k >= 0; --k) {
            // Brings down the next digit at the low end, which multiplies the remainder by ten. As
            // the remainder was below the divisor, at most nine subtractions follow. Trim matters
            // because CompareMag goes by length, and a zero brought down into an empty remainder
            // would count as a digit.
            rem.insert(rem.begin(), n.Mag[k]);
            Trim(rem);
            Byte q = 0;
            while (CompareMag(rem, y.Mag) >= 0) {
                rem = SubMag(rem, y.Mag);
                ++q;
            }
            quotient.push_back(q);
        }
        r.Mag.assign(quotient.rbegin(), quotient.rend());
        Trim(r.Mag);
        r.Scale = n.Scale - y.Scale;
        r.Negative = !r.IsZero() && x.Negative != y.Negative;
        // A long whole part gives up places: 10^10 / 3 has 10 whole digits and keeps 54 of the 63
        // places.
        if (!Fit(r)) RaiseOverflow();
        StripPlaces(r);
    }
    result = Pack(r);
}
