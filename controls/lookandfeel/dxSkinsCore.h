#pragma once
// Skins: a named description of how every kind of control is drawn (colours, typed
// properties, and per control group a set of elements, each with a nine-part PNG texture per
// state, a glyph, borders and colours). The model reports changes up to the skin and its
// listeners, finds items by name in sorted lists, copies and compares; skins are read and
// written in a binary stream (one skin, or several in a container with an index of their
// details); elements draw themselves with alpha, optionally through a cached bitmap.

#include "controls/core/cxClasses.h"
#include "controls/core/cxGeometry.h"
#include "controls/core/cxGraphics.h"
#include "controls/core/dxGDIPlusClasses.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "platform/rtl/InterfaceList.h"
#include "platform/rtl/ResStrings.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

enum TdxSkinObjectState { sosUnassigned, sosUnused };
using TdxSkinObjectStates = TSet<TdxSkinObjectState, 8>;

enum TdxSkinChange { scStruct, scContent, scDetails };
using TdxSkinChanges = TSet<TdxSkinChange, 8>;

enum TdxSkinElementState {
    esNormal,
    esHot,
    esPressed,
    esDisabled,
    esActive,
    esFocused,
    esDroppedDown,
    esChecked,
    esHotCheck,
    esActiveDisabled,
    esCheckPressed
};
using TdxSkinElementStates = TSet<TdxSkinElementState, 16>;
inline constexpr Integer dxSkinElementStateCount = 11;

enum TdxSkinImageLayout { ilHorizontal, ilVertical };
enum TdxSkinStretchMode { smStretch, smTile, smNoResize };
enum TdxSkinGradientMode { gmHorizontal, gmVertical, gmForwardDiagonal, gmBackwardDiagonal };
enum TdxSkinIconSize : int { sis16, sis48 };

// "Normal", "Hot", ... "CheckPressed".
String dxSkinElementStateName(TdxSkinElementState AState);
// The name of an element's alternate attributes for a state of an image: "AlternateImage" +
// (image index + 1) + the state's name.
String dxSkinAlternateImageName(TdxSkinElementState AState, Integer AImageIndex);

QV_DECLARE_EXCEPTION(EdxSkin, EdxException);
extern const TResStringRec sdxSkinInvalidStreamFormat;  // "Invalid stream format"
extern const TResStringRec sdxSkinDefaultGroupName;     // "Custom Skins"

class TdxSkin;
class TdxSkinCanvas;
class TdxSkinControlGroup;
class TdxSkinElement;
class TdxSkinElementCache;
class TdxSkinProperty;

using TdxSkinChangeNotify = std::function<void(TObject* Sender, TdxSkinChanges AChanges)>;

// ---- Named objects that report their changes

class TdxSkinCustomObject : public TPersistent {
    QV_CLASS(TdxSkinCustomObject, TPersistent)
    using TCreateArg = TPersistent;

    explicit TdxSkinCustomObject(TPersistent* AOwner, const String& AName = String());

    TPersistent* GetOwner() override { return FOwner; }
    TPersistent* Owner() const { return FOwner; }
    const String& Name() const { return FName; }
    void SetName(const String& AValue);
    TdxSkinObjectStates State() const { return FState; }
    void SetState(TdxSkinObjectStates AValue) { FState = AValue; }
    Integer Tag() const { return FTag; }
    void SetTag(Integer AValue) { FTag = AValue; }
    const TdxSkinChangeNotify& OnChange() const { return FOnChange; }
    void SetOnChange(TdxSkinChangeNotify AValue) { FOnChange = std::move(AValue); }

    virtual void Changed(TdxSkinChanges AChanges);
    // The record of this object in a skin stream of the given version (see the stream unit).
    virtual void ReadSkinData(TStream* /*AStream*/, double /*AVersion*/) {}
    virtual void WriteSkinData(TStream* /*AStream*/) {}

protected:
    virtual void DoChange(TdxSkinChanges AChanges);

private:
    String FName;
    TPersistent* FOwner;
    TdxSkinObjectStates FState{sosUnused};
    Integer FTag = 0;
    TdxSkinChangeNotify FOnChange;
};

// ---- Owning lists of named objects, sorted on demand for lookup by name

class TdxSkinCustomObjectList : public TcxObjectList {
    QV_CLASS(TdxSkinCustomObjectList, TcxObjectList)

    explicit TdxSkinCustomObjectList(TPersistent* AOwner);
    TdxSkinCustomObjectList(TPersistent* AOwner, TdxSkinChangeNotify AChangeHandler);
    ~TdxSkinCustomObjectList() override;

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void Exchange(Integer AIndex1, Integer AIndex2);
    // Sorts by name when unsorted (locale-aware, case-sensitive) and searches; nil when absent.
    TdxSkinCustomObject* FindItemByName(const String& AName);
    void Sort();
    void Clear() override;
    // Takes the item out without freeing it.
    void Extract(TdxSkinCustomObject* AItem);
    void FreeAndDelete(Integer AIndex);

