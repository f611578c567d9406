// The editor's data binding, connected to no data in the base form, and the per-activation
// edit data grids hand to in-place editors.

#include "controls/editors/cxEdit.h"

// ---- TcxEditDataBinding

TcxEditDataBinding::TcxEditDataBinding(TcxCustomEdit* AEdit) : FEdit(AEdit) {}

IcxEditDefaultValuesProvider* TcxEditDataBinding::IDefaultValuesProvider() {
    // The provider is built on first use from the class that GetDefaultValuesProviderClass
    // returns. FIDefaultValuesProvider is a non-owning alias of the same object, so both must be
    // set and dropped together.
    if (!FDefaultValuesProvider) {
        FDefaultValuesProvider.reset(GetDefaultValuesProviderClass()->Create<TcxCustomEditDefaultValuesProvider>());
        FIDefaultValuesProvider = FDefaultValuesProvider.get();
    }
    return FIDefaultValuesProvider;
}

// The provider detaches itself from every properties object that uses it as it goes.
TcxEditDataBinding::~TcxEditDataBinding() {
    FIDefaultValuesProvider = nullptr;
    FDefaultValuesProvider.reset();
}

TPersistent* TcxEditDataBinding::GetOwner() { return FEdit; }

void TcxEditDataBinding::HandleDefaultValuesChanged() {
    TcxCustomEditProperties* properties = FEdit->ActiveProperties();
    if (!FEdit->RepositoryItem()) {
        properties->Changed();
        return;
    }
    // With a repository item, the edit is also told directly through PropertiesChanged. The guard
    // runs EndUpdate(false) after both calls, even if one throws, so the update lock cannot stay
    // held.
    properties->BeginUpdate();
    TScopeGuard endUpdate([properties] { properties->EndUpdate(false); });
    properties->Changed();
    FEdit->PropertiesChanged(properties);
}

Variant TcxEditDataBinding::ReadDisplayValue() { return Variant(FEdit->GetInnerEditText()); }
bool TcxEditDataBinding::ReadIsDataAvailable() { return IDefaultValuesProvider()->IsDataAvailable(); }
// Editing and modified share one flag here, so both turn true together.
bool TcxEditDataBinding::ReadEditing() { return FEdit->ModifiedAfterEnter(); }
bool TcxEditDataBinding::ReadModified() { return FEdit->ModifiedAfterEnter(); }
Variant TcxEditDataBinding::ReadStoredValue() { return FEdit->EditValue(); }
void TcxEditDataBinding::Reset() { FEdit->ResetToStoredValue(); }
void TcxEditDataBinding::WriteDisplayValue(const Variant& Value) { FEdit->SetInnerEditValue(Value); }

// Sets the flag regardless of focus and never refuses, unlike SetModified, which ignores changes
// while the edit is unfocused.
bool TcxEditDataBinding::SetEditMode() {
    FEdit->SetModifiedAfterEnter(true);
    return true;
}

// At run time, checking is blocked once the user's entry has modified the edit; at design time it
// is allowed regardless.
bool TcxEditDataBinding::CanCheckEditorValue() { return FEdit->IsDesigning() || !FEdit->ModifiedAfterEnter(); }

void TcxEditDataBinding::SetModified() {
    if (FEdit->Focused()) FEdit->SetModifiedAfterEnter(true);
}

void TcxEditDataBinding::UpdateDisplayValue() { FEdit->SyncDisplayValue(); }

// ---- TcxCustomEditData

TcxCustomEditData::TcxCustomEditData(TcxCustomEdit* AEdit) : FEdit(AEdit) {
    FFreeNotificator = std::make_unique<TcxFreeNotificator>(nullptr);
    FFreeNotificator->SetOnFreeNotification([this](TComponent* AComponent) {
        // Dropping the pointer when the edit is freed first keeps Clear and the destructor from
        // touching a dead object.
        if (AComponent == FEdit) FEdit = nullptr;
    });
    if (FEdit) FFreeNotificator->AddSender(FEdit);
    Clear();
}

TcxCustomEditData::~TcxCustomEditData() {
    if (FEdit) FFreeNotificator->RemoveSender(FEdit);
}

void TcxCustomEditData::Clear() {
    // FCleared stays true unless the edit currently uses this data; in that case the edit handles
    // the clearing at once and the flag is lowered.
    FCleared = true;
    if (FEdit && FEdit->EditData() == this) {
        FEdit->HandleEditDataCleared();
        FCleared = false;
    }
}
