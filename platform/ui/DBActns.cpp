/*
 * Runs navigation and editing commands on the dataset behind a data source and enables each action
 * only while its command is possible. HandlesTarget decides whether a target is served;
 * ExecuteTarget and UpdateTarget then hand its dataset to the subclass's RunOn and PossibleOn.
 * Those two cast the target unchecked, so HandlesTarget must have accepted it first.
 */
#include "platform/ui/DBActns.h"

#include "platform/db/DB.h"

// Withdraws the free notification, so the data source keeps no pointer to a destroyed action.
TDataSetAction::~TDataSetAction() { SetDataSource(nullptr); }

// The source is referenced, not owned. An unchanged value returns early, so the registration is
// not repeated.
void TDataSetAction::SetDataSource(TDataSource* Value) {
    if (dataSource_ == Value) return;
    if (dataSource_) dataSource_->RemoveFreeNotification(this);
    dataSource_ = Value;
    if (dataSource_) dataSource_->FreeNotification(this);
}

void TDataSetAction::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    // The source is going away, so the pointer is cleared directly, without calling back into it.
    // The action then serves any source.
    if (Operation == opRemove && AComponent == dataSource_) dataSource_ = nullptr;
}

bool TDataSetAction::HandlesTarget(TObject* Target) {
    auto* source = dynamic_cast<TDataSource*>(Target);
    // A null target or another type fails the cast. With no source of its own, the action accepts
    // any data source.
    if (!source || (dataSource_ && source != dataSource_)) return false;
    return source->DataSet() != nullptr;
}

void TDataSetAction::ExecuteTarget(TObject* Target) { RunOn(static_cast<TDataSource*>(Target)->DataSet()); }

void TDataSetAction::UpdateTarget(TObject* Target) { SetEnabled(PossibleOn(static_cast<TDataSource*>(Target)->DataSet())); }

namespace {

bool Editing(TDataSet* DataSet) { return dsEditModes.Contains(DataSet->State()); }

}  // namespace

void TDataSetFirst::RunOn(TDataSet* DataSet) { DataSet->First(); }
// Active comes first, so a closed dataset is never asked for its position.
bool TDataSetFirst::PossibleOn(TDataSet* DataSet) { return DataSet->Active() && !DataSet->Bof(); }

void TDataSetPrior::RunOn(TDataSet* DataSet) { DataSet->Prior(); }
bool TDataSetPrior::PossibleOn(TDataSet* DataSet) { return DataSet->Active() && !DataSet->Bof(); }

void TDataSetNext::RunOn(TDataSet* DataSet) { DataSet->Next(); }
bool TDataSetNext::PossibleOn(TDataSet* DataSet) { return DataSet->Active() && !DataSet->Eof(); }

void TDataSetLast::RunOn(TDataSet* DataSet) { DataSet->Last(); }
bool TDataSetLast::PossibleOn(TDataSet* DataSet) { return DataSet->Active() && !DataSet->Eof(); }

void TDataSetInsert::RunOn(TDataSet* DataSet) { DataSet->Insert(); }
bool TDataSetInsert::PossibleOn(TDataSet* DataSet) {
    // Inserting is still possible while a record is being edited, but not during another insert.
    return DataSet->Active() && DataSet->CanModify() && DataSet->State() != dsInsert;
}

void TDataSetDelete::RunOn(TDataSet* DataSet) { DataSet->Delete(); }
bool TDataSetDelete::PossibleOn(TDataSet* DataSet) {
    // Bof and Eof both true is taken as an empty dataset, which has nothing to delete.
    return DataSet->Active() && DataSet->CanModify() && !(DataSet->Bof() && DataSet->Eof());
}

void TDataSetEdit::RunOn(TDataSet* DataSet) { DataSet->Edit(); }
bool TDataSetEdit::PossibleOn(TDataSet* DataSet) {
    return DataSet->Active() && DataSet->CanModify() && !Editing(DataSet);
}

void TDataSetPost::RunOn(TDataSet* DataSet) { DataSet->Post(); }
bool TDataSetPost::PossibleOn(TDataSet* DataSet) { return DataSet->Active() && Editing(DataSet); }

void TDataSetCancel::RunOn(TDataSet* DataSet) { DataSet->Cancel(); }
bool TDataSetCancel::PossibleOn(TDataSet* DataSet) { return DataSet->Active() && Editing(DataSet); }

void TDataSetRefresh::RunOn(TDataSet* DataSet) { DataSet->Refresh(); }
bool TDataSetRefresh::PossibleOn(TDataSet* DataSet) { return DataSet->Active(); }
