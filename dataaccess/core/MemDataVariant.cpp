// TData: fields as variants, and blob-type fields read and written piecewise.
#include "dataaccess/core/MemData.h"
#include "dataaccess/core/MemDataInternal.h"
#include "dataaccess/core/MemUtils.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using MemDataInternal::Load;
using MemDataInternal::Store;
using MemDataInternal::WideZLen;
using MemDataInternal::RoundToScale;
using MemDataInternal::CannotConvert;

[[noreturn]] void RangeCheckError() { throw ERangeError(u"Range check error"); }

// The variant's value as the narrow integer T a field stores. A number T cannot hold is refused
// with the range-check error, never cut to its low bits; nothing has been stored yet, so the
// field keeps its previous value.
template <typename T>
T NarrowInteger(const Variant& value) {
    // T has to be narrower than Int64 so that both of its limits fit in Int64 and the comparison
    // below stays exact, also for an unsigned T such as Cardinal.
    static_assert(std::numeric_limits<T>::is_integer && sizeof(T) < sizeof(Int64));
    Int64 v;
    try {
        // An unsigned 64-bit value may lie above the Int64 maximum, so it is tested against T's
        // maximum while still unsigned. After that the cast to Int64 loses nothing.
        if (VarType(value) == varUInt64) {
            const UInt64 u = value.AsUInt64();
            if (u > static_cast<UInt64>(std::numeric_limits<T>::max())) RangeCheckError();
            v = static_cast<Int64>(u);
        } else {
            v = value.AsInt64();
        }
    } catch (const EVariantOverflowError&) {
        // Beyond even 64 bits (a huge floating value): out of range of the field all the same.
        RangeCheckError();
    }
    // With T = ShortInt, 200 is above 127 and is refused. With T = Word, -1 is below 0 and is
    // refused instead of turning into 65535.
    if (v < static_cast<Int64>(std::numeric_limits<T>::min()) || v > static_cast<Int64>(std::numeric_limits<T>::max()))
        RangeCheckError();
    return static_cast<T>(v);
}

// varBoolean is not in the list, so a Boolean variant counts as no number and the integer fields
// that ask this function refuse it.
bool IsIntegerVarType(TVarType t) {
    switch (t) {
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
        case varUInt64:
            return true;
        default:
            return false;
    }
}

bool IsStringVarType(TVarType t) { return t == varString || t == varUString || t == varOleStr; }

bool IsByteArray(const Variant& v) { return VarIsArray(v) && VarArrayElementType(v) == varByte; }

// Stops with the assertion for anything but a byte array, which lets the binary cases of
// PutFieldAsVariant go straight on to their length checks.
TBytes ByteArray(const Variant& v) {
    Assert(IsByteArray(v), u"Invalid VType");
    return VarArrayToBytes(v);
}

TBytes BytesOf(const Byte* p, std::size_t n) { return TBytes(p, p + n); }

// len counts characters, not bytes. The bytes are copied with memcpy because s may point at an odd
// address inside a record, where reading 16-bit units directly would be unaligned.
WideString WideOf(const Byte* s, Integer len) {
    WideString w(static_cast<std::size_t>(len), u'\0');
    std::memcpy(w.data(), s, static_cast<std::size_t>(len) * 2);
    return w;
}

}  // namespace

// Callers rely on this not returning: in the dcInt32 and dcFloat branches of PutFieldAsVariant the
// local v would otherwise be stored without a value.
void MemDataInternal::CannotConvert() { throw EConvertError(u"Cannot convert type"); }

