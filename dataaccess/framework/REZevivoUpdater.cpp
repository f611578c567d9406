// Dataset updater: choosing, binding and running the update statements, reading back what the
// server returned, and batches of cached updates.
#include "dataaccess/framework/REZevivoUpdater.h"

#include "dataaccess/core/MemUtils.h"
#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoSQLGenerator.h"
#include "dataaccess/framework/REZevivoService.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUpdateSQL.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/SqlTimeStamp.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <exception>
#include <typeinfo>

// Stores a dataset's changes on the server and brings the server's values back into the record.
// The append, update and delete paths, the last two with row locking, go through PerformSQL:
// SetupUpdateStatement chooses the text, BindParams fills the parameters, ExecuteUpdateCommand
// runs it, and fetched rows or returned parameters are copied into the record buffer. While cached
// updates are applied in batches, PerformSQL only collects statements until FlushBatch sends them
// as one block. Fetched objects are shared with the record by reference, so replaced ones wait in
// FDisplaced until the operation succeeds or is undone.
bool RefreshSQLWhereUsesBaseSQL = false;
bool NoLockForCachedUpdates = false;

namespace {

constexpr const Char* UpdaterCRLF = u"\r\n";

// The table is indexed by the enum's numeric value, so its order must follow TStatementType from
// stQuery to stBatchUpdate; a new kind needs its name at the same position.
const Char* StatementTypeName(TStatementType Type) {
    static const Char* const Names[] = {u"Query",  u"Insert", u"Update",       u"Delete",
                                        u"Lock",   u"Refresh", u"Custom",      u"RefreshQuick",
                                        u"RefreshCheckDeleted", u"BatchUpdate"};
    return Names[Type];
}

bool IsRefreshType(TStatementTypes Types) {
    return Types.Contains(stRefresh) || Types.Contains(stRefreshQuick) || Types.Contains(stRefreshCheckDeleted);
}

bool IsDMLType(TStatementTypes Types) {
    return Types.Contains(stInsert) || Types.Contains(stUpdate) || Types.Contains(stDelete) ||
           Types.Contains(stBatchUpdate);
}

// Whether a field name starts with "OLD_" (any case).
bool HasOldPrefix(const String& Name) { return Name.size() > 4 && AnsiSameText(Name.substr(0, 4), u"OLD_"); }

// Values a record holds as shared objects other than blobs and string-heap buffers: variant
// holders and the server layer's values (objects, cursors, time stamps, numbers...).
bool IsSharedValueType(TCRRecordSet* RecordSet, Word Type) {
    if (Type == dcVariant) return true;
    if (Type == dcAnsiStringRef || Type == dcVarBytesRef || Type == dcWideStringRef) return false;
    return RecordSet->IsComplexFieldType(Type) && !RecordSet->IsBlobFieldType(Type);
}

// Whether the record's slot can take Object by reference: it holds an object of the same class.
bool CanTakeObject(TCRRecordSet* Target, void* Buf, TFieldDesc* Desc, TSharedObject* Object) {
    if (!Object) return false;
    TSharedObject* own = Target->GetSharedObject(Desc->FieldNo(), Buf);
    // typeid on the dereferenced objects compares their run-time classes, so a slot holding a base
    // or sibling class is refused and the value travels as a variant instead.
    return own && typeid(*own) == typeid(*Object);
}

}  // namespace

TDADataSetUpdater::TDADataSetUpdater(TDataSetService* AOwner)
    : TDataSetUpdater(AOwner),
      FDataSet(static_cast<TCustomDADataSet*>(AOwner->DataSet())),
      FDataSetService(static_cast<TDADataSetService*>(AOwner)) {
    FBatchSQLs.reserve(100);
}

TDADataSetUpdater::~TDADataSetUpdater() {
    // Locks still standing are the dataset's no more: the next end of a lock before them may
    // roll back past them (nothing here may wait on the server).
    for (TSavepointLockPtr* lock : {&FRecordSavepointLock, &FCachedSavepointLock})
        if (*lock) (*lock)->Released = true;
    for (const TSavepointLockPtr& kept : FKeptSavepointLocks) kept->Released = true;
    ReleasePendingObjects();
    // The batch's parameters were made by an update command freed below.
    FBatchParams.reset();
    // The slots whose owner flag is set were created by PrepareUpdateCommand. A component linked
    // through the update object belongs to the user and is held in FUpdateQuery alone, so it is
    // not freed here.
    for (std::size_t i = 0; i < 10; ++i)
        if (FOwnsComponent[i]) delete FUpdateComponents[i];
}

TCustomDADataSet* TDADataSetUpdater::DADataSet() const { return FDataSet; }

// Reduces a set to one kind. Lock together with refresh counts as a lock, a set with one member
// gives that member, and an empty set or another mix, such as {stInsert, stRefresh}, gives
// stCustom. The result is also the index into FUpdateComponents, so it decides which command is
// used.
TStatementType TDADataSetUpdater::StatementTypeOf(TStatementTypes StatementTypes) {
    if (StatementTypes.Contains(stLock) && StatementTypes.Contains(stRefresh)) return stLock;
    Integer count = 0;
    TStatementType found = stCustom;
    for (Integer t = stQuery; t <= stBatchUpdate; ++t)
        if (StatementTypes.Contains(static_cast<TStatementType>(t))) {
            ++count;
            found = static_cast<TStatementType>(t);
        }
    return count == 1 ? found : stCustom;
}

// While the cache is being applied, the record worked on is the applier's new-values buffer and
// not the row the user stands on, so results must be written there. CopyRecord and ReadBackParams
// test the result for null before they write.
void* TDADataSetUpdater::RecordBuffer() {
    return FDataSet->InCacheProcessing() ? FDataSet->NewValuesBuffer() : FDataSet->ActiveBuffer();
}

TDAParams* TDADataSetUpdater::ParamsOf(TComponent* Component) {
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Component)) return dataSet->Params();
    if (auto* command = dynamic_cast<TCustomDASQL*>(Component)) return command->Params();
    return nullptr;
}

String TDADataSetUpdater::SQLTextOf(TComponent* Component) {
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Component)) return dataSet->SQL()->Text();
    if (auto* command = dynamic_cast<TCustomDASQL*>(Component)) return command->SQL()->Text();
    return String();
}

// The caller owns the returned collection. When no command can be found behind the component, a
// plain TDAParams is made instead.
TDAParams* TDADataSetUpdater::NewParamsLike(TComponent* Component) {
    TCustomDASQL* command = dynamic_cast<TCustomDASQL*>(Component);
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Component)) command = dataSet->Command();
    return command ? command->CreateParamsObject() : new TDAParams(nullptr);
}

TDAParams* TDADataSetUpdater::UpdateParams() const { return ParamsOf(FUpdateQuery); }

// Only the updater's own commands are unprepared; components the user linked are left in the state
// the user gave them.
void TDADataSetUpdater::UnprepareUpdateObjects() {
    for (std::size_t i = 0; i < 10; ++i)
        if (FOwnsComponent[i])
            if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(FUpdateComponents[i])) dataSet->UnPrepare();
}

// --- questions -------------------------------------------------------------------------------------

bool TDADataSetUpdater::NeedReturnValues() { return FDataSet->Options()->ReturnParams() || FDataSet->DMLRefresh(); }

// A second round trip is needed when the change statement does not return values itself, or when
// FullRefresh asks for it even though DMLRefresh has brought some back.
bool TDADataSetUpdater::NeedsSeparateRefresh() {
    return !FDataSet->DMLRefresh() || FDataSet->Options()->FullRefresh();
}

bool TDADataSetUpdater::InsideRecordLock() {
    // Lock's, a pessimistic delete's, or the one a pessimistic edit took as it began.
    if (FDataSet->FLockConnectionHeld) return true;
    // FRecordConnectionHeld alone is not enough: it counts as a record lock only for an edit under
    // pessimistic locking without cached updates.
    return FDataSet->LockMode() == lmPessimistic && !FDataSet->CachedUpdates() && FDataSet->State() == dsEdit &&
           FDataSet->FRecordConnectionHeld;
}

bool TDADataSetUpdater::RecordLockEndedByAnotherStep() {
    // The server's commit or rollback ends every lock of the session: a record that was read
    // under a lock another step ended is locked again, with the check that it is still as read,
    // before its change is stored.
    return !FDataSet->CachedUpdates() && InsideRecordLock() && FRecordSavepointLock && FRecordSavepointLock->Ended;
}

void TDADataSetUpdater::RelockAsRead(bool CachedLock) {
    // Whatever the dataset's check mode: a row another user changed since it was read is not
    // overwritten with what the user changed from the old values.
    const bool oldCheck = std::exchange(FCheckOnLock, true);
    auto restore = Finally([&] { FCheckOnLock = oldCheck; });
    LockForChange(CachedLock);
}

