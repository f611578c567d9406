/*
 * Keeps a skin in memory as a tree: the skin holds colours, properties and groups, groups hold
 * elements, and elements hold images, borders and named properties. A change in a part is passed
 * up through change handlers to the skin, which tells its listeners and then its own handler.
 * Lists and persistent objects count open updates, gather the kinds of change meanwhile and send
 * them together when the count returns to zero. Lookups by name sort the list first and then
 * search by halves. Start-up registers the classes and creates the shared empty element, which
 * shut-down takes away again.
 */
#include "controls/lookandfeel/dxSkinsCore.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"

#include <algorithm>

const TResStringRec sdxSkinInvalidStreamFormat = {64300, u"Invalid stream format"};
const TResStringRec sdxSkinDefaultGroupName = {64301, u"Custom Skins"};

namespace {

// Indexed by the state's ordinal, so the order must follow TdxSkinElementState. The words also
// become part of the property names built by dxSkinAlternateImageName; changing one here makes
// attributes stored under the old name impossible to find.
const Char* const skinElementStateNames[dxSkinElementStateCount] = {
    u"Normal", u"Hot",     u"Pressed",    u"Disabled",       u"Active",      u"Focused",
    u"DroppedDown", u"Checked", u"HotCheck", u"ActiveDisabled", u"CheckPressed"};

// A static inside a function is built on first use, so a class can be registered during the static
// initialisation of another source file, whatever order the files are initialised in.
std::vector<TClass>& SkinPropertyClasses() {
    static std::vector<TClass> classes;
    return classes;
}

// Exists between dxSkinsCoreInitialization and dxSkinsCoreFinalization; outside that span
// dxSkinEmptyElement returns null.
TdxSkinEmptyElement* skinEmptyElement = nullptr;

// Shared body of simple setters: an equal value returns early, so setting the same look again
// neither flushes a cache nor marks anything modified. AField must belong to AObject, as the
// report goes out in that object's name, after the store.
template <typename T>
void SkinSetAndReport(TdxSkinCustomObject* AObject, T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    AObject->Changed({scContent});
}

}  // namespace

String dxSkinElementStateName(TdxSkinElementState AState) { return skinElementStateNames[AState]; }

// Image indexes count from 0 but the names from 1: state esHot with index 0 gives
// "AlternateImage1Hot".
String dxSkinAlternateImageName(TdxSkinElementState AState, Integer AImageIndex) {
    return u"AlternateImage" + IntToStr(AImageIndex + 1) + dxSkinElementStateName(AState);
}

// ---- TdxSkinCustomObject

TdxSkinCustomObject::TdxSkinCustomObject(TPersistent* AOwner, const String& AName) : FName(AName), FOwner(AOwner) {}

// Reported as scStruct because the name decides where an object is found; the report also makes
// the list that holds it drop its sorted flag.
void TdxSkinCustomObject::SetName(const String& AValue) {
    if (FName == AValue) return;
    FName = AValue;
    Changed({scStruct});
}

void TdxSkinCustomObject::Changed(TdxSkinChanges AChanges) { DoChange(AChanges); }

// Last step of a report in the base class. An empty set is dropped here, so a handler can count on
// at least one kind of change.
void TdxSkinCustomObject::DoChange(TdxSkinChanges AChanges) {
    if (FOnChange && !AChanges.Empty()) FOnChange(this, AChanges);
}

// ---- Lists

TdxSkinCustomObjectList::TdxSkinCustomObjectList(TPersistent* AOwner) : TcxObjectList(true), FOwner(AOwner) {}

TdxSkinCustomObjectList::TdxSkinCustomObjectList(TPersistent* AOwner, TdxSkinChangeNotify AChangeHandler)
    : TcxObjectList(true), FOwner(AOwner), FOnChange(std::move(AChangeHandler)) {}

TdxSkinCustomObjectList::~TdxSkinCustomObjectList() {
    // The owner is going too: nobody is to hear of the items leaving.
    FOnChange = nullptr;
    Clear();
}

// An unmatched call is ignored instead of taking the count below zero. When the last update
// closes, Changed with an empty set adds nothing and just sends what was gathered.
void TdxSkinCustomObjectList::EndUpdate() {
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0 && !FChanges.Empty()) Changed({});
}

// The sorted flag is dropped first, even while an update is open, so a lookup in the middle of a
// batch sorts again and still finds new or renamed items.
void TdxSkinCustomObjectList::Changed(TdxSkinChanges AChanges) {
    FSorted = false;
    for (auto c : {scStruct, scContent, scDetails})
        if (AChanges.Contains(c)) FChanges.Include(c);
    if (FUpdateCount > 0 || FChanges.Empty()) return;
    // Copied and cleared before the call: the handler may change the list again, and those changes
    // must start a fresh set instead of being wiped or sent twice.
    TdxSkinChanges changes = FChanges;
    FChanges = {};
    if (FOnChange) FOnChange(this, changes);
}

// Hooks the item up so that its later changes arrive here, then reports the addition. The handler
// captures this list, which is why Extract clears it when an item leaves alive. An item belongs in
// one list at a time, as a second list would take over its handler.
TdxSkinCustomObject* TdxSkinCustomObjectList::AddItem(TdxSkinCustomObject* AItem) {
    AItem->SetOnChange([this](TObject*, TdxSkinChanges AChanges) { Changed(AChanges); });
    TList::Add(AItem);
    Changed({scStruct});
    return AItem;
}

// The new order lasts until the next lookup by name, because Changed drops the sorted flag and
// FindItemByName sorts first.
void TdxSkinCustomObjectList::Exchange(Integer AIndex1, Integer AIndex2) {
    TList::Exchange(AIndex1, AIndex2);
    Changed({scStruct});
}

// Takes the item out without deleting it; from then on it is the caller's. An item that isn't in
// the list changes and reports nothing.
void TdxSkinCustomObjectList::Extract(TdxSkinCustomObject* AItem) {
    if (TList::Extract(AItem) == nullptr) return;
    AItem->SetOnChange(nullptr);
    Changed({scStruct});
}

// Removes the slot before deleting the item, so the list holds no dead pointer while the
// destructor runs, and reports last, when the list is consistent again. AIndex must be valid.
void TdxSkinCustomObjectList::FreeAndDelete(Integer AIndex) {
    auto* item = Items(AIndex);
    TList::Delete(AIndex);
    delete item;
    Changed({scStruct});
}

// The early return on an empty list spares the owner a scStruct report about nothing.
void TdxSkinCustomObjectList::Clear() {
    if (Count() == 0) return;
    TcxObjectList::Clear();
    Changed({scStruct});
}

// Uses AnsiCompareStr, like the search in FindItemByName; the two must stay alike or the halving
// goes the wrong way. Sorting isn't reported as a change, yet it moves items, so indexes taken
// before it may point elsewhere afterwards.
void TdxSkinCustomObjectList::Sort() {
    if (FSorted) return;
    TList::Sort([](Pointer A, Pointer B) {
        return AnsiCompareStr(static_cast<TdxSkinCustomObject*>(A)->Name(), static_cast<TdxSkinCustomObject*>(B)->Name());
    });
    FSorted = true;
}

