// What the grid's layout properties do when they change: the data grid's options
// become the base grid's, the column-resize switches of the two option sets stay in
// step, and every property that changes the shape lays the grid out again.
#include "grid/DBGridEh.h"

#include <algorithm>
#include <vector>

namespace {

// SetOptions compares these before and after the change and lays the grid out again only when one
// of them flips. dgTabs and dgColumnResize, for instance, are not here, so toggling them causes no
// layout by this route. An option added here must not come after dgMultiSelect in the enum, or the
// loop in SetOptions will not reach it.
const TDBGridOptions kLayoutOptionsEh{dgEditing, dgAlwaysShowEditor, dgTitles,    dgIndicator,
                                      dgColLines, dgRowLines,        dgRowSelect, dgAlwaysShowSelection};

bool HasResizeAndMoveEh(TDBGridEhOptions Value) {
    return Value.Contains(dghColumnResize) && Value.Contains(dghColumnMove);
}

}  // namespace

// --- options --------------------------------------------------------------------------------

TGridOptions TCustomDBGridEh::BaseGridOptionsOf(TDBGridOptions Value, TDBGridEhOptions ValueEh) const {
    // The set is built from nothing, so a base option that is not derived here is lost when
    // SetOptions assigns the result. Column sizing and moving come from ValueEh, not from
    // dgColumnResize, and row sizing comes from its own field.
    TGridOptions base;
    if (Value.Contains(dgColLines)) base += TGridOptions{goFixedVertLine, goVertLine};
    if (Value.Contains(dgRowLines)) base += TGridOptions{goFixedHorzLine, goHorzLine};
    if (Value.Contains(dgTabs)) base.Include(goTabs);
    if (Value.Contains(dgRowSelect)) base.Include(goRowSelect);
    if (Value.Contains(dgEditing)) base.Include(goEditing);
    if (Value.Contains(dgAlwaysShowEditor)) base.Include(goAlwaysShowEditor);
    if (FRowSizingAllowed) base.Include(goRowSizing);
    if (ValueEh.Contains(dghColumnResize)) base.Include(goColSizing);
    if (ValueEh.Contains(dghColumnMove)) base.Include(goColMoving);
    return base;
}

void TCustomDBGridEh::SetOptions(TDBGridOptions Value) {
    // A grid that selects whole rows edits no cell.
    if (Value.Contains(dgRowSelect)) {
        Value.Exclude(dgEditing);
        Value.Exclude(dgAlwaysShowEditor);
    }
    if (FOptions == Value) return;
    TCustomGridEh::SetOptions(BaseGridOptionsOf(Value, FOptionsEh));
    // ClearGridSelection empties the row list only while FOptions still holds dgMultiSelect, so it
    // has to run before the new value is stored.
    if (FOptions.Contains(dgMultiSelect) && !Value.Contains(dgMultiSelect)) ClearGridSelection();
    // The sync finds out what changed by comparing the new set with the stored one, so it too must
    // precede the store. While loading, neither set alters the other.
    if (!ComponentState().Contains(csLoading)) SyncColumnResizeOptions(Value, FOptionsEh);
    const TDBGridOptions old = FOptions;
    FOptions = Value;
    bool layoutChanged = false;
    for (Integer i = 0; i <= static_cast<Integer>(dgMultiSelect); ++i) {
        const auto option = static_cast<TDBGridOption>(i);
        if (kLayoutOptionsEh.Contains(option) && old.Contains(option) != FOptions.Contains(option))
            layoutChanged = true;
    }
    if (layoutChanged) AutoFitIfNeeded();
    if (EditorMode()) InvalidateEditor();
}

void TCustomDBGridEh::SetOptionsEh(TDBGridEhOptions Value) {
    if (FOptionsEh == Value) return;
    if (FOptionsEh.Contains(dghMultiSortMarking) && !Value.Contains(dghMultiSortMarking)) KeepFirstSortMarker();
    if (!ComponentState().Contains(csLoading)) SyncColumnResizeOptions(FOptions, Value);
    FOptionsEh = Value;
    AutoFitIfNeeded();
}

