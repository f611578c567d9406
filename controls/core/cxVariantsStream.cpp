// The typed-variant stream and the plain field readers and writers of the edit framework.
#include "controls/core/cxVariants.h"

#include "controls/core/cxDataConsts.h"
#include "controls/core/dxCore.h"
#include "platform/rtl/CodePage.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Type bytes: the value codes of component streaming.
enum : Byte {
    // These values are part of the stored format, so renumbering one makes existing streams
    // unreadable. The codes left out between them (7, 10, 11 and 14) and those above 19 end in
    // ReadItem's default branch as a read error.
    vaNullItem = 0,
    vaListItem = 1,
    vaInt8Item = 2,
    vaInt16Item = 3,
    vaInt32Item = 4,
    vaExtendedItem = 5,
    vaShortStringItem = 6,
    vaFalseItem = 8,
    vaTrueItem = 9,
    vaLongStringItem = 12,
    vaEmptyItem = 13,
    vaSingleItem = 15,
    vaCurrencyItem = 16,
    vaDateItem = 17,
    vaWideStringItem = 18,
    vaInt64Item = 19,
};

// The text is loaded at the moment of the throw, so it follows the translation in force then. The
// noreturn mark lets ReadItem end in this call without returning a value.
[[noreturn]] void RaiseReadError() { throw EReadError(LoadLocalizedString(&cxSDataReadError)); }
[[noreturn]] void RaiseWriteError() { throw EWriteError(LoadLocalizedString(&cxSDataWriteError)); }

// Little-endian fields of any integral width.
template <typename T>
void WriteLE(TStream* AStream, T AValue) {
    using U = std::make_unsigned_t<T>;
    const auto v = static_cast<U>(AValue);
    Byte bytes[sizeof(T)];
    // Shifting instead of copying memory makes the result independent of the machine's byte order:
    // the Integer -2 is written as FE FF FF FF.
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = Byte(UInt64(v) >> (8 * i));
    AStream->WriteBuffer(bytes, sizeof(T));
}

// The inverse of WriteLE. The value is gathered in 64 unsigned bits, cut to the width of T and
// only then made signed, so the bytes FE FF read as a SmallInt give -2 and not 65534.
template <typename T>
T ReadLE(TStream* AStream) {
    Byte bytes[sizeof(T)];
    AStream->ReadBuffer(bytes, sizeof(T));
    UInt64 v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= UInt64(bytes[i]) << (8 * i);
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(v));
}

// The bit pattern travels as an integer, so every double, NaNs and negative zero included, is
// written exactly and in little-endian order.
void WriteDouble(TStream* AStream, Double AValue) { WriteLE(AStream, std::bit_cast<UInt64>(AValue)); }
Double ReadDouble(TStream* AStream) { return std::bit_cast<Double>(ReadLE<UInt64>(AStream)); }

void WriteType(TStream* AStream, Byte AType) { AStream->WriteBuffer(&AType, 1); }

Int64 BytesLeft(TStream* AStream) {
    const Int64 left = AStream->Size() - AStream->Position();
    // A position beyond the end counts as nothing left, so callers never see a negative amount.
    return left > 0 ? left : 0;
}

// A length from the stream, checked against what the stream still holds.
std::size_t CheckedLength(TStream* AStream, Int64 ALength, Int64 AUnitSize) {
    // Dividing the bytes left, rather than multiplying the length, cannot overflow. With 7 bytes
    // left and 2-byte units the limit is 3. The check comes before the callers allocate, so a
    // damaged length cannot ask for a huge buffer.
    if (ALength < 0 || ALength > BytesLeft(AStream) / AUnitSize) RaiseReadError();
    return static_cast<std::size_t>(ALength);
}

AnsiString ReadAnsiBytes(TStream* AStream, Int64 ALength) {
    AnsiString s(CheckedLength(AStream, ALength, 1), '\0');
    // A zero length is legal and skips the read, as there is no buffer to fill.
    if (!s.empty()) AStream->ReadBuffer(s.data(), static_cast<Integer>(s.size()));
    return s;
}

