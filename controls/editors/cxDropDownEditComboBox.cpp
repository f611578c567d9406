// The combo box: a drop-down editor whose popup is the list of its items, sized to whole rows,
// owner-drawable, following the text while it is open.

#include "controls/editors/cxDropDownEdit.h"
#include "controls/editors/cxEditPublished.h"
#include "controls/editors/cxEditUnitLife.h"

#include "controls/core/dxCore.h"
#include "controls/editors/cxEditConsts.h"
#include "controls/editors/cxFilterControlUtils.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/win/Text.h"
#include "platform/win/Windows.h"

#include <limits>

// ==== Properties

TcxCustomComboBoxProperties::TcxCustomComboBoxProperties(TPersistent* AOwner)
    : TcxCustomDropDownEditProperties(AOwner) {}

// This getter and the four below choose the combo's own classes. Later casts rely on them: when
// the view info is of another class, for instance, Calculate skips its owner-drawing setup.
TClass TcxCustomComboBoxProperties::GetContainerClass() { return TcxComboBox::StaticClass(); }

TClass TcxCustomComboBoxProperties::GetEditViewDataClass() { return TcxCustomComboBoxViewData::StaticClass(); }

TClass TcxCustomComboBoxProperties::GetViewInfoClass() { return TcxCustomComboBoxViewInfo::StaticClass(); }

TClass TcxCustomComboBoxProperties::GetTextLookupDataClass() { return TcxComboBoxLookupData::StaticClass(); }

TClass TcxCustomComboBoxProperties::GetPopupWindowClass() { return TcxComboBoxPopupWindow::StaticClass(); }

// lsEditList, like a value not listed here, resolves to esEdit, the free-text style.
// PassesTextChangeToLookupData applies its strictest test to a closed editor in that style.
TcxEditEditingStyle TcxCustomComboBoxProperties::ResolveEditingStyle() {
    switch (FDropDownListStyle) {
        case lsEditFixedList: return esEditList;
        case lsFixedList: return esFixedList;
        default: return esEdit;
    }
}

// An equal value returns before Changed, so repeated assignments cause no further notification.
void TcxCustomComboBoxProperties::SetDropDownListStyle(TcxEditDropDownListStyle Value) {
    if (Value == FDropDownListStyle) return;
    FDropDownListStyle = Value;
    Changed();
}

// Zero and negative counts are ignored, not clamped: after 8, a call with 0 leaves 8. Rows set
// through here are therefore at least 1.
void TcxCustomComboBoxProperties::SetDropDownRows(Integer Value) {
    if (Value <= 0 || Value == FDropDownRows) return;
    FDropDownRows = Value;
    Changed();
}

// No range check here. A value of zero or less makes TcxComboBoxListBox::GetItemHeight fall back
// to the height of the list's font.
void TcxCustomComboBoxProperties::SetItemHeight(Integer Value) {
    if (Value == FItemHeight) return;
    FItemHeight = Value;
    Changed();
}

// The base settings are taken over from a source of another class too; the combo settings need a
// combo source. The first three go through their setters, so Changed follows where a value
// differs, while the revert flag and the two handlers are assigned directly and raise nothing
// here.
void TcxCustomComboBoxProperties::CopyFromProperties(TcxCustomEditProperties* AProperties) {
    TcxCustomDropDownEditProperties::CopyFromProperties(AProperties);
    auto* source = dynamic_cast<TcxCustomComboBoxProperties*>(AProperties);
    if (!source) return;
    SetDropDownListStyle(source->FDropDownListStyle);
    SetDropDownRows(source->FDropDownRows);
    SetItemHeight(source->FItemHeight);
    FRevertable = source->FRevertable;
    FOnDrawItem = source->FOnDrawItem;
    FOnMeasureItem = source->FOnMeasureItem;
}

// ==== Popup window

void TcxComboBoxPopupWindow::AdjustPopupSize() {
    ViewInfo()->SizeGripCorner = coBottomRight;
    UpdateOwnerBounds();
    // E holds the widths of the edges around the content, so Left + Right and Top + Bottom are
    // what must be added to a content size to get a window size.
    TRect E;
    ViewInfo()->GetClientExtent(E);
    TSize M;
    GetMinSize(M);
    // The content size stays 0 x 0 when the owner is not a drop-down edit; the owner's width, the
    // edges and the minimum size then decide.
    TSize S{0, 0};
    auto* edit = dynamic_cast<TcxCustomDropDownEdit*>(OwnerControl());
    if (edit) edit->GetPopupContentPreferredSize(S);
    // A changed size counts only while the popup is sizeable. It then overrides the content in
    // both directions.
    const bool sizeChanged = edit && edit->PopupSizeChanged() && Sizeable();
    Integer width;
    // A stored width wins without auto-size; otherwise the popup starts from the owner's width and
    // auto-size may only widen it. With an owner of 120, content of 150 and edges of 1 + 1,
    // auto-size gives 152; without it and with a PopupWidth of 0 the result is 120.
    if (sizeChanged || (!PopupAutoSize() && PopupWidth() > 0)) {
        width = PopupWidth();
    } else {
        width = OwnerBounds().Width();
        if (PopupAutoSize()) width = std::max(width, S.cx + E.Left + E.Right);
    }
    Integer height;
    // A stored height above zero also applies to a sizeable popup with auto-size on, unlike the
    // width. An auto-size popup that is not sizeable takes its height from the content.
    if (sizeChanged || ((Sizeable() || !PopupAutoSize()) && PopupHeight() > 0))
        height = PopupHeight();
    else
        height = S.cy + E.Top + E.Bottom;
    if (Sizeable()) {
        width = std::max(MinWidth(), width);
        height = std::max(MinHeight(), height);
    }
    // The size check stays locked while SetBounds runs, and the guard unlocks it even if SetBounds
    // throws. The minimum from GetMinSize is applied last, so it holds for popups that are not
    // sizeable as well.
    LockCheckSize(true);
    TScopeGuard unlock([this] { LockCheckSize(false); });
    SetBounds(Left(), Top(), std::max(width, M.cx), std::max(height, M.cy));
}

