/*
 * Moves timestamps and intervals between three forms: the OraTemporal in memory, the 17-byte cell
 * kept in SQLite and the external bytes on the wire. Going out, TemporalBytes brings a value to
 * the wire type's kind through ConvertTemporal, then packs its fields; coming in, TemporalOfBytes
 * checks the fields and builds the value directly. Both rest on one convention: seconds holds UTC
 * for the two zoned kinds, the wall clock for a plain timestamp and a count of months for
 * year-to-month intervals, while nanos stays within 0 to 999999999 even for negative values. The
 * session zone is passed in, in minutes.
 */
#include "testserver/OraTemporal.h"

#include "testserver/OraError.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The high nibble marks a temporal cell and the low nibble holds the kind code, so a TIMESTAMP
// WITH TIME ZONE cell starts with 0xE2.
constexpr Byte kCellTag = 0xE0;
// Tag, seconds, nanoseconds and zone: 17 bytes, the only length TemporalFromCell accepts.
constexpr size_t kCellSize = 1 + 8 + 4 + 4;
constexpr Integer kNanosPerSecond = 1000000000;

// These codes are stored in cells and index the kinds table in TemporalFromCell, so the two must
// change together. Day-to-second intervals take the default, 5.
Byte TemporalKindCode(OraType kind) {
    switch (kind) {
        case OraType::Timestamp: return 1;
        case OraType::TimestampTz: return 2;
        case OraType::TimestampLtz: return 3;
        case OraType::IntervalYM: return 4;
        default: return 5;
    }
}

void AppendBig(std::string& out, UInt64 value, int bytes) {
    for (int k = bytes - 1; k >= 0; --k) out += char(Byte(value >> (8 * k)));
}



// The interval fields' 32-bit form: the value plus 2^31, high byte first.
void PutField32(std::vector<Byte>& out, Int64 value) {
    // The bias keeps negative values unsigned: 0 becomes 80 00 00 00 and -1 becomes 7F FF FF FF.
    // Only the low four bytes are written, so the value must fit in 32 signed bits.
    const UInt64 biased = UInt64(value + 0x80000000LL);
    for (int k = 3; k >= 0; --k) out.push_back(Byte(biased >> (8 * k)));
}

Int64 GetField32(const Byte* in) { return Int64(ReadBigEndian(in, 4)) - 0x80000000LL; }

// Builds 7 bytes, 11 with a fraction or 13 with a zone. When zone is given, the date fields come
// from utcSeconds, wallSeconds is ignored and the fraction is written whatever withFraction says,
// because the zone bytes have to follow it.
std::vector<Byte> DateTimeBytes(Int64 wallSeconds, Integer nanos, bool withFraction, const Integer* zone, Int64 utcSeconds) {
    const OraDate d = OraDate::FromEpochSeconds(zone ? utcSeconds : wallSeconds);
    const int year = d.Year();
    // Years before the era keep the sign in both bytes: -4712 is 100 - 47 and 100 - 12.
    if (year < -4712 || year > 9999 || year == 0) RaiseOra(kOraInvalidDate);
    // Century and year of century are each offset by 100, so 2024 gives 120 and 124. Hour, minute
    // and second are stored plus one, so midnight is 1, 1, 1.
    std::vector<Byte> b{Byte(year / 100 + 100), Byte(year % 100 + 100), Byte(d.Month()), Byte(d.Day()),
                        Byte(d.Hour() + 1),     Byte(d.Minute() + 1),   Byte(d.Second() + 1)};
    if (withFraction || zone) {
        for (int k = 3; k >= 0; --k) b.push_back(Byte(UInt64(nanos) >> (8 * k)));
    }
    if (zone) {
        // Division truncates toward zero, so both parts carry the offset's sign: -90 minutes is -1
        // and -30, stored as 19 and 30.
        b.push_back(Byte(*zone / 60 + 20));
        b.push_back(Byte(*zone % 60 + 60));
    }
    return b;
}

