// The grid's typed interchange format: integers, floats, texts, bytes and nulls travel as
// such between grids, not as display texts.
#include "grid/DBGridEhImpExp.h"

#include "platform/rtl/CodePage.h"

#include <cstring>

namespace {

// Each value in the stream starts with one of these tag bytes. The writer and both reading passes
// share the numbers, so changing one makes streams that are already written unreadable.
enum : Byte {
    VCLDBIFEnd = 0x00,
    VCLDBIFNoValue = 0x01,
    VCLDBIFNull = 0x02,
    VCLDBIFInteger = 0x03,
    VCLDBIFFloat = 0x04,
    VCLDBIFAnsiText = 0x05,
    VCLDBIFBytes = 0x06,
    VCLDBIFWideText = 0x07,
};

// There is no terminating zero, so sizeof is exactly the 7 bytes that are written and compared.
constexpr char VCLDBIFSignature[7] = {'V', 'C', 'L', 'D', 'B', 'I', 'F'};

[[noreturn]] void RaiseVCLDBIFFormatError() {
    throw EDBGridEhImportFormatError(u"TDBGridEhImportAsVCLDBIF.ReadPrefix: Invalid VCLDBIF format");
}

// This picks the stored form from the field type. ftLargeint and ftLongWord travel as text because
// their range exceeds the signed 32 bits of the integer form, while dates and times share the
// 8-byte float form with the currency and BCD types. A type not listed yields VCLDBIFNoValue.
Byte VCLDBIFTypeOf(TFieldType Type) {
    switch (Type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftShortint: case ftByte:
        return VCLDBIFInteger;
    case ftFloat: case ftCurrency: case ftBCD: case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
    case ftFMTBcd:
        return VCLDBIFFloat;
    case ftString: case ftBoolean: case ftMemo: case ftFixedChar: case ftLargeint: case ftOraClob: case ftGuid:
    case ftOraTimeStamp: case ftOraInterval: case ftLongWord: case ftExtended:
        return VCLDBIFAnsiText;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftFmtMemo: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftOraBlob:
        return VCLDBIFBytes;
    case ftWideString: case ftFixedWideChar: case ftWideMemo:
        return VCLDBIFWideText;
    default:
        return VCLDBIFNoValue;
    }
}

// A field's text, read once from the record: false when it is null. The plain text classes
// decode their stored text as AsString does; any other class goes through IsNull and AsString.
bool FieldTextEh(TField* Field, String& Text) {
    // The class is compared for an exact match, so a descendant of TStringField, which may
    // override how its text is produced, takes the general path at the end.
    const TClass cls = Field->ClassType();
    if (cls == TStringField::StaticClass()) {
        AnsiString stored;
        if (!static_cast<TStringField*>(Field)->GetValue(stored)) return false;
        AnsiToString(Text, stored);
        return true;
    }
    if (cls == TWideStringField::StaticClass()) return static_cast<TWideStringField*>(Field)->GetValue(Text);
    if (Field->IsNull()) return false;
    Text = Field->AsString();
    return true;
}

}  // namespace

// --- writer ----------------------------------------------------------------------------------

void TDBGridEhExportAsVCLDBIF::WriteType(Byte Type) { PutBytes(&Type, 1); }

void TDBGridEhExportAsVCLDBIF::WriteLengthAndBytes(Byte Type, const void* Data, std::size_t Count) {
    WriteType(Type);
    const uint32_t length = static_cast<uint32_t>(Count);
    // The length goes out as four bytes, lowest first, so the layout does not depend on the host:
    // 300 (0x12C) becomes 2C 01 00 00. ReadLength reassembles it in the same order.
    const Byte bytes[4] = {static_cast<Byte>(length), static_cast<Byte>(length >> 8),
                           static_cast<Byte>(length >> 16), static_cast<Byte>(length >> 24)};
    PutBytes(bytes, 4);
    PutBytes(Data, Count);
}

// The header is 7 signature bytes, a version byte and a 4-byte column count, 12 in all, followed
// by two bytes per column. With three columns the first value's tag is therefore at offset 18.
void TDBGridEhExportAsVCLDBIF::WritePrefix() {
    PutBytes(VCLDBIFSignature, sizeof VCLDBIFSignature);
    const Byte version = 1;
    PutBytes(&version, 1);
    const uint32_t count = static_cast<uint32_t>(ExpCols()->Count());
    const Byte bytes[4] = {static_cast<Byte>(count), static_cast<Byte>(count >> 8), static_cast<Byte>(count >> 16),
                           static_cast<Byte>(count >> 24)};
    PutBytes(bytes, 4);
    for (Integer i = 0; i < ExpCols()->Count(); ++i) {
        // The second byte is the terminating zero of an empty column name. ReadPrefix reads names
        // up to that zero, so streams written here leave its UseFieldNames false.
        const Byte entry[2] = {static_cast<Byte>(ExpCols()->Items(i)->Visible() ? 1 : 0), 0};
        PutBytes(entry, 2);
    }
}

