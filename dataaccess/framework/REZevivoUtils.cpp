// The framework's data source and the controlled access to component internals.
#include "dataaccess/framework/REZevivoUtils.h"

#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMacros.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoSQLGenerator.h"
#include "dataaccess/framework/REZevivoService.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUpdateSQL.h"
#include "dataaccess/framework/REZevivoUpdater.h"

// The base constructor has to run before the body, because ComponentState is read there and the
// owner, which passes on the designing state, is attached by the base class.
TCRDataSource::TCRDataSource(TComponent* Owner) : TDataSource(Owner) {
    // True for a source created in the designer. It stays true until Loaded or SetDesignCreate
    // changes it, so a component dropped on a form can be told from one read back from a stream.
    FDesignCreate = ComponentState().Contains(csDesigning);
}

void TCRDataSource::Loaded() {
    TDataSource::Loaded();
    // Loaded runs when the component has been read from a stream, so it is an existing component
    // and no longer counts as newly created, even in the designer.
    FDesignCreate = false;
}

// Accepts any TDataSource as the destination, not just this class, and copies the dataset,
// AutoEdit and Enabled. FDesignCreate is left out because it tells how the destination itself came
// to be. Any other destination, nil included, fails the cast and goes to the inherited method.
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

// GetDesignCreate and SetDesignCreate are overloaded for data sources, transactions, commands,
// datasets and update objects. They reach FDesignCreate directly, so changing it runs no setter.
// Obj must not be nil: these short forwarders dereference it unchecked.
bool TREZevivoUtils::GetDesignCreate(TCRDataSource* Obj) { return Obj->FDesignCreate; }

void TREZevivoUtils::SetDesignCreate(TCRDataSource* Obj, bool Value) { Obj->FDesignCreate = Value; }

// --- Connection component ----------------------------------------------------------------------

TCRConnection* TREZevivoUtils::GetIConnection(TCustomDAConnection* Obj) { return Obj->FIConnection; }

void TREZevivoUtils::CreateIConnection(TCustomDAConnection* Obj) { Obj->CreateIConnection(); }

// The connection names the record set class and the object is made through that class reference,
// so a driver's connection yields its own record set type. Each call makes a new object, and no
// reference to it is kept here.
TCRRecordSet* TREZevivoUtils::CreateIRecordSet(TCustomDAConnection* Obj) {
    return Obj->GetIRecordSetClass()->Create<TCRRecordSet>();
}

TCustomDASQL* TREZevivoUtils::GetCommand(TCustomDAConnection* Obj) { return Obj->InternalCommand(); }

// The list is handed on by reference and not copied here, so a loop over it should not create,
// free or reassign commands on the connection while it runs.
const std::vector<TCustomDASQL*>& TREZevivoUtils::GetSQLs(TCustomDAConnection* Obj) { return Obj->Commands(); }

bool TREZevivoUtils::GetStreamedConnected(TCustomDAConnection* Obj) { return Obj->FStreamedConnected; }

void TREZevivoUtils::Loaded(TCustomDAConnection* Obj) { Obj->Loaded(); }

TClass TREZevivoUtils::SQLMonitorClass(TCustomDAConnection* Obj) { return Obj->SQLMonitorClass(); }

TClass TREZevivoUtils::ConnectDialogClass(TCustomDAConnection* Obj) { return Obj->ConnectDialogClass(); }

// A plain flag, not a counter: the last write wins, so nested users have to save and restore the
// value themselves.
void TREZevivoUtils::SetLockLoginPrompt(TCustomDAConnection* Obj, bool Value) { Obj->FLockLoginPrompt = Value; }

bool TREZevivoUtils::GetAutoCommit(TCustomDAConnection* Obj) { return Obj->FAutoCommit; }

// Client is the key that UnRegisterClient later takes, so a client must unregister with the same
// pointer it registered. Event arrives by value and is moved on, which spares a second copy of the
// callable.
void TREZevivoUtils::RegisterClient(TCustomDAConnection* Obj, TObject* Client, TConnectChangeEvent Event) {
    Obj->RegisterClient(Client, std::move(Event));
}

