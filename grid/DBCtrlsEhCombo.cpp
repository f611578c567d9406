// The data-aware combo box: texts with optional key values, completion of typed text, and
// the drop-down list of items.

#include "grid/DBCtrlsEh.h"

#include "platform/rtl/Strings.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Forms.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Cursors.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/Text.h"

namespace {

// Whether Item begins with Prefix, without case.
bool ComboItemStartsWith(const String& Item, const String& Prefix) {
    // The length is tested first, so an item shorter than the prefix cannot match. "lo" fits
    // "London", and an empty prefix fits each item.
    return Item.size() >= Prefix.size() && AnsiSameText(Item.substr(0, Prefix.size()), Prefix);
}

bool IsComboListKey(WPARAM Key, bool Ctrl) {
    // Home and End go to the list only with Ctrl; alone they stay with the edit, where they move
    // the caret.
    return Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN ||
           ((Key == VK_HOME || Key == VK_END) && Ctrl);
}

}  // namespace

TCustomDBComboBoxEh::TCustomDBComboBoxEh(TComponent* AOwner) : TCustomDBEditEh(AOwner) {
    FItems = std::make_unique<TStringList>();
    FItems->SetOnChange([this](TObject* Sender) { ItemsChanged(Sender); });
    FKeyItems = std::make_unique<TStringList>();
    // Keys are told apart by case, so "a" and "A" can stand for two items, while item texts are
    // compared without case.
    FKeyItems->SetCaseSensitive(true);
    FKeyItems->SetOnChange([this](TObject* Sender) { KeyItemsChanged(Sender); });
    FDropDownBox = std::make_unique<TDropDownBoxEh>();
}

TCustomDBComboBoxEh::~TCustomDBComboBoxEh() {
    // Both handlers capture this and are taken off before the lists are destroyed.
    FItems->SetOnChange(nullptr);
    FKeyItems->SetOnChange(nullptr);
}

std::unique_ptr<TEditButtonEh> TCustomDBComboBoxEh::CreateEditButton() {
    return std::make_unique<TVisibleEditButtonEh>(this);
}

void TCustomDBComboBoxEh::SetImages(TCustomImageList* Value) {
    EditImage()->SetImages(Value);
    EditImage()->SetVisible(true);
}

// ---- Items and keys

void TCustomDBComboBoxEh::UpdateKeyBased() {
    FItemsCount = FItems->Count();
    // One key is enough to switch the whole control to key mode, where the value is a key and the
    // text is just its display.
    FKeyBased = FKeyItems->Count() > 0;
    if (FKeyBased) {
        // Only items that have both a text and a key can be chosen: 5 texts and 3 keys give a
        // count of 3.
        FItemsCount = std::min(FItems->Count(), FKeyItems->Count());
        // The base method is called by name because this class's InternalSetText would look the
        // empty text up among the items instead of clearing the edit.
        TCustomDBEditEh::InternalSetText(String());
    }
    UpdateReadOnlyState();
}

void TCustomDBComboBoxEh::ItemsChanged(TObject*) {
    // The count must be renewed first, since UpdateItemIndex searches up to FItemsCount.
    UpdateKeyBased();
    UpdateItemIndex();
    ResetFieldMaxLength();
}

void TCustomDBComboBoxEh::KeyItemsChanged(TObject*) {
    UpdateKeyBased();
    UpdateItemIndex();
    ResetFieldMaxLength();
    // New keys can give the same field value another text, so it is read again once the count and
    // the mode are settled.
    DataChanged();
}

void TCustomDBComboBoxEh::UpdateItemIndex() {
    const String text = Text();
    // The item is found by its text, and with equal texts the first one wins. FVarValue is not
    // touched.
    FItemIndex = -1;
    for (Integer i = 0; i < FItemsCount; ++i)
        if (AnsiSameText(FItems->Strings(i), text)) {
            FItemIndex = i;
            break;
        }
    if (FListVisible && FPopupListbox) FPopupListbox->SetItemIndex(FItemIndex);
    UpdateImageIndex();
}

Integer TCustomDBComboBoxEh::DoGetItemsList() {
    // The handler is asked for items only while there are none, so a list can be filled on first
    // need. Once filled, it is not asked again until it is emptied.
    if (FItems->Count() == 0 && FOnGetItemsList) FOnGetItemsList(this);
    return FItems->Count();
}

