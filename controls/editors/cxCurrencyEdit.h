/*
 * Splits the editor into settings, control and filter support. The properties class holds the
 * number rules and the control asks it, through ActiveProperties, before it accepts a key or
 * stores a value. Each side names its partner class through a virtual method, and the typed
 * accessors cast on the strength of that, so a subclass that changes one has to keep the other in
 * line. The custom classes carry the behaviour, and the classes without "Custom" in their names
 * are the ones that get published and registered.
 */
#pragma once
// The currency editor: a text editor for money amounts whose edit value is a double (or
// null), shown through a currency display format, typed with a limited count of decimals
// and clamped to the properties' bounds.

#include "controls/editors/cxTextEdit.h"
#include "controls/editors/cxTextEditProperties.h"

// Adds to the inherited flags one that tells whether the decimal count was set explicitly.
// Restoring the defaults clears it, which returns the properties to the locale's count.
class TcxCurrencyEditPropertiesValues : public TcxTextEditPropertiesValues {
    QV_CLASS(TcxCurrencyEditPropertiesValues, TcxTextEditPropertiesValues)
    explicit TcxCurrencyEditPropertiesValues(TPersistent* AOwner) : TcxTextEditPropertiesValues(AOwner) {}

    void Assign(TPersistent* Source) override;
    void RestoreDefaults() override;
    bool DecimalPlaces() const { return FDecimalPlaces; }
    void SetDecimalPlaces(bool Value);

private:
    bool FDecimalPlaces = false;
};

class TcxCustomCurrencyEditProperties : public TcxCustomTextEditProperties {
    QV_CLASS(TcxCustomCurrencyEditProperties, TcxCustomTextEditProperties)
    explicit TcxCustomCurrencyEditProperties(TPersistent* AOwner);

    TClass GetContainerClass() override;
    TcxEditSupportedOperations GetSupportedOperations() override;
    TcxDataEditValueSource GetEditValueSource(bool AEditFocused) override;
    bool IsNumericFormatting() override { return true; }
    // Grouping is left out while the display value is being synchronized, even when the thousand
    // separator is on.
    bool UsesDigitGrouping(bool AIsDisplayValueSynchronizing) override {
        return FUseThousandSeparator && !AIsDisplayValueSynchronizing;
    }
    // May rewrite ADisplayValue with the trimmed text, so callers should go on with the changed
    // value.
    bool IsDisplayValueValid(Variant& ADisplayValue, bool AEditFocused) override;
    void ValidateDisplayValue(Variant& ADisplayValue, String& AErrorText, bool& AError, TcxCustomEdit* AEdit) override;

    // The editor's one text-to-number rule: thousand separators dropped, then a locale float
    // of magnitude 0 or 5e-324 to 1.7e308; an empty text succeeds with 0.
    static bool StrToFloatEx(String S, Double& V);
    // Whether a text keeps within DecimalPlaces and reads as a number.
    bool PassesDecimalCheck(const String& AText);
    // Whether the edit format resolves (a format, or an OnGetText handler of the source).
    bool EditFormatResolves(TcxCustomEdit* AEdit);

    // The cast holds because GetPropertiesValuesClass names this type and the constructor rebuilds
    // the object from it.
    TcxCurrencyEditPropertiesValues* AssignedValues() const {
        return static_cast<TcxCurrencyEditPropertiesValues*>(TcxCustomEditProperties::AssignedValues());
    }
    // Returns the effective count, the locale's when none is assigned, so it can change with the
    // locale. Use IsDecimalPlacesStored to learn whether it was set.
    Integer DecimalPlaces();
    void SetDecimalPlaces(Integer Value);
    bool Nullable() const { return FNullable; }
    void SetNullable(bool Value);
    bool UseThousandSeparator() const { return FUseThousandSeparator; }
    void SetUseThousandSeparator(bool Value);
    bool IsDecimalPlacesStored() const { return AssignedValues()->DecimalPlaces(); }
    // Whether the minimum (AIsMax false) or maximum bound is in force.
    bool BoundApplies(bool AIsMax) { return IsValueBoundDefined(AIsMax); }

protected:
    void CopyFromProperties(TcxCustomEditProperties* AProperties) override;
    TClass GetPropertiesValuesClass() override { return TcxCurrencyEditPropertiesValues::StaticClass(); }
    TcxEditDisplayFormatOptions QueryDisplayFormatOptions() override;
    String GetDefaultDisplayFormat() override;
    void DoPrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue, bool AEditFocused) override;

