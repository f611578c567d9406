#pragma once

// The dataset base of every dataset of the data-access layer: TMemDataSet runs the host
// framework's record-buffer contract on top of a record cache (TData, usually TMemData), with
// the map between internal data-type codes and host field types, the update strategy and
// service objects, the blob stream and the cache's own locate and lookup.
//
// A dataset record buffer is the cache's record (RecordSize bytes), the calculated-field area,
// a record information block and the cache's bookmark. The information block is seven bytes
// (record number, update status, bookmark flag, reference flag); the bookmark is a
// TRecBookmark, whose size follows the pointer width. Both are read and written by byte
// copies, since they sit at odd offsets behind the odd-sized record.

#include "dataaccess/core/MemData.h"
#include "platform/db/DB.h"

#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TMemDataSet;
class TDataSetService;
class XmlTextWriter;

// --- Data type map --------------------------------------------------------------------------

// Internal data-type codes to host field types and back. Descendants (the server layers) add
// their own codes.
class TDataTypesMap : public TObject {
    QV_CLASS(TDataTypesMap, TObject)

    TDataTypesMap() = default;
    // Assertion failure "Unknown data type" for a code without a host type.
    virtual TFieldType GetFieldType(Word DataType);
    // 0 for host types without an internal code.
    virtual Integer GetDataType(TFieldType FieldType);
};

// --- Update strategy and service --------------------------------------------------------------

// What the record cache's modification events reach. Sends nothing here: the data-access
// layer's updater sends SQL.
class TDataSetUpdater : public TObject {
    QV_CLASS(TDataSetUpdater, TObject)

    explicit TDataSetUpdater(TDataSetService* AOwner);

    virtual bool PerformAppend() { return true; }
    virtual bool PerformDelete() { return true; }
    virtual bool PerformUpdate() { return true; }
    virtual bool PerformCacheChanged() { return true; }
    virtual bool PerformCacheApplied() { return true; }
    virtual bool PerformCacheCanceled() { return true; }
    virtual bool IsBatchUpdate() { return false; }
    virtual bool CanFlushBatch() { return false; }
    virtual void FlushBatch() {}

    TMemDataSet* DataSet() const { return FDataSet; }
    // Recomputes the cached calculated part of a record buffer whose data part changed.
    void RecalcCachedPart(void* RecBuf);

    // The cache's event handlers, wired by the dataset.
    void DoAppend();
    void DoDelete();
    void DoUpdate();
    void DoCacheChanged();
    void DoCacheApplied();
    void DoCacheCanceled();
    void DoApplyRecord(TUpdateRecKind UpdateKind, TUpdateRecAction& Action, bool LastItem);

protected:
    TMemDataSet* FDataSet;
    TDataSetService* FDataSetService;
};

// The dataset's service object: owns the updater, answers field classes and numeric ranges.
class TDataSetService : public TObject {
    QV_CLASS(TDataSetService, TObject)

    using TCreateArg = TMemDataSet;
    explicit TDataSetService(TMemDataSet* AOwner);
    ~TDataSetService() override;

    virtual void MakeDataSetUpdater();
    virtual void WriteDataSetUpdater(TDataSetUpdater* Value);
    virtual void SetNumberRange(TFieldDef* FieldDef);
    virtual TClass GetFieldClass(TFieldType FieldType);
    virtual void InitExtendedFieldInfo() {}
    // The attributes of a column's "s:datatype" and "s:AttributeType" elements in the XML
    // rowset; AliasName is empty when the field's own name is a valid attribute name.
    // EDatabaseError "Data type is not supported" for object, reference, array, table and
    // server-specific descriptors.
    virtual void WriteFieldXMLDataType(TField* Field, TFieldDesc* FieldDesc, XmlTextWriter* Writer,
                                       const String& AliasName);
    virtual void WriteFieldXMLAttributeType(TField* Field, TFieldDesc* FieldDesc, XmlTextWriter* Writer,
                                            const String& AliasName);
    // The text of a non-null value in a row: numbers with "." as decimal separator, dates as
    // yyyy-mm-ddThh:nn:ss, binary values in upper-case hexadecimal.
    virtual String GetFieldXMLValue(TField* Field, TFieldDesc* FieldDesc);
    // Descendants answer their own codes; an unknown code is a programming error.
    virtual bool SetProp(Integer Prop, const Variant& Value);
    virtual bool GetProp(Integer Prop, Variant& Value);

