// Lookup data: a text editor's lookup items as choices (current item, prefix search, stepping
// by direction and page) and the list box that shows them in a drop-down.

#include "controls/editors/cxTextEditProperties.h"

#include "controls/core/cxVariants.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "platform/rtl/Strings.h"
#include "platform/win/DrawText.h"

#include <algorithm>

namespace {

// A key as an item index; anything that is not a number is no item.
Integer KeyToIndex(const Variant& AKey) {
    // -1 and -2 differ for InternalSetCurrentKey: -1 clears the current item, -2 is out of range
    // and ignored. Null gives -1; 5000000000 gives -2 instead of being cut down by the cast to
    // some other index.
    if (VarIsNullOrEmpty(AKey) || !VarIsNumeric(AKey)) return -1;
    const Int64 key = AKey.AsInt64();
    if (key < -1 || key > cxMaxInt) return -2;
    return static_cast<Integer>(key);
}

}  // namespace

// ---- TcxCustomTextEditLookupData: life and owner

TcxCustomTextEditLookupData::TcxCustomTextEditLookupData(TPersistent* AOwner)
    : TcxInterfacedPersistent(AOwner), FOwner(AOwner) {
    // The list can be freed by someone else, for instance by its parent; the notification then
    // drops the pointer so that the FList checks hold.
    FListFreeNotificator = std::make_unique<TcxFreeNotificator>(nullptr);
    FListFreeNotificator->SetOnFreeNotification([this](TComponent* AComponent) {
        if (AComponent == FList) FList = nullptr;
    });
}

TcxCustomTextEditLookupData::~TcxCustomTextEditLookupData() {
    // The list may outlive this object and its handler captures this, so the handler and the
    // notification are taken off. The list itself is not deleted here.
    if (FList) {
        FList->SetOnSelectItem(nullptr);
        FListFreeNotificator->RemoveSender(FList);
    }
}

IcxTextEditControl* TcxCustomTextEditLookupData::OwnerControl() const {
    return dynamic_cast<IcxTextEditControl*>(FOwner);
}

TcxCustomEdit* TcxCustomTextEditLookupData::OwnerEdit() const { return dynamic_cast<TcxCustomEdit*>(FOwner); }

// The owner may be a text edit control, another edit or the properties themselves, tried in that
// order. The result can be null, and the callers here provide for that.
TcxCustomTextEditProperties* TcxCustomTextEditLookupData::ActiveProperties() {
    if (IcxTextEditControl* control = OwnerControl()) return control->GetActiveTextProperties();
    if (TcxCustomEdit* edit = OwnerEdit()) return dynamic_cast<TcxCustomTextEditProperties*>(edit->ActiveProperties());
    return dynamic_cast<TcxCustomTextEditProperties*>(FOwner);
}

String TcxCustomTextEditLookupData::OwnerText() {
    IcxTextEditControl* control = OwnerControl();
    return control ? control->GetControlText() : String();
}

TcxEditEditingStyle TcxCustomTextEditLookupData::EditingStyle() {
    TcxCustomTextEditProperties* properties = ActiveProperties();
    return properties ? properties->ResolveEditingStyle() : esEdit;
}

// An owner that is no edit has nobody to ask, so editing counts as allowed.
bool TcxCustomTextEditLookupData::OwnerAllowsEditing() {
    TcxCustomEdit* edit = OwnerEdit();
    return !edit || edit->DoEditing();
}

void TcxCustomTextEditLookupData::FireSelectItem() {
    if (FOnSelectItem) FOnSelectItem(this);
}

// ---- Items

String TcxCustomTextEditLookupData::GetItemText(Integer AIndex) {
    // AIndex is not checked against the count here; the callers keep it in range.
    TcxCustomTextEditProperties* properties = ActiveProperties();
    return properties ? properties->LookupItems()->Get(AIndex) : String();
}

Integer TcxCustomTextEditLookupData::GetLookupItemCount() {
    TcxCustomTextEditProperties* properties = ActiveProperties();
    return properties ? properties->LookupItems()->Count() : 0;
}

String TcxCustomTextEditLookupData::GetDisplayText(const Variant& AKey) {
    const Integer index = KeyToIndex(AKey);
    if (index < 0 || index >= GetLookupItemCount()) return String();
    return GetItemText(index);
}

