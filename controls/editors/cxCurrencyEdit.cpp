/*
 * Reads typed text as a double for a currency editor and holds the typing to a count of decimals.
 * KeyPress settles which separator a key stands for, IsValidCharForProvider tests the text the key
 * would give, and PrepareEditValue turns the text into the edit value that Value reports. The
 * tests and the conversion share StrToFloatEx, so they treat separators and ranges alike. The
 * settings live in the properties object, whose assigned values tell whether the decimal count is
 * its own or the locale's. Static initialisers publish the properties at load, while registration
 * waits for cxCurrencyEditInitialization.
 */
#include "controls/editors/cxCurrencyEdit.h"
#include "controls/editors/cxEditPublished.h"
#include "controls/editors/cxEditUnitLife.h"

#include "controls/core/cxFormatController.h"
#include "controls/editors/cxEditConsts.h"
#include "controls/lookandfeel/cxControls.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Updating.h"

#include <cmath>

namespace {

TcxUnitStarts currencyEditUnitStarts;

}  // namespace

// ==== Assigned values

void TcxCurrencyEditPropertiesValues::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxCurrencyEditPropertiesValues*>(Source);
    if (!source) {
        TcxTextEditPropertiesValues::Assign(Source);
        return;
    }
    // Both steps can report a change to the owner, so they run inside one update of it. The owner
    // need not be an edit properties object, in which case the cast gives null.
    WithinUpdateOf(dynamic_cast<TcxCustomEditProperties*>(GetOwner()), [&] {
        TcxTextEditPropertiesValues::Assign(Source);
        SetDecimalPlaces(source->FDecimalPlaces);
    });
}

void TcxCurrencyEditPropertiesValues::RestoreDefaults() {
    WithinUpdateOf(dynamic_cast<TcxCustomEditProperties*>(GetOwner()), [this] {
        TcxTextEditPropertiesValues::RestoreDefaults();
        SetDecimalPlaces(false);
    });
}

// Holds a flag, not a count: true means that the owner's own decimal count replaces the locale's.
// Flipping it changes what the owner's DecimalPlaces returns, hence the call to Changed.
void TcxCurrencyEditPropertiesValues::SetDecimalPlaces(bool Value) {
    if (FDecimalPlaces == Value) return;
    FDecimalPlaces = Value;
    if (auto* owner = dynamic_cast<TcxCustomEditProperties*>(GetOwner())) owner->Changed();
}

// ==== Properties

TcxCustomCurrencyEditProperties::TcxCustomCurrencyEditProperties(TPersistent* AOwner)
    : TcxCustomTextEditProperties(AOwner) {
    // AssignedValues() casts to TcxCurrencyEditPropertiesValues without a check, so the values
    // object has to come from this class's GetPropertiesValuesClass. Virtual calls made in the
    // base constructor do not reach that override, which is why the parts are made again here.
    RecreateClassDependentParts();
    SetNullable(true);
    SetValidateOnEnter(true);
}

TClass TcxCustomCurrencyEditProperties::GetContainerClass() { return TcxCurrencyEdit::StaticClass(); }

TcxEditSupportedOperations TcxCustomCurrencyEditProperties::GetSupportedOperations() {
    TcxEditSupportedOperations operations = TcxCustomTextEditProperties::GetSupportedOperations();
    operations.Exclude(esoEditingAutoHeight);
    return operations;
}

TcxDataEditValueSource TcxCustomCurrencyEditProperties::GetEditValueSource(bool AEditFocused) {
    IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
    // Text is the source only while the editor is unfocused and the provider has an OnGetText
    // handler; a focused editor works on the value itself.
    return !AEditFocused && provider && provider->IsOnGetTextAssigned() ? evsText : evsValue;
}

TcxEditDisplayFormatOptions TcxCustomCurrencyEditProperties::QueryDisplayFormatOptions() {
    return {dfoSupports, dfoNoCurrencyValue};
}

String TcxCustomCurrencyEditProperties::GetDefaultDisplayFormat() {
    TcxFormatController* controller = GetFormatController();
    return controller ? controller->CurrencyFormat() : String();
}

