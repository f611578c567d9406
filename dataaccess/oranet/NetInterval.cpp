/*
 * Keeps an interval as a row of bytes and converts it to and from fields, text and NUMBER values.
 * Years or days, and nanoseconds, take four bytes each, the smaller fields one, all shifted so
 * that comparing unsigned bytes from the left orders the fields. Parse and FromNumber work out
 * signed fields and pass them to SetYearMonth or SetDaySecond; Check and ToString read them back
 * through the matching getter. In a valid interval all non-zero fields have the same sign. The
 * setters accept more than that, and Check reports what breaks the rules.
 */
#include "dataaccess/oranet/NetInterval.h"

#include "dataaccess/oranet/NetErrors.h"
#include "dataaccess/oranet/NetNumber.h"

#include <cstdlib>

namespace {

constexpr const char16_t* Ora01867 = u"ORA-01867: the interval is invalid";
constexpr const char16_t* Ora01873 = u"ORA-01873: the leading pricision of interval is too small";

// High byte first with the sign bit flipped: 1 is stored as 80 00 00 01 and -1 as 7F FF FF FF, so
// negative values sort below positive ones byte by byte.
void PutField32(TBytes& v, std::size_t at, Integer value) {
    Cardinal u = static_cast<Cardinal>(value) ^ 0x80000000u;
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<Byte>(u >> (24 - 8 * i));
}

Integer GetField32(const TBytes& v, std::size_t at) {
    // Each byte is widened to Cardinal before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    Cardinal u = Cardinal(v[at]) << 24 | Cardinal(v[at + 1]) << 16 | Cardinal(v[at + 2]) << 8 | v[at + 3];
    return static_cast<Integer>(u ^ 0x80000000u);
}

// Stored plus 60, so 23 becomes 83 and -23 becomes 37. The limits are just what fits a byte, not
// what is valid: 25 hours is stored as 85 and left for Check to flag.
Byte SmallField(Integer value) {
    if (value < -60 || value > 195) throw EConvertError(u"NET: Interval field out of range");
    return static_cast<Byte>(value + 60);
}

// Reads interval text field by field.
class TIntervalReader {
public:
    explicit TIntervalReader(const String& text) : text_(text) {}

    // True only for a minus. The sign is consumed, and text without one counts as positive.
    bool Sign() {
        SkipSpaces();
        if (pos_ < text_.size() && (text_[pos_] == u'-' || text_[pos_] == u'+')) return text_[pos_++] == u'-';
        return false;
    }

    // A whole field up to the terminator (0: the rest of the text); a value above limit
    // raises message when one is given.
    Integer Field(Char terminator, Int64 limit, const char16_t* message) {
        String f = Take(terminator);
        Int64 v = 0;
        bool huge = false;
        for (Char c : f) {
            if (c < u'0' || c > u'9') RaiseOra(Ora01867);
            // Adding stops once the value is far too large, so a long run of digits cannot
            // overflow Int64. The loop goes on, as a later non-digit must still raise ORA-01867.
            if (v > 1000000000000LL) huge = true;
            else v = v * 10 + (c - u'0');
        }
        if (huge || v > 0x7FFFFFFF) {
            if (message) RaiseOra(message);
            RaiseOra(Ora01867);
        }
        // With a limit of 99, "100" raises the caller's message.
        if (message && v > limit) RaiseOra(message);
        return static_cast<Integer>(v);
    }

    // Whether the rest of the text still holds c.
    bool Ahead(Char c) const { return text_.find(c, pos_) != String::npos; }

    // The fraction of the seconds as nanoseconds: its first 9 digits, scaled.
    Integer Fraction() {
        String f = Take(0);
        Integer v = 0;
        // "5" becomes 500000000. Digits after the ninth are cut off without rounding, but must
        // still be digits.
        std::size_t used = std::min<std::size_t>(f.size(), 9);
        for (std::size_t i = 0; i < f.size(); ++i) {
            if (f[i] < u'0' || f[i] > u'9') RaiseOra(Ora01867);
            if (i < used) v = v * 10 + (f[i] - u'0');
        }
        for (std::size_t i = used; i < 9; ++i) v *= 10;
        return v;
    }

private:
    void SkipSpaces() {
        while (pos_ < text_.size() && text_[pos_] == u' ') ++pos_;
    }
    // Returns the next field without surrounding blanks and moves past its terminator. A missing
    // terminator is an error, not the end of the text.
    String Take(Char terminator) {
        SkipSpaces();
        std::size_t end = text_.size(), next = end;
        if (terminator) {
            end = text_.find(terminator, pos_);
            if (end == String::npos) RaiseOra(Ora01867);
            next = end + 1;
        }
        String f = text_.substr(pos_, end - pos_);
        while (!f.empty() && f.back() == u' ') f.pop_back();
        while (!f.empty() && f.front() == u' ') f.erase(0, 1);
        pos_ = next;
        // A field has to begin with a digit. This refuses empty fields and a second sign, as Sign
        // has already taken the one allowed.
        if (f.empty() || f[0] < u'0' || f[0] > u'9') RaiseOra(Ora01867);
        return f;
    }