// Seconds and nanoseconds of the 7, 11 or 13 bytes; the zone bytes when there are 13.
Int64 DateTimeOfBytes(std::span<const Byte> b, Integer& nanos, Integer* zone) {
    auto in = [](Byte v, int low, int high) { return v >= low && v <= high; };
    if (b.size() != 7 && b.size() != 11 && b.size() != 13) RaiseOra(kOraInvalidDate);
    // 53 is the century byte of -4712. The two year bytes may not lie on opposite sides of 100,
    // since that would mix the signs of century and year.
    if (!in(b[0], 53, 199) || !in(b[1], 1, 199) || (b[0] < 100 && b[1] > 100) || (b[0] > 100 && b[1] < 100) || !in(b[2], 1, 12) || !in(b[3], 1, 31) || !in(b[4], 1, 24) ||
        !in(b[5], 1, 60) || !in(b[6], 1, 60))
        RaiseOra(kOraInvalidDate);
    // The 7-byte form has no fraction and reads as zero nanoseconds.
    nanos = b.size() >= 11 ? Integer(ReadBigEndian(b.data() + 7, 4)) : 0;
    if (nanos < 0 || nanos >= kNanosPerSecond) RaiseOra(kOraInvalidDate);
    if (zone) {
        *zone = 0;
        // Shorter forms leave the offset at zero, as if written in UTC.
        if (b.size() == 13) {
            const int hours = int(b[11]) - 20, minutes = int(b[12]) - 60;
            if (hours < -12 || hours > 14) RaiseOra(1874, "time zone hour must be between -12 and 14");
            if (minutes < -59 || minutes > 59) RaiseOra(1875, "time zone minute must be between -59 and 59");
            *zone = hours * 60 + minutes;
        }
    }
    // The result is the epoch second of the fields exactly as sent; no zone is applied here, so a
    // caller that receives local time has to shift it itself.
    return OraDate::FromParts((b[0] - 100) * 100 + (b[1] - 100), b[2], b[3], b[4] - 1, b[5] - 1, b[6] - 1)
        .EpochSeconds();
}

}  // namespace

std::string TemporalCell(const OraTemporal& t) {
    std::string cell(1, char(kCellTag | TemporalKindCode(t.kind)));
    // Flipping the sign bit makes unsigned byte order match signed order: -1 becomes 7F FF ... FF,
    // just below 0 at 80 00 ... 00.
    AppendBig(cell, UInt64(t.seconds) ^ (UInt64(1) << 63), 8);
    // No flip is needed, as nanos is never negative. A negative interval holds its seconds rounded
    // down, so comparing seconds first and nanos second still orders it correctly.
    AppendBig(cell, UInt64(t.nanos), 4);
    // The zone comes last, so it only decides between cells with the same instant.
    AppendBig(cell, UInt64(Cardinal(t.zone) ^ 0x80000000u), 4);
    return cell;
}

OraTemporal TemporalFromCell(OraType kind, const void* bytes, size_t size) {
    const Byte* b = static_cast<const Byte*>(bytes);
    // The length is tested first, so the tag byte is not read from an empty blob.
    if (size != kCellSize || (b[0] & 0xF0) != kCellTag)
        RaiseOra(kOraInternalError, "internal error code, arguments: [temporal cell]");
    OraTemporal t;
    const Byte code = b[0] & 0x0F;
    // Indexed by the code from TemporalKindCode; slot 0 is a filler that the range check below
    // keeps from being used.
    static const OraType kinds[] = {OraType::Null, OraType::Timestamp, OraType::TimestampTz, OraType::TimestampLtz,
                                    OraType::IntervalYM, OraType::IntervalDS};
    if (code < 1 || code > 5) RaiseOra(kOraInternalError, "internal error code, arguments: [temporal cell]");
    t.kind = kinds[code];
    if (kind != OraType::Null && t.kind != kind) RaiseInconsistentTypes(kind, t.kind);
    t.seconds = Int64(ReadBigEndian(b + 1, 8) ^ (UInt64(1) << 63));
    t.nanos = Integer(ReadBigEndian(b + 9, 4));
    t.zone = Integer(Cardinal(ReadBigEndian(b + 13, 4)) ^ 0x80000000u);
    if (t.nanos < 0 || t.nanos >= kNanosPerSecond)
        RaiseOra(kOraInternalError, "internal error code, arguments: [temporal cell]");
    return t;
}

