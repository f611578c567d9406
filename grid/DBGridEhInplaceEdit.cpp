// The data grid's cell editor: its set-up for a cell, its buttons, its drop-downs, the
// recently used texts, its keys, the completion of typed and pasted text, and its painting.
#include "grid/DBGridEhInplaceEdit.h"

#include "grid/CalculatorEh.h"
#include "grid/MonthCalendarEh.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Forms.h"
#include "platform/win/Caret.h"
#include "platform/win/Edit.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cmath>

namespace {

// Puts a column-aware editor over the grid's current cell. LoadCellContents sets it up, and
// SetEditStyle ties the edit style to one drop-down, FActiveList. DropDown fills and shows that
// list; CloseUp reads its value, hides it and either applies the value or puts back what was saved
// at opening. Keys pass through WndProc, where an open list has the first claim, and then KeyDown;
// characters pass through Dispatch, where ProcessTypedText may complete them. The grid's FEditText
// and FEditKeyValue hold the pending text and key beside the editor's own text, and FLoading marks
// text set by code, not by the user.
constexpr COLORREF kInplaceRequiredMarkColor = 0x000000FF;  // red

// In these columns the text stands for a key, so KeyDown does not leave Delete and Backspace to
// the plain edit control.
bool IsListColumnTypeEh(TColumnEhType Type) { return Type == ctLookupField || Type == ctKeyPickList; }

TShiftState KeyShiftStateEh(bool Alt) {
    TShiftState shift;
    // A negative state has its high bit set, which means that the key is down.
    if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
    if (Alt || GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
    return shift;
}

// The first line that equals Text or begins with it, case-insensitively; -1 none.
Integer FindLineByTextEh(TStrings* Lines, const String& Text) {
    for (Integer i = 0; i < Lines->Count(); ++i) {
        const String line = Lines->Strings(i);
        // A shorter line cannot begin with Text. An empty Text matches the first line there is.
        if (line.size() < Text.size()) continue;
        if (AnsiCompareText(std::u16string_view(line).substr(0, Text.size()), std::u16string_view(Text)) == 0)
            return i;
    }
    return -1;
}

// Unlike FindLineByTextEh this compares whole lines, so SyncEditKeyValue does not take the key of
// "Red" for a text that is only "Re".
Integer IndexOfTextEh(TStrings* Lines, const String& Text) {
    for (Integer i = 0; i < Lines->Count(); ++i)
        if (AnsiCompareText(Lines->Strings(i), Text) == 0) return i;
    return -1;
}

// The calculator's result is taken over only if it is one of these kinds; null, text or anything
// else leaves the cell's text alone.
bool IsNumericVariantEh(const Variant& V) {
    switch (VarType(V)) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency: return true;
    default: return false;
    }
}

// A character message that waits behind the key being handled goes with it.
void RemovePendingCharEh(HWND Wnd) {
    MSG msg;
    PeekMessage(&msg, Wnd, WM_CHAR, WM_CHAR, PM_REMOVE);
}

void HideDropDownWindowEh(TWinControl* Control) {
    if (!Control || !Control->HandleAllocated()) return;
    // The lists are shown through SetWindowPos, so they are hidden the same way: the window's
    // state and the control's Visible property need not agree. Nothing is activated, moved or
    // resized by it.
    SetWindowPos(Control->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

bool DropDownShownEh(TWinControl* Control) {
    return Control && Control->HandleAllocated() && IsWindowVisible(Control->Handle());
}

}  // namespace

// ---- The grid's side

TInplaceEdit* TCustomDBGridEh::CreateEditor() { return new TDBGridInplaceEdit(this); }

// Null while there is no editor, or when the grid's editor is of another class.
TDBGridInplaceEdit* TCustomDBGridEh::DBInplaceEditor() const { return dynamic_cast<TDBGridInplaceEdit*>(InplaceEditor()); }

// ---- Life

TDBGridInplaceEdit::TDBGridInplaceEdit(TComponent* AOwner) : TInplaceEdit(AOwner) {
    // Owned by the editor for its whole life; DropDown gives it the lookup data set and CloseUp
    // takes that away again.
    FLookupSource = new TDataSource(this);
    FCanvas = std::make_unique<TControlCanvas>();
    FCanvas->SetControl(this);
    // The buttons are painted over the edit: the paint message goes through the paint handler.
    TControlState state = ControlState();
    state.Include(csCustomPaint);
    SetControlState(state);
}

TDBGridInplaceEdit::~TDBGridInplaceEdit() {
    // The data list is the column's: it leaves with its column, not with this editor.
    if (FDataList) {
        // The mouse callback captures this editor, which is about to go while the list lives on,
        // so it is taken off together with the notification and the parent link.
        FDataList->SetOnMouseCloseUp(nullptr);
        FDataList->RemoveFreeNotification(this);
        if (FDataList->Parent() == this) FDataList->SetParent(nullptr);
        FDataList = nullptr;
    }
    FCanvas.reset();
}

// Null when the editor sits in a grid of another class, which is why callers test the result.
TCustomDBGridEh* TDBGridInplaceEdit::DBGrid() const { return dynamic_cast<TCustomDBGridEh*>(Grid()); }

TWinControl* TDBGridInplaceEdit::PopupMonthCalendar() const { return FPopupMonthCalendar; }

TMRUListEh* TDBGridInplaceEdit::MRUList() {
    TColumnEh* column = Column();
    return column ? column->MRUList() : nullptr;
}

// Looked up from the grid's selected index at each call and not kept, so the answer can change as
// soon as the grid moves to another cell. Null when no column is selected.
TColumnEh* TDBGridInplaceEdit::Column() {
    TCustomDBGridEh* grid = DBGrid();
    if (!grid) return nullptr;
    const Integer index = grid->SelectedIndex();
    return index >= 0 && index < grid->Columns()->Count() ? grid->Columns()->Items(index) : nullptr;
}

void TDBGridInplaceEdit::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    // Wrapping is a style fixed when the window is made, so LoadCellContents recreates the window
    // when FWordWrap changes. Without ES_AUTOHSCROLL the text breaks at the edge and does not
    // scroll sideways.
    if (FWordWrap) {
        Params.Style |= ES_MULTILINE;
        Params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
    }
    TCustomDBGridEh* grid = DBGrid();
    // An estimate that serves CalcTextRect until UpdateEditButtons has measured the real buttons;
    // a flat button has a line one pixel wide beside it.
    FButtonsWidth = grid && grid->Flat() ? FlatButtonWidth() + 1 : GetSystemMetrics(SM_CXVSCROLL);
}

void TDBGridInplaceEdit::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // A list may be freed before the editor, and a pointer left to it would be used by the next
    // key or click. Losing the data list also counts as closing it, and the editor falls back to a
    // plain edit.
    if (AComponent == FDataList) {
        FDataList = nullptr;
        if (FActiveList == AComponent) FActiveList = nullptr;
        FListVisible = false;
        FEditStyle = esSimple;
    }
    if (AComponent == FPickList) FPickList = nullptr;
    if (AComponent == FPopupMonthCalendar) FPopupMonthCalendar = nullptr;
    if (AComponent == FPopupCalculator) FPopupCalculator = nullptr;
    if (AComponent == FMRUListControl) FMRUListControl = nullptr;
    if (AComponent == FActiveList) FActiveList = nullptr;
}

// ---- A cell shown

void TDBGridInplaceEdit::LoadCellContents() {
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    if (!grid || !column) {
        SetEditStyle(esSimple);
        inherited::LoadCellContents();
        return;
    }
    // The lists of the cell before are closed before anything is loaded: a cancelled list writes
    // its saved text and key back, and done later that would overwrite the new contents.
    if (FListVisible) CloseUp(false);
    CloseMRUList(false);
    // While this is set Change ignores the text it is told of, so filling the editor neither
    // counts as typing nor opens the list of recent texts.
    FLoading = true;
    TScopeGuard loaded([this] { FLoading = false; });
    TEditStyle style = esSimple;
    // A style fixed on the column wins; only cbsAuto lets the column work out a style of its own.
    switch (column->ButtonStyle()) {
    case cbsEllipsis: style = esEllipsis; break;
    case cbsUpDown: style = esUpDown; break;
    case cbsDropDown: style = esDropDown; break;
    case cbsNone: style = esSimple; break;
    case cbsAuto: style = column->GetEditStyle(); break;
    }
    SetEditStyle(style);
    Font()->Assign(column->Font());

    const Integer col = grid->Col(), row = grid->Row();
    const String editText = grid->GetCellEditText(col, row);
    TColCellParamsEh* params = DBGridEhSharedCellParams();
    TColCellParamsEh local;
    if (!params) params = &local;
    column->FillColCellParams(params);
    // The record starts from the column's own values. The grid's event may change them, then the
    // column's, and only the outcome is read back below, so this order decides who has the last
    // word.
    params->Background = column->Color();
    params->Font = Font();
    params->State = TGridDrawState{gdFocused};
    params->Text = editText;
    const bool columnReadOnly = !column->CanModify(false);
    params->ReadOnly = columnReadOnly;
    if (grid->OnGetCellParams()) {
        TColor background = params->Background;
        grid->OnGetCellParams()(grid, column, Font(), background, params->State);
        params->Background = background;
    }
    column->GetColCellParams(true, params);
    SetColor(params->Background);
    FImageIndex = params->ImageIndex;
    // Only a difference from the column's own setting counts as an override. If the column can be
    // modified and a handler sets ReadOnly, the editor and the grid are both told; if the handler
    // leaves it alone, what SetEditStyle has set stays.
    FReadOnlyStored = params->ReadOnly != columnReadOnly;
    if (FReadOnlyStored) SetReadOnly(params->ReadOnly);
    grid->SetEditorReadOnlyOverride(FReadOnlyStored, params->ReadOnly);
    const String text = params->Text;

    // Settled before the text goes in, since a change makes a new window.
    const bool wrap = column->WordWrap() && column->CurLineWordWrap(grid->GetRowHeights(row));
    if (wrap != FWordWrap) {
        FWordWrap = wrap;
        if (HandleAllocated()) RecreateWnd();
    }
    // The old text is cleared before the mask changes, so that it is not put through a mask made
    // for another cell, and the new text follows only when its mask is in place.
    SetText(String());
    SetEditMask(grid->GetCellEditMask(col, row));
    SetText(text);
    SetMaxLength(grid->GetCellEditLimit());
    FUserTextChanged = false;
}

