#pragma once
// The edit framework's editor side: the buttons an editor carries inside its frame (a
// collection owned by the editor's properties, optionally following host actions) and the
// per-button record the editor's layout fills for painting.

#include "controls/core/cxClasses.h"
#include "controls/core/dxCore.h"
#include "controls/editors/cxContainer.h"
#include "controls/editors/cxDataUtils.h"
#include "controls/editors/cxEditUtils.h"
#include "controls/lookandfeel/dxFading.h"
#include "controls/core/dxGDIPlusClasses.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ImgList.h"
#include "platform/rtl/Collection.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Graphics.h"

#include <memory>

class TcxCustomEditButton;
class TcxCustomEditButtons;

// ==== Edit buttons

// TcxEditButtonKind and TcxEditButtonStyle come with the drawing routines.
enum TcxEditButtonState { ebsDisabled, ebsNormal, ebsPressed, ebsSelected };

// Links a button to a host action: the button shows the action's caption, enabled state, hint,
// image and visibility while they agree with its own.
class TcxEditButtonActionLink : public TActionLink {
    QV_CLASS(TcxEditButtonActionLink, TActionLink)
    explicit TcxEditButtonActionLink(TObject* AClient);

    // The hint to show: the action's, followed by its shortcut text in parentheses when it has
    // one and the hint is not empty. Always True.
    virtual bool PrepareHint(String& HintStr);

    bool IsCaptionLinked() override;
    bool IsEnabledLinked() override;
    bool IsHintLinked() override;
    bool IsImageIndexLinked() override;
    bool IsVisibleLinked() override;

protected:
    void SetCaption(const String& Value) override;
    void SetEnabled(bool Value) override;
    void SetHint(const String& Value) override;
    void SetImageIndex(Integer Value) override;
    void SetVisible(bool Value) override;

    TcxCustomEditButton* FClient;
};

class TcxCustomEditButton : public TCollectionItem {
    QV_CLASS(TcxCustomEditButton, TCollectionItem)
    explicit TcxCustomEditButton(TCollection* Collection);
    ~TcxCustomEditButton() override;

    void Assign(TPersistent* Source) override;

    TBasicAction* Action() { return ReadAction(); }
    void SetAction(TBasicAction* Value);
    TcxEditButtonActionLink* ActionLink() const { return FActionLink.get(); }
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value);
    TAlignment ContentAlignment() const { return FContentAlignment; }
    void SetContentAlignment(TAlignment Value);
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Created on first read.
    TBitmap* Glyph();
    bool HasGlyph() const { return FGlyph != nullptr; }
    // Nil frees the glyph; anything else is copied into it.
    void SetGlyph(TBitmap* Value);
    const String& Hint() const { return FHint; }
    void SetHint(const String& Value);
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    TcxEditButtonKind Kind() const { return FKind; }
    void SetKind(TcxEditButtonKind Value);
    bool LeftAlignment() const { return FLeftAlignment; }
    void SetLeftAlignment(bool Value);
    bool Stretchable() const { return FStretchable; }
    void SetStretchable(bool Value);
    Integer Tag() const { return FTag; }
    void SetTag(Integer Value);
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // The caption without its hot-key markers: "&&" gives one "&", a lone trailing "&" gives "_".
    const String& VisibleCaption() const { return FVisibleCaption; }
    // 0 sizes the button automatically; a negative width is ignored.
    Integer Width() const { return FWidth; }
    void SetWidth(Integer Value);

    // Form storage: the values an action link supplies are not written.
    bool IsCaptionStored();
    bool IsEnabledStored();
    bool IsHintStored();
    bool IsImageIndexStored();
    bool IsVisibleStored();
    bool IsTagStored() const { return FTag != 0; }

    virtual void HandleActionFreed(TComponent* AComponent);
    // Takes the action's values: with ACheckDefaults only over values still at their defaults.
    virtual void ApplyAction(TObject* Sender, bool ACheckDefaults);
    virtual void UpdateActionLink();

protected:
    virtual TBasicAction* ReadAction();
    virtual TClass GetActionLinkClass();

private:
    friend class TcxEditButtonActionLink;
    TcxCustomEditButtons* Buttons();
    template <typename T>
    void WriteValue(T& AField, const T& AValue);
    // A value pushed by the action: the hint without a change notification.
    void StoreHintQuietly(const String& Value) { FHint = Value; }

    std::unique_ptr<TcxEditButtonActionLink> FActionLink;
    String FCaption;
    TAlignment FContentAlignment = taCenter;
    bool FDefault = false;
    bool FEnabled = true;
    std::unique_ptr<TBitmap> FGlyph;
    String FHint;
    Integer FImageIndex = -1;
    TcxEditButtonKind FKind = bkDown;
    bool FLeftAlignment = false;
    bool FStretchable = true;
    Integer FTag = 0;
    TColor FTextColor = clBtnText;
    bool FVisible = true;
    String FVisibleCaption;
    Integer FWidth = 0;
};

class TcxEditButton : public TcxCustomEditButton {
    QV_CLASS(TcxEditButton, TcxCustomEditButton)
    explicit TcxEditButton(TCollection* Collection) : TcxCustomEditButton(Collection) {}
};

