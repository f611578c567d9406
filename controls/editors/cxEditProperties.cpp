// Editor properties: settings batched into one change notification, assigned bounds and
// read-only flag, the alignment, the data source's defaults, the live list and the registry
// of editor kinds; the repository that shares properties between editors.

#include "controls/editors/cxEdit.h"

#include "controls/editors/cxEditConsts.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Updating.h"

#include <algorithm>

namespace {

// Holds each properties object from its constructor to its destructor, without owning it.
// ClearUsers walks it to find the properties that use a dying provider.
std::vector<TcxCustomEditProperties*>& LiveEditProperties() {
    static std::vector<TcxCustomEditProperties*> list;
    return list;
}

// Held through a pointer so that finalization can drop the registry at a chosen moment instead of
// waiting for static destruction.
std::unique_ptr<TcxRegisteredClasses>& EditPropertiesRegistry() {
    static std::unique_ptr<TcxRegisteredClasses> registry;
    return registry;
}

}  // namespace

const std::vector<TcxCustomEditProperties*>& EditPropertiesList() { return LiveEditProperties(); }

// Builds the registry on the first call and has it sorted from the start. A call after
// finalization would build a new, empty one.
TcxRegisteredClasses* GetEditPropertiesRegistry() {
    auto& registry = EditPropertiesRegistry();
    if (!registry) {
        registry = std::make_unique<TcxRegisteredClasses>();
        registry->SetSorted(true);
    }
    return registry.get();
}

// ---- TcxCustomEditDefaultValuesProvider

TcxCustomEditDefaultValuesProvider::~TcxCustomEditDefaultValuesProvider() { ClearUsers(); }

void TcxCustomEditDefaultValuesProvider::ClearUsers() {
    // The loop runs over a copy, so a handler that changes the live list does not invalidate the
    // iteration.
    for (TcxCustomEditProperties* properties : std::vector<TcxCustomEditProperties*>(LiveEditProperties())) {
        IcxEditDefaultValuesProvider* provider = properties->IDefaultValuesProvider();
        // Properties hold an interface pointer, which need not equal the object's address, so the
        // object behind it is compared instead.
        if (provider && provider->GetInstance() == this) properties->HandleDefaultValuesProviderDestroyed();
    }
}

// ---- TcxEditAlignment

TcxEditAlignment::TcxEditAlignment(TPersistent* AOwner, TcxEditVertAlignment ADefaultVertAlignment)
    : FDefaultVertAlignment(ADefaultVertAlignment), FOwner(AOwner), FVert(ADefaultVertAlignment) {}

void TcxEditAlignment::DoChanged() {
    if (FOnChanged) FOnChanged(this);
}

void TcxEditAlignment::SetHorz(TAlignment Value) {
    // An equal value is skipped only if it was already assigned. Writing the value that an
    // unassigned Horz happens to hold still sets the flag and notifies, because it turns a default
    // into a choice.
    if (FIsHorzAssigned && FHorz == Value) return;
    FHorz = Value;
    FIsHorzAssigned = true;
    DoChanged();
}

// Vert has no assigned flag, so only a different value counts as a change.
void TcxEditAlignment::SetVert(TcxEditVertAlignment Value) {
    if (FVert == Value) return;
    FVert = Value;
    DoChanged();
}

// Clears only the assigned flag: FHorz keeps its last value and Vert is not touched.
void TcxEditAlignment::Reset() {
    if (!FIsHorzAssigned) return;
    FIsHorzAssigned = false;
    DoChanged();
}

// Copies the fields directly, so there is one notification instead of one per setting, and an
// unassigned Horz stays unassigned. The default vertical alignment remains the target's own.
void TcxEditAlignment::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxEditAlignment*>(Source);
    if (!source) return TPersistent::Assign(Source);
    FVert = source->FVert;
    FHorz = source->FHorz;
    FIsHorzAssigned = source->FIsHorzAssigned;
    DoChanged();
}

// ---- TcxCustomEditPropertiesValues

TcxCustomEditProperties* TcxCustomEditPropertiesValues::Properties() {
    return dynamic_cast<TcxCustomEditProperties*>(FOwner);
}

