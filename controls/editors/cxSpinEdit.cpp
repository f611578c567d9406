/*
 * Implements a numeric edit box whose value is typed or stepped. The properties object converts,
 * parses and bounds values as 64-bit integers or doubles, and the control asks it for these rules.
 * Buttons, keys, wheel and the repeat timer all step through Increment, which keeps the exact
 * result in FInternalValue and writes its text; after typing, FIsCustomText makes the text the
 * source of the value instead. View data places the buttons and view info draws them. The end of
 * the file registers the classes and publishes their properties.
 */
#include "controls/editors/cxSpinEdit.h"
#include "controls/editors/cxEditPublished.h"
#include "controls/editors/cxEditUnitLife.h"

#include "controls/core/dxCore.h"
#include "controls/editors/cxEditConsts.h"
#include "controls/editors/cxEditUtils.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/win/Input.h"
#include "platform/rtl/Updating.h"

#include <cmath>
#include <limits>

namespace {

// A compiler extension; the __extension__ mark keeps pedantic builds from warning about it.
// AddIncrement uses it for sums that do not fit 64 bits.
__extension__ typedef __int128 TWideInt;

constexpr Int64 cxMinInt64 = std::numeric_limits<Int64>::min();
constexpr Int64 cxMaxInt64 = std::numeric_limits<Int64>::max();
// A little under the largest double, about 1.797E308. It serves as the float range where no bound
// is set and as the limit for typed numbers.
constexpr Double cxMaxSpinFloat = 1.7E308;
// 2^63: the first double past the 64-bit integer range.
constexpr Double cxInt64Limit = 9223372036854775808.0;

// Shared by cxSpinEditInitialization and cxSpinEditFinalization to decide whether a call has work
// to do.
TcxUnitStarts spinEditUnitStarts;

// Currency is included by name so that ConvertToValueType rounds it in the same way as a double.
bool IsFloatVarType(const Variant& V) { return VarIsFloat(V) || VarType(V) == varCurrency; }

// A double as a 64-bit integer, nearest and halves to even; outside the range it overflows.
Int64 RoundToInt64(Double AValue) {
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. The limits are uneven on
    // purpose: -2^63 is a valid 64-bit value, 2^63 is not. The test has to come before the cast,
    // which is undefined for a double out of range.
    const Double rounded = std::nearbyint(AValue);
    if (!std::isfinite(rounded) || rounded < -cxInt64Limit || rounded >= cxInt64Limit)
        throw EVariantOverflowError(u"Arithmetic overflow error");
    return static_cast<Int64>(rounded);
}

// A bound given as a double, rounded into the 64-bit integer range.
Int64 BoundToInt64(Double AValue) {
    // Unlike RoundToInt64 this never throws: a bound of 1E30 becomes the largest 64-bit integer,
    // and a NaN becomes 0.
    if (std::isnan(AValue)) return 0;
    if (AValue <= -cxInt64Limit) return cxMinInt64;
    if (AValue >= cxInt64Limit) return cxMaxInt64;
    return static_cast<Int64>(std::nearbyint(AValue));
}

// An unsigned value above the signed maximum raises an overflow instead of turning into a negative
// number.
Int64 VarToInt64Exact(const Variant& V) {
    if (VarType(V) == varUInt64) {
        const auto value = V.AsUInt64();
        if (value > UInt64(cxMaxInt64)) throw EVariantOverflowError(u"Arithmetic overflow error");
        return Int64(value);
    }
    return V.AsInt64();
}

// Numeric order of two variants holding numbers of the same value type.
long double AsLong(const Variant& V) {
    // Integers skip the detour over double, which would lose the low digits of values beyond 2^53.
    // How much long double keeps beyond that depends on the platform.
    if (VarIsOrdinal(V)) return static_cast<long double>(V.AsInt64());
    return static_cast<long double>(V.AsDouble());
}

// Two signed integers are compared as integers: 9007199254740993 and 9007199254740992 would be
// equal as doubles. Any other pair goes through AsLong.
bool IsLess(const Variant& A, const Variant& B) {
    if (VarIsOrdinal(A) && VarIsOrdinal(B) && VarType(A) != varUInt64 && VarType(B) != varUInt64)
        return A.AsInt64() < B.AsInt64();
    return AsLong(A) < AsLong(B);
}

// Rests on the four button codes being consecutive. PlaceButtons and the table in SpinButtonPlace
// also use them as array indexes from 0 to 3, so their values and order must not change.
bool IsSpinButton(Integer AButton) { return AButton >= sebBackward && AButton <= sebFastForward; }
bool IsForwardButton(Integer AButton) { return AButton == sebForward || AButton == sebFastForward; }

}  // namespace

// ==== Buttons settings

TPersistent* TcxSpinEditButtons::GetOwner() { return FOwner; }

void TcxSpinEditButtons::Changed() {
    if (FOwner) FOwner->Changed();
}

// A source of another type, or none, is left to the base class. The three setters run within one
// update of the owner, and each tells the owner only about a real change.
void TcxSpinEditButtons::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxSpinEditButtons*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    WithinUpdateOf(FOwner, [&] {
        SetPosition(source->FPosition);
        SetShowFastButtons(source->FShowFastButtons);
        SetVisible(source->FVisible);
    });
}

void TcxSpinEditButtons::SetPosition(TcxSpinEditButtonsPosition Value) {
    if (FPosition == Value) return;
    FPosition = Value;
    Changed();
}

void TcxSpinEditButtons::SetShowFastButtons(bool Value) {
    if (FShowFastButtons == Value) return;
    FShowFastButtons = Value;
    Changed();
}

void TcxSpinEditButtons::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    Changed();
}

// ==== Assigned values

void TcxSpinEditPropertiesValues::Assign(TPersistent* Source) {
    WithinUpdateOf(dynamic_cast<TcxCustomEditProperties*>(GetOwner()), [&] {
        TcxTextEditPropertiesValues::Assign(Source);
        if (auto* source = dynamic_cast<TcxSpinEditPropertiesValues*>(Source)) SetValueType(source->FValueType);
    });
}

// Clearing the flag makes ValueType() fall back to what the default values provider says.
void TcxSpinEditPropertiesValues::RestoreDefaults() {
    TcxTextEditPropertiesValues::RestoreDefaults();
    SetValueType(false);
}

// The flag tells whether a value type was set explicitly, not which one. The type itself lives in
// the properties object, whose ValueType() looks at this flag first.
void TcxSpinEditPropertiesValues::SetValueType(bool Value) {
    if (FValueType == Value) return;
    FValueType = Value;
    if (auto* owner = dynamic_cast<TcxCustomEditProperties*>(GetOwner())) owner->Changed();
}

// ==== Properties

TcxCustomSpinEditProperties::TcxCustomSpinEditProperties(TPersistent* AOwner) : TcxCustomMaskEditProperties(AOwner) {
    // Run from this constructor's body, where virtual calls reach this class's overrides; during
    // the base constructor they would not.
    RecreateClassDependentParts();
    BeginUpdate();
    // The guard ends the update even if creating the buttons throws.
    TScopeGuard done([this] { EndUpdate(false); });
    FSpinButtons = std::make_unique<TcxSpinEditButtons>(this);
    // Two buttons match the starting state of backward and forward without the fast pair;
    // FirePropertiesChanged adjusts the number afterwards.
    for (Integer i = 0; i < 2; ++i) Buttons()->Add()->SetKind(bkGlyph);
}

TcxCustomSpinEditProperties::~TcxCustomSpinEditProperties() = default;

TClass TcxCustomSpinEditProperties::GetContainerClass() { return TcxSpinEdit::StaticClass(); }
TClass TcxCustomSpinEditProperties::GetViewInfoClass() { return TcxSpinEditViewInfo::StaticClass(); }
TClass TcxCustomSpinEditProperties::GetEditViewDataClass() { return TcxSpinEditViewData::StaticClass(); }

TcxCustomEditViewData* TcxCustomSpinEditProperties::CreateViewData(TcxCustomEditStyle* AStyle, bool AIsInplace,
                                                                   bool APreviewMode) {
    TcxCustomEditViewData* viewData = TcxCustomMaskEditProperties::CreateViewData(AStyle, AIsInplace, APreviewMode);
    // Starts with no key-pressed button. InitializeViewData of the control puts its own
    // FPressedState here.
    if (auto* spinData = dynamic_cast<TcxSpinEditViewData*>(viewData)) spinData->PressedState = epsNone;
    return viewData;
}

// Shows 0 pulled into the bounds, so a minimum of 5 gives the display of 5.
Variant TcxCustomSpinEditProperties::GetReplacementDisplayValue() {
    Variant displayValue;
    PrepareDisplayValue(ClampToBounds(Variant(0)), displayValue, true);
    return displayValue;
}

// While editing, or with a display format of its own, the editor works from the value. Only a
// format defined by the provider makes it take the provider's text.
TcxDataEditValueSource TcxCustomSpinEditProperties::GetEditValueSource(bool AEditFocused) {
    if (AEditFocused || AssignedValues()->DisplayFormat()) return evsValue;
    IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
    return provider && provider->IsDisplayFormatDefined(false) ? evsText : evsValue;
}

// An explicit setting wins, then the provider's float or integer default, and without a provider
// the type is vtInt.
TcxSpinEditValueType TcxCustomSpinEditProperties::ValueType() {
    if (AssignedValues()->ValueType()) return FValueType;
    IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
    return provider && provider->DefaultIsFloatValue() ? vtFloat : vtInt;
}

