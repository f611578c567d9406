/*
 * Declares a numeric editor on top of the mask editor, split into settings, layout and painting,
 * and the control itself. The properties hold the value type, step sizes, bounds policy and button
 * settings, and offer the conversion and clamping helpers. The view data places the buttons and
 * the view info paints them. In the control, a step from a key or a button is named by a button
 * index, which the properties turn into a signed increment that is added to the value under the
 * out-of-bounds action. A timer repeats steps while a button is held, and must not be freed during
 * its own tick.
 */
#pragma once
// The spin editor: a masked text editor for one number, integer or floating point, with arrow
// buttons that step it, optional fast buttons for larger steps, keyboard and wheel stepping,
// auto-repeat while a button is held, optional bounds with clamping or circular wrap, and
// validation of typed text.

#include "controls/core/cxMessageWindow.h"
#include "controls/editors/cxMaskEdit.h"

#include <memory>

class TcxCustomSpinEdit;
// Needed ahead of its definition because TcxSpinEditButtons keeps a pointer to it.
class TcxCustomSpinEditProperties;

// Decides how values are converted. With vtInt, ConvertToValueType rounds to the nearest integer
// and halves to even, so 2.5 becomes 2 and 3.5 becomes 4.
enum TcxSpinEditValueType { vtInt, vtFloat };
QV_ENUM_NAMES(TcxSpinEditValueType, u"vtInt", u"vtFloat")
enum TcxSpinEditButtonsPosition { sbpHorzLeftRight, sbpHorzRight, sbpVert };
QV_ENUM_NAMES(TcxSpinEditButtonsPosition, u"sbpHorzLeftRight", u"sbpHorzRight", u"sbpVert")
// The index of a button in the editor's button collection.
enum TcxSpinEditButton { sebBackward, sebForward, sebFastBackward, sebFastForward };
// Button i shows pressed in state i + 1.
enum TcxSpinEditPressedState { epsNone, epsDown, epsUp, epsFastDown, epsFastUp };

using TcxSpinEditGetValueEvent =
    std::function<void(TObject* Sender, const String& AText, Variant& AValue, String& ErrorText, bool& Error)>;

// Groups the layout and visibility settings of the buttons as a sub-object of the properties,
// which own it through FSpinButtons.
class TcxSpinEditButtons : public TPersistent {
    QV_CLASS(TcxSpinEditButtons, TPersistent)
    explicit TcxSpinEditButtons(TcxCustomSpinEditProperties* AOwner) : FOwner(AOwner) {}

    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override;

    TcxSpinEditButtonsPosition Position() const { return FPosition; }
    void SetPosition(TcxSpinEditButtonsPosition Value);
    bool ShowFastButtons() const { return FShowFastButtons; }
    void SetShowFastButtons(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

private:
    void Changed();

    // A plain back pointer that owns nothing. The properties hold this object in a unique_ptr, so
    // deleting the owner from here would destroy both.
    TcxCustomSpinEditProperties* FOwner;
    TcxSpinEditButtonsPosition FPosition = sbpVert;
    // Off by default, which leaves the large steps of sebFastBackward (2) and sebFastForward (3)
    // without visible buttons.
    bool FShowFastButtons = false;
    bool FVisible = true;
};

class TcxSpinEditPropertiesValues : public TcxTextEditPropertiesValues {
    QV_CLASS(TcxSpinEditPropertiesValues, TcxTextEditPropertiesValues)
    explicit TcxSpinEditPropertiesValues(TPersistent* AOwner) : TcxTextEditPropertiesValues(AOwner) {}

    void Assign(TPersistent* Source) override;
    void RestoreDefaults() override;
    bool ValueType() const { return FValueType; }
    void SetValueType(bool Value);

private:
    // A flag, not a value type: it says whether a type has been assigned. The type itself is kept
    // in TcxCustomSpinEditProperties::FValueType.
    bool FValueType = false;
};

// ==== Properties

class TcxCustomSpinEditProperties : public TcxCustomMaskEditProperties {
    QV_CLASS(TcxCustomSpinEditProperties, TcxCustomMaskEditProperties)
    explicit TcxCustomSpinEditProperties(TPersistent* AOwner);
    ~TcxCustomSpinEditProperties() override;

