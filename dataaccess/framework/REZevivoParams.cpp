// Parameters of the framework's commands and datasets: value objects for large values, the
// typed accessors that fix a parameter's type when it is bound, the stored "ParamData"
// collection, and the master/detail link that feeds master field values into detail
// parameters.

#include "dataaccess/framework/REZevivoParams.h"

#include "dataaccess/core/MemDS.h"
#include "dataaccess/core/MemData.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/TypeInfo.h"

#include <cstring>


namespace {

// The highest type the host knows by name; higher ones are streamed as "ExtDataType".
constexpr Integer LastHostDataType = ftSingle;

// DataType and Size are published through these free functions. Writing DataType goes through
// TDAParam::SetDataType, so loading a blob type also creates its value object.
TFieldType GetDataTypeProp(TDAParam* P) { return P->DataType(); }
void SetDataTypeProp(TDAParam* P, TFieldType V) { P->SetDataType(V); }
Integer GetSizeProp(TDAParam* P) { return P->Size(); }
void SetSizeProp(TDAParam* P, Integer V) { P->SetSize(V); }

// DataType is written only while DataTypeStored holds; for higher types DefineProperties writes
// the number as ExtDataType instead, so a stored parameter carries one of the two.
[[maybe_unused]] const bool daParamPublished = PublishProperties(TDAParam::StaticClass(), {
    PublishedPropertyOf<TDAParam>(u"Name", &TDAParam::Name, &TDAParam::SetName),
    PublishedPropertyOf<TDAParam>(u"DataType", &GetDataTypeProp, &SetDataTypeProp)
        .Stored(&TDAParam::DataTypeStored),
    PublishedPropertyOf<TDAParam>(u"ParamType", &TDAParam::ParamType, &TDAParam::SetParamType).Default(ptUnknown),
    PublishedPropertyOf<TDAParam>(u"Size", &GetSizeProp, &SetSizeProp).Default(0),
});

// Used when a stored float is read back, to decide whether the number becomes a date again.
// ftTimeStamp is not in the set.
bool IsDateType(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime; }

[[noreturn]] void DataTypeNotSupported() { DatabaseError(u"Data type is not supported"); }

}  // namespace

// --- TDAParam ------------------------------------------------------------------------------

TDAParam::TDAParam(TCollection* Collection) : TParam(Collection) { SetBound(true); }

TDAParam::~TDAParam() { FreeObject(); }

TDAParams* TDAParam::Params() const { return dynamic_cast<TDAParams*>(Collection()); }

// Takes the type as an argument instead of reading the current one, so callers can ask about a
// type before switching to it or about a master field's type.
bool TDAParam::IsObjectDataType(TFieldType DataType) const { return IsBlobDataType(DataType); }

// The server's large-object types ftOraBlob and ftOraClob are not counted here, which is why
// LoadFromStream has a second branch for them.
bool TDAParam::IsBlobDataType(TFieldType DataType) const {
    return DataType == ftBlob || DataType == ftMemo || DataType == ftWideMemo;
}

// Null when the type is not a blob type, when no object is attached, or when the attached object
// is not a TBlob. The pointer is borrowed; the parameter keeps its reference.
TBlob* TDAParam::Blob() const { return IsBlob() ? dynamic_cast<TBlob*>(FParamObject) : nullptr; }

// The parameter takes its own reference, so the caller still has to release the one it holds.
// Passing null detaches the current object.
void TDAParam::SetParamObject(TSharedObject* Value) {
    if (Value == FParamObject) return;
    // The new object is referenced before the old one is released, so it survives even if the old
    // one was what kept it alive.
    if (Value) Value->AddRef();
    FreeObject();
    FParamObject = Value;
    // The marker keeps the parameter from reading as null while the object holds the value.
    if (Value) SetHostValue(String(u"Object"));
}

// Swaps an attached object for a new empty one instead of emptying it, so other holders of the old
// object keep their content. Without an object nothing happens, and a type that is not a blob type
// ends up with none.
void TDAParam::RenewParamObject() {
    if (!FParamObject) return;
    FreeObject();
    if (IsObjectDataType(DataType())) CreateValueObject();
}

