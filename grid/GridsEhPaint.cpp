// The base grid's paint pass: grid lines area by area, then the cells through DrawCell, the
// focus frame, the uncovered background and finally the contra areas at the far edges.

#include "grid/GridsEh.h"

#include "platform/win/DrawControls.h"
#include "platform/win/GdiShapes.h"
#include "platform/win/SysColors.h"

#include <algorithm>

namespace {

// Keeps the canvas's clip region for the life of a drawing step and puts it back after,
// so a narrowed clip never leaks into the next area.
class TClipGuard {
public:
    // GetClipRgn copies into a region that must already exist, so an empty one is created first to
    // receive the clip.
    explicit TClipGuard(HDC dc) : dc_(dc), saved_(CreateRectRgn(0, 0, 0, 0)) {
        // Only a result of 1 means the context had a clip region. With none, or on an error,
        // clipped_ stays false and the destructor lifts the clip instead of selecting the empty
        // saved_, which would block all drawing.
        clipped_ = GetClipRgn(dc_, saved_) == 1;
    }
    ~TClipGuard() {
        // SelectClipRgn works on a copy, so saved_ can be deleted right after. Nested guards
        // unwind inside out, each giving back the clip its enclosing step had set.
        SelectClipRgn(dc_, clipped_ ? saved_ : nullptr);
        DeleteObject(saved_);
    }
    // A copied guard would delete the same region twice.
    TClipGuard(const TClipGuard&) = delete;
    TClipGuard& operator=(const TClipGuard&) = delete;

private:
    HDC dc_;
    HRGN saved_;
    bool clipped_ = false;
};

}  // namespace

void TCustomGridEh::Paint() { HandlePaint(); }

// The pass places everything left to right; a right-to-left grid shows it mirrored in its
// client area, the pixel column x at ClientWidth - 1 - x, so that lines, fills and cells
// (whose rectangles end before their right edge) land on the same mirrored pixels.
TRect TCustomGridEh::MirroredInClient(const TRect& R) {
    if (!IsRightToLeft()) return R;
    // Left and right swap roles: the new left edge comes from the old right one. In a client 200
    // wide, 10..30 becomes 170..190, so pixel columns 10 to 29 land on 189 to 170. A second call
    // would turn the rectangle back, so each one must be mirrored exactly once.
    return {ClientWidth() - R.Right, R.Top, ClientWidth() - R.Left, R.Bottom};
}

// IntersectClipRect can only narrow the clip, so successive calls cut further and never widen it.
// The paint steps here hold a TClipGuard around the call, whose end gives the next area its room
// back. R is in left-to-right coordinates.
void TCustomGridEh::ClipToArea(HDC DC, const TRect& R) {
    const TRect c = MirroredInClient(R);
    IntersectClipRect(DC, c.Left, c.Top, c.Right, c.Bottom);
}

void TCustomGridEh::MirrorPoints(TPointArray& Points) {
    if (!IsRightToLeft()) return;
    // Points name pixels, not edges, hence the extra 1 that MirroredInClient does without: at a
    // width of 200, x = 0 becomes 199.
    for (auto& p : Points) p.X = ClientWidth() - 1 - p.X;
}

// Sends many separate two-point lines in one GDI call. PointCount counts points, so 2 * n of them
// make n strokes; Points must hold that many, and Strokes at least n entries of 2. Mirroring
// happens in a copy, because DrawAreaLines refills the caller's list for the next area in
// left-to-right coordinates.
void TCustomGridEh::CanvasPolyPolyline(const TPointArray& Points, const TDWORDArray& Strokes, Integer PointCount) {
    if (PointCount < 2) return;
    TPointArray pts(Points.begin(), Points.begin() + PointCount);
    MirrorPoints(pts);
    // Let the canvas select its pen into the context before the batch goes out.
    Canvas()->Polyline({});
    PolyPolyline(Canvas()->Handle(), pts.data(), Strokes.data(), static_cast<DWORD>(PointCount / 2));
}

void TCustomGridEh::CanvasPolyline(const TPointArray& Points, Integer Count) {
    // Here a Count beyond the list is cut to its size, unlike in the batch version.
    TPointArray pts(Points.begin(), Points.begin() + std::min<std::size_t>(Count, Points.size()));
    MirrorPoints(pts);
    Canvas()->Polyline(pts);
}

