/*
 * Builds the data-aware grid and keeps its columns, its dataset link and its layout in step.
 * Changes to columns, widths or fields run between BeginLayout and EndLayout, which nest; the
 * outermost EndLayout lays out, and a layout that must wait is posted as a message that Dispatch
 * picks up. Edits pass from the cell editor through StartCellModify to the data link. Column
 * indexes come in two kinds: raw ones count the indicator column, data ones do not. Static
 * initialisers at the end publish the properties and register the class for form streams.
 */
#include "grid/DBGridEh.h"

#include "grid/DBGridEhRoutines.h"

#include "grid/DBGridEhLookup.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Forms.h"
#include "platform/win/Focus.h"
#include "platform/win/Messages.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace {

// These must stay equal to the defaults published for Options and OptionsEh at the end of the
// file. A property at its published default is left out of the form, so on loading it keeps the
// value that the constructor gave it from here.
const TDBGridOptions kDBGridDefaultOptions{dgEditing,  dgTitles, dgIndicator, dgColumnResize,  dgColLines,
                                           dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};
const TDBGridEhOptions kDBGridDefaultOptionsEh{dghFixed3D,   dghHighlightFocus, dghClearSelection,
                                               dghDialogFind, dghColumnResize,  dghColumnMove};

}  // namespace

// --- TColumnsEhList -------------------------------------------------------------------------

void TColumnsEhList::Remove(TColumnEh* Column) { std::erase(FItems, Column); }

// Gives -1 for a column that is not in the list, which callers must test before using the result
// as a position.
Integer TColumnsEhList::IndexOf(TColumnEh* Column) const {
    auto it = std::find(FItems.begin(), FItems.end(), Column);
    return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
}

// --- TDBGridEhSumList -----------------------------------------------------------------------

TDBGridEhSumList::TDBGridEhSumList(TCustomDBGridEh* AOwner) : TDBSumListProducer(AOwner) { SetActive(false); }

// --- creation and destruction ---------------------------------------------------------------

TCustomDBGridEh::TCustomDBGridEh(TComponent* AOwner) : TCustomGridEh(AOwner) {
    DBGridEhEnsureStarted();
    SetStyle(DBGridEhDefaultStyle());
    SetCenter(DBGridEhDefaultCenter());
    // The base class's default drawing is switched off, while the grid's own FDefaultDrawing below
    // starts as true and is the one behind the published property.
    TCustomGridEh::SetDefaultDrawing(false);
    FOptions = kDBGridDefaultOptions;
    DesignOptionsBoost = TGridOptions{goColSizing};
    VirtualView = true;
    SetScrollBars(ssHorizontal);
    TCustomGridEh::SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing,
                                           goColMoving, goEditing, goTabs});
    // The default values are made before the columns, and RecreateColumnsFromFactories keeps the
    // same order.
    FColumnDefValues = CreateColumnDefValues();
    FColumns = CreateColumns();
    FVisibleColumns = std::make_unique<TColumnsEhList>();
    SetColCount(2);
    WriteRowCount(2);
    FDataLink = std::make_unique<TGridDataLinkEh>(this);
    FSelectedRows = std::make_unique<TBookmarkListEh>(this);
    FSelection = std::make_unique<TDBGridEhSelection>(this);
    SetColor(clWindow);
    SetParentColor(false);
    FTitleFont = std::make_unique<TFont>();
    // The font is copied before its change handler is attached, so that the copy does not call
    // TitleFontChanged on a half-built grid. The footer font below follows the same order.
    FTitleFont->Assign(Font());
    FTitleFont->SetOnChange([this](TObject*) { TitleFontChanged(); });
    SetSaveCellExtents(false);
    FDefaultDrawing = true;
    FTitleImageChangeLink.SetOnChange([this](TObject*) { Invalidate(); });
    FSumList = std::make_unique<TDBGridEhSumList>(this);
    FSumList->SetSumListChanged([this](TObject*) { Invalidate(); });
    // The aggregator's events are passed on through lambdas that read the grid's handler when the
    // event comes, so a handler assigned later is still found.
    FSumList->SetOnRecalcAll([this](TObject* Sender) { FireNotifyOf(FOnSumListRecalcAll, Sender); });
    FSumList->SetOnAfterRecalcAll([this](TObject* Sender) { FireNotifyOf(FOnSumListAfterRecalcAll, Sender); });
    FOptionsEh = kDBGridDefaultOptionsEh;
    FSortMarkedColumns = std::make_unique<TColumnsEhList>();
    FFooterFont = std::make_unique<TFont>();
    FFooterFont->Assign(Font());
    FFooterFont->SetOnChange([this](TObject*) { FooterFontChanged(); });
    FColCellParamsEh = std::make_unique<TColCellParamsEh>();
    FRecNoTextWidth = CalcIndicatorColWidth();
    CalcRowMetrics();
}

TCustomDBGridEh::~TCustomDBGridEh() {
    // The flag has to be up before anything else is released. With it SetStyle(nullptr) does not
    // fall back to the default style, SetDataSource leaves the selection alone, and
    // ForgetRemovedField starts no layout.
    SetComponentStateFlag(csDestroying, true);
    UpdateIntMemTable();
    if (FSumList->DataSet()) FSumList->DataSet()->RemoveFreeNotification(this);
    // The aggregator lets go of the dataset before the link does, so SyncSumListDataSet finds
    // nothing left to unhook when the source is cleared next.
    FSumList->SetDataSet(nullptr);
    SetDataSource(nullptr);
    SetStyle(nullptr);
    SetCenter(nullptr);
    // The columns go while the grid's other members are still alive. The two lists below hold
    // plain pointers to them and own nothing, so clearing them frees no column.
    FColumns.reset();
    FSortMarkedColumns->Clear();
    FVisibleColumns->Clear();
}

std::unique_ptr<TDBGridColumnsEh> TCustomDBGridEh::CreateColumns() {
    return std::make_unique<TDBGridColumnsEh>(this, TDBGridColumnEh::StaticClass());
}

std::unique_ptr<TColumnDefValuesEh> TCustomDBGridEh::CreateColumnDefValues() {
    return std::make_unique<TDBGridEhColumnDefValuesEh>(this);
}

// No style means the unit's default one, while the grid lives and the unit has one.
void TCustomDBGridEh::SetStyle(TDBGridEhStyle* Value) {
    const bool destroying = ComponentState().Contains(csDestroying);
    const bool fallBack = !Value && !destroying;
    if (fallBack) Value = DBGridEhDefaultStyle();
    if (FStyle == Value) return;
    // The grid is registered with at most the one style it uses: it leaves the old one before it
    // joins the new one. SetCenter does the same with the centre.
    if (FStyle) FStyle->RemoveChangeNotification(this);
    FStyle = Value;
    if (FStyle) FStyle->AddChangeNotification(this);
    if (fallBack) AutoFitIfNeeded();
}

void TCustomDBGridEh::SetCenter(TDBGridEhCenter* Value) {
    if (FCenter == Value) return;
    if (FCenter) FCenter->RemoveChangeNotification(this);
    FCenter = Value;
    if (FCenter) FCenter->AddChangeNotification(this);
}

void TCustomDBGridEh::SetDataSource(TDataSource* Value) {
    if (Value == FDataLink->DataSource()) return;
    // The selection is cleared while the link still has the old source, since it belongs to the
    // records of that dataset. A grid being destroyed skips this.
    if (!ComponentState().Contains(csDestroying)) ClearGridSelection();
    if (FDataLink->DataSource()) FDataLink->DataSource()->RemoveFreeNotification(this);
    FDataLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
    // The aggregator has to follow to the new dataset before LinkActive makes the grid react to
    // it.
    SyncSumListDataSet();
    LinkActive(FDataLink->Active());
}

// The footer aggregator hooks the events of the dataset the grid shows; the grid
// watches that dataset so that the aggregator lets go of it before it is freed.
void TCustomDBGridEh::SyncSumListDataSet() {
    TDataSet* shown = FDataLink->DataSet();
    TDataSet* hooked = FSumList->DataSet();
    if (shown == hooked) return;
    if (hooked) hooked->RemoveFreeNotification(this);
    FSumList->SetDataSet(shown);
    if (shown) shown->FreeNotification(this);
}