// Compares whole texts without regard to letter case, unlike the prefix match in LocateItem.
bool TcxCustomTextEditLookupData::Find(const String& AText) {
    const Integer count = GetLookupItemCount();
    for (Integer i = 0; i < count; ++i)
        if (AnsiSameText(GetItemText(i), AText)) return true;
    return false;
}

// ---- Current key and highlight

void TcxCustomTextEditLookupData::UpdateListHighlight(Integer AIndex) {
    const Integer count = GetLookupItemCount();
    // An index outside the items is ignored, and so is the one already highlighted. -1 is let
    // through again, because the list may still show a selection that has to go.
    if (AIndex < -1 || AIndex >= count || (AIndex == FItemIndex && FItemIndex != -1)) return;
    if (FList && count > 0) {
        // Through the first item, so that the list really drops its selection.
        if (AIndex == -1) FList->SetItemIndex(0);
        // The list answers SetItemIndex through HandleListSelectItem, which writes FItemIndex too.
        // The passage through item 0 therefore sets it to 0 for a moment, and the assignment below
        // must come last.
        FList->SetItemIndex(AIndex);
    }
    FItemIndex = AIndex;
}

// Moves the current item and the highlight together without firing OnSelectItem. -1 clears both,
// another index outside the items changes nothing.
void TcxCustomTextEditLookupData::InternalSetCurrentKey(Integer AIndex) {
    if (AIndex < -1 || AIndex >= GetLookupItemCount()) return;
    FCurrentKey = AIndex;
    UpdateListHighlight(AIndex);
}

void TcxCustomTextEditLookupData::SetCurrentKey(const Variant& AKey) {
    const Integer oldKey = FCurrentKey;
    const Integer key = KeyToIndex(AKey);
    InternalSetCurrentKey(key);
    IcxTextEditControl* control = OwnerControl();
    // The previous state is put back rather than false, so a lock set by an outer caller, such as
    // the editor's character search, outlasts this call.
    const bool wasLocked = control && control->IsLookupDataTextChangedLocked();
    if (control) control->SetLookupDataTextChangedLocked(true);
    TScopeGuard unlock([control, wasLocked] {
        if (control) control->SetLookupDataTextChangedLocked(wasLocked);
    });
    // Also true when InternalSetCurrentKey refused the key, hence the range test before
    // GetItemText: key 9 with three items ends here without an event.
    if (FCurrentKey == oldKey) {
        // The same item again refreshes the text only when the text no longer shows it.
        if (key >= 0 && key < GetLookupItemCount() && GetItemText(key) != OwnerText()) FireSelectItem();
    } else {
        FireSelectItem();
    }
}

// Makes the highlighted item the current one. With editing refused, only the item that is already
// current can be selected.
void TcxCustomTextEditLookupData::SelectItem() {
    if (FItemIndex == -1) return;
    if (FCurrentKey != FItemIndex && !OwnerAllowsEditing()) return;
    const Variant oldKey = GetCurrentKey();
    SetCurrentKey(Variant(FItemIndex));
    // SetCurrentKey stays silent for an unchanged item whose text already shows, but choosing it
    // again must still reach the handler.
    if (VarIsEqualEx(oldKey, GetCurrentKey())) FireSelectItem();
}

void TcxCustomTextEditLookupData::CloseUp() {
    IcxTextEditControl* control = OwnerControl();
    if (control && control->IsEditModeSetting()) return;
    // A highlight that was moved but not selected goes back to the current item when the list
    // closes.
    UpdateListHighlight(FCurrentKey);
}

// ---- Search

void TcxCustomTextEditLookupData::ClearCurrentKeyByStyle(bool AExact, const String& AText) {
    // Decides whether a failed search loses the current item. Free text loses it at once. An edit
    // list keeps it while a typed prefix fails but loses it for empty text; a fixed list keeps it
    // in both cases. A failed exact search clears it in these styles too.
    bool clear = false;
    switch (EditingStyle()) {
        case esEdit:
        case esNoEdit:
            clear = true;
            break;
        case esEditList:
            clear = AExact || AText.empty();
            break;
        case esFixedList:
            clear = AExact;
            break;
    }
    if (clear) InternalSetCurrentKey(-1);
}

