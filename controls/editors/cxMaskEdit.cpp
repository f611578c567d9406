// The masked editor's settings and control: the mask settings, their temporary modes that
// format and validate values without an editor, the control's own mode kept in step with the
// properties, and the keys, clipboard and mouse routed to the mode while a mask is in force.

#include "controls/editors/cxMaskEdit.h"
#include "controls/editors/cxEditPublished.h"
#include "controls/editors/cxEditUnitLife.h"

#include "controls/core/cxVariants.h"
#include "controls/editors/cxEditConsts.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Clipbrd.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Input.h"
#include "platform/rtl/Updating.h"

#include <algorithm>

namespace {

// Start() decides whether cxMaskEditInitialization registers anything and Finish() whether
// cxMaskEditFinalization takes it back, so the two calls must stay paired.
TcxUnitStarts maskEditUnitStarts;

}  // namespace

// An empty string counts as empty too, since all_of over no characters is true. A single character
// outside the listed codes makes the mask a real one.
bool IsMaskEmpty(const String& AMask) {
    return std::all_of(AMask.begin(), AMask.end(), [](Char c) {
        return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
    });
}

// ==== Properties

TcxCustomMaskEditProperties::TcxCustomMaskEditProperties(TPersistent* AOwner) : TcxCustomTextEditProperties(AOwner) {
    FMaskKind = emkStandard;
    FAlwaysShowBlanksAndLiterals = false;
    SetValidateOnEnter(true);
    SetCaseInsensitive(true);
}

TcxCustomMaskEditProperties::~TcxCustomMaskEditProperties() = default;

// Any kind other than the two regular expression kinds falls to the standard mode. TempMode,
// SetEditMask and the control's PropertiesChanged all pick their class here, so a new kind has to
// be added in this switch.
TClass TcxCustomMaskEditProperties::GetModeClass(TcxEditMaskKind AMaskKind) {
    switch (AMaskKind) {
        case emkRegExpr: return TcxMaskEditRegExprMode::StaticClass();
        case emkRegExprEx: return TcxMaskEditRegExprExMode::StaticClass();
        default: return TcxMaskEditStandardMode::StaticClass();
    }
}

// This is the mask in force, not the stored one: a standard mask that is blank gives way to the
// provider's default, or to an empty string without a provider. A blank mask of another kind is
// returned as it stands.
String TcxCustomMaskEditProperties::EditMask() {
    if (FMaskKind == emkStandard && IsMaskEmpty(FEditMask)) {
        IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
        return provider ? provider->DefaultEditMask() : String();
    }
    return FEditMask;
}

void TcxCustomMaskEditProperties::SetEditMask(const String& Value) {
    // The comparison is with the mask in force, so it also covers one that came from the provider.
    // With FEditMask empty and a provider default of "99", assigning "99" stores it as the
    // editor's own mask without a change notice, because the effective mask stays the same.
    if (Value == EditMask()) {
        FEditMask = Value;
        return;
    }
    // A mask that does not compile raises here, before anything is stored.
    {
        // The trial mode has no editor and is dropped at the end of the block; it exists only to
        // compile Value by the rules of the current kind. When kind and mask both change, the kind
        // therefore has to be set first.
        std::unique_ptr<TcxMaskEditCustomMode> mode =
            TcxMaskEditCustomMode::CreateOfClass(GetModeClass(FMaskKind), nullptr, this);
        mode->Compile(Value);
    }
    FEditMask = Value;
    Changed();
}

void TcxCustomMaskEditProperties::SetMaskKind(TcxEditMaskKind Value) {
    if (FMaskKind == Value) return;
    FMaskKind = Value;
    Changed();
}

// A forced character case overrides the argument: with CharCase at ecUpperCase, passing false
// still leaves the flag true. Changed() runs even when the flag keeps its value.
void TcxCustomMaskEditProperties::SetCaseInsensitive(bool Value) {
    FCaseInsensitive = CharCase() != ecNormal ? true : Value;
    Changed();
}

void TcxCustomMaskEditProperties::SetAlwaysShowBlanksAndLiterals(bool Value) {
    if (FAlwaysShowBlanksAndLiterals == Value) return;
    FAlwaysShowBlanksAndLiterals = Value;
    Changed();
}

void TcxCustomMaskEditProperties::WriteCharCase(TEditCharCase Value) {
    // The flag is written directly and before the base call, so that whatever the base call
    // notifies already finds it set. Going back to ecNormal leaves the flag as it is.
    if (Value == ecUpperCase || Value == ecLowerCase) FCaseInsensitive = true;
    TcxCustomTextEditProperties::WriteCharCase(Value);
}

void TcxCustomMaskEditProperties::CopyFromProperties(TcxCustomEditProperties* AProperties) {
    TcxCustomTextEditProperties::CopyFromProperties(AProperties);
    auto* source = dynamic_cast<TcxCustomMaskEditProperties*>(AProperties);
    if (!source) return;
    // The kind goes before the mask because SetEditMask compiles the mask with the class of the
    // current kind. In the other order a pattern could be compiled as a picture mask and raise.
    SetMaskKind(source->MaskKind());
    SetEditMask(source->EditMask());
    // These two fields are copied without their own change notice.
    FCaseInsensitive = source->CaseInsensitive();
    FIgnoreMaskBlank = source->IgnoreMaskBlank();
    SetAlwaysShowBlanksAndLiterals(source->AlwaysShowBlanksAndLiterals());
}