bool TDADataSetUpdater::NeedConnectionForState() {
    switch (FDataSet->State()) {
        case dsInsert: return NeedConnectionForInsert();
        case dsEdit: return NeedConnectionForEdit();
        default: return false;
    }
}

// Batching needs all three: cached updates being applied, a batch size of at least 2 and no update
// object. SetupUpdateStatement, BindParams and PerformSQL each ask this again for the same
// statement, so the answer must not change between them.
bool TDADataSetUpdater::IsBatchUpdate() {
    return FDataSet->InCacheProcessing() && FDataSet->Options()->UpdateBatchSize() > 1 && !FDataSet->UpdateObject();
}

bool TDADataSetUpdater::CanFlushBatch() {
    // With a batch size of 3 the answer turns true once the third statement is collected.
    // SetupUpdateStatement raises the count only for statements that have text, so a record that
    // needs no SQL does not fill the batch.
    return IsBatchUpdate() && FBatchStatements > 0 && FBatchStatements >= FDataSet->Options()->UpdateBatchSize();
}

void TDADataSetUpdater::FlushBatch() {
    // The clearing also happens when the block fails, so its statements are not sent again
    // together with the next ones. With nothing collected, no statement is run.
    auto clear = Finally([this] { ClearBatch(); });
    if (FBatchStatements > 0) PerformSQL(String(), TStatementTypes{stBatchUpdate});
}

// Text, parameters and count belong together and are reset together: the count numbers the P_n_
// prefixes, and new parameters are placed after those FBatchParams already holds. The parameter
// collection itself is kept for the next batch.
void TDADataSetUpdater::ClearBatch() {
    FBatchSQLs.clear();
    if (FBatchParams) FBatchParams->Clear();
    FBatchStatements = 0;
}

bool TDADataSetUpdater::ValuesEqual(const Variant& A, const Variant& B) {
    if (VariantsEqual(A, B)) return true;
    // Servers keep times to different precisions: about a millisecond apart is the same time.
    constexpr double sameTime = 1.1576048564e-08;
    // These values count days: one millisecond is 1 / 86400000, about 1.1574e-8, which lies just
    // under the limit, while 2 ms, about 2.3148e-8, lies over it. Both sides must be of the same
    // kind; a date against a time stamp is not compared this way.
    if (A.VType() == varDate && B.VType() == varDate) return std::fabs(A.AsDouble() - B.AsDouble()) < sameTime;
    if (VarIsSQLTimeStamp(A) && VarIsSQLTimeStamp(B))
        return std::fabs(SQLTimeStampToDateTime(VarToSQLTimeStamp(A)) - SQLTimeStampToDateTime(VarToSQLTimeStamp(B))) <
               sameTime;
    return false;
}

// --- the statement ---------------------------------------------------------------------------------

String TDADataSetUpdater::LockClauseWithoutRefreshSQL() {
    // Gives the clause only when the lock SQL starts with FOR, such as FOR UPDATE, and the user
    // has no refresh SQL. With a refresh SQL the result is empty and GetUserUpdateSQL joins the
    // two instead. A complete SELECT also gives an empty result, since it can run as it stands.
    // SetupUpdateStatement appends a non-empty result to a generated refresh.
    TStrings* lock = FDataSet->UpdateSQL(stLock);
    const String clause = lock ? Trim(lock->Text()) : String();
    if (clause.size() < 3 || !AnsiSameText(clause.substr(0, 3), u"FOR")) return String();
    return Trim(GetUserUpdateSQL(stRefresh)).empty() ? clause : String();
}

String TDADataSetUpdater::GetUserUpdateSQL(TStatementType StatementType) {
    TStrings* list = FDataSet->UpdateSQL(StatementType);
    if (!list) return String();
    String text = list->Text();
    // Only refresh and lock texts may be fragments that need completing; the texts of other kinds
    // go back untouched, without trimming.
    if (StatementType != stRefresh && StatementType != stLock) return text;
    text = Trim(text);
    // A refresh text such as WHERE ID = :ID is only a condition, so ID = :ID is put into the
    // dataset's own select. That select is FinalSQL unless RefreshSQLWhereUsesBaseSQL switches it
    // to BaseSQL.
    if (StatementType == stRefresh && text.size() >= 5 && AnsiSameText(text.substr(0, 5), u"WHERE")) {
        const String condition = Trim(text.substr(5));
        return FDataSet->BuildSQLWithWhere(RefreshSQLWhereUsesBaseSQL ? FDataSet->BaseSQL() : FDataSet->FinalSQL(),
                                           condition);
    }
    // The refresh text is resolved by this same method, so a WHERE fragment is completed before
    // the clause follows it: WHERE ID = :ID with FOR UPDATE becomes the whole select, a carriage
    // return and FOR UPDATE.
    if (StatementType == stLock && text.size() >= 3 && AnsiSameText(text.substr(0, 3), u"FOR"))
        return GetUserUpdateSQL(stRefresh) + u"\r" + text;
    return text;
}

void TDADataSetUpdater::PrepareUpdateCommand(TStatementType StatementType) {
    TComponent*& slot = FUpdateComponents[StatementType];
    // One command is made per statement type on first use and kept, so running an update does not
    // replace the text of the insert command. It is created from the dataset's run-time class, so
    // a descendant dataset gets commands of its own class.
    if (!slot) {
        TCustomDAConnection* connection = FDataSet->UsedConnection();
        Assert(connection != nullptr, u"FUpdateQuery needs a connection");
        slot = FDataSet->ClassType()->Create<TCustomDADataSet>(nullptr);
        FOwnsComponent[StatementType] = true;
    }
    FUpdateQuery = slot;
    auto* command = dynamic_cast<TCustomDADataSet*>(slot);
    Assert(command != nullptr, [&] { return u"FUpdateQuery is " + slot->ClassName(); });
    command->SetConnection(FDataSet->UsedConnection());
    command->SetLockDebug(true);
    // A run that failed may leave the command open, because PerformSQL closes it only at its
    // normal end. It is closed here before its transaction and options are set again.
    command->Close();
    // A fixed transaction wins over any choice, so a change runs in the transaction that holds its
    // lock. Without one, refresh and custom statements read in the update transaction while it is
    // active, where its uncommitted changes are visible, and otherwise in the dataset's own
    // transaction. The other kinds use the update transaction.
    TDATransaction* transaction = FFixedTransaction;
    if (!transaction) {
        if (StatementType == stCustom || StatementType == stRefresh)
            transaction = FDataSet->UpdateTransaction() && FDataSet->UpdateTransaction()->Active()
                              ? FDataSet->UsedUpdateTransaction()
                              : FDataSet->UsedTransaction();
        else
            transaction = FDataSet->UsedUpdateTransaction();
    }
    command->SetTransaction(transaction);
    command->CheckIRecordSet();
    if (command->IRecordSet()) command->IRecordSet()->SetComponent(this);
    // The block's text is not searched for parameters: PerformSQL assigns those that were
    // collected statement by statement in FBatchParams.
    if (StatementType == stBatchUpdate) {
        command->SetParamCheck(false);
        command->Params()->Clear();
    }
    command->SetReadOnly(true);
    TDADataSetOptions* options = command->Options();
    options->SetNumberRange(false);
    options->SetTrimFixedChar(FDataSet->Options()->TrimFixedChar());
    options->SetTrimVarChar(FDataSet->Options()->TrimVarChar());
    options->SetFullRefresh(FDataSet->Options()->FullRefresh());
    options->SetCompressBlobMode(FDataSet->Options()->CompressBlobMode());
    options->SetFlatBuffers(true);
    if (StatementType == stRefresh || StatementType == stRefreshQuick || StatementType == stRefreshCheckDeleted)
        options->SetLongStrings(FDataSet->Options()->LongStrings());
    // Every row of a refresh or lock counts for the strict check.
    command->SetFetchAll(true);
    InitUpdateCommand(StatementType);
}

