// The base grid's model: extents arrays, counts, the current cell and selection, geometry
// (pixels to cells and back), scrolling of the first shown cell and the line colours.

#include "grid/GridsEh.h"

#include "platform/ui/Forms.h"
#include "platform/win/Focus.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>
#include <cstdlib>

namespace {

// These texts reach the caller inside the exception that InvalidOp throws.
const Char* const SIndexOutOfRange = u"Grid index out of range";
const Char* const STooManyDeleted = u"Too many rows or columns deleted";
const Char* const SGridTooLarge = u"Grid too large for operation";
const Char* const SFixedColTooBig = u"Fixed column count must be less than column count";
const Char* const SFixedRowTooBig = u"Fixed row count must be less than row count";

// Being marked as never returning, it serves as a guard: code after a call may rely on the tested
// condition.
[[noreturn]] void InvalidOp(const Char* Text) { throw EInvalidGridOperationEh(Text); }

// Slot 0 of an extents array holds the number of entries and entry i sits in slot i + 1. An empty
// array stands for no individual sizes at all, so readers fall back to the default.
Integer ExtentsCount(const TIntegerArray& A) { return A.empty() ? 0 : A[0]; }

// Keeps a paint-locked section balanced whatever leaves it.
struct TPaintLockGuard {
    TCustomGridEh* grid;
    explicit TPaintLockGuard(TCustomGridEh* g) : grid(g) { grid->LockPaint(); }
    ~TPaintLockGuard() { grid->UnlockPaint(); }
};

}  // namespace

// ---- Extents arrays

void ResizeExtentsAt(TIntegerArray& Extents, Integer Index, Integer Amount, Integer Default) {
    if (Amount == 0) return;
    Integer oldCount = ExtentsCount(Extents);
    if (Index < 0 || Index > oldCount) InvalidOp(SIndexOutOfRange);
    // The sum is formed in 64 bits so that a huge Amount is caught by the limit below instead of
    // overflowing.
    Int64 newCount = Int64(oldCount) + Amount;
    if (newCount < 0) InvalidOp(STooManyDeleted);
    if (newCount >= MaxGridExtentsCount) InvalidOp(SGridTooLarge);
    // A count of zero is stored as an empty array, never as a lone count slot.
    if (newCount == 0) {
        Extents.clear();
        return;
    }
    Extents.resize(static_cast<std::size_t>(newCount) + 1);
    for (Int64 i = Index + 1; i <= newCount; ++i) Extents[static_cast<std::size_t>(i)] = Default;
    Extents[0] = static_cast<Integer>(newCount);
}

// Works at the end of the array, so shrinking cuts the tail and growing appends defaults. Called
// on an empty array, it creates one filled with Default.
void SetExtentsCount(TIntegerArray& Extents, Integer Count, Integer Default) {
    Integer n = ExtentsCount(Extents);
    ResizeExtentsAt(Extents, n, Count - n, Default);
}

// The entry is taken out and put back at ToIndex while those between slide by one: moving 0 to 2
// in A, B, C, D gives B, C, A, D. An empty array means that all sizes are equal, so there is
// nothing to move.
void MoveExtentEntry(TIntegerArray& Extents, Integer FromIndex, Integer ToIndex) {
    if (Extents.empty()) return;
    Integer n = Extents[0];
    if (FromIndex < 0 || FromIndex >= n || ToIndex < 0 || ToIndex >= n) InvalidOp(SIndexOutOfRange);
    auto from = Extents.begin() + 1 + FromIndex, to = Extents.begin() + 1 + ToIndex;
    if (FromIndex < ToIndex)
        std::rotate(from, from + 1, to + 1);
    else if (FromIndex > ToIndex)
        std::rotate(to, from, from + 1);
}

// An empty array equals only another empty one, even if the other holds nothing but default sizes.
bool SameExtents(const TIntegerArray& A, const TIntegerArray& B) {
    if (A.empty() || B.empty()) return A.empty() && B.empty();
    if (A[0] != B[0]) return false;
    for (Integer i = 1; i <= A[0]; ++i)
        if (A[i] != B[i]) return false;
    return true;
}

// ---- Line colours

void TGridLineColorsEh::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TGridLineColorsEh*>(Source)) {
        TCustomGridEh* keep = grid_;
        BrightColor_ = src->BrightColor_, DarkColor_ = src->DarkColor_, DataHorzColor_ = src->DataHorzColor_;
        DataVertColor_ = src->DataVertColor_, FixedHorzColor_ = src->FixedHorzColor_;
        FixedVertColor_ = src->FixedVertColor_;
        HorzAreaContraBorderColor_ = src->HorzAreaContraBorderColor_;
        HorzAreaContraHorzColor_ = src->HorzAreaContraHorzColor_;
        HorzAreaContraVertColor_ = src->HorzAreaContraVertColor_;
        HorzAreaFrozenBorderColor_ = src->HorzAreaFrozenBorderColor_;
        HorzAreaFrozenHorzColor_ = src->HorzAreaFrozenHorzColor_;
        HorzAreaFrozenVertColor_ = src->HorzAreaFrozenVertColor_;
        VertAreaContraBorderColor_ = src->VertAreaContraBorderColor_;
        VertAreaContraHorzColor_ = src->VertAreaContraHorzColor_;
        VertAreaContraVertColor_ = src->VertAreaContraVertColor_;
        VertAreaFrozenBorderColor_ = src->VertAreaFrozenBorderColor_;
        VertAreaFrozenHorzColor_ = src->VertAreaFrozenHorzColor_;
        VertAreaFrozenVertColor_ = src->VertAreaFrozenVertColor_;
        grid_ = keep;
        return;
    }
    inherited::Assign(Source);
}

TColor TGridLineColorsEh::GetDarkColor() { return Own(DarkColor_, clGray); }

TColor TGridLineColorsEh::GetBrightColor() {
    if (BrightColor_ != clDefault) return BrightColor_;
    // Silver lines would vanish on a silver grid.
    if (grid_ && ColorToRGB(grid_->Color()) == clSilver) return clGray;
    return clSilver;
}

// Frozen cells are the last of the fixed ones but are coloured like data cells, so only the fixed
// cells before them are dark: with 3 fixed and 2 frozen columns that is column 0 alone. Indexes
// from the counts upward belong to the contra area and are tested last.
TColor TGridLineColorsEh::GetCellColor(Integer ACol, Integer ARow) {
    if (!grid_) return GetBrightColor();
    auto& g = *grid_;
    if (ACol < g.FixedCols() - g.FrozenColCount() || ARow < g.FixedRows() - g.FrozenRowCount()) return GetDarkColor();
    if (ACol < g.ColCount() && ARow < g.RowCount()) return GetBrightColor();
    if (ACol < g.ColCount()) return GetVertAreaContraVertColor();
    if (ARow < g.RowCount()) return GetHorzAreaContraHorzColor();
    return GetVertAreaContraVertColor();
}

// Only the first contra column has the area's border on its left; its index equals ColCount.
TColor TGridLineColorsEh::GetLeftBorderCellColor(Integer ACol, Integer) {
    return grid_ && ACol == grid_->ColCount() ? GetVertAreaContraBorderColor() : GetBrightColor();
}

TColor TGridLineColorsEh::GetTopBorderCellColor(Integer, Integer ARow) {
    return grid_ && ARow == grid_->RowCount() ? GetHorzAreaContraBorderColor() : GetBrightColor();
}

// The frozen border belongs to the last fixed column and appears only if some columns are frozen.
TColor TGridLineColorsEh::GetRightBorderCellColor(Integer ACol, Integer) {
    if (grid_ && grid_->FrozenColCount() > 0 && grid_->FixedCols() == ACol + 1) return GetVertAreaFrozenBorderColor();
    return GetBrightColor();
}

TColor TGridLineColorsEh::GetDownBorderCellColor(Integer, Integer ARow) {
    if (grid_ && grid_->FrozenRowCount() > 0 && grid_->FixedRows() == ARow + 1) return GetDarkColor();
    return GetBrightColor();
}

// ---- Construction

