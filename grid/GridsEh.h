#pragma once
// The base grid: an owner-drawn, scrolling grid of cells that knows nothing of datasets. It
// keeps the column and row counts, per-column widths and tab stops, per-row heights, the
// fixed, frozen and contra (anchored at the far edge) cells, the current cell and the
// selection anchor, and maps pixels to cells and back. The data grid and the lookup grids
// derive from it and supply DrawCell and the editing hooks.
//
// Cell classes along each axis (columns shown, rows alike):
//   fixed       0 .. FixedCols-1 (the last FrozenColCount of them are frozen: they never
//               scroll, but are painted like data and may hold the current cell);
//   scrollable  FixedCols .. ColCount-1, LeftCol the first shown;
//   contra      ColCount .. FullColCount-1, laid out from the client's far edge inwards.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Filer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Mask.h"

#include <functional>
#include <memory>
#include <vector>

struct TGridCoord {
    Integer X = 0;
    Integer Y = 0;
    bool operator==(const TGridCoord&) const = default;
};

// Cell indices, bounds inclusive.
struct TCellRectEh {
    Integer Left = 0;
    Integer Top = 0;
    Integer Right = 0;
    Integer Bottom = 0;
    bool operator==(const TCellRectEh&) const = default;
};

enum TGridOption {
    goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
    goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect,
    goAlwaysShowEditor, goThumbTracking
};
using TGridOptions = TSet<TGridOption, 16>;

enum TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateItem, 8>;

// Which scroll bars the grid's window has: TScrollStyle of the standard controls.

// An extents array: empty means every entry has the default; otherwise element 0 holds the
// count N and elements 1..N the values of index 0..N-1.
using TIntegerArray = std::vector<Integer>;
using TPointArray = std::vector<TPoint>;
using TDWORDArray = std::vector<DWORD>;

class TCustomGridEh;
using TMovedEvent = std::function<void(TObject* Sender, Integer FromIndex, Integer ToIndex)>;
using TGridEhCellMouseEvent = std::function<void(TCustomGridEh* Grid, TGridCoord Cell, TMouseButton Button,
                                                 TShiftState Shift, Integer X, Integer Y)>;

QV_DECLARE_EXCEPTION(EInvalidGridOperationEh, Exception);

// The largest count an extents array may hold.
constexpr Integer MaxGridExtentsCount = 134217726;

// Inserts (amount > 0) or removes (amount < 0) entries after index: every entry after the
// index becomes the default. Raises EInvalidGridOperationEh for a bad index or count.
void ResizeExtentsAt(TIntegerArray& Extents, Integer Index, Integer Amount, Integer Default);
void SetExtentsCount(TIntegerArray& Extents, Integer Count, Integer Default);
// Moves the entry at position FromIndex to ToIndex, shifting those between by one.
void MoveExtentEntry(TIntegerArray& Extents, Integer FromIndex, Integer ToIndex);
bool SameExtents(const TIntegerArray& A, const TIntegerArray& B);

// The geometry of one axis, in client pixels.
struct TGridAxisMetricsEh {
    Integer LineWidth = 0;
    Integer FixedEnd = 0;       // end of the fixed cells, lines included
    Integer ScrollEnd = 0;      // end of the last scrollable cell drawn (at most ScrollLimit)
    Integer ScrollLimit = 0;    // where scrollable cells must stop (= ContraStart)
    Integer LastWholeCell = 0;  // last scrollable cell shown wholly
    Integer LastWholeEnd = 0;
    Integer FixedCount = 0;
    Integer FirstScrollCell = 0;
    Integer CellCount = 0;
    std::function<Integer(Integer)> ExtentOf;
    Integer FrozenStart = 0;
    Integer FrozenCount = 0;
    Integer ContraCount = 0;
    Integer ContraStart = 0;
    Integer ClientExtent = 0;
    Integer FullEnd = 0;
    Integer FullCount = 0;
    Integer ScrollOffset = 0;
    Integer ScrollStart = 0;
};

struct TGridMetricsEh {
    TGridAxisMetricsEh Horz;
    TGridAxisMetricsEh Vert;
};

