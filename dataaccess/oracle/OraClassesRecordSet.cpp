// TOCIRecordSet: the describe loop, execute and fetch of a query into the record cache, block
// by block, with a side buffer for the columns converted after each fetch.
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/win/Messages.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr Integer RecordSetDefaultFetchRows = 25;

bool IsAnsiTextSub(Word t) { return t == dcAnsiString || t == dcOraNChar; }
bool IsWideTextSub(Word t) { return t == dcWideString || t == dcOraNWideChar; }

// Long text described as text: a memo whose sub data type names the text form.
bool IsLongTextField(const TFieldDesc* f) {
    return (f->DataType() == dcMemo || f->DataType() == dcWideMemo || f->DataType() == dcBlob) &&
           (IsAnsiTextSub(f->SubDataType()) || IsWideTextSub(f->SubDataType()));
}

bool IsConvertedType(Word t) { return t == dcInt64 || t == dcBCD || t == dcFMTBCD || t == dcSQLTimeStamp; }

// LONG and LONG RAW, fetched piece by piece into their blob.
bool IsTrueLongField(const TFieldDesc* f) {
    return (f->DataType() == dcMemo || f->DataType() == dcWideMemo || f->DataType() == dcBlob) && !IsLongTextField(f);
}

constexpr sb4 LongPieceContinue = -24200;
constexpr ub1 LongPieceNext = 2;
constexpr ub1 LongPieceLast = 3;
constexpr Integer Utf16CharsetId = 1000;

TOraHandleTable<TOCIRecordSet>& RecordSetHandles() { return TOraHandleTable<TOCIRecordSet>::Instance(); }

// Set on the thread running a record set's execute-and-fetch or fetch-all.
thread_local bool OnRecordSetFetchWorker = false;
thread_local bool OnRecordSetExecFetchWorker = false;

}  // namespace

TOCIRecordSet::TOCIRecordSet() : hEvent(std::make_unique<TEvent>(true, true)) {
    FFetchRows = RecordSetDefaultFetchRows;
    std::lock_guard guard(RecordSetHandles().Lock);
    FGCHandle = ++RecordSetHandles().Last;
    RecordSetHandles().Objects[FGCHandle] = this;
}

TOCIRecordSet::~TOCIRecordSet() {
    try {
        Close();
    } catch (...) {
    }
    StopExecFetchWorker();
    StopFetchAllWorker();
    FreeFetchBlock();
    std::lock_guard guard(RecordSetHandles().Lock);
    RecordSetHandles().Objects.erase(FGCHandle);
}

void TOCIRecordSet::DeliverAfterFetch(Cardinal Handle) {
    TOCIRecordSet* recordSet = nullptr;
    {
        std::lock_guard guard(RecordSetHandles().Lock);
        auto it = RecordSetHandles().Objects.find(Handle);
        if (it == RecordSetHandles().Objects.end()) return;
        recordSet = it->second;
    }
    recordSet->NotifyAfterFetch();
}

bool TOCIRecordSet::NonBlocking() { return OraCommand()->NonBlocking(); }

// --- Command and connection -------------------------------------------------------------------

void TOCIRecordSet::CreateCommand() { AttachCommand(new TOCICommand()); }

void TOCIRecordSet::AttachCommand(TCRCommand* Command) {
    TCRRecordSet::AttachCommand(Command);
    FOraCommand = static_cast<TOCICommand*>(Command);
    FOraConnection = FOraCommand ? FOraCommand->Connection() : nullptr;
}

void TOCIRecordSet::SetConnection(TCRConnection* Value) {
    TCRRecordSet::SetConnection(Value);
    FOraConnection = static_cast<TOCIConnection*>(Value);
}

bool TOCIRecordSet::RowsReturn() {
    return FCommandType != ctUnknown ? TCRRecordSet::RowsReturn() : OraCommand()->RowsReturn();
}

bool TOCIRecordSet::SetProp(Integer Prop, const Variant& Value) {
    switch (Prop) {
        case prFetchRows:
            // The fetch block is laid out for the old count.
            FreeFetchBlock();
            return TCRRecordSet::SetProp(Prop, Value);
        case prFieldsAsString: return OraCommand()->SetProp(prFieldsAsString, Value);
        case prAutoClose: FAutoClose = Value.AsBoolean(); return true;
        case prDeferredLobRead: FDeferredLobRead = Value.AsBoolean(); return true;
        default: return TCRRecordSet::SetProp(Prop, Value);
    }
}

bool TOCIRecordSet::GetProp(Integer Prop, Variant& Value) {
    switch (Prop) {
        case prRowsFetched: Value = Integer(OraCommand()->FetchedRows()); return true;
        case prAutoClose: Value = FAutoClose; return true;
        case prDeferredLobRead: Value = FDeferredLobRead; return true;
        case prHasObjectFields: Value = FHasObjectFields; return true;
        default: return TCRRecordSet::GetProp(Prop, Value);
    }
}

// --- Life -------------------------------------------------------------------------------------

void TOCIRecordSet::InternalPrepare() {
    TOCICommand* command = OraCommand();
    if (command->NativeCursor()) command->Prepare();
    FFetchCursor = ChooseFetchCursor();
    SetCommandType();
}

TOraCursor* TOCIRecordSet::ChooseFetchCursor() {
    TOCICommand* command = OraCommand();
    if (!command->NativeCursor() || command->GetSQLType() != SQL_PLSQL) return command->Cursor();
    for (Integer k = 0; k < command->GetParamCount(); ++k) {
        TOraParamDesc* param = command->GetParam(k);
        if (param->GetDataType() != dcCursor) continue;
        TOraCursor* cursor = param->GetAsCursor();
        if (!cursor) {
            // The parameter's cursor is made now; binding fills it.
            cursor = new TOraCursor();
            param->SetObject(cursor);
            cursor->Release();
            return cursor;
        }
        if (!cursor->HasStatement()) return cursor;
        // Older clients cannot tell an executed cursor from one fetched to its end.
        if (OCIVersion < 9100) return cursor;
        ub4 state = 0;
        TOCIBusyGuard busy(command->Connection());
        if (OCIAttrGet1(cursor->OCIStmt(), OCI_HTYPE_STMT, &state, nullptr, OCI_ATTR_STMT_STATE,
                        command->Connection()->OCIError()) == OCI_SUCCESS &&
            state == OCI_STMT_STATE_EXECUTED)
            return cursor;
    }
    return nullptr;
}

