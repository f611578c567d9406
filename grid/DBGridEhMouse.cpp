// The data grid's mouse over its records: a press moves the dataset to the pressed row
// and column, selects records, cells or a rectangle, and a drag extends them; column
// widths can follow the mouse live; a check-box cell steps on release; a row height set
// with the mouse becomes the grid's RowHeight; a double click on a title border fits the
// column to its contents.
#include "grid/DBGridEh.h"

#include "platform/win/Input.h"
#include "platform/win/Messages.h"

namespace {

bool IsCyclingColumnTypeEh(TColumnEh* Column) {
    const TColumnEhType type = Column->GetColumnType();
    return type == ctKeyImageList || type == ctCheckboxes;
}

}  // namespace

TColumnEh* TCustomDBGridEh::ColumnAtRaw(Integer RawCol) {
    const Integer index = RawToDataColumn(RawCol);
    return index >= 0 && index < FColumns->Count() ? FColumns->Items(index) : nullptr;
}

bool TCustomDBGridEh::TracingColSizing() {
    return FOptionsEh.Contains(dghTraceColSizing) && FGridState == gsColSizing;
}

// The column whose title border lies under the point, when a double click there fits it.
TColumnEh* TCustomDBGridEh::FittingBorderColumnAt(Integer X, Integer Y) {
    if (!FOptionsEh.Contains(dghDblClickOptimizeColWidth)) return nullptr;
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.Y < 0 || cell.Y >= TopDataOffset()) return nullptr;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    TGridState state = gsNormal;
    Integer index = 0, pos = 0, ofs = 0;
    CalcSizingState(X, Y, m, state, index, pos, ofs);
    return state == gsColSizing ? ColumnAtRaw(index) : nullptr;
}

// A double click on a title's column border fits the column instead of reporting the click.
bool TCustomDBGridEh::OptimizeWidthOnBorderDblClick(TShiftState Shift, Integer X, Integer Y) {
    if (!Shift.Contains(ssDouble)) return false;
    TColumnEh* column = FittingBorderColumnAt(X, Y);
    if (!column) return false;
    OptimizeSelectedColsWidth(column);
    return true;
}

// A double click on a check-box or image cell with DblClickNextVal steps its value.
bool TCustomDBGridEh::StepValueOnDblClick(TGridCoord Cell, TShiftState Shift) {
    if (!Shift.Contains(ssDouble) || !FDataLink->Active() || Cell.Y < TopDataOffset()) return false;
    TColumnEh* column = ColumnAtRaw(Cell.X);
    if (!column || !IsCyclingColumnTypeEh(column) || !column->DblClickNextVal()) return false;
    if (Cell.X != Col() || Cell.Y != Row()) return false;
    if (column->CanModify(true)) column->SetNextFieldValue(Shift.Contains(ssShift) ? -1 : 1);
    return true;
}

bool TCustomDBGridEh::StartTracedColSizing(TMouseButton Button, Integer X, Integer Y) {
    if (Button != mbLeft || !FOptionsEh.Contains(dghTraceColSizing) || !HitTestSizing(X, Y)) return false;
    FDataLink->UpdateData();
    TGridMetricsEh m;
    CalcDrawInfo(m);
    CalcSizingState(X, Y, m, FGridState, FSizingIndex, FSizingPos, FSizingOfs);
    if (FGridState != gsColSizing) {
        FGridState = gsNormal;
        return false;
    }
    if (IsRightToLeft()) FSizingPos = ClientWidth() - FSizingPos;
    SetMouseCapture(true);
    return true;
}

void TCustomDBGridEh::TraceColSizing(Integer X) {
    FSizingPos = X + FSizingOfs;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    const Integer width = std::max(1, CalcSizingSize(m));
    if (FAutoFitColWidths && !ComponentState().Contains(csDesigning)) {
        // Each column to the right must keep at least a pixel and its line.
        Integer rightColumns = 0;
        for (Integer c = FSizingIndex + 1; c < ColCount(); ++c) ++rightColumns;
        if (FSizingPos >= ClientWidth() - rightColumns * (1 + GridLineWidth())) return;
    }
    SetColWidths(FSizingIndex, width);
}