    TMemDataSet* DataSet() const { return FDataset; }
    TDataSetUpdater* Updater() const { return FUpdater.get(); }

    // Writes every record of the dataset as an XML rowset document (UTF-8, no byte-order
    // mark, no declaration). A closed dataset is opened for it and closed again; an open
    // one returns to its record. Failures propagate after the dataset was given back.
    void SaveToXML(TStream* Destination);

protected:
    TMemDataSet* FDataset;
    std::unique_ptr<TDataSetUpdater> FUpdater;
};

// --- Locate options ------------------------------------------------------------------------------

enum TLocateExOption : Byte { lxCaseInsensitive, lxPartialKey, lxNearest, lxNext, lxUp, lxPartialCompare };
using TLocateExOptions = TSet<TLocateExOption, 8>;

enum TUpdateRecordType : Byte { rtModified, rtInserted, rtDeleted, rtUnmodified };
using TUpdateRecordTypes = TSet<TUpdateRecordType, 8>;

// Process-wide switches of the dataset base; nothing in the system changes them.
// Default expressions keep one level of single quotes.
extern bool DefaultExpressionOldBehavior;
// A successful LocateEx resynchronises without centring the found record.
extern bool LocateExOldBehavior;
// An update handler answering uaFail does not raise "Update failed".
extern bool DoNotRaiseExcetionOnUaFail;
// After opening, the dataset's controls hear a data-set-change event.
extern bool SendDataSetChangeEventAfterOpen;

// --- The dataset base ---------------------------------------------------------------------------

class TMemDataSet : public TDataSet {
    QV_CLASS(TMemDataSet, TDataSet)

    // The seven bytes of record information behind a buffer's record and calculated area.
    static constexpr Integer RecInfoSize = 7;

    explicit TMemDataSet(TComponent* AOwner = nullptr);
    ~TMemDataSet() override;

    // --- the record cache and its service ---
    TData* Data() const { return FData; }
    virtual void CreateData();
    // Takes ownership of Value (the previous cache is freed).
    virtual void SetData(TData* Value);
    virtual TClass GetDataSetServiceClass() { return TDataSetService::StaticClass(); }
    virtual void SetDataSetService(TDataSetService* Service);
    TDataSetService* DataSetService();
    // The service made so far, or nil. Unlike DataSetService it never makes one: asked from a
    // base class's destructor, that would put a service of the base's class in place of the
    // driver's.
    TDataSetService* MadeDataSetService() const { return FDataSetService.get(); }
    virtual TClass GetDataTypesMapClass() { return TDataTypesMap::StaticClass(); }
    TDataTypesMap* DataTypesMap();

    // --- preparing ---
    bool Prepared() const { return FData && FData->Prepared(); }
    void SetPrepared(bool Value);
    virtual void Prepare();
    virtual void UnPrepare();
    // "DataSet is not prepared".
    void CheckPrepared();

    // --- field descriptors ---
    virtual TFieldDesc* GetFieldDesc(TField* Field);
    // Exception "Field %s not found" when the field has no descriptor.
    Integer GetFieldDescNo(TField* Field);
    virtual TFieldType GetFieldTypeOfDataType(Word DataType);
    TFieldType GetFieldTypeOfDesc(TFieldDesc* Desc) { return GetFieldTypeOfDataType(Desc->DataType()); }
    virtual Integer GetFieldDefSize(TFieldType FieldType, TFieldDesc* Desc);
    virtual String GetObjectFieldDefName(TFieldDef* Parent, Integer Index);

    // --- field data ---
    bool GetFieldData(TField* Field, void* Buffer) final;
    bool GetFieldData(Integer FieldNo, void* Buffer) override;
    bool GetFieldData(TField* Field, void* Buffer, bool NativeFormat) override;
    void SetFieldData(TField* Field, const void* Buffer) final;
    void SetFieldData(TField* Field, const void* Buffer, bool NativeFormat) override;
    TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
    // The blob of a blob field in the active record; nil for a nil field, a closed dataset or a
    // field without descriptor; Exception "Field is not BLOB" for other kinds.
    TBlob* GetBlob(TField* Field);
    TBlob* GetBlob(const String& FieldName);
    // The record buffer field access reads and writes in the present state (nil: no value).
    TRecordBuffer GetActiveRecBuf();