void TDADataSetUpdater::SetupUpdateStatement(const String& SQL, TStatementTypes StatementTypes, bool AllowGenerate,
                                             TDAParamsInfo*& ParamsInfo) {
    ParamsInfo = nullptr;
    FStatementGenerated = false;
    const TStatementType type = StatementTypeOf(StatementTypes);
    TCustomDAUpdateSQL* updateObject = FDataSet->UpdateObject();
    TComponent* userComponent = updateObject ? updateObject->UpdateObject(type) : nullptr;
    // A component linked for this kind is run as it is and the SQL argument is not used.
    // ParamsInfo stays null and FStatementGenerated stays false, so BindParams matches its
    // parameters by name. None of the settings made by PrepareUpdateCommand are applied to it.
    if (userComponent) {
        auto* userDataSet = dynamic_cast<TCustomDADataSet*>(userComponent);
        if (!(userDataSet && userDataSet->ProvidesStatementWithoutSQL()) && Trim(SQLTextOf(userComponent)).empty())
            DatabaseError(u"SQL property of InsertObject, ModifyObject, DeleteObject or RefreshObject cannot be empty",
                          FDataSet);
        FUpdateQuery = userComponent;
        return;
    }
    PrepareUpdateCommand(type);
    Assert(FUpdateQuery != nullptr, [&] { return u"FUpdateQuery = nil. StatementTypes = " + IntToStr(static_cast<Integer>(StatementTypes.Bits())); });
    auto* command = static_cast<TCustomDADataSet*>(FUpdateQuery);
    // Only changes may commit by themselves. A lock or refresh runs without auto-commit, since a
    // commit would end the transaction that holds the lock.
    command->SetAutoCommit(IsDMLType(StatementTypes) && FDataSet->AutoCommit());

    // The text is sought in a fixed order: the caller's SQL, the collected block for a batch run,
    // the update object's list, the user's statement from the dataset, and last a generated one. A
    // later source is asked only while the text is still blank. fromUser records that it came from
    // the update object or the dataset, which decides about automatic preparing at the end.
    String text = SQL;
    bool fromUser = false;
    if (text.empty() && type == stBatchUpdate) text = PrepareBatchSQL(FBatchSQLs);
    if (text.empty() && updateObject && updateObject->SQLText(type)) {
        text = updateObject->SQLText(type)->Text();
        fromUser = !Trim(text).empty();
    }
    // A lock SQL of the user's that is only a FOR clause follows the REFRESH SQL; without one of
    // the user's it follows the generated refresh statement, which names the row by its key.
    String lockClause;
    if (Trim(text).empty() && type == stLock) lockClause = LockClauseWithoutRefreshSQL();
    if (Trim(text).empty() && type != stBatchUpdate && lockClause.empty()) {
        text = GetUserUpdateSQL(type);
        if (!Trim(text).empty()) {
            fromUser = true;
            // Macros are expanded in the local text, so the user's stored statement keeps them and
            // is expanded afresh next time.
            if (FDataSet->MacroCount() > 0) FDataSet->Macros()->Expand(text);
        }
    }
    const bool batching = IsBatchUpdate();
    // A bare lock clause leads to generation even when the caller does not allow it: FOR UPDATE
    // cannot run alone, so a refresh select is generated and the clause is added after it.
    if (Trim(text).empty() && (AllowGenerate || !lockClause.empty()) && type != stBatchUpdate) {
        const TStatementType generated = lockClause.empty() ? type : stRefresh;
        const bool modifiedOnly =
            !FDataSet->ComponentState().Contains(csDesigning) && !FDataSet->Options()->UpdateAllFields();
        // In a batch the generator is given the statement's position, 0 for the first one, and -1
        // when the statement runs alone.
        const Integer index = batching ? FBatchStatements : -1;
        // For quick refreshes with a filter or a master link on the server, the generator is not
        // handed the command's parameters. No field map comes back then, and BindParams goes by
        // name, where the dataset's own parameters can be found as well.
        const bool ownParams = (generated == stRefreshQuick || generated == stRefreshCheckDeleted) &&
                               (!FDataSet->FilterSQL().empty() ||
                                (FDataSet->MasterSource() && !FDataSet->Options()->LocalMasterDetail()));
        TDASQLGenerator* generator = FDataSetService->SQLGenerator();
        text = generator->GenerateSQL(generated, modifiedOnly, ownParams ? nullptr : command->Params(), index);
        if (!lockClause.empty()) text += u"\r" + lockClause;
        FStatementGenerated = !ownParams;
        const bool lockMacros = generated == stInsert || generated == stUpdate || generated == stDelete;
        bool lockParams = FStatementGenerated && generated != stRefreshQuick && generated != stRefreshCheckDeleted;
        if (generated == stRefresh && (FDataSet->ParamCount() > 0 || FDataSet->Options()->FullRefresh()))
            lockParams = false;
        TREZevivoUtils::SetSQLText(command, text, lockMacros, lockParams);
        // The field map is handed out only when the text was set with lockParams, because only
        // then does parameter i still belong to entry i. Otherwise the statement is no longer
        // treated as generated and its parameters are matched by name.
        if (lockParams) ParamsInfo = generator->ParamsInfo();
        else FStatementGenerated = false;
    }
    if (batching && type != stBatchUpdate && type != stLock && type != stRefresh) {
        // Parameter names must be unique within the block. A user's statement with the parameter
        // ID is parsed with the prefix P_0_ as the first statement and P_1_ as the second;
        // BindParams cuts the prefix off again to find the field.
        if (!FStatementGenerated && !Trim(text).empty()) {
            String renamed;
            command->Command()->ParseSQLParams(text, command->Params(), renamed,
                                              u"P_" + IntToStr(FBatchStatements) + u"_");
            text = renamed;
        }
        if (!Trim(text).empty()) {
            if (!FBatchSQLs.empty()) FBatchSQLs += UpdaterCRLF;
            FBatchSQLs += text + u";";
            // Raised only after the old count has served as the generator's index and in the
            // prefix, so both start from 0. BindParams still has to add this statement's
            // parameters.
            ++FBatchStatements;
        }
    }
    // An unchanged text is not set again, so the parameters already made for it stay in place.
    if (!FStatementGenerated && text != command->SQL()->Text()) {
        if (type == stBatchUpdate) {
            TREZevivoUtils::SetSQLText(command, text, true, true);
        } else {
            command->Params()->Clear();
            command->SQL()->SetText(text);
        }
    }
    // Automatic preparing is switched on for the user's statements, whose text tends to stay the
    // same from record to record, and off for generated ones, which can change with the modified
    // fields. In a batch or in disconnected mode the option is left as it is.
    if (FDataSet->Options()->PrepareUpdateSQL() && !batching && !FDataSet->UsedConnection()->Options()->DisconnectedMode())
        command->Options()->SetAutoPrepare(fromUser);
}

TField* TDADataSetUpdater::FindFieldForParam(String& ParamName, bool& Old, Integer& FieldNo) {
    Old = false;
    FieldNo = -1;
    // A real field named OLD_PRICE wins over the prefix, and the parameter then means that field's
    // current value. Without such a field it means the old value of PRICE. The bare name OLD_ is
    // not treated as a prefix, since nothing would remain.
    if (HasOldPrefix(ParamName) && !FDataSet->FindField(ParamName)) {
        Old = true;
        ParamName = ParamName.substr(4);
    }
    // Digits name a field by its position, counted from 1: the parameter 2 is Fields(1), and OLD_2
    // is the old value of the same field. A name such as 2ND is no number and goes on to the
    // search by name.
    if (!ParamName.empty() && ParamName[0] >= u'0' && ParamName[0] <= u'9') {
        Integer number = 0;
        if (TryStrToInt(ParamName, number)) {
            // A number beyond the record's fields names no field.
            if (number < 1 || number > FDataSet->FieldCount()) return nullptr;
            FieldNo = number;
            return FDataSet->Fields()->Fields(number - 1);
        }
    }
    return FDataSet->FindField(ParamName);
}

