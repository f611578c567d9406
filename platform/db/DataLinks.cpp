// Data sources and data links: how controls and detail datasets learn of a dataset's changes.

#include "platform/db/DB.h"
#include "platform/rtl/BasicActions.h"

#include <algorithm>

// --- TDataSource --------------------------------------------------------------------------

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

// The handlers are cleared first, so that detaching the dataset and the links below cannot call
// back into user code. Each SetDataSource(nullptr) takes its link out of dataLinks_, which is what
// ends the loop.
TDataSource::~TDataSource() {
    Destroying();
    onStateChange_ = nullptr;
    onDataChange_ = nullptr;
    onUpdateData_ = nullptr;
    SetDataSet(nullptr);
    while (!dataLinks_.empty()) dataLinks_.back()->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* ADataSet) {
    if (ADataSet == dataSet_) return;
    // Checked before anything is changed, so a refused dataset leaves the current connection
    // intact.
    if (ADataSet && IsLinkedTo(ADataSet)) DatabaseError(SCircularDataLink, this);
    if (dataSet_) {
        dataSet_->RemoveFreeNotification(this);
        dataSet_->RemoveDataSource(this);
    }
    dataSet_ = ADataSet;
    if (dataSet_) {
        dataSet_->FreeNotification(this);
        dataSet_->AddDataSource(this);
    }
    // Runs last because the new state is read from dataSet_, and links that hear of it may look at
    // the dataset at once.
    UpdateState();
}

void TDataSource::SetEnabled(bool Value) {
    if (Value == enabled_) return;
    enabled_ = Value;
    UpdateState();
}

void TDataSource::Edit() {
    // dsBrowse implies a dataset: UpdateState yields dsInactive whenever dataSet_ is null.
    if (autoEdit_ && state_ == dsBrowse) dataSet_->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* ADataSet) {
    // This source feeds ADataSet when a chain of master sources leads from it back here.
    for (TDataSet* ds = ADataSet; ds;) {
        TDataSource* src = ds->DataSource();
        if (!src) return false;
        if (src == this) return true;
        ds = src->DataSet();
        // Back at the starting dataset without meeting this source, so the chain is a loop that
        // does not involve it.
        if (ds == ADataSet) return false;
    }
    return false;
}

void TDataSource::AddDataLink(TDataLink* DataLink) {
    dataLinks_.push_back(DataLink);
    // The back pointer must be set before UpdateState, which reads the source's state through it.
    DataLink->dataSource_ = this;
    if (dataSet_) dataSet_->UpdateBufferCount();
    DataLink->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* DataLink) {
    // Cleared first so that UpdateState finds no source and turns the link inactive and not
    // editing.
    DataLink->dataSource_ = nullptr;
    auto it = std::find(dataLinks_.begin(), dataLinks_.end(), DataLink);
    if (it != dataLinks_.end()) dataLinks_.erase(it);
    DataLink->UpdateState();
    if (dataSet_ && !ComponentState().Contains(csDestroying)) dataSet_->UpdateBufferCount();
}

void TDataSource::NotifyDataLinks(TDataEvent Event, NativeInt Info) {
    // Links may come and go while they are told.
    TellListeners(dataLinks_, [&](TDataLink* link) { link->DataEvent(Event, Info); });
}

void TDataSource::DataEvent(TDataEvent Event, NativeInt Info) {
    // The event is not passed on directly. SetState sends it to the links only if the state really
    // differs, so repeated notifications stop here.
    if (Event == deUpdateState) {
        UpdateState();
        return;
    }
    if (state_ == dsInactive) return;
    // Links hear of the event before the user's handlers run, so a handler sees links that are
    // already up to date.
    NotifyDataLinks(Event, Info);
    switch (Event) {
        case deFieldChange:
        case deRecordChange:
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange:
            // Info carries a field pointer only for deFieldChange. For a scroll it is a distance,
            // so the handler gets null, meaning the record as a whole.
            if (onDataChange_) onDataChange_(this, Event == deFieldChange ? reinterpret_cast<TField*>(Info) : nullptr);
            break;
        case deUpdateRecord:
            if (onUpdateData_) onUpdateData_(this);
            break;
        default: break;
    }
}

void TDataSource::SetState(TDataSetState Value) {
    if (Value == state_) return;
    TDataSetState prior = state_;
    // Stored before the links are told, because they answer by reading State() back from this
    // source.
    state_ = Value;
    NotifyDataLinks(deUpdateState, 0);
    if (ComponentState().Contains(csDestroying)) return;
    if (onStateChange_) onStateChange_(this);
    // Leaving dsInactive makes data appear where there was none, so it also counts as a data
    // change.
    if (prior == dsInactive && onDataChange_) onDataChange_(this, nullptr);
}