TCustomGridEh::TCustomGridEh(TComponent* AOwner) : TCustomControl(AOwner) {
    // The first scrollable cell lies right behind the fixed ones, so its coordinates are the fixed
    // counts themselves. Current cell, anchor and first shown cell all start there.
    FAnchor = {FFixedCols, FFixedRows};
    FCurrent = FAnchor;
    FTopLeft = FAnchor;
    // During construction this call reaches the version of this class, not an override in a
    // derived one.
    FGridLineColors = CreateGridLineColors();
    controlStyle_.Include(csCaptureMouse);
    controlStyle_.Include(csOpaque);
    controlStyle_.Include(csDoubleClicks);
    controlStyle_.Include(csNeedsBorderPaint);
    // The grid reports its clicks and double clicks from its own mouse handling; the control
    // base's would report each of them a second time.
    controlStyle_.Exclude(csClickEvents);
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(true);
    SetBounds(Left(), Top(), FColCount * FDefaultColWidth, FRowCount * FDefaultRowHeight);
}

TCustomGridEh::~TCustomGridEh() {
    // The editor goes first: it still asks the grid things while it is torn down.
    delete FInplaceEdit;
    FInplaceEdit = nullptr;
}

// The scroll bars and the border are window styles read here, which is why their setters recreate
// an existing window.
void TCustomGridEh::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    Params.Style |= WS_TABSTOP;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
    if (FBorderStyle == bsSingle) Params.Style |= WS_BORDER;
}

// ---- Geometry

void TCustomGridEh::CalcDrawInfo(TGridMetricsEh& Metrics) {
    // Without a window there is no client area to measure, so the control's outer size stands in
    // for it.
    if (HandleAllocated()) {
        TRect r = ClientRect();
        CalcDrawInfoXY(Metrics, r.Width(), r.Height());
    } else {
        CalcDrawInfoXY(Metrics, Width(), Height());
    }
}

// Computes the layout of both axes with one routine, from the near edge: fixed cells, of which the
// last are frozen, then the scrolling cells, then the contra cells held against the far edge. The
// numbers are a snapshot; after a change of counts, sizes or scroll position they must be computed
// again.
void TCustomGridEh::CalcDrawInfoXY(TGridMetricsEh& Metrics, Integer clientW, Integer clientH) {
    auto fill = [this](TGridAxisMetricsEh& a, bool horz, Integer client) {
        TGridOptions lines = horz ? TGridOptions{goFixedVertLine, goVertLine} : TGridOptions{goFixedHorzLine, goHorzLine};
        // Switching on either the fixed or the data lines of a direction reserves the line width
        // for all cells of that axis.
        a.LineWidth = (FOptions * lines).Empty() ? 0 : FGridLineWidth;
        a.ContraCount = horz ? FContraColCount : FContraRowCount;
        a.ScrollOffset = horz ? FColDataOffset : 0;
        a.FixedCount = horz ? FFixedCols : FFixedRows;
        a.FirstScrollCell = horz ? FTopLeft.X : FTopLeft.Y;
        a.CellCount = horz ? FColCount : FRowCount;
        a.FullCount = a.CellCount + a.ContraCount;
        a.FrozenCount = horz ? FFrozenColCount : FFrozenRowCount;
        if (horz)
            a.ExtentOf = [this](Integer i) { return GetColWidths(i); };
        else
            a.ExtentOf = [this](Integer i) { return GetRowHeights(i); };
        a.ClientExtent = client;
        Integer contra = 0;
        for (Integer i = a.CellCount; i < a.FullCount; ++i) contra += a.ExtentOf(i) + a.LineWidth;
        // The extra line is the border in front of the contra area. In a client of 200 with one
        // contra column of 30 and lines of 1, the area starts at 200 - 31 - 1 = 168 and its cell
        // at 169.
        a.ContraStart = client - contra - (a.ContraCount > 0 ? a.LineWidth : 0);
        a.FixedEnd = 0;
        for (Integer i = 0; i < a.FixedCount; ++i) a.FixedEnd += a.ExtentOf(i) + a.LineWidth;
        a.FrozenStart = a.FixedEnd;
        // Subtracts the frozen cells from the fixed end; the max keeps the index from going below
        // zero.
        for (Integer i = std::max(0, a.FixedCount - a.FrozenCount); i < a.FixedCount; ++i)
            a.FrozenStart -= a.ExtentOf(i) + a.LineWidth;
        a.ScrollLimit = a.ContraStart;
        // The scroll offset pulls the first scrolling cell partly beneath the fixed cells.
        a.ScrollStart = a.FixedEnd - a.ScrollOffset;
        a.ScrollEnd = a.ScrollStart;
        // These start values hold if not even the first scrolling cell fits: it still counts as
        // the last whole one, but with no extent.
        a.LastWholeCell = a.FirstScrollCell;
        a.LastWholeEnd = a.FixedEnd;
        for (Integer c = a.FirstScrollCell; c < a.CellCount; ++c) {
            Integer pos = a.ScrollEnd + a.ExtentOf(c) + a.LineWidth;
            // A cell is whole even if its closing line falls just outside. With a limit of 200,
            // lines of 1, a fixed end of 21 and cells of 60, the ends are 82, 143 and 204; as 204
            // exceeds 201, the third cell is partial and ScrollEnd becomes 200.
            if (pos > a.ScrollLimit + a.LineWidth) {
                a.ScrollEnd = a.ScrollLimit;
                break;
            }
            a.ScrollEnd = pos;
            a.LastWholeCell = c;
            a.LastWholeEnd = pos;
        }
        a.FullEnd = a.ContraCount > 0 ? client : a.ScrollEnd;
    };
    fill(Metrics.Horz, true, clientW);
    fill(Metrics.Vert, false, clientH);
}

// Picks the area first and then adds up sizes until the pixel is passed. A cell owns its closing
// line too, so a click on the line hits the cell before it. Pixels beyond the last cell of an area
// give -1.
Integer TCustomGridEh::PixelToCell(const TGridAxisMetricsEh& a, Integer p) {
    Integer start, first, last;
    if (p < a.FixedEnd) {
        start = 0, first = 0, last = a.FixedCount - 1;
    } else if (p > a.ContraStart) {
        start = a.ContraStart + a.LineWidth, first = a.CellCount, last = a.FullCount - 1;
    } else {
        start = a.ScrollStart, first = a.FirstScrollCell, last = a.CellCount - 1;
    }
    for (Integer c = first; c <= last; ++c) {
        start += a.ExtentOf(c) + a.LineWidth;
        if (start > p) return c;
    }
    return -1;
}

// Gives 0 for a cell that is scrolled out or starts beyond the client area. That is also the true
// start of cell 0, so callers have to tell the two cases apart themselves.
Integer TCustomGridEh::CellStartPx(const TGridAxisMetricsEh& a, Integer index) {
    Integer pos;
    if (index < a.FixedCount) {
        pos = 0;
        // Without contra cells, an index equal to the count is allowed here and gives the pixel
        // behind the last cell.
        for (Integer c = 0; c < index; ++c) pos += a.ExtentOf(c) + a.LineWidth;
    } else if (index < a.CellCount || a.ContraCount == 0) {
        // A cell scrolled out before the first shown one has no pixel start.
        if (index < a.FirstScrollCell) return 0;
        pos = a.ScrollStart;
        for (Integer c = a.FirstScrollCell; c < index; ++c) pos += a.ExtentOf(c) + a.LineWidth;
    } else {
        pos = a.ContraStart + a.LineWidth;
        for (Integer c = a.CellCount; c < index; ++c) pos += a.ExtentOf(c) + a.LineWidth;
    }
    // A start beyond the client area is reported like a cell without a pixel start.
    return pos > a.ClientExtent ? 0 : pos;
}

TGridCoord TCustomGridEh::MouseCoord(Integer X, Integer Y) {
    TGridMetricsEh m;
    CalcDrawInfo(m);
    // Layout is computed from left to right, so a right-to-left grid mirrors the pixel before the
    // lookup.
    if (IsRightToLeft()) X = ClientWidth() - X;
    TGridCoord r{PixelToCell(m.Horz, X), PixelToCell(m.Vert, Y)};
    // A miss on one axis makes the whole result a miss, so callers never see half a coordinate.
    if (r.X < 0 || r.Y < 0) return {-1, -1};
    return r;
}

