#pragma once
// Timestamps and intervals of the stand-in: their cells inside SQLite, their external byte
// forms on the wire, and the conversions between the kinds.
//
// A cell is one BLOB that sorts as the values do: a tag byte of the kind, then the seconds
// and the nanoseconds big-endian with their sign bits flipped, then the zone. Values of one
// kind therefore compare in SQLite as they compare on the server; a TIMESTAMP WITH TIME
// ZONE compares by its UTC instant.

#include "testserver/OraCatalog.h"
#include "testserver/OraValue.h"

#include "platform/rtl/Types.h"

#include <span>
#include <string>
#include <vector>

std::string TemporalCell(const OraTemporal& value);
// A cell made by TemporalCell read back as a value of the kind (Null: of any kind);
// ORA-00932 for a cell of another kind, ORA-00600 for bytes that are no cell.
OraTemporal TemporalFromCell(OraType kind, const void* bytes, size_t size);

// The external form a wire type carries (180 TIMESTAMP, 181 WITH TIME ZONE, 231 WITH LOCAL
// TIME ZONE, 182 and 183 the intervals, 12 DATE), the value converted to that type first.
// sessionZone (minutes) places local times.
std::vector<Byte> TemporalBytes(const OraValue& value, Byte wireType, Integer sessionZone);
// A value from its external form; every byte is checked (ORA-01839 for a timestamp that is
// no date, ORA-01867 for an interval that is none, ORA-01874/01875 for a zone out of range).
OraValue TemporalOfBytes(std::span<const Byte> bytes, Byte wireType, Integer sessionZone);

// value (a DATE, a timestamp or an interval) as the kind target; ORA-00932 when the server
// would not convert it.
OraTemporal ConvertTemporal(const OraValue& value, OraType target, Integer sessionZone);
// The fraction rounded to digits (0 to 9), carrying into the seconds.
OraTemporal RoundFraction(OraTemporal value, int digits);
// The dictionary's name of a timestamp or interval column ("TIMESTAMP(6) WITH TIME ZONE",
// "INTERVAL DAY(2) TO SECOND(6)").
std::string TemporalTypeName(const ColumnDef& column);
// The zone of a TIME_ZONE setting ("+02:00"); a region name counts as UTC.
Integer ZoneMinutes(const std::string& zone);