// Settles null first, then finds the address of the stored bytes and decodes them by field type.
// Blank fields give Null; the empty Unassigned variant is only a starting value.
void TData::GetFieldAsVariant(Word fieldNo, void* recBuf, Variant& value) {
    TFieldDesc* field = CheckFieldNo(fieldNo);
    const Word type = field->DataType();
    // Reads that are not stored inline need no buffer.
    const bool inlineValue = !(type == dcBlob || type == dcMemo || type == dcWideMemo || type == dcVariant ||
                               IsHeapFieldType(type));
    bool isBlank = false;
    std::vector<Byte> buf;
    // A field with a parent has no bytes of its own to point at here, so GetField writes its value
    // into buf and reports blankness in the same call. Other fields are read in place and only
    // need the null flag.
    if (inlineValue && field->HasParent()) {
        // At least 10 zeroed bytes: 8 so that an Int64 or Double load stays inside the buffer even
        // for a smaller Size, and 2 more behind the value. A Size of 20 gives 22 bytes.
        buf.assign(static_cast<std::size_t>(std::max<Cardinal>(field->Size(), 8)) + 2, 0);
        GetField(fieldNo, recBuf, buf.data(), isBlank);
    } else {
        isBlank = GetNull(fieldNo, recBuf);
    }
    if (isBlank) {
        value = Null();
        return;
    }
    // The caller's old value is dropped before decoding, so an exception further down leaves
    // Unassigned and not a stale value that looks like a result.
    value = Unassigned();
    const Byte* at = field->HasParent() ? buf.data() : FieldPtr(recBuf, field);
    switch (type) {
        case dcAnsiString:
        case dcGuid: {
            // Text that fills the whole field may have no terminator within Length, so the scan is
            // bounded and does not run into the next field.
            AnsiString text(reinterpret_cast<const AnsiChar*>(at),
                            strnlen(reinterpret_cast<const AnsiChar*>(at), field->Length()));
            // Fixed and variable-length fields have separate trim switches. A dcGuid value shares
            // this case but is not trimmed.
            if (type == dcAnsiString && (field->Fixed() ? FTrimFixedChar : FTrimVarChar)) text = TrimRight(text);
            value = text;
            break;
        }
        case dcInt8:
            // The 2-byte form is cut to its low byte and read as signed, so a stored 255 comes
            // back as -1.
            value = field->Size() == 1 ? static_cast<signed char>(Load<ShortInt>(at))
                                       : static_cast<signed char>(Load<SmallInt>(at));
            break;
        case dcInt16:
            value = static_cast<short>(Load<SmallInt>(at));
            break;
        case dcInt32:
            value = static_cast<int>(Load<Integer>(at));
            break;
        case dcFloat:
        case dcCurrency:
            // Both types are kept as a Double in the record. An exact scaled integer is used only
            // by dcBCD below.
            value = Load<Double>(at);
            break;
        case dcDate:
        case dcTime:
        case dcDateTime:
            // The stored Double goes through FromDate so that the variant is typed as a date; a
            // plain assignment would yield an ordinary floating-point number.
            value = Variant::FromDate(Load<Double>(at));
            break;
        case dcUInt16:
            value = static_cast<unsigned short>(Load<Word>(at));
            break;
        case dcBoolean:
            value = Load<Word>(at) != 0;
            break;
        case dcInt64:
            value = static_cast<long long>(Load<Int64>(at));
            break;
        case dcMemo:
        case dcWideMemo: {
            // GetObject fails on a nil pointer, so a memo field that is not null must already have
            // its blob object attached.
            auto* blob = static_cast<TBlob*>(GetObject(fieldNo, recBuf));
            if (type == dcMemo)
                value = blob->AsAnsiString();
            else
                value = blob->AsWideString();
            break;
        }
        case dcVariant: {
            // Unlike a memo, a variant field may have no holder object yet. It then reads as an
            // empty variant.
            auto* holder = static_cast<TVariantObject*>(Load<Pointer>(at));
            value = holder ? holder->FValue : Variant();
            break;
        }
        case dcAnsiStringRef: {
            auto* text = static_cast<const AnsiChar*>(Load<Pointer>(at));
            // The pointer leads to a buffer in the string heap. The scan stops at the terminator
            // or at the buffer's size, and a nil pointer reads as empty text.
            value = text ? AnsiString(text, strnlen(text, TStringHeap::BufSize(text))) : AnsiString();
            break;
        }
        case dcWideStringRef: {
            auto* text = static_cast<const Byte*>(Load<Pointer>(at));
            // BufSize is in bytes and WideZLen takes characters, hence the division by 2.
            value = text ? WideOf(text, WideZLen(text, TStringHeap::BufSize(text) / 2)) : WideString();
            break;
        }
        case dcBytes:
            // All Length bytes are returned, zeros included, because a fixed binary field records
            // no shorter length.
            value = VarArrayFromBytes(BytesOf(at, field->Length()));
            break;
        case dcVarBytes: {
            // The first two bytes hold the data length. It is capped at the field's length, so a
            // prefix of 300 in a field of 100 yields 100 bytes; the data itself starts at offset
            // 2.
            const Word count = std::min<Word>(Load<Word>(at), field->Length());
            value = VarArrayFromBytes(BytesOf(at + 2, count));
            break;
        }
        case dcVarBytesRef: {
            auto* b = static_cast<const Byte*>(Load<Pointer>(at));
            // The heap buffer has the same layout as the inline form, a 2-byte count followed by
            // the data, but here the count is taken as it stands.
            value = VarArrayFromBytes(b ? BytesOf(b + 2, Load<Word>(b)) : TBytes());
            break;
        }
        case dcUInt32:
            value = static_cast<unsigned int>(Load<Cardinal>(at));
            break;
        case dcWideString: {
            WideString text = WideOf(at, WideZLen(at, field->Length()));
            if (field->Fixed() ? FTrimFixedChar : FTrimVarChar) text = TrimRight(text);
            value = text;
            break;
        }
        case dcBCD:
            // The raw 64-bit integer is handed over directly, so the value does not pass through a
            // Double and cannot pick up rounding.
            value = Currency::FromRaw(Load<Int64>(at));
            break;
        case dcFMTBCD:
            value = VarFMTBcdCreate(Load<TBcd>(at));
            break;
        case dcSQLTimeStamp:
            value = VarSQLTimeStampCreate(Load<TSQLTimeStamp>(at));
            break;
        default:
            throw EConvertError(u"Cannot convert type " + IntToStr(Integer(type)));
    }
}

