#pragma once
// The data grid: the base grid bound to a dataset through a data source. Its
// columns bind fields by name and take their appearance from the field or the
// grid until a property is assigned; the grid shows an indicator column, a title
// row, a filter row, the data rows and footer rows, and makes every change of
// columns, widths or rows between BeginLayout and EndLayout so that it lays out
// once, at the outermost end.
//
// Grid coordinates are the base grid's indices; data coordinates are indices into
// Columns and into the data link's buffered records. Grid column 0 is the
// indicator when it is shown (IndicatorOffset 1).

#include "grid/DBCtrlsEh.h"
#include "grid/DBGridEhColumns.h"
#include "grid/DBGridEhFind.h"
#include "grid/DBGridEhRoutines.h"
#include "grid/DBGridEhSelection.h"
#include "grid/DBGridEhStyle.h"
#include "grid/DBGridEhTypes.h"
#include "grid/DBSumLst.h"
#include "grid/DataSetRoutinesEh.h"
#include "grid/ExtraRowEh.h"
#include "grid/GridsEh.h"
#include "platform/db/DB.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/SwapIntegers.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ScrollBar.h"
#include "platform/win/DrawText.h"
#include "platform/win/ScrollInfo.h"

#include <functional>
#include <memory>
#include <vector>

// The editor of the grid's filter row.
class TInplaceFilterEditEh : public TDBComboBoxEh {
    QV_CLASS(TInplaceFilterEditEh, TDBComboBoxEh)
    explicit TInplaceFilterEditEh(TComponent* AOwner) : TDBComboBoxEh(AOwner) {}
    TColumnEh* Column() const { return FColumn; }
    void SetColumn(TColumnEh* Value) { FColumn = Value; }
    TCustomDBGridEh* Grid() const { return FGrid; }
    void SetGrid(TCustomDBGridEh* Value) { FGrid = Value; }
    void SelectAll();
    // One pixel below the combo box's own: the cell's top line stays visible.
    TRect GetEditingRect() override;
    // With the grid's dgTabs, Tab moves between filter cells instead of controls.
    void Dispatch(TMessage& Message) override;

private:
    TColumnEh* FColumn = nullptr;
    TCustomDBGridEh* FGrid = nullptr;
};

enum TScrollBarVisibleModeEh { sbAlwaysShowEh, sbNeverShowEh, sbAutoShowEh };
QV_ENUM_NAMES(TScrollBarVisibleModeEh, u"sbAlwaysShowEh", u"sbNeverShowEh", u"sbAutoShowEh")

// Whether one of the grid's scroll bars shows, whether dragging its thumb scrolls at
// once, and an outside scroll-bar control that stands in for the grid's own bar.
class TDBGridEhScrollBar : public TPersistent {
    QV_CLASS(TDBGridEhScrollBar, TPersistent)
    TDBGridEhScrollBar(TCustomDBGridEh* AGrid, TScrollBarKind AKind);
    ~TDBGridEhScrollBar() override;
    void Assign(TPersistent* Source) override;
    TScrollBarKind Kind() const { return FKind; }
    bool Tracking() const { return FTracking; }
    void SetTracking(bool Value) { FTracking = Value; }
    // True unless never shown; setting it gives the automatic mode or never.
    bool Visible() const { return FVisibleMode != sbNeverShowEh; }
    void SetVisible(bool Value);
    // The outside bar: its scroll messages reach the grid as the grid's own. One
    // already routed to another control raises "Possible <name> already attached to
    // the other control." and the previous bar stays.
    TScrollBar* ExtScrollBar() const { return FExtScrollBar; }
    void SetExtScrollBar(TScrollBar* Value);
    // The outside bar's Visible; without one, the grid window's bar of this kind.
    bool IsScrollBarVisible();
    // From the outside bar (SB_CTL) or the grid window's bar.
    bool GetScrollInfo(SCROLLINFO& ScrollInfo);
    void UpdateExtScrollBar();
    // The outside bar is being freed: forgotten without touching it.
    void ExtScrollBarFreed(TComponent* AComponent);

protected:
    void SetVisibleModeEh(TScrollBarVisibleModeEh Value);
    TScrollBarVisibleModeEh FVisibleMode = sbAutoShowEh;

private:
    void DetachExtScrollBar();
    TCustomDBGridEh* FDBGridEh;
    TScrollBar* FExtScrollBar = nullptr;
    TScrollBarKind FKind;
    bool FTracking = false;
};

class TVertDBGridEhScrollBar : public TDBGridEhScrollBar {
    QV_CLASS(TVertDBGridEhScrollBar, TDBGridEhScrollBar)
    explicit TVertDBGridEhScrollBar(TCustomDBGridEh* AGrid) : TDBGridEhScrollBar(AGrid, sbVertical) {}
    TScrollBarVisibleModeEh VisibleMode() const { return FVisibleMode; }
    void SetVisibleMode(TScrollBarVisibleModeEh Value) { SetVisibleModeEh(Value); }
};

// The grid's filter row: whether it shows, and a nesting count that keeps its
// editor where it is while the grid rearranges itself.
class TSTDBGridEhFilter : public TPersistent {
    QV_CLASS(TSTDBGridEhFilter, TPersistent)
    explicit TSTDBGridEhFilter(TCustomDBGridEh* AGrid) : FGrid(AGrid) {}
    void Assign(TPersistent* Source) override;
    TCustomDBGridEh* Grid() const { return FGrid; }
    bool Local() const { return FLocal; }
    void SetLocal(bool Value) { FLocal = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() {
        if (FUpdateCount > 0) --FUpdateCount;
    }
    Integer UpdateCount() const { return FUpdateCount; }

private:
    TCustomDBGridEh* FGrid;
    bool FLocal = false;
    bool FVisible = false;
    Integer FUpdateCount = 0;
};

// Links one grid to its data source: the field map (grid column position ->
// dataset field) and the dataset's notifications turned into grid calls.
class TGridDataLinkEh : public TDataLink {
    QV_CLASS(TGridDataLinkEh, TDataLink)
    explicit TGridDataLinkEh(TCustomDBGridEh* Grid);
    ~TGridDataLinkEh() override;

    // EInvalidGridOperationEh at 0x0FFFFFFF entries; an unknown name raises the
    // host's field-not-found error unless the map is sparse (then -1).
    bool AddMapping(const String& FieldName);
    // The field of an already mapped column, after the column's field name changed.
    void RemapField(Integer Index, const String& FieldName);
    void ClearMapping();
    void Modified() { FModified = true; }
    void Reset();
    bool DefaultFields();
    Integer FieldCount() const { return FFieldCount; }
    bool SparseMap() const { return FSparseMap; }
    void SetSparseMap(bool Value) { FSparseMap = Value; }
    TField* MappedField(Integer Index);
    Integer MappedIndex(Integer Index) const;
    bool IsModified() const { return FModified; }
    // The dataset asks for pending edits: the grid writes them once.
    void UpdateData() override;

protected:
    void ActiveChanged() override;
    void DataEvent(TDataEvent Event, NativeInt Info) override;
    void DataSetChanged() override;
    void DataSetScrolled(Integer Distance) override;
    void FocusControl(TFieldRef Field) override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* Field) override;

private:
    Integer FFieldCount = 0;
    std::vector<Integer> FFieldMap;
    Integer FFieldMapSize = 0;
    TCustomDBGridEh* FGrid;
    bool FInUpdateData = false;
    bool FModified = false;
    bool FSparseMap = false;
};

// The process-wide find dialog: the find dialog's unit installs it; none until then.
using TShowFindDialogProcEh =
    std::function<void(TCustomDBGridEh* Grid, const String& Text, const String& ColumnFieldName, bool Modal)>;
TShowFindDialogProcEh& DBGridEhShowFindDialogProc();

// The shared indicator-title menu and its shared items (null until first built).
TPopupMenu* DBGridEhIndicatorTitlePopupMenu();
// Frees the shared menu and items (the unit's shut-down does it).
void FreeDBGridEhIndicatorTitleMenus();

// The process-wide objects the unit creates at start-up (null once shut down).
TDBGridEhStyle* DBGridEhDefaultStyle();
TDBGridEhCenter* DBGridEhDefaultCenter();
void SetDBGridEhDefaultStyle(TDBGridEhStyle* Value);
void SetDBGridEhDefaultCenter(TDBGridEhCenter* Value);

// Unit start-up: the shared style and centre, the sort-index font, the three
// selection cursors (EOutOfResources "Cannot load cursor resource" at the first
// one missing, and nothing after it is made), the key settings, the colours of
// the incremental search, the glyph lists and a shared cell-parameters object.
// It needs the window system, so the first grid runs it rather than the loader;
// shut-down frees everything it made.
void DBGridEhInitialization();
void DBGridEhFinalization();
void DBGridEhEnsureStarted();
TFont* DBGridEhSortIndexFont();
TImageList* DBGridEhIndicators();
TImageList* DBGridEhSortMarkerImages();
HCURSOR DBGridEhColSelectCursor();
HCURSOR DBGridEhRowSelectCursor();
HCURSOR DBGridEhRowSelectRTLCursor();
TColCellParamsEh* DBGridEhSharedCellParams();
extern TShortCut DBGridEhIncSearchKey;
extern TShortCut DBGridEhIncSearchNextKey;
extern TShortCut DBGridEhIncSearchPriorKey;
extern TShortCut DBGridEhPrevRecordValueKey;
extern TShortCut DBGridEhFindDialogKey;
extern Integer DBGridEhIncSearchTimeOut;
extern TColor DBGridEhInplaceSearchColor;
extern TColor DBGridEhInplaceSearchTextColor;
// Keeps buffered painting off when set; nothing in the system sets it.
extern bool DBGridEhNoBufferedPaint;

