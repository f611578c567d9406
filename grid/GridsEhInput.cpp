// The base grid's input: keyboard navigation, mouse selection with auto-scroll, sizing and
// moving rows and columns with the mouse, the scroll-bar requests in the three horizontal
// modes (whole cells, pixels inside a single column, smooth pixels over all data columns)
// and keeping the bars' ranges and thumbs in step with the first shown cell.

#include "grid/GridsEh.h"

#include "platform/ui/Forms.h"
#include "platform/win/Edit.h"
#include "platform/win/Focus.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Timers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The cell-mode bars run over this many steps, whatever the number of cells.
constexpr Integer ScrollBarSteps = 127;
// The auto-scroll timer of selecting and moving.
constexpr UINT_PTR GridTimerId = 1;
constexpr UINT GridTimerMs = 60;

bool HasHorzBar(TScrollStyle s) { return s == ssHorizontal || s == ssBoth; }
bool HasVertBar(TScrollStyle s) { return s == ssVertical || s == ssBoth; }

// The width and the offset of the sizing hot zone round a grid line: thin lines get a
// zone of 7 pixels centred on them so that they can be caught at all.
void HotZone(Integer LineWidth, Integer& W, Integer& H) {
    // H is how far before the line the zone begins. For a 1-pixel line at 100 it is (7 - 1) / 2 =
    // 3, and SizingHit takes positions 97 to 104; a line of 8 pixels at 100 is caught from 100 to
    // 108.
    if (LineWidth > 6) {
        W = LineWidth;
        H = 0;
    } else {
        W = 7;
        H = (7 - LineWidth) / 2;
    }
}

// Looks for a sizing line under position P of one axis; answers the sized cell and the
// line position, or -1.
Integer SizingHit(const TGridAxisMetricsEh& a, Integer P, Integer& Line) {
    Integer w, h;
    HotZone(a.LineWidth, w, h);
    auto hot = [&](Integer g) { return P >= g - h && P <= g - h + w; };
    // The first walk covers the frozen cells only: with 3 fixed cells of which 2 are frozen it
    // starts at cell 1. In both walks g stands on the line that follows cell i when it is tested.
    Integer g = a.FrozenStart;
    for (Integer i = std::max(0, a.FixedCount - a.FrozenCount); i < a.FixedCount; ++i) {
        g += a.ExtentOf(i);
        if (g > a.ScrollEnd) break;
        if (hot(g)) {
            Line = g;
            return i;
        }
        g += a.LineWidth;
    }
    // The first scrolling cell may be partly pushed under the fixed ones, so its start lies
    // ScrollOffset pixels before FixedEnd.
    g = a.FixedEnd - a.ScrollOffset;
    for (Integer i = a.FirstScrollCell; i < a.CellCount; ++i) {
        g += a.ExtentOf(i);
        if (g > a.ScrollEnd) break;
        if (hot(g)) {
            Line = g;
            return i;
        }
        g += a.LineWidth;
    }
    // The last cell is cut off by the far edge: its line is the edge itself.
    if (a.ScrollEnd == a.ScrollLimit && P >= a.ScrollLimit - h && P <= a.ScrollLimit) {
        Line = a.ScrollLimit;
        // Normally the cut cell is the one after the last whole cell. When LastWholeEnd has not
        // moved past FixedEnd, no scrolling cell fits whole and LastWholeCell itself is the
        // answer.
        return a.LastWholeEnd == a.FixedEnd ? a.LastWholeCell : a.LastWholeCell + 1;
    }
    // The line before the contra cells sizes the first of them, whose index is CellCount. The zone
    // reaches only into the contra side.
    if (a.ContraCount > 0 && P >= a.ContraStart && P <= a.ContraStart + h) {
        Line = a.ContraStart;
        return a.CellCount;
    }
    if (a.ContraCount >= 2) {
        g = a.ContraStart + a.LineWidth;
        // The loop stops before the last contra cell, because no cell follows its far line that
        // could be sized by it.
        for (Integer i = a.CellCount; i < a.FullCount - 1; ++i) {
            g += a.ExtentOf(i);
            if (g > a.FullEnd) break;
            // A line between contra cells sizes the cell after it: contra cells grow
            // towards the data.
            if (hot(g)) {
                Line = g;
                return i + 1;
            }
            g += a.LineWidth;
        }
    }
    return -1;
}

}  // namespace

// ---- Messages

