// The data-aware edit: the flow of text and value between the edit and its field, its keys,
// its buttons' presses and clicks, the list of recently used texts and the in-place mode in
// which a grid hosts it.

#include "grid/DBCtrlsEh.h"

#include "grid/GridRoutinesEh.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Filer.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/win/Edit.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"

namespace {

// Characters that change nothing of the text and so need no editing state.
bool IsInertDBEditChar(Char Key) {
    // The control codes left out of the ranges are 8 (Backspace), 22 (Ctrl+V), 24 (Ctrl+X) and 27
    // (Escape); these and everything from 32 up count as changing the text. Tab (9) and Return
    // (13) are inert here, because KeyDown starts the editing for them when the edit wants them.
    return Key <= 7 || (Key >= 9 && Key <= 21) || Key == 23 || Key == 25 || Key == 26 || (Key >= 28 && Key <= 31);
}

bool IsDBEditStringField(TFieldType Type) { return Type == ftString || Type == ftWideString; }

bool IsDBEditMemoField(TFieldType Type) { return Type == ftMemo || Type == ftWideMemo; }

// The variant as text; arrays and values without a text form give an empty text.
String DBEditVariantText(const Variant& V) {
    if (VarIsArray(V)) return String();
    try {
        return VarToStr(V);
    } catch (const Exception&) {
        return String();
    }
}

// Code pages of the East Asian locales, whose input methods type through a read-only edit.
bool IsDBEditFarEastCodePage() {
    const Cardinal cp = GetACP();
    return cp == 932 || cp == 936 || cp == 949 || cp == 950;
}

// First half of a UTF-16 pair. U+1F600, for instance, comes as D83D and then DE00; KeyPress checks
// the second half against DC00 to DFFF itself.
bool IsDBEditHighSurrogate(Char C) { return C >= 0xD800 && C <= 0xDBFF; }

// Posted to lay the buttons out again once a button being added is complete.
constexpr UINT kDBEditRelayoutMessage = WM_USER + 0x3A0;

}  // namespace

// ---- Construction

TCustomDBEditEh::TCustomDBEditEh(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
    controlStyle_.Include(csCaptureMouse);
    controlStyle_.Include(csReplicatable);
    // The link comes before the rest of the setup, since the handlers below and
    // UpdateReadOnlyState read it without testing for null.
    FDataLink = CreateDataLink();
    FDataLink->SetControl(this);
    FDataLink->SetOnDataChange([this](TObject*) {
        DataChanged();
        UpdateEditButtonsState();
    });
    FDataLink->SetOnEditingChange([this](TObject*) { EditingStateChanged(); });
    FDataLink->SetOnUpdateData([this](TObject*) { UpdateData(); });
    FDataLink->SetOnActiveChange([this](TObject*) { DataLinkActiveChanged(); });
    FMRUList = std::make_unique<TMRUListEh>(this);
    FMRUList->SetOnSetDropDown([this](TObject* Sender) { HandleMRUDropDown(Sender); });
    FMRUList->SetOnSetCloseUp([this](TObject* Sender, bool Accept) { HandleMRUCloseUp(Sender, Accept); });
    // The filter hook gets an empty text here, and FilterMRUItem as defined in this class leaves
    // Accept as it found it.
    FMRUList->SetOnFilterItem([this](TObject*, bool& Accept) { FilterMRUItem(String(), Accept); });
    SetAutoSize(true);
    SetAutoSelect(true);
    UpdateReadOnlyState();
    UpdateImageIndex();
}

TCustomDBEditEh::~TCustomDBEditEh() {
    // The link must not call back into a half-destroyed edit.
    FDataLink->SetOnDataChange(nullptr);
    FDataLink->SetOnEditingChange(nullptr);
    FDataLink->SetOnUpdateData(nullptr);
    FDataLink->SetOnActiveChange(nullptr);
    // Dropped after the handlers are cleared, so a notice raised by the detaching finds nobody to
    // call.
    FDataLink->SetDataSource(nullptr);
}

std::unique_ptr<TFieldDataLinkEh> TCustomDBEditEh::CreateDataLink() { return std::make_unique<TFieldDataLinkEh>(); }

std::unique_ptr<TEditButtonEh> TCustomDBEditEh::CreateEditButton() { return std::make_unique<TEditButtonEh>(this); }

std::unique_ptr<TEditButtonsEh> TCustomDBEditEh::CreateEditButtons() {
    return std::make_unique<TEditButtonsEh>(this, TVisibleEditButtonEh::StaticClass());
}

std::unique_ptr<TEditImageEh> TCustomDBEditEh::CreateEditImage() { return std::make_unique<TEditImageEh>(this); }

// Made on first request, so a caller that only wants to know whether there is a button must test
// FEditButton instead. The change handler is attached after construction, which keeps the button's
// own setup from triggering a layout.
TEditButtonEh* TCustomDBEditEh::EditButton() {
    if (!FEditButton) {
        FEditButton = CreateEditButton();
        FEditButton->SetOnChanged([this](TObject* Sender) { ButtonsChanged(Sender); });
    }
    return FEditButton.get();
}

// Made on demand like the main button. FEditButtons therefore stays null in an edit whose extra
// buttons nobody has asked for, and loops over it test for that first.
TEditButtonsEh* TCustomDBEditEh::EditButtons() {
    if (!FEditButtons) {
        FEditButtons = CreateEditButtons();
        FEditButtons->SetOnChanged([this](TObject* Sender) { ButtonsChanged(Sender); });
    }
    return FEditButtons.get();
}

TEditImageEh* TCustomDBEditEh::EditImage() {
    if (!FEditImage) FEditImage = CreateEditImage();
    return FEditImage.get();
}

// The published edit's main button is of the same class as its extra buttons, not the plain
// TEditButtonEh that the base makes.
std::unique_ptr<TEditButtonEh> TDBEditEh::CreateEditButton() { return std::make_unique<TVisibleEditButtonEh>(this); }

TDBEditEh::TDBEditEh(TComponent* AOwner) : TCustomDBEditEh(AOwner) {}

void TCustomDBEditEh::ButtonsChanged(TObject*) {
    // A collection announces a new item before the item is whole; lay out once it is.
    for (Integer i = 0; FEditButtons && i < FEditButtons->Count(); ++i)
        if (!dynamic_cast<TEditButtonEh*>(FEditButtons->TCollection::Items(i))) {
            // A half-built item fails the cast because its derived part does not exist yet. The
            // layout is put off to the message queue, and Dispatch answers the message by calling
            // this method again. Without a window nothing is posted and the method just returns.
            if (HandleAllocated()) PostMessage(Handle(), kDBEditRelayoutMessage, 0, 0);
            return;
        }
    LayoutEditButtons();
    UpdateEditRect();
    UpdateEditButtonsState();
}