void TcxCustomSpinEditProperties::SetValueType(TcxSpinEditValueType Value) {
    // The flag is part of the test: setting vtInt explicitly has to be recorded even when
    // FValueType already holds vtInt, or the provider's default would still decide.
    if (AssignedValues()->ValueType() && FValueType == Value) return;
    WhileUpdating(this, [this, Value] {
        AssignedValues()->SetValueType(true);
        FValueType = Value;
        Changed();
    });
}

void TcxCustomSpinEditProperties::SetSpinButtons(TcxSpinEditButtons* Value) {
    if (Value == FSpinButtons.get()) return;
    // Copies the settings; the object passed in stays with its owner.
    FSpinButtons->Assign(Value);
}

// The codes are read by AddIncrement and CalculateSpinValue: 0 refuses the step, 1 stops at the
// bound, 2 wraps to the other end. Wrapping takes precedence when both would apply.
Integer TcxCustomSpinEditProperties::GetOutOfBoundsAction() {
    if (FCircular) return 2;
    return IsClampingAllowed() ? 1 : 0;
}

// Stands in for a bound that is not defined, so that range checks and steps have two finite ends
// to work with.
Variant TcxCustomSpinEditProperties::GetTypeExtreme(bool AMin) {
    if (ValueType() == vtInt) return Variant(AMin ? cxMinInt64 : cxMaxInt64);
    return Variant(AMin ? -cxMaxSpinFloat : cxMaxSpinFloat);
}

Variant TcxCustomSpinEditProperties::GetEffectiveMaxValue() {
    if (!IsValueBoundDefined(true)) return GetTypeExtreme(false);
    // BoundToInt64 is used in place of ConvertToValueType because the latter throws on a bound
    // such as 1E30; here it simply becomes the largest integer. A maximum of 9.6 counts as 10.
    if (ValueType() == vtInt) return Variant(BoundToInt64(MaxValue()));
    return ConvertToValueType(Variant(MaxValue()));
}

Variant TcxCustomSpinEditProperties::GetEffectiveMinValue() {
    if (!IsValueBoundDefined(false)) return GetTypeExtreme(true);
    if (ValueType() == vtInt) return Variant(BoundToInt64(MinValue()));
    return ConvertToValueType(Variant(MinValue()));
}

// Brings a value to the one type that ValueType() asks for, either double or Int64. It throws on
// text that is no number and on overflow, so callers that only want to test a value have to catch.
Variant TcxCustomSpinEditProperties::ConvertToValueType(const Variant& AValue) {
    if (ValueType() == vtFloat) return Variant(VarAsType(AValue, varDouble).AsDouble());
    // Integers are taken before floats so that large ones are not rounded through a double.
    if (VarIsOrdinal(AValue)) return Variant(VarToInt64Exact(AValue));
    if (IsFloatVarType(AValue) || VarType(AValue) == varDate) return Variant(RoundToInt64(AValue.AsDouble()));
    if (VarIsStr(AValue)) {
        Extended value = 0;
        if (!TextToFloat(VarToStr(AValue), value, FormatSettings()))
            throw EConvertError(LoadResString(&cxSEditNumericValueConvertError));
        // Text is read as a float and rounded, so "3.7" gives 4 here, while ParseValueText refuses
        // it in an integer editor.
        return Variant(RoundToInt64(static_cast<Double>(value)));
    }
    return Variant(VarAsType(AValue, varInt64).AsInt64());
}

// Null, text and dates that are not numeric pass through untouched, which lets callers apply it to
// a result that may be Null.
Variant TcxCustomSpinEditProperties::NormalizeNumericValue(const Variant& AValue) {
    return VarIsNumeric(AValue) ? ConvertToValueType(AValue) : AValue;
}

// Null survives only while the editor is not focused and UseNullString is on. Otherwise Null and
// empty text become 0, and that 0 is not pulled into the bounds here.
Variant TcxCustomSpinEditProperties::NormalizeValue(const Variant& AValue, bool AEditFocused) {
    const bool isNull = VarIsNull(AValue);
    if (!isNull && !(VarIsStr(AValue) && VarToStr(AValue).empty())) return ConvertToValueType(AValue);
    if (isNull && UseNullString() && !AEditFocused) return Null();
    return ConvertToValueType(Variant(0));
}

void TcxCustomSpinEditProperties::SetIncrement(Double Value) {
    CheckIncrement(Value);
    WriteSpinSetting(FIncrement, Value);
}

void TcxCustomSpinEditProperties::SetLargeIncrement(Double Value) {
    CheckIncrement(Value);
    WriteSpinSetting(FLargeIncrement, Value);
}

// Zero and negative increments are accepted; only infinity and NaN are refused, since they would
// make the range arithmetic of a step meaningless.
void TcxCustomSpinEditProperties::CheckIncrement(Double Value) {
    if (!std::isfinite(Value)) throw EcxEditError(u"An increment must be a finite number");
}

// The direction is in the sign, so AddIncrement needs to know nothing about buttons.
Double TcxCustomSpinEditProperties::GetButtonIncrement(Integer AButton) {
    switch (AButton) {
        case sebBackward: return -FIncrement;
        case sebForward: return FIncrement;
        case sebFastBackward: return -FLargeIncrement;
        case sebFastForward: return FLargeIncrement;
        default: throw EdxException(u"TcxCustomSpinEditProperties.GetIncrement fails");
    }
}

// AValue is Null whenever the answer is false. In an integer editor the text must be a whole
// number: "2.5" is refused, not rounded.
bool TcxCustomSpinEditProperties::ParseValueText(const String& AText, Variant& AValue) {
    AValue = Null();
    if (ValueType() == vtFloat) {
        Extended value = 0;
        if (!TextToFloat(AText, value, FormatSettings())) return false;
        // Compared as the double it becomes: the bound is inclusive, and "1.7E308" read at
        // a wider precision lies just above the double nearest to it.
        const Double number = static_cast<Double>(value);
        // Written as a negated comparison so that a NaN, which fails every comparison, is refused
        // too.
        if (!(std::fabs(number) <= cxMaxSpinFloat)) return false;
        AValue = Variant(number);
        return true;
    }
    Int64 value = 0;
    if (!TryStrToInt64(AText, value)) return false;
    AValue = Variant(value);
    return true;
}

// The bound comes back as a double even in an integer editor, so the result has to go through
// NormalizeNumericValue before it is stored. Values that are not numeric are returned unchanged.
Variant TcxCustomSpinEditProperties::ClampToBounds(const Variant& AValue) {
    if (!VarIsNumeric(AValue)) return AValue;
    const long double value = AsLong(AValue);
    if (IsValueBoundDefined(false) && value < static_cast<long double>(MinValue())) return Variant(MinValue());
    if (IsValueBoundDefined(true) && value > static_cast<long double>(MaxValue())) return Variant(MaxValue());
    return AValue;
}

// AEditValue is both input and result: on success it holds the value in the editor's value type.
// Bounds are not tested here.
bool TcxCustomSpinEditProperties::IsEditValueValid(Variant& AEditValue, bool AEditFocused) {
    bool valid;
    if (VarIsNumeric(AEditValue)) {
        // A number is taken as a number: its text need not read back in the value type.
        valid = true;
    } else if (VarIsStr(AEditValue)) {
        Variant parsed;
        // Text that does not parse leaves AEditValue as it was.
        valid = ParseValueText(VarToStr(AEditValue), parsed);
        if (valid) AEditValue = parsed;
    } else {
        valid = VarIsNull(AEditValue) || VarType(AEditValue) == varDate;
    }
    if (!valid) return false;
    // The conversion throws when a number does not fit, for instance 1E30 in an integer editor;
    // for this test that simply means not valid.
    try {
        AEditValue = NormalizeNumericValue(NormalizeValue(AEditValue, AEditFocused));
    } catch (const Exception&) {
        return false;
    }
    return true;
}

bool TcxCustomSpinEditProperties::IsDisplayValueValid(Variant& ADisplayValue, bool AEditFocused) {
    if (!TcxCustomMaskEditProperties::IsDisplayValueValid(ADisplayValue, AEditFocused)) return false;
    if (!HasNumericDisplayValue()) return true;
    const String text = Trim(VarToStr(ADisplayValue));
    if (text.empty()) return true;
    Variant value;
    try {
        if (!ParseValueText(text, value)) return false;
    } catch (const Exception&) {
        return false;
    }
    // A number outside the bounds still counts as valid at this stage; only its text is rewritten
    // in plain form. ValidateDisplayValue is what enforces the bounds.
    if (IsLess(value, GetEffectiveMinValue()) || IsLess(GetEffectiveMaxValue(), value))
        ADisplayValue = Variant(VarToStr(value));
    return true;
}

// Decides the fate of the text when an edit is validated. After typing, the text is parsed; after
// a step, FInternalValue is taken, so a display format that shortens the number does not lose
// digits. The base class runs last, with the text and the error state found here.
void TcxCustomSpinEditProperties::ValidateDisplayValue(Variant& ADisplayValue, String& AErrorText, bool& AError,
                                                       TcxCustomEdit* AEdit) {
    if (auto* edit = dynamic_cast<TcxCustomSpinEdit*>(AEdit)) {
        Variant V;
        if (edit->FIsCustomText)
            AError = !edit->DisplayValueToValue(ADisplayValue, false, AErrorText, V);
        else
            V = edit->FInternalValue;
        if (!AError) {
            // An empty entry is judged as 0, moved into the bounds.
            if (VarIsNull(V)) V = NormalizeNumericValue(ClampToBounds(Variant(0)));
            if (VarIsNumeric(V)) {
                const Variant minValue = GetEffectiveMinValue(), maxValue = GetEffectiveMaxValue();
                // With a range of 1 to 10 an entry of 15 becomes "10" when ExceptionOnInvalidInput
                // is off, and an out-of-bounds error when it is on.
                if (!FExceptionOnInvalidInput) {
                    if (IsLess(V, minValue))
                        V = minValue;
                    else if (IsLess(maxValue, V))
                        V = maxValue;
                    ADisplayValue = Variant(VarToStr(V));
                } else if (IsLess(V, minValue) || IsLess(maxValue, V)) {
                    AError = true;
                    AErrorText = LoadResString(&cxSEditValueOutOfBounds);
                } else {
                    ADisplayValue = Variant(VarToStr(V));
                }
            }
        }
    }
    TcxCustomMaskEditProperties::ValidateDisplayValue(ADisplayValue, AErrorText, AError, AEdit);
}