// MA_NOACTIVATE keeps the popup from being activated but still lets the mouse message through, so
// the list receives the click while the editor keeps the focus. The base class does not see the
// message in this case.
void TcxComboBoxPopupWindow::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_MOUSEACTIVATE && !CaptureFocus()) {
        Message.Result = MA_NOACTIVATE;
        return;
    }
    TcxCustomEditPopupWindow::Dispatch(Message);
}

// ==== List box

TcxCustomComboBoxListBox::TcxCustomComboBoxListBox(TComponent* AOwner) : TcxCustomEditListBox(AOwner) {
    // The style set here is only a start: UpdateListLayout chooses between fixed and variable rows
    // once it knows whether a measuring handler is assigned.
    SetStyle(lbOwnerDrawVariable);
}

TcxCustomComboBox* TcxComboBoxListBox::Combo() { return dynamic_cast<TcxCustomComboBox*>(GetOwnerEdit()); }

// A non-null result implies that Combo() is non-null too. The methods below rely on this when they
// test only the properties and then use the combo.
TcxCustomComboBoxProperties* TcxComboBoxListBox::ComboProperties() {
    TcxCustomComboBox* combo = Combo();
    return combo ? combo->ActiveProperties() : nullptr;
}

// A negative index asks for the common row height without firing a measuring event;
// UpdateListLayout and RefreshRowHeights use -1 for that. An index from 0 up lets the handlers
// adjust the height of that row.
Integer TcxComboBoxListBox::GetItemHeight(Integer AIndex) {
    TcxCustomComboBoxProperties* properties = ComboProperties();
    // The text height from the list's font itself: the canvas may not hold that font yet
    // while rows are measured, and every row must come out the same.
    Integer height = properties && properties->ItemHeight() > 0 ? properties->ItemHeight()
                                                                  : GetFontTextExtent(Font(), u"Wg").cy;
    if (AIndex >= 0 && properties) {
        TcxCustomComboBox* combo = Combo();
        auto fire = [&](TcxCustomComboBoxProperties* P) {
            if (P->OnMeasureItem()) P->OnMeasureItem()(combo, AIndex, cxCanvas(), height);
        };
        // The edit's own handler runs first. The active properties follow only when a repository
        // item supplies a different object, so one object's handler does not run twice for a row,
        // and the second handler starts from the height the first one left.
        fire(combo->Properties());
        if (combo->RepositoryItem() && properties != combo->Properties()) fire(properties);
    }
    return height;
}

// Adds up the rows from the first item on, whatever the scroll position, because rows may differ:
// heights of 16, 16 and 20 give 52. A count of 0 gives 0.
Integer TcxComboBoxListBox::GetHeight(Integer ARowCount, Integer) {
    Integer height = 0;
    for (Integer i = 0; i < ARowCount; ++i) height += GetItemHeight(i);
    return height;
}

// The text comes from the items in the active properties; an index outside them, or a list without
// a combo, goes to the base class.
String TcxComboBoxListBox::GetItemText(Integer AIndex) {
    TcxCustomComboBoxProperties* properties = ComboProperties();
    if (!properties || AIndex < 0 || AIndex >= properties->Items()->Count()) return TcxCustomComboBoxListBox::GetItemText(AIndex);
    return properties->Items()->Get(AIndex);
}

void TcxComboBoxListBox::UpdateListLayout() {
    TcxCustomComboBox* combo = Combo();
    TcxCustomComboBoxProperties* properties = ComboProperties();
    // One handler in either properties object is enough to need variable rows. Without any, the
    // fixed style lets a single height serve the whole list.
    const bool measured = properties && (combo->Properties()->OnMeasureItem() || properties->OnMeasureItem());
    SetStyle(measured ? lbOwnerDrawVariable : lbOwnerDrawFixed);
    SetItemHeight(GetItemHeight(-1));
}