void TcxCustomEditPropertiesValues::SetFlag(bool& AFlag, bool AValue) {
    if (AFlag == AValue) return;
    AFlag = AValue;
    if (TcxCustomEditProperties* properties = Properties()) properties->Changed();
}

void TcxCustomEditPropertiesValues::SetMaxValue(bool Value) { SetFlag(FMaxValue, Value); }
void TcxCustomEditPropertiesValues::SetMinValue(bool Value) { SetFlag(FMinValue, Value); }
void TcxCustomEditPropertiesValues::SetReadOnly(bool Value) { SetFlag(FReadOnly, Value); }

// Each flag that was set notifies separately, so a caller that wants a single notification wraps
// this in an update, as the properties' own RestoreDefaults does.
void TcxCustomEditPropertiesValues::RestoreDefaults() {
    SetMaxValue(false);
    SetMinValue(false);
    SetReadOnly(false);
}

// True only for an assigned bound whose value is zero, in a class that publishes MaxValue. An
// assigned 5 gives false, an assigned 0 gives true, and an unassigned bound gives false.
bool TcxCustomEditPropertiesValues::IsMaxValueStored() {
    TcxCustomEditProperties* properties = Properties();
    return FMaxValue && properties && properties->MaxValue() == 0 && IsPublishedProp(properties, u"MaxValue");
}

bool TcxCustomEditPropertiesValues::IsMinValueStored() {
    TcxCustomEditProperties* properties = Properties();
    return FMinValue && properties && properties->MinValue() == 0 && IsPublishedProp(properties, u"MinValue");
}

void TcxCustomEditPropertiesValues::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxCustomEditPropertiesValues*>(Source);
    if (!source) return TPersistent::Assign(Source);
    // The owner's update turns up to three flag changes into one notification. Only the flags are
    // copied here, not the bounds they speak of.
    WithinUpdateOf(Properties(), [&] {
        SetMaxValue(source->FMaxValue);
        SetMinValue(source->FMinValue);
        SetReadOnly(source->FReadOnly);
    });
}

// ---- TcxCustomEditProperties: life

TcxCustomEditProperties::TcxCustomEditProperties(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner), FOwner(AOwner) {
    LiveEditProperties().push_back(this);
    FFreeNotificator = std::make_unique<TcxFreeNotificator>(nullptr);
    // The image list belongs to someone else and may be destroyed first; this callback is how the
    // properties learn of it and drop their pointer.
    FFreeNotificator->SetOnFreeNotification([this](TComponent* AComponent) { HandleFreeNotification(AComponent); });
    FAlignment = std::make_unique<TcxEditAlignment>(this, GetDefaultVertAlignment());
    FAlignment->SetOnChanged([this](TObject* Sender) { HandleAlignmentChanged(Sender); });
    FAssignedValues.reset(GetPropertiesValuesClass()->Create<TcxCustomEditPropertiesValues>(this));
    FButtons.reset(GetButtonsClass()->Create<TcxEditButtons>(this));
    FButtons->SetOnChange([this](TObject* Sender) { HandleButtonsChanged(Sender); });
    FUseLeftAlignmentOnEditing = GetDefaultUseLeftAlignmentOnEditing();
    FImageChangeLink = std::make_unique<TChangeLink>();
    FImageChangeLink->SetOnChange([this](TObject* Sender) { HandleImagesChanged(Sender); });
    FInnerAlignment = std::make_unique<TcxEditAlignment>(this, GetDefaultVertAlignment());
    FErrorIcon = std::make_unique<TdxSmartImage>();
}

// Virtual calls made in the base constructor cannot reach a descendant's overrides, so this
// rebuilds the alignments and the assigned values once the full class can answer. It discards what
// those parts held, so it has to run before settings are written.
void TcxCustomEditProperties::RecreateClassDependentParts() {
    FAlignment = std::make_unique<TcxEditAlignment>(this, GetDefaultVertAlignment());
    FAlignment->SetOnChanged([this](TObject* Sender) { HandleAlignmentChanged(Sender); });
    FInnerAlignment = std::make_unique<TcxEditAlignment>(this, GetDefaultVertAlignment());
    FAssignedValues.reset(GetPropertiesValuesClass()->Create<TcxCustomEditPropertiesValues>(this));
}

