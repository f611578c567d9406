// Columns of named types and REFs: their describe through the session's type cache, their
// define as objects the client library fills in place, and the record set's value objects for
// them (objects, REFs, VARRAYs, nested tables, XML), made, freed and copied with each record.
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraObjects.h"

#include <cstring>

namespace {

// Objects and collections keep their own null flag; the record's indicator follows it.
bool HoldsInstance(Word DataType) { return DataType == dcObject || DataType == dcArray || DataType == dcTable; }

}  // namespace

// --- Describe ---------------------------------------------------------------------------------

TOraType* TOCICommand::ColumnObjectType(void* Param) {
    // The two texts come back as a pointer and a length, first the type's name and then its
    // schema. The type is looked up under the joined name, and a new one is made only when the
    // cache yields none.
    void* text = nullptr;
    ub4 length = 0;
    Check(OCIAttrGet1(Param, OCI_DTYPE_PARAM, &text, &length, 8, hOCIError));
    const String name = OCITextToStringLen(text, Integer(length), Cursor()->FUnicodeEnv);
    // Both variables are cleared so that nothing of the type's name can be taken for the schema if
    // the second call leaves them as they are.
    text = nullptr;
    length = 0;
    Check(OCIAttrGet1(Param, OCI_DTYPE_PARAM, &text, &length, 9, hOCIError));
    const String schema = OCITextToStringLen(text, Integer(length), Cursor()->FUnicodeEnv);
    // Schema HR and name ADDRESS are joined as HR.ADDRESS before quoting; with an empty schema the
    // name stands alone, without a leading dot.
    const String full = QuoteObjectName(schema.empty() ? name : schema + u"." + name);
    if (TObjectTypes* types = TObjectTypes::Instance())
        if (TOraType* type = types->FindType(FConnection->GetSvcCtx(), full)) return type;
    // Whether cached or new, the type comes with a reference the caller has to release, as
    // DescribeNamedType8 does.
    return new TOraType(FConnection, full);
}

void TOCICommand::DescribeNamedType8(void* Param, Word OraType, TFieldDesc* Field) {
    TOraType* type = ColumnObjectType(Param);
    // The descriptor takes a reference of its own.
    auto release = Finally([type] { type->Release(); });
    // Older clients see XMLTYPE as a plain object they cannot fetch.
    if (type->TypeCode() == 58 && OCIVersion < 9200) RaiseError(u"Data type is not supported");
    // The column's external type alone tells a REF from an object: both are described by the same
    // TOraType, so its own data type would hide the difference.
    Field->SetDataType(OraType == 110 ? dcReference : type->DataType());
    Field->SetLength(0);
    // The record keeps just a pointer to the value object, so the size is that of a pointer (8
    // bytes in a 64-bit build) whatever the type's attributes take up.
    Field->SetSize(Cardinal(sizeof(void*)));
    Field->SetObjectType(type);
}

// --- Define -----------------------------------------------------------------------------------

void TOCICommand::DefineObjectData(Integer Position, Word DataType, TOraType* Type, void* InstanceCells,
                                   Integer Skip) {
    CheckActive();
    CheckStyle();
    if (FOCICallStyle == OCI73) RaiseError(u"Data type is not supported");
    const Word oraType = GetOraType(DataType, dcUnknown);
    TOCIBusyGuard busy(FConnection);
    pOCIDefine define = nullptr;
    // No buffer and a size of zero are given here, because the addresses of the instance pointers
    // follow in OCIDefineObject, which completes this same define handle.
    Check(OCIDefineByPos(Cursor()->OCIStmt(), &define, hOCIError, ub4(Position), nullptr, 0, oraType, nullptr,
                         nullptr, nullptr, 0));
    // XML keeps its null structure in the cell after the instance; the others have theirs in
    // the object cache.
    auto* cells = static_cast<Byte*>(InstanceCells);
    void** indicators = DataType == dcOraXML ? reinterpret_cast<void**>(cells + sizeof(void*)) : nullptr;
    Check(OCIDefineObject(define, hOCIError, Type->TDO(), reinterpret_cast<void**>(cells), nullptr, indicators,
                          nullptr));
    // Skip is the distance between two rows of the fetch block: with 200, the pointer of row 3
    // lies 600 bytes after the first. The null structure pointers sit in the same rows and so take
    // the same stride.
    if (Skip > 0) Check(OCIDefineArrayOfStruct(define, hOCIError, ub4(Skip), ub4(Skip), 0, 0));
}

// --- The record set's values ------------------------------------------------------------------

bool TOCIRecordSet::IsNamedTypeKind(Word DataType) {
    return HoldsInstance(DataType) || DataType == dcReference || DataType == dcOraXML;
}

// Only objects and arrays with a known type are expanded into child fields; nested tables, REFs
// and XML stay single columns.
void TOCIRecordSet::AddObjectChildFields(TFieldDesc* Field) {
    const Word type = Field->DataType();
    if (IsNamedTypeKind(type) && FOraConnection && FOraConnection->DisconnectedMode()) Field->SetReadOnly(true);
    if ((type == dcObject || type == dcArray) && Field->ObjectType()) CreateObjectFields(Field->ObjectType(), Field);
}

