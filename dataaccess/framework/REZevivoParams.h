#pragma once
// Parameters: the framework's statement parameters. Besides the host parameter's value a
// parameter holds a value object for large values (a TBlob for blob and memo types), a size,
// a driver subtype and a national-character flag. The typed setters fix the data type when the
// value is bound, so parameters declared with an unknown type take the type of their first
// assignment. Driver layers derive their own parameter class and widen the value kinds.
//
// Master/detail through parameters: a detail dataset whose parameters are named after master
// fields follows the master's current record.

#include "dataaccess/framework/CRAccess.h"
#include "platform/db/DB.h"
#include "platform/rtl/Collection.h"

class TBlob;
class TSharedObject;
class TStrings;
class TDAParams;

class TDAParam : public TParam {
    QV_CLASS(TDAParam, TParam)
    using TCreateArg = TCollection;

    explicit TDAParam(TCollection* Collection);
    ~TDAParam() override;

    TDAParams* Params() const;

    // From a TDAParam: type, value, name, direction (only when this one's is unknown), size,
    // subtype, value object (shared) and National. From a host TParam: type, value, name and
    // direction when unknown here. From a TField: AssignField. From TStrings: AsMemo := text.
    void Assign(TPersistent* Source) override;
    // The type from the field (fixed-length text gives the fixed kinds, a memo of 256 or more
    // the plain text kinds), then the value; Null clears.
    virtual void AssignFieldValue(TField* Field, const Variant& Value);
    void AssignField(TField* Field);

    // The value object: a blob for blob types, a cursor or a server object in driver classes.
    // Setting releases the old one and keeps the new one with a reference of its own.
    virtual TSharedObject* GetParamObject() const { return FParamObject; }
    virtual void SetParamObject(TSharedObject* Value);
    // Lets go of the value object, which a record took over, for a fresh one of the type: the
    // next value bound or returned goes there, not into the record.
    void RenewParamObject();
    // Whether values of a type live in the value object rather than in the variant.
    virtual bool IsObjectDataType(TFieldType DataType) const;
    virtual bool IsBlobDataType(TFieldType DataType) const;
    bool IsObjectDataType() const { return IsObjectDataType(DataType()); }
    bool IsBlob() const { return IsBlobDataType(DataType()); }

    // A different type releases the value object of the old type, clears the subtype and
    // creates the value object of the new one.
    virtual void SetDataType(TFieldType Value);
    virtual Integer Size() const { return FSize; }
    virtual void SetSize(Integer Value);
    Word SubDataType() const { return FSubDataType; }
    void SetSubDataType(Word Value) { FSubDataType = Value; }
    bool National() const { return FNational; }
    virtual void SetNational(bool Value) { FNational = Value; }

    // A blob-type parameter is null when its blob holds nothing.
    bool IsNull() const { return ReadIsNull(); }
    virtual void Clear();

    // Blob types read and write the blob; Value of a blob parameter is its text (Null when it
    // holds nothing) and writing it stores byte arrays as bytes and anything else as text.
    virtual Variant Value() const;
    virtual void SetValue(const Variant& Value);
    virtual String AsString() const;
    // Fixes the type to ftWideString (ftFixedWideChar stays).
    virtual void SetAsString(const String& Value);
    // Date and date-time parameters read as formatted text.
    virtual AnsiString AsAnsiString() const;
    // Fixes the type to ftString (ftFixedChar stays); a wide-text parameter keeps its type and
    // receives the text converted.
    virtual void SetAsAnsiString(const AnsiString& Value);
    virtual WideString AsWideString() const;
    virtual void SetAsWideString(const WideString& Value);
    virtual TBytes AsBytes() const;
    virtual void SetAsBytes(const TBytes& Value);
    virtual String Text() const;
    virtual void SetText(const String& Value);
    virtual Integer AsInteger() const { return TParam::AsInteger(); }
    virtual void SetAsInteger(Integer Value);
    virtual Integer AsSmallInt() const { return TParam::AsSmallInt(); }
    virtual void SetAsSmallInt(Integer Value);
    virtual Integer AsWord() const { return TParam::AsWord(); }
    virtual void SetAsWord(Integer Value);
    virtual Integer AsShortInt() const { return TParam::AsInteger(); }
    virtual void SetAsShortInt(Integer Value);
    virtual Integer AsByte() const { return TParam::AsInteger(); }
    virtual void SetAsByte(Integer Value);
    virtual Double AsFloat() const { return TParam::AsFloat(); }
    virtual void SetAsFloat(Double Value);
    virtual Int64 AsLargeInt() const { return TParam::AsLargeInt(); }
    virtual void SetAsLargeInt(Int64 Value);
    virtual TSQLTimeStamp AsSQLTimeStamp() const { return TParam::AsSQLTimeStamp(); }
    virtual void SetAsSQLTimeStamp(const TSQLTimeStamp& Value);
    // The blob's bytes; writing makes the type ftBlob.
    virtual AnsiString AsBlob() const;
    virtual void SetAsBlob(const AnsiString& Value);
    // The blob's text; writing makes the type ftMemo.
    virtual String AsMemo() const;
    virtual void SetAsMemo(const String& Value);
    // The blob itself (an unknown type becomes ftBlob first; nil when the type keeps none).
    TBlob* AsBlobRef();
    // Writing shares Value and sets ftBlob, or ftWideMemo for a Unicode blob.
    void SetAsBlobRef(TBlob* Value);
    // As AsBlobRef; an unknown type becomes ftWideMemo over an existing Unicode blob, else ftMemo.
    TBlob* AsMemoRef();
    // Writing shares Value and sets ftMemo, or ftWideMemo for a Unicode blob.
    void SetAsMemoRef(TBlob* Value);
    // The command component's cursor access: an unknown type becomes ftCursor; the value
    // object of an ftCursor parameter, nil otherwise.
    TSharedObject* AsCursor();
    // The command component's null: Null, or an empty string when AsEmptyString.
    void SetNullValue(bool AsEmptyString);

