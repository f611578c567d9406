// Records dragged by their indicator cells: the grid follows the mouse with a drop marker
// between rows, scrolls while the mouse is beyond the data rows, and on release asks its
// handler (or the table, or the centre) to move the records. It never moves them itself.
#include "grid/DBGridEh.h"

#include "platform/win/Gdi.h"

#include <algorithm>

namespace {

constexpr Integer kRecordMoveTimerIntervalEh = 60;
constexpr Integer kMoveTreeLevelWidthEh = 18;
constexpr TColor kMoveMarkerColorEh = static_cast<TColor>(0x00C0C0C0);

}  // namespace

// --- starting -------------------------------------------------------------------------------

bool TCustomDBGridEh::StartDataRowMoving(Integer X, Integer Y, bool CheckOnly) {
    // The indicator column has to exist, because a drag can start only from column 0. The row must
    // also hold a record: with TopDataOffset 1 and 5 records, only rows 1 to 5 pass the test
    // below.
    if (!FDataLink->Active() || !FOptionsEh.Contains(dghRecordMoving) || FIndicatorOffset == 0) return false;
    TDataSet* dataSet = FDataLink->DataSet();
    if (dataSet->IsEmpty()) return false;
    const TGridCoord cell = MouseCoord(X, Y);
    const Integer top = TopDataOffset();
    if (cell.X != 0 || cell.Y < top || cell.Y - top >= DataRecordCount()) return false;
    TBookmark bookmark;
    Integer level = -1;
    bool selected = false;
    {
        // Bookmark, level and selection are read for the active record, so the pressed row is made
        // active for the moment. The guard puts the old one back when the block is left, before
        // any of the returns below.
        SetDataRowActive(cell.Y - top);
        TScopeGuard restore([this] { RestoreDataRowActive(); });
        bookmark = dataSet->Bookmark();
        if (MemTableTreeView()) level = FIntMemTable->MemTableTreeNodeLevel();
        selected = FSelectedRows->IndexOf(bookmark) >= 0;
    }
    // Where records can be selected by bookmark, only a press on a selected row without Shift, Alt
    // or Ctrl starts a drag. Any other press returns false and nothing has changed.
    if (SelectionTypeAllowed(gstRecordBookmarks)) {
        const TShiftState shift = CurrentShiftState();
        if (!selected || shift.Contains(ssShift) || shift.Contains(ssAlt) || shift.Contains(ssCtrl)) return false;
    }
    // A check stops here, before any drag field is written.
    if (CheckOnly) return true;
    FMoveRowSour = FMoveRowDest = cell.Y;
    FMoveBookmarkSour = bookmark;
    FMoveRowSourLevel = FMoveRowDestLevel = level;
    // Source and destination go in by reference, so both must be set before this call.
    if (!BeginDataRowDrag(FMoveRowSour, FMoveRowDest, TPoint{X, Y})) return false;
    // CalcMoveDataRowDest does nothing in any other state.
    FDBGridEhState = dgsRowMoving;
    // Pending painting is finished before the XOR marker goes on. A later repaint would wipe the
    // marker, and the next erase would then draw it instead.
    Invalidate();
    Update();
    FMoveMarkerLeft = CalcDataRowMoveTarget(FMoveRowDest, TPoint{X, Y}, FMoveRowDestLevel);
    DrawMoveMarker();
    StartGridTimer(kRecordMoveTimerIntervalEh);
    return true;
}

bool TCustomDBGridEh::BeginDataRowDrag(Integer& /*SourRow*/, Integer& /*DestRow*/, TPoint /*MousePt*/) { return true; }

// In a tree the level follows the mouse across the first visible column, 18 pixels a level,
// at most one deeper than the record above the destination.
Integer TCustomDBGridEh::CalcDataRowMoveTarget(Integer ARow, TPoint MousePt, Integer& TreeLevel) {
    // Level -1 stands for no tree, and the marker then starts at the left edge of the grid.
    if (!MemTableTreeView() || FVisibleColumns->Count() == 0) {
        TreeLevel = -1;
        return 0;
    }
    const Integer dataRow = ARow - TopDataOffset();
    // The first data row has no record above it, so its level can only be 1.
    Integer levelAbove = 0;
    if (dataRow > 0 && dataRow - 1 < DataRecordCount()) {
        SetDataRowActive(dataRow - 1);
        TScopeGuard restore([this] { RestoreDataRowActive(); });
        levelAbove = FIntMemTable->MemTableTreeNodeLevel();
    }
    const Integer firstCol = DataToRawColumn(FVisibleColumns->Items(0)->Index());
    const Integer left = CalcCellRect(firstCol, std::max(TopRow(), ARow)).Left;
    // With left 30, mouse X 70 and a level of 2 above, 40 / 18 + 1 gives 3, which the limit of 3
    // allows, and the marker starts at 30 + 36 = 66. A mouse left of the column gives level 1.
    TreeLevel = std::clamp((MousePt.X - left) / kMoveTreeLevelWidthEh + 1, 1, levelAbove + 1);
    return left + (TreeLevel - 1) * kMoveTreeLevelWidthEh;
}