TRect TCustomGridEh::CellRangeToPixels(const TCellRectEh& Range, bool IncludeLine) {
    TGridMetricsEh m;
    CalcDrawInfo(m);
    return CellRangeToPixels(m, Range, IncludeLine);
}

// Trims the range on each axis to what is shown and turns it into client pixels, mirrored at the
// end for right-to-left grids. An empty rectangle means that nothing of the range is visible;
// InvalidateClientRect ignores such rectangles.
TRect TCustomGridEh::CellRangeToPixels(const TGridMetricsEh& M, const TCellRectEh& Range, bool IncludeLine) {
    TRect result{0, 0, 0, 0};
    if (Range.Right < Range.Left || Range.Bottom < Range.Top) return result;
    // One cell beyond the last whole one may still be partly visible, hence the + 1. A range
    // reaching into the contra cells goes on, because those are always placed at the far edge.
    if (Range.Left > M.Horz.LastWholeCell + 1 && (FContraColCount == 0 || Range.Right < FColCount)) return result;
    if (Range.Top > M.Vert.LastWholeCell + 1 && (FContraRowCount == 0 || Range.Bottom < FRowCount)) return result;
    auto axis = [](const TGridAxisMetricsEh& a, Integer start, Integer end, bool includeLine, Integer& startPx,
                   Integer& endPx) -> bool {
        if (start > a.FullCount + 1) start = a.FullCount;
        // A range that begins among the scrolled-out cells is cut to the first shown one, and
        // dropped if it also ends there.
        if (start >= a.FixedCount && start < a.FirstScrollCell) {
            if (end < a.FirstScrollCell) return false;
            start = a.FirstScrollCell;
        }
        if (end > a.LastWholeCell) {
            if (end < a.CellCount) {
                // The end is pulled back to the partly shown cell, and one further if that cell
                // has no pixel start, which leaves the last whole cell.
                end = std::min(a.LastWholeCell + 1, a.CellCount - 1);
                if (end > a.LastWholeCell && CellStartPx(a, end) == 0) --end;
            } else if (end > a.FullCount - 1) {
                end = a.FullCount - 1;
            }
        }
        if (end < 0 || start > end) return false;
        startPx = CellStartPx(a, start);
        Integer endStart = CellStartPx(a, end);
        // An end cell without a pixel start of its own falls back to the extent of the start cell.
        endPx = endStart != 0 ? endStart + a.ExtentOf(end) : startPx + a.ExtentOf(start);
        if (end >= a.CellCount)
            endPx = std::min(endPx, a.ClientExtent);
        else if (end >= a.FixedCount)
            endPx = std::min(endPx, a.ScrollLimit);
        // With a scroll offset the first cell begins beneath the fixed cells; only the part beside
        // them counts.
        if (start >= a.FixedCount) startPx = std::max(startPx, a.FixedEnd);
        if (includeLine) endPx += a.LineWidth;
        return true;
    };
    Integer l, r, t, b;
    if (!axis(M.Horz, Range.Left, Range.Right, IncludeLine, l, r)) return result;
    if (!axis(M.Vert, Range.Top, Range.Bottom, IncludeLine, t, b)) return result;
    return MirroredInClient({l, t, r, b});
}

TRect TCustomGridEh::CalcCellRect(Integer ACol, Integer ARow) {
    return CellRangeToPixels({ACol, ARow, ACol, ARow}, false);
}

TRect TCustomGridEh::CellRangeRect(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom) {
    return CellRangeToPixels({ALeft, ATop, ARight, ABottom}, false);
}

// Finds the earliest first cell that still shows Cell whole by walking back from it while there is
// room. With a limit of 200, lines of 1, a fixed end of 21 and cells of 60, Cell 10 leaves 140,
// then 79 for cell 9, then 18, which is below 21, so the answer is 9. A cell too large to fit
// becomes the first one itself.
TGridCoord TCustomGridEh::CalcMaxTopLeft(const TGridCoord& Cell, const TGridMetricsEh& M) {
    auto axis = [](const TGridAxisMetricsEh& a, Integer cell) {
        Integer room = a.ScrollLimit + a.LineWidth;
        Integer result = cell;
        for (Integer i = cell; i >= a.FixedCount; --i) {
            Integer ext = a.ExtentOf(i);
            // Hidden cells take no room and are not chosen on the way back.
            if (ext <= 0) continue;
            room -= ext + a.LineWidth;
            if (room < a.FixedEnd) break;
            result = i;
        }
        return result;
    };
    return {axis(M.Horz, Cell.X), axis(M.Vert, Cell.Y)};
}

// Measures up to the end of the shown scrolling cells, so it never exceeds the start of the contra
// area and does not include it.
Integer TCustomGridEh::GetGridWidth() {
    TGridMetricsEh m;
    CalcDrawInfo(m);
    return m.Horz.ScrollEnd;
}

Integer TCustomGridEh::GridHeight() {
    TGridMetricsEh m;
    CalcDrawInfo(m);
    return m.Vert.ScrollEnd;
}

// Counts whole cells only, though the result is at least 1, since the first shown cell is counted
// even if it does not fit.
Integer TCustomGridEh::VisibleColCount() {
    TGridMetricsEh m;
    CalcDrawInfo(m);
    return m.Horz.LastWholeCell - m.Horz.FirstScrollCell + 1;
}

Integer TCustomGridEh::VisibleRowCount() {
    TGridMetricsEh m;
    CalcDrawInfo(m);
    return m.Vert.LastWholeCell - m.Vert.FirstScrollCell + 1;
}

// ---- Extents

Integer TCustomGridEh::GetColWidths(Integer Index) const {
    if (Index < 0) InvalidOp(SIndexOutOfRange);
    if (!FColWidths.empty() && Index < FullColCount() && Index < FColWidths[0]) return FColWidths[Index + 1];
    return FDefaultColWidth;
}

Integer TCustomGridEh::GetRowHeights(Integer Index) const {
    if (Index < 0) InvalidOp(SIndexOutOfRange);
    if (!FRowHeights.empty() && Index < FullRowCount() && Index < FRowHeights[0]) return FRowHeights[Index + 1];
    return FDefaultRowHeight;
}

// Without stored values every column is a tab stop.
bool TCustomGridEh::GetTabStops(Integer Index) const {
    if (Index < 0) InvalidOp(SIndexOutOfRange);
    if (!FTabStops.empty() && Index < FTabStops[0]) return FTabStops[Index + 1] != 0;
    return true;
}

// The array is created on the first change, with room for the contra columns as well, so a grid
// with uniform widths carries none.
void TCustomGridEh::SetColWidths(Integer Index, Integer Value) {
    if (FColWidths.empty()) SetExtentsCount(FColWidths, FullColCount(), FDefaultColWidth);
    if (Index < 0 || Index >= FullColCount()) InvalidOp(SIndexOutOfRange);
    if (FColWidths[Index + 1] != Value) {
        // Invalidation only marks the window for painting, so it may come before the new width is
        // stored.
        RepaintAll();
        FColWidths[Index + 1] = Value;
        ColWidthsChanged();
    }
}

void TCustomGridEh::SetRowHeights(Integer Index, Integer Value) {
    if (FRowHeights.empty()) SetExtentsCount(FRowHeights, FullRowCount(), FDefaultRowHeight);
    if (Index < 0 || Index >= FullRowCount()) InvalidOp(SIndexOutOfRange);
    if (FRowHeights[Index + 1] != Value) {
        RepaintAll();
        FRowHeights[Index + 1] = Value;
        RowHeightsChanged();
    }
}

void TCustomGridEh::SetTabStops(Integer Index, bool Value) {
    if (FTabStops.empty()) SetExtentsCount(FTabStops, FullColCount(), 1);
    if (Index < 0 || Index >= FullColCount()) InvalidOp(SIndexOutOfRange);
    FTabStops[Index + 1] = Value ? 1 : 0;
}

