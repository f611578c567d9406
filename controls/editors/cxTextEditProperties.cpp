// Text editor properties: the text settings, the conversion of an edit value into the text an
// editor shows (formats focused and unfocused, null text, thousand separators, letter case and
// password echo), value bounds, and the text editor's place in the registries.

#include "controls/editors/cxTextEditProperties.h"
#include "controls/editors/cxEditPublished.h"
#include "controls/editors/cxEditUnitLife.h"

#include "controls/core/cxVariants.h"
#include "controls/editors/cxEditConsts.h"
#include "platform/rtl/Bcd.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Updating.h"

#include <algorithm>

namespace {

// One slot shared by registration and lookup, null until a class is registered.
TClass& RegisteredTextEditClass() {
    static TClass cls = nullptr;
    return cls;
}

// Lets the registrations at the end run once per matching start and finish.
TcxUnitStarts textEditUnitStarts;

bool IsDigitChar(Char C) { return C >= u'0' && C <= u'9'; }

// A value as a floating-point number for FormatFloat: strings are read with the locale.
Extended ValueAsFloat(const Variant& AValue) {
    // StrToFloat raises a conversion error for text that is no number; GetDisplayText passes it on
    // to its caller.
    if (VarIsStr(AValue)) return StrToFloat(VarToStr(AValue));
    return AValue.AsDouble();
}

}  // namespace

// A later registration replaces the earlier one; a null class sends GetContainerClass back to the
// inherited one.
void RegisterTextEditContainerClass(TClass AClass) { RegisteredTextEditClass() = AClass; }
TClass TextEditContainerClass() { return RegisteredTextEditClass(); }

// ---- Numeric text helpers

void InsertThousandSeparators(String& S) {
    const Char thousand = FormatSettings().ThousandSeparator;
    const Char decimal = FormatSettings().DecimalSeparator;
    // Surrounding spaces are set aside and put back at the end, so padded text keeps its padding.
    std::size_t first = 0;
    while (first < S.size() && S[first] == u' ') ++first;
    std::size_t last = S.size();
    while (last > first && S[last - 1] == u' ') --last;
    const String leading = S.substr(0, first);
    const String trailing = S.substr(last);
    String body = S.substr(first, last - first);
    String exponent;
    // The exponent is cut off first, since its digits must not be grouped or taken for the end of
    // the number.
    const std::size_t e = body.find_first_of(u"Ee");
    if (e != String::npos) {
        exponent = body.substr(e);
        body.erase(e);
    }
    // Old separators go before new ones are set, so grouping twice changes nothing: "1,234567"
    // becomes "1,234,567".
    if (thousand != 0) body.erase(std::remove(body.begin(), body.end(), thousand), body.end());
    const std::size_t point = body.find(decimal);
    // N is the count of characters before the decimal separator; walking left from there,
    // every third digit gets a separator in front while digits continue.
    std::size_t position = point == String::npos ? body.size() : point;
    Integer steps = 0;
    // With a comma, "-1234567.89" gets one before "567", then one before "234", giving
    // "-1,234,567.89". An insertion shifts only what lies to its right, so the walk to the left
    // stays valid. "-123" gets none, because the minus sign is no digit.
    while (position > 0 && IsDigitChar(body[position - 1])) {
        --position;
        if (++steps % 3 == 0 && position > 0 && IsDigitChar(body[position - 1]) && thousand != 0)
            body.insert(position, 1, thousand);
    }
    S = leading + body + exponent + trailing;
}

String RemoveThousandSeparators(const String& S) {
    const Char thousand = FormatSettings().ThousandSeparator;
    String result = S;
    if (thousand != 0) result.erase(std::remove(result.begin(), result.end(), thousand), result.end());
    return result;
}

// Separators are dropped wherever they stand, so "1,234" is a number. Empty text is not.
bool IsNumericText(const String& S) {
    const String text = RemoveThousandSeparators(S);
    Extended value;
    return !text.empty() && TryStrToFloat(text, value);
}

// ---- TcxTextEditPropertiesValues