// Choosing the style also chooses the list that DropDown will open. A style without a list leaves
// FActiveList null, and DropDown then does nothing.
void TDBGridInplaceEdit::SetEditStyle(TEditStyle Value) {
    FEditStyle = Value;
    TColumnEh* column = Column();
    TWinControl* list = nullptr;
    switch (Value) {
    case esPickList:
        EnsurePickList();
        if (column) FPickList->SetImageList(column->ImageList());
        list = FPickList;
        break;
    case esDataList:
        if (column) {
            TPopupDataGridEh* dataList = column->DataList();
            // The data list belongs to the column and so changes with it. The old one is no longer
            // watched; the new one is watched for its release, becomes a hidden child of the
            // editor and reports its mouse choice to CloseUp.
            if (dataList != FDataList) {
                if (FDataList) FDataList->RemoveFreeNotification(this);
                FDataList = dataList;
                FDataList->FreeNotification(this);
                FDataList->SetVisible(false);
                FDataList->SetParent(this);
                FDataList->SetOnMouseCloseUp([this](TObject*, bool Accept) { CloseUp(Accept); });
            }
            list = FDataList;
        }
        break;
    case esDateCalendar:
        EnsureMonthCalendar();
        list = FPopupMonthCalendar;
        break;
    case esDropDown:
        if (column && dynamic_cast<TNumericField*>(column->Field())) {
            // Made when first needed and only for a numeric field; a drop-down style on any other
            // field has no list here.
            if (!FPopupCalculator) FPopupCalculator = CreatePopupCalculator();
            list = FPopupCalculator;
        }
        break;
    default: break;
    }
    FActiveList = list;
    // This sets read-only back to the column's own value, so a handler's override has to be
    // applied after this call, as LoadCellContents does.
    SetReadOnly(column && column->ReadOnly());
    Invalidate();
}

void TDBGridInplaceEdit::EnsurePickList() {
    if (FPickList) return;
    FPickList = new TPopupListboxEh(this);
    FPickList->SetVisible(false);
    FPickList->SetCtl3D(true);
    FPickList->SetParent(this);
    FPickList->SetOnMouseUp([this](TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
        if (Button != mbLeft || !FPickList) return;
        // A release over the list accepts the line; one outside, after a drag that left the list,
        // cancels.
        const TRect client = FPickList->ClientRect();
        CloseUp(PtInRect(&client, TPoint{X, Y}) != FALSE);
    });
}

void TDBGridInplaceEdit::EnsureMonthCalendar() {
    if (FPopupMonthCalendar) return;
    FPopupMonthCalendar = new TPopupMonthCalendarEh(this);
    FPopupMonthCalendar->SetVisible(false);
    FPopupMonthCalendar->SetParent(this);
}

// Handed on as a plain window control: DropDown and CloseUpAccepted reach the number through
// ICalculatorValueEh and do not depend on the calculator's class.
TWinControl* TDBGridInplaceEdit::CreatePopupCalculator() {
    auto* calculator = new TPopupCalculatorEh(this);
    calculator->SetVisible(false);
    calculator->SetParent(this);
    if (HandleAllocated()) calculator->HandleNeeded();
    return calculator;
}

// The first test matters: before a calculator is made both pointers can be null, and would compare
// equal.
bool TDBGridInplaceEdit::CalculatorStyle() const { return FActiveList && FActiveList == FPopupCalculator; }

// ---- Bounds, text area and buttons

void TDBGridInplaceEdit::AdjustTextRect() {
    // The buttons come first, because they set FButtonsWidth, which CalcTextRect takes off the
    // text area.
    UpdateEditButtons();
    RefreshEditButtonsState();
    TRect r = CalcTextRect();
    SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
    // The button is as high as it is wide if the editor is clearly higher, and otherwise fills it.
    // A width of 17 gives lround(25.5) = 26: in an editor 40 high the button is 17 high, in one 20
    // high it is 20.
    FButtonHeight = static_cast<Integer>(std::lround(FButtonsWidth * 3.0 / 2.0)) < Height() ? FButtonsWidth : Height();
}

TRect TDBGridInplaceEdit::CalcTextRect() {
    TCustomDBGridEh* grid = DBGrid();
    const bool flat = grid && grid->Flat();
    TRect r = flat ? TRect{2, 1, Width() - 2, Height() - 1} : TRect{2, 2, Width() - 2, Height()};
    if (HandleAllocated()) {
        HDC dc = GetDC(Handle());
        HGDIOBJ old = SelectObject(dc, Font()->Handle());
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(Handle(), dc);
        // A font too high for the area gets one more pixel at the bottom, if the editor has it.
        if (r.Height() < tm.tmHeight && r.Bottom < Height()) ++r.Bottom;
    }
    TColumnEh* column = Column();
    // Under a mirrored alignment the buttons stand at the left, the image and tree at the right.
    const bool rtl = column && column->UseRightToLeftAlignment();
    // References to the two sides let the same sums serve both directions, with inward as the sign
    // that moves a side towards the middle. Flat, 200 wide, with 18 of buttons, the right side
    // goes from 198 to 180; an image 16 wide moves the left side from 2 to 23.
    Integer& buttonsSide = rtl ? r.Left : r.Right;
    Integer& imageSide = rtl ? r.Right : r.Left;
    const Integer inward = rtl ? -1 : 1;
    buttonsSide -= inward * FButtonsWidth;
    if (column && column->ImageList() && column->ShowImageAndText())
        imageSide += inward * (column->ImageList()->Width() + 5);
    if (InTreeColumn()) imageSide += inward * (grid->GetCellTreeElmentsAreaWidth() + 1);
    // In a narrow cell the sides could cross; the area is then empty and not of negative width.
    if (r.Right < r.Left) r.Right = r.Left;
    return r;
}

TEditButtonControlEh* TDBGridInplaceEdit::CreateEditButtonControl() {
    auto* control = new TEditButtonControlEh(this);
    TControlStyle style = control->ControlStyle();
    style.Include(csReplicatable);
    style.Include(csOpaque);
    control->SetControlStyle(style);
    // Only a provisional size; UpdateEditButtons places the control.
    control->SetBounds(0, 0, 10, 17);
    control->SetParent(this);
    return control;
}

void TDBGridInplaceEdit::UpdateEditButtons() {
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    TEditButtonsEh* extras = column ? column->EditButtons() : nullptr;
    // Entry 0 is the main button and the column's extra button i stands at entry i + 1. The main
    // entry is there even when it is hidden, so the indexes, kept in each control's Tag, do not
    // shift with the edit style.
    const std::size_t count = static_cast<std::size_t>(extras ? extras->Count() : 0) + 1;
    while (FEditButtonControlList.size() > count) {
        // The entries hold bare pointers, so the control and its line are deleted before the entry
        // goes.
        delete FEditButtonControlList.back().ButtonControl;
        delete FEditButtonControlList.back().EditButtonLine;
        FEditButtonControlList.pop_back();
    }
    while (FEditButtonControlList.size() < count) {
        TEditButtonControlLineRec rec;
        rec.ButtonControl = CreateEditButtonControl();
        rec.EditButtonLine = new TShape(this);
        rec.EditButtonLine->SetParent(this);
        FEditButtonControlList.push_back(rec);
    }
    const bool flat = grid && grid->Flat();
    const Integer standard = flat ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
    const Integer areaHeight = ClientHeight();
    Integer rowHeight = areaHeight;
    // The controls are used again from cell to cell, so each property is set anew, even where the
    // main button merely needs its default: the column before may have left something else.
    for (std::size_t i = 0; i < count; ++i) {
        TEditButtonControlLineRec& rec = FEditButtonControlList[i];
        TEditButtonControlEh* control = rec.ButtonControl;
        bool visible = false;
        Integer width = standard;
        if (i == 0) {
            visible = FEditStyle != esSimple;
            switch (FEditStyle) {
            case esEllipsis: control->SetStyle(ebsEllipsisEh); break;
            case esUpDown: control->SetStyle(ebsUpDownEh); break;
            default: control->SetStyle(ebsDropDownEh); break;
            }
            control->SetGlyph(nullptr);
            control->SetHint(String());
            control->SetEnabled(true);
        } else {
            TEditButtonEh* item = extras->Items(static_cast<Integer>(i - 1));
            visible = item->Visible();
            control->SetEnabled(item->Enabled());
            control->SetStyle(item->Style());
            control->SetGlyph(item->Glyph());
            control->SetNumGlyphs(static_cast<TNumGlyphs>(item->NumGlyphs()));
            control->SetHint(item->Hint());
            if (item->Width() > 0) width = item->Width();
        }
        control->SetVisible(visible);
        control->SetFlat(flat);
        // A hidden button gets no width, so it takes no room when the buttons are placed below.
        if (!visible) width = 0;
        if (visible) {
            Integer height = areaHeight;
            if (static_cast<Integer>(std::lround(width * 3.0 / 2.0)) < areaHeight) height = CalcEditButtonHeight(width, flat);
            // The lowest visible button sets the height for all of them.
            rowHeight = std::min(rowHeight, height);
        }
        control->SetWidthNoNotify(width);
        const bool line = visible && flat;
        rec.EditButtonLine->SetVisible(line);
        rec.EditButtonLine->SetBounds(0, 0, line ? 1 : 0, rec.EditButtonLine->Height());
        control->SetOnDown([this](TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled) {
            EditButtonMouseDown(Sender, TopButton, AutoRepeat, Handled);
        });
        control->SetOnClick([this](TObject* Sender) { EditButtonClick(Sender); });
        control->SetOnMouseMove(
            [this](TObject* Sender, TShiftState Shift, Integer X, Integer Y) { EditButtonMouseMove(Sender, Shift, X, Y); });
        control->SetOnMouseUp([this](TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
            EditButtonMouseUp(Sender, Button, Shift, X, Y);
        });
        control->SetTag(static_cast<Integer>(i));
    }
    // From the outer edge inwards: the last extra button first, the main button last, each
    // with its line on its inner side.
    // Mirrored from the left edge under a right-to-left alignment.
    const bool rtl = column && column->UseRightToLeftAlignment();
    const Integer client = ClientWidth();
    Integer used = 0;
    for (std::size_t n = count; n-- > 0;) {
        TEditButtonControlLineRec& rec = FEditButtonControlList[n];
        for (TControl* part : {static_cast<TControl*>(rec.ButtonControl), static_cast<TControl*>(rec.EditButtonLine)}) {
            const Integer w = part->Width();
            // Each part goes on the inner side of the one before. With a client width of 200, one
            // extra button, buttons of 17 and lines of 1, the lefts are 183 and 182 for the extra
            // button and its line, then 165 and 164 for the main one; used ends at 36.
            part->SetBounds(rtl ? used : client - used - w, 0, w, rowHeight);
            used += w;
        }
    }
    // The measured sum takes the place of the estimate from CreateParams.
    FButtonsWidth = used;
}

