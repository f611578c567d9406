// The grid's edit commands: when copy, cut, paste, select-all and delete may run (for its
// own shortcuts, its indicator-title menu and the host's standard edit actions), copying
// the value of the previous record, and fitting column widths to their contents.
#include "grid/DBGridEh.h"

#include "grid/DBGridEhImpExp.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Clipbrd.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

namespace {

// Null, closed and empty datasets all answer false, in that order, so the later tests run on an
// open dataset.
bool DataSetHasCurrentRecordEh(TDataSet* DataSet) { return DataSet && DataSet->Active() && !DataSet->IsEmpty(); }

// The standard edit action that Action is, as the grid's command; false for any other action.
bool StandardEditCommandOf(TBasicAction* Action, TDBGridEhEditAction& Command) {
    // The casts also accept classes derived from the standard actions. Command is left untouched
    // when the result is false, so callers must not read it then.
    if (dynamic_cast<TEditCopy*>(Action))
        Command = geaCopyEh;
    else if (dynamic_cast<TEditCut*>(Action))
        Command = geaCutEh;
    else if (dynamic_cast<TEditPaste*>(Action))
        Command = geaPasteEh;
    else if (dynamic_cast<TEditSelectAll*>(Action))
        Command = geaSelectAllEh;
    else if (dynamic_cast<TEditDelete*>(Action))
        Command = geaDeleteEh;
    else
        return false;
    return true;
}

// Pixels added to the measured width of a title or a cell.
constexpr Integer kOptimalWidthBaseEh = 4;
constexpr Integer kCheckBoxSizeEh = 13;

}  // namespace

// --- the checks --------------------------------------------------------------------------------

// An emptied dataset may leave stale bookmarks behind: nothing is copied from no records.
bool TCustomDBGridEh::CheckCopyAction() {
    return FDataLink->Active() && FSelection->SelectionType() != gstNon &&
           DataSetHasCurrentRecordEh(FDataLink->DataSet());
}

// Cutting is copying followed by deleting, so it needs both permissions: a read-only grid with a
// selection can still copy but not cut.
bool TCustomDBGridEh::CheckCutAction() { return CheckCopyAction() && CheckDeleteAction(); }

bool TCustomDBGridEh::CheckPasteAction() {
    if (!FDataLink->Active() || FReadOnly) return false;
    TDataSet* dataSet = FDataLink->DataSet();
    if (!dataSet->CanModify()) return false;
    // The clipboard is asked after the grid and dataset tests, so it is left alone when pasting is
    // ruled out anyway. The grid's own format or either text format will do.
    TClipboard* clipboard = Clipboard();
    const bool ownOrText = clipboard->HasFormat(static_cast<Word>(CF_VCLDBIF())) || clipboard->HasFormat(CF_TEXT) ||
                           clipboard->HasFormat(CF_UNICODETEXT);
    if (!ownOrText) return false;
    // A record already being inserted may be filled without alopUpdateEh; in other states pasting
    // changes an existing record and needs that permission.
    return dataSet->State() == dsInsert || FAllowedOperations.Contains(alopUpdateEh);
}

bool TCustomDBGridEh::CheckSelectAllAction() {
    return FDataLink->Active() && DataSetHasCurrentRecordEh(FDataLink->DataSet()) &&
           FAllowedSelections.Contains(gstAll);
}

bool TCustomDBGridEh::CheckDeleteAction() {
    if (!FDataLink->Active() || FReadOnly) return false;
    TDataSet* dataSet = FDataLink->DataSet();
    if (!DataSetHasCurrentRecordEh(dataSet) || !dataSet->CanModify()) return false;
    // What is selected decides which permission counts: whole records need alopDeleteEh, while a
    // rectangle or columns need alopUpdateEh. With nothing selected there is nothing to delete and
    // the answer is false.
    switch (FSelection->SelectionType()) {
    case gstRecordBookmarks:
    case gstAll: return FAllowedOperations.Contains(alopDeleteEh);
    case gstRectangle:
    case gstColumns: return FAllowedOperations.Contains(alopUpdateEh);  // deleting cells clears values
    default: return false;
    }
}

bool TCustomDBGridEh::EditCommandAllowed(TDBGridEhEditAction Command) {
    switch (Command) {
    case geaCopyEh: return CheckCopyAction();
    case geaCutEh: return CheckCutAction();
    case geaPasteEh: return CheckPasteAction();
    case geaSelectAllEh: return CheckSelectAllAction();
    case geaDeleteEh: return CheckDeleteAction();
    }
    return false;
}

// Runs the command without checking anything. Callers have to ask EditCommandAllowed() first, as
// ExecuteAction does.
void TCustomDBGridEh::RunEditCommand(TDBGridEhEditAction Command) {
    switch (Command) {
    case geaCopyEh: CopyGridSelectionToClipboard(this, false); break;
    case geaCutEh: CutGridSelectionToClipboard(this, false); break;
    case geaPasteEh: PasteGridFromClipboard(this, false); break;
    case geaSelectAllEh: FSelection->SelectAll(); break;
    case geaDeleteEh: DeleteGridSelection(this, false); break;
    }
}

