/*
 * Links the grid to its dataset: it keeps a map from mapped position to field index and passes
 * dataset events on to the grid. AddMapping appends entries, MappedField turns an entry back into
 * a field, and ClearMapping empties the map. FModified marks an edit not yet written; UpdateData
 * hands it to the grid, while record, dataset and activation changes drop the mark.
 */
#include "grid/DBGridEh.h"

#include <algorithm>

namespace {

constexpr Integer kMaxFieldMapSize = 0x0FFFFFFF;

}  // namespace

TGridDataLinkEh::TGridDataLinkEh(TCustomDBGridEh* Grid) : FGrid(Grid) {}

TGridDataLinkEh::~TGridDataLinkEh() { ClearMapping(); }

bool TGridDataLinkEh::AddMapping(const String& FieldName) {
    if (FFieldCount >= kMaxFieldMapSize)
        throw EInvalidGridOperationEh(u"Grid requested to display more than 256 columns");
    TDataSet* dataSet = DataSet();
    // A sparse map accepts an unknown name and stores -1 for it below; otherwise FieldByName
    // raises before the map is touched.
    TField* field = FSparseMap ? dataSet->FindField(FieldName) : dataSet->FieldByName(FieldName);
    if (FFieldCount == FFieldMapSize) {
        // Capacity runs 0, 8, 16, 32 and so on up to the limit. New slots hold -1, meaning no
        // field.
        Integer grown = FFieldMapSize == 0 ? 8 : std::min(kMaxFieldMapSize, std::max(FFieldMapSize * 2, FFieldCount + 1));
        FFieldMap.resize(grown, -1);
        FFieldMapSize = grown;
    }
    if (field) {
        FFieldMap[FFieldCount] = field->Index();
        field->FreeNotification(FGrid);
    } else {
        FFieldMap[FFieldCount] = -1;
    }
    ++FFieldCount;
    return true;
}

void TGridDataLinkEh::RemapField(Integer Index, const String& FieldName) {
    if (Index < 0 || Index >= FFieldCount || !FSparseMap || !DataSet()) return;
    TField* field = DataSet()->FindField(FieldName);
    FFieldMap[Index] = field ? field->Index() : -1;
    if (field) field->FreeNotification(FGrid);
}

void TGridDataLinkEh::ClearMapping() {
    FFieldMap.clear();
    FFieldMapSize = 0;
    FFieldCount = 0;
}

TField* TGridDataLinkEh::MappedField(Integer Index) {
    const Integer entry = MappedIndex(Index);
    // The map holds positions, not pointers, so an entry is checked against the current field
    // count before use.
    if (entry < 0 || !DataSet() || entry >= DataSet()->FieldCount()) return nullptr;
    return DataSet()->Fields()->Fields(entry);
}

Integer TGridDataLinkEh::MappedIndex(Integer Index) const {
    return Index < 0 || Index >= FFieldCount ? -1 : FFieldMap[Index];
}

bool TGridDataLinkEh::DefaultFields() {
    bool result = DataSet() ? DataSet()->DefaultFields() : true;
    // Stop at FFieldCount: with 3 fields mapped in 8 slots, the 5 spare slots are also -1 and
    // would force a false result.
    if (FSparseMap && std::any_of(FFieldMap.begin(), FFieldMap.begin() + FFieldCount, [](Integer e) { return e < 0; }))
        result = false;
    return result;
}

void TGridDataLinkEh::Reset() {
    // With an edit pending, only that edit is dropped and the record stays in its state; a second
    // Reset then cancels the record.
    if (FModified)
        RecordChanged(nullptr);
    else if (DataSet())
        DataSet()->Cancel();
}

void TGridDataLinkEh::ActiveChanged() {
    if (FGrid->Selection()) FGrid->Selection()->LinkActive(Active());
    FGrid->LinkActive(Active());
    FModified = false;
}

void TGridDataLinkEh::DataEvent(TDataEvent Event, NativeInt Info) {
    TDataLink::DataEvent(Event, Info);
    if (Event == deDisabledStateChange) FGrid->Columns()->ActiveChanged();
}

void TGridDataLinkEh::DataSetChanged() {
    if (FGrid->Selection()) FGrid->Selection()->ForgetVanishedRecords();
    if (FGrid->SelectedRows()) FGrid->SelectedRows()->KeepInDataSetOrder();
    FGrid->LayoutChanged();
    FModified = false;
}

void TGridDataLinkEh::DataSetScrolled(Integer Distance) {
    FGrid->InplaceSearchRecordMoved();
    FGrid->RecordChanged(Distance);
}

void TGridDataLinkEh::LayoutChanged() {
    // Restoring the saved value, not false, keeps the flag set for an outer call when calls nest.
    const bool saved = FGrid->FLayoutFromDataset;
    FGrid->FLayoutFromDataset = true;
    {
        TScopeGuard restore([&] { FGrid->FLayoutFromDataset = saved; });
        FGrid->AutoFitIfNeeded();
    }
    TDataLink::LayoutChanged();
}

void TGridDataLinkEh::FocusControl(TFieldRef Field) {
    if (!Field || !*Field) return;
    FGrid->SetSelectedField(*Field);
    // The grid can refuse the selection, so the request is marked as handled only once the field
    // is selected and focus is taken.
    if (FGrid->SelectedField() == *Field && FGrid->AcquireFocus()) {
        *Field = nullptr;
        FGrid->ShowCellEditor();
    }
}

void TGridDataLinkEh::EditingChanged() { FGrid->InvalidateIndicatorRow(); }

void TGridDataLinkEh::RecordChanged(TField* Field) {
    FGrid->RecordFieldChanged(Field);
    FModified = false;
}

// The grid's write may post, and posting asks the link again: the second call
// must not write the same text twice.
void TGridDataLinkEh::UpdateData() {
    if (FInUpdateData) return;
    FInUpdateData = true;
    TScopeGuard release([this] { FInUpdateData = false; });
    if (FModified) FGrid->UpdateData();
    // Reached only if the write did not throw; after an exception the edit stays pending, while
    // the guard still clears FInUpdateData.
    FModified = false;
}
