// The data grid's keyboard: what each key does to the current record and column, how
// Shift widens a selection, which keys insert, delete and reach the clipboard, and the
// exchange of cell text between the cell editor and the fields.
#include "grid/DBGridEh.h"

#include "grid/DBGridEhImpExp.h"
#include "grid/DBGridEhInplaceEdit.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/win/Messages.h"

namespace {

bool IsValueCyclingColumnEh(TColumnEh* Column) {
    const TColumnEhType type = Column->GetColumnType();
    return type == ctKeyImageList || type == ctCheckboxes;
}

bool IsMemoShownEh(TCustomDBGridEh* Grid, TField* Field) {
    return Grid->DrawMemoText() && (Field->DataType() == ftMemo || Field->DataType() == ftWideMemo);
}

// Memo text shown in a cell editor keeps Windows line ends whatever the field stored.
String MemoTextWithCrLfEh(const String& Text) {
    String result;
    result.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const Char ch = Text[i];
        if (ch == u'\r') {
            // A lone CR, a lone LF and a CR LF pair each come out as one CR LF: the pair's LF is
            // stepped over here, otherwise the LF branch would add a second line end.
            result += u"\r\n";
            if (i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
        } else if (ch == u'\n') {
            result += u"\r\n";
        } else {
            result += ch;
        }
    }
    return result;
}

// The comparison ignores case and the first match wins, so of two entries that differ in case
// alone the lower index is returned; -1 means no match.
Integer IndexOfTextInListEh(TStrings* List, const String& Text) {
    for (Integer i = 0; i < List->Count(); ++i)
        if (AnsiCompareText(List->Strings(i), Text) == 0) return i;
    return -1;
}

}  // namespace

// --- key-down ----------------------------------------------------------------------------

void TCustomDBGridEh::KeyDown(Word& Key, TShiftState Shift) {
    FAntiSelection = Shift.Contains(ssCtrl) || !FOptionsEh.Contains(dghClearSelection);
    // The call goes past TCustomGridEh to the control's own handler, so the base grid's key
    // handling does not also act on the key. Key is passed by reference: a handler that sets it to
    // 0 has used the key, and nothing below runs.
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0) return;
    if (FilterRowKeyDown(Key, Shift)) return;
    // The filter row has already seen the key as pressed. From here on Left and Right change
    // places in a right-to-left grid, so the code below, Ctrl combinations included, can treat
    // VK_LEFT as the step towards lower column indexes.
    if (IsRightToLeft() && (Key == VK_LEFT || Key == VK_RIGHT)) Key = Key == VK_LEFT ? VK_RIGHT : VK_LEFT;
    if (!FDataLink->Active() || !GridAcceptsKey(Key, Shift)) return;
    const TShortCut shortCut = ShortCut(Key, Shift);
    if (shortCut != 0 && shortCut == DBGridEhPrevRecordValueKey) {
        SetValueFromPrevRecord();
        return;
    }
    if (InplaceSearchKeyDown(Key, Shift)) return;
    const Integer col = Col();
    if (Shift.Contains(ssCtrl))
        CtrlKeyDown(Key, Shift);
    else
        PlainKeyDown(Key, Shift);
    NullValueCellOnDelete(Key, Shift);
    // MoveToColumn stops the search itself at its end, but not when it returns early because the
    // column-exit handler moved the column; comparing with the column at the start covers that way
    // too.
    if (Col() != col) StopInplaceSearch();
}