private:
    // Has a meaning only while the DecimalPlaces flag of the assigned values is true.
    Integer FDecimalPlaces = 0;
    // When false, an empty value is displayed as zero without focus, and empty text is stored as a
    // zero amount.
    bool FNullable = true;
    bool FUseThousandSeparator = false;
};

class TcxCurrencyEditProperties : public TcxCustomCurrencyEditProperties {
    QV_CLASS(TcxCurrencyEditProperties, TcxCustomCurrencyEditProperties)
    explicit TcxCurrencyEditProperties(TPersistent* AOwner) : TcxCustomCurrencyEditProperties(AOwner) {}
};

// Does not call InitializeEdit in its constructors; the final class has to do so.
class TcxCustomCurrencyEdit : public TcxCustomTextEdit {
    QV_CLASS(TcxCustomCurrencyEdit, TcxCustomTextEdit)
    explicit TcxCustomCurrencyEdit(TComponent* AOwner) : TcxCustomTextEdit(AOwner) {}
    TcxCustomCurrencyEdit(TComponent* AOwner, bool AIsInplace) : TcxCustomTextEdit(AOwner, AIsInplace) {}

    TClass GetPropertiesClass() override { return TcxCustomCurrencyEditProperties::StaticClass(); }
    TcxCustomCurrencyEditProperties* ActiveProperties() {
        return static_cast<TcxCustomCurrencyEditProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxCustomCurrencyEditProperties* Properties() const {
        return static_cast<TcxCustomCurrencyEditProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxCustomCurrencyEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }

    void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue, bool AEditFocused) override;
    void PasteFromClipboard() override;
    void PropertiesChanged(TObject* Sender) override;

    // Returns 0 for null, empty and unreadable values alike, so it cannot tell "no amount" from
    // zero; EditValue can.
    Double Value();
    // Clamps to the bounds in force, so Value may afterwards differ from AValue.
    void SetValue(Double AValue);

protected:
    void InitializeEdit() override;
    Variant GetEditingValueFromText() override;
    void DoApplyValueBounds() override;
    // Works on the inner edit's current text and selection, so it must be asked before the
    // character is inserted.
    bool IsValidCharForProvider(Char AChar) override;
    void KeyPress(Char& Key) override;
};

// Calls InitializeEdit from its own constructors, because only there do virtual calls such as
// GetPropertiesClass reach this class. A class derived from it would see that call run before its
// own overrides are in place.
class TcxCurrencyEdit : public TcxCustomCurrencyEdit {
    QV_CLASS(TcxCurrencyEdit, TcxCustomCurrencyEdit)
    explicit TcxCurrencyEdit(TComponent* AOwner) : TcxCustomCurrencyEdit(AOwner) { InitializeEdit(); }
    TcxCurrencyEdit(TComponent* AOwner, bool AIsInplace) : TcxCustomCurrencyEdit(AOwner, AIsInplace) {
        InitializeEdit();
    }

    TClass GetPropertiesClass() override { return TcxCurrencyEditProperties::StaticClass(); }
    // Hides the inherited accessor instead of overriding it: the type returned depends on the
    // static type of the editor, while the object is the same.
    TcxCurrencyEditProperties* ActiveProperties() {
        return static_cast<TcxCurrencyEditProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxCurrencyEditProperties* Properties() const {
        return static_cast<TcxCurrencyEditProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxCurrencyEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }
};

// Lets filter conditions on currency columns be edited with a currency editor, whose bounds and
// null handling are set apart from the column's own.
class TcxFilterCurrencyEditHelper : public TcxFilterTextEditHelper {
    QV_CLASS(TcxFilterCurrencyEditHelper, TcxFilterTextEditHelper)
    TcxFilterCurrencyEditHelper() = default;

    TClass GetFilterEditClass() override { return TcxCurrencyEdit::StaticClass(); }
    TcxFilterControlOperators GetSupportedFilterOperators(TcxCustomEditProperties* AProperties,
                                                          TcxValueTypeClass AValueTypeClass,
                                                          bool AExtendedSet) override;
    void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* AEditProperties,
                              bool AHasButtons) override;
};

// Call before the editor is looked up by its registered class, and pair it with the finalization,
// which removes the filter helper again.
void cxCurrencyEditInitialization();
void cxCurrencyEditFinalization();
