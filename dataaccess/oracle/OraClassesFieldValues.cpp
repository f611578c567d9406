// TOCIRecordSet: the record store's view of Oracle field values: 16-bit null indicators, the
// validity of a 7-byte DATE, its conversion on access, and which kinds hold objects.
#include "dataaccess/oracle/OraClasses.h"

#include <cstring>

namespace {

// Month and day both 0, or an hour, minute or second byte (stored plus one) out of range.
bool OraDateValid(const Byte* Date) {
    if (Date[2] == 0 && Date[3] == 0) return false;
    return Date[4] >= 1 && Date[4] <= 24 && Date[5] >= 1 && Date[5] <= 60 && Date[6] >= 1 && Date[6] <= 60;
}

bool OraStoresDate(const TFieldDesc* Field) {
    return Field && !Field->HasParent() && Field->DataType() == dcDateTime;
}

// An invalid date read as milliseconds: one day, the store's smallest valid time stamp.
constexpr Double InvalidOraDateMSecs = 86400000.0;

}  // namespace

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
    if (type != dcFixedChar && type != dcFixedWideChar) {
        TCRRecordSet::GetFieldData(Field, FieldBuf, Dest);
        return;
    }
    if (!GetConvertEOL()) {
        std::memcpy(Dest, FieldBuf, Field->Size());
        return;
    }
    // Every lone line feed becomes CR LF; the destination holds the doubled length.
    if (type == dcFixedChar) {
        const auto* from = static_cast<const char*>(FieldBuf);
        auto* to = static_cast<char*>(Dest);
        char previous = 0;
        for (std::size_t k = 0; k < Field->Size() && from[k]; ++k) {
            if (from[k] == '\n' && previous != '\r') *to++ = '\r';
            previous = *to++ = from[k];
        }
        *to = 0;
    } else {
        const auto* from = static_cast<const char16_t*>(FieldBuf);
        auto* to = static_cast<char16_t*>(Dest);
        char16_t previous = 0;
        for (std::size_t k = 0; k < Field->Size() / 2 && from[k]; ++k) {
            if (from[k] == u'\n' && previous != u'\r') *to++ = u'\r';
            previous = *to++ = from[k];
        }
        *to = 0;
    }
}

bool TOCIRecordSet::GetNull(Word FieldNo, void* RecBuf) {
    TFieldDesc* field = CheckFieldNo(FieldNo);
    if (field->HasParent()) return TCRRecordSet::GetNull(FieldNo, RecBuf);
    bool isNull = *Indicator(RecBuf, FieldNo - 1) < 0;
    if (!isNull && field->DataType() == dcDateTime)
        isNull = !OraDateValid(static_cast<const Byte*>(RecBuf) + field->Offset());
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
    if (Value && IsBlobFieldType(field->DataType())) {
        if (auto* blob = static_cast<TBlob*>(LoadAt<Pointer>(static_cast<Byte*>(RecBuf) + field->Offset()))) blob->Clear();
    }
}

void TOCIRecordSet::GetDateFromBuf(const void* Buf, TFieldDesc* Field, void* Date, TDateFormat Format) {
    if (!OraStoresDate(Field) || (Format != dfMSecs && Format != dfDateTime)) {
        TCRRecordSet::GetDateFromBuf(Buf, Field, Date, Format);
        return;
    }
    const auto* bytes = static_cast<const Byte*>(Buf);
    const bool valid = OraDateValid(bytes);
    if (Format == dfMSecs)
        StoreAt<Double>(Date, valid ? OraDateToMSecs(bytes) : InvalidOraDateMSecs);
    else
        StoreAt<Double>(Date, valid ? Double(OraDateToDateTime(bytes)) : 0.0);
}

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
    if (!OraStoresDate(field)) {
        TCRRecordSet::GetFieldAsVariant(FieldNo, RecBuf, Value);
        return;
    }
    if (GetNull(FieldNo, RecBuf)) {
        Value = Null();
        return;
    }
    Double date = 0;
    GetDateFromBuf(static_cast<Byte*>(RecBuf) + field->Offset(), field, &date, dfDateTime);
    Value = Variant::FromDate(date);
}
