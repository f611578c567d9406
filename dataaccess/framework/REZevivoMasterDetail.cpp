// Dataset component: following a master dataset - through parameters named after master
// fields, through MasterFields/DetailFields as a WHERE condition, or locally by filtering the
// fetched rows - with the delayed refresh of the detail and the copy of master values into a
// new detail record.
#include "dataaccess/core/MemUtils.h"
#include "dataaccess/core/Win32Timer.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace {

// The pairs of MasterFields and DetailFields, up to the shorter list.
std::vector<std::pair<String, String>> FieldPairs(const String& MasterFields, const String& DetailFields) {
    // ExtractFieldName moves the position it is given past the name and its separator, so the two
    // lists advance together and the nth master name meets the nth detail name. "ID;YEAR" with
    // "ORDER_ID" gives the single pair (ID, ORDER_ID): after it the detail position is past the
    // end and YEAR is dropped.
    std::vector<std::pair<String, String>> pairs;
    Integer masterPos = 1;
    Integer detailPos = 1;
    while (masterPos <= static_cast<Integer>(MasterFields.size()) &&
           detailPos <= static_cast<Integer>(DetailFields.size())) {
        String master = Trim(ExtractFieldName(MasterFields, masterPos));
        String detail = Trim(ExtractFieldName(DetailFields, detailPos));
        pairs.emplace_back(std::move(master), std::move(detail));
    }
    return pairs;
}

}  // namespace

TDataSource* TCustomDADataSet::MasterSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

// All three parts are needed. A source without a dataset counts as well, so the answer does not
// depend on whether the master is open.
bool TCustomDADataSet::HasFieldListLink() const {
    return MasterSource() && !FMasterFields.empty() && !FDetailFields.empty();
}

void TCustomDADataSet::ApplyMasterDetailChange(const std::function<void()>& Change) {
    // The link is tested on both sides of Change, because making, altering and breaking it each
    // change the statement. Setting MasterFields while DetailFields is still empty just stores the
    // text; setting DetailFields afterwards completes the link and rebuilds the statement.
    const bool linkedBefore = HasFieldListLink();
    Change();
    if (!linkedBefore && !HasFieldListLink()) return;
    // While the component is being streamed in, related properties may not have arrived yet, so
    // the SQL state is dropped but nothing is closed, scanned or opened.
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
        FCommand->ResetSQLState();
        return;
    }
    // Read before Close, which would make it false. The parameters are scanned after the SQL state
    // is reset, so that they come from the statement with the new link and not from the old one.
    const bool wasActive = Active();
    Close();
    UnPrepare();
    FCommand->ResetSQLState();
    FCommand->ScanParams();
    UnPrepare();
    if (wasActive) Open();
}

void TCustomDADataSet::SetMasterSource(TDataSource* Value) {
    if (Value == MasterSource()) return;
    // Checked before anything is changed, so a refused source leaves the present link and an open
    // cursor as they were. Null means unlinking and needs no check.
    if (Value && IsLinkedTo(Value)) DatabaseError(u"Circular datalinks are not allowed", this);
    ApplyMasterDetailChange([&] { FDataLink->SetDataSource(Value); });
}

void TCustomDADataSet::SetMasterFields(const String& Value) {
    if (Value == FMasterFields) return;
    ApplyMasterDetailChange([&] { FMasterFields = Value; });
}

void TCustomDADataSet::SetDetailFields(const String& Value) {
    if (Value == FDetailFields) return;
    ApplyMasterDetailChange([&] { FDetailFields = Value; });
}