Integer TcxCustomCurrencyEditProperties::DecimalPlaces() {
    // FDecimalPlaces counts only once it has been assigned. Its initial 0 therefore does not mean
    // "no decimals": with a locale of two currency decimals an untouched object returns 2.
    return AssignedValues()->DecimalPlaces() ? FDecimalPlaces : Integer(FormatSettings().CurrencyDecimals);
}

void TcxCustomCurrencyEditProperties::SetDecimalPlaces(Integer Value) {
    // The flag is part of the test because assigning 0 to a fresh object must still take effect,
    // although the field already holds 0.
    if (AssignedValues()->DecimalPlaces() && FDecimalPlaces == Value) return;
    WhileUpdating(this, [this, Value] {
        AssignedValues()->SetDecimalPlaces(true);
        FDecimalPlaces = Value;
        Changed();
    });
}

void TcxCustomCurrencyEditProperties::SetNullable(bool Value) {
    if (FNullable == Value) return;
    FNullable = Value;
    Changed();
}

void TcxCustomCurrencyEditProperties::SetUseThousandSeparator(bool Value) {
    if (FUseThousandSeparator == Value) return;
    FUseThousandSeparator = Value;
    Changed();
}

void TcxCustomCurrencyEditProperties::CopyFromProperties(TcxCustomEditProperties* AProperties) {
    TcxCustomTextEditProperties::CopyFromProperties(AProperties);
    auto* source = dynamic_cast<TcxCustomCurrencyEditProperties*>(AProperties);
    if (!source) return;
    // Cleared first, so that a source without a count of its own leaves this object following the
    // locale, not keeping its earlier count.
    AssignedValues()->SetDecimalPlaces(false);
    if (source->AssignedValues()->DecimalPlaces()) SetDecimalPlaces(source->FDecimalPlaces);
    SetNullable(source->FNullable);
    SetUseThousandSeparator(source->FUseThousandSeparator);
}

// Takes S by value, so dropping the separators does not touch the caller's text. With a comma as
// thousand separator "1,234.5" is read as 1234.5. V is written on every path, and is 0 after a
// failure.
bool TcxCustomCurrencyEditProperties::StrToFloatEx(String S, Double& V) {
    const Char thousand = FormatSettings().ThousandSeparator;
    // Runs from the end so that an erase moves only characters already visited.
    for (std::size_t i = S.size(); i > 0; --i)
        if (S[i - 1] == thousand) S.erase(i - 1, 1);
    Extended value = 0;
    if (TextToFloat(S, value, FormatSettings())) {
        const Extended magnitude = std::fabs(value);
        // Zero is let through on its own because it lies below the smallest magnitude allowed. A
        // text such as "1e400" is refused here and does not end up as an infinite double.
        if (value == 0 || (magnitude >= 5e-324L && magnitude <= 1.7e308L)) {
            V = static_cast<Double>(value);
            return true;
        }
    }
    V = 0;
    // S has lost its thousand separators by now, so a text made of nothing else also counts as
    // empty and succeeds.
    return S.empty();
}

bool TcxCustomCurrencyEditProperties::PassesDecimalCheck(const String& AText) {
    const std::size_t separator = AText.find(FormatSettings().DecimalSeparator);
    if (separator != String::npos) {
        // Decimals end at the exponent, if there is one. With two places and a point as separator,
        // "1.25e3" has two and passes, while "1.255" has three and fails.
        std::size_t end = AText.find_first_of(u"eE", separator + 1);
        if (end == String::npos) end = AText.size();
        if (Integer(end - separator - 1) > DecimalPlaces()) return false;
    }
    Double value = 0;
    return StrToFloatEx(AText, value);
}

bool TcxCustomCurrencyEditProperties::EditFormatResolves(TcxCustomEdit* AEdit) {
    bool isCurrency = false, isOnGetTextAssigned = false;
    String format;
    ResolveEditFormat(isCurrency, isOnGetTextAssigned, format, AEdit);
    return !format.empty() || isOnGetTextAssigned;
}

