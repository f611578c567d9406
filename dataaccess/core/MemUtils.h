#pragma once
// Low-level helpers of the record cache and the drivers: checked date-time conversions,
// variant equality, buffer copies, the identity pin and handle routines, zero-terminated
// wide strings, locale comparisons with fixed flags, thin wrappers of text routines, and the
// zlib compressor and uncompressor that compressed blobs call through two routine slots.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

#include <initializer_list>


// zlib failures: a negative zlib result ("Error") or a finishing call that did not end the
// stream ("ZLib error: target buffer may be too small").
QV_DECLARE_EXCEPTION(EZCompressionError, Exception);
QV_DECLARE_EXCEPTION(ECompressionError, EZCompressionError);
QV_DECLARE_EXCEPTION(EDecompressionError, EZCompressionError);

// True on the Windows 9x family, whose locale comparison lacks Unicode; never on this
// platform, kept so the comparison routines keep their one guard.
extern bool IsWin9x;

// --- Dates and times --------------------------------------------------------------------

// EConvertError "'%d.%d' is not a valid timestamp" (date, time) for a negative time or a
// date of 0 or less.
void CheckTimeStamp(const TTimeStamp& timeStamp);
// (Date - 693594) plus Time / 86400000 for a non-negative day count, minus it for a
// negative one, after CheckTimeStamp.
TDateTime CheckedTimeStampToDateTime(const TTimeStamp& timeStamp);
// Year 1..9999, month 1..12, day within the month; false when out of range.
bool EncodeDateChecked(Word year, Word month, Word day, TDateTime& date);
// Hour < 24, minute < 60, second < 60, millisecond < 1000; false when out of range.
bool EncodeTimeChecked(Word hour, Word min, Word sec, Word msec, TDateTime& time);
// Both; the time is added to a non-negative date and subtracted from a negative one.
bool TryEncodeDateTimeChecked(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec,
                              TDateTime& value);
// EConvertError "Invalid argument to date encode" where the Try form answers false.
TDateTime EncodeDateTimeChecked(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec);

// --- Variants -----------------------------------------------------------------------------

// Equality as the record cache compares field values: text exactly (a wide string against
// either kind of string as wide text), nulls equal only nulls, an empty string equals an
// unassigned value, byte arrays by length and bytes; otherwise the variant comparison.
bool VariantsEqual(const Variant& v1, const Variant& v2);

// --- Buffers ------------------------------------------------------------------------------

// Overlap-safe byte copy and fill.
void CopyBuffer(const void* source, void* dest, NativeInt count);
void FillBuffer(void* dest, NativeInt count, Byte value);
// The string's bytes (without terminator) into dest.
void CopyAnsiStringToBuffer(const AnsiString& source, void* dest);
void CopyWideStringToBuffer(const WideString& source, void* dest);
// Count bytes from source[sourceIndex] to dest[destIndex]; ranges outside either array raise
// ERangeError "Byte array range out of bounds".
void CopyByteArrayRange(const TBytes& source, Integer sourceIndex, TBytes& dest, Integer destIndex, Integer count);

// --- Zero-terminated wide strings --------------------------------------------------------

// Copies source and its terminator.
void CopyWideZStrFull(const WideChar* source, WideChar* dest);
// Copies at most maxLen characters and terminates (dest holds maxLen + 1 characters).
void CopyWideZStr(const WideChar* source, WideChar* dest, Integer maxLen);
Integer WideZStrLength(const WideChar* s);
// Replaces trailing spaces and zero characters by zeros, from len (or the string's own
// length for -1) down to the first other character.
void TrimAnsiZStr(AnsiChar* s, Integer len = -1);
void TrimWideZStr(WideChar* s, Integer len = -1);

// --- Locale comparisons (string sort, process collation locale): -1, 0 or 1 ---------------

Integer CompareWideText(const WideString& s1, const WideString& s2);
Integer CompareWideTextCase(const WideString& s1, const WideString& s2);
// The first len characters of each (fewer when a string is shorter).
Integer CompareWideTextLen(const WideString& s1, const WideString& s2, Integer len);
Integer CompareWideTextCaseLen(const WideString& s1, const WideString& s2, Integer len);
// 8-bit text is read in the process ANSI code page.
Integer CompareAnsiText(const AnsiString& s1, const AnsiString& s2);
Integer CompareAnsiTextCase(const AnsiString& s1, const AnsiString& s2);
Integer CompareAnsiZText(const AnsiChar* s1, const AnsiChar* s2);
Integer CompareAnsiZTextCase(const AnsiChar* s1, const AnsiChar* s2);

// --- Classes and text wrappers -------------------------------------------------------------

// Whether obj's class is cls or descends from it; false for a nil object.
bool InheritsFromClass(const TObject* obj, TClass cls);

String LowerCaseText(const String& s);
String UpperCaseText(const String& s);
Integer CompareTextLocale(const String& s1, const String& s2);
bool SameTextLocale(const String& s1, const String& s2);
String QuoteText(const String& s, Char quote);
String DequoteText(const String& s, Char quote);
// Null gives the empty text.
String VariantToText(const Variant& v);
String FormatText(const String& format, std::initializer_list<TVarRec> args);
void AssignStringList(TStrings* dest, TStrings* source);

// --- Identity pin and handle routines ----------------------------------------------------
// Objects, addresses and handles are the same values in this build; the record cache reads
// shared objects out of record buffers through ObjectFromGCHandle.

inline Pointer GCHandleFromObject(Pointer obj) { return obj; }
inline Pointer ObjectFromGCHandle(Pointer handle) { return handle; }
inline Pointer AddressFromGCHandle(Pointer handle) { return handle; }
inline void ReleaseGCHandle(Pointer) {}
inline void FreeStringCopy(Pointer) {}

// --- Compression --------------------------------------------------------------------------

// One-shot compressor and uncompressor: destLen holds the destination's capacity on entry
// and the bytes produced on return; the result is zlib's.
using TCompressProc = Integer (*)(void* dest, Cardinal& destLen, const void* source, Cardinal sourceLen);
using TUncompressProc = Integer (*)(void* dest, Cardinal& destLen, const void* source, Cardinal sourceLen);

// The installed routines; CompressBuffer and UncompressBuffer at start-up.
extern TCompressProc CompressProc;
extern TUncompressProc UncompressProc;

// Raises Exception "Compressor function is not linked" or "Uncompressor function is not
// linked" when a slot is empty.
void CheckCompressorLinked();
// Call the installed routine; an empty slot is the assertion failure of the same message.
Integer CompressData(void* dest, Cardinal& destLen, const void* source, Cardinal sourceLen);
Integer UncompressData(void* dest, Cardinal& destLen, const void* source, Cardinal sourceLen);

// zlib format at the default level in one finishing call. A negative zlib result raises
// ECompressionError "Error"; a stream that does not end raises ECompressionError
// "ZLib error: target buffer may be too small".
Integer CompressBuffer(void* dest, Cardinal& destLen, const void* source, Cardinal sourceLen);
// The same with inflation and EDecompressionError.
Integer UncompressBuffer(void* dest, Cardinal& destLen, const void* source, Cardinal sourceLen);
