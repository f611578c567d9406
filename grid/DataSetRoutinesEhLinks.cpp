/*
 * Caches the distinct texts of one dataset field as a sorted string list. The data link passes
 * dataset events to a handler that only marks the list stale, and the next read walks the dataset
 * and refills it. The link watches either a caller's source or the private one that wraps a
 * dataset set directly.
 */
#include "grid/DataSetRoutinesEh.h"

void TDataLinkEh::DataEvent(TDataEvent Event, NativeInt Info) {
    inherited::DataEvent(Event, Info);
    if (FOnDataEvent) FOnDataEvent(Event, Info);
}

TDatasetFieldValueListEh::TDatasetFieldValueListEh()
    : FValues(std::make_unique<TStringList>()),
      FDataLink(std::make_unique<TDataLinkEh>()),
      FDataSource(std::make_unique<TDataSource>(nullptr)) {
    // Sorting comes with dupIgnore because a sorted list is what lets Add drop a text it already
    // holds.
    FValues->SetSorted(true);
    FValues->SetDuplicates(dupIgnore);
    FDataLink->SetOnDataEvent([this](TDataEvent Event, NativeInt) { DataEvent(Event); });
}

TDatasetFieldValueListEh::~TDatasetFieldValueListEh() {
    // The link goes before the source it may point at.
    FDataLink.reset();
    FDataSource.reset();
}

void TDatasetFieldValueListEh::DataEvent(TDataEvent Event) {
    if (Event == deDataSetChange || Event == dePropertyChange || Event == deFieldListChange) FDataObsoleted = true;
}

void TDatasetFieldValueListEh::SetFieldName(const String& Value) {
    if (FFieldName == Value) return;
    FFieldName = Value;
    FDataObsoleted = true;
}

void TDatasetFieldValueListEh::SetDataSource(TDataSource* Value) {
    if (FDataLink->DataSource() == Value) return;
    FDataLink->SetDataSource(Value);
    FDataObsoleted = true;
}

void TDatasetFieldValueListEh::SetDataSet(TDataSet* Value) {
    // Detaching first marks the list stale whenever a source was attached, even if the same
    // dataset is set again.
    SetDataSource(nullptr);
    FDataLink->SetDataSource(FDataSource.get());
    if (FDataSource->DataSet() != Value) {
        FDataObsoleted = true;
        FDataSource->SetDataSet(Value);
    }
}

TStrings* TDatasetFieldValueListEh::GetValues() {
    if (FDataObsoleted) RefreshValues();
    return FValues.get();
}

void TDatasetFieldValueListEh::RefreshValues() {
    FValues->Clear();
    // With the link inactive or the field unknown, the list stays empty and stale, so the next
    // read tries again.
    if (!FDataLink->Active()) return;
    TDataSet* dataSet = FDataLink->DataSet();
    TField* field = dataSet->FindField(FFieldName);
    if (!field) return;
    WithControlsDisabledEh(dataSet, [&] {
        dataSet->First();
        while (!dataSet->Eof()) {
            FValues->Add(field->AsString());
            dataSet->Next();
        }
    });
    // Reset only after the controls are enabled again, since the change reported by enabling them
    // marks the list stale through the link.
    FDataObsoleted = false;
}