    TdxSkinCustomObject* Items(Integer AIndex) const { return static_cast<TdxSkinCustomObject*>(TList::Items(AIndex)); }
    TPersistent* Owner() const { return FOwner; }
    bool Sorted() const { return FSorted; }
    const TdxSkinChangeNotify& OnChange() const { return FOnChange; }
    void SetOnChange(TdxSkinChangeNotify AValue) { FOnChange = std::move(AValue); }

protected:
    // Hooks the item's changes to the list and appends it.
    TdxSkinCustomObject* AddItem(TdxSkinCustomObject* AItem);
    void Changed(TdxSkinChanges AChanges);

private:
    TdxSkinChanges FChanges;
    TPersistent* FOwner;
    bool FSorted = false;
    Integer FUpdateCount = 0;
    TdxSkinChangeNotify FOnChange;
};

class TdxSkinProperties : public TdxSkinCustomObjectList {
    QV_CLASS(TdxSkinProperties, TdxSkinCustomObjectList)
    using TdxSkinCustomObjectList::TdxSkinCustomObjectList;

    // AClass must descend from TdxSkinProperty.
    TdxSkinProperty* Add(const String& AName, TClass AClass);
    // Replaces the items with copies of the source's.
    void Assign(TdxSkinProperties* ASource);
    // Same count and pairwise equal in order.
    bool Compare(TdxSkinProperties* AProperties);
    TdxSkinProperty* FindItemByName(const String& AName);
    TdxSkinProperty* Items(Integer AIndex) const { return reinterpret_cast<TdxSkinProperty*>(TList::Items(AIndex)); }
};

class TdxSkinColor;

class TdxSkinColors : public TdxSkinProperties {
    QV_CLASS(TdxSkinColors, TdxSkinProperties)
    using TdxSkinProperties::TdxSkinProperties;

    TdxSkinColor* Add(const String& AName, TColor AColor);
    TdxSkinColor* FindItemByName(const String& AName);
};

class TdxSkinControlGroups : public TdxSkinCustomObjectList {
    QV_CLASS(TdxSkinControlGroups, TdxSkinCustomObjectList)
    using TdxSkinCustomObjectList::TdxSkinCustomObjectList;

    TdxSkinControlGroup* Add(const String& AName);
    void Assign(TdxSkinControlGroups* ASource);
    TdxSkinControlGroup* FindItemByName(const String& AName);
    TdxSkinControlGroup* Items(Integer AIndex) const { return reinterpret_cast<TdxSkinControlGroup*>(TList::Items(AIndex)); }
};

class TdxSkinElements : public TdxSkinCustomObjectList {
    QV_CLASS(TdxSkinElements, TdxSkinCustomObjectList)
    using TdxSkinCustomObjectList::TdxSkinCustomObjectList;

    // AClass must descend from TdxSkinElement.
    TdxSkinElement* Add(const String& AName, TClass AElementClass);
    void Assign(TdxSkinElements* ASource);
    TdxSkinElement* FindItemByName(const String& AName);
    TdxSkinElement* Items(Integer AIndex) const { return reinterpret_cast<TdxSkinElement*>(TList::Items(AIndex)); }
};

// ---- Objects with typed properties and an update bracket

class TdxSkinPersistent : public TdxSkinCustomObject {
    QV_CLASS(TdxSkinPersistent, TdxSkinCustomObject)

    explicit TdxSkinPersistent(TPersistent* AOwner, const String& AName = String());
    ~TdxSkinPersistent() override;

    TdxSkinProperty* AddProperty(const String& AName, TClass APropertyClass);
    TdxSkinProperty* AddPropertyBool(const String& AName, bool AValue);
    TdxSkinProperty* AddPropertyColor(const String& AName, TColor AValue);
    TdxSkinProperty* AddPropertyInteger(const String& AName, Integer AValue);
    // Copies the properties of another TdxSkinPersistent.
    void Assign(TPersistent* ASource) override;
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Closes the bracket and forgets the changes collected in it.
    void CancelUpdate();
    virtual void Clear();
    virtual void DeleteProperty(TdxSkinProperty* AProperty);
    void DeleteProperty(const String& AName);
    void ExchangeProperty(Integer AIndex1, Integer AIndex2);
    TdxSkinProperty* GetPropertyByName(const String& AName);
    bool GetPropertyByName(const String& AName, TdxSkinProperty*& AProperty);
    virtual void Sort();

    void Changed(TdxSkinChanges AChanges) override;

    bool Modified() const { return FModified; }
    void SetModified(bool AValue) { FModified = AValue; }
    Integer PropertyCount() const { return FProperties->Count(); }
    TdxSkinProperty* Properties(Integer AIndex) const { return FProperties->Items(AIndex); }
    TdxSkinProperties* PropertyList() const { return FProperties.get(); }

protected:
    void SubItemChanged(TObject* /*Sender*/, TdxSkinChanges AChanges) { Changed(AChanges); }
    template <typename TProperty, typename TValue>
    TdxSkinProperty* AddValueProperty(const String& AName, const TValue& AValue);

