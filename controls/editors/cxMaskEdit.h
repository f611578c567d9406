#pragma once
// The masked text editor: a text editor whose typing, deleting, cursor keys, clipboard and
// mouse go through a mask mode while a mask is in force. A mode carries out one kind of mask:
// a fixed-length picture (the standard kind), or a regular expression that the text must stay
// a prefix of (with or without the characters the pattern forces inserted by themselves).

#include "controls/editors/cxRegExpr.h"
#include "controls/editors/cxStandardMask.h"
#include "controls/editors/cxTextEdit.h"
#include "controls/editors/cxTextEditProperties.h"

#include <memory>

class TcxCustomMaskEdit;
class TcxCustomMaskEditProperties;

enum TcxEditMaskKind { emkStandard, emkRegExpr, emkRegExprEx };
QV_ENUM_NAMES(TcxEditMaskKind, u"emkStandard", u"emkRegExpr", u"emkRegExprEx")
using TcxEditMask = String;

// A mask that cannot be compiled.
class EcxMaskEditError : public EcxEditError {
public:
    explicit EcxMaskEditError(const String& AMessage) : EcxEditError(AMessage) {}
    String ClassName() const override { return u"EcxMaskEditError"; }
};

// Whether a mask text counts as no mask: empty, or only blanks and line breaks.
bool IsMaskEmpty(const String& AMask);

// ==== Mask modes

// What a mode is made with through its class reference: the editor it serves (nil for a
// temporary mode of a properties object) and the properties it reads without an editor.
class TcxMaskEditModeCreateParams : public TObject {
    QV_CLASS(TcxMaskEditModeCreateParams, TObject)
    TcxMaskEditModeCreateParams() = default;
    TcxMaskEditModeCreateParams(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties)
        : Edit(AEdit), Properties(AProperties) {}
    TcxCustomMaskEdit* Edit = nullptr;
    TcxCustomMaskEditProperties* Properties = nullptr;
};

// One mask kind carried out inside a masked editor. The Press* operations answer true to let
// the editor's default handling of the key proceed, false when the mode consumed it.
class TcxMaskEditCustomMode : public TObject {
    QV_CLASS(TcxMaskEditCustomMode, TObject)
    using TCreateArg = TcxMaskEditModeCreateParams;
    TcxMaskEditCustomMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties);
    ~TcxMaskEditCustomMode() override;

    // A mode of AClass (a descendant of this class).
    static std::unique_ptr<TcxMaskEditCustomMode> CreateOfClass(TClass AClass, TcxCustomMaskEdit* AEdit,
                                                                TcxCustomMaskEditProperties* AProperties);

    virtual TcxEditMaskKind GetMaskKind() { return emkStandard; }
    virtual void AfterPasteFromClipboard() = 0;
    virtual void Compile(const String& AMask) = 0;
    virtual String GetEmptyString() = 0;
    virtual String GetFormattedText(const String& AText, bool AMatchForBlanksAndLiterals = true) = 0;
    virtual void GotoEnd() = 0;
    virtual bool IsCursorBegin() = 0;
    virtual bool IsCursorEnd() = 0;
    virtual bool IsFullValidText(const String& AText) = 0;
    virtual void LMouseDown() = 0;
    virtual void PrePasteFromClipboard() = 0;
    virtual bool PressBackSpace() = 0;
    virtual bool PressDelete() = 0;
    virtual bool PressEnd() = 0;
    virtual bool PressHome() = 0;
    virtual bool PressLeft() = 0;
    virtual bool PressRight() = 0;
    virtual bool PressSymbol(Char& ASymbol) = 0;
    virtual void SetText(const String& AText) = 0;
    virtual void SynchronizeEditValue();
    virtual void UpdateEditValue() = 0;
    virtual String GetUpdatedText(const String& AText, bool AMatchForBlanksAndLiterals = true) = 0;

    // A system beep when the properties ask for one on refused input.
    void BeepOnError();
    // The mode has an editor that is not being destroyed and has its inner edit.
    bool EditIsUsable();
    // The editor's active properties; without an editor the properties the mode was made for.
    TcxCustomMaskEditProperties* Properties();

    TcxCustomMaskEdit* Edit() const { return FEdit; }
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase AValue) { FCharCase = AValue; }
    TcxEditEchoMode EchoMode() const { return FEchoMode; }
    void SetEchoMode(TcxEditEchoMode AValue) { FEchoMode = AValue; }
    const String& EditMask() const { return FEditMask; }
    Integer ClipboardTextLength() const { return FClipboardTextLength; }
    void SetClipboardTextLength(Integer AValue) { FClipboardTextLength = AValue; }
    bool NeedUpdateEditValue() const { return FNeedUpdateEditValue; }