void TCustomDBGridEh::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (FilterRowMouseDown(Button, X, Y)) return;
    if (ColumnSelectionMouseDown(Shift, X, Y)) return;
    if (SwapButtonsMouseDown(Button, Shift, X, Y)) return;
    if (TitleButtonMouseDown(Button, Shift, X, Y)) return;
    if (Button == mbLeft && !Shift.Contains(ssDouble) && CheckTreeNodeClick(X, Y, false)) return;
    if (Button == mbLeft && StartDataRowMoving(X, Y, false)) return;
    FDownMousePos = TPoint{X, Y};
    if (OptimizeWidthOnBorderDblClick(Shift, X, Y)) return;
    if (StartTracedColSizing(Button, X, Y)) return;
    const TGridCoord cell = MouseCoord(X, Y);
    StepValueOnDblClick(cell, Shift);
    const bool dataRow = cell.X >= 0 && cell.Y >= TopDataOffset() && cell.Y < RowCount();
    if (HitTestSizing(X, Y)) FDataLink->UpdateData();
    if (!dataRow || !FDataLink->Active() || Shift.Contains(ssDouble) || HitTestSizing(X, Y) ||
        ComponentState().Contains(csDesigning)) {
        // The text being typed reaches its record before the indicator title's menu runs a
        // command on the records and before the editor is loaded again from its field.
        if (cell.Y >= 0 && cell.Y < TopDataOffset()) FDataLink->UpdateData();
        if (cell.X == 0 && cell.Y == 0 && FIndicatorOffset > 0 && FOptions.Contains(dgTitles) && FCenter) {
            const TRect r = CalcCellRect(cell.X, cell.Y);
            FCenter->IndicatorTitleMouseDown(this, cell, Button, Shift, X - r.Left, Y - r.Top);
            RefreshEditor();
            if (FDBGridEhState == dgsTitleDown) return;
        }
        const Integer col = Col();
        TCustomGridEh::MouseDown(Button, Shift, X, Y);
        if (Col() != col) StopInplaceSearch();
        return;
    }
    if (!ComponentState().Contains(csDesigning) && CanFocus()) {
        SetFocus();
        if (!IsActiveControl()) {
            SetMouseCapture(false);
            return;
        }
    }
    DataRowMouseDown(cell, Button, Shift);
    if (FSelectedCellPressed) return;
    TControl::MouseDown(Button, Shift, X, Y);
}