class TcxCustomEditButtons : public TOwnedCollection {
    QV_CLASS(TcxCustomEditButtons, TOwnedCollection)
    using TCreateArg = TPersistent;
    // AButtonClass nil takes GetButtonClass.
    TcxCustomEditButtons(TPersistent* AOwner, TClass AButtonClass = nullptr);
    ~TcxCustomEditButtons() override;

    static TClass GetButtonClass() { return TcxCustomEditButton::StaticClass(); }
    TcxCustomEditButton* Items(Integer AIndex) const {
        return static_cast<TcxCustomEditButton*>(TCollection::Items(AIndex));
    }
    Integer VisibleCount() const;
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

    virtual void HandleActionsFreeNotification(TComponent* AComponent);
    virtual void UpdateActionLinks();
    // The buttons' actions are watched here so that a freed one leaves its button.
    void WatchAction(TBasicAction* AAction);
    void UnwatchAction(TBasicAction* AAction);

protected:
    void Update(TCollectionItem* Item) override;

private:
    std::unique_ptr<TcxFreeNotificator> FFreeNotificator;
    TNotifyEvent FOnChange;
};

class TcxEditButtons : public TcxCustomEditButtons {
    QV_CLASS(TcxEditButtons, TcxCustomEditButtons)
    explicit TcxEditButtons(TPersistent* AOwner) : TcxCustomEditButtons(AOwner, TcxEditButton::StaticClass()) {}

    static TClass GetButtonClass() { return TcxEditButton::StaticClass(); }
    TcxEditButton* Add() { return static_cast<TcxEditButton*>(TCollection::Add()); }
    TcxEditButton* Items(Integer AIndex) const { return static_cast<TcxEditButton*>(TCollection::Items(AIndex)); }
};

// ==== Button view info

class TcxCustomEditViewInfo;

struct TcxEditButtonViewInfoData {
    TActionLink* ActionLink = nullptr;
    TColor BackgroundColor = clBtnFace;
    String Caption;
    TAlignment ContentAlignment = taCenter;
    bool Default = false;
    bool Gradient = false;
    String Hint;
    bool IsInplace = false;
    TcxEditButtonKind Kind = bkDown;
    bool LeftAlignment = false;
    bool Leftmost = false;
    bool NativeStyle = false;
    bool Rightmost = false;
    TcxEditButtonState State = ebsNormal;
    TcxEditButtonStyle Style = btsDefault;
    TColor TextColor = clBtnText;
    bool Transparent = false;
    String VisibleCaption;
    bool BackgroundPartiallyTransparent = false;
    bool ComboBoxStyle = false;
    Integer NativePart = 0;
    Integer NativeState = 0;
    bool UseSkins = false;
};

class TcxEditButtonViewInfo;

// Fades an editor element between two looks; the editor gives the view info and repaints.
class TcxCustomEditFadingHelper : public TdxFadingObjectHelper {
    QV_CLASS(TcxCustomEditFadingHelper, TdxFadingObjectHelper)
    TcxCustomEditFadingHelper() = default;

    // Only native or skinned looks fade.
    bool IsFadingAllowed() override;
    void FadeImageChanged() override { Invalidate(); }
    virtual TcxCustomEditViewInfo* GetEditViewInfo() = 0;
    virtual void Invalidate() = 0;

protected:
    virtual bool UsesFadingLook() = 0;
};

// Fades one button between its normal and hot looks as its state changes.
class TcxEditButtonFadingHelper : public TcxCustomEditFadingHelper {
    QV_CLASS(TcxEditButtonFadingHelper, TcxCustomEditFadingHelper)
    explicit TcxEditButtonFadingHelper(TcxEditButtonViewInfo* AViewInfo);

    void PrepareFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) override;
    TcxCustomEditViewInfo* GetEditViewInfo() override;
    void Invalidate() override;
    // The button's border and background in its own bitmap.
    void DrawButton(TcxCanvas* ACanvas);
    TRect GetButtonRect();
    // A new bitmap of the button in AState; the caller owns it.
    TcxBitmap32* CreateFadingImage(TcxEditButtonState AState);
    // Starts or stops fading when the button's state changed since the last call.
    void UpdateState();
    TcxEditButtonState State() const { return FState; }

protected:
    bool UsesFadingLook() override;

private:
    TcxEditButtonState FState = ebsNormal;
    TcxEditButtonViewInfo* FViewInfo;
};

// One visible button of a calculated editor.
class TcxEditButtonViewInfo : public TPersistent {
    QV_CLASS(TcxEditButtonViewInfo, TPersistent)
    TcxEditButtonViewInfo() = default;
    ~TcxEditButtonViewInfo() override;

    // Makes the fading helper.
    void AfterConstruction();
    virtual TcxEditButtonFadingHelper* CreateFadingHelper();
    TcxEditButtonFadingHelper* FadingHelper() const { return FFadingHelper.get(); }

    // Copies NativeState, BackgroundColor, Bounds, Style and State.
    void Assign(TPersistent* Source) override;
    // Empty when the look did not change against AViewInfo, else the button's bounds. The
    // caller owns the region.
    virtual TcxRegion* GetUpdateRegion(TcxEditButtonViewInfo* AViewInfo);
    // Whether the look differs from AViewInfo's, so that the button needs repainting.
    bool LooksDifferentFrom(const TcxEditButtonViewInfo* AViewInfo) const;

