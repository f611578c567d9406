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

// --- Connection component ----------------------------------------------------------------------

TCRConnection* TREZevivoUtils::GetIConnection(TCustomDAConnection* Obj) { return Obj->FIConnection; }

void TREZevivoUtils::CreateIConnection(TCustomDAConnection* Obj) { Obj->CreateIConnection(); }

TCRRecordSet* TREZevivoUtils::CreateIRecordSet(TCustomDAConnection* Obj) {
    return Obj->GetIRecordSetClass()->Create<TCRRecordSet>();
}

bool TREZevivoUtils::GetStreamedConnected(TCustomDAConnection* Obj) { return Obj->FStreamedConnected; }

void TREZevivoUtils::Loaded(TCustomDAConnection* Obj) { Obj->Loaded(); }

TClass TREZevivoUtils::SQLMonitorClass(TCustomDAConnection* Obj) { return Obj->SQLMonitorClass(); }

TClass TREZevivoUtils::ConnectDialogClass(TCustomDAConnection* Obj) { return Obj->ConnectDialogClass(); }

void TREZevivoUtils::SetLockLoginPrompt(TCustomDAConnection* Obj, bool Value) { Obj->FLockLoginPrompt = Value; }

bool TREZevivoUtils::GetAutoCommit(TCustomDAConnection* Obj) { return Obj->FAutoCommit; }

void TREZevivoUtils::RegisterClient(TCustomDAConnection* Obj, TObject* Client, TConnectChangeEvent Event) {
    Obj->RegisterClient(Client, std::move(Event));
}

void TREZevivoUtils::UnRegisterClient(TCustomDAConnection* Obj, TObject* Client) { Obj->UnRegisterClient(Client); }

void TREZevivoUtils::InternalConnect(TCustomDAConnection* Obj) {
    Assert(Obj != nullptr, u"Obj is nil");
    Obj->InternalConnect();
}

void TREZevivoUtils::InternalDisconnect(TCustomDAConnection* Obj) {
    Assert(Obj != nullptr, u"Obj is nil");
    Obj->InternalDisconnect();
}

void TREZevivoUtils::DisconnectTransaction(TCustomDAConnection* Obj) { Obj->DisconnectTransaction(); }

void TREZevivoUtils::SuppressAutoCommit(TCustomDAConnection* Obj) { Obj->SuppressAutoCommit(); }

void TREZevivoUtils::RestoreAutoCommit(TCustomDAConnection* Obj) { Obj->RestoreAutoCommit(); }

bool TREZevivoUtils::IsMultipleTransactionsSupported(TCustomDAConnection* Obj) {
    return Obj->IsMultipleTransactionsSupported();
}

TDATransaction* TREZevivoUtils::UsedTransaction(TCustomDAConnection* Obj) { return Obj->UsedTransaction(); }

TDATransaction* TREZevivoUtils::GetDefaultTransaction(TCustomDAConnection* Obj) { return Obj->EffectiveTransaction(); }

void TREZevivoUtils::SetDefaultTransaction(TCustomDAConnection* Obj, TDATransaction* Value) {
    Obj->SetDefaultTransaction(Value);
}

TDATransaction* TREZevivoUtils::GetFDefaultTransaction(TCustomDAConnection* Obj) { return Obj->FDefaultTransaction; }

TCustomDAConnection* TREZevivoUtils::FOwner(TDAConnectionOptions* Obj) { return Obj->Owner(); }

// --- Transaction component ---------------------------------------------------------------------

TCRTransaction* TREZevivoUtils::GetITransaction(TDATransaction* Obj) { return Obj->FITransaction; }

Integer TREZevivoUtils::GetConnectionCount(TDATransaction* Obj) { return Obj->GetConnectionCount(); }

TCustomDAConnection* TREZevivoUtils::GetConnection(TDATransaction* Obj, Integer Index) {
    return Obj->GetConnection(Index);
}

void TREZevivoUtils::Savepoint(TDATransaction* Obj, const String& Name) { Obj->Savepoint(Name); }

void TREZevivoUtils::RollbackToSavepoint(TDATransaction* Obj, const String& Name) { Obj->RollbackToSavepoint(Name); }

void TREZevivoUtils::ReleaseSavepoint(TDATransaction* Obj, const String& Name) { Obj->ReleaseSavepoint(Name); }

void TREZevivoUtils::CommitRetaining(TDATransaction* Obj) { Obj->CommitRetaining(); }

void TREZevivoUtils::RollbackRetaining(TDATransaction* Obj) { Obj->RollbackRetaining(); }

void TREZevivoUtils::GainTransaction(TDATransaction* Obj) { Obj->GainTransaction(); }

void TREZevivoUtils::ReleaseTransaction(TDATransaction* Obj) { Obj->ReleaseTransaction(); }

void TREZevivoUtils::AutoCommitTransaction(TDATransaction* Obj, bool NeedCommit) {
    Obj->AutoCommitTransaction(NeedCommit);
}