// Does nothing when an object is already attached. There is no AddRef, because the reference the
// object is created with is the one FreeObject later releases.
void TDAParam::CreateValueObject() {
    if (FParamObject) return;
    FParamObject = new TBlob(DataType() == ftWideMemo);
}

void TDAParam::FreeObject() {
    if (!FParamObject) return;
    TSharedObject* old = FParamObject;
    // The field is emptied before Release, so code that runs during the release no longer finds
    // the old object here.
    FParamObject = nullptr;
    old->Release();
    // The "Object" marker must not survive as the text of a parameter that no longer has
    // an object.
    if (!TParam::IsNull() && VarIsStr(TParam::Value()) && VarToStr(TParam::Value()) == u"Object")
        SetHostValue(Null());
}

// Stores a value in the inherited variant while type and Bound come out as they went in. A caller
// that needs the parameter bound has to call SetBound itself.
void TDAParam::SetHostValue(const Variant& Value) {
    const TFieldType type = DataType();
    const bool bound = Bound();
    TParam::SetValue(Value);
    // The host infers a type for an unknown one; this parameter keeps what it has.
    if (DataType() != type) TParam::SetDataType(type);
    SetBound(bound);
}

// Releases the object when a blob type is left but creates none when one is entered. SetAsBlobRef
// and SetAsMemoRef need this because they attach the caller's object themselves.
void TDAParam::SetDataTypeKeepObject(TFieldType Value) {
    if (Value == DataType()) return;
    if (IsObjectDataType(DataType())) FreeObject();
    TParam::SetDataType(Value);
    // A subtype belongs to the type it was set with, so a type change resets it. Assign therefore
    // copies the subtype after the type.
    FSubDataType = 0;
}

// Switching between two blob types, such as ftMemo to ftBlob, replaces the object and loses its
// content; setting the same type again changes nothing. An object attached while the type was not
// a blob type is kept, which AsMemoRef relies on.
void TDAParam::SetDataType(TFieldType Value) {
    if (Value == DataType()) return;
    SetDataTypeKeepObject(Value);
    if (IsObjectDataType(Value)) CreateValueObject();
}

void TDAParam::SetSize(Integer Value) {
    FSize = Value;
    TParam::SetSize(Value);
}

// A blob parameter is null when its object is missing or has size 0, so an empty blob cannot be
// told from a null one.
bool TDAParam::ReadIsNull() const {
    if (IsBlob()) {
        TBlob* b = Blob();
        return !b || b->Size() == 0;
    }
    return TParam::IsNull();
}

void TDAParam::Clear() {
    if (IsBlob()) {
        // The object is emptied in place and stays attached, so a parameter that shares it after
        // Assign reads as null too.
        if (TBlob* b = Blob()) b->Clear();
        return;
    }
    // A cleared parameter is bound to Null; unbinding it would let the server's default apply.
    SetHostValue(Null());
}

// Reads blob content from the object, since the inherited variant may hold only the marker text.
// An empty blob gives Null, not an empty string.
Variant TDAParam::Value() const {
    if (IsBlob()) {
        if (ReadIsNull()) return Null();
        return Blob()->AsString();
    }
    return TParam::Value();
}

// For a blob, null empties the object, an array is stored as raw bytes and anything else as text:
// the number 42 becomes "42".
void TDAParam::SetValue(const Variant& Value) {
    if (IsBlob()) {
        if (!FParamObject) CreateValueObject();
        TBlob* b = Blob();
        if (VarIsNullOrEmpty(Value)) b->Clear();
        else if (VarIsArray(Value)) b->SetAsBytes(VarArrayToBytes(Value));
        else b->SetAsWideString(VarToStr(Value));
        // The blob branch never reaches TParam::SetValue, so it has to mark the parameter bound
        // itself.
        SetBound(true);
        return;
    }
    TParam::SetValue(Value);
}

String TDAParam::AsString() const {
    if (IsBlob()) return ReadIsNull() ? String() : Blob()->AsString();
    // The TParam qualifier is required: this class's AsWideString calls AsString, so an
    // unqualified call would recurse without end.
    return TParam::AsWideString();
}