// Sorts if needed, then halves the range. With A, B, C, D and a search for C: middle 1 is B, too
// small, so low becomes 2; middle (2 + 3) / 2 = 2 is C. An empty list starts with high = -1 and
// gives null. Among equal names, whichever the halving meets first is returned.
TdxSkinCustomObject* TdxSkinCustomObjectList::FindItemByName(const String& AName) {
    Sort();
    Integer low = 0, high = Count() - 1;
    while (low <= high) {
        Integer middle = (low + high) / 2;
        Integer c = AnsiCompareStr(Items(middle)->Name(), AName);
        if (c == 0) return Items(middle);
        if (c < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

// The item gets its name before AddItem attaches the handler, so a single scStruct report covers
// naming and adding. AClass must be a TdxSkinProperty class.
TdxSkinProperty* TdxSkinProperties::Add(const String& AName, TClass AClass) {
    auto* item = AClass->Create<TdxSkinProperty>(Owner());
    item->SetName(AName);
    return static_cast<TdxSkinProperty*>(AddItem(item));
}

// Replaces the contents with copies: each source item is made again from its own class, which
// keeps the kind of property, and then copies its value. The open update joins the clearing,
// adding and assigning into one report.
void TdxSkinProperties::Assign(TdxSkinProperties* ASource) {
    BeginUpdate();
    Clear();
    for (Integer i = 0; i < ASource->Count(); ++i) {
        TdxSkinProperty* source = ASource->Items(i);
        Add(source->Name(), source->ClassType())->Assign(source);
    }
    EndUpdate();
}

// Pairs items by position. The count is compared first, which also keeps the index in range for
// the other list.
bool TdxSkinProperties::Compare(TdxSkinProperties* AProperties) {
    if (Count() != AProperties->Count()) return false;
    for (Integer i = 0; i < Count(); ++i)
        if (!Items(i)->Compare(AProperties->Items(i))) return false;
    return true;
}

TdxSkinProperty* TdxSkinProperties::FindItemByName(const String& AName) {
    return static_cast<TdxSkinProperty*>(TdxSkinCustomObjectList::FindItemByName(AName));
}

TdxSkinColor* TdxSkinColors::Add(const String& AName, TColor AColor) {
    auto* color = static_cast<TdxSkinColor*>(TdxSkinProperties::Add(AName, TdxSkinColor::StaticClass()));
    color->SetValue(AColor);
    return color;
}

// Null also when the name belongs to a property that isn't a colour.
TdxSkinColor* TdxSkinColors::FindItemByName(const String& AName) {
    return dynamic_cast<TdxSkinColor*>(TdxSkinProperties::FindItemByName(AName));
}

TdxSkinControlGroup* TdxSkinControlGroups::Add(const String& AName) {
    return static_cast<TdxSkinControlGroup*>(AddItem(new TdxSkinControlGroup(Owner(), AName)));
}

void TdxSkinControlGroups::Assign(TdxSkinControlGroups* ASource) {
    BeginUpdate();
    Clear();
    for (Integer i = 0; i < ASource->Count(); ++i) Add(ASource->Items(i)->Name())->Assign(ASource->Items(i));
    EndUpdate();
}

TdxSkinControlGroup* TdxSkinControlGroups::FindItemByName(const String& AName) {
    return static_cast<TdxSkinControlGroup*>(TdxSkinCustomObjectList::FindItemByName(AName));
}

TdxSkinElement* TdxSkinElements::Add(const String& AName, TClass AElementClass) {
    auto* item = AElementClass->Create<TdxSkinElement>(Owner());
    item->SetName(AName);
    return static_cast<TdxSkinElement*>(AddItem(item));
}

void TdxSkinElements::Assign(TdxSkinElements* ASource) {
    BeginUpdate();
    Clear();
    for (Integer i = 0; i < ASource->Count(); ++i) {
        TdxSkinElement* source = ASource->Items(i);
        Add(source->Name(), source->ClassType())->Assign(source);
    }
    EndUpdate();
}

TdxSkinElement* TdxSkinElements::FindItemByName(const String& AName) {
    return static_cast<TdxSkinElement*>(TdxSkinCustomObjectList::FindItemByName(AName));
}

// ---- TdxSkinPersistent

TdxSkinPersistent::TdxSkinPersistent(TPersistent* AOwner, const String& AName)
    : TdxSkinCustomObject(AOwner, AName),
      FProperties(std::make_unique<TdxSkinProperties>(this, [this](TObject* S, TdxSkinChanges C) { SubItemChanged(S, C); })) {}

TdxSkinPersistent::~TdxSkinPersistent() = default;

TdxSkinProperty* TdxSkinPersistent::AddProperty(const String& AName, TClass APropertyClass) {
    BeginUpdate();
    TdxSkinProperty* result = FProperties->Add(AName, APropertyClass);
    EndUpdate();
    return result;
}

// Adding the property and setting its value are two changes; the update around them joins both
// into one report. The static cast holds because the item has just been created from TProperty's
// own class.
template <typename TProperty, typename TValue>
TdxSkinProperty* TdxSkinPersistent::AddValueProperty(const String& AName, const TValue& AValue) {
    BeginUpdate();
    auto* result = static_cast<TProperty*>(FProperties->Add(AName, TProperty::StaticClass()));
    result->SetValue(AValue);
    EndUpdate();
    return result;
}

TdxSkinProperty* TdxSkinPersistent::AddPropertyBool(const String& AName, bool AValue) {
    return AddValueProperty<TdxSkinBooleanProperty>(AName, AValue);
}

TdxSkinProperty* TdxSkinPersistent::AddPropertyColor(const String& AName, TColor AValue) {
    return AddValueProperty<TdxSkinColor>(AName, AValue);
}

TdxSkinProperty* TdxSkinPersistent::AddPropertyInteger(const String& AName, Integer AValue) {
    return AddValueProperty<TdxSkinIntegerProperty>(AName, AValue);
}

// Copies the properties but not the name, which the lists pass to Add when they copy an item. A
// source of another class is left to the base class.
void TdxSkinPersistent::Assign(TPersistent* ASource) {
    auto* source = dynamic_cast<TdxSkinPersistent*>(ASource);
    if (!source) {
        TdxSkinCustomObject::Assign(ASource);
        return;
    }
    BeginUpdate();
    FProperties->Assign(source->FProperties.get());
    EndUpdate();
}

// Sends through the base class's Changed, not its own, which would gather and mark again what was
// gathered already. An overriding Changed has likewise done its part when the change came in.
void TdxSkinPersistent::EndUpdate() {
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0 && !FChanges.Empty()) {
        TdxSkinChanges changes = FChanges;
        FChanges = {};
        TdxSkinCustomObject::Changed(changes);
    }
}

// Drops what was gathered when the outermost update closes. FModified stays set, because Changed
// marks it as soon as a change arrives.
void TdxSkinPersistent::CancelUpdate() {
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) FChanges = {};
}

// Marks the object modified even while an update is open, then gathers and sends as the lists do,
// clearing the set before the call so that a handler may make new changes.
void TdxSkinPersistent::Changed(TdxSkinChanges AChanges) {
    FModified = true;
    for (auto c : {scStruct, scContent, scDetails})
        if (AChanges.Contains(c)) FChanges.Include(c);
    if (FUpdateCount > 0 || FChanges.Empty()) return;
    TdxSkinChanges changes = FChanges;
    FChanges = {};
    TdxSkinCustomObject::Changed(changes);
}

void TdxSkinPersistent::Clear() { FProperties->Clear(); }

void TdxSkinPersistent::DeleteProperty(TdxSkinProperty* AProperty) {
    Integer index = FProperties->IndexOf(AProperty);
    if (index >= 0) FProperties->FreeAndDelete(index);
}

void TdxSkinPersistent::DeleteProperty(const String& AName) {
    if (TdxSkinProperty* property = GetPropertyByName(AName)) DeleteProperty(property);
}

void TdxSkinPersistent::ExchangeProperty(Integer AIndex1, Integer AIndex2) { FProperties->Exchange(AIndex1, AIndex2); }

TdxSkinProperty* TdxSkinPersistent::GetPropertyByName(const String& AName) { return FProperties->FindItemByName(AName); }

bool TdxSkinPersistent::GetPropertyByName(const String& AName, TdxSkinProperty*& AProperty) {
    AProperty = GetPropertyByName(AName);
    return AProperty != nullptr;
}

void TdxSkinPersistent::Sort() { FProperties->Sort(); }

// ---- Properties

String TdxSkinProperty::Description(TClass AClass) {
    // For example, "TdxSkinIntegerProperty" loses "TdxSkin", then "Property", and leaves
    // "Integer"; "TdxSkinColor" leaves "Color".
    String result = AClass->ClassName();
    auto removeIgnoringCase = [&result](const String& APart) {
        // The search runs on upper-case copies, but the erasing is done in the original to keep
        // its case. That relies on an upper-casing which leaves characters at their positions.
        String upper = AnsiUpperCase(result), part = AnsiUpperCase(APart);
        auto at = upper.find(part);
        if (at != String::npos) result.erase(at, APart.size());
    };
    removeIgnoringCase(u"TdxSkin");
    removeIgnoringCase(u"Property");
    return result;
}

bool TdxSkinProperty::Compare(TdxSkinProperty* AProperty) { return AProperty && AnsiSameText(Name(), AProperty->Name()); }

// Keeps this list and the class registry in step: a class already listed is skipped, so after
// repeated calls one Unregister is enough to undo them.
void TdxSkinProperty::Register(TClass AClass) {
    auto& classes = SkinPropertyClasses();
    if (std::find(classes.begin(), classes.end(), AClass) != classes.end()) return;
    classes.push_back(AClass);
    RegisterClass(AClass);
}

void TdxSkinProperty::Unregister(TClass AClass) {
    auto& classes = SkinPropertyClasses();
    auto at = std::find(classes.begin(), classes.end(), AClass);
    if (at == classes.end()) return;
    classes.erase(at);
    UnRegisterClass(AClass);
}

bool TdxSkinProperty::IsRegistered(TClass AClass) {
    auto& classes = SkinPropertyClasses();
    return std::find(classes.begin(), classes.end(), AClass) != classes.end();
}

TdxSkinIntegerProperty::TdxSkinIntegerProperty(TPersistent* AOwner, const String& AName)
    : TdxSkinValueProperty<Integer>(AOwner, AName) {}
TdxSkinBooleanProperty::TdxSkinBooleanProperty(TPersistent* AOwner, const String& AName)
    : TdxSkinValueProperty<bool>(AOwner, AName) {}
TdxSkinColor::TdxSkinColor(TPersistent* AOwner, const String& AName) : TdxSkinValueProperty<TColor>(AOwner, AName) {
    // clDefault stands for no colour chosen: TdxSkinElement::GetTextColor passes over a property
    // with this value.
    FValue = clDefault;
}
TdxSkinSizeProperty::TdxSkinSizeProperty(TPersistent* AOwner, const String& AName)
    : TdxSkinValueProperty<TSize>(AOwner, AName) {}
TdxSkinStringProperty::TdxSkinStringProperty(TPersistent* AOwner, const String& AName)
    : TdxSkinValueProperty<String>(AOwner, AName) {}

TdxSkinRectProperty::TdxSkinRectProperty(TPersistent* AOwner, const String& AName)
    : TdxSkinProperty(AOwner, AName), FValue(std::make_unique<TcxRect>(this)) {
    // TcxRect has its own kind of notification; this turns it into the skin's scContent. Assign
    // relies on it and makes no report itself.
    FValue->SetOnChange([this](TObject*) { Changed({scContent}); });
}

TdxSkinRectProperty::~TdxSkinRectProperty() = default;

void TdxSkinRectProperty::Assign(TPersistent* ASource) {
    if (auto* source = dynamic_cast<TdxSkinRectProperty*>(ASource))
        FValue->SetRect(source->FValue->Rect());
    else
        TdxSkinProperty::Assign(ASource);
}

bool TdxSkinRectProperty::Compare(TdxSkinProperty* AProperty) {
    auto* other = dynamic_cast<TdxSkinRectProperty*>(AProperty);
    return other && TdxSkinProperty::Compare(AProperty) && FValue->IsEqual(other->FValue.get());
}

TdxSkinBorder::TdxSkinBorder(TPersistent* AOwner, const String& AName) : TdxSkinProperty(AOwner, AName) {}

void TdxSkinBorder::Assign(TPersistent* ASource) {
    if (auto* source = dynamic_cast<TdxSkinBorder*>(ASource)) {
        FKind = source->FKind;
        SkinSetAndReport(this, FColor, source->FColor);
        SkinSetAndReport(this, FThin, source->FThin);
    } else {
        TdxSkinProperty::Assign(ASource);
    }
}

bool TdxSkinBorder::Compare(TdxSkinProperty* AProperty) {
    auto* other = dynamic_cast<TdxSkinBorder*>(AProperty);
    return other && other->FColor == FColor && other->FThin == FThin && other->FKind == FKind;
}

void TdxSkinBorder::SetColor(TColor AValue) { SkinSetAndReport(this, FColor, AValue); }
void TdxSkinBorder::SetThin(Integer AValue) { SkinSetAndReport(this, FThin, AValue); }

TdxSkinBorders::TdxSkinBorders(TPersistent* AOwner, const String& AName) : TdxSkinProperty(AOwner, AName) {
    const Char* names[4] = {u"Left", u"Top", u"Right", u"Bottom"};
    // The loop index serves as array position, name index and TcxBorder value at once, so the
    // names must stand in the order of that enumeration.
    for (Integer i = 0; i < 4; ++i) {
        FBorders[i] = std::make_unique<TdxSkinBorder>(this, names[i]);
        FBorders[i]->SetKind(TcxBorder(i));
        FBorders[i]->SetOnChange([this](TObject*, TdxSkinChanges AChanges) { Changed(AChanges); });
    }
}

TdxSkinBorders::~TdxSkinBorders() = default;

void TdxSkinBorders::Assign(TPersistent* ASource) {
    if (auto* source = dynamic_cast<TdxSkinBorders*>(ASource)) {
        for (Integer i = 0; i < 4; ++i) FBorders[i]->Assign(source->FBorders[i].get());
    } else {
        TdxSkinProperty::Assign(ASource);
    }
}

bool TdxSkinBorders::Compare(TdxSkinProperty* AProperty) {
    auto* other = dynamic_cast<TdxSkinBorders*>(AProperty);
    if (!other) return false;
    for (Integer i = 0; i < 4; ++i)
        if (!FBorders[i]->Compare(other->FBorders[i].get())) return false;
    return true;
}

TRect TdxSkinBorders::ContentMargins() const {
    return {Left()->ContentMargin(), Top()->ContentMargin(), Right()->ContentMargin(), Bottom()->ContentMargin()};
}

TdxSkinAlternateImageAttributes::TdxSkinAlternateImageAttributes(TPersistent* AOwner, const String& AName)
    : TdxSkinProperty(AOwner, AName),
      FBorders(std::make_unique<TdxSkinBorders>(this, u"Borders")),
      FBordersInner(std::make_unique<TdxSkinBorders>(this, u"BordersInner")),
      FContentOffsets(std::make_unique<TcxRect>(this)) {
    auto report = [this](TObject*, TdxSkinChanges AChanges) { Changed(AChanges); };
    FBorders->SetOnChange(report);
    FBordersInner->SetOnChange(report);
    FContentOffsets->SetOnChange([this](TObject*) { Changed({scContent}); });
}

TdxSkinAlternateImageAttributes::~TdxSkinAlternateImageAttributes() = default;

void TdxSkinAlternateImageAttributes::Assign(TPersistent* ASource) {
    auto* source = dynamic_cast<TdxSkinAlternateImageAttributes*>(ASource);
    if (!source) {
        TdxSkinProperty::Assign(ASource);
        return;
    }
    SetAlpha(source->FAlpha);
    SetGradient(source->FGradient);
    SetGradientBeginColor(source->FGradientBeginColor);
    SetGradientEndColor(source->FGradientEndColor);
    FBorders->Assign(source->FBorders.get());
    FBordersInner->Assign(source->FBordersInner.get());
    FContentOffsets->SetRect(source->FContentOffsets->Rect());
}

bool TdxSkinAlternateImageAttributes::Compare(TdxSkinProperty* AProperty) {
    auto* other = dynamic_cast<TdxSkinAlternateImageAttributes*>(AProperty);
    return other && TdxSkinProperty::Compare(AProperty) && other->FAlpha == FAlpha && other->FGradient == FGradient &&
           other->FGradientBeginColor == FGradientBeginColor && other->FGradientEndColor == FGradientEndColor &&
           FBorders->Compare(other->FBorders.get()) && FBordersInner->Compare(other->FBordersInner.get()) &&
           FContentOffsets->IsEqual(other->FContentOffsets.get());
}

void TdxSkinAlternateImageAttributes::SetAlpha(Byte AValue) { SkinSetAndReport(this, FAlpha, AValue); }
void TdxSkinAlternateImageAttributes::SetGradient(TdxSkinGradientMode AValue) { SkinSetAndReport(this, FGradient, AValue); }
void TdxSkinAlternateImageAttributes::SetGradientBeginColor(TColor AValue) { SkinSetAndReport(this, FGradientBeginColor, AValue); }
void TdxSkinAlternateImageAttributes::SetGradientEndColor(TColor AValue) { SkinSetAndReport(this, FGradientEndColor, AValue); }

// ---- TdxSkinImage

TdxSkinImage::TdxSkinImage(TdxSkinElement* AOwner)
    : FMargins(std::make_unique<TcxMargin>(this, 0)), FOwner(AOwner), FTexture(std::make_unique<TdxPNGImage>()) {
    FMargins->SetOnChange([this](TObject*) { Changed(); });
}

TdxSkinImage::~TdxSkinImage() = default;

TPersistent* TdxSkinImage::GetOwner() { return FOwner; }

// Marks the image dirty and tells its owner. The element's handler turns this into scContent,
// which also flushes the element's cache.
void TdxSkinImage::Changed() {
    FIsDirty = true;
    if (FOnChange) FOnChange(this);
}

void TdxSkinImage::TextureChanged() {
    FIsDirty = true;
    Changed();
}

void TdxSkinImage::Assign(TPersistent* ASource) {
    auto* source = dynamic_cast<TdxSkinImage*>(ASource);
    if (!source) {
        TPersistent::Assign(ASource);
        return;
    }
    // Written straight to the fields, since going through the setters would send the owner a
    // report per changed value; the Changed at the end covers them.
    FGradient = source->FGradient;
    FGradientBeginColor = source->FGradientBeginColor;
    FGradientEndColor = source->FGradientEndColor;
    FImageCount = source->FImageCount;
    FImageLayout = source->FImageLayout;
    FMargins->SetMargin(source->FMargins->Margin());
    FSourceName = source->FSourceName;
    FStates = source->FStates;
    FStretch = source->FStretch;
    FTransparentColor = source->FTransparentColor;
    FTexture->Assign(source->FTexture.get());
    Changed();
}

// Drops the picture and its source name but keeps layout, margins, states and colours. Whether
// there was anything to drop has to be asked before clearing.
void TdxSkinImage::Clear() {
    bool hadSomething = !Empty();
    FSourceName.clear();
    FTexture->Clear();
    if (hadSomething) Changed();
}

bool TdxSkinImage::Compare(TdxSkinImage* AImage) {
    if (!AImage || FImageLayout != AImage->FImageLayout || Empty() != AImage->Empty() || FStates != AImage->FStates ||
        FGradient != AImage->FGradient || FGradientBeginColor != AImage->FGradientBeginColor ||
        FGradientEndColor != AImage->FGradientEndColor || FStretch != AImage->FStretch || FImageCount != AImage->FImageCount ||
        !SizesEqual(Size(), AImage->Size()) || !FMargins->IsEqual(AImage->FMargins.get()))
        return false;
    return FTexture->Compare(AImage->FTexture.get());
}

// A source name alone makes the image count as filled, even while the texture holds nothing.
bool TdxSkinImage::Empty() { return FSourceName.empty() && FTexture->Empty(); }

String TdxSkinImage::Name() {
    if (Empty() || !FOwner) return String();
    String result;
    FOwner->GetImageFileName(this, result);
    return result;
}

// A name kept from loading a file wins. Otherwise it is built from the owner: the image of element
// Header in group Grid gives "Grid\Header_Image.png". Without an owner the stored name is returned
// as it is.
String TdxSkinImage::SourceName() {
    if (!FSourceName.empty() || !FOwner) return FSourceName;
    return FOwner->Path() + Name();
}

void TdxSkinImage::LoadFromFile(const String& AFileName) {
    FTexture->LoadFromFile(AFileName);
    (void)FTexture->Width();  // decoded now, so a damaged file fails here
    // Stored after the decoding above, so a load that fails there keeps the earlier name.
    FSourceName = AFileName;
    TextureChanged();
}

void TdxSkinImage::LoadFromResource(NativeUInt AInstance, const String& AName, const String& AType) {
    FTexture->LoadFromResource(AInstance, AName, AType);
    (void)FTexture->Width();
    TextureChanged();
}

void TdxSkinImage::LoadFromStream(TStream* AStream) {
    FTexture->LoadFromStream(AStream);
    (void)FTexture->Width();
    TextureChanged();
}

// An empty texture writes no file. The extension is replaced, so a request for "Header.bmp" writes
// "Header.png", and the caller has to expect the changed name.
void TdxSkinImage::SaveToFile(const String& AFileName) {
    if (FTexture->Empty()) return;
    FTexture->SaveToFile(ChangeFileExt(AFileName, u".png"));
}

void TdxSkinImage::SaveToStream(TStream* AStream) {
    if (!FTexture->Empty()) FTexture->SaveToStream(AStream);
}

void TdxSkinImage::SetGradient(TdxSkinGradientMode AValue) { SetAndChange(FGradient, AValue); }

void TdxSkinImage::SetGradientBeginColor(TColor AValue) { SetAndChange(FGradientBeginColor, AValue); }

void TdxSkinImage::SetGradientEndColor(TColor AValue) { SetAndChange(FGradientEndColor, AValue); }

// Zero and negative counts are stored as 1, so the count set here can serve as a divisor.
void TdxSkinImage::SetImageCount(Integer AValue) { SetAndChange(FImageCount, std::max(AValue, 1)); }

void TdxSkinImage::SetImageLayout(TdxSkinImageLayout AValue) { SetAndChange(FImageLayout, AValue); }

void TdxSkinImage::SetStates(TdxSkinElementStates AValue) { SetAndChange(FStates, AValue); }

void TdxSkinImage::SetStretch(TdxSkinStretchMode AValue) { SetAndChange(FStretch, AValue); }

void TdxSkinImage::SetTransparentColor(TColor AValue) { SetAndChange(FTransparentColor, AValue); }

// ---- TdxSkinElement

TdxSkinElement::TdxSkinElement(TPersistent* AOwner, const String& AName)
    : TdxSkinPersistent(AOwner, AName),
      FBorders(std::make_unique<TdxSkinBorders>(this, u"Borders")),
      FContentOffset(std::make_unique<TcxRect>(this)),
      FGlyph(std::make_unique<TdxSkinImage>(this)),
      FImage(std::make_unique<TdxSkinImage>(this)),
      FMinSize(std::make_unique<TcxSize>(this)) {
    FBorders->SetOnChange([this](TObject* S, TdxSkinChanges C) { SubItemChanged(S, C); });
    auto content = [this](TObject*) { Changed({scContent}); };
    FContentOffset->SetOnChange(content);
    FMinSize->SetOnChange(content);
    FGlyph->SetOnChange([this](TObject* S) { ImageChanged(S); });
    FImage->SetOnChange([this](TObject* S) { ImageChanged(S); });
}

// Drops the cache while the images and borders are still alive; with an empty body the moment
// would depend on the order of the members.
TdxSkinElement::~TdxSkinElement() { FCache.reset(); }

void TdxSkinElement::ImageChanged(TObject*) { Changed({scContent}); }

// The cache is flushed at once, even inside an open update, so painting in the middle of a batch
// doesn't show old pictures; the report itself may wait. scStruct also covers alternate-image
// attributes being added or removed, hence the dirty flag.
void TdxSkinElement::Changed(TdxSkinChanges AChanges) {
    if (AChanges.Contains(scStruct)) FAlternateImageSetDirty = true;
    if (FCache) FCache->Flush();
    TdxSkinPersistent::Changed(AChanges);
}

TdxSkinAlternateImageAttributes* TdxSkinElement::AddAlternateImageAttributes(TdxSkinElementState AState, Integer AImageIndex) {
    return static_cast<TdxSkinAlternateImageAttributes*>(
        AddProperty(dxSkinAlternateImageName(AState, AImageIndex), TdxSkinAlternateImageAttributes::StaticClass()));
}

void TdxSkinElement::Assign(TPersistent* ASource) {
    auto* source = dynamic_cast<TdxSkinElement*>(ASource);
    if (!source) {
        TdxSkinPersistent::Assign(ASource);
        return;
    }
    // This update nests with the one in the base class's Assign: the inner close lowers the count
    // from 2 to 1 and sends nothing, and the outer close sends everything in one report.
    BeginUpdate();
    FImage->Assign(source->FImage.get());
    FGlyph->Assign(source->FGlyph.get());
    SetColor(source->FColor);
    SetAlpha(source->FAlpha);
    FContentOffset->SetRect(source->FContentOffset->Rect());
    FBorders->Assign(source->FBorders.get());
    FMinSize->SetSize(source->FMinSize->Size());
    SetTextColor(source->FTextColor);
    // Takes over the setting, not the source's cached pictures.
    SetUseCache(source->UseCache());
    TdxSkinPersistent::Assign(source);
    EndUpdate();
}

// Tries the state's own property, then the normal state's, then FTextColor. With prefix "Tab" and
// a hot button: "TabTextColorHot", "TabTextColor", FTextColor. A property that is missing, isn't a
// colour or holds clDefault counts as absent. The recursion asks for the normal state, which ends
// it, so it goes one level deep.
TColor TdxSkinElement::GetTextColor(TcxButtonState AState, const String& APropertyPrefix) {
    static const Char* const stateNames[] = {nullptr, u"TextColor", u"TextColorHot", u"TextColorPressed",
                                             u"TextColorDisabled"};
    const auto index = static_cast<std::size_t>(AState);
    // The table is indexed by the state's ordinal and must follow TcxButtonState. The null first
    // entry and ordinals beyond the end skip the lookup.
    if (index < std::size(stateNames) && stateNames[index]) {
        TdxSkinProperty* property = nullptr;
        if (GetPropertyByName(APropertyPrefix + stateNames[index], property))
            if (auto* color = dynamic_cast<TdxSkinColor*>(property); color && color->Value() != clDefault)
                return color->Value();
    }
    return AState == cxbsNormal ? FTextColor : GetTextColor(cxbsNormal, APropertyPrefix);
}

// Names match regardless of case. Plain values are tested first and the images last, as && stops
// at the first difference.
bool TdxSkinElement::Compare(TdxSkinElement* AElement) {
    return AElement && AnsiSameText(Name(), AElement->Name()) && FColor == AElement->FColor && FAlpha == AElement->FAlpha &&
           FTextColor == AElement->FTextColor && FMinSize->IsEqual(AElement->FMinSize.get()) &&
           FContentOffset->IsEqual(AElement->FContentOffset.get()) && FBorders->Compare(AElement->FBorders.get()) &&
           PropertyList()->Compare(AElement->PropertyList()) && FImage->Compare(AElement->FImage.get()) &&
           FGlyph->Compare(AElement->FGlyph.get());
}

void TdxSkinElement::GetImageFileName(TdxSkinImage* AImage, String& AName) {
    AName = Name() + (AImage == FGlyph.get() ? u"_Glyph.png" : u"_Image.png");
}

// Raises for an element whose owner isn't a group, such as one created with a null owner. Path
// depends on this, and so does the source name of an image that has none stored.
TdxSkinControlGroup* TdxSkinElement::Group() const {
    auto* group = dynamic_cast<TdxSkinControlGroup*>(Owner());
    if (!group) RaiseInvalidCast();
    return group;
}

String TdxSkinElement::Path() const { return Group()->Name() + u"\\"; }

// With an image, the answer is yes if no colour is set and the texture itself uses alpha; FAlpha
// isn't asked. Without one, a missing colour or an FAlpha below 255 is enough, so a real colour at
// 255 gives false.
bool TdxSkinElement::IsAlphaUsed() {
    bool noColor = FColor == clNone || FColor == clDefault;
    if (!FImage->Empty()) return noColor && FImage->Texture()->IsAlphaUsed();
    return noColor || FAlpha < 255;
}

void TdxSkinElement::SetAlpha(Byte AValue) { SkinSetAndReport(this, FAlpha, AValue); }
void TdxSkinElement::SetColor(TColor AValue) { SkinSetAndReport(this, FColor, AValue); }
void TdxSkinElement::SetTextColor(TColor AValue) { SkinSetAndReport(this, FTextColor, AValue); }

// Setting the current value again keeps the existing cache and its pictures. The choice isn't
// reported as a change and doesn't mark the element modified.
void TdxSkinElement::SetUseCache(bool AValue) {
    if (AValue == UseCache()) return;
    if (AValue)
        FCache = std::make_unique<TdxSkinElementCache>();
    else
        FCache.reset();
}

TdxSkinEmptyElement* dxSkinEmptyElement() { return skinEmptyElement; }

// ---- TdxSkinControlGroup

TdxSkinControlGroup::TdxSkinControlGroup(TPersistent* AOwner, const String& AName)
    : TdxSkinPersistent(AOwner, AName),
      FElements(std::make_unique<TdxSkinElements>(this, [this](TObject* S, TdxSkinChanges C) { SubItemChanged(S, C); })) {}

TdxSkinControlGroup::~TdxSkinControlGroup() = default;

TdxSkinElement* TdxSkinControlGroup::AddElement(const String& AName) { return AddElementEx(AName, TdxSkinElement::StaticClass()); }

TdxSkinElement* TdxSkinControlGroup::AddElementEx(const String& AName, TClass AElementClass) {
    return FElements->Add(AName, AElementClass);
}

void TdxSkinControlGroup::Assign(TPersistent* ASource) {
    auto* source = dynamic_cast<TdxSkinControlGroup*>(ASource);
    if (!source) {
        TdxSkinPersistent::Assign(ASource);
        return;
    }
    BeginUpdate();
    FElements->Assign(source->FElements.get());
    TdxSkinPersistent::Assign(source);
    EndUpdate();
}

void TdxSkinControlGroup::Clear() {
    BeginUpdate();
    FElements->Clear();
    TdxSkinPersistent::Clear();
    EndUpdate();
}

// Goes down to the elements as well, because they keep flags of their own.
void TdxSkinControlGroup::ClearModified() {
    SetModified(false);
    for (Integer i = 0; i < Count(); ++i) Elements(i)->SetModified(false);
}

void TdxSkinControlGroup::Delete(Integer AIndex) { FElements->FreeAndDelete(AIndex); }

void TdxSkinControlGroup::ExchangeElements(Integer AIndex1, Integer AIndex2) { FElements->Exchange(AIndex1, AIndex2); }

// Deletes the element as well, so the pointer is dead afterwards. An element that isn't in this
// group is ignored.
void TdxSkinControlGroup::RemoveElement(TdxSkinElement* AElement) {
    Integer index = FElements->IndexOf(AElement);
    if (index >= 0) Delete(index);
}

void TdxSkinControlGroup::RemoveElementByName(const String& AName) {
    if (TdxSkinElement* element = GetElementByName(AName)) RemoveElement(element);
}

TdxSkinElement* TdxSkinControlGroup::GetElementByName(const String& AName) { return FElements->FindItemByName(AName); }

bool TdxSkinControlGroup::GetElementByName(const String& AName, TdxSkinElement*& AElement) {
    AElement = GetElementByName(AName);
    return AElement != nullptr;
}

void TdxSkinControlGroup::Sort() {
    TdxSkinPersistent::Sort();
    FElements->Sort();
}

bool TdxSkinControlGroup::HasMissingElements() const {
    if (State().Contains(sosUnassigned)) return true;
    for (Integer i = 0; i < Count(); ++i)
        if (Elements(i)->State().Contains(sosUnassigned)) return true;
    return false;
}

TdxSkin* TdxSkinControlGroup::Skin() const {
    auto* skin = dynamic_cast<TdxSkin*>(Owner());
    if (!skin) RaiseInvalidCast();
    return skin;
}

// ---- TdxSkinDetails

TdxSkinDetails::TdxSkinDetails() {
    for (auto& icon : FIcons) icon = std::make_unique<TdxPNGImage>();
}

TdxSkinDetails::~TdxSkinDetails() = default;

void TdxSkinDetails::Changed() {
    if (FUpdateCount == 0 && FOnChange) FOnChange(this);
}

// Unlike the lists, the details don't remember whether anything changed: closing the last update
// reports in either case.
void TdxSkinDetails::EndUpdate() {
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) Changed();
}

