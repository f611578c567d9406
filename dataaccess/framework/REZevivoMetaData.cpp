// The metadata component and the connection's name lists read through it.
#include "dataaccess/framework/REZevivoMetaData.h"

#include "dataaccess/framework/REZevivoCommand.h"

#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/Strings.h"

// --- TDAMetaData -------------------------------------------------------------------------------

TDAMetaData::TDAMetaData(TComponent* Owner) : TMemDataSet(Owner), FRestrictions(std::make_unique<TStringList>()) {
    // Also hears changes made directly through Restrictions(), so rows read under the old
    // restrictions do not stay open.
    FRestrictions->SetOnChange([this](TObject*) { RestrictionsChanged(); });
    // The base made a record cache of its own; answers come from the driver metadata object.
    delete FData;
    FData = nullptr;
    FDesignCreate = ComponentState().Contains(csDesigning);
}

TDAMetaData::~TDAMetaData() {
    // Close runs while the connection and the driver metadata object still exist, since the rows
    // belong to that object. Unregistering afterwards keeps the connection from calling
    // ConnectChange on a destroyed component.
    Destroying();
    Close();
    // The answer is the driver metadata object's; the base must not free it.
    FData = nullptr;
    if (FConnection) {
        FConnection->UnRegisterClient(this);
        FConnection->RemoveFreeNotification(this);
    }
    if (FTransaction) FTransaction->RemoveFreeNotification(this);
}

void TDAMetaData::Loaded() {
    TMemDataSet::Loaded();
    // Set by the constructor in the designer and cleared once streaming is over, so a component
    // loaded from a form no longer carries the flag.
    FDesignCreate = false;
}

void TDAMetaData::SetData(TData* Value) {
    // The old answer belongs to FIMetaData. Clearing the pointer first keeps the base from
    // treating that answer as its own when it takes the new one.
    FData = nullptr;
    TMemDataSet::SetData(Value);
}

void TDAMetaData::CloseUnlessLoading() {
    // During loading the properties arrive one after another, and setting one must not close the
    // dataset.
    if (!ComponentState().Contains(csLoading)) Close();
}

void TDAMetaData::SetConnection(TCustomDAConnection* Value) {
    if (Value == FConnection) return;
    // Closed while the old connection is still assigned, because giving back a use goes through
    // UsedConnection. The old connection is then fully unhooked before the new one is stored.
    CloseUnlessLoading();
    if (FConnection) {
        FConnection->UnRegisterClient(this);
        FConnection->RemoveFreeNotification(this);
    }
    FConnection = Value;
    if (FConnection) {
        // Two separate hooks: the free notification reports the connection's destruction to
        // Notification, the client registration reports connects and disconnects to ConnectChange.
        // Both are undone when the connection is replaced and in the destructor.
        FConnection->FreeNotification(this);
        FConnection->RegisterClient(this, [this](TObject* Sender, bool Connecting) { ConnectChange(Sender, Connecting); });
    }
}

void TDAMetaData::SetTransaction(TDATransaction* Value) {
    if (Value == FTransaction) return;
    // Unlike a change of connection, this does not close the dataset; the new transaction is
    // picked up the next time UsedTransaction is asked.
    if (FTransaction) FTransaction->RemoveFreeNotification(this);
    FTransaction = Value;
    if (FTransaction) FTransaction->FreeNotification(this);
}

void TDAMetaData::SetMetaDataKind(const String& Value) {
    if (Value == FMetaDataKind) return;
    // The open rows answer the old kind, so they go before the new one is stored.
    CloseUnlessLoading();
    FMetaDataKind = Value;
}

void TDAMetaData::SetRestrictions(TStrings* Value) { FRestrictions->Assign(Value); }

void TDAMetaData::RestrictionsChanged() { CloseUnlessLoading(); }

void TDAMetaData::Notification(TComponent* AComponent, TOperation Operation) {
    TMemDataSet::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Close needs the connection, so the pointer is cleared after it. There is no unregistering
    // here, as the connection itself is going away.
    if (AComponent == FConnection) {
        Close();
        FConnection = nullptr;
    }
    if (AComponent == FTransaction) FTransaction = nullptr;
}

TDATransaction* TDAMetaData::UsedTransaction() {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) return nullptr;
    // The component's own transaction counts just where the connection supports several at once.
    // Elsewhere it is passed over, even when assigned, and the connection's transaction is used.
    if (TREZevivoUtils::IsMultipleTransactionsSupported(connection) && FTransaction) return FTransaction;
    return TREZevivoUtils::UsedTransaction(connection);
}