// Text turns a parameter of another type, ftString included, into ftWideString; only the blob
// types and ftFixedWideChar keep theirs.
void TDAParam::SetAsString(const String& Value) {
    if (IsBlob()) return SetValue(Value);
    SetAsWideString(Value);
}

AnsiString TDAParam::AsAnsiString() const {
    if (IsBlob()) return ReadIsNull() ? AnsiString() : Blob()->AsAnsiString();
    // Null is tested before the date branch, so a null date gives an empty string and is never
    // formatted as a date.
    if (TParam::IsNull()) return AnsiString();
    if (DataType() == ftDate || DataType() == ftDateTime) return StringToAnsi(DateTimeToStr(TParam::AsDateTime()));
    return StringToAnsi(TParam::AsString());
}

void TDAParam::SetAsAnsiString(const AnsiString& Value) {
    if (IsBlob()) {
        Blob()->SetAsAnsiString(Value);
        SetBound(true);
        return;
    }
    // The two wide types keep their type and get the text decoded. Below, ftFixedChar keeps its
    // type as well, and what remains becomes ftString.
    if (DataType() == ftWideString || DataType() == ftFixedWideChar) return SetHostValue(AnsiToString(Value));
    if (DataType() != ftFixedChar) TParam::SetDataType(ftString);
    SetHostValue(Variant(Value));
}

WideString TDAParam::AsWideString() const { return AsString(); }

void TDAParam::SetAsWideString(const WideString& Value) {
    if (IsBlob()) return SetValue(Value);
    if (DataType() != ftFixedWideChar) SetDataType(ftWideString);
    SetHostValue(Value);
}

TBytes TDAParam::AsBytes() const {
    if (IsBlob()) return ReadIsNull() ? TBytes() : Blob()->AsBytes();
    return TParam::AsBytes();
}

void TDAParam::SetAsBytes(const TBytes& Value) {
    if (IsBlob()) {
        Blob()->SetAsBytes(Value);
        SetBound(true);
        return;
    }
    // Outside the blob types, bytes change the parameter to ftVarBytes whatever it was before.
    SetDataType(ftVarBytes);
    SetHostValue(VarArrayFromBytes(Value));
}

String TDAParam::Text() const { return AsString(); }

void TDAParam::SetText(const String& Value) {
    if (IsBlob()) return SetValue(Value);
    // Unlike SetAsString, this does not force ftWideString; the type is left to the host's
    // SetValue.
    TParam::SetValue(Value);
}

// The typed setters go through SetDataType so that a blob parameter assigned a number drops
// its value object instead of keeping a stale one.
void TDAParam::SetAsInteger(Integer Value) {
    SetDataType(ftInteger);
    SetHostValue(Value);
}

void TDAParam::SetAsSmallInt(Integer Value) {
    SetDataType(ftSmallint);
    SetHostValue(Value);
}

void TDAParam::SetAsWord(Integer Value) {
    SetDataType(ftWord);
    SetHostValue(Value);
}

void TDAParam::SetAsShortInt(Integer Value) {
    SetDataType(ftShortint);
    SetHostValue(Value);
}

void TDAParam::SetAsByte(Integer Value) {
    // SetHostValue keeps the type set here, so the same number 5 stays ftByte from this setter and
    // ftInteger from SetAsInteger.
    SetDataType(ftByte);
    SetHostValue(Value);
}

void TDAParam::SetAsFloat(Double Value) {
    SetDataType(ftFloat);
    SetHostValue(Value);
}

void TDAParam::SetAsLargeInt(Int64 Value) {
    SetDataType(ftLargeint);
    SetHostValue(static_cast<long long>(Value));
}

void TDAParam::SetAsSQLTimeStamp(const TSQLTimeStamp& Value) {
    SetDataType(ftTimeStamp);
    SetHostValue(VarSQLTimeStampCreate(Value));
}

AnsiString TDAParam::AsBlob() const {
    if (IsBlob()) {
        TBytes b = AsBytes();
        return AnsiString(b.begin(), b.end());
    }
    return TParam::AsBlob();
}