// Dropping the array makes every column follow the new default, including those that had a width
// of their own.
void TCustomGridEh::SetDefaultColWidth(Integer Value) {
    FColWidths.clear();
    FDefaultColWidth = Value;
    ColWidthsChanged();
    RepaintAll();
}

void TCustomGridEh::SetDefaultRowHeight(Integer Value) {
    FRowHeights.clear();
    FDefaultRowHeight = Value;
    RowHeightsChanged();
    RepaintAll();
}

// ---- Counts

bool TCustomGridEh::ChangeColOrRowCount(Integer Value, bool ARows) {
    const Integer count = ARows ? FRowCount : FColCount;
    if (Value == count) return false;
    if (Value < 1) Value = 1;
    Integer& fixed = ARows ? FFixedRows : FFixedCols;
    if (fixed >= Value) {
        fixed = Value - 1;
        ClampFrozenCounts();
    }
    // Without contra cells the arrays simply change at their end. Otherwise the change takes place
    // where the data cells end: going from 5 to 8 gives index 5 and amount +3, going from 8 to 5
    // gives index 5 and amount -3.
    if ((ARows ? FContraRowCount : FContraColCount) == 0)
        ResizeGrid(ARows ? FColCount : Value, ARows ? Value : FRowCount);
    else
        ChangeCountAt(std::min(count, Value), Value - count, ARows);
    return true;
}

void TCustomGridEh::SetColCount(Integer Value) {
    if (!ChangeColOrRowCount(Value, false)) return;
    // In row selection the anchor marks the right end of the selected row, so it follows the last
    // column.
    if (FOptions.Contains(goRowSelect)) {
        FAnchor.X = FColCount - 1;
        RepaintAll();
    }
}

void TCustomGridEh::WriteRowCount(Integer Value) { ChangeColOrRowCount(Value, true); }

// At least one column must remain scrollable. A change also resets the scroll position, the
// current cell and the selection through InitTopLeft.
void TCustomGridEh::SetFixedCols(Integer Value) {
    if (Value == FFixedCols) return;
    if (Value < 0) InvalidOp(SIndexOutOfRange);
    if (Value >= FColCount) InvalidOp(SFixedColTooBig);
    FFixedCols = Value;
    ClampFrozenCounts();
    InitTopLeft();
    RepaintAll();
}

void TCustomGridEh::SetFixedRows(Integer Value) {
    if (Value == FFixedRows) return;
    if (Value < 0) InvalidOp(SIndexOutOfRange);
    if (Value >= FRowCount) InvalidOp(SFixedRowTooBig);
    FFixedRows = Value;
    ClampFrozenCounts();
    InitTopLeft();
    RepaintAll();
}

void TCustomGridEh::SetFrozenColCount(Integer Value) {
    if (Value == FFrozenColCount) return;
    // Frozen columns are the last fixed ones; more of them than fixed columns has no cells.
    if (Value < 0 || Value > FFixedCols) InvalidOp(SIndexOutOfRange);
    FFrozenColCount = Value;
    RepaintAll();
}

// Has to run after every drop of a fixed count, as frozen cells are part of the fixed ones.
void TCustomGridEh::ClampFrozenCounts() {
    FFrozenColCount = std::min(FFrozenColCount, FFixedCols);
    FFrozenRowCount = std::min(FFrozenRowCount, FFixedRows);
}

void TCustomGridEh::SetContraColCount(Integer Value) {
    if (Value == FContraColCount) return;
    if (Value < 0) throw EInvalidGridOperationEh(u"FContraColCount can not be negative.");
    SetContraCounts(Value, FContraRowCount);
}

void TCustomGridEh::SetContraRowCount(Integer Value) {
    if (Value == FContraRowCount) return;
    if (Value < 0) throw EInvalidGridOperationEh(u"FContraRowCount can not be negative.");
    SetContraCounts(FContraColCount, Value);
}

// Copies of the arrays are taken before the counts change, because a size may be refused halfway
// through the three arrays. In that case the counts and all three arrays are put back together.
void TCustomGridEh::SetContraCounts(Integer ACols, Integer ARows) {
    Integer oldCols = FContraColCount, oldRows = FContraRowCount;
    TIntegerArray widths = FColWidths, tabs = FTabStops, heights = FRowHeights;
    FContraColCount = ACols;
    FContraRowCount = ARows;
    try {
        if (!FColWidths.empty()) SetExtentsCount(FColWidths, FullColCount(), FDefaultColWidth);
        if (!FTabStops.empty()) SetExtentsCount(FTabStops, FullColCount(), 1);
        if (!FRowHeights.empty()) SetExtentsCount(FRowHeights, FullRowCount(), FDefaultRowHeight);
    } catch (EInvalidGridOperationEh&) {
        // The caller learns that the counts were refused; the grid stays as it was.
        FContraColCount = oldCols;
        FContraRowCount = oldRows;
        FColWidths = std::move(widths);
        FTabStops = std::move(tabs);
        FRowHeights = std::move(heights);
        throw;
    }
    RepaintAll();
    SyncScrollRanges();
}

void TCustomGridEh::ResizeGrid(Integer NewColCount, Integer NewRowCount) {
    TGridMetricsEh old;
    bool haveOld = HandleAllocated();
    // The old layout has to be measured before the counts change; the core uses it to find out how
    // much of the window can stay.
    if (haveOld) CalcDrawInfo(old);
    Integer oldCols = FColCount, oldRows = FRowCount;
    try {
        ResizeGridCore(NewColCount, NewRowCount, haveOld ? &old : nullptr);
        GridSizeChanged(oldCols, oldRows);
    } catch (...) {
        try {
            // Goes back to the old counts without old metrics, which makes the core repaint
            // everything. A second failure is swallowed so that the caller gets the original
            // exception.
            ResizeGridCore(oldCols, oldRows, nullptr);
        } catch (...) {
        }
        RepaintAll();
        throw;
    }
}

// Applies both counts and then repairs whatever depends on them in order: fixed and frozen counts,
// arrays, first shown cell, current cell, anchor, and last the window. Later steps read the
// results of earlier ones, so the order matters.
void TCustomGridEh::ResizeGridCore(Integer NewColCount, Integer NewRowCount, const TGridMetricsEh* OldMetrics) {
    TGridCoord oldTopLeft = FTopLeft;
    // Check the sizes before anything changes, so a refused size leaves the arrays intact.
    if (Int64(NewColCount) + FContraColCount >= MaxGridExtentsCount ||
        Int64(NewRowCount) + FContraRowCount >= MaxGridExtentsCount)
        InvalidOp(SGridTooLarge);
    FColCount = NewColCount;
    FRowCount = NewRowCount;
    if (FFixedCols > NewColCount) FFixedCols = NewColCount - 1;
    if (FFixedRows > NewRowCount) FFixedRows = NewRowCount - 1;
    ClampFrozenCounts();
    if (!FColWidths.empty()) SetExtentsCount(FColWidths, FullColCount(), FDefaultColWidth);
    if (!FTabStops.empty()) SetExtentsCount(FTabStops, FullColCount(), 1);
    if (!FRowHeights.empty()) SetExtentsCount(FRowHeights, FullRowCount(), FDefaultRowHeight);
    if (FTopLeft.X >= FColCount) FTopLeft.X = std::max(FFixedCols, FColCount - 1);
    if (FTopLeft.Y >= FRowCount) FTopLeft.Y = std::max(FFixedRows, FRowCount - 1);
    // The first shown cell is never a fixed one, even if the grid has shrunk to its fixed part.
    FTopLeft.X = std::max(FTopLeft.X, FFixedCols);
    FTopLeft.Y = std::max(FTopLeft.Y, FFixedRows);
    TGridCoord cell{std::min(FCurrent.X, FColCount - 1), std::min(FCurrent.Y, FRowCount - 1)};
    if (!(cell == FCurrent)) {
        // Straight to the new cell: the selection hook may refuse, yet the old cell no longer exists.
        TCellRectEh oldSel = GetSelection();
        if (!FOptions.Contains(goAlwaysShowEditor)) HideEditor();
        FCurrent = cell;
        FAnchor = cell;
        if (FOptions.Contains(goRowSelect)) FAnchor.X = FColCount - 1;
        ScrollCellIntoView(FCurrent);
        RepaintSelectionChange(oldSel);
    }
    TGridCoord anchor{std::min(FAnchor.X, FColCount - 1), std::min(FAnchor.Y, FRowCount - 1)};
    if (!(anchor == FAnchor)) SetAnchorCell(anchor, false);
    if (!HandleAllocated()) return;
    // A partial repaint is possible only if the cells kept their places, so a moved first cell or
    // absent old metrics force a full one.
    if (VirtualView || !(oldTopLeft == FTopLeft) || !OldMetrics) {
        RepaintAll();
    } else {
        TGridMetricsEh now;
        CalcDrawInfo(now);
        TRect client = ClientRect();
        // Up to the nearer of the two ends the same whole cells are shown before and after, so
        // only the strips to the right and below are repainted.
        Integer x = std::min(OldMetrics->Horz.LastWholeEnd, now.Horz.LastWholeEnd);
        Integer y = std::min(OldMetrics->Vert.LastWholeEnd, now.Vert.LastWholeEnd);
        InvalidateClientRect({x, 0, client.Right, client.Bottom});
        InvalidateClientRect({0, y, client.Right, client.Bottom});
    }
    SyncScrollRanges();
}