TcxCustomTextEditProperties* TcxTextEditPropertiesValues::TextProperties() {
    // Null when the owner is no text properties object; the setters below then store the flag and
    // notify nobody.
    return dynamic_cast<TcxCustomTextEditProperties*>(GetOwner());
}

// The flag says that a format was set explicitly, even an empty one. Lowering it leaves the
// format's text in the properties but brings the defaults back into use.
void TcxTextEditPropertiesValues::SetDisplayFormat(bool Value) {
    if (FDisplayFormat == Value) return;
    FDisplayFormat = Value;
    if (TcxCustomTextEditProperties* properties = TextProperties()) properties->Changed();
}

void TcxTextEditPropertiesValues::SetEditFormat(bool Value) {
    if (FEditFormat == Value) return;
    FEditFormat = Value;
    if (TcxCustomTextEditProperties* properties = TextProperties()) properties->Changed();
}

void TcxTextEditPropertiesValues::SetMaxLength(bool Value) {
    if (FMaxLength == Value) return;
    FMaxLength = Value;
    // The length has its own notification instead of the general Changed.
    if (TcxCustomTextEditProperties* properties = TextProperties()) properties->HandleMaxLengthChanged();
}

void TcxTextEditPropertiesValues::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxTextEditPropertiesValues*>(Source);
    // A source of another kind has none of these flags, so the base alone deals with it.
    if (!source) return TcxCustomEditPropertiesValues::Assign(Source);
    // The flags are set within one update of the owner, through the setters, so that unchanged
    // ones report nothing.
    WithinUpdateOf(TextProperties(), [&] {
        TcxCustomEditPropertiesValues::Assign(Source);
        SetDisplayFormat(source->FDisplayFormat);
        SetEditFormat(source->FEditFormat);
        SetMaxLength(source->FMaxLength);
    });
}

// Lowers the flags only; the formats and the length kept in the properties are not touched.
void TcxTextEditPropertiesValues::RestoreDefaults() {
    WithinUpdateOf(TextProperties(), [this] {
        TcxCustomEditPropertiesValues::RestoreDefaults();
        SetDisplayFormat(false);
        SetEditFormat(false);
        SetMaxLength(false);
    });
}

bool TcxTextEditPropertiesValues::IsDisplayFormatStored() {
    TcxCustomTextEditProperties* properties = TextProperties();
    // The flag needs storing by itself when the assigned format is empty. A non-empty format
    // raises it again through SetDisplayFormat when it is read back.
    return FDisplayFormat && properties && properties->FDisplayFormat.empty() &&
           IsPublishedProp(properties, u"DisplayFormat");
}

bool TcxTextEditPropertiesValues::IsEditFormatStored() {
    TcxCustomTextEditProperties* properties = TextProperties();
    return FEditFormat && properties && properties->FEditFormat.empty() && IsPublishedProp(properties, u"EditFormat");
}

// ---- TcxCustomTextEditProperties: life

TcxCustomTextEditProperties::TcxCustomTextEditProperties(TPersistent* AOwner) : TcxCustomEditProperties(AOwner) {
    // While the base constructor runs, virtual calls do not reach this class's overrides, so the
    // parts that depend on them are made again here.
    RecreateClassDependentParts();
    FLookupItems = std::make_unique<TStringList>();
    // Equal texts may stand in the list more than once; TextChanged in the lookup data takes care
    // not to jump between them.
    FLookupItems->SetDuplicates(dupAccept);
    FLookupItems->SetOnChange([this](TObject*) { HandleLookupDataChanged(); });
    if (TcxFormatController* controller = GetFormatController()) controller->AddListener(this);
}

TcxCustomTextEditProperties::~TcxCustomTextEditProperties() {
    // Taken off the listeners first, so that no format change reaches an object being destroyed.
    if (TcxFormatController* controller = GetFormatController()) controller->RemoveListener(this);
    FLookupItems.reset();
}

void TcxCustomTextEditProperties::FormatChanged() {
    // Raised just for the time of Changed, so that code reached from it can tell a change of the
    // system formats from a change of a setting. The guard lowers it also on an exception.
    FFormatChanging = true;
    TScopeGuard done([this] { FFormatChanging = false; });
    Changed();
}