    TRect Bounds;
    Integer ButtonIndex = -1;
    Integer ButtonVisibleIndex = -1;
    TcxEditButtonViewInfoData Data;
    TcxCustomEditViewInfo* EditViewInfo = nullptr;
    TBitmap* Glyph = nullptr;
    bool HasBackground = false;
    Integer ImageIndex = -1;
    TCustomImageList* Images = nullptr;
    bool Stretchable = true;
    TRect VisibleBounds;
    Integer Width = 0;

private:
    std::unique_ptr<TcxEditButtonFadingHelper> FFadingHelper;
};

// What the editor tells the painting of one of its buttons in the classic looks.
struct TcxEditButtonDrawContext {
    // The editor's border rectangle: a button reaching outside it is clipped to its visible part.
    TRect BorderRect;
    TColor EditBackgroundColor = clWindow;
    TColor EditTextColor = clWindowText;
    TFont* Font = nullptr;
    // The editor has an outer border of its own (standalone with a border, in place with an
    // external one).
    bool HasOuterBorder = true;
    bool IsInplace = false;
    bool EditTransparent = false;
    // Pressed content moves a pixel right and down.
    bool OffsetContent = true;
};

// Paints one button: border and background by style and state, then its content by kind.
void DrawEditButton(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TcxEditButtonDrawContext& AContext);
// The border and background alone, as a fading image holds them.
void DrawEditButtonFrame(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TcxEditButtonDrawContext& AContext);


// ==== Edit styles

enum TcxEditBorderStyle { ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsUltraFlat, ebsOffice11 };
enum TcxEditButtonTransparency { ebtNone, ebtInactive, ebtAlways, ebtHideInactive, ebtHideUnselected };
// The four directions of the control library (dirLeft to dirDown).
using TcxEditGradientDirection = TcxDirection;

QV_ENUM_NAMES(TcxEditButtonKind, u"bkEllipsis", u"bkDown", u"bkGlyph", u"bkText")
QV_ENUM_NAMES(TcxEditButtonStyle, u"btsDefault", u"bts3D", u"btsFlat", u"btsSimple", u"btsHotFlat", u"btsUltraFlat",
              u"btsOffice11")
QV_ENUM_NAMES(TcxEditButtonTransparency, u"ebtNone", u"ebtInactive", u"ebtAlways", u"ebtHideInactive",
              u"ebtHideUnselected")
QV_ENUM_NAMES(TcxDirection, u"dirNone", u"dirLeft", u"dirRight", u"dirUp", u"dirDown")
QV_ENUM_NAMES(TcxEditPopupBorderStyle, u"epbsDefault", u"epbsSingle", u"epbsFrame3D", u"epbsFlat")

// The edit style's values follow the container style's ten.
constexpr TcxContainerStyleValue svButtonStyle = TcxContainerStyleValue(10);
constexpr TcxContainerStyleValue svButtonTransparency = TcxContainerStyleValue(11);
constexpr TcxContainerStyleValue svPopupBorderStyle = TcxContainerStyleValue(12);
constexpr TcxContainerStyleValue svGradientButtons = TcxContainerStyleValue(13);
constexpr TcxContainerStyleValue svGradient = TcxContainerStyleValue(14);
constexpr TcxContainerStyleValue svGradientDirection = TcxContainerStyleValue(15);

class TcxEditStyleController;

// A container style with the look of an editor's buttons and drop-down windows. The button
// style is kept per state; the other editor values live on the normal-state style, to which
// the other states forward their writes and which they follow.
class TcxCustomEditStyle : public TcxContainerStyle {
    QV_CLASS(TcxCustomEditStyle, TcxContainerStyle)
    TcxCustomEditStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle = nullptr,
                       TcxContainerStateItem AState = csNormal);

    void Assign(TPersistent* Source) override;
    Integer GetStyleValueCount() override { return 16; }
    bool GetStyleValueName(TcxContainerStyleValue AStyleValue, String& StyleValueName) override;
    bool IsValueAssigned(TcxContainerStyleValue AValue) override;
    // Color, Font and TextColor from view parameters, in one update; their bitmap is ignored.
    void Init(const TcxViewParams& AParams);

    TcxEditButtonStyle ButtonStyle();
    void SetButtonStyle(TcxEditButtonStyle Value);
    TcxEditButtonTransparency ButtonTransparency();
    void SetButtonTransparency(TcxEditButtonTransparency Value);
    bool Gradient();
    void SetGradient(bool Value);
    bool GradientButtons();
    void SetGradientButtons(bool Value);
    TcxEditGradientDirection GradientDirection();
    void SetGradientDirection(TcxEditGradientDirection Value);
    TcxEditPopupBorderStyle PopupBorderStyle();
    void SetPopupBorderStyle(TcxEditPopupBorderStyle Value);
    bool PopupCloseButton();
    void SetPopupCloseButton(bool Value);
    TcxCustomEditStyle* EditBaseStyle() { return static_cast<TcxCustomEditStyle*>(BaseStyle()); }

    // The storage rule of the edit values in form descriptions.
    bool IsEditValueStored(TcxContainerStyleValue AValue) { return IsValueStored(AValue); }

