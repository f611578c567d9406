// The text editor control: the edit value, the display value and the window text kept in
// step, the inner edit placed and given the view info's colours, the clipboard and the rule
// for inserting text under MaxLength, list positions mapped to lookup items, and the window
// text messages (a password answers none).

#include "controls/editors/cxTextEdit.h"
#include "controls/editors/cxEditPublished.h"

#include "controls/core/cxGraphics.h"
#include "controls/core/cxVariants.h"
#include "controls/core/cxWindowGeometry.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Clipbrd.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Edit.h"

#include <algorithm>

namespace {

// A high surrogate is the first half of a UTF-16 pair and means nothing without the low half after
// it.
bool IsHighSurrogate(Char C) { return C >= 0xD800 && C <= 0xDBFF; }

}  // namespace

// ==== Creation

TcxCustomTextEdit::TcxCustomTextEdit(TComponent* AOwner) : TcxCustomEdit(AOwner) { InitializeTextEdit(); }

TcxCustomTextEdit::TcxCustomTextEdit(TComponent* AOwner, bool AIsInplace) : TcxCustomEdit(AOwner, AIsInplace) {
    InitializeTextEdit();
}

// The base constructor ran the base class's slots; the text editor's properties, inner edit
// and lookup data are made here again with this class's.
void TcxCustomTextEdit::InitializeTextEdit() {
    InitializeEdit();
    if (HandleAllocated()) ShortRefreshContainer(false);
}

// Runs more than once for a TcxTextEdit, whose constructors call it again after the base has. It
// has to bear that: the lookup data is thrown away before it is made anew, and
// RegisterFormatListener ignores a repeat.
void TcxCustomTextEdit::InitializeEdit() {
    FLookupData.reset();
    TcxCustomEdit::InitializeEdit();
    FBeepOnEnter = true;
    FFindSelection = false;
    if (TcxCustomInnerTextEdit* inner = InnerEditControl()) {
        inner->SetColor(clWindow);
        inner->SetOnSelChange([this](TObject* Sender) { HandleInnerSelChange(Sender); });
    }
    SetBounds(Left(), Top(), 121, 21);
    // Without a lookup data class FLookupData stays null, HasLookupData answers false and
    // ReadItemIndex gives -1.
    if (TClass lookupDataClass = ActiveProperties()->GetTextLookupDataClass()) {
        FLookupData.reset(lookupDataClass->Create<TcxCustomTextEditLookupData>(this));
        FLookupData->SetOnSelectItem([this](TObject* Sender) { HandleLookupSelectItem(Sender); });
    }
    RegisterFormatListener(true);
}

// Both links to the old control are cut before Free, so InnerEditControl answers null and the old
// control has no editor to call while it is taken down. The new one gets its FEdit before
// FInnerEdit makes it reachable from here.
void TcxCustomTextEdit::CreateInnerEdit() {
    if (TcxCustomInnerTextEdit* old = InnerEditControl()) {
        FInnerEdit = nullptr;
        old->FEdit = nullptr;
        old->Free();
    }
    auto* inner = GetInnerEditClass()->Create<TcxCustomInnerTextEdit>(this);
    inner->FEdit = this;
    FInnerEdit = inner->GetInnerEditHelper();
}

// The text is copied while the inner edit still exists; from then on GetText answers from FText.
// The lookup data and the inner edit can go only after that.
TcxCustomTextEdit::~TcxCustomTextEdit() {
    FText = GetText();
    FTextKept = true;
    RegisterFormatListener(false);
    FLookupData.reset();
    if (TcxCustomInnerTextEdit* inner = InnerEditControl()) {
        FInnerEdit = nullptr;
        inner->FEdit = nullptr;
        inner->Free();
    }
}

// A call that asks for the state already held does nothing, so a repeated InitializeEdit adds the
// editor just once. The flag changes only when a controller was found, so a call made without one
// can be repeated later.
void TcxCustomTextEdit::RegisterFormatListener(bool ARegister) {
    if (FFormatListenerRegistered == ARegister) return;
    TcxFormatController* controller = GetFormatController();
    if (!controller) return;
    if (ARegister)
        controller->AddListener(this);
    else
        controller->RemoveListener(this);
    FFormatListenerRegistered = ARegister;
}

// The same value can read differently under new format settings, so the display text is built
// again from the edit value, not the other way round.
void TcxCustomTextEdit::FormatChanged() {
    ActiveProperties()->Changed();
    SyncDisplayValue();
}

// Null without an inner edit and also when its control is not a TcxCustomInnerTextEdit, so callers
// have to test the result.
TcxCustomInnerTextEdit* TcxCustomTextEdit::InnerEditControl() const {
    return FInnerEdit ? dynamic_cast<TcxCustomInnerTextEdit*>(FInnerEdit->GetControl()) : nullptr;
}

IcxTextEditLookupData* TcxCustomTextEdit::ILookupData() const { return FLookupData.get(); }

bool TcxCustomTextEdit::HasLookupData() { return FLookupData != nullptr && ActiveProperties()->HasLookupData(); }

void TcxCustomTextEdit::SetInnerInternalUpdating(bool Value) {
    if (IcxInnerTextEdit* inner = InnerTextEdit()) inner->SetInternalUpdating(Value);
}

bool TcxCustomTextEdit::InnerInternalUpdating() {
    IcxInnerTextEdit* inner = InnerTextEdit();
    return inner && inner->GetInternalUpdating();
}

// ==== Text and window messages

String TcxCustomTextEdit::GetInnerEditText() {
    TcxCustomInnerTextEdit* inner = InnerEditControl();
    return inner ? inner->WindowText() : String();
}