// Converts the variant to the field's storage form, stores it, and clears the null flag as the
// last step. isDatabaseValue only switches off the rounding to the field's scale in the dcFloat
// and dcCurrency cases.
void TData::PutFieldAsVariant(Word fieldNo, void* recBuf, const Variant& value, bool isDatabaseValue) {
    TFieldDesc* field = CheckFieldNo(fieldNo);
    // Null and Unassigned both make the field null. This comes before the assertion on attribute
    // fields, so those reach SetNull as well.
    if (VarIsNull(value) || VarIsEmpty(value)) {
        SetNull(fieldNo, recBuf, true);
        return;
    }
    Assert(!field->HasParent(), [&] { return u"Cannot put a variant into the attribute field " + field->Name(); });
    const Word type = field->DataType();
    const TVarType vt = VarType(value);
    Byte* at = FieldPtr(recBuf, field);

    // Every value is converted before anything is stored, so a failing conversion leaves the
    // record buffer as it was.
    switch (type) {
        case dcAnsiString:
        case dcGuid: {
            AnsiString text = value.AsAnsiString();
            // One byte of Size is kept for the terminator: with a Size of 11, at most 10
            // characters are stored and longer text is cut without an error.
            const std::size_t bound = field->Size() > 0 ? field->Size() - 1 : 0;
            if (text.size() > bound) text.resize(bound);
            // The terminator is copied too. Bytes of an older, longer value may remain after it,
            // but the reader stops at the terminator.
            std::memcpy(at, text.c_str(), text.size() + 1);
            break;
        }
        case dcInt8: {
            // Whatever its size, the field holds a signed 8-bit value: the 2-byte form is read
            // back from its low byte.
            const ShortInt v = NarrowInteger<ShortInt>(value);
            Assert(field->Size() == 1 || field->Size() == 2,
                   Format(u"Invalid size %d of Int8 field %s", {Integer(field->Size()), field->Name()}));
            if (field->Size() == 1)
                Store<ShortInt>(at, v);
            else
                Store<SmallInt>(at, v);
            break;
        }
        case dcInt16:
            // The 16-bit fields take integer variants only. The dcInt32 case below also accepts
            // floating-point, currency and text values.
            if (!IsIntegerVarType(vt)) CannotConvert();
            Store<SmallInt>(at, NarrowInteger<SmallInt>(value));
            break;
        case dcUInt16:
            if (!IsIntegerVarType(vt)) CannotConvert();
            Store<Word>(at, NarrowInteger<Word>(value));
            break;
        case dcInt32: {
            Integer v;
            if (IsIntegerVarType(vt) || vt == varSingle || vt == varDouble || vt == varCurrency)
                v = NarrowInteger<Integer>(value);
            else if (IsStringVarType(vt))
                v = StrToInt(value.AsString());
            else
                CannotConvert();
            Store<Integer>(at, v);
            break;
        }
        case dcFloat:
        case dcCurrency: {
            Double v;
            if (IsIntegerVarType(vt)) {
                // An integer is stored without scale rounding. Floating-point, currency and text
                // input is rounded to the field's Scale unless it comes as a database value.
                v = value.AsDouble();
            } else if (vt == varSingle || vt == varDouble || vt == varCurrency) {
                v = value.AsDouble();
                if (!isDatabaseValue) v = RoundToScale(v, field->Scale());
            } else if (IsStringVarType(vt)) {
                v = static_cast<Double>(StrToFloat(value.AsString()));
                if (!isDatabaseValue) v = RoundToScale(v, field->Scale());
            } else {
                CannotConvert();
            }
            Store<Double>(at, v);
            break;
        }
        case dcDate:
        case dcTime:
        case dcDateTime: {
            const Double d = VarToDateTime(value);
            PutDateToBuf(at, field, &d, dfDateTime);
            break;
        }
        case dcBoolean:
            // Nothing is coerced here: an integer 1 or the text "True" is refused.
            if (vt != varBoolean) CannotConvert();
            Store<Word>(at, value.AsBoolean() ? 1 : 0);
            break;
        case dcInt64:
            if (vt != varInt64) CannotConvert();
            Store<Int64>(at, value.AsInt64());
            break;
        case dcBlob:
        case dcMemo: {
            const AnsiString text = value.AsAnsiString();
            // The text is converted before the blob is looked up, so a value with no text form
            // leaves the blob untouched.
            static_cast<TBlob*>(GetObject(fieldNo, recBuf))->SetAsAnsiString(text);
            break;
        }
        case dcWideMemo: {
            const WideString text = value.AsString();
            static_cast<TBlob*>(GetObject(fieldNo, recBuf))->SetAsWideString(text);
            break;
        }
        case dcVariant: {
            auto* holder = static_cast<TVariantObject*>(Load<Pointer>(at));
            // The holder is created on the first write and its pointer stays in the record; later
            // writes reuse it and replace only the value inside.
            if (!holder) {
                holder = new TVariantObject;
                Store<Pointer>(at, holder);
            }
            holder->FValue = value;
            break;
        }
        case dcAnsiStringRef: {
            AnsiString text = value.AsAnsiString();
            // Bounded by the field's length, as every reader of it is.
            if (text.size() > field->Length()) text.resize(field->Length());
            // The new copy is allocated before the old buffer is released. If the allocation
            // throws, the record still points at its previous text and not at freed memory.
            Pointer copy = FStringHeap->AllocStr(text.c_str(), false, static_cast<Integer>(text.size()));
            FStringHeap->DisposeBuf(Load<Pointer>(at));
            Store<Pointer>(at, copy);
            break;
        }
        case dcWideStringRef: {
            WideString text = value.AsString();
            if (text.size() > field->Length()) text.resize(field->Length());
            // The size is in bytes with room for the 2-byte terminator, so 5 characters need 12
            // bytes. The old buffer is again released only after the copy is complete.
            Pointer copy = FStringHeap->NewBuf(static_cast<Integer>(text.size()) * 2 + 2);
            std::memcpy(copy, text.c_str(), text.size() * 2 + 2);
            FStringHeap->DisposeBuf(Load<Pointer>(at));
            Store<Pointer>(at, copy);
            break;
        }
        case dcBytes: {
            const TBytes bytes = ByteArray(value);
            // The length has to match exactly: a shorter array is refused, not padded, because the
            // reader returns the full Length.
            Assert(bytes.size() == field->Length(), u"Invalid data size");
            std::memcpy(at, bytes.data(), bytes.size());
            break;
        }
        case dcVarBytes: {
            const TBytes bytes = ByteArray(value);
            // Shorter data is fine here since its length is stored with it: 3 bytes occupy 5, with
            // the count in the first 2.
            Assert(bytes.size() <= field->Length(), u"Invalid data size");
            Store<Word>(at, static_cast<Word>(bytes.size()));
            std::memcpy(at + 2, bytes.data(), bytes.size());
            break;
        }
        case dcVarBytesRef: {
            const TBytes bytes = ByteArray(value);
            // The count is stored as a Word, so 65535 bytes is the most it can describe.
            Assert(bytes.size() <= 0xFFFF, u"Invalid data size");
            Byte* copy = static_cast<Byte*>(FStringHeap->NewBuf(static_cast<Integer>(bytes.size()) + 2));
            Store<Word>(copy, static_cast<Word>(bytes.size()));
            std::memcpy(copy + 2, bytes.data(), bytes.size());
            FStringHeap->DisposeBuf(Load<Pointer>(at));
            Store<Pointer>(at, copy);
            break;
        }
        case dcUInt32:
            if (vt != varLongWord) CannotConvert();
            Store<Cardinal>(at, NarrowInteger<Cardinal>(value));
            break;
        case dcWideString: {
            WideString text = value.AsString();
            // Size is in bytes and a character takes 2, one of them being the terminator: a Size
            // of 22 leaves room for 10 characters.
            const std::size_t bound = field->Size() / 2 > 0 ? field->Size() / 2 - 1 : 0;
            if (text.size() > bound) text.resize(bound);
            std::memcpy(at, text.c_str(), text.size() * 2 + 2);
            break;
        }
        case dcBCD:
            Store<Int64>(at, value.AsCurrency().Raw());
            break;
        case dcFMTBCD: {
            // Values of any other type go through their text form, which spares decimal digits a
            // detour through a Double.
            const TBcd bcd = VarIsFMTBcd(value) ? VarToBcd(value) : StrToBcd(VarToStr(value));
            Store<TBcd>(at, bcd);
            break;
        }
        case dcSQLTimeStamp:
            Store<TSQLTimeStamp>(at, VarToSQLTimeStamp(value));
            break;
        default:
            CannotConvert();
    }
    // Reached only when the value has been stored. A conversion that throws skips it, so a null
    // field stays null.
    SetNull(fieldNo, recBuf, false);
}