void TDAParam::SetAsBlob(const AnsiString& Value) {
    // Setting ftBlob first sends SetAsBytes down its blob branch; otherwise the value would end up
    // as ftVarBytes.
    SetDataType(ftBlob);
    SetAsBytes(TBytes(Value.begin(), Value.end()));
}

String TDAParam::AsMemo() const { return AsString(); }

void TDAParam::SetAsMemo(const String& Value) {
    // A ftWideMemo parameter becomes ftMemo here, which releases its object and creates another
    // before the text is stored.
    SetDataType(ftMemo);
    SetValue(Value);
}

// Only an unknown type is turned into ftBlob; a parameter of another type that is not a blob type
// answers null. The result is borrowed and should not be kept across a type change.
TBlob* TDAParam::AsBlobRef() {
    if (DataType() == ftUnknown) SetDataType(ftBlob);
    return Blob();
}

TBlob* TDAParam::AsMemoRef() {
    if (DataType() == ftUnknown) {
        // An object attached while the type was still unknown decides between the two memo types,
        // and SetDataType then leaves that object in place.
        auto* existing = dynamic_cast<TBlob*>(FParamObject);
        SetDataType(existing && existing->IsUnicode() ? ftWideMemo : ftMemo);
    }
    return Blob();
}

// The type follows the object: a Unicode one makes the parameter ftWideMemo even through this
// setter. Null leaves a ftBlob parameter without an object, which reads as null.
void TDAParam::SetAsBlobRef(TBlob* Value) {
    // Referencing first allows the parameter's own object to be passed in: its count goes from 1
    // to 2 and FreeObject brings it back to 1 instead of destroying it.
    if (Value) Value->AddRef();
    FreeObject();
    SetDataTypeKeepObject(Value && Value->IsUnicode() ? ftWideMemo : ftBlob);
    FreeObject();
    FParamObject = Value;
    SetBound(true);
}

void TDAParam::SetAsMemoRef(TBlob* Value) {
    // As in SetAsBlobRef, the reference is taken before FreeObject so that the object already
    // attached can be passed again.
    if (Value) Value->AddRef();
    FreeObject();
    SetDataTypeKeepObject(Value && Value->IsUnicode() ? ftWideMemo : ftMemo);
    FreeObject();
    FParamObject = Value;
    SetBound(true);
}

// SetDataType creates objects for blob types only, so a parameter that has just become ftCursor
// answers null until an object is attached.
TSharedObject* TDAParam::AsCursor() {
    if (DataType() == ftUnknown) SetDataType(ftCursor);
    return DataType() == ftCursor ? FParamObject : nullptr;
}

void TDAParam::SetNullValue(bool AsEmptyString) { SetHostValue(AsEmptyString ? Variant(String()) : Null()); }

void TDAParam::Assign(TPersistent* Source) {
    // This cast has to come before the one to TParam, which a TDAParam would also satisfy; that
    // branch copies the value instead of sharing the object.
    if (auto* src = dynamic_cast<TDAParam*>(Source)) {
        if (src == this) return;
        SetDataType(src->DataType());
        if (src->IsBlob()) {
            // The value object is shared below; the variant only needs its marker cleared.
            SetHostValue(Null());
        } else {
            SetHostValue(src->TParam::Value());
        }
        SetName(src->Name());
        // A direction already set on this parameter wins; only ptUnknown takes the source's.
        if (ParamType() == ptUnknown) SetParamType(src->ParamType());
        SetSize(src->Size());
        FSubDataType = src->FSubDataType;
        // Both parameters end up holding the same object, so content changed through one is seen
        // through the other. The empty object that SetDataType may have created above is released.
        if (src->FParamObject && src->FParamObject != FParamObject) {
            TSharedObject* obj = src->FParamObject;
            obj->AddRef();
            FreeObject();
            FParamObject = obj;
        } else if (!src->FParamObject) {
            // The source has no object, so the one SetDataType may have created goes too, leaving
            // both alike.
            FreeObject();
        }
        SetNational(src->National());
        SetBound(src->Bound());
        return;
    }
    if (auto* p = dynamic_cast<TParam*>(Source)) {
        SetDataType(p->DataType());
        SetValue(p->Value());
        SetName(p->Name());
        if (ParamType() == ptUnknown) SetParamType(p->ParamType());
        return;
    }
    if (auto* f = dynamic_cast<TField*>(Source)) return AssignField(f);
    if (auto* s = dynamic_cast<TStrings*>(Source)) return SetAsMemo(s->Text());
    TParam::Assign(Source);
}