void TCustomDBGridEh::DataRowMouseDown(TGridCoord Cell, TMouseButton Button, TShiftState Shift) {
    TDataSet* dataSet = FDataLink->DataSet();
    const bool indicator = Cell.X < IndicatorOffset();
    const bool multi = FOptions.Contains(dgMultiSelect);
    const bool rowSelect = FOptions.Contains(dgRowSelect);
    const bool rectAllowed = SelectionTypeAllowed(gstRectangle);
    const bool clearSelection = FOptionsEh.Contains(dghClearSelection);
    WithUpdateLocked([&] {
        FDataLink->UpdateData();
        HideEditor();
        const TGridCoord oldCell{Col(), Row()};
        const Integer oldDataCol = SelectedIndex();
        const TBookmark oldBookmark = dataSet->Bookmark();
        const Integer distance = Cell.Y - Row();
        const bool shiftSelects = Shift.Contains(ssShift) && multi && (indicator || rowSelect);
        if (distance != 0 && !shiftSelects) FDataLink->MoveBy(distance);
        if (!indicator) MoveToColumn(Cell.X, 0, false);
        if (!indicator && SelectedCellMouseDown(Button, Shift)) return;
        const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);

        if (!indicator && !(multi && rowSelect)) {
            FDataTracking = true;
            SetMouseCapture(true);
            if (!ctrl && !shift && clearSelection) {
                // A right click on the selection, of whatever kind, is meant for the selection.
                const bool keepsSelection =
                    Button == mbRight && FSelection->DataCellSelected(SelectedIndex(), dataSet->Bookmark());
                if (!keepsSelection) ResetSelecting();
            }
            if (rectAllowed && Button == mbLeft && !dataSet->IsEmpty()) {
                TDBGridEhSelectionRect* rect = FSelection->Rect();
                if (shift) {
                    if (FSelection->SelectionType() != gstRectangle) {
                        rect->Clear();
                        rect->Select(oldDataCol, oldBookmark, false);
                    }
                    rect->Select(SelectedIndex(), dataSet->Bookmark(), true);
                } else {
                    rect->Clear();
                    rect->Select(SelectedIndex(), dataSet->Bookmark(), false);
                }
                FDBGridEhState = dgsRectSelecting;
            }
        }
        if (SelectionTypeAllowed(gstRecordBookmarks) && (rowSelect || indicator || !rectAllowed)) {
            FSelecting = false;
            if (shift && distance != 0) {
                // The walk continues from the anchor the previous press recorded, whose state was
                // taken as the inverse of what that press made of it; a fresh anchor here would
                // take the just-selected record's state and unselect every record walked over.
                FSelecting = !FSelectionAnchor.empty() && dataSet->BookmarkValid(FSelectionAnchor);
                FAntiSelection = true;
                MoveBySelecting(true, distance, true, false);
            } else if (ctrl || !clearSelection) {
                if (Button == mbLeft) FSelectedRows->SetCurrentRowSelected(!FSelectedRows->CurrentRowSelected());
            } else if (Button == mbLeft) {
                ResetSelecting();
                FSelectedRows->SetCurrentRowSelected(true);
            }
            if (rowSelect || !rectAllowed || indicator) {
                FIndicatorPressed = true;
                SetMouseCapture(true);
                FSelecting = true;
                FSelectionAnchorSelected = !FSelectedRows->CurrentRowSelected();
                FSelectionAnchor = dataSet->Bookmark();
                FAntiSelection = ctrl || !clearSelection;
                FDBGridEhState = dgsRowSelecting;
            }
        }
        TColumnEh* column = indicator ? nullptr : ColumnAtRaw(Cell.X);
        if (Button == mbLeft && column && (Cell == oldCell || FOptions.Contains(dgAlwaysShowEditor))) ShowEditor();
        PressEditButtonStrip(Cell, oldCell, Button);
        FPressedCell = column && IsCyclingColumnTypeEh(column) ? Cell : TGridCoord{-1, -1};
    });
}

void TCustomDBGridEh::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    if (FDBGridEhState == dgsRowMoving) return CalcMoveDataRowDest(TPoint{X, Y});
    if (SelectedCellMouseMove(X, Y)) return;
    if (ColumnSelectionMouseMove(X, Y)) return;
    if (TitleButtonMouseMove(Shift, X, Y)) return;
    const TPoint previous = FMoveMousePos;
    FMoveMousePos = TPoint{X, Y};
    if (FIndicatorPressed || FDataTracking || FDBGridEhState == dgsRectSelecting) {
        TrackDataMouse(Shift, X, Y, !(previous == FMoveMousePos));
        return;
    }
    if (TracingColSizing()) {
        TraceColSizing(X);
        return;
    }
    TCustomGridEh::MouseMove(Shift, X, Y);
}