void TREZevivoUtils::UnRegisterClient(TCustomDAConnection* Obj, TObject* Client) { Obj->UnRegisterClient(Client); }

// Pairs with InternalDisconnect. Nothing here balances the two, so a caller that connects must
// also give the connect back on its error paths, for instance through EndCountedUse.
void TREZevivoUtils::InternalConnect(TCustomDAConnection* Obj) {
    Assert(Obj != nullptr, u"Obj is nil");
    Obj->InternalConnect();
}

void TREZevivoUtils::InternalDisconnect(TCustomDAConnection* Obj) {
    Assert(Obj != nullptr, u"Obj is nil");
    Obj->InternalDisconnect();
}

// Unlike InternalDisconnect, this takes nil and does nothing then, and it is noexcept, so it can
// be called from an exception handler without replacing the error being handled. An exception that
// did escape the connection's method would end the program.
void TREZevivoUtils::InternalDisconnectAfterError(TCustomDAConnection* Obj) noexcept {
    if (Obj) Obj->InternalDisconnectAfterError();
}

void TREZevivoUtils::DisconnectTransaction(TCustomDAConnection* Obj) { Obj->DisconnectTransaction(); }

// The caller must pair this with RestoreAutoCommit, also when the step in between raises, since no
// guard here does it.
void TREZevivoUtils::SuppressAutoCommit(TCustomDAConnection* Obj) { Obj->SuppressAutoCommit(); }

void TREZevivoUtils::RestoreAutoCommit(TCustomDAConnection* Obj) { Obj->RestoreAutoCommit(); }

bool TREZevivoUtils::IsMultipleTransactionsSupported(TCustomDAConnection* Obj) {
    return Obj->IsMultipleTransactionsSupported();
}

TDATransaction* TREZevivoUtils::UsedTransaction(TCustomDAConnection* Obj) { return Obj->UsedTransaction(); }

// Answers the transaction in effect, which is not necessarily the one given to
// SetDefaultTransaction. Code that has to save and put back the assigned value should read
// GetFDefaultTransaction instead.
TDATransaction* TREZevivoUtils::GetDefaultTransaction(TCustomDAConnection* Obj) { return Obj->EffectiveTransaction(); }

void TREZevivoUtils::SetDefaultTransaction(TCustomDAConnection* Obj, TDATransaction* Value) {
    Obj->SetDefaultTransaction(Value);
}

// The bare field, nil included, without the resolving that EffectiveTransaction does for
// GetDefaultTransaction.
TDATransaction* TREZevivoUtils::GetFDefaultTransaction(TCustomDAConnection* Obj) { return Obj->FDefaultTransaction; }

TCustomDAConnection* TREZevivoUtils::FOwner(TDAConnectionOptions* Obj) { return Obj->Owner(); }

TCustomDADataSet* TREZevivoUtils::FOwner(TDADataSetOptions* Obj) { return Obj->Owner(); }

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

// Each gain needs one ReleaseTransaction. UseTransaction gains when asked for a counted use, and
// EndCountedUse gives that back.
void TREZevivoUtils::GainTransaction(TDATransaction* Obj) { Obj->GainTransaction(); }

void TREZevivoUtils::ReleaseTransaction(TDATransaction* Obj) { Obj->ReleaseTransaction(); }

// Prepares Transaction for work on Connection. A counted use gains the transaction and is to be
// ended with EndCountedUse; an uncounted one merely makes sure it is active and has nothing to
// release. No connect is taken here, so the caller has to hold its own.
void TREZevivoUtils::UseTransaction(TCustomDAConnection* Connection, TDATransaction* Transaction, bool Counted) {
    // Without support for multiple transactions, nothing is gained or started here. EndCountedUse
    // asks the same question, so gain and release stay balanced as long as the answer does not
    // change in between.
    if (IsMultipleTransactionsSupported(Connection)) {
        if (Counted)
            GainTransaction(Transaction);
        else if (!Transaction->Active())
            Transaction->StartTransaction();
    }
    // Runs for both kinds of connection, so that the internal transaction object exists even when
    // the branch above was skipped.
    if (!Transaction->ITransaction()) Transaction->CheckITransaction();
}

