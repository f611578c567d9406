// The data grid over an in-memory table: one grid row per record of the whole table,
// each with the height its contents ask for, and the records drawn as a tree with
// lines and expand buttons when the table is a tree list.
#include "grid/DBGridEh.h"

#include "grid/GridRoutinesEh.h"

#include <algorithm>

namespace {

// Width in pixels of one tree level. Measuring, drawing and hit testing share it, so the buttons
// stay where the clicks are looked for.
constexpr Integer kTreeLevelWidthEh = 18;

}  // namespace

void TDBGridEhMemTableReceiver::MTViewDataEvent(Integer RecIndex, TMemTableViewEventEh Event, Integer OldRecIndex) {
    FGrid->MemTableViewDataEvent(RecIndex, Event, OldRecIndex);
}

// --- the table ------------------------------------------------------------------------------

void TCustomDBGridEh::SetTryUseMemTableInt(bool Value) {
    if (FTryUseMemTableInt == Value) return;
    FTryUseMemTableInt = Value;
    UpdateIntMemTable();
    LayoutChanged();
}

// Brings FIntMemTable in line with the current dataset. It ends up null when the option is off,
// the link is inactive, the dataset or the grid is being destroyed, or the dataset lacks the
// interface; the grid then works through its data link alone.
void TCustomDBGridEh::UpdateIntMemTable() {
    TInterfacePtr<IMemTableEh> table;
    TDataSet* dataSet = FDataLink ? FDataLink->DataSet() : nullptr;
    const bool usable = FTryUseMemTableInt && FDataLink && FDataLink->Active() && dataSet &&
                        !dataSet->ComponentState().Contains(csDestroying) &&
                        !ComponentState().Contains(csDestroying);
    if (usable) Supports<IMemTableEh>(static_cast<TObject*>(dataSet), table);
    // Leaving early for an unchanged table also keeps the receiver from being registered twice.
    if (table == FIntMemTable) return;
    // A table being destroyed has already let its receivers go.
    if (FIntMemTable && dataSet && !dataSet->ComponentState().Contains(csDestroying))
        FIntMemTable->UnregisterEventReceiver(&FMemTableReceiver);
    FIntMemTable = table;
    if (FIntMemTable) FIntMemTable->RegisterEventReceiver(&FMemTableReceiver);
}

bool TCustomDBGridEh::MemTableTreeView() { return FIntMemTable && FIntMemTable->MemTableIsTreeList(); }

// With an in-memory table this counts the records of the whole table, otherwise only those
// buffered by the data link. ActiveDataRow follows the same split, so its result can be compared
// with this count.
Integer TCustomDBGridEh::DataRecordCount() {
    if (!FDataLink->Active()) return 0;
    if (FIntMemTable) return FIntMemTable->MemTableRecordCount();
    return FDataLink->RecordCount();
}

// Returns -1 when there is no active data.
Integer TCustomDBGridEh::ActiveDataRow() {
    if (!FDataLink->Active()) return -1;
    if (FIntMemTable) return FIntMemTable->MemTableActiveRecord();
    return FDataLink->ActiveRecord();
}

// --- rows -----------------------------------------------------------------------------------

// Every record a row; the current row follows the table's active record, and a view that
// reaches past the loaded records asks the table for more.
void TCustomDBGridEh::UpdateMemTableRowCount() {
    const Integer top = TopDataOffset();
    // An empty table still gets one blank data row: with one title row, no records give 2 rows and
    // 50 records give 51.
    const Integer wanted = std::max(1, FIntMemTable->MemTableRecordCount()) + top;
    if (RowCount() != wanted) {
        SetRowCountKeepCurrent(wanted);
        UpdateAllDataRowHeights();
        // Fewer rows may leave the top row past the last screen.
        if (HandleAllocated()) SafeMoveTop(TopRow(), false);
    }
    // When the table has no active record, or one beyond the rows, the first data row becomes
    // current.
    Integer row = top + FIntMemTable->MemTableActiveRecord();
    if (row < top || row >= RowCount()) row = top;
    if (row != Row() && Col() < ColCount() && HandleAllocated()) {
        // The editor belongs to the row being left, so it is hidden before the move unless it is
        // always shown.
        if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
        MoveCurrentCell(Col(), row, true, false);
        InvalidateEditor();
    }
    FetchRecordsForView();
}

