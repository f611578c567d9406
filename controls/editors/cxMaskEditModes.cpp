// The mask modes' common ground (the editor services they work through) and the standard
// mode, which keeps a picture mask: every position always shows, the cursor is a
// one-character selection that typing overwrites, and literals are stepped over.

#include "controls/editors/cxMaskEdit.h"

#include "controls/core/cxVariants.h"
#include "platform/win/Input.h"

#include <algorithm>

// ==== Base

TcxMaskEditCustomMode::TcxMaskEditCustomMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties)
    : FProperties(AEdit ? nullptr : AProperties), FEdit(AEdit) {}

TcxMaskEditCustomMode::~TcxMaskEditCustomMode() = default;

std::unique_ptr<TcxMaskEditCustomMode> TcxMaskEditCustomMode::CreateOfClass(TClass AClass, TcxCustomMaskEdit* AEdit,
                                                                            TcxCustomMaskEditProperties* AProperties) {
    // The shown mode constructors copy Edit and Properties out of this object and keep no pointer
    // to it, so it can live on the stack for just this call.
    TcxMaskEditModeCreateParams params(AEdit, AProperties);
    return std::unique_ptr<TcxMaskEditCustomMode>(AClass->Create<TcxMaskEditCustomMode>(&params));
}

// With an editor the properties are looked up on each call, so a mode follows a change of the
// editor's active properties; FProperties is nil then, and may be nil without an editor too, hence
// the null checks in callers.
TcxCustomMaskEditProperties* TcxMaskEditCustomMode::Properties() {
    return FEdit ? FEdit->ActiveProperties() : FProperties;
}

// Nearly all editor services below start with this test and otherwise answer 0 or an empty text,
// or do nothing. That lets a mode without an editor still compile masks and format texts.
bool TcxMaskEditCustomMode::EditIsUsable() {
    return FEdit && !FEdit->IsDestroying() && FEdit->HasInnerEdit();
}

void TcxMaskEditCustomMode::BeepOnError() {
    TcxCustomMaskEditProperties* properties = Properties();
    if (properties && properties->BeepOnError()) MessageBeep(0);
}

// Text the user has changed since entering is kept and only laid into the mask again; otherwise
// the text is rebuilt from the edit value, which drops whatever the inner edit showed.
void TcxMaskEditCustomMode::SynchronizeEditValue() {
    if (!EditIsUsable()) return;
    String text;
    if (FEdit->ModifiedAfterEnter()) {
        text = GetFormattedText(FEdit->GetInnerEditText(), true);
    } else {
        Variant displayValue;
        Properties()->PrepareDisplayValue(FEdit->EditValue(), displayValue, FEdit->InternalFocused());
        text = VarToStr(displayValue);
    }
    SetInnerEditText(text);
}

// ---- Editor services

bool TcxMaskEditCustomMode::EditHandleAllocated() { return EditIsUsable() && FEdit->HandleAllocated(); }
Integer TcxMaskEditCustomMode::SelStart() { return EditIsUsable() ? FEdit->SelStart() : 0; }
Integer TcxMaskEditCustomMode::SelLength() { return EditIsUsable() ? FEdit->SelLength() : 0; }
Integer TcxMaskEditCustomMode::CursorPos() { return EditIsUsable() ? FEdit->CursorPos() : 0; }
String TcxMaskEditCustomMode::Text() { return EditIsUsable() ? FEdit->Text() : String(); }
String TcxMaskEditCustomMode::EditText() { return EditIsUsable() ? FEdit->GetInnerEditText() : String(); }

// In the standard mode the report back through LMouseDown widens an empty selection to one
// character, which is why its Press* methods set only the start.
void TcxMaskEditCustomMode::SetSelStart(Integer AValue) {
    if (EditIsUsable()) FEdit->SetSelStart(AValue);
}

void TcxMaskEditCustomMode::SetSelLength(Integer AValue) {
    if (EditIsUsable()) FEdit->SetSelLength(AValue);
}

void TcxMaskEditCustomMode::InternalSetCursor(Integer AValue) {
    if (EditIsUsable()) FEdit->InternalSetCursor(AValue);
}

void TcxMaskEditCustomMode::InternalSetSelLength(Integer AValue) {
    if (EditIsUsable()) FEdit->InternalSetSelLength(AValue);
}