void TcxComboBoxListBox::RefreshRowHeights() {
    // The heights are set by window messages, so the window handle has to exist first.
    HandleNeeded();
    if (Style() != lbOwnerDrawVariable) {
        // In the fixed style one message sets the height of all rows, and its item index must be
        // zero.
        Perform(LB_SETITEMHEIGHT, 0, MAKELPARAM(GetItemHeight(-1), 0));
        return;
    }
    // Windows asks for the height of a variable row when the item is added and then keeps it. A
    // later change of font, ItemHeight or handler reaches existing rows only by sending each
    // height again.
    const Integer count = Items()->Count();
    for (Integer i = 0; i < count; ++i) Perform(LB_SETITEMHEIGHT, WPARAM(i), MAKELPARAM(GetItemHeight(i), 0));
}

bool TcxComboBoxListBox::DrawListItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
    TcxCustomComboBox* combo = Combo();
    TcxCustomComboBoxProperties* properties = ComboProperties();
    // A result of false leaves the row to the default drawing; true means that handlers have drawn
    // it. A handler in either properties object is enough to take the drawing over.
    if (!properties || !(combo->Properties()->OnDrawItem() || properties->OnDrawItem())) {
        // The default drawing writes straight to the device context: it takes the state's
        // text colour (white on the selection bar) from there.
        if (TCanvas* canvas = Canvas()) {
            ::SetTextColor(canvas->Handle(), ColorToRGB(canvas->Font()->Color()));
            ::SetBkMode(canvas->Handle(), TRANSPARENT);
        }
        return false;
    }
    // Same order as in GetItemHeight: the edit's own handler, then that of a differing repository
    // item, which paints over what the first one drew.
    if (combo->Properties()->OnDrawItem()) combo->Properties()->OnDrawItem()(combo, cxCanvas(), Index, Rect, State);
    if (combo->RepositoryItem() && properties != combo->Properties() && properties->OnDrawItem())
        properties->OnDrawItem()(combo, cxCanvas(), Index, Rect, State);
    return true;
}

// Answers with the same function that RefreshRowHeights uses, so the platform's row heights and
// the computed popup height agree.
void TcxComboBoxListBox::MeasureItem(Integer Index, Integer& Height) { Height = GetItemHeight(Index); }

void TcxComboBoxListBox::DefaultHandler(TMessage& Message) {
    // The second press of a quick pair arrives as a double-click message instead of a button-down,
    // so both have to be caught to keep the focus in the editor.
    const bool press = Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK;
    auto* popup = dynamic_cast<TcxCustomPopupWindow*>(Owner());
    if (!press || !popup || popup->CaptureFocus() || !HandleAllocated()) {
        TcxCustomComboBoxListBox::DefaultHandler(Message);
        return;
    }
    // The platform list would take the focus; the typing stays in the editor.
    const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    // A press below the last row yields a negative index and leaves the selection as it is.
    const Integer index = ItemAtPos(P, true);
    if (index >= 0 && index != ItemIndex()) SetItemIndex(index);
    // The platform handler is skipped, so the capture it would have taken is set by hand.
    // MouseMove checks for it before dragging the selection, and MouseUp releases it.
    SetCapture(Handle());
}

void TcxComboBoxListBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    // The first move after the list was opened under the mouse leaves the highlight alone.
    if (TcxCustomComboBox* combo = Combo())
        if (combo->TakePopupMouseMoveLock()) return;
    TcxCustomComboBoxListBox::MouseMove(Shift, X, Y);
    // A held button drags the selection along.
    if (Shift.Contains(ssLeft) && HandleAllocated() && GetCapture() == Handle()) {
        // The capture test above limits dragging to a press that the list itself took. Points off
        // the rows keep the last selected item.
        const Integer index = ItemAtPos(TPoint{X, Y}, true);
        if (index >= 0 && index != ItemIndex()) SetItemIndex(index);
    }
}

void TcxComboBoxListBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TcxCustomComboBoxListBox::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    const Integer index = ItemAtPos(TPoint{X, Y}, true);
    // A release that hits no row chooses nothing and does not close the popup from here.
    if (index < 0) return;
    if (GetCapture() == Handle()) ReleaseCapture();
    // The item is selected before the popup closes, so that the close with crEnter finds the row
    // under the mouse as the current one.
    SetItemIndex(index);
    if (TcxCustomComboBox* combo = Combo()) combo->CloseUpByUser(crEnter);
}

// ==== Lookup data

TSize TcxComboBoxLookupData::GetVisualAreaPreferredSize(Integer AMaxHeight, Integer AWidth) {
    auto* list = dynamic_cast<TcxComboBoxListBox*>(ActiveControl());
    if (!list) return TSize{0, 0};
    auto* properties = dynamic_cast<TcxCustomComboBoxProperties*>(ActiveProperties());
    const Integer n = GetLookupItemCount();
    const Integer rows = properties ? properties->DropDownRows() : 8;
    // The platform list gets its row heights before the total is computed, so that the popup's
    // size matches the rows shown in it.
    list->RefreshRowHeights();
    // The height covers at most DropDownRows items: 20 items of 16 pixels with 8 rows give 128,
    // while 3 items give 48.
    TSize size{0, list->GetHeight(std::min(rows, n), AMaxHeight)};
    Integer widest = 0;
    for (Integer i = 0; i < n; ++i) widest = std::max(widest, list->GetItemWidth(i));
    size.cx = widest + 4;
    // The scroll width is stored before room for a vertical bar is added. It thus describes the
    // rows alone, and CanResizeVisualArea can compare it with the width left beside the bar.
    list->SetScrollWidth(size.cx);
    // A vertical bar needs room when items remain below the visible rows or the height limit cuts
    // them off. With a widest item of 96, the 4 extra pixels and a bar of 17, the width becomes
    // 117.
    if (rows < n || (AMaxHeight > 0 && AMaxHeight < size.cy)) size.cx += GetSystemMetrics(SM_CXVSCROLL);
    // If the allowed width is smaller than the wanted one, a horizontal bar will cover part of the
    // height, so its own height is added. An AWidth of 0 means no limit.
    if (AWidth > 0 && AWidth < size.cx) size.cy += GetSystemMetrics(SM_CYHSCROLL);
    return size;
}