// The nearest component up the owner chain decides; owners beyond it are not asked, and without
// one the answer is no.
bool TcxCustomTextEditProperties::IsDesigning() {
    for (TPersistent* owner = GetOwner(); owner; owner = owner->GetOwner())
        if (auto* component = dynamic_cast<TComponent*>(owner))
            return component->ComponentState().Contains(csDesigning);
    return false;
}

// ---- Class slots

TClass TcxCustomTextEditProperties::GetContainerClass() {
    if (TClass cls = TextEditContainerClass()) return cls;
    return TcxCustomEditProperties::GetContainerClass();
}

TClass TcxCustomTextEditProperties::GetTextLookupDataClass() { return TcxCustomTextEditLookupData::StaticClass(); }

TcxEditSupportedOperations TcxCustomTextEditProperties::GetSupportedOperations() {
    TcxEditSupportedOperations operations = TcxCustomEditProperties::GetSupportedOperations();
    operations += TcxEditSupportedOperations{esoAutoHeight, esoEditing,   esoFiltering,
                                             esoHorzAlignment, esoIncSearch, esoSorting};
    // The height can follow the text during editing only when no buttons share the editor.
    if (Buttons()->Count() == 0) operations.Include(esoEditingAutoHeight);
    return operations;
}

bool TcxCustomTextEditProperties::IsResetEditClass() { return ResolveEditingStyle() != esNoEdit; }

String TcxCustomTextEditProperties::GetDefaultValidationErrorText(Integer AErrorKind) {
    // Kind 1 is the one CheckEditValueBounds asks for.
    if (AErrorKind == 1) return LoadResString(&cxSEditValueOutOfBounds);
    return TcxCustomEditProperties::GetDefaultValidationErrorText(AErrorKind);
}

// One change for the alignment, whatever the base reports on the way.
void TcxCustomTextEditProperties::HandleAlignmentChanged(TObject* Sender) {
    WhileUpdating(this, [&] { TcxCustomEditProperties::HandleAlignmentChanged(Sender); });
}

void TcxCustomTextEditProperties::WriteAlignment(TcxEditAlignment* Value) {
    WhileUpdating(this, [&] { TcxCustomEditProperties::WriteAlignment(Value); });
}

// ---- Settings

String TcxCustomTextEditProperties::DisplayFormat() {
    // An assigned format wins even when it is empty, which is how the provider's default can be
    // switched off. Otherwise the first non-empty one of the provider's and the class's default is
    // taken.
    if (AssignedValues()->DisplayFormat()) return FDisplayFormat;
    if (IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider()) {
        const String format = provider->DefaultDisplayFormat();
        if (!format.empty()) return format;
    }
    return GetDefaultDisplayFormat();
}

void TcxCustomTextEditProperties::SetDisplayFormat(const String& Value) {
    // Equal text is skipped only if it was already assigned: setting an empty format for the first
    // time still counts and raises the flag.
    if (AssignedValues()->FDisplayFormat && FDisplayFormat == Value) return;
    // The flag's field is written directly, because its setter would call Changed a second time.
    AssignedValues()->FDisplayFormat = true;
    FDisplayFormat = Value;
    Changed();
}

String TcxCustomTextEditProperties::EditFormat() {
    bool isCurrency = false, isOnGetTextAssigned = false;
    String format;
    // Without an edit to pass, just the format is of interest here; the currency and provider
    // flags are dropped.
    ResolveEditFormat(isCurrency, isOnGetTextAssigned, format, nullptr);
    return format;
}

void TcxCustomTextEditProperties::SetEditFormat(const String& Value) {
    if (AssignedValues()->FEditFormat && FEditFormat == Value) return;
    AssignedValues()->FEditFormat = true;
    FEditFormat = Value;
    Changed();
}

Integer TcxCustomTextEditProperties::GetDefaultMaxLength() {
    IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
    return provider ? provider->DefaultMaxLength() : 0;
}

Integer TcxCustomTextEditProperties::MaxLength() {
    return AssignedValues()->MaxLength() ? FMaxLength : GetDefaultMaxLength();
}