// The end tag is required: CheckValues walks the values until it meets this tag and raises a
// format error if the data runs out first.
void TDBGridEhExportAsVCLDBIF::WriteSuffix() { WriteType(VCLDBIFEnd); }

// The interchange format carries the field's value, never the text shown.
bool TDBGridEhExportAsVCLDBIF::DataCellUsesText(TColumnEh* /*Column*/) { return false; }

void TDBGridEhExportAsVCLDBIF::WriteDataCell(TColumnEh* Column, TColCellParamsEh* /*Params*/) {
    TField* field = Column->Field();
    // A lookup field is stored through its key fields, not its own value. The key texts are joined
    // as comma text, which quotes where needed, so the keys 7 and "a,b" travel as 7,"a,b" and
    // ReadDataCell can split them again.
    if (field && field->FieldKind() == fkLookup) {
        std::vector<TField*> keys;
        field->DataSet()->GetFieldList(keys, field->KeyFields());
        TStringList texts;
        for (TField* key : keys) texts.Add(key->AsString());
        const std::string bytes = StringToUtf16LeBytesEh(texts.CommaText());
        return WriteLengthAndBytes(VCLDBIFWideText, bytes.data(), bytes.size());
    }
    if (!field) return WriteType(VCLDBIFNoValue);
    // Each value is read once: its null state comes with it.
    switch (const Byte type = VCLDBIFTypeOf(field->DataType())) {
    case VCLDBIFInteger: {
        Integer read = 0;
        // A null is the tag alone, with no payload, so the type tag may be written only once the
        // value is known to be present.
        if (!ExportIntegerValueEh(field, read)) return WriteType(VCLDBIFNull);
        const uint32_t value = static_cast<uint32_t>(read);
        const Byte bytes[4] = {static_cast<Byte>(value), static_cast<Byte>(value >> 8),
                               static_cast<Byte>(value >> 16), static_cast<Byte>(value >> 24)};
        WriteType(type);
        return PutBytes(bytes, 4);
    }
    case VCLDBIFFloat: {
        Double value = 0;
        if (!ExportFloatValueEh(field, value)) return WriteType(VCLDBIFNull);
        uint64_t bits = 0;
        // The double is copied as raw bits and then split by shifting, which keeps it exact and
        // independent of byte order. 1.0 is 0x3FF0000000000000 and goes out as six zero bytes,
        // then F0 3F.
        std::memcpy(&bits, &value, sizeof bits);
        Byte bytes[8];
        for (Integer i = 0; i < 8; ++i) bytes[i] = static_cast<Byte>(bits >> (8 * i));
        WriteType(type);
        return PutBytes(bytes, 8);
    }
    case VCLDBIFAnsiText: {
        // A plain text field's stored bytes go out as its text would encode again, without
        // the text between them.
        if (field->ClassType() == TStringField::StaticClass()) {
            // The scratch strings outlive this call and are overwritten by the next plain text
            // cell, so nothing may keep a reference to their data.
            if (!static_cast<TStringField*>(field)->GetValue(FStoredScratch)) return WriteType(VCLDBIFNull);
            AnsiRoundTrip(FTextScratch, FStoredScratch);
            return WriteLengthAndBytes(type, FTextScratch.data(), FTextScratch.size());
        }
        String read;
        if (!FieldTextEh(field, read)) return WriteType(VCLDBIFNull);
        const AnsiString text = StringToAnsi(read);
        return WriteLengthAndBytes(type, text.data(), text.size());
    }
    case VCLDBIFBytes: {
        // Nullness is asked separately because an empty byte array is a value of its own: it is
        // written as the bytes tag with length 0, not as null.
        if (field->IsNull()) return WriteType(VCLDBIFNull);
        const TBytes bytes = field->AsBytes();
        return WriteLengthAndBytes(type, bytes.data(), bytes.size());
    }
    case VCLDBIFWideText: {
        String read;
        if (!FieldTextEh(field, read)) return WriteType(VCLDBIFNull);
        const std::string bytes = StringToUtf16LeBytesEh(read);
        return WriteLengthAndBytes(type, bytes.data(), bytes.size());
    }
    default:
        // A type without a stored form still reports null. Otherwise it sends "no value", which
        // makes the reader leave the target field as it is instead of clearing it.
        return WriteType(field->IsNull() ? VCLDBIFNull : VCLDBIFNoValue);
    }
}

// --- reader ----------------------------------------------------------------------------------