// Adjusts NewSize in place so that its height ends on a whole row, and returns true in every case;
// a caller must read the size back rather than rely on the result.
bool TcxComboBoxLookupData::CanResizeVisualArea(TSize& NewSize, Integer AMaxHeight, Integer AMaxWidth) {
    auto* list = dynamic_cast<TcxComboBoxListBox*>(ActiveControl());
    if (!list) return true;
    // A size the list already has is accepted unchanged, without being fitted to the rows again.
    if (NewSize.cx == list->Width() && NewSize.cy == list->Height()) return true;
    const Integer n = GetLookupItemCount();
    if (n == 0) return true;
    const Integer v = GetSystemMetrics(SM_CXVSCROLL), h = GetSystemMetrics(SM_CYHSCROLL);
    const Integer maxHeight = AMaxHeight > 0 ? AMaxHeight : std::numeric_limits<Integer>::max();
    const Integer scrollWidth = list->ScrollWidth();
    // Adds the horizontal bar's height when the rows are wider than the room left for them. A
    // vertical bar takes some of that room, so the answer depends on whether rows remain below.
    auto withBar = [&](Integer AHeight, bool ARowsBelow) {
        const Integer W = NewSize.cx - (ARowsBelow ? v : 0);
        return AHeight + ((scrollWidth > W || (AMaxWidth > 0 && W > AMaxWidth)) ? h : 0);
    };
    Integer H = 0, T = 0;
    bool rowsBelow = false;
    // H sums the whole rows and T adds the bar, if there is one. With ten rows of 16, no
    // horizontal bar and a list 80 high, a request for 70 stops at the fifth row and gives 80,
    // while a request for 100 falls back from 112 to 96. If all rows fit, the loop ends at their
    // total, so a request for 300 gives 160.
    for (Integer i = 0; i < n; ++i) {
        const Integer row = list->GetItemHeight(i);
        H += row;
        rowsBelow = i < n - 1;
        T = withBar(H, rowsBelow);
        if (T == NewSize.cy && T <= maxHeight) break;
        if (NewSize.cy < T || T > maxHeight) {
            // Never fewer than one row: a list always shows its first item.
            if (i > 0 && (T > maxHeight || NewSize.cy >= list->Height())) {
                // The last row is taken back when the maximum is exceeded or the list is not being
                // made lower. That row now lies below the visible part, so the vertical bar counts
                // again and T must be worked out anew.
                H -= row;
                rowsBelow = true;
                T = withBar(H, true);
            }
            break;
        }
    }
    NewSize.cy = T;
    // The narrowest width must hold the vertical bar, plus the same again when T exceeds H, which
    // means a horizontal bar is present. With a bar of 17 and both present, that is 34.
    const Integer w = (rowsBelow ? v : 0) + (T > H ? v : 0);
    NewSize.cx = std::max(NewSize.cx, w);
    return true;
}

// ==== View data and view info

void TcxCustomComboBoxViewData::Calculate(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                          TcxMouseButton Button, TShiftState Shift, TcxCustomEditViewInfo* AViewInfo,
                                          bool AIsMouseEvent) {
    TcxCustomDropDownEditViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);
    auto* viewInfo = dynamic_cast<TcxCustomComboBoxViewInfo*>(AViewInfo);
    if (!viewInfo) return;
    auto* properties = static_cast<TcxCustomComboBoxProperties*>(Properties());
    auto* combo = dynamic_cast<TcxCustomComboBox*>(Edit());
    const bool drawn = combo && (properties->OnDrawItem() || combo->Properties()->OnDrawItem());
    // Only a fixed list can show its item owner-drawn in the edit area; the other styles show text
    // there.
    if (properties->DropDownListStyle() == lsFixedList && drawn) {
        // The index comes from the live editor. With no item selected it is -1, and the ordinary
        // text drawing stays in charge.
        viewInfo->ItemIndex = combo->ItemIndex();
        viewInfo->IsOwnerDrawing = viewInfo->ItemIndex != -1;
    } else {
        viewInfo->ItemIndex = -1;
        viewInfo->IsOwnerDrawing = false;
    }
}

