// Sort marking: the title buttons that change the columns' markers, the Ctrl-held
// marking of several titles that is applied once Ctrl goes up, and the hand-over of
// the marking to the event or to the centre. The grid itself never reorders records.
#include "grid/DBGridEh.h"

#include "platform/win/Input.h"

#include <cstdlib>

namespace {

// A title moves instead of sorting once the pressed mouse travels this far sideways.
constexpr Integer kTitleMoveThresholdEh = 3;

}  // namespace

void TCustomDBGridEh::SortMarkingChanged() {
    if (!FOptionsEh.Contains(dghAutoSortMarking)) return;
    if (FOnSortMarkingChanged)
        FOnSortMarkingChanged(this);
    else
        DefaultApplySorting();
}

void TCustomDBGridEh::DefaultApplySorting() {
    TDBGridEhCenter* center = FCenter ? FCenter : DBGridEhDefaultCenter();
    if (center) center->ApplySorting(this);
}

void TCustomDBGridEh::TitleButtonClick(Integer DataCol, bool CtrlHeld) {
    if (DataCol < 0 || DataCol >= FColumns->Count()) return;
    TColumnEh* column = FColumns->Items(DataCol);
    if (FOnTitleBtnClick) FOnTitleBtnClick(this, DataCol, column);
    // The event may have removed columns.
    if (DataCol >= FColumns->Count() || FColumns->Items(DataCol) != column) return;
    FSortMarking = CtrlHeld;
    if (FOptionsEh.Contains(dghAutoSortMarking)) column->Title()->SetNextSortMarkerValue(CtrlHeld);
    if (!CtrlHeld) SortMarkingChanged();
}

void TCustomDBGridEh::ApplyPendingSortMarking() {
    if (!FSortMarking) return;
    FSortMarking = false;
    SortMarkingChanged();
}

bool TCustomDBGridEh::CheckTitleButton(Integer DataCol) {
    if (DataCol < 0 || DataCol >= FColumns->Count()) return false;
    TColumnEh* column = FColumns->Items(DataCol);
    bool enabled = column->Title()->TitleButton();
    if (FOnCheckButton) FOnCheckButton(this, DataCol, column, enabled);
    return enabled;
}

Integer TCustomDBGridEh::TitleButtonColumnAt(Integer X, Integer Y) {
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.X < FIndicatorOffset || cell.Y < 0 || cell.Y >= FullRowCount()) return -1;
    const TCellAreaEh area = GetCellType(cell.X, cell.Y);
    if (area.RowArea != 0 || area.Col >= FColumns->Count()) return -1;
    TColumnEh* column = FColumns->Items(area.Col);
    if (!column->Title()->TitleButton()) return -1;
    // Under a shared header only the column's own lowest level is its button.
    if (FUseMultiTitle) UpdateHeadTree();
    if (FUseMultiTitle && area.Col < static_cast<Integer>(FLeafFieldArr.size())) {
        const TRect r = CalcCellRect(cell.X, cell.Y);
        if (Y < r.Bottom - FLeafFieldArr[area.Col]->Height) return -1;
    }
    return area.Col;
}

bool TCustomDBGridEh::TitleButtonMouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (Button != mbLeft || Shift.Contains(ssDouble) || ComponentState().Contains(csDesigning)) return false;
    if (HitTestSizing(X, Y)) return false;
    const Integer dataCol = TitleButtonColumnAt(X, Y);
    if (dataCol < 0 || !CheckTitleButton(dataCol)) return false;
    FDBGridEhState = dgsTitleDown;
    FPressedCol = dataCol;
    FTitleDownPoint = TPoint{X, Y};
    SetMouseCapture(true);
    InvalidateCell(DataToRawColumn(dataCol), 0);
    return true;
}

bool TCustomDBGridEh::TitleButtonMouseMove(TShiftState Shift, Integer X, Integer Y) {
    if (FDBGridEhState != dgsTitleDown) return false;
    if (FPressedCol >= 0 && FOptionsEh.Contains(dghColumnMove) &&
        std::abs(X - FTitleDownPoint.X) > kTitleMoveThresholdEh) {
        // The press becomes the start of a column move: no marker changes.
        const Integer pressed = FPressedCol;
        FDBGridEhState = dgsNormal;
        FPressedCol = -1;
        InvalidateCell(DataToRawColumn(pressed), 0);
        TCustomGridEh::MouseDown(mbLeft, TShiftState{ssLeft}, FTitleDownPoint.X, FTitleDownPoint.Y);
        TCustomGridEh::MouseMove(Shift, X, Y);
    }
    return true;
}

bool TCustomDBGridEh::TitleButtonMouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (FDBGridEhState != dgsTitleDown) return false;
    if (Button != mbLeft) return true;
    const Integer pressed = FPressedCol;
    FDBGridEhState = dgsNormal;
    FPressedCol = -1;
    SetMouseCapture(false);
    // The indicator title's button, pressed without a menu, comes up.
    if (pressed < 0) FIndicatorTitle->SetDown(false);
    InvalidateCell(DataToRawColumn(pressed), 0);
    if (TitleButtonColumnAt(X, Y) == pressed) TitleButtonClick(pressed, Shift.Contains(ssCtrl));
    return true;
}