void TCustomDBGridEh::CtrlKeyDown(Word Key, TShiftState Shift) {
    TDataSet* dataSet = FDataLink->DataSet();
    const bool shiftMulti = Shift.Contains(ssShift) && FOptions.Contains(dgMultiSelect);
    // A grid that selects no blocks of cells selects the records passed over.
    const bool byRows = !FAllowedSelections.Contains(gstRectangle);
    const bool navigation = Key == VK_PRIOR || Key == VK_NEXT || Key == VK_END || Key == VK_HOME || Key == VK_UP ||
                            Key == VK_DOWN;
    if (navigation && !Shift.Contains(ssShift)) ResetSelecting();
    switch (Key) {
    case VK_PRIOR:
    case VK_UP:
    case VK_NEXT:
    case VK_DOWN: {
        // To the first or the last buffered record.
        const bool up = Key == VK_PRIOR || Key == VK_UP;
        // With record 3 of 10 buffered ones current, counted from 0, the distance is -3 upwards
        // and 10 - 3 - 1 = 6 downwards.
        const Integer distance =
            up ? -FDataLink->ActiveRecord() : FDataLink->RecordCount() - FDataLink->ActiveRecord() - 1;
        if (shiftMulti)
            MoveBySelecting(true, distance, byRows, false);
        else
            FDataLink->MoveBy(distance);
        break;
    }
    case VK_HOME:
        if (shiftMulti)
            MoveBySelecting(true, -1, byRows, true);
        else
            dataSet->First();
        break;
    case VK_END:
        if (shiftMulti)
            MoveBySelecting(true, 1, byRows, true);
        else
            dataSet->Last();
        break;
    case VK_LEFT: MoveToColumn(IndicatorOffset(), 1, false); break;
    case VK_RIGHT: MoveToColumn(ColCount() - 1, -1, false); break;
    // When a selection exists, geaDeleteEh is allowed and CheckDeleteAction refuses, neither
    // branch runs and nothing is deleted. Records are deleted here if there is no selection or the
    // grid does not offer geaDeleteEh.
    case VK_DELETE:
        if (FEditActions.Contains(geaDeleteEh) && FSelection->SelectionType() != gstNon && CheckDeleteAction())
            DeleteGridSelection(this, false);
        else if (FSelection->SelectionType() == gstNon || !FEditActions.Contains(geaDeleteEh))
            DeleteCurrentRecords();
        break;
    case VK_INSERT:
    case 'C':
        if (FEditActions.Contains(geaCopyEh) && CheckCopyAction()) CopyGridSelectionToClipboard(this, false);
        break;
    case 'X':
        if (FEditActions.Contains(geaCutEh) && CheckCutAction()) CutGridSelectionToClipboard(this, false);
        break;
    case 'V':
        if (FEditActions.Contains(geaPasteEh) && CheckPasteAction()) PasteGridFromClipboard(this, false);
        break;
    case 'A':
        if (FEditActions.Contains(geaSelectAllEh) && CheckSelectAllAction()) FSelection->SelectAll();
        break;
    default: break;
    }
}

void TCustomDBGridEh::PlainKeyDown(Word Key, TShiftState Shift) {
    TDataSet* dataSet = FDataLink->DataSet();
    const bool shiftMulti = Shift.Contains(ssShift) && FOptions.Contains(dgMultiSelect);
    const bool byRows = !FAllowedSelections.Contains(gstRectangle);
    const bool rowSelect = FOptions.Contains(dgRowSelect);
    switch (Key) {
    case VK_TAB:
        if (!Shift.Contains(ssAlt)) TabMove(!Shift.Contains(ssShift));
        break;
    case VK_RETURN:
        if (FOptionsEh.Contains(dghEnterAsTab)) TabMove(!Shift.Contains(ssShift));
        break;
    case VK_ESCAPE: EscapeKeyDown(); break;
    case VK_PRIOR:
    case VK_NEXT: {
        const Integer page = Key == VK_PRIOR ? -VisibleRowCount() : VisibleRowCount();
        if (shiftMulti) {
            MoveBySelecting(true, page, byRows, false);
        } else {
            ResetSelecting();
            if (Key == VK_NEXT) FetchRowsForNextPage();
            FDataLink->MoveBy(page);
        }
        break;
    }
    case VK_HOME:
    case VK_END: {
        const bool toEnd = Key == VK_END;
        // In a grid of several columns Home and End move along the row. With one column, or with
        // whole rows selected, there is nowhere to go sideways, and the keys go to the first or
        // last record instead.
        if (FColumns->Count() > 1 && !rowSelect) {
            MoveToColumn(toEnd ? ColCount() - 1 : IndicatorOffset(), toEnd ? -1 : 1, shiftMulti);
        } else if (shiftMulti) {
            MoveBySelecting(true, toEnd ? 1 : -1, false, true);
        } else {
            ResetSelecting();
            if (toEnd)
                dataSet->Last();
            else
                dataSet->First();
        }
        break;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        const Integer step = Key == VK_LEFT ? -1 : 1;
        if (rowSelect) {
            SmoothScrollBy(step * GetHorzScrollStep());
        } else if (shiftMulti) {
            MoveToColumn(Col() + step, step, true);
        } else {
            ResetSelecting();
            MoveToColumn(Col() + step, step, false);
        }
        break;
    }
    case VK_UP: PriorRow(Shift, true); break;
    case VK_DOWN: NextRow(Shift, true); break;
    case VK_INSERT:
        if (Shift.Contains(ssShift)) {
            if (FEditActions.Contains(geaPasteEh) && CheckPasteAction()) PasteGridFromClipboard(this, false);
        } else if (dataSet->CanModify() && !FReadOnly && FOptions.Contains(dgEditing)) {
            ResetSelecting();
            if (FAllowedOperations.Contains(alopInsertEh))
                dataSet->Insert();
            else if (FAllowedOperations.Contains(alopAppendEh))
                dataSet->Append();
        }
        break;
    case VK_DELETE:
        if (Shift.Contains(ssShift) && FEditActions.Contains(geaCutEh) && CheckCutAction())
            CutGridSelectionToClipboard(this, false);
        break;
    case VK_F2: WriteEditorMode(true); break;
    case VK_MULTIPLY:
    case VK_ADD:
    case VK_SUBTRACT: MemTableTreeKeyDown(Key); break;
    default: break;
    }
}

