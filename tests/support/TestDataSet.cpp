/*
 * Keeps a dataset's records in memory as rows of packed bytes with their blobs beside them, behind
 * the virtual methods of TDataSet. Opening works out the record layout from the field definitions,
 * and field access relies on those offsets. GetRecord moves cursor_, asks Accept about the filter
 * and copies the row into a buffer; StateBuffer then picks, by dataset state, the buffer that
 * fields read and write. Edits gather in the active buffer and pendingBlobs_ and reach rows_ at
 * InternalPost. Bookmarks and buffers refer to a row by its id, while cursor_ is a plain index: -1
 * before the first row, the row count after the last.
 */
#include "tests/support/TestDataSet.h"

#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes back into the record being edited when it goes away, as a dataset's blob stream does.
class TArrayBlobStream : public TBytesStream {
public:
    TArrayBlobStream(TArrayDataSet* ds, TField* field, TBlobStreamMode mode, const TBytes& initial)
        : ds_(ds), field_(field), mode_(mode) {
        if (!initial.empty()) WriteBuffer(initial.data(), static_cast<Integer>(initial.size()));
        SetPosition(0);
    }
    ~TArrayBlobStream() override {
        // A read stream stores nothing. In the other modes the whole content replaces the pending
        // blob, even if nothing was written, so the stream has to be freed before the post that
        // copies the pending blobs into the row.
        if (mode_ == bmRead) return;
        TBytes bytes(static_cast<const Byte*>(Memory()), static_cast<const Byte*>(Memory()) + Size());
        ds_->StoreBlob(field_, bytes);
    }

private:
    TArrayDataSet* ds_;
    TField* field_;
    TBlobStreamMode mode_;
};

}  // namespace

TArrayDataSet::TArrayDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TArrayDataSet::~TArrayDataSet() {
    // The cursor is this class's: close it while the object is whole.
    Destroying();
    Close();
}

// Bytes of a field's value without its null flag. Strings have room for a terminator: size 10
// takes 11 bytes as ftString and 22 as ftWideString.
Integer TArrayDataSet::FieldSize(TFieldDef* def) const {
    switch (def->DataType()) {
        case ftString:
        case ftFixedChar:
        case ftGuid: return def->Size() + 1;
        case ftWideString:
        case ftFixedWideChar: return (def->Size() + 1) * 2;
        case ftBytes: return def->Size();
        case ftVarBytes: return def->Size() + 2;
        default: return FixedFieldDataSize(def->DataType());  // 0 for blobs, which live beside the record
    }
}

void TArrayDataSet::InternalOpen() {
    Note("InternalOpen");
    // Order matters: the definitions must exist before default fields are created from them, and
    // the fields before they are bound.
    if (FieldDefs()->Count() == 0) InitFieldDefsFromFields();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    offsets_.clear();
    sizes_.clear();
    // Each field takes one flag byte and then its value. Two ftString fields of sizes 10 and 4
    // take 12 and 6 bytes: offsets 0 and 12, record size 18.
    Integer offset = 0;
    for (Integer i = 0; i < FieldDefs()->Count(); ++i) {
        offsets_.push_back(offset);
        sizes_.push_back(FieldSize(FieldDefs()->Items(i)));
        offset += 1 + sizes_.back();
    }
    recordSize_ = offset;
    // The record information is read in place, so it starts on an aligned offset.
    infoOffset_ = (recordSize_ + CalcFieldsSize() + 7) / 8 * 8;
    bufferSize_ = infoOffset_ + static_cast<Integer>(sizeof(RecInfo));
    // One work buffer shared by filtering, searching, counting and old values; its content lasts
    // until the next of these uses it.
    scratch_.assign(static_cast<size_t>(bufferSize_), 0);
    for (Row& r : rows_) {
        // Rows shorter than the layout are padded with 1, which as a flag byte means null, so
        // fields they have no data for read as null.
        r.data.resize(static_cast<size_t>(recordSize_), 1);
        r.blobs.resize(static_cast<size_t>(FieldDefs()->Count()));
    }
    SetBookmarkSize(sizeof(Integer));
    cursor_ = -1;
    open_ = true;
}

