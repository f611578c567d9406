// TOCIRecordSet: the value objects of complex columns (LOBs, files, cursors, timestamps,
// intervals, numbers): made with each record, handed to the client as handles in the fetch
// block, and completed once their rows have arrived.
#include "dataaccess/oracle/OraClasses.h"

#include "platform/rtl/SqlTimeStamp.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsRecordSetTimeStampKind(Word t) { return t == dcOraTimeStamp || t == dcOraTimeStampTZ || t == dcOraTimeStampLTZ; }
bool IsRecordSetIntervalKind(Word t) { return t == dcOraIntervalYM || t == dcOraIntervalDS; }
bool IsRecordSetLobKind(Word t) { return t == dcOraBlob || t == dcOraClob || t == dcOraWideClob; }
bool IsRecordSetFileKind(Word t) { return t == dcOraBFile || t == dcOraCFile; }

}  // namespace

// For these types the record slot holds a pointer to an object. dcSQLTimeStamp is missing on
// purpose: its slot holds the plain value, although it is fetched through a handle.
bool TOCIRecordSet::IsValueObjectType(Word DataType) {
    return IsRecordSetTimeStampKind(DataType) || IsRecordSetIntervalKind(DataType) || DataType == dcOraNumber ||
           IsRecordSetLobKind(DataType) || IsRecordSetFileKind(DataType) || DataType == dcCursor;
}

// The two exceptions run opposite ways: dcSQLTimeStamp needs a handle for the fetch but no object
// in the record, while dcOraNumber has an object but arrives as bytes in the cell.
bool TOCIRecordSet::IsFetchedAsHandle(Word DataType) {
    return DataType == dcSQLTimeStamp || (IsValueObjectType(DataType) && DataType != dcOraNumber);
}

// --- Life of the objects ----------------------------------------------------------------------

bool TOCIRecordSet::HoldsOwnValueObject(TFieldDesc* Field) {
    const Word type = Field->DataType();
    // A field with a parent lives inside the parent's object, and a calculated one is never
    // fetched, so neither has a value object made here.
    return Field->FieldDescKind() != fdkCalculated && !Field->HasParent() &&
           (IsValueObjectType(type) || IsNamedTypeKind(type));
}

// Has to agree with CreateComplexField: LOBs and files are made only when blobs are asked for, the
// other value objects every time.
bool TOCIRecordSet::CreatesComplexValue(Integer fieldIndex, bool withBlob) {
    TFieldDesc* field = FFields.Items(fieldIndex);
    if (!HoldsOwnValueObject(field)) return TCRRecordSet::CreatesComplexValue(fieldIndex, withBlob);
    const Word type = field->DataType();
    return withBlob || !(IsRecordSetLobKind(type) || IsRecordSetFileKind(type));
}

void TOCIRecordSet::CreateComplexField(void* recBuf, Integer fieldIndex, bool withBlob) {
    TFieldDesc* field = FFields.Items(fieldIndex);
    const Word type = field->DataType();
    if (!HoldsOwnValueObject(field)) {
        TCRRecordSet::CreateComplexField(recBuf, fieldIndex, withBlob);
        return;
    }
    Byte* at = static_cast<Byte*>(recBuf) + field->Offset();
    if (IsNamedTypeKind(type)) {
        StoreRecordValue(at, NewNamedTypeValue(field));
        return;
    }
    if (IsRecordSetLobKind(type) || IsRecordSetFileKind(type)) {
        // Without blobs the slot is left untouched.
        if (withBlob) StoreRecordValue(at, NewLobValue(field));
        return;
    }
    if (type == dcCursor) {
        auto* cursor = new TOraCursor();
        cursor->SetOCICallStyle(OraCommand()->OCICallStyle());
        StoreRecordValue(at, cursor);
    } else if (IsRecordSetTimeStampKind(type)) {
        auto* timeStamp = new TOraTimeStamp(type);
        // For timestamps, and for intervals below, the field's length carries the precision of the
        // fractional seconds.
        timeStamp->SetPrecision(Byte(field->Length()));
        StoreRecordValue(at, timeStamp);
    } else if (IsRecordSetIntervalKind(type)) {
        auto* interval = new TOraInterval(type);
        interval->SetFracPrecision(Byte(field->Length()));
        StoreRecordValue(at, interval);
    } else {
        // HoldsOwnValueObject and the branches above leave only dcOraNumber for this case.
        StoreRecordValue(at, new TOraNumber());
    }
}