// --- Blob access ------------------------------------------------------------------------------------

TSharedObject* TData::GetObject(Word fieldNo, void* recBuf) {
    TFieldDesc* field = CheckFieldNo(fieldNo);
    // Callers cast the result to TBlob, so a field type that does not hold a blob must not get
    // past this check.
    if (!IsBlobFieldType(field->DataType())) throw Exception(u"Field is not BLOB");
    auto* obj = static_cast<TSharedObject*>(Load<Pointer>(FieldPtr(recBuf, field)));
    Assert(obj != nullptr, [&] { return u"Object for field " + field->Name() + u"(" + IntToStr(Integer(fieldNo)) + u") = nil"; });
    return obj;
}

// Only the pointer in the record is replaced. The object that was there is not released, and the
// null flag is not changed; both are left to the caller.
void TData::SetObject(Word fieldNo, void* recBuf, TSharedObject* obj) {
    TFieldDesc* field = CheckFieldNo(fieldNo);
    if (!IsBlobFieldType(field->DataType())) throw Exception(u"Field is not BLOB");
    Store<Pointer>(FieldPtr(recBuf, field), obj);
}

// Covers complex field types whose record slot points to an object, not into the string heap, and
// that belong to no parent. A nil pointer is returned as it is, whereas GetObject raises on it.
TSharedObject* TData::GetSharedObject(Word fieldNo, void* recBuf) {
    TFieldDesc* field = CheckFieldNo(fieldNo);
    if (field->HasParent() || !IsComplexFieldType(field->DataType()) || IsHeapFieldType(field->DataType()))
        throw Exception(u"Field is not an object");
    return static_cast<TSharedObject*>(Load<Pointer>(FieldPtr(recBuf, field)));
}

