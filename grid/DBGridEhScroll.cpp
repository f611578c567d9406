// Scrolling the data grid: the vertical bar moves the dataset rather than pixels (the
// grid always shows the buffered records around the current one), the horizontal
// bar scrolls the columns, the wheel moves one record, and an outside scroll-bar
// control may stand in for either of the grid's own bars.
#include "grid/DBGridEh.h"

#include "platform/win/Messages.h"

#include <algorithm>
#include <map>

namespace {

// The outside bars routed to a grid, and the settings object each serves: a bar
// serves one grid at a time.
std::map<TScrollBar*, TDBGridEhScrollBar*>& AttachedScrollBarsEh() {
    // The map is built on first use, so it is ready however early a grid is made. It has no lock
    // and expects to be used from one thread. Entries are made by SetExtScrollBar, outside design
    // mode only, and leave through DetachExtScrollBar or ExtScrollBarFreed.
    static std::map<TScrollBar*, TDBGridEhScrollBar*> bars;
    return bars;
}

// Top position of the outside horizontal bar. UpdateHorzExtScrollBar scales to it and
// HorzScrollMessage scales back from it, so both must use the same value.
constexpr Integer kHorzExtScrollRangeEh = 127;

}  // namespace

// --- scroll-bar settings --------------------------------------------------------------------

TDBGridEhScrollBar::TDBGridEhScrollBar(TCustomDBGridEh* AGrid, TScrollBarKind AKind)
    : FDBGridEh(AGrid), FKind(AKind) {}

// Detaching asks the grid for its component state, so the grid must still exist when its settings
// objects go.
TDBGridEhScrollBar::~TDBGridEhScrollBar() { DetachExtScrollBar(); }

// Copies through the setters, so that the grid's bars and the outside bar follow each change. A
// source of another class goes to the base method.
void TDBGridEhScrollBar::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TDBGridEhScrollBar*>(Source);
    if (!src) return TPersistent::Assign(Source);
    SetVisible(src->Visible());
    SetTracking(src->Tracking());
    SetExtScrollBar(src->ExtScrollBar());
}

void TDBGridEhScrollBar::SetVisible(bool Value) {
    SetVisibleModeEh(Value ? sbAutoShowEh : sbNeverShowEh);
    // Needed even when the mode did not change, because SetVisibleModeEh then returns early and
    // knows nothing of the outside bar.
    UpdateExtScrollBar();
}

void TDBGridEhScrollBar::SetVisibleModeEh(TScrollBarVisibleModeEh Value) {
    if (FVisibleMode == Value) return;
    FVisibleMode = Value;
    // A grid being destroyed keeps the new mode but is spared the bar update and the column
    // fitting.
    if (FDBGridEh->ComponentState().Contains(csDestroying)) return;
    if (FKind == sbVertical) FDBGridEh->UpdateVertScrollBar();
    FDBGridEh->AutoFitIfNeeded();
}

void TDBGridEhScrollBar::DetachExtScrollBar() {
    if (!FExtScrollBar) return;
    auto& bars = AttachedScrollBarsEh();
    auto it = bars.find(FExtScrollBar);
    // The window procedure is taken off only if this object is the one registered for the bar. In
    // design mode no handler was installed, so there is none to remove.
    if (it != bars.end() && it->second == this) {
        bars.erase(it);
        if (!FDBGridEh->ComponentState().Contains(csDesigning)) FExtScrollBar->SetWindowProc(nullptr);
    }
    FExtScrollBar->RemoveFreeNotification(FDBGridEh);
    FExtScrollBar = nullptr;
}

// Takes any freed component and reacts only to the attached bar. Unlike DetachExtScrollBar it does
// not touch the bar itself, which is already going away; it only drops the map entry and the
// pointer.
void TDBGridEhScrollBar::ExtScrollBarFreed(TComponent* AComponent) {
    if (!FExtScrollBar || AComponent != FExtScrollBar) return;
    auto& bars = AttachedScrollBarsEh();
    auto it = bars.find(FExtScrollBar);
    if (it != bars.end() && it->second == this) bars.erase(it);
    FExtScrollBar = nullptr;
}