    // --- navigation ---
    Integer RecNo() override;
    void SetRecNo(Integer Value) override;
    Integer RecordCount() override;
    bool IsSequenced() override { return true; }
    bool BookmarkValid(const TBookmark& Bookmark) override;
    Integer CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) override;

    // --- locate and lookup ---
    bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
    bool Locate(const std::vector<TField*>& KeyFields, const Variant& KeyValues, TLocateOptions Options);
    bool LocateEx(const String& KeyFields, const Variant& KeyValues, TLocateExOptions Options);
    bool LocateEx(const std::vector<TField*>& KeyFields, const Variant& KeyValues, TLocateExOptions Options);
    Variant Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields) override;

    // --- editing ---
    // Writes the record being edited through the updater while it stays in edit or insert.
    void DeferredPost();
    // An error the record cache met after it stored the record (ChangeStored) ends a post that
    // was made: the dataset browses the stored record, and then the error is told.
    void Post() override;
    // Likewise a delete that stood: the dataset reads its records again, then the error is told.
    void Delete() override;
    // Likewise a cancel whose reading again raised.
    void Cancel() override;
    void SetFiltered(bool Value) override;
    void SetFilterOptions(TFilterOptions Value) override;
    void SetOnFilterRecord(const TFilterRecordEvent& Value) override;
    void SetFilterText(const String& Value) override;
    void SetSparseArrays(bool Value) override;

    // --- sorting ---
    const String& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const String& Value);
    // Gives back what the record cache keeps from its last sort, for when memory matters more
    // than the speed of a walk in the sorted order; the order stays.
    void ReleaseSortMemory();

    // --- cached updates ---
    bool CachedUpdates() override { return FCachedUpdates; }
    void SetCachedUpdates(bool Value);
    bool UpdatesPending() override { return FData && FData->UpdatesPending(); }
    bool LocalUpdate() const { return FLocalUpdate; }
    void SetLocalUpdate(bool Value);
    // "Not in cached update mode" outside cached updates.
    TUpdateRecordTypes UpdateRecordTypes();
    void SetUpdateRecordTypes(TUpdateRecordTypes Value);
    TUpdateStatus UpdateStatus() override;
    TUpdateAction UpdateResult();
    void ApplyUpdates();
    virtual void ApplyUpdates(TUpdateRecKinds UpdateRecKinds);
    void CommitUpdates();
    void CancelUpdates();
    void RestoreUpdates();
    void RevertRecord();
    bool LocalConstraints() const { return FLocalConstraints; }
    void SetLocalConstraints(bool Value) { FLocalConstraints = Value; }
    const TUpdateErrorEvent& OnUpdateError() const { return FOnUpdateError; }
    void SetOnUpdateError(TUpdateErrorEvent Value) { FOnUpdateError = std::move(Value); }
    const TUpdateRecordEvent& OnUpdateRecord() const { return FOnUpdateRecord; }
    void SetOnUpdateRecord(TUpdateRecordEvent Value) { FOnUpdateRecord = std::move(Value); }

    void Assign(TPersistent* Source) override;
    TClass GetFieldClass(TFieldType FieldType) override;

    // The dataset's rows as the service's XML rowset; the file is created or replaced.
    void SaveToXML(TStream* Destination);
    void SaveToXML(const String& FileName);

    // --- nested datasets ---
    // The master of a nested dataset: its scrolls reach this one as parent-scroll events.
    // Descendants set it when their cursor opens; closing the cursor clears it.
    TMemDataSet* ParentDataSet() const { return FParentDataSet; }
    // A parent-scroll event goes back to the first record unless the master stands on the
    // record it stood on at the last one; scrolls and changes of this dataset reach its
    // own nested datasets.
    void DataEvent(TDataEvent Event, NativeInt Info) override;

    // The key conversion of locate: Value in the internal form of Desc's type into a fresh
    // block (nil for Empty and Null) that the caller frees with Marshal::FreeHGlobal.
    virtual void VariantToFieldValue(const Variant& Value, void*& Buffer, bool ConvertStrings, TFieldDesc* Desc,
                                     Word& ValueType);

    // Buffer layout, for descendants and tests.
    Integer RecBufSize() const { return FRecBufSize; }
    Integer RecInfoOfs() const { return FRecInfoOfs; }
    Integer BookmarkOfs() const { return FBookmarkOfs; }
    bool InCacheProcessing() const { return FInCacheProcessing; }