void TcxCustomTextEditProperties::SetMaxLength(Integer Value) {
    // Clamped before the comparison, so -5 after an assigned 0 is no change.
    if (Value < 0) Value = 0;
    if (AssignedValues()->FMaxLength && FMaxLength == Value) return;
    AssignedValues()->FMaxLength = true;
    FMaxLength = Value;
    HandleMaxLengthChanged();
}

void TcxCustomTextEditProperties::SetFixedListSelection(bool Value) {
    // In other styles the value is dropped without notice, so the style has to be set before this
    // property.
    if (ResolveEditingStyle() != esFixedList) return;
    WriteTextSetting(FFixedListSelection, Value);
}

// Has no field of its own: it is read from the buttons' style and FHideCursor, and a button style
// hides the cursor setting.
TcxTextEditViewStyle TcxCustomTextEditProperties::ViewStyle() {
    switch (ButtonsViewStyle()) {
        case bvsButtonsOnly:
            return vsButtonsOnly;
        case bvsButtonsAutoWidth:
            return vsButtonsAutoWidth;
        default:
            return FHideCursor ? vsHideCursor : vsNormal;
    }
}

void TcxCustomTextEditProperties::SetViewStyle(TcxTextEditViewStyle Value) {
    if (Value == ViewStyle()) return;
    // Two settings change together here, so they are wrapped in one update.
    WhileUpdating(this, [this, Value] {
        switch (Value) {
            case vsButtonsOnly:
                SetButtonsViewStyle(bvsButtonsOnly);
                break;
            case vsButtonsAutoWidth:
                SetButtonsViewStyle(bvsButtonsAutoWidth);
                break;
            default:
                SetButtonsViewStyle(bvsNormal);
                break;
        }
        // Every style but the normal one hides the cursor, the two button styles included. Going
        // back to vsNormal clears both settings.
        SetHideCursor(Value != vsNormal);
    });
}

// ---- Copying

void TcxCustomTextEditProperties::CopyFromProperties(TcxCustomEditProperties* AProperties) {
    TcxCustomEditProperties::CopyFromProperties(AProperties);
    // Properties of another kind hand over just what the base copies.
    auto* source = dynamic_cast<TcxCustomTextEditProperties*>(AProperties);
    if (!source) return;
    SetCharCase(source->CharCase());
    SetEchoMode(source->EchoMode());
    // Written past the setter, which would ignore the value while this object does not resolve to
    // a fixed list.
    WriteTextSetting(FFixedListSelection, source->FixedListSelection());
    SetHideCursor(source->HideCursor());
    SetHideSelection(source->HideSelection());
    SetImmediateUpdateText(source->ImmediateUpdateText());
    SetIncrementalSearch(source->IncrementalSearch());
    SetMRUMode(source->MRUMode());
    SetUseNullString(source->UseNullString());
    SetNullstring(source->Nullstring());
    SetValidChars(source->ValidChars());
    // Sorting is off while the items arrive, so they keep the source's order; the source's own
    // sorting setting follows afterwards.
    SetLookupItemsSorted(false);
    SetLookupItems(source->LookupItems());
    SetLookupItemsSorted(source->LookupItemsSorted());
    // The flag is lowered first, so a source without an assigned format leaves this object on its
    // defaults instead of its old format. The edit format and the length below follow the same
    // pattern.
    AssignedValues()->SetDisplayFormat(false);
    if (source->AssignedValues()->DisplayFormat()) SetDisplayFormat(source->DisplayFormat());
    AssignedValues()->SetEditFormat(false);
    if (source->AssignedValues()->EditFormat()) SetEditFormat(source->FEditFormat);
    AssignedValues()->SetMaxLength(false);
    if (source->AssignedValues()->MaxLength()) SetMaxLength(source->MaxLength());
    SetOEMConvert(source->OEMConvert());
    SetImeMode(source->ImeMode());
    SetImeName(source->ImeName());
    SetPasswordChar(source->PasswordChar());
    SetUseDisplayFormatWhenEditing(source->UseDisplayFormatWhenEditing());
    FOnNewLookupDisplayText = source->OnNewLookupDisplayText();
}

