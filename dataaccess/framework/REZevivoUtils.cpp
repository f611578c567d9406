// The framework's data source and the controlled access to component internals.
#include "dataaccess/framework/REZevivo.h"

TCRDataSource::TCRDataSource(TComponent* Owner) : TDataSource(Owner) {
    FDesignCreate = ComponentState().Contains(csDesigning);
}

void TCRDataSource::Loaded() {
    TDataSource::Loaded();
    FDesignCreate = false;
}

void TCRDataSource::AssignTo(TPersistent* Dest) {
    if (auto* target = dynamic_cast<TDataSource*>(Dest)) {
        target->SetDataSet(DataSet());
        target->SetAutoEdit(AutoEdit());
        target->SetEnabled(Enabled());
        return;
    }
    TDataSource::AssignTo(Dest);
}

TClass TREZevivoUtils::GetParserClass(TMacros* Obj) { return Obj->ParserClass(); }

bool TREZevivoUtils::IsObjectDataType(TDAParam* Obj, TFieldType DataType) { return Obj->IsObjectDataType(DataType); }

bool TREZevivoUtils::GetNational(TDAParam* Obj) { return Obj->National(); }

TSharedObject* TREZevivoUtils::GetAsCursor(TDAParam* Obj) { return Obj->AsCursor(); }

bool TREZevivoUtils::GetDesignCreate(TCRDataSource* Obj) { return Obj->FDesignCreate; }

void TREZevivoUtils::SetDesignCreate(TCRDataSource* Obj, bool Value) { Obj->FDesignCreate = Value; }
