// TDataSet: opening and closing, the ring of record buffers, navigation, editing, bookmarks
// and the data events that reach data sources and their links.

#include "platform/db/DB.h"

#include "platform/rtl/Strings.h"

#include <algorithm>
#include <exception>
#include <iterator>

// Keeps a sliding window of records over a cursor that descendants supply through the Internal*
// and GetRecord calls. buffers_ holds the loaded records in slots 0 to recordCount_-1 plus one
// spare slot, activeRecord_ is the row the user is on, and currentRecord_ is the slot the cursor
// stands on. Navigation reads into the spare slot and rotates the pointers, while editing changes
// the active buffer and then calls Resync to rebuild the window around the cursor. State changes
// and edits go out through DataEvent, which reaches the data sources unless controls are disabled
// or a block read is running. A cursor must be open and the ring sized by UpdateBufferCount before
// any record is read.
TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner), fields_(std::make_unique<TFields>(this)), fieldDefs_(std::make_unique<TFieldDefs>(this)) {}

// The loop over dataSources_ ends because SetDataSet(nullptr) takes the source off this list; a
// source that stayed on it would keep the loop running. The sources are detached before the fields
// are destroyed, so no link is left looking at a freed field.
TDataSet::~TDataSet() {
    // RemoveDataSource tests csDestroying, so detaching the sources below does not resize the ring
    // and call on descendant code that has already been destroyed.
    Destroying();
    // A descendant's destructor has closed its cursor already (see the header); what is left
    // here belongs to this class alone.
    state_ = dsInactive;
    while (!dataSources_.empty()) dataSources_.back()->SetDataSet(nullptr);
    DestroyFields();
    fields_->Clear();
}

void TDataSet::BeforeDestruction() {
    TComponent::BeforeDestruction();
    // The whole object is still alive here, so the descendant's closing steps run.
    SetActive(false);
}

// --- opening and closing ------------------------------------------------------------------

void TDataSet::SetActive(bool Value) {
    // While properties are being streamed in, the fields and links this dataset depends on may not
    // exist yet, so the wish is only stored. Loaded() carries it out.
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
        streamedActive_ = Value;
        return;
    }
    if (Active() == Value) return;
    if (Value) {
        DoBeforeOpen();
        try {
            OpenCursor(false);
        } catch (...) {
            // A failed open leaves the dataset closed and its buffers released.
            if (state_ != dsInactive) SetState(dsInactive);
            // CloseCursor runs after the state is already dsInactive, so listeners told of the
            // change do not take the half-open dataset for a usable one.
            CloseCursor();
            throw;
        }
        // A state of dsOpening means OpenCursor has not run DoInternalOpen yet. OpenCursorComplete
        // must then be called later, and it does the opening itself.
        if (state_ != dsOpening) OpenCursorComplete();
    } else {
        // The close handlers are left out during destruction, because their owner may be going
        // away too.
        bool destroying = ComponentState().Contains(csDestroying);
        if (!destroying) DoBeforeClose();
        SetState(dsInactive);
        CloseCursor();
        if (!destroying) DoAfterClose();
    }
}

// With InfoQuery only the field definitions are read and no cursor stays in use for records.
// Otherwise the real open happens here, unless it was put off by dsOpening.
void TDataSet::OpenCursor(bool InfoQuery) {
    if (InfoQuery) InternalInitFieldDefs();
    else if (state_ != dsOpening) DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
    // Taken before InternalOpen, which may create fields: a count of zero here is what tells
    // default fields from ones the program defined.
    defaultFields_ = fields_->Count() == 0;
    // Stays false if InternalOpen throws, so OpenCursorComplete can tell a finished open from a
    // broken one.
    internalOpenComplete_ = false;
    InternalOpen();
    internalOpenComplete_ = true;
    // CloseCursor left bufferCount_ at 0, so even the minimum of 1 counts as growth and
    // SetBufferCount loads the first records here.
    UpdateBufferCount();
    // Loading the first record went through ActivateBuffers, which clears bof_; the dataset still
    // stands at its start, so the flag is set again.
    bof_ = true;
}

void TDataSet::OpenCursorComplete() {
    if (state_ == dsOpening) {
        try {
            DoInternalOpen();
        } catch (...) {
            SetState(dsInactive);
            CloseCursor();
            throw;
        }
    }
    if (internalOpenComplete_) {
        SetState(dsBrowse);
        DoAfterOpen();
        // An empty dataset has no record to scroll to, so no scroll event follows the open.
        if (!IsEmpty()) DoAfterScroll();
    } else {
        SetState(dsInactive);
        CloseCursor();
    }
}

// The buffers are emptied and freed before InternalClose, while the descendant still has what it
// needs to release them. bufferCount_ goes back to 0 last, so that the next open loads records
// again.
void TDataSet::CloseCursor() {
    blockReadSize_ = 0;
    internalOpenComplete_ = false;
    FreeFieldBuffers();
    ClearBuffers();
    SetBufListSize(0);
    InternalClose();
    bufferCount_ = 0;
}

void TDataSet::CheckActive() {
    if (state_ == dsInactive) DatabaseError(SDataSetClosed, this);
}

