#pragma once
// Variant helpers of the control library: a total ordering and two equality tests, type tests,
// conversions to text and raw bytes, and the typed-variant stream in which editor values
// (arrays included) are stored: one type byte, then the payload, little-endian.

#include "platform/rtl/Streams.h"
#include "platform/rtl/Variant.h"

// Three-way: negative, 0 or positive. Arrays order by their high bound, then element-wise;
// Empty sorts before Null, which sorts before any value; a conversion error answers -1.
Integer VarCompareValues(const Variant& A, const Variant& B);
bool VarEqualValues(const Variant& A, const Variant& B);
// As VarEqualValues, except that a Boolean against a non-Null value compares their texts.
bool VarIsEqualEx(const Variant& A, const Variant& B);

bool VarTypeHoldsDate(TVarType AVarType);
bool VarHoldsDate(const Variant& V);
bool VarHoldsNumber(const Variant& V);
bool VarIsNullOrEmptyText(const Variant& V);
// A string or a one-dimensional array.
bool VarIsBlobData(const Variant& V);

// The bytes of a one-dimensional array, an 8-bit string as it is, anything else as its text
// in the system code page.
AnsiString VariantToAnsiBytes(const Variant& V);
String VariantToWideText(const Variant& V);
String VariantToUnicodeText(const Variant& V);

// The typed-variant stream. A write of a multi-dimensional array or of a value without a text
// raises EWriteError "Stream write error". A read raises EReadError "Stream read error" for
// an unknown type byte, for counts and lengths that are negative or exceed the bytes left,
// for arrays nested deeper than dxMaxStreamedArrayNesting, and for a short stream.
void WriteVariantToStream(TStream* AStream, const Variant& AValue);
Variant ReadVariantFromStream(TStream* AStream);
inline constexpr Integer dxMaxStreamedArrayNesting = 32;

// Plain fields without a type byte. Strings carry a 4-byte count (bytes for 8-bit text,
// characters for UTF-16 text) that a reader checks against the bytes left.
AnsiString ReadAnsiStringFromStream(TStream* AStream);
void WriteAnsiStringToStream(TStream* AStream, const AnsiString& S);
String ReadWideStringFromStream(TStream* AStream);
void WriteWideStringToStream(TStream* AStream, const String& S);
bool ReadBooleanFunc(TStream* AStream);
void WriteBooleanProc(TStream* AStream, bool AValue);
// Ten bytes of 80-bit extended precision.
Double ReadFloatFunc(TStream* AStream);
void WriteFloatProc(TStream* AStream, Double AValue);
Single ReadSingleFunc(TStream* AStream);
void WriteSingleProc(TStream* AStream, Single AValue);
Currency ReadCurrencyFunc(TStream* AStream);
void WriteCurrencyProc(TStream* AStream, Currency AValue);
Double ReadDateTimeFunc(TStream* AStream);
void WriteDateTimeProc(TStream* AStream, Double AValue);
Integer ReadIntegerFunc(TStream* AStream);
void WriteIntegerProc(TStream* AStream, Integer AValue);
Int64 ReadInt64Func(TStream* AStream);
void WriteInt64Proc(TStream* AStream, Int64 AValue);
SmallInt ReadSmallIntFunc(TStream* AStream);
void WriteSmallIntProc(TStream* AStream, SmallInt AValue);
Word ReadWordFunc(TStream* AStream);
void WriteWordProc(TStream* AStream, Word AValue);

// The 80-bit extended form of a double and back (rounded to nearest).
void DoubleToExtended80(Double AValue, Byte (&ABytes)[10]);
Double Extended80ToDouble(const Byte (&ABytes)[10]);
