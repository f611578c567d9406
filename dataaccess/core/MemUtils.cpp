/*
 * Provides free functions for checked date and time encoding, variant equality, buffer and string
 * copying, locale-aware comparison and zlib compression. The Compare functions for wide and 8-bit
 * text turn their arguments into UTF-16 views and meet in LocaleCompare. CompressData and
 * UncompressData call through two replaceable pointers, which start out at the zlib routines at
 * the end. Those pointers and IsWin9x are global state read without locking, so they should be set
 * before other threads use these functions.
 */
#include "dataaccess/core/MemUtils.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Collation.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

// While this is true, LocaleCompare fails its assertion.
bool IsWin9x = false;

// Another routine can be put in place of either pointer, or nullptr to unlink it. A replacement
// must treat destLen as CompressBuffer does: capacity on entry, bytes produced on return.
TCompressProc CompressProc = &CompressBuffer;
TUncompressProc UncompressProc = &UncompressBuffer;

// --- Dates and times --------------------------------------------------------------------

void CheckTimeStamp(const TTimeStamp& timeStamp) {
    // Date counts days from 1, so 0 is already invalid, while a Time of 0 is midnight and allowed.
    if (timeStamp.Time < 0 || timeStamp.Date <= 0)
        throw EConvertError(Format(u"'%d.%d' is not a valid timestamp", {timeStamp.Date, timeStamp.Time}));
}

TDateTime CheckedTimeStampToDateTime(const TTimeStamp& timeStamp) {
    CheckTimeStamp(timeStamp);
    const TDateTime days = static_cast<TDateTime>(timeStamp.Date) - DateDelta;
    const TDateTime fraction = static_cast<TDateTime>(timeStamp.Time) / MSecsPerDay;
    // The fraction of a TDateTime is the time of day whatever the sign of the day part. Day -2 at
    // 06:00 is therefore -2.25; adding the fraction would give -1.75, which means day -1 at 18:00.
    return days >= 0 ? days + fraction : days - fraction;
}

bool EncodeDateChecked(Word year, Word month, Word day, TDateTime& date) {
    // Year and month are checked first so that DaysInAMonth is called only with values it can
    // answer for.
    if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
    if (day < 1 || day > DaysInAMonth(year, month)) return false;
    return TryEncodeDate(year, month, day, date);
}

bool EncodeTimeChecked(Word hour, Word min, Word sec, Word msec, TDateTime& time) {
    if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) return false;
    // The parts are summed in milliseconds and divided once: 06:00 is 21600000 of 86400000, or
    // 0.25.
    time = (static_cast<TDateTime>(hour) * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
    return true;
}

// value is written only when both halves are valid, so on false the caller's variable is
// unchanged.
bool TryEncodeDateTimeChecked(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec,
                              TDateTime& value) {
    TDateTime date = 0, time = 0;
    if (!EncodeDateChecked(year, month, day, date) || !EncodeTimeChecked(hour, min, sec, msec, time)) return false;
    value = date >= 0 ? date + time : date - time;
    return true;
}

TDateTime EncodeDateTimeChecked(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec) {
    TDateTime value = 0;
    if (!TryEncodeDateTimeChecked(year, month, day, hour, min, sec, msec, value))
        throw EConvertError(u"Invalid argument to date encode");
    return value;
}

// --- Variants -----------------------------------------------------------------------------

namespace {

bool IsWideText(const Variant& v) { return v.VType() == varUString || v.VType() == varOleStr; }

bool IsVectorOfBytes(const Variant& v) {
    return VarIsArray(v) && VarArrayDimCount(v) == 1 && VarArrayElementType(v) == varByte;
}

bool IsEmptyText(const Variant& v) { return VarIsStr(v) && VarToStr(v).empty(); }

}  // namespace

// The order of the tests decides the result: wide text first, then Null, Unassigned and byte
// arrays, and plain variant comparison for what is left.
bool VariantsEqual(const Variant& v1, const Variant& v2) {
    if ((IsWideText(v1) && VarIsStr(v2)) || (IsWideText(v2) && VarIsStr(v1))) return VarToStr(v1) == VarToStr(v2);
    const bool null1 = VarIsNull(v1), null2 = VarIsNull(v2);
    // Null equals only another Null, and is settled here so that it does not reach the comparisons
    // below.
    if (null1 || null2) return null1 && null2;
    // Unassigned matches empty text. Null does not, having been answered above.
    if ((VarIsEmpty(v1) && IsEmptyText(v2)) || (VarIsEmpty(v2) && IsEmptyText(v1))) return true;
    if (IsVectorOfBytes(v1) || IsVectorOfBytes(v2)) {
        if (VarIsEmpty(v1) || VarIsEmpty(v2)) return false;
        // A byte array is not equal to any other kind of value; two of them are compared by length
        // and content.
        if (!IsVectorOfBytes(v1) || !IsVectorOfBytes(v2)) return false;
        return VarArrayToBytes(v1) == VarArrayToBytes(v2);
    }
    return v1 == v2;
}

