/*
 * Converts between Oracle NUMBER bytes and 64-bit integers, doubles and decimal text, and orders
 * two such values. Reading goes through Decode, which checks the bytes and yields a sign class, a
 * base-100 exponent and digits; ToInt, ToReal, ToString, ToMinimalText and Compare then work on
 * those parts alone. Writing runs the other way: FromInt, FromReal and Parse reduce their input to
 * a sign, an exponent and trimmed digits, which Encode turns into bytes, while zero and the
 * infinities are returned as fixed forms. No state is kept between calls, though the overloads
 * taking a format text use the global format settings.
 */
#include "dataaccess/oranet/NetNumber.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// The enumerators stand in numeric order because Compare orders values of different kinds with a
// plain <.
enum class Kind { NegInfinity, Negative, Zero, Positive, PosInfinity };

// A value taken apart: sign class, base-100 exponent and digits without trailing zeros.
struct Decoded {
    Kind kind = Kind::Zero;
    int exponent = 0;
    int count = 0;
    // Digits run from 0 to 99, most significant first. For a finite value Decode leaves both the
    // first and the last of the count digits nonzero.
    Byte digits[TNetNumber::MaxDigits] = {};
};

[[noreturn]] void RaiseInvalidForm() { throw EConvertError(u"NET: Invalid NUMBER value"); }

// Raises EConvertError for malformed bytes, so callers can use the result unchecked. For zero and
// the infinities count stays 0, which is why callers deal with those kinds before touching digits.
Decoded Decode(std::span<const Byte> v) {
    Decoded d;
    if (v.empty() || v.size() > TNetNumber::MaxLength) RaiseInvalidForm();
    if (v.size() == 1) {
        if (v[0] == 0x80) return d;
        if (v[0] == 0x00) {
            d.kind = Kind::NegInfinity;
            return d;
        }
        RaiseInvalidForm();
    }
    // This has to come before the positive branch: 0x65 is 101, one above the largest digit byte
    // of a positive value, so the form would be refused there.
    if (v.size() == 2 && v[0] == 0xFF && v[1] == 0x65) {
        d.kind = Kind::PosInfinity;
        return d;
    }
    std::size_t end = v.size();
    if (v[0] & 0x80) {
        d.kind = Kind::Positive;
        // Any first byte gives an exponent in range: 0x80 gives -65 and 0xFF gives 62. The
        // negative branch mirrors this, with 0x7F giving -65.
        d.exponent = v[0] - 0xC1;
        for (std::size_t i = 1; i < end; ++i) {
            if (v[i] < 1 || v[i] > 100) RaiseInvalidForm();
            d.digits[d.count++] = static_cast<Byte>(v[i] - 1);
        }
    } else {
        d.kind = Kind::Negative;
        d.exponent = 0x3E - v[0];
        // The terminator cannot be mistaken for a digit, whose bytes end at 101. It is optional
        // here, so a short negative without it is read too; one with nothing but the terminator
        // after the exponent is refused.
        if (v[end - 1] == 102) --end;  // the terminator of short negatives
        if (end < 2) RaiseInvalidForm();
        for (std::size_t i = 1; i < end; ++i) {
            if (v[i] < 2 || v[i] > 101) RaiseInvalidForm();
            d.digits[d.count++] = static_cast<Byte>(101 - v[i]);
        }
    }
    // A leading zero digit would make the exponent wrong for Compare and the text forms. The check
    // also guarantees a nonzero digit that stops the trimming loop below.
    if (d.digits[0] == 0) RaiseInvalidForm();
    while (d.digits[d.count - 1] == 0) --d.count;
    return d;
}

// Forms the bytes of a value from its sign, exponent and digits (first digit not 0,
// trailing zeros already dropped).
TBytes Encode(bool negative, int exponent, const Byte* digits, int count) {
    // The caller must have checked the exponent range and the digit count, as nothing is checked
    // here. For example, 1200 is digit 12 with exponent 1 and becomes C2 0D; -5 is digit 5 with
    // exponent 0 and becomes 3E 60 66.
    TBytes out;
    out.reserve(count + 2);
    if (!negative) {
        out.push_back(static_cast<Byte>(0xC1 + exponent));
        for (int i = 0; i < count; ++i) out.push_back(static_cast<Byte>(digits[i] + 1));
    } else {
        out.push_back(static_cast<Byte>(0x3E - exponent));
        for (int i = 0; i < count; ++i) out.push_back(static_cast<Byte>(101 - digits[i]));
        // The terminator 102 is higher than any digit byte, so in a bytewise comparison -5 (3E 60
        // 66) sorts after -5.01 (3E 60 64 66). With 20 digits the value already fills its 21
        // bytes.
        if (count < TNetNumber::MaxDigits) out.push_back(102);
    }
    return out;
}