// Answers the colour of each grid line. A colour left at clDefault takes the computed
// default at the moment it is asked for.
class TGridLineColorsEh : public TPersistent {
    QV_CLASS(TGridLineColorsEh, TPersistent)
    explicit TGridLineColorsEh(TCustomGridEh* AGrid = nullptr) : grid_(AGrid) {}

    TCustomGridEh* Grid() const { return grid_; }
    void Assign(TPersistent* Source) override;

    virtual TColor GetDarkColor();
    virtual TColor GetBrightColor();
    virtual TColor GetCellColor(Integer ACol, Integer ARow);
    virtual TColor GetLeftBorderCellColor(Integer ACol, Integer ARow);
    virtual TColor GetTopBorderCellColor(Integer ACol, Integer ARow);
    virtual TColor GetRightBorderCellColor(Integer ACol, Integer ARow);
    virtual TColor GetDownBorderCellColor(Integer ACol, Integer ARow);
    virtual TColor GetFixedVertColor() { return Own(FixedVertColor_, GetDarkColor()); }
    virtual TColor GetFixedHorzColor() { return Own(FixedHorzColor_, GetDarkColor()); }
    virtual TColor GetVertAreaFrozenVertColor() { return Own(VertAreaFrozenVertColor_, GetBrightColor()); }
    virtual TColor GetVertAreaFrozenHorzColor() { return Own(VertAreaFrozenHorzColor_, GetBrightColor()); }
    virtual TColor GetHorzAreaFrozenVertColor() { return Own(HorzAreaFrozenVertColor_, GetBrightColor()); }
    virtual TColor GetHorzAreaFrozenHorzColor() { return Own(HorzAreaFrozenHorzColor_, GetBrightColor()); }
    virtual TColor GetVertAreaFrozenBorderColor() { return Own(VertAreaFrozenBorderColor_, GetDarkColor()); }
    virtual TColor GetHorzAreaFrozenBorderColor() { return Own(HorzAreaFrozenBorderColor_, GetDarkColor()); }
    virtual TColor GetDataVertColor() { return Own(DataVertColor_, GetBrightColor()); }
    virtual TColor GetDataHorzColor() { return Own(DataHorzColor_, GetBrightColor()); }
    virtual TColor GetVertAreaContraVertColor() { return Own(VertAreaContraVertColor_, GetBrightColor()); }
    virtual TColor GetVertAreaContraHorzColor() { return Own(VertAreaContraHorzColor_, GetBrightColor()); }
    virtual TColor GetHorzAreaContraVertColor() { return Own(HorzAreaContraVertColor_, GetBrightColor()); }
    virtual TColor GetHorzAreaContraHorzColor() { return Own(HorzAreaContraHorzColor_, GetBrightColor()); }
    virtual TColor GetVertAreaContraBorderColor() { return Own(VertAreaContraBorderColor_, GetDarkColor()); }
    virtual TColor GetHorzAreaContraBorderColor() { return Own(HorzAreaContraBorderColor_, GetDarkColor()); }

#define QV_GRID_LINE_COLOR(Name)                       \
    TColor Name() const { return Name##_; }            \
    void Set##Name(TColor Value) { Name##_ = Value; }
    QV_GRID_LINE_COLOR(BrightColor)
    QV_GRID_LINE_COLOR(DarkColor)
    QV_GRID_LINE_COLOR(DataHorzColor)
    QV_GRID_LINE_COLOR(DataVertColor)
    QV_GRID_LINE_COLOR(FixedHorzColor)
    QV_GRID_LINE_COLOR(FixedVertColor)
    QV_GRID_LINE_COLOR(HorzAreaContraBorderColor)
    QV_GRID_LINE_COLOR(HorzAreaContraHorzColor)
    QV_GRID_LINE_COLOR(HorzAreaContraVertColor)
    QV_GRID_LINE_COLOR(HorzAreaFrozenBorderColor)
    QV_GRID_LINE_COLOR(HorzAreaFrozenHorzColor)
    QV_GRID_LINE_COLOR(HorzAreaFrozenVertColor)
    QV_GRID_LINE_COLOR(VertAreaContraBorderColor)
    QV_GRID_LINE_COLOR(VertAreaContraHorzColor)
    QV_GRID_LINE_COLOR(VertAreaContraVertColor)
    QV_GRID_LINE_COLOR(VertAreaFrozenBorderColor)
    QV_GRID_LINE_COLOR(VertAreaFrozenHorzColor)
    QV_GRID_LINE_COLOR(VertAreaFrozenVertColor)
#undef QV_GRID_LINE_COLOR

private:
    static TColor Own(TColor Value, TColor Fallback) { return Value == clDefault ? Fallback : Value; }
    TCustomGridEh* grid_;
    TColor BrightColor_ = clDefault, DarkColor_ = clDefault, DataHorzColor_ = clDefault,
           DataVertColor_ = clDefault, FixedHorzColor_ = clDefault, FixedVertColor_ = clDefault,
           HorzAreaContraBorderColor_ = clDefault, HorzAreaContraHorzColor_ = clDefault,
           HorzAreaContraVertColor_ = clDefault, HorzAreaFrozenBorderColor_ = clDefault,
           HorzAreaFrozenHorzColor_ = clDefault, HorzAreaFrozenVertColor_ = clDefault,
           VertAreaContraBorderColor_ = clDefault, VertAreaContraHorzColor_ = clDefault,
           VertAreaContraVertColor_ = clDefault, VertAreaFrozenBorderColor_ = clDefault,
           VertAreaFrozenHorzColor_ = clDefault, VertAreaFrozenVertColor_ = clDefault;
};

// What one paint pass hands to every line-drawing step.
struct TDrawLinesInfoEh {
    TPointArray PointsList;
    TDWORDArray StrokeList;
    Integer MaxStroke = 0;
    Integer LastCol = 0;
    Integer LastRow = 0;
    TColor VertColor = clBlack;
    TColor HorzColor = clBlack;
};

class TCustomGridEh;

// The borderless editor the grid lays over the current cell while EditorMode is on. It keys
// most navigation back to the grid, and is shown and hidden only by the grid's placing, never
// by its own visibility.
class TInplaceEdit : public TCustomMaskEdit {
    QV_CLASS(TInplaceEdit, TCustomMaskEdit)
    explicit TInplaceEdit(TComponent* AOwner);

