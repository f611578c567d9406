/*
 * Implements the arithmetic, calendar and text rules behind the database values: exact decimal
 * numbers, dates held as seconds, and a tagged value carrying one of several types. A number lives
 * in one of two forms, an Int64 scaled by 10^6 or, where that doesn't fit, up to 38 decimal digits
 * with a sign and an exponent. The operators try the scaled form first and otherwise work on
 * OraDecimal, whose ToNumber rounds, checks the range and picks the form of the result. Dates
 * count seconds from 1970-01-01 and are floored to whole days before calendar parts are taken, so
 * earlier moments work too. The value factories turn empty text and empty RAW into null, and the
 * typed accessors throw on a mismatch instead of converting.
 */
#include "testserver/OraValue.h"

#include "testserver/OraError.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {


// True means the sum did not fit; out then holds the wrapped result and must not be used.
bool AddOverflows(Int64 a, Int64 b, Int64& out) { return __builtin_add_overflow(a, b, &out); }

// Takes 128 bits so that a product or quotient can be tested before it is narrowed; a cast first
// would hide the overflow.
bool FitsScaled(__int128 value) {
    return value <= std::numeric_limits<Int64>::max() && value >= std::numeric_limits<Int64>::min();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Days from 1970-01-01 of a proleptic Gregorian date.
Int64 DaysFromCivil(Int64 y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last in the year: January and February
    // belong to the year before. For 1970-01-01 y becomes 1969.
    y -= m <= 2;
    // An era is 400 years or 146097 days. Subtracting 399 first makes the division round down for
    // negative years, so yoe stays within 0..399.
    const Int64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Day of the March-based year: the 153/5 slope reproduces the run of 31 and 30 day months.
    // January 1st gives (153 * 10 + 2) / 5 + 1 - 1 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the count for 1970-01-01 itself: era 4 gives 584388, doe is 135080, and the sum
    // less 719468 is 0.
    return era * 146097 + Int64(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and 400-year eras; the two must
// change together.
void CivilFromDays(Int64 z, int& year, int& month, int& day) {
    z += 719468;
    const Int64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out of the day count before dividing by 365, so the last day of a leap
    // year doesn't spill into the next one.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const Int64 y = Int64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month index from March = 0, so 10 and 11 are January and February; those two belong to the
    // next calendar year, which the last line adds back.
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(y + (month <= 2));
}

// The month indexes the table directly and must already be known to lie in 1..12.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Rounds toward minus infinity where the built-in division rounds toward zero: second -1 belongs
// to day -1, not to day 0.
Int64 FloorDiv(Int64 a, Int64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// ---- OraNumber ------------------------------------------------------------------------

// A signed decimal of any length while it is worked on: digits (most significant first)
// times ten to exponent. Every result goes back through ToNumber, which rounds it to the
// server's 38 digits and chooses the form.
struct OraDecimal {
    // Zero is an empty digit string. Normalize also clears its sign and exponent, so zero has a
    // single representation.
    bool negative = false;
    std::string digits;
    int exponent = 0;

    static OraDecimal Of(const OraNumber& n) {
        OraDecimal d;
        // A wide number already has this shape; a scaled one becomes its integer digits with
        // exponent -6. For example 1500000 turns into "1500000" and, once normalized, "15" with
        // exponent -1.
        if (n.IsWide()) {
            d.negative = n.negative_;
            d.digits.assign(n.digits_.data(), n.digitCount_);
            d.exponent = n.exponent_;
        } else if (n.scaled_ != 0) {
            d.negative = n.scaled_ < 0;
            // Negated in 128 bits because the magnitude of the lowest Int64 has no Int64
            // counterpart.
            const unsigned __int128 magnitude = n.scaled_ < 0 ? -__int128(n.scaled_) : __int128(n.scaled_);
            d.digits = std::to_string(UInt64(magnitude));
            d.exponent = -OraNumber::kScale;
        }
        d.Normalize();
        return d;
    }

    bool IsZero() const { return digits.empty(); }
    // The power of ten of the leading digit.
    int Leading() const { return int(digits.size()) - 1 + exponent; }

    void Normalize() {
        size_t lead = 0;
        while (lead < digits.size() && digits[lead] == '0') ++lead;
        // Leading zeros go without touching the exponent, while each trailing zero removed raises
        // it by one; the value stays the same in both cases.
        digits.erase(0, lead);
        while (!digits.empty() && digits.back() == '0') {
            digits.pop_back();
            ++exponent;
        }
        if (digits.empty()) {
            negative = false;
            exponent = 0;
        }
    }

    // Rounds half away from zero to the server's digits and picks the form.
    OraNumber ToNumber() {
        // Must come first: the digit count, Leading and the choice of form below all assume there
        // are no outer zeros.
        Normalize();
        if (digits.size() > size_t(OraNumber::kMaxDigits)) {
            // The first dropped digit alone decides the rounding, and the exponent grows by the
            // number of digits dropped.
            const bool up = digits[size_t(OraNumber::kMaxDigits)] >= '5';
            exponent += int(digits.size()) - OraNumber::kMaxDigits;
            digits.resize(size_t(OraNumber::kMaxDigits));
            if (up) {
                int k = int(digits.size()) - 1;
                // The carry runs through trailing nines. If all 38 digits are nines, a 1 is put in
                // front of the zeros, and the Normalize that follows folds those zeros into the
                // exponent.
                for (; k >= 0 && digits[size_t(k)] == '9'; --k) digits[size_t(k)] = '0';
                if (k >= 0) ++digits[size_t(k)];
                else digits.insert(0, 1, '1');
            }
            Normalize();
        }
        OraNumber n;
        // Magnitudes below 10^-130 quietly become zero, whereas those from 10^126 upward raise the
        // overflow error.
        if (IsZero() || Leading() < -130) return n;
        if (Leading() >= 126) RaiseOra(kOraNumericOverflow);
        // The scaled form needs at most six decimals. With the leading digit below 10^19 the
        // scaled value stays under 10^25, so the 128-bit loops can't overflow before the Int64
        // limit is tested.
        if (exponent >= -OraNumber::kScale && Leading() < 19) {
            __int128 scaled = 0;
            for (char c : digits) scaled = scaled * 10 + (c - '0');
            for (int k = exponent + OraNumber::kScale; k > 0; --k) scaled *= 10;
            if (scaled <= std::numeric_limits<Int64>::max()) return OraNumber::FromScaled(Int64(negative ? -scaled : scaled));
        }
        // Everything else is kept wide, with outer zeros already stripped; IsInteger relies on
        // that.
        n.negative_ = negative;
        n.digitCount_ = Byte(digits.size());
        std::copy(digits.begin(), digits.end(), n.digits_.begin());
        n.exponent_ = exponent;
        return n;
    }
};

namespace {

// Magnitudes as digit strings without leading zeros ("" is zero).
int CompareMagnitudes(const std::string& a, const std::string& b) {
    // Without leading zeros the longer string is the larger number, and equal lengths compare
    // correctly as text.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Turns a string of zeros into "", the form of zero that CompareMagnitudes expects.
std::string StripLeading(std::string s) {
    size_t lead = 0;
    while (lead < s.size() && s[lead] == '0') ++lead;
    return s.substr(lead);
}

std::string AddMagnitudes(const std::string& a, const std::string& b) {
    std::string out;
    int carry = 0;
    // Works from the last digit forward and keeps going while a carry remains, so 99 + 1 gets its
    // third digit.
    for (size_t k = 0; k < std::max(a.size(), b.size()) || carry; ++k) {
        int sum = carry;
        if (k < a.size()) sum += a[a.size() - 1 - k] - '0';
        if (k < b.size()) sum += b[b.size() - 1 - k] - '0';
        out.push_back(char('0' + sum % 10));
        carry = sum / 10;
    }
    std::reverse(out.begin(), out.end());
    return StripLeading(out);
}

// a - b for a >= b.
std::string SubtractMagnitudes(const std::string& a, const std::string& b) {
    std::string out;
    int borrow = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        // The difference lies between -10 and 9, so adding 10 before the remainder gives the right
        // digit in the extreme case 0 - 1 - 9 as well, which yields 0 and another borrow.
        int d = (a[a.size() - 1 - k] - '0') - borrow - (k < b.size() ? b[b.size() - 1 - k] - '0' : 0);
        borrow = d < 0;
        out.push_back(char('0' + (d + 10) % 10));
    }
    std::reverse(out.begin(), out.end());
    return StripLeading(out);
}

// Digits and exponent of the exact integer value of d (its digits with zeros appended to
// reach the given exponent, which is at most d's).
std::string AlignedTo(const OraDecimal& d, int exponent) { return d.digits + std::string(size_t(d.exponent - exponent), '0'); }

OraNumber AddDecimals(OraDecimal a, OraDecimal b) {
    // A zero has exponent 0 whatever its origin, so leaving early avoids padding the other operand
    // for nothing.
    if (a.IsZero()) return b.ToNumber();
    if (b.IsZero()) return a.ToNumber();
    // Both operands are written as integers at the smaller exponent. 1.5 + 0.25 becomes 150 + 25
    // at exponent -2, giving 175 or 1.75.
    const int exponent = std::min(a.exponent, b.exponent);
    const std::string x = StripLeading(AlignedTo(a, exponent)), y = StripLeading(AlignedTo(b, exponent));
    OraDecimal r;
    r.exponent = exponent;
    if (a.negative == b.negative) {
        r.negative = a.negative;
        r.digits = AddMagnitudes(x, y);
    } else if (CompareMagnitudes(x, y) >= 0) {
        r.negative = a.negative;
        r.digits = SubtractMagnitudes(x, y);
    } else {
        r.negative = b.negative;
        r.digits = SubtractMagnitudes(y, x);
    }
    return r.ToNumber();
}

OraNumber MultiplyDecimals(const OraDecimal& a, const OraDecimal& b) {
    if (a.IsZero() || b.IsZero()) return OraNumber();
    // Schoolbook multiplication: two numbers of m and n digits need at most m + n cells. The
    // columns are summed first and the carries resolved in one pass afterwards.
    std::vector<int> product(a.digits.size() + b.digits.size(), 0);
    for (size_t i = a.digits.size(); i-- > 0;)
        for (size_t j = b.digits.size(); j-- > 0;) product[i + j + 1] += (a.digits[i] - '0') * (b.digits[j] - '0');
    // 12 * 34 gives the columns 0, 3, 10, 8, which the carries turn into 0, 4, 0, 8; ToNumber
    // drops the leading zero.
    for (size_t k = product.size(); k-- > 1;) {
        product[k - 1] += product[k] / 10;
        product[k] %= 10;
    }
    OraDecimal r;
    r.negative = a.negative != b.negative;
    for (int d : product) r.digits.push_back(char('0' + d));
    r.exponent = a.exponent + b.exponent;
    return r.ToNumber();
}

// Long division to two digits past the server's, which ToNumber rounds away.
OraNumber DivideDecimals(const OraDecimal& a, const OraDecimal& b) {
    if (b.IsZero()) RaiseOra(kOraDivisorZero);
    if (a.IsZero()) return OraNumber();
    // Enough zeros are appended for the quotient to have at least 40 significant digits. For 1 / 3
    // that is 38 + 2 + 1 - 1 = 40 zeros.
    const int extra = std::max(0, OraNumber::kMaxDigits + 2 + int(b.digits.size()) - int(a.digits.size()));
    const std::string dividend = a.digits + std::string(size_t(extra), '0');
    std::string quotient, remainder;
    for (char c : dividend) {
        remainder = StripLeading(remainder + c);
        int times = 0;
        // The remainder is below the divisor before each new digit comes in, so at most nine
        // subtractions are needed and times fits one digit.
        while (CompareMagnitudes(remainder, b.digits) >= 0) {
            remainder = SubtractMagnitudes(remainder, b.digits);
            ++times;
        }
        quotient.push_back(char('0' + times));
    }
    OraDecimal r;
    r.negative = a.negative != b.negative;
    r.digits = quotient;
    // A remainder left over pushes a last digit up only where it could matter for rounding.
    if (!remainder.empty()) r.digits.push_back('1');
    // Undoes the appended zeros and, when a remainder added a further digit, that place too. For 1
    // / 3 the exponent is 0 - 0 - 40 - 1 = -41.
    r.exponent = a.exponent - b.exponent - extra - (remainder.empty() ? 0 : 1);
    return r.ToNumber();
}

// The plain text of digits times ten to exponent, "0" before a leading point.
std::string PlainDigits(const std::string& digits, int exponent) {
    // "15" gives "1500" for exponent 2, "1.5" for -1 and "0.0015" for -4, where the point lies two
    // places before the digits.
    if (exponent >= 0) return digits + std::string(size_t(exponent), '0');
    const int point = int(digits.size()) + exponent;
    if (point > 0) return digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
    return "0." + std::string(size_t(-point), '0') + digits;
}

// The first byte can't occur in valid UTF-8, which tells a wide number's cell from ordinary text.
// WideCell and FromWideCell share this tag, and stored cells depend on it.
constexpr char kWideCellTag[] = {char(0xF7), 'N', 'U', 'M'};

}  // namespace

OraNumber OraNumber::FromInteger(Int64 value) {
    // The limits are divided instead of multiplying the value, so the test itself can't overflow.
    // Integers beyond about 9.2 * 10^12 go through OraDecimal.
    if (value <= std::numeric_limits<Int64>::max() / kFactor && value >= std::numeric_limits<Int64>::min() / kFactor)
        return FromScaled(value * kFactor);
    OraDecimal d;
    d.negative = value < 0;
    const unsigned __int128 magnitude = value < 0 ? -__int128(value) : __int128(value);
    d.digits = std::to_string(UInt64(magnitude));
    return d.ToNumber();
}

OraNumber OraNumber::FromDouble(double value) {
    // NaN and the infinities have no decimal digits, so they raise the overflow error before any
    // conversion.
    if (value != value || value == std::numeric_limits<double>::infinity() ||
        value == -std::numeric_limits<double>::infinity())
        RaiseOra(kOraNumericOverflow);
    char buffer[64];
    // Writes the shortest text that reads back as the same double, so 0.1 becomes exactly 0.1 and
    // not its long binary expansion. The buffer isn't terminated; result.ptr marks the end.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Parse(std::string_view(buffer, result.ptr - buffer));
}

// Accepts blanks around the number, a sign, one decimal point and an exponent. Malformed text
// returns false and leaves result as it was, but a well-formed number of 10^126 or more still
// raises the overflow error in ToNumber.
bool OraNumber::TryParse(std::string_view text, OraNumber& result) {
    size_t i = 0, n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    while (n > i && IsBlank(text[n - 1])) --n;
    OraDecimal d;
    if (i < n && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
    // digitCount also counts the leading zeros that aren't stored, so "0" and ".0" are accepted
    // while "." and a lone sign are refused.
    int fractionDigits = 0, digitCount = 0;
    bool seenPoint = false;
    for (; i < n; ++i) {
        char c = text[i];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (c >= '0' && c <= '9') {
            ++digitCount;
            // Leading zeros carry nothing (after the point they still count as places).
            if (!(d.digits.empty() && c == '0')) d.digits.push_back(c);
            if (seenPoint) ++fractionDigits;
        } else {
            // A second point or a foreign character ends the digits here; unless it starts an
            // exponent, the check that the whole text was used then refuses it.
            break;
        }
    }
    if (digitCount == 0) return false;
    int exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        int expDigits = 0;
        // The exponent stops growing once it reaches 100000, which keeps a long run of digits from
        // overflowing the int and is already far outside the number range.
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++expDigits)
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
        if (expDigits == 0) return false;
        if (expNegative) exponent = -exponent;
    }
    if (i != n) return false;
    // "0.05" keeps the digit "5" with two fraction digits, hence exponent -2; "1.5e3" gives "15"
    // with 3 - 1 = 2.
    d.exponent = exponent - fractionDigits;
    result = d.ToNumber();
    return true;
}

OraNumber OraNumber::Parse(std::string_view text) {
    OraNumber n;
    if (!TryParse(text, n)) RaiseOra(kOraInvalidNumber);
    return n;
}

// Gives the value times 10^6. A scaled number returns as it is, while a wide one may lose decimals
// or raise the overflow error.
Int64 OraNumber::Scaled() const {
    if (!IsWide()) return scaled_;
    const OraDecimal d = OraDecimal::Of(*this);
    // From 10^13 upward the scaled value would reach 10^19, past the Int64 range.
    if (d.Leading() >= 13) RaiseOra(kOraNumericOverflow);
    // Digits past the sixth decimal are rounded half away from zero.
    __int128 scaled = 0;
    // Number of digits that lie at or before the sixth decimal. 0.12345678 has eight digits at
    // exponent -8, so six are kept and the next one, 7, rounds 123456 up to 123457.
    const int kept = int(d.digits.size()) + std::min(0, d.exponent + kScale);
    for (int k = 0; k < kept; ++k) scaled = scaled * 10 + (d.digits[size_t(k)] - '0');
    for (int k = d.exponent + kScale; k > 0; --k) scaled *= 10;
    // With kept at 0 the first digit sits in the seventh decimal and can still round up to one
    // unit; a negative count means the value is too small for that.
    if (kept >= 0 && kept < int(d.digits.size()) && d.digits[size_t(kept)] >= '5') ++scaled;
    if (scaled > std::numeric_limits<Int64>::max()) RaiseOra(kOraNumericOverflow);
    return Int64(negative_ ? -scaled : scaled);
}

// Cuts toward zero in both forms, so -1.9 gives -1.
Int64 OraNumber::Truncated() const {
    if (!IsWide()) return scaled_ / kFactor;
    const OraDecimal d = OraDecimal::Of(*this);
    // Limits the whole part to 18 digits, which fit Int64 without a check at each step.
    if (d.Leading() >= 18) RaiseOra(kOraNumericOverflow);
    Int64 whole = 0;
    for (int k = 0; k < int(d.digits.size()) + std::min(0, d.exponent); ++k) whole = whole * 10 + (d.digits[size_t(k)] - '0');
    for (int k = d.exponent; k > 0; --k) whole *= 10;
    return negative_ ? -whole : whole;
}

// Writes the digits without outer zeros and without a terminator, returns how many there are, and
// sets leading to the power of ten of the first one. Zero returns 0 digits with leading 0.
int OraNumber::SignificantDigits(char (&digits)[kMaxDigits], int& leading) const {
    if (IsWide()) {
        std::copy(digits_.begin(), digits_.begin() + digitCount_, digits);
        leading = digitCount_ - 1 + exponent_;
        return digitCount_;
    }
    leading = 0;
    if (scaled_ == 0) return 0;
    // Unsigned subtraction gives the right magnitude for the lowest Int64 as well, where a plain
    // negation would overflow.
    UInt64 magnitude = scaled_ < 0 ? UInt64(0) - UInt64(scaled_) : UInt64(scaled_);
    int trailing = 0;
    while (magnitude % 10 == 0) {
        magnitude /= 10;
        ++trailing;
    }
    char reversed[20];
    int count = 0;
    for (; magnitude != 0; magnitude /= 10) reversed[count++] = char('0' + magnitude % 10);
    for (int k = 0; k < count; ++k) digits[k] = reversed[count - 1 - k];
    // For 1500000 five zeros are removed and "15" remains, so leading is 2 - 1 + 5 - 6 = 0, as
    // fits 1.5.
    leading = count - 1 + trailing - kScale;
    return count;
}

// A wide number with a negative exponent ends in a nonzero decimal, because ToNumber strips
// trailing zeros; the sign of the exponent is therefore enough.
bool OraNumber::IsInteger() const { return IsWide() ? exponent_ >= 0 : scaled_ % kFactor == 0; }

double OraNumber::ToDouble() const {
    // Via text so that 3005.06 gives the double nearest to 3005.06.
    std::string s = IsWide() ? PlainText() : ToString();
    return std::strtod(s.c_str(), nullptr);
}

// Writes out every zero, so the text can run to more than a hundred characters; ToString is the
// one that limits the length.
std::string OraNumber::PlainText() const {
    const OraDecimal d = OraDecimal::Of(*this);
    if (d.IsZero()) return "0";
    return (d.negative ? "-" : "") + PlainDigits(d.digits, d.exponent);
}

std::string OraNumber::ToString() const {
    if (IsWide()) {
        std::string text = PlainText();
        // The zero before a leading point is dropped, giving ".5" and "-.5", to match the scaled
        // branch below.
        if (text.rfind("0.", 0) == 0) text.erase(0, 1);
        if (text.rfind("-0.", 0) == 0) text.erase(1, 1);
        if (text.size() <= 40) return text;
        // Too long for the plain form: one digit before the point and the exponent.
        const OraDecimal d = OraDecimal::Of(*this);
        std::string s = d.negative ? "-" : "";
        s += d.digits.substr(0, 1);
        if (d.digits.size() > 1) s += "." + d.digits.substr(1);
        // The exponent belongs to the first digit, which now stands alone before the point: 10^50
        // is written "1E+50".
        const int e = d.Leading();
        s += e < 0 ? "E-" : "E+";
        s += std::to_string(e < 0 ? -e : e);
        return s;
    }
    unsigned __int128 magnitude = scaled_ < 0 ? -__int128(scaled_) : __int128(scaled_);
    UInt64 whole = UInt64(magnitude / kFactor);
    UInt64 fraction = UInt64(magnitude % kFactor);
    std::string text = scaled_ < 0 ? "-" : "";
    // The whole part is left out only when a fraction follows, so 500000 gives ".5" and zero still
    // gives "0".
    if (whole != 0 || fraction == 0) text += std::to_string(whole);
    if (fraction != 0) {
        std::string f = std::to_string(fraction);
        // Restores the zeros that the integer conversion lost. 1050000 has the fraction 50000,
        // which is padded to "050000" and trimmed to "05", giving "1.05".
        f.insert(0, size_t(kScale) - f.size(), '0');
        while (!f.empty() && f.back() == '0') f.pop_back();
        text += "." + f;
    }
    return text;
}

OraNumber OraNumber::operator+(const OraNumber& other) const {
    Int64 r;
    // If the scaled sum overflows, r is discarded and the sum is worked out again on decimal
    // digits.
    if (!IsWide() && !other.IsWide() && !AddOverflows(scaled_, other.scaled_, r)) return FromScaled(r);
    return AddDecimals(OraDecimal::Of(*this), OraDecimal::Of(other));
}

OraNumber OraNumber::operator-(const OraNumber& other) const { return *this + -other; }

// Exact while the result has at most six decimals and stays in the scaled range; any other
// result is worked out to the type's 38 digits, as the server does.
OraNumber OraNumber::operator*(const OraNumber& other) const {
    if (!IsWide() && !other.IsWide()) {
        // Both factors are below 2^63, so their product fits 127 bits.
        const __int128 product = __int128(scaled_) * other.scaled_;
        // 1.5 * 1.5 is 2250000000000, which divides evenly into 2250000. A remainder would mean a
        // seventh decimal, as with 0.001 * 0.0001, and that goes to the decimal path.
        if (product % kFactor == 0 && FitsScaled(product / kFactor)) return FromScaled(Int64(product / kFactor));
    }
    return MultiplyDecimals(OraDecimal::Of(*this), OraDecimal::Of(other));
}

OraNumber OraNumber::operator/(const OraNumber& other) const {
    if (!IsWide() && !other.IsWide()) {
        if (other.scaled_ == 0) RaiseOra(kOraDivisorZero);
        // The additional factor cancels the one lost between the two scaled operands: 1 / 4 is
        // 10^12 / 4000000 = 250000, or .25. Inexact quotients such as 1 / 3 take the long
        // division.
        const __int128 numerator = __int128(scaled_) * kFactor;
        if (numerator % other.scaled_ == 0 && FitsScaled(numerator / other.scaled_))
            return FromScaled(Int64(numerator / other.scaled_));
    }
    return DivideDecimals(OraDecimal::Of(*this), OraDecimal::Of(other));
}

OraNumber OraNumber::operator-() const {
    if (!IsWide()) {
        // The lowest Int64 has no positive counterpart, so it is negated as a decimal and comes
        // back in the wide form.
        if (scaled_ != std::numeric_limits<Int64>::min()) return FromScaled(-scaled_);
        OraDecimal d = OraDecimal::Of(*this);
        d.negative = false;
        return d.ToNumber();
    }
    OraNumber n = *this;
    n.negative_ = !negative_;
    return n;
}

std::strong_ordering OraNumber::operator<=>(const OraNumber& other) const {
    // Two scaled numbers compare directly. Any other pair is brought to decimal form, so equal
    // values compare equal whichever form each has.
    if (!IsWide() && !other.IsWide()) return scaled_ <=> other.scaled_;
    const OraDecimal a = OraDecimal::Of(*this), b = OraDecimal::Of(other);
    const int signA = a.IsZero() ? 0 : a.negative ? -1 : 1, signB = b.IsZero() ? 0 : b.negative ? -1 : 1;
    if (signA != signB || signA == 0) return signA <=> signB;
    // With equal signs the power of the leading digit decides first; only when it matches are the
    // digits padded to one length and compared as text, as 1.5 against 1.25 becomes "150" against
    // "125".
    int magnitude = a.Leading() != b.Leading() ? (a.Leading() < b.Leading() ? -1 : 1) : 0;
    if (magnitude == 0) {
        const size_t length = std::max(a.digits.size(), b.digits.size());
        const std::string x = a.digits + std::string(length - a.digits.size(), '0');
        const std::string y = b.digits + std::string(length - b.digits.size(), '0');
        const int c = x.compare(y);
        magnitude = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // Among negative numbers the larger magnitude is the smaller value.
    return (signA < 0 ? -magnitude : magnitude) <=> 0;
}

// Layout: four tag bytes, a sign, four exponent bytes with the highest first, then the digits as
// text. It writes only the wide fields, so a scaled number must not be stored this way.
std::string OraNumber::WideCell() const {
    std::string cell(kWideCellTag, sizeof kWideCellTag);
    cell.push_back(negative_ ? '-' : '+');
    // The bias of 2^31 makes negative exponents storable as unsigned: -7 becomes 0x7FFFFFF9.
    // FromWideCell subtracts the same amount.
    const UInt64 biased = UInt64(Int64(exponent_) + (Int64(1) << 31));
    for (int k = 3; k >= 0; --k) cell.push_back(char((biased >> (8 * k)) & 0xFF));
    cell.append(digits_.data(), digitCount_);
    return cell;
}

bool OraNumber::FromWideCell(const void* bytes, size_t size, OraNumber& result) {
    const char* b = static_cast<const char*>(bytes);
    constexpr size_t head = sizeof kWideCellTag + 5;
    // At least one digit and at most 38 must follow the nine-byte head. The size is tested before
    // the bytes are compared, so a short cell isn't read past its end.
    if (!b || size <= head || size > head + kMaxDigits || std::memcmp(b, kWideCellTag, sizeof kWideCellTag) != 0)
        return false;
    if (b[4] != '-' && b[4] != '+') return false;
    OraDecimal d;
    d.negative = b[4] == '-';
    const UInt64 biased = ReadBigEndian(reinterpret_cast<const Byte*>(b + 5), 4);
    d.exponent = int(Int64(biased) - (Int64(1) << 31));
    d.digits.assign(b + head, size - head);
    for (char c : d.digits)
        if (c < '0' || c > '9') return false;
    // Goes through ToNumber so that the result obeys the usual rules on outer zeros, range and
    // form, whatever digits the cell held.
    result = d.ToNumber();
    return true;
}

// ---- OraDate --------------------------------------------------------------------------

OraDate OraDate::FromParts(int year, int month, int day, int hour, int minute, int second) {
    // The month is tested before DaysInMonth uses it as an index, so the order of these conditions
    // matters. Year 0 is refused along with everything outside -4712..9999.
    if (year < -4712 || year > 9999 || year == 0 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        RaiseOra(kOraInvalidDate);
    return FromEpochSeconds(DaysFromCivil(year, unsigned(month), unsigned(day)) * kSecondsPerDay +
                            hour * 3600 + minute * 60 + second);
}

OraDate OraDate::Now() {
    using namespace std::chrono;
    // The system clock is taken without any zone shift, so the calendar parts read from the result
    // are those of UTC.
    Int64 utc = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    return FromEpochSeconds(utc);
}

// Stays within 0..86399 before 1970 too: second -1 gives 86399.
Int64 OraDate::SecondsOfDay() const { return seconds_ - FloorDiv(seconds_, kSecondsPerDay) * kSecondsPerDay; }

// Works out all three parts at once; Year, Month and Day each repeat the conversion, so call this
// directly where more than one is needed.
void OraDate::Civil(int& year, int& month, int& day) const {
    CivilFromDays(FloorDiv(seconds_, kSecondsPerDay), year, month, day);
}

int OraDate::Year() const {
    int y, m, d;
    Civil(y, m, d);
    return y;
}

int OraDate::Month() const {
    int y, m, d;
    Civil(y, m, d);
    return m;
}

int OraDate::Day() const {
    int y, m, d;
    Civil(y, m, d);
    return d;
}

int OraDate::DayOfWeek() const {
    Int64 days = FloorDiv(seconds_, kSecondsPerDay);  // 1970-01-01 was a Thursday (5)
    // Runs from 1 for Sunday to 7 for Saturday. The second remainder is for days before 1970: day
    // -5 gives -1, then 6, and so 7, a Saturday.
    return int(((days + 4) % 7 + 7) % 7) + 1;
}

int OraDate::DayOfYear() const {
    int y, m, d;
    Civil(y, m, d);
    // Counts from 1, so January 1st is day 1 and not 0.
    return int(FloorDiv(seconds_, kSecondsPerDay) - DaysFromCivil(y, 1, 1)) + 1;
}

// ---- OraValue -------------------------------------------------------------------------

void RaiseInconsistentTypes(OraType expected, OraType got) {
    RaiseOra(kOraInconsistentTypes,
             std::string("inconsistent datatypes: expected ") + OraTypeName(expected) + " got " + OraTypeName(got));
}

// These are the words used in error messages and differ from some column type names: VARCHAR2 is
// called CHAR and RAW is called BINARY.
const char* OraTypeName(OraType type) {
    switch (type) {
        case OraType::Varchar2: return "CHAR";
        case OraType::Number: return "NUMBER";
        case OraType::Date: return "DATE";
        case OraType::Raw: return "BINARY";
        case OraType::Long: return "LONG";
        case OraType::LongRaw: return "LONG BINARY";
        case OraType::Blob: return "BLOB";
        case OraType::Clob: return "CLOB";
        case OraType::NClob: return "NCLOB";
        case OraType::Timestamp: return "TIMESTAMP";
        case OraType::TimestampTz: return "TIMESTAMP WITH TIME ZONE";
        case OraType::TimestampLtz: return "TIMESTAMP WITH LOCAL TIME ZONE";
        case OraType::IntervalYM: return "INTERVAL YEAR TO MONTH";
        case OraType::IntervalDS: return "INTERVAL DAY TO SECOND";
        default: return "NULL";
    }
}

OraValue OraValue::String(std::string utf8) {
    OraValue v;
    // An empty string leaves the value null, in keeping with the database's rule that '' is NULL.
    if (!utf8.empty()) v.value_ = std::move(utf8);
    return v;
}

// Applies the same empty-is-null rule in place. When the value already holds text its string is
// reassigned, which can reuse the buffer when one value is filled repeatedly.
void OraValue::SetString(std::string_view utf8) {
    if (utf8.empty()) value_ = std::monostate();
    else if (auto* text = std::get_if<std::string>(&value_)) text->assign(utf8);
    else value_.emplace<std::string>(utf8);
}

OraValue OraValue::Number(OraNumber n) {
    OraValue v;
    v.value_ = n;
    return v;
}

OraValue OraValue::Date(OraDate d) {
    OraValue v;
    v.value_ = d;
    return v;
}

OraValue OraValue::Raw(std::string bytes) {
    OraValue v;
    // The wrapper type keeps RAW bytes apart from text inside the variant, though both are stored
    // in a std::string.
    if (!bytes.empty()) v.value_ = Bytes{std::move(bytes)};
    return v;
}

OraValue OraValue::Lob(OraType kind, std::string data, OraLobRef where, bool loaded) {
    return SharedLob(kind, std::make_shared<const std::string>(std::move(data)), where, loaded);
}

// Shares the buffer instead of copying it, so several values can refer to one large LOB.
OraValue OraValue::SharedLob(OraType kind, std::shared_ptr<const std::string> data, OraLobRef where, bool loaded) {
    if (!IsLobType(kind)) throw EInvalidCast(u"Not a LOB type");
    // LobData dereferences the pointer without a test, so it must not stay null. An empty LOB
    // remains a LOB, unlike empty text or RAW, which become null.
    if (!data) data = std::make_shared<const std::string>();
    OraValue v;
    v.value_ = LobValue{kind, std::move(data), where, loaded};
    return v;
}

OraValue OraValue::Temporal(const OraTemporal& t) {
    // Keeps nanos a fraction of one second, 0 to 999999999; whole seconds belong in the seconds
    // field.
    if (!IsTemporalType(t.kind) || t.nanos < 0 || t.nanos >= 1000000000) throw EInvalidCast(u"Not a temporal value");
    OraValue v;
    v.value_ = t;
    return v;
}

const OraTemporal& OraValue::AsTemporal() const {
    if (auto p = std::get_if<OraTemporal>(&value_)) return *p;
    throw EInvalidCast(u"Value is not a timestamp or an interval");
}

OraType OraValue::Type() const {
    // LOBs and temporal values cover several types each and carry their own kind, so they are
    // asked before the variant index is used.
    if (auto p = std::get_if<LobValue>(&value_)) return p->kind;
    if (auto p = std::get_if<OraTemporal>(&value_)) return p->kind;
    // The case numbers are positions in the variant's list of alternatives; reordering that list
    // without changing them would report wrong types.
    switch (value_.index()) {
        case 1: return OraType::Varchar2;
        case 2: return OraType::Number;
        case 3: return OraType::Date;
        case 4: return OraType::Raw;
        default: return OraType::Null;
    }
}

// Doesn't convert: a number, or a null, throws. The reference points into this value and ends with
// the next change to it.
const std::string& OraValue::AsString() const {
    if (auto p = std::get_if<std::string>(&value_)) return *p;
    throw EInvalidCast(u"Value is not a string");
}

OraNumber OraValue::AsNumber() const {
    if (auto p = std::get_if<OraNumber>(&value_)) return *p;
    throw EInvalidCast(u"Value is not a number");
}

OraDate OraValue::AsDate() const {
    if (auto p = std::get_if<OraDate>(&value_)) return *p;
    throw EInvalidCast(u"Value is not a date");
}

const std::string& OraValue::AsBytes() const {
    if (auto p = std::get_if<Bytes>(&value_)) return p->data;
    throw EInvalidCast(u"Value is not a RAW");
}

const std::string& OraValue::LobData() const { return *LobBytes(); }

// Hands out the shared pointer itself, so a caller who copies it keeps the data alive beyond this
// value.
const std::shared_ptr<const std::string>& OraValue::LobBytes() const {
    if (auto p = std::get_if<LobValue>(&value_)) return p->data;
    throw EInvalidCast(u"Value is not a LOB");
}

const OraLobRef& OraValue::LobRef() const {
    if (auto p = std::get_if<LobValue>(&value_)) return p->where;
    throw EInvalidCast(u"Value is not a LOB");
}

bool OraValue::LobLoaded() const {
    if (auto p = std::get_if<LobValue>(&value_)) return p->loaded;
    throw EInvalidCast(u"Value is not a LOB");
}

// Null gives an empty string, RAW and BLOB give hexadecimal digits, and dates and timestamps use
// the default format models.
std::string OraValue::ToText() const {
    switch (Type()) {
        case OraType::Varchar2: return AsString();
        case OraType::Number: return AsNumber().ToString();
        case OraType::Date: return FormatDate(AsDate(), kDefaultDateModel);
        case OraType::Raw: return BytesToHex(AsBytes());
        case OraType::Blob: return BytesToHex(LobData());
        case OraType::Clob:
        case OraType::NClob: return LobData();
        case OraType::Timestamp:
        case OraType::TimestampLtz:
            return FormatTimestamp(OraDate::FromEpochSeconds(AsTemporal().seconds), AsTemporal().nanos, 6, nullptr,
                                   kDefaultTimestampModel);
        case OraType::TimestampTz: {
            const OraTemporal& t = AsTemporal();
            // The zone is an offset in minutes, added here to show local time: a zone of 120 moves
            // the clock 7200 seconds forward.
            return FormatTimestamp(OraDate::FromEpochSeconds(t.seconds + Int64(t.zone) * 60), t.nanos, 6, &t.zone,
                                   kDefaultTimestampTzModel);
        }
        case OraType::IntervalYM:
        case OraType::IntervalDS: return FormatInterval(AsTemporal());
        default: return {};
    }
}

std::string BytesToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // Read as unsigned char so that bytes from 0x80 upward don't turn negative and index outside
    // the digit table.
    for (unsigned char b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return hex;
}

std::string HexToBytes(std::string_view hex) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        RaiseOra(kOraInvalidHexNumber);
    };
    std::string bytes;
    bytes.reserve(hex.size() / 2 + 1);
    size_t k = 0;
    // With an odd number of digits the first one stands alone as the low half of a byte, as if a 0
    // came before it: "ABC" gives the bytes 0A and BC.
    if (hex.size() % 2 != 0) bytes += char(digit(hex[k++]));
    for (; k < hex.size(); k += 2) bytes += char(digit(hex[k]) * 16 + digit(hex[k + 1]));
    return bytes;
}
