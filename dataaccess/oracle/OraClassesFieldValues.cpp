// TOCIRecordSet: the record store's view of Oracle field values: 16-bit null indicators, the
// validity of a 7-byte DATE, its conversion on access, and which kinds hold objects.
#include "dataaccess/oracle/OraClasses.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <cstring>

namespace {

// Month and day both 0, or an hour, minute or second byte (stored plus one) out of range.
bool OraDateValid(const Byte* Date) {
    // A slot filled with zeros fails at this first test and therefore reads as no date.
    if (Date[2] == 0 && Date[3] == 0) return false;
    // Midnight is stored as 1, 1, 1 and the last second of a day as 24, 60, 60, so a 0 in any of
    // the three bytes is invalid.
    return Date[4] >= 1 && Date[4] <= 24 && Date[5] >= 1 && Date[5] <= 60 && Date[6] >= 1 && Date[6] <= 60;
}

// Fields inside an object are left to the base class, and a null descriptor gives false.
bool OraStoresDate(const TFieldDesc* Field) {
    return Field && !Field->HasParent() && Field->DataType() == dcDateTime;
}

// An invalid date read as milliseconds: one day, the store's smallest valid time stamp.
constexpr Double InvalidOraDateMSecs = 86400000.0;

// The slot of these kinds holds a pointer to a TOraTimeStamp, so the test must come before a slot
// is read as one.
bool IsOraTimeStampKind(Word t) { return t == dcOraTimeStamp || t == dcOraTimeStampTZ || t == dcOraTimeStampLTZ; }
bool IsOraIntervalKind(Word t) { return t == dcOraIntervalYM || t == dcOraIntervalDS; }
// The kinds whose comparison is handled here instead of in the base class; each keeps an object of
// its own behind the slot.
bool IsOraValueObjectKind(Word t) { return IsOraTimeStampKind(t) || IsOraIntervalKind(t) || t == dcOraNumber; }
bool IsUnlistedVariantKind(Word t) { return t == dcOraBlob || t == dcOraBFile || t == dcOraCFile; }
bool IsComparedTextKind(Word t) { return t == dcAnsiString || t == dcWideString; }

// Expects zero-terminated text. Anything but dcWideString is read as ANSI, so callers check the
// type with IsComparedTextKind first.
String ComparedText(const void* Value, Word Type) {
    if (Type == dcWideString) return String(static_cast<const WideChar*>(Value));
    return AnsiToString(static_cast<const AnsiChar*>(Value));
}

[[noreturn]] void RaiseComparedTypeMismatch() { throw Exception(u"Assertion failure"); }

// The cell holds a pointer to the object, not the object. Copying the bytes means the cell need
// not be aligned for a pointer.
template <typename T>
T* ComparedObjectAt(const void* At) {
    T* object;
    std::memcpy(&object, At, sizeof object);
    return object;
}

// The value as a new object of the field's kind (released by the caller), or the object it
// already is (not to be released).
TOraTimeStamp* ComparedTimeStamp(const void* Value, Word Type, Word FieldType, TOraTimeStamp* Field, bool& Made) {
    // Cleared first, so an early return or a raise never tells the caller to release something it
    // does not own.
    Made = false;
    if (IsOraTimeStampKind(Type)) return ComparedObjectAt<TOraTimeStamp>(Value);
    if (!IsComparedTextKind(Type) && Type != dcDateTime) RaiseComparedTypeMismatch();
    auto* made = new TOraTimeStamp(FieldType);
    Made = true;
    try {
        // Precision and format come from the field before any text is set, so that the text is
        // read in the field's own format.
        made->SetPrecision(Field->Precision());
        made->SetFormat(Field->Format());
        if (Type == dcDateTime) {
            Double date;
            // A dcDateTime value arrives here as a Double, not as the seven bytes of a record
            // slot.
            std::memcpy(&date, Value, sizeof date);
            made->SetAsDateTime(date);
        } else {
            made->SetAsString(ComparedText(Value, Type));
        }
    } catch (...) {
        // The caller never receives the pointer when this fails, so the new object has to be
        // released here.
        made->Release();
        throw;
    }
    return made;
}

// Follows ComparedTimeStamp, with the same rule of ownership, but takes only intervals and text; a
// date or a number raises.
TOraInterval* ComparedInterval(const void* Value, Word Type, Word FieldType, TOraInterval* Field, bool& Made) {
    Made = false;
    if (IsOraIntervalKind(Type)) return ComparedObjectAt<TOraInterval>(Value);
    if (!IsComparedTextKind(Type)) RaiseComparedTypeMismatch();
    auto* made = new TOraInterval(FieldType);
    Made = true;
    try {
        // Both precisions are copied from the field before the text is parsed.
        made->SetLeadPrecision(Field->LeadPrecision());
        made->SetFracPrecision(Field->FracPrecision());
        made->SetAsString(ComparedText(Value, Type));
    } catch (...) {
        made->Release();
        throw;
    }
    return made;
}

// Needs no field to copy settings from. Integers, floats and text become a new number, an existing
// number object is lent out, and other types raise.
TOraNumber* ComparedNumber(const void* Value, Word Type, bool& Made) {
    Made = false;
    if (Type == dcOraNumber) return ComparedObjectAt<TOraNumber>(Value);
    auto* made = new TOraNumber();
    Made = true;
    try {
        switch (Type) {
            case dcInt32: made->SetAsInteger(*static_cast<const Integer*>(Value)); break;
            case dcInt64: made->SetAsLargeInt(*static_cast<const Int64*>(Value)); break;
            case dcFloat: made->SetAsFloat(*static_cast<const Double*>(Value)); break;
            default:
                // Raised inside the try block, so the number made above is released on the way
                // out.
                if (!IsComparedTextKind(Type)) RaiseComparedTypeMismatch();
                made->SetAsString(ComparedText(Value, Type));
        }
    } catch (...) {
        made->Release();
        throw;
    }
    return made;
}

}  // namespace