// Draws one line as a single two-point stroke, through the same mirroring as the batches. GDI
// leaves out the end point, so with a one-pixel pen a line from x = 0 to x = 50 covers 0 to 49 and
// a neighbour starting at 50 joins without overlap. The pen keeps this width and colour
// afterwards.
void TCustomGridEh::DrawSeparator(TDrawLinesInfoEh& Info, TPoint From, TPoint To, TColor AColor) {
    (void)Info;
    Canvas()->Pen()->SetWidth(FGridLineWidth);
    Canvas()->Pen()->SetColor(AColor);
    TPointArray pts{From, To};
    TDWORDArray strokes{2};
    CanvasPolyPolyline(pts, strokes, 2);
}

// Collects the strokes of one axis in Info's lists, then sends them as a batch. A line that is
// switched off is still drawn, in OffColor, because the cells leave the gap between them
// unpainted. FirstCol and FirstRow are the cells at R's left and top edges; Info.LastCol and
// Info.LastRow end the walk.
void TCustomGridEh::DrawAreaLines(const TGridMetricsEh& M, TDrawLinesInfoEh& Info, const TRect& R, Integer FirstCol,
                                  Integer FirstRow, bool HorzLinesOn, bool VertLinesOn, TColor OffColor,
                                  TColor OnColor) {
    // An area without columns or rows can arrive with its far edge at or before its near one,
    // since some callers pass FixedEnd - 1.
    if (IsRectEmpty(&R)) return;
    // One axis's lines: vertical lines walk the columns, horizontal ones the rows.
    auto axisLines = [&](bool vertical) {
        const TGridAxisMetricsEh& a = vertical ? M.Horz : M.Vert;
        if (a.LineWidth == 0) return;
        bool on = vertical ? VertLinesOn : HorzLinesOn;
        Canvas()->Pen()->SetWidth(FGridLineWidth);
        Canvas()->Pen()->SetColor(on ? OnColor : OffColor);
        Integer rectStart = vertical ? R.Left : R.Top, rectEnd = vertical ? R.Right : R.Bottom;
        Integer crossStart = vertical ? R.Top : R.Left, crossEnd = vertical ? R.Bottom : R.Right;
        Integer last = vertical ? Info.LastCol : Info.LastRow;
        Integer cell = vertical ? FirstCol : FirstRow;
        // The line sits just behind its cell, centred in the gap. With columns 20 and 30 wide, a
        // line width of 1 and an area starting at 0, the first line is at 20 and the second at 20
        // + 30 + 1 = 51.
        Integer pos = rectStart + a.ExtentOf(cell) + a.LineWidth / 2;
        Integer n = 0;
        // The MaxStroke test keeps the writes inside PointsList, which holds two points per
        // stroke.
        while (pos <= rectEnd + a.LineWidth && cell <= last && n < Info.MaxStroke) {
            Info.PointsList[2 * n] = vertical ? TPoint{pos, crossStart} : TPoint{crossStart, pos};
            Info.PointsList[2 * n + 1] = vertical ? TPoint{pos, crossEnd} : TPoint{crossEnd, pos};
            ++n;
            // Cells whose extent and line together take no room are passed over, so that they
            // neither add a second stroke at the same place nor move pos backwards.
            do ++cell;
            while (cell <= last && a.ExtentOf(cell) + a.LineWidth <= 0);
            if (cell > last) break;
            pos += a.ExtentOf(cell) + a.LineWidth;
        }
        if (n > 0) CanvasPolyPolyline(Info.PointsList, Info.StrokeList, 2 * n);
    };
    // The axis drawn last wins at the crossings. With horizontal lines on they go last and run
    // unbroken; with them off, their background-coloured strokes go first, so they can't cut gaps
    // into the vertical lines.
    if (HorzLinesOn) {
        axisLines(true);
        axisLines(false);
    } else {
        axisLines(false);
        axisLines(true);
    }
}

