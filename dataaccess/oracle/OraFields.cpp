/*
 * Turns Oracle column kinds into dataset fields. Two type maps translate between internal data
 * types and field types, OraFieldClass picks the field class for a type, and the field classes
 * then read and write the record. The time stamp, interval, number and XML fields share one path:
 * fetch the object pointer from the record slot, change the object in place, then pass the same
 * pointer back through SetData. Their setters do nothing when the slot holds no object, and their
 * getters then answer null, empty or zero. BFILE fields change only the directory and file name,
 * while the contents are read through a stream that opens the server file when it is not cached.
 */
#include "dataaccess/oracle/OraFields.h"

#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/oracle/OraObjects.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"

#include <cstring>

// Looked at on each read of a REF field's text, so a change takes effect at the next read without
// reopening the dataset.
bool RefAsHex = false;

// --- Type maps -----------------------------------------------------------------------------------

TFieldType TCustomOraDataTypesMap::GetFieldType(Word DataType) {
    // The kinds answered with ftUnknown have no field type at this level. TOraDataTypesMap looks
    // in its own table first and so gives most of them a type; dcOraUndefined and dcOraURowId are
    // not in that table and stay unknown there too.
    switch (DataType) {
        case dcSQLTimeStamp: return ftTimeStamp;
        case dcOraBlob: return ftOraBlob;
        case dcOraClob:
        case dcOraWideClob: return ftOraClob;
        case dcFixedChar: return ftFixedChar;
        case dcFixedWideChar: return ftFixedWideChar;
        case dcOraBFile:
        case dcOraLabel:
        case dcOraUndefined:
        case dcOraTimeStamp:
        case dcOraTimeStampTZ:
        case dcOraTimeStampLTZ:
        case dcOraIntervalYM:
        case dcOraIntervalDS:
        case dcOraURowId:
        case dcOraNumber:
        case dcOraXML: return ftUnknown;
        default: return TDataTypesMap::GetFieldType(DataType);
    }
}

Integer TCustomOraDataTypesMap::GetDataType(TFieldType FieldType) {
    // Not an exact inverse of GetFieldType: several field types fold into one data type, and some
    // kinds do not survive the round trip. For example, dcOraWideClob becomes ftOraClob, which
    // comes back as dcOraClob.
    switch (FieldType) {
        case ftSmallint:
        case ftWord:
        case ftShortint:
        case ftByte: return dcInt32;
        case ftCurrency: return dcFloat;
        case ftBCD:
        case ftAutoInc:
        case ftVariant:
        case ftGuid: return dcUnknown;
        case ftDate:
        case ftTime: return dcDateTime;
        case ftFixedChar: return dcFixedChar;
        case ftOraBlob: return dcOraBlob;
        case ftOraClob: return dcOraClob;
        case ftTimeStamp: return dcSQLTimeStamp;
        case ftFixedWideChar: return dcFixedWideChar;
        case ftOraTimeStamp: return dcOraTimeStamp;
        case ftLongWord: return dcInt64;
        default: return TDataTypesMap::GetDataType(FieldType);
    }
}

namespace {

// The rows are searched in both directions and the first match wins, so a field type or data type
// may stand in one row only; a second row with the same value would never be reached in that
// direction.
struct TOraFieldTypeRow {
    TFieldType FieldType;
    Word DataType;
};

// One row per Oracle field-type code; the time-stamp row maps the host's ftTimeStamp.
constexpr TOraFieldTypeRow OraFieldTypeRows[] = {
    {ftTimeStamp, dcOraTimeStamp},       {ftBFile, dcOraBFile},
    {ftLabel, dcOraLabel},               {ftIntervalYM, dcOraIntervalYM},
    {ftIntervalDS, dcOraIntervalDS},     {ftTimeStampTZ, dcOraTimeStampTZ},
    {ftTimeStampLTZ, dcOraTimeStampLTZ}, {ftNumber, dcOraNumber},
    {ftXML, dcOraXML},
};

}  // namespace