    TCustomGridEh* Grid() const { return FGrid; }
    void SetGrid(TCustomGridEh* Value) { FGrid = Value; }
    // Empties the selection and puts the caret at the end.
    void Deselect();
    void Hide();
    void Invalidate() override;
    // Placed over the rectangle and redrawn.
    void Move(const TRect& Loc);
    // Placed over the rectangle, redrawn only when it was hidden.
    void UpdateLoc(const TRect& Loc);
    // The window covers exactly the rectangle (grid client coordinates).
    bool PosEqual(const TRect& Rect);
    void SetFocus() override;
    // The window is shown (the control's Visible property is not used).
    bool Visible();
    // -1 makes the text unchangeable (the grid's EditorCanModify answers false).
    Integer EditorMaxLength() const { return MaxLength(); }

protected:
    virtual void AdjustTextRect();
    virtual void LoadCellContents();
    void CreateParams(TCreateParams& Params) override;
    bool EditCanModify() override;
    void Dispatch(TMessage& Message) override;
    // The focus going to the grid itself does not leave the cell's text: the grid checks it
    // against the mask when it posts it.
    void CMExit(TMessage& Message) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
    void DblClick() override;

private:
    friend class TCustomGridEh;
    void PlaceEditor(const TRect& Loc, bool Redraw);
    bool CaretAtEdge(bool RightEdge);

    TCustomGridEh* FGrid = nullptr;
    Integer FClickTime = 0;
};

class TCustomGridEh : public TCustomControl {
    QV_CLASS(TCustomGridEh, TCustomControl)
    explicit TCustomGridEh(TComponent* AOwner);
    ~TCustomGridEh() override;

