// The lookup grid: a data grid over a list dataset from which one key value is chosen,
// optionally bound to a field of another dataset that receives it. A special row above
// the records can stand for a value the list does not hold.
#include "grid/DBGridEhLookup.h"

#include "platform/rtl/Strings.h"
#include "platform/win/Messages.h"
#include "platform/rtl/Threads.h"
#include "platform/win/Timers.h"

#include <algorithm>

namespace {

// Type-ahead keeps its text while characters follow within this time, one stamp for
// the whole process.
constexpr Cardinal kLookupSearchTimeoutEh = 2000;
// Once the kept text has this many characters, ProcessSearchKey drops further ones, though each
// still renews the time stamp.
constexpr size_t kLookupSearchLimitEh = 32;
Cardinal LookupSearchTickCountEh = 0;

// The result is the semicolon-separated form that FieldValues and SetDataSetFieldValues are given
// elsewhere here: fields A and B become "A;B", and an empty list gives an empty string.
String JoinFieldNamesEh(const std::vector<TField*>& Fields) {
    String names;
    for (TField* field : Fields) {
        if (!names.empty()) names += u';';
        names += field->FieldName();
    }
    return names;
}

}  // namespace

// --- the data link ------------------------------------------------------------------------

// A grid being destroyed lets go of its dataset without following it.
void TLookupGridDataLinkEh::ActiveChanged() {
    if (!FDBLookupGrid->ComponentState().Contains(csDestroying)) FDBLookupGrid->UpdateDataFields();
}

void TLookupGridDataLinkEh::LayoutChanged() {
    if (!FDBLookupGrid->ComponentState().Contains(csDestroying)) FDBLookupGrid->UpdateDataFields();
}

// A null Field stands for a change of the whole record, and DataChanged then rereads the key
// whatever the master fields are.
void TLookupGridDataLinkEh::RecordChanged(TField* Field) {
    if (!FDBLookupGrid->ComponentState().Contains(csDestroying)) FDBLookupGrid->DataChanged(Field);
}

// The request is taken when it names the grid's own data field and the grid can receive focus. The
// caller's reference is nulled before focusing, so whoever reads it afterwards finds no field left
// to focus.
void TLookupGridDataLinkEh::FocusControl(TFieldRef Field) {
    if (!Field || !*Field || *Field != FDBLookupGrid->Field() || !FDBLookupGrid->CanFocus()) return;
    *Field = nullptr;
    FDBLookupGrid->SetFocus();
}

// --- creation -----------------------------------------------------------------------------

TDBLookupGridEh::TDBLookupGridEh(TComponent* AOwner) : TCustomDBGridEh(AOwner) {
    RecreateColumnsFromFactories();
    TControlStyle style = ControlStyle();
    style.Include(csReplicatable);
    SetControlStyle(style);
    SetParentColor(false);
    SetTabStop(true);
    FLookupSource = new TDataSource(this);
    FDataLink = std::make_unique<TLookupGridDataLinkEh>(this);
    // SetBounds passes sizes straight to the base while this object does not exist, but
    // SetRowCount and KeyValueChanged use it unchecked. Calls that can reach those two must
    // therefore come after this line.
    FSpecRow = std::make_unique<TSpecRowEh>(this);
    FSpecRow->SetOnChanged([this](TObject*) { SpecRowChanged(); });
    TCustomDBGridEh::SetOptions(TDBGridOptions{dgColLines, dgRowSelect});
    TDBGridEhOptions optionsEh = OptionsEh();
    optionsEh.Include(dghTraceColSizing);
    SetOptionsEh(optionsEh);
    // Runs through the override below, which maps these options onto the base set just given:
    // column lines stay on, while column resizing and row lines are switched off.
    SetOptions(TDBLookupGridEhOptions{dlgColLinesEh});
    VertScrollBar()->SetTracking(true);
    HorzScrollBar()->SetTracking(true);
    WriteFlat(true);
    TCustomDBGridEh::SetReadOnly(true);
    SetDrawMemoText(true);
    SetTabStop(false);
    FLGAutoFitColWidths = false;
    SetVTitleMargin(5);
    SetReadOnly(false);
}

TDBLookupGridEh::~TDBLookupGridEh() {
    // The flag has to be set first. Detaching the sources below calls back into the data link and
    // LinkActive, and without the flag those would run KeyValueChanged on the special row that has
    // already been released.
    SetComponentStateFlag(csDestroying, true);
    StopTracking();
    FSpecRow.reset();
    FListFields.clear();
    FDataLink->SetDataSource(nullptr);
    FDataLink.reset();
    if (TCustomDBGridEh::DataSource() == FLookupSource) TCustomDBGridEh::SetDataSource(nullptr);
}

// The column class matters to DrawSTFilterCell, which casts to it to reach the text and colour of
// the column's special cell.
std::unique_ptr<TDBGridColumnsEh> TDBLookupGridEh::CreateColumns() {
    return std::make_unique<TDBGridColumnsEh>(this, TDBLookupGridColumnEh::StaticClass());
}

std::unique_ptr<TColumnDefValuesEh> TDBLookupGridEh::CreateColumnDefValues() {
    return std::make_unique<TDBLookupGridColumnDefValuesEh>(this);
}

void TDBLookupGridEh::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomDBGridEh::Notification(AComponent, Operation);
    // A removal can be announced while the data link does not exist yet or is already gone, hence
    // the test before it is used.
    if (Operation != opRemove || !FDataLink) return;
    if (AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
    if (AComponent == FLookupSource) FLookupSource = nullptr;
}

// --- properties ---------------------------------------------------------------------------

void TDBLookupGridEh::SetDataField(const String& Value) {
    if (FDataFieldName == Value) return;
    FDataFieldName = Value;
    UpdateDataFields();
}

