/*
 * Turns Extended and Currency values into text and reads text back, with decimal digits as the
 * meeting point. On the way out a value becomes a TFloatRec, a digit string with a sign and a
 * decimal exponent, which is rounded once more for the layout and then written by the general,
 * exponent, fixed or picture routines. FloatToStrF first tries a shortcut that works out digits in
 * integers and skips the record, falling back to it when the shortcut declines. On the way in,
 * ParseNumber splits the text into digits and exponent, and ToBinary or the Currency overload of
 * TextToFloat rounds them to the target type. Locale-dependent marks come from the TFormatSettings
 * passed along.
 */
#include "platform/rtl/FloatFormat.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

namespace {

// Matches the 18 significant digits that both Decimal18 and GeneralDigits produce; asking a float
// for more would have no digits to show.
constexpr Integer MaxFloatPrecision = 18;
// Currency is held in an Int64, whose largest magnitudes have 19 digits, so this precision keeps a
// Currency whole.
constexpr Integer MaxCurrPrecision = 19;
// Passed as the decimals when significant digits alone should decide the cut: Exponent + 9999 then
// exceeds the precision in RoundDigits and drops out of the minimum.
constexpr Integer NoDecimalLimit = 9999;

// Infinity and NaN records have no digits either, so test IsSpecial first wherever they can occur.
bool IsZero(const TFloatRec& r) { return r.Digits.empty(); }
bool IsSpecial(const TFloatRec& r) {
    return r.Exponent == FloatRecInfExponent || r.Exponent == FloatRecNanExponent;
}

// Keeps the record in its normal form: no trailing zeros, and zero as an empty digit string. Other
// routines count on this, since they take Digits.size() as the number of digits worth writing.
void StripTrailingZeros(TFloatRec& r) {
    while (!r.Digits.empty() && r.Digits.back() == '0') r.Digits.pop_back();
    if (r.Digits.empty()) {
        r.Exponent = 0;
        r.Negative = false;  // a value that rounds to zero carries no sign
    }
}

// Cuts `r` to min(precision significant digits, decimals after the point), halves away from
// zero: the decimal rounding every format applies. In place: the digits are not copied.
void RoundDigits(TFloatRec& r, Integer precision, Integer decimals) {
    if (IsSpecial(r) || IsZero(r)) return;
    // The value is 0.Digits × 10^Exponent, so Exponent counts the digits before the point. For
    // 123.45 (digits 12345, Exponent 3) with one decimal, keep is 3 + 1 = 4; the fifth digit is 5,
    // so 1234 becomes 1235, giving 123.5.
    long long keep = std::min<long long>(precision, static_cast<long long>(r.Exponent) + decimals);
    // The first digit lies at least one place beyond the digit that decides the rounding, so the
    // value cannot round up and becomes zero. With keep equal to 0 it still can, and the code
    // below handles that.
    if (keep < 0) {
        r.Digits.clear();
        StripTrailingZeros(r);
        return;
    }
    // There are no digits to cut, and the record is already stripped.
    if (static_cast<std::size_t>(keep) >= r.Digits.size()) return;
    bool up = r.Digits[static_cast<std::size_t>(keep)] >= '5';
    r.Digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        // The carry runs left through the nines. 9.96 to one decimal keeps 99 and rounds up: both
        // nines turn to 0, a 1 goes in front and Exponent grows from 1 to 2, which strips down to
        // digits 1, the value 10.
        std::size_t i = r.Digits.size();
        while (i > 0 && r.Digits[i - 1] == '9') r.Digits[--i] = '0';
        if (i == 0) {
            // All nines (or nothing kept): the carry adds a digit in front.
            r.Digits.insert(r.Digits.begin(), '1');
            r.Exponent = static_cast<SmallInt>(r.Exponent + 1);
        } else {
            ++r.Digits[i - 1];
        }
    }
    StripTrailingZeros(r);
}

// Leaves `exact` untouched, for callers that hold it by reference; RoundDigits itself works in
// place.
TFloatRec Rounded(const TFloatRec& exact, Integer precision, Integer decimals) {
    TFloatRec r = exact;
    RoundDigits(r, precision, decimals);
    return r;
}

// 10^k for k = 0..19 and, for the scaling below, 10^k up to 10^22 as 128-bit integers.
__extension__ using UInt128 = unsigned __int128;

constexpr std::array<UInt64, 20> Pow10 = [] {
    std::array<UInt64, 20> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
}();

// The smallest value served, 0.00001, has exponent -4 and so needs the scale 18 + 4 = 22. The
// product still fits: a 53-bit mantissa times 10^22 stays below 2^127.
constexpr int MaxScale = 22;

constexpr std::array<UInt128, MaxScale + 1> Pow10Wide = [] {
    std::array<UInt128, MaxScale + 1> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
}();

// The 18 significant digits of a positive finite double from 0.00001 up to 10^18, correctly
// rounded (halves to even) from its exact binary value, as an integer N from 10^17 to
// 10^18 - 1 with the exponent of TFloatRec (the value is about N × 10^(exponent - 18)). The
// value is m × 2^e exactly, so N is m × 10^k / 2^-e rounded, which 128-bit arithmetic holds
// whole for the scales k up to 22 this range needs. False outside it: the general conversion
// then does the work.
bool Decimal18(double magnitude, UInt64& digits, int& exponent) {
    // The caller must pass a magnitude: a set sign bit would end up in `biased`.
    const auto bits = std::bit_cast<UInt64>(magnitude);
    const int biased = static_cast<int>(bits >> 52);
    if (biased == 0 || biased == 0x7FF) return false;  // subnormal (far below range) or not finite
    // Puts back the leading 1 bit that the format leaves implicit, making m a 53-bit integer;
    // subtracting 1075 (1023 for the bias, 52 for the fraction bits) then gives value = m × 2^e.
    const UInt64 m = (bits & ((UInt64(1) << 52) - 1)) | (UInt64(1) << 52);
    const int e = biased - 1075;
    if (e > 10) return false;  // 2^63 and more: beyond 10^18
    // floor(log10(2^(e + 52))) + 1, which is the decimal exponent or one less.
    int x = ((e + 52) * 78913 >> 18) + 1;
    // Tries the estimated exponent and moves it by one when the quotient does not have 18 digits.
    // For 12 the first try gives 12 × 10^17, which is too big, so x becomes 2 and the second gives
    // 12 × 10^16.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int k = 18 - x;
        if (k < 0 || k > MaxScale) return false;
        const UInt128 scaled = m * Pow10Wide[static_cast<std::size_t>(k)];
        UInt128 q = 0, rest = 0, half = 0;
        if (e >= 0) {
            q = scaled << e;
        } else {
            const int shift = -e;
            // Shifting a 128-bit integer by 128 or more is undefined, so such an exponent is
            // refused before the shift.
            if (shift >= 128) return false;
            q = scaled >> shift;
            rest = scaled & ((UInt128(1) << shift) - 1);
            half = UInt128(1) << (shift - 1);
        }
        if (q >= Pow10[18]) {
            ++x;
            continue;
        }
        if (q < Pow10[17]) {
            --x;
            continue;
        }
        // Here halves go to the even digit. The test on `half` keeps whole numbers out: with e >=
        // 0 both `rest` and `half` are 0, and an odd q would otherwise be raised although nothing
        // was cut.
        if (rest > half || (rest == half && half != 0 && (q & 1) != 0)) ++q;
        // Rounding up from eighteen nines gives 10^18, which has 19 digits; the same value is
        // written as 10^17 with the exponent one higher.
        if (q == Pow10[18]) {
            q = Pow10[17];
            ++x;
        }
        digits = static_cast<UInt64>(q);
        exponent = x;
        return true;
    }
    return false;
}

