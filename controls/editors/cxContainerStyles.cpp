// The state styles and the style controller: assigned values, the controller chain, the
// fallbacks and the change notification.

#include "controls/editors/cxContainer.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Updating.h"

#include <algorithm>

namespace {

// While this is null there is no standard controller, and a style without an explicit controller
// has none at all.
TcxStandardStyleControllerFunc standardStyleControllerFunc = nullptr;

// Indexed by TcxContainerStyleValue, so the order must match that enumeration and the length must
// match GetStyleValueCount.
constexpr std::array<const char16_t*, 10> containerStyleValueNames = {
    u"BorderColor", u"BorderStyle", u"Color",     u"Edges",     u"Font",
    u"HotTrack",    u"Shadow",      u"TextColor", u"TextStyle", u"TransparentBorder"};

// Ultra flat is also the result for a kind outside the listed cases.
TcxContainerBorderStyle BorderStyleForKind(TcxLookAndFeelKind AKind) {
    switch (AKind) {
        case lfFlat: return cbsFlat;
        case lfStandard: return cbs3D;
        case lfOffice11: return cbsOffice11;
        case lfUltraFlat: break;
    }
    return cbsUltraFlat;
}

// The border a focused or hot style shows over its parent's.
TcxContainerBorderStyle HighlightedBorderStyle(TcxContainerBorderStyle AParentStyle) {
    switch (AParentStyle) {
        case cbsNone: return cbsFlat;
        case cbsSingle: return cbsThick;
        case cbsFlat: return cbs3D;
        // The remaining styles have no stronger form here, so a cbsOffice11 parent keeps
        // cbsOffice11 when highlighted.
        default: return AParentStyle;
    }
}

}  // namespace

TcxContainerStyle* CreateContainerStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle,
                                        TcxContainerStateItem AState) {
    return new TcxContainerStyle(AOwner, ADirectAccessMode, AParentStyle, AState);
}

void SetStandardStyleControllerFunc(TcxStandardStyleControllerFunc AFunc) { standardStyleControllerFunc = AFunc; }

// ---- TcxContainerStyle: life

TcxContainerStyle::TcxContainerStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle,
                                     TcxContainerStateItem AState)
    : TcxInterfacedPersistent(AOwner), FDirectAccessMode(ADirectAccessMode), FOwner(AOwner), FState(AState) {
    // A normal style drops any parent passed in. The other states keep theirs and lean on it for
    // fallbacks and shared values.
    if (AState != csNormal) FParentStyle = AParentStyle;
    // In direct access mode these four bits are set from the start, so lookups for them stop at
    // this style and do not go on to a controller.
    if (ADirectAccessMode)
        FAssignedValues = {svColor, svFont, svTextColor, svTextStyle};
    // Only a normal style outside direct access owns a font. StyleData.Font then points at the
    // owned object, whereas in direct access it holds whatever pointer SetFont received.
    if (IsBaseStyle() && !ADirectAccessMode) {
        FOwnFont = std::make_unique<TFont>();
        // Edits made straight to the font object reach the style through this event, which marks
        // the font assigned.
        FOwnFont->SetOnChange([this](TObject* Sender) { HandleFontChange(Sender); });
        StyleData.Font = FOwnFont.get();
    }
    FVisibleFont = std::make_unique<TFont>();
    if (IsBaseStyle()) {
        // The look and feel must exist before SetStyleController runs, because joining a
        // controller gives it the controller's look and feel as master.
        FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
        FLookAndFeel->SetOnChanged([this](TcxLookAndFeel*, TcxLookAndFeelValues) { SignalChanged(); });
        // Null selects the standard controller, if one is available.
        SetStyleController(nullptr);
    }
}

TcxContainerStyle::~TcxContainerStyle() {
    // Set first, so that changes raised while detaching and tearing down do not reach FOnChanged.
    FIsDestroying = true;
    // Detaching comes before the look and feel is released, since RemoveStyleListener still clears
    // that object's master.
    if (IsBaseStyle() && FStyleController) FStyleController->RemoveStyleListener(this);
    FLookAndFeel.reset();
    FVisibleFont.reset();
    FOwnFont.reset();
}

TcxContainer* TcxContainerStyle::Container() { return dynamic_cast<TcxContainer*>(FOwner); }

// The state styles share the controller attached to their base style and hold none of their own.
TcxStyleController* TcxContainerStyle::ActiveStyleController() { return BaseStyle()->FStyleController; }

TcxStyleController* TcxContainerStyle::StandardStyleController() {
    return standardStyleControllerFunc ? standardStyleControllerFunc() : nullptr;
}