// The edit refers to components it does not own: source, image list, holder and menus. Each
// reference is cleared when its component goes, or it would dangle.
void TCustomDBEditEh::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (FDataLink && AComponent == FDataLink->DataSource()) WriteDataSource(nullptr);
    if (FEditImage && AComponent == FEditImage->Images()) FEditImage->SetImages(nullptr);
    // The holder, its interface pointer and the mode flag are cleared together, as
    // SetInplaceEditHolder sets them together; InplaceHolder relies on all three agreeing.
    if (AComponent == FInplaceEditHolder) {
        FInplaceEditHolder = nullptr;
        FIntfInplaceEditHolder = nullptr;
        FInplaceMode = false;
    }
    // The fields are read directly, because the accessors would create a button just to look at
    // its menu.
    if (FEditButton && AComponent == FEditButton->DropdownMenu()) FEditButton->SetDropdownMenu(nullptr);
    if (FEditButtons)
        for (Integer i = 0; i < FEditButtons->Count(); ++i)
            if (AComponent == FEditButtons->Items(i)->DropdownMenu()) FEditButtons->Items(i)->SetDropdownMenu(nullptr);
}

// ---- Properties

bool TCustomDBEditEh::DataIndependent() { return FDataLink->DataIndepended(); }

String TCustomDBEditEh::ReadDataField() { return FDataLink->FieldName(); }

TDataSource* TCustomDBEditEh::ReadDataSource() { return FDataLink->DataSource(); }

// The length limit is reset while Field() is still the old field. DataChanged takes a field's size
// only when MaxLength is 0, so moving from a 20-character field to one of 50 goes 20, 0, 50;
// without the reset the limit would stay at 20.
void TCustomDBEditEh::WriteDataField(const String& Value) {
    ResetFieldMaxLength();
    FDataLink->SetFieldName(Value);
}

void TCustomDBEditEh::WriteDataSource(TDataSource* Value) {
    // While the form is loading, a source that the link reports as fixed is not replaced by the
    // one read from the stream.
    if (ComponentState().Contains(csLoading) && FDataLink->DataSourceFixed()) return;
    FDataLink->SetDataSource(Value);
    // Asks to be told when the source is destroyed; Notification then sets the link's source back
    // to null.
    if (Value) Value->FreeNotification(this);
}

// Equality with the field's size is taken as the sign that the limit came from the field. With a
// field of 20, a MaxLength of 20 goes back to 0, while a limit of 10 set by hand is kept.
void TCustomDBEditEh::ResetFieldMaxLength() {
    TField* f = Field();
    if (f && IsDBEditStringField(f->DataType()) && f->Size() == MaxLength()) SetMaxLength(0);
}

TAlignment TCustomDBEditEh::DefaultAlignment() { return Field() ? Field()->Alignment() : taLeftJustify; }

TAlignment TCustomDBEditEh::Alignment() {
    return FAssignedValues.Contains(evAlignmentEh) ? FAlignment : DefaultAlignment();
}

// The value is marked as assigned even when it equals the field's alignment, so a later change of
// field no longer moves it. The window is recreated only if the effective alignment differs, since
// an edit window takes its alignment from its creation style.
void TCustomDBEditEh::SetAlignment(TAlignment Value) {
    const TAlignment old = Alignment();
    FAssignedValues.Include(evAlignmentEh);
    FAlignment = Value;
    if (old != Value) RecreateWnd();
}

String TCustomDBEditEh::DefaultEditMask() { return Field() ? Field()->EditMask() : String(); }

// A mask of the edit's own wins over the field's. DataChanged also hands the field's mask to the
// inherited setter, so the assigned flag, not the inherited mask, tells the two cases apart.
String TCustomDBEditEh::EditMask() { return FAssignedValues.Contains(evEditMaskEh) ? inherited::EditMask() : DefaultEditMask(); }

void TCustomDBEditEh::SetEditMask(const String& Value) {
    FAssignedValues.Include(evEditMaskEh);
    inherited::SetEditMask(Value);
}

// FReadOnly holds the caller's wish alone. What the window gets is worked out from it and from the
// link's state in UpdateReadOnlyState.
void TCustomDBEditEh::SetReadOnly(bool Value) {
    if (FReadOnly == Value) return;
    FReadOnly = Value;
    UpdateReadOnlyState();
}

// The text of a bound edit belongs to its field, so only an edit that keeps its own data saves it
// with the form.
bool TCustomDBEditEh::IsTextStored() { return DataIndependent() && !Text().empty(); }

// Null, unassigned and the empty string all count as nothing to save.
bool TCustomDBEditEh::IsValueStored() {
    const Variant v = Value();
    return DataIndependent() && !VarIsNullOrEmpty(v) && !(VarIsStr(v) && VarToStr(v).empty());
}

// Value is a variant stored under its own name through a reader and writer pair. Reading goes
// through SetValue, so a loaded value takes the same path as one assigned in code.
void TCustomDBEditEh::DefineProperties(TFiler* Filer) {
    inherited::DefineProperties(Filer);
    Filer->DefineProperty(
        u"Value",
        [this](TReader* Reader) { SetValue(Reader->ReadVariant()); },
        [this](TWriter* Writer) { Writer->WriteVariant(Value()); }, IsValueStored());
}

// Gives null outside the in-place mode and also while the holder is being destroyed, when calls
// into it must stop. Callers ask anew for each use and test the result.
IInplaceEditHolderEh* TCustomDBEditEh::InplaceHolder() const {
    if (!FInplaceMode || !FInplaceEditHolder || FInplaceEditHolder->ComponentState().Contains(csDestroying)) return nullptr;
    return FIntfInplaceEditHolder;
}

bool TCustomDBEditEh::UseRightToLeftAlignment() { return false; }

// ---- Field to edit

void TCustomDBEditEh::DataChanged() {
    TField* f = Field();
    if (f) {
        // The last alignment is remembered so that a change of data repaints the edit for this
        // reason only when the alignment really differs.
        if (f->Alignment() != FLastFieldAlignment) {
            FLastFieldAlignment = f->Alignment();
            Invalidate();
        }
        // The inherited setter is used because the edit's own would mark the mask as assigned, and
        // the next field's mask would then be ignored.
        if (!FAssignedValues.Contains(evEditMaskEh)) inherited::SetEditMask(f->EditMask());
        if (!Designing() && IsDBEditStringField(f->DataType()) && MaxLength() == 0) SetMaxLength(f->Size());
        // An edit with focus shows the text to be edited, any other the formatted one: with a
        // display format of #,##0.00, the value 1234.5 shows as 1,234.50 until the edit is
        // entered. Memo fields use AsString in both cases, as their other texts may be only a
        // placeholder.
        if (FFocused && FDataLink->CanModify())
            InternalSetText(IsDBEditMemoField(f->DataType()) ? f->AsString() : f->Text());
        else
            InternalSetText(IsDBEditMemoField(f->DataType()) ? f->AsString() : f->DisplayText());
    } else {
        if (!FAssignedValues.Contains(evEditMaskEh)) inherited::SetEditMask(String());
        InternalSetText(DataIndependent() ? DBEditVariantText(FDataLink->DataIndependentValue) : String());
    }
    UpdateReadOnlyState();
    // The text now agrees with the field, so the modified flag is cleared, after the text has been
    // set and not before.
    if (HandleAllocated()) SetModified(false);
}