void TCustomGridEh::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // In row-select mode neither Tab nor characters are asked for, so the form keeps them for
        // its own handling.
        Message.Result = DLGC_WANTARROWS;
        if (!FOptions.Contains(goRowSelect)) {
            if (FOptions.Contains(goTabs)) Message.Result |= DLGC_WANTTAB;
            if (FOptions.Contains(goEditing)) Message.Result |= DLGC_WANTCHARS;
        }
        return;
    case CM_WANTSPECIALKEY:
        inherited::Dispatch(Message);
        // Claims Enter for the grid so that the form's default button does not take it; KeyPress
        // uses it to open and close the editor.
        if (FOptions.Contains(goEditing) && Message.WParam == VK_RETURN) Message.Result = 1;
        return;
    case WM_CHAR: {
        Char ch = static_cast<Char>(Message.WParam);
        if (FOptions.Contains(goEditing) && (ch == VK_BACK || ch >= u' ')) {
            // The typed character opens the editor, which then receives it.
            OpenEditorWithChar(ch);
            return;
        }
        inherited::Dispatch(Message);
        return;
    }
    case WM_LBUTTONDOWN: {
        // MouseDown runs inside this call and may scroll the grid, so the pressed cell is looked
        // up afterwards. The release compares its own cell with this one, and a drag to another
        // cell is no click.
        inherited::Dispatch(Message);
        FMouseDownCell = MouseCoord(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        return;
    }
    case WM_LBUTTONUP: {
        // A release that ends a plain selecting press is a click like any other: the hook
        // is asked once the grid is back in its normal state. Sizing and moving are asked
        // before, so that their releases never click a cell.
        const bool selecting = FGridState == gsSelecting;
        bool accepted = !selecting && AcceptsMouseMessage(Message);
        inherited::Dispatch(Message);
        if (selecting) accepted = AcceptsMouseMessage(Message);
        if (!accepted) return;
        TPoint p = MessagePoint(Message);
        TGridCoord cell = MouseCoord(p.X, p.Y);
        if (cell.X >= 0 && cell.Y >= 0 && cell == FMouseDownCell) {
            TRect r = CalcCellRect(cell.X, cell.Y);
            CellMouseClick(cell, mbLeft, KeysToShiftState(Message.WParam), p.X - r.Left, p.Y - r.Top);
        }
        return;
    }
    case WM_NCHITTEST:
        inherited::Dispatch(Message);
        // WM_SETCURSOR carries no position, so the point is kept here for it, turned from screen
        // into client coordinates.
        FHitTest = ScreenToClient({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        return;
    case WM_SETCURSOR:
        // A child under the pointer asks its parent first: the stored hit test is the
        // grid's own point, so it answers only for the grid's own window.
        if (LOWORD(Message.LParam) == HTCLIENT && reinterpret_cast<HWND>(Message.WParam) == Handle()) {
            TGridState state = FGridState;
            // During a sizing drag the state is taken as it is, which keeps the sizing cursor even
            // when the pointer has slipped off the line.
            if (state == gsNormal) {
                TGridMetricsEh m;
                CalcDrawInfo(m);
                Integer index, pos, ofs;
                CalcSizingState(FHitTest.X, FHitTest.Y, m, state, index, pos, ofs);
            }
            if (state == gsRowSizing || state == gsColSizing) {
                ::SetCursor(Screen->Cursors(state == gsRowSizing ? crVSplit : crHSplit));
                Message.Result = 1;
                return;
            }
        }
        inherited::Dispatch(Message);
        return;
    case WM_SETFOCUS:
        inherited::Dispatch(Message);
        // UpdateEditor comes after the inherited handling, as EditorShouldShow may ask for the
        // focus. The selection is repainted on gaining and on losing the focus.
        RepaintSelectionChange(GetSelection());
        UpdateEditor();
        return;
    case WM_KILLFOCUS:
        inherited::Dispatch(Message);
        RepaintSelectionChange(GetSelection());
        // Focus passing to the editor keeps it; only another window hides it.
        if (!FInplaceEdit || !FInplaceEdit->HandleAllocated() ||
            reinterpret_cast<HWND>(Message.WParam) != FInplaceEdit->Handle())
            HideEditorWindow();
        return;
    case WM_COMMAND:
        if (FInplaceEdit && FInplaceEdit->HandleAllocated() &&
            reinterpret_cast<HWND>(Message.LParam) == FInplaceEdit->Handle() && HIWORD(Message.WParam) == EN_CHANGE) {
            // The cell gets the text at every change the control reports, not just when the editor
            // closes.
            StoreEditorText();
        }
        inherited::Dispatch(Message);
        return;
    case WM_SIZE:
        inherited::Dispatch(Message);
        SyncScrollRanges();
        // Right-to-left positions are counted back from the client width, so a new size moves what
        // is already painted and a partial repaint would not do.
        if (IsRightToLeft() || FContraColCount > 0 || FContraRowCount > 0) RepaintAll();
        return;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Codes from the window's own bars count from the screen's left, hence Mirrored is true;
        // MoveDragTo passes false because it already works in column order.
        HandleScrollCode(Message.Msg == WM_HSCROLL, LOWORD(Message.WParam), true,
                         static_cast<SmallInt>(HIWORD(Message.WParam)));
        Message.Result = 0;
        return;
    case WM_TIMER:
        if (Message.WParam == GridTimerId) {
            GridTimer();
            return;
        }
        inherited::Dispatch(Message);
        return;
    case WM_CANCELMODE:
        inherited::Dispatch(Message);
        CancelMouseState();
        return;
    case CM_CANCELMODE:
        inherited::Dispatch(Message);
        CancelMouseState();
        return;
    case CM_SHOWINGCHANGED:
        inherited::Dispatch(Message);
        // SyncScrollRanges does nothing while the grid is not showing, so the ranges are made up
        // for here.
        if (Showing()) SyncScrollRanges();
        return;
    case CM_CTL3DCHANGED:
        inherited::Dispatch(Message);
        if (HandleAllocated()) RecreateWnd();
        return;
    case CM_DESIGNHITTEST: {
        TPoint p = MessagePoint(Message);
        // A result of 1 lets the mouse through to the grid at design time, so that lines can be
        // sized in the form designer.
        Message.Result = HitTestSizing(p.X, p.Y) ? 1 : 0;
        return;
    }
    default: inherited::Dispatch(Message); return;
    }
}

bool TCustomGridEh::IsActiveControl() {
    // The form is asked before the window focus, because the grid remains the form's active
    // control while its editor has the keyboard.
    if (TCustomForm* form = GetParentForm()) return form->ActiveControl() == this;
    return HandleAllocated() && GetFocus() == Handle();
}

void TCustomGridEh::DoExit() {
    inherited::DoExit();
    if (!FOptions.Contains(goAlwaysShowEditor)) HideEditor();
}

// ---- Keyboard

void TCustomGridEh::KeyPress(Char& Key) {
    inherited::KeyPress(Key);
    if (Key == VK_RETURN && !FOptions.Contains(goAlwaysShowEditor)) {
        if (FEditorMode)
            HideEditor();
        else
            ShowEditor();
        Key = 0;
    }
}

void TCustomGridEh::KeyDown(Word& Key, TShiftState Shift) {
    inherited::KeyDown(Key, Shift);
    if (!GridAcceptsKey(Key, Shift)) Key = 0;
    if (Key == 0) return;
    const bool rowSelect = FOptions.Contains(goRowSelect);
    TGridCoord newCurrent = FCurrent;
    TGridCoord newTopLeft = FTopLeft;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    // LastWholeCell minus the first cell makes the last whole cell of one page the first of the
    // next: columns 3 to 9 give a page of 6. The minimum of 1 keeps a paging key moving when one
    // huge cell fills the window.
    const Integer pageWidth = std::max(1, m.Horz.LastWholeCell - LeftCol());
    const Integer pageHeight = std::max(1, m.Vert.LastWholeCell - TopRow());
    const Integer d = IsRightToLeft() ? -1 : 1;
    bool moveAnchor = !Shift.Contains(ssShift);
    if (Shift.Contains(ssCtrl)) {
        switch (Key) {
        case VK_PRIOR: newCurrent.Y = TopRow(); break;
        case VK_NEXT: newCurrent.Y = m.Vert.LastWholeCell; break;
        case VK_END:
            newCurrent = {FColCount - 1, FRowCount - 1};
            if (IsRightToLeft()) RepaintAll();
            break;
        case VK_HOME:
            newCurrent = {FFixedCols, FFixedRows};
            if (IsRightToLeft()) RepaintAll();
            break;
        case VK_LEFT:
        case VK_RIGHT:
            if (!rowSelect) {
                // Cell and view move by the same step, so the current cell keeps its place on the
                // screen unless a limit below stops one of them.
                Integer step = (Key == VK_LEFT ? -d : d) * pageWidth;
                newCurrent.X += step;
                newTopLeft.X += step;
            }
            break;
        // Ctrl with Up or Down scrolls the view by a row and leaves the current cell alone.
        case VK_UP: --newTopLeft.Y; break;
        case VK_DOWN: ++newTopLeft.Y; break;
        default: break;
        }
    } else {
        switch (Key) {
        case VK_TAB:
            if (!Shift.Contains(ssAlt)) {
                // The direction is fixed before the walk: a Shift+Tab that meets a column
                // without a tab stop keeps going backwards past it.
                const bool backwards = Shift.Contains(ssShift);
                // A current cell outside the scrollable columns is never met again: after one
                // full turn without a tab stop the walk gives up and stays on the cell.
                Integer steps = 0;
                const Integer fullTurn = std::max(1, FColCount - FFixedCols);
                // The X test also ends the walk once it is back in its starting column, by then
                // one row on. With columns 1 to 4 scrollable and only column 2 a tab stop, Tab
                // from 2 passes 3, 4 and 1 and lands on 2 in the next row.
                do {
                    if (++steps > fullTurn) {
                        newCurrent = FCurrent;
                        break;
                    }
                    if (backwards) {
                        // Going back past the first scrollable column continues at the end of the
                        // row above, and above the first row it wraps to the last one.
                        if (--newCurrent.X < FFixedCols) {
                            newCurrent.X = FColCount - 1;
                            if (--newCurrent.Y < FFixedRows) newCurrent.Y = FRowCount - 1;
                        }
                    } else if (++newCurrent.X >= FColCount) {
                        newCurrent.X = FFixedCols;
                        if (++newCurrent.Y >= FRowCount) newCurrent.Y = FFixedRows;
                    }
                } while (!GetTabStops(newCurrent.X) && newCurrent.X != FCurrent.X);
                // Shift meant the direction here, so it must not extend the selection as it does
                // with the other keys.
                moveAnchor = true;
            }
            break;
        case VK_PRIOR:
            newCurrent.Y -= pageHeight;
            newTopLeft.Y -= pageHeight;
            break;
        case VK_NEXT:
            newCurrent.Y += pageHeight;
            newTopLeft.Y += pageHeight;
            break;
        case VK_END:
            if (rowSelect)
                newCurrent.Y = FRowCount - 1;
            else
                newCurrent.X = FColCount - 1;
            break;
        case VK_HOME:
            if (rowSelect)
                newCurrent.Y = FFixedRows;
            else
                newCurrent.X = FFixedCols;
            break;
        case VK_LEFT:
        case VK_RIGHT:
            if (rowSelect) {
                // A whole row is selected: the arrows scroll the data instead.
                Integer step = GetHorzScrollStep();
                // Returns at once, since the current cell does not change; SmoothScrollBy limits
                // the step itself.
                SmoothScrollBy(Key == VK_LEFT ? -step : step);
                return;
            }
            newCurrent.X += Key == VK_LEFT ? -d : d;
            break;
        case VK_UP: --newCurrent.Y; break;
        case VK_DOWN: ++newCurrent.Y; break;
        case VK_F2: ShowEditor(); break;
        default: break;
        }
    }
    TGridCoord maxTL = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, m);
    // The inner maximum covers a grid whose cells all fit, where the largest first cell could lie
    // below the fixed count. The first cell then stays at FFixedCols.
    newTopLeft.X = std::max(FFixedCols, std::min(newTopLeft.X, std::max(FFixedCols, maxTL.X)));
    newTopLeft.Y = std::max(FFixedRows, std::min(newTopLeft.Y, std::max(FFixedRows, maxTL.Y)));
    if (!(newTopLeft == FTopLeft)) SetTopLeftCell(newTopLeft.X, newTopLeft.Y);
    // The frozen cells can be reached with the arrows: with 3 fixed columns, 2 of them frozen, the
    // smallest column is 1. Home goes to column 3 all the same. The view has been moved before, so
    // the cell is focused in its final surroundings.
    newCurrent.X = std::max(FFixedCols - FFrozenColCount, std::min(newCurrent.X, FColCount - 1));
    newCurrent.Y = std::max(FFixedRows - FFrozenRowCount, std::min(newCurrent.Y, FRowCount - 1));
    if (!(newCurrent == FCurrent)) FocusCellAndClick(newCurrent.X, newCurrent.Y, moveAnchor);
}