void TdxSkinDetails::Assign(TPersistent* ASource) {
    auto* source = dynamic_cast<TdxSkinDetails*>(ASource);
    if (!source) {
        TPersistent::Assign(ASource);
        return;
    }
    BeginUpdate();
    FName = source->FName;
    FDisplayName = source->FDisplayName;
    FGroupName = source->FGroupName;
    FNotes = source->FNotes;
    for (Integer i = 0; i < 2; ++i) FIcons[i]->Assign(source->FIcons[i].get());
    EndUpdate();
}

void TdxSkinDetails::Clear() {
    BeginUpdate();
    FName.clear();
    FDisplayName.clear();
    FGroupName.clear();
    FNotes.clear();
    for (auto& icon : FIcons) icon->Clear();
    EndUpdate();
}

// sis16 takes the small icon and another size the large one. Start-up provides the resources when
// GDI+ is loaded; if they are missing the slot is cleared, so no old icon stays behind.
void TdxSkinDetails::ResetIcon(TdxSkinIconSize ASize) {
    const Char* name = ASize == sis16 ? u"DEFAULTSKINICONSMALL" : u"DEFAULTSKINICONLARGE";
    if (FindResourceBytes(name, u"DXSKINS"))
        FIcons[ASize]->LoadFromResource(0, name, u"DXSKINS");
    else
        FIcons[ASize]->Clear();
    Changed();
}

