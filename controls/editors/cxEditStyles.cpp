// Edit styles: the button and drop-down look added to the container style, read through the
// controller chain with per-state fallbacks, and the process-wide default edit style
// controller.

#include "controls/editors/cxEdit.h"

#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Updating.h"

#include <array>

namespace {

// Shared by the whole process: cxEditInitialization creates it, StandardStyleController and the
// two getters hand it out, and cxEditFinalization sets it to null before deleting it. Code that
// reads it outside that span gets null.
TcxEditStyleController* defaultEditStyleController = nullptr;

// Indexed by a value's distance from svButtonStyle, so the order here must match the enum:
// distance 0 gives "ButtonStyle". A name moved or left out would shift the names after it.
const std::array<const char16_t*, 6> editStyleValueNames = {u"ButtonStyle", u"ButtonTransparency",
                                                             u"PopupBorderStyle", u"GradientButtons",
                                                             u"Gradient", u"GradientDirection"};

// Needed because a function returning TcxEditStyleController* does not convert to a pointer to a
// function returning TcxStyleController*, although the returned pointers themselves convert.
TcxStyleController* DefaultEditStyleControllerAsStandard() { return defaultEditStyleController; }

}  // namespace

// Null before cxEditInitialization has run and again from the moment cxEditFinalization starts
// deleting the controller, so callers must check it.
TcxEditStyleController* DefaultEditStyleController() { return defaultEditStyleController; }

TcxContainerStyle* CreateEditStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle,
                                   TcxContainerStateItem AState) {
    return new TcxEditStyle(AOwner, ADirectAccessMode, AParentStyle, AState);
}

// ---- TcxCustomEditStyle

TcxCustomEditStyle::TcxCustomEditStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle,
                                       TcxContainerStateItem AState)
    : TcxContainerStyle(AOwner, ADirectAccessMode, AParentStyle, AState) {
    // The container style chose its standard controller before this class could answer.
    if (IsBaseStyle() && !ADirectAccessMode) SetStyleController(nullptr);
}

// Picks the controller a style falls back on when it has none of its own. Null means there is
// none, and values then come from the style itself or its fallbacks.
TcxStyleController* TcxCustomEditStyle::StandardStyleController() {
    // A direct-access style is read without any controller, which matches the short path in
    // ReadEditValue.
    if (DirectAccessMode()) return nullptr;
    // An in-place editor must not pick up the process-wide look. A style without a container
    // passes this test and still gets the default controller.
    if (TcxContainer* container = Container(); container && container->IsInplace()) return nullptr;
    return defaultEditStyleController;
}

// Splits the value range in three: values below svButtonStyle belong to the container style,
// values above svGradientDirection have no name, and those between are looked up in the table.
// Adding an edit value means extending both the table and the upper bound.
bool TcxCustomEditStyle::GetStyleValueName(TcxContainerStyleValue AStyleValue, String& StyleValueName) {
    if (AStyleValue < svButtonStyle) return TcxContainerStyle::GetStyleValueName(AStyleValue, StyleValueName);
    if (AStyleValue > svGradientDirection) {
        // Cleared so that the caller does not keep a name from an earlier call along with the
        // false result.
        StyleValueName.clear();
        return false;
    }
    // The array access is unchecked; the two range tests above are what keep the index inside the
    // table.
    StyleValueName = editStyleValueNames[std::size_t(AStyleValue - svButtonStyle)];
    return true;
}

// svButtonStyle is absent from the set, in line with SetButtonStyle, which writes to the state
// style it is called on, while the other edit setters forward to the base style.
TcxContainerStyleValues TcxCustomEditStyle::HiddenExtendedStyleValues() {
    return {svEdges,       svFont,          svHotTrack,         svShadow,   svTransparentBorder,
            svButtonTransparency, svPopupBorderStyle, svGradientButtons, svGradient, svGradientDirection};
}

// Looks for an assigned value in this style first, then recursively in the style its controller
// supplies, so the nearest assignment wins. On false AValue is left untouched, and the caller has
// to supply a value itself.
template <typename T>
bool TcxCustomEditStyle::FindEditValue(TcxContainerStyleValue ABit, T TcxCustomEditStyle::*AField, T& AValue) {
    if (HasOwnAssignedValue(ABit)) {
        AValue = this->*AField;
        return true;
    }
    // The same field pointer and bit are passed on, so each controller in the chain answers for
    // the same value. The search ends at the first style without a controller style.
    TcxCustomEditStyle* controllerStyle = EditControllerStyle();
    return controllerStyle && controllerStyle->FindEditValue(ABit, AField, AValue);
}