// Walks the cells from (FirstCol, FirstRow) at (StartX, StartY) in left-to-right coordinates, and
// mirrors each rectangle only when it is shown. BaseState and AColor describe the area; focus and
// selection are added per cell. ContraPass raises the index limits to the full counts, which
// include the contra cells, and keeps focus and selection out.
void TCustomGridEh::DrawAreaCells(const TGridMetricsEh& M, Integer FirstCol, Integer FirstRow, Integer StartX,
                                  Integer StartY, Integer StopX, Integer StopY, TGridDrawState BaseState,
                                  TColor AColor, bool ContraPass) {
    HDC dc = Canvas()->Handle();
    bool focused = !ContraPass && HasFocusWithin();
    TCellRectEh sel = GetSelection();
    Integer rowLimit = ContraPass ? FullRowCount() : FRowCount;
    Integer colLimit = ContraPass ? FullColCount() : FColCount;
    Integer y = StartY;
    // The stop is compared with a cell's start only: a cell that begins before it is drawn at full
    // size, and the clip region has to trim what sticks out.
    for (Integer row = FirstRow; y < StopY && row < rowLimit; ++row) {
        Integer h = GetRowHeights(row);
        Integer x = StartX;
        for (Integer col = FirstCol; x < StopX && col < colLimit; ++col) {
            Integer w = GetColWidths(col);
            const TRect shown = MirroredInClient({x, y, x + w, y + h});
            // RectVisible tests against the current clip, so cells outside the part being
            // repainted cost no DrawCell call.
            if (w > 0 && RectVisible(dc, &shown)) {
                TGridDrawState state = BaseState;
                bool isCurrent = col == FCurrent.X && row == FCurrent.Y;
                // Contra cells are never current or selected, even when their index matches.
                bool contraCell = col >= FColCount || row >= FRowCount;
                if (!ContraPass && !contraCell) {
                    if (focused && isCurrent) state.Include(gdFocused);
                    if (CellInCellRect(col, row, sel)) state.Include(gdSelected);
                }
                // Only an editor that actually shows over the cell draws it; a cell the
                // editor stays away from (a check box, a selected block) draws itself.
                bool editorCovers = state.Contains(gdFocused) && FOptions.Contains(goEditing) && FEditorMode &&
                                    !Designing() && FInplaceEdit && FInplaceEdit->Visible();
                if (!editorCovers) {
                    if (FDefaultDrawing || Designing()) {
                        // The font is set anew for each cell, because a selected cell before this
                        // one has switched the canvas font to the highlight text colour.
                        Canvas()->SetFont(Font());
                        // The focused cell of a selected block keeps its normal background, so it
                        // stands out, unless goDrawFocusSelected or goRowSelect asks for the
                        // highlight there too.
                        bool sel2 = state.Contains(gdSelected) &&
                                    (!state.Contains(gdFocused) || FOptions.Contains(goDrawFocusSelected) ||
                                     FOptions.Contains(goRowSelect));
                        if (sel2) {
                            Canvas()->Brush()->SetColor(clHighlight);
                            Canvas()->Font()->SetColor(clHighlightText);
                        } else {
                            Canvas()->Brush()->SetColor(AColor);
                        }
                        Canvas()->FillRect(shown);
                    }
                    // DrawCell gets the rectangle as it appears on screen, already mirrored, and
                    // must not mirror it again. It runs even when default drawing is off; then no
                    // background has been filled for it.
                    DrawCell(col, row, shown, state);
                    if (FDefaultDrawing && state.Contains(gdFixed) && FCtl3D &&
                        (FOptions.Contains(goFixedHorzLine) || FOptions.Contains(goFixedVertLine))) {
                        // When only one kind of fixed line is on, the frame grows over the gap of
                        // the other kind: with vertical lines off and a line width of 1, a cell
                        // 0..20 gets a frame of 0..21. With both on it keeps the cell's size.
                        TRect edge = shown;
                        if (!FOptions.Contains(goFixedVertLine))
                            edge.Right += M.Horz.LineWidth;
                        else if (!FOptions.Contains(goFixedHorzLine))
                            edge.Bottom += M.Vert.LineWidth;
                        DrawCellEdge(Canvas(), edge, true, true, false, false);
                    }
                    // The focus frame comes after DrawCell so that the contents don't cover it.
                    // Under goRowSelect it is left to HandlePaint, which frames the whole
                    // selection once. DrawFocusRect inverts pixels, so a second frame in the same
                    // place would erase the first.
                    if (FDefaultDrawing && !Designing() && state.Contains(gdFocused) &&
                        !(FOptions.Contains(goEditing) && FOptions.Contains(goAlwaysShowEditor)) &&
                        !FOptions.Contains(goRowSelect))
                        Canvas()->DrawFocusRect(shown);
                }
            }
            // The step skips the gap that DrawAreaLines has painted: a 20 pixel column at 0 with a
            // line width of 1 has its line at 20 and its neighbour at 21.
            x += w + M.Horz.LineWidth;
        }
        y += h + M.Vert.LineWidth;
    }
}