    // A reference, so the text must outlive the reader.
    const String& text_;
    std::size_t pos_ = 0;
};

// The minus does not count towards the width: -5 at width 2 gives "-05". Longer values are not
// cut. The Int64 parameter lets even the lowest Integer be negated.
String Padded(Int64 value, int width) {
    std::string s = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    if (value < 0) s.insert(0, 1, '-');
    return String(s.begin(), s.end());
}

int DigitsOf(Integer limit) { return static_cast<int>(std::to_string(limit).size()); }

// Integer part and fraction of a NUMBER: the fraction as digits over 10^digits, at most 20
// of them (finer parts lie far below a nanosecond of a day).
struct TDecimalParts {
    // Kept apart from the parts, since the whole part of -0.5 is 0 and cannot carry the sign.
    bool negative = false;
    Int64 whole = 0;
    __int128 fraction = 0;
    __int128 scale = 1;
};

// Goes through the decimal text: "-1.5" gives negative, whole 1, fraction 5 and scale 10.
TDecimalParts SplitNumber(std::span<const Byte> number) {
    TFormatSettings dot;
    // Fixed here because the loops below look for a dot.
    dot.DecimalSeparator = u'.';
    AnsiString text = TNetNumber::ToString(number, dot);
    TDecimalParts p;
    std::size_t i = 0;
    if (text[0] == '-') p.negative = true, i = 1;
    for (; i < text.size() && text[i] != '.'; ++i) {
        p.whole = p.whole * 10 + (text[i] - '0');
        // Checked at each digit, so whole cannot overflow and later fits an Integer, also when
        // negated.
        if (p.whole > 0x7FFFFFFF) RaiseOra(Ora01873);
    }
    // The first ++i steps over the dot. Twenty digits keep the fraction below 10^20, so
    // multiplying it by the nanoseconds of a day still fits 128 bits.
    for (int k = 0; ++i < text.size() && k < 20; ++k) {
        p.fraction = p.fraction * 10 + (text[i] - '0');
        p.scale *= 10;
    }
    return p;
}

}  // namespace

// The largest leading field for a precision: 2 gives 99. A precision of 0 counts as 1, and more
// than 9 as 9, which keeps the limit within an Integer.
Integer TNetInterval::Limit(Byte precision) {
    int q = precision == 0 ? 1 : std::min<int>(precision, 9);
    Integer limit = 1;
    for (int i = 0; i < q; ++i) limit *= 10;
    return limit - 1;
}

void TNetInterval::SetValue(std::span<const Byte> bytes) {
    // Empty input is allowed and clears the value. Only the length is checked here, not the
    // fields.
    if (!bytes.empty() && bytes.size() != FixedLength()) throw EConvertError(u"NET: Invalid interval value length");
    value_.assign(bytes.begin(), bytes.end());
}

void TNetInterval::Assign(const TNetInterval& source) {
    // Checked first, so a mismatch leaves this interval untouched. The source's precisions are
    // taken over along with its value.
    if (source.DescriptorType() != DescriptorType()) RaiseOra(Ora01870);
    value_ = source.value_;
    leadingPrecision_ = source.leadingPrecision_;
    fractionalPrecision_ = source.fractionalPrecision_;
}

// Compares fields, not durations: 0 years 12 months sorts below 1 year 0 months, because the years
// differ first.
Integer TNetInterval::Compare(const TNetInterval& other) const {
    if (other.DescriptorType() != DescriptorType() || IsNull() || other.IsNull()) RaiseOra(Ora01870);
    for (std::size_t i = 0; i < value_.size(); ++i)
        if (value_[i] != other.value_[i]) return value_[i] < other.value_[i] ? -1 : 1;
    return 0;
}