// A font selected into the grid's canvas while it has a context (a paint), or into a
// screen context otherwise; the previous font comes back at the end.
class TGridFontDCEh {
public:
    TGridFontDCEh(TCustomDBGridEh* Grid, TFont* Font);
    ~TGridFontDCEh();
    TGridFontDCEh(const TGridFontDCEh&) = delete;
    TGridFontDCEh& operator=(const TGridFontDCEh&) = delete;
    HDC DC() const { return FDC; }
    TSize TextExtent(const String& Text) const;
    Integer TextHeight(const String& Text) const { return TextExtent(Text).cy; }
    Integer TextWidth(const String& Text) const { return TextExtent(Text).cx; }
    TEXTMETRIC Metrics() const;

private:
    HDC FDC = nullptr;
    HGDIOBJ FOldFont = nullptr;
    bool FScreen = false;
};

// A canvas to measure text on: the grid's own while it has a context (a paint), else a
// canvas of its own on a screen context given back at the end, so that measuring outside
// a paint leaves the grid's canvas with no context of the window and its font unchanged.
class TGridMeasureCanvasEh {
public:
    explicit TGridMeasureCanvasEh(TCustomDBGridEh* Grid);
    ~TGridMeasureCanvasEh();
    TGridMeasureCanvasEh(const TGridMeasureCanvasEh&) = delete;
    TGridMeasureCanvasEh& operator=(const TGridMeasureCanvasEh&) = delete;
    TCanvas* Canvas() const { return FCanvas; }

private:
    std::unique_ptr<TCanvas> FOwn;
    TCanvas* FCanvas = nullptr;
    HDC FScreen = nullptr;
};

// In-memory table mode: the grid's ear for what its table tells about its records.
class TDBGridEhMemTableReceiver : public IMemTableEventReceiverEh {
public:
    explicit TDBGridEhMemTableReceiver(TCustomDBGridEh* Grid) : FGrid(Grid) {}
    void MTViewDataEvent(Integer RecIndex, TMemTableViewEventEh Event, Integer OldRecIndex) override;

private:
    TCustomDBGridEh* FGrid;
};
using TGetRowHeightEventEh = std::function<void(TObject* Sender, Integer& RowHeight)>;
using TMouseWheelUpDownEventEh =
    std::function<void(TObject* Sender, TShiftState Shift, bool& Handled, TPoint MousePos)>;

using TGetCellEhParamsEvent =
    std::function<void(TObject* Sender, TColumnEh* Column, TFont* AFont, TColor& Background, TGridDrawState State)>;
using TDBGridEhClickEvent = std::function<void(TColumnEh* Column)>;

class TCustomDBGridEh : public TCustomGridEh {
    QV_CLASS(TCustomDBGridEh, TCustomGridEh)
    explicit TCustomDBGridEh(TComponent* AOwner);
    ~TCustomDBGridEh() override;

    // ---- Layout and update nesting
    void BeginUpdate() { ++FUpdateLock; }
    // The last end brings the scroll bar up to date and repaints the whole grid when the
    // records scrolled while the paint was locked.
    void EndUpdate();
    // Runs Body under the paint lock and ends it after Body however Body ended: the end
    // repaints and reads the dataset, and its error reaches the caller (Body's wins).
    template <typename B>
    void WithUpdateLocked(B&& Body) {
        BeginUpdate();
        ThenClosing(std::forward<B>(Body), [this] { EndUpdate(); });
    }
    void BeginLayout();
    void EndLayout();
    bool TryBeginLayout();
    void EndLayoutQuiet();
    void EndLayoutDeferred();
    Integer UpdateLock() const { return FUpdateLock; }
    // Records scrolled under the paint lock: the whole grid is repainted when it ends, so
    // nothing smaller needs invalidating until then.
    bool RepaintAfterUpdatePending() const { return FRepaintAfterUpdate; }
    Integer LayoutLock() const { return FLayoutLock; }
    // The size of an edit button drawn in a cell, fixed when the window is made.
    Integer InplaceEditorButtonWidth() const { return FInplaceEditorButtonWidth; }
    Integer InplaceEditorButtonHeight() const { return FInplaceEditorButtonHeight; }
    // The full re-layout when neither counter is raised and the columns are not being updated.
    virtual void AutoFitIfNeeded();
    bool ColumnsUpdating() const;

    // ---- Coordinates
    Integer IndicatorOffset() const { return FIndicatorOffset; }
    Integer RawToDataColumn(Integer ACol) const { return ACol - FIndicatorOffset; }
    Integer DataToRawColumn(Integer ACol) const { return ACol + FIndicatorOffset; }
    Integer TopDataOffset() { return GetTitleRowCount() + GetFilterRowCount(); }
    // "Algorithm error in TCustomDBGridEh.GetCellType" for a row that fits no area.
    TCellAreaEh GetCellType(Integer ACol, Integer ARow);
    Integer DataRowCount() { return FRowCount - TopDataOffset(); }
    // The data area as a cell block (the data columns, indicator left out, and the data
    // rows) and as the client rectangle of its shown part.
    TCellRectEh DataBox();
    virtual TRect DataRect();
    // The base grid's visible rows; the footer rows do not change the answer.
    Integer VisibleDataRowCount();