// Draws a cell's raised or sunken frame. ARect is in screen coordinates, already mirrored, so a
// right-to-left grid swaps the sides instead of moving the rectangle. The top and bottom are drawn
// whatever LeftTop and RightBottom say; the two flags affect the vertical sides only.
void TCustomGridEh::DrawCellEdge(TCanvas* ACanvas, TRect ARect, bool LeftTop, bool RightBottom, bool Sunken,
                                 bool Pressed) {
    UINT edge = Sunken || Pressed ? BDR_SUNKENINNER : BDR_RAISEDINNER;
    UINT ltSides = BF_LEFT | BF_TOP, rbSides = BF_RIGHT | BF_BOTTOM;
    if (IsRightToLeft()) {
        ltSides = BF_TOP | BF_RIGHT;
        rbSides = BF_LEFT | BF_BOTTOM;
    }
    HDC dc = ACanvas->Handle();
    // The canvas's brush and pen must be in the context for the flat lines below.
    ACanvas->Polyline({});
    if (!FFlat) {
        if (LeftTop && RightBottom) {
            DrawEdge(dc, &ARect, edge, BF_RECT);
        } else {
            TRect r = ARect;
            DrawEdge(dc, &r, edge, RightBottom ? ltSides : BF_TOP);
            r = ARect;
            DrawEdge(dc, &r, edge, LeftTop ? rbSides : BF_BOTTOM);
        }
        return;
    }
    // A flat cell has an edge at its top and leading side only. The others are painted over in the
    // brush colour, so the brush must already hold the cell's background when this is called.
    ACanvas->Pen()->SetColor(ACanvas->Brush()->Color());
    // The sides without an edge take the cell's colour: the bottom and the right, or, in a
    // right-to-left cell, its mirror, the left.
    TPointArray plain = LeftTop ? TPointArray{{ARect.Left, ARect.Bottom - 1}, {ARect.Right - 1, ARect.Bottom - 1},
                                              {ARect.Right - 1, ARect.Top - 1}}
                                : TPointArray{{ARect.Left, ARect.Bottom - 1}, {ARect.Right, ARect.Bottom - 1}};
    // The mirroring is within the cell, not the client, since ARect has been mirrored already: in
    // a cell 10..30, x = 10 and x = 29 change places. That is why the line goes straight to the
    // canvas and not through CanvasPolyline.
    if (IsRightToLeft())
        for (auto& p : plain) p.X = ARect.Left + ARect.Right - 1 - p.X;
    ACanvas->Polyline(plain);
    TRect r = ARect;
    DrawEdge(dc, &r, edge, RightBottom ? ltSides : BF_TOP);
}