// ---- Mouse wheel

bool TCustomGridEh::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    if (WheelDelta < 0) return DoMouseWheelDown(Shift, MousePos);
    if (WheelDelta > 0) return DoMouseWheelUp(Shift, MousePos);
    return false;
}

bool TCustomGridEh::DoMouseWheelDown(TShiftState, TPoint) {
    // The wheel moves the current row, one row for each call whatever the size of the delta. The
    // answer is true even at the last row, so the message counts as handled there.
    if (Row() < FRowCount - 1) WriteRow(Row() + 1);
    return true;
}

bool TCustomGridEh::DoMouseWheelUp(TShiftState, TPoint) {
    if (Row() > FFixedRows) WriteRow(Row() - 1);
    return true;
}

// ---- Mouse

TGridOptions TCustomGridEh::EffectiveSizingOptions() const {
    return Designing() ? FOptions + DesignOptionsBoost : FOptions;
}

void TCustomGridEh::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // Stores the text and hides the window but leaves FEditorMode set, so that the UpdateEditor
    // calls here and in MouseUp can show the editor on the cell then current.
    HideEditorWindow();
    if (!Designing() && (CanFocus() || GetParentForm() == nullptr)) {
        SetFocus();
        // The focus can be refused, for instance when the control being left does not let go. The
        // press is then dropped before it can start a drag, and the capture is given back.
        if (!IsActiveControl()) {
            SetMouseCapture(false);
            return;
        }
    }
    if (Button == mbLeft && Shift.Contains(ssDouble)) {
        DblClick();
    } else if (Button == mbLeft) {
        TGridMetricsEh m;
        CalcDrawInfo(m);
        CalcSizingState(X, Y, m, FGridState, FSizingIndex, FSizingPos, FSizingOfs);
        if (FGridState != gsNormal) {
            // CalcSizingState counts from the right edge in right-to-left mode, while the line is
            // drawn in client pixels: in a width of 400 a line at 120 is drawn at 280. MouseUp
            // turns it back.
            if (FGridState == gsColSizing && IsRightToLeft()) FSizingPos = ClientWidth() - FSizingPos;
            XorSizingLine(m);
            return;
        }
        TGridCoord cell = MouseCoord(X, Y);
        // Frozen cells count as data although they belong to the fixed ones; contra cells,
        // numbered from FColCount and FRowCount on, do not.
        const bool dataCell = cell.X >= FFixedCols - FFrozenColCount && cell.Y >= FFixedRows - FFrozenRowCount &&
                              cell.X < FColCount && cell.Y < FRowCount;
        if (!dataCell) {
            if (FOptions.Contains(goRowMoving) && cell.X >= 0 && cell.X < FFixedCols && cell.Y >= FFixedRows &&
                cell.Y < FRowCount) {
                FMoveIndex = FMovePos = cell.Y;
                if (AllowRowMoveStart(FMoveIndex, FMovePos, {X, Y})) {
                    FGridState = gsRowMoving;
                    // Pending painting is done before the line is drawn. Painted over later, the
                    // line would be gone, and the next XOR meant to erase it would leave a trace
                    // instead. The column branch below does the same.
                    Update();
                    XorMoveLine(m);
                    // The timer lets the drag scroll on while the pointer rests outside the data
                    // and no mouse moves arrive.
                    SetTimer(Handle(), GridTimerId, GridTimerMs, nullptr);
                }
            } else if (FOptions.Contains(goColMoving) && cell.Y >= 0 && cell.Y < FFixedRows &&
                       cell.X >= FFixedCols && cell.X < FColCount) {
                FMoveIndex = FMovePos = cell.X;
                if (AllowColumnMoveStart(FMoveIndex, FMovePos, {X, Y})) {
                    FGridState = gsColMoving;
                    Update();
                    XorMoveLine(m);
                    SetTimer(Handle(), GridTimerId, GridTimerMs, nullptr);
                }
            }
        } else if (FOptions.Contains(goEditing)) {
            // Only a press on the cell that is already current opens the editor. A press elsewhere
            // moves there, and UpdateEditor then shows the editor only if edit mode was already
            // on.
            if (cell == FCurrent) {
                ShowEditor();
            } else {
                MoveCurrentCell(cell.X, cell.Y, true, true);
                UpdateEditor();
            }
            // A second press that lands on the editor just shown is a double click there.
            if (FInplaceEdit) FInplaceEdit->FClickTime = GetMessageTime();
            Click();
        } else {
            FGridState = gsSelecting;
            SetTimer(Handle(), GridTimerId, GridTimerMs, nullptr);
            if (Shift.Contains(ssShift))
                SetAnchorCell(cell, true);
            else
                MoveCurrentCell(cell.X, cell.Y, true, true);
        }
    }
    try {
        inherited::MouseDown(Button, Shift, X, Y);
    } catch (...) {
        // If a mouse handler throws, the move line is taken off the screen by drawing it a second
        // time, as no later move could be relied on to do it.
        if (moveLineDrawn_) {
            TGridMetricsEh m;
            CalcDrawInfo(m);
            XorMoveLine(m);
        }
        throw;
    }
}

