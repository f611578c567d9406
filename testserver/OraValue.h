#pragma once
// The values of the stand-in's SQL: NUMBER as an exact decimal, DATE to the
// second, VARCHAR2 and LONG as UTF-8 text, RAW and LONG RAW as bytes, BLOB as bytes and
// CLOB and NCLOB as UTF-8 text with the place they live in, and NULL.

#include "platform/rtl/Types.h"

#include <array>
#include <compare>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

// A NUMBER as the server holds it: up to 38 significant decimal digits, magnitudes from
// 1e-130 to below 1e126 (beyond raises ORA-01426, smaller reads as 0). Values with at most
// six decimals within about +-9.2e12, the amounts of the sample data, are held as a scaled
// 64-bit integer so sums and comparisons of amounts in SQL stay exact and fast; the others
// keep their digits and a power of ten (the wide form). Each value has one form only, so
// equal values are equal field by field. Arithmetic is exact where the result fits the scaled
// form and worked out to 38 digits otherwise (1/3 has 38 digits, as on the server). SQLite sees
// a wide value as a tagged BLOB cell: it stores, binds and compares it for equality, but its
// own ordering and sums know only the scaled form, so the translated statements order, compare
// and aggregate numbers through the stand-in's functions (OraFunctions.h).
class OraNumber {
public:
    static constexpr int kScale = 6;
    static constexpr Int64 kFactor = 1000000;
    static constexpr int kMaxDigits = 38;

    constexpr OraNumber() = default;
    static constexpr OraNumber FromScaled(Int64 scaled) {
        OraNumber n;
        n.scaled_ = scaled;
        return n;
    }
    static OraNumber FromInteger(Int64 value);
    // Through the shortest decimal text that reads back as the same double, so 3005.06
    // becomes exactly 3005.06.
    static OraNumber FromDouble(double value);
    // Oracle's text form of a number: blanks around, a sign, digits with an optional point,
    // an optional exponent. Raises ORA-01722 for anything else; digits past the 38th are
    // rounded half away from zero.
    static OraNumber Parse(std::string_view text);
    static bool TryParse(std::string_view text, OraNumber& result);

    // The value in millionths, rounded half away from zero; ORA-01426 when it does not fit.
    Int64 Scaled() const;
    bool IsWide() const { return digitCount_ != 0; }
    // -1, 0 or 1.
    int Sign() const { return IsWide() ? (negative_ ? -1 : 1) : (scaled_ > 0) - (scaled_ < 0); }
    // The significant digits (as characters, no zeros at either end) written into digits, their
    // count answered (0 for zero), and the power of ten of the first one in leading.
    int SignificantDigits(char (&digits)[kMaxDigits], int& leading) const;
    double ToDouble() const;
    // Toward zero, as an index or length argument is read.
    Int64 Truncated() const;
    bool IsInteger() const;
    // The server's default text: no trailing zeros, "0.5" written ".5"; a value whose plain
    // text would pass 40 characters in scientific form ("1.5E+70").
    std::string ToString() const;
    // Plain decimal text, however long ("0.0...01"), with a leading 0 before the point.
    std::string PlainText() const;

    OraNumber operator+(const OraNumber& other) const;
    OraNumber operator-(const OraNumber& other) const;
    OraNumber operator*(const OraNumber& other) const;
    OraNumber operator/(const OraNumber& other) const;
    OraNumber operator-() const;
    std::strong_ordering operator<=>(const OraNumber& other) const;
    bool operator==(const OraNumber& other) const { return (*this <=> other) == 0; }

    // A wide value as a cell of the stand-in's tables (a BLOB with a tag), and back: false
    // when the bytes are no such cell.
    std::string WideCell() const;
    static bool FromWideCell(const void* bytes, size_t size, OraNumber& result);

private:
    friend struct OraDecimal;
    Int64 scaled_ = 0;
    // The wide form: digitCount_ significant digits (as characters, no zeros at either end)
    // times ten to exponent_.
    bool negative_ = false;
    Byte digitCount_ = 0;
    Integer exponent_ = 0;
    std::array<char, kMaxDigits> digits_{};
};

