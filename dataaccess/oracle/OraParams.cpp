/*
 * Implements Oracle command parameters whose value takes one of three shapes: a plain host
 * variant, one reference-counted value object, or a variant array with bounds 1..Length whose
 * elements may point to such objects. The data type picks the shape, so the setters, getters and
 * null test branch on it first and leave the remaining types to the TDAParam base. Arrays grow and
 * shrink through SetLength, which moves a scalar into element 1 and back again. While a driver
 * descriptor is linked, element changes are passed on to it as well. The collection part restores
 * parameters from a binary stream, replaying each entry through the same setters, so the order of
 * those calls matters.
 */
#include "dataaccess/oracle/OraParams.h"

#include "dataaccess/framework/REZevivoParams.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"

namespace {

constexpr const Char* SOraParamIndexRange = u"Index of array is not range";

bool OraParamIsTimeStamp(TFieldType t) { return t == ftTimeStamp || t == ftTimeStampTZ || t == ftTimeStampLTZ; }
bool OraParamIsInterval(TFieldType t) { return t == ftIntervalYM || t == ftIntervalDS; }

bool OraParamTypeIn(TFieldType t, std::initializer_list<TFieldType> types) {
    for (TFieldType each : types)
        if (each == t) return true;
    return false;
}

// These lists are the gates for SetTable, SetNational and SetLength. ftUnknown is in all three, so
// a flag or a length can be set before the type is known. Being namespace-scope lists, they keep
// their backing arrays alive for the whole run.
const std::initializer_list<TFieldType> OraTableTypes = {ftUnknown,   ftString,     ftInteger,     ftFloat,
                                                         ftDateTime, ftFixedChar, ftWideString, ftFixedWideChar};
const std::initializer_list<TFieldType> OraNationalTypes = {ftUnknown, ftString,  ftMemo,     ftFixedChar,
                                                            ftWideString, ftOraClob, ftWideMemo, ftFixedWideChar};
const std::initializer_list<TFieldType> OraArrayTypes = {
    ftUnknown,  ftString,  ftInteger,       ftFloat,      ftDateTime,   ftVarBytes,    ftFixedChar,     ftWideString,
    ftLargeint, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftIntervalYM, ftIntervalDS, ftTimeStampTZ, ftTimeStampLTZ,
    ftNumber};

// Anything other than the two zoned types falls through to dcOraTimeStamp, so callers test
// OraParamIsTimeStamp first.
Word OraTimeStampDataTypeOf(TFieldType t) {
    return t == ftTimeStampTZ ? dcOraTimeStampTZ : t == ftTimeStampLTZ ? dcOraTimeStampLTZ : dcOraTimeStamp;
}

// An element that carries an object is a by-ref variant around a bare pointer; other elements give
// nullptr. The result is borrowed: the reference belongs to the array, and code that overwrites
// such an element has to release the object itself.
TSharedObject* OraElementObject(const Variant& Element) {
    if (!VarIsByRef(Element)) return nullptr;
    return static_cast<TSharedObject*>(VarByRefPointer(Element));
}

}  // namespace

TOraParam::TOraParam(TCollection* Collection) : TDAParam(Collection) { SetHostValue(Unassigned()); }

TOraParam::~TOraParam() {
    // The array holds bare pointers, so dropping the variant would not release the objects behind
    // them.
    if (IsArrayValue()) ReleaseElementObjects(1);
}

// Time stamps, intervals and ftNumber count as object types here, next to LOBs, cursors and the
// structured types. SetValue relies on this to accept a by-ref variant as an object and to keep
// whole arrays of these types out of its plain array branch.
bool TOraParam::IsObjectDataType(TFieldType DataType) const {
    switch (static_cast<Integer>(DataType)) {
        case ftBlob:
        case ftMemo:
        case ftCursor:
        case ftADT:
        case ftArray:
        case ftReference:
        case ftDataSet:
        case ftOraBlob:
        case ftOraClob:
        case ftTimeStamp:
        case ftWideMemo:
        case ftBFile:
        case ftIntervalYM:
        case ftIntervalDS:
        case ftTimeStampTZ:
        case ftTimeStampLTZ:
        case ftNumber:
        case ftXML: return true;
        default: return false;
    }
}

bool TOraParam::IsBlobDataType(TFieldType DataType) const {
    return OraParamTypeIn(DataType, {ftBlob, ftMemo, ftOraBlob, ftOraClob, ftWideMemo, ftBFile});
}

bool TOraParam::IsArrayValue() const { return VarIsArray(StoredValue()); }

bool TOraParam::IsOraValueType() const {
    const TFieldType t = DataType();
    return OraParamIsTimeStamp(t) || OraParamIsInterval(t) || t == ftNumber;
}

// Makes the object for one time stamp, interval or number, used for a scalar by CreateValueObject
// and for each empty element by CreateElementObjects. Other types get nullptr, which
// CreateValueObject reads as a sign to try the base class.
TSharedObject* TOraParam::NewElementObject() const {
    const TFieldType t = DataType();
    if (OraParamIsTimeStamp(t)) return new TOraTimeStamp(OraTimeStampDataTypeOf(t));
    if (OraParamIsInterval(t)) return new TOraInterval(t == ftIntervalYM ? dcOraIntervalYM : dcOraIntervalDS);
    if (t == ftNumber) return new TOraNumber();
    return nullptr;
}