    // ---- Geometry
    void CalcDrawInfo(TGridMetricsEh& Metrics);
    // Both members -1 when either axis finds no cell under the client point.
    TGridCoord MouseCoord(Integer X, Integer Y);
    // Pixel rectangles without the trailing grid line; empty for cells not shown.
    TRect CalcCellRect(Integer ACol, Integer ARow);
    TRect CellRangeRect(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom);
    TRect CellRangeToPixels(const TCellRectEh& Range, bool IncludeLine);
    TRect CellRangeToPixels(const TGridMetricsEh& Metrics, const TCellRectEh& Range, bool IncludeLine);
    // The first column (row) that shows the given one as far as possible at the far edge.
    TGridCoord CalcMaxTopLeft(const TGridCoord& Cell, const TGridMetricsEh& Metrics);
    Integer GetGridWidth();
    Integer GridHeight();
    Integer VisibleColCount();
    Integer VisibleRowCount();

    // ---- Counts and extents
    Integer ColCount() const { return FColCount; }
    void SetColCount(Integer Value);
    Integer RowCount() const { return FRowCount; }
    void WriteRowCount(Integer Value);
    Integer FixedCols() const { return FFixedCols; }
    void SetFixedCols(Integer Value);
    Integer FixedRows() const { return FFixedRows; }
    void SetFixedRows(Integer Value);
    Integer ContraColCount() const { return FContraColCount; }
    void SetContraColCount(Integer Value);
    Integer ContraRowCount() const { return FContraRowCount; }
    void SetContraRowCount(Integer Value);
    Integer FrozenColCount() const { return FFrozenColCount; }
    void SetFrozenColCount(Integer Value);
    Integer FrozenRowCount() const { return FFrozenRowCount; }
    Integer FullColCount() const { return FColCount + FContraColCount; }
    Integer FullRowCount() const { return FRowCount + FContraRowCount; }
    Integer DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(Integer Value);
    Integer DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(Integer Value);
    Integer GetColWidths(Integer Index) const;
    Integer GetRowHeights(Integer Index) const;
    bool GetTabStops(Integer Index) const;
    void SetColWidths(Integer Index, Integer Value);
    void SetRowHeights(Integer Index, Integer Value);
    void SetTabStops(Integer Index, bool Value);
    const TIntegerArray& ColWidthsArray() const { return FColWidths; }
    const TIntegerArray& RowHeightsArray() const { return FRowHeights; }
    Integer GridLineWidth() const { return FGridLineWidth; }

    // ---- Current cell, selection, scrolling position
    Integer Col() const { return FCurrent.X; }
    void SetCol(Integer Value);
    Integer Row() const { return FCurrent.Y; }
    void WriteRow(Integer Value);
    TGridCoord Current() const { return FCurrent; }
    TGridCoord Anchor() const { return FAnchor; }
    Integer LeftCol() const { return FTopLeft.X; }
    void WriteLeftCol(Integer Value);
    Integer TopRow() const { return FTopLeft.Y; }
    void WriteTopRow(Integer Value);
    TGridCoord TopLeft() const { return FTopLeft; }
    TCellRectEh GetSelection() const;
    static bool CellInCellRect(Integer ACol, Integer ARow, const TCellRectEh& Rect);
    void MoveCurrentCell(Integer ACol, Integer ARow, bool Show, bool MoveAnchor);
    void FocusCell(Integer ACol, Integer ARow, bool Show, bool MoveAnchor) { MoveCurrentCell(ACol, ARow, Show, MoveAnchor); }
    void FocusCellAndClick(Integer ACol, Integer ARow, bool MoveAnchor);
    void SetAnchorCell(const TGridCoord& Cell, bool Show);
    void SetTopLeftCell(Integer ALeftCol, Integer ATopRow);
    void ScrollCellIntoView(const TGridCoord& Cell);
    void InitTopLeft();
    Integer ColDataOffset() const { return FColDataOffset; }
    Integer ColOffset() const { return FColOffset; }
    Integer HorzSmoothPos() const { return FHorzSmoothPos; }
    Integer DataPageWidth() const { return FDataPageWidth; }
    Integer GridDataWidth() const { return FGridDataWidth; }

    // ---- Scrolling by the scroll bars and by pixels
    // Reacts to a scroll-bar request (SB_LINEUP ... SB_BOTTOM) on one axis; Pos is the thumb
    // position of SB_THUMBPOSITION / SB_THUMBTRACK.
    void HandleScrollCode(bool Horz, Integer Code, bool Mirrored, Integer Pos);
    // Moves the data columns by Delta pixels (smooth horizontal scrolling).
    void SmoothScrollBy(Integer Delta);