void TCustomGridEh::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TGridMetricsEh m;
    CalcDrawInfo(m);
    switch (FGridState) {
    case gsRowSizing:
    case gsColSizing:
        // Erase at the old place, move, draw at the new one: the two calls must enclose the change
        // of FSizingPos.
        XorSizingLine(m);
        // The offset keeps the line from jumping to the pointer: a row line at 100 caught at 98
        // has an offset of 2, so a pointer at 150 puts the line at 152.
        FSizingPos = (FGridState == gsRowSizing ? Y : X) + FSizingOfs;
        XorSizingLine(m);
        break;
    case gsSelecting:
    case gsRowMoving:
    case gsColMoving: {
        TGridCoord cell = MouseCoord(X, Y);
        // One cell past the last whole one is let in, which is the cell cut off by the far edge.
        // What lies further out is left to the timer's auto-scroll.
        const bool colCounts = cell.X >= FFixedCols - FFrozenColCount && cell.X <= m.Horz.LastWholeCell + 1 &&
                               cell.X < FColCount;
        const bool rowCounts = cell.Y >= FFixedRows - FFrozenRowCount && cell.Y <= m.Vert.LastWholeCell + 1 &&
                               cell.Y < FRowCount;
        // A moved column follows the pointer along its own title row and a moved row along
        // the fixed column, so moving asks only about the axis it moves on.
        const bool counts = Designing() || (FGridState == gsColMoving   ? colCounts
                                            : FGridState == gsRowMoving ? rowCounts
                                                                        : colCounts && rowCounts);
        if (!counts) break;
        if (FGridState == gsSelecting) {
            // The anchor is the end that follows the pointer; FCurrent stays where the press put
            // it. An unchanged cell is skipped to spare a repaint.
            if (!(cell == FAnchor)) SetAnchorCell(cell, true);
        } else if (FGridState == gsColMoving) {
            MoveDragTo({X, Y}, cell.X, true, m);
        } else {
            MoveDragTo({X, Y}, cell.Y, false, m);
        }
        break;
    }
    default: break;
    }
    inherited::MouseMove(Shift, X, Y);
}

void TCustomGridEh::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TGridState state = FGridState;
    // The grid is back in its normal state by default. The branches restore the old state just
    // around the helpers that read FGridState: MouseMove, XorSizingLine, CalcSizingSize and
    // XorMoveLine.
    FGridState = gsNormal;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    switch (state) {
    case gsSelecting:
        FGridState = gsSelecting;  // the last move extends the selection as the others did
        MouseMove(Shift, X, Y);
        FGridState = gsNormal;
        KillTimer(Handle(), GridTimerId);
        UpdateEditor();
        Click();
        break;
    case gsRowSizing:
    case gsColSizing: {
        FGridState = state;
        XorSizingLine(m);
        FGridState = gsNormal;
        // The line was erased in client pixels, so the position may be turned back to column order
        // only now, before the size is worked out.
        if (state == gsColSizing && IsRightToLeft()) FSizingPos = ClientWidth() - FSizingPos;
        FGridState = state;
        Integer size = CalcSizingSize(m);
        FGridState = gsNormal;
        // A line dragged onto (or past) the cell's start would leave nothing to grab.
        if (size > 1) {
            if (state == gsColSizing)
                SetColWidths(FSizingIndex, size);
            else
                SetRowHeights(FSizingIndex, size);
        }
        break;
    }
    case gsRowMoving:
    case gsColMoving: {
        FGridState = state;
        XorMoveLine(m);
        FGridState = gsNormal;
        KillTimer(Handle(), GridTimerId);
        // FMovePos is the last target the hooks allowed during the drag, not the cell under the
        // release. The end hook has the last word, and a cell dropped on itself is not moved.
        Integer from = FMoveIndex, to = FMovePos;
        if (state == gsColMoving) {
            if (AllowColumnMoveEnd(from, to, {X, Y}) && from != to) MoveCol(from, to);
        } else if (AllowRowMoveEnd(from, to, {X, Y}) && from != to) {
            MoveRow(from, to);
        }
        UpdateEditor();
        break;
    }
    // MouseDown hid the editor window on any press, so a plain release has to bring it back if
    // edit mode is still on.
    default: UpdateEditor(); break;
    }
    inherited::MouseUp(Button, Shift, X, Y);
}

void TCustomGridEh::CancelMouseState() {
    // Ends a drag like MouseUp but applies nothing: no size is set and no row or column moves. The
    // state is reset last because the XOR helpers need it to know which line to erase.
    TGridMetricsEh m;
    CalcDrawInfo(m);
    switch (FGridState) {
    case gsSelecting: KillTimer(Handle(), GridTimerId); break;
    case gsRowSizing:
    case gsColSizing: XorSizingLine(m); break;
    case gsRowMoving:
    case gsColMoving:
        XorMoveLine(m);
        KillTimer(Handle(), GridTimerId);
        break;
    default: break;
    }
    FGridState = gsNormal;
}

// ---- Sizing

void TCustomGridEh::CalcSizingState(Integer X, Integer Y, const TGridMetricsEh& M, TGridState& State,
                                    Integer& Index, Integer& SizingPos, Integer& SizingOfs) {
    // SizingPos and SizingOfs are written only on a hit, so callers must look at State before
    // using them.
    State = gsNormal;
    Index = -1;
    TGridOptions opts = EffectiveSizingOptions();
    if (!opts.Contains(goRowSizing) && !opts.Contains(goColSizing)) return;
    const bool rtl = IsRightToLeft();
    const Integer w = M.Horz.ClientExtent;
    const bool pastFrozenX = rtl ? X < w - M.Horz.FrozenStart : X > M.Horz.FrozenStart;
    Integer line = 0;
    // Column lines are caught in the title rows, above the frozen ones, and beyond the ordinary
    // fixed columns. Row lines are caught the other way round, within those fixed columns and
    // below the title rows.
    if (opts.Contains(goColSizing) && pastFrozenX && Y < M.Vert.FrozenStart) {
        // In right-to-left mode the position is counted from the right edge, so that SizingHit can
        // treat both directions alike: X 280 in a width of 400 becomes 120. The line position goes
        // back in the same measure.
        Integer p = rtl ? w - X : X;
        Integer hit = SizingHit(M.Horz, p, line);
        if (hit >= 0) {
            State = gsColSizing;
            Index = hit;
            SizingPos = line;
            SizingOfs = line - p;
            return;
        }
    }
    const bool inFixedX = rtl ? X > w - M.Horz.FrozenStart : X < M.Horz.FrozenStart;
    if (opts.Contains(goRowSizing) && Y > M.Vert.FrozenStart && inFixedX) {
        Integer hit = SizingHit(M.Vert, Y, line);
        if (hit >= 0) {
            State = gsRowSizing;
            Index = hit;
            SizingPos = line;
            SizingOfs = line - Y;
        }
    }
}