void TCustomDBComboBoxEh::InternalSetItemIndex(Integer Index) {
    if (Index == FItemIndex) return;
    // Items must be there before the range test, because filling the list renews FItemsCount
    // through ItemsChanged.
    DoGetItemsList();
    // An index outside the usable items means no item: with a count of 3 both -1 and 3 end as -1,
    // a Null value and an empty text.
    if (Index < 0 || Index >= FItemsCount) {
        FItemIndex = -1;
        FVarValue = Null();
    } else {
        FItemIndex = Index;
        if (FKeyBased) FVarValue = Variant(FKeyItems->Strings(Index));
    }
    UpdateImageIndex();
    if (FListVisible && FPopupListbox) FPopupListbox->SetItemIndex(FItemIndex);
    // The base method sets the text without searching for it again; the index is already known.
    TCustomDBEditEh::InternalSetText(FItemIndex >= 0 ? FItems->Strings(FItemIndex) : String());
}

void TCustomDBComboBoxEh::SetItemIndex(Integer Value) {
    if (Designing() && !DataIndependent()) return;
    ApplyValue([&] {
        InternalSetItemIndex(Value);
        FDataLink->Modified();
    });
}

// ---- Text and value

void TCustomDBComboBoxEh::ShowItemText() {
    // The base method is needed here too: this class's InternalSetText calls ShowItemText, so
    // calling it would go round in a circle.
    TCustomDBEditEh::InternalSetText(FItemIndex >= 0 ? FItems->Strings(FItemIndex) : String());
    UpdateImageIndex();
    if (FListVisible && FPopupListbox) FPopupListbox->SetItemIndex(FItemIndex);
}

void TCustomDBComboBoxEh::InternalSetText(const String& AText) {
    if (!FKeyBased) {
        inherited::InternalSetText(AText);
        UpdateItemIndex();
        return;
    }
    // In key mode a text that no item has changes nothing: index, value and display stay. With
    // "Red", "Green" and the keys "R", "G", the text "green" gives index 1, value "G" and the
    // display "Green".
    for (Integer i = 0; i < FItemsCount; ++i)
        if (AnsiSameText(FItems->Strings(i), AText)) {
            FItemIndex = i;
            FVarValue = Variant(FKeyItems->Strings(i));
            ShowItemText();
            return;
        }
}

void TCustomDBComboBoxEh::InternalSetValue(const Variant& AValue) {
    if (!FKeyBased) {
        inherited::InternalSetValue(AValue);
        UpdateItemIndex();
        return;
    }
    // The value is kept even if no key matches it. The display is then empty and the index -1, but
    // the value read back is still the one that was set.
    FVarValue = AValue;
    FItemIndex = -1;
    // Null is not searched for, since VarToStr turns it into an empty string, which could match an
    // empty key.
    if (!VarIsNull(AValue)) {
        const Integer found = FKeyItems->IndexOf(VarToStr(AValue));
        // A key beyond the last text has nothing to show and counts as not found.
        if (found >= 0 && found < FItemsCount) FItemIndex = found;
    }
    ShowItemText();
}

Variant TCustomDBComboBoxEh::InternalGetValue() { return FKeyBased ? FVarValue : inherited::InternalGetValue(); }

void TCustomDBComboBoxEh::PostTextToLink() {
    // In key mode the text on screen is not the value, so Value is sent. The edit text goes out
    // only for a free text without a field.
    if (!DataIndependent() || FKeyBased) FDataLink->SetText(VarToStrDef(Value(), String()));
    else FDataLink->SetText(EditText());
}