void TArrayDataSet::InternalClose() {
    Note("InternalClose");
    // Fields are unbound before the default ones are destroyed. The rows stay, so the data is
    // there again on the next open.
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    open_ = false;
}

TRecordBuffer TArrayDataSet::AllocRecordBuffer() {
    // Sized by the layout of the last InternalOpen and released with delete[] in FreeRecordBuffer.
    auto* b = new Byte[static_cast<size_t>(bufferSize_)];
    std::memset(b, 0, static_cast<size_t>(bufferSize_));
    return b;
}

void TArrayDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
    delete[] Buffer;
    Buffer = nullptr;
}

// The index is not checked. Just the data fields and the record information are filled; calculated
// fields keep their old bytes until GetCalcFields runs.
void TArrayDataSet::LoadRow(Integer index, TRecordBuffer Buffer) {
    const Row& r = rows_[static_cast<size_t>(index)];
    std::memcpy(Buffer, r.data.data(), static_cast<size_t>(recordSize_));
    Info(Buffer) = RecInfo{r.id, bfCurrent};
}

bool TArrayDataSet::Accept(Integer index, TRecordBuffer Buffer) {
    // With no filter in force the buffer is not touched, so a caller that needs the row's data has
    // to load it itself.
    if (!Filtered() || !OnFilterRecord()) return true;
    LoadRow(index, Buffer);
    bool accept = true;
    // In dsFilter, StateBuffer returns filterBuffer_, so the handler's field reads see the
    // candidate row instead of the current one. The guard puts both back even if the handler
    // throws.
    TDataSetState saved = SetTempState(dsFilter);
    filterBuffer_ = Buffer;
    auto guard = Finally([&] {
        filterBuffer_ = nullptr;
        RestoreState(saved);
    });
    // Calculated fields are part of what a filter may look at.
    GetCalcFields(Buffer);
    OnFilterRecord()(this, accept);
    return accept;
}

// Moves past rows the filter rejects. With three rows and cursor_ at 2, gmNext leaves it at 3 and
// gives grEOF; another gmNext stays there, and gmPrior returns to 2.
TGetResult TArrayDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
    const Integer n = static_cast<Integer>(rows_.size());
    TGetResult result = grOK;
    switch (GetMode) {
        case gmCurrent:
            if (cursor_ < 0 || cursor_ >= n || !Accept(cursor_, Buffer)) result = grError;
            break;
        case gmNext:
            do {
                if (cursor_ < n) ++cursor_;
            } while (cursor_ < n && !Accept(cursor_, Buffer));
            if (cursor_ >= n) result = grEOF;
            break;
        case gmPrior:
            do {
                if (cursor_ >= 0) --cursor_;
            } while (cursor_ >= 0 && !Accept(cursor_, Buffer));
            if (cursor_ < 0) result = grBOF;
            break;
    }
    if (result == grOK) {
        // Loaded again because Accept leaves the buffer alone when there is no filter.
        LoadRow(cursor_, Buffer);
        GetCalcFields(Buffer);
    } else if (result == grError && DoCheck) {
        DatabaseError(u"No current record", this);
    }
    return result;
}

// The bookmark is the row's id, not its index, so it still finds the row after inserts and deletes
// before it.
void TArrayDataSet::GetBookmarkData(TRecordBuffer Buffer, TBookmark& Data) {
    Data.resize(sizeof(Integer));
    std::memcpy(Data.data(), &Info(Buffer).id, sizeof(Integer));
}

void TArrayDataSet::SetBookmarkData(TRecordBuffer Buffer, const TBookmark& Data) {
    // A bookmark of another length is ignored and the buffer keeps its id.
    if (Data.size() == sizeof(Integer)) std::memcpy(&Info(Buffer).id, Data.data(), sizeof(Integer));
}

TBookmarkFlag TArrayDataSet::GetBookmarkFlag(TRecordBuffer Buffer) { return Info(Buffer).flag; }

void TArrayDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) { Info(Buffer).flag = Value; }

Integer TArrayDataSet::IndexOfId(Integer id) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) return static_cast<Integer>(i);
    return -1;
}