void TdxSkinDetails::SetName(const String& AValue) {
    if (FName == AValue) return;
    FName = AValue;
    Changed();
}

void TdxSkinDetails::SetDisplayName(const String& AValue) {
    if (FDisplayName == AValue) return;
    FDisplayName = AValue;
    Changed();
}

void TdxSkinDetails::SetGroupName(const String& AValue) {
    if (FGroupName == AValue) return;
    FGroupName = AValue;
    Changed();
}

void TdxSkinDetails::SetNotes(const WideString& AValue) {
    if (FNotes == AValue) return;
    FNotes = AValue;
    Changed();
}

// ---- TdxSkin

TdxSkin::TdxSkin(const String& AName, NativeUInt AInstance, bool ALoadOnCreate)
    : TdxSkinPersistent(nullptr),
      FDetails(std::make_unique<TdxSkinDetails>()),
      FGroups(std::make_unique<TdxSkinControlGroups>(this, [this](TObject* S, TdxSkinChanges C) { SubItemChanged(S, C); })),
      FListeners(std::make_unique<TInterfaceList>()),
      FColors(std::make_unique<TdxSkinColors>(this, [this](TObject* S, TdxSkinChanges C) { SubItemChanged(S, C); })) {
    // Named before the handler is attached, so a new skin isn't marked modified by its own name.
    FDetails->SetName(AName);
    FDetails->SetOnChange([this](TObject*) { Changed({scDetails}); });
    // Comes last, once the lists and handlers are in place to receive what is loaded.
    if (ALoadOnCreate) LoadFromResource(AInstance);
}