// Resolves a value in a fixed order: own assignment, controller chain, then the fallback. For a
// state style the fallback asks the parent style, which repeats the same order. Example: nothing
// assigned on a state style or its controllers, and bts3D set on its parent: ButtonStyle() returns
// bts3D. With nothing set anywhere the base style ends the search with btsDefault.
template <typename T>
T TcxCustomEditStyle::ReadEditValue(TcxContainerStyleValue ABit, T TcxCustomEditStyle::*AField,
                                    T (TcxCustomEditStyle::*AFallback)()) {
    // Direct access skips the controllers: the own value if assigned, otherwise the fallback.
    if (DirectAccessMode()) return HasOwnAssignedValue(ABit) ? this->*AField : (this->*AFallback)();
    T value{};
    return FindEditValue(ABit, AField, value) ? value : (this->*AFallback)();
}

// Stores the value, marks it as assigned and then signals, so listeners already read the new
// state.
template <typename T>
void TcxCustomEditStyle::WriteEditValue(TcxContainerStyleValue ABit, T TcxCustomEditStyle::*AField, const T& AValue) {
    // Equality alone is not enough to return early. If btsDefault is only read through the
    // fallback, writing btsDefault must still mark it as assigned, or a controller set later would
    // override it.
    if (HasOwnAssignedValue(ABit) && this->*AField == AValue) return;
    this->*AField = AValue;
    IncludeOwnAssignedValue(ABit);
    SignalChanged();
}

// True also when only a controller in the chain assigns the value; a value that comes from a
// fallback counts as not assigned. The locals exist just to give FindEditValue its type and a
// target, and their contents are dropped.
bool TcxCustomEditStyle::IsValueAssigned(TcxContainerStyleValue AValue) {
    switch (static_cast<Integer>(AValue)) {  // the edit style extends the container's values
        case svButtonStyle: {
            TcxEditButtonStyle value;
            return FindEditValue(AValue, &TcxCustomEditStyle::FButtonStyle, value);
        }
        case svButtonTransparency: {
            TcxEditButtonTransparency value;
            return FindEditValue(AValue, &TcxCustomEditStyle::FButtonTransparency, value);
        }
        case svPopupBorderStyle: {
            TcxEditPopupBorderStyle value;
            return FindEditValue(AValue, &TcxCustomEditStyle::FPopupBorderStyle, value);
        }
        case svGradientButtons: {
            bool value;
            return FindEditValue(AValue, &TcxCustomEditStyle::FGradientButtons, value);
        }
        case svGradient: {
            bool value;
            return FindEditValue(AValue, &TcxCustomEditStyle::FGradient, value);
        }
        case svGradientDirection: {
            TcxEditGradientDirection value;
            return FindEditValue(AValue, &TcxCustomEditStyle::FGradientDirection, value);
        }
        default: return TcxContainerStyle::IsValueAssigned(AValue);
    }
}

// ---- Values

TcxEditButtonStyle TcxCustomEditStyle::ButtonStyle() {
    return ReadEditValue(svButtonStyle, &TcxCustomEditStyle::FButtonStyle, &TcxCustomEditStyle::FallbackButtonStyle);
}

TcxEditButtonTransparency TcxCustomEditStyle::ButtonTransparency() {
    return ReadEditValue(svButtonTransparency, &TcxCustomEditStyle::FButtonTransparency,
                         &TcxCustomEditStyle::FallbackButtonTransparency);
}

bool TcxCustomEditStyle::Gradient() {
    return ReadEditValue(svGradient, &TcxCustomEditStyle::FGradient, &TcxCustomEditStyle::FallbackGradient);
}

bool TcxCustomEditStyle::GradientButtons() {
    return ReadEditValue(svGradientButtons, &TcxCustomEditStyle::FGradientButtons,
                         &TcxCustomEditStyle::FallbackGradientButtons);
}

TcxEditGradientDirection TcxCustomEditStyle::GradientDirection() {
    return ReadEditValue(svGradientDirection, &TcxCustomEditStyle::FGradientDirection,
                         &TcxCustomEditStyle::FallbackGradientDirection);
}

// Null when the style has no container or when its container is not an edit, so callers must check
// the result.
TcxCustomEdit* TcxCustomEditStyle::Edit() { return dynamic_cast<TcxCustomEdit*>(Container()); }

TcxEditPopupBorderStyle TcxCustomEditStyle::PopupBorderStyle() {
    return ReadEditValue(svPopupBorderStyle, &TcxCustomEditStyle::FPopupBorderStyle,
                         &TcxCustomEditStyle::FallbackPopupBorderStyle);
}

// This flag has no assigned bit, so neither controllers nor fallbacks take part: the base style
// holds the one value and the state styles read it from there.
bool TcxCustomEditStyle::PopupCloseButton() {
    return IsBaseStyle() ? FPopupCloseButton : EditBaseStyle()->PopupCloseButton();
}