    // The container, view info and view data hooks must name classes that fit together, because
    // those classes cast back to the spin properties without a check.
    TClass GetContainerClass() override;
    TClass GetViewInfoClass() override;
    TClass GetEditViewDataClass() override;
    TcxCustomEditViewData* CreateViewData(TcxCustomEditStyle* AStyle, bool AIsInplace,
                                          bool APreviewMode = false) override;
    bool IsNumericFormatting() override { return true; }
    Variant GetReplacementDisplayValue() override;
    TcxDataEditValueSource GetEditValueSource(bool AEditFocused) override;
    // The value comes in by non-const reference, so a caller that needs the original must keep its
    // own copy.
    bool IsEditValueValid(Variant& AEditValue, bool AEditFocused) override;
    bool IsDisplayValueValid(Variant& ADisplayValue, bool AEditFocused) override;
    void ValidateDisplayValue(Variant& ADisplayValue, String& AErrorText, bool& AError, TcxCustomEdit* AEdit) override;

    // ---- New slots
    virtual bool IsClampingAllowed() { return true; }
    // 0 refuse, 1 clamp, 2 wrap.
    virtual Integer GetOutOfBoundsAction();
    virtual Variant GetEffectiveMaxValue();
    virtual Variant GetEffectiveMinValue();
    virtual bool HasNumericDisplayValue() { return true; }
    // The virtual counterpart of NormalizeNumericValue. It also receives the focus state, so a
    // descendant can treat a value differently while it is being edited.
    virtual Variant NormalizeValue(const Variant& AValue, bool AEditFocused);
    virtual bool KeepsSelectionOnSpin() { return false; }

    // The step of a button: ±Increment, ±LargeIncrement; any other value raises.
    Double GetButtonIncrement(Integer AButton);
    // Text to a value of the current type; false (AValue null) when it is not one.
    bool ParseValueText(const String& AText, Variant& AValue);
    // A numeric value outside an applying bound becomes that bound (a double).
    Variant ClampToBounds(const Variant& AValue);
    // Any variant as a value of the current type (integers: nearest, halves to even).
    Variant ConvertToValueType(const Variant& AValue);
    // Numeric values converted, others as they are.
    Variant NormalizeNumericValue(const Variant& AValue);
    // The type range's end: the minimum when AMin.
    Variant GetTypeExtreme(bool AMin);
    // Whether the minimum (AIsMax false) or maximum bound applies.
    bool BoundApplies(bool AIsMax) { return IsValueBoundDefined(AIsMax); }

    // ---- Properties
    TcxSpinEditPropertiesValues* AssignedValues() const {
        // The cast is unchecked and relies on GetPropertiesValuesClass returning
        // TcxSpinEditPropertiesValues. A descendant that overrides that hook must return a class
        // derived from it.
        return static_cast<TcxSpinEditPropertiesValues*>(TcxCustomEditProperties::AssignedValues());
    }
    bool CanEdit() const { return FCanEdit; }
    // Goes through WriteSpinSetting, so writing the value already held notifies nobody.
    void SetCanEdit(bool Value) { WriteSpinSetting(FCanEdit, Value); }
    bool Circular() const { return FCircular; }
    void SetCircular(bool Value) { WriteSpinSetting(FCircular, Value); }
    bool ExceptionOnInvalidInput() const { return FExceptionOnInvalidInput; }
    void SetExceptionOnInvalidInput(bool Value) { WriteSpinSetting(FExceptionOnInvalidInput, Value); }
    Double Increment() const { return FIncrement; }
    // A step must be a finite number: a NaN or infinite step has no value to add.
    void SetIncrement(Double Value);
    Double LargeIncrement() const { return FLargeIncrement; }
    void SetLargeIncrement(Double Value);
    // The result is borrowed: FSpinButtons keeps ownership, and the pointer becomes invalid when
    // the properties are destroyed.
    TcxSpinEditButtons* SpinButtons() const { return FSpinButtons.get(); }
    void SetSpinButtons(TcxSpinEditButtons* Value);
    bool UseCtrlIncrement() const { return FUseCtrlIncrement; }
    void SetUseCtrlIncrement(bool Value) { WriteSpinSetting(FUseCtrlIncrement, Value); }
    // Ask here rather than reading FValueType, whose vtInt default does not tell whether a type
    // was assigned.
    TcxSpinEditValueType ValueType();
    void SetValueType(TcxSpinEditValueType Value);
    const TcxSpinEditGetValueEvent& OnGetValue() const { return FOnGetValue; }
    // Stores the handler without calling Changed, unlike the settings written through
    // WriteSpinSetting.
    void SetOnGetValue(TcxSpinEditGetValueEvent Value) { FOnGetValue = std::move(Value); }

