// The check box's settings: the three values and their states, the display texts, the glyph
// strip and the other layout settings, their storage, and the captioned items.

#include "controls/editors/cxCheckBox.h"

#include "controls/core/cxVariants.h"
#include "controls/editors/cxEditConsts.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"

// ---- Captioned items

void TcxCaptionItem::Assign(TPersistent* Source) {
    // A null source or one of another class makes the cast fail, and the inherited Assign then
    // deals with it.
    if (auto* item = dynamic_cast<TcxCaptionItem*>(Source)) {
        SetCaption(item->Caption());
        // The tag goes straight into its field, so a difference in the tag alone sends no change
        // notification from here.
        FTag = item->Tag();
        return;
    }
    TCollectionItem::Assign(Source);
}

// The comparison is exact, so a change of letter case alone still counts as a new caption,
// although CompareItemsByIndex ignores case when it sorts.
void TcxCaptionItem::SetCaption(const String& Value) {
    if (FCaption == Value) return;
    FCaption = Value;
    // An item that stands alone, or sits in another kind of collection, gives null here and takes
    // the plain notification. In a sorted collection the new caption may move the item, so the
    // whole collection is sorted again instead.
    auto* items = dynamic_cast<TcxOwnedInterfacedCollection*>(Collection());
    if (items && items->Sorted())
        items->SortCollectionItems();
    else
        Changed(false);
}

// Without an item class the collection makes TcxCaptionItem objects. A class passed in must
// descend from TcxCaptionItem, because CompareItemsByIndex casts both items without a check.
TcxCaptionItems::TcxCaptionItems(TPersistent* AOwner, TClass AItemClass)
    : TcxOwnedInterfacedCollection(AOwner, AItemClass ? AItemClass : TcxCaptionItem::StaticClass()) {}

// Captions are compared by locale and without regard to case, so "Red" and "red" count as equal in
// the sort.
Integer TcxCaptionItems::CompareItemsByIndex(TCollectionItem* AItem1, TCollectionItem* AItem2) {
    return AnsiCompareText(static_cast<TcxCaptionItem*>(AItem1)->Caption(),
                           static_cast<TcxCaptionItem*>(AItem2)->Caption());
}

// ---- Properties

TcxCustomCheckBoxProperties::TcxCustomCheckBoxProperties(TPersistent* AOwner)
    : TcxCustomEditProperties(AOwner), FValueChecked(true), FValueGrayed(Null()), FValueUnchecked(false) {}

TcxCustomCheckBoxProperties::~TcxCustomCheckBoxProperties() = default;

// The text is loaded from the resources on each call and not kept, so unassigned texts follow the
// resource strings of the moment.
String TcxCustomCheckBoxProperties::DefaultDisplayText(TcxCheckBoxState AState) {
    switch (AState) {
        case cbsChecked: return LoadResString(&cxSEditCheckBoxChecked);
        case cbsUnchecked: return LoadResString(&cxSEditCheckBoxUnchecked);
        default: return LoadResString(&cxSEditCheckBoxGrayed);
    }
}

// The flag decides, not the content of the stored string: a text deliberately set to empty is
// shown as empty and does not fall back to the default.
String TcxCustomCheckBoxProperties::DisplayText(TcxCheckBoxState AState) const {
    return FIsDisplayCheckStateAssigned[AState] ? FDisplayCheckState[AState] : DefaultDisplayText(AState);
}

// Grayed is what remains when neither the checked nor the unchecked value matches; FValueGrayed is
// not consulted. Checked is tested first and therefore wins if a value should match both.
TcxCheckBoxState TcxCustomCheckBoxProperties::GetState(const Variant& AEditValue) {
    if (VarIsEqualEx(AEditValue, FValueChecked)) return cbsChecked;
    if (VarIsEqualEx(AEditValue, FValueUnchecked)) return cbsUnchecked;
    return cbsGrayed;
}

// The way back from GetState: it gives the one value configured for a state. A value that came in
// as grayed because it matched nothing returns as FValueGrayed, not as itself.
Variant TcxCustomCheckBoxProperties::ValueOfState(TcxCheckBoxState AState) {
    switch (AState) {
        case cbsUnchecked: return FValueUnchecked;
        case cbsChecked: return FValueChecked;
        case cbsGrayed: return FValueGrayed;
    }
    // Reached only with a number outside the three states; the result is then an empty Variant.
    return Variant();
}

// Values are equal when they look the same on screen. Two different values that both match neither
// the checked nor the unchecked value compare as equal, since both map to grayed.
bool TcxCustomCheckBoxProperties::CompareDisplayValues(const Variant& AEditValue1, const Variant& AEditValue2) {
    return GetState(AEditValue1) == GetState(AEditValue2);
}