inline constexpr Int64 kSecondsPerDay = 86400;

// A DATE: a calendar day and a time to the second, kept as seconds from 1970-01-01.
class OraDate {
public:
    constexpr OraDate() = default;
    // Raises ORA-01839 (or ORA-01847/01850 style range failures as ORA-01839) for a day that
    // does not exist.
    static OraDate FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    static constexpr OraDate FromEpochSeconds(Int64 seconds) {
        OraDate d;
        d.seconds_ = seconds;
        return d;
    }
    static OraDate Now();

    Int64 EpochSeconds() const { return seconds_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return int(SecondsOfDay() / 3600); }
    int Minute() const { return int(SecondsOfDay() / 60 % 60); }
    int Second() const { return int(SecondsOfDay() % 60); }
    // 1 = Sunday, as the default territory numbers the days of the week.
    int DayOfWeek() const;
    int DayOfYear() const;
    auto operator<=>(const OraDate&) const = default;

private:
    Int64 SecondsOfDay() const;
    void Civil(int& year, int& month, int& day) const;
    Int64 seconds_ = 0;
};

// A value is Null, Varchar2, Number, Date, Raw, one of the LOBs, a timestamp or an interval;
// Long and LongRaw only type columns, whose values are text and bytes.
enum class OraType {
    Null, Varchar2, Number, Date, Raw, Long, LongRaw, Blob, Clob, NClob,
    Timestamp, TimestampTz, TimestampLtz, IntervalYM, IntervalDS
};
const char* OraTypeName(OraType type);
// An unsigned number stored high byte first in the given count of bytes.
inline UInt64 ReadBigEndian(const Byte* in, int bytes) {
    UInt64 v = 0;
    for (int k = 0; k < bytes; ++k) v = (v << 8) | in[k];
    return v;
}

// ORA-00932 for a value of the wrong type.
[[noreturn]] void RaiseInconsistentTypes(OraType expected, OraType got);
inline bool IsLobType(OraType type) { return type == OraType::Blob || type == OraType::Clob || type == OraType::NClob; }
inline bool IsTimestampType(OraType type) {
    return type == OraType::Timestamp || type == OraType::TimestampTz || type == OraType::TimestampLtz;
}
inline bool IsIntervalType(OraType type) { return type == OraType::IntervalYM || type == OraType::IntervalDS; }
inline bool IsTemporalType(OraType type) { return IsTimestampType(type) || IsIntervalType(type); }

// A TIMESTAMP (seconds: the wall clock from 1970), a TIMESTAMP WITH TIME ZONE (seconds in
// UTC, zone: the offset in minutes), a TIMESTAMP WITH LOCAL TIME ZONE (seconds in UTC), an
// INTERVAL YEAR TO MONTH (seconds: the months) or an INTERVAL DAY TO SECOND (whole seconds
// rounded down, so nanos is never negative).
struct OraTemporal {
    OraType kind = OraType::Timestamp;
    Int64 seconds = 0;
    Integer nanos = 0;
    Integer zone = 0;
    bool operator==(const OraTemporal&) const = default;
};

// Where a LOB value lives: a column of a table's row, or a temporary LOB of a session. A
// value computed by a statement (EMPTY_BLOB()) lives nowhere until it is stored.
struct OraLobRef {
    Cardinal objectId = 0;  // the table's object number; 0 when not in a table
    Int64 rowid = 0;
    int column = 0;
    Int64 temporary = 0;  // the temporary LOB's number within its session; 0 when none
    int session = 0;
    bool InTable() const { return objectId != 0; }
    bool IsTemporary() const { return temporary != 0; }
    bool operator==(const OraLobRef&) const = default;
};