// Read directly: the window's own answer is empty for a password.
String TcxCustomTextEdit::GetText() { return FTextKept ? FText : GetWindowTextValue(); }

// Length and text come from the same string, so they agree. WParam is the buffer size with the
// terminating zero: for abcdef and a WParam of 5, four characters and the zero are written and the
// result is 4.
void TcxCustomTextEdit::HandleGetText(TMessage& Message) {
    const bool password = !FTextKept && ActiveProperties()->EchoMode() == eemPassword;
    const String text = password ? String() : GetText();
    auto* buffer = reinterpret_cast<Char*>(Message.LParam);
    if (Message.Msg == WM_GETTEXTLENGTH) {
        Message.Result = LRESULT(text.size());
        return;
    }
    Message.Result = 0;
    if (!buffer || Message.WParam < 1) return;
    const std::size_t n = std::min<std::size_t>(text.size(), std::size_t(Message.WParam) - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    Message.Result = LRESULT(n);
}

// Result is 1 only when SetWindowTextValue took the text; a null pointer sets an empty text. While
// FInternalTextSetting is on, WndProc passes a nested WM_SETTEXT to the base instead of coming
// here again, and the guard clears the flag on an exception too.
void TcxCustomTextEdit::HandleSetText(TMessage& Message) {
    Message.Result = 0;
    FInternalTextSetting = true;
    TScopeGuard done([this] { FInternalTextSetting = false; });
    auto* text = reinterpret_cast<const Char*>(Message.LParam);
    if (SetWindowTextValue(text ? String(text) : String())) Message.Result = 1;
}

void TcxCustomTextEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: HandleGetText(Message); return;
        case WM_SETTEXT:
            if (FInternalTextSetting) break;
            HandleSetText(Message);
            return;
        // The inner edit gets its window before the base handles the focus message. None is forced
        // for an in-place editor or while this control's own handle is being destroyed.
        case WM_SETFOCUS:
            if (TcxCustomInnerTextEdit* inner = InnerEditControl())
                if (!IsInplace() && !ControlState().Contains(csDestroyingHandle)) inner->HandleNeeded();
            break;
        // Answered here in full: a read-only editor, or one without data, swallows the message and
        // keeps its text.
        case WM_CLEAR:
            AsUserAction(true, [this] {
                if (!ActiveProperties()->ReadOnly() && DataBinding()->IsDataAvailable()) ClearSelection();
            });
            return;
        default: break;
    }
    TcxCustomEdit::WndProc(Message);
}

void TcxCustomTextEdit::DefaultHandler(TMessage& Message) {
    if (Message.Msg == WM_CONTEXTMENU) return;
    TcxCustomEdit::DefaultHandler(Message);
}

bool TcxCustomTextEdit::DoInnerControlDefaultHandler(TMessage& Message) {
    return TcxCustomEdit::DoInnerControlDefaultHandler(Message);
}

void TcxCustomTextEdit::Loaded() {
    TcxCustomEdit::Loaded();
    ShortRefreshContainer(false);
}

// ==== Placement and look of the inner edit

void TcxCustomTextEdit::ApplyContainerStyle(TObject* AStyle) {
    TcxCustomInnerTextEdit* inner = InnerEditControl();
    if (inner && !IsCreating() && !IsDestroying() && !inner->ComponentState().Contains(csDestroying)) {
        TcxCustomTextEditProperties* properties = ActiveProperties();
        // The platform's password character follows the font.
        if (properties->EchoMode() == eemPassword && properties->PasswordChar() == 0) RequestControlRecreate(inner);
    }
    TcxCustomEdit::ApplyContainerStyle(AStyle);
}

bool TcxCustomTextEdit::RefreshViewState(const TPoint& P, TcxMouseButton AButton, bool AIsMouseEvent,
                                         TShiftState AShift) {
    const bool changed = TcxCustomEdit::RefreshViewState(P, AButton, AIsMouseEvent, AShift);
    // Colours and font come from the view info, so the inner edit is updated after the base has
    // refreshed it, and only if something changed.
    if (changed) ApplyViewInfoToInnerEdit();
    return changed;
}

void TcxCustomTextEdit::GetInnerControlBounds(const TRect& R, TControl* AControl,
                                              TcxContainerInnerControlBounds& ABounds) {
    if (!IsEditClass()) {
        // Nothing of the inner edit shows: the view info paints the text.
        ABounds.IsEmpty = false;
        ABounds.Rect = TRect{0, 0, 0, 0};
        return;
    }
    TcxCustomEdit::GetInnerControlBounds(R, AControl, ABounds);
}

// Places the inner edit in the client rectangle, one font line high, by the vertical alignment.
// The flag stops a nested call, since moving a control can bring the layout back here.
void TcxCustomTextEdit::AdjustInnerEditPosition() {
    TcxCustomInnerTextEdit* inner = InnerEditControl();
    if (!inner || FInnerEditPositionAdjusting) return;
    FInnerEditPositionAdjusting = true;
    TScopeGuard done([this] { FInnerEditPositionAdjusting = false; });
    const TRect R = ViewInfo()->ClientRect;
    const TRect O = ContentParams.Offsets;
    const Integer H = GetInnerEditHeight();
    const Integer X = R.Left + O.Left;
    const Integer W = R.Right - R.Left + 1 - O.Left - O.Right;
    Integer Y = R.Top + O.Top;
    switch (ActiveProperties()->Alignment()->Vert()) {
        case taTopJustify: Y = R.Top + O.Top; break;
        case taBottomJustify: Y = R.Bottom - H - O.Bottom; break;
        // Centring halves the height left over: for Top 0, Bottom 20, H 13 and offsets of 2 above
        // and below, Y is 2 + (20 - 13 - 4) / 2 = 3 in whole numbers.
        case taVCenter: Y = R.Top + O.Top + (R.Bottom - R.Top - H - O.Top - O.Bottom) / 2; break;
    }
    // A font taller than the room would push the edit above the client area. With H 30 in the same
    // box Y comes out as -5 and is raised to 2, so the text is cut at the bottom and not at the
    // top.
    Y = std::max(Y, R.Top + O.Top);
    const TRect wanted{X, Y, X + W, Y + H};
    if (inner->BoundsRect() != wanted) inner->SetBoundsRect(wanted);
    TRect clip = R;
    if (IsInplace()) {
        clip.Top += 1;
        clip.Bottom -= 1;
    }
    AlignControls(inner, clip);
}