protected:
    TcxStyleController* StandardStyleController() override;
    TcxContainerStyleValues HiddenExtendedStyleValues() override;
    virtual TcxEditButtonStyle FallbackButtonStyle();
    virtual TcxEditButtonTransparency FallbackButtonTransparency();
    virtual bool FallbackGradient();
    virtual bool FallbackGradientButtons();
    virtual TcxEditGradientDirection FallbackGradientDirection();
    virtual TcxEditPopupBorderStyle FallbackPopupBorderStyle();

private:
    TcxCustomEditStyle* EditControllerStyle() { return dynamic_cast<TcxCustomEditStyle*>(ControllerStyle()); }
    // Step 2 of reading: the own value when assigned, else the controller style's, if any.
    template <typename T>
    bool FindEditValue(TcxContainerStyleValue ABit, T TcxCustomEditStyle::*AField, T& AValue);
    template <typename T>
    T ReadEditValue(TcxContainerStyleValue ABit, T TcxCustomEditStyle::*AField, T (TcxCustomEditStyle::*AFallback)());
    template <typename T>
    void WriteEditValue(TcxContainerStyleValue ABit, T TcxCustomEditStyle::*AField, const T& AValue);

    TcxEditButtonStyle FButtonStyle = btsDefault;
    TcxEditButtonTransparency FButtonTransparency = ebtNone;
    bool FGradient = false;
    bool FGradientButtons = false;
    TcxEditGradientDirection FGradientDirection = dirDown;
    TcxEditPopupBorderStyle FPopupBorderStyle = epbsDefault;
    bool FPopupCloseButton = true;
};

class TcxEditStyle : public TcxCustomEditStyle {
    QV_CLASS(TcxEditStyle, TcxCustomEditStyle)
    using TcxCustomEditStyle::TcxCustomEditStyle;
};

TcxContainerStyle* CreateEditStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle,
                                   TcxContainerStateItem AState);

// Shares one set of edit styles between editors.
class TcxEditStyleController : public TcxStyleController {
    QV_CLASS(TcxEditStyleController, TcxStyleController)
    explicit TcxEditStyleController(TComponent* AOwner);

    TcxEditStyle* Style() const { return static_cast<TcxEditStyle*>(TcxStyleController::Style()); }
    TcxEditStyle* StyleDisabled() const { return static_cast<TcxEditStyle*>(TcxStyleController::StyleDisabled()); }
    TcxEditStyle* StyleFocused() const { return static_cast<TcxEditStyle*>(TcxStyleController::StyleFocused()); }
    TcxEditStyle* StyleHot() const { return static_cast<TcxEditStyle*>(TcxStyleController::StyleHot()); }

protected:
    TcxContainerStyleClass GetStyleClass() override { return CreateEditStyle; }
};

// The process-wide default edit style controller, nil outside the unit's life.
TcxEditStyleController* DefaultEditStyleController();

// ==== Editor errors

// Every failure an editor reports to its user; validation failures are told apart so
// callers can catch them alone.
QV_DECLARE_EXCEPTION(EcxEditError, EdxException);
QV_DECLARE_EXCEPTION(EcxEditValidationError, EcxEditError);

// ==== Editor properties

enum TcxEditButtonsViewStyle { bvsNormal, bvsButtonsOnly, bvsButtonsAutoWidth };
enum TcxEditValidationOption { evoRaiseException, evoShowErrorIcon, evoAllowLoseFocus };
using TcxEditValidationOptions = TSet<TcxEditValidationOption, 8>;
enum TcxEditVertAlignment { taTopJustify, taBottomJustify, taVCenter };
QV_ENUM_NAMES(TcxEditButtonsViewStyle, u"bvsNormal", u"bvsButtonsOnly", u"bvsButtonsAutoWidth")
QV_ENUM_NAMES(TcxEditValidationOption, u"evoRaiseException", u"evoShowErrorIcon", u"evoAllowLoseFocus")
QV_ENUM_NAMES(TcxEditVertAlignment, u"taTopJustify", u"taBottomJustify", u"taVCenter")
enum TcxEditCloseUpReason { crUnknown, crTab, crClose, crCancel, crEnter };
enum TcxBlobKind { bkNone, bkBlob, bkGraphic, bkMemo, bkOle };
enum TcxEditSpecialFeature { esfBlobEditValue, esfMinSize, esfNoContentPart, esfClickable, esfMultiRow };
using TcxEditSpecialFeatures = TSet<TcxEditSpecialFeature, 8>;
enum TcxEditSupportedOperation {
    esoAlwaysHotTrack, esoAutoHeight, esoEditing, esoFiltering, esoHorzAlignment, esoHotTrack, esoIncSearch,
    esoShowingCaption, esoSorting, esoSortingByDisplayText, esoTransparency, esoEditingAutoHeight
};
using TcxEditSupportedOperations = TSet<TcxEditSupportedOperation, 16>;
// Shown through a display format; currency values not accepted.
enum TcxEditDisplayFormatOption { dfoSupports, dfoNoCurrencyValue };
using TcxEditDisplayFormatOptions = TSet<TcxEditDisplayFormatOption, 8>;