// The standard controller is reported as null, so a default attachment can't be mistaken for an
// explicit choice.
TcxStyleController* TcxContainerStyle::ReadStyleController() {
    TcxStyleController* controller = ActiveStyleController();
    return controller == StandardStyleController() ? nullptr : controller;
}

// ---- Update and notification

void TcxContainerStyle::BeginUpdate() { ++FUpdateCount; }

// Only the outermost call notifies. After two BeginUpdate calls and three changes, the first
// EndUpdate lowers the count to 1 and stays silent, and the second reaches 0 and signals once. A
// call without a matching BeginUpdate does nothing.
void TcxContainerStyle::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FModified) SignalChanged();
}

// While updates are locked only FModified is recorded, for EndUpdate to act on. The flag is
// cleared before the handler runs, so a change made inside the handler is tracked afresh. Direct
// access styles do not notify.
void TcxContainerStyle::SignalChanged() {
    FModified = true;
    if (FUpdateCount != 0) return;
    FModified = false;
    if (!FIsDestroying && !FDirectAccessMode && FOnChanged) FOnChanged(this);
}

void TcxContainerStyle::HandleFontChange(TObject*) {
    // The lock count separates internal font refreshes from real edits. Without it, a font
    // inherited from a controller would become an assigned one and stop following the controller.
    if (FFontAssignedValueLockCount <= 0) FAssignedValues.Include(svFont);
    SignalChanged();
}

void TcxContainerStyle::HandleControllerChanged(TcxStyleController*) {
    // The font is refreshed before the signal so that handlers already see the new controller's
    // font.
    RefreshFont();
    SignalChanged();
}

void TcxContainerStyle::HandleControllerFreed(TcxStyleController* AController) {
    // Falls back to the standard controller. A notice from a controller that is no longer attached
    // is ignored.
    if (AController == ActiveStyleController()) SetStyleController(nullptr);
}

// ---- Assigned lookup through the controller chain

TcxContainerStyle* TcxContainerStyle::ControllerStyle() {
    // Looks in the controller's style for the same state, so a hot style consults the controller's
    // hot style, not its normal one.
    TcxStyleController* controller = ActiveStyleController();
    return controller ? controller->Styles()->Items(FState) : nullptr;
}

// Generates one lookup per value: the style's own field if its bit is set, otherwise the
// controller's style for the same state, and so on along the chain. The nearest assignment wins.
// When false is returned AValue is untouched, so the caller must use its fallback. The recursion
// ends because SetStyleController refuses a controller that leads back to the same style.
#define QV_FIND_ASSIGNED(Name, Type, Bit, Field)                                   \
    bool TcxContainerStyle::FindAssigned##Name(Type& AValue) {                     \
        if (FAssignedValues.Contains(Bit)) {                                       \
            AValue = Field;                                                        \
            return true;                                                           \
        }                                                                          \
        TcxContainerStyle* controllerStyle = ControllerStyle();                    \
        return controllerStyle && controllerStyle->FindAssigned##Name(AValue);     \
    }

QV_FIND_ASSIGNED(BorderColor, TColor, svBorderColor, FBorderColor)
QV_FIND_ASSIGNED(BorderStyle, TcxContainerBorderStyle, svBorderStyle, FBorderStyle)
QV_FIND_ASSIGNED(Color, TColor, svColor, StyleData.Color)
QV_FIND_ASSIGNED(Edges, TcxBorders, svEdges, FEdges)
QV_FIND_ASSIGNED(Font, TFont*, svFont, StyleData.Font)
QV_FIND_ASSIGNED(HotTrack, bool, svHotTrack, FHotTrack)
QV_FIND_ASSIGNED(Shadow, bool, svShadow, FShadow)
QV_FIND_ASSIGNED(TextColor, TColor, svTextColor, StyleData.FontColor)
QV_FIND_ASSIGNED(TextStyle, TFontStyles, svTextStyle, FTextStyle)
QV_FIND_ASSIGNED(TransparentBorder, bool, svTransparentBorder, FTransparentBorder)

#undef QV_FIND_ASSIGNED

bool TcxContainerStyle::FindAssigned(TcxContainerStyleValue AValue) {
    // Walks the same chain as the generated lookups, but without fetching a value.
    if (FAssignedValues.Contains(AValue)) return true;
    TcxContainerStyle* controllerStyle = ControllerStyle();
    return controllerStyle && controllerStyle->FindAssigned(AValue);
}

bool TcxContainerStyle::IsValueAssigned(TcxContainerStyleValue AValue) {
    return AValue >= 0 && AValue < 10 && FindAssigned(AValue);
}

// ---- Fallbacks

TColor TcxContainerStyle::FallbackBorderColor() {
    // Disabled is tested before the parent, so a custom border colour on the normal style doesn't
    // carry over to the disabled state.
    if (FState == csDisabled) return clBtnShadow;
    return IsBaseStyle() ? clWindowFrame : FParentStyle->BorderColor();
}