bool TcxCustomTextEditLookupData::LocateItem(String& AText, String& ATail, bool ANext, bool AExact) {
    const Integer count = GetLookupItemCount();
    if (count == 0) {
        ClearCurrentKeyByStyle(AExact, AText);
        return false;
    }
    TcxCustomTextEditProperties* properties = ActiveProperties();
    // In MRU mode an exact search wants the whole text: "Ber" does not pick "Berlin", it clears
    // the current item.
    if (AExact && properties && properties->MRUMode()) {
        for (Integer i = 0; i < count; ++i)
            if (AnsiSameText(GetItemText(i), AText)) {
                ATail.clear();
                InternalSetCurrentKey(i);
                return true;
            }
        InternalSetCurrentKey(-1);
        return false;
    }
    // ANext continues behind the highlighted item; otherwise the search starts at the first one.
    const Integer start = ANext ? FItemIndex : -1;
    const std::size_t length = AText.size();
    // An empty prefix would match the first item, so it is treated as not found.
    if (length > 0)
        for (Integer i = std::max(start + 1, 0); i < count; ++i) {
            const String item = GetItemText(i);
            // The first match in list order wins: with "Bern" before "Berlin", "be" finds "Bern".
            if (item.size() < length || !AnsiSameText(std::u16string_view(item).substr(0, length), AText)) continue;
            // Outside free editing the typed part takes the item's letter case, "be" becoming
            // "Be"; free editing keeps it as typed.
            if (EditingStyle() != esEdit) AText = item.substr(0, length);
            ATail = item.substr(length);
            InternalSetCurrentKey(i);
            return true;
        }
    ClearCurrentKeyByStyle(AExact, AText);
    return false;
}

bool TcxCustomTextEditLookupData::Locate(String& AText, String& ATail, bool ANext) {
    return LocateItem(AText, ATail, ANext, false);
}

void TcxCustomTextEditLookupData::TextChanged() {
    IcxTextEditControl* control = OwnerControl();
    if (control && control->IsEditModeSetting()) return;
    String text = OwnerText();
    // Keeps the highlight when its item already shows this text. Items may repeat, and a new
    // search would jump from the second of two equal items to the first.
    if (FItemIndex < GetLookupItemCount() && AnsiSameText(GetDisplayText(Variant(FItemIndex)), text)) return;
    String tail;
    // Works on a copy of the text and drops the tail, so the current item may change but the
    // owner's text does not.
    LocateItem(text, tail, false, true);
}

// ---- Stepping

void TcxCustomTextEditLookupData::Go(TcxEditLookupDataGoDirection ADirection, bool ACircular) {
    const Integer count = GetLookupItemCount();
    if (count == 0) return;
    // Steps start from the highlight, which may be ahead of the current item while the list is
    // open.
    const Integer current = FItemIndex != -1 ? FItemIndex : FCurrentKey;
    TcxCustomTextEditProperties* properties = ActiveProperties();
    const Integer page = properties ? properties->GetLookupPageSize() : 8;
    const Integer last = count - 1;
    Integer target = current;
    switch (ADirection) {
        case egdBegin:
            target = 0;
            break;
        case egdEnd:
            target = last;
            break;
        case egdNext:
            // With nothing highlighted, -1 + 1 gives the first item.
            if (current == last)
                target = ACircular ? 0 : current;
            else
                target = current + 1;
            break;
        case egdPrev:
            // Both the first item and -1 lead below 0; without ACircular they stay where they are.
            target = current - 1;
            if (target < 0) target = ACircular ? last : current;
            break;
        case egdPageUp:
            if (current == -1) {
                target = ACircular ? last : -1;
            } else {
                // A page step keeps one item of overlap: page 8 from item 20 goes to 13. From item
                // 3 it would be -4 and stops at 0; only from item 0 itself does ACircular go round
                // to the last.
                target = current - page + 1;
                if (target < 0) target = ACircular && current == 0 ? last : 0;
            }
            break;
        case egdPageDown:
            if (current == -1) {
                // A page from nowhere ends on the page's last item, or on the last item of a
                // shorter list.
                target = std::min(page - 1, last);
            } else {
                // The mirror of page up: page 8 from item 3 goes to 10, or to 8 in a list of nine
                // items.
                target = current + page - 1;
                if (target >= count) target = ACircular && current == last ? 0 : last;
            }
            break;
    }
    // While the list shows, a step moves just the highlight, and the value waits for SelectItem.
    // ImmediateUpdateText with editing allowed, or a list that is not showing, changes the current
    // item at once.
    const bool listShown = FList && FList->IsVisible();
    if (!listShown || (properties && properties->ImmediateUpdateText() && OwnerAllowsEditing()))
        SetCurrentKey(Variant(target));
    else
        UpdateListHighlight(target);
}