void TcxCustomMaskEditProperties::FirePropertiesChanged() {
    // TempMode compares only the class and the mask, so a change of any other setting would go
    // unnoticed by a kept mode. Dropping it on each notice makes the next use build a fresh one.
    FTempMode.reset();
    TcxCustomTextEditProperties::FirePropertiesChanged();
}

TClass TcxCustomMaskEditProperties::GetContainerClass() { return TcxMaskEdit::StaticClass(); }

TcxEditSupportedOperations TcxCustomMaskEditProperties::GetSupportedOperations() {
    TcxEditSupportedOperations operations = TcxCustomTextEditProperties::GetSupportedOperations();
    // The test is on the text of the mask, not on IsMasked(). A standard mask of spaces does not
    // count, since EditMask() replaces it, while a regular expression of spaces does.
    if (!EditMask().empty()) operations.Exclude(esoEditingAutoHeight);
    return operations;
}

bool TcxCustomMaskEditProperties::IsEditValueValid(Variant& AEditValue, bool AEditFocused) {
    // With a mask, every value passes here; the text is checked against the mask in
    // ValidateDisplayValue instead.
    return IsMasked() || TcxCustomTextEditProperties::IsEditValueValid(AEditValue, AEditFocused);
}

TClass TcxCustomMaskEditProperties::GetTextLookupDataClass() {
    return IsMasked() ? nullptr : TcxCustomTextEditProperties::GetTextLookupDataClass();
}

TcxEditDisplayFormatOptions TcxCustomMaskEditProperties::QueryDisplayFormatOptions() {
    return IsMasked() ? TcxEditDisplayFormatOptions{} : TcxCustomTextEditProperties::QueryDisplayFormatOptions();
}

// A mask fixes the length of the text itself.
void TcxCustomMaskEditProperties::HandleMaxLengthChanged() {
    if (!IsMasked()) {
        TcxCustomTextEditProperties::HandleMaxLengthChanged();
        return;
    }
    if (FMaxLengthSetting) return;
    // Assigning the 0 below can lead back into this method, and the flag ends that second pass at
    // the test above. The control's PropertiesChanged raises the same flag when it clears the
    // assigned MaxLength.
    FMaxLengthSetting = true;
    TScopeGuard done([this] { FMaxLengthSetting = false; });
    WhileUpdating(this, [this] {
        SetMaxLength(0);
        Changed();
    });
}

// Builds the editorless mode on first use and keeps it while class and mask still match. The
// pointer belongs to FTempMode and lives only until the next FirePropertiesChanged or rebuild, so
// callers must not hold on to it.
TcxMaskEditCustomMode* TcxCustomMaskEditProperties::TempMode() {
    const TClass modeClass = GetModeClass(FMaskKind);
    const String mask = EditMask();
    if (!FTempMode || FTempMode->ClassType() != modeClass || FTempMode->EditMask() != mask) {
        FTempMode = TcxMaskEditCustomMode::CreateOfClass(modeClass, nullptr, this);
        try {
            FTempMode->Compile(mask);
        } catch (const EcxMaskEditError&) {
            // Only a data field's mask reaches here unchecked; the mode stays without a
            // pattern and formats nothing.
        }
    }
    return FTempMode.get();
}

void TcxCustomMaskEditProperties::DoPrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                       bool AEditFocused) {
    IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
    // A display format defined by the provider wins over the mask, but only while the editor is
    // not focused; during editing the mask decides.
    if (!IsMasked() || (!AEditFocused && provider && provider->IsDisplayFormatDefined(true))) {
        TcxCustomTextEditProperties::DoPrepareDisplayValue(AEditValue, ADisplayValue, AEditFocused);
        return;
    }
    const String text = VarIsNull(AEditValue) || VarIsEmpty(AEditValue) ? String() : VarToStr(AEditValue);
    TcxMaskEditCustomMode* mode = TempMode();
    // Formatted text is used while editing, for the regular expression kinds, and when blanks and
    // literals are to be shown. Only an unfocused standard mask without that setting shows the
    // updated text. ConvertToDisplayText makes the same choice for a live control, so the two
    // conditions must be kept alike.
    if (AEditFocused || mode->GetMaskKind() != emkStandard || FAlwaysShowBlanksAndLiterals)
        ADisplayValue = Variant(mode->GetFormattedText(text, false));
    else
        ADisplayValue = Variant(mode->GetUpdatedText(text, false));
}