// Before the first row, not on it: the next gmNext then lands on row 0. InternalLast mirrors this
// for gmPrior.
void TArrayDataSet::InternalFirst() { cursor_ = -1; }

void TArrayDataSet::InternalLast() { cursor_ = static_cast<Integer>(rows_.size()); }

void TArrayDataSet::InternalGotoBookmark(const TBookmark& Bookmark) {
    Integer id = 0;
    if (Bookmark.size() == sizeof(Integer)) std::memcpy(&id, Bookmark.data(), sizeof id);
    Integer i = IndexOfId(id);
    // A row deleted since the bookmark was taken ends up here, with the cursor unmoved.
    if (i < 0) DatabaseError(SRecordNotFound, this);
    cursor_ = i;
}

void TArrayDataSet::InternalSetToRecord(TRecordBuffer Buffer) {
    Integer i = IndexOfId(Info(Buffer).id);
    // If the buffer's row is gone, the cursor silently stays where it was.
    if (i >= 0) cursor_ = i;
}

void TArrayDataSet::InternalInitRecord(TRecordBuffer Buffer) {
    Note("InternalInitRecord");
    // Clears the data fields and then flags each as null. The record information behind them is
    // kept, since InternalPost reads the insert position from it.
    std::memset(Buffer, 0, static_cast<size_t>(recordSize_));
    for (Integer off : offsets_) Buffer[off] = 1;
    pendingBlobs_.assign(static_cast<size_t>(FieldDefs()->Count()), TBytes());
}

void TArrayDataSet::InternalEdit() {
    Note("InternalEdit");
    // Edits work on a copy of the blobs, so a cancel leaves the row as it was. The cursor must be
    // on a row here.
    pendingBlobs_ = rows_[static_cast<size_t>(cursor_)].blobs;
}

void TArrayDataSet::InternalInsert() { Note("InternalInsert"); }

void TArrayDataSet::InternalPost() {
    Note("InternalPost");
    // Runs before a row is touched, so an exception from it leaves the data unchanged.
    TDataSet::InternalPost();
    TRecordBuffer buf = ActiveBuffer();
    if (State() == dsEdit) {
        Row& r = rows_[static_cast<size_t>(cursor_)];
        r.data.assign(buf, buf + recordSize_);
        r.blobs = pendingBlobs_;
        return;
    }
    Row r;
    r.id = nextId_++;
    r.data.assign(buf, buf + recordSize_);
    r.blobs = pendingBlobs_;
    // A row holds one blob slot for each field definition, blob or not, so that field numbers can
    // index it directly.
    r.blobs.resize(static_cast<size_t>(FieldDefs()->Count()));
    // The end is the default, used for bfEOF and for an id that is no longer found. With ids 1, 2,
    // 3 and a buffer carrying id 2, the new row goes to index 1, ahead of row 2.
    Integer at = static_cast<Integer>(rows_.size());
    if (GetBookmarkFlag(buf) != bfEOF) {
        // Inserted before the record that was current.
        Integer i = IndexOfId(Info(buf).id);
        if (GetBookmarkFlag(buf) == bfBOF) at = 0;
        else if (i >= 0) at = i;
    }
    rows_.insert(rows_.begin() + at, std::move(r));
    cursor_ = at;
}

void TArrayDataSet::InternalCancel() {
    Note("InternalCancel");
    pendingBlobs_.clear();
}

void TArrayDataSet::InternalDelete() {
    Note("InternalDelete");
    // The cursor index is not changed, so it now denotes the row that followed, or the end if the
    // last row was deleted.
    if (cursor_ >= 0 && cursor_ < static_cast<Integer>(rows_.size())) rows_.erase(rows_.begin() + cursor_);
}

void TArrayDataSet::ClearCalcFields(TRecordBuffer Buffer) {
    // Calculated fields sit right behind the data fields, and a zero flag there means null.
    if (CalcFieldsSize() > 0) std::memset(Buffer + recordSize_, 0, static_cast<size_t>(CalcFieldsSize()));
}

void TArrayDataSet::DoOnCalcFields() {
    Note("OnCalcFields");
    TDataSet::DoOnCalcFields();
}