void TDBGridEhImportAsVCLDBIF::ImportFromStream(TStream* AStream, bool IsImportAll) {
    FIgnoreAll = false;
    UseFieldNames = false;
    FieldNames = std::make_unique<TStringList>();
    // The guard is a local object, so the name list is released when the import ends, also when it
    // ends in an exception. FieldNames is therefore usable only while the import runs.
    TScopeGuard freeNames([this] { FieldNames.reset(); });
    TDBGridEhImport::ImportFromStream(AStream, IsImportAll);
}

// A short read counts as a format error, so callers can use the buffer without checking a result.
// A zero count returns early, which lets empty values pass whatever data pointer they have.
void TDBGridEhImportAsVCLDBIF::ReadExact(void* Buffer, Int64 Count) {
    if (Count == 0) return;
    if (Stream()->Read(Buffer, static_cast<Integer>(Count)) != Count) RaiseVCLDBIFFormatError();
}

// A length the rest of the stream cannot hold is refused before anything is allocated.
Int64 TDBGridEhImportAsVCLDBIF::ReadLength() {
    Byte bytes[4];
    ReadExact(bytes, 4);
    // The four bytes are read as a signed number, so FF FF FF FF becomes -1 and is refused by the
    // sign test below.
    const Int64 length = static_cast<int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                              (static_cast<uint32_t>(bytes[3]) << 24));
    if (length < 0 || length > Stream()->Size() - Stream()->Position()) RaiseVCLDBIFFormatError();
    return length;
}

void TDBGridEhImportAsVCLDBIF::ReadPrefix() {
    // The names start right after the header, so the size of this structure has to equal the 12
    // bytes that WritePrefix puts out. The fields are assembled from single bytes, which avoids
    // relying on the host's byte order.
    Byte header[sizeof(TVCLDBIF_BOF)];
    ReadExact(header, sizeof header);
    std::memcpy(Prefix.Signatura, header, 7);
    Prefix.Version = header[7];
    Prefix.ColCount = static_cast<Integer>(header[8] | (header[9] << 8) | (header[10] << 16) |
                                           (static_cast<uint32_t>(header[11]) << 24));
    if (std::memcmp(Prefix.Signatura, VCLDBIFSignature, 7) != 0) RaiseVCLDBIFFormatError();
    // A record of no columns would never consume a value: the import would not end.
    if (Prefix.ColCount < 1) RaiseVCLDBIFFormatError();
    for (Integer i = 0; i < Prefix.ColCount; ++i) {
        Byte visible = 0;
        ReadExact(&visible, 1);
        AnsiString name;
        // The name has no stored length and is read byte by byte up to its zero. If the stream
        // ends first, ReadExact raises the format error, which also bounds a column count too
        // large for the data.
        for (Byte c = 0;;) {
            ReadExact(&c, 1);
            if (c == 0) break;
            name += static_cast<char>(c);
        }
        if (!name.empty()) UseFieldNames = true;
        // The object slot holds the visible flag as a number, not a pointer, so it must never be
        // dereferenced or freed.
        FieldNames->AddObject(AnsiToString(name), reinterpret_cast<TObject*>(static_cast<NativeInt>(visible)));
    }
    // The whole value list is walked before the first value is read, so a malformed stream is
    // refused before ReadDataCell has changed any field. ReadValue then loads the first value,
    // because ReadDataCell expects one to be waiting in LastValue.
    CheckValues();
    ReadValue();
}

void TDBGridEhImportAsVCLDBIF::CheckValues() {
    const Int64 start = Stream()->Position();
    for (;;) {
        Byte type = 0;
        ReadExact(&type, 1);
        Int64 skip = 0;
        switch (type) {
        // Going back to the start lets ReadValue read the same values again from the first tag.
        // Only this exit restores the position; every other one raises.
        case VCLDBIFEnd: Stream()->SetPosition(start); return;
        case VCLDBIFNoValue:
        case VCLDBIFNull: break;
        case VCLDBIFInteger: skip = 4; break;
        case VCLDBIFFloat: skip = 8; break;
        case VCLDBIFAnsiText:
        case VCLDBIFBytes: skip = ReadLength(); break;
        case VCLDBIFWideText:
            skip = ReadLength();
            if (skip % 2 != 0) RaiseVCLDBIFFormatError();
            break;
        default: RaiseVCLDBIFFormatError();
        }
        // Counted values were already bounded by ReadLength, so this test matters for the fixed
        // sizes: an integer tag with only two bytes left is refused here and not skipped past the
        // end.
        if (skip > Stream()->Size() - Stream()->Position()) RaiseVCLDBIFFormatError();
        Stream()->Seek(skip, soCurrent);
    }
}