// Ends a counted use: releases the transaction, then gives back the connect. The result is nil
// when no loss was met, otherwise the error that told of the lost connection; errors met while the
// session is still connected are thrown. Transaction may be nil, in which case just the connect is
// given back.
std::exception_ptr TREZevivoUtils::EndCountedUse(TCustomDAConnection* Connection, TDATransaction* Transaction) {
    // Stands outside the try block, so a nil connection leaves as an assertion error instead of
    // being returned as a loss. The handler below also needs Connection to be valid.
    Assert(Connection != nullptr, u"Obj is nil");
    try {
        // The use's connect goes back also when releasing the transaction raised (its close
        // may log off and tell the loss it met there).
        std::exception_ptr lost;
        // The order matters: the transaction is released while this use still holds its connect,
        // so the session is not closed under it by this use. The second step runs even if the
        // first raises.
        ThenClosing(
            [&] {
                if (IsMultipleTransactionsSupported(Connection) && Transaction) ReleaseTransaction(Transaction);
            },
            [&] { lost = Connection->InternalDisconnectFindingLoss(); });
        // Both steps ended without raising. A loss found while disconnecting is passed on as a
        // value, so the caller decides when to raise it.
        return lost;
    } catch (...) {
        // Releases run as their steps end, also when the step failed for the lost connection:
        // a session that is gone has nothing left to release, and the loss is answered.
        if (Connection->Connected()) throw;
        // Reached when the connection no longer reports itself connected. The error is returned
        // and not thrown, so a caller that ignores the result loses it silently.
        return std::current_exception();
    }
}

void TREZevivoUtils::AutoCommitTransaction(TDATransaction* Obj, bool NeedCommit) {
    Obj->AutoCommitTransaction(NeedCommit);
}

// Takes one statement out of the transaction's uncommitted count. The test keeps the count from
// going below zero: 2 becomes 1, while 0 stays 0.
void TREZevivoUtils::ForgetUncommittedStatement(TDATransaction* Obj) {
    if (Obj->FUnCommitedStatementCount > 0) --Obj->FUnCommitedStatementCount;
}

bool TREZevivoUtils::GetDesignCreate(TDATransaction* Obj) { return Obj->FDesignCreate; }

void TREZevivoUtils::SetDesignCreate(TDATransaction* Obj, bool Value) { Obj->FDesignCreate = Value; }

// --- Command or dataset --------------------------------------------------------------------------

namespace {

// Resolves a component to the command that does its work: a dataset gives its inner command, a
// command gives itself, and anything else fails the assertion. The result belongs to the
// component, so callers must not free it.
TCustomDASQL* CommandOf(TComponent* Obj) {
    Assert(Obj != nullptr, u"Obj is nil");
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Obj)) return dataSet->Command();
    auto* command = dynamic_cast<TCustomDASQL*>(Obj);
    Assert(command != nullptr, [&] { return u"Obj is " + Obj->ClassName(); });
    return command;
}

}  // namespace

// Replaces the statement text with the command's macro and parameter-scan locks set as asked. A
// dataset's text is changed through its inner command, since the locks are set there. Afterwards
// both locks are false whatever they were before, so a caller holding one must set it again.
void TREZevivoUtils::SetSQLText(TComponent* Obj, const String& SQLText, bool LockMacros, bool LockScanParams) {
    TCustomDASQL* command = CommandOf(Obj);
    command->SetLockMacros(LockMacros);
    command->SetLockScanParams(LockScanParams);
    // The guard has to be a named variable: it then lives until the function returns and clears
    // the locks after SetText, also when SetText raises. As an unnamed temporary it would clear
    // them before the text was set.
    auto clear = Finally([command] {
        command->SetLockMacros(false);
        command->SetLockScanParams(false);
    });
    command->SQL()->SetText(SQLText);
}