void TOCIRecordSet::SetCommandType() {
    TOCICommand* command = OraCommand();
    const Word type = command->GetSQLType();
    if (type == SQL_UNKNOWN)
        FCommandType = ctUnknown;
    else if (type == SQL_SELECT || command->RowsReturn() || (type == SQL_PLSQL && FFetchCursor))
        FCommandType = ctCursor;
    else
        FCommandType = ctStatement;
}

void TOCIRecordSet::ReleaseParamCursor() {
    TOCICommand* command = OraCommand();
    if (!FOnParamCursor) return;
    FOnParamCursor = false;
    if (TOraCursor* cursor = command->Cursor(); !command->NativeCursor()) {
        {
            TOCIBusyGuard busy(command->Connection());
            cursor->FreeCursor();
        }
        cursor->SetState(csInactive);
        command->SetCursor(nullptr);
    }
    FFetchCursor = nullptr;
}

void TOCIRecordSet::InternalUnPrepare() {
    TOCICommand* command = OraCommand();
    // The cursor goes from under no worker: a disconnect that keeps the rows unprepares a record
    // set whose worker may still fetch.
    if (!OnOraWorkerThread()) EndWorkersKeepingRows();
    ReleaseParamCursor();
    FFetchCursor = nullptr;
    // A fetch that failed (a stop of ours among others) leaves the state inactive while the
    // statement parsed on the session is still held: it goes too, or the next open would run
    // on a cursor the server no longer has for it.
    if (command->GetCursorState() != csInactive || command->Cursor()->HasStatement()) command->Finish();
    FCommandType = ctUnknown;
}

void TOraClassesUtils::InternalUnPrepare(TOCIRecordSet* RecordSet) {
    RecordSet->InternalUnPrepare();
    RecordSet->FPrepared = false;
}

void TOCIRecordSet::InternalOpen(bool DisableInitFields) {
    FNoData = false;
    ResetWindow();
    TCRRecordSet::InternalOpen(DisableInitFields);
}

void TOCIRecordSet::InternalClose() {
    TOCICommand* command = OraCommand();
    StopExecFetchWorker();
    StopFetchAllWorker();
    ReleaseParamCursor();
    if (command->GetCursorState() > csPrepared) command->SetCursorState(csPrepared);
    FNoData = false;
    ResetWindow();
    FreeFetchBlock();
    if (!FPrepared) InternalUnPrepare();
}

void TOCIRecordSet::InternalInitFields() {
    TOCICommand* command = OraCommand();
    const TCursorState before = command->GetCursorState();
    bool executedHere = false;
    bool switched = false;
    // Freeing the cursors the describe opened and finishing the statement are calls on the
    // server, which may fail.
    ThenClosing([&] { DescribeFields(before, executedHere, switched); },
                [&] { EndDescribeFields(before, executedHere, switched); });
}

void TOCIRecordSet::EndDescribeFields(TCursorState Before, bool ExecutedHere, bool Switched) {
    TOCICommand* command = OraCommand();
    if (Switched) command->SetCursor(nullptr);
    if (ExecutedHere) {
        // The cursors this describe opened go with it.
        for (Integer k = 0; k < command->GetParamCount(); ++k)
            if (TOraCursor* cursor = command->GetParam(k)->GetDataType() == dcCursor
                                         ? command->GetParam(k)->GetAsCursor()
                                         : nullptr) {
                {
                    TOCIBusyGuard busy(command->Connection());
                    cursor->FreeCursor();
                }
                cursor->SetState(csInactive);
            }
        FFetchCursor = nullptr;
    }
    if (Before == csInactive && command->GetCursorState() != csInactive)
        command->Finish();
    else if (ExecutedHere)
        command->SetCursorState(Before);
}

void TOCIRecordSet::DescribeFields(TCursorState Before, bool& ExecutedHere, bool& Switched) {
    TOCICommand* command = OraCommand();
    if (!command->NativeCursor()) {
        // A cursor handed in from outside is described as it stands.
        FFetchCursor = ChooseFetchCursor();
        if (!FFetchCursor || FFetchCursor->State() < csExecuted) command->RaiseError(u"Cursor must be opened");
    } else {
        if (Before == csInactive) command->Prepare();
        FFetchCursor = ChooseFetchCursor();
        if (command->GetSQLType() == SQL_PLSQL) {
            if (!FFetchCursor) {
                FCommandType = ctStatement;
                return;
            }
            if (command->GetCursorState() < csBound) command->BindParams();
            if (command->GetCursorState() < csExecuted) {
                command->Exec();
                ExecutedHere = true;
                FFetchCursor = ChooseFetchCursor();
                if (!FFetchCursor) {
                    FCommandType = ctStatement;
                    return;
                }
            }
            command->SetCursor(FFetchCursor);
            Switched = true;
        } else if (command->GetSQLType() != SQL_SELECT) {
            return;
        } else if (command->OCICallStyle() == OCI80 && command->GetCursorState() < csExecuted) {
            if (command->GetCursorState() < csBound) command->BindParams();
            command->InternalExecute(OCI_DESCRIBE_ONLY);
        }
    }
    FHasConvertedFields = false;
    FHasObjectFields = false;
    for (Integer n = 1;; ++n) {
        auto* field = GetFieldDescType()->Create<TFieldDesc>();
        bool described = false;
        try {
            described = command->GetFieldDesc(n, field, FFlatBuffers, FLongStrings);
        } catch (...) {
            field->Free();
            throw;
        }
        if (!described) {
            field->Free();
            break;
        }
        field->SetActualName(field->Name());
        field->SetFieldNo(Word(FFields.Count() + 1));
        if (IsConvertedType(field->DataType())) FHasConvertedFields = true;
        const Word type = field->DataType();
        if (type == dcObject || type == dcReference || type == dcArray || type == dcTable || type == dcOraXML)
            FHasObjectFields = true;
        FFields.Add(field);
        AddObjectChildFields(field);
    }
    TCRTablesInfo* tables = TablesInfo();
    tables->Clear();
    command->SQLInfo()->ParseTablesInfo(command->SQL(), tables);
    tables->SetCaseSensitive(true);
}

void TOCIRecordSet::InitFields() {
    FFetchPlan.Valid = false;
    TCRRecordSet::InitFields();
    if (FDataSize % 2 == 0) return;
    const Integer oldRecordSize = FRecordSize;
    ++FDataSize;
    FRecordSize = FDataSize + GetIndicatorSize();
    if (FRecordSize % 2 == 0) ++FRecordSize;
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        if (field->FieldDescKind() == fdkCalculated) field->SetOffset(field->Offset() + FRecordSize - oldRecordSize);
    }
    FBlockMan.SetRecordSize(FRecordSize);
}

void TOCIRecordSet::ClearFields() {
    FFetchPlan.Valid = false;
    TCRRecordSet::ClearFields();
}