// Timestamp conversions go through UTC. With a session zone of +02:00, a DATE of 12:00 is the
// instant 10:00 UTC; as a plain timestamp the same 120 minutes are added back and 12:00 returns.
// Intervals never change kind: any other source type is refused.
OraTemporal ConvertTemporal(const OraValue& value, OraType target, Integer sessionZone) {
    const OraType from = value.Type();
    OraTemporal out;
    out.kind = target;
    if (IsIntervalType(target)) {
        if (from != target) RaiseInconsistentTypes(target, from);
        return value.AsTemporal();
    }
    if (!IsTimestampType(target)) RaiseInconsistentTypes(target, from);
    // First the instant in UTC and the wall clock it shows where it was written.
    Int64 utc = 0;
    // Sources without a zone of their own are placed in the session's; only TIMESTAMP WITH TIME
    // ZONE replaces it below.
    Integer nanos = 0, zone = sessionZone;
    switch (from) {
        case OraType::Date: utc = value.AsDate().EpochSeconds() - Int64(sessionZone) * 60; break;
        case OraType::Timestamp:
            utc = value.AsTemporal().seconds - Int64(sessionZone) * 60;
            nanos = value.AsTemporal().nanos;
            break;
        case OraType::TimestampTz:
            utc = value.AsTemporal().seconds;
            nanos = value.AsTemporal().nanos;
            zone = value.AsTemporal().zone;
            break;
        case OraType::TimestampLtz:
            utc = value.AsTemporal().seconds;
            nanos = value.AsTemporal().nanos;
            break;
        default: RaiseInconsistentTypes(target, from);
    }
    out.nanos = nanos;
    switch (target) {
        // Shows the wall clock of the value's own zone: 12:00 +02:00 stays 12:00 whatever the
        // session zone is.
        case OraType::Timestamp: out.seconds = utc + Int64(zone) * 60; break;
        case OraType::TimestampTz:
            out.seconds = utc;
            out.zone = zone;
            break;
        default: out.seconds = utc; break;
    }
    return out;
}

OraTemporal RoundFraction(OraTemporal t, int digits) {
    // A year-to-month interval keeps months in seconds, so a carry would add a month; it has no
    // fraction to round.
    if (t.kind == OraType::IntervalYM || digits >= 9) return t;
    Integer unit = 1;
    for (int k = digits; k < 9; ++k) unit *= 10;
    // Rounds half up. With 6 digits unit is 1000, so 999999500 becomes 1000000000, which is a full
    // second and is carried below.
    Int64 rounded = (Int64(t.nanos) + unit / 2) / unit * unit;
    if (rounded >= kNanosPerSecond) {
        rounded -= kNanosPerSecond;
        ++t.seconds;
    }
    t.nanos = Integer(rounded);
    return t;
}

// For intervals size is the precision of the leading field; scale is the number of fraction
// digits, which INTERVAL YEAR TO MONTH does not show.
std::string TemporalTypeName(const ColumnDef& c) {
    const std::string fraction = "(" + std::to_string(c.scale) + ")";
    switch (c.type) {
        case OraType::TimestampTz: return "TIMESTAMP" + fraction + " WITH TIME ZONE";
        case OraType::TimestampLtz: return "TIMESTAMP" + fraction + " WITH LOCAL TIME ZONE";
        case OraType::IntervalYM: return "INTERVAL YEAR(" + std::to_string(c.size) + ") TO MONTH";
        case OraType::IntervalDS: return "INTERVAL DAY(" + std::to_string(c.size) + ") TO SECOND" + fraction;
        default: return "TIMESTAMP" + fraction;
    }
}

Integer ZoneMinutes(const std::string& zone) {
    if (zone.size() < 4 || (zone[0] != '+' && zone[0] != '-')) return 0;
    const size_t colon = zone.find(':');
    if (colon == std::string::npos) return 0;
    // atoi stops at the colon, so the first call reads only the hours. The sign is applied to the
    // sum, making "-05:30" -330 rather than -270.
    const Integer minutes = Integer(std::atoi(zone.c_str() + 1)) * 60 + Integer(std::atoi(zone.c_str() + colon + 1));
    return zone[0] == '-' ? -minutes : minutes;
}