void TDataSet::CheckInactive() {
    if (!Active()) return;
    // In the designer or during an update the dataset is closed quietly so the property can
    // change; at run time the caller gets an error instead.
    if (ComponentState().Contains(csUpdating) || ComponentState().Contains(csDesigning)) Close();
    else DatabaseError(SDataSetOpen, this);
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    if (streamedActive_) {
        // Cleared before the open, so a failed open or a second Loaded() does not try again.
        streamedActive_ = false;
        SetActive(true);
    }
}

// Setting the same state again does nothing, so modified_ survives and no event goes out. The new
// state is stored before the event, because listeners read it back.
void TDataSet::SetState(TDataSetState Value) {
    if (state_ == Value) return;
    state_ = Value;
    modified_ = false;
    DataEvent(deUpdateState, 0);
}

// Switches state without an event and raises disableCount_ so that nothing done meanwhile reaches
// the controls. The caller must pass the returned state to RestoreState, or controls stay
// disabled. Both calls clear modified_.
TDataSetState TDataSet::SetTempState(TDataSetState Value) {
    TDataSetState old = state_;
    state_ = Value;
    ++disableCount_;
    modified_ = false;
    return old;
}

void TDataSet::RestoreState(TDataSetState Value) {
    state_ = Value;
    --disableCount_;
    modified_ = false;
}

// Entries form a stack through outer_, the newest first. They must end in the reverse order of
// their creation, as scoped objects do, because the destructor simply puts outer_ back at the
// head.
TDataSet::TThreadTempState::TThreadTempState(const TDataSet* DataSet, TDataSetState State,
                                              TRecordBuffer CalcBuffer)
    : dataSet_(DataSet), state_(State), calcBuffer_(CalcBuffer), outer_(threadTempStates_) {
    threadTempStates_ = this;
}

TDataSet::TThreadTempState::~TThreadTempState() { threadTempStates_ = outer_; }

// Searches from the innermost entry outwards, so with nested entries for one dataset the latest
// wins. Entries for other datasets are passed over; null means the shared state applies.
const TDataSet::TThreadTempState* TDataSet::ThreadTempState() const {
    for (const TThreadTempState* s = threadTempStates_; s; s = s->outer_)
        if (s->dataSet_ == this) return s;
    return nullptr;
}

TDataSetState TDataSet::ThreadState() const {
    const TThreadTempState* s = ThreadTempState();
    return s ? s->state_ : state_;
}

TRecordBuffer TDataSet::ThreadCalcBuffer() const {
    // A thread in a state of its own never reads the buffer the using thread calculates in.
    const TThreadTempState* s = ThreadTempState();
    return s ? s->calcBuffer_ : calcBuffer_;
}

void TDataSet::SetObjectView(bool Value) {
    CheckInactive();
    objectView_ = Value;
}

void TDataSet::SetSparseArrays(bool Value) {
    CheckInactive();
    sparseArrays_ = Value;
}

void TDataSet::SetBlockReadSize(Integer Value) {
    if (Value == blockReadSize_) return;
    // A positive size, or one below -1, starts block reading; 0 and -1 end it. The cursor is first
    // moved to the active record, so that reading goes on from there.
    if (Value > 0 || Value < -1) {
        CheckActive();
        UpdateCursorPos();
        blockReadSize_ = Value;
        SetState(dsBlockRead);
    } else {
        blockReadSize_ = Value;
        if (state_ == dsBlockRead) {
            SetState(dsBrowse);
            // During block reading the controls were not told of any movement, so the window is
            // rebuilt around the cursor and shown.
            if (IsCursorOpen()) Resync(TResyncMode{});
        }
    }
}

// --- the buffer ring ----------------------------------------------------------------------

TRecordBuffer TDataSet::TempBuffer() const {
    if (static_cast<size_t>(recordCount_) >= buffers_.size()) return nullptr;
    return buffers_[static_cast<size_t>(recordCount_)];
}

void TDataSet::SetBufListSize(Integer Value) {
    Integer cur = static_cast<Integer>(buffers_.size());
    if (Value == cur) return;
    if (Value > cur) {
        // Reserving first means push_back does not have to allocate, so it cannot throw and lose a
        // buffer that was just allocated.
        buffers_.reserve(static_cast<size_t>(Value));
        for (Integer i = cur; i < Value; ++i) buffers_.push_back(AllocRecordBuffer());
    } else {
        // Frees from the end, so the buffers with the lowest indexes, which hold the loaded
        // records, keep their slots.
        for (Integer i = cur - 1; i >= Value; --i) {
            FreeRecordBuffer(buffers_[static_cast<size_t>(i)]);
            buffers_.pop_back();
        }
    }
}

// When records change slots, a link's first visible row has to move by the same amount to go on
// showing the same records.
void TDataSet::AdjustFirstRecord(Integer Delta) {
    if (Delta == 0) return;
    for (TDataSource* ds : dataSources_)
        for (TDataLink* link : ds->dataLinks_)
            if (link->Active()) link->firstRecord_ += Delta;
}

