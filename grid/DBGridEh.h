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
#include "grid/DBSumLst.h"
#include "grid/DataSetRoutinesEh.h"
#include "grid/DropDownListEh.h"
#include "grid/EditButtonsEh.h"
#include "grid/GridsEh.h"
#include "grid/PropFilerEh.h"
#include "grid/ExtraRowEh.h"
#include "platform/db/DB.h"
#include "platform/rtl/Collection.h"
#include "platform/rtl/SwapIntegers.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/StringList.h"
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

// The deferred layout has a number of its own: the drop-down windows' grip message
// (WM_SIZEGRIPPOSITION) is WM_USER + 100, and a grid inside a drop-down window must
// not take a grip move for a layout request or the other way round.
constexpr UINT WM_DEFERREDLAYOUTEH = WM_USER + 120;

enum TDBGridOption {
    dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
    dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect
};
using TDBGridOptions = TSet<TDBGridOption, 16>;

enum TDBGridEhOption {
    dghFixed3D, dghFrozen3D, dghFooter3D, dghData3D, dghResizeWholeRightPart, dghHighlightFocus,
    dghClearSelection, dghFitRowHeightToText, dghAutoSortMarking, dghMultiSortMarking, dghEnterAsTab,
    dghTraceColSizing, dghIncSearch, dghPreferIncSearch, dghRowHighlight, dghDblClickOptimizeColWidth,
    dghDialogFind, dghRecordMoving, dghShowRecNo, dghColumnResize, dghColumnMove, dghAutoFitRowHeight
};
using TDBGridEhOptions = TSet<TDBGridEhOption, 32>;

enum TDBGridEhAllowedOperation { alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh };
using TDBGridEhAllowedOperations = TSet<TDBGridEhAllowedOperation, 8>;
enum TDBGridEhSelectionType { gstNon, gstRecordBookmarks, gstRectangle, gstColumns, gstAll };
using TDBGridEhAllowedSelections = TSet<TDBGridEhSelectionType, 8>;
enum TDBGridEhEditAction { geaCutEh, geaCopyEh, geaPasteEh, geaDeleteEh, geaSelectAllEh };
using TDBGridEhEditActions = TSet<TDBGridEhEditAction, 8>;
enum TDBGridEhState {
    dgsNormal, dgsRowSelecting, dgsColSelecting, dgsRectSelecting, dgsPosTracing, dgsTitleDown, dgsColSizing,
    dgsRowMoving
};

enum TColumnEhRestoreParam {
    crpColIndexEh, crpColWidthsEh, crpSortMarkerEh, crpColVisibleEh, crpDropDownRowsEh, crpDropDownWidthEh
};
using TColumnEhRestoreParams = TSet<TColumnEhRestoreParam, 8>;
enum TDBGridEhRestoreParam {
    grpColIndexEh, grpColWidthsEh, grpSortMarkerEh, grpColVisibleEh, grpRowHeightEh, grpDropDownRowsEh,
    grpDropDownWidthEh
};
using TDBGridEhRestoreParams = TSet<TDBGridEhRestoreParam, 8>;

enum TSortMarkerEh { smNoneEh, smDownEh, smUpEh };
QV_ENUM_NAMES(TSortMarkerEh, u"smNoneEh", u"smDownEh", u"smUpEh")
enum TTextOrientationEh { tohHorizontal, tohVertical };
QV_ENUM_NAMES(TTextOrientationEh, u"tohHorizontal", u"tohVertical")
enum TColumnButtonStyleEh { cbsAuto, cbsEllipsis, cbsNone, cbsUpDown, cbsDropDown };
// How a column's cells show and edit their value.
enum TColumnEhType { ctCommon, ctPickList, ctLookupField, ctKeyPickList, ctKeyImageList, ctCheckboxes, ctGraphicData };
enum TEditStyle { esSimple, esEllipsis, esPickList, esDataList, esDateCalendar, esUpDown, esDropDown };
enum TDBGridColumnsState { csDefault, csCustomized };

enum TColumnEhValue {
    cvColor, cvWidth, cvFont, cvAlignment, cvReadOnly, cvTitleColor, cvTitleCaption, cvTitleAlignment, cvTitleFont,
    cvTitleButton, cvTitleEndEllipsis, cvTitleToolTips, cvTitleOrientation, cvImeMode, cvImeName, cvWordWrap,
    cvLookupDisplayFields, cvCheckboxes, cvAlwaysShowEditButton, cvEndEllipsis, cvAutoDropDown, cvDblClickNextVal,
    cvToolTips, cvDropDownSizing, cvDropDownShowTitles, cvLayout, cvHighlightRequired, cvBiDiMode, cvTextEditing
};
using TColumnEhValues = TSet<TColumnEhValue, 32>;

enum TDBGridEhStyleIndicatorTitleMenuEh { itmVisibleColumnsEh, itmCut, itmCopy, itmPaste, itmDelete, itmSelectAll };
using TDBGridEhStyleIndicatorTitleMenusEh = TSet<TDBGridEhStyleIndicatorTitleMenuEh, 8>;

class TCustomDBGridEh;
class TColumnEh;
class TPopupDataGridEh;

using TDBGridEhClickEvent = std::function<void(TColumnEh* Column)>;
using TDrawDataCellEventEh = std::function<void(TObject* Sender, const TRect& Rect, TField* Field, TGridDrawState State)>;
using TDrawColumnCellEventEh = std::function<void(TObject* Sender, const TRect& Rect, Integer DataCol, TColumnEh* Column,
                                                  TGridDrawState State)>;
class TDBGridColumnsEh;
class TDBGridEhSumList;
class TColCellParamsEh;
// A column's own writing of an edited value: it may change all four arguments.
using TColCellUpdateDataEventEh =
    std::function<void(TObject* Sender, String& Text, Variant& Value, bool& UseText, bool& Handled)>;
using TDBGridEhAdvDrawColumnDataEvent =
    std::function<void(TCustomDBGridEh* Sender, TGridCoord Cell, TGridCoord AreaCell, TColumnEh* Column,
                       const TRect& ARect, TColCellParamsEh* Params, bool& Processed)>;
using TColCellParamsEventEh = std::function<void(TObject* Sender, bool EditMode, TColCellParamsEh* Params)>;

// Where a grid cell lies: column area 0 indicator, 1 data; row area 0 title,
// 1 filter row, 2 data, 4 footer; indices relative to their area.
struct TCellAreaEh {
    Byte ColArea = 0;
    Byte RowArea = 0;
    Integer Col = 0;
    Integer Row = 0;
    bool operator==(const TCellAreaEh&) const = default;
};

// Cell tool-tips: what the hint of a data cell will be, in the grid's client coordinates
// while the handlers fill it.
struct TDBGridEhDataHintParams {
    TPoint HintPos{};
    Integer HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    TFont* HintFont = nullptr;  // the grid's hint font
    TRect CursorRect{};
    Integer ReshowTimeout = 0;
    Integer HideTimeout = 0;
    String HintStr;
};
using TDBGridEhDataHintShowEvent =
    std::function<void(TCustomDBGridEh* Sender, TPoint CursorPos, TGridCoord Cell, TPoint InCellCursorPos,
                       TColumnEh* Column, TDBGridEhDataHintParams& Params, bool& Processed)>;
using TDBGridEhHintShowPauseEvent =
    std::function<void(TCustomDBGridEh* Sender, TPoint CursorPos, TGridCoord Cell, TPoint InCellCursorPos,
                       TColumnEh* Column, Integer& HintPause, bool& Processed)>;

// The cell parameters refilled for every data cell and handed to the grid's and
// the column's cell-parameter events.
class TColCellParamsEh : public TObject {
    QV_CLASS(TColCellParamsEh, TObject)
    TAlignment Alignment = taLeftJustify;
    bool BlankCell = false;
    TColor Background = clWindow;
    bool SuppressActiveCellColor = false;
    TCheckBoxState CheckboxState = cbUnchecked;
    Integer Col = 0;
    Integer Row = 0;
    TFont* Font = nullptr;  // not owned
    Integer ImageIndex = -1;
    bool ReadOnly = false;
    TGridDrawState State;
    String Text;
    bool TextEditing = true;
    TRect CellRect;
};

// A list of columns that owns none of them.
class TColumnsEhList : public TObject {
    QV_CLASS(TColumnsEhList, TObject)
    void Add(TColumnEh* Column) { FItems.push_back(Column); }
    void Clear() { FItems.clear(); }
    void Remove(TColumnEh* Column);
    Integer IndexOf(TColumnEh* Column) const;
    void Exchange(Integer A, Integer B) { std::swap(FItems.at(A), FItems.at(B)); }
    Integer Count() const { return static_cast<Integer>(FItems.size()); }
    TColumnEh* Items(Integer Index) const { return FItems.at(Index); }

private:
    std::vector<TColumnEh*> FItems;
};

// ==== Filter-row expressions ====================================================
// What a user types into a cell of the filter row («> 100», «In (1,2,3)», «~ abc»,
// «>= 01.01.2015 AND < NOW») read into at most two conditions joined by AND or OR.

enum TSTOperandTypeEh { botNon, botString, botNumber, botDateTime, botBoolean };
enum TSTFilterOperatorEh {
    foNon, foEqual, foNotEqual, foGreaterThan, foLessThan, foGreaterOrEqual, foLessOrEqual, foLike, foNotLike,
    foIn, foNotIn, foNull, foNotNull, foAND, foOR, foValue
};

struct TSTFilterExpressionEh {
    TSTOperandTypeEh ExpressionType = botNon;
    TSTFilterOperatorEh Operator1 = foNon;
    Variant Operand1;
    TSTFilterOperatorEh Relation = foNon;
    TSTFilterOperatorEh Operator2 = foNon;
    Variant Operand2;
};

// Both conditions and the relation to foNon, both operands Null; the type stays.
void ClearSTFilterExpression(TSTFilterExpressionEh& Expression);
// Reads Text into Expression, whose ExpressionType the caller sets first. Numbers and
// dates convert by FormatSettings(); "NOW" stays text to be evaluated when filtering.
// True when the text holds a second condition. Malformed text raises Exception with
// its message followed by the trimmed text; on an error Expression keeps what was read.
bool ParseSTFilterExpression(const String& Text, TSTFilterExpressionEh& Expression);
// The text that writes an operator back into a filter cell ("" for foNon and foValue).
String STFilterOperatorText(TSTFilterOperatorEh Operator);
// The kind of operand a column of that field type compares.
TSTOperandTypeEh STOperandTypeOfField(TFieldType FieldType);
// The keywords a localisation may add to NOT, AND, OR, IN and NULL.
extern const TResStringRec SNotSTFilterOperatorEh;
extern const TResStringRec SAndSTFilterOperatorEh;
extern const TResStringRec SOrSTFilterOperatorEh;
extern const TResStringRec SInSTFilterOperatorEh;
extern const TResStringRec SNullSTFilterOperatorEh;

// ==== Unit routines ===============================================================

class TDBGridEhStyle;
class TDBGridEhCenter;