// ---- Bounds and validation

bool TcxCustomTextEditProperties::IsValueBoundDefined(bool AIsMax) {
    const bool maxAssigned = AssignedValues()->MaxValue();
    const bool minAssigned = AssignedValues()->MinValue();
    // With just one bound assigned, that one alone applies. With both or neither, both apply if
    // the maximum is greater: 1 and 10 limit the value, 0 and 0 do not.
    if (maxAssigned != minAssigned) return AIsMax ? maxAssigned : minAssigned;
    return MaxValue() > MinValue();
}

bool TcxCustomTextEditProperties::HasValueBounds() { return IsValueBoundDefined(false) || IsValueBoundDefined(true); }

void TcxCustomTextEditProperties::CheckEditValueBounds(const Variant& AValue, String& AErrorText, TcxCustomEdit*,
                                                       bool& AError) {
    // Values that are neither numbers nor dates pass unchecked. Dates are compared by their
    // numeric form.
    if (!VarHoldsNumber(AValue) && !VarHoldsDate(AValue)) return;
    const Double value = AValue.AsDouble();
    // The bounds belong to the range: with 1 and 10, 10 passes and 10.5 fails. AError is raised
    // here but not lowered, so an earlier error stands.
    if ((IsValueBoundDefined(false) && value < MinValue()) || (IsValueBoundDefined(true) && value > MaxValue())) {
        AError = true;
        AErrorText = GetDefaultValidationErrorText(1);
    }
}

void TcxCustomTextEditProperties::ValidateDisplayValueBounds(Variant& ADisplayValue, String& AErrorText,
                                                             TcxCustomEdit* AEdit, bool& AError) {
    Variant value = ADisplayValue;
    // The edit turns the typed text into an edit value first, so that a number is compared and not
    // its text. Without an edit the display value is checked as it is.
    if (AEdit) AEdit->PrepareEditValue(ADisplayValue, value, AEdit->InternalFocused());
    CheckEditValueBounds(value, AErrorText, AEdit, AError);
}

void TcxCustomTextEditProperties::ValidateDisplayValue(Variant& ADisplayValue, String& AErrorText, bool& AError,
                                                       TcxCustomEdit* AEdit) {
    // Bounds are checked for numeric formatting alone, and before the base validation, which
    // receives the result in AError.
    if (IsNumericFormatting() && HasValueBounds()) ValidateDisplayValueBounds(ADisplayValue, AErrorText, AEdit, AError);
    TcxCustomEditProperties::ValidateDisplayValue(ADisplayValue, AErrorText, AError, AEdit);
}

// ---- Text rules

bool TcxCustomTextEditProperties::IsLookupText(const String& AText) {
    // Compares whole texts without regard to letter case, so a fixed list accepts "red" for "Red".
    for (Integer i = 0; i < FLookupItems->Count(); ++i)
        if (AnsiSameText(FLookupItems->Get(i), AText)) return true;
    return false;
}

void TcxCustomTextEditProperties::DisplayValueToDisplayText(String& AText) {
    if (FEchoMode == eemPassword) {
        // Keeps the length, so "abc" shows as "***" when no password character is set. Letter case
        // no longer matters then, hence the return.
        AText.assign(AText.size(), FPasswordChar == 0 ? Char(u'*') : FPasswordChar);
        return;
    }
    if (FCharCase == ecUpperCase)
        AText = AnsiUpperCase(AText);
    else if (FCharCase == ecLowerCase)
        AText = AnsiLowerCase(AText);
}

bool TcxCustomTextEditProperties::IsDisplayValueValid(Variant& ADisplayValue, bool) {
    String text = VarToStr(ADisplayValue);
    // Empty text is valid in every style, a fixed list included.
    if (text.empty()) return true;
    const TcxEditEditingStyle style = ResolveEditingStyle();
    // In the list styles the text must be one of the items. ADisplayValue is left unchanged when
    // it is refused.
    if ((style == esEditList || style == esFixedList) && HasLookupData() && !IsLookupText(text)) return false;
    if (FCharCase == ecUpperCase)
        text = AnsiUpperCase(text);
    else if (FCharCase == ecLowerCase)
        text = AnsiLowerCase(text);
    // The check also rewrites its argument in the required letter case, so callers that need the
    // original must pass a copy.
    ADisplayValue = Variant(text);
    return true;
}