// The ring holds Value + 1 buffers, the extra one being the spare. When it shrinks, the records to
// keep must be moved to the front before SetBufListSize cuts off the tail.
void TDataSet::SetBufferCount(Integer Value) {
    if (Value < 1) Value = 1;
    if (Value == bufferCount_) return;
    if (Value < bufferCount_ && recordCount_ > 0) {
        // Keep the active record inside the smaller window: drop records from the front.
        Integer drop = std::max(0, activeRecord_ - (Value - 1));
        if (drop > 0) {
            // Example: 8 records, active 5, new size 3. drop is 5 - 2 = 3, so slots 3 to 7 move to
            // the front, the active record becomes 2 and the count 5, which is then cut to 3. The
            // rotation stops at recordCount_ and leaves the spare alone.
            std::rotate(buffers_.begin(), buffers_.begin() + drop, buffers_.begin() + recordCount_);
            recordCount_ -= drop;
            activeRecord_ -= drop;
            AdjustFirstRecord(-drop);
        }
        if (recordCount_ > Value) recordCount_ = Value;
        // The records have changed slots, so the remembered cursor slot may now name another
        // record.
        CursorPosChanged();
    }
    SetBufListSize(Value + 1);
    Integer old = bufferCount_;
    bufferCount_ = Value;
    if (Value > old && !ComponentState().Contains(csDestroying)) {
        GetNextRecords();
        if (recordCount_ < bufferCount_) {
            Integer added = GetPriorRecords();
            activeRecord_ += added;
            AdjustFirstRecord(added);
        }
    }
    // Active links work out their visible range again, since the window they look into has a new
    // size.
    for (TDataSource* ds : dataSources_)
        for (TDataLink* link : ds->dataLinks_)
            if (link->Active()) link->UpdateRange();
}

// The ring is as large as the greediest link asks for, and at least 1. Links wanting 5 and 12 rows
// give a window of 12 and, with the spare, 13 buffers.
void TDataSet::UpdateBufferCount() {
    if (!IsCursorOpen()) return;
    Integer count = 1;
    for (TDataSource* ds : dataSources_)
        for (TDataLink* link : ds->dataLinks_) count = std::max(count, link->BufferCount());
    SetBufferCount(count);
}

// Only the bookkeeping is reset; the buffers stay allocated. bof_ and eof_ both true is the mark
// of an empty window, and currentRecord_ at -1 makes the next SetCurrentRecord move the cursor.
void TDataSet::ClearBuffers() {
    recordCount_ = 0;
    activeRecord_ = 0;
    currentRecord_ = -1;
    bof_ = true;
    eof_ = true;
}

void TDataSet::ActivateBuffers() {
    recordCount_ = 1;
    activeRecord_ = 0;
    bof_ = false;
    eof_ = false;
}

// Moves one pointer and shifts those between; record contents are not copied. With A B C D, moving
// 0 to 3 gives B C D A, and moving 3 to 0 gives D A B C.
void TDataSet::MoveBuffer(Integer CurIndex, Integer NewIndex) {
    if (CurIndex == NewIndex) return;
    TRecordBuffer b = buffers_[static_cast<size_t>(CurIndex)];
    if (CurIndex < NewIndex)
        std::copy(buffers_.begin() + CurIndex + 1, buffers_.begin() + NewIndex + 1, buffers_.begin() + CurIndex);
    else
        std::copy_backward(buffers_.begin() + NewIndex, buffers_.begin() + CurIndex, buffers_.begin() + CurIndex + 1);
    buffers_[static_cast<size_t>(NewIndex)] = b;
}

// Puts the cursor on the record held in a slot, and skips the move if it is there already. The
// flag matters for new records: one flagged bfBOF or bfEOF has no place of its own in the data, so
// the cursor goes to that end instead.
void TDataSet::SetCurrentRecord(Integer Index) {
    if (currentRecord_ == Index) return;
    // A one-way cursor cannot be moved back, so only the slot number is noted.
    if (!isUniDirectional_) {
        TRecordBuffer buffer = buffers_[static_cast<size_t>(Index)];
        switch (GetBookmarkFlag(buffer)) {
            case bfCurrent:
            case bfInserted: InternalSetToRecord(buffer); break;
            case bfBOF: InternalFirst(); break;
            case bfEOF: InternalLast(); break;
        }
    }
    currentRecord_ = Index;
}