void TCustomDBGridEh::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomGridEh::Notification(AComponent, Operation);
    // Only removals matter from here on. One can arrive while the grid is being built or torn
    // down, so each owned object is tested before it is used.
    if (Operation != opRemove) return;
    if (FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
    if (FDataLink && AComponent == FDataLink->DataSet()) UpdateIntMemTable();
    if (FSumList && AComponent == FSumList->DataSet()) FSumList->SetDataSet(FSumList->DataSet());
    if (FColumns)
        for (Integer i = 0; i < FColumns->Count(); ++i)
        {
            TColumnEh* column = FColumns->Items(i);
            // These references are not owned by the column, so each one that names the leaving
            // component is dropped. The loop does not stop at the first match, because several
            // columns may share one menu, image list or source.
            if (column->PopupMenu() == AComponent) column->FPopupMenu = nullptr;
            if (column->ImageList() == AComponent) column->SetImageList(nullptr);
            if (column->DropDownBox()->ListSource() == AComponent) column->DropDownBox()->SetListSource(nullptr);
            if (column->FDataList == AComponent) column->FDataList = nullptr;
        }
    if (AComponent == FTitleImages) FTitleImages = nullptr;
    if (FIndicatorTitle) FIndicatorTitle->MenuFreed(AComponent);
    if (FHorzScrollBar) FHorzScrollBar->ExtScrollBarFreed(AComponent);
    if (FVertScrollBar) FVertScrollBar->ExtScrollBarFreed(AComponent);
    ForgetRemovedField(AComponent);
}

// A field object that goes leaves no column pointing at it; the grid lays out again.
void TCustomDBGridEh::ForgetRemovedField(TComponent* AComponent) {
    if (!FColumns || ComponentState().Contains(csDestroying)) return;
    bool affected = false;
    for (Integer i = 0; i < FColumns->Count(); ++i) {
        TColumnEh* column = FColumns->Items(i);
        // Only the address is compared, so the leaving component need not be a field; anything
        // else matches no column and the method ends without a layout.
        if (column->FField != AComponent) continue;
        column->FField = nullptr;
        affected = true;
    }
    if (!affected) return;
    BeginLayout();
    // While the dataset's controls are disabled its fields may still be changing, so the layout is
    // left to a posted message. The same path serves a grid whose link has no dataset.
    TDataSet* dataSet = FDataLink->DataSet();
    if (dataSet && !dataSet->ControlsDisabled())
        EndLayout();
    else
        EndLayoutDeferred();
}

// --- properties -----------------------------------------------------------------------------

void TCustomDBGridEh::SetEvenRowColor(TColor Value) {
    FEvenRowColor = Value;
    // The flag is set even when the value equals the present colour, because it also decides
    // whether the form stores the colour. A colour that was set is kept as the grid's own.
    // SetOddRowColor works alike.
    FEvenRowColorStored = true;
    Invalidate();
}

void TCustomDBGridEh::SetOddRowColor(TColor Value) {
    FOddRowColor = Value;
    FOddRowColorStored = true;
    Invalidate();
}

// --- layout and update nesting --------------------------------------------------------------

void TCustomDBGridEh::BeginLayout() {
    // Each level takes one grid update, but the columns' update is taken by the outermost level
    // only. Each call needs one matching end: EndLayout, EndLayoutQuiet or EndLayoutDeferred.
    BeginUpdate();
    if (FLayoutLock == 0) FColumns->BeginUpdate();
    ++FLayoutLock;
}

void TCustomDBGridEh::EndLayout() {
    // A call without an open level does nothing. Otherwise the layout runs while the level still
    // holds, and only for the outermost one: with FLayoutLock at 2 the call just brings it down to
    // 1.
    if (FLayoutLock == 0) return;
    RunThenEndLayoutQuiet([this] {
        if (FLayoutLock == 1) InternalLayout();
    });
}

// Runs the step and then closes one layout level whether or not the step failed. When both the
// step and the closing raise, the step's exception is the one that goes on, as it came first and
// is the cause.
void TCustomDBGridEh::RunThenEndLayoutQuiet(const std::function<void()>& Step) {
    try {
        Step();
    } catch (...) {
        try {
            EndLayoutQuiet();
        } catch (...) {
        }
        throw;
    }
    EndLayoutQuiet();
}

// Opens a level only when neither lock is held. A true answer obliges the caller to end that
// level; after false there is nothing to end.
bool TCustomDBGridEh::TryBeginLayout() {
    if (FUpdateLock > 0 || FLayoutLock > 0) return false;
    BeginLayout();
    return true;
}