struct TFontDataEh {
    Integer Height = 0;
    TFontPitch Pitch = fpDefault;
    TFontStyles Style;
    TFontCharset Charset = 0;
    String Name;
    TColor Color = clWindowText;
};
void SaveFontData(TFont* Font, TFontDataEh& Data);
// Sets only the attributes that differ, so that an unchanged font fires no change.
void RestoreFontData(const TFontDataEh& Data, TFont* Font);
// An anisotropic mapping that draws right to left when Mirrored.
void MirrorCanvas(TCanvas* Canvas, bool Mirrored, Integer Width, Integer Height);
// The field's value as an Integer when its type holds whole numbers within range;
// Default otherwise (a Null small, integer or float value reads as 0).
Integer FieldAsIntegerDef(TField* Field, Integer Default);
bool AllFieldsCanModify(const std::vector<TField*>& Fields);
inline TCellRectEh MakeGridRect(Integer Left, Integer Top, Integer Right, Integer Bottom) {
    return TCellRectEh{Left, Top, Right, Bottom};
}
[[noreturn]] void RaiseGridOperationError(const String& Message);
// Each channel c of the colour becomes min(255, c + c / Factor rounded half to even).
TColor BrightenColor(TColor AColor, Integer Factor);
// Takes one pending Msg of Window out of the queue; a WM_QUIT taken is posted again.
void DiscardPendingMessage(HWND Window, UINT Msg);
// The storage section of a component: owners' names up to the form, behind the
// form's class name ("TMainFormPane1.Grid1").
String GridDefaultSection(TComponent* Component);
inline Integer MaxIntEh(Integer A, Integer B) { return A > B ? A : B; }
inline Integer MinIntEh(Integer A, Integer B) { return A < B ? A : B; }
inline Integer IifIntEh(bool Condition, Integer A, Integer B) { return Condition ? A : B; }
TShiftState CurrentShiftState();
// The hour-glass for the outermost pair; the cursor from before it comes back at its end.
void BeginWaitCursor();
void EndWaitCursor();
void InvalidateGridRow(TCustomGridEh* Grid, Integer Row);
// Turns the rectangle a quarter about its top-left corner.
void SwapRectExtent(TRect& Rect);
// Measures Text as drawn into Rect less the reserves: true when it does not fit.
bool TextExceedsRect(UINT DrawFlags, TCanvas* Canvas, Integer Reserve, Integer& Height, Integer& Width,
                     bool WordWrap, const TRect& Rect, const String& Text, Integer VReserve);
Integer TextWidthNoPrefix(TCanvas* Canvas, const String& Text);
TDBGridEhStyle* DBGridEhStyleInstance();
TDBGridEhCenter* DBGridEhCenterInstance();
// One bitmap for all grids, made by the first acquire and freed by the last release.
TBitmap* AcquireSharedGridBitmap();
void ReleaseSharedGridBitmap();
TBitmap* SharedGridBitmap();
// Value first, then the text shown, and nothing posted.
void SetEditValueAndText(TCustomDBEditEh* Edit, const Variant& Value, const String& Text);

// ==== Text search ===================================================================

enum TLocateTextOptionEh { ltoCaseInsensitiveEh, ltoAllFieldsEh, ltoMatchFormatEh, ltoIgnoteCurrentPosEh, ltoStopOnEscape };
using TLocateTextOptionsEh = TSet<TLocateTextOptionEh, 8>;
enum TLocateTextDirectionEh { ltdUpEh, ltdDownEh, ltdAllEh };
enum TLocateTextMatchingEh { ltmAnyPartEh, ltmWholeEh, ltmFromBegingEh };
enum TLocateTextTreeFindRangeEh { lttInAllNodesEh, lttInExpandedNodesEh, lttInCurrentLevelEh, lttInCurrentNodeEh };

using TLocateTextEventEh = std::function<bool(TObject* Sender, const String& FieldName, const String& Text,
                                              TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                                              TLocateTextMatchingEh Matching,
                                              TLocateTextTreeFindRangeEh TreeFindRange)>;

// A column and the caption to offer it under, for a caller's own "Find in" list.
struct TColumnFieldItemEh {
    TColumnEh* Column = nullptr;
    String Caption;
};
using TColumnFieldsArrEh = std::vector<TColumnFieldItemEh>;

// The library's own search: cell by cell through the grid's visible columns from the
// current cell (from the first record with ltdAllEh). True when a cell matched; the
// dataset then stands on its record and the matched column is the selected one.
// Without a match the position is what it was. A FieldName no column has raises
// "Field name '%s' not found".
bool LocateTextInGridEh(TCustomDBGridEh* Grid, const String& FieldName, const String& Text,
                        TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                        TLocateTextMatchingEh Matching, TLocateTextTreeFindRangeEh TreeFindRange);

// What a dataset class may do better than the grid: its own text search. An entry
// names the class it serves; it serves that class and its descendants.
class TDatasetFeaturesEh : public TObject {
    QV_CLASS(TDatasetFeaturesEh, TObject)
    explicit TDatasetFeaturesEh(const String& DataSetClassName = String()) : FDataSetClassName(DataSetClassName) {}
    const String& DataSetClassName() const { return FDataSetClassName; }
    virtual bool LocateText(TCustomDBGridEh* Grid, const String& FieldName, const String& Text,
                            TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                            TLocateTextMatchingEh Matching, TLocateTextTreeFindRangeEh TreeFindRange);

private:
    String FDataSetClassName;
};

// The process-wide registry; nothing in the system registers an entry.
void RegisterDatasetFeaturesEh(std::unique_ptr<TDatasetFeaturesEh> Features);
void UnregisterDatasetFeaturesEh(TDatasetFeaturesEh* Features);
// Frees every entry (the unit's shut-down).
void ClearDatasetFeaturesEh();
// The entry whose class is nearest up the dataset's class chain (first on ties), or null.
TDatasetFeaturesEh* FindDatasetFeatures(TDataSet* DataSet);

// ==== Selected records, filter-row editor =========================================

// The grid's SelectedRows: bookmarks kept in the dataset's order, and every change
// reported to the grid's selection and repainted.
class TBookmarkListEh : public TBMListEh {
    QV_CLASS(TBookmarkListEh, TBMListEh)
    explicit TBookmarkListEh(TCustomDBGridEh* Grid) : FGrid(Grid) {}
    void Clear() override;
    // The grid rows from the first to the last shown record that is listed, all
    // columns; (-1, -1, -1, -1) when none is shown or the link is inactive.
    TCellRectEh SelectionToGridRect();
    TCustomDBGridEh* Grid() const { return FGrid; }
    // A dataset that compares bookmarks by the records' current order puts the list out
    // of order when it is sorted or filtered: sorted again, the binary search holds.
    void KeepInDataSetOrder();

protected:
    TDataSet* ReadDataSet() override;
    void ListChanged() override;
    void WriteCurrentRowSelected(bool Value) override;
    void ClearCache() override;
    void UpdateState() override;

private:
    TCustomDBGridEh* FGrid;
    bool FResorting = false;
};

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

// ==== Selection ===================================================================

// A cell of the selection: a data-column index (-1 none) and a record's bookmark.
struct TDBCell {
    Integer Col = -1;
    TBookmark Row;
};

// A block of cells between an anchor and the moving corner.
class TDBGridEhSelectionRect : public TObject {
    QV_CLASS(TDBGridEhSelectionRect, TObject)
    explicit TDBGridEhSelectionRect(TCustomDBGridEh* Grid) : FGrid(Grid) {}
    void Clear();
    void Select(Integer ACol, const TBookmark& ARow, bool AddSel);
    // EInvalidGridOperationEh without an active dataset.
    bool DataCellSelected(Integer DataCol, const TBookmark& DataRow);
    TCellRectEh SelectionToGridRect();
    // EInvalidGridOperationEh without an active dataset.
    TBookmark TopRow();
    TBookmark BottomRow();
    Integer LeftCol();
    Integer RightCol();
    const TDBCell& Anchor() const { return FAnchor; }
    const TDBCell& ShiftCell() const { return FShiftCell; }

private:
    void CheckActive(const Char* Message);
    TDataSet* DataSet();
    // The pixels of the block between two cells (empty when nothing is shown).
    TRect CellsScreenRect(const TDBCell& A, const TDBCell& B);
    void InvalidateChange(const TDBCell& OldAnchor, const TDBCell& OldShift);

    TDBCell FAnchor;
    TCustomDBGridEh* FGrid;
    TDBCell FShiftCell;
};

// The selected columns, in column order.
class TDBGridEhSelectionCols : public TColumnsEhList {
    QV_CLASS(TDBGridEhSelectionCols, TColumnsEhList)
    explicit TDBGridEhSelectionCols(TCustomDBGridEh* Grid);
    ~TDBGridEhSelectionCols() override;
    void Clear();
    void Select(TColumnEh* ACol, bool AddSel);
    void InvertSelect(TColumnEh* ACol);
    void SelectShift(TColumnEh* ACol);
    void Refresh();
    TCellRectEh SelectionToGridRect();
    TColumnEh* Anchor() const { return FAnchor; }
    TColumnEh* ShiftCol() const { return FShiftCol; }

private:
    void AddInOrder(TColumnEh* Column);
    void ChangeColumn(TColumnEh* Column, bool Add, bool Adding);
    void WalkShift(Integer From, Integer To, Integer Turn, bool Adding);
    void ClearIfOtherKind();

    TColumnEh* FAnchor = nullptr;
    TCustomDBGridEh* FGrid;
    TColumnEh* FShiftCol = nullptr;
    std::unique_ptr<TColumnsEhList> FShiftSelectedCols;
};

class TDBGridEhSelection : public TObject {
    QV_CLASS(TDBGridEhSelection, TObject)
    explicit TDBGridEhSelection(TCustomDBGridEh* Grid);
    ~TDBGridEhSelection() override;
    TDBGridEhSelectionCols* Columns() const { return FColumns.get(); }
    TDBGridEhSelectionRect* Rect() const { return FRect.get(); }
    TBookmarkListEh* Rows() const;
    TDBGridEhSelectionType SelectionType() const { return FSelectionType; }
    bool DataCellSelected(Integer DataCol, const TBookmark& DataRow);
    void Clear();
    void SelectAll();
    void Refresh();
    void UpdateState();
    TCellRectEh SelectionToGridRect();
    virtual void SelectionChanged();
    void SetSelectionType(TDBGridEhSelectionType Value);
    void LinkActive(bool Value);

private:
    std::unique_ptr<TDBGridEhSelectionCols> FColumns;
    TCustomDBGridEh* FGrid;
    std::unique_ptr<TDBGridEhSelectionRect> FRect;
    TDBGridEhSelectionType FSelectionType = gstNon;
};

// ---- Column default values (DBGridEhDefValues.cpp): what columns, titles and footers
// show while their own value is not assigned. Each is owned by its grid.
class TColumnDefValuesEh;

class TColumnTitleDefValuesEh : public TPersistent {
    QV_CLASS(TColumnTitleDefValuesEh, TPersistent)
    explicit TColumnTitleDefValuesEh(TColumnDefValuesEh* ColumnDefValues = nullptr)
        : FColumnDefValues(ColumnDefValues) {}
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override;
    TCustomDBGridEh* Grid() const;
    // Unset: centred under multi-level titles, else left. Setting it re-lays out the grid.
    TAlignment Alignment() const { return FAlignmentAssigned ? FAlignment : DefaultAlignment(); }
    void SetAlignment(TAlignment Value);
    TAlignment DefaultAlignment() const;
    bool AlignmentAssigned() const { return FAlignmentAssigned; }
    // Unset: the grid's FixedColor. Setting it repaints the grid.
    TColor Color() const { return FColorAssigned ? FColor : DefaultColor(); }
    void SetColor(TColor Value);
    TColor DefaultColor() const;
    bool ColorAssigned() const { return FColorAssigned; }
    bool EndEllipsis() const { return FEndEllipsis; }
    void SetEndEllipsis(bool Value);
    TTextOrientationEh Orientation() const { return FOrientation; }
    void SetOrientation(TTextOrientationEh Value);
    bool TitleButton() const { return FTitleButton; }
    void SetTitleButton(bool Value) { FTitleButton = Value; }
    bool ToolTips() const { return FToolTips; }
    void SetToolTips(bool Value) { FToolTips = Value; }
    // What a stored form keeps: an assigned value that differs from its unset one.
    bool AlignmentStored() const { return FAlignmentAssigned && FAlignment != DefaultAlignment(); }
    bool ColorStored() const { return FColorAssigned && FColor != DefaultColor(); }

private:
    TColumnDefValuesEh* FColumnDefValues;
    TAlignment FAlignment = taLeftJustify;
    bool FAlignmentAssigned = false, FColorAssigned = false;
    TColor FColor = clBtnFace;
    bool FEndEllipsis = false;
    TTextOrientationEh FOrientation = tohHorizontal;
    bool FTitleButton = false;
    bool FToolTips = false;
};

class TColumnFooterDefValuesEh : public TPersistent {
    QV_CLASS(TColumnFooterDefValuesEh, TPersistent)
    explicit TColumnFooterDefValuesEh(TColumnDefValuesEh* ColumnDefValues = nullptr)
        : FColumnDefValues(ColumnDefValues) {}
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override;
    bool ToolTips() const { return FToolTips; }
    void SetToolTips(bool Value) { FToolTips = Value; }

private:
    TColumnDefValuesEh* FColumnDefValues;
    bool FToolTips = false;
};