void TCustomDBGridEh::EscapeKeyDown() {
    FDataLink->Reset();
    ClearGridSelection();
    if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
    const TGridState state = GridState();
    if (state == gsRowSizing || state == gsColSizing || state == gsColMoving || FDBGridEhState == dgsRowMoving)
        Perform(WM_CANCELMODE, 0, 0);
}

// A record appended by walking down and left untouched goes away when the walk turns back.
bool TCustomDBGridEh::UntouchedInsert() {
    TDataSet* dataSet = FDataLink->DataSet();
    // Both flags count: the dataset's Modified and the link's own note of an edit. Either one
    // keeps the record from being cancelled.
    return dataSet->State() == dsInsert && !dataSet->Modified() && !FDataLink->IsModified();
}

void TCustomDBGridEh::NextRow(TShiftState Shift, bool Select) {
    TDataSet* dataSet = FDataLink->DataSet();
    if (UntouchedInsert()) {
        // An untouched record at the end stops the walk, so repeated Down presses do not pile up
        // empty records. An untouched insert elsewhere is cancelled and no MoveBy follows.
        if (dataSet->Eof()) return;
        dataSet->Cancel();
    } else if (Shift.Contains(ssShift)) {
        MoveBySelecting(Select, 1, !FAllowedSelections.Contains(gstRectangle), false);
    } else {
        MoveBySelecting(false, 1, true, false);
    }
    // A move past the last record sets Eof; that is the moment a new record is appended, provided
    // the dataset, the grid and its allowed operations permit it. TabMove comes through here too,
    // so tabbing out of the last row can add a record.
    if (dataSet->Eof() && dataSet->CanModify() && !FReadOnly && FOptions.Contains(dgEditing) &&
        FAllowedOperations.Contains(alopAppendEh))
        dataSet->Append();
}

void TCustomDBGridEh::PriorRow(TShiftState Shift, bool Select) {
    TDataSet* dataSet = FDataLink->DataSet();
    // Cancelling the appended record is itself the step up, so no move follows; another MoveBy
    // would pass over the last record.
    if (UntouchedInsert() && dataSet->Eof()) {
        dataSet->Cancel();
    } else if (Shift.Contains(ssShift)) {
        MoveBySelecting(Select, -1, !FAllowedSelections.Contains(gstRectangle), false);
    } else {
        MoveBySelecting(false, -1, true, false);
    }
}

