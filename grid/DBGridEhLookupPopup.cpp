// The lookup grid's columns and the special row's cells in them, and the drop-down form
// of the lookup grid: a popup window that never takes the focus, follows the mouse and
// reports the click that closes it.
#include "grid/DBGridEhLookup.h"

#include "platform/win/DrawControls.h"
#include "platform/win/Messages.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>

namespace {

// A cell text as the special row's ";"-separated list reads it back.
String QuotedSpecCellEh(const String& Text) {
    // Text without a semicolon or quote that starts above a space goes out unchanged, and so does
    // an empty cell. Anything else is wrapped in quotes with inner quotes doubled, so 5" becomes
    // "5""".
    if (Text.find_first_of(u";\"") == String::npos && (Text.empty() || Text.front() > u' ')) return Text;
    String quoted = u"\"";
    for (Char c : Text) {
        if (c == u'"') quoted += u'"';
        quoted += c;
    }
    return quoted + u"\"";
}

// Out-of-range indexes leave the list untouched. ToIndex is the item's final position, counted
// after its removal: moving 0 to 2 in a, b, c, d gives b, c, a, d.
template <typename T>
void MoveItemEh(std::vector<T>& Items, Integer FromIndex, Integer ToIndex) {
    if (FromIndex < 0 || ToIndex < 0 || FromIndex >= static_cast<Integer>(Items.size()) ||
        ToIndex >= static_cast<Integer>(Items.size()))
        return;
    T item = Items[static_cast<size_t>(FromIndex)];
    Items.erase(Items.begin() + FromIndex);
    Items.insert(Items.begin() + ToIndex, item);
}

}  // namespace

// --- the special row's cell of a column -------------------------------------------------------

TGridColumnSpecCellEh::TGridColumnSpecCellEh(TColumnEh* Owner) : FOwner(Owner), FFont(std::make_unique<TFont>()) {
    // A change to the font makes it the cell's own, except while Font() is copying the special
    // row's font into it under FFontSilent.
    FFont->SetOnChange([this](TObject*) {
        if (FFontSilent) return;
        FFontAssigned = true;
        Changed();
    });
}

TGridColumnSpecCellEh::~TGridColumnSpecCellEh() = default;

// Null for a missing owner, for a column that is not a lookup column and for one outside a lookup
// grid. The getters below then fall back to the cell's own fields.
TSpecRowEh* TGridColumnSpecCellEh::GridSpecRow() {
    if (!dynamic_cast<TDBLookupGridColumnEh*>(FOwner)) return nullptr;
    auto* grid = dynamic_cast<TDBLookupGridEh*>(FOwner->Grid());
    return grid ? grid->SpecRow() : nullptr;
}

void TGridColumnSpecCellEh::Changed() {
    if (FOwner) FOwner->NotifyChanged(false);
}

// An unassigned colour is read from the special row at each call, so a later change of the row's
// colour shows here without any copying.
TColor TGridColumnSpecCellEh::Color() {
    if (FColorAssigned) return FColor;
    TSpecRowEh* specRow = GridSpecRow();
    return specRow ? specRow->Color() : FColor;
}

// The equality test counts only once a colour is assigned: setting the value that FColor already
// holds by default must still mark it as the cell's own.
void TGridColumnSpecCellEh::SetColor(TColor Value) {
    if (FColorAssigned && FColor == Value) return;
    FColor = Value;
    FColorAssigned = true;
    Changed();
}

// Until a font is assigned, the special row's font is copied in on demand, whenever the two
// handles differ. The caller gets the cell's own object, so editing it runs the change handler and
// cuts the tie to the row.
TFont* TGridColumnSpecCellEh::Font() {
    TSpecRowEh* specRow = GridSpecRow();
    if (!FFontAssigned && specRow && FFont->Handle() != specRow->Font()->Handle()) {
        FFontSilent = true;
        // The guard lowers the flag even if the copy throws; left raised, it would make later font
        // changes go unnoticed.
        TScopeGuard loud([this] { FFontSilent = false; });
        FFont->Assign(specRow->Font());
    }
    return FFont.get();
}

// The inherited text is looked up by the column's current index, which is why LookupColumnMoved
// has to reorder the row's texts when a column moves.
String TGridColumnSpecCellEh::Text() {
    if (FTextAssigned) return FText;
    TSpecRowEh* specRow = GridSpecRow();
    return specRow ? specRow->CellText(FOwner->Index()) : FText;
}

// An empty string is a value too: once set, it hides the special row's text.
void TGridColumnSpecCellEh::SetText(const String& Value) {
    if (FTextAssigned && FText == Value) return;
    FText = Value;
    FTextAssigned = true;
    Changed();
}

// Only what the source has assigned is copied. Values it merely inherits are skipped, and the
// target keeps its own setting for them.
void TGridColumnSpecCellEh::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TGridColumnSpecCellEh*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    if (src->FTextAssigned) SetText(src->FText);
    if (src->FColorAssigned) SetColor(src->FColor);
    // No flag is set here, because the font's change handler does that.
    if (src->FFontAssigned) FFont->Assign(src->FFont.get());
}

// --- the lookup grid's column ---------------------------------------------------------------