    // EDatabaseError "Data type is not supported" unless BlobType is ftBlob, ftMemo, ftOraBlob,
    // ftOraClob or ftWideMemo.
    virtual void LoadFromStream(TStream* Stream, TFieldType BlobType);
    void LoadFromFile(const String& FileName, TFieldType BlobType);
    // AsBlob := a copy of Size bytes.
    void SetBlobData(const void* Buffer, Integer Size);
    // Type ftBlob, value := the zero-terminated 8-bit text at Buffer.
    void SetBlobData(const char* Buffer);

    // "ExtDataType" for types beyond the host's, and "Value" when bound and not an array.
    void DefineProperties(TFiler* Filer) override;
    // Published "DataType" is stored only for the host's types.
    bool DataTypeStored() const;
    Integer ExtDataType() const { return static_cast<Integer>(DataType()); }

protected:
    void AssignTo(TPersistent* Dest) override;
    virtual bool ReadIsNull() const;
    virtual void CreateValueObject();
    virtual void FreeObject();
    // The host value with the data type left as it is.
    void SetHostValue(const Variant& Value);
    TBlob* Blob() const;

    Integer FSize = 0;
    Word FSubDataType = 0;
    TSharedObject* FParamObject = nullptr;
    bool FNational = false;

private:
    void SetDataTypeKeepObject(TFieldType Value);
    void ReadStoredValue(TReader* Reader);
    void WriteStoredValue(TWriter* Writer);
};

class TDAParams : public TParams {
    QV_CLASS(TDAParams, TParams)

    explicit TDAParams(TPersistent* Owner = nullptr);
    // A driver's collection of its own parameter class.
    TDAParams(TPersistent* Owner, TClass ItemClass) : TParams(Owner, ItemClass) {}

    TDAParam* Items(Integer Index) const { return static_cast<TDAParam*>(TParams::Items(Index)); }
    TDAParam* operator[](Integer Index) const { return Items(Index); }
    TDAParam* FindParam(const String& Value) const { return static_cast<TDAParam*>(TParams::FindParam(Value)); }
    TDAParam* ParamByName(const String& Value) const { return static_cast<TDAParam*>(TParams::ParamByName(Value)); }
    // The item starts with an unknown type and then takes FldType through SetDataType, so
    // blob types get their value object.
    TDAParam* CreateParam(TFieldType FldType, const String& ParamName, TParamType ParamType);
    // Every value object drops its server link.
    void DisconnectObjects();

    // While false, item changes do not reach the owner (bulk rebuilding of the collection).
    bool NeedsUpdateItem() const { return FNeedsUpdateItem; }
    void SetNeedsUpdateItem(bool Value) { FNeedsUpdateItem = Value; }

protected:
    void Update(TCollectionItem* Item) override;

private:
    bool FNeedsUpdateItem = true;
};

// Streams a component's parameters as its "ParamData" collection property; a component calls
// it from DefineProperties. Written when there are parameters, or, against an ancestor, when
// they differ from AncestorParams.
void DefineParamDataProperty(TFiler* Filer, TDAParams* Params, TDAParams* AncestorParams = nullptr);

// Copies the master's current field values into the detail parameters named after master
// fields (all of them get direction input) and answers whether any value changed. A value
// that already equals the master's does not count, so moving to a record with the same key
// does not refresh the detail. Blob-type master fields hand over the master record's blob
// itself. Nothing happens while the master is inactive. DetailActive: the detail is open (a
// closed detail always takes the values).
bool SetDAMasterParams(TDAParams* Params, TDataSet* Master, bool DetailActive);

// A cursor column: the record holds a reference to the server layer's cursor object.
class TDACursorField : public TField {
    QV_CLASS(TDACursorField, TField)

    explicit TDACursorField(TComponent* AOwner);
    Integer DataSize() const override { return sizeof(Pointer); }
    // The cursor of the current record; nil when the value is null.
    TCRCursor* AsCursor();

protected:
    bool GetIsNull() override { return !GetData(nullptr); }
};

// What the detail link asks of the detail dataset component.
class IDADetailDataSet {
public:
    virtual ~IDADetailDataSet() = default;
    // The master record or its link changed.
    virtual void MasterChanged() = 0;
};

// The link from a detail dataset to its master's data source.
class TDADetailDataLink : public TDetailDataLink {
    QV_CLASS(TDADetailDataLink, TDetailDataLink)

    // DataSet is the detail dataset, Owner its master-change handler (usually the same object).
    TDADetailDataLink(TDataSet* DataSet, IDADetailDataSet* Owner);

    TDataSet* DetailDataSet() override { return FDataSet; }
    TDataSet* GetDetailDataSet() { return FDataSet; }

protected:
    void ActiveChanged() override;
    void RecordChanged(TField* Field) override;
    // Posts pending detail edits before the master moves.
    void CheckBrowseMode() override;

private:
    TDataSet* FDataSet;
    IDADetailDataSet* FOwner;
};