TcxContainerBorderStyle TcxContainerStyle::FallbackBorderStyle() {
    if (IsBaseStyle()) return BorderStyleForKind(LookAndFeel()->Kind());
    TcxContainerBorderStyle parentStyle = FParentStyle->BorderStyle();
    // Only a highlighted state with hot tracking on gets the stronger border: over a cbsFlat
    // parent it shows cbs3D, and with hot tracking off it stays cbsFlat.
    if (FState == csDisabled || FState == csNormal || !HotTrack()) return parentStyle;
    return HighlightedBorderStyle(parentStyle);
}

TColor TcxContainerStyle::FallbackColor() {
    TcxContainer* container = Container();
    // A style without a container, such as one owned by a controller, counts as following the
    // parent and so falls back to clBtnFace.
    const bool followsParent = !container || container->DefaultParentColor();
    if (IsBaseStyle()) return followsParent ? clBtnFace : clWindow;
    // A disabled style whose container does not follow its parent's colour turns to the button
    // face instead of taking the normal style's colour.
    if (FState == csDisabled && !followsParent) return clBtnFace;
    return FParentStyle->Color();
}

TColor TcxContainerStyle::FallbackTextColor() {
    if (FState == csDisabled) return clBtnShadow;
    // Direct access can leave the font pointer null, so the system text colour stands in for it.
    if (IsBaseStyle()) return StyleData.Font ? StyleData.Font->Color() : clWindowText;
    return FParentStyle->TextColor();
}

TFontStyles TcxContainerStyle::FallbackTextStyle() {
    if (IsBaseStyle()) return StyleData.Font ? StyleData.Font->Style() : TFontStyles{};
    return FParentStyle->TextStyle();
}

// ---- Read accessors

TcxContainerStyleValues TcxContainerStyle::AssignedValues() {
    // Direct access reports every value as assigned, even though FAssignedValues holds only some
    // of the bits.
    if (!FDirectAccessMode) return FAssignedValues;
    TcxContainerStyleValues all;
    for (Integer i = 0; i < GetStyleValueCount(); ++i) all.Include(TcxContainerStyleValue(i));
    return all;
}

TColor TcxContainerStyle::BorderColor() {
    if (FDirectAccessMode) return clDefault;
    TColor value;
    return FindAssignedBorderColor(value) ? value : FallbackBorderColor();
}

TcxContainerBorderStyle TcxContainerStyle::BorderStyle() {
    // Direct access checks its own bit only and bypasses the controller chain; HotTrack does the
    // same.
    if (FDirectAccessMode) return FAssignedValues.Contains(svBorderStyle) ? FBorderStyle : FallbackBorderStyle();
    TcxContainerBorderStyle value;
    return FindAssignedBorderStyle(value) ? value : FallbackBorderStyle();
}

TColor TcxContainerStyle::ReadColor() {
    if (FDirectAccessMode) return StyleData.Color;
    TcxContainer* container = Container();
    // Here the parent's colour beats an assigned one while ParentColor is on. ContainerColor uses
    // the opposite order.
    if (IsBaseStyle() && container && container->ParentColor() && container->Parent())
        return container->Parent()->Color();
    TColor value;
    return FindAssignedColor(value) ? value : FallbackColor();
}

TColor TcxContainerStyle::ContainerColor() {
    TColor value;
    // An assigned colour, including one from the controller, comes before the parent's. In-place
    // containers skip the parent's colour altogether.
    if (FindAssignedColor(value)) return value;
    TcxContainer* container = Container();
    if (IsBaseStyle() && container && !container->IsInplace() && container->ParentColor() && container->Parent())
        return container->Parent()->Color();
    return FallbackColor();
}

TcxBorders TcxContainerStyle::Edges() {
    if (FDirectAccessMode) return {};
    // Edges, hot tracking, shadow and transparent border belong to the base style alone. State
    // styles forward both reads and writes to it.
    if (!IsBaseStyle()) return FParentStyle->Edges();
    TcxBorders value;
    return FindAssignedEdges(value) ? value : FallbackEdges();
}

TFont* TcxContainerStyle::Font() { return IsBaseStyle() ? StyleData.Font : FParentStyle->Font(); }

bool TcxContainerStyle::HotTrack() {
    if (FDirectAccessMode) return FAssignedValues.Contains(svHotTrack) ? FHotTrack : FallbackHotTrack();
    if (!IsBaseStyle()) return FParentStyle->HotTrack();
    bool value;
    return FindAssignedHotTrack(value) ? value : FallbackHotTrack();
}

TcxLookAndFeel* TcxContainerStyle::LookAndFeel() { return IsBaseStyle() ? FLookAndFeel.get() : FParentStyle->LookAndFeel(); }

