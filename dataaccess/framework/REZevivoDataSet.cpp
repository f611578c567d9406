// Dataset component: the command it runs on, its options, connection counting, prepare, open,
// execute, fetch modes and the record count.
#include "dataaccess/framework/REZevivoDataSet.h"

#include "dataaccess/core/CRParser.h"
#include "dataaccess/core/MemUtils.h"
#include "dataaccess/core/Win32Timer.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUpdateSQL.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// The text is stored in form streams; parameters, macros and the stored procedure follow it as
// defined properties, so they are read after the text has been scanned.
[[maybe_unused]] const bool dataSetPublished = PublishProperties(TCustomDADataSet::StaticClass(), {
    PublishedPropertyOf<TCustomDADataSet>(u"SQL", &TCustomDADataSet::SQL),
});

}  // namespace

namespace {

// Used by datasets that have no driver command yet to quote names.
TSQLInfo& DefaultSQLInfo() {
    static TSQLInfo info;
    return info;
}

}  // namespace

// --- TDADataSetOptions --------------------------------------------------------------------------

bool TDADataSetOptions::OwnerInactive() {
    if (!FOwner) return true;
    FOwner->CheckInactive();
    return true;
}

void TDADataSetOptions::SetRequiredFields(bool Value) {
    if (Value == FRequiredFields) return;
    FRequiredFields = Value;
    if (!FOwner) return;
    FOwner->SetLocalConstraints(Value);
    FOwner->FieldDefs()->SetUpdated(false);
    if (FOwner->Active()) FOwner->FieldDefs()->Update();
}

void TDADataSetOptions::SetNumberRange(bool Value) {
    FNumberRange = Value;
    if (FOwner) FOwner->FNumberRange = Value;
}

void TDADataSetOptions::SetAutoPrepare(bool Value) {
    if (Value == FAutoPrepare) return;
    if (FOwner) FOwner->UnPrepare();
    FAutoPrepare = Value;
}

void TDADataSetOptions::SetTrimFixedChar(bool Value) {
    FTrimFixedChar = Value;
    if (FOwner && FOwner->Data()) FOwner->Data()->SetTrimFixedChar(Value);
}

void TDADataSetOptions::SetTrimVarChar(bool Value) {
    FTrimVarChar = Value;
    if (FOwner && FOwner->Data()) FOwner->Data()->SetTrimVarChar(Value);
}

void TDADataSetOptions::SetLongStrings(bool Value) {
    if (Value == FLongStrings || !OwnerInactive()) return;
    FLongStrings = Value;
    if (!FOwner) return;
    FOwner->DriverProp(prLongStrings, Value);
    FOwner->FieldDefs()->SetUpdated(false);
}

void TDADataSetOptions::SetFlatBuffers(bool Value) {
    if (Value == FFlatBuffers || !OwnerInactive()) return;
    FFlatBuffers = Value;
    if (FOwner) FOwner->DriverProp(prFlatBuffers, Value);
}

void TDADataSetOptions::SetQuoteNames(bool Value) {
    FQuoteNames = Value;
    if (FOwner) FOwner->CommandProp(prQuoteNames, Value);
}

void TDADataSetOptions::SetDetailDelay(Integer Value) {
    FDetailDelay = Value;
    if (FOwner) FOwner->SetDetailDelay(Value);
}

void TDADataSetOptions::SetCompressBlobMode(TCompressBlobMode Value) {
    if (Value == FCompressBlobMode || !OwnerInactive()) return;
    FCompressBlobMode = Value;
    if (!FOwner) return;
    FOwner->DriverProp(prCompressBlobMode, static_cast<Integer>(Value));
    FOwner->FieldDefs()->SetUpdated(false);
}

void TDADataSetOptions::SetLocalMasterDetail(bool Value) {
    if (Value == FLocalMasterDetail || !OwnerInactive()) return;
    FLocalMasterDetail = Value;
    if (!FOwner) return;
    FOwner->SetLocalMasterDetailFilter(Value);
    if (Value) {
        FOwner->Command()->ResetSQLState();
        FOwner->UnPrepare();
    }
}

void TDADataSetOptions::SetFieldsOrigin(bool Value) {
    if (Value == FFieldsOrigin || !OwnerInactive()) return;
    FFieldsOrigin = Value;
    if (FOwner) FOwner->DriverProp(prFieldsOrigin, Value);
}

void TDADataSetOptions::SetDefaultValues(bool Value) {
    if (Value == FDefaultValues || !OwnerInactive()) return;
    FDefaultValues = Value;
    if (FOwner) FOwner->DriverProp(prDefaultValues, Value);
}

void TDADataSetOptions::SetExtendedFieldsInfo(bool Value) {
    if (Value == FExtendedFieldsInfo || !OwnerInactive()) return;
    FExtendedFieldsInfo = Value;
    if (FOwner) FOwner->DriverProp(prExtendedFieldsInfo, Value);
}

void TDADataSetOptions::SetEnableBCD(bool Value) {
    if (Value == FEnableBCD || !OwnerInactive()) return;
    FEnableBCD = Value;
    if (FOwner) FOwner->CommandProp(prEnableBCD, Value);
}

void TDADataSetOptions::SetEnableFMTBCD(bool Value) {
    if (Value == FEnableFMTBCD || !OwnerInactive()) return;
    FEnableFMTBCD = Value;
    if (FOwner) FOwner->CommandProp(prEnableFMTBCD, Value);
}

bool TDADataSetOptions::CacheCalcFields() const { return FOwner ? FOwner->FCacheCalcFields : FCacheCalcFields; }

void TDADataSetOptions::SetCacheCalcFields(bool Value) {
    if (Value == CacheCalcFields() || !OwnerInactive()) return;
    if (FOwner)
        FOwner->SetCacheCalcFields(Value);
    else
        FCacheCalcFields = Value;
}