void TDADataSetUpdater::BindParams(TStatementTypes StatementTypes, TDAParamsInfo* ParamsInfo) {
    TDAParams* params = UpdateParams();
    if (!params) return;
    const TStatementType type = StatementTypeOf(StatementTypes);
    const bool batching = IsBatchUpdate() && type != stBatchUpdate && type != stLock && type != stRefresh;
    Integer first = 0;
    TDAParams* target = params;
    if (batching) {
        // The block's parameters are of the update command's own class, so that a driver's
        // kinds (national text, value objects) reach the block as they reach one statement.
        if (!FBatchParams) FBatchParams.reset(NewParamsLike(FUpdateQuery));
        // The new parameters are placed behind those already collected. If the first statement
        // left 3, first is 3 here, and the block's parameter 3 takes entry 0 of this statement's
        // ParamsInfo.
        first = FBatchParams->Count();
        for (Integer i = 0; i < params->Count(); ++i) {
            TDAParam* source = params->Items(i);
            TDAParam* copy = FBatchParams->CreateParam(source->DataType(), source->Name(), source->ParamType());
            (void)copy;
        }
        target = FBatchParams.get();
    }
    const bool quick = type == stRefreshQuick || type == stRefreshCheckDeleted;
    const bool refreshWithOwnParams = type == stRefresh && FDataSet->ParamCount() > 0;
    for (Integer i = first; i < target->Count(); ++i) {
        TDAParam* param = target->Items(i);
        const Integer infoIndex = i - first;
        TField* field = nullptr;
        bool old = false;
        Integer fieldNo = -1;
        // The generator's map is used by position only where it fits the parameter list. Quick
        // kinds, and a refresh of a dataset with parameters of its own, can carry parameters that
        // name no field, so they are resolved by name below.
        if (ParamsInfo && !quick && !refreshWithOwnParams && infoIndex < ParamsInfo->Count()) {
            field = ParamsInfo->Items(infoIndex)->Field;
            old = ParamsInfo->Items(infoIndex)->Old;
        } else {
            String name = FDataSet->Command()->ICommand()
                              ? FDataSet->Command()->ICommand()->SQLInfo()->UnQuote(param->Name())
                              : param->Name();
            // Takes the batch prefix off: P_1_ID becomes ID, and P_0_OLD_ID becomes OLD_ID, which
            // still asks for the old value. A name without a second underscore, such as P_ID,
            // stays whole.
            if (name.size() > 2 && AnsiSameText(name.substr(0, 2), u"P_")) {
                const auto underscore = name.find(u'_', 2);
                if (underscore != String::npos) name = name.substr(underscore + 1);
            }
            // When a detail dataset is linked to its master by parameters alone, a refresh must
            // send the dataset's own parameter of that name and not a field that happens to be
            // called the same.
            const bool skipOwn = IsRefreshType(StatementTypes) && FDataSet->ParamCount() > 0 && FDataSet->MasterSource() &&
                                 FDataSet->MasterFields().empty() && FDataSet->DetailFields().empty() &&
                                 FDataSet->FindParam(name);
            if (!skipOwn) field = FindFieldForParam(name, old, fieldNo);
            if (!field) {
                TDAParam* own = IsRefreshType(StatementTypes) ? FDataSet->FindParam(name) : nullptr;
                if (own) {
                    param->Assign(own);
                    param->SetName(target->Items(i)->Name());
                } else if (!FDataSet->BeforeUpdateExecute()) {
                    // A parameter that matches nothing is an error unless a BeforeUpdateExecute
                    // handler exists, because the handler receives the parameters before the run
                    // and can still supply the value.
                    DatabaseError(Format(u"Not found field corresponding parameter %s", {param->Name()}), FDataSet);
                }
            }
        }
        if (field) {
            // A record being inserted has no old values, so an OLD_ parameter takes the current
            // value there. During a deferred post the old values are used as asked.
            const bool inserting = FDataSet->State() == dsInsert && !FDataSet->InDeferredPost();
            if (UseOutParams() && (param->ParamType() == ptOutput || param->ParamType() == ptResult)) {
                // A parameter that only returns something needs the field's type, so that the
                // value can be received, but no value of its own.
                param->SetDataType(field->DataType());
                param->Clear();
            } else {
                FDataSet->AssignFieldValueToParam(field, param, old && !inserting);
            }
        }
        if (quick) FDataSet->SetMasterParams(params);
    }
    // Drivers without output parameters get all of this statement's parameters as input. Those
    // below first belong to earlier statements of the batch and were set when these were bound.
    if (!UseOutParams())
        for (Integer i = first; i < target->Count(); ++i) target->Items(i)->SetParamType(ptInput);
}

void TDADataSetUpdater::ExecuteUpdateCommand(TStatementTypes StatementTypes) {
    TCustomDAConnection* connection = FDataSet->UsedConnection();
    const bool trace = !FDataSet->LockDebug() && connection &&
                       (TCustomDASQLMonitor::HasMonitor(TREZevivoUtils::SQLMonitorClass(connection)) || FDataSet->Debug());
    String caption;
    for (Integer t = stQuery; t <= stBatchUpdate; ++t)
        if (StatementTypes.Contains(static_cast<TStatementType>(t))) {
            if (!caption.empty()) caption += u',';
            caption += StatementTypeName(static_cast<TStatementType>(t));
        }
    // Handed to the monitor call before the run and to the one after it, which ties the two
    // together. If the run throws, the second call is not made.
    Integer messageID = 0;
    const TClass monitor = connection ? TREZevivoUtils::SQLMonitorClass(connection) : TCustomDASQLMonitor::StaticClass();
    if (trace)
        TCustomDASQLMonitor::SQLExecute(monitor, FDataSet, SQLTextOf(FUpdateQuery), UpdateParams(), caption, messageID,
                                        true);
    TREZevivoUtils::Execute(FUpdateQuery);
    if (trace)
        TCustomDASQLMonitor::SQLExecute(monitor, FDataSet, SQLTextOf(FUpdateQuery), UpdateParams(), caption, messageID,
                                        false);
}

// Returns false only when no statement text was found, which callers take as nothing sent; a
// statement that was just added to a batch gives true, and failures come as exceptions. The
// connection is held from choosing the statement until its results are read. If a step throws, the
// outermost shared-values scope takes back objects already put into the record.
bool TDADataSetUpdater::PerformSQL(const String& SQL, TStatementTypes StatementTypes) {
    TSharedValuesScope shared(this);
    return WithConnectionUse(FDataSet, [&] {
        TDAParamsInfo* paramsInfo = nullptr;
        SetupUpdateStatement(SQL, StatementTypes, true, paramsInfo);
        if (Trim(SQLTextOf(FUpdateQuery)).empty()) return false;
        const TStatementType type = StatementTypeOf(StatementTypes);
        if (type == stBatchUpdate) {
            TDAParams* params = UpdateParams();
            // The block's parameters replace the command's own as a whole. They were bound when
            // their statements were collected, so BindParams is not called again here.
            params->Clear();
            if (FBatchParams) params->Assign(FBatchParams.get());
        } else {
            BindParams(StatementTypes, paramsInfo);
        }
        const bool batching = IsBatchUpdate() && type != stBatchUpdate && type != stLock && type != stRefresh;
        // Text and parameters are collected by now and run later as one stBatchUpdate statement.
        // For the single record there is therefore no event, no row count and no returned value.
        if (batching) return true;

        auto* command = dynamic_cast<TCustomDADataSet*>(FUpdateQuery);
        // Called after binding, so the handler sees the values about to be sent and can change
        // them.
        if (FDataSet->BeforeUpdateExecute()) FDataSet->BeforeUpdateExecute()(FDataSet, StatementTypes, UpdateParams());
        const bool strict = FDataSet->Options()->StrictUpdate();
        // A statement that would commit itself cannot be taken back once its count turns out wrong:
        // it runs inside a transaction of its own that commits only after the check. One of a
        // session without auto-commit commits nothing: its work waits for the session's commit.
        TDATransaction* ownTransaction = nullptr;
        TCustomDAConnection* session = FDataSet->UsedConnection();
        if (command && strict && type != stBatchUpdate && IsDMLType(StatementTypes) && command->AutoCommit() &&
            session && session->AutoCommit() && !InsideRecordLock()) {
            TDATransaction* transaction = command->UsedTransaction();
            // Only a transaction that is not yet active can become this statement's own.
            // Committing or rolling back one that is already running would also decide about work
            // done in it before.
            if (transaction && !transaction->Active()) ownTransaction = transaction;
        }
        {
            const bool oldParamCheck = command ? command->ParamCheck() : true;
            const bool oldAutoCommit = command ? command->AutoCommit() : false;
            if (command && FDataSet->BeforeUpdateExecute()) {
                command->Command()->SetParamCheckQuietly(false);
                for (Integer i = 0; i < UpdateParams()->Count(); ++i)
                    if (UpdateParams()->Items(i)->DataType() == ftUnknown)
                        DatabaseError(Format(u"Unknown data type of parameter %s", {UpdateParams()->Items(i)->Name()}),
                                      FDataSet);
            }
            // The command is kept for later statements of its type, so both settings go back to
            // what they were, whether the run succeeds or fails.
            auto restore = Finally([&] {
                if (command) {
                    command->Command()->SetParamCheckQuietly(oldParamCheck);
                    command->SetAutoCommit(oldAutoCommit);
                }
            });
            if (ownTransaction) {
                // Auto-commit has to be off before the transaction starts, otherwise the statement
                // would commit itself and a wrong row count could no longer be rolled back.
                command->SetAutoCommit(false);
                ownTransaction->StartTransaction();
            }
            try {
                ExecuteUpdateCommand(StatementTypes);
                // Rows are counted here only for single changes without a result set. Fetched
                // refresh and lock rows are counted in ReadFetchedRow, and a batch holds several
                // statements with no single expected number. Under strict updating 0 rows fail and
                // 2 rows fail; exactly 1 passes.
                if (command && type != stBatchUpdate && !IsRefreshType(StatementTypes) && !StatementTypes.Contains(stLock) &&
                    !(command->Active())) {
                    const Integer rows = command->RowsAffected();
                    if (strict && (rows == 0 || rows > 1))
                        DatabaseError(Format(u"Update failed. Found %d records", {rows}), FDataSet);
                }
                if (ownTransaction) ownTransaction->Commit();
            } catch (...) {
                // The commit above may itself have failed and ended the transaction, so it is
                // rolled back only while it is still active.
                if (ownTransaction && ownTransaction->Active()) {
                    try {
                        ownTransaction->Rollback();
                    } catch (...) {
                        // The statement's own failure is the one reported.
                    }
                }
                throw;
            }
        }
        if (command) {
            // This compares the whole set: only stRefreshCheckDeleted on its own leads to the
            // removal of local records. Together with another kind the rows are merged by key
            // instead.
            if (StatementTypes == TStatementTypes{stRefreshCheckDeleted}) {
                CheckDeletedRecords(command);
            } else if (StatementTypes.Contains(stRefreshQuick) || StatementTypes.Contains(stRefreshCheckDeleted)) {
                MergeQuickRefresh(command);
            } else if ((StatementTypes.Contains(stLock) || StatementTypes.Contains(stRefresh)) && command->Active()) {
                ReadFetchedRow(command, StatementTypes);
            } else if (type != stBatchUpdate) {
                if (NeedReturnValues() || StatementTypes.Contains(stRefresh)) {
                    // A driver whose statements return the changed row (RETURNING as a result set)
                    // reads it from the first row instead of the parameters.
                    if (!ReturnValuesAsResultSet())
                        ReadBackParams(UpdateParams(), paramsInfo);
                    else if (command->Active() && !command->Eof())
                        CopyRecord(command->IRecordSet(), command->ActiveBuffer(), StatementTypes);
                }
            }
        }
        TCustomDAConnection* connection = FDataSet->UsedConnection();
        if (StatementTypes.Contains(stLock) && FFixedTransaction && connection &&
            TREZevivoUtils::IsMultipleTransactionsSupported(connection) && command && !command->Active())
            TREZevivoUtils::ForgetUncommittedStatement(FFixedTransaction);
        if (FDataSet->AfterUpdateExecute()) FDataSet->AfterUpdateExecute()(FDataSet, StatementTypes, UpdateParams());
        // Closed last, because the returned rows and parameters above are read from this command.
        // Objects shared into the record have references of their own and outlive it.
        if (command) command->Close();
        return true;
    });
}