    // ---- Properties
    // The data grid's own options; the base grid's stay reachable under the same name.
    using TCustomGridEh::SetOptions;
    TDBGridOptions Options() const { return FOptions; }
    void SetOptions(TDBGridOptions Value);
    TDBGridEhOptions OptionsEh() const { return FOptionsEh; }
    void SetOptionsEh(TDBGridEhOptions Value);
    TDBGridEhAllowedOperations AllowedOperations() const { return FAllowedOperations; }
    void SetAllowedOperations(TDBGridEhAllowedOperations Value) { FAllowedOperations = Value; }
    TDBGridEhAllowedSelections AllowedSelections() const { return FAllowedSelections; }
    // A narrower set that leaves out the current kind clears the selection.
    void SetAllowedSelections(TDBGridEhAllowedSelections Value);
    TDBGridEhEditActions EditActions() const { return FEditActions; }
    void SetEditActions(TDBGridEhEditActions Value) { FEditActions = Value; }
    bool AutoFitColWidths() const { return FAutoFitColWidths; }
    void SetAutoFitColWidths(bool Value);
    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    TDBGridColumnsEh* Columns() const { return FColumns.get(); }
    void SetColumns(TDBGridColumnsEh* Value) { FColumns->Assign(Value); }
    TColumnDefValuesEh* ColumnDefValues() const { return FColumnDefValues.get(); }
    void SetColumnDefValues(TColumnDefValuesEh* Value);
    TColumnsEhList* VisibleColumns() const { return FVisibleColumns.get(); }
    TColumnsEhList* SortMarkedColumns() const { return FSortMarkedColumns.get(); }
    TGridDataLinkEh* DataLink() const { return FDataLink.get(); }
    TDBGridEhSumList* SumList() const { return FSumList.get(); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool DrawMemoText() const { return FDrawMemoText; }
    void SetDrawMemoText(bool Value);
    // A spare font that cell parameters point at outside painting.
    TFont* DummiFont() const { return FDummiFont.get(); }
    bool DrawGraphicData() const { return FDrawGraphicData; }
    void SetDrawGraphicData(bool Value);
    Integer FooterRowCount() const { return FFooterRowCount; }
    void SetFooterRowCount(Integer Value);
    Integer FrozenCols() const { return FFrozenCols; }
    void SetFrozenCols(Integer Value);
    TColor FooterColor() const { return FFooterColor; }
    // Clears ParentColor (unless loading) and repaints shown footers.
    void SetFooterColor(TColor Value);
    TFont* FooterFont() const { return FFooterFont.get(); }
    void SetFooterFont(TFont* Value) { FFooterFont->Assign(Value); }
    TFont* TitleFont() const { return FTitleFont.get(); }
    void SetTitleFont(TFont* Value);
    TColor EvenRowColor() const { return FEvenRowColorStored ? FEvenRowColor : Color(); }
    // Whether the row colours were set: until then they follow Color and forms leave them out.
    bool EvenRowColorStored() const { return FEvenRowColorStored; }
    bool OddRowColorStored() const { return FOddRowColorStored; }
    void SetEvenRowColor(TColor Value);
    TColor OddRowColor() const { return FOddRowColorStored ? FOddRowColor : Color(); }
    void SetOddRowColor(TColor Value);
    Integer VTitleMargin() const { return FVTitleMargin; }
    void SetVTitleMargin(Integer Value);
    Integer Interlinear() const { return FInterlinear; }
    Integer MinAutoFitWidth() const { return FMinAutoFitWidth; }
    void SetMinAutoFitWidth(Integer Value);
    bool UseMultiTitle() const { return FUseMultiTitle; }
    void SetUseMultiTitle(bool Value);
    TSTDBGridEhFilter* STFilter() const { return FSTFilter.get(); }
    void SetSTFilter(TSTDBGridEhFilter* Value) { FSTFilter->Assign(Value); }
    TDBGridEhScrollBar* HorzScrollBar() const { return FHorzScrollBar.get(); }
    void SetHorzScrollBar(TDBGridEhScrollBar* Value) { FHorzScrollBar->Assign(Value); }
    TVertDBGridEhScrollBar* VertScrollBar() const { return FVertScrollBar.get(); }
    void SetVertScrollBar(TVertDBGridEhScrollBar* Value) { FVertScrollBar->Assign(Value); }
    // The root of the multi-level title tree, "Root".
    THeadTreeNode* HeadTree() const { return FHeadTree.get(); }
    // True while the filter row's editor is open.
    bool FilterEditMode() const { return FFilterEditMode; }
    Integer RowHeight() const { return FNewRowHeight; }
    void SetRowHeight(Integer Value);
    Integer RowLines() const { return FRowLines; }
    void SetRowLines(Integer Value);
    // Extra pixels and text lines of the title row; either makes titles wrap.
    Integer TitleHeight() const { return FTitleHeight; }
    void SetTitleHeight(Integer Value);
    Integer TitleLines() const { return FTitleLines; }
    void SetTitleLines(Integer Value);
    // Row metrics of the last layout: a data row without its line, the title row.
    Integer StdDefaultRowHeight() const { return FStdDefaultRowHeight; }
    Integer TitleRowHeight() const { return FTitleRowHeight; }
    bool AllowWordWrap() const { return FAllowWordWrap; }
    // The width of the line under a row: the grid line with dgRowLines, else 0.
    Integer RowLineWidth() const { return FOptions.Contains(dgRowLines) ? GridLineWidth() : 0; }
    Integer CalcIndicatorColWidth();
    // Some column of the grid shows the dataset field of this index.
    bool ValidFieldIndex(Integer FieldIndex) const;
    virtual void UpdateVertScrollBar();
    // The grid row of the current record as last painted.
    Integer SelRow() const { return FSelRow; }
    bool TryUseMemTableInt() const { return FTryUseMemTableInt; }
    TDBGridEhStyle* Style() const { return FStyle; }
    // Nil gives the unit's default style back.
    void SetStyle(TDBGridEhStyle* Value);
    TDBGridEhCenter* Center() const { return FCenter; }
    void SetCenter(TDBGridEhCenter* Value);
    bool LayoutFromDataset() const { return FLayoutFromDataset; }
    bool UpdateFields() const { return FUpdateFields; }
    TColCellParamsEh* ColCellParams() const { return FColCellParamsEh.get(); }

    // ---- Painting services and window messages
    // Data columns fixed at the right of the grid (the base grid's contra columns).
    Integer ContraColCount() const { return FContraColCountEh; }
    void SetContraColCount(Integer Value);
    // Paints through a bitmap of the client's size; switched on when needed, never off.
    bool BufferedPaint() const { return FBufferedPaint; }
    void SetBufferedPaint(bool Value) { FBufferedPaint = Value; }
    virtual bool BufferedPaintNeeded();
    virtual bool ShouldDrawRowFocusRect();
    void InvalidateTitle();
    // A flat single-bordered grid draws a thin sunken edge in its non-client area.
    virtual void PaintFlatBorder();
    virtual void DrawIndicatorTitleSign(bool Pressed, const TRect& ARect);
    // Redoes what depends on the client size after an update-locked resize.
    virtual void SizeChanged();
    bool SizeChangedPending() const { return FSizeChanged; }
    Integer BorderWidth() const { return FBorderWidth; }
    // True while a press of a grid with automatic drag mode is processed (the mode is
    // manual meanwhile): the grid starts the drag itself.
    bool AutoDrag() const { return FAutoDrag; }

    // ---- Scrolling
    // Clamps ATop to the rows that can be the first scrollable one and, unless
    // CheckOnly, makes it the top row; answers the top row it chose.
    Integer SafeMoveTop(Integer ATop, bool CheckOnly);
    // The outside horizontal bar follows LeftCol over 0 .. 127.
    virtual void UpdateHorzExtScrollBar();
    const TNotifyEvent& OnTopLeftChanged() const { return FOnTopLeftChanged; }
    void SetOnTopLeftChanged(TNotifyEvent Value) { FOnTopLeftChanged = std::move(Value); }

    // ---- In-memory table mode and tree display (DBGridEhMemTable.cpp)
    // The dataset's in-memory table services while the grid uses them, else null. With
    // them every record has a grid row of its own height and the grid scrolls its top row.
    IMemTableEh* IntMemTable() const { return FIntMemTable.Get(); }
    void SetTryUseMemTableInt(bool Value);
    // Asks the dataset again (TryUseMemTableInt, an active link, a dataset not being
    // destroyed); the grid registers with a new table and leaves the old one.
    void UpdateIntMemTable();
    bool MemTableTreeView();
    // The records the data rows show: the whole table, else the link's window.
    Integer DataRecordCount();
    // The data row of the current record, -1 without one.
    Integer ActiveDataRow();
    // 18 pixels a tree level of the current record at the left of the first visible column.
    Integer GetCellTreeElmentsAreaWidth();
    virtual void DrawTreeArea(Integer DataRow, const TRect& ARect, TGridDrawState AState);
    // The same onto another canvas (the cell editor's), the levels from the right edge when
    // RightToLeft. Called with the record of DataRow current.
    void DrawTreeAreaOn(TCanvas* ACanvas, Integer DataRow, const TRect& ARect, TGridDrawState AState,
                        bool RightToLeft);
    // One level cell of the tree: Kind as DrawTreeLineAndButton's; Kind < 0 draws no line.
    void PaintTreeLevelCell(TCanvas* ACanvas, const TRect& ARect, Integer Kind, bool RightToLeft,
                            bool DottedBackground);
    // True for a point in the tree area; unless CheckOnly a click on the record's own
    // level toggles its node.
    virtual bool CheckTreeNodeClick(Integer X, Integer Y, bool CheckOnly);
    virtual Integer CalcDataRowHeight(Integer DataRow);
    virtual void UpdateAllDataRowHeights();
    const TGetRowHeightEventEh& OnGetRowHeight() const { return FOnGetRowHeight; }
    void SetOnGetRowHeight(TGetRowHeightEventEh Value) { FOnGetRowHeight = std::move(Value); }
    // What the table reports: rows follow inserted, changed, deleted and moved records.
    void MemTableViewDataEvent(Integer RecIndex, TMemTableViewEventEh Event, Integer OldRecIndex);
    // With the table the wheel first asks these; a handler that sets Handled stops it.
    const TMouseWheelUpDownEventEh& OnMouseWheelDown() const { return FOnMouseWheelDown; }
    void SetOnMouseWheelDown(TMouseWheelUpDownEventEh Value) { FOnMouseWheelDown = std::move(Value); }
    const TMouseWheelUpDownEventEh& OnMouseWheelUp() const { return FOnMouseWheelUp; }
    void SetOnMouseWheelUp(TMouseWheelUpDownEventEh Value) { FOnMouseWheelUp = std::move(Value); }

    // ---- Property side effects and layout storage
    // Sizing rows with the mouse (the base grid's goRowSizing).
    bool RowSizingAllowed() const { return FRowSizingAllowed; }
    void SetRowSizingAllowed(bool Value);
    // Empties the selected records and the selection object.
    void ClearGridSelection();
    // Columns' order, widths, sort markers, visibility and drop-down sizes, one value a
    // column, in a registry key (the section erased first, the default section the
    // grid's GridDefaultSection) or an INI storage; the grid layout adds the row height.
    void SaveColumnsLayout(TRegIniFile* ARegIni);
    void SaveColumnsLayout(TCustomIniFile* ACustIni, const String& Section);
    void SaveColumnsLayoutIni(const String& IniFileName, const String& Section, bool DeleteSection);
    void RestoreColumnsLayout(TRegIniFile* ARegIni, TColumnEhRestoreParams RestoreParams);
    void RestoreColumnsLayout(TCustomIniFile* ACustIni, const String& Section, TColumnEhRestoreParams RestoreParams);
    void RestoreColumnsLayoutIni(const String& IniFileName, const String& Section,
                                 TColumnEhRestoreParams RestoreParams);
    void SaveGridLayout(TRegIniFile* ARegIni);
    void SaveGridLayout(TCustomIniFile* ACustIni, const String& Section);
    void SaveGridLayoutIni(const String& IniFileName, const String& Section, bool DeleteSection);
    void RestoreGridLayout(TRegIniFile* ARegIni, TDBGridEhRestoreParams RestoreParams);
    void RestoreGridLayout(TCustomIniFile* ACustIni, const String& Section, TDBGridEhRestoreParams RestoreParams);
    void RestoreGridLayoutIni(const String& IniFileName, const String& Section, TDBGridEhRestoreParams RestoreParams);
    // The storage name of a column's value: "Grid.FIELD", and for a later column whose
    // name is taken already the same with "#2", "#3", ... appended.
    String ColumnLayoutValueName(Integer Index);
    // The named values of one storage section; defined where the layout is stored.
    struct TLayoutStorageEh;

    // ---- Selection of the current column
    Integer SelectedIndex() { return RawToDataColumn(Col()); }
    void SetSelectedIndex(Integer Value);
    TField* SelectedField();
    void SetSelectedField(TField* Value);

    // ---- Selection of records, cells and columns
    TDBGridEhSelection* Selection() const { return FSelection.get(); }
    TBookmarkListEh* SelectedRows() const { return FSelectedRows.get(); }
    // gstNon always; the others need dgMultiSelect and the kind allowed, and
    // rectangles and columns need dgRowSelect off.
    bool SelectionTypeAllowed(TDBGridEhSelectionType Kind);
    virtual bool IsDataCellSelected(Integer ACol, Integer ARow, const TBookmark& Bookmark, Integer DataCol);
    // Called when the grid gains or loses focus: the selection repaints in its new colours.
    virtual void UpdateSelectionActive();
    bool SelectionActive() const { return FSelectionActive; }
    const TNotifyEvent& OnSelectionChanged() const { return FOnSelectionChanged; }
    void SetOnSelectionChanged(TNotifyEvent Value) { FOnSelectionChanged = std::move(Value); }
    TDBGridEhState DBGridEhState() const { return FDBGridEhState; }
    void SetDBGridEhState(TDBGridEhState Value) { FDBGridEhState = Value; }
    // Row walk: moves Distance records one by one, marking them with the state the
    // first record received when Select (and rows may be selected); back towards the
    // anchor it unmarks. Rectangle walk: moves the rectangle's corner with the record.
    void MoveAndSelectRows(Integer Distance, bool Select);
    void MoveAndSelectRect(Integer Distance);
    // Ends a row walk: the next one records a new anchor.
    void EndSelectionWalk() { FSelecting = false; }
    bool AntiSelection() const { return FAntiSelection; }
    void SetAntiSelection(bool Value) { FAntiSelection = Value; }
    // The auto-scroll of selecting and moving: window timer 1.
    void StartGridTimer(Integer Interval);
    void StopGridTimer();
    bool TimerActive() const { return FTimerActive; }
    Integer TimerInterval() const { return FTimerInterval; }
    // One auto-scroll step towards the mouse (Mouse: client coordinates).
    virtual void TimerScroll();
    void TimerScrollAt(TPoint Mouse, bool LeftButtonDown);
    // A press on the indicator title that is no menu button: all or nothing.
    void ToggleSelectAllFromIndicatorTitle();
    // With dgAlwaysShowEditor the cell editor comes back once nothing is selected.
    void RestoreEditorAfterSelection();

    // ---- Cell tool-tips (DBGridEhToolTips.cpp)
    // The grid's answers to the host's hint requests: a title's own hint, and the full text
    // of a title, data or footer cell that does not fit, laid exactly over the cell's text.
    const TDBGridEhDataHintShowEvent& OnDataHintShow() const { return FOnDataHintShow; }
    void SetOnDataHintShow(TDBGridEhDataHintShowEvent Value) { FOnDataHintShow = std::move(Value); }
    const TDBGridEhHintShowPauseEvent& OnHintShowPause() const { return FOnHintShowPause; }
    void SetOnHintShowPause(TDBGridEhHintShowPauseEvent Value) { FOnHintShowPause = std::move(Value); }
    // Fills Params for a data cell of Column from its display text; the record is current.
    void DefaultFillDataHintShowInfo(TPoint CursorPos, TGridCoord Cell, TDBGridEhDataHintParams& Params,
                                     TColumnEh* Column);
    // The font the tool-tips are shown in, made on first use.
    TFont* HintFont();

    // ---- Record moving (DBGridEhRecordMoving.cpp)
    // With dghRecordMoving records are dragged by their indicator cells; the handler, else
    // DefaultMoveDataRows, moves them. ToRecNo is a record number, TreeLevel -1 outside a tree.
    using TGridMoveRecordsEventEh = std::function<bool(TObject* Sender, TBMListEh* BookmarkList, Integer ToRecNo,
                                                       Integer TreeLevel, bool CheckOnly)>;
    const TGridMoveRecordsEventEh& OnMoveRecords() const { return FOnMoveRecords; }
    void SetOnMoveRecords(TGridMoveRecordsEventEh Value) { FOnMoveRecords = std::move(Value); }
    // A press at the client point starts a drag (CheckOnly: would start one).
    virtual bool StartDataRowMoving(Integer X, Integer Y, bool CheckOnly);
    virtual bool BeginDataRowDrag(Integer& SourRow, Integer& DestRow, TPoint MousePt);
    // The marker's left x and the destination's tree level for grid row ARow.
    virtual Integer CalcDataRowMoveTarget(Integer ARow, TPoint MousePt, Integer& TreeLevel);
    // Follows the mouse: scrolls beyond the data rows and moves the marker to an accepted row.
    virtual void CalcMoveDataRowDest(TPoint MousePt);
    virtual void EndDataRowMoving(Integer X, Integer Y, bool Accept);
    // The selected records, else the dragged one, to data row ToDataRow.
    virtual bool MoveSelectedDataRows(Integer ToDataRow, Integer TreeLevel, bool CheckOnly);
    virtual bool MoveDataRows(TBMListEh* BookmarkList, Integer ToDataRow, Integer TreeLevel, bool CheckOnly);
    virtual bool DefaultMoveDataRows(TBMListEh* BookmarkList, Integer ToRecNo, Integer TreeLevel, bool CheckOnly);
    // The record number shown in data row DataRow; 0 with an inactive link.
    Integer DataRowToRecNo(Integer DataRow);
    Integer MoveRowSour() const { return FMoveRowSour; }
    Integer MoveRowDest() const { return FMoveRowDest; }
    Integer MoveRowDestLevel() const { return FMoveRowDestLevel; }
    bool MoveMarkerShown() const { return FMoveMarkerShown; }

    // ---- Text search
    // The centre's search under the hour-glass; true when a cell matched.
    bool LocateText(const String& FieldName, const String& Text, TLocateTextOptionsEh Options,
                    TLocateTextDirectionEh Direction, TLocateTextMatchingEh Matching,
                    TLocateTextTreeFindRangeEh TreeFindRange);
    // The dataset position and the current record's place among the shown rows. Going back
    // ends on the record that was current while it still exists: a write may have sorted it
    // elsewhere, and the record then at its place in the window is another one.
    void SaveBookmark();
    void RestoreBookmark();
    virtual bool IsFindDialogShowAsModal() { return true; }

    // ---- Keyboard and cell navigation (DBGridEhKeys.cpp)
    // Moves Distance records (ToEnd: to the dataset's end that way); Select widens the
    // record selection (ByRows or dgRowSelect) or the rectangle.
    void MoveBySelecting(bool Select, Integer Distance, bool ByRows, bool ToEnd);
    // Makes grid column ACol current, skipping hidden ones in Direction; ExtendRect widens
    // the rectangle selection to it.
    void MoveToColumn(Integer ACol, Integer Direction, bool ExtendRect);
    // Clears the selection with dghClearSelection; ends a Shift-selection in any case.
    void ResetSelecting();
    void RefreshEditor();
    const String& EditText() const { return FEditText; }
    const Variant& EditKeyValue() const { return FEditKeyValue; }
    TColumnEh* SelectedColumnEh();

    // ---- Editing gate
    // The allowed operations let the current record change: updating (or a record
    // being inserted), and on the append position inserting or appending.
    bool OperationsAllowEdit();
    bool EditorVisible();
    bool StartCellModify();
    bool FieldCanModify(TField* Field);
    bool ColumnEditable(Integer Index);
    // The in-place editor took a read-only setting of its own from cell parameters.
    void SetEditorReadOnlyOverride(bool Stored, bool ReadOnly) {
        FEditorReadOnlyStored = Stored;
        FEditorReadOnly = ReadOnly;
    }

    // ---- Row reading and data
    void SetDataRowActive(Integer Row);
    void RestoreDataRowActive();
    // Writes the cell editor's text (and a list column's key) to the selected column's field.
    virtual void UpdateData();
    void InvalidateIndicatorRow();

    // ---- Events
    const TMovedEvent& OnColumnMoved() const { return FOnColumnMoved; }
    void SetOnColumnMoved(TMovedEvent Value) { FOnColumnMoved = std::move(Value); }
    const TNotifyEvent& OnColEnter() const { return FOnColEnter; }
    void SetOnColEnter(TNotifyEvent Value) { FOnColEnter = std::move(Value); }
    const TNotifyEvent& OnColExit() const { return FOnColExit; }
    void SetOnColExit(TNotifyEvent Value) { FOnColExit = std::move(Value); }
    const TNotifyEvent& OnEditButtonClick() const { return FOnEditButtonClick; }
    void SetOnEditButtonClick(TNotifyEvent Value) { FOnEditButtonClick = std::move(Value); }
    const TDBGridEhClickEvent& OnCellClick() const { return FOnCellClick; }
    void SetOnCellClick(TDBGridEhClickEvent Value) { FOnCellClick = std::move(Value); }
    const TDrawDataCellEventEh& OnDrawDataCell() const { return FOnDrawDataCell; }
    void SetOnDrawDataCell(TDrawDataCellEventEh Value) { FOnDrawDataCell = std::move(Value); }
    const TDrawColumnCellEventEh& OnDrawColumnCell() const { return FOnDrawColumnCell; }
    void SetOnDrawColumnCell(TDrawColumnCellEventEh Value) { FOnDrawColumnCell = std::move(Value); }
    const TNotifyEvent& OnColWidthsChanged() const { return FOnColWidthsChanged; }
    void SetOnColWidthsChanged(TNotifyEvent Value) { FOnColWidthsChanged = std::move(Value); }
    const TGetCellEhParamsEvent& OnGetCellParams() const { return FOnGetCellParams; }
    void SetOnGetCellParams(TGetCellEhParamsEvent Value) { FOnGetCellParams = std::move(Value); }

    // ---- Sort marking (DBGridEhSort.cpp)
    using TTitleEhClickEvent = std::function<void(TObject* Sender, Integer ACol, TColumnEh* Column)>;
    // Told to sorting services; the grid itself never reads it.
    bool SortLocal() const { return FSortLocal; }
    void SetSortLocal(bool Value) { FSortLocal = Value; }
    // A Ctrl-held marking of several titles waits for Ctrl to go up.
    bool SortMarking() const { return FSortMarking; }
    // With dghAutoSortMarking: OnSortMarkingChanged, else DefaultApplySorting.
    virtual void SortMarkingChanged();
    virtual void DefaultApplySorting();
    const TNotifyEvent& OnSortMarkingChanged() const { return FOnSortMarkingChanged; }
    void SetOnSortMarkingChanged(TNotifyEvent Value) { FOnSortMarkingChanged = std::move(Value); }
    const TTitleEhClickEvent& OnTitleBtnClick() const { return FOnTitleBtnClick; }
    void SetOnTitleBtnClick(TTitleEhClickEvent Value) { FOnTitleBtnClick = std::move(Value); }
    // Asked twice while a title is drawn (for its colour and marker, then for its font);
    // IsDown tells whether the title button is held down.
    using TGetBtnEhParamsEvent = std::function<void(TObject* Sender, TColumnEh* Column, TFont* AFont,
                                                    TColor& Background, TSortMarkerEh& SortMarker, bool IsDown)>;
    const TGetBtnEhParamsEvent& OnGetBtnParams() const { return FOnGetBtnParams; }
    void SetOnGetBtnParams(TGetBtnEhParamsEvent Value) { FOnGetBtnParams = std::move(Value); }
    // The data column whose title button is held down, -1 none.
    Integer PressedTitleColumn() const { return FDBGridEhState == dgsTitleDown ? FPressedCol : -1; }
    // A released title button: the event, the next marker and, without Ctrl, the sorting.
    void TitleButtonClick(Integer DataCol, bool CtrlHeld);

    // ---- Incremental search (DBGridEhIncSearch.cpp)
    bool InplaceSearching() const { return FInplaceSearching; }
    const String& InplaceSearchText() const { return FInplaceSearchText; }
    // Milliseconds after the last keystroke; negative: no time-out.
    Integer InplaceSearchTimeOut() const { return FInplaceSearchTimeOut; }
    bool InplaceSearchTimerActive() const { return FInplaceSearchTimerActive; }
    // Appends ss and moves to the first record whose current cell starts with the text.
    void StartInplaceSearch(const String& ss, Integer TimeOut, TLocateTextDirectionEh Direction);
    void StopInplaceSearch();
    // The dataset moved for a reason other than a search step.
    void InplaceSearchRecordMoved();

    // ---- Filter row (DBGridEhFilterRow.cpp)
    // The filter through OnApplyFilter or DefaultApplyFilter; the view's left column
    // stays, and an active sum list recalculates, whatever the handler did.
    void ApplyFilter();
    // Every column's filter emptied.
    void ClearFilter();
    virtual void DefaultApplyFilter();
    const TNotifyEvent& OnApplyFilter() const { return FOnApplyFilter; }
    void SetOnApplyFilter(TNotifyEvent Value) { FOnApplyFilter = std::move(Value); }
    // The entries of a filter cell's list: the column's values, then the commands with
    // their codes ("(Empty)" 1 ... "(Order by descending)" 7).
    struct TFilterListItemEh {
        String Text;
        Integer Code = 0;
    };
    std::vector<TFilterListItemEh> FilterListItems(Integer DataCol);
    // A command chosen in a filter cell's list; true when the filter was applied.
    bool FilterListCommand(Integer DataCol, Integer Code);
    // Opens the filter row's editor over a column's filter cell (the cell editor hides).
    void StartFilterEdit(Integer DataCol);
    // Closes it; its text goes into the column's filter.
    void StopFilterEdit();
    TInplaceFilterEditEh* FilterEdit() const { return FFilterEdit; }
    // Ends filter-row editing, then shows the cell editor.
    virtual void ShowCellEditor();
    // The data column of the filter cell being edited, -1 none.
    Integer FilterCol() const { return FFilterCol; }
    bool HasFilterCell(Integer DataCol);

    // ---- Multi-level titles (DBGridEhTitles.cpp)
    // The leaf of each column in the title tree, in column order.
    const std::vector<THeadTreeNode*>& LeafFieldArr() const { return FLeafFieldArr; }
    // Rebuilds the title tree when a caption, width, visibility or the title row changed.
    void UpdateHeadTree();
    void ForgetHeadTree();

    // ---- Sum list events
    const TNotifyEvent& OnSumListRecalcAll() const { return FOnSumListRecalcAll; }
    void SetOnSumListRecalcAll(TNotifyEvent Value) { FOnSumListRecalcAll = std::move(Value); }
    const TNotifyEvent& OnSumListAfterRecalcAll() const { return FOnSumListAfterRecalcAll; }
    void SetOnSumListAfterRecalcAll(TNotifyEvent Value) { FOnSumListAfterRecalcAll = std::move(Value); }

    // ---- Footers
    using TGetFooterParamsEventEh =
        std::function<void(TObject* Sender, Integer DataCol, Integer Row, TColumnEh* Column, TFont* AFont,
                           TColor& Background, TAlignment& Alignment, TGridDrawState State, String& Text)>;
    using TDrawFooterCellEventEh = std::function<void(TObject* Sender, Integer DataCol, Integer Row, TColumnEh* Column,
                                                      const TRect& Rect, TGridDrawState State)>;
    // The text footer row Row of Column shows.
    virtual String GetFooterValue(Integer Row, TColumnEh* Column);
    void DefaultDrawFooterCell(const TRect& Rect, Integer DataCol, Integer Row, TColumnEh* Column,
                               TGridDrawState State);
    void InvalidateFooter();
    const TGetFooterParamsEventEh& OnGetFooterParams() const { return FOnGetFooterParams; }
    void SetOnGetFooterParams(TGetFooterParamsEventEh Value) { FOnGetFooterParams = std::move(Value); }
    const TDrawFooterCellEventEh& OnDrawFooterCell() const { return FOnDrawFooterCell; }
    void SetOnDrawFooterCell(TDrawFooterCellEventEh Value) { FOnDrawFooterCell = std::move(Value); }

    // ---- Painting
    // The data grid paints cell contents itself; the base grid only draws lines.
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value) { FDefaultDrawing = Value; }
    TCustomImageList* TitleImages() const { return FTitleImages; }
    void SetTitleImages(TCustomImageList* Value);
    const TDBGridEhAdvDrawColumnDataEvent& OnAdvDrawDataCell() const { return FOnAdvDrawDataCell; }
    void SetOnAdvDrawDataCell(TDBGridEhAdvDrawColumnDataEvent Value) { FOnAdvDrawDataCell = std::move(Value); }
    // Whether a cell gets a raised frame, by its area, its fixed state and the 3D options.
    virtual bool CellUses3DFrame(Integer ACol, Integer ARow, TGridDrawState AState, const TRect& ARect);
    // The style's rule, or without a style the current cell of a focused grid.
    virtual bool HighlightDataCellColor(Integer DataCol, Integer DataRow, const String& Value, TGridDrawState AState,
                                        TColor& AColor, TFont* AFont);
    virtual bool GetSelectedCellColors(Integer ACol, Integer ARow, const TCellAreaEh& Area, TGridDrawState AState,
                                       bool Selected, TColor& AColor, TFont* AFont);
    virtual void DefaultDrawColumnDataCell(TGridCoord Cell, TGridCoord AreaCell, TColumnEh* Column,
                                           const TRect& AreaRect, TColCellParamsEh* Params);
    void DefaultDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State);
    void DefaultDrawColumnCell(const TRect& Rect, Integer DataCol, TColumnEh* Column, TGridDrawState State);
    // Draws indicator glyph Kind: 0 current, 1 current and selected, 2 editing,
    // 3 inserting, 4 incremental search.
    void DrawIndicatorImage(Integer ACol, Integer ARow, const TRect& ARect, bool Flag, Integer Kind);
    void FillCellBackground(bool Themed, const TRect& ARect, bool Pressed, bool Highlighted, const TRect& InnerRect,
                            bool Is3D);
    void DrawEditButton(TColumnEh* Column, TCanvas* ACanvas, TEditButtonStyleEh Style, const TRect& ButtonRect,
                        const TRect& CellRect, Integer DownButton, bool Active, bool IsFlat, bool IsEnabled,
                        TColor AColor, TBitmap* Glyph);
    void WriteCellTextEh(TColumnEh* Column, TCanvas* ACanvas, const TRect& ARect, bool FillRect, Integer DX,
                         Integer DY, const String& Text, TAlignment Alignment, TTextLayout Layout, bool MultiLine,
                         bool EndEllipsis, Integer LeftMarg, Integer RightMarg);

    // ---- Called by the data link, the columns and the style
    virtual void LinkActive(bool Value);
    virtual void LayoutChanged();
    virtual void DefineFieldMap();
    virtual void RecordChanged(Integer Distance);
    void RecordFieldChanged(TField* Field);
    virtual void GetDataSetFieldList(std::vector<TField*>& List);
    virtual std::unique_ptr<TDBGridColumnsEh> CreateColumns();
    virtual std::unique_ptr<TColumnDefValuesEh> CreateColumnDefValues();
    virtual void StyleChanged() { AutoFitIfNeeded(); }
    // Rebuilds SortMarkedColumns from the titles' sort indexes.
    void SetSortMarkedColumns();
    // The width of a sort index's text in the shared sort-index font.
    virtual Integer MeasureSortIndexText(const String& Text);
    virtual bool IndicatorVisible() { return FOptions.Contains(dgIndicator) || FOptionsEh.Contains(dghShowRecNo); }
    virtual Integer GetTitleRowCount() { return FOptions.Contains(dgTitles) ? 1 : 0; }
    virtual Integer GetFilterRowCount() { return FSTFilter->Visible() ? 1 : 0; }
    virtual bool GridOrEditorFocused();
    TDBGridEhIndicatorTitle* IndicatorTitle() const { return FIndicatorTitle.get(); }
    // Whether a clipboard, delete or select-all action is possible now: an open
    // dataset with records, and for the changing ones a grid that may edit.
    virtual bool CheckCopyAction();
    virtual bool CheckCutAction();
    virtual bool CheckPasteAction();
    virtual bool CheckDeleteAction();
    virtual bool CheckSelectAllAction();
    // Edit commands (DBGridEhEditCommands.cpp): one command run and its check, the host's
    // standard edit actions (run while focused when EditActions holds them), the value of
    // the previous shown record, and column widths fitted to titles, records and footers.
    bool EditCommandAllowed(TDBGridEhEditAction Command);
    void RunEditCommand(TDBGridEhEditAction Command);
    bool ExecuteAction(TBasicAction* Action) override;
    bool UpdateAction(TBasicAction* Action) override;
    void SetValueFromPrevRecord();
    void OptimizeColsWidth(TColumnsEhList* ColumnsList);
    // The selected columns (or all of them) plus the clicked one; others: the clicked one alone.
    void OptimizeSelectedColsWidth(TColumnEh* Clicked);
    virtual void DefaultBuildIndicatorTitleMenu(TPopupMenu*& PopupMenu);
    // The indicator title's menu: the grid's handler builds it when assigned, else the default.
    void BuildIndicatorTitleMenu(TPopupMenu*& PopupMenu);
    const TDBGridEhBuildIndicatorTitleMenu& OnBuildIndicatorTitleMenu() const { return FOnBuildIndicatorTitleMenu; }
    void SetOnBuildIndicatorTitleMenu(TDBGridEhBuildIndicatorTitleMenu Value) {
        FOnBuildIndicatorTitleMenu = std::move(Value);
    }
    // With a title button the indicator title pops the built menu up under itself.
    virtual void DefaultIndicatorTitleMouseDown(TGridCoord Cell, TMouseButton Button, TShiftState Shift, Integer X,
                                                Integer Y);
    const TGridEhCellMouseEvent& OnIndicatorTitleMouseDown() const { return FOnIndicatorTitleMouseDown; }
    void SetOnIndicatorTitleMouseDown(TGridEhCellMouseEvent Value) { FOnIndicatorTitleMouseDown = std::move(Value); }
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Loaded() override;

