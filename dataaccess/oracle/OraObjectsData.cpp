// Record sets over nested data: the elements of a nested table or VARRAY as records, and the
// single record of the object a REF names.
#include "dataaccess/oracle/OraObjects.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/Strings.h"

#include <cstring>

namespace {

bool IsNestedComplexType(Word DataType) { return IsObjectDataType(DataType) || DataType == dcOraXML; }

Pointer LoadHandle(const void* At) {
    Pointer p;
    std::memcpy(&p, At, sizeof p);
    return p;
}

void StoreHandle(void* At, Pointer Value) { std::memcpy(At, &Value, sizeof Value); }

// The value a top-level object, REF or XML field of a new record starts with.
// The value takes the connection of the object it is read from (the error handle when none).
TSharedObject* NewNestedValue(TFieldDesc* Field, TOraObject* From) {
    const pOCIError Error = From->OCIError();
    const pOCISvcCtx SvcCtx = From->OCISvcCtx();
    auto* type = static_cast<TOraType*>(Field->ObjectType());
    switch (Field->DataType()) {
        case dcObject: {
            auto* object = new TOraObject(type);
            object->SetOCIError(Error);
            object->SetConnection(From->Connection());
            object->AllocObject(SvcCtx);
            return object;
        }
        case dcReference: {
            auto* ref = new TOraRef(type);
            ref->SetOCIError(Error);
            ref->SetConnection(From->Connection());
            return ref;
        }
        case dcOraXML: {
            auto* xml = new TOraXML(type);
            xml->SetOCIError(Error);
            xml->SetConnection(From->Connection());
            xml->AllocObject(SvcCtx);
            return xml;
        }
        default: return nullptr;
    }
}

void ReleaseNestedValues(TData* Data, void* RecBuf) {
    for (Integer i = 0; i < Data->Fields().Count(); ++i) {
        TFieldDesc* field = Data->Fields().Items(i);
        if (field->HasParent() || !IsNestedComplexType(field->DataType())) continue;
        Byte* at = static_cast<Byte*>(RecBuf) + field->Offset();
        if (auto* value = static_cast<TSharedObject*>(LoadHandle(at))) value->Release();
        StoreHandle(at, nullptr);
    }
}

void AssignNestedValues(TData* Data, void* Source, void* Dest) {
    for (Integer i = 0; i < Data->Fields().Count(); ++i) {
        TFieldDesc* field = Data->Fields().Items(i);
        if (field->HasParent() || (field->DataType() != dcObject && field->DataType() != dcReference)) continue;
        auto* from = static_cast<TOraObject*>(LoadHandle(static_cast<Byte*>(Source) + field->Offset()));
        auto* to = static_cast<TOraObject*>(LoadHandle(static_cast<Byte*>(Dest) + field->Offset()));
        if (from && to) to->Assign(from);
    }
}

// The descriptor of the object column that holds the element or referenced object.
TFieldDesc* NewObjectField(TData* Data, const String& Name, TOraType* Type, bool Visible) {
    auto* field = Data->GetFieldDescType()->Create<TFieldDesc>();
    field->SetName(Name);
    field->SetActualName(Name);
    field->SetDataType(Type->DataType());
    field->SetSize(sizeof(void*));
    field->SetObjectType(Type);
    field->SetFieldNo(1);
    // Left out, its attributes stand as the record's own fields.
    field->SetHidden(!Visible);
    field->SetHiddenObject(!Visible);
    Data->Fields().Add(field);
    return field;
}

}  // namespace

// --- TTableData -------------------------------------------------------------------------------------

TTableData::TTableData() = default;

TTableData::~TTableData() {
    try {
        Close();
    } catch (...) {
        // The records go with the object; the table is released below either way.
    }
    if (FTable) FTable->Release();
}

void TTableData::SetTable(TOraArray* Value) {
    if (Value) Value->AddRef();
    if (FTable) FTable->Release();
    FTable = Value;
}

Word TTableData::ElementType() const { return FTable->ObjectType()->Attributes(0)->DataType(); }

Integer TTableData::RecordIndex(const void* RecBuf) const {
    Integer index;
    std::memcpy(&index, static_cast<const Byte*>(RecBuf) + FIndexOfs, sizeof index);
    return index;
}

void TTableData::WriteRecordIndex(void* RecBuf, Integer Index) const {
    std::memcpy(static_cast<Byte*>(RecBuf) + FIndexOfs, &Index, sizeof Index);
}

void TTableData::CheckTableStatus(sword Status) const {
    if (Status != OCI_SUCCESS) RaiseOCIError(Status, FTable->UnicodeEnv(), FTable->OCIError());
}

void TTableData::InternalOpen(bool DisableInitFields) {
    TMemData::InternalOpen(DisableInitFields);
    FEOF = false;
    FLastIndex = -1;
    if (!DisableInitFields) InitFields();
}