Variant TcxCustomComboBoxViewData::EditValueToDrawValue(const Variant& AEditValue, TcxCustomEditViewInfo* AViewInfo) {
    Variant result = TcxCustomDropDownEditViewData::EditValueToDrawValue(AEditValue, AViewInfo);
    auto* viewInfo = dynamic_cast<TcxCustomComboBoxViewInfo*>(AViewInfo);
    if (!viewInfo) return result;
    auto* properties = static_cast<TcxCustomComboBoxProperties*>(Properties());
    // No live editor is consulted here, so the item is found by its text, after the base
    // conversion has run. A text that is not among the items gives -1 and is drawn as ordinary
    // text.
    viewInfo->ItemIndex = properties->DropDownListStyle() == lsFixedList && properties->OnDrawItem()
                              ? properties->Items()->IndexOf(viewInfo->Text)
                              : -1;
    viewInfo->IsOwnerDrawing = viewInfo->ItemIndex != -1;
    return result;
}

TcxCustomComboBoxViewInfo::TcxCustomComboBoxViewInfo() {
    // The handler captures this, so a copy of it placed in another view info would still draw with
    // the fields of this one.
    CustomDrawHandler = [this](TcxCanvas* ACanvas, TRect& R) { DrawOwnerItem(ACanvas, R); };
}

void TcxCustomComboBoxViewInfo::DrawOwnerItem(TcxCanvas* ACanvas, TRect& R) {
    TOwnerDrawState state;
    // odComboBoxEdit tells the handler that it is painting the edit area and not a row of the
    // list, since the same event serves both.
    state.Include(odComboBoxEdit);
    if (Focused) {
        state.Include(odSelected);
        state.Include(odFocused);
    }
    // The font is assigned before its colour is set, because assigning a font brings its colour
    // along and would undo the choice made below.
    if (Font) ACanvas->Font()->Assign(Font);
    ACanvas->Brush()->SetColor(DrawSelectionBar ? TColor(clHighlight) : BackgroundColor());
    ACanvas->Font()->SetColor(DrawSelectionBar ? TColor(clHighlightText) : TextColor);
    auto* properties = dynamic_cast<TcxCustomComboBoxProperties*>(EditProperties);
    if (auto* combo = dynamic_cast<TcxCustomComboBox*>(Edit())) {
        TcxCustomComboBoxProperties* own = combo->Properties();
        if (own->OnDrawItem()) own->OnDrawItem()(combo, ACanvas, ItemIndex, R, state);
        TcxCustomComboBoxProperties* active = combo->ActiveProperties();
        if (combo->RepositoryItem() && active != own && active->OnDrawItem())
            active->OnDrawItem()(combo, ACanvas, ItemIndex, R, state);
    } else if (properties && properties->OnDrawItem()) {
        // Without a live editor the handler receives a null combo, so an OnDrawItem handler must
        // not use its first argument untested.
        properties->OnDrawItem()(nullptr, ACanvas, ItemIndex, R, state);
    }
}

// ==== Control

TcxCustomComboBox::TcxCustomComboBox(TComponent* AOwner) : TcxCustomDropDownEdit(AOwner) {}

TcxCustomComboBox::TcxCustomComboBox(TComponent* AOwner, bool AIsInplace) : TcxCustomDropDownEdit(AOwner, AIsInplace) {}

void TcxCustomComboBox::InitializeEdit() {
    TcxCustomDropDownEdit::InitializeEdit();
    TControlStyle style = ControlStyle();
    // Without csClickEvents a mouse click does not raise Click by itself; HandleInnerEditChange
    // raises it when the current item changes.
    style.Exclude(csClickEvents);
    SetControlStyle(style);
}

TcxComboBoxListBox* TcxCustomComboBox::ListBox() {
    return LookupData() ? dynamic_cast<TcxComboBoxListBox*>(LookupData()->ActiveControl()) : nullptr;
}

Integer TcxCustomComboBox::SelectedItem() { return HasLookupData() ? ILookupData()->GetListItemIndex() : -1; }

void TcxCustomComboBox::SetSelectedItem(Integer Value) {
    if (HasLookupData()) ILookupData()->SetListItemIndex(Value);
}

// An editor without lookup data may still open; one whose list is empty may not.
bool TcxCustomComboBox::CanDropDown() { return !HasLookupData() || !ILookupData()->IsEmpty(); }

void TcxCustomComboBox::GetPopupContentPreferredSize(TSize& ASize) {
    ASize = TSize{0, 0};
    // The size is zero until both the popup window and the lookup data exist.
    if (!PopupWindow() || !HasLookupData()) return;
    const TSize M = PopupWindow()->GetMaxVisualAreaSize();
    TcxCustomComboBoxProperties* properties = ActiveProperties();
    Integer limit = M.cx;
    // A popup that can neither be resized nor widen itself has a known content width, and passing
    // it as the limit lets the lookup data reserve height for a horizontal bar. With PopupWidth 0,
    // an owner of 120 and edges of 1 + 1, the limit is 118.
    if (!properties->PopupSizeable() && !properties->PopupAutoSize()) {
        TRect E;
        PopupWindow()->ViewInfo()->GetClientExtent(E);
        Integer width = properties->PopupWidth();
        if (width < 1) width = GetPopupOwnerRect().Width();
        limit = std::min(width - E.Left - E.Right, M.cx);
    }
    ASize = ILookupData()->GetVisualAreaPreferredSize(M.cy, limit);
}

