/*
 * Derives Oracle text masks from the locale's date and time patterns, and wraps an OCI date-time
 * descriptor with its null indicator and mask. The descriptor is allocated when first needed, and
 * it is freed with the object only if the object allocated it. OCI builds a value as a whole, so
 * changing the date, time or zone reads the other parts back and goes through Construct. Text
 * passes through the mask in both directions, and the mask is derived on first need when none was
 * set. The conversions at the end exchange values with SQL time stamps, scaling between Oracle's
 * nanoseconds and milliseconds.
 */
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Locale.h"

#include <cctype>
#include <vector>

// --- The locale's time format --------------------------------------------------------------------

namespace {

String ReadLocaleTimeFormat() {
    Char buffer[256] = {};
    // A failed call and an empty pattern both fall back to the format settings.
    if (GetLocaleInfoW(GetThreadLocale(), LOCALE_STIMEFORMAT, buffer, 256) > 0 && buffer[0]) return buffer;
    return FormatSettings().LongTimeFormat;
}

// The locale is read on the first call only; a later change of locale shows after
// LoadLocaleTimeFormat.
String& TimeFormatCell() {
    static String format = ReadLocaleTimeFormat();
    return format;
}

}  // namespace

// The reference is to the shared string itself, so a later set or load changes what its holder
// sees.
const String& LocaleTimeFormat() { return TimeFormatCell(); }
void SetLocaleTimeFormat(const String& Value) { TimeFormatCell() = Value; }
void LoadLocaleTimeFormat() { TimeFormatCell() = ReadLocaleTimeFormat(); }

// --- Deriving the mask --------------------------------------------------------------------------

namespace {

Char Lower(Char c) { return (c >= u'A' && c <= u'Z') ? Char(c + 32) : c; }

Char Upper(Char c) { return (c >= u'a' && c <= u'z') ? Char(c - 32) : c; }

// The run of letters at pos that match any of set, at most max long.
std::size_t RunLength(const String& text, std::size_t pos, std::u16string_view set, std::size_t max) {
    // The set must be in lower case, as the text is lowered before the comparison. Letters beyond
    // max are left for the caller's next step: five d's with a max of 4 give a run of 4, then one
    // of 1.
    std::size_t n = 0;
    while (pos + n < text.size() && n < max && set.find(Lower(text[pos + n])) != std::u16string_view::npos) ++n;
    return n;
}

// Quoted text at pos: copied with double quotes, or to the end and closed when never closed.
String QuotedPart(const String& text, std::size_t& pos) {
    const Char quote = text[pos];
    const auto close = text.find(quote, pos + 1);
    String out;
    if (close == String::npos) {
        out = text.substr(pos) + u"\"";
        pos = text.size();
    } else {
        // Either kind of quote comes out as the double quotes Oracle expects around literal text:
        // 'de' becomes "de", and pos moves on by four.
        out = u"\"" + text.substr(pos + 1, close - pos - 1) + u"\"";
        pos = close + 1;
    }
    return out;
}

// Translates the pattern element by element: dd/MM/yyyy gives DD/MM/YYYY, and d.M.yyyy gives
// fmDDfm.fmMMfm.YYYY. Oracle's fm switches padding off and the second fm switches it on again, so
// only the element between them loses its leading zero.
String DatePart(const String& format) {
    static const char16_t* const Days[] = {u"fmDDfm", u"DD", u"DY", u"fmDAYfm"};
    static const char16_t* const Months[] = {u"fmMMfm", u"MM", u"MON", u"MONTH"};
    String out;
    for (std::size_t pos = 0; pos < format.size();) {
        const Char c = Lower(format[pos]);
        if (c == u'\'' || c == u'"') {
            out += QuotedPart(format, pos);
        } else if (c == u'd' || c == u'm') {
            const std::size_t n = RunLength(format, pos, c == u'd' ? u"d" : u"m", 4);
            // The run is at least 1, because the current letter matched, and at most 4, the size
            // of both tables.
            out += (c == u'd' ? Days : Months)[n - 1];
            pos += n;
        } else if (c == u'g') {
            out += u"E";
            ++pos;
        } else {
            out += Upper(format[pos++]);
        }
    }
    return out;
}

// Translates h:mm:ss tt into fmHH12fm:MI:SS.FF AM, and HH:mm:ss into HH24:MI:SS.FF, when the
// decimal separator is a point.
String TimePart(const String& format, Char decimalSeparator) {
    // Settled before the scan, since the hour usually comes ahead of the marker that decides
    // between 12 and 24.
    const bool twelveHours = format.find(u"AMPM") != String::npos || format.find(u't') != String::npos;
    const String hourSuffix = twelveHours ? u"12" : u"24";
    // Fractions follow the seconds unless the pattern has its own z run, which yields the FF
    // itself. Thus ss.zzz becomes SS.FF and not SS.FF.FF.
    const String secondsSuffix = UpperCase(format).find(u'Z') != String::npos ? String() : String(1, decimalSeparator) + u"FF";
    String out;
    for (std::size_t pos = 0; pos < format.size();) {
        const Char c = Lower(format[pos]);
        // Tested ahead of the single letters; otherwise the M's of AMPM would be read as minutes.
        if (StartsText(u"AMPM", format.substr(pos))) {
            out += u"AM";
            pos += 4;
        } else if (c == u'\'' || c == u'"') {
            out += QuotedPart(format, pos);
        } else if (c == u'h') {
            const std::size_t n = RunLength(format, pos, u"h", 2);
            out += n == 1 ? u"fmHH" + hourSuffix + u"fm" : u"HH" + hourSuffix;
            pos += n;
        } else if (c == u'm' || c == u'n') {
            // Both letters mean minutes here; months occur only in the date pattern, which
            // DatePart handles.
            const std::size_t n = RunLength(format, pos, u"mn", 2);
            out += n == 1 ? u"fmMIfm" : u"MI";
            pos += n;
        } else if (c == u's') {
            const std::size_t n = RunLength(format, pos, u"s", 2);
            out += (n == 1 ? String(u"fmSSfm") : String(u"SS")) + secondsSuffix;
            pos += n;
        } else if (c == u't' || c == u'z') {
            // The whole run counts as one element, so tt gives a single AM and zzz a single FF.
            pos += RunLength(format, pos, c == u't' ? u"t" : u"z", format.size());
            out += c == u't' ? u"AM" : u"FF";
        } else {
            out += Upper(format[pos++]);
        }
    }
    return out;
}

}  // namespace