void TDAMetaData::CheckIMetaData() {
    TCustomDAConnection* connection = UsedConnection();
    Assert(connection != nullptr, u"Connection is not defined");
    const TClass cls = connection->GetIMetaDataClass();
    // The driver object is kept as long as the connection asks for the same class. Before it is
    // replaced the dataset is closed, because the current rows belong to the old object and would
    // go with it.
    if (FIMetaData && FIMetaData->ClassType() == cls) return;
    Close();
    FIMetaData.reset(cls->Create<TCRMetaData>());
}

void TDAMetaData::BeginConnection() {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) DatabaseError(u"Connection is not defined", this);
    TDATransaction* transaction = UsedTransaction();
    // Both checks come before the connect, so a missing connection or transaction raises an error
    // with nothing to give back.
    if (!transaction) DatabaseError(u"Transaction not assigned", this);
    TREZevivoUtils::InternalConnect(connection);
    try {
        if (TREZevivoUtils::IsMultipleTransactionsSupported(connection)) TREZevivoUtils::GainTransaction(transaction);
        // ReadMetaData hands the driver's transaction object to the metadata object, so it has to
        // exist before the read.
        if (!transaction->ITransaction()) transaction->CheckITransaction();
    } catch (...) {
        // The connect above was already counted. It is given back here because the caller, seeing
        // the exception, will not call EndConnection.
        TREZevivoUtils::InternalDisconnectAfterError(connection);
        throw;
    }
}

std::exception_ptr TDAMetaData::EndConnection() {
    TCustomDAConnection* connection = UsedConnection();
    // An error while releasing is returned and not thrown, so the caller can choose between it and
    // an error it already has. Without a connection there is nothing to release and null is
    // returned.
    if (!connection) return nullptr;
    return TREZevivoUtils::EndCountedUse(connection, UsedTransaction());
}

TConnectionRelease TakeConnectionUse(TDAMetaData* MetaData) {
    // The use is taken now, and the returned function gives it back. That function holds a bare
    // pointer, so the component must outlive it.
    MetaData->BeginConnection();
    return [MetaData] { return MetaData->EndConnection(); };
}

void TDAMetaData::ReadMetaData() {
    // Comes first because FIMetaData may be null or made for another driver. The caller must
    // already hold a use of the connection, as OpenCursor does.
    CheckIMetaData();
    TCustomDAConnection* connection = UsedConnection();
    TDATransaction* transaction = UsedTransaction();
    SetData(FIMetaData->GetMetaData(TREZevivoUtils::GetIConnection(connection), transaction->ITransaction(),
                                    FMetaDataKind, FRestrictions.get()));
}

void TDAMetaData::OpenCursor(bool InfoQuery) {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) DatabaseError(u"Connection is not defined", this);
    // Paired with EndFailoverOperation through the guard on the next line, which covers the
    // returns and the exceptions below.
    connection->BeginFailoverOperation(clOpen, connection->CanFailover());
    auto endFailover = Finally([&] { connection->EndFailoverOperation(); });
    WithConnectionUse(this, [&] {
        // Each pass reads the metadata again from the start, since an answer obtained before the
        // reconnect belongs to the lost session. The loop ends with a successful open or with an
        // error other than EFailOver.
        for (;;) {
            try {
                ReadMetaData();
                TMemDataSet::OpenCursor(InfoQuery);
                return;
            } catch (EFailOver&) {
                connection->RestoreTransactionsAfterReconnect();
            }
        }
    });
}

void TDAMetaData::CloseCursor() {
    // The base closes its cursor while the data is still attached, and the data is detached after
    // that. The field definitions are marked stale because the next open may ask for another kind
    // with other columns, such as "procedures" after "tables".
    TMemDataSet::CloseCursor();
    SetData(nullptr);
    FieldDefs()->SetUpdated(false);
}

void TDAMetaData::ConnectChange(TObject* Sender, bool Connecting) {
    (void)Sender;
    // A connect needs no action: the dataset is not reopened by itself. Just a disconnect affects
    // the rows.
    if (Connecting) return;
    TCustomDAConnection* connection = UsedConnection();
    if (connection && connection->Options()->DisconnectedMode()) {
        // The rows already read stay; only the driver's link to the session goes.
        if (auto* recordSet = dynamic_cast<TCRRecordSet*>(FData)) recordSet->Disconnect();
        return;
    }
    Close();
}