// A value's digits as an integer, after the decimal rounding of RoundDigits: Count
// significant digits (no trailing zeros; 0 for zero) and the exponent of TFloatRec.
struct TShortDecimal {
    // The value is 0.Digits × 10^Exponent, so Digits 15, Count 2 and Exponent 1 stand for 1.5. A
    // default record is zero.
    UInt64 Digits = 0;
    int Count = 0;
    int Exponent = 0;
};

// RoundDigits on Decimal18's digits: cut to min(precision, exponent + decimals) digits,
// halves away from zero, without trailing zeros.
TShortDecimal RoundDecimal18(UInt64 n, int exponent, Integer precision, long long decimals) {
    TShortDecimal r;
    // 2.5 without decimals: n is 25 followed by 16 zeros and the exponent is 1, so one digit is
    // kept. The cut of 17 digits leaves q = 2 and a rest of 5 × 10^16, exactly half, so q becomes
    // 3.
    const long long keep = std::min<long long>(precision, exponent + decimals);
    // As in RoundDigits, a value this far below the last kept place is zero; the empty record says
    // so.
    if (keep < 0) return r;
    UInt64 q = n;
    int count = 18;
    if (keep < 18) {
        // At least 1 here, which keeps the index cut - 1 below valid. It is 18 when no digit is
        // kept, and then q is 0 and the whole of n is the rest.
        const auto cut = static_cast<std::size_t>(18 - keep);
        q = n / Pow10[cut];
        const UInt64 rest = n - q * Pow10[cut];
        count = static_cast<int>(keep);
        if (rest >= 5 * Pow10[cut - 1]) {
            ++q;
            // q has outgrown its digit count. 9.75 without decimals goes from 9 to 10, which
            // equals Pow10[1], and is stored as digit 1 with exponent 2. 0.75 keeps no digits, q
            // becomes 1 = Pow10[0], and the result is 1 with exponent 1.
            if (q == Pow10[static_cast<std::size_t>(count)]) {
                // All nines (or nothing kept): the carry makes a leading 1.
                q = 1;
                count = 1;
                ++exponent;
            }
        }
    }
    // Must come before the loop below, which would not end for zero.
    if (q == 0) return r;
    // Trailing zeros off in strides: fewer than eight remain after the first loop, and 4, 2
    // and 1 take any such count.
    while (q % 100000000 == 0) {
        q /= 100000000;
        count -= 8;
    }
    if (q % 10000 == 0) {
        q /= 10000;
        count -= 4;
    }
    if (q % 100 == 0) {
        q /= 100;
        count -= 2;
    }
    if (q % 10 == 0) {
        q /= 10;
        count -= 1;
    }
    r.Digits = q;
    r.Count = count;
    r.Exponent = exponent;
    return r;
}

// The Count digits of d as ASCII into out.
void WriteDigits(const TShortDecimal& d, char* out) {
    static constexpr char Pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    UInt64 q = d.Digits;
    int i = d.Count;
    for (; i >= 2; i -= 2) {
        const auto pair = static_cast<std::size_t>(q % 100) * 2;
        q /= 100;
        out[i - 2] = Pairs[pair];
        out[i - 1] = Pairs[pair + 1];
    }
    if (i == 1) out[0] = static_cast<char>('0' + q);
}

// The general conversion: 18 significant digits from the correctly rounded printf form,
// "d.ddd…e±xx" closed up over the point.
void GeneralDigits(Extended magnitude, char* buf, std::size_t size, std::size_t& length, int& exponent) {
    const double narrow = static_cast<double>(magnitude);
    // Values a double holds exactly go through to_chars; others need the long double form of
    // printf. Both are asked for 17 digits after the point, so 18 in all.
    if (static_cast<Extended>(narrow) == magnitude) {
        const auto written = std::to_chars(buf, buf + size - 1, narrow, std::chars_format::scientific, 17);
        *written.ptr = '\0';
    } else {
        std::snprintf(buf, size, "%.17Le", magnitude);
    }
    // buf[0] is the first digit and buf[1] the point, so reading starts at buf[2] while writing
    // starts at buf[1]. The read position stays ahead of the write position, which makes the move
    // within one buffer possible.
    const char* p = buf + 2;
    length = 1;
    while (*p >= '0' && *p <= '9') buf[length++] = *p++;
    // Printed 1.25e+02 means 0.125 × 10^3 in the record's form, hence the added 1. p stops on the
    // 'e', and atoi needs the NUL that ends the buffer.
    exponent = std::atoi(p + 1) + 1;
}

// Whether FloatToDecimal's special cases (NaN, infinities, zero) settle `value`; fills result.
bool SpecialOrZero(TFloatRec& result, Extended value) {
    // Clears whatever the caller's record held. On a false return Digits is empty and Negative
    // already holds the sign, which both conversions rely on when they add only digits and
    // exponent.
    result = TFloatRec{};
    if (std::isnan(value)) {
        result.Exponent = FloatRecNanExponent;
        return true;
    }
    result.Negative = std::signbit(value);
    if (std::isinf(value)) {
        result.Exponent = FloatRecInfExponent;
        return true;
    }
    if (value == 0) {
        result.Negative = false;
        return true;
    }
    return false;
}

// Works for the whole range of Extended, including what Decimal18 refuses. It first takes 18
// digits and then cuts them to the request, the same two steps as the integer path.
void GeneralFloatToDecimal(TFloatRec& result, Extended value, Integer precision, Integer decimals) {
    if (SpecialOrZero(result, value)) return;
    char buf[64];
    std::size_t length = 0;
    int exponent = 0;
    GeneralDigits(std::fabs(value), buf, sizeof buf, length, exponent);
    result.Digits.assign(buf, length);
    result.Exponent = static_cast<SmallInt>(exponent);
    StripTrailingZeros(result);
    RoundDigits(result, std::clamp(precision, 1, MaxFloatPrecision), decimals);
}