TFieldType TOraDataTypesMap::GetFieldType(Word DataType) {
    // The table has to be asked before the base map, which answers ftUnknown for these same data
    // types.
    for (const TOraFieldTypeRow& row : OraFieldTypeRows)
        if (row.DataType == DataType) return row.FieldType;
    return TCustomOraDataTypesMap::GetFieldType(DataType);
}

Integer TOraDataTypesMap::GetDataType(TFieldType FieldType) {
    // The table also overrides the base here: ftTimeStamp gives dcOraTimeStamp, where the base map
    // alone would give dcSQLTimeStamp. A dcSQLTimeStamp column, which GetFieldType maps to
    // ftTimeStamp, therefore comes back as dcOraTimeStamp.
    for (const TOraFieldTypeRow& row : OraFieldTypeRows)
        if (row.FieldType == FieldType) return row.DataType;
    return TCustomOraDataTypesMap::GetDataType(FieldType);
}

TClass OraFieldClass(TFieldType FieldType) {
    // Switches on the integer value because the Oracle codes from 100 up are constants cast to
    // TFieldType, not enumerators of the host type.
    switch (static_cast<Integer>(FieldType)) {
        case ftTimeStamp:
        case ftTimeStampTZ:
        case ftTimeStampLTZ: return TOraTimeStampField::StaticClass();
        case ftBFile: return TBFileField::StaticClass();
        case ftLabel: return TLabelField::StaticClass();
        case ftIntervalYM:
        case ftIntervalDS: return TOraIntervalField::StaticClass();
        case ftNumber: return TOraNumberField::StaticClass();
        case ftXML: return TOraXMLField::StaticClass();
        case ftCursor: return TCursorField::StaticClass();
        case ftDataSet: return TOraDataSetField::StaticClass();
        case ftReference: return TOraReferenceField::StaticClass();
        default: return DefaultFieldClass(FieldType);
    }
}

void RegisterOraFieldClasses() {
    // The initializer of a local static runs once, on the first call, so later calls register
    // nothing. A class already registered under one of the names is left in place.
    static const bool registered = [] {
        for (TClass cls : {TCursorField::StaticClass(), TBFileField::StaticClass(), TOraDataSetField::StaticClass(),
                           TOraReferenceField::StaticClass(), TOraTimeStampField::StaticClass(),
                           TOraIntervalField::StaticClass(), TOraNumberField::StaticClass(),
                           TOraXMLField::StaticClass()})
            if (!GetClass(cls->ClassName())) RegisterClass(cls);
        return true;
    }();
    (void)registered;
}

namespace {

// The published properties of the value-object fields, so persistent fields keep them.
const bool OraFieldsPublished = [] {
    PublishProperties(TOraTimeStampField::StaticClass(),
                      {PublishedProperty(u"Format", &TOraTimeStampField::Format, &TOraTimeStampField::SetFormat)});
    // The defaults 2 and 6 repeat the initial values of FLeadPrecision and FFracPrecision. Change
    // them together, or a property left out of a form because it equals its default would load as
    // something else.
    PublishProperties(TOraIntervalField::StaticClass(),
                      {PublishedProperty(u"LeadPrecision", &TOraIntervalField::LeadPrecision,
                                         &TOraIntervalField::SetLeadPrecision)
                           .Default(2),
                       PublishedProperty(u"FracPrecision", &TOraIntervalField::FracPrecision,
                                         &TOraIntervalField::SetFracPrecision)
                           .Default(6)});
    // The default has to match the initial value of FAutoRefresh for the same reason.
    PublishProperties(TBFileField::StaticClass(), {PublishedProperty(u"AutoRefresh", &TBFileField::AutoRefresh,
                                                                     &TBFileField::SetAutoRefresh)
                                                       .Default(true)});
    return true;
}();

// "(Name)", upper-cased when the field holds a value.
String OraClassDescription(const String& Name, bool IsNull) {
    // For the name "BFile" this gives "(BFile)" when null and "(BFILE)" when there is a value, so
    // the letter case alone tells the two apart.
    const String text = u"(" + Name + u")";
    return IsNull ? text : AnsiUpperCase(text);
}

}  // namespace