// The way in for text that is already the field's or is handled by the caller: it neither starts
// editing nor posts, unlike SetText. An equal text is left alone, which keeps the caret and
// selection where they are.
void TCustomDBEditEh::InternalSetText(const String& AText) {
    if (AText == Text()) return;
    TControl::SetText(AText);
}

void TCustomDBEditEh::InternalSetValue(const Variant& AValue) { InternalSetText(DBEditVariantText(AValue)); }

// At this level a value is simply its text: the number 5 is shown as "5" and read back as the
// string "5".
Variant TCustomDBEditEh::InternalGetValue() { return Variant(Text()); }

// ---- Edit to field

void TCustomDBEditEh::PostTextToLink() { FDataLink->SetText(DataIndependent() ? EditText() : Text()); }

// The post from edit to field, reached from the link's update notice and from ApplyValue and Undo.
// ValidateEdit throws on a mask that is not filled, so in that case nothing after it runs and the
// field keeps its value.
void TCustomDBEditEh::UpdateData() {
    // What the user is typing goes to the field only once it fills the mask.
    if (FFocused) ValidateEdit();
    bool handled = false;
    if (FOnUpdateData) {
        // A handler may assign Text or Value itself. While the flag is up, ApplyValue stops short
        // of posting, so such an assignment does not start a second update inside this one. The
        // guard lowers the flag even if the handler throws.
        FDataPosting = true;
        auto done = Finally([this] { FDataPosting = false; });
        FOnUpdateData(this, handled);
    }
    // A handler that reports the update as handled has stored the value in its own way, and the
    // default post would overwrite it.
    if (!handled) PostTextToLink();
    if (HandleAllocated()) SetModified(false);
    // Reached only when the steps above did not throw, so a text refused by the mask or the field
    // is not remembered.
    if (FMRUList->AutoAdd() && FMRUList->Active() && ShowingEdit()) FMRUList->Add(Text());
}

// Shared path of SetText and SetValue. A bound edit puts its dataset into editing first, then the
// text changes, then the link is given UpdateData as the means of posting. An independent edit has
// no dataset to prepare.
void TCustomDBEditEh::ApplyValue(const std::function<void()>& SetIt) {
    if (!DataIndependent()) FDataLink->Edit();
    SetIt();
    // Set from inside an OnUpdateData handler: the update already under way does the posting.
    if (FDataPosting) return;
    FDataLink->PostOrReset([this] { UpdateData(); });
}

// In the designer a bound edit ignores the assignment, since its text is the field's. The link is
// marked as modified even when InternalSetText found the same text and did nothing.
void TCustomDBEditEh::SetText(const String& Value) {
    if (Designing() && !DataIndependent()) return;
    ApplyValue([&] {
        InternalSetText(Value);
        FDataLink->Modified();
    });
}

void TCustomDBEditEh::SetValue(const Variant& Value) {
    if (Designing() && !DataIndependent()) return;
    ApplyValue([&] {
        InternalSetValue(Value);
        FDataLink->Modified();
    });
}

// Goes through SetText, so clearing is posted to the field just like an assigned text.
void TCustomDBEditEh::Clear() { SetText(String()); }

// Undo changes the text, so editing must start before it. With focus the result waits in the edit
// like typed text; without focus there will be no exit to post it, so it is posted at once.
void TCustomDBEditEh::Undo() {
    if (!DataIndependent()) FDataLink->Edit();
    inherited::Undo();
    if (FDataPosting || FFocused) return;
    FDataLink->PostOrReset([this] { UpdateData(); });
}

void TCustomDBEditEh::Reset() {
    FDataLink->Reset();
    if (HandleAllocated()) SelectAll();
}

// FUserTextChanged is up only while Dispatch handles a key or clipboard message, so a text set by
// code or by moving to another record does not open the list of recent texts.
void TCustomDBEditEh::Change() {
    FDataLink->Modified();
    if (HandleAllocated()) SetModified(true);
    inherited::Change();
    UpdateImageIndex();
    if (FUserTextChanged) HandleUserTextChange();
}

// The edit's own read-only setting is tested first, so that a refused key does not put the dataset
// into editing as a side effect.
bool TCustomDBEditEh::EditCanModify() { return !FReadOnly && FDataLink->Edit(); }

bool TCustomDBEditEh::IsValidFieldChar(Char Key) { return !Field() || Field()->IsValidChar(Key); }

void TCustomDBEditEh::EditingStateChanged() { UpdateReadOnlyState(); }

// Works out the window's read-only flag from the edit's setting, the link's state, an update
// handler and the holder. It calls the TCustomEdit setter, because the edit's own would overwrite
// FReadOnly with the derived result.
void TCustomDBEditEh::UpdateReadOnlyState() {
    bool readOnly = FReadOnly || !FDataLink->Editing();
    // With an OnUpdateData handler the edit can be typed in although the link itself is not
    // editing, provided the dataset is already in an edit state; the handler then decides where
    // the text goes.
    if (readOnly && !FReadOnly && FOnUpdateData && FDataLink->DataSet() &&
        dsEditModes.Contains(FDataLink->DataSet()->State()))
        readOnly = false;
    // The holder can only take the right to type away; it is not asked when the edit is already
    // read-only.
    if (!readOnly && InplaceHolder() && !InplaceHolder()->CanEditorModify(this))
        readOnly = true;
    TCustomEdit::SetReadOnly(readOnly);
}

// ---- Focus

void TCustomDBEditEh::ChangeFocused(bool Value) {
    // A repeated call must not get as far as the link's Reset, which KeyPress uses to abandon
    // typed text.
    if (FFocused == Value) return;
    // Set before the link is reset, because DataChanged looks at FFocused to choose between the
    // editing text and the display text.
    FFocused = Value;
    if (Alignment() != taLeftJustify && !IsMasked()) Invalidate();
    FDataLink->Reset();
    UpdateBorderActive();
}

void TCustomDBEditEh::CMEnter(TMessage& Message) {
    ChangeFocused(true);
    // The window is usually read-only until the link is editing, and an input method would start
    // typing into it before that. On these code pages the flag follows the edit's own setting as
    // soon as it is entered. It comes after ChangeFocused, whose reset may recompute the flag.
    if (IsDBEditFarEastCodePage() && FDataLink->CanModify()) TCustomEdit::SetReadOnly(FReadOnly);
    inherited::CMEnter(Message);
    // A mouse press that brings the focus is left to place the caret; selecting everything would
    // undo it.
    if (AutoSelect() && !controlState_.Contains(csLButtonDown) && HandleAllocated()) SelectAll();
}