// Does nothing when an object already exists, so a type change has to free the old one before a
// new kind can be made.
void TOraParam::CreateValueObject() {
    if (FParamObject) return;
    const TFieldType t = DataType();
    switch (static_cast<Integer>(t)) {
        case ftCursor: FParamObject = new TOraCursor(); break;
        case ftOraBlob: {
            auto* lob = new TOraLob();
            lob->SetLobType(ltBlob);
            FParamObject = lob;
            break;
        }
        case ftOraClob: {
            auto* lob = new TOraLob();
            // The character form is taken from the national flag at the moment the object is made:
            // ltNClob when it is set, ltClob otherwise.
            lob->SetLobType(National() ? ltNClob : ltClob);
            if (OCIUnicode) lob->SetIsUnicode(true);
            FParamObject = lob;
            break;
        }
        case ftBFile: FParamObject = new TOraFile(); break;
        default:
            if (TSharedObject* value = NewElementObject())
                FParamObject = value;
            else if (IsBlobDataType(t))
                TDAParam::CreateValueObject();
            // Objects, REFs, collections and XML get theirs from the object layer's accessors.
            break;
    }
}

void TOraParam::SetDataType(TFieldType Value) {
    if (Value == DataType()) return;
    // An array's element objects are of the old type: they go with it (the host's type change
    // drops the array they hang on), and the new type makes its own.
    if (IsArrayValue()) ReleaseElementObjects(1);
    // The national flag is taken off while the base changes the type and then put back through
    // SetNational, which checks it against the new type rather than the old one.
    const bool national = National();
    FNational = false;
    TDAParam::SetDataType(Value);
    if (national) SetNational(true);
    if (IsArrayValue()) CreateElementObjects();
}

// The four character types report the base size; every other type answers 0, whatever size was
// set.
Integer TOraParam::Size() const {
    return OraParamTypeIn(DataType(), {ftString, ftFixedChar, ftWideString, ftFixedWideChar}) ? TDAParam::Size() : 0;
}

void TOraParam::SetNational(bool Value) {
    if (Value && !OraParamTypeIn(DataType(), OraNationalTypes)) throw Exception(u"Wrong national type");
    TDAParam::SetNational(Value);
}

// The type is checked when the flag goes on. When it goes off, SetLength(1) folds an array back
// into a scalar that keeps element 1.
void TOraParam::SetTable(bool Value) {
    if (Value == FTable) return;
    if (Value) {
        if (!OraParamTypeIn(DataType(), OraTableTypes)) throw Exception(u"This type cannot consist in table");
    } else if (IsArrayValue()) {
        SetLength(1);
    }
    FTable = Value;
}

Integer TOraParam::Length() const {
    return IsArrayValue() ? VarArrayHighBound(TParam::Value(), 1) : 1;
}

// Releases the objects of elements From..high and leaves those elements unassigned, so no stale
// pointer stays in the array. From is raised to at least 1, and a From above the high bound
// releases nothing. SetLength uses that when growing: going from 3 to 5 calls it with 6.
void TOraParam::ReleaseElementObjects(Integer From) {
    Variant array = TParam::Value();
    if (!VarIsArray(array)) return;
    const Integer high = VarArrayHighBound(array, 1);
    for (Integer i = std::max(From, 1); i <= high; ++i)
        if (TSharedObject* object = OraElementObject(VarArrayGet(array, {i}))) {
            object->Release();
            VarArrayPut(array, Unassigned(), {i});
        }
    SetHostValue(array);
}

// Fills the elements that have no object yet and keeps existing ones, so it can run after each
// resize. The value must already be an array when the type is a time stamp, interval or number;
// other types return at once.
void TOraParam::CreateElementObjects() {
    if (!IsOraValueType()) return;
    Variant array = TParam::Value();
    const Integer high = VarArrayHighBound(array, 1);
    for (Integer i = 1; i <= high; ++i)
        if (!OraElementObject(VarArrayGet(array, {i}))) VarArrayPut(array, VarByRefCreate(NewElementObject()), {i});
    SetHostValue(array);
}