protected:
    // ---- Filter row's editor and cells (DBGridEhFilterRow.cpp)
    // Makes the filter editor, hidden, over the grid: the grid's font in blue on the fixed
    // colour brightened, flat with the grid; Enter in it applies the filter.
    virtual void CreateFilterEdit();
    // Prepares the editor for a column: its list and drop-down button when the column's
    // filter has values to choose from, and the column's filter text.
    virtual void InitFilterEdit(Integer DataCol);
    // The editor's text into that column's filter (a refused text raises; no repaint).
    virtual void ApplyFilterEditText(Integer DataCol);
    // The editor shows while the filter row is edited and nothing is selected.
    virtual bool CanShowFilterEdit();
    // A filter cell: its text in blue on the brightened fixed colour, with a drop-down
    // button at the cell's end (the left one in a right-to-left grid) when its filter has a
    // value list.
    virtual void DrawSTFilterCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState);
    void DrawMirroredEditButton(TColumnEh* Column, TEditButtonStyleEh Style, const TRect& Button, TColor Background,
                                TBitmap* Glyph);
    // The filter editor goes wherever the cell editor is placed again: with its cell when
    // columns change size or the grid scrolls.
    void UpdateEditor() override;
    void UpdateInplaceEditLoc() override;
    using TCustomGridEh::CMHintShow;
    virtual bool AcquireFocus();
    virtual void InternalLayout();
    // ---- Lookup grids
    // The columns and their default values made again through the factories, for a
    // descendant whose factories the constructor could not reach yet.
    void RecreateColumnsFromFactories();
    virtual void UpdateActive();
    virtual void UpdateRowCount();
    virtual void UpdateColumnTabStopsAndWidths();
    // The row count moves the current cell into range first.
    void SetRowCountKeepCurrent(Integer NewCount);
    void ScrollDataRows(Integer Distance);
    void ScrolledWhileLocked();
    void UpdateHorzScrollBarShown();
    void UpdateLineColors();
    // Text metrics of the grid font: standard row height, edit-button height,
    // word-wrap room and the title row's height.
    void CalcRowMetrics();
    void CalcMultiTitleHeight();
    // Shares the client width among the auto-fitting columns by their InitWidth.
    void FitColumnWidths();
    void ColWidthsChanged() override;
    void DoColumnMoved(Integer FromIndex, Integer ToIndex) override;
    void CreateWnd() override;
    bool EditorCanModify() override;
    // A key the editor may take: a read-only editor takes none; a key-list column
    // takes any (its text picks an entry); otherwise what the field accepts.
    bool EditorAcceptsKey(Char Key) override;
    bool EditorShouldShow() override;
    // A range selection that keeps the cell editor closed.
    bool SelectionBlocksEditor() const;
    void DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) override;
    // Sizing zones: columns over the title rows, rows over the indicator column.
    void CalcSizingState(Integer X, Integer Y, const TGridMetricsEh& M, TGridState& State, Integer& Index,
                         Integer& SizingPos, Integer& SizingOfs) override;
    virtual void DrawIndicatorCell(Integer ACol, Integer ARow, Integer AreaCol, Integer AreaRow, const TRect& ARect,
                                   TGridDrawState AState, const TCellAreaEh& CellType);
    virtual void DrawTitleCell(Integer ACol, Integer ARow, Integer AreaCol, Integer AreaRow, const TRect& ARect,
                               TGridDrawState AState, const TCellAreaEh& CellType);
    virtual void DrawDataCell(Integer ACol, Integer ARow, Integer AreaCol, Integer AreaRow, const TRect& ARect,
                              TGridDrawState AState, const TCellAreaEh& CellType);
    virtual void DrawFooterCell(Integer ACol, Integer ARow, Integer AreaCol, Integer AreaRow, const TRect& ARect,
                                TGridDrawState AState, const TCellAreaEh& CellType);
    void Dispatch(TMessage& Message) override;
    // An automatic-drag press reaches the grid with the mode manual (DBGridEhServices.cpp).
    void WndProc(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;
    void DefineProperties(TFiler* Filer) override;
    // Input (DBGridEhInput.cpp): the title buttons, the pending sort marking and the
    // incremental search come before the base grid's handling.
    // Keyboard and cell navigation (DBGridEhKeys.cpp): the grid's whole key map.
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    Integer GetCellEditLimit() override;
    String GetCellEditMask(Integer ACol, Integer ARow) override;
    String GetCellEditText(Integer ACol, Integer ARow) override;
    void SetCellEditText(Integer ACol, Integer ARow, const String& Value) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    // Mouse over records (DBGridEhMouse.cpp): record, cell and rectangle selection,
    // live column sizing, check-box cells and rows sized with the mouse.
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void DblClick() override;
    void RowHeightsChanged() override;
    // The search shortcut reaches the grid from its cell editor too.
    bool EditorForwardsKey(Word Key, TShiftState Shift) override;
    virtual void DoColEnter() {
        UpdateIme();
        FireNotifyEh(FOnColEnter);
    }
    // The input method of the current column: the one the grid had when its window was made,
    // or the column's own; the grid and its cell editor take it, and the focused one of them
    // applies it at once.
    void UpdateIme();
    virtual void DoColExit() { FireNotifyEh(FOnColExit); }
    virtual void DoCellClick(TColumnEh* Column) {
        if (FOnCellClick) FOnCellClick(Column);
    }
    virtual void DoEditButtonClick() { FireNotifyEh(FOnEditButtonClick); }
    // The wheel moves the dataset one record.
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    void TopLeftChanged() override;
    void CreateParams(TCreateParams& Params) override;
    // The canvas lets go of the old window's device context.
    void DestroyWnd() override;
    // Title, footer and column fonts and the columns' widths follow the form's scale.
    void ChangeScale(Integer M, Integer D) override;
    // Scales the columns' fonts and widths inside the columns' update.
    void ScaleColumns(Integer M, Integer D);
    // Heights of the title tree below Node: each child's text measured in its width
    // (word-wrapped, or upright for a vertical title), the children of one node
    // sharing the tallest total; answers and stores Node's height.
    Integer SetChildTreeHeight(THeadTreeNode* Node);
    void FlatChanged() override;
    void DoExit() override;
    virtual void DoDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State) {
        if (FOnDrawDataCell) FOnDrawDataCell(this, Rect, Field, State);
    }
    virtual void DoDrawColumnCell(const TRect& Rect, Integer DataCol, TColumnEh* Column, TGridDrawState State) {
        if (FOnDrawColumnCell) FOnDrawColumnCell(this, Rect, DataCol, Column, State);
    }