using TcxEditButtonClickEvent = std::function<void(TObject* Sender, Integer AButtonIndex)>;
using TcxEditClosePopupEvent = std::function<void(TcxControl* Sender, TcxEditCloseUpReason AReason)>;
using TcxEditValidateEvent =
    std::function<void(TObject* Sender, Variant& DisplayValue, String& ErrorText, bool& Error)>;

// A data source's defaults for the editors bound to it.
class IcxEditDefaultValuesProvider : public virtual IInterface {
    QV_INTERFACE(IcxEditDefaultValuesProvider, "{AE727882-6FDF-4E3A-AB35-E58AB28EFE7B}")
public:
    virtual bool CanSetEditMode() = 0;
    virtual void ClearUsers() = 0;
    virtual TAlignment DefaultAlignment() = 0;
    virtual TcxBlobKind DefaultBlobKind() = 0;
    virtual bool DefaultCanModify() = 0;
    virtual String DefaultDisplayFormat() = 0;
    virtual String DefaultEditFormat() = 0;
    virtual String DefaultEditMask() = 0;
    virtual bool DefaultIsFloatValue() = 0;
    virtual Integer DefaultMaxLength() = 0;
    virtual Double DefaultMaxValue() = 0;
    virtual Double DefaultMinValue() = 0;
    virtual Integer DefaultPrecision() = 0;
    virtual bool DefaultReadOnly() = 0;
    virtual bool DefaultRequired() = 0;
    virtual TObject* GetInstance() = 0;
    virtual bool IsDataStorage() = 0;
    virtual bool IsBlob() = 0;
    virtual bool IsCurrency() = 0;
    virtual bool IsDataAvailable() = 0;
    virtual bool IsDisplayFormatDefined(bool AIsCurrencyValueAccepted) = 0;
    virtual bool IsOnGetTextAssigned() = 0;
    virtual bool IsOnSetTextAssigned() = 0;
    virtual bool IsValidChar(Char AChar) = 0;
};

// The plain provider: the answers of a source that defines nothing. Freeing it tells every
// properties object that uses it.
class TcxCustomEditDefaultValuesProvider : public TcxInterfacedPersistent, public IcxEditDefaultValuesProvider {
    QV_CLASS(TcxCustomEditDefaultValuesProvider, TcxInterfacedPersistent)
    explicit TcxCustomEditDefaultValuesProvider(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner) {}
    ~TcxCustomEditDefaultValuesProvider() override;

    bool CanSetEditMode() override { return true; }
    void ClearUsers() override;
    TAlignment DefaultAlignment() override { return taLeftJustify; }
    TcxBlobKind DefaultBlobKind() override { return bkMemo; }
    bool DefaultCanModify() override { return true; }
    String DefaultDisplayFormat() override { return String(); }
    String DefaultEditFormat() override { return String(); }
    String DefaultEditMask() override { return String(); }
    bool DefaultIsFloatValue() override { return false; }
    Integer DefaultMaxLength() override { return 0; }
    Double DefaultMaxValue() override { return 0; }
    Double DefaultMinValue() override { return 0; }
    Integer DefaultPrecision() override { return 15; }
    bool DefaultReadOnly() override { return false; }
    bool DefaultRequired() override { return false; }
    TObject* GetInstance() override { return this; }
    bool IsBlob() override { return false; }
    bool IsCurrency() override { return false; }
    bool IsDataAvailable() override { return true; }
    bool IsDataStorage() override { return false; }
    bool IsDisplayFormatDefined(bool) override { return false; }
    bool IsOnGetTextAssigned() override { return false; }
    bool IsOnSetTextAssigned() override { return false; }
    bool IsValidChar(Char) override { return true; }
};

class TcxEditAlignment : public TPersistent {
    QV_CLASS(TcxEditAlignment, TPersistent)
    explicit TcxEditAlignment(TPersistent* AOwner, TcxEditVertAlignment ADefaultVertAlignment = taTopJustify);

    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override { return FOwner; }
    // Forgets that Horz was assigned.
    void Reset();
    bool IsHorzAssigned() const { return FIsHorzAssigned; }
    bool IsHorzStored() const { return FIsHorzAssigned; }
    bool IsVertStored() const { return FVert != FDefaultVertAlignment; }

    TAlignment Horz() const { return FHorz; }
    void SetHorz(TAlignment Value);
    TcxEditVertAlignment Vert() const { return FVert; }
    void SetVert(TcxEditVertAlignment Value);
    const TNotifyEvent& OnChanged() const { return FOnChanged; }
    void SetOnChanged(TNotifyEvent Value) { FOnChanged = std::move(Value); }

private:
    friend class TcxCustomEditProperties;
    void DoChanged();

    TcxEditVertAlignment FDefaultVertAlignment;
    TAlignment FHorz = taLeftJustify;
    bool FIsHorzAssigned = false;
    TPersistent* FOwner;
    TcxEditVertAlignment FVert;
    TNotifyEvent FOnChanged;
};

class TcxCustomEditProperties;