void TCustomDBComboBoxEh::DataChanged() {
    TField* f = Field();
    if (f) {
        if (f->Alignment() != FLastFieldAlignment) {
            FLastFieldAlignment = f->Alignment();
            Invalidate();
        }
        if (!FAssignedValues.Contains(evEditMaskEh)) TCustomMaskEdit::SetEditMask(f->EditMask());
        // The field's size limits typing only if no limit was set and the text itself is stored.
        // In key mode it would measure the key, not the longer text on display.
        if (!Designing() && (f->DataType() == ftString || f->DataType() == ftWideString) && MaxLength() == 0 &&
            !FKeyBased)
            SetMaxLength(f->Size());
        // A focused, changeable edit shows the plain text that can be typed back, otherwise the
        // formatted display text. Key mode takes the plain text at all times, because that is what
        // the keys are compared with.
        if ((FFocused && FDataLink->CanModify()) || FKeyBased)
            InternalSetValue(f->IsNull() ? Null() : Variant(f->Text()));
        else
            InternalSetText(f->DisplayText());
    } else if (DataIndependent()) {
        if (FKeyBased) InternalSetValue(FDataLink->DataIndependentValue);
        else InternalSetText(VarIsNull(FDataLink->DataIndependentValue) ? String() : VarToStrDef(FDataLink->DataIndependentValue, String()));
    } else {
        InternalSetText(String());
    }
    UpdateReadOnlyState();
    // Loading a value is not an edit by the user, so the mark is cleared after the text has been
    // set.
    if (HandleAllocated()) SetModified(false);
}

// In key mode the field holds the key, so an alignment that suits a number need not suit the
// item's text.
TAlignment TCustomDBComboBoxEh::DefaultAlignment() { return FKeyBased ? taLeftJustify : inherited::DefaultAlignment(); }

// Characters typed in key mode search the item texts, so letters must pass even if the field
// itself takes only digits.
bool TCustomDBComboBoxEh::IsValidFieldChar(Char Key) { return FKeyBased || inherited::IsValidFieldChar(Key); }

void TCustomDBComboBoxEh::ResetFieldMaxLength() {
    inherited::ResetFieldMaxLength();
    // Zero means no limit. A field of size 2 may hold the key while the item shown is much longer.
    if (FKeyBased && MaxLength() > 0) SetMaxLength(0);
}

void TCustomDBComboBoxEh::UpdateReadOnlyState() {
    if (!FItems) return;  // still being made
    // In key mode the edit is read-only at all times, because typed characters are turned into a
    // search. That does not make the value read-only: CanChangeValue decides about that.
    TCustomEdit::SetReadOnly(!FDataLink->Editing() || FReadOnly || FKeyBased);
}

Integer TCustomDBComboBoxEh::DefaultImageIndex() {
    // The image has the same number as the item unless the handler picks another. Without an item,
    // -1 is what the handler gets.
    FDefaultItemIndex = FItemIndex;
    if (FOnGetItemImageIndex) FOnGetItemImageIndex(this, FItemIndex, FDefaultItemIndex);
    return FDefaultItemIndex;
}

void TCustomDBComboBoxEh::UpdateImageIndex() {
    if (!FItems) return;
    inherited::UpdateImageIndex();
}

String TCustomDBComboBoxEh::ReadDisplayTextForPaintCopy() {
    if (!FKeyBased || !Field()) return inherited::ReadDisplayTextForPaintCopy();
    // Looks the field's key up directly and leaves FItemIndex alone, since the copy may show
    // another record than the edit does. An unknown key gives an empty text.
    const Integer found = FKeyItems->IndexOf(Field()->Text());
    const String text = found >= 0 && found < FItemsCount ? FItems->Strings(found) : String();
    // This text does not pass through the edit window, so the upper or lower case must be applied
    // here.
    if (CharCase() == ecUpperCase) return UpperCase(text);
    if (CharCase() == ecLowerCase) return LowerCase(text);
    return text;
}

void TCustomDBComboBoxEh::UpdateData() {
    // The handler runs before the value is written. The index is also -1 for a null key, so in key
    // mode the handler hears of that too.
    if (FOnNotInList && FItemIndex < 0) {
        bool recheck = false;
        FOnNotInList(this, Text(), recheck);
    }
    inherited::UpdateData();
}

void TCustomDBComboBoxEh::Clear() {
    if (!FKeyBased) {
        inherited::Clear();
        return;
    }
    // Emptying the display would leave the key in place, so key mode sets the value itself to
    // Null.
    SetValue(Null());
}

// ---- Searching

bool TCustomDBComboBoxEh::CanChangeValue() { return !FReadOnly && FDataLink->CanModify(); }