// On a refused value the focus returns to the edit with its text selected for correction. The
// exception must travel on: it stops CMExit before ChangeFocused(false), so the edit still counts
// as focused and keeps the typed text.
void TCustomDBEditEh::DoExitPosting() {
    try {
        FDataLink->UpdateRecord();
    } catch (...) {
        SelectAll();
        if (HandleAllocated()) ::SetFocus(Handle());
        throw;
    }
}

void TCustomDBEditEh::CMExit(TMessage& Message) {
    inherited::CMExit(Message);
    // Posting comes before ChangeFocused, for two reasons: UpdateData checks the mask only while
    // FFocused is true, and ChangeFocused resets the link, which would replace the typed text
    // before it reached the field.
    DoExitPosting();
    ChangeFocused(false);
    if (HandleAllocated()) {
        auto [start, end] = GetSel();
        // In a masked edit a bare caret is moved back by two but not below 0: from 5 to 3, from 1
        // to 0. A real selection is left as it is.
        if (start == end && IsMasked()) SetSel(std::max(start - 2, 0), std::max(start - 2, 0));
    }
}

void TCustomDBEditEh::WMKillFocus(TMessage& Message) {
    HWND next = reinterpret_cast<HWND>(Message.WParam);
    // Focus going to the list or one of its children keeps it open. Any other window closes it
    // without accepting, as does a null handle, which matches neither test.
    if (FMRUList->DroppedDown() && !(FMRUListControl && FMRUListControl->HandleAllocated() &&
                                     (next == FMRUListControl->Handle() || IsChild(FMRUListControl->Handle(), next))))
        FMRUList->CloseUp(false);
    // A button holding the mouse is told to cancel, since it might otherwise stay pressed after
    // the focus has gone.
    for (const TEditButtonControlLineRec& rec : FEditButtonControlList)
        if (rec.ButtonControl && rec.ButtonControl->MouseCapture()) rec.ButtonControl->Perform(WM_CANCELMODE, 0, 0);
    inherited::WMKillFocus(Message);
}

void TCustomDBEditEh::SetFocus() {
    // In place, the holder is the form's focused control, not the edit, so the window focus is set
    // directly and the form is not asked to make the edit active. A hidden editor must not take
    // the keyboard.
    if (FInplaceMode) {
        if (Visible()) ::SetFocus(Handle());
        return;
    }
    inherited::SetFocus();
}

// ---- Keys

void TCustomDBEditEh::KeyDown(Word& Key, TShiftState Shift) {
    // The holder sees the key before the edit does and swallows it by setting it to 0; the
    // inherited handling can do the same below.
    if (InplaceHolder()) {
        InplaceHolder()->EditorKeyDown(this, Key, Shift);
        if (Key == 0) return;
    }
    inherited::KeyDown(Key, Shift);
    if (Key == 0) return;
    const TShortCut pressed = ::ShortCut(Key, Shift);
    // Entry 0 is the main button and entry i the extra button i - 1, so entry 2 stands for item 1.
    // The button controls' Tag follows the same numbering in the button handlers.
    for (std::size_t i = 0; i < FEditButtonControlList.size(); ++i) {
        TEditButtonEh* item = i == 0 ? EditButton() : FEditButtons->Items(static_cast<Integer>(i - 1));
        TEditButtonControlEh* control = FEditButtonControlList[i].ButtonControl;
        if (!control || item->ShortCut() == 0 || item->ShortCut() != pressed) continue;
        bool autoRepeat = false;
        // The shortcut plays a whole press. The down part may open a list and the click part then
        // sees FNoClickCloseUp, just as with the mouse.
        control->EditButtonDown(false, autoRepeat);
        control->Click();
        Key = 0;
        return;
    }
    // The shift state must be exactly Ctrl, so Ctrl+Shift+A is not taken.
    if (Key == 'A' && Shift == TShiftState{ssCtrl}) {
        SelectAll();
        Key = 0;
        return;
    }
    // Delete and Shift+Insert change the text without a character that KeyPress would recognise,
    // and wanted Return and Tab are inert characters there, so editing has to start here.
    const bool startsEditing = Key == VK_DELETE || (Key == VK_INSERT && Shift == TShiftState{ssShift}) ||
                               (Key == VK_RETURN && FWantReturns) || (Key == VK_TAB && FWantTabs);
    if (startsEditing && !FReadOnly) FDataLink->Edit();
}

void TCustomDBEditEh::KeyUp(Word& Key, TShiftState Shift) {
    if (InplaceHolder()) {
        InplaceHolder()->EditorKeyUp(this, Key, Shift);
        if (Key == 0) return;
    }
    inherited::KeyUp(Key, Shift);
}

void TCustomDBEditEh::KeyPress(Char& Key) {
    FCompleteKeyPress = String(1, Key);
    // A character outside the basic plane arrives in two halves; the press is both.
    MSG next{};
    // The second half is only looked at, not taken out of the queue, so it still arrives as its
    // own WM_CHAR. For U+1F600, Key is D83D and DE00 is waiting.
    const bool paired = IsDBEditHighSurrogate(Key) && HandleAllocated() &&
                        PeekMessage(&next, Handle(), WM_CHAR, WM_CHAR, PM_NOREMOVE) &&
                        next.wParam >= 0xDC00 && next.wParam <= 0xDFFF;
    if (paired) FCompleteKeyPress += static_cast<Char>(next.wParam);
    // Runs at every exit from the method and looks at Key as it is then. If the first half was
    // refused, the waiting second half is removed too, or half a character would enter the text.
    auto dropPair = Finally([&] {
        if (paired && Key == 0) PeekMessage(&next, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    });
    // Return and Tab pass only when wanted. A line feed (10, from Ctrl+Enter) is dropped even when
    // returns are wanted.
    if ((Key == VK_RETURN && !FWantReturns) || (Key == VK_TAB && !FWantTabs) || Key == 10) {
        Key = 0;
        return;
    }
    if (InplaceHolder()) {
        InplaceHolder()->EditorKeyPress(this, Key);
        if (Key == 0) return;
    }
    // Control codes are not put to the field, so Backspace works in a numeric field that refuses
    // letters.
    if (Key >= 32 && !DataIndependent() && Field() && !IsValidFieldChar(Key)) {
        MessageBeep(0);
        Key = 0;
        return;
    }
    if (Key == VK_ESCAPE) {
        FDataLink->Reset();
        SelectAll();
        Key = 0;
        return;
    }
    // Editing starts before the character is passed on, because the window stays read-only until
    // the link's editing change has run UpdateReadOnlyState.
    if (!IsInertDBEditChar(Key) && !FReadOnly) FDataLink->Edit();
    inherited::KeyPress(Key);
    // Backspace in an empty edit offers the recent texts. HandleUserTextChange would not open
    // them, as it asks for a text that is not empty.
    if (Key == VK_BACK && Text().empty() && FMRUList->Active() && ShowingEdit() && !OwnDroppedDown()) {
        HandleMRUDropDown(this);
        if (FMRUListControl && FMRUListControl->Items()->Count() == 0) return;
    }
}

// ---- Messages

bool TCustomDBEditEh::ShowingEdit() { return HandleAllocated() && IsWindowVisible(Handle()); }

std::pair<Integer, Integer> TCustomDBEditEh::GetSel() {
    // The positions are fetched through pointers, because the message's return value packs both
    // into 16 bits each and fails beyond 65535.
    DWORD start = 0, end = 0;
    SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<Integer>(start), static_cast<Integer>(end)};
}