void TcxMaskEditCustomMode::SendInternalKey(Word AKey) {
    if (EditIsUsable()) FEdit->SendInternalKey(AKey);
}

void TcxMaskEditCustomMode::SendInternalChar(Char AChar) {
    if (EditIsUsable()) FEdit->SendInternalChar(AChar);
}

bool TcxMaskEditCustomMode::ShiftOn() { return FEdit && FEdit->FShiftOn; }

void TcxMaskEditCustomMode::SetShiftOn(bool AValue) {
    if (FEdit) FEdit->FShiftOn = AValue;
}

void TcxMaskEditCustomMode::SetInnerEditText(const String& AText) {
    if (EditIsUsable()) FEdit->FInnerEdit->SetEditValue(Variant(AText));
}

Variant TcxMaskEditCustomMode::DisplayValue() {
    return EditIsUsable() ? FEdit->DataBinding()->DisplayValue() : Variant(String());
}

void TcxMaskEditCustomMode::SetDisplayValue(const Variant& AValue) {
    if (EditIsUsable()) FEdit->DataBinding()->SetDisplayValue(AValue);
}

void TcxMaskEditCustomMode::SetInternalEditValue(const Variant& AValue) {
    if (EditIsUsable()) FEdit->SetInternalEditValue(AValue);
}

bool TcxMaskEditCustomMode::ModifiedAfterEnter() { return EditIsUsable() && FEdit->ModifiedAfterEnter(); }

void TcxMaskEditCustomMode::LockEditChangeEvents(bool ALock) {
    if (FEdit) FEdit->LockChangeEvents(ALock);
}

// Without an editor every character is accepted. The symbol goes by reference, so the hook can
// replace it, and PressSymbol looks at it again afterwards.
bool TcxMaskEditCustomMode::ValidateMaskSymbol(Char& ASymbol, Integer APosition) {
    return !FEdit || FEdit->ValidateMaskSymbol(ASymbol, APosition);
}

// ==== Standard mode

TcxMaskEditStandardMode::TcxMaskEditStandardMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties)
    : TcxMaskEditCustomMode(AEdit, AProperties), FMask(std::make_unique<TcxStandardMask>()) {}

TcxMaskEditStandardMode::~TcxMaskEditStandardMode() = default;

Char TcxMaskEditStandardMode::GetBlank() { return FMask->Blank(); }

// Positions past the mask (a text set from code may be longer) count as literals: nothing is
// typed into them.
bool TcxMaskEditStandardMode::IsLiteral(Integer APosition) const {
    // The range tests must come before Items. With no mask compiled Count is 0, so every position
    // is a literal.
    return APosition < 0 || APosition >= FMask->Count() || !FMask->Items(APosition)->IsInput();
}

void TcxMaskEditStandardMode::Compile(const String& AMask) {
    FEditMask = AMask;
    // An empty mask leaves no items behind from the previous one.
    FMask->Compile(IsMaskEmpty(AMask) ? String() : AMask);
    // No edit value can be set without a usable editor, so the flag leaves that to a later
    // UpdateEditValue, which acts once and clears it.
    if (!IsMaskEmpty(AMask) && !EditIsUsable()) FNeedUpdateEditValue = true;
}

String TcxMaskEditStandardMode::GetEmptyString() { return FMask->EmptyString(); }

String TcxMaskEditStandardMode::GetFormattedText(const String& AText, bool AMatchForBlanksAndLiterals) {
    String text = AText;
    FMask->Format(text, true, AMatchForBlanksAndLiterals);
    return text;
}

// With the editor's letter case forced, the mask's own case conversion stays out of the value.
String TcxMaskEditStandardMode::GetUpdatedText(const String& AText, bool AMatchForBlanksAndLiterals) {
    if (!HasItems()) return AText;
    String text = AText;
    TcxCustomMaskEditProperties* properties = Properties();
    FMask->Format(text, !properties || properties->CharCase() == ecNormal, AMatchForBlanksAndLiterals);
    FMask->Format2(text);
    return text;
}

bool TcxMaskEditStandardMode::IsFullValidText(const String& AText) {
    String text = AText;
    if (FMask->IsFullValid(text)) return true;
    TcxCustomMaskEditProperties* properties = Properties();
    // An untouched mask, equal to what an empty text formats to, passes as complete only when
    // IgnoreMaskBlank is on.
    return properties && properties->IgnoreMaskBlank() && AText == GetFormattedText(String());
}