bool TCustomDBComboBoxEh::LocateItem(const String& AText, bool PrefixMode) {
    if (!CanChangeValue()) return false;
    const Integer old = FItemIndex;
    try {
        Integer found = -1;
        // The first match in list order wins. Prefix mode serves completion, the other mode wants
        // the whole text.
        for (Integer i = 0; i < FItemsCount && found < 0; ++i)
            if (PrefixMode ? ComboItemStartsWith(FItems->Strings(i), AText) : AnsiSameText(FItems->Strings(i), AText))
                found = i;
        if (found < 0) {
            // When the index is -1 already, this call returns at once and the typed text stays. In
            // key mode a failed search keeps the present item.
            if (!FKeyBased) InternalSetItemIndex(-1);
        } else {
            InternalSetItemIndex(found);
            // Selects the part that completion added. For "Lo" the text becomes "London" with
            // characters 2 to 6 selected, so the next letter typed replaces them, and the start of
            // the selection marks how far the search has come.
            if (HandleAllocated()) SetSel(static_cast<Integer>(AText.size()), static_cast<Integer>(Text().size()));
        }
    } catch (...) {
        InternalSetItemIndex(old);
        return false;
    }
    // Tells whether the item changed, not whether one was found. A further letter that still fits
    // the same item gives false, and the caller then does not mark the link as modified.
    return FItemIndex != old;
}

void TCustomDBComboBoxEh::ProcessSearchStr(const String& AText) {
    if (!(DataIndependent() || Field()) || !CanChangeValue() || !HandleAllocated()) return;
    const Integer length = static_cast<Integer>(Text().size());
    auto [start, end] = GetSel();
    if (AText == u"\b") {
        // The selection, anchored at the end, grows by one character to the left.
        if (start == 0 && end == length) SetSel(length, std::max(length - 1, 0));
        else SetSel(length, std::max(std::min(start, end) - 1, 0));
        return;
    }
    // The search text is what stands before the selection plus the new characters: "Lo" before the
    // selection and a typed "n" give "Lon".
    const String prefix = Text().substr(0, static_cast<std::size_t>(std::min(start, end))) + AText;
    FDataLink->Edit();
    // The items must be there before they can be searched.
    DoGetItemsList();
    if (LocateItem(prefix, true)) FDataLink->Modified();
}

void TCustomDBComboBoxEh::FreeTextCompletion(Char Key, Integer CaretBefore) {
    if (Key == 0 || Key == u'.' || GetKeyState(VK_CONTROL) < 0 || !HandleAllocated()) return;
    const Integer length = static_cast<Integer>(Text().size());
    auto [start, end] = GetSel();
    // With the caret at the end the whole text serves as a prefix and is completed. Backspace is
    // left out, since completion would put back the character just removed.
    if (start == end && end == length && Key != VK_BACK) {
        ProcessSearchStr(String());
    } else if (LocateItem(Text(), false)) {
        // In the middle of the text only a full match counts. The selection runs back from the end
        // to where the caret stood before the key.
        SetSel(static_cast<Integer>(Text().size()), CaretBefore);
    }
}

void TCustomDBComboBoxEh::SelectNextValue(bool IsPrior) {
    if (!CanChangeValue()) return;
    const Integer old = FItemIndex;
    Integer next = old;
    if (IsPrior) {
        // The ends do not wrap. With 3 items, going back from 0 stays at 0, while from -1 it goes
        // to 2 and going forward from -1 goes to 0. An empty list leaves -1 in both directions.
        if (old > 0) next = old - 1;
        else if (old < 0) next = FItemsCount - 1;
    } else if (old < FItemsCount - 1) {
        next = old + 1;
    }
    // The link is asked to edit only when there is another item to go to, so a key press at either
    // end does not start an edit.
    if (next == old || !FDataLink->Edit()) return;
    InternalSetItemIndex(next);
    FDataLink->Modified();
    if (FItemIndex != old && HandleAllocated()) SelectAll();
}

// ---- The list

