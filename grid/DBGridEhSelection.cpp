// The data grid's selection: whole records (SelectedRows), a block of cells between
// two cells, whole columns, or everything; the grid's operations that ask it or
// change it, the row and rectangle walks of the keyboard and mouse, and the
// auto-scroll while selecting beyond the data area.
#include "grid/DBGridEhSelection.h"

#include "grid/DBGridEh.h"
#include "grid/PlatformEh.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Timers.h"

#include <algorithm>
#include <vector>

namespace {

constexpr UINT_PTR kSelectionTimerIdEh = 1;

bool SameBookmarkEh(TDataSet* DataSet, const TBookmark& A, const TBookmark& B) {
    // Empty bookmarks are settled here and do not reach the dataset's comparison: two empty ones
    // are equal, an empty and a filled one differ.
    if (A.empty() || B.empty()) return A.empty() && B.empty();
    return DataSetCompareBookmarks(DataSet, A, B) == 0;
}

bool RectsIntersectEh(const TRect& A, const TRect& B) {
    // Right and bottom edges lie outside the rectangle, so two that merely touch do not intersect.
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

bool RectIsEmptyEh(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// Makes each buffered record of the grid's link active in turn and puts the link's
// active record back on every way out.
class TBufferedRowsWalkEh {
public:
    // The active record is remembered before the walk disturbs it, and the destructor restores it
    // even when a bookmark comparison raises. Copying is barred, since a second destructor would
    // restore it again at a later moment.
    explicit TBufferedRowsWalkEh(TGridDataLinkEh* Link) : link_(Link), kept_(Link->ActiveRecord()) {}
    ~TBufferedRowsWalkEh() { link_->SetActiveRecord(kept_); }
    TBufferedRowsWalkEh(const TBufferedRowsWalkEh&) = delete;
    TBufferedRowsWalkEh& operator=(const TBufferedRowsWalkEh&) = delete;
    Integer Count() const { return link_->RecordCount(); }
    // The row stays active in the link until the next call or the end of the walk, so code in
    // between must not rely on the active record.
    TBookmark BookmarkAt(Integer Row) {
        link_->SetActiveRecord(Row);
        return link_->DataSet()->Bookmark();
    }

private:
    TGridDataLinkEh* link_;
    Integer kept_;
};

}  // namespace

// --- TDBGridEhSelectionRect -----------------------------------------------------------------

TDataSet* TDBGridEhSelectionRect::DataSet() {
    TDataSource* source = FGrid->DataSource();
    // Null stands for each state in which bookmarks cannot be compared: no source, no dataset or a
    // closed link. The public questions of the block turn it into an exception through
    // CheckActive.
    if (!source || !source->DataSet() || !FGrid->DataLink()->Active()) return nullptr;
    return source->DataSet();
}

void TDBGridEhSelectionRect::CheckActive(const Char* Message) {
    if (!DataSet()) RaiseGridOperationError(Message);
}

TBookmark TDBGridEhSelectionRect::TopRow() {
    CheckActive(u"Error in TDBGridEhSelectionRect.GetTopRow");
    // The corners are kept in the order they were chosen and sorted only when asked. If both are
    // on the same record, TopRow and BottomRow both return the anchor's bookmark.
    return DataSetCompareBookmarks(DataSet(), FAnchor.Row, FShiftCell.Row) <= 0 ? FAnchor.Row : FShiftCell.Row;
}

TBookmark TDBGridEhSelectionRect::BottomRow() {
    CheckActive(u"Error in TDBGridEhSelectionRect.GetBottomRow");
    return DataSetCompareBookmarks(DataSet(), FAnchor.Row, FShiftCell.Row) < 0 ? FShiftCell.Row : FAnchor.Row;
}

Integer TDBGridEhSelectionRect::LeftCol() {
    CheckActive(u"Error in TDBGridEhSelectionRect.GetLeftCol");
    return std::min(FAnchor.Col, FShiftCell.Col);
}

Integer TDBGridEhSelectionRect::RightCol() {
    CheckActive(u"Error in TDBGridEhSelectionRect.GetRightCol");
    return std::max(FAnchor.Col, FShiftCell.Col);
}

// All four edges belong to the block. Rows are compared by bookmark order in the dataset, so a
// record outside the buffer can be tested too.
bool TDBGridEhSelectionRect::DataCellSelected(Integer DataCol, const TBookmark& DataRow) {
    CheckActive(u"Error in function TDBGridEhSelectionRect.CellSelected");
    TDataSet* dataSet = DataSet();
    return DataSetCompareBookmarks(dataSet, TopRow(), DataRow) <= 0 &&
           DataSetCompareBookmarks(dataSet, BottomRow(), DataRow) >= 0 && LeftCol() <= DataCol &&
           DataCol <= RightCol();
}

// Forgets both corners but leaves the selection kind as it is; TDBGridEhSelection::Clear sets
// that.
void TDBGridEhSelectionRect::Clear() {
    FAnchor = TDBCell();
    FShiftCell = TDBCell();
    FGrid->Invalidate();
    FGrid->Selection()->SelectionChanged();
}

// Moves the free corner to the given cell and, without AddSel, the anchor as well. The selection
// becomes a rectangle only when the two corners differ.
void TDBGridEhSelectionRect::Select(Integer ACol, const TBookmark& ARow, bool AddSel) {
    TDBGridEhSelection* selection = FGrid->Selection();
    // When no kind is set, Clear leaves the corners alone. A single cell chosen earlier therefore
    // remains the anchor from which a later call with AddSel spreads the block.
    if (selection->SelectionType() != gstRectangle) selection->Clear();
    const TDBCell oldAnchor = FAnchor;
    const TDBCell oldShift = FShiftCell;
    // Column -1 marks an anchor not yet set, and then even AddSel starts a new block.
    if (FAnchor.Col == -1 || !AddSel) FAnchor = TDBCell{ACol, ARow};
    FShiftCell = TDBCell{ACol, ARow};
    if (FAnchor.Col != FShiftCell.Col || !SameBookmarkEh(DataSet(), FAnchor.Row, FShiftCell.Row))
        selection->SetSelectionType(gstRectangle);
    else if (selection->SelectionType() == gstRectangle)
        selection->SetSelectionType(gstNon);  // one cell is no rectangle
    // Uses the corners saved above, since only the difference between the old and the new block is
    // repainted.
    if (FGrid->HandleAllocated()) InvalidateChange(oldAnchor, oldShift);
    selection->SelectionChanged();
}

TRect TDBGridEhSelectionRect::CellsScreenRect(const TDBCell& A, const TDBCell& B) {
    TDataSet* dataSet = DataSet();
    // An unset corner has column -1 and an empty bookmark, so it is turned away before the
    // bookmarks are compared.
    if (!dataSet || A.Col < 0 || B.Col < 0) return TRect{};
    const bool ordered = DataSetCompareBookmarks(dataSet, A.Row, B.Row) <= 0;
    const TBookmark& top = ordered ? A.Row : B.Row;
    const TBookmark& bottom = ordered ? B.Row : A.Row;
    TBufferedRowsWalkEh rows(FGrid->DataLink());
    if (rows.Count() == 0) return TRect{};
    // The first shown record not before the bookmark; beyond the last shown, the last.
    auto rowOf = [&](const TBookmark& Bookmark) {
        // Bookmarks outside the buffer are pulled to its edge. With records 20 to 29 shown, a
        // block from 15 to 24 covers rows 0 to 4. A block wholly outside still yields an edge row,
        // which costs only an extra repaint here; SelectionToGridRect is stricter.
        for (Integer row = 0; row < rows.Count(); ++row)
            if (DataSetCompareBookmarks(dataSet, rows.BookmarkAt(row), Bookmark) >= 0) return row;
        return rows.Count() - 1;
    };
    const Integer offset = FGrid->TopDataOffset();
    const Integer topRow = rowOf(top) + offset;
    const Integer bottomRow = rowOf(bottom) + offset;
    return FGrid->CellRangeRect(FGrid->DataToRawColumn(std::min(A.Col, B.Col)), topRow,
                                FGrid->DataToRawColumn(std::max(A.Col, B.Col)), bottomRow);
}

// Repaints only what changed, so that dragging a block does not redraw the cells that stay
// selected.
void TDBGridEhSelectionRect::InvalidateChange(const TDBCell& OldAnchor, const TDBCell& OldShift) {
    const TRect before = CellsScreenRect(OldAnchor, OldShift);
    const TRect after = CellsScreenRect(FAnchor, FShiftCell);
    const HWND window = FGrid->Handle();
    auto invalidate = [window](const TRect& R) {
        if (!RectIsEmptyEh(R)) InvalidateRect(window, &R, FALSE);
    };
    // Blocks with no common area, including an empty one, have nothing to spare, so both are
    // repainted whole.
    if (!RectsIntersectEh(before, after)) {
        invalidate(before);
        invalidate(after);
        return;
    }
    const TRect all{std::min(before.Left, after.Left), std::min(before.Top, after.Top),
                    std::max(before.Right, after.Right), std::max(before.Bottom, after.Bottom)};
    const TRect common{std::max(before.Left, after.Left), std::max(before.Top, after.Top),
                       std::min(before.Right, after.Right), std::min(before.Bottom, after.Bottom)};
    // The frame around the common part is cut into four strips: left, above, right and below.
    // Growing a block from 100 by 40 to 100 by 60 leaves only the strip from 40 to 60 below; the
    // other three are empty and are skipped.
    invalidate(TRect{all.Left, all.Top, common.Left, all.Bottom});
    invalidate(TRect{common.Left, all.Top, common.Right, common.Top});
    invalidate(TRect{common.Right, all.Top, all.Right, all.Bottom});
    invalidate(TRect{common.Left, common.Bottom, common.Right, all.Bottom});
}

// The shown part of the block in grid cells, or -1 in all four fields when none of it is in the
// buffer.
TCellRectEh TDBGridEhSelectionRect::SelectionToGridRect() {
    TCellRectEh none{-1, -1, -1, -1};
    TDataSet* dataSet = DataSet();
    if (!dataSet) return none;
    const TBookmark top = TopRow();
    const TBookmark bottom = BottomRow();
    Integer first = -1, last = -1;
    {
        // The inner scope ends the walk, so the link's active record is back before the grid is
        // asked for offsets and columns.
        TBufferedRowsWalkEh rows(FGrid->DataLink());
        for (Integer row = 0; row < rows.Count(); ++row) {
            const TBookmark shown = rows.BookmarkAt(row);
            // With records 20 to 29 shown, a block from 25 to 40 gives rows 5 to 9. A block from 5
            // to 10 gives first 0 but leaves last at -1, so it counts as not shown.
            if (first < 0 && DataSetCompareBookmarks(dataSet, shown, top) >= 0) first = row;
            if (DataSetCompareBookmarks(dataSet, shown, bottom) <= 0) last = row;
        }
    }
    if (first < 0 || last < 0 || first > last) return none;
    const Integer offset = FGrid->TopDataOffset();
    return TCellRectEh{FGrid->DataToRawColumn(LeftCol()), first + offset, FGrid->DataToRawColumn(RightCol()),
                       last + offset};
}

// --- TDBGridEhSelectionCols -----------------------------------------------------------------

TDBGridEhSelectionCols::TDBGridEhSelectionCols(TCustomDBGridEh* Grid)
    : FGrid(Grid), FShiftSelectedCols(std::make_unique<TColumnsEhList>()) {}

TDBGridEhSelectionCols::~TDBGridEhSelectionCols() = default;

void TDBGridEhSelectionCols::Clear() {
    // The columns must be repainted while they are still listed; after the base Clear there is
    // nothing left to walk.
    for (Integer i = 0; i < Count(); ++i) FGrid->InvalidateCol(FGrid->DataToRawColumn(Items(i)->Index()));
    TColumnsEhList::Clear();
    FAnchor = nullptr;
    FShiftCol = nullptr;
    FShiftSelectedCols->Clear();
    FGrid->Selection()->SelectionChanged();
}

// Keeps the list in grid order: adding index 3 to 1 and 4 gives 1, 3, 4. It does not look for
// duplicates, so callers check that the column is not listed yet.
void TDBGridEhSelectionCols::AddInOrder(TColumnEh* Column) {
    std::vector<TColumnEh*> items;
    for (Integer i = 0; i < Count(); ++i) items.push_back(Items(i));
    auto at = std::find_if(items.begin(), items.end(),
                           [Column](TColumnEh* Listed) { return Listed->Index() > Column->Index(); });
    items.insert(at, Column);
    // The base method is named on purpose: this class's own Clear would also drop the anchor and
    // report a change.
    TColumnsEhList::Clear();
    for (TColumnEh* item : items) Add(item);
}

void TDBGridEhSelectionCols::ClearIfOtherKind() {
    if (FGrid->Selection()->SelectionType() != gstColumns) FGrid->Selection()->Clear();
}

// Chooses a column and makes it the start for later Shift selections; AddSel keeps the columns
// already listed.
void TDBGridEhSelectionCols::Select(TColumnEh* ACol, bool AddSel) {
    ClearIfOtherKind();
    if (!AddSel) {
        for (Integer i = 0; i < Count(); ++i) FGrid->InvalidateCol(FGrid->DataToRawColumn(Items(i)->Index()));
        TColumnsEhList::Clear();
    }
    if (IndexOf(ACol) < 0) {
        AddInOrder(ACol);
        FGrid->InvalidateCol(FGrid->DataToRawColumn(ACol->Index()));
    }
    FAnchor = FShiftCol = ACol;
    FGrid->Selection()->SetSelectionType(gstColumns);
    // Starts a new record of what Shift changed, so the next Shift selection cannot withdraw
    // columns chosen before this anchor.
    FShiftSelectedCols->Clear();
    FGrid->Selection()->SelectionChanged();
}

void TDBGridEhSelectionCols::InvertSelect(TColumnEh* ACol) {
    ClearIfOtherKind();
    // The anchor may end up deselected here, and WalkShift then spreads deselection instead of
    // selection.
    if (IndexOf(ACol) >= 0)
        Remove(ACol);
    else
        AddInOrder(ACol);
    FGrid->InvalidateCol(FGrid->DataToRawColumn(ACol->Index()));
    FAnchor = FShiftCol = ACol;
    // Removing the last column leaves no selection, so the kind must not stay gstColumns.
    FGrid->Selection()->SetSelectionType(Count() > 0 ? gstColumns : gstNon);
    FShiftSelectedCols->Clear();
    FGrid->Selection()->SelectionChanged();
}

// Add says whether the column enters or leaves the selection, Adding whether the change is
// recorded or withdrawn as Shift's work. They differ when the anchor is deselected, for then
// spreading means removing. Listeners are told after each changed column.
void TDBGridEhSelectionCols::ChangeColumn(TColumnEh* Column, bool Add, bool Adding) {
    if (Add)
        AddInOrder(Column);
    else
        Remove(Column);
    if (Adding) {
        if (FShiftSelectedCols->IndexOf(Column) < 0) FShiftSelectedCols->Add(Column);
    } else {
        FShiftSelectedCols->Remove(Column);
    }
    FGrid->InvalidateCol(FGrid->DataToRawColumn(Column->Index()));
    FGrid->Selection()->SelectionChanged();
}

// Walks the columns From..To (either way). Removing turns into adding at Turn. With
// the anchor listed, adding selects and removing drops what Shift added; with the
// anchor deselected (Ctrl) the two work the other way round.
void TDBGridEhSelectionCols::WalkShift(Integer From, Integer To, Integer Turn, bool Adding) {
    // Read once, because the walk gives other columns the anchor's state and leaves the anchor
    // itself alone.
    const bool anchorListed = IndexOf(FAnchor) >= 0;
    const Integer step = From <= To ? 1 : -1;
    TDBGridColumnsEh* columns = FGrid->Columns();
    // The test for the end comes after the work, so To is included and a walk with From equal to
    // To still handles one column.
    for (Integer index = From;; index += step) {
        if (index == Turn) Adding = true;
        if (index >= 0 && index < columns->Count()) {
            TColumnEh* column = columns->Items(index);
            const bool listed = IndexOf(column) >= 0;
            // Going back undoes only what Shift did: a column that was already selected before the
            // Shift walk stays selected when the walk retreats over it. Hidden columns are not
            // added in either direction.
            const bool shiftChanged = FShiftSelectedCols->IndexOf(column) >= 0;
            if (Adding && anchorListed && !listed && column->Visible())
                ChangeColumn(column, true, true);
            else if (Adding && !anchorListed && listed && column != FAnchor)
                ChangeColumn(column, false, true);
            else if (!Adding && anchorListed && listed && column != FAnchor && shiftChanged)
                ChangeColumn(column, false, false);
            else if (!Adding && !anchorListed && !listed && column->Visible() && shiftChanged)
                ChangeColumn(column, true, false);
        }
        if (index == To) break;
    }
}

void TDBGridEhSelectionCols::SelectShift(TColumnEh* ACol) {
    ClearIfOtherKind();
    // Without an anchor there is nothing to spread from, so the column is chosen as by a plain
    // selection and becomes the anchor.
    if (!FAnchor) {
        Select(ACol, true);
    } else {
        // Here a is the anchor, s the previous end and n the new end. For a = 3 and s = 7, n = 5
        // withdraws 7 and 6, keeping the new end. With n = 1 the walk runs from 7 to 1 and turns
        // at 3: columns 7 to 4 are withdrawn, then 2 and 1 are added.
        const Integer a = FAnchor->Index();
        const Integer s = FShiftCol ? FShiftCol->Index() : a;
        const Integer n = ACol->Index();
        // A value that the walked indexes do not reach, so the direction of work stays as given.
        constexpr Integer noTurn = -2;
        if (a == s)
            WalkShift(a, n, noTurn, true);
        else if (n == s)
            WalkShift(n, n, noTurn, true);
        else if (a < s && s < n)
            WalkShift(s, n, noTurn, true);
        else if (a < s && n < s)
            WalkShift(s, n < a ? n : n + 1, n < a ? a : noTurn, false);
        else if (s < a && n < s)
            WalkShift(s, n, noTurn, true);
        else  // s < a && s < n
            WalkShift(s, a < n ? n : n - 1, a < n ? a : noTurn, false);
        // Only the end moves; the anchor stays, so the next Shift selection is measured from the
        // same column.
        FShiftCol = ACol;
    }
    // With a deselected anchor the walk may have removed the last listed column.
    FGrid->Selection()->SetSelectionType(Count() > 0 ? gstColumns : gstNon);
}

// Brings the lists in line with the grid's columns after some were removed or moved. Listeners are
// not told.
void TDBGridEhSelectionCols::Refresh() {
    TDBGridColumnsEh* columns = FGrid->Columns();
    // Compares addresses only and does not look into the column, which may no longer exist. Index
    // is read afterwards, from the columns that passed.
    auto inGrid = [columns](TColumnEh* Column) {
        for (Integer i = 0; i < columns->Count(); ++i)
            if (columns->Items(i) == Column) return true;
        return false;
    };
    std::vector<TColumnEh*> kept;
    for (Integer i = 0; i < Count(); ++i)
        if (inGrid(Items(i))) kept.push_back(Items(i));
    std::stable_sort(kept.begin(), kept.end(), [](TColumnEh* A, TColumnEh* B) { return A->Index() < B->Index(); });
    TColumnsEhList::Clear();
    for (TColumnEh* column : kept) Add(column);
    std::vector<TColumnEh*> shifted;
    for (Integer i = 0; i < FShiftSelectedCols->Count(); ++i)
        if (inGrid(FShiftSelectedCols->Items(i))) shifted.push_back(FShiftSelectedCols->Items(i));
    FShiftSelectedCols->Clear();
    for (TColumnEh* column : shifted) FShiftSelectedCols->Add(column);
    if (FAnchor && !inGrid(FAnchor)) FAnchor = nullptr;
    // A lost end falls back to the anchor, or to null if the anchor is gone as well, so the next
    // Shift walk starts from the anchor.
    if (FShiftCol && !inGrid(FShiftCol)) FShiftCol = FAnchor;
}

TCellRectEh TDBGridEhSelectionCols::SelectionToGridRect() {
    if (Count() == 0) return TCellRectEh{-1, -1, -1, -1};
    // The smallest and largest index are searched for, because the columns may have been moved
    // since the list was sorted. Columns between them need not be selected.
    Integer low = Items(0)->Index(), high = low;
    for (Integer i = 1; i < Count(); ++i) {
        low = std::min(low, Items(i)->Index());
        high = std::max(high, Items(i)->Index());
    }
    return TCellRectEh{FGrid->DataToRawColumn(low), 0, FGrid->DataToRawColumn(high), FGrid->RowCount()};
}

// --- TDBGridEhSelection ---------------------------------------------------------------------

TDBGridEhSelection::TDBGridEhSelection(TCustomDBGridEh* Grid)
    : FColumns(std::make_unique<TDBGridEhSelectionCols>(Grid)),
      FGrid(Grid),
      FRect(std::make_unique<TDBGridEhSelectionRect>(Grid)) {}

TDBGridEhSelection::~TDBGridEhSelection() = default;

TBookmarkListEh* TDBGridEhSelection::Rows() const { return FGrid->SelectedRows(); }

// Record and whole-grid selections ignore the column. A rectangle or a column selection needs a
// valid one, so a negative DataCol is never selected there.
bool TDBGridEhSelection::DataCellSelected(Integer DataCol, const TBookmark& DataRow) {
    switch (FSelectionType) {
    case gstRecordBookmarks: return Rows()->IndexOf(DataRow) >= 0;
    case gstRectangle: return DataCol >= 0 && FRect->DataCellSelected(DataCol, DataRow);
    case gstColumns:
        return DataCol >= 0 && DataCol < FGrid->Columns()->Count() &&
               FColumns->IndexOf(FGrid->Columns()->Items(DataCol)) >= 0;
    case gstAll: return true;
    case gstNon: break;
    }
    return false;
}

// Clears whatever is selected and leaves the kind at gstNon, whichever way the call ends.
void TDBGridEhSelection::Clear() {
    // Clearing a list runs the user's change event, which may raise. The destructor then still
    // sets the kind, so it cannot remain on an emptied list.
    struct TKindToNone {
        TDBGridEhSelection* selection;
        ~TKindToNone() { selection->SetSelectionType(gstNon); }
    } kindToNone{this};
    switch (FSelectionType) {
    case gstRecordBookmarks: Rows()->Clear(); break;
    case gstRectangle: FRect->Clear(); break;
    case gstColumns: FColumns->Clear(); break;
    case gstAll: FGrid->Invalidate(); break;
    case gstNon: break;
    }
    // Set before the editor is restored, so that the editor comes back to a grid without a
    // selection; the destructor's later call then finds nothing to change.
    SetSelectionType(gstNon);
    FGrid->RestoreEditorAfterSelection();
}

void TDBGridEhSelection::SelectAll() {
    if (FSelectionType == gstAll) return;
    // The old selection is cleared by its own kind first, so no bookmarks or columns are left
    // behind under gstAll.
    if (FSelectionType != gstNon) Clear();
    SetSelectionType(gstAll);
    FGrid->Invalidate();
    SelectionChanged();
}

void TDBGridEhSelection::Refresh() {
    // A record list checks itself and may come back empty with the kind still set; UpdateState is
    // the call that then drops the kind.
    if (FSelectionType == gstRecordBookmarks) {
        Rows()->Refresh();
    } else if (FSelectionType == gstColumns && FColumns->Count() == 0) {
        SetSelectionType(gstNon);
        FGrid->Invalidate();
    }
}

// Drops the kind when its list has become empty by other means. The change event is not raised
// here.
void TDBGridEhSelection::UpdateState() {
    if ((FSelectionType == gstRecordBookmarks && Rows()->Count() == 0) ||
        (FSelectionType == gstColumns && FColumns->Count() == 0)) {
        SetSelectionType(gstNon);
        FGrid->Invalidate();
    }
}

TCellRectEh TDBGridEhSelection::SelectionToGridRect() {
    switch (FSelectionType) {
    case gstRecordBookmarks: return Rows()->SelectionToGridRect();
    case gstRectangle: return FRect->SelectionToGridRect();
    case gstColumns: return FColumns->SelectionToGridRect();
    case gstAll: return TCellRectEh{0, 0, FGrid->ColCount(), FGrid->RowCount()};
    case gstNon: break;
    }
    return TCellRectEh{-1, -1, -1, -1};
}

void TDBGridEhSelection::SelectionChanged() {
    // No event is raised while the grid is being destroyed, when the handler could meet
    // half-destroyed controls.
    if (FGrid->ComponentState().Contains(csDestroying)) return;
    if (FGrid->OnSelectionChanged()) FGrid->OnSelectionChanged()(FGrid);
}

void TDBGridEhSelection::SetSelectionType(TDBGridEhSelectionType Value) {
    // Setting the same kind again does nothing, so callers may repeat it freely without disturbing
    // the editor.
    if (FSelectionType == Value) return;
    FSelectionType = Value;
    FGrid->InvalidateEditor();
}

void TDBGridEhSelection::LinkActive(bool Value) {
    // The record list is emptied whatever the current kind, both on opening and on closing, as its
    // bookmarks belong to the dataset as it was. Clear then deals with the other kinds.
    Rows()->Clear();
    Rows()->LinkActive(Value);
    Clear();
}

// A block whose corner vanished stays, and the commands refuse it (they check its corners),
// so that a paste meant for it lands nowhere rather than at the current cell.
void TDBGridEhSelection::ForgetVanishedRecords() {
    if (FGrid->DataLink()->Active() && Rows()->Count() > 0) Rows()->DropVanished();
}

// --- the grid's operations ------------------------------------------------------------------

bool TCustomDBGridEh::SelectionTypeAllowed(TDBGridEhSelectionType Kind) {
    // No selection is always allowed. The other kinds need dgMultiSelect and a place in
    // AllowedSelections, and row selection excludes rectangles and columns, since it highlights
    // whole rows.
    if (Kind == gstNon) return true;
    if (!FOptions.Contains(dgMultiSelect) || !FAllowedSelections.Contains(Kind)) return false;
    if ((Kind == gstRectangle || Kind == gstColumns) && FOptions.Contains(dgRowSelect)) return false;
    return true;
}

void TCustomDBGridEh::SetAllowedSelections(TDBGridEhAllowedSelections Value) {
    FAllowedSelections = Value;
    const TDBGridEhSelectionType kind = FSelection->SelectionType();
    // A selection of a kind that is no longer allowed is dropped at once rather than left
    // standing.
    if (kind != gstNon && !Value.Contains(kind)) FSelection->Clear();
}

bool TCustomDBGridEh::IsDataCellSelected(Integer ACol, Integer ARow, const TBookmark& Bookmark, Integer DataCol) {
    const TDBGridEhSelectionType kind = FSelection->SelectionType();
    // Selecting everything marks titles and indicator cells too, so this comes before the cell's
    // position is looked at.
    if (kind == gstAll) return true;
    const bool dataRow = ARow >= TopDataOffset() && ARow < RowCount();
    // An indicator cell is marked only for a selected record, not for a rectangle or a column
    // crossing its row.
    if (ACol < IndicatorOffset())
        return dataRow && kind == gstRecordBookmarks && FSelectedRows->IndexOf(Bookmark) >= 0;
    if (dataRow) return FSelection->DataCellSelected(DataCol, Bookmark);
    // Outside the data rows, as in the titles, a cell counts as selected only when its whole
    // column is.
    return kind == gstColumns && DataCol >= 0 && DataCol < FColumns->Count() &&
           FSelection->Columns()->IndexOf(FColumns->Items(DataCol)) >= 0;
}

void TCustomDBGridEh::UpdateSelectionActive() {
    if (HandleAllocated()) {
        const TCellRectEh block = FSelection->SelectionToGridRect();
        if (FSelection->SelectionType() == gstAll) {
            Invalidate();
        } else if (block.Left >= 0) {
            const TRect r = CellRangeRect(block.Left, block.Top, block.Right, block.Bottom);
            if (!RectIsEmptyEh(r)) InvalidateRect(Handle(), &r, FALSE);
        }
        // The current record is repainted as well, even when it lies outside the selected block.
        if (FDataLink->Active()) InvalidateGridRow(this, TopDataOffset() + FDataLink->ActiveRecord());
    }
    // It is enough to set this after the repaint requests: they only mark areas, and painting
    // happens later with the new value.
    FSelectionActive = GridOrEditorFocused();
}

void TCustomDBGridEh::RestoreEditorAfterSelection() {
    if (FOptions.Contains(dgAlwaysShowEditor) && HandleAllocated() && EditorShouldShow()) ShowEditor();
}

void TCustomDBGridEh::ToggleSelectAllFromIndicatorTitle() {
    if (!FOptions.Contains(dgMultiSelect) || !FDataLink->Active() || !SelectionTypeAllowed(gstAll)) return;
    // A second call undoes the first, and any partial selection is cleared rather than widened to
    // everything.
    if (FSelection->SelectionType() != gstNon)
        FSelection->Clear();
    else
        FSelection->SelectAll();
}

// --- walks ----------------------------------------------------------------------------------

bool TCustomDBGridEh::WalkOneRow(Integer Direction, bool Select) {
    TDataSet* dataSet = FDataLink->DataSet();
    if (!Select) return dataSet->MoveBy(Direction) != 0;
    // The state that spreading gives to a row: selected, or with FAntiSelection the opposite of
    // what the anchor had before the walk.
    const bool anchorState = FAntiSelection ? !FSelectionAnchorSelected : true;
    const Integer order = DataSetCompareBookmarks(dataSet, dataSet->Bookmark(), FSelectionAnchor);
    const bool backTowardsAnchor = (Direction > 0 && order < 0) || (Direction < 0 && order > 0);
    // Going back, the row being left is restored, which has to happen before the move makes
    // another row current. With the anchor at row 5 and the cursor at 8, a step up deselects 8 and
    // leaves 7 as it was. From 5 itself a step up is spreading, so row 4 is marked after the move.
    if (backTowardsAnchor) FSelectedRows->SetCurrentRowSelected(FAntiSelection ? FSelectionAnchorSelected : false);
    if (dataSet->MoveBy(Direction) == 0) return false;
    if (!backTowardsAnchor) FSelectedRows->SetCurrentRowSelected(anchorState);
    return true;
}

void TCustomDBGridEh::MoveAndSelectRows(Integer Distance, bool Select) {
    if (!FDataLink->Active() || Distance == 0) return;
    TDataSet* dataSet = FDataLink->DataSet();
    Select = Select && SelectionTypeAllowed(gstRecordBookmarks);
    if (!Select) {
        // Ends the running walk, so the next selecting move takes a new anchor.
        FSelecting = false;
        dataSet->MoveBy(Distance);
        return;
    }
    // The first selecting move fixes the anchor and marks it. FSelecting stays set afterwards, so
    // further calls spread from or return to the same record.
    if (!FSelecting) {
        FSelectionAnchor = dataSet->Bookmark();
        // The anchor's state must be read before the next line changes it, because WalkOneRow
        // needs the original one.
        FSelectionAnchorSelected = FSelectedRows->CurrentRowSelected();
        FSelectedRows->SetCurrentRowSelected(FAntiSelection ? !FSelectionAnchorSelected : true);
        FSelecting = true;
    }
    const Integer direction = Distance > 0 ? 1 : -1;
    // Moves record by record, since each one on the way must be marked. Distance -3 runs through
    // 0, -1 and -2 and stops at -3; the start or end of the dataset stops it sooner.
    for (Integer step = 0; step != Distance; step += direction)
        if (!WalkOneRow(direction, true)) break;  // the dataset cannot move
}

void TCustomDBGridEh::MoveAndSelectRect(Integer Distance) {
    if (!FDataLink->Active()) return;
    TDataSet* dataSet = FDataLink->DataSet();
    if (!SelectionTypeAllowed(gstRectangle)) {
        dataSet->MoveBy(Distance);
        return;
    }
    TDBGridEhSelectionRect* rect = FSelection->Rect();
    if (FSelection->SelectionType() != gstRectangle) {
        // Forgets a corner left from earlier, so that the current cell becomes the anchor. This
        // must come before the move, and the call after it sets the other corner.
        rect->Clear();
        rect->Select(SelectedIndex(), dataSet->Bookmark(), true);
    }
    dataSet->MoveBy(Distance);
    rect->Select(SelectedIndex(), dataSet->Bookmark(), true);
}

// --- auto-scroll ----------------------------------------------------------------------------

void TCustomDBGridEh::StartGridTimer(Integer Interval) {
    // Far from the data area the callers' formulas turn negative. The value becomes 0, which
    // Windows raises to its shortest interval.
    Interval = std::max(Interval, 0);
    // The timer is set again only for a new interval, because setting it restarts the count and
    // frequent calls could keep it from ever firing.
    if (HandleAllocated() && (!FTimerActive || Interval != FTimerInterval))
        SetTimer(Handle(), kSelectionTimerIdEh, static_cast<UINT>(Interval), nullptr);
    FTimerActive = true;
    FTimerInterval = Interval;
}

void TCustomDBGridEh::StopGridTimer() {
    if (HandleAllocated() && FTimerActive) KillTimer(Handle(), kSelectionTimerIdEh);
    FTimerActive = false;
    FTimerInterval = -1;
}

void TCustomDBGridEh::TimerScroll() {
    TPoint mouse{};
    // A timer message carries no mouse position, so the cursor is asked for directly.
    GetCursorPos(&mouse);
    if (FDBGridEhState == dgsRowMoving) return CalcMoveDataRowDest(ScreenToClient(mouse));
    // A negative key state means that the button is down.
    TimerScrollAt(ScreenToClient(mouse), GetKeyState(VK_LBUTTON) < 0);
}

void TCustomDBGridEh::TimerScrollAt(TPoint Mouse, bool LeftButtonDown) {
    if (!FDataLink->Active()) return;
    TGridMetricsEh metrics;
    CalcDrawInfo(metrics);
    const TRect data{metrics.Horz.FixedEnd, metrics.Vert.FixedEnd, metrics.Horz.ScrollEnd, metrics.Vert.ScrollEnd};
    const Integer firstScrollable = FixedCols() + FrozenColCount();
    // Read before any scrolling below, so it tells whether a column was still hidden when the
    // timer fired.
    const bool hiddenRight = LeftCol() + VisibleColCount() < ColCount();
    auto columnAt = [this](Integer RawCol) { return FColumns->Items(RawToDataColumn(RawCol)); };
    // Reads the left column at the time of the call, so after a scroll it finds the column that
    // has just come into view. A narrow view still gives a scrollable column.
    auto lastShownCol = [this, &firstScrollable] {
        return std::max(firstScrollable, std::min(ColCount() - 1, LeftCol() + VisibleColCount() - 1));
    };

    if (FDBGridEhState == dgsColSelecting) {
        if (Mouse.X >= data.Right) {
            if (hiddenRight) WriteLeftCol(LeftCol() + 1);
            FSelection->Columns()->SelectShift(columnAt(lastShownCol()));
            // The farther out the mouse, the faster the steps: 5 pixels beyond the edge give 150
            // milliseconds, 20 or more the shortest interval.
            StartGridTimer(200 - 10 * (Mouse.X - data.Right));
        } else if (Mouse.X < data.Left) {
            if (LeftCol() > firstScrollable) WriteLeftCol(LeftCol() - 1);
            FSelection->Columns()->SelectShift(columnAt(LeftCol()));
            StartGridTimer(200 - 10 * (data.Left - Mouse.X));
        }
        return;
    }
    if (FDBGridEhState != dgsRowSelecting && FDBGridEhState != dgsRectSelecting) return;

    Integer vertDistance = 0, vertDirection = 0, horzDistance = 0, horzDirection = 0;
    if (Mouse.Y < data.Top) vertDistance = data.Top - Mouse.Y, vertDirection = -1;
    if (Mouse.Y >= data.Bottom) vertDistance = Mouse.Y - data.Bottom + 1, vertDirection = 1;
    if (Mouse.X < data.Left) horzDistance = data.Left - Mouse.X, horzDirection = -1;
    if (Mouse.X >= data.Right) horzDistance = Mouse.X - data.Right, horzDirection = 1;
    const Integer distance = std::max(vertDistance, horzDistance);
    // Back inside the data area ordinary mouse movement takes over, so the timer stops.
    if (vertDirection == 0 && horzDirection == 0) {
        StopGridTimer();
        return;
    }
    // One record for each 6 pixels, at most 8: 30 pixels give 5, and fewer than 6 give none. The
    // larger of the two distances counts, so a mouse far to the side and slightly below also moves
    // fast. Purely sideways the result is 0.
    const Integer records = vertDirection * std::min(distance / 6, 8);
    if (FDBGridEhState == dgsRowSelecting) {
        // With the button no longer held the records still move, but nothing more is selected.
        MoveAndSelectRows(records, LeftButtonDown);
    } else {
        if (horzDirection < 0 && LeftCol() > firstScrollable) WriteLeftCol(LeftCol() - 1);
        if (horzDirection > 0 && hiddenRight) WriteLeftCol(LeftCol() + 1);
        // Keeps the current column between the first data column and the last one.
        const Integer newCol = std::clamp(Col() + horzDirection, IndicatorOffset(), ColCount() - 1);
        if (newCol != Col()) SetCol(newCol);
        if (records != 0) FDataLink->DataSet()->MoveBy(records);
        // Once the columns cannot scroll further left, the block reaches to data column 0 and so
        // takes in the frozen columns as well.
        const bool leftOfAllColumns = horzDirection < 0 && LeftCol() <= firstScrollable;
        const Integer dataCol = leftOfAllColumns ? 0 : SelectedIndex();
        // AddSel keeps the anchor, so each tick only moves the free corner to the record and
        // column reached.
        FSelection->Rect()->Select(dataCol, FDataLink->DataSet()->Bookmark(), true);
    }
    Invalidate();
    // Ten pixels out give 50 milliseconds; from 14 pixels on the value is negative and becomes the
    // shortest interval.
    StartGridTimer(200 - 15 * distance);
}

bool TCustomDBGridEh::HandleSelectionTimer(TMessage& Message) {
    // A timer message can still be waiting in the queue after StopGridTimer. FTimerActive turns it
    // away, so no scroll follows the stop, and timers with other numbers are left to other
    // handlers.
    if (Message.Msg != WM_TIMER || Message.WParam != kSelectionTimerIdEh || !FTimerActive) return false;
    TimerScroll();
    Message.Result = 0;
    return true;
}