void TcxMaskEditStandardMode::UpdateEditValue() {
    if (!FNeedUpdateEditValue) return;
    SetInternalEditValue(Variant(FMask->EmptyString()));
    FNeedUpdateEditValue = false;
}

void TcxMaskEditStandardMode::LMouseDown() {
    if (!EditHandleAllocated() || !Edit()->IsMasked()) return;
    // Only an empty selection is widened; a longer one made by the user stays. SetText and
    // SynchronizeEditValue call this too, to bring the one-character cursor back after the text
    // was replaced.
    if (SelLength() == 0) InternalSetSelLength(1);
}

void TcxMaskEditStandardMode::SetText(const String&) { LMouseDown(); }

void TcxMaskEditStandardMode::SynchronizeEditValue() {
    TcxMaskEditCustomMode::SynchronizeEditValue();
    LMouseDown();
}

bool TcxMaskEditStandardMode::IsCursorBegin() {
    // Leading literals count as the beginning because the cursor cannot step left past them: with
    // one leading literal, starts 0 and 1 both qualify. A selection of two or more also needs its
    // caret at the left edge.
    Integer leading = 0;
    while (leading < FMask->Count() && IsLiteral(leading)) ++leading;
    return SelStart() <= leading && (SelLength() < 2 || CursorPos() == SelStart());
}

bool TcxMaskEditStandardMode::IsCursorEnd() { return SelStart() == Integer(EditText().size()); }

bool TcxMaskEditStandardMode::PressHome() {
    if (ShiftOn()) return true;
    SetSelStart(0);
    // The first position may be a literal, and PressRight then moves on to the first input
    // position, or to the end of the text if there is none.
    if (HasItems() && IsLiteral(0)) PressRight();
    return false;
}

bool TcxMaskEditStandardMode::PressEnd() {
    if (ShiftOn()) return true;
    SetSelStart(Integer(EditText().size()));
    return false;
}

bool TcxMaskEditStandardMode::PressLeft() {
    const Integer start = SelStart();
    const Integer length = SelLength();
    if (ShiftOn()) {
        if (length == 1) {
            // The one-character cursor becomes a normal selection growing to the left.
            InternalSetCursor(start + 1);
            InternalSetSelLength(0);
            SendInternalKey(VK_LEFT);
            SendInternalKey(VK_LEFT);
        }
        return true;
    }
    const Integer textLength = Integer(EditText().size());
    // A longer selection collapses onto its first input position. If it holds literals only, the
    // cursor goes to its start, or to the end of the text when the selection reaches that far.
    if (length >= 2) {
        const Integer end = std::min(start + length, textLength);
        for (Integer i = start; i < end; ++i)
            if (!IsLiteral(i)) {
                SetSelStart(i);
                return false;
            }
        SetSelStart(end < textLength ? start : end);
        return false;
    }
    // Literals directly to the left are jumped in one step. In a six-character text with literals
    // at 0, 3 and 4, the cursor goes from 5 to 5 - 2 - 1 = 2; from 1 the result would be -1, so it
    // stays.
    Integer literals = 0;
    while (start - literals - 1 >= 0 && IsLiteral(start - literals - 1)) ++literals;
    if (start - literals - 1 >= 0) SetSelStart(start - literals - 1);
    return false;
}

bool TcxMaskEditStandardMode::PressRight() {
    const Integer start = SelStart();
    const Integer length = SelLength();
    if (ShiftOn()) {
        // Dropping the one-character selection leaves the caret before that character, so the
        // native Shift+Right starts by selecting it.
        if (length == 1 && CursorPos() == start) InternalSetSelLength(0);
        return true;
    }
    const Integer textLength = Integer(EditText().size());
    if (length >= 2) {
        const Integer end = std::min(start + length, textLength);
        // A selection ending before the end of the text collapses onto its last input position, or
        // its last character if all are literals. One that reaches the end puts the cursor behind
        // the text.
        if (end < textLength) {
            Integer target = end - 1;
            for (Integer i = end - 1; i >= start; --i)
                if (!IsLiteral(i)) {
                    target = i;
                    break;
                }
            SetSelStart(target);
        } else {
            SetSelStart(end);
        }
        return false;
    }
    // The mirror of PressLeft: with literals at 0, 3 and 4 of six characters, 2 goes to 2 + 2 + 1
    // = 5, and 5 goes to 6, behind the last character. From 6 the target 7 is past the text, so
    // nothing moves.
    Integer literals = 0;
    while (start + 1 + literals < textLength && IsLiteral(start + 1 + literals)) ++literals;
    const Integer target = start + literals + 1;
    if (target <= textLength) SetSelStart(target);
    return false;
}