bool TCustomDBGridEh::ExecuteAction(TBasicAction* Action) {
    // The dataset actions on the grid's source come first.
    if (FDataLink->ExecuteAction(Action)) return true;
    TDBGridEhEditAction command{};
    // Returning false tells the caller that the grid did not take the action. That happens without
    // the focus, for an action that is not a standard edit one, for a command left out of
    // FEditActions and for one not allowed at the moment.
    if (!Focused() || !StandardEditCommandOf(Action, command)) return false;
    if (!FEditActions.Contains(command) || !EditCommandAllowed(command)) return false;
    RunEditCommand(command);
    return true;
}

bool TCustomDBGridEh::UpdateAction(TBasicAction* Action) {
    if (FDataLink->UpdateAction(Action)) return true;
    TDBGridEhEditAction command{};
    if (!Focused() || !StandardEditCommandOf(Action, command) || !FEditActions.Contains(command)) return false;
    // Unlike ExecuteAction, a command that is supported but not allowed now still returns true:
    // the grid claims the action and shows it disabled.
    if (auto* action = dynamic_cast<TCustomAction*>(Action)) action->SetEnabled(EditCommandAllowed(command));
    return true;
}

// --- the value of the previous record -----------------------------------------------------------

void TCustomDBGridEh::SetValueFromPrevRecord() {
    // ActiveRecord() is the row within the shown records, so 0 means there is no row above to read
    // from and nothing happens, even if the dataset has earlier records.
    if (!FDataLink->Active() || FDataLink->ActiveRecord() <= 0) return;
    TColumnEh* column = SelectedColumnEh();
    TField* field = column ? column->Field() : nullptr;
    if (!field || !column->CanModify(false)) return;
    Variant value;
    String text;
    // The row above is made active just for reading: with ActiveRecord() at 3, row 2 is read. The
    // guard puts the active row back when the block ends, also when reading a value raises, and
    // this must happen before the write below or the wrong record would be changed.
    SetDataRowActive(FDataLink->ActiveRecord() - 1);
    {
        TScopeGuard restore([this] { RestoreDataRowActive(); });
        // A lookup field shows a value derived from its key fields, so the values of those keys
        // are what has to be copied; other fields give their own value.
        const bool lookup = field->FieldKind() == fkLookup && !field->KeyFields().empty();
        value = lookup ? field->DataSet()->FieldValues(field->KeyFields()) : field->AsVariant();
        text = field->Text();
    }
    ClearGridSelection();
    // Asked again here, with the original row active and the selection cleared, just before the
    // write.
    if (!column->CanModify(true)) return;
    column->UpdateDataValues(text, value, false);
    ShowEditor();
    if (EditorVisible()) InplaceEditor()->SelectAll();
}

// --- optimal column widths ----------------------------------------------------------------------

Integer TCustomDBGridEh::OptimalTitleWidth(TColumnEh* Column, TCanvas* ACanvas) {
    // The result is a margin plus the widest thing the title shows. A sort marker replaces the
    // base margin: with markers 10 wide and a caption of 50 the result is 12 + 50 = 62, without a
    // marker 4 + 50 = 54. A title image is measured instead of the caption, and a vertical title
    // takes its text height as width.
    TColumnTitleEh* title = Column->Title();
    Integer margin = kOptimalWidthBaseEh;
    if (title->SortMarker() != smNoneEh)
        if (TImageList* markers = DBGridEhSortMarkerImages(); markers && markers->Width() >= 3)
            margin = markers->Width() + 2;
    if (FTitleImages && title->ImageIndex() >= 0) return margin + FTitleImages->Width();
    ACanvas->Font()->Assign(title->Font());
    const String caption = title->Caption();
    if (title->Orientation() == tohVertical) return margin + ACanvas->TextHeight(caption);
    const bool wraps = FUseMultiTitle || FTitleHeight > 0 || FTitleLines > 0;
    Integer width = 0;
    if (wraps) {
        // A wrapping title is as wide as its longest line.
        for (const String& line : SplitString(caption, u"\r\n")) width = std::max(width, ACanvas->TextWidth(line));
    } else {
        width = ACanvas->TextWidth(caption);
    }
    return width + margin;
}

