/*
 * Supplies the default behaviour of a link between a control and its data: modifiable unless
 * read-only, no stored value, and actions and updates that do nothing. The setters notify only
 * after a real change.
 */
#include "controls/editors/cxDataUtils.h"

TcxCustomDataBinding::TcxCustomDataBinding(TComponent* AOwner, TComponent* ADataComponent)
    : FDataComponent(ADataComponent), FOwner(AOwner) {}

bool TcxCustomDataBinding::CanModify() { return !ReadOnly(); }
bool TcxCustomDataBinding::ExecuteAction(TBasicAction*) { return false; }
Variant TcxCustomDataBinding::GetStoredValue(TcxDataEditValueSource, bool) { return Null(); }
bool TcxCustomDataBinding::IsControlReadOnly() { return ReadOnly(); }
bool TcxCustomDataBinding::IsDataSourceLive() { return true; }
bool TcxCustomDataBinding::IsDataStorage() { return false; }
void TcxCustomDataBinding::Reset() {}
bool TcxCustomDataBinding::SetEditMode() { return CanModify(); }
void TcxCustomDataBinding::SetStoredValue(TcxDataEditValueSource, const Variant&) {}
bool TcxCustomDataBinding::UpdateAction(TBasicAction*) { return false; }
void TcxCustomDataBinding::UpdateDataSource() {}

void TcxCustomDataBinding::FireDataChange() {
    // An event without a handler is skipped, so firing needs no check by the caller.
    if (FOnDataChange) FOnDataChange();
}

void TcxCustomDataBinding::FireDataSetChange() {
    if (FOnDataSetChange) FOnDataSetChange();
}

void TcxCustomDataBinding::FireUpdateData() {
    if (FOnUpdateData) FOnUpdateData();
}

bool TcxCustomDataBinding::ReadModified() { return false; }
bool TcxCustomDataBinding::ReadReadOnly() { return FReadOnly; }

void TcxCustomDataBinding::WriteReadOnly(bool Value) {
    // Writing the same value again must not announce a data set change.
    if (FReadOnly == Value) return;
    FReadOnly = Value;
    FireDataSetChange();
}

void TcxCustomDataBinding::SetVisualControl(TComponent* Value) {
    if (FVisualControl == Value) return;
    // Stored before the call, so HandleVisualControlChanged already sees the new control.
    FVisualControl = Value;
    HandleVisualControlChanged();
}
