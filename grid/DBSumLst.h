#pragma once
// Running sums, averages and counts of dataset fields for grid footers, kept up
// to date by hooking the dataset's events, and an optional list of bookmarks
// that gives a dataset without record numbers "virtual" ones.
//
// Every value is a Currency (four implied decimals): summing 0.1 ten times must
// give exactly 1, which doubles cannot promise.

#include "grid/DataSetRoutinesEh.h"
#include "grid/SumTotalEh.h"
#include "platform/db/DB.h"
#include "platform/rtl/Collection.h"
#include "platform/rtl/Currency.h"

#include <memory>

enum TGroupOperation : Byte { goSum, goAvg, goCount };

class TDBSumListProducer;

// One aggregate.
class TDBSum : public TCollectionItem {
    QV_CLASS(TDBSum, TCollectionItem)
    explicit TDBSum(TCollection* Collection);

    void Assign(TPersistent* Source) override;

    const String& FieldName() const { return FFieldName; }
    void SetFieldName(const String& Value);
    TGroupOperation GroupOperation() const { return FGroupOperation; }
    void SetGroupOperation(TGroupOperation Value);

    // The current record's contribution as it was before the current edit or insert.
    Currency Value;
    // Averages: how many values were not null, and their sum.
    Integer FNotNullRecordCount = 0;
    Currency FSumValueAsSum;
    // Averages: the field value before the current edit (Null after an insert).
    Variant VarValue;
    // What the footer shows; 0 when it cannot hold the value (SumOverflow).
    Currency SumValue;
    // The exact figures the currency values above mirror: the running sum (of the values
    // that are not null, for averages; of the records, for counts) and the current record's
    // share of it before the edit. They never wrap; the footers show them.
    TSumTotalEh Total;
    TSumTotalEh TotalShare;
    // The value is outside the range SumValue holds.
    bool SumOverflow = false;

private:
    String FFieldName;
    TGroupOperation FGroupOperation = goSum;
};

class TDBSumCollection : public TCollection {
    QV_CLASS(TDBSumCollection, TCollection)
    TDBSumCollection(TDBSumListProducer* Owner, TClass ItemClass);

    TDBSum* Items(Integer Index) const { return static_cast<TDBSum*>(TCollection::Items(Index)); }
    TDBSum* Add() override { return static_cast<TDBSum*>(TCollection::Add()); }
    // The first aggregate of that operation whose field name matches without case.
    TDBSum* GetSumByOpAndFName(TGroupOperation AGroupOperation, const String& AFieldName) const;
    TPersistent* GetOwner() override;

protected:
    void Update(TCollectionItem* Item) override;

private:
    TDBSumListProducer* FOwner;
};

// The virtual record list: bookmarks of the producer's dataset in walk order.
class TSLBookmarkListEh : public TBMListEh {
    QV_CLASS(TSLBookmarkListEh, TBMListEh)
    explicit TSLBookmarkListEh(TDBSumListProducer* Producer) : FSumListProducer(Producer) {}

protected:
    TDataSet* ReadDataSet() override;

private:
    TDBSumListProducer* FSumListProducer;
};

class TDBSumListProducer : public TPersistent {
    QV_CLASS(TDBSumListProducer, TPersistent)
    explicit TDBSumListProducer(TComponent* AOwner);
    ~TDBSumListProducer() override;

    void Assign(TPersistent* Source) override;

    void Activate(bool ARecalcAll);
    void Deactivate(bool AClearSumValues);
    // Loading of the owner ended: hooks and recalculates when it can.
    void AfterOwnerLoaded();