bool TcxContainerStyle::Shadow() {
    if (FDirectAccessMode) return false;
    if (!IsBaseStyle()) return FParentStyle->Shadow();
    bool value;
    return FindAssignedShadow(value) ? value : FallbackShadow();
}

TColor TcxContainerStyle::ReadTextColor() {
    if (FDirectAccessMode) return StyleData.FontColor;
    TColor value;
    return FindAssignedTextColor(value) ? value : FallbackTextColor();
}

TFontStyles TcxContainerStyle::ReadTextStyle() {
    if (FDirectAccessMode) return StyleData.Font ? StyleData.Font->Style() : TFontStyles{};
    TFontStyles value;
    return FindAssignedTextStyle(value) ? value : FallbackTextStyle();
}

bool TcxContainerStyle::TransparentBorder() {
    if (FDirectAccessMode) return true;
    if (!IsBaseStyle()) return FParentStyle->TransparentBorder();
    bool value;
    return FindAssignedTransparentBorder(value) ? value : FallbackTransparentBorder();
}

// Combines the base font with this state's text colour and style. Assign comes first because it
// would overwrite both. The result belongs to this style and is rewritten by the next call, so
// callers must neither free it nor keep it as a snapshot.
TFont* TcxContainerStyle::GetVisibleFont() {
    if (TFont* font = Font()) FVisibleFont->Assign(font);
    FVisibleFont->SetColor(TextColor());
    FVisibleFont->SetStyle(TextStyle());
    return FVisibleFont.get();
}

bool TcxContainerStyle::HasBorder() { return IsBaseStyle() || FParentStyle->HasBorder(); }

// ---- Write accessors

template <typename T>
void TcxContainerStyle::WriteOwn(T& AField, const T& AValue, TcxContainerStyleValue ABit) {
    // The bit is tested along with the value, so writing a value equal to the field's current
    // content still marks it assigned and cuts it off from the controller.
    if (FAssignedValues.Contains(ABit) && AField == AValue) return;
    AField = AValue;
    FAssignedValues.Include(ABit);
    SignalChanged();
}

void TcxContainerStyle::SetBorderColor(TColor Value) { WriteOwn(FBorderColor, Value, svBorderColor); }
void TcxContainerStyle::SetBorderStyle(TcxContainerBorderStyle Value) { WriteOwn(FBorderStyle, Value, svBorderStyle); }
void TcxContainerStyle::SetColor(TColor Value) { WriteOwn(StyleData.Color, Value, svColor); }

void TcxContainerStyle::SetEdges(TcxBorders Value) {
    if (!IsBaseStyle()) return FParentStyle->SetEdges(Value);
    WriteOwn(FEdges, Value, svEdges);
}

void TcxContainerStyle::SetHotTrack(bool Value) {
    if (!IsBaseStyle()) return FParentStyle->SetHotTrack(Value);
    WriteOwn(FHotTrack, Value, svHotTrack);
}

void TcxContainerStyle::SetShadow(bool Value) {
    if (!IsBaseStyle()) return FParentStyle->SetShadow(Value);
    WriteOwn(FShadow, Value, svShadow);
}

void TcxContainerStyle::SetTransparentBorder(bool Value) {
    if (!IsBaseStyle()) return FParentStyle->SetTransparentBorder(Value);
    WriteOwn(FTransparentBorder, Value, svTransparentBorder);
}

void TcxContainerStyle::SetTextColor(TColor Value) {
    // With the bit set, TextColor returns this style's own colour, so the comparison is not
    // affected by a controller or fallback.
    if (FAssignedValues.Contains(svTextColor) && TextColor() == Value) return;
    StyleData.FontColor = Value;
    FAssignedValues.Include(svTextColor);
    SignalChanged();
}

void TcxContainerStyle::SetTextStyle(TFontStyles Value) {
    if (FAssignedValues.Contains(svTextStyle) && TextStyle() == Value) return;
    FTextStyle = Value;
    FAssignedValues.Include(svTextStyle);
    SignalChanged();
}

void TcxContainerStyle::SetFont(TFont* Value) {
    if (!IsBaseStyle()) return FParentStyle->SetFont(Value);
    if (FDirectAccessMode) {
        // Only the pointer is stored. The font must outlive its use here, and no bit or
        // notification is involved.
        StyleData.Font = Value;
        return;
    }
    // Assigning the font can signal by itself through HandleFontChange. The update lock merges
    // that with the explicit signal, which is still needed when the new font equals the old one
    // and only the assigned bit changes.
    BeginUpdate();
    FOwnFont->Assign(Value);
    FAssignedValues.Include(svFont);
    SignalChanged();
    EndUpdate();
}