// The button style is per state; the other values are written on the normal-state style.
void TcxCustomEditStyle::SetButtonStyle(TcxEditButtonStyle Value) {
    WriteEditValue(svButtonStyle, &TcxCustomEditStyle::FButtonStyle, Value);
}

void TcxCustomEditStyle::SetButtonTransparency(TcxEditButtonTransparency Value) {
    // A state style passes the write on to the base style and stops, so the value and its assigned
    // bit end up in one place. The setters below do the same.
    if (!IsBaseStyle()) return EditBaseStyle()->SetButtonTransparency(Value);
    WriteEditValue(svButtonTransparency, &TcxCustomEditStyle::FButtonTransparency, Value);
}

void TcxCustomEditStyle::SetGradient(bool Value) {
    if (!IsBaseStyle()) return EditBaseStyle()->SetGradient(Value);
    WriteEditValue(svGradient, &TcxCustomEditStyle::FGradient, Value);
}

void TcxCustomEditStyle::SetGradientButtons(bool Value) {
    if (!IsBaseStyle()) return EditBaseStyle()->SetGradientButtons(Value);
    WriteEditValue(svGradientButtons, &TcxCustomEditStyle::FGradientButtons, Value);
}

void TcxCustomEditStyle::SetGradientDirection(TcxEditGradientDirection Value) {
    if (!IsBaseStyle()) return EditBaseStyle()->SetGradientDirection(Value);
    WriteEditValue(svGradientDirection, &TcxCustomEditStyle::FGradientDirection, Value);
}

void TcxCustomEditStyle::SetPopupBorderStyle(TcxEditPopupBorderStyle Value) {
    if (!IsBaseStyle()) return EditBaseStyle()->SetPopupBorderStyle(Value);
    WriteEditValue(svPopupBorderStyle, &TcxCustomEditStyle::FPopupBorderStyle, Value);
}

void TcxCustomEditStyle::SetPopupCloseButton(bool Value) {
    if (!IsBaseStyle()) return EditBaseStyle()->SetPopupCloseButton(Value);
    // A plain comparison is enough here, since there is no assigned mark that a repeated value
    // could still have to set.
    if (FPopupCloseButton == Value) return;
    FPopupCloseButton = Value;
    SignalChanged();
}

// ---- Fallbacks: the normal-state style's defaults, the other states follow it

static TcxCustomEditStyle* EditParentStyleOf(TcxContainerStyle* AStyle) {
    // The cast is unchecked: the parent of an edit style must itself be an edit style. The
    // fallbacks call this only after IsBaseStyle() has returned false.
    return static_cast<TcxCustomEditStyle*>(AStyle->ParentStyle());
}

// Calls the parent's public getter rather than reading its field, so the parent's own controllers
// are consulted before the default. The fallbacks below work the same way, each with its own
// default.
TcxEditButtonStyle TcxCustomEditStyle::FallbackButtonStyle() {
    return IsBaseStyle() ? btsDefault : EditParentStyleOf(this)->ButtonStyle();
}

TcxEditButtonTransparency TcxCustomEditStyle::FallbackButtonTransparency() {
    return IsBaseStyle() ? ebtNone : EditParentStyleOf(this)->ButtonTransparency();
}

bool TcxCustomEditStyle::FallbackGradient() { return IsBaseStyle() ? false : EditParentStyleOf(this)->Gradient(); }

bool TcxCustomEditStyle::FallbackGradientButtons() {
    return IsBaseStyle() ? false : EditParentStyleOf(this)->GradientButtons();
}

TcxEditGradientDirection TcxCustomEditStyle::FallbackGradientDirection() {
    return IsBaseStyle() ? dirDown : EditParentStyleOf(this)->GradientDirection();
}

TcxEditPopupBorderStyle TcxCustomEditStyle::FallbackPopupBorderStyle() {
    return IsBaseStyle() ? epbsDefault : EditParentStyleOf(this)->PopupBorderStyle();
}

// ---- Copying

void TcxCustomEditStyle::Assign(TPersistent* Source) {
    // Any other kind of source, null included, has no edit fields to copy and is left to the
    // container style.
    auto* source = dynamic_cast<TcxCustomEditStyle*>(Source);
    if (!source) {
        TcxContainerStyle::Assign(Source);
        return;
    }
    BeginUpdate();
    ThenClosing(
        [this, source] {
            // Fields are copied directly instead of through the setters. Those would mark each
            // value as assigned, signal once per field and, on a state style, write to the base
            // style instead of this one.
            FButtonStyle = source->FButtonStyle;
            FButtonTransparency = source->FButtonTransparency;
            FGradient = source->FGradient;
            FGradientButtons = source->FGradientButtons;
            FGradientDirection = source->FGradientDirection;
            FPopupBorderStyle = source->FPopupBorderStyle;
            FPopupCloseButton = source->FPopupCloseButton;
            TcxContainerStyle::Assign(source);
        },
        [this] {
            // The signal is raised while the update lock is still held; EndUpdate releases the
            // lock afterwards.
            SignalChanged();
            EndUpdate();
        });
}