void TDBLookupGridEh::SetDataSource(TDataSource* Value) {
    if (FDataLink->DataSource() == Value) return;
    // While the component is being loaded, a source that is fixed from outside wins over the one
    // being assigned, without an error.
    if (FDataLink->DataSourceFixed() && ComponentState().Contains(csLoading)) return;
    if (FDataLink->DataSource()) FDataLink->DataSource()->RemoveFreeNotification(this);
    FDataLink->SetDataSource(Value);
    // Asks the source to announce its destruction, which Notification answers by detaching from
    // it. The previous source's request was withdrawn above.
    if (Value) Value->FreeNotification(this);
}

// In lookup mode the key field and the list source are taken from the bound lookup field, so
// setting them by hand raises an error. The callers run this check before comparing values, so
// assigning even the present key field raises.
void TDBLookupGridEh::CheckNotLookup() {
    if (FLookupMode) DatabaseError(u"Property already defined by lookup field");
    if (FDataLink->DataSourceFixed()) DatabaseError(u"Operation not allowed in a DBCtrlGrid");
}

void TDBLookupGridEh::SetKeyField(const String& Value) {
    CheckNotLookup();
    if (FKeyFieldName == Value) return;
    FKeyFieldName = Value;
    UpdateListFields();
    AdjustColumnsAndHeight();
}

void TDBLookupGridEh::SetListField(const String& Value) {
    if (FListFieldName == Value) return;
    FListFieldName = Value;
    UpdateListFields();
    AdjustColumnsAndHeight();
}

void TDBLookupGridEh::SetListSource(TDataSource* Value) {
    CheckNotLookup();
    TCustomDBGridEh::SetDataSource(Value);
}

void TDBLookupGridEh::SetKeyValue(const Variant& Value) {
    // The type is compared as well as the value, so a key that compares equal but has another
    // variant type is still stored and passed on.
    if (VariantsEqualEh(FKeyValue, Value) && VarType(FKeyValue) == VarType(Value)) return;
    FKeyValue = Value;
    KeyValueChanged();
}

void TDBLookupGridEh::SetOptions(TDBLookupGridEhOptions Value) {
    FOptions = Value;
    // Starts from the base grid's present options, so those without a counterpart here, such as
    // titles and row selection, keep their state.
    TDBGridOptions grid = TCustomDBGridEh::Options();
    const auto apply = [&grid](bool On, TDBGridOption Option) {
        if (On)
            grid.Include(Option);
        else
            grid.Exclude(Option);
    };
    apply(Value.Contains(dlgColumnResizeEh), dgColumnResize);
    apply(Value.Contains(dlgColLinesEh), dgColLines);
    apply(Value.Contains(dlgRowLinesEh), dgRowLines);
    TCustomDBGridEh::SetOptions(grid);
    TDBGridEhOptions gridEh = OptionsEh();
    if (Value.Contains(dlgAutoSortMarkingEh))
        gridEh.Include(dghAutoSortMarking);
    else
        gridEh.Exclude(dghAutoSortMarking);
    if (Value.Contains(dlgMultiSortMarkingEh))
        gridEh.Include(dghMultiSortMarking);
    else
        gridEh.Exclude(dghMultiSortMarking);
    SetOptionsEh(gridEh);
}

void TDBLookupGridEh::SetShowTitles(bool Value) {
    if (ShowTitles() == Value) return;
    TDBGridOptions grid = TCustomDBGridEh::Options();
    if (Value)
        grid.Include(dgTitles);
    else
        grid.Exclude(dgTitles);
    TCustomDBGridEh::SetOptions(grid);
    // Setting the same row count again recomputes the height, so the grid grows or shrinks by the
    // title instead of gaining or losing records.
    SetRowCount(FRowCount);
}

void TDBLookupGridEh::SetUseMultiTitle(bool Value) {
    TCustomDBGridEh::SetUseMultiTitle(Value);
    SetRowCount(FRowCount);
}

void TDBLookupGridEh::SetAutoFitColWidths(bool Value) {
    if (FLGAutoFitColWidths == Value) return;
    FLGAutoFitColWidths = Value;
    HorzScrollBar()->SetVisible(!Value);
    SetRowCount(FRowCount);
    UpdateVertScrollBar();
    AdjustColumnsAndHeight();
}

// Adds one grid line per visible column when column lines are on: widths 100, 80 and 60 with a
// line of 1 give 243. An auto-fitting grid counts the stored initial widths, which
// ColWidthsChanged refreshes before it calls this.
Integer TDBLookupGridEh::GetColumnsWidthToFit() {
    const Integer line = TCustomDBGridEh::Options().Contains(dgColLines) ? GridLineWidth() : 0;
    Integer width = 0;
    for (Integer i = 0; i < VisibleColumns()->Count(); ++i) {
        TColumnEh* column = VisibleColumns()->Items(i);
        width += (FLGAutoFitColWidths ? column->InitWidth() : column->Width()) + line;
    }
    return width;
}

// --- sizes --------------------------------------------------------------------------------

Integer TDBLookupGridEh::BorderHeight() { return HandleAllocated() ? Height() - ClientHeight() : 0; }

// The special row is as tall as one standard data row with its line, whatever font it is drawn in.
Integer TDBLookupGridEh::SpecRowHeight() { return StdDefaultRowHeight() + RowLineWidth(); }

Integer TDBLookupGridEh::TitleAreaHeight() { return ShowTitles() ? TitleRowHeight() : 0; }

// Turns a row count, held to 1 through 100, into a window height. With rows of 17, a line of 1, a
// border of 4, no titles and no special row, 7 rows give 1 + 7 * 18 + 4 = 131. SetBounds then
// works the count out again from that height.
void TDBLookupGridEh::SetRowCount(Integer Value) {
    Value = std::clamp(Value, 1, 100);
    FRowCount = Value;
    const Integer specRow = FSpecRow->Visible() ? SpecRowHeight() : 0;
    const Integer height = TitleAreaHeight() + RowLineWidth() + Value * (StdDefaultRowHeight() + RowLineWidth()) +
                           BorderHeight() + specRow;
    SetBounds(Left(), Top(), Width(), height);
}