// Paints in a fixed order: lines, cells, selection frame, background, contra areas. Each axis is
// split into fixed, frozen and scrolling parts at FrozenStart and FixedEnd, and each combination
// is drawn with its own first cell, colours and line options. Nothing is painted while
// PaintLocked() holds.
void TCustomGridEh::HandlePaint() {
    if (PaintLocked()) return;
    TGridMetricsEh m;
    CalcDrawInfo(m);
    const auto &H = m.Horz, &V = m.Vert;
    HDC dc = Canvas()->Handle();
    TGridLineColorsEh* lc = FGridLineColors.get();
    TColor color = Color();
    bool fixedH = FOptions.Contains(goFixedHorzLine), fixedV = FOptions.Contains(goFixedVertLine);
    bool dataH = FOptions.Contains(goHorzLine), dataV = FOptions.Contains(goVertLine);
    // Frozen rows and columns are the last ones of the fixed block: with 3 fixed rows of which 1
    // is frozen, frozenFirstRow is 2. Without frozen rows it equals FFixedRows.
    Integer frozenRows = FFrozenRowCount, frozenFirstCol = FFixedCols - FFrozenColCount;
    Integer frozenFirstRow = FFixedRows - frozenRows;
    bool contra = FContraColCount > 0 || FContraRowCount > 0;
    auto clipTo = [&](const TRect& r) { ClipToArea(dc, r); };
    {
        TClipGuard mainClip(dc);
        // Cells are drawn at full size, so the last column or row could run into the contra areas.
        // The clip stops them at the contra start.
        if (contra) clipTo({0, 0, H.ContraStart, V.ContraStart});

        if (H.LineWidth > 0 || V.LineWidth > 0) {
            TDrawLinesInfoEh info;
            // One buffer serves both axes, so the longer one sets its size: the fixed cells plus
            // the scrolled ones, with 3 to spare. With 1 fixed column, FTopLeft.X = 5 and a last
            // whole column of 12, the horizontal count is 12 + 1 - 5 = 8, giving 11 strokes.
            info.MaxStroke = std::max(H.LastWholeCell + FFixedCols - FTopLeft.X, V.LastWholeCell + FFixedRows - FTopLeft.Y) + 3;
            info.PointsList.resize(2 * info.MaxStroke);
            info.StrokeList.assign(info.MaxStroke, 2);
            info.LastCol = H.LastWholeCell;
            info.LastRow = V.LastWholeCell;
            DrawAreaLines(m, info, {0, 0, H.FixedEnd, V.FrozenStart}, 0, 0, fixedH, fixedV, FFixedColor, lc->GetCellColor(0, 0));
            DrawAreaLines(m, info, {0, V.FrozenStart, H.FrozenStart, V.FixedEnd}, 0, frozenFirstRow, fixedH, fixedV,
                          FFixedColor, lc->GetCellColor(0, frozenFirstRow));
            // The frozen area ends one pixel early on both axes. That last pixel belongs to the
            // separators drawn next, which mark the border to the scrolling cells in their own
            // colour.
            DrawAreaLines(m, info, {H.FrozenStart, V.FrozenStart, H.FixedEnd - 1, V.FixedEnd - 1}, frozenFirstCol,
                          frozenFirstRow, dataH, dataV, color, lc->GetCellColor(frozenFirstCol, frozenFirstRow));
            if (frozenRows > 0)
                DrawSeparator(info, {H.FrozenStart, V.FixedEnd - 1}, {H.FixedEnd, V.FixedEnd - 1},
                              lc->GetDownBorderCellColor(FFixedCols - 1, FFixedRows - 1));
            if (FFrozenColCount > 0)
                DrawSeparator(info, {H.FixedEnd - 1, V.FrozenStart}, {H.FixedEnd - 1, V.FixedEnd},
                              lc->GetRightBorderCellColor(FFixedCols - 1, FFixedRows - 1));
            {
                TClipGuard g(dc);
                // With a column offset, the areas still start at H.ScrollStart while the clip
                // starts at H.FixedEnd, so a partly scrolled column can't paint over the fixed
                // ones.
                if (FColDataOffset != 0) clipTo({H.FixedEnd, 0, H.ScrollEnd, V.FixedEnd});
                DrawAreaLines(m, info, {H.ScrollStart, 0, H.ScrollEnd, V.FrozenStart}, FTopLeft.X, 0, fixedH, fixedV,
                              FFixedColor, lc->GetCellColor(FTopLeft.X, 0));
                DrawAreaLines(m, info, {H.ScrollStart, V.FrozenStart, H.ScrollEnd, V.FixedEnd}, FTopLeft.X, frozenFirstRow,
                              dataH, dataV, color, lc->GetCellColor(FTopLeft.X, frozenFirstRow));
                if (frozenRows > 0)
                    DrawSeparator(info, {H.FixedEnd, V.FixedEnd - 1}, {H.ScrollEnd, V.FixedEnd - 1},
                                  lc->GetDownBorderCellColor(FTopLeft.X, FFixedRows - 1));
            }
            DrawAreaLines(m, info, {0, V.FixedEnd, H.FrozenStart, V.ScrollEnd}, 0, FTopLeft.Y, fixedH, fixedV, FFixedColor,
                          lc->GetCellColor(0, FTopLeft.Y));
            DrawAreaLines(m, info, {H.FrozenStart, V.FixedEnd, H.FixedEnd - 1, V.ScrollEnd}, frozenFirstCol, FTopLeft.Y,
                          dataH, dataV, color, lc->GetCellColor(frozenFirstCol, FTopLeft.Y));
            if (FFrozenColCount > 0)
                DrawSeparator(info, {H.FixedEnd - 1, V.FixedEnd}, {H.FixedEnd - 1, V.ScrollEnd},
                              lc->GetRightBorderCellColor(FFixedCols - 1, FTopLeft.Y));
            {
                TClipGuard g(dc);
                if (FColDataOffset != 0) clipTo({H.FixedEnd, V.FixedEnd, H.ScrollEnd, V.ScrollEnd});
                DrawAreaLines(m, info, {H.ScrollStart, V.FixedEnd, H.ScrollEnd, V.ScrollEnd}, FTopLeft.X, FTopLeft.Y, dataH,
                              dataV, color, lc->GetCellColor(FTopLeft.X, FTopLeft.Y));
            }
        }

        // The cells follow the lines because a fixed cell's frame may reach into the gap beside
        // it; lines drawn later would wipe out that part.
        DrawAreaCells(m, 0, 0, 0, 0, H.FixedEnd, V.FrozenStart, {gdFixed}, FFixedColor, false);
        DrawAreaCells(m, 0, frozenFirstRow, 0, V.FrozenStart, H.FrozenStart, V.FixedEnd, {gdFixed}, FFixedColor, false);
        DrawAreaCells(m, frozenFirstCol, frozenFirstRow, H.FrozenStart, V.FrozenStart, H.FixedEnd, V.FixedEnd, {}, color,
                      false);
        {
            TClipGuard g(dc);
            if (FColDataOffset != 0) clipTo({H.FixedEnd, 0, H.ScrollEnd, V.FrozenStart});
            DrawAreaCells(m, FTopLeft.X, 0, H.ScrollStart, 0, H.ScrollEnd, V.FrozenStart, {gdFixed}, FFixedColor, false);
            DrawAreaCells(m, FTopLeft.X, frozenFirstRow, H.ScrollStart, V.FrozenStart, H.ScrollEnd, V.FixedEnd, {}, color,
                          false);
        }
        DrawAreaCells(m, 0, FTopLeft.Y, 0, V.FixedEnd, H.FrozenStart, V.ScrollEnd, {gdFixed}, FFixedColor, false);
        DrawAreaCells(m, frozenFirstCol, FTopLeft.Y, H.FrozenStart, V.FixedEnd, H.FixedEnd, V.ScrollEnd, {}, color, false);
        {
            TClipGuard g(dc);
            if (FColDataOffset != 0) clipTo({H.FixedEnd, V.FixedEnd, H.ScrollEnd, V.ScrollEnd});
            DrawAreaCells(m, FTopLeft.X, FTopLeft.Y, H.ScrollStart, V.FixedEnd, H.ScrollEnd, V.ScrollEnd, {}, color, false);
        }

        // One frame surrounds the whole selection here, replacing the frames that DrawAreaCells
        // leaves out under goRowSelect.
        if (FOptions.Contains(goRowSelect) && FDefaultDrawing && HasFocusWithin() && !Designing()) {
            TRect r = CellRangeToPixels(m, GetSelection(), false);
            Canvas()->DrawFocusRect(r);
        }

        Canvas()->Brush()->SetColor(color);
        // The two strips don't overlap: the right one stops at V.ScrollEnd, and the bottom one
        // takes the full width below it, corner included.
        if (H.ScrollEnd < H.ScrollLimit) Canvas()->FillRect(MirroredInClient({H.ScrollEnd, 0, H.ScrollLimit, V.ScrollEnd}));
        if (V.ScrollEnd < V.ScrollLimit)
            Canvas()->FillRect(MirroredInClient({0, V.ScrollEnd, H.ScrollLimit, V.ScrollLimit}));
    }
    // This runs after mainClip has been released, because the contra areas lie outside that clip.
    if (contra) DrawContraAreas(m);
}