String DeriveTimeStampFormat(const String& ShortDateFormat, const String& TimeFormat, Char DecimalSeparator,
                             ub4 DescriptorType) {
    String mask = DatePart(ShortDateFormat) + u" " + TimePart(TimeFormat, DecimalSeparator);
    // Only the type that stores a zone shows one; the local time zone type gets the same mask as
    // the plain one.
    if (DescriptorType == OCI_DTYPE_TIMESTAMP_TZ) mask += u" TZH:TZM";
    return mask;
}

// --- TOraTimeStamp ------------------------------------------------------------------------------

namespace {

ub4 TimeStampDescriptorType(Word dataType) {
    switch (dataType) {
        case dcOraTimeStamp:
        case dcSQLTimeStamp: return OCI_DTYPE_TIMESTAMP;
        case dcOraTimeStampTZ: return OCI_DTYPE_TIMESTAMP_TZ;
        // Without UseTimeStampLTZ such values are held in a plain time stamp descriptor.
        case dcOraTimeStampLTZ: return UseTimeStampLTZ ? OCI_DTYPE_TIMESTAMP_LTZ : OCI_DTYPE_TIMESTAMP;
        default: Assert(false, u"Invalid timestamp data type"); return OCI_DTYPE_TIMESTAMP;
    }
}

}  // namespace

TOraTimeStamp::TOraTimeStamp(Word DataType) : FDescriptorType(TimeStampDescriptorType(DataType)) {
    // Allocated once the data type is known to be valid, so a refused type leaves nothing behind.
    phOCIDateTime = new pOCIDateTime(nullptr);
    // OCI marks null with -1 and a present value with 0. A new object is null and has no
    // descriptor yet.
    FIndicator = new sb2(-1);
}

TOraTimeStamp::~TOraTimeStamp() {
    try {
        FreeDateTime();
    } catch (const Exception&) {
        // A library already unloaded took its descriptors with it.
    }
    // The cells go last, since FreeDateTime still reads and writes them.
    delete phOCIDateTime;
    delete FIndicator;
}

// A descriptor must be freed with the type it was allocated with, so it goes before the type
// changes. The value is lost with it; setting the same type again keeps both.
void TOraTimeStamp::SetDescriptorType(ub4 Value) {
    if (Value == FDescriptorType) return;
    FreeDateTime();
    FDescriptorType = Value;
}