// The grid's defaults for properties that columns leave unassigned.
class TColumnDefValuesEh : public TPersistent {
    QV_CLASS(TColumnDefValuesEh, TPersistent)
    explicit TColumnDefValuesEh(TCustomDBGridEh* Grid = nullptr);
    ~TColumnDefValuesEh() override;
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override;
    TCustomDBGridEh* Grid() const { return FGrid; }
    // These four repaint the grid when they change.
    bool AlwaysShowEditButton() const { return FAlwaysShowEditButton; }
    void SetAlwaysShowEditButton(bool Value) { SetAndRepaint(FAlwaysShowEditButton, Value); }
    bool EndEllipsis() const { return FEndEllipsis; }
    void SetEndEllipsis(bool Value) { SetAndRepaint(FEndEllipsis, Value); }
    bool HighlightRequired() const { return FHighlightRequired; }
    void SetHighlightRequired(bool Value) { SetAndRepaint(FHighlightRequired, Value); }
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value) { SetAndRepaint(FLayout, Value); }
    bool AutoDropDown() const { return FAutoDropDown; }
    void SetAutoDropDown(bool Value) { FAutoDropDown = Value; }
    bool DblClickNextVal() const { return FDblClickNextVal; }
    void SetDblClickNextVal(bool Value) { FDblClickNextVal = Value; }
    bool DropDownShowTitles() const { return FDropDownShowTitles; }
    void SetDropDownShowTitles(bool Value) { FDropDownShowTitles = Value; }
    bool DropDownSizing() const { return FDropDownSizing; }
    void SetDropDownSizing(bool Value) { FDropDownSizing = Value; }
    bool ToolTips() const { return FToolTips; }
    void SetToolTips(bool Value) { FToolTips = Value; }
    TColumnTitleDefValuesEh* Title() const { return FTitle.get(); }
    void SetTitle(TColumnTitleDefValuesEh* Value) { FTitle->Assign(Value); }
    TColumnFooterDefValuesEh* Footer() const { return FFooter.get(); }
    void SetFooter(TColumnFooterDefValuesEh* Value) { FFooter->Assign(Value); }

private:
    template <typename T>
    void SetAndRepaint(T& Field, T Value) {
        if (Field == Value) return;
        Field = Value;
        Repaint();
    }
    void Repaint();
    TCustomDBGridEh* FGrid;
    bool FAlwaysShowEditButton = false, FAutoDropDown = false, FDblClickNextVal = false,
         FDropDownShowTitles = false, FDropDownSizing = false, FEndEllipsis = false, FHighlightRequired = false,
         FToolTips = false;
    TTextLayout FLayout = tlTop;
    std::unique_ptr<TColumnTitleDefValuesEh> FTitle;
    std::unique_ptr<TColumnFooterDefValuesEh> FFooter;
};

class TDBGridEhColumnDefValuesEh : public TColumnDefValuesEh {
    QV_CLASS(TDBGridEhColumnDefValuesEh, TColumnDefValuesEh)
    using TColumnDefValuesEh::TColumnDefValuesEh;
};

// ---- The drop-down box's lookup grid (DBGridEhDropDownBox.cpp)
enum TDBLookupGridEhOption {
    dlgColumnResizeEh, dlgColLinesEh, dlgRowLinesEh, dlgAutoSortMarkingEh, dlgMultiSortMarkingEh
};
QV_ENUM_NAMES(TDBLookupGridEhOption, u"dlgColumnResizeEh", u"dlgColLinesEh", u"dlgRowLinesEh",
              u"dlgAutoSortMarkingEh", u"dlgMultiSortMarkingEh")
using TDBLookupGridEhOptions = TSet<TDBLookupGridEhOption, 8>;
class TDBLookupGridEh;

// What a column offers its drop-down box: the grid that frees what the box refers to, and
// the column's drop-down lookup grid (made on demand) with its options.
class IDropDownBoxOwnerEh : public virtual IInterface {
    QV_INTERFACE(IDropDownBoxOwnerEh, "{2A1F4552-15C3-4359-ADAB-F2F6719FAA97}")
public:
    // The owner's grid hears when AComponent is freed (nothing for none).
    virtual void DropDownBoxFreeNotification(TComponent* AComponent) = 0;
    virtual TDBLookupGridEh* DropDownBoxDataList() = 0;
    // The lookup grid made so far, or none: what only reads need not make one.
    virtual TDBLookupGridEh* DropDownBoxDataListIfMade() = 0;
    virtual TDBLookupGridEhOptions DropDownBoxDataListOptions() = 0;
    virtual void SetDropDownBoxDataListOptions(TDBLookupGridEhOptions Value) = 0;

protected:
    ~IDropDownBoxOwnerEh() = default;
};

// A column's settings for its drop-down list of lookup records. The lookup grid
// that shows them is made on demand by the column; until then its columns,
// options and local sorting read as none.
class TColumnDropDownBoxEh : public TPersistent {
    QV_CLASS(TColumnDropDownBoxEh, TPersistent)
    explicit TColumnDropDownBoxEh(TColumnEh* Owner);
    ~TColumnDropDownBoxEh() override;
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override;

    TDropDownAlign Align() const { return FAlign; }
    void SetAlign(TDropDownAlign Value) { FAlign = Value; }
    bool AutoDrop() const { return FAutoDrop; }
    void SetAutoDrop(bool Value) { FAutoDrop = Value; }
    bool AutoFitColWidths() const { return FAutoFitColWidths; }
    void SetAutoFitColWidths(bool Value) { FAutoFitColWidths = Value; }
    // When it has a dataset, that dataset is the column's lookup list.
    TDataSource* ListSource() const { return FListSource; }
    void SetListSource(TDataSource* Value);
    Integer Rows() const { return FRows; }
    void SetRows(Integer Value) { FRows = Value; }
    bool Sizable() const { return FSizable; }
    void SetSizable(bool Value) { FSizable = Value; }
    bool ShowTitles() const { return FShowTitles; }
    void SetShowTitles(bool Value) { FShowTitles = Value; }
    bool UseMultiTitle() const { return FUseMultiTitle; }
    void SetUseMultiTitle(bool Value) { FUseMultiTitle = Value; }
    Integer Width() const { return FWidth; }
    void SetWidth(Integer Value) { FWidth = Value; }
    TSpecRowEh* SpecRow() const { return FSpecRow.get(); }
    // Read from and written to the owning column's drop-down lookup grid; without a column
    // offering one they read as none, no options and false, and writing does nothing. Reading
    // the columns or the column defaults makes the lookup grid; the options and SortLocal
    // read as a fresh one's until it is made.
    TDBGridColumnsEh* Columns();
    void SetColumns(TDBGridColumnsEh* Value);
    TColumnDefValuesEh* ColumnDefValues();
    void SetColumnDefValues(TColumnDefValuesEh* Value);
    TDBLookupGridEhOptions Options();
    void SetOptions(TDBLookupGridEhOptions Value);
    bool SortLocal();
    void SetSortLocal(bool Value);
    // The lookup grid's columns go into a stored form only when customised.
    bool ColumnsStored();
    bool LookupGridMade();

private:
    IDropDownBoxOwnerEh* OwnerInterface();
    // The lookup grid for reading (made on demand unless IfMade) and for writing.
    TDBLookupGridEh* LookupGrid(bool IfMade = false);
    TColumnEh* FOwner;
    TDropDownAlign FAlign = daLeft;
    bool FAutoDrop = false;
    bool FAutoFitColWidths = true;
    TDataSource* FListSource = nullptr;
    Integer FRows = 7;
    bool FSizable = false;
    bool FShowTitles = false;
    bool FUseMultiTitle = false;
    Integer FWidth = 0;
    std::unique_ptr<TSpecRowEh> FSpecRow;
};

enum TScrollBarVisibleModeEh { sbAlwaysShowEh, sbNeverShowEh, sbAutoShowEh };

enum TFooterValueType { fvtNon, fvtSum, fvtAvg, fvtCount, fvtFieldValue, fvtStaticText };
QV_ENUM_NAMES(TFooterValueType, u"fvtNon", u"fvtSum", u"fvtAvg", u"fvtCount", u"fvtFieldValue", u"fvtStaticText")

// One footer of a column: what it shows (a summary of the dataset, a field of the
// current record or a fixed text) and how. Unassigned alignment, colour and font
// follow the field and the grid's footer settings.
class TColumnFooterEh : public TCollectionItem {
    QV_CLASS(TColumnFooterEh, TCollectionItem)
    explicit TColumnFooterEh(TCollection* Collection);
    // A footer outside any collection, owned by its column.
    static std::unique_ptr<TColumnFooterEh> CreateApart(TColumnEh* Column);
    ~TColumnFooterEh() override;
    void Assign(TPersistent* Source) override;
    void RestoreDefaults();
    TColumnEh* Column() const { return FColumn; }

    TAlignment Alignment();
    void SetAlignment(TAlignment Value);
    TColor Color();
    void SetColor(TColor Value);
    TFont* Font();
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    const String& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const String& Value);
    bool EndEllipsis() const { return FEndEllipsis; }
    void SetEndEllipsis(bool Value);
    const String& FieldName() const { return FFieldName; }
    void SetFieldName(const String& Value);
    const String& Value() const { return FValue; }
    void SetValue(const String& Value);
    TFooterValueType ValueType() const { return FValueType; }
    void SetValueType(TFooterValueType Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // The grid's footer default until assigned.
    bool ToolTips();
    void SetToolTips(bool Value);
    bool ToolTipsAssigned() const { return FToolTipsAssigned; }
    bool DefaultToolTips();
    bool AlignmentAssigned() const { return FAlignmentAssigned; }
    bool ColorAssigned() const { return FColorAssigned; }
    bool FontAssigned() const { return FFontAssigned; }

    TAlignment DefaultAlignment();
    TColor DefaultColor();
    TFont* DefaultFont();
    // Keeps the summary item of the grid's sum list in line with the value type.
    void EnsureSumValue();
    // The summary's value as a currency variant; unassigned without an item.
    Variant SumValue() const;
    TDBSum* DBSum() const { return FDBSum; }

private:
    TCustomDBGridEh* Grid() const;
    void Repaint();
    void FreeDBSum();
    TColumnEh* FColumn = nullptr;
    TAlignment FAlignment = taLeftJustify;
    bool FAlignmentAssigned = false, FColorAssigned = false, FFontAssigned = false, FToolTipsAssigned = false;
    bool FToolTips = false;
    TColor FColor = clWindow;
    String FDisplayFormat, FFieldName, FValue;
    bool FEndEllipsis = false, FWordWrap = false;
    TFooterValueType FValueType = fvtNon;
    std::unique_ptr<TFont> FFont;
    bool FFontSilent = false;
    TDBSum* FDBSum = nullptr;
};

// A column's footers, one per footer row.
class TColumnFootersEh : public TCollection {
    QV_CLASS(TColumnFootersEh, TCollection)
    TColumnFootersEh(TColumnEh* Column, TClass ItemClass) : TCollection(ItemClass), FColumn(Column) {}
    TColumnFooterEh* Items(Integer Index) const { return static_cast<TColumnFooterEh*>(TCollection::Items(Index)); }
    TColumnFooterEh* Add() { return static_cast<TColumnFooterEh*>(TCollection::Add()); }
    TColumnEh* Column() const { return FColumn; }
    TPersistent* GetOwner() override;

private:
    TColumnEh* FColumn;
};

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

class TSTFilterListLinkEh;