void TcxCustomSpinEditProperties::CopyFromProperties(TcxCustomEditProperties* AProperties) {
    auto* source = dynamic_cast<TcxCustomSpinEditProperties*>(AProperties);
    if (source) {
        // The provider and the value type are set before the base class copies the rest. The
        // assigned flag is cleared first, so a source without an explicit type leaves this object
        // without one too.
        SetIDefaultValuesProvider(source->IDefaultValuesProvider());
        AssignedValues()->SetValueType(false);
        if (source->AssignedValues()->ValueType()) SetValueType(source->ValueType());
    }
    TcxCustomMaskEditProperties::CopyFromProperties(AProperties);
    // A source of another properties class has had its common settings copied by the base; what
    // follows exists only in spin editors.
    if (!source) return;
    SetCanEdit(source->FCanEdit);
    SetCircular(source->FCircular);
    SetExceptionOnInvalidInput(source->FExceptionOnInvalidInput);
    SetIncrement(source->FIncrement);
    SetLargeIncrement(source->FLargeIncrement);
    SetSpinButtons(source->SpinButtons());
    SetUseCtrlIncrement(source->FUseCtrlIncrement);
    FOnGetValue = source->FOnGetValue;
}

void TcxCustomSpinEditProperties::FirePropertiesChanged() {
    // FSpinButtons is still null during the first steps of the constructor.
    if (FSpinButtons) {
        // Hidden buttons need no entries, the plain pair needs two, and with the fast buttons
        // there are four.
        const Integer wanted = !FSpinButtons->Visible() ? 0 : FSpinButtons->ShowFastButtons() ? 4 : 2;
        TcxEditButtons* buttons = Buttons();
        if (buttons->Count() != wanted) {
            // The collection is changed inside an update whose end passes false; the change itself
            // is announced by the base call below.
            BeginUpdate();
            TScopeGuard done([this] { EndUpdate(false); });
            while (buttons->Count() < wanted) buttons->Add()->SetKind(bkGlyph);
            while (buttons->Count() > wanted) buttons->Delete(0);
        }
    }
    TcxCustomMaskEditProperties::FirePropertiesChanged();
}

// A zero increment is stored as a property of its own that holds just True. It is written only
// when the value is 0 and the ancestor, if there is one, has something else, so an inherited zero
// is not repeated.
void TcxCustomSpinEditProperties::DefineProperties(TFiler* Filer) {
    TcxCustomMaskEditProperties::DefineProperties(Filer);
    auto* ancestor = dynamic_cast<TcxCustomSpinEditProperties*>(Filer->Ancestor());
    const bool zeroIncrement = FIncrement == 0 && (!ancestor || ancestor->FIncrement != 0);
    const bool zeroLargeIncrement = FLargeIncrement == 0 && (!ancestor || ancestor->FLargeIncrement != 0);
    Filer->DefineProperty(
        u"ZeroIncrement", [this](TReader* R) { ReadZeroIncrement(R); },
        [this](TWriter* W) { WriteZeroIncrement(W); }, zeroIncrement);
    Filer->DefineProperty(
        u"ZeroLargeIncrement", [this](TReader* R) { ReadZeroLargeIncrement(R); },
        [this](TWriter* W) { WriteZeroIncrement(W); }, zeroLargeIncrement);
}

// The Boolean is read only to move the reader past it; the presence of the property is the
// message.
void TcxCustomSpinEditProperties::ReadZeroIncrement(TReader* Reader) {
    Reader->ReadBoolean();
    SetIncrement(0);
}

void TcxCustomSpinEditProperties::ReadZeroLargeIncrement(TReader* Reader) {
    Reader->ReadBoolean();
    SetLargeIncrement(0);
}

// Serves both zero properties, since the value written carries no information.
void TcxCustomSpinEditProperties::WriteZeroIncrement(TWriter* Writer) { Writer->WriteBoolean(true); }

// ==== View data

void TcxSpinEditViewData::CalculateButtonBounds(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo,
                                                TRect& ButtonsRect, Integer AButtonVisibleIndex) {
    // The buttons are placed together once the last of them has its settings.
    if (AButtonVisibleIndex != 0) return;
    // Works on all buttons at once and leaves in ButtonsRect what remains for the text.
    PlaceButtons(ACanvas, AViewInfo, ButtonsRect);
}

void TcxSpinEditViewData::PlaceButtons(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo, TRect& ButtonsRect) {
    auto* viewInfo = static_cast<TcxSpinEditViewInfo*>(AViewInfo);
    const TcxSpinEditButtonsPosition position = SpinProperties()->SpinButtons()->Position();
    viewInfo->ButtonsPosition = position;
    viewInfo->DelimiterLine[0] = viewInfo->DelimiterLine[1] = TPoint{};
    // Indexed by button code; entries stay null for buttons the editor does not show.
    TcxEditButtonViewInfo* byKind[4] = {};
    for (Integer i = 0; i < AViewInfo->ButtonCount(); ++i) {
        TcxEditButtonViewInfo* info = AViewInfo->Buttons(i);
        if (IsSpinButton(info->ButtonIndex)) byKind[info->ButtonIndex] = info;
    }
    const Integer w0 = CalculateEditButtonWidth(ACanvas, byKind[sebForward] ? byKind[sebForward] : AViewInfo->Buttons(0));
    const TSize arrow = CalculateArrowSize(TSize{w0 + 2, ButtonsRect.Height() / 2 + 2}, adUp);
    viewInfo->ArrowSize = arrow.cy;
    // An arrow 4 pixels high gives 4 * 4 - 3 = 13 for the plain side-by-side buttons, and the fast
    // ones get 20 + 1 = 21. The lower limit of 1 keeps a width when the arrow has no height.
    const Integer wh = std::max(4 * arrow.cy - 3, 1);
    const Integer wf = MulDiv(wh, 3, 2) + wh % 2;

    TRect R = ButtonsRect;
    // Each button is placed by the base rule in its own area; the area left shrinks by what
    // the button took.
    auto place = [&](TcxEditButtonViewInfo* AInfo, Integer AWidth, TRect AArea, bool ALeft) {
        // A missing button takes no room, so the calls below need not ask which buttons exist.
        if (!AInfo) return 0;
        AInfo->Width = AWidth;
        AInfo->Data.LeftAlignment = ALeft;
        TcxCustomTextEditViewData::CalculateButtonBounds(ACanvas, AViewInfo, AArea, AInfo->ButtonVisibleIndex);
        return AInfo->VisibleBounds.Width();
    };
    auto fromRight = [&](TcxEditButtonViewInfo* AInfo, Integer AWidth) { R.Right -= place(AInfo, AWidth, R, false); };
    auto fromLeft = [&](TcxEditButtonViewInfo* AInfo, Integer AWidth) { R.Left += place(AInfo, AWidth, R, true); };
    // Fast forward is the outermost button on the right in every position.
    fromRight(byKind[sebFastForward], wf);
    // The pair shares one column, forward in the upper half and backward in the lower. For a
    // height of 21 from 0 the middle is 10, and the extra pixel goes to the lower button. The
    // column's width is therefore taken off only once.
    if (position == sbpVert) {
        const Integer middle = R.Top + R.Height() / 2;
        const Integer taken = place(byKind[sebForward], w0, TRect{R.Left, R.Top, R.Right, middle}, false);
        place(byKind[sebBackward], w0, TRect{R.Left, middle, R.Right, R.Bottom}, false);
        R.Right -= taken;
        fromRight(byKind[sebFastBackward], wf);
    } else {
        fromRight(byKind[sebForward], wh);
        // All four on the right read, from left to right, fast backward, backward, forward, fast
        // forward. In the remaining position the backward pair moves to the left edge, again with
        // the fast one outermost.
        if (position == sbpHorzRight) {
            fromRight(byKind[sebBackward], wh);
            fromRight(byKind[sebFastBackward], wf);
        } else {
            fromLeft(byKind[sebFastBackward], wf);
            fromLeft(byKind[sebBackward], wh);
        }
    }
    ButtonsRect = R;
}