// --- following the mouse ----------------------------------------------------------------------

void TCustomDBGridEh::ScrollForRowMoving(Integer Direction) {
    // The marker must go before the rows shift, while the pixels under it are still those it was
    // drawn over.
    EraseMoveMarker();
    if (FIntMemTable) {
        SafeMoveTop(TopRow() + Direction, false);
    } else if (Direction > 0) {
        // Moves just past the last buffered record, which makes the buffer scroll by one: with 10
        // records and record 3 active it moves by 7. Upwards, the same record moves by -4, to just
        // before the first.
        FDataLink->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
    } else {
        FDataLink->MoveBy(-(FDataLink->ActiveRecord() + 1));
    }
    Update();
}

void TCustomDBGridEh::CalcMoveDataRowDest(TPoint MousePt) {
    if (FDBGridEhState != dgsRowMoving) return;
    const Integer top = TopDataOffset();
    const Integer records = DataRecordCount();
    if (records == 0) return;
    const TGridCoord cell = MouseCoord(MousePt.X, MousePt.Y);
    const TRect destRect = CalcCellRect(0, FMoveRowDest);
    const bool insideDest = cell.Y == FMoveRowDest && MousePt.Y >= destRect.Top && MousePt.Y < destRect.Bottom;
    // Inside the destination row only the tree level can still change, so without a tree there is
    // nothing to do.
    if (insideDest && !MemTableTreeView()) return;
    TGridMetricsEh metrics;
    CalcDrawInfo(metrics);
    const Integer firstShown = std::max(top, TopRow());
    // Limited by both the records and the visible rows: with top 1, 50 records, TopRow 11 and 10
    // visible rows the last shown row is 20, with only 15 records it is 15.
    const Integer lastShown = std::min(top + records - 1, TopRow() + std::max(1, VisibleRowCount()) - 1);
    const TRect firstRect = CalcCellRect(0, firstShown);
    const TRect lastRect = CalcCellRect(0, lastShown);
    Integer dest = FMoveRowDest;
    if (MousePt.Y >= lastRect.Bottom) {
        ScrollForRowMoving(1);
        // TopRow is read again because the scroll may have changed it.
        dest = std::min(top + records - 1, TopRow() + std::max(1, VisibleRowCount()) - 1);
    } else if (MousePt.Y < firstRect.Top) {
        ScrollForRowMoving(-1);
        dest = std::max(top, TopRow());
    } else if (cell.Y >= top && cell.Y < top + records) {
        dest = cell.Y;
    }
    Integer level = -1;
    const Integer markerLeft = CalcDataRowMoveTarget(dest, MousePt, level);
    // A scroll erases the marker, so an unchanged destination still goes on to have it drawn
    // again.
    if (dest == FMoveRowDest && level == FMoveRowDestLevel && FMoveMarkerShown) return;
    // The move is only tried here. If it is refused, the last accepted destination stays, and its
    // marker returns if a scroll took it away.
    if (!MoveSelectedDataRows(dest - top, level, true)) {
        if (!FMoveMarkerShown) DrawMoveMarker();
        return;
    }
    // Erasing comes first because DrawMoveMarker returns at once while a marker is shown.
    EraseMoveMarker();
    FMoveRowDest = dest;
    FMoveRowDestLevel = level;
    FMoveMarkerLeft = markerLeft;
    DrawMoveMarker();
}

// --- ending ---------------------------------------------------------------------------------

void TCustomDBGridEh::EndDataRowMoving(Integer X, Integer Y, bool Accept) {
    // Timer, marker and state are cleared for a cancelled drag too, and before AllowRowMoveEnd or
    // the move runs.
    StopGridTimer();
    EraseMoveMarker();
    FDBGridEhState = dgsNormal;
    if (!Accept) return;
    Integer from = FMoveRowSour, to = FMoveRowDest;
    if (!AllowRowMoveEnd(from, to, TPoint{X, Y})) return;
    // Dropping on the source row at the source level moves nothing, but a new level on the same
    // row counts as a move.
    if (FMoveRowDest == FMoveRowSour && FMoveRowDestLevel == FMoveRowSourLevel) return;
    MoveSelectedDataRows(FMoveRowDest - TopDataOffset(), FMoveRowDestLevel, false);
}

bool TCustomDBGridEh::MoveSelectedDataRows(Integer ToDataRow, Integer TreeLevel, bool CheckOnly) {
    // Selected records move together. Without a selection, a temporary list carries the dragged
    // record alone, and it lives only until this call returns.
    if (FSelectedRows->Count() > 0) return MoveDataRows(FSelectedRows.get(), ToDataRow, TreeLevel, CheckOnly);
    TBMListEh dragged;
    dragged.AppendItem(FMoveBookmarkSour);
    return MoveDataRows(&dragged, ToDataRow, TreeLevel, CheckOnly);
}

bool TCustomDBGridEh::MoveDataRows(TBMListEh* BookmarkList, Integer ToDataRow, Integer TreeLevel, bool CheckOnly) {
    const Integer toRecNo = DataRowToRecNo(ToDataRow);
    // An assigned handler replaces the default move entirely, for checks as well as for the real
    // move, so it must honour CheckOnly.
    if (FOnMoveRecords) return FOnMoveRecords(this, BookmarkList, toRecNo, TreeLevel, CheckOnly);
    return DefaultMoveDataRows(BookmarkList, toRecNo, TreeLevel, CheckOnly);
}