// A column's cell in the filter row: which fields it filters by and whether it shows.
class TSTColumnFilterEh : public TPersistent {
    QV_CLASS(TSTColumnFilterEh, TPersistent)
    explicit TSTColumnFilterEh(TColumnEh* AColumn);
    ~TSTColumnFilterEh() override;
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override;
    TColumnEh* Column() const { return FColumn; }
    const String& DataField() const { return FDataField; }
    void SetDataField(const String& Value) { FDataField = Value; }
    const String& KeyField() const { return FKeyField; }
    void SetKeyField(const String& Value) { FKeyField = Value; }
    const String& ListField() const { return FListField; }
    void SetListField(const String& Value) { FListField = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    Integer DropDownListWidth() const { return FDropDownListWidth; }
    void SetDropDownListWidth(Integer Value) { FDropDownListWidth = Value; }
    Integer DropDownListRows() const { return FDropDownListRows; }
    void SetDropDownListRows(Integer Value) { FDropDownListRows = Value; }
    // The dataset whose ListField texts and KeyField keys a typed value is looked up in.
    TDataSource* ListSource() const;
    void SetListSource(TDataSource* Value);
    // The list dataset's ListField texts and KeyField keys, read when its link opens.
    TStrings* List() const { return FList.get(); }
    TStrings* Keys() const { return FKeys.get(); }
    // Chosen list entries: AText shown, KeyVals the keys (Null: none chosen).
    void SetKeyListValues(const String& AText, const Variant& KeyVals);
    // The keys of the list records whose ListField is one of the texts.
    void SetKeysFromListValues(TStrings* ss);
    void ListLinkActiveChanged();
    // The typed text; setting it parses it (a refused text raises the parser's message
    // and leaves the filter as it was) and repaints the grid.
    const String& ExpressionStr() const { return FExpressionStr; }
    void SetExpressionStr(const String& Value);
    const TSTFilterExpressionEh& Expression() const { return FExpression; }
    // Copies the conditions and writes them back as text.
    void SetExpression(const TSTFilterExpressionEh& Value);
    // The chosen key or keys when a key field is in use; Null otherwise.
    const Variant& KeyValues() const { return FKeyValues; }
    void Clear();
    virtual String GetFilterFieldName() { return CurrentDataField(); }
    virtual Variant GetOperand1() { return CurrentKeyField().empty() ? FExpression.Operand1 : FKeyValues; }
    virtual Variant GetOperand2() { return FExpression.Operand2; }
    String CurrentDataField();
    String CurrentKeyField();
    TDataSet* CurrentListDataSet();
    String CurrentListField();
    // The conditions as the filter cell would show them.
    virtual String ExpressionAsText();
    // Stores the text without repainting (the filter editor's step).
    void ParseExpressionText(const String& Text);
    // A list to choose values from: a ListSource, or the grid's in-memory table.
    virtual bool HasValueList();
    // The distinct values of ListField (the column's field when empty) over the list
    // source, while the grid's link and the list are active; none otherwise.
    TInterfacePtr<IMemTableDataFieldValueListEh> GetFieldValueList();
    // The grid's in-memory table's values of the column's field, asked once per table.
    TInterfacePtr<IMemTableDataFieldValueListEh> MemTableFieldValueList();

private:
    TInterfacePtr<IMemTableDataFieldValueListEh> FMemTableValueList;
    IMemTableEh* FMemTableValueListTable = nullptr;
    String FMemTableValueListField;
    TField* LookupField();
    void TranslatePickListOperands();
    TColumnEh* FColumn;
    String FDataField, FKeyField, FListField;
    std::unique_ptr<TStringList> FList, FKeys;
    std::unique_ptr<TSTFilterListLinkEh> FListLink;
    TSTFilterExpressionEh FExpression;
    String FExpressionStr;
    Variant FKeyValues = Null();
    bool FVisible = true;
    Integer FDropDownListWidth = 0, FDropDownListRows = 0;
};

// A node of the multi-level title tree. Siblings form a ring: the last one's Next
// is the first child of the same host, and a lone node's Next is itself.
class THeadTreeNode : public TObject {
    QV_CLASS(THeadTreeNode, TObject)
    THeadTreeNode() = default;
    THeadTreeNode(const String& AText, Integer AHeight, Integer AWidth) : Height(AHeight), Text(AText), Width(AWidth) {}
    // The root frees every node below it.
    ~THeadTreeNode() override;
    THeadTreeNode(const THeadTreeNode&) = delete;
    THeadTreeNode& operator=(const THeadTreeNode&) = delete;
    // "Node not in Tree" when AAfter (ANode) is not this node or below it.
    THeadTreeNode* Add(THeadTreeNode* AAfter, const String& AText, Integer AHeight, Integer AWidth);
    THeadTreeNode* AddChild(THeadTreeNode* ANode, const String& AText, Integer AHeight, Integer AWidth);
    bool Contains(const THeadTreeNode* ANode) const;
    void FreeChildren();
    // This node, one of its ring siblings or a node below any of them.
    bool Find(const THeadTreeNode* ANode) const;
    // The number of ancestors: the root's children are on level 1.
    Integer GetLevel() const;
    // Every node below this one, pre-order: a node, its subtree, then its next sibling.
    void DoForAllNode(const std::function<void(THeadTreeNode*)>& Proc);
    // Puts the siblings AFrom..ATo (ring order) under a new node of AText and AHeight
    // taken from each of them. "Node not in Tree", "ATo not in level".
    THeadTreeNode* Union(THeadTreeNode* AFrom, THeadTreeNode* ATo, const String& AText, Integer AHeight);
    // Rebuilds the tree below this node from the grid's columns and their captions.
    void CreateFieldTree(TCustomDBGridEh* AGrid);

    THeadTreeNode* Child = nullptr;
    TColumnEh* Column = nullptr;
    bool Drawed = false;
    Integer Height = 0;
    Integer HeightPrn = 0;
    THeadTreeNode* Host = nullptr;
    THeadTreeNode* Next = this;
    String Text;
    Integer VLineWidth = 0;
    Integer Width = 0;
    Integer WidthPrn = 0;
    Integer WIndent = 0;
};

// The title cell of a column: caption, colours and the column's place in the
// grid's sort marking. Its assignment flags live in the column's AssignedValues.
class TColumnTitleEh : public TPersistent {
    QV_CLASS(TColumnTitleEh, TPersistent)
    explicit TColumnTitleEh(TColumnEh* Column);
    ~TColumnTitleEh() override;

    void Assign(TPersistent* Source) override;
    virtual void RestoreDefaults();
    TColumnEh* Column() const { return FColumn; }

    TAlignment Alignment() const;
    void SetAlignment(TAlignment Value);
    String Caption() const;
    void SetCaption(const String& Value) { WriteCaption(Value); }
    TColor Color() const;
    void SetColor(TColor Value);
    const String& Hint() const { return FHint; }
    void SetHint(const String& Value) { FHint = Value; }
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    bool TitleButton() const;
    void SetTitleButton(bool Value);
    TSortMarkerEh SortMarker() const { return FSortMarker; }
    void SetSortMarker(TSortMarkerEh Value);
    Integer SortIndex() const { return FSortIndex; }
    void SetSortIndex(Integer Value);
    bool EndEllipsis() const { return Flagged(cvTitleEndEllipsis) ? FEndEllipsis : DefaultEndEllipsis(); }
    void SetEndEllipsis(bool Value) { SetOwnValue(FEndEllipsis, Value, cvTitleEndEllipsis); }
    TTextOrientationEh Orientation() const { return Flagged(cvTitleOrientation) ? FOrientation : DefaultOrientation(); }
    void SetOrientation(TTextOrientationEh Value) { SetOwnValue(FOrientation, Value, cvTitleOrientation); }
    bool ToolTips() const { return Flagged(cvTitleToolTips) ? FToolTips : DefaultToolTips(); }
    void SetToolTips(bool Value);
    TFont* Font();
    void SetFont(TFont* Value) { FFont->Assign(Value); }

    TAlignment DefaultAlignment() const;
    String DefaultCaption() const;
    TColor DefaultColor() const;
    bool DefaultTitleButton() const;
    bool DefaultEndEllipsis() const;
    TTextOrientationEh DefaultOrientation() const;
    bool DefaultToolTips() const;
    // The grid's title font, or the column's font when the column has no grid.
    TFont* DefaultFont() const;
    // Copies the default font into the own one without flagging it, unless a
    // font was assigned; the column calls it whenever its own font changes.
    void RefreshDefaultFont();

    // The step of a title click: none -> down -> up -> (none when KeepMulti, else down).
    void SetNextSortMarkerValue(bool KeepMulti);
    // Pixels the sort marker takes in the title cell.
    Integer SortMarkerAreaWidth();

protected:
    virtual void WriteCaption(const String& Value);

private:
    bool Flagged(TColumnEhValue Flag) const;
    void Flag(TColumnEhValue Flag);
    TColumnDefValuesEh* DefValues() const;
    void NotifyColumn(bool AllItems = false);
    void OwnFontChanged();
    // Stores and flags unless already flagged with that value, then tells the column.
    template <typename T>
    void SetOwnValue(T& Field, const T& Value, TColumnEhValue FlagValue) {
        if (Flagged(FlagValue) && Field == Value) return;
        Field = Value;
        Flag(FlagValue);
        NotifyColumn();
    }

    TAlignment FAlignment = taLeftJustify;
    String FCaption;
    TColor FColor = clBtnFace;
    TColumnEh* FColumn;
    String FHint;
    Integer FImageIndex = -1;
    Integer FSortIndex = 0;
    TSortMarkerEh FSortMarker = smNoneEh;
    bool FTitleButton = false;
    bool FEndEllipsis = false;
    TTextOrientationEh FOrientation = tohHorizontal;
    bool FToolTips = false;
    std::unique_ptr<TFont> FFont;
    bool FFontSilent = false;
};

class TColumnEh : public TCollectionItem, public virtual IDropDownBoxOwnerEh {
    QV_CLASS(TColumnEh, TCollectionItem)
    explicit TColumnEh(TCollection* Collection);
    ~TColumnEh() override;

    void Assign(TPersistent* Source) override;
    virtual void RestoreDefaults();

    TCustomDBGridEh* Grid() const;
    TColumnEhValues AssignedValues() const { return FAssignedValues; }
    virtual bool IsDefaultColumn() const { return !FStored; }