private:
    friend class TGridDataLinkEh;
    friend class TColumnEh;
    friend class TDBGridColumnsEh;
    friend class THeadTreeNode;
    // Every grid is a user of the scratch bitmap; declared first, it is given up last.
    TSharedGridBitmapUserEh FSharedBitmapUser;
    // ---- Painting services and window messages
    bool HandleServiceMessage(TMessage& Message);
    // Sizing zones, cursors and automatic drags.
    bool SetGridCursor();
    bool FAutoDrag = false;
    void PaintBuffered(TMessage& Message);
    void FollowClientSize(bool CheckIndicator);
    void CancelGridState();
    void FocusChanged();
    Integer FContraColCountEh = 0;
    bool FBufferedPaint = false;
    Integer FBorderWidth = 0;
    // ---- Scrolling
    bool HandleScrollMessage(TMessage& Message);
    void VertScrollMessage(WORD Code);
    void VertThumbPosition();
    void HorzScrollMessage(TMessage& Message);
    // Pixels of the scrolling columns scrolled out at the left, and at most.
    void SmoothHorzExtent(Integer& Current, Integer& Largest);
    bool FThumbTracked = false;
    TGridCoord FOldTopLeftEh{};
    TNotifyEvent FOnTopLeftChanged;
    // ---- In-memory table mode and tree display
    TInterfacePtr<IMemTableEh> FIntMemTable;
    TDBGridEhMemTableReceiver FMemTableReceiver{this};
    TGetRowHeightEventEh FOnGetRowHeight;
    Integer FInstantReadDepth = 0;
    void UpdateMemTableRowCount();
    // A tree's rows are measured as they come into view: from FromRow to the view's end.
    void RemeasureTreeRowsFrom(Integer FromRow);
    void FetchRecordsForView();
    bool MemTableTreeKey(Char Key);
    // Scrolling with the table moves the grid's top row, not the dataset.
    void MemTableVertScroll(WORD Code);
    void FillMemTableScrollInfo(SCROLLINFO& Info);
    bool MemTableWheel(bool Down, TShiftState Shift, TPoint MousePos);
    TMouseWheelUpDownEventEh FOnMouseWheelDown, FOnMouseWheelUp;
    // The tree glyph of the current record's own level.
    Integer TreeButtonKind(Integer DataRow);
    // ---- Property side effects and layout storage
    TGridOptions BaseGridOptionsOf(TDBGridOptions Value, TDBGridEhOptions ValueEh) const;
    void SyncColumnResizeOptions(TDBGridOptions NewOptions, TDBGridEhOptions NewOptionsEh);
    void KeepFirstSortMarker();
    void TitleFontChanged();
    void SaveColumnsTo(TLayoutStorageEh& Storage);
    void RestoreColumnsFrom(TLayoutStorageEh& Storage, TColumnEhRestoreParams RestoreParams);
    void RestoreGridValueFrom(TLayoutStorageEh& Storage, TDBGridEhRestoreParams RestoreParams);
    bool FRowSizingAllowed = false;
    bool FSelfChangingTitleFont = false;
    void RebuildDefaultColumns();
    // The text margins of a cell: DX and DY, and the text rectangle for a raised frame.
    void CellTextMargins(bool Is3D, TRect& TextRect, Integer& DX, Integer& DY);
    void DrawRaisedFrame(const TRect& ARect, bool Pressed);
    // The grid's text of Column for the record in buffer row DataRow, as painted.
    String DuplicateTextOfRow(TColumnEh* Column, Integer DataRow);
    void DrawCellCheckBox(const TRect& ARect, TCheckBoxState State);
    void DrawRequiredMark(const TRect& ARect);
    void DrawColumnEditButtons(TColumnEh* Column, const TRect& CellRect, Integer ButtonsLeft, Integer ButtonsWidth,
                               bool Is3D);
    void DrawSortMarker(TColumnEh* Column, TSortMarkerEh Marker, const TRect& CellRect, const TRect& InnerRect,
                        Integer IndexWidth, bool Highlighted, Integer PressedOffset);
    void DrawRecNoText(const TRect& ARect, Integer Number);
    void DrawGraphicDataCell(const TRect& ARect, TColumnEh* Column);
    void SyncSumListDataSet();
    bool DefaultColumnsMatchFields();
    void RescaleAutoFitWidths(Integer DataCol, TColumnEh* Column, Integer NewWidth);
    void ColWidthsChangedInLayout();
    // Gives the grid a column's own width. One visible column's new width changes nothing
    // else of the layout (unless titles share headers), so the grid keeps its layout and
    // only that column's map, tab stop and the row count are brought up to date.
    void ApplyColumnWidth(TColumnEh* Column);
    bool ColumnWidthNeedsLayout(TColumnEh* Column, Integer Raw) const;
    void UpdateColumnTabStop(Integer DataCol);
    // The field map and tab stop of a column whose field changed and width did not.
    void RefreshColumnField(TColumnEh* Column);
    // Ends the layout level a new column's constructor opened. A visible column appended
    // to a grid whose layout is up to date only adds its own grid column; anything else
    // lays the grid out in full.
    void EndLayoutAfterAdd(TColumnEh* Column);
    // Runs a layout step and lets the layout level go after it, also when the step raises
    // (the step's exception then passes on, not one from letting go).
    void RunThenEndLayoutQuiet(const std::function<void()>& Step);
    bool CanAppendColumnInPlace(TColumnEh* Column);
    void AppendColumnInPlace(TColumnEh* Column);
    // What a layout derives from the columns before it measures anything: the data link's
    // field map, the visible columns and the grid's column counts.
    void ListColumns();
    // After a layout step raised, the lists are made to agree with the columns again, so that
    // nothing the failed layout half listed (or listed of a column that then went) is left;
    // an error of this second listing gives way to the first.
    void RelistColumnsAfterFailure() noexcept;
    // A column whose making raised after the grid listed it leaves the columns and the lists
    // before the error leaves its constructor.
    void ColumnNotMade(TColumnEh* Column) noexcept;
    // A layout that raised where no caller can be told (a column freeing itself) runs again
    // from the grid's next message, which reports what it raises.
    void LayoutFromNextMessage();
    // A count or size of the layout, not below 0; a change lays the grid out again.
    void SetLayoutCount(Integer& Field, Integer Value);
    void ShowColumnMenu(TMessage& Message);
    void ForgetRemovedField(TComponent* AComponent);
    void ReadColumns(TReader* Reader);
    void WriteColumns(TWriter* Writer);
    bool StoreColumns();

    TDBGridEhAllowedOperations FAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh};
    TDBGridEhAllowedSelections FAllowedSelections{gstRecordBookmarks, gstRectangle, gstColumns, gstAll};
    bool FAutoFitColWidths = false;
    TDBGridEhCenter* FCenter = nullptr;
    std::unique_ptr<TColumnDefValuesEh> FColumnDefValues;
    std::unique_ptr<TDBGridColumnsEh> FColumns;
    std::unique_ptr<TGridDataLinkEh> FDataLink;
    TDBGridEhEditActions FEditActions;
    TColor FFooterColor = clWindow;
    std::unique_ptr<TFont> FFooterFont;
    Integer FInterlinear = 4;
    bool FLayoutFromDataset = false;
    Byte FLayoutLock = 0;
    Integer FInplaceEditorButtonWidth = 0;
    Integer FInplaceEditorButtonHeight = 0;
    TDBGridOptions FOptions;
    TDBGridEhOptions FOptionsEh;
    bool FReadOnly = false;
    TDBGridEhStyle* FStyle = nullptr;
    std::unique_ptr<TFont> FTitleFont;
    Byte FIndicatorOffset = 1;
    Byte FUpdateLock = 0;
    bool FRepaintAfterUpdate = false;
    Integer FOldActiveRecord = -1;
    bool FTryUseMemTableInt = true;
    std::unique_ptr<TSTDBGridEhFilter> FSTFilter = std::make_unique<TSTDBGridEhFilter>(this);
    std::unique_ptr<TDBGridEhScrollBar> FHorzScrollBar = std::make_unique<TDBGridEhScrollBar>(this, sbHorizontal);
    std::unique_ptr<TVertDBGridEhScrollBar> FVertScrollBar = std::make_unique<TVertDBGridEhScrollBar>(this);
    std::unique_ptr<THeadTreeNode> FHeadTree = std::make_unique<THeadTreeNode>(u"Root", 0, 0);
    bool FFilterEditMode = false;
    Integer FNewRowHeight = 0;
    Integer FRowLines = 0;
    Integer FStdDefaultRowHeight = 0;
    Integer FTitleRowHeight = 0;
    Integer FTitleHeight = 0;
    Integer FTitleLines = 0;
    Integer FTitleHeightFull = 0;
    bool FAllowWordWrap = false;
    Integer FRecNoTextWidth = 0;
    bool FSizeChanged = false;
    bool FSumListRecalcing = false;
    bool FApplyingColumnWidth = false;
    TScrollBarVisibleModeEh FVertScrollBarVisibleMode = sbAutoShowEh;
    Integer FSelRow = 0;
    bool FEvenRowColorStored = false, FOddRowColorStored = false;
    TDBGridEhBuildIndicatorTitleMenu FOnBuildIndicatorTitleMenu;
    TImeMode FOriginalImeMode = imDontCare;
    TImeName FOriginalImeName;
    TColor FEvenRowColor = clWindow, FOddRowColor = clWindow;
    bool FAcquireFocus = true;
    std::unique_ptr<TColCellParamsEh> FColCellParamsEh;
    std::unique_ptr<TDBGridEhIndicatorTitle> FIndicatorTitle = std::make_unique<TDBGridEhIndicatorTitle>(this);
    bool FDrawMemoText = false;
    bool FDrawGraphicData = false;
    bool FDefaultDrawing = true;
    TGetFooterParamsEventEh FOnGetFooterParams;
    TDrawFooterCellEventEh FOnDrawFooterCell;
    TCustomImageList* FTitleImages = nullptr;
    TChangeLink FTitleImageChangeLink;
    TDBGridEhAdvDrawColumnDataEvent FOnAdvDrawDataCell;
    std::unique_ptr<TFont> FDummiFont = std::make_unique<TFont>();
    Integer FFooterRowCount = 0;
    Integer FFrozenCols = 0;
    Integer FMinAutoFitWidth = 0;
    Integer FPressedCol = -1;
    std::unique_ptr<TColumnsEhList> FSortMarkedColumns;
    std::unique_ptr<TDBGridEhSumList> FSumList;
    bool FTopLeftVisible = true;
    bool FUpdateFields = true;
    bool FUseMultiTitle = false;
    std::unique_ptr<TColumnsEhList> FVisibleColumns;
    Integer FVTitleMargin = 10;
    bool FColWidthsChanged = false;
    bool FEditorReadOnlyStored = false;
    bool FEditorReadOnly = false;
    TMovedEvent FOnColumnMoved;
    TGridEhCellMouseEvent FOnIndicatorTitleMouseDown;
    TNotifyEvent FOnColWidthsChanged;
    TNotifyEvent FOnColEnter, FOnColExit, FOnEditButtonClick;
    TDBGridEhClickEvent FOnCellClick;
    TDrawDataCellEventEh FOnDrawDataCell;
    TDrawColumnCellEventEh FOnDrawColumnCell;
    void FireNotifyEh(const TNotifyEvent& Event) {
        if (Event) Event(this);
    }
    TGetCellEhParamsEvent FOnGetCellParams;
    TBookmark FLockedBookmark;
    Integer FLockedOffset = 0;
    TBookmark FLockedCurrent;
    // Sort marking, incremental search, titles and sum-list events.
    bool FSortLocal = false;
    bool FSortMarking = false;
    TNotifyEvent FOnSortMarkingChanged;
    TTitleEhClickEvent FOnTitleBtnClick;
    TGetBtnEhParamsEvent FOnGetBtnParams;
    TPoint FTitleDownPoint;
    bool TitleButtonMouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    bool TitleButtonMouseMove(TShiftState Shift, Integer X, Integer Y);
    bool TitleButtonMouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    // The data column of a title button under the client point, -1 none.
    Integer TitleButtonColumnAt(Integer X, Integer Y);
    void ApplyPendingSortMarking();
    void ApplySortMarkingOnExit();
    // Timer 2, the characters of the search and the focus leaving during a Ctrl marking.
    bool DispatchSortAndSearch(TMessage& Message);
    bool FInplaceSearching = false;
    String FInplaceSearchText;
    Integer FInplaceSearchTimeOut = 0;
    bool FInplaceSearchTimerActive = false;
    bool FInplaceSearchStepping = false;
    bool InplaceSearchKeyDown(Word& Key, TShiftState Shift);
    bool InplaceSearchTakesChar(Char Ch);
    void InplaceSearchKeyPress(Char Ch);
    bool HandleInplaceSearchTimer(TMessage& Message);
    void RestartInplaceSearchTimer();
    void StopInplaceSearchTimer();
    void ShowFindDialogFor(const String& Text);
    // The search text over the start of the current cell's text.
    void DrawInplaceSearchText(TColumnEh* Column, const TRect& TextRect, Integer DX, Integer DY,
                               TAlignment Alignment, const String& Text);
    TNotifyEvent FOnApplyFilter;
    TInplaceFilterEditEh* FFilterEdit = nullptr;  // owned as a child component
    Integer FFilterCol = -1;
    void FilterEditKeyDown(Word& Key, TShiftState Shift);
    bool FilterRowMouseDown(TMouseButton Button, Integer X, Integer Y);
    // Up on the first record (or Ctrl+Up) goes into the filter row.
    bool FilterRowKeyDown(Word& Key, TShiftState Shift);
    // The next (Step 1) or previous (-1) column with a filter cell, wrapping round.
    Integer NextFilterColumn(Integer From, Integer Step);
    // Places the editor over the filter cell being edited (hidden while the cell is out of
    // view); re-initialised, it is prepared for its column, focused and all its text selected.
    void PlaceFilterEdit(bool Reinitialise);
    void HideFilterEdit();
    // Filter row: the editor's text kept on every change; what the grid passes on to it.
    void StoreTypedFilterText();
    void ScrollColumnIntoView(Integer RawCol);
    bool FilterEditTakesMessage(TMessage& Message);
    std::vector<THeadTreeNode*> FLeafFieldArr;
    String FHeadTreeStamp;
    String HeadTreeStamp();
    // The header cells above a column's leaf, outermost first, painted into its title cell.
    Integer DrawTitleAncestors(TColumnEh* Column, const TRect& ARect);
    TNotifyEvent FOnSumListRecalcAll, FOnSumListAfterRecalcAll;
    void FooterFontChanged();
    static void FireNotifyOf(const TNotifyEvent& Event, TObject* Sender) {
        if (Event) Event(Sender);
    }
    // The selection: its members come last so that they go first.
    TDBGridEhState FDBGridEhState = dgsNormal;
    // Keyboard and cell navigation (DBGridEhKeys.cpp)
    String FEditText;
    Variant FEditKeyValue;
    bool FInColExit = false;
    void CtrlKeyDown(Word Key, TShiftState Shift);
    void PlainKeyDown(Word Key, TShiftState Shift);
    void EscapeKeyDown();
    bool UntouchedInsert();
    void NextRow(TShiftState Shift, bool Select);
    void PriorRow(TShiftState Shift, bool Select);
    void TabMove(bool Forward);
    void NullValueCellOnDelete(Word Key, TShiftState Shift);
    bool CycleValueOnSpace(Char Ch);
    void DeleteCurrentRecords();
    // The edited text fills the cell's mask, or EDBEditError: checked by the shown editor
    // (which takes the caret there), else on the text the hidden editor left behind.
    void ValidateEditText();
    void UpdateKeyPickListData(TColumnEh* Column);
    void UpdateLookupData(TColumnEh* Column, TField* Field);
    // Mouse over records (DBGridEhMouse.cpp)
    TPoint FDownMousePos{};
    TPoint FMoveMousePos{};
    TGridCoord FPressedCell{-1, -1};
    bool FDataTracking = false;
    bool FIndicatorPressed = false;
    bool FDefaultRowChanged = false;
    TColumnEh* ColumnAtRaw(Integer RawCol);
    bool TracingColSizing();
    TColumnEh* FittingBorderColumnAt(Integer X, Integer Y);
    bool OptimizeWidthOnBorderDblClick(TShiftState Shift, Integer X, Integer Y);
    bool StepValueOnDblClick(TGridCoord Cell, TShiftState Shift);
    bool StartTracedColSizing(TMouseButton Button, Integer X, Integer Y);
    void TraceColSizing(Integer X);
    void DataRowMouseDown(TGridCoord Cell, TMouseButton Button, TShiftState Shift);
    void TrackDataMouse(TShiftState Shift, Integer X, Integer Y, bool Moved);
    void StopDataTracking();
    // Edit commands (DBGridEhEditCommands.cpp)
    Integer OptimalTitleWidth(TColumnEh* Column, TCanvas* ACanvas);
    Integer OptimalCellWidth(TColumnEh* Column, TCanvas* ACanvas);
    Integer OptimalFootersWidth(TColumnEh* Column, TCanvas* ACanvas);
    bool FSelecting = false;
    TBookmark FSelectionAnchor;
    bool FSelectionAnchorSelected = false;
    bool FAntiSelection = false;
    bool FSelectionActive = false;
    bool FTimerActive = false;
    Integer FTimerInterval = -1;
    TNotifyEvent FOnSelectionChanged;
    std::unique_ptr<TBookmarkListEh> FSelectedRows;
    std::unique_ptr<TDBGridEhSelection> FSelection;
    // Answers whether the dataset moved.
    bool WalkOneRow(Integer Direction, bool Select);
    // Timer 1 while selecting: true when it was the auto-scroll's tick.
    bool HandleSelectionTimer(TMessage& Message);
    // Cell tool-tips.
    TDBGridEhDataHintShowEvent FOnDataHintShow;
    TDBGridEhHintShowPauseEvent FOnHintShowPause;
    std::unique_ptr<TFont> FHintFont;
    bool HandleHintMessage(TMessage& Message);
    // The cell tool-tip, after the control's own CM_HINTSHOW handling (which stays reachable
    // under its name beside it).
    void CMHintShow(THintInfo& Info);
    void CMHintShowPause(Integer& Pause);
    // The data column under a client point with its cell and area; null elsewhere.
    TColumnEh* HintColumnAt(TPoint At, TGridCoord& Cell, TCellAreaEh& Area);
    // Shows Text over Rect when it does not fit (or a right-aligned text ends short of the
    // column's right edge), at the place its alignment draws it; else no tool-tip.
    void PlaceCellToolTip(THintInfo& Info, const String& Text, TRect Rect, Integer ColumnRight,
                          TAlignment Alignment, bool WordWrap, TFont* Font, bool NeverFits);
    // Record moving.
    TGridMoveRecordsEventEh FOnMoveRecords;
    Integer FMoveRowSour = -1, FMoveRowDest = -1;
    TBookmark FMoveBookmarkSour;
    Integer FMoveRowSourLevel = -1, FMoveRowDestLevel = -1;
    Integer FMoveMarkerLeft = 0;
    bool FMoveMarkerShown = false;
    TPoint FMoveMarkerFrom{}, FMoveMarkerTo{};
    void DrawMoveMarker();
    void EraseMoveMarker();
    void PaintMoveMarker();
    // Scrolls one record (ordinary) or row (in-memory table) past the data rows' Edge.
    void ScrollForRowMoving(Integer Direction);

    // ---- The cell editor (DBGridEhInplaceEdit.cpp) and the presses that reach it or
    // drag, select columns and move them with the right button (DBGridEhMousePress.cpp)