// Converts between scalar and array and resizes arrays. Below 2 the value becomes a scalar holding
// the old first element; from 2 up it is an array 1..Value. Shrinking 5 to 3 releases objects 4
// and 5 before the redim cuts them off; growing 3 to 5 keeps 1 to 3 and lets CreateElementObjects
// fill 4 and 5.
void TOraParam::SetLength(Integer Value) {
    TOraParamDesc* desc = FParamDesc;
    // The descriptor is unhooked while the array is rebuilt and hooked up again near the end, so
    // MirrorToDesc works from the finished array with its element objects in place.
    FParamDesc = nullptr;
    if (Value < 2) {
        if (IsArrayValue()) {
            Variant first = VarArrayGet(TParam::Value(), {1});
            TSharedObject* firstObject = OraElementObject(first);
            if (firstObject) {
                // The first element's object becomes the scalar's value object.
                firstObject->AddRef();
                // The extra reference taken above carries the first object over this call, which
                // gives up the array's references including the one on element 1. Once
                // SetParamObject has the object, that extra reference is returned.
                ReleaseElementObjects(1);
                SetParamObject(firstObject);
                firstObject->Release();
                // Until this point the host value is still an array, though an emptied one.
                // Clearing it is what makes IsArrayValue answer false.
                SetHostValue(Unassigned());
            } else {
                ReleaseElementObjects(1);
                SetHostValue(first);
            }
        }
        return;  // the descriptor link is dropped
    }
    if (!OraParamTypeIn(DataType(), OraArrayTypes)) throw Exception(u"Type is not allowed in DML array");
    if (IsArrayValue()) {
        // Has to come before the redim: afterwards the cut-off elements can no longer be reached
        // to release their objects.
        ReleaseElementObjects(Value + 1);
        Variant array = TParam::Value();
        VarArrayRedim(array, Value);
        SetHostValue(array);
    } else {
        Variant array = VarArrayCreate({1, Value}, varVariant);
        if (IsOraValueType() && FParamObject) {
            // The scalar's object stays as the first element's.
            FParamObject->AddRef();
            // The array gets its own reference to the scalar's object before FreeObject gives up
            // the parameter's, so the value survives the move without being copied.
            VarArrayPut(array, VarByRefCreate(FParamObject), {1});
            FreeObject();
        } else {
            // The qualified TParam::Value() reads the host variant itself, not the override, which
            // would turn a time stamp, interval or number into text.
            VarArrayPut(array, TParam::Value(), {1});
        }
        SetHostValue(array);
    }
    CreateElementObjects();
    FParamDesc = desc;
    MirrorToDesc();
}

// Copies the elements only when the descriptor's length differs from the array's. With equal
// lengths there is nothing to do, because SetItemValue, SetItemObject and ItemClear write their
// own element through. ItemValue is called with indexes up to Length, so it cannot trigger another
// resize from here.
void TOraParam::MirrorToDesc() {
    if (!FParamDesc || !IsArrayValue()) return;
    const Integer length = Length();
    if (FParamDesc->GetLength() != length) {
        FParamDesc->SetLength(length);
        for (Integer i = 1; i <= length; ++i) FParamDesc->SetItemAsVariant(i, ItemValue(i));
    }
}

// Stores the link even for a scalar and then stops, since only arrays are handed over here. For an
// array the length is set first, then each element goes over as an object, a null or a plain
// variant.
void TOraParam::WriteToParamDesc(TOraParamDesc* Desc) {
    FParamDesc = Desc;
    if (!IsArrayValue()) return;
    const Integer length = Length();
    Desc->SetLength(length);
    for (Integer i = 1; i <= length; ++i) {
        const Variant element = VarArrayGet(TParam::Value(), {i});
        if (TSharedObject* object = OraElementObject(element))
            Desc->SetItemAsObject(i, object);
        else if (VarIsNullOrEmpty(element))
            Desc->SetItemNull(i, true);
        else
            Desc->SetItemAsVariant(i, element);
    }
}

// Growth applies to arrays only. With an array of 3, index 5 calls SetLength(5); on a scalar any
// positive index is accepted and the item methods work on the whole value.
void TOraParam::CheckIndex(Integer Index) {
    if (Index <= 0) throw ERangeError(SOraParamIndexRange);
    if (IsArrayValue() && Index > Length()) SetLength(Index);
}

// Not const because reading past the end of an array grows it. An element with an object comes
// back as the by-ref variant; ElementValue gives its text instead.
Variant TOraParam::ItemValue(Integer Index) {
    CheckIndex(Index);
    if (!IsArrayValue()) return Value();
    return VarArrayGet(TParam::Value(), {Index});
}

void TOraParam::SetItemValue(Integer Index, const Variant& Value) {
    CheckIndex(Index);
    if (!IsArrayValue()) {
        SetValue(Value);
        return;
    }
    Variant array = TParam::Value();
    // An element with an object is changed in place, so the array needs no storing back. Null or
    // empty input sets the object's null flag, and other values are parsed from their text, except
    // that a time stamp also takes an SQL time stamp directly.
    if (TSharedObject* object = OraElementObject(VarArrayGet(array, {Index}))) {
        const TFieldType t = DataType();
        if (OraParamIsTimeStamp(t)) {
            auto* ts = static_cast<TOraTimeStamp*>(object);
            if (VarIsNullOrEmpty(Value)) ts->SetIsNull(true);
            else if (VarIsSQLTimeStamp(Value)) SQLTimeStampToOraTimeStamp(ts, VarToSQLTimeStamp(Value));
            else ts->SetAsString(VarToStr(Value));
        } else if (OraParamIsInterval(t)) {
            auto* interval = static_cast<TOraInterval*>(object);
            if (VarIsNullOrEmpty(Value)) interval->SetIsNull(true);
            else interval->SetAsString(VarToStr(Value));
        } else {
            auto* number = static_cast<TOraNumber*>(object);
            if (VarIsNullOrEmpty(Value)) number->SetIsNull(true);
            else number->SetAsString(VarToStr(Value));
        }
        // The object is passed again after its content changed, so the descriptor sees the new
        // value and not just the pointer it already had.
        if (FParamDesc) FParamDesc->SetItemAsObject(Index, object);
        return;
    }
    VarArrayPut(array, Value, {Index});
    SetHostValue(array);
    if (FParamDesc) FParamDesc->SetItemAsVariant(Index, Value);
}