TPopupListboxEh* TCustomDBComboBoxEh::EnsurePopupListbox() {
    // The list is made on first use and then kept, with the control as its owner.
    // FPopupListboxClass can supply a derived class.
    if (FPopupListbox) return FPopupListbox;
    FPopupListbox = FPopupListboxClass ? FPopupListboxClass->Create<TPopupListboxEh>(this) : new TPopupListboxEh(this);
    FPopupListbox->SetSubComponent(true);
    FPopupListbox->SetVisible(false);
    FPopupListbox->SetCtl3D(true);
    // The parent has to be set before HandleNeeded, as a child control cannot create its window
    // without one.
    FPopupListbox->SetParent(this);
    FPopupListbox->HandleNeeded();
    ShowWindow(FPopupListbox->Handle(), SW_HIDE);
    FPopupListbox->SetOnMouseUp([this](TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
        ListMouseUp(Sender, Button, Shift, X, Y);
    });
    FPopupListbox->SetOnGetImageIndex([this](TObject*, Integer ItemIndex, Integer& ImageIndex) {
        // The list asks the same handler as the edit, so both show the same image for an item.
        if (FOnGetItemImageIndex) FOnGetItemImageIndex(this, ItemIndex, ImageIndex);
    });
    return FPopupListbox;
}

void TCustomDBComboBoxEh::DropDown() {
    if (FListVisible) return;
    inherited::DropDown();
    // The event comes before the items are counted and measured, so a handler can still change
    // them for this opening.
    if (FOnDropDown) FOnDropDown(this);
    TPopupListboxEh* list = EnsurePopupListbox();
    DoGetItemsList();
    list->SetColor(Color());
    list->Font()->Assign(Font());
    TCustomImageList* images = EditImage()->Images();
    list->SetImageList(images);
    Integer itemHeight = list->GetTextHeight();
    if (images && EditImage()->UseImageHeight() && itemHeight < images->Height() + 1) itemHeight = images->Height();
    list->SetItemHeight(itemHeight);
    list->SetExtItems(FItems.get());
    list->SetCount(FItems->Count());
    list->SetItemIndex(FItemIndex);
    Integer rows = FDropDownBox->Rows();
    // Seven rows with three items give a list of three rows, without empty space below.
    if (FItems->Count() < rows) rows = FItems->Count();
    list->SetRowCount(rows);
    Integer width = FDropDownBox->Width() < 1 ? Width() : FDropDownBox->Width();
    // A width of -1 fits the list to its widest item; 0 takes the control's own width. The
    // screen's device context does the measuring, so the control's font must be selected into it
    // and the old one put back before release.
    if (FDropDownBox->Width() == -1) {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, Font()->Handle());
        Integer widest = 0;
        for (Integer i = 0; i < FItemsCount; ++i) {
            const String item = FItems->Strings(i);
            SIZE size{};
            GetTextExtentPoint32(dc, item.c_str(), static_cast<int>(item.size()), &size);
            widest = std::max<Integer>(widest, size.cx);
        }
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        const Integer frame = list->Width() - list->ClientWidth();
        // A widest text of 80 with a frame of 4 gives 89 without images, and 109 with images 16
        // wide.
        width = widest + (images ? images->Width() + 9 : 5) + frame;
    }
    list->SetWidth(std::max(width, Width()));
    TDropDownAlign align = FDropDownBox->Align();
    // Reading from right to left swaps left and right; other alignments stay as they are.
    if (UseRightToLeftAlignment()) align = align == daLeft ? daRight : align == daRight ? daLeft : align;
    TRect screen;
    GetWindowRect(Handle(), &screen);
    TPoint at;
    PlaceDropDownWindow(screen, list, align, at);
    // SWP_NOACTIVATE leaves the focus in the edit, so typing goes on while the list is open.
    SetWindowPos(list->Handle(), HWND_TOP, at.X, at.Y, list->Width(), list->Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    list->SizeGrip()->SetVisible(FDropDownBox->Sizable());
    FListVisible = true;
    FDroppedDown = true;
    // Cleared after the sizes above are set, so that CloseUp stores a size back only if the list
    // was resized while it was open.
    list->SetSizeGripResized(false);
}