void TDBGridInplaceEdit::RefreshEditButtonsState() {
    for (TEditButtonControlLineRec& rec : FEditButtonControlList) {
        rec.ButtonControl->SetActive(true);
        rec.EditButtonLine->Pen()->SetColor(clBtnFace);
    }
}

// ---- Edit buttons

void TDBGridInplaceEdit::EditButtonMouseDown(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled) {
    SetFocus();
    Handled = false;
    auto* control = dynamic_cast<TEditButtonControlEh*>(Sender);
    if (!control) return;
    const Integer index = control->Tag();
    TColumnEh* column = Column();
    if (index == 0) {
        if (column && column->OnEditButtonDown()) column->OnEditButtonDown()(Sender, TopButton, AutoRepeat, Handled);
        // A handler that sets Handled has done the work itself, and the editor's own reaction is
        // left out.
        if (!Handled) EditButtonDown(!TopButton);
        return;
    }
    // The column may have lost buttons since the controls were last brought up to date, so the
    // index is checked against its present count.
    if (!column || index - 1 >= column->EditButtons()->Count()) return;
    TEditButtonEh* item = column->EditButtons()->Items(index - 1);
    if (item->OnDown()) item->OnDown()(Sender, TopButton, AutoRepeat, Handled);
    if (!Handled && item->DropdownMenu()) {
        const TPoint at = control->ClientToScreen(TPoint{0, control->Height()});
        item->DropdownMenu()->Popup(at.X, at.Y);
        // The release of the mouse button went to the menu, so one is posted to the editor to end
        // the press.
        PostMessage(Handle(), WM_LBUTTONUP, 0, 0);
    }
}

void TDBGridInplaceEdit::EditButtonDown(bool BottomButton) {
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    if (!grid || !column) return;
    if (FEditStyle == esUpDown) {
        if (!column->CanModify(true)) return;
        const Integer col = grid->Col(), row = grid->Row();
        const String current = Text();
        const Variant keptKey = grid->FEditKeyValue;
        const String keptText = grid->FEditText;
        // Text typed but not yet stored goes into the field first, so that the step is counted
        // from what the user sees and not from the old value.
        if (current != grid->GetCellEditText(col, row)) {
            grid->SetCellEditText(col, row, current);
            grid->UpdateData();
        } else {
            // GetCellEditText was called in between; the pending text and key are put back as they
            // were before it.
            grid->FEditText = keptText;
            grid->FEditKeyValue = keptKey;
        }
        const Extended step = column->Increment();
        const bool common = column->GetColumnType() == ctCommon;
        // In a common column the top button adds the increment and the bottom one takes it off. In
        // any other column the signs are swapped, so the top button goes back: with an increment
        // of 1 it steps by -1.
        column->SetNextFieldValue(common == !BottomButton ? step : -step);
        return;
    }
    if (!FListVisible) {
        DropDown();
        // The press that opened the list is followed by its own click, which would close the list
        // at once; this flag holds that one click off.
        FNoClickCloseUp = true;
    }
}

void TDBGridInplaceEdit::EditButtonClick(TObject* Sender) {
    TCustomDBGridEh* grid = DBGrid();
    auto* control = dynamic_cast<TEditButtonControlEh*>(Sender);
    const bool main = control && control->Tag() == 0;
    bool handled = false;
    if (main && grid && (FEditStyle == esEllipsis || FEditStyle == esDropDown)) grid->DoEditButtonClick();
    if (main) {
        // Asked for only now, since the grid's handler just above may have changed the selected
        // column.
        TColumnEh* column = Column();
        if (column && column->OnEditButtonClick()) column->OnEditButtonClick()(Sender, handled);
    }
    if (!main && control) {
        TColumnEh* column = Column();
        const Integer index = control->Tag() - 1;
        if (column && index >= 0 && index < column->EditButtons()->Count())
            column->EditButtons()->Items(index)->Click(Sender, handled);
    }
    // A click on the main button closes an open list, except the click that belongs to the press
    // that opened it. Either way the flag is then spent, and the next click closes.
    if (!handled && FListVisible && !FNoClickCloseUp && main) CloseUp(false);
    FNoClickCloseUp = false;
}

void TDBGridInplaceEdit::EditButtonMouseMove(TObject* Sender, TShiftState, Integer X, Integer Y) {
    auto* control = dynamic_cast<TEditButtonControlEh*>(Sender);
    // Only a drag that began on the main button, with the list open and the mouse still captured
    // by the button, can pass over to the list.
    if (!control || control->Tag() != 0 || !FListVisible || !FActiveList || !control->MouseCapture()) return;
    const TPoint screen = control->ClientToScreen(TPoint{X, Y});
    const TPoint inList = FActiveList->ScreenToClient(screen);
    TRect area = FActiveList->ClientRect();
    if (!PtInRect(&area, inList)) return;
    // A drag from the button chooses in the list.
    control->Perform(WM_CANCELMODE, 0, 0);
    FActiveList->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(inList.X), static_cast<WORD>(inList.Y)));
}

// The button reports its click after this release: the click that follows a press that
// opened the list ends the list's protection (EditButtonClick), not the release before it.
void TDBGridInplaceEdit::EditButtonMouseUp(TObject* Sender, TMouseButton, TShiftState, Integer X, Integer Y) {
    auto* control = dynamic_cast<TControl*>(Sender);
    if (!control) return;
    const TRect client = control->ClientRect();
    // A release outside is not followed by a click that would clear the flag, so it is cleared
    // here; otherwise the next real click would fail to close the list.
    if (!PtInRect(&client, TPoint{X, Y})) FNoClickCloseUp = false;
}

// ---- The drop-downs

void TDBGridInplaceEdit::DropDown() {
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    if (FListVisible || !FActiveList || !grid || !column) return;
    Integer rows = column->DropDownRows();
    // Kept for a cancel: moving through an open list already changes the editor's text, and
    // CloseUp(false) must be able to bring back the text and key from before.
    FTextBeforeList = grid->FEditText;
    FKeyBeforeList = grid->FEditKeyValue;
    FActiveList->SetWidth(Width());
    if (FActiveList == FDataList) {
        TDataSet* listDataSet = column->LookupListDataSet();
        if (!listDataSet) return;
        FDataList->SetColor(Color());
        FDataList->Font()->Assign(Font());
        FDataList->SpecRow()->Assign(column->DropDownSpecRow());
        FDataList->SetShowTitles(column->DropDownShowTitles());
        // A short list shrinks to its records: 3 records with 7 rows allowed open 3 rows high. An
        // empty list, or one whose data set is not sequenced, keeps the rows of the column.
        if (listDataSet->IsSequenced() && listDataSet->RecordCount() > 0 && listDataSet->RecordCount() < rows)
            rows = listDataSet->RecordCount();
        FLookupSource->SetDataSet(listDataSet);
        TField* field = column->Field();
        FDataList->SetKeyField(field ? field->LookupKeyFields() : String());
        FDataList->SetListFieldIndex(0);
        FDataList->SetListField(column->LookupDisplayFields());
        // Automatic fitting is off while the columns are set up and measured, because it would
        // stretch them to the present width; it takes the column's setting once the final width is
        // known.
        FDataList->SetAutoFitColWidths(false);
        FDataList->SetUseMultiTitle(column->DropDownBox()->UseMultiTitle());
        FDataList->SetListSource(FLookupSource);
        FDataList->SetRowCount(rows);
        Integer width = column->DropDownWidth();
        // A width of -1 asks for the columns' own width plus the list's frame: 180 of columns and
        // 19 of frame make 199. Zero or another negative value means the editor's width, and no
        // list gets narrower than that.
        if (width == -1)
            width = FDataList->GetColumnsWidthToFit() + (FDataList->Width() - FDataList->ClientWidth());
        else if (width <= 0)
            width = Width();
        FDataList->SetWidth(std::max(width, Width()));
        // The pending key is selected and not the field's value, so a choice that is not stored
        // yet is shown as well.
        FDataList->SetKeyValue(grid->FEditKeyValue);
        // Cleared after the columns are set up, so that only a move made in the open list lets
        // CloseUp store the special row's texts.
        FListColumnMothed = false;
        FDataList->SetOnColumnMoved([this](TObject*, Integer, Integer) { FListColumnMothed = true; });
        FDataList->SetAutoFitColWidths(column->DropDownBox()->AutoFitColWidths());
    } else if (FActiveList == FPopupMonthCalendar) {
        FPopupMonthCalendar->SetColor(Color());
        FPopupMonthCalendar->Font()->Assign(Font());
        TDateTime date = 0;
        const String text = Text();
        // An empty edit, or a masked one with nothing but blanks, opens on today. A text that is
        // no date falls back to the field's value, and a value of 0 to today again.
        if (text.empty() || (IsMasked() && EditText() == String(text.size(), u' '))) {
            date = Date();
        } else if (!TryStrToDate(text, date)) {
            TField* field = column->Field();
            date = field ? field->AsDateTime() : 0;
            if (date == 0) date = Date();
        }
        FPopupMonthCalendar->SetDate(std::trunc(date));
        FPopupMonthCalendar->HandleNeeded();
        TRect r{0, 0, 0, 0};
        // The calendar itself tells how much room a whole month needs. That depends on the font,
        // so the font and the window come before the question; the border is added on both sides.
        SendMessage(FPopupMonthCalendar->Handle(), MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&r));
        FPopupMonthCalendar->SetBounds(0, 0, r.Width() + 2 * FPopupMonthCalendar->BorderWidth(),
                                       r.Height() + 2 * FPopupMonthCalendar->BorderWidth());
    } else if (CalculatorStyle()) {
        TInterfacePtr<ICalculatorValueEh> value;
        if (Supports<ICalculatorValueEh>(static_cast<TObject*>(FPopupCalculator), value)) {
            Extended number = 0;
            // An empty text or one that is no number starts the calculator at 0.
            if (!Text().empty() && !TryStrToFloat(Text(), number)) number = 0;
            value->SetValue(Variant(static_cast<Double>(number)));
            value->SetFlat(grid->Flat());
        }
        if (HandleAllocated()) {
            // Windows counts the calls that hide a caret, so the result is kept and CloseUp shows
            // the caret once only if this call really hid it.
            FCaretHidden = HideCaret(Handle()) != FALSE;
            SendMessage(Handle(), EM_SETSEL, 0, 0);
        }
    } else if (FActiveList == FPickList) {
        DropDownPickList();
    }
    // The list of recent texts would stand in the same place, so it goes before the other one
    // appears.
    CloseMRUList(false);
    FActiveList->HandleNeeded();
    TPoint at;
    PlaceDropDownUnderEdit(this, FActiveList, daLeft, at);
    // Shown without being activated, so that the editor keeps the focus and goes on receiving the
    // keys.
    SetWindowPos(FActiveList->Handle(), HWND_TOP, at.X, at.Y, FActiveList->Width(), FActiveList->Height(),
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (FActiveList == FDataList) {
        FDataList->SetVisible(true);
        FDataList->SizeGrip()->SetVisible(column->DropDownSizing());
        // Cleared after all sizes set by code, so that only a size dragged by the user is later
        // stored in the column.
        FDataList->SetSizeGripResized(false);
    } else if (FActiveList == FPickList) {
        FPickList->SizeGrip()->SetVisible(column->DropDownSizing());
        FPickList->SetSizeGripResized(false);
    } else if (CalculatorStyle()) {
        FPopupCalculator->SetVisible(true);
    }
    FListVisible = true;
    Invalidate();
    SetFocus();
    if (!FEditButtonControlList.empty()) FEditButtonControlList[0].ButtonControl->SetAlwaysDown(true);
    FDroppedDown = true;
}