protected:
    // ---- Editor services (only with a usable editor)
    // The editor's window exists.
    bool EditHandleAllocated();
    Integer SelStart();
    Integer SelLength();
    Integer CursorPos();
    // The editor's Text.
    String Text();
    // The text the inner edit shows.
    String EditText();
    // Cursor and selection through the editor's public setters: reported back as LMouseDown.
    void SetSelStart(Integer AValue);
    void SetSelLength(Integer AValue);
    // Cursor and selection set by the mode itself, not reported back.
    void InternalSetCursor(Integer AValue);
    void InternalSetSelLength(Integer AValue);
    // A key-down or a character sent to the editor as its own: no key events fire and the
    // inner edit applies its native handling.
    void SendInternalKey(Word AKey);
    void SendInternalChar(Char AChar);
    // Shift was held for the current key (forced on while the left button drags).
    bool ShiftOn();
    void SetShiftOn(bool AValue);
    // Puts a text into the inner edit.
    void SetInnerEditText(const String& AText);
    // The data binding's display value.
    Variant DisplayValue();
    void SetDisplayValue(const Variant& AValue);
    void SetInternalEditValue(const Variant& AValue);
    bool ModifiedAfterEnter();
    void LockEditChangeEvents(bool ALock);
    // The editor's per-character acceptance hook (1-based position).
    bool ValidateMaskSymbol(Char& ASymbol, Integer APosition);

    String FEditMask;
    Integer FClipboardTextLength = 0;
    bool FNeedUpdateEditValue = false;

private:
    TEditCharCase FCharCase = ecNormal;
    TcxEditEchoMode FEchoMode = eemNormal;
    TcxCustomMaskEditProperties* FProperties = nullptr;
    TcxCustomMaskEdit* FEdit = nullptr;
};

// The picture mask: the display text has a position for every item of the mask, typing
// overwrites one position at a time and skips literals, and the cursor shows as a one-character
// selection.
class TcxMaskEditStandardMode : public TcxMaskEditCustomMode {
    QV_CLASS(TcxMaskEditStandardMode, TcxMaskEditCustomMode)
    TcxMaskEditStandardMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties);
    explicit TcxMaskEditStandardMode(TcxMaskEditModeCreateParams* AParams)
        : TcxMaskEditStandardMode(AParams ? AParams->Edit : nullptr, AParams ? AParams->Properties : nullptr) {}
    ~TcxMaskEditStandardMode() override;

    void AfterPasteFromClipboard() override;
    void Compile(const String& AMask) override;
    String GetEmptyString() override;
    String GetFormattedText(const String& AText, bool AMatchForBlanksAndLiterals = true) override;
    void GotoEnd() override {}
    bool IsCursorBegin() override;
    bool IsCursorEnd() override;
    bool IsFullValidText(const String& AText) override;
    void LMouseDown() override;
    void PrePasteFromClipboard() override;
    bool PressBackSpace() override;
    bool PressDelete() override;
    bool PressEnd() override;
    bool PressHome() override;
    bool PressLeft() override;
    bool PressRight() override;
    bool PressSymbol(Char& ASymbol) override;
    void SetText(const String& AText) override;
    void SynchronizeEditValue() override;
    void UpdateEditValue() override;
    String GetUpdatedText(const String& AText, bool AMatchForBlanksAndLiterals = true) override;
    virtual Char GetBlank();

    TcxStandardMask* Mask() const { return FMask.get(); }

private:
    bool IsLiteral(Integer APosition) const;
    bool HasItems() const { return FMask->Count() > 0; }
    // Blanks every input position of the selection (two or more characters).
    void BlankSelection();

    std::unique_ptr<TcxStandardMask> FMask;
    Integer FSelStart = 0;
};