void TcxMaskEditStandardMode::BlankSelection() {
    String text = EditText();
    const Integer textLength = Integer(text.size());
    const Integer start = std::clamp(SelStart(), 0, textLength);
    const Integer end = std::clamp(start + SelLength(), start, textLength);
    const Char blank = GetBlank();
    // Literals stay and no character is removed, so text positions keep matching mask items.
    for (Integer i = start; i < end; ++i)
        if (!IsLiteral(i)) text[std::size_t(i)] = blank;
    SetInnerEditText(text);
    InternalSetCursor(start);
    if (start < textLength) InternalSetSelLength(1);
}

bool TcxMaskEditStandardMode::PressDelete() {
    // Nothing is selected when the cursor stands behind the last character, so there is nothing to
    // blank.
    if (SelLength() == 0) return false;
    LockEditChangeEvents(true);
    // Unlocking tells the change the blanking made, which the application may refuse.
    ThenClosing([this] { BlankSelection(); }, [this] { LockEditChangeEvents(false); });
    return false;
}

bool TcxMaskEditStandardMode::PressBackSpace() {
    // A plain cursor first steps left over literals and the character it lands on is blanked; a
    // longer selection is blanked where it is.
    if (SelLength() <= 1) PressLeft();
    PressDelete();
    return false;
}

bool TcxMaskEditStandardMode::PressSymbol(Char& ASymbol) {
    const String text = EditText();
    const Integer position = SelStart();
    if (text.empty() || position >= Integer(text.size())) return false;
    if (IsLiteral(position)) {
        // PressRight leaves the cursor alone while Shift is on, so the flag has to go before the
        // step.
        SetShiftOn(false);
        // Blanking also shrinks the selection to one character. Otherwise PressRight would jump to
        // the selection's last input position instead of the next one.
        if (SelLength() >= 2) PressDelete();
        PressRight();
        // Every step moves right, so this ends at the end of the text.
        if (SelStart() != position) return PressSymbol(ASymbol);
        return false;
    }
    if (!FMask->Items(position)->Check(ASymbol)) return false;
    if (!ValidateMaskSymbol(ASymbol, position + 1)) return false;
    // A symbol that is 0 after both checks counts as refused, before the text or the selection has
    // been touched.
    if (ASymbol == 0) {
        BeepOnError();
        return false;
    }
    if (SelLength() >= 2) PressDelete();
    // The text is read again because PressDelete may have blanked part of it and let change events
    // run; the length is checked again for the same reason.
    String changed = EditText();
    if (position >= Integer(changed.size())) return false;
    changed[std::size_t(position)] = ASymbol;
    SetInnerEditText(changed);
    InternalSetCursor(position);
    // A capital is typed with Shift held, and with the flag still on PressRight would not advance.
    SetShiftOn(false);
    PressRight();
    return false;
}

void TcxMaskEditStandardMode::PrePasteFromClipboard() {
    FSelStart = SelStart();
    InternalSetCursor(FSelStart);
    // Selecting as many characters as the clipboard holds makes the paste overwrite them instead
    // of pushing the rest along: with 3 characters at position 2, positions 2 to 4 are replaced.
    InternalSetSelLength(ClipboardTextLength());
}

void TcxMaskEditStandardMode::AfterPasteFromClipboard() {
    const Integer last = Integer(EditText().size()) - 1;
    // The cursor goes behind the pasted characters but not past the last one: start 2 plus 3 gives
    // 5 in a text of six, and start 4 plus 3 is cut to 5. The lower bound covers an empty text,
    // where last is -1.
    const Integer position = std::max(std::min(FSelStart + ClipboardTextLength(), last), 0);
    SetSelStart(position);
    if (IsLiteral(position)) {
        SetShiftOn(false);
        PressRight();
    }
}