void TDataSource::UpdateState() {
    SetState(enabled_ && dataSet_ ? dataSet_->State() : dsInactive);
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The dataset is going away, so the pointer is dropped here without the RemoveFreeNotification
    // call that SetDataSet would make.
    if (Operation == opRemove && AComponent == dataSet_) {
        dataSet_->RemoveDataSource(this);
        dataSet_ = nullptr;
        UpdateState();
    }
}

// --- TDataLink ----------------------------------------------------------------------------

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
    // Going away is not a change the descendant (already destroyed) should hear of.
    active_ = false;
    // With both flags already false, the UpdateState call inside RemoveDataLink finds nothing to
    // change and calls neither ActiveChanged nor EditingChanged.
    editing_ = false;
    dataSourceFixed_ = false;
    if (dataSource_) dataSource_->RemoveDataLink(this);
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

// Moving between two active sources passes through the inactive state: RemoveDataLink deactivates
// the link and resets firstRecord_, then AddDataLink activates it again, so ActiveChanged runs
// twice.
void TDataLink::SetDataSource(TDataSource* ADataSource) {
    if (ADataSource == dataSource_) return;
    if (dataSourceFixed_) DatabaseError(SDataSourceChange, dataSource_);
    if (dataSource_) dataSource_->RemoveDataLink(this);
    if (ADataSource) ADataSource->AddDataLink(this);
}

void TDataLink::SetReadOnly(bool Value) {
    if (Value == readOnly_) return;
    readOnly_ = Value;
    UpdateState();
}

void TDataLink::UpdateState() {
    SetActive(dataSource_ && dataSource_->State() != dsInactive);
    // dsSetKey is among dsEditModes, so a link also counts as editing while search keys are
    // entered.
    SetEditing(dataSource_ && dsEditModes.Contains(dataSource_->State()) && !readOnly_);
}

void TDataLink::SetActive(bool Value) {
    if (Value == active_) return;
    active_ = Value;
    // The window is placed before ActiveChanged, so a descendant already finds the active record
    // inside it.
    if (Value) UpdateRange();
    else firstRecord_ = 0;
    ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
    if (Value == editing_) return;
    editing_ = Value;
    EditingChanged();
}

// Places this link's window of bufferCount_ rows over the dataset's ring so that the active record
// stays visible. With activeRecord_ 7, a window of 5 and a ring of 10, firstRecord_ must lie
// between 3 and 5; a value of 0 becomes 3, showing rows 3 to 7. If the ring holds only 8 records
// and firstRecord_ is 5, just 3 rows would be filled, so it moves back to 3.
void TDataLink::UpdateRange() {
    TDataSet* ds = DataSet();
    if (!ds) return;
    Integer minFirst = std::max(0, ds->activeRecord_ - bufferCount_ + 1);
    Integer maxFirst = std::min(ds->activeRecord_, std::max(0, ds->bufferCount_ - bufferCount_));
    if (firstRecord_ < minFirst) firstRecord_ = minFirst;
    if (firstRecord_ > maxFirst) firstRecord_ = maxFirst;
    // Keep the window full when the ring holds enough records.
    if (firstRecord_ > 0 && ds->recordCount_ - firstRecord_ < bufferCount_)
        firstRecord_ = std::max(minFirst, ds->recordCount_ - bufferCount_);
    if (firstRecord_ < 0) firstRecord_ = 0;
}

// The result is relative to the window: ring row 7 with firstRecord_ 3 gives 4. Key entry has no
// browsing position, so it reports 0.
Integer TDataLink::ActiveRecord() const {
    if (!dataSource_ || !DataSet() || dataSource_->State() == dsSetKey) return 0;
    return DataSet()->activeRecord_ - firstRecord_;
}

// Value is a window row, but the write goes to the dataset's own activeRecord_, which its other
// links read too. A caller that changes it just to paint must put the old value back.
void TDataLink::SetActiveRecord(Integer Value) {
    TDataSet* ds = DataSet();
    if (!ds || dataSource_->State() == dsSetKey) return;
    Integer record = Value + firstRecord_;
    // Only records that are in the ring can be made active (controls paint through this).
    if (record < 0 || record >= std::max(ds->recordCount_, 1) || record > ds->bufferCount_) return;
    ds->activeRecord_ = record;
}

void TDataLink::SetBufferCount(Integer Value) {
    if (Value < 1) Value = 1;
    if (Value == bufferCount_) return;
    bufferCount_ = Value;
    if (active_) {
        // Done once for the new window size and again afterwards, since the dataset may have
        // resized its ring in between.
        UpdateRange();
        DataSet()->UpdateBufferCount();
        UpdateRange();
    }
}