void TCustomDBEditEh::SetSel(Integer Start, Integer End) { SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(Start), End); }

// The start lies past the end of any text and -1 means the end, so the selection collapses to
// nothing.
void TCustomDBEditEh::Deselect() { SendMessage(Handle(), EM_SETSEL, 0x7FFFFFFF, static_cast<LPARAM>(-1)); }

// Picks the keys that move through the open list while the focus stays in the edit. Home and End
// go to the list only with Ctrl, so without it they still move the caret, and arrows with Alt are
// left to the edit.
bool TCustomDBEditEh::MRUListTakes(const TMessage& Message) {
    if (!FMRUList->DroppedDown() || !FMRUListControl) return false;
    if (Message.Msg != WM_KEYDOWN && Message.Msg != WM_SYSKEYDOWN && Message.Msg != WM_CHAR) return false;
    const WPARAM key = Message.WParam;
    const bool alt = GetKeyState(VK_MENU) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // A WM_CHAR carries a character code, not a virtual key, and the two overlap: "&" is 38 like
    // VK_UP and "(" is 40 like VK_DOWN. Without this line typing them would move through the list.
    if (Message.Msg == WM_CHAR) return false;
    return ((key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) && !alt) ||
           ((key == VK_END || key == VK_HOME) && ctrl);
}

void TCustomDBEditEh::WndProc(TMessage& Message) {
    if (InplaceHolder()) {
        // The holder sees each message first; a non-zero Result means that it dealt with it and
        // the edit must not.
        InplaceHolder()->HandleEditorMessage(this, Message);
        if (Message.Result != 0) return;
    }
    if (FMRUList->DroppedDown() && FMRUListControl) {
        if (MRUListTakes(Message)) {
            FMRUListControl->Perform(Message.Msg, Message.WParam, Message.LParam);
            return;
        }
        if ((Message.Msg == WM_KEYDOWN || Message.Msg == WM_CHAR) &&
            (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE)) {
            // Return accepts the selected text and Escape cancels, both on the key press. The
            // matching character is swallowed without a second close while the list is open.
            if (Message.Msg == WM_KEYDOWN) FMRUList->CloseUp(Message.WParam == VK_RETURN);
            return;
        }
        // The wheel message comes to the window with the focus, which is the edit, so it is handed
        // on to the list.
        if (Message.Msg == WM_MOUSEWHEEL) {
            FMRUListControl->Perform(Message.Msg, Message.WParam, Message.LParam);
            return;
        }
    }
    inherited::WndProc(Message);
}

bool TCustomDBEditEh::MouseOverButtonsOrImage(TPoint P) {
    const TRect buttons = GetButtonsRect();
    const TRect image = GetImageRect();
    return (FButtonWidth > 0 && PtInRect(&buttons, P)) || (FImageWidth > 0 && PtInRect(&image, P));
}

void TCustomDBEditEh::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SETFOCUS:
        // The form is told that the holder has the focus, so the grid stays its active control
        // while the edit has the keyboard. The message then goes straight to the window's default
        // handling, skipping the inherited step that would make the edit the active control.
        if (FInplaceMode && FInplaceEditHolder) {
            TCustomForm* form = ::GetParentForm(this);
            if (form && !form->SetFocusedControl(FInplaceEditHolder)) return;
            DefaultHandler(Message);
            return;
        }
        break;
    case WM_LBUTTONDOWN:
        // The first click of a double click may have landed on the holder, which then showed this
        // edit, so Windows sends the second as a plain press. The holder's remembered press is
        // compared in place and time, 0 meaning none. The unsigned difference survives the tick
        // counter's wrap: from FFFFFFF0 to 00000010 is 32 ms.
        if (InplaceHolder()) {
            TPoint pos;
            Cardinal time = 0;
            InplaceHolder()->GetEditorMouseDownInfo(pos, time);
            const TPoint now = ClientToScreen(MessagePoint(Message));
            if (time != 0 && IsDoubleClickPair(pos, now, static_cast<Cardinal>(GetMessageTime()) - time))
                Message.Msg = WM_LBUTTONDBLCLK;
        }
        [[fallthrough]];
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        // Presses on the buttons or the image are theirs, not the text's.
        if (!MouseCapture() && MouseOverButtonsOrImage(MessagePoint(Message))) {
            // Calls TControl directly, past the edit classes, so the caret does not move. The test
            // above lets captured messages through, so a selection dragged from the text can end
            // over the buttons.
            TControl::Dispatch(Message);
            return;
        }
        break;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_PASTE:
    case WM_CUT:
    case WM_UNDO:
    case WM_CLEAR: {
        // Clipboard and undo messages can come from a menu without any key, so editing starts
        // here. Keys are left to KeyDown and KeyPress, which know whether they change the text.
        if (Message.Msg != WM_CHAR && Message.Msg != WM_KEYDOWN && !FReadOnly) FDataLink->Edit();
        FUserTextChanged = true;
        auto done = Finally([this] { FUserTextChanged = false; });
        inherited::Dispatch(Message);
        return;
    }
    case WM_GETDLGCODE: {
        // Arrows and characters are asked for, so the form does not use them to move between
        // controls; Tab and Return are claimed only when wanted.
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
        if (FWantTabs) code |= DLGC_WANTTAB;
        if (FWantReturns) code |= DLGC_WANTALLKEYS;
        Message.Result = code;
        return;
    }
    case CM_WANTSPECIALKEY:
        // A result of 1 keeps the key from the form, whose default or cancel button would
        // otherwise act on it. This covers Return and Escape with a list item selected, Escape
        // with changes to abandon, and Return in a grid's editor.
        if (FMRUList->DroppedDown() && FMRUListControl && FMRUListControl->ItemIndex() >= 0 &&
            (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE)) {
            Message.Result = 1;
            return;
        }
        if ((Message.WParam == VK_ESCAPE && FDataLink->IsModified()) ||
            (Message.WParam == VK_RETURN && FInplaceMode)) {
            Message.Result = 1;
            return;
        }
        break;
    // The link is only lent out; the edit keeps owning it.
    case CM_GETDATALINK: Message.Result = reinterpret_cast<LRESULT>(FDataLink.get()); return;
    case CM_SHOWINGCHANGED:
        // In place, Hide and PlaceInHolder show and hide the window themselves, and the inherited
        // handling would work against them.
        if (FInplaceMode) return;
        break;
    case CM_CANCELMODE: {
        // A click on the edit, its children, the list or the list's children is not outside. Any
        // other sender, null included, closes the list.
        auto* sender = reinterpret_cast<TControl*>(Message.LParam);
        const bool own = sender == this || (sender && sender->Parent() == this) || sender == FMRUListControl ||
                         (sender && FMRUListControl && sender->Parent() == FMRUListControl);
        if (FMRUList->DroppedDown() && !own) FMRUList->CloseUp(false);
        break;
    }
    case WM_RECREATEEDIT: RecreateWnd(); return;
    case kDBEditRelayoutMessage: ButtonsChanged(nullptr); return;
    case WM_NCPAINT:
        // The flat border is painted over the whole window, and the inherited painting is skipped
        // because it would draw the standard border on top.
        if (FFlat && BorderStyle() == bsSingle && HandleAllocated()) {
            HDC dc = GetWindowDC(Handle());
            PaintFlatBorder(dc);
            ReleaseDC(Handle(), dc);
            return;
        }
        break;
    case WM_SYSCOLORCHANGE: FlushButtonBitmapCache(); break;
    default: break;
    }
    inherited::Dispatch(Message);
}