void TcxSpinEditViewData::CheckButtonsOnly(TcxCustomEditViewInfo* AViewInfo, Integer APrevButtonsWidth,
                                           Integer AButtonsWidth) {
    TcxCustomTextEditViewData::CheckButtonsOnly(AViewInfo, APrevButtonsWidth, AButtonsWidth);
    TcxEditButtonViewInfo* forward = nullptr;
    TcxEditButtonViewInfo* backward = nullptr;
    for (auto& button : AViewInfo->ButtonsInfo) {
        if (button->ButtonIndex == sebForward) forward = button.get();
        if (button->ButtonIndex == sebBackward) backward = button.get();
    }
    // The base class may have changed the forward button's width; the backward one below it has to
    // follow, or the two halves would no longer line up.
    if (SpinProperties()->SpinButtons()->Position() == sbpVert && forward && backward) {
        backward->Bounds.Left = forward->Bounds.Left;
        backward->Bounds.Right = forward->Bounds.Right;
    }
    const TRect& bounds = AViewInfo->Bounds;
    const TRect& extent = AViewInfo->BorderExtent;
    const TRect border{bounds.Left + extent.Left, bounds.Top + extent.Top, bounds.Right - extent.Right,
                       bounds.Bottom - extent.Bottom};
    // Visible parts are worked out again, since bounds may just have changed: each is clipped to
    // the inside of the border and is empty when nothing of the button falls there.
    for (auto& button : AViewInfo->ButtonsInfo) {
        TRect visible;
        if (!IntersectRect(&visible, &button->Bounds, &border)) visible = TRect{};
        button->VisibleBounds = visible;
    }
}

bool TcxSpinEditViewData::IgnoreButtonWhileStretching(Integer AButtonVisibleIndex) {
    // In the vertical layout the backward button lies in the forward button's column, so counting
    // it as well would use that width twice.
    return SpinProperties()->SpinButtons()->Position() == sbpVert && AButtonVisibleIndex >= 0 &&
           AButtonVisibleIndex < ButtonVisibleCount &&
           SpinProperties()->Buttons()->VisibleCount() > AButtonVisibleIndex && AButtonVisibleIndex == sebBackward;
}

// While a key holds a button down, the mouse cannot press another.
bool TcxSpinEditViewData::CanButtonBePressed(TcxCustomEditViewInfo*, Integer) { return PressedState == epsNone; }

bool TcxSpinEditViewData::IsButtonKeptPressed(TcxCustomEditViewInfo* AViewInfo, Integer AButtonVisibleIndex) {
    // The pressed state is the button code plus one, as DoEditKeyDown sets it, which leaves
    // epsNone free for no button.
    return PressedState != epsNone && AViewInfo->Buttons(AButtonVisibleIndex)->ButtonIndex == Integer(PressedState) - 1;
}

// ==== View info

namespace {

// The sides a spin button shares with a neighbour, by style, button count, position and
// button (backward, forward, fast backward, fast forward).
Integer SpinButtonPlace(bool AHotFlat, bool AFour, TcxSpinEditButtonsPosition APosition, Integer AButton) {
    // In the rows for two buttons the last two numbers merely fill the slots of the fast buttons.
    // The codes have meaning only to the two frame routines below; the same code can stand for
    // different sides in each.
    static const Integer places[2][2][3][4] = {
        // hot-flat: two buttons, then four
        {{{1, 3, 0, 0}, {3, 2, 0, 0}, {7, 6, 0, 0}}, {{1, 3, 0, 2}, {2, 2, 3, 2}, {5, 4, 3, 2}}},
        // ultra-flat
        {{{0, 2, 0, 0}, {1, 2, 0, 0}, {6, 5, 0, 0}}, {{1, 1, 0, 2}, {1, 1, 1, 2}, {4, 3, 1, 2}}}};
    return places[AHotFlat ? 0 : 1][AFour ? 1 : 0][APosition][AButton];
}

// Lines of one colour on the chosen sides; R shrinks past each.
void DrawSides(TcxCanvas* ACanvas, TRect& R, TcxBorders ASides, TColor AColor) {
    if (!ASides.Empty()) DrawBorderEdges(ACanvas, R, ASides, AColor);
}

// The hot-flat frame: answers the arrow colour and the background's; R becomes the content.
TColor DrawHotFlatSpinBorder(TcxCanvas* ACanvas, const TcxEditButtonViewInfoData& AData, Integer APlace, TRect& R,
                             TColor& ABrushColor) {
    // A transparent button takes the background colour whatever its state; the pen is then chosen
    // to stand out from the brush.
    TColor brush = AData.State == ebsPressed ? clBtnText : AData.State == ebsSelected ? clBtnShadow : clBtnFace;
    if (AData.Transparent) brush = AData.BackgroundColor;
    TColor pen = clBtnText;
    if (AData.State == ebsPressed || AData.State == ebsSelected)
        pen = AData.Transparent && AData.State == ebsSelected ? clBtnShadow : clBtnHighlight;
    TcxBorders shadow, face;
    // In every case the shadow and face sides together make up all four, so the content shrinks
    // alike on each side. The face sides are drawn in the button's own colour, which makes the
    // line between two neighbours single instead of double.
    switch (APlace) {
        case 0: shadow = {bLeft, bTop, bBottom}, face = {bRight}; break;
        case 2:
        case 4: shadow = {bTop, bRight, bBottom}, face = {bLeft}; break;
        case 5: shadow = {bRight, bBottom}, face = {bLeft, bTop}; break;
        case 7: shadow = {bLeft, bRight, bBottom}, face = {bTop}; break;
        default: shadow = {bLeft, bTop, bRight, bBottom}; break;
    }
    DrawSides(ACanvas, R, shadow, clBtnShadow);
    DrawSides(ACanvas, R, face, brush);
    ABrushColor = brush;
    return pen;
}

// The ultra-flat (and Office 2003) frame: answers the background's colour and rectangle; R
// becomes the content.
TRect DrawUltraFlatSpinBorder(TcxCanvas* ACanvas, const TcxEditButtonViewInfoData& AData, Integer APlace,
                              const TcxEditButtonDrawContext& AContext, TRect& R, TColor& ABrushColor) {
    // Office 2003 shares the layout and differs only in its colours.
    const bool office11 = AData.Style == btsOffice11;
    if (AData.Transparent)
        ABrushColor = AData.BackgroundColor;
    else if (AData.State == ebsDisabled || AData.State == ebsNormal)
        ABrushColor = office11 && AData.State == ebsNormal
                          ? cxLookAndFeelPaintersManager->GetPainter(lfsOffice11)->ButtonColor(cxbsNormal)
                          : clBtnFace;
    else
        ABrushColor = GetEditButtonHotColor(AData.State == ebsPressed, office11);
    const TColor highlight = GetHighlightBorderColor(office11);
    const bool hot = AData.State == ebsPressed || AData.State == ebsSelected;
    // A button at rest, or one in an editor without an outer border, gets a whole frame or none,
    // and its content is the inside of that frame. For a transparent editor at rest no frame is
    // painted, yet the inset stays the same so the arrow does not move.
    if (!hot || !AContext.HasOuterBorder) {
        if (hot)
            ACanvas->FrameRect(R, highlight);
        else if (!AContext.EditTransparent)
            ACanvas->FrameRect(R, AData.BackgroundColor);
        InflateRect(&R, -1, -1);
        return R;
    }
    TRect background = R;
    InflateRect(&background, -1, -1);
    // A button that touches the editor's left border leaves out its own left line, as the border
    // already stands there.
    const bool atLeftEdge = R.Left == AContext.BorderRect.Left;
    TcxBorders sides;
    // Only the sides not supplied by the outer border are drawn, so R shrinks just there, while
    // the background is inset on all four sides.
    switch (APlace) {
        case 0: sides = {bRight}; break;
        case 1: sides = atLeftEdge ? TcxBorders{bRight} : TcxBorders{bLeft, bRight}; break;
        case 2: sides = {bLeft}; break;
        case 3: sides = {bLeft, bRight, bBottom}; break;
        case 4: sides = {bLeft, bTop, bRight}; break;
        case 5: sides = atLeftEdge ? TcxBorders{bBottom} : TcxBorders{bLeft, bBottom}; break;
        default: sides = atLeftEdge ? TcxBorders{bTop} : TcxBorders{bLeft, bTop}; break;
    }
    DrawSides(ACanvas, R, sides, highlight);
    return background;
}

}  // namespace

Integer TcxSpinEditViewInfo::SpinButtonPlaceOf(TcxEditButtonViewInfo* AButton) {
    // Only the hot-flat style uses the first half of the table; the ultra-flat and Office 2003
    // looks share the other.
    return SpinButtonPlace(AButton->Data.Style == btsHotFlat, ButtonCount() == 4, ButtonsPosition,
                           AButton->ButtonIndex);
}

// Spin buttons share sides with their neighbours in the hot-flat and ultra-flat looks, by the
// place each takes.
void TcxSpinEditViewInfo::DrawHotFlatBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                            TRect& AContentRect, TColor& APenColor, TColor& ABrushColor) {
    // Buttons with other codes have no entry in the table of places and are drawn by the base
    // class.
    if (!IsSpinButton(AButton->ButtonIndex)) {
        TcxCustomTextEditViewInfo::DrawHotFlatBorder(ACanvas, AButton, ARect, AContentRect, APenColor, ABrushColor);
        return;
    }
    APenColor = DrawHotFlatSpinBorder(ACanvas, AButton->Data, SpinButtonPlaceOf(AButton), ARect, ABrushColor);
    AContentRect = ARect;
}

void TcxSpinEditViewInfo::DrawUltraFlatBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                              TRect& AContentRect, TColor& APenColor, TColor& ABrushColor) {
    if (!IsSpinButton(AButton->ButtonIndex)) {
        TcxCustomTextEditViewInfo::DrawUltraFlatBorder(ACanvas, AButton, ARect, AContentRect, APenColor,
                                                       ABrushColor);
        return;
    }
    APenColor = clBtnText;
    // The content rectangle starts as the whole button and is narrowed by the call; the answer,
    // the area to fill, goes back through ARect.
    AContentRect = ARect;
    ARect = DrawUltraFlatSpinBorder(ACanvas, AButton->Data, SpinButtonPlaceOf(AButton), ButtonDrawContext(),
                                    AContentRect, ABrushColor);
}