void TCustomDBGridEh::TabMove(bool Forward) {
    ResetSelecting();
    WithUpdateLocked([&] {
        const Integer start = Col();
        Integer col = start;
        const Integer step = Forward ? 1 : -1;
        // Walks column by column, wrapping into the next or previous record. With IndicatorOffset
        // 1 and ColCount 5, Tab in column 4 gives 5, which calls NextRow and goes on at column 1.
        // Coming back to the starting column ends the loop, so a grid without other tab stops does
        // not spin forever; by then the row step has already been made.
        for (;;) {
            col += step;
            if (col >= ColCount()) {
                NextRow(TShiftState{}, false);
                col = IndicatorOffset();
            } else if (col < IndicatorOffset()) {
                PriorRow(TShiftState{}, false);
                col = ColCount() - 1;
            }
            if (col == start) return;
            if (GetTabStops(col)) {
                MoveToColumn(col, 0, false);
                return;
            }
        }
    });
}

// Delete clears a check-box or image cell to Null, unless its field must hold a value.
void TCustomDBGridEh::NullValueCellOnDelete(Word Key, TShiftState Shift) {
    if (Key != VK_DELETE || Shift.Contains(ssCtrl) || FOptions.Contains(dgRowSelect)) return;
    const Integer index = SelectedIndex();
    if (index < 0 || index >= FColumns->Count()) return;
    TColumnEh* column = FColumns->Items(index);
    TField* field = column->Field();
    if (!field || field->Required() || !IsValueCyclingColumnEh(column)) return;
    if (column->CanModify(true)) column->UpdateDataValues(String(), Null(), false);
}

void TCustomDBGridEh::DeleteCurrentRecords() {
    TDataSet* dataSet = FDataLink->DataSet();
    if (FReadOnly || !FDataLink->Active() || dataSet->IsEmpty() || !dataSet->CanModify() ||
        !FAllowedOperations.Contains(alopDeleteEh))
        return;
    if (FDataLink->ActiveRecord() >= FDataLink->RecordCount()) return;
    const bool several = FSelectedRows->Count() > 1;
    if (FOptions.Contains(dgConfirmDelete) &&
        MessageDlg(several ? u"Delete all selected records?" : u"Delete record?", mtConfirmation, mbOKCancel, 0) !=
            mrOk)
        return;
    if (FSelectedRows->Count() > 0)
        FSelectedRows->Delete();
    else
        dataSet->Delete();
}

// --- moving the current record and column -------------------------------------------------

void TCustomDBGridEh::ResetSelecting() {
    if (FOptionsEh.Contains(dghClearSelection)) ClearGridSelection();
    FSelecting = false;
}

// Distance is a number of records, or with ToEnd a direction of 1 or -1. The call selects whole
// records, extends the block of cells or merely moves, depending on the allowed selection types; a
// Select that the grid does not allow falls back to a plain move.
void TCustomDBGridEh::MoveBySelecting(bool Select, Integer Distance, bool ByRows, bool ToEnd) {
    if (!FDataLink->Active()) return;
    TDataSet* dataSet = FDataLink->DataSet();
    if (ByRows || FOptions.Contains(dgRowSelect)) {
        Select = Select && SelectionTypeAllowed(gstRecordBookmarks);
        WithUpdateLocked([&] {
            const bool multi = FOptions.Contains(dgMultiSelect);
            if (multi && !Select) ResetSelecting();
            if (multi && Select) {
                // Going to the end is a step as long as the dataset: 500 records and Distance -1
                // give -500. The lower bound of 1 keeps the direction when the count is 0 or
                // negative.
                MoveAndSelectRows(
                    ToEnd ? (Distance > 0 ? 1 : -1) * std::max(1, dataSet->RecordCount()) : Distance, true);
            } else {
                if (ToEnd) {
                    if (Distance > 0)
                        dataSet->Last();
                    else
                        dataSet->First();
                } else {
                    dataSet->MoveBy(Distance);
                }
            }
        });
    } else if (Select && SelectionTypeAllowed(gstRectangle)) {
        WithUpdateLocked([&] {
            TDBGridEhSelectionRect* rect = FSelection->Rect();
            if (FSelection->SelectionType() != gstRectangle) {
                // The first Select fixes the cell the block starts from, so it must come before
                // the move; the one after the move stretches the block to the new record. A block
                // already there keeps its start.
                rect->Clear();
                rect->Select(SelectedIndex(), dataSet->Bookmark(), true);
            }
            if (!ToEnd)
                dataSet->MoveBy(Distance);
            else if (Distance == 1)
                dataSet->Last();
            else
                dataSet->First();
            rect->Select(SelectedIndex(), dataSet->Bookmark(), true);
        });
    } else if (!ToEnd) {
        dataSet->MoveBy(Distance);
    } else if (Distance > 0) {
        dataSet->Last();
    } else {
        dataSet->First();
    }
    if (FUpdateLock == 0 && HandleAllocated()) Invalidate();
    if (FUpdateLock == 0 && FSizeChanged) SizeChanged();
}

