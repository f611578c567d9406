/*
 * Serves rows from a vector through the TDataSet overrides, so that the base class can be driven
 * in tests with no database behind it. The base class reaches the rows through the protected
 * overrides: it has buffers allocated, moves the cursor, and reads or stores a record through
 * them. A record buffer is raw memory divided by offsets kept in private fields, so those offsets
 * have to be in place before a buffer is read. The event hooks write to the log first and then
 * hand over to the base class, which keeps normal event behaviour.
 */
#pragma once
// A small dataset over an in-memory array of rows, written the way a real descendant is: its
// own record buffers (data area with a null byte per field, the calculated-field area, then a
// row id and a bookmark flag), a cursor over the rows, record filtering through OnFilterRecord,
// blob streams, locate and lookup. It logs the virtual steps the framework calls, so tests can
// check their order.

#include "platform/db/DB.h"

#include <string>
#include <vector>

class TArrayDataSet : public TDataSet {
    QV_CLASS(TArrayDataSet, TDataSet)

    explicit TArrayDataSet(TComponent* AOwner = nullptr);
    ~TArrayDataSet() override;

    // The steps and events seen, in order ("InternalOpen", "BeforePost", ...).
    std::vector<std::string> Log;
    // While this is false, steps are dropped for good, not kept for later, so a test can silence
    // its setup and log only the part it checks.
    bool LogSteps = true;
    // Copies the text, so step need not outlive the call. It must not be null, since a std::string
    // is built from it.
    void Note(const char* step) {
        if (LogSteps) Log.emplace_back(step);
    }

    // Read afresh by GetCanModify, so a change also takes effect while the dataset is open.
    bool ReadOnlyData = false;
    // Rows kept in the array (not affected by filters).
    Integer StoredRowCount() const { return static_cast<Integer>(rows_.size()); }

    Integer RecNo() override;
    void SetRecNo(Integer Value) override;
    Integer RecordCount() override;
    bool BookmarkValid(const TBookmark& Bookmark) override;
    Integer CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) override;
    bool GetFieldData(TField* Field, void* Buffer) override;
    using TDataSet::GetFieldData;
    void SetFieldData(TField* Field, const void* Buffer) override;
    using TDataSet::SetFieldData;
    TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
    bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
    Variant Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields) override;
    void SetFiltered(bool Value) override;
    TUpdateStatus UpdateStatus() override;

    // Used by the blob stream.
    void StoreBlob(TField* Field, const TBytes& Bytes);

    using TDataSet::ActiveRecord;
    using TDataSet::BufferCount;
    using TDataSet::CalcBuffer;
    using TDataSet::RecordCountInBuffers;

