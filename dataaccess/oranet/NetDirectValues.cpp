// The date-time and interval entries of direct mode: each forwards to the descriptor's value
// and lets the value's own exceptions reach the caller.
#include "dataaccess/oranet/NetDirect.h"

#include "dataaccess/oranet/NetErrors.h"
#include "dataaccess/oranet/NetHandles.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>

namespace {

// Decides how a call's text is encoded. Any handle below an environment will do, as UTF16() climbs
// to it; a null or untagged hndl falls back to the process-wide OCIUnicode setting.
bool UTF16Of(const void* hndl) {
    TNetHandle* h = TNetHandle::FromHandle(hndl);
    return h ? h->UTF16() : OCIUnicode;
}

// Null for a null pointer, an untagged one or a descriptor of another kind, such as an interval;
// the entries below turn that into OCI_INVALID_HANDLE. The result points into the descriptor, so
// it is good only while the descriptor lives.
TNetDateTime* DateTime(const void* d) {
    auto* descriptor = NetHandleAs<TNetDateTimeDescriptor>(d);
    return descriptor ? &descriptor->Value : nullptr;
}

// Gives the base type, so entries using it serve both interval kinds and leave the differences to
// the virtual methods.
TNetInterval* Interval(const void* d) {
    auto* descriptor = NetHandleAs<TNetIntervalDescriptor>(d);
    return descriptor ? &descriptor->Value() : nullptr;
}

// For entries that make sense for one kind only. The cast gives null both for a bad handle and for
// an interval of the other kind, so the two cases get the same status.
template <typename T>
T* IntervalAs(const void* d) {
    return dynamic_cast<T*>(Interval(d));
}

// The first byte of an OCINumber counts the bytes in use after it: a first byte of 3 gives bytes 1
// to 3. More than 21 would run past the 22-byte structure, so it is refused. The span points into
// the caller's number and copies nothing.
std::span<const Byte> NumberOf(const OCINumber* number) {
    if (!number || number->OCINumberPart[0] > 21)
        throw EConvertError(u"Invalid NUMBER value");
    return {number->OCINumberPart + 1, number->OCINumberPart[0]};
}

// --- Date-time -------------------------------------------------------------------------

sword DateTimeAssign(void*, pOCIError, const pOCIDateTime from, pOCIDateTime to) {
    // Both descriptors are resolved before either is touched, so a bad one leaves the target as it
    // was.
    TNetDateTime *source = DateTime(from), *target = DateTime(to);
    if (!source || !target)
        return OCI_INVALID_HANDLE;
    target->Assign(*source);
    return OCI_SUCCESS;
}

// The verdict goes to valid as flag bits, not into the status: an invalid date still answers
// OCI_SUCCESS.
sword DateTimeCheck(void*, pOCIError, const pOCIDateTime date, ub4* valid) {
    TNetDateTime* d = DateTime(date);
    if (!d)
        return OCI_INVALID_HANDLE;
    if (valid)
        *valid = ub4(d->Check());
    return OCI_SUCCESS;
}

sword DateTimeCompare(void*, pOCIError, const pOCIDateTime date1, const pOCIDateTime date2, sword* result) {
    TNetDateTime *a = DateTime(date1), *b = DateTime(date2);
    if (!a || !b)
        return OCI_INVALID_HANDLE;
    // Compared even when the caller passes no result pointer, so values that cannot be compared
    // still raise.
    const Integer order = a->Compare(*b);
    if (result)
        *result = order;
    return OCI_SUCCESS;
}

sword DateTimeConstruct(void* hndl, pOCIError, pOCIDateTime datetime, sb2 year, ub1 month, ub1 day, ub1 hour, ub1 min,
                        ub1 sec, ub4 fsec, const OraText* timezone, size_t timezone_length) {
    TNetDateTime* d = DateTime(datetime);
    if (!d)
        return OCI_INVALID_HANDLE;
    // timezone_length counts bytes, not characters, and a null timezone becomes empty text. The
    // encoding comes from hndl, not from the descriptor.
    d->Construct(year, month, day, hour, min, sec, fsec, NetText(timezone, timezone_length, UTF16Of(hndl)));
    return OCI_SUCCESS;
}

// fmt_length is a single byte, so a format has at most 255 bytes, which is 127 characters in
// UTF-16. The unnamed parameters, a language name and its length, are ignored.
sword DateTimeFromText(void* hndl, pOCIError, const OraText* date_str, size_t dstr_length, const OraText* fmt,
                       ub1 fmt_length, const OraText*, size_t, pOCIDateTime datetime) {
    TNetDateTime* d = DateTime(datetime);
    if (!d)
        return OCI_INVALID_HANDLE;
    const bool utf16 = UTF16Of(hndl);
    d->Parse(NetText(date_str, dstr_length, utf16), NetText(fmt, fmt_length, utf16));
    return OCI_SUCCESS;
}

// Unlike the other entries here, this one turns a conversion failure into a status. Only
// EConvertError is caught; other exceptions still reach the caller.
sword DateTimeToText(void* hndl, pOCIError err, const pOCIDateTime date, const OraText* fmt, ub1 fmt_length,
                     ub1 fsprec, const OraText*, size_t, ub4* buf_size, OraText* buf) {
    TNetDateTime* d = DateTime(date);
    if (!d)
        return OCI_INVALID_HANDLE;
    const bool utf16 = UTF16Of(hndl);
    String text;
    try {
        text = d->ToString(NetText(fmt, fmt_length, utf16), fsprec);
    } catch (const EConvertError&) {
        // With a null err, or a handle of another kind, the code and text are dropped and only
        // OCI_ERROR tells of the failure.
        if (auto* error = NetHandleAs<TNetErrorHandle>(err)) {
            error->Code = 1877;
            error->Text = u"ORA-01877: string is too long for internal buffer";
        }
        return OCI_ERROR;
    }
    // buf_size is the capacity in bytes on entry and the length written on return. A 12-character
    // text in a 20-byte UTF-16 buffer is cut to 9 characters, and buf_size becomes 18. Without
    // buf_size the capacity counts as 0 and nothing is written.
    const Cardinal length = CopyTextOut(text, buf, buf_size ? *buf_size : 0, utf16);
    if (buf_size)
        *buf_size = length;
    return OCI_SUCCESS;
}

sword DateTimeGetDate(void*, pOCIError, const pOCIDateTime date, sb2* year, ub1* month, ub1* day) {
    TNetDateTime* d = DateTime(date);
    if (!d)
        return OCI_INVALID_HANDLE;
    // The value fills full Integers, which are then narrowed into the caller's smaller fields.
    // Each output pointer may be null on its own.
    Integer y = 0, m = 0, dd = 0;
    d->GetDate(y, m, dd);
    if (year)
        *year = sb2(y);
    if (month)
        *month = ub1(m);
    if (day)
        *day = ub1(dd);
    return OCI_SUCCESS;
}

sword DateTimeGetTime(void*, pOCIError, pOCIDateTime datetime, ub1* hour, ub1* min, ub1* sec, ub4* fsec) {
    TNetDateTime* d = DateTime(datetime);
    if (!d)
        return OCI_INVALID_HANDLE;
    Integer h = 0, m = 0, s = 0;
    Cardinal ns = 0;
    d->GetTime(h, m, s, ns);
    if (hour)
        *hour = ub1(h);
    if (min)
        *min = ub1(m);
    if (sec)
        *sec = ub1(s);
    if (fsec)
        *fsec = ns;
    return OCI_SUCCESS;
}

// The outputs are signed because zones behind UTC have negative offsets.
sword DateTimeGetTimeZoneOffset(void*, pOCIError, const pOCIDateTime datetime, sb1* hour, sb1* min) {
    TNetDateTime* d = DateTime(datetime);
    if (!d)
        return OCI_INVALID_HANDLE;
    Integer h = 0, m = 0;
    d->GetTimeZoneOffset(h, m);
    if (hour)
        *hour = sb1(h);
    if (min)
        *min = sb1(m);
    return OCI_SUCCESS;
}

sword DateTimeGetTimeZoneName(void* hndl, pOCIError, const pOCIDateTime datetime, ub1* buf, ub4* buflen) {
    TNetDateTime* d = DateTime(datetime);
    if (!d)
        return OCI_INVALID_HANDLE;
    // buflen works both ways, as buf_size does in DateTimeToText: capacity in, bytes written
    // without the terminator out.
    const Cardinal length = CopyTextOut(d->GetTimeZoneName(), buf, buflen ? *buflen : 0, UTF16Of(hndl));
    if (buflen)
        *buflen = length;
    return OCI_SUCCESS;
}

// --- Intervals -------------------------------------------------------------------------

sword IntervalAssign(void*, pOCIError, const pOCIInterval inpinter, pOCIInterval outinter) {
    // Two intervals of different kinds pass this check; Assign then raises ORA-01870 before it
    // changes the target.
    TNetInterval *source = Interval(inpinter), *target = Interval(outinter);
    if (!source || !target)
        return OCI_INVALID_HANDLE;
    target->Assign(*source);
    return OCI_SUCCESS;
}

// As with dates, the flags go to valid and the status stays OCI_SUCCESS. A null interval reads as
// all zeros and so gets no flags.
sword IntervalCheck(void*, pOCIError, const pOCIInterval interval, ub4* valid) {
    TNetInterval* i = Interval(interval);
    if (!i)
        return OCI_INVALID_HANDLE;
    if (valid)
        *valid = ub4(i->Check());
    return OCI_SUCCESS;
}

sword IntervalCompare(void*, pOCIError, pOCIInterval inter1, pOCIInterval inter2, sword* result) {
    TNetInterval *a = Interval(inter1), *b = Interval(inter2);
    if (!a || !b)
        return OCI_INVALID_HANDLE;
    // Raises ORA-01870 when the kinds differ or either interval is null, instead of giving them an
    // order.
    const Integer order = a->Compare(*b);
    if (result)
        *result = order;
    return OCI_SUCCESS;
}

sword IntervalFromText(void* hndl, pOCIError, const OraText* inpstring, size_t str_len, pOCIInterval result) {
    TNetInterval* i = Interval(result);
    if (!i)
        return OCI_INVALID_HANDLE;
    // The descriptor's kind selects the expected form: "+1-6" for year to month, "+1 02:03:04.5"
    // for day to second. str_len counts bytes.
    i->Parse(NetText(inpstring, str_len, UTF16Of(hndl)));
    return OCI_SUCCESS;
}

sword IntervalToText(void* hndl, pOCIError, const pOCIInterval interval, ub1 lfprec, ub1 fsprec, OraText* buffer,
                     size_t buflen, size_t* resultlen) {
    TNetInterval* i = Interval(interval);
    if (!i)
        return OCI_INVALID_HANDLE;
    // The capacity is clamped before it is narrowed to 32 bits; a plain cast would turn a 4 GiB
    // length into 0. A null interval gives empty text and a length of 0.
    const Cardinal length = CopyTextOut(i->ToString(lfprec, fsprec), buffer,
                                        Cardinal(std::min<size_t>(buflen, 0xFFFFFFFFu)), UTF16Of(hndl));
    if (resultlen)
        *resultlen = length;
    return OCI_SUCCESS;
}

sword IntervalSetYearMonth(void*, pOCIError, sb4 yr, sb4 mnth, pOCIInterval result) {
    auto* i = IntervalAs<TNetIntervalYM>(result);
    if (!i)
        return OCI_INVALID_HANDLE;
    // Months that do not fit the stored byte raise EConvertError and leave the interval unchanged.
    // Years are not checked against the precision here; IntervalCheck reports that.
    i->SetYearMonth(yr, mnth);
    return OCI_SUCCESS;
}

sword IntervalGetYearMonth(void*, pOCIError, sb4* yr, sb4* mnth, const pOCIInterval result) {
    auto* i = IntervalAs<TNetIntervalYM>(result);
    if (!i)
        return OCI_INVALID_HANDLE;
    // A null interval gives zeros, so the caller cannot tell it from a zero interval by these
    // outputs.
    Integer y = 0, m = 0;
    i->GetYearMonth(y, m);
    if (yr)
        *yr = y;
    if (mnth)
        *mnth = m;
    return OCI_SUCCESS;
}

sword IntervalSetDaySecond(void*, pOCIError, sb4 dy, sb4 hr, sb4 mm, sb4 ss, sb4 fsec, pOCIInterval result) {
    auto* i = IntervalAs<TNetIntervalDS>(result);
    if (!i)
        return OCI_INVALID_HANDLE;
    // The arguments go in with their own signs. A mix of signs is stored as given, and
    // IntervalCheck flags it afterwards.
    i->SetDaySecond(dy, hr, mm, ss, fsec);
    return OCI_SUCCESS;
}

sword IntervalGetDaySecond(void*, pOCIError, sb4* dy, sb4* hr, sb4* mm, sb4* ss, sb4* fsec,
                           const pOCIInterval result) {
    auto* i = IntervalAs<TNetIntervalDS>(result);
    if (!i)
        return OCI_INVALID_HANDLE;
    Integer d = 0, h = 0, m = 0, s = 0, ns = 0;
    i->GetDaySecond(d, h, m, s, ns);
    if (dy)
        *dy = d;
    if (hr)
        *hr = h;
    if (mm)
        *mm = m;
    if (ss)
        *ss = s;
    if (fsec)
        *fsec = ns;
    return OCI_SUCCESS;
}

sword IntervalFromNumber(void*, pOCIError, pOCIInterval inter, OCINumber* number) {
    TNetInterval* i = Interval(inter);
    if (!i)
        return OCI_INVALID_HANDLE;
    // The number counts years or days, depending on the descriptor: 1.5 becomes 1 year 6 months or
    // 1 day 12 hours. A bad descriptor is answered before the number is looked at.
    i->FromNumber(NumberOf(number));
    return OCI_SUCCESS;
}

}  // namespace