// The flag silences DoChange while the parts are taken down, and the listeners are let go before
// that begins.
TdxSkin::~TdxSkin() {
    FDestroying = true;
    FListeners->Clear();
}

void TdxSkin::BeforeDestruction() {
    FDestroying = true;
    TdxSkinPersistent::BeforeDestruction();
}

TdxSkinColor* TdxSkin::AddColor(const String& AName, TColor AColor) {
    BeginUpdate();
    TdxSkinColor* result = FColors->Add(AName, AColor);
    EndUpdate();
    return result;
}

TdxSkinControlGroup* TdxSkin::AddGroup(const String& AName) { return FGroups->Add(AName); }

// A listener is kept once however often it is added, so one RemoveListener is enough.
void TdxSkin::AddListener(IInterface* AListener) {
    if (FListeners->IndexOf(AListener) < 0) FListeners->Add(AListener);
}

void TdxSkin::RemoveListener(IInterface* AListener) { FListeners->Remove(AListener); }

void TdxSkin::Assign(TPersistent* ASource) {
    auto* source = dynamic_cast<TdxSkin*>(ASource);
    if (!source) {
        TdxSkinPersistent::Assign(ASource);
        return;
    }
    BeginUpdate();
    FDetails->Assign(source->FDetails.get());
    FColors->Assign(source->FColors.get());
    FGroups->Assign(source->FGroups.get());
    TdxSkinPersistent::Assign(source);
    EndUpdate();
}