Integer TCustomGridEh::CalcSizingSize(const TGridMetricsEh& M) {
    const TGridAxisMetricsEh& a = FGridState == gsColSizing ? M.Horz : M.Vert;
    const Integer i = FSizingIndex;
    if (i >= a.CellCount) {
        // Contra cells grow towards the data: the far end of the cell stays put.
        Integer end = a.ContraStart - a.LineWidth;
        // With the contra cells starting at 300, 1-pixel lines and a first contra cell of 60, end
        // is 299 + 61 = 360. A line dragged to 280 makes the cell 360 - 280 = 80 wide.
        for (Integer c = a.CellCount; c <= i; ++c) end += a.ExtentOf(c) + a.LineWidth;
        return end - FSizingPos;
    }
    Integer start;
    if (i < a.FixedCount) {
        start = a.FrozenStart;
        for (Integer c = std::max(0, a.FixedCount - a.FrozenCount); c < i; ++c) start += a.ExtentOf(c) + a.LineWidth;
    } else {
        // The start is found by the same walk as in SizingHit. With FixedEnd 50, an offset of 10
        // and a first column of 100 plus a 1-pixel line, the second starts at 141, so a line
        // dropped at 221 gives 80. The result can be zero or negative, which MouseUp ignores.
        start = a.FixedEnd - a.ScrollOffset;
        for (Integer c = a.FirstScrollCell; c < i; ++c) start += a.ExtentOf(c) + a.LineWidth;
    }
    return FSizingPos - start;
}

bool TCustomGridEh::HitTestSizing(Integer X, Integer Y) {
    // During a drag the answer is false, as the drag itself already owns the mouse.
    if (FGridState != gsNormal) return false;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    TGridState state;
    Integer index, pos, ofs;
    CalcSizingState(X, Y, m, state, index, pos, ofs);
    return state != gsNormal;
}

void TCustomGridEh::XorSizingLine(const TGridMetricsEh& M) {
    if (!HandleAllocated()) return;
    TCanvas* c = Canvas();
    TPen* pen = c->Pen();
    TPenStyle oldStyle = pen->Style();
    TPenMode oldMode = pen->Mode();
    Integer oldWidth = pen->Width();
    pen->SetStyle(psDot);
    // XOR drawing restores the pixels when the same line is drawn again, so calls must come in
    // pairs with the same FSizingPos and FGridState. The pen belongs to the shared canvas and gets
    // its old settings back at the end.
    pen->SetMode(pmXor);
    pen->SetWidth(1);
    if (FGridState == gsColSizing) {
        c->MoveTo(FSizingPos, 0);
        c->LineTo(FSizingPos, M.Vert.FullEnd);
    } else if (FGridState == gsRowSizing) {
        if (IsRightToLeft()) {
            c->MoveTo(M.Horz.ClientExtent, FSizingPos);
            c->LineTo(M.Horz.ClientExtent - M.Horz.FullEnd, FSizingPos);
        } else {
            c->MoveTo(0, FSizingPos);
            c->LineTo(M.Horz.FullEnd, FSizingPos);
        }
    }
    pen->SetStyle(oldStyle);
    pen->SetMode(oldMode);
    pen->SetWidth(oldWidth);
}

// ---- Moving

void TCustomGridEh::XorMoveLine(const TGridMetricsEh& M) {
    if (!HandleAllocated()) return;
    TCanvas* c = Canvas();
    TPen* pen = c->Pen();
    TPenStyle oldStyle = pen->Style();
    TPenMode oldMode = pen->Mode();
    Integer oldWidth = pen->Width();
    TColor oldColor = pen->Color();
    pen->SetStyle(psDot);
    pen->SetMode(pmXor);
    pen->SetWidth(5);
    pen->SetColor(static_cast<TColor>(0xFFFFFF));
    TRect r;
    if (FGridState == gsRowMoving) {
        r = CellRangeToPixels(M, {0, FMovePos, 0, FMovePos}, false);
        // The line marks the side on which the cell will land: row 2 dragged to 5 shows it below
        // row 5, dragged to 1 above row 1. Columns do the same, with the sides swapped in
        // right-to-left mode.
        Integer y = FMoveIndex < FMovePos ? r.Bottom : r.Top;
        c->MoveTo(0, y);
        c->LineTo(M.Horz.ClientExtent, y);
    } else if (FGridState == gsColMoving) {
        r = CellRangeToPixels(M, {FMovePos, 0, FMovePos, 0}, false);
        bool after = FMoveIndex < FMovePos;
        if (IsRightToLeft()) after = !after;
        Integer x = after ? r.Right : r.Left;
        c->MoveTo(x, 0);
        c->LineTo(x, M.Vert.ClientExtent);
    }
    // Flips with each drawing and so tells whether a line is on the screen at the moment;
    // MouseDown reads it when a handler throws.
    moveLineDrawn_ = !moveLineDrawn_;
    pen->SetStyle(oldStyle);
    pen->SetMode(oldMode);
    pen->SetWidth(oldWidth);
    pen->SetColor(oldColor);
}

void TCustomGridEh::MoveDragTo(TPoint Pt, Integer CellHit, bool Horz, TGridMetricsEh& M) {
    const TGridAxisMetricsEh* a = Horz ? &M.Horz : &M.Vert;
    Integer p = Horz ? (IsRightToLeft() ? M.Horz.ClientExtent - Pt.X : Pt.X) : Pt.Y;
    if (CellHit == FMovePos) return;
    // At either end there is nothing further to move to or scroll into view, so the line is left
    // alone instead of flickering at every timer tick.
    if (FMovePos == a->FixedCount && a->ScrollOffset == 0 && p < a->FixedEnd) return;
    if (FMovePos == a->CellCount - 1 && p > a->ScrollEnd) return;
    // The old line must go before any scrolling, which would carry its pixels away from the place
    // where the second XOR expects them.
    XorMoveLine(M);
    Integer target = CellHit;
    if (p < a->FixedEnd) {
        if (a->FirstScrollCell > a->FixedCount || a->ScrollOffset > 0) {
            // The scroll changes where the cells lie. Pending painting is finished and the
            // caller's metrics are refreshed, or the line below would be drawn at the old
            // positions.
            HandleScrollCode(Horz, SB_LINEUP, false, 0);
            Update();
            CalcDrawInfo(M);
        }
        target = a->FirstScrollCell;
    } else if (p >= a->LastWholeEnd) {
        // Past the far edge the target first jumps to the last whole cell. Only a further call
        // that finds it already there scrolls by one cell, and the new last whole cell becomes the
        // target.
        if (FMovePos == a->LastWholeCell && FMovePos < a->CellCount - 1) {
            HandleScrollCode(Horz, SB_LINEDOWN, false, 0);
            Update();
            CalcDrawInfo(M);
        }
        target = a->LastWholeCell;
    } else if (CellHit < 0) {
        target = FMovePos;
    }
    Integer from = FMoveIndex;
    bool allowed = Horz ? AllowColumnMoveTo(from, target, Pt) : AllowRowMoveTo(from, target, Pt);
    // A refused target leaves FMovePos as it was and the line is drawn again in its old place.
    // FMoveIndex is passed as a copy, so the dragged cell stays the same throughout.
    if (allowed) FMovePos = target;
    XorMoveLine(M);
}

// ---- Auto-scroll timer

