// Presses of the data grid that start something of their own: whole columns selected
// from the bottom strip of their titles, a title moved with the right button, a drag of
// selected cells, the cell's edit buttons pressed through the cell editor, the clicks
// reported on release; and the keys of an in-memory table: its tree keys and the rows a
// page down needs.
#include "grid/DBGridEh.h"

#include "grid/DBGridEhInplaceEdit.h"
#include "platform/win/Messages.h"
#include "platform/win/Windows.h"

// ---- Columns selected by their titles

bool TCustomDBGridEh::ColumnSelectionMouseDown(TShiftState Shift, Integer X, Integer Y) {
    if (!FOptions.Contains(dgTitles) || !FOptions.Contains(dgMultiSelect) || FOptions.Contains(dgRowSelect) ||
        !SelectionTypeAllowed(gstColumns) || !DBGridEhColSelectCursor() || Shift.Contains(ssDouble) ||
        ComponentState().Contains(csDesigning))
        return false;
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.X < FIndicatorOffset || cell.Y < 0 || cell.Y >= GetTitleRowCount()) return false;
    TColumnEh* column = ColumnAtRaw(cell.X);
    if (!column) return false;
    // The strip is the title's bottom seven pixels, the whole title when it is lower.
    const TRect title = CalcCellRect(cell.X, cell.Y);
    if (Y < title.Bottom - 7) return false;
    if (CanFocus()) SetFocus();
    FDataLink->UpdateData();
    SetMouseCapture(true);
    FDBGridEhState = dgsColSelecting;
    StartGridTimer(60);
    TDBGridEhSelectionCols* columns = FSelection->Columns();
    if (Shift.Contains(ssShift)) {
        columns->SelectShift(column);
    } else if (Shift.Contains(ssCtrl)) {
        columns->InvertSelect(column);
    } else {
        columns->Select(column, false);
    }
    Invalidate();
    return true;
}

bool TCustomDBGridEh::ColumnSelectionMouseMove(Integer X, Integer Y) {
    if (FDBGridEhState != dgsColSelecting) return false;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    const TGridCoord cell = MouseCoord(X, Y);
    TColumnEh* column = cell.X >= FIndicatorOffset ? ColumnAtRaw(cell.X) : nullptr;
    if (X < m.Horz.FixedEnd || X >= m.Horz.ScrollEnd || !column) {
        TimerScroll();
    } else {
        FSelection->Columns()->SelectShift(column);
        Invalidate();
    }
    return true;
}

// ---- A title moved with the right button

bool TCustomDBGridEh::SwapButtonsMouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (Button != mbRight || !FOptionsEh.Contains(dghColumnMove) || ComponentState().Contains(csDesigning))
        return false;
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.X < FIndicatorOffset || cell.Y < 0 || cell.Y >= TopDataOffset() || !ColumnAtRaw(cell.X)) return false;
    FSwapButtons = true;
    SetMouseCapture(true);
    FDataLink->UpdateData();
    Canvas()->Pen()->SetColor(static_cast<TColor>(0xC0C0C0));
    TShiftState asLeft = Shift;
    asLeft.Exclude(ssRight);
    asLeft.Include(ssLeft);
    TCustomGridEh::MouseDown(mbLeft, asLeft, X, Y);
    return true;
}

bool TCustomDBGridEh::SwapButtonsMouseUp(TShiftState Shift, Integer X, Integer Y) {
    if (!FSwapButtons) return false;
    FSwapButtons = false;
    SetMouseCapture(false);
    TShiftState asLeft = Shift;
    asLeft.Exclude(ssRight);
    TCustomGridEh::MouseUp(mbLeft, asLeft, X, Y);
    return true;
}

// ---- A drag of selected cells

bool TCustomDBGridEh::SelectedCellMouseDown(TMouseButton Button, TShiftState Shift) {
    if (!FAutoDrag || Shift.Contains(ssShift) || Button == mbRight || !FDataLink->Active()) return false;
    const Integer dataCol = SelectedIndex();
    if (dataCol < 0 || FSelection->SelectionType() == gstNon) return false;
    if (!FSelection->DataCellSelected(dataCol, FDataLink->DataSet()->Bookmark())) return false;
    FSelectedCellPressed = true;
    SetMouseCapture(true);
    return true;
}