// A dataset runs its own Execute, not its inner command's, so the dataset's handling around
// execution is not bypassed. That is why CommandOf, which would unwrap the dataset, is not used
// here.
void TREZevivoUtils::Execute(TComponent* Obj) {
    Assert(Obj != nullptr, u"Obj is nil");
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Obj)) {
        dataSet->Execute();
        return;
    }
    auto* command = dynamic_cast<TCustomDASQL*>(Obj);
    Assert(command != nullptr, [&] { return u"Obj is " + Obj->ClassName(); });
    command->Execute();
}

bool TREZevivoUtils::GetLockDebug(TComponent* Obj) {
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Obj)) return dataSet->LockDebug();
    auto* command = dynamic_cast<TCustomDASQL*>(Obj);
    // Obj is not checked first in this method. A nil pointer fails both casts and ends up here, so
    // the message has to cope with nil before asking for a class name. SetLockDebug does the same.
    Assert(command != nullptr, [&] { return u"Obj is " + (Obj ? Obj->ClassName() : String(u"nil")); });
    return command->LockDebug();
}

void TREZevivoUtils::SetLockDebug(TComponent* Obj, bool Value) {
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Obj)) {
        dataSet->SetLockDebug(Value);
        return;
    }
    auto* command = dynamic_cast<TCustomDASQL*>(Obj);
    Assert(command != nullptr, [&] { return u"Obj is " + (Obj ? Obj->ClassName() : String(u"nil")); });
    command->SetLockDebug(Value);
}

// The dataset is tested first so that its own property is used. CommandOf then sees non-datasets
// alone and rejects whatever is not a command. The parameter, row count, SQL, auto-commit and
// designing accessors below follow the same pattern.
TStrings* TREZevivoUtils::GetSQL(TComponent* Obj) {
    Assert(Obj != nullptr, u"Obj is nil");
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Obj)) return dataSet->SQL();
    return CommandOf(Obj)->SQL();
}

TDAParams* TREZevivoUtils::GetParams(TComponent* Obj) {
    Assert(Obj != nullptr, u"Obj is nil");
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Obj)) return dataSet->Params();
    return CommandOf(Obj)->Params();
}

Integer TREZevivoUtils::GetRowsAffected(TComponent* Obj) {
    Assert(Obj != nullptr, u"Obj is nil");
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Obj)) return dataSet->RowsAffected();
    return CommandOf(Obj)->RowsAffected();
}

void TREZevivoUtils::SetSQL(TComponent* Obj, TStrings* Value) {
    Assert(Obj != nullptr, u"Obj is nil");
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Obj)) {
        dataSet->SetSQL(Value);
        return;
    }
    CommandOf(Obj)->SetSQL(Value);
}

void TREZevivoUtils::SetAutoCommit(TComponent* Obj, bool Value) {
    Assert(Obj != nullptr, u"Obj is nil");
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Obj)) {
        dataSet->SetAutoCommit(Value);
        return;
    }
    CommandOf(Obj)->SetAutoCommit(Value);
}

// SetChildren is passed on unchanged; how far the designing state spreads is decided by the
// dataset or command.
void TREZevivoUtils::SetDesigning(TComponent* Obj, bool Value, bool SetChildren) {
    Assert(Obj != nullptr, u"Obj is nil");
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Obj)) {
        dataSet->SetDesigning(Value, SetChildren);
        return;
    }
    CommandOf(Obj)->SetDesigning(Value, SetChildren);
}

// Works for datasets alone: a command, which Execute would accept, fails the assertion here.
void TREZevivoUtils::Open(TComponent* Obj) {
    Assert(Obj != nullptr, u"Obj is nil");
    auto* dataSet = dynamic_cast<TCustomDADataSet*>(Obj);
    Assert(dataSet != nullptr, [&] { return u"Obj is " + Obj->ClassName(); });
    dataSet->Open();
}

// --- Command -----------------------------------------------------------------------------------------

TCustomDAConnection* TREZevivoUtils::UsedConnection(TCustomDASQL* Obj) { return Obj->UsedConnection(); }