bool TcxCustomTextEditProperties::IsEditValueValid(Variant& AEditValue, bool AEditFocused) {
    // Only strings are held against the text rules; numbers, dates and null pass. A string may
    // come back in another letter case.
    if (VarIsNull(AEditValue) || !VarIsStr(AEditValue)) return true;
    return IsDisplayValueValid(AEditValue, AEditFocused);
}

void TcxCustomTextEditProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue,
                                                      bool AEditFocused) {
    // The null text stands in only while the editor is not focused; a focused editor would offer
    // it as text to edit. At design time the plain value shows.
    if (IsNullEditValue(AEditValue) && FUseNullString && !AEditFocused && !IsDesigning()) {
        DisplayValue = Variant(FNullstring);
        return;
    }
    DoPrepareDisplayValue(AEditValue, DisplayValue, AEditFocused);
}

void TcxCustomTextEditProperties::ResolveEditFormat(bool& AIsCurrency, bool& AIsOnGetTextAssigned, String& AFormat,
                                                    TcxCustomEdit* AEdit) {
    AIsCurrency = false;
    AIsOnGetTextAssigned = false;
    AFormat.clear();
    // An assigned edit format settles the matter even when it is empty, and both flags stay false.
    if (AssignedValues()->EditFormat()) {
        AFormat = FEditFormat;
        return;
    }
    IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
    // The provider is asked for a standalone edit, and also when no edit is given.
    if ((!AEdit || !AEdit->IsInplace()) && provider) AIsOnGetTextAssigned = provider->IsOnGetTextAssigned();
    if (provider && !provider->DefaultEditFormat().empty()) {
        AFormat = provider->DefaultEditFormat();
        return;
    }
    // Next come the display formats: the assigned one, the provider's, the class's default.
    // Currency is considered only when none of them exists.
    if (AssignedValues()->DisplayFormat())
        AFormat = FDisplayFormat;
    else if (provider && !provider->DefaultDisplayFormat().empty())
        AFormat = provider->DefaultDisplayFormat();
    else if (!GetDefaultDisplayFormat().empty())
        AFormat = GetDefaultDisplayFormat();
    else if (provider)
        AIsCurrency = !QueryDisplayFormatOptions().Contains(dfoNoCurrencyValue) && provider->IsCurrency();
    // The display format is dropped here and not skipped above, because its mere presence keeps
    // AIsCurrency false.
    if (!FUseDisplayFormatWhenEditing) AFormat.clear();
}

String TcxCustomTextEditProperties::FocusedNumericText(const Variant& AEditValue) {
    bool isCurrency = false, isOnGetTextAssigned = false;
    String format;
    ResolveEditFormat(isCurrency, isOnGetTextAssigned, format, nullptr);
    IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
    const Integer precision = provider ? provider->DefaultPrecision() : 15;
    // A currency value gets a fixed number of decimals: with CurrencyDecimals 2, 2.5 shows as
    // "2.50". Text that cannot be read as a number is returned unchanged.
    if (isCurrency) {
        const String text = VarToStr(AEditValue);
        TBcd bcd;
        if (!TryStrToBcd(text, bcd, FormatSettings())) return text;
        return BcdToStrF(bcd, ffFixed, precision, FormatSettings().CurrencyDecimals, FormatSettings());
    }
    // Unlike the two other ways, this one raises an error for a string that is no number.
    if (!format.empty()) return FormatFloat(format, ValueAsFloat(AEditValue));
    String text = VarToStr(AEditValue);
    TBcd bcd;
    // Text that does not parse stays as it is.
    if (TryStrToBcd(text, bcd, FormatSettings())) text = BcdToStrF(bcd, ffGeneral, precision, 0, FormatSettings());
    if (UsesDigitGrouping(false)) InsertThousandSeparators(text);
    return text;
}