// Decides which slots hold a blob object: GetNullOf asks it before consulting the blob, and
// SetNull before clearing it.
bool TOCIRecordSet::IsBlobFieldType(Word DataType) const {
    switch (DataType) {
        case dcBlob:
        case dcMemo:
        case dcWideMemo:
        case dcOraBlob:
        case dcOraClob:
        case dcOraBFile:
        case dcOraCFile:
        case dcOraWideClob: return true;
        default: return false;
    }
}

// Kinds whose slot refers to something outside the record. Heap strings and byte references belong
// here although their inline forms do not, and the blob kinds are added through the default case.
bool TOCIRecordSet::IsComplexFieldType(Word DataType) const {
    switch (DataType) {
        case dcObject:
        case dcReference:
        case dcArray:
        case dcTable:
        case dcAnsiStringRef:
        case dcVarBytesRef:
        case dcWideStringRef:
        case dcCursor:
        case dcOraTimeStamp:
        case dcOraTimeStampTZ:
        case dcOraTimeStampLTZ:
        case dcOraIntervalYM:
        case dcOraIntervalDS:
        case dcOraNumber:
        case dcOraXML: return true;
        default: return IsBlobFieldType(DataType);
    }
}

void TOCIRecordSet::GetFieldData(TFieldDesc* Field, void* FieldBuf, void* Dest) {
    const Word type = Field->DataType();
    // Only the two fixed-character kinds are handled here, as their line ends may need converting
    // on the way out.
    if (type != dcFixedChar && type != dcFixedWideChar) {
        TCRRecordSet::GetFieldData(Field, FieldBuf, Dest);
        return;
    }
    if (!GetConvertEOL()) {
        // Without conversion the whole slot is copied, whatever follows the terminator included.
        std::memcpy(Dest, FieldBuf, Field->Size());
        return;
    }
    // Every lone line feed becomes CR LF; the destination holds the doubled length.
    if (type == dcFixedChar) {
        const auto* from = static_cast<const char*>(FieldBuf);
        auto* to = static_cast<char*>(Dest);
        char previous = 0;
        // Stops at the terminator or at the end of the slot, so text that fills the slot
        // completely needs no terminator.
        for (std::size_t k = 0; k < Field->Size() && from[k]; ++k) {
            // "a\nb" becomes "a\r\nb", while an existing "\r\n" passes unchanged because previous
            // is then '\r'.
            if (from[k] == '\n' && previous != '\r') *to++ = '\r';
            previous = *to++ = from[k];
        }
        *to = 0;
    } else {
        const auto* from = static_cast<const char16_t*>(FieldBuf);
        auto* to = static_cast<char16_t*>(Dest);
        char16_t previous = 0;
        // The size is in bytes, hence halved to count wide characters.
        for (std::size_t k = 0; k < Field->Size() / 2 && from[k]; ++k) {
            if (from[k] == u'\n' && previous != u'\r') *to++ = u'\r';
            previous = *to++ = from[k];
        }
        *to = 0;
    }
}

