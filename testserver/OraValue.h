#pragma once
// The values of the stand-in's SQL: NUMBER as an exact fixed-point decimal, DATE to the
// second, VARCHAR2 and LONG as UTF-8 text, RAW and LONG RAW as bytes, and NULL.

#include "platform/rtl/Types.h"

#include <compare>
#include <string>
#include <string_view>
#include <variant>

// A NUMBER with six decimals held as a scaled 64-bit integer, so sums and comparisons of
// amounts are exact. Its range is about +-9.2e12; going beyond raises ORA-01426, and a
// seventh decimal is rounded half away from zero.
class OraNumber {
public:
    static constexpr int kScale = 6;
    static constexpr Int64 kFactor = 1000000;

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
    // an optional exponent. Raises ORA-01722 for anything else.
    static OraNumber Parse(std::string_view text);
    static bool TryParse(std::string_view text, OraNumber& result);

    Int64 Scaled() const { return scaled_; }
    double ToDouble() const;
    // Toward zero, as an index or length argument is read.
    Int64 Truncated() const { return scaled_ / kFactor; }
    bool IsInteger() const { return scaled_ % kFactor == 0; }
    // The server's default text: no trailing zeros, "0.5" written ".5".
    std::string ToString() const;

    OraNumber operator+(OraNumber other) const;
    OraNumber operator-(OraNumber other) const;
    OraNumber operator*(OraNumber other) const;
    OraNumber operator/(OraNumber other) const;
    OraNumber operator-() const;
    auto operator<=>(const OraNumber&) const = default;

private:
    Int64 scaled_ = 0;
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

// A value is Null, Varchar2, Number, Date or Raw; Long and LongRaw only type columns, whose
// values are text and bytes.
enum class OraType { Null, Varchar2, Number, Date, Raw, Long, LongRaw };
const char* OraTypeName(OraType type);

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

    OraType Type() const;
    bool IsNull() const { return Type() == OraType::Null; }
    // Each accessor requires its type (EInvalidCast otherwise).
    const std::string& AsString() const;
    OraNumber AsNumber() const;
    OraDate AsDate() const;
    const std::string& AsBytes() const;
    // The value as the server would print it in a text context (NULL reads as "").
    std::string ToText() const;
    bool operator==(const OraValue&) const = default;

private:
    struct Bytes {
        std::string data;
        bool operator==(const Bytes&) const = default;
    };
    std::variant<std::monostate, std::string, OraNumber, OraDate, Bytes> value_;
};

// Default date text of the session ("DD-MON-RR") and the format models of TO_CHAR/TO_DATE.
std::string FormatDate(OraDate date, std::string_view model);
OraDate ParseDate(std::string_view text, std::string_view model);
std::string FormatNumber(OraNumber number, std::string_view model);
// RAW as text: two upper-case hexadecimal digits a byte, and back (an odd count of digits
// reads as if led by a zero). Anything but hexadecimal digits raises ORA-01465.
std::string BytesToHex(std::string_view bytes);
std::string HexToBytes(std::string_view hex);
inline constexpr std::string_view kDefaultDateModel = "DD-MON-RR";
