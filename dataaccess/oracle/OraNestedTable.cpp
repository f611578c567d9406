// TOraNestedTable: a collection or the object of a REF as a dataset, standalone or following
// the current record of its parent dataset.
#include "dataaccess/oracle/OraNestedTable.h"

#include "dataaccess/framework/REZevivoDataSet.h"

namespace {

constexpr const Char* SNestedFieldNotObject = u"Field type should be Object";

// Relies on the order of the dc constants: every type numbered from dcObject to dcTable is taken
// as an object type, so a constant added between them is accepted too.
bool IsNestedObjectType(Word DataType) { return DataType >= dcObject && DataType <= dcTable; }

}  // namespace

TOraNestedTable::TOraNestedTable(TComponent* Owner) : TMemDataSet(Owner) {
    SetObjectView(true);
    SetData(new TTableData());
}

TOraNestedTable::~TOraNestedTable() {
    // Closing runs this class's steps, which the base destructor can no longer reach.
    Destroying();
    Close();
    // Undoes the field's link to this dataset and the free notification. Passing nil skips the
    // check for an inactive dataset.
    SetDataSetField(nullptr);
}

TClass TOraNestedTable::GetFieldClass(TFieldType FieldType) {
    const TClass oracle = OraFieldClass(FieldType);
    return oracle ? oracle : TMemDataSet::GetFieldClass(FieldType);
}

TOraNestTable* TOraNestedTable::Table() const {
    TTableData* data = TableData();
    return data ? dynamic_cast<TOraNestTable*>(data->Table()) : nullptr;
}

TOraRef* TOraNestedTable::Ref() const {
    TRefData* data = RefData();
    return data ? data->Ref() : nullptr;
}

TMemDataSet* TOraNestedTable::ParentOraDataSet() const {
    return FDataSetField ? dynamic_cast<TMemDataSet*>(FDataSetField->DataSet()) : nullptr;
}

void TOraNestedTable::SetTable(TOraNestTable* Value) {
    if (Value == Table()) {
        if (Value && Active() && !FDataSetField) Refresh();
        return;
    }
    // Remembered before Close, which ends the active state. For a detail, the Open below runs
    // TakeParentObject, which fetches the object from the parent's current record again; Value
    // itself decides what is shown only in a standalone dataset.
    const bool wasActive = Active();
    Close();
    UnPrepare();
    if (!TableData()) SetData(new TTableData());
    TableData()->SetTable(Value);
    if (wasActive) Open();
}

void TOraNestedTable::SetRef(TOraRef* Value) {
    if (Value == Ref()) return;
    // Going from one REF to another keeps the dataset open and just refreshes it. Nil, or record
    // data that is not yet a REF record set, closes it first, and nothing here opens it again.
    if (!Value || !RefData()) {
        Close();
        UnPrepare();
        if (!RefData()) SetData(new TRefData());
    }
    RefData()->SetRef(Value);
    if (Active() && Value) Refresh();
}

void TOraNestedTable::SetDataSetField(TObjectField* Value) {
    if (Value == FDataSetField) return;
    if (Value) {
        if (Value->DataSet() == this) DatabaseError(SCircularDataLink, this);
        CheckInactive();
    }
    if (FDataSetField) {
        // Only a link that still points here is undone; another nested dataset may have taken the
        // field since.
        if (auto* old = dynamic_cast<TDataSetField*>(FDataSetField); old && old->NestedDataSet() == this)
            old->SetNestedDataSet(nullptr);
        RemoveFreeNotification(FDataSetField);
    }
    FDataSetField = Value;
    if (!Value) {
        ClearObjects();
        return;
    }
    FreeNotification(Value);
    if (auto* parent = dynamic_cast<TCustomDADataSet*>(Value->DataSet()))
        Data()->SetTrimFixedChar(parent->Options()->TrimFixedChar());
}