Integer TCustomDBGridEh::OptimalCellWidth(TColumnEh* Column, TCanvas* ACanvas) {
    // Measures the cell for the record the dataset stands on, so the caller moves through the
    // records. With a 16 pixel image shown beside the text the base is 4 + 16 + 4 = 24 before any
    // text. Image and checkbox columns return early, as their text is not drawn.
    Integer base = kOptimalWidthBaseEh;
    if (Column->AlwaysShowEditButton()) base += Column->EditButtonsWidth();
    if (Column->ImageList() && Column->ShowImageAndText()) base += Column->ImageList()->Width() + 4;
    switch (Column->GetColumnType()) {
    case ctKeyImageList: return base + (Column->ImageList() ? Column->ImageList()->Width() : 0);
    case ctCheckboxes: return base + kCheckBoxSizeEh;
    default: break;
    }
    TColCellParamsEh* params = FColCellParamsEh.get();
    Column->FillColCellParams(params);
    // The parameters share the canvas's font object, so a font changed by OnGetCellParams or
    // GetColCellParams is the one TextWidth() measures with. It is assigned from the column afresh
    // for each cell, otherwise one record's change would carry over to the next.
    params->Font = ACanvas->Font();
    params->Font->Assign(Column->Font());
    TColor background = params->Background;
    if (FOnGetCellParams) FOnGetCellParams(this, Column, params->Font, background, TGridDrawState{});
    Column->GetColCellParams(false, params);
    return base + ACanvas->TextWidth(params->Text);
}

Integer TCustomDBGridEh::OptimalFootersWidth(TColumnEh* Column, TCanvas* ACanvas) {
    Integer width = 0;
    // The handler may replace both font and text, so it runs before the measuring. With no footer
    // rows the result is 0 and leaves the caller's maximum unchanged.
    for (Integer row = 0; row < FFooterRowCount; ++row) {
        TColumnFooterEh* footer = Column->UsedFooter(row);
        String text = GetFooterValue(row, Column);
        TFont* font = ACanvas->Font();
        font->Assign(footer ? footer->Font() : FFooterFont.get());
        TColor background = FFooterColor;
        TAlignment alignment = taLeftJustify;
        if (FOnGetFooterParams)
            FOnGetFooterParams(this, Column->Index(), row, Column, font, background, alignment, TGridDrawState{},
                               text);
        width = std::max(width, ACanvas->TextWidth(text) + 5);
    }
    return width;
}

void TCustomDBGridEh::OptimizeColsWidth(TColumnsEhList* ColumnsList) {
    // Measured apart from the grid's canvas, which keeps no window context after this.
    TGridMeasureCanvasEh measuring(this);
    TCanvas* canvas = measuring.Canvas();
    // Runs parallel to ColumnsList: widths[i] starts as the title's width and grows through the
    // cells and then the footers, so the list must not change meanwhile.
    std::vector<Integer> widths;
    for (Integer i = 0; i < ColumnsList->Count(); ++i)
        widths.push_back(OptimalTitleWidth(ColumnsList->Items(i), canvas));
    // With a closed dataset the method ends here and no column width is changed.
    if (!FDataLink->Active()) return;
    TDataSet* dataSet = FDataLink->DataSet();
    WithControlsDisabledEh(dataSet, [&] {
        // Walking the records moves the dataset, so its place is kept and put back afterwards; an
        // empty bookmark means there is no place to return to.
        const TBookmark kept = dataSet->Bookmark();
        ThenClosing(
            [&] {
                // A sequenced dataset can stop by record number: with 3 records the loop ends at
                // RecNo() 3 without another Next(). Others go on until Eof().
                const bool sequenced = dataSet->IsSequenced();
                const Integer count = sequenced ? dataSet->RecordCount() : 0;
                for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
                    for (Integer i = 0; i < ColumnsList->Count(); ++i)
                        widths[i] = std::max(widths[i], OptimalCellWidth(ColumnsList->Items(i), canvas));
                    if (sequenced && dataSet->RecNo() >= count) break;
                }
            },
            [&] {
                if (!kept.empty()) dataSet->SetBookmark(kept);
            });
    });
    for (Integer i = 0; i < ColumnsList->Count(); ++i)
        widths[i] = std::max(widths[i], OptimalFootersWidth(ColumnsList->Items(i), canvas));
    // Without automatic fitting the widths are set inside one layout lock, so the grid lays itself
    // out once at the end.
    const bool lock = !FAutoFitColWidths;
    if (lock) BeginLayout();
    ThenClosing(
        [&] {
            for (Integer i = 0; i < ColumnsList->Count(); ++i) ColumnsList->Items(i)->SetWidth(widths[i]);
        },
        [&] {
            if (lock) EndLayout();
        });
}

void TCustomDBGridEh::OptimizeSelectedColsWidth(TColumnEh* Clicked) {
    TColumnsEhList columns;
    const TDBGridEhSelectionType kind = FSelection->SelectionType();
    if (kind == gstColumns) {
        for (Integer i = 0; i < FSelection->Columns()->Count(); ++i) columns.Add(FSelection->Columns()->Items(i));
    } else if (kind == gstAll) {
        for (Integer i = 0; i < FColumns->Count(); ++i)
            if (FColumns->Items(i)->Visible()) columns.Add(FColumns->Items(i));
    }
    // The clicked column is measured even when it lies outside the selection, and added once if it
    // is part of it. Clicked may be null.
    if (Clicked && columns.IndexOf(Clicked) < 0) columns.Add(Clicked);
    OptimizeColsWidth(&columns);
}