TSharedObject* OraRecordObject(TData* Data, TFieldDesc* Desc, void* RecBuf) {
    // Blob kinds are fetched through the data object by field number; the other kinds keep a bare
    // pointer in the record at the field's offset. That pointer is copied out with memcpy, which
    // needs no particular alignment of the slot. RecBuf must be a valid record buffer, as it is
    // not checked here.
    if (Data->IsBlobFieldType(Desc->DataType())) return Data->GetObject(Desc->FieldNo(), RecBuf);
    Pointer object = nullptr;
    std::memcpy(&object, static_cast<Byte*>(RecBuf) + Desc->Offset(), sizeof object);
    return static_cast<TSharedObject*>(object);
}

// --- TCursorField, TLabelField, nested table and REF fields --------------------------------------

TOraCursor* TCursorField::AsCursor() { return static_cast<TOraCursor*>(TDACursorField::AsCursor()); }

TLabelField::TLabelField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftLabel); }

String TOraDataSetField::GetAsString() { return OraClassDescription(u"DataSet", IsNull()); }

void TOraDataSetField::Bind(bool Binding) {
    TDataSetField::Bind(Binding);
    // Unbinding drops the flag, so a change noted during one binding is not reported after the
    // next one.
    if (!Binding) FModified = false;
}

String TOraReferenceField::GetAsString() {
    // The two modes differ for a null REF: without RefAsHex it reads as "(Reference)", with it as
    // an empty text. An object in the slot that is not a TOraRef also reads as empty in
    // hexadecimal mode.
    if (!RefAsHex) return OraClassDescription(u"Reference", IsNull());
    if (!DataSet() || IsNull()) return String();
    Pointer object = nullptr;
    GetData(&object);
    auto* ref = dynamic_cast<TOraRef*>(static_cast<TSharedObject*>(object));
    return ref ? ref->AsHex() : String();
}

void TOraReferenceField::Bind(bool Binding) {
    TReferenceField::Bind(Binding);
    // As with the nested table field, the flag lasts only as long as the binding.
    if (!Binding) FModified = false;
}

// --- TBFileField ---------------------------------------------------------------------------------

TBFileField::TBFileField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftBFile); }

void TBFileField::SetBlobType(TFieldType) { SetDataType(ftBFile); }

TOraFile* TBFileField::AsFile() {
    Pointer object = nullptr;
    // A field without an open dataset has no record to read, so the answer is nullptr before
    // GetData is tried. Callers must take nullptr as a normal result.
    if (!DataSet() || !DataSet()->Active()) return nullptr;
    GetData(&object);
    return static_cast<TOraFile*>(object);
}

String TBFileField::FileDir() {
    TOraFile* file = AsFile();
    return file ? file->FileDir() : String();
}

String TBFileField::FileName() {
    TOraFile* file = AsFile();
    return file ? file->FileName() : String();
}

void TBFileField::SetFileDir(const String& Value) { WriteName(true, Value); }
void TBFileField::SetFileName(const String& Value) { WriteName(false, Value); }

// Shared by both name setters. It changes the file object in place and then reports the change to
// the dataset.
void TBFileField::WriteName(bool Directory, const String& Value) {
    static const TDataSetStates writable{dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsInternalCalc};
    // The qualified call to TBlobField::CanModify is needed: this class's own CanModify always
    // answers false, and using it would refuse every change of name.
    if (!TBlobField::CanModify() || !DataSet() || !writable.Contains(DataSet()->State())) DatabaseError(SNotEditing, DataSet());
    TOraFile* file = AsFile();
    if (!file) DatabaseError(SNotEditing, DataSet());
    // Must come before the name is changed, while the object still holds the old directory and
    // file name.
    file->SaveToRollback();
    if (Directory)
        file->SetFileDir(Value);
    else
        file->SetFileName(Value);
    // With FAutoRefresh on, setting FileDir and then FileName refreshes twice, the first time with
    // the new directory and the old file name. To change both in one go, switch AutoRefresh off,
    // set the two names and call Refresh once.
    if (FAutoRefresh) file->Refresh();
    Pointer object = file;
    // The pointer is the same as before; storing it again is what tells the dataset that the field
    // was written.
    SetData(&object);
    SetModified(true);
}