    Integer FUpdateCount = 0;

private:
    TdxSkinChanges FChanges;
    bool FModified = false;
    std::unique_ptr<TdxSkinProperties> FProperties;
};

// ---- Typed properties

class TdxSkinProperty : public TdxSkinCustomObject {
    QV_CLASS(TdxSkinProperty, TdxSkinCustomObject)
    using TdxSkinCustomObject::TdxSkinCustomObject;

    // The class name without "TdxSkin" and "Property", e.g. "Integer".
    static String Description(TClass AClass);
    String Description() const { return Description(ClassType()); }
    // The base compares names ignoring case; each value class adds its value.
    virtual bool Compare(TdxSkinProperty* AProperty);

    // The process-wide list of classes a stream may name (also registered with the host).
    static void Register(TClass AClass);
    static void Unregister(TClass AClass);
    static bool IsRegistered(TClass AClass);
};

template <typename T>
class TdxSkinValueProperty : public TdxSkinProperty {
public:
    using TdxSkinProperty::TdxSkinProperty;
    const T& Value() const { return FValue; }
    void SetValue(const T& AValue) {
        if (FValue == AValue) return;
        FValue = AValue;
        Changed({scContent});
    }

protected:
    template <typename TSelf>
    bool CompareValue(TdxSkinProperty* AProperty) {
        auto* other = dynamic_cast<TSelf*>(AProperty);
        return other && other->ClassType() == ClassType() && TdxSkinProperty::Compare(AProperty) && other->FValue == FValue;
    }
    template <typename TSelf>
    void AssignValue(TPersistent* ASource) {
        if (auto* other = dynamic_cast<TSelf*>(ASource))
            SetValue(other->FValue);
        else
            TdxSkinProperty::Assign(ASource);
    }

    T FValue{};
};

#define QV_SKIN_VALUE_PROPERTY(Cls, ValueType)                                               \
    class Cls : public TdxSkinValueProperty<ValueType> {                                     \
        QV_CLASS(Cls, TdxSkinProperty)                                                       \
        explicit Cls(TPersistent* AOwner, const String& AName = String());                   \
        void Assign(TPersistent* ASource) override { AssignValue<Cls>(ASource); }            \
        bool Compare(TdxSkinProperty* AProperty) override { return CompareValue<Cls>(AProperty); } \
        void ReadSkinData(TStream* AStream, double AVersion) override;                       \
        void WriteSkinData(TStream* AStream) override;                                       \
    };

QV_SKIN_VALUE_PROPERTY(TdxSkinIntegerProperty, Integer)
QV_SKIN_VALUE_PROPERTY(TdxSkinBooleanProperty, bool)
QV_SKIN_VALUE_PROPERTY(TdxSkinColor, TColor)
QV_SKIN_VALUE_PROPERTY(TdxSkinSizeProperty, TSize)
QV_SKIN_VALUE_PROPERTY(TdxSkinStringProperty, String)

#undef QV_SKIN_VALUE_PROPERTY

// Kept as UTF-16 in streams, where the plain string property is 8-bit text.
class TdxSkinWideStringProperty : public TdxSkinStringProperty {
    QV_CLASS(TdxSkinWideStringProperty, TdxSkinStringProperty)
    using TdxSkinStringProperty::TdxSkinStringProperty;
    void ReadSkinData(TStream* AStream, double AVersion) override;
    void WriteSkinData(TStream* AStream) override;
};

class TdxSkinRectProperty : public TdxSkinProperty {
    QV_CLASS(TdxSkinRectProperty, TdxSkinProperty)
    explicit TdxSkinRectProperty(TPersistent* AOwner, const String& AName = String());
    ~TdxSkinRectProperty() override;

    void Assign(TPersistent* ASource) override;
    bool Compare(TdxSkinProperty* AProperty) override;
    void ReadSkinData(TStream* AStream, double AVersion) override;
    void WriteSkinData(TStream* AStream) override;

    TcxRect* Value() const { return FValue.get(); }
    void SetValue(const TRect& AValue) { FValue->SetRect(AValue); }
    Integer Left() const { return FValue->Left(); }
    Integer Top() const { return FValue->Top(); }
    Integer Right() const { return FValue->Right(); }
    Integer Bottom() const { return FValue->Bottom(); }

private:
    std::unique_ptr<TcxRect> FValue;
};

class TdxSkinBorder : public TdxSkinProperty {
    QV_CLASS(TdxSkinBorder, TdxSkinProperty)
    explicit TdxSkinBorder(TPersistent* AOwner, const String& AName = String());

    void Assign(TPersistent* ASource) override;
    // Colour, thickness and kind; the name does not count.
    bool Compare(TdxSkinProperty* AProperty) override;
    void ReadSkinData(TStream* AStream, double AVersion) override;
    void WriteSkinData(TStream* AStream) override;
    void Draw(HDC DC, const TRect& ABounds);
    void DrawEx(TdxSkinCanvas* ACanvas, const TRect& ABounds);

    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    TcxBorder Kind() const { return FKind; }
    void SetKind(TcxBorder AValue) { FKind = AValue; }
    Integer Thin() const { return FThin; }
    void SetThin(Integer AValue);
    // 0 without a colour, else the thickness.
    Integer ContentMargin() const { return FColor == clNone ? 0 : FThin; }

private:
    TColor FColor = clNone;
    TcxBorder FKind = bLeft;
    Integer FThin = 1;
};