// Does nothing when a descriptor is present, so callers may ask each time. The null indicator is
// left alone: a fresh descriptor does not make the value present.
void TOraTimeStamp::AllocDateTime() {
    if (*phOCIDateTime) return;
    if (!OCIEnvironmentReady) EnsureOCIInitialized();
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIDescriptorAlloc(GlobalOCIEnv, phOCIDateTime, FDescriptorType, 0, nullptr), error);
    // Marks the descriptor as the object's own, which is what lets FreeDateTime release it.
    FNativeHandle = true;
}

// The fields are reset before OCI is called, so the object no longer refers to the descriptor even
// if the release fails. A descriptor set from outside is only let go of.
void TOraTimeStamp::FreeDateTime() {
    if (!*phOCIDateTime) return;
    pOCIDateTime descriptor = *phOCIDateTime;
    const bool owned = FNativeHandle;
    *phOCIDateTime = nullptr;
    *FIndicator = -1;
    FNativeHandle = false;
    if (owned) OCIDescriptorFree(descriptor, FDescriptorType);
}

pOCIDateTime TOraTimeStamp::OCIDateTime() {
    AllocDateTime();
    return *phOCIDateTime;
}

// The descriptor is borrowed: the caller keeps ownership and must keep it alive while it is set
// here. Its type must be the object's current one, as that is not checked.
void TOraTimeStamp::SetOCIDateTime(pOCIDateTime Value) {
    FreeDateTime();
    *phOCIDateTime = Value;
    FNativeHandle = false;
    if (Value) *FIndicator = 0;
}

// Gives the address of the cell, for calls that take a pointer to the descriptor. SetAsString
// replaces the descriptor inside the cell, so the address stays the same.
pOCIDateTime* TOraTimeStamp::OCIDateTimePtr() {
    AllocDateTime();
    return phOCIDateTime;
}

void TOraTimeStamp::SetFormat(const String& Value) {
    // A derived mask is stored like one given by the caller, so later changes to the format
    // settings do not reach it until an empty format is set again.
    FFormat = Value.empty() ? DeriveTimeStampFormat(FormatSettings().ShortDateFormat, LocaleTimeFormat(),
                                                    FormatSettings().DecimalSeparator, FDescriptorType)
                            : Value;
}

const String& TOraTimeStamp::MaskForText() {
    if (FFormat.empty()) SetFormat(u"");
    return FFormat;
}

void TOraTimeStamp::AssignTo(TOraTimeStamp* Dest) {
    // The type comes first, because changing it drops the target's descriptor and resets its
    // indicator, which is copied further down.
    Dest->SetDescriptorType(FDescriptorType);
    Dest->AllocDateTime();
    Dest->SetFormat(FFormat);
    Dest->FPrecision = FPrecision;
    *Dest->FIndicator = *FIndicator;
    // A null source has passed on its type, mask and precision by now, and there is no value to
    // copy.
    if (IsNull()) return;
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIDateTimeAssign(GlobalOCIEnv, error, OCIDateTime(), Dest->OCIDateTime()), error);
}

// Negative, zero or positive as this value is before, equal to or after the other. The null
// indicators are not consulted, so callers must deal with nulls first.
Integer TOraTimeStamp::Compare(TOraTimeStamp* Dest) {
    sword result = 0;
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIDateTimeCompare(GlobalOCIEnv, error, OCIDateTime(), Dest->OCIDateTime(), &result), error);
    return result;
}

// FSec is in nanoseconds: half a second is 500000000. An empty TimeZone is passed to OCI as no
// zone at all.
void TOraTimeStamp::Construct(SmallInt Year, Byte Month, Byte Day, Byte Hour, Byte Min, Byte Sec, Cardinal FSec,
                              const String& TimeZone) {
    pOCIDateTime descriptor = OCIDateTime();
    const TOCICallErrorHandle error;
    sword status;
    if (TimeZone.empty()) {
        status = OCIDateTimeConstruct(GlobalOCIEnv, error, descriptor, Year, Month, Day, Hour, Min, Sec, FSec,
                                      nullptr, 0);
    } else {
        TOCIText zone(TimeZone, OCIUnicode);
        status = OCIDateTimeConstruct(GlobalOCIEnv, error, descriptor, Year, Month, Day, Hour, Min, Sec, FSec,
                                      zone.Data(), size_t(zone.Length()));
    }
    // The indicator is cleared only after this check, so a null object stays null when OCI refuses
    // the fields.
    CheckOCIStatus(status, error);
    *FIndicator = 0;
}

