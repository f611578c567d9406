#pragma once
// TIMESTAMP, TIMESTAMP WITH TIME ZONE and TIMESTAMP WITH LOCAL TIME ZONE values of the
// direct client, held in the server's external byte form exactly as they travel:
//   0   (year div 100) mod 100 + 100      7-10  nanoseconds, most significant byte first
//   1   year mod 100 + 100                11    zone hour + 20
//   2-3 month, day                        12    zone minute + 60
//   4-6 hour + 1, minute + 1, second + 1
// A value has 7, 11 or 13 bytes; none means null. Values WITH TIME ZONE keep UTC and their
// zone; values WITH LOCAL TIME ZONE keep the wall clock of the session zone. Text goes both
// ways through the server's date format-mask language, and failures raise Exception with
// the server's own ORA texts. The calendar is the proleptic Gregorian one.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Types.h"

#include <span>

constexpr Integer OCI_DTYPE_TIMESTAMP = 68;
constexpr Integer OCI_DTYPE_TIMESTAMP_TZ = 69;
constexpr Integer OCI_DTYPE_TIMESTAMP_LTZ = 70;

class TNetDateTime {
public:
    // descriptorType is 68, 69 or 70; any other raises EArgumentException.
    explicit TNetDateTime(Integer descriptorType = OCI_DTYPE_TIMESTAMP);

    bool IsNull() const { return value_.empty(); }
    // The external form; SetValue takes bytes from the wire and refuses lengths other than
    // 0, 7, 11 and 13 with EConvertError.
    const TBytes& Value() const { return value_; }
    void SetValue(std::span<const Byte> bytes);
    // New bytes are zero; only the lengths of SetValue are allowed.
    void Resize(std::size_t length);
    Byte Precision() const { return precision_; }
    Integer DescriptorType() const { return descriptorType_; }
    Integer SessionZoneHour() const { return sessionZoneHour_; }
    Integer SessionZoneMinute() const { return sessionZoneMinute_; }

    void Assign(const TNetDateTime& source);
    // -1, 0 or 1 in time order; a value without fraction compares as fraction 0.
    Integer Compare(const TNetDateTime& other) const;
    // The OR of the invalid-component flags; 0 means valid.
    Integer Check() const;

    void Construct(Integer year, Integer month, Integer day, Integer hour, Integer minute, Integer second,
                   Cardinal nanoseconds, const String& zone);
    void GetDate(Integer& year, Integer& month, Integer& day) const;
    void GetTime(Integer& hour, Integer& minute, Integer& second, Cardinal& nanoseconds) const;
    // Components must fit their bytes: years -9999..9999, the others 0..99 (nanoseconds
    // below 10^9); anything else raises EConvertError. Check() judges the calendar.
    void SetDate(Integer year, Integer month, Integer day);
    void SetTime(Integer hour, Integer minute, Integer second, Cardinal nanoseconds);
    void GetTimeZoneOffset(Integer& hour, Integer& minute) const;
    void SetTimeZoneOffset(Integer hour, Integer minute);
    String GetTimeZoneName() const;

    // Replaces the value; on failure the value is unchanged.
    void Parse(const String& text, const String& mask);
    void Parse(const String& text, const String& mask, const TFormatSettings& settings);
    String ToString(const String& mask, Byte fractionalPrecision) const;
    String ToString(const String& mask, Byte fractionalPrecision, const TFormatSettings& settings) const;

    // The machine's current offset from UTC in minutes.
    static Integer MachineZoneOffset();

private:
    struct TFields;
    TFields ReadFields() const;
    void WriteDate(const TFields& f);
    void WriteTime(const TFields& f);
    void WriteZone(Integer hour, Integer minute);
    void NormaliseLength();
    Integer SessionOffset() const { return sessionZoneHour_ * 60 + sessionZoneMinute_; }

    TBytes value_;
    Byte precision_ = 9;
    Integer descriptorType_;
    Integer sessionZoneHour_ = 0;
    Integer sessionZoneMinute_ = 0;
};