// Asks the table for enough records to fill the space below the last row. Without a window there
// is no view to measure.
void TCustomDBGridEh::FetchRecordsForView() {
    if (!FIntMemTable || !HandleAllocated()) return;
    TGridMetricsEh metrics;
    CalcDrawInfo(metrics);
    const TRect last = CalcCellRect(0, RowCount() - 1);
    // The last row lies well below the view and has no usable rectangle, so nothing more is
    // needed.
    if (last.Bottom <= 0 && RowCount() - 1 > TopRow() + VisibleRowCount()) return;
    // The footer rows cover the bottom of the client area and do not count as space for records.
    const Integer viewBottom = ClientHeight() - FFooterRowCount * (FStdDefaultRowHeight + RowLineWidth());
    const Integer shortfall = viewBottom - (last.Bottom + RowLineWidth());
    if (shortfall < 0) return;
    const Integer step = std::max(1, DefaultRowHeight());
    // With the view ending at 400, the last row at 339, a line of 1 and a row height of 20, the
    // shortfall is 60 and 60 / 20 + 1 = 4 records are requested. A last row that ends exactly at
    // the view's end still asks for one more.
    FIntMemTable->MemTableFetchRecords(shortfall == 0 ? 1 : shortfall / step + 1);
}

// The height starts at the default and grows to the tallest visible column, so contents alone
// never make a row lower. The OnGetRowHeight handler has the last word and may set any value.
Integer TCustomDBGridEh::CalcDataRowHeight(Integer DataRow) {
    Integer height = DefaultRowHeight();
    if (FDataLink->Active() && DataRow >= 0 && DataRow < DataRecordCount()) {
        // The columns measure the current record, so the wanted one is made active for the time
        // being. The guard covers the handler's call too and restores the record even after an
        // exception.
        SetDataRowActive(DataRow);
        TScopeGuard restore([this] { RestoreDataRowActive(); });
        for (Integer i = 0; i < FColumns->Count(); ++i) {
            TColumnEh* column = FColumns->Items(i);
            if (column->Visible()) height = std::max(height, column->CalcRowHeight());
        }
        if (FOnGetRowHeight) FOnGetRowHeight(this, height);
    }
    const Integer row = TopDataOffset() + DataRow;
    if (row < RowCount() && GetRowHeights(row) != height) SetRowHeights(row, height);
    return height;
}

void TCustomDBGridEh::UpdateAllDataRowHeights() {
    if (ComponentState().Contains(csLoading)) return;
    const Integer top = TopDataOffset();
    const bool ownHeights = FOptionsEh.Contains(dghAutoFitRowHeight) || FOnGetRowHeight;
    // Only a flat table is measured in full. In a tree, or without individual heights, rows return
    // to the default height below, and RemeasureTreeRowsFrom later measures the tree rows in view.
    if (FDataLink->Active() && FIntMemTable && !FIntMemTable->MemTableIsTreeList() && ownHeights) {
        WithUpdateLocked([&] {
            const Integer count = FIntMemTable->MemTableRecordCount();
            for (Integer i = 0; i < count && top + i < RowCount(); ++i) CalcDataRowHeight(i);
        });
        return;
    }
    for (Integer row = top; row < RowCount(); ++row)
        if (GetRowHeights(row) != DefaultRowHeight()) SetRowHeights(row, DefaultRowHeight());
}