    // ---- Mouse state
    // A press at the client point would start sizing a row or a column.
    bool HitTestSizing(Integer X, Integer Y);
    // Ends a selection, sizing or move under way without applying it.
    void CancelMouseState();

    // ---- Structure
    void MoveCol(Integer FromIndex, Integer ToIndex);
    void MoveRow(Integer FromIndex, Integer ToIndex);
    virtual void DeleteColumn(Integer ACol);
    virtual void DeleteRow(Integer ARow);
    void ResizeGrid(Integer NewColCount, Integer NewRowCount);
    virtual void ChangeCountAt(Integer Index, Integer Amount, bool IsRow);

    // ---- Appearance and behaviour
    TGridOptions Options() const { return FOptions; }
    virtual void SetOptions(TGridOptions Value);
    TColor FixedColor() const { return FFixedColor; }
    void WriteFixedColor(TColor Value);
    TColor FixedLineColor() const { return FFixedLineColor; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void WriteBorderStyle(TBorderStyle Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool Flat() const { return FFlat; }
    void WriteFlat(bool Value);
    bool Ctl3D() const { return FCtl3D; }
    // Setting the look makes it the grid's own; until then it is the parent's, and every
    // parent here is three-dimensional.
    void SetCtl3D(bool Value);
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool Value);
    bool IsCtl3DStored() const { return !FParentCtl3D; }
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value) { FDefaultDrawing = Value; }
    bool EditorMode() const { return FEditorMode; }
    TGridState GridState() const { return FGridState; }
    bool SaveCellExtents() const { return FSaveCellExtents; }
    void SetSaveCellExtents(bool Value) { FSaveCellExtents = Value; }
    bool VirtualView = false;
    TGridOptions DesignOptionsBoost{goRowSizing, goColSizing, goColMoving};
    TGridLineColorsEh* GridLineColors() const { return FGridLineColors.get(); }
    const TGridEhCellMouseEvent& OnCellMouseClick() const { return FOnCellMouseClick; }
    void SetOnCellMouseClick(TGridEhCellMouseEvent Value) { FOnCellMouseClick = std::move(Value); }

    // ---- Repainting
    void InvalidateCell(Integer ACol, Integer ARow);
    void InvalidateCol(Integer ACol);
    void InvalidateRow(Integer ARow);
    void RepaintCellRange(const TCellRectEh& Range);
    void RepaintAll();
    void RepaintSelectionChange(const TCellRectEh& OldSelection);
    void LockPaint() { ++FLockPaint; }
    void UnlockPaint() { if (FLockPaint > 0) --FLockPaint; }
    bool PaintLocked() const { return FLockPaint > 0; }

    // The grid or (without a form) one of its children holds the focus.
    bool HasFocusWithin();

    // ---- Editor state (the grid's side)
    void ShowEditor();
    void HideEditor();
    virtual void UpdateEditor();
    // Shows the editor and hands it the character, as typed, once it is loaded.
    void OpenEditorWithChar(Char Ch);
    // Reloads the editor from its cell.
    void InvalidateEditor();
    void WriteEditorMode(bool Value);
    TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }
    bool EditorVisible() { return FInplaceEdit && FInplaceEdit->Visible(); }

    // The 3-D edge of a fixed cell.
    void DrawCellEdge(TCanvas* ACanvas, TRect ARect, bool LeftTop, bool RightBottom, bool Sunken, bool Pressed);

protected:
    // ---- Virtual operations, in the order descendants meet them
    virtual bool EditorShouldShow();
    virtual TInplaceEdit* CreateEditor();
    virtual bool AcceptsMouseMessage(const TMessage& Message);
    virtual std::unique_ptr<TGridLineColorsEh> CreateGridLineColors();
    virtual Integer GetHorzScrollStep();
    virtual bool IsSmoothHorzScroll();
    virtual bool CanSelectCell(Integer ACol, Integer ARow);
    virtual void CellMouseClick(const TGridCoord& Cell, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    virtual void DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) = 0;
    virtual void FlatChanged() {}
    virtual void SetContraCounts(Integer ACols, Integer ARows);
    virtual void UpdateFixedLineColor();
    virtual void DefaultCellMouseClick(const TGridCoord& Cell, TMouseButton Button, TShiftState Shift, Integer X,
                                       Integer Y);