void TcxContainerStyle::SetLookAndFeel(TcxLookAndFeel* Value) {
    if (!IsBaseStyle()) return FParentStyle->SetLookAndFeel(Value);
    // Copies the settings into the style's own object, so its change handler and master stay in
    // place.
    FLookAndFeel->Assign(Value);
}

void TcxContainerStyle::SetAssignedValues(TcxContainerStyleValues Value) {
    if (FAssignedValues == Value) return;
    FAssignedValues = Value;
    // Dropping svFont must bring back the controller's or default font, since the owned font
    // object still holds the earlier contents.
    if (IsBaseStyle()) RefreshFont();
    SignalChanged();
}

// ---- Controller attachment

bool TcxContainerStyle::LeadsToSelf(TcxStyleController* AController) {
    TcxContainerStyle* self = BaseStyle();
    for (TcxStyleController* controller = AController; controller;
         controller = controller->Style()->StyleController()) {
        if (controller->Style() == self) return true;
    }
    return false;
}

void TcxContainerStyle::SetStyleController(TcxStyleController* Value) {
    if (!IsBaseStyle()) return FParentStyle->SetStyleController(Value);
    TcxStyleController* standard = StandardStyleController();
    // The standard controller's own style takes no controller, as it is the end of the chain for
    // the others.
    if (standard && FOwner == standard) return;
    // Null means "use the standard controller", so a style is left without one only when no
    // standard exists.
    if (!Value) Value = standard;
    // Refusing loops here is what keeps the recursive lookups finite. A refused controller leaves
    // the current attachment unchanged.
    if (LeadsToSelf(Value) || Value == FStyleController) return;
    // The old controller is left before the new one is joined: leaving clears the look and feel's
    // master, which would otherwise undo the master set by joining.
    if (FStyleController) FStyleController->RemoveStyleListener(this);
    FStyleController = Value;
    if (FStyleController) FStyleController->AddStyleListener(this);
    HandleControllerChanged(FStyleController);
}

// ---- Font refresh

void TcxContainerStyle::ResetOwnFont() {
    ResetFontToDefault(FOwnFont.get());
}

void TcxContainerStyle::RefreshFont() {
    // An assigned font is the user's own and must survive controller changes. Direct access styles
    // have no owned font to refresh.
    if (FDirectAccessMode || !IsBaseStyle() || !FOwnFont || FAssignedValues.Contains(svFont)) return;
    // Writing to the owned font fires HandleFontChange, and the lock stops that from marking the
    // font assigned.
    ++FFontAssignedValueLockCount;
    TScopeGuard unlock([this] { --FFontAssignedValueLockCount; });
    TFont* controllerFont = nullptr;
    TcxContainerStyle* controllerStyle = ControllerStyle();
    if (controllerStyle && controllerStyle->FindAssignedFont(controllerFont)) {
        FOwnFont->Assign(controllerFont);
        return;
    }
    TcxContainer* container = Container();
    // With ParentFont on, the owned font is left alone rather than reset to the default.
    if (!container || !container->ParentFont()) ResetOwnFont();
}

// ---- Names, publication, defaults

Integer TcxContainerStyle::GetStyleValueCount() { return 10; }

bool TcxContainerStyle::GetStyleValueName(TcxContainerStyleValue AStyleValue, String& StyleValueName) {
    // An unknown value yields an empty name and false, never a read past the table.
    if (AStyleValue < 0 || AStyleValue >= Integer(containerStyleValueNames.size())) {
        StyleValueName.clear();
        return false;
    }
    StyleValueName = containerStyleValueNames[std::size_t(AStyleValue)];
    return true;
}

// Compares names without regard to case, so "COLOR" finds index 2, the entry for Color. On failure
// StyleValue is left unchanged.
bool TcxContainerStyle::GetStyleValue(const String& APropertyName, TcxContainerStyleValue& StyleValue) {
    const String wanted = UpperCase(APropertyName);
    for (Integer i = 0; i < GetStyleValueCount(); ++i) {
        String name;
        if (GetStyleValueName(TcxContainerStyleValue(i), name) && UpperCase(name) == wanted) {
            StyleValue = TcxContainerStyleValue(i);
            return true;
        }
    }
    return false;
}

// These values live on the base style, where the state styles' setters forward them, so publishing
// them per state would only repeat the normal style's settings.
TcxContainerStyleValues TcxContainerStyle::HiddenExtendedStyleValues() {
    return {svEdges, svFont, svHotTrack, svShadow, svTransparentBorder};
}