    TAlignment Alignment();
    void SetAlignment(TAlignment Value) { WriteAlignment(Value); }
    TColor Color() const;
    void SetColor(TColor Value);
    TFont* Font();
    void SetFont(TFont* Value);
    bool ReadOnly();
    void SetReadOnly(bool Value) { WriteReadOnly(Value); }
    Integer Width();
    void SetWidth(Integer Value) { WriteWidth(Value); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    const String& FieldName() const { return FFieldName; }
    void SetFieldName(const String& Value);
    TField* Field() { return ReadField(); }
    void SetField(TField* Value) { WriteField(Value); }
    Integer MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(Integer Value);
    Integer MinWidth() const { return FMinWidth; }
    void SetMinWidth(Integer Value);
    bool AutoFitColWidth() const { return FAutoFitColWidth; }
    void SetAutoFitColWidth(bool Value) { WriteAutoFitColWidth(Value); }
    TColumnButtonStyleEh ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TColumnButtonStyleEh Value);
    Integer DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(Integer Value) { FDropDownRows = Value; }
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    Integer Tag() const { return FTag; }
    void SetTag(Integer Value) { FTag = Value; }
    TColumnTitleEh* Title() const { return FTitle.get(); }
    void SetTitle(TColumnTitleEh* Value) { FTitle->Assign(Value); }
    const String& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const String& Value) { SetPlainValue(FDisplayFormat, Value); }
    const String& EditMask() const { return FEditMask; }
    void SetEditMask(const String& Value) { SetPlainValue(FEditMask, Value); }
    Integer DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(Integer Value) { SetPlainValue(FDropDownWidth, Value); }
    bool HideDuplicates() const { return FHideDuplicates; }
    void SetHideDuplicates(bool Value) { SetPlainValue(FHideDuplicates, Value); }
    bool ShowImageAndText() const { return FShowImageAndText; }
    void SetShowImageAndText(bool Value) { SetPlainValue(FShowImageAndText, Value); }
    Extended Increment() const { return FIncrement; }
    void SetIncrement(Extended Value) { FIncrement = Value; }
    Integer NotInKeyListIndex() const { return FNotInKeyListIndex; }
    void SetNotInKeyListIndex(Integer Value);
    // Made empty on first read; nil frees it, anything else is copied line by line.
    TStrings* PickList();
    void SetPickList(TStrings* Value);
    TStrings* KeyList();
    void SetKeyList(TStrings* Value);
    TCustomImageList* ImageList() const { return FImageList; }
    void SetImageList(TCustomImageList* Value);
    TEditButtonsEh* EditButtons() const { return FEditButtons.get(); }
    void SetEditButtons(TEditButtonsEh* Value) { FEditButtons->Assign(Value); }
    TMRUListEh* MRUList() const { return FMRUList.get(); }
    void SetMRUList(TMRUListEh* Value) { FMRUList->Assign(Value); }
    TSpecRowEh* DropDownSpecRow() const { return FDropDownSpecRow.get(); }
    void SetDropDownSpecRow(TSpecRowEh* Value) { FDropDownSpecRow->Assign(Value); }
    // True for Boolean fields.
    bool DefaultCheckboxes();
    bool Checkboxes() { return FAssignedValues.Contains(cvCheckboxes) ? FCheckboxes : DefaultCheckboxes(); }
    void SetCheckboxes(bool Value);
    // The field's lookup result field; empty without field.
    String DefaultLookupDisplayFields();
    String LookupDisplayFields() {
        return FAssignedValues.Contains(cvLookupDisplayFields) ? FLookupDisplayFields : DefaultLookupDisplayFields();
    }
    void SetLookupDisplayFields(const String& Value);
    bool AlwaysShowEditButton() const { return Own(cvAlwaysShowEditButton, FAlwaysShowEditButton, Def().AlwaysShowEditButton()); }
    void SetAlwaysShowEditButton(bool Value) { SetOwnValue(FAlwaysShowEditButton, Value, cvAlwaysShowEditButton); }
    bool AutoDropDown() const { return Own(cvAutoDropDown, FAutoDropDown, Def().AutoDropDown()); }
    void SetAutoDropDown(bool Value) { SetOwnQuietly(FAutoDropDown, Value, cvAutoDropDown); }
    bool DblClickNextVal() const { return Own(cvDblClickNextVal, FDblClickNextVal, Def().DblClickNextVal()); }
    void SetDblClickNextVal(bool Value) { SetOwnQuietly(FDblClickNextVal, Value, cvDblClickNextVal); }
    bool DropDownShowTitles() const { return Own(cvDropDownShowTitles, FDropDownShowTitles, Def().DropDownShowTitles()); }
    void SetDropDownShowTitles(bool Value) { SetOwnQuietly(FDropDownShowTitles, Value, cvDropDownShowTitles); }
    bool DropDownSizing() const { return Own(cvDropDownSizing, FDropDownSizing, Def().DropDownSizing()); }
    void SetDropDownSizing(bool Value) { SetOwnQuietly(FDropDownSizing, Value, cvDropDownSizing); }
    bool EndEllipsis() const { return Own(cvEndEllipsis, FEndEllipsis, Def().EndEllipsis()); }
    void SetEndEllipsis(bool Value) { SetOwnValue(FEndEllipsis, Value, cvEndEllipsis); }
    bool HighlightRequired() const { return Own(cvHighlightRequired, FHighlightRequired, Def().HighlightRequired()); }
    void SetHighlightRequired(bool Value) { SetOwnValue(FHighlightRequired, Value, cvHighlightRequired); }
    TTextLayout Layout() const { return Own(cvLayout, FLayout, Def().Layout()); }
    void SetLayout(TTextLayout Value) { SetOwnValue(FLayout, Value, cvLayout); }
    bool ToolTips() const { return Own(cvToolTips, FToolTips, Def().ToolTips()); }
    void SetToolTips(bool Value) { SetOwnQuietly(FToolTips, Value, cvToolTips); }
    // True for text and memo fields.
    bool DefaultWordWrap();
    bool WordWrap() { return FAssignedValues.Contains(cvWordWrap) ? FWordWrap : DefaultWordWrap(); }
    void SetWordWrap(bool Value) { WriteWordWrap(Value); }
    // The width the column had before automatic fitting: its share of the fitted width.
    Integer InitWidth() const { return FInitWidth; }
    void SetInitWidth(Integer Value) { FInitWidth = Value; }
    // True unless the cells show images or check boxes rather than text.
    bool DefaultTextEditing();
    bool TextEditing() { return FAssignedValues.Contains(cvTextEditing) ? FTextEditing : DefaultTextEditing(); }
    void SetTextEditing(bool Value);
    TColumnFooterEh* Footer() const { return FFooter.get(); }
    void SetFooter(TColumnFooterEh* Value) { FFooter->Assign(Value); }
    TColumnFootersEh* Footers() const { return FFooters.get(); }
    void SetFooters(TColumnFootersEh* Value) { FFooters->Assign(Value); }
    // The footer of footer row Index: that item of Footers, else the single Footer.
    TColumnFooterEh* UsedFooter(Integer Index) const;
    // Every footer re-binds its summary to the column's current field.
    void EnsureFooterSumValues();
    TSTColumnFilterEh* STFilter() const { return FSTFilter.get(); }
    void SetSTFilter(TSTColumnFilterEh* Value) { FSTFilter->Assign(Value); }
    TColumnDropDownBoxEh* DropDownBox() const { return FDropDownBox.get(); }
    void SetDropDownBox(TColumnDropDownBoxEh* Value);
    // ---- Drop-down data list
    // The lookup list of the column's drop-down ("DataList"), made on first use and freed
    // with the column unless its parent freed it first; it shows DropDownSpecRow.
    TPopupDataGridEh* DataList();
    const TColCellUpdateDataEventEh& OnUpdateData() const { return FOnUpdateData; }
    void SetOnUpdateData(TColCellUpdateDataEventEh Value) { FOnUpdateData = std::move(Value); }
    // Keyboard and editing: a typed text that no list entry holds; RecheckInList asks to look again.
    const TNotInListEventEh& OnNotInList() const { return FOnNotInList; }
    void SetOnNotInList(TNotInListEventEh Value) { FOnNotInList = std::move(Value); }
    const TDBGridEhAdvDrawColumnDataEvent& OnAdvDrawDataCell() const { return FOnAdvDrawDataCell; }
    void SetOnAdvDrawDataCell(TDBGridEhAdvDrawColumnDataEvent Value) { FOnAdvDrawDataCell = std::move(Value); }
    const TColCellParamsEventEh& OnGetCellParams() const { return FOnGetCellParams; }
    void SetOnGetCellParams(TColCellParamsEventEh Value);
    // Cell tool-tips: asked after the grid's own events of the same names.
    const TDBGridEhDataHintShowEvent& OnDataHintShow() const { return FOnDataHintShow; }
    void SetOnDataHintShow(TDBGridEhDataHintShowEvent Value) { FOnDataHintShow = std::move(Value); }
    const TDBGridEhHintShowPauseEvent& OnHintShowPause() const { return FOnHintShowPause; }
    void SetOnHintShowPause(TDBGridEhHintShowPauseEvent Value) { FOnHintShowPause = std::move(Value); }

    // ---- Values and editing
    TColumnEhType GetColumnType();
    TEditStyle GetEditStyle();
    // The pixels the cell's buttons take: the main one unless the style has none, then
    // every visible extra button.
    Integer EditButtonsWidth();
    String DisplayText();
    Integer GetImageIndex();
    TCheckBoxState CheckboxState();
    void SetCheckboxState(TCheckBoxState Value);
    bool CanEditAcceptKey(Char Key);
    String GetAcceptableEditText(const String& InputEditText);
    // Steps a list or a number: a positive step moves forward, any other backward;
    // lists wrap at both ends.
    void SetNextFieldValue(Extended Step);
    void UpdateDataValues(const String& Text, const Variant& Value, bool UseText);
    TDataSet* LookupListDataSet();
    void FillColCellParams(TColCellParamsEh* Params);
    virtual void GetColCellParams(bool EditMode, TColCellParamsEh* Params);
    bool CellTextEditing();
    Integer CalcRowHeight();
    bool CurLineWordWrap(Integer RowHeight);
    // The pinned locales read left to right: none of them is a middle-east one.
    bool UseRightToLeftReading() const { return false; }
    virtual bool UseRightToLeftAlignment() const { return false; }
    bool UseRightToLeftScrollBar() const { return false; }
    Integer DrawTextBiDiModeFlagsReadingOnly() const { return UseRightToLeftReading() ? DT_RTLREADING : 0; }

    TAlignment DefaultAlignment();
    TColor DefaultColor() const;
    TFont* DefaultFont() const;
    bool DefaultReadOnly();
    Integer DefaultWidth();
    // W within MinWidth..MaxWidth (a limit of 0 is none; MinWidth wins a conflict).
    Integer FitWidthToRange(Integer W) const;
    // Copies the grid's font into the own one, silently, unless a font was assigned.
    void RefreshDefaultFont();
    // Whether the field may be changed through this column (read-only state and binding).
    virtual bool CanModify(bool TryEdit);

    // Flags a property as assigned; used by the title, whose flags live here.
    void SetAssignedValue(TColumnEhValue Value, bool On);
    bool WritesThroughToField();
    void NotifyChanged(bool AllItems) { Changed(AllItems); }

    // ---- The drop-down box's owner (DBGridEhDropDownBox.cpp): the column's data list as its
    // lookup grid; a column's interface is not reference counted.
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return QueryInterfaceOf(this, IID, Obj); }
    Integer _AddRef() override { return -1; }
    Integer _Release() override { return -1; }
    void DropDownBoxFreeNotification(TComponent* AComponent) override;
    TDBLookupGridEh* DropDownBoxDataList() override;
    TDBLookupGridEh* DropDownBoxDataListIfMade() override;
    TDBLookupGridEhOptions DropDownBoxDataListOptions() override;
    void SetDropDownBoxDataListOptions(TDBLookupGridEhOptions Value) override;
    // The data list's own events, reached through the column (the list is made on demand).
    const TDrawColumnCellEventEh& OnDropDownBoxDrawColumnCell();
    void SetOnDropDownBoxDrawColumnCell(TDrawColumnCellEventEh Value);
    using TDropDownBoxGetCellParamsEventEh = std::function<void(TObject* Sender, TColumnEh* Column, TFont* AFont,
                                                                 TColor& Background, TGridDrawState State)>;
    const TDropDownBoxGetCellParamsEventEh& OnDropDownBoxGetCellParams();
    void SetOnDropDownBoxGetCellParams(TDropDownBoxGetCellParamsEventEh Value);
    const TNotifyEvent& OnDropDownBoxSortMarkingChanged();
    void SetOnDropDownBoxSortMarkingChanged(TNotifyEvent Value);
    using TDropDownBoxTitleBtnClickEventEh = std::function<void(TObject* Sender, Integer ACol, TColumnEh* Column)>;
    const TDropDownBoxTitleBtnClickEventEh& OnDropDownBoxTitleBtnClick();
    void SetOnDropDownBoxTitleBtnClick(TDropDownBoxTitleBtnClickEventEh Value);
    using TDropDownBoxCheckButtonEventEh =
        std::function<void(TObject* Sender, Integer ACol, TColumnEh* Column, bool& Enabled)>;
    const TDropDownBoxCheckButtonEventEh& OnDropDownBoxCheckButton();
    void SetOnDropDownBoxCheckButton(TDropDownBoxCheckButtonEventEh Value);

    // ---- The cell editor's main button and required mark, told to the column's handlers
    // (DBGridEhInplaceEdit.cpp asks them; the cell painting asks OnCheckDrawRequiredState too).
    using TColCheckDrawRequiredStateEventEh =
        std::function<void(TObject* Sender, const String& Text, bool& DrawState)>;
    const TButtonClickEventEh& OnEditButtonClick() const { return FOnEditButtonClick; }
    void SetOnEditButtonClick(TButtonClickEventEh Value) { FOnEditButtonClick = std::move(Value); }
    const TButtonDownEventEh& OnEditButtonDown() const { return FOnEditButtonDown; }
    void SetOnEditButtonDown(TButtonDownEventEh Value) { FOnEditButtonDown = std::move(Value); }
    const TColCheckDrawRequiredStateEventEh& OnCheckDrawRequiredState() const { return FOnCheckDrawRequiredState; }
    void SetOnCheckDrawRequiredState(TColCheckDrawRequiredStateEventEh Value);

protected:
    virtual void WriteAlignment(TAlignment Value);
    virtual void WriteWordWrap(bool Value);
    virtual void WriteAutoFitColWidth(bool Value);
    virtual void WriteField(TField* Value);
    virtual void WriteReadOnly(bool Value);
    virtual void WriteWidth(Integer Value);
    virtual TField* ReadField();
    void SetIndex(Integer Value) override;
    String GetDisplayName() override;