// ACol counts the grid's raw columns, indicator included, and Direction tells which way to go on
// from a hidden column. The order matters: block start, pending edit, column exit, column change,
// column enter, block end.
void TCustomDBGridEh::MoveToColumn(Integer ACol, Integer Direction, bool ExtendRect) {
    const bool rectAllowed = !FOptions.Contains(dgRowSelect) && SelectionTypeAllowed(gstRectangle);
    const bool extend = ExtendRect && rectAllowed && FDataLink->Active();
    if (extend && FSelection->SelectionType() != gstRectangle) {
        FSelection->Rect()->Clear();
        FSelection->Rect()->Select(SelectedIndex(), FDataLink->DataSet()->Bookmark(), true);
    }
    // The pending edit is written while the old column is still selected, because UpdateData finds
    // its column through SelectedIndex. An exception here leaves the current column unchanged.
    FDataLink->UpdateData();
    ACol = std::clamp(ACol, static_cast<Integer>(IndicatorOffset()), ColCount() - 1);
    if (Direction != 0) {
        while (ACol >= IndicatorOffset() && ACol < ColCount() && GetColWidths(ACol) < 1) ACol += Direction;
        if (ACol < IndicatorOffset() || ACol >= ColCount()) return;
    }
    if (ACol != Col()) {
        // The exit handler may itself move the column. The flag keeps such an inner call from
        // raising the exit again, and the guard lowers it even if the handler throws. If the
        // column has changed by the time the handler returns, that move stands and this one is
        // dropped.
        if (!FInColExit) {
            FInColExit = true;
            const Integer before = Col();
            {
                TScopeGuard clear([this] { FInColExit = false; });
                DoColExit();
            }
            if (Col() != before) return;
        }
        if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
        if (!FOptions.Contains(dgRowSelect)) SetCol(ACol);
        const Integer index = SelectedIndex();
        const bool textColumn =
            index >= 0 && index < FColumns->Count() && !IsValueCyclingColumnEh(FColumns->Items(index));
        if (textColumn && FOptions.Contains(dgAlwaysShowEditor) && !FFilterEditMode) ShowEditor();
        DoColEnter();
    }
    if (extend) FSelection->Rect()->Select(SelectedIndex(), FDataLink->DataSet()->Bookmark(), true);
    StopInplaceSearch();
}

void TCustomDBGridEh::RefreshEditor() {
    // An open drop-down stays open while the editor is loaded again.
    TDBGridInplaceEdit* editor = DBInplaceEditor();
    const bool lockList = editor && editor->ListVisible();
    if (lockList) editor->SetLockCloseList(true);
    {
        // The lock must be lifted on every way out, also when reloading the editor throws; left
        // set, it would keep the drop-down from closing later.
        TScopeGuard unlock([editor, lockList] {
            if (lockList) editor->SetLockCloseList(false);
        });
        InvalidateEditor();
    }
    if (FFilterEditMode && FFilterCol >= 0) StartFilterEdit(FFilterCol);
}

// --- characters ----------------------------------------------------------------------------

void TCustomDBGridEh::KeyPress(Char& Key) {
    // The swap comes first, so with dghEnterAsTab the character reaches the base grid as a tab and
    // the next test is passed over. Otherwise Enter has the link write the pending edit, unless
    // the editor is always shown.
    if (Key == VK_RETURN && FOptionsEh.Contains(dghEnterAsTab)) Key = VK_TAB;
    if (Key == VK_RETURN && !FOptions.Contains(dgAlwaysShowEditor)) FDataLink->UpdateData();
    TCustomGridEh::KeyPress(Key);
}