void TDataSet::UpdateCursorPos() {
    if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

// Reads the record after the last loaded one into the spare slot. The cursor is moved to the last
// slot first, because it may have been left elsewhere by an earlier read in the other direction.
bool TDataSet::GetNextRecord() {
    TGetMode mode = gmNext;
    if (recordCount_ > 0) {
        SetCurrentRecord(recordCount_ - 1);
        if (state_ == dsInsert && currentRecord_ == activeRecord_ && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
            mode = gmCurrent;
    }
    bool ok = GetRecord(buffers_[static_cast<size_t>(recordCount_)], mode, true) == grOK;
    if (ok) {
        if (recordCount_ == 0) {
            ActivateBuffers();
        } else if (recordCount_ < bufferCount_) {
            ++recordCount_;
        } else {
            // The ring is full: the oldest record becomes the new spare and the record just read
            // takes the last slot. With three rows 1 2 3 and 4 in the spare, the slots become 2 3
            // 4 and spare 1.
            MoveBuffer(0, recordCount_);
        }
        currentRecord_ = recordCount_ - 1;
    } else {
        CursorPosChanged();
    }
    return ok;
}

// The mirror of GetNextRecord: the spare is turned into slot 0. In a full ring the last record
// falls into the spare slot and activeRecord_ keeps its number, so it then names the record
// before.
bool TDataSet::GetPriorRecord() {
    if (recordCount_ > 0) SetCurrentRecord(0);
    bool ok = GetRecord(buffers_[static_cast<size_t>(recordCount_)], gmPrior, true) == grOK;
    if (ok) {
        if (recordCount_ == 0) {
            ActivateBuffers();
        } else {
            MoveBuffer(recordCount_, 0);
            if (recordCount_ < bufferCount_) {
                ++recordCount_;
                // The other records moved up one slot, so the active number moves with them and
                // still names the same record.
                ++activeRecord_;
            }
        }
        currentRecord_ = 0;
    } else {
        CursorPosChanged();
    }
    return ok;
}

Integer TDataSet::GetNextRecords() {
    Integer n = 0;
    while (recordCount_ < bufferCount_ && GetNextRecord()) ++n;
    return n;
}

Integer TDataSet::GetPriorRecords() {
    if (isUniDirectional_) return 0;
    Integer n = 0;
    while (recordCount_ < bufferCount_ && GetPriorRecord()) ++n;
    return n;
}

// Rebuilds the window around the record the cursor is on, and needs at least the spare buffer to
// be allocated. Callers place the cursor first. A one-way dataset cannot reread earlier rows and
// is left as it is.
void TDataSet::Resync(TResyncMode Mode) {
    if (isUniDirectional_) return;
    TRecordBuffer temp = buffers_[static_cast<size_t>(recordCount_)];
    if (Mode.Contains(rmExact)) {
        CursorPosChanged();
        // With rmExact the record must still be there, and its absence is an error. Otherwise the
        // next record and then the one before it will do, and if none of the three can be read the
        // dataset is shown as empty.
        if (GetRecord(temp, gmCurrent, true) != grOK) DatabaseError(SRecordNotFound, this);
    } else if (GetRecord(temp, gmCurrent, false) != grOK && GetRecord(temp, gmNext, false) != grOK &&
               GetRecord(temp, gmPrior, false) != grOK) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
        return;
    }
    // Read before ActivateBuffers sets activeRecord_ to 0. It is the number of rows wanted above
    // the record: with rmCenter and 10 buffers that is 4, otherwise the old row is kept.
    Integer count = Mode.Contains(rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
    MoveBuffer(recordCount_, 0);
    ActivateBuffers();
    ThenClosing(
        [&] {
            while (count > 0 && GetPriorRecord()) --count;
            // After the rows above, the space below is filled; if the data ends early, the second
            // GetPriorRecords fills what is left from above.
            GetNextRecords();
            GetPriorRecords();
        },
        [&] { DataEvent(deDataSetChange, 0); });
}

// --- navigation ---------------------------------------------------------------------------

void TDataSet::First() {
    CheckBrowseMode();
    DoBeforeScroll();
    // With no record loaded, GetNextRecord does not move the cursor by slot and so reads on from
    // where InternalFirst puts it.
    ClearBuffers();
    ThenClosing(
        [&] {
            InternalFirst();
            GetNextRecord();
            GetNextRecords();
        },
        [&] {
            // ActivateBuffers cleared the flag when the first record came in. On an empty dataset
            // eof_ is still true from ClearBuffers, so both flags hold.
            bof_ = true;
            DataEvent(deDataSetChange, 0);
        });
    DoAfterScroll();
}

void TDataSet::Last() {
    if (isUniDirectional_) DatabaseError(u"Operation not allowed on a unidirectional dataset", this);
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    ThenClosing(
        [&] {
            InternalLast();
            // The first read makes the last record active in slot 0. Each further one goes in
            // above it and raises activeRecord_, so with three buffers the active row ends at 2.
            GetPriorRecord();
            GetPriorRecords();
        },
        [&] {
            eof_ = true;
            DataEvent(deDataSetChange, 0);
        });
    DoAfterScroll();
}

// Returns the distance really moved, negative for backward moves, which is shorter than asked for
// when an end of the data is met.
Integer TDataSet::MoveBy(Integer Distance) {
    CheckBrowseMode();
    Integer result = 0;
    DoBeforeScroll();
    if ((Distance > 0 && !eof_) || (Distance < 0 && !bof_)) {
        bof_ = false;
        eof_ = false;
        Integer oldRecordCount = recordCount_;
        Integer scrollDistance = 0;
        ThenClosing(
            [&] {
                while (Distance > 0) {
                    if (activeRecord_ < recordCount_ - 1) {
                        ++activeRecord_;
                    } else {
                        // Only a full ring pushes a record out at the other end, so only then do
                        // the rows on screen shift. With 3 full buffers and active row 2, moving
                        // by 2 reads two records, keeps row 2 and gives a scroll distance of -2.
                        Integer shift = recordCount_ < bufferCount_ ? 0 : 1;
                        if (GetNextRecord()) {
                            scrollDistance -= shift;
                        } else {
                            eof_ = true;
                            break;
                        }
                    }
                    --Distance;
                    ++result;
                }
                while (Distance < 0) {
                    if (activeRecord_ > 0) {
                        --activeRecord_;
                    } else {
                        Integer shift = recordCount_ < bufferCount_ ? 0 : 1;
                        if (GetPriorRecord()) {
                            scrollDistance += shift;
                        } else {
                            bof_ = true;
                            break;
                        }
                    }
                    ++Distance;
                    --result;
                }
            },
            [&] {
                // A changed number of rows calls for a full redraw; otherwise the links can scroll
                // by the distance, which is 0 when only the active row moved.
                if (recordCount_ != oldRecordCount) DataEvent(deDataSetChange, 0);
                else DataEvent(deDataSetScroll, scrollDistance);
            });
        DoAfterScroll();
    }
    return result;
}

void TDataSet::Next() {
    if (blockReadSize_ > 0) BlockReadNext();
    else MoveBy(1);
}

void TDataSet::Prior() { MoveBy(-1); }

void TDataSet::BlockReadNext() {
    // Reading in blocks skips the browse checks and the scroll events: nothing is shown.
    if (activeRecord_ < recordCount_ - 1) {
        ++activeRecord_;
    } else if (GetNextRecord()) {
        // In a full ring this leaves the row number as it was; in a growing one it steps on to the
        // record just read.
        activeRecord_ = recordCount_ - 1;
    } else {
        eof_ = true;
        return;
    }
    bof_ = false;
    DataEvent(deDataSetScroll, -1);
}

void TDataSet::Refresh() {
    DoBeforeRefresh();
    CheckBrowseMode();
    UpdateCursorPos();
    // The cursor was placed on the active record just before, so Resync rebuilds the window around
    // that record or a near neighbour.
    ThenClosing([&] { InternalRefresh(); }, [&] { Resync(TResyncMode{}); });
    DoAfterRefresh();
}

// --- editing ------------------------------------------------------------------------------

void TDataSet::CheckCanModify() {
    if (!CanModify()) DatabaseError(SDataSetReadOnly, this);
}

// Runs the step until it succeeds or the handler gives up. daFail, also the default without a
// handler, throws the error on, daAbort ends with a silent exception, and another action tries
// again. The cursor is placed anew on each try, since a failed one may have moved it.
void TDataSet::CheckOperation(const std::function<void()>& Operation, const TDataSetErrorEvent& ErrorEvent) {
    for (;;) {
        try {
            UpdateCursorPos();
            Operation();
            return;
        } catch (EDatabaseError& E) {
            TDataAction action = daFail;
            if (ErrorEvent) ErrorEvent(this, E, action);
            if (action == daFail) throw;
            if (action == daAbort) Abort();
        }
    }
}

void TDataSet::Edit() {
    if (state_ == dsEdit || state_ == dsInsert) return;
    // There is nothing to edit in an empty dataset, so a new record is started.
    if (recordCount_ == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeEdit();
    CheckOperation([this] { InternalEdit(); }, onEditError_);
    GetCalcFields(ActiveBuffer());
    // The state changes only after InternalEdit has succeeded, so a refused edit leaves the
    // dataset browsing.
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    DoAfterEdit();
}

void TDataSet::BeginInsertAppend() {
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
}

void TDataSet::EndInsertAppend() {
    SetState(dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        // A failing new-record handler undoes the insertion: the dataset goes back to browsing and
        // Resync drops the new buffer from the window.
        UpdateCursorPos();
        FreeFieldBuffers();
        SetState(dsBrowse);
        Resync(TResyncMode{});
        throw;
    }
    // Default values set by the handler do not count as changes, so leaving an untouched new
    // record cancels it instead of posting it.
    modified_ = false;
    DataEvent(deDataSetChange, 0);
    DoAfterInsert();
}

void TDataSet::Insert() {
    BeginInsertAppend();
    // Taken before the buffers move, while the active slot still holds the record the new one goes
    // in front of.
    TBookmark oldCurrent = GetBookmark();
    // The spare becomes the active slot and the rows from there on move down. In a full ring the
    // last row drops into the spare.
    MoveBuffer(recordCount_, activeRecord_);
    TRecordBuffer buffer = ActiveBuffer();
    InitRecord(buffer);
    if (recordCount_ == 0) SetBookmarkFlag(buffer, bfBOF);
    else SetBookmarkData(buffer, oldCurrent);
    if (recordCount_ < bufferCount_) ++recordCount_;
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Append() {
    BeginInsertAppend();
    ClearBuffers();
    TRecordBuffer buffer = buffers_[0];
    InitRecord(buffer);
    // Replaces the bfInserted flag from InitRecord. GetPriorRecords then positions by slot 0, goes
    // to the end of the data and fills the rows above the new one.
    SetBookmarkFlag(buffer, bfEOF);
    recordCount_ = 1;
    bof_ = false;
    GetPriorRecords();
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::InitRecord(TRecordBuffer Buffer) {
    InternalInitRecord(Buffer);
    ClearCalcFields(Buffer);
    SetBookmarkFlag(Buffer, bfInserted);
}

void TDataSet::Post() {
    // Lets the links write pending input into the fields first. It also raises an error when the
    // dataset is not in an edit mode.
    UpdateRecord();
    if (state_ != dsEdit && state_ != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforePost();
    CheckOperation([this] { InternalPost(); }, onPostError_);
    FreeFieldBuffers();
    // Reached only if InternalPost succeeded; after an error the dataset stays in its edit state
    // and the input is kept.
    SetState(dsBrowse);
    Resync(TResyncMode{});
    DoAfterPost();
}

void TDataSet::InternalPost() { CheckRequiredFields(); }

void TDataSet::CheckRequiredFields() {
    for (Integer i = 0; i < fields_->Count(); ++i) {
        TField* f = fields_->Fields(i);
        if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull()) {
            // Focus moves before the error is thrown, because the throw ends the check at the
            // first empty field.
            f->FocusControl();
            DatabaseErrorFmt(SFieldRequired, {f->DisplayName()});
        }
    }
}

void TDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeCancel();
    // Noted before the state changes. Cancelling an insertion makes another record active, which
    // counts as scrolling; cancelling an edit does not.
    bool scrollEvents = state_ == dsInsert;
    if (scrollEvents) DoBeforeScroll();
    UpdateCursorPos();
    InternalCancel();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(TResyncMode{});
    DoAfterCancel();
    if (scrollEvents) DoAfterScroll();
}

void TDataSet::Delete() {
    CheckActive();
    // The record being inserted is not in the data yet, so deleting it means cancelling it.
    if (state_ == dsInsert || state_ == dsSetKey) {
        Cancel();
        return;
    }
    if (recordCount_ == 0) DatabaseError(SDataSetEmpty, this);
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeDelete();
    DoBeforeScroll();
    CheckOperation([this] { InternalDelete(); }, onDeleteError_);
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(TResyncMode{});
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    switch (state_) {
        case dsEdit:
        case dsInsert:
            // Must come before modified_ is read, as pending input written now can set it. A
            // changed record is posted and an unchanged one cancelled.
            UpdateRecord();
            if (modified_) Post();
            else Cancel();
            break;
        case dsSetKey: Post(); break;
        default: break;
    }
}

void TDataSet::UpdateRecord() {
    if (!dsEditModes.Contains(state_)) DatabaseError(SNotEditing, this);
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::ClearFields() {
    if (!dsEditModes.Contains(state_)) DatabaseError(SNotEditing, this);
    DataEvent(deCheckBrowseMode, 0);
    FreeFieldBuffers();
    InternalInitRecord(ActiveBuffer());
    if (state_ != dsSetKey) GetCalcFields(ActiveBuffer());
    DataEvent(deRecordChange, 0);
}

void TDataSet::FreeFieldBuffers() {
    // Blob fields forget that they were written in the finished edit.
    ForEachField([](TField* f) {
        if (auto* b = f->BlobFieldOrNull()) b->SetModified(false);
    });
}

void TDataSet::SetFields(const std::vector<Variant>& Values) {
    bool setKey = state_ == dsSetKey;
    for (size_t i = 0; i < Values.size(); ++i) {
        if (static_cast<Integer>(i) >= fields_->Count()) break;
        const Variant& v = Values[i];
        // An unassigned value skips its field, while a Null is written. Values beyond the last
        // field are ignored.
        if (VarIsEmpty(v)) continue;
        TField* f = fields_->Fields(static_cast<Integer>(i));
        // Fields that are not data fields and cannot be changed are passed over, so a list of
        // values may line up with calculated fields.
        if (!setKey && !f->CanModify() && f->FieldKind() != fkData) continue;
        f->SetAsVariant(v);
    }
}

void TDataSet::AppendRecord(const std::vector<Variant>& Values) {
    Append();
    SetFields(Values);
    Post();
}

void TDataSet::InsertRecord(const std::vector<Variant>& Values) {
    Insert();
    SetFields(Values);
    Post();
}

void TDataSet::InternalHandleException() {
    // A bare throw with no exception being handled would end the program, hence the test.
    if (std::current_exception()) throw;
}

// --- bookmarks ----------------------------------------------------------------------------

bool TDataSet::BookmarkAvailable() {
    // A record being inserted carries another flag than bfCurrent and so has no bookmark;
    // GetBookmark then returns an empty one, which GotoBookmark ignores.
    return (state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert) && !IsEmpty() &&
           GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
    if (!BookmarkAvailable()) return TBookmark();
    TBookmark b(static_cast<size_t>(bookmarkSize_));
    GetBookmarkData(ActiveBuffer(), b);
    return b;
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
    if (Bookmark.empty()) return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(Bookmark);
    // The exact record must be found, or an error is raised, and it is shown in the middle of the
    // window.
    Resync(TResyncMode{rmExact, rmCenter});
    DoAfterScroll();
}

// --- controls and data events -------------------------------------------------------------

void TDataSet::DisableControls() {
    // Only the outermost call notes the state and resets the pending event; nested calls just
    // count.
    if (disableCount_ == 0) {
        disableState_ = state_;
        enableEvent_ = deDataSetChange;
    }
    ++disableCount_;
}

void TDataSet::EnableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ != 0) return;
    // Sent only by the call that brings the count to 0. A state change hidden meanwhile is
    // reported first, then one event stands for all the others, and that one is left out if the
    // dataset was or is closed.
    if (disableState_ != state_) DataEvent(deUpdateState, 0);
    if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_, 0);
}

void TDataSet::UpdateCalcFields() {
    if (state_ != dsSetKey && autoCalcFields_ && hasCalcFields_ && IsCursorOpen() && ActiveBuffer()) {
        CalculateFields(ActiveBuffer());
    }
}

void TDataSet::DataEvent(TDataEvent Event, NativeInt Info) {
    // Told for every default field made and freed at each open and close; the dataset itself
    // has nothing to do for it.
    if (Event == deFieldListChange && dataSources_.empty()) return;
    bool notify = !(ControlsDisabled() || state_ == dsBlockRead);
    switch (Event) {
        case deFieldChange: {
            // For this event Info must carry the address of the field. Calculated fields are
            // brought up to date before Change(), so its handlers see matching values.
            auto* field = reinterpret_cast<TField*>(Info);
            if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) modified_ = true;
            UpdateCalcFields();
            field->Change();
            break;
        }
        case deFieldListChange:
        case deLayoutChange:
            if (Event == deLayoutChange && ControlsDisabled()) enableEvent_ = deLayoutChange;
            break;
        case dePropertyChange: fieldDefs_->SetUpdated(false); break;
        case deUpdateState:
            // A state change gets through even while controls are disabled, turned into
            // deDisabledStateChange with Info 1 for open and 0 for closed.
            if (ControlsDisabled()) {
                Event = deDisabledStateChange;
                Info = state_ != dsInactive ? 1 : 0;
                notify = true;
                // The fields may have been rebuilt meanwhile: controls lay themselves out again.
                enableEvent_ = deLayoutChange;
            }
            break;
        default: break;
    }
    if (notify) TellListeners(dataSources_, [&](TDataSource* source) { source->DataEvent(Event, Info); });
}

void TDataSet::AddDataSource(TDataSource* DataSource) {
    dataSources_.push_back(DataSource);
    // The new source's links may want more rows than the ring holds now.
    UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* DataSource) {
    auto it = std::find(dataSources_.begin(), dataSources_.end(), DataSource);
    if (it != dataSources_.end()) dataSources_.erase(it);
    if (!ComponentState().Contains(csDestroying)) UpdateBufferCount();
}

bool TDataSet::IsLinkedTo(TDataSource* ADataSource) {
    // Follows the chain of master sources; a chain that meets itself is linked.
    std::vector<TDataSet*> seen;
    for (TDataSource* src = ADataSource; src; ) {
        TDataSet* ds = src->DataSet();
        if (!ds) return false;
        if (ds == this) return true;
        // A dataset met before ends the walk; without this, a ring of masters that leaves this
        // dataset out would be followed for ever.
        if (std::find(seen.begin(), seen.end(), ds) != seen.end()) return false;
        seen.push_back(ds);
        src = ds->DataSource();
    }
    return false;
}

void TDataSet::GetDetailLinkFields(std::vector<TField*>& MasterFields, std::vector<TField*>& DetailFields) {
    MasterFields.clear();
    DetailFields.clear();
}

// Only open details are listed, and a detail joined through two links appears twice.
void TDataSet::GetDetailDataSets(std::vector<TDataSet*>& List) {
    List.clear();
    for (TDataSource* ds : dataSources_)
        for (TDataLink* link : ds->dataLinks_)
            if (auto* detail = dynamic_cast<TDetailDataLink*>(link))
                if (TDataSet* d = detail->DetailDataSet(); d && d->Active()) List.push_back(d);
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
}

// --- event listeners ----------------------------------------------------------------------

// The listeners of one dataset. A listener may add or remove listeners, its own included,
// while the event runs: each is looked up by its number just before it is called.
class TDataSetEventListeners {
public:
    struct TEntry {
        Integer Id;
        TDataSetListenedEvent Event;
        TDataSetListenerOrder Order;
        TDataSetNotifyEvent Listener;
    };
    Integer Add(TDataSetListenedEvent Event, TDataSetListenerOrder Order, TDataSetNotifyEvent Listener) {
        // Numbers start at 1 and are never reused, which leaves 0 free to mean no subscription.
        FEntries.push_back(TEntry{++FLastId, Event, Order, std::move(Listener)});
        return FLastId;
    }
    void Remove(Integer Id) {
        std::erase_if(FEntries, [Id](const TEntry& Entry) { return Entry.Id == Id; });
    }
    bool Contains(Integer Id) const {
        return std::any_of(FEntries.begin(), FEntries.end(), [Id](const TEntry& Entry) { return Entry.Id == Id; });
    }
    // The numbers are collected before the first call, so a listener added during the event waits
    // for the next one, and a listener removed during it is no longer called.
    void Fire(TDataSet* DataSet, TDataSetListenedEvent Event, TDataSetListenerOrder Order) {
        if (FEntries.empty()) return;
        std::vector<Integer> ids;
        for (const TEntry& entry : FEntries)
            if (entry.Event == Event && entry.Order == Order) ids.push_back(entry.Id);
        for (Integer id : ids) {
            const auto found =
                std::find_if(FEntries.begin(), FEntries.end(), [id](const TEntry& Entry) { return Entry.Id == id; });
            if (found == FEntries.end()) continue;
            // A copy: the listener may remove itself.
            const TDataSetNotifyEvent listener = found->Listener;
            if (listener) listener(DataSet);
        }
    }

private:
    std::vector<TEntry> FEntries;
    Integer FLastId = 0;
};

TDataSetEventSubscription& TDataSetEventSubscription::operator=(TDataSetEventSubscription&& Other) noexcept {
    if (this == &Other) return *this;
    // Ends the subscription held so far before taking over the other. The other's number is set to
    // 0, so its destruction cannot remove the listener now owned here.
    Reset();
    FListeners = std::move(Other.FListeners);
    FId = Other.FId;
    Other.FId = 0;
    return *this;
}

void TDataSetEventSubscription::Reset() {
    // The list is held weakly: if the dataset has gone, lock() gives nothing and there is nothing
    // to remove.
    if (FId != 0)
        if (const std::shared_ptr<TDataSetEventListeners> listeners = FListeners.lock()) listeners->Remove(FId);
    FListeners.reset();
    FId = 0;
}

bool TDataSetEventSubscription::Listening() const {
    const std::shared_ptr<TDataSetEventListeners> listeners = FListeners.lock();
    return FId != 0 && listeners && listeners->Contains(FId);
}

TDataSetEventSubscription TDataSet::ListenEvent(TDataSetListenedEvent Event, TDataSetListenerOrder Order,
                                                TDataSetNotifyEvent Listener) {
    // Made on first use, so a dataset without listeners carries no list.
    if (!eventListeners_) eventListeners_ = std::make_shared<TDataSetEventListeners>();
    const Integer id = eventListeners_->Add(Event, Order, std::move(Listener));
    return TDataSetEventSubscription(eventListeners_, id);
}

void TDataSet::FireListeners(TDataSetListenedEvent Event, TDataSetListenerOrder Order) {
    if (!eventListeners_) return;
    // Held while the listeners run: the list stays even if one of them frees the dataset.
    const std::shared_ptr<TDataSetEventListeners> listeners = eventListeners_;
    listeners->Fire(this, Event, Order);
}

// --- event steps --------------------------------------------------------------------------

void TDataSet::DoBeforeOpen() { if (beforeOpen_) beforeOpen_(this); }
void TDataSet::DoAfterOpen() {
    AroundListeners(dleAfterOpen, [this] { if (afterOpen_) afterOpen_(this); });
}
void TDataSet::DoBeforeClose() { if (beforeClose_) beforeClose_(this); }
void TDataSet::DoAfterClose() {
    AroundListeners(dleAfterClose, [this] { if (afterClose_) afterClose_(this); });
}
void TDataSet::DoBeforeInsert() { if (beforeInsert_) beforeInsert_(this); }
void TDataSet::DoAfterInsert() {
    AroundListeners(dleAfterInsert, [this] { if (afterInsert_) afterInsert_(this); });
}
void TDataSet::DoBeforeEdit() { if (beforeEdit_) beforeEdit_(this); }
void TDataSet::DoAfterEdit() {
    AroundListeners(dleAfterEdit, [this] { if (afterEdit_) afterEdit_(this); });
}
void TDataSet::DoBeforePost() { if (beforePost_) beforePost_(this); }
void TDataSet::DoAfterPost() {
    AroundListeners(dleAfterPost, [this] { if (afterPost_) afterPost_(this); });
}
void TDataSet::DoBeforeCancel() { if (beforeCancel_) beforeCancel_(this); }
void TDataSet::DoAfterCancel() {
    AroundListeners(dleAfterCancel, [this] { if (afterCancel_) afterCancel_(this); });
}
void TDataSet::DoBeforeDelete() {
    AroundListeners(dleBeforeDelete, [this] { if (beforeDelete_) beforeDelete_(this); });
}
void TDataSet::DoAfterDelete() { if (afterDelete_) afterDelete_(this); }
void TDataSet::DoBeforeScroll() { if (beforeScroll_) beforeScroll_(this); }
void TDataSet::DoAfterScroll() {
    AroundListeners(dleAfterScroll, [this] { if (afterScroll_) afterScroll_(this); });
}
void TDataSet::DoBeforeRefresh() { if (beforeRefresh_) beforeRefresh_(this); }
void TDataSet::DoAfterRefresh() { if (afterRefresh_) afterRefresh_(this); }
void TDataSet::DoOnNewRecord() { if (onNewRecord_) onNewRecord_(this); }
void TDataSet::DoOnCalcFields() { if (onCalcFields_) onCalcFields_(this); }

// --- provider support ---------------------------------------------------------------------

String TDataSet::ProviderGetKeyFields() {
    String result;
    ForEachField([&](TField* f) {
        if (!f->ProviderFlags().Contains(pfInKey)) return;
        if (!result.empty()) result += u";";
        result += f->FieldName();
    });
    return result;
}

// The base class cannot run statements and answers with an error. It returns no value because
// DatabaseErrorFmt throws.
Integer TDataSet::ProviderExecuteStatement(const String& ASQL, TParams* /*AParams*/, TDataSet** /*ResultSet*/) {
    DatabaseErrorFmt(SProviderSQLNotSupported, {ASQL}, this);
}

void TDataSet::ProviderExecute() { DatabaseErrorFmt(SProviderExecuteNotSupported, {Name()}, this); }