protected:
    friend class TDataSetUpdater;
    friend class TDataSetService;
    friend class TBlobStream;

    // --- steps of the dataset base ---
    virtual void DataReopen();
    virtual void CreateFieldDefs();
    // The steps of CreateFieldDefs: whether a descriptor has a definition of its own, its
    // field type ("Data type is not supported" for none), the definition's contents, and
    // whether the definitions already hold what the descriptors would give them.
    static bool HasFieldDef(TFieldDesc* Desc);
    TFieldType FieldDefTypeOfDesc(TFieldDesc* Desc);
    void FillFieldDef(TFieldDef* Def, TFieldDesc* Desc, TFieldType Type);
    // All FillFieldDef writes but the name.
    void FillFieldDefProperties(TFieldDef* Def, TFieldDesc* Desc, TFieldType Type);
    bool FieldDefsMatchDescs();
    virtual void PostToData();
    virtual void ApplyDefaultExpressions();
    void SetCreateCalcFieldDescs(bool Value) { FCreateCalcFieldDescs = Value; }
    void SetCacheCalcFields(bool Value) { FCacheCalcFields = Value; }
    void SetNeedAddRef(bool Value) { FNeedAddRef = Value; }
    void SetParentDataSet(TMemDataSet* Value);
    // The open datasets whose master this one is.
    const std::vector<TMemDataSet*>& NestedDataSets() const { return FNestedDataSets; }

    // --- the host's record-buffer contract ---
    TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(TRecordBuffer& Buffer) override;
    TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
    Integer GetRecordSize() override;
    void GetBookmarkData(TRecordBuffer Buffer, TBookmark& Data) override;
    void SetBookmarkData(TRecordBuffer Buffer, const TBookmark& Data) override;
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
    void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() override;
    // An exception raised in a host step (the record handler) is shown to the user, not raised.
    void InternalHandleException() override;
    void InternalInitFieldDefs() override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalGotoBookmark(const TBookmark& Bookmark) override;
    void InternalSetToRecord(TRecordBuffer Buffer) override;
    void InternalInitRecord(TRecordBuffer Buffer) override;
    void InternalAddRecord(TRecordBuffer Buffer, bool Append) override;
    void InternalEdit() override;
    void InternalInsert() override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;
    void InternalRefresh() override;
    void InitRecord(TRecordBuffer Buffer) override;
    void ClearCalcFields(TRecordBuffer Buffer) override;
    bool FindRecord(bool Restart, bool GoForward) override;
    void DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative) override;
    Variant GetStateFieldValue(TDataSetState State, TField* Field) override;
    void OpenCursor(bool InfoQuery = false) override;
    void CloseCursor() override;
    void DoOnNewRecord() override;
    void DoAfterOpen() override;

    // --- helpers of the steps ---
    void InstallFilter();
    // Whether the data's verdicts read another dataset (see TData::VerdictsReadOtherDataSets):
    // here, whether they work out the lookup fields.
    virtual bool VerdictsReadOtherDataSets();
    // Whether the calculated fields kept in the rows hold lookup fields, which read their
    // datasets (see TData::CachedFieldsReadOtherDataSets).
    bool CachedFieldsReadOtherDataSets();
    bool HasLookupFields();
    // Runs the record handler on the record under judgement; a handler that fails keeps it.
    bool AcceptedByFilterHandler();
    // A dataset never opened has no owner yet: whoever uses it is.
    bool OnOwnerThread() const {
        return FOwnerThread == std::thread::id() || std::this_thread::get_id() == FOwnerThread;
    }
    void ReleaseBufferRefs(TRecordBuffer Buffer);
    void ReleaseAllBufferRefs();
    void FreeDeferredBuf();
    void CreateCalcFieldDescs();
    void GetCachedBuffer(void* Buffer, void* Source);
    Byte& RefFlag(TRecordBuffer Buffer) { return Buffer[FRecInfoOfs + 6]; }
    Integer BufRecordNo(TRecordBuffer Buffer) const;
    void CheckCachedUpdateMode();
    // The locate engine; KeepPosition restores the cache's position afterwards (Lookup).
    bool LocateRecord(const std::vector<TFieldDesc*>& KeyFields, const Variant& KeyValues,
                      TLocateExOptions Options, bool KeepPosition);
    bool LocateRecordByNames(const String& KeyFields, const Variant& KeyValues, TLocateExOptions Options,
                             bool KeepPosition);
    std::vector<TFieldDesc*> DescsOfFields(const std::vector<TField*>& Fields);
    void ResyncAfterLocate(bool Ex);
    // A change the record cache made and then raised on is kept (FErrorAfterStore), so that
    // the step goes on to its end; the step then tells it.
    void KeepingErrorAfterChange(const std::function<void()>& Change);
    void StepThenTellError(const std::function<void()>& Step);
    void ReadAgainAfterChange();
    void ResyncAfterCacheStep();

    TData* FData = nullptr;
    bool FInInserting = false;
    bool FInEditing = false;
    bool FInCacheProcessing = false;
    bool FInDeferredPost = false;
    // The error of a post or a delete whose change stood, told once the step has ended.
    std::exception_ptr FErrorAfterStore;
    // The record cache's change of the present post or delete stood (KeepingErrorAfterChange).
    bool FChangeStood = false;
    bool FNeedAddRef = false;
    bool FCacheCalcFields = false;
    bool FCreateCalcFieldDescs = true;
    bool FNumberRange = false;
    // The thread that opened the dataset, the one using it. A non-blocking record set judges
    // the rows it fetches on a worker, while that thread reads its current record: the
    // handlers the worker runs give the dataset a state of the worker's alone.
    std::thread::id FOwnerThread;