void TCustomDBComboBoxEh::CloseUp(bool Accept) {
    if (!FListVisible) return;
    if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
    // Asked before the list is hidden, because hiding a window takes the focus away from it.
    const bool listHadFocus = GetFocus() == FPopupListbox->Handle();
    SetWindowPos(FPopupListbox->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    if (FPopupListbox->SizeGripResized()) {
        FDropDownBox->SetRows(FPopupListbox->RowCount());
        FDropDownBox->SetWidth(FPopupListbox->Width());
    }
    if (listHadFocus) SetFocus();
    // From here on a nested CloseUp, for example from an event handler, returns at its first line.
    FListVisible = false;
    inherited::CloseUp(Accept);
    FDroppedDown = false;
    if (FOnClosingUp) FOnClosingUp(this, Accept);
    if (Accept && !FReadOnly && FDataLink->Edit()) {
        // The choice is taken over between the two events: OnClosingUp still sees the old value
        // and OnCloseUp the new one. If the link refuses to edit, the list closes without changing
        // anything.
        InternalSetItemIndex(FPopupListbox->ItemIndex());
        FDataLink->Modified();
        if (FFocused) SelectAll();
    }
    if (FOnCloseUp) FOnCloseUp(this, Accept);
}

void TCustomDBComboBoxEh::ListMouseUp(TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
    if (Button != mbLeft) return;
    const TRect client = FPopupListbox->ClientRect();
    // Letting the button go inside the list accepts the item; outside it closes the list without a
    // choice.
    CloseUp(PtInRect(&client, TPoint{X, Y}) != FALSE);
}

// ---- Keys, mouse and messages

bool TCustomDBComboBoxEh::PassPressToList(TControl* Holder, TPoint Screen) {
    // The result tells whether the press was handed over. With false the mouse is not over an open
    // list and the caller goes on as usual.
    if (!FListVisible || !FPopupListbox) return false;
    TRect list;
    GetWindowRect(FPopupListbox->Handle(), &list);
    if (!PtInRect(&list, Screen)) return false;
    // Pressing the button and dragging into the list chooses there.
    Holder->SetMouseCapture(false);
    // The list gets a press of its own in its own coordinates, so it follows the drag from here
    // and the release ends in ListMouseUp.
    FPopupListbox->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(FPopupListbox->ScreenToClient(Screen)));
    return true;
}

void TCustomDBComboBoxEh::HandleEditButtonMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
    inherited::HandleEditButtonMouseMove(Sender, Shift, X, Y);
    auto* control = dynamic_cast<TControl*>(Sender);
    // Capture shows that the button is still being held, so merely moving across it does nothing.
    if (control && control->MouseCapture()) PassPressToList(control, control->ClientToScreen({X, Y}));
}

void TCustomDBComboBoxEh::HandleEditButtonDown(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled) {
    // DefaultEditButtonDown has no parameter for the half that was pressed, so it is stored before
    // the inherited call that may lead there.
    FLastTopButton = TopButton;
    inherited::HandleEditButtonDown(Sender, TopButton, AutoRepeat, Handled);
}

void TCustomDBComboBoxEh::DefaultEditButtonDown(bool& AutoRepeat, bool& Handled) {
    if (EditButton()->Style() != ebsUpDownEh) {
        inherited::DefaultEditButtonDown(AutoRepeat, Handled);
        return;
    }
    // The upper half goes to the previous item, the lower half to the next.
    SelectNextValue(FLastTopButton);
}

void TCustomDBComboBoxEh::KeyDown(Word& Key, TShiftState Shift) {
    inherited::KeyDown(Key, Shift);
    if (Key == 0) return;
    if ((Key == VK_UP || Key == VK_DOWN) && !Shift.Contains(ssAlt)) {
        auto [start, end] = HandleAllocated() ? GetSel() : std::pair<Integer, Integer>{0, 0};
        const bool allSelected = start == 0 && end == static_cast<Integer>(Text().size());
        // In a word-wrapped edit Up and Down move the caret between lines, so they change the item
        // only when the whole text is selected. Without a window the selection counts as empty.
        if (!FWordWrap || allSelected) {
            if (!FReadOnly && CanChangeValue() && !FListVisible) SelectNextValue(Key == VK_UP);
            Key = 0;
        }
    } else if (Key == VK_DELETE && FKeyBased) {
        // Delete sets the value to Null in key mode, except for a required field. The key is eaten
        // in either case.
        const bool required = !DataIndependent() && Field() && Field()->Required();
        if (!required && !FReadOnly && CanChangeValue() && FDataLink->Edit()) {
            InternalSetValue(Null());
            FDataLink->Modified();
        }
        Key = 0;
    }
}

