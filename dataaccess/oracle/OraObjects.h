#pragma once
// Oracle named types and the values built on them: TOraType describes an object, XMLTYPE or
// collection type and lays out its instance and null-indicator structures as the client
// library's object cache holds them; TObjectTypes caches the described types per session.
// TOraObject reads and writes an instance's attributes in place by offset, through paths of
// names and element indexes, and hands out child values for attributes that are values of
// their own; TOraRef, TOraXML, TOraArray and TOraNestTable build on it.
//
// Layout: a value held through a pointer (strings, REFs, collections, LOBs, date-time and
// interval descriptors, non-final objects) takes a pointer's size on a pointer's boundary; a
// final object attribute is stored inline with its whole indicator structure. Sources:
// OraObjects<Topic>.cpp.

#include "dataaccess/core/MemData.h"
#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClasses.h"
#include "platform/rtl/Lists.h"

#include <functional>
#include <memory>
#include <vector>

class TOCIConnection;
class TOraObject;

// The integer precisions up to which NUMBER attributes are read as 32- and 64-bit integers.
extern Integer ObjectIntegerPrecision;
extern Integer ObjectLargeIntPrecision;

// --- Types -------------------------------------------------------------------------------------

class TOraType : public TObjectType {
    QV_CLASS(TOraType, TObjectType)

    // Both describe the type at once; the creator holds the first reference.
    TOraType(TOCIConnection* Connection, const String& Name);
    TOraType(pOCISvcCtx SvcCtx, const String& Name);
    ~TOraType() override;

    pOCIType TDO() const { return hType; }
    Word DataSize() const { return FDataSize; }
    Word IndicatorSize() const { return FIndicatorSize; }
    bool Final() const { return FFinal; }
    bool Valid() const { return FValid; }
    Integer TypeCode() const { return FTypeCode; }
    bool AlignNeeded() const { return FAlignNeaded; }
    pOCISvcCtx SvcCtx() const { return FSvcCtx; }

    void Describe(pOCISvcCtx SvcCtx, const String& Name);
    // Re-attaches a type described before to a session, without describing its attributes.
    void Describe(pOCISvcCtx SvcCtx);

private:
    friend class TObjectTypes;
    void Init(const String& Name);
    void TakeEnvironment(pOCISvcCtx SvcCtx, pOCIEnv& Env, bool& UnicodeEnv);
    void LookUpTDO(pOCIEnv Env, bool UnicodeEnv);
    void DescribeParameter(pOCIEnv Env, bool UnicodeEnv, void* Param);
    void DescribeAttribute(bool UnicodeEnv, void* Param);
    void MapAttributeType(TAttribute* Attr, Integer ServerType, Integer ServerSize, Integer Precision,
                          Integer Scale, bool UnicodeEnv);
    void DescribeAttributeType(TAttribute* Attr, bool UnicodeEnv, void* Param, Word& IndicatorBytes);
    void PlaceAttribute(TAttribute* Attr, Word IndicatorBytes);
    void Invalidate() { FValid = false; }

    TOCIConnection* FConnection = nullptr;
    // The error handle of the describe running (see Describe), nil outside one.
    pOCIError FDescribeError = nullptr;
    Word FDataSize = 0;
    Word FIndicatorSize = 0;
    Integer FTypeCode = 0;
    pOCISvcCtx FSvcCtx = nullptr;
    bool FFinal = true;
    bool FAlignNeaded = false;
    bool FValid = false;
    pOCIType hType = nullptr;
};

// The process-wide cache of described types. It lists types without holding references: a
// type enters when it is described and leaves in its destructor.
class TObjectTypes : public TThreadList {
    QV_CLASS(TObjectTypes, TThreadList)

    // Null until the first type is described.
    static TObjectTypes* Instance();
    static TObjectTypes& Ensure();