protected:
    TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(TRecordBuffer& Buffer) override;
    TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
    Integer GetRecordSize() override { return recordSize_; }
    void GetBookmarkData(TRecordBuffer Buffer, TBookmark& Data) override;
    void SetBookmarkData(TRecordBuffer Buffer, const TBookmark& Data) override;
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
    void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
    void InternalOpen() override;
    void InternalClose() override;
    // Answers from the class's own flag, so open_ has to follow the real state of the cursor.
    bool IsCursorOpen() override { return open_; }
    // Adds no field definitions itself; it only leaves its mark in the log.
    void InternalInitFieldDefs() override { Note("InternalInitFieldDefs"); }
    void InternalFirst() override;
    void InternalLast() override;
    void InternalGotoBookmark(const TBookmark& Bookmark) override;
    void InternalSetToRecord(TRecordBuffer Buffer) override;
    void InternalInitRecord(TRecordBuffer Buffer) override;
    void InternalEdit() override;
    void InternalInsert() override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;
    // There is no outside source to read again: the rows already live in memory.
    void InternalRefresh() override { Note("InternalRefresh"); }
    void ClearCalcFields(TRecordBuffer Buffer) override;
    void DoOnCalcFields() override;
    bool GetCanModify() override { return !ReadOnlyData; }
    bool FindRecord(bool Restart, bool GoForward) override;

    // In this hook and those below, the note comes before the base call, so it stands in the log
    // ahead of anything a handler run by that call adds. Dropping the base call would keep the
    // assigned event from firing.
    void DoBeforeOpen() override { Note("BeforeOpen"); TDataSet::DoBeforeOpen(); }
    void DoAfterOpen() override { Note("AfterOpen"); TDataSet::DoAfterOpen(); }
    void DoBeforeClose() override { Note("BeforeClose"); TDataSet::DoBeforeClose(); }
    void DoAfterClose() override { Note("AfterClose"); TDataSet::DoAfterClose(); }
    void DoBeforeInsert() override { Note("BeforeInsert"); TDataSet::DoBeforeInsert(); }
    void DoAfterInsert() override { Note("AfterInsert"); TDataSet::DoAfterInsert(); }
    void DoBeforeEdit() override { Note("BeforeEdit"); TDataSet::DoBeforeEdit(); }
    void DoAfterEdit() override { Note("AfterEdit"); TDataSet::DoAfterEdit(); }
    void DoBeforePost() override { Note("BeforePost"); TDataSet::DoBeforePost(); }
    void DoAfterPost() override { Note("AfterPost"); TDataSet::DoAfterPost(); }
    void DoBeforeCancel() override { Note("BeforeCancel"); TDataSet::DoBeforeCancel(); }
    void DoAfterCancel() override { Note("AfterCancel"); TDataSet::DoAfterCancel(); }
    void DoBeforeDelete() override { Note("BeforeDelete"); TDataSet::DoBeforeDelete(); }
    void DoAfterDelete() override { Note("AfterDelete"); TDataSet::DoAfterDelete(); }
    void DoBeforeScroll() override { Note("BeforeScroll"); TDataSet::DoBeforeScroll(); }
    void DoAfterScroll() override { Note("AfterScroll"); TDataSet::DoAfterScroll(); }
    void DoOnNewRecord() override { Note("OnNewRecord"); TDataSet::DoOnNewRecord(); }

private:
    struct Row {
        // Names the row apart from its position in rows_, which shifts when a row before it is
        // inserted or erased.
        Integer id = 0;
        std::vector<Byte> data;
        // Held outside data, so a blob can change its length without moving the bytes of the other
        // fields.
        std::vector<TBytes> blobs;
    };
    // Laid over raw buffer bytes by Info, where no constructor or destructor runs for it, so it
    // must stay plain data with no owning members.
    struct RecInfo {
        Integer id;
        TBookmarkFlag flag;
    };
    // The reference points into the buffer: writing through it changes the record, and it dies
    // with the buffer. infoOffset_ must be set first, and must suit the alignment of RecInfo; at
    // its initial 0 the info would lie over the field data.
    RecInfo& Info(TRecordBuffer Buffer) const { return *reinterpret_cast<RecInfo*>(Buffer + infoOffset_); }
    TRecordBuffer StateBuffer();
    Integer IndexOfId(Integer id) const;
    bool Accept(Integer index, TRecordBuffer Buffer);
    void LoadRow(Integer index, TRecordBuffer Buffer);
    Integer FindMatch(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options);
    Integer FieldSize(TFieldDef* def) const;

    std::vector<Row> rows_;
    std::vector<Integer> offsets_;
    std::vector<Integer> sizes_;
    std::vector<TBytes> pendingBlobs_;
    std::vector<Byte> scratch_;
    // A raw pointer: nothing releases this buffer by itself, so the code that allocates it must
    // also free it.
    TRecordBuffer filterBuffer_ = nullptr;
    TRecordBuffer oldBuffer_ = nullptr;
    // One before the first index, so a new dataset stands on no row.
    Integer cursor_ = -1;
    // Starts above the 0 that a fresh Row carries.
    Integer nextId_ = 1;
    Integer recordSize_ = 0;
    Integer infoOffset_ = 0;
    Integer bufferSize_ = 0;
    bool open_ = false;
};