private:
    // The descriptor of a field without a number, by its place among default fields or by name.
    // Apart from GetFieldDesc: a bound field is asked for several times at every open and
    // should not pay for this search's frame.
    [[gnu::noinline]] TFieldDesc* FindFieldDescOfUnnumbered(TField* Field);
    // Drops pending edits and runs an operation over the whole update cache, then resyncs.
    void RunOnCache(const std::function<void()>& Operation);
    struct TCalcFieldMapping {
        TField* Field;
        TFieldDesc* FieldDesc;
    };
    TRecordBuffer AllocScratch();
    void FreeScratch(TRecordBuffer& Buffer);
    TFieldDesc* CalcFieldDesc(TField* Field);

    TRecordBuffer FOldRecBuf = nullptr;
    TRecordBuffer FFilterBuffer = nullptr;
    // The record filter was taken from the record set at the last close: the verdicts its
    // rows kept are given again at the next open.
    bool FRecordFilterDropped = false;
    TRecordBuffer NewCacheRecBuf = nullptr;
    TRecordBuffer OldCacheRecBuf = nullptr;
    TRecordBuffer OldDeferredPostBuf = nullptr;
    bool FCachedUpdates = false;
    bool FLocalUpdate = false;
    bool FLocalConstraints = true;
    String FIndexFieldNames;
    void ParentScroll();
    void NotifyNestedDataSets();

    std::vector<TCalcFieldMapping> FCalcFieldsMapping;
    TMemDataSet* FParentDataSet = nullptr;
    // The open datasets whose master this one is.
    std::vector<TMemDataSet*> FNestedDataSets;
    // Sum of the master's bookmark bytes at the last parent scroll.
    Integer FLastParentPos = 0;
    TUpdateRecordTypes FUpdateRecordTypes{rtModified, rtInserted, rtUnmodified};
    TUpdateErrorEvent FOnUpdateError;
    TUpdateRecordEvent FOnUpdateRecord;
    std::unique_ptr<TDataSetService> FDataSetService;
    std::unique_ptr<TDataTypesMap> FDataTypesMap;
    Integer FBookmarkOfs = 0;
    Integer FRecInfoOfs = 0;
    Integer FRecBufSize = 0;
    bool FCursorOpen = false;
};

// --- Blob stream -----------------------------------------------------------------------------

// Reads and writes the blob of a field in the dataset's active record buffer through the
// record cache. Positions are in bytes (8-bit characters for memos, UTF-16 bytes for wide
// memos).
class TBlobStream : public TStream {
    QV_CLASS(TBlobStream, TStream)

    // EDatabaseError "Field '%s' cannot be modified" / "Dataset not in edit or insert mode"
    // for a write mode that is not allowed.
    TBlobStream(TBlobField* Field, TBlobStreamMode Mode);
    ~TBlobStream() override;

    Integer Read(void* Buffer, Integer Count) override;
    Integer Write(const void* Buffer, Integer Count) override;
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
    Int64 Size() override;
    void SetSize(Int64 NewSize) override;
    void Truncate();

private:
    bool OldState() const;
    bool Unicode() const;

    TBlobField* FField;
    TMemDataSet* FDataSet;
    TRecordBuffer FBuffer = nullptr;
    Word FFieldNo = 0;
    bool FOpened = false;
    bool FModified = false;
    Int64 FPosition = 0;
};