// Repeats the line and cell steps for the contra areas, whose cells are numbered on from FColCount
// and FRowCount. ContraStart itself is the separator's pixel, so their content begins one pixel
// further on. The clips keep the contra columns, contra rows and their shared corner apart.
void TCustomGridEh::DrawContraAreas(const TGridMetricsEh& M) {
    const auto &H = M.Horz, &V = M.Vert;
    HDC dc = Canvas()->Handle();
    TGridLineColorsEh* lc = FGridLineColors.get();
    TColor color = Color();
    bool fixedH = FOptions.Contains(goFixedHorzLine), fixedV = FOptions.Contains(goFixedVertLine);
    bool dataH = FOptions.Contains(goHorzLine), dataV = FOptions.Contains(goVertLine);
    Integer frozenFirstCol = FFixedCols - FFrozenColCount, frozenFirstRow = FFixedRows - FFrozenRowCount;
    auto clipTo = [&](const TRect& r) { ClipToArea(dc, r); };
    if (H.LineWidth > 0 || V.LineWidth > 0) {
        TDrawLinesInfoEh info;
        // The contra counts take part in the maximum, as a contra area may hold more lines than
        // the scrolled part.
        info.MaxStroke = std::max({H.LastWholeCell + FFixedCols - FTopLeft.X, V.LastWholeCell + FFixedRows - FTopLeft.Y,
                                   FContraColCount, FContraRowCount}) + 3;
        info.PointsList.resize(2 * info.MaxStroke);
        info.StrokeList.assign(info.MaxStroke, 2);
        // The walk has to run to the last contra cell; the LastWholeCell limit of the main pass
        // would end it before the first one.
        info.LastCol = FullColCount() - 1;
        info.LastRow = FullRowCount() - 1;
        if (FContraRowCount > 0) {
            Integer top = V.ContraStart + 1, bottom = V.ClientExtent;
            {
                TClipGuard g(dc);
                if (FContraColCount > 0) clipTo({0, 0, H.ContraStart, V.ClientExtent});
                DrawAreaLines(M, info, {0, top, H.FrozenStart, bottom}, 0, FRowCount, fixedH, fixedV, FFixedColor,
                              lc->GetCellColor(0, FRowCount));
                DrawAreaLines(M, info, {H.FrozenStart, top, H.FixedEnd - 1, bottom}, frozenFirstCol, FRowCount, fixedH,
                              fixedV, FFixedColor, lc->GetCellColor(frozenFirstCol, FRowCount));
                if (FFrozenColCount > 0)
                    DrawSeparator(info, {H.FixedEnd - 1, top}, {H.FixedEnd - 1, bottom},
                                  lc->GetRightBorderCellColor(FFixedCols - 1, FRowCount));
                DrawSeparator(info, {0, V.ContraStart}, {H.FixedEnd, V.ContraStart},
                              lc->GetTopBorderCellColor(frozenFirstCol, FRowCount));
                // This clip is intersected with the one set under g, so the contra columns stay
                // protected here too. g2 is released first and brings that outer clip back.
                TClipGuard g2(dc);
                if (FColDataOffset != 0) clipTo({H.FixedEnd, 0, H.ScrollEnd, V.ClientExtent});
                DrawAreaLines(M, info, {H.ScrollStart, top, H.ScrollEnd, bottom}, FTopLeft.X, FRowCount, dataH, dataV,
                              color, lc->GetCellColor(FTopLeft.X, FRowCount));
                DrawSeparator(info, {H.ScrollStart, V.ContraStart}, {H.ScrollEnd, V.ContraStart},
                              lc->GetTopBorderCellColor(FTopLeft.X, FRowCount));
            }
        }
        if (FContraColCount > 0) {
            Integer left = H.ContraStart + 1, right = H.ClientExtent;
            TClipGuard g(dc);
            if (FContraRowCount > 0) clipTo({0, 0, H.ClientExtent, V.ContraStart});
            DrawAreaLines(M, info, {left, 0, right, V.FrozenStart}, FColCount, 0, fixedH, fixedV, FFixedColor,
                          lc->GetCellColor(FColCount, 0));
            DrawAreaLines(M, info, {left, V.FrozenStart, right, V.FixedEnd - 1}, FColCount, frozenFirstRow, fixedH, fixedV,
                          FFixedColor, lc->GetCellColor(FColCount, frozenFirstRow));
            if (FFrozenRowCount > 0)
                DrawSeparator(info, {left, V.FixedEnd - 1}, {right, V.FixedEnd - 1},
                              lc->GetLeftBorderCellColor(FColCount, FFixedRows - 1));
            DrawSeparator(info, {H.ContraStart, 0}, {H.ContraStart, V.FixedEnd},
                          lc->GetLeftBorderCellColor(FColCount, frozenFirstRow));
            DrawAreaLines(M, info, {left, V.FixedEnd, right, V.ScrollEnd}, FColCount, FTopLeft.Y, dataH, dataV, color,
                          lc->GetCellColor(FColCount, FTopLeft.Y));
            DrawSeparator(info, {H.ContraStart, V.FixedEnd}, {H.ContraStart, V.ScrollEnd},
                          lc->GetLeftBorderCellColor(FColCount, FTopLeft.Y));
        }
        // The corner is drawn once both clips above are released, since each of them excludes it.
        if (FContraColCount > 0 && FContraRowCount > 0) {
            DrawAreaLines(M, info, {H.ContraStart + 1, V.ContraStart + 1, H.ClientExtent, V.ClientExtent}, FColCount,
                          FRowCount, dataH, dataV, color, lc->GetCellColor(FColCount, FRowCount));
            DrawSeparator(info, {H.ContraStart, V.ContraStart}, {H.ContraStart, V.ClientExtent},
                          lc->GetLeftBorderCellColor(FColCount, FRowCount));
            DrawSeparator(info, {H.ContraStart, V.ContraStart}, {H.ClientExtent, V.ContraStart},
                          lc->GetTopBorderCellColor(FColCount, FRowCount));
        }
    }
    if (FContraRowCount > 0) {
        Integer top = V.ContraStart + 1;
        TClipGuard g(dc);
        if (FContraColCount > 0) clipTo({0, 0, H.ScrollEnd, V.ClientExtent});
        DrawAreaCells(M, 0, FRowCount, 0, top, H.FrozenStart, V.ClientExtent, {gdFixed}, FFixedColor, true);
        DrawAreaCells(M, frozenFirstCol, FRowCount, H.FrozenStart, top, H.FixedEnd, V.ClientExtent, {}, color, true);
        TClipGuard g2(dc);
        if (FColDataOffset != 0) clipTo({H.FixedEnd, 0, H.ScrollLimit, V.ClientExtent});
        DrawAreaCells(M, FTopLeft.X, FRowCount, H.ScrollStart, top, H.ScrollEnd, V.ClientExtent, {}, color, true);
    }
    if (FContraColCount > 0) {
        Integer left = H.ContraStart + 1;
        {
            TClipGuard g(dc);
            if (FContraRowCount > 0) clipTo({0, 0, H.ClientExtent, V.ScrollEnd});
            DrawAreaCells(M, FColCount, 0, left, 0, H.ClientExtent, V.FrozenStart, {gdFixed}, FFixedColor, true);
            DrawAreaCells(M, FColCount, frozenFirstRow, left, V.FrozenStart, H.ClientExtent, V.FixedEnd, {}, color, true);
            DrawAreaCells(M, FColCount, FTopLeft.Y, left, V.FixedEnd, H.ClientExtent, V.ScrollEnd, {}, color, true);
        }
        if (FContraRowCount > 0)
            DrawAreaCells(M, FColCount, FRowCount, left, V.ContraStart + 1, H.ClientExtent, V.ClientExtent, {}, color, true);
    }
    // HandlePaint's background strips are clipped off at the contra start, so the room below the
    // last row in the contra columns, and beside the last column in the contra rows, is filled
    // here.
    Canvas()->Brush()->SetColor(color);
    if (FContraColCount > 0 && V.ScrollEnd < V.ScrollLimit)
        Canvas()->FillRect(MirroredInClient({H.ContraStart, V.ScrollEnd, H.ClientExtent, V.ScrollLimit}));
    if (FContraRowCount > 0 && H.ScrollEnd < H.ScrollLimit)
        Canvas()->FillRect(MirroredInClient({H.ScrollEnd, V.ContraStart, H.ContraStart, V.ClientExtent}));
}