// Measured on the screen's device context, so the inner edit needs no window for it. The former
// font is selected back before the context is released, because the inner edit's font must not
// stay selected in it.
Integer TcxCustomTextEdit::GetInnerEditHeight() {
    TcxCustomInnerTextEdit* inner = InnerEditControl();
    if (!inner) return 0;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, inner->Font()->Handle());
    const Integer height = GetDCFontHeight(dc);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return height;
}

// Writes only what differs, so an unchanged inner edit is not disturbed. The bounds stay locked
// meanwhile, and the guard tests FInnerEdit again in case it was cleared before the unlock.
void TcxCustomTextEdit::ApplyViewInfoToInnerEdit() {
    TcxCustomInnerTextEdit* inner = InnerEditControl();
    if (!inner || IsCreating()) return;
    FInnerEdit->LockBounds(true);
    TScopeGuard unlock([this] {
        if (FInnerEdit) FInnerEdit->LockBounds(false);
    });
    const TColor background = ViewInfo()->BackgroundColor();
    if (inner->Color() != background) inner->SetColor(background);
    TFont* visible = GetContainerVisibleFont();
    TFont* font = inner->Font();
    const TColor textColor = ViewInfo()->TextColor;
    if (font->Name() != visible->Name() || font->Height() != visible->Height() || font->Style() != visible->Style() ||
        font->Charset() != visible->Charset() || font->Pitch() != visible->Pitch()) {
        // Font and colour are joined in a copy first, so the inner edit gets one font change and
        // never shows the new font in the old colour.
        TFont copy;
        copy.Assign(visible);
        copy.SetColor(textColor);
        font->Assign(&copy);
    } else if (font->Color() != textColor) {
        font->SetColor(textColor);
    }
}

void TcxCustomTextEdit::DoFocusChanged() {
    TcxCustomEdit::DoFocusChanged();
    if (InnerControl()) InnerControl()->Invalidate();
}

void TcxCustomTextEdit::FocusAndSelect() {
    SetSelStart(0);
    TcxCustomEdit::FocusAndSelect();
}

TcxEditSizeProperties TcxCustomTextEdit::GetEditSizeProperties() {
    if (!ViewInfo()) return TcxCustomEdit::GetEditSizeProperties();
    TcxEditSizeProperties properties;
    properties.Height = -1;
    properties.MaxLineCount = 1;
    properties.Width = -1;
    return properties;
}

bool TcxCustomTextEdit::IsEditable() { return EditingStyle() != esNoEdit; }

// True where the user types into the inner edit itself. In the other styles, or when the inner
// edit is unavailable, the view info paints the text, so a change has to go through
// UpdateDrawValue to be seen.
bool TcxCustomTextEdit::IsEditClass() {
    const TcxEditEditingStyle style = EditingStyle();
    return (style == esEdit || style == esEditList) && !IsInnerEditUnavailable();
}

Integer TcxCustomTextEdit::GetTextBaseLine() {
    auto* viewInfo = dynamic_cast<TcxCustomTextEditViewInfo*>(ViewInfo());
    return viewInfo ? viewInfo->GetTextBaseLine() : 0;
}

bool TcxCustomTextEdit::CanSpellCheckText() {
    return ActiveProperties()->EchoMode() == eemNormal && CanModifyValue();
}

// ==== Values

Variant TcxCustomTextEdit::GetEditingValueFromText() { return Variant(GetText()); }

void TcxCustomTextEdit::PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue, bool) {
    AEditValue = ADisplayValue;
}

void TcxCustomTextEdit::SetInnerEditValue(const Variant& AValue) {
    if (FInnerEdit) FInnerEdit->SetEditValue(AValue);
}

// In a user action only the display value is written. Otherwise the edit value is derived from the
// new text at once and the edit counts as unmodified, so a caller that must keep the modified
// flags saves them around this call, as CommitDisplayValue does.
void TcxCustomTextEdit::StoreDisplayValue(const Variant& AValue) {
    DataBinding()->SetDisplayValue(AValue);
    if (FIsUserAction) return;
    ResetFindSelection();
    SyncEditValueFromText();
    SetEditModified(false);
}

