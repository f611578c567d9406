// Update-SQL component: the user's statements or components for a dataset's changes.
#include "dataaccess/framework/REZevivoUpdateSQL.h"

#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "platform/rtl/Format.h"

namespace {

// Keeps a text list and an optional component for the insert, update, delete, lock and refresh
// kinds, in arrays indexed by statement type. The setters let just these five kinds through and
// ignore others. SetUpdateObject registers for free notification, and Notification empties the
// slots of a component that is being destroyed, so that no slot is left pointing at it. ExecSQL
// needs a linked dataset and hands the kind's text to that dataset's updater.
bool HasList(TStatementType Type) {
    return Type == stInsert || Type == stUpdate || Type == stDelete || Type == stLock || Type == stRefresh;
}

}  // namespace

TCustomDAUpdateSQL::TCustomDAUpdateSQL(TComponent* Owner) : TComponent(Owner) {
    for (TStatementType type : {stInsert, stUpdate, stDelete, stLock, stRefresh})
        FSQLText[type] = std::make_unique<TStringList>();
    FDesignCreate = ComponentState().Contains(csDesigning);
}

TCustomDAUpdateSQL::~TCustomDAUpdateSQL() {
    // The dataset is told to drop its link only while it still names this object, so a dataset
    // that has since been given another update object keeps that one.
    if (FDataSet && FDataSet->UpdateObject() == this) FDataSet->SetUpdateObject(nullptr);
    for (TComponent*& object : FUpdateObject)
        if (object) {
            object->RemoveFreeNotification(this);
            object = nullptr;
        }
}

void TCustomDAUpdateSQL::Loaded() {
    TComponent::Loaded();
    FDesignCreate = false;
}

TStrings* TCustomDAUpdateSQL::SQLText(TStatementType StatementType) const { return FSQLText[StatementType].get(); }

void TCustomDAUpdateSQL::SetSQLText(TStatementType StatementType, TStrings* Value) {
    if (HasList(StatementType)) FSQLText[StatementType]->Assign(Value);
}

TComponent* TCustomDAUpdateSQL::UpdateObject(TStatementType StatementType) const {
    return FUpdateObject[StatementType];
}

void TCustomDAUpdateSQL::SetUpdateObject(TStatementType StatementType, TComponent* Value) {
    if (!HasList(StatementType) || Value == FUpdateObject[StatementType]) return;
    if (Value) {
        const TClass dataSetClass = GetDataSetClass();
        const TClass sqlClass = GetSQLClass();
        if (!Value->InheritsFrom(dataSetClass) && !Value->InheritsFrom(sqlClass))
            throw Exception(Format(u"Only %s and %s objects are allowed in update properties",
                                   {dataSetClass->ClassName(), sqlClass->ClassName()}));
        if (Value == DataSet())
            throw Exception(u"Circular references are not allowed between TCustomDADataset and TCustomDAUpdateSQL objects");
    }
    TComponent*& slot = FUpdateObject[StatementType];
    // One component may fill several slots, for example insert and update. The notification is
    // removed only when this slot is the last holder, because the other slot must still be cleared
    // when the component is destroyed.
    if (slot && std::count(std::begin(FUpdateObject), std::end(FUpdateObject), slot) == 1)
        slot->RemoveFreeNotification(this);
    slot = Value;
    if (Value) Value->FreeNotification(this);
}

void TCustomDAUpdateSQL::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    for (TComponent*& object : FUpdateObject)
        if (object == AComponent) object = nullptr;
    if (AComponent == FDataSet) FDataSet = nullptr;
}

TStrings* TCustomDAUpdateSQL::GetSQL(TUpdateKind UpdateKind) { return SQLText(UpdateKindToStatementType(UpdateKind)); }

TClass TCustomDAUpdateSQL::GetDataSetClass() { return TCustomDADataSet::StaticClass(); }

TClass TCustomDAUpdateSQL::GetSQLClass() { return TCustomDASQL::StaticClass(); }

void TCustomDAUpdateSQL::ExecSQL(TUpdateKind UpdateKind) {
    TCustomDADataSet* dataSet = DataSet();
    if (!dataSet) DatabaseError(u"DataSet not assigned", this);
    const TStatementType type = UpdateKindToStatementType(UpdateKind);
    // An empty list passes an empty text, and PerformSQL then looks for another source, down to a
    // generated statement.
    dataSet->Updater()->PerformSQL(SQLText(type)->Text(), TStatementTypes{type});
}

void TCustomDAUpdateSQL::AssignTo(TPersistent* Dest) {
    auto* target = dynamic_cast<TCustomDAUpdateSQL*>(Dest);
    if (!target) {
        TComponent::AssignTo(Dest);
        return;
    }
    // The target's setters copy the texts into its own lists, while the components are shared by
    // pointer and the target registers its own notification for them.
    for (TStatementType type : {stInsert, stUpdate, stDelete, stLock, stRefresh}) {
        target->SetSQLText(type, SQLText(type));
        target->SetUpdateObject(type, UpdateObject(type));
    }
    target->SetDataSet(DataSet());
}