    // The literal must stay equal to the initial value of FIncrement. A step of 1.0 is left out
    // when saving and comes back from the constructor, so changing only one of the two would load
    // a different step.
    bool IsIncrementStored() const { return FIncrement != 1.0; }
    // Tied in the same way to the initial 10.0 of FLargeIncrement.
    bool IsLargeIncrementStored() const { return FLargeIncrement != 10.0; }
    // Looks at the assigned flag instead of comparing with a default, so an explicitly assigned
    // vtInt is stored too.
    bool IsValueTypeStored() const { return AssignedValues()->ValueType(); }

protected:
    friend class TcxCustomSpinEdit;
    void CopyFromProperties(TcxCustomEditProperties* AProperties) override;
    void FirePropertiesChanged() override;
    TClass GetPropertiesValuesClass() override { return TcxSpinEditPropertiesValues::StaticClass(); }
    // A zero step gets stream entries of its own. This keeps a deliberate 0 apart from a property
    // absent from the stream, which would keep its default of 1 or 10 on loading.
    void DefineProperties(TFiler* Filer) override;

private:
    template <typename T>
    void WriteSpinSetting(T& AField, const T& AValue) {
        // Equal values stop here, which avoids needless notifications. A NaN never equals itself,
        // so it would count as a change on every write; the steps are therefore required to be
        // finite.
        if (AField == AValue) return;
        AField = AValue;
        // Comes after the assignment so that whatever reacts to the change already reads the new
        // value.
        Changed();
    }
    // Guards the finite-step rule for values on their way into a step field. It is static because
    // the answer depends on the number alone.
    static void CheckIncrement(Double Value);
    void ReadZeroIncrement(TReader* Reader);
    void ReadZeroLargeIncrement(TReader* Reader);
    // One writer can serve both zero entries, while reading needs two methods because each has a
    // different field to set.
    void WriteZeroIncrement(TWriter* Writer);
    bool HasBoundsAssignedFor(TcxSpinEditValueType);

    std::unique_ptr<TcxSpinEditButtons> FSpinButtons;
    bool FCanEdit = true;
    bool FCircular = false;
    // With the defaults, GetButtonIncrement gives -1 for sebBackward, +1 for sebForward, -10 for
    // sebFastBackward and +10 for sebFastForward.
    Double FIncrement = 1.0;
    Double FLargeIncrement = 10.0;
    bool FExceptionOnInvalidInput = false;
    bool FUseCtrlIncrement = false;
    TcxSpinEditValueType FValueType = vtInt;
    TcxSpinEditGetValueEvent FOnGetValue;
};

// Adds no behaviour. It is the concrete class that TcxSpinEdit names in GetPropertiesClass.
class TcxSpinEditProperties : public TcxCustomSpinEditProperties {
    QV_CLASS(TcxSpinEditProperties, TcxCustomSpinEditProperties)
    explicit TcxSpinEditProperties(TPersistent* AOwner) : TcxCustomSpinEditProperties(AOwner) {}
};

// ==== View data and view info

class TcxSpinEditViewData : public TcxCustomTextEditViewData {
    QV_CLASS(TcxSpinEditViewData, TcxCustomTextEditViewData)
    explicit TcxSpinEditViewData(TcxCustomEditProperties* AProperties) : TcxCustomTextEditViewData(AProperties) {}

    void CalculateButtonBounds(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo, TRect& ButtonsRect,
                               Integer AButtonVisibleIndex) override;
    void CheckButtonsOnly(TcxCustomEditViewInfo* AViewInfo, Integer APrevButtonsWidth, Integer AButtonsWidth) override;
    bool IgnoreButtonWhileStretching(Integer AButtonVisibleIndex) override;

    // Kept apart from the control's FPressedState, and the two must agree for a held button to be
    // shown pressed. Since states are shifted by one, sebForward (1) corresponds to epsUp (2).
    TcxSpinEditPressedState PressedState = epsNone;

protected:
    bool CanButtonBePressed(TcxCustomEditViewInfo* AViewInfo, Integer AButtonVisibleIndex) override;
    bool IsButtonKeptPressed(TcxCustomEditViewInfo* AViewInfo, Integer AButtonVisibleIndex) override;

private:
    TcxCustomSpinEditProperties* SpinProperties() const {
        // Unchecked, so this view data may only be created for TcxCustomSpinEditProperties or a
        // descendant.
        return static_cast<TcxCustomSpinEditProperties*>(Properties());
    }
    // Works on the buttons as a group, whereas CalculateButtonBounds is asked about a single
    // visible index. ButtonsRect is an in-out parameter in both.
    void PlaceButtons(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo, TRect& ButtonsRect);
};

class TcxSpinEditViewInfo : public TcxCustomTextEditViewInfo {
    QV_CLASS(TcxSpinEditViewInfo, TcxCustomTextEditViewInfo)
    TcxSpinEditViewInfo() = default;