void TOCIRecordSet::ExecCommand() {
    TCRRecordSet::ExecCommand();
    InternalPrepare();
}

void TOCIRecordSet::ExecuteAndFetch(bool DisableInitFields) {
    TOCICommand* command = OraCommand();
    if (!NonBlocking()) {
        command->SetExecuting(true);
        FStringHeap->SetThreadSafety(false);
        FDisableInitFields = DisableInitFields;
        RunStepThenEnd([this] { ExecuteFetchStep(); }, [this](std::exception_ptr error) { EndExecuteFetch(error); });
        return;
    }
    if (!command->Connection() || !command->Connection()->ThreadSafety())
        command->RaiseError(u"Session must be Thread Safety");
    command->SetExecuting(true);
    try {
        // The fields are described here, so that the user-interface thread has them at once.
        if (!DisableInitFields && (!FPrepared || FieldCount() == 0)) {
            if (command->NativeCursor() && command->GetCursorState() == csInactive) command->Prepare();
            if (command->NativeCursor()) InternalPrepare();
            InitFields();
        }
    } catch (...) {
        command->SetExecuting(false);
        throw;
    }
    HoldFilter(true);
    FStringHeap->SetThreadSafety(true);
    hEvent->ResetEvent();
    FDisableInitFields = true;
    hExecFetchThread = RunOnWorker([this] { ExecuteFetchStep(); },
                                   [this](std::exception_ptr error) { EndExecuteFetch(error); }, true);
}

void TOCIRecordSet::RunStepThenEnd(const std::function<void()>& Step,
                                   const std::function<void(std::exception_ptr)>& End) {
    std::exception_ptr error;
    try {
        Step();
    } catch (...) {
        error = std::current_exception();
    }
    End(error);
    if (error) std::rethrow_exception(error);
}

TExecThread* TOCIRecordSet::RunOnWorker(std::function<void()> Step, std::function<void(std::exception_ptr)> End,
                                        bool ExecuteFetch) {
    // A call on the session like a command's: a disconnect ends it before the session goes.
    return OraCommand()->Connection()->RunCallInside(
        nullptr,
        [this, Step = std::move(Step), ExecuteFetch] {
            OnRecordSetFetchWorker = true;
            OnRecordSetExecFetchWorker = ExecuteFetch;
            hEvent->PulseEvent();
            auto done = Finally([this] {
                OnRecordSetFetchWorker = false;
                OnRecordSetExecFetchWorker = false;
                hEvent->SetEvent();
            });
            Step();
        },
        std::move(End));
}

void TOCIRecordSet::ExecuteFetchStep() {
    TOCICommand* command = OraCommand();
    const bool DisableInitFields = FDisableInitFields;
    // A PL/SQL block returns rows through a REF CURSOR parameter.
    auto checkRowsReturn = [&] {
        if (FCommandType != ctCursor && !command->RowsReturn()) command->RaiseError(u"SQL statement doesn't return rows");
    };
    const bool scrollable = CanFetchBack();
    if (scrollable && OCIVersion < 9000) command->RaiseError(u"Need Oracle 9 Call Interface");
    if (command->NativeCursor() && command->GetCursorState() < csExecuted) {
        if (command->GetCursorState() == csInactive) command->Prepare();
        InternalPrepare();
        checkRowsReturn();
        if (command->GetSQLType() != SQL_NOBIND) command->BindParams();
        // The library's first fetch executes a prepared query together with its first block;
        // the direct client has no such form.
        if (scrollable || !(command->GetSQLType() == SQL_SELECT && command->OCICallStyle() == OCI80 &&
                            command->GetCursorState() == csPrepared && !IsDirectMode()))
            command->Exec();
    }
    if (command->NativeCursor()) {
        FFetchCursor = ChooseFetchCursor();
        SetCommandType();
    }
    checkRowsReturn();
    if (!DisableInitFields && (!FPrepared || FieldCount() == 0)) InitFields();
    checkRowsReturn();
    ChooseFetchRoad();
    if (FFetchCursor && FFetchCursor != command->Cursor()) {
        command->SetCursor(FFetchCursor);
        FOnParamCursor = true;
    }
    // On the worker only the first block: the end step starts a fetch-all.
    if (FFetchAll && !OnRecordSetExecFetchWorker)
        FetchAll();
    else
        FetchRows(false);
}

void TOCIRecordSet::EndExecuteFetch(std::exception_ptr Error) {
    TOCICommand* command = OraCommand();
    const bool nonBlocking = NonBlocking();
    if (nonBlocking) {
        if (!hExecFetchThread) return;
        hExecFetchThread = nullptr;
    }
    auto idle = Finally([command] { command->SetExecuting(false); });
    if (nonBlocking) WorkOutLeftCachedFields();
    // The application's AfterExecute runs in there: whatever it raises, the rows, the filter
    // and the wait are seen to first.
    std::exception_ptr handlerError;
    try {
        if (AfterExecFetch) AfterExecFetch(Error == nullptr);
    } catch (...) {
        handlerError = std::current_exception();
    }
    // A close stopping the worker wants neither more rows nor a filter applied now.
    const bool goOn = !Error && !FStoppingWorkers;
    if (goOn && (FFetchAll || (nonBlocking && FIndexFields.Count() > 0))) {
        if (command->GetCursorState() != csFetched)
            FetchAll();
        else if (nonBlocking)
            SortItems();
    }
    if (nonBlocking) RestoreHeldFilter(goOn);
    if (nonBlocking && FFetchAll && command->GetCursorState() != csFetchingAll) CallStopWaitHook();
    if (nonBlocking) HandWorkerError(Error);
    // A worker that failed has its own error told; one error is enough for one open.
    if (handlerError && !Error) std::rethrow_exception(handlerError);
}

void TOCIRecordSet::StopExecFetchWorker() {
    if (!hExecFetchThread) return;
    TOCICommand* command = OraCommand();
    if (command->GetCursorState() == csExecuting) command->BreakExec();
    FStoppingWorkers = true;
    auto done = Finally([this] { FStoppingWorkers = false; });
    AwaitExecFetchWorker();
    // A stop run from the wait's hook may have ended it already.
    if (!hExecFetchThread) return;
    // Its end step runs now, so that nothing of this execution arrives later.
    try {
        CompleteOraWorkerNow(hExecFetchThread, false);
    } catch (...) {
        // A close goes on whatever the stopped execution ended with.
    }
    hExecFetchThread = nullptr;
}