void TTableData::Reopen() {
    FreeData();
    InitData();
    InternalOpen(false);
}

void TTableData::InitFields() {
    TMemData::InitFields();
    FIndexOfs = Word(FRecordSize - 4);
}

void TTableData::InternalInitFields() {
    if (!FTable) return;
    TOraType* type = FTable->ObjectType();
    TAttribute* element = type->Attributes(0);
    if (element->DataType() == dcObject) {
        auto* elementType = static_cast<TOraType*>(element->ObjectType());
        CreateObjectFields(elementType, NewObjectField(this, element->Name(), elementType, FIncludeObjectField));
        return;
    }
    auto* field = GetFieldDescType()->Create<TFieldDesc>();
    field->SetName(element->Name());
    field->SetActualName(element->Name());
    field->SetDataType(element->DataType());
    field->SetSubDataType(element->SubDataType());
    field->SetLength(element->Length());
    field->SetFixed(element->Fixed());
    field->SetObjectType(element->ObjectType());
    field->SetFieldNo(1);
    switch (element->DataType()) {
        case dcInt32: field->SetSize(4); break;
        case dcFloat: case dcDateTime: case dcInt64: field->SetSize(8); break;
        case dcAnsiString: field->SetSize(Cardinal(element->Length()) + 1); break;
        case dcWideString: field->SetSize(Cardinal(element->Length()) * 2 + 2); break;
        default: field->SetSize(sizeof(void*)); break;
    }
    Fields().Add(field);
}

bool TTableData::IsBlobFieldType(Word DataType) const {
    return TMemData::IsBlobFieldType(DataType) || DataType == dcOraBlob || DataType == dcOraClob ||
           DataType == dcOraBFile || DataType == dcOraCFile || DataType == dcOraWideClob;
}

bool TTableData::IsComplexFieldType(Word DataType) const {
    return TMemData::IsComplexFieldType(DataType) || IsNestedComplexType(DataType);
}

bool TTableData::FetchRows(bool Backwards) {
    if (!FTable || Backwards) return false;
    if (!FTable->Instance() && FTable->AutoCreate()) FTable->AllocObject();
    if (!FTable->Instance() || FTable->IsNull()) return false;
    sb4 next = 0;
    boolean exists = 0;
    CheckTableStatus(
        OCITableNext(FTable->OCIEnv(), FTable->OCIError(), FLastIndex, FTable->Instance(), &next, &exists));
    if (!exists) return false;
    FLastIndex = next;
    PItemHeader item = AppendItem();
    item->Status = isUnmodified;
    item->UpdateResult = urNone;
    Byte* record = TBlockManager::GetRecordPtr(item);
    std::memset(record, 0, std::size_t(FRecordSize));
    WriteRecordIndex(record, FLastIndex);
    if (ElementType() == dcObject || ElementType() == dcReference) FetchComplexFields(record);
    if (!OmitRecord(item)) ++FRecordCount;
    return true;
}

Integer TTableData::ReadRecordCount() {
    while (FetchRows(false)) {
    }
    return TMemData::ReadRecordCount();
}

void TTableData::SetToEnd() {
    while (FetchRows(false)) {
    }
    TMemData::SetToEnd();
}

void TTableData::FetchComplexFields(void* RecBuf) {
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        if (field->HasParent()) continue;
        // Only what the base record set makes: the element values are the table's own.
        TMemData::CreateComplexField(RecBuf, i, true);
        TOraObject* value = nullptr;
        if (field->DataType() == dcObject) value = FTable->ItemAsObject(FLastIndex);
        else if (field->DataType() == dcReference) value = FTable->ItemAsRef(FLastIndex);
        if (!value) continue;
        value->AddRef();
        StoreHandle(FieldPtr(RecBuf, field), value);
    }
}

void TTableData::GetNextRecord(void* RecBuf) {
    if (ReadEof()) return;
    if (ReadBof()) {
        if (FFirstItem || FetchRows(false)) FBOF = false;
        else FEOF = true;
        FCurrentItem = FFirstItem;
        if (!FCurrentItem) {
            FEOF = true;
            return;
        }
    } else {
        PItemHeader next = FCurrentItem ? FCurrentItem->Next : nullptr;
        if (!next && FetchRows(false)) next = FLastItem;
        if (!next) {
            FCurrentItem = nullptr;
            FEOF = true;
            return;
        }
        FCurrentItem = next;
    }
    if (RecBuf) GetRecord(RecBuf);
}