void TOraNestedTable::Notification(TComponent* AComponent, TOperation Operation) {
    TMemDataSet::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent != FDataSetField) return;
    // The field goes with its dataset's fields: what it showed goes too.
    if (Active()) Close();
    // Cleared directly, not through SetDataSetField, which would call into the field while it is
    // being destroyed.
    FDataSetField = nullptr;
    ClearObjects();
}

void TOraNestedTable::ClearObjects() {
    if (TTableData* data = TableData()) data->SetTable(nullptr);
    if (TRefData* data = RefData()) data->SetRef(nullptr);
}

TOraObject* TOraNestedTable::GetObject(const String& FieldName) {
    TField* field = FieldByName(FieldName);
    TFieldDesc* desc = GetFieldDesc(field);
    if (!desc || !IsNestedObjectType(desc->DataType())) DatabaseError(SNestedFieldNotObject, this);
    TRecordBuffer buffer = GetActiveRecBuf();
    if (!buffer) return nullptr;
    return dynamic_cast<TOraObject*>(OraRecordObject(Data(), desc, buffer));
}

bool TOraNestedTable::GetCanModify() {
    // A collection can be edited, the object of a REF cannot: standalone, REF data has no Table,
    // and as a detail the reference field rules it out. A detail collection also needs a parent
    // that can be modified, because MarkParentChanged puts that parent into edit state.
    if (!FDataSetField) return Table() != nullptr;
    if (dynamic_cast<TReferenceField*>(FDataSetField)) return false;
    TDataSet* parent = FDataSetField->DataSet();
    return parent && parent->CanModify();
}

// --- opening and closing ---------------------------------------------------------------------------

TFieldDesc* TOraNestedTable::ParentFieldDesc() {
    TMemDataSet* parent = ParentOraDataSet();
    TFieldDesc* desc = parent && parent->Data() ? parent->GetFieldDesc(FDataSetField) : nullptr;
    if (!desc || (desc->DataType() != dcReference && desc->DataType() != dcTable))
        DatabaseError(SNestedFieldNotObject, this);
    return desc;
}

TOraObject* TOraNestedTable::ParentObject(TFieldDesc* Desc) {
    TMemDataSet* parent = ParentOraDataSet();
    // The parent is used unchecked: callers get Desc from ParentFieldDesc first, which raises when
    // there is no parent.
    TRecordBuffer buffer = parent->GetActiveRecBuf();
    return buffer ? dynamic_cast<TOraObject*>(OraRecordObject(parent->Data(), Desc, buffer)) : nullptr;
}

void TOraNestedTable::AssignObject(TFieldDesc* Desc, TOraObject* Object) {
    if (Desc->DataType() == dcTable) {
        // Changing between collection and REF data makes the field definitions stale, so they are
        // marked for rebuilding. Data of the right kind is kept and only its object is exchanged.
        if (!TableData()) {
            SetData(new TTableData());
            FieldDefs()->SetUpdated(false);
        }
        TableData()->SetTable(dynamic_cast<TOraNestTable*>(Object));
    } else {
        if (!RefData()) {
            SetData(new TRefData());
            FieldDefs()->SetUpdated(false);
        }
        RefData()->SetRef(dynamic_cast<TOraRef*>(Object));
    }
}

void TOraNestedTable::TakeParentObject() {
    TMemDataSet* parent = ParentOraDataSet();
    if (!parent) DatabaseError(SNestedFieldNotObject, this);
    // A nested dataset opens its master, as the host's nested datasets do; an inactive master
    // then stands on its first record.
    if (!parent->Active()) parent->Open();
    SetParentDataSet(parent);
    if (auto* field = dynamic_cast<TDataSetField*>(FDataSetField)) field->SetNestedDataSet(this);
    TFieldDesc* desc = ParentFieldDesc();
    AssignObject(desc, ParentObject(desc));
    // With an empty parent, ParentObject gives nil and AssignObject leaves both Table and Ref nil.
    // CreateFieldDefs would then define nothing, so a fresh object of the column's type stands in
    // and the dataset opens with its fields.
    if (!Table() && !Ref()) {
        // No record to take it from: an empty value of the field's type.
        auto* type = static_cast<TOraType*>(desc->ObjectType());
        TOraObject* fresh = desc->DataType() == dcTable ? static_cast<TOraObject*>(new TOraNestTable(type))
                                                        : static_cast<TOraObject*>(new TOraRef(type));
        AssignObject(desc, fresh);
        // Gives up the creator's reference, leaving the record data to hold the object.
        fresh->Release();
    }
    FieldDefs()->SetHiddenFields(parent->FieldDefs()->HiddenFields());
}