bool TBFileField::Exists() {
    TOraFile* file = AsFile();
    return file && file->Exists();
}

void TBFileField::Refresh() {
    if (TOraFile* file = AsFile()) file->Refresh();
    FocusControl();
}

// Null needs both names empty, so a directory without a file name already counts as a value. With
// no file object both names read as empty and the field is null.
bool TBFileField::GetIsNull() { return FileDir().empty() && FileName().empty(); }

// The display text is only a marker for the presence of a value; neither the names nor the
// contents of the file appear in it.
void TBFileField::GetText(String& Text, bool) { Text = OraClassDescription(u"BFile", IsNull()); }

// --- Value-object fields -------------------------------------------------------------------------

TSharedObject* TOraObjectValueField::ValueObject() {
    if (!DataSet()) return nullptr;
    // Starts as nullptr so that a GetData that stores nothing yields no object instead of an
    // undefined pointer.
    Pointer object = nullptr;
    GetData(&object);
    return static_cast<TSharedObject*>(object);
}

void TOraObjectValueField::StoreValueObject(TSharedObject* Object) {
    Pointer object = Object;
    // The field's value is the pointer itself, as DataSize says, so SetData gets the address of
    // the pointer variable and not the address of the object.
    SetData(&object);
}

void TOraObjectValueField::DefineProperties(TFiler* Filer) {
    // The type is written as a number and read back through the virtual SetFieldType, where each
    // class takes only its own codes. For example, a time stamp field reading 106 becomes
    // ftTimeStampLTZ, while 104, an interval code, is ignored and the type set by the constructor
    // stays.
    TField::DefineProperties(Filer);
    Filer->DefineProperty(
        u"DataType", [this](TReader* Reader) { SetFieldType(static_cast<TFieldType>(Reader->ReadInteger())); },
        [this](TWriter* Writer) { Writer->WriteInteger(static_cast<Integer>(DataType())); }, true);
}

namespace {

// Being noreturn, it lets setters use it as a guard: the interval and XML SetVarValue go straight
// on to the string conversion after the check.
[[noreturn]] void OraFieldCannotConvert() { throw EConvertError(u"Cannot convert type"); }

// Smallint, integer, byte and word values; 64-bit and currency values are not among them.
bool OraVarIsSmallInteger(TVarType vt) {
    return vt == varSmallint || vt == varInteger || vt == varByte || vt == varWord;
}

}  // namespace

TOraTimeStampField::TOraTimeStampField(TComponent* AOwner) : TOraObjectValueField(AOwner) { SetDataType(ftTimeStamp); }

void TOraTimeStampField::SetFieldType(TFieldType Value) {
    // Other codes are ignored without an error, so the field keeps the type it had.
    if (Value == ftTimeStamp || Value == ftTimeStampTZ || Value == ftTimeStampLTZ) SetDataType(Value);
}

bool TOraTimeStampField::GetIsNull() {
    TOraTimeStamp* ts = AsTimeStamp();
    return !ts || ts->IsNull();
}

String TOraTimeStampField::GetAsString() {
    TOraTimeStamp* ts = AsTimeStamp();
    if (!ts || ts->IsNull()) return String();
    // The format belongs to the field but the conversion is done by the record's object, and
    // SetFormat on the field touches no object. It therefore has to be handed over before each
    // conversion, here and in SetAsString.
    ts->SetFormat(FFormat);
    return ts->AsString();
}

void TOraTimeStampField::SetAsString(const String& Value) {
    TOraTimeStamp* ts = AsTimeStamp();
    if (!ts) return;
    // An empty text means null and is not parsed. The null state is stored through
    // StoreValueObject like any other value, so the dataset notices it too.
    if (Value.empty()) {
        ts->SetIsNull(true);
    } else {
        ts->SetFormat(FFormat);
        ts->SetAsString(Value);
    }
    StoreValueObject(ts);
}

