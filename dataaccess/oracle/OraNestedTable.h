#pragma once
// The nested-table dataset: the rows of one Oracle collection (nested table or VARRAY), or the
// object behind one REF, as a dataset of its own. It is either the detail of a collection or
// REF field of an Oracle dataset (DataSetField), following that dataset's current record, or
// stands alone over a collection or REF the program assigns.

#include "dataaccess/core/MemDS.h"
#include "dataaccess/oracle/OraFields.h"
#include "dataaccess/oracle/OraObjects.h"

class TOraNestedTable : public TMemDataSet {
    QV_CLASS(TOraNestedTable, TMemDataSet)

    explicit TOraNestedTable(TComponent* Owner);
    ~TOraNestedTable() override;

    // The collection shown; nil unless the record data is a collection record set.
    TOraNestTable* Table() const;
    // A different collection closes the dataset and opens it again when it was active; the same
    // one again refreshes an active standalone dataset.
    void SetTable(TOraNestTable* Value);
    // The REF whose object is shown; nil unless the record data is a REF record set.
    TOraRef* Ref() const;
    void SetRef(TOraRef* Value);
    // The collection or REF field of the parent dataset (a TOraDataSetField or a
    // TOraReferenceField); only while the dataset is closed.
    TObjectField* DataSetField() const { return FDataSetField; }
    void SetDataSetField(TObjectField* Value);
    // The dataset whose field this one shows.
    TMemDataSet* ParentOraDataSet() const;

    // The object value of an object, REF, VARRAY or nested-table field of the current record;
    // nil without one. EDatabaseError "Field type should be Object" for other fields.
    TOraObject* GetObject(const String& FieldName);

    TClass GetDataTypesMapClass() override { return TOraDataTypesMap::StaticClass(); }
    TClass GetFieldClass(TFieldType FieldType) override;
    // A parent scroll takes the collection or REF of the parent's new current record.
    void DataEvent(TDataEvent Event, NativeInt Info) override;

protected:
    bool GetCanModify() override;
    void OpenCursor(bool InfoQuery = false) override;
    void CloseCursor() override;
    void CreateFieldDefs() override;
    void DoBeforeInsert() override;
    void DoAfterPost() override;
    void DoBeforeDelete() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TTableData* TableData() const { return dynamic_cast<TTableData*>(Data()); }
    TRefData* RefData() const { return dynamic_cast<TRefData*>(Data()); }
    // The descriptor of DataSetField in the parent's record data; "Field type should be Object"
    // unless it is a collection or a REF.
    TFieldDesc* ParentFieldDesc();
    // The collection or REF of the parent's current record (the edit buffer while it edits).
    TOraObject* ParentObject(TFieldDesc* Desc);
    // Gives the record data the object without reopening anything; the data becomes a
    // collection or REF record set as the object asks.
    void AssignObject(TFieldDesc* Desc, TOraObject* Object);
    void TakeParentObject();
    void ClearObjects();
    // The parent in edit state, its record changed and the field's Modified flag set.
    void MarkParentChanged();

    TObjectField* FDataSetField = nullptr;
};