// Keeps 18 digits, so the later rounding to a layout sees the binary value and not its short
// decimal spelling. The double nearest 1.005 gives 1.00499999999999989, which two decimals turn
// into 1.00.
TFloatRec ExactRec(Extended value) {
    TFloatRec r;
    FloatToDecimal(r, value, MaxFloatPrecision, NoDecimalLimit);
    return r;
}

// Nothing is rounded away here: 19 digits cover the whole Int64 range of a Currency.
TFloatRec ExactRec(Currency value) {
    TFloatRec r;
    FloatToDecimal(r, value, MaxCurrPrecision, NoDecimalLimit);
    return r;
}

String Ascii(std::string_view s) { return String(s.begin(), s.end()); }

void AppendAscii(String& out, std::string_view s) { out.append(s.begin(), s.end()); }

// The record of a NaN carries no sign, so only the infinities have a signed form.
String SpecialText(const TFloatRec& r) {
    if (r.Exponent == FloatRecNanExponent) return u"NAN";
    return r.Negative ? u"-INF" : u"INF";
}

// "E", the sign ('+' only when asked), and at least minDigits exponent digits.
void AppendExponent(String& out, Char letter, int exponent, bool plusSign, int minDigits) {
    // The letter comes from the caller, so a picture written with a small 'e' keeps it.
    out.push_back(letter);
    if (exponent < 0)
        out.push_back(u'-');
    else if (plusSign)
        out.push_back(u'+');
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    // Zeros go in front only when digits are missing: exponent 5 with minDigits 3 gives 005, while
    // 123 with minDigits 2 stays 123.
    if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
    AppendAscii(out, digits);
}

// Reads zeros on both sides of the stored digits, so stripped trailing zeros and the zeros after
// the point need no special case. 0.05 is digit 5 with Exponent -1: its decimals are indexes -1
// and 0, giving 0 and 5.
char DigitAt(const TFloatRec& r, long long index) {
    return index >= 0 && static_cast<std::size_t>(index) < r.Digits.size() ? r.Digits[static_cast<std::size_t>(index)] : '0';
}

String WithThousands(const std::string& intDigits, Char separator) {
    String out;
    std::size_t n = intDigits.size();
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(static_cast<Char>(intDigits[i]));
        // Counting the digits still to come places the groups from the right: in 1234567 six
        // remain after the 1 and three after the 4, giving 1,234,567. A separator of 0 turns
        // grouping off.
        std::size_t remaining = n - 1 - i;
        if (separator != 0 && remaining > 0 && remaining % 3 == 0) out.push_back(separator);
    }
    return out;
}

// The text routines take the record by value and round it in place: callers with a record of
// their own to spare move it in.
String ExponentText(TFloatRec r, Integer precision, Integer digits, const TFormatSettings& s) {
    // Precision counts the significant digits, one before the point and the rest after it, padded
    // with zeros by DigitAt. It must be at least 1, which RecordText sees to.
    RoundDigits(r, precision, NoDecimalLimit);
    String out;
    if (r.Negative) out.push_back(u'-');
    out.push_back(static_cast<Char>(IsZero(r) ? '0' : r.Digits[0]));
    if (precision > 1) {
        out.push_back(s.DecimalSeparator);
        for (Integer i = 1; i < precision; ++i) out.push_back(static_cast<Char>(DigitAt(r, i)));
    }
    // The record puts the point before the first digit and this form after it, so the exponent is
    // one less: 0.00125 has Exponent -2 and is written 1.25E-03 for precision 3 and two exponent
    // digits. Zero takes exponent 0.
    AppendExponent(out, u'E', IsZero(r) ? 0 : r.Exponent - 1, true, std::clamp(digits, 0, 4));
    return out;
}

String GeneralText(TFloatRec r, Integer precision, Integer digits, const TFormatSettings& s) {
    RoundDigits(r, precision, NoDecimalLimit);
    if (IsZero(r)) return u"0";
    String out;
    out.reserve(r.Digits.size() + 8);
    if (r.Negative) out.push_back(u'-');
    const long long n = static_cast<long long>(r.Digits.size());
    // Plain notation is used while the integer part fits the precision and at most three zeros
    // follow the point: 0.0001 has Exponent -3 and stays plain, 0.00001 has -4 and becomes 1E-5.
    // The test comes after rounding because a carry can raise the exponent.
    if (r.Exponent > precision || r.Exponent < -3) {
        out.push_back(static_cast<Char>(r.Digits[0]));
        if (n > 1) {
            out.push_back(s.DecimalSeparator);
            AppendAscii(out, std::string_view(r.Digits).substr(1));
        }
        AppendExponent(out, u'E', r.Exponent - 1, false, std::clamp(digits, 0, 4));
        return out;
    }
    // Below 1 the stored digits start after -Exponent zeros: 0.05 has Exponent -1, so one zero
    // goes between the separator and the 5.
    if (r.Exponent <= 0) {
        out.push_back(u'0');
        out.push_back(s.DecimalSeparator);
        out.append(static_cast<std::size_t>(-r.Exponent), u'0');
        AppendAscii(out, r.Digits);
        return out;
    }
    // Trailing zeros were stripped, so 1200 is digits 12 with Exponent 4, and DigitAt supplies the
    // last two.
    for (long long i = 0; i < r.Exponent; ++i) out.push_back(static_cast<Char>(DigitAt(r, i)));
    if (n > r.Exponent) {
        out.push_back(s.DecimalSeparator);
        AppendAscii(out, std::string_view(r.Digits).substr(static_cast<std::size_t>(r.Exponent)));
    }
    return out;
}

// The number with the currency string, placed by the settings' pattern, into out (cleared).
void PlaceCurrency(String& out, std::u16string_view number, bool negative, const TFormatSettings& s) {
    // In these patterns '$' stands for the currency string, 'n' for the unsigned number, and other
    // characters are copied. With negative format 1 and the currency string $, 12.50 becomes
    // -$12.50.
    static const char* const Positive[] = {"$n", "n$", "$ n", "n $"};
    static const char* const Negative[] = {"($n)", "-$n", "$-n", "$n-", "(n$)", "-n$", "n-$", "n$-",
                                           "-n $", "-$ n", "n $-", "$ n-", "$ -n", "n- $", "($ n)", "(n $)"};
    // A format number beyond its table falls back to the first pattern, so the index stays in
    // bounds.
    const char* pattern = negative ? Negative[s.NegCurrFormat < 16 ? s.NegCurrFormat : 0]
                                   : Positive[s.CurrencyFormat < 4 ? s.CurrencyFormat : 0];
    // `number` must not view the text of `out`, because that text is dropped here before the
    // number is copied.
    out.clear();
    for (const char* p = pattern; *p; ++p) {
        if (*p == '$')
            out += s.CurrencyString;
        else if (*p == 'n')
            out += number;
        else
            out.push_back(static_cast<Char>(*p));
    }
}

String PlaceCurrency(const String& number, bool negative, const TFormatSettings& s) {
    String out;
    PlaceCurrency(out, number, negative, s);
    return out;
}