// Goes from the edit value to the shown text, the reverse of SyncEditValueFromText. The first test
// keeps the two from chasing each other: while the value is being taken from the text, the text is
// not rewritten.
void TcxCustomTextEdit::SyncDisplayValue() {
    if (FEditValueFromTextSynchronizing) return;
    TcxCustomTextEditProperties* properties = ActiveProperties();
    Variant displayValue;
    Variant editValue = EditValue();
    if (properties->IsValidationSupported()) {
        const bool valid = properties->IsEditValueValid(editValue, InternalFocused());
        // An invalid value gives way to the replacement text only while the editor has the focus.
        // Without the focus the value is shown as it is, a date through DateTimeToStr, and one
        // that cannot be converted shows as empty.
        if (valid || Focused()) {
            if (valid)
                properties->PrepareDisplayValue(editValue, displayValue, InternalFocused());
            else
                displayValue = properties->GetReplacementDisplayValue();
        } else {
            try {
                displayValue = Variant(VarHoldsDate(editValue) ? DateTimeToStr(VarToDateTime(editValue))
                                                              : VarToStr(editValue));
            } catch (const EVariantError&) {
                displayValue = Variant(String());
            }
        }
    } else {
        properties->PrepareDisplayValue(editValue, displayValue, InternalFocused());
    }
    {
        // Writing the text can raise the inner edit's change event, which must not make the editor
        // look modified by the user. The flags are saved here, and HandleInnerEditChange does the
        // same when it sees FIsDisplayValueSynchronizing.
        SaveModifiedState();
        FIsDisplayValueSynchronizing = true;
        TScopeGuard restore([this] {
            FIsDisplayValueSynchronizing = false;
            RestoreModifiedState();
        });
        DataBinding()->SetDisplayValue(displayValue);
    }
    ResetFindSelection();
    UpdateDrawValue();
}

// The base stores an edit value and then shows it; here the text already shows it, so only
// the value, the modified flags and the value event follow.
void TcxCustomTextEdit::SyncEditValueFromText() {
    Variant editValue;
    PrepareEditValue(Variant(GetInnerEditText()), editValue, InternalFocused());
    // SyncDisplayValue returns at once while this is set, so storing the value leaves the text
    // alone.
    FEditValueFromTextSynchronizing = true;
    TScopeGuard done([this] { FEditValueFromTextSynchronizing = false; });
    StoreEditValue(editValue);
}

// DoEditing is asked last and only for a user's change, so a text that fails the check starts no
// edit. What gets stored is the value as the check left it, and the result tells ClearSelection
// whether to move the caret.
bool TcxCustomTextEdit::SetDisplayTextChecked(const String& AText) {
    Variant value(AText);
    bool valid = ActiveProperties()->IsDisplayValueValid(value, InternalFocused());
    if (valid && FIsUserAction) valid = DoEditing();
    if (valid) StoreDisplayValue(value);
    return valid;
}

void TcxCustomTextEdit::HandleInnerEditChange(TObject* Sender) {
    WithChangeEventsLocked([this, Sender] {
        // The change came from SyncDisplayValue and not from typing, so the modified flags are put
        // back after the base handler.
        if (FIsDisplayValueSynchronizing) {
            SaveModifiedState();
            TScopeGuard restore([this] { RestoreModifiedState(); });
            TcxCustomEdit::HandleInnerEditChange(Sender);
        } else {
            TcxCustomEdit::HandleInnerEditChange(Sender);
        }
        if (!IsEditClass()) UpdateDrawValue();
        TcxCustomTextEditProperties* properties = ActiveProperties();
        if (Focused() && properties->IsNumericFormatting() && properties->UsesDigitGrouping(FIsDisplayValueSynchronizing))
            RegroupDigits();
    });
}

// Thousand separators follow the digits as they are typed; the caret stays after the same digit.
void TcxCustomTextEdit::RegroupDigits() {
    String text = GetInnerEditText();
    InsertThousandSeparators(text);
    if (!IsNumericText(text)) return;
    const String separator(1, FormatSettings().ThousandSeparator);
    const String before = GetInnerEditText();
    const Integer caret = std::clamp(SelStart(), 0, Integer(before.size()));
    // Counts what stands before the caret apart from separators, so signs and decimal points count
    // too. For 1234 with the caret at 2 the count is 2; in 1,234 the walk below passes 1, the
    // comma and 2 and puts the caret at 3.
    Integer digits = 0;
    for (Integer i = 0; i < caret; ++i)
        if (before[std::size_t(i)] != separator[0]) ++digits;
    // A text already grouped is not written again, so its caret and selection survive.
    if (text == before) return;
    SetInnerEditValue(Variant(text));
    Integer position = 0;
    for (Integer seen = 0; position < Integer(text.size()) && seen < digits; ++position)
        if (text[std::size_t(position)] != separator[0]) ++seen;
    SetSelStart(position);
    SetSelLength(0);
}

void TcxCustomTextEdit::RunDisplayValueValidation(Variant& ADisplayValue, String& AErrorText, bool& AError) {
    TcxCustomTextEditProperties* properties = ActiveProperties();
    // The comparison ignores case, so a typed apple takes the spelling Apple from the item found
    // for it before the base validates.
    if (properties->IsValidationSupported() && EditingStyle() == esEdit && HasLookupData() && FFindSelection) {
        const String item = ILookupData()->GetDisplayText(ILookupData()->GetCurrentKey());
        if (AnsiSameText(VarToStr(ADisplayValue), item)) ADisplayValue = Variant(item);
    }
    TcxCustomEdit::RunDisplayValueValidation(ADisplayValue, AErrorText, AError);
}

// The event for a text the lookup data does not know comes before the text is stored.
// StoreDisplayValue clears the modified state outside a user action, so the saved flags are put
// back afterwards.
void TcxCustomTextEdit::CommitDisplayValue(const Variant& ADisplayValue) {
    if (EditingStyle() == esEdit && HasLookupData()) {
        const String text = VarToStr(ADisplayValue);
        if (!ILookupData()->Find(text)) FireNewLookupDisplayText(text);
    }
    SaveModifiedState();
    TScopeGuard restore([this] { RestoreModifiedState(); });
    StoreDisplayValue(ADisplayValue);
}

// The control's own handler is called first; with a repository item the active properties' handler
// follows, so one text can reach two handlers.
void TcxCustomTextEdit::FireNewLookupDisplayText(const String& AText) {
    if (Properties()->OnNewLookupDisplayText()) Properties()->OnNewLookupDisplayText()(this, AText);
    if (RepositoryItem() && ActiveProperties()->OnNewLookupDisplayText())
        ActiveProperties()->OnNewLookupDisplayText()(this, AText);
}