// Heights snap to whole rows, never below one.
void TDBLookupGridEh::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    // The flag lets a call made from within the base's own resizing through unchanged; otherwise
    // the height would be snapped again while it is being set.
    if (!FSpecRow || FInternalHeightSetting) {
        TCustomDBGridEh::SetBounds(ALeft, ATop, AWidth, AHeight);
        return;
    }
    FInternalHeightSetting = true;
    TScopeGuard done([this] { FInternalHeightSetting = false; });
    FSpecRowHeight = FSpecRow->Visible() ? SpecRowHeight() : 0;
    // At least 1, because the next step divides by it.
    const Integer rowHeight = std::max(1, DataRowHeight());
    // The division rounds down: with a border of 4, a line of 1, rows of 18 and neither titles nor
    // special row, a height of 140 gives 135 / 18 = 7 rows and the window becomes 131 high. A
    // height too small for one row still gives one.
    const Integer rows =
        std::max(1, (AHeight - BorderHeight() - TitleAreaHeight() - FSpecRowHeight - RowLineWidth()) / rowHeight);
    FRowCount = std::min(rows, 100);
    const Integer height =
        TitleAreaHeight() + BorderHeight() + rowHeight * FRowCount + FSpecRowHeight + RowLineWidth();
    TCustomDBGridEh::SetBounds(ALeft, ATop, AWidth, height);
}

void TDBLookupGridEh::AdjustColumnsAndHeight() {
    // Changing column widths or the height can lead back here, so a nested call does nothing.
    if (FAdjusting || ComponentState().Contains(csDestroying)) return;
    FAdjusting = true;
    TScopeGuard done([this] { FAdjusting = false; });
    if (FLGAutoFitColWidths) {
        // The base grid's own fitting is on just long enough to spread the columns. The widths
        // must be copied into InitWidth before it is switched off, since that is where they are
        // kept.
        TCustomDBGridEh::SetAutoFitColWidths(true);
        for (Integer i = 0; i < Columns()->Count(); ++i) Columns()->Items(i)->SetInitWidth(Columns()->Items(i)->Width());
        TCustomDBGridEh::SetAutoFitColWidths(false);
    }
    SetRowCount(FRowCount);
}

void TDBLookupGridEh::CreateWnd() {
    TCustomDBGridEh::CreateWnd();
    // Until the window exists BorderHeight answers 0, so the height is computed again now that the
    // real border can be measured.
    SetRowCount(FRowCount);
}

// A column sized by the user of an auto-fitting grid: the window takes the columns' width.
void TDBLookupGridEh::ColWidthsChanged() {
    TCustomDBGridEh::ColWidthsChanged();
    // Reacts just to a column being dragged. Width changes that come from the program, or from the
    // adjustments made below, must not resize the window.
    if (!FLGAutoFitColWidths || GridState() != gsColSizing || FInternalWidthSetting) return;
    FInternalWidthSetting = true;
    TScopeGuard done([this] { FInternalWidthSetting = false; });
    for (Integer i = 0; i < Columns()->Count(); ++i) Columns()->Items(i)->SetInitWidth(Columns()->Items(i)->Width());
    // Width less ClientWidth is what the border and a vertical scroll bar take. With columns of
    // 243 and 20 outside the client area the window becomes 263 wide.
    const Integer width = GetColumnsWidthToFit() + (Width() - ClientWidth());
    SetBounds(Left(), Top(), width, Height());
}

void TDBLookupGridEh::AutoFitIfNeeded() {
    // An empty pair of layout calls, made for the work EndLayout does. It is left out while the
    // columns are being updated or when a layout cannot be started.
    if (!ColumnsUpdating() && TryBeginLayout()) EndLayout();
}

void TDBLookupGridEh::SpecRowChanged() {
    if (ComponentState().Contains(csLoading)) return;
    Invalidate();
}

// --- binding ------------------------------------------------------------------------------

void TDBLookupGridEh::CheckNotCircular() {
    TDataSet* list = ListLink()->DataSet();
    // A list that depends on the bound data source would be moved by the very record that receives
    // the chosen key, so such a link is refused with an error.
    if (ListLink()->Active() && list && DataSource() && list->IsLinkedTo(DataSource()))
        DatabaseError(u"Circular datalinks are not allowed");
}

void TDBLookupGridEh::UpdateDataFields() {
    // The old fields are dropped before anything can raise, so a failed resolve does not leave
    // pointers to fields of the former dataset.
    FMasterFieldNames.clear();
    FDataFields.clear();
    FMasterFields.clear();
    if (FDataLink->Active() && !FDataFieldName.empty()) {
        CheckNotCircular();
        TDataSet* dataSet = FDataLink->DataSet();
        GetFieldsArrayByNames(dataSet, this, FDataFieldName, FDataFields);
        // A lookup field does not store the key itself; its key fields do. For one whose KeyFields
        // is "A;B" the grid reads and writes A and B, while for an ordinary field the data field
        // is its own master field.
        if (FDataFields.size() == 1 && FDataFields.front()->FieldKind() == fkLookup)
            GetFieldsArrayByNames(dataSet, this, FDataFields.front()->KeyFields(), FMasterFields);
        else
            FMasterFields = FDataFields;
        FMasterFieldNames = JoinFieldNamesEh(FMasterFields);
    }
    // The mode is settled before the key is read, because taking over a key searches the list, and
    // the list may only now be attached.
    SetLookupMode(FDataFields.size() == 1 && FDataFields.front()->FieldKind() == fkLookup);
    DataChanged(nullptr);
}