void TcxCustomMaskEditProperties::ValidateDisplayValue(Variant& ADisplayValue, String& AErrorText, bool& AError,
                                                       TcxCustomEdit* AEdit) {
    // An error that is already set is kept with its text and skips the mask check. The base call
    // at the end runs either way and receives the result.
    if (!AError) {
        if (IsMasked()) {
            auto* maskEdit = dynamic_cast<TcxCustomMaskEdit*>(AEdit);
            // The control's own mode is preferred when AEdit is a masked editor that has one.
            // Otherwise, as with a null AEdit, the temporary mode does the check, so validation
            // works without a control.
            TcxMaskEditCustomMode* mode = maskEdit && maskEdit->Mode() ? maskEdit->Mode() : TempMode();
            const String text = VarIsNull(ADisplayValue) || VarIsEmpty(ADisplayValue) ? String() : VarToStr(ADisplayValue);
            AError = !mode->IsFullValidText(text);
            if (AError) AErrorText = LoadResString(&scxMaskEditInvalidEditValue);
        } else {
            AError = false;
        }
    }
    TcxCustomTextEditProperties::ValidateDisplayValue(ADisplayValue, AErrorText, AError, AEdit);
}

// ==== Control

TcxCustomMaskEdit::TcxCustomMaskEdit(TComponent* AOwner) : TcxCustomTextEdit(AOwner) { InitializeEdit(); }

TcxCustomMaskEdit::TcxCustomMaskEdit(TComponent* AOwner, bool AIsInplace) : TcxCustomTextEdit(AOwner, AIsInplace) {
    InitializeEdit();
}

// The mode was created for this control, so it is released while the control is still whole.
TcxCustomMaskEdit::~TcxCustomMaskEdit() { FMode.reset(); }

// The constructors of TcxCustomMaskEdit and of TcxMaskEdit each call InitializeEdit, so it has to
// bear being run again: the mode from an earlier run is dropped and a new standard one takes its
// place.
void TcxCustomMaskEdit::InitializeEdit() {
    TcxCustomTextEdit::InitializeEdit();
    // Whatever kind the properties ask for, applying them replaces this mode.
    FMode.reset();
    FMode = TcxMaskEditCustomMode::CreateOfClass(TcxMaskEditStandardMode::StaticClass(), this, nullptr);
    FShiftOn = false;
}

// The new mode starts without the old one's mask, so the caller has to compile one into it. The
// old mode is destroyed first, which invalidates any pointer taken from FMode before the call.
void TcxCustomMaskEdit::ReplaceMode(TClass AModeClass) {
    FMode.reset();
    FMode = TcxMaskEditCustomMode::CreateOfClass(AModeClass, this, nullptr);
}

// Compares the mode with the properties and brings over what differs: kind, then mask, then
// character case, then echo. The base reaction runs only after that, so it already meets a mode
// that fits the settings. Without a mode only the base reacts.
void TcxCustomMaskEdit::PropertiesChanged(TObject* Sender) {
    if (!FMode) {
        TcxCustomTextEdit::PropertiesChanged(Sender);
        return;
    }
    TcxCustomMaskEditProperties* properties = ActiveProperties();
    bool kindChanged = false;
    bool maskChanged = false;
    bool caseChanged = false;
    bool echoChanged = false;
    Integer savedSelStart = 0, savedSelLength = 0;
    {
        // The block below writes to the properties whose change it is handling, so their notices
        // are locked to keep it from re-entering. The earlier lock state is restored rather than
        // cleared, because a caller may already hold the lock.
        const bool wasLocked = properties->ChangedLocked();
        properties->LockUpdate(true);
        TScopeGuard unlock([properties, wasLocked] { properties->LockUpdate(wasLocked); });
        // The mask is read before a change of kind can empty the stored one; this copy is what
        // gets put back further down.
        const String mask = properties->EditMask();
        // The comparison is with the old mode, so it has to come before ReplaceMode.
        // FormatChanging() forces a recompile even when the mask's text is the same.
        maskChanged = FMode->EditMask() != mask || properties->FormatChanging();
        bool maskCleared = false;
        if (FMode->GetMaskKind() != properties->MaskKind()) {
            // A picture mask is not a pattern, nor the other way round.
            maskCleared = (FMode->GetMaskKind() == emkStandard) != (properties->MaskKind() == emkStandard);
            if (maskCleared) properties->StoreEditMask(String());
            ReplaceMode(properties->GetModeClass(properties->MaskKind()));
            const String current = properties->EditMask();
            FMode->Compile(current);
            if (!IsMaskEmpty(current)) FMode->SynchronizeEditValue();
            kindChanged = true;
        }
        if (maskChanged) {
            if (!IsMaskEmpty(mask)) {
                // Clearing the flag is no length set by the user: the mask's reaction to
                // MaxLength would assign a 0 at once.
                const bool saved = properties->FMaxLengthSetting;
                properties->FMaxLengthSetting = true;
                TScopeGuard restore([properties, saved] { properties->FMaxLengthSetting = saved; });
                properties->AssignedValues()->SetMaxLength(false);
            }
            FMode->Compile(mask);
            // A kind and a mask set in one update both take effect.
            if (maskCleared) properties->StoreEditMask(mask);
            // A real mask reshapes the current value at once. When a standard mask has gone, a
            // selection of exactly one character is collapsed to a plain cursor instead; longer
            // selections are left alone.
            if (!IsMaskEmpty(mask))
                FMode->SynchronizeEditValue();
            else if (FMode->GetMaskKind() == emkStandard && HandleAllocated() && SelLength() == 1)
                InternalSetSelLength(0);
        }
        if (properties->CharCase() != FMode->CharCase()) {
            // When the forced case ends, the inner edit must stop converting before the value is
            // synchronized, or the text would be forced into the old case once more.
            if (properties->CharCase() == ecNormal) {
                if (IcxInnerTextEdit* inner = InnerTextEdit()) inner->SetCharCase(ecNormal);
                FMode->SynchronizeEditValue();
            }
            FMode->SetCharCase(properties->CharCase());
            caseChanged = true;
        }
        if (properties->EchoMode() != FMode->EchoMode() && HandleAllocated()) {
            // The selection is saved here but put back only after the base has reacted to the new
            // echo mode. It is read only when a window handle exists.
            savedSelStart = SelStart();
            savedSelLength = SelLength();
            echoChanged = true;
        }
        const bool usable = !IsDestroying() && HasInnerEdit();
        // A live editor whose value is null is left out, so that a change of settings does not
        // turn null into masked text. While the control is being destroyed or has no inner edit,
        // the null test does not apply.
        if ((!usable || !VarIsNull(EditValue())) && IsMasked()) FMode->UpdateEditValue();
    }
    if (auto* regExprMode = dynamic_cast<TcxMaskEditRegExprMode*>(FMode.get())) regExprMode->SetRegExprCaseInsensitive();
    TcxCustomTextEdit::PropertiesChanged(Sender);
    if (!FMode) return;
    if (echoChanged) {
        InternalSetCursor(savedSelStart);
        InternalSetSelLength(savedSelLength);
    }
    // The mode takes the echo mode only now; earlier, it would have hidden the difference that is
    // tested above.
    FMode->SetEchoMode(properties->EchoMode());
    // FText holds the mode's reading of the inner text, which can differ under a new kind, mask or
    // case even though no key was pressed.
    if (kindChanged || maskChanged || caseChanged) FText = FMode->GetUpdatedText(GetInnerEditText(), true);
}

