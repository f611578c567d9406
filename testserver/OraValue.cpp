#include "testserver/OraValue.h"

#include "testserver/OraError.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <limits>

namespace {


bool AddOverflows(Int64 a, Int64 b, Int64& out) { return __builtin_add_overflow(a, b, &out); }

Int64 CheckedScaled(__int128 value) {
    if (value > std::numeric_limits<Int64>::max() || value < std::numeric_limits<Int64>::min())
        RaiseOra(kOraNumericOverflow);
    return Int64(value);
}

// Divides rounding half away from zero.
__int128 DivideRounded(__int128 numerator, __int128 denominator) {
    bool negative = (numerator < 0) != (denominator < 0);
    __int128 n = numerator < 0 ? -numerator : numerator;
    __int128 d = denominator < 0 ? -denominator : denominator;
    __int128 q = n / d;
    if ((n % d) * 2 >= d) ++q;
    return negative ? -q : q;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Days from 1970-01-01 of a proleptic Gregorian date.
Int64 DaysFromCivil(Int64 y, unsigned m, unsigned d) {
    y -= m <= 2;
    const Int64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + Int64(doe) - 719468;
}

void CivilFromDays(Int64 z, int& year, int& month, int& day) {
    z += 719468;
    const Int64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const Int64 y = Int64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(y + (month <= 2));
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

Int64 FloorDiv(Int64 a, Int64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// ---- OraNumber ------------------------------------------------------------------------

OraNumber OraNumber::FromInteger(Int64 value) { return FromScaled(CheckedScaled(__int128(value) * kFactor)); }

OraNumber OraNumber::FromDouble(double value) {
    if (value != value || value == std::numeric_limits<double>::infinity() ||
        value == -std::numeric_limits<double>::infinity())
        RaiseOra(kOraNumericOverflow);
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Parse(std::string_view(buffer, result.ptr - buffer));
}

bool OraNumber::TryParse(std::string_view text, OraNumber& result) {
    size_t i = 0, n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    while (n > i && IsBlank(text[n - 1])) --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Digits go into a 128-bit accumulator with the decimal point's position remembered.
    __int128 digits = 0;
    int fractionDigits = 0, digitCount = 0;
    bool seenPoint = false, overflow = false;
    for (; i < n; ++i) {
        char c = text[i];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (c >= '0' && c <= '9') {
            ++digitCount;
            if (digits < (__int128(1) << 100)) {
                digits = digits * 10 + (c - '0');
                if (seenPoint) ++fractionDigits;
            } else if (!seenPoint) {
                overflow = true;
            }
        } else {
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
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++expDigits)
            if (exponent < 1000) exponent = exponent * 10 + (text[i] - '0');
        if (expDigits == 0) return false;
        if (expNegative) exponent = -exponent;
    }
    if (i != n) return false;
    if (overflow) RaiseOra(kOraNumericOverflow);
    int shift = kScale - fractionDigits + exponent;  // power of ten to apply to digits
    __int128 scaled = digits;
    if (shift >= 0) {
        for (int k = 0; k < shift; ++k) {
            if (scaled > (__int128(1) << 100)) RaiseOra(kOraNumericOverflow);
            scaled *= 10;
        }
    } else {
        __int128 divisor = 1;
        for (int k = 0; k < -shift && divisor < (__int128(1) << 110); ++k) divisor *= 10;
        scaled = DivideRounded(scaled, divisor);
    }
    result = FromScaled(CheckedScaled(negative ? -scaled : scaled));
    return true;
}

OraNumber OraNumber::Parse(std::string_view text) {
    OraNumber n;
    if (!TryParse(text, n)) RaiseOra(kOraInvalidNumber);
    return n;
}

double OraNumber::ToDouble() const {
    // Via text so that 3005.06 gives the double nearest to 3005.06.
    std::string s = ToString();
    return std::strtod(s.c_str(), nullptr);
}

std::string OraNumber::ToString() const {
    unsigned __int128 magnitude = scaled_ < 0 ? -__int128(scaled_) : __int128(scaled_);
    UInt64 whole = UInt64(magnitude / kFactor);
    UInt64 fraction = UInt64(magnitude % kFactor);
    std::string text = scaled_ < 0 ? "-" : "";
    if (whole != 0 || fraction == 0) text += std::to_string(whole);
    if (fraction != 0) {
        std::string f = std::to_string(fraction);
        f.insert(0, size_t(kScale) - f.size(), '0');
        while (!f.empty() && f.back() == '0') f.pop_back();
        text += "." + f;
    }
    return text;
}

OraNumber OraNumber::operator+(OraNumber other) const {
    Int64 r;
    if (AddOverflows(scaled_, other.scaled_, r)) RaiseOra(kOraNumericOverflow);
    return FromScaled(r);
}

OraNumber OraNumber::operator-(OraNumber other) const {
    Int64 r;
    if (__builtin_sub_overflow(scaled_, other.scaled_, &r)) RaiseOra(kOraNumericOverflow);
    return FromScaled(r);
}

OraNumber OraNumber::operator*(OraNumber other) const {
    return FromScaled(CheckedScaled(DivideRounded(__int128(scaled_) * other.scaled_, kFactor)));
}

OraNumber OraNumber::operator/(OraNumber other) const {
    if (other.scaled_ == 0) RaiseOra(kOraDivisorZero);
    return FromScaled(CheckedScaled(DivideRounded(__int128(scaled_) * kFactor, other.scaled_)));
}

OraNumber OraNumber::operator-() const { return FromScaled(CheckedScaled(-__int128(scaled_))); }

// ---- OraDate --------------------------------------------------------------------------

OraDate OraDate::FromParts(int year, int month, int day, int hour, int minute, int second) {
    if (year < -4712 || year > 9999 || year == 0 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        RaiseOra(kOraInvalidDate);
    return FromEpochSeconds(DaysFromCivil(year, unsigned(month), unsigned(day)) * kSecondsPerDay +
                            hour * 3600 + minute * 60 + second);
}

OraDate OraDate::Now() {
    using namespace std::chrono;
    Int64 utc = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    return FromEpochSeconds(utc);
}

Int64 OraDate::SecondsOfDay() const { return seconds_ - FloorDiv(seconds_, kSecondsPerDay) * kSecondsPerDay; }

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
    return int(((days + 4) % 7 + 7) % 7) + 1;
}

int OraDate::DayOfYear() const {
    int y, m, d;
    Civil(y, m, d);
    return int(FloorDiv(seconds_, kSecondsPerDay) - DaysFromCivil(y, 1, 1)) + 1;
}

// ---- OraValue -------------------------------------------------------------------------

void RaiseInconsistentTypes(OraType expected, OraType got) {
    RaiseOra(kOraInconsistentTypes,
             std::string("inconsistent datatypes: expected ") + OraTypeName(expected) + " got " + OraTypeName(got));
}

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
    if (!utf8.empty()) v.value_ = std::move(utf8);
    return v;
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
    if (!bytes.empty()) v.value_ = Bytes{std::move(bytes)};
    return v;
}

OraValue OraValue::Lob(OraType kind, std::string data, OraLobRef where, bool loaded) {
    if (!IsLobType(kind)) throw EInvalidCast(u"Not a LOB type");
    OraValue v;
    v.value_ = LobValue{kind, std::move(data), where, loaded};
    return v;
}

OraValue OraValue::Temporal(const OraTemporal& t) {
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
    if (auto p = std::get_if<LobValue>(&value_)) return p->kind;
    if (auto p = std::get_if<OraTemporal>(&value_)) return p->kind;
    switch (value_.index()) {
        case 1: return OraType::Varchar2;
        case 2: return OraType::Number;
        case 3: return OraType::Date;
        case 4: return OraType::Raw;
        default: return OraType::Null;
    }
}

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

const std::string& OraValue::LobData() const {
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
    if (hex.size() % 2 != 0) bytes += char(digit(hex[k++]));
    for (; k < hex.size(); k += 2) bytes += char(digit(hex[k]) * 16 + digit(hex[k + 1]));
    return bytes;
}