// A grid that was listing a lookup field's dataset lets go of it when the field goes;
// a list source of the caller's own stays.
void TDBLookupGridEh::SetLookupMode(bool Value) {
    if (Value) {
        // Callers pass true just when there is exactly one data field, so front() is valid here.
        TField* field = FDataFields.front();
        FLookupMode = true;
        FKeyFieldName = field->LookupKeyFields();
        if (FLookupSource) FLookupSource->SetDataSet(field->LookupDataSet());
        if (TCustomDBGridEh::DataSource() != FLookupSource) {
            TCustomDBGridEh::SetDataSource(FLookupSource);
        } else {
            // The grid already listed through its own source, so no change of source will trigger
            // a refresh, yet the key and result fields may be different ones.
            UpdateListFields();
            AdjustColumnsAndHeight();
        }
        return;
    }
    const bool wasLookup = FLookupMode;
    FLookupMode = false;
    FMasterFields = FDataFields;
    if (!wasLookup) return;
    // Goes to the base setter, as SetListSource is the public route with the lookup check. The
    // list is detached before the key field name is cleared.
    TCustomDBGridEh::SetDataSource(nullptr);
    FKeyFieldName.clear();
    if (FLookupSource) FLookupSource->SetDataSet(nullptr);
}

void TDBLookupGridEh::DataChanged(TField* Field) {
    // Changes to other fields of the record cannot alter the key, so they are ignored.
    if (Field && std::find(FMasterFields.begin(), FMasterFields.end(), Field) == FMasterFields.end()) return;
    if (FMasterFields.empty() || !FDataLink->Active())
        SetKeyValue(Null());
    else
        SetKeyValue(FDataLink->DataSet()->FieldValues(FMasterFieldNames));
}

// An index outside the list falls back to the first field: with three fields, both -1 and 3 choose
// field 0. Null is returned when there are no list fields.
TField* TDBLookupGridEh::ChooseListField() {
    if (FListFields.empty()) return nullptr;
    if (FListFieldIndex >= 0 && FListFieldIndex < static_cast<Integer>(FListFields.size()))
        return FListFields[static_cast<size_t>(FListFieldIndex)];
    return FListFields.front();
}

void TDBLookupGridEh::ResolveListFields() {
    TDataSet* list = ListLink()->DataSet();
    GetFieldsArrayByNames(list, this, FKeyFieldName, FKeyFields);
    FListFields.clear();
    try {
        GetFieldsListByNames(&FListFields, list, nullptr, FListFieldName);
    } catch (const EDatabaseError&) {
        DatabaseErrorFmt(SFieldNotFound, {FListFieldName});
    }
    if (FLookupMode) {
        // The lookup's result field is what the user reads, so it is put in front unless it is
        // listed already. It also becomes the list field whatever FListFieldIndex says, and is
        // null if the list dataset lacks it.
        TField* result = list->FindField(FDataFields.front()->LookupResultField());
        if (result && std::find(FListFields.begin(), FListFields.end(), result) == FListFields.end())
            FListFields.insert(FListFields.begin(), result);
        FListField = result;
    } else {
        // With no list field named, the key itself is shown.
        if (FListFields.empty()) FListFields = FKeyFields;
        FListField = ChooseListField();
    }
}

void TDBLookupGridEh::UpdateListFields() {
    // The list counts as inactive until its fields are fully resolved. If resolving raises,
    // ListPositionChanged therefore resets the position and counts before the error goes on to the
    // caller.
    FListActive = false;
    FListField = nullptr;
    FListFields.clear();
    try {
        if (ListLink()->Active() && !FKeyFieldName.empty()) {
            CheckNotCircular();
            ResolveListFields();
            FListActive = true;
        }
    } catch (...) {
        ListPositionChanged();
        throw;
    }
    if (FListActive)
        KeyValueChanged();
    else
        ListPositionChanged();
}

void TDBLookupGridEh::GetDataSetFieldList(std::vector<TField*>& List) {
    List.clear();
    if (FListActive) List = FListFields;
}

void TDBLookupGridEh::LinkActive(bool Value) {
    // The fields come first because GetDataSetFieldList hands them out just while FListActive is
    // set. Fitting comes after the base call, when the grid has dealt with the new link state.
    if (!ComponentState().Contains(csDestroying)) UpdateListFields();
    TCustomDBGridEh::LinkActive(Value);
    if (!ComponentState().Contains(csDestroying)) AdjustColumnsAndHeight();
}

void TDBLookupGridEh::LayoutChanged() {
    TCustomDBGridEh::LayoutChanged();
    UpdateActive();
}

void TDBLookupGridEh::RecordChanged(Integer Distance) {
    TCustomDBGridEh::RecordChanged(Distance);
    UpdateActive();
    if (HandleAllocated()) UpdateVertScrollBar();
}

// --- the key ------------------------------------------------------------------------------

bool TDBLookupGridEh::CanModifyKey() {
    // A grid with no active data link is free to change its key. With an active link it needs a
    // bound field, and one unmodifiable field in a composite key is enough to refuse the whole
    // key.
    if (!FListActive || ReadOnly()) return false;
    if (!FDataLink->Active()) return true;
    if (FMasterFields.empty()) return false;
    return std::all_of(FMasterFields.begin(), FMasterFields.end(), [](TField* f) { return f->CanModify(); });
}

// Reads the record the list dataset stands on. KeyBufferRow relies on this by making one buffered
// row after another the active one. Null is returned when there is no open list or key field.
Variant TDBLookupGridEh::ListKeyValue() {
    TDataSet* list = ListLink()->DataSet();
    if (!list || !list->Active() || FKeyFieldName.empty()) return Null();
    return list->FieldValues(FKeyFieldName);
}

bool TDBLookupGridEh::LocateKey() {
    TDataSet* list = ListLink()->DataSet();
    if (VarIsNull(FKeyValue) || !list || !list->Active() || !KeyFieldsMatch(FKeyValue)) return false;
    // Moving the list runs its events, which may change the key, so the value searched for is put
    // back after a successful move.
    const Variant kept = FKeyValue;
    try {
        if (!list->Locate(FKeyFieldName, FKeyValue, TLocateOptions{})) return false;
    } catch (const Exception&) {
        // A search that raises counts as a key that is not in the list.
        return false;
    }
    FKeyValue = kept;
    return true;
}