// A null result means there is no record to read, which GetFieldData reports as a null value.
TRecordBuffer TArrayDataSet::StateBuffer() {
    switch (State()) {
        case dsBrowse:
        case dsBlockRead: return IsEmpty() ? nullptr : ActiveBuffer();
        case dsEdit:
        case dsInsert:
        case dsNewValue: return ActiveBuffer();
        case dsCalcFields: return CalcBuffer();
        case dsFilter: return filterBuffer_;
        // Until the post the stored row still holds the values from before the edit. A record
        // being inserted is not bfCurrent and so has no old values.
        case dsOldValue: {
            if (IsEmpty()) return nullptr;
            Integer i = IndexOfId(Info(ActiveBuffer()).id);
            if (i < 0 || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return nullptr;
            LoadRow(i, scratch_.data());
            return scratch_.data();
        }
        default: return nullptr;
    }
}

// Returns false for null. The buffer may be null when the caller asks just whether there is a
// value.
bool TArrayDataSet::GetFieldData(TField* Field, void* Buffer) {
    TRecordBuffer rec = StateBuffer();
    if (!rec) return false;
    if (Field->FieldNo() > 0) {
        size_t i = static_cast<size_t>(Field->FieldNo() - 1);
        if (i >= offsets_.size()) return false;
        if (Field->IsBlob()) {
            const TBytes* blob = nullptr;
            // While editing, the blob may differ from the stored one, so the pending copy decides.
            // An empty blob counts as null, and no blob data is copied here.
            if (State() == dsEdit || State() == dsInsert) blob = &pendingBlobs_[i];
            else if (Integer r = IndexOfId(Info(rec).id); r >= 0) blob = &rows_[static_cast<size_t>(r)].blobs[i];
            return blob && !blob->empty();
        }
        const Byte* p = rec + offsets_[i];
        // For data fields a flag of 1 means null; for the calculated fields below it is the
        // reverse, 1 meaning a value is present.
        if (p[0]) return false;
        if (Buffer) std::memcpy(Buffer, p + 1, static_cast<size_t>(sizes_[i]));
        return true;
    }
    const Byte* p = rec + recordSize_ + Field->Offset();
    if (!p[0]) return false;
    if (Buffer) std::memcpy(Buffer, p + 1, static_cast<size_t>(Field->DataSize()));
    return true;
}

void TArrayDataSet::SetFieldData(TField* Field, const void* Buffer) {
    if (!dsWriteModes.Contains(State())) DatabaseError(SNotEditing, this);
    TRecordBuffer rec = StateBuffer();
    if (Field->FieldNo() > 0) {
        // While fields are being calculated, just the calculated ones may be set.
        if (State() == dsCalcFields) DatabaseError(SNotEditing, this);
        if (Field->ReadOnly() && State() != dsSetKey && State() != dsFilter)
            DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()});
        // Validated before the write, so a rejected value leaves the old one in the record.
        Field->Validate(Buffer);
        size_t i = static_cast<size_t>(Field->FieldNo() - 1);
        Byte* p = rec + offsets_[i];
        p[0] = Buffer ? 0 : 1;
        if (Buffer) std::memcpy(p + 1, Buffer, static_cast<size_t>(sizes_[i]));
        else std::memset(p + 1, 0, static_cast<size_t>(sizes_[i]));
    } else {
        Byte* p = rec + recordSize_ + Field->Offset();
        p[0] = Buffer ? 1 : 0;
        if (Buffer) std::memcpy(p + 1, Buffer, static_cast<size_t>(Field->DataSize()));
    }
    // No change event in these states: the value set is not an edit of the current record by the
    // user.
    if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<NativeInt>(Field));
}

TStream* TArrayDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    size_t i = static_cast<size_t>(Field->FieldNo() - 1);
    // Fields without a number, such as calculated ones, have no blob slot and get no stream.
    if (Field->FieldNo() < 1 || i >= offsets_.size()) return nullptr;
    if (Mode != bmRead) {
        if (State() != dsEdit && State() != dsInsert) DatabaseError(SNotEditing, this);
        if (Field->ReadOnly()) DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()});
    }
    TBytes initial;
    // A bmWrite stream starts empty and so replaces the blob; the other modes start from the
    // pending copy while editing, else from the stored row.
    if (Mode != bmWrite) {
        if (State() == dsEdit || State() == dsInsert) initial = pendingBlobs_[i];
        else if (TRecordBuffer rec = StateBuffer())
            if (Integer r = IndexOfId(Info(rec).id); r >= 0) initial = rows_[static_cast<size_t>(r)].blobs[i];
    }
    return new TArrayBlobStream(this, Field, Mode, initial);
}