void TDADataSetOptions::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TDADataSetOptions*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    SetSetFieldsReadOnly(source->FSetFieldsReadOnly);
    SetRequiredFields(source->FRequiredFields);
    SetStrictUpdate(source->FStrictUpdate);
    SetNumberRange(source->FNumberRange);
    SetQueryRecCount(source->FQueryRecCount);
    SetAutoPrepare(source->FAutoPrepare);
    SetReturnParams(source->FReturnParams);
    SetTrimFixedChar(source->FTrimFixedChar);
    SetTrimVarChar(source->FTrimVarChar);
    SetLongStrings(source->FLongStrings);
    SetRemoveOnRefresh(source->FRemoveOnRefresh);
    SetFlatBuffers(source->FFlatBuffers);
    SetQuoteNames(source->FQuoteNames);
    SetDetailDelay(source->FDetailDelay);
    SetCompressBlobMode(source->FCompressBlobMode);
    SetFullRefresh(source->FFullRefresh);
    SetLocalMasterDetail(source->FLocalMasterDetail);
    SetFieldsOrigin(source->FFieldsOrigin);
    SetDefaultValues(source->FDefaultValues);
    SetExtendedFieldsInfo(source->FExtendedFieldsInfo);
    SetUpdateBatchSize(source->FUpdateBatchSize);
    SetUpdateAllFields(source->FUpdateAllFields);
    SetPrepareUpdateSQL(source->FPrepareUpdateSQL);
    SetEnableBCD(source->FEnableBCD);
    SetEnableFMTBCD(source->FEnableFMTBCD);
    SetCacheCalcFields(source->CacheCalcFields());
}

// --- TCustomDADataSet: life -------------------------------------------------------------------------

TCustomDADataSet::TCustomDADataSet(TComponent* Owner) : TMemDataSet(Owner) {
    // No record set until a connection supplies its class.
    SetData(nullptr);
    FDataLink = std::make_unique<TDADetailDataLink>(this, this);
    FCommand.reset(CreateCommand());
    FOptions.reset(CreateOptions());
    CheckUpdateLists();
    FDesignCreate = ComponentState().Contains(csDesigning);
}

TCustomDADataSet::~TCustomDADataSet() {
    Destroying();
    StopDetailTimer();
    try {
        Close();
        UnPrepare();
    } catch (...) {
        // A component being freed cannot report a server that has gone.
    }
    ForgetFoundConnection();
    if (FConnection) {
        FConnection->UnRegisterClient(this);
        FConnection->RemoveFreeNotification(this);
    }
    if (FDetailRefreshTimer) FDetailRefreshTimer->Free();
    FDetailRefreshTimer = nullptr;
    TCustomDASQLMonitor::ObjectDestroyed(FConnection ? TREZevivoUtils::SQLMonitorClass(FConnection)
                                                     : TCustomDASQLMonitor::StaticClass(),
                                         this);
    SetUpdateObject(nullptr);
    FDataLink.reset();
    FIRecordSet = nullptr;
    FICommand = nullptr;
    FCommand->SetICommand(nullptr);
    SetData(nullptr);
}

TCustomDASQL* TCustomDADataSet::CreateCommand() {
    auto* command = new TCustomDASQL(nullptr);
    command->SetDataSet(this);
    return command;
}

TDADataSetOptions* TCustomDADataSet::CreateOptions() { return new TDADataSetOptions(this); }

void TCustomDADataSet::RecreateCommandAndOptions() {
    FCommand.reset(CreateCommand());
    FOptions.reset(CreateOptions());
}

void TCustomDADataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TMemDataSet::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FFoundConnection) {
        try {
            Close();
            UnPrepare();
        } catch (...) {
            // The connection is going; what it cannot close is dropped with it.
        }
        FFoundConnection = nullptr;
        FRegistered = false;
        FreeIRecordSet();
    }
    if (AComponent == FConnection) {
        try {
            Close();
            UnPrepare();
        } catch (...) {
            // The connection is going; what it cannot close is dropped with it.
        }
        FConnection = nullptr;
        FRegistered = false;
        FreeIRecordSet();
    }
    if (AComponent == FTransaction) FTransaction = nullptr;
    if (AComponent == FUpdateTransaction) FUpdateTransaction = nullptr;
    if (AComponent == FUpdateObject) FUpdateObject = nullptr;
}

// --- connection and transaction -------------------------------------------------------------

TDATransaction* TCustomDADataSet::UsedTransaction() {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) return FTransaction;
    if (TREZevivoUtils::IsMultipleTransactionsSupported(connection) && FTransaction) return FTransaction;
    return connection->UsedTransaction();
}

TDATransaction* TCustomDADataSet::UsedUpdateTransaction() {
    TCustomDAConnection* connection = UsedConnection();
    if (FUpdateTransaction && connection && TREZevivoUtils::IsMultipleTransactionsSupported(connection))
        return FUpdateTransaction;
    return UsedTransaction();
}

void TCustomDADataSet::SetConnection(TCustomDAConnection* Value) { ChangeConnection(Value); }

void TCustomDADataSet::ForgetFoundConnection() {
    if (!FFoundConnection) return;
    FFoundConnection->UnRegisterClient(this);
    FFoundConnection->RemoveFreeNotification(this);
    FFoundConnection = nullptr;
}

void TCustomDADataSet::ChangeConnection(TCustomDAConnection* Value) {
    if (Value == FConnection) return;
    DisconnectData(true);
    ForgetFoundConnection();
    if (FConnection) {
        FConnection->UnRegisterClient(this);
        FConnection->RemoveFreeNotification(this);
    }
    FConnection = Value;
    FRegistered = false;
    if (Value) {
        Value->FreeNotification(this);
        Value->RegisterClient(this, [this](TObject* Sender, bool Connecting) { ConnectChange(Sender, Connecting); });
        FRegistered = true;
        CheckIRecordSet();
    } else {
        FreeIRecordSet();
    }
    DataEvent(deLayoutChange, 0);
}

void TCustomDADataSet::SetTransaction(TDATransaction* Value) {
    if (Value == FTransaction) return;
    if (FTransaction) FTransaction->RemoveFreeNotification(this);
    FTransaction = Value;
    if (Value) Value->FreeNotification(this);
}

void TCustomDADataSet::SetUpdateTransaction(TDATransaction* Value) {
    if (Value == FUpdateTransaction) return;
    if (FUpdateTransaction) FUpdateTransaction->RemoveFreeNotification(this);
    FUpdateTransaction = Value;
    if (Value) Value->FreeNotification(this);
}