// Inserts Amount cells at Index, or removes -Amount cells from there, on one axis. Checks come
// first, then the arrays, counts, anchor and first shown cell, then the pixels on screen, and last
// the move of the current cell, which needs the new counts.
void TCustomGridEh::ChangeCountAt(Integer Index, Integer Amount, bool IsRow) {
    if (Amount == 0) return;
    Integer oldCols = FColCount, oldRows = FRowCount;
    Integer count = IsRow ? FRowCount : FColCount;
    if (Index < 0 || Index > count) InvalidOp(SIndexOutOfRange);
    // The removed cells must all exist: with 10 rows, removing 4 from index 7 leaves 6, which is
    // less than 7, and is refused.
    if (count + Amount < Index) InvalidOp(STooManyDeleted);
    if (count + Amount < 1) InvalidOp(STooManyDeleted);
    TIntegerArray& ext = IsRow ? FRowHeights : FColWidths;
    Integer def = IsRow ? FDefaultRowHeight : FDefaultColWidth;
    // The distance is added up before the arrays change, while the sizes of the removed cells can
    // still be read. It is negative for a removal.
    Integer shift = 0;
    if (Amount > 0 || ext.empty()) {
        shift = Amount * def;
    } else {
        for (Integer i = Index; i < Index - Amount; ++i) shift -= IsRow ? GetRowHeights(i) : GetColWidths(i);
    }
    // Resize copies first: a refused size leaves the grid as it was.
    TIntegerArray newExt = ext, newTabs = FTabStops;
    if (!newExt.empty()) ResizeExtentsAt(newExt, Index, Amount, def);
    if (!IsRow && !newTabs.empty()) ResizeExtentsAt(newTabs, Index, Amount, 1);
    ext = std::move(newExt);
    if (!IsRow) FTabStops = std::move(newTabs);
    Integer& cur = IsRow ? FCurrent.Y : FCurrent.X;
    if (IsRow)
        FRowCount += Amount;
    else
        FColCount += Amount;
    Integer newCount = IsRow ? FRowCount : FColCount;
    Integer newCur = cur;
    // The current cell stays with its content: after removing 2 rows at 3, row 7 becomes 5, while
    // row 4, itself removed, becomes 3. Inserting 2 rows at 3 turns row 3 into 5.
    if (newCur >= Index) {
        if (Amount < 0 && newCur < Index - Amount)
            newCur = Index;
        else
            newCur += Amount;
    }
    newCur = std::min(newCur, newCount - 1);
    Integer& anchor = IsRow ? FAnchor.Y : FAnchor.X;
    anchor = std::min(anchor, newCount - 1);
    Integer& first = IsRow ? FTopLeft.Y : FTopLeft.X;
    Integer fixedCount = IsRow ? FFixedRows : FFixedCols;
    if (FFixedCols >= FColCount) FFixedCols = FColCount - 1;
    if (FFixedRows >= FRowCount) FFixedRows = FRowCount - 1;
    ClampFrozenCounts();
    // The upper bound is never below the lower one, as std::clamp requires.
    first = std::clamp(first, std::max(fixedCount, 0), std::max(fixedCount, newCount - 1));
    if (HandleAllocated()) {
        TGridMetricsEh m;
        CalcDrawInfo(m);
        const TGridAxisMetricsEh& a = IsRow ? m.Vert : m.Horz;
        // If the change happened among the cells scrolled out, the shown part begins at the fixed
        // edge.
        Integer startPx = Index < a.FixedCount || Index >= a.FirstScrollCell ? CellStartPx(a, Index) : a.FixedEnd;
        if (Index >= a.CellCount) startPx = a.ContraStart;
        TRect client = ClientRect();
        TRect band = IsRow ? TRect{0, startPx, client.Right, a.ScrollLimit} : TRect{startPx, 0, a.ScrollLimit, client.Bottom};
        if (!IsRectEmpty(&band)) {
            ScrollWindowEx(Handle(), IsRow ? 0 : shift, IsRow ? shift : 0, &band, &band, nullptr, nullptr, SW_INVALIDATE);
            ::UpdateWindow(Handle());
        }
        // Contra cells stay at the far edge and do not take part in the scroll, so the whole
        // window is repainted.
        if (FContraColCount > 0 || FContraRowCount > 0) RepaintAll();
    }
    // The hook runs after the counts are final but before the current cell moves.
    GridSizeChanged(oldCols, oldRows);
    if (newCur != cur) {
        TGridCoord target = FCurrent;
        (IsRow ? target.Y : target.X) = newCur;
        // The old index may no longer exist; keep it inside the new count before moving.
        cur = std::min(cur, newCount - 1);
        MoveCurrentCell(target.X, target.Y, true, true);
    }
    SyncScrollRanges();
}

// ---- Current cell and selection

TCellRectEh TCustomGridEh::GetSelection() const {
    return {std::min(FCurrent.X, FAnchor.X), std::min(FCurrent.Y, FAnchor.Y), std::max(FCurrent.X, FAnchor.X),
            std::max(FCurrent.Y, FAnchor.Y)};
}

bool TCustomGridEh::CellInCellRect(Integer ACol, Integer ARow, const TCellRectEh& R) {
    return ACol >= R.Left && ACol <= R.Right && ARow >= R.Top && ARow <= R.Bottom;
}

// Central way to change the current cell. An index outside the grid throws, whereas a cell refused
// by CanSelectCell is silently ignored, so callers cannot assume that the move took place.
void TCustomGridEh::MoveCurrentCell(Integer ACol, Integer ARow, bool Show, bool MoveAnchor) {
    if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount) InvalidOp(SIndexOutOfRange);
    if (!CanSelectCell(ACol, ARow)) return;
    TCellRectEh oldSel = GetSelection();
    TGridCoord oldCurrent = FCurrent;
    FCurrent = {ACol, ARow};
    if (!FOptions.Contains(goAlwaysShowEditor)) HideEditor();
    // Without range selection the anchor always follows, which keeps the selection to a single
    // cell or row.
    if (MoveAnchor || !FOptions.Contains(goRangeSelect)) {
        FAnchor = FCurrent;
        if (FOptions.Contains(goRowSelect)) FAnchor.X = FColCount - 1;
    }
    // The selected row runs from the first scrolling column to the anchor in the last one. This
    // comes after the anchor was copied from the current cell.
    if (FOptions.Contains(goRowSelect)) FCurrent.X = FTopLeft.X;
    // Scrolling comes before the repaint calls because these turn cells into pixels with the
    // current scroll position.
    if (Show) ScrollCellIntoView(FCurrent);
    RepaintSelectionChange(oldSel);
    // The current cell can move while the selected area stays the same, for instance when the two
    // corners swap, so both cells are repainted separately.
    InvalidateCell(oldCurrent.X, oldCurrent.Y);
    InvalidateCell(FCurrent.X, FCurrent.Y);
}