// Here `digits` counts decimals, but it becomes the exponent width when the integer part exceeds
// the precision. 1234567 with precision 5 and 2 digits rounds to 12346 with Exponent 7 and is
// written 1.2346E+06.
String FixedText(TFloatRec r, TFloatFormat format, Integer precision, Integer digits, const TFormatSettings& s) {
    digits = std::clamp(digits, 0, 18);
    RoundDigits(r, precision, digits);
    // More integer digits than the precision: the exponent form. Its rounding to `precision`
    // digits is the one just made (the decimals did not cut where the integer part is that
    // long), so the rounded record serves.
    if (r.Exponent > precision) return ExponentText(std::move(r), precision, digits, s);
    std::string intDigits;
    for (long long i = 0; i < r.Exponent; ++i) intDigits.push_back(DigitAt(r, i));
    // Values below 1 have no integer digits in the record; the zero before the point is added
    // here.
    if (intDigits.empty()) intDigits = "0";
    String number = format == ffFixed ? Ascii(intDigits) : WithThousands(intDigits, s.ThousandSeparator);
    if (digits > 0) {
        number.push_back(s.DecimalSeparator);
        for (Integer i = 0; i < digits; ++i) number.push_back(static_cast<Char>(DigitAt(r, r.Exponent + i)));
    }
    // The currency pattern supplies its own minus or parentheses, so the number goes in without a
    // sign.
    if (format == ffCurrency) return PlaceCurrency(number, r.Negative, s);
    return r.Negative ? u"-" + number : number;
}

// ---- Pictures ---------------------------------------------------------------------------

struct TPicture {
    // A view into the caller's format string, which has to outlive the picture.
    std::u16string_view text;
    int intCount = 0;       // digit placeholders before the decimal point
    // For #,##0.00# the scan gives intCount 4, minInt 1, decCount 3 and minDec 2.
    int minInt = 0;         // integer digits always written (from the first '0')
    int decCount = 0;       // digit placeholders after the decimal point
    int minDec = 0;         // decimals always written (up to the last '0')
    bool thousands = false;
    bool scientific = false;
};

bool IsQuote(Char c) { return c == u'\'' || c == u'"'; }

// Index just past a quoted run starting at i (an unclosed quote runs to the end).
std::size_t SkipQuoted(std::u16string_view t, std::size_t i) {
    Char q = t[i];
    std::size_t close = t.find(q, i + 1);
    return close == std::u16string_view::npos ? t.size() : close + 1;
}

// An E counts as an exponent mark only with a sign right behind it; otherwise it is ordinary text.
bool IsExponentAt(std::u16string_view t, std::size_t i) {
    return (t[i] == u'E' || t[i] == u'e') && i + 1 < t.size() && (t[i + 1] == u'+' || t[i + 1] == u'-');
}

// Cuts a picture at the semicolons outside quotes. At least one section comes back, possibly an
// empty one, and empty sections are kept in place so that positions keep their meaning;
// FormatPicture decides whether to use them.
std::vector<std::u16string_view> SplitSections(std::u16string_view t) {
    std::vector<std::u16string_view> sections;
    std::size_t start = 0;
    for (std::size_t i = 0; i < t.size();) {
        if (IsQuote(t[i])) {
            i = SkipQuoted(t, i);
        } else if (t[i] == u';') {
            sections.push_back(t.substr(start, i - start));
            start = ++i;
            if (sections.size() == 2) break;  // the third section runs to the end
        } else {
            ++i;
        }
    }
    sections.push_back(t.substr(start));
    if (sections.size() > 3) sections.resize(3);
    // A third section "ends" at a further ';' too: cut it there.
    std::u16string_view& last = sections.back();
    if (sections.size() == 3) {
        for (std::size_t i = 0; i < last.size();) {
            if (IsQuote(last[i])) {
                i = SkipQuoted(last, i);
            } else if (last[i] == u';') {
                last = last.substr(0, i);
                break;
            } else {
                ++i;
            }
        }
    }
    return sections;
}

TPicture ScanPicture(std::u16string_view t) {
    TPicture p;
    // The scan only counts; RenderPicture walks the same text again, so the two must agree on what
    // is a quote, a placeholder, a point or an exponent.
    p.text = t;
    bool afterPoint = false;
    int firstIntZero = -1;
    for (std::size_t i = 0; i < t.size();) {
        Char c = t[i];
        if (IsQuote(c)) {
            i = SkipQuoted(t, i);
            continue;
        }
        // Only the first exponent mark counts. The zeros behind it set the exponent's width and
        // must be skipped here, or they would be taken for digit placeholders.
        if (!p.scientific && IsExponentAt(t, i)) {
            p.scientific = true;
            i += 2;
            while (i < t.size() && t[i] == u'0') ++i;
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++p.decCount;
                // Overwritten at each later '0', so a '#' before the last '0' is also always
                // written.
                if (c == u'0') p.minDec = p.decCount;
            } else {
                if (c == u'0' && firstIntZero < 0) firstIntZero = p.intCount;
                ++p.intCount;
            }
        } else if (c == u'.' && !afterPoint) {
            // A second point is not a decimal point any more; RenderPicture writes it as text.
            afterPoint = true;
        } else if (c == u',') {
            // One comma anywhere outside quotes turns grouping on for the whole number, since
            // group positions follow from the digits and not from where the comma stands.
            p.thousands = true;
        }
        ++i;
    }
    // From the first '0' on, the integer places are mandatory, including any '#' that follows it.
    p.minInt = firstIntZero < 0 ? 0 : p.intCount - firstIntZero;
    return p;
}

