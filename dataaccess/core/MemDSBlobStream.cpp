// TBlobStream: a blob or memo field of the dataset's active record as a stream.
#include "dataaccess/core/MemDS.h"

#include <limits>

// Gives stream access to one blob field, straight in the record buffer that the dataset reports as
// active when the stream is made. Reads and writes go through the dataset's data object, addressed
// by field number and that buffer, and move one shared position. Without a buffer the stream stays
// unopened: reads, writes and the size give 0, and resizing does nothing. Changes are announced
// once, on destruction, so the stream must be destroyed before the field's change event can fire.
TBlobStream::TBlobStream(TBlobField* Field, TBlobStreamMode Mode)
    : FField(Field), FDataSet(dynamic_cast<TMemDataSet*>(Field->DataSet())) {
    if (!FDataSet) DatabaseErrorFmt(SDataSetMissing, {Field->DisplayName()});
    FFieldNo = static_cast<Word>(FDataSet->GetFieldDescNo(Field));
    FBuffer = FDataSet->Active() ? FDataSet->GetActiveRecBuf() : nullptr;
    if (!FBuffer) return;
    // A field already marked modified skips both the read-only and the edit-state check.
    if (Mode != bmRead && !Field->Modified()) {
        if (Field->ReadOnly()) DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, FDataSet);
        const TDataSetState state = FDataSet->State();
        if (state != dsEdit && state != dsInsert && state != dsNewValue) DatabaseError(SNotEditing, FDataSet);
    }
    FOpened = true;
    // Truncating sets FModified, so a bmWrite stream reports a change even if nothing is written.
    if (Mode == bmWrite) Truncate();
}

TBlobStream::~TBlobStream() {
    // Marked before the event below, so its handlers already find the field modified.
    if (FOpened && FModified) FField->SetModified(true);
    if (FModified) {
        try {
            FDataSet->DataEvent(deFieldChange, reinterpret_cast<NativeInt>(FField));
        } catch (...) {
            // A destructor cannot report; a handler's failure stays with the handler.
        }
    }
}

// Asked anew on each call while FBuffer stays fixed, so the two agree only as long as the dataset
// keeps its state.
bool TBlobStream::OldState() const { return FDataSet->State() == dsOldValue; }

bool TBlobStream::Unicode() const { return dynamic_cast<TWideMemoField*>(FField) != nullptr; }

Integer TBlobStream::Read(void* Buffer, Integer Count) {
    if (!FOpened || Count <= 0) return 0;
    TData* data = FDataSet->Data();
    const Cardinal size = data->GetBlobSize(FFieldNo, FBuffer, OldState(), Unicode());
    if (FPosition >= static_cast<Int64>(size)) return 0;
    const Cardinal got = data->ReadBlob(FFieldNo, FBuffer, static_cast<Cardinal>(FPosition), static_cast<Cardinal>(Count),
                                        Buffer, OldState(), Unicode());
    FPosition += got;
    return static_cast<Integer>(got);
}

Integer TBlobStream::Write(const void* Buffer, Integer Count) {
    if (!FOpened || Count <= 0) return 0;
    // A blob holds at most 4 GB: a position beyond that cannot be written.
    if (FPosition < 0 || FPosition + Count > static_cast<Int64>(std::numeric_limits<Cardinal>::max()))
        throw Exception(u"Blob too large");
    // The check above keeps these casts lossless: position 4294967290 with Count 5 passes, with
    // Count 6 it throws.
    FDataSet->Data()->WriteBlob(FFieldNo, FBuffer, static_cast<Cardinal>(FPosition), static_cast<Cardinal>(Count),
                                Buffer, Unicode());
    FPosition += Count;
    FModified = true;
    return Count;
}

// The result is not clamped: with size 100, soEnd and -10 give 90, while +10 gives 110, where Read
// returns 0.
Int64 TBlobStream::Seek(Int64 Offset, TSeekOrigin Origin) {
    switch (Origin) {
        case soBeginning: FPosition = Offset; break;
        case soCurrent: FPosition += Offset; break;
        case soEnd: FPosition = Size() + Offset; break;
    }
    return FPosition;
}

Int64 TBlobStream::Size() {
    if (!FOpened) return 0;
    return FDataSet->Data()->GetBlobSize(FFieldNo, FBuffer, OldState(), Unicode());
}

void TBlobStream::SetSize(Int64 NewSize) {
    if (!FOpened) return;
    if (NewSize < 0 || NewSize > static_cast<Int64>(std::numeric_limits<Cardinal>::max()))
        throw Exception(u"Blob too large");
    // FPosition is left alone, so after shrinking it may lie past the end.
    FDataSet->Data()->SetBlobSize(FFieldNo, FBuffer, static_cast<Cardinal>(NewSize), false, Unicode());
    FModified = true;
}

void TBlobStream::Truncate() {
    if (!FOpened) return;
    const Cardinal at = FPosition < 0 ? 0 : static_cast<Cardinal>(std::min<Int64>(FPosition, std::numeric_limits<Cardinal>::max()));
    FDataSet->Data()->TruncateBlob(FFieldNo, FBuffer, at, Unicode());
    FModified = true;
}