// Tells whether one of the two frame methods above has already worked out the content rectangle
// and arrow colour, which DrawButtonContent may then use as they are.
bool TcxSpinEditViewInfo::IsPlacedSpinButton(TcxEditButtonViewInfo* AButton) {
    const TcxEditButtonViewInfoData& data = AButton->Data;
    return IsSpinButton(AButton->ButtonIndex) && !data.NativeStyle && !(data.UseSkins && Painter) &&
           (data.Style == btsHotFlat || data.Style == btsUltraFlat || data.Style == btsOffice11);
}

// A skin draws a spin button's arrow as its glyph of the spin kind, by the button's direction.
void TcxSpinEditViewInfo::DrawSkinSpinGlyph(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton,
                                            const TRect& AContentRect) {
    const bool forward = IsForwardButton(AButton->ButtonIndex);
    TcxEditBtnKind kind;
    if (ButtonsPosition == sbpVert)
        kind = forward ? cxbkSpinUpBtn : cxbkSpinDownBtn;
    else
        kind = forward ? cxbkSpinRightBtn : cxbkSpinLeftBtn;
    ACanvas->SaveClipRegion();
    ACanvas->IntersectClipRect(AContentRect);
    // Restores the clip region on every way out, an exception in the painter included.
    TScopeGuard restoreClip([ACanvas] { ACanvas->RestoreClipRegion(); });
    Painter->DrawEditorButtonGlyph(ACanvas, AContentRect, kind, SkinButtonState(AButton->Data.State),
                                   SkinButtonPosition(AButton->Data));
}

// A spin button shows its arrows: in the content its shared sides leave in the flat looks, two
// pixels in from its bounds in the others.
void TcxSpinEditViewInfo::DrawButtonContent(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton,
                                            const TRect& AContentRect, TColor APenColor, TColor ABrushColor) {
    // Under a skin the painter supplies the whole glyph, so neither the base content nor the
    // triangles are drawn.
    if (IsSpinButton(AButton->ButtonIndex) && AButton->Data.UseSkins && Painter) {
        DrawSkinSpinGlyph(ACanvas, AButton, AContentRect);
        return;
    }
    const bool placed = IsPlacedSpinButton(AButton);
    if (!placed) TcxCustomTextEditViewInfo::DrawButtonContent(ACanvas, AButton, AContentRect, APenColor, ABrushColor);
    if (!IsSpinButton(AButton->ButtonIndex)) return;
    TRect content = AContentRect;
    if (!placed && !AButton->Data.NativeStyle) {
        content = AButton->Bounds;
        InflateRect(&content, -2, -2);
    }
    // A button squeezed to nothing has no room for an arrow.
    if (IsRectEmpty(&content)) return;
    const TcxEditButtonViewInfoData& data = AButton->Data;
    const bool vertical = ButtonsPosition == sbpVert;
    const bool fast = AButton->ButtonIndex == sebFastBackward || AButton->ButtonIndex == sebFastForward;
    TcxArrowDirection direction;
    // Only the plain pair points up and down in the vertical layout; the fast buttons stand beside
    // it and point sideways.
    if (vertical && !fast)
        direction = AButton->ButtonIndex == sebForward ? adUp : adDown;
    else
        direction = IsForwardButton(AButton->ButtonIndex) ? adRight : adLeft;
    // The arrow moves with the press only in looks that offset their content, and not in the flat
    // ones.
    const bool shifted = data.State == ebsPressed && ButtonDrawContext().OffsetContent && !placed;
    if (data.State == ebsDisabled) {
        // The disabled look is engraved: a light copy one pixel down and right first, then the
        // dark arrow over it. In the other order the light copy would cover the dark one.
        TRect moved = content;
        OffsetRect(&moved, 1, 1);
        DrawArrowTriangles(ACanvas, ArrowSize, moved, clBtnHighlight, false, fast, direction);
        DrawArrowTriangles(ACanvas, ArrowSize, content, clBtnShadow, false, fast, direction);
    } else {
        DrawArrowTriangles(ACanvas, ArrowSize, content, placed ? APenColor : clBtnText, shifted, fast, direction);
    }
}

// ==== Control

TcxCustomSpinEdit::TcxCustomSpinEdit(TComponent* AOwner) : TcxCustomMaskEdit(AOwner) {}
TcxCustomSpinEdit::TcxCustomSpinEdit(TComponent* AOwner, bool AIsInplace) : TcxCustomMaskEdit(AOwner, AIsInplace) {}

// The timer goes first, before the base parts of the editor are torn down, so that no tick can
// reach a half-destroyed control.
TcxCustomSpinEdit::~TcxCustomSpinEdit() { FTimer.reset(); }

// Starts at the integer 0 with no button held. The constructors of TcxCustomSpinEdit do not call
// it; TcxSpinEdit does, and another concrete descendant would have to do so as well.
void TcxCustomSpinEdit::InitializeEdit() {
    TcxCustomMaskEdit::InitializeEdit();
    SetInternalEditValue(Variant(Int64(0)));
    FPressedState = epsNone;
}

void TcxCustomSpinEdit::InitializeViewData(TcxCustomEditViewData* AViewData) {
    TcxCustomMaskEdit::InitializeViewData(AViewData);
    // Hands the key-pressed button to the view, so that a redraw shows it as pressed.
    if (auto* viewData = dynamic_cast<TcxSpinEditViewData*>(AViewData)) viewData->PressedState = FPressedState;
}

TcxContainerStyleValues TcxCustomSpinEdit::GetNotPublishedStyleValues() {
    TcxContainerStyleValues values = TcxCustomMaskEdit::GetNotPublishedStyleValues();
    // Takes the three button styles off the list of unpublished ones, as this editor does have
    // buttons to style.
    values.Exclude(svButtonStyle);
    values.Exclude(svButtonTransparency);
    values.Exclude(svGradientButtons);
    return values;
}

// In an integer editor the increment is rounded here because AddIncrement cuts off the fraction:
// 1.9 steps by 2, not by 1. An increment of 0.4 rounds to 0 and leaves the value where it is.
Double TcxCustomSpinEdit::GetValueIncrement(Integer AButton) {
    const Double increment = ActiveProperties()->GetButtonIncrement(AButton);
    return ActiveProperties()->ValueType() == vtInt ? std::nearbyint(increment) : increment;
}

String TcxCustomSpinEdit::ValueToDisplayText(const Variant& AValue) {
    Variant displayValue;
    ActiveProperties()->PrepareDisplayValue(AValue, displayValue, InternalFocused());
    return VarToStr(displayValue);
}

// While focused, the value comes from the text after typing and from FInternalValue after a step;
// otherwise it comes from the stored edit value. Whatever is not a number ends as 0 moved into the
// bounds. Reading can raise an error when the typed text is invalid and ExceptionOnInvalidInput is
// on.
Variant TcxCustomSpinEdit::ReadValue() {
    TcxCustomSpinEditProperties* properties = ActiveProperties();
    Variant V;
    if (InternalFocused()) {
        if (FIsCustomText)
            PrepareEditValue(Variant(GetInnerEditText()), V, true);
        else
            V = FInternalValue;
        if (!VarIsNumeric(V)) V = properties->ClampToBounds(Variant(0));
    } else {
        const Variant editValue = EditValue();
        if (VarIsNumeric(editValue)) {
            V = editValue;
        } else {
            const String text = VarIsStr(editValue) ? VarToStr(editValue) : String();
            if (text.empty() || !properties->ParseValueText(text, V)) V = properties->ClampToBounds(Variant(0));
        }
    }
    return properties->NormalizeNumericValue(V);
}

// Values that are not numeric, or do not fit the value type, are ignored without an error. Bounds
// are not applied; DoApplyValueBounds does that by passing in a bound.
void TcxCustomSpinEdit::WriteValue(const Variant& AValue) {
    if (!VarIsNumeric(AValue)) return;
    Variant value = AValue;
    if (ActiveProperties()->IsEditValueValid(value, InternalFocused())) SetInternalEditValue(value);
}

// Reads display text as a value in stages: empty text, the parser, then the OnGetValue handlers.
// If all fail, AValue becomes the last good value, FInternalValue, and the answer is false, or an
// exception when both ARaiseOnError and ExceptionOnInvalidInput are on.
bool TcxCustomSpinEdit::DisplayValueToValue(const Variant& ADisplayValue, bool ARaiseOnError, String& AErrorText,
                                            Variant& AValue) {
    TcxCustomSpinEditProperties* properties = ActiveProperties();
    const String text = VarToStr(ADisplayValue);
    if (VarIsStr(ADisplayValue) && text.empty()) {
        IcxEditDefaultValuesProvider* provider = properties->IDefaultValuesProvider();
        // Empty text is no error: it means Null, or 0 within the bounds where the provider
        // requires a value.
        AValue = provider && provider->DefaultRequired() ? properties->ClampToBounds(Variant(0)) : Null();
        AValue = properties->NormalizeNumericValue(AValue);
        return true;
    }
    bool error = !properties->ParseValueText(text, AValue);
    if (error) {
        AErrorText.clear();
        // A handler accepts the text by clearing the error flag and setting AValue, so the second
        // call is skipped once the first has succeeded. An exception in a handler is passed on or
        // turned into the error text, depending on ARaiseOnError.
        auto callHandler = [&](TcxCustomSpinEditProperties* AHandlerProperties) {
            if (!error || !AHandlerProperties->OnGetValue()) return;
            try {
                AHandlerProperties->OnGetValue()(this, text, AValue, AErrorText, error);
            } catch (const Exception& E) {
                if (ARaiseOnError) throw;
                AErrorText = E.Message();
                error = true;
            }
        };
        // The editor's own handler is asked first, then that of the repository item when its
        // properties are the active ones.
        callHandler(Properties());
        if (RepositoryItem() && properties != Properties()) callHandler(properties);
    }
    if (error) {
        if (AErrorText.empty()) AErrorText = LoadResString(&cxSSpinEditInvalidNumericValue);
        // With ExceptionOnInvalidInput off the message is dropped, but the answer still says that
        // the text was not valid.
        if (!properties->ExceptionOnInvalidInput())
            AErrorText.clear();
        else if (ARaiseOnError)
            throw EcxEditError(AErrorText);
        AValue = FInternalValue;
    }
    AValue = properties->NormalizeNumericValue(AValue);
    return !error;
}