// Writes a picture with the digits already prepared: intDigits without separators, frac
// already trimmed, exponent for scientific pictures.
String RenderPicture(const TPicture& p, const std::string& intDigits, const std::string& frac, int exponent,
                     const TFormatSettings& s) {
    std::u16string_view t = p.text;
    String out;
    std::size_t remaining = intDigits.size();  // integer digits not yet written
    std::size_t next = 0;
    int intSeen = 0;
    int decSeen = 0;
    bool afterPoint = false;
    bool exponentDone = false;
    const Char sep = p.thousands ? s.ThousandSeparator : Char(0);
    // Writes integer digits until `position` of them are left, so digits line up with the
    // placeholders from the right and surplus ones come out at the first placeholder. 5551234 in
    // 000-0000 gives 555-1234; 12345 in 0,0 writes 12,34 at the first 0 and 5 at the second.
    auto emitIntDigitsDownTo = [&](std::size_t position) {
        while (remaining > position) {
            out.push_back(static_cast<Char>(intDigits[next++]));
            --remaining;
            if (sep != 0 && !p.scientific && remaining > 0 && remaining % 3 == 0) out.push_back(sep);
        }
    };
    for (std::size_t i = 0; i < t.size();) {
        Char c = t[i];
        if (IsQuote(c)) {
            std::size_t close = t.find(c, i + 1);
            if (close == std::u16string_view::npos) close = t.size();
            out.append(t.substr(i + 1, close - (i + 1)));
            i = close + 1;
            continue;
        }
        if (!exponentDone && p.scientific && IsExponentAt(t, i)) {
            // Any integer digits still waiting have to appear before the exponent.
            emitIntDigitsDownTo(0);
            exponentDone = true;
            bool plus = t[i + 1] == u'+';
            i += 2;
            int minDigits = 0;
            while (i < t.size() && t[i] == u'0') {
                ++minDigits;
                ++i;
            }
            AppendExponent(out, c, exponent, plus, std::min(minDigits, 4));
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (afterPoint) {
                // `frac` has lost its optional zeros, so placeholders beyond its end write
                // nothing.
                if (decSeen < static_cast<int>(frac.size())) out.push_back(static_cast<Char>(frac[static_cast<std::size_t>(decSeen)]));
                ++decSeen;
            } else {
                emitIntDigitsDownTo(static_cast<std::size_t>(p.intCount - 1 - intSeen));
                ++intSeen;
            }
        } else if (c == u'.' && !afterPoint) {
            // Covers pictures with no placeholder before the point: 12.5 in .00 still gets its 12.
            emitIntDigitsDownTo(0);
            afterPoint = true;
            // The separator is dropped with the last decimal, so 3 in 0.## is written 3.
            if (!frac.empty()) out.push_back(s.DecimalSeparator);
        } else if (c != u',') {
            out.push_back(c);
        }
        ++i;
    }
    emitIntDigitsDownTo(0);
    return out;
}

// Formats a non-negative rounded value with one picture section; `isZero` reports whether it
// rounded to zero.
String FormatSection(const TPicture& p, const TFloatRec& exact, const TFormatSettings& s, bool& isZero) {
    std::string intDigits;
    std::string frac;
    int exponent = 0;
    TFloatRec r;
    if (p.scientific) {
        int precision = std::clamp(p.intCount + p.decCount, 1, MaxFloatPrecision);
        r = Rounded(exact, precision, NoDecimalLimit);
        if (!IsZero(r)) {
            // The exponent makes up for the integer places shown. 1234.5 in 0.00E+00 rounds to
            // digits 123 with Exponent 4, and 4 - 1 gives 1.23E+03.
            exponent = r.Exponent - p.intCount;
            for (int i = 0; i < p.intCount; ++i) intDigits.push_back(DigitAt(r, i));
            for (int i = 0; i < p.decCount; ++i) frac.push_back(DigitAt(r, p.intCount + i));
        } else {
            frac.assign(static_cast<std::size_t>(p.decCount), '0');
        }
    } else {
        // The precision of 19 leaves Currency digits intact; for a float, which has at most 18,
        // only the decimals can cut.
        r = Rounded(exact, MaxCurrPrecision, std::min(p.decCount, MaxFloatPrecision));
        for (long long i = 0; i < r.Exponent; ++i) intDigits.push_back(DigitAt(r, i));
        for (int i = 0; i < p.decCount; ++i) frac.push_back(DigitAt(r, r.Exponent + i));
    }
    isZero = IsZero(r);
    // 0.5 has no integer digits: 0.00 pads to one and gives 0.50, while #.00 pads nothing and
    // gives .50.
    if (static_cast<int>(intDigits.size()) < p.minInt) intDigits.insert(0, static_cast<std::size_t>(p.minInt) - intDigits.size(), '0');
    while (static_cast<int>(frac.size()) > p.minDec && frac.back() == '0') frac.pop_back();
    return RenderPicture(p, intDigits, frac, exponent, s);
}

String FormatPicture(const String& format, const TFloatRec& exact, bool isCurrency, const TFormatSettings& s) {
    if (IsSpecial(exact)) return SpecialText(exact);
    // Without a picture the general form is used: 15 digits for floats, all 19 for Currency.
    if (format.empty()) return GeneralText(exact, isCurrency ? MaxCurrPrecision : 15, 0, s);
    std::vector<std::u16string_view> sections = SplitSections(format);
    // An empty section counts as absent, so zero and negative values then fall back to the first
    // section.
    auto usable = [&](std::size_t i) { return i < sections.size() && !sections[i].empty(); };
    const bool zero = IsZero(exact);
    const bool negative = exact.Negative && !zero;
    std::size_t index = 0;
    if (zero && usable(2))
        index = 2;
    else if (negative && usable(1))
        index = 1;
    TPicture picture = ScanPicture(sections[index]);
    // Beyond 18 integer digits a fixed picture cannot hold the value: the host writes it in
    // general form instead.
    if (!picture.scientific && !isCurrency && exact.Exponent > MaxFloatPrecision) return GeneralText(exact, 15, 0, s);
    TFloatRec magnitude = exact;
    // The sign is taken off because a negative section brings its own marks; the first section
    // gets a minus below. -5 is -5.00 with 0.00, but (5.00) with 0.00;(0.00).
    magnitude.Negative = false;
    bool roundedZero = false;
    String text = FormatSection(picture, magnitude, s, roundedZero);
    // Whether the value shows as zero is known only after rounding. -0.001 with 0.00;(0.00) first
    // takes the negative section, rounds to zero and is written again as 0.00, without
    // parentheses.
    if (roundedZero && !zero) {
        // A value too small for the picture is written as zero, by the zero section.
        TFloatRec nothing;
        text = FormatSection(ScanPicture(sections[usable(2) ? 2 : 0]), nothing, s, roundedZero);
    } else if (negative && index == 0) {
        text.insert(text.begin(), u'-');
    }
    return text;
}

// ---- Parsing ----------------------------------------------------------------------------

struct TParsedNumber {
    bool negative = false;
    std::string digits;       // integer digits then fraction digits
    // Together with `exponent` this fixes the value: digits × 10^(exponent - (digits.size() -
    // pointPos)). 12.5 is digits 125 with pointPos 2.
    long long pointPos = 0;   // count of integer digits in `digits`
    long long exponent = 0;   // the written exponent
    int special = 0;          // 0 finite, 1 infinity, 2 NaN
};

// Covers the control characters below the space as well, so tabs and line ends around a number are
// trimmed.
bool IsBlank(Char c) { return c <= u' '; }

// Only `a` is folded to capitals, so `b` has to be given in capitals.
bool EqualsAsciiNoCase(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        Char c = a[i];
        if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
        if (c != static_cast<Char>(b[i])) return false;
    }
    return true;
}