TBytes ZeroForm() { return TBytes{0x80}; }

char DecimalSeparatorOf(const TFormatSettings& settings) {
    // The text is built from single bytes, so a separator outside ASCII is replaced by a point, in
    // parsing as well as in output.
    Char c = settings.DecimalSeparator;
    return c > 0 && c < 0x80 ? static_cast<char>(c) : '.';
}

[[noreturn]] void RaiseNotANumber(const AnsiString& text) {
    throw Exception(u"'" + AnsiToString(text) + u"' is not a valid Oracle Number value");
}

}  // namespace

TBytes TNetNumber::FromInt(Int64 value) {
    if (value == 0) return ZeroForm();
    // Negating in unsigned arithmetic keeps the lowest Int64 valid: its magnitude 2^63 has no
    // signed counterpart.
    UInt64 magnitude = value < 0 ? UInt64(0) - static_cast<UInt64>(value) : static_cast<UInt64>(value);
    // Ten places are enough, since 2^63 has 19 decimal digits and so 10 base-100 digits. The
    // division yields the lowest digit first, hence the reversal below.
    Byte reversed[10];
    int n = 0;
    for (; magnitude; magnitude /= 100) reversed[n++] = static_cast<Byte>(magnitude % 100);
    Byte digits[10];
    for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
    int count = n;
    while (digits[count - 1] == 0) --count;
    return Encode(value < 0, n - 1, digits, count);
}

Int64 TNetNumber::ToInt(std::span<const Byte> value) {
    Decoded d = Decode(value);
    switch (d.kind) {
    case Kind::Zero:
        return 0;
    case Kind::NegInfinity:
    case Kind::PosInfinity:
        throw EConvertError(u"NET: An infinite NUMBER value cannot be converted to an integer");
    default:
        break;
    }
    // A negative exponent means the value is a pure fraction, which truncates to 0.
    if (d.exponent < 0) return 0;
    UInt64 magnitude = 0;
    // Exponent 10 means at least 100^10 = 10^20, beyond even an unsigned 64-bit integer. Exponent
    // 9 may or may not fit, so the loop checks each step.
    bool overflow = d.exponent > 9;
    for (int i = 0; i <= d.exponent && !overflow; ++i) {
        // Digits trimmed as trailing zeros count as 0 here, and digits past the exponent are not
        // visited, which is the truncation: 123.45 has digits 1, 23, 45 and exponent 1, so the
        // loop stops at 123.
        UInt64 digit = i < d.count ? d.digits[i] : 0;
        overflow = __builtin_mul_overflow(magnitude, UInt64(100), &magnitude) ||
                   __builtin_add_overflow(magnitude, digit, &magnitude);
    }
    // The negative side reaches one further, to 2^63, so that the lowest Int64 converts back.
    const UInt64 limit = d.kind == Kind::Negative ? UInt64(1) << 63 : (UInt64(1) << 63) - 1;
    if (overflow || magnitude > limit)
        throw EConvertError(u"NET: NUMBER value is out of the range of a 64-bit integer");
    return d.kind == Kind::Negative ? static_cast<Int64>(UInt64(0) - magnitude) : static_cast<Int64>(magnitude);
}

TBytes TNetNumber::FromReal(Double value) {
    if (std::isnan(value)) throw EConvertError(u"NET: Not a number cannot be stored as a NUMBER value");
    if (std::isinf(value)) return value > 0 ? TBytes{0xFF, 0x65} : TBytes{0x00};
    if (value == 0) return ZeroForm();
    // 15 significant decimal digits, correctly rounded: d.dddddddddddddde+x
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 14);
    (void)ec;
    char* ePos = std::find(text, end, 'e');
    int exp10 = 0;
    // from_chars does not accept a leading plus sign, so it is skipped; a minus sign is left for
    // it to read.
    std::from_chars(ePos + (ePos[1] == '+' ? 2 : 1), end, exp10);
    char decimals[18];
    int n = 0;
    // A digit of weight 10^(2k) is the low half of a base-100 digit: lead with a zero.
    int exponent = exp10 >= 0 ? exp10 / 2 : -((-exp10 + 1) / 2);
    // The exponent above is exp10 / 2 rounded down, also for negatives, so the difference is 0 or
    // 1. For 0.05, exp10 is -2 and the exponent -1; the leading zero makes the first pair 05,
    // giving 5 x 100^-1.
    if (exp10 - 2 * exponent == 0) decimals[n++] = '0';
    for (char* p = text; p < ePos; ++p)
        if (*p != '.') decimals[n++] = *p;
    if (n % 2) decimals[n++] = '0';
    Byte digits[9];
    int count = n / 2;
    for (int i = 0; i < count; ++i) digits[i] = static_cast<Byte>((decimals[2 * i] - '0') * 10 + decimals[2 * i + 1] - '0');
    while (digits[count - 1] == 0) --count;
    // The range is tested after rounding to 15 digits, since rounding can carry a value up to the
    // next power of ten.
    if (exponent > MaxExponent) throw EConvertError(u"NET: Value is out of the range of NUMBER");
    if (exponent < MinExponent) return ZeroForm();
    return Encode(value < 0, exponent, digits, count);
}

