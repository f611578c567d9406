#pragma once
// The field classes of Oracle column kinds the host framework has no class for (BFILE,
// MLSLABEL, time stamps with time zone, intervals, exact NUMBER, REF CURSOR, nested tables and
// REFs), their field-type codes, the map between internal data types and field types, and the
// blob stream over a BFILE field.
//
// Value objects live in the record buffer: a field reads the object pointer through the host
// field's data access, and a write fetches the pointer, changes the object and hands the
// pointer back so that the dataset notices the change.

#include "dataaccess/core/MemDS.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/oracle/OraClasses.h"
#include "platform/db/DB.h"

// Field-type codes beyond the host enumeration.
inline constexpr TFieldType ftBFile = static_cast<TFieldType>(100);
inline constexpr TFieldType ftLabel = static_cast<TFieldType>(101);
inline constexpr TFieldType ftIntervalYM = static_cast<TFieldType>(103);
inline constexpr TFieldType ftIntervalDS = static_cast<TFieldType>(104);
inline constexpr TFieldType ftTimeStampTZ = static_cast<TFieldType>(105);
inline constexpr TFieldType ftTimeStampLTZ = static_cast<TFieldType>(106);
inline constexpr TFieldType ftNumber = static_cast<TFieldType>(107);
inline constexpr TFieldType ftXML = static_cast<TFieldType>(108);

// Field type to internal data type and back for Oracle datasets: the framework's table with
// the Oracle exceptions.
class TCustomOraDataTypesMap : public TDataTypesMap {
    QV_CLASS(TCustomOraDataTypesMap, TDataTypesMap)

    TCustomOraDataTypesMap() = default;
    TFieldType GetFieldType(Word DataType) override;
    Integer GetDataType(TFieldType FieldType) override;
};

// Adds the Oracle field-type codes 100..108 and the TIMESTAMP kinds.
class TOraDataTypesMap : public TCustomOraDataTypesMap {
    QV_CLASS(TOraDataTypesMap, TCustomOraDataTypesMap)

    TOraDataTypesMap() = default;
    TFieldType GetFieldType(Word DataType) override;
    Integer GetDataType(TFieldType FieldType) override;
};

// The Oracle field class of a field type; the host's default class for any other type.
TClass OraFieldClass(TFieldType FieldType);
// The value object a record holds for a field of a complex type (LOB, file, object, REF,
// collection, time stamp, interval, number); nil when the slot holds none.
TSharedObject* OraRecordObject(TData* Data, TFieldDesc* Desc, void* RecBuf);
// Registers the field classes with the class registry, each only when no class of its name is
// there yet. Runs once at start-up of the program.
void RegisterOraFieldClasses();

class TOraCursor;

// A REF CURSOR column.
class TCursorField : public TDACursorField {
    QV_CLASS(TCursorField, TDACursorField)

    explicit TCursorField(TComponent* AOwner) : TDACursorField(AOwner) {}
    TOraCursor* AsCursor();
};

// A BFILE column: a directory alias and a file name on the server.
class TBFileField : public TBlobField {
    QV_CLASS(TBFileField, TBlobField)

    explicit TBFileField(TComponent* AOwner);
    // The blob kind stays ftBlob whatever is written; the field type stays ftBFile.
    void SetBlobType(TFieldType Value);
    TFieldType BlobType() const { return ftBlob; }
    // A server file is never written as a value: only its names change (FileDir, FileName).
    bool CanModify() { return false; }
    bool AutoRefresh() const { return FAutoRefresh; }
    void SetAutoRefresh(bool Value) { FAutoRefresh = Value; }
    String FileDir();
    // EDatabaseError "Dataset not in edit or insert mode" outside the writing states.
    void SetFileDir(const String& Value);
    String FileName();
    void SetFileName(const String& Value);
    bool Exists();
    TOraFile* AsFile();
    void Refresh();

protected:
    bool GetIsNull() override;
    void GetText(String& Text, bool DisplayText) override;

private:
    void WriteName(bool Directory, const String& Value);
    bool FAutoRefresh = true;
};

// A nested-table column; Modified is set by the nested dataset when its rows change.
class TOraDataSetField : public TDataSetField {
    QV_CLASS(TOraDataSetField, TDataSetField)

    explicit TOraDataSetField(TComponent* AOwner) : TDataSetField(AOwner) {}
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

protected:
    String GetAsString() override;
    void Bind(bool Binding) override;

private:
    bool FModified = false;
};

// Process-wide switch: REF fields show the REF's hexadecimal text instead of "(Reference)".
extern bool RefAsHex;

class TOraReferenceField : public TReferenceField {
    QV_CLASS(TOraReferenceField, TReferenceField)

    explicit TOraReferenceField(TComponent* AOwner) : TReferenceField(AOwner) {}
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

protected:
    String GetAsString() override;
    void Bind(bool Binding) override;

private:
    bool FModified = false;
};

// An MLSLABEL column; its value is always Null.
class TLabelField : public TField {
    QV_CLASS(TLabelField, TField)