class TdxSkinBorders : public TdxSkinProperty {
    QV_CLASS(TdxSkinBorders, TdxSkinProperty)
    explicit TdxSkinBorders(TPersistent* AOwner, const String& AName = String());
    ~TdxSkinBorders() override;

    void Assign(TPersistent* ASource) override;
    bool Compare(TdxSkinProperty* AProperty) override;
    void ReadSkinData(TStream* AStream, double AVersion) override;
    void WriteSkinData(TStream* AStream) override;
    // Left, top, right, bottom in that order.
    void Draw(TdxSkinCanvas* ACanvas, const TRect& ABounds);

    TdxSkinBorder* Items(TcxBorder ABorder) const { return FBorders[ABorder].get(); }
    TdxSkinBorder* Left() const { return Items(bLeft); }
    TdxSkinBorder* Top() const { return Items(bTop); }
    TdxSkinBorder* Right() const { return Items(bRight); }
    TdxSkinBorder* Bottom() const { return Items(bBottom); }
    TRect ContentMargins() const;

private:
    std::array<std::unique_ptr<TdxSkinBorder>, 4> FBorders;
};

// Plain drawing for one state of an element, used instead of its texture on devices with few
// colours or when asked for.
class TdxSkinAlternateImageAttributes : public TdxSkinProperty {
    QV_CLASS(TdxSkinAlternateImageAttributes, TdxSkinProperty)
    explicit TdxSkinAlternateImageAttributes(TPersistent* AOwner, const String& AName = String());
    ~TdxSkinAlternateImageAttributes() override;

    void Assign(TPersistent* ASource) override;
    bool Compare(TdxSkinProperty* AProperty) override;
    void ReadSkinData(TStream* AStream, double AVersion) override;
    void WriteSkinData(TStream* AStream) override;
    void Draw(TdxSkinCanvas* ACanvas, const TRect& ARect);

    Byte Alpha() const { return FAlpha; }
    void SetAlpha(Byte AValue);
    TdxSkinBorders* Borders() const { return FBorders.get(); }
    TdxSkinBorders* BordersInner() const { return FBordersInner.get(); }
    TcxRect* ContentOffsets() const { return FContentOffsets.get(); }
    TdxSkinGradientMode Gradient() const { return FGradient; }
    void SetGradient(TdxSkinGradientMode AValue);
    TColor GradientBeginColor() const { return FGradientBeginColor; }
    void SetGradientBeginColor(TColor AValue);
    TColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor AValue);
    bool IsAlphaUsed() const { return FAlpha < 255; }

private:
    Byte FAlpha = 255;
    std::unique_ptr<TdxSkinBorders> FBorders;
    std::unique_ptr<TdxSkinBorders> FBordersInner;
    std::unique_ptr<TcxRect> FContentOffsets;
    TdxSkinGradientMode FGradient = gmHorizontal;
    TColor FGradientBeginColor = clNone;
    TColor FGradientEndColor = clNone;
};

// ---- Skin images: a texture of cells, one per state and image, cut in nine parts

class TdxSkinImage : public TPersistent {
    QV_CLASS(TdxSkinImage, TPersistent)
    using TCreateArg = TdxSkinElement;

    explicit TdxSkinImage(TdxSkinElement* AOwner);
    ~TdxSkinImage() override;

    void Assign(TPersistent* ASource) override;
    // Clears the source name and texture; reports a change only when there was something.
    void Clear();
    // Layout, emptiness, states, gradient, stretch, cell size, margins and texture pixels.
    bool Compare(TdxSkinImage* AImage);
    // ABitmap sized to one cell, filled with the background (clNone: not filled, clDefault:
    // the bitmap's brush colour), the cell drawn on it.
    void GetBitmap(Integer AImageIndex, TdxSkinElementState AState, TColor ABackgroundColor, TBitmap* ABitmap);
    void LoadFromFile(const String& AFileName);
    void LoadFromResource(NativeUInt AInstance, const String& AName, const String& AType);
    void LoadFromStream(TStream* AStream);
    // A PNG file, the extension made ".png"; nothing when empty.
    void SaveToFile(const String& AFileName);
    void SaveToStream(TStream* AStream);
    // The texture rebuilt with one cell per entry of the map for each image.
    void SetStateMapping(const std::vector<TdxSkinElementState>& AStateMap);
    void Draw(HDC DC, const TRect& ARect, TdxSkinElementState AState = esNormal, Integer AImageIndex = 0);
    void DrawEx(TdxSkinCanvas* ACanvas, const TRect& ARect, TdxSkinElementState AState = esNormal, Integer AImageIndex = 0);
    // The stream record (see the stream unit).
    void ReadData(TStream* AStream, double AVersion);
    void WriteData(TStream* AStream);