// The whole tree is never measured (expanding a node would move every height after it):
// rows get their own heights once scrolling brings them into view.
void TCustomDBGridEh::RemeasureTreeRowsFrom(Integer FromRow) {
    if (!MemTableTreeView() || !FDataLink->Active() || ComponentState().Contains(csLoading)) return;
    // Without auto-fitting or a height handler every row has the default height and there is
    // nothing to measure.
    if (!FOptionsEh.Contains(dghAutoFitRowHeight) && !FOnGetRowHeight) return;
    const Integer top = TopDataOffset();
    const Integer count = FIntMemTable->MemTableRecordCount();
    WithUpdateLocked([&] {
        // Heights change as the rows are measured: the view's end is asked again each time.
        for (Integer row = std::max(FromRow, top); row < RowCount() && row - top < count; ++row) {
            // The row just past the visible ones is still measured, as it may be partly in view.
            if (row > TopRow() + VisibleRowCount()) break;
            CalcDataRowHeight(row - top);
        }
    });
}

// Keeps the rows of a flat table in step with single record changes, without rebuilding them all.
// Tree lists are left out here.
void TCustomDBGridEh::MemTableViewDataEvent(Integer RecIndex, TMemTableViewEventEh Event, Integer OldRecIndex) {
    if (!FIntMemTable || FIntMemTable->MemTableIsTreeList()) return;
    const Integer top = TopDataOffset();
    const Integer count = FIntMemTable->MemTableRecordCount();
    switch (Event) {
    case mtveRecordInsertedEh:
        // The first record takes over the blank row of an empty table, so a row is added only from
        // the second record on. The new row is appended and then moved: with one title row and
        // three records, inserting at 1 makes five rows and moves row 4 to row 2.
        if (count > 1) {
            SetRowCountKeepCurrent(RowCount() + 1);
            MoveRow(RowCount() - 1, top + RecIndex);
        }
        CalcDataRowHeight(RecIndex);
        break;
    case mtveRecordChangedEh: CalcDataRowHeight(RecIndex); break;
    case mtveRecordDeletedEh:
        // After the last record is deleted its row stays as the blank row of an empty table.
        if (count > 0 && top + RecIndex < RowCount()) DeleteRow(top + RecIndex);
        break;
    case mtveRecordMovedEh:
        if (top + OldRecIndex < RowCount() && top + RecIndex < RowCount()) MoveRow(top + OldRecIndex, top + RecIndex);
        break;
    case mtveDataReloadedEh:
        // A reload to no records keeps the one blank row, as UpdateMemTableRowCount does.
        SetRowCountKeepCurrent(count + top + (count == 0 ? 1 : 0));
        UpdateAllDataRowHeights();
        break;
    }
    Invalidate();
}

// --- the tree -------------------------------------------------------------------------------

Integer TCustomDBGridEh::GetCellTreeElmentsAreaWidth() {
    // The width depends on the level of the record that is current in the table, so callers make
    // the wanted row active first. Level 3 gives 54 pixels, and anything but a tree gives 0.
    if (!MemTableTreeView()) return 0;
    return std::max(0, FIntMemTable->MemTableTreeNodeLevel()) * kTreeLevelWidthEh;
}

// Six glyphs of a record's own level: expanded, collapsed or a leaf, as the first row of
// the tree or under another.
Integer TCustomDBGridEh::TreeButtonKind(Integer DataRow) {
    // Everything but the first-row test is read from the current record. A collapsed node with a
    // sibling below gives 3, or 5 if it is the first row; an expanded last child gives 1, and a
    // leaf with no sibling below gives 7.
    const Integer level = FIntMemTable->MemTableTreeNodeLevel();
    const bool below = FIntMemTable->MemTableParentNodeHasNextSibling(level);
    const bool first = DataRow == 0;
    if (FIntMemTable->MemTableTreeNodeHasChildren()) {
        const Integer base = FIntMemTable->MemTableTreeNodeExpanded() ? 0 : 3;
        if (first) return below ? base + 2 : base + 1;
        return below ? base : base + 1;
    }
    if (first && below) return 8;
    return below ? 6 : 7;
}