void TDBGridInplaceEdit::DropDownPickList() {
    TColumnEh* column = Column();
    TPopupListboxEh* list = FPickList;
    list->SetColor(Color());
    list->Font()->Assign(Font());
    list->HandleNeeded();
    // Measured with the font assigned just above, and only once the window exists.
    list->SetItemHeight(list->GetTextHeight());
    TStrings* picks = column->PickList();
    TStrings* keys = column->KeyList();
    list->Items()->BeginUpdate();
    ThenClosing(
        [&] {
            list->Items()->Clear();
            // A pick list longer or shorter than its key list shows the lines both have.
            const Integer count = keys->Count() > 0 ? std::min(keys->Count(), picks->Count()) : picks->Count();
            for (Integer i = 0; i < count; ++i) list->Items()->AddObject(picks->Strings(i), picks->Objects(i));
        },
        [list] { list->Items()->EndUpdate(); });
    const Integer count = list->Items()->Count();
    // An empty list still gets one row.
    list->SetRowCount(std::max(1, std::min(count, column->DropDownRows())));
    TField* field = column->Field();
    Integer selected = -1;
    if (field && !field->IsNull())
        selected = keys->Count() > 0 ? picks->IndexOf(Text()) : list->Items()->IndexOf(Text());
    // With keys the text is looked for in the whole pick list, which may be longer than the lines
    // shown; a match beyond them selects nothing.
    list->SetItemIndex(selected < count ? selected : -1);
    Integer widest = 0;
    {
        HDC dc = GetDC(nullptr);
        // The old font is selected back before the screen's device context is released, because
        // the list's font must not stay in it.
        HGDIOBJ old = SelectObject(dc, list->Font()->Handle());
        for (Integer i = 0; i < count; ++i) {
            const String item = list->Items()->Strings(i);
            SIZE size{};
            GetTextExtentPoint32(dc, item.c_str(), static_cast<int>(item.size()), &size);
            widest = std::max<Integer>(widest, size.cx);
        }
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    const Integer frame = list->Width() - list->ClientWidth();
    // DropDown has set the list to the editor's width, which is the least it gets. With 100 of
    // client width, a widest text of 150 and a frame of 2 the list becomes 156 wide.
    list->SetWidth(std::max(list->ClientWidth(), widest) + 4 + frame);
}

void TDBGridInplaceEdit::CloseUp(bool Accept) {
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    Variant value = Null();
    // The editor takes the focus back from the list, or from a child of it, before the list is
    // hidden, so that the focus is not left on a hidden window.
    if (FActiveList && FActiveList->HandleAllocated() && ListOrChildHas(GetFocus())) SetFocus();
    if (!FListVisible) return;
    if (!FEditButtonControlList.empty()) FEditButtonControlList[0].ButtonControl->SetAlwaysDown(false);
    if (FLockCloseList) return;
    // A drag still going on, in the size grip for instance, is ended before its window disappears.
    if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
    TWinControl* list = FActiveList;
    if (list == FDataList && FDataList) {
        // The key and the sizes are read now, because further down the list loses its source.
        value = FDataList->KeyValue();
        if (column && FDataList->SizeGripResized()) {
            column->SetDropDownRows(FDataList->RowCount());
            column->SetDropDownWidth(FDataList->Width());
        }
        if (column && FListColumnMothed) column->DropDownSpecRow()->SetCellsText(FDataList->SpecRow()->CellsText());
    } else if (list == FPickList && FPickList) {
        const Integer index = FPickList->ItemIndex();
        if (index >= 0 && column) {
            TStrings* keys = column->KeyList();
            // With keys the value is the key of the chosen line, without them the line's text. A
            // line that has no key gives null, which CloseUpAccepted takes as nothing chosen.
            value = keys->Count() > 0 ? (index < keys->Count() ? Variant(keys->Strings(index)) : Null())
                                      : Variant(FPickList->Items()->Strings(index));
        }
        if (column && FPickList->SizeGripResized() && FPickList->ItemHeight() > 0) {
            // A client height of 130 with lines of 13 is stored as 10 rows; the test above keeps a
            // height of 0 out of the division.
            column->SetDropDownRows(FPickList->ClientHeight() / FPickList->ItemHeight());
            column->SetDropDownWidth(FPickList->Width());
        }
    }
    HideDropDownWindowEh(list);
    if (list && list != FDataList) list->SetVisible(false);
    // The flags fall before the value is applied, so that a second call, say from a change of
    // focus, finds the list closed and returns early.
    FDroppedDown = false;
    FListVisible = false;
    if (FDataList) {
        FDataList->SetVisible(false);
        FDataList->SetAutoFitColWidths(false);
        FDataList->SetListSource(nullptr);
    }
    FLookupSource->SetDataSet(nullptr);
    Invalidate();
    // Undoes the single hide made by DropDown, if there was one.
    if (FCaretHidden && HandleAllocated()) ShowCaret(Handle());
    FCaretHidden = false;
    if (grid && column && list) {
        if (Accept)
            CloseUpAccepted(value);
        else if (list == FDataList || list == FPickList) {
            // Moving through these two lists writes into the editor, so a cancel restores the text
            // and key from before the opening. The calendar and the calculator leave the text
            // alone until they are accepted.
            SetTextQuiet(FTextBeforeList);
            grid->FEditText = FTextBeforeList;
            grid->FEditKeyValue = FKeyBeforeList;
        }
    }
    SetFocus();
}

void TDBGridInplaceEdit::CloseUpAccepted(const Variant& Value) {
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    TField* field = column->Field();
    TWinControl* list = FActiveList;
    if (list == FDataList && FDataList) {
        const String item = FDataList->SelectedItem();
        if (field && grid->FieldCanModify(field) && grid->StartCellModify() && column->CanModify(true)) {
            try {
                field->DataSet()->Edit();
                // The data set may stay out of edit mode without an exception, so the link is
                // asked, and the pending key and text change only if the record is really being
                // edited.
                if (grid->DataLink()->Editing()) {
                    grid->DataLink()->Modified();
                    grid->FEditKeyValue = Value;
                    grid->FEditText = item;
                }
            } catch (...) {
                SetTextQuiet(field->Text() + u" ");
                throw;
            }
        }
        SetTextQuiet(item);
        SelectAll();
    } else if (list == FPopupMonthCalendar && FPopupMonthCalendar) {
        if (column->CanModify(true) && grid->StartCellModify()) {
            if (field) field->DataSet()->Edit();
            // The whole part of a date value is the day and the fraction the time, so 45000.75
            // becomes 45000.
            const TDateTime date = std::trunc(static_cast<double>(FPopupMonthCalendar->Date()));
            String text;
            DateTimeToString(text, FormatSettings().ShortDateFormat, date);
            column->UpdateDataValues(text, VarFromDateTime(date), false);
        }
    } else if (CalculatorStyle()) {
        TInterfacePtr<ICalculatorValueEh> calculator;
        if (column->CanModify(true) && grid->StartCellModify() &&
            Supports<ICalculatorValueEh>(static_cast<TObject*>(FPopupCalculator), calculator)) {
            Variant value;
            calculator->GetValue(value);
            if (IsNumericVariantEh(value)) {
                const String text = FloatToStr(static_cast<Extended>(value.AsDouble()));
                SetTextQuiet(text);
                grid->FEditText = text;
                SelectAll();
            }
        }
    } else if (list == FPickList && FPickList) {
        // Null stands for no line or a line without a key, and then nothing changes.
        if (VarIsNull(Value) || !grid->StartCellModify()) return;
        const Integer index = FPickList->ItemIndex();
        if (column->KeyList()->Count() > 0) {
            if (index < 0) return;
            SetTextQuiet(FPickList->Items()->Strings(index));
        } else {
            SetTextQuiet(VarToStr(Value));
        }
        // Read back from the editor, so the grid holds what the editor really shows.
        grid->FEditText = Text();
        // Needed by hand: SetTextQuiet keeps Change from reacting, and with it the update of the
        // image that typing would bring.
        UpdateImageIndex();
    }
}

bool TDBGridInplaceEdit::ListOrChildHas(HWND Wnd) const {
    if (!Wnd || !FActiveList || !FActiveList->HandleAllocated()) return false;
    // Focus in a child window of the list counts as focus in the list, so moving into such a part
    // does not close it.
    return Wnd == FActiveList->Handle() || IsChild(FActiveList->Handle(), Wnd);
}

// ---- Recently used texts

TMRUListboxEh* TDBGridInplaceEdit::CreateMRUListControl() { return new TMRUListboxEh(this); }

// Made when first needed and then kept for all cells of this editor; Notification clears the
// pointer if the control is freed.
TMRUListboxEh* TDBGridInplaceEdit::EnsureMRUListControl() {
    if (FMRUListControl) return FMRUListControl;
    FMRUListControl = CreateMRUListControl();
    FMRUListControl->SetVisible(false);
    FMRUListControl->SetCtl3D(false);
    FMRUListControl->SetParentCtl3D(false);
    FMRUListControl->SetParent(this);
    FMRUListControl->SetOnMouseUp([this](TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
        if (Button != mbLeft || !FMRUListControl) return;
        const TRect client = FMRUListControl->ClientRect();
        // As with the pick list, a release inside accepts the line and one outside cancels.
        CloseMRUList(PtInRect(&client, TPoint{X, Y}) != FALSE);
    });
    FMRUListControl->SizeGrip()->SetOnParentResized([this](TObject*) { MRUListResized(); });
    return FMRUListControl;
}

void TDBGridInplaceEdit::MRUListResized() {
    TMRUListEh* mru = MRUList();
    if (!FMRUListControl || !mru) return;
    // The size the user drags goes straight into the column's list of recent texts, and
    // ShowMRUList reads it from there at the next opening.
    mru->SetRows(FMRUListControl->RowCount());
    mru->SetWidth(FMRUListControl->Width());
}

void TDBGridInplaceEdit::FilterMRUItem(const String& Item, bool& Accept) {
    const String text = Text();
    TMRUListEh* mru = MRUList();
    // Only as much of the item is compared as has been typed: "Ber" accepts "Berlin". An item
    // shorter than the text cannot match, and an empty text accepts every item. Letter case counts
    // only if the column's list asks for it.
    const std::u16string_view head = std::u16string_view(Item).substr(0, text.size());
    Accept = mru && mru->CaseSensitive() ? AnsiCompareStr(head, std::u16string_view(text)) == 0
                                                   : AnsiCompareText(head, std::u16string_view(text)) == 0;
}

void TDBGridInplaceEdit::ShowMRUList() {
    TMRUListEh* mru = MRUList();
    if (!mru) return;
    TMRUListboxEh* list = EnsureMRUListControl();
    TColumnEh* column = Column();
    TStringList filtered;
    // The list's own filter event is asked below, once, with the column as its sender.
    TFilterMRUItemEventEh filterEvent = mru->OnFilterItem();
    mru->SetOnFilterItem(nullptr);
    bool complete = false;
    {
        // Puts the event back on leaving the block, also when the filter raises an exception.
        TScopeGuard restore([&] { mru->SetOnFilterItem(filterEvent); });
        complete = mru->FilterItemsTo(&filtered, Text());
    }
    if (!complete) {
        CloseMRUList(false);
        return;
    }
    list->Items()->BeginUpdate();
    ThenClosing(
        [&] {
            list->Items()->Clear();
            for (Integer i = 0; i < filtered.Count(); ++i) {
                bool accept = true;
                // The comparison with the typed text gives the first answer, and the event may
                // overrule it either way.
                FilterMRUItem(filtered.Strings(i), accept);
                if (filterEvent) filterEvent(column, accept);
                if (accept) list->Items()->Add(filtered.Strings(i));
            }
        },
        [list] { list->Items()->EndUpdate(); });
    const Integer count = list->Items()->Count();
    // Both the flag and the window must say so, since the window can have been hidden without the
    // flag.
    const bool open = FMRUShown && DropDownShownEh(list);
    if (count == 0) {
        if (open) CloseMRUList(false);
        return;
    }
    list->HandleNeeded();
    list->SetRowCount(std::min(count, mru->Rows()));
    TRect text = CalcTextRect();
    TRect screen = text;
    // A rectangle is passed as its two corner points, which is what the count of 2 means; both
    // become screen coordinates.
    MapWindowPoints(Handle(), nullptr, reinterpret_cast<TPoint*>(&screen), 2);
    // Colours, font and width are set only when the list opens. While the user types on, only the
    // lines, the row count and the place follow, so a width dragged in the open list is not lost.
    if (!open) {
        list->SetColor(Color());
        list->Font()->Assign(Font());
        list->SetItemHeight(list->GetTextHeight());
        list->SetItemIndex(-1);
        list->SetWidth(mru->Width() > 0 && mru->Width() > text.Width() ? mru->Width() : text.Width());
    }
    TPoint at;
    PlaceDropDownWindow(screen, list, daLeft, at);
    SetWindowPos(list->Handle(), HWND_TOP, at.X, at.Y, list->Width(), list->Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // An open list has only been moved and filled anew; what follows belongs to the opening.
    if (open) return;
    list->SizeGrip()->SetVisible(true);
    list->UpdateScrollBar();
    FMRUShown = true;
    mru->SetDroppedDown(true);
}

void TDBGridInplaceEdit::CloseMRUList(bool Accept) {
    if (!FMRUShown || !FMRUListControl) return;
    // Cleared first, because the cancelled drag and the change of focus below can lead back here,
    // and the second call must then return at the test above.
    FMRUShown = false;
    if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
    const bool hadFocus = FMRUListControl->HandleAllocated() && GetFocus() == FMRUListControl->Handle();
    HideDropDownWindowEh(FMRUListControl);
    if (hadFocus) SetFocus();
    if (TMRUListEh* mru = MRUList()) mru->SetDroppedDown(false);
    const Integer index = FMRUListControl->ItemIndex();
    TCustomDBGridEh* grid = DBGrid();
    if (!Accept || ReadOnly() || index < 0 || !grid) return;
    grid->DataLink()->Edit();
    // The record may refuse to be edited; the chosen text is then dropped and the editor stays as
    // it was.
    if (!grid->DataLink()->Editing()) return;
    const String text = FMRUListControl->Items()->Strings(index);
    SetTextQuiet(text);
    grid->FEditText = text;
    if (Focused()) SelectAll();
}

bool TDBGridInplaceEdit::MRUListTakes(TMessage& Message) {
    if (!FMRUShown || !FMRUListControl) return false;
    const bool keyDown = Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN;
    // Characters pass this test, but no case below takes them: they return false and go on to the
    // editor, where they narrow the list.
    if (!keyDown && Message.Msg != WM_CHAR) return false;
    const WPARAM key = Message.WParam;
    const bool alt = Message.Msg == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (keyDown && !alt && (key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN)) {
        FMRUListControl->Perform(WM_KEYDOWN, Message.WParam, Message.LParam);
        return true;
    }
    // Home and End need Ctrl here, because alone they move the caret in the text.
    if (keyDown && ctrl && (key == VK_HOME || key == VK_END)) {
        FMRUListControl->Perform(WM_KEYDOWN, Message.WParam, Message.LParam);
        return true;
    }
    if (keyDown && (key == VK_RETURN || key == VK_ESCAPE)) {
        // Enter and Escape also have a character message waiting, which would reach the editor
        // after the list has closed.
        RemovePendingCharEh(Handle());
        CloseMRUList(key == VK_RETURN);
        return true;
    }
    return false;
}

// ---- Image and painting

void TDBGridInplaceEdit::UpdateImageIndex() {
    TColumnEh* column = Column();
    if (!column || !column->ImageList()) return;
    Integer index = -1;
    TField* field = column->Field();
    // With a pick list the image number is the number of the line. Otherwise a numeric field's
    // value is the number itself, so a value of 3 shows image 3. Null, other types and unknown
    // texts end at -1 and get the column's substitute image.
    if (column->PickList()->Count() > 0) {
        index = column->PickList()->IndexOf(Text());
    } else if (field) {
        switch (field->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint:
        case ftFloat:
        case ftCurrency:
        case ftBCD: index = field->IsNull() ? -1 : field->AsInteger(); break;
        default: break;
        }
    }
    if (index == -1) index = column->NotInKeyListIndex();
    // Nothing is repainted while the image stays the same, which matters because this runs at each
    // change of the text.
    if (index == FImageIndex) return;
    FImageIndex = index;
    Invalidate();
}

void TDBGridInplaceEdit::DrawRequiredMark(HDC DC) {
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    if (!grid || !column) return;
    TField* field = column->Field();
    TDataSet* dataSet = grid->DataLink()->Active() ? grid->DataLink()->DataSet() : nullptr;
    // Due only while the record is being edited or inserted and a required field is still null.
    bool due = column->HighlightRequired() && dataSet &&
               (dataSet->State() == dsEdit || dataSet->State() == dsInsert) && field && field->Required() &&
               field->IsNull();
    // The handler may also ask for the mark where the field itself would not.
    if (column->OnCheckDrawRequiredState()) column->OnCheckDrawRequiredState()(this, Text(), due);
    if (!due) return;
    const TRect text = CalcTextRect();
    const Integer y = ClientHeight() - 1;
    // A dotted line along the lowest pixel row of the text area, every second pixel, two pixels in
    // from the left and three from the right.
    for (Integer x = text.Left + 2; x <= text.Right - 3; x += 2) SetPixel(DC, x, y, kInplaceRequiredMarkColor);
}

// The tree is shown only in the first visible column. A true result also says that grid and column
// exist, and the callers use the grid without another test because of it.
bool TDBGridInplaceEdit::InTreeColumn() {
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    return grid && column && grid->MemTableTreeView() && grid->VisibleColumns()->Count() > 0 &&
           grid->VisibleColumns()->Items(0) == column;
}

// The tree's lines and the node's button stay in view under the editor, as the cell shows them.
void TDBGridInplaceEdit::PaintTreeArea(HDC DC) {
    if (!InTreeColumn()) return;
    TCustomDBGridEh* grid = DBGrid();
    const Integer width = std::min(grid->GetCellTreeElmentsAreaWidth(), ClientWidth());
    if (width <= 0) return;
    const bool rtl = Column()->UseRightToLeftAlignment();
    TRect area = rtl ? TRect{ClientWidth() - width, 0, ClientWidth(), ClientHeight()} : TRect{0, 0, width, ClientHeight()};
    // Drawn in the grid's coordinates, so that the dotted lines fall on the same pixels as
    // those of the cells around.
    OffsetRect(&area, Left(), Top());
    TPoint origin{};
    // The origin is moved by the editor's place in the grid, so the grid's point (Left(), Top())
    // falls on the editor's pixel (0, 0). The former origin is kept so that the device context can
    // be handed back unchanged.
    SetWindowOrgEx(DC, Left(), Top(), &origin);
    FCanvas->Lock();
    auto done = Finally([this, DC, origin] {
        // The device context is only lent for this paint message, so the canvas must let go of it
        // before the lock is released.
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
        SetWindowOrgEx(DC, origin.X, origin.Y, nullptr);
    });
    FCanvas->SetHandle(DC);
    grid->DrawTreeAreaOn(FCanvas.get(), grid->ActiveDataRow(), area, TGridDrawState(), rtl);
}

void TDBGridInplaceEdit::PaintWindow(HDC DC) {
    inherited::PaintWindow(DC);
    // The tree, the mark and the image are painted after the edit's own picture, which would
    // otherwise cover them.
    PaintTreeArea(DC);
    DrawRequiredMark(DC);
    TColumnEh* column = Column();
    if (!column || !column->ImageList() || !column->ShowImageAndText() || FImageIndex < 0) return;
    Integer left = 2;
    TCustomDBGridEh* grid = DBGrid();
    if (InTreeColumn()) left += grid->GetCellTreeElmentsAreaWidth();
    TRect r{left, 0, left + column->ImageList()->Width(), ClientHeight()};
    // Mirrored about the middle: in a client width of 100 an image from 2 to 18 moves to 82 to 98.
    if (column->UseRightToLeftAlignment()) r = TRect{ClientWidth() - r.Right, 0, ClientWidth() - r.Left, ClientHeight()};
    DrawImageCentredClipped(DC, r, column->ImageList(), FImageIndex, false);
}

// ---- Text changes

void TDBGridInplaceEdit::Change() {
    inherited::Change();
    if (FLoading) return;
    UserTextChanged();
}

void TDBGridInplaceEdit::UserTextChanged() {
    FUserTextChanged = true;
    UpdateImageIndex();
    TMRUListEh* mru = MRUList();
    if (!mru) return;
    const String text = Text();
    // A masked edit keeps blanks where nothing is typed, so blanks alone count as empty. An
    // emptied editor closes the list of recent texts; a Backspace in the empty editor opens it
    // again from KeyPress.
    const bool empty = text.empty() || (IsMasked() && text.find_first_not_of(u' ') == String::npos);
    if (empty) {
        CloseMRUList(false);
        return;
    }
    if (mru->Active() && Visible() && !FListVisible) ShowMRUList();
}

// ---- Keys

std::pair<Integer, Integer> TDBGridInplaceEdit::GetSel() {
    DWORD start = 0, end = 0;
    // The positions come back through the pointers in full; the message's own result would hold
    // only 16 bits of each.
    SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<Integer>(start), static_cast<Integer>(end)};
}

// For text put in by code, which must not count as typing. The guard sets the flag to false and
// not to its former value, so this is not to be called while LoadCellContents is still loading.
void TDBGridInplaceEdit::SetTextQuiet(const String& Text) {
    FLoading = true;
    TScopeGuard done([this] { FLoading = false; });
    SetText(Text);
}

void TDBGridInplaceEdit::SetEditorText(const String& Text, Integer SelStart, Integer SelLength) {
    SetTextQuiet(Text);
    // This is how a completion is shown: "Be" completed to "Berlin" has start 2 and length 4, so
    // "rlin" is selected and the next character typed replaces it.
    SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(SelStart), SelStart + SelLength);
}

void TDBGridInplaceEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR: {
        const bool listStyle = FEditStyle == esPickList || FEditStyle == esDataList || FEditStyle == esDateCalendar ||
                               CalculatorStyle();
        // Caught before the normal key handling, so that an open list gets the arrows, Enter and
        // Escape before the grid can act on them. A drop-down list is asked before the recent
        // texts.
        if (listStyle && DoDropDownKeys(Message)) return;
        if (MRUListTakes(Message)) return;
        break;
    }
    default: break;
    }
    inherited::WndProc(Message);
}

bool TDBGridInplaceEdit::DoDropDownKeys(TMessage& Message) {
    const bool keyDown = Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN;
    const WPARAM key = Message.WParam;
    const TShiftState shift = KeyShiftStateEh(Message.Msg == WM_SYSKEYDOWN);
    const bool alt = shift.Contains(ssAlt);
    TColumnEh* column = Column();
    // Enter accepts and Escape cancels. The calculator is left out because it gets both keys
    // itself, further down.
    if (keyDown && (key == VK_RETURN || key == VK_ESCAPE) && FListVisible && !alt && !CalculatorStyle()) {
        if (key == VK_RETURN && FActiveList == FDataList && column && column->OnNotInList()) {
            TDataSet* list = column->LookupListDataSet();
            TField* field = column->Field();
            // Where free text is allowed, the text may match no record. The list's current record
            // is then not what was typed, so Enter closes the list without accepting it.
            const bool found = list && field &&
                               list->Locate(field->LookupResultField(), Variant(Text()), TLocateOptions{loCaseInsensitive});
            if (!found) {
                RemovePendingCharEh(Handle());
                CloseUp(false);
                return true;
            }
        }
        RemovePendingCharEh(Handle());
        CloseUp(key == VK_RETURN);
        return true;
    }
    if (keyDown && key == VK_RETURN && shift == TShiftState{ssCtrl} && !FListVisible) {
        RemovePendingCharEh(Handle());
        DropDown();
        return true;
    }
    // Alt with Up or Down opens and closes the list alike; closing it this way accepts the choice.
    if (keyDown && alt && (key == VK_UP || key == VK_DOWN)) {
        if (FListVisible)
            CloseUp(true);
        else
            DropDown();
        return true;
    }
    // The character that opens the list is not used up by that: the calculator receives it just
    // below, and for the other lists the method returns false and the character goes on to the
    // editor.
    if (Message.Msg == WM_CHAR && key >= 32 && !FListVisible && column && column->AutoDropDown()) DropDown();
    if (!FListVisible || !FActiveList) return false;
    if (CalculatorStyle()) {
        // The range is also tested on key-down messages, where the number is a virtual key and not
        // a character, so the arrow keys (37 to 40) reach the calculator too.
        if (key == 13 || key == 27 || (key >= 32 && key <= 126)) {
            const UINT msg = Message.Msg == WM_SYSKEYDOWN ? WM_KEYDOWN : Message.Msg;
            FActiveList->Perform(msg, Message.WParam, Message.LParam);
            return true;
        }
        return false;
    }
    if (!keyDown) return false;
    const bool ctrl = shift.Contains(ssCtrl);
    // Shift with an arrow stays with the editor, where it selects text. Left and Right move the
    // caret unless the calendar is open, and Home and End go to the list only with Ctrl.
    const bool toList = ((key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) && !shift.Contains(ssShift)) ||
                        ((key == VK_HOME || key == VK_END) && ctrl) ||
                        ((key == VK_LEFT || key == VK_RIGHT) && FActiveList == FPopupMonthCalendar);
    if (!toList) return false;
    FActiveList->Perform(WM_KEYDOWN, Message.WParam, Message.LParam);
    if (FActiveList == FDataList && FDataList) {
        // The editor shows the new line at once, but the grid's pending text and key stay
        // untouched until the list is closed.
        SetTextQuiet(FDataList->SelectedItem());
        SelectAll();
    } else if (FActiveList == FPickList && FPickList && FPickList->ItemIndex() >= 0) {
        const String item = FPickList->Items()->Strings(FPickList->ItemIndex());
        if (item != Text()) {
            SetTextQuiet(item);
            SelectAll();
        }
    }
    return true;
}