    // The listed type of that name on that session, with a reference of its own for the caller
    // (taken under the list's lock, so that no thread can free the type in between); nil when
    // there is none, or it is being destroyed.
    TOraType* FindType(pOCISvcCtx SvcCtx, const String& Name);
    // Called by FindType with what it found, once the list is unlocked; empty but in tests that
    // order threads around a find.
    static inline std::function<void(TOraType*)> TypeFoundHook;
    // LeaveTypes: the session's types stay listed, invalid, for Describe (SvcCtx). Otherwise
    // each drops its attributes (ending the references types hold on each other), becomes
    // invalid and leaves the list; values, field descriptors and parameters that still hold
    // one keep their reference and find it invalid.
    void ClearTypes(pOCISvcCtx SvcCtx, bool LeaveTypes);
    Integer Count();
};

// --- Objects -----------------------------------------------------------------------------------

// What locating an attribute path finds: where its value and indicator sit (either may be
// null when the walk ended early), the indicator the path reads as, and the last attribute.
struct TOraAttrPlace {
    void* Value = nullptr;
    sb2* Indicator = nullptr;
    sb2 IndicatorValue = -1;
    TAttribute* Attribute = nullptr;
};

class TOraObject : public TDBObject {
    QV_CLASS(TOraObject, TDBObject)

    explicit TOraObject(TOraType* ObjectType = nullptr);
    ~TOraObject() override;

    TOraType* ObjectType() const { return FObjectType; }
    void SetObjectType(TOraType* Value);
    pOCISvcCtx OCISvcCtx() const { return FSvcCtx; }
    void SetOCISvcCtx(pOCISvcCtx Value);
    // The error handle the value's calls report on: its connection's while it has one, else
    // the one it was given.
    pOCIError OCIError() const { return ErrorHandle(); }
    void SetOCIError(pOCIError Value) { FOCIError = Value; }
    // The connection the value belongs to, nil for none.
    TOCIConnection* Connection() const { return FConnection; }
    void SetConnection(TOCIConnection* Value) { FConnection = Value; }
    pOCIEnv OCIEnv() const { return FOCIEnv; }
    bool UnicodeEnv() const { return FUnicodeEnv; }
    void* Instance() const { return *FInstancePtr; }
    // A different instance first frees the current one and the children.
    void SetInstance(void* Value);
    void* Indicator() const { return *FIndicatorPtr; }
    void** InstancePtr() const { return FInstancePtr.get(); }
    void** IndicatorPtr() { return ReadIndicatorPtr(); }
    bool IsNull() { return ReadIsNull(); }
    void SetIsNull(bool Value) { WriteIsNull(Value); }
    bool AutoCreate() const { return FAutoCreate; }
    void SetAutoCreate(bool Value) { FAutoCreate = Value; }
    bool NativeInstance() const { return FNativeInstance; }
    void SetNativeInstance(bool Value) { FNativeInstance = Value; }
    TOraObject* Owner() const { return FOwner; }
    // The value lives outside the object cache: cache operations are refused.
    void CacheObject() { FCached = true; }

    void Disconnect() override;
    void GetAttributeValue(const String& Name, Pointer& Buffer, bool& IsBlank, bool& NativeBuffer) override;
    void SetAttributeValue(const String& Name, const void* Source) override;
    bool GetAttrIsNull(const String& Name) override;

    virtual void CheckType();
    virtual void AllocObject();
    void AllocObject(pOCISvcCtx SvcCtx);
    virtual void AllocObject(const String& TypeName);
    virtual void AllocObject(pOCISvcCtx SvcCtx, const String& TypeName);
    void CreateObject(pOCISvcCtx SvcCtx, const String& TypeName) { AllocObject(SvcCtx, TypeName); }
    virtual void FreeObject(bool FreeChild = true);
    virtual void Pin();
    virtual void Unpin();
    virtual void Assign(TOraObject* Source);

    // Object-cache operations.
    void Lock();
    void Flush();
    void Refresh();
    void MarkDelete();
    void MarkUpdate();
    void Unmark();
    bool Exists();
    bool IsLocked();
    bool IsDirty();