// Hands out the factory function itself; a style comes into being when that function is called.
TcxContainerStyleClass TcxCustomCheckBoxProperties::GetStyleClass() { return CreateCheckBoxStyle; }

String TcxCustomCheckBoxProperties::GetDisplayText(const Variant& AEditValue, bool, bool) {
    return DisplayText(GetState(AEditValue));
}

TcxEditSpecialFeatures TcxCustomCheckBoxProperties::GetSpecialFeatures() {
    TcxEditSpecialFeatures features = TcxCustomEditProperties::GetSpecialFeatures();
    features.Include(esfNoContentPart);
    features.Include(esfClickable);
    return features;
}

// This set stands alone: unlike GetSpecialFeatures it does not start from the inherited one, so an
// operation added to the base class has to be listed here as well.
TcxEditSupportedOperations TcxCustomCheckBoxProperties::GetSupportedOperations() {
    return {esoAlwaysHotTrack, esoEditing, esoFiltering, esoHotTrack, esoShowingCaption, esoSorting, esoTransparency};
}

// Stricter than GetState: a value must equal one of the three configured values in type as well as
// content. A value that GetState merely falls back to grayed for is rejected. The inherited check
// runs first and receives the value by reference, so the comparisons see whatever it leaves there.
bool TcxCustomCheckBoxProperties::IsEditValueValid(Variant& EditValue, bool AEditFocused) {
    return TcxCustomEditProperties::IsEditValueValid(EditValue, AEditFocused) &&
           (VarEqualsExactType(EditValue, FValueChecked) || VarEqualsExactType(EditValue, FValueUnchecked) ||
            VarEqualsExactType(EditValue, FValueGrayed));
}

// The display value is the ordinal of the state, not the text; GetDisplayText produces the text.
void TcxCustomCheckBoxProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool) {
    DisplayValue = Variant(Integer(GetState(AEditValue)));
}

// The bitmap is made on first use and owned here. Its change handler is hooked at creation, so
// drawing into the returned bitmap also reports a change of the settings.
TBitmap* TcxCustomCheckBoxProperties::GetInternalGlyph() {
    if (!FGlyph) {
        FGlyph = std::make_unique<TBitmap>();
        FGlyph->SetOnChange([this](TObject*) { Changed(); });
    }
    return FGlyph.get();
}

// The picture is copied into the bitmap owned here and Value stays with the caller. Null drops the
// bitmap altogether.
void TcxCustomCheckBoxProperties::SetGlyph(TBitmap* Value) {
    if (!Value)
        FGlyph.reset();
    else
        GetInternalGlyph()->Assign(Value);
    // Needed for the null case, where no bitmap is left to report the change.
    Changed();
}

void TcxCustomCheckBoxProperties::SetGlyphCount(Integer Value) {
    if (FGlyphCount == Value) return;
    FGlyphCount = Value;
    // Without a glyph the count affects nothing visible, so it is just kept for a later SetGlyph,
    // which raises the change itself.
    if (FGlyph) Changed();
}

void TcxCustomCheckBoxProperties::SetCaption(const String& Value) {
    // Set before the comparison, so assigning a caption equal to the present one still marks it as
    // assigned.
    FIsCaptionAssigned = true;
    if (FCaption == Value) return;
    FCaption = Value;
    Changed();
}

void TcxCustomCheckBoxProperties::SetNullStyle(TcxCheckBoxNullValueShowingStyle Value) {
    if (FNullStyle == Value) return;
    FNullStyle = Value;
    Changed();
}

// AField is a reference to one of the boolean members; the test against the old value keeps a
// repeated assignment from raising a change.
void TcxCustomCheckBoxProperties::WriteFlag(bool& AField, bool AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Changed();
}

// The new text is compared with the text in effect, default included. Writing "On" over an
// unassigned default stores it and sets the flag; writing the default text afterwards clears the
// flag again, and DisplayText goes back to the resources.
void TcxCustomCheckBoxProperties::WriteDisplayText(TcxCheckBoxState AState, const String& Value) {
    if (DisplayText(AState) == Value) return;
    FDisplayCheckState[AState] = Value;
    FIsDisplayCheckStateAssigned[AState] = Value != DefaultDisplayText(AState);
    Changed();
}

// Settings without an owning component count as not loading.
bool TcxCustomCheckBoxProperties::IsLoadingOwner() {
    TComponent* owner = FindOwnerComponent(this);
    return owner && owner->ComponentState().Contains(csLoading);
}

