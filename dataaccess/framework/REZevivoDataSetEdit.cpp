// Dataset component: the editing steps that drive the updater, record refresh and locks, the
// update statements and update object, and the provider's record updates.
#include "dataaccess/core/MemUtils.h"
#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoUpdateSQL.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "platform/rtl/Strings.h"

#include <exception>

// --- record buffers the updater reads ---------------------------------------------------------

TRecordBuffer TCustomDADataSet::OldValuesBuffer() {
    const bool modified = Modified();
    const TDataSetState old = SetTempState(dsOldValue);
    TRecordBuffer buf = GetActiveRecBuf();
    RestoreState(old);
    SetModified(modified);
    return buf;
}

TRecordBuffer TCustomDADataSet::NewValuesBuffer() {
    if (InCacheProcessing()) {
        const bool modified = Modified();
        const TDataSetState old = SetTempState(dsNewValue);
        TRecordBuffer buf = GetActiveRecBuf();
        RestoreState(old);
        SetModified(modified);
        return buf;
    }
    return ActiveBuffer();
}

void TCustomDADataSet::AssignFieldValueToParam(TField* Field, TDAParam* Param, bool Old) {
    TFieldDesc* desc = GetFieldDesc(Field);
    // A record that is only being browsed (a lock taken as its edit starts) has no old values
    // apart from its current ones.
    const bool browsing = State() == dsBrowse && !InCacheProcessing();
    TRecordBuffer buf = Old && !browsing ? OldValuesBuffer() : NewValuesBuffer();
    Variant value;
    if (desc && buf && FData) FData->GetFieldAsVariant(desc->FieldNo(), buf, value);
    Param->AssignFieldValue(Field, value);
}

// --- editing steps ---------------------------------------------------------------------------------

void TCustomDADataSet::InternalEdit() {
    TDADataSetUpdater* updater = Updater();
    // Held until the record leaves the edit, however often it is posted in vain meanwhile.
    const bool connect = !FRecordConnectionHeld && updater->NeedConnectionForEdit();
    if (connect) BeginConnection(true);
    try {
        updater->PerformLockOnEdit();
        TMemDataSet::InternalEdit();
    } catch (...) {
        if (connect) EndConnection();
        throw;
    }
    FRecordConnectionHeld = FRecordConnectionHeld || connect;
}

void TCustomDADataSet::InternalInsert() {
    TDADataSetUpdater* updater = Updater();
    const bool connect = !FRecordConnectionHeld && updater->NeedConnectionForInsert();
    if (connect) BeginConnection(true);
    try {
        updater->PrepareNewRecord();
        TMemDataSet::InternalInsert();
    } catch (...) {
        // The user must learn that no new record was started.
        if (connect) EndConnection();
        DropNewRecordConnection();
        throw;
    }
    FRecordConnectionHeld = FRecordConnectionHeld || connect;
}

void TCustomDADataSet::DropNewRecordConnection() {
    try {
        (void)ReleaseNewRecordConnection();
    } catch (...) {
        // The error that ended the record is the one told.
    }
}

void TCustomDADataSet::InternalDelete() {
    UpdateCursorPos();
    // A pessimistic delete's lock holds its connect as Lock's does, until the delete's
    // statement ends it: the lock and the statement run inside that one connect.
    const bool locking = FLockMode == lmPessimistic;
    const bool held = FLockConnectionHeld;
    if (locking) HoldConnectionForLock();
    try {
        Updater()->PerformLockOnDelete();
        TMemDataSet::InternalDelete();
    } catch (...) {
        // The delete's error is the one told; the lock the delete took ends with it (one Lock
        // took before stands until its UnLock).
        if (locking && !held) {
            Updater()->UnlockAfterFailure(CachedUpdates());
            (void)ReleaseLockConnection();
        }
        throw;
    }
    // The record's delete ended its lock, and one Lock took.
    TellLoss(LossToTellNow(ReleaseLockConnection()));
}

