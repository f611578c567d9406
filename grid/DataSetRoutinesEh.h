#pragma once
// Dataset routines of the grid library: the sorted list of selected bookmarks,
// the data link that forwards dataset events, the distinct values of one field,
// field lists by name and variant equality for key lookups.

#include "platform/db/DB.h"
#include "platform/rtl/Interfaces.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Equal values: two arrays element by element along their first dimension (same
// dimension count and bounds, at least one element), else both Empty, or both
// not Empty and equal by the variants' own comparison. Values that cannot be
// compared are not equal.
bool VariantsEqualEh(const Variant& V1, const Variant& V2);

class TBMListEh;
using TBMListSortCompare = std::function<Integer(TBMListEh* List, TDataSet* DataSet, Integer Index1, Integer Index2)>;

// Bookmarks in the dataset's own bookmark order, so that "is this row selected"
// is a binary search; painting asks that for every visible row, mostly with the
// same bookmark twice in a row, which a one-entry cache answers.
class TBMListEh : public TObject {
    QV_CLASS(TBMListEh, TObject)

    TBMListEh() = default;
    ~TBMListEh() override;

    // True when Item is in the list; Index is its position or where it would be
    // inserted.
    bool Find(const TBookmark& Item, Integer& Index);
    Integer IndexOf(const TBookmark& Item);
    // Drops the bookmarks the dataset no longer knows; true when any went.
    bool Refresh();
    // The same without posting a pending edit first, for a dataset that tells of changed
    // data while a record is being edited.
    bool DropVanished();
    void AppendItem(const TBookmark& Item);
    // EListError "List index out of bounds (%d)" outside 0..Count.
    void InsertItem(Integer Index, const TBookmark& Item);
    // EListError "List index out of bounds (%d)" outside 0..Count - 1.
    void DeleteItem(Integer Index);
    // Deletes every listed record from the dataset.
    void Delete();
    void SelectAll();
    virtual void Clear();
    virtual void CustomSort(TDataSet* DataSet, const TBMListSortCompare& Compare);
    const TBookmark& GetItem(Integer Index) const;
    Integer Count() const { return static_cast<Integer>(FList.size()); }
    bool CurrentRowSelected();
    void SetCurrentRowSelected(bool Value) { WriteCurrentRowSelected(Value); }
    TDataSet* DataSet() { return ReadDataSet(); }
    // Called by the owner's data link when it opens or closes.
    void LinkActive(bool Value);

protected:
    virtual TDataSet* ReadDataSet() { return nullptr; }
    virtual void ListChanged() {}
    [[noreturn]] virtual void RaiseError(const String& Msg);
    virtual void WriteCurrentRowSelected(bool Value);
    virtual void ClearCache();
    virtual void UpdateState() {}
    // "Cannot perform this operation on a closed dataset" while the link is
    // inactive.
    TBookmark CurrentRow();
    // The same error where a list with no dataset would have to consult one.
    TDataSet* RequireDataSet();
    void CheckIndex(Integer Index, Integer Last) const;

private:
    void QuickSort(TDataSet* DataSet, const TBMListSortCompare& Compare, Integer Low, Integer High);

    std::vector<TBookmark> FList;
    // A copy, not a reference: a caller's bookmark storage is reused for other
    // bookmarks.
    TBookmark FCache;
    Integer FCacheIndex = -1;
    bool FCacheFind = false;
    bool FLinkActive = false;
};

// Writes into the record being edited or inserted what its controls hold and have not written
// yet (the text the user is typing in a grid's cell or an edit box), as a post does. A walk
// that disables the dataset's controls calls it first: a disabled link is never asked for that
// text, and the walk's first move posts the record without it, or cancels it. A text the field
// refuses raises here, before the walk has changed anything.
inline void WriteControlsPendingTextEh(TDataSet* DataSet) {
    if (DataSet->Active() && !DataSet->ControlsDisabled() &&
        (DataSet->State() == dsEdit || DataSet->State() == dsInsert))
        DataSet->UpdateRecord();
}

// Runs Body with the dataset's controls disabled and enables them after it, however Body
// ended; what the controls hold for the current record is written into it first. The enable
// tells the data links what changed meanwhile, and their handlers may raise: that error
// reaches the caller (Body's own error wins), which a destructor could not let it do.
template <typename B>
void WithControlsDisabledEh(TDataSet* DataSet, B&& Body) {
    WriteControlsPendingTextEh(DataSet);
    DataSet->DisableControls();
    ThenClosing(std::forward<B>(Body), [DataSet] { DataSet->EnableControls(); });
}

using TDataEventEh = std::function<void(TDataEvent Event, NativeInt Info)>;

// A data link that hands every dataset event to a handler after its own
// processing.
class TDataLinkEh : public TDataLink {
    QV_CLASS(TDataLinkEh, TDataLink)

    TDataLinkEh() = default;
    const TDataEventEh& OnDataEvent() const { return FOnDataEvent; }
    void SetOnDataEvent(TDataEventEh Value) { FOnDataEvent = std::move(Value); }

protected:
    void DataEvent(TDataEvent Event, NativeInt Info) override;

private:
    TDataEventEh FOnDataEvent;
};