// The columns' update ends while the level still holds; the level and the grid's update end
// even when that raises, and the first failure passes on.
void TCustomDBGridEh::EndLayoutQuiet() {
    if (FLayoutLock == 0) return;
    std::exception_ptr failure;
    // The columns' update was opened at level 0 to 1, so it is closed only when that same level
    // ends.
    if (FLayoutLock == 1) {
        try {
            FColumns->EndUpdate();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    --FLayoutLock;
    try {
        EndUpdate();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

void TCustomDBGridEh::EndLayoutDeferred() {
    if (HandleAllocated()) {
        MSG queued{};
        // The queue is looked at without removing anything, so several deferred ends in a row
        // leave one request waiting rather than one each.
        if (!PeekMessage(&queued, Handle(), WM_DEFERREDLAYOUTEH, WM_DEFERREDLAYOUTEH, PM_NOREMOVE))
            PostMessage(Handle(), WM_DEFERREDLAYOUTEH, 0, 0);
    }
    // The message may be posted before the locks fall, because a posted message is handled only
    // when the message loop next fetches it.
    EndLayoutQuiet();
}

// A columns update is a lock too: its end re-lays out the grid (the collection's
// change notification), and a re-layout before that may rebuild the default
// columns while the caller, a column assignment say, is still working on them.
bool TCustomDBGridEh::ColumnsUpdating() const { return FColumns && FColumns->UpdateCount() > 0; }

// An empty pair of begin and end is a full layout pass. Under a lock nothing is done here, since
// the layout must not run in the middle of someone else's change.
void TCustomDBGridEh::AutoFitIfNeeded() {
    if (FUpdateLock > 0 || FLayoutLock > 0 || ColumnsUpdating()) return;
    BeginLayout();
    EndLayout();
}

void TCustomDBGridEh::Dispatch(TMessage& Message) {
    // The handlers are asked in turn and the first that takes the message ends the dispatch, so
    // their order is a matter of priority. What none of them takes goes to the base class.
    if (HandleSelectionTimer(Message)) return;
    if (HandleScrollMessage(Message)) return;
    if (FilterEditTakesMessage(Message)) return;
    if (HandleServiceMessage(Message)) return;
    if (DispatchSortAndSearch(Message)) return;
    if (HandleHintMessage(Message)) return;
    if (Message.Msg == WM_CHAR && MemTableTreeCharTaken(static_cast<Char>(Message.WParam))) return;
    if (Message.Msg == WM_DEFERREDLAYOUTEH) {
        // A request that arrives while a lock is held is posted again, so that it outlives the
        // lock instead of being lost.
        if (TryBeginLayout())
            EndLayout();
        else if (HandleAllocated())
            PostMessage(Handle(), WM_DEFERREDLAYOUTEH, 0, 0);
        Message.Result = 0;
        return;
    }
    TCustomGridEh::Dispatch(Message);
}

// The right-button menu of a column: the column's own, over its title or cells.
void TCustomDBGridEh::DefaultHandler(TMessage& Message) {
    TCustomGridEh::DefaultHandler(Message);
    // The base handler runs first; the column's menu then comes up on the release of the right
    // button.
    if (Message.Msg == WM_RBUTTONUP) ShowColumnMenu(Message);
}

void TCustomDBGridEh::ShowColumnMenu(TMessage& Message) {
    // The cast to short keeps the sign. A point just left of the window, x = -5, would otherwise
    // be read from the low word as 65531.
    const Integer x = static_cast<short>(LOWORD(Message.LParam));
    const Integer y = static_cast<short>(HIWORD(Message.LParam));
    const TGridCoord cell = MouseCoord(x, y);
    // The indicator column has no column object to take a menu from, and a point outside the cells
    // has a negative row.
    if (cell.X < FIndicatorOffset || cell.Y < 0) return;
    const Integer dataCol = RawToDataColumn(cell.X);
    if (dataCol >= FColumns->Count()) return;
    TPopupMenu* menu = FColumns->Items(dataCol)->PopupMenu();
    if (!menu || !menu->AutoPopup()) return;
    // The menu takes over the mouse while it is up, so a press or drag under way in the grid is
    // ended first.
    CancelMouseState();
    menu->SetPopupComponent(this);
    const TPoint at = ClientToScreen(TPoint{x, y});
    menu->Popup(at.X, at.Y);
    // Set only when a menu was shown; the earlier returns leave the result as the base handler
    // made it.
    Message.Result = 1;
}

void TCustomDBGridEh::GetDataSetFieldList(std::vector<TField*>& List) {
    // The caller's list is emptied first, so without a dataset it comes back empty rather than
    // with old fields in it.
    List.clear();
    TDataSet* dataSet = FDataLink->DataSet();
    if (!dataSet) return;
    for (Integer i = 0; i < dataSet->FieldCount(); ++i) List.push_back(dataSet->Fields()->Fields(i));
}

void TCustomDBGridEh::DefineFieldMap() {
    if (FColumns->State() == csCustomized) {
        // Customized columns get one mapping each, in column order, including those whose field
        // does not exist. That keeps a column's index equal to its index in the link, which
        // RemapField and CanAppendColumnInPlace count on.
        FDataLink->SetSparseMap(true);
        for (Integer i = 0; i < FColumns->Count(); ++i) FDataLink->AddMapping(FColumns->Items(i)->FieldName());
        return;
    }
    // Without customized columns the map comes from the dataset itself: its visible fields, in the
    // dataset's order.
    FDataLink->SetSparseMap(false);
    std::vector<TField*> fields;
    GetDataSetFieldList(fields);
    for (TField* field : fields)
        if (field->Visible()) FDataLink->AddMapping(field->FieldName());
}

namespace {

// A memo's text as the cell editor holds it: every line ending a CR LF.
String MemoTextAsEditedEh(const String& Text) {
    String result;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // A lone CR, a lone LF and a CR LF pair each become one CR LF. For example, "a", LF, "b",
        // CR, LF, "c" turns into "a", CR, LF, "b", CR, LF, "c".
        if (Text[i] == u'\r' || Text[i] == u'\n') {
            result += u"\r\n";
            // The LF of a pair is skipped here; otherwise it would be taken as a second line end
            // and add an empty line.
            if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
        } else {
            result += Text[i];
        }
    }
    return result;
}

}  // namespace

// The editor is loaded again only when the field now shows another text than it holds:
// a record going into edit state keeps what is being typed.
void TCustomDBGridEh::RecordFieldChanged(TField* Field) {
    if (!HandleAllocated()) return;
    // The row on screen of the active record, which is where a changed field shows.
    const Integer row = TopDataOffset() + ActiveDataRow();
    if (Field) {
        // The search goes on after a match, as two columns may show the same field. A null field
        // means that the whole record changed, and then the whole grid is repainted.
        for (Integer i = 0; i < FColumns->Count(); ++i)
            if (FColumns->Items(i)->Field() == Field) InvalidateCell(DataToRawColumn(i), row);
    } else {
        Invalidate();
    }
    TField* selected = SelectedField();
    // A change in some other field cannot alter the text in the editor, so the editor is left
    // alone.
    if (!selected || (Field && Field != selected)) return;
    String shown;
    {
        TColumnEh* column = SelectedColumnEh();
        // The text is worked out in the form in which the editor holds it, since the comparison
        // below is exact. A column with a key list shows its display text instead of the stored
        // key, and a memo has its line ends made uniform.
        if (column->KeyList()->Count() > 0)
            shown = column->DisplayText();
        else if (FDrawMemoText && (selected->DataType() == ftMemo || selected->DataType() == ftWideMemo))
            shown = MemoTextAsEditedEh(selected->AsString());
        else
            shown = selected->Text();
    }
    if (shown == FEditText) return;
    RefreshEditor();
    // After the reload the visible editor is left without a selection, so the next key typed does
    // not replace the whole text.
    if (TInplaceEdit* editor = InplaceEditor(); editor && editor->Visible()) editor->Deselect();
}

void TCustomDBGridEh::InvalidateIndicatorRow() {
    // The indicator is raw column 0, and it is there only with dgIndicator set.
    if (FOptions.Contains(dgIndicator) && FDataLink->Active())
        InvalidateCell(0, TopDataOffset() + ActiveDataRow());
}

// --- coordinates ----------------------------------------------------------------------------

TCellAreaEh TCustomDBGridEh::GetCellType(Integer ACol, Integer ARow) {
    // Rows are sorted into areas from the top down. With 1 title row, TopDataOffset 2, RowCount 10
    // and 1 footer row, row 0 is area 0, row 1 is area 1, rows 2 to 9 are area 2 with Row 0 to 7,
    // and row 10 is area 4 with Row 0. Row 11 or -1 raises.
    TCellAreaEh area;
    area.ColArea = ACol < FIndicatorOffset ? 0 : 1;
    // In the indicator area this is negative: raw column 0 with an offset of 1 gives -1.
    area.Col = ACol - FIndicatorOffset;
    const Integer titleRows = GetTitleRowCount();
    const Integer top = TopDataOffset();
    // Footer rows are not part of RowCount; they are numbered on from it.
    const Integer footerStart = RowCount();
    if (ARow >= 0 && ARow < titleRows) {
        area.RowArea = 0;
        area.Row = ARow;
    } else if (ARow >= titleRows && ARow < top) {
        area.RowArea = 1;
        area.Row = ARow - titleRows;
    } else if (ARow >= top && ARow < footerStart) {
        area.RowArea = 2;
        area.Row = ARow - top;
    } else if (ARow >= footerStart && ARow < footerStart + FFooterRowCount) {
        area.RowArea = 4;
        area.Row = ARow - footerStart;
    } else {
        throw Exception(u"Algorithm error in TCustomDBGridEh.GetCellType");
    }
    return area;
}

TCellRectEh TCustomDBGridEh::DataBox() {
    // The corners are inclusive, hence the -1 on the right and at the bottom. Footer rows lie
    // beyond RowCount and so outside the box.
    return TCellRectEh{IndicatorOffset(), TopDataOffset(), ColCount() - 1, RowCount() - 1};
}

TRect TCustomDBGridEh::DataRect() {
    const TCellRectEh box = DataBox();
    return CellRangeRect(box.Left, box.Top, box.Right, box.Bottom);
}

// Makes another row the one whose values are read, for a short time. Each call is to be paired
// with RestoreDataRowActive. A memory table is read through its own instant-read mode, and other
// datasets by moving the link's active record.
void TCustomDBGridEh::SetDataRowActive(Integer Row) {
    if (FIntMemTable) {
        FOldActiveRecord = FIntMemTable->MemTableActiveRecord();
        FIntMemTable->InstantReadEnter(Row);
        ++FInstantReadDepth;
        return;
    }
    FOldActiveRecord = FDataLink->ActiveRecord();
    FDataLink->SetActiveRecord(Row);
}

void TCustomDBGridEh::RestoreDataRowActive() {
    // The depth, not FIntMemTable, tells which way the row was entered, since the table may have
    // gone in between. In that case the count still falls and nothing is called on the missing
    // table.
    if (FInstantReadDepth > 0) {
        --FInstantReadDepth;
        if (FIntMemTable) FIntMemTable->InstantReadLeave();
        return;
    }
    // A negative value means that there is no row to go back to. It is set again after the
    // restore, so a second call does not move the record.
    if (FOldActiveRecord < 0) return;
    FDataLink->SetActiveRecord(FOldActiveRecord);
    FOldActiveRecord = -1;
}

// --- current column -------------------------------------------------------------------------

void TCustomDBGridEh::SetSelectedIndex(Integer Value) {
    // The range is tested on the raw index, against the fixed columns and the column count. An
    // index outside it is ignored without an error.
    const Integer raw = DataToRawColumn(Value);
    if (raw < FixedCols() || raw >= ColCount()) return;
    // The text being typed in the cell left goes to its field first, as a move by the keys does.
    if (raw != Col()) FDataLink->UpdateData();
    SetCol(raw);
}

TField* TCustomDBGridEh::SelectedField() {
    const Integer index = SelectedIndex();
    // The selected index can lie outside the columns, so the answer may be null and callers have
    // to test it.
    if (index < 0 || index >= FColumns->Count()) return nullptr;
    return FColumns->Items(index)->Field();
}

void TCustomDBGridEh::SetSelectedField(TField* Value) {
    // When several columns show the field the first one is selected; with null or a field that no
    // column shows the selection stays where it is.
    if (!Value) return;
    for (Integer i = 0; i < FColumns->Count(); ++i)
        if (FColumns->Items(i)->Field() == Value) return SetSelectedIndex(i);
}

bool TCustomDBGridEh::GridOrEditorFocused() {
    // Null here means that no window of this thread has the focus. The cell editor is a window of
    // its own, so the grid counts as focused when either of the two holds it.
    const HWND focused = GetFocus();
    if (!focused) return false;
    if (HandleAllocated() && focused == Handle()) return true;
    return InplaceEditor() && InplaceEditor()->HandleAllocated() && focused == InplaceEditor()->Handle();
}


// --- widths ---------------------------------------------------------------------------------

void TCustomDBGridEh::ColWidthsChanged() {
    // TryBeginLayout stands last because it opens a level when it succeeds, and that must happen
    // only if the other conditions hold. FApplyingColumnWidth is up while ApplyColumnWidth writes
    // a width, which keeps that write from starting a layout.
    const bool canLayout =
        !FApplyingColumnWidth && (FDataLink->Active() || FColumns->State() == csCustomized) && TryBeginLayout();
    if (!canLayout) {
        TCustomGridEh::ColWidthsChanged();
    } else {
        // A failing step still lets go of the layout level it opened.
        try {
            ColWidthsChangedInLayout();
        } catch (...) {
            EndLayoutQuiet();
            throw;
        }
        // This stands outside the try block, because EndLayout closes its level itself when the
        // layout fails. Inside, the handler would close a level a second time.
        EndLayout();
    }
    UpdateEditor();
    if (FOnColWidthsChanged) FOnColWidthsChanged(this);
}

bool TCustomDBGridEh::ColumnWidthNeedsLayout(TColumnEh* Column, Integer Raw) const {
    // A column shown or hidden changes the visible columns; a width out of the column's
    // limits is fitted by the layout; shared headers take their heights from the widths.
    const Integer width = Column->Width();
    // Any open lock, and any state other than customized columns, also gives true, so the quick
    // paths run only on a settled grid. As an example of the range test, a width of 20 that
    // FitWidthToRange raises to 30 differs from itself and asks for a layout.
    return FUseMultiTitle || !Column->Visible() || width <= 0 || GetColWidths(Raw) <= 0 ||
           Column->FitWidthToRange(width) != width || FLayoutLock > 0 || FUpdateLock > 0 ||
           FColumns->State() != csCustomized;
}

void TCustomDBGridEh::RefreshColumnField(TColumnEh* Column) {
    const Integer raw = DataToRawColumn(Column->Index());
    // Nothing is patched when the column calls for a layout. Past this test the columns are known
    // to be customized, so the column's index is also its index in the link's map.
    if (ColumnWidthNeedsLayout(Column, raw)) return;
    if (FDataLink->Active()) FDataLink->RemapField(Column->Index(), Column->FieldName());
    UpdateColumnTabStop(Column->Index());
}

void TCustomDBGridEh::EndLayoutAfterAdd(TColumnEh* Column) {
    // Only the outermost level may take the short way, as an inner one would change the grid in
    // the middle of an outer change. In all other cases the normal layout runs.
    if (FLayoutLock != 1 || !CanAppendColumnInPlace(Column)) return EndLayout();
    RunThenEndLayoutQuiet([this, Column] { AppendColumnInPlace(Column); });
}

void TCustomDBGridEh::ColumnNotMade(TColumnEh* Column) noexcept {
    // The sort list holds plain pointers, so the column is taken out of it before the column
    // itself leaves the collection.
    FSortMarkedColumns->Remove(Column);
    ForgetHeadTree();
    // Inside the grid's layout level nothing lays out while the column leaves, and the lists
    // are then taken from the columns that stay.
    BeginLayout();
    Column->SetCollection(nullptr);
    RelistColumnsAfterFailure();
    try {
        EndLayoutQuiet();
    } catch (...) {
        // The error that stopped the column's making is the one on its way.
    }
}

void TCustomDBGridEh::LayoutFromNextMessage() {
    // Without a window there is no queue to post to, and the call does nothing. Unlike
    // EndLayoutDeferred, it does not look for a request already waiting.
    if (HandleAllocated()) PostMessage(Handle(), WM_DEFERREDLAYOUTEH, 0, 0);
}

bool TCustomDBGridEh::CanAppendColumnInPlace(TColumnEh* Column) {
    // The update lock has to be exactly 1, the one that the caller's own layout level took; more
    // means that someone else is changing the grid too. Shared titles, auto-fitted widths and
    // contra columns depend on the columns as a whole, so they need the full layout.
    if (!HandleAllocated() || FUpdateLock != 1 || FUseMultiTitle || FAutoFitColWidths || FContraColCountEh != 0)
        return false;
    const TComponentState state = ComponentState();
    if (state.Contains(csLoading) || state.Contains(csDestroying) || state.Contains(csDesigning)) return false;
    const Integer index = Column->Index();
    // The column has to be the last one and have another before it, because that neighbour is what
    // the tests below compare with.
    if (index < 1 || index != FColumns->Count() - 1 || FColumns->State() != csCustomized) return false;
    // The layout so far is the one of the columns before this one.
    if (ColCount() != index + FIndicatorOffset || FVisibleColumns->Count() <= FFrozenCols) return false;
    if (FVisibleColumns->Items(FVisibleColumns->Count() - 1) != FColumns->Items(index - 1)) return false;
    // The map must hold exactly the columns before this one. For a fourth column, index 3, an
    // active link needs 3 mappings, and an inactive one must have none.
    if (FDataLink->Active() && FDataLink->FieldCount() != index) return false;
    if (!FDataLink->Active() && FDataLink->FieldCount() != 0) return false;
    // Its title must not make the title row taller.
    const TFont* before = FColumns->Items(index - 1)->Title()->Font();
    // A hidden column or one without width, or a title font that looks different from its
    // neighbour's, falls back to the full layout.
    return Column->Visible() && Column->Width() > 0 && FontsLookAlikeEh(*before, *Column->Title()->Font());
}

void TCustomDBGridEh::AppendColumnInPlace(TColumnEh* Column) {
    FVisibleColumns->Add(Column);
    if (FDataLink->Active()) FDataLink->AddMapping(Column->FieldName());
    // The grid gets its new raw column before the width is set, since the width is stored under
    // that raw index.
    SetColCount(ColCount() + 1);
    const Integer raw = DataToRawColumn(Column->Index());
    // An equal width is not written again, which spares the work that follows a width change.
    if (GetColWidths(raw) != Column->Width()) SetColWidths(raw, Column->Width());
    UpdateColumnTabStop(Column->Index());
    // The rows and the active record are brought up to date last, when the new column is in place.
    UpdateRowCount();
    UpdateActive();
    Invalidate();
}

void TCustomDBGridEh::ApplyColumnWidth(TColumnEh* Column) {
    const Integer raw = DataToRawColumn(Column->Index());
    if (ColumnWidthNeedsLayout(Column, raw)) {
        // A hidden column gets -1 with column lines and 0 without them. ColumnWidthNeedsLayout
        // takes either for hidden, by its test for widths of zero or less. This write is made
        // without the flag below, so ColWidthsChanged is free to lay out.
        const Integer hidden = FOptions.Contains(dgColLines) ? -1 : 0;
        SetColWidths(raw, Column->Visible() ? Column->Width() : hidden);
        return;
    }
    // While the flag is up ColWidthsChanged does not open a layout for the width written here. The
    // guard lowers it even when a call below raises; left up, it would stop later width changes
    // from being laid out.
    FApplyingColumnWidth = true;
    TScopeGuard done([this] { FApplyingColumnWidth = false; });
    if (FDataLink->Active()) FDataLink->RemapField(Column->Index(), Column->FieldName());
    SetColWidths(raw, Column->Width());
    UpdateColumnTabStop(Column->Index());
    UpdateRowCount();
}

// Widths within the columns' limits, then the columns' widths or shares follow the grid.
void TCustomDBGridEh::ColWidthsChangedInLayout() {
    TCustomGridEh::ColWidthsChanged();
    for (Integer raw = FIndicatorOffset; raw < ColCount(); ++raw) {
        const Integer dataCol = RawToDataColumn(raw);
        // Raw columns without a column object behind them, such as the placeholder of a grid that
        // has no columns, end the loop.
        if (dataCol >= FColumns->Count()) break;
        const Integer w = GetColWidths(raw);
        const Integer fitted = FColumns->Items(dataCol)->FitWidthToRange(w);
        // The width goes straight into the array, so correcting it does not set off
        // ColWidthsChanged again. Position 0 of the array is not a column, hence raw + 1. Widths
        // of zero or less are kept, as they hide a column.
        if (w > 0 && fitted != w) FColWidths[raw + 1] = fitted;
    }
    for (Integer i = 0; i < FColumns->Count(); ++i) {
        TColumnEh* column = FColumns->Items(i);
        // A hidden column keeps its own width; taking over the grid's 0 or -1 would lose the width
        // to show it with later.
        if (!column->Visible()) continue;
        const Integer gridWidth = GetColWidths(DataToRawColumn(i));
        // Without auto-fit the column simply takes the pixels. So it does at design time, where
        // the width dragged is the one to keep.
        if (!FAutoFitColWidths || ComponentState().Contains(csDesigning))
            column->SetWidth(gridWidth);
        else if (gridWidth != column->Width())
            RescaleAutoFitWidths(i, column, gridWidth);
    }
}

// Auto-fitted columns keep shares (InitWidth) rather than pixels: a resized
// column's share follows its new width and the neighbours give up or take the
// difference. Every division guards a zero width: a hidden or collapsed column
// must not crash the grid or leave a negative share behind.
void TCustomDBGridEh::RescaleAutoFitWidths(Integer DataCol, TColumnEh* Column, Integer NewWidth) {
    const Integer oldWidth = Column->Width();
    // Gives value * num / den rounded to the nearest integer, or the value unchanged when den is
    // zero or less.
    const auto scaled = [](Integer value, Integer num, Integer den) { return den > 0 ? MulDiv(value, num, den) : value; };
    // With this option the whole right part of the grid makes up the difference; without it only
    // the next visible column does.
    if (FOptionsEh.Contains(dghResizeWholeRightPart)) {
        if (!Column->AutoFitColWidth()) return Column->SetWidth(NewWidth);
        // The share grows with the width: with InitWidth 100 and a change from 50 to 60 pixels it
        // becomes 60 * 100 / 50 = 120.
        Column->SetInitWidth(std::max(0, scaled(NewWidth, Column->InitWidth(), oldWidth)));
        Integer rightSum = 0;
        for (Integer i = DataCol + 1; i < FColumns->Count(); ++i) {
            TColumnEh* right = FColumns->Items(i);
            if (right->Visible() && right->AutoFitColWidth()) rightSum += right->Width();
        }
        // With no auto-fitted column to the right there is no one to share the difference, and the
        // division below would have a zero divisor.
        if (rightSum <= 0) return;
        for (Integer i = DataCol + 1; i < FColumns->Count(); ++i) {
            TColumnEh* right = FColumns->Items(i);
            if (!right->Visible() || !right->AutoFitColWidth()) continue;
            // The columns on the right split what is left in their old proportions. If they took
            // 200 pixels together and the resized one went from 50 to 60, 190 remain, and a share
            // of 80 becomes 190 * 80 / 200 = 76. The lower limit of 1 keeps each of them from
            // vanishing.
            right->SetInitWidth(std::max(1, MulDiv(rightSum + oldWidth - NewWidth, right->InitWidth(), rightSum)));
        }
        return;
    }
    if (!Column->AutoFitColWidth()) return Column->SetWidth(NewWidth);
    const Integer oldInit = Column->InitWidth();
    const Integer newInit = std::max(0, scaled(oldInit, NewWidth, oldWidth));
    Column->SetInitWidth(newInit);
    // The neighbour is looked up among the visible columns, as the next one in the collection may
    // be hidden. The last visible column has no neighbour, and then only its own share changes.
    const Integer pos = FVisibleColumns->IndexOf(Column);
    if (pos >= 0 && pos + 1 < FVisibleColumns->Count()) {
        TColumnEh* next = FVisibleColumns->Items(pos + 1);
        // The sum of the two shares stays the same unless the limit of 0 steps in. With a share
        // going from 100 to 120, a neighbour at 90 drops to 90 + 100 - 120 = 70.
        next->SetInitWidth(std::max(0, next->InitWidth() + oldInit - newInit));
    }
}

void TCustomDBGridEh::DoColumnMoved(Integer FromIndex, Integer ToIndex) {
    const Integer from = RawToDataColumn(FromIndex);
    const Integer to = RawToDataColumn(ToIndex);
    // Moves that touch the indicator or go past the last column are dropped. The handler gets data
    // indexes, not the raw ones passed in.
    if (from < 0 || from >= FColumns->Count() || to < 0 || to >= FColumns->Count()) return;
    FColumns->Items(from)->SetIndex(to);
    if (FOnColumnMoved) FOnColumnMoved(this, from, to);
}

// --- editing gate ---------------------------------------------------------------------------

bool TCustomDBGridEh::FieldCanModify(TField* Field) {
    // A lookup field holds no data of its own: choosing another value writes its key fields. It
    // can therefore be changed only if it names key fields and all of them can be modified.
    if (Field->FieldKind() != fkLookup) return Field->CanModify();
    if (Field->KeyFields().empty()) return false;
    std::vector<TField*> keys;
    GetFieldsListByNames(&keys, Field->DataSet(), this, Field->KeyFields());
    return std::all_of(keys.begin(), keys.end(), [](TField* key) { return key->CanModify(); });
}

bool TCustomDBGridEh::StartCellModify() {
    bool answer = false;
    // A stored editor setting is looked at before the ordinary rules. Read-only refuses at once;
    // otherwise the link is put into edit, and the checks below that return the answer then give
    // true instead of false.
    if (FEditorReadOnlyStored) {
        if (FEditorReadOnly) return false;
        FDataLink->Edit();
        FDataLink->Modified();
        answer = true;
    }
    if (FReadOnly || !FDataLink->Active() || FDataLink->ReadOnly()) return answer;
    const Integer index = SelectedIndex();
    if (index < 0 || index >= FColumns->Count()) return answer;
    TColumnEh* column = FColumns->Items(index);
    TField* field = column->Field();
    if (column->ReadOnly() || !field || !FieldCanModify(field)) return answer;
    const bool memoShown = FDrawMemoText && (field->DataType() == ftMemo || field->DataType() == ftWideMemo);
    // A blob has no text to edit, unless the field has a handler that takes text or the grid shows
    // memos as text.
    if (field->IsBlob() && !field->OnSetText() && !memoShown) return answer;
    if (!column->CanModify(false)) return answer;
    FDataLink->Edit();
    // Edit is a request that the dataset may not follow, so the state is read back. Modified is
    // called only once the link really is editing.
    if (!FDataLink->Editing()) return false;
    FDataLink->Modified();
    return true;
}

bool TCustomDBGridEh::ColumnEditable(Integer Index) {
    if (Index < 0 || Index >= FColumns->Count()) return false;
    return FColumns->Items(Index)->CanModify(false) && FOptions.Contains(dgEditing);
}

// Asking has an effect: before the answer is yes, StartCellModify has already called Edit on the
// link and marked it as modified.
bool TCustomDBGridEh::EditorCanModify() { return StartCellModify(); }

void TCustomDBGridEh::CreateWnd() {
    // The window is made under an update lock. AutoFitIfNeeded does nothing while that lock is
    // held, so fitting the columns has to wait until after this call.
    WithUpdateLocked([this] { TCustomGridEh::CreateWnd(); });
    FInplaceEditorButtonWidth = Flat() ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
    // A button as high as one and a half of its width fills a standard row.
    const Integer proportional = static_cast<Integer>(std::nearbyint(FInplaceEditorButtonWidth * 1.5));
    FInplaceEditorButtonHeight = proportional >= FStdDefaultRowHeight
                                     ? FStdDefaultRowHeight
                                     : CalcEditButtonHeight(FInplaceEditorButtonWidth, Flat());
    // Auto-fitted columns need the whole layout, now that there is a window to fit them to.
    // Otherwise the row count and the active record are enough, and an open layout level will see
    // to them by itself.
    if (AutoFitColWidths()) {
        AutoFitIfNeeded();
    } else if (FLayoutLock == 0) {
        UpdateRowCount();
        UpdateActive();
    }
    // Kept for UpdateIme, which sets the grid's own ImeMode for each column and needs the first
    // values to go back to.
    FOriginalImeMode = ImeMode();
    FOriginalImeName = ImeName();
}

void TCustomDBGridEh::UpdateIme() {
    const Integer index = SelectedIndex();
    TColumnEh* column = index >= 0 && index < FColumns->Count() ? FColumns->Items(index) : nullptr;
    // Only values assigned to the column itself count. A column without them gets the grid's
    // original ones, so the setting of the column left before does not linger.
    const TColumnEhValues own = column ? column->AssignedValues() : TColumnEhValues{};
    const TImeMode mode = own.Contains(cvImeMode) ? column->ImeMode() : FOriginalImeMode;
    const TImeName name = own.Contains(cvImeName) ? column->ImeName() : FOriginalImeName;
    SetImeMode(mode);
    SetImeName(name);
    TWinControl* editor = InplaceEditor();
    if (editor) {
        editor->SetImeMode(mode);
        editor->SetImeName(name);
    }
    // The input mode of the system is switched only when the grid or its editor has the focus, so
    // that typing in another control is not affected.
    const HWND focus = GetFocus();
    if (HandleAllocated() && focus == Handle())
        ::SetImeMode(focus, mode);
    else if (editor && editor->HandleAllocated() && focus == editor->Handle())
        ::SetImeMode(focus, mode);
}

bool TCustomDBGridEh::EditorAcceptsKey(Char Key) {
    TCustomEdit* editor = InplaceEditor();
    const Integer index = SelectedIndex();
    TColumnEh* column = index >= 0 && index < FColumns->Count() ? FColumns->Items(index) : nullptr;
    TField* field = column ? column->Field() : nullptr;
    // Without data behind the cell only the editor can decide, and with no editor either the key
    // is refused. Further down a missing editor counts as writable, as the field can judge the key
    // there.
    if (!FDataLink->Active() || !field) return editor && !editor->ReadOnly();
    const bool writable = !editor || !editor->ReadOnly();
    // In a key list column the user types display text, which need not be valid for the field:
    // letters, say, over a numeric key.
    if (column->KeyList()->Count() > 0) return writable;
    return writable && field->IsValidChar(Key);
}

// More than a question: it hides an open editor when the current cell must not have one. The first
// test returns before that, so during a layout or a search the editor is only kept from showing.
bool TCustomDBGridEh::EditorShouldShow() {
    // The incremental search keeps the cell editor away until it ends.
    if (FLayoutLock > 0 || FInplaceSearching || !TCustomGridEh::EditorShouldShow()) return false;
    const Integer index = SelectedIndex();
    // A check-box or image cell is changed by clicks and keys, never by an editor; a block
    // of cells selected for copying keeps the editor away as long as it stands.
    const bool shows = index >= 0 && index < FColumns->Count() && FColumns->Items(index)->CellTextEditing() &&
                       !SelectionBlocksEditor();
    // An editor left open over such a cell would cover it: the cell must show its value.
    if (!shows && InplaceEditor() && InplaceEditor()->Visible()) HideEditorWindow();
    return shows;
}

bool TCustomDBGridEh::SelectionBlocksEditor() const {
    // The three conditions must hold together. With rectangle selection not allowed, or
    // dghClearSelection off, a selection does not keep the editor away.
    return FSelection->SelectionType() != gstNon && FOptionsEh.Contains(dghClearSelection) &&
           FAllowedSelections.Contains(gstRectangle);
}


// --- column streaming -----------------------------------------------------------------------

bool TCustomDBGridEh::StoreColumns() { return FColumns->State() == csCustomized; }

void TCustomDBGridEh::DefineProperties(TFiler* Filer) {
    TCustomGridEh::DefineProperties(Filer);
    // Default columns are not written, as the grid makes them again from the dataset's fields;
    // only customized ones hold something worth keeping.
    bool write = StoreColumns();
    if (auto* ancestor = dynamic_cast<TCustomDBGridEh*>(Filer->Ancestor())) {
        const bool sameState = ancestor->Columns()->State() == FColumns->State();
        write = !sameState || FColumns->Count() != ancestor->Columns()->Count();
    }
    Filer->DefineProperty(
        u"Columns", [this](TReader* r) { ReadColumns(r); }, [this](TWriter* w) { WriteColumns(w); }, write);
}

void TCustomDBGridEh::ReadColumns(TReader* Reader) {
    // Columns already there, from an ancestor form for example, are dropped first, so the ones in
    // the stream replace them and are not added to them.
    FColumns->Clear();
    Reader->ReadCollection(FColumns.get());
}

void TCustomDBGridEh::WriteColumns(TWriter* Writer) { Writer->WriteCollection(FColumns.get()); }

// The marked columns in the order of their positions. A position comes from a stream as
// written (any value up to the integer's range), so the order is taken by sorting the
// positions present, never by making room up to the largest; gaps leave no entry and two
// columns at one position keep their column order.
void TCustomDBGridEh::SetSortMarkedColumns() {
    FSortMarkedColumns->Clear();
    std::vector<std::pair<Integer, TColumnEh*>> positioned;
    for (Integer i = 0; i < FColumns->Count(); ++i) {
        TColumnEh* column = FColumns->Items(i);
        // An index of 0 or less means that the column is not marked. For columns with the indexes
        // 5, 0, 2 and 5 the list becomes third, first, fourth.
        if (column->Title()->SortIndex() > 0) positioned.emplace_back(column->Title()->SortIndex(), column);
    }
    std::stable_sort(positioned.begin(), positioned.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [position, column] : positioned) FSortMarkedColumns->Add(column);
}

Integer TCustomDBGridEh::MeasureSortIndexText(const String& Text) {
    // The canvas keeps this font after the call, so a caller that goes on drawing has to set its
    // own again.
    if (TFont* font = DBGridEhSortIndexFont()) Canvas()->Font()->Assign(font);
    return Canvas()->TextWidth(Text);
}

// --- actions of the indicator title's menu --------------------------------------------------

void TCustomDBGridEh::DefaultBuildIndicatorTitleMenu(TPopupMenu*& PopupMenu) {
    // Without a centre the menu is left as the caller passed it, which may be null.
    if (FCenter) FCenter->BuildIndicatorTitleMenu(this, PopupMenu);
}

void TCustomDBGridEh::BuildIndicatorTitleMenu(TPopupMenu*& PopupMenu) {
    // A handler takes the place of the default menu; the two are not combined.
    if (FOnBuildIndicatorTitleMenu)
        FOnBuildIndicatorTitleMenu(this, PopupMenu);
    else
        DefaultBuildIndicatorTitleMenu(PopupMenu);
}

// The button stays down while its menu is up; without a menu the press is tracked until the
// release, as a column title's is.
void TCustomDBGridEh::DefaultIndicatorTitleMouseDown(TGridCoord Cell, TMouseButton, TShiftState, Integer, Integer) {
    // An indicator title that is not a button has no menu: a press on it selects everything or
    // clears the selection.
    if (!FIndicatorTitle->TitleButton()) {
        ToggleSelectAllFromIndicatorTitle();
        return;
    }
    FIndicatorTitle->SetDown(true);
    InvalidateCell(Cell.X, Cell.Y);
    TPopupMenu* menu = nullptr;
    BuildIndicatorTitleMenu(menu);
    if (menu && menu->Items()->Count() > 0) {
        // Guards run in reverse order, so the menu is freed first and the button rises after it.
        // Both run even when the menu raises, so the button cannot stay down nor the mouse stay
        // captured.
        TScopeGuard up([this, Cell] {
            FIndicatorTitle->SetDown(false);
            InvalidateCell(Cell.X, Cell.Y);
            SetMouseCapture(false);
        });
        // A menu without an owner was made for this one use and is freed here; an owned one is
        // left to its owner.
        TScopeGuard freed([menu] {
            if (!menu->Owner()) menu->Free();
        });
        const TRect cell = CalcCellRect(Cell.X, Cell.Y);
        // The menu opens at the lower left corner of the cell, given in screen coordinates as
        // Popup expects.
        const TPoint at = ClientToScreen(TPoint{cell.Left, cell.Bottom});
        menu->Popup(at.X, at.Y);
        return;
    }
    // An empty menu nobody owns would be left behind.
    if (menu && !menu->Owner()) menu->Free();
    if (MouseCapture()) {
        FDBGridEhState = dgsTitleDown;
        // No data column has the index -1, so the press is known to be on the indicator title.
        FPressedCol = -1;
        return;
    }
    // Without the mouse capture the release might go to another window and leave the button down,
    // so it goes up at once.
    FIndicatorTitle->SetDown(false);
    InvalidateCell(Cell.X, Cell.Y);
}

void TCustomDBGridEh::RecreateColumnsFromFactories() {
    // Inside the constructor the two factory calls reach this class's versions, whatever a derived
    // class overrides. Called on a finished object, this makes both again with the derived ones.
    // The old columns go before the default values are replaced.
    FColumns.reset();
    FColumnDefValues = CreateColumnDefValues();
    FColumns = CreateColumns();
}

// --- form streams ----------------------------------------------------------------------------
// What the data grid keeps in a form: its own settings, the settings objects it owns (scroll
// bars, filter row, footer aggregator) and its events. A property at its stream default is left
// out; the row colours only once they were set, since until then they follow Color.

namespace {

using TGridEhBase = TCustomDBGridEh;

// The constants exist for the calls that initialise them, which run at program start. Within one
// source file such initialisers run from top to bottom, so the settings classes are published
// before the grid that refers to them.
const bool dbGridEhScrollBarPublished = PublishProperties(
    TDBGridEhScrollBar::StaticClass(),
    {
        PublishedPropertyOf<TDBGridEhScrollBar>(u"ExtScrollBar", &TDBGridEhScrollBar::ExtScrollBar,
                                                &TDBGridEhScrollBar::SetExtScrollBar),
        PublishedPropertyOf<TDBGridEhScrollBar>(u"Tracking", &TDBGridEhScrollBar::Tracking,
                                                &TDBGridEhScrollBar::SetTracking)
            .Default(false),
        PublishedPropertyOf<TDBGridEhScrollBar>(u"Visible", &TDBGridEhScrollBar::Visible,
                                                &TDBGridEhScrollBar::SetVisible)
            .Default(true),
    });

// The vertical bar's mode says everything Visible says, and more: Visible is read from it.
const bool vertDBGridEhScrollBarPublished = PublishProperties(
    TVertDBGridEhScrollBar::StaticClass(),
    {
        PublishedPropertyOf<TVertDBGridEhScrollBar>(u"VisibleMode", &TVertDBGridEhScrollBar::VisibleMode,
                                                    &TVertDBGridEhScrollBar::SetVisibleMode)
            .Default(sbAutoShowEh),
    });

// Both defaults are false, so a form stores the filter row's settings only where they have been
// switched on.
const bool stDBGridEhFilterPublished = PublishProperties(
    TSTDBGridEhFilter::StaticClass(),
    {
        PublishedPropertyOf<TSTDBGridEhFilter>(u"Local", &TSTDBGridEhFilter::Local, &TSTDBGridEhFilter::SetLocal)
            .Default(false),
        PublishedPropertyOf<TSTDBGridEhFilter>(u"Visible", &TSTDBGridEhFilter::Visible,
                                               &TSTDBGridEhFilter::SetVisible)
            .Default(false),
    });

// The default of Active matches the constructor of the aggregator, which switches it off; the two
// have to change together.
const bool dbGridEhSumListPublished = PublishProperties(
    TDBGridEhSumList::StaticClass(),
    {
        PublishedPropertyOf<TDBGridEhSumList>(u"Active", &TDBGridEhSumList::Active, &TDBGridEhSumList::SetActive)
            .Default(false),
        PublishedPropertyOf<TDBGridEhSumList>(u"ExternalRecalc", &TDBGridEhSumList::ExternalRecalc,
                                              &TDBGridEhSumList::SetExternalRecalc)
            .Default(false),
        PublishedPropertyOf<TDBGridEhSumList>(u"VirtualRecords", &TDBGridEhSumList::VirtualRecords,
                                              &TDBGridEhSumList::SetVirtualRecords)
            .Default(false),
    });

// Binds each property to TDBGridEh, although the getters and setters passed in are members of its
// base classes.
template <typename G, typename S>
TPropInfo GridProperty(const String& Name, G Getter, S Setter) {
    return PublishedPropertyOf<TDBGridEh>(Name, Getter, Setter);
}

// Three cases differ here. A value equal to its Default is not written; NoDefault drops that
// comparison; and Stored asks a method instead, as the row colours do. Sets are given as their
// bits in an Int64. Properties with a null setter are objects owned by the grid, so their contents
// are read in place and the object itself is never replaced.
const bool dbGridEhPublished = PublishProperties(
    TDBGridEh::StaticClass(),
    {
        GridProperty(u"AllowedOperations", &TGridEhBase::AllowedOperations, &TGridEhBase::SetAllowedOperations)
            .Default(Int64(TDBGridEhAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh}.Bits())),
        GridProperty(u"AllowedSelections", &TGridEhBase::AllowedSelections, &TGridEhBase::SetAllowedSelections)
            .Default(Int64(TDBGridEhAllowedSelections{gstRecordBookmarks, gstRectangle, gstColumns, gstAll}.Bits())),
        GridProperty(u"AutoFitColWidths", &TGridEhBase::AutoFitColWidths, &TGridEhBase::SetAutoFitColWidths)
            .Default(false),
        GridProperty(u"BorderStyle", &TCustomGridEh::BorderStyle, &TCustomGridEh::WriteBorderStyle).Default(bsSingle),
        GridProperty(u"ColumnDefValues", &TGridEhBase::ColumnDefValues, &TGridEhBase::SetColumnDefValues),
        GridProperty(u"ContraColCount", &TGridEhBase::ContraColCount, &TGridEhBase::SetContraColCount).Default(0),
        GridProperty(u"Ctl3D", &TCustomGridEh::Ctl3D, &TCustomGridEh::SetCtl3D)
            .NoDefault()
            .Stored(&TCustomGridEh::IsCtl3DStored),
        GridProperty(u"ParentCtl3D", &TCustomGridEh::ParentCtl3D, &TCustomGridEh::SetParentCtl3D).Default(true),
        GridProperty(u"DataSource", &TGridEhBase::DataSource, &TGridEhBase::SetDataSource),
        GridProperty(u"DefaultDrawing", &TGridEhBase::DefaultDrawing, &TGridEhBase::SetDefaultDrawing).Default(true),
        GridProperty(u"DrawGraphicData", &TGridEhBase::DrawGraphicData, &TGridEhBase::SetDrawGraphicData)
            .Default(false),
        GridProperty(u"DrawMemoText", &TGridEhBase::DrawMemoText, &TGridEhBase::SetDrawMemoText).Default(false),
        GridProperty(u"EditActions", &TGridEhBase::EditActions, &TGridEhBase::SetEditActions).Default(0),
        GridProperty(u"EvenRowColor", &TGridEhBase::EvenRowColor, &TGridEhBase::SetEvenRowColor)
            .NoDefault()
            .Stored(&TGridEhBase::EvenRowColorStored),
        GridProperty(u"FixedColor", &TCustomGridEh::FixedColor, &TCustomGridEh::WriteFixedColor).Default(clBtnFace),
        GridProperty(u"Flat", &TCustomGridEh::Flat, &TCustomGridEh::WriteFlat).Default(false),
        GridProperty(u"FooterColor", &TGridEhBase::FooterColor, &TGridEhBase::SetFooterColor).NoDefault(),
        GridProperty(u"FooterFont", &TGridEhBase::FooterFont, &TGridEhBase::SetFooterFont),
        GridProperty(u"FooterRowCount", &TGridEhBase::FooterRowCount, &TGridEhBase::SetFooterRowCount).Default(0),
        GridProperty(u"FrozenCols", &TGridEhBase::FrozenCols, &TGridEhBase::SetFrozenCols).Default(0),
        GridProperty(u"HorzScrollBar", &TGridEhBase::HorzScrollBar, &TGridEhBase::SetHorzScrollBar),
        GridProperty(u"IndicatorTitle", &TGridEhBase::IndicatorTitle, nullptr),
        GridProperty(u"MinAutoFitWidth", &TGridEhBase::MinAutoFitWidth, &TGridEhBase::SetMinAutoFitWidth).Default(0),
        GridProperty(u"OddRowColor", &TGridEhBase::OddRowColor, &TGridEhBase::SetOddRowColor)
            .NoDefault()
            .Stored(&TGridEhBase::OddRowColorStored),
        GridProperty(u"Options", &TGridEhBase::Options,
                     static_cast<void (TGridEhBase::*)(TDBGridOptions)>(&TGridEhBase::SetOptions))
            .Default(Int64(TDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                                    dgConfirmDelete, dgCancelOnExit}
                         .Bits())),
        GridProperty(u"OptionsEh", &TGridEhBase::OptionsEh, &TGridEhBase::SetOptionsEh)
            .Default(Int64(TDBGridEhOptions{dghFixed3D, dghHighlightFocus, dghClearSelection, dghDialogFind,
                                      dghColumnResize, dghColumnMove}
                         .Bits())),
        GridProperty(u"ReadOnly", &TGridEhBase::ReadOnly, &TGridEhBase::SetReadOnly).Default(false),
        GridProperty(u"RowHeight", &TGridEhBase::RowHeight, &TGridEhBase::SetRowHeight).Default(0),
        GridProperty(u"RowLines", &TGridEhBase::RowLines, &TGridEhBase::SetRowLines).Default(0),
        GridProperty(u"RowSizingAllowed", &TGridEhBase::RowSizingAllowed, &TGridEhBase::SetRowSizingAllowed)
            .Default(false),
        GridProperty(u"SortLocal", &TGridEhBase::SortLocal, &TGridEhBase::SetSortLocal).Default(false),
        GridProperty(u"STFilter", &TGridEhBase::STFilter, &TGridEhBase::SetSTFilter),
        GridProperty(u"SumList", &TGridEhBase::SumList, nullptr),
        GridProperty(u"TitleFont", &TGridEhBase::TitleFont, &TGridEhBase::SetTitleFont),
        GridProperty(u"TitleHeight", &TGridEhBase::TitleHeight, &TGridEhBase::SetTitleHeight).Default(0),
        GridProperty(u"TitleImages", &TGridEhBase::TitleImages, &TGridEhBase::SetTitleImages),
        GridProperty(u"TitleLines", &TGridEhBase::TitleLines, &TGridEhBase::SetTitleLines).Default(0),
        GridProperty(u"UseMultiTitle", &TGridEhBase::UseMultiTitle, &TGridEhBase::SetUseMultiTitle).Default(false),
        GridProperty(u"VertScrollBar", &TGridEhBase::VertScrollBar, &TGridEhBase::SetVertScrollBar),
        GridProperty(u"VTitleMargin", &TGridEhBase::VTitleMargin, &TGridEhBase::SetVTitleMargin).Default(10),
        // The grid's own events.
        GridProperty(u"OnAdvDrawDataCell", &TGridEhBase::OnAdvDrawDataCell, &TGridEhBase::SetOnAdvDrawDataCell),
        GridProperty(u"OnApplyFilter", &TGridEhBase::OnApplyFilter, &TGridEhBase::SetOnApplyFilter),
        GridProperty(u"OnBuildIndicatorTitleMenu", &TGridEhBase::OnBuildIndicatorTitleMenu,
                     &TGridEhBase::SetOnBuildIndicatorTitleMenu),
        GridProperty(u"OnCellClick", &TGridEhBase::OnCellClick, &TGridEhBase::SetOnCellClick),
        GridProperty(u"OnCellMouseClick", &TCustomGridEh::OnCellMouseClick, &TCustomGridEh::SetOnCellMouseClick),
        GridProperty(u"OnCheckButton", &TGridEhBase::OnCheckButton, &TGridEhBase::SetOnCheckButton),
        GridProperty(u"OnColEnter", &TGridEhBase::OnColEnter, &TGridEhBase::SetOnColEnter),
        GridProperty(u"OnColExit", &TGridEhBase::OnColExit, &TGridEhBase::SetOnColExit),
        GridProperty(u"OnColumnMoved", &TGridEhBase::OnColumnMoved, &TGridEhBase::SetOnColumnMoved),
        GridProperty(u"OnColWidthsChanged", &TGridEhBase::OnColWidthsChanged, &TGridEhBase::SetOnColWidthsChanged),
        GridProperty(u"OnDataHintShow", &TGridEhBase::OnDataHintShow, &TGridEhBase::SetOnDataHintShow),
        GridProperty(u"OnDrawColumnCell", &TGridEhBase::OnDrawColumnCell, &TGridEhBase::SetOnDrawColumnCell),
        GridProperty(u"OnDrawDataCell", &TGridEhBase::OnDrawDataCell, &TGridEhBase::SetOnDrawDataCell),
        GridProperty(u"OnDrawFooterCell", &TGridEhBase::OnDrawFooterCell, &TGridEhBase::SetOnDrawFooterCell),
        GridProperty(u"OnEditButtonClick", &TGridEhBase::OnEditButtonClick, &TGridEhBase::SetOnEditButtonClick),
        GridProperty(u"OnGetBtnParams", &TGridEhBase::OnGetBtnParams, &TGridEhBase::SetOnGetBtnParams),
        GridProperty(u"OnGetCellParams", &TGridEhBase::OnGetCellParams, &TGridEhBase::SetOnGetCellParams),
        GridProperty(u"OnGetFooterParams", &TGridEhBase::OnGetFooterParams, &TGridEhBase::SetOnGetFooterParams),
        GridProperty(u"OnGetRowHeight", &TGridEhBase::OnGetRowHeight, &TGridEhBase::SetOnGetRowHeight),
        GridProperty(u"OnHintShowPause", &TGridEhBase::OnHintShowPause, &TGridEhBase::SetOnHintShowPause),
        GridProperty(u"OnIndicatorTitleMouseDown", &TGridEhBase::OnIndicatorTitleMouseDown,
                     &TGridEhBase::SetOnIndicatorTitleMouseDown),
        GridProperty(u"OnMoveRecords", &TGridEhBase::OnMoveRecords, &TGridEhBase::SetOnMoveRecords),
        GridProperty(u"OnSelectionChanged", &TGridEhBase::OnSelectionChanged, &TGridEhBase::SetOnSelectionChanged),
        GridProperty(u"OnSortMarkingChanged", &TGridEhBase::OnSortMarkingChanged,
                     &TGridEhBase::SetOnSortMarkingChanged),
        GridProperty(u"OnSumListAfterRecalcAll", &TGridEhBase::OnSumListAfterRecalcAll,
                     &TGridEhBase::SetOnSumListAfterRecalcAll),
        GridProperty(u"OnSumListRecalcAll", &TGridEhBase::OnSumListRecalcAll, &TGridEhBase::SetOnSumListRecalcAll),
        GridProperty(u"OnTitleBtnClick", &TGridEhBase::OnTitleBtnClick, &TGridEhBase::SetOnTitleBtnClick),
        GridProperty(u"OnTitleClick", &TGridEhBase::OnTitleClick, &TGridEhBase::SetOnTitleClick),
    });

// The control properties the grid shows, with the grid's own defaults: its window colour is
// not the parent's and it is a tab stop. The bare click, the mouse entering and leaving, the
// resize event and the help context are not the grid's to store.
const bool dbGridEhInherited = PublishInherited(
    TDBGridEh::StaticClass(),
    {u"Align", u"Anchors", u"BiDiMode", u"Color", u"Constraints", u"DragCursor", u"DragKind", u"DragMode",
     u"Enabled", u"Font", u"ImeMode", u"ImeName", u"ParentBiDiMode", TInheritedProperty(u"ParentColor").Default(false),
     u"ParentFont", u"ParentShowHint", u"PopupMenu", u"ShowHint", u"TabOrder", TInheritedProperty(u"TabStop").Default(true),
     u"Visible", u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag", u"OnStartDock", u"OnStartDrag"});
// These events come with the inherited controls, so they have to be taken out by name to keep them
// from being stored.
const bool dbGridEhUnpublished =
    UnpublishInherited(TDBGridEh::StaticClass(), {u"OnClick", u"OnMouseEnter", u"OnMouseLeave", u"OnResize"});

// The comma expression registers the class and then yields true for the constant. It stands last,
// so by the time a form stream can find the class by name its properties are already published.
const bool dbGridEhRegistered = (RegisterClass(TDBGridEh::StaticClass()), true);

}  // namespace