// ---- Regular-expression modes (owned by the regular-expression modes' author)

// The regular expression: the text grows as the user types; a character is accepted when the
// text before the cursor with it stays a prefix of the language, and the text after the
// cursor must still fit behind it or is dropped.
class TcxMaskEditRegExprMode : public TcxMaskEditCustomMode {
    QV_CLASS(TcxMaskEditRegExprMode, TcxMaskEditCustomMode)
    TcxMaskEditRegExprMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties);
    explicit TcxMaskEditRegExprMode(TcxMaskEditModeCreateParams* AParams)
        : TcxMaskEditRegExprMode(AParams ? AParams->Edit : nullptr, AParams ? AParams->Properties : nullptr) {}
    ~TcxMaskEditRegExprMode() override;

    TcxEditMaskKind GetMaskKind() override { return emkRegExpr; }
    void AfterPasteFromClipboard() override {}
    void Compile(const String& AMask) override;
    String GetEmptyString() override { return String(); }
    String GetFormattedText(const String& AText, bool AMatchForBlanksAndLiterals = true) override;
    void GotoEnd() override;
    bool IsCursorBegin() override;
    bool IsCursorEnd() override;
    bool IsFullValidText(const String& AText) override;
    void LMouseDown() override;
    void PrePasteFromClipboard() override {}
    bool PressBackSpace() override;
    bool PressDelete() override;
    bool PressEnd() override;
    bool PressHome() override;
    bool PressLeft() override;
    bool PressRight() override;
    bool PressSymbol(Char& ASymbol) override;
    void SetText(const String& AText) override;
    void SynchronizeEditValue() override;
    void UpdateEditValue() override {}
    String GetUpdatedText(const String& AText, bool AMatchForBlanksAndLiterals = true) override;
    virtual void CutSelection();
    virtual void RestoreSelection();

    // Copies the properties' CaseInsensitive into the engine.
    void SetRegExprCaseInsensitive();
    TcxRegExpr* RegExpr() const { return FRegExpr.get(); }
    const String& Head() const { return FHead; }
    const String& Tail() const { return FTail; }

protected:
    void SyncHeadAndTail();
    bool TailFits();
    void DropTail();
    void Restart(const String& AText);
    // Moves characters across the cursor, feeding the engine or stepping it back; each count
    // is clamped to what the giving side holds.
    void FeedToHead(Integer ACount);
    void BackToTail(Integer ACount);
    // The same without touching the engine.
    void MoveToHead(Integer ACount);
    void MoveToTail(Integer ACount);
    bool CursorAtSelectionEnd();

    bool FBeginCursor = false;
    String FHead;
    std::unique_ptr<TcxRegExpr> FRegExpr;
    String FSelect;
    String FTail;
    bool FMouseAction = false;
};

// The regular expression with the characters the pattern forces inserted as soon as they are
// determined, removed with the character that caused them, and a forced prefix never deleted.
class TcxMaskEditRegExprExMode : public TcxMaskEditRegExprMode {
    QV_CLASS(TcxMaskEditRegExprExMode, TcxMaskEditRegExprMode)
    TcxMaskEditRegExprExMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties);
    explicit TcxMaskEditRegExprExMode(TcxMaskEditModeCreateParams* AParams)
        : TcxMaskEditRegExprExMode(AParams ? AParams->Edit : nullptr, AParams ? AParams->Properties : nullptr) {}
    ~TcxMaskEditRegExprExMode() override;

    TcxEditMaskKind GetMaskKind() override { return emkRegExprEx; }
    void AfterPasteFromClipboard() override {}
    void Compile(const String& AMask) override;
    String GetEmptyString() override;
    String GetFormattedText(const String& AText, bool AMatchForBlanksAndLiterals = true) override;
    void GotoEnd() override;
    bool IsFullValidText(const String& AText) override;
    void PrePasteFromClipboard() override;
    bool PressBackSpace() override;
    bool PressDelete() override;
    bool PressEnd() override;
    bool PressHome() override;
    bool PressLeft() override;
    bool PressRight() override;
    bool PressSymbol(Char& ASymbol) override;
    void SetText(const String& AText) override;
    void UpdateEditValue() override;
    void CutSelection() override;
    void RestoreSelection() override;