TcxCustomEditProperties::~TcxCustomEditProperties() {
    // In-place editors attached to these properties become free first, so no list keeps a pointer
    // to a destroyed object. The registry is copied for the walk.
    for (TcxInplaceEditList* list : std::vector<TcxInplaceEditList*>(InplaceEditLists())) list->DisconnectProperties(this);
    FErrorIcon.reset();
    FIDefaultValuesProvider.Reset();
    // The image list holds a raw pointer to the change link, so it must let go before the link is
    // destroyed further down.
    if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
    FButtons.reset();
    FInnerAlignment.reset();
    FAssignedValues.reset();
    FAlignment.reset();
    FFreeNotificator.reset();
    FImageChangeLink.reset();
    auto& live = LiveEditProperties();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Creates the object from its run-time class, so properties of a descendant clone as that
// descendant even when called through this base.
TcxCustomEditProperties* TcxCustomEditProperties::Clone(TPersistent* AOwner) {
    auto* clone = ClassType()->Create<TcxCustomEditProperties>(AOwner);
    clone->Assign(this);
    return clone;
}

// A fresh object of the same class with no owner and default settings; nothing is copied from this
// one.
TcxCustomEditProperties* TcxCustomEditProperties::CreatePreviewProperties() {
    return ClassType()->Create<TcxCustomEditProperties>(nullptr);
}

// ---- Change notification

TComponent* TcxCustomEditProperties::NearestOwningComponent() {
    for (TPersistent* owner = FOwner; owner; owner = owner->GetOwner())
        if (auto* component = dynamic_cast<TComponent*>(owner)) return component;
    return nullptr;
}

// Only the direct owner is asked whether it is being destroyed. Properties without a component as
// owner may fire whenever they are not locked.
bool TcxCustomEditProperties::CanFire() {
    if (ChangedLocked()) return false;
    auto* component = dynamic_cast<TComponent*>(FOwner);
    return !component || !component->ComponentState().Contains(csDestroying);
}

// A change that cannot be announced now is remembered in FChangedOccurred, which EndUpdate reads.
// Two changes held back during one update thus lead to a single notification.
void TcxCustomEditProperties::Changed() {
    if (CanFire())
        FirePropertiesChanged();
    else
        FChangedOccurred = true;
}

void TcxCustomEditProperties::FirePropertiesChanged() {
    if (!FOnPropertiesChanged) return;
    // A count rather than a flag, so a handler that causes another notification does not end the
    // changing state early. The guard lowers it even if the handler throws.
    ++FIsChangingCount;
    TScopeGuard done([this] { --FIsChangingCount; });
    FOnPropertiesChanged(this);
}

void TcxCustomEditProperties::BeginUpdate() {
    // Only the outermost call forgets earlier changes; clearing the mark in a nested call would
    // lose a change already made in the outer update.
    if (FUpdateCount == 0) FChangedOccurred = false;
    ++FUpdateCount;
}

// Only the call that brings the count to zero can notify: from 2 to 1 nothing happens, from 1 to 0
// a remembered change fires. A call without a matching BeginUpdate is ignored, and AInvokeChanged
// false ends the update silently.
void TcxCustomEditProperties::EndUpdate(bool AInvokeChanged) {
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0 && AInvokeChanged && FChangedOccurred) Changed();
}

// ---- Copying

void TcxCustomEditProperties::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxCustomEditProperties*>(Source);
    if (!source) return TcxInterfacedPersistent::Assign(Source);
    // The copy calls many setters that may each report a change; the update merges them into one
    // notification.
    WhileUpdating(this, [&] { CopyFromProperties(source); });
}