bool TDBGridInplaceEdit::CaretOnLine(bool First) {
    const auto [start, end] = GetSel();
    const Integer length = GetWindowTextLength(Handle());
    // With the whole text selected, or no text at all, the caret counts as being on the first and
    // the last line at once, so either arrow may leave the cell.
    if (start == 0 && end == length) return true;
    // The edit control counts lines as they are wrapped on screen, so a long text without line
    // breaks can have several.
    const Integer line = static_cast<Integer>(SendMessage(Handle(), EM_LINEFROMCHAR, static_cast<WPARAM>(start), 0));
    if (First) return line == 0;
    const Integer lines = static_cast<Integer>(SendMessage(Handle(), EM_GETLINECOUNT, 0, 0));
    return line >= lines - 1;
}

void TDBGridInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    if (!grid || !column) {
        inherited::KeyDown(Key, Shift);
        return;
    }
    // The order of the tests below matters, since the first that fits ends the method. A Key set
    // to 0 tells the caller that nothing is left to handle.
    const TShortCut shortCut = ShortCut(Key, Shift);
    // 1: the ellipsis or drop-down button by the keyboard.
    if (Key == VK_RETURN && Shift == TShiftState{ssCtrl} && (FEditStyle == esEllipsis || FEditStyle == esDropDown)) {
        RemovePendingCharEh(Handle());
        grid->DoEditButtonClick();
        Key = 0;
        return;
    }
    const TColumnEhType type = column->GetColumnType();
    if (Key == VK_DELETE && Shift.Empty() && IsListColumnTypeEh(type) && column->CanModify(false)) {
        if (DeleteKeyDown(Shift)) Key = 0;
        return;
    }
    if (Key == VK_BACK && IsListColumnTypeEh(type)) {
        if (BackspaceKeyDown()) {
            Key = 0;
            return;
        }
        // Without a handler for unknown texts Backspace merely steps left. The text stays a whole
        // entry, and the next character is matched with what stands before the caret.
        Key = VK_LEFT;
        inherited::KeyDown(Key, Shift);
        return;
    }
    if ((Key == VK_UP || Key == VK_DOWN) && FWordWrap) {
        // In wrapped text the arrows move between lines. They go on to the grid only from the
        // outermost line and only with an always-shown editor; in other cases TCustomMaskEdit is
        // called directly, which passes over the in-place editor's own handling.
        const bool toGrid = grid->Options().Contains(dgAlwaysShowEditor) && CaretOnLine(Key == VK_UP);
        if (toGrid)
            inherited::KeyDown(Key, Shift);
        else
            TCustomMaskEdit::KeyDown(Key, Shift);
        return;
    }
    const bool mruShown = FMRUShown;
    // An open list of recent texts keeps Enter for itself; otherwise the grid handles it in place
    // of the editor.
    if (Key == VK_RETURN && !mruShown && grid->OptionsEh().Contains(dghEnterAsTab)) {
        RemovePendingCharEh(Handle());
        grid->KeyDown(Key, Shift);
        Key = 0;
        return;
    }
    if (shortCut != 0 && shortCut == DBGridEhPrevRecordValueKey) {
        grid->KeyDown(Key, Shift);
        Key = 0;
        return;
    }
    if (shortCut != 0 && shortCut == DBGridEhIncSearchKey && grid->OptionsEh().Contains(dghIncSearch)) {
        if (grid->InplaceSearching() && grid->OptionsEh().Contains(dghDialogFind) &&
            DBGridEhFindDialogKey == DBGridEhIncSearchKey) {
            // Read before the search ends, because StopInplaceSearch may show the editor again and
            // load it afresh.
            const String selected = SelText();
            grid->StopInplaceSearch();
            grid->ShowFindDialogFor(selected);
        } else {
            // The -1 sets no time limit, as for each search begun by the shortcut. The search
            // hides this editor.
            grid->StartInplaceSearch(String(), -1, ltdAllEh);
        }
        return;
    }
    if (shortCut != 0 && shortCut == DBGridEhFindDialogKey && grid->OptionsEh().Contains(dghDialogFind)) {
        grid->ShowFindDialogFor(SelText());
        return;
    }
    if (SpecRowShortCut(Key, Shift)) return;
    if (ExtraButtonShortCut(Key, Shift)) {
        Key = 0;
        return;
    }
    inherited::KeyDown(Key, Shift);
}