    // Attributes by path ("NAME", "HOME.CITY", "PHONES[2]", "ITEMS[0].A"), any letter case.
    bool AttrIsNull(const String& Name) { return GetAttrIsNull(Name); }
    void SetAttrIsNull(const String& Name, bool Value);
    OCIDate AttrAsOCIDate(const String& Name);
    void SetAttrAsOCIDate(const String& Name, const OCIDate& Value);
    pOCIString AttrAsOCIString(const String& Name);
    TDateTime AttrAsDateTime(const String& Name);
    void SetAttrAsDateTime(const String& Name, TDateTime Value);
    Double AttrAsFloat(const String& Name);
    void SetAttrAsFloat(const String& Name, Double Value);
    Integer AttrAsInteger(const String& Name);
    void SetAttrAsInteger(const String& Name, Integer Value);
    Int64 AttrAsLargeInt(const String& Name);
    void SetAttrAsLargeInt(const String& Name, Int64 Value);
    void SetAttrAsAnsiString(const String& Name, const AnsiString& Value);
    void SetAttrAsWideString(const String& Name, const String& Value);
    // Child values, kept and handed out again on the next request.
    TOraObject* AttrAsObject(const String& Name);
    TOraLob* AttrAsLob(const String& Name);
    TOraTimeStamp* AttrAsTimeStamp(const String& Name);
    TOraInterval* AttrAsInterval(const String& Name);

    // Stores a value through the client library's attribute calls: a string, number or date
    // cell, a LOB locator. Intermediate attributes become not null.
    void StoreAttribute(const String& Name, const void* Value, bool IsNull);
    // Re-points the value (and its children) at another instance.
    void ResetInstance(void* NewInstance, void* NewIndicator);
    // Turns the LOB children into temporary LOBs with their cached contents and stores them.
    void WriteLobs();

protected:
    virtual bool ReadIsNull();
    virtual void WriteIsNull(bool Value);
    virtual void** ReadIndicatorPtr() { return FIndicatorPtr.get(); }
    virtual void AllocChild(TOraObject* Child);
    // Fills Ref, allocated by the caller, with the REF of this object.
    virtual void GetObjectRef(pOCIRef Ref);

    void Check(sword Status) const;
    void CheckAlloc(bool Strict = true);
    void CheckSession() const;
    void CheckNotCached();
    TOraAttrPlace Locate(const String& Path, bool ForWriting, bool Create);
    TAttribute* TypedAttribute(const String& Name, std::initializer_list<Word> Types, const Char* Message);
    template <typename T>
    T ReadIntegerAttr(const String& Name);
    template <typename T>
    void WriteIntegerAttr(const String& Name, T Value);
    TSharedObject* Child(Integer Position) const;
    void SetChild(Integer Position, TSharedObject* Value);
    Integer ChildCount() const { return Integer(FObjects.size()); }
    void FreeChildren();
    TSharedObject* ChildWrapper(const String& Name);
    TSharedObject* MakeChild(TAttribute* Attr, const String& Segment, Integer Position);
    void ResetChildren();
    void WriteChildLobs();
    bool HasChildren() const { return !FObjects.empty(); }
    void AttachChild(TOraObject* Child, void* Value, void* Indicator) {
        *Child->FInstancePtr = Value;
        *Child->FIndicatorPtr = Indicator;
    }
    void AdoptChild(TOraObject* Child) { Child->FOwner = this; }
    // A value that wraps an attribute or element of another gets its instance from there.
    void AttachToOwner() { FOwner->AllocChild(this); }
    void NewOwnedInstance(Word TypeCode);
    void FollowNonFinal(TOraAttrPlace& Place, TAttribute* Attr, bool WasNull, bool ForWriting, bool Create,
                        bool& NotNull);
    void FollowReference(TOraAttrPlace& Place, String Prefix, bool ForWriting, bool& NotNull);
    void LocateElement(TOraAttrPlace& Place, TOraType*& Type, Integer Index, bool ForWriting, bool Create,
                       bool& NotNull);
    void GrowCollection(pOCIColl Collection, TAttribute* Element, Integer Count);
    void DeepCopyTables(TOraType* Type, Byte* Source, Byte* Target);
    void CopyTable(TOraType* Type, pOCIColl Source, pOCIColl Target);