// Expects a fresh `n`, since digits are appended. Accepts outer blanks, a sign, digits with the
// given separator and an exponent; thousands separators and currency signs make it fail.
bool ParseNumber(const String& text, Char decimalSeparator, TParsedNumber& n) {
    std::u16string_view t = text;
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) n.negative = t[i++] == u'-';
    std::u16string_view rest = t.substr(i);
    if (EqualsAsciiNoCase(rest, "INF")) {
        n.special = 1;
        return true;
    }
    // The sign is allowed for INF but not here: i is 0 only when none was read.
    if (EqualsAsciiNoCase(rest, "NAN") && i == 0) {
        n.special = 2;
        return true;
    }
    bool any = false;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
        n.digits.push_back(static_cast<char>(t[i++]));
        any = true;
    }
    n.pointPos = static_cast<long long>(n.digits.size());
    if (i < t.size() && t[i] == decimalSeparator) {
        ++i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            n.digits.push_back(static_cast<char>(t[i++]));
            any = true;
        }
    }
    // One digit on either side of the separator is enough, so both .5 and 5. are read, while a
    // lone separator or sign is refused.
    if (!any) return false;
    if (i < t.size() && (t[i] == u'E' || t[i] == u'e')) {
        ++i;
        bool negExp = false;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negExp = t[i++] == u'-';
        bool expDigits = false;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            // Far beyond any representable magnitude already; stop growing.
            if (n.exponent < 1000000) n.exponent = n.exponent * 10 + (t[i] - u'0');
            ++i;
            expDigits = true;
        }
        if (!expDigits) return false;
        if (negExp) n.exponent = -n.exponent;
    }
    // Leftover characters make the whole text invalid; a valid beginning is not enough.
    return i == t.size();
}

template <typename T>
bool ToBinary(const TParsedNumber& n, T& value) {
    if (n.special == 1) {
        value = n.negative ? -HUGE_VALL : HUGE_VALL;
        return true;
    }
    if (n.special == 2) {
        value = std::numeric_limits<T>::quiet_NaN();
        return true;
    }
    // Rebuilds the number in the form from_chars reads: a point whatever the settings' separator,
    // no plus sign, and a digit before the point.
    std::string c;
    c.reserve(n.digits.size() + 32);
    if (n.negative) c.push_back('-');
    c.append(n.digits, 0, static_cast<std::size_t>(n.pointPos));
    if (n.pointPos == 0) c.push_back('0');
    c.push_back('.');
    c.append(n.digits, static_cast<std::size_t>(n.pointPos));
    c.push_back('e');
    c += std::to_string(n.exponent);
    T result{};
    auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), result);
    // from_chars reports overflow and underflow with the same code, so the digits themselves must
    // tell which it was.
    if (ec == std::errc::result_out_of_range) {
        // Out of range either way: too large is invalid, too small is zero.
        std::size_t firstNonZero = n.digits.find_first_not_of('0');
        if (firstNonZero == std::string::npos) {
            value = n.negative ? -T(0) : T(0);
            return true;
        }
        // The decimal position of the first non-zero digit. 1E5000 gives 1 - 0 + 5000, which is
        // positive and refused; 0.001E-5000 gives 1 - 3 - 5000, which is negative and read as zero
        // with its sign.
        long long magnitude = n.pointPos - static_cast<long long>(firstNonZero) + n.exponent;
        if (magnitude > 0) return false;
        value = n.negative ? -T(0) : T(0);
        return true;
    }
    if (ec != std::errc() || end != c.data() + c.size()) return false;
    if (std::isinf(result)) return false;
    value = result;
    return true;
}

[[noreturn]] void RaiseInvalidFloat(const String& text) {
    throw EConvertError(u"'" + text + u"' is not a valid floating point value");
}

}  // namespace

void FloatToDecimal(TFloatRec& result, Extended value, Integer precision, Integer decimals) {
    if (SpecialOrZero(result, value)) return;
    // A value a double holds exactly (every field's float) has its digits worked out in
    // integers, rounded there as well, so the record receives only the digits it keeps.
    const Extended magnitude = std::fabs(value);
    // The narrowing is checked by widening back: a value with more bits than a double holds fails
    // the comparison below and takes the general path.
    const double narrow = static_cast<double>(magnitude);
    UInt64 n = 0;
    int exponent = 0;
    if (static_cast<Extended>(narrow) == magnitude && Decimal18(narrow, n, exponent)) {
        const TShortDecimal d = RoundDecimal18(n, exponent, std::clamp(precision, 1, MaxFloatPrecision), decimals);
        // The record is already empty from SpecialOrZero; only the sign of a value rounded to zero
        // must still go.
        if (d.Count == 0) {
            result.Negative = false;
            return;
        }
        char buf[20];
        WriteDigits(d, buf);
        result.Digits.assign(buf, static_cast<std::size_t>(d.Count));
        result.Exponent = static_cast<SmallInt>(d.Exponent);
        return;
    }
    GeneralFloatToDecimal(result, value, precision, decimals);
}

void FloatToDecimal(TFloatRec& result, Currency value, Integer precision, Integer decimals) {
    result = TFloatRec{};
    Int64 raw = value.Raw();
    result.Negative = raw < 0;
    // Negated as unsigned, because the lowest Int64 has no positive counterpart and negating it as
    // signed would overflow.
    UInt64 magnitude = raw < 0 ? UInt64(0) - static_cast<UInt64>(raw) : static_cast<UInt64>(raw);
    if (magnitude == 0) {
        result.Negative = false;
        return;
    }
    result.Digits = std::to_string(magnitude);
    // The raw integer counts ten-thousandths, so four of its digits are decimals. 12.5 is raw
    // 125000: six digits minus 4 gives Exponent 2, and stripping leaves 125. Raw 5 gives Exponent
    // -3, the value 0.0005.
    result.Exponent = static_cast<SmallInt>(static_cast<int>(result.Digits.size()) - 4);
    StripTrailingZeros(result);
    RoundDigits(result, std::clamp(precision, 1, MaxCurrPrecision), decimals);
}

namespace {

String RecordText(TFloatRec rec, TFloatFormat format, Integer precision, Integer digits,
                  const TFormatSettings& settings) {
    // Must come first: special records have no digits and the text routines would write them as
    // zero.
    if (IsSpecial(rec)) return SpecialText(rec);
    // The upper limit is the Currency one; float entry points apply their own limit of 18 before
    // coming here.
    precision = std::clamp(precision, 1, MaxCurrPrecision);
    switch (format) {
    case ffGeneral:
        return GeneralText(std::move(rec), precision, digits, settings);
    case ffExponent:
        return ExponentText(std::move(rec), precision, digits, settings);
    case ffFixed:
    case ffNumber:
    case ffCurrency:
        return FixedText(std::move(rec), format, precision, digits, settings);
    }
    // Reached by a format value outside the listed ones, which is treated as general.
    return GeneralText(std::move(rec), precision, digits, settings);
}

}  // namespace