void TcxCustomTextEditProperties::DoPrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                        bool AEditFocused) {
    if (IsNumericFormatting()) {
        // Null and empty text show as empty, before the type check below, which would refuse null.
        if (VarIsNullOrEmptyText(AEditValue)) {
            ADisplayValue = Variant(String());
            return;
        }
        // A number or a string is needed here; for another type, such as a date, the conversion
        // error is raised.
        if (!VarHoldsNumber(AEditValue) && !VarIsStr(AEditValue))
            throw EConvertError(LoadResString(&cxSEditNumericValueConvertError));
        String text;
        // The focused editor takes the edit format and the unfocused one the display format, so
        // the same value may read differently once the editor is entered.
        if (AEditFocused)
            text = FocusedNumericText(AEditValue);
        else if (const String format = DisplayFormat(); !format.empty())
            text = FormatFloat(format, ValueAsFloat(AEditValue));
        else
            text = VarToStr(AEditValue);
        ADisplayValue = Variant(text);
        return;
    }
    // An array of more than one dimension has no text form and shows as empty.
    if (VarIsArray(AEditValue) && VarArrayDimCount(AEditValue) > 1)
        ADisplayValue = Variant(String());
    else
        ADisplayValue = Variant(VariantToUnicodeText(AEditValue));
}

void TcxCustomTextEditProperties::PrepareDisplayValueOrText(const Variant& AEditValue, bool AEditFocused,
                                                            Variant& ADisplayValue) {
    // A copy, because IsEditValueValid may change the letter case of a string.
    Variant value = AEditValue;
    // A value the rules refuse, such as a string missing from a fixed list, is shown as plain text
    // without format or null text, so that it does not vanish.
    if (IsEditValueValid(value, AEditFocused))
        PrepareDisplayValue(value, ADisplayValue, AEditFocused);
    else if (VarHoldsDate(value))
        ADisplayValue = Variant(DateTimeToStr(VarToDateTime(value)));
    else
        ADisplayValue = Variant(VarToStr(value));
}

String TcxCustomTextEditProperties::GetDisplayText(const Variant& AEditValue, bool, bool AIsInplace) {
    String text;
    try {
        // The provider has already formatted such a value, so its text is taken over and just the
        // display rule below applies.
        if (IsValueFormattedByProvider()) {
            text = VarToStr(AEditValue);
        } else {
            Variant displayValue;
            // The focused conversion is used when the editor is not in place and the conversion
            // does not depend on the focus; otherwise the unfocused one.
            PrepareDisplayValueOrText(AEditValue, !AIsInplace && !IsConversionFocusDependent(), displayValue);
            text = VarToStr(displayValue);
        }
    } catch (...) {
        // The display rule applies to whatever the conversion produced, also on the way out.
        DisplayValueToDisplayText(text);
        throw;
    }
    // Password echo and letter case come last, so they cover text from the provider as well.
    DisplayValueToDisplayText(text);
    return text;
}

bool TcxCustomTextEditProperties::CompareDisplayValues(const Variant& AEditValue1, const Variant& AEditValue2) {
    // Values are equal when they look the same in place: with upper case set, "a" equals "A".
    return GetDisplayText(AEditValue1, true, true) == GetDisplayText(AEditValue2, true, true);
}

// ---- Streaming

void TcxCustomTextEditProperties::ReadIsDisplayFormatAssigned(TReader* Reader) {
    AssignedValues()->SetDisplayFormat(Reader->ReadBoolean());
}

void TcxCustomTextEditProperties::DefineProperties(TFiler* Filer) {
    TcxCustomEditProperties::DefineProperties(Filer);
    // The entry can be read but is not written: there is no writer and the last argument says
    // there is no data to store.
    Filer->DefineProperty(u"IsDisplayFormatAssigned", [this](TReader* R) { ReadIsDisplayFormatAssigned(R); }, nullptr,
                          false);
}