void TTableData::GetRecord(void* RecBuf) {
    TMemData::GetRecord(RecBuf);
    if (ReadBof() || ReadEof() || !FCurrentItem) return;
    const Integer index = RecordIndex(RecBuf);
    const bool isNull = FTable->ItemIsNull(index);
    SetNull(1, RecBuf, isNull);
    if (isNull) return;
    TFieldDesc* field = FFields.Items(0);
    TAttribute* element = FTable->ObjectType()->Attributes(0);
    Byte* at = FieldPtr(RecBuf, field);
    switch (ElementType()) {
        case dcAnsiString: {
            AnsiString text = FTable->ItemAsAnsiString(index);
            if (text.size() > element->Length()) text.resize(element->Length());
            std::memcpy(at, text.c_str(), text.size() + 1);
            break;
        }
        case dcWideString: {
            String text = FTable->ItemAsWideString(index);
            if (text.size() > element->Length()) text.resize(element->Length());
            std::memcpy(at, text.c_str(), (text.size() + 1) * 2);
            break;
        }
        case dcInt32: {
            const Integer value = FTable->ItemAsInteger(index);
            std::memcpy(at, &value, sizeof value);
            break;
        }
        case dcFloat: {
            const Double value = FTable->ItemAsFloat(index);
            std::memcpy(at, &value, sizeof value);
            break;
        }
        case dcDateTime: {
            const TDateTime value = FTable->ItemAsDateTime(index);
            std::memcpy(at, &value, sizeof value);
            break;
        }
        case dcInt64: {
            const Int64 value = FTable->ItemAsLargeInt(index);
            std::memcpy(at, &value, sizeof value);
            break;
        }
        case dcObject:
        case dcReference: break;  // the item holds the handle already
        default: Assert(false, u"Unknown data type"); break;
    }
}

void TTableData::PutRecord(void* RecBuf) {
    TMemData::PutRecord(RecBuf);
    if (ReadBof() || ReadEof()) return;
    const Integer index = RecordIndex(RecBuf);
    const Word type = ElementType();
    if (type == dcObject) return;  // the record's object is the element itself
    if (GetNull(1, RecBuf)) {
        FTable->SetItemIsNull(index, true);
        return;
    }
    const Byte* at = FieldPtr(RecBuf, FFields.Items(0));
    switch (type) {
        case dcAnsiString: FTable->SetItemAsAnsiString(index, AnsiString(reinterpret_cast<const char*>(at))); break;
        case dcWideString: FTable->SetItemAsWideString(index, String(reinterpret_cast<const Char*>(at))); break;
        case dcInt32: {
            Integer value;
            std::memcpy(&value, at, sizeof value);
            FTable->SetItemAsInteger(index, value);
            break;
        }
        case dcFloat: {
            Double value;
            std::memcpy(&value, at, sizeof value);
            FTable->SetItemAsFloat(index, value);
            break;
        }
        case dcDateTime: {
            TDateTime value;
            std::memcpy(&value, at, sizeof value);
            FTable->SetItemAsDateTime(index, value);
            break;
        }
        case dcInt64: {
            Int64 value;
            std::memcpy(&value, at, sizeof value);
            FTable->SetItemAsLargeInt(index, value);
            break;
        }
        default: Assert(false, u"Unknown data type"); break;
    }
}

void TTableData::InsertRecord(void* RecBuf) {
    FAppendingRecBuf = RecBuf;
    auto clear = Finally([this] { FAppendingRecBuf = nullptr; });
    TMemData::InsertRecord(RecBuf);
}

void TTableData::DoOnAppend() {
    TMemData::DoOnAppend();
    if (!FTable || !FAppendingRecBuf) return;
    const Word type = ElementType();
    if (type != dcObject) {
        Assert(type != dcReference, u"Unknown data type");
        FLastIndex = FTable->AppendItem();
        WriteRecordIndex(FAppendingRecBuf, FLastIndex);
        return;
    }
    auto* object = static_cast<TOraObject*>(LoadHandle(FieldPtr(FAppendingRecBuf, FFields.Items(0))));
    Assert(object != nullptr, u"Record has no object");
    if (!FTable->Instance()) FTable->AllocObject();
    CheckTableStatus(OCICollAppend(FTable->OCIEnv(), FTable->OCIError(), object->Instance(), object->Indicator(),
                                   FTable->Instance()));
    sb4 size = 0;
    CheckTableStatus(OCICollSize(FTable->OCIEnv(), FTable->OCIError(), FTable->Instance(), &size));
    FLastIndex = size - 1;
    boolean exists = 0;
    void* value = nullptr;
    void* indicator = nullptr;
    CheckTableStatus(
        OCICollGetElem(FTable->OCIEnv(), FTable->OCIError(), FTable->Instance(), FLastIndex, &exists, &value,
                       &indicator));
    object->ResetInstance(value, indicator);
    FTable->SetItemChild(FLastIndex, object);
    WriteRecordIndex(FAppendingRecBuf, FLastIndex);
}