bool TOCIRecordSet::GetNullOf(Word FieldNo, TFieldDesc* field, void* RecBuf) {
    if (field->HasParent()) return TCRRecordSet::GetNullOf(FieldNo, field, RecBuf);
    // Field numbers start at 1 and indicators at 0; any negative indicator means null.
    bool isNull = *Indicator(RecBuf, FieldNo - 1) < 0;
    const Word type = field->DataType();
    // For objects, arrays and tables the holder has the last word if it can be read; otherwise the
    // record's indicator goes on through the steps below.
    if ((type == dcObject || type == dcArray || type == dcTable) && ReadHolderNull(field, RecBuf, isNull)) return isNull;
    // A date that cannot be valid reads as null, even though its indicator says that there is a
    // value.
    if (!isNull && type == dcDateTime)
        isNull = !OraDateValid(static_cast<const Byte*>(RecBuf) + field->Offset());
    // A blob marked null in the record is checked against the blob itself, whose answer replaces
    // the indicator's.
    if (isNull && IsBlobFieldType(field->DataType())) isNull = GetNullByBlob(FieldNo, RecBuf);
    return isNull;
}

void TOCIRecordSet::SetNull(Word FieldNo, void* RecBuf, bool Value) {
    TFieldDesc* field = CheckFieldNo(FieldNo);
    if (field->HasParent()) {
        TCRRecordSet::SetNull(FieldNo, RecBuf, Value);
        return;
    }
    *Indicator(RecBuf, FieldNo - 1) = Value ? -1 : 0;
    const Word type = field->DataType();
    const Byte* slot = static_cast<Byte*>(RecBuf) + field->Offset();
    // The blob object stays in its slot and only its content is dropped; a slot without an object
    // is skipped.
    if (Value && IsBlobFieldType(type)) {
        if (auto* blob = static_cast<TBlob*>(LoadAt<Pointer>(slot))) blob->Clear();
    }
    // The objects keep an indicator of their own, equal to the record's.
    if (IsOraTimeStampKind(type)) {
        // A slot may have no object yet, in which case the record's indicator alone carries the
        // null.
        if (auto* timeStamp = ComparedObjectAt<TOraTimeStamp>(slot)) timeStamp->SetIsNull(Value);
    } else if (IsOraIntervalKind(type)) {
        if (auto* interval = ComparedObjectAt<TOraInterval>(slot)) interval->SetIsNull(Value);
    } else if (type == dcOraNumber) {
        if (auto* number = ComparedObjectAt<TOraNumber>(slot)) number->SetIsNull(Value);
    } else {
        WriteHolderNull(field, RecBuf, Value);
    }
}

void TOCIRecordSet::GetDateFromBuf(const void* Buf, TFieldDesc* Field, void* Date, TDateFormat Format) {
    // Formats other than these two, and fields that hold no Oracle date, keep the base class's
    // conversion.
    if (!OraStoresDate(Field) || (Format != dfMSecs && Format != dfDateTime)) {
        TCRRecordSet::GetDateFromBuf(Buf, Field, Date, Format);
        return;
    }
    const auto* bytes = static_cast<const Byte*>(Buf);
    const bool valid = OraDateValid(bytes);
    // An invalid date is never decoded: it gives 86400000 in milliseconds or 0.0 as a date, fixed
    // values that the caller cannot tell from real ones without the null test.
    if (Format == dfMSecs)
        StoreAt<Double>(Date, valid ? OraDateToMSecs(bytes) : InvalidOraDateMSecs);
    else
        StoreAt<Double>(Date, valid ? Double(OraDateToDateTime(bytes)) : 0.0);
}

// The counterpart of GetDateFromBuf. It writes only the date and leaves the null indicator to the
// caller.
void TOCIRecordSet::PutDateToBuf(void* Buf, TFieldDesc* Field, const void* Date, TDateFormat Format) {
    if (!OraStoresDate(Field) || (Format != dfMSecs && Format != dfDateTime)) {
        TCRRecordSet::PutDateToBuf(Buf, Field, Date, Format);
        return;
    }
    if (Format == dfMSecs)
        MSecsToOraDate(static_cast<Byte*>(Buf), LoadAt<Double>(Date));
    else
        DateTimeToOraDate(static_cast<Byte*>(Buf), TDateTime(LoadAt<Double>(Date)));
}