void TCustomGridEh::MoveAnchorByTimer(Integer Flags) {
    TGridCoord a = FAnchor;
    // The bits stand for column back (1), column forward (2), row back (4) and row forward (8).
    // Bits of both axes may be set together, which moves the anchor diagonally by one cell a tick.
    if ((Flags & 1) && a.X > FFixedCols) --a.X;
    if ((Flags & 2) && a.X < FColCount - 1) ++a.X;
    if ((Flags & 4) && a.Y > FFixedRows) --a.Y;
    if ((Flags & 8) && a.Y < FRowCount - 1) ++a.Y;
    if (!(a == FAnchor)) SetAnchorCell(a, true);
}

void TCustomGridEh::GridTimer() {
    // A tick may still arrive after the drag has ended and must then do nothing.
    if (FGridState != gsSelecting && FGridState != gsRowMoving && FGridState != gsColMoving) return;
    TPoint screen;
    GetCursorPos(&screen);
    TPoint pt = ScreenToClient(screen);
    TGridMetricsEh m;
    CalcDrawInfo(m);
    if (FGridState == gsSelecting) {
        Integer x = IsRightToLeft() ? m.Horz.ClientExtent - pt.X : pt.X;
        Integer flags = 0;
        if (x < m.Horz.FixedEnd) flags |= IsRightToLeft() ? 2 : 1;
        else if (x > m.Horz.LastWholeEnd) flags |= IsRightToLeft() ? 1 : 2;
        if (pt.Y < m.Vert.FixedEnd) flags |= 4;
        else if (pt.Y > m.Vert.LastWholeEnd) flags |= 8;
        // Both axes are tested on their own, so a pointer beyond a corner extends the selection in
        // two directions at once.
        if (flags != 0) MoveAnchorByTimer(flags);
        return;
    }
    if (FGridState == gsRowMoving) {
        MoveDragTo(pt, PixelToCell(m.Vert, pt.Y), false, m);
        return;
    }
    // Kept from before the move, to find out below whether MoveDragTo has scrolled forward.
    const Integer oldLeft = LeftCol(), oldSmooth = FHorzSmoothPos;
    MoveDragTo(pt, PixelToCell(m.Horz, IsRightToLeft() ? m.Horz.ClientExtent - pt.X : pt.X), true, m);
    CalcDrawInfo(m);
    // The further the cursor is dragged beyond the data, the faster the columns scroll.
    auto intervalFor = [](Integer room, Integer dist) {
        // Room is the space between the edge and the screen's border, capped at 200. With 200 of
        // it, a distance up to 11 gives 60 + 300 / 1 = 360 ms, 30 gives 60 + 300 / 20 = 75 ms and
        // 200 gives 62 ms. The divisor is at least 1, so there is no division by zero.
        room = std::min(room, 200);
        dist = std::min(dist, room);
        double divisor = dist > 10 ? dist - 10 : 1;
        return static_cast<UINT>(std::lround(60.0 + 1.5 * room / divisor));
    };
    UINT interval = GridTimerMs;
    Integer x = IsRightToLeft() ? m.Horz.ClientExtent - pt.X : pt.X;
    if (FMovePos < FFixedCols) {
        interval = GridTimerMs;
    } else if (x < m.Horz.FixedEnd) {
        Integer edge = ClientToScreen({m.Horz.FixedEnd, 0}).X;
        interval = intervalFor(std::max(0, edge), std::abs(edge - screen.X));
    } else if (x > m.Horz.ScrollLimit) {
        Integer edge = ClientToScreen({m.Horz.ScrollLimit, 0}).X;
        interval = intervalFor(std::max(0, Screen->Width() - edge), std::abs(screen.X - edge));
    } else if (LeftCol() > oldLeft || FHorzSmoothPos > oldSmooth) {
        // The columns scrolled although the pointer is still within the data, so the next tick
        // comes as late as the slowest one outside it.
        interval = 360;
    }
    // Setting a timer with an identifier already in use replaces it, so this changes the interval
    // and adds no second timer.
    SetTimer(Handle(), GridTimerId, interval, nullptr);
}

// ---- Scroll codes

Integer TCustomGridEh::SingleColMaxOffset(const TGridMetricsEh& M) {
    // A column of 500 in a view of 300 can be moved by 200; one that fits cannot be moved at all.
    return std::max(0, GetColWidths(0) - (M.Horz.ClientExtent - M.Horz.FixedEnd));
}

void TCustomGridEh::SetColOffset(Integer Value) {
    if (Value == FColOffset) return;
    Integer delta = FColOffset - Value;
    FColOffset = Value;
    if (HandleAllocated()) {
        TGridMetricsEh m;
        CalcDrawInfo(m);
        // The fixed columns stay put and the band to their right is shifted by the change: an
        // offset going from 40 to 100 gives a delta of -60, so the content moves left. The cells
        // of the fixed rows are then repainted whole.
        TRect band{m.Horz.FixedEnd, 0, m.Horz.ClientExtent, m.Vert.ClientExtent};
        ScrollWindowEx(Handle(), IsRightToLeft() ? -delta : delta, 0, &band, &band, nullptr, nullptr, SW_INVALIDATE);
        for (Integer r = 0; r < FFixedRows; ++r) InvalidateCell(0, r);
        Update();
    }
    SyncScrollThumbs();
}