// While a form loads, the values arrive one by one and may coincide for a moment: a stored
// ValueChecked of False is read while FValueUnchecked is still its default False. After loading, a
// value equal to any of the present three is refused, including the one it would replace.
bool TcxCustomCheckBoxProperties::AcceptsValue(const Variant& Value, bool ANullAllowed) {
    if (IsLoadingOwner()) return true;
    if (!ANullAllowed && VarIsNull(Value)) return false;
    return !VarEqualsExactType(Value, FValueChecked) && !VarEqualsExactType(Value, FValueUnchecked) &&
           !VarEqualsExactType(Value, FValueGrayed);
}

// A refused value is dropped silently. Swapping True and False at run time therefore takes a
// detour: checked to 2, unchecked to True, then checked to False.
void TcxCustomCheckBoxProperties::SetValueChecked(const Variant& Value) {
    if (!AcceptsValue(Value, false)) return;
    FValueChecked = Value;
    Changed();
}

void TcxCustomCheckBoxProperties::SetValueUnchecked(const Variant& Value) {
    if (!AcceptsValue(Value, false)) return;
    FValueUnchecked = Value;
    Changed();
}

// Null is allowed here, unlike for the other two values, because it is the default for grayed.
void TcxCustomCheckBoxProperties::SetValueGrayed(const Variant& Value) {
    if (!AcceptsValue(Value, true)) return;
    FValueGrayed = Value;
    Changed();
}

bool TcxCustomCheckBoxProperties::IsValueCheckedStored() const {
    return !VarEqualsExactType(FValueChecked, Variant(true));
}

bool TcxCustomCheckBoxProperties::IsValueUncheckedStored() const {
    return !VarEqualsExactType(FValueUnchecked, Variant(false));
}

void TcxCustomCheckBoxProperties::CopyFromProperties(TcxCustomEditProperties* AProperties) {
    TcxCustomEditProperties::CopyFromProperties(AProperties);
    auto* source = dynamic_cast<TcxCustomCheckBoxProperties*>(AProperties);
    // Settings of another editor kind hand over just what the inherited copy took.
    if (!source) return;
    FAllowGrayed = source->AllowGrayed();
    // The setters drop the assigned flag when the source's text equals the default, so default
    // texts stay unassigned in the copy.
    SetDisplayChecked(source->DisplayChecked());
    SetDisplayGrayed(source->DisplayGrayed());
    SetDisplayUnchecked(source->DisplayUnchecked());
    SetFullFocusRect(source->FullFocusRect());
    // HasGlyph is asked first because the Glyph getter would create a bitmap in the source.
    SetGlyph(source->HasGlyph() ? source->Glyph() : nullptr);
    SetGlyphCount(source->GlyphCount());
    SetMultiLine(source->MultiLine());
    SetNullStyle(source->NullStyle());
    SetUseAlignmentWhenInplace(source->UseAlignmentWhenInplace());
    const Variant& checked = source->ValueChecked();
    const Variant& grayed = source->ValueGrayed();
    const Variant& unchecked = source->ValueUnchecked();
    // The three values are taken together or not at all, past the setters. Setter by setter,
    // copying checked False and unchecked True onto the defaults would fail at the first step,
    // since False is still the unchecked value. A source with duplicates, which loading lets
    // through, leaves the present values in place.
    if (!VarEqualsExactType(checked, grayed) && !VarEqualsExactType(checked, unchecked) &&
        !VarEqualsExactType(grayed, unchecked) && !VarIsNull(checked) && !VarIsNull(unchecked)) {
        FValueChecked = checked;
        FValueGrayed = grayed;
        FValueUnchecked = unchecked;
        Changed();
    }
    SetShowEndEllipsis(source->ShowEndEllipsis());
}

void TcxCustomCheckBoxProperties::ReadLegacyCaption(TReader* Reader) { SetCaption(Reader->ReadString()); }

void TcxCustomCheckBoxProperties::DefineProperties(TFiler* Filer) {
    TcxCustomEditProperties::DefineProperties(Filer);
    // The writer is null and the last argument false, so this entry reads a Caption from a stream
    // and writes none. Reading goes through SetCaption, which also marks the caption as assigned.
    Filer->DefineProperty(u"Caption", [this](TReader* R) { ReadLegacyCaption(R); }, nullptr, false);
}

// ---- Style

TcxContainerStyle* CreateCheckBoxStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle,
                                       TcxContainerStateItem AState) {
    // This is the function GetStyleClass returns; each call makes a new style object.
    return new TcxCheckBoxStyle(AOwner, ADirectAccessMode, AParentStyle, AState);
}

// ---- Published properties