void TArrayDataSet::StoreBlob(TField* Field, const TBytes& Bytes) {
    pendingBlobs_[static_cast<size_t>(Field->FieldNo() - 1)] = Bytes;
    // The bytes bypass SetFieldData, so the modified mark and the change event have to be given
    // here.
    if (auto* b = dynamic_cast<TBlobField*>(Field)) b->SetModified(true);
    DataEvent(deFieldChange, reinterpret_cast<NativeInt>(Field));
}

Integer TArrayDataSet::RecordCount() {
    if (!Active()) return 0;
    if (!Filtered() || !OnFilterRecord()) return static_cast<Integer>(rows_.size());
    Integer count = 0;
    // Calls the filter handler once for each row, so a filtered count costs a full pass.
    for (Integer i = 0; i < static_cast<Integer>(rows_.size()); ++i)
        if (Accept(i, scratch_.data())) ++count;
    return count;
}

Integer TArrayDataSet::RecNo() {
    if (!Active() || IsEmpty()) return 0;
    TRecordBuffer rec = ActiveBuffer();
    if (GetBookmarkFlag(rec) != bfCurrent) return 0;
    // Counts from 1 among the rows the filter accepts. With rows 0 and 2 rejected, the row at
    // index 3 is number 2. A record not yet posted has number 0.
    Integer target = IndexOfId(Info(rec).id);
    Integer n = 0;
    for (Integer i = 0; i <= target; ++i)
        if (Accept(i, scratch_.data())) ++n;
    return n;
}

void TArrayDataSet::SetRecNo(Integer Value) {
    CheckBrowseMode();
    Integer n = 0;
    for (Integer i = 0; i < static_cast<Integer>(rows_.size()); ++i) {
        if (!Accept(i, scratch_.data())) continue;
        // Counts the same way as RecNo. A number below 1 or above the accepted rows moves nothing
        // and raises no error.
        if (++n == Value) {
            DoBeforeScroll();
            cursor_ = i;
            Resync(TResyncMode{rmCenter});
            DoAfterScroll();
            return;
        }
    }
}

bool TArrayDataSet::BookmarkValid(const TBookmark& Bookmark) {
    if (Bookmark.size() != sizeof(Integer)) return false;
    Integer id;
    std::memcpy(&id, Bookmark.data(), sizeof id);
    return IndexOfId(id) >= 0;
}

Integer TArrayDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
    // Compares present positions, not ids, since an inserted row may have a high id and stand
    // early. Bookmarks that no longer match a row give -1: they sort before the others and equal
    // each other.
    auto pos = [&](const TBookmark& b) -> Integer {
        if (b.size() != sizeof(Integer)) return -1;
        Integer id;
        std::memcpy(&id, b.data(), sizeof id);
        return IndexOfId(id);
    };
    Integer a = pos(Bookmark1), b = pos(Bookmark2);
    return a < b ? -1 : a > b ? 1 : 0;
}

void TArrayDataSet::SetFiltered(bool Value) {
    if (Value == Filtered()) return;
    // A pending edit is settled under the old filter first. Afterwards the dataset goes to the
    // first record, as the current one may no longer pass.
    if (Active()) CheckBrowseMode();
    TDataSet::SetFiltered(Value);
    if (Active()) First();
}

TUpdateStatus TArrayDataSet::UpdateStatus() {
    return State() == dsInsert ? usInserted : State() == dsEdit && Modified() ? usModified : usUnmodified;
}