String ReadWideUnits(TStream* AStream, Int64 ACount) {
    const std::size_t count = CheckedLength(AStream, ACount, 2);
    std::vector<Byte> bytes(count * 2);
    if (!bytes.empty()) AStream->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    String s(count, u'\0');
    // The low byte comes first: 41 00 gives the letter A. Surrogate pairs need no care, since
    // units are copied one by one.
    for (std::size_t i = 0; i < count; ++i) s[i] = Char(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return s;
}

void WriteAnsiBytes(TStream* AStream, const AnsiString& S) {
    if (!S.empty()) AStream->WriteBuffer(S.data(), static_cast<Integer>(S.size()));
}

void WriteWideUnits(TStream* AStream, const String& S) {
    std::vector<Byte> bytes;
    // Two bytes per UTF-16 unit, collected first so that the whole text goes out in a single
    // write.
    bytes.reserve(S.size() * 2);
    for (Char c : S) {
        bytes.push_back(Byte(c));
        bytes.push_back(Byte(c >> 8));
    }
    if (!bytes.empty()) AStream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
}

// ---- Writing items

void WriteIntegerItem(TStream* AStream, Int64 AValue) {
    // The narrowest item that holds the value is chosen: 127 takes one payload byte, 128 two,
    // 40000 four and 3000000000 eight. The original integer kind is therefore not kept; an Integer
    // holding 5 comes back from the 8-bit item.
    if (AValue >= -128 && AValue <= 127) {
        WriteType(AStream, vaInt8Item);
        WriteLE(AStream, static_cast<ShortInt>(AValue));
    } else if (AValue >= -32768 && AValue <= 32767) {
        WriteType(AStream, vaInt16Item);
        WriteLE(AStream, static_cast<SmallInt>(AValue));
    } else if (AValue >= std::numeric_limits<Integer>::min() && AValue <= std::numeric_limits<Integer>::max()) {
        WriteType(AStream, vaInt32Item);
        WriteLE(AStream, static_cast<Integer>(AValue));
    } else {
        WriteType(AStream, vaInt64Item);
        WriteLE(AStream, AValue);
    }
}

void WriteAnsiStringItem(TStream* AStream, const AnsiString& S) {
    // Checked before the type byte goes out, so an oversized text leaves no half-written item
    // behind.
    if (S.size() > static_cast<std::size_t>(std::numeric_limits<Integer>::max())) RaiseWriteError();
    // The short form has a one-byte length, so 255 is its largest; a text of 256 bytes switches to
    // the long form with a four-byte length.
    if (S.size() < 256) {
        WriteType(AStream, vaShortStringItem);
        WriteLE(AStream, static_cast<Byte>(S.size()));
    } else {
        WriteType(AStream, vaLongStringItem);
        WriteLE(AStream, static_cast<Integer>(S.size()));
    }
    WriteAnsiBytes(AStream, S);
}

void WriteWideStringItem(TStream* AStream, const String& S) {
    // The limit is half the Integer range because WriteWideUnits passes the byte count, twice the
    // character count, as an Integer.
    if (S.size() > static_cast<std::size_t>(std::numeric_limits<Integer>::max() / 2)) RaiseWriteError();
    WriteType(AStream, vaWideStringItem);
    // The stored count is in characters, not bytes; ReadWideUnits doubles it again.
    WriteLE(AStream, static_cast<Integer>(S.size()));
    WriteWideUnits(AStream, S);
}

void WriteExtendedItem(TStream* AStream, Double AValue) {
    Byte bytes[10];
    DoubleToExtended80(AValue, bytes);
    WriteType(AStream, vaExtendedItem);
    AStream->WriteBuffer(bytes, 10);
}

void WriteArrayItem(TStream* AStream, const Variant& AValue);

// Kinds without a form of their own travel as their text in the system code page.
void WriteTextItem(TStream* AStream, const Variant& AValue) {
    AnsiString text;
    try {
        // The text is made before anything is written, so a value that cannot be converted adds no
        // bytes of its own. Whatever the conversion raises reaches the caller as the write error.
        text = StringToAnsi(VarToStr(AValue));
    } catch (const Exception&) {
        RaiseWriteError();
    }
    WriteAnsiStringItem(AStream, text);
}

void WriteItem(TStream* AStream, const Variant& AValue) {
    // Arrays must be caught first: the mask below strips the array flag, and an array of integers
    // would then look like a single integer.
    if (VarIsArray(AValue)) return WriteArrayItem(AStream, AValue);
    const TVarType kind = VarType(AValue) & varTypeMask;
    switch (kind) {
    case varEmpty: return WriteType(AStream, vaEmptyItem);
    case varNull: return WriteType(AStream, vaNullItem);
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    // All integer kinds widen to 64 bits here, which also holds the full unsigned range of
    // varLongWord, and WriteIntegerItem narrows them again by value.
    case varInt64: return WriteIntegerItem(AStream, AValue.AsInt64());
    case varSingle:
        WriteType(AStream, vaSingleItem);
        // A single keeps its own four-byte form, while a double takes the ten-byte extended item.
        return WriteLE(AStream, std::bit_cast<Cardinal>(static_cast<Single>(AValue.AsDouble())));
    case varDouble: return WriteExtendedItem(AStream, AValue.AsDouble());
    case varCurrency:
        WriteType(AStream, vaCurrencyItem);
        return WriteLE(AStream, AValue.AsCurrency().Raw());
    case varDate:
        WriteType(AStream, vaDateItem);
        return WriteDouble(AStream, AValue.AsDateTime());
    case varOleStr:
    case varUString: return WriteWideStringItem(AStream, AValue.AsString());
    // The type byte is itself the value, so a Boolean has no payload.
    case varBoolean: return WriteType(AStream, AValue.AsBoolean() ? vaTrueItem : vaFalseItem);
    case varString: return WriteAnsiStringItem(AStream, AValue.AsAnsiString());
    default: break;
    }
    // This type code comes from a call, so it is tested after the switch. The item is the same as
    // for varDate, and a reader gets a plain date back.
    if (VarIsSQLTimeStamp(AValue)) {
        WriteType(AStream, vaDateItem);
        return WriteDouble(AStream, VarToDateTime(AValue));
    }
    WriteTextItem(AStream, AValue);
}

void WriteArrayItem(TStream* AStream, const Variant& AValue) {
    // The list item has room for one count only, so an array with more dimensions is refused
    // before its type byte is written.
    if (VarArrayDimCount(AValue) != 1) RaiseWriteError();
    const Integer low = VarArrayLowBound(AValue, 1);
    const Integer high = VarArrayHighBound(AValue, 1);
    WriteType(AStream, vaListItem);
    // The count is an integer item with a type byte of its own: an array of three elements starts
    // with 01 02 03. The low bound is not stored, so bounds 1 to 3 and 0 to 2 produce the same
    // bytes.
    WriteIntegerItem(AStream, Int64(high) - low + 1);
    // Elements go back through WriteItem, so each carries its own type byte and may be an array in
    // turn.
    for (Integer i = low; i <= high; ++i) WriteItem(AStream, VarArrayGet(AValue, {i}));
}

// ---- Reading items

Int64 ReadCountItem(TStream* AStream) {
    switch (ReadLE<Byte>(AStream)) {
    case vaInt8Item: return ReadLE<ShortInt>(AStream);
    case vaInt16Item: return ReadLE<SmallInt>(AStream);
    case vaInt32Item: return ReadLE<Integer>(AStream);
    default: return ReadLE<Int64>(AStream);
    }
}

Variant ReadItem(TStream* AStream, Integer ADepth);

Variant ReadArrayItem(TStream* AStream, Integer ADepth) {
    // ADepth is the number of arrays already open around this one. The outermost has 0, so 32
    // levels are accepted and the 33rd raises before its count is read. This bounds the recursion
    // between ReadArrayItem and ReadItem.
    if (ADepth >= dxMaxStreamedArrayNesting) RaiseReadError();
    // Every element takes at least its type byte.
    const std::size_t count = CheckedLength(AStream, ReadCountItem(AStream), 1);
    std::vector<Variant> elements;
    // The reservation is bounded, because the count has been checked against the bytes left.
    elements.reserve(count);
    for (std::size_t i = 0; i < count; ++i) elements.push_back(ReadItem(AStream, ADepth + 1));
    return VarArrayOf(elements);
}

// Reads one type byte and then exactly the payload its writer produced. The casts select the
// Variant constructor, so the width of the item decides the kind of the result.
Variant ReadItem(TStream* AStream, Integer ADepth) {
    switch (ReadLE<Byte>(AStream)) {
    case vaNullItem: return Null();
    case vaListItem: return ReadArrayItem(AStream, ADepth);
    case vaInt8Item: return Variant(static_cast<signed char>(ReadLE<ShortInt>(AStream)));
    case vaInt16Item: return Variant(static_cast<short>(ReadLE<SmallInt>(AStream)));
    case vaInt32Item: return Variant(static_cast<int>(ReadLE<Integer>(AStream)));
    case vaExtendedItem: return Variant(ReadFloatFunc(AStream));
    // The one-byte length is read as unsigned, so 200 means 200 bytes; the long form below reads a
    // signed length, and CheckedLength turns a negative one away.
    case vaShortStringItem: return Variant(ReadAnsiBytes(AStream, ReadLE<Byte>(AStream)));
    case vaFalseItem: return Variant(false);
    case vaTrueItem: return Variant(true);
    case vaLongStringItem: return Variant(ReadAnsiBytes(AStream, ReadLE<Integer>(AStream)));
    case vaEmptyItem: return Unassigned();
    case vaSingleItem: return Variant(std::bit_cast<Single>(ReadLE<Cardinal>(AStream)));
    case vaCurrencyItem: return Variant(Currency::FromRaw(ReadLE<Int64>(AStream)));
    case vaDateItem: return Variant::FromDate(ReadDouble(AStream));
    // varOleStr and varUString share this item, so the reader cannot tell which of them was
    // written.
    case vaWideStringItem: return Variant::FromOleStr(ReadWideUnits(AStream, ReadLE<Integer>(AStream)));
    case vaInt64Item: return Variant(static_cast<long long>(ReadLE<Int64>(AStream)));
    default: RaiseReadError();
    }
}

}  // namespace