bool TDBGridInplaceEdit::DeleteKeyDown(TShiftState) {
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    TField* field = column->Field();
    const auto [start, end] = GetSel();
    // An empty text counts as wholly selected, since both ends are 0.
    const bool allSelected = start == 0 && end == GetWindowTextLength(Handle());
    if (allSelected && column->CanModify(true)) {
        // Deleting the whole text clears the value. For a lookup the key has to become null
        // together with the text, and the list is moved off its record as well.
        if (FEditStyle == esDataList && field && grid->FieldCanModify(field)) {
            field->DataSet()->Edit();
            grid->DataLink()->Modified();
            grid->FEditKeyValue = Null();
            grid->FEditText.clear();
            SetEditorText(String(), 0, 0);
            if (FDataList) FDataList->SetKeyValue(Null());
        } else if (FEditStyle == esPickList && column->GetColumnType() == ctKeyPickList) {
            SetEditorText(String(), 0, 0);
            grid->FEditText.clear();
        }
        return true;
    }
    // A part can be deleted only where free text is allowed, because what remains need not be an
    // entry. The key is then looked up again for the new text.
    if (column->OnNotInList()) {
        if (column->CanModify(true)) SetTextWithoutSelection(0);
        SyncEditKeyValue();
        SelectInShownList();
    }
    // Used up in every case, so the edit control does not delete anything on its own.
    return true;
}

bool TDBGridInplaceEdit::BackspaceKeyDown() {
    TColumnEh* column = Column();
    // False makes KeyDown turn the key into a step to the left.
    if (!column->OnNotInList()) return false;
    if (column->CanModify(true)) {
        TField* field = column->Field();
        if (field) field->DataSet()->Edit();
        SetTextWithoutSelection(1);
        SyncEditKeyValue();
        SelectInShownList();
    }
    return true;
}

void TDBGridInplaceEdit::SetTextWithoutSelection(Integer Extra) {
    const auto [start, end] = GetSel();
    const String text = Text();
    Integer from = std::min(start, static_cast<Integer>(text.size()));
    const Integer to = std::min(std::max(end, from), static_cast<Integer>(text.size()));
    // Backspace takes the character before the selection along with it, because the selection is
    // usually a completed tail. In "Berlin" with "rlin" selected from 2, Extra 1 moves from to 1
    // and leaves "B". At the start of the text nothing more is taken.
    if (Extra > 0 && from == to) from = std::max(0, from - Extra);
    else if (Extra > 0) from = std::max(0, from - Extra);
    const String rest = text.substr(0, static_cast<std::size_t>(from)) + text.substr(static_cast<std::size_t>(to));
    SetEditorText(rest, from, 0);
}

void TDBGridInplaceEdit::SyncEditKeyValue() {
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    const String text = Text();
    grid->FEditText = text;
    if (column->GetColumnType() == ctKeyPickList) {
        // The key list may be shorter than the pick list, so a line beyond its end gives a null
        // key, as a text that is no line does.
        const Integer at = IndexOfTextEh(column->PickList(), text);
        grid->FEditKeyValue =
            at >= 0 && at < column->KeyList()->Count() ? Variant(column->KeyList()->Strings(at)) : Null();
        return;
    }
    TField* field = column->Field();
    TDataSet* list = column->LookupListDataSet();
    // The list's cursor stands on the record that was found, and the key is read from there. An
    // empty text is not looked for, and it gets a null key like any text without a match.
    if (field && list && !text.empty() &&
        list->Locate(field->LookupResultField(), Variant(text), TLocateOptions{loCaseInsensitive}))
        grid->FEditKeyValue = list->FieldValues(field->LookupKeyFields());
    else
        grid->FEditKeyValue = Null();
}

void TDBGridInplaceEdit::SelectInShownList() {
    TCustomDBGridEh* grid = DBGrid();
    // The data list follows the key even while it is closed. The pick list is changed only while
    // open, because DropDownPickList fills it and selects its line at each opening.
    if (FEditStyle == esDataList && FDataList) {
        FDataList->SetKeyValue(grid->FEditKeyValue);
    } else if (FListVisible && FPickList && FActiveList == FPickList) {
        FPickList->SetItemIndex(FPickList->Items()->IndexOf(grid->FEditText));
    }
}

bool TDBGridInplaceEdit::SpecRowShortCut(Word Key, TShiftState Shift) {
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    if (FEditStyle != esDataList) return false;
    TSpecRowEh* specRow = column->DropDownSpecRow();
    // A shortcut of 0 means that none is set, and it must not match a key that gives 0 as well.
    if (!specRow->Visible() || specRow->ShortCut() == 0 || specRow->ShortCut() != ShortCut(Key, Shift)) return false;
    if (!column->CanModify(false)) return false;
    // If the change is refused, the method still returns true, so the key does not go on to the
    // handling after it.
    if (column->CanModify(true)) {
        const String text = specRow->CellText(0);
        SetEditorText(text, 0, 0);
        grid->FEditText = text;
        grid->FEditKeyValue = specRow->Value();
        if (FDataList) FDataList->SetKeyValue(specRow->Value());
        SelectAll();
    }
    return true;
}

bool TDBGridInplaceEdit::ExtraButtonShortCut(Word Key, TShiftState Shift) {
    TColumnEh* column = Column();
    const TShortCut shortCut = ShortCut(Key, Shift);
    if (shortCut == 0) return false;
    TEditButtonsEh* extras = column->EditButtons();
    for (Integer i = 0; i < extras->Count(); ++i) {
        if (extras->Items(i)->ShortCut() != shortCut) continue;
        // The control stands one place after the button's own index, behind the main button. It
        // may not exist yet if the buttons have not been brought up to date since the column
        // gained one.
        const std::size_t at = static_cast<std::size_t>(i) + 1;
        if (at >= FEditButtonControlList.size()) return false;
        TEditButtonControlEh* control = FEditButtonControlList[at].ButtonControl;
        bool autoRepeat = false;
        // Press and then click, as the mouse does it, so that the handlers for both run.
        control->EditButtonDown(false, autoRepeat);
        control->Click();
        return true;
    }
    return false;
}

void TDBGridInplaceEdit::KeyUp(Word& Key, TShiftState Shift) {
    inherited::KeyUp(Key, Shift);
    // The list receives keys pressed with Ctrl through DoDropDownKeys, so it is told of the
    // release of Ctrl too.
    if (FEditStyle == esDataList && Key == VK_CONTROL && FListVisible && FDataList)
        FDataList->Perform(WM_KEYUP, Key, 0);
}

void TDBGridInplaceEdit::KeyPress(Char& Key) {
    // Ctrl+Enter types a line feed, which a one-line editor has no use for.
    if (Key == 10 && !FWordWrap) {
        Key = 0;
        return;
    }
    inherited::KeyPress(Key);
    // A Backspace in an editor that is empty offers the recent texts.
    if (Key == VK_BACK && Text().empty() && MRUList() && MRUList()->Active() && Visible() && !FListVisible)
        ShowMRUList();
}

// Text goes in as the typed character and comes back as what the edit control should still insert.
// Empty means that the work is done here, and Dispatch then ends the message.
void TDBGridInplaceEdit::ProcessTypedText(String& Text) {
    if (Text.size() == 1 && Text[0] < 32 && Text[0] != VK_BACK) return;
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    if (!grid || !column) return;
    const bool backspace = Text.size() == 1 && Text[0] == VK_BACK;
    const auto [selStart, selEnd] = GetSel();
    const String current = this->Text();
    // Whatever stands from the start of the selection on is left out, which drops the tail of the
    // last completion. In "Berlin" with "lin" selected, a typed "l" gives "Berl".
    const String typed = current.substr(0, std::min(static_cast<std::size_t>(selStart), current.size())) + Text;
    if (FEditStyle == esDataList && grid->StartCellModify() && grid->OperationsAllowEdit() &&
        column->LookupListDataSet()) {
        TField* field = column->Field();
        // Backspace has been dealt with in KeyDown already, so its character is only dropped.
        if (backspace || !field) {
            Text.clear();
            return;
        }
        const bool found = LocateInLookupList(typed, true);
        const bool notInList = static_cast<bool>(column->OnNotInList());
        // From here on the edit control inserts nothing, whichever way the method returns.
        Text.clear();
        // A character that leads to no entry is refused, and the text stays as it was.
        if (!found && !notInList) return;
        field->DataSet()->Edit();
        if (!grid->DataLink()->Editing()) return;
        grid->DataLink()->Modified();
        TDataSet* list = column->LookupListDataSet();
        // A match brings the entry's own text, its letter case included, so "be" becomes "Berlin"
        // with "rlin" selected.
        const String text = found ? list->FieldByName(field->LookupResultField())->Text() : typed;
        const Integer caret = static_cast<Integer>(typed.size());
        SetEditorText(text, caret, found ? static_cast<Integer>(text.size()) - caret : 0);
        // Read from the record on which LocateInLookupList has left the list; without a match the
        // text has no key.
        grid->FEditKeyValue = found ? list->FieldValues(field->LookupKeyFields()) : Null();
        grid->FEditText = text;
        if (FDataList) FDataList->SetKeyValue(grid->FEditKeyValue);
        return;
    }
    const bool keyPick = column->GetColumnType() == ctKeyPickList;
    if (!(keyPick || FEditStyle == esPickList) || !grid->StartCellModify()) return;
    if (backspace) {
        // In a key pick list KeyDown has done the work already; in a plain pick list the edit
        // control still has to delete the character.
        if (keyPick) Text.clear();
        return;
    }
    const Integer line = FindLineByTextEh(column->PickList(), typed);
    TField* field = column->Field();
    if (line >= 0) {
        Text.clear();
        if (field) field->DataSet()->Edit();
        if (grid->DataLink()->Editing()) grid->DataLink()->Modified();
        const String text = column->PickList()->Strings(line);
        const Integer caret = static_cast<Integer>(typed.size());
        SetEditorText(text, caret, static_cast<Integer>(text.size()) - caret);
        grid->FEditText = text;
        // An open list moves its selection along with the typing.
        if (FListVisible && FPickList && FActiveList == FPickList) FPickList->SetItemIndex(line);
    } else if (keyPick && column->OnNotInList()) {
        if (field) field->DataSet()->Edit();
        if (grid->DataLink()->Editing()) grid->DataLink()->Modified();
        SetEditorText(typed, static_cast<Integer>(typed.size()), 0);
        grid->FEditText = typed;
        if (FListVisible && FPickList && FActiveList == FPickList) FPickList->SetItemIndex(-1);
    }
    // A key pick list lets no character through to the edit control. A plain pick list does when
    // no line matches, so other texts can be typed there.
    if (keyPick) Text.clear();
}