namespace {

using TCheckProperties = TcxCustomCheckBoxProperties;

// The constant exists for its initialiser: the properties are registered while static objects are
// set up, before any form is read.
[[maybe_unused]] const bool captionItemPublished = PublishProperties(
    TcxCaptionItem::StaticClass(),
    {PublishedProperty(u"Caption", &TcxCaptionItem::Caption, &TcxCaptionItem::SetCaption),
     PublishedProperty(u"Tag", &TcxCaptionItem::Tag, &TcxCaptionItem::SetTag).Default(0)});

// The removals at the end run only if the registration returned true, because the two are joined
// by a logical and.
[[maybe_unused]] const bool checkBoxPropertiesPublished = PublishProperties(
    TcxCheckBoxProperties::StaticClass(),
    {StoredWhen<TCheckProperties>(PublishedProperty(u"Alignment", &TCheckProperties::HorzAlignment,
                                       &TCheckProperties::SetHorzAlignment),
                     [](TCheckProperties* P) { return P->IsHorzAlignmentStored(); }),
     PublishedProperty(u"AllowGrayed", &TCheckProperties::AllowGrayed, &TCheckProperties::SetAllowGrayed).Default(false),
     PublishedProperty(u"Caption", &TCheckProperties::Caption, &TCheckProperties::SetCaption),
     StoredWhen<TCheckProperties>(PublishedProperty(u"DisplayChecked", &TCheckProperties::DisplayChecked,
                                       &TCheckProperties::SetDisplayChecked),
                     [](TCheckProperties* P) { return P->IsDisplayCheckedStored(); }),
     StoredWhen<TCheckProperties>(PublishedProperty(u"DisplayGrayed", &TCheckProperties::DisplayGrayed,
                                       &TCheckProperties::SetDisplayGrayed),
                     [](TCheckProperties* P) { return P->IsDisplayGrayedStored(); }),
     StoredWhen<TCheckProperties>(PublishedProperty(u"DisplayUnchecked", &TCheckProperties::DisplayUnchecked,
                                       &TCheckProperties::SetDisplayUnchecked),
                     [](TCheckProperties* P) { return P->IsDisplayUncheckedStored(); }),
     PublishedProperty(u"FullFocusRect", &TCheckProperties::FullFocusRect, &TCheckProperties::SetFullFocusRect)
         .Default(false),
     // Read through the getter, which makes the bitmap; written only when there is a picture.
     StoredWhen<TCheckProperties>(PublishedProperty(u"Glyph", &TCheckProperties::Glyph, &TCheckProperties::SetGlyph),
                                  [](TCheckProperties* P) { return P->HasGlyph() && !P->Glyph()->Empty(); }),
     PublishedProperty(u"GlyphCount", &TCheckProperties::GlyphCount, &TCheckProperties::SetGlyphCount).Default(6),
     PublishedProperty(u"MultiLine", &TCheckProperties::MultiLine, &TCheckProperties::SetMultiLine).Default(false),
     PublishedProperty(u"NullStyle", &TCheckProperties::NullStyle, &TCheckProperties::SetNullStyle)
         .Default(nssGrayedChecked),
     PublishedProperty(u"ShowEndEllipsis", &TCheckProperties::ShowEndEllipsis, &TCheckProperties::SetShowEndEllipsis)
         .Default(false),
     PublishedProperty(u"UseAlignmentWhenInplace", &TCheckProperties::UseAlignmentWhenInplace,
                       &TCheckProperties::SetUseAlignmentWhenInplace)
         .Default(false),
     // The three values keep their kind in the stream (Boolean, integer, float, text or Null)
     // and are written unless they are exactly True, False and Null.
     StoredWhen<TCheckProperties>(
         PublishedProperty(u"ValueChecked", &TCheckProperties::ValueChecked, &TCheckProperties::SetValueChecked),
         [](TCheckProperties* P) { return P->IsValueCheckedStored(); }),
     StoredWhen<TCheckProperties>(
         PublishedProperty(u"ValueGrayed", &TCheckProperties::ValueGrayed, &TCheckProperties::SetValueGrayed),
         [](TCheckProperties* P) { return P->IsValueGrayedStored(); }),
     StoredWhen<TCheckProperties>(
         PublishedProperty(u"ValueUnchecked", &TCheckProperties::ValueUnchecked, &TCheckProperties::SetValueUnchecked),
         [](TCheckProperties* P) { return P->IsValueUncheckedStored(); }),
     PublishedProperty(u"AssignedValues", &TcxCustomEditProperties::AssignedValues,
                       &TcxCustomEditProperties::SetAssignedValues)}) &&
    // A check box has no text to select or validate on Enter, and no buttons, popup or wheel.
    UnpublishInherited(TcxCheckBoxProperties::StaticClass(),
                       {u"AutoSelect", u"BeepOnError", u"Buttons", u"ClickKey", u"OnButtonClick", u"OnClosePopup",
                        u"UseLeftAlignmentOnEditing", u"UseMouseWheel", u"ValidateOnEnter"});

}  // namespace