void TDBGridEhScrollBar::SetExtScrollBar(TScrollBar* Value) {
    if (Value == FExtScrollBar) return;
    const bool designing = FDBGridEh->ComponentState().Contains(csDesigning);
    if (Value && !designing) {
        // The check comes before anything is detached, so when the exception is raised the present
        // bar stays attached and working.
        auto& bars = AttachedScrollBarsEh();
        auto it = bars.find(Value);
        if (it != bars.end() && it->second != this)
            throw Exception(u"Possible " + Value->Name() + u" already attached to the other control.");
    }
    DetachExtScrollBar();
    FExtScrollBar = Value;
    if (Value) {
        // The grid asks to be told when the bar is freed; without this FExtScrollBar and the map
        // key would be left pointing at a destroyed control.
        Value->FreeNotification(FDBGridEh);
        if (!designing) {
            AttachedScrollBarsEh()[Value] = this;
            const UINT gridMessage = FKind == sbHorizontal ? WM_HSCROLL : WM_VSCROLL;
            TCustomDBGridEh* grid = FDBGridEh;
            // The bar's own scroll notifications are repeated to the grid as WM_HSCROLL or
            // WM_VSCROLL, then handled by the bar as usual. LParam is passed on unchanged, because
            // HorzScrollMessage compares it with the bar's window handle to tell the outside bar
            // from the grid's own.
            Value->SetWindowProc([grid, Value, gridMessage](TMessage& Message) {
                if (Message.Msg == CN_HSCROLL || Message.Msg == CN_VSCROLL)
                    grid->Perform(gridMessage, Message.WParam, Message.LParam);
                Value->WndProc(Message);
            });
        }
    }
    UpdateExtScrollBar();
    if (FDBGridEh->ComponentState().Contains(csDestroying) || !FDBGridEh->HandleAllocated()) return;
    if (FKind == sbVertical) FDBGridEh->UpdateVertScrollBar();
    FDBGridEh->AutoFitIfNeeded();
}

void TDBGridEhScrollBar::UpdateExtScrollBar() {
    if (FExtScrollBar) FExtScrollBar->SetVisible(Visible());
}