void TREZevivoUtils::CheckConnection(TCustomDASQL* Obj) { Obj->BeginConnection(false); }

bool TREZevivoUtils::GetAutoCommit(TCustomDASQL* Obj) { return Obj->AutoCommit(); }

TDATransaction* TREZevivoUtils::UsedTransaction(TCustomDASQL* Obj) { return Obj->UsedTransaction(); }

// Gives the same answer as UsedTransaction. To save and later restore what SetTransaction
// assigned, read GetFTransaction, which asks for the Transaction property instead of the
// transaction in use.
TDATransaction* TREZevivoUtils::GetTransaction(TCustomDASQL* Obj) { return Obj->UsedTransaction(); }

void TREZevivoUtils::SetTransaction(TCustomDASQL* Obj, TDATransaction* Value) { Obj->SetTransaction(Value); }

TDATransaction* TREZevivoUtils::GetFTransaction(TCustomDASQL* Obj) { return Obj->Transaction(); }

TCRCommand* TREZevivoUtils::GetICommand(TCustomDASQL* Obj) { return Obj->ICommand(); }

void TREZevivoUtils::Disconnect(TCustomDASQL* Obj) { Obj->Disconnected(); }

TDAParams* TREZevivoUtils::CreateParamsObject(TCustomDASQL* Obj) { return Obj->CreateParamsObject(); }

// Result is an output parameter. The command's method takes its arguments in another order, with
// Params before Result and RenamePrefix last, so keep that in mind when changing either signature.
void TREZevivoUtils::ParseSQL(TCustomDASQL* Obj, const String& SQL, String& Result, const String& RenamePrefix,
                              TDAParams* Params) {
    Obj->ParseSQLParams(SQL, Params, Result, RenamePrefix);
}

void TREZevivoUtils::CreateProcCall(TCustomDASQL* Obj, const String& Name, bool NeedDescribe, bool IsQuery) {
    Obj->CreateProcCall(Name, NeedDescribe, IsQuery);
}

bool TREZevivoUtils::GetDesignCreate(TCustomDASQL* Obj) { return Obj->FDesignCreate; }

void TREZevivoUtils::SetDesignCreate(TCustomDASQL* Obj, bool Value) { Obj->FDesignCreate = Value; }

// --- Dataset -----------------------------------------------------------------------------------------

TCustomDAConnection* TREZevivoUtils::UsedConnection(TCustomDADataSet* Obj) { return Obj->UsedConnection(); }

void TREZevivoUtils::CheckConnection(TCustomDADataSet* Obj) { Obj->CheckConnection(); }

bool TREZevivoUtils::GetAutoCommit(TCustomDADataSet* Obj) { return Obj->AutoCommit(); }

TDATransaction* TREZevivoUtils::UsedTransaction(TCustomDADataSet* Obj) { return Obj->UsedTransaction(); }

TDATransaction* TREZevivoUtils::GetTransaction(TCustomDADataSet* Obj) { return Obj->UsedTransaction(); }

void TREZevivoUtils::SetTransaction(TCustomDADataSet* Obj, TDATransaction* Value) { Obj->SetTransaction(Value); }

TDATransaction* TREZevivoUtils::GetFTransaction(TCustomDADataSet* Obj) { return Obj->Transaction(); }

void TREZevivoUtils::CheckIRecordSet(TCustomDADataSet* Obj) { Obj->CheckIRecordSet(); }

// Nil until the dataset has an internal record set; a caller that needs the information can call
// CheckIRecordSet first.
TCRTablesInfo* TREZevivoUtils::GetTablesInfo(TCustomDADataSet* Obj) {
    return Obj->IRecordSet() ? Obj->IRecordSet()->TablesInfo() : nullptr;
}

// Nil when the dataset has no internal command, so callers must test the result before using it.
TSQLInfo* TREZevivoUtils::GetSQLInfo(TCustomDADataSet* Obj) { return Obj->ICommand() ? Obj->ICommand()->SQLInfo() : nullptr; }