void TOraTimeStamp::GetDate(SmallInt& Year, Byte& Month, Byte& Day) {
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIDateTimeGetDate(GlobalOCIEnv, error, OCIDateTime(), &Year, &Month, &Day), error);
}

void TOraTimeStamp::GetTime(Byte& Hour, Byte& Min, Byte& Sec, Cardinal& FSec) {
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIDateTimeGetTime(GlobalOCIEnv, error, OCIDateTime(), &Hour, &Min, &Sec, &FSec), error);
}

// The time and the zone are read back first, as Construct would otherwise replace them.
void TOraTimeStamp::SetDate(SmallInt Year, Byte Month, Byte Day) {
    Byte hour, min, sec;
    Cardinal fsec;
    GetTime(hour, min, sec, fsec);
    String zone;
    // The plain type holds no zone to ask for.
    if (FDescriptorType != OCI_DTYPE_TIMESTAMP) {
        try {
            zone = TimeZone();
        } catch (const EOraError&) {
            // A value without a zone yet keeps none.
        }
    }
    Construct(Year, Month, Day, hour, min, sec, fsec, zone);
}

// The counterpart of SetDate: the date already held, and the zone for the types that have one, are
// carried over into the new value.
void TOraTimeStamp::SetTime(Byte Hour, Byte Min, Byte Sec, Cardinal FSec) {
    SmallInt year;
    Byte month, day;
    GetDate(year, month, day);
    const String zone = FDescriptorType != OCI_DTYPE_TIMESTAMP ? TimeZone() : String();
    Construct(year, month, day, Hour, Min, Sec, FSec, zone);
}

void TOraTimeStamp::GetTimeZoneOffset(ShortInt& Hour, ShortInt& Min) {
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIDateTimeGetTimeZoneOffset(GlobalOCIEnv, error, OCIDateTime(), &Hour, &Min), error);
}

// The date and time fields are kept and only the zone is replaced: 10:00 stays 10:00 under the new
// offset, so the moment it denotes moves.
void TOraTimeStamp::SetTimeZoneOffset(ShortInt TZHour, ShortInt TZMin) {
    SmallInt year;
    Byte month, day, hour, min, sec;
    Cardinal fsec;
    GetDate(year, month, day);
    GetTime(hour, min, sec, fsec);
    const String zone = String(TZHour >= 0 ? u"+" : u"") + IntToStr(Integer(TZHour)) + u":" +
                        String(TZMin >= 0 ? u"+" : u"") + IntToStr(Integer(TZMin));
    Construct(year, month, day, hour, min, sec, fsec, zone);
    CheckValid();
}

void TOraTimeStamp::CheckValid() {
    // Looks at the cell directly, because OCIDateTime would allocate a descriptor just to check
    // it.
    Assert(*phOCIDateTime != nullptr, u"Timestamp without descriptor");
    ub4 flags = 0;
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIDateTimeCheck(GlobalOCIEnv, error, *phOCIDateTime, &flags), error);
    // OCI sets a bit for each kind of bad field; whichever it is, the same exception is raised.
    if (flags != 0) throw Exception(u"Invalid timestamp.");
}

String TOraTimeStamp::TimeZone() {
    Byte buffer[255] = {};
    // In bytes: the room available on the way in, the length of the name on the way out.
    ub4 length = sizeof(buffer);
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCIDateTimeGetTimeZoneName(GlobalOCIEnv, error, OCIDateTime(), buffer, &length), error);
    // The client writes the name in the environment's form, UTF-16 in a UTF-16 environment.
    return OCITextToStringLen(buffer, Integer(std::min<ub4>(length, sizeof(buffer))), OCIUnicode);
}

String TOraTimeStamp::AsString() {
    if (IsNull()) return {};
    const Integer charSize = OCICharSize(OCIUnicode);
    // Room for 255 characters in the environment's character size; OCI takes and returns the size
    // in bytes.
    std::vector<Byte> buffer(std::size_t(255 * charSize), 0);
    ub4 size = ub4(buffer.size());
    TOCIText mask(MaskForText(), OCIUnicode);
    try {
        const TOCICallErrorHandle error;
        CheckOCIStatus(OCIDateTimeToText(GlobalOCIEnv, error, OCIDateTime(), mask.Data(), ub1(mask.Length()),
                                         FPrecision, nullptr, 0, &size, buffer.data()), error);
    } catch (const EOraError& e) {
        // This error and a failed conversion give empty text, just as a null does; other Oracle
        // errors go on to the caller.
        if (e.ErrorCode() == 1877) return {};
        throw;
    } catch (const EConvertError&) {
        return {};
    }
    return OCITextToStringLen(buffer.data(), Integer(std::min<std::size_t>(size, buffer.size())), OCIUnicode);
}