// Empties the details too, which takes the skin's name with it. The listeners stay and hear of it
// when the update closes.
void TdxSkin::Clear() {
    BeginUpdate();
    TdxSkinPersistent::Clear();
    FDetails->Clear();
    FGroups->Clear();
    FColors->Clear();
    EndUpdate();
}

void TdxSkin::ClearModified() {
    SetModified(false);
    for (Integer i = 0; i < GroupCount(); ++i) Groups(i)->ClearModified();
}

// Created with loading switched off, as the content comes from Assign. Listeners aren't copied,
// and the caller has to delete the result.
TdxSkin* TdxSkin::Clone() {
    auto* result = new TdxSkin(Name(), 0, false);
    result->Assign(this);
    return result;
}

TdxSkinColor* TdxSkin::Colors(Integer AIndex) const { return static_cast<TdxSkinColor*>(FColors->Items(AIndex)); }

TdxSkinColor* TdxSkin::GetColorByName(const String& AName) { return FColors->FindItemByName(AName); }

// Takes the group out of the skin without deleting it; the caller has to free it.
void TdxSkin::DeleteGroup(TdxSkinControlGroup* AGroup) { FGroups->Extract(AGroup); }

// Colours are properties kept in a list of their own, so the item given here may sit in either
// list and both are searched.
void TdxSkin::DeleteProperty(TdxSkinProperty* AProperty) {
    TdxSkinPersistent::DeleteProperty(AProperty);
    Integer index = FColors->IndexOf(AProperty);
    if (index >= 0) FColors->FreeAndDelete(index);
}