TOraLob* TOCIRecordSet::NewLobValue(TFieldDesc* Field) {
    const Word type = Field->DataType();
    // A connection that is present but not connected counts as none, so the LOB is then made
    // without a session.
    TOCIConnection* connection = FOraConnection && FOraConnection->GetConnected() ? FOraConnection : nullptr;
    TOraLob* lob;
    if (IsRecordSetFileKind(type)) {
        lob = new TOraFile();
    } else {
        lob = new TOraLob();
        if (type == dcOraBlob) {
            lob->SetLobType(ltBlob);
        } else {
            // The subtype separates national from ordinary character data; the field's type alone
            // does not tell them apart.
            lob->SetLobType(Field->SubDataType() == dcOraNClob ? ltNClob : ltClob);
            lob->SetIsUnicode(type == dcOraWideClob || (connection && connection->UseUnicode()));
            if (connection) lob->SetCharLength(Byte(connection->CharLength()));
        }
    }
    try {
        if (connection) lob->SetConnection(connection);
        // A disconnected file has no session to find its locator in.
        if (connection || !IsRecordSetFileKind(type)) lob->AllocLob();
        Variant cache;
        // Caching is on unless the command has the property and it says no: if GetProp finds
        // nothing, the empty variant is never read.
        lob->SetCached(!OraCommand()->GetProp(prCacheLobs, cache) || cache.AsBoolean());
        lob->EnableRollback();
    } catch (...) {
        // The LOB is not in any record yet, so nobody else would release it after a failure.
        lob->Release();
        throw;
    }
    return lob;
}

void TOCIRecordSet::FreeComplexFields(void* recBuf, bool withBlob) {
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        const Word type = field->DataType();
        if (!HoldsOwnValueObject(field)) continue;
        // LOBs and files go with the store's blobs.
        if (IsBlobFieldType(type)) continue;
        Byte* at = static_cast<Byte*>(recBuf) + field->Offset();
        if (auto* object = RecordValueAt<TSharedObject>(at)) {
            // The REF handle is freed only with the last reference to its value; while another
            // holder remains, the value keeps the handle and just this reference is given up.
            if (type == dcReference && object->RefCount() == 1) FreeRowRef(RecordValueAt<TOraObject>(at));
            object->Release();
            // An emptied slot keeps a second call from releasing the same object again.
            StoreRecordValue(at, nullptr);
        }
    }
    TCRRecordSet::FreeComplexFields(recBuf, withBlob);
}

// Copies contents from object to object, so both records must already have theirs; a pair with one
// side missing is skipped. LOB and cursor columns are not handled in this loop, which runs after
// the base class has done its part.
void TOCIRecordSet::CopyComplexFields(void* source, void* dest, bool withBlob) {
    TCRRecordSet::CopyComplexFields(source, dest, withBlob);
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        const Word type = field->DataType();
        if (field->FieldDescKind() != fdkData || field->HasParent()) continue;
        const Byte* from = static_cast<const Byte*>(source) + field->Offset();
        const Byte* to = static_cast<const Byte*>(dest) + field->Offset();
        if (IsRecordSetTimeStampKind(type)) {
            auto* value = RecordValueAt<TOraTimeStamp>(from);
            if (auto* copy = RecordValueAt<TOraTimeStamp>(to); value && copy) value->AssignTo(copy);
        } else if (IsRecordSetIntervalKind(type)) {
            auto* value = RecordValueAt<TOraInterval>(from);
            if (auto* copy = RecordValueAt<TOraInterval>(to); value && copy) value->AssignTo(copy);
        } else if (type == dcOraNumber) {
            auto* value = RecordValueAt<TOraNumber>(from);
            if (auto* copy = RecordValueAt<TOraNumber>(to); value && copy) value->AssignTo(copy);
        } else if (IsNamedTypeKind(type)) {
            CopyNamedTypeValue(RecordValueAt<TOraObject>(from), RecordValueAt<TOraObject>(to));
        }
    }
}