// Goes through the setters where they do more than store a value: SetImages, for one, also moves
// the change link and the free notification to the new list.
void TcxCustomEditProperties::CopyFromProperties(TcxCustomEditProperties* AProperties) {
    SetImages(AProperties->Images());
    SetAutoSelect(AProperties->AutoSelect());
    FButtons->Assign(AProperties->Buttons());
    SetButtonsViewStyle(AProperties->ButtonsViewStyle());
    SetBeepOnError(AProperties->BeepOnError());
    SetClearKey(AProperties->ClearKey());
    SetClickKey(AProperties->ClickKey());
    SetUseLeftAlignmentOnEditing(AProperties->UseLeftAlignmentOnEditing());
    SetIDefaultValuesProvider(AProperties->IDefaultValuesProvider());
    // The source may show a default Horz here, but its assigned flag is still false and is copied
    // along, so the target goes on following its own default.
    WriteAlignment(AProperties->ReadAlignment());
    // The flag is cleared first so that a source without a maximum leaves the target without one.
    // If the target had 10 and the source has none, ReadMaxValue then gives the provider's default
    // or 0; if the source has 5, SetMaxValue stores 5 and sets the flag again. The minimum and
    // ReadOnly follow the same pattern.
    FAssignedValues->SetMaxValue(false);
    if (AProperties->AssignedValues()->MaxValue()) SetMaxValue(AProperties->ReadMaxValue());
    FAssignedValues->SetMinValue(false);
    if (AProperties->AssignedValues()->MinValue()) SetMinValue(AProperties->ReadMinValue());
    FAssignedValues->SetReadOnly(false);
    if (AProperties->AssignedValues()->ReadOnly()) SetReadOnly(AProperties->ReadReadOnly());
    SetImmediatePost(AProperties->ImmediatePost());
    SetTransparent(AProperties->Transparent());
    SetUseMouseWheel(AProperties->UseMouseWheel());
    SetValidateOnEnter(AProperties->ValidateOnEnter());
    SetValidationOptions(AProperties->ValidationOptions());
    // Event handlers are stored directly and report no change. FOnPropertiesChanged is not copied
    // here, so whoever listens to the target keeps listening.
    FOnButtonClick = AProperties->OnButtonClick();
    FOnChange = AProperties->OnChange();
    FOnEditValueChanged = AProperties->OnEditValueChanged();
    FOnValidate = AProperties->OnValidate();
}

// The bounds and the read-only value stay in their fields, but they are not read while their flags
// are false, so the provider's defaults apply again.
void TcxCustomEditProperties::RestoreDefaults() {
    WhileUpdating(this, [this] {
        FInnerAlignment->Reset();
        FAssignedValues->RestoreDefaults();
    });
}

// ---- Alignment

void TcxCustomEditProperties::HandleAlignmentChanged(TObject*) {
    FInnerAlignment->Assign(FAlignment.get());
    Changed();
}

// Only the stored alignment is written; ReadAlignment brings the visible one up to date when it is
// next read.
void TcxCustomEditProperties::WriteAlignment(TcxEditAlignment* Value) {
    FInnerAlignment->Assign(Value);
    Changed();
}

// Without a provider the visible alignment's own Horz is the default. ReadAlignment has just
// refreshed it from the stored one, so its value then stays as it is.
TAlignment TcxCustomEditProperties::GetDefaultHorzAlignment() {
    if (IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider()) return provider->DefaultAlignment();
    return FAlignment->Horz();
}

bool TcxCustomEditProperties::IsAlignmentStored() {
    return FInnerAlignment->IsHorzStored() || FInnerAlignment->IsVertStored();
}

// The stream sees what is stored; at run time an unassigned Horz shows the default.
TcxEditAlignment* TcxCustomEditProperties::ReadAlignment() {
    // Refreshing the visible copy is not an edit, so its handler is taken off meanwhile; otherwise
    // every read would report a change. The guard puts it back on both return paths.
    TNotifyEvent handler = FAlignment->OnChanged();
    FAlignment->SetOnChanged(nullptr);
    TScopeGuard reattach([this, &handler] { FAlignment->SetOnChanged(handler); });
    FAlignment->Assign(FInnerAlignment.get());
    TComponent* component = NearestOwningComponent();
    const bool writing = component && component->ComponentState().Contains(csWriting);
    if (IsAlignmentStored() && writing) return FAlignment.get();
    // Sets the field and not the property, so the assigned flag stays false. With a provider that
    // answers taRightJustify, callers see right alignment while Horz still counts as unassigned.
    if (!FInnerAlignment->IsHorzAssigned()) FAlignment->FHorz = GetDefaultHorzAlignment();
    return FAlignment.get();
}