// Has the view info work out what to paint from the inner edit's text. That happens even without a
// window, while hot tracking, the painted selection and the repaint need a handle and are left out
// without one.
void TcxCustomTextEdit::UpdateDrawValue() {
    auto* viewInfo = dynamic_cast<TcxCustomTextEditViewInfo*>(ViewInfo());
    if (!viewInfo) return;
    {
        std::unique_ptr<TcxCustomEditViewData> viewData(CreateEditViewData());
        if (auto* textViewData = dynamic_cast<TcxCustomTextEditViewData*>(viewData.get()))
            textViewData->DisplayValueToDrawValue(Variant(GetInnerEditText()), viewInfo);
    }
    if (!HandleAllocated()) return;
    RefreshHotTrackAtCursor();
    PrepareSelectionToPaint();
    const TRect all{0, 0, Width(), Height()};
    ::InvalidateRect(Handle(), &all, FALSE);
}

// Only where the view info paints the text: a found item shows inverted on the selection bar,
// or highlighted as a selection.
void TcxCustomTextEdit::PrepareSelectionToPaint() {
    auto* viewInfo = dynamic_cast<TcxCustomTextEditViewInfo*>(ViewInfo());
    const TcxEditEditingStyle style = EditingStyle();
    if (!viewInfo || (style != esFixedList && style != esNoEdit)) return;
    if (style == esNoEdit || !FFindSelection || !ActiveProperties()->FixedListSelection()) {
        viewInfo->SelLength = 0;
        return;
    }
    // With the selection bar the part outside the selection is marked, in swapped colours: for
    // Apple with a SelLength of 3 the marked length is 5 - 3 = 2, the letters Ap.
    if (viewInfo->DrawSelectionBar) {
        viewInfo->SelStart = 0;
        viewInfo->SelLength = Integer(viewInfo->Text.size()) - SelLength();
        viewInfo->SelBackgroundColor = clHighlightText;
        viewInfo->SelTextColor = clHighlight;
    } else {
        viewInfo->SelStart = SelStart();
        viewInfo->SelLength = SelLength();
        viewInfo->SelBackgroundColor = clHighlight;
        viewInfo->SelTextColor = clHighlightText;
    }
}

// The order matters: the lookup data takes up the new settings first and the inner edit next, so
// that the value bounds and the list text are then checked against them. The draw value is rebuilt
// after those checks because they can change the text.
void TcxCustomTextEdit::PropertiesChanged(TObject* Sender) {
    if (FLookupData) {
        ILookupData()->PropertiesChanged();
        if (!FLookupDataTextChangedLocked) FLookupData->TextChanged();
    }
    if (!IsInnerEditUnavailable() && !IsEditClass()) UpdateDrawValue();
    if (IcxInnerTextEdit* inner = InnerTextEdit()) {
        TcxCustomTextEditProperties* properties = ActiveProperties();
        inner->SetAlignment(properties->Alignment()->Horz());
        inner->SetUseLeftAlignmentOnEditing(properties->UseLeftAlignmentOnEditing());
        inner->SetAutoSelect(properties->AutoSelect() && !IsInplace());
        inner->SetCharCase(properties->CharCase());
        inner->SetEchoMode(properties->EchoMode());
        inner->SetHideSelection(properties->HideSelection());
        inner->SetImeMode(properties->ImeMode());
        inner->SetImeName(properties->ImeName());
        inner->SetMaxLength(properties->MaxLength());
        inner->SetOEMConvert(properties->OEMConvert());
        inner->SetPasswordChar(properties->PasswordChar());
    }
    ApplyValueBounds();
    if (!IsPosting()) RevalidateListText();
    UpdateDrawValue();
    TcxCustomEdit::PropertiesChanged(Sender);
    if (InnerControl()) InnerControl()->Invalidate();
}

void TcxCustomTextEdit::ApplyValueBounds() {
    TcxCustomTextEditProperties* properties = ActiveProperties();
    if (DataBinding()->CanCheckEditorValue() && properties->IsNumericFormatting() && !IsInnerEditUnavailable() &&
        properties->HasValueBounds())
        DoApplyValueBounds();
}

void TcxCustomTextEdit::RevalidateListText() {
    if (IsInnerEditUnavailable()) return;
    const TcxEditEditingStyle style = EditingStyle();
    if (style != esEditList && style != esFixedList) {
        // Styles without a list take the display value again, unless the user has changed it since
        // entering.
        if (!ModifiedAfterEnter()) DataBinding()->UpdateDisplayValue();
        return;
    }
    // Typed text that is not validated yet, or the text of an unbound standalone editor, is judged
    // by itself. If it is no longer valid the replacement text takes its place, and the edit value
    // follows only when the user has not modified it. In the other case the edit value is the
    // source and the text is rebuilt from it.
    if ((ModifiedAfterEnter() && !IsEditValidated()) || IsUnboundStandalone()) {
        Variant text(GetInnerEditText());
        if (!ActiveProperties()->IsDisplayValueValid(text, true)) {
            SaveModifiedState();
            {
                TScopeGuard restore([this] { RestoreModifiedState(); });
                DataBinding()->SetDisplayValue(ActiveProperties()->GetReplacementDisplayValue());
            }
            if (!ModifiedAfterEnter()) SyncEditValueFromText();
        }
    } else {
        SyncDisplayValue();
    }
}

// An in-place editor does not count. A standalone one does when it has no default values provider,
// or one that is not data storage.
bool TcxCustomTextEdit::IsUnboundStandalone() {
    if (IsInplace()) return false;
    IcxEditDefaultValuesProvider* provider = DataBinding()->IDefaultValuesProvider();
    return !provider || !provider->IsDataStorage();
}