void TDAParam::AssignTo(TPersistent* Dest) {
    if (auto* f = dynamic_cast<TField*>(Dest)) {
        // Value gives the blob's content here, not the marker in the inherited variant.
        f->SetValue(Value());
        return;
    }
    TParam::AssignTo(Dest);
}

void TDAParam::AssignField(TField* Field) {
    if (!Field) return;
    AssignFieldValue(Field, Field->Value());
    SetName(Field->FieldName());
}

// Value is passed separately from the field, which supplies only the type, so a value other than
// the field's current one can be bound. The parameter's name is left alone; AssignField sets it.
void TDAParam::AssignFieldValue(TField* Field, const Variant& Value) {
    if (!Field) return;
    TFieldType type = Field->DataType();
    auto* text = dynamic_cast<TStringField*>(Field);
    if (type == ftString && text && text->FixedChar()) type = ftFixedChar;
    else if (type == ftWideString && text && text->FixedChar()) type = ftFixedWideChar;
    else if (type == ftMemo && Field->Size() >= 256) type = ftString;
    else if (type == ftWideMemo && Field->Size() >= 256) type = ftWideString;
    SetDataType(type);
    if (VarIsNull(Value) || VarIsEmpty(Value)) Clear();
    else SetValue(Value);
}

void TDAParam::LoadFromStream(TStream* Stream, TFieldType BlobType) {
    if (BlobType != ftBlob && BlobType != ftMemo && BlobType != ftOraBlob && BlobType != ftOraClob &&
        BlobType != ftWideMemo)
        DataTypeNotSupported();
    SetDataType(BlobType);
    // Loading starts at the beginning wherever the caller left the stream.
    Stream->SetPosition(0);
    if (TBlob* b = Blob()) {
        b->LoadFromStream(*Stream);
        SetBound(true);
    } else {
        // A kind this class keeps no blob for (the server's large-object types) takes the
        // bytes as its plain value.
        TParam::LoadFromStream(Stream, BlobType);
        if (DataType() != BlobType) TParam::SetDataType(BlobType);
    }
}

void TDAParam::LoadFromFile(const String& FileName, TFieldType BlobType) {
    // Others may read the file while it is loaded but not write to it.
    TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&s, BlobType);
}

// The length comes from Size, so zero bytes inside the data are kept. A negative size raises an
// error naming the parameter, and size 0 gives an empty blob, which reads as null.
void TDAParam::SetBlobData(const void* Buffer, Integer Size) {
    if (Size < 0) DatabaseErrorFmt(SFieldValueError, {Name()});
    const Byte* p = static_cast<const Byte*>(Buffer);
    const AnsiString bytes(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(p) + Size);
    SetAsBlob(bytes);
}

void TDAParam::SetBlobData(const char* Buffer) {
    SetDataType(ftBlob);
    // Without a length the data ends at the first zero byte; a null pointer counts as empty text.
    SetAsAnsiString(AnsiString(Buffer ? Buffer : ""));
}

bool TDAParam::DataTypeStored() const { return static_cast<Integer>(DataType()) <= LastHostDataType; }

void TDAParam::DefineProperties(TFiler* Filer) {
    TParam::DefineProperties(Filer);
    // Defined before Value, because ReadStoredValue looks at the type to decide how to interpret
    // what it reads.
    Filer->DefineProperty(
        u"ExtDataType", [this](TReader* Reader) { SetDataType(static_cast<TFieldType>(Reader->ReadInteger())); },
        [this](TWriter* Writer) { Writer->WriteInteger(ExtDataType()); }, !DataTypeStored());
    // Array values, such as the bytes of a ftVarBytes parameter, are not streamed. Blob content
    // is, since its inherited variant is no array and WriteStoredValue fetches the content as
    // text.
    const bool storeValue = Bound() && !VarIsArray(TParam::Value());
    Filer->DefineProperty(
        u"Value", [this](TReader* Reader) { ReadStoredValue(Reader); },
        [this](TWriter* Writer) { WriteStoredValue(Writer); }, storeValue);
}