// Click is reported even if CanSelectCell refused the move.
void TCustomGridEh::FocusCellAndClick(Integer ACol, Integer ARow, bool MoveAnchor) {
    MoveCurrentCell(ACol, ARow, true, MoveAnchor);
    UpdateEditor();
    Click();
}

void TCustomGridEh::SetCol(Integer Value) {
    if (Value == FCurrent.X) return;
    FocusCellAndClick(Value, FCurrent.Y, true);
}

void TCustomGridEh::WriteRow(Integer Value) {
    if (Value == FCurrent.Y) return;
    FocusCellAndClick(FCurrent.X, Value, true);
}

void TCustomGridEh::SetAnchorCell(const TGridCoord& Cell, bool Show) {
    // Only a grid with range selection and no editing can move the anchor alone; otherwise the
    // current cell moves along with it.
    if (!(FOptions.Contains(goRangeSelect) && !FOptions.Contains(goEditing))) {
        MoveCurrentCell(Cell.X, Cell.Y, Show, true);
        return;
    }
    if (Cell.X < 0 || Cell.Y < 0 || Cell.X >= FColCount || Cell.Y >= FRowCount) InvalidOp(SIndexOutOfRange);
    TCellRectEh oldSel = GetSelection();
    FAnchor = Cell;
    if (FOptions.Contains(goRowSelect)) FAnchor.X = FColCount - 1;
    if (Show) ScrollCellIntoView(Cell);
    RepaintSelectionChange(oldSel);
}

// Sets the fields directly, without asking CanSelectCell and without repainting, so the caller has
// to invalidate.
void TCustomGridEh::InitTopLeft() {
    FTopLeft = {FFixedCols, FFixedRows};
    FCurrent = FTopLeft;
    FAnchor = FTopLeft;
    if (FOptions.Contains(goRowSelect)) FAnchor.X = FColCount - 1;
}

void TCustomGridEh::WriteLeftCol(Integer Value) { SetTopLeftCell(Value, FTopLeft.Y); }
void TCustomGridEh::WriteTopRow(Integer Value) { SetTopLeftCell(FTopLeft.X, Value); }

void TCustomGridEh::SetTopLeftCell(Integer ALeftCol, Integer ATopRow) {
    if (ALeftCol == FTopLeft.X && ATopRow == FTopLeft.Y) return;
    // Only a scrollable cell can be the first one shown.
    if (ALeftCol < FFixedCols || ALeftCol >= FColCount || ATopRow < FFixedRows || ATopRow >= FRowCount)
        InvalidOp(SIndexOutOfRange);
    // Pending painting is finished first because the scroll that follows moves the pixels on
    // screen; stale areas would travel with them.
    if (HandleAllocated()) ::UpdateWindow(Handle());
    TGridCoord old = FTopLeft;
    FTopLeft = {ALeftCol, ATopRow};
    AfterTopLeftChange(old);
}

// Moves the first shown cell as little as needed: a cell before the view becomes the first one, a
// cell behind it becomes the last whole one through CalcMaxTopLeft. A fixed cell needs no
// scrolling on its axis, though the other axis may still move.
void TCustomGridEh::ScrollCellIntoView(const TGridCoord& Cell) {
    if (!HandleAllocated()) return;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    bool inX = Cell.X >= m.Horz.FirstScrollCell && Cell.X <= m.Horz.LastWholeCell;
    bool inY = Cell.Y >= m.Vert.FirstScrollCell && Cell.Y <= m.Vert.LastWholeCell;
    if (inX && inY) return;
    TGridCoord maxTL = CalcMaxTopLeft(Cell, m);
    ::UpdateWindow(Handle());
    TGridCoord old = FTopLeft;
    if (Cell.X < m.Horz.FirstScrollCell && Cell.X >= FFixedCols)
        FTopLeft.X = Cell.X;
    else if (Cell.X > m.Horz.LastWholeCell && Cell.X < FColCount)
        FTopLeft.X = maxTL.X;
    if (Cell.Y < m.Vert.FirstScrollCell && Cell.Y >= FFixedRows)
        FTopLeft.Y = Cell.Y;
    else if (Cell.Y > m.Vert.LastWholeCell && Cell.Y < FRowCount)
        FTopLeft.Y = maxTL.Y;
    if (!(old == FTopLeft)) AfterTopLeftChange(old);
}

// Gives the distance the content has to travel. It is negative when the view moves on to later
// cells: from first cell 3 to 5 with cells of 60 and lines of 1 it is -122.
Integer TCustomGridEh::AxisDistance(bool Horz, Integer OldFirst, Integer NewFirst, const TGridMetricsEh& M) {
    const TGridAxisMetricsEh& a = Horz ? M.Horz : M.Vert;
    Integer d = 0;
    for (Integer i = std::min(OldFirst, NewFirst); i < std::max(OldFirst, NewFirst); ++i) d += a.ExtentOf(i) + a.LineWidth;
    return NewFirst > OldFirst ? -d : d;
}

// Expects FTopLeft to hold the new cell already. The thumbs are synchronized even without a
// window; the rest shifts the pixels, puts the in-place editor in its new spot and then tells the
// hook.
void TCustomGridEh::AfterTopLeftChange(const TGridCoord& OldTopLeft) {
    SyncScrollThumbs();
    if (!HandleAllocated()) return;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    Integer dx = AxisDistance(true, OldTopLeft.X, FTopLeft.X, m);
    Integer dy = AxisDistance(false, OldTopLeft.Y, FTopLeft.Y, m);
    if (OldTopLeft.X != FTopLeft.X && FColDataOffset != 0) {
        // The content was already shifted left by the offset, so that much less is left to travel:
        // one column of 61 with an offset of 20 gives -61 + 20 = -41. The layout is computed again
        // since it depended on the offset.
        dx += FColDataOffset;
        FColDataOffset = 0;
        CalcDrawInfo(m);
    }
    // If the shift is larger than the scrolling area, no pixel on screen can be reused.
    if (std::abs(dx) > m.Horz.ScrollEnd - m.Horz.FixedEnd || std::abs(dy) > m.Vert.ScrollEnd - m.Vert.FixedEnd)
        RepaintAll();
    else
        ScrollWindowContent(dx, dy);
    UpdateInplaceEditLoc();
    TopLeftChanged();
}

// Moves the pixels of the scrolling areas and lets Windows mark the uncovered parts for painting.
// Each area serves as its own clip rectangle, so the moved pixels never overwrite the fixed or
// contra cells.
void TCustomGridEh::ScrollWindowContent(Integer DX, Integer DY) {
    if (!HandleAllocated() || (DX == 0 && DY == 0)) return;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    UINT flags = SW_INVALIDATE | (FDefaultDrawing ? 0 : SW_ERASE);
    HWND h = Handle();
    auto scroll = [&](TRect r, Integer x, Integer y) {
        if (IsRectEmpty(&r)) return;
        ScrollWindowEx(h, x, y, &r, &r, nullptr, nullptr, flags);
    };
    const auto &H = m.Horz, &V = m.Vert;
    if (DX != 0 && DY != 0) {
        // A diagonal move needs five areas, since the parts beside the body follow one axis only:
        // fixed rows and contra rows move sideways, fixed columns and contra columns move up or
        // down, and the body does both.
        scroll({H.FixedEnd, 0, H.ScrollLimit, V.FixedEnd}, DX, 0);
        scroll({0, V.FixedEnd, H.FixedEnd, V.ScrollLimit}, 0, DY);
        scroll({H.FixedEnd, V.FixedEnd, H.ScrollLimit, V.ScrollLimit}, DX, DY);
        scroll({H.FixedEnd, V.ScrollLimit, H.ScrollLimit, V.ClientExtent}, DX, 0);
        scroll({H.ScrollLimit, V.FixedEnd, H.ClientExtent, V.ScrollLimit}, 0, DY);
    } else if (DY != 0) {
        scroll({0, V.FixedEnd, H.ClientExtent, V.ScrollLimit}, 0, DY);
    } else {
        TRect band{H.FixedEnd, 0, H.ScrollLimit, V.ClientExtent};
        if (IsRightToLeft()) {
            // In a right-to-left grid the band lies mirrored in the client area and the content
            // travels the other way.
            band = {H.ClientExtent - H.ScrollLimit, 0, H.ClientExtent - H.FixedEnd, V.ClientExtent};
            DX = -DX;
        }
        scroll(band, DX, 0);
    }
    if (FOptions.Contains(goRowSelect)) RepaintSelectionChange(GetSelection());
}