void TcxCustomCurrencyEditProperties::DoPrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                            bool AEditFocused) {
    // For a property set that is not nullable, an empty value is shown as zero, but only when
    // unfocused; during editing the field may stay empty.
    Variant value = AEditValue;
    // An unassigned value is as empty as a null one.
    if (!AEditFocused && !FNullable &&
        (VarIsNull(value) || VarIsEmpty(value) || (VarIsStr(value) && VarToStr(value).empty())))
        value = Variant(0);
    try {
        TcxCustomTextEditProperties::DoPrepareDisplayValue(value, ADisplayValue, AEditFocused);
    } catch (const EConvertError&) {
        // A value that cannot be converted does not stop the display: a focused editor starts with
        // empty text, an unfocused one shows the value as it came.
        ADisplayValue = AEditFocused ? Variant(String()) : value;
    } catch (const EVariantError&) {
        ADisplayValue = AEditFocused ? Variant(String()) : value;
    }
}

bool TcxCustomCurrencyEditProperties::IsDisplayValueValid(Variant& ADisplayValue, bool AEditFocused) {
    // With an edit format or an OnGetText handler the text may carry more than a plain number, so
    // it is accepted here without being parsed.
    if (!AEditFocused || EditFormatResolves(nullptr)) return true;
    const String text = Trim(VarToStr(ADisplayValue));
    Double value = 0;
    if (!StrToFloatEx(text, value)) return false;
    // The trimmed text replaces the original, so " 12.5 " goes on as "12.5".
    ADisplayValue = Variant(text);
    return true;
}

void TcxCustomCurrencyEditProperties::ValidateDisplayValue(Variant& ADisplayValue, String& AErrorText, bool& AError,
                                                           TcxCustomEdit* AEdit) {
    Double value = 0;
    // The error flag is only ever raised here, never cleared, so an error the caller has already
    // found survives. The inherited check runs in both cases.
    if (!StrToFloatEx(VarToStr(ADisplayValue), value)) AError = true;
    TcxCustomTextEditProperties::ValidateDisplayValue(ADisplayValue, AErrorText, AError, AEdit);
}

// ==== Control

void TcxCustomCurrencyEdit::InitializeEdit() {
    TcxCustomTextEdit::InitializeEdit();
    TControlStyle style = ControlStyle();
    // With csSetCaption a control takes its Name as its text when it is named, and a name is not
    // an amount.
    style.Exclude(csSetCaption);
    SetControlStyle(style);
}

Double TcxCustomCurrencyEdit::Value() {
    // While the user has changes that are not yet validated, the edit value lags behind the text,
    // so the number is read from the text. Empty or unreadable text gives 0 here, even when its
    // edit value is null.
    if (InternalFocused() && !IsEditValidated() && ModifiedAfterEnter()) {
        const Variant value = GetEditingValueFromText();
        return VarIsNumeric(value) ? value.AsDouble() : 0.0;
    }
    const Variant editValue = EditValue();
    if (VarIsNull(editValue) || VarIsEmpty(editValue)) return 0;
    try {
        if (VarIsStr(editValue)) {
            const String text = VarToStr(editValue);
            // Text that does not read as a currency amount gives 0 by way of the default, so the
            // conversion below is tried only on text that did.
            if (StrToCurrDef(text, Currency(), FormatSettings()) == Currency()) return 0;
            return VarAsType(editValue, varDouble).AsDouble();
        }
        return VarAsType(editValue, varDouble).AsDouble();
    } catch (const Exception&) {
        return 0;
    }
}

// Clamps before storing: with bounds 10 and 100 both in force, 3 becomes 10 and 120 becomes 100.
void TcxCustomCurrencyEdit::SetValue(Double AValue) {
    TcxCustomCurrencyEditProperties* properties = ActiveProperties();
    if (properties->HasValueBounds()) {
        const bool minApplies = properties->BoundApplies(false);
        const bool maxApplies = properties->BoundApplies(true);
        if (minApplies && properties->MinValue() > AValue)
            AValue = properties->MinValue();
        else if (maxApplies && !(AValue <= properties->MaxValue()))
            AValue = properties->MaxValue();
    }
    SetInternalEditValue(Variant(AValue));
}