protected:
    void SyncWithCursor();
    void StepForward();
    void StepBack();
    void ExtendSelection(Integer ALength);
    void CompleteTail();
    void FinishEdit();
    void ClearUpdate();
    void HandleSymbolUpdate(TObject* ASender, Char ASymbol);
    void HandleSymbolDelete(TObject* ASender);
    // Collects into FInternalUpdate what the pattern forces before any input, on AEngine
    // compiled from this mode's mask; false when it does not compile.
    bool CollectForcedPrefix(TcxRegExpr& AEngine);
    // Switches the forced advance off and on: true when that moved over forced characters
    // (collected in FUpdate).
    bool HasForcedPrefixHere();
    void KeepForcedPrefix();

    String FInternalUpdate;
    Integer FDeleteNumber = 0;
    String FUpdate;
};

// ---- End of the regular-expression modes

// ==== Properties

class TcxCustomMaskEditProperties : public TcxCustomTextEditProperties {
    QV_CLASS(TcxCustomMaskEditProperties, TcxCustomTextEditProperties)
    explicit TcxCustomMaskEditProperties(TPersistent* AOwner);
    ~TcxCustomMaskEditProperties() override;

    TClass GetContainerClass() override;
    TcxEditSupportedOperations GetSupportedOperations() override;
    bool IsEditValueValid(Variant& AEditValue, bool AEditFocused) override;
    void ValidateDisplayValue(Variant& ADisplayValue, String& AErrorText, bool& AError, TcxCustomEdit* AEdit) override;
    TClass GetTextLookupDataClass() override;
    void HandleMaxLengthChanged() override;

    // The mode class that carries out AMaskKind.
    virtual TClass GetModeClass(TcxEditMaskKind AMaskKind);

    // ---- Properties
    bool AlwaysShowBlanksAndLiterals() const { return FAlwaysShowBlanksAndLiterals; }
    void SetAlwaysShowBlanksAndLiterals(bool Value);
    bool CaseInsensitive() const { return FCaseInsensitive; }
    void SetCaseInsensitive(bool Value);
    // With the standard kind and no mask of its own, a data field's mask.
    String EditMask();
    // Compiles the new mask first: a bad one raises EcxMaskEditError and is not stored.
    void SetEditMask(const String& Value);
    bool IgnoreMaskBlank() const { return FIgnoreMaskBlank; }
    void SetIgnoreMaskBlank(bool Value) { FIgnoreMaskBlank = Value; }
    TcxEditMaskKind MaskKind() const { return FMaskKind; }
    void SetMaskKind(TcxEditMaskKind Value);
    bool IsMasked() { return !IsMaskEmpty(EditMask()); }
    // The mask text as stored.
    const String& StoredEditMask() const { return FEditMask; }
    bool IsEditMaskStored() { return !FEditMask.empty(); }

protected:
    friend class TcxCustomMaskEdit;
    void CopyFromProperties(TcxCustomEditProperties* AProperties) override;
    void FirePropertiesChanged() override;
    TcxEditDisplayFormatOptions QueryDisplayFormatOptions() override;
    void DoPrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue, bool AEditFocused) override;
    void WriteCharCase(TEditCharCase Value) override;

    // The temporary mode of the current kind compiled with the current mask, made when needed.
    TcxMaskEditCustomMode* TempMode();
    // Stores the mask text without compiling it.
    void StoreEditMask(const String& AValue) { FEditMask = AValue; }

private:
    bool FAlwaysShowBlanksAndLiterals = false;
    bool FCaseInsensitive = true;
    String FEditMask;
    bool FIgnoreMaskBlank = false;
    TcxEditMaskKind FMaskKind = emkStandard;
    bool FMaxLengthSetting = false;
    std::unique_ptr<TcxMaskEditCustomMode> FTempMode;
};

class TcxMaskEditProperties : public TcxCustomMaskEditProperties {
    QV_CLASS(TcxMaskEditProperties, TcxCustomMaskEditProperties)
    explicit TcxMaskEditProperties(TPersistent* AOwner) : TcxCustomMaskEditProperties(AOwner) {}
};

// ==== Control