void TOCIRecordSet::GetFieldAsVariant(Word FieldNo, void* RecBuf, Variant& Value) {
    TFieldDesc* field = CheckFieldNo(FieldNo);
    const Word type = field->DataType();
    const bool objectKind = IsOraValueObjectKind(type) || type == dcOraClob || type == dcOraWideClob;
    if (!field->HasParent() && objectKind) {
        const Byte* slot = static_cast<Byte*>(RecBuf) + field->Offset();
        // A slot without an object reads as null too, and testing this first keeps the branches
        // below from following a null pointer.
        if (GetNull(FieldNo, RecBuf) || !ComparedObjectAt<TSharedObject>(slot))
            Value = Null();
        else if (type == dcOraNumber)
            Value = ComparedObjectAt<TOraNumber>(slot)->AsFloat();
        else if (IsOraTimeStampKind(type))
            Value = Variant::FromDate(ComparedObjectAt<TOraTimeStamp>(slot)->AsDateTime());
        else if (IsOraIntervalKind(type))
            Value = ComparedObjectAt<TOraInterval>(slot)->AsString();
        else if (type == dcOraWideClob)
            Value = ComparedObjectAt<TBlob>(slot)->AsWideString();
        else
            Value = AnsiToString(ComparedObjectAt<TBlob>(slot)->AsAnsiString());
        return;
    }
    // Must come before the base call, so that these kinds do not reach the base class as variants.
    if (!field->HasParent() && IsUnlistedVariantKind(type)) {
        // Binary LOBs and files have no variant form: they read as unassigned, nulls as null.
        Value = GetNull(FieldNo, RecBuf) ? Null() : Unassigned();
        return;
    }
    if (!OraStoresDate(field)) {
        TCRRecordSet::GetFieldAsVariant(FieldNo, RecBuf, Value);
        return;
    }
    // Tested first because GetDateFromBuf turns an unusable date into 0.0, which would look like a
    // real one.
    if (GetNull(FieldNo, RecBuf)) {
        Value = Null();
        return;
    }
    Double date = 0;
    GetDateFromBuf(static_cast<Byte*>(RecBuf) + field->Offset(), field, &date, dfDateTime);
    Value = Variant::FromDate(date);
}

void TOCIRecordSet::PutFieldAsVariant(Word FieldNo, void* RecBuf, const Variant& Value, bool IsDatabaseValue) {
    TFieldDesc* field = CheckFieldNo(FieldNo);
    // Only a NUMBER object at the top level is written here; all other fields go to the base
    // class.
    if (field->HasParent() || field->DataType() != dcOraNumber) {
        TCRRecordSet::PutFieldAsVariant(FieldNo, RecBuf, Value, IsDatabaseValue);
        return;
    }
    if (VarIsNullOrEmpty(Value)) {
        // Marks both the record and the number object as null; the object itself stays in its
        // slot.
        SetNull(FieldNo, RecBuf, true);
        return;
    }
    // The object must already be in the slot: it receives the new value and is not created here.
    auto* number = ComparedObjectAt<TOraNumber>(static_cast<Byte*>(RecBuf) + field->Offset());
    if (!number) throw Exception(u"Assertion failure");
    switch (Value.VType()) {
        // Whole numbers are set directly, while fractions, currency and text take the route
        // through a string.
        case varSmallint:
        case varInteger:
        case varByte: number->SetAsInteger(Value.AsInteger()); break;
        case varSingle:
        case varDouble:
        case varCurrency:
        case varOleStr:
        case varString:
        case varUString: number->SetAsString(Value.AsString()); break;
        default: throw EConvertError(u"Cannot convert type");
    }
    // Cleared last, so a value that fails to convert leaves the null state untouched.
    SetNull(FieldNo, RecBuf, false);
}