    bool Empty();
    String Name();
    void SetName(const String& AValue) { LoadFromFile(AValue); }
    TdxSkinElement* Owner() const { return FOwner; }
    TPersistent* GetOwner() override;
    TSize Size();
    String SourceName();
    void SetSourceName(const String& AValue) { FSourceName = AValue; }
    Integer StateCount();
    TdxPNGImage* Texture() const { return FTexture.get(); }

    TdxSkinGradientMode Gradient() const { return FGradient; }
    void SetGradient(TdxSkinGradientMode AValue);
    TColor GradientBeginColor() const { return FGradientBeginColor; }
    void SetGradientBeginColor(TColor AValue);
    TColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor AValue);
    Integer ImageCount() const { return FImageCount; }
    // Below 2 becomes 1.
    void SetImageCount(Integer AValue);
    TdxSkinImageLayout ImageLayout() const { return FImageLayout; }
    void SetImageLayout(TdxSkinImageLayout AValue);
    TcxMargin* Margins() const { return FMargins.get(); }
    TdxSkinElementStates States() const { return FStates; }
    void SetStates(TdxSkinElementStates AValue);
    TdxSkinStretchMode Stretch() const { return FStretch; }
    void SetStretch(TdxSkinStretchMode AValue);
    TColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor AValue);
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent AValue) { FOnChange = std::move(AValue); }

    // The cell of (state, image): the state lowered to the lowest present one when absent,
    // the index to the last image when beyond it.
    TRect GetCell(TdxSkinElementState& AState, Integer& AImageIndex);
    const TRect& PartBounds(Integer AIndex);
    bool PartVisible(Integer AIndex);
    const TRect& StateBounds(TdxSkinElementState AState);

protected:
    void Changed();
    void CheckInfo();
    void TextureChanged();
    template <typename T>
    void SetAndChange(T& AField, const T& AValue) {
        if (AField == AValue) return;
        AField = AValue;
        Changed();
    }

private:
    friend class TdxSkinCanvas;

    TdxSkinGradientMode FGradient = gmHorizontal;
    TColor FGradientBeginColor = clNone;
    TColor FGradientEndColor = clNone;
    Integer FImageCount = 1;
    TdxSkinImageLayout FImageLayout = ilHorizontal;
    bool FIsDirty = true;
    std::unique_ptr<TcxMargin> FMargins;
    TdxSkinElement* FOwner;
    std::array<TRect, 9> FPartsBounds{};
    std::array<bool, 9> FPartsVisibility{};
    TSize FSize{};
    String FSourceName;
    std::array<TRect, dxSkinElementStateCount> FStateBounds{};
    Integer FStateCount = 0;
    TdxSkinElementStates FStates{esNormal};
    TdxSkinStretchMode FStretch = smStretch;
    std::unique_ptr<TdxPNGImage> FTexture;
    TColor FTransparentColor = clNone;
    TNotifyEvent FOnChange;
};

// ---- Elements and groups

class TdxSkinElement : public TdxSkinPersistent {
    QV_CLASS(TdxSkinElement, TdxSkinPersistent)

    explicit TdxSkinElement(TPersistent* AOwner, const String& AName = String());
    ~TdxSkinElement() override;

    // A "AlternateImage" + (image index + 1) + state name property.
    TdxSkinAlternateImageAttributes* AddAlternateImageAttributes(TdxSkinElementState AState, Integer AImageIndex = 0);
    void Assign(TPersistent* ASource) override;
    virtual bool Compare(TdxSkinElement* AElement);
    // The "TextColor..." colour property of the state under the prefix, else the element's own
    // text colour; states without a property of their own answer as the normal state.
    virtual TColor GetTextColor(TcxButtonState AState, const String& APropertyPrefix = String());
    // The element's name + "_Image.png" or "_Glyph.png".
    virtual void GetImageFileName(TdxSkinImage* AImage, String& AName);
    virtual void Draw(HDC DC, const TRect& ARect, TdxSkinElementState AState = esNormal, Integer AImageIndex = 0);
    void DrawEx(TdxSkinCanvas* ACanvas, const TRect& ARect, TdxSkinElementState AState = esNormal, Integer AImageIndex = 0);
    void SetStateMapping(const std::vector<TdxSkinElementState>& AStateMap);
    void ReadSkinData(TStream* AStream, double AVersion) override;
    void WriteSkinData(TStream* AStream) override;
    void Changed(TdxSkinChanges AChanges) override;