void TOraNestedTable::OpenCursor(bool InfoQuery) {
    if (FDataSetField)
        TakeParentObject();
    else if (!Table() && !Ref())
        DatabaseError(u"Missing DataSetField property", this);
    TMemDataSet::OpenCursor(InfoQuery);
}

void TOraNestedTable::CloseCursor() {
    TMemDataSet::CloseCursor();
    // A detail drops its object because the next open takes one from the parent again. A
    // standalone dataset keeps it, as OpenCursor would otherwise refuse to open it a second time.
    if (FDataSetField) ClearObjects();
}

void TOraNestedTable::CreateFieldDefs() {
    if (Table() || Ref()) TMemDataSet::CreateFieldDefs();
}

void TOraNestedTable::DataEvent(TDataEvent Event, NativeInt Info) {
    if (Event == deParentScroll && Active() && FDataSetField && ParentOraDataSet()) {
        TFieldDesc* desc = ParentFieldDesc();
        TOraObject* object = ParentObject(desc);
        // Objects are compared by pointer, so a scroll event that leaves the parent on the same
        // object goes to the base without a reopen or refresh.
        if (desc->DataType() == dcTable && object != Table()) {
            SetTable(dynamic_cast<TOraNestTable*>(object));
            return;
        }
        if (desc->DataType() == dcReference && object != Ref()) {
            SetRef(dynamic_cast<TOraRef*>(object));
            return;
        }
    }
    TMemDataSet::DataEvent(Event, Info);
}

// --- parent links -------------------------------------------------------------------------------------

void TOraNestedTable::MarkParentChanged() {
    TDataSet* parent = FDataSetField ? FDataSetField->DataSet() : nullptr;
    if (!parent) return;
    // The parent must be editing before its record can be marked changed. When the parent is
    // itself a TOraNestedTable, its own post then marks the dataset above it, so a change climbs
    // one level per post.
    if (parent->State() != dsEdit && parent->State() != dsInsert) parent->Edit();
    parent->SetModified(true);
    // This flag is what TOraSQLGenerator::FieldModified reads to decide whether the column is
    // written; without it, a changed collection outside cached updates would count as unchanged.
    if (auto* collection = dynamic_cast<TOraDataSetField*>(FDataSetField)) collection->SetModified(true);
    else if (auto* reference = dynamic_cast<TOraReferenceField*>(FDataSetField)) reference->SetModified(true);
}

void TOraNestedTable::DoBeforeInsert() {
    TDataSet* parent = FDataSetField ? FDataSetField->DataSet() : nullptr;
    // A parent row still being inserted is posted before it gets detail rows. Posting the detail
    // row later returns the parent to edit state through MarkParentChanged.
    if (parent && Table() && parent->State() == dsInsert) parent->Post();
    TMemDataSet::DoBeforeInsert();
}

void TOraNestedTable::DoAfterPost() {
    MarkParentChanged();
    // A collection that was null now has a row, so it must stop counting as null.
    if (TOraNestTable* table = Table()) table->SetIsNull(false);
    TMemDataSet::DoAfterPost();
}

void TOraNestedTable::DoBeforeDelete() {
    // Marked before the row goes, so an error from the parent's Edit is raised while the row is
    // still there.
    MarkParentChanged();
    TMemDataSet::DoBeforeDelete();
}