TDBLookupGridColumnEh::TDBLookupGridColumnEh(TCollection* Collection)
    : TColumnEh(Collection), FSpecCell(std::make_unique<TGridColumnSpecCellEh>(this)) {}

TDBLookupGridColumnEh::~TDBLookupGridColumnEh() = default;

// The special cell is copied inside the same columns update: the end of the update may
// rebuild default columns, this one and the source among them.
void TDBLookupGridColumnEh::Assign(TPersistent* Source) {
    TCollection* columns = Collection();
    if (columns) columns->BeginUpdate();
    ThenClosing(
        [&] {
            TColumnEh::Assign(Source);
            // A source that is a plain column hands over only the base properties, and the special
            // cell stays as it was.
            if (auto* src = dynamic_cast<TDBLookupGridColumnEh*>(Source)) FSpecCell->Assign(src->SpecCell());
        },
        [columns] {
            if (columns) columns->EndUpdate();
        });
}

// The flag is up just while the base class stores the width, and the guard drops it on an
// exception as well.
void TDBLookupGridColumnEh::WriteWidth(Integer Value) {
    FWidthSetting = true;
    TScopeGuard done([this] { FWidthSetting = false; });
    TColumnEh::WriteWidth(Value);
}

// The grid is told before the base class moves the column, while Index() still gives the old
// position that the reordering starts from.
void TDBLookupGridColumnEh::SetIndex(Integer Value) {
    auto* grid = dynamic_cast<TDBLookupGridEh*>(Grid());
    if (grid && Value != Index()) grid->LookupColumnMoved(Index(), Value);
    TColumnEh::SetIndex(Value);
}

// The special row's texts, the list field's index and the list field names keep to the
// columns they belong to.
void TDBLookupGridEh::LookupColumnMoved(Integer FromIndex, Integer ToIndex) {
    if (!ListLink()->Active() || FromIndex == ToIndex) return;
    if (FSpecRow->CellCount() > 0) {
        std::vector<String> cells;
        // The list is padded to reach both positions, as MoveItemEh ignores indexes past the end.
        // With cells a and b, moving 0 to 3 works on four cells and yields "b;;;a".
        const Integer count = std::max(FSpecRow->CellCount(), std::max(FromIndex, ToIndex) + 1);
        for (Integer i = 0; i < count; ++i) cells.push_back(FSpecRow->CellText(i));
        MoveItemEh(cells, FromIndex, ToIndex);
        String text;
        for (size_t i = 0; i < cells.size(); ++i) text += (i ? u";" : u"") + QuotedSpecCellEh(cells[i]);
        FSpecRow->SetCellsText(text);
    }
    // The field list follows only default columns, and only when both positions lie within it.
    if (Columns()->State() != csDefault || FromIndex >= static_cast<Integer>(FListFields.size()) ||
        ToIndex >= static_cast<Integer>(FListFields.size()))
        return;
    WithUpdateLocked([&] {
        // The list field is remembered before the move and found again by pointer, so the choice
        // survives the reordering. With fields A, B, C and B chosen, moving 0 to 2 gives B, C, A
        // and the index goes from 1 to 0.
        TField* listField = ChooseListField();
        MoveItemEh(FListFields, FromIndex, ToIndex);
        const auto at = std::find(FListFields.begin(), FListFields.end(), listField);
        if (at != FListFields.end()) FListFieldIndex = static_cast<Integer>(at - FListFields.begin());
        String names;
        for (TField* field : FListFields) names += (names.empty() ? u"" : u";") + field->FieldName();
        FListFieldName = names;
    });
}

// --- the popup ------------------------------------------------------------------------------

TPopupDataGridEh::TPopupDataGridEh(TComponent* AOwner) : TDBLookupGridEh(AOwner) {
    TControlStyle style = ControlStyle();
    style.Include(csNoDesignVisible);
    style.Include(csReplicatable);
    SetControlStyle(style);
    FPopup = true;
    // The grip gets its parent only in CreateWnd, once the popup has a window.
    FSizeGrip = new TSizeGripEh(this);
    FSizeGrip->SetTriangleWindow(true);
    SetShowHint(true);
}

TPopupDataGridEh::~TPopupDataGridEh() = default;

// The base styles are replaced, not extended, which drops the child style. The plain border is
// used only without Ctl3D; otherwise PaintFlatBorder draws the edge.
void TPopupDataGridEh::CreateParams(TCreateParams& Params) {
    TDBLookupGridEh::CreateParams(Params);
    Params.Style = WS_POPUP | WS_CLIPCHILDREN;
    if (!Ctl3D()) Params.Style |= WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WindowClass.style = CS_SAVEBITS | CS_HREDRAW;
}

void TPopupDataGridEh::CreateWnd() {
    TDBLookupGridEh::CreateWnd();
    // A top-level drop-down that draws as focused while the focus stays in its editor.
    ::SetParent(Handle(), nullptr);
    // The window may be created more than once, but the grip needs its parent set only the first
    // time.
    if (!FSizeGrip->Parent()) FSizeGrip->SetParent(this);
}