void TData::SetSharedObject(Word fieldNo, void* recBuf, TSharedObject* obj) {
    TFieldDesc* field = CheckFieldNo(fieldNo);
    if (field->HasParent() || !IsComplexFieldType(field->DataType()) || IsHeapFieldType(field->DataType()))
        throw Exception(u"Field is not an object");
    Store<Pointer>(FieldPtr(recBuf, field), obj);
}

TBlob* TData::FieldBlob(Word fieldNo, void* recBuf) { return static_cast<TBlob*>(GetObject(fieldNo, recBuf)); }

namespace {

// Points a blob at its rollback copy while a call runs.
struct TRollbackView {
    TBlob* blob;
    bool on;
    TRollbackView(TBlob* b, bool fromRollback) : blob(b), on(fromRollback) {
        if (on) blob->SetUseRollback(true);
    }
    // Runs on exceptions too, so a failed read does not leave the blob on its rollback copy. It
    // switches to false and not back to an earlier state, so views of one blob must not be nested.
    ~TRollbackView() {
        if (on) blob->SetUseRollback(false);
    }
};

}  // namespace

Cardinal TData::ReadBlob(Word fieldNo, void* recBuf, Cardinal position, Cardinal count, void* dest,
                         bool fromRollback, bool trueUnicode) {
    TBlob* blob = FieldBlob(fieldNo, recBuf);
    TRollbackView view(blob, fromRollback);
    // Without translation, position and count go to the blob unchanged, and so does its result.
    if (trueUnicode || !blob->IsUnicode()) return blob->Read(position, count, dest);
    // The 8-bit view of UTF-16 content: positions and counts are in 8-bit characters.
    const Cardinal ansiSize = blob->GetSizeAnsi();
    if (position >= ansiSize) return 0;
    const Cardinal bytePos = blob->TranslatePosition(position);
    const Cardinal byteSize = blob->Size();
    Cardinal want = byteSize - bytePos;
    // Two bytes are read per requested character, so a count of 10 reads 20 bytes; a count of 0
    // means up to the end. The product is formed in 64 bits because doubling a large count would
    // wrap in 32.
    if (count != 0 && static_cast<UInt64>(count) * 2 < want) want = count * 2;
    WideString w(want / 2, u'\0');
    // Only whole UTF-16 units are read: with 7 bytes left, 6 are asked for, which is exactly what
    // w holds.
    const Cardinal got = blob->Read(bytePos, want & ~1u, w.data());
    w.resize(got / 2);
    AnsiString text = StringToAnsi(w);
    // In a multibyte code page one UTF-16 unit can become several 8-bit characters, so the
    // converted text is cut to the request before it is copied. For a count of 0, dest needs room
    // for everything from position on.
    const Cardinal limit = count == 0 ? ansiSize - position : std::min(count, ansiSize - position);
    if (text.size() > limit) text.resize(limit);
    std::memcpy(dest, text.data(), text.size());
    return static_cast<Cardinal>(text.size());
}