void TCustomDBComboBoxEh::KeyPress(Char& Key) {
    if (FListVisible && (Key == VK_RETURN || Key == VK_ESCAPE)) {
        // Enter takes the highlighted item and Escape does not. Eating the key keeps it from
        // acting on the form or the edit as well; Dispatch claims both keys while the list is
        // open.
        CloseUp(Key == VK_RETURN);
        Key = 0;
        return;
    }
    inherited::KeyPress(Key);
    if (Key == 0) return;
    if (Key == VK_BACK && FKeyBased && !FReadOnly) {
        ProcessSearchStr(u"\b");
        Key = 0;
    } else if (Key >= u' ') {
        // The list opens before the search, so its highlight can follow the item that is found.
        if (FDropDownBox->AutoDrop() && !FListVisible) DropDown();
        if (FKeyBased && !FReadOnly) {
            ProcessSearchStr(GetCompleteKeyPress());
            Key = 0;
        }
    }
}

bool TCustomDBComboBoxEh::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (FListVisible && FPopupListbox) {
        // The cast keeps the sign: -120 becomes 0xFF88 in the high word and is read there as -120
        // again.
        FPopupListbox->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WheelDelta)), PointToLParam(MousePos));
        return true;
    }
    if (!Shift.Empty() || FReadOnly || !FDataLink->Edit()) return inherited::DoMouseWheel(Shift, WheelDelta, MousePos);
    // Turning the wheel away from the user goes to the previous item.
    SelectNextValue(WheelDelta > 0);
    return true;
}

void TCustomDBComboBoxEh::Click() {
    inherited::Click();
    // The press that opened the list is followed by its own release, which also arrives as a
    // click. FPressOpenedList lets that one pass, and the next click closes the list.
    if (FKeyBased && FListVisible && !FPressOpenedList) CloseUp(false);
    FPressOpenedList = false;
}

void TCustomDBComboBoxEh::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Keys that move through the list skip the edit while the list is open. With Alt held they
        // go the usual way.
        if (FListVisible && FPopupListbox && IsComboListKey(Message.WParam, GetKeyState(VK_CONTROL) < 0) &&
            !(Message.Msg == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0)) {
            FPopupListbox->Perform(WM_KEYDOWN, Message.WParam, Message.LParam);
            return;
        }
        break;
    case WM_CHAR:
        if (!FKeyBased) {
            // The caret must be read before the character is handled, because afterwards it has
            // already moved.
            const Integer caretBefore = HandleAllocated() ? GetSel().first : 0;
            inherited::Dispatch(Message);
            FreeTextCompletion(static_cast<Char>(Message.WParam), caretBefore);
            return;
        }
        break;
    case CM_WANTSPECIALKEY:
        if (FListVisible && (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE)) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_KILLFOCUS:
        // WParam is the window that gets the focus. If that is the list itself, it has to stay
        // open.
        if (FListVisible && FPopupListbox && reinterpret_cast<HWND>(Message.WParam) != FPopupListbox->Handle())
            CloseUp(false);
        break;
    case CM_CANCELMODE: {
        auto* sender = reinterpret_cast<TControl*>(Message.LParam);
        // A press on the control, its children, the list or the list's children, such as the size
        // grip, does not count as a press elsewhere and leaves the list open.
        const bool own = sender == this || (sender && sender->Parent() == this) ||
                         (FPopupListbox && (sender == FPopupListbox || (sender && sender->Parent() == FPopupListbox)));
        if (FListVisible && !own) CloseUp(false);
        break;
    }
    case WM_PASTE:
        if (FKeyBased) {
            // In key mode pasted text is searched like typed text. The message ends here even
            // without text on the clipboard, so nothing reaches the edit directly.
            if (Clipboard()->HasFormat(CF_UNICODETEXT)) ProcessSearchStr(Clipboard()->AsText());
            return;
        }
        break;
    case WM_MOUSEMOVE:
        // A press that began in the edit can be dragged into the open list and choose there.
        if (MouseCapture() && PassPressToList(this, ClientToScreen(MessagePoint(Message)))) return;
        break;
    case WM_LBUTTONDOWN:
        if (FKeyBased) {
            const TRect buttons = GetButtonsRect();
            // In key mode the text area acts like a button: a press takes the focus and opens the
            // list. The edit does not get the press, so no caret is placed; presses on the buttons
            // go on to the inherited handling.
            if (!PtInRect(&buttons, MessagePoint(Message)) && !FDroppedDown && CanChangeValue()) {
                if (CanFocus()) SetFocus();
                FPressOpenedList = true;
                DropDown();
            }
            if (!PtInRect(&buttons, MessagePoint(Message))) return;
        }
        break;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        if (FKeyBased && !MouseOverButtonsOrImage(MessagePoint(Message))) {
            // The inherited handling does not see this release, so Click is called here to close
            // the list or clear the flag of the opening press.
            if (Message.Msg == WM_LBUTTONUP) Click();
            return;
        }
        break;
    case WM_RBUTTONUP:
        if (FKeyBased && !MouseOverButtonsOrImage(MessagePoint(Message))) {
            const TPoint screen = ClientToScreen(MessagePoint(Message));
            // Windows makes WM_CONTEXTMENU out of the default handling of this release, which is
            // skipped here, so it is sent by hand, in screen coordinates as that message wants.
            Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Handle()), PointToLParam(screen));
            return;
        }
        break;
    case WM_SETCURSOR:
        if (FKeyBased) {
            ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
            // The arrow replaces the text cursor, as the text cannot be edited in key mode. Result
            // 1 keeps the cursor from being set again.
            Message.Result = 1;
            return;
        }
        break;
    default: break;
    }
    inherited::Dispatch(Message);
}