// --- results ---------------------------------------------------------------------------------------

void TDADataSetUpdater::ReadFetchedRow(TCustomDADataSet* Command, TStatementTypes StatementTypes) {
    // Going to the last record makes sure that every row has been fetched before they are counted;
    // a row that was not yet fetched would be missed by the strict check.
    Command->Last();
    const Integer rows = Command->RecordCount();
    FDataSet->FRowsAffected = rows;
    if (FDataSet->Options()->StrictUpdate() && rows != 1)
        DatabaseError(Format(u"Refresh failed. Found %d records", {rows}), FDataSet);
    if (rows < 1) return;
    Command->First();
    // Decides whether the row's values are needed. A refresh, alone or combined with a lock, is
    // passed on. A lock alone is passed on only when CopyRecord has to compare it with the old
    // values, that is with FCheckOnLock set and roBeforeEdit not set; otherwise having found the
    // row is enough.
    const bool copy = StatementTypes.Contains(stRefresh) && !StatementTypes.Contains(stLock)
                          ? true
                          : FCheckOnLock && !FDataSet->RefreshOptions().Contains(roBeforeEdit)
                                ? true
                                : StatementTypes.Contains(stRefresh);
    if (!copy) return;
    CopyRecord(Command->IRecordSet(), Command->ActiveBuffer(), StatementTypes);
}

// Works in two passes: the loop compares or collects the fetched values, and only after it is the
// buffer written, so an error while reading a column leaves the record as it was. With checkLock
// nothing is written at all, since the fetched row serves only for the comparison.
void TDADataSetUpdater::CopyRecord(TCRRecordSet* Source, void* SourceBuf, TStatementTypes StatementTypes) {
    TCRRecordSet* target = FDataSet->IRecordSet();
    void* buf = RecordBuffer();
    if (!target || !buf) return;
    const bool isLock = StatementTypes.Contains(stLock);
    const bool checkLock = isLock && FCheckOnLock && !FDataSet->RefreshOptions().Contains(roBeforeEdit);
    const bool refreshType = IsRefreshType(StatementTypes);
    // A refreshed record that goes back into the record set takes the fetched large values
    // themselves. Written into the record's own blob instead, a value would be kept as a
    // pending change of that blob, and the next edit given up would bring back the value from
    // before the refresh.
    const bool storeBack =
        refreshType && !FDataSet->InCacheProcessing() && !FRefreshInUpdate && FDataSet->State() == dsBrowse;
    TDASQLGenerator* generator = FDataSetService->SQLGenerator();
    struct TPending {
        TFieldDesc* Desc;
        Variant Value;
    };
    std::vector<TPending> values;
    struct TSharedBlob {
        TFieldDesc* Desc;
        TBlob* Blob;
        bool Null;
    };
    std::vector<TSharedBlob> blobs;
    std::vector<TSharedBlob> contents;
    struct TSharedValue {
        TFieldDesc* Desc;
        TSharedObject* Object;
        bool Null;
    };
    std::vector<TSharedValue> objects;
    const bool shareValues = CanShareValues(storeBack);
    for (Integer i = 0; i < Source->Fields().Count(); ++i) {
        TFieldDesc* sourceDesc = Source->Fields().Items(i);
        if (sourceDesc->HasParent() || sourceDesc->FieldDescKind() != fdkData) continue;
        TFieldDesc* desc = nullptr;
        // The generator turns its own column aliases into a field index. A name it does not
        // recognise, or an index outside the record, falls back to the search by name, and a
        // column found neither way is ignored.
        const Integer index = generator->FieldIndexFromAlias(sourceDesc->Name());
        if (index >= 0 && index < target->Fields().Count())
            desc = target->Fields().Items(index);
        else
            desc = target->FindField(sourceDesc->Name());
        if (!desc) continue;
        const Word type = desc->DataType();
        const bool complex = target->IsBlobFieldType(type) || type == dcObject || type == dcArray || type == dcTable ||
                             type == dcReference || type == dcCursor;
        // Large and nested values take part only in a refresh without a lock. A lock check
        // therefore does not notice changes in them, and a row returned by a change statement does
        // not bring them back.
        if (complex && (!refreshType || isLock)) continue;
        // The record set tells its large-value kinds (a server's LOBs among them), which a
        // variant cannot carry back into the record. A record being edited or inserted keeps
        // its own blob, which the stored record may share, and takes the content: its previous
        // value stays kept for a cancel.
        if (refreshType && !isLock && target->IsBlobFieldType(type) && sourceDesc->DataType() == type) {
            auto* blob = static_cast<TBlob*>(Source->GetObject(sourceDesc->FieldNo(), SourceBuf));
            // The applier's copy of a cached record takes it by reference too: written into the
            // stored record's blob, a refresh of an apply that then fails would stay.
            (storeBack || FDataSet->InCacheProcessing() ? blobs : contents)
                .push_back({desc, blob, Source->GetNull(sourceDesc->FieldNo(), SourceBuf)});
            continue;
        }
        // Variant holders and the server layer's values go in as the fetched objects, whether
        // or not the dataset shows them in a field. A value a variant could not carry whole
        // (a time stamp's fractions and zone, a number's digits) stays as fetched.
        if (shareValues && !checkLock && sourceDesc->DataType() == type && IsSharedValueType(Source, type)) {
            TSharedObject* object = Source->GetSharedObject(sourceDesc->FieldNo(), SourceBuf);
            if (CanTakeObject(target, buf, desc, object)) {
                objects.push_back({desc, object, Source->GetNull(sourceDesc->FieldNo(), SourceBuf)});
                continue;
            }
        }
        Variant value;
        Source->GetFieldAsVariant(sourceDesc->FieldNo(), SourceBuf, value);
        TField* field = FDataSet->GetField(desc);
        // A plain column for which the dataset has no field is skipped, so a lock check compares
        // only columns the dataset shows.
        if (!field && !complex) continue;
        if (checkLock) {
            const bool useOld = FDataSet->State() == dsEdit || FDataSet->State() == dsInsert ||
                                FDataSet->State() == dsSetKey || FDataSet->CachedUpdates();
            // The comparison must use what the user's change started from. In an edit the current
            // buffer already holds the user's new values: a price read as 10 and changed to 12 has
            // to be compared as 10 with the server's 10, or the check would fail on the user's own
            // change.
            void* compareBuf = useOld ? FDataSet->OldValuesBuffer() : buf;
            Variant current;
            if (compareBuf) target->GetFieldAsVariant(desc->FieldNo(), compareBuf, current);
            if (!ValuesEqual(value, current)) DatabaseError(u"Record was changed by another user", FDataSet);
            continue;
        }
        values.push_back({desc, value});
    }
    for (const TPending& pending : values) {
        if (VarIsNullOrEmpty(pending.Value))
            target->SetNull(pending.Desc->FieldNo(), buf, true);
        else
            target->PutFieldAsVariant(pending.Desc->FieldNo(), buf, pending.Value);
    }
    for (const TSharedBlob& shared : blobs) ShareBlob(target, buf, shared.Desc, shared.Blob, shared.Null, false);
    for (const TSharedValue& shared : objects)
        ShareObject(target, buf, shared.Desc, shared.Object, shared.Null, RecordOwnsValues());
    for (const TSharedBlob& fetched : contents) {
        auto* own = static_cast<TBlob*>(target->GetObject(fetched.Desc->FieldNo(), buf));
        // A null value needs no Assign, because setting a blob null clears it. For a value that is
        // not null, SetNull follows the assignment and marks it as present.
        if (!fetched.Null) own->Assign(fetched.Blob);
        target->SetNull(fetched.Desc->FieldNo(), buf, fetched.Null);
    }
    if (checkLock) return;
    // Calculated fields kept in the record follow the values just written.
    RecalcCachedPart(buf);
    if (storeBack) {
        // PutRecord writes to the record set's current position, so this is first moved to the
        // dataset's active record; otherwise the values could land in another record.
        FDataSet->UpdateCursorPos();
        target->PutRecord(buf);
        // The stored record holds the fetched objects now.
        ReleaseDisplaced();
    }
}