void TcxCustomSpinEdit::PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue, bool) {
    String errorText;
    DisplayValueToValue(ADisplayValue, true, errorText, AEditValue);
}

// Expects V within the bounds and in the value type, which CalculateSpinValue ensures. The step is
// compared with the distances to the two bounds instead of being added first. False means that the
// step was refused and V is unchanged.
bool TcxCustomSpinEdit::AddIncrement(Variant& V, Double ADelta) {
    if (!std::isfinite(ADelta)) return false;
    TcxCustomSpinEditProperties* properties = ActiveProperties();
    const Integer action = properties->GetOutOfBoundsAction();
    const Variant minValue = properties->GetEffectiveMinValue(), maxValue = properties->GetEffectiveMaxValue();
    if (properties->ValueType() == vtInt) {
        // Worked in 128 bits so that no step near the type's ends overflows.
        const TWideInt value = V.AsInt64(), lo = TWideInt(minValue.AsInt64()) - value,
                       hi = TWideInt(maxValue.AsInt64()) - value;
        // A step beyond the 64-bit range is kept beyond every range's width.
        const TWideInt beyond = TWideInt(1) << 70;
        // A double outside the 64-bit range cannot be cast, so such a step is replaced by 2^70,
        // which exceeds the distance to either bound.
        const TWideInt delta = ADelta <= -cxInt64Limit ? -beyond
                               : ADelta >= cxInt64Limit ? beyond
                                                        : TWideInt(static_cast<Int64>(ADelta));
        if (delta >= lo && delta <= hi) {
            V = Variant(static_cast<Int64>(value + delta));
            return true;
        }
        if (action == 0) return false;
        if (action == 1) {
            V = delta < lo ? minValue : maxValue;
            return true;
        }
        // Wrapped modulo the count of values in the range, however large the step.
        const TWideInt low = minValue.AsInt64(), count = TWideInt(maxValue.AsInt64()) - low + 1;
        // In a range of 1 to 10, stepping 3 up from 9 gives (8 + 3) % 10 = 1 and so 2. Stepping 3
        // down from 2 gives (1 - 3) % 10 = -2, because the remainder keeps the sign; adding 10
        // makes it 8 and the value 9.
        TWideInt offset = (value - low + delta) % count;
        if (offset < 0) offset += count;
        V = Variant(static_cast<Int64>(low + offset));
        return true;
    }
    const Double value = V.AsDouble(), low = minValue.AsDouble(), high = maxValue.AsDouble();
    const Double lo = low - value, hi = high - value;
    if (ADelta >= lo && ADelta <= hi) {
        V = Variant(value + ADelta);
        return true;
    }
    if (action == 0) return false;
    if (action == 1) {
        V = Variant(ADelta < lo ? low : high);
        return true;
    }
    // A wrap that would still land outside the range stops at the bound it wrapped to.
    Double wrapped;
    // The wrap counts the jump from one end to the other as 1, in line with integers: in 0 to 10,
    // stepping 3 up from 9 gives 0 - 1 + 2 = 1. Stepping 1 down from 0.5 would give 10.5, so it
    // stops at 10.
    if (ADelta < lo) {
        wrapped = high + 1 + (ADelta - lo);
        if (!(wrapped >= low && wrapped <= high)) wrapped = high;
    } else {
        wrapped = low - 1 + (ADelta - hi);
        if (!(wrapped >= low && wrapped <= high)) wrapped = low;
    }
    V = Variant(wrapped);
    return true;
}

// Deals first with a value already outside the bounds, as typing can leave it. A step towards the
// range lands on the nearer bound: with 1 to 10, a step up from 0 gives 1. A step away from it
// wraps when circular and is refused otherwise. Only a value inside reaches AddIncrement.
bool TcxCustomSpinEdit::CalculateSpinValue(Integer AButton, Variant& V) {
    TcxCustomSpinEditProperties* properties = ActiveProperties();
    const Integer action = properties->GetOutOfBoundsAction();
    const Variant minValue = properties->GetEffectiveMinValue(), maxValue = properties->GetEffectiveMaxValue();
    const Double delta = GetValueIncrement(AButton);
    V = properties->NormalizeNumericValue(Value());
    if (IsLess(V, minValue)) {
        if (IsForwardButton(AButton))
            V = minValue;
        else if (action == 2)
            V = maxValue;
        else
            return false;
    } else if (IsLess(maxValue, V)) {
        if (!IsForwardButton(AButton))
            V = maxValue;
        else if (action == 2)
            V = minValue;
        else
            return false;
    } else if (!AddIncrement(V, delta)) {
        return false;
    }
    V = properties->NormalizeNumericValue(V);
    return true;
}

// The one way in which a step changes the editor. It answers whether the visible text changed, so
// a step that stays at a bound answers false and does not mark the editor as modified.
bool TcxCustomSpinEdit::Increment(Integer AButton) {
    bool changed = false;
    WithChangeEventsLocked([&] {
        Variant V;
        if (!DoEditing() || !CalculateSpinValue(AButton, V)) return;
        // Text and selection are taken before the new text is written, which would replace them.
        const String oldText = GetInnerEditText();
        const String newText = ValueToDisplayText(V);
        const Integer selStart = SelStart(), selLength = SelLength();
        // Stored before the text is set, so that code reacting to the text change already finds
        // the new value.
        FInternalValue = ActiveProperties()->NormalizeNumericValue(V);
        {
            const bool saved = FIsUserAction;
            FIsUserAction = true;
            TScopeGuard restore([this, saved] { FIsUserAction = saved; });
            SetInnerEditValue(Variant(newText));
        }
        // Setting the text runs HandleInnerEditChange, which decides this flag anew. It is cleared
        // afterwards so that the value is read from FInternalValue and not from the formatted
        // text.
        FIsCustomText = false;
        changed = GetInnerEditText() != oldText;
        if (!changed) return;
        SetModifiedAfterEnter(true);
        if (ActiveProperties()->KeepsSelectionOnSpin())
            SetSelection(selStart, selLength);
        else
            SetSelStart(Integer(GetInnerEditText().size()));
        // Immediate posting happens only when the value passes validation; the display is then
        // brought in line with what was stored.
        if (ActiveProperties()->ImmediatePost() && CanPostEditValue() && ValidateWithPropertiesOptions(false)) {
            InternalPostEditValue(false);
            SyncDisplayValue();
        }
    });
    return changed;
}

// Like paste and clear below, it is blocked only while the editor is focused and CanEdit is off.
// The change runs as a custom text action, so that the text left behind is read as the value and
// an earlier step's FInternalValue is not.
void TcxCustomSpinEdit::CutToClipboard() {
    if (InternalFocused() && !ActiveProperties()->CanEdit()) return;
    AsCustomTextAction([this] { TcxCustomMaskEdit::CutToClipboard(); });
}

void TcxCustomSpinEdit::PasteFromClipboard() {
    if (InternalFocused() && !ActiveProperties()->CanEdit()) return;
    AsCustomTextAction([this] { TcxCustomMaskEdit::PasteFromClipboard(); });
}

void TcxCustomSpinEdit::ClearSelection() {
    if (InternalFocused() && !ActiveProperties()->CanEdit()) return;
    AsCustomTextAction([this] { TcxCustomMaskEdit::ClearSelection(); });
}

void TcxCustomSpinEdit::PropertiesChanged(TObject* Sender) {
    TcxCustomMaskEdit::PropertiesChanged(Sender);
    // New bounds are applied at once only to an edit in progress, and only where the data binding
    // cannot check the value itself.
    if (!DataBinding()->CanCheckEditorValue() && ModifiedAfterEnter()) DoApplyValueBounds();
}

void TcxCustomSpinEdit::DoApplyValueBounds() {
    const bool saved = FIsUserAction;
    FIsUserAction = ModifiedAfterEnter();
    TScopeGuard restore([this] { FIsUserAction = false; });
    (void)saved;
    TcxCustomSpinEditProperties* properties = ActiveProperties();
    const Variant value = Value();
    const Variant minValue = properties->GetEffectiveMinValue(), maxValue = properties->GetEffectiveMaxValue();
    // Writes only when a bound is crossed; a value inside the range is left alone.
    if (IsLess(value, minValue))
        WriteValue(minValue);
    else if (IsLess(maxValue, value))
        WriteValue(maxValue);
}

// Refreshes FInternalValue from the stored value before the base class rebuilds the text. The flag
// is cleared last because the text change in the base call may set it. A stored value that cannot
// be used is replaced by 0 within the bounds, or by plain 0 if even that fails.
void TcxCustomSpinEdit::SyncDisplayValue() {
    TcxCustomSpinEditProperties* properties = ActiveProperties();
    Variant editValue = EditValue();
    try {
        if (properties->IsEditValueValid(editValue, InternalFocused()))
            FInternalValue = properties->NormalizeValue(editValue, InternalFocused());
        else
            FInternalValue = properties->NormalizeNumericValue(properties->ClampToBounds(Variant(0)));
    } catch (const Exception&) {
        FInternalValue = Variant(0);
    }
    TcxCustomMaskEdit::SyncDisplayValue();
    FIsCustomText = false;
}