void TcxCustomTextEdit::ResetFindSelection() {
    if (FLookupData) SetFindSelection(false);
}

// FDisableRefresh or a missing window holds back the flag itself and not just the repaint. In the
// fixed list style SelStart, SelLength and SelText depend on this flag, so the draw value is
// rebuilt when it changes.
void TcxCustomTextEdit::SetFindSelection(bool Value) {
    if (!HandleAllocated() || FFindSelection == Value || FDisableRefresh) return;
    FFindSelection = Value;
    RefreshHotTrackAtCursor();
    UpdateDrawValue();
}

void TcxCustomTextEdit::WriteEditingText(const String& AText) {
    if (!DoEditing()) return;
    SetText(AText);
    SetModifiedAfterEnter(true);
}

// ==== Selection

Integer TcxCustomTextEdit::SelStart() {
    const TcxEditEditingStyle style = EditingStyle();
    // A no-edit style, and a fixed list without a found item, counts as having no selection
    // whatever the inner edit says. SelLength and SelText follow the same rule, so CutToClipboard
    // and ClearSelection do nothing there.
    if (style == esNoEdit || (style == esFixedList && !FFindSelection)) return 0;
    IcxInnerTextEdit* inner = InnerTextEdit();
    return inner ? inner->GetSelStart() : 0;
}

Integer TcxCustomTextEdit::SelLength() {
    const TcxEditEditingStyle style = EditingStyle();
    if (style == esNoEdit || (style == esFixedList && !FFindSelection)) return 0;
    IcxInnerTextEdit* inner = InnerTextEdit();
    return inner ? inner->GetSelLength() : 0;
}

String TcxCustomTextEdit::SelText() {
    const TcxEditEditingStyle style = EditingStyle();
    if (style == esNoEdit || (style == esFixedList && !FFindSelection)) return String();
    IcxInnerTextEdit* inner = InnerTextEdit();
    return inner ? inner->GetSelText() : String();
}

void TcxCustomTextEdit::SetSelStart(Integer Value) {
    if (EditingStyle() == esNoEdit) return;
    if (IcxInnerTextEdit* inner = InnerTextEdit()) inner->SetSelStart(Value);
}

void TcxCustomTextEdit::SetSelLength(Integer Value) {
    if (EditingStyle() == esNoEdit) return;
    if (IcxInnerTextEdit* inner = InnerTextEdit()) inner->SetSelLength(Value);
}

void TcxCustomTextEdit::SetSelection(Integer ASelStart, Integer ASelLength) {
    SetSelStart(ASelStart);
    SetSelLength(ASelLength);
}

Integer TcxCustomTextEdit::CursorPos() {
    TcxCustomInnerTextEdit* inner = InnerEditControl();
    return inner ? inner->CursorPos() : 0;
}

String TcxCustomTextEdit::TextHint() {
    IcxInnerTextEdit* inner = InnerTextEdit();
    return inner ? inner->GetTextHint() : String();
}

void TcxCustomTextEdit::SetTextHint(const String& Value) {
    if (IcxInnerTextEdit* inner = InnerTextEdit()) inner->SetTextHint(Value);
}

void TcxCustomTextEdit::HandleLinkedWindowMessage(TMessage& Message) {
    TcxCustomEdit::HandleLinkedWindowMessage(Message);
    if (Message.Msg != WM_SETFOCUS) return;
    IcxInnerTextEdit* inner = InnerTextEdit();
    if (inner && inner->GetAutoSelect()) inner->SelectAll();
}

// The inner window is sent a focus message once the hook is gone. AutoSelect is off for that call
// so the message does not select the whole text and lose the present selection; the guard puts the
// setting back, also on an exception.
void TcxCustomTextEdit::RemoveWindowProcHook() {
    TcxCustomEdit::RemoveWindowProcHook();
    TcxCustomInnerTextEdit* inner = InnerEditControl();
    if (!inner || !inner->HandleAllocated() || IsDestroying()) return;
    const bool saved = inner->AutoSelect();
    inner->SetAutoSelect(false);
    TScopeGuard restore([inner, saved] { inner->SetAutoSelect(saved); });
    SendMessage(inner->Handle(), WM_SETFOCUS, 0, 0);
}

// ==== Clipboard and the insertion rule