// The stored value keeps its kind: nil for Null, booleans, integers, floats (dates and
// currency as their numbers) and text for everything else.
void TDAParam::WriteStoredValue(TWriter* Writer) {
    const Variant v = IsBlob() ? Value() : TParam::Value();
    if (VarIsNullOrEmpty(v)) return Writer->WriteIdent(u"nil");
    switch (VarType(v) & varTypeMask) {
        case varBoolean: return Writer->WriteBoolean(v.AsBoolean());
        case varShortInt:
        case varByte:
        case varSmallint:
        case varWord:
        case varInteger:
        case varLongWord:
        case varInt64: return Writer->WriteInteger(v.AsInt64());
        case varSingle:
        case varDouble:
        case varDate:
        case varCurrency: return Writer->WriteFloat(v.AsDouble());
        default: return Writer->WriteString(VarToStr(v));
    }
}

void TDAParam::ReadStoredValue(TReader* Reader) {
    Variant v;
    // NextValue only looks at the kind, so each branch must consume exactly one value, nil
    // included, or the reader would be out of step for what follows.
    switch (Reader->NextValue()) {
        case vaNil:
            Reader->ReadIdent();
            v = Null();
            break;
        case vaFalse:
        case vaTrue: v = Reader->ReadBoolean(); break;
        case vaInt8:
        case vaInt16:
        case vaInt32: v = Reader->ReadInteger(); break;
        case vaInt64: v = static_cast<long long>(Reader->ReadInt64()); break;
        case vaDouble: {
            const Double d = static_cast<Double>(Reader->ReadFloat());
            // Dates and currency were written as bare numbers, so the type restores the kind: 1.5
            // becomes noon on 31 December 1899 for ftDateTime, a currency for ftBCD and stays 1.5
            // for ftFloat.
            if (IsDateType(DataType())) v = VarFromDateTime(d);
            else if (DataType() == ftCurrency || DataType() == ftBCD) v = VarAsType(Variant(d), varCurrency);
            else v = d;
            break;
        }
        default: v = Reader->ReadString(); break;
    }
    // A blob needs SetValue to get the content into its object; the others use SetHostValue so
    // that the loaded type is kept.
    if (IsBlob()) SetValue(v);
    else SetHostValue(v);
    // A value is stored only for a bound parameter, so finding one means the parameter was bound.
    SetBound(true);
}

// --- TDAParams -----------------------------------------------------------------------------

TDAParams::TDAParams(TPersistent* Owner) : TParams(Owner, TDAParam::StaticClass()) {}

TDAParam* TDAParams::CreateParam(TFieldType FldType, const String& ParamName, TParamType ParamType) {
    // The cast relies on the item class that the constructor hands to TParams.
    auto* p = static_cast<TDAParam*>(Add());
    p->SetName(ParamName);
    p->SetDataType(FldType);
    p->SetParamType(ParamType);
    return p;
}

// Objects are told to disconnect but stay attached; parameters without one are skipped.
void TDAParams::DisconnectObjects() {
    for (Integer i = 0; i < Count(); ++i)
        if (TSharedObject* obj = Items(i)->GetParamObject()) obj->Disconnect();
}

void TDAParams::Update(TCollectionItem* Item) {
    // While FNeedsUpdateItem is false, item changes do not reach the inherited update.
    if (FNeedsUpdateItem) TParams::Update(Item);
}

void DefineParamDataProperty(TFiler* Filer, TDAParams* Params, TDAParams* AncestorParams) {
    // With an ancestor the collection is written when it differs from the ancestor's, even if it
    // is now empty, so that removed parameters stay removed. Without one, only a list with entries
    // is written.
    const bool hasData = Filer->Ancestor() ? !(AncestorParams && Params->IsEqual(AncestorParams)) : Params->Count() > 0;
    Filer->DefineProperty(
        u"ParamData", [Params](TReader* Reader) { Reader->ReadCollection(Params); },
        [Params](TWriter* Writer) { Writer->WriteCollection(Params); }, hasData);
}