// One value of a row or a bind. The empty string is NULL, as on the server.
class OraValue {
public:
    OraValue() = default;
    static OraValue Null() { return {}; }
    static OraValue String(std::string utf8);
    static OraValue Number(OraNumber n);
    static OraValue Integer(Int64 value) { return Number(OraNumber::FromInteger(value)); }
    static OraValue Float(double value) { return Number(OraNumber::FromDouble(value)); }
    static OraValue Date(OraDate d);
    // Bytes of a RAW; no bytes is NULL.
    static OraValue Raw(std::string bytes);
    static OraValue Temporal(const OraTemporal& t);
    // A BLOB (bytes) or CLOB/NCLOB (UTF-8 text); an empty one is not NULL. A value that only
    // says where the LOB lives (a locator the client sent) has its data loaded later.
    static OraValue Lob(OraType kind, std::string data, OraLobRef where = {}, bool loaded = true);
    // The same over bytes that others hold too: a LOB's bytes are never changed in place (a
    // write makes new ones), so values and the store share them instead of copying.
    static OraValue SharedLob(OraType kind, std::shared_ptr<const std::string> data, OraLobRef where = {},
                              bool loaded = true);

    // Becomes the text (NULL when empty), in the room of the text it held if it held one: a
    // row read again and again keeps its texts' room.
    void SetString(std::string_view utf8);

    OraType Type() const;
    bool IsNull() const { return Type() == OraType::Null; }
    // Each accessor requires its type (EInvalidCast otherwise).
    const std::string& AsString() const;
    OraNumber AsNumber() const;
    OraDate AsDate() const;
    const std::string& AsBytes() const;
    const OraTemporal& AsTemporal() const;
    const std::string& LobData() const;
    const std::shared_ptr<const std::string>& LobBytes() const;
    const OraLobRef& LobRef() const;
    bool LobLoaded() const;
    // The value as the server would print it in a text context (NULL reads as "").
    std::string ToText() const;
    bool operator==(const OraValue&) const = default;

private:
    struct Bytes {
        std::string data;
        bool operator==(const Bytes&) const = default;
    };
    struct LobValue {
        OraType kind;
        std::shared_ptr<const std::string> data;  // never null
        OraLobRef where;
        bool loaded;
        bool operator==(const LobValue& other) const {
            return kind == other.kind && *data == *other.data && where == other.where && loaded == other.loaded;
        }
    };
    std::variant<std::monostate, std::string, OraNumber, OraDate, Bytes, LobValue, OraTemporal> value_;
};

// Default date text of the session ("DD-MON-RR") and the format models of TO_CHAR/TO_DATE.
std::string FormatDate(OraDate date, std::string_view model);
// A timestamp's wall clock with its fraction (FF prints precision digits, FF1 to FF9 that
// many), X as the decimal point, and with a zone TZH, TZM and TZR; AM and PM in any.
std::string FormatTimestamp(OraDate wall, Integer nanos, int precision, const Integer* zoneMinutes, std::string_view model);
// The server's text of an interval: "+01-02", "-03 04:05:06.500000".
std::string FormatInterval(const OraTemporal& interval, int fractionDigits = 6);
OraDate ParseDate(std::string_view text, std::string_view model);
// A timestamp of the kind read by a model with FF, TZH, TZM and TZR; a zone the text does
// not give is sessionZone (minutes). ORA-01861 for text that does not match.
OraTemporal ParseTimestamp(std::string_view text, std::string_view model, OraType kind, Integer sessionZone = 0);
// An interval's text as the server writes it: "[+|-]Y-M" or "[+|-]D HH:MI:SS[.F]".
OraTemporal ParseInterval(std::string_view text, OraType kind);
std::string FormatNumber(OraNumber number, std::string_view model);
// RAW as text: two upper-case hexadecimal digits a byte, and back (an odd count of digits
// reads as if led by a zero). Anything but hexadecimal digits raises ORA-01465.
std::string BytesToHex(std::string_view bytes);
std::string HexToBytes(std::string_view hex);
inline constexpr std::string_view kDefaultDateModel = "DD-MON-RR";
inline constexpr std::string_view kDefaultTimestampModel = "DD-MON-RR HH.MI.SSXFF AM";
inline constexpr std::string_view kDefaultTimestampTzModel = "DD-MON-RR HH.MI.SSXFF AM TZR";