class IMemTableDataFieldValueListEh : public virtual IInterface {
    QV_INTERFACE(IMemTableDataFieldValueListEh, "{28F8194C-5FF3-42C4-87A6-8B3E06210FA6}")
public:
    virtual TStrings* GetValues() = 0;
};

// ---- In-memory table services
// What the data grid uses of a dataset that keeps all its records in memory: the grid then
// shows one row per record, scrolls by its own top row and may draw the records as a tree.
// Record indexes count from 0; record numbers from 1.

// What a table tells a registered grid about its records (kinds of MTViewDataEvent).
enum TMemTableViewEventEh { mtveRecordInsertedEh, mtveRecordChangedEh, mtveRecordDeletedEh, mtveRecordMovedEh,
                            mtveDataReloadedEh };

class IMemTableEventReceiverEh {
public:
    // OldRecIndex is the record's former index for a move, else unused.
    virtual void MTViewDataEvent(Integer RecIndex, TMemTableViewEventEh Event, Integer OldRecIndex) = 0;

protected:
    ~IMemTableEventReceiverEh() = default;
};

class IMemTableEh : public virtual IInterface {
    QV_INTERFACE(IMemTableEh, "{A8C3C87A-E556-4BDB-B8A7-5B33497D1624}")
public:
    virtual Integer MemTableRecordCount() = 0;
    // The index of the active record, -1 without one.
    virtual Integer MemTableActiveRecord() = 0;
    // -1 for a bookmark of no record.
    virtual Integer MemTableRecordIndexOfBookmark(const TBookmark& Bookmark) = 0;
    // Record RecIndex reads as the current one (fields, bookmark, record number) until the
    // matching leave; pairs nest. The leave only puts back what its enter kept, and never
    // raises: the grid leaves while an error of the reading may be on its way out.
    virtual void InstantReadEnter(Integer RecIndex) = 0;
    virtual void InstantReadLeave() noexcept = 0;
    virtual bool MemTableIsTreeList() = 0;
    // Tree facts of the current record: its level (1 for a root), its children, whether
    // they show, and whether the node at Level of its ancestor line (its own level
    // included) has a later sibling, so that a line at that level runs on below.
    virtual Integer MemTableTreeNodeLevel() = 0;
    virtual bool MemTableTreeNodeHasChildren() = 0;
    virtual bool MemTableTreeNodeExpanded() = 0;
    virtual bool MemTableParentNodeHasNextSibling(Integer Level) = 0;
    // Expands or collapses record RecIndex; the record number to go to, 0 or less for none.
    virtual Integer MemTableSetTreeNodeExpanded(Integer RecIndex, bool Value) = 0;
    virtual Integer MemTableTopRecord() = 0;
    virtual void MemTableSetTopRecord(Integer Value) = 0;
    // Loads up to Count more records from the table's source; the number loaded.
    virtual Integer MemTableFetchRecords(Integer Count) = 0;
    virtual TInterfacePtr<IMemTableDataFieldValueListEh> MemTableFieldValueList(const String& FieldName) = 0;
    // Moves the records to record number ToRecNo (at TreeLevel in a tree); CheckOnly asks
    // whether it would.
    virtual bool MemTableMoveRecords(const std::vector<TBookmark>& Bookmarks, Integer ToRecNo, Integer TreeLevel,
                                     bool CheckOnly) = 0;
    virtual void RegisterEventReceiver(IMemTableEventReceiverEh* Receiver) = 0;
    virtual void UnregisterEventReceiver(IMemTableEventReceiverEh* Receiver) = 0;
};

// The distinct values of one field, sorted, rebuilt on the first read after the
// dataset or its fields changed.
class TDatasetFieldValueListEh : public TInterfacedObject, public IMemTableDataFieldValueListEh {
    QV_CLASS(TDatasetFieldValueListEh, TInterfacedObject)

    TDatasetFieldValueListEh();
    ~TDatasetFieldValueListEh() override;

    const String& FieldName() const { return FFieldName; }
    void SetFieldName(const String& Value);
    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    TDataSet* DataSet() const { return FDataSource->DataSet(); }
    void SetDataSet(TDataSet* Value);
    TStrings* Values() { return GetValues(); }
    TStrings* GetValues() override;

private:
    void DataEvent(TDataEvent Event);
    void RefreshValues();

    std::unique_ptr<TStringList> FValues;
    bool FDataObsoleted = true;
    String FFieldName;
    std::unique_ptr<TDataLinkEh> FDataLink;
    std::unique_ptr<TDataSource> FDataSource;
};

using TFieldsArrEh = std::vector<TField*>;

// The fields of a ';'-separated name list, in order; EDatabaseError "Field '%s'
// not found" (for Component) at the first unknown name. List may be null to
// only check the names.
void GetFieldsListByNames(std::vector<TField*>* List, TDataSet* DataSet, TComponent* Component, const String& Names);
void GetFieldsArrayByNames(TDataSet* DataSet, TComponent* Component, const String& Names, TFieldsArrEh& Result);
// Null clears every named field; anything else is assigned as the dataset's
// field values (a variant array for several names).
void SetDataSetFieldValues(TDataSet* DataSet, const String& Names, const Variant& Value);
