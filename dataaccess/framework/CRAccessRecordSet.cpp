// Driver record set: the record cache filled by executing the driver's command, fetching
// block by block on demand in both directions.
#include "dataaccess/framework/CRAccess.h"

#include "platform/rtl/Strings.h"

// --- TCRFieldDesc --------------------------------------------------------------------------------

String TCRFieldDesc::ActualNameQuoted(TSQLInfo* SQLInfo, bool QuoteNames) {
    // Two results are cached, slot 1 for forced quoting and slot 0 for quoting only where SQLInfo
    // asks for it. An empty string marks a slot not yet filled. SQLInfo is consulted only while
    // filling a slot, so a later call with another one gets the stored text.
    String& cached = FActualNameQuoted[QuoteNames ? 1 : 0];
    if (!cached.empty()) return cached;
    cached = QuoteNames || SQLInfo->QuotesNeeded(ActualName()) ? SQLInfo->Quote(ActualName()) : ActualName();
    return cached;
}

// --- TCRRecordSet --------------------------------------------------------------------------------

TCRRecordSet::TCRRecordSet() = default;

TCRRecordSet::~TCRRecordSet() {
    FTablesInfo.reset();
    FCommand.reset();
}

// Creates the command on first use. CreateCommand has to deliver it through AttachCommand, which
// the assert checks. Code that must not create one as a side effect tests FCommand directly
// instead.
TCRCommand* TCRRecordSet::GetCommand() {
    if (!FCommand) {
        CreateCommand();
        Assert(FCommand != nullptr, u"CreateCommand attached no command");
    }
    return FCommand.get();
}

void TCRRecordSet::AttachCommand(TCRCommand* Command) {
    // Attaching the command already held must do nothing: reset with the same pointer would delete
    // the object and keep its address. Any other command replaces and destroys the old one, and
    // the record set owns it from then on.
    if (Command == FCommand.get()) return;
    FCommand.reset(Command);
}

TCRTablesInfo* TCRRecordSet::TablesInfo() {
    if (!FTablesInfo) FTablesInfo = std::make_unique<TCRTablesInfo>(GetCommand()->GetTableInfoClass());
    return FTablesInfo.get();
}

// Asks the connection when there is one and otherwise uses the stored setting. It reads FCommand
// directly, so the question does not create a command.
bool TCRRecordSet::GetConvertEOL() {
    return FCommand && FCommand->GetConnection() ? FCommand->GetConnection()->ConvertEOL() : FConvertEOLOfConnection;
}

void TCRRecordSet::InternalPrepare() { GetCommand()->Prepare(); }

void TCRRecordSet::InternalUnPrepare() { GetCommand()->Unprepare(); }

void TCRRecordSet::Prepare() {
    if (FPrepared) return;
    TMemData::Prepare();
    // Only a cursor has fields to describe ahead of execution. For other command types FPrepared
    // is not set here.
    if (FCommandType != ctCursor) return;
    try {
        InitFields();
        FPrepared = true;
    } catch (...) {
        FPrepared = false;
        // If describing the fields fails, the command is unprepared again, so that it does not
        // stay prepared while FPrepared says otherwise.
        GetCommand()->Unprepare();
        throw;
    }
}

void TCRRecordSet::UnPrepare() {
    // The clearing is tied to leaving the scope, so the table information goes after the base
    // class has unprepared, and also when that throws.
    auto clearTables = Finally([this] {
        if (FTablesInfo) FTablesInfo->Clear();
    });
    TMemData::UnPrepare();
}

void TCRRecordSet::InternalOpen(bool disableInitFields) {
    try {
        TMemData::InternalOpen(disableInitFields);
        FEOF = false;
        ExecuteAndFetch(disableInitFields);
    } catch (...) {
        TCRCommand* command = GetCommand();
        // A command prepared just for this open is released, while one the caller prepared
        // explicitly is kept. A state left at csExecuted is put back to inactive, because
        // ExecuteAndFetch would otherwise skip execution at the next open and fetch from the
        // failed attempt.
        if (!FPrepared) command->Unprepare();
        if (command->GetCursorState() == csExecuted) command->SetCursorState(csInactive);
        throw;
    }
}

void TCRRecordSet::ExecCommand() {
    GetCommand()->Execute(1);
    FWaitForFetchBreak = false;
}

void TCRRecordSet::ExecuteAndFetch(bool DisableInitFields) {
    // A statement executed just before (a dataset's Execute that turned out to return rows)
    // is fetched as it stands: run again, an UPDATE or INSERT returning its rows would change
    // the data twice.
    if (GetCommand()->GetCursorState() != csExecuted) ExecCommand();
    // Fields already described by Prepare are reused, unless there are none or the driver wants
    // them read again on fetch. This has to precede the fetch, which stores rows by these fields.
    if (!DisableInitFields && (!FPrepared || FieldCount() == 0 || NeedInitFieldsOnFetch())) InitFields();
    if (FFetchAll)
        FetchAll();
    else
        FetchRows(false);
}