public:
    // The cell editor as the data grid makes it, once made.
    class TDBGridInplaceEdit* DBInplaceEditor() const;
    // Fires for a released click on a column's title.
    const TDBGridEhClickEvent& OnTitleClick() const { return FOnTitleClick; }
    void SetOnTitleClick(TDBGridEhClickEvent Value) { FOnTitleClick = std::move(Value); }
    // A press on a selected cell of a grid that drags automatically waits for the next move.
    bool SelectedCellPressed() const { return FSelectedCellPressed; }

protected:
    TInplaceEdit* CreateEditor() override;
    virtual void DoTitleClick(TColumnEh* Column) {
        if (FOnTitleClick) FOnTitleClick(Column);
    }

private:
    friend class TDBGridInplaceEdit;
    bool FSelectedCellPressed = false;
    bool FSwapButtons = false;
    TDBGridEhClickEvent FOnTitleClick;
    bool ColumnSelectionMouseDown(TShiftState Shift, Integer X, Integer Y);
    bool ColumnSelectionMouseMove(Integer X, Integer Y);
    bool SwapButtonsMouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    bool SwapButtonsMouseUp(TShiftState Shift, Integer X, Integer Y);
    bool SelectedCellMouseDown(TMouseButton Button, TShiftState Shift);
    bool SelectedCellMouseMove(Integer X, Integer Y);
    bool SelectedCellMouseUp(TShiftState Shift);
    void PressEditButtonStrip(TGridCoord Cell, TGridCoord OldCell, TMouseButton Button);
    void ClickOnRelease(TMouseButton Button, Integer X, Integer Y, TGridState BaseState);
    // PgDn with the in-memory table: the rows of the next page are fetched first.
    void FetchRowsForNextPage();
    // The numeric pad's *, + and - toggle, open and close the current tree node; typed as
    // characters in a tree they open no editor and change nothing.
    void MemTableTreeKeyDown(Word Key);
    bool MemTableTreeCharTaken(Char Key);

    // ---- Whether a title acts as a button (DBGridEhSort.cpp)
public:
    using TCheckTitleEhBtnEvent = std::function<void(TObject* Sender, Integer ACol, TColumnEh* Column, bool& Enabled)>;
    const TCheckTitleEhBtnEvent& OnCheckButton() const { return FOnCheckButton; }
    void SetOnCheckButton(TCheckTitleEhBtnEvent Value) { FOnCheckButton = std::move(Value); }
    // The title's TitleButton flag as OnCheckButton leaves it; False for an invalid column.
    bool CheckTitleButton(Integer DataCol);

private:
    TCheckTitleEhBtnEvent FOnCheckButton;
};

// The grid's footer aggregator.
class TDBGridEhSumList : public TDBSumListProducer {
    QV_CLASS(TDBGridEhSumList, TDBSumListProducer)
    explicit TDBGridEhSumList(TCustomDBGridEh* AOwner);
};

class TDBGridEh : public TCustomDBGridEh {
    QV_CLASS(TDBGridEh, TCustomDBGridEh)
    using TCustomDBGridEh::TCustomDBGridEh;
};
