/*
 * Fits the framework's dataset machinery to an Oracle session. The service builds its own
 * generator and updater during construction; the generator decides whether object columns count as
 * changed, and the updater brackets a record lock either with the framework's lock transaction or
 * with a savepoint. Both ends of a lock read the global OraLockWithTransaction to pick the same
 * path. The static helpers unwrap sessions, datasets and statements down to the driver objects
 * beneath them.
 */
#include "dataaccess/oracle/OraMetaData.h"

#include "dataaccess/core/MemUtils.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraFields.h"
#include "dataaccess/oracle/OraSQL.h"
#include "dataaccess/oracle/OraSession.h"
#include "dataaccess/oracle/OraTrace.h"
#include "platform/rtl/Exceptions.h"

bool OraLockWithTransaction = false;

// --- TOraMetaData ---------------------------------------------------------------------------------

TOraSession* TOraMetaData::Session() const { return dynamic_cast<TOraSession*>(Connection()); }

void TOraMetaData::SetSession(TOraSession* Value) { SetConnection(Value); }

// --- TOraUtils -------------------------------------------------------------------------------------

TOCIConnection* TOraUtils::GetIConnection(TOraSession* Session) { return Session->OCIConnection(); }

void TOraUtils::SetIConnection(TOraSession* Session, TOCIConnection* Value) { Session->SetIConnection(Value); }

void TOraUtils::GetObjectList(TOraSession* Session, TStrings* List, const String& SQL) {
    TOraQuery query(nullptr);
    query.SetSession(Session);
    query.SetDebug(false);
    query.SQL()->SetText(SQL);
    // Emptied before the statement runs, so a statement that fails to open leaves List empty
    // rather than holding its former lines.
    List->Clear();
    query.Open();
    for (; !query.Eof(); query.Next()) List->Add(query.Fields()->Fields(0)->AsString());
}

String TOraUtils::GetCachedSchema(TOraSession* Session) {
    if (!Session->Connected() || !Session->OCIConnection()) return String();
    return Session->OCIConnection()->GetCachedSchema();
}

TOraSession* TOraUtils::FOwner(TOraSessionOptions* Options) {
    return static_cast<TOraSession*>(TREZevivoUtils::FOwner(Options));
}

TCRCommand* TOraUtils::GetICommand(TCustomDADataSet* DataSet) { return TREZevivoUtils::GetICommand(DataSet); }

String TOraUtils::GetRowId(TComponent* Component) {
    TCRCommand* command = nullptr;
    if (auto* dataSet = dynamic_cast<TOraDataSet*>(Component))
        command = dataSet->ICommand();
    else if (auto* statement = dynamic_cast<TOraSQL*>(Component))
        command = statement->ICommand();
    else
        Assert(false, Component->ClassName());
    // No command, or one that is not a TOCICommand, gives an empty string instead of an error;
    // only a wrong component class trips the assertion above.
    auto* oraCommand = dynamic_cast<TOCICommand*>(command);
    return oraCommand ? oraCommand->GetRowId() : String();
}

void TOraUtils::SetDesignCreate(TOraTrace* Trace, bool Value) { Trace->SetDesignCreate(Value); }

bool TOraUtils::GetDesignCreate(TOraTrace* Trace) { return Trace->DesignCreate(); }

// --- TOraSQLGenerator ------------------------------------------------------------------------------

bool TOraSQLGenerator::FieldModified(TFieldDesc* FieldDesc, TMemData* Data, void* NewBuf, void* OldBuf) {
    // Object columns are judged by their field components, because edits inside a collection or
    // REF are recorded there as a Modified flag. A column with no matching field component counts
    // as unchanged, except a nested table in cached updates, which is reported changed before its
    // field is looked up.
    switch (FieldDesc->DataType()) {
        case dcTable: {
            if (FDataSetService->CachedUpdates()) return true;
            auto* field = dynamic_cast<TOraDataSetField*>(FDataSetService->FieldOfDesc(FieldDesc));
            return field && field->Modified();
        }
        case dcReference: {
            auto* field = dynamic_cast<TOraReferenceField*>(FDataSetService->FieldOfDesc(FieldDesc));
            return field && field->Modified();
        }
        case dcOraXML: {
            auto* dataSet = dynamic_cast<TDataSet*>(FDataSetService->GeneratorDataSet());
            TField* field = dataSet ? dataSet->FindField(FieldDesc->Name()) : nullptr;
            return field && !VariantsEqual(field->NewValue(), field->OldValue());
        }
        default: return TCustomOraSQLGenerator::FieldModified(FieldDesc, Data, NewBuf, OldBuf);
    }
}