    Byte Alpha() const { return FAlpha; }
    void SetAlpha(Byte AValue);
    TdxSkinBorders* Borders() const { return FBorders.get(); }
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    TcxRect* ContentOffset() const { return FContentOffset.get(); }
    TdxSkinImage* Glyph() const { return FGlyph.get(); }
    TdxSkinImage* Image() const { return FImage.get(); }
    TcxSize* MinSize() const { return FMinSize.get(); }
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor AValue);
    // The owner; EInvalidCast when it is not a group.
    TdxSkinControlGroup* Group() const;
    Integer ImageCount() const { return FImage->ImageCount(); }
    bool IsAlphaUsed();
    // The group's name + "\".
    String Path() const;
    TSize Size() const { return FImage->Size(); }
    TdxSkinElementStates States() const { return FImage->States(); }
    bool UseCache() const { return FCache != nullptr; }
    void SetUseCache(bool AValue);
    TdxSkinElementCache* Cache() const { return FCache.get(); }

protected:
    void ImageChanged(TObject* Sender);
    void DrawAlternateOrImage(TdxSkinCanvas* ACanvas, const TRect& ARect, TdxSkinElementState AState, Integer AImageIndex);
    void CheckAlternateImageSet(Integer AImageIndex);

private:
    Byte FAlpha = 255;
    bool FAlternateImageSetDirty = true;
    Integer FAlternateImageSetIndex = -1;
    std::unique_ptr<TdxSkinBorders> FBorders;
    std::unique_ptr<TdxSkinElementCache> FCache;
    TColor FColor = clDefault;
    std::unique_ptr<TcxRect> FContentOffset;
    std::unique_ptr<TdxSkinImage> FGlyph;
    std::unique_ptr<TdxSkinImage> FImage;
    std::unique_ptr<TcxSize> FMinSize;
    TColor FTextColor = clDefault;
    std::array<TdxSkinAlternateImageAttributes*, dxSkinElementStateCount> FAlternateImageSet{};
};

// A visible placeholder for a missing element: white with a red frame.
class TdxSkinEmptyElement : public TdxSkinElement {
    QV_CLASS(TdxSkinEmptyElement, TdxSkinElement)
    using TdxSkinElement::TdxSkinElement;
    void Draw(HDC DC, const TRect& ARect, TdxSkinElementState AState = esNormal, Integer AImageIndex = 0) override;
};

// The process-wide placeholder, made at start-up.
TdxSkinEmptyElement* dxSkinEmptyElement();

class TdxSkinControlGroup : public TdxSkinPersistent {
    QV_CLASS(TdxSkinControlGroup, TdxSkinPersistent)

    explicit TdxSkinControlGroup(TPersistent* AOwner, const String& AName = String());
    ~TdxSkinControlGroup() override;

    TdxSkinElement* AddElement(const String& AName);
    TdxSkinElement* AddElementEx(const String& AName, TClass AElementClass);
    void Assign(TPersistent* ASource) override;
    void Clear() override;
    void ClearModified();
    void Delete(Integer AIndex);
    void ExchangeElements(Integer AIndex1, Integer AIndex2);
    void RemoveElement(TdxSkinElement* AElement);
    void RemoveElementByName(const String& AName);
    TdxSkinElement* GetElementByName(const String& AName);
    bool GetElementByName(const String& AName, TdxSkinElement*& AElement);
    void Sort() override;
    void ReadSkinData(TStream* AStream, double AVersion) override;
    void WriteSkinData(TStream* AStream) override;

    Integer Count() const { return FElements->Count(); }
    TdxSkinElement* Elements(Integer AIndex) const { return FElements->Items(AIndex); }
    TdxSkinElements* ElementList() const { return FElements.get(); }
    // sosUnassigned in the group's state or any element's.
    bool HasMissingElements() const;
    // The owner; EInvalidCast when it is not a skin.
    TdxSkin* Skin() const;

private:
    std::unique_ptr<TdxSkinElements> FElements;
};

// ---- Skins

class TdxSkinDetails : public TPersistent {
    QV_CLASS(TdxSkinDetails, TPersistent)
    TdxSkinDetails();
    ~TdxSkinDetails() override;

    void Assign(TPersistent* ASource) override;
    void BeginUpdate() { ++FUpdateCount; }
    // Always reports a change when the count returns to 0.
    void EndUpdate();
    void Clear();
    // The details of the skin stream at the position (remembered as the data offset); false
    // for a stream without a valid header.
    bool LoadFromStream(TStream* AStream);
    void ReadData(TStream* AStream);
    void WriteData(TStream* AStream);
    // The program's default icon of that size.
    void ResetIcon(TdxSkinIconSize ASize);

    Int64 DataOffset() const { return FDataOffset; }
    TdxPNGImage* Icons(TdxSkinIconSize ASize) const { return FIcons[ASize].get(); }
    const String& Name() const { return FName; }
    void SetName(const String& AValue);
    const String& DisplayName() const { return FDisplayName; }
    void SetDisplayName(const String& AValue);
    const String& GroupName() const { return FGroupName; }
    void SetGroupName(const String& AValue);
    const WideString& Notes() const { return FNotes; }
    void SetNotes(const WideString& AValue);
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent AValue) { FOnChange = std::move(AValue); }

protected:
    void Changed();

private:
    String FDisplayName;
    String FGroupName;
    std::array<std::unique_ptr<TdxPNGImage>, 2> FIcons;
    String FName;
    WideString FNotes;
    TNotifyEvent FOnChange;
    Integer FUpdateCount = 0;
    Int64 FDataOffset = 0;
};