std::vector<Byte> TemporalBytes(const OraValue& value, Byte wireType, Integer sessionZone) {
    switch (wireType) {
        case 182: {
            const OraTemporal t = ConvertTemporal(value, OraType::IntervalYM, sessionZone);
            std::vector<Byte> b;
            // seconds counts months here. Quotient and remainder share its sign: -14 months is -1
            // year and -2 months, the latter stored as 58.
            PutField32(b, t.seconds / 12);
            b.push_back(Byte(t.seconds % 12 + 60));
            return b;
        }
        case 183: {
            const OraTemporal t = ConvertTemporal(value, OraType::IntervalDS, sessionZone);
            // Every field takes the interval's sign.
            const bool negative = t.seconds < 0;
            Int64 seconds = t.seconds;
            Int64 nanos = t.nanos;
            // Turns the rounded-down form into one where all parts share a sign: -1.5 seconds is
            // held as -2 and 500000000, and leaves as -1 and -500000000.
            if (negative && nanos > 0) {
                ++seconds;
                nanos -= kNanosPerSecond;
            }
            std::vector<Byte> b;
            PutField32(b, seconds / kSecondsPerDay);
            b.push_back(Byte(seconds / 3600 % 24 + 60));
            b.push_back(Byte(seconds / 60 % 60 + 60));
            b.push_back(Byte(seconds % 60 + 60));
            PutField32(b, nanos);
            return b;
        }
        case 181: {
            const OraTemporal t = ConvertTemporal(value, OraType::TimestampTz, sessionZone);
            // The date fields go out in UTC, with the offset beside them in the zone bytes.
            return DateTimeBytes(0, t.nanos, true, &t.zone, t.seconds);
        }
        case 231: {
            // The wall clock of the session's zone, without zone bytes.
            const OraTemporal t = ConvertTemporal(value, OraType::TimestampLtz, sessionZone);
            return DateTimeBytes(t.seconds + Int64(sessionZone) * 60, t.nanos, t.nanos != 0, nullptr, 0);
        }
        case 12: {
            const OraTemporal t = ConvertTemporal(value, OraType::Timestamp, sessionZone);
            // A DATE carries no fraction, so the nanoseconds are dropped, not rounded.
            return DateTimeBytes(t.seconds, 0, false, nullptr, 0);
        }
        default: {
            const OraTemporal t = ConvertTemporal(value, OraType::Timestamp, sessionZone);
            return DateTimeBytes(t.seconds, t.nanos, t.nanos != 0, nullptr, 0);
        }
    }
}

OraValue TemporalOfBytes(std::span<const Byte> b, Byte wireType, Integer sessionZone) {
    OraTemporal t;
    switch (wireType) {
        case 182: {
            if (b.size() != 5) RaiseOra(1867, "the interval is invalid");
            const Int64 years = GetField32(b.data()), months = Int64(b[4]) - 60;
            // Years and months must agree in sign, as TemporalBytes writes them; zero goes with
            // either.
            if (months < -11 || months > 11 || (years > 0 && months < 0) || (years < 0 && months > 0))
                RaiseOra(1867, "the interval is invalid");
            t.kind = OraType::IntervalYM;
            t.seconds = years * 12 + months;
            return OraValue::Temporal(t);
        }
        case 183: {
            if (b.size() != 11) RaiseOra(1867, "the interval is invalid");
            const Int64 days = GetField32(b.data()), hours = Int64(b[4]) - 60, minutes = Int64(b[5]) - 60,
                        seconds = Int64(b[6]) - 60, nanos = GetField32(b.data() + 7);
            const Int64 fields[] = {days, hours, minutes, seconds, nanos};
            // Zero fields set neither flag, so only a real mix of signs is refused.
            bool positive = false, negative = false;
            for (Int64 f : fields) {
                positive = positive || f > 0;
                negative = negative || f < 0;
            }
            if ((positive && negative) || std::llabs(hours) > 23 || std::llabs(minutes) > 59 || std::llabs(seconds) > 59 ||
                std::llabs(nanos) >= kNanosPerSecond)
                RaiseOra(1867, "the interval is invalid");
            const Int64 total = ((days * 24 + hours) * 60 + minutes) * 60 + seconds;
            t.kind = OraType::IntervalDS;
            t.seconds = total;
            t.nanos = Integer(nanos);
            // Restores the non-negative nanos that cells and rounding rely on: -1 and -500000000
            // become -2 and 500000000.
            if (t.nanos < 0) {
                --t.seconds;
                t.nanos += kNanosPerSecond;
            }
            return OraValue::Temporal(t);
        }
        case 181: {
            Integer zone = 0;
            // These fields are already UTC, so the zone is stored but not subtracted.
            t.seconds = DateTimeOfBytes(b, t.nanos, &zone);
            t.kind = OraType::TimestampTz;
            t.zone = zone;
            return OraValue::Temporal(t);
        }
        case 231:
            // The bytes hold the session's wall clock; subtracting its offset gives the UTC that
            // this kind stores.
            t.seconds = DateTimeOfBytes(b, t.nanos, nullptr) - Int64(sessionZone) * 60;
            t.kind = OraType::TimestampLtz;
            return OraValue::Temporal(t);
        // Every other wire type, 12 included, yields a plain timestamp holding the wall clock as
        // sent.
        default:
            t.seconds = DateTimeOfBytes(b, t.nanos, nullptr);
            t.kind = OraType::Timestamp;
            return OraValue::Temporal(t);
    }
}