TDateTime TOraTimeStampField::GetAsDateTime() {
    TOraTimeStamp* ts = AsTimeStamp();
    // Null reads as 0, which is also a valid TDateTime (30 December 1899); IsNull is needed to
    // tell them apart.
    return ts && !ts->IsNull() ? ts->AsDateTime() : 0;
}

void TOraTimeStampField::SetAsDateTime(TDateTime Value) {
    TOraTimeStamp* ts = AsTimeStamp();
    if (!ts) return;
    ts->SetAsDateTime(Value);
    StoreValueObject(ts);
}

TSQLTimeStamp TOraTimeStampField::GetAsSQLTimeStamp() {
    TSQLTimeStamp result{};
    // Only a missing object is caught here and gives the zeroed result; an object that is null
    // still goes to the conversion. GetAsVariant tests IsNull first for that reason, so that null
    // comes out as Null and not as a time stamp.
    if (TOraTimeStamp* ts = AsTimeStamp()) OraTimeStampToSQLTimeStamp(ts, result);
    return result;
}

void TOraTimeStampField::SetAsSQLTimeStamp(const TSQLTimeStamp& Value) {
    TOraTimeStamp* ts = AsTimeStamp();
    if (!ts) return;
    SQLTimeStampToOraTimeStamp(ts, Value);
    StoreValueObject(ts);
}

Variant TOraTimeStampField::GetAsVariant() {
    if (IsNull()) return Null();
    return VarSQLTimeStampCreate(GetAsSQLTimeStamp());
}

void TOraTimeStampField::SetVarValue(const Variant& Value) {
    const TVarType vt = VarType(Value);
    // Picks the setter by the variant's type. Numbers are not taken as dates: a varDouble ends in
    // EConvertError, although a varDate is itself read as a double.
    if (vt == VarSQLTimeStamp())
        SetAsSQLTimeStamp(VarToSQLTimeStamp(Value));
    else if (vt == varDate)
        SetAsDateTime(Value.AsDouble());
    else if (VarIsStr(Value))
        SetAsString(VarToStr(Value));
    else
        OraFieldCannotConvert();
}

void TOraTimeStampField::GetText(String& Text, bool) { Text = GetAsString(); }

TOraIntervalField::TOraIntervalField(TComponent* AOwner) : TOraObjectValueField(AOwner) { SetDataType(ftIntervalDS); }

void TOraIntervalField::SetFieldType(TFieldType Value) {
    if (Value == ftIntervalYM || Value == ftIntervalDS) SetDataType(Value);
}

bool TOraIntervalField::GetIsNull() {
    TOraInterval* interval = AsInterval();
    return !interval || interval->IsNull();
}

String TOraIntervalField::GetAsString() {
    TOraInterval* interval = AsInterval();
    if (!interval) return String();
    // The precisions are kept in the field and passed to the object before each conversion. The
    // cast keeps only the low eight bits, so they must stay within 0..255; 256 would arrive as 0.
    interval->SetLeadPrecision(static_cast<Byte>(FLeadPrecision));
    interval->SetFracPrecision(static_cast<Byte>(FFracPrecision));
    return interval->IsNull() ? String() : interval->AsString();
}

void TOraIntervalField::SetAsString(const String& Value) {
    TOraInterval* interval = AsInterval();
    if (!interval) return;
    if (Value.empty()) {
        interval->SetIsNull(true);
    } else {
        // The same precisions must be in place before the text is parsed; setting null does not
        // need them.
        interval->SetLeadPrecision(static_cast<Byte>(FLeadPrecision));
        interval->SetFracPrecision(static_cast<Byte>(FFracPrecision));
        interval->SetAsString(Value);
    }
    StoreValueObject(interval);
}

Variant TOraIntervalField::GetAsVariant() {
    TOraInterval* interval = AsInterval();
    if (!interval || interval->IsNull()) return Null();
    return Variant(interval->AsString());
}

void TOraIntervalField::SetVarValue(const Variant& Value) {
    // An interval is accepted only as text; a numeric or date variant raises EConvertError.
    if (!VarIsStr(Value)) OraFieldCannotConvert();
    SetAsString(VarToStr(Value));
}

void TOraIntervalField::GetText(String& Text, bool) { Text = GetAsString(); }

