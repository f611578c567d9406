/*
 * Keeps a date-time as a short byte string and converts it to and from calendar fields and masked
 * text. ReadFields decodes the bytes into TFields, the Write methods encode them again, and
 * NormaliseLength then drops trailing parts that hold nothing. Zone changes go through
 * TFields::Shift, which counts in whole days so that a change of hour carries into the date. For
 * the local-time-zone type the stored clock has SessionOffset added, and the getters take it off
 * again. Parse and ToString walk a format mask element by element and raise the server's own error
 * texts. Setters store what fits the bytes, so Check must be asked whether the result is a real
 * date.
 */
#include "dataaccess/oranet/NetDateTime.h"

#include "dataaccess/oranet/NetErrors.h"

#include "platform/rtl/Strings.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

constexpr const char16_t* Ora01821 = u"ORA-01821 date format not recognized";
// The zone hours the server keeps, from its own rule; Check answers the same.
constexpr Integer MinZoneHour = -12;
constexpr Integer MaxZoneHour = 14;
constexpr const char16_t* Ora01874 = u"ORA-01874 time zone hour must be between -12 and 14";
constexpr const char16_t* Ora01875 = u"ORA-01875 time zone minute must be between -59 and 59";
constexpr const char16_t* Ora01843 = u"ORA-01843 not a valid month";
constexpr const char16_t* Ora01846 = u"ORA-01846 not a valid day of the week";
constexpr const char16_t* Ora01848 = u"ORA-01848 day of year must be between 1 and 365 (366 for leap year)";
constexpr const char16_t* Ora01856 = u"ORA-01856 BC/B.C. or AD/A.D. required";
constexpr const char16_t* Ora01855 = u"ORA-01855 AM/A.M. or PM/P.M. required";
constexpr const char16_t* Ora01818 = u"ORA-01818 'HH24' precludes use of meridian indicator";
constexpr const char16_t* Ora01819 = u"ORA-01819 signed year precludes use of BC/AD";
constexpr const char16_t* Ora01841 = u"ORA-01841 (full) year must be between -4713 and +9999, and not be 0";

// --- Calendar ---------------------------------------------------------------------------------

bool IsLeap(Int64 year) {
    if (year < 0) year += (-year / 4000 + 1) * 4000;  // 4000 years are whole 400-year cycles
    // Year 0 counts as a leap year under this rule, as astronomical numbering requires.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int MonthLength(Int64 year, int month) {
    static constexpr int Lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An impossible month gets the longest length, so that Check blames the month and not also a
    // day up to 31.
    if (month < 1 || month > 12) return 31;
    return month == 2 && IsLeap(year) ? 29 : Lengths[month - 1];
}

int YearLength(Int64 year) { return IsLeap(year) ? 366 : 365; }