// The text an insertion at the selection gives, and where the caret goes after it. A user's
// insertion into a free-text editor with a length limit keeps the text there is and takes of
// the inserted text only what fits; when nothing of a non-empty insertion fits, nothing
// changes.
bool TcxCustomTextEdit::BuildInsertedText(const String& AInsertText, String& ANewText, Integer& ANewCursorPos) {
    const TcxEditEditingStyle style = EditingStyle();
    if (FIsUserAction && style == esNoEdit) return false;
    if (style == esFixedList || style == esNoEdit) SelectAll();
    const String text = GetInnerEditText();
    IcxInnerTextEdit* inner = InnerTextEdit();
    const Integer length = Integer(text.size());
    // Asked of the inner edit directly, because SelStart and SelLength answer 0 for a fixed list
    // without a found item even after SelectAll. The clamps keep both substr calls within the
    // text.
    const Integer selStart = std::clamp(inner ? inner->GetSelStart() : 0, 0, length);
    const Integer selLength = std::clamp(inner ? inner->GetSelLength() : 0, 0, length - selStart);
    const String head = text.substr(0, std::size_t(selStart));
    const String tail = text.substr(std::size_t(selStart + selLength));
    const Integer maxLength = ActiveProperties()->MaxLength();
    // The length limit binds only a user's insertion into free text. Code and the list styles skip
    // it and depend on the validity check below.
    if (!FIsUserAction || style == esEditList || style == esFixedList || maxLength < 1) {
        ANewText = style == esFixedList ? AInsertText : head + AInsertText + tail;
        ANewCursorPos = selStart + Integer(AInsertText.size());
    } else {
        String inserted = AInsertText;
        // The room left once the selected text is gone: with a limit of 10, 8 characters and 3 of
        // them selected it is 10 - 5 = 5, so abcdefg goes in as abcde. A text already over the
        // limit makes it negative, hence the max with 0.
        const Integer room = maxLength - (length - selLength);
        if (Integer(inserted.size()) > room) {
            inserted.resize(std::size_t(std::max(room, 0)));
            // A character is inserted whole or not at all.
            if (!inserted.empty() && IsHighSurrogate(inserted.back())) inserted.pop_back();
            // An empty insertion, as CutToClipboard makes, passes this test, so text over the
            // limit can still be shortened.
            if (inserted.empty() && !AInsertText.empty()) return false;
        }
        ANewText = head + inserted + tail;
        ANewCursorPos = selStart + Integer(inserted.size());
    }
    Variant value(ANewText);
    bool valid = ActiveProperties()->IsDisplayValueValid(value, InternalFocused());
    if (valid && FIsUserAction) valid = DoEditing();
    if (valid) ANewText = VarToStr(value);
    return valid;
}

void TcxCustomTextEdit::CopyToClipboard() {
    const TcxEditEditingStyle style = EditingStyle();
    if (style == esFixedList || style == esNoEdit) SelectAll();
    IcxInnerTextEdit* inner = InnerTextEdit();
    // The length is read from the inner edit, since SelLength can answer 0 even just after
    // SelectAll.
    if (inner && inner->GetSelLength() > 0) inner->CopyToClipboard();
}

void TcxCustomTextEdit::CutToClipboard() {
    if (SelLength() == 0) return;
    if (Focused()) {
        // BuildInsertedText serves only as a test here: its text and caret are dropped, and the
        // inner window makes the cut itself once the result is valid and DoEditing has agreed.
        AsUserAction(true, [this] {
            String text;
            Integer position = 0;
            if (BuildInsertedText(String(), text, position)) FInnerEdit->CallDefWndProc(WM_CUT, 0, 0);
        });
        return;
    }
    // A password is not copied, so it is not cut either: the text would be lost.
    if (ActiveProperties()->EchoMode() == eemPassword) return;
    if (IcxInnerTextEdit* inner = InnerTextEdit()) inner->CopyToClipboard();
    SetSelText(String());
}

void TcxCustomTextEdit::PasteFromClipboard() {
    TClipboard* clipboard = Clipboard();
    if (!clipboard->HasFormat(CF_UNICODETEXT) && !clipboard->HasFormat(CF_TEXT)) return;
    const String clip = clipboard->AsText();
    if (Focused()) {
        // As with a cut, the insertion is tried out first and the inner window then does the
        // pasting on its own.
        AsUserAction(true, [this, &clip] {
            String text;
            Integer position = 0;
            if (BuildInsertedText(clip, text, position)) FInnerEdit->CallDefWndProc(WM_PASTE, 0, 0);
        });
        return;
    }
    SetSelText(clip);
}

void TcxCustomTextEdit::SelectAll() {
    if (IcxInnerTextEdit* inner = InnerTextEdit()) inner->SelectAll();
}

// Start and length are taken before the text changes and clamped to it. The caret goes to the
// start of the gap only when the shortened text was accepted.
void TcxCustomTextEdit::ClearSelection() {
    if (SelLength() == 0) return;
    AsUserAction(Focused() || FIsChangeBySpellChecker, [this] {
        String text = GetInnerEditText();
        const Integer start = std::clamp(SelStart(), 0, Integer(text.size()));
        const Integer length = std::clamp(SelLength(), 0, Integer(text.size()) - start);
        text.erase(std::size_t(start), std::size_t(length));
        if (SetDisplayTextChecked(text)) SetSelStart(start);
    });
}

// Counts as a user's change when the editor has the focus or the spell checker makes it. If
// BuildInsertedText refuses, text and caret stay as they were.
void TcxCustomTextEdit::WriteSelText(const String& AText) {
    AsUserAction(Focused() || FIsChangeBySpellChecker, [this, &AText] {
        String text;
        Integer position = 0;
        if (!BuildInsertedText(AText, text, position)) return;
        StoreDisplayValue(Variant(text));
        SetSelStart(position);
    });
}

void TcxCustomTextEdit::Undo() { Reset(); }

// ==== Lookup items as a list

Integer TcxCustomTextEdit::ReadItemIndex() {
    if (!FLookupData) return -1;
    return LookupKeyToItemIndex(ILookupData()->GetCurrentKey());
}

// The key of a lookup item is its index here; a null or empty key means no item and gives -1.
Integer TcxCustomTextEdit::LookupKeyToItemIndex(const Variant& AKey) {
    if (VarIsNull(AKey) || VarIsEmpty(AKey)) return -1;
    return AKey.AsInteger();
}

TObject* TcxCustomTextEdit::ReadItemObject() {
    const Integer index = ItemIndex();
    if (index < 0 || index >= ActiveProperties()->LookupItems()->Count()) return nullptr;
    return ActiveProperties()->LookupItems()->Objects(index);
}

// The first item that holds the object wins; when none does, the index passed on is -1.
void TcxCustomTextEdit::SetItemObject(TObject* AObject) {
    TStringList* items = ActiveProperties()->LookupItems();
    Integer index = -1;
    for (Integer i = 0; i < items->Count(); ++i)
        if (items->Objects(i) == AObject) {
            index = i;
            break;
        }
    SetItemIndex(index);
}