    // ---- Hooks a descendant may replace
    virtual bool EditorAcceptsKey(Char Key);
    virtual bool EditorCanModify();
    virtual bool GridAcceptsKey(Word Key, TShiftState Shift);
    // A key the editor hands to the grid beyond the navigation keys (none here).
    virtual bool EditorForwardsKey(Word /*Key*/, TShiftState /*Shift*/) { return false; }
    virtual bool AllowColumnMoveStart(Integer& FromIndex, Integer& ToIndex, TPoint MousePt);
    virtual bool AllowRowMoveStart(Integer& FromIndex, Integer& ToIndex, TPoint MousePt);
    virtual bool AllowColumnMoveTo(Integer& FromIndex, Integer& ToIndex, TPoint MousePt);
    virtual bool AllowRowMoveTo(Integer& FromIndex, Integer& ToIndex, TPoint MousePt);
    virtual bool AllowColumnMoveEnd(Integer& FromIndex, Integer& ToIndex, TPoint MousePt);
    virtual bool AllowRowMoveEnd(Integer& FromIndex, Integer& ToIndex, TPoint MousePt);
    virtual Integer GetCellEditLimit();
    virtual String GetCellEditMask(Integer ACol, Integer ARow);
    virtual String GetCellEditText(Integer ACol, Integer ARow);
    virtual void SetCellEditText(Integer ACol, Integer ARow, const String& Value);
    virtual void DoColumnMoved(Integer FromIndex, Integer ToIndex);
    virtual void DoRowMoved(Integer FromIndex, Integer ToIndex);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual void GridSizeChanged(Integer OldColCount, Integer OldRowCount);
    virtual void UpdateInplaceEditLoc();

    // ---- Scrolling
    // The scroll bars follow the first shown cell; the cell-mode bars run 0..127.
    virtual void SyncScrollRanges();
    virtual void SyncScrollThumbs();
    void UpdateSmoothMetrics();
    void AfterTopLeftChange(const TGridCoord& OldTopLeft);
    // After the first scrollable cell moved and the window followed.
    virtual void TopLeftChanged() {}
    void ScrollWindowContent(Integer DX, Integer DY);

    // ---- Painting
    void Paint() override;
    void HandlePaint();
    void DrawAreaCells(const TGridMetricsEh& M, Integer FirstCol, Integer FirstRow, Integer StartX, Integer StartY,
                       Integer StopX, Integer StopY, TGridDrawState BaseState, TColor AColor, bool ContraPass);
    void DrawAreaLines(const TGridMetricsEh& M, TDrawLinesInfoEh& Info, const TRect& R, Integer FirstCol,
                       Integer FirstRow, bool HorzLinesOn, bool VertLinesOn, TColor OffColor, TColor OnColor);
    void DrawSeparator(TDrawLinesInfoEh& Info, TPoint From, TPoint To, TColor AColor);
    void DrawContraAreas(const TGridMetricsEh& M);
    void CanvasPolyPolyline(const TPointArray& Points, const TDWORDArray& Strokes, Integer PointCount);
    // Where a rectangle or points placed left to right show in the client area: mirrored in a
    // right-to-left grid, as they are.
    TRect MirroredInClient(const TRect& R);
    void MirrorPoints(TPointArray& Points);
    // Narrows the canvas's clip to an area placed left to right.
    void ClipToArea(HDC DC, const TRect& R);
    void CanvasPolyline(const TPointArray& Points, Integer Count);