private:
    friend class TDBGridColumnsEh;
    friend class TCustomDBGridEh;
    // The grid's column defaults, or the built-in ones without a grid.
    const TColumnDefValuesEh& Def() const;
    template <typename T>
    T Own(TColumnEhValue Flag, T OwnValue, T Default) const {
        return FAssignedValues.Contains(Flag) ? OwnValue : Default;
    }
    // Stores and flags unless already flagged with that value, then notifies.
    template <typename T>
    void SetOwnValue(T& Field, T Value, TColumnEhValue Flag) {
        if (FAssignedValues.Contains(Flag) && Field == Value) return;
        Field = Value;
        FAssignedValues.Include(Flag);
        Changed(false);
    }
    // A plain value: stored and notified when it changes.
    template <typename T>
    void SetPlainValue(T& Field, const T& Value) {
        if (Field == Value) return;
        Field = Value;
        Changed(false);
    }
    // Behaviour flags that change no cell: stored and flagged, no notification.
    template <typename T>
    void SetOwnQuietly(T& Field, T Value, TColumnEhValue Flag) {
        if (FAssignedValues.Contains(Flag) && Field == Value) return;
        Field = Value;
        FAssignedValues.Include(Flag);
    }
    void ApplyWidth(Integer Value);
    // Read-only states, binding and allowed operations let the field change; a blob
    // qualifies through a text handler, or as a memo the grid shows when MemoCounts.
    bool FieldChangeAllowed(bool MemoCounts);
    void StepLookupList(TDataSet* List, const String& CurrentText, bool Forward);
    Integer GraphicRowHeight(TField* Field);
    void FontChanged(TObject* Sender);
    void InvalidateGrid();
    // Copies Value into List (made on demand); nil frees the list.
    static void AssignLinesEh(std::unique_ptr<TStringList>& List, TStrings* Value);
    // The grid's data link has a dataset and the grid is not loading.
    TDataSet* BindingDataSet() const;
    Integer MeasureZeroWidth(Integer* Overhang, Integer* AveCharWidth);

    TAlignment FAlignment = taLeftJustify;
    TColumnEhValues FAssignedValues;
    TColumnButtonStyleEh FButtonStyle = cbsAuto;
    TColor FColor = clWindow;
    Integer FDropDownRows = 7;
    TField* FField = nullptr;
    String FFieldName;
    std::unique_ptr<TFont> FFont;
    bool FFontSilent = false;
    Integer FMaxWidth = 0, FMinWidth = 0;
    TPopupMenu* FPopupMenu = nullptr;
    bool FReadonly = false;
    bool FStored = true;
    Integer FTag = 0;
    std::unique_ptr<TColumnTitleEh> FTitle;
    bool FVisible = true;
    Integer FWidth = 0;
    bool FAutoFitColWidth = true;
    Integer FInitWidth = 0;
    bool FAlwaysShowEditButton = false, FAutoDropDown = false, FDblClickNextVal = false, FDropDownShowTitles = false,
         FDropDownSizing = false, FEndEllipsis = false, FHighlightRequired = false, FToolTips = false, FWordWrap = false;
    TTextLayout FLayout = tlTop;
    String FDisplayFormat, FEditMask, FLookupDisplayFields;
    Integer FDropDownWidth = 0;
    bool FHideDuplicates = false, FShowImageAndText = false, FCheckboxes = false;
    Extended FIncrement = 1;
    Integer FNotInKeyListIndex = -1;
    std::unique_ptr<TStringList> FPickList, FKeyList;
    TCustomImageList* FImageList = nullptr;
    TChangeLink FImageChangeLink;
    std::unique_ptr<TEditButtonsEh> FEditButtons;
    std::unique_ptr<TMRUListEh> FMRUList;
    std::unique_ptr<TSpecRowEh> FDropDownSpecRow;
    std::unique_ptr<TColumnDropDownBoxEh> FDropDownBox;
    TPopupDataGridEh* FDataList = nullptr;  // the drop-down data list
    void DropDownSpecRowChanged();
    std::unique_ptr<TSTColumnFilterEh> FSTFilter;
    std::unique_ptr<TColumnFooterEh> FFooter;
    std::unique_ptr<TColumnFootersEh> FFooters;
    bool FTextEditing = true;
    TColCellUpdateDataEventEh FOnUpdateData;
    TNotInListEventEh FOnNotInList;  // keyboard and editing
    TColCellParamsEventEh FOnGetCellParams;
    TDBGridEhAdvDrawColumnDataEvent FOnAdvDrawDataCell;
    // Cell tool-tips.
    TDBGridEhDataHintShowEvent FOnDataHintShow;
    TDBGridEhHintShowPauseEvent FOnHintShowPause;
    // The cell editor's main button and the required mark.
    TButtonClickEventEh FOnEditButtonClick;
    TButtonDownEventEh FOnEditButtonDown;
    TColCheckDrawRequiredStateEventEh FOnCheckDrawRequiredState;
};

class TDBGridColumnEh : public TColumnEh {
    QV_CLASS(TDBGridColumnEh, TColumnEh)
    using TColumnEh::TColumnEh;
};

class TDBGridColumnsEh : public TCollection {
    QV_CLASS(TDBGridColumnsEh, TCollection)
    TDBGridColumnsEh(TCustomDBGridEh* Grid, TClass ColumnClass);

    TColumnEh* Add() { return static_cast<TColumnEh*>(TCollection::Add()); }
    TColumnEh* AddDefaultColumn();
    void AddAllColumns(bool DeleteExisting);
    void RebuildColumns() { AddAllColumns(true); }
    void RestoreDefaults();
    // The dataset opened or closed: every column forgets its field object.
    void ActiveChanged();
    TColumnEh* Items(Integer Index) const { return static_cast<TColumnEh*>(TCollection::Items(Index)); }
    TCustomDBGridEh* Grid() const { return FGrid; }
    // The columns as a component stream (a TColumnsWrapper holding them); loading
    // reads into a fresh collection of the grid's own kind and assigns it here.
    void SaveToStream(TStream* S);
    void LoadFromStream(TStream* S);
    void SaveToFile(const String& Filename);
    void LoadFromFile(const String& Filename);
    TDBGridColumnsState State() const;
    void SetState(TDBGridColumnsState Value);
    TPersistent* GetOwner() override;

protected:
    void Update(TCollectionItem* Item) override;

private:
    bool AllColumnsBuilt() const;
    TCustomDBGridEh* FGrid;
};

// The component that carries a columns collection through a component stream.
class TColumnsWrapper : public TComponent {
    QV_CLASS(TColumnsWrapper, TComponent)
    explicit TColumnsWrapper(TComponent* AOwner) : TComponent(AOwner) {}
    TDBGridColumnsEh* Columns() const { return FColumns; }
    void SetColumns(TDBGridColumnsEh* Value) { FColumns->Assign(Value); }
    TDBGridColumnsEh* FColumns = nullptr;  // not owned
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

// The grids registered with a shared object for its change notification, in
// registration order.
class TDBGridEhGridListEh {
public:
    void Add(TCustomDBGridEh* Grid);
    void Remove(TCustomDBGridEh* Grid);
    bool Contains(TCustomDBGridEh* Grid) const;
    // A copy: a notified grid may unregister itself.
    std::vector<TCustomDBGridEh*> Snapshot() const { return FGrids; }
    // The last grid, or null: unregistering goes from the last to the first.
    TCustomDBGridEh* Last() const { return FGrids.empty() ? nullptr : FGrids.back(); }

private:
    std::vector<TCustomDBGridEh*> FGrids;
};

// The process-wide drawing style: colours of selected and highlighted cells.
class TDBGridEhStyle : public TPersistent {
    QV_CLASS(TDBGridEhStyle, TPersistent)
    TDBGridEhStyle();
    ~TDBGridEhStyle() override;

    void AddChangeNotification(TCustomDBGridEh* Grid);
    void RemoveChangeNotification(TCustomDBGridEh* Grid);
    bool GridInChangeNotification(TCustomDBGridEh* Grid) const;
    // Every registered grid lays itself out again.
    void Changed();
    // Half way to GlassColor, then 60 % of the way to 225 (and with Ungray a step
    // away from mid-grey), per channel, rounded halves to even, at most 255.
    TColor LightenColor(TColor AColor, TColor GlassColor, bool Ungray);
    virtual bool HighlightDataCellColor(TCustomDBGridEh* Grid, Integer ACol, Integer ARow, Integer DataCol,
                                        Integer DataRow, TFont* AFont, TColor& Background, TGridDrawState State);
    // Colours of a selected cell outside the data cells' own rules: fixed-looking
    // cells turn dark grey, the others take the selection colour; false when not selected.
    virtual bool GetSelectedCellColors(TCustomDBGridEh* Grid, TFont* AFont, TColor& Background, bool Selected,
                                       const TCellAreaEh& Area);
    bool LuminateSelection() const { return FLuminateSelection; }
    void SetLuminateSelection(bool Value);
    bool IsDrawFocusRect() const { return FIsDrawFocusRect; }
    void SetIsDrawFocusRect(bool Value) { FIsDrawFocusRect = Value; }
    virtual void ReadScreenColors();
    // The colour count the screen reports (-1: more than 256); tests pin it.
    Integer ScreenNumColors() const { return FScreenNumColors; }
    void SetScreenNumColorsForTest(Integer Value) { FScreenNumColors = Value; }
    // The hidden window that hears of system colour changes.
    HWND WindowHandle() const { return FWindowHandle; }

protected:
    virtual void WindowProcedure(TMessage& Message);

private:
    bool TrueColorScreen() const { return FScreenNumColors < 0 || FScreenNumColors > 256; }
    TDBGridEhGridListEh FGrids;
    bool FLuminateSelection = true;
    Integer FScreenNumColors = -1;
    HWND FWindowHandle = nullptr;
    bool FIsDrawFocusRect = true;
};

// The indicator column's title cell (DBGridEhDefValues.cpp): a button that pops a menu up
// under itself, else a press that selects all or nothing.
class TDBGridEhIndicatorTitle : public TPersistent {
    QV_CLASS(TDBGridEhIndicatorTitle, TPersistent)
    explicit TDBGridEhIndicatorTitle(TCustomDBGridEh* Grid = nullptr) : FGrid(Grid) {}
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override;
    TCustomDBGridEh* Grid() const { return FGrid; }
    // Pressed: drawn down while its menu is up or the press is tracked.
    bool Down() const { return FDown; }
    void SetDown(bool Value) { FDown = Value; }
    TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(TPopupMenu* Value);
    // Repaints the indicator title cell when it changes.
    bool ShowDropDownSign() const { return FShowDropDownSign; }
    void SetShowDropDownSign(bool Value);
    bool TitleButton() const { return FTitleButton; }
    void SetTitleButton(bool Value) { FTitleButton = Value; }
    bool UseGlobalMenu() const { return FUseGlobalMenu; }
    void SetUseGlobalMenu(bool Value) { FUseGlobalMenu = Value; }
    // The drop-down menu is being freed: forgotten.
    void MenuFreed(TComponent* AComponent) {
        if (AComponent == FDropdownMenu) FDropdownMenu = nullptr;
    }

private:
    TCustomDBGridEh* FGrid;
    bool FDown = false;
    TPopupMenu* FDropdownMenu = nullptr;
    bool FShowDropDownSign = false;
    bool FTitleButton = false;
    bool FUseGlobalMenu = true;
};

// An item of the indicator title's menu that toggles one column.
class TColumnEhMenuItem : public TMenuItem {
    QV_CLASS(TColumnEhMenuItem, TMenuItem)
    using TMenuItem::TMenuItem;
    TColumnEh* ColumnEh = nullptr;
};

// A shared item of the indicator title's menu, bound to a grid while the menu is built.
class TDBGridEhMenuItem : public TMenuItem {
    QV_CLASS(TDBGridEhMenuItem, TMenuItem)
    using TMenuItem::TMenuItem;
    TCustomDBGridEh* Grid = nullptr;
    TDBGridEhStyleIndicatorTitleMenuEh TitleMenu = itmVisibleColumnsEh;
};

using TDBGridEhBuildIndicatorTitleMenu = std::function<void(TCustomDBGridEh* Grid, TPopupMenu*& PopupMenu)>;

// The process-wide behaviour object: clicks on cells and the indicator title.
class TDBGridEhCenter : public TPersistent {
    QV_CLASS(TDBGridEhCenter, TPersistent)
    TDBGridEhCenter();
    ~TDBGridEhCenter() override;