String TREZevivoUtils::GetUpdatingTable(TCustomDADataSet* Obj) { return Obj->UpdatingTable(); }

void TREZevivoUtils::SetUpdatingTable(TCustomDADataSet* Obj, const String& Value) { Obj->SetUpdatingTable(Value); }

String TREZevivoUtils::GetKeyFields(TCustomDADataSet* Obj) { return Obj->KeyFields(); }

void TREZevivoUtils::SetKeyFields(TCustomDADataSet* Obj, const String& Value) { Obj->SetKeyFields(Value); }

bool TREZevivoUtils::GetFetchAll(TCustomDADataSet* Obj) { return Obj->FetchAll(); }

void TREZevivoUtils::SetFetchAll(TCustomDADataSet* Obj, bool Value) { Obj->SetFetchAll(Value); }

TLockMode TREZevivoUtils::GetLockMode(TCustomDADataSet* Obj) { return Obj->LockMode(); }

void TREZevivoUtils::SetLockMode(TCustomDADataSet* Obj, TLockMode Value) { Obj->SetLockMode(Value); }

TCRCursor* TREZevivoUtils::GetCursor(TCustomDADataSet* Obj) { return Obj->GetCursor(); }

void TREZevivoUtils::SetCursor(TCustomDADataSet* Obj, TCRCursor* Value) { Obj->SetCursor(Value); }

void TREZevivoUtils::QuickOpen(TCustomDADataSet* Obj, TQuickOpenInfo& Info, bool Refresh) { Obj->QuickOpen(Info, Refresh); }

// Info should be the structure an earlier QuickOpen on the same dataset filled. Here it is
// read-only, whereas QuickOpen takes it for writing.
void TREZevivoUtils::Restore(TCustomDADataSet* Obj, const TQuickOpenInfo& Info, bool RestoreActive) {
    Obj->Restore(Info, RestoreActive);
}

// Collects the statement kinds for which the dataset itself has an SQL list. The test is on the
// list pointer, not its text, so a kind with an existing but empty list is included. The update
// object is not asked, unlike in GetUpdateSQLIndex.
TStatementTypes TREZevivoUtils::GetUpdateSQLStatementTypes(TCustomDADataSet* Obj) {
    TStatementTypes types;
    // Walks the kinds by number, 0 to 9, the same ten that index the updater's FUpdateComponents
    // and FOwnsComponent arrays. A new statement kind means raising this bound together with those
    // arrays.
    for (Integer kind = 0; kind < 10; ++kind)
        if (Obj->UpdateSQL(static_cast<TStatementType>(kind))) types.Include(static_cast<TStatementType>(kind));
    return types;
}

void TREZevivoUtils::CreateProcCall(TCustomDADataSet* Obj, const String& Name, bool NeedDescribe, bool IsQuery) {
    Obj->Command()->CreateProcCall(Name, NeedDescribe, IsQuery);
}

bool TREZevivoUtils::GetDesignCreate(TCustomDADataSet* Obj) { return Obj->FDesignCreate; }

void TREZevivoUtils::SetDesignCreate(TCustomDADataSet* Obj, bool Value) { Obj->FDesignCreate = Value; }

TDADataSetService* TREZevivoUtils::GetDataSetService(TCustomDADataSet* Obj) { return Obj->DADataSetService(); }

// The dataset must have its service by now; the assertion stops a nil one from being dereferenced.
// The updater remains the service's property.
TDADataSetUpdater* TREZevivoUtils::GetUpdater(TCustomDADataSet* Obj) {
    TDADataSetService* service = Obj->DADataSetService();
    Assert(service != nullptr, u"Dataset has no service");
    return service->Updater();
}

TDASQLGenerator* TREZevivoUtils::SQLGenerator(TCustomDADataSet* Obj) {
    TDADataSetService* service = Obj->DADataSetService();
    Assert(service != nullptr, u"Dataset has no service");
    return service->SQLGenerator();
}

// Nil until the updater has a custom update command, the one SelectDbValue runs its queries on.
// Needs a dataset whose service already has its updater.
TComponent* TREZevivoUtils::GetUpdateQuery(TCustomDADataSet* Obj) { return GetUpdater(Obj)->UpdateQuery(); }