    virtual bool IsSequenced();
    virtual Integer RecordCount();
    virtual void ClearSumValues();
    virtual void RecalcAll();

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    bool ExternalRecalc() const { return FExternalRecalc; }
    void SetExternalRecalc(bool Value);
    bool VirtualRecords() const { return FVirtualRecords; }
    void SetVirtualRecords(bool Value);
    TDBSumCollection* SumCollection() const { return FSumCollection.get(); }
    void SetSumCollection(TDBSumCollection* Value) { FSumCollection->Assign(Value); }
    Integer RecNo() { return ReadRecNo(); }
    void SetRecNo(Integer Value) { WriteRecNo(Value); }
    TBMListEh* VirtualRecList() const { return FVirtualRecList.get(); }
    TComponent* Owner() const { return FOwner; }
    bool EventsOverloaded() const { return FEventsOverloaded; }

    const TNotifyEvent& SumListChanged() const { return FSumListChanged; }
    void SetSumListChanged(TNotifyEvent Value) { FSumListChanged = std::move(Value); }
    const TNotifyEvent& OnRecalcAll() const { return FOnRecalcAll; }
    void SetOnRecalcAll(TNotifyEvent Value) { FOnRecalcAll = std::move(Value); }
    const TNotifyEvent& OnAfterRecalcAll() const { return FOnAfterRecalcAll; }
    void SetOnAfterRecalcAll(TNotifyEvent Value) { FOnAfterRecalcAll = std::move(Value); }

    // True while RecalcAll walks the dataset.
    bool Changing = false;

protected:
    friend class TDBSumCollection;

    virtual Integer ReadRecNo();
    // The list position of Bookmark, -1 when absent.
    virtual Integer FindVirtualRecord(const TBookmark& Bookmark);
    virtual void WriteRecNo(Integer Value);
    virtual void HandleAfterCancel(TDataSet* DataSet);
    virtual void HandleAfterClose(TDataSet* DataSet);
    virtual void HandleAfterEdit(TDataSet* DataSet);
    virtual void HandleAfterInsert(TDataSet* DataSet);
    virtual void HandleAfterOpen(TDataSet* DataSet);
    virtual void HandleAfterPost(TDataSet* DataSet);
    virtual void HandleAfterScroll(TDataSet* DataSet);
    virtual void HandleBeforeDelete(TDataSet* DataSet);
    virtual void HandleMasterAfterScroll(TDataSet* DataSet);
    virtual void RestoreDataSetEvents();
    virtual void SetDataSetEvents();

    // Loading or (without design-time work) designing: nothing is hooked.
    bool OwnerBlocksHooks() const;
    bool OwnerLoading() const;
    void DoSumListChanged();

private:
    bool UsesVirtualList();
    // Action(aggregate, its field or null) for every aggregate.
    template <typename F>
    void ForEachSum(F Action);
    void ForgetDataSet();
    void WalkDataSet();
    void TakeRecord(TDBSum* Sum);
    void InsertVirtualRecord(const TBookmark& Bookmark);

    bool FVirtualRecords = false;
    bool FActive = true;
    TDataSet* FDataSet = nullptr;
    bool FDesignTimeWork = false;
    bool FEventsOverloaded = false;
    bool FExternalRecalc = false;
    String Filter;
    bool Filtered = false;
    TDataSet* FMasterDataset = nullptr;
    Integer FOldRecNo = -1;
    TNotifyEvent FOnAfterRecalcAll;
    TNotifyEvent FOnRecalcAll;
    TComponent* FOwner;
    std::unique_ptr<TDBSumCollection> FSumCollection;
    TNotifyEvent FSumListChanged;
    bool FTryedInsert = false;
    // The bookmark a record being inserted answered, listed at once; it goes again when the
    // insert is cancelled, and gives way to the posted record's place in order.
    TBookmark FListedInsert;
    bool FInsertListed = false;
    void ForgetListedInsert();
    std::unique_ptr<TSLBookmarkListEh> FVirtualRecList;
    // The producer listens beside the application's handlers and never replaces them: a
    // handler assigned while it listens is kept, and two producers on one dataset each
    // leave only their own listeners.
    std::vector<TDataSetEventSubscription> FSubscriptions;
};