bool TcxContainerStyle::IsExtendedStylePropertyPublished(const String& APropertyName) {
    if (APropertyName == u"LookAndFeel" || APropertyName == u"StyleController") return false;
    TcxContainerStyleValue value;
    // A name that is not a style value, such as AssignedValues, is not restricted here and counts
    // as published.
    if (!GetStyleValue(APropertyName, value)) return true;
    return !HiddenExtendedStyleValues().Contains(value);
}

bool TcxContainerStyle::IsPropertyStored(const String& AName, TcxContainerStyleValue AValue) {
    // Only the style's own bit counts. A value coming from a controller is not stored, or it would
    // turn into a local assignment on loading.
    if (!FAssignedValues.Contains(AValue)) return false;
    TcxContainer* container = Container();
    return !container || container->IsStylePropertyPublished(AName, FState != csNormal);
}

bool TcxContainerStyle::IsValueStored(TcxContainerStyleValue AValue) {
    String name;
    return GetStyleValueName(AValue, name) && IsPropertyStored(name, AValue);
}

void TcxContainerStyle::ContainerParentColorDefaults() {
    TcxContainer* container = Container();
    if (!container || !container->DefaultParentColor()) return;
    TcxStyleController* controller = ActiveStyleController();
    // ParentColor is switched on only if the controller supplies no colour, because ReadColor
    // would let the parent's colour hide it.
    if (!controller || !controller->Style()->IsValueAssigned(svColor)) container->SetParentColor(true);
}

void TcxContainerStyle::RestoreDefaults() {
    WhileUpdating(this, [this] {
        // Clearing the bits first lets RefreshFont replace the font and leaves the later steps
        // working on an unassigned style.
        SetAssignedValues({});
        if (IsBaseStyle()) {
            FLookAndFeel->Reset();
            if (TcxContainer* container = Container()) {
                // ParentColor goes off first; ContainerParentColorDefaults below turns it on again
                // where the container's defaults ask for it.
                container->SetParentColor(false);
                container->SetParentFont(true);
            } else if (!FDirectAccessMode && FOwnFont) {
                // The reset writes to the font, which without the lock would at once mark it
                // assigned again.
                ++FFontAssignedValueLockCount;
                ResetOwnFont();
                --FFontAssignedValueLockCount;
            }
        }
        // Runs after the bits are cleared and ParentColor is reset, so it decides from the
        // restored state.
        ContainerParentColorDefaults();
    });
}

void TcxContainerStyle::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxContainerStyle*>(Source);
    if (!source) {
        TcxInterfacedPersistent::Assign(Source);
        return;
    }
    WhileUpdating(this, [this, source] {
        if (IsBaseStyle()) {
            // The controller is switched before the values are copied, because attaching refreshes
            // the owned font and would overwrite a font copied earlier.
            SetStyleController(source->StyleController());
            FLookAndFeel->Assign(source->LookAndFeel());
        }
        FBorderColor = source->FBorderColor;
        FBorderStyle = source->FBorderStyle;
        FEdges = source->FEdges;
        FHotTrack = source->FHotTrack;
        FShadow = source->FShadow;
        FTransparentBorder = source->FTransparentBorder;
        StyleData.Color = source->StyleData.Color;
        if (FDirectAccessMode) {
            // A direct access target takes over the source's font pointer without copying, so it
            // depends on that font staying alive.
            StyleData.Font = source->Font();
            StyleData.FontColor = source->TextColor();
        } else {
            if (FOwnFont) {
                ++FFontAssignedValueLockCount;
                if (TFont* font = source->Font()) FOwnFont->Assign(font);
                // A direct access source keeps its text colour apart from the font, so the colour
                // has to be added to the copy.
                if (source->FDirectAccessMode) FOwnFont->SetColor(source->TextColor());
                --FFontAssignedValueLockCount;
            }
            // Takes the effective colour, which may come from the source's controller or fallback.
            // Whether it counts as assigned is settled by the bits copied below.
            StyleData.FontColor = source->TextColor();
            FTextStyle = source->TextStyle();
        }
        // Copied last, so the target ends up with exactly the source's bits whatever the steps
        // above changed.
        FAssignedValues = source->FAssignedValues;
        SignalChanged();
    });
}

void TcxContainerStyle::DefineProperties(TFiler* Filer) {
    TcxInterfacedPersistent::DefineProperties(Filer);
    // The font's own values are stored with it; this marks it assigned when read back, since
    // a font equal to the default would otherwise come back as unassigned.
    Filer->DefineProperty(
        u"IsFontAssigned",
        [this](TReader* AReader) {
            // The value itself is ignored, as its presence is the mark, but it must be read to
            // move the reader past it.
            AReader->ReadBoolean();
            FAssignedValues.Include(svFont);
        },
        [](TWriter* AWriter) { AWriter->WriteBoolean(true); }, IsValueStored(svFont));
}

// ---- Published properties