    TOraType* FObjectType = nullptr;
    pOCISvcCtx FSvcCtx = nullptr;
    pOCIEnv FOCIEnv = nullptr;
    bool FUnicodeEnv = false;
    bool FNativeInstance = false;
    std::vector<TSharedObject*> FObjects;
    bool FAutoCreate = true;
    TOraObject* FOwner = nullptr;
    pOCIError FOCIError = nullptr;
    TOCIConnection* FConnection = nullptr;
    pOCIError ErrorHandle() const;
    std::unique_ptr<void*> FInstancePtr;
    std::unique_ptr<void*> FIndicatorPtr;
    bool FCached = false;
};

// Element values appended empty: a number, a date and a string pointer left unset, shown null
// by an indicator block of -1 entries as large as the largest indicator structure asked for.
namespace OraObjectPlaceholders {
OCINumber* NullNumber();
OCIDate* NullDate();
pOCIString NullString();
const sb2* AllNullIndicators(Word Bytes);
const sb2* NotNullIndicator();
}  // namespace OraObjectPlaceholders

// The client library's 7-byte date and the host's date-time; the time counts backwards from a
// negative date, and milliseconds are dropped.
TDateTime OCIDateToDateTime(const OCIDate& Date);
OCIDate DateTimeToOCIDate(TDateTime Value);

// --- References and XML values -----------------------------------------------------------------

class TOraRef : public TOraObject {
    QV_CLASS(TOraRef, TOraObject)

    explicit TOraRef(TOraType* ObjectType = nullptr);
    ~TOraRef() override;

    pOCIRef OCIRef() const { return *FpOCIRef; }
    // A different REF first frees the pinned instance and the children.
    void SetOCIRef(pOCIRef Value);
    pOCIRef* OCIRefPtr() const { return FpOCIRef.get(); }
    bool InvalidObject() const { return FInvalidObject; }
    String AsHex();
    bool RefIsNull();
    void Clear();

    void Pin() override;
    void Unpin() override;
    void Assign(TOraObject* Source) override;

protected:
    bool ReadIsNull() override;
    void WriteIsNull(bool Value) override;

private:
    bool FInvalidObject = false;
    std::unique_ptr<pOCIRef> FpOCIRef;
};

class TOraXML : public TOraObject {
    QV_CLASS(TOraXML, TOraObject)

    explicit TOraXML(TOraType* ObjectType = nullptr);
    ~TOraXML() override;

    String AsString();
    void SetAsString(const String& Value);

    using TOraObject::AllocObject;
    void CheckType() override;
    void AllocObject() override;
    void AllocObject(const String& TypeName) override;
    void AllocObject(pOCISvcCtx SvcCtx, const String& TypeName) override;
    // Builds the value from a CLOB, then keeps its text.
    void AllocObject(pOCISvcCtx SvcCtx, TOraLob* OraLob);
    void FreeObject(bool FreeChild = true) override;
    void Assign(TOraObject* Source) override;

    // Turns the server instance into text and releases it.
    void ReadXML();
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    void Extract(TOraXML* RetDoc, const String& XPathExpr, const String& NSmap = String());
    void Transform(TOraXML* XSLDoc, TOraXML* RetDoc);
    bool Exists(const String& XPathExpr, const String& NSmap = String());
    bool Validate(const String& SchemaURL);
    bool IsSchemaBased();
    void GetSchema(TOraXML* SchemaDoc, String& SchemaURL, String& RootElem);

protected:
    bool ReadIsNull() override;
    void WriteIsNull(bool Value) override;
    void** ReadIndicatorPtr() override;

private:
    void CloseStream();
    void CheckXMLName(const String& TypeName);
    void BuildFromText();
    void TakeResult(TOraXML* RetDoc);