// Days since 1970-01-01 of a proleptic Gregorian date (astronomical year numbering).
Int64 DaysFromCivil(Int64 y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end; January and February thus
    // belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are moved down first: -1 gives era -1 and
    // year 399 of that era.
    const Int64 era = (y >= 0 ? y : y - 399) / 400;
    const Int64 yoe = y - era * 400;
    const Int64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const Int64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 is the distance from 0000-03-01 to
    // 1970-01-01. For 1970-01-01 the era is 4 and the day of the era 135080: 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years; the two must be changed together.
void CivilFromDays(Int64 z, Int64& y, int& m, int& d) {
    z += 719468;
    const Int64 era = (z >= 0 ? z : z - 146096) / 146097;
    const Int64 doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. For day 135080 this is
    // (135080 - 92 + 3 - 0) / 365 = 369.
    const Int64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const Int64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const Int64 mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year they open: 369 + 1600 + 1 = 1970.
    y = yoe + era * 400 + (m <= 2);
}

// Rounds down where plain division rounds toward zero. One minute before the epoch is -1 / 1440,
// which must be day -1 with 1439 minutes left, that is 23:59.
Int64 FloorDiv(Int64 a, Int64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// 1 Sunday .. 7 Saturday; 1970-01-01 was a Thursday.
int WeekdayOf(Int64 days) { return static_cast<int>(((days + 4) % 7 + 7) % 7) + 1; }

int DayOfYear(Int64 y, int m, int d) { return static_cast<int>(DaysFromCivil(y, m, d) - DaysFromCivil(y, 1, 1)) + 1; }

// ISO 8601 week and the year it belongs to: the week holding the date's Thursday.
void IsoWeek(Int64 y, int m, int d, Int64& isoYear, int& week) {
    Int64 days = DaysFromCivil(y, m, d);
    int mondayOffset = (WeekdayOf(days) + 5) % 7;  // Monday 0 .. Sunday 6
    // The Thursday may lie in another year than the date. 2021-01-01 is a Friday with Monday
    // offset 4, so its Thursday is 2020-12-31, day 366, which gives week 53 of 2020.
    Int64 thursday = days - mondayOffset + 3;
    int tm, td;
    CivilFromDays(thursday, isoYear, tm, td);
    week = (DayOfYear(isoYear, tm, td) - 1) / 7 + 1;
}

// Taken from the machine's local clock; Parse fills a missing year or month and completes short
// years from it.
void CurrentDate(Integer& year, Integer& month) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
}

// Year written as text: absolute value, zero padded unless fill mode.
String Num(Int64 value, int width, bool fill) {
    // The sign is dropped, so callers print it themselves. With width 2, the value -5 gives "05",
    // or "5" in fill mode; a longer number is not cut.
    std::string s = std::to_string(value < 0 ? -value : value);
    if (!fill && static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return String(s.begin(), s.end());
}

// Plus and minus are separators too, which is why Parse has to remember a minus it skipped.
bool IsSeparator(Char c) { return std::u16string_view(u" -+/,.;:'").find(c) != std::u16string_view::npos; }
bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

const char16_t* const RomanMonths[12] = {u"I", u"II", u"III", u"IV", u"V", u"VI",
                                         u"VII", u"VIII", u"IX", u"X", u"XI", u"XII"};

String TrimRightBlanks(String s) {
    while (!s.empty() && s.back() == u' ') s.pop_back();
    return s;
}

}  // namespace

// --- Fields ------------------------------------------------------------------------------------

struct TNetDateTime::TFields {
    // The zero defaults are what ReadFields returns for a null value; month 0 and day 0 are no
    // real date.
    Int64 year = 0;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    Cardinal nanoseconds = 0;
    int zoneHour = 0, zoneMinute = 0;

    // A plain calendar shift of the wall clock that carries into the date.
    void Shift(Int64 minutes) {
        // Leaving early also keeps fields that are no real date as they are, since the day
        // arithmetic would turn them into one.
        if (minutes == 0) return;
        // Seconds and fraction take no part, as the shift is in whole minutes. 2024-01-01 00:30
        // moved by -60 becomes 2023-12-31 23:30.
        Int64 total = DaysFromCivil(year, month, day) * 1440 + hour * 60 + minute + minutes;
        Int64 days = FloorDiv(total, 1440), rest = total - days * 1440;
        CivilFromDays(days, year, month, day);
        hour = static_cast<int>(rest / 60);
        minute = static_cast<int>(rest % 60);
    }
};

namespace {

void CheckDateComponents(Int64 year, Integer month, Integer day) {
    // These limits only keep the parts storable in their bytes. Month 13 or day 40 passes here and
    // is left for Check to report.
    if (year < -9999 || year > 9999 || month < 0 || month > 99 || day < 0 || day > 99)
        throw EConvertError(u"NET: Date component out of range");
}

void CheckTimeComponents(Integer hour, Integer minute, Integer second, Cardinal nanoseconds) {
    if (hour < 0 || hour > 99 || minute < 0 || minute > 99 || second < 0 || second > 99 || nanoseconds > 999999999)
        throw EConvertError(u"NET: Time component out of range");
}

}  // namespace

TNetDateTime::TNetDateTime(Integer descriptorType) : descriptorType_(descriptorType) {
    // A range test: the accepted descriptor types are those from OCI_DTYPE_TIMESTAMP up to
    // OCI_DTYPE_TIMESTAMP_LTZ.
    if (descriptorType < OCI_DTYPE_TIMESTAMP || descriptorType > OCI_DTYPE_TIMESTAMP_LTZ)
        throw EArgumentException(u"NET: Invalid date-time descriptor type");
    if (descriptorType == OCI_DTYPE_TIMESTAMP_LTZ) sessionZoneHour_ = -7;
}

void TNetDateTime::SetValue(std::span<const Byte> bytes) {
    std::size_t n = bytes.size();
    // Length 0 is null, 7 holds date and time, 11 adds the fraction and 13 the zone. The contents
    // are not looked at, and on a bad length the old value stays.
    if (n != 0 && n != 7 && n != 11 && n != 13) throw EConvertError(u"NET: Invalid date-time value length");
    value_.assign(bytes.begin(), bytes.end());
}

void TNetDateTime::Resize(std::size_t length) {
    if (length != 0 && length != 7 && length != 11 && length != 13)
        throw EConvertError(u"NET: Invalid date-time value length");
    // Added bytes are plain zeros, not an encoded zero: a zero hour byte reads as -1 and two zero
    // year bytes as -10100. The caller has to fill them in.
    value_.resize(length, 0);
}

TNetDateTime::TFields TNetDateTime::ReadFields() const {
    TFields f;
    if (value_.size() < 7) return f;
    // Century and year of the century are each stored with 100 added: 120 and 124 give 12000 + 124
    // - 10100 = 2024.
    f.year = value_[0] * 100 + value_[1] - 10100;
    f.month = value_[2];
    f.day = value_[3];
    // Time bytes are stored one higher than their value, so midnight is 1, 1, 1.
    f.hour = value_[4] - 1;
    f.minute = value_[5] - 1;
    f.second = value_[6] - 1;
    if (value_.size() >= 11)
        f.nanoseconds = Cardinal(value_[7]) << 24 | Cardinal(value_[8]) << 16 | Cardinal(value_[9]) << 8 | value_[10];
    if (value_.size() >= 13) {
        // The zone is stored with 20 and 60 added, which keeps western offsets positive: 17 and 30
        // read as -3 hours and -30 minutes.
        f.zoneHour = value_[11] - 20;
        f.zoneMinute = value_[12] - 60;
    }
    return f;
}

void TNetDateTime::WriteDate(const TFields& f) {
    if (value_.size() < 7) value_ = {100, 100, 1, 1, 1, 1, 1};  // a null value starts at midnight
    // Both operators truncate toward zero, so the two parts get the same sign, as Check demands.
    // Year -4712 splits into -47 and -12, stored as 53 and 88, and reads back as 5300 + 88 -
    // 10100.
    Int64 century = f.year / 100 % 100, rest = f.year % 100;
    value_[0] = static_cast<Byte>(century + 100);
    value_[1] = static_cast<Byte>(rest + 100);
    value_[2] = static_cast<Byte>(f.month);
    value_[3] = static_cast<Byte>(f.day);
}

void TNetDateTime::WriteTime(const TFields& f) {
    if (value_.size() < 7) value_ = {100, 100, 1, 1, 1, 1, 1};
    // The value grows for a fraction only when there is one to keep.
    if (f.nanoseconds != 0 && value_.size() < 11) value_.resize(11, 0);
    value_[4] = static_cast<Byte>(f.hour + 1);
    value_[5] = static_cast<Byte>(f.minute + 1);
    value_[6] = static_cast<Byte>(f.second + 1);
    // When the fraction bytes exist they are written even for zero, so an old fraction cannot
    // survive. The highest byte goes first, as Compare relies on.
    if (value_.size() >= 11)
        for (int i = 0; i < 4; ++i) value_[7 + i] = static_cast<Byte>(f.nanoseconds >> (24 - 8 * i));
    NormaliseLength();
}

void TNetDateTime::WriteZone(Integer hour, Integer minute) {
    if (value_.size() < 7) value_ = {100, 100, 1, 1, 1, 1, 1};
    // A shorter value gets a zero fraction in between, since the zone bytes sit at fixed places 11
    // and 12.
    value_.resize(13, 0);
    value_[11] = static_cast<Byte>(hour + 20);
    value_[12] = static_cast<Byte>(minute + 60);
    NormaliseLength();
}

void TNetDateTime::NormaliseLength() {
    std::size_t n = value_.size();
    // Picks the shortest form that loses nothing. The zoned type keeps its 13 bytes, a value with
    // a fraction 11, others 7; an 11-byte value with a zero fraction shrinks to 7, and a null
    // stays null.
    if (n >= 13 && ((value_[11] | value_[12]) != 0 || descriptorType_ == OCI_DTYPE_TIMESTAMP_TZ))
        value_.resize(13);
    else if (n >= 11 && (value_[7] | value_[8] | value_[9] | value_[10]) != 0)
        value_.resize(11);
    else if (n >= 7)
        value_.resize(7);
}

// The descriptor type is taken over too, so the target may treat its zone differently afterwards.
void TNetDateTime::Assign(const TNetDateTime& source) {
    value_ = source.value_;
    precision_ = source.precision_;
    descriptorType_ = source.descriptorType_;
}

Integer TNetDateTime::Compare(const TNetDateTime& other) const {
    if (descriptorType_ != other.descriptorType_ || IsNull() || other.IsNull()) RaiseOra(Ora01870);
    // Date, time and fraction; a value without fraction has fraction 0. Zones take no part:
    // values with a zone are kept in UTC.
    for (std::size_t i = 0; i < 11; ++i) {
        // Byte order equals time order because the stored offsets keep smaller values smaller and
        // the larger units come first: 2023 is 120, 123 and 2024 is 120, 124, so the second byte
        // decides.
        Byte a = i < value_.size() ? value_[i] : 0, b = i < other.value_.size() ? other.value_[i] : 0;
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

// The result is a set of bits, with 0 for no finding. A part below its range sets a second bit
// beside the general one: day 0 gives 0x3 and month 0 gives 0xC. A null value reads as zeros and
// gives 0x200F, which includes the bit for year 0.
Integer TNetDateTime::Check() const {
    TFields f = ReadFields();
    Integer flags = 0;
    if (f.day < 1 || f.day > MonthLength(f.year, f.month)) flags |= 0x1;
    if (f.day < 1) flags |= 0x2;
    if (f.month < 1 || f.month > 12) flags |= 0x4;
    if (f.month < 1) flags |= 0x8;
    if (f.year < -4712 || f.year > 9999) flags |= 0x10;
    // A year is written with its century and its year of the century of one sign: bytes of
    // opposite signs read as a year they do not hold, and order wrongly byte by byte.
    if (value_.size() >= 7 && (Integer(value_[0]) - 100) * (Integer(value_[1]) - 100) < 0) flags |= 0x10;
    if (f.year < -4712) flags |= 0x20;
    if (f.hour > 23) flags |= 0x40;
    if (f.minute > 59) flags |= 0x100;
    if (f.second > 59) flags |= 0x400;
    if (f.year == 0) flags |= 0x2000;
    // Hour and minute of a zone must not have opposite signs: +5 hours with -30 minutes is
    // flagged.
    if (descriptorType_ == OCI_DTYPE_TIMESTAMP_TZ &&
        (f.zoneHour < MinZoneHour || f.zoneHour > MaxZoneHour || f.zoneMinute < -59 || f.zoneMinute > 59 ||
         (f.zoneHour < 0 && f.zoneMinute > 0) || (f.zoneHour > 0 && f.zoneMinute < 0)))
        flags |= 0x4000;
    return flags;
}

void TNetDateTime::Construct(Integer year, Integer month, Integer day, Integer hour, Integer minute, Integer second,
                             Cardinal nanoseconds, const String& zone) {
    // Both range checks and the zone parsing come before the writes, so refused input leaves the
    // old value in place.
    CheckDateComponents(year, month, day);
    CheckTimeComponents(hour, minute, second, nanoseconds);
    Integer zoneHour = 0, zoneMinute = 0;
    // The zone text counts for the zoned type alone; there an empty text means offset zero.
    if (descriptorType_ == OCI_DTYPE_TIMESTAMP_TZ && !zone.empty()) {
        std::size_t i = 0;
        auto sign = [&] {
            if (i < zone.size() && (zone[i] == u'-' || zone[i] == u'+')) return zone[i++] == u'-';
            return false;
        };
        auto digits = [&] {
            Integer v = 0;
            // Takes at most two digits, and finding none gives 0.
            for (int k = 0; k < 2 && i < zone.size() && IsDigit(zone[i]); ++k) v = v * 10 + (zone[i++] - u'0');
            return v;
        };
        bool negative = sign();
        zoneHour = digits();
        if (negative) zoneHour = -zoneHour;
        // Tested after the sign is applied, because the range is lopsided: "+14:00" passes and
        // "-13:00" does not.
        if (zoneHour < MinZoneHour || zoneHour > MaxZoneHour) RaiseOra(Ora01874);
        if (i >= zone.size() || zone[i] != u':') RaiseOra(Ora01821);
        ++i;
        // A sign before the minutes is read past and ignored; the hour's sign decides.
        sign();
        zoneMinute = digits();
        if (zoneMinute > 59) RaiseOra(Ora01875);
        // The sign belongs to the whole offset: "-00:29" is half an hour west, not east.
        if (negative) zoneMinute = -zoneMinute;
    }
    TFields f;
    f.year = year;
    f.month = month;
    f.day = day;
    f.hour = hour;
    f.minute = minute;
    f.second = second;
    f.nanoseconds = nanoseconds;
    if (descriptorType_ == OCI_DTYPE_TIMESTAMP_LTZ) {
        f.Shift(SessionOffset());
        // Checked again because the shift can carry the date over the end of year 9999.
        CheckDateComponents(f.year, f.month, f.day);
    }
    if (descriptorType_ == OCI_DTYPE_TIMESTAMP_TZ) WriteZone(zoneHour, zoneMinute);
    WriteTime(f);
    WriteDate(f);
}

void TNetDateTime::GetDate(Integer& year, Integer& month, Integer& day) const {
    TFields f = ReadFields();
    // Takes off the offset that Construct added, so the date given there comes back. A null value
    // is left alone, as shifting its zero fields would make up a date.
    if (descriptorType_ == OCI_DTYPE_TIMESTAMP_LTZ && !IsNull()) f.Shift(-SessionOffset());
    year = static_cast<Integer>(f.year);
    month = f.month;
    day = f.day;
}

void TNetDateTime::GetTime(Integer& hour, Integer& minute, Integer& second, Cardinal& nanoseconds) const {
    TFields f = ReadFields();
    // The shift works on date and time together, so the same undoing is needed here even though
    // the date is not returned.
    if (descriptorType_ == OCI_DTYPE_TIMESTAMP_LTZ && !IsNull()) f.Shift(-SessionOffset());
    hour = f.hour;
    minute = f.minute;
    second = f.second;
    nanoseconds = f.nanoseconds;
}

void TNetDateTime::SetDate(Integer year, Integer month, Integer day) {
    CheckDateComponents(year, month, day);
    TFields f = ReadFields();
    if (descriptorType_ == OCI_DTYPE_TIMESTAMP_LTZ && !IsNull()) {
        // The date must be replaced in unshifted form and then shifted back. With an offset of
        // -420, a stored 20:00 on the 1st is 03:00 on the 2nd; setting the 5th stores 20:00 on the
        // 4th.
        f.Shift(-SessionOffset());
        f.year = year;
        f.month = month;
        f.day = day;
        f.Shift(SessionOffset());
        CheckDateComponents(f.year, f.month, f.day);
        WriteDate(f);
        WriteTime(f);
        return;
    }
    f.year = year;
    f.month = month;
    f.day = day;
    // The time bytes stay as they are; on a null value WriteDate supplies midnight.
    WriteDate(f);
}

void TNetDateTime::SetTime(Integer hour, Integer minute, Integer second, Cardinal nanoseconds) {
    CheckTimeComponents(hour, minute, second, nanoseconds);
    TFields f = ReadFields();
    // A null value has no date to carry into, so its time is stored without a shift.
    bool shift = descriptorType_ == OCI_DTYPE_TIMESTAMP_LTZ && !IsNull();
    if (shift) f.Shift(-SessionOffset());
    f.hour = hour;
    f.minute = minute;
    f.second = second;
    f.nanoseconds = nanoseconds;
    if (shift) {
        f.Shift(SessionOffset());
        CheckDateComponents(f.year, f.month, f.day);
        // The new time can fall on another day once shifted, so the date has to be written with
        // it.
        WriteDate(f);
    }
    WriteTime(f);
}

void TNetDateTime::GetTimeZoneOffset(Integer& hour, Integer& minute) const {
    hour = minute = 0;
    switch (descriptorType_) {
    case OCI_DTYPE_TIMESTAMP:
        RaiseOra(u"ORA-01878 specified field not found in datetime or interval");
    case OCI_DTYPE_TIMESTAMP_TZ:
        if (value_.size() >= 13) {
            hour = value_[11] - 20;
            minute = value_[12] - 60;
        }
        break;
    default:
        if (!IsNull()) {
            // This is the machine's offset at the moment of the call, not the one in force on the
            // stored date.
            Integer offset = MachineZoneOffset();
            // Quotient and remainder share a sign: -210 minutes gives -3 and -30.
            hour = offset / 60;
            minute = offset % 60;
        }
        break;
    }
}

void TNetDateTime::SetTimeZoneOffset(Integer hour, Integer minute) {
    // Other types ignore the call without an error.
    if (descriptorType_ != OCI_DTYPE_TIMESTAMP_TZ) return;
    // The lower limits keep the bytes from going below zero once 20 and 60 are added. Zone rules
    // proper are left to Check.
    if (hour < -20 || hour > 99 || minute < -60 || minute > 99)
        throw EConvertError(u"NET: Time zone offset out of range");
    WriteZone(hour, minute);
}

namespace {

String ZoneName(Integer hour, Integer minute) {
    // The minutes must be asked when the hour is 0, and the sign added by hand because Num drops
    // it: 0 and -29 give "-00:29".
    bool negative = hour < 0 || (hour == 0 && minute < 0);
    return String(negative ? u"-" : u"+") + Num(hour, 2, false) + u":" + Num(minute, 2, false);
}

}  // namespace

String TNetDateTime::GetTimeZoneName() const {
    Integer hour = 0, minute = 0;
    GetTimeZoneOffset(hour, minute);
    return ZoneName(hour, minute);
}

Integer TNetDateTime::MachineZoneOffset() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff counts seconds east of UTC and includes summer time if it applies now; 7200 gives
    // 120.
    return static_cast<Integer>(local.tm_gmtoff / 60);
}


// --- Text --------------------------------------------------------------------------------------

namespace {

// Finds text among names, ignoring letter case and trailing blanks; 1-based index or 0.
template <std::size_t N>
int MatchName(const String& text, const std::array<String, N>& names) {
    // The text must already be in upper case, as Parse passes it, since only the names are
    // converted here. An empty text matches nothing, even if the settings hold an empty name.
    String key = TrimRightBlanks(text);
    for (std::size_t i = 0; i < N; ++i)
        if (!key.empty() && key == AnsiUpperCase(names[i])) return static_cast<int>(i) + 1;
    return 0;
}

template <std::size_t N>
std::size_t LongestName(const std::array<String, N>& names) {
    // The result limits how many characters Parse reads for a name, so it must not be below the
    // longest one. Nine is the least, also the width ToString pads to.
    std::size_t longest = 9;
    for (const auto& n : names) longest = std::max(longest, n.size());
    return longest;
}

bool IsLowerLetter(Char c) { return c >= u'a' && c <= u'z'; }

// MONTH gives JANUARY, Month gives January, month gives january.
String CaseName(const String& name, Char first, Char second) {
    if (name.empty()) return name;
    // The first two mask letters decide: a small first letter makes the whole name small, whatever
    // the second is.
    bool firstLower = IsLowerLetter(first), restLower = firstLower || IsLowerLetter(second);
    String head = name.substr(0, 1), tail = name.substr(1);
    return (firstLower ? AnsiLowerCase(head) : AnsiUpperCase(head)) + (restLower ? AnsiLowerCase(tail) : AnsiUpperCase(tail));
}

}  // namespace

void TNetDateTime::Parse(const String& text, const String& mask) { Parse(text, mask, FormatSettings()); }

void TNetDateTime::Parse(const String& text, const String& mask, const TFormatSettings& settings) {
    // The blanks let the code look a few characters past the end of text or mask without a bounds
    // check. The lengths n and maskLength are those before padding.
    const String t = AnsiUpperCase(text) + String(24, u' ');
    const String m = AnsiUpperCase(mask) + String(24, u' ');
    const std::size_t n = text.size(), maskLength = mask.size();
    std::size_t ip = 0, mp = 0;
    Integer currentYear = 0, currentMonth = 0;
    CurrentDate(currentYear, currentMonth);

    // Optional values tell an element missing from the mask apart from one that was read, so
    // defaults and conflict checks can act on that.
    std::optional<Int64> year;
    std::optional<int> month, day, dayOfYear, weekday, zoneHour, zoneMinute;
    int hour = 0, minute = 0, second = 0;
    Cardinal fraction = 0;
    bool signNegative = false, radix = true, bc = false, eraSeen = false, signedYear = false;
    bool hh24 = false, twelveHour = false, meridianSeen = false, pm = false;

    auto at = [&](std::u16string_view element) { return m.compare(mp, element.size(), element) == 0; };
    auto number = [&](int digits, Int64 min, Int64 max, const char16_t* message) -> Int64 {
        if (ip >= n || !IsDigit(t[ip])) RaiseOra(u"ORA-01858 a non-numeric character was found where a numeric was expected");
        Int64 v = 0;
        // Fewer digits than allowed are accepted, so both "5" and "05" fit a two-digit element.
        // Digits beyond the limit stay for the next element.
        for (int k = 0; k < digits && ip < n && IsDigit(t[ip]); ++k) v = v * 10 + (t[ip++] - u'0');
        if (max > 0 && (v < min || v > max)) RaiseOra(message);
        return v;
    };
    // Reads up to k characters of the element that spans elementLength mask characters.
    auto field = [&](std::size_t k, std::size_t minimum, bool digitsOnly, std::size_t elementLength,
                     bool stopAtSeparator = true) -> String {
        // The remaining length is worked out with a test because ip may have moved into the
        // padding, where n - ip would wrap.
        if ((ip < n ? n - ip : 0) < std::min(k, minimum)) RaiseOra(u"ORA-01840 input value not long enough for date format");
        if (digitsOnly && !IsDigit(t[ip]))
            RaiseOra(u"ORA-01858 a non-numeric character was found where a numeric was expected");
        // The text is cut at a separator only if the mask has one right after the element. With
        // "MONTH-DD" the name ends at the dash; without a separator the field takes its full
        // width.
        bool stop = stopAtSeparator && IsSeparator(m[mp + elementLength]);
        String s;
        while (s.size() < k && ip < t.size()) {
            Char c = t[ip];
            if ((stop && IsSeparator(c)) || (digitsOnly && !IsDigit(c))) break;
            s.push_back(c);
            ++ip;
        }
        return s;
    };
    auto zoneSign = [&] {
        // The sign may already be gone: for "10:00 -05" with "HH24:MI TZH" the separator step
        // swallows both the blank and the minus, and signNegative is what remains of it.
        if (ip < n && (t[ip] == u'-' || t[ip] == u'+')) return t[ip++] == u'-';
        return signNegative;
    };
    // "-00:29" is west of UTC though its hour is 0: the minutes take the hour's sign.
    bool zoneWest = false;
    auto readZoneHour = [&] {
        bool negative = zoneSign();
        int h = static_cast<int>(number(2, MinZoneHour, MaxZoneHour, Ora01874));
        if (negative) h = -h;
        // The range check in number saw the hour without its sign, so -13 has to be caught here.
        if (h < MinZoneHour) RaiseOra(Ora01874);
        zoneHour = h;
        zoneWest = negative || h < 0;
        // The minus is used up; left set, it could negate a later signed year.
        signNegative = false;
    };
    auto readZoneMinute = [&] {
        if (ip < n && (t[ip] == u'-' || t[ip] == u'+')) ++ip;
        zoneMinute = static_cast<int>(number(2, -59, 59, Ora01875));
    };
    auto requireZoneType = [&] {
        if (descriptorType_ != OCI_DTYPE_TIMESTAMP_TZ) RaiseOra(Ora01821);
    };
    auto setEra = [&](const String& word, std::u16string_view ad, std::u16string_view bcWord) {
        if (word != ad && word != bcWord) RaiseOra(Ora01856);
        // The conflict is tested here and again at SYYYY, because either element can come first in
        // the mask.
        if (signedYear) RaiseOra(Ora01819);
        bc = word == bcWord;
        eraSeen = true;
    };
    auto setMeridian = [&](const String& word, std::u16string_view am, std::u16string_view pmWord) {
        if (word != am && word != pmWord) RaiseOra(Ora01855);
        if (hh24) RaiseOra(Ora01818);
        pm = word == pmWord;
        meridianSeen = twelveHour = true;
    };
    const std::size_t longDay = LongestName(settings.LongDayNames), longMonth = LongestName(settings.LongMonthNames);

    // Longer elements are tested before those they begin with, as DDD before DD before D, and
    // MONTH before MON. A new element must respect that order.
    while (mp < maskLength) {
        Char c = m[mp];
        if (c == u'"') {
            for (++mp; mp < maskLength && m[mp] != u'"'; ++mp) {
                // Once the text has run out, the rest of a literal is passed over without an
                // error. Letter case does not matter, as both sides are in upper case.
                if (ip >= n) continue;
                if (t[ip] != m[mp]) RaiseOra(u"ORA-01861 literal does not match format string");
                ++ip;
            }
            ++mp;
        } else if (IsSeparator(c)) {
            ++mp;
            Char last = 0;
            while (ip < n && IsSeparator(t[ip])) last = t[ip++];
            // One mask separator accepts a run of different ones or none at all, so "2024/01-02"
            // fits "YYYY-MM-DD". A minus that ends the run may be the sign of the next number.
            signNegative = last == u'-';
        } else if (at(u"A.D.") || at(u"B.C.")) {
            // Stopping at separators is switched off because the dots in the word are separators
            // themselves. The text may hold either era, whichever the mask names.
            setEra(field(4, 4, false, 4, false), u"A.D.", u"B.C.");
            mp += 4;
        } else if (at(u"A.M.") || at(u"P.M.")) {
            setMeridian(field(4, 4, false, 4, false), u"A.M.", u"P.M.");
            mp += 4;
        } else if (at(u"AD") || at(u"BC")) {
            setEra(field(2, 2, false, 2), u"AD", u"BC");
            mp += 2;
        } else if (at(u"AM") || at(u"PM")) {
            setMeridian(field(2, 2, false, 2), u"AM", u"PM");
            mp += 2;
        } else if (at(u"CC") || at(u"FM") || at(u"FX")) {
            mp += 2;
        } else if (at(u"DDD")) {
            dayOfYear = static_cast<int>(number(3, 1, 366, Ora01848));
            mp += 3;
        } else if (at(u"DD")) {
            day = static_cast<int>(number(2, 1, 31, u"ORA-01847 day of month must be between 1 and last day of month"));
            mp += 2;
        } else if (at(u"DAY")) {
            int w = MatchName(field(longDay, 1, false, 3), settings.LongDayNames);
            if (!w) RaiseOra(Ora01846);
            weekday = w;
            mp += 3;
        } else if (at(u"DY")) {
            int w = MatchName(field(3, 3, false, 2), settings.ShortDayNames);
            if (!w) RaiseOra(Ora01846);
            weekday = w;
            mp += 2;
        } else if (c == u'D') {
            weekday = static_cast<int>(number(1, 1, 7, Ora01846));
            ++mp;
        } else if (at(u"FF")) {
            std::size_t length = 2, k = 9;
            if (m[mp + 2] >= u'1' && m[mp + 2] <= u'9') k = m[mp + 2] - u'0', length = 3;
            // When an X before this found no decimal sign, there is no fraction to read and it
            // stays 0.
            if (radix) {
                String digits = field(k, 0, true, length);
                Cardinal v = 0;
                for (Char d : digits) v = v * 10 + (d - u'0');
                // The digits are scaled up to nanoseconds: "25" becomes 250000000.
                for (std::size_t z = digits.size(); z < 9; ++z) v *= 10;
                fraction = v;
            }
            mp += length;
        } else if (at(u"HH24")) {
            if (meridianSeen) RaiseOra(Ora01818);
            hour = static_cast<int>(number(2, 0, 23, u"ORA-01850 hour must be between 0 and 23"));
            hh24 = true;
            mp += 4;
        } else if (at(u"HH")) {
            hour = static_cast<int>(number(2, 1, 12, u"ORA-01849 hour must be between 1 and 12"));
            twelveHour = true;
            mp += at(u"HH12") ? 4 : 2;
        } else if (at(u"MI")) {
            minute = static_cast<int>(number(2, 0, 59, u"ORA-01851 minutes must be between 0 and 59"));
            mp += 2;
        } else if (at(u"MM")) {
            month = static_cast<int>(number(2, 1, 12, Ora01843));
            mp += 2;
        } else if (at(u"MONTH")) {
            int mo = MatchName(field(longMonth, 1, false, 5), settings.LongMonthNames);
            if (!mo) RaiseOra(Ora01843);
            month = mo;
            mp += 5;
        } else if (at(u"MON")) {
            int mo = MatchName(field(3, 3, false, 3), settings.ShortMonthNames);
            if (!mo) RaiseOra(Ora01843);
            month = mo;
            mp += 3;
        } else if (at(u"RM")) {
            // Four characters are enough for the longest numeral, VIII.
            String r = TrimRightBlanks(field(4, 1, false, 2));
            auto it = std::find_if(std::begin(RomanMonths), std::end(RomanMonths), [&](const char16_t* x) { return r == x; });
            if (it == std::end(RomanMonths)) RaiseOra(Ora01843);
            month = static_cast<int>(it - std::begin(RomanMonths)) + 1;
            mp += 2;
        } else if (at(u"RR")) {
            Int64 v = number(4, 0, 9999, Ora01821);
            if (v <= 99) {
                Int64 century = currentYear / 100 * 100, c2 = currentYear % 100;
                // A two-digit year goes to the nearer half-century: in 2024, 49 gives 2049 and 50
                // gives 1950; in 2060, 30 gives 2130.
                if (v < 50 && c2 >= 50) v += century + 100;
                else if (v >= 50 && c2 < 50) v += century - 100;
                else v += century;
            }
            year = v;
            mp += at(u"RRRR") ? 4 : 2;
        } else if (at(u"SYYYY")) {
            if (eraSeen) RaiseOra(Ora01819);
            bool negative = signNegative;
            if (ip < n && (t[ip] == u'-' || t[ip] == u'+')) negative = t[ip++] == u'-';
            Int64 v = number(4, 0, 9999, Ora01821);
            if (negative) v = -v;
            if (v < -4713) RaiseOra(Ora01841);
            year = v;
            signedYear = true;
            mp += 5;
        } else if (at(u"SS")) {
            second = static_cast<int>(number(2, 0, 59, u"ORA-01852 seconds must be between 0 and 59"));
            mp += 2;
        } else if (at(u"TZH")) {
            requireZoneType();
            readZoneHour();
            mp += 3;
        } else if (at(u"TZM")) {
            requireZoneType();
            readZoneMinute();
            mp += 3;
        } else if (at(u"TZR")) {
            requireZoneType();
            readZoneHour();
            // Just a numeric offset such as "+02:00" is understood here; a region name already
            // fails in readZoneHour for want of a digit.
            if (ip >= n || t[ip] != u':') RaiseOra(Ora01821);
            ++ip;
            readZoneMinute();
            mp += 3;
        } else if (at(u"TZD")) {
            requireZoneType();
            mp += 3;
        } else if (c == u'T') {
            ++mp;
        } else if (c == u'X') {
            const Char decimal = settings.DecimalSeparator;
            while (ip < n && IsSeparator(t[ip]) && t[ip] != decimal) ++ip;
            // Tells a following FF whether there is a fraction, so a text without the decimal part
            // still fits the mask.
            radix = ip < n && t[ip] == decimal;
            if (radix) ++ip;
            while (ip < n && IsSeparator(t[ip])) ++ip;
            ++mp;
        } else if (at(u"YYYY")) {
            year = number(4, 0, 9999, Ora01821);
            mp += 4;
        } else if (at(u"YYY")) {
            year = currentYear / 1000 * 1000 + number(3, 0, 9999, Ora01821);
            mp += 3;
        } else if (at(u"YY")) {
            Int64 v = number(4, 0, 9999, Ora01821);
            // The current century is added without the window that RR uses: "99" read in 2024
            // gives 2099. Three or four digits stand as written.
            year = v < 100 ? currentYear / 100 * 100 + v : v;
            mp += 2;
        } else if (c == u'Y') {
            year = currentYear / 10 * 10 + number(1, 0, 10, Ora01821);
            ++mp;
        } else {
            RaiseOra(Ora01821);
        }
    }

    TFields f;
    // What the mask did not supply is filled in: the current year and month, day 1, and midnight.
    f.year = year.value_or(currentYear);
    if (bc) f.year = -f.year;
    if (f.year == 0) RaiseOra(Ora01841);
    if (dayOfYear) {
        // The element itself allows up to 366, so day 366 of a common year is refused here, where
        // the year is known.
        if (*dayOfYear > YearLength(f.year)) RaiseOra(Ora01848);
        Int64 y;
        int mo, d;
        CivilFromDays(DaysFromCivil(f.year, 1, 1) + *dayOfYear - 1, y, mo, d);
        // Month and day read beside a day of the year must agree with it: day 60 of 2024 is 29
        // February, so "03" for MM raises.
        if (month && *month != mo) RaiseOra(u"ORA-01833 month conflicts with Julian date");
        if (day && *day != d) RaiseOra(u"ORA-01834 day of month conflicts with Julian date");
        month = mo;
        day = d;
    }
    f.month = month.value_or(currentMonth);
    f.day = day.value_or(1);
    // Catches a date such as 31 April, since DD was checked only against 31.
    if (f.day > MonthLength(f.year, f.month)) RaiseOra(u"ORA-01839 date not valid for month specified");
    if (weekday && *weekday != WeekdayOf(DaysFromCivil(f.year, f.month, f.day)))
        RaiseOra(u"ORA-01835 day of week conflicts with Julian date");
    if (twelveHour) {
        // 12 needs care on the twelve-hour clock: 12 AM becomes 0, 12 PM stays 12, and 1 PM
        // becomes 13. Without a meridian the hour counts as AM.
        if (pm && hour >= 1 && hour <= 11) hour += 12;
        else if (!pm && hour == 12) hour = 0;
    }
    f.hour = hour;
    f.minute = minute;
    f.second = second;
    f.nanoseconds = fraction;

    int zh = 0, zm = 0;
    if (zoneHour || zoneMinute) {
        zh = zoneHour.value_or(0);
        zm = zoneMinute.value_or(0);
    } else {
        Integer offset = MachineZoneOffset();
        zh = offset / 60;
        zm = offset % 60;
    }
    // The minutes were read without a sign, so "-05:30" arrives as -5 and 30 and has to become -5
    // and -30.
    if (zh < 0 || (zoneHour && zoneWest)) zm = -std::abs(zm);
    if (descriptorType_ != OCI_DTYPE_TIMESTAMP) {
        Int64 offset = zh * 60 + zm;
        if (descriptorType_ == OCI_DTYPE_TIMESTAMP_LTZ) offset -= SessionOffset();
        // The zoned type is brought to UTC, so 10:00 at +02:00 is stored as 08:00. The local type
        // is moved from the machine's zone by the difference to the session offset, and a plain
        // timestamp stays as read.
        f.Shift(-offset);
    }
    CheckDateComponents(f.year, f.month, f.day);

    // The new bytes are built in a copy and moved in at the end, so a failure on the way leaves
    // this value unchanged. The copy carries the type that NormaliseLength looks at.
    TNetDateTime result(*this);
    result.WriteDate(f);
    result.WriteTime(f);
    if (descriptorType_ == OCI_DTYPE_TIMESTAMP_TZ) result.WriteZone(zh, zm);
    value_ = std::move(result.value_);
}

String TNetDateTime::ToString(const String& mask, Byte fractionalPrecision) const {
    return ToString(mask, fractionalPrecision, FormatSettings());
}

String TNetDateTime::ToString(const String& mask, Byte fractionalPrecision, const TFormatSettings& settings) const {
    if (IsNull()) throw EConvertError(u"Invalid argument to date encode");
    TFields f = ReadFields();
    int zh = 0, zm = 0;
    if (descriptorType_ == OCI_DTYPE_TIMESTAMP_TZ) {
        zh = f.zoneHour;
        zm = f.zoneMinute;
        // Undoes the move to UTC made by Parse, so the text shows the clock of the value's own
        // zone.
        f.Shift(zh * 60 + zm);
    } else {
        Integer machine = MachineZoneOffset();
        zh = machine / 60;
        zm = machine % 60;
        // The reverse of the shift in Parse: session offset off, machine offset on.
        if (descriptorType_ == OCI_DTYPE_TIMESTAMP_LTZ) f.Shift(machine - SessionOffset());
    }
    const Int64 days = DaysFromCivil(f.year, f.month, f.day);
    const int weekday = WeekdayOf(days);
    // Keeps the name lookups inside their arrays when the stored month is out of range; MM still
    // prints the stored number.
    const int month = f.month >= 1 && f.month <= 12 ? f.month : 1;
    const Int64 absYear = f.year < 0 ? -f.year : f.year;
    // Elements are recognised in the upper-case copy, while mask itself is kept for the letter
    // case of words and for literals.
    const String m = AnsiUpperCase(mask) + String(24, u' ');
    const std::size_t maskLength = mask.size();
    String out;
    std::size_t mp = 0;
    bool fill = false;

    auto at = [&](std::u16string_view element) { return m.compare(mp, element.size(), element) == 0; };
    auto word = [&](std::u16string_view upper) {
        String w(upper);
        return IsLowerLetter(mask[mp]) ? AnsiLowerCase(w) : w;
    };
    auto name = [&](const String& text, bool pad, std::size_t length) {
        String s = CaseName(text, mask[mp], mp + 1 < maskLength ? mask[mp + 1] : u' ');
        // Full names are padded to nine characters so that columns line up, unless FM is on: "May"
        // gets six blanks.
        if (pad && !fill && s.size() < 9) s.append(9 - s.size(), u' ');
        out += s;
        mp += length;
    };
    auto put = [&](Int64 value, int width, std::size_t length) {
        out += Num(value, width, fill);
        mp += length;
    };
    auto zoneSign = [&] { return zh < 0 || (zh == 0 && zm < 0) ? u"-" : u"+"; };

    while (mp < maskLength) {
        Char c = m[mp];
        if (c == u'"') {
            for (++mp; mp < maskLength && mask[mp] != u'"'; ++mp) out.push_back(mask[mp]);
            ++mp;
        } else if (at(u"A.D.") || at(u"B.C.")) {
            // The stored year picks the word, not the mask: "B.C." in the mask prints A.D. for a
            // positive year.
            out += word(f.year >= 0 ? u"A.D." : u"B.C.");
            mp += 4;
        } else if (at(u"A.M.") || at(u"P.M.")) {
            out += word(f.hour < 12 ? u"A.M." : u"P.M.");
            mp += 4;
        } else if (IsSeparator(c)) {
            out.push_back(mask[mp++]);
        } else if (at(u"AD") || at(u"BC")) {
            out += word(f.year >= 0 ? u"AD" : u"BC");
            mp += 2;
        } else if (at(u"AM") || at(u"PM")) {
            out += word(f.hour < 12 ? u"AM" : u"PM");
            mp += 2;
        } else if (at(u"CC")) {
            // Centuries begin with year 1, so 2000 gives 20 and 2001 gives 21.
            put((absYear - 1) / 100 + 1, 2, 2);
        } else if (at(u"DDD")) {
            put(DayOfYear(f.year, f.month, f.day), 3, 3);
        } else if (at(u"DD")) {
            put(f.day, 2, 2);
        } else if (at(u"DAY")) {
            name(settings.LongDayNames[weekday - 1], true, 3);
        } else if (at(u"DY")) {
            name(settings.ShortDayNames[weekday - 1], false, 2);
        } else if (c == u'D') {
            out += Num(weekday, 1, true);
            ++mp;
        } else if (at(u"FM")) {
            // A switch that holds for the elements after it; a second FM brings the padding back.
            fill = !fill;
            mp += 2;
        } else if (at(u"FX")) {
            mp += 2;
        } else if (at(u"FF")) {
            std::size_t length = 2, digits = fractionalPrecision;
            if (m[mp + 2] >= u'1' && m[mp + 2] <= u'9') digits = m[mp + 2] - u'0', length = 3;
            // The fraction is cut, not rounded: 999999999 with three digits gives "999". The
            // leading zeros added first keep each digit in its place.
            out += Num(f.nanoseconds, 9, false).substr(0, std::min<std::size_t>(digits, 9));
            mp += length;
        } else if (at(u"HH24")) {
            put(f.hour, 2, 4);
        } else if (at(u"HH")) {
            // Maps 0 to 12, 12 to 12 and 13 to 1.
            put((f.hour + 11) % 12 + 1, 2, at(u"HH12") ? 4 : 2);
        } else if (at(u"IW") || c == u'I') {
            Int64 isoYear;
            int week;
            IsoWeek(f.year, f.month, f.day, isoYear, week);
            Int64 absIso = isoYear < 0 ? -isoYear : isoYear;
            if (at(u"IW")) put(week, 2, 2);
            else if (at(u"IYYY")) put(absIso, 4, 4);
            else if (at(u"IYY")) put(absIso % 1000, 3, 3);
            else if (at(u"IY")) put(absIso % 100, 2, 2);
            else put(absIso % 10, 1, 1);
        } else if (c == u'J') {
            // The constant is the Julian day number of 1970-01-01, where days is 0.
            put(days + 2440588, 7, 1);
        } else if (at(u"MI")) {
            put(f.minute, 2, 2);
        } else if (at(u"MM")) {
            put(f.month, 2, 2);
        } else if (at(u"MONTH")) {
            name(settings.LongMonthNames[month - 1], true, 5);
        } else if (at(u"MON")) {
            name(settings.ShortMonthNames[month - 1], false, 3);
        } else if (c == u'Q') {
            out += Num((month - 1) / 3 + 1, 1, true);
            ++mp;
        } else if (at(u"RM")) {
            name(RomanMonths[month - 1], false, 2);
        } else if (at(u"RRRR")) {
            put(absYear, 4, 4);
        } else if (at(u"RR")) {
            put(absYear % 100, 2, 2);
        } else if (at(u"SYYYY")) {
            // A positive year gets a blank in place of the sign, so both forms have the same
            // width.
            out += f.year < 0 ? u"-" : u" ";
            put(absYear, 4, 5);
        } else if (at(u"SSSSS")) {
            // Seconds since midnight: 01:01:01 gives 3661, printed as "03661". The test has to
            // stand before SS, which would match its first two letters.
            put(f.hour * 3600 + f.minute * 60 + f.second, 5, 5);
        } else if (at(u"SS")) {
            put(f.second, 2, 2);
        } else if (at(u"TZH")) {
            out += zoneSign();
            put(zh, 2, 3);
        } else if (at(u"TZM")) {
            // No sign is printed with the minutes, since TZH has carried it.
            put(zm, 2, 3);
        } else if (at(u"TZR")) {
            out += zoneSign() + Num(zh, 2, false) + u":" + Num(zm, 2, false);
            mp += 3;
        } else if (at(u"TZD")) {
            mp += 3;
        } else if (at(u"WW")) {
            // Weeks here start on 1 January whatever its weekday, so 8 January opens week 2; IW
            // follows the ISO rule instead.
            put((DayOfYear(f.year, f.month, f.day) - 1) / 7 + 1, 2, 2);
        } else if (c == u'W') {
            out += Num((f.day - 1) / 7 + 1, 1, true);
            ++mp;
        } else if (c == u'X') {
            out.push_back(settings.DecimalSeparator);
            ++mp;
        } else if (at(u"Y,YYY")) {
            out += Num(absYear / 1000, 1, true) + u"," + Num(absYear % 1000, 3, false);
            mp += 5;
        } else if (at(u"YYYY")) {
            put(absYear, 4, 4);
        } else if (at(u"YYY")) {
            put(absYear % 1000, 3, 3);
        } else if (at(u"YY")) {
            put(absYear % 100, 2, 2);
        } else if (c == u'Y') {
            out += Num(absYear % 10, 1, true);
            ++mp;
        } else {
            RaiseOra(Ora01821);
        }
    }
    return out;
}