void TOCIRecordSet::FinishExecFetchWorker() {
    if (!hExecFetchThread) return;
    AwaitExecFetchWorker();
    if (!hExecFetchThread) return;
    CompleteOraWorkerNow(hExecFetchThread);
    hExecFetchThread = nullptr;
}

void TOCIRecordSet::EndWorkersKeepingRows() {
    // The first block comes, and its end step runs, as it would have.
    FinishExecFetchWorker();
    if (!hFetchAllThread) return;
    // The fetch-all ends before its next block, as a break of the fetch does; its end step then
    // runs as for any end, for the rows stay.
    FStopFetch = true;
    AwaitFetchAllWorker();
    if (hFetchAllThread) CompleteOraWorkerNow(hFetchAllThread);
}

void TOCIRecordSet::AwaitExecFetchWorker() {
    TExecThread* thread = hExecFetchThread;
    AwaitOraWorker(thread, *hEvent, OraCommand()->Connection(), [thread] { return !thread->Finished(); });
}

void TOCIRecordSet::AwaitFetchAllWorker() {
    AwaitOraWorker(hFetchAllThread, *hEvent, OraCommand()->Connection(), [this] { return FFetching.load(); },
                   [this] { StopFetchByUser(); });
}

bool TOCIRecordSet::IsFullReopen() { return !OraCommand()->NativeCursor(); }

void TOCIRecordSet::Reopen() {
    TOCICommand* command = OraCommand();
    if (!command->NativeCursor()) {
        if (command->GetSQLType() == SQL_UNKNOWN) command->RaiseError(u"Reopen is not allowed");
        Close();
        Open();
        return;
    }
    if (NonBlocking()) {
        // The rows of the running workers are dropped below anyway.
        FinishExecFetchWorker();
        StopFetchAllWorker();
    }
    ReleaseParamCursor();
    if (command->GetCursorState() > csPrepared) command->SetCursorState(csPrepared);
    FreeFetchBlock();
    FreeData();
    InitData();
    if (OnDataChanged) OnDataChanged();
    InternalOpen(true);
    // A worker's end step filters and sorts once its rows are there.
    if (NonBlocking()) return;
    ClearRecNoCache();
    if (IsFiltered()) FilterUpdated();
    if (FIndexFields.Count() > 0) SortItems();
}

void TOCIRecordSet::HoldFilter(bool SetAside) {
    if (FHoldingFilter) return;
    FTempFilterFunc = FilterFunc();
    FTempFilterText = FilterText();
    FTempFilterMDFunc = FilterMDFunc();
    FHoldingFilter = true;
    if (!SetAside) return;
    TCRRecordSet::WriteFilterFunc(nullptr);
    TCRRecordSet::WriteFilterText(String());
}

void TOCIRecordSet::RestoreHeldFilter(bool Apply) {
    if (!FHoldingFilter || WorkerRunning()) return;
    FHoldingFilter = false;
    TCRRecordSet::WriteFilterFunc(std::exchange(FTempFilterFunc, nullptr));
    TCRRecordSet::WriteFilterText(std::exchange(FTempFilterText, String()));
    TCRRecordSet::WriteFilterMDFunc(std::exchange(FTempFilterMDFunc, nullptr));
    if (!Apply) return;
    FilterUpdated();
    if (OnDataChanged) OnDataChanged();
}

bool TOCIRecordSet::FilterWaitsForWorker() {
    if (!NonBlocking() || !WorkerRunning()) return false;
    HoldFilter(false);
    return true;
}

void TOCIRecordSet::WriteFilterText(const String& value) {
    if (FilterWaitsForWorker()) {
        FTempFilterText = value;
        return;
    }
    TCRRecordSet::WriteFilterText(value);
}

void TOCIRecordSet::WriteFilterFunc(TFilterFunc value) {
    if (FilterWaitsForWorker()) {
        FTempFilterFunc = std::move(value);
        return;
    }
    TCRRecordSet::WriteFilterFunc(std::move(value));
}

void TOCIRecordSet::WriteFilterMDFunc(TFilterFunc value) {
    if (FilterWaitsForWorker()) {
        FTempFilterMDFunc = std::move(value);
        return;
    }
    TCRRecordSet::WriteFilterMDFunc(std::move(value));
}

bool TOCIRecordSet::OmitSharedRecord(PItemHeader Item) {
    // The worker asks only while it links a block, with the lock already held; so does a walk
    // of this thread during its step.
    if (OnRecordSetFetchWorker || FWalkHoldsItems) return TCRRecordSet::OmitSharedRecord(Item);
    std::lock_guard guard(FItemsLock);
    return TCRRecordSet::OmitSharedRecord(Item);
}

void TOCIRecordSet::StepOverSharedItems(const std::function<void()>& Step) {
    if (OnRecordSetFetchWorker || FWalkHoldsItems) {
        Step();
        return;
    }
    std::lock_guard guard(FItemsLock);
    FWalkHoldsItems = true;
    auto done = Finally([this] { FWalkHoldsItems = false; });
    Step();
}

bool TOCIRecordSet::HoldsItemsTurn() { return OnRecordSetFetchWorker || FWalkHoldsItems; }

void TOCIRecordSet::AwaitSharedItems() {
    // The worker pulses after every block it links; the time-out covers a pulse given before
    // the wait began.
    if (FFetching) hEvent->WaitFor(50);
}

void TOCIRecordSet::FilterUpdated() {
    if (NonBlocking() && WorkerRunning()) {
        // The end step judges and numbers every row. Until then this thread judges the rows as
        // it reads them: the verdicts it gave before the change (for another master row, say)
        // go, so that it judges those rows again, taking its turn with the worker's links.
        if (FWorkerLeavesVerdicts) StepOverSharedItems([this] { ClearItemsOmittedStatus(); });
        return;
    }
    TCRRecordSet::FilterUpdated();
}

void TOCIRecordSet::SortItems() {
    if (NonBlocking()) {
        if (WorkerRunning()) return;
        // The fetch-all's end step sorts once every row is there.
        if (FIndexFields.Count() > 0 && CommandStillFetching()) {
            FetchAll();
            if (hFetchAllThread) return;
        }
    }
    TCRRecordSet::SortItems();
}

void TOCIRecordSet::HandWorkerError(std::exception_ptr Error) {
    if (!Error || !OraCommand()->Connection()) return;
    try {
        std::rethrow_exception(Error);
    } catch (EOraError& e) {
        bool fail = true;
        OraCommand()->Connection()->HandleError(e, fail);
        // A handler that clears the flag turns the error into a silent abort.
        if (!fail) throw EAbort(u"");
    } catch (...) {
    }
}

// --- Fetch ------------------------------------------------------------------------------------