// ---- 80-bit extended precision

void DoubleToExtended80(Double AValue, Byte (&ABytes)[10]) {
    // A double splits into 1 sign bit, 11 exponent bits and 52 fraction bits; the extended form
    // has 1, 15 and 64.
    const auto bits = std::bit_cast<UInt64>(AValue);
    const Word sign = (bits >> 63) ? 0x8000 : 0;
    const auto exponent = static_cast<Integer>((bits >> 52) & 0x7FF);
    const UInt64 fraction = bits & ((UInt64(1) << 52) - 1);
    // Both stay 0 for a zero, and the sign is merged in at the end, so negative zero survives.
    Word extExponent = 0;
    UInt64 mantissa = 0;
    if (exponent == 0x7FF) {  // infinities and NaNs keep their payload
        extExponent = 0x7FFF;
        // The extended form stores the leading 1 that a double leaves implied. It goes to bit 63,
        // and the 52-bit fraction moves up 11 places to lie right below it.
        mantissa = (UInt64(1) << 63) | (fraction << 11);
    } else if (exponent != 0) {
        // Swaps the double's exponent bias for the extended one. For 1.0 the exponent 1023 becomes
        // 16383 and the mantissa is bit 63 alone.
        extExponent = static_cast<Word>(exponent - 1023 + 16383);
        mantissa = (UInt64(1) << 63) | (fraction << 11);
    } else if (fraction != 0) {  // a subnormal double is a normal extended
        // The highest set bit is moved up to bit 63 and the exponent is lowered by the same shift.
        // The smallest subnormal has fraction 1 and shift 63, which gives the exponent 15309 and
        // stands for 2 to the power -1074.
        const int shift = std::countl_zero(fraction);
        mantissa = fraction << shift;
        extExponent = static_cast<Word>(16383 - 1074 + 63 - shift);
    }
    for (int i = 0; i < 8; ++i) ABytes[i] = Byte(mantissa >> (8 * i));
    const Word se = sign | extExponent;
    ABytes[8] = Byte(se);
    ABytes[9] = Byte(se >> 8);
}