// Space steps a check-box or image cell (backwards with Shift) instead of opening an editor.
bool TCustomDBGridEh::CycleValueOnSpace(Char Ch) {
    if (Ch != u' ' || FOptions.Contains(dgRowSelect) || !FDataLink->Active()) return false;
    TColumnEh* column = SelectedColumnEh();
    if (!column || !IsValueCyclingColumnEh(column)) return false;
    column->SetNextFieldValue(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
    return true;
}

// --- text exchange with the cell editor --------------------------------------------------------

TColumnEh* TCustomDBGridEh::SelectedColumnEh() {
    const Integer index = SelectedIndex();
    return index >= 0 && index < FColumns->Count() ? FColumns->Items(index) : nullptr;
}

Integer TCustomDBGridEh::GetCellEditLimit() {
    TColumnEh* column = SelectedColumnEh();
    // 0 means no limit. A key-list column edits the pick-list text, which may be longer than the
    // stored key, so the field's size does not apply.
    if (!column || column->KeyList()->Count() > 0) return 0;
    TField* field = column->Field();
    if (field && (field->DataType() == ftString || field->DataType() == ftWideString)) return field->Size();
    return 0;
}

String TCustomDBGridEh::GetCellEditMask(Integer, Integer) {
    if (!FDataLink->Active()) return String();
    TColumnEh* column = SelectedColumnEh();
    if (!column) return String();
    // The column's own mask wins over the field's. A key-list column skips the field's mask, which
    // describes the key and not the text being edited.
    if (!column->EditMask().empty()) return column->EditMask();
    if (!column->Field() || column->KeyList()->Count() > 0) return String();
    return column->Field()->EditMask();
}

String TCustomDBGridEh::GetCellEditText(Integer ACol, Integer) {
    // Cleared first so that a cell with no key does not keep the key of the one loaded before.
    FEditKeyValue = Null();
    if (!FDataLink->Active()) return String();
    const Integer index = RawToDataColumn(ACol);
    TColumnEh* column = index >= 0 && index < FColumns->Count() ? FColumns->Items(index) : nullptr;
    TField* field = column ? column->Field() : nullptr;
    String text;
    if (field) {
        if (column->KeyList()->Count() > 0) {
            // KeyList and PickList run in parallel. With keys 1, 2 and texts Open, Closed, a field
            // text of 2 gives Closed and the key 2. A value not among the keys shows as empty with
            // a Null key; a key without a matching pick-list entry shows as empty but keeps its
            // key.
            const Integer at = column->KeyList()->IndexOf(field->Text());
            text = at >= 0 && at < column->PickList()->Count() ? column->PickList()->Strings(at) : String();
            FEditKeyValue = at >= 0 ? Variant(column->KeyList()->Strings(at)) : Null();
        } else if (IsMemoShownEh(this, field)) {
            text = MemoTextWithCrLfEh(field->AsString());
        } else {
            text = field->Text();
        }
        if (field->FieldKind() == fkLookup && !field->KeyFields().empty()) {
            FEditKeyValue = field->DataSet()->FieldValues(field->KeyFields());
            TSpecRowEh* specRow = column->DropDownSpecRow();
            // The special row replaces the looked-up text when the key equals its value or, if it
            // also stands for keys not in the list, when the lookup field is Null; the key then
            // becomes the row's own value.
            if (specRow->Visible() && (VariantsEqualEh(FEditKeyValue, specRow->Value()) ||
                                       (specRow->ShowIfNotInKeyList() && field->IsNull()))) {
                FEditKeyValue = specRow->Value();
                text = specRow->CellText(0);
            }
        }
    }
    if (column) {
        TColCellParamsEh* params = DBGridEhSharedCellParams();
        if (params && column->OnGetCellParams()) {
            column->FillColCellParams(params);
            params->Text = text;
            params->Font = Canvas()->Font();
            column->GetColCellParams(true, params);
            text = params->Text;
        }
    }
    // UpdateData takes its text from here, so a cell written back without typing gives the text it
    // was loaded with.
    FEditText = text;
    return text;
}

void TCustomDBGridEh::SetCellEditText(Integer, Integer, const String& Value) { FEditText = Value; }

void TCustomDBGridEh::UpdateData() {
    TColumnEh* column = SelectedColumnEh();
    if (!column) return;
    // A typed text reaches the field only once it fills the cell's mask.
    ValidateEditText();
    TField* field = column->Field();
    if (!field) return column->UpdateDataValues(FEditText, Variant(FEditText), true);
    switch (column->GetColumnType()) {
    case ctPickList:
        // The handler is asked only about a text missing from the list. Its recheck answer is not
        // used here, since a plain pick list writes the text whether or not it is listed.
        if (column->OnNotInList() && IndexOfTextInListEh(column->PickList(), FEditText) < 0) {
            bool recheck = false;
            column->OnNotInList()(column, FEditText, recheck);
        }
        return column->UpdateDataValues(FEditText, Variant(FEditText), true);
    case ctKeyPickList: return UpdateKeyPickListData(column);
    default: break;
    }
    if (field->FieldKind() == fkLookup && !field->KeyFields().empty()) return UpdateLookupData(column, field);
    column->UpdateDataValues(FEditText, Variant(FEditText), true);
}

void TCustomDBGridEh::ValidateEditText() {
    TInplaceEdit* editor = InplaceEditor();
    // A visible editor checks its own contents. Otherwise FEditText is laid into the mask here; a
    // position still missing raises the error, which stops UpdateData before the field is touched.
    if (editor && editor->Visible()) return editor->ValidateEdit();
    const String mask = GetCellEditMask(Col(), Row());
    if (mask.empty()) return;
    const TEditMaskEh parsed = TEditMaskEh::Parse(mask);
    if (parsed.FirstMissing(parsed.Format(FEditText)) != String::npos) throw EDBEditError(SMaskEditErr);
}

void TCustomDBGridEh::UpdateKeyPickListData(TColumnEh* Column) {
    auto keyOfText = [&]() -> Variant {
        const Integer at = IndexOfTextInListEh(Column->PickList(), FEditText);
        if (at < 0 || at >= Column->KeyList()->Count()) return Null();
        return Variant(Column->KeyList()->Strings(at));
    };
    if (FEditText.empty()) {
        FEditKeyValue = Null();
    } else {
        // A listed text gives its key. An unlisted one goes to the handler and gives the key found
        // on recheck, or Null. With no handler the key already held stays and is written.
        Variant key = keyOfText();
        if (VarIsNull(key) && Column->OnNotInList()) {
            bool recheck = false;
            Column->OnNotInList()(Column, FEditText, recheck);
            FEditKeyValue = recheck ? keyOfText() : Null();
        } else if (!VarIsNull(key)) {
            FEditKeyValue = key;
        }
    }
    Column->UpdateDataValues(FEditText, FEditKeyValue, false);
}

void TCustomDBGridEh::UpdateLookupData(TColumnEh* Column, TField* Field) {
    TDataSet* lookup = Field->LookupDataSet();
    // A key already held is kept; the search is for text typed without one. Locate ignores case
    // and makes the found record current in the lookup dataset, which is where the key values are
    // then read from.
    if (VarIsNull(FEditKeyValue) && !FEditText.empty() && Column->OnNotInList() && lookup && lookup->Active()) {
        const TLocateOptions options{loCaseInsensitive};
        bool found = lookup->Locate(Field->LookupResultField(), Variant(FEditText), options);
        if (!found) {
            bool recheck = false;
            Column->OnNotInList()(Column, FEditText, recheck);
            if (recheck) found = lookup->Locate(Field->LookupResultField(), Variant(FEditText), options);
        }
        if (found) FEditKeyValue = lookup->FieldValues(Field->LookupKeyFields());
    }
    if (FieldCanModify(Field)) {
        Field->DataSet()->Edit();
        Column->UpdateDataValues(FEditText, FEditKeyValue, false);
    }
    // The lookup field takes the text as well, whether or not the key could be written. A memo
    // shown as text goes through AsString, the way GetCellEditText read it.
    if (IsMemoShownEh(this, Field))
        Field->SetAsString(FEditText);
    else
        Field->SetText(FEditText);
}