void TCustomDADataSet::BeginConnection(bool UseConnectCount) {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) DatabaseError(u"Connection is not defined", this);
    if (UseConnectCount)
        TREZevivoUtils::InternalConnect(connection);
    else if (!connection->Connected())
        connection->Connect();
    try {
        TDATransaction* transaction = UsedTransaction();
        if (!transaction) DatabaseError(u"Transaction not assigned", this);
        if (!FRegistered) {
            // A connection the dataset found rather than was given (a driver's default session).
            connection->RegisterClient(this,
                                       [this](TObject* Sender, bool Connecting) { ConnectChange(Sender, Connecting); });
            FRegistered = true;
            if (connection != FConnection) {
                FFoundConnection = connection;
                connection->FreeNotification(this);
            }
        }
        CheckIRecordSet();
        TREZevivoUtils::UseTransaction(connection, transaction, UseConnectCount);
        if (FIRecordSet) {
            FIRecordSet->SetConnection(TREZevivoUtils::GetIConnection(connection));
            FIRecordSet->SetTransaction(transaction->ITransaction());
        }
    } catch (...) {
        // The count taken above belongs to a use that never started.
        if (UseConnectCount) TREZevivoUtils::InternalDisconnectAfterError(connection);
        throw;
    }
}

void TCustomDADataSet::EndConnection() {
    // The loss is kept for a release that ends a step which went through.
    if (TCustomDAConnection* connection = UsedConnection())
        FLostInRelease = TREZevivoUtils::EndCountedUse(connection, UsedTransaction());
}

std::exception_ptr TCustomDADataSet::EndConnectionFindingLoss() {
    FLostInRelease = nullptr;
    EndConnection();
    return std::exchange(FLostInRelease, nullptr);
}

void TCustomDADataSet::EndConnectionTellingLoss(bool AfterError) {
    // A step that went through and lost the session in its release would seem done on a
    // session that is gone, and the next step would fail for want of it. One that failed tells
    // its own error, which its caller raises.
    if (std::exception_ptr lost = EndConnectionFindingLoss(); lost && !AfterError) std::rethrow_exception(lost);
}

TConnectionRelease TakeConnectionUse(TCustomDADataSet* DataSet, bool Take) {
    if (!Take || !DataSet) return nullptr;
    DataSet->BeginConnection(true);
    return [DataSet] { return DataSet->LossToTellNow(DataSet->EndConnectionFindingLoss()); };
}

void TCustomDADataSet::HoldConnectionForNewRecord() {
    // A record cleared while entered asks again: it still holds the one it took.
    if (FNewRecordConnectionHeld) return;
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) return;
    TREZevivoUtils::InternalConnect(connection);
    FNewRecordConnectionHeld = true;
}

std::exception_ptr TCustomDADataSet::ReleaseNewRecordConnection() {
    if (!std::exchange(FNewRecordConnectionHeld, false)) return nullptr;
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) return nullptr;
    // Taken without a transaction of its own.
    return TREZevivoUtils::EndCountedUse(connection, nullptr);
}

void TCustomDADataSet::HoldConnectionForLock() {
    if (FLockConnectionHeld) return;
    BeginConnection(true);
    FLockConnectionHeld = true;
}