// ---- Scroll bars

void TCustomGridEh::UpdateSmoothMetrics() {
    if (!IsSmoothHorzScroll()) return;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    FGridDataWidth = 0;
    for (Integer i = FFixedCols; i < FColCount; ++i) FGridDataWidth += GetColWidths(i) + FGridLineWidth;
    FDataPageWidth = std::max(0, m.Horz.ScrollLimit - m.Horz.FixedEnd);
}

// SyncScrollRanges and SyncScrollThumbs live in GridsEhInput.cpp with the scroll codes.

// ---- Structure

void TCustomGridEh::MoveCol(Integer FromIndex, Integer ToIndex) {
    if (FromIndex == ToIndex) return;
    if (FromIndex < 0 || ToIndex < 0 || FromIndex >= FColCount || ToIndex >= FColCount) InvalidOp(SIndexOutOfRange);
    MoveExtentEntry(FColWidths, FromIndex, ToIndex);
    MoveExtentEntry(FTabStops, FromIndex, ToIndex);
    // Moving 1 to 4 turns index 1 into 4 and indexes 2 to 4 into 1 to 3; moving 4 to 1 turns 1 to
    // 3 into 2 to 4. Indexes outside the span stay.
    auto follow = [&](Integer& i) {
        if (i == FromIndex)
            i = ToIndex;
        else if (FromIndex < ToIndex && i > FromIndex && i <= ToIndex)
            --i;
        else if (FromIndex > ToIndex && i >= ToIndex && i < FromIndex)
            ++i;
    };
    follow(FCurrent.X);
    follow(FAnchor.X);
    // A negative value means that there is no column to follow.
    if (FInplaceCol >= 0) follow(FInplaceCol);
    if (HandleAllocated()) {
        // Row 0 only serves to find the horizontal span; the repaint covers the full height.
        TRect r = CellRangeToPixels({std::min(FromIndex, ToIndex), 0, std::max(FromIndex, ToIndex), 0}, true);
        InvalidateClientRect({r.Left, 0, r.Right, ClientHeight()});
    }
    DoColumnMoved(FromIndex, ToIndex);
    // Without stored widths all columns are equally wide, so the move changes no geometry.
    if (!FColWidths.empty()) ColWidthsChanged();
    UpdateEditor();
}

// The row counterpart of MoveCol; there are no tab stops to carry along.
void TCustomGridEh::MoveRow(Integer FromIndex, Integer ToIndex) {
    if (FromIndex == ToIndex) return;
    if (FromIndex < 0 || ToIndex < 0 || FromIndex >= FRowCount || ToIndex >= FRowCount) InvalidOp(SIndexOutOfRange);
    MoveExtentEntry(FRowHeights, FromIndex, ToIndex);
    auto follow = [&](Integer& i) {
        if (i == FromIndex)
            i = ToIndex;
        else if (FromIndex < ToIndex && i > FromIndex && i <= ToIndex)
            --i;
        else if (FromIndex > ToIndex && i >= ToIndex && i < FromIndex)
            ++i;
    };
    follow(FCurrent.Y);
    follow(FAnchor.Y);
    if (FInplaceRow >= 0) follow(FInplaceRow);
    if (HandleAllocated()) {
        TRect r = CellRangeToPixels({0, std::min(FromIndex, ToIndex), 0, std::max(FromIndex, ToIndex)}, true);
        InvalidateClientRect({0, r.Top, ClientWidth(), r.Bottom});
    }
    DoRowMoved(FromIndex, ToIndex);
    if (!FRowHeights.empty()) RowHeightsChanged();
    UpdateEditor();
}

// The column is moved to the end first, so lowering the count cuts off exactly this one and the
// widths of the others are kept. The only remaining column cannot be deleted.
void TCustomGridEh::DeleteColumn(Integer ACol) {
    if (ACol < 0 || ACol >= FColCount) InvalidOp(SIndexOutOfRange);
    if (FColCount == 1) InvalidOp(STooManyDeleted);
    MoveCol(ACol, FColCount - 1);
    SetColCount(FColCount - 1);
}

void TCustomGridEh::DeleteRow(Integer ARow) {
    if (ARow < 0 || ARow >= FRowCount) InvalidOp(SIndexOutOfRange);
    if (FRowCount == 1) InvalidOp(STooManyDeleted);
    // Keeps painting locked through the intermediate states, also if one of the steps throws.
    TPaintLockGuard lock(this);
    // The current row steps up before the move; otherwise it would follow the deleted row to the
    // end of the grid.
    if (ARow == FCurrent.Y && ARow > 0) WriteRow(ARow - 1);
    MoveRow(ARow, FRowCount - 1);
    WriteRowCount(FRowCount - 1);
}

// ---- Options and appearance

void TCustomGridEh::SetOptions(TGridOptions Value) {
    // Row selection rules out the permanent editor. Dropping that option before the comparison
    // keeps a request that differs only in it from counting as a change.
    if (Value.Contains(goRowSelect)) Value.Exclude(goAlwaysShowEditor);
    if (Value == FOptions) return;
    FOptions = Value;
    if (!FEditorMode && FOptions.Contains(goAlwaysShowEditor))
        ShowEditor();
    else if (!FOptions.Contains(goAlwaysShowEditor) && FEditorMode && !FOptions.Contains(goEditing))
        HideEditor();
    if (FOptions.Contains(goRowSelect)) {
        // Moving to the same cell rebuilds the selection so that it spans the whole row, without
        // scrolling.
        MoveCurrentCell(FCurrent.X, FCurrent.Y, false, true);
        UpdateSmoothMetrics();
    }
    SyncScrollRanges();
    RepaintAll();
}

void TCustomGridEh::WriteFixedColor(TColor Value) {
    if (Value == FFixedColor) return;
    FFixedColor = Value;
    RepaintAll();
}

void TCustomGridEh::WriteBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomGridEh::SetScrollBars(TScrollStyle Value) {
    if (Value == FScrollBars) return;
    FScrollBars = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomGridEh::WriteFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    UpdateFixedLineColor();
    FlatChanged();
    RepaintAll();
}

void TCustomGridEh::SetCtl3D(bool Value) {
    // An explicit setting cuts the link to the parent, even if the value itself stays the same.
    FParentCtl3D = false;
    if (Value == FCtl3D) return;
    FCtl3D = Value;
    RepaintAll();
}

void TCustomGridEh::SetParentCtl3D(bool Value) {
    if (Value == FParentCtl3D) return;
    if (!Value) {
        FParentCtl3D = false;
        return;
    }
    SetCtl3D(true);
    // Has to come after SetCtl3D, which clears this flag.
    FParentCtl3D = true;
}

void TCustomGridEh::UpdateFixedLineColor() { FFixedLineColor = FFlat ? clGray : clBlack; }

// ---- Repainting

void TCustomGridEh::InvalidateClientRect(const TRect& R) {
    if (!HandleAllocated() || IsRectEmpty(&R)) return;
    InvalidateRect(Handle(), &R, FALSE);
}

void TCustomGridEh::RepaintCellRange(const TCellRectEh& Range) {
    if (!HandleAllocated()) return;
    InvalidateClientRect(CellRangeToPixels(Range, true));
}

void TCustomGridEh::InvalidateCell(Integer ACol, Integer ARow) { RepaintCellRange({ACol, ARow, ACol, ARow}); }