void TdxSkin::ExchangeColors(Integer AIndex1, Integer AIndex2) { FColors->Exchange(AIndex1, AIndex2); }

void TdxSkin::ExchangeGroups(Integer AIndex1, Integer AIndex2) { FGroups->Exchange(AIndex1, AIndex2); }

TdxSkinControlGroup* TdxSkin::GetGroupByName(const String& AName) { return FGroups->FindItemByName(AName); }

bool TdxSkin::GetGroupByName(const String& AName, TdxSkinControlGroup*& AGroup) {
    AGroup = GetGroupByName(AName);
    return AGroup != nullptr;
}

void TdxSkin::Sort() {
    TdxSkinPersistent::Sort();
    FGroups->Sort();
    FColors->Sort();
}

String TdxSkin::DisplayName() const { return FDetails->DisplayName().empty() ? Name() : FDetails->DisplayName(); }

bool TdxSkin::HasMissingElements() const {
    for (Integer i = 0; i < GroupCount(); ++i)
        if (Groups(i)->HasMissingElements()) return true;
    return false;
}

// Listeners hear of a change before the skin's own handler does, and neither hears anything once
// destruction has begun.
void TdxSkin::DoChange(TdxSkinChanges AChanges) {
    if (FDestroying) return;
    NotifyListeners(AChanges);
    TdxSkinPersistent::DoChange(AChanges);
}

void TdxSkin::NotifyListeners(TdxSkinChanges AChanges) {
    // A listener that changes the skin while it is told is not told again in the middle.
    ++FUpdateCount;
    // Lowers the count on the way out even when a listener throws; a count left raised would keep
    // the skin silent. It doesn't go through EndUpdate, so changes made by listeners stay gathered
    // and go out with the next report.
    TScopeGuard lower([this] { --FUpdateCount; });
    for (Integer i = 0; i < FListeners->Count(); ++i) {
        IInterface* listener = FListeners->Items(i);
        // The detailed interface is asked for first, so a listener that has both is told once,
        // with the kinds of change. One that has neither is passed over.
        TInterfacePtr<IdxSkinChangeDetailsListener> details;
        TInterfacePtr<IdxSkinChangeListener> plain;
        if (Supports(listener, details))
            details->SkinChanged(this, AChanges);
        else if (Supports(listener, plain))
            plain->SkinChanged(this);
    }
}

// ---- Start-up

namespace {

// The program's default skin icon: a rounded tile split into four colour swatches.
TBytes SkinMakeDefaultIcon(Integer ASize) {
    const TRGBQuad swatches[4] = {{0xD0, 0x70, 0x20, 255}, {0x30, 0xA0, 0x40, 255}, {0x20, 0x60, 0xE0, 255}, {0x20, 0xC0, 0xF0, 255}};
    TRGBColors bits(std::size_t(ASize) * ASize);
    Integer corner = ASize / 6, half = ASize / 2;
    for (Integer y = 0; y < ASize; ++y)
        for (Integer x = 0; x < ASize; ++x) {
            // How far the pixel lies into a corner, 0 elsewhere. Size 16 has corner 2: pixel (0,
            // 0) gives 2 and 2, and 8 > 4 leaves it transparent; (2, 0) gives 0 and 2, and 4 <= 4
            // puts it on the tile.
            Integer dx = std::max({corner - x, x - (ASize - 1 - corner), 0}), dy = std::max({corner - y, y - (ASize - 1 - corner), 0});
            bool inside = dx * dx + dy * dy <= corner * corner;
            // The lower half adds 2 and the right half 1: at size 16, x = 10 and y = 3 pick swatch
            // 1.
            bits[std::size_t(y) * ASize + x] = inside ? swatches[(y >= half ? 2 : 0) + (x >= half ? 1 : 0)] : TRGBQuad{0, 0, 0, 0};
        }
    TdxPNGImage icon(ASize, ASize, bits, true);
    TMemoryStream png;
    icon.SaveToStream(&png);
    const Byte* data = static_cast<const Byte*>(png.Memory());
    return TBytes(data, data + png.Size());
}

}  // namespace

// Same order as skinElementStateNames; a new state has to be added at the same position in both.
QV_ENUM_NAMES(TdxSkinElementState, u"esNormal", u"esHot", u"esPressed", u"esDisabled", u"esActive", u"esFocused",
              u"esDroppedDown", u"esChecked", u"esHotCheck", u"esActiveDisabled", u"esCheckPressed")
QV_ENUM_NAMES(TdxSkinImageLayout, u"ilHorizontal", u"ilVertical")
QV_ENUM_NAMES(TdxSkinStretchMode, u"smStretch", u"smTile", u"smNoResize")
QV_ENUM_NAMES(TdxSkinGradientMode, u"gmHorizontal", u"gmVertical", u"gmForwardDiagonal", u"gmBackwardDiagonal")