Integer TDataLink::RecordCount() const {
    TDataSet* ds = DataSet();
    if (!ds) return 0;
    return std::min(ds->recordCount_, bufferCount_);
}

bool TDataLink::Bof() const { return DataSet() ? DataSet()->Bof() : true; }

bool TDataLink::Eof() const { return DataSet() ? DataSet()->Eof() : true; }

bool TDataLink::Edit() {
    if (!readOnly_ && dataSource_) dataSource_->Edit();
    // editing_ is not set here; it follows from the state notification that comes back through the
    // source. False therefore means that editing did not start.
    return editing_;
}

void TDataLink::UpdateRecord() {
    // While the flag is set, DataEvent drops field and record changes, so values written by
    // UpdateData do not come back as RecordChanged. The guard resets it even if UpdateData throws.
    updating_ = true;
    auto guard = Finally([&] { updating_ = false; });
    UpdateData();
}

Integer TDataLink::MoveBy(Integer Distance) { return DataSet()->MoveBy(Distance); }

bool TDataLink::ExecuteAction(TBasicAction* Action) {
    if (!Action || !dataSource_ || !Action->HandlesTarget(dataSource_)) return false;
    Action->ExecuteTarget(dataSource_);
    return true;
}

bool TDataLink::UpdateAction(TBasicAction* Action) {
    if (!Action || !dataSource_ || !Action->HandlesTarget(dataSource_)) return false;
    Action->UpdateTarget(dataSource_);
    return true;
}

void TDataLink::DataEvent(TDataEvent Event, NativeInt Info) {
    if (Event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!active_) return;
    switch (Event) {
        case deFieldChange:
        case deRecordChange:
            if (!updating_) RecordChanged(reinterpret_cast<TField*>(Info));
            break;
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange: {
            Integer count = 0;
            if (dataSource_->State() != dsSetKey) {
                TDataSet* ds = DataSet();
                Integer active = ds->activeRecord_;
                // Info shifts the window start, and count is how far the window must then move to
                // reach the active record. With firstRecord_ 2, 5 rows, Info -1 and active row 7,
                // the window becomes 1 to 5, count is 2 and firstRecord_ ends at 3. An active row
                // already inside gives 0.
                Integer first = firstRecord_ + static_cast<Integer>(Info);
                Integer last = first + bufferCount_ - 1;
                if (active > last) count = active - last;
                else if (active < first) count = active - first;
                firstRecord_ = first + count;
                UpdateRange();
            }
            if (Event == deDataSetChange) DataSetChanged();
            else if (Event == deDataSetScroll) DataSetScrolled(count);
            else LayoutChanged();
            break;
        }
        case deUpdateRecord: UpdateRecord(); break;
        case deCheckBrowseMode: CheckBrowseMode(); break;
        case deFocusControl: FocusControl(reinterpret_cast<TFieldRef>(Info)); break;
        default: break;
    }
}

// --- TMasterDataLink ----------------------------------------------------------------------

TMasterDataLink::TMasterDataLink(TDataSet* ADataSet) : dataSet_(ADataSet) {}

void TMasterDataLink::SetFieldNames(const String& Value) {
    if (Value == fieldNames_) return;
    fieldNames_ = Value;
    // Reused to resolve the new names and to tell the detail side, as if the link had just been
    // activated.
    ActiveChanged();
}

// DataSet() is the master reached through the source, while dataSet_ is the detail that owns the
// reaction. The detail is notified only while it is open and not being destroyed.
void TMasterDataLink::ActiveChanged() {
    fields_.clear();
    if (Active()) {
        try {
            DataSet()->GetFieldList(fields_, fieldNames_);
        } catch (...) {
            // A failed lookup may leave part of the list behind; an empty one makes RecordChanged
            // ignore the link.
            fields_.clear();
            throw;
        }
    }
    if (dataSet_ && dataSet_->Active() && !dataSet_->ComponentState().Contains(csDestroying)) {
        if (Active() && !fields_.empty()) {
            if (onMasterChange_) onMasterChange_(this);
        } else if (onMasterDisable_) {
            onMasterDisable_(this);
        }
    }
}

void TMasterDataLink::CheckBrowseMode() {
    // Passes the master's request on to the detail, so the detail leaves its own edit state first.
    if (dataSet_ && dataSet_->Active()) dataSet_->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* Field) {
    if (DataSource()->State() == dsSetKey || !dataSet_ || !dataSet_->Active() || fields_.empty()) return;
    // A null Field stands for the whole record and always goes on; a single field matters only if
    // it is one of the linking fields.
    if (Field && std::find(fields_.begin(), fields_.end(), Field) == fields_.end()) return;
    if (onMasterChange_) onMasterChange_(this);
}