bool TCustomDBGridEh::SelectedCellMouseMove(Integer X, Integer Y) {
    if (!FSelectedCellPressed) return false;
    // A move report at the press point itself is no move.
    if (FDownMousePos == TPoint{X, Y}) return true;
    FSelectedCellPressed = false;
    SetMouseCapture(false);
    BeginDrag(true);
    return true;
}

// A click on the selection that dragged nothing: it toggles a row or clears the selection.
bool TCustomDBGridEh::SelectedCellMouseUp(TShiftState Shift) {
    if (!FSelectedCellPressed) return false;
    FSelectedCellPressed = false;
    SetMouseCapture(false);
    if (Shift.Contains(ssCtrl) && FOptions.Contains(dgRowSelect))
        FSelectedRows->SetCurrentRowSelected(!FSelectedRows->CurrentRowSelected());
    else if (FOptionsEh.Contains(dghClearSelection))
        ResetSelecting();
    return true;
}

// ---- The cell's edit buttons

// A press on the buttons' strip of the cell whose editor is shown goes on to the editor,
// whose button then takes it as its own press.
void TCustomDBGridEh::PressEditButtonStrip(TGridCoord Cell, TGridCoord OldCell, TMouseButton Button) {
    if (Button == mbRight || Cell.X < FIndicatorOffset) {
        RefreshEditor();
        return;
    }
    TColumnEh* column = ColumnAtRaw(Cell.X);
    if (!column) return;
    const TRect cell = CalcCellRect(Cell.X, Cell.Y);
    const Integer strip = column->EditButtonsWidth();
    const bool inStrip = strip > 0 && FDownMousePos.X >= cell.Right - strip && FDownMousePos.X < cell.Right;
    if (Button == mbLeft && ((FOptions.Contains(dgAlwaysShowEditor) && inStrip) || Cell == OldCell)) ShowEditor();
    if (!inStrip || !EditorVisible()) return;
    StopDataTracking();
    FDBGridEhState = dgsNormal;
    const TPoint screen = ClientToScreen(FDownMousePos);
    const HWND target = WindowFromPoint(screen);
    if (!target || target == Handle()) return;
    TPoint at = screen;
    ::ScreenToClient(target, &at);
    SendMessage(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(at.X), static_cast<WORD>(at.Y)));
}

// ---- Clicks reported on release

void TCustomDBGridEh::ClickOnRelease(TMouseButton Button, Integer X, Integer Y, TGridState BaseState) {
    if (Button != mbLeft || BaseState == gsRowSizing || BaseState == gsColSizing) return;
    if (EditorVisible()) {
        TRect editor;
        GetWindowRect(InplaceEditor()->Handle(), &editor);
        if (PtInRect(&editor, ClientToScreen(TPoint{X, Y}))) return;
    }
    const TGridCoord cell = MouseCoord(X, Y);
    TColumnEh* column = cell.X >= FIndicatorOffset ? ColumnAtRaw(cell.X) : nullptr;
    if (!column || cell.Y < 0) return;
    if (cell.Y < TopDataOffset()) {
        DoTitleClick(column);
    } else if (cell.Y < TopDataOffset() + DataRowCount() && !CheckTreeNodeClick(X, Y, true)) {
        DoCellClick(column);
    }
}

// ---- Tree keys of an in-memory table

void TCustomDBGridEh::MemTableTreeKeyDown(Word Key) {
    const Char asChar = Key == VK_MULTIPLY ? u'*' : Key == VK_ADD ? u'+' : u'-';
    MemTableTreeKey(asChar);
}

bool TCustomDBGridEh::MemTableTreeCharTaken(Char Key) {
    return MemTableTreeView() && !EditorMode() && (Key == u'*' || Key == u'+' || Key == u'-');
}

// ---- A page down over an in-memory table

void TCustomDBGridEh::FetchRowsForNextPage() {
    if (!FIntMemTable) return;
    const Integer page = VisibleRowCount();
    const Integer below = RowCount() - (TopRow() + page);
    if (below < page) FIntMemTable->MemTableFetchRecords(page - std::max(0, below));
}