// The edge is drawn through the window's own device context, which also covers the area outside
// the client rectangle.
void TPopupDataGridEh::PaintFlatBorder() {
    if (!Ctl3D() || !HandleAllocated()) return;
    HDC dc = GetWindowDC(Handle());
    TRect r{0, 0, Width(), Height()};
    DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
    ReleaseDC(Handle(), dc);
}

// The event is raised only for changes made inside the key and mouse handlers below, which hold
// FUserKeyValueChanged up; a key value set from code stays silent.
void TPopupDataGridEh::KeyValueChanged() {
    TDBLookupGridEh::KeyValueChanged();
    if (FUserKeyValueChanged && FOnUserKeyValueChange) FOnUserKeyValueChange(this);
}

void TPopupDataGridEh::KeyDown(Word& Key, TShiftState Shift) {
    FUserKeyValueChanged = true;
    TScopeGuard done([this] { FUserKeyValueChanged = false; });
    TDBLookupGridEh::KeyDown(Key, Shift);
}

void TPopupDataGridEh::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    FUserKeyValueChanged = true;
    TScopeGuard done([this] { FUserKeyValueChanged = false; });
    // Arms the release: MouseUp reports a close only if the press began in this popup.
    FKeySelection = true;
    TDBLookupGridEh::MouseDown(Button, Shift, X, Y);
}

// Without a button pressed the row under the mouse is chosen as it passes.
void TPopupDataGridEh::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    FUserKeyValueChanged = true;
    TScopeGuard done([this] { FUserKeyValueChanged = false; });
    const bool buttonDown = Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle);
    if (!buttonDown && !ReadOnly() && GridState() == gsNormal && !Tracking() && CanModifyKey()) {
        const TGridCoord cell = MouseCoord(X, Y);
        // Titles and the indicator do not select; only data cells and the special row do.
        if ((cell.X >= IndicatorOffset() && cell.Y >= TopDataOffset()) || InSpecRow(Y)) SelectRowAt(X, Y);
    }
    TDBLookupGridEh::MouseMove(Shift, X, Y);
}

void TPopupDataGridEh::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    FUserKeyValueChanged = true;
    TScopeGuard done([this] { FUserKeyValueChanged = false; });
    // Read before the base call, which may end the sizing or moving and reset the state.
    const bool sizingOrMoving = GridState() != gsNormal;
    TDBLookupGridEh::MouseUp(Button, Shift, X, Y);
    const bool armed = FKeySelection;
    FKeySelection = false;
    if (sizingOrMoving || !armed || !FOnMouseCloseUp) return;
    // A release outside the popup closes it without accepting, one on a data cell or the special
    // row accepts, and one on a title or the indicator leaves it open.
    const bool outside = X < 0 || Y < 0 || X >= Width() || Y >= Height();
    if (outside) {
        FOnMouseCloseUp(this, false);
        return;
    }
    const TGridCoord cell = MouseCoord(X, Y);
    const bool onData = cell.X >= IndicatorOffset() && cell.Y >= TopDataOffset();
    if (onData || InSpecRow(Y)) FOnMouseCloseUp(this, true);
}

void TPopupDataGridEh::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; return;
    // The click is still delivered, but the popup is not activated, so the editor keeps the focus.
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(Message.LParam);
        // A resize cannot shrink the popup below the size of a scroll bar in either direction.
        if (pos && !(pos->flags & SWP_NOSIZE)) {
            pos->cx = std::max(pos->cx, static_cast<int>(GetSystemMetrics(SM_CXVSCROLL)));
            pos->cy = std::max(pos->cy, static_cast<int>(GetSystemMetrics(SM_CYVSCROLL)));
        }
        break;
    }
    // The base class handles the new size first, then the grip is placed. The flag is set on every
    // size message, whatever caused it.
    case WM_SIZE:
        TDBLookupGridEh::Dispatch(Message);
        if (FSizeGrip && FSizeGrip->Parent()) FSizeGrip->UpdatePosition();
        FSizeGripResized = true;
        return;
    // The grip's corner only: the grid's own deferred layout has a number of its own.
    case WM_SIZEGRIPPOSITION:
        FSizeGrip->ChangePosition(static_cast<TSizeGripChangePosition>(Message.WParam & 0xFF));
        Message.Result = 0;
        return;
    default: break;
    }
    TDBLookupGridEh::Dispatch(Message);
}

// --- a column's drop-down data list --------------------------------------------------------

TPopupDataGridEh* TColumnEh::DataList() {
    // The list is created on first use and has no owner. The free notification lets the grid learn
    // of its destruction, so that a stale pointer need not linger.
    if (FDataList) return FDataList;
    FDataList = new TPopupDataGridEh(nullptr);
    FDataList->SetName(u"DataList");
    FDataList->SpecRow()->Assign(FDropDownSpecRow.get());
    if (TCustomDBGridEh* grid = Grid()) FDataList->FreeNotification(grid);
    return FDataList;
}

// A list that does not exist yet needs no update, since DataList copies the special row when it
// creates one.
void TColumnEh::DropDownSpecRowChanged() {
    Changed(false);
    if (FDataList) FDataList->SpecRow()->Assign(FDropDownSpecRow.get());
}