// Which of MaxValue, MinValue and ReadOnly the properties hold assigned.
class TcxCustomEditPropertiesValues : public TPersistent {
    QV_CLASS(TcxCustomEditPropertiesValues, TPersistent)
    using TCreateArg = TPersistent;
    explicit TcxCustomEditPropertiesValues(TPersistent* AOwner) : FOwner(AOwner) {}

    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override { return FOwner; }
    virtual void RestoreDefaults();

    bool MaxValue() const { return FMaxValue; }
    void SetMaxValue(bool Value);
    bool MinValue() const { return FMinValue; }
    void SetMinValue(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    // Form storage of the bounds' flags: only when set while the bound reads 0 and the owner
    // publishes the bound.
    bool IsMaxValueStored();
    bool IsMinValueStored();

private:
    friend class TcxCustomEditProperties;
    TcxCustomEditProperties* Properties();
    void SetFlag(bool& AFlag, bool AValue);

    TPersistent* FOwner;
    bool FMaxValue = false;
    bool FMinValue = false;
    bool FReadOnly = false;
};

using TcxCustomEditPropertiesClass = TClass;

// An editor's settings, shared by editors through a repository item, and the classes that
// make and paint an editor of its kind. Every change ends in OnPropertiesChanged, batched by
// BeginUpdate and EndUpdate.
class TcxCustomEditProperties : public TcxInterfacedPersistent {
    QV_CLASS(TcxCustomEditProperties, TcxInterfacedPersistent)
    using TCreateArg = TPersistent;
    explicit TcxCustomEditProperties(TPersistent* AOwner);
    ~TcxCustomEditProperties() override;

    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override { return FOwner; }

    void BeginUpdate();
    void EndUpdate(bool AInvokeChanged = true);
    void Changed();
    bool ChangedLocked() const { return FChangedLocked || FUpdateCount > 0; }
    // Suppresses notification without keeping it for later.
    void LockUpdate(bool ALock) { FChangedLocked = ALock; }
    bool ChangedOccurred() const { return FChangedOccurred; }
    // Sets both bounds with one notification.
    void AssignValueBounds(Double AMax, Double AMin);
    // Whether an in-place editor may change the value.
    bool IsModifiable();

    // ---- Slots answered by the editor kinds
    virtual TClass GetButtonsClass() { return TcxEditButtons::StaticClass(); }
    // The control, view-data and view-info classes come with the editor control; nil until a
    // kind names them.
    virtual TClass GetContainerClass() { return nullptr; }
    virtual TClass GetEditViewDataClass() { return nullptr; }
    virtual TClass GetViewInfoClass() { return nullptr; }
    virtual TcxContainerStyleClass GetStyleClass() { return CreateEditStyle; }
    virtual bool UsesDisplayValue() { return false; }
    virtual bool InnerEditWantsTabs() { return false; }
    virtual bool IsConversionFocusDependent() { return true; }
    virtual void UpdateButtonActions() { FButtons->UpdateActionLinks(); }
    virtual bool CanCompareEditValue() { return false; }
    // A new object of the same class with that owner, holding these settings.
    virtual TcxCustomEditProperties* Clone(TPersistent* AOwner);
    virtual void Update(TcxCustomEditProperties*) {}
    virtual bool AllowRepositorySharing() { return true; }
    virtual void RefreshNonShareable() {}
    virtual bool CompareDisplayValues(const Variant& AEditValue1, const Variant& AEditValue2);
    // A new object of the same class without owner; the caller frees it.
    virtual TcxCustomEditProperties* CreatePreviewProperties();
    virtual void DataChanged() {}
    virtual String GetDisplayText(const Variant& AEditValue, bool AFullText = false, bool AIsInplace = true);
    virtual TcxEditSpecialFeatures GetSpecialFeatures() { return {}; }
    virtual TcxEditSupportedOperations GetSupportedOperations();
    virtual bool IsActivationKey(Char) { return false; }
    virtual bool IsEditValueValid(Variant&, bool) { return true; }
    virtual bool IsResetEditClass() { return false; }
    virtual bool IsValueFormattedByProperties() { return false; }
    virtual bool IsValueFormattedByProvider();
    virtual void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused);
    virtual void RestoreDefaults();
    virtual TcxDataEditValueSource GetEditValueSource(bool) { return evsValue; }