    explicit TLabelField(TComponent* AOwner);
    Integer DataSize() const override { return 0; }

protected:
    Variant GetAsVariant() override { return Null(); }
    String GetAsString() override { return String(); }
    bool GetIsNull() override { return true; }
};

// Fields whose record slot holds a value object; they store their field type as the
// form property "DataType", so one class serves several codes.
class TOraObjectValueField : public TField {
    QV_CLASS(TOraObjectValueField, TField)

    explicit TOraObjectValueField(TComponent* AOwner) : TField(AOwner) {}
    Integer DataSize() const override { return sizeof(Pointer); }
    void DefineProperties(TFiler* Filer) override;

protected:
    // The object of the active record; nil when there is none.
    TSharedObject* ValueObject();
    // Hands the (changed) object back so that the dataset notices the write.
    void StoreValueObject(TSharedObject* Object);
};

class TOraTimeStampField : public TOraObjectValueField {
    QV_CLASS(TOraTimeStampField, TOraObjectValueField)

    explicit TOraTimeStampField(TComponent* AOwner);
    const String& Format() const { return FFormat; }
    void SetFormat(const String& Value) { FFormat = Value; }
    TOraTimeStamp* AsTimeStamp() { return static_cast<TOraTimeStamp*>(ValueObject()); }
    void SetAsString(const String& Value) override;
    void SetAsDateTime(TDateTime Value) override;
    void SetAsSQLTimeStamp(const TSQLTimeStamp& Value) override;
    void SetFieldType(TFieldType Value) override;

protected:
    bool GetIsNull() override;
    String GetAsString() override;
    TDateTime GetAsDateTime() override;
    TSQLTimeStamp GetAsSQLTimeStamp() override;
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override;
    void GetText(String& Text, bool DisplayText) override;

private:
    String FFormat;
};

class TOraIntervalField : public TOraObjectValueField {
    QV_CLASS(TOraIntervalField, TOraObjectValueField)

    explicit TOraIntervalField(TComponent* AOwner);
    Integer LeadPrecision() const { return FLeadPrecision; }
    void SetLeadPrecision(Integer Value) { FLeadPrecision = Value; }
    Integer FracPrecision() const { return FFracPrecision; }
    void SetFracPrecision(Integer Value) { FFracPrecision = Value; }
    TOraInterval* AsInterval() { return static_cast<TOraInterval*>(ValueObject()); }
    void SetAsString(const String& Value) override;
    void SetFieldType(TFieldType Value) override;

protected:
    bool GetIsNull() override;
    String GetAsString() override;
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override;
    void GetText(String& Text, bool DisplayText) override;

private:
    Integer FLeadPrecision = 2;
    Integer FFracPrecision = 6;
};

class TOraNumberField : public TOraObjectValueField {
    QV_CLASS(TOraNumberField, TOraObjectValueField)

    explicit TOraNumberField(TComponent* AOwner);
    TOraNumber* AsNumber() { return static_cast<TOraNumber*>(ValueObject()); }
    bool IsValidChar(Char InputChar) override;
    void SetAsString(const String& Value) override;
    void SetAsInteger(Integer Value) override;
    void SetAsLargeInt(Int64 Value) override;
    void SetAsFloat(Double Value) override;
    void SetFieldType(TFieldType Value) override;

protected:
    Integer GetDefaultWidth() override { return 38; }
    bool GetIsNull() override;
    String GetAsString() override;
    Integer GetAsInteger() override;
    Int64 GetAsLargeInt() override;
    Double GetAsFloat() override;
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override;
    void GetText(String& Text, bool DisplayText) override;
};

class TOraXML;

// An XMLTYPE column: the text of the record's XML object. Its display and edit text is that
// text; an edit goes through AsString, the text itself cannot be written.
class TOraXMLField : public TOraObjectValueField {
    QV_CLASS(TOraXMLField, TOraObjectValueField)

    explicit TOraXMLField(TComponent* AOwner);
    TOraXML* AsXML();
    bool IsBlob() const override { return true; }
    void Clear() override;
    void SetAsString(const String& Value) override;
    void SetFieldType(TFieldType Value) override;
    // EDatabaseError "Cannot access field '%s' as type Text".
    void DoSetText(const String& Value) override;

protected:
    bool GetIsNull() override;
    String GetAsString() override;
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override;
    void GetText(String& Text, bool DisplayText) override;
    // "(OraXML)", upper-cased when the field holds a value.
    String GetClassDesc() override;
};

// The blob stream of a BFILE field: reads the cached contents, or opens the server file for
// reading when it exists and closes it again when the stream goes; a file that is neither
// cached nor there reads as empty.
class TBFileStream : public TBlobStream {
    QV_CLASS(TBFileStream, TBlobStream)

    TBFileStream(TBlobField* Field, TBlobStreamMode Mode);
    ~TBFileStream() override;

    Integer Read(void* Buffer, Integer Count) override;
    Integer Write(const void* Buffer, Integer Count) override;
    Int64 Size() override;
    void SetSize(Int64 NewSize) override;

private:
    TOraFile* FFile = nullptr;
    bool FReadable = false;
    bool FFileOpened = false;
};