void TData::WriteBlob(Word fieldNo, void* recBuf, Cardinal position, Cardinal count, const void* source,
                      bool trueUnicode) {
    TBlob* blob = FieldBlob(fieldNo, recBuf);
    // Has to come before the write, while the blob still holds the content a rollback would return
    // to.
    blob->EnableRollback();
    if (trueUnicode || !blob->IsUnicode()) {
        blob->Write(position, count, source);
    } else {
        // The source is measured by count and needs no terminator.
        const WideString w = AnsiToString(std::string_view(static_cast<const AnsiChar*>(source), count));
        const Cardinal ansiSize = blob->GetSizeAnsi();
        Cardinal bytePos;
        // Past the end, each missing 8-bit character counts as one UTF-16 unit: with 10 characters
        // in 20 bytes, position 12 becomes byte 24. Exactly at the end, the blob's size is used
        // directly.
        if (position > ansiSize)
            bytePos = blob->Size() + (position - ansiSize) * 2;
        else
            bytePos = position == ansiSize ? blob->Size() : blob->TranslatePosition(position);
        blob->Write(bytePos, static_cast<Cardinal>(w.size() * 2), w.data());
    }
    SetNull(fieldNo, recBuf, false);
}

void TData::TruncateBlob(Word fieldNo, void* recBuf, Cardinal size, bool trueUnicode) {
    TBlob* blob = FieldBlob(fieldNo, recBuf);
    blob->EnableRollback();
    // In the 8-bit view, a size at or past the end maps to the present byte size, so the content
    // is not shortened.
    if (trueUnicode || !blob->IsUnicode())
        blob->Truncate(size);
    else
        blob->Truncate(size >= blob->GetSizeAnsi() ? blob->Size() : blob->TranslatePosition(size));
    // A blob cut to nothing becomes null. For other sizes the flag stays as it was.
    if (size == 0) SetNull(fieldNo, recBuf, true);
}

Cardinal TData::GetBlobSize(Word fieldNo, void* recBuf, bool fromRollback, bool trueUnicode) {
    // Answering null first means that the blob object is not needed, so a null field without one
    // gives 0 and not GetObject's assertion.
    if (GetNull(fieldNo, recBuf)) return 0;
    TBlob* blob = FieldBlob(fieldNo, recBuf);
    TRollbackView view(blob, fromRollback);
    if (trueUnicode || !blob->IsUnicode()) return blob->Size();
    return blob->GetSizeAnsi();
}

void TData::SetBlobSize(Word fieldNo, void* recBuf, Cardinal newSize, bool fromRollback, bool trueUnicode) {
    TBlob* blob = FieldBlob(fieldNo, recBuf);
    TRollbackView view(blob, fromRollback);
    if (trueUnicode || !blob->IsUnicode()) {
        blob->SetSize(newSize);
    } else {
        const Cardinal ansiSize = blob->GetSizeAnsi();
        // Growth adds two bytes per extra character: from 10 characters in 20 bytes to 13 gives 26
        // bytes. Otherwise the new size is translated into a byte offset and the blob is cut
        // there.
        if (newSize > ansiSize)
            blob->SetSize(blob->Size() + (newSize - ansiSize) * 2);
        else
            blob->Truncate(blob->TranslatePosition(newSize));
    }
    // The field counts as not null even after a size of 0, unlike in TruncateBlob.
    SetNull(fieldNo, recBuf, false);
}