Double TNetNumber::ToReal(std::span<const Byte> value) {
    Decoded d = Decode(value);
    switch (d.kind) {
    case Kind::Zero:
        return 0;
    case Kind::PosInfinity:
        return HUGE_VAL;
    case Kind::NegInfinity:
        return -HUGE_VAL;
    default:
        break;
    }
    // Digits and power of ten that a double holds exactly give the correctly rounded value in
    // one multiplication or division, as the parser would; the rest goes through the parser.
    const int power = 2 * (d.exponent - d.count + 1);
    // Eight digits keep the mantissa below 10^16, so it cannot overflow, but it may still pass
    // 2^53 and is tested again below. 123.45 has power -2 and is computed as 12345 / 100.
    if (d.count <= 8 && power >= -22 && power <= 22) {
        static constexpr Double powersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        std::uint64_t mantissa = 0;
        for (int i = 0; i < d.count; ++i) mantissa = mantissa * 100 + d.digits[i];
        if (mantissa <= (std::uint64_t(1) << 53)) {
            const Double m = static_cast<Double>(mantissa);
            const Double magnitude = power >= 0 ? m * powersOfTen[power] : m / powersOfTen[-power];
            return d.kind == Kind::Negative ? -magnitude : magnitude;
        }
    }
    // Decimal text of the digits read back by the correctly rounding parser.
    char text[64];
    // The longest text is a sign, 40 digits, the e and a four-character power, 46 characters in
    // all, so the buffer suffices.
    char* p = text;
    if (d.kind == Kind::Negative) *p++ = '-';
    for (int i = 0; i < d.count; ++i) {
        *p++ = static_cast<char>('0' + d.digits[i] / 10);
        *p++ = static_cast<char>('0' + d.digits[i] % 10);
    }
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, power).ptr;
    Double result = 0;
    std::from_chars(text, p, result);
    return result;
}

TBytes TNetNumber::Parse(const AnsiString& text, const AnsiString&) {
    return Parse(text, FormatSettings());
}

TBytes TNetNumber::Parse(const AnsiString& text, const TFormatSettings& settings) {
    const char separator = DecimalSeparatorOf(settings);
    std::size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The significant decimal digits, and where the decimal point falls among them.
    std::string digits;
    // Counts the integer positions from the first significant digit, and goes negative for zeros
    // after the point: 123.4 gives 3, 0.0012 gives -2.
    long long point = 0;
    bool anyDigit = false, seenSeparator = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (digits.empty() && c == '0') {
                if (seenSeparator) --point;  // a zero after the point moves the first digit right
                continue;
            }
            digits.push_back(c);
            if (!seenSeparator) ++point;
        } else if (c == separator && !seenSeparator) {
            seenSeparator = true;
        } else {
            break;
        }
    }
    if (!anyDigit) RaiseNotANumber(text);
    // An exponent: E or e, an optional sign and at least one digit.
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        const std::size_t first = i;
        // Once the exponent reaches 100000, further digits are consumed but not added, so a long
        // run of them cannot overflow it.
        long long exponent = 0;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
        if (i == first) RaiseNotANumber(text);
        point += negativeExponent ? -exponent : exponent;
    }
    while (i < n && text[i] == ' ') ++i;
    if (i != n) RaiseNotANumber(text);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // Zero leaves before the range check, so it is accepted with any exponent and its sign is
    // dropped.
    if (digits.empty()) return ZeroForm();

    // Base-100 digits aligned on the point: an odd count of integer positions takes a zero in
    // front, so the first pair holds weight 100^exponent.
    const long long pad = ((point % 2) + 2) % 2;
    // For 123.4 the digits 1234 with point 3 become 012340, the pairs 1, 23, 40 with exponent 1.
    // For 0.0012 no padding is needed and the pair 12 gets exponent -2.
    if (pad) digits.insert(digits.begin(), '0');
    if (digits.size() % 2) digits.push_back('0');
    const long long exponent = (point + pad) / 2 - 1;
    const std::size_t count = digits.size() / 2;
    // Excess digits are refused, not rounded. The alignment zero counts too: 40 significant digits
    // fit when the point is even but need 21 pairs when it is odd.
    if (count > static_cast<std::size_t>(MaxDigits) || exponent > MaxExponent || exponent < MinExponent)
        RaiseNotANumber(text);
    Byte pairs[MaxDigits];
    for (std::size_t k = 0; k < count; ++k)
        pairs[k] = static_cast<Byte>((digits[2 * k] - '0') * 10 + (digits[2 * k + 1] - '0'));
    return Encode(negative, static_cast<int>(exponent), pairs, static_cast<int>(count));
}