namespace {

// Gives back a held connect once; what the release raised, or the loss its logoff met, is
// answered, for the step that ended the lock or the record to tell once it is done.
template <typename F>
std::exception_ptr ReleaseHeld(bool& Held, F&& EndConnection) {
    if (!std::exchange(Held, false)) return nullptr;
    try {
        return EndConnection();
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace

std::exception_ptr TCustomDADataSet::ReleaseLockConnection() {
    return ReleaseHeld(FLockConnectionHeld, [this] { return EndConnectionFindingLoss(); });
}

std::exception_ptr TCustomDADataSet::ReleaseRecordConnection() {
    return ReleaseHeld(FRecordConnectionHeld, [this] { return EndConnectionFindingLoss(); });
}

std::exception_ptr TCustomDADataSet::EndLocksWithRows() {
    // The updater that took the lock ends it: the one made, which a close from the destructor
    // would otherwise replace with one of this class before it is asked.
    auto* service = dynamic_cast<TDADataSetService*>(MadeDataSetService());
    TDADataSetUpdater* updater = service ? service->Updater() : nullptr;
    // Cached changes under a lock hold their rows, and the transaction the lock pinned, until
    // they are applied or given up: the close gives them up.
    const bool cachedLock = updater && updater->HoldsCachedUpdatesLock();
    if (!FLockConnectionHeld && !FRecordConnectionHeld && !cachedLock) return nullptr;
    // The rows' locks end on the connects that hold them, which the close then gives back; a
    // loss that meets is told by the close once it is done.
    std::exception_ptr lost;
    if (updater && (FLockConnectionHeld || FLockMode == lmPessimistic)) {
        (void)updater->TakeLossEndingLock();
        updater->UnlockRecord();
        if (cachedLock) updater->EndCachedUpdatesLockDiscarding();
        lost = updater->TakeLossEndingLock();
    }
    return lost;
}

void TCustomDADataSet::ReleaseFetchConnection(bool AfterError) {
    if (!FFetchConnectionHeld) return;
    FFetchConnectionHeld = false;
    EndConnectionTellingLoss(AfterError);
}

void TCustomDADataSet::DisconnectData(bool NeedClose) {
    if (NeedClose) {
        Close();
        UnPrepare();
        FieldDefs()->SetUpdated(false);
    } else if (FIRecordSet) {
        FIRecordSet->Disconnect();
    }
    Params()->DisconnectObjects();
}

void TCustomDADataSet::ConnectChange(TObject* Sender, bool Connecting) {
    TCustomDAConnection* connection = UsedConnection();
    if (!Connecting) {
        const bool keepData = (connection && connection->Options()->DisconnectedMode()) || FDisconnected;
        // The session is gone: a held fetch count went with the connection's counts.
        if (!keepData) FFetchConnectionHeld = false;
        // So did the locks, and the counts that held them.
        FLockConnectionHeld = false;
        FRecordConnectionHeld = false;
        DisconnectData(!keepData);
        // A pooled session gives its connection back to the pool, which may close and free it or
        // hand it to another session: the rows kept let go of it, and the next use of the
        // dataset gives them the session's connection of then.
        if (keepData && connection && connection->Pooling() && FIRecordSet) FIRecordSet->SetConnection(nullptr);
        return;
    }
    if (!dynamic_cast<TCustomDAConnection*>(Sender) && connection && FIRecordSet)
        FIRecordSet->SetConnection(TREZevivoUtils::GetIConnection(connection));
}

// --- driver record set ------------------------------------------------------------------------

TCRRecordSet* TCustomDADataSet::CreateIRecordSet() {
    TCustomDAConnection* connection = UsedConnection();
    return connection ? TREZevivoUtils::CreateIRecordSet(connection) : nullptr;
}

void TCustomDADataSet::CheckIRecordSet() {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) return;
    if (!FIRecordSet || FIRecordSet->ClassType() != connection->GetIRecordSetClass()) SetIRecordSet(CreateIRecordSet());
}

void TCustomDADataSet::FreeIRecordSet() { SetIRecordSet(nullptr); }

void TCustomDADataSet::SetIRecordSet(TCRRecordSet* Value) {
    // The transaction to use may be asked of the server (whether one is active): a loss there
    // must find the dataset as it was, not holding a record set whose command it never took.
    // The record set is the dataset's from here, so it goes if that question raises.
    std::unique_ptr<TCRRecordSet> taken(Value);
    TCustomDAConnection* connection = Value ? UsedConnection() : nullptr;
    TDATransaction* transaction = Value ? UsedTransaction() : nullptr;
    taken.release();
    FCommand->SetICommand(nullptr);
    FICommand = nullptr;
    SetData(Value);
    FIRecordSet = Value;
    if (!Value) return;
    Value->SetConnection(connection ? TREZevivoUtils::GetIConnection(connection) : nullptr);
    Value->SetTransaction(transaction ? transaction->ITransaction() : nullptr);
    FICommand = Value->GetCommand();
    Value->SetProp(prUniDirectional, FUniDirectional);
    Value->SetProp(prFetchRows, FFetchRows);
    Value->SetProp(prFetchAll, FFetchAll);
    Value->SetProp(prReadOnly, FReadOnly);
    Value->SetProp(prLongStrings, FOptions->LongStrings());
    Value->SetProp(prFlatBuffers, FOptions->FlatBuffers());
    Value->SetTrimFixedChar(FOptions->TrimFixedChar());
    Value->SetTrimVarChar(FOptions->TrimVarChar());
    FICommand->SetProp(prQuoteNames, FOptions->QuoteNames());
    SetLocalMasterDetailFilter(FOptions->LocalMasterDetail());
    Value->SetProp(prCompressBlobMode, static_cast<Integer>(FOptions->CompressBlobMode()));
    Value->SetProp(prDefaultValues, FOptions->DefaultValues());
    Value->SetProp(prFieldsOrigin, FOptions->FieldsOrigin());
    Value->SetProp(prExtendedFieldsInfo, FOptions->ExtendedFieldsInfo());
    FICommand->SetProp(prEnableBCD, FOptions->EnableBCD());
    FICommand->SetProp(prEnableFMTBCD, FOptions->EnableFMTBCD());
    Value->OnBeforeFetch = [this](bool& Cancel) { DoBeforeFetch(Cancel); };
    Value->OnAfterFetch = [this] { DoAfterFetch(); };
    Value->AfterExecFetch = [this](bool Result) { DoAfterExecuteFetch(Result); };
    Value->AfterFetchAll = [this](bool Result) { DoAfterWorkerFetch(Result); };
    Value->OnDataChanged = [this] { DoDataChanged(); };
    Value->OnFieldsChanged = [this] { DADataSetService()->ClearFieldDescRefs(); };
    Value->SetComponent(this);
    FCommand->SetICommand(FICommand);
    FICommand->SetProp(prAutoCommit, FAutoCommit);
    FICommand->SetAfterExecute([this](bool Result) { DoAfterExecute(Result); });
}

void TCustomDADataSet::DriverProp(Integer Prop, const Variant& Value) {
    if (FIRecordSet) FIRecordSet->SetProp(Prop, Value);
}

void TCustomDADataSet::CommandProp(Integer Prop, const Variant& Value) {
    if (FICommand) FICommand->SetProp(Prop, Value);
}

void TCustomDADataSet::SendSQLToDriver() {
    if (!FSQLSentForOpen) FCommand->SendSQL();
}

// --- monitor --------------------------------------------------------------------------------------

bool TCustomDADataSet::CanTrace() {
    if (FLockDebug) return false;
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) return false;
    return TCustomDASQLMonitor::HasMonitor(TREZevivoUtils::SQLMonitorClass(connection)) || FDebug;
}

void TCustomDADataSet::TraceSQL(TDATraceKind Kind, bool BeforeEvent, Integer& MessageID, const String& Caption) {
    if (!CanTrace()) return;
    const TClass monitor = TREZevivoUtils::SQLMonitorClass(UsedConnection());
    // The final text is made only for a monitor output that shows it.
    const TCustomDASQLMonitor::TSQLTextSource sql = [this] { return FinalSQL(); };
    switch (Kind) {
        case tkPrepare: TCustomDASQLMonitor::SQLPrepare(monitor, this, sql, Params(), MessageID, BeforeEvent); break;
        case tkUnprepare:
            TCustomDASQLMonitor::SQLUnprepare(monitor, this, sql, Params(), MessageID, BeforeEvent);
            break;
        default:
            TCustomDASQLMonitor::SQLExecute(monitor, this, sql, Params(), Caption, MessageID, BeforeEvent);
    }
}

// --- prepare ----------------------------------------------------------------------------------------

void TCustomDADataSet::Prepare() {
    if (Prepared() || Active()) return;
    BeginConnection(true);
    bool prepared = false;
    ThenClosing(
        [&] {
            TakeMasterParams();
            SendSQLToDriver();
            Integer messageID = 0;
            TraceSQL(tkPrepare, true, messageID);
            CallStartWaitHook();
            FCommand->WriteParams(DADataSetService()->NeedParamValuesOnPrepare());
            TMemDataSet::Prepare();
            prepared = Prepared();
            if (prepared) FCommand->ApplyDescribedParams();
            TraceSQL(tkPrepare, false, messageID);
        },
        [&] {
            if (!prepared) EndConnection();
        });
}

void TCustomDADataSet::UnPrepare() {
    const bool wasPrepared = Prepared();
    Integer messageID = 0;
    if (wasPrepared) TraceSQL(tkUnprepare, true, messageID);
    ThenClosing([this] { TMemDataSet::UnPrepare(); },
                [&] {
                    if (wasPrepared) EndConnection();
                });
    if (wasPrepared) TraceSQL(tkUnprepare, false, messageID);
    if (FIRecordSet) FIRecordSet->TablesInfo()->Clear();
    DADataSetService()->ClearFieldDescRefs();
    if (TDADataSetUpdater* updater = Updater()) updater->UnprepareUpdateObjects();
}

// --- open ---------------------------------------------------------------------------------------------

void TCustomDADataSet::SetActive(bool Value) {
    if (Value && (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading))) {
        TCustomDAConnection* connection = UsedConnection();
        const bool apply = ComponentState().Contains(csDesigning) || !connection ||
                           connection->Options()->KeepDesignConnected();
        if (!apply) return;
    }
    TMemDataSet::SetActive(Value);
}