void TCustomDADataSet::GetDetailLinkFields(std::vector<TField*>& MasterFields, std::vector<TField*>& DetailFields) {
    // Emptied first, so a detail without a master dataset reports no link fields instead of the
    // caller's earlier contents.
    MasterFields.clear();
    DetailFields.clear();
    TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    if (!master) return;
    // The field lists' condition names its parameters after the master fields too: the lists
    // are the link then.
    if (Params()->Count() > 0 && !HasFieldListLink()) {
        // Link through parameters: a parameter counts when the master has a field of the same
        // name, and others are ordinary parameters. Unlike the field lists below, this works on a
        // closed master too.
        for (Integer i = 0; i < Params()->Count(); ++i) {
            const String name = Params()->Items(i)->Name();
            TField* masterField = master->FindField(name);
            if (!masterField) continue;
            MasterFields.push_back(masterField);
            if (TField* detailField = FindField(name)) DetailFields.push_back(detailField);
        }
        return;
    }
    if (!master->Active()) return;
    // A pair is taken whole or not at all, which keeps both results the same length, with matching
    // fields at the same index.
    for (const auto& [masterName, detailName] : FieldPairs(FMasterFields, FDetailFields)) {
        TField* masterField = master->FindField(masterName);
        TField* detailField = FindField(detailName);
        if (!masterField || !detailField) continue;
        MasterFields.push_back(masterField);
        DetailFields.push_back(detailField);
    }
}

void TCustomDADataSet::TakeMasterParams() {
    TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    // With a closed master the parameters keep the values they have. In local mode the link is a
    // row filter, so there is nothing to take into parameters.
    if (master && master->Active() && !FOptions->LocalMasterDetail()) SetMasterParams(Params());
}

bool TCustomDADataSet::SetMasterParams(TDAParams* ParamsToSet) {
    TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    // Outside local mode the result of SetDAMasterParams tells MasterChanged whether a refresh is
    // due. In local mode ParamsToSet is left alone: the current master values are copied into
    // FLocalMDLinks, which LocalMDFilter compares with each row, and the answer is true every
    // time.
    if (!FOptions->LocalMasterDetail()) return SetDAMasterParams(ParamsToSet, master, Active());
    auto* masterDataSet = dynamic_cast<TCustomDADataSet*>(master);
    Assert(masterDataSet != nullptr, u"Local master/detail needs a master of the framework");
    FLocalMDLinks.clear();
    for (const auto& [masterName, detailName] : FieldPairs(FMasterFields, FDetailFields)) {
        TField* masterField = master->FindField(masterName);
        TField* detailField = FindField(detailName);
        if (!masterField || !detailField) continue;
        TFieldDesc* detailDesc = GetFieldDesc(detailName);
        masterDataSet->GetFieldDesc(masterName);
        TLocalMDLink link;
        link.DetailFieldNo = detailDesc->FieldNo();
        // Null is kept as a flag of its own, and Value is filled just for a real value, so the
        // filter has to look at IsNull first.
        link.IsNull = masterField->IsNull();
        if (!link.IsNull) link.Value = masterField->Value();
        FLocalMDLinks.push_back(link);
    }
    return true;
}

bool TCustomDADataSet::LocalMDFilter(void* RecBuf) {
    TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    // An open master without rows has no details to show. While its first record is being inserted
    // it may still count as empty, so in that state the links below decide.
    if (master && master->Active() && master->IsEmpty() && master->State() != dsInsert) return false;
    for (const TLocalMDLink& link : FLocalMDLinks) {
        const auto fieldNo = static_cast<Word>(link.DetailFieldNo);
        const bool isNull = FIRecordSet->GetNull(fieldNo, RecBuf);
        // All links must hold, and null matches null, unlike "=" in SQL. With master values (5,
        // null) a row (5, null) passes, while (5, 3) and (null, null) fail. Without any links
        // every row passes.
        if (link.IsNull) {
            if (!isNull) return false;
            continue;
        }
        if (isNull) return false;
        Variant value;
        FIRecordSet->GetFieldAsVariant(fieldNo, RecBuf, value);
        if (!VariantsEqual(value, link.Value)) return false;
    }
    return true;
}

bool TCustomDADataSet::VerdictsReadOtherDataSets() {
    // LocalMDFilter looks at the master's state, so the verdict on a row can change although
    // nothing in this dataset did.
    return FOptions->LocalMasterDetail() || TMemDataSet::VerdictsReadOtherDataSets();
}