// Told of every change of a skin; a listener that supports the details form is told that one.
class IdxSkinChangeListener : public virtual IInterface {
    QV_INTERFACE(IdxSkinChangeListener, "{28681774-0475-43AE-8704-1C904D294742}")
public:
    virtual void SkinChanged(TdxSkin* ASkin) = 0;
};

class IdxSkinChangeDetailsListener : public virtual IInterface {
    QV_INTERFACE(IdxSkinChangeDetailsListener, "{0D7C0942-D2C4-4579-AD03-A3CB5BBFC5AF}")
public:
    virtual void SkinChanged(TdxSkin* ASkin, TdxSkinChanges AChanges) = 0;
};

class TdxSkin : public TdxSkinPersistent {
    QV_CLASS(TdxSkin, TdxSkinPersistent)

    explicit TdxSkin(const String& AName = String(), NativeUInt AInstance = 0, bool ALoadOnCreate = false);
    ~TdxSkin() override;
    void BeforeDestruction() override;

    TdxSkinColor* AddColor(const String& AName, TColor AColor);
    TdxSkinControlGroup* AddGroup(const String& AName = String());
    void AddListener(IInterface* AListener);
    void RemoveListener(IInterface* AListener);
    // Details, colours, groups, then properties.
    void Assign(TPersistent* ASource) override;
    void Clear() override;
    void ClearModified();
    // A skin of the same class and name, assigned from this one.
    virtual TdxSkin* Clone();
    TdxSkinColor* GetColorByName(const String& AName);
    // Takes the group out without freeing it.
    virtual void DeleteGroup(TdxSkinControlGroup* AGroup);
    // Also frees the colour of that identity.
    void DeleteProperty(TdxSkinProperty* AProperty) override;
    using TdxSkinPersistent::DeleteProperty;
    void ExchangeColors(Integer AIndex1, Integer AIndex2);
    void ExchangeGroups(Integer AIndex1, Integer AIndex2);
    TdxSkinControlGroup* GetGroupByName(const String& AName);
    bool GetGroupByName(const String& AName, TdxSkinControlGroup*& AGroup);
    void Sort() override;

    // Streams (see the stream unit). A failed load leaves the skin as it was.
    virtual void LoadFromStream(TStream* AStream);
    virtual void SaveToStream(TStream* AStream);
    void LoadFromFile(const String& AFileName);
    void SaveToFile(const String& AFileName);
    // The resource of type "DXSKINS" named after the skin.
    virtual void LoadFromResource(NativeUInt AInstance);
    // The first skin of a container or plain stream.
    void LoadFromBinaryStream(TStream* AStream);
    void SaveToBinaryStream(TStream* AStream);
    void LoadFromBinaryFile(const String& AFileName);
    void SaveToBinaryFile(const String& AFileName);

    TdxSkinDetails* Details() const { return FDetails.get(); }
    String Name() const { return FDetails->Name(); }
    void SetName(const String& AValue) { FDetails->SetName(AValue); }
    String DisplayName() const;
    void SetDisplayName(const String& AValue) { FDetails->SetDisplayName(AValue); }
    Integer ColorCount() const { return FColors->Count(); }
    TdxSkinColor* Colors(Integer AIndex) const;
    TdxSkinColors* ColorList() const { return FColors.get(); }
    Integer GroupCount() const { return FGroups->Count(); }
    TdxSkinControlGroup* Groups(Integer AIndex) const { return FGroups->Items(AIndex); }
    bool HasMissingElements() const;
    bool Destroying() const { return FDestroying; }

protected:
    void DoChange(TdxSkinChanges AChanges) override;
    void NotifyListeners(TdxSkinChanges AChanges);
    // Reads the stream into this (empty) skin; the caller keeps the old content on failure.
    void ReadFromStream(TStream* AStream);
    void ConvertFromOldVersion();

private:
    bool FDestroying = false;
    std::unique_ptr<TdxSkinDetails> FDetails;
    std::unique_ptr<TdxSkinControlGroups> FGroups;
    std::unique_ptr<TInterfaceList> FListeners;
    std::unique_ptr<TdxSkinColors> FColors;
};

// ---- Skin streams and containers

// The header of a skin stream (18 bytes): four zero bytes, "dxSkin", the version as a double.
inline constexpr double dxSkinStreamVersion = 1.1;
// Reads 18 bytes; true with the version when they form a header of version 1.0 or later.
bool dxSkinCheckHeader(TStream* AStream, double& AVersion);
void dxSkinWriteHeader(TStream* AStream);

// A window [start, end) on another stream.
class TdxSkinPartStream : public TStream {
    QV_CLASS(TdxSkinPartStream, TStream)
    TdxSkinPartStream(TStream* ASource, Int64 APosStart, Int64 APosEnd);