bool TOCIRecordSet::FetchRows(bool Backwards) {
    TOCICommand* command = OraCommand();
    // While a worker fetches, the rows come from it alone.
    if (!OnRecordSetFetchWorker && WorkerRunning()) return false;
    const TCursorState state = command->GetCursorState();
    if ((Backwards && !CanFetchBack()) || state == csInactive || state == csFetched) return false;
    bool cancel = false;
    NotifyBeforeFetch(cancel);
    if (cancel) {
        if (FAutoClose) command->InternalCancel();
        return false;
    }
    bool rows = false;
    try {
        rows = FPieceFetch || OCILiteServer ? FetchPieceRow(Backwards) : FetchBlockRows();
    } catch (...) {
        FEOF = true;
        AfterFetch();
        throw;
    }
    AfterFetch();
    if (command->GetCursorState() == csFetched && FAutoClose) {
        // The server cursor goes; the rows and the command type stay.
        const TCommandType type = FCommandType;
        InternalUnPrepare();
        FCommandType = type;
        FPrepared = false;
    }
    return rows;
}

void TOCIRecordSet::AfterFetch() {
    if (!OnRecordSetFetchWorker) {
        NotifyAfterFetch();
        return;
    }
    // A fetch-all tells the user-interface thread once, at the end of the rows.
    if (OnRecordSetExecFetchWorker || OraCommand()->GetCursorState() == csFetched)
        PostMessage(static_cast<HWND>(OraUtilWindow()), WM_ORA_AFTERFETCH, WPARAM(FGCHandle), 0);
}

void TOCIRecordSet::FetchAll() {
    TOCICommand* command = OraCommand();
    // The first block comes before the rest.
    if (!OnRecordSetFetchWorker) FinishExecFetchWorker();
    const TCursorState state = command->GetCursorState();
    if (state == csInactive || state >= csFetchingAll) return;
    const bool nonBlocking = NonBlocking();
    if (nonBlocking && !command->Connection()->ThreadSafety()) command->RaiseError(u"Session must be Thread Safety");
    command->SetCursorState(state < csExecuted ? csExecuteFetchAll : csFetchingAll);
    FStopFetch = false;
    FStopFetchByUser = false;
    if (!nonBlocking) {
        RunStepThenEnd([this] { FetchAllRows(); }, [this](std::exception_ptr error) { EndFetchAll(error); });
        return;
    }
    FStringHeap->SetThreadSafety(true);
    hEvent->ResetEvent();
    // Verdicts that read another dataset (lookups, a master row), or that read kept lookups the
    // worker leaves out, belong to this thread: the worker then only links its rows, this thread
    // judges them as it reads them, and the end step judges and numbers them all.
    FWorkerLeavesVerdicts = (VerdictsReadOtherDataSets() || CachedFieldsReadOtherDataSets()) && IsFiltered();
    if (FWorkerLeavesVerdicts) HoldFilter(false);
    // Up before the worker starts, so that a close at once finds it running.
    FFetching = true;
    FVerdictsShared = true;
    hFetchAllThread = RunOnWorker([this] { FetchAllRows(); },
                                  [this](std::exception_ptr error) { EndFetchAll(error); }, false);
}

void TOCIRecordSet::FetchAllRows() {
    TOCICommand* command = OraCommand();
    FFetching = true;
    auto idle = Finally([this] { FFetching = false; });
    try {
        if (CanFetchBack()) {
            // A window holds no more than its rows: the last of them.
            ScrollToLastRow();
            FetchRows(true);
            if (command->GetCursorState() == csFetchingAll) command->SetCursorState(csFetching);
            return;
        }
        for (;;) {
            if (FStopFetch) {
                command->InternalCancel();
                if (FStopFetchByUser)
                    throw EOraError(1013, u"ORA-01013: user requested cancel of current operation");
                break;
            }
            if (!FetchRows(false)) break;
        }
    } catch (...) {
        // What the server holds for the cursor is not known any more.
        if (command->GetCursorState() != csInactive) command->SetCursorState(csInactive);
        throw;
    }
}

void TOCIRecordSet::StopFetchByUser() {
    FStopFetchByUser = true;
    BreakFetch();
}

void TOCIRecordSet::EndFetchAll(std::exception_ptr Error) {
    const bool nonBlocking = NonBlocking();
    if (nonBlocking) {
        if (!hFetchAllThread) return;
        hFetchAllThread = nullptr;
        FVerdictsShared = false;
        FWorkerLeavesVerdicts = false;
        WorkOutLeftCachedFields();
        if (!Error && FIndexFields.Count() > 0) SortItems();
    }
    if (AfterFetchAll) AfterFetchAll(Error == nullptr);
    if (!nonBlocking) return;
    RestoreHeldFilter(!Error && !FStoppingWorkers);
    HandWorkerError(Error);
}

void TOCIRecordSet::WorkOutCachedFieldsOf(PItemHeader First, PItemHeader Last) {
    // Kept lookups read their datasets, which the user-interface thread uses: a worker leaves
    // them to its end step.
    if (OnRecordSetFetchWorker && CachedFieldsReadOtherDataSets()) return;
    UpdateCachedBuffer(First, Last);
}

void TOCIRecordSet::WorkOutLeftCachedFields() {
    // A close stopping the worker drops the rows anyway.
    if (FStoppingWorkers || !CachedFieldsReadOtherDataSets()) return;
    UpdateSharedCachedBuffers();
    if (OnDataChanged) OnDataChanged();
}

void TOCIRecordSet::StopFetchAllWorker() {
    if (!hFetchAllThread) return;
    FStopFetch = true;
    FStoppingWorkers = true;
    auto done = Finally([this] { FStoppingWorkers = false; });
    AwaitFetchAllWorker();
    if (!hFetchAllThread) return;
    // Its end step runs now, so that nothing of this fetch arrives later.
    CompleteOraWorkerNow(hFetchAllThread);
    hFetchAllThread = nullptr;
    FVerdictsShared = false;
    FWorkerLeavesVerdicts = false;
}

void TOCIRecordSet::WaitForFetchedRow() {
    AwaitOraWorker(hFetchAllThread, *hEvent, OraCommand()->Connection(),
                   [this] { return AtLastItem() && FFetching; }, [this] { StopFetchByUser(); });
}

bool TOCIRecordSet::AtLastItem() {
    std::lock_guard guard(FItemsLock);
    return FCurrentItem ? FCurrentItem->Next == nullptr : FFirstItem == nullptr;
}

