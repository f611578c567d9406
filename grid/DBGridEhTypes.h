#pragma once
// The data grid's option sets, state kinds, event types and the small value classes its
// columns, selection and painting share.

#include "grid/GridsEh.h"
#include "platform/db/DB.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Types.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"

#include <functional>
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
QV_ENUM_NAMES(TDBGridOption, u"dgEditing", u"dgAlwaysShowEditor", u"dgTitles", u"dgIndicator", u"dgColumnResize",
              u"dgColLines", u"dgRowLines", u"dgTabs", u"dgRowSelect", u"dgAlwaysShowSelection", u"dgConfirmDelete",
              u"dgCancelOnExit", u"dgMultiSelect")

enum TDBGridEhOption {
    dghFixed3D, dghFrozen3D, dghFooter3D, dghData3D, dghResizeWholeRightPart, dghHighlightFocus,
    dghClearSelection, dghFitRowHeightToText, dghAutoSortMarking, dghMultiSortMarking, dghEnterAsTab,
    dghTraceColSizing, dghIncSearch, dghPreferIncSearch, dghRowHighlight, dghDblClickOptimizeColWidth,
    dghDialogFind, dghRecordMoving, dghShowRecNo, dghColumnResize, dghColumnMove, dghAutoFitRowHeight
};
using TDBGridEhOptions = TSet<TDBGridEhOption, 32>;
QV_ENUM_NAMES(TDBGridEhOption, u"dghFixed3D", u"dghFrozen3D", u"dghFooter3D", u"dghData3D", u"dghResizeWholeRightPart",
              u"dghHighlightFocus", u"dghClearSelection", u"dghFitRowHeightToText", u"dghAutoSortMarking",
              u"dghMultiSortMarking", u"dghEnterAsTab", u"dghTraceColSizing", u"dghIncSearch", u"dghPreferIncSearch",
              u"dghRowHighlight", u"dghDblClickOptimizeColWidth", u"dghDialogFind", u"dghRecordMoving",
              u"dghShowRecNo", u"dghColumnResize", u"dghColumnMove", u"dghAutoFitRowHeight")

enum TDBGridEhAllowedOperation { alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh };
using TDBGridEhAllowedOperations = TSet<TDBGridEhAllowedOperation, 8>;
enum TDBGridEhSelectionType { gstNon, gstRecordBookmarks, gstRectangle, gstColumns, gstAll };
using TDBGridEhAllowedSelections = TSet<TDBGridEhSelectionType, 8>;
enum TDBGridEhEditAction { geaCutEh, geaCopyEh, geaPasteEh, geaDeleteEh, geaSelectAllEh };
using TDBGridEhEditActions = TSet<TDBGridEhEditAction, 8>;
QV_ENUM_NAMES(TDBGridEhAllowedOperation, u"alopInsertEh", u"alopUpdateEh", u"alopDeleteEh", u"alopAppendEh")
QV_ENUM_NAMES(TDBGridEhSelectionType, u"gstNon", u"gstRecordBookmarks", u"gstRectangle", u"gstColumns", u"gstAll")
QV_ENUM_NAMES(TDBGridEhEditAction, u"geaCutEh", u"geaCopyEh", u"geaPasteEh", u"geaDeleteEh", u"geaSelectAllEh")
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
// Enumerations whose names other units share live in this unit's namespace, reached from
// here and from any unit that includes only this one by the using-directive below, and
// through the unit's name where two such units meet.
namespace DBGridEhTypes {
enum TColumnButtonStyleEh { cbsAuto, cbsEllipsis, cbsNone, cbsUpDown, cbsDropDown };
}  // namespace DBGridEhTypes
using namespace DBGridEhTypes;
QV_ENUM_NAMES(TColumnButtonStyleEh, u"cbsAuto", u"cbsEllipsis", u"cbsNone", u"cbsUpDown", u"cbsDropDown")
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