// --- The fetch block's handles ----------------------------------------------------------------

void TOCIRecordSet::FillHandleCells(const std::vector<PItemHeader>& Items) {
    TOCIConnection* connection = OraCommand()->Connection();
    // The timestamps of the previous block are dropped first, so the list holds exactly those of
    // the rows about to be fetched and can be indexed by row.
    FreeSQLTimeStamps();
    FSQLTimeStampsPerRow = FFetchPlan.SQLTimeStampsPerRow;
    // Most result sets have no column fetched through a handle: their rows need no walk.
    const std::vector<Integer>& handleFields = FFetchPlan.HandleFields;
    if (handleFields.empty()) return;
    for (std::size_t row = 0; row < Items.size(); ++row) {
        Byte* record = TBlockManager::GetRecordPtr(Items[row]);
        // Row n starts n times FFetchBlockItemSize into the block: with an item size of 200, row 3
        // begins at byte 600. Each field then adds its own offset.
        Byte* cells = FFetchBlock ? FFetchBlock.get() + row * std::size_t(FFetchBlockItemSize) : nullptr;
        for (Integer i : handleFields) {
            const Integer offset = FFetchBlockOffsets[std::size_t(i)];
            TFieldDesc* field = FFields.Items(i);
            const Word type = field->DataType();
            void* handle = nullptr;
            Byte* slot = record + field->Offset();
            if (IsNamedTypeKind(type)) {
                FillNamedTypeCell(field, slot, cells + offset);
                continue;
            }
            if (type == dcSQLTimeStamp) {
                // Lives until its row is converted; the 16-byte record is what the store keeps.
                auto* timeStamp = new TOraTimeStamp(dcOraTimeStamp);
                // The list takes the timestamp before anything else is done with it, so an
                // exception in the next steps cannot lose it. Entries go in row by row and in
                // field order, which CompleteValueColumns depends on.
                FSQLTimeStamps.push_back(timeStamp);
                timeStamp->SetPrecision(Byte(field->Length()));
                handle = timeStamp->OCIDateTime();
            } else if (IsRecordSetTimeStampKind(type)) {
                // The slot is used without a null test here and in the branches below, so each
                // record must have had its value objects, LOBs included, created beforehand.
                handle = RecordValueAt<TOraTimeStamp>(slot)->OCIDateTime();
            } else if (IsRecordSetIntervalKind(type)) {
                handle = RecordValueAt<TOraInterval>(slot)->OCIInterval();
            } else if (type == dcCursor) {
                auto* cursor = RecordValueAt<TOraCursor>(slot);
                // The cursor is given its connection before its statement handle is allocated, and
                // that handle is what the client fills for the nested result set.
                cursor->TakeConnection(connection);
                cursor->AllocCursor();
                handle = cursor->OCIStmt();
            } else {
                handle = RecordValueAt<TOraLob>(slot)->OCILobLocator();
            }
            StoreRecordValue(cells + offset, handle);
        }
    }
}

void TOCIRecordSet::FreeSQLTimeStamps() {
    for (TOraTimeStamp* timeStamp : FSQLTimeStamps) timeStamp->Release();
    FSQLTimeStamps.clear();
}