// ---- Values and texts

String TcxCustomMaskEdit::ConvertToDisplayText(const String& AText, bool AMatchForBlanksAndLiterals) {
    // FMode is used without a null test, so callers have to check it first, as SetEditText and
    // SetInnerEditValue do.
    if (InternalFocused() || FMode->GetMaskKind() != emkStandard ||
        ActiveProperties()->AlwaysShowBlanksAndLiterals())
        return FMode->GetFormattedText(AText, AMatchForBlanksAndLiterals);
    return FMode->GetUpdatedText(AText, AMatchForBlanksAndLiterals);
}

void TcxCustomMaskEdit::SetEditText(const String& Value) {
    if (!IsMasked() || !FMode) {
        SetInnerEditValue(Variant(Value));
        return;
    }
    // The base version is called on purpose: this class's own override would convert the already
    // converted text a second time. FText on the next line is filled by HandleInnerEditChange, so
    // the inner edit has to be written before the edit value.
    TcxCustomTextEdit::SetInnerEditValue(Variant(ConvertToDisplayText(Value, true)));
    SetInternalEditValue(Variant(FText));
}

void TcxCustomMaskEdit::SetInnerEditValue(const Variant& AValue) {
    // While the control is loading, the text goes in unconverted; Loaded() passes it through the
    // mask afterwards.
    if (!FMode || !IsMasked() || IsLoading()) {
        TcxCustomTextEdit::SetInnerEditValue(AValue);
        return;
    }
    const String text = VarIsNull(AValue) || VarIsEmpty(AValue) ? String() : VarToStr(AValue);
    TcxCustomTextEdit::SetInnerEditValue(Variant(ConvertToDisplayText(text, true)));
    // The mode keeps its own copy of the text. It must be renewed whenever the inner text changes
    // other than through the mode's key methods, which is why SyncDisplayValue and
    // HandleInnerEditUndo do the same.
    if (FMode && CanSynchronizeModeText()) FMode->SetText(Text());
}

void TcxCustomMaskEdit::SyncDisplayValue() {
    TcxCustomTextEdit::SyncDisplayValue();
    if (FMode && IsMasked() && CanSynchronizeModeText()) FMode->SetText(Text());
}

void TcxCustomMaskEdit::HandleInnerEditUndo() {
    TcxCustomTextEdit::HandleInnerEditUndo();
    if (FMode && IsMasked() && CanSynchronizeModeText()) FMode->SetText(Text());
}