Variant TcxCustomCurrencyEdit::GetEditingValueFromText() {
    Variant value;
    PrepareEditValue(Variant(GetInnerEditText()), value, true);
    return value;
}

// Unreadable text raises no error: like empty text it becomes null, or a zero Currency when the
// properties are not nullable. Readable text gives a double. The focus argument plays no part.
void TcxCustomCurrencyEdit::PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue, bool) {
    const String text = VarToStr(ADisplayValue);
    Double value = 0;
    if (!text.empty() && TcxCustomCurrencyEditProperties::StrToFloatEx(text, value)) {
        AEditValue = Variant(value);
        return;
    }
    AEditValue = ActiveProperties()->Nullable() ? Null() : Variant(Currency());
}

void TcxCustomCurrencyEdit::DoApplyValueBounds() {
    // Storing a clamped value counts as a user action only if the user has changed something since
    // entering. The guard puts the old flag back on every way out, exceptions included.
    const bool saved = FIsUserAction;
    FIsUserAction = ModifiedAfterEnter();
    TScopeGuard restore([this, saved] { FIsUserAction = saved; });
    TcxCustomCurrencyEditProperties* properties = ActiveProperties();
    // The negated test also catches NaN, which goes to the minimum when that bound is in force. At
    // most one bound is applied in a call.
    if (properties->BoundApplies(false) && !(Value() >= properties->MinValue()))
        SetValue(properties->MinValue());
    else if (properties->BoundApplies(true) && Value() > properties->MaxValue())
        SetValue(properties->MaxValue());
}

void TcxCustomCurrencyEdit::PropertiesChanged(TObject* Sender) {
    // Ignores notifications that arrive while the format itself is being changed.
    if (ActiveProperties()->FormatChanging()) return;
    // Refreshed before the inherited handling, and only without focus, so that text being typed is
    // not replaced here.
    if (!Focused()) DataBinding()->UpdateDisplayValue();
    TcxCustomTextEdit::PropertiesChanged(Sender);
}

void TcxCustomCurrencyEdit::PasteFromClipboard() {
    if (CanModifyValue()) TcxCustomTextEdit::PasteFromClipboard();
}

void TcxCustomCurrencyEdit::KeyPress(Char& Key) {
    const TFormatSettings& settings = FormatSettings();
    // Either a point or a comma enters the locale's decimal separator, which suits numeric
    // keypads. With a comma as thousand separator, a typed comma stays a comma if
    // UseThousandSeparator is on and becomes the decimal separator if it is off.
    if ((Key == u'.' || Key == u',') &&
        !(Key == settings.ThousandSeparator && ActiveProperties()->UseThousandSeparator()))
        Key = settings.DecimalSeparator;
    TcxCustomTextEdit::KeyPress(Key);
}

// Tests the text as it would be after the key, not the key alone. With two decimals, "12.34" and
// the caret at the end, '5' would give "12.345" and is refused; with the "4" selected it gives
// "12.35" and is accepted.
bool TcxCustomCurrencyEdit::IsValidCharForProvider(Char AChar) {
    TcxCustomCurrencyEditProperties* properties = ActiveProperties();
    const bool thousand = properties->UseThousandSeparator() && AChar == FormatSettings().ThousandSeparator;
    if (!IsNumericInputChar(AChar, 2) && !thousand) return false;
    const String text = GetInnerEditText();
    // Text laid out by an edit format may fail the check before the key is even added. Testing the
    // result would then block all typing, so the character test above has to do.
    if (properties->EditFormatResolves(this) && !properties->PassesDecimalCheck(text)) return true;
    // The selection is brought inside the text, since replace throws when the start lies past the
    // end.
    const Integer start = std::clamp(SelStart(), 0, Integer(text.size()));
    const Integer length = std::clamp(SelLength(), 0, Integer(text.size()) - start);
    String typed = text;
    typed.replace(std::size_t(start), std::size_t(length), String(1, AChar));
    // A lone minus is not yet a number but has to be allowed, or no negative amount could be typed
    // from the start.
    if (AChar == u'-' && typed == u"-") return true;
    return properties->PassesDecimalCheck(typed);
}