namespace {

// FloatToStrF's general, fixed, number and currency forms of a value whose digits Decimal18
// gives (and of zero), written straight into `out` with no record or digit string between:
// grid cells and exports write floats one after another. The same rules as GeneralText and
// FixedText on the same digits. False, with `out` untouched, for anything else (the other
// format, values outside Decimal18's range, a fixed form that turns to the exponent form).
bool ShortFloatText(String& out, Extended value, TFloatFormat format, Integer precision, Integer digits,
                    const TFormatSettings& s) {
    if (format != ffGeneral && format != ffFixed && format != ffNumber && format != ffCurrency) return false;
    if (!std::isfinite(value)) return false;
    const Extended magnitude = std::fabs(value);
    const bool general = format == ffGeneral;
    if (!general) digits = std::clamp(digits, 0, 18);
    TShortDecimal d;
    if (magnitude != 0) {
        const double narrow = static_cast<double>(magnitude);
        UInt64 n = 0;
        int exponent = 0;
        if (static_cast<Extended>(narrow) != magnitude || !Decimal18(narrow, n, exponent)) return false;
        // In the general form `digits` is the width of the exponent and not a number of decimals,
        // so it must not limit the rounding. `precision` is used as given; FloatToStrF has already
        // brought it into 1 to 18.
        d = RoundDecimal18(n, exponent, precision, general ? NoDecimalLimit : digits);
    }
    const int x = d.Exponent;
    // Has to be decided before anything is written, since a false return promises that `out` is
    // unchanged.
    if (!general && x > precision) return false;
    char dig[20];
    WriteDigits(d, dig);
    // Neither negative zero nor a negative value that rounded to zero shows a minus.
    const bool negative = std::signbit(value) && d.Count != 0;
    auto digitAt = [&](int index) -> Char {
        return static_cast<Char>(index >= 0 && index < d.Count ? dig[index] : '0');
    };
    // The longest case is 43 characters: a sign, 18 integer digits, 5 separators, the decimal
    // separator and 18 decimals.
    Char buf[64];
    int len = 0;
    if (general) {
        if (d.Count == 0) {
            out.assign(1, u'0');
            return true;
        }
        if (negative) buf[len++] = u'-';
        // The same limits as in GeneralText; the two must change together, or the notation would
        // depend on which path a value took.
        if (x > precision || x < -3) {
            buf[len++] = static_cast<Char>(dig[0]);
            if (d.Count > 1) {
                buf[len++] = s.DecimalSeparator;
                for (int i = 1; i < d.Count; ++i) buf[len++] = static_cast<Char>(dig[i]);
            }
            buf[len++] = u'E';
            int e = x - 1;
            if (e < 0) {
                buf[len++] = u'-';
                e = -e;
            }
            // |e| is at most 18 here: two digits, zeros in front up to the asked count.
            const int eDigits = e >= 10 ? 2 : 1;
            // Pads as AppendExponent does: exponent 5 with three digits asked gets two zeros in
            // front.
            for (int i = eDigits; i < std::clamp(digits, 0, 4); ++i) buf[len++] = u'0';
            if (e >= 10) buf[len++] = static_cast<Char>(u'0' + e / 10);
            buf[len++] = static_cast<Char>(u'0' + e % 10);
        } else if (x <= 0) {
            buf[len++] = u'0';
            buf[len++] = s.DecimalSeparator;
            for (int i = 0; i < -x; ++i) buf[len++] = u'0';
            for (int i = 0; i < d.Count; ++i) buf[len++] = static_cast<Char>(dig[i]);
        } else {
            for (int i = 0; i < x; ++i) buf[len++] = digitAt(i);
            if (d.Count > x) {
                buf[len++] = s.DecimalSeparator;
                for (int i = x; i < d.Count; ++i) buf[len++] = static_cast<Char>(dig[i]);
            }
        }
        out.assign(buf, static_cast<std::size_t>(len));
        return true;
    }
    if (negative && format != ffCurrency) buf[len++] = u'-';
    // For currency no sign has been written yet, so the pattern receives the bare number together
    // with the flag.
    const int numberStart = len;
    if (x <= 0) {
        buf[len++] = u'0';
    } else {
        const Char separator = format == ffFixed ? Char(0) : s.ThousandSeparator;
        for (int i = 0; i < x; ++i) {
            buf[len++] = digitAt(i);
            const int remaining = x - 1 - i;
            if (separator != 0 && remaining > 0 && remaining % 3 == 0) buf[len++] = separator;
        }
    }
    if (digits > 0) {
        buf[len++] = s.DecimalSeparator;
        for (int i = 0; i < digits; ++i) buf[len++] = digitAt(x + i);
    }
    if (format == ffCurrency)
        PlaceCurrency(out, std::u16string_view(buf + numberStart, static_cast<std::size_t>(len - numberStart)), negative, s);
    else
        out.assign(buf, static_cast<std::size_t>(len));
    return true;
}

}  // namespace

String FloatToText(const TFloatRec& rec, TFloatFormat format, Integer precision, Integer digits,
                   const TFormatSettings& settings) {
    return RecordText(rec, format, precision, digits, settings);
}

String FloatToStr(Extended value) { return FloatToStr(value, FormatSettings()); }
String FloatToStr(Extended value, const TFormatSettings& settings) {
    String text;
    // Fifteen digits hide the binary tail: the double nearest 0.1 has the 18 digits
    // 100000000000000006, which cut to 15 leave 0.1.
    FloatToStrF(text, value, ffGeneral, 15, 0, settings);
    return text;
}

String FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits) {
    return FloatToStrF(value, format, precision, digits, FormatSettings());
}
String FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits,
                   const TFormatSettings& settings) {
    String text;
    FloatToStrF(text, value, format, precision, digits, settings);
    return text;
}

void FloatToStrF(String& result, Extended value, TFloatFormat format, Integer precision, Integer digits) {
    FloatToStrF(result, value, format, precision, digits, FormatSettings());
}
void FloatToStrF(String& result, Extended value, TFloatFormat format, Integer precision, Integer digits,
                 const TFormatSettings& settings) {
    // Done before the shortcut, because ShortFloatText relies on it for its buffer size and its
    // table indexes.
    precision = std::clamp(precision, 1, MaxFloatPrecision);
    if (ShortFloatText(result, value, format, precision, digits, settings)) return;
    result = RecordText(ExactRec(value), format, precision, digits, settings);
}

namespace FloatFormatGeneral {

// Reaches the general conversion directly, even for values the integer path could handle, so the
// results of the two can be set side by side.
void FloatToDecimal(TFloatRec& result, Extended value, Integer precision, Integer decimals) {
    GeneralFloatToDecimal(result, value, precision, decimals);
}

String FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits,
                   const TFormatSettings& settings) {
    TFloatRec exact;
    GeneralFloatToDecimal(exact, value, MaxFloatPrecision, NoDecimalLimit);
    return RecordText(std::move(exact), format, std::clamp(precision, 1, MaxFloatPrecision), digits, settings);
}

}  // namespace FloatFormatGeneral