AnsiString TNetNumber::ToString(std::span<const Byte> value, const AnsiString&) {
    return ToString(value, FormatSettings());
}

AnsiString TNetNumber::ToString(std::span<const Byte> value, const TFormatSettings& settings) {
    Decoded d = Decode(value);
    if (d.kind == Kind::Zero) return "0";
    if (d.kind == Kind::NegInfinity || d.kind == Kind::PosInfinity)
        throw EConvertError(u"NET: An infinite NUMBER value has no decimal text");
    AnsiString out;
    out.reserve(2 * d.count + 2 * std::abs(d.exponent) + 4);
    if (d.kind == Kind::Negative) out.push_back('-');
    // Places past the stored digits print as 00, which restores the trailing zeros of large
    // integers: digit 12 with exponent 1 prints 1200.
    auto putDigit = [&](int k) {
        int digit = k < d.count ? d.digits[k] : 0;
        out.push_back(static_cast<char>('0' + digit / 10));
        out.push_back(static_cast<char>('0' + digit % 10));
    };
    int k = 0;
    if (d.exponent >= 0) {
        std::size_t start = out.size();
        for (; k <= d.exponent; ++k) putDigit(k);
        if (out[start] == '0') out.erase(start, 1);  // the first digit is never 0, so one zero at most
    } else {
        out.push_back('0');
    }
    if (k < d.count) {
        out.push_back(DecimalSeparatorOf(settings));
        // Writes the empty base-100 places between the point and the first digit. For 0.0005,
        // digit 5 with exponent -2, that is one 00, followed by 05.
        for (int z = d.exponent + 1; z < 0; ++z) out.append("00");
        for (; k < d.count; ++k) putDigit(k);
        // The last base-100 digit is not 0, so at most one zero is surplus: 1.5 is held as 1 and
        // 50.
        if (out.back() == '0') out.pop_back();
    }
    return out;
}

AnsiString TNetNumber::ToMinimalText(std::span<const Byte> value, const TFormatSettings& settings) {
    AnsiString plain = ToString(value, settings);
    if (plain.size() <= MinimalTextLength) return plain;
    // Scientific form: the first significant digit, the others after the separator, then the
    // power of ten.
    Decoded d = Decode(value);
    std::string digits;
    for (int k = 0; k < d.count; ++k) {
        digits.push_back(static_cast<char>('0' + d.digits[k] / 10));
        digits.push_back(static_cast<char>('0' + d.digits[k] % 10));
    }
    // This is the power of ten of the first pair's high half; when that half is 0, the digit is
    // dropped and the power lowered by one. 10^70 has digit 1 and exponent 35, so 01 with power 71
    // becomes 1E+70.
    int power = 2 * d.exponent + 1;
    if (digits.front() == '0') {
        digits.erase(0, 1);
        --power;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    AnsiString out;
    if (d.kind == Kind::Negative) out.push_back('-');
    out.push_back(digits.front());
    if (digits.size() > 1) {
        out.push_back(DecimalSeparatorOf(settings));
        out.append(digits, 1, std::string::npos);
    }
    out.push_back('E');
    out.push_back(power < 0 ? '-' : '+');
    const AnsiString magnitude = std::to_string(std::abs(power));
    if (magnitude.size() < 2) out.push_back('0');
    out += magnitude;
    return out;
}

Integer TNetNumber::Compare(std::span<const Byte> a, std::span<const Byte> b) {
    Decoded x = Decode(a), y = Decode(b);
    if (x.kind != y.kind) return x.kind < y.kind ? -1 : 1;
    if (x.kind != Kind::Positive && x.kind != Kind::Negative) return 0;
    int order = 0;
    if (x.exponent != y.exponent) {
        order = x.exponent < y.exponent ? -1 : 1;
    } else {
        int n = std::min(x.count, y.count);
        for (int i = 0; i < n && order == 0; ++i)
            if (x.digits[i] != y.digits[i]) order = x.digits[i] < y.digits[i] ? -1 : 1;
        // With equal leading digits the longer value has the larger magnitude, because its extra
        // digits do not end in zero: 1.5 is above 1. The order found is of magnitudes, so it is
        // turned round for negatives.
        if (order == 0 && x.count != y.count) order = x.count < y.count ? -1 : 1;
    }
    return x.kind == Kind::Negative ? -order : order;
}

// Compares bytes without Decode, so an empty or malformed value answers false instead of raising.
bool TNetNumber::IsZeroForm(std::span<const Byte> value) {
    return (value.size() == 1 && (value[0] == 0x80 || value[0] == 0x00)) ||
           (value.size() == 2 && value[0] == 0xFF && value[1] == 0x65);
}