// ==== Filter helper

TcxFilterControlOperators TcxFilterCurrencyEditHelper::GetSupportedFilterOperators(TcxCustomEditProperties*,
                                                                                   TcxValueTypeClass,
                                                                                   bool AExtendedSet) {
    TcxFilterControlOperators operators;
    for (TcxFilterControlOperator op :
         {fcoEqual, fcoNotEqual, fcoLess, fcoLessEqual, fcoGreater, fcoGreaterEqual, fcoBlanks, fcoNonBlanks})
        operators.Include(op);
    // Range and list operators are offered only in the extended set. The properties and the value
    // type do not affect the choice.
    if (AExtendedSet)
        for (TcxFilterControlOperator op : {fcoBetween, fcoNotBetween, fcoInList, fcoNotInList}) operators.Include(op);
    return operators;
}

void TcxFilterCurrencyEditHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                       TcxCustomEditProperties* AEditProperties, bool AHasButtons) {
    TcxFilterTextEditHelper::InitializeProperties(AProperties, AEditProperties, AHasButtons);
    auto* properties = dynamic_cast<TcxCustomCurrencyEditProperties*>(AProperties);
    if (!properties) return;
    // Set after the inherited call, so these values win over what it took from the edited column.
    // Being nullable, an empty filter value becomes null and not zero.
    properties->SetMinValue(0);
    properties->SetMaxValue(0);
    properties->SetNullable(true);
    properties->SetNullstring(String());
}

// ==== Unit life

void cxCurrencyEditInitialization() {
    // Start and Finish decide which calls do the work, so that repeated initialization does not
    // register the editor again.
    if (!currencyEditUnitStarts.Start()) return;
    RegisterEditPropertiesAndFilterHelper(TcxCurrencyEditProperties::StaticClass(),
                                          LoadResString(&scxSEditRepositoryCurrencyItem),
                                          TcxFilterCurrencyEditHelper::StaticClass());
    RegisterClass(TcxCurrencyEdit::StaticClass());
}

void cxCurrencyEditFinalization() {
    if (!currencyEditUnitStarts.Finish()) return;
    UnregisterFilterHelper(TcxCurrencyEditProperties::StaticClass(), TcxFilterCurrencyEditHelper::StaticClass());
}

// ---- Published properties