void TDADataSetUpdater::ShareBlob(TCRRecordSet* Target, void* Buf, TFieldDesc* Desc, TBlob* Blob, bool Null,
                                  bool Owned) {
    // The fetched blob takes the record's blob's place and a reference of its own.
    TSharedObject* old = Target->GetObject(Desc->FieldNo(), Buf);
    if (old == Blob) return;
    // Read before the slot changes, since RestoreDisplaced needs the former null state to undo the
    // exchange.
    const bool oldNull = Target->GetNull(Desc->FieldNo(), Buf);
    // The record's reference is taken while the fetching command still holds its own, so the blob
    // stays alive when that command is closed.
    Blob->AddRef();
    Target->SetObject(Desc->FieldNo(), Buf, Blob);
    Target->SetNull(Desc->FieldNo(), Buf, Null);
    // The fetched value is the record's value, with no change pending: an edit keeps its own
    // previous value to give it back.
    Blob->EnableRollback();
    Blob->Commit();
    // A browsing record's blob is the stored record's own (a browsing buffer holds no
    // references of its own): it goes once the record is stored.
    if (Owned)
        old->Release();
    else
        FDisplaced.push_back({Target, Buf, Desc->FieldNo(), old, oldNull, Blob});
}

// Sharing is allowed where the references are settled afterwards: the record is stored back, the
// applier stores its copy, or an edit or insert buffer owns its objects. In other states the
// values are copied.
bool TDADataSetUpdater::CanShareValues(bool StoreBack) {
    if (StoreBack || FDataSet->InCacheProcessing()) return true;
    return FDataSet->State() == dsEdit || FDataSet->State() == dsInsert;
}

// Tells whether a replaced object may be released at once. An edit or insert buffer holds
// references of its own, while the applier's copy and a browsing buffer point at objects of the
// stored record, which needs them until it is overwritten.
bool TDADataSetUpdater::RecordOwnsValues() {
    return !FDataSet->InCacheProcessing() && (FDataSet->State() == dsEdit || FDataSet->State() == dsInsert);
}

bool TDADataSetUpdater::ShareObject(TCRRecordSet* Target, void* Buf, TFieldDesc* Desc, TSharedObject* Object,
                                    bool Null, bool Owned) {
    // False means that nothing was changed, and the caller has to bring the value over as a
    // variant, as MergeQuickRefresh does.
    if (!CanTakeObject(Target, Buf, Desc, Object)) return false;
    const Word fieldNo = Desc->FieldNo();
    TSharedObject* old = Target->GetSharedObject(fieldNo, Buf);
    // The object is already in its place, so only the null flag can differ. Taking another
    // reference would leave one that nobody gives back.
    if (old == Object) {
        Target->SetNull(fieldNo, Buf, Null);
        return true;
    }
    const bool oldNull = Target->GetNull(fieldNo, Buf);
    Object->AddRef();
    Target->SetSharedObject(fieldNo, Buf, Object);
    Target->SetNull(fieldNo, Buf, Null);
    // Objects the stored record still points at stay until the record is stored.
    if (Owned)
        old->Release();
    else
        FDisplaced.push_back({Target, Buf, fieldNo, old, oldNull, Object});
    return true;
}

void TDADataSetUpdater::ReleaseDisplaced() {
    std::vector<TDisplacedObject> displaced;
    // The member list is emptied before anything is released, so a second call finds nothing and
    // cannot release the same object twice.
    displaced.swap(FDisplaced);
    // The applier stores its copy of the record after the updater returns.
    const bool storedLater = FDataSet->InCacheProcessing();
    for (const TDisplacedObject& d : displaced) {
        if (storedLater)
            FPendingRelease.push_back(d.Old);
        else
            d.Old->Release();
    }
}

void TDADataSetUpdater::RestoreDisplaced() {
    std::vector<TDisplacedObject> displaced;
    displaced.swap(FDisplaced);
    // Undone in reverse order. If a slot went from A to B and then to C, the last entry puts B
    // back and the first then puts A back. Walked forwards, the first entry would find C in the
    // slot, be skipped, and the slot would end with B.
    for (auto it = displaced.rbegin(); it != displaced.rend(); ++it) {
        // A slot that no longer holds the object put there by this exchange was changed since, so
        // this entry leaves it alone.
        if (it->Target->GetSharedObject(it->FieldNo, it->Buf) != it->New) continue;
        it->Target->SetSharedObject(it->FieldNo, it->Buf, it->Old);
        // Setting a blob null clears it: only a changed state is set.
        if (it->Target->GetNull(it->FieldNo, it->Buf) != it->OldNull)
            it->Target->SetNull(it->FieldNo, it->Buf, it->OldNull);
        // Gives back the reference that ShareBlob or ShareObject took for the slot.
        it->New->Release();
    }
}

// Runs once the records holding the new objects are stored: as the next outermost operation
// starts, when cached updates were applied or cancelled, and at the latest in the destructor.
void TDADataSetUpdater::ReleasePendingObjects() {
    std::vector<TSharedObject*> pending;
    pending.swap(FPendingRelease);
    for (TSharedObject* object : pending) object->Release();
}

// Scopes nest, as when PerformUpdate calls PerformSQL. Only the one that finds the depth at 0
// releases what is left from before; an inner one must not, because the outer operation may still
// be under way with the same record.
TDADataSetUpdater::TSharedValuesScope::TSharedValuesScope(TDADataSetUpdater* Updater)
    : FUpdater(Updater), FExceptions(std::uncaught_exceptions()) {
    // Records an earlier operation shared objects into are stored by now.
    if (FUpdater->FSharedValuesDepth++ == 0) FUpdater->ReleasePendingObjects();
}

TDADataSetUpdater::TSharedValuesScope::~TSharedValuesScope() {
    // An inner scope leaves FDisplaced as it is: the outer operation can still fail after its
    // statement succeeded, for example in the refresh that follows an update, and then has to undo
    // both.
    if (--FUpdater->FSharedValuesDepth > 0) return;
    // The number is compared with the one at entry because the operation may itself run while
    // another exception is unwinding. With 1 at entry and 1 now, this operation succeeded; with 2
    // now, it failed.
    if (std::uncaught_exceptions() > FExceptions)
        FUpdater->RestoreDisplaced();
    else
        FUpdater->ReleaseDisplaced();
}