void TcxCustomMaskEdit::PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue, bool AEditFocused) {
    if (!FMode || !IsMasked()) {
        TcxCustomTextEdit::PrepareEditValue(ADisplayValue, AEditValue, AEditFocused);
        return;
    }
    const String text = VarIsNull(ADisplayValue) || VarIsEmpty(ADisplayValue) ? String() : VarToStr(ADisplayValue);
    // During editing, and for the regular expression kinds at any time, the value is what the mode
    // makes of the text. Only an unfocused standard mask goes on to the choice below.
    if (AEditFocused || FMode->GetMaskKind() != emkStandard) {
        AEditValue = Variant(FMode->GetUpdatedText(text, true));
        return;
    }
    auto* standard = static_cast<TcxMaskEditStandardMode*>(FMode.get());
    // This mask does not save its literals, yet the display text carries them because they are
    // shown all the time, so the mode has to work out the value. In the other cases the display
    // text goes to the base conversion.
    if (!standard->Mask()->SaveLiteralCharacters() && ActiveProperties()->AlwaysShowBlanksAndLiterals())
        AEditValue = Variant(FMode->GetUpdatedText(text, true));
    else
        TcxCustomTextEdit::PrepareEditValue(ADisplayValue, AEditValue, AEditFocused);
}

void TcxCustomMaskEdit::HandleInnerEditChange(TObject* Sender) {
    // FText is renewed before the base call, so that anything the base triggers reads the new text
    // through GetEditingValueFromText.
    if (FMode) FText = FMode->GetUpdatedText(GetInnerEditText(), true);
    TcxCustomTextEdit::HandleInnerEditChange(Sender);
}

Variant TcxCustomMaskEdit::GetEditingValueFromText() {
    if (FMode && IsMasked()) return Variant(FText);
    return TcxCustomTextEdit::GetEditingValueFromText();
}

// Writes the displayed text back over itself through the data binding, so that it is processed
// again under the current mask.
void TcxCustomMaskEdit::ReapplyMaskedText() { DataBinding()->SetDisplayValue(Variant(Text())); }

void TcxCustomMaskEdit::Loaded() {
    TcxCustomTextEdit::Loaded();
    if (!IsMasked()) return;
    // Change events are locked because bringing the loaded text into the mask's form is not an
    // edit by the user.
    LockChangeEvents(true);
    TScopeGuard unlock([this] { LockChangeEvents(false, false); });
    ReapplyMaskedText();
}

bool TcxCustomMaskEdit::CanSpellCheckText() {
    return ActiveProperties()->EditMask().empty() && TcxCustomTextEdit::CanSpellCheckText();
}

// ---- Internal services for the modes

void TcxCustomMaskEdit::InternalSetCursor(Integer AValue) {
    // The flag keeps HandleInnerSelChange from taking this move for one made by the user and
    // passing it back to the mode. The guard clears the flag instead of restoring it, so
    // InternalSetCursor and InternalSetSelLength must not be nested.
    FInternalTextSelection = true;
    TScopeGuard done([this] { FInternalTextSelection = false; });
    SetSelStart(AValue);
}

void TcxCustomMaskEdit::InternalSetSelLength(Integer AValue) {
    FInternalTextSelection = true;
    TScopeGuard done([this] { FInternalTextSelection = false; });
    SetSelLength(AValue);
}

void TcxCustomMaskEdit::SendInternalKey(Word AKey) {
    TcxCustomInnerTextEdit* inner = InnerEditControl();
    if (!inner || !inner->HandleAllocated()) return;
    const bool saved = FMyMessage;
    // With FMyMessage set, KeyDown, KeyPress and KeyUp return at once, so the key reaches the
    // native edit without going through the mode again. The previous value is restored, which lets
    // one internal send happen inside another. SendInternalChar works the same way.
    FMyMessage = true;
    TScopeGuard done([this, saved] { FMyMessage = saved; });
    SendMessage(inner->Handle(), WM_KEYDOWN, WPARAM(AKey), 0);
}

void TcxCustomMaskEdit::SendInternalChar(Char AChar) {
    TcxCustomInnerTextEdit* inner = InnerEditControl();
    if (!inner || !inner->HandleAllocated()) return;
    const bool saved = FMyMessage;
    FMyMessage = true;
    TScopeGuard done([this, saved] { FMyMessage = saved; });
    SendMessage(inner->Handle(), WM_CHAR, WPARAM(AChar), 0);
}

void TcxCustomMaskEdit::HandleInnerSelChange(TObject* Sender) {
    TcxCustomTextEdit::HandleInnerSelChange(Sender);
    // A selection change not made by InternalSetCursor or InternalSetSelLength is handed to the
    // mode just like a click, so that it can adjust to the new position.
    if (!FInternalTextSelection && FMode && IsMasked()) FMode->LMouseDown();
}

// ---- Keys

void TcxCustomMaskEdit::KeyDown(Word& Key, TShiftState Shift) {
    if (FMyMessage) return;
    TcxCustomTextEdit::KeyDown(Key, Shift);
}

void TcxCustomMaskEdit::KeyPress(Char& Key) {
    if (FMyMessage) return;
    TcxCustomTextEdit::KeyPress(Key);
}

void TcxCustomMaskEdit::KeyUp(Word& Key, TShiftState Shift) {
    if (FMyMessage) return;
    TcxCustomTextEdit::KeyUp(Key, Shift);
}