    void* phOCIDescriptor = nullptr;
    bool FHasText = false;
    AnsiString CacheValue;
    std::unique_ptr<sb2> LocalIndicator;
    std::unique_ptr<void*> LocalIndicatorPtr;
};

// --- Arrays and nested tables ------------------------------------------------------------------

class TOraArray : public TOraObject {
    QV_CLASS(TOraArray, TOraObject)

    explicit TOraArray(TOraType* ObjectType = nullptr) : TOraObject(ObjectType) {}

    Integer Size() { return ReadSize(); }
    void SetSize(Integer Value);
    Integer MaxSize();
    Word ItemType();
    Word ItemSubType();
    Integer AppendItem();
    void InsertItem(Integer Index);
    void Clear();

    void CheckType() override;
    void Assign(TOraObject* Source) override;

    bool ItemIsNull(Integer Index);
    void SetItemIsNull(Integer Index, bool Value);
    TDateTime ItemAsDateTime(Integer Index);
    void SetItemAsDateTime(Integer Index, TDateTime Value);
    Double ItemAsFloat(Integer Index);
    void SetItemAsFloat(Integer Index, Double Value);
    Integer ItemAsInteger(Integer Index);
    void SetItemAsInteger(Integer Index, Integer Value);
    Int64 ItemAsLargeInt(Integer Index);
    void SetItemAsLargeInt(Integer Index, Int64 Value);
    AnsiString ItemAsAnsiString(Integer Index);
    void SetItemAsAnsiString(Integer Index, const AnsiString& Value);
    String ItemAsWideString(Integer Index);
    void SetItemAsWideString(Integer Index, const String& Value);
    TOraObject* ItemAsObject(Integer Index);
    void SetItemAsObject(Integer Index, TOraObject* Value);
    TOraRef* ItemAsRef(Integer Index);
    // Keeps Child (with a reference of its own) as the element value at Index.
    void SetItemChild(Integer Index, TOraObject* Child);

protected:
    virtual Integer ReadSize();
    void AllocChild(TOraObject* Child) override;

    TAttribute* Element();
    // The element's value and indicator, or false when it does not exist.
    bool GetElement(Integer Index, void*& Value, sb2*& Indicator);
    void AssignElement(Integer Index, const void* Value, const void* Indicator);
    void CheckElementType(std::initializer_list<Word> Types, const Char* Message);
    void WriteNumberElement(Integer Index, Double Real, const Int64* Integral);
    Int64 ReadIntegerElement(Integer Index, uword Length);
    void MarkCollectionNotNull();
    TOraObject* ElementChild(Integer Index, TOraObject* Fresh);
};

class TOraNestTable : public TOraArray {
    QV_CLASS(TOraNestTable, TOraArray)

    explicit TOraNestTable(TOraType* ObjectType = nullptr) : TOraArray(ObjectType) {}

    void DeleteItem(Integer Index);
    void CheckType() override;
    void Assign(TOraObject* Source) override;

protected:
    Integer ReadSize() override;
};

// --- Parameters ---------------------------------------------------------------------------------

class TOraParamDesc;

// Named-type parameters: objects, REFs, collections and XML values.
bool IsObjectParamType(Word DataType);
// Before the parameter is bound by name: its value allocated on the session, its LOB attributes
// written. A parameter without a value raises "Unknown data type of parameter %s".
void PrepareObjectParam(TOraParamDesc* Param, pOCISvcCtx SvcCtx);
// After: the value's instance and indicator structure (a REF's own cell for references).
void BindObjectParam(pOCIBind Bind, pOCIError Error, TOraParamDesc* Param, bool UnicodeEnv);

// --- Record sets over nested data --------------------------------------------------------------