// Points the process-wide date-time and interval slots at the functions above, which have no other
// way in, as they are local to this unit. An entry added here needs the exact signature of its
// slot, or the assignment does not compile.
void InstallDirectValueEntries() {
    OCIDateTimeAssign = &DateTimeAssign;
    OCIDateTimeCheck = &DateTimeCheck;
    OCIDateTimeCompare = &DateTimeCompare;
    OCIDateTimeConstruct = &DateTimeConstruct;
    OCIDateTimeFromText = &DateTimeFromText;
    OCIDateTimeToText = &DateTimeToText;
    OCIDateTimeGetDate = &DateTimeGetDate;
    OCIDateTimeGetTime = &DateTimeGetTime;
    OCIDateTimeGetTimeZoneOffset = &DateTimeGetTimeZoneOffset;
    OCIDateTimeGetTimeZoneName = &DateTimeGetTimeZoneName;
    OCIIntervalAssign = &IntervalAssign;
    OCIIntervalCheck = &IntervalCheck;
    OCIIntervalCompare = &IntervalCompare;
    OCIIntervalFromText = &IntervalFromText;
    OCIIntervalToText = &IntervalToText;
    OCIIntervalSetYearMonth = &IntervalSetYearMonth;
    OCIIntervalGetYearMonth = &IntervalGetYearMonth;
    OCIIntervalSetDaySecond = &IntervalSetDaySecond;
    OCIIntervalGetDaySecond = &IntervalGetDaySecond;
    OCIIntervalFromNumber = &IntervalFromNumber;
}