// The mode sees the key first. Its Press methods return true to let the key go on to the base and
// the native edit, and false when nothing more is to be done, in which case Key becomes 0. Clear
// and button shortcuts bypass the mode.
void TcxCustomMaskEdit::DoEditKeyDown(Word& Key, TShiftState Shift) {
    if (!FMode || !IsMasked() || IsClearShortCut(Key, Shift) || IsButtonShortCut(Key, Shift)) {
        TcxCustomTextEdit::DoEditKeyDown(Key, Shift);
        return;
    }
    auto afterKeyDown = [this, &Key, Shift] {
        FireAfterKeyDown(Key, Shift);
    };
    if (!CanProcessKey(Key, Shift)) {
        // The event goes out before Key is cleared, because the lambda holds Key by reference and
        // would otherwise report 0.
        afterKeyDown();
        Key = 0;
        return;
    }
    if (Key != VK_TAB) {
        // Tab leaves the recorded Shift state alone; every other key that gets this far renews it
        // before the mode handles the key.
        FShiftOn = Shift.Contains(ssShift);
        switch (Key) {
            case VK_UP:
            case VK_DOWN:
                // Up and Down are swallowed unless a popup window is open, in which case they go
                // on to the base.
                if (!HasPopupWindow()) {
                    afterKeyDown();
                    Key = 0;
                }
                break;
            case VK_LEFT:
            case VK_RIGHT: {
                if (Shift.Contains(ssCtrl)) {
                    const bool home = Key == VK_LEFT;
                    // Ctrl with an arrow is treated as Home or End: Ctrl+Left first sends VK_HOME
                    // to the native edit, then lets PressHome() decide about the original key.
                    SendInternalKey(home ? VK_HOME : VK_END);
                    if (!(home ? FMode->PressHome() : FMode->PressEnd())) Key = 0;
                    break;
                }
                // The edge is tested before the press, since the press may move the cursor. With
                // the cursor one step from the start, Left merely moves it and fires no event; a
                // Left that starts at the edge and is refused does fire.
                const bool atEdge = Key == VK_LEFT ? FMode->IsCursorBegin() : FMode->IsCursorEnd();
                const bool proceed = Key == VK_LEFT ? FMode->PressLeft() : FMode->PressRight();
                if (!proceed) {
                    if (atEdge) afterKeyDown();
                    Key = 0;
                }
                break;
            }
            case VK_DELETE:
                // Plain Delete goes to the mode. Shift+Delete cuts when something is selected and
                // otherwise acts as a Backspace.
                if (!Shift.Contains(ssShift)) {
                    if (!FMode->PressDelete()) Key = 0;
                } else if (SelLength() == 0) {
                    // A Backspace: the Shift held for it does not make it a selecting move.
                    FShiftOn = false;
                    if (!FMode->PressBackSpace()) Key = 0;
                } else {
                    // The cut goes through the mode: a native cut would take the positions
                    // of a picture out of the text instead of blanking them.
                    CutToClipboard();
                    Key = 0;
                }
                break;
            case VK_HOME:
                if (!FMode->PressHome()) Key = 0;
                break;
            case VK_END:
                if (!FMode->PressEnd()) Key = 0;
                break;
            default: break;
        }
    }
    if (Key != 0) TcxCustomTextEdit::DoEditKeyDown(Key, Shift);
}

void TcxCustomMaskEdit::DoEditKeyPress(Char& Key) {
    if (!FMode || !IsMasked()) {
        TcxCustomTextEdit::DoEditKeyPress(Key);
        return;
    }
    // Neither key is a symbol for the mask, so both end here instead of reaching PressSymbol.
    if (Key == VK_TAB || Key == VK_ESCAPE) {
        Key = 0;
        return;
    }
    if (!CanProcessChar(Key) || Key == 0) return;
    if (Key == VK_RETURN) return;
    // These three control characters go to the base instead of being offered to the mask as
    // symbols.
    if (Key == 3 || Key == 22 || Key == 24) {
        TcxCustomTextEdit::DoEditKeyPress(Key);
        return;
    }
    // When the mode has placed or refused the character itself, it returns false and Key is
    // cleared, which keeps the native edit from inserting the character as well.
    const bool proceed = Key == VK_BACK ? FMode->PressBackSpace() : FMode->PressSymbol(Key);
    if (!proceed) Key = 0;
}

// ---- Mouse and focus

void TcxCustomMaskEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (Button == mbLeft && FMode && IsMasked()) FMode->LMouseDown();
    TcxCustomTextEdit::MouseDown(Button, Shift, X, Y);
}

void TcxCustomMaskEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    if (Shift.Contains(ssLeft) && FMode && IsMasked()) {
        const bool saved = FShiftOn;
        // A drag counts as a move with Shift held, so FShiftOn is raised just for this call and
        // then put back to what the keyboard last set.
        FShiftOn = true;
        TScopeGuard restore([this, saved] { FShiftOn = saved; });
        FMode->LMouseDown();
    }
    TcxCustomTextEdit::MouseMove(Shift, X, Y);
}

void TcxCustomMaskEdit::DblClick() {
    if (FMode && IsMasked()) {
        FMode->GotoEnd();
        FMode->LMouseDown();
    }
    TcxCustomTextEdit::DblClick();
}