    // Both rectangles and both colours are passed by reference, so drawing the border can adjust
    // them. DrawButtonContent takes a content rectangle and colours as plain input.
    void DrawHotFlatBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect, TRect& AContentRect,
                           TColor& APenColor, TColor& ABrushColor) override;
    void DrawUltraFlatBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect, TRect& AContentRect,
                             TColor& APenColor, TColor& ABrushColor) override;
    void DrawButtonContent(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TRect& AContentRect,
                           TColor APenColor, TColor ABrushColor) override;

    Integer ArrowSize = 0;
    // Held here so that painting can work from the view info alone. It starts at the same sbpVert
    // as the button settings.
    TcxSpinEditButtonsPosition ButtonsPosition = sbpVert;
    // The two end points of one line. Both start at (0, 0), so the line has no length until the
    // layout fills them in.
    TPoint DelimiterLine[2] = {};

private:
    // Which sides the button shares with its neighbours (see the spin drawing).
    Integer SpinButtonPlaceOf(TcxEditButtonViewInfo* AButton);
    // A spin button drawn with shared sides in a flat look.
    bool IsPlacedSpinButton(TcxEditButtonViewInfo* AButton);
    void DrawSkinSpinGlyph(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TRect& AContentRect);
};

// ==== Control

class TcxCustomSpinEdit : public TcxCustomMaskEdit {
    QV_CLASS(TcxCustomSpinEdit, TcxCustomMaskEdit)
    explicit TcxCustomSpinEdit(TComponent* AOwner);
    TcxCustomSpinEdit(TComponent* AOwner, bool AIsInplace);
    ~TcxCustomSpinEdit() override;

    // Properties and ActiveProperties cast without a check, so an override must return a
    // descendant of TcxCustomSpinEditProperties.
    TClass GetPropertiesClass() override { return TcxCustomSpinEditProperties::StaticClass(); }
    TcxCustomSpinEditProperties* ActiveProperties() {
        return static_cast<TcxCustomSpinEditProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxCustomSpinEditProperties* Properties() const {
        return static_cast<TcxCustomSpinEditProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxCustomSpinEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }

    void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue, bool AEditFocused) override;
    void CutToClipboard() override;
    void PasteFromClipboard() override;
    void ClearSelection() override;
    void PropertiesChanged(TObject* Sender) override;
    void SyncDisplayValue() override;

    // Value and SetValue only forward to the virtual ReadValue and WriteValue, so a descendant
    // overrides those. GetEditingValueFromText uses ReadValue as well and follows the same
    // override.
    Variant Value() { return ReadValue(); }
    void SetValue(const Variant& AValue) { WriteValue(AValue); }
    TcxSpinEditPressedState PressedState() const { return FPressedState; }
    // Whether the auto-repeat timer runs, and its interval.
    bool IsAutoRepeating() const { return FTimer != nullptr; }
    // Returns 0 when there is no timer object. A timer that StopTimer has only disabled still
    // exists, so its interval is still returned until it is freed.
    Cardinal AutoRepeatInterval() const { return FTimer ? FTimer->Interval() : 0; }
    // Returns a reference to the live field. Copy it before making a call that may change the
    // value.
    const Variant& InternalValue() const { return FInternalValue; }

    // ---- New slots
    virtual Double GetValueIncrement(Integer AButton);
    virtual Variant ReadValue();
    virtual String ValueToDisplayText(const Variant& AValue);
    virtual void WriteValue(const Variant& AValue);
    // One step of AButton; true when the displayed text changed.
    virtual bool Increment(Integer AButton);