// --- Buffers ------------------------------------------------------------------------------

void CopyBuffer(const void* source, void* dest, NativeInt count) {
    // A count of zero or less does nothing, so the pointers may then be null. memmove allows the
    // two areas to overlap.
    if (count > 0) std::memmove(dest, source, static_cast<std::size_t>(count));
}

void FillBuffer(void* dest, NativeInt count, Byte value) {
    if (count > 0) std::memset(dest, value, static_cast<std::size_t>(count));
}

// No terminator is written, and dest must have room for source.size() bytes.
void CopyAnsiStringToBuffer(const AnsiString& source, void* dest) {
    CopyBuffer(source.data(), dest, static_cast<NativeInt>(source.size()));
}

void CopyWideStringToBuffer(const WideString& source, void* dest) {
    CopyBuffer(source.data(), dest, static_cast<NativeInt>(source.size() * sizeof(WideChar)));
}

void CopyByteArrayRange(const TBytes& source, Integer sourceIndex, TBytes& dest, Integer destIndex, Integer count) {
    // An empty copy succeeds before the range check, whatever the indexes are.
    if (count == 0) return;
    const auto inside = [](const TBytes& bytes, Integer index, Integer n) {
        // The signs are checked before the casts, and the sum is formed in size_t, where two large
        // Integer values cannot overflow.
        return index >= 0 && n >= 0 && static_cast<std::size_t>(index) + static_cast<std::size_t>(n) <= bytes.size();
    };
    if (!inside(source, sourceIndex, count) || !inside(dest, destIndex, count))
        throw ERangeError(u"Byte array range out of bounds");
    std::memmove(dest.data() + destIndex, source.data() + sourceIndex, static_cast<std::size_t>(count));
}

// --- Zero-terminated wide strings --------------------------------------------------------

Integer WideZStrLength(const WideChar* s) {
    if (!s) return 0;
    Integer n = 0;
    while (s[n]) ++n;
    return n;
}

// dest needs room for the text and its terminator. A null source gives an empty string.
void CopyWideZStrFull(const WideChar* source, WideChar* dest) {
    const Integer n = WideZStrLength(source);
    if (n) std::memmove(dest, source, static_cast<std::size_t>(n) * sizeof(WideChar));
    dest[n] = 0;
}

// maxLen does not include the terminator: with 10, dest must hold 11 characters.
void CopyWideZStr(const WideChar* source, WideChar* dest, Integer maxLen) {
    Integer n = 0;
    if (source)
        while (n < maxLen && source[n]) ++n;
    if (n) std::memmove(dest, source, static_cast<std::size_t>(n) * sizeof(WideChar));
    dest[n] = 0;
}

namespace {

template <typename C>
void TrimZStr(C* s, Integer len) {
    if (!s) return;
    // A negative len asks for the length to be measured up to the terminator.
    if (len < 0) {
        len = 0;
        while (s[len]) ++len;
    }
    // Trailing blanks are overwritten with zeros in place. Zeros are stepped over too, so padding
    // at the end of a fixed-size buffer does not stop the trim.
    for (Integer i = len - 1; i >= 0 && (s[i] == C(' ') || s[i] == C(0)); --i) s[i] = 0;
}

}  // namespace

void TrimAnsiZStr(AnsiChar* s, Integer len) { TrimZStr(s, len); }
void TrimWideZStr(WideChar* s, Integer len) { TrimZStr(s, len); }

// --- Locale comparisons -------------------------------------------------------------------

namespace {

Integer LocaleCompare(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
    Assert(!IsWin9x, u"Unicode support on Win9x");
    // SORT_STRINGSORT makes hyphens and apostrophes count like other symbols, where a word sort
    // would give them little weight.
    const Cardinal flags = SORT_STRINGSORT | (ignoreCase ? NORM_IGNORECASE : 0);
    return CollateCompare(a, b, flags);
}

// A negative len gives an empty prefix, and one beyond the end gives the whole string. The view
// points into s, which must outlive it.
std::u16string_view Prefix(const WideString& s, Integer len) {
    return std::u16string_view(s).substr(0, static_cast<std::size_t>(std::max(len, 0)));
}

String AnsiZ(const AnsiChar* s) { return s ? AnsiToString(s) : String(); }

}  // namespace