Double Extended80ToDouble(const Byte (&ABytes)[10]) {
    UInt64 mantissa = 0;
    for (int i = 0; i < 8; ++i) mantissa |= UInt64(ABytes[i]) << (8 * i);
    const Word se = static_cast<Word>(ABytes[8] | (ABytes[9] << 8));
    const bool negative = (se & 0x8000) != 0;
    const Integer exponent = se & 0x7FFF;
    Double value;
    // The shift drops the explicit leading bit: no other bits means infinity, anything else a NaN.
    // The NaN is a fresh quiet one, so its payload is not carried back.
    if (exponent == 0x7FFF)
        value = (mantissa << 1) == 0 ? std::numeric_limits<Double>::infinity()
                                     : std::numeric_limits<Double>::quiet_NaN();
    else
        value = std::ldexp(static_cast<Double>(mantissa), exponent - 16383 - 63);
    // The sign is applied last, which also restores negative zero.
    return negative ? -value : value;
}

// ---- The typed-variant stream

void WriteVariantToStream(TStream* AStream, const Variant& AValue) { WriteItem(AStream, AValue); }

// Depth 0 marks the outermost value; only ReadArrayItem raises it.
Variant ReadVariantFromStream(TStream* AStream) { return ReadItem(AStream, 0); }

// ---- Plain fields