Integer TOCIRecordSet::CompareFields(void* RecBuf1, void* RecBuf2, TFieldDesc* Field, TCompareOptions Options) {
    if (Field->HasParent() || !IsOraValueObjectKind(Field->DataType()))
        return TCRRecordSet::CompareFields(RecBuf1, RecBuf2, Field, Options);
    const bool null1 = GetNull(Field->FieldNo(), RecBuf1);
    const bool null2 = GetNull(Field->FieldNo(), RecBuf2);
    // Two nulls are equal, and a null sorts before any value.
    if (null1 || null2) return null1 == null2 ? 0 : (null1 ? -1 : 1);
    // The first record's slot serves as the value. Its type is the field's own, so its object is
    // used as it stands and nothing is allocated.
    return CompareFieldValue(static_cast<Byte*>(RecBuf1) + Field->Offset(), Field->DataType(), Field, RecBuf2,
                             Options);
}

Integer TOCIRecordSet::CompareFieldValue(const void* ValuePtr, Word ValueType, TFieldDesc* Field, void* RecBuf,
                                         TCompareOptions Options) {
    const Word type = Field->DataType();
    if (Field->HasParent() || !IsOraValueObjectKind(type))
        return TCRRecordSet::CompareFieldValue(ValuePtr, ValueType, Field, RecBuf, Options);
    // Any value sorts after a null field, as the store has it.
    if (GetNull(Field->FieldNo(), RecBuf)) return 1;
    // Below this point the field is known not to be null, so its object can be compared.
    const Byte* slot = static_cast<const Byte*>(RecBuf) + Field->Offset();
    bool made = false;
    if (IsOraTimeStampKind(type)) {
        auto* field = ComparedObjectAt<TOraTimeStamp>(slot);
        TOraTimeStamp* value = ComparedTimeStamp(ValuePtr, ValueType, type, field, made);
        // Releases the value even when Compare throws, but only if it was made for this call; a
        // borrowed object belongs to its record.
        auto release = Finally([&] {
            if (made) value->Release();
        });
        // The sign tells how the value stands to the field, not the reverse;
        // CompareFieldWithVariant relies on this.
        return value->Compare(field);
    }
    if (IsOraIntervalKind(type)) {
        auto* field = ComparedObjectAt<TOraInterval>(slot);
        TOraInterval* value = ComparedInterval(ValuePtr, ValueType, type, field, made);
        auto release = Finally([&] {
            if (made) value->Release();
        });
        return value->Compare(field);
    }
    // Time stamps and intervals have returned above, so only dcOraNumber is left.
    auto* field = ComparedObjectAt<TOraNumber>(slot);
    TOraNumber* value = ComparedNumber(ValuePtr, ValueType, made);
    auto release = Finally([&] {
        if (made) value->Release();
    });
    return value->Compare(field);
}

// A false result means that the comparison was not made here and that Order is unchanged.
bool TOCIRecordSet::CompareFieldWithVariant(TFieldDesc* Field, void* RecBuf, const Variant& Value, Integer& Order) {
    const Word type = Field->DataType();
    if (Field->HasParent() || !IsOraValueObjectKind(type)) return false;
    // CompareFieldValue gives the order of the value against the field.
    auto compare = [&](const void* ValuePtr, Word ValueType) {
        // The sign is turned to give the field against the value: with 5 in the field and 7 as the
        // value, 1 becomes -1. A null field also gives -1, so it sorts first.
        Order = -CompareFieldValue(ValuePtr, ValueType, Field, RecBuf, TCompareOptions());
        return true;
    };
    // A number is accepted as a date as well, and both reach ComparedTimeStamp as a Double.
    if (IsOraTimeStampKind(type) && (Value.VType() == varDate || VarIsNumeric(Value))) {
        const Double date = Value.AsDouble();
        return compare(&date, dcDateTime);
    }
    if (type == dcOraNumber) {
        switch (Value.VType()) {
            case varSmallint:
            case varInteger:
            case varByte:
            case varShortInt:
            case varWord:
            case varLongWord:
            case varInt64: {
                // All the listed integer kinds are widened to Int64, so ComparedNumber needs just
                // one case for them.
                const Int64 number = Value.AsInt64();
                return compare(&number, dcInt64);
            }
            case varSingle:
            case varDouble:
            case varCurrency: {
                const Double number = Value.AsDouble();
                return compare(&number, dcFloat);
            }
            // Other kinds are not refused yet, as text is still tried below.
            default: break;
        }
    }
    // Text can be compared with every kind handled here, and for intervals it is the only accepted
    // form.
    if (!VarIsStr(Value)) return false;
    // Kept in a local so that the pointer passed on stays valid until the comparison is done.
    const String text = Value.AsString();
    return compare(text.c_str(), dcWideString);
}