// The variants with Case in their name respect case; the others ignore it.
Integer CompareWideText(const WideString& s1, const WideString& s2) { return LocaleCompare(s1, s2, true); }
Integer CompareWideTextCase(const WideString& s1, const WideString& s2) { return LocaleCompare(s1, s2, false); }
Integer CompareWideTextLen(const WideString& s1, const WideString& s2, Integer len) {
    return LocaleCompare(Prefix(s1, len), Prefix(s2, len), true);
}
Integer CompareWideTextCaseLen(const WideString& s1, const WideString& s2, Integer len) {
    return LocaleCompare(Prefix(s1, len), Prefix(s2, len), false);
}
Integer CompareAnsiText(const AnsiString& s1, const AnsiString& s2) {
    // The converted temporaries live until the call has returned, so the views taken of them stay
    // valid.
    return LocaleCompare(AnsiToString(s1), AnsiToString(s2), true);
}
Integer CompareAnsiTextCase(const AnsiString& s1, const AnsiString& s2) {
    return LocaleCompare(AnsiToString(s1), AnsiToString(s2), false);
}
Integer CompareAnsiZText(const AnsiChar* s1, const AnsiChar* s2) { return LocaleCompare(AnsiZ(s1), AnsiZ(s2), true); }
Integer CompareAnsiZTextCase(const AnsiChar* s1, const AnsiChar* s2) {
    return LocaleCompare(AnsiZ(s1), AnsiZ(s2), false);
}

// --- Classes and text wrappers -------------------------------------------------------------

bool InheritsFromClass(const TObject* obj, TClass cls) { return obj && cls && obj->InheritsFrom(cls); }

String LowerCaseText(const String& s) { return AnsiLowerCase(s); }
String UpperCaseText(const String& s) { return AnsiUpperCase(s); }
Integer CompareTextLocale(const String& s1, const String& s2) { return AnsiCompareText(s1, s2); }
bool SameTextLocale(const String& s1, const String& s2) { return AnsiSameText(s1, s2); }
String QuoteText(const String& s, Char quote) { return AnsiQuotedStr(s, quote); }
String DequoteText(const String& s, Char quote) { return AnsiDequotedStr(s, quote); }
String VariantToText(const Variant& v) { return VarIsNull(v) ? String() : VarToStr(v); }
String FormatText(const String& format, std::initializer_list<TVarRec> args) { return Format(format, args); }
void AssignStringList(TStrings* dest, TStrings* source) { dest->Assign(source); }

// --- Compression --------------------------------------------------------------------------

void CheckCompressorLinked() {
    if (!CompressProc) throw Exception(u"Compressor function is not linked");
    if (!UncompressProc) throw Exception(u"Uncompressor function is not linked");
}

// destLen goes in as the capacity of dest and comes back as the number of bytes written.
Integer CompressData(void* dest, Cardinal& destLen, const void* source, Cardinal sourceLen) {
    Assert(CompressProc != nullptr, u"Compressor function is not linked");
    return CompressProc(dest, destLen, source, sourceLen);
}

Integer UncompressData(void* dest, Cardinal& destLen, const void* source, Cardinal sourceLen) {
    Assert(UncompressProc != nullptr, u"Uncompressor function is not linked");
    return UncompressProc(dest, destLen, source, sourceLen);
}

namespace {

constexpr const Char* TargetTooSmall = u"ZLib error: target buffer may be too small";

z_stream OpenStream(void* dest, Cardinal destLen, const void* source, Cardinal sourceLen) {
    // Zeroing leaves the allocator fields null, which selects zlib's own allocator. The stream can
    // be returned by value because it is not initialised yet; afterwards zlib's state points back
    // at it and it must not move.
    z_stream stream{};
    // zlib reads through a non-const pointer but never writes the input.
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    stream.avail_in = sourceLen;
    stream.next_out = static_cast<Bytef*>(dest);
    stream.avail_out = destLen;
    return stream;
}

}  // namespace

Integer CompressBuffer(void* dest, Cardinal& destLen, const void* source, Cardinal sourceLen) {
    z_stream stream = OpenStream(dest, destLen, source, sourceLen);
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) < 0) throw ECompressionError(u"Error");
    // Everything is compressed in this one call, so only Z_STREAM_END means that the output is
    // complete. Z_OK means that dest filled up first.
    const int result = deflate(&stream, Z_FINISH);
    // Runs before the result is examined, so zlib's memory is released on the error paths too.
    deflateEnd(&stream);
    if (result < 0) throw ECompressionError(u"Error");
    if (result != Z_STREAM_END) throw ECompressionError(TargetTooSmall);
    // destLen changes only on success. The function then returns Z_STREAM_END, which is 1, so
    // callers should not test for 0.
    destLen = static_cast<Cardinal>(stream.total_out);
    return result;
}

Integer UncompressBuffer(void* dest, Cardinal& destLen, const void* source, Cardinal sourceLen) {
    z_stream stream = OpenStream(dest, destLen, source, sourceLen);
    if (inflateInit(&stream) < 0) throw EDecompressionError(u"Error");
    // Decompression is also a single call: source must hold the whole compressed stream and dest
    // must have room for all of the output.
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (result < 0) throw EDecompressionError(u"Error");
    if (result != Z_STREAM_END) throw EDecompressionError(TargetTooSmall);
    destLen = static_cast<Cardinal>(stream.total_out);
    return result;
}