void TCustomDADataSet::Loaded() {
    FStreamedOpen = true;
    {
        auto clear = Finally([this] { FStreamedOpen = false; });
        TMemDataSet::Loaded();
    }
    FDesignCreate = false;
}

void TCustomDADataSet::DefineProperties(TFiler* Filer) {
    TMemDataSet::DefineProperties(Filer);
    auto* ancestor = dynamic_cast<TCustomDADataSet*>(Filer->Ancestor());
    DefineParamDataProperty(Filer, Params(), ancestor ? ancestor->Params() : nullptr);
    DefineMacroDataProperty(Filer, Macros(), ancestor ? ancestor->Macros() : nullptr);
    DefineCommandStoredProc(Filer, FCommand.get());
}

void TCustomDADataSet::OpenCursor(bool InfoQuery) { OpenCursorWithRetry(InfoQuery); }

void TCustomDADataSet::OpenCursorWithRetry(bool InfoQuery) {
    TCustomDAConnection* connection = UsedConnection();
    if (connection) connection->BeginFailoverOperation(clOpen, connection->CanFailover());
    auto popEntry = Finally([&] {
        if (connection) connection->EndFailoverOperation();
    });
    // The key may have changed on the server since the last open.
    FOldKeyFields.clear();
    BeginConnection(true);
    FFetchConnectionHeld = true;
    if (Active()) {
        ReleaseFetchConnection();
        return;
    }
    try {
        for (;;) {
            try {
                BeforeOpenCursor(InfoQuery);
                TakeMasterParams();
                FRecordCount = FOptions->QueryRecCount() && (!FFetchAll || FNonBlocking)
                                   ? DADataSetService()->GetRecCount()
                                   : 0;
                if (!FNonBlocking) {
                    CallStartWaitHook();
                } else if (!InfoQuery) {
                    CallChangeCursorHook(NonBlockingCursor);
                    DisableControlsForWorker();
                }
                SendSQLToDriver();
                // Nothing between here and the data's open changes the text or the macros.
                FSQLSentForOpen = true;
                auto sent = Finally([this] { FSQLSentForOpen = false; });
                FCommand->WriteParams(true);
                FCommand->CheckSQL(1);
                TMemDataSet::OpenCursor(InfoQuery);
                break;
            } catch (EFailOver&) {
                // The non-blocking cursor goes as the attempt fails.
                if (FNonBlocking) EndWorkerWait();
                if (!connection) throw;
                connection->RestoreTransactionsAfterReconnect();
            } catch (...) {
                if (FNonBlocking) EndWorkerWait();
                throw;
            }
        }
        FRowsAffected = -1;
        if (FICommand) {
            Variant hasRows;
            FICommand->GetProp(prHasRowsAffected, hasRows);
            if (hasRows.AsBoolean()) {
                Variant rows;
                FICommand->GetProp(prRowsProcessed, rows);
                FRowsAffected = rows.AsInteger();
            }
        }
        AfterOpenCursor(InfoQuery);
    } catch (...) {
        ReleaseFetchConnection(true);
        throw;
    }
    // Nothing left to fetch (an empty result, or only the field list): the connection is free.
    if (!FIRecordSet || FIRecordSet->CanDisconnect()) ReleaseFetchConnection();
}

void TCustomDADataSet::InternalOpen() {
    if (FOptions->AutoPrepare()) Prepare();
    SendSQLToDriver();
    Integer messageID = 0;
    TraceSQL(tkExecute, true, messageID);
    BeginConnection(true);
    try {
        TMemDataSet::InternalOpen();
        DADataSetService()->InitFieldsProperties();
    } catch (...) {
        try {
            EndConnection();
        } catch (...) {
            // A lost connection fails its release too; the open's own error is the one to tell.
        }
        throw;
    }
    EndConnectionTellingLoss();
    TraceSQL(tkExecute, false, messageID);
    TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    if (FOptions->LocalMasterDetail() && master && master->Active()) {
        SetMasterParams(Params());
        LocalFilterUpdated();
    }
}

void TCustomDADataSet::CloseCursor() {
    StopDetailTimer();
    const bool closing = std::exchange(FClosingCursor, true);
    // The closing steps run however the close ends, all of them; a lost connection the
    // release of the held connection meets is told after them, by a close that went through.
    // A lock, and a record still edited, end with the rows, before anything of the close may
    // replace the updater that holds them (see EndLocksWithRows).
    std::exception_ptr lostByLocks = EndLocksWithRows();
    const auto finish = [this, closing, &lostByLocks] {
        FClosingCursor = closing;
        std::exception_ptr lost = lostByLocks;
        for (const std::exception_ptr& released : {ReleaseLockConnection(), ReleaseRecordConnection()})
            if (!lost) lost = released;
        try {
            ReleaseFetchConnection();
        } catch (...) {
            if (!lost) lost = std::current_exception();
        }
        // A record still being entered is dropped with the rows.
        try {
            if (std::exception_ptr lostByRecord = ReleaseNewRecordConnection(); !lost) lost = lostByRecord;
        } catch (...) {
            if (!lost) lost = std::current_exception();
        }
        // A worker that never came to its end leaves the controls as the open found them.
        if (FControlsDisabledForWorker) EndWorkerWait();
        return lost;
    };
    ThenClosing(
        [this] {
            TMemDataSet::CloseCursor();
            FieldDefs()->SetUpdated(false);
            if (!Prepared()) {
                if (FIRecordSet) FIRecordSet->TablesInfo()->Clear();
                DADataSetService()->ClearFieldDescRefs();
            }
        },
        [&finish] {
            if (std::exception_ptr lost = finish()) std::rethrow_exception(lost);
        });
}