// ---- Assigned values and the provider

Double TcxCustomEditProperties::ReadMaxValue() {
    if (FAssignedValues->MaxValue()) return FMaxValue;
    IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
    return provider ? provider->DefaultMaxValue() : 0;
}

Double TcxCustomEditProperties::ReadMinValue() {
    if (FAssignedValues->MinValue()) return FMinValue;
    IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
    return provider ? provider->DefaultMinValue() : 0;
}

bool TcxCustomEditProperties::ReadReadOnly() {
    if (FAssignedValues->ReadOnly()) return FReadOnly;
    IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
    return provider && provider->DefaultReadOnly();
}

// Writes a value together with its assigned flag. Writing 0 to an unassigned bound that already
// holds 0 is still a change, since the bound stops following the provider; a second write of 0
// does nothing.
template <typename T>
void TcxCustomEditProperties::WriteAssignedBound(bool TcxCustomEditPropertiesValues::*AFlag, T& AField,
                                                 const T& AValue) {
    if ((*FAssignedValues).*AFlag && AField == AValue) return;
    (*FAssignedValues).*AFlag = true;
    AField = AValue;
    Changed();
}

void TcxCustomEditProperties::SetMaxValue(Double Value) {
    WriteAssignedBound(&TcxCustomEditPropertiesValues::FMaxValue, FMaxValue, Value);
}

void TcxCustomEditProperties::SetMinValue(Double Value) {
    WriteAssignedBound(&TcxCustomEditPropertiesValues::FMinValue, FMinValue, Value);
}

void TcxCustomEditProperties::SetReadOnly(bool Value) {
    WriteAssignedBound(&TcxCustomEditPropertiesValues::FReadOnly, FReadOnly, Value);
}

// Both bounds are in place before the single notification, so a listener never sees the new
// maximum beside the old minimum.
void TcxCustomEditProperties::AssignValueBounds(Double AMax, Double AMin) {
    if (FAssignedValues->FMaxValue && FAssignedValues->FMinValue && FMaxValue == AMax && FMinValue == AMin) return;
    FAssignedValues->FMaxValue = FAssignedValues->FMinValue = true;
    FMaxValue = AMax;
    FMinValue = AMin;
    Changed();
}

// Changes where unassigned values come from but sends no notification itself.
void TcxCustomEditProperties::SetIDefaultValuesProvider(IcxEditDefaultValuesProvider* Value) {
    if (FIDefaultValuesProvider.Get() == Value) return;
    FIDefaultValuesProvider = TInterfacePtr<IcxEditDefaultValuesProvider>(Value);
}

bool TcxCustomEditProperties::IsModifiable() {
    // A ReadOnly explicitly set to false outranks the provider: the value is modifiable even if
    // the provider's default is read-only or it refuses edit mode.
    if (FAssignedValues->ReadOnly() && !FReadOnly) return true;
    if (ReadReadOnly()) return false;
    IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
    // The provider has to agree on both counts, that the value may be modified and that editing
    // can start. Without a provider nothing stands in the way.
    return !provider || (provider->DefaultCanModify() && provider->CanSetEditMode());
}

// The provider's format applies only while the editor is not focused and only if the properties
// support display formats. The dfoNoCurrencyValue option is passed on inverted, as permission to
// count a currency format.
bool TcxCustomEditProperties::IsProviderDisplayFormatInForce(bool AEditFocused) {
    const TcxEditDisplayFormatOptions options = QueryDisplayFormatOptions();
    IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
    if (AEditFocused || !options.Contains(dfoSupports) || !provider) return false;
    return provider->IsDisplayFormatDefined(!options.Contains(dfoNoCurrencyValue));
}

// A format of the properties themselves comes first. Otherwise the provider formats only when the
// source is the value for true and the text for false, and it has a format defined.
bool TcxCustomEditProperties::IsValueFormattedByProvider() {
    if (IsValueFormattedByProperties()) return false;
    const TcxEditDisplayFormatOptions options = QueryDisplayFormatOptions();
    if (!options.Contains(dfoSupports) || GetEditValueSource(true) != evsValue) return false;
    IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
    if (GetEditValueSource(false) != evsText || !provider) return false;
    return provider->IsDisplayFormatDefined(!options.Contains(dfoNoCurrencyValue));
}