    Integer Read(void* ABuffer, Integer ACount) override;
    Integer Write(const void* ABuffer, Integer ACount) override;
    Int64 Seek(Int64 AOffset, TSeekOrigin AOrigin) override;
    Int64 Size() override { return FPosEnd - FPosStart; }

    Int64 PosEnd() const { return FPosEnd; }
    Int64 PosStart() const { return FPosStart; }
    TStream* Source() const { return FSource; }

private:
    Int64 FPosEnd;
    Int64 FPosStart;
    TStream* FSource;
};

// Writes a container: the header and count, then each skin with its size before it.
class TdxSkinBinaryWriter : public TObject {
    QV_CLASS(TdxSkinBinaryWriter, TObject)
    explicit TdxSkinBinaryWriter(TStream* AStream);
    // Writes the final header and count; the stream is left at the end of the data.
    ~TdxSkinBinaryWriter() override;

    void AddSkin(TdxSkin* ASkin);
    Integer Count() const { return FCount; }

private:
    Integer FCount = 0;
    Int64 FHeaderOffset;
    TStream* FStream;
};

// Lists the skins of a container, or the one skin of a plain skin stream.
class TdxSkinBinaryReader : public TObject {
    QV_CLASS(TdxSkinBinaryReader, TObject)
    explicit TdxSkinBinaryReader(TStream* AStream);
    ~TdxSkinBinaryReader() override;

    Integer Count() const { return FSkins->Count(); }
    TdxSkinDetails* SkinDetails(Integer AIndex) const { return static_cast<TdxSkinDetails*>(FSkins->Items(AIndex)); }
    // The first skin of that name ignoring case, or -1.
    Integer IndexOf(const String& ASkinName) const;
    // False for an index out of range or when nothing could be loaded (no GDI+).
    bool LoadSkin(TdxSkin* ASkin, Integer AIndex);
    // The first skin for an empty name.
    bool LoadSkin(TdxSkin* ASkin, const String& ASkinName);

private:
    bool ReadContainerIndex(Int64 AStart);

    std::unique_ptr<TcxObjectList> FSkins;
    TStream* FStream;
};

// ---- Drawing

// One drawing operation's GDI+ surface.
class TdxSkinCanvas : public TObject {
    QV_CLASS(TdxSkinCanvas, TObject)
    TdxSkinCanvas() = default;
    ~TdxSkinCanvas() override;

    void BeginPaint(HDC DC, const TRect& R);
    void BeginPaint(GpGraphics* AGraphics);
    void EndPaint();

    static bool IsRectVisible(HDC DC, const TRect& R);
    void FillRectByColor(const TRect& R, TColor AColor, Byte AAlpha = 255);
    void FillRectByGradient(const TRect& R, TColor AColor1, Byte AAlpha, TdxSkinGradientMode AMode, TColor AColor2);
    void DrawFrame(const TRect& R, TColor AColor, Byte AAlpha, TcxBorders ABorders, Integer ALineWidth = 1);
    void DrawImage(TdxSkinImage* AImage, const TRect& ADest, const TRect& ASource);
    void DrawTexture(TdxGPImage* AImage, const TRect& R, TdxSkinStretchMode AMode);

    TdxGPCustomPaintCanvas* Graphics() const { return FGraphics; }
    bool LowColorsMode() const { return FLowColorsMode; }
    void SetLowColorsMode(bool AValue) { FLowColorsMode = AValue; }

private:
    TdxGPCustomPaintCanvas* FGraphics = nullptr;
    bool FLowColorsMode = false;
};

// Margins fitted to a destination: each pair shrunk in proportion when it exceeds the size.
TRect dxSkinShrinkMarginsToFit(const TRect& AMargins, const TRect& ADest);
// Nine parts of R in row order, the centre at 4.
std::array<TRect, 9> dxSkinSplitRectByMargins(const TRect& R, const TRect& AMargins);

// An element drawn once per size, state, image index and image-set mode.
class TdxSkinElementCache : public TObject {
    QV_CLASS(TdxSkinElementCache, TObject)
    TdxSkinElementCache() = default;
    ~TdxSkinElementCache() override;

    void CheckCacheState(TdxSkinElement* AElement, const TRect& R, TdxSkinElementState AState, Integer AImageIndex);
    void Draw(HDC DC, const TRect& R);
    void DrawEx(HDC DC, TdxSkinElement* AElement, Integer AImageIndex, TdxSkinElementState AState, const TRect& R);
    void Flush();

    // How many times an element was rendered into the cache.
    Integer RenderCount() const { return FRenderCount; }

private:
    void FreeBitmaps();

    GpBitmap* FCache = nullptr;
    std::unique_ptr<TcxBitmap32> FCacheOpaque;
    TdxSkinElement* FElement = nullptr;
    Integer FImageIndex = 0;
    TdxSkinImageSet FImageSet = imsDefault;
    TRect FRect{};
    TdxSkinElementState FState = esNormal;
    Integer FRenderCount = 0;
};

// Unit start-up and shut-down: property and model classes registered, the placeholder made.
void dxSkinsCoreInitialization();
void dxSkinsCoreFinalization();