// ---- The list

TWinControl* TcxCustomTextEditLookupData::GetActiveControl() { return FList; }

Integer TcxCustomTextEditLookupData::GetListItemIndex() { return FList ? FList->ItemIndex() : -1; }

void TcxCustomTextEditLookupData::SetListItemIndex(Integer AIndex) {
    if (FList) FList->SetItemIndex(AIndex);
}

// The list moves the highlight alone; FCurrentKey stays until SelectItem takes it over.
void TcxCustomTextEditLookupData::HandleListSelectItem(TObject*) {
    if (FList) FItemIndex = FList->ItemIndex();
}

void TcxCustomTextEditLookupData::SyncListItemCount() {
    if (FList) FList->AdjustItemCount(GetLookupItemCount());
}

// P is in screen coordinates. PtInRect leaves out the right and bottom edges.
bool TcxCustomTextEditLookupData::IsMouseOverList(const TPoint& P) {
    if (!FList) return false;
    const TPoint local = FList->ScreenToClient(P);
    const TRect client = FList->ClientRect();
    return PtInRect(&client, local);
}

void TcxCustomTextEditLookupData::PositionVisualArea(const TRect& AClientRect) {
    if (!FList) return;
    FList->SetBoundsRect(AClientRect);
    // The unchanged width is set again because SetScrollWidth goes through 0, which refreshes the
    // bar for the new bounds.
    if (FList->HandleAllocated()) FList->SetScrollWidth(FList->ScrollWidth());
}

void TcxCustomTextEditLookupData::Initialize(TWinControl* AVisualControlsParent) {
    // The list is created once and reused by later calls, which refresh its colour, font, parent
    // and items. Without a list class FList stays null, and TextChanged below still runs.
    if (!FList) {
        if (TClass listClass = GetListBoxClass()) {
            FList = listClass->Create<TcxCustomEditListBox>(AVisualControlsParent);
            FListFreeNotificator->AddSender(FList);
        }
    }
    if (FList) {
        if (IcxTextEditControl* control = OwnerControl()) {
            FList->SetColor(control->GetListBackgroundColor());
            if (TFont* font = control->GetListFont()) {
                FList->Font()->Assign(font);
                if (FList->Canvas()) FList->Canvas()->Font()->Assign(font);
            }
            if (FList->Canvas()) FList->Canvas()->Brush()->SetColor(control->GetListBackgroundColor());
        }
        FList->SetParent(AVisualControlsParent);
        FList->SetOnSelectItem([this](TObject* Sender) { HandleListSelectItem(Sender); });
        // The rows must exist before the index is set. The handler is already attached, so
        // SetItemIndex reports back to HandleListSelectItem.
        FList->AdjustItemCount(GetLookupItemCount());
        FList->SetItemIndex(FItemIndex);
        FList->UpdateListLayout();
    }
    TextChanged();
}

// ---- TcxCustomEditListBox

TcxCustomEditListBox::TcxCustomEditListBox(TComponent* AOwner) : TcxCustomInnerListBox(AOwner) {
    SetBorderStyle(bsNone);
}

// From the list's font itself: the same with or without a window, and the list's canvas, which
// may be in the middle of drawing an item, is left as it is.
Integer TcxCustomEditListBox::GetItemHeight(Integer) { return CheckTouchModeMinSize(GetFontHeight(Font())); }

Integer TcxCustomEditListBox::GetHeight(Integer ARowCount, Integer) { return ARowCount * GetItemHeight(-1); }

Integer TcxCustomEditListBox::GetItemWidth(Integer AIndex) { return GetFontTextExtent(Font(), GetItemText(AIndex)).cx; }

// HandleAllocated goes first, because asking a control for Handle creates its window.
bool TcxCustomEditListBox::IsVisible() { return HandleAllocated() && IsWindowVisible(Handle()); }

void TcxCustomEditListBox::SetScrollWidth(Integer AValue) {
    // Through 0, so that the platform refreshes the bar even for the same width.
    TcxCustomInnerListBox::SetScrollWidth(0);
    TcxCustomInnerListBox::SetScrollWidth(AValue);
}