// Only the first column of a multi-column sort keeps its marker.
void TCustomDBGridEh::KeepFirstSortMarker() {
    // Clearing a marker takes the column off the list: walk a copy.
    std::vector<TColumnEh*> later;
    // Counting starts at 1 to spare the first marked column. With markers on A, B and C, in that
    // order, B and C are cleared; with one marker or none, nothing happens.
    for (Integer i = 1; i < FSortMarkedColumns->Count(); ++i) later.push_back(FSortMarkedColumns->Items(i));
    for (TColumnEh* column : later) column->Title()->SetSortMarker(smNoneEh);
}

// dgColumnResize stands for dghColumnResize and dghColumnMove together: switching it
// switches both, and having both switches it on. The set being assigned is the
// caller's to store; the other one changes here.
void TCustomDBGridEh::SyncColumnResizeOptions(TDBGridOptions NewOptions, TDBGridEhOptions NewOptionsEh) {
    // SetOptions passes the stored FOptionsEh, so the sets are equal; SetOptionsEh passes one that
    // differs.
    const bool settingOptionsEh = NewOptionsEh != FOptionsEh;
    const TDBGridEhOptions bothEh{dghColumnResize, dghColumnMove};
    // The first two branches answer SetOptions, the other two SetOptionsEh. Dropping just
    // dghColumnMove from a full pair clears dgColumnResize but leaves dghColumnResize, so columns
    // can still be sized but no longer moved.
    if (NewOptions.Contains(dgColumnResize) && !FOptions.Contains(dgColumnResize))
        FOptionsEh += bothEh;
    else if (!NewOptions.Contains(dgColumnResize) && FOptions.Contains(dgColumnResize))
        FOptionsEh -= bothEh;
    else if (HasResizeAndMoveEh(NewOptionsEh) && !HasResizeAndMoveEh(FOptionsEh))
        FOptions.Include(dgColumnResize);
    else if (!HasResizeAndMoveEh(NewOptionsEh) && HasResizeAndMoveEh(FOptionsEh))
        FOptions.Exclude(dgColumnResize);
    if (NewOptions == FOptions && NewOptions.Contains(dgColumnResize)) FOptionsEh += bothEh;
    // The base grid follows the set that will be in force once the caller has stored its value,
    // because FOptionsEh is still the old one when SetOptionsEh calls.
    const TDBGridEhOptions resulting = settingOptionsEh ? NewOptionsEh : FOptionsEh;
    TGridOptions base = TCustomGridEh::Options();
    base -= TGridOptions{goColSizing, goColMoving};
    if (resulting.Contains(dghColumnResize)) base.Include(goColSizing);
    if (resulting.Contains(dghColumnMove)) base.Include(goColMoving);
    TCustomGridEh::SetOptions(base);
}

void TCustomDBGridEh::ClearGridSelection() {
    if (FOptions.Contains(dgMultiSelect)) FSelectedRows->Clear();
    FSelecting = false;
    // Selected rows and the selecting state are reset even when there is no selection; only the
    // repaint is skipped then.
    if (FSelection->SelectionType() == gstNon) return;
    FSelection->Clear();
    Invalidate();
    InvalidateEditor();
}

void TCustomDBGridEh::SetRowSizingAllowed(bool Value) {
    if (FRowSizingAllowed == Value) return;
    // BaseGridOptionsOf reads this field, so a later SetOptions keeps the row sizing chosen here.
    FRowSizingAllowed = Value;
    TGridOptions base = TCustomGridEh::Options();
    if (Value)
        base.Include(goRowSizing);
    else
        base.Exclude(goRowSizing);
    TCustomGridEh::SetOptions(base);
}

// --- automatic column widths ----------------------------------------------------------------