void TCustomDADataSet::DoBeforeFetch(bool& Cancel) {
    if (!FNonBlocking) CallStartWaitHook();
    if (FBeforeFetch) FBeforeFetch(this, Cancel);
    FFetchCanceled = Cancel;
}

void TCustomDADataSet::DoAfterFetch() {
    if (FAfterFetch && (!FFetchAll || (FICommand && FICommand->GetCursorState() == csFetched))) FAfterFetch(this);
    if (FIRecordSet && FIRecordSet->CanDisconnect()) ReleaseFetchConnection();
}

void TCustomDADataSet::DoAfterWorkerFetch(bool Result) {
    // A blocking fetch ends inside the open or the scroll that asked for it, which read the
    // window themselves.
    if (!FNonBlocking) return;
    CallStopWaitHook();
    if (Result) DoDataChanged();
}

void TCustomDADataSet::DisableControlsForWorker() {
    if (FControlsDisabledForWorker) return;
    DisableControls();
    FControlsDisabledForWorker = true;
}

void TCustomDADataSet::EndWorkerWait() {
    CallStopWaitHook();
    if (!std::exchange(FControlsDisabledForWorker, false)) return;
    EnableControls();
}

void TCustomDADataSet::DoAfterExecuteFetch(bool Result) {
    if (!FNonBlocking) return;
    if (Result) {
        FCommand->ReadOutParams();
        DoDataChanged();
    } else if (Active() && !FClosingCursor) {
        // What the worker failed to bring is not the query's result.
        Close();
    }
    // A fetch of all rows goes on on its worker, which ends the wait.
    if (FFetchAll && Result) {
        if (std::exchange(FControlsDisabledForWorker, false)) EnableControls();
    } else {
        EndWorkerWait();
    }
    if (!Result) ReleaseFetchConnection();
    if (FAfterExecute) FAfterExecute(this, Result);
}

void TCustomDADataSet::DoDataChanged() {
    if (!Active() || State() != dsBrowse || FRefetching) return;
    // An open that found no rows yet stands on no record: the first one that came is current.
    if (IsEmpty())
        First();
    else
        Resync(TResyncMode{});
}

bool TCustomDADataSet::ReadIsQuery() { return FIRecordSet && FIRecordSet->RowsReturn(); }

bool TCustomDADataSet::Fetched() {
    if (!FICommand) return false;
    const TCursorState state = FICommand->GetCursorState();
    return state == csFetched || (Active() && state == csInactive);
}

bool TCustomDADataSet::Executing() {
    if (!FICommand) return false;
    Variant value;
    FICommand->GetProp(prExecuting, value);
    return value.AsBoolean();
}

bool TCustomDADataSet::Fetching() {
    if (!FICommand) return false;
    const TCursorState state = FICommand->GetCursorState();
    return state == csFetching || state == csFetchingAll;
}

bool TCustomDADataSet::FetchingAll() { return FICommand && FICommand->GetCursorState() == csFetchingAll; }

Integer TCustomDADataSet::RecordCount() {
    if (Active() && FIRecordSet && !Fetched() && FOptions->QueryRecCount() && FRecordCount != 0) {
        Variant fetched;
        FIRecordSet->GetProp(prRowsFetched, fetched);
        return FRecordCount - fetched.AsInteger() + FIRecordSet->RecordCount();
    }
    return TMemDataSet::RecordCount();
}

void TCustomDADataSet::Resync(TResyncMode Mode) {
    if (Active()) TMemDataSet::Resync(Mode);
}

// --- execute ----------------------------------------------------------------------------------------

void TCustomDADataSet::Execute() {
    TCustomDAConnection* connection = UsedConnection();
    if (connection) connection->BeginFailoverOperation(clExecute, true);
    auto popEntry = Finally([&] {
        if (connection) connection->EndFailoverOperation();
    });
    if (Executing()) return;
    BeginConnection(true);
    FExecuteConnectionHeld = true;
    try {
        if (Active()) Close();
        for (;;) {
            try {
                ExecuteOnce();
                break;
            } catch (EFailOver& E) {
                if (FNonBlocking) CallStopWaitHook();
                if (!connection || E.ConnLostCause() != clExecute) throw;
                connection->RestoreTransactionsAfterReconnect();
            }
        }
    } catch (...) {
        ReleaseExecuteConnection(true);
        throw;
    }
    // A statement that ran without reaching the driver's completion still gives its use back.
    ReleaseExecuteConnection();
}

void TCustomDADataSet::ReleaseExecuteConnection(bool AfterError) {
    if (!FExecuteConnectionHeld) return;
    FExecuteConnectionHeld = false;
    EndConnectionTellingLoss(AfterError);
}

void TCustomDADataSet::ExecuteOnce() {
    DoBeforeExecute();
    if (!FNonBlocking) CallStartWaitHook();
    if (FOptions->AutoPrepare()) Prepare();
    if (IsQuery()) {
        Open();
        ReleaseExecuteConnection();
        return;
    }
    TakeMasterParams();
    if (FNonBlocking) CallChangeCursorHook(NonBlockingCursor);
    SendSQLToDriver();
    FCommand->WriteParams(true);
    FCommand->CheckSQL(1);
    Integer messageID = 0;
    TraceSQL(tkExecute, true, messageID);
    {
        const bool oldLockDebug = FLockDebug;
        FLockDebug = true;
        auto restore = Finally([&] { FLockDebug = oldLockDebug; });
        ExecuteIRecordSet();
        if (IsQuery()) {
            Open();
            ReleaseExecuteConnection();
        }
    }
    TraceSQL(tkExecute, false, messageID);
}

void TCustomDADataSet::ExecuteIRecordSet() {
    if (FIRecordSet) FIRecordSet->ExecCommand();
}

void TCustomDADataSet::DoBeforeExecute() {
    if (FBeforeExecute) FBeforeExecute(this);
}