void TCustomDBEditEh::DefaultHandler(TMessage& Message) { inherited::DefaultHandler(Message); }

// ---- Buttons

bool TCustomDBEditEh::ButtonsEnabled() { return Enabled(); }

void TCustomDBEditEh::HandleEditButtonDown(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled) {
    // Focus is taken first, so leaving the previous control, with its posting and checks, happens
    // before the button acts.
    if (CanFocus() && !Focused()) SetFocus();
    Handled = false;
    auto* control = dynamic_cast<TEditButtonControlEh*>(Sender);
    const Integer index = control ? control->Tag() : 0;
    TEditButtonEh* item = index == 0 ? EditButton() : FEditButtons->Items(index - 1);
    // The main button reports through the edit's own event, each extra button through its item's.
    if (index == 0) {
        if (FOnButtonDown) FOnButtonDown(Sender, TopButton, AutoRepeat, Handled);
    } else if (item->OnDown()) {
        item->OnDown()(Sender, TopButton, AutoRepeat, Handled);
    }
    if (Handled) return;
    // Popup runs until the menu closes, and the real button release goes to the menu. The release
    // is therefore played beforehand, or the button would stay down. A button 17 wide and 21 high
    // opens its menu at (17, 21) when right-aligned, otherwise at (0, 21).
    if (item->DropdownMenu() && control) {
        const TPoint at = control->ClientToScreen(
            TPoint{item->DropdownMenu()->Alignment() == paRight ? control->Width() : 0, control->Height()});
        PeekMouseClickOnControl(control);
        control->Perform(WM_LBUTTONUP, 0, 0);
        item->DropdownMenu()->Popup(at.X, at.Y);
        return;
    }
    if (index == 0 && !item->Action()) DefaultEditButtonDown(AutoRepeat, Handled);
}

void TCustomDBEditEh::DefaultEditButtonDown(bool&, bool&) {
    // An already open list is left for the click that follows to close. When this press opens it,
    // FNoClickCloseUp makes the click of the same press leave it open.
    if (EditButton()->Style() == ebsUpDownEh || FDroppedDown) return;
    DropDown();
    FNoClickCloseUp = true;
}

void TCustomDBEditEh::HandleEditButtonClick(TObject* Sender, bool& Handled) {
    auto* control = dynamic_cast<TEditButtonControlEh*>(Sender);
    const Integer index = control ? control->Tag() : 0;
    if (index == 0) {
        EditButton()->Click(Sender, Handled);
        if (!Handled && FOnButtonClick) FOnButtonClick(Sender, Handled);
    } else {
        FEditButtons->Items(index - 1)->Click(Sender, Handled);
    }
    // The second half of the toggle: the click of the opening press finds the flag up and only
    // clears it, while the click of the next press finds it down and closes the list.
    if (!Handled && index == 0 && FDroppedDown && !FNoClickCloseUp) CloseUp(false);
    FNoClickCloseUp = false;
}

void TCustomDBEditEh::HandleEditButtonMouseMove(TObject*, TShiftState, Integer, Integer) {}

void TCustomDBEditEh::HandleEditButtonMouseUp(TObject* Sender, TMouseButton, TShiftState, Integer X, Integer Y) {
    auto* control = dynamic_cast<TControl*>(Sender);
    // A release outside the button brings no click, so the flag is cleared here; left up, it would
    // make the next click fail to close the list.
    if (control && (X < 0 || Y < 0 || X >= control->Width() || Y >= control->Height())) FNoClickCloseUp = false;
}

// The main button stays drawn as pressed until CloseUp, and the list of recent texts is closed so
// that two lists are not open at once.
void TCustomDBEditEh::DropDown() {
    if (TEditButtonControlEh* main = MainButtonControl()) main->SetAlwaysDown(true);
    if (FMRUList->DroppedDown()) FMRUList->CloseUp(false);
}

void TCustomDBEditEh::CloseUp(bool) {
    if (TEditButtonControlEh* main = MainButtonControl()) main->SetAlwaysDown(false);
}

// ---- The list of recently used texts

void TCustomDBEditEh::FilterMRUItem(const String&, bool&) {}

TMRUListboxEh* TCustomDBEditEh::CreateMRUListControl() { return new TMRUListboxEh(this); }

// Made on the first drop-down and kept for later ones. The edit is its owner, so it is freed with
// the edit.
TMRUListboxEh* TCustomDBEditEh::EnsureMRUListControl() {
    if (FMRUListControl) return FMRUListControl;
    FMRUListControl = CreateMRUListControl();
    FMRUListControl->SetSubComponent(true);
    FMRUListControl->SetVisible(false);
    FMRUListControl->SetCtl3D(false);
    FMRUListControl->SetParentCtl3D(false);
    FMRUListControl->SetSorted(true);
    FMRUListControl->SetParent(this);
    // Releasing the left button over an item area accepts the choice; releasing it outside the
    // list's client area closes the list and leaves the text alone.
    FMRUListControl->SetOnMouseUp([this](TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
        if (Button != mbLeft) return;
        const TRect client = FMRUListControl->ClientRect();
        FMRUList->CloseUp(PtInRect(&client, TPoint{X, Y}) != FALSE);
    });
    FMRUListControl->SizeGrip()->SetOnParentResized([this](TObject*) { MRUListControlResized(); });
    return FMRUListControl;
}

// The size dragged by the user is written back to the list's settings, from which
// HandleMRUDropDown takes rows and width at the next opening.
void TCustomDBEditEh::MRUListControlResized() {
    if (!FMRUListControl) return;
    FMRUList->SetRows(FMRUListControl->RowCount());
    FMRUList->SetWidth(FMRUListControl->Width());
}