// ---- Images and error icon

void TcxCustomEditProperties::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    // The old list is released before the new one is taken, so the change link and the free
    // notification are registered with one list at a time, the one in FImages.
    if (FImages) {
        FImages->UnRegisterChanges(FImageChangeLink.get());
        FFreeNotificator->RemoveSender(FImages);
    }
    FImages = Value;
    if (FImages) {
        FImages->RegisterChanges(FImageChangeLink.get());
        FFreeNotificator->AddSender(FImages);
    }
    Changed();
}

void TcxCustomEditProperties::HandleFreeNotification(TComponent* AComponent) {
    // Only the current image list matters here. The pointer is cleared before Changed, so a
    // listener that reads Images does not get the list that is going away.
    if (AComponent && AComponent == FImages) {
        FImages->UnRegisterChanges(FImageChangeLink.get());
        FImages = nullptr;
        Changed();
    }
}

void TcxCustomEditProperties::SetErrorIcon(TdxSmartImage* Value) {
    // The picture is copied into the icon owned by these properties; the pointer passed in is not
    // kept.
    FErrorIcon->Assign(Value);
    Changed();
}

// ---- Values and display

bool TcxCustomEditProperties::CompareDisplayValues(const Variant& AEditValue1, const Variant& AEditValue2) {
    Variant display1, display2;
    PrepareDisplayValue(AEditValue1, display1, false);
    PrepareDisplayValue(AEditValue2, display2, false);
    return display1 == display2;
}

String TcxCustomEditProperties::GetDisplayText(const Variant&, bool, bool) { return String(); }

// Hot tracking is offered only when there is at least one button to highlight.
TcxEditSupportedOperations TcxCustomEditProperties::GetSupportedOperations() {
    if (FButtons->Count() > 0) return {esoHotTrack};
    return {};
}

void TcxCustomEditProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool) {
    DisplayValue = AEditValue;
}

String TcxCustomEditProperties::GetDefaultValidationErrorText(Integer) {
    return LoadResString(&cxSEditValidateErrorText);
}

// ---- Published properties