void TcxCustomMaskEdit::DoEnter() {
    if (FMode && IsMasked() && ActiveProperties()->AutoSelect()) FMode->GotoEnd();
    TcxCustomTextEdit::DoEnter();
}

// The inner edit is kept from drawing while the activation key goes through the mode, instead
// of the base's temporary window procedure.
void TcxCustomMaskEdit::ActivateByKey(Char Key, TcxCustomEditData*& AEditData) {
    TcxCustomInnerTextEdit* inner = InnerEditControl();
    if (!IsMasked() || !inner) {
        TcxCustomTextEdit::ActivateByKey(Key, AEditData);
        return;
    }
    // Whether the handle existed is remembered, so drawing is switched back on only if it was
    // switched off here. The guard tests the handle again, because activation can change it.
    const bool handle = inner->HandleAllocated();
    if (handle) SendMessage(inner->Handle(), WM_SETREDRAW, 0, 0);
    TScopeGuard redraw([inner, handle] {
        if (!handle || !inner->HandleAllocated()) return;
        SendMessage(inner->Handle(), WM_SETREDRAW, 1, 0);
        inner->Invalidate();
    });
    Activate(AEditData, true);
    if (SendActivationKey(Key) && HandleAllocated()) {
        FIsKeyPressHandled = false;
        // This character is sent without FMyMessage, unlike those of SendInternalChar, so that
        // KeyPress accepts it and the mode handles it like a typed one.
        SendMessage(inner->Handle(), WM_CHAR, WPARAM(Key), 0);
    }
}

// ---- Clipboard

void TcxCustomMaskEdit::CutToClipboard() {
    if (!FMode || !IsMasked()) {
        TcxCustomTextEdit::CutToClipboard();
        return;
    }
    if (Focused() && !DoEditing()) return;
    // The copy comes first, while the selected text is still there. If PressDelete() returns true,
    // the removal is left to the native edit, and the Backspace is sent as an internal character
    // so that the mode does not handle the deletion twice.
    CopyToClipboard();
    if (FMode->PressDelete()) SendInternalChar(Char(VK_BACK));
}

void TcxCustomMaskEdit::PasteFromClipboard() {
    TClipboard* clipboard = Clipboard();
    if (!clipboard->HasFormat(CF_UNICODETEXT) && !clipboard->HasFormat(CF_TEXT)) return;
    if (!FMode || !IsMasked()) {
        TcxCustomTextEdit::PasteFromClipboard();
        return;
    }
    const String clip = clipboard->AsText();
    // The mode is told the length and prepared before the selection is replaced, and takes over
    // the result afterwards. WriteSelText keeps the same order, and a new way of inserting text
    // must do so too.
    FMode->SetClipboardTextLength(Integer(clip.size()));
    FMode->PrePasteFromClipboard();
    SetSelText(clip);
    FMode->AfterPasteFromClipboard();
}

void TcxCustomMaskEdit::WriteSelText(const String& AText) {
    if (!FMode || !IsMasked()) {
        TcxCustomTextEdit::WriteSelText(AText);
        return;
    }
    FMode->SetClipboardTextLength(Integer(AText.size()));
    FMode->PrePasteFromClipboard();
    TcxCustomTextEdit::WriteSelText(AText);
    FMode->AfterPasteFromClipboard();
}

// ==== The published editor

TcxMaskEdit::TcxMaskEdit(TComponent* AOwner) : TcxCustomMaskEdit(AOwner) { InitializeEdit(); }

TcxMaskEdit::TcxMaskEdit(TComponent* AOwner, bool AIsInplace) : TcxCustomMaskEdit(AOwner, AIsInplace) {
    InitializeEdit();
}

// ==== Filter helper

TcxFilterControlOperators TcxFilterMaskEditHelper::GetSupportedFilterOperators(TcxCustomEditProperties* AProperties,
                                                                               TcxValueTypeClass AValueTypeClass,
                                                                               bool AExtendedSet) {
    TcxFilterControlOperators operators;
    for (TcxFilterControlOperator op : {fcoEqual, fcoNotEqual, fcoLess, fcoLessEqual, fcoGreater, fcoGreaterEqual,
                                        fcoBlanks, fcoNonBlanks})
        operators.Include(op);
    auto* properties = dynamic_cast<TcxCustomMaskEditProperties*>(AProperties);
    // The Like operators are offered only for string values without a mask. Properties of another
    // class, or null, count as unmasked; a null value type gets neither operator.
    if ((!properties || !properties->IsMasked()) && AValueTypeClass && AValueTypeClass->IsString()) {
        operators.Include(fcoLike);
        operators.Include(fcoNotLike);
    }
    if (AExtendedSet)
        for (TcxFilterControlOperator op : {fcoBetween, fcoNotBetween, fcoInList, fcoNotInList}) operators.Include(op);
    return operators;
}

void TcxFilterMaskEditHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                   TcxCustomEditProperties* AEditProperties, bool AHasButtons) {
    TcxFilterTextEditHelper::InitializeProperties(AProperties, AEditProperties, AHasButtons);
    auto* properties = dynamic_cast<TcxCustomMaskEditProperties*>(AProperties);
    if (!properties) return;
    // A filter value is typed as a whole: the forced characters come by themselves.
    if (auto* source = dynamic_cast<TcxCustomMaskEditProperties*>(AEditProperties);
        source && source->MaskKind() == emkRegExpr)
        properties->SetMaskKind(emkRegExprEx);
    // This comes after the possible change of kind, so that IsMasked() is asked about the final
    // settings. Only an unmasked filter editor selects its whole text on entry.
    properties->SetAutoSelect(!properties->IsMasked());
}

// ==== Unit life

void cxMaskEditInitialization() {
    if (!maskEditUnitStarts.Start()) return;
    RegisterEditPropertiesAndFilterHelper(TcxMaskEditProperties::StaticClass(),
                                          LoadResString(&scxSEditRepositoryMaskItem),
                                          TcxFilterMaskEditHelper::StaticClass());
    RegisterClass(TcxMaskEdit::StaticClass());
}

void cxMaskEditFinalization() {
    if (!maskEditUnitStarts.Finish()) return;
    UnregisterFilterHelper(TcxMaskEditProperties::StaticClass(), TcxFilterMaskEditHelper::StaticClass());
}

// ---- Published properties

namespace {

using TMaskProperties = TcxMaskEditProperties;
using TTextProperties = TcxCustomTextEditProperties;

// The text settings come before the mask, and the mask before MaxLength, so that a stored
// length meets the mask that cancels it.
[[maybe_unused]] const bool maskEditPropertiesPublished = PublishProperties(
    TcxMaskEditProperties::StaticClass(),
    {PublishedProperty(u"AlwaysShowBlanksAndLiterals", &TMaskProperties::AlwaysShowBlanksAndLiterals,
                       &TMaskProperties::SetAlwaysShowBlanksAndLiterals)
         .Default(false),
     cxEditPublished::AssignedValues(),
     cxEditPublished::CaseInsensitive(),
     cxEditPublished::CharCase(),
     cxEditPublished::EchoMode(),
     cxEditPublished::HideSelection(),
     cxEditPublished::IgnoreMaskBlank(),
     cxEditPublished::ImeMode(),
     cxEditPublished::ImeName(),
     cxEditPublished::IncrementalSearch(),
     cxEditPublished::LookupItems(),
     cxEditPublished::LookupItemsSorted(),
     cxEditPublished::MaskKind(),
     cxEditPublished::Nullstring(),
     cxEditPublished::EditMask<TMaskProperties>(),
     cxEditPublished::MaxLength<TMaskProperties>(),
     cxEditPublished::OEMConvert(),
     cxEditPublished::PasswordChar(),
     cxEditPublished::UseNullString(),
     PublishedProperty(u"ValidateOnEnter", &TcxCustomEditProperties::ValidateOnEnter,
                       &TcxCustomEditProperties::SetValidateOnEnter)
         .Default(true),
     cxEditPublished::OnNewLookupDisplayText()}) &&
    // The masked editor has no buttons, popup or wheel stepping to store.
    UnpublishInherited(TcxMaskEditProperties::StaticClass(), {u"Buttons", u"ClickKey", u"ImmediatePost",
                                                              u"OnButtonClick", u"OnClosePopup", u"UseMouseWheel"});

// The settings come before the text, so that a stored text meets its mask, limit and echo.
[[maybe_unused]] const bool maskEditPublished =
    PublishProperties(
        TcxMaskEdit::StaticClass(),
        {PublishedPropertyOf<TcxMaskEdit>(u"BeepOnEnter", &TcxMaskEdit::BeepOnEnter, &TcxMaskEdit::SetBeepOnEnter)
             .Default(true),
         PublishedPropertyOf<TcxMaskEdit>(u"Properties", &TcxMaskEdit::Properties, &TcxMaskEdit::SetProperties),
         PublishedPropertyOf<TcxMaskEdit>(u"Style", &TcxMaskEdit::Style, &TcxMaskEdit::SetStyle),
         PublishedPropertyOf<TcxMaskEdit>(u"StyleDisabled", &TcxMaskEdit::StyleDisabled,
                                          &TcxMaskEdit::SetStyleDisabled),
         PublishedPropertyOf<TcxMaskEdit>(u"StyleFocused", &TcxMaskEdit::StyleFocused, &TcxMaskEdit::SetStyleFocused),
         PublishedPropertyOf<TcxMaskEdit>(u"StyleHot", &TcxMaskEdit::StyleHot, &TcxMaskEdit::SetStyleHot),
         PublishedPropertyOf<TcxMaskEdit>(u"Text", &TControl::Text, &TControl::SetText),
         PublishedPropertyOf<TcxMaskEdit>(u"TextHint", &TcxMaskEdit::TextHint, &TcxMaskEdit::SetTextHint)}) &&
    PublishInherited(TcxMaskEdit::StaticClass(), cxEditPublished::TextEditorControlProperties()) &&
    PublishInherited(TcxMaskEdit::StaticClass(), cxEditPublished::EditorEvents());

}  // namespace