bool TOCIRecordSet::ReadEof() {
    // A change taking its turn (it holds the items) asks where the cursor stands now: waiting
    // for the worker's next rows there would wait for ever.
    if (!OnRecordSetFetchWorker && !FWalkHoldsItems) {
        // The first block is still on its way: the rows held are all there is for now.
        if (hExecFetchThread && AtLastItem()) return true;
        if (hFetchAllThread) WaitForFetchedRow();
    }
    return TCRRecordSet::ReadEof();
}

void TOCIRecordSet::SetToEnd() {
    CallStartWaitHook();
    // The stop hook is the application's own, and may raise.
    ThenClosing(
        [this] {
            if (CanFetchBack() && !FUniDirectional && CommandStillFetching()) ScrollToLastRow();
            if (!FUniDirectional && !CanFetchBack() && CommandStillFetching()) FetchAll();
            if (hFetchAllThread) AwaitFetchAllWorker();
            TCRRecordSet::SetToEnd();
        },
        [] { CallStopWaitHook(); });
    // The window behind the last row is empty, and the rows before it are there to fetch.
    if (CanFetchBack()) FBOF = false;
}

bool TOCIRecordSet::GoesThroughFetchBlock(TFieldDesc* Field) const {
    const Word type = Field->DataType();
    if (IsLongTextField(Field)) return true;
    if (type == dcBlob || type == dcMemo || type == dcWideMemo) return false;
    return IsConvertedType(type) || IsComplexFieldType(type);
}

Integer TOCIRecordSet::FetchBlockBytes(TFieldDesc* Field) const {
    const Word type = Field->DataType();
    const Integer length = Field->Length();
    if (type == dcAnsiStringRef || (IsLongTextField(Field) && IsAnsiTextSub(Field->SubDataType())))
        return length + 1;
    if (type == dcWideStringRef || (IsLongTextField(Field) && IsWideTextSub(Field->SubDataType())))
        return length * 2 + 2;
    if (type == dcInt64 || type == dcBCD || type == dcFMTBCD || type == dcOraNumber) return 22;
    if (type == dcVarBytesRef) return length + 2;
    if (type == dcOraXML) return Integer(2 * sizeof(void*));
    return Integer(sizeof(void*));
}

void TOCIRecordSet::LayOutFetchBlock() {
    // Not zeroed: a fetched row's text cells end with the terminator the fetch writes, its number
    // and byte cells lead with their lengths, and its handle cells are filled before the fetch;
    // a null cell and a row the fetch did not reach are never read.
    if (FFetchBlockItemSize > 0)
        FFetchBlock.reset(new Byte[std::size_t(FFetchBlockItemSize) * std::size_t(std::max(FFetchRows, 1))]);
}

const TOCIRecordSet::TFetchPlan& TOCIRecordSet::FetchPlan(bool SideBuffer) {
    if (!FFetchPlan.Valid || FFetchPlan.SideBuffer != SideBuffer || FFetchPlan.FieldCount != FFields.Count() ||
        FFetchPlan.RecordSize != FRecordSize)
        MakeFetchPlan(SideBuffer);
    return FFetchPlan;
}

void TOCIRecordSet::MakeFetchPlan(bool SideBuffer) {
    // Forgotten first: a failure leaves no half-made plan behind. A block laid out for the old
    // fields may be too small for the new ones' cells.
    FFetchPlan.Valid = false;
    FreeFetchBlock();
    TFetchPlan plan;
    plan.SideBuffer = SideBuffer;
    plan.FieldCount = FFields.Count();
    plan.RecordSize = FRecordSize;
    const std::size_t count = std::size_t(FFields.Count());
    std::vector<Integer> offsets(count, -1);
    Integer size = 0;
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        const Word type = field->DataType();
        if (SideBuffer && !field->HasParent() && field->FieldDescKind() == fdkData && GoesThroughFetchBlock(field)) {
            offsets[std::size_t(i)] = size;
            // Rows stay aligned for the handles some columns keep.
            size += (FetchBlockBytes(field) + Integer(sizeof(void*)) - 1) / Integer(sizeof(void*)) *
                    Integer(sizeof(void*));
        }
        const Integer offset = offsets[std::size_t(i)];
        if (HasComplexFields() && CreatesComplexValue(i, true)) plan.ValueFields.push_back(i);
        if (offset >= 0) {
            plan.ConvertFields.push_back(i);
            if (type == dcSQLTimeStamp) ++plan.SQLTimeStampsPerRow;
            if (IsFetchedAsHandle(type) || IsNamedTypeKind(type)) plan.HandleFields.push_back(i);
            if (type == dcSQLTimeStamp || IsValueObjectType(type) || IsNamedTypeKind(type))
                plan.CompleteFields.push_back(i);
        }
        if (field->HasParent() || field->FieldDescKind() != fdkData) continue;
        if (IsTrueLongField(field)) plan.LongFields.push_back(i);
        TDefineStep step{TDefineKind::Array, offset >= 0, i, offset >= 0 ? offset : field->Offset(), {}};
        if (offset >= 0) {
            if (IsNamedTypeKind(type)) {
                step.Kind = TDefineKind::NamedType;
            } else if (!IsLongTextField(field) && type != dcInt64 && type != dcBCD && type != dcFMTBCD &&
                       !IsHeapFieldType(type) && !IsFetchedAsHandle(type) && type != dcOraNumber) {
                step.Kind = TDefineKind::Unsupported;
            } else {
                // Heap text, long text and numbers are read as text, bytes or the 22-byte number;
                // value objects through the handle their cell holds.
                Integer length = field->Length();
                Word defineType = type, defineSub = field->SubDataType();
                if (IsLongTextField(field)) {
                    defineType = IsWideTextSub(defineSub) ? dcWideStringRef : dcAnsiStringRef;
                } else if (type == dcInt64 || type == dcBCD || type == dcFMTBCD) {
                    defineType = dcOraNumber;
                } else if (IsFetchedAsHandle(type)) {
                    length = Integer(sizeof(void*));
                }
                step.Define = {field->ActualFieldNo(), defineType, defineSub, length, nullptr, nullptr, nullptr, 0, 0};
            }
        } else if (IsTrueLongField(field)) {
            step.Kind = TDefineKind::TrueLong;
        } else {
            step.Define = {field->ActualFieldNo(), type, field->SubDataType(), field->Length(), nullptr, nullptr,
                           nullptr, 0, 0};
        }
        plan.Defines.push_back(step);
    }
    plan.Valid = true;
    FFetchPlan = std::move(plan);
    FFetchBlockOffsets = std::move(offsets);
    FFetchBlockItemSize = size;
}

void TOCIRecordSet::FreeFetchBlock() { FFetchBlock.reset(); }