TOraNumberField::TOraNumberField(TComponent* AOwner) : TOraObjectValueField(AOwner) { SetDataType(ftNumber); }

void TOraNumberField::SetFieldType(TFieldType Value) {
    if (Value == ftNumber) SetDataType(Value);
}

bool TOraNumberField::IsValidChar(Char InputChar) {
    const TFormatSettings& fs = FormatSettings();
    // Judges one character at a time, not the whole input: "1E5" passes, but so does each
    // character of "--". The separators are taken from the format settings current at the time of
    // the call.
    return InputChar == u'+' || InputChar == u'-' || (InputChar >= u'0' && InputChar <= u'9') || InputChar == u'E' ||
           InputChar == u'e' || InputChar == fs.DecimalSeparator || InputChar == fs.ThousandSeparator;
}

bool TOraNumberField::GetIsNull() {
    TOraNumber* number = AsNumber();
    return !number || number->IsNull();
}

String TOraNumberField::GetAsString() {
    TOraNumber* number = AsNumber();
    return number && !number->IsNull() ? number->AsString() : String();
}

Integer TOraNumberField::GetAsInteger() {
    TOraNumber* number = AsNumber();
    // Null and a missing object read as 0 here and in the two getters below, so only IsNull or the
    // variant tells null from a stored zero.
    return number && !number->IsNull() ? number->AsInteger() : 0;
}

Int64 TOraNumberField::GetAsLargeInt() {
    TOraNumber* number = AsNumber();
    return number && !number->IsNull() ? number->AsLargeInt() : 0;
}

Double TOraNumberField::GetAsFloat() {
    TOraNumber* number = AsNumber();
    return number && !number->IsNull() ? number->AsFloat() : 0;
}

void TOraNumberField::SetAsString(const String& Value) {
    TOraNumber* number = AsNumber();
    if (!number) return;
    // Empty text sets null, as in the time stamp and interval fields.
    if (Value.empty())
        number->SetIsNull(true);
    else
        number->SetAsString(Value);
    StoreValueObject(number);
}

// Widening to Int64 loses nothing and leaves one path for storing integers.
void TOraNumberField::SetAsInteger(Integer Value) { SetAsLargeInt(Value); }

void TOraNumberField::SetAsLargeInt(Int64 Value) {
    TOraNumber* number = AsNumber();
    if (!number) return;
    number->SetAsLargeInt(Value);
    StoreValueObject(number);
}

void TOraNumberField::SetAsFloat(Double Value) {
    TOraNumber* number = AsNumber();
    if (!number) return;
    // A Double carries about 15 to 17 significant digits and a NUMBER up to 38, so values that
    // need more digits should be set through SetAsString.
    number->SetAsFloat(Value);
    StoreValueObject(number);
}

Variant TOraNumberField::GetAsVariant() {
    if (IsNull()) return Null();
    // The variant holds text, not a floating-point number, because a Double could not carry every
    // digit of a NUMBER. Code that reads it must expect a string.
    return Variant(GetAsString());
}

void TOraNumberField::SetVarValue(const Variant& Value) {
    const TVarType vt = VarType(Value);
    // 64-bit integers and currency values match no branch and raise EConvertError; callers can use
    // SetAsLargeInt or pass text instead.
    if (OraVarIsSmallInteger(vt))
        SetAsInteger(Value.AsInteger());
    else if (vt == varSingle || vt == varDouble)
        SetAsFloat(Value.AsDouble());
    else if (VarIsStr(Value))
        SetAsString(VarToStr(Value));
    else
        OraFieldCannotConvert();
}

void TOraNumberField::GetText(String& Text, bool) { Text = GetAsString(); }

// --- TOraXMLField --------------------------------------------------------------------------------

TOraXMLField::TOraXMLField(TComponent* AOwner) : TOraObjectValueField(AOwner) { SetDataType(ftXML); }

// The checked cast gives nullptr for an object of another class, and the field then reads as null
// and ignores writes.
TOraXML* TOraXMLField::AsXML() { return dynamic_cast<TOraXML*>(ValueObject()); }