// --- YEAR TO MONTH ---------------------------------------------------------------------------

void TNetIntervalYM::SetYearMonth(Integer years, Integer months) {
    // Done before the resize, so a month out of range raises while a null interval is still null.
    Byte m = SmallField(months);
    if (IsNull()) Resize();
    PutField32(value_, 0, years);
    value_[4] = m;
}

void TNetIntervalYM::GetYearMonth(Integer& years, Integer& months) const {
    years = months = 0;
    if (IsNull()) return;
    years = GetField32(value_, 0);
    months = value_[4] - 60;
}

// The fraction of a year is cut to whole months: 1.5 gives 5 * 12 / 10 = 6 months, and 1.99 gives
// 11. Both parts then take the number's sign, so -0.5 becomes 0 years and -6 months.
void TNetIntervalYM::FromNumber(std::span<const Byte> number) {
    TDecimalParts p = SplitNumber(number);
    Integer years = static_cast<Integer>(p.whole), months = static_cast<Integer>(p.fraction * 12 / p.scale);
    if (p.negative) years = -years, months = -months;
    SetYearMonth(years, months);
}

Integer TNetIntervalYM::Check() const {
    Integer years, months;
    GetYearMonth(years, months);
    Integer limit = Limit(LeadingPrecision()), flags = 0;
    // 16 marks years outside the precision, and 2 is added when they are too low: -100 years at
    // precision 2 gives 18.
    if (years < -limit || years > limit) flags |= 16 | (years < -limit ? 2 : 0);
    // Set when the months have the opposite sign to the years or exceed 11 either way.
    if ((years > 0 && months < 0) || (years < 0 && months > 0) || std::abs(months) > 11) flags |= 4;
    return flags;
}

void TNetIntervalYM::Parse(const String& text) {
    TIntervalReader r(text);
    bool negative = r.Sign();
    Integer years = r.Field(u'-', Limit(LeadingPrecision()), Ora01873);
    Integer months = r.Field(0, 11, u"ORA-01843: not a valid month");
    // The sign applies to the whole interval: "-3-6" is -3 years and -6 months.
    if (negative) years = -years, months = -months;
    SetYearMonth(years, months);
}

String TNetIntervalYM::ToString(Byte leadingPrecision, Byte) const {
    if (IsNull()) return {};
    Integer years, months;
    GetYearMonth(years, months);
    // The first non-zero field gives the sign, and zero counts as plus. Multiplying by it makes
    // both fields positive for printing, so -6 months at precision 2 reads "-00-06".
    int sign = years != 0 ? (years < 0 ? -1 : 1) : months < 0 ? -1 : 1;
    return String(sign < 0 ? u"-" : u"+") + Padded(Int64(years) * sign, DigitsOf(Limit(leadingPrecision))) + u"-" +
           Padded(Int64(months) * sign, 2);
}

// --- DAY TO SECOND ---------------------------------------------------------------------------

void TNetIntervalDS::SetDaySecond(Integer days, Integer hours, Integer minutes, Integer seconds, Integer nanoseconds) {
    // All three are converted before anything is stored, so a field out of range leaves the old
    // value whole.
    Byte h = SmallField(hours), m = SmallField(minutes), s = SmallField(seconds);
    if (IsNull()) Resize();
    PutField32(value_, 0, days);
    value_[4] = h;
    value_[5] = m;
    value_[6] = s;
    PutField32(value_, 7, nanoseconds);
}

void TNetIntervalDS::GetDaySecond(Integer& days, Integer& hours, Integer& minutes, Integer& seconds,
                                  Integer& nanoseconds) const {
    days = hours = minutes = seconds = nanoseconds = 0;
    if (IsNull()) return;
    days = GetField32(value_, 0);
    hours = value_[4] - 60;
    minutes = value_[5] - 60;
    seconds = value_[6] - 60;
    nanoseconds = GetField32(value_, 7);
}