void TCRRecordSet::FetchAll() {
    while (FetchRows(false)) {
    }
}

void TCRRecordSet::Disconnect() {
    InternalUnPrepare();
    FPrepared = false;
}

// Disconnecting is possible only when no rows are pending: either nothing runs or the fetch has
// reached its end.
bool TCRRecordSet::CanDisconnect() {
    const TCursorState state = GetCommand()->GetCursorState();
    return state == csInactive || state == csFetched;
}

bool TCRRecordSet::CommandStillFetching() {
    if (!FCommand) return false;
    const TCursorState state = FCommand->GetCursorState();
    // Relies on the order of the cursor states: those below csFetched, apart from csInactive,
    // count as having rows still to come.
    return state != csInactive && state < csFetched;
}

void TCRRecordSet::NotifyBeforeFetch(bool& Cancel) {
    // The handler receives the pending break as its starting value and may change it either way;
    // what it leaves in Cancel decides.
    Cancel = FWaitForFetchBreak;
    if (OnBeforeFetch) OnBeforeFetch(Cancel);
    // A broken fetch-all goes on as an ordinary block-wise fetch.
    if (Cancel && GetCommand()->GetCursorState() == csFetchingAll) GetCommand()->SetCursorState(csFetching);
}

void TCRRecordSet::NotifyAfterFetch() {
    if (OnAfterFetch) OnAfterFetch();
}

// A record set that keeps only its current window (forward-only, or a backward-capable cursor)
// holds just the block the driver has fetched: it has no neighbours to link to.
void TCRRecordSet::IsolateBlock(PItemHeader first, PItemHeader last) {
    if (first) first->Prev = nullptr;
    if (last) last->Next = nullptr;
}

PItemHeader TCRRecordSet::KeptNeighbour(PItemHeader item, Cardinal serial, bool before) {
    // A remembered item may have been released, or its place given to another row, during the
    // fetch. It counts as kept only if it is in use and has the serial noted before; otherwise its
    // links say nothing about the old row.
    if (!item || !FBlockMan.IsItemInUse(item) || item->Serial != serial) return nullptr;
    return before ? item->Prev : item->Next;
}

void TCRRecordSet::GetNextRecord(void* recBuf) {
    if (ReadEof()) return;
    const bool window = FUniDirectional || CanFetchBack();
    // A worker brings the rows meanwhile: the walk takes its turns with it and waits for them.
    if (FVerdictsShared && !window) [[unlikely]] {
        GetNextSharedRecord(recBuf);
        return;
    }
    PItemHeader candidate;
    if (!FFirstItem) {
        if (!FetchRows(false)) {
            FCurrentItem = nullptr;
            FEOF = true;
            return;
        }
        if (window) IsolateBlock(FFirstItem, FLastItem);
        candidate = FFirstItem;
    } else {
        // Without a current item the walk starts at the first cached row. With one, a null Next
        // means the cache is used up and sends the loop below to fetch.
        candidate = FCurrentItem ? FCurrentItem->Next : FFirstItem;
    }
    for (;;) {
        // Repeats because a fetched block need not supply a candidate at once, and because the
        // filter may reject a whole block. The old last item and its serial are noted before the
        // fetch, which may release that item.
        while (!candidate) {
            PItemHeader oldLast = FLastItem;
            const Cardinal oldSerial = oldLast ? oldLast->Serial : 0;
            if (!FetchRows(false)) {
                FCurrentItem = nullptr;
                FEOF = true;
                return;
            }
            if (window) {
                // A window that kept the rows before goes on after them; one that let them go
                // starts with its new rows.
                PItemHeader next = KeptNeighbour(oldLast, oldSerial, false);
                IsolateBlock(FFirstItem, FLastItem);
                candidate = next ? next : FFirstItem;
            } else {
                // Here earlier rows stay cached and the new block is linked behind them. If the
                // last item was row 25, its Next is now row 26, so the walk neither repeats nor
                // skips a row.
                candidate = oldLast && oldLast->Next ? oldLast->Next : FFirstItem;
            }
        }
        if (!OmitRecord(candidate)) break;
        candidate = candidate->Next;
    }
    FCurrentItem = candidate;
    FBOF = false;
    FEOF = false;
    if (recBuf) GetRecord(recBuf);
}