std::unique_lock<std::mutex> TOCIRecordSet::ItemsTurnOnWorker() {
    if (!OnRecordSetFetchWorker) return {};
    return std::unique_lock(FItemsLock);
}

std::vector<PItemHeader> TOCIRecordSet::TakeBlockItems(Integer Rows) {
    const auto turn = ItemsTurnOnWorker();
    return FBlockMan.AllocBlockItems(Word(Rows));
}

void TOCIRecordSet::DefineBlock(Byte* FirstRecord) {
    TOCICommand* command = OraCommand();
    FLongDefines.assign(std::size_t(FFields.Count()), nullptr);
    const Integer itemSkip = FBlockMan.ItemSize();
    // The array defines go to the command in runs, in the columns' order among the other kinds.
    FBlockDefines.clear();
    auto defineRun = [&] {
        command->DefineArrayColumns(FBlockDefines);
        FBlockDefines.clear();
    };
    for (const TDefineStep& step : FFetchPlan.Defines) {
        const Integer i = step.FieldIndex;
        sb2* indicator = Indicator(FirstRecord, i);
        switch (step.Kind) {
            case TDefineKind::Array: {
                TOCICommand::TArrayDefine column = step.Define;
                column.Buf = (step.InFetchBlock ? FFetchBlock.get() : FirstRecord) + step.CellOffset;
                column.Ind = indicator;
                column.IndSkip = itemSkip;
                column.BufSkip = step.InFetchBlock ? FFetchBlockItemSize : itemSkip;
                FBlockDefines.push_back(column);
                break;
            }
            case TDefineKind::NamedType:
                defineRun();
                DefineNamedTypeColumn(FFields.Items(i), FFetchBlock.get() + step.CellOffset);
                break;
            case TDefineKind::Unsupported:
                defineRun();
                throw Exception(u"Data type is not supported");
            case TDefineKind::TrueLong: {
                defineRun();
                TFieldDesc* field = FFields.Items(i);
                if (command->OCICallStyle() == OCI73) {
                    // Its pieces are asked for after each row.
                    command->DefinePieceData(field->ActualFieldNo(), field->DataType(), field->SubDataType(),
                                             indicator);
                    break;
                }
                const Integer charset =
                    field->DataType() == dcWideMemo ? Utf16CharsetId : command->Connection()->CharsetId();
                FLongDefines[std::size_t(i)] =
                    command->DefineDynamic(field->ActualFieldNo(), field->DataType(), field->SubDataType(), this,
                                           charset, reinterpret_cast<void*>(&TOCIRecordSet::LongPieceCallback));
                break;
            }
        }
    }
    defineRun();
}

sb4 TOCIRecordSet::LongPieceCallback(void* Context, pOCIDefine Define, ub4 Iteration, void** Buffer, ub4** Length,
                                     ub1* Piece, void** Indicator, ub2** ReturnCode) {
    auto* self = static_cast<TOCIRecordSet*>(Context);
    self->FLongReturnCode = 0;
    *ReturnCode = &self->FLongReturnCode;
    try {
        const auto at = std::find(self->FLongDefines.begin(), self->FLongDefines.end(), Define);
        if (!Define || at == self->FLongDefines.end() || !self->FFetchItems || Iteration >= self->FFetchItems->size())
            throw Exception(u"Assertion failure");
        const Integer fieldIndex = Integer(at - self->FLongDefines.begin());
        Byte* record = TBlockManager::GetRecordPtr((*self->FFetchItems)[Iteration]);
        auto* blob = static_cast<TBlob*>(LoadAt<Pointer>(record + self->FFields.Items(fieldIndex)->Offset()));
        if (!blob) throw Exception(u"Assertion failure");
        PPieceHeader piece = nullptr;
        blob->AllocPiece(piece, blob->PieceSize());
        piece->Used = piece->Size;
        blob->AppendPiece(piece);
        *Buffer = PieceDataPtr(piece);
        *Length = &piece->Used;
        sb2* indicator = self->Indicator(record, fieldIndex);
        // These clients step the indicator on by a row of their own before using it.
        if (OCIVersion >= 8160 && OCIVersion <= 8999) indicator -= Iteration;
        *indicator = 0;
        *Indicator = indicator;
        *Piece = LongPieceNext;
    } catch (...) {
        if (!self->FLongPieceError) self->FLongPieceError = std::current_exception();
        *Buffer = nullptr;
        *Length = nullptr;
        *Piece = LongPieceLast;
    }
    return LongPieceContinue;
}

void TOCIRecordSet::ConvertRow(Byte* Record, Byte* FetchRow) {
    for (Integer i : FFetchPlan.ConvertFields) {
        const Integer offset = FFetchBlockOffsets[std::size_t(i)];
        TFieldDesc* field = FFields.Items(i);
        const Byte* from = FetchRow + offset;
        Byte* to = Record + field->Offset();
        const bool isNull = *Indicator(Record, i) < 0;
        const Word type = field->DataType();
        if (IsLongTextField(field)) {
            if (isNull) continue;
            auto* blob = static_cast<TBlob*>(LoadAt<Pointer>(to));
            if (!blob) continue;
            const bool wide = IsWideTextSub(field->SubDataType());
            const std::size_t units = wide ? std::u16string_view(reinterpret_cast<const char16_t*>(from)).size()
                                           : std::strlen(reinterpret_cast<const char*>(from));
            if (units > 0) blob->Write(0, Cardinal(units * (wide ? 2 : 1)), from);
            continue;
        }
        switch (type) {
            case dcInt64:
                if (!isNull) StoreAt<Int64>(to, BcdToInt64(OraNumberVarToBcd(from)));
                break;
            case dcBCD: {
                Currency amount;
                if (!isNull) BCDToCurr(OraNumberVarToBcd(from), amount);
                StoreAt<Int64>(to, isNull ? 0 : amount.Raw());
                break;
            }
            case dcFMTBCD:
                if (!isNull) {
                    const TBcd bcd = OraNumberVarToBcd(from);
                    std::memcpy(to, &bcd, sizeof bcd);
                }
                break;
            case dcAnsiStringRef:
                StoreAt<Pointer>(to, isNull ? nullptr
                                          : FStringHeap->AllocStr(reinterpret_cast<const AnsiChar*>(from),
                                                                  field->Fixed() && FTrimFixedChar));
                break;
            case dcWideStringRef:
                StoreAt<Pointer>(to, isNull ? nullptr
                                          : FStringHeap->AllocWideStr(reinterpret_cast<const WideChar*>(from),
                                                                      field->Fixed() && FTrimFixedChar));
                break;
            case dcVarBytesRef:
                if (isNull) {
                    StoreAt<Pointer>(to, nullptr);
                } else {
                    const Word length = LoadAt<Word>(from);
                    Pointer buf = FStringHeap->NewBuf(Integer(length) + 2);
                    std::memcpy(buf, from, std::size_t(length) + 2);
                    StoreAt<Pointer>(to, buf);
                }
                break;
            default: break;
        }
    }
}