bool TCustomDBGridEh::DefaultMoveDataRows(TBMListEh* BookmarkList, Integer ToRecNo, Integer TreeLevel,
                                         bool CheckOnly) {
    std::vector<TBookmark> bookmarks;
    for (Integer i = 0; i < BookmarkList->Count(); ++i) bookmarks.push_back(BookmarkList->GetItem(i));
    if (FIntMemTable) return FIntMemTable->MemTableMoveRecords(bookmarks, ToRecNo, TreeLevel, CheckOnly);
    TDataSet* dataSet = FDataLink->DataSet();
    if (!dataSet || !FCenter) return false;
    const Integer recNo = dataSet->RecNo();
    const Integer offset = FDataLink->Active() ? FDataLink->ActiveRecord() : 0;
    const bool moved = FCenter->MoveRecords(this, bookmarks, CheckOnly, ToRecNo);
    // A check needs no repositioning, and a record number below 1 gives no place to return to.
    if (CheckOnly || !FDataLink->Active() || recNo < 1) return moved;
    // Back on the record number it had, at the same place among the shown rows.
    WithControlsDisabledEh(dataSet, [&] {
        dataSet->SetRecNo(recNo);
        // Going up by the old row offset and back down makes the rows above current in turn. At
        // record 2 with offset 3 only one step up is possible, so MoveBy returns -1 and the way
        // back is 1, not 3.
        const Integer up = dataSet->MoveBy(-offset);
        dataSet->MoveBy(-up);
    });
    return moved;
}

Integer TCustomDBGridEh::DataRowToRecNo(Integer DataRow) {
    if (!FDataLink->Active()) return 0;
    // With the memory table, data row 0 is record 1, so no record has to be made active.
    if (FIntMemTable) return DataRow + 1;
    const Integer kept = FDataLink->ActiveRecord();
    // Otherwise the number is read through the link's active record, held within the buffered rows
    // and put back afterwards.
    FDataLink->SetActiveRecord(std::clamp(DataRow, 0, std::max(0, FDataLink->RecordCount() - 1)));
    const Integer recNo = FDataLink->DataSet()->RecNo();
    FDataLink->SetActiveRecord(kept);
    return recNo;
}

// --- the marker -----------------------------------------------------------------------------

// Drawn in XOR, so that drawing it again erases it: a line between rows from the left
// bound across the grid and a short tick at the bound. The places drawn are kept, so that
// the erasing hits them after rows have moved.
void TCustomDBGridEh::DrawMoveMarker() {
    // A second XOR pass would remove a marker already shown.
    if (!HandleAllocated() || FMoveRowDest < 0 || FMoveMarkerShown) return;
    const TRect r = CalcCellRect(0, FMoveRowDest);
    if (r.Bottom <= r.Top) return;
    // Dragged from row 5 to row 8, the line lies under row 8; to row 3, above row 3. On the source
    // row itself it lies below only when the level has become shallower.
    const bool below = FMoveRowDest > FMoveRowSour ||
                       (FMoveRowDest == FMoveRowSour && FMoveRowDestLevel < FMoveRowSourLevel);
    const Integer y = below ? r.Bottom : r.Top;
    FMoveMarkerFrom = TPoint{FMoveMarkerLeft, y};
    FMoveMarkerTo = TPoint{ClientWidth(), y};
    PaintMoveMarker();
    FMoveMarkerShown = true;
}

void TCustomDBGridEh::EraseMoveMarker() {
    if (!FMoveMarkerShown) return;
    // Without a window handle there is nothing to repaint, but the flag is still cleared.
    if (HandleAllocated()) PaintMoveMarker();
    FMoveMarkerShown = false;
}

void TCustomDBGridEh::PaintMoveMarker() {
    TCanvas* canvas = Canvas();
    TPen* pen = canvas->Pen();
    // The canvas pen is changed in place, so its four settings are kept and restored for the
    // drawing that follows.
    const TPenMode oldMode = pen->Mode();
    const TPenStyle oldStyle = pen->Style();
    const Integer oldWidth = pen->Width();
    const TColor oldColor = pen->Color();
    pen->SetMode(pmXor);
    pen->SetStyle(psDot);
    pen->SetWidth(5);
    pen->SetColor(kMoveMarkerColorEh);
    canvas->MoveTo(FMoveMarkerFrom.X, FMoveMarkerFrom.Y);
    canvas->LineTo(FMoveMarkerTo.X, FMoveMarkerTo.Y);
    canvas->MoveTo(FMoveMarkerFrom.X, FMoveMarkerFrom.Y - 5);
    canvas->LineTo(FMoveMarkerFrom.X, FMoveMarkerFrom.Y + 5);
    pen->SetMode(oldMode);
    pen->SetStyle(oldStyle);
    pen->SetWidth(oldWidth);
    pen->SetColor(oldColor);
}