bool TArrayDataSet::FindRecord(bool Restart, bool GoForward) {
    CheckBrowseMode();
    SetFound(false);
    // Brings the cursor back to the active record, since filling the record buffers may have moved
    // it on.
    UpdateCursorPos();
    const Integer n = static_cast<Integer>(rows_.size());
    // A restart begins one step outside the rows, so the first step of the loop lands on row 0 or
    // on the last row.
    Integer i = Restart ? (GoForward ? -1 : n) : cursor_;
    // The filter applies to the search even while the dataset is not filtered.
    bool wasFiltered = Filtered();
    // The base setter is used because this class's own would also jump to the first record.
    if (!wasFiltered) TDataSet::SetFiltered(true);
    auto guard = Finally([&] {
        if (!wasFiltered) TDataSet::SetFiltered(false);
    });
    for (i += GoForward ? 1 : -1; i >= 0 && i < n; i += GoForward ? 1 : -1) {
        if (!Accept(i, scratch_.data())) continue;
        // Switched off before the Resync, which would otherwise fill the buffers with filtered
        // rows alone.
        if (!wasFiltered) TDataSet::SetFiltered(false);
        DoBeforeScroll();
        cursor_ = i;
        Resync(TResyncMode{rmExact, rmCenter});
        SetFound(true);
        DoAfterScroll();
        return true;
    }
    return false;
}

// Returns the index of the first accepted row that matches, or -1, without moving the cursor. A
// single key field takes KeyValues as it is; several take its elements in order.
Integer TArrayDataSet::FindMatch(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
    std::vector<TField*> keys;
    GetFieldList(keys, KeyFields);
    if (keys.empty()) return -1;
    std::vector<Variant> wanted;
    if (keys.size() == 1) wanted.push_back(KeyValues);
    else
        for (size_t k = 0; k < keys.size(); ++k) wanted.push_back(KeyValues[static_cast<Integer>(k)]);
    for (Integer i = 0; i < static_cast<Integer>(rows_.size()); ++i) {
        if (!Accept(i, scratch_.data())) continue;
        LoadRow(i, scratch_.data());
        // Lets keys[k]->Value() read from the scratch row, calculated fields included. The guard
        // ends with each pass, so Accept starts the next one in the normal state.
        TDataSetState saved = SetTempState(dsFilter);
        filterBuffer_ = scratch_.data();
        auto guard = Finally([&] {
            filterBuffer_ = nullptr;
            RestoreState(saved);
        });
        GetCalcFields(scratch_.data());
        bool match = true;
        for (size_t k = 0; k < keys.size() && match; ++k) {
            Variant have = keys[k]->Value();
            const Variant& want = wanted[k];
            if (VarIsNull(want) || VarIsNull(have)) {
                // Null matches null and nothing else.
                match = VarIsNull(want) && VarIsNull(have);
            } else if (VarIsStr(want)) {
                String a = VarToStr(have), b = VarToStr(want);
                // Cuts the field's text to the key's length: for the key "Smi", "Smith" becomes
                // "Smi" and matches.
                if (Options.Contains(loPartialKey)) a = a.substr(0, b.size());
                match = Options.Contains(loCaseInsensitive) ? AnsiSameText(a, b) : a == b;
            } else {
                match = VarCompareValue(have, want) == vrEqual;
            }
        }
        if (match) return i;
    }
    return -1;
}

bool TArrayDataSet::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
    CheckBrowseMode();
    Integer i = FindMatch(KeyFields, KeyValues, Options);
    // On a miss the current record stays, and no scroll events fire.
    if (i < 0) return false;
    DoBeforeScroll();
    cursor_ = i;
    Resync(TResyncMode{rmExact, rmCenter});
    DoAfterScroll();
    return true;
}

// Reads the found row through the scratch buffer, so the current record does not change and no
// scroll events fire. A miss gives Null.
Variant TArrayDataSet::Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields) {
    Integer i = FindMatch(KeyFields, KeyValues, TLocateOptions{});
    if (i < 0) return Null();
    LoadRow(i, scratch_.data());
    // FindMatch has already restored the state and cleared the filter buffer, so both are set
    // again. The result is built before the guard undoes them.
    TDataSetState saved = SetTempState(dsFilter);
    filterBuffer_ = scratch_.data();
    auto guard = Finally([&] {
        filterBuffer_ = nullptr;
        RestoreState(saved);
    });
    GetCalcFields(scratch_.data());
    return FieldValues(ResultFields);
}