void TDBLookupGridEh::KeyValueChanged() {
    if (FSpecRow->Visible()) {
        FSpecRow->SetSelected(VariantsEqualEh(FKeyValue, FSpecRow->Value()));
        // With ShowIfNotInKeyList the special row also stands for a key the list lacks, so the
        // list has to be searched before that can be decided.
        if (!FLockPosition && !FSpecRow->Selected() && FSpecRow->ShowIfNotInKeyList()) {
            if (LocateKey())
                ListPositionChanged();
            else
                FSpecRow->SetSelected(true);
        }
    } else {
        FSpecRow->SetSelected(false);
    }
    // FLockPosition means the list was placed on purpose by the caller, so it must not be moved
    // again here.
    if (FListActive && !FLockPosition) {
        // LocateKey stands first so that the list is moved to a matching record even when the
        // special row is selected. If neither holds, the list goes to its first record.
        if (LocateKey() || FSpecRow->Selected())
            ListPositionChanged();
        else
            ListLink()->DataSet()->First();
    }
    // Comes after the search because DisplayText reads the record the list now stands on. A
    // selected special row supplies its own text instead.
    if (FSpecRow->Visible() && FSpecRow->Selected())
        FSelectedItem = FSpecRow->CellText(FListFieldIndex);
    else if (FListField)
        FSelectedItem = FListField->DisplayText();
    else
        FSelectedItem.clear();
    UpdateActive();
    if (HandleAllocated()) Invalidate();
}

void TDBLookupGridEh::ListPositionChanged() {
    if (FListActive) {
        FRecordIndex = ListLink()->ActiveRecord();
        FRecordCount = ListLink()->RecordCount();
        FKeySelected = !VarIsNull(FKeyValue) || !ListLink()->DataSet()->Bof();
    } else {
        FRecordIndex = 0;
        FRecordCount = 0;
        FKeySelected = false;
    }
    // The position fields above are kept up even without a window; the scroll bar and the layout
    // need one.
    if (!HandleAllocated()) return;
    UpdateVertScrollBar();
    AutoFitIfNeeded();
}

void TDBLookupGridEh::SelectKeyValue(const Variant& Value) {
    if (FMasterFields.empty()) {
        // Without bound fields the key is set directly. With them the value is written to the
        // dataset, and the key comes back through the data link's RecordChanged, DataChanged and
        // SetKeyValue. Click follows even if Edit refuses.
        SetKeyValue(Value);
    } else if (FDataLink->Edit()) {
        SetDataSetFieldValues(FDataLink->DataSet(), FMasterFieldNames, Value);
    }
    UpdateActive();
    if (HandleAllocated()) {
        Invalidate();
        UpdateWindow(Handle());
    }
    Click();
}

void TDBLookupGridEh::SelectCurrent() {
    // The lock is a plain flag, not a counter: when this method returns it is off, even if the
    // caller had set it. Callers therefore do their own moves first and call this last.
    FLockPosition = true;
    TScopeGuard unlock([this] { FLockPosition = false; });
    const Variant key = ListKeyValue();
    // A selected special row may hold the same value as the record, so equal keys alone do not
    // mean there is nothing to do.
    if (!VariantsEqualEh(key, FKeyValue) || FSpecRow->Selected()) {
        FSpecRow->SetSelected(false);
        SelectKeyValue(key);
    }
}

void TDBLookupGridEh::SelectSpecRow() {
    FLockPosition = true;
    TScopeGuard unlock([this] { FLockPosition = false; });
    if (!VariantsEqualEh(FSpecRow->Value(), FKeyValue)) SelectKeyValue(FSpecRow->Value());
    // Set explicitly because SelectKeyValue is skipped when the key already equals the special
    // value, and then nothing else would mark the row.
    FSpecRow->SetSelected(true);
    FSelectedItem = FSpecRow->CellText(FListFieldIndex);
    UpdateActive();
    if (HandleAllocated()) Invalidate();
}

// --- type-ahead ---------------------------------------------------------------------------

void TDBLookupGridEh::ProcessSearchKey(Char Key) {
    // Type-ahead works on string fields that are stored or internally calculated; with other list
    // fields the character is ignored.
    if (!FListField || (FListField->FieldKind() != fkData && FListField->FieldKind() != fkInternalCalc) ||
        FListField->DataType() != ftString)
        return;
    if (Key == VK_BACK || Key == VK_ESCAPE) {
        FSearchText.clear();
        return;
    }
    if (Key < 32 || !CanModifyKey()) return;
    const Cardinal now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100 it
    // gives 512 ms, so the text is kept.
    if (now - LookupSearchTickCountEh > kLookupSearchTimeoutEh) FSearchText.clear();
    LookupSearchTickCountEh = now;
    if (FSearchText.size() >= kLookupSearchLimitEh) return;
    // The longer text is kept when a record begins with it. With "ab" held, typing "c" looks for
    // "abc"; if there is none, "ab" stays and a following "d" looks for "abd".
    const String wanted = FSearchText + Key;
    TDataSet* list = ListLink()->DataSet();
    try {
        if (list->Locate(FListField->FieldName(), wanted, TLocateOptions{loCaseInsensitive, loPartialKey})) {
            SelectKeyValue(ListKeyValue());
            FSearchText = wanted;
        }
    } catch (const Exception&) {
        FSearchText = wanted;
    }
}

// --- which row is current -----------------------------------------------------------------

Integer TDBLookupGridEh::KeyBufferRow() {
    for (Integer row = 0; row < ListLink()->RecordCount(); ++row) {
        SetDataRowActive(row);
        // Puts the real active row back at the end of each pass, also when the method returns from
        // inside the loop or the comparison raises.
        TScopeGuard restore([this] { RestoreDataRowActive(); });
        if (VariantsEqualEh(ListKeyValue(), FKeyValue)) return row;
    }
    return -1;
}

