#pragma once
// The parameters of the Oracle components: value objects for LOBs, files, cursors, time
// stamps, intervals and NUMBER values; PL/SQL tables and DML arrays (Length 2 or more holds a
// variant array 1..Length); national character data; and the procedure flags HasDefault and
// IsResult.

#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraFields.h"

class TOraParams;

class TOraParam : public TDAParam {
    QV_CLASS(TOraParam, TDAParam)
    using TCreateArg = TCollection;

    explicit TOraParam(TCollection* Collection);
    ~TOraParam() override;

    void Assign(TPersistent* Source) override;
    void AssignFieldValue(TField* Field, const Variant& Value) override;
    void Clear() override;
    void DefineProperties(TFiler* Filer) override;

    bool IsObjectDataType(TFieldType DataType) const override;
    bool IsBlobDataType(TFieldType DataType) const override;
    using TDAParam::IsObjectDataType;
    // The value is a variant array (a PL/SQL table or a DML array).
    virtual bool IsArrayValue() const;

    void SetDataType(TFieldType Value) override;
    Integer Size() const override;
    // Plain exception "Wrong national type" for a type without a national form.
    void SetNational(bool Value) override;

    Variant Value() const override;
    void SetValue(const Variant& Value) override;
    String AsString() const override;
    void SetAsString(const String& Value) override;
    Integer AsInteger() const override;
    void SetAsInteger(Integer Value) override;
    void SetAsSmallInt(Integer Value) override { SetAsInteger(Value); }
    void SetAsWord(Integer Value) override { SetAsInteger(Value); }
    void SetAsShortInt(Integer Value) override { SetAsInteger(Value); }
    void SetAsByte(Integer Value) override { SetAsInteger(Value); }
    Double AsFloat() const override;
    void SetAsFloat(Double Value) override;
    Int64 AsLargeInt() const override;
    void SetAsLargeInt(Int64 Value) override;
    TSQLTimeStamp AsSQLTimeStamp() const override;
    void SetAsSQLTimeStamp(const TSQLTimeStamp& Value) override;

    // The PL/SQL table flag. Plain exception "This type cannot consist in table" for a type
    // that cannot be one; turning it off keeps an array's first element.
    bool Table() const { return FTable; }
    void SetTable(bool Value);
    bool HasDefault() const { return FHasDefault; }
    void SetHasDefault(bool Value) { FHasDefault = Value; }
    bool IsResult() const { return FIsResult; }
    void SetIsResult(bool Value) { FIsResult = Value; }

    // The high bound of an array value, else 1. Plain exception "Type is not allowed in DML
    // array" for a type that cannot be an array.
    Integer Length() const;
    void SetLength(Integer Value);

    // Elements by 1-based index. ERangeError "Index of array is not range" at 0 or below; an
    // index beyond Length grows the array first. A scalar parameter answers its whole value.
    Variant ItemValue(Integer Index);
    void SetItemValue(Integer Index, const Variant& Value);
    TSharedObject* ItemObject(Integer Index);
    // An element as a plain value: the text of an element object (Null when null).
    Variant ElementValue(Integer Index);
    void SetItemObject(Integer Index, TSharedObject* Value);
    void ItemClear(Integer Index);

    // Typed value objects: the getter fixes an unknown type first and answers the object when
    // the type fits, else nil; the setter releases the old object, sets the type and takes the
    // given one.
    TOraCursor* AsCursor();
    void SetAsCursor(TOraCursor* Value);
    TOraLob* AsOraBlob();
    void SetAsOraBlob(TOraLob* Value);
    TOraLob* AsOraClob();
    void SetAsOraClob(TOraLob* Value);
    TOraFile* AsBFile();
    void SetAsBFile(TOraFile* Value);
    TOraTimeStamp* AsTimeStamp();
    void SetAsTimeStamp(TOraTimeStamp* Value);
    TOraInterval* AsInterval();
    void SetAsInterval(TOraInterval* Value);
    TOraNumber* AsNumber();
    void SetAsNumber(TOraNumber* Value);

    // The driver descriptor the parameter is bound to while its command runs; array changes
    // are mirrored into it.
    TOraParamDesc* ParamDesc() const { return FParamDesc; }
    void SetParamDesc(TOraParamDesc* Value) { FParamDesc = Value; }
    // Hands the value to the bound descriptor: arrays element by element.
    void WriteToParamDesc(TOraParamDesc* Desc);
    // The types whose values live in a value object of this layer (time stamps, intervals,
    // numbers), per element in arrays.
    bool IsOraValueType() const;

protected:
    void AssignTo(TPersistent* Dest) override;
    bool ReadIsNull() const override;
    void CreateValueObject() override;

private:
    TSharedObject* NewElementObject() const;
    // Element objects of an array value.
    void ReleaseElementObjects(Integer From);
    void CreateElementObjects();
    void CheckIndex(Integer Index);
    TSharedObject* TypedObject(TFieldType SetWhenUnknown, std::initializer_list<TFieldType> Fits);
    void TakeObject(TFieldType Type, TSharedObject* Value);
    String OraValueText() const;
    void SetOraValueText(const String& Value);
    void MirrorToDesc();

    bool FTable = false;
    bool FHasDefault = false;
    bool FIsResult = false;
    TOraParamDesc* FParamDesc = nullptr;
};

class TOraParams : public TDAParams {
    QV_CLASS(TOraParams, TDAParams)

    explicit TOraParams(TPersistent* Owner = nullptr);

    TOraParam* Items(Integer Index) const { return static_cast<TOraParam*>(TDAParams::Items(Index)); }
    TOraParam* FindParam(const String& Value) const { return static_cast<TOraParam*>(TDAParams::FindParam(Value)); }
    TOraParam* ParamByName(const String& Value) const { return static_cast<TOraParam*>(TDAParams::ParamByName(Value)); }

    // The binary "Data" of older forms, read and never written.
    void DefineProperties(TFiler* Filer) override;
    // EReadError "Invalid parameter data" for a stream that ends before an entry does;
    // "Parameter '%s' not found" for a name the collection does not hold.
    void ReadBinaryData(TStream* Stream);
};