namespace {

using TCurrencyProperties = TcxCustomCurrencyEditProperties;
using TTextProperties = TcxCustomTextEditProperties;

// The constant exists for its initialiser, which publishes the property while the program loads.
// The others below work the same way.
[[maybe_unused]] const bool currencyEditPropertiesValuesPublished = PublishProperties(
    TcxCurrencyEditPropertiesValues::StaticClass(),
    {PublishedProperty(u"DecimalPlaces", &TcxCurrencyEditPropertiesValues::DecimalPlaces,
                       &TcxCurrencyEditPropertiesValues::SetDecimalPlaces)
         .Default(false)});

// The defaults given here must match what the constructor sets up: Nullable true,
// UseThousandSeparator false, ValidateOnEnter true. A property equal to its default is not
// streamed, so a mismatch would lose the setting on loading. A bound is stored when it is assigned
// or not 0, which keeps a deliberate bound of 0. The calls are joined with &&, so each one runs
// only if those before it returned true.
[[maybe_unused]] const bool currencyEditPropertiesPublished = PublishProperties(
    TcxCurrencyEditProperties::StaticClass(),
    {cxEditPublished::AssignedValues(),
     StoredWhen<TCurrencyProperties>(PublishedProperty(u"DecimalPlaces", &TCurrencyProperties::DecimalPlaces,
                                                       &TCurrencyProperties::SetDecimalPlaces),
                                     [](TCurrencyProperties* P) { return P->IsDecimalPlacesStored(); }),
     cxEditPublished::DisplayFormat<TCurrencyProperties>(),
     cxEditPublished::EchoMode(),
     cxEditPublished::EditFormat<TCurrencyProperties>(),
     cxEditPublished::HideSelection(),
     cxEditPublished::MaxLength<TCurrencyProperties>(),
     StoredWhen<TCurrencyProperties>(
         PublishedProperty(u"MaxValue", &TcxCustomEditProperties::MaxValue, &TcxCustomEditProperties::SetMaxValue),
         [](TCurrencyProperties* P) { return P->AssignedValues()->MaxValue() || P->MaxValue() != 0; }),
     StoredWhen<TCurrencyProperties>(
         PublishedProperty(u"MinValue", &TcxCustomEditProperties::MinValue, &TcxCustomEditProperties::SetMinValue),
         [](TCurrencyProperties* P) { return P->AssignedValues()->MinValue() || P->MinValue() != 0; }),
     PublishedProperty(u"Nullable", &TCurrencyProperties::Nullable, &TCurrencyProperties::SetNullable).Default(true),
     cxEditPublished::Nullstring(),
     cxEditPublished::PasswordChar(),
     cxEditPublished::UseDisplayFormatWhenEditing(),
     cxEditPublished::UseNullString(),
     PublishedProperty(u"UseThousandSeparator", &TCurrencyProperties::UseThousandSeparator,
                       &TCurrencyProperties::SetUseThousandSeparator)
         .Default(false),
     cxEditPublished::ImeMode(),
     cxEditPublished::ImeName()}) &&
    PublishInherited(TcxCurrencyEditProperties::StaticClass(), {TInheritedProperty(u"ValidateOnEnter").Default(true)}) &&
    UnpublishInherited(TcxCurrencyEditProperties::StaticClass(), {u"BeepOnError", u"Buttons", u"ClickKey",
                                                                  u"ImmediatePost", u"OnButtonClick", u"OnClosePopup",
                                                                  u"UseMouseWheel"});

// Value is stored only when it is not 0. Properties and the styles are published through
// TcxCurrencyEdit itself, so that they carry its own types.
[[maybe_unused]] const bool currencyEditPublished = PublishProperties(
    TcxCurrencyEdit::StaticClass(),
    {PublishedPropertyOf<TcxCurrencyEdit>(u"Properties", &TcxCurrencyEdit::Properties,
                                          &TcxCurrencyEdit::SetProperties),
     PublishedPropertyOf<TcxCurrencyEdit>(u"Style", &TcxCurrencyEdit::Style, &TcxCurrencyEdit::SetStyle),
     PublishedPropertyOf<TcxCurrencyEdit>(u"StyleDisabled", &TcxCurrencyEdit::StyleDisabled,
                                          &TcxCurrencyEdit::SetStyleDisabled),
     PublishedPropertyOf<TcxCurrencyEdit>(u"StyleFocused", &TcxCurrencyEdit::StyleFocused,
                                          &TcxCurrencyEdit::SetStyleFocused),
     PublishedPropertyOf<TcxCurrencyEdit>(u"StyleHot", &TcxCurrencyEdit::StyleHot, &TcxCurrencyEdit::SetStyleHot),
     StoredWhen<TcxCurrencyEdit>(PublishedPropertyOf<TcxCurrencyEdit>(u"Value", &TcxCurrencyEdit::Value,
                                                                      &TcxCurrencyEdit::SetValue),
                                 [](TcxCurrencyEdit* E) { return E->Value() != 0; })}) &&
    PublishInherited(TcxCurrencyEdit::StaticClass(), {u"BeepOnEnter", u"EditValue", u"Text", u"TextHint"}) &&
    PublishInherited(TcxCurrencyEdit::StaticClass(), cxEditPublished::TextEditorControlProperties()) &&
    PublishInherited(TcxCurrencyEdit::StaticClass(), cxEditPublished::EditorEvents());

}  // namespace