// The pointer is borrowed: no reference is added for the caller. A scalar answers nullptr while
// its value object has not been created, since nothing is made here.
TSharedObject* TOraParam::ItemObject(Integer Index) {
    CheckIndex(Index);
    if (!IsArrayValue()) return FParamObject;
    return OraElementObject(VarArrayGet(TParam::Value(), {Index}));
}

// The array takes its own reference on the new object and the caller keeps the one it had. A
// nullptr leaves the element unassigned. The object's class is not compared with DataType, yet
// SetItemValue and ElementValue cast by that type, so the caller must pass a matching one.
void TOraParam::SetItemObject(Integer Index, TSharedObject* Value) {
    CheckIndex(Index);
    if (!IsArrayValue()) {
        SetParamObject(Value);
        return;
    }
    Variant array = TParam::Value();
    if (TSharedObject* old = OraElementObject(VarArrayGet(array, {Index}))) old->Release();
    if (Value) Value->AddRef();
    VarArrayPut(array, Value ? VarByRefCreate(Value) : Unassigned(), {Index});
    SetHostValue(array);
    if (FParamDesc) FParamDesc->SetItemAsObject(Index, Value);
}

void TOraParam::ItemClear(Integer Index) {
    CheckIndex(Index);
    if (!IsArrayValue()) {
        Clear();
        return;
    }
    Variant array = TParam::Value();
    // The array's reference has to go before the element is overwritten with Null, because the
    // pointer is stored nowhere else in the array.
    if (TSharedObject* old = OraElementObject(VarArrayGet(array, {Index}))) old->Release();
    VarArrayPut(array, Null(), {Index});
    SetHostValue(array);
    if (FParamDesc) FParamDesc->SetItemNull(Index, true);
}

// Turns an element object into its text, or Null when the object is flagged null; plain elements
// pass through unchanged. Assign copies arrays through this.
Variant TOraParam::ElementValue(Integer Index) {
    const Variant element = ItemValue(Index);
    TSharedObject* object = OraElementObject(element);
    if (!object) return element;
    const TFieldType t = DataType();
    if (OraParamIsTimeStamp(t)) {
        auto* ts = static_cast<TOraTimeStamp*>(object);
        return ts->IsNull() ? Null() : Variant(ts->AsString());
    }
    if (OraParamIsInterval(t)) {
        auto* interval = static_cast<TOraInterval*>(object);
        return interval->IsNull() ? Null() : Variant(interval->AsString());
    }
    auto* number = static_cast<TOraNumber*>(object);
    return number->IsNull() ? Null() : Variant(number->AsString());
}

// A missing object and a null one both read as an empty string here, so callers that must tell
// null from text go through ReadIsNull, as Value does.
String TOraParam::OraValueText() const {
    TSharedObject* object = GetParamObject();
    if (!object) return String();
    const TFieldType t = DataType();
    if (OraParamIsTimeStamp(t)) {
        auto* ts = static_cast<TOraTimeStamp*>(object);
        return ts->IsNull() ? String() : ts->AsString();
    }
    if (OraParamIsInterval(t)) {
        auto* interval = static_cast<TOraInterval*>(object);
        return interval->IsNull() ? String() : interval->AsString();
    }
    auto* number = static_cast<TOraNumber*>(object);
    return number->IsNull() ? String() : number->AsString();
}

// Writes a scalar's text into its object, creating the object on first use. An empty string sets
// the null flag instead of being parsed, and Clear relies on that. The parameter counts as bound
// afterwards, even when the value is null.
void TOraParam::SetOraValueText(const String& Value) {
    if (!FParamObject) CreateValueObject();
    TSharedObject* object = FParamObject;
    const TFieldType t = DataType();
    if (OraParamIsTimeStamp(t)) {
        auto* ts = static_cast<TOraTimeStamp*>(object);
        if (Value.empty()) ts->SetIsNull(true); else ts->SetAsString(Value);
    } else if (OraParamIsInterval(t)) {
        auto* interval = static_cast<TOraInterval*>(object);
        if (Value.empty()) interval->SetIsNull(true); else interval->SetAsString(Value);
    } else {
        auto* number = static_cast<TOraNumber*>(object);
        if (Value.empty()) number->SetIsNull(true); else number->SetAsString(Value);
    }
    SetBound(true);
}

Variant TOraParam::Value() const {
    if (IsArrayValue()) return TParam::Value();
    if (IsOraValueType()) return ReadIsNull() ? Null() : Variant(OraValueText());
    return TDAParam::Value();
}