// The records of one nested table or VARRAY, an element each, fetched as the set moves forward;
// appended records become elements at the end and deleted records delete their element.
class TTableData : public TMemData {
    QV_CLASS(TTableData, TMemData)

    TTableData();
    ~TTableData() override;

    TOraArray* Table() const { return FTable; }
    void SetTable(TOraArray* Value);
    bool IncludeObjectField() const { return FIncludeObjectField; }
    void SetIncludeObjectField(bool Value) { FIncludeObjectField = Value; }
    Integer LastIndex() const { return FLastIndex; }
    // The element index a record shows.
    Integer RecordIndex(const void* RecBuf) const;

    void Reopen() override;
    void InitFields() override;
    bool FetchRows(bool Backwards) override;
    // Fetches the rest of the elements first, so that the last record is the last element.
    void SetToEnd() override;
    void GetRecord(void* RecBuf) override;
    void GetNextRecord(void* RecBuf) override;
    void PutRecord(void* RecBuf) override;
    void InsertRecord(void* RecBuf) override;
    void CancelRecord(void* RecBuf) override;
    bool IsBlobFieldType(Word DataType) const override;
    bool IsComplexFieldType(Word DataType) const override;
    void CreateComplexField(void* RecBuf, Integer FieldIndex, bool WithBlob) override;
    void FreeComplexFields(void* RecBuf, bool WithBlob) override;
    void CopyComplexFields(void* Source, void* Dest, bool WithBlob) override;

protected:
    void InternalOpen(bool DisableInitFields = false) override;
    void InternalInitFields() override;
    Integer GetIndicatorSize() override { return FieldCount() + 4; }
    // The elements not fetched yet count too; deleted elements of a nested table do not.
    Integer ReadRecordCount() override;
    void DoOnAppend() override;
    void DoOnDelete() override;
    void DoOnUpdate() override {}

private:
    Word ElementType() const;
    void WriteRecordIndex(void* RecBuf, Integer Index) const;
    void FetchComplexFields(void* RecBuf);
    void CheckTableStatus(sword Status) const;

    TOraArray* FTable = nullptr;
    Word FIndexOfs = 0;
    bool FIncludeObjectField = false;
    Integer FLastIndex = -1;
    void* FAppendingRecBuf = nullptr;
};

// One record: the object a REF names, while the REF is not null.
class TRefData : public TData {
    QV_CLASS(TRefData, TData)

    TRefData() = default;
    ~TRefData() override;

    TOraRef* Ref() const { return FRef; }
    void SetRef(TOraRef* Value);
    bool IncludeObjectField() const { return FIncludeObjectField; }
    void SetIncludeObjectField(bool Value) { FIncludeObjectField = Value; }

    void Reopen() override;
    void GetRecord(void* RecBuf) override;
    void GetNextRecord(void* RecBuf) override;
    void GetPriorRecord(void* RecBuf) override;
    void PutRecord(void* RecBuf) override;
    void AppendRecord(void*) override {}
    void InsertRecord(void* RecBuf) override { AppendRecord(RecBuf); }
    // The record's fields edit the pinned object in place; MarkUpdate and Flush publish it.
    void UpdateRecord(void*) override {}
    void DeleteRecord() override {}
    void GetBookmark(TRecBookmark*) override {}
    void SetToBookmark(TRecBookmark*) override { FBOF = FEOF = false; }
    bool IsComplexFieldType(Word DataType) const override;
    void CreateComplexField(void* RecBuf, Integer FieldIndex, bool WithBlob) override;
    void FreeComplexFields(void* RecBuf, bool WithBlob) override;
    void CopyComplexFields(void* Source, void* Dest, bool WithBlob) override;

protected:
    void InternalPrepare() override;
    void InternalOpen(bool DisableInitFields = false) override;
    void InternalInitFields() override;

private:
    TOraRef* FRef = nullptr;
    bool FIncludeObjectField = false;
};