AnsiString ReadAnsiStringFromStream(TStream* AStream) { return ReadAnsiBytes(AStream, ReadLE<Integer>(AStream)); }

void WriteAnsiStringToStream(TStream* AStream, const AnsiString& S) {
    if (S.size() > static_cast<std::size_t>(std::numeric_limits<Integer>::max())) RaiseWriteError();
    // The count is a fixed four bytes with no type byte, unlike the string items above, so these
    // fields can be read only by ReadAnsiStringFromStream or code that knows the layout.
    WriteLE(AStream, static_cast<Integer>(S.size()));
    WriteAnsiBytes(AStream, S);
}

String ReadWideStringFromStream(TStream* AStream) { return ReadWideUnits(AStream, ReadLE<Integer>(AStream)); }

void WriteWideStringToStream(TStream* AStream, const String& S) {
    if (S.size() > static_cast<std::size_t>(std::numeric_limits<Integer>::max() / 2)) RaiseWriteError();
    WriteLE(AStream, static_cast<Integer>(S.size()));
    WriteWideUnits(AStream, S);
}

// Any byte other than 0 reads as true, though the writer produces only 0 and 1.
bool ReadBooleanFunc(TStream* AStream) { return ReadLE<Byte>(AStream) != 0; }
void WriteBooleanProc(TStream* AStream, bool AValue) { WriteLE(AStream, static_cast<Byte>(AValue ? 1 : 0)); }

Double ReadFloatFunc(TStream* AStream) {
    Byte bytes[10];
    AStream->ReadBuffer(bytes, 10);
    return Extended80ToDouble(bytes);
}

// The same ten bytes as the payload of an extended item, so ReadFloatFunc serves both this field
// and ReadItem.
void WriteFloatProc(TStream* AStream, Double AValue) {
    Byte bytes[10];
    DoubleToExtended80(AValue, bytes);
    AStream->WriteBuffer(bytes, 10);
}

Single ReadSingleFunc(TStream* AStream) { return std::bit_cast<Single>(ReadLE<Cardinal>(AStream)); }
void WriteSingleProc(TStream* AStream, Single AValue) { WriteLE(AStream, std::bit_cast<Cardinal>(AValue)); }
Currency ReadCurrencyFunc(TStream* AStream) { return Currency::FromRaw(ReadLE<Int64>(AStream)); }
// The raw 64-bit integer is stored, so no floating-point rounding touches the amount.
void WriteCurrencyProc(TStream* AStream, Currency AValue) { WriteLE(AStream, AValue.Raw()); }
Double ReadDateTimeFunc(TStream* AStream) { return ReadDouble(AStream); }
// Eight bytes, the plain double, and not the ten of WriteFloatProc; the two are not
// interchangeable in a stream.
void WriteDateTimeProc(TStream* AStream, Double AValue) { WriteDouble(AStream, AValue); }
Integer ReadIntegerFunc(TStream* AStream) { return ReadLE<Integer>(AStream); }
void WriteIntegerProc(TStream* AStream, Integer AValue) { WriteLE(AStream, AValue); }
Int64 ReadInt64Func(TStream* AStream) { return ReadLE<Int64>(AStream); }
void WriteInt64Proc(TStream* AStream, Int64 AValue) { WriteLE(AStream, AValue); }
SmallInt ReadSmallIntFunc(TStream* AStream) { return ReadLE<SmallInt>(AStream); }
void WriteSmallIntProc(TStream* AStream, SmallInt AValue) { WriteLE(AStream, AValue); }
Word ReadWordFunc(TStream* AStream) { return ReadLE<Word>(AStream); }
void WriteWordProc(TStream* AStream, Word AValue) { WriteLE(AStream, AValue); }