void TcxCustomComboBox::InitializePopupWindow() {
    TcxCustomDropDownEdit::InitializePopupWindow();
    // A sizeable list always has the panel band with the grip.
    PopupWindow()->SetSysPanelStyle(ActiveProperties()->PopupSizeable());
}

void TcxCustomComboBox::SetupPopupWindow() {
    TcxCustomDropDownEdit::SetupPopupWindow();
    if (TcxComboBoxListBox* list = ListBox()) list->Invalidate();
}

void TcxCustomComboBox::PopupWindowShowed(TObject* Sender) {
    TcxCustomDropDownEdit::PopupWindowShowed(Sender);
    TcxComboBoxListBox* list = ListBox();
    TPoint cursor;
    GetCursorPos(&cursor);
    // Windows can send a mouse move when a window appears under a resting cursor. The lock set
    // here makes the list's MouseMove drop that move, so the highlight stays on the current item.
    if (list && ILookupData()->IsMouseOverList(cursor)) FPopupMouseMoveLocked = true;
}

void TcxCustomComboBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TcxCustomDropDownEdit::MouseMove(Shift, X, Y);
    TcxComboBoxListBox* list = ListBox();
    // Goes on only while the editor holds the mouse capture and the list is open, that is, during
    // a drag that began on the editor.
    if (!list || !MouseCapture() || !DroppedDown() || !list->HandleAllocated()) return;
    TPoint cursor;
    GetCursorPos(&cursor);
    const TPoint inPopup = PopupWindow()->ScreenToClient(cursor);
    const TRect client = PopupWindow()->ViewInfo()->ClientRect;
    if (!PtInRect(&client, inPopup) || !ILookupData()->IsMouseOverList(cursor)) return;
    // The press that began on the editor goes on in the list, which then follows the drag.
    const TPoint P = list->ScreenToClient(cursor);
    // The editor gives up the capture before the press is sent, because the list's DefaultHandler
    // takes the capture for itself when the popup leaves the focus alone. Done the other way
    // round, this call could take it away from the list again.
    SetCaptureControl(nullptr);
    SendMessage(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(P.X, P.Y));
}

void TcxCustomComboBox::HandleInnerEditChange(TObject* Sender) {
    if (!HasLookupData()) {
        TcxCustomDropDownEdit::HandleInnerEditChange(Sender);
        return;
    }
    // The key is remembered before the text reaches the list; comparing it afterwards shows
    // whether the current item has changed.
    const Variant oldKey = ILookupData()->GetCurrentKey();
    {
        // Clicks and change events stay locked while the text and the list are brought into line,
        // so the intermediate steps raise none. The guard unlocks the clicks even if something
        // throws.
        LockClick(true);
        TScopeGuard unlock([this] { LockClick(false); });
        WithChangeEventsLocked([this, Sender] {
            TcxCustomDropDownEdit::HandleInnerEditChange(Sender);
            if (!PassesTextChangeToLookupData()) return;
            LookupData()->TextChanged();
            if (TakesTextForQueuedOpening()) SyncEditValueFromText();
        });
    }
    // This test stands outside the block so that the click lock is already released; inside it the
    // click would be held back.
    if (!VarIsEqualEx(oldKey, ILookupData()->GetCurrentKey()) && ActiveProperties()->IncrementalSearch())
        MarkModifiedAndClick();
}

// The editor's own text settings (a search completing the text, a chosen item written back)
// lock the notification; an open list always follows the text, and so does one whose opening
// is still queued when no incremental search will find the item for it; in free-text style a
// closed editor follows only a text the user changed away from the current item's.
bool TcxCustomComboBox::PassesTextChangeToLookupData() {
    if (IsLookupDataTextChangedLocked() || IsEditModeSetting()) return false;
    if (DroppedDown()) return true;
    if (!AllowsIncrementalSearch() && IsShowQueued()) return true;
    if (EditingStyle() != esEdit) return true;
    // The comparison ignores case, so typing "red" while the current item is "Red" does not reach
    // a closed list.
    return Focused() && !AnsiSameText(Text(), ILookupData()->GetDisplayText(ILookupData()->GetCurrentKey()));
}

// The opening that waits in the queue focuses the editor, and the focus shows the edit value:
// an editor that is not focused takes a text that reached its list meanwhile as its value, so
// the list opens on the text's item and the text stays. A list style takes only a text its
// list holds; any other leaves the value as it was.
bool TcxCustomComboBox::TakesTextForQueuedOpening() {
    if (Focused() || DroppedDown() || !IsShowQueued()) return false;
    Variant text(Text());
    return ActiveProperties()->IsDisplayValueValid(text, false);
}