void TCustomGridEh::HandleScrollCode(bool Horz, Integer Code, bool Mirrored, Integer Pos) {
    const Integer d = Mirrored && IsRightToLeft() ? -1 : 1;
    if (Visible() && CanFocus() && TabStop() && !Designing()) SetFocus();
    const bool tracking = FOptions.Contains(goThumbTracking);
    TGridMetricsEh m;
    CalcDrawInfo(m);
    // Three ways to scroll follow: pixels over all data columns, pixels within a single column,
    // and whole cells. The first two serve only the horizontal axis and return before the cell
    // code.
    if (Horz && IsSmoothHorzScroll()) {
        Integer delta = 0;
        switch (Code) {
        case SB_LINEUP: delta = -GetHorzScrollStep() * d; break;
        case SB_LINEDOWN: delta = GetHorzScrollStep() * d; break;
        case SB_PAGEUP: delta = -FDataPageWidth * d; break;
        case SB_PAGEDOWN: delta = FDataPageWidth * d; break;
        case SB_THUMBTRACK:
            // Without goThumbTracking the drag of the thumb scrolls nothing, and the position is
            // taken at the release through SB_THUMBPOSITION.
            if (!tracking) break;
            [[fallthrough]];
        case SB_THUMBPOSITION: delta = IsRightToLeft() ? FHorzSmoothPos - Pos : Pos - FHorzSmoothPos; break;
        // The left edge shows the first data column, the right edge the last one.
        case SB_TOP: delta = -FHorzSmoothPos; break;
        case SB_BOTTOM: delta = FGridDataWidth - FDataPageWidth - FHorzSmoothPos; break;
        default: break;
        }
        // The delta may go beyond the data here; SmoothScrollBy cuts it to what is left.
        SmoothScrollBy(delta);
        return;
    }
    if (Horz && FColCount == 1) {
        const Integer largest = SingleColMaxOffset(m);
        const Integer page = m.Horz.ClientExtent - m.Horz.FixedEnd;
        Integer offset = FColOffset;
        switch (Code) {
        case SB_LINEUP: offset -= Canvas()->TextWidth(u"0") * d; break;
        case SB_LINEDOWN: offset += Canvas()->TextWidth(u"0") * d; break;
        case SB_PAGEUP: offset -= page * d; break;
        case SB_PAGEDOWN: offset += page * d; break;
        case SB_THUMBTRACK:
            if (!tracking) break;
            [[fallthrough]];
        case SB_THUMBPOSITION: offset = IsRightToLeft() ? largest - Pos : Pos; break;
        case SB_TOP: offset = 0; break;
        case SB_BOTTOM: offset = largest; break;
        default: break;
        }
        // The relative codes above may run past either end, so the offset is limited in one place
        // here.
        SetColOffset(std::max(0, std::min(offset, largest)));
        return;
    }
    const TGridAxisMetricsEh& a = Horz ? m.Horz : m.Vert;
    const Integer fixed = a.FixedCount;
    const Integer first = a.FirstScrollCell;
    // Starting from the last cell, this gives the first cell at which that last cell still fits,
    // and scrolling further would only show empty space.
    TGridCoord maxTL = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, m);
    const Integer maxFirst = std::max(fixed, Horz ? maxTL.X : maxTL.Y);
    Integer step = 0;  // for the relative codes
    Integer result = first;
    switch (Code) {
    case SB_LINEUP: step = -d; break;
    case SB_LINEDOWN: step = d; break;
    case SB_PAGEUP: {
        // The present first cell is taken as the last one of the page before. If first is 20 and
        // the page ending there starts at 12, the step is 8 cells back.
        TGridCoord back = CalcMaxTopLeft(Horz ? TGridCoord{first, FTopLeft.Y} : TGridCoord{FTopLeft.X, first}, m);
        step = -d * std::max(1, first - (Horz ? back.X : back.Y));
        break;
    }
    case SB_PAGEDOWN: step = d * std::max(1, a.LastWholeCell - first); break;
    case SB_THUMBTRACK:
        if (!tracking) break;
        [[fallthrough]];
    case SB_THUMBPOSITION: {
        // The thumb position is scaled to the cells that can come first. With 1 fixed cell and a
        // largest first cell of 101, position 64 gives 64 * 100 / 127, rounded to 50, so cell 51
        // comes first.
        Integer off = MulDiv(Pos, maxFirst - fixed, ScrollBarSteps);
        result = IsRightToLeft() ? maxFirst - off : fixed + off;
        break;
    }
    case SB_TOP: result = fixed; break;
    case SB_BOTTOM: result = maxFirst; break;
    default: break;
    }
    if (step != 0) {
        // Hidden cells cannot be the first one shown: keep stepping over them.
        Integer prev;
        do {
            prev = result;
            // The first step is taken in any case. Further steps follow only while a cell without
            // extent is met strictly between the limits, and the clamp below catches a step that
            // went past them.
            result += step;
        } while (result > fixed && result < maxFirst && a.ExtentOf(result) <= 0 && result != prev);
    }
    result = std::max(fixed, std::min(result, maxFirst));
    if (result != first) {
        if (Horz)
            SetTopLeftCell(result, FTopLeft.Y);
        else
            SetTopLeftCell(FTopLeft.X, result);
    }
}

void TCustomGridEh::SmoothScrollBy(Integer Delta) {
    if (Delta == 0) return;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    const Integer lw = FGridLineWidth;
    Integer pos = FColDataOffset;
    // The position is added up from the columns instead of being read from FHorzSmoothPos, because
    // that one is mirrored in right-to-left mode.
    for (Integer c = FFixedCols; c < FTopLeft.X; ++c) pos += GetColWidths(c) + lw;
    if (Delta > 0) {
        const Integer visible = m.Horz.ScrollLimit - m.Horz.FixedEnd;
        // Covered adds up the data from the left edge of the view on and stops once there is
        // enough. With 300 visible, 340 left and a delta of 100, 400 would be needed, so the delta
        // becomes 340 - 300 = 40.
        Integer covered = -FColDataOffset;
        bool enough = false;
        for (Integer c = FTopLeft.X; c < FColCount && !enough; ++c) {
            covered += GetColWidths(c) + lw;
            enough = covered >= visible + Delta;
        }
        if (!enough) {
            Delta = covered - visible;
            if (Delta <= 0) return;
        }
    } else if (pos + Delta < 0) {
        // At position 30 a delta of -50 is cut to -30, and at position 0 nothing is left to do.
        Delta = -pos;
        if (Delta == 0) return;
    }
    const Integer target = pos + Delta;
    Integer col = FFixedCols, acc = 0;
    // Splits the target into a first column and a rest. With columns of 100 and 1-pixel lines a
    // target of 250 passes two columns, 202 pixels, and leaves an offset of 48. The last column
    // can always be the first one shown.
    while (col < FColCount - 1 && acc + GetColWidths(col) + lw <= target) {
        acc += GetColWidths(col) + lw;
        ++col;
    }
    const Integer newOffset = target - acc;
    bool moved = false;
    if (col != FTopLeft.X) {
        WriteLeftCol(col);  // scrolls by the whole columns and the old offset
        moved = true;
    }
    // Worked out after WriteLeftCol, which may have changed what is on the screen and the offset;
    // only the remaining pixels are scrolled here.
    Integer rest = newOffset - FColDataOffset;
    if (rest != 0) {
        FColDataOffset = newOffset;
        ScrollWindowContent(-rest, 0);
        moved = true;
    }
    // The editor follows its cell without being loaded again, so text being typed is kept.
    if (moved) UpdateInplaceEditLoc();
    // Also brings FHorzSmoothPos up to date, from which the next thumb or edge code is counted.
    SyncScrollThumbs();
}

// ---- Scroll-bar ranges and thumbs

void TCustomGridEh::SetHorzRange(const TGridMetricsEh& M) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    if (IsSmoothHorzScroll()) {
        FGridDataWidth = 0;
        for (Integer i = FFixedCols; i < FColCount; ++i) FGridDataWidth += GetColWidths(i) + FGridLineWidth;
        const Integer page = std::max(0, M.Horz.ScrollLimit - M.Horz.FixedEnd);
        // A wider window may leave room after the last column: take the data back.
        Integer shown = -FColDataOffset;
        for (Integer c = FTopLeft.X; c < FColCount; ++c) shown += GetColWidths(c) + FGridLineWidth;
        Integer before = FHorzSmoothPos;
        // With 250 pixels shown in a page of 300 the data goes back by 50, or by less if the
        // position is smaller than that. SmoothScrollBy refreshes FHorzSmoothPos, so the bar's
        // position must be read after it.
        if (shown < page && before > 0) SmoothScrollBy(-std::min(before, page - shown));
        FDataPageWidth = page;
        si.nPos = FHorzSmoothPos;
        si.nPage = static_cast<UINT>(FDataPageWidth);
        // The range includes its last value. With 1000 pixels of data and a page of 300, the
        // maximum of 999 lets the thumb go up to 700, the same position that SB_BOTTOM scrolls to.
        si.nMax = FGridDataWidth - 1;
    } else if (FColCount == 1) {
        si.nPos = 0;
        si.nPage = 0;
        si.nMax = std::max(0, GetColWidths(0) - M.Horz.ClientExtent);
    } else {
        TGridCoord maxTL = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, M);
        si.nPos = 0;
        si.nPage = 0;
        // A range of 0 makes Windows take the bar away, which is right when no column other than
        // the first scrollable one can come first. The thumb is put in its place later by
        // SyncScrollThumbs.
        si.nMax = maxTL.X > FFixedCols ? ScrollBarSteps : 0;
    }
    SetScrollInfo(Handle(), SB_HORZ, &si, TRUE);
}