void TDBLookupGridEh::MoveListAndTake(Integer Distance) {
    {
        // The inner block ends the lock before SelectCurrent takes its own. A distance of 0 still
        // takes the record the list is on.
        FLockPosition = true;
        TScopeGuard unlock([this] { FLockPosition = false; });
        if (Distance != 0) ListLink()->DataSet()->MoveBy(Distance);
    }
    SelectCurrent();
}

void TDBLookupGridEh::UpdateActive() {
    FKeyRowVisible = false;
    if (!ListLink()->Active() || !HandleAllocated() || ComponentState().Contains(csLoading) || !FListActive ||
        VarIsNull(FKeyValue))
        return;
    const Integer found = KeyBufferRow();
    if (found < 0) return;
    // Buffer rows count from 0 below the titles and special row: with an offset of 1, a key in the
    // third record shown (found 2) lies in grid row 3.
    const Integer gridRow = TopDataOffset() + found;
    if (gridRow != Row() && gridRow < TCustomGridEh::RowCount() && Col() < ColCount()) {
        if (!TCustomDBGridEh::Options().Contains(dgAlwaysShowEditor)) HideEditor();
        MoveCurrentCell(Col(), gridRow, false, false);
        UpdateEditor();
    }
    FKeyRowVisible = true;
}

// The highlight follows the key, not the grid's current cell. It compares the record the list
// dataset stands on, so it depends on the painted row being the active one while its cells are
// drawn.
bool TDBLookupGridEh::HighlightDataCellColor(Integer /*DataCol*/, Integer /*DataRow*/, const String& /*Value*/,
                                             TGridDrawState /*AState*/, TColor& AColor, TFont* AFont) {
    if (VarIsNull(FKeyValue) || !FListActive || UpdateLock() != 0) return false;
    if (!VariantsEqualEh(ListKeyValue(), FKeyValue)) return false;
    AColor = clHighlight;
    AFont->SetColor(clHighlightText);
    return true;
}

// --- the special row ----------------------------------------------------------------------

void TDBLookupGridEh::DrawTitleCell(Integer ACol, Integer ARow, Integer AreaCol, Integer AreaRow,
                                    const TRect& ARect, TGridDrawState AState, const TCellAreaEh& CellType) {
    if (CellType.RowArea == 1 && CellType.ColArea == 1 && FSpecRow->Visible()) {
        DrawSTFilterCell(ACol, ARow, ARect, AState);
        return;
    }
    TCustomDBGridEh::DrawTitleCell(ACol, ARow, AreaCol, AreaRow, ARect, AState, CellType);
}

void TDBLookupGridEh::DrawSTFilterCell(Integer ACol, Integer /*ARow*/, const TRect& ARect,
                                       TGridDrawState /*AState*/) {
    const Integer areaCol = RawToDataColumn(ACol);
    TCanvas* canvas = Canvas();
    auto* column = areaCol >= 0 && areaCol < Columns()->Count()
                       ? dynamic_cast<TDBLookupGridColumnEh*>(Columns()->Items(areaCol))
                       : nullptr;
    canvas->Font()->Assign(FSpecRow->Font());
    canvas->Brush()->SetColor(column ? column->SpecCell()->Color() : FSpecRow->Color());
    const String text = column ? column->SpecCell()->Text() : String();
    const TAlignment alignment = column ? column->Alignment() : taLeftJustify;
    const bool selected = FSpecRow->Selected();
    if (selected) {
        canvas->Brush()->SetColor(clHighlight);
        canvas->Font()->SetColor(clHighlightText);
    }
    WriteTextEh(canvas, ARect, true, 2, 1, text, alignment, tlTop, false, false, 0, 0, false);
    if (!selected) return;
    // The focus rectangle goes once across the whole row, drawn with the last column.
    if (areaCol != Columns()->Count() - 1 && areaCol != VisibleColumns()->Count() - 1) return;
    // Back to the window colours, because the focus rectangle is drawn with the canvas colours and
    // the cell above may have left the highlight ones set.
    canvas->Brush()->SetColor(clWindow);
    canvas->Font()->SetColor(clWindowText);
    const TRect first = CalcCellRect(IndicatorOffset(), TopDataOffset() - 1);
    canvas->DrawFocusRect(TRect{std::min(first.Left, ARect.Left), ARect.Top, ARect.Right, ARect.Bottom});
}

bool TDBLookupGridEh::InSpecRow(Integer Y) {
    if (!FSpecRow->Visible()) return false;
    const TRect specRow = CalcCellRect(IndicatorOffset(), TopDataOffset() - 1);
    // Just the height is tested, so a point at any X counts. The line below belongs to the row:
    // with Top 20, Bottom 37 and a line of 1, Y from 20 to 37 is inside.
    return Y >= specRow.Top && Y < specRow.Bottom + RowLineWidth();
}

// --- keys ---------------------------------------------------------------------------------

bool TDBLookupGridEh::ListAtBeginning() {
    TDataSet* list = ListLink()->DataSet();
    // Bof is not necessarily set when the first record was reached by ordinary moves, so a
    // sequenced list is asked for its record number too.
    return list->Bof() || (list->IsSequenced() && list->RecNo() == 1);
}