void TcxCustomComboBox::DblClick() {
    TcxCustomDropDownEdit::DblClick();
    // Tested after the base call, which may itself have opened the list. A revertable combo steps
    // to its next item only while closed.
    if (DroppedDown() || !ActiveProperties()->Revertable() || !HasLookupData()) return;
    WithChangeEventsLocked([this] {
        const Variant oldKey = ILookupData()->GetCurrentKey();
        {
            LockClick(true);
            TScopeGuard unlock([this] { LockClick(false); });
            ILookupData()->Go(egdNext, true);
        }
        // If the step led back to the same key, as it can with a single item, there is nothing to
        // post.
        if (VarIsEqualEx(oldKey, ILookupData()->GetCurrentKey())) return;
        // Validation comes last in the chain, so it runs only when posting is possible and
        // ImmediatePost is set.
        if (CanPostEditValue() && ActiveProperties()->ImmediatePost() && ValidateWithPropertiesOptions(false))
            InternalPostEditValue(false);
    });
}

// InitializeEdit is called here and not in the base constructor, where a virtual call would not
// yet reach the overrides of a derived class.
TcxComboBox::TcxComboBox(TComponent* AOwner) : TcxCustomComboBox(AOwner) { InitializeEdit(); }

TcxComboBox::TcxComboBox(TComponent* AOwner, bool AIsInplace) : TcxCustomComboBox(AOwner, AIsInplace) {
    InitializeEdit();
}

// lsEditList is the one style that accepts free text; in the others the text has to match an item.
bool TcxComboBox::SupportsSpelling() {
    return CanSpellCheckText() && ActiveProperties()->DropDownListStyle() == lsEditList;
}

// ==== Filter helper

void TcxFilterComboBoxHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                   TcxCustomEditProperties* AEditProperties, bool AHasButtons) {
    // The base helper runs first, so the settings below win over what it took from the edit's
    // properties. The filter's combo thus behaves alike whatever the source's style: any text may
    // be typed, typing does not open the list and a double-click does not step through the items.
    TcxFilterDropDownEditHelper::InitializeProperties(AProperties, AEditProperties, AHasButtons);
    auto* properties = dynamic_cast<TcxCustomComboBoxProperties*>(AProperties);
    if (!properties) return;
    properties->SetButtonGlyph(nullptr);
    properties->SetDropDownRows(8);
    properties->SetDropDownListStyle(lsEditList);
    properties->SetImmediateDropDownWhenKeyPressed(false);
    properties->SetPopupAlignment(taLeftJustify);
    properties->SetRevertable(false);
}

// ==== Published properties and unit life