// --- Master/detail -------------------------------------------------------------------------

namespace {

// Value comparison that treats values of incomparable kinds as different.
bool SameParamValue(const Variant& A, const Variant& B) {
    // VarSameValue may raise for kinds it cannot compare; answering false makes the caller assign
    // the master's value.
    try {
        return VarSameValue(A, B);
    } catch (const Exception&) {
        return false;
    }
}

}  // namespace

// Copies master fields into the parameters of the same name and answers whether any was
// reassigned. Parameters without a matching field stay untouched, and a closed master changes
// nothing.
bool SetDAMasterParams(TDAParams* Params, TDataSet* Master, bool DetailActive) {
    if (!Params || !Master || !Master->Active()) return false;
    bool changed = false;
    for (Integer i = 0; i < Params->Count(); ++i) {
        TDAParam* param = Params->Items(i);
        TField* field = Master->FindField(param->Name());
        if (!field) continue;
        if (param->IsObjectDataType(field->DataType())) {
            // The master record's value object itself: the detail reads what the master holds.
            TSharedObject* obj = nullptr;
            if (auto* mem = dynamic_cast<TMemDataSet*>(Master)) obj = mem->GetBlob(field);
            param->SetDataType(field->DataType());
            // Objects are compared by identity, not content, so editing the same blob in place
            // does not count as a change. A null obj detaches the parameter's object.
            if (obj != param->GetParamObject()) {
                param->SetParamObject(obj);
                changed = true;
            }
        } else {
            // With the detail closed nothing is kept, so each matching plain parameter is assigned
            // and counts as changed.
            bool keep = false;
            if (DetailActive) {
                const Variant current = param->Value();
                // With the detail open, a parameter holding 10 is kept while the field is 10 and
                // reassigned when it becomes 11.
                if (!VarIsNullOrEmpty(current)) keep = SameParamValue(current, field->Value());
                else
                    keep = field->IsNull() && (!Master->IsEmpty() || Master->State() == dsInsert);
            }
            if (!keep) {
                param->AssignField(field);
                changed = true;
            }
        }
        param->SetParamType(ptInput);
    }
    return changed;
}

// --- TDACursorField ----------------------------------------------------------------------------

TDACursorField::TDACursorField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftCursor); }

TCRCursor* TDACursorField::AsCursor() {
    Pointer cursor = nullptr;
    // The field's data is the cursor pointer itself, so it is read straight into a pointer;
    // without data the answer is null.
    if (!GetData(&cursor)) return nullptr;
    return static_cast<TCRCursor*>(cursor);
}

TDADetailDataLink::TDADetailDataLink(TDataSet* DataSet, IDADetailDataSet* Owner) : FDataSet(DataSet), FOwner(Owner) {}

void TDADetailDataLink::ActiveChanged() {
    // The link's own Active is part of the test, so closing the master does not call
    // MasterChanged.
    if (FDataSet && FOwner && FDataSet->Active() && !FDataSet->ComponentState().Contains(csDestroying) && Active())
        FOwner->MasterChanged();
}

void TDADetailDataLink::RecordChanged(TField* Field) {
    if (!FDataSet || !FOwner || !FDataSet->Active()) return;
    TDataSet* master = DataSet();
    if (Field && (!master || Field->DataSet() != master)) return;
    // A null Field stands for a change of the whole record and goes straight to MasterChanged. A
    // change to a single field is ignored while the detail is being edited or the master record is
    // still being inserted.
    if (Field) {
        const TDataSetState detailState = FDataSet->State();
        if (detailState == dsEdit || detailState == dsInsert) return;
        if (master && master->State() == dsInsert) return;
    }
    FOwner->MasterChanged();
}

void TDADetailDataLink::CheckBrowseMode() {
    if (!FDataSet || !FDataSet->Active()) return;
    TDataSet* master = DataSet();
    const TDataSetState detailState = FDataSet->State();
    // The call is skipped only when the detail is in edit or insert and the master is absent or
    // inserting, so that pending detail edit is not ended early.
    if ((master && master->State() != dsInsert) || (detailState != dsEdit && detailState != dsInsert))
        FDataSet->CheckBrowseMode();
}