void TDADataSetUpdater::ReadBackParams(TDAParams* Params, TDAParamsInfo* ParamsInfo) {
    if (!Params) return;
    TCRRecordSet* target = FDataSet->IRecordSet();
    void* buf = RecordBuffer();
    if (!target || !buf) return;
    const bool shareValues = CanShareValues(false);
    for (Integer i = 0; i < Params->Count(); ++i) {
        TDAParam* param = Params->Items(i);
        // With real output parameters, the pure inputs still hold what was sent and are passed
        // over. A driver without them had its parameters all marked as input, so there each one is
        // read.
        if (UseOutParams() && param->ParamType() != ptOutput && param->ParamType() != ptInputOutput &&
            param->ParamType() != ptResult)
            continue;
        TField* field = nullptr;
        bool old = false;
        if (ParamsInfo && i < ParamsInfo->Count()) {
            field = ParamsInfo->Items(i)->Field;
            old = ParamsInfo->Items(i)->Old;
        } else {
            // A copy of the name, because FindFieldForParam cuts the OLD_ prefix off the string it
            // is given.
            String name = param->Name();
            Integer fieldNo = -1;
            field = FindFieldForParam(name, old, fieldNo);
        }
        // An OLD_ parameter carries the value from before the change; written back, it would undo
        // the new value in the record.
        if (!field || old) continue;
        TFieldDesc* desc = FDataSet->GetFieldDesc(field);
        if (!desc) continue;
        // A value object of the record's own kind goes in as it came back.
        const Word type = desc->DataType();
        if (shareValues && type != dcVariant && IsSharedValueType(target, type) && param->IsObjectDataType() &&
            CanTakeObject(target, buf, desc, param->GetParamObject())) {
            ShareObject(target, buf, desc, param->GetParamObject(), param->IsNull(), RecordOwnsValues());
            // A statement run again keeps its parameters: their next values must not land in
            // this record.
            param->RenewParamObject();
            continue;
        }
        if (param->IsNull()) {
            target->SetNull(desc->FieldNo(), buf, true);
            continue;
        }
        Variant current;
        target->GetFieldAsVariant(desc->FieldNo(), buf, current);
        const Variant value = param->Value();
        // Only a value that differs is written, so fields the server left alone are not touched.
        if (!VariantsEqual(current, value)) target->PutFieldAsVariant(desc->FieldNo(), buf, value);
    }
}

// Removes the local records whose keys the server did not return. The command must deliver the key
// of every row that still exists, since an empty result removes every record the walk finds.
// Without key fields nothing can be matched, and the records are left as they are.
void TDADataSetUpdater::CheckDeletedRecords(TCustomDADataSet* Command) {
    std::vector<TCRFieldDesc*> keys;
    FDataSetService->GetKeyFieldDescs(keys);
    TCRRecordSet* target = FDataSet->IRecordSet();
    if (keys.empty() || !target) return;
    // Every key the server still has.
    std::vector<std::vector<Variant>> present;
    for (Command->First(); !Command->Eof(); Command->Next()) {
        std::vector<Variant> row;
        for (TCRFieldDesc* key : keys) {
            TField* field = Command->FindField(key->Name());
            row.push_back(field ? field->Value() : Variant());
        }
        present.push_back(std::move(row));
    }
    // The records to remove are all found first: a removal makes the next record current, so
    // removing during the walk would step past that one unexamined.
    std::vector<TRecBookmark> gone;
    {
        void* buf = nullptr;
        target->AllocRecBuf(buf);
        auto freeBuf = Finally([&] { target->FreeRecBuf(buf); });
        target->SetToBegin();
        for (;;) {
            target->GetNextRecord(buf);
            // The end is tested after the read and before the buffer is used, so the read past the
            // last record is not taken for a row.
            if (target->Eof()) break;
            std::vector<Variant> row;
            for (TCRFieldDesc* key : keys) {
                Variant value;
                target->GetFieldAsVariant(key->FieldNo(), buf, value);
                row.push_back(value);
            }
            bool found = false;
            for (const auto& candidate : present) {
                // Every part of the key must agree: the local key (7, 2) is not found by a server
                // row (7, 1), and its record is removed.
                bool same = candidate.size() == row.size();
                for (std::size_t k = 0; same && k < row.size(); ++k) same = VariantsEqual(candidate[k], row[k]);
                if (same) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                TRecBookmark mark{};
                target->GetBookmark(&mark);
                gone.push_back(mark);
            }
        }
    }
    for (TRecBookmark& mark : gone) {
        // Checked again for each record, because the removals before this one have changed the
        // record set since the bookmark was taken.
        if (!target->BookmarkValid(&mark)) continue;
        target->SetToBookmark(&mark);
        target->RemoveRecord();
    }
    // The dataset's buffers may still show removed records, so they are filled again from the
    // record set.
    FDataSet->Resync(TResyncMode{});
}

// Goes through the fetched rows one at a time: a row whose key is found locally overwrites that
// record, and any other is appended. Without key fields no row can be found, so each is appended.
// One buffer serves all rows, and ownValues tells whether it holds objects that must be freed if
// the row fails.
void TDADataSetUpdater::MergeQuickRefresh(TCustomDADataSet* Command) {
    std::vector<TCRFieldDesc*> keys;
    FDataSetService->GetKeyFieldDescs(keys);
    TCRRecordSet* target = FDataSet->IRecordSet();
    if (!target) return;
    Integer rows = 0;
    void* buf = nullptr;
    target->AllocRecBuf(buf);
    // The values of a new record not yet appended are its own.
    bool ownValues = false;
    auto freeBuf = Finally([&] {
        // A row that failed halfway gives back what it took while buf still exists.
        RestoreDisplaced();
        if (ownValues) target->FreeComplexFields(buf, true);
        target->FreeRecBuf(buf);
    });
    for (Command->First(); !Command->Eof(); Command->Next()) {
        ++rows;
        std::vector<TFieldDesc*> keyDescs(keys.begin(), keys.end());
        std::vector<Variant> values;
        for (TCRFieldDesc* key : keys) {
            TField* field = Command->FindField(key->Name());
            values.push_back(field ? field->Value() : Variant());
        }
        // A single key is searched by its plain value, such as 7, and a key of several fields by
        // an array in the order of keyDescs, such as (7, 2).
        const Variant keyValue = values.size() == 1 ? values.front() : VarArrayOf(values);
        // The search must leave the record set on the record it found, since GetRecord and
        // PutRecord below work on the current one.
        const bool found = !keyDescs.empty() && FDataSet->LocateRecord(keyDescs, keyValue, TLocateExOptions{}, false);
        if (found) {
            target->GetRecord(buf);
        } else {
            // A new record owns values of its own, which the record set takes over.
            target->InitRecord(buf);
            if (target->HasComplexFields()) {
                target->CreateComplexFields(buf, true);
                ownValues = true;
            }
        }
        TCRRecordSet* source = Command->IRecordSet();
        void* sourceBuf = Command->ActiveBuffer();
        for (Integer i = 0; i < source->Fields().Count(); ++i) {
            TFieldDesc* sourceDesc = source->Fields().Items(i);
            if (sourceDesc->HasParent()) continue;
            TFieldDesc* desc = target->FindField(sourceDesc->Name());
            if (!desc || desc->FieldDescKind() != fdkData) continue;
            const Word type = desc->DataType();
            const Word fieldNo = sourceDesc->FieldNo();
            // Large values, variant holders and the server layer's values are taken as fetched:
            // written into the stored record's blob, a value would stay a pending change that
            // an edit given up takes back.
            bool taken = false;
            if (sourceDesc->DataType() == type && target->IsBlobFieldType(type)) {
                // The last argument is true for a new record, whose buffer owns the blob being
                // replaced, so that one is released at once. For a found record the old blob is
                // still the stored record's and is kept until PutRecord has run.
                ShareBlob(target, buf, desc, static_cast<TBlob*>(source->GetObject(fieldNo, sourceBuf)),
                          source->GetNull(fieldNo, sourceBuf), !found);
                taken = true;
            } else if (sourceDesc->DataType() == type && IsSharedValueType(source, type)) {
                taken = ShareObject(target, buf, desc, source->GetSharedObject(fieldNo, sourceBuf),
                                    source->GetNull(fieldNo, sourceBuf), !found);
            }
            // A value taken by reference is finished here, unless it belongs to a quick-refresh
            // field: its variant is still needed for SaveRefreshQuickValue, which keeps it without
            // writing the field a second time.
            if (taken && !IsRefreshQuickField(desc)) continue;
            Variant value;
            source->GetFieldAsVariant(fieldNo, sourceBuf, value);
            if (!taken) {
                if (VarIsNullOrEmpty(value))
                    target->SetNull(desc->FieldNo(), buf, true);
                else
                    target->PutFieldAsVariant(desc->FieldNo(), buf, value);
            }
            if (IsRefreshQuickField(desc)) SaveRefreshQuickValue(desc, value);
        }
        if (found) {
            target->PutRecord(buf);
            ReleaseDisplaced();
        } else {
            // A row the server added is not a change of this dataset's own.
            auto onAppend = std::move(target->OnAppend);
            target->OnAppend = nullptr;
            // The handler is put back even when AppendRecord throws; otherwise later appends would
            // go on without it.
            auto back = Finally([&] { target->OnAppend = std::move(onAppend); });
            target->AppendRecord(buf);
            // The record set holds the new record's objects from here on. Clearing the flag keeps
            // the clean-up from freeing them a second time.
            ownValues = false;
        }
    }
    FDataSet->FRowsAffected = rows;
    // Sorting waits until all rows are merged, since changed values can move a record to another
    // place in the order.
    target->SortItems();
    FDataSet->Resync(TResyncMode{});
}