namespace {

using TTextProperties = TcxCustomTextEditProperties;
using TTextValues = TcxTextEditPropertiesValues;

// The call runs during static initialization for its effect; the constant merely gives it a place
// to stand.
[[maybe_unused]] const bool textEditPropertiesValuesPublished = PublishProperties(
    TcxTextEditPropertiesValues::StaticClass(),
    {StoredWhen<TTextValues>(PublishedProperty(u"DisplayFormat", &TTextValues::DisplayFormat, &TTextValues::SetDisplayFormat),
                             [](TTextValues* V) { return V->IsDisplayFormatStored(); }),
     StoredWhen<TTextValues>(PublishedProperty(u"EditFormat", &TTextValues::EditFormat, &TTextValues::SetEditFormat),
                             [](TTextValues* V) { return V->IsEditFormatStored(); }),
     PublishedProperty(u"MaxLength", &TTextValues::MaxLength, &TTextValues::SetMaxLength).Default(false),
     StoredWhen<TTextValues>(PublishedProperty(u"MaxValue", &TTextValues::MaxValue, &TTextValues::SetMaxValue),
                             [](TTextValues* V) { return V->IsMaxValueStored(); }),
     StoredWhen<TTextValues>(PublishedProperty(u"MinValue", &TTextValues::MinValue, &TTextValues::SetMinValue),
                             [](TTextValues* V) { return V->IsMinValueStored(); })});

// Inherited entries are withdrawn only after the publishing call has returned true.
[[maybe_unused]] const bool textEditPropertiesPublished = PublishProperties(
    TcxTextEditProperties::StaticClass(),
    {cxEditPublished::AssignedValues(),
     cxEditPublished::CharCase(),
     cxEditPublished::EchoMode(),
     cxEditPublished::HideSelection(),
     cxEditPublished::ImeMode(),
     cxEditPublished::ImeName(),
     cxEditPublished::IncrementalSearch(),
     cxEditPublished::LookupItems(),
     cxEditPublished::LookupItemsSorted(),
     cxEditPublished::MaxLength<TTextProperties>(),
     cxEditPublished::Nullstring(),
     cxEditPublished::OEMConvert(),
     cxEditPublished::PasswordChar(),
     cxEditPublished::UseNullString(),
     cxEditPublished::OnNewLookupDisplayText()}) &&
    // The text editor has no buttons, popup or wheel stepping to store.
    UnpublishInherited(TcxTextEditProperties::StaticClass(), {u"Buttons", u"ClickKey", u"ImmediatePost",
                                                              u"OnButtonClick", u"OnClosePopup", u"UseMouseWheel"});

}  // namespace

// ---- Filter helper

void TcxFilterTextEditHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                   TcxCustomEditProperties* AEditProperties, bool AHasButtons) {
    TcxCustomFilterEditHelper::InitializeProperties(AProperties, AEditProperties, AHasButtons);
    auto* properties = dynamic_cast<TcxCustomTextEditProperties*>(AProperties);
    // Properties that are not a text editor's keep just what the base helper set.
    if (!properties) return;
    properties->SetAutoSelect(true);
    properties->SetHideSelection(true);
    // Takes back a hidden cursor or a buttons-only look copied from the source, so that a filter
    // value can be typed.
    properties->SetViewStyle(vsNormal);
}

void TcxFilterTextEditHelper::SetFilterValue(TcxCustomEdit* AEdit, TcxCustomEditProperties*, const Variant& AValue) {
    AEdit->SetEditValue(AValue);
}

// ---- Unit life

void cxTextEditPropertiesInitialization() {
    // A repeated start returns here, so the properties and their filter helper are registered
    // once.
    if (!textEditUnitStarts.Start()) return;
    RegisterEditPropertiesAndFilterHelper(TcxTextEditProperties::StaticClass(),
                                          LoadResString(&scxSEditRepositoryTextItem),
                                          TcxFilterTextEditHelper::StaticClass());
}

void cxTextEditPropertiesFinalization() {
    // The counterpart of the start: the helper stays registered until Finish reports that it may
    // go.
    if (!textEditUnitStarts.Finish()) return;
    UnregisterFilterHelper(TcxTextEditProperties::StaticClass(), TcxFilterTextEditHelper::StaticClass());
}