void TcxCustomSpinEdit::SyncEditValueFromText() {
    TcxCustomMaskEdit::SyncEditValueFromText();
    // Keeps the value that steps start from equal to the one just read from the text.
    FInternalValue = EditValue();
}

// A step sets the editor's own value with its text; the text put back is read as the value
// again, or the value spun away from would stay behind what the editor shows and be stored.
void TcxCustomSpinEdit::ResetToStoredValue() {
    AsCustomTextAction([this] { TcxCustomMaskEdit::ResetToStoredValue(); });
}

void TcxCustomSpinEdit::HandleInnerEditChange(TObject* Sender) {
    // The mark set by the key, clipboard and reset methods is turned into the lasting state before
    // the base handler runs, so that code called from there reads Value from the right source. The
    // mark is good for one change and is then cleared.
    FIsCustomText = FIsCustomTextAction;
    TcxCustomMaskEdit::HandleInnerEditChange(Sender);
    FIsCustomTextAction = false;
}

// ---- Keyboard, wheel and mouse

bool TcxCustomSpinEdit::IsSpinKey(Word Key, TShiftState Shift, Integer& AButton) {
    // The arrow keys use the plain increment and the page keys the large one. AButton is set even
    // when the answer is false for lack of Ctrl, so callers must look at the answer first.
    switch (Key) {
        case VK_UP: AButton = sebForward; break;
        case VK_DOWN: AButton = sebBackward; break;
        case VK_PRIOR: AButton = sebFastForward; break;
        case VK_NEXT: AButton = sebFastBackward; break;
        default: return false;
    }
    return !ActiveProperties()->UseCtrlIncrement() || Shift.Contains(ssCtrl);
}

void TcxCustomSpinEdit::DoEditKeyDown(Word& Key, TShiftState Shift) {
    FIsCustomTextAction = false;
    Integer button = 0;
    if (IsSpinKey(Key, Shift, button)) {
        // If the editor cannot start editing, the key is left as it is and no button is shown as
        // pressed.
        if (!DataBinding()->Modified() && !DoEditing()) return;
        // The button is drawn pressed before the step, and stays so until DoEditKeyUp clears the
        // state. Holding the key steps again with each repeated key message; the timer is not
        // involved.
        FPressedState = TcxSpinEditPressedState(button + 1);
        if (MouseCapture()) SetMouseCapture(false);
        ShortRefreshContainer(false);
        Increment(button);
        // Clearing the key keeps the inner editor from also moving the caret.
        Key = 0;
        return;
    }
    StopAutoRepeat();
    // Any key but Escape may be the start of typing. The mark only takes effect if the text then
    // changes.
    if (Key != VK_ESCAPE) FIsCustomTextAction = true;
    // With CanEdit off the key is swallowed, but the OnKeyDown handler still gets to see it.
    if (!ActiveProperties()->CanEdit() && IsSpecialKey(Key, Shift)) {
        if (OnKeyDown()) OnKeyDown()(this, Key, Shift);
        Key = 0;
        return;
    }
    TcxCustomMaskEdit::DoEditKeyDown(Key, Shift);
}

void TcxCustomSpinEdit::DoEditKeyPress(Char& Key) {
    // Both the point and the comma give the locale's decimal separator, so either key works under
    // any regional setting.
    if (Key == u'.' || Key == u',') Key = FormatSettings().DecimalSeparator;
    // Other control characters skip the check and go straight to the base class.
    if (Key >= 32 || Key == VK_BACK || Key == FormatSettings().DecimalSeparator) {
        if (!IsValidCharForProvider(Key)) {
            Key = 0;
            MessageBeep(0);
            return;
        }
        FIsCustomTextAction = true;
    }
    TcxCustomMaskEdit::DoEditKeyPress(Key);
}

void TcxCustomSpinEdit::DoEditKeyUp(Word& Key, TShiftState Shift) {
    FIsCustomTextAction = false;
    TcxCustomMaskEdit::DoEditKeyUp(Key, Shift);
    // Releasing a spin key lets go of the button it held down.
    if ((Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT) && FPressedState != epsNone)
        StopAutoRepeat();
}

// Filters single characters only; whether the whole text is a number is settled later by
// ParseValueText. That is why signs and the exponent letter pass even in an integer editor.
bool TcxCustomSpinEdit::IsValidCharForProvider(Char AChar) {
    TcxCustomSpinEditProperties* properties = ActiveProperties();
    // With CanEdit off only control characters pass, and not backspace, since it would delete
    // text.
    if (!properties->CanEdit()) return AChar < 32 && AChar != VK_BACK;
    // A handler may give meaning to any text, so no character is held back when one is set.
    if (properties->OnGetValue()) return true;
    if (AChar < 32) return true;
    const bool isSign = AChar == u'+' || AChar == u'-';
    const bool isDigit = AChar >= u'0' && AChar <= u'9';
    const bool isExponent = AChar == u'e' || AChar == u'E';
    if (isSign || isDigit || isExponent) return true;
    if (properties->ValueType() == vtFloat && AChar == FormatSettings().DecimalSeparator) return true;
    return properties->ValidChars().test(std::size_t(AChar & 0xFF));
}

// One message makes one plain step however large the delta is; a delta of 0 is taken as handled
// without a step.
bool TcxCustomSpinEdit::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (!CanHandleMouseWheel(Shift)) return TcxCustomMaskEdit::DoMouseWheel(Shift, WheelDelta, MousePos);
    if (WheelDelta < 0)
        Increment(sebBackward);
    else if (WheelDelta > 0)
        Increment(sebForward);
    return true;
}

void TcxCustomSpinEdit::DoButtonDown(Integer AButtonVisibleIndex) {
    TcxCustomMaskEdit::DoButtonDown(AButtonVisibleIndex);
    // A button held by a key blocks the mouse from stepping as well.
    if (FPressedState != epsNone) return;
    if (AButtonVisibleIndex < 0 || AButtonVisibleIndex >= ViewInfo()->ButtonCount()) return;
    // The first step comes at once. The timer, with a longer wait of 400 ms before its first tick,
    // takes over only if the button stays down and the data can be changed.
    Increment(ViewInfo()->Buttons(AButtonVisibleIndex)->ButtonIndex);
    if (ActiveProperties()->ReadOnly() || !DataBinding()->IsDataAvailable()) return;
    StopTimer();
    FTimer = std::make_unique<TcxTimer>(nullptr);
    FTimer->SetInterval(400);
    FTimer->SetOnTimer([this](TObject* Sender) { HandleTimer(Sender); });
}

void TcxCustomSpinEdit::HandleTimer(TObject*) {
    if (!FTimer) return;
    FInTimer = true;
    {
        TScopeGuard done([this] { FInTimer = false; });
        // After the first wait the repeat runs every 100 ms. The interval itself tells the first
        // tick from the later ones, so the 400 here and in DoButtonDown must stay the same.
        if (FTimer->Interval() == 400) FTimer->SetInterval(100);
        // The pressed button is looked up on every tick: moving the pointer off it pauses the
        // steps, and the timer goes on.
        const Integer pressed = ViewInfo()->PressedButton;
        if (pressed >= 0 && pressed < ViewInfo()->ButtonCount()) Increment(ViewInfo()->Buttons(pressed)->ButtonIndex);
    }
    // FInTimer is false again by now, so a stop asked for during the tick is carried out here.
    if (FTimerStopped) StopTimer();
}

// May be called from within a tick, for example when a step's event handler moves the focus.
// Deleting the timer then would destroy it under its own running handler, so it is only disabled
// and the rest is left to HandleTimer.
void TcxCustomSpinEdit::StopTimer() {
    FTimerStopped = false;
    if (!FTimer) return;
    if (FInTimer) {
        // Freed once its own tick returns.
        FTimer->SetEnabled(false);
        FTimerStopped = true;
        return;
    }
    FTimer.reset();
}

// Ends any kind of held button, by mouse or by key, and is called on every event that can end it.
// It does no harm when nothing is held.
void TcxCustomSpinEdit::StopAutoRepeat() {
    StopTimer();
    TcxCustomEditViewInfo* viewInfo = ViewInfo();
    // The count may be 0 when the buttons are hidden, hence the min.
    for (Integer i = 0; i < std::min(2, viewInfo->ButtonCount()); ++i)
        if (viewInfo->Buttons(i)->Data.State == ebsPressed) viewInfo->Buttons(i)->Data.State = ebsNormal;
    if (FPressedState != epsNone) {
        FPressedState = epsNone;
        if (HandleAllocated()) ShortRefreshContainer(false);
    }
    if (MouseCapture()) SetMouseCapture(false);
}

void TcxCustomSpinEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TcxCustomMaskEdit::MouseDown(Button, Shift, X, Y);
    // A press outside every button and part ends a repeat still running.
    if (ViewInfo()->GetPartAtPoint(TPoint{X, Y}) < 0) StopAutoRepeat();
}

void TcxCustomSpinEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TcxCustomMaskEdit::MouseUp(Button, Shift, X, Y);
    StopAutoRepeat();
}

void TcxCustomSpinEdit::FocusChanged() {
    TcxCustomMaskEdit::FocusChanged();
    // After the focus has moved, the key-up message goes to another window, so a held button would
    // otherwise stay pressed.
    StopAutoRepeat();
}