// Gives back a value holding one reference, which passes to the record slot that stores it. A live
// connection is required, since the value is bound to its service context.
TOraObject* TOCIRecordSet::NewNamedTypeValue(TFieldDesc* Field) {
    if (!FOraConnection || !FOraConnection->GetConnected()) throw Exception(u"Unsupported Disconnected mode type");
    auto* type = static_cast<TOraType*>(Field->ObjectType());
    const Word kind = Field->DataType();
    TOraObject* value;
    if (kind == dcReference)
        value = new TOraRef(type);
    else if (kind == dcOraXML)
        value = new TOraXML(type);
    else if (kind == dcTable)
        value = new TOraNestTable(type);
    else if (kind == dcArray)
        value = new TOraArray(type);
    else
        value = new TOraObject(type);
    try {
        value->SetConnection(FOraConnection);
        value->SetOCISvcCtx(FOraConnection->GetSvcCtx());
        // These kinds get their instance before the fetch, so that FillNamedTypeCell has something
        // for the client to fill in place. A REF starts empty, and so does XML except under the
        // two client versions tested below.
        if (HoldsInstance(kind)) {
            value->SetNativeInstance(true);
            value->AllocObject();
        } else if (kind == dcOraXML && (OCIVersion == 9204 || OCIVersion == 9205)) {
            value->AllocObject();
        }
    } catch (...) {
        // No record slot holds the value yet, so this reference is the last chance to free it.
        value->Release();
        throw;
    }
    return value;
}

// Puts into the fetch cell what the value holds now, possibly null. CompleteNamedTypeColumn later
// compares the cell with the value to see whether the client replaced the instance.
void TOCIRecordSet::FillNamedTypeCell(TFieldDesc* Field, const Byte* Slot, Byte* Cell) {
    auto* value = RecordValueAt<TOraObject>(Slot);
    void* handle = nullptr;
    if (value) handle = Field->DataType() == dcReference ? static_cast<TOraRef*>(value)->OCIRef() : value->Instance();
    StoreRecordValue(Cell, handle);
    if (Field->DataType() == dcOraXML) StoreRecordValue(Cell + sizeof(void*), nullptr);
}

// Copies contents between two existing values and leaves both record slots alone; if either is
// missing nothing happens. The class of the destination, not a field, tells whether it is a REF.
void TOCIRecordSet::CopyNamedTypeValue(TOraObject* Source, TOraObject* Dest) {
    if (!Source || !Dest) return;
    // A REF is assigned into a new one: the one the destination held goes back first.
    if (dynamic_cast<TOraRef*>(Dest)) FreeRowRef(Dest);
    Dest->Assign(Source);
    if (FOraConnection && FOraConnection->DisconnectedMode() && !dynamic_cast<TOraRef*>(Dest)) Dest->CacheObject();
}

void TOCIRecordSet::DefineNamedTypeColumn(TFieldDesc* Field, Byte* FirstCell) {
    OraCommand()->DefineObjectData(Field->ActualFieldNo(), Field->DataType(),
                                   static_cast<TOraType*>(Field->ObjectType()), FirstCell, FFetchBlockItemSize);
}

// Runs for each row after the fetch. An unchanged pointer means the instance was filled in place;
// a different one is taken over by the value. The record's indicator is then rewritten from the
// value's own null state.
void TOCIRecordSet::CompleteNamedTypeColumn(TFieldDesc* Field, Byte* Slot, const Byte* Cell, sb2* Indicator) {
    auto* value = RecordValueAt<TOraObject>(Slot);
    if (!value) return;
    const Word kind = Field->DataType();
    void* fetched = RecordValueAt<void>(Cell);
    if (kind == dcReference) {
        auto* ref = static_cast<TOraRef*>(value);
        ref->SetOCIRef(static_cast<pOCIRef>(fetched));
        if (!ref->IsNull()) ref->Pin();
    } else if (kind == dcOraXML) {
        auto* xml = static_cast<TOraXML*>(value);
        if (fetched != xml->Instance()) {
            xml->SetInstance(fetched);
            *xml->IndicatorPtr() = RecordValueAt<void>(Cell + sizeof(void*));
        }
        // XML is read even when the pointer is unchanged, because the same instance may now carry
        // another row's document.
        if (fetched) xml->ReadXML();
    } else if (fetched != value->Instance()) {
        // The client made an instance of its own for the row; the value frees it.
        value->SetInstance(fetched);
        value->SetNativeInstance(true);
        if (fetched) value->AllocObject();
    }
    if (FOraConnection && FOraConnection->DisconnectedMode() && kind != dcReference) value->CacheObject();
    *Indicator = value->IsNull() ? -1 : 0;
}

// The result says whether the question was answered here. On false IsNull is untouched and the
// caller must look at the indicator; a slot without a value counts as null.
bool TOCIRecordSet::ReadHolderNull(TFieldDesc* Field, const void* RecBuf, bool& IsNull) {
    if (!HoldsInstance(Field->DataType())) return false;
    auto* value = RecordValueAt<TOraObject>(static_cast<const Byte*>(RecBuf) + Field->Offset());
    IsNull = !value || value->IsNull();
    return true;
}

void TOCIRecordSet::WriteHolderNull(TFieldDesc* Field, void* RecBuf, bool IsNull) {
    if (!HoldsInstance(Field->DataType())) return;
    if (auto* value = RecordValueAt<TOraObject>(static_cast<const Byte*>(RecBuf) + Field->Offset()))
        value->SetIsNull(IsNull);
}

// The value must be a TOraRef, as the cast is unchecked. It forgets the handle before the handle
// is freed, so it never points at freed memory; the value object itself stays alive.
void TOCIRecordSet::FreeRowRef(TOraObject* Value) {
    auto* ref = static_cast<TOraRef*>(Value);
    const pOCIRef held = ref->OCIRef();
    if (!held) return;
    ref->SetOCIRef(nullptr);
    if (ref->OCIEnv()) OCIObjectFree(ref->OCIEnv(), ref->OCIError(), held, 0);
}