namespace {

// What a skin's objects show of themselves where a class is named in a stream; their own skin
// stream keeps everything else.
const bool skinObjectsPublished = [] {
    PublishProperties(TdxSkinCustomObject::StaticClass(), {
        PublishedProperty(u"Name", &TdxSkinCustomObject::Name, &TdxSkinCustomObject::SetName),
        PublishedProperty(u"OnChange", &TdxSkinCustomObject::OnChange, &TdxSkinCustomObject::SetOnChange),
    });
    // A skin's name and display name are its details': the display name is stored only when
    // it is one of its own, not the name it shows in its place.
    PublishProperties(TdxSkin::StaticClass(), {
        PublishedProperty(u"Name", &TdxSkin::Name, &TdxSkin::SetName),
        StoredWhen<TdxSkin>(PublishedProperty(u"DisplayName", &TdxSkin::DisplayName, &TdxSkin::SetDisplayName),
                            [](TdxSkin* ASkin) { return !ASkin->Details()->DisplayName().empty(); }),
    });
    // Borders, offset, glyph, image and size have no setter: they belong to the element and are
    // changed in place. The defaults have to agree with what a new element starts with, since
    // streaming of this kind leaves out a value equal to its default.
    PublishProperties(TdxSkinElement::StaticClass(), {
        PublishedProperty(u"Alpha", &TdxSkinElement::Alpha, &TdxSkinElement::SetAlpha).Default(255),
        PublishedProperty(u"Borders", &TdxSkinElement::Borders),
        PublishedProperty(u"Color", &TdxSkinElement::Color, &TdxSkinElement::SetColor).Default(clDefault),
        PublishedProperty(u"ContentOffset", &TdxSkinElement::ContentOffset),
        PublishedProperty(u"Glyph", &TdxSkinElement::Glyph),
        PublishedProperty(u"Image", &TdxSkinElement::Image),
        PublishedProperty(u"MinSize", &TdxSkinElement::MinSize),
        PublishedProperty(u"TextColor", &TdxSkinElement::TextColor, &TdxSkinElement::SetTextColor).Default(clDefault),
    });
    PublishProperties(TdxSkinImage::StaticClass(), {
        PublishedProperty(u"Gradient", &TdxSkinImage::Gradient, &TdxSkinImage::SetGradient).Default(gmHorizontal),
        PublishedProperty(u"GradientBeginColor", &TdxSkinImage::GradientBeginColor, &TdxSkinImage::SetGradientBeginColor)
            .Default(clNone),
        PublishedProperty(u"GradientEndColor", &TdxSkinImage::GradientEndColor, &TdxSkinImage::SetGradientEndColor)
            .Default(clNone),
        PublishedProperty(u"ImageCount", &TdxSkinImage::ImageCount, &TdxSkinImage::SetImageCount).Default(1),
        PublishedProperty(u"ImageLayout", &TdxSkinImage::ImageLayout, &TdxSkinImage::SetImageLayout),
        PublishedProperty(u"Margins", &TdxSkinImage::Margins),
        PublishedProperty(u"States", &TdxSkinImage::States, &TdxSkinImage::SetStates)
            .Default(static_cast<Int64>(TdxSkinElementStates{esNormal}.Bits())),
        PublishedProperty(u"Stretch", &TdxSkinImage::Stretch, &TdxSkinImage::SetStretch),
        PublishedProperty(u"OnChange", &TdxSkinImage::OnChange, &TdxSkinImage::SetOnChange),
    });
    using TRectSide = Integer (TcxRect::*)() const;
    // Presents one side of the inner TcxRect as if the property had it itself. Writing goes
    // through TcxRect's own setter, so the notification hooked up in the property's constructor
    // applies here too.
    auto rectSide = [](const String& AName, TRectSide AGet, void (TcxRect::*ASet)(Integer)) {
        return PublishedPropertyOf<TdxSkinRectProperty>(
                   AName, [AGet](TdxSkinRectProperty* p) { return (p->Value()->*AGet)(); },
                   [ASet](TdxSkinRectProperty* p, Integer v) { (p->Value()->*ASet)(v); })
            .Default(0);
    };
    PublishProperties(TdxSkinRectProperty::StaticClass(), {
        rectSide(u"Left", &TcxRect::Left, &TcxRect::SetLeft),
        rectSide(u"Top", &TcxRect::Top, &TcxRect::SetTop),
        rectSide(u"Right", &TcxRect::Right, &TcxRect::SetRight),
        rectSide(u"Bottom", &TcxRect::Bottom, &TcxRect::SetBottom),
    });
    // The size is one plain value, so writing cx builds a new size with the old cy, and the other
    // way round, and stores it through SetValue.
    PublishProperties(TdxSkinSizeProperty::StaticClass(), {
        PublishedPropertyOf<TdxSkinSizeProperty>(
            u"cx", [](TdxSkinSizeProperty* p) { return p->Value().cx; },
            [](TdxSkinSizeProperty* p, Integer v) { p->SetValue(TSize{v, p->Value().cy}); }).Default(0),
        PublishedPropertyOf<TdxSkinSizeProperty>(
            u"cy", [](TdxSkinSizeProperty* p) { return p->Value().cy; },
            [](TdxSkinSizeProperty* p, Integer v) { p->SetValue(TSize{p->Value().cx, v}); }).Default(0),
    });
    return true;
}();

}  // namespace

// Has to run before dxSkinEmptyElement is used or these classes are looked up by name. Property
// classes go through TdxSkinProperty::Register, which also lists them for IsRegistered; groups,
// elements and images aren't properties and go to the class registry alone.
void dxSkinsCoreInitialization() {
    for (TClass c : {TdxSkinIntegerProperty::StaticClass(), TdxSkinBooleanProperty::StaticClass(), TdxSkinColor::StaticClass(),
                     TdxSkinRectProperty::StaticClass(), TdxSkinSizeProperty::StaticClass(), TdxSkinStringProperty::StaticClass(),
                     TdxSkinWideStringProperty::StaticClass(), TdxSkinBorder::StaticClass(), TdxSkinBorders::StaticClass(),
                     TdxSkinAlternateImageAttributes::StaticClass()})
        TdxSkinProperty::Register(c);
    RegisterClasses({TdxSkinControlGroup::StaticClass(), TdxSkinElement::StaticClass(), TdxSkinImage::StaticClass()});
    // The default icons are made only when GDI+ is loaded; without it ResetIcon finds no resource
    // unless the program brings its own.
    if (CheckGdiPlusLoaded()) {
        // An icon the program already has under this name is kept.
        if (!FindResourceBytes(u"DEFAULTSKINICONSMALL", u"DXSKINS"))
            RegisterResource(u"DEFAULTSKINICONSMALL", u"DXSKINS", SkinMakeDefaultIcon(16));
        if (!FindResourceBytes(u"DEFAULTSKINICONLARGE", u"DXSKINS"))
            RegisterResource(u"DEFAULTSKINICONLARGE", u"DXSKINS", SkinMakeDefaultIcon(48));
    }
    if (!skinEmptyElement) skinEmptyElement = new TdxSkinEmptyElement(nullptr, u"EmptyElement");
}

// Undoes the start-up, apart from the icon resources. The last loop ends because Unregister erases
// the class it is given from the same vector. Property classes registered elsewhere through
// TdxSkinProperty::Register go too, so this has to come after their last use.
void dxSkinsCoreFinalization() {
    delete skinEmptyElement;
    skinEmptyElement = nullptr;
    UnRegisterClasses({TdxSkinControlGroup::StaticClass(), TdxSkinElement::StaticClass(), TdxSkinImage::StaticClass()});
    while (!SkinPropertyClasses().empty()) TdxSkinProperty::Unregister(SkinPropertyClasses().back());
}