namespace {

// Shared by the two functions at the end of the file: registration runs only when Start() returns
// true, and its counterpart only when Finish() does.
TcxUnitStarts dropDownEditUnitStarts;

using TComboProperties = TcxComboBoxProperties;
using TDropDownProperties = TcxCustomDropDownEditProperties;
using TMaskProperties = TcxCustomMaskEditProperties;
using TTextProperties = TcxCustomTextEditProperties;

// The list's settings come before its items, and the items before the control's ItemIndex
// (written after Properties), so that a stored index meets its items.
[[maybe_unused]] const bool comboBoxPropertiesPublished = PublishProperties(
    TcxComboBoxProperties::StaticClass(),
    {cxEditPublished::AssignedValues(),
     cxEditPublished::CaseInsensitive(),
     cxEditPublished::CharCase(),
     PublishedProperty(u"DropDownAutoWidth", &TComboProperties::DropDownAutoWidth,
                       &TComboProperties::SetDropDownAutoWidth)
         .Default(true),
     PublishedProperty(u"DropDownListStyle", &TComboProperties::DropDownListStyle,
                       &TComboProperties::SetDropDownListStyle)
         .Default(lsEditList),
     PublishedProperty(u"DropDownRows", &TComboProperties::DropDownRows, &TComboProperties::SetDropDownRows)
         .Default(8),
     PublishedProperty(u"DropDownSizeable", &TComboProperties::DropDownSizeable,
                       &TComboProperties::SetDropDownSizeable)
         .Default(false),
     PublishedProperty(u"DropDownWidth", &TComboProperties::DropDownWidth, &TComboProperties::SetDropDownWidth)
         .Default(0),
     cxEditPublished::HideSelection(),
     cxEditPublished::IgnoreMaskBlank(),
     PublishedProperty(u"ImmediateDropDownWhenActivated", &TDropDownProperties::ImmediateDropDownWhenActivated,
                       &TDropDownProperties::SetImmediateDropDownWhenActivated)
         .Default(false),
     PublishedProperty(u"ImmediateDropDownWhenKeyPressed", &TDropDownProperties::ImmediateDropDownWhenKeyPressed,
                       &TDropDownProperties::SetImmediateDropDownWhenKeyPressed)
         .Default(true),
     PublishedProperty(u"ImmediateUpdateText", &TTextProperties::ImmediateUpdateText,
                       &TTextProperties::SetImmediateUpdateText)
         .Default(false),
     cxEditPublished::IncrementalSearch(),
     PublishedProperty(u"ItemHeight", &TComboProperties::ItemHeight, &TComboProperties::SetItemHeight).Default(0),
     PublishedProperty(u"Sorted", &TComboProperties::Sorted, &TComboProperties::SetSorted).Default(false),
     PublishedProperty(u"Items", &TComboProperties::Items, &TComboProperties::SetItems),
     cxEditPublished::MaskKind(),
     cxEditPublished::Nullstring(),
     cxEditPublished::OEMConvert(),
     PublishedProperty(u"PopupAlignment", &TDropDownProperties::PopupAlignment,
                       &TDropDownProperties::SetPopupAlignment)
         .Default(taLeftJustify),
     PublishedProperty(u"PostPopupValueOnTab", &TDropDownProperties::PostPopupValueOnTab,
                       &TDropDownProperties::SetPostPopupValueOnTab)
         .Default(false),
     PublishedProperty(u"Revertable", &TComboProperties::Revertable, &TComboProperties::SetRevertable)
         .Default(false),
     cxEditPublished::UseNullString(),
     PublishedProperty(u"ButtonGlyph", &TDropDownProperties::ButtonGlyph, &TDropDownProperties::SetButtonGlyph),
     cxEditPublished::EditMask<TComboProperties>(),
     cxEditPublished::ImeMode(),
     cxEditPublished::ImeName(),
     cxEditPublished::MaxLength<TComboProperties>(),
     PublishedProperty(u"OnCloseUp", &TDropDownProperties::OnCloseUp, &TDropDownProperties::SetOnCloseUp),
     PublishedProperty(u"OnDrawItem", &TComboProperties::OnDrawItem, &TComboProperties::SetOnDrawItem),
     PublishedProperty(u"OnInitPopup", &TDropDownProperties::OnInitPopup, &TDropDownProperties::SetOnInitPopup),
     PublishedProperty(u"OnMeasureItem", &TComboProperties::OnMeasureItem, &TComboProperties::SetOnMeasureItem),
     cxEditPublished::OnNewLookupDisplayText(),
     PublishedProperty(u"OnPopup", &TDropDownProperties::OnPopup, &TDropDownProperties::SetOnPopup)}) &&
    UnpublishInherited(TcxComboBoxProperties::StaticClass(),
                       {u"Buttons", u"ClickKey", u"OnButtonClick", u"OnClosePopup", u"UseMouseWheel"});

Integer ReadComboItemIndex(TcxComboBox* AEdit) { return AEdit->ItemIndex(); }
void WriteComboItemIndex(TcxComboBox* AEdit, Integer AValue) { AEdit->SetItemIndex(AValue); }

// The initializer does its work during static initialization; the constant only gives it a place
// to run. The steps are joined by &&, so a step that returns false stops those after it.
[[maybe_unused]] const bool comboBoxPublished = PublishProperties(
    TcxComboBox::StaticClass(),
    {PublishedPropertyOf<TcxComboBox>(u"Properties", &TcxComboBox::Properties, &TcxComboBox::SetProperties),
     PublishedPropertyOf<TcxComboBox>(u"ItemIndex", &ReadComboItemIndex, &WriteComboItemIndex).Default(-1),
     PublishedPropertyOf<TcxComboBox>(u"Style", &TcxComboBox::Style, &TcxComboBox::SetStyle),
     PublishedPropertyOf<TcxComboBox>(u"StyleDisabled", &TcxComboBox::StyleDisabled, &TcxComboBox::SetStyleDisabled),
     PublishedPropertyOf<TcxComboBox>(u"StyleFocused", &TcxComboBox::StyleFocused, &TcxComboBox::SetStyleFocused),
     PublishedPropertyOf<TcxComboBox>(u"StyleHot", &TcxComboBox::StyleHot, &TcxComboBox::SetStyleHot)}) &&
    PublishInherited(TcxComboBox::StaticClass(), {u"BeepOnEnter", u"Text", u"TextHint"}) &&
    PublishInherited(TcxComboBox::StaticClass(), cxEditPublished::TextEditorControlProperties()) &&
    PublishInherited(TcxComboBox::StaticClass(), cxEditPublished::EditorEvents());

}  // namespace

void cxDropDownEditInitialization() {
    if (!dropDownEditUnitStarts.Start()) return;
    // The combo's properties are registered together with a filter helper, the popup edit's
    // without one, which is why finalization names only the combo's pair.
    RegisterEditPropertiesAndFilterHelper(TcxComboBoxProperties::StaticClass(),
                                          LoadResString(&scxSEditRepositoryComboBoxItem),
                                          TcxFilterComboBoxHelper::StaticClass());
    GetEditPropertiesRegistry()->Register(TcxPopupEditProperties::StaticClass(),
                                          LoadResString(&scxSEditRepositoryPopupItem));
    // This RegisterClass takes a class reference and makes the control known by class; it is not
    // the Win32 function that registers a window class.
    RegisterClass(TcxComboBox::StaticClass());
    RegisterClass(TcxPopupEdit::StaticClass());
}

void cxDropDownEditFinalization() {
    if (!dropDownEditUnitStarts.Finish()) return;
    // Must name the same pair of classes that was registered in cxDropDownEditInitialization.
    UnregisterFilterHelper(TcxComboBoxProperties::StaticClass(), TcxFilterComboBoxHelper::StaticClass());
}
