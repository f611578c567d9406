// TOCIRecordSet: the piecewise road, one row a fetch, for scrollable cursors and for the LONG
// columns of OCI 7, and the window of rows a scrollable cursor holds.
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraCallCDA.h"

#include <algorithm>
#include <mutex>

namespace {

// Memo and blob fields whose subtype is one of the four string kinds do not count as LONG here, so
// FillLongPieces does not reckon with pieces for them.
bool IsPieceLongField(const TFieldDesc* f) {
    const Word type = f->DataType();
    if (type != dcBlob && type != dcMemo && type != dcWideMemo) return false;
    const Word sub = f->SubDataType();
    return sub != dcAnsiString && sub != dcOraNChar && sub != dcWideString && sub != dcOraNWideChar;
}

// These two codes open a column's value: one for a value that comes whole, the other for the first
// of several pieces.
constexpr ub1 ScrollOnePiece = 0;
constexpr ub1 ScrollFirstPiece = 1;

}  // namespace

bool TOCIRecordSet::CanFetchBack() {
    TOCICommand* command = OraCommand();
    return command && command->Cursor() && command->Cursor()->ScrollsOnServer();
}

// The window holds rows FFetchStart + 1 to FFetchEnd, so equal bounds mean it is empty.
// FFetchAbsolute is false while the server cursor stands on row FFetchEnd, where a plain next
// fetch continues correctly.
void TOCIRecordSet::ResetWindow() {
    FFetchStart = 0;
    FFetchEnd = 0;
    FFetchAbsolute = false;
}

void TOCIRecordSet::ChooseFetchRoad() {
    FPieceFetch = CanFetchBack();
    if (FPieceFetch) {
        // The clamp keeps the count within a Word and above zero: 0 becomes 1 and 100000 becomes
        // 65535.
        FBlockMan.DefaultItemCount = Word(std::clamp(FFetchRows, 1, 65535));
        return;
    }
    // OCI 7 hands out LONG values only in pieces, row by row.
    if (OraCommand()->OCICallStyle() != OCI73) return;
    // One LONG column, known by its zero length, is enough to send the whole result set down the
    // row by row road.
    for (Integer i = 0; i < FFields.Count(); ++i) {
        const TFieldDesc* field = FFields.Items(i);
        if ((field->DataType() == dcBlob || field->DataType() == dcMemo) && field->Length() == 0) FPieceFetch = true;
    }
}

// Returns whether the record received a row, while EndOfRows tells separately whether the rows are
// used up. Both can be true: if the count goes from 20 to 21 and the status says no more data, row
// 21 is still delivered.
bool TOCIRecordSet::FetchOnePiece(Byte* Record, ub2 Orientation, sb4 Offset, bool& EndOfRows) {
    TOCICommand* command = OraCommand();
    const bool oci7 = command->OCICallStyle() == OCI73;
    const sword pieceWanted = oci7 ? OCI7NeedOutputPiece : OCI_NEED_DATA;
    const Cardinal rowsBefore = command->FetchedRows();
    sword status = command->InternalFetchPiece(Orientation, Offset);
    if (status == pieceWanted) FillLongPieces(Record, status);
    EndOfRows = status == (oci7 ? OCI7NoMoreRows : OCI_NO_DATA);
    // The direct client hands the last row together with the end of the rows: the running
    // row count tells whether this call brought one.
    if (EndOfRows) return !oci7 && command->FetchedRows() > rowsBefore;
    if (status != OCI_SUCCESS) throw Exception(u"Assertion failure");
    return true;
}

// Answers the client's requests for buffers until the row is complete, leaving the status of the
// last call in Status. The client names no column, so fields are matched to requests by their
// order alone.
void TOCIRecordSet::FillLongPieces(Byte* Record, sword& Status) {
    TOCICommand* command = OraCommand();
    const sword pieceWanted = command->OCICallStyle() == OCI73 ? OCI7NeedOutputPiece : OCI_NEED_DATA;
    std::vector<Integer> longFields;
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        if (!field->HasParent() && field->FieldDescKind() == fdkData && IsPieceLongField(field))
            longFields.push_back(i);
    }
    // Codes of first, next, last and first again give columns 0, 0, 0 and 1: the index moves only
    // when a value opens after an earlier one.
    std::size_t column = 0;
    bool started = false;
    while (Status == pieceWanted) {
        void* handle = nullptr;
        void* buffer = nullptr;
        ub1 piece = 0, direction = 0;
        ub4 index = 0, iteration = 0;
        command->GetPI(handle, piece, direction, index, iteration, buffer);
        const bool first = piece == ScrollFirstPiece || piece == ScrollOnePiece;
        // A first piece after pieces of a column starts the next column.
        if (first && started) ++column;
        // More values than LONG fields, or a continuation before any opening piece, would put data
        // into the wrong column, so the fetch is broken off.
        if (column >= longFields.size() || (!started && !first)) throw Exception(u"Assertion failure");
        started = true;
        const Integer fieldIndex = longFields[column];
        auto* blob = static_cast<TBlob*>(LoadAt<Pointer>(Record + FFields.Items(fieldIndex)->Offset()));
        if (!blob) throw Exception(u"Assertion failure");
        PPieceHeader chunk = nullptr;
        blob->AllocPiece(chunk, blob->PieceSize());
        // Goes in as the room in the piece and comes back as the length received. The client
        // writes it during the fetch call below, so it has to outlive SetPI.
        ub4 length = chunk->Size;
        sb2* indicator = Indicator(Record, fieldIndex);
        try {
            command->SetPI(handle, OCI_HTYPE_DEFINE, indicator, &length, PieceDataPtr(chunk), piece);
            Status = command->InternalFetchPiece();
        } catch (...) {
            // The blob does not own the piece until AppendPiece, so a failed fetch has to free it
            // here.
            TCRBlobData::FreePiece(chunk);
            throw;
        }
        // An empty piece adds nothing to the value, and the indicator stays as the client set it,
        // which keeps a null LONG null.
        if (length == 0) {
            TCRBlobData::FreePiece(chunk);
            continue;
        }
        chunk->Used = std::min<Cardinal>(length, chunk->Size);
        // From here the piece belongs to the blob. Data has arrived, so the column is marked as
        // not null.
        blob->AppendPiece(chunk);
        *indicator = 0;
    }
}