void TOraParam::SetValue(const Variant& Value) {
    // A by-ref variant on an object type hands over an object. Old element objects are released
    // and the host value emptied first, so the parameter is no longer an array when it takes the
    // new object.
    if (IsObjectDataType() && VarIsByRef(Value)) {
        if (IsArrayValue()) ReleaseElementObjects(1);
        SetHostValue(Unassigned());
        SetParamObject(static_cast<TSharedObject*>(VarByRefPointer(Value)));
        return;
    }
    if (VarIsArray(Value) && !IsObjectDataType()) {
        SetHostValue(Value);
        return;
    }
    // These types accept null or empty, strings, and for time stamps an SQL time stamp. Another
    // kind of variant raises EConvertError: an integer variant is refused for ftNumber, while
    // SetAsInteger with the same number works.
    if (IsOraValueType()) {
        if (VarIsNullOrEmpty(Value)) {
            SetOraValueText(String());
        } else if (OraParamIsTimeStamp(DataType()) && VarIsSQLTimeStamp(Value)) {
            SetAsSQLTimeStamp(VarToSQLTimeStamp(Value));
        } else if (VarIsStr(Value)) {
            SetOraValueText(VarToStr(Value));
        } else {
            throw EConvertError(u"Cannot convert type");
        }
        return;
    }
    TDAParam::SetValue(Value);
}

String TOraParam::AsString() const {
    if (IsOraValueType()) return OraValueText();
    // Each byte becomes one character with the same code, without a code page: byte 0x41 gives "A"
    // and 0xE9 gives U+00E9.
    if ((DataType() == ftBytes || DataType() == ftVarBytes) && VarIsArray(TParam::Value())) {
        const TBytes bytes = VarArrayToBytes(TParam::Value());
        String text;
        for (Byte b : bytes) text.push_back(static_cast<Char>(b));
        return text;
    }
    return TDAParam::AsString();
}

void TOraParam::SetAsString(const String& Value) {
    if (IsOraValueType()) {
        SetOraValueText(Value);
        return;
    }
    // Byte types and ftFixedChar go through SetValue as a string variant and so bypass the base's
    // SetAsString.
    if (DataType() == ftBytes || DataType() == ftVarBytes || DataType() == ftFixedChar) {
        SetValue(Variant(Value));
        return;
    }
    TDAParam::SetAsString(Value);
}

Integer TOraParam::AsInteger() const {
    // ReadIsNull is true for a scalar without an object as well as for a null number, so both read
    // as 0. AsFloat and AsLargeInt follow the same pattern.
    if (DataType() == ftNumber) return ReadIsNull() ? 0 : static_cast<TOraNumber*>(GetParamObject())->AsInteger();
    return TDAParam::AsInteger();
}

void TOraParam::SetAsInteger(Integer Value) {
    // Integers take the Int64 path, so there is one place that creates and fills the number
    // object. The smaller integer setters in the header end up here too.
    if (DataType() == ftNumber) {
        SetAsLargeInt(Value);
        return;
    }
    TDAParam::SetAsInteger(Value);
}

Double TOraParam::AsFloat() const {
    if (DataType() == ftNumber) return ReadIsNull() ? 0 : static_cast<TOraNumber*>(GetParamObject())->AsFloat();
    return TDAParam::AsFloat();
}

void TOraParam::SetAsFloat(Double Value) {
    if (DataType() == ftNumber) {
        // The object is made on demand, since an ftNumber scalar may not have one yet.
        if (!FParamObject) CreateValueObject();
        static_cast<TOraNumber*>(FParamObject)->SetAsFloat(Value);
        SetBound(true);
        return;
    }
    TDAParam::SetAsFloat(Value);
}

Int64 TOraParam::AsLargeInt() const {
    if (DataType() == ftNumber) return ReadIsNull() ? 0 : static_cast<TOraNumber*>(GetParamObject())->AsLargeInt();
    return TDAParam::AsLargeInt();
}

void TOraParam::SetAsLargeInt(Int64 Value) {
    if (DataType() == ftNumber) {
        if (!FParamObject) CreateValueObject();
        static_cast<TOraNumber*>(FParamObject)->SetAsLargeInt(Value);
        SetBound(true);
        return;
    }
    TDAParam::SetAsLargeInt(Value);
}

TSQLTimeStamp TOraParam::AsSQLTimeStamp() const {
    if (OraParamIsTimeStamp(DataType())) {
        // Zero-initialised, so a parameter without an object answers an all-zero time stamp.
        TSQLTimeStamp result{};
        if (auto* ts = static_cast<TOraTimeStamp*>(GetParamObject())) OraTimeStampToSQLTimeStamp(ts, result);
        return result;
    }
    return TDAParam::AsSQLTimeStamp();
}

void TOraParam::SetAsSQLTimeStamp(const TSQLTimeStamp& Value) {
    if (OraParamIsTimeStamp(DataType())) {
        if (auto* ts = static_cast<TOraTimeStamp*>(GetParamObject())) SQLTimeStampToOraTimeStamp(ts, Value);
        SetBound(true);
        return;
    }
    TDAParam::SetAsSQLTimeStamp(Value);
}