void TDBLookupGridEh::KeyDown(Word& Key, TShiftState Shift) {
    if (!CanModifyKey()) {
        TCustomDBGridEh::KeyDown(Key, Shift);
        return;
    }
    const bool horzBarHidden = !HorzScrollBar()->IsScrollBarVisible();
    // One less than the rows shown, so a page keeps one record in view: 7 rows move by 6.
    const Integer page = FRowCount - 1;
    Integer delta = 0;
    switch (Key) {
    case VK_PRIOR: delta = -page; break;
    case VK_NEXT: delta = page; break;
    case VK_UP: delta = -1; break;
    case VK_DOWN: delta = 1; break;
    case VK_LEFT:
    case VK_RIGHT:
        // Left and right step through the records just while there is no horizontal scroll bar;
        // otherwise they are left to the base grid for scrolling.
        if (!horzBarHidden) {
            TCustomDBGridEh::KeyDown(Key, Shift);
            return;
        }
        delta = Key == VK_LEFT ? -1 : 1;
        break;
    case VK_HOME:
    case VK_END: break;
    default: TCustomDBGridEh::KeyDown(Key, Shift); return;
    }
    FSearchText.clear();
    TDataSet* list = ListLink()->DataSet();
    const bool upward = Key == VK_UP || Key == VK_PRIOR || Key == VK_HOME || Key == VK_LEFT;
    // Going up from the first record leads to the special row. Home thus goes to the first record,
    // and a second Home to the special row.
    if (upward && FSpecRow->Visible() && (FSpecRow->Selected() || ListAtBeginning())) {
        SelectSpecRow();
        list->First();
        return;
    }
    FLockPosition = true;
    TScopeGuard unlock([this] { FLockPosition = false; });
    if (Key == VK_HOME) {
        list->First();
    } else if (Key == VK_END) {
        list->Last();
    } else if (FSpecRow->Selected()) {
        // Leaving the special row downwards: the first record is one step down.
        list->First();
        // Going to the first record already used one step: a page of 6 from the special row moves
        // on by 5 and ends on the sixth record.
        if (delta > 1) list->MoveBy(delta - 1);
    } else if (!VarIsNull(FKeyValue)) {
        // Scrolling moves the list without changing the key, so the step is counted from the key's
        // row and not from the active record.
        const Integer keyRow = KeyBufferRow();
        if (keyRow < 0) {
            // The key has been scrolled out of the loaded rows. KeyValueChanged would not search
            // while the lock is on, so it is released first; this key press just brings the chosen
            // record back into view.
            FLockPosition = false;
            KeyValueChanged();
            return;
        }
        // With the key in row 1, row 4 active and Down pressed, the list moves by -3 and then by
        // 1, to row 2.
        list->MoveBy(keyRow - ListLink()->ActiveRecord());
        list->MoveBy(delta);
    }
    SelectCurrent();
}

// --- the mouse ----------------------------------------------------------------------------

void TDBLookupGridEh::SelectRowAt(Integer /*X*/, Integer Y) {
    if (InSpecRow(Y)) {
        SelectSpecRow();
        return;
    }
    const TRect firstData = CalcCellRect(IndicatorOffset(), TopDataOffset());
    if (Y < firstData.Top) return;
    // A pointer dragged below the window picks the last row in view. Above the data nothing is
    // picked, unless the pointer is in the special row.
    Y = std::min(Y, ClientHeight() - 1);
    // The column is fixed at the first data cell, so dragging sideways out of the grid still picks
    // rows.
    const TGridCoord cell = MouseCoord(std::max(0, CalcCellRect(IndicatorOffset(), TopDataOffset()).Left), Y);
    if (cell.Y < TopDataOffset()) return;
    // With a top offset of 1, grid row 4 is buffer row 3; if row 1 is active, the list moves by 2.
    MoveListAndTake(cell.Y - TopDataOffset() - ListLink()->ActiveRecord());
}

void TDBLookupGridEh::StopTracking() {
    // Without this test the timer would also be stopped while it serves the base grid.
    if (!FTracking) return;
    FTracking = false;
    StopGridTimer();
}

void TDBLookupGridEh::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    const TGridCoord cell = MouseCoord(X, Y);
    const bool onData = cell.X >= IndicatorOffset() && cell.Y >= TopDataOffset();
    // Titles and column borders are left to the base grid, which handles sizing there.
    if ((!onData && !InSpecRow(Y)) || HitTestSizing(X, Y)) {
        TCustomDBGridEh::MouseDown(Button, Shift, X, Y);
        return;
    }
    // Skips the base grid's own handling, which would move its current cell independently of the
    // key.
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft) FSearchText.clear();
    if (!FPopup) {
        SetFocus();
        // A popup grid does not take the focus. Elsewhere, if the focus could not be taken, the
        // click must not change the key.
        if (!Focused()) return;
    }
    if (!CanModifyKey()) return;
    if (Shift.Contains(ssDouble)) {
        // The first click of the pair has already made the row active, so a double click counts
        // just on that row.
        if (onData && cell.Y - TopDataOffset() == ListLink()->ActiveRecord()) DblClick();
        return;
    }
    FTracking = true;
    if (Y >= TitleAreaHeight()) SelectRowAt(X, Y);
}

void TDBLookupGridEh::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    if (!FTracking) {
        TCustomDBGridEh::MouseMove(Shift, X, Y);
        return;
    }
    SelectRowAt(X, Y);
    // Kept for the timer, which runs without mouse messages. TimerScroll then starts or stops the
    // timer to suit the new position.
    FMousePos = Y;
    TimerScroll();
}

void TDBLookupGridEh::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (!FTracking) {
        TCustomDBGridEh::MouseUp(Button, Shift, X, Y);
        return;
    }
    // Tracking and its timer end before the last selection, so no further timed step can follow
    // the row chosen at release.
    StopTracking();
    if (Y >= TitleAreaHeight()) SelectRowAt(X, Y);
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

// The list runs on while the mouse is held above or below it, the faster the farther.
void TDBLookupGridEh::TimerScroll() {
    if (!FTracking) {
        TCustomDBGridEh::TimerScroll();
        return;
    }
    TDataSet* list = ListLink()->DataSet();
    if (!list) return;
    const Integer top = CalcCellRect(IndicatorOffset(), TopDataOffset()).Top;
    Integer distance = 0;
    if (FMousePos < top) {
        distance = top - FMousePos;
        if (ListAtBeginning() && FSpecRow->Visible()) {
            SelectSpecRow();
        } else {
            MoveListAndTake(-1);
        }
    } else if (FMousePos >= ClientHeight()) {
        distance = FMousePos - ClientHeight() + 1;
        MoveListAndTake(1);
    } else {
        StopGridTimer();
        return;
    }
    // Started again on each step because the interval depends on the distance: 10 pixels outside
    // gives 50 ms, and from 14 pixels on it is 0.
    StartGridTimer(std::max(0, 200 - 15 * distance));
}