void TCustomDADataSet::DoAfterExecute(bool Result) {
    const bool query = IsQuery();
    if (Result && FICommand) {
        FCommand->ReadOutParams();
        Variant rows;
        FICommand->GetProp(prRowsProcessed, rows);
        FRowsAffected = rows.AsInteger();
        if (!query && FICommand->GetConnection()) {
            Variant id;
            FICommand->GetConnection()->GetProp(prLastInsertId, id);
            FLastInsertId = id.AsInt64();
        }
    }
    if (FNonBlocking) CallStopWaitHook();
    TCustomDAConnection* connection = UsedConnection();
    if (!query && connection && TREZevivoUtils::IsMultipleTransactionsSupported(connection))
        if (TDATransaction* transaction = UsedTransaction())
            TREZevivoUtils::AutoCommitTransaction(transaction,
                                                  TREZevivoUtils::GetAutoCommit(connection) && FAutoCommit);
    if (!Result || !query) ReleaseExecuteConnection();
    if (FAfterExecute) FAfterExecute(this, Result);
}

void TCustomDADataSet::QuickOpen(TQuickOpenInfo& Info, bool Refresh) {
    Info.OldActive = Active();
    Info.OldDebug = FDebug;
    Info.OldFetchAll = FFetchAll;
    Info.OldFetchRows = FFetchRows;
    if (!Refresh && Active()) return;
    try {
        FDebug = false;
        SetFetchAll(false);
        Close();
        SetFetchRows(1);
        Execute();
    } catch (...) {
        Restore(Info, true);
    }
}

void TCustomDADataSet::Restore(const TQuickOpenInfo& Info, bool RestoreActive) {
    FDebug = Info.OldDebug;
    if (FFetchAll != Info.OldFetchAll) SetFetchAll(Info.OldFetchAll);
    if (!RestoreActive) return;
    if (FFetchRows != Info.OldFetchRows) {
        Close();
        SetFetchRows(Info.OldFetchRows);
    }
    SetActive(Info.OldActive);
}

void TCustomDADataSet::SetCursor(TCRCursor* Value) {
    if (Value == GetCursor()) return;
    Close();
    UnPrepare();
    FieldDefs()->SetUpdated(false);
    FreeIRecordSet();
    CheckIRecordSet();
    if (!FICommand) DatabaseError(u"Connection is not defined", this);
    FICommand->SetCursor(Value);
    FIRecordSet->SetCommandType(ctCursor);
}

// --- properties -------------------------------------------------------------------------------------

void TCustomDADataSet::SetParams(TDAParams* Value) { Params()->AssignValues(Value); }

void TCustomDADataSet::SetFetchRows(Integer Value) {
    if (Value == FFetchRows) return;
    CheckInactive();
    if (Value < 1 || Value > 10000) DatabaseError(u"FetchRows must be 1..10000", this);
    FFetchRows = Value;
    DriverProp(prFetchRows, Value);
}

void TCustomDADataSet::SetFetchAll(bool Value) {
    FFetchAll = Value;
    if (Value && FUniDirectional) {
        FUniDirectional = false;
        TDataSet::SetUniDirectional(false);
        DriverProp(prUniDirectional, false);
    }
    DriverProp(prFetchAll, Value);
    if (Value && Active() && FIRecordSet && !Fetched()) {
        FIRecordSet->FetchAll();
        Resync(TResyncMode{});
    }
}

void TCustomDADataSet::SetUniDirectional(bool Value) {
    if (Value == FUniDirectional) return;
    CheckInactive();
    FUniDirectional = Value;
    TDataSet::SetUniDirectional(Value);
    DriverProp(prUniDirectional, Value);
    if (Value) {
        FFetchAll = false;
        DriverProp(prFetchAll, false);
    }
}

void TCustomDADataSet::SetAutoCommit(bool Value) {
    FAutoCommit = Value;
    CommandProp(prAutoCommit, Value);
}

void TCustomDADataSet::SetReadOnly(bool Value) {
    DriverProp(prReadOnly, Value);
    FReadOnly = Value;
}

String TCustomDADataSet::BaseSQL() {
    if (!FBaseSQL.empty()) return FBaseSQL;
    String text = SQL()->Text();
    if (Macros()->Count() > 0) Macros()->Expand(text);
    return text;
}

String TCustomDADataSet::ReadFinalSQL() {
    String sql = FCommand->FinalSQL();
    if (!FFilterSQL.empty()) sql = BuildSQLWithWhere(sql, FFilterSQL);
    if (HasFieldListLink() && !FOptions->LocalMasterDetail()) {
        TSQLInfo* info = FICommand ? FICommand->SQLInfo() : &DefaultSQLInfo();
        const bool quote = FOptions->QuoteNames();
        String condition;
        Integer masterPos = 1;
        Integer detailPos = 1;
        // Lists of different lengths pair up to the shorter one.
        while (masterPos <= static_cast<Integer>(FMasterFields.size()) &&
               detailPos <= static_cast<Integer>(FDetailFields.size())) {
            const String master = Trim(ExtractFieldName(FMasterFields, masterPos));
            const String detail = Trim(ExtractFieldName(FDetailFields, detailPos));
            if (master.empty() || detail.empty()) continue;
            if (!condition.empty()) condition += u" and ";
            condition += info->NormalizeName(detail, quote) + u" = :" + info->NormalizeName(master, quote);
        }
        if (!condition.empty()) sql = BuildSQLWithWhere(sql, condition);
    }
    return sql;
}

void TCustomDADataSet::SetFilterSQL(const String& Value) {
    const String value = Trim(Value);
    if (value == FFilterSQL) return;
    const String old = FFilterSQL;
    const bool loading = ComponentState().Contains(csReading) || ComponentState().Contains(csLoading);
    const bool wasActive = Active();
    if (!loading) {
        Close();
        UnPrepare();
    }
    FFilterSQL = value;
    FCommand->ResetSQLState();
    FCommand->ScanParams();
    if (!wasActive) return;
    try {
        Open();
        if (Filtered() && !Filter().empty()) {
            LocalFilterUpdated();
            Resync(TResyncMode{});
            First();
        }
    } catch (...) {
        FFilterSQL = old;
        FCommand->ResetSQLState();
        FCommand->ScanParams();
        throw;
    }
}

String TCustomDADataSet::MacrosOwnerSQLText() { return SQL()->Text(); }

void TCustomDADataSet::MacrosChanged() {
    Close();
    UnPrepare();
}