// An array of time stamps, intervals or numbers is not null as a whole, even if every element is;
// ask the elements through ElementValue. For a scalar of these types a missing object counts as
// null, and otherwise the object's own flag decides.
bool TOraParam::ReadIsNull() const {
    if (IsArrayValue()) return IsOraValueType() ? false : TParam::IsNull();
    const TFieldType t = DataType();
    if (IsOraValueType()) {
        TSharedObject* object = GetParamObject();
        if (!object) return true;
        if (OraParamIsTimeStamp(t)) return static_cast<TOraTimeStamp*>(object)->IsNull();
        if (OraParamIsInterval(t)) return static_cast<TOraInterval*>(object)->IsNull();
        return static_cast<TOraNumber*>(object)->IsNull();
    }
    // For structured types and XML, null means that no object is attached; the content of an
    // attached object is not looked at.
    if (OraParamTypeIn(t, {ftADT, ftReference, ftArray, ftDataSet, ftXML})) return !GetParamObject();
    // Oracle treats an empty character string as NULL, so an empty ftString value reports null
    // too. The other character types are left to the base.
    if (t == ftString && VarIsStr(TParam::Value()) && VarToStr(TParam::Value()).empty()) return true;
    return TDAParam::ReadIsNull();
}

// A scalar time stamp, interval or number keeps its object and just has it flagged null, which
// also marks the parameter as bound. An array of these types is left as it is; ItemClear empties
// its elements one by one.
void TOraParam::Clear() {
    if (IsArrayValue() && IsOraValueType()) return;
    if (IsOraValueType()) {
        SetOraValueText(String());
        return;
    }
    TDAParam::Clear();
}

// Shared by the typed getters. An untyped parameter first gets SetWhenUnknown; passing ftUnknown
// switches that off, and the answer is then nullptr because ftUnknown is in none of the Fits
// lists. A fitting type without an object gets one, so the pointer can be filled straight away.
TSharedObject* TOraParam::TypedObject(TFieldType SetWhenUnknown, std::initializer_list<TFieldType> Fits) {
    if (DataType() == ftUnknown && SetWhenUnknown != ftUnknown) SetDataType(SetWhenUnknown);
    if (!OraParamTypeIn(DataType(), Fits)) return nullptr;
    if (!FParamObject) CreateValueObject();
    return FParamObject;
}

// Shared by the typed setters. The old object, element objects and host value go first, because
// they belong to the old type. Going through ftUnknown and then calling TParam directly bypasses
// this class's SetDataType, and the national flag is held off during the switch and restored after
// it. The parameter ends up bound even when Value is nullptr.
void TOraParam::TakeObject(TFieldType Type, TSharedObject* Value) {
    FreeObject();
    if (IsArrayValue()) ReleaseElementObjects(1);
    SetHostValue(Unassigned());
    TDAParam::SetDataType(ftUnknown);
    const bool national = FNational;
    FNational = false;
    // The type is set without a fresh object of its own: the given one takes its place.
    TParam::SetDataType(Type);
    FNational = national;
    SetParamObject(Value);
    SetBound(true);
}

TOraCursor* TOraParam::AsCursor() {
    return static_cast<TOraCursor*>(TypedObject(ftCursor, {ftCursor}));
}
void TOraParam::SetAsCursor(TOraCursor* Value) { TakeObject(ftCursor, Value); }

// Accepts any of the three LOB-like types, so on an ftBFile parameter the result is the TOraFile
// seen as a TOraLob. AsOraClob accepts the same set and differs in the type it gives an untyped
// parameter.
TOraLob* TOraParam::AsOraBlob() {
    return static_cast<TOraLob*>(TypedObject(ftOraBlob, {ftOraBlob, ftOraClob, ftBFile}));
}
void TOraParam::SetAsOraBlob(TOraLob* Value) { TakeObject(ftOraBlob, Value); }

TOraLob* TOraParam::AsOraClob() {
    return static_cast<TOraLob*>(TypedObject(ftOraClob, {ftOraBlob, ftOraClob, ftBFile}));
}
void TOraParam::SetAsOraClob(TOraLob* Value) { TakeObject(ftOraClob, Value); }

TOraFile* TOraParam::AsBFile() { return static_cast<TOraFile*>(TypedObject(ftBFile, {ftBFile})); }
void TOraParam::SetAsBFile(TOraFile* Value) { TakeObject(ftBFile, Value); }

TOraTimeStamp* TOraParam::AsTimeStamp() {
    // An untyped parameter becomes ftTimeStampTZ here, whereas SetAsTimeStamp takes the type from
    // the object it is given.
    return static_cast<TOraTimeStamp*>(TypedObject(ftTimeStampTZ, {ftTimeStamp, ftTimeStampTZ, ftTimeStampLTZ}));
}

void TOraParam::SetAsTimeStamp(TOraTimeStamp* Value) {
    // The descriptor type of the object decides the field type; nullptr or a descriptor without a
    // zone gives ftTimeStamp.
    TFieldType type = ftTimeStamp;
    if (Value && Value->DescriptorType() == OCI_DTYPE_TIMESTAMP_LTZ) type = ftTimeStampLTZ;
    else if (Value && Value->DescriptorType() == OCI_DTYPE_TIMESTAMP_TZ) type = ftTimeStampTZ;
    TakeObject(type, Value);
}