    // ---- Properties
    TcxEditAlignment* Alignment() { return ReadAlignment(); }
    void SetAlignment(TcxEditAlignment* Value) { WriteAlignment(Value); }
    TcxCustomEditPropertiesValues* AssignedValues() const { return FAssignedValues.get(); }
    void SetAssignedValues(TcxCustomEditPropertiesValues* Value) { FAssignedValues->Assign(Value); }
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { WriteSetting(FAutoSelect, Value); }
    bool BeepOnError() const { return FBeepOnError; }
    void SetBeepOnError(bool Value) { WriteSetting(FBeepOnError, Value); }
    TcxEditButtons* Buttons() const { return FButtons.get(); }
    void SetButtons(TcxEditButtons* Value) { FButtons->Assign(Value); }
    TcxEditButtonsViewStyle ButtonsViewStyle() const { return FButtonsViewStyle; }
    void SetButtonsViewStyle(TcxEditButtonsViewStyle Value) { WriteSetting(FButtonsViewStyle, Value); }
    TShortCut ClearKey() const { return FClearKey; }
    void SetClearKey(TShortCut Value) { WriteSetting(FClearKey, Value); }
    TShortCut ClickKey() const { return FClickKey; }
    void SetClickKey(TShortCut Value) { WriteSetting(FClickKey, Value); }
    TdxSmartImage* ErrorIcon() const { return FErrorIcon.get(); }
    void SetErrorIcon(TdxSmartImage* Value);
    IcxEditDefaultValuesProvider* IDefaultValuesProvider() const { return FIDefaultValuesProvider.Get(); }
    void SetIDefaultValuesProvider(IcxEditDefaultValuesProvider* Value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    bool ImmediatePost() const { return FImmediatePost; }
    void SetImmediatePost(bool Value) { WriteSetting(FImmediatePost, Value); }
    bool IsChanging() const { return FIsChangingCount > 0; }
    Double MaxValue() { return ReadMaxValue(); }
    void SetMaxValue(Double Value);
    Double MinValue() { return ReadMinValue(); }
    void SetMinValue(Double Value);
    bool ReadOnly() { return ReadReadOnly(); }
    void SetReadOnly(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { WriteSetting(FTransparent, Value); }
    bool UseLeftAlignmentOnEditing() const { return FUseLeftAlignmentOnEditing; }
    void SetUseLeftAlignmentOnEditing(bool Value) { WriteSetting(FUseLeftAlignmentOnEditing, Value); }
    bool UseMouseWheel() const { return FUseMouseWheel; }
    void SetUseMouseWheel(bool Value) { WriteSetting(FUseMouseWheel, Value); }
    bool ValidateOnEnter() const { return FValidateOnEnter; }
    void SetValidateOnEnter(bool Value) { WriteSetting(FValidateOnEnter, Value); }
    TcxEditValidationOptions ValidationOptions() const { return FValidationOptions; }
    void SetValidationOptions(TcxEditValidationOptions Value) { WriteSetting(FValidationOptions, Value); }

    const TcxEditButtonClickEvent& OnButtonClick() const { return FOnButtonClick; }
    void SetOnButtonClick(TcxEditButtonClickEvent Value) { FOnButtonClick = std::move(Value); }
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TcxEditClosePopupEvent& OnClosePopup() const { return FOnClosePopup; }
    void SetOnClosePopup(TcxEditClosePopupEvent Value) { FOnClosePopup = std::move(Value); }
    const TNotifyEvent& OnEditValueChanged() const { return FOnEditValueChanged; }
    void SetOnEditValueChanged(TNotifyEvent Value) { FOnEditValueChanged = std::move(Value); }
    const TcxEditValidateEvent& OnValidate() const { return FOnValidate; }
    void SetOnValidate(TcxEditValidateEvent Value) { FOnValidate = std::move(Value); }
    const TNotifyEvent& OnPropertiesChanged() const { return FOnPropertiesChanged; }
    void SetOnPropertiesChanged(TNotifyEvent Value) { FOnPropertiesChanged = std::move(Value); }

    // Form storage rules.
    bool IsAlignmentStored();
    bool IsReadOnlyStored() { return FAssignedValues->ReadOnly(); }
    bool IsValidationOptionsStored() const { return FValidationOptions != TcxEditValidationOptions{evoRaiseException}; }
    bool IsUseLeftAlignmentOnEditingStored() { return FUseLeftAlignmentOnEditing != GetDefaultUseLeftAlignmentOnEditing(); }

    virtual void HandleDefaultValuesProviderDestroyed() { FIDefaultValuesProvider.Reset(); }

protected:
    virtual void HandleAlignmentChanged(TObject* Sender);
    virtual void WriteAlignment(TcxEditAlignment* Value);
    virtual void HandleButtonsChanged(TObject*) { Changed(); }
    virtual bool IsValidationSupported() { return false; }
    virtual bool GetDefaultUseLeftAlignmentOnEditing() { return true; }
    virtual void CopyFromProperties(TcxCustomEditProperties* AProperties);
    virtual void FirePropertiesChanged();
    virtual void HandleFreeNotification(TComponent* AComponent);
    virtual TClass GetPropertiesValuesClass() { return TcxCustomEditPropertiesValues::StaticClass(); }
    virtual TAlignment GetDefaultHorzAlignment();
    virtual TcxEditVertAlignment GetDefaultVertAlignment() { return taTopJustify; }
    virtual TcxEditDisplayFormatOptions QueryDisplayFormatOptions() { return {}; }
    virtual Double ReadMaxValue();
    virtual Double ReadMinValue();
    virtual String GetDefaultValidationErrorText(Integer AErrorKind);
    virtual bool IsProviderDisplayFormatInForce(bool AEditFocused);
    virtual TcxEditAlignment* ReadAlignment();
    virtual bool ReadReadOnly();

private:
    bool CanFire();
    template <typename T>
    void WriteSetting(T& AField, const T& AValue) {
        if (AField == AValue) return;
        AField = AValue;
        Changed();
    }
    template <typename T>
    void WriteAssignedBound(bool TcxCustomEditPropertiesValues::*AFlag, T& AField, const T& AValue);
    // The first component up the owner chain, nil for none.
    TComponent* NearestOwningComponent();
    void HandleImagesChanged(TObject*) { Changed(); }

    bool FAutoSelect = true;
    bool FBeepOnError = false;
    std::unique_ptr<TcxEditButtons> FButtons;
    TcxEditButtonsViewStyle FButtonsViewStyle = bvsNormal;
    bool FChangedOccurred = false;
    TShortCut FClearKey = 0;
    TShortCut FClickKey = 16397;
    std::unique_ptr<TcxFreeNotificator> FFreeNotificator;
    std::unique_ptr<TChangeLink> FImageChangeLink;
    TCustomImageList* FImages = nullptr;
    bool FImmediatePost = false;
    std::unique_ptr<TcxEditAlignment> FInnerAlignment;
    Integer FIsChangingCount = 0;
    Double FMaxValue = 0;
    Double FMinValue = 0;
    bool FReadOnly = false;
    bool FTransparent = false;
    Integer FUpdateCount = 0;
    bool FUseLeftAlignmentOnEditing = true;
    bool FUseMouseWheel = true;
    std::unique_ptr<TdxSmartImage> FErrorIcon;
    bool FValidateOnEnter = false;
    TcxEditValidationOptions FValidationOptions{evoRaiseException};
    TcxEditButtonClickEvent FOnButtonClick;
    TNotifyEvent FOnChange;
    TcxEditClosePopupEvent FOnClosePopup;
    TNotifyEvent FOnEditValueChanged;
    TcxEditValidateEvent FOnValidate;
    TNotifyEvent FOnPropertiesChanged;
    std::unique_ptr<TcxEditAlignment> FAlignment;
    std::unique_ptr<TcxCustomEditPropertiesValues> FAssignedValues;
    bool FChangedLocked = false;
    TInterfacePtr<IcxEditDefaultValuesProvider> FIDefaultValuesProvider;
    TPersistent* FOwner;
};

// The live properties objects, in the order they were made.
const std::vector<TcxCustomEditProperties*>& EditPropertiesList();
// The registry of editor kinds (properties classes by description), sorted by description.
TcxRegisteredClasses* GetEditPropertiesRegistry();

// ==== Repository

class TcxEditRepository;
class TcxEditRepositoryItem;

class IcxEditRepositoryItemListener : public virtual IInterface {
    QV_INTERFACE(IcxEditRepositoryItemListener, "{4E27D642-022B-4CD2-AB96-64C7CF9B3299}")
public:
    virtual void RepositoryItemRemoved(TcxEditRepositoryItem* Sender) = 0;
    virtual void RepositoryItemPropertiesChanged(TcxEditRepositoryItem* Sender) = 0;
};

// Named properties that many editors share.
class TcxEditRepositoryItem : public TComponent {
    QV_CLASS(TcxEditRepositoryItem, TComponent)
    explicit TcxEditRepositoryItem(TComponent* AOwner);
    ~TcxEditRepositoryItem() override;

    TcxCustomEditProperties* Properties() const { return FProperties.get(); }
    void SetProperties(TcxCustomEditProperties* Value) { FProperties->Assign(Value); }
    TcxEditRepository* Repository() const { return FRepository; }
    void SetRepository(TcxEditRepository* Value);
    Integer ListenerCount() const { return static_cast<Integer>(FListenerList.size()); }

    virtual void AddListener(IcxEditRepositoryItemListener* AListener);
    virtual void RemoveListener(IcxEditRepositoryItemListener* AListener);
    virtual TClass GetEditPropertiesClass() { return TcxCustomEditProperties::StaticClass(); }
    // The repository's name followed by what the class name has after "TcxEditRepository".
    virtual String GetBaseName();

    bool HasParent() const { return FRepository != nullptr; }
    TComponent* GetParentComponent();
    void SetParentComponent(TComponent* Value) override;

protected:
    virtual void HandlePropertiesChanged(TObject* Sender);
    // Descendants with a properties class of their own make their properties through this.
    void CreateProperties();

private:
    std::vector<IcxEditRepositoryItemListener*> FListenerList;
    std::unique_ptr<TcxCustomEditProperties> FProperties;
    TNotifyEvent FPropertiesEvents;
    TcxEditRepository* FRepository = nullptr;
};

class TcxEditRepository : public TComponent {
    QV_CLASS(TcxEditRepository, TComponent)
    explicit TcxEditRepository(TComponent* AOwner) : TComponent(AOwner) {}
    ~TcxEditRepository() override;

    // Frees the items, the last first.
    void Clear();
    TcxEditRepositoryItem* CreateItem(TClass ARepositoryItemClass);
    TcxEditRepositoryItem* CreateItemEx(TClass ARepositoryItemClass, TComponent* AOwner);
    // The first item whose name matches without regard to case; nil for none.
    TcxEditRepositoryItem* ItemByName(const String& ARepositoryItemName);
    Integer Count() const { return static_cast<Integer>(FItems.size()); }
    TcxEditRepositoryItem* Items(Integer AIndex) const { return FItems[std::size_t(AIndex)]; }

private:
    friend class TcxEditRepositoryItem;
    void AddItem(TcxEditRepositoryItem* AItem);
    void RemoveItem(TcxEditRepositoryItem* AItem);

    std::vector<TcxEditRepositoryItem*> FItems;
};

void cxEditInitialization();
void cxEditFinalization();