void TOraXMLField::SetFieldType(TFieldType Value) {
    if (Value == ftXML) SetDataType(Value);
}

bool TOraXMLField::GetIsNull() {
    TOraXML* xml = AsXML();
    return !xml || xml->IsNull();
}

String TOraXMLField::GetAsString() {
    TOraXML* xml = AsXML();
    return xml && !xml->IsNull() ? xml->AsString() : String();
}

void TOraXMLField::SetAsString(const String& Value) {
    TOraXML* xml = AsXML();
    if (!xml) return;
    // Unlike in the number field, an empty text is passed on to the object as it is; Clear is the
    // way to ask for null.
    xml->SetAsString(Value);
    StoreValueObject(xml);
}

void TOraXMLField::Clear() {
    TOraXML* xml = AsXML();
    if (!xml) return;
    // The object is marked null but stays in the slot. SetAsString needs it there, since it does
    // nothing when no object is found.
    xml->SetIsNull(true);
    StoreValueObject(xml);
}

Variant TOraXMLField::GetAsVariant() {
    if (IsNull()) return Null();
    return Variant(GetAsString());
}

void TOraXMLField::SetVarValue(const Variant& Value) {
    if (!VarIsStr(Value)) OraFieldCannotConvert();
    SetAsString(VarToStr(Value));
}

void TOraXMLField::GetText(String& Text, bool) { Text = GetAsString(); }

String TOraXMLField::GetClassDesc() { return OraClassDescription(u"OraXML", IsNull()); }

void TOraXMLField::DoSetText(const String&) { AccessError(u"Text"); }

// --- TBFileStream --------------------------------------------------------------------------------

TBFileStream::TBFileStream(TBlobField* Field, TBlobStreamMode Mode) : TBlobStream(Field, Mode) {
    // The host stream reads the record's blob whenever the dataset has a current record; a
    // server file is read only when its contents are cached or it is there to be opened.
    auto* dataSet = dynamic_cast<TMemDataSet*>(Field->DataSet());
    // Each early return leaves FReadable false, and the stream then behaves as an empty one.
    if (!dataSet || !dataSet->Active() || !dataSet->GetActiveRecBuf()) return;
    auto* fileField = dynamic_cast<TBFileField*>(Field);
    FFile = fileField ? fileField->AsFile() : nullptr;
    if (!FFile) return;
    if (FFile->Cached()) {
        // Contents not read yet (deferred, or the file was missing at fetch) are read now; a
        // file the server still does not have reads as empty instead of failing the stream.
        FFile->CheckValue();
        // Contents that still need reading after CheckValue could not be obtained, so the stream
        // stays unreadable.
        FReadable = !FFile->NeedReadLob();
    } else if (FFile->Exists()) {
        FFile->Open();
        FReadable = true;
        // Remembers that this stream opened the file, so that the destructor closes only what was
        // opened here.
        FFileOpened = true;
    }
}

TBFileStream::~TBFileStream() {
    // FFile is a plain pointer to the record's object and is used again here, so the stream must
    // be destroyed while that object still exists.
    if (FFileOpened && FFile && !FFile->Cached()) {
        try {
            FFile->Close();
        } catch (const Exception&) {
            // A stream going away must not raise; the file closes with its session anyway.
        }
    }
}

// A result of 0 is what a reader sees at the end of a stream, so an unreadable file ends at once
// without an error. Size answers 0 to match.
Integer TBFileStream::Read(void* Buffer, Integer Count) { return FReadable ? TBlobStream::Read(Buffer, Count) : 0; }

Integer TBFileStream::Write(const void* Buffer, Integer Count) {
    // Without a readable file nothing is written and no exception is raised; the returned count of
    // 0 is the only sign.
    return FReadable ? TBlobStream::Write(Buffer, Count) : 0;
}

Int64 TBFileStream::Size() { return FReadable ? TBlobStream::Size() : 0; }

void TBFileStream::SetSize(Int64 NewSize) {
    // A resize of an unreadable stream is ignored without notice, so Size still answers 0
    // afterwards.
    if (FReadable) TBlobStream::SetSize(NewSize);
}