bool TcxCustomSpinEdit::RefreshViewState(const TPoint& P, TcxMouseButton AButton, bool AIsMouseEvent,
                                         TShiftState AShift) {
    const bool result = TcxCustomMaskEdit::RefreshViewState(P, AButton, AIsMouseEvent, AShift);
    TcxCustomEditViewInfo* viewInfo = ViewInfo();
    // With no button pressed and none holding the capture, nothing is left for the timer to
    // repeat.
    if (FTimer && viewInfo->ButtonCount() > 0 && viewInfo->PressedButton == -1 && CaptureButtonVisibleIndex() == -1)
        StopTimer();
    return result;
}

// ==== Published editors

TcxSpinEdit::TcxSpinEdit(TComponent* AOwner) : TcxCustomSpinEdit(AOwner) { InitializeEdit(); }
// Both constructors initialize here, when the base parts of the editor are complete.
TcxSpinEdit::TcxSpinEdit(TComponent* AOwner, bool AIsInplace) : TcxCustomSpinEdit(AOwner, AIsInplace) {
    InitializeEdit();
}

// ==== Filter helper

TcxFilterControlOperators TcxFilterSpinEditHelper::GetSupportedFilterOperators(TcxCustomEditProperties*,
                                                                               TcxValueTypeClass, bool AExtendedSet) {
    // Comparisons and blank tests are offered in both sets; the ranges and lists come only with
    // the extended one.
    TcxFilterControlOperators operators;
    for (TcxFilterControlOperator op :
         {fcoEqual, fcoNotEqual, fcoLess, fcoLessEqual, fcoGreater, fcoGreaterEqual, fcoBlanks, fcoNonBlanks})
        operators.Include(op);
    if (AExtendedSet)
        for (TcxFilterControlOperator op : {fcoBetween, fcoNotBetween, fcoInList, fcoNotInList}) operators.Include(op);
    return operators;
}

void TcxFilterSpinEditHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                   TcxCustomEditProperties* AEditProperties, bool AHasButtons) {
    TcxFilterMaskEditHelper::InitializeProperties(AProperties, AEditProperties, AHasButtons);
    // The filter value has to be typed even where the edited column allows stepping only. This
    // comes after the base call, which may set CanEdit from the source properties.
    if (auto* properties = dynamic_cast<TcxCustomSpinEditProperties*>(AProperties)) properties->SetCanEdit(true);
}

// ==== Unit life

void cxSpinEditInitialization() {
    // Nothing is registered unless this call is the one that starts the unit; the finalization
    // asks in the same way before it undoes anything.
    if (!spinEditUnitStarts.Start()) return;
    RegisterEditPropertiesAndFilterHelper(TcxSpinEditProperties::StaticClass(),
                                          LoadResString(&scxSEditRepositorySpinItem),
                                          TcxFilterSpinEditHelper::StaticClass());
    // Lets the streaming system find the class by its name.
    RegisterClass(TcxSpinEdit::StaticClass());
}

void cxSpinEditFinalization() {
    if (!spinEditUnitStarts.Finish()) return;
    UnregisterFilterHelper(TcxSpinEditProperties::StaticClass(), TcxFilterSpinEditHelper::StaticClass());
}

// ---- Published properties

namespace {

using TSpinProperties = TcxCustomSpinEditProperties;
using TTextProperties = TcxCustomTextEditProperties;

// The constant exists for its initializer, which publishes the properties while the program's
// static objects are set up; nothing reads it afterwards. The defaults given have to match the
// values a new object starts with, since a property at its default is left out of the stored form.
[[maybe_unused]] const bool spinEditButtonsPublished = PublishProperties(
    TcxSpinEditButtons::StaticClass(),
    {PublishedProperty(u"Position", &TcxSpinEditButtons::Position, &TcxSpinEditButtons::SetPosition).Default(sbpVert),
     PublishedProperty(u"ShowFastButtons", &TcxSpinEditButtons::ShowFastButtons,
                       &TcxSpinEditButtons::SetShowFastButtons)
         .Default(false),
     PublishedProperty(u"Visible", &TcxSpinEditButtons::Visible, &TcxSpinEditButtons::SetVisible).Default(true)});

[[maybe_unused]] const bool spinEditPropertiesValuesPublished = PublishProperties(
    TcxSpinEditPropertiesValues::StaticClass(),
    {PublishedProperty(u"ValueType", &TcxSpinEditPropertiesValues::ValueType,
                       &TcxSpinEditPropertiesValues::SetValueType)
         .Default(false)});

// MaxValue and MinValue are stored when assigned or not zero, so that a bound set explicitly to 0
// is kept. The && runs the unpublishing only after the publishing has succeeded.
[[maybe_unused]] const bool spinEditPropertiesPublished = PublishProperties(
    TcxSpinEditProperties::StaticClass(),
    {cxEditPublished::AssignedValues(),
     PublishedProperty(u"CanEdit", &TSpinProperties::CanEdit, &TSpinProperties::SetCanEdit).Default(true),
     cxEditPublished::DisplayFormat<TSpinProperties>(),
     cxEditPublished::EchoMode(),
     cxEditPublished::EditFormat<TSpinProperties>(),
     PublishedProperty(u"ExceptionOnInvalidInput", &TSpinProperties::ExceptionOnInvalidInput,
                       &TSpinProperties::SetExceptionOnInvalidInput)
         .Default(false),
     cxEditPublished::HideSelection(),
     StoredWhen<TSpinProperties>(
         PublishedProperty(u"Increment", &TSpinProperties::Increment, &TSpinProperties::SetIncrement),
         [](TSpinProperties* P) { return P->IsIncrementStored(); }),
     StoredWhen<TSpinProperties>(
         PublishedProperty(u"LargeIncrement", &TSpinProperties::LargeIncrement, &TSpinProperties::SetLargeIncrement),
         [](TSpinProperties* P) { return P->IsLargeIncrementStored(); }),
     StoredWhen<TSpinProperties>(
         PublishedProperty(u"MaxValue", &TcxCustomEditProperties::MaxValue, &TcxCustomEditProperties::SetMaxValue),
         [](TSpinProperties* P) { return P->AssignedValues()->MaxValue() || P->MaxValue() != 0; }),
     StoredWhen<TSpinProperties>(
         PublishedProperty(u"MinValue", &TcxCustomEditProperties::MinValue, &TcxCustomEditProperties::SetMinValue),
         [](TSpinProperties* P) { return P->AssignedValues()->MinValue() || P->MinValue() != 0; }),
     cxEditPublished::Nullstring(),
     cxEditPublished::PasswordChar(),
     PublishedProperty(u"SpinButtons", &TSpinProperties::SpinButtons, &TSpinProperties::SetSpinButtons),
     PublishedProperty(u"UseCtrlIncrement", &TSpinProperties::UseCtrlIncrement,
                       &TSpinProperties::SetUseCtrlIncrement)
         .Default(false),
     cxEditPublished::UseDisplayFormatWhenEditing(),
     cxEditPublished::UseNullString(),
     StoredWhen<TSpinProperties>(
         PublishedProperty(u"ValueType", &TSpinProperties::ValueType, &TSpinProperties::SetValueType),
         [](TSpinProperties* P) { return P->IsValueTypeStored(); }),
     cxEditPublished::ImeMode(),
     cxEditPublished::ImeName(),
     PublishedProperty(u"OnGetValue", &TSpinProperties::OnGetValue, &TSpinProperties::SetOnGetValue)}) &&
    // The spin buttons are the editor's own, not a stored collection.
    UnpublishInherited(TcxSpinEditProperties::StaticClass(),
                       {u"Buttons", u"ClickKey", u"OnButtonClick", u"OnClosePopup", u"UseMouseWheel"});

// The chain stops at the first call that answers false, so the inherited names are published only
// once the editor's own properties are in place.
[[maybe_unused]] const bool spinEditPublished = PublishProperties(
    TcxSpinEdit::StaticClass(),
    {PublishedPropertyOf<TcxSpinEdit>(u"Properties", &TcxSpinEdit::Properties, &TcxSpinEdit::SetProperties),
     PublishedPropertyOf<TcxSpinEdit>(u"Style", &TcxSpinEdit::Style, &TcxSpinEdit::SetStyle),
     PublishedPropertyOf<TcxSpinEdit>(u"StyleDisabled", &TcxSpinEdit::StyleDisabled, &TcxSpinEdit::SetStyleDisabled),
     PublishedPropertyOf<TcxSpinEdit>(u"StyleFocused", &TcxSpinEdit::StyleFocused, &TcxSpinEdit::SetStyleFocused),
     PublishedPropertyOf<TcxSpinEdit>(u"StyleHot", &TcxSpinEdit::StyleHot, &TcxSpinEdit::SetStyleHot),
     // After the properties, so that a stored value meets its bounds and kind.
     StoredWhen<TcxSpinEdit>(PublishedPropertyOf<TcxSpinEdit>(u"Value", &TcxSpinEdit::Value, &TcxSpinEdit::SetValue),
                             [](TcxSpinEdit* E) { return !VarIsNullOrEmpty(E->Value()) && E->Value().AsDouble() != 0; })}) &&
    PublishInherited(TcxSpinEdit::StaticClass(), {u"BeepOnEnter"}) &&
    PublishInherited(TcxSpinEdit::StaticClass(), cxEditPublished::TextEditorControlProperties()) &&
    PublishInherited(TcxSpinEdit::StaticClass(), cxEditPublished::EditorEvents());

}  // namespace