void TCustomDBGridEh::PaintTreeLevelCell(TCanvas* ACanvas, const TRect& ARect, Integer Kind, bool RightToLeft,
                                         bool DottedBackground) {
    // A negative kind marks a level where no line passes, so only the background shows.
    if (Kind < 0) return;
    TRect r = ARect;
    // Swapping the sides mirrors the glyph for right-to-left drawing.
    if (RightToLeft) std::swap(r.Left, r.Right);
    DrawTreeLineAndButton(ACanvas, r, Kind, DottedBackground, 1.0, 1.0, false);
}

// Called with the record of DataRow current.
void TCustomDBGridEh::DrawTreeArea(Integer DataRow, const TRect& ARect, TGridDrawState AState) {
    DrawTreeAreaOn(Canvas(), DataRow, ARect, AState, false);
}

void TCustomDBGridEh::DrawTreeAreaOn(TCanvas* ACanvas, Integer DataRow, const TRect& ARect, TGridDrawState AState,
                                     bool RightToLeft) {
    if (!MemTableTreeView()) return;
    TCanvas* canvas = ACanvas;
    TColor background = Color();
    TFont* font = FDummiFont.get();
    if (FStyle && AState.Contains(gdSelected))
        FStyle->GetSelectedCellColors(this, font, background, true, TCellAreaEh{1, 2, 0, DataRow});
    canvas->Brush()->SetColor(background);
    canvas->FillRect(ARect);
    const Integer level = FIntMemTable->MemTableTreeNodeLevel();
    // The next record's level decides where a row line is drawn under the tree area. It is read
    // through an instant read that is left at once, because the drawing below needs this row's
    // record again.
    Integer nextLevel = 0;
    if (FOptions.Contains(dgRowLines) && DataRow + 1 < DataRecordCount()) {
        FIntMemTable->InstantReadEnter(DataRow + 1);
        nextLevel = FIntMemTable->MemTableTreeNodeLevel();
        FIntMemTable->InstantReadLeave();
    }
    const bool dotted = (DefaultRowHeight() % 2 == 1) && (TopRow() % 2 == 1) && ((TopDataOffset() + DataRow) % 2 == 1);
    for (Integer l = 1; l <= level; ++l) {
        // Each level has its own strip: with the area starting at 100, level 2 covers 118 to 136.
        // Strips that begin past the area's right edge are not drawn.
        TRect cell{ARect.Left + (l - 1) * kTreeLevelWidthEh, ARect.Top, ARect.Left + l * kTreeLevelWidthEh,
                   ARect.Bottom};
        if (cell.Left >= ARect.Right) break;
        // Mirrors the strip within the area: for an area from 100 to 200, the first strip moves
        // from 100-118 to 182-200.
        if (RightToLeft) cell = TRect{ARect.Right - (cell.Right - ARect.Left), cell.Top,
                                      ARect.Right - (cell.Left - ARect.Left), cell.Bottom};
        // The record's own level gets the button or leaf glyph. An outer level gets a line only if
        // the ancestor there has another sibling further down.
        const Integer kind = l == level ? TreeButtonKind(DataRow)
                                        : (FIntMemTable->MemTableParentNodeHasNextSibling(l) ? 9 : -1);
        PaintTreeLevelCell(canvas, cell, kind, RightToLeft, dotted);
        // The row line is drawn only under levels deeper than the next record's, so it does not
        // cut branches that continue. A level 3 record followed by one of level 1 gets it under
        // levels 2 and 3.
        if (FOptions.Contains(dgRowLines) && DataRow + 1 < DataRecordCount() && l > nextLevel) {
            canvas->Pen()->SetColor(GridLineColors()->GetDataHorzColor());
            canvas->MoveTo(cell.Left, ARect.Bottom - 1);
            canvas->LineTo(cell.Right, ARect.Bottom - 1);
        }
    }
    if (FOptions.Contains(dgRowLines)) {
        // The separator stands on the side facing the cell's contents, which is the left one when
        // drawing right to left.
        const Integer x = RightToLeft ? ARect.Left : ARect.Right - 1;
        canvas->Pen()->SetColor(clSilver);
        canvas->MoveTo(x, ARect.Top);
        canvas->LineTo(x, ARect.Bottom);
    }
}