// Called for one row once the block has arrived. Values behind handles are already filled, so
// mostly the null state is brought over; numbers and dcSQLTimeStamp columns still have to be
// converted from what was fetched.
void TOCIRecordSet::CompleteValueColumns(Byte* Record, const Byte* FetchRow, Integer Row, PPieceHeader& SharedPiece) {
    const std::size_t perRow = FSQLTimeStampsPerRow;
    // With two such columns a row, row 3 starts at entry 6 and uses 6 and 7. This holds only while
    // both field lists of the plan visit these columns in the same order.
    std::size_t nextTimeStamp = std::size_t(Row) * perRow;
    for (Integer i : FFetchPlan.CompleteFields) {
        const Integer offset = FFetchBlockOffsets[std::size_t(i)];
        TFieldDesc* field = FFields.Items(i);
        const Word type = field->DataType();
        Byte* slot = Record + field->Offset();
        if (IsNamedTypeKind(type)) {
            // Named types go before the null test because they set the indicator themselves, from
            // the value's own null flag.
            CompleteNamedTypeColumn(field, slot, FetchRow + offset, Indicator(Record, i));
            continue;
        }
        const bool isNull = *Indicator(Record, i) < 0;
        if (type == dcSQLTimeStamp) {
            TOraTimeStamp* timeStamp = FSQLTimeStamps[nextTimeStamp++];
            timeStamp->SetIsNull(isNull);
            // The value starts zeroed, so the slot gets a defined content whatever the conversion
            // does with a null timestamp.
            TSQLTimeStamp value{};
            OraTimeStampToSQLTimeStamp(timeStamp, value);
            std::memcpy(slot, &value, sizeof value);
        } else if (IsRecordSetTimeStampKind(type)) {
            RecordValueAt<TOraTimeStamp>(slot)->SetIsNull(isNull);
        } else if (IsRecordSetIntervalKind(type)) {
            RecordValueAt<TOraInterval>(slot)->SetIsNull(isNull);
        } else if (type == dcOraNumber) {
            auto* number = RecordValueAt<TOraNumber>(slot);
            if (!isNull) {
                // The cell holds its length byte and that many digits; the bytes beyond them are
                // whatever the block held before.
                ::OCINumber bytes{};
                const Byte* cell = FetchRow + offset;
                // A length byte of 3 copies 4 bytes and leaves the rest zero. The upper bound
                // stops a damaged length, say 200, from writing past the structure.
                std::memcpy(&bytes, cell, std::min<std::size_t>(std::size_t(cell[0]) + 1, sizeof bytes));
                number->SetOCINumber(bytes);
            }
            number->SetIsNull(isNull);
        } else if (type == dcCursor) {
            // The nested statement was executed by the server as part of the outer fetch, so the
            // cursor is marked ready for fetching without an execute of its own.
            if (!isNull) RecordValueAt<TOraCursor>(slot)->SetState(csExecuted);
        } else if (!isNull) {
            // Null LOBs are passed over, as there is no content behind their locators to read.
            ReadFetchedLob(RecordValueAt<TOraLob>(slot), IsRecordSetFileKind(type), SharedPiece);
        }
    }
}

void TOCIRecordSet::ReadFetchedLob(TOraLob* Lob, bool IsFile, PPieceHeader& SharedPiece) {
    // Set before any early return, so a LOB that is not read now is still known to need reading
    // later.
    Lob->SetNeedReadLob(true);
    // With deferred reading, or for a LOB that is not cached, the fetch brings just the locator
    // and spares the calls for the content.
    if (FDeferredLobRead || !Lob->Cached()) return;
    if (IsFile) {
        auto* file = static_cast<TOraFile*>(Lob);
        // A BFILE locator may name a file that is not there; opening it would fail the whole
        // fetch, so it is left unread.
        if (!file->Exists()) return;
        file->Open();
        // Closing the file is a call on the server, which may fail.
        ThenClosing([file] { file->ReadLob(); }, [file] { file->Close(); });
        return;
    }
    // One piece serves the whole block; a LOB that keeps it leaves a new one to be made.
    if (!SharedPiece) TCRBlobData::AllocPiece(SharedPiece, DefaultPieceSize);
    // The piece is passed by reference through all rows of the block, so it can be used again for
    // the next LOB, or replaced if this one keeps it.
    Lob->ReadLobPieces(SharedPiece);
}