bool TDBLookupGridEh::DoMouseWheelDown(TShiftState /*Shift*/, TPoint /*MousePos*/) {
    TDataSet* list = ListLink()->DataSet();
    if (!list) return false;
    // Moves to just past the last record shown, so the view scrolls by one: with 7 rows and row 2
    // active the move is 5. The chosen key is not changed.
    if (ListLink()->Active()) list->MoveBy(ListLink()->RecordCount() - ListLink()->ActiveRecord());
    return true;
}

bool TDBLookupGridEh::DoMouseWheelUp(TShiftState /*Shift*/, TPoint /*MousePos*/) {
    TDataSet* list = ListLink()->DataSet();
    if (!list) return false;
    // The counterpart upwards: from active row 2 the move is -3, to the record just above the
    // first one shown.
    if (ListLink()->Active()) list->MoveBy(-ListLink()->ActiveRecord() - 1);
    return true;
}

// --- the vertical scroll bar --------------------------------------------------------------

void TDBLookupGridEh::UpdateVertScrollBar() {
    if (!HandleAllocated() || !ListLink()) return;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    TDataSet* list = ListLink()->DataSet();
    if (!FListActive || !ListLink()->Active()) {
        info.nMax = 2;
    } else if (list->IsSequenced()) {
        // Positions are record numbers from 0. With 50 records, 7 rows, RecNo 12 and active row 3,
        // the range ends at 49 and the position is 12 - 3 - 1 = 8, the first record shown.
        info.nMax = std::max(0, list->RecordCount() - 1);
        info.nPage = static_cast<UINT>(FRowCount);
        const bool browsing = list->State() == dsBrowse || list->State() == dsEdit;
        info.nPos = browsing ? std::max(0, list->RecNo() - ListLink()->ActiveRecord() - 1) : 0;
    } else if (ListLink()->RecordCount() != FRowCount) {
        // Fewer records than rows means the whole list is in view, so there is nothing to scroll.
        info.nMax = 0;
    } else {
        // Without record numbers the bar has just three resting places: 0 at the start, 4 at the
        // end and 2 anywhere between. ListVertScroll reads thumb positions on this same scale.
        info.nMax = 4;
        info.nPos = list->Bof() ? 0 : list->Eof() ? 4 : 2;
    }
    if (FVertInfoSet && FLastVertInfo.nMax == info.nMax && FLastVertInfo.nPage == info.nPage &&
        FLastVertInfo.nPos == info.nPos)
        return;
    FLastVertInfo = info;
    FVertInfoSet = true;
    SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
}

void TDBLookupGridEh::ListVertScroll(WORD Code, Integer Pos) {
    TDataSet* list = ListLink()->DataSet();
    if (!FListActive || !list) return;
    FSearchText.clear();
    // These distances lead to the record just above the first row shown and the one just below the
    // last, because a smaller move would stay within the view and scroll nothing.
    const Integer before = -ListLink()->ActiveRecord() - 1;
    const Integer after = ListLink()->RecordCount() - ListLink()->ActiveRecord();
    switch (Code) {
    case SB_LINEUP: list->MoveBy(before); break;
    case SB_LINEDOWN: list->MoveBy(after); break;
    case SB_PAGEUP: list->MoveBy(before - FRowCount + 1); break;
    case SB_PAGEDOWN: list->MoveBy(after + FRowCount - 1); break;
    case SB_TOP: list->First(); break;
    case SB_BOTTOM: list->Last(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        if (list->IsSequenced()) {
            // The record at the thumb (numbered from 0) becomes the first one shown.
            const Integer firstShown = list->RecNo() - ListLink()->ActiveRecord() - 1;
            // Moving up, the target enters at the top; moving down, it enters at the bottom, hence
            // FRowCount. With RecNo 12, active row 3 and 7 rows, Pos 5 moves by -6 to record 6,
            // and Pos 10 moves by 5 to record 17, which leaves record 11 on top.
            if (Pos < firstShown) list->MoveBy(Pos + 1 - list->RecNo());
            if (Pos > firstShown) list->MoveBy(Pos + FRowCount - list->RecNo());
        } else if (Code == SB_THUMBPOSITION) {
            // On the 0 to 4 scale, 1 and 3 mean a page up or down and 2 leaves the list alone.
            // This waits for the release of the thumb, or one drag would page repeatedly.
            if (Pos == 0) list->First();
            if (Pos == 1) list->MoveBy(before - FRowCount + 1);
            if (Pos == 3) list->MoveBy(after + FRowCount - 1);
            if (Pos == 4) list->Last();
        }
        break;
    default: break;
    }
}

void TDBLookupGridEh::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    // Without this a dialog would use the arrow keys to move between controls instead of passing
    // them to KeyDown.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_SETFOCUS:
        FHasFocus = true;
        FSearchText.clear();
        TCustomDBGridEh::Dispatch(Message);
        Invalidate();
        return;
    case WM_KILLFOCUS:
        FHasFocus = false;
        TCustomDBGridEh::Dispatch(Message);
        Invalidate();
        return;
    case WM_VSCROLL:
        // A zero LParam means the window's own scroll bar. Messages from a scroll bar control, or
        // with no active list, go to the base.
        if (Message.LParam == 0 && FListActive) {
            ListVertScroll(LOWORD(Message.WParam), static_cast<short>(HIWORD(Message.WParam)));
            Message.Result = 0;
            return;
        }
        break;
    case WM_SETCURSOR: {
        TPoint p{};
        GetCursorPos(&p);
        p = ScreenToClient(p);
        if (InSpecRow(p.Y) && !HitTestSizing(p.X, p.Y)) {
            // Over the special row the default cursor is wanted, not one the base grid would
            // choose for its title area; column borders still go to the base.
            DefaultHandler(Message);
            return;
        }
        break;
    }
    default: break;
    }
    TCustomDBGridEh::Dispatch(Message);
}