void TCustomGridEh::InvalidateCol(Integer ACol) {
    if (!HandleAllocated()) return;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    InvalidateClientRect(CellRangeToPixels(m, {ACol, 0, ACol, m.Vert.LastWholeCell}, true));
    // Contra rows lie apart from the scrolling ones at the far edge, so they need a range of their
    // own.
    if (FContraRowCount > 0) InvalidateClientRect(CellRangeToPixels(m, {ACol, FRowCount, ACol, FullRowCount() - 1}, true));
}

void TCustomGridEh::InvalidateRow(Integer ARow) {
    if (!HandleAllocated()) return;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    InvalidateClientRect(CellRangeToPixels(m, {0, ARow, m.Horz.LastWholeCell, ARow}, true));
    if (FContraColCount > 0) InvalidateClientRect(CellRangeToPixels(m, {FColCount, ARow, FullColCount() - 1, ARow}, true));
}

void TCustomGridEh::RepaintAll() {
    if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
}

// Repaints only what differs between the old and the new selection. It needs the old selection
// from before the change and the final scroll position, since both are turned into pixels with the
// present layout.
void TCustomGridEh::RepaintSelectionChange(const TCellRectEh& OldSelection) {
    if (!HandleAllocated()) return;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    TRect a = CellRangeToPixels(m, OldSelection, true);
    TRect b = CellRangeToPixels(m, GetSelection(), true);
    TRect overlap;
    // Without a common part both areas are repainted whole; this also covers a selection that was
    // or is out of view.
    if (!IntersectRect(&overlap, &a, &b)) {
        InvalidateClientRect(a);
        InvalidateClientRect(b);
        return;
    }
    TRect u;
    UnionRect(&u, &a, &b);
    // The strips around the overlap cover exactly the cells whose selection state changed.
    InvalidateClientRect({u.Left, u.Top, overlap.Left, u.Bottom});
    // For a selection growing from columns 2-4 to 2-6 in the same rows, only the strip on the
    // right is not empty, so columns 2-4 are not painted again.
    InvalidateClientRect({overlap.Left, u.Top, overlap.Right, overlap.Top});
    InvalidateClientRect({overlap.Right, u.Top, u.Right, u.Bottom});
    InvalidateClientRect({overlap.Left, overlap.Bottom, overlap.Right, u.Bottom});
}

// Focus on a child window, such as an editor inside the grid, counts as focus of the grid. If
// there is a form, the grid must also be its active control.
bool TCustomGridEh::HasFocusWithin() {
    if (!HandleAllocated()) return false;
    if (TCustomForm* form = GetParentForm()) return form->ActiveControl() == this && GetFocus() != nullptr &&
                                                     (GetFocus() == Handle() || IsChild(Handle(), GetFocus()));
    HWND f = GetFocus();
    return f && (f == Handle() || IsChild(Handle(), f));
}

// ---- Base behaviour of the hooks

bool TCustomGridEh::AcceptsMouseMessage(const TMessage& Message) {
    TPoint p = MessagePoint(Message);
    return FGridState == gsNormal && p.X >= 0 && p.Y >= 0;
}

std::unique_ptr<TGridLineColorsEh> TCustomGridEh::CreateGridLineColors() {
    return std::make_unique<TGridLineColorsEh>(this);
}

// A step is a twentieth of the visible data width, so 400 pixels give 20; the minimum of 1 keeps a
// narrow or unmeasured view scrolling.
Integer TCustomGridEh::GetHorzScrollStep() { return std::max(1, FDataPageWidth / 20); }
bool TCustomGridEh::IsSmoothHorzScroll() { return FOptions.Contains(goRowSelect); }
bool TCustomGridEh::CanSelectCell(Integer, Integer) { return true; }

// An assigned handler replaces the default action instead of adding to it.
void TCustomGridEh::CellMouseClick(const TGridCoord& Cell, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (FOnCellMouseClick)
        FOnCellMouseClick(this, Cell, Button, Shift, X, Y);
    else
        DefaultCellMouseClick(Cell, Button, Shift, X, Y);
}

void TCustomGridEh::DefaultCellMouseClick(const TGridCoord&, TMouseButton, TShiftState, Integer, Integer) {}
bool TCustomGridEh::EditorAcceptsKey(Char) { return true; }
bool TCustomGridEh::EditorCanModify() { return FCanEditModify; }
bool TCustomGridEh::GridAcceptsKey(Word, TShiftState) { return true; }
// The move hooks get both indexes by reference, so an override can redirect a move as well as
// refuse it.
bool TCustomGridEh::AllowColumnMoveStart(Integer&, Integer&, TPoint) { return true; }
bool TCustomGridEh::AllowRowMoveStart(Integer&, Integer&, TPoint) { return true; }
bool TCustomGridEh::AllowColumnMoveTo(Integer&, Integer&, TPoint) { return true; }
bool TCustomGridEh::AllowRowMoveTo(Integer&, Integer&, TPoint) { return true; }
bool TCustomGridEh::AllowColumnMoveEnd(Integer&, Integer&, TPoint) { return true; }
bool TCustomGridEh::AllowRowMoveEnd(Integer&, Integer&, TPoint) { return true; }
Integer TCustomGridEh::GetCellEditLimit() { return 0; }
String TCustomGridEh::GetCellEditMask(Integer, Integer) { return String(); }
String TCustomGridEh::GetCellEditText(Integer, Integer) { return String(); }
void TCustomGridEh::SetCellEditText(Integer, Integer, const String&) {}
void TCustomGridEh::DoColumnMoved(Integer, Integer) {}
void TCustomGridEh::DoRowMoved(Integer, Integer) {}

// The data width is refreshed before the scroll ranges are synchronized, and the editor comes
// last, when the new layout is in place.
void TCustomGridEh::ColWidthsChanged() {
    UpdateSmoothMetrics();
    SyncScrollRanges();
    UpdateEditor();
}

void TCustomGridEh::RowHeightsChanged() {
    SyncScrollRanges();
    UpdateEditor();
}

void TCustomGridEh::GridSizeChanged(Integer, Integer) { UpdateSmoothMetrics(); }

// ---- Streaming of the widths and heights

void TCustomGridEh::DefineProperties(TFiler* Filer) {
    inherited::DefineProperties(Filer);
    if (!FSaveCellExtents) return;
    auto* ancestor = dynamic_cast<TCustomGridEh*>(Filer->Ancestor());
    // Sizes are written only if they differ from the ancestor's, or, without an ancestor, if any
    // were set individually.
    auto hasData = [&](const TIntegerArray& mine, const TIntegerArray* theirs) {
        if (!theirs) return !mine.empty();
        return !SameExtents(mine, *theirs);
    };
    // Sizes are stored as a list; a stream written for more columns or rows than the grid has
    // keeps the ones that fit.
    auto defineExtents = [&](const Char* name, const Integer& count, auto get, auto set, bool stored) {
        Filer->DefineProperty(
            name,
            [this, &count, set](TReader* Reader) {
                Reader->ReadListBegin();
                for (Integer i = 0; !Reader->EndOfList(); ++i) {
                    Integer size = Reader->ReadInteger();
                    // Surplus entries are read all the same and then dropped, which keeps the
                    // stream in step up to the end of the list.
                    if (i < count) (this->*set)(i, size);
                }
                Reader->ReadListEnd();
            },
            [this, &count, get](TWriter* Writer) {
                Writer->WriteListBegin();
                // Writes one size for each data cell, defaults included; contra cells lie beyond
                // the count and are not stored.
                for (Integer i = 0; i < count; ++i) Writer->WriteInteger((this->*get)(i));
                Writer->WriteListEnd();
            },
            stored);
    };
    defineExtents(u"ColWidths", FColCount, &TCustomGridEh::GetColWidths, &TCustomGridEh::SetColWidths,
                  hasData(FColWidths, ancestor ? &ancestor->FColWidths : nullptr));
    defineExtents(u"RowHeights", FRowCount, &TCustomGridEh::GetRowHeights, &TCustomGridEh::SetRowHeights,
                  hasData(FRowHeights, ancestor ? &ancestor->FRowHeights : nullptr));
}