// The three setters run inside one update, so the style is not announced with only part of the
// view parameters taken over.
void TcxCustomEditStyle::Init(const TcxViewParams& AParams) {
    WhileUpdating(this, [this, &AParams] {
        SetColor(AParams.Color);
        SetFont(AParams.Font);
        SetTextColor(AParams.TextColor);
    });
}

// ---- Published properties

namespace {

// Makes the style decide whether a property is stored, in place of a comparison with a default.
// That matters because the published getters return the resolved value, which may come from a
// controller or a fallback and not from this style.
TPropInfo EditValueStoredWhenAssigned(TPropInfo AProp, TcxContainerStyleValue AValue) {
    AProp.NoDefault();
    // AValue is captured by copy because the function is kept in the property record and runs long
    // after this call has returned.
    AProp.StoredFunc = [AValue](TObject* AObject) {
        return QvPropTarget<TcxCustomEditStyle>(AObject)->IsEditValueStored(AValue);
    };
    return AProp;
}

// The constant exists for its initialiser: the registration runs during static initialisation,
// before any code asks for the properties by name. The accessors are members of
// TcxCustomEditStyle, but the properties are published on TcxEditStyle.
[[maybe_unused]] const bool editStylePublished = PublishProperties(
    TcxEditStyle::StaticClass(),
    {EditValueStoredWhenAssigned(PublishedProperty(u"BorderStyle", &TcxCustomEditStyle::EditBorderStyle,
                                                   &TcxCustomEditStyle::SetEditBorderStyle),
                                 svBorderStyle),
     EditValueStoredWhenAssigned(PublishedProperty(u"ButtonStyle", &TcxCustomEditStyle::ButtonStyle,
                                                   &TcxCustomEditStyle::SetButtonStyle),
                                 svButtonStyle),
     EditValueStoredWhenAssigned(PublishedProperty(u"ButtonTransparency", &TcxCustomEditStyle::ButtonTransparency,
                                                   &TcxCustomEditStyle::SetButtonTransparency),
                                 svButtonTransparency),
     EditValueStoredWhenAssigned(
         PublishedProperty(u"Gradient", &TcxCustomEditStyle::Gradient, &TcxCustomEditStyle::SetGradient), svGradient),
     EditValueStoredWhenAssigned(PublishedProperty(u"GradientDirection", &TcxCustomEditStyle::GradientDirection,
                                                   &TcxCustomEditStyle::SetGradientDirection),
                                 svGradientDirection),
     EditValueStoredWhenAssigned(PublishedProperty(u"PopupBorderStyle", &TcxCustomEditStyle::PopupBorderStyle,
                                                   &TcxCustomEditStyle::SetPopupBorderStyle),
                                 svPopupBorderStyle)});

// An editors' style controller also tells a handler in the form when its styles change.
[[maybe_unused]] const bool editStyleControllerPublished = PublishProperties(
    TcxEditStyleController::StaticClass(),
    {PublishedProperty(u"OnStyleChanged", &TcxStyleController::OnStyleChanged, &TcxStyleController::SetOnStyleChanged)});

}  // namespace

// ---- TcxEditStyleController

TcxEditStyleController::TcxEditStyleController(TComponent* AOwner) : TcxStyleController(AOwner) { CreateStyles(); }

void cxEditGlyphsInitialization();
void cxEditGlyphsFinalization();

void cxEditInitialization() {
    // A repeated call finds the controller in place and does nothing, so the glyphs are not set up
    // twice.
    if (defaultEditStyleController) return;
    cxEditGlyphsInitialization();
    defaultEditStyleController = new TcxEditStyleController(nullptr);
    // Installed last, once the controller exists, so that the function does not hand out null
    // after a completed start.
    SetStandardStyleControllerFunc(DefaultEditStyleControllerAsStandard);
}

void cxEditPropertiesFinalization();

void cxEditFinalization() {
    // Takes things down in the reverse order of the start: the properties go while the controller
    // and glyphs still exist, the controller goes next, and the glyphs go last.
    cxEditPropertiesFinalization();
    SetStandardStyleControllerFunc(nullptr);
    // No longer the standard one while it goes: the styles it frees would take it back as
    // their standard controller and keep it past its end.
    TcxEditStyleController* going = defaultEditStyleController;
    // From here StandardStyleController returns null, which is what the styles freed by the delete
    // below will see.
    defaultEditStyleController = nullptr;
    delete going;
    cxEditGlyphsFinalization();
}