TOraInterval* TOraParam::AsInterval() {
    // Passes ftUnknown because an interval may be either of two types, so an untyped parameter
    // answers nullptr until its type is set. AsNumber behaves the same way.
    return static_cast<TOraInterval*>(TypedObject(ftUnknown, {ftIntervalYM, ftIntervalDS}));
}

void TOraParam::SetAsInterval(TOraInterval* Value) {
    // nullptr, like any descriptor other than year-to-month, gives ftIntervalDS.
    TakeObject(Value && Value->DescriptorType() == OCI_DTYPE_INTERVAL_YM ? ftIntervalYM : ftIntervalDS, Value);
}

TOraNumber* TOraParam::AsNumber() { return static_cast<TOraNumber*>(TypedObject(ftUnknown, {ftNumber})); }
void TOraParam::SetAsNumber(TOraNumber* Value) { TakeObject(ftNumber, Value); }

// The base copies what all parameters share; the rest applies when the source is a TOraParam too.
// FTable is copied directly, without SetTable's type check or its folding of arrays.
void TOraParam::Assign(TPersistent* Source) {
    TDAParam::Assign(Source);
    auto* source = dynamic_cast<TOraParam*>(Source);
    if (!source) return;
    FTable = source->FTable;
    // The flag is raised only if the type now held has a national form, so this call skips
    // SetNational's exception.
    if (source->National() && OraParamTypeIn(DataType(), OraNationalTypes)) TDAParam::SetNational(true);
    FHasDefault = source->FHasDefault;
    FIsResult = source->FIsResult;
    // A time stamp, interval or number is its value object: the copy gets one of its own.
    if (IsOraValueType() && !source->IsArrayValue() && source->FParamObject) {
        if (auto* stamp = dynamic_cast<TOraTimeStamp*>(source->FParamObject)) stamp->AssignTo(AsTimeStamp());
        else if (auto* interval = dynamic_cast<TOraInterval*>(source->FParamObject)) interval->AssignTo(AsInterval());
        else if (auto* number = dynamic_cast<TOraNumber*>(source->FParamObject)) number->AssignTo(AsNumber());
    }
    if (source->IsArrayValue()) {
        // The length is set first so the elements exist before they are filled. Element objects
        // travel as text: ElementValue gives the string and SetItemValue parses it.
        SetLength(source->Length());
        for (Integer i = 1; i <= source->Length(); ++i) SetItemValue(i, source->ElementValue(i));
    }
}

void TOraParam::AssignTo(TPersistent* Dest) { TDAParam::AssignTo(Dest); }

void TOraParam::AssignFieldValue(TField* Field, const Variant& Value) {
    TDAParam::AssignFieldValue(Field, Value);
    // The flag is worked out afresh for each field: it is set when the field's descriptor is an
    // NCHAR kind and stays false for a missing field, another kind of data set or a field without
    // a descriptor.
    FNational = false;
    auto* dataSet = Field ? dynamic_cast<TMemDataSet*>(Field->DataSet()) : nullptr;
    if (!dataSet) return;
    if (TFieldDesc* desc = dataSet->GetFieldDesc(Field))
        if (desc->SubDataType() == dcOraNChar || desc->SubDataType() == dcOraNWideChar) FNational = true;
}

void TOraParam::DefineProperties(TFiler* Filer) {
    TDAParam::DefineProperties(Filer);
    // The last argument says whether there is anything to write, so HasDefault, like IsResult
    // below, is stored only when true and a missing entry leaves the default of false.
    Filer->DefineProperty(
        u"HasDefault", [this](TReader* Reader) { FHasDefault = Reader->ReadBoolean(); },
        [this](TWriter* Writer) { Writer->WriteBoolean(FHasDefault); }, FHasDefault);
    Filer->DefineProperty(
        u"IsResult", [this](TReader* Reader) { FIsResult = Reader->ReadBoolean(); },
        [this](TWriter* Writer) { Writer->WriteBoolean(FIsResult); }, FIsResult);
}

// --- TOraParams ----------------------------------------------------------------------------------

TOraParams::TOraParams(TPersistent* Owner) : TDAParams(Owner, TOraParam::StaticClass()) { SetNeedsUpdateItem(true); }

void TOraParams::DefineProperties(TFiler* Filer) {
    TDAParams::DefineProperties(Filer);
    // No writer and a false has-data flag make this a read-only property: old streams load and new
    // ones omit it.
    Filer->DefineBinaryProperty(u"Data", [this](TStream* Stream) { ReadBinaryData(Stream); }, nullptr, false);
}