void TNetIntervalDS::FromNumber(std::span<const Byte> number) {
    TDecimalParts p = SplitNumber(number);
    const __int128 dayNanos = __int128(86400) * 1000000000;
    // Multiplied before dividing to keep the precision, which needs 128 bits. The result is less
    // than a day, so hours stay below 24: for 1.75 it is 64800 seconds, or 18 hours.
    Int64 rest = static_cast<Int64>(p.fraction * dayNanos / p.scale);
    Integer parts[5] = {static_cast<Integer>(p.whole), static_cast<Integer>(rest / 3600000000000LL),
                        static_cast<Integer>(rest / 60000000000LL % 60), static_cast<Integer>(rest / 1000000000 % 60),
                        static_cast<Integer>(rest % 1000000000)};
    if (p.negative)
        for (Integer& x : parts) x = -x;
    SetDaySecond(parts[0], parts[1], parts[2], parts[3], parts[4]);
}

Integer TNetIntervalDS::Check() const {
    Integer days, hours, minutes, seconds, nanoseconds;
    GetDaySecond(days, hours, minutes, seconds, nanoseconds);
    Integer limit = Limit(LeadingPrecision()), flags = 0;
    if (days < -limit || days > limit) flags |= 1 | (days < -limit ? 2 : 0);
    // The first non-zero field sets the sign that the later ones must share. With 0 days, 5 hours
    // and -3 minutes, the hours set plus and the minutes get flag 0x100.
    int s = days > 0 ? 1 : days < 0 ? -1 : 0;
    const std::pair<Integer, Integer> fields[] = {{hours, 23}, {minutes, 59}, {seconds, 59}};
    const Integer bits[] = {0x40, 0x100, 0x400};
    for (int i = 0; i < 3; ++i) {
        auto [value, bound] = fields[i];
        // The magnitude is checked whatever the sign, so a field alone out of range is seen
        // even when no earlier field fixed the sign.
        if (s * value < 0 || std::abs(value) > bound) flags |= bits[i];
        if (s == 0) s = value > 0 ? 1 : value < 0 ? -1 : 0;
    }
    // Widened first, as the negative of the lowest Integer does not fit an Integer.
    if (Int64(s) * nanoseconds < 0 || std::llabs(nanoseconds) > 999999999) flags |= 0x1000;
    return flags;
}

// "-1 02:03:04.5" gives -1, -2, -3, -4 and -500000000. The limits are tested on the unsigned
// fields; the sign is applied to all five at the end.
void TNetIntervalDS::Parse(const String& text) {
    TIntervalReader r(text);
    bool negative = r.Sign();
    Integer parts[5];
    parts[0] = r.Field(u' ', Limit(LeadingPrecision()), Ora01873);
    parts[1] = r.Field(u':', 23, u"ORA-01850 hour must be between 0 and 23");
    parts[2] = r.Field(u':', 59, u"ORA-01851 minutes must be between 0 and 59");
    // The fraction is optional: "+1 00:00:00" is a whole number of seconds.
    const bool fraction = r.Ahead(u'.');
    // Without a fraction the terminator is 0, so the seconds take the rest of the text.
    parts[3] = r.Field(fraction ? u'.' : Char(0), 59, u"ORA-01852 seconds must be between 0 and 59");
    parts[4] = fraction ? r.Fraction() : 0;
    if (negative)
        for (Integer& x : parts) x = -x;
    SetDaySecond(parts[0], parts[1], parts[2], parts[3], parts[4]);
}

String TNetIntervalDS::ToString(Byte leadingPrecision, Byte fractionalPrecision) const {
    if (IsNull()) return {};
    Integer f[5];
    GetDaySecond(f[0], f[1], f[2], f[3], f[4]);
    int sign = 1;
    // Days may be 0 in a negative interval, so the sign comes from the first field that is not 0.
    for (Integer x : f)
        if (x != 0) {
            sign = x < 0 ? -1 : 1;
            break;
        }
    // The nanoseconds are padded to nine digits and then cut, not rounded: 5000000 at precision 3
    // prints "005". Precision 0 still prints one digit.
    std::size_t digits = fractionalPrecision == 0 ? 1 : std::min<std::size_t>(fractionalPrecision, 9);
    return String(sign < 0 ? u"-" : u"+") + Padded(Int64(f[0]) * sign, DigitsOf(Limit(leadingPrecision))) + u" " +
           Padded(Int64(f[1]) * sign, 2) + u":" + Padded(Int64(f[2]) * sign, 2) + u":" + Padded(Int64(f[3]) * sign, 2) + u"." +
           Padded(Int64(f[4]) * sign, 9).substr(0, digits);
}