// Goes from key to item text to edit value. FLookupData must exist: WriteItemIndex tests for it,
// and HandleLookupSelectItem is called by the lookup data itself.
void TcxCustomTextEdit::LookupKeyToEditValue(const Variant& AKey, Variant& AEditValue) {
    PrepareEditValue(Variant(ILookupData()->GetDisplayText(AKey)), AEditValue, false);
}

// Selecting the item already selected fires nothing; another item with the same text clicks
// without a change.
void TcxCustomTextEdit::WriteItemIndex(Integer AIndex) {
    if (!FLookupData) return;
    const Integer oldIndex = ItemIndex();
    {
        LockClick(true);
        TScopeGuard unlock([this] { LockClick(false); });
        Variant key;
        ItemIndexToLookupKey(AIndex, key);
        ILookupData()->SetCurrentKey(key);
        Variant newValue;
        // The key is read back after being set, so the value follows the key the lookup data
        // really holds.
        LookupKeyToEditValue(ILookupData()->GetCurrentKey(), newValue);
        if (!VarIsEqualEx(newValue, EditValue())) {
            // Keeps PropertiesChanged from calling TextChanged on the lookup data while the value
            // being stored is the one its own key gave.
            FLookupDataTextChangedLocked = true;
            TScopeGuard unlockText([this] { FLookupDataTextChangedLocked = false; });
            SetEditValue(newValue);
        }
    }
    // The click lock is gone by here, so Click is not held back. Indexes are compared and not
    // values, which is what lets a second item with the same text still raise the click.
    if (ItemIndex() == oldIndex) return;
    SetEditModified(false);
    Click();
}

void TcxCustomTextEdit::HandleLookupSelectItem(TObject*) {
    Variant newValue;
    LookupKeyToEditValue(ILookupData()->GetCurrentKey(), newValue);
    const bool same = VarIsEqualEx(newValue, EditValue());
    if (!same && !DoEditing()) return;
    {
        SaveModifiedState();
        FLookupDataTextChangedLocked = true;
        TScopeGuard restore([this] {
            FLookupDataTextChangedLocked = false;
            RestoreModifiedState();
        });
        SetInternalEditValue(newValue);
    }
    // Has to come after the block, whose guard puts back the flags saved before the value was
    // stored.
    if (!same) SetModifiedAfterEnter(true);
    SelectAll();
    ShortRefreshContainer(false);
}

// ==== The published editor

TcxTextEdit::TcxTextEdit(TComponent* AOwner) : TcxCustomTextEdit(AOwner) { InitializeEdit(); }

// InitializeEdit runs again here because virtual calls made inside the base constructors reach
// only the base versions.
TcxTextEdit::TcxTextEdit(TComponent* AOwner, bool AIsInplace) : TcxCustomTextEdit(AOwner, AIsInplace) {
    InitializeEdit();
}

// Makes the class known as a text editor for containers, and to streaming, which finds classes by
// name.
void cxTextEditInitialization() {
    RegisterTextEditContainerClass(TcxTextEdit::StaticClass());
    RegisterClass(TcxTextEdit::StaticClass());
}

void cxTextEditFinalization() {}

// ---- Published properties

namespace {

// The settings come before the text, so that a stored text meets its limit and echo.
[[maybe_unused]] const bool textEditPublished = PublishProperties(
    TcxTextEdit::StaticClass(),
    {PublishedPropertyOf<TcxTextEdit>(u"BeepOnEnter", &TcxTextEdit::BeepOnEnter, &TcxTextEdit::SetBeepOnEnter)
         .Default(true),
     PublishedPropertyOf<TcxTextEdit>(u"Properties", &TcxTextEdit::Properties, &TcxTextEdit::SetProperties),
     PublishedPropertyOf<TcxTextEdit>(u"Style", &TcxTextEdit::Style, &TcxTextEdit::SetStyle),
     PublishedPropertyOf<TcxTextEdit>(u"StyleDisabled", &TcxTextEdit::StyleDisabled, &TcxTextEdit::SetStyleDisabled),
     PublishedPropertyOf<TcxTextEdit>(u"StyleFocused", &TcxTextEdit::StyleFocused, &TcxTextEdit::SetStyleFocused),
     PublishedPropertyOf<TcxTextEdit>(u"StyleHot", &TcxTextEdit::StyleHot, &TcxTextEdit::SetStyleHot),
     PublishedPropertyOf<TcxTextEdit>(u"Text", &TControl::Text, &TControl::SetText),
     PublishedPropertyOf<TcxTextEdit>(u"TextHint", &TcxTextEdit::TextHint, &TcxTextEdit::SetTextHint)}) &&
    PublishInherited(TcxTextEdit::StaticClass(), cxEditPublished::TextEditorControlProperties()) &&
    PublishInherited(TcxTextEdit::StaticClass(), cxEditPublished::EditorEvents());

// What the text-like editors publish from the text editor base, after their settings.
[[maybe_unused]] const bool customTextEditDeclared = DeclareProperties(
    TcxCustomTextEdit::StaticClass(),
    {PublishedPropertyOf<TcxCustomTextEdit>(u"BeepOnEnter", &TcxCustomTextEdit::BeepOnEnter,
                                            &TcxCustomTextEdit::SetBeepOnEnter)
         .Default(true),
     PublishedPropertyOf<TcxCustomTextEdit>(u"Text", &TControl::Text, &TControl::SetText),
     PublishedPropertyOf<TcxCustomTextEdit>(u"TextHint", &TcxCustomTextEdit::TextHint,
                                            &TcxCustomTextEdit::SetTextHint)});

}  // namespace