void TTableData::DoOnDelete() {
    TMemData::DoOnDelete();
    auto* table = dynamic_cast<TOraNestTable*>(FTable);
    if (table && FCurrentItem) table->DeleteItem(RecordIndex(TBlockManager::GetRecordPtr(FCurrentItem)));
}

void TTableData::CancelRecord(void* RecBuf) {
    TMemData::CancelRecord(RecBuf);
    if (!FTable || !FCurrentItem || ElementType() != dcObject) return;
    Byte* record = TBlockManager::GetRecordPtr(FCurrentItem);
    if (auto* object = static_cast<TOraObject*>(LoadHandle(FieldPtr(record, FFields.Items(0)))))
        FTable->SetItemAsObject(RecordIndex(record), object);
}

void TTableData::CreateComplexField(void* RecBuf, Integer FieldIndex, bool WithBlob) {
    TMemData::CreateComplexField(RecBuf, FieldIndex, WithBlob);
    TFieldDesc* field = FFields.Items(FieldIndex);
    if (field->HasParent() || !FTable) return;
    if (TSharedObject* value = NewNestedValue(field, FTable))
        StoreHandle(FieldPtr(RecBuf, field), value);
}

void TTableData::FreeComplexFields(void* RecBuf, bool WithBlob) {
    ReleaseNestedValues(this, RecBuf);
    TMemData::FreeComplexFields(RecBuf, WithBlob);
}

void TTableData::CopyComplexFields(void* Source, void* Dest, bool WithBlob) {
    TMemData::CopyComplexFields(Source, Dest, WithBlob);
    AssignNestedValues(this, Source, Dest);
}

// --- TRefData ----------------------------------------------------------------------------------------

TRefData::~TRefData() {
    try {
        Close();
    } catch (...) {
        // Nothing of the REF's is held by the record; it is released below either way.
    }
    if (FRef) FRef->Release();
}

void TRefData::SetRef(TOraRef* Value) {
    if (Value) Value->AddRef();
    if (FRef) FRef->Release();
    FRef = Value;
}

void TRefData::InternalPrepare() {
    if (!FRef) throw Exception(u"Reference is not defined");
}

void TRefData::InternalOpen(bool DisableInitFields) {
    TData::InternalOpen(DisableInitFields);
    FEOF = false;
    if (!DisableInitFields) InitFields();
}

void TRefData::Reopen() {
    FreeData();
    InitData();
    InternalOpen(false);
}

void TRefData::InternalInitFields() {
    if (!FRef || !FRef->ObjectType()) return;
    TOraType* type = FRef->ObjectType();
    CreateObjectFields(type, NewObjectField(this, u"REF", type, FIncludeObjectField));
}

void TRefData::GetRecord(void* RecBuf) {
    if (FBOF || FEOF || !FRef || FRef->IsNull()) return;
    StoreHandle(FieldPtr(RecBuf, FFields.Items(0)), FRef->GCHandle());
    SetNull(1, RecBuf, false);
}

void TRefData::PutRecord(void* RecBuf) {
    if (FBOF || FEOF || !FRef || FRef->IsNull()) return;
    auto* object = static_cast<TOraRef*>(LoadHandle(FieldPtr(RecBuf, FFields.Items(0))));
    Assert(object == FRef, u"Record does not hold the REF");
    FRef = object;
}

void TRefData::GetNextRecord(void* RecBuf) {
    if (FEOF) return;
    if (FBOF && FRef && !FRef->IsNull()) {
        FBOF = false;
        if (RecBuf) GetRecord(RecBuf);
        return;
    }
    FEOF = true;
}

void TRefData::GetPriorRecord(void* RecBuf) {
    if (FBOF) return;
    if (FEOF && FRef && !FRef->IsNull()) {
        FEOF = false;
        if (RecBuf) GetRecord(RecBuf);
        return;
    }
    FBOF = true;
}

bool TRefData::IsComplexFieldType(Word DataType) const {
    return TData::IsComplexFieldType(DataType) || IsNestedComplexType(DataType);
}

void TRefData::CreateComplexField(void* RecBuf, Integer FieldIndex, bool WithBlob) {
    TData::CreateComplexField(RecBuf, FieldIndex, WithBlob);
    TFieldDesc* field = FFields.Items(FieldIndex);
    if (field->HasParent() || !FRef) return;
    if (TSharedObject* value = NewNestedValue(field, FRef))
        StoreHandle(FieldPtr(RecBuf, field), value);
}

void TRefData::FreeComplexFields(void* RecBuf, bool WithBlob) {
    ReleaseNestedValues(this, RecBuf);
    TData::FreeComplexFields(RecBuf, WithBlob);
}

void TRefData::CopyComplexFields(void* Source, void* Dest, bool WithBlob) {
    TData::CopyComplexFields(Source, Dest, WithBlob);
    AssignNestedValues(this, Source, Dest);
}