void TCRRecordSet::GetPriorRecord(void* recBuf) {
    if (FUniDirectional) {
        FCurrentItem = nullptr;
        FBOF = true;
        return;
    }
    // Without backward fetching, earlier rows can only come from the cache, which the base class
    // walks by itself.
    if (!CanFetchBack()) {
        TMemData::GetPriorRecord(recBuf);
        return;
    }
    if (ReadBof()) return;
    PItemHeader candidate;
    if (!FFirstItem) {
        if (!FetchRows(true)) {
            FCurrentItem = nullptr;
            FBOF = true;
            return;
        }
        IsolateBlock(FFirstItem, FLastItem);
        candidate = FLastItem;
    } else {
        // With no current item, for instance after running past the end, the backward walk resumes
        // at the last row of the window.
        candidate = FCurrentItem ? FCurrentItem->Prev : FLastItem;
    }
    for (;;) {
        while (!candidate) {
            PItemHeader oldFirst = FFirstItem;
            const Cardinal oldSerial = oldFirst ? oldFirst->Serial : 0;
            if (!FetchRows(true)) {
                FCurrentItem = nullptr;
                FBOF = true;
                return;
            }
            // Mirror of the forward case: if the old first row survived the fetch, its Prev is the
            // next candidate. Otherwise the window holds only the new block, and its last row is
            // the nearest one. The neighbour is read before IsolateBlock cuts the outer links.
            PItemHeader prior = KeptNeighbour(oldFirst, oldSerial, true);
            IsolateBlock(FFirstItem, FLastItem);
            candidate = prior ? prior : FLastItem;
        }
        if (!OmitRecord(candidate)) break;
        candidate = candidate->Prev;
    }
    FCurrentItem = candidate;
    FBOF = false;
    FEOF = false;
    if (recBuf) GetRecord(recBuf);
}

void TCRRecordSet::SetToEnd() {
    // When rows are kept in the cache, the rest must be fetched first, or the end would be merely
    // that of the rows loaded so far.
    if (!FUniDirectional && !CanFetchBack() && CommandStillFetching()) FetchAll();
    TMemData::SetToEnd();
}

void TCRRecordSet::FilterUpdated() {
    // The state is noted before the base class runs. If rows were still to come, the end flag is
    // lifted afterwards, since unfetched rows may pass the new filter.
    const bool fetching = CommandStillFetching();
    TMemData::FilterUpdated();
    if (fetching) FEOF = false;
}

void TCRRecordSet::InitSortColumn(TSortColumn* column) {
    TMemData::InitSortColumn(column);
    if (FCommand && FCommand->GetConnection()) column->SortType = FCommand->GetConnection()->DefaultSortType();
}

void TCRRecordSet::SortItems() {
    // A sort needs the complete set; rows arriving later would not be in order. Without index
    // fields the fetch can stay block-wise.
    if (FIndexFields.Count() > 0 && CommandStillFetching()) FetchAll();
    TMemData::SortItems();
}

bool TCRRecordSet::SetProp(Integer Prop, const Variant& Value) {
    switch (Prop) {
        case prUniDirectional:
            FUniDirectional = Value.AsBoolean();
            // Forward-only reading and fetch-all exclude each other. This clears fetch-all even
            // while it is locked, and switching back to both directions does not restore it.
            if (FUniDirectional) FFetchAll = false;
            break;
        case prFetchRows: FFetchRows = Value.AsInteger(); break;
        case prFetchAll:
            // While locked, the new value is dropped without an error and the method still returns
            // true. In forward-only mode a request for true is stored as false, so the result
            // depends on the order in which the two properties are set.
            if (!FLockFetchAll) FFetchAll = Value.AsBoolean() && !FUniDirectional;
            break;
        case prLongStrings: FLongStrings = Value.AsBoolean(); break;
        case prEnableEmptyStrings: SetEnableEmptyStrings(Value.AsBoolean()); break;
        case prFlatBuffers: FFlatBuffers = Value.AsBoolean(); break;
        case prIndexFieldNames: SetIndexFieldNames(Value.AsString()); break;
        case prCompressBlobMode: GetCommand()->SetProp(prCompressBlobMode, Value); break;
        case prReadOnly: break;
        case prLockFetchAll: FLockFetchAll = Value.AsBoolean(); break;
        case prExtendedFieldsInfo: FExtendedFieldsInfo = Value.AsBoolean(); break;
        case prDefaultValues: FDefaultValues = Value.AsBoolean(); break;
        case prFieldsOrigin: FFieldsOrigin = Value.AsBoolean(); break;
        default: RaiseUnknownProp(Prop);
    }
    return true;
}

bool TCRRecordSet::GetProp(Integer Prop, Variant& Value) {
    // Fewer properties can be read than set. One such as prFetchRows, which SetProp accepts, goes
    // to RaiseUnknownProp here.
    switch (Prop) {
        case prFetchAll: Value = FFetchAll; break;
        case prExtendedFieldsInfo: Value = FExtendedFieldsInfo; break;
        case prDefaultValues: Value = FDefaultValues; break;
        case prFieldsOrigin: Value = FFieldsOrigin; break;
        default: RaiseUnknownProp(Prop);
    }
    return true;
}