    // The value a step of AButton gives, false when nothing changes.
    bool CalculateSpinValue(Integer AButton, Variant& V);
    // V moved by ADelta within the bounds under the out-of-bounds action.
    bool AddIncrement(Variant& V, Double ADelta);
    // Text to value: see the parsing and error rules; AErrorText receives the error.
    bool DisplayValueToValue(const Variant& ADisplayValue, bool ARaiseOnError, String& AErrorText, Variant& AValue);
    bool IsCustomText() const { return FIsCustomText; }

protected:
    // Together with the friend declaration in the properties, this couples the two classes both
    // ways: a change to private members of one may affect the code of the other.
    friend class TcxCustomSpinEditProperties;
    void InitializeEdit() override;
    void DoEditKeyDown(Word& Key, TShiftState Shift) override;
    void DoEditKeyPress(Char& Key) override;
    void DoEditKeyUp(Word& Key, TShiftState Shift) override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
    // Takes a visible index, while the stepping methods take a TcxSpinEditButton index. Treat them
    // as separate numberings and convert between them.
    void DoButtonDown(Integer AButtonVisibleIndex) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void FocusChanged() override;
    bool RefreshViewState(const TPoint& P, TcxMouseButton AButton, bool AIsMouseEvent, TShiftState AShift) override;
    void HandleInnerEditChange(TObject* Sender) override;
    Variant GetEditingValueFromText() override { return ReadValue(); }
    void DoApplyValueBounds() override;
    void SyncEditValueFromText() override;
    void ResetToStoredValue() override;
    bool IsValidCharForProvider(Char AChar) override;
    TcxContainerStyleValues GetNotPublishedStyleValues() override;
    void InitializeViewData(TcxCustomEditViewData* AViewData) override;

    void StopAutoRepeat();

private:
    // Answers in two parts: the result says whether the key combination is a step, and AButton
    // carries the button index. Use AButton only when the result is true.
    bool IsSpinKey(Word Key, TShiftState Shift, Integer& AButton);
    // Runs inside the timer's own callback. A step made here can run handlers that end the repeat,
    // and freeing the timer at that point would return into a destroyed object.
    void HandleTimer(TObject* Sender);
    // Frees the auto-repeat timer, or disables it until its own tick has returned.
    void StopTimer();
    template <typename F>
    void AsCustomTextAction(F AStep) {
        // Marks the span of AStep, so code it calls can tell that the text change comes from this
        // action. The guard clears the flag even when AStep throws. It is a plain bool, not a
        // counter, so calls should not be nested: the inner one would clear it for the outer.
        FIsCustomTextAction = true;
        TScopeGuard done([this] { FIsCustomTextAction = false; });
        AStep();
    }

    Variant FInternalValue;
    // Lasting state of the text, in contrast to FIsCustomTextAction, which is set only while an
    // action runs.
    bool FIsCustomText = false;
    bool FIsCustomTextAction = false;
    TcxSpinEditPressedState FPressedState = epsNone;
    // Null means that no repeat is active; IsAutoRepeating and AutoRepeatInterval both test for
    // that.
    std::unique_ptr<TcxTimer> FTimer;
    // Goes with FTimerStopped: one tells that a tick is on the call stack, the other that a stop
    // was requested meanwhile, so the timer can be freed once the tick is over.
    bool FInTimer = false;
    bool FTimerStopped = false;
};

// Redeclares the property accessors with the narrower TcxSpinEditProperties type. Their casts hold
// because GetPropertiesClass here returns that class.
class TcxSpinEdit : public TcxCustomSpinEdit {
    QV_CLASS(TcxSpinEdit, TcxCustomSpinEdit)
    explicit TcxSpinEdit(TComponent* AOwner);
    TcxSpinEdit(TComponent* AOwner, bool AIsInplace);

    TClass GetPropertiesClass() override { return TcxSpinEditProperties::StaticClass(); }
    TcxSpinEditProperties* ActiveProperties() {
        return static_cast<TcxSpinEditProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxSpinEditProperties* Properties() const {
        return static_cast<TcxSpinEditProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxSpinEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }
};

// Connects the editor to the filter control: conditions are edited in a TcxSpinEdit, and the
// operators offered depend on the properties, the value type class and the extended set flag.
class TcxFilterSpinEditHelper : public TcxFilterMaskEditHelper {
    QV_CLASS(TcxFilterSpinEditHelper, TcxFilterMaskEditHelper)
    TcxFilterSpinEditHelper() = default;

    TClass GetFilterEditClass() override { return TcxSpinEdit::StaticClass(); }
    bool EditPropertiesHasButtons() override { return true; }
    TcxFilterControlOperators GetSupportedFilterOperators(TcxCustomEditProperties* AProperties,
                                                          TcxValueTypeClass AValueTypeClass,
                                                          bool AExtendedSet) override;
    void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* AEditProperties,
                              bool AHasButtons) override;
};

// Plain functions, so the program chooses when set-up and tear-down run instead of depending on
// the order of static initialisation across translation units.
void cxSpinEditInitialization();
void cxSpinEditFinalization();