void TDAMetaData::GetMetaDataKinds(TStrings* List) {
    // Needs an assigned connection, but passes no session to the driver object. It may close the
    // dataset if the driver class has changed.
    CheckIMetaData();
    FIMetaData->GetMetaDataKindsList(List);
}

void TDAMetaData::GetRestrictions(TStrings* List, const String& MetaDataKind) {
    CheckIMetaData();
    FIMetaData->GetRestrictionsList(List, MetaDataKind);
}

// --- the connection's name lists ---------------------------------------------------------------

TDAMetaData* TCustomDAConnection::CreateMetaData() {
    // Created without an owner, so the caller has to free it; ListNames does so through its
    // unique_ptr.
    auto* metaData = new TDAMetaData(nullptr);
    metaData->SetConnection(this);
    return metaData;
}

namespace {

String FieldText(TDataSet* DataSet, const Char* Name) {
    // A column that the answer lacks reads as empty text, which Qualified then leaves out together
    // with its dot.
    TField* field = DataSet->FindField(Name);
    return field ? field->AsString() : String();
}

String Qualified(const String& Prefix, const String& Name) { return Prefix.empty() ? Name : Prefix + u"." + Name; }

// Opens Kind with the local scope unless All, and lists Name(row) for every row.
void ListNames(TCustomDAConnection* Connection, TStrings* List, const String& Kind, bool LocalScope,
               const std::function<String(TDataSet*)>& Name) {
    // Cleared before the query, so if opening fails the caller is left with an empty list and not
    // with old names.
    List->Clear();
    std::unique_ptr<TDAMetaData, TFreeDeleter> metaData(Connection->CreateMetaData());
    metaData->SetMetaDataKind(Kind);
    // Must come before Open: adding a restriction fires the list's change event, which closes the
    // dataset.
    if (LocalScope) metaData->Restrictions()->Add(u"SCOPE=LOCAL");
    metaData->Open();
    for (metaData->First(); !metaData->Eof(); metaData->Next()) List->Add(Name(metaData.get()));
    metaData->Close();
}

}  // namespace

void TCustomDAConnection::GetTableNames(TStrings* List, bool AllTables) {
    ListNames(this, List, u"tables", !AllTables, [AllTables](TDataSet* row) {
        String name = FieldText(row, u"TABLE_NAME");
        // Built from the inside out: catalog "main", schema "dbo" and table "T" give "main.dbo.T",
        // and without a schema "main.T". For local tables the bare name is enough.
        if (AllTables) name = Qualified(FieldText(row, u"TABLE_CATALOG"), Qualified(FieldText(row, u"TABLE_SCHEMA"), name));
        return name;
    });
}

void TCustomDAConnection::GetDatabaseNames(TStrings* List) {
    ListNames(this, List, u"Databases", false, [](TDataSet* row) { return FieldText(row, u"DATABASE_NAME"); });
}

void TCustomDAConnection::GetStoredProcNames(TStrings* List, bool AllProcs) {
    ListNames(this, List, u"procedures", !AllProcs, [AllProcs](TDataSet* row) {
        // The package is part of the name even in the local list, as in "PKG.PROC"; catalog and
        // schema are put in front just for AllProcs.
        String name = Qualified(FieldText(row, u"PROCEDURE_PACKAGE"), FieldText(row, u"PROCEDURE_NAME"));
        if (AllProcs)
            name = Qualified(FieldText(row, u"PROCEDURE_CATALOG"), Qualified(FieldText(row, u"PROCEDURE_SCHEMA"), name));
        return name;
    });
}

// --- controlled access -------------------------------------------------------------------------

TCustomDAConnection* TREZevivoUtils::UsedConnection(TDAMetaData* Obj) { return Obj->UsedConnection(); }

TDATransaction* TREZevivoUtils::GetTransaction(TDAMetaData* Obj) { return Obj->UsedTransaction(); }

void TREZevivoUtils::SetTransaction(TDAMetaData* Obj, TDATransaction* Value) { Obj->SetTransaction(Value); }

// The transaction as assigned, possibly null, whereas GetTransaction returns the one in effect,
// which may be the connection's.
TDATransaction* TREZevivoUtils::GetFTransaction(TDAMetaData* Obj) { return Obj->FTransaction; }

bool TREZevivoUtils::GetDesignCreate(TDAMetaData* Obj) { return Obj->FDesignCreate; }

void TREZevivoUtils::SetDesignCreate(TDAMetaData* Obj, bool Value) { Obj->FDesignCreate = Value; }