void TOCIRecordSet::CompactLongBlobs(Byte* Record) {
    for (Integer i : FFetchPlan.LongFields) {
        TFieldDesc* field = FFields.Items(i);
        auto* blob = static_cast<TBlob*>(LoadAt<Pointer>(Record + field->Offset()));
        if (!blob) continue;
        if (field->SubDataType() != dcOraNWideChar) blob->Compress();
        // The server sends no bytes for a null LONG, and an empty one is null.
        if (blob->Size() == 0) *Indicator(Record, i) = -1;
    }
}

void TOCIRecordSet::LinkFetchedItems(const std::vector<PItemHeader>& Items, Integer Fetched, Integer FirstOrder) {
    std::lock_guard guard(FItemsLock);
    for (Integer k = 0; k < Fetched; ++k) {
        PItemHeader item = Items[std::size_t(k)];
        item->Prev = FLastItem;
        item->Next = nullptr;
        item->Order = FLastItem ? FLastItem->Order + 1 : FirstOrder;
        MarkFetchedItem(item);
        if (FLastItem)
            FLastItem->Next = item;
        else
            FFirstItem = item;
        FLastItem = item;
    }
    if (Fetched == 0) return;
    WorkOutCachedFieldsOf(Items.front(), Items[std::size_t(Fetched) - 1]);
    // The execute-and-fetch worker has the filter held back (and the user-interface thread may
    // be setting the store's up meanwhile), and a fetch-all worker may leave the verdicts to the
    // user-interface thread: their end steps count again.
    const bool verdictsLeft = OnRecordSetExecFetchWorker || (OnRecordSetFetchWorker && FWorkerLeavesVerdicts);
    if (verdictsLeft || !IsFiltered() || FFetchAll) {
        FRecordCount += Fetched;
        return;
    }
    // The numbers of a filtered set count the rows shown: a row shown follows the last one shown
    // before it, past the hidden rows that may end the list, and a hidden row has none.
    for (Integer k = 0; k < Fetched; ++k) {
        PItemHeader item = Items[std::size_t(k)];
        if (OmitRecord(item)) {
            item->Order = 0;
            continue;
        }
        ++FRecordCount;
        item->Order = FRecordCount - FRecordNoOffset;
    }
}

void TOCIRecordSet::GiveBackItems(std::vector<PItemHeader>& Items, Integer From, bool FreeValues) {
    const auto turn = ItemsTurnOnWorker();
    FreeValues = FreeValues && HasComplexFields();
    for (Integer k = Integer(Items.size()) - 1; k >= From; --k) {
        Byte* record = TBlockManager::GetRecordPtr(Items[std::size_t(k)]);
        if (FreeValues) FreeComplexFields(record, true);
        FBlockMan.FreeItem(Items[std::size_t(k)]);
    }
}

void TOCIRecordSet::FreeData() {
    if (FFetchItems) {
        GiveBackItems(*FFetchItems, 0);
        FFetchItems->clear();
    }
    TCRRecordSet::FreeData();
}

void TOCIRecordSet::GiveBackUnfilledItems(std::vector<PItemHeader>& Items, Integer From) {
    // Zeroed records with no value object made in them have nothing to free.
    GiveBackItems(Items, From, FFetchMadeValues);
}

Integer TOCIRecordSet::FetchIntoItems(std::vector<PItemHeader>& Items, const std::function<Integer()>& Fetch) {
    const bool sideBuffer = HasComplexFields() || FHasConvertedFields;
    const TFetchPlan& plan = FetchPlan(sideBuffer);
    if (sideBuffer && !FFetchBlock) LayOutFetchBlock();
    // The records start zeroed: only the fields that get a value object need it made.
    const std::vector<Integer>& valueFields = plan.ValueFields;
    FFetchMadeValues = !valueFields.empty();
    for (PItemHeader item : Items) {
        Byte* record = TBlockManager::GetRecordPtr(item);
        std::memset(record, 0, std::size_t(FRecordSize));
        for (Integer i : valueFields) CreateComplexField(record, i, true);
    }
    Integer fetched = 0;
    PPieceHeader lobPiece = nullptr;
    auto endValues = Finally([&] {
        FreeSQLTimeStamps();
        if (lobPiece) TCRBlobData::FreePiece(lobPiece);
    });
    FFetchItems = &Items;
    auto endFetch = Finally([this] { FFetchItems = nullptr; });
    try {
        if (sideBuffer) FillHandleCells(Items);
        DefineBlock(TBlockManager::GetRecordPtr(Items.front()));
        FLongPieceError = nullptr;
        fetched = Fetch();
        if (FLongPieceError) std::rethrow_exception(std::exchange(FLongPieceError, nullptr));
        if (Items.empty()) return 0;
        for (Integer k = 0; k < fetched; ++k) {
            Byte* record = TBlockManager::GetRecordPtr(Items[std::size_t(k)]);
            // Without a side buffer every column was fetched straight into the record.
            Byte* fetchRow =
                FFetchBlock ? FFetchBlock.get() + std::size_t(k) * std::size_t(FFetchBlockItemSize) : nullptr;
            ConvertRow(record, fetchRow);
            if (sideBuffer) CompleteValueColumns(record, fetchRow, k, lobPiece);
            CompactLongBlobs(record);
        }
    } catch (...) {
        // The rows held before stay as they were.
        GiveBackItems(Items, 0);
        throw;
    }
    return fetched;
}

bool TOCIRecordSet::FetchBlockRows() {
    TOCICommand* command = OraCommand();
    if (command->GetCursorState() <= csPrepared) return false;
    const Integer rows = std::max(FFetchRows, 1);
    if (FUniDirectional && FFirstItem) FreeData();
    std::vector<PItemHeader> items = TakeBlockItems(rows);
    const Integer fetched = FetchIntoItems(items, [&] { return command->InternalFetch(rows); });
    if (fetched < rows) FNoData = true;
    GiveBackUnfilledItems(items, fetched);
    LinkFetchedItems(items, fetched);
    if (OnRecordSetFetchWorker) hEvent->PulseEvent();
    const TCursorState state = command->GetCursorState();
    if ((HasComplexFields() || FHasConvertedFields) && (state == csInactive || state == csFetched)) FreeFetchBlock();
    return fetched > 0;
}