void TCustomDADataSet::SetLocalMasterDetailFilter(bool Value) {
    // Without a record set there is nothing to attach the filter to and the call has no effect.
    // The installed function holds a bare pointer to this dataset, so it must not be called after
    // the dataset is gone.
    if (!FIRecordSet) return;
    if (Value)
        FIRecordSet->SetFilterMDFunc([this](void* RecBuf) { return LocalMDFilter(RecBuf); });
    else
        FIRecordSet->SetFilterMDFunc(nullptr);
}

void TCustomDADataSet::LocalFilterUpdated() {
    // The filter function stays the same while the values in FLocalMDLinks change under it, so the
    // record set has to be told.
    if (FIRecordSet) FIRecordSet->FilterUpdated();
}

void TCustomDADataSet::MasterChanged() {
    TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    // In dsSetKey the master's fields hold a search key being typed and not a row, so its values
    // must not reach the detail.
    if (!master || !master->Active() || master->State() == dsSetKey) return;
    if (!SetMasterParams(Params())) return;
    // The master values have been taken already; with a delay just the refresh waits. For a delay
    // of 300, master moves at 0, 100 and 200 lead to one refresh at about 500.
    if (FOptions->DetailDelay() > 0) {
        SetDetailDelay(FOptions->DetailDelay());
        // Each master move starts the wait again.
        FDetailRefreshTimer->SetEnabled(false);
        FDetailRefreshTimer->SetEnabled(true);
        return;
    }
    RefreshDetail();
}

void TCustomDADataSet::SetDetailDelay(Integer Value) {
    if (!FDetailRefreshTimer) {
        // The timer is made at the first positive delay and switched off at once, so that it runs
        // when MasterChanged starts it and not before.
        if (Value <= 0) return;
        FDetailRefreshTimer = new TWin32Timer(nullptr);
        FDetailRefreshTimer->SetEnabled(false);
        FDetailRefreshTimer->SetOnTimer([this](TObject* Sender) { RefreshDetail(Sender); });
    }
    // The interval is unsigned: without the clamp, -1 would turn into 4294967295.
    FDetailRefreshTimer->SetInterval(static_cast<Cardinal>(std::max(Value, 0)));
}

void TCustomDADataSet::StopDetailTimer() {
    if (FDetailRefreshTimer) FDetailRefreshTimer->SetEnabled(false);
}

void TCustomDADataSet::Refetch() {
    // The open's use of the connection may be given back already (all rows were fetched); a
    // new cursor needs one again until its rows are in.
    if (!FFetchConnectionHeld) {
        // The flag is set after BeginConnection has returned, so a failed connect does not leave a
        // use marked as held that was not taken.
        BeginConnection(true);
        FFetchConnectionHeld = true;
    }
    ThenClosing(
        [this] {
            // Remembered before the refresh, which may bring rows of another size. The inner block
            // ends before the sizes are compared, so FRefetching is already false again when a
            // full Close and Open are needed.
            const Integer recordSize = FData->RecordSize();
            {
                FRefetching = true;
                auto refetched = Finally([this] { FRefetching = false; });
                TMemDataSet::InternalRefresh();
            }
            if (FData->RecordSize() != recordSize) {
                // Another row shape needs other buffers: a full reopen.
                Close();
                Open();
            }
        },
        [this] {
            // A record set that cannot disconnect yet still needs the connection for its remaining
            // rows, so the use stays held.
            if (!FIRecordSet || FIRecordSet->CanDisconnect()) ReleaseFetchConnection();
        });
}