class TcxCustomMaskEdit : public TcxCustomTextEdit {
    QV_CLASS(TcxCustomMaskEdit, TcxCustomTextEdit)
    explicit TcxCustomMaskEdit(TComponent* AOwner);
    TcxCustomMaskEdit(TComponent* AOwner, bool AIsInplace);
    ~TcxCustomMaskEdit() override;

    TClass GetPropertiesClass() override { return TcxCustomMaskEditProperties::StaticClass(); }
    TcxCustomMaskEditProperties* ActiveProperties() {
        return static_cast<TcxCustomMaskEditProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxCustomMaskEditProperties* Properties() const {
        return static_cast<TcxCustomMaskEditProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxCustomMaskEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }

    void CutToClipboard() override;
    void PasteFromClipboard() override;
    void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue, bool AEditFocused) override;
    void PropertiesChanged(TObject* Sender) override;
    void SyncDisplayValue() override;
    void SetInnerEditValue(const Variant& AValue) override;
    void ActivateByKey(Char Key, TcxCustomEditData*& AEditData) override;

    // The inner edit's text; setting it lays the text into the mask.
    String EditText() { return GetInnerEditText(); }
    void SetEditText(const String& Value);
    TcxMaskEditCustomMode* Mode() const { return FMode.get(); }
    bool IsMasked() { return ActiveProperties()->IsMasked(); }

protected:
    friend class TcxMaskEditCustomMode;

    void InitializeEdit() override;
    void DoEditKeyDown(Word& Key, TShiftState Shift) override;
    void DoEditKeyPress(Char& Key) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void DblClick() override;
    void DoEnter() override;
    void Loaded() override;
    void HandleInnerEditChange(TObject* Sender) override;
    void HandleInnerSelChange(TObject* Sender) override;
    void HandleInnerEditUndo() override;
    void WriteSelText(const String& AText) override;
    Variant GetEditingValueFromText() override;
    bool CanSpellCheckText() override;

    // ---- New slots
    virtual bool CanSynchronizeModeText() { return true; }
    // Lets a descendant veto or replace a character typed into a standard mask (1-based).
    virtual bool ValidateMaskSymbol(Char&, Integer) { return true; }
    // Puts Text back through the display value.
    virtual void ReapplyMaskedText();

    // The display text of a text: the mode's formatting, or the edit-value form for an
    // unfocused standard mask.
    String ConvertToDisplayText(const String& AText, bool AMatchForBlanksAndLiterals);
    void InternalSetCursor(Integer AValue);
    void InternalSetSelLength(Integer AValue);
    void SendInternalKey(Word AKey);
    void SendInternalChar(Char AChar);
    void ReplaceMode(TClass AModeClass);

private:
    bool FInternalTextSelection = false;
    std::unique_ptr<TcxMaskEditCustomMode> FMode;
    bool FMyMessage = false;
    bool FShiftOn = false;
    String FText;
};

class TcxMaskEdit : public TcxCustomMaskEdit {
    QV_CLASS(TcxMaskEdit, TcxCustomMaskEdit)
    explicit TcxMaskEdit(TComponent* AOwner);
    TcxMaskEdit(TComponent* AOwner, bool AIsInplace);

    TClass GetPropertiesClass() override { return TcxMaskEditProperties::StaticClass(); }
    TcxMaskEditProperties* ActiveProperties() {
        return static_cast<TcxMaskEditProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxMaskEditProperties* Properties() const {
        return static_cast<TcxMaskEditProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxMaskEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }
    bool SupportsSpelling() override { return CanSpellCheckText(); }
};

// Filter values of masked columns are edited in a masked editor.
class TcxFilterMaskEditHelper : public TcxFilterTextEditHelper {
    QV_CLASS(TcxFilterMaskEditHelper, TcxFilterTextEditHelper)
    TcxFilterMaskEditHelper() = default;

    TClass GetFilterEditClass() override { return TcxMaskEdit::StaticClass(); }
    TcxFilterControlOperators GetSupportedFilterOperators(TcxCustomEditProperties* AProperties,
                                                          TcxValueTypeClass AValueTypeClass,
                                                          bool AExtendedSet) override;
    void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* AEditProperties,
                              bool AHasButtons) override;
};

// Registers the masked editor with the editor registry and its filter helper.
void cxMaskEditInitialization();
void cxMaskEditFinalization();