void TOCIRecordSet::MarkFetchedItem(PItemHeader Item) {
    Item->Status = isUnmodified;
    Item->UpdateResult = urNone;
    Item->FilterResult = fsNotChecked;
}

void TOCIRecordSet::LinkItemInFront(PItemHeader Item) {
    std::lock_guard guard(FItemsLock);
    Item->Prev = nullptr;
    Item->Next = FFirstItem;
    // FetchPieceRow lowers FFetchStart only after this call, so for an empty list FFetchStart is
    // itself the number of the row. With rows 11 to 20 held, the new item gets 10 either way.
    Item->Order = FFirstItem ? FFirstItem->Order - 1 : FFetchStart;
    MarkFetchedItem(Item);
    if (FFirstItem)
        FFirstItem->Prev = Item;
    else
        FLastItem = Item;
    FFirstItem = Item;
    WorkOutCachedFieldsOf(Item, Item);
}

// Takes one row off either end of the window, moving the matching bound under the same lock as the
// list. FRecordCount is left alone, since the row still exists on the server.
void TOCIRecordSet::DropWindowEnd(bool Last) {
    PItemHeader item = Last ? FLastItem : FFirstItem;
    if (!item) return;
    {
        std::lock_guard guard(FItemsLock);
        if (Last) {
            FLastItem = item->Prev;
            if (FLastItem) FLastItem->Next = nullptr;
            else FFirstItem = nullptr;
            --FFetchEnd;
        } else {
            FFirstItem = item->Next;
            if (FFirstItem) FFirstItem->Prev = nullptr;
            else FLastItem = nullptr;
            ++FFetchStart;
        }
    }
    if (FCurrentItem == item) FCurrentItem = nullptr;
    // The value objects are reached through the item's record, so they have to go before the item
    // is handed back to the block manager.
    if (HasComplexFields()) FreeComplexFields(TBlockManager::GetRecordPtr(item), true);
    FBlockMan.FreeItem(item);
    ClearRecNoCache();
}

// Leaves an empty window just behind row Position, so a forward fetch brings Position + 1 and a
// backward one Position. The record count is carried over FreeData because it describes the
// server's rows, not those held.
void TOCIRecordSet::DropWindow(Integer Position) {
    const Integer count = FRecordCount;
    FreeData();
    FRecordCount = count;
    FFetchStart = Position;
    FFetchEnd = Position;
    FFetchAbsolute = true;
}

bool TOCIRecordSet::FetchPieceRow(bool Backwards) {
    TOCICommand* command = OraCommand();
    if (command->GetCursorState() <= csPrepared) return false;
    const bool scrollable = CanFetchBack();
    if (Backwards && FFetchStart <= 0) return false;
    if (FUniDirectional && FFirstItem) FreeData();
    // A full window lets the row at its far end go once the new one is there, so that a
    // failed fetch leaves it as it was.
    const bool full = scrollable && FFetchEnd - FFetchStart >= std::max(FFetchRows, 1);
    ub2 orientation = OCI_FETCH_NEXT;
    sb4 offset = 0;
    // With rows 11 to 20 held, a backward fetch asks for row 10 and an absolute forward one for
    // row 21. Other forward fetches simply go on from where the server cursor stands.
    if (Backwards || FFetchAbsolute) {
        orientation = OCI_FETCH_ABSOLUTE;
        offset = Backwards ? FFetchStart : FFetchEnd + 1;
    }
    std::vector<PItemHeader> items(1);
    FBlockMan.AllocItem(items.front());
    Byte* record = TBlockManager::GetRecordPtr(items.front());
    Integer fetched = 0;
    bool endOfRows = false;
    try {
        fetched = FetchIntoItems(
            items, [&] { return FetchOnePiece(record, orientation, offset, endOfRows) ? Integer(1) : Integer(0); });
    } catch (...) {
        // Where the server cursor stands is not known any more.
        if (scrollable) FFetchAbsolute = true;
        throw;
    }
    // A backward fetch leaves the server cursor at the front of the window, so the next forward
    // one must name its row.
    FFetchAbsolute = Backwards;
    if (fetched == 0) {
        GiveBackItems(items, 0);
        if (!Backwards) FNoData = true;
        if (command->GetCursorState() == csFetched) FreeFetchBlock();
        return false;
    }
    if (Backwards) {
        LinkItemInFront(items.front());
        --FFetchStart;
    } else {
        // For a scrollable cursor the count is the highest row number seen, so linking must not
        // change it freely: with 20 rows known, fetching row 12 again keeps 20.
        const Integer count = FRecordCount;
        LinkFetchedItems(items, 1, FFetchEnd + 1);
        ++FFetchEnd;
        if (scrollable) FRecordCount = std::max(count, FFetchEnd);
    }
    // The row leaves at the end opposite to the new one: a full window of rows 11 to 20 becomes 12
    // to 21 going forward and 10 to 19 going back.
    if (full) DropWindowEnd(Backwards);
    if (endOfRows && !Backwards) {
        FNoData = true;
        if (command->GetCursorState() == csFetched) FreeFetchBlock();
    }
    if (FetchingAll()) hEvent->PulseEvent();
    return true;
}