// True means that the press belongs to the tree and MouseDown must not process it further. With
// CheckOnly the hit is tested but nothing is expanded or collapsed.
bool TCustomDBGridEh::CheckTreeNodeClick(Integer X, Integer Y, bool CheckOnly) {
    if (!MemTableTreeView() || !FDataLink->Active() || FVisibleColumns->Count() == 0) return false;
    const TGridCoord cell = MouseCoord(X, Y);
    const Integer top = TopDataOffset();
    if (cell.Y < top || cell.Y >= RowCount() || cell.X < FIndicatorOffset) return false;
    const Integer dataRow = cell.Y - top;
    if (dataRow >= DataRecordCount()) return false;
    // The tree is drawn in the first visible column only, so clicks in other columns are not for
    // it.
    if (FColumns->Items(RawToDataColumn(cell.X)) != FVisibleColumns->Items(0)) return false;
    const TRect cellRect = CalcCellRect(cell.X, cell.Y);
    Integer areaWidth = 0;
    {
        // The area's width comes from the current record's level, so the clicked record is made
        // active while it is read.
        SetDataRowActive(dataRow);
        TScopeGuard restore([this] { RestoreDataRowActive(); });
        areaWidth = GetCellTreeElmentsAreaWidth();
    }
    const Integer offset = X - cellRect.Left;
    if (offset < 0 || offset >= areaWidth) return false;
    if (CheckOnly) return true;
    // Only the last strip holds the button. At level 3 the area is 54 wide: offsets 0 to 35 are
    // taken without effect, and 36 to 53 toggle the node.
    if (offset < areaWidth - kTreeLevelWidthEh) return true;
    TDataSet* dataSet = FDataLink->DataSet();
    const Integer oldTop = TopRow();
    Integer goTo = 0;
    WithControlsDisabledEh(dataSet, [&] {
        bool expanded = false;
        {
            // The clicked record is active only while its state is read; it is restored before the
            // node changes, since that can shift the records.
            SetDataRowActive(dataRow);
            TScopeGuard restore([this] { RestoreDataRowActive(); });
            expanded = FIntMemTable->MemTableTreeNodeExpanded();
        }
        goTo = FIntMemTable->MemTableSetTreeNodeExpanded(dataRow, !expanded);
        // A positive result is the record number to go to after the change; otherwise the dataset
        // stays where it is.
        if (goTo > 0) dataSet->SetRecNo(goTo);
    });
    // Changing the node or the record may scroll the grid, so the former top row is put back as
    // far as the new row count allows.
    SafeMoveTop(oldTop, false);
    Invalidate();
    UpdateVertScrollBar();
    return true;
}

// "*" toggles, "+" expands and "-" collapses the current record's node.
bool TCustomDBGridEh::MemTableTreeKey(Char Key) {
    if (!MemTableTreeView() || (Key != u'*' && Key != u'+' && Key != u'-')) return false;
    // While a cell is being edited these characters are text for the editor.
    if (EditorMode()) return false;
    const Integer current = FIntMemTable->MemTableActiveRecord();
    if (current < 0) return false;
    const bool expanded = FIntMemTable->MemTableTreeNodeExpanded();
    const bool wanted = Key == u'*' ? !expanded : Key == u'+';
    // A node already in the wanted state still consumes the key: "+" on an expanded node returns
    // true and changes nothing.
    if (wanted == expanded) return true;
    TDataSet* dataSet = FDataLink->DataSet();
    const Integer oldTop = TopRow();
    // The same sequence as for a click on the button, but on the table's active record, so its
    // state could be read above without switching records.
    WithControlsDisabledEh(dataSet, [&] {
        const Integer goTo = FIntMemTable->MemTableSetTreeNodeExpanded(current, wanted);
        if (goTo > 0) dataSet->SetRecNo(goTo);
    });
    SafeMoveTop(oldTop, false);
    Invalidate();
    UpdateVertScrollBar();
    return true;
}