struct TcxContainerStylePublishing {
    // Storing depends on the assigned bit rather than on comparing with a default, so a colour
    // deliberately set to the default value is still written.
    static TPropInfo StoredWhenAssigned(TPropInfo AProp, TcxContainerStyleValue AValue) {
        AProp.NoDefault();
        AProp.StoredFunc = [AValue](TObject* AObject) {
            return QvPropTarget<TcxContainerStyle>(AObject)->IsValueStored(AValue);
        };
        return AProp;
    }
    // The state styles answer these properties from their base style, so storing them there as
    // well would only write duplicates.
    static TPropInfo StoredOnBaseStyle(TPropInfo AProp) {
        AProp.StoredFunc = [](TObject* AObject) { return QvPropTarget<TcxContainerStyle>(AObject)->IsBaseStyle(); };
        return AProp;
    }
};

namespace {

using Publishing = TcxContainerStylePublishing;

// The initialiser registers the properties at program start; the constant itself is not read.
// AssignedValues is not stored because the setters set the bits again as each stored value is
// loaded.
[[maybe_unused]] const bool containerStylePublished = PublishProperties(
    TcxContainerStyle::StaticClass(),
    {PublishedProperty(u"AssignedValues", &TcxContainerStyle::AssignedValues, &TcxContainerStyle::SetAssignedValues)
         .Stored(false),
     Publishing::StoredWhenAssigned(
         PublishedProperty(u"BorderColor", &TcxContainerStyle::BorderColor, &TcxContainerStyle::SetBorderColor),
         svBorderColor),
     Publishing::StoredWhenAssigned(
         PublishedProperty(u"BorderStyle", &TcxContainerStyle::BorderStyle, &TcxContainerStyle::SetBorderStyle),
         svBorderStyle),
     Publishing::StoredWhenAssigned(
         PublishedProperty(u"Color", &TcxContainerStyle::Color, &TcxContainerStyle::SetColor), svColor),
     Publishing::StoredWhenAssigned(
         PublishedProperty(u"Edges", &TcxContainerStyle::Edges, &TcxContainerStyle::SetEdges), svEdges),
     Publishing::StoredWhenAssigned(
         PublishedProperty(u"Font", &TcxContainerStyle::Font, &TcxContainerStyle::SetFont), svFont),
     Publishing::StoredWhenAssigned(
         PublishedProperty(u"HotTrack", &TcxContainerStyle::HotTrack, &TcxContainerStyle::SetHotTrack), svHotTrack),
     Publishing::StoredOnBaseStyle(
         PublishedProperty(u"LookAndFeel", &TcxContainerStyle::LookAndFeel, &TcxContainerStyle::SetLookAndFeel)),
     Publishing::StoredWhenAssigned(
         PublishedProperty(u"Shadow", &TcxContainerStyle::Shadow, &TcxContainerStyle::SetShadow), svShadow),
     Publishing::StoredOnBaseStyle(PublishedProperty(u"StyleController", &TcxContainerStyle::StyleController,
                                                     &TcxContainerStyle::SetStyleController)),
     Publishing::StoredWhenAssigned(
         PublishedProperty(u"TextColor", &TcxContainerStyle::TextColor, &TcxContainerStyle::SetTextColor),
         svTextColor),
     Publishing::StoredWhenAssigned(
         PublishedProperty(u"TextStyle", &TcxContainerStyle::TextStyle, &TcxContainerStyle::SetTextStyle),
         svTextStyle),
     Publishing::StoredWhenAssigned(PublishedProperty(u"TransparentBorder", &TcxContainerStyle::TransparentBorder,
                                                      &TcxContainerStyle::SetTransparentBorder),
                                    svTransparentBorder)});

}  // namespace

// ---- TcxContainerStyles

TcxContainerStyles::TcxContainerStyles(TPersistent* AOwner, TcxContainerStyleClass AStyleClass) {
    // The normal style is created first because the other three receive it as their parent.
    FStyles[csNormal] = AStyleClass(AOwner, false, nullptr, csNormal);
    for (TcxContainerStateItem state : {csActive, csDisabled, csHotTrack})
        FStyles[state] = AStyleClass(AOwner, false, FStyles[csNormal], state);
}

TcxContainerStyles::~TcxContainerStyles() {
    // Deletes in reverse, so the normal style goes last, after the styles that point to it.
    for (Integer i = csHotTrack; i >= csNormal; --i) delete FStyles[std::size_t(i)];
}

void TcxContainerStyles::RestoreDefaults() {
    for (TcxContainerStyle* style : FStyles) style->RestoreDefaults();
}

void TcxContainerStyles::SetOnChanged(const TNotifyEvent& Value) {
    for (TcxContainerStyle* style : FStyles) style->SetOnChanged(Value);
}