void TCustomDADataSet::SQLChanged() {
    FBaseSQL.clear();
    Close();
    UnPrepare();
    FieldDefs()->SetUpdated(false);
    FOldTableName.clear();
    FOldKeyFields.clear();
}

// --- field descriptors ----------------------------------------------------------------------------

TFieldDesc* TCustomDADataSet::GetFieldDesc(const String& FieldName) {
    if (!FIRecordSet) throw Exception(Format(u"Field %s not found", {FieldName}));
    return FIRecordSet->FieldByName(FieldName);
}

Word TCustomDADataSet::GetDataType(const String& FieldName) { return GetFieldDesc(FieldName)->DataType(); }

TFieldDesc* TCustomDADataSet::GetFieldDesc(Integer FieldNo) {
    if (!FIRecordSet || FieldNo < 1 || FieldNo > FIRecordSet->Fields().Count()) return nullptr;
    return FIRecordSet->Fields().Items(FieldNo - 1);
}

TField* TCustomDADataSet::GetField(TFieldDesc* FieldDesc) {
    Assert(FieldDesc != nullptr, u"FieldDesc is nil");
    for (Integer i = 0; i < FieldCount(); ++i)
        if (Fields()->Fields(i)->FieldNo() == FieldDesc->FieldNo()) return Fields()->Fields(i);
    return nullptr;
}

namespace {

bool HasPrecision(Word DataType) {
    return DataType == dcInt32 || DataType == dcFloat || DataType == dcInt64 || DataType == dcBCD ||
           DataType == dcFMTBCD;
}

}  // namespace

Integer TCustomDADataSet::GetFieldPrecision(const String& FieldName) {
    TFieldDesc* desc = GetFieldDesc(FieldName);
    return HasPrecision(desc->DataType()) ? desc->Length() : 0;
}

Integer TCustomDADataSet::GetFieldScale(const String& FieldName) {
    TFieldDesc* desc = GetFieldDesc(FieldName);
    return HasPrecision(desc->DataType()) ? desc->Scale() : 0;
}

// --- reconnect decisions the connection asks of its datasets ----------------------------------------

bool DataSetsBlockReconnect(TCustomDAConnection* Connection, TConnLostCause ConnLostCause, TComponent* Component) {
    for (Integer i = 0; i < Connection->DataSetCount(); ++i) {
        auto* dataSet = dynamic_cast<TCustomDADataSet*>(Connection->DataSets(i));
        if (!dataSet) continue;
        if (ConnLostCause == clRefresh && dataSet == Component) continue;
        if (dataSet->Prepared()) return true;
        if (dataSet->Active() && !dataSet->FetchAll() && !dataSet->Fetched()) return true;
    }
    // A prepared statement would be lost with the old session as well.
    for (TCustomDASQL* command : Connection->Commands())
        if (command->Prepared() && !command->Executing()) return true;
    return false;
}

bool ComponentCountsConnects(TComponent* Component) {
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Component)) return !dataSet->IsQuery();
    return dynamic_cast<TCustomDASQL*>(Component) != nullptr;
}

// --- clause operations ----------------------------------------------------------------------------

void TCustomDADataSet::ReplaceSQL(const String& Text) {
    const String current = Trim(SQL()->Text());
    if (Text == current) return;
    const String base = FBaseSQL.empty() ? SQL()->Text() : FBaseSQL;
    SQL()->SetText(Text);
    FBaseSQL = base;
}

bool TCustomDADataSet::RowsComeFromFromAndWhere(const String& SQL) {
    return ::RowsComeFromFromAndWhere(SQL, TSQLParser::StaticClass());
}

void TCustomDADataSet::AddWhere(const String& Condition) {
    PrepareSQLEdit();
    ReplaceSQL(BuildSQLWithWhere(Trim(SQL()->Text()), Condition));
}

void TCustomDADataSet::DeleteWhere() {
    PrepareSQLEdit();
    ReplaceSQL(BuildSQLWithoutWhere(Trim(SQL()->Text())));
}

void TCustomDADataSet::SetOrderBy(const String& Fields) {
    PrepareSQLEdit();
    ReplaceSQL(BuildSQLWithOrderBy(Trim(SQL()->Text()), Fields));
}

String TCustomDADataSet::GetOrderBy() {
    PrepareSQLEdit();
    return ExtractOrderByClause(Trim(SQL()->Text()));
}

void TCustomDADataSet::RestoreSQL() {
    if (FBaseSQL.empty()) return;
    const String base = FBaseSQL;
    SQL()->SetText(base);
    FBaseSQL.clear();
}

bool TCustomDADataSet::GetDefaultOrderIndex(TOrderIndex& Index) {
    Index = TOrderIndex{};
    const String orderBy = GetOrderBy();
    if (orderBy.empty()) return false;
    if (FieldDefs()->Count() == 0 && UsedConnection()) FieldDefs()->Update();
    auto append = [](String& List, const String& Name) {
        if (!List.empty()) List += u';';
        List += Name;
    };
    std::size_t start = 0;
    while (start <= orderBy.size()) {
        std::size_t comma = orderBy.find(u',', start);
        if (comma == String::npos) comma = orderBy.size();
        String item = Trim(orderBy.substr(start, comma - start));
        start = comma + 1;
        bool descending = false;
        const std::size_t blank = item.find_last_of(u" \t\r\n");
        if (blank != String::npos) {
            const String word = item.substr(blank + 1);
            if (AnsiSameText(word, u"DESC") || AnsiSameText(word, u"ASC")) {
                descending = AnsiSameText(word, u"DESC");
                item = Trim(item.substr(0, blank));
            }
        }
        if (item.empty()) continue;
        String name;
        Integer number = 0;
        if (TryStrToInt(item, number)) {
            // A column number beyond the field definitions names no field.
            if (number >= 1 && number <= FieldDefs()->Count()) name = FieldDefs()->Items(number - 1)->Name();
        } else {
            for (Integer i = 0; i < FieldDefs()->Count(); ++i)
                if (AnsiSameText(FieldDefs()->Items(i)->Name(), item)) name = FieldDefs()->Items(i)->Name();
        }
        if (name.empty()) continue;
        append(Index.Fields, name);
        if (descending) append(Index.DescFields, name);
    }
    return true;
}