// For the grid's own bar the setting is not enough: the window style tells whether the bar is
// shown at this moment. An outside bar answers for itself.
bool TDBGridEhScrollBar::IsScrollBarVisible() {
    if (FExtScrollBar) return FExtScrollBar->Visible();
    if (!Visible() || !FDBGridEh->HandleAllocated()) return false;
    const LONG_PTR style = GetWindowLongPtr(FDBGridEh->Handle(), GWL_STYLE);
    return (style & (FKind == sbVertical ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

// The caller fills fMask first. False means that there is no window to ask or that the system call
// failed, and callers then leave the position alone.
bool TDBGridEhScrollBar::GetScrollInfo(SCROLLINFO& ScrollInfo) {
    if (FExtScrollBar) {
        if (!FExtScrollBar->HandleAllocated()) return false;
        return ::GetScrollInfo(FExtScrollBar->Handle(), SB_CTL, &ScrollInfo) != FALSE;
    }
    if (!FDBGridEh->HandleAllocated()) return false;
    return ::GetScrollInfo(FDBGridEh->Handle(), FKind == sbVertical ? SB_VERT : SB_HORZ, &ScrollInfo) != FALSE;
}

// --- scroll messages ------------------------------------------------------------------------

bool TCustomDBGridEh::HandleScrollMessage(TMessage& Message) {
    if (Message.Msg == WM_VSCROLL) {
        Message.Result = 0;
        // If focus is refused nothing scrolls, yet the message still counts as handled. Horizontal
        // scrolling below does not ask for the focus.
        if (!AcquireFocus()) return true;
        VertScrollMessage(LOWORD(Message.WParam));
        return true;
    }
    if (Message.Msg == WM_HSCROLL) {
        HorzScrollMessage(Message);
        return true;
    }
    return false;
}

// Line steps go to the record just outside the shown ones, so that the rows move by
// one; pages move by the rows shown.
void TCustomDBGridEh::VertScrollMessage(WORD Code) {
    if (!FDataLink->Active()) return;
    if (FIntMemTable) return MemTableVertScroll(Code);
    TDataSet* dataSet = FDataLink->DataSet();
    switch (Code) {
    // With the fourth shown record active (index 3) this moves by -4, to the record just above the
    // first shown one. For a line down with ten records shown it moves by 10 - 3 = 7, just past
    // the last.
    case SB_LINEUP: FDataLink->MoveBy(-(FDataLink->ActiveRecord() + 1)); break;
    case SB_LINEDOWN: FDataLink->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord()); break;
    case SB_PAGEUP: FDataLink->MoveBy(-VisibleDataRowCount()); break;
    case SB_PAGEDOWN: FDataLink->MoveBy(VisibleDataRowCount()); break;
    case SB_TOP: dataSet->First(); break;
    case SB_BOTTOM: dataSet->Last(); break;
    case SB_THUMBTRACK: {
        if (!FVertScrollBar->Tracking()) break;
        SCROLLINFO info{};
        info.fMask = SIF_TRACKPOS;
        if (!FVertScrollBar->GetScrollInfo(info)) break;
        // The thumb gives an absolute record number and the dataset moves by a difference: from
        // record 40 to thumb position 57 is a move of 17.
        FDataLink->MoveBy(info.nTrackPos - FSumList->RecNo());
        // Tells VertThumbPosition that the dataset has already followed the thumb, so that
        // releasing it does not move the dataset again.
        FThumbTracked = true;
        break;
    }
    case SB_THUMBPOSITION: VertThumbPosition(); break;
    default: break;
    }
}

// A released thumb: a record number with record numbers, else one of five places
// (first, a page up, nothing, a page down, last).
void TCustomDBGridEh::VertThumbPosition() {
    if (FThumbTracked) {
        FThumbTracked = false;
        return;
    }
    TDataSet* dataSet = FDataLink->DataSet();
    SCROLLINFO info{};
    info.fMask = SIF_TRACKPOS;
    if (!FVertScrollBar->GetScrollInfo(info)) return;
    const Integer pos = info.nTrackPos;
    if (FSumList->IsSequenced()) {
        const Integer count = FSumList->RecordCount();
        // Both ends use First and Last rather than a record number, which also covers positions
        // outside 1 to count.
        if (pos <= 1)
            dataSet->First();
        else if (pos >= count)
            dataSet->Last();
        else
            FSumList->SetRecNo(pos);
        return;
    }
    // Position 2 is the resting place in the middle and falls to the default, so a thumb released
    // there moves nothing.
    switch (pos) {
    case 0: dataSet->First(); break;
    case 1: FDataLink->MoveBy(-VisibleDataRowCount()); break;
    case 3: FDataLink->MoveBy(VisibleDataRowCount()); break;
    case 4: dataSet->Last(); break;
    default: break;
    }
}

// Dragging the thumb scrolls the columns at once when tracking; the outside bar
// follows afterwards.
void TCustomDBGridEh::HorzScrollMessage(TMessage& Message) {
    WORD code = LOWORD(Message.WParam);
    Integer pos = static_cast<SmallInt>(HIWORD(Message.WParam));
    TScrollBar* outside = FHorzScrollBar->ExtScrollBar();
    const bool fromOutside = outside && outside->HandleAllocated() &&
                             reinterpret_cast<HWND>(Message.LParam) == outside->Handle();
    // With tracking on, each drag step is treated as if the thumb had been released there.
    if (FHorzScrollBar->Tracking() && code == SB_THUMBTRACK) code = SB_THUMBPOSITION;
    if (fromOutside && code == SB_THUMBPOSITION) {
        // The outside bar counts 0 .. 127; the grid's own units are pixels when it scrolls
        // smoothly or shows a single column.
        if (IsSmoothHorzScroll() && ColCount() > 1) {
            Integer current = 0, largest = 0;
            SmoothHorzExtent(current, largest);
            // SmoothScrollBy takes a difference, so the present offset is subtracted. With Largest
            // 1000 and 200 pixels already scrolled, position 64 stands for 504 pixels and scrolls
            // by 304.
            SmoothScrollBy(MulDiv(pos, largest, kHorzExtScrollRangeEh) - current);
            Message.Result = 0;
            UpdateHorzExtScrollBar();
            return;
        }
        if (ColCount() == 1) {
            TGridMetricsEh metrics;
            CalcDrawInfo(metrics);
            // The part of the single column that does not fit beside the fixed area: a column 500
            // wide with 300 pixels of room leaves 200, and position 64 then becomes 101.
            const Integer widest = std::max(0, GetColWidths(0) - (ClientWidth() - metrics.Horz.FixedEnd));
            pos = MulDiv(pos, widest, kHorzExtScrollRangeEh);
        }
    }
    // LParam is cleared for the outside bar, so the base grid handles the message as one from its
    // own bar. The position is narrowed to 16 bits to fit the high word.
    TMessage own{WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), fromOutside ? 0 : Message.LParam, 0};
    TCustomGridEh::Dispatch(own);
    Message.Result = own.Result;
    UpdateHorzExtScrollBar();
}

// Current is the pixels scrolled off to the left, Largest the most that can be. With five
// scrollable columns of 100 and a line of 1, 200 pixels of room, the second column leftmost and an
// offset of 30, Current is 131 and Largest 505 - 200 = 305.
void TCustomDBGridEh::SmoothHorzExtent(Integer& Current, Integer& Largest) {
    TGridMetricsEh metrics;
    CalcDrawInfo(metrics);
    const Integer line = GridLineWidth();
    Integer total = 0;
    Current = ColDataOffset();
    for (Integer c = FixedCols(); c < ColCount(); ++c) {
        total += GetColWidths(c) + line;
        if (c < LeftCol()) Current += GetColWidths(c) + line;
    }
    Largest = std::max(0, total - (metrics.Horz.ScrollLimit - metrics.Horz.FixedEnd));
}

void TCustomDBGridEh::UpdateHorzExtScrollBar() {
    TScrollBar* bar = FHorzScrollBar->ExtScrollBar();
    if (!bar || !HandleAllocated()) return;
    const Integer fixed = FixedCols();
    const Integer visible = VisibleColCount();
    // A range of 0 leaves the outside bar nothing to scroll when all columns fit.
    const Integer max = visible + fixed >= ColCount() ? 0 : kHorzExtScrollRangeEh;
    TGridMetricsEh metrics;
    CalcDrawInfo(metrics);
    const Integer largest = CalcMaxTopLeft(TGridCoord{ColCount() - 1, 0}, metrics).X;
    // Scales the left column within its possible range: with one fixed column, left column 2 and
    // greatest left column 4, this gives 1 * 127 / 3 = 42. The test avoids a division by zero.
    Integer pos = largest > fixed ? MulDiv(LeftCol() - fixed, kHorzExtScrollRangeEh, largest - fixed) : 0;
    if (IsSmoothHorzScroll() && ColCount() > 1) {
        Integer current = 0, widest = 0;
        SmoothHorzExtent(current, widest);
        pos = widest > 0 ? MulDiv(current, kHorzExtScrollRangeEh, widest) : 0;
    }
    if (bar->PageSize() == visible && bar->Position() == pos && bar->Min() == 0 && bar->Max() == max) return;
    bar->SetPageSize(0);
    // The clamp also brings the position to 0 when the range is 0.
    bar->SetParams(std::clamp(pos, 0, max), 0, max);
}

// The titles look different over the first scrollable column: they repaint when it
// comes or goes; the outside bar follows.
void TCustomDBGridEh::TopLeftChanged() {
    const bool wasFirst = FOldTopLeftEh.X <= FixedCols();
    const bool isFirst = LeftCol() <= FixedCols();
    if (wasFirst != isFirst) InvalidateTitle();
    TCustomGridEh::TopLeftChanged();
    UpdateHorzExtScrollBar();
    FetchRecordsForView();
    // Only scrolling down shows rows below the old ones, so measuring starts at the old top row.
    if (TopRow() > FOldTopLeftEh.Y) RemeasureTreeRowsFrom(FOldTopLeftEh.Y);
    if (FOnTopLeftChanged) FOnTopLeftChanged(this);
    // Stored last, because the comparisons above need the corner as it was before the scroll.
    FOldTopLeftEh = TopLeft();
}

// --- the top row ----------------------------------------------------------------------------

Integer TCustomDBGridEh::SafeMoveTop(Integer ATop, bool CheckOnly) {
    const Integer first = FixedRows();
    // The inner max keeps the upper bound from falling below the lower one when there are no data
    // rows, which std::clamp does not permit.
    Integer top = std::clamp(ATop, first, std::max(first, RowCount() - 1));
    TGridMetricsEh metrics;
    CalcDrawInfo(metrics);
    top = std::min(top, std::max(first, CalcMaxTopLeft(TGridCoord{0, RowCount() - 1}, metrics).Y));
    if (CheckOnly || top == TopRow()) return top;
    const Integer oldTop = TopRow();
    WriteTopRow(top);
    UpdateVertScrollBar();
    if (FOptions.Contains(dgRowSelect) || FOptionsEh.Contains(dghRowHighlight)) {
        InvalidateRow(oldTop);
        InvalidateRow(top);
    }
    return top;
}

// --- the wheel ------------------------------------------------------------------------------

bool TCustomDBGridEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    // The wheel is reported as handled in every case, also with a closed dataset. Without an
    // in-memory table the modifier keys have no effect.
    if (FIntMemTable && FDataLink->Active()) return MemTableWheel(true, Shift, MousePos);
    if (FDataLink->Active()) FDataLink->MoveBy(1);
    return true;
}