String TcxCustomEditListBox::GetItemText(Integer AIndex) { return Items()->Get(AIndex); }

// Clicks and index changes from code both end here, so the lookup data hears of them in the same
// way.
void TcxCustomEditListBox::SelectionMoved() {
    SetExternalScrollBarsParameters();
    if (FOnSelectItem) FOnSelectItem(this);
}

void TcxCustomEditListBox::SetItemIndex(Integer Value) {
    TcxCustomInnerListBox::SetItemIndex(Value);
    SelectionMoved();
}

void TcxCustomEditListBox::Click() {
    TcxCustomInnerListBox::Click();
    SelectionMoved();
}

void TcxCustomEditListBox::AdjustItemCount(Integer ACount) {
    TStrings* items = Items();
    items->BeginUpdate();
    // Ends the update even if adding a row throws. New rows are empty strings, surplus rows go
    // from the end, and a negative count empties the list.
    TScopeGuard endUpdate([items] { items->EndUpdate(); });
    while (items->Count() < ACount) items->Add(String());
    while (items->Count() > std::max(ACount, 0)) items->Delete(items->Count() - 1);
}

TcxCustomEdit* TcxCustomEditListBox::GetOwnerEdit() {
    // The nearest popup window up the owner chain names the edit. A list outside a popup has none,
    // so the result is null.
    for (TComponent* owner = Owner(); owner; owner = owner->Owner())
        if (auto* popup = dynamic_cast<TcxCustomPopupWindow*>(owner))
            return dynamic_cast<TcxCustomEdit*>(popup->OwnerControl());
    return nullptr;
}

bool TcxCustomEditListBox::DrawsFocusRect() {
    auto* control = dynamic_cast<IcxTextEditControl*>(GetOwnerEdit());
    TcxCustomTextEditProperties* properties = control ? control->GetActiveTextProperties() : nullptr;
    if (!properties) return false;
    const TcxEditEditingStyle style = properties->ResolveEditingStyle();
    return style == esFixedList || style == esNoEdit;
}

void TcxCustomEditListBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
    if (DrawListItem(Index, Rect, State)) return;
    TCanvas* canvas = Canvas();
    // The background is filled before the index check, so a row without an item is still painted.
    canvas->FillRect(Rect);
    if (Index < 0 || Index >= Items()->Count()) return;
    TRect R = Rect;
    // DT_NOPREFIX shows an ampersand as itself instead of underlining the next character.
    UINT flags = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    if (IsRightToLeft()) {
        flags |= DT_RTLREADING | DT_RIGHT;
        R.Right -= 2;
    } else {
        R.Left += 2;
    }
    const String text = GetItemText(Index);
    ::DrawText(canvas->Handle(), text.c_str(), static_cast<int>(text.size()), &R, flags);
}

void TcxCustomEditListBox::MeasureItem(Integer, Integer& Height) { Height = GetItemHeight(-1); }

void TcxCustomEditListBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TcxCustomInnerListBox::MouseMove(Shift, X, Y);
    if (MouseCapture() || !FHotTrack) return;
    const Integer index = ItemAtPos(TPoint{X, Y}, true);
    // The selection follows the mouse, and through SetItemIndex so does the highlight. Comparing
    // with the present index avoids a new event for every move within one row.
    if (index >= 0 && index != ItemIndex()) SetItemIndex(index);
}

bool TcxCustomEditListBox::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (TcxCustomInnerListBox::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    // Sends line scroll messages, which move the view and leave the selected item alone. The wheel
    // is reported as handled even at the end of the list.
    const WPARAM code = WheelDelta <= 0 ? SB_LINEDOWN : SB_LINEUP;
    for (Integer i = 0; i < Mouse()->WheelScrollLines(); ++i) Perform(WM_VSCROLL, code, 0);
    return true;
}

void TcxCustomEditListBox::WndProc(TMessage& Message) {
    TcxCustomInnerListBox::WndProc(Message);
    if (Message.Msg == CM_SHOWINGCHANGED && HandleAllocated()) {
        // Drawn as focused without taking the focus.
        TMessage focus{};
        focus.Msg = WM_SETFOCUS;
        // The message goes straight to the window's default handling, so the real focus stays
        // where it is.
        DefaultHandler(focus);
    }
}