void TCustomDBEditEh::HandleUserTextChange() {
    const String text = Text();
    if (FMRUList->DroppedDown() && text.empty()) {
        FMRUList->CloseUp(false);
        return;
    }
    // Asked again for each typed change, also when the list is open; HandleMRUDropDown then
    // refills it in place.
    if (FMRUList->Active() && ShowingEdit() && FFocused && !OwnDroppedDown() && !text.empty()) FMRUList->DropDown();
}

void TCustomDBEditEh::HandleMRUDropDown(TObject*) {
    TMRUListboxEh* list = EnsureMRUListControl();
    // The list's updates are held back while it is refilled, and the closing step ends the hold
    // even if filtering throws.
    list->Items()->BeginUpdate();
    bool complete = false;
    ThenClosing(
        [&] {
            list->Items()->Clear();
            complete = FMRUList->FilterItemsTo(list->Items(), Text());
        },
        [list] { list->Items()->EndUpdate(); });
    if (!complete) {
        FMRUList->CloseUp(false);
        return;
    }
    const Integer count = list->Items()->Count();
    const bool open = list->HandleAllocated() && IsWindowVisible(list->Handle());
    // With no match the list is closed or simply not opened, so an empty window is never shown.
    if (count == 0) {
        if (open) FMRUList->CloseUp(false);
        return;
    }
    // The list is no taller than its items need: with Rows at 7, 3 matches give 3 rows and 20 give
    // 7.
    list->SetRowCount(std::min(count, FMRUList->Rows()));
    TRect format{};
    // The text's rectangle, without the buttons and image, comes in client coordinates and is
    // mapped to the screen as its two corner points. The list is lined up with the text, not with
    // the whole control.
    SendMessage(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    TRect screen = format;
    MapWindowPoints(Handle(), nullptr, reinterpret_cast<TPoint*>(&screen), 2);
    // Done only when the list opens; on a refill it would lose the selected item and the width.
    // Starting without a selection means that Return leaves the typed text as it is. A stored
    // width of 0 means as wide as the text area.
    if (!open) {
        list->SetColor(Color());
        list->Font()->Assign(Font());
        list->SetItemHeight(list->GetTextHeight());
        list->SetItemIndex(-1);
        list->SetWidth(FMRUList->Width() > 0 ? FMRUList->Width() : format.Width());
    }
    TPoint at;
    PlaceDropDownWindow(screen, list, daLeft, at);
    // Shown without being activated, so the focus and the typing stay in the edit.
    SetWindowPos(list->Handle(), HWND_TOP, at.X, at.Y, list->Width(), list->Height(),
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (open) return;
    list->SizeGrip()->SetVisible(true);
    list->UpdateScrollBar();
    FMRUList->SetDroppedDown(true);
}

void TCustomDBEditEh::HandleMRUCloseUp(TObject*, bool Accept) {
    if (!FMRUListControl || !FMRUList->DroppedDown()) return;
    // A mouse capture held by the list or its scroll bar is released before the window goes, and
    // focus is noted before hiding, as it can no longer be read afterwards.
    if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
    const bool hadFocus = FMRUListControl->HandleAllocated() && GetFocus() == FMRUListControl->Handle();
    SetWindowPos(FMRUListControl->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    if (hadFocus) SetFocus();
    FMRUList->SetDroppedDown(false);
    const Integer index = FMRUListControl->ItemIndex();
    // The choice is dropped if nothing is selected or if the dataset refuses to edit. Otherwise
    // the text is only placed in the edit, like typed text, and is posted later with it.
    if (!Accept || FReadOnly || index < 0 || !FDataLink->Edit()) return;
    InternalSetText(FMRUListControl->Items()->Strings(index));
    if (FFocused) SelectAll();
}

// ---- In-place mode

void TCustomDBEditEh::SetInplaceEditHolder(TWinControl* Holder) {
    IInplaceEditHolderEh* intf = nullptr;
    if (Holder) {
        TInterfacePtr<IInplaceEditHolderEh> found;
        // Checked before any field changes, so a holder without the interface raises the exception
        // and leaves the previous one in place.
        if (!Supports<IInplaceEditHolderEh>(static_cast<TObject*>(Holder), found))
            throw Exception(u"InplaceEditHolder have to support IInplaceEditHolderEh interface");
        intf = found.Get();
    }
    if (FInplaceEditHolder) FInplaceEditHolder->RemoveFreeNotification(this);
    FInplaceEditHolder = Holder;
    FIntfInplaceEditHolder = intf;
    if (Holder) Holder->FreeNotification(this);
    FInplaceMode = Holder != nullptr;
    // The new holder may forbid typing, so the read-only flag is worked out again.
    UpdateReadOnlyState();
}

// In place, the window is shown and hidden directly, so the window itself is asked and not the
// control's stored property.
bool TCustomDBEditEh::Visible() {
    if (FInplaceMode) return HandleAllocated() && IsWindowVisible(Handle());
    return TControl::Visible();
}

void TCustomDBEditEh::SetVisible(bool Value) {
    if (FInplaceMode && !Value) {
        Hide();
        return;
    }
    TControl::SetVisible(Value);
}

void TCustomDBEditEh::Hide() {
    if (!FInplaceMode) {
        TControl::SetVisible(false);
        return;
    }
    if (!HandleAllocated() || !IsWindowVisible(Handle())) return;
    // Read before hiding. If the edit had the focus, it goes back to the holder, so that keys do
    // not end up in a hidden window.
    const bool hadFocus = Focused();
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (hadFocus && FInplaceEditHolder && FInplaceEditHolder->HandleAllocated())
        ::SetFocus(FInplaceEditHolder->Handle());
}

void TCustomDBEditEh::PlaceInHolder(const TRect& Loc, bool Redraw) {
    if (!FInplaceMode) {
        SetBounds(Loc.Left, Loc.Top, Loc.Width(), Loc.Height());
        return;
    }
    // An empty rectangle means that the cell is out of view.
    if (Loc.Right <= Loc.Left || Loc.Bottom <= Loc.Top) {
        Hide();
        return;
    }
    CreateHandle();
    // Evaluated before the window is shown below; afterwards it would always count as visible and
    // a first showing would not force the repaint.
    Redraw = Redraw || !IsWindowVisible(Handle());
    Invalidate();
    // Naming the holder as sender makes this count as a click elsewhere, so an open list of recent
    // texts closes before the edit moves to another cell.
    Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(FInplaceEditHolder));
    SetWindowPos(Handle(), nullptr, Loc.Left, Loc.Top, Loc.Width(), Loc.Height(),
                 SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOACTIVATE);
    if (Redraw) Invalidate();
    // The edit takes the focus only from its holder, so moving it does not pull the keyboard away
    // from some other control.
    if (FInplaceEditHolder && FInplaceEditHolder->Focused()) ::SetFocus(Handle());
}

void TCustomDBEditEh::Move(const TRect& Loc) { PlaceInHolder(Loc, true); }

void TCustomDBEditEh::UpdateLoc(const TRect& Loc) { PlaceInHolder(Loc, false); }

namespace {

// The data-aware edit's settings as its published descendants (the edit and the combo box)
// store them: alignment and mask only once set, the rest against their defaults.
template <typename C>
bool PublishDataAwareEditProperties() {
    using E = TCustomDBEditEh;
    // Text is read through TControl but written through the edit's setter, and saved only when
    // IsTextStored says so, which keeps field data out of the form.
    TPropInfo text = PublishedPropertyOf<C>(u"Text", &TControl::Text, &E::SetText);
    text.StoredFunc = [](TObject* o) { return QvPropTarget<E>(o)->IsTextStored(); };
    // The control properties an edit shows: its colour is its own, it is a tab stop, and its
    // hint switch is its own (ShowHint and Tooltips decide it, turning ParentShowHint off once
    // the edit is placed; an edit never placed keeps it on), so ParentShowHint is always
    // written: no single default holds for both, and a default would drop the other value.
    PublishInherited(C::StaticClass(),
                     {u"Anchors", u"BiDiMode", u"Color", u"Constraints", u"DragCursor", u"DragKind", u"DragMode",
                      u"Enabled", u"Font", u"ImeMode", u"ImeName", u"ParentBiDiMode",
                      TInheritedProperty(u"ParentColor").Default(false), u"ParentFont",
                      TInheritedProperty(u"ParentShowHint").NoDefault(), u"PopupMenu", u"TabOrder", TInheritedProperty(u"TabStop").Default(true), u"OnDragDrop",
                      u"OnDragOver", u"OnEndDock", u"OnEndDrag", u"OnStartDock", u"OnStartDrag"});
    return PublishProperties(C::StaticClass(), {
        StoredWhen<E>(PublishedPropertyOf<C>(u"Alignment", &E::Alignment, &E::SetAlignment),
                      [](E* Edit) { return Edit->IsAlignmentStored(); }),
        PublishedPropertyOf<C>(u"AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect).Default(true),
        PublishedPropertyOf<C>(u"AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize).Default(true),
        PublishedPropertyOf<C>(u"AlwaysShowBorder", &E::AlwaysShowBorder, &E::SetAlwaysShowBorder).Default(false),
        PublishedPropertyOf<C>(u"DataField", &E::DataField, &E::SetDataField),
        PublishedPropertyOf<C>(u"DataSource", &E::DataSource, &E::SetDataSource),
        PublishedPropertyOf<C>(u"EditButton", &E::EditButton, &E::SetEditButton),
        PublishedPropertyOf<C>(u"EditButtons", &E::EditButtons, &E::SetEditButtons),
        StoredWhen<E>(PublishedPropertyOf<C>(u"EditMask", &E::EditMask, &E::SetEditMask),
                      [](E* Edit) { return Edit->IsEditMaskStored(); }),
        PublishedPropertyOf<C>(u"Flat", &E::Flat, &E::SetFlat).Default(false),
        PublishedPropertyOf<C>(u"HighlightRequired", &E::HighlightRequired, &E::SetHighlightRequired).Default(false),
        PublishedPropertyOf<C>(u"MRUList", &E::MRUList, &E::SetMRUList),
        PublishedPropertyOf<C>(u"ReadOnly", &E::ReadOnly, &E::SetReadOnly).Default(false),
        // Stored whenever the switch is the edit's own: read, the edit first takes its form's,
        // which a value left out as a default would not undo.
        StoredWhen<E>(PublishedPropertyOf<C>(u"ShowHint", &E::ShowHint, &E::SetShowHint),
                      [](E* Edit) { return !Edit->ParentShowHint(); }),
        text,
        PublishedPropertyOf<C>(u"Tooltips", &E::Tooltips, &E::SetTooltips).Default(false),
        PublishedPropertyOf<C>(u"Visible", &E::Visible, &E::SetVisible).Default(true),
        PublishedPropertyOf<C>(u"WordWrap", &E::WordWrap, &E::SetWordWrap).Default(false),
        PublishedPropertyOf<C>(u"OnButtonClick", &E::OnButtonClick, &E::SetOnButtonClick),
        PublishedPropertyOf<C>(u"OnChange", &TCustomEdit::OnChange, &TCustomEdit::SetOnChange),
        PublishedPropertyOf<C>(u"OnButtonDown", &E::OnButtonDown, &E::SetOnButtonDown),
        PublishedPropertyOf<C>(u"OnCheckDrawRequiredState", &E::OnCheckDrawRequiredState,
                               &E::SetOnCheckDrawRequiredState),
        PublishedPropertyOf<C>(u"OnGetImageIndex", &E::OnGetImageIndex, &E::SetOnGetImageIndex),
        PublishedPropertyOf<C>(u"OnUpdateData", &E::OnUpdateData, &E::SetOnUpdateData),
    });
}

// These constants exist for their initialisers, which run at program start in the order written:
// the properties of both classes are published before the classes are registered for loading by
// name.
const bool dbEditEhPublished = PublishDataAwareEditProperties<TDBEditEh>();
const bool dbComboBoxEhEditPublished = PublishDataAwareEditProperties<TDBComboBoxEh>();
const bool dataAwareEditsRegistered = (RegisterClasses({TDBEditEh::StaticClass(), TDBComboBoxEh::StaticClass()}), true);

// A property equal to its default is not written to the form, so each default here must agree with
// the value that a new TEditImageEh starts with.
const bool editImageEhPublished = PublishProperties(TEditImageEh::StaticClass(), {
    PublishedProperty(u"ImageIndex", &TEditImageEh::ImageIndex, &TEditImageEh::SetImageIndex).Default(-1),
    PublishedProperty(u"Images", &TEditImageEh::Images, &TEditImageEh::SetImages),
    PublishedProperty(u"UseImageHeight", &TEditImageEh::UseImageHeight, &TEditImageEh::SetUseImageHeight).Default(true),
    PublishedProperty(u"Visible", &TEditImageEh::Visible, &TEditImageEh::SetVisible).Default(false),
    PublishedProperty(u"Width", &TEditImageEh::Width, &TEditImageEh::SetWidth).Default(0),
});

}  // namespace

// ---- actions

bool TCustomDBEditEh::ExecuteAction(TBasicAction* Action) {
    // The edit gets the first chance, for instance at clipboard actions; only what it does not
    // handle goes on to the link.
    return TCustomMaskEdit::ExecuteAction(Action) || FDataLink->ExecuteAction(Action);
}

// Asks in the same order as ExecuteAction, so an action is enabled by the side that would carry it
// out.
bool TCustomDBEditEh::UpdateAction(TBasicAction* Action) {
    return TCustomMaskEdit::UpdateAction(Action) || FDataLink->UpdateAction(Action);
}