TCRRecordSet* TREZevivoUtils::GetIRecordSet(TCustomDADataSet* Obj) { return Obj->IRecordSet(); }

TCRCommand* TREZevivoUtils::GetICommand(TCustomDADataSet* Obj) { return Obj->ICommand(); }

Int64 TREZevivoUtils::GetLastInsertId(TCustomDADataSet* Obj) { return Obj->LastInsertId(); }

namespace {

// Common check for the accessors below: they work on the dataset's service, and an absent one is
// reported by the assertion instead of a nil access.
TDADataSetService* ServiceOf(TCustomDADataSet* Obj) {
    TDADataSetService* service = Obj->DADataSetService();
    Assert(service != nullptr, u"Dataset has no service");
    return service;
}

}  // namespace

Integer TREZevivoUtils::GetUpdatingTableIdx(TCustomDADataSet* Obj) { return ServiceOf(Obj)->UpdatingTableInfoIdx(); }

TCRFieldDesc* TREZevivoUtils::GetIdentityField(TCustomDADataSet* Obj) { return ServiceOf(Obj)->GetIdentityField(); }

// The caller supplies KeyAndDataFields and the service fills it in place.
void TREZevivoUtils::GetKeyAndDataFields(TCustomDADataSet* Obj, TKeyAndDataFields& KeyAndDataFields,
                                         bool ForceUseAllKeyFields) {
    ServiceOf(Obj)->GetKeyAndDataFields(KeyAndDataFields, ForceUseAllKeyFields);
}

String TREZevivoUtils::QuoteName(TCustomDADataSet* Obj, const String& Name) {
    return Obj->DADataSetService()->QuoteName(Name);
}

// Finds the SQL list that applies to one statement kind. The update object goes before the
// dataset: if it has a component for the kind, the answer is nil, as that component carries the
// statement. Otherwise its list is used, and the dataset's own list comes last. The lists are
// tested for nil, not for text, so an empty list of the update object still hides a filled one of
// the dataset.
TStrings* TREZevivoUtils::GetUpdateSQLIndex(TCustomDADataSet* Obj, TStatementType StatementType) {
    if (TCustomDAUpdateSQL* updateObject = Obj->UpdateObject()) {
        if (updateObject->UpdateObject(StatementType)) return nullptr;
        if (TStrings* list = updateObject->SQLText(StatementType)) return list;
    }
    return Obj->UpdateSQL(StatementType);
}

TClass TREZevivoUtils::GetDataSetClass(TCustomDAUpdateSQL* Obj) { return Obj->GetDataSetClass(); }

TClass TREZevivoUtils::GetSQLClass(TCustomDAUpdateSQL* Obj) { return Obj->GetSQLClass(); }

bool TREZevivoUtils::GetDesignCreate(TCustomDAUpdateSQL* Obj) { return Obj->FDesignCreate; }

void TREZevivoUtils::SetDesignCreate(TCustomDAUpdateSQL* Obj, bool Value) { Obj->FDesignCreate = Value; }

// --- Connect dialog ------------------------------------------------------------------------------

void TREZevivoUtils::SetConnection(TCustomConnectDialog* Obj, TCustomDAConnection* Value) { Obj->FConnection = Value; }

// Goes through the dialog's setter, while SetConnection above writes the FConnection field
// directly and so triggers nothing in the dialog.
void TREZevivoUtils::SetUseServerHistory(TCustomConnectDialog* Obj, bool Value) { Obj->SetUseServerHistory(Value); }

bool TREZevivoUtils::GetNeedConnect(TCustomConnectDialog* Obj) { return Obj->NeedConnect(); }

void TREZevivoUtils::SetNeedConnect(TCustomConnectDialog* Obj, bool Value) { Obj->SetNeedConnect(Value); }

void TREZevivoUtils::SaveServerListToRegistry(TCustomConnectDialog* Obj) { Obj->SaveServerListToRegistry(); }