void TCustomDBComboBoxEh::Change() {
    // In key mode the index is left alone: two items may share the text "Smith" under different
    // keys, and a search by text would give the first of them.
    inherited::Change();
    // The item follows what is typed; the typed text stays.
    if (FItems && !FKeyBased) UpdateItemIndex();
}

// ---- form streams

namespace {

// A value equal to its default is not written to the form, so each default here has to agree with
// what a new TDropDownBoxEh holds. Otherwise a stored form would come back with other settings.
const bool dropDownBoxPublished = PublishProperties(TDropDownBoxEh::StaticClass(), {
    PublishedProperty(u"Align", &TDropDownBoxEh::Align, &TDropDownBoxEh::SetAlign).Default(daLeft),
    PublishedProperty(u"AutoDrop", &TDropDownBoxEh::AutoDrop, &TDropDownBoxEh::SetAutoDrop).Default(false),
    PublishedProperty(u"Rows", &TDropDownBoxEh::Rows, &TDropDownBoxEh::SetRows).Default(7),
    PublishedProperty(u"Sizable", &TDropDownBoxEh::Sizable, &TDropDownBoxEh::SetSizable).Default(false),
    PublishedProperty(u"Width", &TDropDownBoxEh::Width, &TDropDownBoxEh::SetWidth).Default(0),
});

// The accessors belong to TCustomDBComboBoxEh, but the properties are published for TDBComboBoxEh,
// so another descendant can choose its own set.
const bool dbComboBoxEhPublished = PublishProperties(TDBComboBoxEh::StaticClass(), {
    PublishedPropertyOf<TDBComboBoxEh>(u"DropDownBox", &TCustomDBComboBoxEh::DropDownBox,
                                       &TCustomDBComboBoxEh::SetDropDownBox),
    PublishedPropertyOf<TDBComboBoxEh>(u"Images", &TCustomDBComboBoxEh::Images, &TCustomDBComboBoxEh::SetImages),
    PublishedPropertyOf<TDBComboBoxEh>(u"Items", &TCustomDBComboBoxEh::Items, &TCustomDBComboBoxEh::SetItems),
    PublishedPropertyOf<TDBComboBoxEh>(u"KeyItems", &TCustomDBComboBoxEh::KeyItems, &TCustomDBComboBoxEh::SetKeyItems),
    PublishedPropertyOf<TDBComboBoxEh>(u"OnCloseUp", &TCustomDBComboBoxEh::OnCloseUp, &TCustomDBComboBoxEh::SetOnCloseUp),
    PublishedPropertyOf<TDBComboBoxEh>(u"OnDropDown", &TCustomDBComboBoxEh::OnDropDown,
                                       &TCustomDBComboBoxEh::SetOnDropDown),
    PublishedPropertyOf<TDBComboBoxEh>(u"OnGetItemImageIndex", &TCustomDBComboBoxEh::OnGetItemImageIndex,
                                       &TCustomDBComboBoxEh::SetOnGetItemImageIndex),
    PublishedPropertyOf<TDBComboBoxEh>(u"OnNotInList", &TCustomDBComboBoxEh::OnNotInList,
                                       &TCustomDBComboBoxEh::SetOnNotInList),
});

}  // namespace