bool TDBGridInplaceEdit::LocateInLookupList(const String& Text, bool Partial) {
    TColumnEh* column = Column();
    TDataSet* list = column ? column->LookupListDataSet() : nullptr;
    TField* field = column ? column->Field() : nullptr;
    if (!list || !field || !list->Active()) return false;
    TLocateOptions options{loCaseInsensitive};
    // With this option the beginning of an entry is enough: "Ber" finds "Berlin".
    if (Partial) options.Include(loPartialKey);
    // A match also moves the list to the record found, and the callers read the entry's text and
    // key from there.
    return list->Locate(field->LookupResultField(), Variant(Text), options);
}

// ---- Paste

void TDBGridInplaceEdit::PasteFromClipboardEh() {
    // Called by Dispatch, which has checked that grid and column exist and that the cell may be
    // modified.
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    TClipboard* clipboard = Clipboard();
    const bool hasText = clipboard->HasFormat(CF_UNICODETEXT) || clipboard->HasFormat(CF_TEXT);
    const bool listKind = FEditStyle == esDataList || column->GetColumnType() == ctKeyPickList;
    TField* field = column->Field();
    if (!listKind) {
        if (!grid->EditorCanModify() || !hasText) {
            // Goes to the inherited handler and not to this class's Dispatch, which would lead
            // straight back here.
            TMessage m{WM_PASTE, 0, 0, 0};
            inherited::Dispatch(m);
            return;
        }
        const String accepted = column->GetAcceptableEditText(clipboard->AsText());
        const auto [start, end] = GetSel();
        const String text = Text();
        const std::size_t from = std::min(static_cast<std::size_t>(start), text.size());
        const std::size_t to = std::min(std::max(static_cast<std::size_t>(end), from), text.size());
        // The selection is replaced: "abcdef" with 2 to 4 selected and "X" accepted gives "abXef",
        // and the caret goes to 3.
        const String result = text.substr(0, from) + accepted + text.substr(to);
        if (field) field->DataSet()->Edit();
        // The editor's text changes only after this test, so a refused edit leaves it as it was.
        if (!grid->DataLink()->Editing()) return;
        grid->DataLink()->Modified();
        SetEditorText(result, static_cast<Integer>(from + accepted.size()), 0);
        grid->FEditText = result;
        return;
    }
    if (!hasText) return;
    const auto [start, end] = GetSel();
    const String text = Text();
    const std::size_t from = std::min(static_cast<std::size_t>(start), text.size());
    const std::size_t to = std::min(std::max(static_cast<std::size_t>(end), from), text.size());
    // For a list the whole resulting text counts, not the pasted part alone: it has to be the
    // beginning of an entry, or free text must be allowed.
    const String typed = text.substr(0, from) + clipboard->AsText() + text.substr(to);
    if (FEditStyle == esDataList && column->LookupListDataSet()) {
        const bool found = LocateInLookupList(typed, true);
        if (!found && !column->OnNotInList()) return;
        if (!field) return;
        TDataSet* list = column->LookupListDataSet();
        const String result = found ? list->FieldByName(field->LookupResultField())->Text() : typed;
        // Text and key are taken while the list still stands on the record found, before Edit can
        // set off anything that moves it.
        const Variant key = found ? list->FieldValues(field->LookupKeyFields()) : Null();
        field->DataSet()->Edit();
        if (!grid->DataLink()->Editing()) return;
        grid->DataLink()->Modified();
        // The smaller of the two lengths keeps the length of the selection from becoming negative.
        const Integer caret = static_cast<Integer>(std::min(typed.size(), result.size()));
        SetEditorText(result, caret, static_cast<Integer>(result.size()) - caret);
        grid->FEditKeyValue = key;
        grid->FEditText = result;
        if (FDataList) FDataList->SetKeyValue(key);
        return;
    }
    const Integer line = FindLineByTextEh(column->PickList(), typed);
    String result;
    if (line >= 0 && grid->StartCellModify())
        result = column->PickList()->Strings(line);
    else if (column->OnNotInList())
        result = typed;
    else
        return;
    if (field) field->DataSet()->Edit();
    if (grid->DataLink()->Editing()) grid->DataLink()->Modified();
    const Integer caret = static_cast<Integer>(std::min(typed.size(), result.size()));
    SetEditorText(result, caret, static_cast<Integer>(result.size()) - caret);
    grid->FEditText = result;
    // For free text the line is -1, which takes the selection off in the open list.
    if (FListVisible && FPickList && FActiveList == FPickList) FPickList->SetItemIndex(line);
}

// ---- Messages and mouse

void TDBGridInplaceEdit::Dispatch(TMessage& Message) {
    TCustomDBGridEh* grid = DBGrid();
    switch (Message.Msg) {
    case WM_CHAR: {
        // Lead and trail bytes of double-byte code pages never reach a UTF-16 editor.
        FCharKeyStr = String(1, static_cast<Char>(Message.WParam));
        // A copy is handed over to be emptied, so FCharKeyStr keeps the character as it came.
        String typed = FCharKeyStr;
        ProcessTypedText(typed);
        if (typed.empty()) {
            Message.Result = 0;
            return;
        }
        break;
    }
    case WM_PASTE: {
        TColumnEh* column = Column();
        if (!grid || !column) break;
        // A paste into a cell that cannot be changed ends here, before the edit control could act
        // on it.
        if (!grid->OperationsAllowEdit() || !column->CanModify(false)) {
            Message.Result = 0;
            return;
        }
        PasteFromClipboardEh();
        Message.Result = 0;
        return;
    }
    case WM_KILLFOCUS: {
        inherited::Dispatch(Message);
        const HWND next = reinterpret_cast<HWND>(Message.WParam);
        if (FListVisible) {
            // Focus that moves into the list is still at work on this cell; only focus going
            // elsewhere cancels the list.
            if (!ListOrChildHas(next)) CloseUp(false);
        } else if (FMRUShown && FMRUListControl &&
                   (!FMRUListControl->HandleAllocated() || next != FMRUListControl->Handle())) {
            CloseMRUList(false);
        }
        // Focus passing between the grid and its editor leaves the selection active, so it is
        // updated only when the answer has changed.
        if (grid && grid->GridOrEditorFocused() != grid->SelectionActive()) grid->UpdateSelectionActive();
        return;
    }
    case WM_SETFOCUS:
        inherited::Dispatch(Message);
        if (grid && grid->GridOrEditorFocused() != grid->SelectionActive()) grid->UpdateSelectionActive();
        return;
    case WM_SETCURSOR:
        if (SetOwnCursor(Message)) {
            Message.Result = 1;
            return;
        }
        break;
    case CM_CANCELMODE: {
        auto* sender = reinterpret_cast<TControl*>(Message.LParam);
        auto inside = [](TControl* Control, TWinControl* Container) {
            for (TControl* c = Control; c; c = c->Parent())
                if (c == Container) return true;
            return false;
        };
        // The buttons are children of the editor, and the lists have it as their parent too, so a
        // press on any of them closes nothing.
        if (sender && inside(sender, this)) break;
        // A press with no known control counts as one outside.
        if (FListVisible && !(FActiveList && sender && inside(sender, FActiveList))) CloseUp(false);
        if (FMRUShown && !(FMRUListControl && sender && inside(sender, FMRUListControl)))
            CloseMRUList(false);
        break;
    }
    default: break;
    }
    inherited::Dispatch(Message);
}

bool TDBGridInplaceEdit::SetOwnCursor(const TMessage& Message) {
    // Only the editor's own client area is handled: WParam names the window under the mouse and
    // the low word of LParam the part that was hit. Child windows are left to themselves.
    if (!HandleAllocated() || reinterpret_cast<HWND>(Message.WParam) != Handle() ||
        LOWORD(Message.LParam) != HTCLIENT)
        return false;
    TPoint p;
    GetCursorPos(&p);
    // The text cursor shows over the text only; over the buttons, the image and the tree it is an
    // arrow.
    const TRect text = CalcTextRect();
    ::SetCursor(LoadCursor(nullptr, PtInRect(&text, ScreenToClient(p)) ? IDC_IBEAM : IDC_ARROW));
    return true;
}

void TDBGridInplaceEdit::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        // A press beside the text, on the image, the tree or the button strip, is kept from the
        // edit control, which would move the caret for it. Once the editor holds the mouse
        // everything passes, so a selection drawn beyond the text still gets its release.
        if (HandleAllocated() && GetCapture() != Handle()) {
            const TRect text = CalcTextRect();
            const Integer x = MessagePoint(Message).X;
            if (x < text.Left || x >= text.Right) return;
        }
        break;
    default: break;
    }
    inherited::DefaultHandler(Message);
}

void TDBGridInplaceEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomDBGridEh* grid = DBGrid();
    TColumnEh* column = Column();
    // The editor covers the tree in its cell, so a click there is offered to the grid, moved from
    // the editor's coordinates into the grid's.
    if (Button == mbLeft && InTreeColumn()) grid->CheckTreeNodeClick(X + Left(), Y + Top(), false);
    inherited::MouseDown(Button, Shift, X, Y);
    // A double click steps to the next value and with Shift to the one before; the step is 1 and
    // not the column's increment.
    if (column && Shift.Contains(ssDouble) && column->DblClickNextVal())
        column->SetNextFieldValue(Shift.Contains(ssShift) ? -1 : 1);
}