// ---- TcxStyleController

TcxStyleController::TcxStyleController(TComponent* AOwner) : TcxScalableComponent(AOwner) { CreateStyles(); }

void TcxStyleController::CreateStyles() {
    FStyles.reset();
    // The styles are owned by the controller rather than a container, so Container() returns null
    // for them and the fallbacks take their no-container branch.
    FStyles = std::make_unique<TcxContainerStyles>(this, GetStyleClass());
    // A change in any state style is passed on to all listeners through this one handler.
    FStyles->SetOnChanged([this](TObject*) { NotifyStyleChanged(); });
}

TcxStyleController::~TcxStyleController() {
    FIsDestruction = true;
    // Each callback may remove its listener from the list, so the loop runs backwards and checks
    // the index again: with three listeners it visits 2, 1 and 0 while the list shrinks from
    // behind.
    for (auto i = FListeners.size(); i-- > 0;) {
        if (i < FListeners.size()) FListeners[i]->HandleControllerFreed(this);
    }
    // Released after the listeners have been told, since detaching them can still involve this
    // controller's styles.
    FStyles.reset();
}

TcxContainerStyleClass TcxStyleController::GetStyleClass() { return CreateContainerStyle; }

void TcxStyleController::AddStyleListener(TcxContainerStyle* AStyle) {
    // A style is listed once, so it gets one notification per change and a single removal is
    // enough.
    if (std::find(FListeners.begin(), FListeners.end(), AStyle) != FListeners.end()) return;
    FListeners.push_back(AStyle);
    // The listener's look and feel now takes unset values from this controller's normal style.
    AStyle->LookAndFeel()->SetMasterLookAndFeel(Style()->LookAndFeel());
}

void TcxStyleController::RemoveStyleListener(TcxContainerStyle* AStyle) {
    auto found = std::find(FListeners.begin(), FListeners.end(), AStyle);
    if (found == FListeners.end()) return;
    FListeners.erase(found);
    // Breaks the link set by AddStyleListener, so the style's look and feel no longer points into
    // this controller.
    if (TcxLookAndFeel* lookAndFeel = AStyle->LookAndFeel()) lookAndFeel->SetMasterLookAndFeel(nullptr);
}

void TcxStyleController::NotifyStyleChanged() {
    // The controller's own event fires first, and it fires even during destruction, when the
    // listeners are skipped.
    CallNotifyEventIfAssigned(FOnStyleChanged, this);
    if (FIsDestruction) return;
    // Works on a copy because a listener's change handler may attach or detach styles, which would
    // invalidate iterators into FListeners.
    const std::vector<TcxContainerStyle*> listeners = FListeners;
    for (TcxContainerStyle* style : listeners) style->HandleControllerChanged(this);
}

void TcxStyleController::Loaded() {
    TcxScalableComponent::Loaded();
    // Listeners may have attached before all the stored values were read, so they are refreshed
    // once loading is complete.
    NotifyStyleChanged();
}

void TcxStyleController::RestoreStyles() { FStyles->RestoreDefaults(); }

void TcxStyleController::RescaleFonts(Integer M, Integer D) {
    for (TcxContainerStateItem state : {csNormal, csActive, csDisabled, csHotTrack}) {
        TcxContainerStyle* style = FStyles->Items(state);
        // Only assigned fonts are scaled; inherited ones get their size from elsewhere. Going from
        // 96 to 144, a height of -12 becomes -12 * 144 / 96 = -18, and the sign is kept.
        if (style->AssignedValues().Contains(svFont))
            style->Font()->SetHeight(MulDiv(style->Font()->Height(), M, D));
    }
}

namespace {

// Registration happens as a side effect of initialising this constant. FakeStyleController is
// published but kept out of the stored data.
[[maybe_unused]] const bool styleControllerPublished = PublishProperties(
    TcxStyleController::StaticClass(),
    {PublishedPropertyOf<TcxScalableComponent>(u"Scalable", &TcxScalableComponent::Scalable,
                                               &TcxScalableComponent::SetScalable)
         .Default(true),
     PublishedProperty(u"FakeStyleController", &TcxStyleController::FakeStyleController,
                       &TcxStyleController::SetFakeStyleController)
         .Stored(false),
     PublishedProperty(u"Style", &TcxStyleController::Style, &TcxStyleController::SetStyle),
     PublishedProperty(u"StyleDisabled", &TcxStyleController::StyleDisabled, &TcxStyleController::SetStyleDisabled),
     PublishedProperty(u"StyleFocused", &TcxStyleController::StyleFocused, &TcxStyleController::SetStyleFocused),
     PublishedProperty(u"StyleHot", &TcxStyleController::StyleHot, &TcxStyleController::SetStyleHot)});

}  // namespace