bool TCustomDBGridEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    if (FIntMemTable && FDataLink->Active()) return MemTableWheel(false, Shift, MousePos);
    if (FDataLink->Active()) FDataLink->MoveBy(-1);
    return true;
}

// Shift and Ctrl together move the dataset a screen, Shift one record; Ctrl scrolls a
// screen (loading records first when fewer remain below), no modifier one row.
bool TCustomDBGridEh::MemTableWheel(bool Down, TShiftState Shift, TPoint MousePos) {
    bool handled = false;
    const TMouseWheelUpDownEventEh& event = Down ? FOnMouseWheelDown : FOnMouseWheelUp;
    // The event runs first and can take over the whole step by setting handled.
    if (event) event(this, Shift, handled, MousePos);
    if (handled) return true;
    const Integer direction = Down ? 1 : -1;
    const Integer page = std::max(1, VisibleRowCount());
    const bool shift = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl);
    if (shift) {
        FDataLink->DataSet()->MoveBy(direction * (ctrl ? page : 1));
    } else if (ctrl) {
        // With 50 rows, top row 30 and a page of 12, only 8 rows remain below the shown ones, so a
        // page of records is fetched before scrolling.
        if (Down && RowCount() - (TopRow() + page) < page) FIntMemTable->MemTableFetchRecords(page);
        SafeMoveTop(TopRow() + direction * page, false);
    } else {
        SafeMoveTop(TopRow() + direction, false);
    }
    return true;
}