void TCustomDBGridEh::SetAutoFitColWidths(bool Value) {
    if (FAutoFitColWidths == Value) return;
    FAutoFitColWidths = Value;
    if (ComponentState().Contains(csDesigning)) return;
    if (Value) {
        // The present widths are remembered so that switching the fit off can bring them back. In
        // design mode the method has already returned, with just the flag stored.
        if (!ComponentState().Contains(csLoading))
            for (Integer i = 0; i < FColumns->Count(); ++i)
                FColumns->Items(i)->SetInitWidth(FColumns->Items(i)->Width());
        SetScrollBars(ssNone);
    } else {
        // Widths go back to the remembered ones within one update of the columns, and the
        // horizontal scroll bar returns with them.
        FColumns->BeginUpdate();
        ThenClosing(
            [this] {
                for (Integer i = 0; i < FColumns->Count(); ++i)
                    FColumns->Items(i)->SetWidth(FColumns->Items(i)->InitWidth());
                SetScrollBars(ssHorizontal);
            },
            [this] { FColumns->EndUpdate(); });
    }
    // Fitted columns are not scrolled, so the view goes back to the first column after the fixed
    // ones, provided there is one.
    if (Value && FixedCols() < ColCount()) WriteLeftCol(FixedCols());
    AutoFitIfNeeded();
}

// --- counts and sizes -----------------------------------------------------------------------

void TCustomDBGridEh::SetFooterRowCount(Integer Value) {
    // A negative count is ignored and the old one stays, unlike in SetLayoutCount, which turns it
    // into 0.
    if (Value < 0 || Value == FFooterRowCount) return;
    FFooterRowCount = Value;
    UpdateIntMemTable();
    AutoFitIfNeeded();
}

void TCustomDBGridEh::SetFrozenCols(Integer Value) {
    if (Value < 0 || Value == FFrozenCols) return;
    FFrozenCols = Value;
    AutoFitIfNeeded();
}

void TCustomDBGridEh::SetUseMultiTitle(bool Value) {
    FUseMultiTitle = Value;
    AutoFitIfNeeded();
}

void TCustomDBGridEh::SetLayoutCount(Integer& Field, Integer Value) {
    // With Field at 2, a Value of -3 stores 0 and lays out; with Field already 0, the same call
    // does nothing.
    Value = std::max(0, Value);
    if (Field == Value) return;
    Field = Value;
    AutoFitIfNeeded();
}

void TCustomDBGridEh::SetRowHeight(Integer Value) { SetLayoutCount(FNewRowHeight, Value); }

void TCustomDBGridEh::SetRowLines(Integer Value) { SetLayoutCount(FRowLines, Value); }

// The title measures are stored as given and lay out even when unchanged.
void TCustomDBGridEh::SetTitleHeight(Integer Value) {
    FTitleHeight = Value;
    AutoFitIfNeeded();
}

void TCustomDBGridEh::SetTitleLines(Integer Value) {
    FTitleLines = Value;
    AutoFitIfNeeded();
}

void TCustomDBGridEh::SetVTitleMargin(Integer Value) {
    FVTitleMargin = Value;
    AutoFitIfNeeded();
}

void TCustomDBGridEh::SetMinAutoFitWidth(Integer Value) {
    FMinAutoFitWidth = Value;
    AutoFitIfNeeded();
}

// --- title font -----------------------------------------------------------------------------

void TCustomDBGridEh::SetTitleFont(TFont* Value) {
    FTitleFont->Assign(Value);
    if (FOptions.Contains(dgTitles)) AutoFitIfNeeded();
}

void TCustomDBGridEh::TitleFontChanged() {
    // A title font changed on its own no longer follows the parent's font. Loading, and changes
    // made under FSelfChangingTitleFont, leave that link alone.
    if (!FSelfChangingTitleFont && !ComponentState().Contains(csLoading)) SetParentFont(false);
    if (FOptions.Contains(dgTitles)) AutoFitIfNeeded();
}