void TCustomGridEh::SetVertRange(const TGridMetricsEh& M) {
    TGridCoord maxTL = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, M);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nPos = 0;
    si.nPage = 0;
    si.nMax = maxTL.Y > FFixedRows ? ScrollBarSteps : 0;
    SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
}

void TCustomGridEh::SyncScrollRanges() {
    if (!HandleAllocated() || FScrollBars == ssNone || !Showing()) return;
    const TScrollStyle bars = FScrollBars;
    const TGridCoord old = FTopLeft;
    const Integer oldTopRow = FTopLeft.Y;
    {
        // While the bars change the client size the nested size messages must not
        // compute the ranges again.
        struct Restore {
            TScrollStyle& field;
            TScrollStyle value;
            ~Restore() { field = value; }
        } restore{FScrollBars, bars};
        // WM_SIZE calls this method again when a bar appears or goes, and the test for ssNone at
        // the top turns that call back. The destructor restores the field before SyncScrollThumbs
        // runs below, also when something throws.
        FScrollBars = ssNone;
        // Measure as if no bar were shown, so that a bar that is no longer needed goes.
        auto barShown = [&](int which) {
            SCROLLINFO si;
            si.fMask = SIF_RANGE | SIF_PAGE;
            if (!GetScrollInfo(Handle(), which, &si)) return false;
            // A bar is visible while the page is smaller than the range: a maximum of 999 shows it
            // with a page of 300 and hides it with one of 1000. A page of 0 is the cell mode,
            // where the range alone decides.
            return si.nMax > si.nMin && (si.nPage == 0 || Integer(si.nPage) <= si.nMax - si.nMin);
        };
        TRect client = ClientRect();
        Integer w = client.Width(), h = client.Height();
        if (HasVertBar(bars) && barShown(SB_VERT)) w += GetSystemMetrics(SM_CXVSCROLL);
        if (HasHorzBar(bars) && barShown(SB_HORZ)) h += GetSystemMetrics(SM_CYHSCROLL);
        TGridMetricsEh m;
        CalcDrawInfoXY(m, w, h);
        if (HasHorzBar(bars)) SetHorzRange(m);
        // Setting the horizontal range may have added or removed its bar, so the height is read
        // again before the vertical range is worked out.
        client = ClientRect();
        CalcDrawInfoXY(m, w, client.Height());
        if (HasVertBar(bars)) SetVertRange(m);
        client = ClientRect();
        // The vertical bar in turn may have changed the width on which the horizontal range was
        // based. That range is then worked out once more for the real client area.
        if (client.Width() != w && HasHorzBar(bars)) {
            CalcDrawInfo(m);
            SetHorzRange(m);
        }
        // A first cell beyond its largest value for the final client size is pulled back.
        CalcDrawInfo(m);
        TGridCoord maxTL = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, m);
        // Smooth mode is left out because SetHorzRange has already taken its data back by pixels.
        if (!IsSmoothHorzScroll() && FTopLeft.X > maxTL.X) {
            Update();
            FTopLeft.X = std::max(maxTL.X, FFixedCols);
        }
        if (FTopLeft.Y > maxTL.Y) {
            // Painting still pending is done with the old first row before the field changes under
            // it.
            Update();
            FTopLeft.Y = std::max(maxTL.Y, FFixedRows);
        }
        if (IsSmoothHorzScroll()) FDataPageWidth = std::max(0, m.Horz.ScrollLimit - m.Horz.FixedEnd);
    }
    SyncScrollThumbs();
    // In smooth mode the columns were moved by SmoothScrollBy, so only a change of the top row
    // still has to be followed up.
    const bool changed = IsSmoothHorzScroll() ? FTopLeft.Y != oldTopRow : !(FTopLeft == old);
    if (changed) AfterTopLeftChange(old);
}

void TCustomGridEh::SyncScrollThumbs() {
    if (!HandleAllocated()) return;
    // The pixel position is the grid's own: the scroll codes start from it whether its own
    // bar shows it, an outside bar does, or none.
    if (IsSmoothHorzScroll()) {
        Integer pos = FColDataOffset;
        for (Integer c = FFixedCols; c < FTopLeft.X; ++c) pos += GetColWidths(c) + FGridLineWidth;
        // In right-to-left mode the position is counted from the other end: data of 1000, a page
        // of 300 and 200 pixels scrolled give 500.
        FHorzSmoothPos = IsRightToLeft() ? FGridDataWidth - pos - FDataPageWidth : pos;
    }
    if (FScrollBars == ssNone) return;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    TGridCoord maxTL = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, m);
    auto cellPos = [](Integer first, Integer fixed, Integer maxFirst) {
        // The reverse of the thumb scaling in HandleScrollCode: cell 51 with 1 fixed cell and a
        // largest first cell of 101 gives 50 * 127 / 100, rounded to 64. When nothing can scroll
        // the answer is 0, which also avoids a zero divisor.
        return maxFirst > fixed ? MulDiv(first - fixed, ScrollBarSteps, maxFirst - fixed) : 0;
    };
    if (HasHorzBar(FScrollBars)) {
        if (IsSmoothHorzScroll()) {
            SCROLLINFO cur;
            cur.fMask = SIF_ALL;
            GetScrollInfo(Handle(), SB_HORZ, &cur);
            // The bar is written only when a value differs, which spares it needless redrawing at
            // each scroll.
            if (cur.nMin != 0 || cur.nPos != FHorzSmoothPos || Integer(cur.nPage) != FDataPageWidth ||
                cur.nMax != FGridDataWidth - 1) {
                SCROLLINFO si;
                si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
                si.nMin = 0;
                si.nPos = FHorzSmoothPos;
                si.nPage = static_cast<UINT>(std::max(0, FDataPageWidth));
                si.nMax = FGridDataWidth - 1;
                SetScrollInfo(Handle(), SB_HORZ, &si, TRUE);
            }
        } else if (FColCount == 1) {
            const Integer largest = SingleColMaxOffset(m);
            // The window grew: the column's rest no longer fills it, so scroll back.
            if (GetColWidths(0) - FColOffset < m.Horz.ClientExtent - m.Horz.FixedEnd && FColOffset > largest) {
                // SetColOffset calls this method again with the offset at its limit. That inner
                // call has set the thumb, hence the return, and it cannot come back here because
                // the offset is no longer too large.
                SetColOffset(largest);
                return;
            }
            Integer p = IsRightToLeft() ? largest - FColOffset : FColOffset;
            if (GetScrollPos(Handle(), SB_HORZ) != p) SetScrollPos(Handle(), SB_HORZ, p, TRUE);
        } else {
            Integer p = cellPos(FTopLeft.X, FFixedCols, maxTL.X);
            // The first column belongs at the right end of the bar, so the step is counted down
            // from ScrollBarSteps.
            if (IsRightToLeft()) p = ScrollBarSteps - p;
            if (GetScrollPos(Handle(), SB_HORZ) != p) SetScrollPos(Handle(), SB_HORZ, p, TRUE);
        }
    }
    if (HasVertBar(FScrollBars)) {
        Integer p = cellPos(FTopLeft.Y, FFixedRows, maxTL.Y);
        if (GetScrollPos(Handle(), SB_VERT) != p) SetScrollPos(Handle(), SB_VERT, p, TRUE);
    }
}