String CurrToStr(Currency value) { return CurrToStr(value, FormatSettings()); }
// A Currency stays in plain notation here: its Exponent lies between -3 and 15, inside the limits
// of GeneralText.
String CurrToStr(Currency value, const TFormatSettings& settings) {
    return RecordText(ExactRec(value), ffGeneral, MaxCurrPrecision, 0, settings);
}

String CurrToStrF(Currency value, TFloatFormat format, Integer digits) {
    return CurrToStrF(value, format, digits, FormatSettings());
}
// `digits` means decimals for the fixed, number and currency forms and the least exponent width
// for the others.
String CurrToStrF(Currency value, TFloatFormat format, Integer digits, const TFormatSettings& settings) {
    return RecordText(ExactRec(value), format, MaxCurrPrecision, digits, settings);
}

String FormatFloat(const String& format, Extended value) { return FormatFloat(format, value, FormatSettings()); }
String FormatFloat(const String& format, Extended value, const TFormatSettings& settings) {
    return FormatPicture(format, ExactRec(value), false, settings);
}

String FormatCurr(const String& format, Currency value) { return FormatCurr(format, value, FormatSettings()); }
// The Currency flag skips the fallback to general form for large values and gives an empty picture
// 19 digits.
String FormatCurr(const String& format, Currency value, const TFormatSettings& settings) {
    return FormatPicture(format, ExactRec(value), true, settings);
}

bool TextToFloat(const String& text, Extended& value, const TFormatSettings& settings) {
    TParsedNumber n;
    return ParseNumber(text, settings.DecimalSeparator, n) && ToBinary(n, value);
}

// Parses straight to Double; going through Extended would round twice. As in the other overloads,
// `value` keeps its old content when the result is false.
bool TextToFloat(const String& text, Double& value, const TFormatSettings& settings) {
    TParsedNumber n;
    return ParseNumber(text, settings.DecimalSeparator, n) && ToBinary(n, value);
}

bool TextToFloat(const String& text, Currency& value, const TFormatSettings& settings) {
    TParsedNumber n;
    if (!ParseNumber(text, settings.DecimalSeparator, n) || n.special != 0) return false;
    // Exact decimal conversion: the value is digits × 10^(exponent - fraction digits); scaled
    // by 10^4 it must be an integer after rounding the dropped digits (halves to even).
    std::string digits = n.digits;
    // How many places the digits must move to become a count of ten-thousandths. 12.34567 has five
    // fraction digits, so shift is -5 + 4 = -1: the last digit is dropped, and being a 7 it raises
    // 123456 to 123457, which is 12.3457.
    long long shift = n.exponent - (static_cast<long long>(digits.size()) - n.pointPos) + 4;
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        value = Currency();
        return true;
    }
    // Leading zeros go so that the length check below counts significant digits; shift is measured
    // from the right end and does not change.
    digits.erase(0, first);
    bool roundUp = false;
    if (shift < 0) {
        long long keep = static_cast<long long>(digits.size()) + shift;
        if (keep < 0) {
            // Even the first digit lies below half a unit of the last decimal.
            digits.clear();
        } else {
            std::string_view dropped = std::string_view(digits).substr(static_cast<std::size_t>(keep));
            char lead = dropped[0];
            bool restNonZero = dropped.find_first_not_of('0', 1) != std::string_view::npos;
            bool lastOdd = keep > 0 && ((digits[static_cast<std::size_t>(keep) - 1] - '0') & 1);
            // Halves go to the even digit here, unlike in RoundDigits: 0.00025 becomes 0.0002 and
            // 0.00035 becomes 0.0004. Any non-zero digit behind the 5 makes it more than half.
            roundUp = lead > '5' || (lead == '5' && (restNonZero || lastOdd));
            digits.resize(static_cast<std::size_t>(keep));
        }
        shift = 0;
    }
    // Also bounds the append below: a large written exponent is refused before any zeros are
    // added.
    if (static_cast<long long>(digits.size()) + shift > 19) return false;
    digits.append(static_cast<std::size_t>(shift), '0');
    UInt64 magnitude = 0;
    for (char d : digits) magnitude = magnitude * 10 + static_cast<UInt64>(d - '0');  // < 10^19: no wrap
    if (roundUp) ++magnitude;
    // The negative side reaches one unit further, as in Int64. The check follows the rounding,
    // which can push the last value over.
    const UInt64 limit = n.negative ? UInt64(1) << 63 : (UInt64(1) << 63) - 1;
    if (magnitude > limit) return false;
    // Negating as unsigned before the cast also covers the lowest value, whose magnitude does not
    // fit a positive Int64.
    value = Currency::FromRaw(n.negative ? static_cast<Int64>(UInt64(0) - magnitude) : static_cast<Int64>(magnitude));
    return true;
}

Extended StrToFloat(const String& text) { return StrToFloat(text, FormatSettings()); }
// Raises EConvertError, quoting the text as given, for malformed input and for values too large;
// values too small come back as zero.
Extended StrToFloat(const String& text, const TFormatSettings& settings) {
    Extended value = 0;
    if (!TextToFloat(text, value, settings)) RaiseInvalidFloat(text);
    return value;
}

Extended StrToFloatDef(const String& text, Extended defaultValue) {
    return StrToFloatDef(text, defaultValue, FormatSettings());
}
// The default also replaces numbers that are well formed but too large, so the caller cannot tell
// the two cases apart.
Extended StrToFloatDef(const String& text, Extended defaultValue, const TFormatSettings& settings) {
    Extended value = 0;
    return TextToFloat(text, value, settings) ? value : defaultValue;
}

bool TryStrToFloat(const String& text, Extended& value) { return TextToFloat(text, value, FormatSettings()); }
bool TryStrToFloat(const String& text, Extended& value, const TFormatSettings& settings) {
    return TextToFloat(text, value, settings);
}
bool TryStrToFloat(const String& text, Double& value) { return TextToFloat(text, value, FormatSettings()); }
bool TryStrToFloat(const String& text, Double& value, const TFormatSettings& settings) {
    return TextToFloat(text, value, settings);
}

Currency StrToCurr(const String& text) { return StrToCurr(text, FormatSettings()); }
// Fails on INF and NAN as well, which StrToFloat accepts, since Currency has no such values.
Currency StrToCurr(const String& text, const TFormatSettings& settings) {
    Currency value;
    if (!TextToFloat(text, value, settings)) RaiseInvalidFloat(text);
    return value;
}

Currency StrToCurrDef(const String& text, Currency defaultValue) {
    return StrToCurrDef(text, defaultValue, FormatSettings());
}
Currency StrToCurrDef(const String& text, Currency defaultValue, const TFormatSettings& settings) {
    Currency value;
    return TextToFloat(text, value, settings) ? value : defaultValue;
}

bool TryStrToCurr(const String& text, Currency& value) { return TextToFloat(text, value, FormatSettings()); }
bool TryStrToCurr(const String& text, Currency& value, const TFormatSettings& settings) {
    return TextToFloat(text, value, settings);
}