    void AddChangeNotification(TCustomDBGridEh* Grid);
    void RemoveChangeNotification(TCustomDBGridEh* Grid);
    bool GridInChangeNotification(TCustomDBGridEh* Grid) const;
    void Changed() {}
    void CellMouseClick(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button, TShiftState Shift, Integer X,
                        Integer Y);
    virtual void DefaultCellMouseClick(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button,
                                       TShiftState Shift, Integer X, Integer Y);
    void BuildIndicatorTitleMenu(TCustomDBGridEh* Grid, TPopupMenu*& PopupMenu);
    // The shared popup menu: the global items the grid's indicator title allows,
    // then a copy of the title's own drop-down menu.
    virtual void DefaultBuildIndicatorTitleMenu(TCustomDBGridEh* Grid, TPopupMenu*& PopupMenu);
    const TDBGridEhBuildIndicatorTitleMenu& OnBuildIndicatorTitleMenu() const { return FOnBuildIndicatorTitleMenu; }
    void SetOnBuildIndicatorTitleMenu(TDBGridEhBuildIndicatorTitleMenu Value) {
        FOnBuildIndicatorTitleMenu = std::move(Value);
    }
    TDBGridEhStyleIndicatorTitleMenusEh IndicatorTitleMenus() const { return FIndicatorTitleMenus; }
    void SetIndicatorTitleMenus(TDBGridEhStyleIndicatorTitleMenusEh Value) { FIndicatorTitleMenus = Value; }
    const TGridEhCellMouseEvent& OnCellMouseClick() const { return FOnCellMouseClick; }
    void SetOnCellMouseClick(TGridEhCellMouseEvent Value) { FOnCellMouseClick = std::move(Value); }
    // A press on the indicator column's title: the event, else the grid's own handling.
    void IndicatorTitleMouseDown(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button, TShiftState Shift,
                                 Integer X, Integer Y);
    virtual void DefaultIndicatorTitleMouseDown(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button,
                                                TShiftState Shift, Integer X, Integer Y);
    const TGridEhCellMouseEvent& OnIndicatorTitleMouseDown() const { return FOnIndicatorTitleMouseDown; }
    void SetOnIndicatorTitleMouseDown(TGridEhCellMouseEvent Value) { FOnIndicatorTitleMouseDown = std::move(Value); }
    // Sorting and filtering belong to the dataset: no dataset here offers them, so
    // the defaults leave the dataset as it is; the events replace them.
    virtual void ApplySorting(TCustomDBGridEh* Grid);
    virtual void ApplyFilter(TCustomDBGridEh* Grid);
    virtual void DefaultApplySorting(TCustomDBGridEh*) {}
    virtual void DefaultApplyFilter(TCustomDBGridEh*) {}
    const TNotifyEvent& OnApplySorting() const { return FOnApplySorting; }
    void SetOnApplySorting(TNotifyEvent Value) { FOnApplySorting = std::move(Value); }
    const TNotifyEvent& OnApplyFilter() const { return FOnApplyFilter; }
    void SetOnApplyFilter(TNotifyEvent Value) { FOnApplyFilter = std::move(Value); }
    // Moving records is a dataset feature too: without it nothing moves (false).
    virtual bool MoveRecords(TCustomDBGridEh* Grid, const std::vector<TBookmark>& Bookmarks, bool CheckOnly,
                             Integer ToIndex) {
        return DefaultMoveRecords(Grid, Bookmarks, CheckOnly, ToIndex);
    }
    virtual bool DefaultMoveRecords(TCustomDBGridEh*, const std::vector<TBookmark>&, bool, Integer) { return false; }
    // The event, else DefaultLocateText: a registered dataset's own search, else the
    // library's (LocateTextInGridEh).
    bool LocateText(TCustomDBGridEh* Grid, const String& FieldName, const String& Text, TLocateTextOptionsEh Options,
                    TLocateTextDirectionEh Direction, TLocateTextMatchingEh Matching,
                    TLocateTextTreeFindRangeEh TreeFindRange);
    virtual bool DefaultLocateText(TCustomDBGridEh* Grid, const String& FieldName, const String& Text,
                                   TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                                   TLocateTextMatchingEh Matching, TLocateTextTreeFindRangeEh TreeFindRange);
    const TLocateTextEventEh& OnLocateText() const { return FOnLocateText; }
    void SetOnLocateText(TLocateTextEventEh Value) { FOnLocateText = std::move(Value); }
    // Opens the unit-wide find dialog when one is installed.
    virtual void ShowFindDialog(TCustomDBGridEh* Grid, const String& Text, bool Modal, const String& ColumnFieldName);
    bool FilterEditCloseUpApplyFilter() const { return FFilterEditCloseUpApplyFilter; }
    void SetFilterEditCloseUpApplyFilter(bool Value) { FFilterEditCloseUpApplyFilter = Value; }

private:
    bool FFilterEditCloseUpApplyFilter = false;
    TDBGridEhGridListEh FGrids;
    TDBGridEhStyleIndicatorTitleMenusEh FIndicatorTitleMenus{itmVisibleColumnsEh, itmCut, itmCopy,
                                                               itmPaste, itmDelete, itmSelectAll};
    TGridEhCellMouseEvent FOnCellMouseClick;
    TDBGridEhBuildIndicatorTitleMenu FOnBuildIndicatorTitleMenu;
    TGridEhCellMouseEvent FOnIndicatorTitleMouseDown;
    TNotifyEvent FOnApplySorting;
    TNotifyEvent FOnApplyFilter;
    TLocateTextEventEh FOnLocateText;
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

// A font selected into the grid's canvas, or into a screen context while the grid
// (or no grid) has no window; the previous font comes back at the end.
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

// ---- Text writers of the grid's cells, footers and exports

// Single-line text at DX/DY inside the rectangle (right-aligned text keeps 3 pixels
// from the edge), vertically by Layout; MultiLine wraps words. Opaque with FillRect,
// else transparent; the canvas's brush comes back afterwards.
void WriteTextEh(TCanvas* ACanvas, const TRect& ARect, bool FillRect, Integer DX, Integer DY, const String& Text,
                 TAlignment Alignment, TTextLayout Layout, bool MultiLine, bool EndEllipsis, Integer LeftMarg,
                 Integer RightMarg, bool RightToLeftReading);
// Formatted text in the rectangle shrunk by DX and DY.
void DrawTextInRect(TCanvas* ACanvas, const TRect& ARect, Integer DX, Integer DY, const String& Text,
                    TAlignment Alignment, TTextLayout Layout, bool MultiLine, bool EndEllipsis, Integer LeftMarg,
                    Integer RightMarg, bool RightToLeftReading);
// Opaque single-line text at the top, clipped to the rectangle.
void WriteTextSimple(TCanvas* ACanvas, const TRect& ARect, Integer DX, Integer DY, const String& Text,
                     TAlignment Alignment);
// Text running upwards; answers its length along the writing direction. CalcOnly
// measures without drawing.
Integer WriteTextVerticalEh(TCanvas* ACanvas, const TRect& ARect, bool FillRect, Integer DX, Integer DY,
                            const String& Text, TAlignment Alignment, TTextLayout Layout, bool EndEllipsis,
                            bool CalcOnly);
// The text cut to fit Width with "..." appended; a text that fits is unchanged, and a
// width narrower than "..." itself gives "..." rather than never ending.
String ShortenTextToWidth(const String& Text, TCanvas* ACanvas, Integer Width);
// A font like Font turned by 90 degrees; the caller deletes it.
HFONT CreateVerticalFont(TFont* Font);
// An image-list entry (or the bitmap without a list) at the alignment plus XOffset,
// centred vertically, clipped to the rectangle when it does not fit.
void DrawClippedImage(TCustomImageList* ImageList, TBitmap* Bitmap, TCanvas* ACanvas, const TRect& ARect,
                      Integer ImageIndex, Integer XOffset, TAlignment Alignment);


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
    void EndUpdate() {
        if (FUpdateLock > 0) --FUpdateLock;
    }
    void BeginLayout();
    void EndLayout();
    bool TryBeginLayout();
    void EndLayoutQuiet();
    void EndLayoutDeferred();
    Integer UpdateLock() const { return FUpdateLock; }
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
    // The dataset position and the current record's place among the shown rows.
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
    // Whether a cell gets a raised frame, by its area and the 3D options.
    bool CellUses3DFrame(Integer ACol, Integer ARow, const TCellAreaEh& Area);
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
    virtual bool ExecuteAction(TBasicAction* Action);
    virtual bool UpdateAction(TBasicAction* Action);
    void SetValueFromPrevRecord();
    void OptimizeColsWidth(TColumnsEhList* ColumnsList);
    // The selected columns (or all of them) plus the clicked one; others: the clicked one alone.
    void OptimizeSelectedColsWidth(TColumnEh* Clicked);
    virtual void DefaultBuildIndicatorTitleMenu(TPopupMenu*& PopupMenu);
    // With a title button the indicator title pops the built menu up under itself.
    virtual void DefaultIndicatorTitleMouseDown(TGridCoord Cell, TMouseButton Button, TShiftState Shift, Integer X,
                                                Integer Y);
    const TGridEhCellMouseEvent& OnIndicatorTitleMouseDown() const { return FOnIndicatorTitleMouseDown; }
    void SetOnIndicatorTitleMouseDown(TGridEhCellMouseEvent Value) { FOnIndicatorTitleMouseDown = std::move(Value); }
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Loaded() override;

protected:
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
    virtual void DoColEnter() { FireNotifyEh(FOnColEnter); }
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
    void DrawColumnEditButtons(TColumnEh* Column, const TRect& CellRect, Integer ButtonsLeft, bool Is3D);
    void DrawSortMarker(TColumnEh* Column, const TRect& CellRect, const TRect& InnerRect, Integer IndexWidth,
                        bool Highlighted);
    void DrawRecNoText(const TRect& ARect, Integer Number);
    void DrawGraphicDataCell(const TRect& ARect, TColumnEh* Column);
    void SyncSumListDataSet();
    bool DefaultColumnsMatchFields();
    void RescaleAutoFitWidths(Integer DataCol, TColumnEh* Column, Integer NewWidth);
    void ColWidthsChangedInLayout();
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
    TScrollBarVisibleModeEh FVertScrollBarVisibleMode = sbAutoShowEh;
    Integer FSelRow = 0;
    bool FEvenRowColorStored = false, FOddRowColorStored = false;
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
    // Sort marking, incremental search, titles and sum-list events.
    bool FSortLocal = false;
    bool FSortMarking = false;
    TNotifyEvent FOnSortMarkingChanged;
    TTitleEhClickEvent FOnTitleBtnClick;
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
    void StoreFilterEditText();
    void InitFilterEditList(Integer DataCol);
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
    Integer OptimalTitleWidth(TColumnEh* Column);
    Integer OptimalCellWidth(TColumnEh* Column);
    Integer OptimalFootersWidth(TColumnEh* Column);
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
    void WalkOneRow(Integer Direction, bool Select);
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

// ==== Lookup grids ==================================================================
// A data grid used as a list from which one key value is chosen, and its drop-down form.

class TDBLookupGridEh;

// The special row's text, colour and font in one column; the special row's own until assigned.
class TGridColumnSpecCellEh : public TPersistent {
    QV_CLASS(TGridColumnSpecCellEh, TPersistent)
    explicit TGridColumnSpecCellEh(TColumnEh* Owner);
    ~TGridColumnSpecCellEh() override;
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override { return FOwner; }
    TColor Color();
    void SetColor(TColor Value);
    TFont* Font();
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    String Text();
    void SetText(const String& Value);
    bool ColorAssigned() const { return FColorAssigned; }
    bool FontAssigned() const { return FFontAssigned; }
    bool TextAssigned() const { return FTextAssigned; }

private:
    // The special row of the lookup grid that holds the column, or null.
    TSpecRowEh* GridSpecRow();
    void Changed();
    TColumnEh* FOwner;
    std::unique_ptr<TFont> FFont;
    TColor FColor = clWindow;
    String FText;
    bool FColorAssigned = false, FFontAssigned = false, FTextAssigned = false;
    bool FFontSilent = false;
};

class TDBLookupGridColumnEh : public TColumnEh {
    QV_CLASS(TDBLookupGridColumnEh, TColumnEh)
    explicit TDBLookupGridColumnEh(TCollection* Collection);
    ~TDBLookupGridColumnEh() override;
    void Assign(TPersistent* Source) override;
    TGridColumnSpecCellEh* SpecCell() const { return FSpecCell.get(); }
    void SetSpecCell(TGridColumnSpecCellEh* Value) { FSpecCell->Assign(Value); }
    bool IsDefaultColumn() const override { return !FWidthSetting && TColumnEh::IsDefaultColumn(); }

protected:
    // A default column's width set by the user is kept as its own while it is set.
    void WriteWidth(Integer Value) override;
    void SetIndex(Integer Value) override;

private:
    std::unique_ptr<TGridColumnSpecCellEh> FSpecCell;
    bool FWidthSetting = false;
};

class TDBLookupGridColumnDefValuesEh : public TColumnDefValuesEh {
    QV_CLASS(TDBLookupGridColumnDefValuesEh, TColumnDefValuesEh)
    using TColumnDefValuesEh::TColumnDefValuesEh;
};

// The lookup grid's link to the dataset whose field receives the chosen key.
class TLookupGridDataLinkEh : public TDataLink {
    QV_CLASS(TLookupGridDataLinkEh, TDataLink)
    explicit TLookupGridDataLinkEh(TDBLookupGridEh* Grid) : FDBLookupGrid(Grid) {}

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* Field) override;
    void FocusControl(TFieldRef Field) override;

private:
    TDBLookupGridEh* FDBLookupGrid;
};

class TDBLookupGridEh : public TCustomDBGridEh {
    QV_CLASS(TDBLookupGridEh, TCustomDBGridEh)
    explicit TDBLookupGridEh(TComponent* AOwner);
    ~TDBLookupGridEh() override;