void TOraTimeStamp::SetAsString(const String& Value) {
    // Empty text means null. The descriptor is kept for the next value.
    if (Value.empty()) {
        *FIndicator = -1;
        return;
    }
    TOCIText mask(MaskForText(), OCIUnicode);
    TOCIText text(Value, OCIUnicode);
    // The old value stays until the text is read into a fresh descriptor.
    const pOCIDateTime old = *phOCIDateTime;
    const bool oldOwned = FNativeHandle;
    *phOCIDateTime = nullptr;
    try {
        // With the cell emptied, this allocates a second descriptor instead of returning at once.
        AllocDateTime();
        const TOCICallErrorHandle error;
        CheckOCIStatus(OCIDateTimeFromText(GlobalOCIEnv, error, text.Data(), size_t(text.Length()),
                                           mask.Data(), ub1(mask.Length()), nullptr, 0, *phOCIDateTime), error);
    } catch (...) {
        // The cell is still null if the allocation itself failed. After this the object has its
        // old value, ownership and indicator back.
        if (*phOCIDateTime) OCIDescriptorFree(*phOCIDateTime, FDescriptorType);
        *phOCIDateTime = old;
        FNativeHandle = oldOwned;
        throw;
    }
    *FIndicator = 0;
    // Released only after the new text was read, and only if the object owned it.
    if (old && oldOwned) OCIDescriptorFree(old, FDescriptorType);
}

TDateTime TOraTimeStamp::AsDateTime() {
    if (IsNull()) return 0;
    SmallInt year;
    Byte month, day, hour, min, sec;
    Cardinal fsec;
    GetDate(year, month, day);
    GetTime(hour, min, sec, fsec);
    // Refused before the cast to an unsigned Word, which would turn a negative year into a large
    // positive one.
    if (year < 1) throw EConvertError(u"Invalid argument to date encode");
    const TDateTime date = EncodeDate(Word(year), month, day);
    // Nanoseconds are cut to milliseconds, not rounded: 123999999 gives 123.
    const TDateTime time = EncodeTime(hour, min, sec, Word(fsec / 1000000));
    // Before day zero the fraction of a TDateTime still counts away from zero: 06:00 on day -1 is
    // -1.25, which is -1 minus 0.25.
    return date >= 0 ? date + time : date - time;
}

void TOraTimeStamp::SetAsDateTime(TDateTime Value) {
    Word year, month, day, hour, min, sec, msec;
    // Milliseconds become nanoseconds below: 250 gives 250000000, and the largest, 999000000,
    // still fits 32 bits.
    DecodeDateTime(Value, year, month, day, hour, min, sec, msec);
    // The milliseconds are kept, as the SQL time stamp conversion keeps them.
    Construct(SmallInt(year), Byte(month), Byte(day), Byte(hour), Byte(min), Byte(sec), Cardinal(msec) * 1000000, u"");
}

// --- SQL time stamps -------------------------------------------------------------------------------

void OraTimeStampToSQLTimeStamp(TOraTimeStamp* TimeStamp, TSQLTimeStamp& Record) {
    // NullSQLTimeStamp stands for null in both directions, as the record has no indicator of its
    // own.
    if (TimeStamp->IsNull()) {
        Record = NullSQLTimeStamp;
        return;
    }
    SmallInt year;
    Byte month, day, hour, min, sec;
    Cardinal fsec;
    TimeStamp->GetDate(year, month, day);
    TimeStamp->GetTime(hour, min, sec, fsec);
    // Digits below the millisecond are dropped, so a value with 123456789 nanoseconds comes back
    // from a round trip with 123000000.
    Record = TSQLTimeStamp{year, month, day, hour, min, sec, fsec / 1000000};
}

void SQLTimeStampToOraTimeStamp(TOraTimeStamp* TimeStamp, const TSQLTimeStamp& Record) {
    if (Record == NullSQLTimeStamp) {
        TimeStamp->SetIsNull(true);
        return;
    }
    // Construct also clears the null indicator, so a time stamp that was null becomes a value
    // here.
    TimeStamp->Construct(Record.Year, Byte(Record.Month), Byte(Record.Day), Byte(Record.Hour), Byte(Record.Minute),
                         Byte(Record.Second), Record.Fractions * 1000000, u"");
}