namespace {

// What giving back a connection at the end of a record raised, or the loss its logoff met: the
// record is done by then (stored or cancelled), so the error is told once the step ends, or it
// would leave the record still being edited and the user's repeat would store it again.
template <typename F>
std::exception_ptr AnswerOfRecordRelease(F&& Release) {
    try {
        return Release();
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace

void TCustomDADataSet::InternalCancel() {
    TDADataSetUpdater* updater = Updater();
    // The record's own cancel runs however the unlock ended, and may itself meet the server (a
    // file field cached at fetch reads its old file again): its error is told after an unlock
    // that went through, and the record stays edited with its connection, as after a failed
    // unlock.
    (void)updater->TakeLossEndingLock();
    ThenClosing(
        [this, updater] {
            updater->PerformUnLockOnCancel();
            // A lock Lock took ends with the edit too; a pessimistic edit's unlock ended it.
            if (FLockConnectionHeld && FLockMode != lmPessimistic) updater->UnlockRecord();
        },
        [this] { TMemDataSet::InternalCancel(); });
    // The unlock lets its errors go; a lost connection among them is told once the record is
    // cancelled, as one its logoff meets: the session is gone.
    std::exception_ptr told = updater->TakeLossEndingLock();
    for (const std::exception_ptr& released : {ReleaseRecordConnection(), ReleaseLockConnection()})
        if (!told) told = released;
    const std::exception_ptr toldByRecord = AnswerOfRecordRelease([this] { return ReleaseNewRecordConnection(); });
    TellLoss(LossToTellNow(told ? told : toldByRecord));
}

void TCustomDADataSet::InternalPost() {
    // A post that fails leaves the record in the edit, still holding its connects (and, under
    // a lock, the lock): its cancel or a post that goes through gives them back, once.
    TMemDataSet::InternalPost();
    DropDetailOfOtherMaster();
    // A post that went through ended the record's lock, and one Lock took (committed with it).
    std::exception_ptr told;
    for (const std::exception_ptr& released : {ReleaseRecordConnection(), ReleaseLockConnection()})
        if (!told) told = released;
    // Only a record that was stored is done with the connection: one that failed is still
    // being entered.
    const std::exception_ptr toldByRecord = AnswerOfRecordRelease([this] { return ReleaseNewRecordConnection(); });
    TellLoss(LossToTellNow(told ? told : toldByRecord));
}

std::exception_ptr TCustomDADataSet::LossToTellNow(std::exception_ptr Lost) {
    if (!Lost || !FEndingRecord) return Lost;
    if (!FLostEndingRecord) FLostEndingRecord = std::move(Lost);
    return nullptr;
}

void TCustomDADataSet::EndRecordTellingLoss(const std::function<void()>& Step) {
    // A post told of a loss from inside would stop after its record was stored, leave it
    // entered, and store it again when repeated. One run inside another (a handler of the
    // first posting again, the post an apply begins with) leaves the telling to the first.
    if (FEndingRecord) {
        Step();
        return;
    }
    FEndingRecord = true;
    FLostEndingRecord = nullptr;
    try {
        Step();
    } catch (...) {
        FEndingRecord = false;
        // The error that stopped the step is the one told.
        FLostEndingRecord = nullptr;
        throw;
    }
    FEndingRecord = false;
    TellLoss(std::exchange(FLostEndingRecord, nullptr));
}

void TCustomDADataSet::Post() {
    EndRecordTellingLoss([this] { TMemDataSet::Post(); });
}

void TCustomDADataSet::Cancel() {
    EndRecordTellingLoss([this] { TMemDataSet::Cancel(); });
}

void TCustomDADataSet::Delete() {
    EndRecordTellingLoss([this] { TMemDataSet::Delete(); });
}

namespace {

bool IsWideText(const Variant& Value) { return Value.VType() == varOleStr || Value.VType() == varUString; }
bool IsAnsiText(const Variant& Value) { return Value.VType() == varString; }

bool LinkValuesEqual(const Variant& Detail, const Variant& Master, bool CaseSensitive) {
    if (CaseSensitive || !(IsWideText(Detail) || IsAnsiText(Detail)) || !(IsWideText(Master) || IsAnsiText(Master)))
        return VariantsEqual(Detail, Master);
    if (IsWideText(Detail) || IsWideText(Master)) return CompareWideText(Detail.AsString(), Master.AsString()) == 0;
    return AnsiCompareText(Detail.AsString(), Master.AsString()) == 0;
}

}  // namespace

void TCustomDADataSet::DropDetailOfOtherMaster() {
    if (!HasFieldListLink() || FOptions->LocalMasterDetail()) return;
    TDataSet* master = MasterSource()->DataSet();
    if (!master || !master->Active() || !FIRecordSet) return;
    bool differs = false;
    Integer masterPos = 1;
    Integer detailPos = 1;
    while (!differs && masterPos <= static_cast<Integer>(FMasterFields.size()) &&
           detailPos <= static_cast<Integer>(FDetailFields.size())) {
        TField* masterField = master->FindField(Trim(ExtractFieldName(FMasterFields, masterPos)));
        TField* detailField = FindField(Trim(ExtractFieldName(FDetailFields, detailPos)));
        if (!masterField || !detailField) continue;
        differs = !LinkValuesEqual(detailField->Value(), masterField->Value(), FIRecordSet->IsCaseSensitive());
    }
    if (!differs) return;
    if (CachedUpdates()) DatabaseError(u"Can not use Master/Detail with CachedUpdates", this);
    FIRecordSet->RemoveRecord();
}

bool TCustomDADataSet::GetCanModify() { return Active() && DADataSetService()->IsWritable(); }

void TCustomDADataSet::DoAfterOpen() {
    TMemDataSet::DoAfterOpen();
    FOldTableName = ProviderGetTableName();
}

// --- refresh and locks ------------------------------------------------------------------------------

void TCustomDADataSet::RefreshRecord() {
    CheckActive();
    switch (State()) {
        case dsEdit: Cancel(); break;
        case dsInsert: Cancel(); return;
        case dsSetKey: Post(); break;
        default: break;
    }
    if (IsEmpty()) return;
    UpdateCursorPos();
    Updater()->ExecuteRefreshRecord();
    if (FRowsAffected == 0) {
        if (FOptions->RemoveOnRefresh()) {
            UpdateCursorPos();
            FIRecordSet->RemoveRecord();
        }
        Resync(TResyncMode{});
    } else if (FRowsAffected > 0) {
        Resync(TResyncMode{});
    }
}

void TCustomDADataSet::Lock() {
    CheckActive();
    // A dataset without records locks nothing and needs no connection.
    if (Eof() && IsEmpty()) {
        Updater()->LockRecord();
        return;
    }
    const bool held = FLockConnectionHeld;
    HoldConnectionForLock();
    try {
        Updater()->LockRecord();
    } catch (...) {
        // A lock refused holds nothing; one taken before it still holds its connect.
        if (!held) (void)ReleaseLockConnection();
        throw;
    }
}

void TCustomDADataSet::UnLock() {
    CheckActive();
    TDADataSetUpdater* updater = Updater();
    (void)updater->TakeLossEndingLock();
    updater->UnlockRecord();
    // The unlock lets its errors go: a lost connection among them ended the lock with the
    // session, and is told once the connect is given back.
    const std::exception_ptr lost = updater->TakeLossEndingLock();
    const std::exception_ptr released = ReleaseLockConnection();
    TellLoss(lost ? lost : released);
}

void TCustomDADataSet::RefreshChangedRecords(bool CheckDeleted) {
    CheckActive();
    Updater()->PerformRefreshQuick(CheckDeleted);
}

bool TCustomDADataSet::ProviderUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta) {
    if (OnUpdateRecord()) {
        TUpdateAction action = uaFail;
        OnUpdateRecord()(Delta, UpdateKind, action);
        return action == uaApplied;
    }
    return Updater()->PerformPSUpdateRecord(UpdateKind, Delta);
}

// --- update statements and object ------------------------------------------------------------------

void TCustomDADataSet::CheckUpdateLists() {
    for (TStatementType type : {stInsert, stUpdate, stDelete, stLock, stRefresh})
        if (!FUpdateSQL[type]) FUpdateSQL[type] = std::make_unique<TStringList>();
}

TStrings* TCustomDADataSet::UpdateSQL(TStatementType StatementType) const {
    return FUpdateSQL[StatementType].get();
}

void TCustomDADataSet::SetUpdateSQL(TStatementType StatementType, TStrings* Value) {
    TStringList* list = FUpdateSQL[StatementType].get();
    if (!list) return;
    list->BeginUpdate();
    ThenClosing([&] { list->Assign(Value); }, [list] { list->EndUpdate(); });
}

void TCustomDADataSet::SetUpdateObject(TCustomDAUpdateSQL* Value) {
    if (Value == FUpdateObject) return;
    if (FUpdateObject) {
        FUpdateObject->RemoveFreeNotification(this);
        if (FUpdateObject->DataSet() == this) FUpdateObject->SetDataSet(nullptr);
    }
    if (Value) {
        // An update object serves one dataset at a time.
        if (TCustomDADataSet* other = Value->DataSet(); other && other != this) other->SetUpdateObject(nullptr);
        Value->SetDataSet(this);
        Value->FreeNotification(this);
    }
    FUpdateObject = Value;
}

void TCustomDADataSet::SetUpdatingTable(const String& Value) {
    if (Value == FUpdatingTable) return;
    FUpdatingTable = Value;
    if (Active()) DADataSetService()->RefreshFieldsInfo();
}

// --- provider tables and keys ---------------------------------------------------------------------

String TCustomDADataSet::ProviderGetTableName() {
    TSQLInfo* info = FICommand ? FICommand->SQLInfo() : nullptr;
    auto normalize = [&](const String& Name) { return info ? info->NormalizeName(Name, false, false) : Name; };
    if (Active()) {
        if (TCRTableInfo* table = DADataSetService()->GetUpdatingTableInfo()) return table->TableName();
        return normalize(FUpdatingTable);
    }
    if (!FOldTableName.empty()) return FOldTableName;
    if (!FUpdatingTable.empty()) return normalize(FUpdatingTable);
    TCRTablesInfo tables;
    if (info) info->ParseTablesInfo(FinalSQL(), &tables);
    return tables.Count() > 0 ? tables.Items(0)->TableName() : String();
}

String TCustomDADataSet::ProviderGetKeyFields() {
    String keys = TMemDataSet::ProviderGetKeyFields();
    if (keys.empty()) keys = FOldKeyFields;
    if (keys.empty()) keys = FKeyFields;
    if (keys.empty() && FIRecordSet && FIRecordSet->Fields().Count() > 0) {
        // Read where the service caches them, without a copy: nothing below can clear it.
        const std::vector<TCRFieldDesc*>& descs = DADataSetService()->CachedKeyFieldDescs();
        // Joined at every open: the room for the names at once, not grown name by name.
        std::size_t length = descs.size();
        for (TCRFieldDesc* desc : descs) length += desc->Name().size();
        keys.reserve(length);
        for (TCRFieldDesc* desc : descs) {
            if (!keys.empty()) keys += u';';
            keys += desc->Name();
        }
    }
    FOldKeyFields = keys;
    return keys;
}

// --- object fields, assignment, scrolling ------------------------------------------------------

TSharedObject* TCustomDADataSet::GetFieldObject(const String& FieldName) {
    TFieldDesc* desc = GetFieldDesc(FieldName);
    if (!FIRecordSet->IsComplexFieldType(desc->DataType())) DatabaseError(u"Field is not BLOB", this);
    TRecordBuffer buf = GetActiveRecBuf();
    if (!buf) return nullptr;
    return FIRecordSet->GetObject(desc->FieldNo(), buf);
}

TStream* TCustomDADataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    TCustomDAConnection* connection = UsedConnection();
    const bool textField = Field && (Field->DataType() == ftMemo || Field->DataType() == ftOraClob ||
                                     Field->DataType() == ftWideMemo);
    if (Mode != bmWrite && textField && connection && connection->ConvertEOL()) {
        if (TBlob* blob = GetBlob(Field)) {
            // Restoring line ends is no change of the user's: no rollback copy for it.
            const bool rollback = blob->RollbackEnabled();
            blob->SetRollbackEnabled(false);
            auto restore = Finally([&] { blob->SetRollbackEnabled(rollback); });
            blob->AddCR();
        }
    }
    return TMemDataSet::CreateBlobStream(Field, Mode);
}

void TCustomDADataSet::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TCustomDADataSet*>(Source);
    if (!source) {
        TMemDataSet::Assign(Source);
        return;
    }
    SetConnection(source->Connection());
    SetTransaction(source->Transaction());
    SetUpdateTransaction(source->UpdateTransaction());
    SetMasterSource(source->MasterSource());
    SetMasterFields(source->MasterFields());
    SetDetailFields(source->DetailFields());
    SetParamCheck(source->ParamCheck());
    SQL()->SetText(source->SQL()->Text());
    for (TStatementType type : {stInsert, stUpdate, stDelete, stLock, stRefresh})
        if (source->UpdateSQL(type)) SetUpdateSQL(type, source->UpdateSQL(type));
    SetFilterSQL(source->FilterSQL());
    Macros()->Assign(source->Macros());
    Params()->Assign(source->Params());
    SetDebug(source->Debug());
    SetFetchRows(source->FetchRows());
    SetUniDirectional(source->UniDirectional());
    SetAutoCommit(source->AutoCommit());
    SetRefreshOptions(source->RefreshOptions());
    SetUpdatingTable(source->UpdatingTable());
    SetKeyFields(source->KeyFields());
    SetLockMode(source->LockMode());
    SetDMLRefresh(source->DMLRefresh());
    Options()->Assign(source->Options());
}

void TCustomDADataSet::DoAfterScroll() {
    if (FFetchCanceled.exchange(false)) Resync(TResyncMode{});
    TMemDataSet::DoAfterScroll();
}

void TCustomDADataSet::SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value) {
    auto* large = dynamic_cast<TLargeintField*>(Field);
    if (!large) {
        TMemDataSet::SetStateFieldValue(State, Field, Value);
        return;
    }
    if (Field->FieldKind() != fkData) return;
    const TDataSetState saved = SetTempState(State);
    auto restore = Finally([&] { RestoreState(saved); });
    if (VarIsNull(Value))
        Field->Clear();
    else
        large->SetAsLargeInt(Value.AsInt64());
}