void TOCIRecordSet::ScrollToLastRow() {
    TOCICommand* command = OraCommand();
    if (command->GetCursorState() <= csPrepared) return;
    // When the window already ends at the server's last row, the count is known and the extra
    // fetch is spared.
    const bool atLastRow = FNoData && FFetchEnd > 0 && FFetchEnd == Integer(command->FetchedRows());
    if (!atLastRow) {
        // The last row tells the server's row count; the window then starts behind it.
        std::vector<PItemHeader> items(1);
        FBlockMan.AllocItem(items.front());
        Byte* record = TBlockManager::GetRecordPtr(items.front());
        bool endOfRows = false;
        FetchIntoItems(items,
                       [&] { return FetchOnePiece(record, OCI_FETCH_LAST, 0, endOfRows) ? Integer(1) : Integer(0); });
        GiveBackItems(items, 0);
    }
    const Integer count = Integer(command->FetchedRows());
    FNoData = true;
    // With 500 rows both bounds become 500, and the next backward fetch asks for row 500, this
    // time to keep it.
    DropWindow(count);
    FRecordCount = count;
}

void TOCIRecordSet::SetToBegin() {
    TCRRecordSet::SetToBegin();
    if (!CanFetchBack() || FFetchStart == 0) return;
    DropWindow(0);
    FEOF = false;
}

void TOCIRecordSet::GetBookmark(TRecBookmark* Bookmark) {
    TCRRecordSet::GetBookmark(Bookmark);
    // The row's place on the server outlives the item, which the window may drop.
    if (CanFetchBack() && FCurrentItem) Bookmark->Order = FCurrentItem->Order;
}

// For a scrollable cursor a row number is enough, as a row no longer held can be fetched again.
bool TOCIRecordSet::BookmarkValid(TRecBookmark* Bookmark) {
    if (CanFetchBack()) return Bookmark && Bookmark->Order >= 1;
    return TCRRecordSet::BookmarkValid(Bookmark);
}

void TOCIRecordSet::SetToBookmark(TRecBookmark* Bookmark) {
    if (!CanFetchBack() || !Bookmark || Bookmark->Order < 1 || BookmarkItemAlive(Bookmark)) {
        TCRRecordSet::SetToBookmark(Bookmark);
        return;
    }
    const Integer position = Bookmark->Order;
    FBOF = false;
    FEOF = false;
    FCurrentItem = nullptr;
    if (position > FFetchStart && position <= FFetchEnd) {
        // Held, in an item fetched again since.
        for (PItemHeader item = FFirstItem; item; item = item->Next)
            if (item->Order == position) FCurrentItem = item;
    } else {
        const Integer margin = std::max<Integer>(FBlockMan.DefaultItemCount / 2, 1);
        // With rows 11 to 20 held and a margin of 5, row 8 is 3 away and row 25 is 5 away, so both
        // are reached step by step; row 26 is 6 away and makes the window start afresh.
        const Integer distance = position <= FFetchStart ? FFetchStart + 1 - position : position - FFetchEnd;
        if (distance > margin) {
            // Placing the empty window one row ahead makes the bookmarked row the first one
            // fetched.
            DropWindow(position - 1);
            FetchRows(false);
            FCurrentItem = FFirstItem;
        } else if (position <= FFetchStart) {
            while (FFetchStart >= position && FetchRows(true)) {
            }
            FCurrentItem = FFirstItem;
        } else {
            while (FFetchEnd < position && FetchRows(false)) {
            }
            FCurrentItem = FLastItem;
        }
    }
    if (FFirstItem) FFirstItem->Prev = nullptr;
    if (FLastItem) FLastItem->Next = nullptr;
    if (!FCurrentItem) FEOF = true;
}