// --- TOraDataSetUpdater ----------------------------------------------------------------------------

bool TOraDataSetUpdater::FrameworkLock(bool ForCachedUpdates) const { return OraLockWithTransaction || ForCachedUpdates; }

void TOraDataSetUpdater::BeginLockTransaction(const String& SavepointName, bool ForCachedUpdates) {
    // EndLockTransaction makes this choice again from the same two inputs, so
    // OraLockWithTransaction must not change while a lock is held, and both calls need the same
    // ForCachedUpdates. Otherwise a lock begun as a savepoint would be ended as a framework
    // transaction, or the reverse.
    if (FrameworkLock(ForCachedUpdates)) return TCustomOraDataSetUpdater::BeginLockTransaction(SavepointName, ForCachedUpdates);
    TDATransaction* transaction = FDataSet->UsedUpdateTransaction();
    if (!transaction) DatabaseError(u"Transaction not assigned", FDataSet);
    SetLockSavepoint(transaction, SavepointName, ForCachedUpdates);
}

void TOraDataSetUpdater::EndLockTransaction(const String& SavepointName, bool ForCachedUpdates) {
    if (FrameworkLock(ForCachedUpdates)) return TCustomOraDataSetUpdater::EndLockTransaction(SavepointName, ForCachedUpdates);
    // The lock knows the savepoint it set, and whether it still stands.
    try {
        // Unlike the begin, a missing transaction is no error here: there is nothing left to end
        // the savepoint on.
        if (TDATransaction* transaction = FDataSet->UsedUpdateTransaction())
            EndLockSavepoint(transaction, ForCachedUpdates);
    } catch (...) {
        // Ending a lock must not hide what made the caller end it.
        KeepLossEndingLock();
    }
}

// --- TOraDataSetService ----------------------------------------------------------------------------

TOraDataSetService::TOraDataSetService(TMemDataSet* AOwner) : TCustomOraDataSetService(AOwner) {
    // Virtual calls made while the base constructor runs do not reach this class's overrides; from
    // this body on they do.
    MakeDataSetUpdater();
    CreateSQLGenerator();
}

void TOraDataSetService::WriteDataSetUpdater(TDataSetUpdater* Value) {
    // The base goes first because CheckModeChanged works on what Updater() returns, which has to
    // be the new updater by then.
    TCustomOraDataSetService::WriteDataSetUpdater(Value);
    CheckModeChanged();
}

void TOraDataSetService::CheckModeChanged() {
    auto* updater = dynamic_cast<TDADataSetUpdater*>(Updater());
    TOraDataSet* dataSet = OraDataSet();
    // Does nothing while either side is missing. That loses no setting when an updater is
    // replaced, since WriteDataSetUpdater comes back here with the new one.
    if (updater && dataSet) updater->SetCheckOnLock(dataSet->CheckMode() == cmException);
}

TClass TOraDataSetService::GetFieldClass(TFieldType FieldType) {
    if (FieldType == ftOraClob) {
        TOraDataSet* dataSet = OraDataSet();
        TOraSession* session = dataSet ? dynamic_cast<TOraSession*>(dataSet->UsedConnection()) : nullptr;
        // The wide class is chosen only when a session is at hand and its option is on. A dataset
        // with no session yet gets the base's class for ftOraClob, so the answer can differ before
        // and after a session is assigned.
        if (session && session->Options()->UseUnicode()) return TWideMemoField::StaticClass();
    }
    return TCustomOraDataSetService::GetFieldClass(FieldType);
}

// The cast is the test for a query: other Oracle datasets, and a service without a dataset, give
// false even with the mode on.
bool TOraDataSetService::StatementHook() { return OraQueryCompatibilityMode && dynamic_cast<TOraQuery*>(OraDataSet()); }