void TCustomDADataSet::RefreshDetail(TObject* Sender) {
    (void)Sender;
    // Comes before the Active test, so that a timer tick on a closed detail also ends the timer.
    // Stopping it makes each wait fire once and drops a wait that a direct refresh has overtaken.
    StopDetailTimer();
    if (!Active()) return;
    // Local mode fetches nothing: the rows already here are filtered again. The current row may
    // have just been filtered out, so the buffers are synchronised before moving to the first row.
    if (FOptions->LocalMasterDetail()) {
        LocalFilterUpdated();
        Resync(TResyncMode{});
        First();
        return;
    }
    Integer messageID = 0;
    TraceSQL(tkExecute, true, messageID, u"Refresh");
    WithConnectionUse(this, [&] {
        DisableControls();
        bool controlsEnabled = false;
        // DisableControls must be matched by one EnableControls. Both ways out call this before
        // the after-events, so their handlers run with the controls enabled again.
        auto enable = [&] {
            if (controlsEnabled) return;
            controlsEnabled = true;
            EnableControls();
        };
        try {
            CallStartWaitHook();
            // The parameters now hold the new master values and must be written before the rows
            // are fetched again. CheckBrowseMode then settles a pending edit while its row still
            // exists.
            FCommand->WriteParams(true);
            DoBeforeRefresh();
            DoBeforeScroll();
            CheckBrowseMode();
            UpdateCursorPos();
            try {
                Refetch();
            } catch (...) {
                // After a failed fetch the buffers are matched to what the record set holds now,
                // and the error goes on. Active is asked again because Refetch may have closed the
                // dataset in order to reopen it.
                if (Active()) Resync(TResyncMode{});
                throw;
            }
            if (Active()) Resync(TResyncMode{});
        } catch (...) {
            enable();
            DoAfterRefresh();
            DoAfterScroll();
            throw;
        }
        enable();
        DoAfterRefresh();
        DoAfterScroll();
        TraceSQL(tkExecute, false, messageID, u"Refresh");
        // The extra count query runs when QueryRecCount asks for it and not all rows are fetched
        // at once; otherwise the stored count starts again from 0.
        FRecordCount = FOptions->QueryRecCount() && !FFetchAll ? DADataSetService()->GetRecCount() : 0;
        FRowsAffected = -1;
    });
}

void TCustomDADataSet::DoOnNewRecord() {
    try {
        // The master values go in before the base raises its new-record event, so a handler finds
        // them in place and can replace them.
        CopyMasterValuesToNewRecord();
    } catch (...) {
        // A linked field that refuses its master's value ends the insert: the record is
        // cancelled, giving back the connects the insert took, as a new-record handler's
        // failure does.
        try {
            InternalCancel();
        } catch (...) {
            // The refusal is the error told.
        }
        // The inner handler has ended by now, so this rethrows the error of the copy and not one
        // raised by InternalCancel.
        throw;
    }
    TMemDataSet::DoOnNewRecord();
}

void TCustomDADataSet::CopyMasterValuesToNewRecord() {
    TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    if (master && master->Active()) {
        std::vector<std::pair<TField*, TField*>> links;
        // Complete field lists take precedence, since their condition also has parameters named
        // after the master fields. Otherwise the parameter names serve for both sides. A name that
        // is not found gives a null pointer here, and the loop below skips it.
        if (!FMasterFields.empty() && !FDetailFields.empty()) {
            for (const auto& [masterName, detailName] : FieldPairs(FMasterFields, FDetailFields))
                links.emplace_back(master->FindField(masterName), FindField(detailName));
        } else {
            for (Integer i = 0; i < Params()->Count(); ++i) {
                const String name = Params()->Items(i)->Name();
                links.emplace_back(master->FindField(name), FindField(name));
            }
        }
        for (const auto& [masterField, detailField] : links) {
            if (!masterField || !detailField || detailField->ReadOnly()) continue;
            // 64-bit values are passed as integers instead of through a Variant. A null master
            // value takes the other branch, because an integer cannot express null.
            if (auto* large = dynamic_cast<TLargeintField*>(detailField); large && !masterField->IsNull())
                large->SetAsLargeInt(masterField->AsLargeInt());
            else
                detailField->SetValue(masterField->Value());
        }
    }
}