void TCustomDBGridEh::TrackDataMouse(TShiftState Shift, Integer X, Integer Y, bool Moved) {
    X = std::clamp(X, 0, std::max(0, ClientWidth() - 1));
    Y = std::clamp(Y, 0, std::max(0, ClientHeight() - 1));
    TGridMetricsEh m;
    CalcDrawInfo(m);
    const TGridCoord cell = MouseCoord(X, Y);
    const bool inRows = Y >= m.Vert.FixedEnd && Y < m.Vert.ScrollEnd && cell.Y >= TopDataOffset();
    if (inRows && cell.Y != Row())
        MoveBySelecting(Shift.Contains(ssLeft) && Moved, cell.Y - Row(), FDBGridEhState != dgsRectSelecting, false);
    const bool inCols = X >= m.Horz.FixedEnd && X < m.Horz.ScrollEnd && cell.X >= IndicatorOffset();
    if (FDataTracking && inCols && cell.X != Col()) {
        MoveToColumn(cell.X, cell.X > Col() ? 1 : -1, false);
        if (FDBGridEhState == dgsRectSelecting)
            FSelection->Rect()->Select(SelectedIndex(), FDataLink->DataSet()->Bookmark(), true);
    }
    FDownMousePos = TPoint{X, Y};
    if (!inRows || !inCols) TimerScrollAt(FMoveMousePos, Shift.Contains(ssLeft));
}

void TCustomDBGridEh::StopDataTracking() {
    FIndicatorPressed = false;
    FDataTracking = false;
    SetMouseCapture(false);
}

void TCustomDBGridEh::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (FDBGridEhState == dgsRowMoving) return EndDataRowMoving(X, Y, true);
    SelectedCellMouseUp(Shift);
    if (SwapButtonsMouseUp(Shift, X, Y)) return;
    const bool titleButtonRelease = FDBGridEhState == dgsTitleDown && Button == mbLeft && FPressedCol >= 0;
    if (TitleButtonMouseUp(Button, Shift, X, Y)) {
        // A released title button is also a click on its title, after the base release.
        if (titleButtonRelease) {
            const TGridState baseState = FGridState;
            TCustomGridEh::MouseUp(Button, Shift, X, Y);
            ClickOnRelease(Button, X, Y, baseState);
        }
        return;
    }
    if (TracingColSizing()) {
        // The width followed the mouse all along: the release only ends the sizing.
        FGridState = gsNormal;
        SetMouseCapture(false);
        return;
    }
    const TDBGridEhState state = FDBGridEhState;
    FDBGridEhState = dgsNormal;
    FSelecting = false;
    if (FGridState == gsRowSizing) FDefaultRowChanged = true;
    if (FIndicatorPressed || FDataTracking) StopDataTracking();
    if (state != dgsNormal) StopGridTimer();
    if (state == dgsColSelecting) SetMouseCapture(false);
    const TGridState baseState = FGridState;
    TCustomGridEh::MouseUp(Button, Shift, X, Y);
    ClickOnRelease(Button, X, Y, baseState);
    FDefaultRowChanged = false;
    const TGridCoord pressed = FPressedCell;
    FPressedCell = TGridCoord{-1, -1};
    if (Button != mbLeft || pressed.X < 0 || Shift.Contains(ssDouble) || !(MouseCoord(X, Y) == pressed)) return;
    TColumnEh* column = ColumnAtRaw(pressed.X);
    if (column && IsCyclingColumnTypeEh(column) && !column->DblClickNextVal() && column->CanModify(true))
        column->SetNextFieldValue(Shift.Contains(ssShift) ? -1 : 1);
}

// A double click that fits a column by its title border is not reported.
void TCustomDBGridEh::DblClick() {
    TPoint mouse{};
    GetCursorPos(&mouse);
    mouse = ScreenToClient(mouse);
    if (FittingBorderColumnAt(mouse.X, mouse.Y)) return;
    TCustomGridEh::DblClick();
}

// A data row sized with the mouse gives every row its height.
void TCustomDBGridEh::RowHeightsChanged() {
    if (!FOptionsEh.Contains(dghAutoFitRowHeight) && FDefaultRowChanged) {
        FDefaultRowChanged = false;
        for (Integer row = FOptions.Contains(dgTitles) ? 1 : 0; row < RowCount(); ++row) {
            const Integer height = GetRowHeights(row);
            if (row < TopDataOffset() || height == FStdDefaultRowHeight) continue;
            SetRowLines(0);
            SetRowHeight(height);
            UpdateVertScrollBar();
            break;
        }
    }
    TCustomGridEh::RowHeightsChanged();
}