// This loads the next value into LastValue, one step ahead of its use. Reading ahead is how the
// end tag is noticed as soon as the last cell has been stored, so that Eos is set before another
// record begins.
void TDBGridEhImportAsVCLDBIF::ReadValue() {
    if (Eos) return;
    Byte type = 0;
    ReadExact(&type, 1);
    // The end tag and "no value" both leave LastValue unassigned, which ReadDataCell skips. Null
    // is a different state and does get written to the field.
    LastValue = Unassigned();
    switch (type) {
    case VCLDBIFEnd: Eos = true; break;
    case VCLDBIFNull: LastValue = Null(); break;
    case VCLDBIFInteger: {
        Byte bytes[4];
        ReadExact(bytes, 4);
        LastValue = static_cast<int>(static_cast<int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                                          (static_cast<uint32_t>(bytes[3]) << 24)));
        break;
    }
    case VCLDBIFFloat: {
        Byte bytes[8];
        ReadExact(bytes, 8);
        uint64_t bits = 0;
        for (Integer i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        LastValue = value;
        break;
    }
    case VCLDBIFAnsiText: {
        // The string is sized first and filled in place; ReadLength has already made sure that the
        // stream holds that many bytes.
        AnsiString text(static_cast<std::size_t>(ReadLength()), '\0');
        ReadExact(text.data(), static_cast<Int64>(text.size()));
        LastValue = text;
        break;
    }
    case VCLDBIFBytes: {
        TBytes bytes(static_cast<std::size_t>(ReadLength()));
        ReadExact(bytes.data(), static_cast<Int64>(bytes.size()));
        LastValue = bytes;
        break;
    }
    case VCLDBIFWideText: {
        const Int64 length = ReadLength();
        if (length % 2 != 0) RaiseVCLDBIFFormatError();
        std::string bytes(static_cast<std::size_t>(length), '\0');
        ReadExact(bytes.data(), length);
        String text(static_cast<std::size_t>(length / 2), u'\0');
        // Each pair is joined low byte first, the reverse of StringToUtf16LeBytesEh. The casts to
        // Byte matter: a plain char may be signed, and a byte such as E9 would otherwise spread
        // ones into the upper half.
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<Char>(static_cast<Byte>(bytes[2 * i]) | (static_cast<Byte>(bytes[2 * i + 1]) << 8));
        LastValue = text;
        break;
    }
    case VCLDBIFNoValue: break;
    default: RaiseVCLDBIFFormatError();
    }
}

void TDBGridEhImportAsVCLDBIF::ReadRecord(TColumnsEhList* ColumnsList) {
    // The stream's column count drives the loop, not the grid's. With five stored columns and
    // three in the list, the last two cells are passed a null column, which reads and drops them
    // and keeps the next record aligned.
    for (Integer i = 0; i < Prefix.ColCount && !Eos; ++i)
        ReadDataCell(i < ColumnsList->Count() ? ColumnsList->Items(i) : nullptr);
}

void TDBGridEhImportAsVCLDBIF::ReadDataCell(TColumnEh* Column) {
    TField* field = Column ? Column->Field() : nullptr;
    // "No value", a missing column or field, and a column that cannot be modified all skip the
    // store but still fall through to the read at the end.
    if (!VarIsEmpty(LastValue) && field && Column->CanModify(false)) {
        if (field->FieldKind() == fkLookup) {
            TStringList keyTexts;
            // This undoes the writer's comma text for lookup fields. Keys and texts are paired by
            // position, and the loop stops at the shorter of the two, so surplus keys keep their
            // values.
            keyTexts.SetCommaText(LastValue.AsString());
            std::vector<TField*> keys;
            field->DataSet()->GetFieldList(keys, field->KeyFields());
            for (std::size_t i = 0; i < keys.size() && i < static_cast<std::size_t>(keyTexts.Count()); ++i) {
                // A key field that cannot be put into edit mode is passed over, and the remaining
                // keys are still tried.
                if (!EditFieldDataSet(keys[i])) continue;
                SetValueWithErrorDialog([&] {
                    const String keyText = keyTexts.Strings(static_cast<Integer>(i));
                    // The check for emptying a key runs before the assignment and within the same
                    // callback, so an exception from either one reaches SetValueWithErrorDialog.
                    if (EmptyCellText(keyText)) RefuseEmptyingKey(keys[i]);
                    keys[i]->SetAsString(keyText);
                });
            }
        } else if (EditFieldDataSet(field)) {
            SetValueWithErrorDialog([&] {
                // Only null and empty text count as emptying the field here; a number such as 0
                // goes straight to SetValue.
                if (VarIsNull(LastValue) || (VarIsStr(LastValue) && EmptyCellText(LastValue.AsString())))
                    RefuseEmptyingKey(field);
                field->SetValue(LastValue);
            });
        }
    }
    // This has to run on every path, stored or not. Without it the next column would receive the
    // same value again, and the end tag would never be reached.
    ReadValue();
}