// Returns the first column of the first row, or Null when the result has no rows or no columns;
// further rows are not looked at. It shares the stCustom command with other custom statements and
// replaces that command's text.
Variant TDADataSetUpdater::SelectDbValue(const String& OperationName, const String& SQL) {
    return WithConnectionUse(FDataSet, [&] {
        PrepareUpdateCommand(stCustom);
        auto* command = static_cast<TCustomDADataSet*>(FUpdateQuery);
        command->SQL()->SetText(SQL);
        TCustomDAConnection* connection = FDataSet->UsedConnection();
        Integer messageID = 0;
        const bool trace = !FDataSet->LockDebug() &&
                           (TCustomDASQLMonitor::HasMonitor(TREZevivoUtils::SQLMonitorClass(connection)) || FDataSet->Debug());
        if (trace)
            TCustomDASQLMonitor::SQLExecute(TREZevivoUtils::SQLMonitorClass(connection), FDataSet, SQL, command->Params(),
                                            OperationName, messageID, true);
        command->Open();
        return ThenClosing(
            [&] {
                // The value is copied into a Variant while the command is still open, because the
                // field it comes from is no longer usable after the close.
                const Variant value = command->Eof() || command->FieldCount() == 0 ? Variant(Null())
                                                                                    : command->Fields()->Fields(0)->Value();
                if (trace)
                    TCustomDASQLMonitor::SQLExecute(TREZevivoUtils::SQLMonitorClass(connection), FDataSet, SQL,
                                                    command->Params(), OperationName, messageID, false);
                return value;
            },
            [command] { command->Close(); });
    });
}

// Runs the user's statement with values from Delta instead of the dataset's own record. Generating
// is not allowed here, so without a user's statement the result is false and nothing is sent.
bool TDADataSetUpdater::PerformPSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta) {
    const TStatementType type = UpdateKindToStatementType(UpdateKind);
    TDAParamsInfo* info = nullptr;
    SetupUpdateStatement(String(), TStatementTypes{type}, false, info);
    if (Trim(SQLTextOf(FUpdateQuery)).empty()) return false;
    TDAParams* params = UpdateParams();
    for (Integer i = 0; i < params->Count(); ++i) {
        TDAParam* param = params->Items(i);
        String name = param->Name();
        const bool old = HasOldPrefix(name);
        if (old) name = name.substr(4);
        TField* field = Delta->FindField(name);
        // A parameter that names no field of Delta keeps the value it already has.
        if (!field) continue;
        // An unassigned new value means that the field was not changed, so its old value is sent.
        // A field changed to NULL is not unassigned, and NULL is sent.
        const Variant value = old || VarIsEmpty(field->NewValue()) ? field->OldValue() : field->NewValue();
        param->AssignFieldValue(field, value);
    }
    WithConnectionUse(FDataSet, [&] { ExecuteUpdateCommand(TStatementTypes{type}); });
    return true;
}

// --- the three paths -------------------------------------------------------------------------------

bool TDADataSetUpdater::PerformAppend() {
    TSharedValuesScope shared(this);
    const bool performed = PerformSQL(String(), TStatementTypes{stInsert});
    // No insert statement was found. Strict updating reports this as 0 records; otherwise the
    // append counts as done although nothing was sent.
    if (!performed) {
        if (FDataSet->Options()->StrictUpdate())
            DatabaseError(Format(u"Update failed. Found %d records", {0}), FDataSet);
        return true;
    }
    // A batched insert has not run yet, so there is no identity to read and no row to refresh.
    if (IsBatchUpdate()) return true;
    Variant identity;
    if (GetIdentityFieldValue(identity))
        if (TCRFieldDesc* desc = FDataSetService->GetIdentityField())
            if (TField* field = FDataSet->GetField(desc)) {
                // The field may be read-only for the user. The flag is lifted for this one
                // assignment and put back even if the assignment fails.
                const bool readOnly = field->ReadOnly();
                field->SetReadOnly(false);
                auto back = Finally([&] { field->SetReadOnly(readOnly); });
                field->SetValue(identity);
            }
    if (auto* command = dynamic_cast<TCustomDADataSet*>(FUpdateQuery))
        FDataSet->FLastInsertId = command->LastInsertId();
    // Comes after the identity is stored in the record, since a refresh that finds the row by its
    // key may depend on that value.
    if (FDataSet->RefreshOptions().Contains(roAfterInsert) && NeedsSeparateRefresh()) RefreshRecordInUpdate();
    return true;
}

bool TDADataSetUpdater::PerformUpdate() {
    TSharedValuesScope shared(this);
    return WithConnectionUse(FDataSet, [&] {
        const bool optimistic = FDataSet->LockMode() == lmOptimistic;
        const bool cached = FDataSet->CachedUpdates();
        const bool relock = !optimistic && RecordLockEndedByAnotherStep();
        // Without optimistic locking a new lock is taken only when the edit's lock was ended by
        // another step. With it, the lock is taken now, just before the change; under cached
        // updates this happens only if the change was already applied or the record still counts
        // as unmodified.
        if (relock)
            RelockAsRead(cached);
        else if (optimistic && (!cached || CachedChangeApplied() || FDataSet->UpdateStatus() == usUnmodified))
            LockForChange(cached);
        try {
            const bool performed = PerformSQL(String(), TStatementTypes{stUpdate});
            if (performed && !IsBatchUpdate() && FDataSet->RefreshOptions().Contains(roAfterUpdate) &&
                (FDataSet->Options()->FullRefresh() || !FDataSet->DMLRefresh()))
                RefreshRecordInUpdate();
            // Comes after the refresh, so that the refresh still reads inside the transaction that
            // holds the lock.
            EndUpdateLock(performed);
        } catch (...) {
            // Only a lock taken in this call is undone. A pessimistic lock from the beginning of
            // the edit stays, so the user can correct the record and post again.
            if (optimistic || relock) UnlockAfterFailure(cached);
            throw;
        }
        return true;
    });
}

bool TDADataSetUpdater::PerformDelete() {
    TSharedValuesScope shared(this);
    const bool optimistic = FDataSet->LockMode() == lmOptimistic;
    const bool cached = FDataSet->CachedUpdates();
    const bool relock = !optimistic && RecordLockEndedByAnotherStep();
    // The connection has to be held across two steps only when a lock comes before the delete;
    // otherwise PerformSQL holds it for its own run.
    return WithConnectionUse(FDataSet, optimistic || relock, [&] {
        if (relock)
            RelockAsRead(cached);
        else if (optimistic && (!cached || CachedChangeApplied() || FDataSet->UpdateStatus() == usUnmodified))
            LockForChange(cached);
        try {
            const bool performed = PerformSQL(String(), TStatementTypes{stDelete});
            EndUpdateLock(performed);
        } catch (...) {
            if (optimistic || relock) UnlockAfterFailure(cached);
            throw;
        }
        return true;
    });
}

// When no statement was run, the lock has nothing left to protect and is released. After a
// performed change, the fixed transaction is given up only under auto-commit and only if the lock
// itself started it; a transaction that was started elsewhere stays for its owner to end.
void TDADataSetUpdater::EndUpdateLock(bool Performed) {
    if (!Performed) {
        if (FDataSet->LockMode() != lmNone) UnlockRecord();
        return;
    }
    if (!FFixedTransaction || !FDataSet->AutoCommit()) return;
    if (FLockTrStarted != ltsOnLock && FLockTrStarted != ltsOnLockCachedUpdates) return;
    TCustomDAConnection* connection = FDataSet->UsedConnection();
    // On a connection that supports several transactions no commit is made here; the updater only
    // lets go of the transaction, and the next statement chooses one afresh.
    if (!connection || !TREZevivoUtils::IsMultipleTransactionsSupported(connection)) FFixedTransaction->Commit();
    FFixedTransaction = nullptr;
}

// Each step has its own handler, so a failed unlock does not keep the cached-updates lock from
// being ended, and neither failure replaces the one the caller is about to rethrow.
void TDADataSetUpdater::UnlockAfterFailure(bool CachedLock) {
    try {
        UnlockRecord();
    } catch (...) {
        // The statement's failure is the one reported.
    }
    if (!CachedLock) return;
    try {
        EndCachedUpdatesLock();
    } catch (...) {
        // As above.
    }
}

bool TDADataSetUpdater::PerformCacheChanged() {
    EndCachedUpdatesLock();
    return true;
}

bool TDADataSetUpdater::PerformCacheApplied() {
    // Every applied record is stored now.
    ReleasePendingObjects();
    ResetCachedUpdatesLock();
    return true;
}

bool TDADataSetUpdater::PerformCacheCanceled() {
    // The applier needs its copies no longer after a cancel, so the replaced objects held back for
    // them can go.
    ReleasePendingObjects();
    EndCachedUpdatesLockIfChanged();
    return true;
}