namespace {

// Reads exactly Count bytes or refuses the stream.
void OraParamsReadExact(TStream* Stream, void* Buffer, Integer Count) {
    if (Count > 0 && Stream->Read(Buffer, Count) != Count) throw EReadError(u"Invalid parameter data");
}

// The internal data types a stored parameter may carry (the others have no field type).
bool OraParamsKnownDataType(Word DataType) {
    // The ranges depend on the numeric order of the dc constants, so adding or moving one inside a
    // range changes what is accepted. The type 0 passes as well and is read as ftUnknown.
    return DataType <= dcCursor || (DataType >= dcOraBlob && DataType <= dcOraBFile) ||
           (DataType >= dcOraLabel && DataType <= dcFixedWideChar) || DataType == dcOraWideClob;
}

// The largest DML array a stored parameter may ask for; the elements themselves are not stored.
constexpr Integer OraParamsMaxStoredLength = 65535;

// Copies the bytes as they lie in the stream, so stored numbers must be in the machine's byte
// order and T must be a plain type of the exact stored width.
template <typename T>
T OraParamsRead(TStream* Stream) {
    T value{};
    OraParamsReadExact(Stream, &value, sizeof value);
    return value;
}

}  // namespace

// The stream holds a version byte and a Word count, then per entry: name length and name, data
// type, a size for character types, value length and value, null flag, table flag, array length
// and, above version 1, the parameter type. Nothing marks where an entry starts, so each field
// must be consumed exactly, even if unused. Entries take effect as they are read, and an exception
// leaves the earlier ones applied.
void TOraParams::ReadBinaryData(TStream* Stream) {
    TOraDataTypesMap typesMap;
    const Byte version = OraParamsRead<Byte>(Stream);
    const Word count = OraParamsRead<Word>(Stream);
    for (Word n = 0; n < count; ++n) {
        const Byte nameLength = OraParamsRead<Byte>(Stream);
        AnsiString name(nameLength, '\0');
        OraParamsReadExact(Stream, name.data(), nameLength);
        TOraParam* param = ParamByName(AnsiToString(name));
        const Word dataType = OraParamsRead<Word>(Stream);
        if (!OraParamsKnownDataType(dataType)) throw EReadError(u"Invalid parameter data");
        const TFieldType fieldType = dataType ? typesMap.GetFieldType(dataType) : ftUnknown;
        param->SetDataType(fieldType);
        // The listed types have neither size nor value in the stream; for them the null flag
        // follows the data type directly.
        if (!OraParamTypeIn(fieldType, {ftUnknown, ftBlob, ftMemo, ftCursor, ftWideMemo})) {
            const bool wide = fieldType == ftWideString || fieldType == ftFixedWideChar;
            if (OraParamTypeIn(fieldType, {ftString, ftFixedChar, ftWideString, ftFixedWideChar}))
                param->SetSize(OraParamsRead<Integer>(Stream));
            const Word valueLength = OraParamsRead<Word>(Stream);
            // The whole stored value is read, however long: a shorter buffer would cut it and
            // leave the rest to be taken for the next entry.
            std::string bytes(valueLength, '\0');
            OraParamsReadExact(Stream, bytes.data(), valueLength);
            // Structured types do store value bytes. They were read above to keep the stream
            // position right and are dropped here.
            if (!OraParamTypeIn(fieldType, {ftADT, ftArray, ftReference, ftDataSet}) && valueLength > 0) {
                if (wide) {
                    // The length counts bytes and a character takes two. A value of 10 bytes
                    // holding "AB" and zero padding gives 5 characters, and trimming the trailing
                    // zeros leaves 2.
                    String text(valueLength / 2, u'\0');
                    std::memcpy(text.data(), bytes.data(), text.size() * 2);
                    while (!text.empty() && text.back() == u'\0') text.pop_back();
                    param->SetValue(Variant(text));
                } else if (OraParamTypeIn(fieldType, {ftString, ftFixedChar})) {
                    AnsiString text(bytes);
                    while (!text.empty() && text.back() == '\0') text.pop_back();
                    param->SetValue(Variant(AnsiToString(text)));
                } else {
                    // A fixed-size value shorter than its type would be read past its end.
                    if (valueLength < FixedFieldDataSize(fieldType)) throw EReadError(u"Invalid parameter data");
                    param->SetData(bytes.data());
                }
            }
        }
        // The null flag comes after the value and overrides it. It is applied before the array is
        // built, while the value is still a scalar.
        if (OraParamsRead<Byte>(Stream) != 0) param->Clear();
        // Has to run before the length is applied: turning the table flag off folds an array to
        // its first element. A true flag on a type that cannot be a table raises SetTable's
        // exception.
        param->SetTable(OraParamsRead<Byte>(Stream) != 0);
        const Integer length = OraParamsRead<Integer>(Stream);
        if (length > OraParamsMaxStoredLength) throw EReadError(u"Invalid parameter data");
        // The value read above becomes element 1 and the others start empty. Lengths of 1 or less
        // leave the parameter as it is.
        if (length > 1) param->SetLength(length);
        // Version 1 entries end with the length. Reading a type byte from them would take the
        // first byte of the next entry.
        if (version > 1) {
            const Byte paramType = OraParamsRead<Byte>(Stream);
            if (paramType > ptResult) throw EReadError(u"Invalid parameter data");
            param->SetParamType(static_cast<TParamType>(paramType));
        }
    }
}