    // The field (";"-separated names) of DataSource's dataset that receives the key.
    const String& DataField() const { return FDataFieldName; }
    void SetDataField(const String& Value);
    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    TField* Field() const { return FDataFields.empty() ? nullptr : FDataFields.front(); }
    // Empty in lookup mode, where the lookup field names the keys.
    String KeyField() const { return FLookupMode ? String() : FKeyFieldName; }
    void SetKeyField(const String& Value);
    const Variant& KeyValue() const { return FKeyValue; }
    void SetKeyValue(const Variant& Value);
    bool ListActive() const { return FListActive; }
    const String& ListField() const { return FListFieldName; }
    void SetListField(const String& Value);
    Integer ListFieldIndex() const { return FListFieldIndex; }
    void SetListFieldIndex(Integer Value) { FListFieldIndex = Value; }
    const std::vector<TField*>& ListFields() const { return FListFields; }
    TGridDataLinkEh* ListLink() const { return TCustomDBGridEh::DataLink(); }
    // None in lookup mode, where the grid lists the lookup field's dataset.
    TDataSource* ListSource() const { return FLookupMode ? nullptr : TCustomDBGridEh::DataSource(); }
    void SetListSource(TDataSource* Value);
    using TCustomDBGridEh::SetOptions;
    TDBLookupGridEhOptions Options() const { return FOptions; }
    void SetOptions(TDBLookupGridEhOptions Value);
    // The link's read-only flag: the key cannot be changed through the grid.
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    // The data rows shown, 1 .. 100; the window's height follows.
    Integer RowCount() const { return FRowCount; }
    void SetRowCount(Integer Value);
    const String& SearchText() const { return FSearchText; }
    void SetSearchText(const String& Value) { FSearchText = Value; }
    const String& SelectedItem() const { return FSelectedItem; }
    bool ShowTitles() const { return TCustomDBGridEh::Options().Contains(dgTitles); }
    void SetShowTitles(bool Value);
    TSpecRowEh* SpecRow() const { return FSpecRow.get(); }
    void SetSpecRow(TSpecRowEh* Value) { FSpecRow->Assign(Value); }
    bool UseMultiTitle() const { return TCustomDBGridEh::UseMultiTitle(); }
    void SetUseMultiTitle(bool Value);
    bool AutoFitColWidths() const { return FLGAutoFitColWidths; }
    void SetAutoFitColWidths(bool Value);
    bool LookupMode() const { return FLookupMode; }
    // The link to DataSource; a control grid fixes its data source.
    TLookupGridDataLinkEh* FieldDataLink() const { return FDataLink.get(); }
    // The sum of the visible columns' widths (their initial widths while auto-fitting),
    // a line for each with dgColLines.
    Integer GetColumnsWidthToFit();
    // The key value of the list's current record, Null without a list.
    Variant ListKeyValue();

    virtual bool CanModifyKey();
    virtual bool KeyFieldsMatch(const Variant& /*Value*/) { return true; }
    virtual Integer BorderHeight();
    virtual Integer SpecRowHeight();
    virtual Integer DataRowHeight() { return SpecRowHeight(); }
    virtual void KeyValueChanged();
    virtual void ListPositionChanged();
    // Type-ahead through the list field for editors that forward typed characters.
    virtual void ProcessSearchKey(Char Key);
    virtual void SelectKeyValue(const Variant& Value);
    virtual void SpecRowChanged();
    virtual void AdjustColumnsAndHeight();
    virtual void UpdateDataFields();
    virtual void UpdateListFields();
    virtual bool LocateKey();
    // The data link's record changed: the master fields' value becomes the key.
    void DataChanged(TField* Field);

    void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
    void LinkActive(bool Value) override;
    void LayoutChanged() override;
    void AutoFitIfNeeded() override;
    void RecordChanged(Integer Distance) override;
    void UpdateVertScrollBar() override;
    void TimerScroll() override;
    bool ShouldDrawRowFocusRect() override { return FKeyRowVisible; }
    bool HighlightDataCellColor(Integer DataCol, Integer DataRow, const String& Value, TGridDrawState AState,
                                TColor& AColor, TFont* AFont) override;
    void GetDataSetFieldList(std::vector<TField*>& List) override;
    std::unique_ptr<TDBGridColumnsEh> CreateColumns() override;
    std::unique_ptr<TColumnDefValuesEh> CreateColumnDefValues() override;
    Integer GetFilterRowCount() override { return FSpecRow && FSpecRow->Visible() ? 1 : 0; }
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // A default column moved with the mouse: the special row's texts, ListFieldIndex and
    // ListField follow it.
    void LookupColumnMoved(Integer FromIndex, Integer ToIndex);

protected:
    void UpdateActive() override;
    void CreateWnd() override;
    void ColWidthsChanged() override;
    void DrawTitleCell(Integer ACol, Integer ARow, Integer AreaCol, Integer AreaRow, const TRect& ARect,
                       TGridDrawState AState, const TCellAreaEh& CellType) override;
    virtual void DrawSTFilterCell(Integer AreaCol, const TRect& ARect);
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    void Dispatch(TMessage& Message) override;
    // Whether Y lies in the special row, and the rows above the first data row.
    bool InSpecRow(Integer Y);
    void SelectRowAt(Integer X, Integer Y);
    void SelectCurrent();
    void SelectSpecRow();
    bool Tracking() const { return FTracking; }
    void StopTracking();
    bool FPopup = false;

private:
    void CheckNotCircular();
    void CheckNotLookup();
    void SetLookupMode(bool Value);
    void ResolveListFields();
    TField* ChooseListField();
    void ListVertScroll(WORD Code, Integer Pos);
    // Moves the list by Distance records and takes the record reached.
    void MoveListAndTake(Integer Distance);
    // The buffered row that holds KeyValue, -1 none.
    Integer KeyBufferRow();
    bool ListAtBeginning();
    Integer TitleAreaHeight();

    String FDataFieldName;
    std::vector<TField*> FDataFields;
    std::unique_ptr<TLookupGridDataLinkEh> FDataLink;
    bool FHasFocus = false;
    String FKeyFieldName;
    std::vector<TField*> FKeyFields;
    bool FKeyRowVisible = false;
    bool FKeySelected = false;
    Variant FKeyValue = Null();
    bool FListActive = false;
    TField* FListField = nullptr;
    Integer FListFieldIndex = 0;
    String FListFieldName;
    std::vector<TField*> FListFields;
    bool FLockPosition = false;
    bool FLookupMode = false;
    TDataSource* FLookupSource = nullptr;  // owned as a child component
    String FMasterFieldNames;
    std::vector<TField*> FMasterFields;
    Integer FMousePos = 0;
    Integer FRecordCount = 0;
    Integer FRecordIndex = 0;
    Integer FRowCount = 0;
    String FSearchText;
    String FSelectedItem;
    std::unique_ptr<TSpecRowEh> FSpecRow;
    TDBLookupGridEhOptions FOptions{dlgColLinesEh};
    Integer FSpecRowHeight = 0;
    bool FLGAutoFitColWidths = false;
    bool FInternalWidthSetting = false, FInternalHeightSetting = false;
    bool FTracking = false;
    bool FAdjusting = false;
    SCROLLINFO FLastVertInfo{};
    bool FVertInfoSet = false;
};

// The lookup grid as a drop-down window: it never takes the focus, follows the mouse
// without a button pressed, and reports a click that chooses a row or misses the window.
class TPopupDataGridEh : public TDBLookupGridEh {
    QV_CLASS(TPopupDataGridEh, TDBLookupGridEh)
    explicit TPopupDataGridEh(TComponent* AOwner);
    ~TPopupDataGridEh() override;

    bool CanFocus() override { return false; }
    const TCloseUpEventEh& OnMouseCloseUp() const { return FOnMouseCloseUp; }
    void SetOnMouseCloseUp(TCloseUpEventEh Value) { FOnMouseCloseUp = std::move(Value); }
    const TNotifyEvent& OnUserKeyValueChange() const { return FOnUserKeyValueChange; }
    void SetOnUserKeyValueChange(TNotifyEvent Value) { FOnUserKeyValueChange = std::move(Value); }
    TSizeGripEh* SizeGrip() const { return FSizeGrip; }
    bool SizeGripResized() const { return FSizeGripResized; }
    void SetSizeGripResized(bool Value) { FSizeGripResized = Value; }
    void KeyValueChanged() override;
    void PaintFlatBorder() override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

private:
    TCloseUpEventEh FOnMouseCloseUp;
    TNotifyEvent FOnUserKeyValueChange;
    TSizeGripEh* FSizeGrip = nullptr;  // owned as a child component
    bool FSizeGripResized = false;
    bool FUserKeyValueChanged = false;
    bool FKeySelection = false;
};

// ---- Property interceptors (DBGridEhInterceptors.cpp): stored layouts written with
// older property names read into columns. The grid unit registers them at start-up.
class TColumnEhPropertyInterceptor : public TStoragePropertyInterceptor {
    QV_CLASS(TColumnEhPropertyInterceptor, TStoragePropertyInterceptor)
    explicit TColumnEhPropertyInterceptor(TObject* ATarget) : TStoragePropertyInterceptor(ATarget) {}
    // Written only: the base of automatic fitting in an auto-fitting grid, else Width.
    void SetWidth(Integer Value);
};

class TColumnsEhPropertyInterceptor : public TStoragePropertyInterceptor {
    QV_CLASS(TColumnsEhPropertyInterceptor, TStoragePropertyInterceptor)
    explicit TColumnsEhPropertyInterceptor(TObject* ATarget) : TStoragePropertyInterceptor(ATarget) {}
    // The columns' field names in column order, each in double quotes, comma-separated.
    // Writing puts each column whose field name matches entry i exactly at index i;
    // entries no column has are skipped.
    String ColumnsIndex() const;
    void SetColumnsIndex(const String& Value);
};

void RegisterDBGridEhPropertyInterceptors();
void UnregisterDBGridEhPropertyInterceptors();