    // ---- Input (GridsEhInput.cpp)
    void Dispatch(TMessage& Message) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    void DoExit() override;
    // The sizing state a left press at (X, Y) would enter, with the sized cell, the line
    // position and the line's offset from the press.
    virtual void CalcSizingState(Integer X, Integer Y, const TGridMetricsEh& M, TGridState& State, Integer& Index,
                                 Integer& SizingPos, Integer& SizingOfs);
    // The new extent of the sized cell for the line at FSizingPos.
    Integer CalcSizingSize(const TGridMetricsEh& M);
    // Moves the anchor one cell towards each edge named in Flags (1 left, 2 right, 4 up,
    // 8 down), as the auto-scroll timer asks while selecting.
    virtual void MoveAnchorByTimer(Integer Flags);
    void MoveDragTo(TPoint Pt, Integer CellHit, bool Horz, TGridMetricsEh& M);
    void XorSizingLine(const TGridMetricsEh& M);
    void XorMoveLine(const TGridMetricsEh& M);
    void GridTimer();
    TGridOptions EffectiveSizingOptions() const;
    bool IsActiveControl();

    // ---- Window
    void CreateParams(TCreateParams& Params) override;
    void DefineProperties(TFiler* Filer) override;

    void HideEditorWindow();
    void StoreEditorText();

    // Pixel start of a cell on one axis; 0 for a cell that has none.
    static Integer CellStartPx(const TGridAxisMetricsEh& Axis, Integer Index);
    static Integer PixelToCell(const TGridAxisMetricsEh& Axis, Integer Pos);

    // ---- Fields
    TGridCoord FAnchor;
    TBorderStyle FBorderStyle = bsSingle;
    bool FCanEditModify = true;
    Integer FColCount = 5;
    Integer FColOffset = 0;
    TIntegerArray FColWidths;
    Integer FContraColCount = 0, FContraRowCount = 0;
    TGridCoord FCurrent;
    Integer FDefaultColWidth = 64;
    bool FDefaultDrawing = true;
    Integer FDefaultRowHeight = 24;
    bool FEditorMode = false;
    TColor FFixedColor = clBtnFace;
    Integer FFixedCols = 1, FFixedRows = 1;
    bool FFlat = false;
    Integer FFrozenColCount = 0, FFrozenRowCount = 0;
    std::unique_ptr<TGridLineColorsEh> FGridLineColors;
    Integer FGridLineWidth = 1;
    TPoint FHitTest;
    Integer FInplaceCol = -1, FInplaceRow = -1;
    TInplaceEdit* FInplaceEdit = nullptr;
    Integer FMoveIndex = 0, FMovePos = 0;
    TGridEhCellMouseEvent FOnCellMouseClick;
    TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    Integer FRowCount = 5;
    TIntegerArray FRowHeights;
    TScrollStyle FScrollBars = ssBoth;
    Integer FSizingIndex = 0, FSizingPos = 0, FSizingOfs = 0;
    TIntegerArray FTabStops;
    TGridCoord FTopLeft;
    Integer FColDataOffset = 0;
    Integer FDataPageWidth = 0;
    TColor FFixedLineColor = clBlack;
    Integer FGridDataWidth = 0;
    TGridState FGridState = gsNormal;
    Integer FHorzSmoothPos = 0;
    Integer FLockPaint = 0;
    TGridCoord FMouseDownCell{-1, -1};
    bool FSaveCellExtents = true;
    bool FCtl3D = true;
    bool FParentCtl3D = true;

private:
    friend class TInplaceEdit;
    void ResizeGridCore(Integer NewColCount, Integer NewRowCount, const TGridMetricsEh* OldMetrics);
    void ClampFrozenCounts();
    // A new column (ARows false) or row count: at least one, the fixed ones fewer than all, the
    // contra ones kept at the far end. False when the count was Value already.
    bool ChangeColOrRowCount(Integer Value, bool ARows);
    void CalcDrawInfoXY(TGridMetricsEh& Metrics, Integer ClientW, Integer ClientH);
    void SetHorzRange(const TGridMetricsEh& M);
    void SetVertRange(const TGridMetricsEh& M);
    Integer SingleColMaxOffset(const TGridMetricsEh& M);
    void SetColOffset(Integer Value);
    bool moveLineDrawn_ = false;
    Integer AxisDistance(bool Horz, Integer OldFirst, Integer NewFirst, const TGridMetricsEh& M);
    bool Designing() const { return ComponentState().Contains(csDesigning); }
    void InvalidateClientRect(const TRect& R);
};