namespace {

using TProperties = TcxCustomEditProperties;

// The variable exists only to run PublishProperties during static initialisation. Horz and Vert
// have no default to compare with, so their stored tests alone decide whether they are written.
[[maybe_unused]] const bool editAlignmentPublished = PublishProperties(
    TcxEditAlignment::StaticClass(),
    {PublishedProperty(u"Horz", &TcxEditAlignment::Horz, &TcxEditAlignment::SetHorz)
         .NoDefault()
         .Stored(&TcxEditAlignment::IsHorzStored),
     PublishedProperty(u"Vert", &TcxEditAlignment::Vert, &TcxEditAlignment::SetVert)
         .NoDefault()
         .Stored(&TcxEditAlignment::IsVertStored)});

// Only ReadOnly is published here; the flags for the two bounds are not.
[[maybe_unused]] const bool editPropertiesValuesPublished = PublishProperties(
    TcxCustomEditPropertiesValues::StaticClass(),
    {PublishedProperty(u"ReadOnly", &TcxCustomEditPropertiesValues::ReadOnly,
                       &TcxCustomEditPropertiesValues::SetReadOnly)
         .Default(false)});

[[maybe_unused]] const bool editRepositoryItemPublished = PublishProperties(
    TcxEditRepositoryItem::StaticClass(),
    {PublishedProperty(u"Properties", &TcxEditRepositoryItem::Properties, &TcxEditRepositoryItem::SetProperties)});

// A setting equal to its declared default is left out of the stream, so each default has to match
// the value a new object starts with, or loading would bring back a different setting. Settings
// whose default depends on the object use a stored test instead.
[[maybe_unused]] const bool editPropertiesPublished = PublishProperties(
    TcxCustomEditProperties::StaticClass(),
    {StoredWhen<TProperties>(PublishedProperty(u"Alignment", &TProperties::Alignment, &TProperties::SetAlignment),
                            [](TProperties* P) { return P->IsAlignmentStored(); }),
     PublishedProperty(u"Buttons", &TProperties::Buttons, &TProperties::SetButtons),
     StoredWhen<TProperties>(PublishedProperty(u"ReadOnly", &TProperties::ReadOnly, &TProperties::SetReadOnly),
                            [](TProperties* P) { return P->IsReadOnlyStored(); }),
     StoredWhen<TProperties>(PublishedProperty(u"UseLeftAlignmentOnEditing", &TProperties::UseLeftAlignmentOnEditing,
                                              &TProperties::SetUseLeftAlignmentOnEditing),
                            [](TProperties* P) { return P->IsUseLeftAlignmentOnEditingStored(); }),
     PublishedProperty(u"ValidationOptions", &TProperties::ValidationOptions, &TProperties::SetValidationOptions)
         .NoDefault()
         .Stored(&TProperties::IsValidationOptionsStored),
     PublishedProperty(u"AutoSelect", &TcxCustomEditProperties::AutoSelect, &TcxCustomEditProperties::SetAutoSelect)
         .Default(true),
     PublishedProperty(u"BeepOnError", &TcxCustomEditProperties::BeepOnError,
                       &TcxCustomEditProperties::SetBeepOnError)
         .Default(false),
     PublishedProperty(u"ClearKey", &TcxCustomEditProperties::ClearKey, &TcxCustomEditProperties::SetClearKey)
         .Default(0),
     PublishedProperty(u"ClickKey", &TcxCustomEditProperties::ClickKey, &TcxCustomEditProperties::SetClickKey)
         .Default(16397),
     PublishedProperty(u"ImmediatePost", &TcxCustomEditProperties::ImmediatePost,
                       &TcxCustomEditProperties::SetImmediatePost)
         .Default(false),
     PublishedProperty(u"UseMouseWheel", &TcxCustomEditProperties::UseMouseWheel,
                       &TcxCustomEditProperties::SetUseMouseWheel)
         .Default(true),
     PublishedProperty(u"ValidateOnEnter", &TcxCustomEditProperties::ValidateOnEnter,
                       &TcxCustomEditProperties::SetValidateOnEnter)
         .Default(false),
     PublishedProperty(u"OnButtonClick", &TcxCustomEditProperties::OnButtonClick,
                       &TcxCustomEditProperties::SetOnButtonClick),
     PublishedProperty(u"OnChange", &TcxCustomEditProperties::OnChange, &TcxCustomEditProperties::SetOnChange),
     PublishedProperty(u"OnClosePopup", &TcxCustomEditProperties::OnClosePopup,
                       &TcxCustomEditProperties::SetOnClosePopup),
     PublishedProperty(u"OnEditValueChanged", &TcxCustomEditProperties::OnEditValueChanged,
                       &TcxCustomEditProperties::SetOnEditValueChanged),
     PublishedProperty(u"OnValidate", &TcxCustomEditProperties::OnValidate, &TcxCustomEditProperties::SetOnValidate)});

}  // namespace

// ---- Repository items

TcxEditRepositoryItem::TcxEditRepositoryItem(TComponent* AOwner) : TComponent(AOwner) { CreateProperties(); }

// The handler is attached after the properties are built, so their construction does not reach the
// listeners. Calling this again destroys the earlier properties and starts with new ones.
void TcxEditRepositoryItem::CreateProperties() {
    FProperties.reset(GetEditPropertiesClass()->Create<TcxCustomEditProperties>(this));
    FProperties->SetOnPropertiesChanged([this](TObject* Sender) { HandlePropertiesChanged(Sender); });
}

TcxEditRepositoryItem::~TcxEditRepositoryItem() {
    // Each listener drops the item without calling back into it.
    while (!FListenerList.empty()) {
        IcxEditRepositoryItemListener* listener = FListenerList.front();
        // The listener is taken off before it is told, so the loop ends even if it never calls
        // RemoveListener, and such a call finds nothing left to remove. The properties are still
        // alive at this point.
        FListenerList.erase(FListenerList.begin());
        listener->RepositoryItemRemoved(this);
    }
    SetRepository(nullptr);
    FProperties.reset();
}