// --- scrolling over an in-memory table -------------------------------------------------------

void TCustomDBGridEh::MemTableVertScroll(WORD Code) {
    const Integer top = TopRow();
    const Integer fixed = FixedRows();
    const Integer lastVisible = top + std::max(1, VisibleRowCount()) - 1;
    TGridMetricsEh metrics;
    CalcDrawInfo(metrics);
    Integer target = top;
    switch (Code) {
    case SB_LINEUP: target = top - 1; break;
    case SB_LINEDOWN: target = top + 1; break;
    // CalcMaxTopLeft gives the top row that puts the present top at the bottom of the view. If
    // that is 11 for top row 20, the target is 11; a row filling the view alone still moves by
    // one.
    case SB_PAGEUP: target = top - std::max(1, top - CalcMaxTopLeft(TGridCoord{0, top}, metrics).Y); break;
    // The last visible row becomes the top one: top 11 with ten rows shown goes to 20.
    case SB_PAGEDOWN: target = top + std::max(1, lastVisible - top); break;
    case SB_TOP: target = fixed; break;
    // One past the last row on purpose; SafeMoveTop limits it to the greatest top row.
    case SB_BOTTOM: target = RowCount(); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        if (Code == SB_THUMBTRACK && !FVertScrollBar->Tracking()) return;
        SCROLLINFO info{};
        info.fMask = SIF_TRACKPOS;
        if (!FVertScrollBar->GetScrollInfo(info)) return;
        // The reverse of nPos in FillMemTableScrollInfo: with two fixed rows, position 5 is row 6,
        // and row 6 gives position 5 again.
        target = fixed + info.nTrackPos - 1;
        break;
    }
    default: return;
    }
    SafeMoveTop(target, false);
    // SafeMoveTop returns before updating the bar when the top row does not change, so this call
    // puts a dragged thumb back in line with the rows.
    UpdateVertScrollBar();
}

// Positions are top rows counted from 1 over the data rows; with rows fitted to their
// text the range ends at the greatest top row and the page has no size.
void TCustomDBGridEh::FillMemTableScrollInfo(SCROLLINFO& Info) {
    const Integer fixed = FixedRows();
    const Integer top = TopRow();
    Info.nMin = 1;
    if (FOptionsEh.Contains(dghAutoFitRowHeight)) {
        Info.nMax = SafeMoveTop(RowCount(), true) - fixed + 1;
        Info.nPage = 0;
    } else {
        // Windows ends the thumb at nMax - nPage + 1, so 100 data rows with 10 visible stop at 91,
        // the last top row that fills the view.
        Info.nMax = RowCount() - fixed;
        Info.nPage = static_cast<UINT>(std::max(0, VisibleRowCount()));
    }
    Info.nPos = top - fixed + 1;
}