// Adding a listener twice has no effect, so it is notified once per change and one RemoveListener
// is enough.
void TcxEditRepositoryItem::AddListener(IcxEditRepositoryItemListener* AListener) {
    if (std::find(FListenerList.begin(), FListenerList.end(), AListener) == FListenerList.end())
        FListenerList.push_back(AListener);
}

void TcxEditRepositoryItem::RemoveListener(IcxEditRepositoryItemListener* AListener) {
    FListenerList.erase(std::remove(FListenerList.begin(), FListenerList.end(), AListener), FListenerList.end());
}

// Listeners are told in reverse order of joining: with A, B, C in the list, C hears first.
void TcxEditRepositoryItem::HandlePropertiesChanged(TObject*) {
    for (auto it = FListenerList.rbegin(); it != FListenerList.rend(); ++it) (*it)->RepositoryItemPropertiesChanged(this);
}

// Keeps the item's pointer and the repositories' lists in step, so membership should change
// through here. Null takes the item out of its repository.
void TcxEditRepositoryItem::SetRepository(TcxEditRepository* Value) {
    if (FRepository == Value) return;
    if (FRepository) FRepository->RemoveItem(this);
    FRepository = Value;
    if (FRepository) FRepository->AddItem(this);
}

TComponent* TcxEditRepositoryItem::GetParentComponent() { return FRepository; }

void TcxEditRepositoryItem::SetParentComponent(TComponent* Value) {
    // During loading the parent is not applied by this method.
    if (ComponentState().Contains(csLoading)) return;
    // A component that is not a repository casts to null and so detaches the item.
    SetRepository(dynamic_cast<TcxEditRepository*>(Value));
}

// Joins the repository's name to what follows the stem in the class name. A class
// TcxEditRepositoryTextItem in a repository named Repo1 gives Repo1TextItem; without a repository
// it gives TextItem. A class name without the stem leaves only the repository's name.
String TcxEditRepositoryItem::GetBaseName() {
    const String repositoryName = FRepository ? FRepository->Name() : String();
    const String className = ClassName();
    const String stem = u"TcxEditRepository";
    const std::size_t at = className.find(stem);
    if (at == String::npos) return repositoryName;
    return repositoryName + className.substr(at + stem.size());
}

// ---- Repository

TcxEditRepository::~TcxEditRepository() { Clear(); }

void TcxEditRepository::AddItem(TcxEditRepositoryItem* AItem) {
    if (std::find(FItems.begin(), FItems.end(), AItem) == FItems.end()) FItems.push_back(AItem);
}

void TcxEditRepository::RemoveItem(TcxEditRepositoryItem* AItem) {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), AItem), FItems.end());
}

// Nothing is erased here directly: the destructor of each item calls SetRepository(nullptr), which
// removes it from FItems and lets the loop end. Taking the last item first spares shifting the
// rest.
void TcxEditRepository::Clear() {
    while (!FItems.empty()) delete FItems.back();
}

TcxEditRepositoryItem* TcxEditRepository::CreateItem(TClass ARepositoryItemClass) {
    return CreateItemEx(ARepositoryItemClass, this);
}

// AOwner may be some other component, but the item still joins this repository, and Clear deletes
// it whoever owns it.
TcxEditRepositoryItem* TcxEditRepository::CreateItemEx(TClass ARepositoryItemClass, TComponent* AOwner) {
    auto* item = ARepositoryItemClass->Create<TcxEditRepositoryItem>(AOwner);
    item->SetRepository(this);
    return item;
}

// Case does not matter in the comparison. The first match in the order of joining wins, and null
// means there is none.
TcxEditRepositoryItem* TcxEditRepository::ItemByName(const String& ARepositoryItemName) {
    for (TcxEditRepositoryItem* item : FItems)
        if (AnsiCompareText(item->Name(), ARepositoryItemName) == 0) return item;
    return nullptr;
}

// ---- Unit life

void cxEditPropertiesFinalization() { EditPropertiesRegistry().reset(); }
